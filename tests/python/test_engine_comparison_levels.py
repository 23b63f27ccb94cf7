"""The levels of the comparisons and the word predicates. SQLite binds < <= > >= tighter than = <> and the word
predicates (IS, IN, LIKE, BETWEEN), which share a level read left to right: 0 = a > 1 is 0 = (a > 1) there.
PostgreSQL, DuckDB and MariaDB bind BETWEEN, IN and LIKE tighter than the comparisons: f = a BETWEEN 1 AND 2 is
f = (a BETWEEN 1 AND 2); MariaDB reads its comparisons on one level, left to right, where PostgreSQL and DuckDB
refuse one comparison as the bare operand of another. Each form runs on the source engine and, transpiled, on every
engine (into itself too); the values must agree, or transpile must refuse the form."""
import pytest

import quorlane_core as q
from engines import ENGINES
from engines.pairs import differing, pairs, transpiled

# k, a, b, c, f, s: small numbers that tell the readings apart, one NULL.
ROWS = [(0, 0, 1, 2, 1, "ab"), (1, 1, 0, 0, 0, "b"), (2, 2, 2, 1, 1, "a"), (3, 3, 1, 3, 0, None),
        (4, 1, None, 1, 1, "ba")]
COMPARISONS = ["=", "<>", "<", ">=", ">"]
# A comparison beside another, numbers on the outer sides: a condition that meets a number is compared as the number
# it is where conditions are numbers (one that meets a column of unknown type waits, below).
CHAINS = ["0 {a} a {b} 1", "2 {a} b {b} 1", "1 {a} a + 1 {b} 2", "0 {a} b - a {b} 0"]
# A comparison beside a word predicate, either side; f is a condition where the engine has them.
PREDICATES = ["f {a} a BETWEEN 1 AND 2", "f {a} a NOT BETWEEN 0 AND 1", "f {a} a IN (1, 2)", "f {a} b NOT IN (0, 1)",
              "a BETWEEN 1 AND 2 {a} f", "a IN (1, 3) {a} f", "a {a} b IS NULL", "0 {a} a BETWEEN 1 AND 2",
              "a BETWEEN 0 AND b {a} 1", "s LIKE 'a%' {a} (a < 2)"]
# Readings that compare a condition with a column or a text where conditions are numbers: right in their source,
# refused by the engines that keep booleans apart.
MIXED = ["f {a} b IS NOT NULL", "f {a} s LIKE 'a%'", "s LIKE 'b%' {a} f", "s LIKE 'a%' {a} 1 < 2", "2 {a} b {a} c"]
FORMS = [shape.format(a=a, b=b) for shape in CHAINS for a in COMPARISONS for b in COMPARISONS]
FORMS += [shape.format(a=a) for shape in PREDICATES for a in COMPARISONS]
# A pattern match after a comparison: SQLite reads (f = s) REGEXP 'a', MariaDB f = (s REGEXP 'a'). A comparison
# after IS DISTINCT FROM: PostgreSQL and DuckDB read f IS DISTINCT FROM (a = 2), SQLite (f IS DISTINCT FROM a) = 2
# but f IS DISTINCT FROM (a < 2), its < binding tighter than IS.
FORMS += [f"f {a} s {m}" for a in ("=", "<>") for m in ("REGEXP 'a'", "NOT REGEXP 'b'", "GLOB 'a*'", "NOT GLOB '*b'")]
FORMS += [f"f {d} a {a} 2" for d in ("IS DISTINCT FROM", "IS NOT DISTINCT FROM") for a in COMPARISONS]
FORMS += [f"f IS DISTINCT FROM a {p}" for p in ("BETWEEN 1 AND 2", "IN (1, 3)", "NOT BETWEEN 0 AND 1")]
# A word predicate after BETWEEN's bound: MariaDB bounds the range by it (a BETWEEN 0 AND (1 IN (0, 1))), SQLite
# tests the range (a BETWEEN 0 AND 1) IN (0, 1), PostgreSQL and DuckDB refuse the text.
BOUND_FORMS = [f"a {b} {p}" for b in ("BETWEEN 0 AND 1", "BETWEEN 1 AND 3", "NOT BETWEEN 1 AND 2")
               for p in ("IN (0, 1)", "NOT IN (1)", "BETWEEN 0 AND 1", "NOT BETWEEN 1 AND 1")]


@pytest.fixture(scope="module")
def engines(engine_servers):
    dbs = {}
    for name in ENGINES:
        db = engine_servers.get(name).database("comparison_levels")
        db.reset()
        db.script("CREATE TABLE t (k INT, a INT, b INT, c INT, f BOOLEAN, s VARCHAR(10))")
        for row in ROWS:
            k, a, b, c, f, s = row
            b_text = "NULL" if b is None else str(b)
            s_text = "NULL" if s is None else f"'{s}'"
            db.script(f"INSERT INTO t VALUES ({k}, {a}, {b_text}, {c}, {'TRUE' if f else 'FALSE'}, {s_text})")
        dbs[name] = db
    return dbs


