"""CASE nested some hundreds of levels deep, translated into every engine: the translation is given (its
size linear in the text's) and the engine returns the rows the text means. The rows are written from the
text: each level's condition holds for the rows it names. T-SQL has no engine here; its TRUE, which the
targets spell their own way, holds for every row. SQLite's parser stack holds under twenty levels of CASE in
any text, so it reads them 15 deep."""
import pytest

import quorlane_core as q
from engines import ENGINES

DEPTH = 200
DEPTH_READ = {"sqlite": 15}
ROWS = "(SELECT 1 AS id, 'a' AS note UNION ALL SELECT 2, 'b' UNION ALL SELECT 3, NULL) AS t"


def nested(depth, condition, inner, otherwise=None):
    tail = f" ELSE {otherwise} END" if otherwise else " END"
    return f"CASE WHEN {condition} THEN " * depth + inner + tail * depth


# source, (condition, innermost value, ELSE), the rows by id
CASES = {
    "tsql-true": ("tsql", ("TRUE", "note"), [(1, "a"), (2, "b"), (3, None)]),
    "postgres-else": ("postgres", ("id > 1", "note", "'x'"), [(1, "x"), (2, "b"), (3, None)]),
    "postgres-null-test": ("postgres", ("note IS NOT NULL", "id", "0"), [(1, 1), (2, 2), (3, 0)]),
    "duckdb-no-else": ("duckdb", ("id <> 2", "id * 10"), [(1, 10), (2, None), (3, 30)]),
}


@pytest.mark.parametrize("target", ENGINES)
@pytest.mark.parametrize("case", list(CASES))
def test_nested_branches_give_the_rows(engine_servers, case, target):
    source, parts, want = CASES[case]
    sql = f"SELECT id, {nested(DEPTH_READ.get(target, DEPTH), *parts)} AS c FROM {ROWS} ORDER BY id"
    r = q.transpile(sql, source, target)
    assert r["success"], r["error"]
    out = ";\n".join(r["transpiled_sql"])
    assert len(out) <= 3 * len(sql)
    got = engine_servers.get(target).database("nested_branches").run(out)
    assert [(int(i), c if c is None or isinstance(c, str) else int(c)) for i, c in got] == want
