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

# Types met as other dialects write them, for the cross-dialect table below.
OTHER_SPELLINGS = [
    "MONEY", "SMALLMONEY", "XML", "IMAGE", "ROWVERSION", "NTEXT", "SMALLDATETIME", "TIMESTAMP WITH TIME ZONE", "DATETIME(6)",
    "TIMESTAMP(3)", "TIME(3)", "NUMERIC", "DECIMAL", "BIT(1)", "TINYINT(1)", "GEOGRAPHY", "GEOMETRY", "INTERVAL",
    "VARIANT", "OBJECT", "HSTORE", "INET",
]
# The sources of the cross-dialect table: each reads the types its own way (ClickHouse keeps every string
# type as the name String, BigQuery's TIMESTAMP is an instant, T-SQL's BIT is a boolean).
SOURCES = ["generic", "postgres", "mysql", "bigquery", "tsql", "snowflake", "spark", "duckdb", "clickhouse", "oracle"]
TEMPLATES = ("SELECT CAST(x AS {})", "CREATE TABLE t (c {})")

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


def _written(sql, read, write):
    out = q.transpile(sql, read, write)
    return "; ".join(out["transpiled_sql"]) if out["success"] else None


@pytest.mark.parametrize("source", SOURCES)
def test_type_from_another_dialect_reads_back_as_itself(source):
    # What a source's type becomes for a target is a fixed point of the target's own pass: a text
    # that changes there names a type the target reads as another (or refuses).
    changed = []
    for target in DIALECTS:
        for type_text in SCALARS + NESTED + OTHER_SPELLINGS:
            for template in TEMPLATES:
                written = _written(template.format(type_text), source, target)
                if written is None:
                    continue
                again = _written(written, target, target)
                if again != written:
                    changed.append(f"{source}->{target} {type_text}: {written} -> {again}")
    assert not changed, "\n".join(changed)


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
    ("oracle", "oracle", "SELECT SAFE_CAST(a AS INT64) FROM t",
     "SELECT CAST(a AS INT DEFAULT NULL ON CONVERSION ERROR) FROM t"),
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
    # Fabric has neither MONEY nor XML: the ranges and four fraction digits of the money types, and
    # text of any length (a bare DECIMAL has no fraction, a bare VARCHAR holds one character).
    ("tsql", "fabric", "CREATE TABLE t (a MONEY, b SMALLMONEY, c XML)",
     "CREATE TABLE t (a DECIMAL(19, 4), b DECIMAL(10, 4), c VARCHAR(MAX))"),
    # Their TIMESTAMP is the instant; none of them reads TIMESTAMPTZ.
    *[(source, target, "CREATE TABLE t (a TIMESTAMPTZ, b TIMESTAMP WITH TIME ZONE)",
       "CREATE TABLE t (a TIMESTAMP, b TIMESTAMP)")
      for source in ("postgres", "duckdb") for target in ("spark", "databricks", "hive", "tidb", "singlestore")],
    ("bigquery", "spark", "CREATE TABLE t (a TIMESTAMP)", "CREATE TABLE t (a TIMESTAMP)"),
    # ClickHouse reads every string type as its String: elsewhere that is the target's text type.
    ("clickhouse", "postgres", "CREATE TABLE t (a String, b VARCHAR(3), c Array(String))",
     "CREATE TABLE t (a TEXT, b TEXT, c TEXT[])"),
    ("clickhouse", "mysql", "CREATE TABLE t (a String)", "CREATE TABLE t (a TEXT)"),
    # T-SQL's IMAGE holds bytes: each target's byte type, not a BLOB it refuses.
    ("tsql", "postgres", "SELECT CAST(x AS IMAGE)", "SELECT CAST(x AS BYTEA)"),
    ("tsql", "trino", "SELECT CAST(x AS IMAGE)", "SELECT CAST(x AS VARBINARY)"),
    # A T-SQL BIT column is a boolean, as ClickHouse and Dremio spell one.
    ("tsql", "clickhouse", "CREATE TABLE t (a BIT)", "CREATE TABLE t (a Bool)"),
    ("tsql", "dremio", "CREATE TABLE t (a BIT)", "CREATE TABLE t (a BOOLEAN)"),
    # Where a BIT is a string of bits, T-SQL's number 0 or 1 is a small integer (the engine cases hold the rest).
    ("tsql", "redshift", "CREATE TABLE t (a BIT)", "CREATE TABLE t (a SMALLINT)"),
    ("tsql", "tsql", "CREATE TABLE t (a BIT)", "CREATE TABLE t (a BIT)"),
    # Oracle's LONG RAW holds up to 2 GB of bytes: each target's byte type of that size.
    *[("oracle", target, "CREATE TABLE t (a LONG RAW)", f"CREATE TABLE t (a {kind})")
      for target, kind in (("postgres", "BYTEA"), ("mysql", "LONGBLOB"), ("duckdb", "BLOB"), ("oracle", "LONG RAW"))],
    # Spark's BYTE and SHORT in its own family, and ClickHouse's decimals by width where the target stops at 38.
    ("spark", "hive", "CREATE TABLE t (a BYTE, b SHORT)", "CREATE TABLE t (a TINYINT, b SMALLINT)"),
    ("spark", "spark", "CREATE TABLE t (a BYTE, b SHORT)", "CREATE TABLE t (a BYTE, b SHORT)"),
    ("clickhouse", "snowflake", "CREATE TABLE t (a Decimal64(3), b Nullable(Decimal128(2)))",
     "CREATE TABLE t (a DECIMAL(18, 3), b DECIMAL(38, 2))"),
    # A geography is a geometry on the WGS 84 reference for MySQL, and reads back as one.
    ("generic", "mysql", "CREATE TABLE t (a GEOGRAPHY)", "CREATE TABLE t (a GEOMETRY SRID 4326)"),
    ("mysql", "mysql", "CREATE TABLE t (a GEOMETRY SRID 3857)", "CREATE TABLE t (a GEOMETRY SRID 3857)"),
    ("singlestore", "singlestore", "SELECT x :> BIT(1)", "SELECT x :> BIT(1)"),
    # PostgreSQL and DuckDB refuse a length on their byte types, which hold any number of bytes.
    ("generic", "postgres", "CREATE TABLE t (a VARBINARY(10), b BINARY(4))", "CREATE TABLE t (a BYTEA, b BYTEA)"),
    ("tsql", "duckdb", "SELECT CAST(x AS VARBINARY(10))", "SELECT CAST(x AS BLOB)"),
])
def test_written_type_keeps_its_meaning(read, write, sql, expected):
    assert _transpile(sql, read, write) == expected



