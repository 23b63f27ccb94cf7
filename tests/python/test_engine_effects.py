"""Statements that change data, proved by their effect: each effect case runs on a fresh copy of the seeded schema
as written and as format_sql writes it back, and a check query must read the same rows afterwards. The cases are
[[effect]] blocks in engines/cases/; what fails today is recorded in cases/expected_effects.tsv."""
import pytest

import quorlane_core as q
from engines.effects import EffectHarness, load_effects, load_expected_effects
from engines.harness import CheckFailure

EFFECTS = load_effects()
EXPECTED = load_expected_effects()


class StillFailing(AssertionError):
    """The recorded failure, for the same reason."""


@pytest.fixture(scope="session")
def effect_harness(engine_servers):
    return EffectHarness(engine_servers)


def _effects():
    for case in EFFECTS:
        marks = []
        if case.test_id in EXPECTED:
            marks.append(pytest.mark.xfail(strict=True, raises=StillFailing, reason=EXPECTED[case.test_id]))
        yield pytest.param(case, id=case.test_id, marks=marks)


@pytest.mark.parametrize("case", list(_effects()))
def test_effect(effect_harness, case):
    expected = EXPECTED.get(case.test_id)
    try:
        effect_harness.check(case, q.format_sql, q.transpile)
    except CheckFailure as e:
        if expected is not None and e.stage != "reference" and e.reason == expected:
            raise StillFailing(str(e)) from None
        if expected is not None:
            pytest.fail(f"expected to fail because {expected!r}, but fails because {e.reason!r}; "
                        f"`manage.py refresh` records the new reason\n{e}", pytrace=False)
        pytest.fail(str(e), pytrace=False)


def test_recorded_effect_failures_name_existing_cases():
    ids = {c.test_id for c in EFFECTS}
    stale = [k for k in EXPECTED if k not in ids]
    assert not stale, f"expected_effects.tsv names effect cases that do not exist: {stale}"


def test_effects_cover_each_statement_on_both_engines():
    for verb in ("INSERT", "UPDATE", "DELETE"):
        for engine in ("postgres", "sqlite"):
            assert any(c.sql.lstrip().upper().startswith(verb) and c.dialect == engine for c in EFFECTS), (verb, engine)
    assert any(c.sql.upper().startswith("MERGE") and c.dialect == "postgres" for c in EFFECTS)
