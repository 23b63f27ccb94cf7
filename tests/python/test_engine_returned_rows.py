"""The rows a data-changing statement returns (RETURNING, T-SQL's OUTPUT inserted.c / deleted.c), from each
source that has the form to every engine, driven by the dialect facts: a target whose statement of that kind
returns rows gives the source's returned rows and leaves the source's table, any other refuses the statement by
name. T-SQL runs on no engine here: its references are PostgreSQL statements written by hand from what T-SQL
documents (inserted is the row after the change, deleted the row before it). T-SQL as a target is checked against
texts written by hand from the same documentation, then carried on to every engine, whose rows must be the
source's."""
import pytest

import quorlane_core as q
from engines.effects import EffectHarness
from engines.families import load_facts
from engines.rows import compare, format_rows

FACTS = load_facts()
TARGETS = ("postgres", "mysql", "sqlite", "duckdb")
ORDERS = "SELECT * FROM orders ORDER BY id"
_NEW = "INSERT INTO orders (id, item_id, placed, amount) VALUES (20, 1, '2025-01-01', 7)"

# (form, sources, statement, PostgreSQL reference for a source no engine runs, statement kind)
FORMS = [
    ("delete-output", ("tsql",), "DELETE FROM orders OUTPUT deleted.id, deleted.amount WHERE amount > 4",
     "DELETE FROM orders WHERE amount > 4 RETURNING id, amount", "delete"),
    ("delete-output-star", ("tsql",), "DELETE FROM orders OUTPUT deleted.* WHERE note = 'gift'",
     "DELETE FROM orders WHERE note = 'gift' RETURNING *", "delete"),
    ("insert-output", ("tsql",), "INSERT INTO orders (id, item_id, placed, amount) OUTPUT inserted.id, "
     "inserted.amount * 2 AS twice, inserted.note VALUES (20, 1, '2025-01-01', 7)",
     _NEW + " RETURNING id, amount * 2 AS twice, note", "insert"),
    ("insert-select-output", ("tsql",), "INSERT INTO orders (id, item_id, placed, amount) OUTPUT inserted.id "
     "SELECT id + 100, item_id, placed, amount FROM orders WHERE amount > 4",
     "INSERT INTO orders (id, item_id, placed, amount) SELECT id + 100, item_id, placed, amount FROM orders "
     "WHERE amount > 4 RETURNING id", "insert"),
    ("update-output-new", ("tsql",), "UPDATE orders SET amount = amount + 1 OUTPUT inserted.id, inserted.amount "
     "WHERE note = 'gift'", "UPDATE orders SET amount = amount + 1 WHERE note = 'gift' RETURNING id, amount",
     "update"),
    # The old value of a column the UPDATE leaves alone is its new one.
    ("update-output-untouched-old", ("tsql",), "UPDATE orders SET amount = 0 OUTPUT deleted.id, deleted.note, "
     "inserted.amount WHERE id < 4", "UPDATE orders SET amount = 0 WHERE id < 4 RETURNING id, note, amount",
     "update"),
    # With other tables read, the statement's own rows are named by the target's name.
    ("delete-join-output", ("tsql",), "DELETE o OUTPUT deleted.id, deleted.amount FROM orders o "
     "JOIN items i ON i.id = o.item_id WHERE i.qty < 5", "DELETE FROM orders o USING items i "
     "WHERE i.id = o.item_id AND i.qty < 5 RETURNING o.id, o.amount", "delete"),
    ("update-join-output", ("tsql",), "UPDATE o SET amount = i.qty OUTPUT inserted.id, inserted.amount "
     "FROM orders o JOIN items i ON i.id = o.item_id WHERE i.qty < 5", "UPDATE orders o SET amount = i.qty "
     "FROM items i WHERE i.id = o.item_id AND i.qty < 5 RETURNING o.id, o.amount", "update"),
    ("delete-output-expressions", ("tsql",), "DELETE FROM orders OUTPUT deleted.id, -deleted.amount AS m, "
     "deleted.amount * 3 - 1 AS t, deleted.amount % 4 AS r WHERE id < 7",
     "DELETE FROM orders WHERE id < 7 RETURNING id, -amount AS m, amount * 3 - 1 AS t, amount % 4 AS r", "delete"),
    # The source's readings reach the items: + of a NULL text is NULL, ISNULL, / of integers the text shows.
    ("delete-output-readings", ("tsql",), "DELETE FROM orders OUTPUT deleted.id, deleted.note + '!' AS n, "
     "ISNULL(deleted.note, '-') AS m, CAST(deleted.amount AS INT) / 2 AS h WHERE id < 7",
     "DELETE FROM orders WHERE id < 7 RETURNING id, note || '!' AS n, COALESCE(note, '-') AS m, "
     "CAST(amount AS INT) / 2 AS h", "delete"),
    ("update-output-readings", ("tsql",), "UPDATE orders SET amount = amount + 1 OUTPUT inserted.id, "
     "'#' + inserted.note AS n, CAST(inserted.amount AS INT) / 4 AS q WHERE id > 6",
     "UPDATE orders SET amount = amount + 1 WHERE id > 6 RETURNING id, '#' || note AS n, amount / 4 AS q", "update"),
    ("update-output-calls", ("tsql",), "UPDATE orders SET note = COALESCE(note, '-') OUTPUT inserted.id, "
     "LEN(inserted.note) AS l, IIF(inserted.amount > 3, 'big', 'small') AS s, UPPER(inserted.note) AS u "
     "WHERE id < 7", "UPDATE orders SET note = COALESCE(note, '-') WHERE id < 7 RETURNING id, LENGTH(note) AS l, "
     "CASE WHEN amount > 3 THEN 'big' ELSE 'small' END AS s, UPPER(note) AS u", "update"),
    ("insert-output-null-row", ("tsql",), "INSERT INTO orders (id, item_id, placed, amount) OUTPUT inserted.id, "
     "COALESCE(inserted.note, 'none') AS n, inserted.amount + 1 AS k "
     "VALUES (20, 1, '2025-01-01', 7), (21, 2, '2025-01-02', 9)",
     "INSERT INTO orders (id, item_id, placed, amount) VALUES (20, 1, '2025-01-01', 7), (21, 2, '2025-01-02', 9) "
     "RETURNING id, COALESCE(note, 'none') AS n, amount + 1 AS k", "insert"),
    ("delete-returning", ("postgres", "sqlite", "duckdb"), "DELETE FROM orders WHERE amount > 4 RETURNING id, amount",
     None, "delete"),
    ("insert-returning", ("postgres", "sqlite", "duckdb"), _NEW + " RETURNING id, note", None, "insert"),
    ("update-returning", ("postgres", "sqlite", "duckdb"), "UPDATE orders SET amount = amount * 2 "
     "WHERE note = 'gift' RETURNING id, amount", None, "update"),
    # A RETURNING that sees the changed table alone reads its columns by the table's name or alias, and no
    # column of a FROM or USING table.
    ("update-from-returning-own", ("postgres",), "UPDATE orders o SET amount = i.qty FROM items i "
     "WHERE i.id = o.item_id AND i.qty < 5 RETURNING o.id, o.amount", None, "update"),
    ("update-from-returning-other", ("postgres",), "UPDATE orders o SET amount = i.qty FROM items i "
     "WHERE i.id = o.item_id AND i.qty < 5 RETURNING o.id, i.qty", None, "update"),
    ("delete-using-returning-other", ("postgres",), "DELETE FROM orders USING items WHERE items.id = "
     "orders.item_id AND items.qty < 5 RETURNING orders.id, items.qty", None, "delete"),
    ("delete-aliased-returning", ("postgres", "duckdb"), "DELETE FROM orders AS o WHERE o.amount > 4 "
     "RETURNING o.id, o.amount + 1 AS more", None, "delete"),
    # Where RETURNING sees the changed table alone, a bare name is its column, even beside a FROM or USING table of
    # the same column names; a target whose RETURNING sees them all is told whose.
    ("update-from-returning-bare", ("sqlite", "duckdb"), "UPDATE orders SET amount = items.qty FROM items "
     "WHERE items.id = orders.item_id AND items.qty < 5 RETURNING id, amount * 2 AS twice", None, "update"),
    ("update-from-returning-bare-alias", ("sqlite", "duckdb"), "UPDATE orders AS o SET amount = i.qty FROM items AS i "
     "WHERE i.id = o.item_id AND i.qty < 5 RETURNING id, amount", None, "update"),
    ("delete-using-returning-bare", ("duckdb",), "DELETE FROM orders USING items WHERE items.id = orders.item_id "
     "AND items.qty < 5 RETURNING id, amount", None, "delete"),
]


