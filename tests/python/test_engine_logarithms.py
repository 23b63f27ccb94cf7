"""LOG, LN and LOG10 from every dialect whose list has them, into each engine. The meanings are written by
hand from each dialect's documentation: whether LOG(x) is the natural or the common logarithm, and whether
LOG(a, b) takes the value or the base first. The arities come from the dialects' lists, so a dialect whose
list gains or loses a form of LOG is probed (or must be given a meaning here) without a new case."""
import math

import pytest

import quorlane_core as q
from engines import ENGINES
from engines.functions import vocabularies

E, TEN = "e", "10"
# dialect: (base of LOG(x), LOG(a, b) reads a as the value)
DOCUMENTED = {
    "mysql": (E, False), "tidb": (E, False), "singlestore": (E, False), "starrocks": (E, False),
    "bigquery": (E, True), "tsql": (E, True), "fabric": (E, True),
    "spark": (E, False), "databricks": (E, False), "clickhouse": (E, None), "drill": (E, False),
    "dremio": (E, False),
    "postgres": (TEN, False), "cockroachdb": (TEN, False), "materialize": (TEN, False),
    "risingwave": (TEN, False), "redshift": (TEN, None), "duckdb": (TEN, False), "sqlite": (TEN, False),
    "datafusion": (TEN, False), "teradata": (TEN, None), "tableau": (TEN, True),
    "hive": (None, False), "snowflake": (None, False), "oracle": (None, False), "exasol": (None, False),
    "trino": (None, False), "presto": (None, False), "athena": (None, False), "dune": (None, False),
}
# Lists with LOG whose one-argument meaning the documentation leaves unclear here: not probed.
UNSETTLED = {"generic", "doris"}

VOCABULARIES = vocabularies()
LOG_DIALECTS = sorted(d for d, v in VOCABULARIES.items() if "LOG" in v)


def calls(dialect):
    """(call text, value) for each form the dialect's list has."""
    v = VOCABULARIES[dialect]
    one, value_first = DOCUMENTED[dialect]
    _, lo, hi, _ = v["LOG"]
    out = []
    if lo == 1:
        out.append(("LOG(8)", math.log(8) if one == E else math.log10(8)))
    if hi == 2:
        out.append(("LOG(2, 8)", math.log(2, 8) if value_first else math.log(8, 2)))
    if "LN" in v:
        out.append(("LN(8)", math.log(8)))
    if "LOG10" in v:
        out.append(("LOG10(8)", math.log10(8)))
    return out


def test_every_list_with_log_has_a_documented_meaning():
    """A dialect's list that reads LOG with one argument has a base for it, with two an order."""
    for d in LOG_DIALECTS:
        if d in UNSETTLED:
            continue
        assert d in DOCUMENTED, d
        one, value_first = DOCUMENTED[d]
        _, lo, hi, _ = VOCABULARIES[d]["LOG"]
        assert (lo == 1) == (one is not None), d
        assert (hi == 2) == (value_first is not None), d


CASES = [(d, text, want) for d in LOG_DIALECTS if d not in UNSETTLED for text, want in calls(d)]


@pytest.mark.parametrize("target", ENGINES)
@pytest.mark.parametrize("source, text, want", CASES, ids=[f"{d}:{t}" for d, t, _ in CASES])
def test_logarithm_keeps_its_base(engine_servers, source, text, want, target):
    r = q.transpile(f"SELECT {text} AS v", source, target)
    assert r["success"], r["error"]
    out = ";\n".join(r["transpiled_sql"])
    [(value,)] = engine_servers.get(target).database("logarithms").run(out)
    assert float(value) == pytest.approx(want, rel=1e-9), f"{source}: {text} -> {out}"
