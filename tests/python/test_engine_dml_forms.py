"""The row limit of UPDATE and DELETE (MySQL's LIMIT, T-SQL's TOP (n)) and the SET row of INSERT and REPLACE,
from each source that has the form to every engine, driven by the dialect facts: a target whose change takes
the form writes it and leaves the source's rows, any other refuses the statement by name. A limit without an
order picks no rows in particular, so the check counts the rows changed, which every engine agrees on."""
import pytest

import quorlane_core as q
from engines.effects import EffectCase, EffectHarness
from engines.families import load_facts
from engines.harness import CheckFailure
from engines.rows import compare, format_rows

FACTS = load_facts()
DIALECT = {"postgres": "postgresql"}
TARGETS = ("postgres", "mysql", "sqlite", "duckdb")
ORDER_COUNTS = "SELECT COUNT(*), COUNT(CASE WHEN note = 'x' THEN 1 END) FROM orders"
SHOPS = "SELECT * FROM shops ORDER BY id"
ORDERS = "SELECT * FROM orders ORDER BY id"

# Six orders have amount > 2 and six do not: a limit of 2 changes 2 of them whatever rows it picks.
_DELETE_REF = "DELETE FROM orders WHERE id IN (SELECT id FROM orders WHERE amount > 2 LIMIT 2)"
_UPDATE_REF = "UPDATE orders SET note = 'x' WHERE id IN (SELECT id FROM orders WHERE amount > 2 LIMIT 2)"

# (form, sources, statement, PostgreSQL reference for a source no engine runs, check, fact that lets a target
# write it, refusal named where the fact is false). A fact "dml_limit|dml_top" is either; an ordered limit
# needs dml_limit.
FORMS = [
    ("delete-top", ("tsql", "fabric"), "DELETE TOP (2) FROM orders WHERE amount > 2", _DELETE_REF, ORDER_COUNTS,
     "dml_limit|dml_top", "DELETE with ORDER BY or LIMIT"),
    ("delete-top-no-from", ("tsql",), "DELETE TOP (2) orders WHERE amount > 2", _DELETE_REF, ORDER_COUNTS,
     "dml_limit|dml_top", "DELETE with ORDER BY or LIMIT"),
    ("update-top", ("tsql", "fabric"), "UPDATE TOP (2) orders SET note = 'x' WHERE amount > 2", _UPDATE_REF,
     ORDER_COUNTS, "dml_limit|dml_top", "UPDATE with ORDER BY or LIMIT"),
    ("delete-limit", ("mysql",), "DELETE FROM orders WHERE amount > 2 LIMIT 2", None, ORDER_COUNTS,
     "dml_limit|dml_top", "DELETE with ORDER BY or LIMIT"),
    ("update-limit", ("mysql",), "UPDATE orders SET note = 'x' WHERE amount > 2 LIMIT 2", None, ORDER_COUNTS,
     "dml_limit|dml_top", "UPDATE with ORDER BY or LIMIT"),
    ("delete-ordered-limit", ("mysql",), "DELETE FROM orders ORDER BY amount DESC, id LIMIT 3", None,
     "SELECT * FROM orders ORDER BY id", "dml_limit", "DELETE with ORDER BY or LIMIT"),
    ("insert-set", ("mysql",), "INSERT INTO shops SET id = 9, city = 'Alta', opened = '2025-01-01'", None, SHOPS,
     None, None),
    ("replace-set", ("mysql",), "REPLACE INTO shops SET city = 'Alta', id = 3, opened = '2025-01-01'", None, SHOPS,
     "replace_into", "REPLACE INTO"),
    ("replace-set-new", ("mysql",), "REPLACE INTO shops SET id = 8, city = 'Mo', opened = '2025-04-04'", None,
     SHOPS, "replace_into", "REPLACE INTO"),
    # DEFAULT is the column's default (NULL here), never a value named DEFAULT; a target whose rows take
    # no DEFAULT leaves the column out.
    ("insert-set-default", ("mysql",), "INSERT INTO shops SET id = 9, city = 'Alta', rating = DEFAULT, "
     "opened = '2025-01-01'", None, SHOPS, None, None),
    ("values-default", ("mysql", "postgres", "duckdb"), "INSERT INTO shops (id, city, opened, rating) VALUES "
     "(9, 'Alta', '2025-01-01', DEFAULT), (10, 'Mo', '2025-02-02', DEFAULT)", None, SHOPS, None, None),
    ("update-set-default", ("mysql", "postgres", "duckdb"), "UPDATE shops SET rating = DEFAULT WHERE id = 2", None,
     SHOPS, "values_take_default", "DEFAULT in UPDATE ... SET"),
    # A value may read a column set before it in the row: its constant is read in its place.
    ("insert-set-earlier", ("mysql",), "INSERT INTO orders SET id = 20, item_id = 1, placed = '2025-01-01', "
     "amount = id * 2, note = 'x'", None, "SELECT * FROM orders ORDER BY id", None, None),
    ("values-earlier", ("mysql",), "INSERT INTO orders (id, item_id, placed, amount) VALUES "
     "(20, 1, '2025-01-01', id + 1), (21, 2, '2025-01-02', -id)", None, "SELECT * FROM orders ORDER BY id",
     None, None),
    # A row limit in the query of IN, which MariaDB reads only from a derived table.
    ("delete-in-top", ("tsql", "fabric"), "DELETE FROM orders WHERE id IN (SELECT TOP (3) id FROM orders "
     "ORDER BY amount DESC, id)", "DELETE FROM orders WHERE id IN (SELECT id FROM orders ORDER BY amount DESC, id "
     "LIMIT 3)", "SELECT * FROM orders ORDER BY id", None, None),
    ("update-in-top", ("tsql",), "UPDATE orders SET note = 'x' WHERE item_id IN (SELECT TOP 2 id FROM items "
     "ORDER BY price, id)", "UPDATE orders SET note = 'x' WHERE item_id IN (SELECT id FROM items ORDER BY price, "
     "id LIMIT 2)", "SELECT * FROM orders ORDER BY id", None, None),
    # DEFAULT(c) in c's own place is c's DEFAULT (NULL for rating), which every target has a form for.
    ("values-default-of", ("mysql",), "INSERT INTO shops (id, city, opened, rating) VALUES "
     "(9, 'Alta', '2025-01-01', DEFAULT(rating))", None, SHOPS, None, None),
    ("values-default-of-rows", ("mysql",), "INSERT INTO shops (id, city, opened, rating) VALUES "
     "(9, 'Alta', '2025-01-01', DEFAULT(rating)), (10, 'Brig', '2025-02-01', DEFAULT(rating))", None, SHOPS,
     None, None),
    # A DELETE from one table under an alias: MariaDB reads an alias only in a DELETE of joined tables, so there
    # the table goes by its name, also in the queries inside that read its row.
    ("delete-aliased", ("postgres", "sqlite", "duckdb"), "DELETE FROM orders AS o WHERE o.amount > 4 AND EXISTS "
     "(SELECT 1 FROM items AS i WHERE i.id = o.item_id AND i.qty < 50)", None, "SELECT * FROM orders ORDER BY id",
     None, None),
    # A bare column of DO UPDATE SET is the table's row in these sources; PostgreSQL also finds it in excluded
    # and refuses it as ambiguous, so it is named by the table there. The text does not show the keys of orders,
    # so ON DUPLICATE KEY UPDATE, which fires on any of them, is refused.
    ("upsert-bare-row", ("sqlite", "duckdb"), "INSERT INTO orders (id, item_id, placed, amount) VALUES "
     "(1, 1, '2025-01-01', 5), (20, 2, '2025-01-02', 7) ON CONFLICT (id) DO UPDATE SET amount = amount + "
     "excluded.amount, note = note || '+'", None, ORDERS, "!on_conflict_form=DuplicateKeyUpdate",
     "keys the text does not show"),
    # Within a query the name is that query's own column, the key of items, not the row's.
    ("insert-set-query", ("mysql",), "INSERT INTO orders SET id = 20, item_id = 1, placed = '2025-01-01', "
     "amount = (SELECT MAX(id) FROM items)", None, "SELECT * FROM orders ORDER BY id", None, None),
]