QUOTED_TYPES = ['"t"', '"my type"', '`my type`', '[my type]', '"a""b"', '`a``b`', '"a`b"', '`a"b`', '"s"."t"',
                '"t"(1)', "\"t\"('a\"b')", '"int"', '"VARCHAR"(3)', '"t"[]']


@pytest.mark.parametrize("source", DIALECTS)
def test_quoted_type_text_reads_back_or_is_refused(source):
    # A quoted type name is a name, quoted as each target quotes names: the source's own quotes may
    # open a string for the target, or be no quote there at all.
    unreadable = []
    for type_text in QUOTED_TYPES:
        sql = f"SELECT CAST(x AS {type_text})"
        if _written(sql, source, source) is None:
            continue
        for target in DIALECTS:
            written = _written(sql, source, target)
            if written is None:
                continue
            formatted = q.format_sql(written, target)
            again = formatted["formatted_sql"] if formatted["success"] else formatted["error"]
            if again != written:
                unreadable.append(f"{source}->{target} {sql}: {written} -> {again}")
    assert not unreadable, "\n".join(unreadable)


@pytest.mark.parametrize("read,write,sql,expected", [
    ("postgres", "mysql", 'SELECT CAST(x AS "my type")', "SELECT CAST(x AS `my type`)"),
    ("mysql", "postgres", "SELECT CAST(x AS `my type`)", 'SELECT CAST(x AS "my type")'),
    ("bigquery", "bigquery", "SELECT CAST(x AS `my type`)", "SELECT CAST(x AS `my type`)"),
    ("spark", "postgres", "SELECT CAST(x AS `a\"b`)", 'SELECT CAST(x AS "a""b")'),
    ("tsql", "postgres", "SELECT CAST(x AS [my type])", 'SELECT CAST(x AS "my type")'),
    # A string among the arguments is copied as it is, quotes inside it too.
    ("postgres", "mysql", "SELECT CAST(x AS \"t\"('a\"b'))", "SELECT CAST(x AS `t`('a\"b'))"),
    ("postgres", "singlestore", 'SELECT CAST(x AS "t"(1))', "SELECT x :> `t`(1)"),
    # After `::` a qualified name's parts are names, a quoted one kept quoted.
    ("postgres", "postgres", 'SELECT x::s."T", y::pg_catalog.text', 'SELECT CAST(x AS s."T"), CAST(y AS pg_catalog.text)'),
])
def test_quoted_type_name_is_quoted_for_the_target(read, write, sql, expected):
    assert _transpile(sql, read, write) == expected


