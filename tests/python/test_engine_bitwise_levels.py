"""The bitwise operators' levels: PostgreSQL, DuckDB and SQLite read << >> & | (and PostgreSQL's # XOR) as one
level, left to right, so v | id & 3 is (v | id) & 3 there; MariaDB binds the shifts tighter than &, and & than |.
Each form runs on the source engine and, transpiled, on every engine (into itself too); the values must agree, or
transpile must refuse the form. MariaDB's ^ binds tighter than the products. Counts of a shift stay small and
positive: negative counts are a family of their own."""
import pytest

import quorlane_core as q
from engines import ENGINES, EngineError
from engines.pairs import differing, pairs, transpiled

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


# -v ^ 2 is 18446744073709551609 in MariaDB, -7 in SQLite.
WAITING = {("mysql", "sqlite"): "MariaDB's unsigned bitwise results are not yet wrapped into SQLite"}


@pytest.mark.parametrize("source,target", pairs(waiting=WAITING))
def test_bitwise_operators_keep_their_levels(engines, source, target):
    forms = [f"SELECT {form} AS r FROM t ORDER BY k" for form in FORMS]
    ran, differ = differing(forms, engines[source], engines[target], transpiled(q, source, target), values)
    assert ran, "no form ran on the source engine"
    assert not differ, "\n".join(map(str, differ))


# T-SQL has no engine here. Its documented operator levels put & ^ | on one level with the binary + and -, read
# left to right (below * / %, above the comparisons): each form's value is written by hand, fully bracketed.
SUMS_DIALECTS = ["tsql", "fabric"]
SUMS_CONSTANTS = [
    ("8 & 12 - 4", (8 & 12) - 4),
    ("1 | 12 & 10", (1 | 12) & 10),
    ("6 & -2 + 3", (6 & -2) + 3),
    ("5 ^ 1 + 1", (5 ^ 1) + 1),
    ("2 + 3 & 6", (2 + 3) & 6),
    ("12 & 10 | 1 ^ 3", ((12 & 10) | 1) ^ 3),
    ("3 * 4 & 6", (3 * 4) & 6),
    ("20 - 4 | 3 - 1", ((20 - 4) | 3) - 1),
    ("7 & 5 * 2", 7 & (5 * 2)),
    ("~1 & 6 + 1", ((~1) & 6) + 1),
    ("9 - (2 | 4) & 7", (9 - (2 | 4)) & 7),
]
SUMS_COLUMNS = [
    ("v & id + 1", lambda v, i: (v & i) + 1),
    ("v - id | 1", lambda v, i: (v - i) | 1),
    ("v | id & 3 - 1", lambda v, i: ((v | i) & 3) - 1),
]


@pytest.mark.parametrize("source", SUMS_DIALECTS)
@pytest.mark.parametrize("target", ENGINES)
def test_bitwise_beside_the_sums_is_read_left_to_right(engines, source, target):
    differ = []
    cases = [(f"SELECT {form} AS r", [want]) for form, want in SUMS_CONSTANTS]
    cases += [(f"SELECT {form} AS r FROM t ORDER BY k", [f(v, i) for v, i in ROWS]) for form, f in SUMS_COLUMNS]
    for sql, want in cases:
        r = q.transpile(sql, source, target)
        if not r["success"]:
            differ.append((sql, r.get("error")))
            continue
        text = r["transpiled_sql"][0]
        try:
            got = values(engines[target], text)
        except EngineError as e:
            differ.append((sql, text, str(e)[:120]))
            continue
        if got != want:
            differ.append((sql, text, want, got))
    assert not differ, "\n".join(map(str, differ))


@pytest.mark.parametrize("via", SUMS_DIALECTS)
@pytest.mark.parametrize("source", ENGINES)
def test_bitwise_written_beside_the_sums_keeps_the_value(engines, via, source):
    # Into T-SQL and back: the writer brackets what that level would read otherwise.
    differ = []
    forms = FORMS + ["v + id & 3", "v & id + 3", "v - id | id", "v * 2 & id - 1", "v | 2 * id"]
    for form in forms:
        sql = f"SELECT {form} AS r FROM t ORDER BY k"
        try:
            theirs = values(engines[source], sql)
        except EngineError:
            continue
        # MariaDB's unsigned bitwise results have no signed counterpart there: a family of their own.
        if any(x is not None and x >= 2**63 for x in theirs):
            continue
        there = q.transpile(sql, source, via)
        if not there["success"]:
            continue
        back = q.transpile(there["transpiled_sql"][0], via, source)
        if not back["success"]:
            continue
        text = back["transpiled_sql"][0]
        try:
            ours = values(engines[source], text)
        except EngineError as e:
            differ.append((form, there["transpiled_sql"][0], text, str(e)[:120]))
            continue
        if ours != theirs:
            differ.append((form, there["transpiled_sql"][0], text, theirs, ours))
    assert not differ, "\n".join(map(str, differ))
