"""lint next to a real peer, sqlfluff (Debian's package), on the same files: the 22 TPC-H queries
and a corpus of realistic faulty queries (tests/fixtures/lint). Each fault class names the codes
by which either tool reports it. For every class both tools claim, lint must report it wherever
the file holds it (by its "-- faults:" line) and wherever sqlfluff reports it, save the cases
listed below with the reason lint's rule does not cover them. Run alone, the module prints the
table of which classes each tool finds:

    PYTHONPATH=build/python /usr/bin/python3 tests/python/test_lint_peer.py
"""
import json
import pathlib
import shutil
import subprocess

import pytest

import quorlane_core as q

ROOT = pathlib.Path(__file__).resolve().parents[2]
CORPUS = sorted((ROOT / "tests" / "fixtures" / "lint").glob("*.sql"))
TPCH = sorted((ROOT / "bench" / "corpus" / "tpch").glob("*.sql"))

# class: (lint codes, sqlfluff codes); an empty tuple means the tool has no rule for it.
CLASSES = {
    "select_star": (("L001", "L019"), ("L044",)),
    "null_comparison": (("L009",), ("L049",)),
    "union_without_all": (("L017",), ("L033",)),
    "unused_cte": (("L016",), ("L045",)),
    "distinct_group_by": (("L011",), ("L021",)),
    "ifnull_nvl": (("L033",), ("L060",)),
    "order_by_position": ((), ("L054",)),
    "update_without_where": (("L002",), ()),
    "delete_without_where": (("L003",), ()),
    "cartesian_product": (("L004", "L052"), ()),
    "implicit_cross_join": (("L018",), ()),
    "not_in_nullable": (("L015",), ()),
    "correlated_subquery": (("L013",), ()),
    "like_leading_wildcard": (("L008",), ()),
    "division_by_column": (("L032",), ()),
    "outer_join_filter": (("L043",), ()),
    "count_column": (("L010",), ()),
    "window_without_partition": (("L025",), ()),
    "cast_in_join_key": (("L050",), ()),
    "clock_in_filter": (("L049",), ()),
    "null_concat": (("L044",), ()),
}

# (file, class) where lint does not report a class that the file holds or sqlfluff reports.
NOT_COVERED = {}

SCHEMA = q.Schema.from_json(json.dumps({"tables": {"orders": {"columns": [{"name": "id", "type": "INT"}]}}}))


def declared_faults(path):
    first = path.read_text(encoding="utf-8").splitlines()[0]
    assert first.startswith("-- faults:"), path.name
    names = [n.strip() for n in first[len("-- faults:"):].split(",") if n.strip() and n.strip() != "none"]
    for n in names:
        assert n in CLASSES, (path.name, n)
    return set(names)


def classes_of(codes, side):
    return {name for name, pair in CLASSES.items() if set(pair[side]) & set(codes)}


def lint_classes(path):
    return classes_of({f["code"] for f in q.lint(path.read_text(encoding="utf-8"), SCHEMA)["findings"]}, 0)


def sqlfluff_classes(paths):
    out = subprocess.run(["sqlfluff", "lint", "--dialect", "ansi", "--format", "json", "--nofail"]
                         + [str(p) for p in paths], capture_output=True, text=True, check=True).stdout
    found = {p.name: set() for p in paths}
    # Files without any violation are left out of sqlfluff's report.
    for entry in json.loads(out):
        found[pathlib.Path(entry["filepath"]).name] = classes_of({v["code"] for v in entry["violations"]}, 1)
    return found


@pytest.fixture(scope="module")
def peer():
    assert shutil.which("sqlfluff"), "sqlfluff is not installed (scripts/setup.sh installs it)"
    return sqlfluff_classes(CORPUS + TPCH)


def shared(name):
    ours, theirs = CLASSES[name]
    return bool(ours) and bool(theirs)


@pytest.mark.parametrize("path", CORPUS + TPCH, ids=lambda p: p.name)
def test_lint_reports_what_both_tools_claim(path, peer):
    ours = lint_classes(path)
    declared = declared_faults(path) if path in CORPUS else set()
    wanted = {c for c in declared if CLASSES[c][0]} | {c for c in peer[path.name] if shared(c)}
    missing = {c for c in wanted - ours if (path.name, c) not in NOT_COVERED}
    assert not missing, f"{path.name}: lint misses {sorted(missing)} (sqlfluff: {sorted(peer[path.name])})"


def test_declared_faults_are_found_by_lint():
    """The corpus's own labels: every fault lint has a rule for is reported, and no other class."""
    for path in CORPUS:
        declared = {c for c in declared_faults(path) if CLASSES[c][0]}
        ours = lint_classes(path)
        covered = {c for c in declared if (path.name, c) not in NOT_COVERED}
        assert covered <= ours, path.name
        assert ours <= declared, (path.name, sorted(ours - declared))


def table(peer):
    rows = []
    for name, (ours_codes, theirs_codes) in CLASSES.items():
        holds = [p for p in CORPUS if name in declared_faults(p)]
        ours = sum(name in lint_classes(p) for p in holds)
        theirs = sum(name in peer[p.name] for p in holds)
        tpch_ours = sum(name in lint_classes(p) for p in TPCH)
        tpch_theirs = sum(name in peer[p.name] for p in TPCH)
        rows.append((name, ", ".join(ours_codes) or "-", ", ".join(theirs_codes) or "-", len(holds),
                     ours if ours_codes else "-", theirs if theirs_codes else "-", tpch_ours, tpch_theirs))
    head = ("class", "lint", "sqlfluff", "files", "lint finds", "sqlfluff finds", "TPC-H lint", "TPC-H sqlfluff")
    widths = [max(len(str(r[i])) for r in rows + [head]) for i in range(len(head))]
    lines = [" | ".join(str(v).ljust(w) for v, w in zip(head, widths))]
    lines.append("-|-".join("-" * w for w in widths))
    lines += [" | ".join(str(v).ljust(w) for v, w in zip(r, widths)) for r in rows]
    return "\n".join(lines)


if __name__ == "__main__":
    print(table(sqlfluff_classes(CORPUS + TPCH)))
