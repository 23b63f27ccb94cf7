"""The bitwise operators' levels: PostgreSQL, DuckDB and SQLite read << >> & | (and PostgreSQL's # XOR) as one
level, left to right, so v | id & 3 is (v | id) & 3 there; MariaDB binds the shifts tighter than &, and & than |.
Each form runs on the source engine and, transpiled, on every engine (into itself too); the values must agree, or
transpile must refuse the form. MariaDB's ^ binds tighter than the products. Counts of a shift stay small and
positive: negative counts are a family of their own."""
import pytest

import quorlane_core as q
from engines import EngineError

ENGINES = ["postgres", "mysql", "sqlite", "duckdb"]
ROWS = [(5, 6), (12, 10), (7, 1), (3, 12)]
OPERATORS = ["|", "&", "<<", ">>", "#"]
SHAPES = ["v {a} id {b} 3", "(v {a} id) {b} 3", "v {a} (id {b} 3)", "v {a} id {b} 3 + 1", "v {a} 2 {b} id {a} 1"]
# A bracketed count of a shift can pass the width of the number, where the engines differ again.
FORMS = [shape.format(a=a, b=b) for a in OPERATORS for b in OPERATORS if a != b or a == "|" for shape in SHAPES
         if not (shape.startswith("v {a} (") and a in ("<<", ">>"))]
# MariaDB's ^ (its XOR) beside the sums and signs: it binds next to the signs there.
FORMS += ["v ^ id + 1", "1 + v ^ id", "v ^ 2 * id", "-v ^ 2", "v ^ id & 3", "v | id ^ 3", "v ^ id << 1"]


@pytest.fixture(scope="module")
def engines(engine_servers):
    dbs = {}
    for name in ENGINES:
        db = engine_servers.get(name).database("bitwise_levels")
        db.reset()
        db.script("CREATE TABLE t (k INT, v INT, id INT)")
        for k, (v, i) in enumerate(ROWS):
            db.script(f"INSERT INTO t VALUES ({k}, {v}, {i})")
        dbs[name] = db
    return dbs


def values(db, sql):
    return [None if row[0] is None else int(row[0]) for row in db.run(sql)]


def pairs():
    for s in ENGINES:
        for t in ENGINES:
            marks = []
            if (s, t) == ("mysql", "sqlite"):
                # -v ^ 2 is 18446744073709551609 in MariaDB, -7 in SQLite.
                marks = [pytest.mark.xfail(strict=True, reason="MariaDB's unsigned bitwise results are not yet wrapped into SQLite")]
            yield pytest.param(s, t, marks=marks, id=f"{s}-{t}")


@pytest.mark.parametrize("source,target", pairs())
def test_bitwise_operators_keep_their_levels(engines, source, target):
    differ = []
    ran = 0
    for form in FORMS:
        sql = f"SELECT {form} AS r FROM t ORDER BY k"
        try:
            theirs = values(engines[source], sql)
        except EngineError:
            continue
        r = q.transpile(sql, source, target)
        if not r["success"]:
            continue
        text = r["transpiled_sql"][0]
        ran += 1
        try:
            ours = values(engines[target], text)
        except EngineError as e:
            differ.append((form, text, str(e)[:120]))
            continue
        if ours != theirs:
            differ.append((form, text, theirs, ours))
    assert ran, "no form ran on the source engine"
    assert not differ, "\n".join(map(str, differ))