def _writes(fact, target):
    """Whether the target writes the form: one of the facts (`name` true, or `name=value`) holds, or none is named;
    a leading `!` takes the facts' opposite."""
    if fact is None:
        return True
    negated = fact.startswith("!")
    held = any(FACTS[target].get(f.partition("=")[0]) == (f.partition("=")[2] or "true")
               for f in fact.lstrip("!").split("|"))
    return held != negated


CASES = [(form, source, target, sql, ref, check, _writes(fact, target), refusal)
         for form, sources, sql, ref, check, fact, refusal in FORMS for source in sources for target in TARGETS]


@pytest.fixture(scope="module")
def harness(engine_servers):
    return EffectHarness(engine_servers)


@pytest.mark.parametrize("form,source,target,sql,reference,check,written,refusal",
                         [c for c in CASES if c[6]], ids=[f"{c[0]}:{c[1]}->{c[2]}" for c in CASES if c[6]])
def test_change_form_leaves_the_source_rows(harness, form, source, target, sql, reference, check, written, refusal):
    case = EffectCase(id=form, dialect=target, sql=sql, check=check, ordered=True, origin=__name__, source=source,
                      reference=reference)
    try:
        harness.check(case, q.format_sql, q.transpile)
    except CheckFailure as e:
        pytest.fail(str(e), pytrace=False)


@pytest.mark.parametrize("form,source,target,sql,reference,check,written,refusal",
                         [c for c in CASES if not c[6]], ids=[f"{c[0]}:{c[1]}->{c[2]}" for c in CASES if not c[6]])
def test_change_form_the_target_lacks_is_refused(form, source, target, sql, reference, check, written, refusal):
    r = q.transpile(sql, source, target)
    assert not r["success"], r
    assert refusal in r["error"], r["error"]


# A row that breaks a unique key: a target with no clause for it refuses the upsert by name, never drops it (which
# would insert the row, or fail on the key) nor writes a clause it refuses.
UPSERTS = [("postgres", "INSERT INTO t (id) VALUES (1) ON CONFLICT (id) DO NOTHING", "INSERT ... ON CONFLICT"),
           ("postgres", "INSERT INTO t (id) VALUES (1) ON CONFLICT (id) DO UPDATE SET id = EXCLUDED.id",
            "INSERT ... ON CONFLICT"),
           ("mysql", "INSERT INTO t (id) VALUES (1) ON DUPLICATE KEY UPDATE id = 2", "ON DUPLICATE KEY UPDATE"),
           # Skipping or replacing the row in the way is an upsert too.
           ("mysql", "INSERT IGNORE INTO t (id) VALUES (1), (2)", "INSERT IGNORE"),
           ("sqlite", "INSERT OR IGNORE INTO t (id) VALUES (1)", "INSERT OR IGNORE"),
           ("sqlite", "INSERT OR REPLACE INTO t (id) VALUES (1)", "INSERT OR REPLACE"),
           ("sqlite", "INSERT OR REPLACE INTO t VALUES (1)", "INSERT OR REPLACE"),
           # MySQL's name of the row to insert, NEW as its own examples write it.
           ("mysql", "INSERT INTO t (id) VALUES (1) AS new ON DUPLICATE KEY UPDATE id = new.id + 1",
            "ON DUPLICATE KEY UPDATE")]


@pytest.mark.parametrize("target", sorted(d for d in FACTS if d != "generic"))
@pytest.mark.parametrize("source,sql,name", UPSERTS, ids=[u[2] + ":" + u[0] for u in UPSERTS])
def test_upsert_reaches_only_targets_with_a_clause(source, sql, name, target):
    r = q.transpile(sql, source, target)
    if FACTS[target]["upsert_clause"] == "true":
        return
    assert not r["success"], r
    assert name in r["error"], r["error"]


# A row of the columns' defaults: DEFAULT VALUES, or MySQL's empty column list and empty row, on every engine.
_MARKS = "CREATE TABLE marks (id INT DEFAULT 7, note VARCHAR(10) DEFAULT 'n')"
DEFAULT_ROWS = [("postgres", "INSERT INTO marks DEFAULT VALUES"), ("sqlite", "INSERT INTO marks DEFAULT VALUES"),
                ("duckdb", "INSERT INTO marks DEFAULT VALUES"), ("mysql", "INSERT INTO marks () VALUES ()"),
                ("mysql", "INSERT INTO marks VALUES ()")]


@pytest.mark.parametrize("target", TARGETS)
@pytest.mark.parametrize("source,sql", DEFAULT_ROWS, ids=[f"{s}:{sql[18:]}" for s, sql in DEFAULT_ROWS])
def test_row_of_defaults_on_every_engine(scratch_engine, source, sql, target):
    r = q.transpile(sql, source, target)
    assert r["success"], r
    [text] = r["transpiled_sql"]
    engine = scratch_engine(target)
    engine.script(_MARKS)
    engine.script(text)
    assert [tuple(row) for row in engine.run("SELECT id, note FROM marks")] == [(7, "n")], text
    back = q.format_sql(text, target)
    assert back["success"] and back["formatted_sql"] == text, back


