"""A derived table of VALUES with a column list, of any number of rows, gives the source's rows on every engine
target: past the SELECTs a target joins in one compound query (SQLite's 500) a UNION ALL chain is refused
there, so the rows must reach it in a form it takes."""
import pytest

import quorlane_core as q
from engines.cases import ENGINES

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
