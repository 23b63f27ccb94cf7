"""The rows a data-changing statement returns (RETURNING, T-SQL's OUTPUT inserted.c / deleted.c), from each
source that has the form to every engine, driven by the dialect facts: a target whose statement of that kind
returns rows gives the source's returned rows and leaves the source's table, any other refuses the statement by
name. T-SQL runs on no engine here: its references are PostgreSQL statements written by hand from what T-SQL
documents (inserted is the row after the change, deleted the row before it)."""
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
    ("delete-returning", ("postgres", "sqlite", "duckdb"), "DELETE FROM orders WHERE amount > 4 RETURNING id, amount",
     None, "delete"),
    ("insert-returning", ("postgres", "sqlite", "duckdb"), _NEW + " RETURNING id, note", None, "insert"),
    ("update-returning", ("postgres", "sqlite", "duckdb"), "UPDATE orders SET amount = amount * 2 "
     "WHERE note = 'gift' RETURNING id, amount", None, "update"),
]


# MariaDB returns the rows of a DELETE from one table alone.
LACKS = {("delete-join-output", "mysql"): "DELETE of joined tables with RETURNING"}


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


@pytest.mark.parametrize("form,source,target,sql,reference,taken,kind", [c for c in CASES if c[5]],
                         ids=[_id(c) for c in CASES if c[5]])
def test_returned_rows_are_the_source_rows(harness, form, source, target, sql, reference, taken, kind):
    expected, expected_after = _returned_and_after(harness, "postgres" if reference else source, reference or sql)
    r = q.transpile(sql, source, target)
    assert r["success"], r
    [text] = r["transpiled_sql"]
    returned, after = _returned_and_after(harness, target, text)
    diff = compare(expected, returned, False)
    assert not diff, f"{text}\nreturned:\n{format_rows(returned)}\nexpected:\n{format_rows(expected)}\n{diff}"
    diff = compare(expected_after, after, True)
    assert not diff, f"{text}\nleft:\n{format_rows(after)}\nexpected:\n{format_rows(expected_after)}\n{diff}"
    back = q.format_sql(text, target)
    assert back["success"] and back["formatted_sql"] == text, back


@pytest.mark.parametrize("form,source,target,sql,reference,taken,kind", [c for c in CASES if not c[5]],
                         ids=[_id(c) for c in CASES if not c[5]])
def test_returned_rows_the_target_lacks_are_refused(form, source, target, sql, reference, taken, kind):
    r = q.transpile(sql, source, target)
    assert not r["success"], r
    assert LACKS.get((form, target), f"{kind.upper()} ... RETURNING") in r["error"], r["error"]


# Every dialect: a statement kind whose RETURNING the target lacks fails by name, never as text it refuses.
KINDS = {
    "insert": "INSERT INTO orders (id) VALUES (1) RETURNING id",
    "update": "UPDATE orders SET amount = 1 RETURNING id",
    "delete": "DELETE FROM orders WHERE id = 1 RETURNING id",
}


@pytest.mark.parametrize("kind", sorted(KINDS))
@pytest.mark.parametrize("target", sorted(d for d in FACTS if d != "generic"))
def test_returning_reaches_only_targets_that_take_it(kind, target):
    r = q.transpile(KINDS[kind], "postgres", target)
    if _takes(kind, target):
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
