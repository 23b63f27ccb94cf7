"""Every builtin of every dialect's list (src/sql/vocabulary/), called with NULL arguments of a count it takes,
translated into each engine dialect: the translation is refused by name, or it runs on the engine as a call
the engine has, and a refusal names the probe's call. A translation reported as a success whose call the engine
does not know fails here, as does a refusal naming only what a rewrite wrote in its place, unless
engines/cases/expected_function_names.tsv names it with the issue it waits on (strictly: a line whose call
now runs or is refused fails until it is removed).

The probes of one source and target go to the engine in batches (engines/functions.py). A dialect's own text
written back into it is not probed: its list is the engine's own."""
import collections
import os
import re

import pytest

import quorlane_core as q
from engines import ENGINES
from engines.cases import CASES_DIR
from engines.functions import (NILADIC, missing_call, names_a_call_of, probes as vocabulary_probes, run_batch,
                               translated_expression, vocabularies)

VOCABULARIES = vocabularies()
SOURCES = sorted(d for d in VOCABULARIES if d != "generic")
EXPECTED_FILE = os.path.join(CASES_DIR, "expected_function_names.tsv")

def expected_failures():
    out = {}
    with open(EXPECTED_FILE, encoding="utf-8") as f:
        for line in f:
            if line.strip() and not line.startswith("#"):
                source, target, name, reason = line.rstrip("\n").split("\t")
                out[(source, target, name.upper())] = reason
    return out


EXPECTED = expected_failures()


# The engines' words for a name they read as a column: a call written without parentheses that the
# engine takes for a column is no call it has.
_COLUMN = {"postgres": re.compile(r'column "([^"]+)" does not exist'),
           "mysql": re.compile(r"Unknown column '([^']+)'"),
           "sqlite": re.compile(r"no such column: (\S+)"),
           "duckdb": re.compile(r'Referenced column "([^"]+)" (?:was )?not found')}


# Bare names some sources read as a column and others as the call: the probe cannot tell which.
READ_EITHER_WAY = {"user"}


def read_as_column(target, message, name):
    m = _COLUMN[target].search(message)
    return (bool(m) and name.lower() in NILADIC and name.lower() not in READ_EITHER_WAY
            and m.group(1).lower() == name.lower())


def outcome(engine_servers, source, target):
    """The names whose translation ran, was refused, failed otherwise, or reached the engine as a call it has
    not got, with the evidence of each failure."""
    engine = engine_servers.get(target).database("function_names")
    counts = collections.Counter()
    failures = {}
    ran = []
    for name, sql in vocabulary_probes(VOCABULARIES, source):
        status, text = translated_expression(q, sql, source, target)
        if status == "ok":
            ran.append((name, sql, text))
        else:
            counts[status] += 1
            if status == "error" and not text.startswith(("Parse error", "Syntax error", "Tokenization error")):
                failures[name.upper()] = f"{sql} -> transpiling fails otherwise than by name: {text}"
            elif status == "refused" and not names_a_call_of(text, sql):
                failures[name.upper()] = f"{sql} -> refused by a name it does not call: {text}"
    values = run_batch(engine, [text for _, _, text in ran])
    for (name, sql, text), value in zip(ran, values):
        message = getattr(value, "message", None)
        if message is not None and (missing_call(target, message, VOCABULARIES[target]) or
                                    read_as_column(target, message, name)):
            failures[name.upper()] = f"{sql} -> {text}: {message.splitlines()[0]}"
            counts["missing"] += 1
        else:
            counts["ran"] += 1
    return counts, failures


@pytest.mark.parametrize("target", ENGINES)
@pytest.mark.parametrize("source", SOURCES)
def test_every_builtin_runs_or_is_refused_by_name(engine_servers, source, target):
    if source == target:
        pytest.skip("a dialect's own calls written back into it")
    counts, failures = outcome(engine_servers, source, target)
    expected = {name for (s, t, name) in EXPECTED if (s, t) == (source, target)}
    unexpected = {name: why for name, why in failures.items() if name not in expected}
    assert not unexpected, (f"{len(unexpected)} of {sum(counts.values())} {source} builtins reach {target} as "
                            "calls it has not got:\n" + "\n".join(f"{n}: {w}" for n, w in sorted(unexpected.items())[:80]))
    mended = sorted(expected - set(failures))
    assert not mended, (f"expected_function_names.tsv says these {source} builtins fail in {target}, and they no "
                        f"longer do; remove their lines: {mended}")
