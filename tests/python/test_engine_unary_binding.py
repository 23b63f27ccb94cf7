"""A prefix operator binds as its source reads it and is written so that the target reads the same: PostgreSQL and
DuckDB read ~a + b as ~(a + b) (their ~ takes the sums, products and powers after it in), MariaDB and SQLite as
(~a) + b; a sign binds tightest everywhere. Each form runs on the source engine and, transpiled, on every other one
(and formatted, on its own); the values must agree, or transpile must refuse the form."""
import decimal

import pytest

import quorlane_core as q
from engines import ENGINES
from engines.pairs import differing, pairs, transpiled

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


WAITING = {("mysql", "sqlite"): "MariaDB's unsigned ~ is not yet wrapped into SQLite"}


def formatted(source):
    def translate(sql):
        r = q.format_sql(sql, source)
        return r.get("formatted_sql") if r["success"] else None
    return translate


@pytest.mark.parametrize("source,target", pairs(waiting=WAITING))
def test_a_prefix_operator_keeps_its_binding(engines, source, target):
    translate = formatted(source) if source == target else transpiled(q, source, target)
    _, differ = differing(FORMS, engines[source], engines[target], translate,
                          lambda db, sql: [plain(v) for v in db.run(sql)[0]])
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


@pytest.mark.parametrize("source,target", pairs(same=False, waiting=WAITING))
def test_tilde_over_a_column_keeps_its_binding_beside_every_operator(column_engines, source, target):
    forms = [f"SELECT {form} AS r FROM t ORDER BY k" for form in COLUMN_FORMS]
    _, differ = differing(forms, column_engines[source], column_engines[target], transpiled(q, source, target),
                          lambda db, sql: [number(row[0]) for row in db.run(sql)])
    assert not differ, "\n".join(map(str, differ))


# A prefix before an untyped NULL is NULL in every engine, but PostgreSQL cannot pick the operator for it
# (it refuses -NULL and ~NULL as ambiguous, and NULL - NULL): wherever the NULL stands, the target must read it
# and give NULL as the source does, without changing the type the operands around it decide.
NULL_SHAPES = ["{u}NULL", "{u}(NULL)", "{u}({u}NULL)", "COALESCE({u}NULL, 3)", "COALESCE(2, {u}NULL) + 1",
               "1 + {u}NULL", "{u}NULL IS NULL", "CASE WHEN {u}NULL > 0 THEN 1 ELSE 2 END",
               "ABS({u}NULL)", "GREATEST(4, COALESCE({u}NULL, 5))",
               # an operator over such NULLs alone, which PostgreSQL cannot pick either
               "{u}NULL - {u}NULL", "NULL * {u}NULL", "1 + ({u}NULL / NULL)", "COALESCE(NULL % {u}NULL, 4)"]
NULL_FORMS = ["SELECT " + shape.format(u=u) for u in PREFIXES for shape in NULL_SHAPES]


@pytest.mark.parametrize("source,target", pairs(same=False))
def test_a_prefix_over_an_untyped_null_gives_null_in_the_target(engines, source, target):
    ran, differ = differing(NULL_FORMS, engines[source], engines[target], transpiled(q, source, target),
                            lambda db, sql: [plain(v) for v in db.run(sql)[0]])
    assert not differ, "\n".join(map(str, differ))
    # PostgreSQL refuses every form itself; the other sources run them.
    assert source == "postgres" or ran
