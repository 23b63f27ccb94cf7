"""A table's declared storage proved on the engines: a zoneless timestamp column holds any date with the
digits of a second its source keeps, and a table engine's clauses reach an engine without them only where
they name nothing but how the rows are stored."""
import pytest

import quorlane_core as q

ENGINES = ["postgres", "mysql", "sqlite", "duckdb"]
DIALECT = {"postgres": "postgresql"}

# (source dialect, column type, digits of a second the column keeps)
TIMESTAMP_COLUMNS = [
    ("postgresql", "TIMESTAMP", 6), ("postgresql", "TIMESTAMP(3)", 3), ("postgresql", "TIMESTAMP(0)", 0),
    ("postgresql", "TIMESTAMP WITHOUT TIME ZONE", 6),
    ("tsql", "DATETIME2", 6), ("tsql", "DATETIME2(3)", 3), ("tsql", "DATETIME", 3),
    ("spark", "TIMESTAMP", 6), ("spark", "TIMESTAMP_NTZ", 6),
    ("bigquery", "DATETIME", 6),
    ("oracle", "TIMESTAMP", 6), ("oracle", "TIMESTAMP(3)", 3),
    ("snowflake", "TIMESTAMP_NTZ", 6), ("snowflake", "TIMESTAMP", 6),
    ("duckdb", "TIMESTAMP", 6), ("duckdb", "DATETIME", 6),
    ("sqlite", "TIMESTAMP", 6), ("sqlite", "DATETIME", 6),
    ("clickhouse", "DateTime", 0),
]
# Outside 1970 to 2038, with more digits than any column keeps.
MOMENTS = ["2040-06-01 12:00:00.123456", "1965-03-01 23:59:59.987654"]


@pytest.mark.parametrize("source,column,digits", TIMESTAMP_COLUMNS, ids=lambda v: str(v))
def test_timestamp_column_on_mysql(scratch_engine, source, column, digits):
    result = q.transpile(f"CREATE TABLE ts_t (id INT, ts {column})", source, "mysql")
    assert result["success"], result.get("error")
    engine = scratch_engine("mysql", "ddl")
    engine.script(";\n".join(result["transpiled_sql"]))
    engine.script("INSERT INTO ts_t VALUES " + ", ".join(f"({i}, '{m}')" for i, m in enumerate(MOMENTS)))
    # An update of another column leaves the time as it was.
    engine.script("UPDATE ts_t SET id = id + 10")
    got = [row[0] for row in engine.run("SELECT CAST(ts AS CHAR) FROM ts_t ORDER BY id")]
    # MariaDB cuts the digits a column does not keep; the moments' kept digits round the same way.
    assert got == [m[:20 + digits] if digits else m[:19] for m in MOMENTS], result["transpiled_sql"]


# ClickHouse storage clauses that shape only how the rows are kept.
STORAGE_ONLY = [
    "ENGINE = Memory",
    "ENGINE = MergeTree ORDER BY id",
    "ENGINE = MergeTree() PARTITION BY id ORDER BY (id, v) PRIMARY KEY id SETTINGS index_granularity = 8192",
    "ENGINE = MergeTree ORDER BY id SAMPLE BY id",
    "ENGINE = ReplicatedMergeTree('/t/ts_t', 'r1') ORDER BY id",
    "ENGINE = Log", "ENGINE = TinyLog", "ENGINE = StripeLog",
]
# Clauses that change the rows or read them from elsewhere, and the name the refusal gives.
ROW_CHANGING = [
    ("ENGINE = ReplacingMergeTree ORDER BY id", "ReplacingMergeTree"),
    ("ENGINE = SummingMergeTree(v) ORDER BY id", "SummingMergeTree"),
    ("ENGINE = CollapsingMergeTree(v) ORDER BY id", "CollapsingMergeTree"),
    ("ENGINE = AggregatingMergeTree ORDER BY id", "AggregatingMergeTree"),
    ("ENGINE = Null", "Null"),
    ("ENGINE = Distributed(c, db, other)", "Distributed"),
    ("ENGINE = Buffer(db, other, 1, 10, 100, 1, 10, 1, 10)", "Buffer"),
    ("ENGINE = Set", "Set"),
    ("ENGINE = MergeTree ORDER BY id TTL d + INTERVAL 1 DAY", "TTL"),
]
TABLE = "CREATE TABLE ch_t (id Int32, v Int32, d Date) "


