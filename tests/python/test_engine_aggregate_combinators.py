"""ClickHouse's combined aggregates (a base aggregate's name with -If, -Distinct, -OrNull, -OrDefault) into each
engine target: every base of the rule's table (src/sql/pipeline/transforms/absent_calls.cpp, read as the build
has it) with every composition, over rows of which some, one or none meet the condition. The value is the one
ClickHouse documents, worked out here from the rows; where it is one no target can say (the nan of an average of
no rows, the type's default of a least value) or the target lacks the base, the call is refused by the name
written, never written through as a user's function."""
import os
import re
import statistics

import pytest

import quorlane_core as q
from engines import ENGINES
from engines.call_forms import ROOT
from engines.functions import run_batch, translated_expression, vocabularies
from engines.rows import same_value

_ROW = re.compile(r'^\s*\{"(\w+)", "(\w+)", (true|false), (true|false), NoRows::(\w+), NoRows::(\w+), NoRows::(\w+)\},', re.M)


def bases():
    with open(os.path.join(ROOT, "src", "sql", "pipeline", "transforms", "absent_calls.cpp"), encoding="utf-8") as f:
        text = f.read()
    table = re.search(r"kCombinedBases\[\] = \{(.*?)\n\};", text, re.S).group(1)
    return [dict(name=m[0], form=m[1], distinct=m[2] == "true", everywhere=m[3] == "true", plain=m[4],
                 or_default=m[5]) for m in _ROW.findall(table)]


# (x, y, condition) rows; y is a second argument for the two-argument bases.
ROWS = {
    "some": [(3, 1, "1 = 1"), (1, 2, "1 = 0"), (2, 3, "2 > 1"), (2, 4, "NULL = 1"), (5, 5, "1 = 1")],
    "one": [(4, 1, "1 = 0"), (7, 2, "1 = 1")],
    "none": [(4, 1, "1 = 0"), (6, 2, "NULL = 1")],
}
COMPOSITIONS = [("If",), ("If", "OrNull"), ("If", "OrDefault"), ("OrNull",), ("OrDefault",), ("Distinct",),
                ("If", "Distinct", "OrNull")]
TWO_ARGUMENTS = {"argMin", "argMax"}


def _value(base, xs):
    """The base over the values it aggregates (x, y pairs), or 'empty' for none."""
    if not xs:
        return "empty"
    x = [v for v, _ in xs]
    return {"sum": lambda: sum(x), "count": lambda: len(x), "uniq": lambda: len(set(x)),
            "uniqExact": lambda: len(set(x)), "avg": lambda: statistics.mean(x), "min": lambda: min(x),
            "max": lambda: max(x), "any": lambda: set(x), "median": lambda: statistics.median(x),
            "argMin": lambda: min(xs, key=lambda p: p[1])[0], "argMax": lambda: max(xs, key=lambda p: p[1])[0]}[base]()


def expected(base, combinators, rows):
    """('value', v) of the source, or ('refused', None) where its value over no rows is one no form knows: the
    translation cannot tell beforehand whether a group has a row to aggregate."""
    no_rows = "Null" if "OrNull" in combinators else base["or_default"] if "OrDefault" in combinators else base["plain"]
    if no_rows in ("Nan", "TypeDefault"):
        return ("refused", None)
    xs = [(x, y) for x, y, c in rows if "If" not in combinators or c in ("1 = 1", "2 > 1")]
    if "Distinct" in combinators:
        xs = list({x: (x, y) for x, y in xs}.values())
    value = _value(base["name"], xs)
    return ("value", value) if value != "empty" else ("value", None if no_rows == "Null" else 0)


def probe(base, combinators, rows):
    name = base["name"] + "".join(combinators)
    two = base["name"] in TWO_ARGUMENTS
    # A count with a condition counts its rows (countIf(c)); distinct values are of one argument.
    values = 0 if base["name"] == "count" and "If" in combinators else 2 if two else 1
    if "Distinct" in combinators and values != 1:
        return None
    args = ["x", "y"][:values] + (["c"] if "If" in combinators else [])
    body = " UNION ALL ".join(f"SELECT {x} AS x, {y} AS y, {c} AS c" for x, y, c in rows)
    return name, f"(SELECT {name}({', '.join(args)}) FROM ({body}) AS v)"


