"""Every example in the README and in docs/ runs and shows the output it claims."""
import doctest
import pathlib
import re

import pytest

import quorlane_core

ROOT = pathlib.Path(__file__).resolve().parents[2]
PAGES = [ROOT / "README.md"] + sorted((ROOT / "docs").rglob("*.md"))
FLAGS = doctest.ELLIPSIS | doctest.NORMALIZE_WHITESPACE


@pytest.mark.parametrize("page", PAGES, ids=[str(p.relative_to(ROOT)) for p in PAGES])
def test_examples_hold(page, monkeypatch):
    # The examples name files from the top of the tree, as a reader there would.
    monkeypatch.chdir(ROOT)
    monkeypatch.setenv("QUORLANE_TELEMETRY", "0")
    # A fence line ends an example's output as a blank line would.
    text = re.sub(r"(?m)^```.*$", "", page.read_text(encoding="utf-8"))
    test = doctest.DocTestParser().get_doctest(text, {}, str(page), str(page), 0)
    runner = doctest.DocTestRunner(optionflags=FLAGS)
    out = []
    try:
        runner.run(test, out=out.append)
    finally:
        # The telemetry page configures the process; the tests after it start from nothing.
        quorlane_core._reset_sdk()
    assert runner.failures == 0, "".join(out)