@pytest.mark.parametrize("target", ENGINES)
@pytest.mark.parametrize("clauses", STORAGE_ONLY)
def test_storage_clauses_dropped(scratch_engine, clauses, target):
    result = q.transpile(TABLE + clauses, "clickhouse", DIALECT.get(target, target))
    assert result["success"], result.get("error")
    engine = scratch_engine(target, "ddl")
    engine.script(";\n".join(result["transpiled_sql"]))
    engine.script("INSERT INTO ch_t VALUES (2, 5, '2024-02-29'), (1, 5, '2024-02-29'), (2, 5, '2024-02-29')")
    assert [tuple(r) for r in engine.run("SELECT id, v FROM ch_t ORDER BY id")] == [(1, 5), (2, 5), (2, 5)]


@pytest.mark.parametrize("target", ENGINES)
@pytest.mark.parametrize("clauses,name", ROW_CHANGING)
def test_row_changing_clauses_refused(clauses, name, target):
    result = q.transpile(TABLE + clauses, "clickhouse", DIALECT.get(target, target))
    assert not result["success"], result["transpiled_sql"]
    assert name in result["error"]


def test_storage_clauses_kept_for_clickhouse():
    for clauses, _ in ROW_CHANGING[:1] + [(c, None) for c in STORAGE_ONLY[:2]]:
        result = q.transpile(TABLE + clauses, "clickhouse", "clickhouse")
        assert result["success"] and "ENGINE" in result["transpiled_sql"][0], result


