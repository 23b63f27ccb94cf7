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


# Words that keep a plain join's or IN's rows (ClickHouse's ALL strictness and GLOBAL distribution) are dropped where
# the target has no such words, so each engine runs the text and gives the plain join's rows; join words that name no
# join where they stand (ASOF, SEMI, ANTI, POSITIONAL written as a table's alias) stay that alias.
PLAIN_CASES = [
    ("clickhouse", "SELECT t.a, u.z FROM t ALL LEFT JOIN u ON t.a = u.a ORDER BY t.a",
     "SELECT t.a, u.z FROM t LEFT JOIN u ON t.a = u.a ORDER BY t.a"),
    ("clickhouse", "SELECT t.a, u.z FROM t ALL INNER JOIN u ON t.a = u.a ORDER BY t.a",
     "SELECT t.a, u.z FROM t JOIN u ON t.a = u.a ORDER BY t.a"),
    ("clickhouse", "SELECT t.a, u.z FROM t LEFT ALL JOIN u ON t.a = u.a ORDER BY t.a",
     "SELECT t.a, u.z FROM t LEFT JOIN u ON t.a = u.a ORDER BY t.a"),
    ("clickhouse", "SELECT t.a, u.z FROM t GLOBAL JOIN u ON t.a = u.a ORDER BY t.a",
     "SELECT t.a, u.z FROM t JOIN u ON t.a = u.a ORDER BY t.a"),
    ("clickhouse", "SELECT t.a, u.z FROM t GLOBAL ALL LEFT JOIN u ON t.a = u.a ORDER BY t.a",
     "SELECT t.a, u.z FROM t LEFT JOIN u ON t.a = u.a ORDER BY t.a"),
    ("clickhouse", "SELECT t.a FROM t WHERE t.a GLOBAL IN (SELECT a FROM u) ORDER BY t.a",
     "SELECT t.a FROM t WHERE t.a IN (SELECT a FROM u) ORDER BY t.a"),
    ("clickhouse", "SELECT t.a FROM t WHERE t.a GLOBAL NOT IN (SELECT a FROM u) AND t.b GLOBAL IN (10, 20) ORDER BY t.a",
     "SELECT t.a FROM t WHERE t.a NOT IN (SELECT a FROM u) AND t.b IN (10, 20) ORDER BY t.a"),
    *[(source, sql, None) for source in ("postgres", "sqlite") for sql in [
        "SELECT x.b FROM t x JOIN u asof ON x.a = asof.a ORDER BY x.b",
        "SELECT semi.b FROM t semi WHERE semi.a > 1 ORDER BY semi.b",
        "SELECT anti.b FROM t anti ORDER BY anti.b",
        "SELECT positional.b FROM t AS positional ORDER BY positional.b",
    ]],
]


@pytest.mark.parametrize("target", ENGINES)
@pytest.mark.parametrize("source, sql, plain", PLAIN_CASES, ids=[f"{c[0]}-{i}" for i, c in enumerate(PLAIN_CASES)])
def test_words_that_keep_a_plain_join_leave_a_text_the_target_runs(engines, source, sql, plain, target):
    r = q.transpile(sql, source, DIALECT.get(target, target))
    assert r["success"], r["error"]
    # The plain join runs on DuckDB; a text every engine reads runs on its source's.
    want = engines["duckdb"].run(plain) if plain else engines[source].run(sql)
    assert engines[target].run(r["transpiled_sql"][0]) == want, r["transpiled_sql"]


# DuckDB's AS OF joins with a strictness (ASOF SEMI, ASOF ANTI) are no alias before a join: the text is refused
# by every reader, never read as `t AS asof SEMI JOIN u`, whose star and rows are another query's.
@pytest.mark.parametrize("target", ENGINES)
@pytest.mark.parametrize("kind", ["SEMI", "ANTI"])
def test_as_of_with_a_strictness_is_no_alias(target, kind):
    sql = f"SELECT * FROM t ASOF {kind} JOIN u ON t.a >= u.a"
    assert not q.transpile(sql, "duckdb", DIALECT.get(target, target))["success"]
    assert not q.format_sql(sql, "duckdb")["success"]


# The join words of some dialects are names in others: in PostgreSQL and SQLite `t semi JOIN u` is t aliased semi,
# joined to u.
@pytest.mark.xfail(strict=True, reason="waits on join words read by the source dialect's settings (issue 96)")
@pytest.mark.parametrize("source", ["postgres", "sqlite"])
@pytest.mark.parametrize("word", ["semi", "anti", "asof"])
def test_a_join_word_of_another_dialect_is_an_alias(engines, source, word):
    sql = f"SELECT count(*) AS n FROM t {word} JOIN u ON {word}.a <= u.a"
    r = q.transpile(sql, source, DIALECT.get(source, source))
    assert r["success"], r["error"]
    assert engines[source].run(r["transpiled_sql"][0]) == engines[source].run(sql), r["transpiled_sql"]
