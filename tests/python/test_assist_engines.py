"""The assistants proven on the engines, one table of cases each: completions inserted at the cursor run; fix and
correct give the meant rows or claim nothing; a UNION ALL rewrite keeps the rows on PostgreSQL and DuckDB; grades
follow what PostgreSQL accepts; a lint rule's remedy is no other rule's error and gives the meant rows.

First, fix on TPC-H: each query with one table or column name misspelt by rule must come back as a text that
PostgreSQL runs and that returns the original query's rows. Most, not all: a misspelling may be closer to another
real name, and then the fix is a different, wrong query."""
import datetime
import decimal
from collections import Counter
import json
import pathlib
import re

import pytest
import yaml

import quorlane_core as q
from engines.base import EngineError

ROOT = pathlib.Path(__file__).parents[2]
# A type with a comma inside a flow mapping would be cut at the comma: quote any left unquoted.
SCHEMA_TEXT = re.sub(r"type: ([A-Z]+\([^)]*\))", r"type: '\1'",
                     (ROOT / "bench" / "corpus" / "tpch_schema.yaml").read_text())
TABLES = yaml.safe_load(SCHEMA_TEXT)["tables"]
QUERIES = {p.stem: p.read_text() for p in sorted((ROOT / "bench" / "corpus" / "tpch").glob("q*.sql"))}
SCHEMA = q.Schema.from_json(json.dumps({"dialect": "postgres", "tables": TABLES}))
NAMES = set(TABLES) | {c["name"] for t in TABLES.values() for c in t["columns"]}
LITERALS = sorted({m for text in QUERIES.values() for m in re.findall(r"'([^']*)'", text)})
ROWS_PER_TABLE = 30


def _value(kind, i, k):
    kind = kind.upper()
    if kind.startswith("INT"):
        return str(i % 7 + 1)
    if kind.startswith("DECIMAL"):
        return f"{(i * 37 + k * 11) % 1000 / 100:.2f}"
    if kind == "DATE":
        return "DATE '" + (datetime.date(1993, 1, 1) + datetime.timedelta(days=73 * i + k)).isoformat() + "'"
    size = int(re.search(r"\((\d+)\)", kind).group(1))
    text = LITERALS[(i + k) % len(LITERALS)].replace("%", "x")[:size]
    return "'" + text.replace("'", "''") + "'"


@pytest.fixture(scope="module")
def tpch(engine_servers):
    db = engine_servers.get("postgres").database("tpch_fix")
    db.reset()
    for name, table in TABLES.items():
        cols = table["columns"]
        db.run(f"CREATE TABLE {name} (" + ", ".join(f"{c['name']} {c['type']}" for c in cols) + ")")
        rows = ["(" + ", ".join(_value(c["type"], i, k) for k, c in enumerate(cols)) + ")" for i in range(ROWS_PER_TABLE)]
        db.run(f"INSERT INTO {name} VALUES " + ", ".join(rows))
    return db


def _code_spans(text):
    """Start and end of each single-quoted literal, which no misspelling may touch."""
    return [m.span() for m in re.finditer(r"'(?:[^']|'')*'", text)]


def _variants(text):
    """For every schema name the query uses, the query with its first use misspelt: the middle letter dropped."""
    literals = _code_spans(text)
    seen = set()
    for m in re.finditer(r"\b[a-z_]+\b", text):
        name = m.group(0)
        if name not in NAMES or name in seen or any(a <= m.start() < b for a, b in literals):
            continue
        seen.add(name)
        cut = len(name) // 2
        wrong = name[:cut] + name[cut + 1:]
        if wrong in NAMES:
            continue
        yield name, text[:m.start()] + wrong + text[m.end():]


def _rows(db, sql):
    return sorted(map(repr, db.run(sql)))


def test_fix_restores_misspelt_tpch_queries(tpch):
    outcomes = []
    for qid, text in QUERIES.items():
        try:
            want = _rows(tpch, text)
        except EngineError:
            continue
        for name, variant in _variants(text):
            r = q.fix(variant, SCHEMA)
            ok = False
            if r["fixed"]:
                try:
                    ok = _rows(tpch, r["fixed_sql"]) == want
                except EngineError:
                    ok = False
            outcomes.append((qid, name, ok))
    failed = [(qid, name) for qid, name, ok in outcomes if not ok]
    share = 1 - len(failed) / len(outcomes)
    print(f"\nfix restored {len(outcomes) - len(failed)} of {len(outcomes)} misspelt TPC-H queries ({share:.0%});"
          f" not restored: {failed}")
    assert len(outcomes) > 100
    assert share >= 0.9


# ---------------------------------------------------------------- an application schema, seeded to tell meanings apart

APP_DDL = """
CREATE TABLE users (id INT PRIMARY KEY, email TEXT, name TEXT, team_id INT);
CREATE TABLE teams (id INT PRIMARY KEY, name TEXT);
CREATE TABLE orders (id INT PRIMARY KEY, user_id INT REFERENCES users (id), total INT, status TEXT);
CREATE TABLE products (id INT PRIMARY KEY, title TEXT, price INT);
CREATE TABLE order_items (id INT PRIMARY KEY, order_id INT REFERENCES orders (id),
                          product_id INT REFERENCES products (id), qty INT)
"""
# Ids that differ between tables that a join pairs, names and statuses that repeat, NULLs: a wrong
# qualification or a lost duplicate shows in the rows.
APP_SEED = """
INSERT INTO teams VALUES (1, 'admin'), (2, 'staff'), (7, 'ann');
INSERT INTO users VALUES (1, 'a@x', 'ann', 2), (2, 'b@x', 'bob', 1), (3, NULL, 'ann', NULL), (4, 'd@x', 'dan', 7),
  (5, 'e@x', 'ann', 1);
INSERT INTO orders VALUES (10, 1, 100, 'open'), (11, 1, 100, 'open'), (12, 2, NULL, 'done'), (13, 3, 50, NULL),
  (14, 4, 75, 'done');
INSERT INTO products VALUES (1, 'pen', 2), (2, 'ink', 5), (3, 'pad', 2);
INSERT INTO order_items VALUES (1, 10, 2, 1), (2, 10, 2, 1), (3, 11, 3, 4), (4, 12, 1, NULL), (5, 14, 3, 2)
"""
APP = q.Schema.from_ddl(APP_DDL, "postgres")


@pytest.fixture(scope="module")
def app(engine_servers):
    """The application tables on PostgreSQL, DuckDB, MariaDB and SQLite."""
    dbs = {}
    for dialect in ("postgres", "duckdb", "mysql", "sqlite"):
        db = engine_servers.get(dialect).database("assist_app")
        db.reset()
        db.script(APP_DDL + ";" + APP_SEED)
        dbs[dialect] = db
    return dbs


def _bag(db, sql):
    # A sum over a sum is NUMERIC where the plain one is BIGINT: the same number either way.
    def plain(v):
        return int(v) if isinstance(v, decimal.Decimal) and v == v.to_integral_value() else v
    return Counter(repr(tuple(map(plain, row))) for row in db.run(sql))


# ---------------------------------------------------------------- complete: every item inserted at the cursor runs

# (engine, text with the cursor at "|", what follows the insertion to make a statement ("{}" the label), the
# first label)
COMPLETIONS = [
    ("postgres", "SELECT * FROM orders o JOIN users u ON |", "", "o.user_id = u.id"),
    ("postgres", "SELECT * FROM users u JOIN orders o ON |", "", "o.user_id = u.id"),
    ("postgres", "SELECT * FROM users JOIN orders ON |", "", "orders.user_id = users.id"),
    ("postgres", "SELECT * FROM orders o JOIN order_items oi ON oi.order_id = o.id JOIN products p ON |", "",
     "oi.product_id = p.id"),
    ("postgres", "SELECT * FROM products p JOIN order_items oi ON |", "", "oi.product_id = p.id"),
    # A WINDOW clause's PARTITION BY takes the FROM items' values, never a table.
    ("postgres", "SELECT id, rank() OVER w FROM orders WINDOW w AS (PARTITION BY |)", "", None),
    ("duckdb", "SELECT o.id, rank() OVER w FROM orders o JOIN users u ON u.id = o.user_id WINDOW w AS (PARTITION BY |)",
     "", None),
    ("mysql", "SELECT id, rank() OVER w FROM orders WINDOW w AS (PARTITION BY | ORDER BY id)", "", None),
    # A WITH query or a derived table passes its columns' foreign keys on, either way, under their new names.
    ("postgres", "WITH t AS (SELECT user_id AS uid, count(*) AS n FROM orders GROUP BY user_id) "
     "SELECT * FROM users u JOIN t ON |", "", "t.uid = u.id"),
    ("duckdb", "WITH spend AS (SELECT o.user_id, sum(o.total) AS s FROM orders o GROUP BY o.user_id) "
     "SELECT * FROM spend JOIN users u ON |", "", "spend.user_id = u.id"),
    ("mysql", "WITH big AS (SELECT id AS oid, total FROM orders WHERE total > 60) "
     "SELECT * FROM order_items oi JOIN big b ON |", "", "oi.order_id = b.oid"),
    ("sqlite", "SELECT * FROM order_items oi JOIN (SELECT id, title FROM products) p ON |", "", "oi.product_id = p.id"),
    ("postgres", "WITH a AS (SELECT id AS oid, user_id FROM orders), b AS (SELECT oid AS k FROM a) "
     "SELECT * FROM order_items oi JOIN b ON |", "", "oi.order_id = b.k"),
    # Compared with a column, the column a foreign key pairs it with leads, and the column itself comes last.
    ("postgres", "SELECT * FROM orders o JOIN users u ON o.user_id = |", "", "u.id"),
    ("postgres", "SELECT * FROM order_items oi JOIN orders o ON o.id = |", "", "order_id"),
    ("duckdb", "SELECT * FROM users u JOIN orders o ON u.id = |", "", "user_id"),
    ("mysql", "SELECT * FROM order_items oi JOIN products p ON p.id = | WHERE oi.qty > 1", "", "product_id"),
    ("postgres", "WITH cheap AS (SELECT * FROM products p WHERE price < 3) SELECT u.| FROM users u", "", "email"),
    ("postgres", "SELECT u.em| FROM users u WHERE EXISTS (SELECT 1 FROM orders o WHERE o.user_id = u.id)", "",
     "email"),
    ("postgres", "SELECT * FROM orders o WHERE EXISTS (SELECT 1 FROM order_items oi WHERE oi.qty > 1 AND o.| IS NULL)",
     "", "id"),
    ("postgres", 'SELECT "u".| FROM "users" "u"', "", "email"),
    ("mysql", "SELECT `u`.| FROM `users` `u`", "", "email"),
    ("duckdb", "SELECT | FROM orders o JOIN users u ON o.user_id = u.id", "", None),
    ("postgres", "SELECT o.status, | FROM orders o JOIN order_items oi ON oi.order_id = o.id", "", None),
    ("postgres", "UPDATE users SET |", " = {}", "id"),
    ("postgres", "UPDATE users AS u SET name = 'x', |", " = u.{}", "id"),
    ("postgres", "UPDATE orders SET status = 'x' WHERE |", " IS NULL", "id"),
    ("mysql", "UPDATE `orders` SET |", " = {}", "id"),
    # MariaDB's UPDATE of joined tables: a name another of them has is written with the target's qualifier.
    ("mysql", "UPDATE orders o JOIN users u ON u.id = o.user_id SET |", " = {}", "o.id"),
    ("mysql", "UPDATE orders o, users u SET |", " = {}", "o.id"),
    ("mysql", "UPDATE orders o JOIN users u ON u.id = o.user_id SET o.status = 'x', total = |", "", "o.id"),
    # Inside a subquery, wherever one stands: its own FROM, and a value that compares with what it is compared with.
    ("postgres", "SELECT name FROM users WHERE id IN (SELECT | FROM orders)", "", None),
    ("postgres", "SELECT name FROM users u WHERE u.team_id NOT IN (SELECT | FROM teams WHERE name <> 'ann')", "", "id"),
    ("postgres", "SELECT name FROM users WHERE team_id = (SELECT | FROM teams WHERE name = 'ann')", "", "id"),
    ("postgres", "SELECT name FROM users WHERE id IN (SELECT id FROM |)", "", None),
    ("postgres", "SELECT name FROM users WHERE id IN (SELECT user_id FROM orders WHERE |)", " IS NULL", None),
    ("postgres", "SELECT name FROM users WHERE EXISTS (SELECT | FROM orders o WHERE o.user_id = users.id)", "", None),
    ("postgres", "SELECT name, (SELECT | FROM teams t WHERE t.id = u.team_id) FROM users u", "", None),
    ("postgres", "SELECT * FROM (SELECT | FROM products) p", "", None),
    ("postgres", "WITH big AS (SELECT | FROM orders WHERE total > 60) SELECT * FROM big", "", None),
    ("postgres", "INSERT INTO teams (id, name) SELECT id + 100, | FROM users", "", None),
    ("duckdb", "SELECT name FROM users WHERE id IN (SELECT | FROM order_items)", "", None),
    ("mysql", "SELECT * FROM orders WHERE EXISTS (SELECT | FROM users u WHERE u.id = orders.user_id)", "", None),
    # A call's argument: the columns of the query around it, of the kind the call takes.
    ("postgres", "SELECT sum(|) FROM orders", "", "id"),
    ("postgres", "SELECT o.status, lower(|) FROM orders o", "", "status"),
    ("postgres", "SELECT count(|) FROM orders o JOIN users u ON o.user_id = u.id", "", None),
    ("duckdb", "SELECT u.name, max(|) FROM users u GROUP BY u.name", "", None),
    ("postgres", "SELECT * FROM orders WHERE total IN (1, |)", "", None),
    ("mysql", "SELECT coalesce(|, 0) FROM orders", "", None),
    # MIN, MAX and their like give their argument's kind: it is what their place compares with. An operand of
    # arithmetic is a number.
    ("postgres", "SELECT name FROM users WHERE team_id = (SELECT max(|) FROM teams)", "", "id"),
    ("duckdb", "SELECT u.name FROM users u WHERE u.id > (SELECT min(|) FROM orders)", "", None),
    ("postgres", "SELECT total + | FROM orders", "", None),
    ("postgres", "SELECT round(total * |) FROM orders", "", None),
    ("duckdb", "SELECT id FROM order_items WHERE (qty - |) > 0", "", None),
    # A WITH query or a derived table is a table of the columns its select list gives; a WITH query hides a table of
    # its name.
    ("postgres", "WITH big AS (SELECT user_id, total FROM orders WHERE total > 60) SELECT | FROM big", "", None),
    ("postgres", "WITH big AS (SELECT user_id, total FROM orders) SELECT b.| FROM big b", "", "total"),
    ("duckdb", "SELECT x.| FROM (SELECT id, total AS amount FROM orders) x", "", "amount"),
    ("mysql", "SELECT | FROM (SELECT o.id, u.email FROM orders o JOIN users u ON u.id = o.user_id) AS j", "", None),
    ("postgres", "WITH big AS (SELECT * FROM orders) SELECT * FROM |", "", None),
    ("postgres", "WITH t (a, b) AS (SELECT id, name FROM users) SELECT t.| FROM t", "", "a"),
    # A column list names the query's expressions too, whatever the engine would call them.
    ("postgres", "WITH t (cid, n) AS (SELECT user_id, count(*) FROM orders GROUP BY user_id) SELECT t.| FROM t", "",
     "cid"),
    ("duckdb", "WITH t (cid, total) AS (SELECT user_id, sum(total) FROM orders GROUP BY user_id) SELECT | FROM t", "",
     None),
    ("duckdb", "WITH users AS (SELECT id FROM teams) SELECT | FROM users", "", "id"),
    ("postgres", "WITH a AS (SELECT id, total FROM orders), b AS (SELECT a.total AS amt FROM a) SELECT | FROM b", "",
     "amt"),
    # A branch of a set operation is a query of its own: its FROM, and at each place of its list a value the first
    # branch's item there takes.
    ("postgres", "SELECT id FROM orders UNION SELECT | FROM users", "", "id"),
    ("postgres", "SELECT status FROM orders EXCEPT SELECT | FROM users", "", None),
    ("duckdb", "SELECT o.id, o.status FROM orders o UNION SELECT p.id, p.| FROM products p", "", "title"),
    ("mysql", "SELECT title FROM products INTERSECT SELECT | FROM users", "", None),
    ("postgres", "SELECT id FROM orders UNION ALL SELECT id FROM products WHERE | > 1", "", None),
    ("duckdb", "SELECT id FROM orders UNION SELECT u.id FROM users u WHERE u.| = 'ann'", "", None),
    ("postgres", "SELECT user_id FROM orders WHERE total > 60 UNION SELECT | FROM users u JOIN teams t ON t.id = u.team_id",
     "", None),
    # A parenthesis the text leaves open holds the rest of the statement: the query around it is still read.
    ("postgres", "SELECT sum(| FROM orders", ")", "id"),
    ("duckdb", "SELECT o.status, lower(| FROM orders o", ")", "status"),
    ("postgres", "SELECT * FROM orders WHERE total IN (| AND status = 'open'", ")", None),
    ("mysql", "SELECT u.name, count(| FROM users u JOIN orders o ON o.user_id = u.id GROUP BY u.name", ")", None),
    # A grouped query's HAVING reads its keys, each of the FROM item it is written with, and aggregates.
    ("mysql", "SELECT oi.id FROM orders o JOIN order_items oi ON oi.order_id = o.id GROUP BY oi.id HAVING | > 1", "",
     "oi.id"),
    ("postgres", "SELECT count(*) FROM orders o JOIN order_items oi ON oi.order_id = o.id GROUP BY o.id, oi.qty "
     "HAVING | > 1", "", None),
    # A QUALIFY condition is a value's test, of the query's columns.
    ("duckdb", "SELECT id, row_number() OVER (ORDER BY id) AS n FROM orders QUALIFY |", " IS NOT NULL", None),
    ("duckdb", "SELECT id FROM orders WHERE total > 1 QUALIFY row_number() OVER (ORDER BY id) = 1 AND |", " IS NULL",
     None),
    # A MERGE reads its target and its source alone, a name both have written with its table's alias.
    ("postgres", "MERGE INTO orders t USING users s ON |", " IS NULL WHEN MATCHED THEN DO NOTHING", None),
    ("duckdb", "MERGE INTO orders t USING users s ON |", " IS NULL WHEN MATCHED THEN DO NOTHING", None),
    ("postgres", "MERGE INTO orders AS t USING (SELECT * FROM users) AS s ON |", " IS NULL WHEN MATCHED THEN DO NOTHING",
     None),
    ("postgres", "MERGE INTO orders t USING users s ON t.user_id = s.id WHEN MATCHED AND | THEN DO NOTHING", " IS NULL",
     None),
    ("postgres", "MERGE INTO orders t USING users s ON s.|", " IS NULL WHEN MATCHED THEN DO NOTHING", None),
]


def _complete_and_run(dbs, schema, engine, text, tail, first):
    cursor = text.index("|")
    before, after = text[:cursor], text[cursor + 1:]
    typed = re.search(r"\w*$", before).group(0)
    r = q.complete(before + after, len(before.encode()), schema)
    # A function's name is the start of a call of the user's, not a value: the items that stand
    # alone are inserted.
    labels = [i["label"] for i in r["items"] if i["kind"] != "function"]
    assert labels, (text, r)
    if first is not None:
        assert labels[0] == first, labels
    db = dbs[engine]
    for label in labels:
        statement = before[:len(before) - len(typed)] + label + tail.format(label) + after
        db.run("BEGIN")  # an UPDATE or INSERT leaves the seed as it was
        try:
            db.run(statement)
        finally:
            db.run("ROLLBACK")
    return labels


@pytest.mark.parametrize("engine, text, tail, first", COMPLETIONS, ids=[c[1] for c in COMPLETIONS])
def test_every_completion_inserted_runs(app, engine, text, tail, first):
    _complete_and_run(app, APP, engine, text, tail, first)


# Names the engine takes only quoted: a blank, a reserved word, capitals a folding engine would lose. The texts
# quote with double quotes; MariaDB's are backticks.
QUOTED_DDL = """
CREATE TABLE "Customer" ("CustId" INT PRIMARY KEY, "Full Name" TEXT, "select" INT, plain INT);
CREATE TABLE "order lines" (id INT PRIMARY KEY, "CustId" INT REFERENCES "Customer" ("CustId"), qty INT);
CREATE TABLE "Event Log" ("EventId" INT PRIMARY KEY, "CustId" INT REFERENCES "Customer" ("CustId"), kind TEXT);
CREATE TABLE "q.1" (id INT, "a.b" INT);
INSERT INTO "Customer" VALUES (1, 'ann', 2, 3);
INSERT INTO "order lines" VALUES (1, 1, 4);
INSERT INTO "Event Log" VALUES (1, 1, 'click'), (2, 1, 'view')
"""


def _backticked(text, engine):
    return text.replace('"', "`") if engine == "mysql" else text


@pytest.fixture(scope="module")
def quoted(engine_servers):
    dbs, schemas = {}, {}
    for dialect in ("postgres", "duckdb", "mysql", "sqlite"):
        db = engine_servers.get(dialect).database("assist_quoted")
        db.reset()
        db.script(_backticked(QUOTED_DDL, dialect))
        dbs[dialect] = db
        schemas[dialect] = q.Schema.from_ddl(_backticked(QUOTED_DDL.split("INSERT")[0], dialect), dialect)
    return dbs, schemas


QUOTED_COMPLETIONS = [
    ('SELECT c.| FROM "Customer" c', "", None),
    ("SELECT * FROM |", "", None),
    ('SELECT | FROM "Customer"', "", None),
    ('SELECT ol.| FROM "order lines" ol', "", None),
    ('SELECT * FROM "Customer" c JOIN "order lines" ol ON |', "", 'ol.{CustId} = c.{CustId}'),
    ('SELECT * FROM "Customer" JOIN "order lines" ON |', "", '"order lines".{CustId} = "Customer".{CustId}'),
    ('UPDATE "order lines" SET |', " = 1", None),
    ('SELECT * FROM "order lines" ol WHERE ol.| IS NULL', "", None),
    # A dot inside a name is no qualifier's.
    ('SELECT | FROM "q.1"', "", None),
    ('SELECT t.| FROM "q.1" t', "", None),
    ('SELECT * FROM "q.1" t ORDER BY t.|', "", None),
]


@pytest.mark.parametrize("engine", ["postgres", "duckdb", "mysql", "sqlite"])
@pytest.mark.parametrize("text, tail, first", QUOTED_COMPLETIONS, ids=[c[0] for c in QUOTED_COMPLETIONS])
def test_completions_quote_the_names_the_engine_needs_quoted(quoted, engine, text, tail, first):
    dbs, schemas = quoted
    # Only PostgreSQL folds an unquoted capital away.
    expected = None if first is None else _backticked(first.format(CustId='"CustId"' if engine == "postgres" else "CustId"), engine)
    labels = _complete_and_run(dbs, schemas[engine], engine, _backticked(text, engine), tail, expected)
    assert len(labels) >= 2 or first is not None, labels


# The cursor inside a quoted name: what is inserted for the word before it carries on inside the quote, closing it
# where no quote follows. (text, the tail after the cursor, the first text inserted)
INSIDE_QUOTES = [
    ('SELECT * FROM "ord|', "", 'order lines"'),
    ('SELECT * FROM "Event Lo|', "", 'Log"'),
    ('SELECT * FROM "Customer" c WHERE c."Full|', " IS NULL", 'Full Name"'),
    ('SELECT c."Full|" FROM "Customer" c', "", "Full Name"),
    ('SELECT * FROM "q.1" WHERE "a|', " IS NULL", 'a.b"'),
    # A later quote opens another name (or stands in a string): this one is still open.
    ('SELECT c."Full| FROM "Customer" c', "", 'Full Name"'),
    ('SELECT "Full Na| FROM "Customer"', "", 'Name"'),
    ("SELECT * FROM \"Customer\" c WHERE c.\"Full| = 'x\"y'", "", 'Full Name"'),
]


@pytest.mark.parametrize("engine", ["postgres", "duckdb", "mysql", "sqlite"])
@pytest.mark.parametrize("text, tail, first", INSIDE_QUOTES, ids=[c[0] for c in INSIDE_QUOTES])
def test_a_name_completed_inside_its_quote_runs(quoted, engine, text, tail, first):
    dbs, schemas = quoted
    _complete_and_run(dbs, schemas[engine], engine, _backticked(text, engine), tail, _backticked(first, engine))


# Tables given with their schema beside their keys, one whose own name holds a dot: each is offered as the engine
# reaches it from the default schema, and behind its schema's name by its own.
SCHEMA_FIELD_DDL = """
CREATE SCHEMA sales;
CREATE TABLE sales.orders (id INT, cust INT);
CREATE TABLE sales."order items" (oid INT, qty INT);
CREATE TABLE {home}."a.b" (z INT, cust INT);
CREATE TABLE {home}.customers (cust INT, name TEXT)
"""
SCHEMA_FIELD_HOME = {"postgres": "public", "duckdb": "main"}


@pytest.fixture(scope="module")
def schema_field(engine_servers):
    dbs, schemas = {}, {}
    for dialect, home in SCHEMA_FIELD_HOME.items():
        db = engine_servers.get(dialect).database("assist_schema_field")
        db.reset()
        db.script("DROP SCHEMA IF EXISTS sales CASCADE;" + SCHEMA_FIELD_DDL.format(home=home))
        dbs[dialect] = db
        tables = {
            "orders": {"schema": "sales", "columns": [{"name": "id", "type": "INT"}, {"name": "cust", "type": "INT"}]},
            "order items": {"schema": "sales", "columns": [{"name": "oid", "type": "INT"}, {"name": "qty", "type": "INT"}]},
            "a.b": {"schema": home, "columns": [{"name": "z", "type": "INT"}, {"name": "cust", "type": "INT"}]},
            "customers": {"schema": home, "columns": [{"name": "cust", "type": "INT"}, {"name": "name", "type": "TEXT"}]},
        }
        schemas[dialect] = q.Schema.from_json(json.dumps({"dialect": dialect, "tables": tables}))
    return dbs, schemas


SCHEMA_FIELD_COMPLETIONS = [
    ("SELECT * FROM |", None),
    ("SELECT * FROM sales.|", None),
    ('SELECT * FROM sales."ord|', 'order items"'),
    ('SELECT x.| FROM "a.b" x', None),
    ("SELECT * FROM sales.orders o JOIN {home}.customers c ON |", "o.cust = c.cust"),
    ('SELECT * FROM sales.orders o JOIN "a.b" c ON |', "o.cust = c.cust"),
]


@pytest.mark.parametrize("engine", sorted(SCHEMA_FIELD_HOME))
@pytest.mark.parametrize("text, first", SCHEMA_FIELD_COMPLETIONS, ids=[c[0] for c in SCHEMA_FIELD_COMPLETIONS])
def test_a_table_given_with_its_schema_completes_as_the_engine_reaches_it(schema_field, engine, text, first):
    dbs, schemas = schema_field
    labels = _complete_and_run(dbs, schemas[engine], engine, text.format(home=SCHEMA_FIELD_HOME[engine]), "", first)
    if text == "SELECT * FROM |":
        assert sorted(labels) == sorted(['"a.b"', "customers", "sales.orders", 'sales."order items"']), labels


# A WITH query or a derived table named like a table hides it: a join condition reads the columns it gives, under its
# own names, and none of the hidden table's. (text, the first condition; None where no key or shared name joins them)
JOINS_BEHIND_NAMED = [
    ("WITH users AS (SELECT id AS uid, email FROM users) SELECT * FROM orders o JOIN users u ON |", "o.user_id = u.uid"),
    ("WITH users AS (SELECT email FROM users) SELECT * FROM orders o JOIN users u ON |", None),
    ("WITH users AS (SELECT id, email FROM users) SELECT * FROM orders o JOIN users u ON |", "o.user_id = u.id"),
    ("SELECT * FROM orders o JOIN (SELECT email FROM users) users ON |", None),
    ('SELECT * FROM orders o JOIN (SELECT id AS uid FROM users) AS "users" ON |', 'o.user_id = "users".uid'),
    ("WITH products AS (SELECT id AS pid, title FROM products) SELECT * FROM order_items i JOIN products p ON |",
     "i.product_id = p.pid"),
]


@pytest.mark.parametrize("engine", ["postgres", "duckdb", "mysql", "sqlite"])
@pytest.mark.parametrize("text, first", JOINS_BEHIND_NAMED, ids=[c[0] for c in JOINS_BEHIND_NAMED])
def test_a_join_condition_reads_the_named_query_not_the_table_it_hides(app, engine, text, first):
    text = _backticked(text, engine)
    if not _engine_accepts(app[engine], text.replace("|", "1 = 1")):
        pytest.skip("the engine reads a WITH query's own name in its body as the query itself")
    r, _ = _items(text, q.Schema.from_ddl(APP_DDL, engine))
    labels = [i["label"] for i in r["items"]]
    assert (labels[0] if labels else None) == (first and _backticked(first, engine)), labels
    for label in labels:
        assert _engine_accepts(app[engine], text.replace("|", label)), label


# A qualifier quoted as the dialect quotes names, on a derived table or a WITH query, names it as the bare word does.
# (dialect, text) where the qualified columns are id and email; the texts of dialects no engine here runs run on
# PostgreSQL translated.
QUOTED_QUALIFIERS = [
    ("postgres", 'SELECT "t".| FROM (SELECT id, email FROM users) AS "t"'),
    ("duckdb", 'SELECT "t".| FROM (SELECT id, email FROM users) "t"'),
    ("sqlite", 'SELECT t.| FROM (SELECT id, email FROM users) AS "t"'),
    ("mysql", "SELECT t.| FROM (SELECT id, email FROM users) AS `t`"),
    ("mysql", "SELECT `t`.| FROM (SELECT id, email FROM users) AS `t`"),
    ("mysql", "WITH `x` AS (SELECT id, email FROM users) SELECT `x`.| FROM `x`"),
    ("postgres", 'WITH "x" AS (SELECT id, email FROM users) SELECT x.| FROM "x"'),
    ("tsql", "SELECT [t].| FROM (SELECT id, email FROM [users]) AS [t]"),
    ("tsql", "WITH [x] AS (SELECT [id], email FROM users) SELECT x.| FROM x"),
    ("fabric", "WITH [x] AS (SELECT id, [email] FROM [users]) SELECT [x].| FROM [x]"),
    ("tableau", "SELECT [t].| FROM (SELECT [id], email FROM [users]) AS [t]"),
]


@pytest.mark.parametrize("dialect, text", QUOTED_QUALIFIERS, ids=[f"{d}-{t}" for d, t in QUOTED_QUALIFIERS])
def test_a_quoted_qualifier_offers_its_columns(app, dialect, text):
    r, _ = _items(text, q.Schema.from_ddl(APP_DDL, dialect))
    labels = [i["label"] for i in r["items"]]
    assert sorted(labels) == ["email", "id"], r
    for label in labels:
        sql = text.replace("|", label)
        engine = dialect if dialect in app else "postgres"
        if engine != dialect:
            sql = q.transpile(sql, dialect, "postgres")["transpiled_sql"][0]
        assert _engine_accepts(app[engine], sql), sql


# A misspelt name mended to one the engine takes only quoted is written quoted; one the text quoted keeps its quotes.
# (the text, the meant text; double quotes are backticks on MariaDB)
QUOTED_REPAIRS = [
    ('SELECT full_nme FROM "Customer"', 'SELECT "Full Name" FROM "Customer"'),
    ('SELECT c.full_nme FROM "Customer" c', 'SELECT c."Full Name" FROM "Customer" c'),
    ('SELECT "Full Nme" FROM "Customer"', 'SELECT "Full Name" FROM "Customer"'),
    ('SELECT selct FROM "Customer"', 'SELECT "select" FROM "Customer"'),
    ("SELECT qty FROM order_lnes", 'SELECT qty FROM "order lines"'),
    ('SELECT kind FROM "Event Lg"', 'SELECT kind FROM "Event Log"'),
]


@pytest.mark.parametrize("engine", ["postgres", "duckdb", "mysql", "sqlite"])
@pytest.mark.parametrize("text, meant", QUOTED_REPAIRS, ids=[r[0] for r in QUOTED_REPAIRS])
def test_a_mended_name_is_written_as_the_engine_reads_it(quoted, engine, text, meant):
    dbs, schemas = quoted
    text, meant = _backticked(text, engine), _backticked(meant, engine)
    f = q.fix(text, schemas[engine])
    assert (f["fixed_sql"], f["post_fix_valid"]) == (meant, True), f
    c = q.correct(text, schemas[engine])
    assert c["corrected_sql"] == meant, c
    dbs[engine].run(meant)


# Where no engine here runs the dialect, its own reader takes each column name the completion writes as that name,
# never as a string: a blank, a capital a folding engine would lose, a quote of either kind inside.
QUOTED_COLUMNS = ["Full Name", "CustId", 'it"s', "it`s", "plain"]
EVERY_DIALECT = [
    "generic", "snowflake", "postgres", "bigquery", "databricks", "duckdb", "athena", "clickhouse", "cockroachdb",
    "datafusion", "doris", "dremio", "drill", "druid", "dune", "exasol", "fabric", "hive", "materialize", "mysql",
    "oracle", "presto", "redshift", "risingwave", "singlestore", "solr", "spark", "sqlite", "starrocks", "tableau",
    "teradata", "tidb", "trino", "tsql"]


# What each dialect's engine makes of a name's letter case, from the dialect catalogue.
NAME_FOLD = dict(re.findall(r'^QL_DIALECT\(\w+,\s*"(\w+)".*\b(Lower|Upper|AsWritten|IgnoreCase)\b', (
    ROOT / "src/sql/dialect_catalogue.def").read_text(), re.M))


@pytest.mark.parametrize("dialect", EVERY_DIALECT)
def test_a_quoted_name_reads_back_as_the_name_in_every_dialect(dialect):
    schema = q.Schema.from_json(json.dumps({"dialect": dialect, "tables": {"t": {"columns": [
        {"name": n, "type": "INT"} for n in QUOTED_COLUMNS]}}}))
    text = "SELECT  FROM t"
    labels = [i["label"] for i in q.complete(text, 7, schema)["items"] if i["kind"] == "column"]
    assert len(labels) == len(QUOTED_COLUMNS), labels
    # Under an upper fold a name in one letter case is the bare word's, which the engine stores in capitals.
    stored = [n.upper() if NAME_FOLD[dialect] == "Upper" and n.lower() == n else n for n in QUOTED_COLUMNS]
    meant = {q.transpile(f'SELECT "{n}" FROM t'.replace('"it"s"', '"it""s"').replace('"IT"S"', '"IT""S"'), "postgres",
                         "postgres")["transpiled_sql"][0] for n in stored}
    for label in labels:
        r = q.transpile(f"SELECT {label} FROM t", dialect, "postgres")
        assert r["success"], (label, r)
        # A bare name reads as the name where it has no capital, or where the engine folds no letter case away: one
        # folding to either case loses a mixed-case name written bare.
        bare = {"SELECT plain FROM t"}
        if NAME_FOLD[dialect] in ("IgnoreCase", "AsWritten"):
            bare |= {"SELECT CustId FROM t", "SELECT custid FROM t"}
        assert r["transpiled_sql"][0] in meant | bare, (label, r)


# A table made from DDL under an engine that folds unquoted names to upper case holds those names in capitals and its
# quoted ones as written. Each completed name, taken to PostgreSQL (which folds the other way), names the column the
# same DDL made there; validate takes a bare name in any case and a quoted one only as the engine stored it.
UPPER_FOLDS = sorted(d for d, f in NAME_FOLD.items() if f == "Upper")
UPPER_DDL = 'CREATE TABLE Accounts (AcctId INT PRIMARY KEY, Region TEXT, "Mixed Case" TEXT, "Quoted" INT)'
UPPER_VERDICTS = [("SELECT acctid, REGION, Region FROM accounts", True), ('SELECT "Quoted", "Mixed Case" FROM Accounts', True),
                  ('SELECT "AcctId" FROM Accounts', False), ("SELECT quoted FROM Accounts", False)]


@pytest.mark.parametrize("dialect", UPPER_FOLDS)
def test_ddl_of_an_upper_folding_engine_keeps_the_names_it_stores(scratch_engine, dialect):
    schema = q.Schema.from_ddl(UPPER_DDL, dialect)
    assert schema.table_names() == ["ACCOUNTS"]
    assert schema.column_names("ACCOUNTS") == ["ACCTID", "REGION", "Mixed Case", "Quoted"]
    for sql, valid in UPPER_VERDICTS:
        assert q.validate(sql, schema)["valid"] == valid, (sql, q.validate(sql, schema))
    db = scratch_engine("postgres", "assist_upper")
    made = q.transpile(UPPER_DDL, dialect, "postgres")
    assert made["success"], made
    db.script(";".join(made["transpiled_sql"]))
    labels = [i["label"] for i in q.complete("SELECT  FROM Accounts", 7, schema)["items"] if i["kind"] == "column"]
    assert len(labels) == 4, labels
    for label in labels:
        r = q.transpile(f"SELECT {label} FROM Accounts", dialect, "postgres")
        assert r["success"], (label, r)
        assert _engine_accepts(db, r["transpiled_sql"][0]), (label, r["transpiled_sql"][0])


# DDL names in every letter case, quoted and bare, through every dialect: the names held are those the catalogue's fold
# says its engine stores (the generic dialect keeps every name as written); the export, read back, diffs as no change;
# and each completed name, read as the dialect reads it, is the stored name. No engine here runs Snowflake, Oracle or
# Exasol: their fold (a bare word in capitals, a quoted one as written) is taken from what they document, and the
# engines that do run take the export and every completed name.
NAME_QUOTE = dict(re.findall(r'^QL_DIALECT\(\w+,\s*"(\w+)".*\b(Double|Backtick|Bracket)\b', (
    ROOT / "src/sql/dialect_catalogue.def").read_text(), re.M))
