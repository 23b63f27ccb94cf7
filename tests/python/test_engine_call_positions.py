"""A call's translation does not depend on where it stands. Each call below, put in each place an
expression can stand (a CTE, a CASE branch, ORDER BY, GROUP BY, a join condition, a derived table, UPDATE
SET, DELETE's WHERE, a view, a CHECK constraint, ...), is refused wherever it is refused in the select list,
and what is written is text the target engine accepts."""
import pytest

import quorlane_core as q
from engines import ENGINES

# (source, a scalar call over the columns of t)
SCALARS = [
    ("trino", "regexp_extract(s, '\\d+')"),
    ("trino", "strpos(s, 'a', -1)"),
    ("snowflake", "SPLIT_PART(s, '-', 2)"),
    ("snowflake", "REGEXP_COUNT(s, 'a')"),
    ("clickhouse", "extract(s, '\\\\d+')"),
    ("clickhouse", "toString(empty(s))"),
    ("tsql", "DATALENGTH(s)"),
    ("tsql", "PATINDEX('%1%', s)"),
    ("spark", "regexp_extract(s, '\\\\d+', 0)"),
    ("bigquery", "SPLIT(s, ',')[SAFE_OFFSET(0)]"),
    ("oracle", "REGEXP_SUBSTR(s, '[0-9]+', 1, 2)"),
    ("spark", "element_at(transform(split(s, ','), x -> upper(x)), 1)"),
]
# (source, an aggregate over the columns of t)
AGGREGATES = [
    ("trino", "max_by(g, id)"),
    ("snowflake", "MEDIAN(n)"),
    ("tsql", "STDEV(n)"),
    ("clickhouse", "sumIf(n, id > 1)"),
    ("spark", "percentile_approx(n, 0.5)"),
]
SCALAR_PLACES = {
    "select list": "SELECT {e} FROM t",
    "CTE": "WITH c AS (SELECT {e} AS v FROM t) SELECT v FROM c",
    "scalar subquery": "SELECT (SELECT {e} FROM t WHERE id = 3)",
    "IN subquery": "SELECT id FROM t WHERE id IN (SELECT id FROM t WHERE {e} IS NOT NULL)",
    "CASE branch": "SELECT CASE WHEN id > 0 THEN {e} END FROM t",
    "CASE condition": "SELECT CASE WHEN {e} IS NULL THEN 1 ELSE 0 END FROM t",
    "ORDER BY": "SELECT id FROM t ORDER BY {e}",
    "GROUP BY": "SELECT {e}, COUNT(*) FROM t GROUP BY {e}",
    "join condition": "SELECT a.id FROM t a JOIN (SELECT id AS k FROM t) b ON a.id = b.k AND {e} IS NOT NULL",
    "derived table": "SELECT v FROM (SELECT {e} AS v FROM t) d",
    "call argument": "SELECT COALESCE(UPPER(CAST({e} AS VARCHAR(40))), 'z') FROM t",
    "EXISTS": "SELECT 1 FROM t WHERE EXISTS (SELECT 1 FROM t u WHERE {e} IS NULL)",
    "view": "CREATE VIEW cp_view AS SELECT {e} AS v FROM t",
    "CREATE TABLE AS": "CREATE TABLE cp_copy AS SELECT {e} AS v FROM t",
    "INSERT SELECT": "INSERT INTO sink (id, s, a) SELECT id, s, {e} FROM t",
    "UPDATE SET": "UPDATE sink SET a = {e}",
    "DELETE WHERE": "DELETE FROM sink WHERE {e} IS NULL",
    "table CHECK": "CREATE TABLE cp_check (s VARCHAR(50), n INT, id INT, CONSTRAINT cp_rule CHECK ({e} IS NOT NULL OR s IS NULL))",
    "column CHECK": "CREATE TABLE cp_check (id INT, n INT, s VARCHAR(50) CHECK ({e} IS NOT NULL OR s IS NULL))",
}
AGGREGATE_PLACES = {
    "select list": "SELECT g, {e} FROM t GROUP BY g",
    "HAVING": "SELECT g FROM t GROUP BY g HAVING {e} IS NOT NULL",
    "CTE": "WITH c AS (SELECT g, {e} AS v FROM t GROUP BY g) SELECT * FROM c",
    "scalar subquery": "SELECT (SELECT {e} FROM t)",
    "ORDER BY": "SELECT g FROM t GROUP BY g ORDER BY {e}",
    "CASE branch": "SELECT g, CASE WHEN COUNT(*) > 0 THEN {e} END FROM t GROUP BY g",
    "view": "CREATE VIEW cp_view AS SELECT {e} AS v FROM t",
    "INSERT SELECT": "INSERT INTO sink (id, a) SELECT 1, {e} FROM t",
    "comparison subquery": "SELECT id FROM t WHERE (SELECT {e} FROM t) IS NOT NULL",
}
CASES = [pytest.param(source, call, places, place, target, id=f"{source}:{call}:{place}-{target}")
         for calls, places in ((SCALARS, SCALAR_PLACES), (AGGREGATES, AGGREGATE_PLACES))
         for source, call in calls for place in places if place != "select list" for target in ENGINES]

SETUP = ["CREATE TABLE t (id INT, g VARCHAR(10), s VARCHAR(50), n INT)",
         "INSERT INTO t VALUES (1, 'a', 'apple,banana', 3), (2, 'a', NULL, NULL), (3, 'b', 'x-12-y-345', 5), "
         "(4, 'b', '', 0)",
         "CREATE TABLE sink (id INT, g VARCHAR(10), s VARCHAR(50), n INT, a VARCHAR(50))"]
DROPS = ["DROP VIEW IF EXISTS cp_view", "DROP TABLE IF EXISTS cp_copy", "DROP TABLE IF EXISTS cp_check"]


@pytest.fixture(scope="module")
def databases(engine_servers):
    out = {}
    for target in ENGINES:
        db = engine_servers.get(target).database("call_positions")
        for sql in ["DROP TABLE IF EXISTS t", "DROP TABLE IF EXISTS sink"] + DROPS + SETUP:
            db.script(sql)
        out[target] = db
    return out


@pytest.mark.parametrize("source, call, places, place, target", CASES)
def test_a_call_is_translated_alike_wherever_it_stands(databases, source, call, places, place, target):
    in_select = q.transpile(places["select list"].format(e=call), source, target)
    r = q.transpile(places[place].format(e=call), source, target)
    if not in_select["success"]:
        assert not r["success"], f"refused in the select list ({in_select['error']}), written here: {r}"
        assert r["error"].startswith("Unsupported: "), r["error"]
        return
    if not r["success"]:
        assert r["error"].startswith("Unsupported: "), r["error"]
        return
    db = databases[target]
    for sql in DROPS:
        db.script(sql)
    for sql in r["transpiled_sql"]:
        if sql.lstrip().upper().startswith(("SELECT", "WITH")):
            db.run(sql)
        else:
            db.script(sql)