# MariaDB returns the rows of a DELETE from one table alone.
LACKS = {("delete-join-output", "mysql"): "DELETE of joined tables with RETURNING",
         ("delete-using-returning-other", "mysql"): "DELETE ... USING with RETURNING",
         ("delete-using-returning-bare", "mysql"): "DELETE ... USING with RETURNING",
         **{(form, t): "RETURNING a column of another table" for t in ("sqlite", "duckdb")
            for form in ("update-from-returning-other", "delete-using-returning-other")}}


def _takes(kind, target):
    return FACTS[target][f"{kind}_returning"] == "true"


CASES = [(form, source, target, sql, ref, _takes(kind, target) and (form, target) not in LACKS, kind)
         for form, sources, sql, ref, kind in FORMS for source in sources for target in TARGETS]


def _id(c):
    return f"{c[0]}:{c[1]}->{c[2]}"


@pytest.fixture(scope="module")
def harness(engine_servers):
    return EffectHarness(engine_servers)


def _returned_and_after(harness, dialect, sql):
    engine = harness._fresh(dialect)
    returned = engine.run(sql)
    return returned, engine.run(ORDERS)


def _assert_same_rows(harness, expected_rows, target, text):
    expected, expected_after = expected_rows
    returned, after = _returned_and_after(harness, target, text)
    diff = compare(expected, returned, False)
    assert not diff, f"{text}\nreturned:\n{format_rows(returned)}\nexpected:\n{format_rows(expected)}\n{diff}"
    diff = compare(expected_after, after, True)
    assert not diff, f"{text}\nleft:\n{format_rows(after)}\nexpected:\n{format_rows(expected_after)}\n{diff}"