# Between the dialects with the forms: each spelling becomes the other's, and reads back to itself.
SPELLINGS = [
    ("tsql", "mysql", "DELETE TOP (2) FROM orders WHERE amount > 2", "DELETE FROM orders WHERE amount > 2 LIMIT 2"),
    ("tsql", "mysql", "UPDATE TOP (2) orders SET note = 'x'", "UPDATE orders SET note = 'x' LIMIT 2"),
    ("mysql", "tsql", "DELETE FROM orders WHERE amount > 2 LIMIT 2", "DELETE TOP (2) FROM orders WHERE amount > 2"),
    ("mysql", "fabric", "UPDATE orders SET note = 'x' WHERE amount > 2 LIMIT 2",
     "UPDATE TOP (2) orders SET note = 'x' WHERE amount > 2"),
    ("tsql", "tsql", "UPDATE TOP (@n) orders SET note = 'x'", "UPDATE TOP (@n) orders SET note = 'x'"),
    ("mysql", "sqlite", "REPLACE INTO shops SET id = 3, city = 'Alta'",
     "REPLACE INTO shops (id, city) VALUES (3, 'Alta')"),
    ("mysql", "postgres", "INSERT INTO shops SET id = 3, city = CONCAT('Al', 'ta')",
     "INSERT INTO shops (id, city) VALUES (3, 'Al' || 'ta')"),
    ("mysql", "mysql", "INSERT INTO orders SET id = 3, amount = id * 2",
     "INSERT INTO orders (id, amount) VALUES (3, id * 2)"),
    ("postgres", "sqlite", "INSERT INTO shops (rating) VALUES (DEFAULT)", "INSERT INTO shops DEFAULT VALUES"),
    ("mysql", "mysql", "INSERT INTO shops SET rating = DEFAULT, id = 3",
     "INSERT INTO shops (rating, id) VALUES (DEFAULT, 3)"),
]


@pytest.mark.parametrize("source,target,sql,written", SPELLINGS)
def test_change_form_spelling_between_dialects(source, target, sql, written):
    r = q.transpile(sql, source, target)
    assert r["success"], r
    assert r["transpiled_sql"] == [written]
    back = q.format_sql(written, target)
    assert back["success"] and back["formatted_sql"] == written, back


# Forms with no reading that keeps their rows fail by name, not by a parse of another statement.
REFUSALS = [
    ("tsql", "DELETE TOP (10) PERCENT FROM orders", "DELETE TOP ... PERCENT"),
    ("tsql", "UPDATE TOP (10) PERCENT orders SET note = 'x'", "UPDATE TOP ... PERCENT"),
    ("mysql", "INSERT INTO shops SET id = 3, id = 4", "set twice"),
    ("mysql", "REPLACE INTO shops SET id = 3, ID = 4", "set twice"),
    ("tsql", "DELETE TOP ((SELECT 2)) FROM orders", "DELETE with ORDER BY or LIMIT"),
]


@pytest.mark.parametrize("source,sql,name", REFUSALS)
def test_change_form_without_a_reading_fails_by_name(source, sql, name):
    r = q.transpile(sql, source, "mysql")
    assert not r["success"], r
    assert name in r["error"], r["error"]


# Rows the target cannot write as the source reads them.
ROW_REFUSALS = [
    ("mysql", "sqlite", "INSERT INTO shops (id, rating) VALUES (3, DEFAULT), (4, 2.5)", "DEFAULT in some VALUES rows"),
    ("postgres", "sqlite", "INSERT INTO shops VALUES (3, DEFAULT)", "DEFAULT in a VALUES row without a column list"),
    ("mysql", "postgres", "INSERT INTO orders SET id = 20 + 1, amount = id * 2", "reading its column id"),
    ("mysql", "duckdb", "INSERT INTO orders SET amount = id * 2, id = 3", "reading its column id"),
    ("mysql", "sqlite", "INSERT INTO orders (id, amount) VALUES (3, id + (SELECT MAX(id) FROM items))",
     "both in and out of a query"),
    ("mysql", "postgres", "UPDATE shops SET rating = DEFAULT(rating) WHERE id = 2", "DEFAULT"),
    # Another column's default, or a default in an expression, only the schema tells.
    ("mysql", "postgres", "INSERT INTO shops (id, rating) VALUES (9, DEFAULT(id))", "DEFAULT"),
    ("mysql", "duckdb", "INSERT INTO shops (id, rating) VALUES (9, DEFAULT(rating) + 1)", "DEFAULT"),
    ("mysql", "sqlite", "INSERT INTO shops (id, rating) VALUES (3, DEFAULT(rating)), (4, 2.5)",
     "DEFAULT in some VALUES rows"),
]


# T-SQL's WITH queries are views a change may name as its table; elsewhere there is no such table.
CHANGES_OF_WITH = [
    ("WITH c AS (SELECT TOP (2) * FROM orders ORDER BY amount DESC) DELETE FROM c", "DELETE from a WITH query"),
    ("WITH c AS (SELECT TOP (1) * FROM orders ORDER BY amount) UPDATE c SET note = 'min'", "UPDATE of a WITH query"),
    ("WITH c AS (SELECT id, note FROM orders) INSERT INTO c (id, note) VALUES (30, 'x')", "INSERT into a WITH query"),
]


@pytest.mark.parametrize("target", TARGETS)
@pytest.mark.parametrize("sql,name", CHANGES_OF_WITH)
def test_change_of_a_with_query_fails_by_name(sql, name, target):
    r = q.transpile(sql, "tsql", target)
    assert not r["success"], r
    assert name in r["error"], r["error"]


def test_with_query_read_by_a_change_is_kept():
    sql = "WITH c AS (SELECT id FROM orders WHERE amount > 4) DELETE FROM orders WHERE id IN (SELECT id FROM c)"
    r = q.transpile(sql, "tsql", "postgres")
    assert r["success"] and r["transpiled_sql"] == [sql], r


@pytest.mark.parametrize("source,target,sql,name", ROW_REFUSALS)
def test_row_the_target_cannot_read_fails_by_name(source, target, sql, name):
    r = q.transpile(sql, source, target)
    assert not r["success"], r
    assert name in r["error"], r["error"]