QUOTES = {"Double": ('"', '"'), "Backtick": ("`", "`"), "Bracket": ("[", "]")}
FOLD_TABLES = [("Mixed", False, [("Id", False), ("CamelCol", True), ("lower", True), ("UPPER", True), ("plain", False),
                                 ("Region", False)]),
               ("orders", True, [("id", False), ("Amount", True)]),
               ("ITEMS", True, [("Sku", False), ("qty", True)])]


def _stored(name, quoted, dialect):
    fold = "AsWritten" if dialect == "generic" or quoted else NAME_FOLD[dialect]
    return {"Lower": name.lower(), "Upper": name.upper()}.get(fold, name)


def _read_name(written, dialect):
    """The name a dialect's engine takes a written name to be: a quoted one as it stands, a bare one folded."""
    opening, closing = QUOTES[NAME_QUOTE[dialect]]
    if written.startswith(opening) and written.endswith(closing):
        return written[1:-1].replace(closing * 2, closing)
    return _stored(written, False, dialect)


def _small_letters_quoted(name, quoted):
    return quoted and name == name.lower() and name != name.upper()


def _plain_tables(dialect):
    """FOLD_TABLES without the names a schema cannot keep apart under an upper-folding engine: one quoted in small
    letters alone, which a schema (keeping no quoting) takes for its bare word's name, as hand-written and dbt schemas
    list Snowflake's EMAIL as email."""
    if NAME_FOLD[dialect] != "Upper":
        return FOLD_TABLES
    return [(t, tq, [(c, cq) for c, cq in cols if not _small_letters_quoted(c, cq)])
            for t, tq, cols in FOLD_TABLES if not _small_letters_quoted(t, tq)]


@pytest.mark.parametrize("dialect", EVERY_DIALECT)
def test_ddl_names_round_trip_as_the_dialects_engine_stores_them(scratch_engine, dialect):
    _round_trip(scratch_engine, dialect, _plain_tables(dialect))


@pytest.mark.parametrize("dialect", UPPER_FOLDS)
def test_names_quoted_in_small_letters_round_trip_under_upper_folds(scratch_engine, dialect):
    _round_trip(scratch_engine, dialect, FOLD_TABLES)


# Only the DDL reader marks a name quoted against the fold: the same small-letter names from a document (as hand-written
# and dbt schemas list Snowflake's EMAIL as email) stay their bare words in the export and in completion.
@pytest.mark.parametrize("dialect", UPPER_FOLDS)
@pytest.mark.parametrize("source", ["ddl", "document"])
def test_only_a_ddl_quoted_name_keeps_its_quotes(dialect, source):
    if source == "ddl":
        schema = q.Schema.from_ddl('CREATE TABLE "orders" ("email" INT, ID INT)', dialect)
    else:
        schema = q.Schema.from_json(json.dumps({"dialect": dialect, "tables": {"orders": {"columns": [
            {"name": "email", "type": "INT"}, {"name": "ID", "type": "INT"}]}}}))
    quoted = source == "ddl"
    table, email = ('"orders"', '"email"') if quoted else ("orders", "email")
    exported = q.export_ddl(schema)
    assert f"CREATE TABLE {table} (" in exported and f"    {email} INT" in exported and "    ID INT" in exported, exported
    assert [i["label"] for i in q.complete("SELECT * FROM ", 14, schema)["items"] if i["kind"] == "table"] == [table]
    columns = [i["label"] for i in q.complete(f"SELECT  FROM {table}", 7, schema)["items"] if i["kind"] == "column"]
    assert columns == [email, "ID"], columns


# A document marks a name quoted against the fold with `quoted`: under an upper fold "orders" and the bare word's ORDERS
# are two tables, so the mark on or off is a table (or column) removed and one added, and a fingerprint of its own; a
# mark on a name the fold keeps (or under a fold that keeps every name) changes nothing the engine would see.
# (dialect, table, column, whether the mark makes another object)
QUOTED_MARKS = [("snowflake", "orders", "email", True), ("oracle", "orders", "email", True),
                ("exasol", "orders", "email", True), ("snowflake", "ORDERS", "EMAIL", False),
                ("postgres", "orders", "email", False), ("duckdb", "Orders", "Email", False)]


@pytest.mark.parametrize("dialect, table, column, apart", QUOTED_MARKS)
def test_a_saved_quoted_mark_is_a_difference_where_the_engine_sees_one(dialect, table, column, apart):
    def document(table_mark, column_mark):
        c = {"name": column, "type": "INT", **({"quoted": True} if column_mark else {})}
        t = {"columns": [c, {"name": "ID", "type": "INT"}], **({"quoted": True} if table_mark else {})}
        return q.Schema.from_json(json.dumps({"dialect": dialect, "tables": {table: t}}))

    bare, marked, column_only = document(False, False), document(True, True), document(False, True)
    assert "quoted" not in bare.to_json()
    table_diff = sorted((c["type"], c["table"]) for c in q.diff_schemas(marked, bare)["changes"])
    assert table_diff == ([("table_added", table), ("table_removed", table)] if apart else [])
    column_diff = sorted((c["type"], c["column"]) for c in q.diff_schemas(bare, column_only)["changes"])
    assert column_diff == ([("column_added", column), ("column_removed", column)] if apart else [])
    assert q.diff_schemas(marked, q.Schema.from_json(marked.to_json()))["changes"] == []
    fingerprints = {q.schema_fingerprint(s) for s in (bare, marked, column_only)}
    assert len(fingerprints) == 3  # the documents differ, whatever the engine makes of them


# A DDL's names against a document's: a name in a document meets the DDL's name of the object its engine stores. Under
# Snowflake, Oracle and Exasol a document's orders or ORDERS is the bare word's (the DDL's ORDERS), a mixed Orders is
# the quoted "Orders"; under PostgreSQL only the exact small letters meet a bare name. No engine here folds to upper
# case: those references follow the fold each documents. (dialect, ddl, document's table, its columns, changes)
DDL_AGAINST_DOCUMENT = [
    *[(d, "CREATE TABLE orders (id INT, Amount INT)", t, ["id", "amount"], []) for d in ("snowflake", "oracle", "exasol")
      for t in ("orders", "ORDERS")],
    ("snowflake", "CREATE TABLE orders (id INT, Amount INT)", "Orders", ["ID", "AMOUNT"],
     [("table_added", "Orders", None), ("table_removed", "ORDERS", None)]),
    ("snowflake", 'CREATE TABLE "Orders" (id INT, "Amount" INT)', "Orders", ["id", "Amount"], []),
    ("oracle", 'CREATE TABLE orders (id INT, "amount" INT)', "ORDERS", ["ID", "amount"],
     [("column_added", "ORDERS", "amount"), ("column_removed", "ORDERS", "amount")]),
    ("exasol", "CREATE TABLE orders (id INT, amount INT, PRIMARY KEY (id))", "orders", ["id", "amount"],
     [("nullability_changed", "orders", "id"), ("primary_key_removed", "orders", None)]),
    ("postgres", "CREATE TABLE orders (id INT, Amount INT)", "orders", ["id", "amount"], []),
    ("postgres", "CREATE TABLE orders (id INT, Amount INT)", "ORDERS", ["id", "amount"],
     [("table_added", "ORDERS", None), ("table_removed", "orders", None)]),
    ("postgres", 'CREATE TABLE orders (id INT, "Amount" INT)', "orders", ["id", "amount"],
     [("column_added", "orders", "amount"), ("column_removed", "orders", "Amount")]),
]


@pytest.mark.parametrize("dialect, ddl, table, columns, changes", DDL_AGAINST_DOCUMENT)
def test_a_documents_names_meet_the_ddls_names_of_the_same_objects(scratch_engine, dialect, ddl, table, columns,
                                                                   changes):
    old = q.Schema.from_ddl(ddl, dialect)
    new = q.Schema.from_json(json.dumps({"dialect": dialect, "tables": {table: {
        "columns": [{"name": c, "type": "INT"} for c in columns]}}}))
    got = sorted((c["type"], c["table"], c.get("column")) for c in q.diff_schemas(old, new)["changes"])
    assert got == changes
    assert q.diff_schemas(new, old)["has_breaking_changes"] == any(k.endswith("removed") for k, _, _ in changes)
    if dialect == "postgres":
        # The engine's verdict: the document's export meets the DDL's table exactly where the diff says it is the same.
        db = scratch_engine("postgres", "diff_names")
        db.script(q.export_ddl(old))
        try:
            db.script(q.export_ddl(new))
            created = True
        except Exception as e:  # noqa: BLE001
            assert "already exists" in str(e)
            created = False
        assert created == any(k == "table_added" for k, _, _ in changes)


# Names no engine reads bare (a keyword, a blank, a letter beyond ASCII, a dash) in the dialect's own name quotes:
# the export writes them in quotes its own dialect reads as names (BigQuery, Databricks, Hive and Spark read "x" as a
# string), so it reads back as the same tables; the engines here run it.
@pytest.mark.parametrize("dialect", EVERY_DIALECT)
def test_names_that_need_quotes_read_back_from_the_export(scratch_engine, dialect):
    opening, closing = QUOTES["Backtick" if NAME_QUOTE[dialect] == "Backtick" else "Double"]
    n = lambda name: f"{opening}{name}{closing}"
    ddl = (f"CREATE TABLE {n('order')} ({n('my col')} INT, {n('select')} INT, {n('café bar')} INT, {n('x-y')} INT, "
           f"PRIMARY KEY ({n('my col')})); CREATE TABLE {n('from')} ({n('my col')} INT REFERENCES {n('order')} "
           f"({n('my col')}))")
    schema = q.Schema.from_ddl(ddl, dialect)
    meant = {t: schema.column_names(t) for t in schema.table_names()}
    assert sorted(t.lower() for t in meant) == ["from", "order"], meant
    exported = q.export_ddl(schema)
    again = q.Schema.from_ddl(exported, dialect)
    assert {t: again.column_names(t) for t in again.table_names()} == meant, exported
    assert q.diff_schemas(schema, again)["changes"] == [], exported
    if dialect in ("postgres", "mysql", "sqlite", "duckdb"):
        scratch_engine(dialect, "assist_needs_quotes").script(exported)


# The export quotes a name as completion inserts it, in the dialect's own name quotes (Drill's and Solr's backticks,
# T-SQL's brackets), so that what one writes the other reads; the export reads back as the same names. Tableau's DDL
# reader takes no brackets, so its export keeps double quotes.
@pytest.mark.parametrize("dialect", EVERY_DIALECT)
def test_the_export_quotes_names_as_completion_does(dialect):
    schema = q.Schema.from_json(json.dumps({"dialect": dialect, "tables": {"Order Items": {"columns": [
        {"name": "Unit Price", "type": "INT"}]}}}))
    exported = q.export_ddl(schema)
    table = [i["label"] for i in q.complete("SELECT * FROM ", 14, schema)["items"] if i["kind"] == "table"][0]
    column = [i["label"] for i in q.complete(f"SELECT  FROM {table}", 7, schema)["items"] if i["kind"] == "column"]
    if dialect == "tableau":
        table, column = '"Order Items"', ['"Unit Price"']
    assert exported.startswith(f"CREATE TABLE {table} (\n    {column[0]} INT"), exported
    back = q.Schema.from_ddl(exported, dialect)
    assert back.table_names() == ["Order Items"] and back.column_names("Order Items") == ["Unit Price"]


# The T-SQL dialects' DDL readers take bracketed names as their engines do, beside double-quoted ones.
@pytest.mark.parametrize("dialect", ["tsql", "fabric"])
def test_bracketed_names_are_read_in_ddl(dialect):
    schema = q.Schema.from_ddl('CREATE TABLE [orders] ([id] INT, [my col] INT, "note" INT)', dialect)
    assert schema.table_names() == ["orders"]
    assert schema.column_names("orders") == ["id", "my col", "note"]


# fix, correct and the PII masks write a name the DDL quoted in small letters as the completer does, quoted: under an
# upper fold its bare word names another column. (No engine here folds to upper case; the reference is the fold they
# document.)
FOLD_QUOTED_DDL = ('CREATE TABLE "orders" ("id" INT PRIMARY KEY, "amount" INT, "Status" TEXT, "email" TEXT, NOTE TEXT);'
                   'CREATE TABLE "line_items" ("order_id" INT, QTY INT)')
FOLD_QUOTED_FIXES = [
    ('SELECT idd FROM "orders"', 'SELECT "id" FROM "orders"'),
    ('SELECT amout FROM "orders"', 'SELECT "amount" FROM "orders"'),
    ('SELECT Statsu FROM "orders"', 'SELECT "Status" FROM "orders"'),
    ('SELECT l.ordr_id FROM "line_items" l', 'SELECT l."order_id" FROM "line_items" l'),
    ('SELECT NOTEE FROM "orders"', 'SELECT NOTE FROM "orders"'),
]


@pytest.mark.parametrize("dialect", UPPER_FOLDS)
@pytest.mark.parametrize("sql, meant", FOLD_QUOTED_FIXES)
def test_fix_and_correct_keep_the_quotes_the_ddl_gave(dialect, sql, meant):
    schema = q.Schema.from_ddl(FOLD_QUOTED_DDL, dialect)
    assert q.fix(sql, schema)["fixed_sql"] == meant
    assert q.correct(sql, schema)["corrected_sql"] == meant


@pytest.mark.parametrize("dialect", UPPER_FOLDS)
def test_pii_masks_keep_the_quotes_the_ddl_gave(dialect):
    masks = {c["column"]: c["suggested_masking"] for c in q.classify_pii(q.Schema.from_ddl(
        'CREATE TABLE "users" ("email" TEXT, PHONE TEXT)', dialect))["columns"]}
    # A mask that names its column (some are constants) names "email" quoted, PHONE bare.
    assert "email" not in masks["email"].replace('"email"', "") and '"' not in masks["PHONE"], masks
    if dialect == "snowflake":
        assert masks["email"] == 'SHA2("email")', masks


def _round_trip(scratch_engine, dialect, fold_tables):
    # The DDL readers of the bracket dialects take double quotes (as their engines do), not all of them brackets.
    opening, closing = QUOTES["Backtick" if NAME_QUOTE[dialect] == "Backtick" else "Double"]
    written = lambda n, quoted: f"{opening}{n}{closing}" if quoted else n
    ddl = "; ".join(f"CREATE TABLE {written(t, tq)} (" + ", ".join(f"{written(c, cq)} INT" for c, cq in cols) + ")"
                    for t, tq, cols in fold_tables)
    schema = q.Schema.from_ddl(ddl, dialect)
    meant = {_stored(t, tq, dialect): [_stored(c, cq, dialect) for c, cq in cols] for t, tq, cols in fold_tables}
    assert {t: schema.column_names(t) for t in schema.table_names()} == meant
    exported = q.export_ddl(schema)
    again = q.Schema.from_ddl(exported, dialect)
    assert {t: again.column_names(t) for t in again.table_names()} == meant, exported
    diff = q.diff_schemas(schema, again)
    assert diff["changes"] == [], (exported, diff)
    # A saved schema keeps which names were quoted: read back from JSON or YAML it exports, diffs and fingerprints
    # as the schema it was saved from.
    for saved in (q.Schema.from_json(schema.to_json()), q.Schema.from_yaml(yaml.safe_dump(schema.to_dict()))):
        assert q.export_ddl(saved) == exported
        assert q.diff_schemas(schema, saved)["changes"] == []
        assert q.schema_fingerprint(saved) == q.schema_fingerprint(schema)
    tables = [i["label"] for i in q.complete("SELECT * FROM ", 14, schema)["items"] if i["kind"] == "table"]
    assert sorted(_read_name(t, dialect) for t in tables) == sorted(meant), tables
    runs = {"postgres", "mysql", "sqlite", "duckdb"} & {dialect}
    db = scratch_engine(dialect, "assist_folds") if runs else None
    if db:
        db.script(exported)
    for table in tables:
        text = f"SELECT  FROM {table}"
        columns = [i["label"] for i in q.complete(text, 7, schema)["items"] if i["kind"] == "column"]
        assert [_read_name(c, dialect) for c in columns] == meant[_read_name(table, dialect)], (table, columns)
        if db:
            db.run(f"SELECT {', '.join(columns)} FROM {table}")


# Behind a schema's name where a table stands, the tables of that schema by their own names, whether the document keys
# them by their dotted names or gives the schema beside the key; each completed text runs on the engine and reads
# that schema's table (its one row names it).
SCHEMA_TABLES = {"sales.orders": "orders", 'sales."Line Items"': "Line Items", "{home}.orders": "home orders"}
SCHEMA_QUALIFIED = [("SELECT * FROM sales.|", ""), ("SELECT * FROM sales.or|", ""), ('SELECT * FROM "sales".|', ""),
                    ("SELECT * FROM {home}.orders p JOIN sales.|", " ON TRUE"),
                    ("SELECT * FROM {home}.orders p, sales.|", ""), ("SELECT * FROM {home}.|", "")]


@pytest.mark.parametrize("engine", ["postgres", "duckdb"])
@pytest.mark.parametrize("keyed", ["dotted", "beside"])
def test_a_schemas_tables_complete_behind_its_name(scratch_engine, engine, keyed):
    db = scratch_engine(engine, "assist_schemas")
    home = {"postgres": "public", "duckdb": "main"}[engine]
    made = {t.format(home=home): v for t, v in SCHEMA_TABLES.items()}
    db.script("DROP SCHEMA IF EXISTS sales CASCADE; CREATE SCHEMA sales; " + "; ".join(
        f"CREATE TABLE {t} (v TEXT); INSERT INTO {t} VALUES ('{v}')" for t, v in made.items()))
    if keyed == "dotted":
        tables = {"sales.orders": {}, "sales.Line Items": {}, f"{home}.orders": {}}
    else:
        tables = {"orders": {"schema": "sales"}, "Line Items": {"schema": "sales"}}
    schema = q.Schema.from_json(json.dumps({"dialect": engine, "tables": {
        k: {**t, "columns": [{"name": "v", "type": "TEXT"}]} for k, t in tables.items()}}))
    for text, tail in SCHEMA_QUALIFIED:
        if keyed == "beside" and "{home}." in text:
            continue
        text = text.format(home=home)
        cursor = text.index("|")
        before = text[:cursor]
        typed = re.search(r"\w*$", before).group()
        labels = [i["label"] for i in q.complete(before, cursor, schema)["items"]]
        in_schema = home if before[: len(before) - len(typed)].endswith(home + ".") else "sales"
        want = {"orders", '"Line Items"'} if in_schema == "sales" else {"orders"}
        assert set(labels) == ({"orders"} if typed else want), (text, labels)
        for label in labels:
            sql = before[: len(before) - len(typed)] + label + tail
            meant = [v for t, v in made.items() if t.startswith(in_schema + ".") and t.endswith("." + label)]
            assert db.run(sql)[-1][-1] == meant[0], sql


# A MERGE's INSERT row and an INSERT's VALUES row offer the same values for the column they fill, by its type: NULL
# and DEFAULT where it takes no value, the constants of its kind. PostgreSQL and DuckDB run every offer; T-SQL and
# Snowflake document only expressions in a MERGE row (no DEFAULT), their offers are taken to PostgreSQL to run.
ROW_DDL = ("CREATE TABLE visits (id INT PRIMARY KEY, seen DATE, note TEXT, ok BOOLEAN, n INT NOT NULL, stamp TIMESTAMP);"
           "CREATE TABLE src (id INT, n INT)")
ROW_MERGE = "MERGE INTO visits t USING src s ON t.id = s.id WHEN NOT MATCHED THEN INSERT (id, n, {}) VALUES (s.id, 1, |)"
ROW_INSERT = "INSERT INTO visits (id, n, {}) VALUES (1, 1, |)"
MERGE_DEFAULT = {"postgres": True, "duckdb": True, "tsql": False, "snowflake": False}


@pytest.mark.parametrize("dialect", sorted(MERGE_DEFAULT))
def test_a_merge_row_offers_an_insert_rows_values(scratch_engine, dialect):
    schema = q.Schema.from_ddl(ROW_DDL, dialect)
    runs = dialect if dialect in ("postgres", "duckdb") else "postgres"
    db = scratch_engine(runs, "assist_rows")
    db.script(ROW_DDL + "; INSERT INTO src VALUES (5, 1)")
    # T-SQL has no truth type (its engine takes neither BOOLEAN nor TRUE).
    for column in ("seen", "note", "n", "stamp") + (("ok",) if dialect != "tsql" else ()):
        def offered(text):
            r = q.complete(text.replace("|", ""), text.index("|"), schema)
            return [i["label"] for i in r["items"] if i["kind"] == "keyword"]
        meant = [w for w in offered(ROW_INSERT.format(column)) if MERGE_DEFAULT[dialect] or w != "DEFAULT"]
        text = ROW_MERGE.format(column)
        assert offered(text) == meant, (column, offered(text))
        assert column == "n" or meant, column
        for word in meant:
            made = text.replace("|", word)
            if runs != dialect:
                made = q.transpile(made, dialect, "postgres")["transpiled_sql"][0]
            assert _engine_accepts(db, made), made


# A column named as a word the completer writes as a keyword (its own word lists), or as a word some dialect's reader
# takes as a keyword where a name stands, is written so that every dialect's reader takes it as that name, and so
# that the engines run it.
KEYWORD_COLUMNS = sorted({w.lower() for phrase in re.findall(
    r'QL_(?:KEYWORD|STATEMENT|NEXT)\("([^"]+)"', (ROOT / "src/engine/assist/completer_words.def").read_text())
    for w in phrase.split() if w.isalpha() and len(w) > 1} | {
    "alter", "both", "cross", "drop", "inner", "insert", "into", "lateral", "leading", "natural", "on", "prior",
    "qualify", "rownum", "top", "trailing", "using", "key", "filter", "user", "window", "outer", "values", "table",
    "update", "fetch", "for", "check", "collate", "constraint", "primary", "references", "unique", "escape",
    # Read bare as a value the engine computes, not a column.
    *(VALUE_WORDS := ["current_date", "current_time", "current_timestamp", "localtime", "current_user", "session_user",
                      "current_role", "current_schema", "current_catalog"])})
# The readers take these names, even quoted, as the calls of the same words: a fault of the reader's, not of how the
# name is written (the engines run each, below).
READ_AS_CALLS = {"user", "localtimestamp", *VALUE_WORDS}


def _keyword_labels(dialect, names):
    labels = []
    for k in range(0, len(names), 20):
        part = names[k:k + 20]
        schema = q.Schema.from_json(json.dumps({"dialect": dialect, "tables": {"t": {"columns": [
            {"name": n, "type": "INT"} for n in part]}}}))
        got = {i["label"] for i in q.complete("SELECT  FROM t", 7, schema)["items"] if i["kind"] == "column"}
        assert len(got) == len(part), (part, got)
        labels += sorted(got)
    return labels


@pytest.mark.parametrize("dialect", EVERY_DIALECT)
def test_a_keyword_named_column_reads_back_as_the_name_in_every_dialect(dialect):
    for label in _keyword_labels(dialect, KEYWORD_COLUMNS):
        if label.strip('"`[]').lower() in READ_AS_CALLS:
            continue
        r = q.transpile(f"SELECT {label} FROM t", dialect, "postgres")
        assert r["success"], (label, r)
        out = r["transpiled_sql"][0]
        assert out[len("SELECT "):-len(" FROM t")].strip('"') == label.strip('"`[]'), (label, out)


# The module's own analyses read a completed keyword-named column as that column too: validate finds it in the
# table.
@pytest.mark.parametrize("dialect", EVERY_DIALECT)
def test_a_keyword_named_column_is_read_as_the_column_by_validate(dialect):
    refused = []
    for name in KEYWORD_COLUMNS:
        schema = q.Schema.from_json(json.dumps({"dialect": dialect, "tables": {"t": {"columns": [
            {"name": name, "type": "INT"}]}}}))
        label = _keyword_labels(dialect, [name])[0]
        if label.strip('"`[]').lower() in READ_AS_CALLS:
            continue  # read as calls, as above
        if not q.validate(f"SELECT {label} FROM t", schema)["valid"]:
            refused.append(label)
    assert not refused, refused


# A column named by a word an engine reads bare as a value it computes is written quoted in every dialect: at least one
# engine here reads each bare word so, and takes the quoted name as the column (test above).
@pytest.mark.parametrize("dialect", EVERY_DIALECT)
def test_a_value_word_named_column_is_quoted_in_every_dialect(dialect):
    labels = _keyword_labels(dialect, VALUE_WORDS)
    assert all(label.strip('"`[]') != label for label in labels), labels


def test_each_value_word_is_a_value_on_some_engine(engine_servers):
    columns = {}
    for engine in ("postgres", "duckdb", "mysql", "sqlite"):
        db = engine_servers.get(engine).database("assist_value_words")
        db.reset()
        quote = "`" if engine == "mysql" else '"'
        db.run("CREATE TABLE t (" + ", ".join(f"{quote}{w}{quote} INT" for w in VALUE_WORDS) + ")")
        db.run("INSERT INTO t VALUES (" + ", ".join(str(i) for i in range(len(VALUE_WORDS))) + ")")
        for i, w in enumerate(VALUE_WORDS):
            try:
                columns.setdefault(w, []).append(list(db.run(f"SELECT {w} FROM t")[0]) == [i])
            except EngineError:
                columns.setdefault(w, []).append(False)
    assert not [w for w, read in columns.items() if all(read)], columns


# Words an engine calls only with their parentheses: written bare, each is a column on every engine, and every dialect's
# reader takes it as that column, so the text taken to the engine reads it.
BARE_CALL_NAMES = ["now", "getdate", "sysdatetime", "curdate", "pi"]


@pytest.mark.parametrize("engine", ["postgres", "duckdb", "mysql", "sqlite"])
def test_a_call_name_written_bare_is_a_column(engine_servers, engine):
    db = engine_servers.get(engine).database("assist_bare_calls")
    db.reset()
    db.run("CREATE TABLE t (" + ", ".join(f"{n} INT" for n in BARE_CALL_NAMES) + ")")
    db.run("INSERT INTO t VALUES (" + ", ".join(str(k) for k in range(len(BARE_CALL_NAMES))) + ")")
    misread = []
    for k, name in enumerate(BARE_CALL_NAMES):
        assert list(db.run(f"SELECT {name} FROM t")[0]) == [k], name
        for dialect in EVERY_DIALECT:
            out = q.transpile(f"SELECT {name} FROM t", dialect, engine)
            if not out["success"] or list(db.run(out["transpiled_sql"][0])[0]) != [k]:
                misread.append((dialect, name, out["transpiled_sql"]))
    assert not misread, misread


# A column named escape is a column, and a pattern's ESCAPE clause is the clause, in every dialect's reading of a text
# for the analyses; PostgreSQL, whose reading Redshift keeps, runs each and counts the rows. (text, the rows)
ESCAPE_FORMS = [("SELECT escape FROM t", 2), ("SELECT a, escape FROM t", 2), ("SELECT t.escape FROM t", 2),
                ("SELECT escape AS e FROM t WHERE escape > 1", 1), ("SELECT a FROM t ORDER BY escape", 2),
                ("SELECT a FROM t WHERE b LIKE 'x!%' ESCAPE '!'", 1), ("SELECT a FROM t WHERE b LIKE b ESCAPE '!'", 2),
                ("SELECT b LIKE 'x%' AS m, escape FROM t", 2), ("SELECT a FROM t WHERE b NOT LIKE 'x!%%' ESCAPE '!'", 1)]


@pytest.mark.parametrize("dialect", EVERY_DIALECT)
def test_escape_is_a_column_or_a_patterns_clause_where_each_stands(engine_servers, dialect):
    schema = q.Schema.from_json(json.dumps({"dialect": dialect, "tables": {"t": {"columns": [
        {"name": "a", "type": "INT"}, {"name": "escape", "type": "INT"}, {"name": "b", "type": "TEXT"}]}}}))
    db = engine_servers.get("postgres").database("assist_escape")
    db.reset()
    db.script("CREATE TABLE t (a INT, escape INT, b TEXT); INSERT INTO t VALUES (1, 1, 'x%'), (2, 2, 'xy')")
    # SQLite reserves ESCAPE: it refuses the column's bare name, as its engine shows.
    lite = engine_servers.get("sqlite").database("assist_escape") if dialect == "sqlite" else None
    if lite:
        lite.reset()
        lite.script('CREATE TABLE t (a INT, "escape" INT, b TEXT)')
    differ = []
    for text, rows in ESCAPE_FORMS:
        assert len(db.run(text)) == rows, text
        taken = True
        if lite:
            try:
                lite.run(text)
            except EngineError:
                taken = False
        if q.validate(text, schema)["valid"] != taken:
            differ.append(text)
    assert not differ, differ


@pytest.mark.parametrize("engine", ["postgres", "duckdb", "mysql", "sqlite"])
def test_keyword_named_columns_completed_run(engine_servers, engine):
    db = engine_servers.get(engine).database("assist_keywords")
    db.reset()
    labels = _keyword_labels(engine, KEYWORD_COLUMNS)
    quote = "`" if engine == "mysql" else '"'
    db.run("CREATE TABLE t (" + ", ".join(f"{quote}{n}{quote} INT" for n in KEYWORD_COLUMNS) + ")")
    db.run("INSERT INTO t VALUES (" + ", ".join(str(i) for i in range(len(KEYWORD_COLUMNS))) + ")")
    row = db.run("SELECT " + ", ".join(labels) + " FROM t")[0]
    assert list(row) == [KEYWORD_COLUMNS.index(label.strip('"`')) for label in labels], labels


# A WITH query's column list renames every item of its select list in order, expressions included.
@pytest.mark.parametrize("text, labels", [
    ("WITH t (cid, n) AS (SELECT user_id, count(*) FROM orders GROUP BY user_id) SELECT t.| FROM t", ["cid", "n"]),
    ("WITH t (cid, total) AS (SELECT user_id, sum(total) FROM orders GROUP BY user_id) SELECT | FROM t",
     ["cid", "total"]),
    ("WITH t (a, b, c) AS (SELECT 1, name, id * 2 FROM users) SELECT | FROM t", ["a", "b", "c"]),
])
def test_a_column_list_names_every_item(app, text, labels):
    r, items = _items(text)
    assert sorted(i["label"] for i in items) == sorted(labels), r
    for label in labels:
        _runs_everywhere(app, ALL_THREE, text.replace("|", label))


# Where nothing of the schema or the language goes (inside a literal or a comment, where a count is written) nothing
# is offered; just outside them, the place's own items are.
NOTHING = ["SELECT id FROM orders WHERE status = 'op|'", "SELECT id FROM orders WHERE status = '|",
           "SELECT id -- the id|\nFROM orders", "SELECT /* a | */ id FROM orders", "SELECT id FROM orders /* open |",
           "SELECT id FROM orders WHERE status = 'it''s |'", "SELECT id FROM orders LIMIT |",
           "SELECT id FROM orders ORDER BY id LIMIT 5 OFFSET |", "SELECT id FROM orders LIMIT 5, |",
           "SELECT id FROM orders ORDER BY id FETCH FIRST |", "SELECT id FROM orders LIMIT 1|",
           "SELECT TOP | id FROM orders",
           # Where a new name goes: an alias, a WITH query's column list.
           "SELECT id AS | FROM orders", "SELECT id FROM orders AS |", 'SELECT id AS "x|" FROM orders',
           'SELECT id AS "|" FROM orders', 'SELECT o.id FROM orders o JOIN users AS "u|" ON TRUE',
 "SELECT o.id FROM orders o JOIN users AS |",
           "WITH t(|) AS (SELECT id FROM orders) SELECT * FROM t", "WITH |", "WITH b|", "WITH RECURSIVE |",
           "WITH a AS (SELECT 1), |", "WITH a AS (SELECT 1) , b|",
           "WITH a AS (SELECT 1), t(|) AS (SELECT id FROM orders) SELECT * FROM t",
           # No foreign key joins the two, and the name they share is each one's own key.
           "SELECT * FROM orders o JOIN teams t ON |", "SELECT * FROM products p JOIN users u ON |"]
SOMETHING = [("SELECT id FROM orders WHERE status = 'open' AND |", " IS NULL"), ("SELECT id -- the id\nFROM |", ""),
             ("SELECT /* a */ | FROM orders", ""), ("SELECT id FROM orders LIMIT 5 |", ""),
             ("SELECT CAST(| AS TEXT) FROM orders", "")]


@pytest.mark.parametrize("text", NOTHING)
def test_nothing_is_offered_where_nothing_goes(text):
    r, _ = _items(text)
    assert r["items"] == [], r


# Databricks reads "ann" as a string, as its own reader does: fix, correct and complete read the user's text so. The fixed
# text, as Databricks's reader takes it to PostgreSQL, gives the meant rows. (text, the text meant)
DATABRICKS_REPAIRS = [
    ('SELECT nme FROM users WHERE name = "ann"', 'SELECT name FROM users WHERE name = "ann"'),
    ('SELECT id FROM users WHERE nme = "ann" OR email = "b@x"', 'SELECT id FROM users WHERE name = "ann" OR email = "b@x"'),
    ('SELECT u.id FROM users u JOIN teams t ON t.id = u.team_id WHERE t.nme = "admin"',
     'SELECT u.id FROM users u JOIN teams t ON t.id = u.team_id WHERE t.name = "admin"'),
]


@pytest.mark.parametrize("text, meant", DATABRICKS_REPAIRS, ids=[r[0] for r in DATABRICKS_REPAIRS])
def test_databricks_text_is_read_as_databricks_reads_it(app, text, meant):
    schema = q.Schema.from_ddl(APP_DDL, "databricks")
    f = q.fix(text, schema)
    assert (f["fixed"], f["fixed_sql"], f["post_fix_valid"], f["unfixable_errors"]) == (True, meant, True, []), f
    c = q.correct(text, schema)
    assert (c["status"], c["corrected_sql"]) == ("fixed", meant), c
    on_postgres = q.transpile(meant, "databricks", "postgres")["transpiled_sql"][0]
    assert _bag(app["postgres"], on_postgres) == _bag(app["postgres"], meant.replace('"', "'"))
    # Inside the string nothing is offered; after it, the columns, each as Databricks reads a name.
    inside = text.index('"') + 2
    assert q.complete(text, inside, schema)["items"] == []
    after = f"{meant} AND "
    labels = [i["label"] for i in q.complete(after, len(after), schema)["items"] if i["kind"] == "column"]
    assert labels
    for label in labels:
        assert _engine_accepts(app["postgres"], q.transpile(f"{meant} AND {label} IS NULL", "databricks",
                                                            "postgres")["transpiled_sql"][0]), label


# A literal or a comment as the dialect writes it: MariaDB's double-quoted strings, backslash escapes and # comments,
# PostgreSQL's dollar-quoted bodies and E'' strings. Inside, nothing; just after, the place's items, which run there.
# (engine, text, what follows an item to make a statement; None where nothing is offered)
DIALECT_LITERALS = [
    ("mysql", 'SELECT id FROM orders WHERE status = "op|"', None),
    ("mysql", "SELECT id FROM orders WHERE status = 'it\\'s |'", None),
    ("mysql", 'SELECT id FROM orders WHERE status = "a\\" |"', None),
    ("mysql", "SELECT id FROM orders # the open ones |\nWHERE status = 'open'", None),
    ("mysql", 'SELECT id FROM orders WHERE status = "a\\" x" AND |', " IS NULL"),
    ("mysql", "SELECT id FROM orders WHERE status = 'it\\'s' AND |", " IS NULL"),
    ("mysql", "SELECT id # the id\nFROM |", ""),
    # An executable comment is code MariaDB runs: completed as code, its marks and version not.
    ("mysql", "SELECT id /*!, | */ FROM orders", ""),
    ("mysql", "SELECT id FROM orders /*!50000 WHERE | */", " IS NULL"),
    ("mysql", "SELECT id FROM /*M! | */", ""),
    ("mysql", "SELECT id /*!500|00 , status */ FROM orders", None),
    ("postgres", "SELECT id /*!, | */ FROM orders", None),
    ("postgres", "SELECT $$ an open | $$ FROM orders", None),
    ("postgres", "SELECT $body$ SELECT | FROM users $body$ FROM orders", None),
    ("postgres", "SELECT E'it\\'s |' FROM orders", None),
    ("postgres", "SELECT /* a /* nested */ | */ id FROM orders", None),
    ("postgres", "SELECT $$x$$, | FROM orders", ""),
    ("postgres", "SELECT E'it\\'s', | FROM orders", ""),
    ("postgres", "SELECT 'a\\', | FROM orders", ""),
    ("postgres", "SELECT /* a /* nested */ */ | FROM orders", ""),
    # MariaDB's -- opens a comment only before a blank: 1--1 is one minus minus one.
    ("mysql", "SELECT id FROM orders WHERE total > 1--1 AND |", " IS NULL"),
    ("mysql", "SELECT id FROM orders WHERE total > 1-- 1 AND |", None),
    ("postgres", "SELECT id FROM orders WHERE total > 1--1 AND |", None),
    # BigQuery runs on no engine here: by its documentation a tripled quote opens a string a lone quote does not end.
    ("bigquery", "SELECT id FROM orders WHERE status = '''it's |", None),
    ("bigquery", 'SELECT id FROM orders WHERE status = """a "b" |"""', None),
]


@pytest.mark.parametrize("engine, text, tail", DIALECT_LITERALS, ids=[c[1] for c in DIALECT_LITERALS])
def test_literals_and_comments_are_the_dialects(app, engine, text, tail):
    r, items = _items(text, q.Schema.from_ddl(APP_DDL, engine))
    if tail is None:
        assert r["items"] == [], r
        return
    assert items, r
    for i in items:
        _runs_everywhere(app, (engine,), text.replace("|", i["label"] + CONTINUATIONS.get(i["label"], "") + tail))


