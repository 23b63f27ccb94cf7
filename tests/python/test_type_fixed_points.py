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
    "DATETIME2", "DATETIMEOFFSET", "VARCHAR2(4)", "MEDIUMINT", "SIGNED", "UNSIGNED", "TIMESTAMPNTZ", "TIMESTAMPLTZ",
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

# Waiting on issue 65: the hive family reads CHAR, VARCHAR and TEXT as its one string type, and a
# zoned timestamp as a plain one, while their writers keep the names; the MySQL and BigQuery cast
# rules map a type before the custom-type table names it, so a table row's keyword maps again next time.
_HIVE_STRINGS = "issue 65: the hive-family reader folds the type into STRING, which its writer does not"
_HIVE_ZONE = "issue 65: the hive-family reader reads TIMESTAMPTZ as TIMESTAMP, which its writer does not"
_CAST_AFTER_TABLE = "issue 65: the custom-type table names the type after the target's cast rules ran"
WAITING = {
    **{(d, t): _HIVE_STRINGS for d in ("spark", "databricks")
       for t in ("CHAR(3)", "VARCHAR(10)", "NVARCHAR(5)", "NCHAR(2)", "VARCHAR2(4)")},
    ("hive", "VARCHAR(10)"): _HIVE_STRINGS,
    ("hive", "VARCHAR2(4)"): _HIVE_STRINGS,
    **{(d, "DATETIMEOFFSET"): _HIVE_ZONE for d in ("spark", "databricks", "hive")},
    **{(d, t): _CAST_AFTER_TABLE for d, t in [
        ("mysql", "INT64"), ("mysql", "BYTES"), ("mysql", "NVARCHAR(5)"), ("mysql", "DATETIME2"),
        ("mysql", "DATETIMEOFFSET"), ("tidb", "BYTES"), ("tidb", "NVARCHAR(5)"), ("tidb", "DATETIME2"),
        ("bigquery", "SIGNED"), ("bigquery", "UNSIGNED"),
    ]},
    **{("snowflake", t): "issue 65: a float from another dialect is kept as the name FLOAT for Snowflake, whose own "
       "pass maps FLOAT to DOUBLE" for t in ("FLOAT", "REAL")},
}


def _transpile(sql, read, write):
    out = q.transpile(sql, read, write)
    assert out["success"], out
    return "; ".join(out["transpiled_sql"])


def _assert_fixed_point(text, dialect):
    assert _transpile(text, dialect, dialect) == text
    formatted = q.format_sql(text, dialect)
    assert formatted["success"], formatted
    assert formatted["formatted_sql"] == text


def _cases():
    for d in DIALECTS:
        for t in SCALARS + NESTED:
            marks = [pytest.mark.xfail(strict=True, reason=WAITING[(d, t)])] if (d, t) in WAITING else []
            yield pytest.param(d, t, marks=marks, id=f"{d}-{t}")


@pytest.mark.parametrize("dialect,type_text", _cases())
def test_written_type_reads_back_as_itself(dialect, type_text):
    written = q.transpile(f"SELECT CAST(x AS {type_text})", "generic", dialect)
    if not written["success"]:
        pytest.skip(f"{dialect} has no cast to {type_text}")
    _assert_fixed_point("; ".join(written["transpiled_sql"]), dialect)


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
    # A suffix that is not a size keeps the row's text.
    ("tsql", "postgres", "SELECT CAST(a AS NVARCHAR(MAX))", "SELECT CAST(a AS VARCHAR(MAX))"),
    # The type inside Nullable maps like any other.
    ("snowflake", "snowflake", "SELECT CAST(y AS Nullable(String))", "SELECT CAST(y AS VARCHAR)"),
])
def test_table_rows_and_nested_types_take_the_target_mapping(read, write, sql, expected):
    assert _transpile(sql, read, write) == expected
