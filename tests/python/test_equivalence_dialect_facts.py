"""The dialect facts check_equivalence's rewrites rest on, as each engine here behaves, and the verdicts they allow.

The facts are read from the dialect settings dump (tests/cpp/generator/settings/<dialect>.txt, written from the
dialect semantics table): what GREATEST and LEAST make of a NULL argument (extreme_nulls), whether LIKE
compares characters as = does (like_case), and whether = ignores blanks at a text's end, where LIKE does not
(equality_ignores_trailing_blanks). Each engine answers one batched probe of both; a pair whose rewrite
the fact allows is then asked in that dialect and run on that engine, so a fact the engine contradicts shows
both as a wrong probe and as a verdict the rows refute."""
import json
import pathlib

import pytest

import quorlane_core as q

SETTINGS = pathlib.Path(__file__).parent.parent / "cpp/generator/settings"
# dialect -> (its settings file, how the engine writes GREATEST of two values)
ENGINES = {
    "postgres": ("postgresql", "GREATEST({}, {})"),
    "duckdb": ("duckdb", "GREATEST({}, {})"),
    "mysql": ("mysql", "GREATEST({}, {})"),
    "sqlite": ("sqlite", "max({}, {})"),
}


FACTS = ("extreme_nulls", "like_case", "equality_ignores_trailing_blanks")


def facts(dialect):
    lines = (SETTINGS / f"{ENGINES[dialect][0]}.txt").read_text().splitlines()
    pairs = dict(line.split(" = ", 1) for line in lines if " = " in line)
    return tuple(pairs[f] for f in FACTS)


SCHEMA = q.Schema.from_json(json.dumps({"tables": {"t": {"primary_key": ["id"], "columns": [
    {"name": "id", "type": "INTEGER", "nullable": False}, {"name": "d", "type": "INTEGER"},
    {"name": "s", "type": "VARCHAR(10)"}]}}}))
ROWS = [(1, None, "Ab"), (2, 3, "ab"), (3, 9, None), (4, 5, "xb"), (5, 1, "ab ")]

# (the rewrite, the facts it needs, query A, query B)
PAIRS = [
    ("greatest-as-case", {"extreme_nulls": "Skipped"}, "SELECT id, {greatest} AS g FROM t",
     "SELECT id, CASE WHEN d > 4 THEN d ELSE 4 END AS g FROM t"),
    ("prefix-as-like", {"like_case": "AsEquality"}, "SELECT id FROM t WHERE s LIKE 'ab%'",
     "SELECT id FROM t WHERE substr(s, 1, 2) = 'ab'"),
    ("plain-like-as-equality", {"like_case": "AsEquality", "equality_ignores_trailing_blanks": "false"},
     "SELECT id FROM t WHERE s LIKE 'ab'", "SELECT id FROM t WHERE s = 'ab'"),
]


@pytest.mark.parametrize("dialect", list(ENGINES))
def test_engine_behaves_as_its_facts_say(scratch_engine, dialect):
    extreme_nulls, like_case, blanks = facts(dialect)
    greatest = ENGINES[dialect][1].format("CAST(NULL AS INTEGER)", "1")
    (got_greatest, like, equal, padded, padded_like), = scratch_engine(dialect).run(
        f"SELECT {greatest}, CASE WHEN 'Ab' LIKE 'ab' THEN 1 ELSE 0 END, CASE WHEN 'Ab' = 'ab' THEN 1 ELSE 0 END, "
        "CASE WHEN 'ab ' = 'ab' THEN 1 ELSE 0 END, CASE WHEN 'ab ' LIKE 'ab' THEN 1 ELSE 0 END")
    assert {"Skipped": 1, "Propagated": None}[extreme_nulls] == got_greatest
    assert (padded, padded_like) == ((1, 0) if blanks == "true" else (0, 0))
    assert like_case in ("AsEquality", "FoldsAscii")
    assert (like == equal) == (like_case == "AsEquality") and (like_case != "FoldsAscii" or (like, equal) == (1, 0))


@pytest.mark.parametrize("dialect", list(ENGINES))
@pytest.mark.parametrize("rewrite,needs,a,b", PAIRS, ids=[p[0] for p in PAIRS])
def test_rewrite_recognised_only_where_the_fact_holds(scratch_engine, dialect, rewrite, needs, a, b):
    held = all(dict(zip(FACTS, facts(dialect)))[f] == v for f, v in needs.items())
    a = a.format(greatest=ENGINES[dialect][1].format("d", "4"))
    verdict = q.check_equivalence(a, b, SCHEMA, dialect)
    engine = scratch_engine(dialect)
    engine.script("CREATE TABLE t (id INTEGER NOT NULL PRIMARY KEY, d INTEGER, s VARCHAR(10))")
    engine.script("INSERT INTO t VALUES " + ", ".join(
        "(" + ", ".join("NULL" if v is None else repr(v) for v in r) + ")" for r in ROWS))
    same = sorted(engine.run(a), key=repr) == sorted(engine.run(b), key=repr)
    assert same == held, f"{dialect}: the rows {'agree' if same else 'differ'} where the facts are not {needs}"
    if not same:
        assert not verdict["equivalent"]
    elif dialect != "sqlite":  # its max() is no GREATEST to the planner
        assert verdict["equivalent"], verdict