# A variable declared outside a block is said and read each dialect's own way (T-SQL's @n is DuckDB's
# ABS(n), a user variable on MariaDB, nothing on PostgreSQL and SQLite, a query parameter in BigQuery): across
# dialects the DECLARE fails by name; within the T-SQL family and within one dialect it stays.
_DECLARES = {
    "tsql": "DECLARE @n INT = 2; DELETE TOP (@n) FROM orders WHERE amount > @n",
    "bigquery": "DECLARE n INT64 DEFAULT 2; SELECT id FROM orders WHERE amount > n",
    "snowflake": "DECLARE n INT; SELECT 1",
}
DECLARES = [(s, t, t == s or {s, t} == {"tsql", "fabric"}) for s in _DECLARES
            for t in TARGETS + ("tsql", "fabric", "bigquery", "snowflake")]


@pytest.mark.parametrize("source,target,kept", DECLARES)
def test_declared_variables_stay_in_their_dialect(source, target, kept):
    r = q.transpile(_DECLARES[source], source, target)
    if kept:
        assert r["success"] and r["transpiled_sql"][0].startswith("DECLARE"), r
    else:
        assert not r["success"] and "another dialect's DECLARE" in r["error"], r


# A row in the way of a new one, skipped or replaced, from SQLite to each engine: the table afterwards is SQLite's,
# or the target refuses by name. MariaDB's REPLACE INTO removes the rows in the way, as OR REPLACE does.
_SHOP_ROWS = "(3, 'Alta', '2025-01-01'), (8, 'Mo', '2025-04-04')"
SKIP_OR_REPLACE = [
    ("or-replace", "INSERT OR REPLACE INTO shops (id, city, opened) VALUES " + _SHOP_ROWS,
     {"postgres": "INSERT OR REPLACE", "duckdb": "INSERT OR REPLACE with a column list"}),
    ("or-replace-one", "INSERT OR REPLACE INTO shops (id, city, opened) VALUES (2, 'Alta', '2025-01-01')",
     {"postgres": "INSERT OR REPLACE", "duckdb": "INSERT OR REPLACE with a column list"}),
    ("or-ignore", "INSERT OR IGNORE INTO shops (id, city, opened) VALUES " + _SHOP_ROWS, {}),
]
SKIP_OR_REPLACE_CASES = [(form, sql, target, refusals.get(target)) for form, sql, refusals in SKIP_OR_REPLACE
                         for target in TARGETS]


@pytest.mark.parametrize("form,sql,target,refusal", SKIP_OR_REPLACE_CASES,
                         ids=[f"{c[0]}:sqlite->{c[2]}" for c in SKIP_OR_REPLACE_CASES])
def test_row_in_the_way_skipped_or_replaced(harness, form, sql, target, refusal):
    if refusal:
        r = q.transpile(sql, "sqlite", target)
        assert not r["success"], r
        assert refusal in r["error"], r["error"]
        return
    case = EffectCase(id=form, dialect=target, sql=sql, check=SHOPS, ordered=True, origin=__name__, source="sqlite")
    try:
        harness.check(case, q.format_sql, q.transpile)
    except CheckFailure as e:
        pytest.fail(str(e), pytrace=False)


# TiDB and SingleStore read a change as MariaDB does: each form reaches them as it reaches the mysql target, whose
# text the engine cases run.
MYSQL_FAMILY_FORMS = [
    ("postgres", "CREATE TABLE shops (id INT PRIMARY KEY, city TEXT, opened DATE); "
     "INSERT INTO shops (id, city, opened) VALUES (3, 'A', '2025-01-01') ON CONFLICT (id) DO UPDATE SET city = excluded.city"),
    ("postgres", "CREATE TABLE shops (id INT PRIMARY KEY, city TEXT, opened DATE); "
     "INSERT INTO shops (id, city, opened) VALUES (3, 'A', '2025-01-01') ON CONFLICT (id) DO NOTHING"),
    ("postgres", "DELETE FROM orders USING items WHERE items.id = orders.item_id AND items.qty < 5"),
    ("duckdb", "DELETE FROM orders AS o USING items AS i WHERE i.id = o.item_id AND i.qty < 5"),
    ("sqlite", "INSERT OR IGNORE INTO shops (id, city, opened) VALUES (3, 'A', '2025-01-01')"),
    ("sqlite", "INSERT OR REPLACE INTO shops (id, city, opened) VALUES (3, 'A', '2025-01-01')"),
]


@pytest.mark.parametrize("target", ("tidb", "singlestore"))
@pytest.mark.parametrize("source,sql", MYSQL_FAMILY_FORMS, ids=[f"{s}:{sql[:40]}" for s, sql in MYSQL_FAMILY_FORMS])
def test_mysql_family_reads_a_change_as_mysql(source, sql, target):
    mysql = q.transpile(sql, source, "mysql")
    assert mysql["success"], mysql
    r = q.transpile(sql, source, target)
    assert r["success"] and r["transpiled_sql"] == mysql["transpiled_sql"], (r, mysql)


# T-SQL has no DELETE ... USING: the tables read go in a second FROM after the table changed, and a quotient of whole
# numbers is its / (T-SQL cuts it toward zero, as MySQL's DIV and DuckDB's // do). No engine here runs T-SQL: the
# texts are written by hand from its documentation, read back, and carried on to each engine, which must leave the
# rows the source's statement leaves.
TO_TSQL = [
    ("postgres", "DELETE FROM orders USING items WHERE items.id = orders.item_id AND items.qty < 50",
     "DELETE orders FROM orders, items WHERE items.id = orders.item_id AND items.qty < 50"),
    ("duckdb", "DELETE FROM orders AS o USING items AS i WHERE i.id = o.item_id AND i.qty < 50",
     "DELETE o FROM orders AS o, items AS i WHERE i.id = o.item_id AND i.qty < 50"),
    ("mysql", "UPDATE orders SET amount = amount DIV 3 WHERE -amount DIV 2 < -1",
     "UPDATE orders SET amount = CAST(amount / 3 AS BIGINT) WHERE CAST(-amount / 2 AS BIGINT) < -1"),
    ("duckdb", "UPDATE orders SET amount = (amount + 1) // 2 WHERE id < 6",
     "UPDATE orders SET amount = CAST((amount + 1) / 2 AS BIGINT) WHERE id < 6"),
]
_COMMA_DELETE = pytest.mark.xfail(strict=True, reason="issue 90: T-SQL's DELETE t FROM t, s is read as a DELETE of "
                                  "joined tables, which PostgreSQL, SQLite and DuckDB are refused")
TO_TSQL_CASES = [pytest.param(s, sql, text, t, marks=[_COMMA_DELETE] if text.startswith("DELETE") and t != "mysql"
                              else [], id=f"{s}:{sql[:30]}->tsql->{t}")
                 for s, sql, text in TO_TSQL for t in TARGETS]


