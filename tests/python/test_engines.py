"""Translations proved by running them: each case's reference rows come from real engines (the source
engine, several engines agreeing on a portable query, or a hand-written equivalent), and its translation to
every target must give the same rows on the target's engine. The cases are data in engines/cases/; the
README says how to add one."""
import pytest

import quorlane_core as q
from engines.cases import ENGINES, load_all, load_allowed, load_expected_failures
from engines.harness import CheckFailure

CASES = load_all()
EXPECTED = load_expected_failures()
ALLOWED = load_allowed()


class StillFailing(AssertionError):
    """The recorded failure, for the same reason: the only failure an expected-to-fail case may show."""


def _translations():
    for case in CASES:
        for target in case.targets:
            key = (case.id, target)
            marks = []
            if key in ALLOWED:
                marks.append(pytest.mark.skip(reason=f"differs by design: {ALLOWED[key]}"))
            elif key in EXPECTED:
                marks.append(pytest.mark.xfail(strict=True, raises=StillFailing, reason=EXPECTED[key]))
            yield pytest.param(case, target, id=f"{case.id}->{target}", marks=marks)


@pytest.mark.parametrize("case, target", list(_translations()))
def test_translation(engine_harness, case, target):
    expected = EXPECTED.get((case.id, target))
    try:
        engine_harness.check(case, target, q.transpile)
    except CheckFailure as e:
        if expected is not None and e.stage != "reference" and e.reason == expected:
            raise StillFailing(str(e)) from None
        if expected is not None:
            pytest.fail(f"expected to fail because {expected!r}, but fails because {e.reason!r}; "
                        f"`manage.py refresh` records the new reason\n{e}", pytrace=False)
        pytest.fail(str(e), pytrace=False)


def test_recorded_failures_and_allowances_name_existing_translations():
    targets = {c.id: set(c.targets) for c in CASES}
    for name, table in (("expected_failures.tsv", EXPECTED), ("allowed.toml", ALLOWED)):
        stale = [k for k in table if k[1] not in targets.get(k[0], ())]
        assert not stale, f"{name} names translations that no case has: {stale}"
    assert not set(EXPECTED) & set(ALLOWED), "a translation is both expected to fail and allowed to differ"


def test_corpus_reaches_every_engine():
    sources = {c.source for c in CASES}
    assert {"generic", "postgres", "mysql", "sqlite", "duckdb"} <= sources
    for target in ENGINES:
        assert sum(1 for c in CASES if target in c.targets and c.origin == "generated.jsonl") >= 300
