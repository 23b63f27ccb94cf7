"""ORDER BY inside an aggregate's parentheses, from the dialects that write one, into each engine. An
aggregate whose value ignores the order of its rows keeps its value where the target reads no such
ORDER BY (SQLite 3.40); one whose value depends on it gives the ordered value or is refused by its
name. The values are by hand, from each source's documentation, over the rows below."""
import pytest

import quorlane_core as q
from engines import ENGINES

ROWS = ("CREATE TABLE agg_rows (g INTEGER, x VARCHAR(5), n INTEGER);\n"
        "INSERT INTO agg_rows VALUES (1, 'b', 2), (2, 'a', 1), (3, 'c', NULL)")

# (sources, call, value over all rows, value over no row, whether the value ignores the order)
CALLS = [
    (("postgres", "duckdb"), "SUM(n ORDER BY g)", 3, None, True),
    (("postgres", "duckdb"), "AVG(n ORDER BY g DESC)", 1.5, None, True),
    (("postgres", "duckdb"), "MAX(x ORDER BY g)", "c", None, True),
    (("postgres", "duckdb"), "MIN(n ORDER BY x DESC)", 1, None, True),
    (("postgres", "duckdb", "bigquery"), "STRING_AGG(x, '|' ORDER BY g DESC)", "c|a|b", None, False),
    (("postgres", "duckdb"), "STRING_AGG(DISTINCT x, '|' ORDER BY x)", "a|b|c", None, False),
    (("mysql",), "GROUP_CONCAT(x ORDER BY g DESC SEPARATOR '|')", "c|a|b", None, False),
    # MySQL sorts a NULL key first in ascending order.
    (("mysql",), "GROUP_CONCAT(x ORDER BY n)", "c,a,b", None, False),
    (("snowflake", "oracle"), "LISTAGG(x, '|') WITHIN GROUP (ORDER BY g DESC)", "c|a|b", None, False),
    # Numbers joined as their text; a separator left out is the source's default.
    (("snowflake", "oracle"), "LISTAGG(n, '|') WITHIN GROUP (ORDER BY g DESC)", "1|2", None, False),
    (("tsql",), "STRING_AGG(n, '|') WITHIN GROUP (ORDER BY g DESC)", "1|2", None, False),
    (("postgres", "duckdb"), "STRING_AGG(CAST(n AS VARCHAR(5)), '|' ORDER BY g)", "2|1", None, False),
    (("duckdb", "bigquery"), "STRING_AGG(x ORDER BY g DESC)", "c,a,b", None, False),
    (("duckdb", "bigquery"), "STRING_AGG(DISTINCT x ORDER BY x)", "a,b,c", None, False),
    # Distinct numbers in their own order (5 before 10), not their texts'.
    (("duckdb",), "STRING_AGG(DISTINCT n * 5, '|' ORDER BY n * 5)", "5|10", None, False),
    (("snowflake", "oracle"), "LISTAGG(DISTINCT n * 5, '|') WITHIN GROUP (ORDER BY n * 5)", "5|10", None, False),
    (("duckdb",), "STRING_AGG(DISTINCT n * 5, '|' ORDER BY n * 5) FILTER (WHERE g > 1)", "5", None, False),
]
CASES = [pytest.param(source, call, rows, empty, free, target, id=f"{source}:{call}-{target}")
         for sources, call, rows, empty, free in CALLS for source in sources for target in ENGINES]


def _same(got, want):
    if want is None or got is None:
        return got is want
    if isinstance(want, (int, float)):
        return abs(float(got) - want) < 1e-9
    return got == want


