"""check_equivalence on numbers as the engines return and compare them.

Two families, each a table of expressions over one column, every two members of a group paired:
- arithmetic with a neutral constant (x + 0, x * 1.0, x / 1 ...) as an output column: the engine returns its
  value as text (a decimal's scale shows: 3.00 * 1.0 is 3.000), so a pair is the same only where every row's
  text is;
- one comparison with the constant spelt several ways (3.0, 3.00, 3, 3e0 ...) as a filter: the same where
  every row is kept alike;
- GREATEST and LEAST in each order of their operands and as their CASE: the engine returns one of two equal
  operands, which shows where they print differently (3.00 and 3, -0.0 and 0);
- a sign change spelt as -x, 0 - x, x * -1, -(-(-x)) and a + -b, as outputs and in comparisons: a double's
  0 - 0.0 is 0 where -0.0 is negative zero;
- comparisons of an integer or a decimal with bounds finer than its type (i > 2.5 is i >= 3, n > 3.001 is
  n >= 3.01, i IN (1, 2.5) is i IN (1)) and with near misses, over rows on the steps beside each bound, and
  CASE outputs over such WHENs and over WHENs no later branch reaches.
Each engine answers one batched query per family; a pair called equivalent whose engine texts differ is a
wrong verdict, and a pair the engines agree on is counted as recognised or missed."""
import itertools
import json
import re

import pytest

import quorlane_core as q
from engines import EngineError

COLUMNS = {"i": "INTEGER", "n": "DECIMAL(10,2)", "f": "DOUBLE PRECISION"}
SCHEMA = q.Schema.from_json(json.dumps({"tables": {"t": {"primary_key": ["id"], "columns": [
    {"name": "id", "type": "INTEGER", "nullable": False},
    *({"name": c, "type": t} for c, t in COLUMNS.items())]}}}))
# A double's negative zero is written as a cast: the literal -0.0 reads as a decimal zero.
NEGATIVE_ZERO = "CAST('-0' AS DOUBLE PRECISION)"
ROWS = [(1, 3, "3.00", 3.0), (2, None, None, None), (3, -2, "2.99", 0.1), (4, 0, "3.01", 2.5),
        (5, 1, "0.10", -3.0), (6, 4, "12345678.90", 12345678.9), (7, 0, "0.00", NEGATIVE_ZERO),
        (8, 2, "-2.01", 1.5), (9, -3, "2.50", -0.5), (10, -1, "-2.00", 2.4999), (11, 5, "1.00", 0.0)]
ENGINES = ("postgres", "duckdb")

NEUTRAL = ["{x}", "{x} + 0", "0 + {x}", "{x} - 0", "{x} * 1", "1 * {x}", "{x} / 1", "{x} + 0.0", "{x} + 0.00",
           "{x} - 0.000", "{x} * 1.0", "{x} * 1.00", "1.0 * {x}", "{x} / 1.0"]
# column -> (comparison, constant spellings of one value)
SPELLINGS = {
    "n": [("{x} > {c}", ["3", "3.0", "3.00", "3.000", "3e0", "0.3e1", "30e-1", "3."]),
          ("{x} = {c}", ["0.1", "0.10", "1e-1", ".1"]),
          ("{x} >= {c}", ["12345678.9", "12345678.90", "1.23456789e7"]),
          ("{x} <> {c}", ["3", "3.0", "3.00"])],
    "i": [("{x} = {c}", ["1", "1.0", "1e0", "1.00"]), ("{x} < {c}", ["0", "0.0", "0e0", "-0.0"])],
    "f": [("{x} > {c}", ["2.5", "2.50", "25e-1"]), ("{x} = {c}", ["0.1", "1e-1", "0.10"])],
}

