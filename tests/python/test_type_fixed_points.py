"""The type a dialect writes reads back as itself: every type, written for a dialect as a cast
target, is a fixed point of that dialect's own pass (transpiled to itself, or formatted, the text
stays the same). Nested types (array elements, map values, struct fields, the type inside
Nullable) take the same mapping as the types around them."""
import pytest

import quorlane_core as q

DIALECTS = [
    "generic", "snowflake", "postgres", "bigquery", "databricks", "duckdb", "athena", "clickhouse", "cockroachdb",
    "datafusion", "doris", "dremio", "drill", "druid", "dune", "exasol", "fabric", "hive", "materialize", "mysql",
    "oracle", "presto", "redshift", "risingwave", "singlestore", "solr", "spark", "sqlite", "starrocks", "tableau",
    "teradata", "tidb", "trino", "tsql",
]

# Each kind the type writer knows, and the names the custom-type table spells for the targets.
SCALARS = [
    "BOOLEAN", "TINYINT", "SMALLINT", "INT", "INTEGER", "BIGINT", "FLOAT", "REAL", "DOUBLE", "DECIMAL(10, 2)",
    "CHAR(3)", "VARCHAR(10)", "VARCHAR", "TEXT", "STRING", "BINARY", "VARBINARY", "BLOB", "BIT", "DATE", "TIME",
    "TIMESTAMP", "TIMESTAMPTZ", "JSON", "JSONB", "UUID",
    "INT64", "FLOAT64", "BYTES", "NVARCHAR(5)", "NCHAR(2)", "DATETIME", "LONGBLOB", "LONGTEXT", "UNIQUEIDENTIFIER",
    "DATETIME2", "DATETIMEOFFSET", "VARCHAR2(4)", "NVARCHAR(MAX)", "MEDIUMINT", "SIGNED", "UNSIGNED", "TIMESTAMPNTZ", "TIMESTAMPLTZ",
]
NESTED = [shape.format(inner) for shape in ("ARRAY<{}>", "MAP<VARCHAR, {}>", "STRUCT<a {}>")
          for inner in ("INT", "TEXT", "BIGINT", "TIMESTAMP", "VARBINARY", "BOOLEAN", "INT64")]

# Texts read in one dialect and written for the same one: the type of each must keep its spelling.
OWN = [
    ("oracle", "SELECT SAFE_CAST(a AS INT64) FROM t"),
    ("snowflake", "SELECT CAST(x AS Nullable(Int64)), CAST(y AS Nullable(String))"),
    ("snowflake", "SELECT CAST(x AS ARRAY(String))"),
    ("mysql", "SELECT CAST(a AS BLOB), CAST(b AS VARBINARY), CAST(c AS VARBINARY(4)), CAST(d AS LONGBLOB)"),
    ("tidb", "SELECT CAST(b AS VARBINARY)"),
    ("clickhouse", "SELECT CAST(x AS Nullable(String)), CAST(y AS Array(Nullable(Int64)))"),
]

# Waiting on other issues: none for casts. Column types in CREATE TABLE are listed here as found.
WAITING = {}
COLUMN_WAITING = {}


def _transpile(sql, read, write):
    out = q.transpile(sql, read, write)
    assert out["success"], out
    return "; ".join(out["transpiled_sql"])


def _assert_fixed_point(text, dialect):
    assert _transpile(text, dialect, dialect) == text
    formatted = q.format_sql(text, dialect)
    assert formatted["success"], formatted
    assert formatted["formatted_sql"] == text


def _cases(waiting):
    for d in DIALECTS:
        for t in SCALARS + NESTED:
            marks = [pytest.mark.xfail(strict=True, reason=waiting[(d, t)])] if (d, t) in waiting else []
            yield pytest.param(d, t, marks=marks, id=f"{d}-{t}")


def _written_reads_back(template, dialect, type_text):
    written = q.transpile(template.format(type_text), "generic", dialect)
    if not written["success"]:
        pytest.skip(f"{dialect} refuses {template.format(type_text)}")
    _assert_fixed_point("; ".join(written["transpiled_sql"]), dialect)


@pytest.mark.parametrize("dialect,type_text", _cases(WAITING))
def test_written_type_reads_back_as_itself(dialect, type_text):
    _written_reads_back("SELECT CAST(x AS {})", dialect, type_text)


@pytest.mark.parametrize("dialect,type_text", _cases(COLUMN_WAITING))
def test_written_column_type_reads_back_as_itself(dialect, type_text):
    _written_reads_back("CREATE TABLE t (c {})", dialect, type_text)


@pytest.mark.parametrize("dialect,sql", OWN, ids=[f"{d}-{i}" for i, (d, _) in enumerate(OWN)])
def test_own_pass_output_is_a_fixed_point(dialect, sql):
    _assert_fixed_point(_transpile(sql, dialect, dialect), dialect)


@pytest.mark.parametrize("sql,expected", [
    # A binary cast target stays binary: CHAR would make the bytes text.
    ("SELECT CAST(b AS VARBINARY)", "SELECT CAST(b AS BINARY)"),
    ("SELECT CAST(b AS VARBINARY(4))", "SELECT CAST(b AS BINARY(4))"),
    ("SELECT CAST(b AS LONGBLOB)", "SELECT CAST(b AS BINARY)"),
    ("SELECT CAST(b AS LONGTEXT)", "SELECT CAST(b AS CHAR)"),
])
def test_mysql_binary_cast_targets(sql, expected):
    assert _transpile(sql, "mysql", "mysql") == expected