# A generated column as each source writes it, and the targets that refuse it with the name they give.
# Every storage word a source has, and none, over a call of the source's own vocabulary.
UNTYPED = {"postgres": "a generated column without a type", "mysql": "a generated column without a type"}
GENERATED_COLUMNS = [
    ("databricks", "CREATE TABLE gc_t (s STRING, g STRING GENERATED ALWAYS AS (element_at(split(s, ','), 1)))",
     {"mysql": "SPLIT", "sqlite": "SPLIT"}),
    ("spark", "CREATE TABLE gc_t (s STRING, g STRING GENERATED ALWAYS AS (upper(s)))", {}),
    ("oracle", "CREATE TABLE gc_t (s VARCHAR2(20), g VARCHAR2(20) GENERATED ALWAYS AS (REGEXP_SUBSTR(s, '[a-z]+')) VIRTUAL)",
     {"sqlite": "REGEXP_SUBSTR", "duckdb": "REGEXP_SUBSTR"}),
    ("oracle", "CREATE TABLE gc_t (s VARCHAR2(20), g VARCHAR2(20) AS (UPPER(s)))", {}),
    ("tsql", "CREATE TABLE gc_t (s VARCHAR(20), g AS (UPPER(s)) PERSISTED)", UNTYPED),
    ("tsql", "CREATE TABLE gc_t (s VARCHAR(20), g AS (UPPER(s)) PERSISTED NOT NULL)",
     {**UNTYPED, "duckdb": "NOT NULL on a generated column"}),
    ("tsql", "CREATE TABLE gc_t (s VARCHAR(20), g AS (UPPER(s)))", UNTYPED),
    # SQL Server reads the expression without parentheses too
    ("tsql", "CREATE TABLE gc_t (s VARCHAR(20), g AS UPPER(s))", UNTYPED),
    ("tsql", "CREATE TABLE gc_t (s VARCHAR(20), g AS LEFT(s, 2) PERSISTED)", UNTYPED),
    # A value cast or converted to a type gives the column that type
    ("tsql", "CREATE TABLE gc_t (s VARCHAR(20), g AS CAST(UPPER(s) AS VARCHAR(20)) PERSISTED)", {}),
    ("tsql", "CREATE TABLE gc_t (s VARCHAR(20), g AS (CONVERT(VARCHAR(10), LEFT(s, 2))))", {}),
    ("mysql", "CREATE TABLE gc_t (s VARCHAR(20), g VARCHAR(20) AS (UPPER(s)) STORED)", {}),
    ("mysql", "CREATE TABLE gc_t (s VARCHAR(20), g VARCHAR(20) GENERATED ALWAYS AS (UPPER(s)) VIRTUAL)", {}),
    ("postgresql", "CREATE TABLE gc_t (s TEXT, g TEXT GENERATED ALWAYS AS (UPPER(s)) STORED)", {}),
    ("postgresql", "CREATE TABLE gc_t (s TEXT, g TEXT GENERATED ALWAYS AS (UPPER(s)) STORED NOT NULL UNIQUE)",
     {"mysql": "NOT NULL on a generated column", "duckdb": "NOT NULL on a generated column"}),
    ("postgresql", "CREATE TABLE gc_t (s TEXT, g TEXT GENERATED ALWAYS AS (UPPER(s)) STORED CHECK (g <> ''))",
     {"duckdb": "CHECK on a generated column"}),
    ("postgresql", "CREATE TABLE gc_t (s TEXT, g TEXT GENERATED ALWAYS AS (UPPER(s)) STORED PRIMARY KEY)",
     # MariaDB keys no TEXT column either: either refusal names the key.
     {"mysql": "PRIMARY KEY on a ", "sqlite": "PRIMARY KEY on a generated column",
      "duckdb": "PRIMARY KEY on a generated column"}),
    ("sqlite", "CREATE TABLE gc_t (s TEXT, g TEXT AS (UPPER(s)) STORED)", {}),
    ("sqlite", "CREATE TABLE gc_t (s TEXT, g GENERATED ALWAYS AS (UPPER(s)) VIRTUAL)", UNTYPED),
    ("sqlite", "CREATE TABLE gc_t (s TEXT, g TEXT AS (UPPER(s)) NULL)", {"mysql": "NULL on a generated column"}),
    ("duckdb", "CREATE TABLE gc_t (s TEXT, g TEXT GENERATED ALWAYS AS (UPPER(s)) VIRTUAL)", {}),
    ("duckdb", "CREATE TABLE gc_t (s TEXT, g TEXT AS (UPPER(s)))", {}),
    ("snowflake", "CREATE TABLE gc_t (s TEXT, g TEXT AS (UPPER(s)))", {}),
    ("trino", "CREATE TABLE gc_t (s VARCHAR, g VARCHAR GENERATED ALWAYS AS (UPPER(s)))", {}),
    ("bigquery", "CREATE TABLE gc_t (s STRING, g STRING AS (UPPER(s)))", {}),
]


@pytest.mark.parametrize("target", ENGINES)
@pytest.mark.parametrize("source,sql,refused", GENERATED_COLUMNS, ids=lambda v: str(v)[:60])
def test_generated_column_forms(scratch_engine, source, sql, refused, target):
    result = q.transpile(sql, source, DIALECT.get(target, target))
    if target in refused and DIALECT.get(target, target) != source:
        assert not result["success"] and refused[target] in result["error"], result
        return
    assert result["success"], result.get("error")
    engine = scratch_engine(target, "ddl")
    engine.script(";\n".join(result["transpiled_sql"]))
    engine.script("INSERT INTO gc_t (s) VALUES ('ab,c')")
    engine.script("UPDATE gc_t SET s = 'xy,z'")
    # Each source's call gives the text in capitals, or its first field or letters.
    assert engine.run("SELECT g FROM gc_t")[0][0] in {"XY,Z", "xy"}, result["transpiled_sql"]
