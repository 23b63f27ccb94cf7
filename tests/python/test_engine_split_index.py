"""An element of a split, at an index each row computes, and a split at the empty separator, from the dialects
whose split counts from 0 into each engine. The split of '' keeps the source's one empty element under any
index, and the empty separator splits between the characters, as the source's pattern does. The values are by
hand, from each source's documentation; a target without arrays refuses the split or its subscript by name."""
import pytest

import quorlane_core as q
from engines import ENGINES

ROWS = ("CREATE TABLE split_rows (id INTEGER, tags VARCHAR(20));\n"
        "INSERT INTO split_rows VALUES (0, ''), (1, 'p,,q'), (2, 'p,,q'), (3, NULL)")

# (sources, expression, its value on each row in id order)
ZERO_BASED = ("spark", "databricks", "hive")
CASES = [
    (ZERO_BASED, "split(tags, ',')[id]", ["", "", "q", None]),
    # past either end, NULL
    (ZERO_BASED, "split(tags, ',')[2 - id]", [None, "", "p", None]),
    (ZERO_BASED, "split(tags, '')[id]", ["", ",", ",", None]),
    (ZERO_BASED, "size(split(COALESCE(tags, 'xy'), ''))", [1, 4, 4, 2]),
    (ZERO_BASED, "split('abc', '')[id]", ["a", "b", "c", None]),
    (("snowflake",), "SPLIT(tags, ',')[id]::STRING", ["", "", "q", None]),
    (("snowflake",), "SPLIT(tags, ',')[id - 1]::STRING", [None, "p", "", None]),
]


@pytest.mark.parametrize("source, expression, values, target", [
    pytest.param(s, e, v, t, id=f"{s}:{e}-{t}") for sources, e, v in CASES for s in sources for t in ENGINES])
def test_split_element(scratch_engine, source, expression, values, target):
    r = q.transpile(f"SELECT {expression} AS v FROM split_rows ORDER BY id", source, target)
    if not r["success"]:
        assert target in ("mysql", "sqlite"), r["error"]
        assert r["error"].startswith("Unsupported: "), r["error"]
        return
    engine = scratch_engine(target, "split_index")
    engine.script(ROWS)
    assert [v for (v,) in engine.run(";\n".join(r["transpiled_sql"]))] == values, r["transpiled_sql"]
