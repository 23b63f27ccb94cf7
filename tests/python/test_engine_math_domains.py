"""The math calls with no value outside a domain (src/sql/pipeline/transforms/math_domains.def): from each
dialect whose call answers NULL there, or NaN (minus infinity at a logarithm's zero), into each engine,
inside and outside the domain, on a column and as a literal. Where the source is an engine here (MySQL as
MariaDB, SQLite) the untranslated probes run on it as the reference; for the others (Spark, ClickHouse,
Trino and their kin, none of which runs here) the values are written from their documentation, which is
what the rows say."""
import math
import operator
import os
import re

import pytest

import quorlane_core as q
from engines import ENGINES
from engines.functions import vocabularies

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DEF_FILE = os.path.join(ROOT, "src", "sql", "pipeline", "transforms", "math_domains.def")
_ROW = re.compile(r'^QL_MATH_DOMAIN\(\s*"(\w+)"\s*,\s*(\w+)\s*,\s*(\d)\s*,\s*"([^"]*)"\s*,\s*(\w+)\s*,\s*(\w+)\s*,'
                  r'\s*"([^"]*)"\s*,\s*(\w+)\s*\)', re.M)

with open(DEF_FILE, encoding="utf-8") as f:
    _READ = _ROW.findall(f.read())
ROWS = [(m[0], m[1], int(m[2]), m[3].split(), m[4], m[5]) for m in _READ]
# (name, count, the dialects answering NaN outside, the value's domain, what they answer at 0)
NAN_ROWS = [(m[0], int(m[2]), m[6].split(), m[4], m[7]) for m in _READ if m[6].split()]

# Each domain's values inside it, then outside it.
VALUES = {
    "Positive": (["8", "0.5", "1"], ["0", "-4"]),
    "NonNegative": (["0", "4", "0.25"], ["-1"]),
    "Unit": (["1", "-0.5", "0"], ["2", "-1.5"]),
    "PositiveNotOne": (["2", "0.5"], ["1", "0", "-2"]),
    "AboveOne": (["2", "1.5"], ["1", "0.5", "0", "-2"]),
    "Any": (["2"], []),
}

VALUE_OF = {
    ("LN", 1): math.log, ("LOG", 1): math.log10, ("LOG", 2): math.log, ("LOG2", 1): math.log2,
    ("LOG10", 1): math.log10, ("SQRT", 1): math.sqrt, ("ASIN", 1): math.asin, ("ACOS", 1): math.acos,
}


def spelled(name, count, a, b):
    """The call as each of the rows' sources writes it: LOG(base, value) with two arguments."""
    return f"{name}({b}, {a})" if count == 2 else f"{name}({a})"


def probes(name, count, value_domain, base_domain):
    """(value, base, wanted) inside and outside the domain; a base only for two arguments."""
    inside_a, outside_a = VALUES[value_domain]
    inside_b, outside_b = VALUES[base_domain] if count == 2 else (["NULL"], [])
    # A logarithm to a base of 1 divides by zero, which no dialect answers with a number.
    inside_b = [b for b in inside_b if b != "1"]
    f = VALUE_OF[(name, count)]
    out = [(a, b, f(float(a), float(b)) if count == 2 else f(float(a))) for a in inside_a for b in inside_b]
    out += [(a, inside_b[0], None) for a in outside_a]
    out += [(inside_a[0], b, None) for b in outside_b]
    out.append(("CAST(NULL AS DOUBLE)", inside_b[0], None))
    return out


def source_sql(name, count, cases):
    """One query of every case, on a column (as a scalar subquery over one row) and as a literal."""
    items = []
    for a, b, _ in cases:
        call = spelled(name, count, "a", "b")
        items.append(f"(SELECT {call} FROM (SELECT {a} AS a, {b} AS b) AS t)")
        items.append(spelled(name, count, a, b))
    return "SELECT " + ", ".join(f"{x} AS p{i}" for i, x in enumerate(items))


CASES = [(name, kind, count, source, value_domain, base_domain)
         for name, kind, count, sources, value_domain, base_domain in ROWS for source in sources]
NAN_CASES = [(name, source, domain, edge) for name, count, sources, domain, edge in NAN_ROWS for source in sources]
VOCABULARIES = vocabularies()


def test_every_source_of_a_row_has_its_call():
    calls = [(name, count, source) for name, _, count, source, _, _ in CASES]
    calls += [(name, 1, source) for name, source, _, _ in NAN_CASES]
    for name, count, source in calls:
        entry = VOCABULARIES[source].get(name)
        assert entry and entry[1] <= count and (entry[2] is None or count <= entry[2]), (source, name, count)


