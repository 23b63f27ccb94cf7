"""GROUPING wherever a query can read it (its list, an expression of it, HAVING), under ROLLUP, CUBE, GROUPING
SETS and a plain GROUP BY, from each engine dialect that has it into every engine target: the source engine's
rows, or a refusal that names what the target lacks. MariaDB has ROLLUP but no GROUPING, SQLite neither: a
ROLLUP beside GROUPING becomes its levels, and GROUPING of a plain GROUP BY's keys is 0."""
import decimal

import pytest

import quorlane_core as q
from engines import ENGINES

ROWS = "(SELECT 'x' AS a, 1 AS b, 10 AS v UNION ALL SELECT 'x', 2, 20 UNION ALL SELECT 'y', 1, 5) AS t"

QUERIES = [
    f"SELECT a, GROUPING(a) AS g, SUM(v) AS s FROM {ROWS} GROUP BY ROLLUP(a)",
    f"SELECT a, b, GROUPING(a, b) AS g, SUM(v) AS s FROM {ROWS} GROUP BY ROLLUP(a, b)",
    f"SELECT a, b, GROUPING(b) AS g, COUNT(*) AS n FROM {ROWS} GROUP BY a, ROLLUP(b)",
    f"SELECT CASE WHEN GROUPING(a) = 1 THEN 'all' ELSE a END AS k, SUM(v) AS s FROM {ROWS} GROUP BY ROLLUP(a)",
    f"SELECT a, SUM(v) AS s FROM {ROWS} GROUP BY ROLLUP(a) HAVING GROUPING(a) = 0",
    f"SELECT a, GROUPING(a) AS g, COUNT(*) AS n FROM {ROWS} GROUP BY a",
    f"SELECT a, b, GROUPING(a, b) + 1 AS g FROM {ROWS} GROUP BY a, b HAVING GROUPING(b) = 0",
    f"SELECT a, COUNT(*) AS n FROM {ROWS} GROUP BY a ORDER BY GROUPING(a), a",
    f"SELECT a, b, GROUPING(a) AS ga, GROUPING(b) AS gb, SUM(v) AS s FROM {ROWS} GROUP BY CUBE(a, b)",
    f"SELECT a, b, GROUPING(a, b) AS g, SUM(v) AS s FROM {ROWS} GROUP BY GROUPING SETS ((a), (b), ())",
]
SOURCES = ("postgres", "duckdb")
# What a refusal may name: the grouping calls and clauses of the text.
REFUSED_NAMES = ("GROUPING", "ROLLUP", "CUBE")


def plain(row):
    return tuple(None if v is None else float(v) if isinstance(v, (int, float, decimal.Decimal)) else str(v)
                 for v in row)


def ordered(rows):
    return sorted((plain(r) for r in rows), key=lambda r: tuple((v is None, str(v)) for v in r))


def gives_rows_or_refuses(engine_servers, sql, source, target, expected):
    r = q.transpile(sql, source, target)
    if not r["success"]:
        assert r["error"].startswith("Unsupported: ") and any(n in r["error"] for n in REFUSED_NAMES), r["error"]
        return
    text = ";\n".join(r["transpiled_sql"])
    assert ordered(engine_servers.get(target).database("grouping").run(text)) == expected, f"{sql}\n-> {text}"


@pytest.mark.parametrize("target", ENGINES)
@pytest.mark.parametrize("source", SOURCES)
@pytest.mark.parametrize("sql", QUERIES, ids=[f"q{i}" for i in range(len(QUERIES))])
def test_grouping_gives_the_sources_rows(engine_servers, source, sql, target):
    if source == target:
        pytest.skip("a dialect's own text written back into it")
    expected = ordered(engine_servers.get(source).database("grouping").run(sql))
    gives_rows_or_refuses(engine_servers, sql, source, target, expected)


# The WITH CUBE and WITH ROLLUP modifiers of a whole GROUP BY list, from the dialects that read them,
# into every engine target: the rows of CUBE(list) or ROLLUP(list) on PostgreSQL, or a refusal by name.
MODIFIED = [
    ("WITH CUBE", "CUBE", ("spark", "databricks", "hive", "tsql")),
    ("WITH ROLLUP", "ROLLUP", ("spark", "databricks", "hive", "tsql", "mysql")),
]
MODIFIED_CASES = [(modifier, call, source, keys) for modifier, call, sources in MODIFIED for source in sources
                  for keys in ("a", "a, b")]


@pytest.mark.parametrize("target", ENGINES)
@pytest.mark.parametrize("modifier, call, source, keys", MODIFIED_CASES,
                         ids=[f"{m}:{s}:{k}" for m, _, s, k in MODIFIED_CASES])
def test_group_by_modifier_gives_the_calls_rows(engine_servers, modifier, call, source, keys, target):
    reference = f"SELECT {keys}, SUM(v) AS s FROM {ROWS} GROUP BY {call}({keys})"
    expected = ordered(engine_servers.get("postgres").database("grouping").run(reference))
    sql = f"SELECT {keys}, SUM(v) AS s FROM {ROWS} GROUP BY {keys} {modifier}"
    gives_rows_or_refuses(engine_servers, sql, source, target, expected)
