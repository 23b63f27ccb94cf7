"""A prefix operator binds as its source reads it and is written so that the target reads the same: PostgreSQL and
DuckDB read ~a + b as ~(a + b) (their ~ takes the sums, products and powers after it in), MariaDB and SQLite as
(~a) + b; a sign binds tightest everywhere. Each form runs on the source engine and, transpiled, on every other one
(and formatted, on its own); the values must agree, or transpile must refuse the form."""
import decimal

import pytest

import quorlane_core as q
from engines import EngineError

ENGINES = ["postgres", "mysql", "sqlite", "duckdb"]
PREFIXES = ["~", "-"]
# Where the prefix stands against the binary operators: first, after a product, inside a comparison, bracketed.
SHAPES = ["{u}5 + 1", "{u}5 - 3", "{u}5 * 2", "{u}5 | 2", "{u}5 & 3", "1 + {u}5 * 2", "2 * {u}5 + 1",
          "{u}5 + 1 > 0", "{u}(5) + 1", "({u}5) + 1", "{u}(5 + 1)", "{u}5 + 1 < {u}5 + 2", "10 - {u}5 - 1"]
FORMS = ["SELECT " + shape.format(u=u) for u in PREFIXES for shape in SHAPES]


def plain(value):
    if isinstance(value, bool):
        return int(value)
    if isinstance(value, (decimal.Decimal, float)) and value == int(value):
        return int(value)
    return value


@pytest.fixture(scope="module")
def engines(engine_servers):
    return {name: engine_servers.get(name).database("unary_binding") for name in ENGINES}


def pairs(same=True):
    for s in ENGINES:
        for t in ENGINES:
            if s == t and not same:
                continue
            marks = []
            if (s, t) == ("mysql", "sqlite"):
                marks = [pytest.mark.xfail(strict=True, reason="MariaDB's unsigned ~ is not yet wrapped into SQLite")]
            yield pytest.param(s, t, marks=marks, id=f"{s}-{t}")


@pytest.mark.parametrize("source,target", pairs())
def test_a_prefix_operator_keeps_its_binding(engines, source, target):
    differ = []
    for sql in FORMS:
        try:
            theirs = [plain(v) for v in engines[source].run(sql)[0]]
        except EngineError:
            continue
        if source == target:
            r = q.format_sql(sql, source)
            text = r.get("formatted_sql")
        else:
            r = q.transpile(sql, source, target)
            text = r["transpiled_sql"][0] if r["success"] else None
        if not r["success"]:
            continue
        try:
            ours = [plain(v) for v in engines[target].run(text)[0]]
        except EngineError as e:
            differ.append((sql, text, str(e)[:120]))
            continue
        if ours != theirs:
            differ.append((sql, text, theirs, ours))
    assert not differ, "\n".join(map(str, differ))


# ~ over a column beside each binary operator, in both orders and bracketed both ways: where ~ takes the
# arithmetic after it in, what it reads is whole in the source, so a division there cuts the fraction
# and a remainder needs no cast, and the target must read the same operand.
# Shifts by a negative count, || of numbers and the xor operators are families of their own.
BINARY = ["+", "-", "*", "/", "%", "&", "|"]
COLUMN_SHAPES = ["~id {op} 2", "~(id {op} 2)", "(~id) {op} 2", "3 {op} ~id", "~id {op} 2 + 1"]
COLUMN_FORMS = [shape.format(op=op) for op in BINARY for shape in COLUMN_SHAPES]
ROWS = [1, 2, 3, 4, 7, -5]


def number(value):
    return None if value is None else round(float(value), 9)


@pytest.fixture(scope="module")
def column_engines(engine_servers):
    dbs = {}
    for name in ENGINES:
        db = engine_servers.get(name).database("unary_binding_columns")
        db.reset()
        db.script("CREATE TABLE t (k INT, id INT)")
        for k, v in enumerate(ROWS):
            db.script(f"INSERT INTO t VALUES ({k}, {v})")
        dbs[name] = db
    return dbs


@pytest.mark.parametrize("source,target", pairs(same=False))
def test_tilde_over_a_column_keeps_its_binding_beside_every_operator(column_engines, source, target):
    differ = []
    for form in COLUMN_FORMS:
        sql = f"SELECT {form} AS r FROM t ORDER BY k"
        try:
            theirs = [number(row[0]) for row in column_engines[source].run(sql)]
        except EngineError:
            continue
        r = q.transpile(sql, source, target)
        if not r["success"]:
            continue
        text = r["transpiled_sql"][0]
        try:
            ours = [number(row[0]) for row in column_engines[target].run(text)]
        except EngineError as e:
            differ.append((form, text, str(e)[:120]))
            continue
        if ours != theirs:
            differ.append((form, text, theirs, ours))
    assert not differ, "\n".join(map(str, differ))