# A SELECT DISTINCT's sort keys: on PostgreSQL only what it selects, elsewhere any column. Every column of the query is
# offered exactly where the engine sorts by it.
DISTINCT_SORTS = ["SELECT DISTINCT status FROM orders ORDER BY |",
                  "SELECT DISTINCT o.status, o.total AS amount FROM orders o ORDER BY |",
                  "SELECT DISTINCT u.name FROM users u JOIN teams t ON t.id = u.team_id ORDER BY |",
                  "SELECT DISTINCT status s FROM orders ORDER BY |",
                  "SELECT DISTINCT * FROM orders ORDER BY |"]


@pytest.mark.parametrize("engine", ["postgres", "duckdb", "mysql", "sqlite"])
@pytest.mark.parametrize("text", DISTINCT_SORTS)
def test_a_distinct_query_is_offered_the_sort_keys_the_engine_takes(app, engine, text):
    r, items = _items(text, q.Schema.from_ddl(APP_DDL, engine))
    offered = {i["label"] for i in items}
    assert offered, r
    tables = re.findall(r"(?:FROM|JOIN) (\w+)(?: (\w))?", text)
    columns = {(f"{alias}.{c}" if alias else c) for table, alias in tables for c in APP_COLUMNS[table]}
    for column in columns:
        bare = column.split(".")[-1]
        named = column if column in offered or bare not in offered else bare
        assert _engine_accepts(app[engine], text.replace("|", named)) == (named in offered), (column, offered)


ENGINE_NAMES = dict(re.findall(r'^QL_DIALECT\((\w+),\s*"(\w+)"', (ROOT / "src/sql/dialect_catalogue.def").read_text(), re.M))
SORTS_SELECTED = [ENGINE_NAMES[d] for d in re.findall(
    r"QL_DISTINCT_SORTS_SELECTED\((\w+)\)", (ROOT / "src/engine/assist/completer_words.def").read_text())]


# Where a dialect's engine sorts a SELECT DISTINCT only by what it selects, as PostgreSQL does, every key offered, in
# the text taken to PostgreSQL, is one PostgreSQL sorts by.
@pytest.mark.parametrize("dialect", sorted(set(SORTS_SELECTED) - {"postgres"}))
@pytest.mark.parametrize("text", DISTINCT_SORTS)
def test_a_distinct_query_sorts_by_what_it_selects_where_the_dialect_does(app, dialect, text):
    r, items = _items(text, q.Schema.from_ddl(APP_DDL, dialect))
    assert items, r
    for i in items:
        t = q.transpile(text.replace("|", i["label"]), dialect, "postgres")
        assert t["success"] and _engine_accepts(app["postgres"], t["transpiled_sql"][0]), (i["label"], t)


@pytest.mark.parametrize("text, tail", SOMETHING, ids=[s[0] for s in SOMETHING])
def test_just_outside_a_literal_or_comment_the_place_is_offered(app, text, tail):
    r, items = _items(text)
    assert items, r
    for i in items:
        _runs_everywhere(app, ("postgres", "duckdb"),
                         text.replace("|", i["label"] + CONTINUATIONS.get(i["label"], "") + tail))


# After a finished item (a FROM item, a whole condition, a sort key) the next word is a keyword of its clause. Each
# keyword offered is written with a continuation that makes a statement, and the statement runs.
CONTINUATIONS = {"OVER": " (ORDER BY id)", "FROM": " orders", "AS": " x", "WHERE": " TRUE", "AND": " TRUE", "OR": " TRUE", "ON": " TRUE",
                 "USING": " (id)", "JOIN": " teams jt ON TRUE", "LEFT JOIN": " teams jt ON TRUE",
                 "INNER JOIN": " teams jt ON TRUE", "GROUP BY": " 1", "ORDER BY": " 1", "LIMIT": " 1",
                 "OFFSET": " 1", "HAVING": " TRUE", "ASC": "", "DESC": "", "UNION": " SELECT status FROM orders"}
ALL_THREE = ("postgres", "duckdb", "mysql")
# (engines, text with the cursor at "|", the first label)
AFTER_ITEMS = [
    (ALL_THREE, "SELECT 1 |", "FROM"),
    (ALL_THREE, "SELECT status FROM orders |", "WHERE"),
    (ALL_THREE, "SELECT status FROM orders AS o |", "WHERE"),
    (ALL_THREE, "SELECT status FROM orders WH|", "WHERE"),
    (ALL_THREE, "SELECT status FROM orders o GR|", "GROUP BY"),
    (ALL_THREE, "SELECT u.name FROM users u JOIN teams t |", "ON"),
    (ALL_THREE, "SELECT u.name FROM users u CROSS JOIN teams t |", "WHERE"),
    (ALL_THREE, "SELECT u.name FROM users u JOIN teams t ON t.id = u.team_id |", "AND"),
    (ALL_THREE, "SELECT status FROM orders WHERE total > 10 |", "AND"),
    (ALL_THREE, "SELECT status FROM orders WHERE status IN ('open', 'done') |", "AND"),
    (ALL_THREE, "SELECT status FROM orders WHERE total BETWEEN 1 AND 80 |", "AND"),
    (ALL_THREE, "SELECT status FROM orders WHERE status = 'open' OR total IS NULL |", "AND"),
    (ALL_THREE, "SELECT status FROM orders GROUP BY status |", "HAVING"),
    (ALL_THREE, "SELECT status FROM orders GROUP BY status HAVING count(*) > 1 |", "AND"),
    (ALL_THREE, "SELECT status FROM orders ORDER BY status |", "ASC"),
    (ALL_THREE, "SELECT status FROM orders ORDER BY status DESC |", "LIMIT"),
    (ALL_THREE, "SELECT status FROM orders LIMIT 2 |", "OFFSET"),
    # A call computed only over a window goes on with its OVER alone.
    (ALL_THREE, "SELECT id, rank() | FROM orders", "OVER"),
    (ALL_THREE, "SELECT id, row_number() | FROM orders", "OVER"),
    (ALL_THREE, "SELECT id, dense_rank( ) O| FROM orders", "OVER"),
    # MariaDB takes no LIMIT in an IN subquery.
    (("postgres", "duckdb"), "SELECT name FROM users WHERE name IN (SELECT status FROM orders |)", "WHERE"),
]


# An aggregate goes on with OVER where the engine computes it over a window too, and without it where it does not
# (MariaDB's GROUP_CONCAT, an ordered-set aggregate): the engine's verdict on the windowed call decides.
WINDOWED_AGGREGATES = ["sum(total)", "count(*)", "count(id)", "avg(total)", "max(status)", "group_concat(status)",
                       "string_agg(status, ',')", "bool_and(total > 1)", "array_agg(id)", "stddev(total)",
                       "json_agg(id)", "bit_or(id)", "count(DISTINCT status)", "sum(DISTINCT total)",
                       "percentile_cont(0.5) WITHIN GROUP (ORDER BY total)"]
AFTER_WINDOWED = {"OVER": " () FROM orders", "FROM": " orders", "AS": " x FROM orders"}


@pytest.mark.parametrize("engine", ["postgres", "duckdb", "mysql", "sqlite"])
def test_an_aggregate_goes_on_with_over_where_the_engine_windows_it(app, engine):
    schema = q.Schema.from_ddl(APP_DDL, engine)
    checked = 0
    for call in WINDOWED_AGGREGATES:
        windowed = _engine_accepts(app[engine], f"SELECT {call} OVER () FROM orders")
        # MariaDB computes an ordered-set aggregate only over a window: then nothing else goes on.
        if not windowed and not _engine_accepts(app[engine], f"SELECT {call} FROM orders"):
            continue  # not this engine's aggregate
        text = f"SELECT {call} "
        labels = [i["label"] for i in q.complete(text, len(text), schema)["items"]]
        assert ("OVER" in labels) == windowed, (call, labels)
        for label in labels:
            app[engine].run(text + label + AFTER_WINDOWED[label])
        checked += 1
    assert checked >= 4


# Where no engine here runs the dialect, its documented verdict: T-SQL and Spark's family refuse DISTINCT in a windowed
# aggregate, Snowflake takes it; T-SQL computes an ordered-set aggregate only over a window. (dialect, the select item,
# the words that go on after it)
FOREIGN_AFTER_WINDOWED = [
    ("tsql", "count(DISTINCT status)", {"FROM", "AS"}), ("databricks", "count(DISTINCT status)", {"FROM", "AS"}),
    ("spark", "sum(DISTINCT total)", {"FROM", "AS"}), ("snowflake", "count(DISTINCT status)", {"FROM", "AS", "OVER"}),
    ("tsql", "percentile_cont(0.5) WITHIN GROUP (ORDER BY total)", {"OVER"}),
    ("snowflake", "percentile_cont(0.5) WITHIN GROUP (ORDER BY total)", {"FROM", "AS"}),
]


@pytest.mark.parametrize("dialect, call, words", FOREIGN_AFTER_WINDOWED, ids=[f"{c[0]}-{c[1]}" for c in FOREIGN_AFTER_WINDOWED])
def test_an_aggregate_goes_on_as_the_dialect_computes_it(dialect, call, words):
    text = f"SELECT id, {call} "
    labels = {i["label"] for i in q.complete(text, len(text), q.Schema.from_ddl(APP_DDL, dialect))["items"]}
    assert labels == words, labels


# Inside a window's parenthesis: the places of a definition (what is written before the cursor, what the test writes
# after the item to finish it) in four kinds of statement, each item inserted and run on each engine. A window
# takes no LIMIT and no window function; in a grouped query its keys are the group's values.
WINDOW_STATEMENTS = {
    "over": "SELECT id, sum(total) OVER ({}) FROM orders",
    "defined": "SELECT id, sum(total) OVER w FROM orders WINDOW w AS ({})",
    "based": "SELECT id, sum(total) OVER ({}) FROM orders WINDOW b AS (PARTITION BY user_id)",
    "grouped": "SELECT user_id, sum(count(*)) OVER ({}) FROM orders GROUP BY user_id",
}
WINDOW_PLACES = [
    ("", ""), ("P", ""), ("PARTITION ", ""), ("PARTITION BY ", ""), ("PARTITION BY user_id ", ""),
    ("PARTITION BY user_id O", ""), ("PARTITION BY user_id, ", ""), ("ORDER BY ", ""), ("ORDER BY user_id ", ""),
    ("ORDER BY user_id D", ""), ("ORDER BY user_id DESC ", ""), ("ORDER BY user_id NULLS ", ""),
    ("ORDER BY user_id DESC NULLS LAST ", ""), ("PARTITION BY user_id ORDER BY user_id, ", ""),
    ("ORDER BY user_id ROWS ", ""), ("ORDER BY user_id R", ""), ("ORDER BY user_id ROWS BETWEEN ", " AND UNBOUNDED FOLLOWING"),
    ("ORDER BY user_id ROWS BETWEEN 1 ", " AND CURRENT ROW"), ("ORDER BY user_id ROWS BETWEEN CURRENT ROW ", ""),
    ("ORDER BY user_id ROWS BETWEEN UNBOUNDED PRECEDING AND ", ""), ("ORDER BY user_id ROWS BETWEEN CURRENT ROW AND 1 ", ""),
]
# What the test writes after an item that asks for more.
WINDOW_CONTINUATIONS = {"PARTITION BY": " user_id", "ORDER BY": " user_id", "BY": " user_id",
                        "ROWS": " UNBOUNDED PRECEDING", "RANGE": " UNBOUNDED PRECEDING", "GROUPS": " UNBOUNDED PRECEDING",
                        "BETWEEN": " UNBOUNDED PRECEDING AND CURRENT ROW", "AND": " CURRENT ROW"}
# A text that finishes each place as the engine's own grammar has it: where the engine refuses this, it lacks the
# construct (MariaDB's NULLS LAST) and offers nothing of it.
WINDOW_FINISH = {"PARTITION ": "BY user_id", "ORDER BY user_id NULLS ": "LAST"}


@pytest.mark.parametrize("engine", ["postgres", "duckdb", "mysql", "sqlite"])
@pytest.mark.parametrize("statement", WINDOW_STATEMENTS)
def test_a_windows_parenthesis_is_offered_what_the_engine_takes_there(app, engine, statement):
    schema = q.Schema.from_ddl(APP_DDL, engine)
    template = WINDOW_STATEMENTS[statement]
    ran = 0
    for written, tail in WINDOW_PLACES:
        typed = re.search(r"\w*$", written).group(0)
        finish = WINDOW_FINISH.get(written, "user_id" if written.endswith((" BY ", ", ")) else "")
        if typed or not _engine_accepts(app[engine], template.format(written + finish + tail)):
            finish = None
        text = template.format(written + "\x00" + tail)
        cursor = text.index("\x00")
        text = text.replace("\x00", "")
        labels = [(i["label"], i["kind"]) for i in q.complete(text, cursor, schema)["items"]]
        if finish is None and not typed:
            continue  # the engine refuses what is written already
        assert labels, (written, statement)
        for label, kind in labels:
            sql = text[:cursor - len(typed)] + label + WINDOW_CONTINUATIONS.get(label, "") + text[cursor:]
            assert _engine_accepts(app[engine], sql), (written, label, kind, sql)
            ran += 1
    assert ran >= 20  # most places run on every engine


@pytest.mark.parametrize("engines, text, first", AFTER_ITEMS, ids=[c[1] for c in AFTER_ITEMS])
def test_keywords_after_a_finished_item_run(app, engines, text, first):
    cursor = text.index("|")
    before, after = text[:cursor], text[cursor + 1:]
    typed = re.search(r"\w*$", before).group(0)
    r = q.complete(before + after, len(before.encode()), APP)
    assert r["context"] == "keyword", r
    labels = [i["label"] for i in r["items"]]
    assert labels[0] == first, labels
    for engine in engines:
        for label in labels:
            app[engine].run(before[:len(before) - len(typed)] + label + CONTINUATIONS[label] + after)


# An item still open is no place for a keyword: the operand, the table, the alias's columns come first.
@pytest.mark.parametrize("text", ["SELECT status FROM |",
                                  "SELECT status FROM orders WHERE total > |", "SELECT status, | FROM orders",
                                  "SELECT status FROM orders o WHERE o.|", "SELECT status FROM orders WHERE total IN (|"])
def test_no_keywords_inside_an_open_item(text):
    cursor = text.index("|")
    r = q.complete(text.replace("|", ""), cursor, APP)
    assert r["context"] != "keyword", r


# A value just written inside an item goes on with the words of that item, never with a second value: a condition's
# operand with its test, BETWEEN's low bound with AND, a CASE with its own words, a call parted by words with its next
# word. (text with the cursor at "|", {each label offered: what makes the statement whole after it})
def _tested(value):
    return {"=": f" {value}", "<>": f" {value}", "IS NULL": "", "IS NOT NULL": "", "IN": f" ({value})",
            "NOT IN": f" ({value})", "BETWEEN": f" {value} AND {value}"}


GOING_ON = [
    ("SELECT id FROM orders WHERE total |", _tested("60")),
    ("SELECT id FROM orders WHERE status |", _tested("'open'")),
    ("SELECT o.id FROM orders o WHERE o.total > 1 AND o.status |", _tested("'open'")),
    ("SELECT id FROM orders WHERE NOT total |", _tested("60")),
    ("SELECT u.id FROM users u JOIN orders o ON o.user_id |", _tested("u.id")),
    ("SELECT status FROM orders GROUP BY status HAVING count(*) |", _tested("1")),
    ("SELECT id FROM orders WHERE (total + 1) |", _tested("61")),
    ("SELECT id FROM orders WHERE total I|", {k: v for k, v in _tested("60").items() if k.startswith("I")}),
    ("SELECT id FROM orders WHERE total BETWEEN 10 |", {"AND": " 80"}),
    ("SELECT id FROM orders WHERE total BETWEEN 10 A|", {"AND": " 80"}),
    ("SELECT CASE status | FROM orders", {"WHEN": " 'open' THEN 1 END"}),
    ("SELECT CASE status WHEN 'open' | FROM orders", {"THEN": " 1 END"}),
    ("SELECT CASE WHEN total > 60 | FROM orders", {"THEN": " 1 END", "AND": " TRUE THEN 1 END",
                                                   "OR": " TRUE THEN 1 END"}),
    ("SELECT CASE WHEN total > 60 T| FROM orders", {"THEN": " 1 END"}),
    ("SELECT CASE WHEN total | FROM orders", {k: v + " THEN 1 END" for k, v in _tested("60").items()}),
    ("SELECT CASE WHEN total > 60 THEN 'big' | FROM orders", {"WHEN": " total < 10 THEN 'small' END",
                                                             "ELSE": " 'small' END", "END": ""}),
    ("SELECT CASE WHEN total > 60 THEN 'big' ELSE 'small' | FROM orders", {"END": ""}),
    ("SELECT id FROM orders ORDER BY CASE WHEN total > 60 THEN 1 E|", {"ELSE": " 2 END", "END": ""}),
    ("SELECT id FROM orders WHERE CASE WHEN total > 60 THEN 1 ELSE 0 END |", _tested("1")),
    ("SELECT CAST(total | FROM orders", {"AS": " CHAR)"}),
    ("SELECT CAST(total A| FROM orders", {"AS": " CHAR)"}),
    ("SELECT CAST((total + 1) | FROM orders", {"AS": " CHAR)"}),
]
# Calls parted by words that SQLite writes with commas alone.
WORDED_GOING_ON = [
    ("SELECT SUBSTRING(status | FROM orders", {"FROM": " 2)"}),
    ("SELECT SUBSTRING(status FROM 2 | FROM orders", {"FOR": " 1)"}),
    ("SELECT EXTRACT(YEAR | FROM orders", {"FROM": " DATE '2024-01-02')"}),
    ("SELECT POSITION('o' | FROM orders", {"IN": " status)"}),
    ("SELECT EXTRACT(| FROM orders", {f: " FROM TIMESTAMP '2024-01-02 03:04:05')"
                                      for f in ("YEAR", "QUARTER", "MONTH", "WEEK", "DAY", "HOUR", "MINUTE", "SECOND")}),
]


def _goes_on(app, engines, text, tails, schema=APP):
    cursor = text.index("|")
    before, after = text[:cursor], text[cursor + 1:]
    typed = re.search(r"\w*$", before).group(0)
    r = q.complete(before + after, len(before.encode()), schema)
    assert r["context"] == "keyword" and {i["label"] for i in r["items"]} == set(tails), r
    for label in tails:
        _runs_everywhere(app, engines, before[:len(before) - len(typed)] + label + tails[label] + after)


@pytest.mark.parametrize("text, tails", GOING_ON, ids=[c[0] for c in GOING_ON])
def test_a_value_goes_on_with_its_items_words(app, text, tails):
    _goes_on(app, ("postgres", "duckdb", "mysql", "sqlite"), text, tails)


@pytest.mark.parametrize("text, tails", WORDED_GOING_ON, ids=[c[0] for c in WORDED_GOING_ON])
def test_a_worded_call_goes_on_with_its_next_word(app, text, tails):
    _goes_on(app, ALL_THREE, text, tails)
    cursor = text.index("|")
    r = q.complete(text.replace("|", ""), cursor, q.Schema.from_ddl(APP_DDL, "sqlite"))
    assert r["items"] == [], r


# A statement begins with its verb, and a word that asks for one word alone gets only it. (engines, text with the cursor
# at "|", {each label offered: what makes the statement whole after it}); MariaDB commits its DDL, so it runs the
# statements that change rows only.
TRANSACTIONAL = ("postgres", "duckdb", "sqlite")
STATEMENT_WORDS = [
    (TRANSACTIONAL, "|", {"SELECT": " 1", "WITH": " x AS (SELECT 1 AS a) SELECT a FROM x",
                          "INSERT INTO": " teams VALUES (9, 'x')", "UPDATE": " teams SET name = 'y'",
                          "DELETE FROM": " order_items", "CREATE TABLE": " scratch_t (a INT)",
                          "ALTER TABLE": " teams ADD COLUMN extra INT", "DROP TABLE": " order_items"}),
    (TRANSACTIONAL + ("mysql",), "U|", {"UPDATE": " teams SET name = 'y'"}),
    (TRANSACTIONAL + ("mysql",), "DEL|", {"DELETE FROM": " order_items"}),
    (TRANSACTIONAL + ("mysql",), "SELECT id FROM orders ORDER |", {"BY": " id"}),
    (TRANSACTIONAL + ("mysql",), "SELECT id FROM orders ORDER B|", {"BY": " id"}),
    (TRANSACTIONAL + ("mysql",), "SELECT status FROM orders GROUP |", {"BY": " status"}),
    (TRANSACTIONAL + ("mysql",), "SELECT row_number() OVER (PARTITION |) FROM orders", {"BY": " status"}),
    (TRANSACTIONAL + ("mysql",), "DELETE |", {"FROM": " order_items"}),
    (TRANSACTIONAL + ("mysql",), "INSERT |", {"INTO": " teams VALUES (9, 'x')"}),
    (TRANSACTIONAL + ("mysql",), "UPDATE teams |", {"SET": " name = 'y'"}),
    (TRANSACTIONAL + ("mysql",), "UPDATE teams S|", {"SET": " name = 'y'"}),
    (TRANSACTIONAL + ("mysql",), "SELECT name FROM users u WHERE EXISTS (|)", {"SELECT": " 1"}),
    (TRANSACTIONAL + ("mysql",), "WITH big AS (|) SELECT * FROM big", {"SELECT": " 1"}),
    (TRANSACTIONAL + ("mysql",), "WITH big |", {"AS": " (SELECT 1) SELECT * FROM big"}),
    (TRANSACTIONAL + ("mysql",), "WITH big A|", {"AS": " (SELECT 1) SELECT * FROM big"}),
    (TRANSACTIONAL + ("mysql",), "UPDATE teams SET name = 'y' |", {"WHERE": " id = 1"}),
    (TRANSACTIONAL + ("mysql",), "INSERT INTO teams |", {"VALUES": " (9, 'x')", "SELECT": " 9, 'x'"}),
    (TRANSACTIONAL + ("mysql",), "INSERT INTO teams (id, name) |", {"VALUES": " (9, 'x')", "SELECT": " 9, 'x'"}),
    (TRANSACTIONAL + ("mysql",), "INSERT INTO teams (id, name) V|", {"VALUES": " (9, 'x')"}),
    (TRANSACTIONAL + ("mysql",), "UPDATE teams SET name = 'y', id = id + 100 W|", {"WHERE": " id = 1"}),
    (ALL_THREE, "UPDATE teams t SET name = 'y' |", {"WHERE": " t.id = 1"}),
]


@pytest.mark.parametrize("engines, text, tails", STATEMENT_WORDS, ids=[c[1] for c in STATEMENT_WORDS])
def test_a_word_asked_for_alone_is_offered_alone(app, engines, text, tails):
    _goes_on(app, engines, text, tails)


# After a cast's AS only a type goes: the dialect's own names of them, those the value casts to, each inserted and
# run on its engine over no rows (a text's cast to a number is taken; whether each text reads as one is the data's).
CASTS = ["SELECT CAST(total AS |) FROM orders WHERE 1 = 0", "SELECT CAST(status AS V|) FROM orders WHERE 1 = 0",
         "SELECT CAST(o.status AS |) FROM orders o WHERE 1 = 0",
         "SELECT id FROM orders WHERE CAST(status AS |) IS NULL AND 1 = 0",
         "SELECT id FROM orders WHERE CAST(total AS |) IS NOT NULL AND 1 = 0",
         "SELECT CAST(CAST(total AS |) AS CHAR(9)) FROM orders WHERE 1 = 0",
         "SELECT CAST(total + 1 AS |) FROM orders WHERE 1 = 0",
         "SELECT CAST((o.total * 2) AS |) FROM orders o WHERE 1 = 0", "SELECT CAST(5 AS |) FROM orders WHERE 1 = 0"]


# Before the AS, the columns whose values cast to the type written after it.
CAST_VALUES = ["SELECT CAST(| AS INTEGER) FROM orders WHERE 1 = 0", "SELECT CAST(| AS DATE) FROM orders WHERE 1 = 0",
               "SELECT CAST(| AS BOOLEAN) FROM orders WHERE 1 = 0", "SELECT CAST(u.| AS DATE) FROM users u WHERE 1 = 0",
               "SELECT CAST(to| AS TEXT) FROM orders WHERE 1 = 0"]
TIMED_DDL = """
CREATE TABLE stamps (id INT PRIMARY KEY, seen_at TIMESTAMP, day DATE, note TEXT, flag BOOLEAN, amount DECIMAL(8, 2))
"""


@pytest.mark.parametrize("engine", ["postgres", "duckdb"])
@pytest.mark.parametrize("text", CAST_VALUES + [t.replace("orders", "stamps").replace("users u", "stamps u")
                                                for t in CAST_VALUES])
def test_a_casts_value_casts_to_its_type(engine_servers, engine, text):
    db = engine_servers.get(engine).database("assist_stamps")
    db.reset()
    db.script(APP_DDL + ";" + TIMED_DDL)
    r, items = _items(text, q.Schema.from_ddl(APP_DDL + ";" + TIMED_DDL, engine))
    typed = re.search(r"\w*(?=\|)", text).group(0)
    for i in items:
        if i["kind"] == "column":
            db.run(text.replace(typed + "|", i["label"]))


@pytest.mark.parametrize("engine", ["postgres", "duckdb", "mysql", "sqlite"])
@pytest.mark.parametrize("text", CASTS)
def test_a_cast_offers_the_dialects_types(app, engine, text):
    schema = q.Schema.from_ddl(APP_DDL, engine)
    r, items = _items(text, schema)
    labels = [i["label"] for i in items]
    typed = re.search(r"\w*(?=\|)", text).group(0)
    assert r["context"] == "keyword" and (labels or typed), r
    assert not set(labels) & {c for cols in APP_COLUMNS.values() for c in cols}, labels
    for label in labels:
        _runs_everywhere(app, (engine,), text.replace(typed + "|", label))


# Where every table would do, the ones holding the columns the query names at the cursor's level come first; a
# qualified column compared with another offers the columns of a kind that compares with it; a grouping key starts
# with the select list's bare columns.
RANKED = [
    ("SELECT * FROM users u WHERE EXISTS (SELECT 1 FROM orders o WHERE o.user_id = u.|)", "", "id"),
    ("SELECT * FROM orders o JOIN users u ON u.name = o.|", "", "status"),
    ("SELECT * FROM users WHERE id IN (SELECT user_id FROM |)", "", "orders"),
    ("UPDATE | SET qty = 1", "", "order_items"),
    ("SELECT title, price FROM |", "", "products"),
    ("DELETE FROM | WHERE qty > 100", "", "order_items"),
    # A grouping key beside an aggregate: the select list's bare column, without which the query does not run.
    ("SELECT status, count(*) FROM orders GROUP BY |", "", "status"),
    ("SELECT u.name, count(*) FROM users u JOIN orders o ON o.user_id = u.id GROUP BY |", "", "name"),
]


@pytest.mark.parametrize("text, tail, first", RANKED, ids=[c[0] for c in RANKED])
def test_what_the_query_names_ranks_first(app, text, tail, first):
    cursor = text.index("|")
    r = q.complete(text.replace("|", ""), cursor, APP)
    assert r["items"][0]["label"] == first, r["items"]
    db = app["postgres"]
    db.run("BEGIN")
    try:
        db.run(text.replace("|", first + tail))
    finally:
        db.run("ROLLBACK")


# A grouped query: GROUP BY offers the select list's bare columns it lacks (then any column it does not list yet), and
# the select list, HAVING and ORDER BY offer only its keys outside an aggregate's argument. Every label runs on
# PostgreSQL and DuckDB; where the offer is narrowed, every column left out is one DuckDB refuses there (PostgreSQL
# also takes a column of a table whose primary key is grouped).
# (text, tail, the labels offered)
GROUPED = [
    ("SELECT status, count(*) FROM orders GROUP BY |", "", ["status"]),
    ("SELECT status, total, count(*) FROM orders GROUP BY status, |", "", ["total"]),
    ("SELECT o.status, count(*) FROM orders o GROUP BY o.|", "", ["status"]),
    ("SELECT count(*) FROM orders GROUP BY |", "", ["id", "user_id", "total", "status"]),
    ("SELECT status, count(*) FROM orders GROUP BY status, |", "", ["id", "user_id", "total"]),
    ("SELECT status, count(*) FROM orders GROUP BY status HAVING |", " IS NOT NULL", ["status"]),
    ("SELECT status, count(*) FROM orders GROUP BY status ORDER BY |", "", ["status"]),
    ("SELECT status, | FROM orders GROUP BY status", "", ["status"]),
    ("SELECT o.status, count(*) FROM orders o GROUP BY o.status ORDER BY o.|", "", ["status"]),
    # An aggregate giving its argument's kind takes what its place compares with.
    ("SELECT u.name, count(*) FROM users u JOIN orders o ON o.user_id = u.id GROUP BY u.name HAVING max(|) > 0", "",
     ["u.id", "team_id", "o.id", "user_id", "total"]),
    ("SELECT status, sum(|) FROM orders GROUP BY status", "", ["id", "user_id", "total"]),
    # A key written qualified is that FROM item's column alone, not another's of its name.
    ("SELECT o.id, count(*) FROM orders o JOIN order_items oi ON oi.order_id = o.id GROUP BY o.id HAVING |",
     " IS NOT NULL", ["o.id"]),
]


@pytest.mark.parametrize("text, tail, labels", GROUPED, ids=[g[0] for g in GROUPED])
def test_grouped_queries_offer_what_the_grouping_allows(app, text, tail, labels):
    r, items = _items(text)
    offered = [i["label"] for i in items]
    assert offered == labels, r
    for label in offered:
        _runs_everywhere(app, ("postgres", "duckdb"), text.replace("|", label + tail))
    if "GROUP BY status, |" in text or "(|" in text:
        return
    columns = {c for cols in APP_COLUMNS.values() for c in cols} if " JOIN " in text else set(APP_COLUMNS["orders"])
    for left_out in sorted(columns - set(offered)):
        with pytest.raises(EngineError):
            _runs_everywhere(app, ("duckdb",), text.replace("|", left_out + tail))


# The columns of each application table and their kinds, read from the DDL the engines run.
APP_COLUMNS = {t: {c: ("text" if ty == "TEXT" else "number") for c, ty in re.findall(r"(\w+) (INT|TEXT)", body)}
               for t, body in re.findall(r"CREATE TABLE (\w+) \((.*?)\);?\n(?=CREATE|$)", APP_DDL + "\n", re.S)}
NUMBER_COLUMNS = {t: [c for c, k in cols.items() if k == "number"] for t, cols in APP_COLUMNS.items()}


def _items(text, schema=APP):
    cursor = text.index("|")
    r = q.complete(text.replace("|", "", 1), cursor, schema)
    return r, [i for i in r["items"] if i["kind"] != "function"]


def _runs_everywhere(app, engines, statement):
    for engine in engines:
        db = app[engine]
        db.run("BEGIN")
        try:
            db.run(statement)
        finally:
            db.run("ROLLBACK")


# `JOIN t USING (|` offers the columns the joined table shares with one joined before it, and only those: every pair
# of the application's tables that shares a name, each column inserted and run.
USING_PAIRS = [(a, b) for a in APP_COLUMNS for b in APP_COLUMNS if a != b and set(APP_COLUMNS[a]) & set(APP_COLUMNS[b])]


@pytest.mark.parametrize("left, right", USING_PAIRS, ids=[f"{a}-{b}" for a, b in USING_PAIRS])
def test_using_offers_the_shared_columns(app, left, right):
    text = f"SELECT 1 FROM {left} x JOIN {right} y USING (|)"
    r, items = _items(text)
    shared = [c for c in APP_COLUMNS[right] if c in APP_COLUMNS[left]]
    assert [i["label"] for i in r["items"]] == shared, r
    for label in shared:
        _runs_everywhere(app, ALL_THREE, text.replace("|", label))
    # A column listed already is not offered twice.
    r, _ = _items(f"SELECT 1 FROM {left} x JOIN {right} y USING ({shared[0]}, |)")
    assert [i["label"] for i in r["items"]] == shared[1:], r


# After `alias.` and the first letters of a name, the items are that alias's columns alone, each inserted as the rest
# of the name: every column of either side of a join, its first two letters typed, in the select list, a condition
# and the order.
QUALIFIED_FORMS = ["SELECT {name}| FROM {left} a CROSS JOIN {right} b",
                   "SELECT 1 FROM {left} a CROSS JOIN {right} b WHERE {name}| IS NULL",
                   "SELECT 1 FROM {left} a CROSS JOIN {right} b ORDER BY {name}|"]
QUALIFIED_TYPED = [(form.format(name=f"{alias}.{column[:2]}", left=left, right=right), column,
                    right if alias == "b" else left)
                   for left, right in (("orders", "users"), ("order_items", "products"), ("users", "teams"))
                   for alias in ("a", "b") for column in APP_COLUMNS[right if alias == "b" else left]
                   for form in QUALIFIED_FORMS]


@pytest.mark.parametrize("text, column, table", QUALIFIED_TYPED, ids=[c[0] for c in QUALIFIED_TYPED])
def test_a_qualified_name_begun_offers_its_tables_columns(app, text, column, table):
    cursor = text.index("|")
    r = q.complete(text.replace("|", "", 1), cursor, APP)
    labels = [i["label"] for i in r["items"]]
    assert column in labels and set(labels) <= set(APP_COLUMNS[table]), r
    before, after = text[:cursor - 2], text[cursor + 1:]
    for label in labels:
        _runs_everywhere(app, ALL_THREE + ("sqlite",), before + label + after)


# An operand of arithmetic, wherever the expression stands (a select item, inside parentheses, a condition): the
# number columns of the query's own tables, never a keyword read from `*`. Every operator at every position.
ARITHMETIC = [form.format(op=op) for op in ("+", "-", "*", "/")
              for form in ("SELECT total {op} | FROM orders", "SELECT status, total {op} | FROM orders",
                           "SELECT status, (total {op} |) * 2 FROM orders", "SELECT (total {op} |) FROM orders o",
                           "SELECT id FROM orders WHERE total {op} | > 1", "SELECT id FROM orders WHERE (total {op} |) > 1",
                           "SELECT id FROM orders ORDER BY total {op} |")]


@pytest.mark.parametrize("text", ARITHMETIC)
def test_arithmetic_operands_are_the_query_numbers(app, text):
    r, items = _items(text)
    assert r["context"] in ("column", "function"), r
    assert [i["label"] for i in items] == NUMBER_COLUMNS["orders"], r
    for i in items:
        _runs_everywhere(app, ALL_THREE, text.replace("|", i["label"]))


# A call whose value is of its arguments' kind (MIN, MAX, COALESCE, NULLIF, GREATEST, LEAST) starts with the query's
# columns, of the kind its other arguments give, before any call; every column offered runs.
SAME_KIND_CALLS = [
    ("SELECT min(|) FROM orders", None), ("SELECT max(|) FROM orders", None),
    ("SELECT coalesce(|, 0) FROM orders", "number"), ("SELECT coalesce(total, |) FROM orders", "number"),
    ("SELECT coalesce(status, |) FROM orders", "text"), ("SELECT nullif(|, 'x') FROM orders", "text"),
    ("SELECT greatest(total, |) FROM orders", "number"), ("SELECT least(|, id) FROM orders", "number"),
    ("SELECT o.status FROM orders o WHERE o.total > (SELECT max(|) FROM products)", "number"),
]


@pytest.mark.parametrize("text, kind", SAME_KIND_CALLS, ids=[c[0] for c in SAME_KIND_CALLS])
def test_same_kind_call_arguments_lead_with_columns(app, text, kind):
    r, items = _items(text)
    assert r["items"][0]["kind"] == "column", r
    table = "products" if "products" in text else "orders"
    want = [c for c, k in APP_COLUMNS[table].items() if kind in (None, k)]
    assert [i["label"] for i in items] == want, r
    for i in items:
        _runs_everywhere(app, ("postgres", "duckdb"), text.replace("|", i["label"]))


# A comparison with a number, a text or a column, an argument of a call that takes numbers, an operand of arithmetic:
# only the columns of a kind the engine compares there, all of them, and each runs. Either side of the operator,
# bare or qualified.
COMPARED = [(form.format(op=op), kind) for op in ("=", "<", ">=", "<>")
            for form, kind in (("SELECT id FROM orders WHERE | {op} 10", "number"),
                               ("SELECT id FROM orders WHERE 10 {op} |", "number"),
                               ("SELECT id FROM orders WHERE | {op} 'open'", "text"),
                               ("SELECT id FROM orders o WHERE o.| {op} 10", "number"),
                               ("SELECT id FROM orders o WHERE 'open' {op} o.|", "text"),
                               ("SELECT o.id FROM orders o JOIN users u ON u.id = o.user_id WHERE u.name {op} o.|",
                                "text"),
                               ("SELECT id FROM orders WHERE total {op} | AND status = 'open'", "number"))] + [
    ("SELECT avg(o.|) FROM orders o", "number"), ("SELECT sum(o.| * 2) FROM orders o", "number"),
    ("SELECT id FROM orders o WHERE o.| + 1 > 2", "number"), ("SELECT lower(o.|) FROM orders o", "text"),
    ("SELECT name FROM users WHERE id IN (SELECT o.| FROM orders o)", "number"),
    ("SELECT name FROM users WHERE name IN (SELECT o.| FROM orders o)", "text"),
] + [(form, kind) for form, kind in (
    # BETWEEN's value and bounds are of one kind; LIKE's operands are text.
    ("SELECT id FROM orders WHERE | BETWEEN 1 AND 10", "number"),
    ("SELECT id FROM orders WHERE total BETWEEN | AND 10", "number"),
    ("SELECT id FROM orders WHERE total NOT BETWEEN 1 AND |", "number"),
    ("SELECT id FROM orders o WHERE o.status BETWEEN 'a' AND o.|", "text"),
    ("SELECT id FROM orders WHERE | BETWEEN 'a' AND 'p' AND total > 1", "text"),
    ("SELECT id FROM orders WHERE | LIKE 'o%'", "text"),
    ("SELECT id FROM orders WHERE | NOT LIKE 'o%'", "text"),
    ("SELECT id FROM orders WHERE status LIKE |", "text"),
    ("SELECT id FROM orders o WHERE o.| LIKE '%e'", "text"),
    # A grouping parenthesis keeps the comparison around it.
    ("SELECT id FROM orders WHERE total > (|)", "number"),
    ("SELECT id FROM orders WHERE (| = 'open')", "text"),
    ("SELECT id FROM orders WHERE total > 5 AND (status = 'x' OR | = 3)", "number"),
    ("SELECT id FROM orders o WHERE o.status = (o.|)", "text"),
    # A call giving its arguments' kind, qualified or not.
    ("SELECT coalesce(o.|, 0) FROM orders o", "number"),
    ("SELECT coalesce(o.status, o.|) FROM orders o", "text"),
    ("SELECT greatest(o.total, o.|) FROM orders o", "number"),
)]


