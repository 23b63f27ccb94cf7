"""CREATE TABLE proved by the catalogue: each catalogue case creates tables on its source's engine as written and on
each target's engine as transpiled, and the engines' catalogues must describe the same tables. The cases are
[[catalogue]] blocks in engines/cases/; what fails today is recorded in cases/expected_catalogues.tsv."""
import pytest

import quorlane_core as q
from engines.catalogue import CatalogueHarness, load_catalogue_cases, load_expected_catalogues

CASES = load_catalogue_cases()
EXPECTED = load_expected_catalogues()


class StillFailing(AssertionError):
    """The recorded failure, for the same reason."""


@pytest.fixture(scope="session")
def catalogue_harness(engine_servers):
    return CatalogueHarness(engine_servers)


def _cases():
    for case in CASES:
        marks = []
        if case.test_id in EXPECTED:
            marks.append(pytest.mark.xfail(strict=True, raises=StillFailing, reason=EXPECTED[case.test_id]))
        yield pytest.param(case, id=case.test_id, marks=marks)


@pytest.mark.parametrize("case", list(_cases()))
def test_catalogue(catalogue_harness, case):
    expected = EXPECTED.get(case.test_id)
    try:
        catalogue_harness.check(case, q.transpile)
    except AssertionError as e:
        stage, reason = getattr(e, "stage", None), getattr(e, "reason", None)
        if expected is not None and stage != "reference" and reason == expected:
            raise StillFailing(str(e)) from None
        if expected is not None:
            pytest.fail(f"expected to fail because {expected!r}, but fails because {reason!r}; "
                        f"`manage.py refresh` records the new reason\n{e}", pytrace=False)
        pytest.fail(str(e), pytrace=False)


def test_recorded_catalogue_failures_name_existing_cases():
    ids = {c.test_id for c in CASES}
    stale = [k for k in EXPECTED if k not in ids]
    assert not stale, f"expected_catalogues.tsv names catalogue cases that do not exist: {stale}"


def test_catalogue_cases_cover_each_engine_as_source_and_target():
    for engine in ("postgres", "mysql", "sqlite"):
        assert any(c.source == engine for c in CASES), engine
        assert any(c.target == engine for c in CASES), engine
