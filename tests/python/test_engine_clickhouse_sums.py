"""ClickHouse's SUM where there is nothing to add (no rows, or a window frame of none) is its type's
default, 0, where the engines answer NULL; sumOrDefault says the same of any aggregate's sum. The values
are from ClickHouse's documentation of its aggregates (no ClickHouse engine runs here)."""
import pytest

import quorlane_core as q
from engines import ENGINES

ROWS = "(SELECT 1 AS x UNION ALL SELECT 2 UNION ALL SELECT 3) AS t"
# (query, rows)
CASES = [
    (f"SELECT sum(x) AS v FROM {ROWS} WHERE x > 5", [(0,)]),
    (f"SELECT sum(x) AS v FROM {ROWS}", [(6,)]),
    (f"SELECT sum(x) + 1 AS v FROM {ROWS} WHERE x > 5", [(1,)]),
    (f"SELECT sumOrDefault(x) AS v FROM {ROWS} WHERE x > 5", [(0,)]),
    (f"SELECT x, sum(x) AS v FROM {ROWS} GROUP BY x HAVING sum(x) > 1 ORDER BY x", [(2, 2), (3, 3)]),
    (f"SELECT x, sum(x) OVER (ORDER BY x) AS v FROM {ROWS} ORDER BY x", [(1, 1), (2, 3), (3, 6)]),
]


@pytest.mark.parametrize("target", ENGINES)
@pytest.mark.parametrize("sql, want", CASES, ids=[c[0][:60] for c in CASES])
def test_clickhouse_sum_of_nothing(engine_servers, sql, want, target):
    r = q.transpile(sql, "clickhouse", target)
    assert r["success"], r["error"]
    out = ";\n".join(r["transpiled_sql"])
    got = engine_servers.get(target).database("clickhouse_sums").run(out)
    assert [tuple(int(v) for v in row) for row in got] == want, out
