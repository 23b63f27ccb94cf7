"""A quoted name is a column in every dialect, even when the bare word is a call written without parentheses
(CURRENT_DATE, LOCALTIME, CURRENT_USER, ...): translated into each engine target, from each source, it stays the
column. The names are the parser's list of such calls (src/sql/function_registry_rows.inc) with the standard's.
The value is the derived table's own, so it needs no source engine; where the source is an engine the probes
run on it as written too."""
import os
import re

import pytest

import quorlane_core as q
from engines import ENGINES
from engines.functions import NILADIC, ROOT, run_batch, translated_expression


def _no_paren_names():
    with open(os.path.join(ROOT, "src", "sql", "function_registry_rows.inc"), encoding="utf-8") as f:
        text = f.read()
    body = re.search(r"kNoParenNames\[\] = \{(.*?)\};", text, re.S).group(1)
    return {n.lower() for n in re.findall(r'"([A-Za-z_]+)"', body)}


NAMES = sorted(_no_paren_names() | NILADIC)
# How each source quotes a name.
QUOTES = {"postgres": '"{}"', "duckdb": '"{}"', "sqlite": '"{}"', "mysql": "`{}`", "tsql": "[{}]",
          "snowflake": '"{}"', "bigquery": "`{}`", "clickhouse": '"{}"', "spark": "`{}`", "trino": '"{}"'}


def probe(source, name, value):
    """The quoted name read in a select list and a WHERE, as a scalar subquery over a derived table."""
    n = QUOTES[source].format(name)
    return f"(SELECT {n} + 0 FROM (SELECT {value} AS {n}) AS v WHERE {n} = {value})"


def cases(source):
    return [(name, probe(source, name, 10 + i), 10 + i) for i, name in enumerate(NAMES)]


@pytest.mark.parametrize("source", [s for s in QUOTES if s in ENGINES])
def test_the_probes_run_on_the_source(engine_servers, source):
    probes = cases(source)
    values = run_batch(engine_servers.get(source).database("quoted_calls"), [sql for _, sql, _ in probes])
    wrong = [f"{sql}: {value!r}" for (_, sql, expected), value in zip(probes, values) if value != expected]
    assert not wrong, "\n".join(wrong)


@pytest.mark.parametrize("target", ENGINES)
@pytest.mark.parametrize("source", sorted(QUOTES))
def test_a_quoted_call_name_stays_a_column(engine_servers, source, target):
    probes = cases(source)
    failures, ran = [], []
    for name, sql, expected in probes:
        status, text = translated_expression(q, f"SELECT {sql} AS p", source, target)
        if status != "ok":
            failures.append(f"{sql}: {status}: {text}")
        else:
            ran.append((sql, text, expected))
    values = run_batch(engine_servers.get(target).database("quoted_calls"), [text for _, text, _ in ran])
    failures += [f"{sql} -> {text}: {value!r}" for (sql, text, expected), value in zip(ran, values) if value != expected]
    assert not failures, "\n".join(failures)