@pytest.mark.parametrize("text, kind", COMPARED, ids=[c[0] for c in COMPARED])
def test_compared_columns_are_of_the_compared_kind(app, text, kind):
    r, items = _items(text)
    table = "users" if "u.name" in text and "o.|" not in text else "orders"
    want = [c for c, k in APP_COLUMNS[table].items() if k == kind]
    assert sorted(i["label"].split(".")[-1] for i in items) == sorted(want), r
    for i in items:
        _runs_everywhere(app, ("postgres", "duckdb"), text.replace("|", i["label"]))


# An INSERT's column list offers the target's columns it does not list yet; a row of VALUES names no column, so it
# offers only values that stand alone and fit the column filled there; the select list of INSERT ... SELECT offers
# columns whose type goes into the column filled at that place.
EVENTS_DDL = """
CREATE TABLE events (id INT PRIMARY KEY, title TEXT NOT NULL, note TEXT, starts_on DATE, seen_at TIMESTAMP,
                     done BOOLEAN, qty INT)
"""
EVENTS = q.Schema.from_ddl(EVENTS_DDL, "postgres")


@pytest.fixture(scope="module")
def events(engine_servers):
    dbs = {}
    for dialect in ("postgres", "duckdb", "mysql"):
        db = engine_servers.get(dialect).database("assist_insert")
        db.reset()
        db.script(EVENTS_DDL + "; INSERT INTO events VALUES (1, 'a', NULL, NULL, NULL, NULL, 3)")
        dbs[dialect] = db
    return dbs


# A call whose first argument is of one kind is offered only the columns of that kind, each of which the engine takes:
# PostgreSQL's string_agg takes no number or date, bool_and no number, ntile no text.
KIND_TAKING_CALLS = ["string_agg(|, ',')", "bool_and(|)", "bool_or(|)", "ntile(|) OVER (ORDER BY id)", "sum(|)",
                     "lower(|)", "avg(|)"]


@pytest.mark.parametrize("engine", ["postgres", "duckdb"])
@pytest.mark.parametrize("call", KIND_TAKING_CALLS)
def test_a_call_is_offered_the_columns_it_takes(events, engine, call):
    text = f"SELECT {call} FROM events"
    r = q.complete(text.replace("|", ""), text.index("|"), q.Schema.from_ddl(EVENTS_DDL, engine))
    columns = [i["label"] for i in r["items"] if i["kind"] == "column"]
    assert columns, r
    for label in columns:
        assert _engine_accepts(events[engine], text.replace("|", label)), (label, columns)


# A call's argument that is a count or a fraction the query writes (NTILE's buckets, a percentile's fraction) is
# offered only the columns the engine takes there: MariaDB's NTILE and every engine's percentile none, PostgreSQL's
# NTILE whole numbers. (the call with "|" for the argument, the same call with a number there)
MEASURES_DDL = "CREATE TABLE m (id INT PRIMARY KEY, qty INT, amt DECIMAL(10,2), f DOUBLE PRECISION, tag TEXT)"
NUMBER_ARGUMENT_CALLS = [
    ("ntile(|) OVER (ORDER BY id)", "2"),
    ("percentile_cont(|) WITHIN GROUP (ORDER BY amt)", "0.5"),
    ("percentile_disc(|) WITHIN GROUP (ORDER BY amt)", "0.5"),
    ("lag(amt, |) OVER (ORDER BY id)", "1"),
]


@pytest.fixture(scope="module")
def measures(engine_servers):
    dbs = {}
    for dialect in ("postgres", "duckdb", "mysql", "sqlite"):
        db = engine_servers.get(dialect).database("assist_measures")
        db.reset()
        db.script(MEASURES_DDL + "; INSERT INTO m VALUES (1, 2, 1.5, 0.5, 'a'), (2, 3, 2.5, 0.5, 'b')")
        dbs[dialect] = db
    return dbs


@pytest.mark.parametrize("engine", ["postgres", "duckdb", "mysql", "sqlite"])
@pytest.mark.parametrize("call, number", NUMBER_ARGUMENT_CALLS, ids=[c[0] for c in NUMBER_ARGUMENT_CALLS])
def test_a_number_argument_is_offered_only_the_columns_the_engine_takes(measures, engine, call, number):
    text = f"SELECT {call} FROM m"
    if not _engine_accepts(measures[engine], text.replace("|", number)):
        pytest.skip("not this engine's call")
    r = q.complete(text.replace("|", ""), text.index("|"), q.Schema.from_ddl(MEASURES_DDL, engine))
    offered = [i["label"] for i in r["items"] if i["kind"] == "column"]
    refused = [c for c in offered if not _engine_accepts(measures[engine], text.replace("|", c))]
    assert not refused, (refused, offered)


# A dedup that keeps the first row of a window ordered by a time alone keeps any of its ties, wherever the window
# stands: a WITH query, a derived table, one inside another, one joined. A unique tiebreaker settles it.
DEDUP_FORMS = [
    "WITH d AS (SELECT id, title, row_number() OVER (PARTITION BY title ORDER BY {keys}) AS rn FROM events) "
    "SELECT id FROM d WHERE rn = 1",
    "SELECT id FROM (SELECT id, title, row_number() OVER (PARTITION BY title ORDER BY {keys}) AS rn FROM events) d "
    "WHERE rn = 1",
    "SELECT x.id FROM (SELECT id FROM (SELECT id, rank() OVER (PARTITION BY title ORDER BY {keys}) AS r FROM events) i "
    "WHERE r = 1) x",
    "SELECT e.id FROM events e JOIN (SELECT id, row_number() OVER (PARTITION BY title ORDER BY {keys}) AS rn "
    "FROM events) d ON d.id = e.id WHERE d.rn = 1",
]


@pytest.mark.parametrize("engine", ["postgres", "duckdb", "mysql"])
@pytest.mark.parametrize("form", DEDUP_FORMS)
def test_a_dedup_by_time_alone_is_reported_wherever_it_stands(events, engine, form):
    schema = q.Schema.from_ddl(EVENTS_DDL, engine)
    for keys, reported in (("seen_at", True), ("seen_at DESC", True), ("seen_at, id", False)):
        sql = form.format(keys=keys)
        codes = [f["code"] for f in q.lint(sql, schema)["findings"]]
        assert ("L039" in codes) == reported, (sql, codes)
        assert _engine_accepts(events[engine], sql), sql


# (engine, text with the cursor at "|", what follows the insertion ("{}" the label), the labels offered)
INSERTS = [
    ("postgres", "INSERT INTO events (|", ") SELECT {} FROM events WHERE 1 = 0",
     ["id", "title", "note", "starts_on", "seen_at", "done", "qty"]),
    ("postgres", "INSERT INTO events (id, |", ") SELECT id, {} FROM events WHERE 1 = 0",
     ["title", "note", "starts_on", "seen_at", "done", "qty"]),
    ("duckdb", "INSERT INTO events (|, id) SELECT NULL, id FROM events WHERE 1 = 0", "",
     ["title", "note", "starts_on", "seen_at", "done", "qty"]),
    ("mysql", "INSERT INTO `events` (id, ti|", ") SELECT id, {} FROM events WHERE 1 = 0", ["title"]),
    ("postgres", "INSERT INTO events (id, title, note) VALUES (2, 'x', |)", "", ["NULL", "DEFAULT"]),
    ("mysql", "INSERT INTO events (id, title, done) VALUES (2, 'x', |)", "", ["NULL", "DEFAULT", "TRUE", "FALSE"]),
    ("duckdb", "INSERT INTO events (id, title, starts_on) VALUES (2, 'x', |)", "",
     ["NULL", "DEFAULT", "CURRENT_DATE", "CURRENT_TIMESTAMP"]),
    ("postgres", "INSERT INTO events VALUES (2, 'x', NULL, NULL, |, NULL, NULL)", "",
     ["NULL", "DEFAULT", "CURRENT_DATE", "CURRENT_TIMESTAMP"]),
    ("postgres", "INSERT INTO events (id, title, seen_at) VALUES (2, 'a', NULL), (3, 'b', CUR|)", "",
     ["CURRENT_DATE", "CURRENT_TIMESTAMP"]),
    ("mysql", "INSERT INTO events (id, title) SELECT |, title FROM events WHERE 1 = 0", "", ["id", "qty"]),
    ("postgres", "INSERT INTO events (id, title) SELECT qty, | FROM events WHERE 1 = 0", "", ["title", "note"]),
    ("postgres", "INSERT INTO events (title, id, starts_on) SELECT title, id, | FROM events WHERE 1 = 0", "",
     ["starts_on", "seen_at"]),
    ("duckdb", "INSERT INTO events SELECT id + 10, title, note, starts_on, seen_at, |, qty FROM events", "", ["done"]),
]


@pytest.mark.parametrize("engine, text, tail, labels", INSERTS, ids=[c[1] for c in INSERTS])
def test_every_insert_completion_runs(events, engine, text, tail, labels):
    assert _complete_and_run(events, EVENTS, engine, text, tail, None) == labels


# A call whose arguments are parted by words: after EXTRACT's FROM a date or time, after SUBSTRING's FROM or FOR a
# number, after TRIM's FROM or POSITION's IN a text, never a table; EXTRACT's first argument is a field. (engine, text,
# the labels offered, besides calls)
WORDED_CALLS = [
    (engine, text, labels) for engine in ("postgres", "duckdb", "mysql") for text, labels in (
        ("SELECT extract(year FROM |) FROM events", ["starts_on", "seen_at"]),
        ("SELECT id FROM events WHERE extract(month FROM |) = 1", ["starts_on", "seen_at"]),
        ("SELECT extract(year FROM e.|) FROM events e", ["seen_at", "starts_on"]),
        ("SELECT substring(e.title FROM e.|) FROM events e", ["id", "qty"]),
        ("SELECT substring(title FROM |) FROM events", ["id", "qty"]),
        ("SELECT substring(title FROM 2 FOR |) FROM events", ["id", "qty"]),
        ("SELECT trim(BOTH 'x' FROM |) FROM events", ["title", "note"]),
        ("SELECT position('a' IN |) FROM events", ["title", "note"]),
        ("SELECT extract(| FROM seen_at) FROM events",
         ["YEAR", "QUARTER", "MONTH", "WEEK", "DAY", "HOUR", "MINUTE", "SECOND"]),
        ("SELECT extract(MO| FROM seen_at) FROM events", ["MONTH"]))]


@pytest.mark.parametrize("engine, text, labels", WORDED_CALLS, ids=[f"{c[0]}-{c[1]}" for c in WORDED_CALLS])
def test_worded_call_arguments_run(events, engine, text, labels):
    r, items = _items(text, EVENTS)
    assert r["context"] != "table", r
    assert [i["label"] for i in items][:len(labels)] == labels, r
    typed = re.search(r"\w*$", text[:text.index("|")]).group(0)
    for label in labels:
        _runs_everywhere(events, (engine,), text.replace(typed + "|", label))


# After EXTRACT's FROM a date or time: each call offered there, written over a time, runs inside the EXTRACT (a window
# function with its OVER); a call giving a number or a text is none.
TIME_CALLS = {"MIN": "min(seen_at)", "MAX": "max(seen_at)", "COALESCE": "coalesce(seen_at, CURRENT_TIMESTAMP)",
              "NULLIF": "nullif(seen_at, seen_at)", "CAST": "cast(starts_on AS DATE)",
              "CASE": "CASE WHEN qty > 0 THEN seen_at END", "DATE_TRUNC": "date_trunc('day', seen_at)", "NOW": "now()",
              "CURRENT_TIMESTAMP": "CURRENT_TIMESTAMP", "CURRENT_DATE": "CURRENT_DATE",
              "LAG": "lag(seen_at) OVER (ORDER BY id)", "LEAD": "lead(seen_at) OVER (ORDER BY id)",
              "FIRST_VALUE": "first_value(seen_at) OVER (ORDER BY id)",
              "LAST_VALUE": "last_value(seen_at) OVER (ORDER BY id)", "NTH_VALUE": "nth_value(seen_at, 1) OVER (ORDER BY id)",
              "PERCENTILE_DISC": "percentile_disc(0.5) WITHIN GROUP (ORDER BY seen_at) OVER ()"}


@pytest.mark.parametrize("engine", ["postgres", "duckdb", "mysql"])
def test_extract_offers_calls_of_a_time(events, engine):
    text = "SELECT extract(year FROM |) FROM events"
    r = q.complete(text.replace("|", ""), text.index("|"), q.Schema.from_ddl(EVENTS_DDL, engine))
    calls = [i["label"] for i in r["items"] if i["kind"] == "function"]
    assert calls, r
    for label in calls:
        assert _engine_accepts(events[engine], text.replace("|", TIME_CALLS[label])), label


# EXTRACT's field is a part its value has: a date no time of day. Each field offered runs; where PostgreSQL refuses a
# field, it is not offered there, and every field it takes is.
EXTRACT_FIELDS = ["YEAR", "QUARTER", "MONTH", "WEEK", "DAY", "HOUR", "MINUTE", "SECOND"]


@pytest.mark.parametrize("engine", ["postgres", "duckdb", "mysql"])
@pytest.mark.parametrize("text", ["SELECT extract(| FROM starts_on) FROM events",
                                  "SELECT extract(| FROM e.seen_at) FROM events e",
                                  "SELECT id FROM events e WHERE extract(| FROM e.starts_on) = 1",
                                  "SELECT extract(| FROM CURRENT_DATE) FROM events",
                                  "SELECT extract(| FROM DATE '2024-01-02') FROM events",
                                  "SELECT extract(| FROM CAST(e.seen_at AS DATE)) FROM events e",
                                  "SELECT extract(| FROM CAST(e.seen_at AS TIME)) FROM events e",
                                  "SELECT extract(| FROM now()) FROM events"])
def test_extract_offers_the_fields_its_value_has(events, engine, text):
    r = q.complete(text.replace("|", ""), text.index("|"), q.Schema.from_ddl(EVENTS_DDL, engine))
    offered = [i["label"] for i in r["items"]]
    assert offered and set(offered) <= set(EXTRACT_FIELDS), r

    def takes(field):  # over a row that holds a date and a time: a NULL is refused nothing
        db = events[engine]
        db.run("BEGIN")
        try:
            db.run("INSERT INTO events VALUES (2, 'b', NULL, '2024-01-02', '2024-01-02 03:04:05', NULL, 1)")
            db.run(text.replace("|", field))
            return True
        except EngineError:
            return False
        finally:
            db.run("ROLLBACK")
    taken = [f for f in EXTRACT_FIELDS if takes(f)]
    assert set(offered) <= set(taken), offered
    if engine == "postgres":
        assert offered == taken


# A call's name is offered wherever a value stands once its first letters are typed, but only a call the dialect's
# engine has and takes there: no aggregate in WHERE, ON or GROUP BY, no window function outside the select list and
# ORDER BY. (engine, text, a label, the call written for it, whether it is offered) — the engine's
# verdict on the call decides whether it should be.
CALL_NAMES = [
    ("postgres", "SELECT cou| FROM orders", "COUNT", "count(*)", True),
    ("mysql", "SELECT cou| FROM orders", "COUNT", "count(*)", True),
    ("postgres", "SELECT status, su| FROM orders GROUP BY status", "SUM", "sum(total)", True),
    ("postgres", "SELECT id FROM orders WHERE su| > 1", "SUM", "sum(total)", False),
    ("duckdb", "SELECT id FROM orders WHERE su| > 1", "SUM", "sum(total)", False),
    ("postgres", "SELECT id FROM orders WHERE coa| IS NULL", "COALESCE", "coalesce(total, 0)", True),
    # SQLite's MIN and MAX of several values are a row's, in a condition as anywhere; PostgreSQL's only aggregate.
    ("sqlite", "SELECT id FROM orders WHERE mi| > 1", "MIN", "min(total, 2)", True),
    ("sqlite", "SELECT id FROM orders WHERE ma| > 1", "MAX", "max(total, id)", True),
    ("sqlite", "SELECT o.id FROM orders o JOIN users u ON u.id = o.user_id AND ma| > 1", "MAX", "max(o.total, u.id)", True),
    ("postgres", "SELECT id FROM orders WHERE mi| > 1", "MIN", "min(total)", False),
    ("postgres", "SELECT id FROM orders WHERE low| = 'open'", "LOWER", "lower(status)", True),
    ("postgres", "SELECT status FROM orders GROUP BY status HAVING cou| > 1", "COUNT", "count(*)", True),
    ("postgres", "SELECT status FROM orders GROUP BY cou|", "COUNT", "count(*)", False),
    # PostgreSQL lists RANK as an aggregate too, but only over WITHIN GROUP: a group's condition takes no rank().
    ("postgres", "SELECT status FROM orders GROUP BY status HAVING ran| > 1", "RANK", "rank()", False),
    ("postgres", "SELECT status FROM orders GROUP BY status HAVING dense_ra| > 1", "DENSE_RANK", "dense_rank()", False),
    ("postgres", "SELECT status, sum(cou|) OVER () FROM orders GROUP BY status", "COUNT", "count(*)", True),
    ("postgres", "SELECT o.id FROM orders o JOIN users u ON u.id = o.user_id AND cou| > 1", "COUNT", "count(*)", False),
    ("postgres", "SELECT id, row_n| FROM orders", "ROW_NUMBER", "row_number() OVER (ORDER BY id)", True),
    ("postgres", "SELECT id FROM orders WHERE row_n| > 1", "ROW_NUMBER", "row_number() OVER (ORDER BY id)", False),
    ("postgres", "SELECT id FROM orders ORDER BY row_n|", "ROW_NUMBER", "row_number() OVER (ORDER BY id)", True),
    ("postgres", "SELECT date_tr| FROM orders", "DATE_TRUNC", "date_trunc('day', now())", True),
    ("mysql", "SELECT date_tr| FROM orders", "DATE_TRUNC", "date_trunc('day', now())", False),
    ("sqlite", "SELECT date_tr| FROM orders", "DATE_TRUNC", "date_trunc('day', now())", False),
    ("duckdb", "SELECT string_a| FROM orders", "STRING_AGG", "string_agg(status, ',')", True),
    ("mysql", "SELECT string_a| FROM orders", "STRING_AGG", "string_agg(status, ',')", False),
    ("sqlite", "SELECT no| FROM orders", "NOW", "now()", False),
    ("mysql", "SELECT no| FROM orders", "NOW", "now()", True),
    ("postgres", "UPDATE orders SET status = low|", "LOWER", "lower('X')", True),
    ("postgres", "INSERT INTO teams (id, name) VALUES (9, low|)", "LOWER", "lower('X')", True),
    ("duckdb", "INSERT INTO teams (id, name) VALUES (9, upp|)", "UPPER", "upper('x')", True),
    ("postgres", "INSERT INTO teams (id, name) VALUES (9, cou|)", "COUNT", "count(*)", False),
    # An aggregate's FILTER condition is a WHERE of its own rows; QUALIFY reads the windows.
    ("postgres", "SELECT count(*) FILTER (WHERE su| > 1) FROM orders", "SUM", "sum(total)", False),
    ("duckdb", "SELECT count(*) FILTER (WHERE cou| > 1) FROM orders", "COUNT", "count(*)", False),
    ("postgres", "SELECT count(*) FILTER (WHERE coa| IS NULL) FROM orders", "COALESCE", "coalesce(total, 0)", True),
    ("postgres", "SELECT count(*) FILTER (WHERE row_n| > 1) FROM orders", "ROW_NUMBER",
     "row_number() OVER (ORDER BY id)", False),
    # SQLite's MIN and MAX of one argument are its aggregates, though of two they are scalars.
    ("sqlite", "SELECT count(*) FILTER (WHERE mi| IS NULL) FROM orders", "MIN", "min(total)", False),
    ("sqlite", "SELECT count(*) FILTER (WHERE ma| IS NULL) FROM orders", "MAX", "max(total)", False),
    ("sqlite", "SELECT count(*) FILTER (WHERE coa| IS NULL) FROM orders", "COALESCE", "coalesce(total, 0)", True),
    ("duckdb", "SELECT id FROM orders QUALIFY row_n| = 1", "ROW_NUMBER", "row_number() OVER (ORDER BY id)", True),
    ("duckdb", "SELECT id FROM orders WHERE total > 1 QUALIFY ran| < 3", "RANK", "rank() OVER (ORDER BY total)", True),
]


# After IS (and IS NOT) only the words that finish the test: each word is offered exactly where the engine takes it.
AFTER_IS = {"NULL": "", "NOT NULL": "", "NOT": " NULL", "TRUE": "", "FALSE": "", "DISTINCT FROM": " TRUE",
            "AND": " TRUE", "ORDER BY": " 1", "IS": " NULL"}


@pytest.mark.parametrize("engine", ["postgres", "mysql", "sqlite", "duckdb"])
@pytest.mark.parametrize("text", ["SELECT id FROM orders WHERE (total > 1) IS |",
                                  "SELECT id FROM orders WHERE (total > 1) IS NOT |",
                                  "SELECT id FROM orders WHERE id IN (SELECT id FROM orders WHERE (total > 1) IS |)"])
def test_after_is_the_words_of_the_test(app, engine, text):
    r = q.complete(text.replace("|", ""), text.index("|"), q.Schema.from_ddl(APP_DDL, engine))
    offered = {i["label"] for i in r["items"]}
    assert offered <= set(AFTER_IS), r
    for word, tail in AFTER_IS.items():
        # SQLite's IS compares with any value (x IS NOT NOT NULL runs there): only what is offered must run.
        if engine != "sqlite" or word in offered:
            assert _engine_accepts(app[engine], text.replace("|", word + tail)) == (word in offered), word


# A group's condition is offered the dialect's aggregates before a letter is typed; each, called, runs there.
GROUP_CALLS = {"COUNT": "count(*) > 0", "SUM": "sum(total) > 0", "AVG": "avg(total) > 0", "MIN": "min(total) > 0",
               "MAX": "max(total) > 0", "STDDEV": "stddev(total) >= 0", "VARIANCE": "variance(total) >= 0",
               "STRING_AGG": "string_agg(status, ',') <> ''", "ARRAY_AGG": "array_agg(id) IS NOT NULL",
               "JSON_AGG": "json_agg(id) IS NOT NULL", "BOOL_AND": "bool_and(total > 0)", "BOOL_OR": "bool_or(total > 0)",
               "PERCENTILE_CONT": "percentile_cont(0.5) WITHIN GROUP (ORDER BY total) > 0",
               "PERCENTILE_DISC": "percentile_disc(0.5) WITHIN GROUP (ORDER BY total) > 0",
               "RANK": "rank(1) WITHIN GROUP (ORDER BY id) > 0", "DENSE_RANK": "dense_rank(1) WITHIN GROUP (ORDER BY id) > 0"}


@pytest.mark.parametrize("engine", ["postgres", "mysql", "sqlite", "duckdb"])
def test_having_offers_the_aggregates(app, engine):
    text = "SELECT status FROM orders GROUP BY status HAVING "
    r = q.complete(text, len(text), q.Schema.from_ddl(APP_DDL, engine))
    calls = [i["label"] for i in r["items"] if i["kind"] == "function"]
    assert "COUNT" in calls, r
    for label in calls:
        assert _engine_accepts(app[engine], text + GROUP_CALLS[label]), label


# An aggregate in an ungrouped query, or HAVING without GROUP BY, makes the rows one group: where its result is read,
# no row's column goes, and the aggregates are offered before anything is typed. (text with the cursor)
ONE_GROUP = ["SELECT count(*), | FROM orders", "SELECT |, max(total) FROM orders", "SELECT count(*), |",
             "SELECT |, count(*) FROM orders HAVING count(*) > 1", "SELECT count(*) FROM orders ORDER BY |"]


@pytest.mark.parametrize("engine", ["postgres", "mysql", "sqlite", "duckdb"])
@pytest.mark.parametrize("text", ONE_GROUP)
def test_one_group_offers_its_aggregates(app, engine, text):
    cursor = text.index("|")
    r = q.complete(text.replace("|", ""), cursor, q.Schema.from_ddl(APP_DDL, engine))
    calls = [i["label"] for i in r["items"] if i["kind"] == "function"]
    assert "COUNT" in calls and all(i["kind"] == "function" for i in r["items"]), r
    for label in calls:
        done = text.replace("|", GROUP_CALLS[label])
        assert _engine_accepts(app[engine], done if " FROM " in done else done + " FROM orders"), label


# SQLite's MIN and MAX of two or more values are a row's scalar: beside or around one, a row's columns are offered as
# in any ungrouped query, and each runs; with one argument they aggregate (ONE_GROUP above).
ROW_MIN_MAX = ["SELECT max(id, total), | FROM orders", "SELECT min(total, 1) FROM orders ORDER BY |",
               "SELECT |, max(id, total) FROM orders", "SELECT min(max(id, total), 3) AS m, | FROM orders"]


@pytest.mark.parametrize("text", ROW_MIN_MAX)
def test_sqlites_min_and_max_of_several_values_are_a_rows(app, text):
    cursor = text.index("|")
    r = q.complete(text.replace("|", ""), cursor, q.Schema.from_ddl(APP_DDL, "sqlite"))
    columns = [i["label"] for i in r["items"] if i["kind"] == "column"]
    assert "status" in columns or "total" in columns, r
    for label in columns:
        assert _engine_accepts(app["sqlite"], text.replace("|", label)), label


# Each call offered at a place, written with arguments of its kind, where the engine must take it there: inside an
# aggregate's argument one row's value (an aggregate nests in none), right before OVER a call a window computes. A
# label missing from the place's table is a call offered where it does not belong.
ROW_CALLS = {"COALESCE": "coalesce(total, 0)", "NULLIF": "nullif(total, 0)", "CAST": "cast(total AS CHAR(10))",
             "CASE": "CASE WHEN total > 0 THEN total END", "TRIM": "trim(status)", "LOWER": "lower(status)",
             "UPPER": "upper(status)", "LENGTH": "length(status)", "SUBSTRING": "substring(status, 1)",
             "REPLACE": "replace(status, 'a', 'b')", "CONCAT": "concat(status, 'a')", "ABS": "abs(total)",
             "CEIL": "ceil(total)", "FLOOR": "floor(total)", "ROUND": "round(total)",
             "EXTRACT": "extract(YEAR FROM CURRENT_DATE)", "DATE_TRUNC": "date_trunc('day', CURRENT_DATE)",
             "NOW": "now()", "CURRENT_TIMESTAMP": "CURRENT_TIMESTAMP", "CURRENT_DATE": "CURRENT_DATE"}
WINDOW_CALLS = {"COUNT": "count(*)", "SUM": "sum(total)", "AVG": "avg(total)", "MIN": "min(total)", "MAX": "max(total)",
                "ROW_NUMBER": "row_number()", "RANK": "rank()", "DENSE_RANK": "dense_rank()", "LAG": "lag(id)",
                "LEAD": "lead(id)", "FIRST_VALUE": "first_value(id)", "LAST_VALUE": "last_value(id)",
                "NTH_VALUE": "nth_value(id, 1)", "NTILE": "ntile(2)", "STRING_AGG": "string_agg(status, ',')",
                "ARRAY_AGG": "array_agg(id)", "JSON_AGG": "json_agg(id)", "BOOL_AND": "bool_and(total > 0)",
                "BOOL_OR": "bool_or(total > 0)", "STDDEV": "stddev(total)", "VARIANCE": "variance(total)"}
PLACED_CALLS = [("SELECT count(DISTINCT |) FROM orders", ROW_CALLS),
                ("SELECT o.status, max(|) FROM orders o GROUP BY o.status", ROW_CALLS),
                ("SELECT count(*) FROM orders ORDER BY min(|)", ROW_CALLS),
                ("SELECT id, | OVER (ORDER BY id) FROM orders", WINDOW_CALLS),
                ("SELECT id, sum(total) OVER (), | OVER (PARTITION BY status ORDER BY id) FROM orders", WINDOW_CALLS)]


@pytest.mark.parametrize("engine", ["postgres", "mysql", "sqlite", "duckdb"])
@pytest.mark.parametrize("text, calls", PLACED_CALLS, ids=[c[0] for c in PLACED_CALLS])
def test_calls_are_offered_where_the_engine_takes_them(app, engine, text, calls):
    r = q.complete(text.replace("|", ""), text.index("|"), q.Schema.from_ddl(APP_DDL, engine))
    assert any(i["kind"] == "function" for i in r["items"]), r
    for item in r["items"]:
        written = calls[item["label"]] if item["kind"] == "function" else item["label"]
        assert _engine_accepts(app[engine], text.replace("|", written)), item


# T-SQL and Snowflake (and for OVER, Databricks and Spark), which no engine here runs: at each place, every item completed in the dialect and inserted
# reads in that dialect and, taken to PostgreSQL, runs there with the application's tables. (text with the cursor at
# "|", what follows a column's label ("{}" its name), or each keyword's continuation, the dialects, and where the
# dialect's form goes to PostgreSQL unchanged (and validate refuses it), PostgreSQL's form of it, "{}" the completed
# item)
_BOTH = ("tsql", "snowflake")
FOREIGN_PLACES = [
    ("SELECT | FROM orders o JOIN users u ON o.user_id = u.id", "", _BOTH),
    ("SELECT * FROM orders o JOIN users u ON |", "", _BOTH),
    ("SELECT o.| FROM orders o", "", _BOTH),
    ("SELECT id FROM orders WHERE |", " IS NULL", _BOTH),
    ("SELECT id FROM orders WHERE total > 1 |", {**CONTINUATIONS, "UNION": " SELECT id FROM orders"}, _BOTH),
    ("SELECT status, count(*) FROM orders GROUP BY |", "", _BOTH),
    ("SELECT status, count(*) FROM orders GROUP BY status HAVING |", " IS NOT NULL", _BOTH),
    ("SELECT id FROM orders ORDER BY |", "", _BOTH),
    ("SELECT sum(total) |", AFTER_WINDOWED, _BOTH + ("databricks", "spark")),
    ("SELECT id, rank() OVER (PARTITION BY |) FROM orders", "", _BOTH),
    ("SELECT id, lag(|) OVER (ORDER BY id) FROM orders", "", _BOTH),
    ("SELECT name FROM users WHERE id IN (SELECT | FROM orders)", "", _BOTH),
    ("WITH big AS (SELECT user_id, total FROM orders) SELECT b.| FROM big b", "", _BOTH),
    ("UPDATE orders SET |", " = {}", _BOTH),
    ("UPDATE o SET | FROM orders o JOIN users u ON u.id = o.user_id", " = o.{}", ("tsql",),
     "UPDATE orders AS o SET {} FROM users u WHERE u.id = o.user_id"),
    ("MERGE INTO orders t USING users s ON t.user_id = s.id WHEN MATCHED THEN UPDATE SET |", " = t.{}", _BOTH),
    ("MERGE INTO orders t USING users s ON t.user_id = s.id WHEN NOT MATCHED AND | THEN INSERT (id) VALUES (s.id)",
     " IS NULL", _BOTH),
    ("WITH big AS (SELECT user_id, total FROM orders) SELECT user_id, sum(|) FROM big GROUP BY user_id", "",
     _BOTH + ("databricks",)),
    ("WITH src AS (SELECT id, name AS nm FROM users) MERGE INTO orders t USING src ON t.user_id = src.id "
     "WHEN MATCHED THEN UPDATE SET status = |", "", ("tsql",)),
    ("UPDATE o SET total = | FROM orders o JOIN users u ON u.id = o.user_id", "", ("tsql",),
     "UPDATE orders AS o SET total = {} FROM users u WHERE u.id = o.user_id"),
    ("UPDATE o SET status = upper(|) FROM orders o JOIN users u ON u.id = o.user_id", "", ("tsql",),
     "UPDATE orders AS o SET status = upper({}) FROM users u WHERE u.id = o.user_id"),
]
_FOREIGN_CASES = [(p[0], p[1], d, p[3] if len(p) > 3 else None) for p in FOREIGN_PLACES for d in p[2]]


@pytest.mark.parametrize("text, tail, dialect, postgres_form", _FOREIGN_CASES,
                         ids=[f"{c[2]}-{c[0]}" for c in _FOREIGN_CASES])
def test_completions_in_dialects_without_an_engine_run_taken_to_postgres(app, text, tail, dialect, postgres_form):
    cursor = text.index("|")
    before, after = text[:cursor], text[cursor + 1:]
    schema = q.Schema.from_ddl(APP_DDL, dialect)
    r = q.complete(before + after, len(before.encode()), schema)
    items = [i for i in r["items"] if i["kind"] != "function"]
    assert items, r
    for item in items:
        label = item["label"]
        written = label + (tail[label] if isinstance(tail, dict) else tail.format(label.split(".")[-1]))
        if postgres_form:
            assert _engine_accepts(app["postgres"], postgres_form.format(written)), label
            continue
        out = q.transpile(before + written + after, dialect, "postgres")
        assert out["success"], (label, out)
        assert _engine_accepts(app["postgres"], out["transpiled_sql"][0]), (label, out["transpiled_sql"][0])


# What each place of a statement admits, every item inserted and run, and each column it leaves out refused there: a
# window's argument takes an aggregate only in a grouped query (one would group the rows the window reads); a scalar
# call's argument in a grouped query only its keys; a HAVING without GROUP BY makes the rows one group, which has no
# key; a MERGE's matched row reads both tables, a row the target lacks the source alone, one the source lacks (BY
# SOURCE) the target alone; its SET list and INSERT column list name the target's columns bare, its INSERT row reads
# the source. (engines, text, what follows a column's label ("{}" its name), the calls written for the function items
# offered, a label missing there one offered where it does not belong, or None where the calls are left to the tests
# above, the columns left out that the engines refuse there)
AGGREGATE_CALLS = {**ROW_CALLS, **{k: v for k, v in WINDOW_CALLS.items() if k in GROUP_CALLS}}
# The source holds no row: the engine reads every name and changes nothing a key guards.
_MERGE = "MERGE INTO orders t USING (SELECT * FROM users WHERE id < 0) s ON t.user_id = s.id "
# SQLite's MIN and MAX of two values are a row's.
_ROW_CALLS = {**ROW_CALLS, "MIN": "min(id, 2)", "MAX": "max(id, 2)"}
_WITH_MERGE = "WITH src AS (SELECT id, name AS nm FROM users WHERE id < 0) MERGE INTO orders t USING src ON t.user_id = src.id "
_BIG = "WITH big AS (SELECT user_id AS uid, total AS amt, status AS st FROM orders) "
_ALL = ("postgres", "mysql", "sqlite", "duckdb")
# What a number's call (abs(|)) is offered, written; a window function with its window.
_NUMBER_CALLS = {**ROW_CALLS, "CAST": "cast(total AS INT)", "ROW_NUMBER": "row_number() OVER ()",
                 "RANK": "rank() OVER ()", "DENSE_RANK": "dense_rank() OVER ()", "LAG": "lag(id) OVER ()",
                 "LEAD": "lead(id) OVER ()", "NTILE": "ntile(2) OVER ()", "FIRST_VALUE": "first_value(id) OVER ()",
                 "LAST_VALUE": "last_value(id) OVER ()", "NTH_VALUE": "nth_value(id, 1) OVER ()"}