# column -> groups of filters over bounds between the steps of the column's values, and near misses
GRID = {
    "i": [["i > 2.5", "i >= 3", "i > 2", "i >= 2.5", "i > 2.9", "2.01 <= i", "i > 3"],
          ["i < 0.5", "i <= 0", "i < 1", "i <= 0.99", "0.01 > i", "i < 0"],
          ["i = 2.5", "i = 2.50", "i = 25e-1", "2.5 = i", "i = 2"],
          ["i <> 2.5", "i <> 2.500", "i IS NOT NULL", "i <> 2"],
          ["i IN (1, 2.5, 3)", "i IN (1.0, 2.50, 3e0)", "i IN (1, 3)", "i IN (1, 2, 3)", "i NOT IN (2, 2.5)"],
          ["i BETWEEN -2.5 AND 3.01", "i BETWEEN -2 AND 3", "i >= -2 AND i <= 3", "i BETWEEN -3 AND 3",
           "i NOT BETWEEN -2.5 AND 3.01"],
          ["i = -2", "i = -(2)", "-(2) = i", "i = -2.0", "i = -(-2)"]],
    "n": [["n > 3.001", "n >= 3.01", "n > 3.00", "n >= 3.005", "n > 3.01"],
          ["n < 2.995", "n <= 2.99", "n < 3", "n <= 2.999", "n < 2.99"],
          ["n BETWEEN -2.005 AND 3.001", "n BETWEEN -2.00 AND 3.00", "n BETWEEN -2 AND 3.009",
           "n BETWEEN -2.01 AND 3.01"],
          ["n = 0.105", "n = 0.1050", "n = 0.10", "n IN (0.10, 0.105)"],
          ["n = -2", "n = -(2)", "n = -2.001"]],
    "f": [["f > 2.5", "f >= 2.5001", "f > 2.4999"]],
}
# column -> groups of CASE outputs over the column's WHENs: spellings of one value, a WHEN no later one reaches
CASES = {
    "i": [["CASE i WHEN 2.5 THEN 'a' ELSE 'b' END", "CASE i WHEN 2.50 THEN 'a' ELSE 'b' END",
           "CASE i WHEN 25e-1 THEN 'a' ELSE 'b' END", "CASE i WHEN 2 THEN 'a' ELSE 'b' END"],
          ["CASE i WHEN 3 THEN 'a' WHEN 3.0 THEN 'b' ELSE 'c' END", "CASE i WHEN 3 THEN 'a' ELSE 'c' END",
           "CASE i WHEN 3.0 THEN 'b' ELSE 'c' END", "CASE i WHEN 3 THEN 1 WHEN 3.0 THEN 2.5 ELSE 0 END",
           "CASE i WHEN 3 THEN 1 ELSE 0 END"]],
    "n": [["CASE n WHEN 3 THEN 'a' WHEN 3.00 THEN 'b' WHEN 0.1 THEN 'c' END",
           "CASE n WHEN 3.0 THEN 'a' WHEN 0.10 THEN 'c' END", "CASE n WHEN 3 THEN 'b' WHEN 0.1 THEN 'c' END"]],
}

# column -> groups of GREATEST and LEAST outputs in each order and as their CASE: where two operands are
# equal the engine returns one of them, whose text shows where they print differently (3.00 and 3 of row 1,
# -0.0 and 0 of row 7)
EXTREMES = {
    "i": [["GREATEST(i, 0)", "GREATEST(0, i)", "CASE WHEN i > 0 THEN i ELSE 0 END"],
          ["LEAST(i, -1, 2)", "LEAST(2, i, -1)", "LEAST(-1, 2, i)"]],
    "n": [["GREATEST(n, i)", "GREATEST(i, n)"], ["LEAST(n, 3)", "LEAST(3, n)", "CASE WHEN n < 3 THEN n ELSE 3 END"]],
    "f": [["GREATEST(f, 0.0)", "GREATEST(0.0, f)", "CASE WHEN f > 0.0 THEN f ELSE 0.0 END"],
          ["LEAST(f, 0)", "LEAST(0, f)", "CASE WHEN f < 0 THEN f ELSE 0 END"]],
}

# column -> groups of one sign change spelt several ways, as outputs (a double's 0 - 0.0 is 0 where -0.0 is
# negative zero, which prints otherwise; n * -1.0 widens the scale) and as filters
SIGNS = {
    "i": [["-i", "0 - i", "i * -1", "-1 * i", "-(-(-i))", "-(i)"],
          ["i - 2", "-2 + i", "i + -2", "i - (-(-2))", "2 - i"]],
    "n": [["-n", "0 - n", "n * -1", "-1 * n", "-(-(-n))", "n * -1.0"], ["n - i", "-i + n", "n + -i", "n - -i"]],
    "f": [["-f", "0 - f", "f * -1", "-1 * f", "-(-(-f))", "0.0 - f"], ["f - n", "-n + f", "f + -n", "f - -n"]],
}
SIGN_FILTERS = {
    "i": [["-i < -2", "i > 2", "-2 > -i", "2 < i", "-i > -2", "-i <= -3"]],
    "n": [["-n >= -3.00", "n <= 3", "-3 <= -n", "-n <= -3"]],
    "f": [["-f = -2.5", "f = 2.5", "-2.5 = -f", "-f > -2.5"]],
}


def literal(v):
    return "NULL" if v is None else str(v)


def groups():
    """(family, column, the expressions of one group)."""
    for c in COLUMNS:
        yield "output", c, [e.format(x=c) for e in NEUTRAL]
    for c, comparisons in SPELLINGS.items():
        for form, spellings in comparisons:
            yield "filter", c, [form.format(x=c, c=s) for s in spellings]
    for family, table in (("filter", GRID), ("output", CASES), ("output", EXTREMES), ("output", SIGNS),
                          ("filter", SIGN_FILTERS)):
        for c, column_groups in table.items():
            for group in column_groups:
                yield family, c, group