@pytest.mark.parametrize("source,sql,text", TO_TSQL, ids=[f"{c[0]}:{c[1][:40]}" for c in TO_TSQL])
def test_change_into_tsql_is_written_as_tsql_reads_it(source, sql, text):
    for target in ("tsql", "fabric"):
        r = q.transpile(sql, source, target)
        assert r["success"] and r["transpiled_sql"] == [text], r
        back = q.format_sql(text, target)
        assert back["success"] and back["formatted_sql"] == text, back


@pytest.mark.parametrize("source,sql,text,target", TO_TSQL_CASES)
def test_change_through_tsql_leaves_the_source_rows(harness, source, sql, text, target):
    _, expected = harness._rows_after(source, sql, ORDERS)
    r = q.transpile(text, "tsql", target)
    assert r["success"], r
    [onward] = r["transpiled_sql"]
    _, after = harness._rows_after(target, onward, ORDERS)
    diff = compare(expected, after, True)
    assert not diff, f"{onward}\nleft:\n{format_rows(after)}\nexpected:\n{format_rows(expected)}\n{diff}"


# ON DUPLICATE KEY UPDATE into a table the text creates: a conflict can be on one key only where the table
# declares one, which a target whose clause names its key names. A bare name is the row that is there, VALUES(c)
# the inserted one; the script's own first INSERT makes the rows in the way.
_KEYED = [
    ("column-key", "CREATE TABLE kv (id INT PRIMARY KEY, qty INT, note VARCHAR(10))",
     "INSERT INTO kv VALUES (1, 3, 'a'), (2, 4, 'b')",
     "INSERT INTO kv VALUES (2, 10, 'x') ON DUPLICATE KEY UPDATE qty = qty + VALUES(qty), note = CONCAT(note, '+')"),
    ("table-key-new-row", "CREATE TABLE kv (id INT, qty INT, note VARCHAR(10), PRIMARY KEY (id))",
     "INSERT INTO kv VALUES (1, 3, 'a')",
     "INSERT INTO kv (id, qty, note) VALUES (5, 7, 'n') ON DUPLICATE KEY UPDATE qty = qty * 2"),
    ("pair-key", "CREATE TABLE kv (id INT, part INT, qty INT, PRIMARY KEY (id, part))",
     "INSERT INTO kv VALUES (1, 1, 3), (1, 2, 4)",
     "INSERT INTO kv VALUES (1, 2, 10) ON DUPLICATE KEY UPDATE qty = kv.qty - VALUES(qty)"),
    # (A binary collation keeps MariaDB's key on text as strict as the others'.)
    ("unique-only", "CREATE TABLE kv (id INT, code VARCHAR(5) COLLATE utf8mb4_bin UNIQUE, qty INT)",
     "INSERT INTO kv VALUES (1, 'a', 3)",
     "INSERT INTO kv VALUES (9, 'a', 1) ON DUPLICATE KEY UPDATE qty = qty + 1, id = VALUES(id)"),
    ("rows", "CREATE TABLE kv (id INT PRIMARY KEY, qty INT)",
     "INSERT INTO kv VALUES (1, 3), (2, 4)",
     "INSERT INTO kv VALUES (1, 5), (3, 6) ON DUPLICATE KEY UPDATE qty = VALUES(qty) - qty"),
    # A key made after the table, by an index or by ALTER TABLE, is the table's one key as well.
    ("later-index", "CREATE TABLE kv (id INT, qty INT); CREATE UNIQUE INDEX kid ON kv (id)",
     "INSERT INTO kv VALUES (1, 3)", "INSERT INTO kv VALUES (1, 5) ON DUPLICATE KEY UPDATE qty = qty + VALUES(qty)"),
    ("added-key", "CREATE TABLE kv (id INT, qty INT); ALTER TABLE kv ADD UNIQUE KEY kid (id)",
     "INSERT INTO kv VALUES (1, 3)", "INSERT INTO kv VALUES (1, 5) ON DUPLICATE KEY UPDATE qty = qty * 10"),
    ("named-key", "CREATE TABLE kv (id INT, qty INT, UNIQUE KEY kid (id))",
     "INSERT INTO kv VALUES (1, 3)", "INSERT INTO kv VALUES (1, 5) ON DUPLICATE KEY UPDATE qty = qty - 1"),
]
KEYED_UPSERTS = [pytest.param(create, rows, sql, target, id=f"{name}->{target}")
                 for name, create, rows, sql in _KEYED for target in ("postgres", "sqlite", "duckdb")]


@pytest.mark.parametrize("create,rows,sql,target", KEYED_UPSERTS)
def test_upsert_into_a_declared_key_leaves_the_source_rows(scratch_engine, create, rows, sql, target):
    text = f"{create}; {rows}; {sql}"
    result = q.transpile(text, "mysql", target)
    if not result["success"]:
        # DuckDB's upsert writes a row once: of several rows, it is refused by name.
        assert target == "duckdb" and "more than one row" in result["error"], result
        return
    source = scratch_engine("mysql", "keyed")
    source.script(text)
    after = scratch_engine(target, "keyed")
    after.script(";\n".join(result["transpiled_sql"]))
    check = "SELECT * FROM kv ORDER BY 1, 2"
    diff = compare(source.run(check), after.run(check), True)
    assert not diff, f"{result['transpiled_sql'][-1]}\n{diff}"


# A conflict may be on either of two keys, or on one the text does not show: no key can be named.
@pytest.mark.parametrize("text", [
    "CREATE TABLE kv (id INT PRIMARY KEY, code VARCHAR(5) COLLATE utf8mb4_bin UNIQUE, qty INT); "
    "INSERT INTO kv VALUES (1, 'a', 3) ON DUPLICATE KEY UPDATE qty = 1",
    "CREATE TABLE kv (id INT PRIMARY KEY, qty INT); CREATE UNIQUE INDEX kq ON kv (qty); "
    "INSERT INTO kv VALUES (1, 3) ON DUPLICATE KEY UPDATE qty = 1",
    "INSERT INTO kv VALUES (1, 3) ON DUPLICATE KEY UPDATE qty = 1",
])
def test_upsert_without_one_declared_key_is_refused_by_name(text):
    result = q.transpile(text, "mysql", "postgres")
    assert not result["success"] and "ON DUPLICATE KEY UPDATE" in result["error"], result