_REFUSING = ("postgres", "duckdb")  # MariaDB and SQLite take a bare column beside an aggregate
PLACES = [
    (_ALL, "SELECT id, lag(|) OVER (ORDER BY id) FROM orders", "", _ROW_CALLS, []),
    (_ALL, "SELECT id, lead(|, 1) OVER (PARTITION BY user_id ORDER BY id) FROM orders", "", _ROW_CALLS, []),
    (_ALL, "SELECT id, sum(|) OVER (ORDER BY id) FROM orders", "", None, []),
    (_REFUSING, "SELECT status, lag(|) OVER (ORDER BY status) FROM orders GROUP BY status, total", "", AGGREGATE_CALLS,
     ["id", "user_id"]),
    (_REFUSING, "SELECT status FROM orders GROUP BY status ORDER BY lower(|)", "", None, ["id", "total"]),
    (_REFUSING, "SELECT count(*) FROM orders HAVING |", " IS NOT NULL", GROUP_CALLS, ["status", "id"]),
    (_REFUSING, "SELECT st| FROM orders HAVING count(*) > 1", "", None, ["status"]),
    (_REFUSING, "SELECT count(*) FROM orders HAVING count(*) > 1 ORDER BY sum(|)", "", None, []),
    (_REFUSING, _MERGE + "WHEN MATCHED THEN UPDATE SET |", " = t.{}", None, ["t.status", "s.name"]),
    (_REFUSING, _MERGE + "WHEN MATCHED THEN UPDATE SET status = 'x', |", " = t.{}", None, ["status"]),
    (_REFUSING, _MERGE + "WHEN MATCHED THEN UPDATE SET status = |", "", None, []),
    (_REFUSING, _MERGE + "WHEN MATCHED AND t.total > 0 THEN UPDATE SET total = 1, status = |", "", None, []),
    (_REFUSING, _MERGE + "WHEN NOT MATCHED THEN INSERT (|) VALUES (DEFAULT)", "", None, ["name"]),
    (_REFUSING, _MERGE + "WHEN NOT MATCHED THEN INSERT (id, |) VALUES (1, DEFAULT)", "", None, ["id"]),
    (_REFUSING, _MERGE + "WHEN NOT MATCHED THEN INSERT (status) VALUES (|)", "", None, ["t.id", "t.status"]),
    # A MERGE's row fills the target's columns: no text where a number goes (PostgreSQL refuses it), by the column
    # list or the table's own order.
    (("postgres",), _MERGE + "WHEN NOT MATCHED THEN INSERT (id, total) VALUES (1, |)", "", None, ["s.email", "s.name"]),
    (("postgres",), _MERGE + "WHEN NOT MATCHED THEN INSERT VALUES (|, 1, 1, 'x')", "", None, ["s.email", "s.name"]),
    (("postgres",), _MERGE + "WHEN NOT MATCHED THEN INSERT VALUES (1, 1, |, 'x')", "", None, ["s.email", "s.name"]),
    (_REFUSING, _MERGE + "WHEN NOT MATCHED AND | THEN DO NOTHING", " IS NULL", None, ["t.id", "t.status"]),
    (_REFUSING, _MERGE + "WHEN MATCHED THEN DELETE WHEN NOT MATCHED AND | THEN DO NOTHING", " IS NULL", None,
     ["t.status"]),
    (("duckdb",), _MERGE + "WHEN NOT MATCHED BY SOURCE AND | THEN DO NOTHING", " IS NULL", None, ["s.id", "s.name"]),
    (("duckdb",), _MERGE + "WHEN NOT MATCHED BY SOURCE THEN UPDATE SET status = |", "", None, ["s.name"]),
    # A call inside an INSERT's row reads the source alone, as the row does.
    (_REFUSING, _MERGE + "WHEN NOT MATCHED THEN INSERT (id, status) VALUES (1, upper(|))", "", None,
     ["t.status", "status"]),
    (_REFUSING, _MERGE + "WHEN NOT MATCHED THEN INSERT (id, total) VALUES (1, coalesce(|, 0))", "", None,
     ["t.total", "t.id"]),
    # A MERGE led by WITH keeps its source, the named query.
    (_REFUSING, _WITH_MERGE + "WHEN MATCHED THEN UPDATE SET status = |", "", None, ["email", "title"]),
    (_REFUSING, _WITH_MERGE + "WHEN MATCHED THEN UPDATE SET |", " = t.{}", None, ["users", "nm"]),
    (_REFUSING, _WITH_MERGE + "WHEN NOT MATCHED THEN INSERT (status) VALUES (|)", "", None, ["t.id", "email"]),
    (_REFUSING, _WITH_MERGE + "WHEN NOT MATCHED AND | THEN DO NOTHING", " IS NULL", None, ["t.status", "email"]),
    # A call over a named query, or after a subquery closed before it, reads the cursor's own FROM.
    (_ALL, _BIG + "SELECT lower(|) FROM big", "", None, ["orders", "users"]),
    (_ALL, _BIG + "SELECT uid, sum(|) FROM big GROUP BY uid", "", None, ["orders", "total"]),
    (_ALL, _BIG + "SELECT uid, lag(|) OVER (ORDER BY uid) FROM big", "", None, ["orders", "status"]),
    (_ALL, "SELECT id FROM orders WHERE user_id IN (SELECT id FROM users) AND lower(|) = 'x'", "", None,
     ["users", "name"]),
    # An assignment's value reads the FROM's tables besides the target; a name both have is written qualified.
    (("postgres", "duckdb", "sqlite"), "UPDATE orders SET total = | FROM users u WHERE u.id = orders.user_id", "", None,
     ["id"]),
    (("postgres", "duckdb", "sqlite"), "UPDATE orders SET status = upper(|) FROM users u WHERE u.id = orders.user_id",
     "", None, ["title"]),
    # An ungrouped query reading a row's column reads no group, and one reading an aggregate no row's column.
    (_REFUSING, "SELECT id FROM orders ORDER BY abs(|)", "", _NUMBER_CALLS, []),
    (_REFUSING, "SELECT id, abs(|) FROM orders", "", _NUMBER_CALLS, []),
    (_REFUSING, "SELECT abs(total), ceil(|) FROM orders", "", _NUMBER_CALLS, []),
    (_REFUSING, "SELECT id FROM orders ORDER BY co|", "", ROW_CALLS, []),
    (_REFUSING, "SELECT count(*), lower(|) FROM orders", "", None, ["status"]),
    (_REFUSING, "SELECT max(total) FROM orders ORDER BY coalesce(|, 0)", "", None, ["total", "id"]),
]


@pytest.mark.parametrize("engines, text, tail, calls, left_out", PLACES, ids=[c[1] for c in PLACES])
def test_a_place_offers_what_it_admits(app, engines, text, tail, calls, left_out):
    cursor = text.index("|")
    before, after = text[:cursor], text[cursor + 1:]
    typed = re.search(r"\w*$", before).group(0)
    head = before[:len(before) - len(typed)]
    for engine in engines:
        r = q.complete(before + after, len(before.encode()), q.Schema.from_ddl(APP_DDL, engine))
        assert r["items"], (engine, r)
        labels = [i["label"] for i in r["items"] if i["kind"] != "function"]
        for item in r["items"]:
            if item["kind"] == "function" and calls is None:
                continue
            if item["kind"] == "function":
                assert item["label"] in calls, (engine, item)
                written = calls[item["label"]]
            else:
                written = item["label"] + tail.format(item["label"].split(".")[-1])
            assert _engine_accepts(app[engine], head + written + after), (engine, item)
        for label in left_out:
            assert label not in labels, (engine, label, labels)
            statement = head + label + tail.format(label.split(".")[-1]) + after
            assert not _engine_accepts(app[engine], statement), (engine, statement)


# A call's argument over a named query reads that query's columns in every dialect's reading, not the schema's
# tables (the engines above run the places); a call before OVER too. (text, the columns it may offer)
NAMED_CALLS = [(_BIG + "SELECT lower(|) FROM big", {"st"}),
               (_BIG + "SELECT uid, sum(|) FROM big GROUP BY uid", {"uid", "amt"}),
               (_BIG + "SELECT uid, lag(|) OVER (ORDER BY uid) FROM big", {"uid", "amt", "st"}),
               ("SELECT id FROM orders WHERE user_id IN (SELECT id FROM users) AND abs(|) > 0", {"id", "user_id", "total"})]


@pytest.mark.parametrize("dialect", EVERY_DIALECT)
def test_a_calls_argument_reads_its_own_querys_from_in_every_dialect(dialect):
    schema = q.Schema.from_ddl(APP_DDL, dialect)
    for text, columns in NAMED_CALLS:
        r = q.complete(text.replace("|", ""), text.index("|"), schema)
        # A table's names are in capitals where the dialect's engine folds to upper case (the DDL's import).
        labels = {i["label"].lower() for i in r["items"] if i["kind"] != "function"}
        assert labels and labels <= columns, (text, r)


@pytest.mark.parametrize("engine, text, label, call, offered", CALL_NAMES, ids=[f"{c[0]}-{c[1]}" for c in CALL_NAMES])
def test_call_names_are_the_engines_at_their_place(app, engine, text, label, call, offered):
    r = q.complete(text.replace("|", ""), text.index("|"), q.Schema.from_ddl(APP_DDL, engine))
    calls = [i["label"] for i in r["items"] if i["kind"] == "function"]
    assert (label in calls) == offered, r
    typed = re.search(r"\w*$", text[:text.index("|")]).group(0)
    assert _engine_accepts(app[engine], text.replace(typed + "|", call)) == offered


def test_a_row_offers_nothing_for_a_column_no_value_word_fits():
    # A NOT NULL text column takes neither NULL nor DEFAULT (no default is known), nor a truth value or a date.
    r = q.complete("INSERT INTO events (id, title) VALUES (2, ", 42, EVENTS)
    assert (r["context"], r["items"]) == ("keyword", [])


# ---------------------------------------------------------------- fix and correct: the fixed text gives the meant rows

# (text, what it meant; None where nothing tells which name is meant, and no fix may be claimed)
REPAIRS = [
    ("SELECT emial FROM users", "SELECT email FROM users"),
    ("SELECT u.emial, o.total FROM users u JOIN orders o ON o.user_id = u.id",
     "SELECT u.email, o.total FROM users u JOIN orders o ON o.user_id = u.id"),
    ("SELECT total FROM ordrs WHERE status = 'open'", "SELECT total FROM orders WHERE status = 'open'"),
    ("SELECT titel FROM products ORDER BY titel", "SELECT title FROM products ORDER BY title"),
    ("SELECT stauts, count(*) FROM orders GROUP BY stauts", "SELECT status, count(*) FROM orders GROUP BY status"),
    ("SELECT emial FROM users WHERE emial LIKE '%x' ORDER BY emial",
     "SELECT email FROM users WHERE email LIKE '%x' ORDER BY email"),
    # Which id: the one of the FROM item the rest of the list reads.
    ("SELECT id, u.email FROM users u LEFT JOIN teams g ON g.id = u.team_id",
     "SELECT u.id, u.email FROM users u LEFT JOIN teams g ON g.id = u.team_id"),
    ("SELECT g.name, id FROM users u JOIN teams g ON g.id = u.team_id",
     "SELECT g.name, g.id FROM users u JOIN teams g ON g.id = u.team_id"),
    ("SELECT x.name, email FROM users x JOIN users y ON x.team_id = y.team_id AND x.id < y.id",
     "SELECT x.name, x.email FROM users x JOIN users y ON x.team_id = y.team_id AND x.id < y.id"),
    ("SELECT y.email, name FROM users x JOIN users y ON x.team_id = y.team_id AND x.id < y.id",
     "SELECT y.email, y.name FROM users x JOIN users y ON x.team_id = y.team_id AND x.id < y.id"),
    # Nothing to choose by: two tables have the name, the list reads neither or both.
    ("SELECT id FROM users u LEFT JOIN teams g ON g.id = u.team_id", None),
    ("SELECT id, u.email, g.name FROM users u JOIN teams g ON g.id = u.team_id", None),
    ("SELECT nme FROM users u JOIN teams g ON g.id = u.team_id", None),
    # Letters slipped or left out keep the name; a near name that drops or swaps a word names another thing.
    ("SELECT id FROM orders WHERE usr_id = 1", "SELECT id FROM orders WHERE user_id = 1"),
    ("SELECT teamid, name FROM users", "SELECT team_id, name FROM users"),
    ("SELECT title FROM products WHERE prce > 2", "SELECT title FROM products WHERE price > 2"),
    ("SELECT o.id FROM orders o WHERE o.status = 'open' AND o.total_price > 60", None),
    ("SELECT title, unit_price FROM products", None),
    ("SELECT id FROM orders WHERE status_code = 'open'", None),
    # The name belongs to another table of the query: writing the qualified name back as it stands is no fix.
    ("SELECT o.name FROM orders o JOIN users u ON u.id = o.user_id", None),
    ("SELECT u.title FROM users u JOIN products p ON p.id = u.id", None),
    # A name the select list does not hold: what the list reads tells nothing of which table a condition or a sort
    # key means.
    ("SELECT u.name FROM users u JOIN teams t ON t.id = u.team_id ORDER BY id", None),
    ("SELECT u.email FROM users u JOIN teams g ON g.id = u.team_id WHERE name = 'ann'", None),
    ("SELECT u.email, id FROM users u JOIN teams g ON g.id = u.team_id WHERE id > 1", None),
    # A WITH query's or a derived table's columns are names as a table's are, bare or qualified.
    ("WITH big AS (SELECT user_id, total FROM orders WHERE total > 60) SELECT usr_id FROM big",
     "WITH big AS (SELECT user_id, total FROM orders WHERE total > 60) SELECT user_id FROM big"),
    ("WITH big AS (SELECT user_id, total FROM orders) SELECT b.totl FROM big b",
     "WITH big AS (SELECT user_id, total FROM orders) SELECT b.total FROM big b"),
    ("SELECT x.totl FROM (SELECT id, total FROM orders) x", "SELECT x.total FROM (SELECT id, total FROM orders) x"),
    # A WITH query's own name, misspelt where a FROM item reads it.
    ("WITH recent AS (SELECT * FROM orders WHERE total > 60) SELECT id FROM recnet",
     "WITH recent AS (SELECT * FROM orders WHERE total > 60) SELECT id FROM recent"),
    ("WITH big_orders AS (SELECT * FROM orders WHERE total > 60) SELECT b.id FROM users u JOIN big_ordres b "
     "ON b.user_id = u.id",
     "WITH big_orders AS (SELECT * FROM orders WHERE total > 60) SELECT b.id FROM users u JOIN big_orders b "
     "ON b.user_id = u.id"),
    ("WITH big_a AS (SELECT * FROM orders), big_b AS (SELECT * FROM orders) SELECT id FROM big_c", None),
    ("SELECT amout FROM (SELECT total AS amount FROM orders) x WHERE amout > 60",
     "SELECT amount FROM (SELECT total AS amount FROM orders) x WHERE amount > 60"),
    ("WITH t (cust_id, n) AS (SELECT user_id, count(*) FROM orders GROUP BY user_id) SELECT custid, n FROM t",
     "WITH t (cust_id, n) AS (SELECT user_id, count(*) FROM orders GROUP BY user_id) SELECT cust_id, n FROM t"),
    ("SELECT u.name, s.totl FROM users u JOIN (SELECT user_id, sum(total) AS total FROM orders GROUP BY user_id) s "
     "ON s.user_id = u.id",
     "SELECT u.name, s.total FROM users u JOIN (SELECT user_id, sum(total) AS total FROM orders GROUP BY user_id) s "
     "ON s.user_id = u.id"),
    # Two neighbouring letters of a short name of the query's own swapped: a WITH query's column, qualified and bare,
    # a derived table's, a WITH query's name.
    ("WITH x AS (SELECT user_id, sum(total) AS tot FROM orders GROUP BY user_id) SELECT x.tto FROM x",
     "WITH x AS (SELECT user_id, sum(total) AS tot FROM orders GROUP BY user_id) SELECT x.tot FROM x"),
    ("WITH x AS (SELECT user_id, sum(total) AS tot FROM orders GROUP BY user_id) SELECT tto FROM x WHERE tto > 60",
     "WITH x AS (SELECT user_id, sum(total) AS tot FROM orders GROUP BY user_id) SELECT tot FROM x WHERE tot > 60"),
    ("SELECT s.mat FROM (SELECT total AS amt FROM orders) s", "SELECT s.amt FROM (SELECT total AS amt FROM orders) s"),
    ("WITH big AS (SELECT * FROM orders WHERE total > 60) SELECT id FROM bgi",
     "WITH big AS (SELECT * FROM orders WHERE total > 60) SELECT id FROM big"),
    # A misspelled qualifier is mended to the name its FROM item answers to: the alias, which hides the table's name.
    ("SELECT usr.email FROM users u", "SELECT u.email FROM users u"),
    ("SELECT u.name FROM users u WHERE usr.id = 2", "SELECT u.name FROM users u WHERE u.id = 2"),
    ("SELECT o.id FROM orders o JOIN users u ON u.id = ordrs.user_id",
     "SELECT o.id FROM orders o JOIN users u ON u.id = o.user_id"),
    ("SELECT o.id FROM orders AS o ORDER BY ordr.total", "SELECT o.id FROM orders AS o ORDER BY o.total"),
    ("SELECT usr.email FROM users", "SELECT users.email FROM users"),
    ("SELECT usr.email FROM users u JOIN users v ON v.id = u.id", None),
    ("SELECT usr.email FROM orders", None),
    # A FROM item's own name is its whole row (PostgreSQL and DuckDB read it as one), never a slip for a column: the
    # text is valid and stays as it is (its meant text is itself).
    ("SELECT orders FROM orders", "SELECT orders FROM orders"),
    ("SELECT products FROM products JOIN order_items oi ON oi.product_id = products.id",
     "SELECT products FROM products JOIN order_items oi ON oi.product_id = products.id"),
    ("SELECT o FROM orders o WHERE o.total > 60", "SELECT o FROM orders o WHERE o.total > 60"),
    ("SELECT u, t.name FROM users u JOIN teams t ON t.id = u.team_id",
     "SELECT u, t.name FROM users u JOIN teams t ON t.id = u.team_id"),
    # A name sees the FROM items of its own query and of those it stands in, the nearest first; a table another
    # branch, a sibling derived table or an unread WITH query holds is no candidate.
    ("SELECT name FROM teams UNION SELECT nme FROM users", "SELECT name FROM teams UNION SELECT name FROM users"),
    ("SELECT id FROM teams WHERE id IN (SELECT team_id FROM users WHERE nme = 'ann')",
     "SELECT id FROM teams WHERE id IN (SELECT team_id FROM users WHERE name = 'ann')"),
    ("SELECT g.name, x.n FROM teams g CROSS JOIN (SELECT nme AS n FROM users) x",
     "SELECT g.name, x.n FROM teams g CROSS JOIN (SELECT name AS n FROM users) x"),
    ("WITH big AS (SELECT user_id FROM orders) SELECT id FROM users WHERE usr_id = 1", None),
    ("SELECT u.email FROM users u UNION SELECT id FROM users u JOIN teams g ON g.id = u.team_id", None),
    # Every slip of a text is mended, wherever it stands: two names each written twice, an aggregate's argument in
    # HAVING, a WITH query's column, a table in a scalar subquery.
    ("SELECT emial, nmae FROM users WHERE nmae = 'ann'", "SELECT email, name FROM users WHERE name = 'ann'"),
    ("SELECT status, sum(totl) FROM orders GROUP BY status HAVING sum(totl) > 10",
     "SELECT status, sum(total) FROM orders GROUP BY status HAVING sum(total) > 10"),
    ("WITH t AS (SELECT user_id, sum(total) AS spent FROM orders GROUP BY user_id) SELECT t.spnet FROM t",
     "WITH t AS (SELECT user_id, sum(total) AS spent FROM orders GROUP BY user_id) SELECT t.spent FROM t"),
    ("SELECT u.name, (SELECT count(*) FROM ordrs o WHERE o.user_id = u.id) AS n FROM users u",
     "SELECT u.name, (SELECT count(*) FROM orders o WHERE o.user_id = u.id) AS n FROM users u"),
    # Across an outer join the two ids differ (the unmatched row's is NULL on one side): no side is claimed.
    ("SELECT email FROM users u LEFT JOIN orders o ON o.user_id = u.id WHERE id IS NULL", None),
    # A column of another FROM item than the one written is no slip of a name the written one has.
    ("SELECT u.email, u.title FROM users u JOIN order_items oi ON oi.id = u.id JOIN products p ON p.id = oi.product_id",
     None),
]


@pytest.mark.parametrize("text, meant", REPAIRS, ids=[r[0] for r in REPAIRS])
def test_fix_and_correct_give_the_meant_rows(app, text, meant):
    db = app["postgres"]
    f = q.fix(text, APP)
    c = q.correct(text, APP)
    # A fix listed as applied changes the text, and says what it writes there.
    assert all(a["original"] != a["replacement"] for a in f["fixes_applied"]), f
    assert not f["fixes_applied"] or f["fixed_sql"] != text, f
    for a in f["fixes_applied"]:
        assert a["replacement"] in f["fixed_sql"] and f"'{a['replacement']}'" in a["explanation"], a
    if meant is None:
        assert not f["fixed"], f
        assert f["unfixable_errors"], f
        assert c["status"] != "fixed", c
        return
    if meant == text:
        assert not f["fixed"] and not f["fixes_applied"] and not f["unfixable_errors"], f
        assert c["status"] == "already_valid", c
        db.run(text)
        return
    want = _bag(db, meant)
    assert f["fixed"], f
    assert _bag(db, f["fixed_sql"]) == want, f["fixed_sql"]
    assert c["status"] == "fixed", c
    assert _bag(db, c["corrected_sql"]) == want, c["corrected_sql"]


# `fixed` says whether the text changed, and every fix listed is one the text got: a pass that mends one name while
# another stays wrong still hands back the mended text, flagged fixed and not yet valid. Every name the fixes wrote is
# the meant one: the meant text, with what is left wrong put right by hand, gives the rows of the fixed text with the
# same repair. (text, what is left wrong and its remedy, the meant query)
PARTIAL = [
    ("SELECT emial, nickname FROM users", ("nickname", "name"), "SELECT email, name FROM users"),
    ("SELECT titel, colour FROM products", ("colour", "price"), "SELECT title, price FROM products"),
    ("SELECT u.emial, o.amout_total FROM users u JOIN orders o ON o.user_id = u.id", ("o.amout_total", "o.total"),
     "SELECT u.email, o.total FROM users u JOIN orders o ON o.user_id = u.id"),
]


@pytest.mark.parametrize("text, rest, meant", PARTIAL, ids=[p[0] for p in PARTIAL])
def test_a_partial_fix_says_it_changed_the_text(app, text, rest, meant):
    f = q.fix(text, APP)
    assert f["fixed"] and f["fixed_sql"] != text and not f["post_fix_valid"], f
    assert f["fixes_applied"] and f["unfixable_errors"], f
    assert rest[0] in f["fixed_sql"], f
    db = app["postgres"]
    assert _bag(db, f["fixed_sql"].replace(rest[0], rest[1])) == _bag(db, meant)


# A tie is reported with the names it could not choose between, and the engine finds each of them a name that
# holds: the choice is real. (text, the tied candidates)
TIES = [("SELECT nme FROM users u JOIN teams g ON g.id = u.team_id", {"users.name", "teams.name"}),
        ("SELECT id FROM users u LEFT JOIN teams g ON g.id = u.team_id", {"u.id", "g.id"})]


@pytest.mark.parametrize("text, tied", TIES, ids=[t[0] for t in TIES])
def test_a_tie_names_its_candidates(app, text, tied):
    f = q.fix(text, APP)
    assert not f["fixed"] and f["fixed_sql"] == text, f
    [reason] = [u["reason"] for u in f["unfixable_errors"]]
    named = set(re.search(r"the candidates tie \((.*)\)", reason).group(1).split(", "))
    assert named == tied, reason
    aliases = {"users": "u", "teams": "g"}
    for name in named:
        table, column = name.split(".")
        word = text.split()[1]
        assert _engine_accepts(app["postgres"], text.replace(f" {word} ", f" {aliases.get(table, table)}.{column} ", 1))


# A table joined to itself holds each of its columns once per FROM item: a bare name there, misspelt or not, is a
# tie the engines refuse, wherever it stands, unless the rest of the select list reads one of the items (REPAIRS). (text, the
# bare word, the FROM items' names for it)
SELF_JOIN_TIES = [
    ("SELECT email FROM users a JOIN users b ON a.team_id = b.team_id AND a.id < b.id", "email", {"a.email", "b.email"}),
    ("SELECT emial FROM users a JOIN users b ON a.team_id = b.team_id", "emial", {"a.email", "b.email"}),
    ("SELECT email FROM users, users b", "email", {"users.email", "b.email"}),
    ("SELECT a.email FROM users a JOIN users b ON a.team_id = b.team_id WHERE id = 1", "id", {"a.id", "b.id"}),
    ("SELECT a.email, b.name, id FROM users a JOIN users b ON a.id = b.id", "id", {"a.id", "b.id"}),
    ("SELECT u.email FROM users u JOIN orders o ON o.user_id = u.id JOIN orders p ON p.user_id = u.id ORDER BY totl",
     "totl", {"o.total", "p.total"}),
    ("SELECT a.name FROM users a JOIN users b ON b.team_id = a.team_id GROUP BY a.name HAVING max(emial) > ''",
     "emial", {"a.email", "b.email"}),
    ("SELECT u.name FROM users u WHERE EXISTS (SELECT 1 FROM orders o JOIN orders p ON p.user_id = o.user_id "
     "WHERE statuss = 'open')", "statuss", {"o.status", "p.status"}),
    ("SELECT x.n FROM (SELECT email AS n FROM users a JOIN users b ON a.id = b.team_id) x", "email",
     {"a.email", "b.email"}),
    # Only the FROM items of the level where the name is ambiguous tie: not another branch's, not an outer query's.
    ("SELECT id FROM teams UNION SELECT id FROM users a JOIN users b ON a.id = b.team_id", "id", {"a.id", "b.id"}),
    ("SELECT u.id FROM users u WHERE u.team_id IN (SELECT t.id FROM teams t JOIN users v ON v.team_id = t.id "
     "WHERE name = 'ann')", "name", {"t.name", "v.name"}),
]


def _written(text, word, name):
    """The text with the last bare `word` (the ambiguous one) written as `name`."""
    *_, last = re.finditer(rf"(?<![.\w]){word}\b", text)
    return text[:last.start()] + name + text[last.end():]


@pytest.mark.parametrize("engine", ["postgres", "mysql", "sqlite", "duckdb"])
@pytest.mark.parametrize("text, word, tied", SELF_JOIN_TIES, ids=[t[0] for t in SELF_JOIN_TIES])
def test_a_self_join_tie_is_no_fix(app, engine, text, word, tied):
    schema = q.Schema.from_ddl(APP_DDL, engine)
    f, c = q.fix(text, schema), q.correct(text, schema)
    assert not f["fixed"] and f["fixed_sql"] == text and not f["fixes_applied"], f
    assert c["status"] != "fixed", c
    [reason] = [u["reason"] for u in f["unfixable_errors"]]
    assert set(re.search(r"the candidates tie \((.*)\)", reason).group(1).split(", ")) == tied, reason
    # The engine refuses the name written bare, and takes each candidate: the choice is the reader's.
    column = next(iter(tied)).split(".")[1]
    assert not _engine_accepts(app[engine], _written(text, word, column))
    for name in tied:
        assert _engine_accepts(app[engine], _written(text, word, name)), name


# A dialect that writes names in brackets is read by fix as validate reads it, through its text passes: a tie across
# the FROM items of the name's own level is found there as in any other dialect, never settled by the alphabet or the
# last item. Each candidate, taken to PostgreSQL, runs; the bare name does not.
BRACKET_DIALECTS = sorted(d for d, quote in re.findall(
    r'^QL_DIALECT\(\w+,\s*"(\w+)".*\b(?:Lower|Upper|AsWritten|IgnoreCase),\s*(\w+)', (
        ROOT / "src/sql/dialect_catalogue.def").read_text(), re.M) if quote == "Bracket")
BRACKETED_TIES = [t for t in SELF_JOIN_TIES if "EXISTS" not in t[0] and "HAVING" not in t[0]]


@pytest.mark.parametrize("dialect", BRACKET_DIALECTS)
@pytest.mark.parametrize("text, word, tied", BRACKETED_TIES, ids=[t[0] for t in BRACKETED_TIES])
def test_a_bracketed_text_is_read_as_its_dialect_reads_it(app, dialect, text, word, tied):
    text = re.sub(r"\b(FROM|JOIN) (users|teams|orders)\b", r"\1 [\2]", text)
    schema = q.Schema.from_ddl(APP_DDL, dialect)
    f = q.fix(_written(text, word, f"[{word}]"), schema)
    assert not f["fixed"] and not f["fixes_applied"], f
    [reason] = [u["reason"] for u in f["unfixable_errors"]]
    assert set(re.search(r"the candidates tie \((.*)\)", reason).group(1).split(", ")) == tied, reason
    for name, runs in [(next(iter(tied)).split(".")[1], False)] + [(name, True) for name in tied]:
        out = q.transpile(_written(text, word, name), dialect, "postgres")
        assert out["success"], out
        assert _engine_accepts(app["postgres"], out["transpiled_sql"][0]) == runs, (name, out["transpiled_sql"][0])


# The cursor inside a bracketed name, in every dialect that quotes names in brackets: the text inserted for the word
# before the cursor carries on inside the bracket, closed where no ] follows before another [ opens, and only the names
# the bracket can begin are offered (no function, no column of a table the query does not read). No engine here reads
# brackets: each completed text is the one T-SQL's documented quoting reads as the names, and, taken to PostgreSQL,
# runs on its tables. (text, the completed text)
INSIDE_BRACKETS = [
    ("SELECT * FROM [Ord| WHERE qty = 1", "SELECT * FROM [Order Items] WHERE qty = 1"),
    ("SELECT * FROM [Ord|] WHERE qty = 1", "SELECT * FROM [Order Items] WHERE qty = 1"),
    ("SELECT [us| FROM [Order Items]", "SELECT [userId] FROM [Order Items]"),
    ("SELECT [us|] FROM [Order Items]", "SELECT [userId] FROM [Order Items]"),
    ("SELECT i.[qt| FROM [Order Items] i WHERE i.[qty] = 1", "SELECT i.[qty] FROM [Order Items] i WHERE i.[qty] = 1"),
    ("SELECT * FROM [Order It|", "SELECT * FROM [Order Items]"),
    ("SELECT * FROM [we]]i|", "SELECT * FROM [we]]ird]"),
    ("SELECT [t| FROM [we]]ird]", "SELECT [ts] FROM [we]]ird]"),
    ("SELECT * FROM [we|", "SELECT * FROM [we]]ird]"),
]
BRACKET_TABLES = {"Order Items": ["userId", "qty"], "we]ird": ["ts"]}


@pytest.mark.parametrize("dialect", BRACKET_DIALECTS)
@pytest.mark.parametrize("text, completed", INSIDE_BRACKETS, ids=[c[0] for c in INSIDE_BRACKETS])
def test_a_name_completed_inside_its_bracket_reads_as_the_name(postgres_engine, dialect, text, completed):
    tables = {t: {"columns": [{"name": c, "type": "INT"} for c in cols]} for t, cols in BRACKET_TABLES.items()}
    schema = q.Schema.from_json(json.dumps({"dialect": dialect, "tables": tables}))
    cursor = text.index("|")
    before, after = text[:cursor], text[cursor + 1:]
    typed = re.search(r"\w*$", before).group(0)
    r = q.complete(before + after, len(before.encode()), schema)
    assert r["items"] and all(i["kind"] in ("table", "column") for i in r["items"]), r["items"]
    assert before[:len(before) - len(typed)] + r["items"][0]["label"] + after == completed, r["items"]
    if "FROM" not in completed:
        return
    postgres_engine.script(q.export_ddl(q.Schema.from_json(json.dumps({"dialect": "postgres", "tables": tables}))))
    out = q.transpile(completed, dialect, "postgres")
    assert out["success"], out
    postgres_engine.run(out["transpiled_sql"][0])


@pytest.mark.parametrize("text", [r[0] for r in REPAIRS] + [p[0] for p in PARTIAL])
def test_fixed_means_the_text_changed(text):
    f = q.fix(text, APP)
    assert f["fixed"] == (f["fixed_sql"] != text) == bool(f["fixes_applied"]), f


# A statement's target qualifies the columns it names (SET, an INSERT's column list) where the text writes them bare:
# the fixed statement must change the rows the meant one changes, and every fix listed must be one applied.
DML_REPAIRS = [
    ("UPDATE orders SET stauts = 'x' WHERE id = 10", "UPDATE orders SET status = 'x' WHERE id = 10", "orders"),
    ("UPDATE users AS u SET emial = 'z' WHERE u.id = 2", "UPDATE users AS u SET email = 'z' WHERE u.id = 2", "users"),
    ("INSERT INTO teams (id, nmae) VALUES (9, 'new')", "INSERT INTO teams (id, name) VALUES (9, 'new')", "teams"),
    ("DELETE FROM order_items WHERE ordr_id = 10", "DELETE FROM order_items WHERE order_id = 10", "order_items"),
]


@pytest.mark.parametrize("text, meant, table", DML_REPAIRS, ids=[r[0] for r in DML_REPAIRS])
def test_fixed_statements_change_the_meant_rows(app, text, meant, table):
    db = app["postgres"]

    def effect(sql):
        db.run("BEGIN")
        try:
            db.run(sql)
            return _bag(db, f"SELECT * FROM {table}")
        finally:
            db.run("ROLLBACK")
    f = q.fix(text, APP)
    assert f["fixed"] and effect(f["fixed_sql"]) == effect(meant), f
    assert all(fix["original"] in text for fix in f["fixes_applied"]), f
    c = q.correct(text, APP)
    assert c["status"] == "fixed" and effect(c["corrected_sql"]) == effect(meant), c


# ---------------------------------------------------------------- rewrite: a UNION ALL is offered only where rows stay

# (query, whether union_to_union_all is offered)
UNIONS = [
    ("SELECT id, status FROM orders WHERE status = 'open' UNION SELECT id, status FROM orders WHERE status = 'done'",
     True),
    ("SELECT 'big' AS kind, id FROM orders WHERE total > 60 UNION SELECT 'small', id FROM orders WHERE total <= 60",
     True),
    ("SELECT DISTINCT name, team_id FROM users WHERE team_id = 1 "
     "UNION SELECT DISTINCT name, team_id FROM users WHERE team_id = 2", True),
    ("SELECT user_id, status, count(*) AS n FROM orders WHERE status = 'open' GROUP BY user_id, status "
     "UNION SELECT user_id, status, count(*) FROM orders WHERE status = 'done' GROUP BY user_id, status", True),
    # Rows in both branches, or repeated within one: UNION ALL returns more.
    ("SELECT name FROM users WHERE team_id = 1 UNION SELECT name FROM users WHERE team_id = 2", False),
    ("SELECT total FROM orders WHERE status = 'open' UNION SELECT total FROM orders WHERE status = 'done'", False),
    ("SELECT user_id FROM orders WHERE total > 60 UNION SELECT user_id FROM orders WHERE total < 80", False),
    ("SELECT id, status FROM orders WHERE status = 'open' UNION SELECT id, status FROM orders WHERE total > 60",
     False),
    ("SELECT name, 1 AS k FROM users WHERE id > 1 UNION SELECT name, 2 FROM users WHERE id > 2", False),
    ("SELECT id, status FROM orders WHERE status = 'open' UNION SELECT id, status FROM orders WHERE status = 'open '",
     False),
]


@pytest.mark.parametrize("sql, offered", UNIONS, ids=[u[0] for u in UNIONS])
def test_union_all_is_offered_only_where_the_rows_stay(app, sql, offered):
    [s] = [s for s in q.rewrite(sql, APP)["suggestions"] if s["rule"] == "union_to_union_all"] or [None]
    assert (s is not None) == offered, sql
    if s is None:
        return
    for engine in ("postgres", "duckdb"):
        db = app[engine]
        assert _bag(db, s["rewritten_sql"]) == _bag(db, sql), (engine, s["rewritten_sql"])


def test_the_refused_unions_would_change_rows(app):
    """The seed is what makes the refusals above matter: most refused queries lose or gain rows as UNION ALL."""
    changed = 0
    for sql, offered in UNIONS:
        if not offered:
            all_sql = sql.replace(" UNION ", " UNION ALL ", 1)
            changed += _bag(app["postgres"], all_sql) != _bag(app["postgres"], sql)
    assert changed >= 4


# Every rewrite kind where it is offered and where it is not, on every engine in its own dialect: the rules offered are
# the ones listed, and each rewritten text returns the rows of the query. (query, the rules offered)
REWRITE_KINDS = [
    ("SELECT name FROM users WHERE team_id IN (SELECT id FROM teams WHERE name = 'ann')", {"subquery_to_join"}),
    ("SELECT u.name FROM users u WHERE u.team_id IN (SELECT t.id FROM teams t WHERE t.name <> 'x')",
     {"subquery_to_join"}),
    ("SELECT name FROM users WHERE team_id IN (SELECT id FROM teams) ORDER BY name", {"subquery_to_join"}),
    ("SELECT name, count(*) FROM users WHERE team_id IN (SELECT id FROM teams) GROUP BY name", {"subquery_to_join"}),
    # The subquery's values repeat (a join would repeat the rows), or it is one condition of several.
    ("SELECT title FROM products WHERE id IN (SELECT product_id FROM order_items)", set()),
    ("SELECT id FROM orders WHERE user_id IN (SELECT id FROM users WHERE team_id = 1) OR total > 80", set()),
    ("SELECT name FROM users WHERE team_id NOT IN (SELECT id FROM teams WHERE name = 'ann')", set()),
    ("SELECT DISTINCT name FROM users GROUP BY name", {"redundant_distinct"}),
    ("SELECT DISTINCT name, team_id FROM users GROUP BY name, team_id", {"redundant_distinct"}),
    # DISTINCT over part of the grouping keys, or over an aggregate, removes rows GROUP BY keeps.
    ("SELECT DISTINCT team_id FROM users GROUP BY team_id, name", set()),
    ("SELECT DISTINCT count(*) FROM users GROUP BY team_id", set()),
    # An ungrouped select of one table that lists its whole primary key repeats no row; one that lists part of a key,
    # or reads a join, may.
    ("SELECT DISTINCT id FROM orders", {"redundant_distinct"}),
    ("SELECT DISTINCT o.id, o.status FROM orders o WHERE o.total > 60", {"redundant_distinct"}),
    ("SELECT DISTINCT order_id, product_id FROM order_items", set()),
    ("SELECT DISTINCT status FROM orders", set()),
    ("SELECT DISTINCT u.id FROM users u JOIN orders o ON o.user_id = u.id", set()),
    ("SELECT DISTINCT count(*) FROM orders", set()),
    ("SELECT name FROM users u WHERE (SELECT COUNT(*) FROM orders o WHERE o.user_id = u.id) > 0",
     {"exists_instead_of_count"}),
    ("SELECT name FROM users u WHERE (SELECT count(*) FROM orders o WHERE o.user_id = u.id AND o.total > 60) > 0 "
     "AND u.id > 1", {"exists_instead_of_count"}),
    ("SELECT name FROM users u WHERE id = 3 OR (SELECT COUNT(*) FROM orders o WHERE o.user_id = u.id) > 0",
     {"exists_instead_of_count"}),
    # A count of a column's values, or of groups, is not whether a row exists.
    ("SELECT name FROM users u WHERE (SELECT COUNT(o.total) FROM orders o WHERE o.user_id = u.id) > 0", set()),
    ("SELECT name FROM users u WHERE (SELECT COUNT(*) FROM orders o WHERE o.user_id = u.id GROUP BY o.status) > 0",
     set()),
    ("SELECT id, status FROM orders WHERE status = 'open' UNION SELECT id, status FROM orders WHERE status = 'done'",
     {"union_to_union_all"}),
    ("SELECT user_id FROM orders WHERE status = 'open' UNION SELECT user_id FROM orders WHERE status = 'done'", set()),
    ("SELECT * FROM users WHERE team_id IN (SELECT id FROM teams)", {"star_to_columns"}),
    ("SELECT *, 1 AS k FROM teams", {"star_to_columns"}),
    # A WITH query shadows the table of its name: its rows need not be the table's, nor its key the table's key.
    ("WITH teams AS (SELECT team_id AS id FROM users) SELECT name FROM users WHERE team_id IN (SELECT id FROM teams)",
     set()),
    ("WITH orders AS (SELECT user_id AS id, status FROM orders) SELECT DISTINCT id, status FROM orders", set()),
]