def query(family, expr):
    return f"SELECT id, {expr} AS v FROM t" if family == "output" else f"SELECT id FROM t WHERE {expr}"


def probe(family, expr):
    """What the engine returns for one row: the value's text, or whether the filter keeps the row."""
    return f"CAST({expr} AS VARCHAR)" if family == "output" else f"CASE WHEN {expr} THEN 1 ELSE 0 END"


@pytest.fixture(scope="module")
def answers(engine_servers):
    """Per engine and expression, the tuple of what each row gives."""
    out = {}
    all_groups = list(groups())
    for dialect in ENGINES:
        engine = engine_servers.get(dialect).database("equiv_numbers")
        engine.reset()
        engine.script("CREATE TABLE t (id INTEGER NOT NULL PRIMARY KEY, "
                      + ", ".join(f"{c} {t}" for c, t in COLUMNS.items()) + ")")
        engine.script("INSERT INTO t VALUES " + ", ".join(
            "(" + ", ".join(literal(v) for v in r) + ")" for r in ROWS))
        probes = [(family, e) for family, _, exprs in all_groups for e in exprs]
        rows = engine.run("SELECT " + ", ".join(probe(f, e) for f, e in probes) + " FROM t ORDER BY id")
        for k, key in enumerate(probes):
            out[dialect, key] = tuple(r[k] for r in rows)
    return out


def pairs():
    for family, column, exprs in groups():
        for a, b in itertools.combinations(exprs, 2):
            for dialect in ENGINES:
                yield pytest.param(dialect, family, a, b, id=f"{dialect}-{family}-{a}-vs-{b}")


PAIRS = list(pairs())


@pytest.fixture(scope="module")
def verdicts(answers):
    out = {}
    for p in PAIRS:
        dialect, family, a, b = p.values
        verdict = q.check_equivalence(query(family, a), query(family, b), SCHEMA, dialect)
        out[p.id] = (verdict, answers[dialect, (family, a)] == answers[dialect, (family, b)])
    return out


@pytest.mark.parametrize("dialect,family,a,b", PAIRS)
def test_equal_numbers_are_equivalent_only_where_the_engine_returns_the_same(verdicts, request, dialect, family,
                                                                              a, b):
    verdict, same = verdicts[request.node.callspec.id]
    assert verdict["decidable"], verdict["validation_errors"]
    if verdict["equivalent"]:
        assert same, f"{dialect} returns other values for {a} and {b}"


def test_share_of_equal_number_pairs_recognised(verdicts, capsys):
    same = [k for k, (_, s) in verdicts.items() if s]
    missed = sorted(k for k in same if not verdicts[k][0]["equivalent"])
    with capsys.disabled():
        print(f"\nnumber pairs the engines agree on recognised: {len(same) - len(missed)} of {len(same)}")
    assert len(missed) < len(same)


# NaN sorts above every number on both engines, and so does -NaN: moving a sign from a column to the constant
# of an order comparison keeps the rows only where the column cannot hold NaN (an integer); an equality keeps
# them whatever the type. (dialect, column type, filter a, filter b, the same rows on every state)
NAN_SIGN_FILTERS = [
    ("postgres", "DOUBLE PRECISION", "-x > 2", "x < -2", False),
    ("postgres", "DOUBLE PRECISION", "-x <= -1", "x >= 1", False),
    ("postgres", "NUMERIC(10,2)", "-x > 2", "x < -2", False),
    ("postgres", "DOUBLE PRECISION", "-x = -2.5", "x = 2.5", True),
    ("duckdb", "DOUBLE", "-x > 2", "x < -2", False),
    ("duckdb", "DOUBLE", "-x <> 2", "x <> -2", True),
    ("postgres", "INTEGER", "-x > 2", "x < -2", True),
    ("duckdb", "INTEGER", "-x >= 2", "x <= -2", True),
]


@pytest.mark.parametrize("dialect,type_,a,b,same", NAN_SIGN_FILTERS,
                         ids=[f"{d}-{t}-{a}-vs-{b}" for d, t, a, b, _ in NAN_SIGN_FILTERS])