def cases():
    for base in bases():
        for combinators in COMPOSITIONS:
            for rows in ROWS.values():
                p = probe(base, combinators, rows)
                if p:
                    yield base, p[0], p[1], expected(base, combinators, rows)


# The composed names of the source's own list, with the probes they had as single rows before the rule.
LISTED = [
    ("sumIf", [(1, "1 = 1"), (2, "1 = 0"), ("NULL", "1 = 1"), (4, "1 = 1"), (8, "NULL = 1")], 5),
    ("sumIf", [(1, "1 = 0"), (2, "NULL = 1")], 0),
    ("sumIfOrNull", [(1, "1 = 1"), (2, "1 = 0"), (-3, "1 = 1")], -2),
    ("sumIfOrNull", [(1, "1 = 0")], None),
    ("uniqExactIf", [(1, "1 = 1"), (1, "1 = 1"), (2, "2 > 1"), (3, "1 = 0"), ("NULL", "1 = 1")], 2),
    ("uniqIf", [(1, "1 = 0")], 0),
    ("sumOrDefault", [(1, None), (2, None), ("NULL", None)], 3),
    ("countIfOrNull", [("1 = 1", None), ("1 = 0", None), ("NULL = 1", None), ("2 > 1", None)], 2),
    ("countIfOrNull", [("1 = 0", None)], None),
]


def listed_probe(name, rows):
    cols = ["x"] + (["c"] if rows[0][1] is not None else [])
    body = " UNION ALL ".join("SELECT " + ", ".join(f"{v} AS {c}" for v, c in zip(r, cols)) for r in rows)
    return f"(SELECT {name}({', '.join(cols)}) FROM ({body}) AS v)"


def _same(value, want):
    if isinstance(want, set):
        return any(same_value(value, w) for w in want)
    return same_value(value, want)


@pytest.mark.parametrize("target", ENGINES)
def test_each_composition_gives_the_sources_value_or_is_refused_by_its_name(engine_servers, target):
    aggregates = {key for key, (_, _, _, kinds) in vocabularies()[target].items() if "a" in kinds}
    failures, ran = [], []
    all_cases = list(cases())
    for base, name, sql, (verdict, value) in all_cases:
        status, text = translated_expression(q, f"SELECT {sql} AS p", "clickhouse", target)
        if verdict == "refused" or not (base["everywhere"] or base["form"] in aggregates):
            if status != "refused" or not text.startswith(f"Unsupported: {name} "):
                failures.append(f"{sql}: refused by its name, given {status}: {text}")
        elif status == "ok":
            ran.append((sql, text, value))
        else:
            failures.append(f"{sql}: {status}: {text}")
    for name, rows, value in LISTED:
        sql = listed_probe(name, rows)
        status, text = translated_expression(q, f"SELECT {sql} AS p", "clickhouse", target)
        if status == "ok":
            ran.append((sql, text, value))
        else:
            failures.append(f"{sql}: {status}: {text}")
    values = run_batch(engine_servers.get(target).database("combinators"), [text for _, text, _ in ran])
    failures += [f"{sql} -> {text}: {v!r}, the source's {want!r}" for (sql, text, want), v in zip(ran, values)
                 if not _same(v, want)]
    assert not failures, f"{len(failures)} of {len(all_cases) + len(LISTED)}:\n" + "\n".join(failures)


@pytest.mark.parametrize("name", ["stddevSampIf", "uniqCombinedIf", "groupUniqArrayIf", "sumArrayIf", "avgStateIf",
                                  "anyLastIfOrNull", "quantilesTDigestIf"])
@pytest.mark.parametrize("target", ENGINES)
def test_a_base_without_a_form_is_refused_by_the_written_name(name, target):
    r = q.transpile(f"SELECT {name}(n, n > 1) FROM t", "clickhouse", target)
    assert not r["success"] and r["error"].startswith(f"Unsupported: {name} "), r