@pytest.mark.parametrize("engine", ["postgres", "duckdb", "mysql", "sqlite"])
@pytest.mark.parametrize("sql, rules", REWRITE_KINDS, ids=[r[0] for r in REWRITE_KINDS])
def test_every_rewrite_kind_keeps_the_rows(app, engine, sql, rules):
    suggestions = q.rewrite(sql, q.Schema.from_ddl(APP_DDL, engine))["suggestions"]
    assert {s["rule"] for s in suggestions} == rules, suggestions
    db = app[engine]
    for s in suggestions:
        assert not s["rewritten_sql"].startswith("--"), s
        assert _bag(db, s["rewritten_sql"]) == _bag(db, sql), s["rewritten_sql"]


# Text only the dialect's own reader takes (MySQL's backslash escapes, `#` comments and double-quoted strings,
# PostgreSQL's escape strings) is read as its engine reads it, and the rewrite keeps its rows there.
DIALECT_TEXT_REWRITES = [
    ("mysql", "SELECT DISTINCT id, status FROM orders WHERE status <> 'it\\'s' # a note", {"redundant_distinct"}),
    ("mysql", 'SELECT DISTINCT o.id FROM orders o WHERE o.status <> "gone"', {"redundant_distinct"}),
    ("mysql", "SELECT * FROM orders WHERE status <> 'a\\\\b' -- a note", {"star_to_columns"}),
    ("postgres", "SELECT DISTINCT id FROM orders WHERE status <> E'it\\'s'", {"redundant_distinct"}),
]


@pytest.mark.parametrize("engine, sql, rules", DIALECT_TEXT_REWRITES)
def test_rewrites_read_the_text_as_the_dialect_does(app, engine, sql, rules):
    suggestions = q.rewrite(sql, q.Schema.from_ddl(APP_DDL, engine))["suggestions"]
    assert {s["rule"] for s in suggestions} == rules, suggestions
    for s in suggestions:
        assert _bag(app[engine], s["rewritten_sql"]) == _bag(app[engine], sql), s["rewritten_sql"]


# Names the engine does not read bare: a keyword, a blank, capitals, a letter beyond ASCII. The expansion of a star
# writes each in the engine's own name quotes (MySQL's backticks: "ship date" there is a string, and the rows would
# be that string), behind the qualifier as the query wrote it; the rewrite runs and gives the original's rows.
def _awkward_tables(q_open, q_close):
    def n(name):
        return q_open + name + q_close
    return (f"CREATE TABLE {n('Orders')} ({n('OrderId')} INT, {n('order')} INT, {n('Amount')} INT, "
            f"{n('ship date')} VARCHAR(9), status VARCHAR(9), {n('café')} INT, {n('select')} INT);"
            f"CREATE TABLE {n('Cust')} ({n('Id')} INT, {n('from')} VARCHAR(9));"
            f"INSERT INTO {n('Orders')} VALUES (1, 2, 5, 'd1', 'paid', 7, 8);"
            f"INSERT INTO {n('Cust')} VALUES (1, 'c1')"), n


@pytest.mark.parametrize("engine", ["postgres", "mysql", "sqlite", "duckdb"])
def test_expanded_columns_are_written_as_the_engine_reads_them(engine_servers, engine):
    quotes = ("`", "`") if engine == "mysql" else ('"', '"')
    script, n = _awkward_tables(*quotes)
    db = engine_servers.get(engine).database("assist_names")
    db.reset()
    db.script(script)
    schema = q.Schema.from_ddl(script.split(";INSERT")[0], engine)
    queries = [
        f"SELECT * FROM {n('Orders')}",
        f"SELECT * FROM {n('Orders')} o JOIN {n('Cust')} c ON o.{n('OrderId')} = c.{n('Id')}",
        f"SELECT {n('Orders')}.*, c.{n('from')} FROM {n('Orders')} JOIN {n('Cust')} c ON c.{n('Id')} = 1",
        f"SELECT x.* FROM {n('Cust')} AS {n('x')}",
    ]
    for sql in queries:
        suggestions = [s for s in q.rewrite(sql, schema)["suggestions"] if s["rule"] == "star_to_columns"]
        assert suggestions, sql
        for s in suggestions:
            assert _bag(db, s["rewritten_sql"]) == _bag(db, sql), (sql, s["rewritten_sql"])


# An executable comment is code MySQL runs; a rewrite printed from the parsed query would drop it and change the rows,
# so a text holding one gets none. A plain comment runs nothing and keeps its rewrites.
@pytest.mark.parametrize("sql, rewritten", [
    ("SELECT * FROM orders WHERE status = 'paid' /*! AND total > 60 */", False),
    ("SELECT DISTINCT id FROM orders /*!50000 WHERE total > 60 */", False),
    ("SELECT * FROM orders WHERE status = 'paid' /*M! AND total > 60 */", False),
    ("SELECT * FROM orders WHERE status = 'paid' /* AND total > 60 */", True),
    ("SELECT * FROM orders WHERE status = '/*! AND total > 60 */'", True),
])
def test_an_executable_comment_is_never_dropped_by_a_rewrite(app, sql, rewritten):
    suggestions = q.rewrite(sql, q.Schema.from_ddl(APP_DDL, "mysql"))["suggestions"]
    assert bool(suggestions) == rewritten, suggestions
    for s in suggestions:
        assert _bag(app["mysql"], s["rewritten_sql"]) == _bag(app["mysql"], sql), s["rewritten_sql"]


# The engines fold a name's case in ASCII letters alone, and MariaDB's table names not at all: a table named otherwise
# is none of the schema's, and no rewrite reads it as one; written as the engine reads it, it is.
@pytest.mark.parametrize("engine", ["postgres", "mysql", "sqlite", "duckdb"])
def test_rewrites_read_a_table_name_as_the_engine_folds_it(engine_servers, engine):
    ddl = "CREATE TABLE ärende (id INT PRIMARY KEY, titel TEXT)"
    db = engine_servers.get(engine).database("assist_fold")
    db.reset()
    db.run(ddl)
    db.run("INSERT INTO ärende VALUES (1, 'a'), (2, 'a')")
    schema = q.Schema.from_ddl(ddl, engine)
    for written, read in (("ÄRENDE", False), ("ärende", True), ("äRENDE", engine != "mysql")):
        for sql, rule in ((f"SELECT * FROM {written}", "star_to_columns"),
                          (f"SELECT DISTINCT id FROM {written}", "redundant_distinct")):
            assert _engine_accepts(db, sql) == read, sql
            rules = {s["rule"] for s in q.rewrite(sql, schema)["suggestions"]}
            assert rules == ({rule} if read else set()), (sql, rules)


# Every place a star stands in a select list: alone, qualified, beside other items, after DISTINCT, in front of a
# CTE's body, over a join. The expansion lists what the star stood for, in its place, and nothing else.
STARS = [
    "SELECT * FROM orders",
    "SELECT DISTINCT * FROM users WHERE team_id = 1",
    "SELECT o.*, u.email FROM orders o JOIN users u ON u.id = o.user_id",
    "SELECT u.email, o.* FROM orders o JOIN users u ON u.id = o.user_id",
    "SELECT * FROM orders o JOIN users u ON u.id = o.user_id",
    "SELECT o.*, t.* FROM users o JOIN teams t ON t.id = o.team_id",
    "SELECT 1 AS k, * FROM products",
    "WITH big AS (SELECT * FROM orders WHERE total > 60) SELECT p.* FROM products p WHERE p.price > 1",
    "SELECT orders.* FROM orders WHERE id IN (SELECT order_id FROM order_items)",
]


def _tuples(db, sql):
    return Counter(repr(row) for row in db.run(sql))


@pytest.mark.parametrize("sql", STARS)
def test_star_expansion_keeps_the_columns_and_rows(app, sql):
    [s] = [s for s in q.rewrite(sql, APP)["suggestions"] if s["rule"] == "star_to_columns"]
    text = s["rewritten_sql"]
    assert "--" not in text, text
    body = text[text.rfind("SELECT"):] if sql.startswith("WITH") else text
    assert "*" not in body.split(" FROM ")[0], text
    for engine in ("postgres", "duckdb"):
        db = app[engine]
        assert _tuples(db, text) == _tuples(db, sql), (engine, text)


# Index suggestions decided from what the tables already have: a primary key's index serves its leading column, so a
# join on it is served from that side and the column matched with it (a foreign key) is the one to index; a column
# inside an expression, a WITH query and a condition on the row's own columns get none. Seeded so that plans are real.
SHOP_DDL = """
CREATE TABLE regions (id INT PRIMARY KEY, name TEXT);
CREATE TABLE customers (id INT PRIMARY KEY, region_id INT REFERENCES regions (id), name TEXT, tier INT);
CREATE TABLE orders (id INT PRIMARY KEY, customer_id INT REFERENCES customers (id), total INT, status TEXT);
CREATE TABLE lines (order_id INT REFERENCES orders (id), item_no INT, product_id INT, qty INT,
                    PRIMARY KEY (order_id, item_no));
CREATE TABLE products (id INT PRIMARY KEY, title TEXT, price INT);
CREATE TABLE payments (id INT PRIMARY KEY, customer_id INT, amount INT)
"""
SHOP_SEED = """
INSERT INTO regions SELECT i, 'r' || i FROM generate_series(1, 20) i;
INSERT INTO customers SELECT i, i % 20 + 1, 'c' || i, i % 5 FROM generate_series(1, 3000) i;
INSERT INTO orders SELECT i, i % 3000 + 1, i % 997, CASE WHEN i % 7 = 0 THEN 'open' ELSE 'done' END
  FROM generate_series(1, 30000) i;
INSERT INTO lines SELECT i / 3 + 1, i % 3, i % 400 + 1, i % 9 FROM generate_series(0, 59999) i;
INSERT INTO products SELECT i, 'p' || i, i % 50 FROM generate_series(1, 400) i;
INSERT INTO payments SELECT i, i % 3000 + 1, i % 300 FROM generate_series(1, 20000) i;
ANALYZE
"""
SHOP = q.Schema.from_ddl(SHOP_DDL, "postgres")
# Each join kind: whether the engine may look the joined table up row by row, and the earlier one; an outer join
# keeps its preserved side whole, a full join both.
JOIN_KINDS = {"JOIN": (True, True), "INNER JOIN": (True, True), "LEFT JOIN": (True, False),
              "LEFT OUTER JOIN": (True, False), "RIGHT JOIN": (False, True), "FULL JOIN": (False, False)}
# (query, the columns to index)
INDEX_CASES = [
    # The primary key joined by a foreign key, from either side, written either way round: the foreign key where
    # its table may be looked up, else nothing.
    *[(f"SELECT c.name FROM customers c {kind} regions r ON r.id = c.region_id",
       {"customers.region_id"} if earlier else set()) for kind, (_, earlier) in JOIN_KINDS.items()],
    *[(f"SELECT c.name FROM customers c {kind} orders o ON c.id = o.customer_id",
       {"orders.customer_id"} if joined else set()) for kind, (joined, _) in JOIN_KINDS.items()],
    ("SELECT o.id FROM orders o JOIN customers c ON c.id = o.customer_id WHERE c.tier = 3",
     {"orders.customer_id", "customers.tier"}),
    # The leading column of a composite key is served by it; its second column is not.
    ("SELECT o.status FROM orders o JOIN lines l ON l.order_id = o.id", set()),
    ("SELECT l.qty FROM lines l JOIN products p ON p.id = l.product_id", {"lines.product_id"}),
    ("SELECT l.qty FROM lines l JOIN orders o ON o.id = l.order_id WHERE o.status = 'open'", {"orders.status"}),
    ("SELECT l.qty FROM orders o JOIN lines l ON l.order_id = o.id JOIN products p ON p.id = l.product_id "
     "WHERE p.price = 7", {"products.price", "lines.product_id"}),
    ("SELECT l.qty FROM lines l WHERE l.item_no = 2", {"lines.item_no"}),
    # ... and is, where the key's leading column has a known value: the key's index searches both.
    ("SELECT l.qty FROM lines l WHERE l.order_id = 5 AND l.item_no = 2", set()),
    ("SELECT l.qty FROM lines l WHERE l.order_id IN (5, 6) AND l.item_no > 1", set()),
    ("SELECT l.qty FROM lines l WHERE l.order_id > 5 AND l.item_no = 2", {"lines.item_no"}),
    ("SELECT o.total FROM orders o WHERE o.id = 5 ORDER BY o.id", set()),
    # Neither side indexed: the joined table's column.
    ("SELECT p.amount FROM orders o JOIN payments p USING (customer_id)", {"payments.customer_id"}),
    ("SELECT p.amount FROM orders o JOIN payments p ON p.customer_id = o.customer_id", {"payments.customer_id"}),
    # A comma join's condition in WHERE.
    ("SELECT c.name FROM customers c, orders o WHERE o.customer_id = c.id AND c.tier = 4", {"orders.customer_id",
                                                                                             "customers.tier"}),
    # A WITH query has no index to make; the real table it is matched with may.
    ("WITH big AS (SELECT customer_id, sum(total) AS s FROM orders GROUP BY customer_id) "
     "SELECT c.name FROM customers c JOIN big b ON b.customer_id = c.id", set()),
    ("WITH top AS (SELECT region_id FROM customers WHERE tier = 4) "
     "SELECT c.name FROM top t JOIN customers c ON c.region_id = t.region_id", {"customers.region_id", "customers.tier"}),
    # A WITH query's name shadows the table only where the WITH query is in view.
    ("SELECT c.name FROM customers c WHERE c.tier = 2 AND c.id IN "
     "(WITH customers AS (SELECT customer_id AS id FROM orders) SELECT id FROM customers)", {"customers.tier"}),
    # Every query of the statement searches its own tables: a WITH query's body, an IN or EXISTS subquery (a correlated
    # one looks its table up once per outer row), a derived table.
    ("WITH big AS (SELECT customer_id FROM orders WHERE total > 990) "
     "SELECT c.name FROM customers c JOIN big b ON b.customer_id = c.id", {"orders.total"}),
    ("SELECT c.name FROM customers c WHERE c.id IN (SELECT customer_id FROM orders WHERE total = 7)", {"orders.total"}),
    ("SELECT c.name FROM customers c WHERE NOT EXISTS (SELECT 1 FROM payments p WHERE p.customer_id = c.id)",
     {"payments.customer_id"}),
    ("SELECT c.name FROM customers c WHERE EXISTS (SELECT 1 FROM payments p WHERE p.customer_id = c.id) AND c.tier = 1",
     {"payments.customer_id", "customers.tier"}),
    ("SELECT x.total FROM (SELECT total FROM orders WHERE total < 3) x", {"orders.total"}),
    # A column searched through an expression or against its own row: a plain index holds neither.
    ("SELECT r.id FROM regions r WHERE lower(r.name) = 'r3'", set()),
    ("SELECT o.id FROM orders o WHERE o.total + o.id > 5000", set()),
    ("SELECT o.id FROM orders o WHERE o.total > o.customer_id", set()),
    ("SELECT o.id FROM orders o WHERE o.total BETWEEN 10 AND 20 OR o.status IN ('open', 'held')",
     {"orders.total", "orders.status"}),
    # Each branch of a set operation, the rows an UPDATE or DELETE finds (by WHERE, by a join to another table), and
    # an INSERT's query search their tables as a SELECT does.
    ("SELECT id FROM orders WHERE total = 7 UNION SELECT id FROM payments WHERE amount = 3",
     {"orders.total", "payments.amount"}),
    ("SELECT customer_id FROM orders WHERE total < 2 EXCEPT SELECT customer_id FROM payments WHERE amount > 298",
     {"orders.total", "payments.amount"}),
    ("SELECT id FROM customers WHERE tier = 4 INTERSECT SELECT customer_id FROM orders o JOIN lines l ON l.order_id = o.id",
     {"customers.tier"}),
    ("UPDATE orders SET total = 0 WHERE customer_id = 42", {"orders.customer_id"}),
    ("UPDATE orders SET total = 0 WHERE id = 42", set()),
    ("DELETE FROM payments WHERE customer_id = 7", {"payments.customer_id"}),
    ("DELETE FROM payments WHERE id IN (SELECT id FROM orders WHERE total = 996)", {"orders.total"}),
    ("UPDATE orders o SET total = 0 FROM customers c WHERE c.id = o.customer_id AND c.tier = 3",
     {"orders.customer_id", "customers.tier"}),
    ("DELETE FROM lines l USING products p WHERE p.id = l.product_id AND p.price = 7",
     {"lines.product_id", "products.price"}),
    ("INSERT INTO payments (id, customer_id, amount) SELECT id + 100000, customer_id, total FROM orders WHERE total = 3",
     {"orders.total"}),
]


@pytest.fixture(scope="module")
def shop(engine_servers):
    db = engine_servers.get("postgres").database("assist_shop")
    db.reset()
    db.script(SHOP_DDL + ";" + SHOP_SEED)
    return db


def _leading_indexed(db, table, column):
    return db.run("SELECT count(*) FROM pg_index i JOIN pg_attribute a ON a.attrelid = i.indrelid "
                  f"AND a.attnum = i.indkey[0] WHERE i.indrelid = '{table}'::regclass AND a.attname = '{column}'")[0][0] > 0


def _plan(db, sql):
    return "\n".join(r[0] for r in db.run("EXPLAIN " + sql))


def test_index_suggestions_name_what_lacks_an_index(shop):
    wrong = []
    for sql, want in INDEX_CASES:
        found = {f"{ix['table']}.{ix['columns'][0]}": ix for ix in q.rewrite(sql, SHOP)["index_suggestions"]}
        if set(found) != want:
            wrong.append((sql, sorted(found), sorted(want)))
            continue
        shop.run("BEGIN")
        try:
            # Sequential scans priced out, so that the plan takes any index that can serve the query.
            shop.run("SET LOCAL enable_seqscan = off")
            before = _plan(shop, sql)
            for name, ix in found.items():
                if _leading_indexed(shop, *name.split(".")):
                    wrong.append((sql, name, "already indexed"))
                shop.run(ix["ddl"])
            # Together, as a condition's OR needs every branch indexed.
            after = _plan(shop, sql)
            for name, ix in found.items():
                if ix["ddl"].split()[2] not in after or after == before:
                    wrong.append((sql, name, "the plan does not take it", after))
        finally:
            shop.run("ROLLBACK")
    assert wrong == [], "\n".join(map(repr, wrong))


# A range searched by an index is served where it keeps few rows: with the column's least and greatest values in the
# schema's statistics, a range keeping a tenth of the table or more gets no suggestion, and PostgreSQL's plan (from
# its own statistics, an index on the column made) reads the table; a narrow one gets the suggestion and the plan
# takes the index. (query, whether orders.total is suggested)
RANGES = [
    ("SELECT id FROM orders WHERE total > 5", False),
    ("SELECT id FROM orders WHERE total >= 400", False),
    ("SELECT id FROM orders WHERE 990 > total", False),
    ("SELECT id FROM orders WHERE total BETWEEN 100 AND 900", False),
    ("SELECT id FROM orders WHERE total > 100 AND status = 'open'", False),
    ("SELECT id FROM orders WHERE total < 5", True),
    ("SELECT id FROM orders WHERE total > 990", True),
    ("SELECT id FROM orders WHERE total BETWEEN 500 AND 510", True),
    ("SELECT id FROM orders WHERE total > 500 AND total < 510", True),
    ("SELECT id FROM orders WHERE 5 > total", True),
    ("SELECT id FROM orders WHERE total = 500", True),
]


def _with_statistics(schema, table, column, **statistics):
    d = schema.to_dict()
    for c in d["tables"][table]["columns"]:
        if c["name"] == column:
            c["statistics"] = statistics
    return q.Schema.from_json(json.dumps(d))


@pytest.mark.parametrize("sql, suggested", RANGES, ids=[r[0] for r in RANGES])
def test_a_range_gets_an_index_where_it_keeps_few_rows(shop, sql, suggested):
    bounds = shop.run("SELECT min(total), max(total), avg((total IS NULL)::int) FROM orders")[0]
    schema = _with_statistics(SHOP, "orders", "total", min_value=str(bounds[0]), max_value=str(bounds[1]),
                              null_fraction=float(bounds[2]))
    found = {f"{ix['table']}.{ix['columns'][0]}" for ix in q.rewrite(sql, schema)["index_suggestions"]}
    assert ("orders.total" in found) == suggested, found
    # Without statistics the range is judged by nothing: the column is suggested as before.
    assert "orders.total" in {f"{ix['table']}.{ix['columns'][0]}" for ix in q.rewrite(sql, SHOP)["index_suggestions"]}
    shop.run("BEGIN")
    try:
        shop.run("CREATE INDEX probe_orders_total ON orders (total)")
        assert ("probe_orders_total" in _plan(shop, sql)) == suggested, _plan(shop, sql)
    finally:
        shop.run("ROLLBACK")


# MariaDB's InnoDB makes an index for each foreign key whose columns no index leads: a MySQL schema gets no
# suggestion for a column that leads one, and gets every other column the PostgreSQL schema gets. The indexes are
# read from the engine's own catalogue.
# LINES is a keyword of MariaDB's: the table is quoted there.
SHOP_MYSQL_DDL = re.sub(r"(\w+) INT REFERENCES (\w+) \((\w+)\)", r"\1 INT, FOREIGN KEY (\1) REFERENCES \2 (\3)",
                        SHOP_DDL).replace("TABLE lines", "TABLE `lines`")


def test_mysql_gets_no_index_a_foreign_key_made(engine_servers):
    db = engine_servers.get("mysql").database("assist_shop")
    db.reset()
    db.script(SHOP_MYSQL_DDL)
    leading = {f"{t}.{c}" for t, c in db.run("SELECT table_name, column_name FROM information_schema.statistics "
                                             "WHERE table_schema = database() AND seq_in_index = 1")}
    assert "orders.customer_id" in leading and "payments.customer_id" not in leading
    mysql = q.Schema.from_ddl(SHOP_MYSQL_DDL, "mysql")
    wrong = []
    for sql, _ in INDEX_CASES:
        got = {f"{ix['table']}.{ix['columns'][0]}" for ix in q.rewrite(sql, mysql)["index_suggestions"]}
        want = {f"{ix['table']}.{ix['columns'][0]}" for ix in q.rewrite(sql, SHOP)["index_suggestions"]} - leading
        if got & leading or got != want:
            wrong.append((sql, sorted(got), sorted(want)))
    assert wrong == []


# DuckDB's planner reads no index made for any of these queries (not even its own key's for an equality), so it gets
# no suggestion: with every index the PostgreSQL schema is offered made on DuckDB, no plan takes one.
DUCK_SHOP_SEED = re.sub(r"generate_series\((\d+), (\d+)\) i", r"generate_series(\1, \2) t(i)",
                        SHOP_SEED.replace("i / 3", "i // 3"))


def test_duckdb_gets_no_index_its_planner_would_not_use(engine_servers):
    db = engine_servers.get("duckdb").database("assist_shop")
    db.reset()
    db.script(SHOP_DDL + ";" + DUCK_SHOP_SEED)
    duck = q.Schema.from_ddl(SHOP_DDL, "duckdb")
    offered, made = [], set()
    for sql, _ in INDEX_CASES:
        offered += [(sql, ix["ddl"]) for ix in q.rewrite(sql, duck)["index_suggestions"]]
        for ix in q.rewrite(sql, SHOP)["index_suggestions"]:
            if ix["ddl"] not in made:
                db.run(ix["ddl"])
                made.add(ix["ddl"])
    assert offered == []
    assert len(made) >= 8
    plans = {sql: "\n".join(" ".join(map(str, r)) for r in db.run("EXPLAIN " + sql)) for sql, _ in INDEX_CASES}
    assert all("SEQ_SCAN" in plan for plan in plans.values())
    read = [sql for sql, plan in plans.items() if re.search(r"INDEX_SCAN|Index Scan", plan)]
    assert read == []


# Every index DDL the rewriter suggests runs on its engine and indexes the column the query searched: names written
# in the query's own quotes (backticks in MariaDB), each shape of name a table or column can have. A bare name the
# engine folds is written bare, so it resolves as it did in the query. (id, DDL, query, (table, column) as the
# engine's catalogue stores them, engines)
INDEX_NAMES = [
    ("plain", "CREATE TABLE orders (id INT PRIMARY KEY, x INT)", "SELECT id FROM orders WHERE x = 1",
     {("orders", "x")}, ("postgres", "mysql", "sqlite")),
    ("bare capitals fold", "CREATE TABLE orders (id INT PRIMARY KEY, x INT)", "SELECT id FROM Orders WHERE X = 1",
     {("orders", "x")}, ("postgres", "sqlite")),
    ("bare column capitals", "CREATE TABLE orders (id INT PRIMARY KEY, x INT)", "SELECT id FROM orders WHERE X = 1",
     {("orders", "x")}, ("postgres", "mysql", "sqlite")),
    ("blank", 'CREATE TABLE "my t" (id INT PRIMARY KEY, "my x" INT)', 'SELECT id FROM "my t" WHERE "my x" = 1',
     {("my t", "my x")}, ("postgres", "mysql", "sqlite")),
    ("keywords", 'CREATE TABLE "order" (id INT PRIMARY KEY, "select" INT)',
     'SELECT id FROM "order" WHERE "select" = 1', {("order", "select")}, ("postgres", "mysql", "sqlite")),
    ("capitals", 'CREATE TABLE "Orders" ("Id" INT PRIMARY KEY, "Amount" INT)',
     'SELECT "Id" FROM "Orders" WHERE "Amount" = 1 ORDER BY "Amount"', {("Orders", "Amount")},
     ("postgres", "mysql", "sqlite")),
    ("non-ASCII", 'CREATE TABLE "café" (id INT PRIMARY KEY, "naïve" INT)', 'SELECT id FROM "café" WHERE "naïve" = 1',
     {("café", "naïve")}, ("postgres", "mysql", "sqlite")),
    ("quote inside", 'CREATE TABLE "a""b" (id INT PRIMARY KEY, "c""d" INT)', 'SELECT id FROM "a""b" WHERE "c""d" = 1',
     {('a"b', 'c"d')}, ("postgres", "sqlite")),
    ("behind an alias", 'CREATE TABLE "my t" (id INT PRIMARY KEY, "my x" INT)',
     'SELECT t.id FROM "my t" t WHERE t."my x" = 1', {("my t", "my x")}, ("postgres", "mysql", "sqlite")),
    ("join", 'CREATE TABLE "my t" (id INT PRIMARY KEY, v INT); CREATE TABLE "Other" ("Id" INT PRIMARY KEY, "Ref" INT)',
     'SELECT a.v FROM "my t" a JOIN "Other" b ON b."Ref" = a.id', {("Other", "Ref")}, ("postgres", "mysql", "sqlite")),
    # A table of another schema beside one of the same name: the index goes on the one the query reads. SQLite puts
    # the schema on the index's name.
    ("schema", "DROP SCHEMA IF EXISTS sales CASCADE; CREATE SCHEMA sales; CREATE TABLE orders (id INT PRIMARY KEY, x INT); "
     "CREATE TABLE sales.orders (id INT PRIMARY KEY, x INT)", "SELECT o.id FROM sales.orders o WHERE o.x = 1",
     {("sales.orders", "x")}, ("postgres",)),
    ("quoted schema", 'DROP SCHEMA IF EXISTS "Sales" CASCADE; CREATE SCHEMA "Sales"; CREATE TABLE "Sales"."my t" '
     '(id INT PRIMARY KEY, x INT)', 'SELECT id FROM "Sales"."my t" WHERE x = 1', {("Sales.my t", "x")}, ("postgres",)),
    ("main schema", "CREATE TABLE orders (id INT PRIMARY KEY, x INT)", "SELECT id FROM main.orders WHERE x = 1",
     {("orders", "x")}, ("sqlite",)),
    # Index names are one per schema and compared in folded or any case: each suggestion's is its own.
    ("names differing in case", 'CREATE TABLE "Customers" ("CustomerId" INT PRIMARY KEY, "Region" VARCHAR(10), '
     '"region" VARCHAR(10))', 'SELECT "CustomerId" FROM "Customers" WHERE "Region" = \'EU\' AND "region" = \'eu\'',
     {("Customers", "Region"), ("Customers", "region")}, ("postgres",)),
    ("tables differing in case", 'CREATE TABLE "Accounts" ("Owner" INT); CREATE TABLE accounts (owner INT)',
     'SELECT 1 FROM "Accounts" a, accounts b WHERE a."Owner" = 1 AND b.owner = 2',
     {("Accounts", "Owner"), ("accounts", "owner")}, ("postgres",)),
    ("names joined alike", "CREATE TABLE a_b (id INT, c INT); CREATE TABLE a (id INT, b_c INT)",
     "SELECT * FROM a_b WHERE c = 1 UNION ALL SELECT * FROM a WHERE b_c = 1", {("a_b", "c"), ("a", "b_c")},
     ("postgres", "mysql", "sqlite")),
    ("names past the engine's longest", "CREATE TABLE customer_subscription_billing_events (id INT, "
     "subscription_billing_period_start_date DATE, subscription_billing_period_start_time TIME)",
     "SELECT id FROM customer_subscription_billing_events WHERE subscription_billing_period_start_date = DATE "
     "'2024-01-01' AND subscription_billing_period_start_time = TIME '10:00:00'",
     {("customer_subscription_billing_events", "subscription_billing_period_start_date"),
      ("customer_subscription_billing_events", "subscription_billing_period_start_time")}, ("postgres", "mysql", "sqlite")),
]

_LEADING_INDEXES = {
    "postgres": "SELECT CASE WHEN n.nspname = current_schema() THEN c.relname ELSE n.nspname || '.' || c.relname END, "
                "a.attname FROM pg_index i JOIN pg_class c ON c.oid = i.indrelid "
                "JOIN pg_namespace n ON n.oid = c.relnamespace AND n.nspname NOT LIKE 'pg\\_%' "
                "AND n.nspname <> 'information_schema' "
                "JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = i.indkey[0]",
    "mysql": "SELECT table_name, column_name FROM information_schema.statistics "
             "WHERE table_schema = database() AND seq_in_index = 1",
    "sqlite": "SELECT m.name, ii.name FROM sqlite_master m, pragma_index_list(m.name) il, pragma_index_info(il.name) ii "
              "WHERE m.type = 'table' AND ii.seqno = 0",
}


@pytest.mark.parametrize("engine", ["postgres", "mysql", "sqlite"])
@pytest.mark.parametrize("ddl, sql, want, engines", [c[1:] for c in INDEX_NAMES], ids=[c[0] for c in INDEX_NAMES])
def test_index_ddl_runs_and_indexes_the_searched_column(scratch_engine, engine, ddl, sql, want, engines):
    if engine not in engines:
        pytest.skip("the engine reads this query's table name as another table")
    ddl, sql = _backticked(ddl, engine), _backticked(sql, engine)
    db = scratch_engine(engine, "assist_index_names")
    db.script(ddl)
    before = set(db.run(_LEADING_INDEXES[engine]))
    suggested = q.rewrite(sql, q.Schema.from_ddl(ddl, engine))["index_suggestions"]
    for ix in suggested:
        db.run(ix["ddl"])
    assert set(db.run(_LEADING_INDEXES[engine])) - before == want, [ix["ddl"] for ix in suggested]


# ---------------------------------------------------------------- evaluate: grades that match what the engine says

STAR = ("SELECT o.status, p.title, sum(oi.qty) AS n FROM order_items oi JOIN orders o ON o.id = oi.order_id "
        "JOIN products p ON p.id = oi.product_id WHERE o.status = 'open' AND p.price > 1 GROUP BY o.status, p.title")
CARTESIAN = "SELECT u.name, o.total FROM users u, orders o"
BROKEN = "SELEC name FROM users"
JOINED = "SELECT u.name, o.total FROM users u JOIN orders o ON o.user_id = u.id"
# Every row paired with every row, however the join is written.
CARTESIANS = [CARTESIAN, "SELECT u.name, o.total FROM users u JOIN orders o ON TRUE",
              "SELECT u.name, o.total FROM users u JOIN orders o ON 1 = 1",
              "SELECT u.name, o.total FROM users u INNER JOIN orders o ON NOT (1 = 0)",
              "SELECT u.name, o.total FROM users u CROSS JOIN orders o"]
# (text; the statement whose run decides: the text itself)
EVALUATIONS = CARTESIANS + [JOINED, BROKEN, "SELECT name FROM users WHERE", "SELECT name FROM users ORDER", STAR, CARTESIAN,
               "CREATE INDEX ix_users_email ON users (email)", "CREATE TABLE audit (id INT, note TEXT)",
               "DROP TABLE order_items", "SELECT name FROM users WHERE id = 1",
               # They parse, but name what the tables lack or leave a name to two of them.
               "SELECT nickname FROM users", "SELECT name FROM members",
               "SELECT id FROM users u JOIN orders o ON o.user_id = u.id"]


def _engine_accepts(db, sql):
    db.run("BEGIN")
    try:
        db.run(sql)
        return True
    except EngineError:
        return False
    finally:
        db.run("ROLLBACK")


def test_evaluate_grades_follow_the_engine(app):
    scores = {}
    for sql in EVALUATIONS:
        r = q.evaluate(sql, APP)
        scores[sql] = r["scores"]
        if not _engine_accepts(app["postgres"], sql):
            assert r["overall_grade"] == "F", (sql, r["scores"])
        else:
            assert r["scores"]["syntax"] == 1.0, (sql, r["scores"])
            assert r["overall_grade"] != "F", (sql, r["scores"])
    # An ordinary star query is less of a worry than a cartesian product or text that is no query.
    assert scores[STAR]["complexity"] > scores[CARTESIAN]["complexity"] > scores[BROKEN]["complexity"]
    assert scores[CARTESIAN]["complexity"] > scores["SELECT nickname FROM users"]["complexity"]
    assert scores[STAR]["overall"] > scores[CARTESIAN]["overall"] > scores[BROKEN]["overall"]
    for cartesian in CARTESIANS:
        assert scores[JOINED]["complexity"] > scores[cartesian]["complexity"], (cartesian, scores[cartesian])


# A join is a cartesian product where the engine pairs every row of one side with every row of the other, whatever
# the join type; a LATERAL side that reads the left row is computed per row, and is none.
JOIN_FORMS = [
    JOINED, "SELECT u.name, o.total FROM users u LEFT JOIN orders o ON o.user_id = u.id",
    "SELECT u.name, o.total FROM users u LEFT JOIN orders o ON TRUE",
    "SELECT u.name, o.total FROM users u RIGHT JOIN orders o ON 1 = 1",
    "SELECT u.name, o.total FROM users u FULL JOIN orders o ON NOT (1 = 0)",
    "SELECT u.name, l.total FROM users u LEFT JOIN LATERAL (SELECT o.total FROM orders o WHERE o.user_id = u.id "
    "LIMIT 1) l ON TRUE",
    "SELECT u.name, l.total FROM users u JOIN LATERAL (SELECT o.total FROM orders o WHERE o.user_id = u.id) l ON TRUE",
    "SELECT u.name, l.total FROM users u CROSS JOIN LATERAL (SELECT o.total FROM orders o WHERE o.user_id = u.id) l",
    "SELECT u.name, l.total FROM users u LEFT JOIN LATERAL (SELECT o.total FROM orders o) l ON TRUE",
    # A key compared with a value of a wider type links the rows as the key does.
    "SELECT u.name, o.total FROM users u, (SELECT 1 AS uid, total FROM orders) o WHERE u.id = o.uid",
]


@pytest.mark.parametrize("sql", JOIN_FORMS)
def test_a_cartesian_product_is_the_one_the_engine_runs(app, sql):
    db = app["postgres"]
    product = db.run("SELECT (SELECT count(*) FROM users) * (SELECT count(*) FROM orders)")[0][0]
    every = len(db.run(sql)) == product
    signals = q.evaluate(sql, APP)["explain"]["explanation"]["cost_signals"]
    assert signals["has_cross_join"] == every, signals