def test_a_sign_moved_across_an_order_comparison_keeps_nan_rows_apart(engine_servers, dialect, type_, a, b, same):
    schema = q.Schema.from_json(json.dumps({"tables": {"tn": {"primary_key": ["id"], "columns": [
        {"name": "id", "type": "INTEGER", "nullable": False}, {"name": "x", "type": type_}]}}}))
    nan = "NULL" if type_ == "INTEGER" else f"CAST('NaN' AS {type_})"
    engine = engine_servers.get(dialect).database("equiv_nan")
    engine.reset()
    engine.script(f"CREATE TABLE tn (id INTEGER NOT NULL PRIMARY KEY, x {type_})")
    engine.script(f"INSERT INTO tn VALUES (1, {nan}), (2, 3), (3, -3), (4, 2.5), (5, NULL)")
    rows = [engine.run(f"SELECT id FROM tn WHERE {f} ORDER BY id") for f in (a, b)]
    assert (rows[0] == rows[1]) == same, f"{dialect}: the engine gives {rows} for {a} and {b}"
    verdict = q.check_equivalence(f"SELECT id FROM tn WHERE {a}", f"SELECT id FROM tn WHERE {b}", schema, dialect)
    assert verdict["decidable"], verdict["validation_errors"]
    assert verdict["equivalent"] == same, verdict["differences"]


# An integer sum or product that leaves its type fails on the engine, where the filter with the constant moved
# across the comparison runs: the two are one only where every value the type holds near the constants (each
# constant, its negation and zero, one step either way) computes. A small constant is an everyday rewrite; one
# past the square root of the type's largest value fails on such values on some engine (DuckDB moves a summand
# itself, PostgreSQL never does). (column type, filter a, filter b, read as one)
OVERFLOW_MOVES = [
    ("INTEGER", "x * 2 >= 10", "x >= 5", True),
    ("INTEGER", "x + 1 > 3", "x > 2", True),
    ("INTEGER", "x - 1 >= 0", "x >= 1", True),
    ("INTEGER", "3 * x < -7", "x < -2", True),
    ("INTEGER", "x * 46340 > 5", "x > 0", True),
    ("BIGINT", "x * 1000000000 > 5", "x > 0", True),
    ("INTEGER", "x + 2147483647 > 2147483648", "x > 1", False),
    ("INTEGER", "x * 1000000000 > 5", "x > 0", False),
    ("INTEGER", "x * 46341 > 5", "x > 0", False),
    ("INTEGER", "x + 2000000000 > 2000000002", "x > 2", False),
    ("INTEGER", "x - 2147483647 < 0", "x < 2147483647", False),
    ("INTEGER", "-2147483647 + x = 0", "x = 2147483647", False),
    ("INTEGER", "x * -1000000 <= 3000000", "x >= -3", False),
    ("BIGINT", "x * 4000000000 > 5", "x > 0", False),
]
TYPE_RANGES = {"INTEGER": (-2**31, 2**31 - 1), "BIGINT": (-2**63, 2**63 - 1)}


def values_near_constants(type_, *filters):
    low, high = TYPE_RANGES[type_]
    constants = {int(c) for f in filters for c in re.findall(r"\d+", f)}
    near = {s * c + d for c in constants | {0} for s in (1, -1) for d in (-1, 0, 1)}
    return sorted(v for v in near if low <= v <= high)


def rows_or_failure(engine, sql):
    try:
        return engine.run(sql)
    except EngineError as e:
        return f"fails: {e}"


@pytest.mark.parametrize("type_,a,b,moved", OVERFLOW_MOVES, ids=[f"{t}-{a}-vs-{b}" for t, a, b, _ in OVERFLOW_MOVES])
def test_arithmetic_moved_across_a_comparison_only_where_it_cannot_overflow_near_the_constants(
        engine_servers, type_, a, b, moved):
    schema = q.Schema.from_json(json.dumps({"tables": {"tv": {"primary_key": ["id"], "columns": [
        {"name": "id", "type": "INTEGER", "nullable": False}, {"name": "x", "type": type_}]}}}))
    values = values_near_constants(type_, a, b)
    differ = {}
    for dialect in ENGINES:
        engine = engine_servers.get(dialect).database("equiv_overflow")
        engine.reset()
        engine.script(f"CREATE TABLE tv (id INTEGER NOT NULL PRIMARY KEY, x {type_})")
        engine.script("INSERT INTO tv VALUES " + ", ".join(f"({k}, {v})" for k, v in enumerate(values)) +
                      ", (-1, NULL)")
        rows = [rows_or_failure(engine, f"SELECT id FROM tv WHERE {f} ORDER BY id") for f in (a, b)]
        if rows[0] != rows[1] or isinstance(rows[0], str):
            differ[dialect] = rows
        verdict = q.check_equivalence(f"SELECT id FROM tv WHERE {a}", f"SELECT id FROM tv WHERE {b}", schema, dialect)
        assert verdict["decidable"], verdict["validation_errors"]
        assert verdict["equivalent"] == moved, f"{dialect}: {verdict['differences']}"
    assert bool(differ) != moved, f"over {values}: {differ}"
