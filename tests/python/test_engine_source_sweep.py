"""Everyday analytic queries of the sources no engine here runs (engines/source_sweep.py, with the rows each
source documents), translated into every engine target: each gives the source's rows there, or is refused
by name. A translation whose text the engine refuses, or that gives other rows, fails."""
import pytest

import quorlane_core as q
from engines import ENGINES
from engines.rows import same_row
from engines.source_sweep import CASES, SETUP, query

# Translations that still give other rows, each with what it waits on: (source, target, the case's text).
_WAITS = {
    ("oracle", "mysql", "TO_CHAR(d + 1, 'YYYY-MM-DD')"): "a date plus a number of days into MariaDB's + of numbers",
    ("oracle", "sqlite", "TO_CHAR(d + 1, 'YYYY-MM-DD')"): "a date plus a number of days into SQLite's + of numbers",
    **{("oracle", t, "REPLACE(name, 'b', NULL)"): "Oracle's REPLACE with a NULL replacement removes the search"
       for t in ("postgres", "mysql", "sqlite", "duckdb")},
}

PARAMS = []
for _source, _cases in CASES.items():
    for _case in _cases:
        for _target in ENGINES:
            _wait = _WAITS.get((_source, _target, _case[0]))
            _marks = [pytest.mark.xfail(strict=True, reason=f"issue 88: {_wait}")] if _wait else []
            PARAMS.append(pytest.param(_source, _case, _target, marks=_marks, id=f"{_source}>{_target}:{_case[0][:60]}"))


@pytest.fixture(scope="module")
def sweep_databases(engine_servers):
    out = {}
    for target in ENGINES:
        db = engine_servers.get(target).database("source_sweep")
        db.reset()
        db.script(SETUP)
        out[target] = db
    return out


@pytest.mark.parametrize("source, case, target", PARAMS)
def test_a_sources_everyday_query_gives_its_rows_or_is_refused_by_name(sweep_databases, source, case, target):
    sql, want = query(case)
    r = q.transpile(sql, source, target)
    if not r.get("success"):
        assert (r.get("error") or "").startswith("Unsupported: "), r.get("error")
        return
    text = ";\n".join(r["transpiled_sql"])
    rows = sweep_databases[target].run(text)
    assert len(rows) == len(want) and all(same_row(tuple(a), tuple(b)) for a, b in zip(rows, want)), \
        f"{text}\n gives {rows!r}\n the source's {want!r}"
