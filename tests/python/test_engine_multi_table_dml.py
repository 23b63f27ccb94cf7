"""DELETE and UPDATE that read other tables, in each source's own spelling of the FROM list, proved by the rows left
on every engine. Each form is one template over the same tables and conditions, so that every spelling meets every
target: a target writes its own form, or refuses the statement by name; never other rows."""
import pytest

import quorlane_core as q
from engines.effects import EffectCase, EffectHarness
from engines.harness import CheckFailure
from engines.rows import orders_rows

ORDERS = "SELECT * FROM orders ORDER BY id"
ITEMS = "SELECT * FROM items ORDER BY id"

# (form id, source, statement, PostgreSQL reference for a source no engine runs or None, check query)
FORMS = [
    ("delete-using-joined", "mysql",
     "DELETE FROM orders USING orders JOIN items i ON i.id = orders.item_id WHERE i.qty < 3 OR i.qty > 9", None, ORDERS),
    ("delete-using-listed", "mysql",
     "DELETE FROM orders USING orders, items i WHERE i.id = orders.item_id AND i.qty > 2", None, ORDERS),
    ("delete-using-listed-later", "mysql",
     "DELETE FROM orders USING items i, orders WHERE i.id = orders.item_id AND i.qty > 2", None, ORDERS),
    ("delete-using-aliased", "mysql",
     "DELETE FROM o USING orders AS o INNER JOIN items i ON i.id = o.item_id INNER JOIN shops s ON s.id = i.shop_id "
     "WHERE s.id = 1", None, ORDERS),
    ("delete-named-joined", "mysql",
     "DELETE o FROM orders o JOIN items i ON i.id = o.item_id WHERE i.qty > 2", None, ORDERS),
    ("delete-named-joined", "tsql",
     "DELETE o FROM orders o JOIN items i ON i.id = o.item_id WHERE i.qty > 2",
     "DELETE FROM orders o USING items i WHERE i.id = o.item_id AND i.qty > 2", ORDERS),
    ("delete-from-from", "tsql",
     "DELETE FROM o FROM orders o INNER JOIN items i ON i.id = o.item_id WHERE i.qty > 2",
     "DELETE FROM orders o USING items i WHERE i.id = o.item_id AND i.qty > 2", ORDERS),
    ("delete-from-from-by-name", "tsql",
     "DELETE FROM orders FROM orders JOIN items i ON i.id = orders.item_id WHERE i.qty < 3 OR i.qty > 9",
     "DELETE FROM orders USING items i WHERE i.id = orders.item_id AND (i.qty < 3 OR i.qty > 9)", ORDERS),
    ("delete-using", "postgres",
     "DELETE FROM orders o USING items i WHERE i.id = o.item_id AND i.qty > 2", None, ORDERS),
    ("delete-using", "duckdb",
     "DELETE FROM orders USING items i WHERE i.id = orders.item_id AND i.qty > 2", None, ORDERS),
    ("update-joined", "mysql",
     "UPDATE items i JOIN orders o ON o.item_id = i.id SET i.qty = i.qty + 1 WHERE o.amount > 1", None, ITEMS),
    ("update-listed", "mysql",
     "UPDATE items i, shops s SET i.qty = s.id WHERE s.id = i.shop_id", None, ITEMS),
    ("update-from-joined", "tsql",
     "UPDATE i SET qty = s.id FROM items i INNER JOIN shops s ON s.id = i.shop_id",
     "UPDATE items i SET qty = s.id FROM shops s WHERE s.id = i.shop_id", ITEMS),
    ("update-from", "postgres",
     "UPDATE items SET qty = s.id FROM shops s WHERE s.id = items.shop_id", None, ITEMS),
]

# Forms whose rows no target's DELETE or UPDATE can read: refused by this name.
REFUSED = [
    ("delete-using-left-joined", "mysql",
     "DELETE FROM orders USING orders LEFT JOIN items i ON i.id = orders.item_id AND i.qty > 2 WHERE i.id IS NULL"),
    ("delete-using-joined-later", "mysql",
     "DELETE FROM orders USING items i JOIN orders ON i.id = orders.item_id WHERE i.qty > 2"),
    ("delete-using-two-targets", "mysql",
     "DELETE FROM orders, items USING orders JOIN items ON items.id = orders.item_id"),
]
JOINED_REFUSAL = "DELETE of joined tables"
TARGETS = ("postgres", "mysql", "sqlite", "duckdb")


@pytest.fixture(scope="module")
def harness(engine_servers):
    return EffectHarness(engine_servers)


@pytest.mark.parametrize("form_id,source,sql,reference,check", FORMS, ids=[f"{f[0]}:{f[1]}" for f in FORMS])
@pytest.mark.parametrize("target", TARGETS)
def test_multi_table_change_leaves_the_source_rows(harness, form_id, source, sql, reference, check, target):
    case = EffectCase(id=form_id, dialect=target, sql=sql, check=check, ordered=orders_rows(check), origin=__name__,
                      source=source, reference=reference)
    try:
        harness.check(case, q.format_sql, q.transpile)
    except CheckFailure as e:
        pytest.fail(str(e), pytrace=False)


@pytest.mark.parametrize("form_id,source,sql", REFUSED, ids=[f"{f[0]}:{f[1]}" for f in REFUSED])
@pytest.mark.parametrize("target", [t for t in TARGETS if t != "mysql"])
def test_multi_table_delete_without_a_reading_is_refused(form_id, source, sql, target):
    r = q.transpile(sql, source, target)
    assert not r["success"], r
    assert JOINED_REFUSAL in r["error"], r["error"]