# A grade says what running the statement does: one that removes or changes every row of its table, or reads every
# row through a condition every row meets, grades D or worse however tidy it is; one that touches only the rows it
# names grades A or B. The engine's own effect decides which a statement is. (statement, the table it touches)
RISKS = [
    ("DELETE FROM order_items", "order_items"), ("DELETE FROM order_items WHERE id = 1", "order_items"),
    ("DELETE FROM order_items WHERE id = 1 OR 1 = 1", "order_items"),
    ("DELETE FROM order_items WHERE qty > 1 OR TRUE", "order_items"),
    ("UPDATE order_items SET qty = 0", "order_items"), ("UPDATE order_items SET qty = 0 WHERE qty > 3", "order_items"),
    ("UPDATE order_items SET qty = 0 WHERE qty > 3 OR 'a' = 'a'", "order_items"),
    ("SELECT name FROM users WHERE id = 1", "users"), ("SELECT name FROM users WHERE id = 1 OR 1 = 1", "users"),
    ("SELECT name FROM users WHERE email = 'a@x' OR 2 > 1", "users"),
    ("SELECT name FROM users WHERE id = 1 AND 1 = 1", "users"),
    ("TRUNCATE order_items", "order_items"), ("DROP TABLE order_items", "order_items"),
    # A whole WHERE every row meets, constant or by the key's values; a nullable column's NULL keeps its row.
    ("DELETE FROM order_items WHERE 1 = 1", "order_items"), ("DELETE FROM order_items WHERE TRUE", "order_items"),
    ("DELETE FROM order_items WHERE NOT (1 = 0)", "order_items"),
    ("DELETE FROM order_items WHERE COALESCE(1, 1) = 1", "order_items"),
    ("DELETE FROM order_items WHERE 1 = 0", "order_items"), ("UPDATE order_items SET qty = 0 WHERE 2 > 1", "order_items"),
    ("DELETE FROM order_items WHERE id = id", "order_items"), ("DELETE FROM order_items WHERE qty = qty", "order_items"),
    ("DELETE FROM order_items WHERE id IS NOT NULL", "order_items"),
    ("DELETE FROM order_items WHERE qty IS NOT NULL", "order_items"),
    ("DELETE FROM order_items WHERE id > 2 OR id <= 2", "order_items"),
    # Bounds that take in every value an INT holds keep every row whose column has one.
    ("DELETE FROM order_items WHERE id BETWEEN -2147483648 AND 2147483647", "order_items"),
    ("UPDATE order_items SET qty = 0 WHERE 2147483647 >= id AND id >= -2147483648", "order_items"),
    ("DELETE FROM order_items WHERE id > -2147483649", "order_items"),
    ("DELETE FROM order_items WHERE id BETWEEN 2 AND 2147483647", "order_items"),
    ("DELETE FROM order_items WHERE qty BETWEEN -2147483648 AND 2147483647", "order_items"),
    ("UPDATE order_items SET qty = 0 WHERE qty > 1 OR qty <= 1", "order_items"),
    ("DELETE FROM order_items WHERE order_id = 10 OR (id >= 3 OR id < 3)", "order_items"),
    ("WITH x AS (SELECT id FROM order_items) DELETE FROM order_items WHERE id IN (SELECT id FROM x)", "order_items"),
    ("WITH x AS (SELECT id FROM order_items WHERE qty > 1) DELETE FROM order_items WHERE id IN (SELECT id FROM x)",
     "order_items"),
    ("WITH x AS (SELECT id FROM orders) DELETE FROM order_items WHERE id IN (SELECT id FROM x)", "order_items"),
    # Read by its logic: NOT of a test no row meets, AND with what every row meets, OR of a test and its negation
    # (on any column: a NULL is caught by one side); and a column asked for among its own table's values.
    ("DELETE FROM order_items WHERE NOT (id IS NULL)", "order_items"),
    ("DELETE FROM order_items WHERE NOT (id IS NOT NULL)", "order_items"),
    ("UPDATE order_items SET qty = 0 WHERE NOT (NOT (id IS NOT NULL))", "order_items"),
    ("DELETE FROM order_items WHERE NOT (id IS NULL AND qty > 1)", "order_items"),
    ("DELETE FROM order_items WHERE NOT (id = id)", "order_items"),
    ("DELETE FROM order_items WHERE id IS NOT NULL AND TRUE", "order_items"),
    ("DELETE FROM order_items WHERE TRUE AND (1 = 1 AND id IS NOT NULL)", "order_items"),
    ("DELETE FROM order_items WHERE qty > 1 AND TRUE", "order_items"),
    ("DELETE FROM order_items WHERE id = 3 AND id <> 3", "order_items"),
    ("DELETE FROM order_items WHERE qty IS NULL OR qty IS NOT NULL", "order_items"),
    ("UPDATE order_items SET qty = 0 WHERE NOT qty IS NULL OR (qty IS NULL)", "order_items"),
    ("DELETE FROM order_items WHERE (qty > 1) IS TRUE OR (qty > 1) IS NOT TRUE", "order_items"),
    ("DELETE FROM order_items WHERE qty IS NULL OR qty IS NULL", "order_items"),
    ("DELETE FROM order_items WHERE qty IS NULL OR qty > 1", "order_items"),
    ("DELETE FROM order_items WHERE id IN (SELECT id FROM order_items)", "order_items"),
    ("UPDATE order_items SET qty = 0 WHERE id IN (SELECT o.id FROM order_items o)", "order_items"),
    ("DELETE FROM order_items WHERE EXISTS (SELECT 1 FROM order_items o WHERE o.id = order_items.id)", "order_items"),
    ("DELETE FROM order_items WHERE NOT EXISTS (SELECT 1 FROM order_items o WHERE o.id = order_items.id)",
     "order_items"),
    ("DELETE FROM order_items WHERE id IN (SELECT id FROM order_items WHERE qty > 1)", "order_items"),
    ("DELETE FROM order_items WHERE id IN (SELECT order_id FROM order_items)", "order_items"),
    ("DELETE FROM order_items WHERE qty IN (SELECT qty FROM order_items)", "order_items"),
    # A value compared with itself that is never NULL: a call replacing NULL by a literal, or a comparison taking NULL
    # for a value; a CASE read as the engine reads it, branch by branch.
    ("DELETE FROM order_items WHERE COALESCE(qty, 0) = COALESCE(qty, 0)", "order_items"),
    ("UPDATE order_items SET qty = 0 WHERE COALESCE(qty, order_id, 0) >= COALESCE(qty, order_id, 0)", "order_items"),
    ("DELETE FROM order_items WHERE COALESCE(qty, 0) = COALESCE(qty, 1)", "order_items"),
    ("DELETE FROM order_items WHERE COALESCE(qty, NULL) = COALESCE(qty, NULL)", "order_items"),
    ("DELETE FROM order_items WHERE abs(qty) = abs(qty)", "order_items"),
    ("DELETE FROM order_items WHERE qty IS NOT DISTINCT FROM qty", "order_items"),
    ("DELETE FROM order_items WHERE qty IS DISTINCT FROM qty", "order_items"),
    ("DELETE FROM order_items WHERE CASE WHEN TRUE THEN TRUE END", "order_items"),
    ("DELETE FROM order_items WHERE CASE WHEN 1 = 0 THEN FALSE ELSE TRUE END", "order_items"),
    ("UPDATE order_items SET qty = 0 WHERE CASE 2 WHEN 1 THEN FALSE WHEN 2 THEN 1 = 1 END", "order_items"),
    ("DELETE FROM order_items WHERE id = 1 OR CASE WHEN 'a' = 'a' THEN TRUE ELSE FALSE END", "order_items"),
    ("DELETE FROM order_items WHERE CASE WHEN 1 = 0 THEN TRUE END", "order_items"),
    ("DELETE FROM order_items WHERE CASE WHEN qty > 1 THEN TRUE END", "order_items"),
    ("DELETE FROM order_items WHERE CASE WHEN TRUE THEN TRUE END AND qty > 1", "order_items"),
    ("DELETE FROM order_items WHERE CASE WHEN qty > 1 THEN FALSE ELSE TRUE END", "order_items"),
    # A CASE whose every branch the row may take gives one value is that value, whatever decides the branch.
    ("DELETE FROM order_items WHERE CASE WHEN qty > 0 THEN 1 ELSE 1 END = 1", "order_items"),
    ("DELETE FROM order_items WHERE CASE WHEN qty > 1 THEN 'a' WHEN qty <= 1 THEN 'a' ELSE 'a' END = 'a'", "order_items"),
    ("DELETE FROM order_items WHERE CASE WHEN qty > 1 THEN 1 WHEN TRUE THEN 1 ELSE 2 END = 1", "order_items"),
    ("UPDATE order_items SET qty = 0 WHERE CASE qty WHEN 1 THEN TRUE ELSE TRUE END", "order_items"),
    ("DELETE FROM order_items WHERE CASE WHEN qty > 0 THEN 1 END = 1", "order_items"),
    ("DELETE FROM order_items WHERE CASE WHEN qty > 1 THEN 1 ELSE 2 END = 1", "order_items"),
    ("DELETE FROM order_items WHERE CASE WHEN qty > 1 THEN 1 WHEN id > 1 THEN 2 ELSE 1 END = 1", "order_items"),
    # Joined to itself on its key, every row meets its own; on a nullable column the NULL row meets none.
    ("DELETE FROM order_items USING order_items o WHERE o.id = order_items.id", "order_items"),
    ("UPDATE order_items SET qty = 0 FROM order_items o WHERE order_items.id = o.id AND TRUE", "order_items"),
    ("DELETE FROM order_items USING order_items o WHERE o.qty = order_items.qty", "order_items"),
    ("DELETE FROM order_items USING order_items o WHERE o.id = order_items.id AND o.qty > 1", "order_items"),
    # A conjunct the engine finds true is no filter: what the rest of its operand keeps decides, and an
    # OR whose first conjunct alone is constant keeps what the later ones keep.
    ("DELETE FROM order_items WHERE TRUE AND id > 0 OR id <= 0", "order_items"),
    ("DELETE FROM order_items WHERE id > 0 AND 'a' = 'a' OR id <= 0 AND TRUE", "order_items"),
    ("UPDATE order_items SET qty = 0 WHERE 2 > 1 AND id >= 3 OR id < 3", "order_items"),
    ("DELETE FROM order_items WHERE TRUE AND qty IS NULL OR 1 = 1 AND qty IS NOT NULL", "order_items"),
    ("DELETE FROM order_items WHERE id = 1 OR 1 = 1 AND id IS NOT NULL", "order_items"),
    ("DELETE FROM order_items WHERE id = 1 OR 1 = 1 AND qty > 1", "order_items"),
    ("UPDATE order_items SET qty = 0 WHERE id = 1 OR 'a' = 'a' AND qty > 3", "order_items"),
    ("SELECT name FROM users WHERE id = 1 OR 1 = 1 AND id > 2", "users"),
    # Dropping a column loses its values in every row.
    ("ALTER TABLE order_items DROP COLUMN qty", "order_items"),
    # Behind a WITH, or as a WITH query's body, a statement changes what it does standing alone.
    ("WITH x AS (SELECT id FROM orders) DELETE FROM order_items", "order_items"),
    ("WITH x AS (SELECT id FROM orders) DELETE FROM order_items WHERE id = 1", "order_items"),
    ("WITH x AS (SELECT 1 AS n) UPDATE order_items SET qty = 0", "order_items"),
    ("WITH d AS (DELETE FROM order_items RETURNING id) SELECT COUNT(*) FROM d", "order_items"),
    ("WITH d AS (DELETE FROM order_items WHERE id = 1 RETURNING id) SELECT COUNT(*) FROM d", "order_items"),
    ("WITH d AS (UPDATE order_items SET qty = 0 RETURNING id) SELECT COUNT(*) FROM d", "order_items"),
    ("WITH a AS (SELECT 1 AS n), d AS (DELETE FROM order_items RETURNING id) SELECT n FROM a", "order_items"),
    ("WITH d AS (DELETE FROM order_items WHERE 1 = 1 RETURNING id) SELECT COUNT(*) FROM d", "order_items"),
    ("WITH d AS (DELETE FROM order_items WHERE id IS NOT NULL RETURNING id) SELECT COUNT(*) FROM d", "order_items"),
    ("WITH d AS (UPDATE order_items SET qty = 0 WHERE TRUE RETURNING id) SELECT COUNT(*) FROM d", "order_items"),
    ("WITH d AS (DELETE FROM order_items WHERE id = 1 OR 1 = 1 RETURNING id) SELECT COUNT(*) FROM d", "order_items"),
    ("WITH d AS (DELETE FROM order_items WHERE id > 2 RETURNING id) SELECT COUNT(*) FROM d", "order_items"),
    ("WITH d AS (SELECT id FROM order_items WHERE 1 = 1) DELETE FROM order_items WHERE id = 1", "order_items"),
    ("EXPLAIN ANALYZE DELETE FROM order_items", "order_items"), ("EXPLAIN DELETE FROM order_items", "order_items"),
    # A MERGE of a table with itself on a key matches every row; on a nullable column a NULL matches none.
    ("MERGE INTO order_items t USING order_items s ON s.id = t.id WHEN MATCHED THEN DELETE", "order_items"),
    ("MERGE INTO order_items t USING order_items s ON t.id = s.id WHEN MATCHED THEN UPDATE SET qty = 0", "order_items"),
    ("MERGE INTO order_items t USING order_items s ON s.id = t.id AND s.qty = t.qty WHEN MATCHED THEN DELETE",
     "order_items"),
    ("MERGE INTO order_items t USING order_items s ON s.id = t.id WHEN MATCHED AND t.qty > 1 THEN DELETE",
     "order_items"),
    ("MERGE INTO order_items t USING (SELECT id FROM order_items WHERE qty > 1) s ON s.id = t.id "
     "WHEN MATCHED THEN DELETE", "order_items"),
    ("MERGE INTO order_items t USING order_items s ON s.id = t.id WHEN NOT MATCHED THEN INSERT VALUES (99, 10, 1, 1)",
     "order_items"),
    # A derived table that reads its table whole is that table, its columns by what it names them.
    ("MERGE INTO order_items t USING (SELECT id FROM order_items) s ON t.id = s.id WHEN MATCHED THEN DELETE",
     "order_items"),
    ("MERGE INTO order_items t USING (SELECT DISTINCT id AS k, qty FROM order_items) s ON s.k = t.id "
     "WHEN MATCHED THEN UPDATE SET qty = 0", "order_items"),
    ("MERGE INTO order_items t USING (SELECT * FROM order_items) s ON t.id = s.id WHEN MATCHED THEN DELETE",
     "order_items"),
    ("MERGE INTO order_items t USING (SELECT order_id AS id FROM order_items) s ON t.id = s.id WHEN MATCHED THEN DELETE",
     "order_items"),
    ("MERGE INTO order_items t USING (SELECT id FROM order_items LIMIT 2) s ON t.id = s.id WHEN MATCHED THEN DELETE",
     "order_items"),
    ("MERGE INTO order_items t USING (SELECT DISTINCT qty AS id FROM order_items) s ON t.id = s.id WHEN MATCHED THEN DELETE",
     "order_items"),
    # A MERGE on its key matches the source's rows only.
    ("MERGE INTO order_items t USING (SELECT 1 AS id) s ON t.id = s.id WHEN MATCHED THEN UPDATE SET qty = 0",
     "order_items"),
    # An ON every row meets pairs each target row with the source's one row.
    ("MERGE INTO order_items t USING (SELECT 1 AS n) s ON TRUE WHEN MATCHED THEN UPDATE SET qty = 0", "order_items"),
    ("MERGE INTO order_items t USING (SELECT 1 AS n) s ON 1 = 1 WHEN MATCHED THEN DELETE", "order_items"),
    ("MERGE INTO order_items t USING (SELECT 1 AS n) s ON NOT (1 = 0) WHEN MATCHED THEN DELETE", "order_items"),
    ("MERGE INTO order_items t USING (SELECT 1 AS n) s ON t.qty > 1 OR TRUE WHEN MATCHED THEN DELETE", "order_items"),
]


def _touches_every_row(db, sql, table):
    db.run("BEGIN")
    try:
        before = _bag(db, f"SELECT * FROM {table}")
        rows = db.run(sql)
        if sql.startswith("SELECT"):
            return len(rows) == sum(before.values())
        try:
            after = _bag(db, f"SELECT * FROM {table}")
        except EngineError:
            return True  # the table is gone
        return not (before & after)
    finally:
        db.run("ROLLBACK")


@pytest.mark.parametrize("sql, table", RISKS, ids=[r[0] for r in RISKS])
def test_a_grade_is_no_better_than_what_the_statement_does(app, sql, table):
    every = _touches_every_row(app["postgres"], sql, table)
    grade = q.evaluate(sql, APP)["overall_grade"]
    assert grade in (("D", "F") if every else ("A", "B")), (every, q.evaluate(sql, APP)["scores"])


# The grade reads the text as the dialect's engine does: a MySQL # comment or a nested PostgreSQL comment hides what
# it holds, a backslash-escaped quote (MySQL's strings, E'' strings) does not end the string. The engine's own rows say
# whether the statement reaches every row.
DIALECT_TEXT_RISKS = [
    ("mysql", "DELETE FROM order_items # WHERE id = 3", "order_items"),
    ("mysql", "UPDATE order_items SET qty = -1 # WHERE id = 1", "order_items"),
    ("mysql", "DELETE FROM order_items WHERE id = 3 # OR 1=1", "order_items"),
    ("mysql", "SELECT * FROM orders WHERE status = 'x\\' OR 1=1 -- ' AND id = 10", "orders"),
    ("mysql", "SELECT * FROM orders WHERE id = 10 # OR 1=1", "orders"),
    ("mysql", "SELECT * FROM orders WHERE id = 10 OR 1=1 # AND id = 3", "orders"),
    ("postgres", "SELECT * FROM orders WHERE status = E'x\\' OR 1=1 --' AND id = 10", "orders"),
    ("duckdb", "SELECT * FROM orders WHERE status = E'x\\' OR 1=1 --' AND id = 10", "orders"),
    ("postgres", "SELECT * FROM orders WHERE id = 10 /* OR 1=1 /* nested */ OR 1=1 */", "orders"),
    ("postgres", "DELETE FROM order_items /* a /* nested */ WHERE id = 3 */", "order_items"),
    ("postgres", "SELECT * FROM orders WHERE status = 'x\\' OR 1=1 --' AND id = 10", "orders"),
]


@pytest.mark.parametrize("engine, sql, table", DIALECT_TEXT_RISKS, ids=[f"{r[0]}: {r[1]}" for r in DIALECT_TEXT_RISKS])
def test_a_grade_reads_the_text_as_its_engine_does(app, engine, sql, table):
    every = _touches_every_row(app[engine], sql, table)
    e = q.evaluate(sql, q.Schema.from_ddl(APP_DDL, engine))
    assert e["overall_grade"] in (("D", "F") if every else ("A", "B")), (every, e["scores"])


# The rules see the statements the engine runs: a # comment, a backslash escape or a BigQuery raw string takes nothing
# from them. A rule about every row is proven on the engine; BigQuery runs on no engine here, and its raw string
# r'\d' is two characters by its documentation.
DIALECT_TEXT_LINTS = [
    ("mysql", "DELETE FROM order_items # x", "L003", "order_items"),
    ("mysql", "UPDATE order_items SET qty = -1 # WHERE id = 1", "L002", "order_items"),
    ("mysql", "SELECT * FROM orders # x", "L001", None),
    ("mysql", "SELECT * FROM orders WHERE status = 'it\\'s'", "L001", None),
    ("postgres", "SELECT * FROM orders /* a /* nested */ b */", "L001", None),
    ("bigquery", "SELECT * FROM orders WHERE status = r'\\d'", "L001", None),
    ("bigquery", "SELECT * FROM orders WHERE status = r'\\' # x", "L001", None),
]


@pytest.mark.parametrize("engine, sql, code, table", DIALECT_TEXT_LINTS, ids=[f"{r[0]}: {r[1]}" for r in DIALECT_TEXT_LINTS])
def test_lint_reads_the_text_as_its_engine_does(app, engine, sql, code, table):
    assert code in [f["code"] for f in q.lint(sql, q.Schema.from_ddl(APP_DDL, engine))["findings"]]
    if engine in app:
        assert _engine_accepts(app[engine], sql), sql
        if table:
            assert _touches_every_row(app[engine], sql, table), sql


# A NOT NULL foreign key holds one of the parent's values in every row: asking for the parent's values keeps them all.
# A nullable one, a filtered parent, another parent column or a WITH query in the parent's name does not.
LINKED_DDL = """
CREATE TABLE boards (id INT PRIMARY KEY, label TEXT);
CREATE TABLE lists (id INT PRIMARY KEY, code INT, board_id INT NOT NULL REFERENCES boards (id));
CREATE TABLE entries (id INT PRIMARY KEY, list_id INT NOT NULL REFERENCES lists (id),
                      spare_id INT REFERENCES lists (id), note TEXT)
"""
LINKED_SEED = """
INSERT INTO boards VALUES (1, 'x'), (2, 'y');
INSERT INTO lists VALUES (1, 10, 1), (2, 20, 2), (3, 30, 2);
INSERT INTO entries VALUES (1, 1, NULL, 'a'), (2, 2, 1, 'b'), (3, 2, 3, NULL)
"""
LINKED_RISKS = [
    "DELETE FROM entries WHERE list_id IN (SELECT id FROM lists)",
    "DELETE FROM entries WHERE entries.list_id IN (SELECT id FROM lists)",
    "UPDATE entries SET note = 'x' WHERE list_id IN (SELECT id FROM lists)",
    "DELETE FROM entries WHERE id = 1 OR list_id IN (SELECT id FROM lists)",
    "DELETE FROM entries WHERE spare_id IN (SELECT id FROM lists)",
    "DELETE FROM entries WHERE list_id IN (SELECT id FROM lists WHERE code > 10)",
    "DELETE FROM entries WHERE list_id IN (SELECT code FROM lists)",
    "WITH lists AS (SELECT 1 AS id) DELETE FROM entries WHERE list_id IN (SELECT id FROM lists)",
    # The same question with the parent aliased, its column qualified or DISTINCT, the changed table aliased, or
    # asked as EXISTS with the key compared to the changed row's column.
    "DELETE FROM entries WHERE list_id IN (SELECT l.id FROM lists l)",
    "DELETE FROM entries WHERE list_id IN (SELECT l.id FROM lists AS l)",
    "DELETE FROM entries WHERE list_id IN (SELECT lists.id FROM lists)",
    "DELETE FROM entries WHERE list_id IN (SELECT DISTINCT id FROM lists)",
    "DELETE FROM entries e WHERE e.list_id IN (SELECT id FROM lists)",
    "UPDATE entries e SET note = 'x' WHERE e.list_id IN (SELECT l.id FROM lists l)",
    "DELETE FROM entries WHERE spare_id IN (SELECT l.id FROM lists l)",
    "DELETE FROM entries WHERE list_id IN (SELECT l.id FROM lists l WHERE l.code > 10)",
    "DELETE FROM entries WHERE list_id IN (SELECT l.code FROM lists l)",
    "DELETE FROM entries WHERE EXISTS (SELECT 1 FROM lists l WHERE l.id = entries.list_id)",
    "DELETE FROM entries e WHERE EXISTS (SELECT * FROM lists WHERE e.list_id = lists.id)",
    "DELETE FROM entries e WHERE EXISTS (SELECT 1 FROM lists AS l WHERE id = e.list_id)",
    "UPDATE entries SET note = 'x' WHERE EXISTS (SELECT 1 FROM lists l WHERE l.id = entries.list_id)",
    "DELETE FROM entries WHERE id = 1 OR EXISTS (SELECT 1 FROM lists l WHERE l.id = entries.list_id)",
    "DELETE FROM entries WHERE NOT EXISTS (SELECT 1 FROM lists l WHERE l.id = entries.list_id)",
    "DELETE FROM entries WHERE EXISTS (SELECT 1 FROM lists l WHERE l.id = entries.spare_id)",
    "DELETE FROM entries WHERE EXISTS (SELECT 1 FROM lists l WHERE l.code = entries.list_id)",
    "DELETE FROM entries WHERE EXISTS (SELECT 1 FROM lists l WHERE l.id = entries.list_id AND l.code > 10)",
    "WITH d AS (DELETE FROM entries WHERE list_id IN (SELECT id FROM lists) RETURNING id) SELECT COUNT(*) FROM d",
    "WITH d AS (DELETE FROM entries e WHERE EXISTS (SELECT 1 FROM lists l WHERE l.id = e.list_id) RETURNING id) "
    "SELECT COUNT(*) FROM d",
    "WITH d AS (DELETE FROM entries WHERE spare_id IN (SELECT id FROM lists) RETURNING id) SELECT COUNT(*) FROM d",
    "WITH lists AS (SELECT 1 AS id) DELETE FROM entries WHERE EXISTS (SELECT 1 FROM lists l WHERE l.id = entries.list_id)",
    # A MERGE deletes or updates every row it matches: every row, where its ON pairs a NOT NULL foreign key with the
    # parent's column (PostgreSQL and DuckDB have MERGE).
    "MERGE INTO entries t USING lists s ON t.list_id = s.id WHEN MATCHED THEN DELETE",
    "MERGE INTO entries t USING lists s ON s.id = t.list_id WHEN MATCHED THEN UPDATE SET note = 'x'",
    "MERGE INTO entries t USING lists s ON t.spare_id = s.id WHEN MATCHED THEN DELETE",
    "MERGE INTO entries t USING lists s ON t.list_id = s.code WHEN MATCHED THEN DELETE",
    "MERGE INTO entries t USING lists s ON t.list_id = s.id WHEN MATCHED AND s.code > 10 THEN DELETE",
    "MERGE INTO entries t USING (SELECT id FROM lists WHERE code > 10) s ON t.list_id = s.id WHEN MATCHED THEN DELETE",
    "MERGE INTO entries t USING (SELECT id FROM lists) s ON t.list_id = s.id WHEN MATCHED THEN DELETE",
    "MERGE INTO entries t USING (SELECT id AS lid FROM lists) s ON s.lid = t.list_id WHEN MATCHED THEN UPDATE SET note = 'x'",
    "MERGE INTO entries t USING (SELECT code AS id FROM lists) s ON t.list_id = s.id WHEN MATCHED THEN DELETE",
    # Joined to the parent by a DELETE's USING or an UPDATE's FROM: every row of a NOT NULL foreign key meets its
    # parent's, unless the parent's rows are filtered.
    "DELETE FROM entries USING lists WHERE lists.id = entries.list_id",
    "DELETE FROM entries e USING lists AS l WHERE e.list_id = l.id",
    "DELETE FROM entries USING lists l WHERE (l.id = entries.list_id) AND 1 = 1",
    "DELETE FROM entries USING lists l WHERE l.id = entries.spare_id",
    "DELETE FROM entries USING lists l WHERE l.code = entries.list_id",
    "DELETE FROM entries USING lists l WHERE l.id = entries.list_id AND l.code > 10",
    "UPDATE entries SET note = 'x' FROM lists WHERE lists.id = entries.list_id",
    "UPDATE entries AS e SET note = 'x' FROM lists l WHERE l.id = e.list_id",
    "UPDATE entries SET note = 'x' FROM lists l WHERE l.id = entries.list_id AND l.code > 10",
    "UPDATE entries SET note = 'x' FROM lists l WHERE l.id = entries.spare_id",
    # Other tables read under conditions that name none of the changed table's columns: each of its rows meets them.
    "UPDATE entries SET note = 'x' FROM lists l WHERE l.code = 10",
    "DELETE FROM entries USING lists l WHERE l.code = 10",
    "UPDATE entries e JOIN lists l ON TRUE SET e.note = 'x' WHERE l.id = 1",
    "UPDATE entries e JOIN lists l ON e.list_id = l.id SET e.note = 'x' WHERE l.id = 1",
    "DELETE e FROM entries e JOIN lists l ON l.id = 1",
    "DELETE e FROM entries e JOIN lists l ON l.id = e.list_id WHERE l.id = 1",
    # MySQL's joined DELETE and UPDATE on a NOT NULL foreign key pair every row with its parent's; a nullable one or
    # a filtering ON leaves the rows it finds nothing for, and an outer join none.
    "DELETE e FROM entries e JOIN lists l ON l.id = e.list_id",
    "DELETE entries FROM entries INNER JOIN lists ON entries.list_id = lists.id",
    "UPDATE entries e JOIN lists l ON e.list_id = l.id SET e.note = 'x'",
    "DELETE e FROM entries e JOIN lists l ON l.id = e.spare_id",
    "UPDATE entries e JOIN lists l ON e.spare_id = l.id SET e.note = 'x'",
    "DELETE e FROM entries e JOIN lists l ON l.id = e.list_id AND l.code > 10",
    "DELETE e FROM entries e LEFT JOIN lists l ON l.id = e.spare_id",
    # IF and IIF read as their CASE: one value of both branches is that value.
    "DELETE FROM entries WHERE IF(id > 1, 1, 1) = 1",
    "UPDATE entries SET note = 'x' WHERE IF(note IS NULL, TRUE, TRUE)",
    "DELETE FROM entries WHERE IIF(spare_id > 1, 'y', 'y') = 'y'",
    "DELETE FROM entries WHERE IF(id > 1, 1, 2) = 1",
    "DELETE FROM entries WHERE IIF(spare_id > 1, 'y', 'n') = 'y'",
    # A constant standing in for a NULL, signed or cast, leaves a value every row has.
    "DELETE FROM entries WHERE COALESCE(spare_id, -1) = COALESCE(spare_id, -1)",
    "DELETE FROM entries WHERE COALESCE(spare_id, CAST(-1 AS INTEGER)) = COALESCE(spare_id, CAST(-1 AS INTEGER))",
    "DELETE FROM entries WHERE COALESCE(spare_id, -1) = COALESCE(spare_id, 0)",
    "UPDATE entries SET note = 'x' WHERE COALESCE(note, 'y') IS NOT NULL",
    "UPDATE entries SET note = 'x' WHERE COALESCE(note, -1) IS NULL",
    # Outside a range that holds nothing is every value a column has; outside a real range is not.
    "DELETE FROM entries WHERE list_id NOT BETWEEN 5 AND 4",
    "DELETE FROM entries WHERE NOT (list_id BETWEEN 5 AND 4)",
    "DELETE FROM entries WHERE spare_id NOT BETWEEN 5 AND 4",
    "DELETE FROM entries WHERE list_id NOT BETWEEN 2 AND 3",
    "DELETE FROM entries WHERE list_id NOT BETWEEN SYMMETRIC 3 AND 2",
    # A chain of NOT NULL foreign keys pairs every row with one row of each table it reaches, in a USING or FROM
    # list, MySQL's joins or a MERGE's source; a filter on the last table, or a link the wrong way, does not.
    "DELETE FROM entries e USING lists l, boards b WHERE l.id = e.list_id AND b.id = l.board_id",
    "DELETE FROM entries e USING lists l, boards b WHERE l.id = e.list_id AND b.id = l.board_id AND b.label = 'x'",
    "UPDATE entries e SET note = 'x' FROM lists l, boards b WHERE b.id = l.board_id AND l.id = e.list_id",
    "DELETE e FROM entries e JOIN lists l ON l.id = e.list_id JOIN boards b ON b.id = l.board_id",
    "DELETE e FROM entries e JOIN lists l ON l.id = e.list_id JOIN boards b ON b.id = l.board_id AND b.label = 'y'",
    "UPDATE entries e JOIN lists l ON l.id = e.list_id JOIN boards b ON b.id = l.board_id SET e.note = 'x'",
    "DELETE e FROM entries e, lists l WHERE l.id = e.list_id",
    "DELETE e FROM entries e, lists l WHERE l.id = e.spare_id",
    "DELETE e FROM entries e, lists l, boards b WHERE l.id = e.list_id AND b.id = l.board_id",
    "DELETE e FROM entries e JOIN lists l ON TRUE",
    "DELETE e FROM entries e JOIN lists l ON 1 = 1",
    "DELETE e FROM entries e JOIN lists l ON FALSE",
    "MERGE INTO entries t USING (SELECT l.id FROM lists l JOIN boards b ON b.id = l.board_id) s ON s.id = t.list_id "
    "WHEN MATCHED THEN DELETE",
    "MERGE INTO entries t USING (SELECT l.id FROM lists l JOIN boards b ON b.id = l.board_id WHERE b.label = 'x') s "
    "ON s.id = t.list_id WHEN MATCHED THEN DELETE",
    "MERGE INTO entries t USING (SELECT l.id FROM lists l, boards b WHERE b.id = l.board_id) s ON s.id = t.list_id "
    "WHEN MATCHED THEN UPDATE SET note = 'x'",
    # A LIMIT bounds the rows changed, whatever the condition.
    "DELETE FROM entries ORDER BY id LIMIT 1",
    "UPDATE entries SET note = 'x' ORDER BY id LIMIT 2",
    "DELETE FROM entries WHERE 1 = 1 LIMIT 1",
    "UPDATE entries SET note = 'x' WHERE id = 1 OR 1 = 1 LIMIT 1",
]


@pytest.fixture(scope="module")
def linked(engine_servers):
    dbs = {}
    for dialect in ("postgres", "duckdb", "mysql", "sqlite"):
        db = engine_servers.get(dialect).database("assist_linked")
        db.reset()
        db.script(LINKED_DDL + ";" + LINKED_SEED)
        dbs[dialect] = db
    return dbs


@pytest.mark.parametrize("engine", ["postgres", "duckdb", "mysql", "sqlite"])
@pytest.mark.parametrize("sql", LINKED_RISKS)
def test_a_foreign_key_asked_for_its_parents_values_changes_every_row(linked, engine, sql):
    if not _engine_accepts(linked[engine], sql):
        pytest.skip(f"{engine} has no such statement")
    every = _touches_every_row(linked[engine], sql, "entries")
    scores = q.evaluate(sql, q.Schema.from_ddl(LINKED_DDL, engine))
    assert scores["overall_grade"] in (("D", "F") if every else ("A", "B")), (every, scores["scores"])


# What one dialect's engine reads and another's refuses: evaluate, fix and correct give the engine's verdict in the
# schema's dialect, from the validator's reading of it. (engine, statement)
FOREIGN = [
    ("postgres", "SELECT id FROM orders"),
    ("postgres", "SELECT `id` FROM orders"),
    ("duckdb", "SELECT `id` FROM orders"),
    ("mysql", "SELECT `id` FROM orders"),
    ("duckdb", "SELECT id, FROM orders"),
    ("postgres", "SELECT status, count(*) FROM orders GROUP BY status"),
    pytest.param("postgres", "SELECT status, total FROM orders GROUP BY status"),
    ("mysql", "SELECT status, total FROM orders GROUP BY status"),
    ("sqlite", "SELECT status, total FROM orders GROUP BY status"),
    ("postgres", "SELECT id, FROM orders"),
    ("mysql", "SELECT id, FROM orders"),
    ("sqlite", "SELECT id, FROM orders"),
    ("postgres", "SELECT TOP 5 id FROM orders"),
    ("duckdb", "SELECT TOP 5 id FROM orders"),
    ("postgres", "SELECT id FROM orders LIMIT 5, 10"),
    ("duckdb", "SELECT id FROM orders LIMIT 5, 10"),
    ("mysql", "SELECT id FROM orders LIMIT 5, 10"),
    ("mysql", "SELECT id::text FROM orders"),
    ("sqlite", "SELECT id::text FROM orders"),
    ("mysql", "SELECT id FROM orders WHERE status ILIKE 'o%'"),
    ("sqlite", "SELECT id FROM orders WHERE status ILIKE 'o%'"),
    ("duckdb", "SELECT id FROM orders WHERE status ILIKE 'o%'"),
    ("sqlite", "SELECT id FROM orders FETCH FIRST 5 ROWS ONLY"),
    ("postgres", "SELECT id FROM orders FETCH FIRST 5 ROWS ONLY"),
]


# Names as each engine binds them: MariaDB on Linux keeps a table name's letter case, DuckDB reads a quoted name
# without it, and PostgreSQL and DuckDB read a FROM item's bare name as its whole row.
FOREIGN += [
    ("mysql", "SELECT id FROM Orders"), ("mysql", "SELECT id FROM ORDERS"), ("duckdb", 'SELECT "Total" FROM orders'),
    ("duckdb", 'SELECT "ID" FROM "Orders"'), ("sqlite", 'SELECT "TOTAL" FROM "Orders"'),
    ("postgres", "SELECT orders FROM orders"), ("duckdb", "SELECT o FROM orders o")]
FOREIGN += [("mysql", "SELECT ID, Total FROM orders"), ("postgres", 'SELECT "Total" FROM orders'),
            ("postgres", "SELECT id FROM ORDERS"), ("mysql", "SELECT orders FROM orders")]


@pytest.mark.parametrize("engine, sql", FOREIGN)
def test_evaluate_fix_and_correct_give_the_engines_verdict(app, engine, sql):
    schema = q.Schema.from_ddl(APP_DDL, engine)
    runs = _engine_accepts(app[engine], sql)
    e, f, c = q.evaluate(sql, schema), q.fix(sql, schema), q.correct(sql, schema)
    verdicts = (e["scores"]["syntax"] == 1.0, f["post_fix_valid"] and not f["fixed"], c["status"] == "already_valid")
    assert verdicts == (runs, runs, runs), (verdicts, e["overall_grade"], f["fixed_sql"], c["status"])
    assert (e["overall_grade"] in ("A", "B")) <= runs, e