@pytest.mark.parametrize("sql", ["SELECT x::u.5", "SELECT x::s.*", "SELECT x::o.;"])
def test_qualified_type_name_of_no_name_is_refused(sql):
    # Each was written as a cast no reader takes.
    for dialect in ("postgres", "duckdb", "snowflake"):
        assert not q.transpile(sql, dialect, dialect)["success"]


# A VARCHAR without a length is unbounded text: where the target refuses VARCHAR bare (Oracle, Teradata, Exasol,
# SingleStore, TiDB, MySQL) or reads it as VARCHAR(1) (T-SQL, Fabric), it is the target's unbounded text; a length stays a VARCHAR.
# Only MySQL's runs here (MariaDB); the others are written from what each documents.
UNBOUNDED_VARCHAR = [
    ("oracle", "CREATE TABLE t (b CLOB, c VARCHAR2(20))"),
    # T-SQL reads a bare VARCHAR as 30 characters in a cast and 1 in a column: the type writer cannot tell
    # the two apart yet, and writing VARCHAR(MAX) for both widened every cast.
    pytest.param("tsql", "CREATE TABLE t (b VARCHAR(MAX), c VARCHAR(20))", marks=pytest.mark.xfail(
        strict=True, reason="issue 94: a column's unsized VARCHAR into T-SQL needs its own form, apart from a cast's")),
    pytest.param("fabric", "CREATE TABLE t (b VARCHAR(MAX), c VARCHAR(20))", marks=pytest.mark.xfail(
        strict=True, reason="issue 94: a later Fabric rule writes the unsized VARCHAR as VARCHAR(1)")),
    ("teradata", "CREATE TABLE t (b CLOB, c VARCHAR(20))"),
    ("exasol", "CREATE TABLE t (b VARCHAR(2000000), c VARCHAR(20))"),
    ("singlestore", "CREATE TABLE t (b TEXT, c VARCHAR(20))"),
    ("tidb", "CREATE TABLE t (b TEXT, c VARCHAR(20))"),
    ("mysql", "CREATE TABLE t (b TEXT, c VARCHAR(20))"),
]


@pytest.mark.parametrize("target, want", UNBOUNDED_VARCHAR)
def test_an_unsized_varchar_is_the_targets_unbounded_text(scratch_engine, target, want):
    for source in ("postgres", "duckdb", "generic"):
        assert _transpile("CREATE TABLE t (b VARCHAR, c VARCHAR(20))", source, target) == want, source
    if target == "mysql":
        db = scratch_engine("mysql", "unsized_varchar")
        db.run(want)
        db.run("INSERT INTO t VALUES (REPEAT('x', 60000), 'y')")
        assert db.run("SELECT LENGTH(b) FROM t") == [(60000,)]