def check(rows, cases, where):
    [got] = rows
    for i, (a, b, want) in enumerate(cases):
        for value, form in ((got[2 * i], "column"), (got[2 * i + 1], "literal")):
            if want is None:
                assert value is None, f"{where}: {a}, {b} ({form}) gave {value}"
            else:
                assert value is not None and float(value) == pytest.approx(want, rel=1e-9), \
                    f"{where}: {a}, {b} ({form}) gave {value}"


@pytest.mark.parametrize("target", ENGINES)
@pytest.mark.parametrize("name, kind, count, source, value_domain, base_domain", CASES,
                         ids=[f"{c[3]}:{c[0]}/{c[2]}" for c in CASES])
def test_a_call_outside_its_domain_is_null(engine_servers, name, kind, count, source, value_domain, base_domain,
                                           target):
    cases = probes(name, count, value_domain, base_domain)
    sql = source_sql(name, count, cases)
    if source in ENGINES:
        check(engine_servers.get(source).database("math_domains").run(sql), cases, f"{source} itself")
    r = q.transpile(sql, source, target)
    assert r["success"], r["error"]
    out = ";\n".join(r["transpiled_sql"])
    check(engine_servers.get(target).database("math_domains").run(out), cases, f"{source}->{target}: {out}")


# An argument computed twice must be one value: a nondeterministic one is written as it stands.
def test_an_argument_not_to_repeat_is_written_once():
    r = q.transpile("SELECT LN(RAND()) FROM t", "mysql", "postgres")
    assert r["success"], r["error"]
    assert r["transpiled_sql"][0].upper().count("RANDOM()") == 1, r["transpiled_sql"]


# What each engine's doubles hold of the source's values outside the domain: NaN and minus infinity, or
# minus infinity alone (SQLite), or neither (MariaDB). A value a target cannot hold is its call's NULL on a
# column, and refused by name for a literal the text shows.
HOLDS = {"postgres": {"nan", "-inf"}, "duckdb": {"nan", "-inf"}, "sqlite": {"-inf"}, "mysql": set()}


def outside_value(edge, a):
    return "-inf" if edge == "MinusInfinity" and float(a) == 0 else "nan"


def same_value(got, want):
    if want is None:
        return got is None
    if got is None:
        return False
    if want == "nan":
        return math.isnan(float(got))
    if want == "-inf":
        return float(got) == -math.inf
    return float(got) == pytest.approx(want, rel=1e-9)


@pytest.mark.parametrize("target", ENGINES)
@pytest.mark.parametrize("name, source, domain, edge", NAN_CASES, ids=[f"{c[1]}:{c[0]}" for c in NAN_CASES])
def test_a_call_outside_its_domain_is_the_sources_nan(engine_servers, name, source, domain, edge, target):
    inside, outside = VALUES[domain]
    f = VALUE_OF[(name, 1)]
    db = engine_servers.get(target).database("math_domains")
    wanted = [(a, f(float(a))) for a in inside] + [("NULL", None)]
    wanted += [(a, outside_value(edge, a) if outside_value(edge, a) in HOLDS[target] else None) for a in outside]
    # On a column, every value at once.
    sql = "SELECT " + ", ".join(f"(SELECT {name}(a) FROM (SELECT CAST({a} AS DOUBLE) AS a) AS t) AS p{i}"
                                for i, (a, _) in enumerate(wanted))
    r = q.transpile(sql, source, target)
    assert r["success"], r["error"]
    [got] = db.run(r["transpiled_sql"][0])
    bad = [(a, g, w) for (a, w), g in zip(wanted, got) if not same_value(g, w)]
    assert not bad, f"{source}->{target}: {r['transpiled_sql'][0]}: {bad}"
    # As a literal, one at a time: a value the target cannot hold is refused by name.
    for a in inside + outside:
        value = f(float(a)) if a in inside else outside_value(edge, a)
        r = q.transpile(f"SELECT {name}({a})", source, target)
        if a in outside and value not in HOLDS[target]:
            giving = "NaN" if value == "nan" else "an infinity"
            assert not r["success"] and r["error"] == f"Unsupported: {name} giving {giving} is not supported in {target}", r
            continue
        assert r["success"], r["error"]
        [[g]] = db.run(r["transpiled_sql"][0])
        assert same_value(g, value), f"{source}->{target}: {r['transpiled_sql'][0]} gave {g}, not {value}"