# A conflict clause that leaves its key to the engine, or names a constraint: PostgreSQL's DO UPDATE needs the key,
# which the table's one declared key gives; SQLite and DuckDB read no ON CONSTRAINT, whose constraint's columns the
# text shows; DuckDB takes no clause without its key on a table of two keys, where MySQL's and SQLite's fire on
# either: refused by name there.
_SOLE = "CREATE TABLE kv (id INT PRIMARY KEY, qty INT)"
_PAIR = "CREATE TABLE kv (id INT PRIMARY KEY, code VARCHAR(5) UNIQUE, qty INT)"
# MariaDB's key on text without a binary collation ignores letter case, which the others' do not.
_PAIR_MYSQL = "CREATE TABLE kv (id INT PRIMARY KEY, code VARCHAR(5) COLLATE utf8mb4_bin UNIQUE, qty INT)"
_NAMED = "CREATE TABLE kv (id INT, part INT, qty INT, CONSTRAINT kv_key UNIQUE (id, part))"
_KEYLESS = "CREATE TABLE kv (id INT, qty INT)"
CONFLICT_KEYS = [
    ("sqlite", _SOLE, "INSERT INTO kv VALUES (1, 3)",
     "INSERT INTO kv VALUES (1, 4), (2, 5) ON CONFLICT DO UPDATE SET qty = excluded.qty * 3", None),
    ("duckdb", _SOLE, "INSERT INTO kv VALUES (1, 3)",
     "INSERT INTO kv VALUES (1, 4) ON CONFLICT DO UPDATE SET qty = qty + excluded.qty", None),
    ("postgres", _NAMED, "INSERT INTO kv VALUES (1, 1, 3)",
     "INSERT INTO kv VALUES (1, 1, 4), (1, 2, 5) ON CONFLICT ON CONSTRAINT kv_key DO UPDATE SET qty = excluded.qty + 1",
     None),
    ("mysql", _PAIR_MYSQL, "INSERT INTO kv VALUES (1, 'a', 3)",
     "INSERT INTO kv VALUES (2, 'a', 4) ON DUPLICATE KEY UPDATE qty = qty + 1",
     "ON DUPLICATE KEY UPDATE"),
    ("sqlite", _PAIR, "INSERT INTO kv VALUES (1, 'a', 3)",
     "INSERT INTO kv VALUES (2, 'a', 4) ON CONFLICT DO UPDATE SET qty = qty + 1",
     "without its key"),
    # A table of no unique key meets no conflict: every row is inserted.
    ("mysql", _KEYLESS, "INSERT INTO kv VALUES (1, 3)",
     "INSERT INTO kv VALUES (1, 4), (1, 5) ON DUPLICATE KEY UPDATE qty = qty + 1", None),
    ("sqlite", _KEYLESS, "INSERT INTO kv VALUES (1, 3)",
     "INSERT INTO kv VALUES (1, 4) ON CONFLICT DO UPDATE SET qty = qty + 1", None),
    # A unique index dropped is no key.
    ("mysql", _KEYLESS + "; CREATE UNIQUE INDEX kid ON kv (id); DROP INDEX kid ON kv", "INSERT INTO kv VALUES (1, 3)",
     "INSERT INTO kv VALUES (1, 4) ON DUPLICATE KEY UPDATE qty = qty + 1", None),
    ("mysql", _SOLE + "; CREATE UNIQUE INDEX kq ON kv (qty); DROP INDEX kq ON kv", "INSERT INTO kv VALUES (1, 3)",
     "INSERT INTO kv VALUES (1, 4), (2, 3) ON DUPLICATE KEY UPDATE qty = qty + VALUES(qty)", "ON DUPLICATE KEY UPDATE"),
    # Rows giving one key the same value: MySQL and SQLite update the row for each in turn, PostgreSQL refuses a
    # row met twice, DuckDB updates it for the first row only: refused by name there.
    ("mysql", _SOLE, "INSERT INTO kv VALUES (1, 3)",
     "INSERT INTO kv VALUES (1, 4), (2, 1), (1, 6) ON DUPLICATE KEY UPDATE qty = qty * 10 + VALUES(qty)",
     "ON DUPLICATE KEY UPDATE"),
    ("mysql", _NAMED, "INSERT INTO kv VALUES (1, 1, 3)",
     "INSERT INTO kv (part, id, qty) VALUES (1, 1, 4), (2, 1, 5), (1, 1, 6) "
     "ON DUPLICATE KEY UPDATE qty = qty * 10 + VALUES(qty)", "ON DUPLICATE KEY UPDATE"),
    ("sqlite", _SOLE, "INSERT INTO kv VALUES (1, 3)",
     "INSERT INTO kv VALUES (1, 4), (1, 6) ON CONFLICT (id) DO UPDATE SET qty = qty * 10 + excluded.qty",
     "ON CONFLICT DO UPDATE"),
]


@pytest.mark.parametrize("source,create,rows,sql,refusal,target", [
    pytest.param(*case, target, id=f"{n}:{case[0]}->{target}") for n, case in enumerate(CONFLICT_KEYS)
    for target in ("postgres", "mysql", "sqlite", "duckdb") if target != case[0]])
def test_a_conflict_clause_takes_the_key_the_text_declares(scratch_engine, source, create, rows, sql, refusal, target):
    text = f"{create}; {rows}; {sql}"
    result = q.transpile(text, source, target)
    if not result["success"]:
        assert refusal and refusal in result["error"] and target in ("postgres", "duckdb"), result
        return
    expected = scratch_engine(source, "conflict_keys")
    expected.script(text)
    after = scratch_engine(target, "conflict_keys")
    after.script(";\n".join(result["transpiled_sql"]))
    check = "SELECT * FROM kv ORDER BY 1, 2"
    diff = compare(expected.run(check), after.run(check), True)
    assert not diff, f"{result['transpiled_sql'][-1]}\n{diff}"


# ON DUPLICATE KEY UPDATE after a query may read the query's row from its own tables: MariaDB reads s.q as the
# query gives it, before its cast to the column's type (5.4 here, where the inserted row holds 5), and ON CONFLICT
# sees only the table's row and excluded. Refused by name, never handed over (PostgreSQL and SQLite refuse s.q).
_QUERY_ROWS = ("CREATE TABLE kv (id INT PRIMARY KEY, qty INT); CREATE TABLE src (id INT, qty DECIMAL(5,1)); "
               "INSERT INTO src VALUES (1, 5.4); INSERT INTO kv VALUES (1, 1); ")
