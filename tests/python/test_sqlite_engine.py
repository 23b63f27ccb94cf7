"""Transpiled SQL on a real engine: each query runs on SQLite as written for SQLite and as
transpiled to SQLite from other dialects' spellings, and both give the same rows."""
import sqlite3

import pytest

import quorlane_core as q

PARSER = q.format_sql("SELECT a FROM t")["success"]


def pending(construct, *values):
    """A case that needs a construct the parser does not read yet."""
    return pytest.param(*values, marks=pytest.mark.xfail(reason=f"the parser does not read {construct} yet",
                                                         strict=True))
pytestmark = pytest.mark.xfail(not PARSER, reason="the parser is not in this build yet", strict=True)


@pytest.fixture(scope="module")
def db():
    con = sqlite3.connect(":memory:")
    con.executescript("""
        CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT, price REAL, qty INTEGER, shop_id INTEGER);
        CREATE TABLE shops (id INTEGER PRIMARY KEY, city TEXT, "open hours" TEXT);
        INSERT INTO shops VALUES (1, 'Oslo', '9-17'), (2, 'Bergen', '10-18'), (3, 'Tromsø', NULL);
        INSERT INTO items VALUES
            (1, 'apple', 1.5, 10, 1), (2, 'pear', 2.25, 0, 1), (3, 'fig', 4.0, 3, 2),
            (4, 'kiwi', 0.75, 25, 2), (5, 'plum', 3.1, 7, 3), (6, 'it''s', 9.99, 1, NULL);
    """)
    yield con
    con.close()


def rows(db, sql):
    return db.execute(sql).fetchall()


# Queries written for SQLite, run as they are.
CORPUS = [
    "SELECT id, name FROM items ORDER BY id",
    "SELECT name, price * qty AS total FROM items WHERE qty > 0 ORDER BY total DESC",
    pending("function calls",
            "SELECT shop_id, COUNT(*) AS n, SUM(qty) AS q FROM items GROUP BY shop_id HAVING COUNT(*) > 1 "
            "ORDER BY shop_id"),
    "SELECT shop_id, qty FROM items GROUP BY shop_id, qty HAVING qty > 1 ORDER BY shop_id, qty",
    "SELECT i.name, s.city FROM items AS i JOIN shops AS s ON i.shop_id = s.id WHERE s.city <> 'Oslo' ORDER BY i.name",
    "SELECT i.name, s.city FROM items AS i LEFT JOIN shops AS s ON i.shop_id = s.id ORDER BY i.id",
    "SELECT name FROM items WHERE (price > 2 AND qty < 5) OR name = 'kiwi' ORDER BY name",
    "SELECT name FROM items ORDER BY price DESC LIMIT 2 OFFSET 1",
    "SELECT id % 3 AS m, -price AS neg, qty / 2 AS half FROM items ORDER BY id",
    "SELECT * FROM shops ORDER BY id",
    pending("IS", "SELECT DISTINCT shop_id FROM items WHERE shop_id IS NOT NULL ORDER BY shop_id"),
    "SELECT DISTINCT shop_id FROM items WHERE shop_id > 1 ORDER BY shop_id",
    "SELECT name FROM items WHERE name = 'it''s'",
]


@pytest.mark.parametrize("sql", CORPUS)
@pytest.mark.parametrize("source", ["generic", "sqlite", "postgres", "duckdb", "mysql", "snowflake"])
def test_corpus_runs_the_same_after_transpiling(db, source, sql):
    r = q.transpile(sql, source, "sqlite")
    assert r["success"], r
    assert len(r["transpiled_sql"]) == 1
    assert rows(db, r["transpiled_sql"][0]) == rows(db, sql)


# (source dialect, the query in its spelling, the same query written for SQLite)
SPELLINGS = [
    ("tsql", "SELECT TOP 3 [name], [price] FROM [items] ORDER BY [price] DESC",
     "SELECT name, price FROM items ORDER BY price DESC LIMIT 3"),
    ("tsql", "SELECT [s].[city], [s].[open hours] FROM [shops] AS [s] ORDER BY [s].[id]",
     'SELECT city, "open hours" FROM shops ORDER BY id'),
    ("fabric", "SELECT TOP 1 [name] FROM [items] ORDER BY [qty]", "SELECT name FROM items ORDER BY qty LIMIT 1"),
    ("fabric", "SELECT [name] FROM [items] WHERE [qty] = 0", "SELECT name FROM items WHERE qty = 0"),
    ("mysql", "SELECT `name`, `qty` FROM `items` WHERE `price` > 2 ORDER BY `name` LIMIT 3",
     "SELECT name, qty FROM items WHERE price > 2 ORDER BY name LIMIT 3"),
    ("mysql", "SELECT `s`.`open hours` FROM `shops` `s` WHERE `s`.`id` = 2", 'SELECT "open hours" FROM shops WHERE id = 2'),
    ("bigquery", "SELECT `name` FROM `items` WHERE qty >= 7 ORDER BY 1", "SELECT name FROM items WHERE qty >= 7 ORDER BY 1"),
    ("spark", "SELECT `name` FROM items ORDER BY id LIMIT 2", "SELECT name FROM items ORDER BY id LIMIT 2"),
    ("postgres", 'SELECT "name", "price" FROM "items" ORDER BY "price" LIMIT 2 OFFSET 2',
     "SELECT name, price FROM items ORDER BY price LIMIT 2 OFFSET 2"),
    ("snowflake", 'SELECT "open hours" FROM shops WHERE city = \'Bergen\'', "SELECT \"open hours\" FROM shops WHERE id = 2"),
    pending("IS", "duckdb", "SELECT name FROM items WHERE shop_id IS NULL", "SELECT name FROM items WHERE id = 6"),
    ("duckdb", "SELECT name FROM items WHERE NOT shop_id <> 3", "SELECT name FROM items WHERE id = 5"),
    ("generic", "SELECT name AS n FROM items AS i WHERE i.qty = 0", "SELECT name FROM items WHERE id = 2"),
]


@pytest.mark.parametrize("source, sql, native", SPELLINGS)
def test_other_spellings_run_like_the_native_query(db, source, sql, native):
    r = q.transpile(sql, source, "sqlite")
    assert r["success"], r
    assert rows(db, r["transpiled_sql"][0]) == rows(db, native)