@pytest.mark.parametrize("source, call, rows, empty, order_free, target", CASES)
def test_ordered_aggregate(scratch_engine, source, call, rows, empty, order_free, target):
    sql = f"SELECT {call} AS v FROM agg_rows UNION ALL SELECT {call} AS v FROM agg_rows WHERE g > 9"
    r = q.transpile(sql, source, target)
    if not r["success"]:
        assert not order_free or "ORDER BY" not in r["error"], r["error"]
        assert r["error"].startswith("Unsupported: "), r["error"]
        assert call.split("(")[0] in r["error"], r["error"]
        return
    engine = scratch_engine(target, "agg_order")
    engine.script(ROWS)
    got = [v for (v,) in engine.run(";\n".join(r["transpiled_sql"]))]
    assert len(got) == 2 and _same(got[0], rows) and _same(got[1], empty), (r["transpiled_sql"], got)


# BigQuery's ARRAY_AGG modifiers inside the parentheses, and text aggregates over a window: (source, call,
# value over all rows, value over no row, the name a refusal must give).
MODIFIED = [
    ("bigquery", "ARRAY_TO_STRING(ARRAY_AGG(x ORDER BY g DESC LIMIT 2), '|')", "c|a", None, "ARRAY_AGG"),
    ("bigquery", "ARRAY_TO_STRING(ARRAY_AGG(x ORDER BY g LIMIT 5), '|')", "b|a|c", None, "ARRAY_AGG"),
    ("bigquery", "ARRAY_LENGTH(ARRAY_AGG(n IGNORE NULLS ORDER BY g))", 2, None, "ARRAY_AGG"),
    ("bigquery", "ARRAY_TO_STRING(ARRAY_AGG(CAST(n AS STRING) IGNORE NULLS ORDER BY g DESC), '|')", "1|2", None,
     "ARRAY_AGG"),
    ("bigquery", "ARRAY_LENGTH(ARRAY_AGG(n IGNORE NULLS ORDER BY g LIMIT 1))", 1, None, "ARRAY_AGG"),
]


@pytest.mark.parametrize("source, call, rows, empty, name, target", [
    pytest.param(*m, t, id=f"{m[0]}:{m[1]}-{t}")
    for m in MODIFIED for t in ENGINES])
def test_array_agg_modifiers(scratch_engine, source, call, rows, empty, name, target):
    sql = f"SELECT {call} AS v FROM agg_rows UNION ALL SELECT {call} AS v FROM agg_rows WHERE g > 9"
    r = q.transpile(sql, source, target)
    if not r["success"]:
        assert r["error"].startswith("Unsupported: "), r["error"]
        return
    engine = scratch_engine(target, "agg_order")
    engine.script(ROWS)
    got = [v for (v,) in engine.run(";\n".join(r["transpiled_sql"]))]
    assert len(got) == 2 and _same(got[0], rows) and _same(got[1], empty), (r["transpiled_sql"], got)


# A text aggregate over a window, its rows ordered inside it: each row's whole partition, in order.
WINDOWED = [
    ("snowflake", "LISTAGG(x, '|') WITHIN GROUP (ORDER BY g DESC) OVER (PARTITION BY n IS NULL)", ["b|a", "b|a", "c"]),
]
_WINDOW_ORDER_LOST = pytest.mark.xfail(strict=True, reason="issue 88: DuckDB's aggregate over a window joins "
                                                           "its rows in the window's order, not its own ORDER BY")


@pytest.mark.parametrize("source, call, values, target", [
    pytest.param(*w, t, id=f"{w[0]}:{w[1]}-{t}", marks=[_WINDOW_ORDER_LOST] if t == "duckdb" else [])
    for w in WINDOWED for t in ENGINES])
def test_ordered_text_aggregate_over_a_window(scratch_engine, source, call, values, target):
    r = q.transpile(f"SELECT {call} AS v FROM agg_rows ORDER BY g", source, target)
    if not r["success"]:
        assert r["error"].startswith("Unsupported: "), r["error"]
        return
    engine = scratch_engine(target, "agg_order")
    engine.script(ROWS)
    assert [v for (v,) in engine.run(";\n".join(r["transpiled_sql"]))] == values, r["transpiled_sql"]


