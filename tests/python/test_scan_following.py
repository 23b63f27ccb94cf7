"""The statement's kind scan kept up to date across the walks that change a statement: with
QUORLANE_CHECK_SCANS set, every scan that followed a walk is compared with a fresh scan of what the
walk gave. Run over the engine corpus on every main road, no followed scan may miss what a fresh
one finds."""
import os
import pathlib
import re
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent

ROADS_SCRIPT = r"""
import sys
sys.path.insert(0, sys.argv[1])
import quorlane_core as q
from engines import cases
targets = ["postgres", "mysql", "sqlite", "duckdb", "tsql", "snowflake", "bigquery", "spark"]
for case in cases.load_all():
    for target in sorted(set(targets) | {case.source}):
        q.transpile(case.sql, case.source, target)
"""


def test_followed_scans_find_what_fresh_scans_find_on_the_engine_corpus():
    env = dict(os.environ, QUORLANE_CHECK_SCANS="1")
    out = subprocess.run([sys.executable, "-c", ROADS_SCRIPT, str(ROOT)],
                         capture_output=True, text=True, env=env, timeout=600)
    assert out.returncode == 0, out.stderr[-2000:]
    counts = re.findall(r"quorlane: (\d+) followed kind scans checked, (\d+) missed", out.stderr)
    assert counts, out.stderr[-2000:]
    checked, missed = map(int, counts[-1])
    assert missed == 0, out.stderr[-2000:]
    assert checked > 1000