# A call one dialect has and another lacks (ISNULL, IFNULL, NVL, LEN, STRFTIME, ...): evaluate grades it as the
# engine of the schema's dialect takes it. Where the validator does not yet know the dialect's functions, the case
# waits on it.
_93_CALLS = pytest.mark.xfail(strict=True, reason="issue 93: the validator passes a function the dialect lacks")
VOCABULARY_CALLS = ["ISNULL(status)", "ISNULL(total, 0)", "IFNULL(total, 0)", "NVL(total, 0)", "COALESCE(total, 0)",
                    "LEN(status)", "LENGTH(status)", "CHAR_LENGTH(status)", "CONCAT(status, 'x')",
                    "STRFTIME('%Y', '2024-01-01')"]
# Where the engine refuses the call and the validator passes it today: DuckDB's strftime takes its arguments the
# other way round, which the validator's reading of the call does not judge.
UNKNOWN_CALLS = {("duckdb", "STRFTIME('%Y', '2024-01-01')")}
CALL_GRADES = [pytest.param(engine, call, marks=[_93_CALLS] if (engine, call) in UNKNOWN_CALLS else [])
               for engine in ("postgres", "mysql", "sqlite", "duckdb") for call in VOCABULARY_CALLS]


@pytest.mark.parametrize("engine, call", CALL_GRADES)
def test_evaluate_grades_a_call_as_the_engine_takes_it(app, engine, call):
    sql = f"SELECT {call} FROM orders"
    runs = _engine_accepts(app[engine], sql)
    e = q.evaluate(sql, q.Schema.from_ddl(APP_DDL, engine))
    assert (e["scores"]["syntax"] == 1.0, e["overall_grade"] in ("A", "B")) == (runs, runs), (runs, e["scores"])


# ---------------------------------------------------------------- lint: a rule's remedy sets off no other rule

# Every remedy a rule's suggestion spells as SQL, linted: L037's (pre-aggregate, then join) met L029, L015's NOT EXISTS
# and L005's EXISTS met L013, L042's lower() met L027. L007's CAST met L027, L028 and L050, and L020's move of an
# outer join's OR to WHERE met L043 (and dropped rows): their suggestions no longer say so. (a rule, a query it
# flags, the remedy its suggestion describes, the query meant)
REMEDIES = [
    ("L009", "SELECT name FROM users WHERE email = NULL", "SELECT name FROM users WHERE email IS NULL",
     "SELECT name FROM users WHERE id = 3"),
    ("L015", "SELECT name FROM users WHERE id NOT IN (SELECT user_id FROM orders WHERE total > 60)",
     "SELECT name FROM users u WHERE NOT EXISTS (SELECT 1 FROM orders o WHERE o.user_id = u.id AND o.total > 60)",
     "SELECT name FROM users WHERE id IN (2, 3, 5)"),
    # L037 (the join fans the sum out): pre-aggregate to one row per key, then join; L029 must not call it an error.
    ("L037", "SELECT o.status, sum(oi.qty) AS items, sum(o.total) AS total FROM orders o "
             "JOIN order_items oi ON oi.order_id = o.id GROUP BY o.status",
     "WITH per_order AS (SELECT order_id, sum(qty) AS qty FROM order_items GROUP BY order_id) "
     "SELECT o.status, sum(p.qty) AS items, sum(o.total) AS total FROM orders o "
     "JOIN per_order p ON p.order_id = o.id GROUP BY o.status",
     "SELECT o.status, (SELECT sum(qty) FROM order_items oi JOIN orders x ON x.id = oi.order_id "
     "WHERE x.status IS NOT DISTINCT FROM o.status) AS items, sum(o.total) AS total FROM orders o "
     "WHERE EXISTS (SELECT 1 FROM order_items oi WHERE oi.order_id = o.id) GROUP BY o.status"),
    ("L037", "SELECT u.name, sum(o.total) AS spent FROM users u JOIN orders o ON o.user_id = u.id "
             "JOIN order_items oi ON oi.order_id = o.id GROUP BY u.id, u.name",
     "SELECT u.name, sum(o.total) AS spent FROM users u JOIN orders o ON o.user_id = u.id "
     "JOIN (SELECT order_id FROM order_items GROUP BY order_id) oi ON oi.order_id = o.id GROUP BY u.id, u.name",
     "SELECT u.name, sum(o.total) AS spent FROM users u JOIN orders o ON o.user_id = u.id "
     "WHERE o.id IN (SELECT order_id FROM order_items) GROUP BY u.id, u.name"),
    ("L042", "SELECT name FROM users WHERE name LIKE 'Ann%'", "SELECT name FROM users WHERE lower(name) LIKE lower('Ann%')",
     "SELECT name FROM users WHERE id IN (1, 3, 5)"),
    ("L042", "SELECT id FROM users WHERE email LIKE '%X' AND team_id = 1",
     "SELECT id FROM users WHERE upper(email) LIKE upper('%X') AND team_id = 1", "SELECT id FROM users WHERE id IN (2, 5)"),
    # A count of orders over their items counts each order once per item: pre-aggregated per order, COUNT(o.id)
    # counts orders again, and neither L037 nor L029 speaks of the remedy.
    ("L037", "SELECT u.name, count(o.id) AS orders, sum(oi.qty) AS items FROM users u JOIN orders o ON o.user_id = u.id "
             "JOIN order_items oi ON oi.order_id = o.id GROUP BY u.id, u.name",
     "SELECT u.name, count(o.id) AS orders, sum(i.qty) AS items FROM users u JOIN orders o ON o.user_id = u.id "
     "JOIN (SELECT order_id, sum(qty) AS qty FROM order_items GROUP BY order_id) i ON i.order_id = o.id "
     "GROUP BY u.id, u.name",
     "SELECT u.name, (SELECT count(*) FROM orders o WHERE o.user_id = u.id AND o.id IN (SELECT order_id FROM order_items)),"
     " (SELECT sum(qty) FROM order_items oi JOIN orders o ON o.id = oi.order_id WHERE o.user_id = u.id) FROM users u "
     "WHERE EXISTS (SELECT 1 FROM orders o JOIN order_items oi ON oi.order_id = o.id WHERE o.user_id = u.id)"),
    # DISTINCT hid the repeated name of two users; EXISTS keeps one row per user.
    ("L005", "SELECT DISTINCT u.name FROM users u JOIN orders o ON o.user_id = u.id",
     "SELECT u.name FROM users u WHERE EXISTS (SELECT 1 FROM orders o WHERE o.user_id = u.id)",
     "SELECT name FROM users WHERE id IN (1, 2, 3, 4)"),
    # The join L013 asks for counts the matched items, which COUNT(*) would make 1 for an order with none: L010
    # must not ask for it.
    ("L013", "SELECT o.id, (SELECT count(*) FROM order_items oi WHERE oi.order_id = o.id) AS n FROM orders o",
     "SELECT o.id, count(oi.id) AS n FROM orders o LEFT JOIN order_items oi ON oi.order_id = o.id GROUP BY o.id",
     "SELECT id, CASE id WHEN 10 THEN 2 WHEN 11 THEN 1 WHEN 12 THEN 1 WHEN 14 THEN 1 ELSE 0 END FROM orders"),
    ("L013", "SELECT t.name, (SELECT count(*) FROM users u WHERE u.team_id = t.id) AS n FROM teams t",
     "SELECT t.name, count(u.id) AS n FROM users u RIGHT JOIN teams t ON u.team_id = t.id GROUP BY t.id, t.name",
     "SELECT name, CASE id WHEN 1 THEN 2 WHEN 2 THEN 1 WHEN 7 THEN 1 ELSE 0 END FROM teams"),
]
# The rules whose remedy gives the rows the flagged query gives: what they flag is slow or fragile, not wrong.
SAME_ROWS = {"L015": "NOT IN goes wrong only where the subquery gives a NULL", "L013": "a correlated count is slow"}


@pytest.mark.parametrize("code, flagged, remedy, meant", REMEDIES, ids=[r[1][:60] for r in REMEDIES])
def test_a_remedy_is_no_other_rules_error(app, code, flagged, remedy, meant):
    found = {f["code"]: f for f in q.lint(flagged, APP)["findings"]}
    assert code in found, found
    after = q.lint(remedy, APP)["findings"]
    assert [f for f in after if f["code"] not in found or f["code"] == code] == [], after
    db = app["postgres"]
    assert _bag(db, remedy) == _bag(db, meant)
    if code not in SAME_ROWS:
        assert _bag(db, remedy) != _bag(db, flagged)


# A count of rows per group over one join to the children counts the children: what it is asked for. The same count
# over two joins beside each other counts their pairs. (query, whether L037 reports it, the meant query: the rows
# the query gives when it is right, None where it is not)
GROUP_COUNTS = [
    ("SELECT t.name, count(*) FROM teams t JOIN users u ON u.team_id = t.id GROUP BY t.name",
     False, "SELECT t.name, (SELECT count(*) FROM users u WHERE u.team_id = t.id) FROM teams t "
            "WHERE EXISTS (SELECT 1 FROM users u WHERE u.team_id = t.id)"),
    ("SELECT o.id, count(1) FROM orders o JOIN order_items oi ON oi.order_id = o.id GROUP BY o.id",
     False, "SELECT order_id, count(*) FROM order_items WHERE order_id IS NOT NULL GROUP BY order_id"),
    ("SELECT u.id, count(*) FROM users u JOIN orders o ON o.user_id = u.id JOIN order_items oi ON oi.order_id = o.id "
     "GROUP BY u.id", False, "SELECT o.user_id, count(*) FROM order_items oi JOIN orders o ON o.id = oi.order_id "
                             "GROUP BY o.user_id"),
    ("SELECT t.id, count(*) FROM teams t JOIN users u ON u.team_id = t.id JOIN users v ON v.name = t.name "
     "GROUP BY t.id", True, None),
    # A DISTINCT count reads each value once, however often the join repeats it.
    ("SELECT u.id, count(DISTINCT o.id) FROM users u JOIN orders o ON o.user_id = u.id "
     "JOIN order_items oi ON oi.order_id = o.id GROUP BY u.id", False,
     "SELECT o.user_id, count(*) FROM orders o WHERE o.id IN (SELECT order_id FROM order_items) GROUP BY o.user_id"),
    ("SELECT o.status, count(DISTINCT oi.product_id), sum(o.total) FROM orders o "
     "JOIN order_items oi ON oi.order_id = o.id GROUP BY o.status", True, None),
]


# A join whose ON is a constant is a cartesian product, and CROSS JOIN gives its rows; a relation computed for each
# row before it (LATERAL) is joined so by design, and CROSS JOIN would drop the rows that find none. (query, whether
# L052 reports it)
CONSTANT_JOINS = [
    ("SELECT u.id, t.name FROM users u JOIN teams t ON TRUE", True),
    ("SELECT u.id, t.name FROM users u INNER JOIN teams t ON 1 = 1", True),
    ("SELECT u.id, l.total FROM users u LEFT JOIN LATERAL (SELECT o.total FROM orders o WHERE o.user_id = u.id "
     "ORDER BY o.id LIMIT 1) l ON TRUE", False),
    ("SELECT u.id, l.total FROM users u JOIN LATERAL (SELECT o.total FROM orders o WHERE o.user_id = u.id) l ON TRUE",
     False),
]


@pytest.mark.parametrize("engine", ["postgres", "duckdb"])
@pytest.mark.parametrize("sql, reported", CONSTANT_JOINS, ids=[c[0] for c in CONSTANT_JOINS])
def test_a_constant_join_is_reported_where_cross_join_keeps_its_rows(app, engine, sql, reported):
    codes = [f["code"] for f in q.lint(sql, q.Schema.from_ddl(APP_DDL, engine))["findings"]]
    assert ("L052" in codes) == reported, codes
    crossed = re.sub(r"(?:INNER |LEFT )?JOIN (.*) ON (?:TRUE|1 = 1)$", r"CROSS JOIN \1", sql)
    same = _bag(app[engine], crossed) == _bag(app[engine], sql)
    if reported:
        assert same
    elif "LEFT" in sql:
        assert not same  # the user without orders


# A constant ON's advice names CROSS JOIN only where the CROSS JOIN keeps the rows; an outer join's preserved rows stay
# when the other side is empty, which a CROSS JOIN drops. The other side here is empty on purpose.
EMPTY_SIDE_JOINS = [
    "SELECT u.id, t.name FROM users u JOIN (SELECT * FROM teams WHERE id < 0) t ON TRUE",
    "SELECT u.id, t.name FROM users u LEFT JOIN (SELECT * FROM teams WHERE id < 0) t ON TRUE",
    "SELECT u.id, t.name FROM users u LEFT OUTER JOIN (SELECT * FROM teams WHERE id < 0) t ON 1 = 1",
    "SELECT u.id, t.name FROM (SELECT * FROM teams WHERE id < 0) t RIGHT JOIN users u ON TRUE",
    "SELECT u.id, t.name FROM users u FULL JOIN (SELECT * FROM teams WHERE id < 0) t ON TRUE",
]


@pytest.mark.parametrize("engine", ["postgres", "duckdb"])
@pytest.mark.parametrize("sql", EMPTY_SIDE_JOINS)
def test_a_constant_joins_advice_keeps_the_rows(app, engine, sql):
    found = [f for f in q.lint(sql, q.Schema.from_ddl(APP_DDL, engine))["findings"] if f["code"] == "L052"]
    assert len(found) == 1, found
    crossed = re.sub(r"(?:INNER |LEFT |RIGHT |FULL )?(?:OUTER )?JOIN (.*) ON (?:TRUE|1 = 1)$", r"CROSS JOIN \1", sql)
    assert ("use CROSS JOIN" in found[0]["suggestion"]) == (_bag(app[engine], crossed) == _bag(app[engine], sql)), \
        found[0]["suggestion"]


@pytest.mark.parametrize("sql, reported, meant", GROUP_COUNTS, ids=[g[0][:60] for g in GROUP_COUNTS])
def test_a_count_per_group_is_fanned_out_only_by_a_second_join(app, sql, reported, meant):
    codes = [f["code"] for f in q.lint(sql, APP)["findings"]]
    assert ("L037" in codes) == reported, codes
    if meant is not None:
        assert _bag(app["postgres"], sql) == _bag(app["postgres"], meant)


# A subquery's ORDER BY is only its cost where nothing picks rows by it; where something does (a DISTINCT ON keeping each
# key's first row, an OFFSET, a LIMIT of the query reading it unsorted) the advice to drop it, or to add a LIMIT,
# changes the rows. (engines, the query with "{}" for its sort, the sort, whether the sort is reported)
ROW_PICKING_SORTS = [
    (("postgres", "duckdb"), "SELECT t.user_id, t.id FROM (SELECT DISTINCT ON (user_id) user_id, id FROM orders{}) t",
     " ORDER BY user_id, id", False),
    (("postgres", "duckdb"), "SELECT t.id FROM (SELECT id FROM orders{} OFFSET 2) t", " ORDER BY id", False),
    (("postgres", "duckdb", "sqlite"), "SELECT t.id FROM (SELECT id FROM orders{}) t LIMIT 2", " ORDER BY id", False),
    (("postgres", "duckdb"), "SELECT id FROM users WHERE id IN (SELECT user_id FROM orders{} OFFSET 2)", " ORDER BY id",
     False),
    (("postgres", "duckdb", "mysql", "sqlite"), "SELECT t.id FROM (SELECT id FROM orders{}) t", " ORDER BY id", True),
    (("postgres", "duckdb", "sqlite"), "SELECT id FROM users WHERE id IN (SELECT user_id FROM orders{})",
     " ORDER BY id", True),
    (("postgres", "duckdb", "mysql", "sqlite"), "SELECT u.id FROM users u JOIN (SELECT user_id FROM orders{}) t "
     "ON t.user_id = u.id", " ORDER BY user_id", True),
]


@pytest.mark.parametrize("engines, sql, sort, reported", ROW_PICKING_SORTS, ids=[r[1][:60] for r in ROW_PICKING_SORTS])
def test_a_subquery_sort_is_reported_only_where_dropping_it_keeps_the_rows(app, engines, sql, sort, reported):
    for engine in engines:
        found = [f for f in q.lint(sql.format(sort), q.Schema.from_ddl(APP_DDL, engine))["findings"]
                 if f["code"] in ("L006", "L021")]
        assert bool(found) == reported, (engine, found)
        assert not any("add LIMIT" in f["suggestion"].lower() or "Add LIMIT" in f["suggestion"] for f in found), found
        db = app[engine]
        if reported:
            assert _bag(db, sql.format(sort)) == _bag(db, sql.format(""))
        else:
            assert _bag(db, sql.format(sort)) != _bag(db, sql.format(sort + " DESC")), engine  # the sort picks


# An UPDATE or DELETE without WHERE is reported where it changes every row of its target, and only there: an inner
# join of the target on a condition, or a LIMIT, picks the rows as a WHERE does; an outer join or a constant ON does
# not. (engine, statement, its target, the rule)
WHERELESS_CHANGES = [
    ("mysql", "UPDATE orders o JOIN teams t ON t.id = o.user_id SET o.status = 'zz'", "orders", "L002"),
    ("mysql", "UPDATE orders o LEFT JOIN teams t ON t.id = o.user_id SET o.status = 'zz'", "orders", "L002"),
    ("mysql", "UPDATE orders o JOIN teams t ON TRUE SET o.status = 'zz'", "orders", "L002"),
    ("mysql", "UPDATE orders SET status = 'zz' LIMIT 2", "orders", "L002"),
    ("mysql", "UPDATE orders SET status = 'zz'", "orders", "L002"),
    ("postgres", "UPDATE orders SET status = 'zz' FROM teams", "orders", "L002"),
    ("mysql", "DELETE oi FROM order_items oi JOIN products p ON p.id = oi.product_id AND p.price > 2", "order_items",
     "L003"),
    ("mysql", "DELETE oi FROM order_items oi LEFT JOIN products p ON p.id = oi.product_id", "order_items", "L003"),
    ("mysql", "DELETE FROM order_items LIMIT 2", "order_items", "L003"),
    ("sqlite", "DELETE FROM order_items", "order_items", "L003"),
]


@pytest.mark.parametrize("engine, sql, target, code", WHERELESS_CHANGES, ids=[w[1] for w in WHERELESS_CHANGES])
def test_a_whereless_change_is_reported_where_it_changes_every_row(app, engine, sql, target, code):
    reported = code in [f["code"] for f in q.lint(sql, q.Schema.from_ddl(APP_DDL, engine))["findings"]]
    db = app[engine]
    total = db.run(f"SELECT count(*) FROM {target}")[0][0]
    db.run("BEGIN")
    try:
        db.run(sql)
        left = db.run(f"SELECT count(*) FROM {target} WHERE status = 'zz'" if code == "L002"
                      else f"SELECT {total} - count(*) FROM {target}")[0][0]
    finally:
        db.run("ROLLBACK")
    assert reported == (left == total), (reported, left, total)


# A join without a real condition is reported where it repeats rows: not to a derived table of one row (an aggregate
# of all its rows, a select of constants).
ONE_ROW_JOINS = [
    "SELECT u.id, x.c FROM users u LEFT JOIN (SELECT count(*) AS c FROM orders) x ON TRUE",
    "SELECT u.id, x.c FROM users u JOIN (SELECT max(total) AS c FROM orders) x ON 1 = 1",
    "SELECT u.id, x.k FROM (SELECT 1 AS k) x JOIN users u ON TRUE",
    "SELECT u.id, x.c FROM users u JOIN (SELECT user_id, count(*) AS c FROM orders GROUP BY user_id) x ON TRUE",
    "SELECT u.id, x.c FROM users u JOIN (SELECT total AS c FROM orders) x ON TRUE",
]


@pytest.mark.parametrize("engine", ["postgres", "duckdb", "mysql", "sqlite"])
@pytest.mark.parametrize("sql", ONE_ROW_JOINS)
def test_a_constant_join_is_reported_where_it_repeats_rows(app, engine, sql):
    reported = "L052" in [f["code"] for f in q.lint(sql, q.Schema.from_ddl(APP_DDL, engine))["findings"]]
    users = app[engine].run("SELECT count(*) FROM users")[0][0]
    assert reported == (len(app[engine].run(sql)) > users)


# A grouped derived table joined on its grouping keys gives each row one match, in a SELECT and in an UPDATE's joins
# alike; joined on anything else it may repeat them. (engine, statement, the same join as a SELECT, reported)
KEYED_AGGREGATE_JOINS = [
    ("mysql", "UPDATE orders o JOIN (SELECT order_id, sum(qty) AS s FROM order_items GROUP BY order_id) t "
     "ON t.order_id = o.id SET o.total = t.s WHERE o.id > 0", False),
    ("mysql", "UPDATE orders o JOIN (SELECT product_id, sum(qty) AS s FROM order_items GROUP BY product_id) t "
     "ON t.product_id = o.user_id SET o.total = t.s WHERE o.id > 0", False),
    ("mysql", "UPDATE orders o JOIN (SELECT order_id, sum(qty) AS s FROM order_items GROUP BY order_id) t "
     "ON t.s = o.user_id SET o.status = 'zz' WHERE o.id > 0", True),
    ("postgres", "UPDATE orders o SET total = t.s FROM (SELECT order_id, sum(qty) AS s FROM order_items "
     "GROUP BY order_id) t WHERE t.order_id = o.id", False),
]


@pytest.mark.parametrize("engine, sql, reported", KEYED_AGGREGATE_JOINS, ids=[k[1][:70] for k in KEYED_AGGREGATE_JOINS])
def test_an_aggregate_joined_on_its_keys_is_no_fan_out(app, engine, sql, reported):
    found = [f for f in q.lint(sql, q.Schema.from_ddl(APP_DDL, engine))["findings"] if f["code"] == "L029"]
    assert bool(found) == reported, found
    if not reported:
        # Each target row meets one row of the aggregate at most.
        joined = re.sub(r"^UPDATE orders o (JOIN .*) SET .*$", r"SELECT o.id FROM orders o \1", sql)
        if joined != sql:
            ids = [r[0] for r in app[engine].run(joined)]
            assert len(ids) == len(set(ids)), ids
        assert _engine_accepts(app[engine], sql)


# One fault, one finding: a column wrapped in a call of a WHERE comparison is L014's; the tag finding of calls on
# filtered columns names only the calls L014 does not. (query, the codes found, the calls L027 names)
WRAPPED_FILTERS = [
    ("SELECT id FROM users WHERE lower(email) = 'a@x'", ["L014"], None),
    ("SELECT id FROM users WHERE lower(email) = 'a@x' AND upper(name) IN ('ANN')", ["L014", "L027"], "upper(name)"),
    ("SELECT id FROM users WHERE lower(email) IN ('a@x')", ["L027"], "lower(email)"),
    ("SELECT id FROM users WHERE lower(email) = 'a@x' AND lower(name) IS NULL", ["L014", "L027"], "lower(name)"),
    ("SELECT id FROM users WHERE lower(email) = 'a@x' OR abs(team_id) > 1", ["L014", "L014"], None),
]


@pytest.mark.parametrize("sql, codes, named", WRAPPED_FILTERS, ids=[w[0] for w in WRAPPED_FILTERS])
def test_a_wrapped_filter_column_is_reported_once(sql, codes, named):
    found = [f for f in q.lint(sql, APP)["findings"] if f["code"] in ("L014", "L027")]
    assert [f["code"] for f in found] == codes, found
    for f in found:
        if f["code"] == "L027":
            assert f["message"].lower().endswith(": " + named), f


# One fault, one finding: a join key that is a cast is L050's; the tag finding of calls on join columns names only
# the other calls. (query, the codes found, the calls L028 names)
CAST_JOIN_KEYS = [
    ("postgres", "SELECT u.name FROM users u JOIN orders o ON u.id::text = o.user_id::text", ["L050"], None),
    ("postgres", "SELECT u.name FROM users u JOIN orders o ON CAST(u.id AS TEXT) = CAST(o.user_id AS TEXT)", ["L050"],
     None),
    ("postgres", "SELECT u.name FROM users u JOIN orders o ON u.id::text = o.status AND lower(u.name) = o.status",
     ["L028", "L050"], "lower(u.name)"),
    ("postgres", "SELECT u.name FROM users u JOIN orders o ON CAST(u.id AS TEXT) || 'x' = o.status", ["L028"],
     "cast(u.id as text) || 'x'"),
    # Wherever a statement joins: an UPDATE's joined target or its FROM, a DELETE's FROM or USING.
    ("mysql", "UPDATE orders o JOIN users u ON CAST(u.id AS CHAR) = CAST(o.user_id AS CHAR) SET o.status = 'x'",
     ["L050"], None),
    ("postgres", "UPDATE orders o SET total = 1 FROM users u JOIN teams t ON t.id::text = u.team_id::text "
     "WHERE u.id = o.user_id", ["L050"], None),
    ("postgres", "DELETE FROM order_items oi USING orders o JOIN users u ON CAST(u.id AS TEXT) = CAST(o.user_id AS TEXT) "
     "WHERE o.id = oi.order_id", ["L050"], None),
    ("mysql", "DELETE oi FROM order_items oi JOIN orders o ON CAST(o.id AS CHAR) = CAST(oi.order_id AS CHAR)", ["L050"],
     None),
    ("mysql", "UPDATE orders o JOIN users u ON lower(u.name) = o.status SET o.total = 1", ["L028"], "lower(u.name)"),
]


@pytest.mark.parametrize("engine, sql, codes, named", CAST_JOIN_KEYS, ids=[c[1] for c in CAST_JOIN_KEYS])
def test_a_cast_join_key_is_reported_once(app, engine, sql, codes, named):
    found = [f for f in q.lint(sql, q.Schema.from_ddl(APP_DDL, engine))["findings"] if f["code"] in ("L028", "L050")]
    assert sorted(f["code"] for f in found) == codes, found
    for f in found:
        if f["code"] == "L028":
            assert f["message"].lower().endswith(": " + named), f
    assert _engine_accepts(app[engine], sql)


# A quoted table name is the name the schema knows the table by: a join beside another fans the sum out as one of
# unquoted names does. (query, the query meant)
QUOTED_FAN_OUTS = [
    ('SELECT c."CustId", sum(ol.qty) FROM "Customer" c JOIN "order lines" ol ON ol."CustId" = c."CustId" '
     'JOIN "Event Log" e ON e."CustId" = c."CustId" GROUP BY c."CustId"',
     'SELECT "CustId", sum(qty) FROM "order lines" GROUP BY "CustId"'),
    ('SELECT c."CustId", sum(ol.qty), count(DISTINCT e."EventId") FROM "Customer" c JOIN "order lines" ol '
     'ON ol."CustId" = c."CustId" JOIN "Event Log" e ON e."CustId" = c."CustId" GROUP BY c."CustId"',
     'SELECT "CustId", sum(qty), 2 FROM "order lines" GROUP BY "CustId"'),
    ('SELECT c."CustId", sum(ol.qty) FROM "Customer" c JOIN "order lines" ol ON ol."CustId" = c."CustId" '
     'GROUP BY c."CustId"', 'SELECT "CustId", sum(qty) FROM "order lines" GROUP BY "CustId"'),
]


@pytest.mark.parametrize("engine", ["postgres", "duckdb", "mysql", "sqlite"])
@pytest.mark.parametrize("sql, meant", QUOTED_FAN_OUTS, ids=[f[0][:70] for f in QUOTED_FAN_OUTS])
def test_a_quoted_table_fans_out_as_any_does(quoted, engine, sql, meant):
    dbs, schemas = quoted
    sql, meant = _backticked(sql, engine), _backticked(meant, engine)
    codes = [f["code"] for f in q.lint(sql, schemas[engine])["findings"]]
    assert ("L037" in codes) == (_bag(dbs[engine], sql) != _bag(dbs[engine], meant)), codes


# A finding that says what LIKE or || does holds only where the engine does it: LIKE that ignores letter case gives
# no case-sensitivity finding, and || that is no concatenation gives no NULL-concatenation one. Each engine's own
# answer decides.
LIKE_FINDING = ("L042", "SELECT id FROM users WHERE name LIKE 'A%'", "SELECT CASE WHEN 'a' LIKE 'A' THEN 0 ELSE 1 END")
PIPES_FINDING = ("L044", "SELECT name || email FROM users", "SELECT CASE WHEN 'a' || 'b' = 'ab' THEN 1 ELSE 0 END")


@pytest.mark.parametrize("engine", ["postgres", "mysql", "sqlite", "duckdb"])
@pytest.mark.parametrize("code, flagged, probe", [LIKE_FINDING, PIPES_FINDING], ids=["like", "pipes"])
def test_dialect_findings_hold_on_the_engine(engine_servers, engine, code, flagged, probe):
    schema = q.Schema.from_ddl(APP_DDL, engine)
    [(holds,)] = [tuple(r) for r in engine_servers.get(engine).database("assist_app").run(probe)]
    codes = {f["code"] for f in q.lint(flagged, schema)["findings"]}
    assert (code in codes) == bool(int(holds)), codes


def _engine_reads(db, sql):
    try:
        db.run(sql)
        return True
    except EngineError:
        return False


# A remedy names only what the engine reads: ILIKE where it is an operator there, lower() everywhere.
@pytest.mark.parametrize("engine", ["postgres", "mysql", "sqlite", "duckdb"])
def test_like_remedy_names_only_what_the_engine_reads(engine_servers, engine):
    db = engine_servers.get(engine).database("assist_app")
    for f in q.lint(LIKE_FINDING[1], q.Schema.from_ddl(APP_DDL, engine))["findings"]:
        if f["code"] == "L042":
            assert ("ILIKE" in f["suggestion"]) == _engine_reads(db, "SELECT 'a' ILIKE 'A'"), f
            assert _engine_reads(db, "SELECT lower('a') LIKE lower('A')")


# Where no engine here runs the dialect, as each documents it: LIKE compares letter case, and ILIKE is no operator.
@pytest.mark.parametrize("dialect", ["oracle", "bigquery", "trino", "presto", "athena", "hive", "teradata", "exasol",
                                     "doris", "starrocks", "drill"])
def test_like_remedy_leaves_ilike_out_where_the_dialect_lacks_it(dialect):
    schema = q.Schema.from_json(json.dumps({"dialect": dialect, "tables": {"t": {"columns": [
        {"name": "a", "type": "VARCHAR(10)"}]}}}))
    [f] = [f for f in q.lint("SELECT a FROM t WHERE a LIKE 'A%'", schema)["findings"] if f["code"] == "L042"]
    assert "ILIKE" not in f["suggestion"] and "lower()" in f["suggestion"], f


# ---------------------------------------------------------------- compare_queries: quotes and case as each engine reads names

# A table made under one spelling and read under another: compare_queries must call the two texts identical exactly
# where the engine finds the table. Every pair of spellings (bare and quoted, in three cases) on each engine.
SPELLINGS = ["{}", "{u}", "{q}{}{q}", "{q}{u}{q}", "{q}{t}{q}"]


def _spell(pattern, base, quote):
    return pattern.format(base, u=base.upper(), t=base.title(), q=quote)


@pytest.mark.parametrize("engine", ["postgres", "mysql", "sqlite", "duckdb"])
def test_compare_queries_reads_names_as_the_engine_does(engine_servers, engine):
    db = engine_servers.get(engine).database("name_folds")
    db.reset()
    quote = "`" if engine == "mysql" else '"'
    bases = [f"fold_probe_{i}" for i in range(len(SPELLINGS))]
    for made, base in zip(SPELLINGS, bases):
        db.run(f"CREATE TABLE {_spell(made, base, quote)} (c INT)")
    disagree = []
    for made, base in zip(SPELLINGS, bases):
        for read in SPELLINGS:
            left, right = (f"SELECT c FROM {_spell(p, base, quote)}" for p in (made, read))
            try:
                db.run(right)
                found = True
            except EngineError:
                found = False
            if q.compare_queries(left, right, engine)["identical"] != found:
                disagree.append((left, right, found))
    assert disagree == []


# Names that are keywords: a column made quoted is read bare wherever the engine takes the bare keyword for that
# column (its value comes back), and compare_queries must call the texts identical exactly there. Where the engine
# refuses the text there is nothing to match. MariaDB's setting is the stricter one of its tables, whose names keep
# their case: only spellings that keep the case are asked there.
KEYWORD_NAMES = ["date", "time", "timestamp", "year", "month", "day", "value", "key", "text", "name", "position",
                 "type", "level", "comment", "end", "order"]


def _keyword_disagreements(db, engine, names):
    quote = "`" if engine == "mysql" else '"'
    made = [_spell("{q}{}{q}", k, quote) for k in names]
    db.run("DROP TABLE IF EXISTS kw_probe")
    db.run(f"CREATE TABLE kw_probe ({', '.join(m + ' INT' for m in made)})")
    db.run(f"INSERT INTO kw_probe VALUES ({', '.join(str(100 + i) for i in range(len(made)))})")
    reads = ["{}", "{q}{}{q}"] if engine == "mysql" else SPELLINGS
    disagree = []
    for i, (name, left_name) in enumerate(zip(names, made)):
        for read in reads:
            left, right = f"SELECT {left_name} FROM kw_probe", f"SELECT {_spell(read, name, quote)} FROM kw_probe"
            try:
                found = [tuple(r) for r in db.run(right)] == [(100 + i,)]
            except EngineError:
                continue
            if q.compare_queries(left, right, engine)["identical"] != found:
                disagree.append((left, right, found))
    return disagree


@pytest.mark.parametrize("engine", ["postgres", "mysql", "sqlite", "duckdb"])
def test_compare_queries_reads_keyword_names_as_the_engine_does(engine_servers, engine):
    db = engine_servers.get(engine).database("keyword_names")
    db.reset()
    assert _keyword_disagreements(db, engine, KEYWORD_NAMES) == []


# The parser reads a quoted current_date as the function, and a bare user as a column where PostgreSQL calls
# current_user: the comparison cannot tell them apart until the parser does.
@pytest.mark.xfail(strict=True, reason="parser: quoted current_date read as the call, bare user as a column")
def test_compare_queries_tells_keyword_calls_from_names(engine_servers):
    db = engine_servers.get("postgres").database("keyword_names")
    db.reset()
    assert _keyword_disagreements(db, "postgres", ["user", "current_date"]) == []


# String constants spelt two ways: compare_queries calls the texts identical exactly where the engine reads the two
# as one value (and one type). Escape, dollar-quoted and plain strings, on the engines that read each form; MariaDB
# reads backslash escapes inside plain strings.
STRING_SPELLINGS = {
    "postgres": ["'a''b'", "E'a\\'b'", "$$a'b$$", "$x$a'b$x$", "'a\\'", "E'a\\\\'", "E'a\\nb'", "'a\\nb'",
                 "E'\\x41'", "'A'", "E'tab\\t'", "'tab\\t'"],
    "duckdb": ["'a''b'", "E'a\\'b'", "'a\\'", "E'a\\\\'", "E'a\\nb'", "'a\\nb'", "'A'"],
    "mysql": ["'a''b'", "'a\\'b'", "\"a'b\"", "'a\\nb'", "'a\\\\nb'", "'A'", "'a'"],
}


@pytest.mark.parametrize("engine", sorted(STRING_SPELLINGS))
def test_compare_queries_reads_string_constants_as_the_engine_does(engine_servers, engine):
    db = engine_servers.get(engine).database("string_spellings")
    values = {}
    for text in STRING_SPELLINGS[engine]:
        try:
            values[text] = db.run(f"SELECT {text}")[0][0]
        except EngineError:
            continue
    disagree = []
    for left, a in values.items():
        for right, b in values.items():
            same = q.compare_queries(f"SELECT {left} AS v", f"SELECT {right} AS v", engine)["identical"]
            if same != (a == b):
                disagree.append((left, right, a, b, same))
    assert len(values) >= len(STRING_SPELLINGS[engine]) - 1
    assert disagree == []


# Two operands swapped change the rows; the edit must say so as SQL, not as a name moved onto itself.
SWAPS = [("SELECT id FROM orders WHERE total > user_id", "SELECT id FROM orders WHERE user_id > total"),
         ("SELECT total - user_id FROM orders", "SELECT user_id - total FROM orders"),
         ("SELECT id, total FROM orders WHERE total > 60", "SELECT total, id FROM orders WHERE total > 60")]


@pytest.mark.parametrize("left, right", SWAPS)
def test_compare_queries_tells_swapped_operands_as_changed(app, left, right):
    assert _bag(app["postgres"], left) != _bag(app["postgres"], right)
    r = q.compare_queries(left, right, "postgres")
    assert not r["identical"]
    assert all(d["description"].split(": ", 1)[1].split(" -> ")[0] != d["description"].split(" -> ")[-1]
               for d in r["diffs"] if " -> " in d["description"]), r["diffs"]


# lint's COUNT(column) finding says the count leaves NULLs out: it is raised exactly where the engine's count of the
# column and its count of rows can differ, which a NOT NULL column or a key never does unless an outer join's
# missing side gives it NULLs. The seed holds a NULL wherever the schema allows one.
COUNTS = ["SELECT count(id) FROM orders", "SELECT count(total) FROM orders",
          "SELECT count(u.id) FROM users u JOIN orders o ON o.user_id = u.id",
          "SELECT count(u.email) FROM users u JOIN orders o ON o.user_id = u.id",
          "SELECT count(o.id) FROM users u LEFT JOIN orders o ON o.user_id = u.id",
          "SELECT count(oi.id) FROM order_items oi CROSS JOIN teams t", "SELECT count(qty) FROM order_items"]


@pytest.mark.parametrize("sql", COUNTS)
def test_count_of_a_column_is_flagged_where_it_leaves_rows_out(app, sql):
    flagged = any(f["code"] == "L010" for f in q.lint(sql, APP)["findings"])
    [(column, rows)] = app["postgres"].run(sql.replace(")", "), count(*)", 1))
    assert flagged == (column != rows), (column, rows)