@pytest.mark.parametrize("form,source,target,sql,reference,taken,kind", [c for c in CASES if c[5]],
                         ids=[_id(c) for c in CASES if c[5]])
def test_returned_rows_are_the_source_rows(harness, form, source, target, sql, reference, taken, kind):
    expected = _returned_and_after(harness, "postgres" if reference else source, reference or sql)
    r = q.transpile(sql, source, target)
    assert r["success"], r
    [text] = r["transpiled_sql"]
    _assert_same_rows(harness, expected, target, text)
    back = q.format_sql(text, target)
    assert back["success"] and back["formatted_sql"] == text, back


@pytest.mark.parametrize("form,source,target,sql,reference,taken,kind", [c for c in CASES if not c[5]],
                         ids=[_id(c) for c in CASES if not c[5]])
def test_returned_rows_the_target_lacks_are_refused(form, source, target, sql, reference, taken, kind):
    r = q.transpile(sql, source, target)
    assert not r["success"], r
    assert LACKS.get((form, target), f"{kind.upper()} ... RETURNING") in r["error"], r["error"]


# Every dialect: a statement kind whose RETURNING the target lacks fails by name, never as text it refuses; a
# target that writes OUTPUT gets it.
KINDS = {
    "insert": "INSERT INTO orders (id) VALUES (1) RETURNING id",
    "update": "UPDATE orders SET amount = 1 RETURNING id",
    "delete": "DELETE FROM orders WHERE id = 1 RETURNING id",
}