@pytest.mark.parametrize("read,write,sql,expected", [
    # A custom type named by a table row is written as the target writes the built-in type.
    ("oracle", "oracle", "SELECT SAFE_CAST(a AS INT64) FROM t", "SELECT CAST(a AS INT) FROM t"),
    ("generic", "postgres", "SELECT CAST(a AS FLOAT64)", "SELECT CAST(a AS DOUBLE PRECISION)"),
    ("generic", "redshift", "SELECT CAST(a AS BYTES)", "SELECT CAST(a AS VARBYTE)"),
    ("generic", "postgres", "SELECT CAST(a AS NVARCHAR(5))", "SELECT CAST(a AS VARCHAR(5))"),
    # NVARCHAR(MAX) is text of any length, as each target writes that.
    ("tsql", "postgres", "SELECT CAST(a AS NVARCHAR(MAX))", "SELECT CAST(a AS TEXT)"),
    ("generic", "duckdb", "SELECT CAST(a AS NVARCHAR(MAX))", "SELECT CAST(a AS TEXT)"),
    ("generic", "redshift", "SELECT CAST(a AS NVARCHAR(MAX))", "SELECT CAST(a AS VARCHAR(MAX))"),
    ("tsql", "tsql", "SELECT CAST(a AS NVARCHAR(MAX))", "SELECT CAST(a AS NVARCHAR(MAX))"),
    # The type inside Nullable maps like any other.
    ("snowflake", "snowflake", "SELECT CAST(y AS Nullable(String))", "SELECT CAST(y AS VARCHAR)"),
])
def test_table_rows_and_nested_types_take_the_target_mapping(read, write, sql, expected):
    assert _transpile(sql, read, write) == expected


@pytest.mark.parametrize("read,write,sql,expected", [
    # Spark and Databricks cast to CHAR(n) and VARCHAR(n) as to STRING, neither padding nor
    # cutting: the cast names the type it is, from any source.
    ("generic", "spark", "SELECT CAST(x AS VARCHAR(10)), CAST(y AS CHAR(3)), CAST(z AS STRUCT<a VARCHAR(2)>)",
     "SELECT CAST(x AS STRING), CAST(y AS STRING), CAST(z AS STRUCT<a: STRING>)"),
    ("tsql", "databricks", "SELECT CAST(x AS NVARCHAR(5))", "SELECT CAST(x AS STRING)"),
    ("hive", "spark", "SELECT CAST(x AS VARCHAR(10))", "SELECT CAST(x AS STRING)"),
    ("spark", "hive", "SELECT CAST(x AS CHAR(3))", "SELECT CAST(x AS STRING)"),
    # A column keeps its length there.
    ("generic", "spark", "CREATE TABLE t (a VARCHAR(10), b CHAR(3))", "CREATE TABLE t (a VARCHAR(10), b CHAR(3))"),
    # Hive's casts and columns pad and cut as the source's do: the length stays.
    ("hive", "hive", "SELECT CAST(x AS CHAR(3)), CAST(y AS VARCHAR(10))",
     "SELECT CAST(x AS CHAR(3)), CAST(y AS VARCHAR(10))"),
    ("generic", "hive", "SELECT CAST(x AS CHAR(3)), CAST(y AS NCHAR(2)), CAST(z AS NVARCHAR(5)), CAST(w AS CHAR)",
     "SELECT CAST(x AS CHAR(3)), CAST(y AS CHAR(2)), CAST(z AS VARCHAR(5)), CAST(w AS STRING)"),
    ("generic", "hive", "CREATE TABLE t (a CHAR(3))", "CREATE TABLE t (a CHAR(3))"),
    # A custom-table row naming a built-in type meets the target's rules as that type (DATETIME2 keeps its fraction).
    ("generic", "mysql", "SELECT CAST(x AS INT64), CAST(y AS DATETIME2), CAST(z AS DATETIMEOFFSET)",
     "SELECT CAST(x AS SIGNED), CAST(y AS DATETIME(6)), TIMESTAMP(z)"),
    ("generic", "bigquery", "SELECT CAST(x AS SIGNED)", "SELECT CAST(x AS INT64)"),
    ("generic", "spark", "SELECT CAST(x AS DATETIMEOFFSET)", "SELECT CAST(x AS TIMESTAMP)"),
    # The Spark reader keeps other spellings of its string type as the name STRING: that is the
    # target's text type, not a name the target refuses.
    ("spark", "postgres", "SELECT CAST(x AS VARCHAR), CAST(y AS TEXT)", "SELECT CAST(x AS TEXT), CAST(y AS TEXT)"),
    # Every Snowflake float is a double: one spelling whatever the source.
    ("postgres", "snowflake", "SELECT CAST(x AS REAL), CAST(y AS FLOAT)", "SELECT CAST(x AS DOUBLE), CAST(y AS DOUBLE)"),
    ("snowflake", "snowflake", "SELECT CAST(x AS FLOAT)", "SELECT CAST(x AS DOUBLE)"),
    # Fabric keeps a JSON document whole: a bare VARCHAR column holds one character.
    ("generic", "fabric", "CREATE TABLE t (a JSON)", "CREATE TABLE t (a VARCHAR(MAX))"),
])
def test_written_type_keeps_its_meaning(read, write, sql, expected):
    assert _transpile(sql, read, write) == expected