# Approximate percentiles, in both spellings, over rows whose exact percentile each approximation gives:
# (sources, call, value over the rows 1, 2, 3 and a NULL). A target with neither the call nor an exact
# percentile refuses it by the name written; over no row, the value is NULL.
PERCENTILE_ROWS = "CREATE TABLE pct_rows (n INTEGER);\nINSERT INTO pct_rows VALUES (2), (NULL), (3), (1)"
APPROXIMATE = [
    (("snowflake", "trino", "spark", "databricks"), "APPROX_PERCENTILE(n, 0.5)", 2),
    (("snowflake", "trino", "spark", "databricks"), "APPROX_PERCENTILE(n, 1)", 3),
    (("spark", "databricks"), "PERCENTILE_APPROX(n, 0)", 1),
    (("oracle",), "APPROX_PERCENTILE(0.5) WITHIN GROUP (ORDER BY n)", 2),
    (("oracle",), "APPROX_PERCENTILE(0) WITHIN GROUP (ORDER BY n DESC)", 3),
    (("tsql",), "APPROX_PERCENTILE_CONT(0.5) WITHIN GROUP (ORDER BY n)", 2),
    (("tsql",), "APPROX_PERCENTILE_DISC(0.25) WITHIN GROUP (ORDER BY n DESC)", 3),
    (("tsql",), "APPROX_PERCENTILE_DISC(1) WITHIN GROUP (ORDER BY n)", 3),
    # The exact ones over a descending key, at its ends and between
    (("postgres", "snowflake", "oracle"), "PERCENTILE_CONT(0) WITHIN GROUP (ORDER BY n DESC)", 3),
    (("postgres", "snowflake", "oracle"), "PERCENTILE_CONT(0.25) WITHIN GROUP (ORDER BY n DESC)", 2.5),
    (("postgres", "snowflake", "oracle"), "PERCENTILE_CONT(1) WITHIN GROUP (ORDER BY n DESC)", 1),
    (("postgres", "snowflake", "oracle"), "PERCENTILE_DISC(0) WITHIN GROUP (ORDER BY n DESC)", 3),
    (("postgres", "snowflake", "oracle"), "PERCENTILE_DISC(0.5) WITHIN GROUP (ORDER BY n DESC)", 2),
    # and at fractions computed, to 0 or not
    (("postgres", "snowflake", "oracle"), "PERCENTILE_DISC(1 - 1) WITHIN GROUP (ORDER BY n DESC)", 3),
    (("postgres", "snowflake", "oracle"), "PERCENTILE_DISC(1 - 0.5) WITHIN GROUP (ORDER BY n DESC)", 2),
    (("postgres",), "PERCENTILE_DISC(CAST(0 AS DOUBLE PRECISION)) WITHIN GROUP (ORDER BY n DESC)", 3),
    (("postgres", "snowflake", "oracle"), "PERCENTILE_CONT(1 - 1) WITHIN GROUP (ORDER BY n DESC)", 3),
]


@pytest.mark.parametrize("source, call, value, target", [
    pytest.param(s, c, v, t, id=f"{s}:{c}-{t}") for sources, c, v in APPROXIMATE for s in sources for t in ENGINES])
def test_approximate_percentile(scratch_engine, source, call, value, target):
    sql = f"SELECT {call} AS v FROM pct_rows UNION ALL SELECT {call} AS v FROM pct_rows WHERE n > 9"
    r = q.transpile(sql, source, target)
    if not r["success"]:
        assert target in ("mysql", "sqlite"), r["error"]
        assert r["error"].startswith(f"Unsupported: {call.split('(')[0]} "), r["error"]
        return
    engine = scratch_engine(target, "agg_order")
    engine.script(PERCENTILE_ROWS)
    got = [v for (v,) in engine.run(";\n".join(r["transpiled_sql"]))]
    assert len(got) == 2 and _same(got[0], value) and got[1] is None, (r["transpiled_sql"], got)