QUERY_ROW_UPSERTS = [
    (_QUERY_ROWS + "INSERT INTO kv SELECT id, qty FROM src ON DUPLICATE KEY UPDATE qty = kv.qty + src.qty * 10", 55),
    (_QUERY_ROWS + "INSERT INTO kv (id, qty) SELECT s.id, s.qty FROM src AS s ON DUPLICATE KEY UPDATE qty = s.qty * 10",
     54),
    (_QUERY_ROWS + "INSERT INTO kv SELECT * FROM (SELECT id, qty FROM src) AS incoming "
     "ON DUPLICATE KEY UPDATE qty = incoming.qty * 10", 54),
]


@pytest.mark.parametrize("text,qty", QUERY_ROW_UPSERTS)
def test_upsert_reading_the_querys_row_is_refused_by_name(scratch_engine, text, qty):
    source = scratch_engine("mysql", "query_rows")
    source.script(text)
    assert source.run("SELECT qty FROM kv") == [(qty,)]
    for target in ("postgres", "sqlite", "duckdb"):
        result = q.transpile(text, "mysql", target)
        assert not result["success"] and "ON DUPLICATE KEY UPDATE" in result["error"], result


# ON CONFLICT of one key into MariaDB's ON DUPLICATE KEY UPDATE, which fires on a row in the way of any key:
# where the text's table has another key, a row in the way of that one is refused by the source and would be
# updated by MariaDB, so the statement is refused by name; so is a table whose keys the text does not show
# (made before the text, or in another schema). A table whose one key is the target keeps the form. Keys
# added later by ALTER TABLE or CREATE UNIQUE INDEX count.
_KEYS = "CREATE TABLE kv (id INT PRIMARY KEY, u INT{unique}, qty INT)"
_ROWS = "INSERT INTO kv VALUES (1, 1, 1), (2, 2, 2)"
_NO_KEY = "CREATE TABLE kv (id INT, u INT, qty INT)"
ONE_KEY_UPSERTS = [
    ("other-key", _KEYS.format(unique=" UNIQUE"), "INSERT INTO kv VALUES (1, 9, 5) ON CONFLICT (u) DO UPDATE SET qty = 0",
     True, "several unique keys"),
    ("other-key-nothing", _KEYS.format(unique=" UNIQUE"), "INSERT INTO kv VALUES (1, 9, 5) ON CONFLICT (u) DO NOTHING",
     True, "several unique keys"),
    ("named-constraint", _KEYS.format(unique=" CONSTRAINT kv_u UNIQUE"),
     "INSERT INTO kv VALUES (2, 7, 5) ON CONFLICT ON CONSTRAINT kv_u DO UPDATE SET qty = 60", True, "several unique keys"),
    ("key-by-alter", _KEYS.format(unique="") + "; ALTER TABLE kv ADD CONSTRAINT kv_u UNIQUE (u)",
     "INSERT INTO kv VALUES (1, 9, 5) ON CONFLICT (u) DO UPDATE SET qty = 0", True, "several unique keys"),
    ("key-by-index", _KEYS.format(unique="") + "; CREATE UNIQUE INDEX kv_u ON kv (u)",
     "INSERT INTO kv VALUES (1, 9, 5) ON CONFLICT (u) DO UPDATE SET qty = 0", True, "several unique keys"),
    ("unknown-keys", _KEYS.format(unique=" UNIQUE"), "INSERT INTO kv VALUES (1, 9, 5) ON CONFLICT (u) DO UPDATE SET qty = 0",
     False, "keys the text does not show"),
    ("unknown-sole-key", _KEYS.format(unique=""), "INSERT INTO kv VALUES (1, 9, 5) ON CONFLICT (id) DO UPDATE SET qty = 0",
     False, "keys the text does not show"),
    ("sole-key", _KEYS.format(unique=""), "INSERT INTO kv VALUES (1, 9, 5) ON CONFLICT (id) DO UPDATE SET qty = 0",
     True, None),
    ("sole-key-by-index", _NO_KEY + "; CREATE UNIQUE INDEX kv_u ON kv (u)",
     "INSERT INTO kv VALUES (3, 2, 5) ON CONFLICT (u) DO UPDATE SET qty = 0", True, None),
    ("sole-key-by-alter", _NO_KEY + "; ALTER TABLE kv ADD PRIMARY KEY (id)",
     "INSERT INTO kv VALUES (2, 9, 5) ON CONFLICT (id) DO NOTHING", True, None),
    # A numbered column that leads no key is given a key of its own in MariaDB, which the form also meets.
    *[(f"numbered-{numbered.split()[0].lower()}", f"CREATE TABLE kv (id INT PRIMARY KEY, u {numbered}, qty INT)",
       f"INSERT INTO kv VALUES (3, 1, 5) ON CONFLICT (id) {action}", True, "several unique keys")
      for numbered in ("SERIAL", "BIGSERIAL", "SMALLSERIAL", "INT GENERATED BY DEFAULT AS IDENTITY")
      for action in ("DO UPDATE SET qty = 0", "DO NOTHING")],
    ("numbered-key", "CREATE TABLE kv (id SERIAL PRIMARY KEY, u INT, qty INT)",
     "INSERT INTO kv VALUES (2, 9, 5) ON CONFLICT (id) DO UPDATE SET qty = 0", True, None),
    # A clause whose columns are not the table's one key: the source refuses it, MariaDB would fire on that key.
    ("not-the-key", _KEYS.format(unique=""), "INSERT INTO kv VALUES (1, 2, 5) ON CONFLICT (u) DO UPDATE SET qty = 0",
     True, "not the table's key"),
    ("not-the-key-nothing", _KEYS.format(unique=""), "INSERT INTO kv VALUES (3, 2, 5) ON CONFLICT (u) DO NOTHING",
     True, "not the table's key"),
    ("not-the-index-key", _NO_KEY + "; CREATE UNIQUE INDEX kv_u ON kv (u)",
     "INSERT INTO kv VALUES (1, 9, 5) ON CONFLICT (id) DO UPDATE SET qty = 0", True, "not the table's key"),
    ("wider-than-the-key", _KEYS.format(unique=""),
     "INSERT INTO kv VALUES (1, 1, 5) ON CONFLICT (id, u) DO UPDATE SET qty = 0", True, "not the table's key"),
    ("part-of-the-key", "CREATE TABLE kv (id INT, u INT, qty INT, PRIMARY KEY (id, u))",
     "INSERT INTO kv VALUES (1, 1, 5) ON CONFLICT (id) DO UPDATE SET qty = 0", True, "not the table's key"),
    ("key-in-other-order", "CREATE TABLE kv (id INT, u INT, qty INT, PRIMARY KEY (id, u))",
     "INSERT INTO kv VALUES (1, 1, 5) ON CONFLICT (u, id) DO UPDATE SET qty = 0", True, None),
    ("named-sole-key", "CREATE TABLE kv (id INT CONSTRAINT kv_k PRIMARY KEY, u INT, qty INT)",
     "INSERT INTO kv VALUES (2, 7, 5) ON CONFLICT ON CONSTRAINT kv_k DO UPDATE SET qty = 60", True, None),
]


