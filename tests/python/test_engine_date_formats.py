"""Date and time patterns proved on the engines, element by element: every element of the pattern table
(src/sql/time_formats.def) in each notation's spellings, in the format call of each dialect that writes the
notation, over edge timestamps; the parse calls over the texts they read; and T-SQL's CONVERT styles. Each probe's
translation to each engine gives the source's value (from the source engine, or as the dialect documents it
where no engine runs it), or is refused by name where the target cannot compute the element."""
import collections

import pytest

import quorlane_core as q
from engines import date_formats
from engines.cases import ENGINES
from engines.probes import describe, evaluate

MATRICES = {
    "elements": date_formats.probes,
    "reading": date_formats.parse_probes,
    "styles": date_formats.style_probes,
}


def _refusal_expected(matrix, probe, target):
    """What no target computes: the ISO 8601 styles of a timestamp past its whole seconds. What SQLite cannot compute: MySQL's week of four days, and reading names or 12-hour clocks; and
    PostgreSQL's readers, which fail on a text that is no date, for a safe reader of a computed text. Every
    other probe must give the source's value."""
    if matrix == "styles" and date_formats.style_refused(probe.id):
        return True
    unread = any(e in probe.id for e in ("{MonthShort}", "{Hour12}", "{AmPm}"))
    if target == "postgres":
        return (matrix == "reading" and " safe " in probe.id and not probe.id.endswith("#null")
                and (probe.id.endswith("c") or unread))
    if target != "sqlite":
        return False
    if matrix == "elements":
        return probe.id.split(":")[1] == "WeekMondayFour"
    return matrix == "reading" and unread and not probe.id.endswith("#null")


@pytest.fixture(scope="module")
def outcomes(engine_servers):
    databases = {}

    def database(dialect):
        if dialect not in databases:
            databases[dialect] = engine_servers.get(dialect).database("date_formats")
            databases[dialect].reset()
        return databases[dialect]

    return {name: evaluate(database, q.transpile, make()) for name, make in MATRICES.items()}


@pytest.mark.parametrize("target", ENGINES)
@pytest.mark.parametrize("matrix", list(MATRICES))
def test_patterns_keep_their_values(outcomes, matrix, target):
    faults = []
    for o in outcomes[matrix]:
        if o.target != target:
            continue
        expected = _refusal_expected(matrix, o.probe, target)
        if o.status == "passed" and not expected:
            continue
        if o.status == "refused" and expected and o.detail.startswith("Unsupported: ") and "of " in o.detail:
            continue
        faults.append(describe(o) + ("\n    (a refusal was expected)" if expected else ""))
    assert not faults, f"{len(faults)} probes differ:\n" + "\n".join(faults[:40])


def test_every_element_and_notation_is_probed(outcomes):
    table = date_formats.read_table()
    probed = collections.defaultdict(set)
    for o in outcomes["elements"]:
        probed[o.probe.id.split(":")[1]].add(o.probe.source)
    for element, cells in table.items():
        if element in date_formats.NOT_IN_MATRIX:
            continue
        sources = {d for n, spellings in cells.items() if spellings for d, _ in date_formats.SOURCES[n]}
        assert probed[element] == sources, element
