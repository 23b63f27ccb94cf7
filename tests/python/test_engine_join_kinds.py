"""Joins that pair rows in a way of their own (AS OF the nearest row, by place, one row per array element, a
strictness that keeps one match or none): a target that has the join keeps it and gives the source's rows; a
target without it reads the words as an alias and a plain join, or refuses them, so the translation is refused
by the join's name. DuckDB's joins run on its engine; ClickHouse's run on no engine here, so only their
refusals are checked."""
import pytest

import quorlane_core as q
from engines.cases import ENGINES

DIALECT = {"postgres": "postgresql"}
TABLES = ["CREATE TABLE t (a INT, b INT)", "INSERT INTO t VALUES (1, 10), (3, 11), (5, 20)",
          "CREATE TABLE u (a INT, z INT)", "INSERT INTO u VALUES (0, 7), (2, 8), (5, 9)"]

# (source, query, the join's name, the dialects that have it)
CASES = [
    ("duckdb", "SELECT count(*) AS n FROM t ASOF JOIN u ON t.a >= u.a", "ASOF JOIN", {"duckdb"}),
    ("duckdb", "SELECT t.a, u.z FROM t ASOF LEFT JOIN u ON t.a >= u.a ORDER BY t.a", "ASOF JOIN", {"duckdb"}),
    ("duckdb", "SELECT t.a, u.a AS ua FROM t ASOF JOIN u USING (a) ORDER BY t.a", "ASOF JOIN", {"duckdb"}),
    ("duckdb", "SELECT t.a, u.z FROM t POSITIONAL JOIN u ORDER BY t.a", "POSITIONAL JOIN", {"duckdb"}),
    ("clickhouse", "SELECT t.a, u.z FROM t ASOF JOIN u ON t.b = u.z AND t.a >= u.a", "ASOF JOIN", set()),
    ("clickhouse", "SELECT t.a, u.z FROM t ANY LEFT JOIN u ON t.a = u.a", "ANY JOIN", set()),
    ("clickhouse", "SELECT t.a FROM t LEFT SEMI JOIN u ON t.a = u.a", "SEMI JOIN", set()),
    ("clickhouse", "SELECT t.a FROM t LEFT ANTI JOIN u ON t.a = u.a", "ANTI JOIN", set()),
    ("clickhouse", "SELECT * FROM t PASTE JOIN u", "PASTE JOIN", set()),
    ("clickhouse", "SELECT a, x FROM t ARRAY JOIN [1, 2] AS x", "ARRAY JOIN", set()),
]


@pytest.fixture(scope="module")
def engines(engine_servers):
    return engine_servers.seeded(ENGINES, "join_kinds", *TABLES)


@pytest.mark.parametrize("target", ENGINES)
@pytest.mark.parametrize("source, sql, name, having", CASES, ids=[f"{c[0]}-{i}" for i, c in enumerate(CASES)])
def test_a_join_of_its_own_is_kept_or_refused_by_name(engines, source, sql, name, having, target):
    r = q.transpile(sql, source, DIALECT.get(target, target))
    if target not in having:
        assert not r["success"] and name in r["error"], r
        return
    assert r["success"], r["error"]
    want = engines[source].run(sql)
    assert engines[target].run(r["transpiled_sql"][0]) == want, r["transpiled_sql"]
