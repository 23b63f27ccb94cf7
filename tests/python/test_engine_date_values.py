"""Date and time values proved on the engines, row by row: each row of engines/date_values.py (days added and
taken, a date less a date, the time of day under steps, differences by unit and counting rule, month steps and
month ends, truncation and week starts, part numbering, names, construction, safe casts) over edge dates and
times, and columns of them whose type no text shows, to each engine target. Each probe gives the source's value, or is refused by name; the rows that still
give other values on a target are listed, with the issue they wait on, in cases/date_values_pending.tsv."""
import collections

import pytest

import quorlane_core as q
from engines import date_values
from engines.cases import ENGINES
from engines.probes import describe, evaluate

PENDING = date_values.read_pending()
TYPE_PENDING = date_values.read_pending(date_values.TYPE_PENDING)


@pytest.fixture(scope="module")
def outcomes(engine_servers):
    databases = {}

    def database(dialect):
        if dialect not in databases:
            databases[dialect] = engine_servers.get(dialect).database("date_values")
            databases[dialect].reset()
            date_values.fill_columns(databases[dialect], dialect)
        return databases[dialect]

    return evaluate(database, q.transpile, date_values.probes())


FAMILIES = sorted({r[0] for r in date_values.ROWS})


@pytest.mark.parametrize("target", ENGINES)
@pytest.mark.parametrize("family", FAMILIES)
def test_dates_keep_their_values(outcomes, family, target):
    faults, failing = [], set()
    for o in outcomes:
        if o.target != target or not o.probe.id.startswith(family + ":"):
            continue
        if o.status == "passed" or date_values.is_named_refusal(o):
            continue
        failing.add(date_values.group_of(o))
        if date_values.group_of(o) not in PENDING:
            faults.append(describe(o))
    mended = [k for k in PENDING if k[1] == target and k[0].startswith(family + ":") and k not in failing]
    assert not faults, f"{len(faults)} probes differ:\n" + "\n".join(faults[:40])
    assert not mended, f"rows that now keep their values (write the pending table again): {mended}"


@pytest.mark.parametrize("target", ENGINES)
def test_dates_stay_dates(outcomes, target):
    """Where the source gives a DATE the target gives one too, not a midnight timestamp (nor SQLite's text of
    one): the values compare alike, so only the types tell."""
    widened = {}
    for o in outcomes:
        if o.target == target and date_values.widened(o):
            widened.setdefault(date_values.group_of(o), describe(o) + f"\n    gives {o.value!r}")
    faults = [d for k, d in widened.items() if k not in TYPE_PENDING]
    mended = [k for k in TYPE_PENDING if k[1] == target and k not in widened]
    assert not faults, f"{len(faults)} rows widen a date:\n" + "\n".join(faults[:40])
    assert not mended, f"rows that now keep their dates (write the pending tables again): {mended}"


def test_every_family_reaches_every_engine_and_sources_without_one(outcomes):
    reached = collections.defaultdict(set)
    for o in outcomes:
        reached[o.probe.id.split(":")[0]].add(o.target)
    assert all(reached[f] == set(ENGINES) for f in FAMILIES), reached
    hand = {r[2] for r in date_values.ROWS if r[2] not in ENGINES}
    assert {"oracle", "snowflake", "tsql", "bigquery", "spark", "redshift"} <= hand
