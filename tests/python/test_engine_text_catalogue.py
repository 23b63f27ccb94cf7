"""A CREATE TABLE earlier in the same text decides whether its columns are dates for the queries after it,
proved on the engines: the date arithmetic of a declared DATE column gives the source's values and type."""
import datetime

import pytest

import quorlane_core as q
from engines.rows import canon

ENGINES = ["postgres", "mysql", "sqlite", "duckdb"]
DIALECT = {"postgres": "postgresql"}

TABLES = {
    "postgresql": "CREATE TABLE t (id INTEGER, d DATE, e DATE)",
    "oracle": "CREATE TABLE t (id NUMBER(5), d DATE, e DATE)",
    "tsql": "CREATE TABLE t (id INT, d DATE, e DATE)",
    "snowflake": "CREATE TABLE t (id INT, d DATE, e DATE)",
    "bigquery": "CREATE TABLE t (id INT64, d DATE, e DATE)",
    "mysql": "CREATE TABLE t (id INT, d DATE, e DATE)",
    "clickhouse": "CREATE TABLE t (id Int32, d Nullable(Date), e Nullable(Date)) ENGINE = Memory",
}
ROWS = "INSERT INTO t (id, d, e) VALUES (1, '2024-02-10', '2024-03-12'), (2, '2023-12-31', '2024-01-01'), (3, NULL, NULL)"

# (source, expression, its values for the three rows as the source gives them)
CASES = [
    ("postgresql", "d + 7", ["2024-02-17", "2024-01-07", None]),
    ("postgresql", "d - 1", ["2024-02-09", "2023-12-30", None]),
    ("postgresql", "e - d", [31, 1, None]),
    ("postgresql", "d + 30 > DATE '2024-01-05'", [True, True, None]),
    ("oracle", "d + 1", ["2024-02-11", "2024-01-01", None]),
    ("oracle", "e - d", [31, 1, None]),
    ("oracle", "LAST_DAY(d) - d", [19, 0, None]),
    ("tsql", "DATEADD(day, 7, d)", ["2024-02-17", "2024-01-07", None]),
    ("tsql", "DATEADD(month, 1, d)", ["2024-03-10", "2024-01-31", None]),
    ("tsql", "CONCAT('due ', DATEADD(day, 7, d))", ["due 2024-02-17", "due 2024-01-07", "due "]),
    ("snowflake", "DATEADD(day, 7, d)", ["2024-02-17", "2024-01-07", None]),
    ("bigquery", "DATE_ADD(d, INTERVAL 7 DAY)", ["2024-02-17", "2024-01-07", None]),
    ("bigquery", "DATE_TRUNC(d, QUARTER)", ["2024-01-01", "2023-10-01", None]),
    ("mysql", "DATE_ADD(d, INTERVAL 1 MONTH)", ["2024-03-10", "2024-01-31", None]),
    ("mysql", "d + 0", [20240210, 20231231, None]),
    ("mysql", "d + 1", [20240211, 20231232, None]),
    ("clickhouse", "addMonths(d, 1)", ["2024-03-10", "2024-01-31", None]),
    ("clickhouse", "subtractMonths(d, 1)", ["2024-01-10", "2023-11-30", None]),
]
WAITING = {("bigquery", "DATE_TRUNC(d, QUARTER)", "mysql"): "issue 89: a quarter's start of a date is a DATETIME on MySQL"}


def _cell(value):
    # A timestamp keeps its time of day: a date that became one is the fault looked for.
    if isinstance(value, datetime.datetime):
        return value.isoformat(sep=" ")
    return canon(value)


def _values(engine, sql):
    return [_cell(row[1]) for row in engine.run(sql)]


def _cases():
    for source, expression, expected in CASES:
        for target in ENGINES:
            if DIALECT.get(target, target) == source:
                continue
            why = WAITING.get((source, expression, target))
            marks = [pytest.mark.xfail(strict=True, reason=why)] if why else []
            yield pytest.param(source, expression, expected, target, marks=marks,
                               id=f"{source}:{expression}->{target}")


@pytest.mark.parametrize("source,expression,expected,target", list(_cases()))
def test_declared_dates_keep_their_arithmetic(scratch_engine, source, expression, expected, target):
    text = f"{TABLES[source]}; SELECT id, {expression} AS v FROM t ORDER BY id"
    result = q.transpile(text, source, DIALECT.get(target, target))
    assert result["success"], result.get("error")
    create, select = result["transpiled_sql"]
    engine = scratch_engine(target, "ddl")
    engine.script(create)
    engine.script(ROWS)
    assert _values(engine, select) == [canon(v) for v in expected], select


def test_latest_declaration_decides():
    # A table created again with other types is read with those; one another text created is unknown.
    again = q.transpile("CREATE TABLE t (d DATE); DROP TABLE t; CREATE TABLE t (d INT); SELECT d + 7 FROM t",
                        "postgresql", "mysql")
    assert again["success"] and again["transpiled_sql"][-1] == "SELECT d + 7 FROM t", again
    dropped = q.transpile("CREATE TABLE t (d DATE); DROP TABLE t; SELECT d + 7 FROM t", "postgresql", "mysql")
    unknown = q.transpile("SELECT d + 7 FROM t", "postgresql", "mysql")
    assert dropped["transpiled_sql"][-1] == unknown["transpiled_sql"][-1]
    shadowed = q.transpile("CREATE TABLE t (d DATE); WITH t AS (SELECT 1 AS d) SELECT d + 7 FROM t",
                           "postgresql", "mysql")
    assert shadowed["transpiled_sql"][-1].endswith("SELECT d + 7 FROM t"), shadowed
