"""A derived table of VALUES with a column list, of any number of rows, gives the source's rows on every engine
target: past the SELECTs a target joins in one compound query (SQLite's 500) a UNION ALL chain is refused
there, so the rows must reach it in a form it takes."""
import datetime

import pytest

import quorlane_core as q
from engines.cases import ENGINES
from engines.rows import same_value

# Row counts on each side of SQLite's compound limit, and one far past it.
ROW_COUNTS = (1, 500, 501, 1200)
SOURCES = ("postgres", "tsql", "duckdb")


def values_rows(n):
    # A NULL and a text in the rows, so a form that reads the first row's types or names is seen.
    return [(i, None if i % 7 == 3 else f"r{i}") for i in range(n)]


def literal(v):
    return "NULL" if v is None else (f"'{v}'" if isinstance(v, str) else str(v))


@pytest.mark.parametrize("target", ENGINES)
@pytest.mark.parametrize("source", SOURCES)
@pytest.mark.parametrize("n", ROW_COUNTS)
def test_values_of_many_rows_keep_their_rows(scratch_engine, source, target, n):
    rows = values_rows(n)
    body = ", ".join(f"({a}, {literal(b)})" for a, b in rows)
    sql = f"SELECT v.id, v.label FROM (VALUES {body}) AS v(id, label) ORDER BY v.id"
    r = q.transpile(sql, source, target)
    assert r["success"], r["error"]
    got = scratch_engine(target, "values_rows").run(r["transpiled_sql"][-1])
    assert [tuple(x) for x in got] == rows, r["transpiled_sql"][-1][:300]


@pytest.mark.parametrize("target", ENGINES)
def test_values_of_many_rows_with_fewer_names_than_columns(scratch_engine, target):
    # The column list names the leading columns; the rest keep the target's own names and are not read.
    body = ", ".join(f"({i}, {i * 2}, {i * 3})" for i in range(600))
    sql = f"SELECT SUM(v.a), SUM(v.b) FROM (VALUES {body}) AS v(a, b)"
    r = q.transpile(sql, "postgres", target)
    assert r["success"], r["error"]
    got = scratch_engine(target, "values_rows").run(r["transpiled_sql"][-1])
    assert [tuple(int(x) for x in row) for row in got] == [(sum(range(600)), 2 * sum(range(600)))]


D, T = datetime.date, datetime.datetime
SOURCE_ENGINE = object()  # the reference is the query run on its source's engine
# Values whose target form differs from the source's own: typed dates and times of each precision, a safe
# cast of a text that is none, a date step. T-SQL runs on no engine here; its values are written by hand
# from its documented rounding (DATETIME2(n) rounds half up to n digits).
ROW_VALUES = (
    ("tsql", "CAST('2024-02-29' AS DATE)", D(2024, 2, 29)),
    ("tsql", "CAST('2024-02-29 10:00:00.5' AS DATETIME2(3))", T(2024, 2, 29, 10, 0, 0, 500000)),
    ("tsql", "CAST('2024-02-29 23:59:59.9996' AS DATETIME2(3))", D(2024, 3, 1)),
    ("tsql", "TRY_CAST('x' AS INT)", None),
    ("tsql", "DATEADD(day, 1, CAST('2024-02-28' AS DATE))", D(2024, 2, 29)),
    ("postgres", "CAST('2024-02-29 10:00:00.1235' AS TIMESTAMP(3))", SOURCE_ENGINE),
    ("postgres", "CAST('2024-02-29 23:59:59.999999' AS TIMESTAMP)", SOURCE_ENGINE),
    ("postgres", "DATE '2024-02-28' + 1", SOURCE_ENGINE),
    ("duckdb", "CAST('2024-02-29 10:00:00.123456' AS TIMESTAMP)", SOURCE_ENGINE),
    ("duckdb", "TRY_CAST('x' AS INTEGER)", SOURCE_ENGINE),
)


def typed_values_query(expr, n):
    body = ", ".join(f"({i}, {expr})" for i in range(n))
    return f"SELECT v.d FROM (VALUES {body}) AS v(k, d) WHERE v.k = {n - 1}"


@pytest.mark.parametrize("target", ENGINES)
@pytest.mark.parametrize("n", (2, 501))
@pytest.mark.parametrize("source,expr,expected", ROW_VALUES)
def test_values_rows_take_the_targets_rules(scratch_engine, source, expr, expected, target, n):
    """A value in a VALUES row reaches the target as it would as a select item, in the UNION ALL chain and in
    the VALUES kept past SQLite's compound limit: a typed value left as the source's CAST read as the number
    2024 on SQLite, and a CAST AS TIMESTAMP is a syntax error on MariaDB."""
    if source == target:
        pytest.skip("the source's own engine gives the reference")
    sql = typed_values_query(expr, n)
    if expected is SOURCE_ENGINE:
        expected = scratch_engine(source, "values_rows").run(sql)[0][0]
    r = q.transpile(sql, source, target)
    assert r["success"], r["error"]
    got = scratch_engine(target, "values_rows").run(r["transpiled_sql"][-1])
    assert len(got) == 1 and same_value(expected, got[0][0]), (got, expected, r["transpiled_sql"][-1][-300:])