@pytest.mark.parametrize("kind", sorted(KINDS))
@pytest.mark.parametrize("target", sorted(d for d in FACTS if d != "generic"))
def test_returning_reaches_only_targets_that_take_it(kind, target):
    r = q.transpile(KINDS[kind], "postgres", target)
    if FACTS[target]["dml_output_clause"] == "true":
        assert r["success"], r
        assert "OUTPUT inserted.id" in r["transpiled_sql"][0] or "OUTPUT deleted.id" in r["transpiled_sql"][0], r
    elif _takes(kind, target):
        assert r["success"], r
        assert "RETURNING" in r["transpiled_sql"][0]
    else:
        assert not r["success"], r
        assert f"{kind.upper()} ... RETURNING" in r["error"], r["error"]


# OUTPUT values RETURNING cannot give: the row an UPDATE replaced, the other image of an INSERT or DELETE, rows
# written into a table.
OUTPUT_REFUSALS = [
    ("UPDATE orders SET amount = amount + 1 OUTPUT deleted.amount, inserted.amount WHERE id = 1",
     "OUTPUT deleted values of an UPDATE"),
    ("UPDATE orders SET amount = 1 OUTPUT deleted.* WHERE id = 1", "OUTPUT deleted values of an UPDATE"),
    ("DELETE FROM orders OUTPUT inserted.id WHERE id = 1", "OUTPUT inserted values of a DELETE"),
    ("INSERT INTO orders (id) OUTPUT deleted.id VALUES (1)", "OUTPUT deleted values of an INSERT"),
    ("DELETE FROM orders OUTPUT deleted.id INTO gone WHERE id = 1", "OUTPUT ... INTO"),
    ("INSERT INTO orders (id) OUTPUT inserted.id INTO made (id) VALUES (1)", "OUTPUT ... INTO"),
]


@pytest.mark.parametrize("target", TARGETS)
@pytest.mark.parametrize("sql,name", OUTPUT_REFUSALS)
def test_output_without_a_returning_form_fails_by_name(sql, name, target):
    r = q.transpile(sql, "tsql", target)
    assert not r["success"], r
    assert name in r["error"], r["error"]


def test_output_stays_between_dialects_that_write_it():
    sql = "UPDATE orders SET amount = amount + 1 OUTPUT deleted.amount, inserted.amount WHERE id = 1"
    r = q.transpile(sql, "tsql", "tsql")
    assert r["success"] and r["transpiled_sql"] == [sql], r