# Oracle, which no engine here runs, names them as constants of its binary doubles (its documentation's
# BINARY_DOUBLE_NAN and BINARY_DOUBLE_INFINITY): a literal outside the domain is the constant, a column's
# call is guarded by them.
@pytest.mark.parametrize("name, source, domain, edge", NAN_CASES, ids=[f"{c[1]}:{c[0]}" for c in NAN_CASES])
def test_oracle_names_the_sources_nan(name, source, domain, edge):
    for a in VALUES[domain][1]:
        want = "-BINARY_DOUBLE_INFINITY" if outside_value(edge, a) == "-inf" else "BINARY_DOUBLE_NAN"
        r = q.transpile(f"SELECT {name}({a}) AS v", source, "oracle")
        assert r["success"], r["error"]
        assert re.fullmatch(rf"SELECT {re.escape(want)} AS v( FROM DUAL)?", r["transpiled_sql"][0], re.I), r
    r = q.transpile(f"SELECT {name}(a) AS v FROM t", source, "oracle")
    assert r["success"], r["error"]
    out = r["transpiled_sql"][0].upper()
    assert "BINARY_DOUBLE_NAN" in out and ("-BINARY_DOUBLE_INFINITY" in out) == (edge == "MinusInfinity"), out



# How each NaN source compares its NaN, from its documentation (none of them runs here): ClickHouse's and
# the Trino family's is unordered, false by every comparison and true by <>; Spark's and Databricks' equals
# itself and is above every number, as PostgreSQL's and DuckDB's are. Each engine whose doubles hold NaN
# runs every comparison of the source's value with a number and with itself, both ways round, negated and
# in a WHERE, on a column and on a literal.
UNORDERED_NAN = {"clickhouse", "trino", "presto", "athena"}
COMPARISONS = {"=": operator.eq, "<>": operator.ne, "<": operator.lt, "<=": operator.le, ">": operator.gt,
               ">=": operator.ge}


def compared(source, x, op, y):
    if x is None or y is None:
        return None
    if source in UNORDERED_NAN:
        return COMPARISONS[op](x, y)  # Python's floats compare NaN unordered too
    key = lambda v: (1, 0.0) if math.isnan(v) else (0, v)  # noqa: E731
    return COMPARISONS[op](key(x), key(y))


def source_value(name, edge, a):
    if a == "NULL":
        return None
    try:
        return VALUE_OF[(name, 1)](float(a))
    except ValueError:
        return -math.inf if outside_value(edge, a) == "-inf" else math.nan


@pytest.mark.parametrize("target", ["postgres", "duckdb"])
@pytest.mark.parametrize("name, source, domain, edge", NAN_CASES, ids=[f"{c[1]}:{c[0]}" for c in NAN_CASES])
def test_a_comparison_of_the_sources_nan_gives_its_answer(engine_servers, name, source, domain, edge, target):
    inside, outside = VALUES[domain]
    items, wanted = [], []
    for a in inside + outside + ["NULL"]:
        v = source_value(name, edge, a)
        row = f"FROM (SELECT CAST({a} AS DOUBLE) AS a) AS t"
        for op in COMPARISONS:
            shapes = [(f"{name}(a) {op} 1", compared(source, v, op, 1.0)),
                      (f"1 {op} {name}(a)", compared(source, 1.0, op, v)),
                      (f"{name}(a) {op} {name}(a)", compared(source, v, op, v))]
            for expr, want in shapes:
                items.append(f"(SELECT {expr} {row})")
                wanted.append((expr, a, want))
                items.append(f"(SELECT NOT ({expr}) {row})")
                wanted.append((f"NOT ({expr})", a, None if want is None else not want))
            items.append(f"(SELECT COUNT(*) {row} WHERE {name}(a) {op} 1)")
            wanted.append((f"WHERE {name}(a) {op} 1", a, 1 if compared(source, v, op, 1.0) else 0))
            if a != "NULL":
                items.append(f"{name}({a}) {op} 1")
                wanted.append((f"{name}({a}) {op} 1", a, compared(source, v, op, 1.0)))
    sql = "SELECT " + ", ".join(f"{x} AS p{i}" for i, x in enumerate(items))
    r = q.transpile(sql, source, target)
    assert r["success"], r["error"]
    [got] = engine_servers.get(target).database("math_domains").run(r["transpiled_sql"][0])
    bad = [(expr, a, g, w) for (expr, a, w), g in zip(wanted, got) if g != w]
    assert not bad, f"{source}->{target}: {bad[:8]} ({len(bad)} of {len(wanted)})"
