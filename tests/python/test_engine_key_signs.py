"""Signs on a sort, group or DISTINCT ON key decide whether it is a place or a constant. PostgreSQL and DuckDB
read a unary plus as an operator of its own, so +1 and -(+1) are constants there; MariaDB and SQLite drop the
plus, so +1 is the place 1. Each form runs on the source engine and, transpiled, on every engine (into itself
too); the rows must agree, or transpile must refuse the form."""
import pytest

import quorlane_core as q
from engines import ENGINES
from engines.pairs import differing, pairs, transpiled

ROWS = [(1, 20), (2, 30), (3, 10), (4, 40)]
# Each sign chain over a small whole number; the plain and doubly negated ones are places everywhere.
KEYS = ["+1", "+(1)", "(+1)", "+ +1", "-(+1)", "+(-1)", "+2", "+(2)", "+0", "1", "-(-1)", "(2)"]
# The second key (or the empty table) tells a constant from a place whichever way the first is read.
SHAPES = [
    "SELECT id, v FROM t ORDER BY {k} DESC, id",
    "SELECT v, id FROM t ORDER BY {k}, id DESC",
    "SELECT count(*), min(id) FROM t GROUP BY {k}",
    "SELECT count(*), min(id) FROM t WHERE id > 99 GROUP BY {k}",
    "SELECT v % 2, count(*) FROM t GROUP BY {k} ORDER BY 1",
    "SELECT DISTINCT ON ({k}) id, v FROM t ORDER BY {k}, id",
    "SELECT id FROM (SELECT id, v FROM t ORDER BY {k} DESC, v LIMIT 2) s ORDER BY id",
    # A constant key orders nothing: under DISTINCT and after a set operation some engines refuse one.
    "SELECT DISTINCT id, v FROM t ORDER BY {k}, id DESC",
    "SELECT id AS a, v FROM t UNION SELECT v AS w, id FROM t ORDER BY {k}, v DESC",
    "SELECT id AS a, v FROM t UNION ALL SELECT v AS w, id FROM t ORDER BY {k} DESC, 2",
]
FORMS = [shape.format(k=k) for shape in SHAPES for k in KEYS]


@pytest.fixture(scope="module")
def engines(engine_servers):
    dbs = {}
    for name in ENGINES:
        db = engine_servers.get(name).database("key_signs")
        db.reset()
        db.script("CREATE TABLE t (id INT, v INT)")
        for row in ROWS:
            db.script(f"INSERT INTO t VALUES {row}")
        dbs[name] = db
    return dbs


def rows(db, sql):
    return [tuple(int(v) for v in row) for row in db.run(sql)]


@pytest.mark.parametrize("source,target", pairs())
def test_a_signed_key_stays_a_place_or_a_constant(engines, source, target):
    ran, differ = differing(FORMS, engines[source], engines[target], transpiled(q, source, target), rows)
    assert ran, "no form ran on the source engine"
    assert not differ, "\n".join(map(str, differ))


@pytest.mark.xfail(strict=True, reason="a constant sort key after DISTINCT ON other keys is kept, which PostgreSQL refuses")
def test_a_constant_key_after_distinct_on_other_keys(engines):
    sql = "SELECT count(*) FROM (SELECT DISTINCT ON (v > 20) v > 20 AS b FROM t ORDER BY +1) s"
    r = q.transpile(sql, "duckdb", "postgres")
    assert not r["success"] or rows(engines["postgres"], r["transpiled_sql"][0]) == rows(engines["duckdb"], sql)


# A place under brackets or signs after a set operation names the operation's column, whose name is the first
# query's: the last query's own name is unknown there.
SET_PLACES = ["(1)", "-(-1)", "((1))", "(1) DESC", "-(-1) DESC"]


@pytest.mark.parametrize("source,target", pairs())
def test_a_bracketed_place_after_a_set_operation(engines, source, target):
    forms = [f"SELECT id AS a FROM t UNION SELECT v AS w FROM t ORDER BY {key}" for key in SET_PLACES]
    _, differ = differing(forms, engines[source], engines[target], transpiled(q, source, target), rows)
    assert not differ, "\n".join(map(str, differ))


# TRUE and FALSE are the numbers 1 and 0 in MariaDB, so a key TRUE there is the place 1; elsewhere it is a constant.
BOOLEAN_KEYS = ["TRUE", "+TRUE", "(TRUE)"]
BOOLEAN_SHAPES = [
    "SELECT id, v FROM t ORDER BY {k} DESC, id DESC",
    "SELECT v % 20, count(*) FROM t GROUP BY {k} ORDER BY 1",
    "SELECT id FROM (SELECT id, v FROM t ORDER BY {k} DESC, v LIMIT 2) s ORDER BY id",
]
BOOLEAN_FORMS = [shape.format(k=k) for shape in BOOLEAN_SHAPES for k in BOOLEAN_KEYS]


@pytest.mark.parametrize("target", ENGINES)
def test_a_boolean_key_from_mariadb_is_a_place(engines, target):
    ran, differ = differing(BOOLEAN_FORMS, engines["mysql"], engines[target], transpiled(q, "mysql", target), rows)
    assert ran, "no form ran on the source engine"
    assert not differ, "\n".join(map(str, differ))


@pytest.mark.xfail(strict=True, reason="a constant TRUE key is written bare, which MariaDB reads as the place 1 and "
                   "PostgreSQL refuses")
def test_a_constant_boolean_key_stays_a_constant(engines):
    differ = []
    for source in ("sqlite", "duckdb"):
        for target in ("mysql", "postgres"):
            differ += differing(BOOLEAN_FORMS, engines[source], engines[target], transpiled(q, source, target), rows)[1]
    assert not differ, "\n".join(map(str, differ))
