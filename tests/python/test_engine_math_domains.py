"""The math calls with no value outside a domain (src/sql/pipeline/transforms/math_domains.def): from each
dialect whose call answers NULL there, into each engine, inside and outside the domain, on a column and as
a literal. Where the source is an engine here (MySQL as MariaDB, SQLite) the untranslated probes run on it
as the reference; for the others the values are written from their documentation (NULL outside the
domain), which is what the rows say."""
import math
import os
import re

import pytest

import quorlane_core as q
from engines import ENGINES
from engines.functions import vocabularies

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DEF_FILE = os.path.join(ROOT, "src", "sql", "pipeline", "transforms", "math_domains.def")
_ROW = re.compile(r'^QL_MATH_DOMAIN\(\s*"(\w+)"\s*,\s*(\w+)\s*,\s*(\d)\s*,\s*"([^"]*)"\s*,\s*(\w+)\s*,\s*(\w+)\s*\)', re.M)

with open(DEF_FILE, encoding="utf-8") as f:
    ROWS = [(m[0], m[1], int(m[2]), m[3].split(), m[4], m[5]) for m in _ROW.findall(f.read())]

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
VOCABULARIES = vocabularies()


def test_every_source_of_a_row_has_its_call():
    for name, _, count, source, _, _ in CASES:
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
