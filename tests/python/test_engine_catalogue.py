"""DDL proved by the catalogue it leaves: ALTER TABLE, CREATE VIEW, CREATE INDEX and DROP statements, written
for PostgreSQL or SQLite, run on a fresh copy of the seeded schema as written on their own engine and as
transpiled to the other one; both databases must then hold the same tables, views, columns and indexes."""
import pytest

import quorlane_core as q
from engines import schema
from engines.catalogue import catalogue

# (id, source dialect, statements separated by semicolons)
CASES = [
    ("alter-rename-column", "postgres", "ALTER TABLE items RENAME COLUMN qty TO quantity"),
    ("alter-rename-table", "sqlite", "ALTER TABLE shops RENAME TO stores"),
    ("alter-drop-column", "postgres", "ALTER TABLE orders DROP COLUMN note"),
    ("alter-add-column", "sqlite", "ALTER TABLE items ADD COLUMN colour TEXT"),
    ("alter-add-columns-pg", "postgres",
     "ALTER TABLE items ADD COLUMN colour TEXT NOT NULL DEFAULT 'red'; ALTER TABLE orders ADD COLUMN paid BOOLEAN"),
    ("create-view", "postgres", "CREATE VIEW cheap AS SELECT id, name FROM items WHERE price < 1"),
    ("create-view-columns", "sqlite", "CREATE VIEW per_shop (shop, n) AS SELECT shop_id, COUNT(*) FROM items GROUP BY shop_id"),
    ("create-index", "postgres", "CREATE INDEX items_shop ON items (shop_id, price DESC)"),
    ("create-unique-index", "sqlite", "CREATE UNIQUE INDEX IF NOT EXISTS orders_item ON orders (item_id, placed)"),
    ("drop-table", "postgres", "DROP TABLE IF EXISTS orders"),
    ("drop-view-and-index", "sqlite",
     "CREATE VIEW v AS SELECT id FROM items; CREATE INDEX ix ON items (qty); DROP VIEW v; DROP INDEX ix"),
]

OTHER = {"postgres": "sqlite", "sqlite": "postgres"}

# Why each case fails today; strict, so a case that starts to pass shows.
WAITING = {}


def _after(scratch_engine, dialect, sql):
    engine = scratch_engine(dialect, "catalogue")
    schema.load(engine)
    engine.script(sql)
    return catalogue(engine)


def _params():
    for case_id, source, sql in CASES:
        marks = [pytest.mark.xfail(strict=True, reason=WAITING[case_id])] if case_id in WAITING else []
        yield pytest.param(source, sql, id=f"{case_id}->{OTHER[source]}", marks=marks)


@pytest.mark.parametrize("source, sql", _params())
def test_transpiled_ddl_leaves_the_same_catalogue(scratch_engine, source, sql):
    target = OTHER[source]
    expected = _after(scratch_engine, source, sql)
    r = q.transpile(sql, source, target)
    assert r["success"], r["error"]
    written = ";\n".join(r["transpiled_sql"])
    assert _after(scratch_engine, target, written) == expected, written


@pytest.mark.parametrize("dialect", ["postgres", "sqlite"])
def test_catalogue_lists_columns_views_and_indexes(scratch_engine, dialect):
    engine = scratch_engine(dialect, "catalogue")
    schema.load(engine)
    engine.script("CREATE VIEW v AS SELECT id, name FROM items; CREATE INDEX ix ON orders (item_id)")
    rows = catalogue(engine)
    assert ("table", "items", "qty") in rows
    assert ("table", "shops", "open hours") in rows
    assert [r for r in rows if r[0] == "view"] == [("view", "v", "id"), ("view", "v", "name")]
    # The index behind a primary key is each engine's own and is left out.
    assert [r for r in rows if r[0] == "index"] == [("index", "orders", "ix")]
    engine.script("DROP VIEW v; ALTER TABLE items DROP COLUMN qty")
    rows = catalogue(engine)
    assert ("table", "items", "qty") not in rows and not [r for r in rows if r[0] == "view"]
