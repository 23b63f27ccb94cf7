"""A text the module writes reads back in its own dialect and formats to itself: every case of the engine
corpus, transpiled to every dialect. The texts that do not hold today are listed, with why, in
engines/cases/expected_roundtrip.tsv (`manage.py refresh` rewrites it); each one fails the run when it starts to
hold or fails for another reason, and every other text must hold. No engine is needed."""
import pytest

import quorlane_core as q
from engines.cases import load_all
from engines.roundtrip import DIALECTS, failures, load_expected

CASES = load_all()
EXPECTED = load_expected()


@pytest.mark.parametrize("dialect", DIALECTS)
def test_written_texts_read_back(dialect):
    found = failures(CASES, dialect, q)
    expected = {case_id: why for (case_id, d), why in EXPECTED.items() if d == dialect}
    new = {k: v for k, v in found.items() if expected.get(k) != v}
    mended = sorted(k for k in expected if k not in found)
    lines = [f"{k}: {v}" for k, v in sorted(new.items())]
    lines += [f"{k}: holds now, `manage.py refresh` removes it" for k in mended]
    assert not lines, f"{len(lines)} written texts in {dialect}:\n" + "\n".join(lines[:40])


def test_recorded_texts_name_existing_cases():
    ids = {c.id for c in CASES}
    stale = [k for k in EXPECTED if k[0] not in ids or k[1] not in DIALECTS]
    assert not stale, f"expected_roundtrip.tsv names cases or dialects that do not exist: {stale}"