# RETURNING into T-SQL: each column of the changed table named by the row OUTPUT shows it in. (source, statement,
# T-SQL written by hand from its documentation, statement kind)
TO_TSQL = [
    ("postgres", "DELETE FROM orders WHERE amount > 4 RETURNING id, amount",
     "DELETE FROM orders OUTPUT deleted.id, deleted.amount WHERE amount > 4", "delete"),
    ("postgres", _NEW + " RETURNING *",
     "INSERT INTO orders (id, item_id, placed, amount) OUTPUT inserted.* VALUES (20, 1, '2025-01-01', 7)", "insert"),
    ("sqlite", "INSERT INTO orders (id, item_id, placed, amount) SELECT id + 100, item_id, placed, amount "
     "FROM orders WHERE amount > 4 RETURNING id, amount",
     "INSERT INTO orders (id, item_id, placed, amount) OUTPUT inserted.id, inserted.amount SELECT id + 100, item_id, "
     "placed, amount FROM orders WHERE amount > 4", "insert"),
    ("duckdb", "UPDATE orders SET amount = amount + 1 WHERE note = 'gift' RETURNING id, amount * 2 AS twice, "
     "orders.note", "UPDATE orders SET amount = amount + 1 OUTPUT inserted.id, inserted.amount * 2 AS twice, "
     "inserted.note WHERE note = 'gift'", "update"),
    ("postgres", "UPDATE orders SET note = UPPER(note) WHERE amount < 3 RETURNING orders.*",
     "UPDATE orders SET note = UPPER(note) OUTPUT inserted.* WHERE amount < 3", "update"),
    ("sqlite", "UPDATE orders SET amount = items.qty FROM items WHERE items.id = orders.item_id AND items.qty < 5 "
     "RETURNING id, amount", "UPDATE orders SET amount = items.qty OUTPUT inserted.id, inserted.amount FROM items "
     "WHERE items.id = orders.item_id AND items.qty < 5", "update"),
    # T-SQL's DELETE FROM and UPDATE take no alias after the table: the table goes by its name.
    ("postgres", "DELETE FROM orders AS o WHERE o.amount > 4 RETURNING o.id",
     "DELETE FROM orders OUTPUT deleted.id WHERE orders.amount > 4", "delete"),
    ("postgres", "UPDATE orders AS o SET amount = i.qty FROM items AS i WHERE i.id = o.item_id RETURNING o.id, o.amount",
     "UPDATE orders SET amount = i.qty OUTPUT inserted.id, inserted.amount FROM items AS i WHERE i.id = orders.item_id",
     "update"),
    # T-SQL's + joins texts only: a number joined to a text is written as a text, in the rows and in OUTPUT.
    ("sqlite", "INSERT INTO orders (id, item_id, placed, amount, note) VALUES (20, 1, '2025-01-01', 7, 'n' || 5) "
     "RETURNING id, note", "INSERT INTO orders (id, item_id, placed, amount, note) OUTPUT inserted.id, inserted.note "
     "VALUES (20, 1, '2025-01-01', 7, 'n' + CAST(5 AS VARCHAR(MAX)))", "insert"),
    ("postgres", "UPDATE orders SET note = note || 1 WHERE id < 4 RETURNING id, note || amount * 2 AS n",
     "UPDATE orders SET note = note + CAST(1 AS VARCHAR(MAX)) OUTPUT inserted.id, inserted.note + "
     "CAST(inserted.amount * 2 AS VARCHAR(MAX)) AS n WHERE id < 4", "update"),
    ("mysql", "DELETE FROM orders WHERE note IS NULL RETURNING id, amount + 1 AS more",
     "DELETE FROM orders OUTPUT deleted.id, deleted.amount + 1 AS more WHERE note IS NULL", "delete"),
    ("mysql", _NEW + " RETURNING id, note", "INSERT INTO orders (id, item_id, placed, amount) OUTPUT inserted.id, "
     "inserted.note VALUES (20, 1, '2025-01-01', 7)", "insert"),
]
TO_TSQL_CASES = [(s, sql, text, kind, t) for s, sql, text, kind in TO_TSQL for t in TARGETS if _takes(kind, t)]


@pytest.mark.parametrize("source,sql,text", [c[:3] for c in TO_TSQL], ids=[c[1][:40] for c in TO_TSQL])
def test_returning_into_tsql_is_output(source, sql, text):
    for target in ("tsql", "fabric"):
        r = q.transpile(sql, source, target)
        assert r["success"] and r["transpiled_sql"] == [text], r
        back = q.format_sql(text, target)
        assert back["success"] and back["formatted_sql"] == text, back


# The T-SQL text carried on to each engine gives the rows the source's statement gave on its own.
@pytest.mark.parametrize("source,sql,text,kind,target", TO_TSQL_CASES,
                         ids=[f"{c[1][:30]}:{c[0]}->tsql->{c[4]}" for c in TO_TSQL_CASES])
def test_returning_through_tsql_keeps_the_rows(harness, source, sql, text, kind, target):
    expected = _returned_and_after(harness, source, sql)
    r = q.transpile(text, "tsql", target)
    assert r["success"], r
    [onward] = r["transpiled_sql"]
    _assert_same_rows(harness, expected, target, onward)


