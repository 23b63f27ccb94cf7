"""The call forms (src/sql/pipeline/transforms/call_forms.def) on the engines: every row's probes, written with
each name of the row a source dialect's list has, translated from that source into each engine target, give
the value the source documents (engines/call_forms.py). A target that has the call keeps it; one that lacks
it takes the row's form, or refuses the call by name where the form needs what the target lacks (REFUSED).
Where the source is an engine, the probes run on it as written first, which checks the hand-written values.

The probes of one source and target go to the engine in one query (engines/functions.py)."""
import pytest

import quorlane_core as q
from engines import ENGINES
from engines.call_forms import PROBES, REFUSED, probe_sql, rows
from engines.functions import run_batch, translated_expression, vocabularies
from engines.rows import same_value

ROWS = rows()
VOCABULARIES = vocabularies()


def spellings(row, source):
    """The row's names the source's list has, as the list spells them."""
    listed = VOCABULARIES[source]
    return sorted({listed[n.upper()][0] for n in row.names if n.upper() in listed})


def probes(source):
    """(row, spelling, expression, value) of every row the source has."""
    out = []
    for row in ROWS:
        if row.sources and source not in row.sources:
            continue
        for name in spellings(row, source):
            for args, value in PROBES[row.name]:
                out.append((row, name, probe_sql(name, args), value))
    return out


SOURCES = sorted(s for s in VOCABULARIES if s != "generic" and probes(s))


def same(value, expected):
    if expected is None or value is None:
        return value is None and expected is None
    return same_value(value, expected)


def test_every_row_has_probes_and_a_source():
    assert {r.name for r in ROWS} == set(PROBES)
    sourced = {row.name for s in SOURCES for row, _, _, _ in probes(s)}
    assert sourced == set(PROBES), f"rows no source dialect's list names: {set(PROBES) - sourced}"


@pytest.mark.parametrize("source", [s for s in SOURCES if s in ENGINES])
def test_the_values_are_the_source_engines(engine_servers, source):
    cases = probes(source)
    values = run_batch(engine_servers.get(source).database("call_forms"), [sql for _, _, sql, _ in cases])
    wrong = [f"{sql}: {value!r}, written {expected!r}" for (_, _, sql, expected), value in zip(cases, values)
             if not same(value, expected)]
    assert not wrong, "\n".join(wrong)


@pytest.mark.parametrize("target", ENGINES)
@pytest.mark.parametrize("source", SOURCES)
def test_each_row_gives_the_sources_value(engine_servers, source, target):
    if source == target:
        pytest.skip("a dialect's own calls written back into it")
    cases = probes(source)
    failures = []
    ran = []
    for row, name, sql, expected in cases:
        status, text = translated_expression(q, f"SELECT {sql} AS p", source, target)
        refused = target in REFUSED.get(row.name, ())
        if status == "ok" and not refused:
            ran.append((sql, text, expected))
        elif status == "refused" and refused and text.upper().startswith(f"UNSUPPORTED: {name.upper()} "):
            continue
        elif refused:
            failures.append(f"{sql}: refused by name on {target}, as it lacks what the form needs; given {status}: {text}")
        else:
            failures.append(f"{sql}: {text}")
    values = run_batch(engine_servers.get(target).database("call_forms"), [text for _, text, _ in ran])
    for (sql, text, expected), value in zip(ran, values):
        if not same(value, expected):
            failures.append(f"{sql} -> {text}: {value!r}, the source's {expected!r}")
    assert not failures, f"{len(failures)} of {len(cases)} probes:\n" + "\n".join(failures)
