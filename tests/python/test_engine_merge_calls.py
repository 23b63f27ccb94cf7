"""Calls inside MERGE, in each place a WHEN clause holds one: the condition of a DELETE, of an UPDATE and of an
INSERT branch, the SET value and the INSERT values; and in the source query and the ON condition. One statement per source dialect, written with that
dialect's own NULL substitute and conditional call; it runs translated on each engine with MERGE and must
leave the rows PostgreSQL leaves after the reference statement, written by hand with COALESCE and CASE. A
target without MERGE refuses the statement by name.

The source rows (items shifted by 5 onto the order ids, those of shop 2 left out) match orders 6, 7 and 10..12
and leave 13..15 unmatched; their shop_id is NULL for 11 and 14, so each call's NULL case decides a row."""
import pytest

import quorlane_core as q
from engines import ENGINES
from engines.effects import EffectHarness
from engines.rows import compare, format_rows

# Each source's NULL substitute, {0} or NULL -> {1}, and its conditional, {0} = {1} ? {2} : {3}.
CALLS = {
    "oracle": ("NVL({0}, {1})", "DECODE({0}, {1}, {2}, {3})"),
    "teradata": ("NVL({0}, {1})", "DECODE({0}, {1}, {2}, {3})"),
    "redshift": ("NVL({0}, {1})", "DECODE({0}, {1}, {2}, {3})"),
    "snowflake": ("NVL({0}, {1})", "IFF({0} = {1}, {2}, {3})"),
    "tsql": ("ISNULL({0}, {1})", "IIF({0} = {1}, {2}, {3})"),
    "fabric": ("ISNULL({0}, {1})", "IIF({0} = {1}, {2}, {3})"),
    "bigquery": ("IFNULL({0}, {1})", "IF({0} = {1}, {2}, {3})"),
    "spark": ("NVL({0}, {1})", "IF({0} = {1}, {2}, {3})"),
    "databricks": ("NVL({0}, {1})", "IF({0} = {1}, {2}, {3})"),
    "hive": ("NVL({0}, {1})", "IF({0} = {1}, {2}, {3})"),
    "trino": ("IF({0} IS NULL, {1}, {0})", "IF({0} = {1}, {2}, {3})"),
    "duckdb": ("IFNULL({0}, {1})", "IF({0} = {1}, {2}, {3})"),
    "postgres": ("COALESCE({0}, {1})", "CASE WHEN {0} = {1} THEN {2} ELSE {3} END"),
}


def merge(nvl, cond):
    def n(a, b):
        return nvl.format(a, b)
    return (f"MERGE INTO orders t USING (SELECT id + 5 AS id, shop_id FROM items WHERE {n('shop_id', '1')} <> 2) i "
            f"ON t.id = i.id AND {n('i.shop_id', '0')} >= 0 "
            f"WHEN MATCHED AND {n('i.shop_id', '0')} = 0 THEN DELETE "
            f"WHEN MATCHED AND {cond.format('i.shop_id', '3', '0', '1')} = 1 THEN UPDATE SET amount = {n('i.shop_id', '0')} "
            f"WHEN NOT MATCHED AND {n('i.shop_id', '0')} <> 4 THEN INSERT (id, item_id, placed, amount) "
            f"VALUES (i.id, {n('i.shop_id', '0')}, CAST('2025-01-01' AS DATE), {n('i.shop_id', '9')})")


REFERENCE = merge(*CALLS["postgres"])
CHECK = "SELECT id, item_id, placed, amount, note FROM orders ORDER BY id"
MERGE_TARGETS = [t for t in ENGINES if t in ("postgres", "duckdb")]


@pytest.fixture(scope="module")
def reference_rows(engine_servers):
    _, rows = EffectHarness(engine_servers)._rows_after("postgres", REFERENCE, CHECK)
    return rows


def test_the_reference_decides_a_row_by_each_call(reference_rows):
    """Every branch and each call's NULL case leaves a mark: a call dropped or misread changes a row."""
    by_id = {r[0]: r for r in reference_rows}
    assert 11 not in by_id                                   # deleted: its shop_id is NULL
    assert by_id[6][3] == 1                                  # updated to the shop
    assert by_id[9][3] == 1                                  # shop 2: not in the source, kept as seeded
    assert by_id[10][3] == 5 and by_id[12][3] == 1           # shop 3: kept as seeded
    assert by_id[13][1:4:2] == (1, 1) and by_id[14][1:4:2] == (0, 9)   # inserted, 14 from a NULL shop
    assert 15 not in by_id                                   # shop 4: not inserted


@pytest.mark.parametrize("target", ENGINES)
@pytest.mark.parametrize("source", sorted(CALLS))
def test_calls_in_every_when_position(engine_servers, reference_rows, source, target):
    if source == target:
        pytest.skip("a dialect's own statement written back into it")
    sql = merge(*CALLS[source])
    r = q.transpile(sql, source, target)
    if target not in MERGE_TARGETS:
        assert not r["success"] and r["error"].startswith("Unsupported: MERGE "), r
        return
    assert r["success"], f"{sql}\n{r.get('error')}"
    text = ";\n".join(r["transpiled_sql"])
    _, rows = EffectHarness(engine_servers)._rows_after(target, text, CHECK)
    diff = compare(reference_rows, rows, True)
    assert not diff, f"{sql}\n-> {text}\n{format_rows(rows)}\n{diff}"