# RETURNING that OUTPUT cannot say: a query, and with other tables read, a bare column or star whose table only
# the schema tells.
TO_TSQL_REFUSALS = [
    ("DELETE FROM orders WHERE id = 1 RETURNING id, (SELECT MAX(qty) FROM items) AS m", "RETURNING a query"),
    ("INSERT INTO orders (id) VALUES (1) RETURNING EXISTS (SELECT 1 FROM items)", "RETURNING a query"),
    ("UPDATE orders SET amount = i.qty FROM items AS i WHERE i.id = orders.item_id RETURNING id",
     "RETURNING an unqualified column of an UPDATE of joined tables"),
    ("DELETE FROM orders USING items AS i WHERE i.id = orders.item_id RETURNING *",
     "RETURNING * of a DELETE of joined tables"),
]


@pytest.mark.parametrize("target", ("tsql", "fabric"))
@pytest.mark.parametrize("sql,name", TO_TSQL_REFUSALS)
def test_returning_output_cannot_say_fails_by_name(sql, name, target):
    r = q.transpile(sql, "postgres", target)
    assert not r["success"], r
    assert name in r["error"], r["error"]


# An inserted table under an alias reaches T-SQL as written, which T-SQL reads as an error; OUTPUT itself names the
# rows right.
@pytest.mark.xfail(strict=True, reason="issue 90: an inserted table's alias reaches T-SQL as written")
@pytest.mark.parametrize("sql,text", [
    ("INSERT INTO orders AS o (id) VALUES (1) RETURNING o.id", "INSERT INTO orders (id) OUTPUT inserted.id VALUES (1)"),
])
def test_aliased_change_into_tsql(sql, text):
    r = q.transpile(sql, "postgres", "tsql")
    assert r["success"] and r["transpiled_sql"] == [text], r


# A MERGE's returned rows: T-SQL's OUTPUT ($action, inserted, deleted) and DuckDB's RETURNING (merge_action, the
# row) say them apart, and PostgreSQL 15's MERGE returns none; between dialects that say them alike they stay.
_MERGE = "MERGE INTO orders AS t USING items AS s ON t.item_id = s.id WHEN MATCHED THEN UPDATE SET amount = s.qty"
MERGES = [
    ("tsql", "postgres", _MERGE + " OUTPUT $action, inserted.id", "MERGE ... OUTPUT"),
    ("tsql", "duckdb", _MERGE + " OUTPUT inserted.id", "MERGE ... OUTPUT"),
    ("tsql", "snowflake", _MERGE + " OUTPUT deleted.amount", "MERGE ... OUTPUT"),
    ("duckdb", "postgres", _MERGE + " RETURNING merge_action, *", "MERGE ... RETURNING"),
    ("duckdb", "tsql", _MERGE + " RETURNING merge_action, *", "MERGE ... RETURNING"),
    ("postgres", "duckdb", _MERGE + " RETURNING t.id", "MERGE ... RETURNING"),
    ("tsql", "fabric", _MERGE + " OUTPUT $action, inserted.id", None),
    ("duckdb", "duckdb", _MERGE + " RETURNING merge_action, *", None),
    ("tsql", "duckdb", _MERGE, None),
]


@pytest.mark.parametrize("source,target,sql,name", MERGES)
def test_merge_returned_rows(source, target, sql, name):
    r = q.transpile(sql, source, target)
    if name:
        assert not r["success"] and name in r["error"], r
    else:
        assert r["success"] and r["transpiled_sql"] == [sql], r


def test_merge_returning_runs_where_kept(harness):
    sql = _MERGE + " RETURNING merge_action, t.id"
    [text] = q.transpile(sql, "duckdb", "duckdb")["transpiled_sql"]
    returned = harness._fresh("duckdb").run(text)
    assert sorted(returned) == [("UPDATE", i) for i in range(1, 13)], returned