def values(db, sql):
    return [tuple(None if v is None else int(v) for v in row) for row in db.run(sql)]


# DuckDB compares a number with a condition (0 = a BETWEEN 1 AND 2), which PostgreSQL refuses. SQLite's readings
# put a condition beside a column or into BETWEEN's bounds ((f = a) BETWEEN 1 AND 2, a BETWEEN 1 AND (2 < f)).
UNCAST = "a condition that meets a column or a BETWEEN bound is not yet cast for the engines that keep booleans apart"
WAITING = {("duckdb", "postgres"): "a number compared with a condition from DuckDB is not yet cast for PostgreSQL",
           ("sqlite", "postgres"): UNCAST, ("sqlite", "duckdb"): UNCAST}


@pytest.mark.parametrize("source,target", pairs(waiting=WAITING))
def test_comparison_levels_in_the_select_list(engines, source, target):
    forms = [f"SELECT k, {form} AS r FROM t ORDER BY k" for form in FORMS]
    ran, differ = differing(forms, engines[source], engines[target], transpiled(q, source, target), values)
    assert ran, "no form ran on the source engine"
    assert not differ, "\n".join(map(str, differ))


@pytest.mark.parametrize("source,target", pairs(waiting=WAITING))
def test_comparison_levels_as_the_filter(engines, source, target):
    forms = [f"SELECT k FROM t WHERE {form} ORDER BY k" for form in FORMS]
    ran, differ = differing(forms, engines[source], engines[target], transpiled(q, source, target), values)
    assert ran, "no form ran on the source engine"
    assert not differ, "\n".join(map(str, differ))


@pytest.mark.xfail(strict=True, reason="a condition that meets a column or a text from SQLite or MariaDB is not yet "
                   "cast for the engines that keep booleans apart, its type being unknown without a schema")
def test_a_condition_beside_a_column_of_unknown_type(engines):
    differ = []
    forms = [f"SELECT k, {shape.format(a=a)} AS r FROM t ORDER BY k" for shape in MIXED for a in COMPARISONS]
    for source in ("sqlite", "mysql"):
        for target in ("postgres", "duckdb"):
            differ += differing(forms, engines[source], engines[target], transpiled(q, source, target), values)[1]
    assert not differ, "\n".join(map(str, differ))


# A condition as BETWEEN's bound from MariaDB (a BETWEEN 0 AND (1 IN (0, 1))), or a range tested as a number from
# SQLite ((a BETWEEN 0 AND 1) IN (0, 1)), is not cast for PostgreSQL.
BOUND_WAITING = {("sqlite", "postgres"): UNCAST,
                 ("mysql", "postgres"): "a condition as BETWEEN's bound is not yet cast for PostgreSQL"}


@pytest.mark.parametrize("source,target", pairs(waiting=BOUND_WAITING))
def test_a_predicate_after_a_between_bound(engines, source, target):
    forms = [f"SELECT k, {form} AS r FROM t ORDER BY k" for form in BOUND_FORMS]
    forms += [f"SELECT k FROM t WHERE {form} ORDER BY k" for form in BOUND_FORMS]
    ran, differ = differing(forms, engines[source], engines[target], transpiled(q, source, target), values)
    if source in ("postgres", "duckdb"):
        assert not ran, "the engine ran a predicate after a BETWEEN bound"
        return
    assert ran, "no form ran on the source engine"
    assert not differ, "\n".join(map(str, differ))


# SQLite's IS takes any value: a IS b is the null-safe equality, a IS NOT b its negation; the engines that take only
# NULL, TRUE or FALSE after IS need IS [NOT] DISTINCT FROM or <=>. Beside a comparison it sits on the equality level.
IS_FORMS = ["a IS b", "a IS NOT b", "b IS 1", "b IS NOT 1", "s IS 'a'", "s IS NOT 'b'", "a + 1 IS c", "b IS a - 1",
            "(a IS b) IS NOT (b IS c)", "a IS b AND c IS 1", "NOT a IS b", "a < 2 IS f", "f IS a > 1",
            "s IS NULL", "f IS NOT TRUE"]


@pytest.mark.parametrize("target", ENGINES)
def test_a_value_after_sqlite_is(engines, target):
    forms = [f"SELECT k, {form} AS r FROM t ORDER BY k" for form in IS_FORMS]
    forms += [f"SELECT k FROM t WHERE {form} ORDER BY k" for form in IS_FORMS]
    ran, differ = differing(forms, engines["sqlite"], engines[target], transpiled(q, "sqlite", target), values)
    assert ran == len(forms), "a form did not run on SQLite, or its translation was refused"
    assert not differ, "\n".join(map(str, differ))