def _one_key_cases():
    for name, create, statement, shown, refusal in ONE_KEY_UPSERTS:
        for source in ("postgres", "sqlite", "duckdb"):
            if ("ON CONSTRAINT" in statement or "ALTER TABLE" in create or "SERIAL" in create or
                    "IDENTITY" in create) and source != "postgres":
                continue
            yield pytest.param(source, create, statement, shown, refusal, id=f"{name}:{source}")


@pytest.mark.parametrize("source,create,statement,shown,refusal", list(_one_key_cases()))
def test_upsert_of_one_key_into_any_key_form(scratch_engine, source, create, statement, shown, refusal):
    text = f"{create}; {_ROWS}; {statement}" if shown else statement
    result = q.transpile(text, "postgresql" if source == "postgres" else source, "mysql")
    if refusal:
        assert not result["success"] and refusal in result["error"], result
        if "not the table's key" in refusal:
            refusing = scratch_engine(source, "one_key")
            refusing.script(f"{create}; {_ROWS}")
            with pytest.raises(Exception):
                refusing.script(statement)
        return
    assert result["success"], result.get("error")
    expected_engine = scratch_engine(source, "one_key")
    expected_engine.script(f"{create}; {_ROWS}")
    expected_engine.script(statement)
    target = scratch_engine("mysql", "one_key")
    target.script(";\n".join(result["transpiled_sql"]))
    want, got = expected_engine.run("SELECT * FROM kv ORDER BY id"), target.run("SELECT * FROM kv ORDER BY id")
    assert not compare(want, got, True), f"{result['transpiled_sql']}\n{format_rows(got)}\n{format_rows(want)}"


# UPDATE ... SET (a, b) = (x, y), from the engines that read it, on every engine: each value reads the row as it
# was (a swap swaps), so where the target's SET reads the items before it the statement is refused by name.
SET_ROWS = [("postgres", "UPDATE m SET (a, b) = (b, a) WHERE id = 1"),
            ("postgres", "UPDATE m SET (a, b) = (b + 10, 7), id = id + 100"),
            ("postgres", "UPDATE m SET (a) = (SELECT 5)"),
            ("sqlite", "UPDATE m SET (a, b) = (b, a + b) WHERE id = 2"),
            ("duckdb", "UPDATE m SET (b, a) = (a, b)")]
_SET_TABLE = "CREATE TABLE m (id INT PRIMARY KEY, a INT, b INT); INSERT INTO m VALUES (1, 1, 2), (2, 3, 4)"


def _m_after(scratch_engine, engine_name, statements):
    engine = scratch_engine(engine_name, "set_rows")
    for statement in statements:
        engine.script(statement)
    return sorted(tuple(row) for row in engine.run("SELECT id, a, b FROM m"))


@pytest.mark.parametrize("target", TARGETS)
@pytest.mark.parametrize("source,sql", SET_ROWS, ids=[f"{s}:{sql}" for s, sql in SET_ROWS])
def test_a_set_row_gives_each_column_its_value(scratch_engine, source, sql, target):
    want = _m_after(scratch_engine, source, [_SET_TABLE, sql])
    result = q.transpile(sql, DIALECT.get(source, source), DIALECT.get(target, target))
    if not result["success"]:
        assert FACTS[target]["set_reads_earlier_assignments"] == "true", result["error"]
        assert "SET" in result["error"], result["error"]
        return
    assert _m_after(scratch_engine, target, [_SET_TABLE] + result["transpiled_sql"]) == want, result["transpiled_sql"]


# DEFAULT in a SET row is each column's default, as after a single =, in UPDATE and in the upsert's SET; the
# whole script is translated, so a target without DEFAULT there can write the table's default or refuse by name.
_SET_DEFAULT_TABLE = "CREATE TABLE m (id INT PRIMARY KEY, a INT DEFAULT 7, b INT); INSERT INTO m VALUES (1, 1, 2), (2, 3, 4)"
SET_DEFAULT_ROWS = [("postgres", "UPDATE m SET (a, b) = (DEFAULT, 9) WHERE id = 1"),
                    ("postgres", "UPDATE m SET (a, b) = (DEFAULT, DEFAULT)"),
                    ("postgres", "UPDATE m SET (b, a) = (a, DEFAULT), id = id + 10"),
                    ("postgres", "INSERT INTO m VALUES (1, 5, 6) ON CONFLICT (id) DO UPDATE SET (a, b) = (excluded.b, excluded.a)"),
                    ("sqlite", "INSERT INTO m VALUES (2, 5, 6) ON CONFLICT (id) DO UPDATE SET (b, a) = (excluded.a, 0)"),
                    ("duckdb", "INSERT INTO m VALUES (1, 5, 6) ON CONFLICT (id) DO UPDATE SET (a, b) = (excluded.b, m.a)"),
                    ("postgres", "INSERT INTO m VALUES (2, 5, 6) ON CONFLICT (id) DO UPDATE SET (a, b) = (DEFAULT, excluded.b)")]


@pytest.mark.parametrize("target", ["postgres", "mysql", "sqlite", "duckdb"])
@pytest.mark.parametrize("source,sql", SET_DEFAULT_ROWS, ids=[f"{s}:{sql}" for s, sql in SET_DEFAULT_ROWS])
def test_a_set_row_keeps_default_and_reads_in_upserts(scratch_engine, source, sql, target):
    want = _m_after(scratch_engine, source, [_SET_DEFAULT_TABLE, sql])
    result = q.transpile(f"{_SET_DEFAULT_TABLE}; {sql}", DIALECT.get(source, source), DIALECT.get(target, target))
    if not result["success"]:
        assert target != source and "Parse error" not in result["error"] and "not supported" in result["error"], result
        return
    assert "DEFAULT\"" not in " ".join(result["transpiled_sql"]) and "`DEFAULT`" not in " ".join(result["transpiled_sql"])
    assert _m_after(scratch_engine, target, result["transpiled_sql"]) == want, result["transpiled_sql"]


def test_a_set_row_of_another_width_is_a_parse_error():
    result = q.transpile("UPDATE m SET (a, b) = (1, 2, 3)", "postgresql", "sqlite")
    assert not result["success"] and "as many values as columns" in result["error"], result
