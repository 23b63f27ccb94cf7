"""ARRAY_SORT by a comparator (a function of two elements) from the dialects that read one, into each
engine: no engine sorts by a function, so the call is refused by name; the call without one sorts by the
elements' order. The values are from the sources' documentation."""
import pytest

import quorlane_core as q
from engines import ENGINES

SOURCES = ("trino", "presto", "athena", "spark", "databricks")
# (call, first element of the sorted array, or None where the comparator has no translation)
CALLS = [
    ("ARRAY_SORT(ARRAY[3, 1, 2], (x, y) -> CASE WHEN x < y THEN 1 WHEN x > y THEN -1 ELSE 0 END)", None),
    ("ARRAY_SORT(ARRAY[3, 1, 2], (x, y) -> 0)", None),
    ("ARRAY_SORT(ARRAY[3, 1, 2])", 1),
]
CASES = [(s, c, w) for s in SOURCES for c, w in CALLS]


@pytest.mark.parametrize("target", ENGINES)
@pytest.mark.parametrize("source, text, first", CASES, ids=[f"{s}:{c[:40]}" for s, c, _ in CASES])
def test_array_sort_by_a_comparator(engine_servers, source, text, first, target):
    # Spark's arrays are written as a call and subscripted from 0.
    if source in ("spark", "databricks"):
        text, first_index = text.replace("ARRAY[3, 1, 2]", "ARRAY(3, 1, 2)"), 0
    else:
        first_index = 1
    r = q.transpile(f"SELECT {text}[{first_index}] AS v", source, target)
    if not r["success"]:
        assert r["error"].startswith("Unsupported: ") and "ARRAY" in r["error"].upper(), r["error"]
        # DuckDB sorts arrays: only the comparator is what it lacks.
        if target == "duckdb":
            assert first is None and "ARRAY_SORT with a comparator" in r["error"], r["error"]
        return
    assert first is not None, f"{source}: {text} -> {r['transpiled_sql']}"
    [(value,)] = engine_servers.get(target).database("array_sort").run(";\n".join(r["transpiled_sql"]))
    assert int(value) == first, r["transpiled_sql"]
