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


# TRUE and FALSE are the numbers 1 and 0 in MariaDB, so a key TRUE there is the place 1; so is NOT FALSE, whose
# NOT gives the other literal (NOT of a written number is a computed constant there); elsewhere they are constants.
BOOLEAN_KEYS = ["TRUE", "+TRUE", "(TRUE)", "NOT FALSE", "!FALSE", "NOT NOT TRUE", "NOT (FALSE)", "(NOT FALSE)",
                "-(-(NOT FALSE))", "! !TRUE"]
# Constants there: NOT of a written number, and the other operators over a boolean literal.
COMPUTED_KEYS = ["NOT 0", "NOT NOT 1", "~FALSE", "TRUE + 0"]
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


# Into the engines where a condition is a number too (the others wait on conditions cast as numbers).
@pytest.mark.parametrize("target", ["mysql", "sqlite"])
def test_a_computed_key_from_mariadb_stays_a_constant(engines, target):
    forms = [shape.format(k=k) for shape in BOOLEAN_SHAPES for k in COMPUTED_KEYS]
    ran, differ = differing(forms, engines["mysql"], engines[target], transpiled(q, "mysql", target), rows)
    assert ran == len(forms), "a form did not run on MariaDB, or its translation was refused"
    assert not differ, "\n".join(map(str, differ))


# A literal key other than a whole number is a constant where the source runs it; the target may read it as a
# place (MariaDB's TRUE) or refuse it (PostgreSQL's "non-integer constant", DuckDB's in ORDER BY).
LITERAL_KEYS = ["TRUE", "(TRUE)", "FALSE", "true", "NOT FALSE", "NOT NOT TRUE", "'x'", "1.5", "(2.5)", "-1.5",
                "NULL", "(NULL)"]
# PostgreSQL takes no sort key under DISTINCT that the select list lacks, a computed constant neither.
COMPUTED_UNDER_DISTINCT = ["NOT FALSE", "NOT NOT TRUE"]
LITERAL_SHAPES = [
    "SELECT id, v FROM t ORDER BY {k} DESC, id DESC",
    "SELECT id, v FROM t ORDER BY {k}",
    "SELECT count(*), min(id) FROM t GROUP BY {k}",
    "SELECT count(*), min(id) FROM t WHERE id > 99 GROUP BY {k}",
    "SELECT v, count(*) FROM t GROUP BY v, {k} ORDER BY v",
    "SELECT count(*) FROM t GROUP BY {k} HAVING count(*) > 1",
    "SELECT id FROM (SELECT id, v FROM t ORDER BY {k} DESC, v LIMIT 2) s ORDER BY id",
    "WITH c AS (SELECT id, v FROM t) SELECT id FROM c ORDER BY {k}, id",
]
LITERAL_FORMS = [shape.format(k=k) for shape in LITERAL_SHAPES for k in LITERAL_KEYS]
LITERAL_FORMS += [f"SELECT DISTINCT v FROM t ORDER BY {k}, v DESC" for k in LITERAL_KEYS
                  if k not in COMPUTED_UNDER_DISTINCT]


@pytest.mark.parametrize("source,target", pairs())
def test_a_constant_literal_key_stays_a_constant(engines, source, target):
    ran, differ = differing(LITERAL_FORMS, engines[source], engines[target], transpiled(q, source, target), rows)
    assert ran, "no form ran on the source engine"
    assert not differ, "\n".join(map(str, differ))


# After a set operation SQLite takes only an output column or place as a sort key: a constant one is refused there.
SET_LITERAL_FORMS = [f"SELECT id AS a FROM t UNION SELECT v FROM t ORDER BY {k}, 1 DESC" for k in LITERAL_KEYS]
SET_WAITING = {("mysql", "sqlite"): "a constant sort key after a set operation is kept for SQLite, which refuses it"}


@pytest.mark.parametrize("source,target", pairs(waiting=SET_WAITING))
def test_a_constant_literal_key_after_a_set_operation(engines, source, target):
    _, differ = differing(SET_LITERAL_FORMS, engines[source], engines[target], transpiled(q, source, target), rows)
    assert not differ, "\n".join(map(str, differ))


@pytest.mark.xfail(strict=True, reason="a computed constant sort key under DISTINCT is kept for PostgreSQL, which "
                   "refuses a key the select list lacks")
def test_a_computed_constant_key_under_distinct(engines):
    forms = [f"SELECT DISTINCT v FROM t ORDER BY {k}, v DESC" for k in COMPUTED_UNDER_DISTINCT]
    differ = []
    for source in ("sqlite", "duckdb"):
        differ += differing(forms, engines[source], engines["postgres"], transpiled(q, source, "postgres"), rows)[1]
    assert not differ, "\n".join(map(str, differ))
