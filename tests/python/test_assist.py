"""fix, correct and complete through the module: their records, their arguments, and the inputs a caller
may hand them (huge iteration counts, cursors anywhere)."""
import json

import pytest

import quorlane_core as q

SHOP = q.Schema.from_json(json.dumps({"dialect": "postgres", "tables": {
    "orders": {"description": "Placed orders", "columns": [
        {"name": "id", "type": "INTEGER"}, {"name": "customer_id", "type": "INTEGER"},
        {"name": "amount", "type": "DECIMAL"}, {"name": "status", "type": "TEXT"}],
        "foreign_keys": [{"columns": ["customer_id"], "references": {"table": "customers", "columns": ["id"]}}]},
    "customers": {"columns": [{"name": "id", "type": "INTEGER"}, {"name": "name", "type": "TEXT"}]},
}}))

FIX_KEYS = ["fix_time_ms", "fixed", "fixed_sql", "fixes_applied", "iterations", "original_sql", "post_fix_valid",
            "unfixable_errors"]


@pytest.mark.parametrize("sql, fixed_sql, action", [
    ("SELECT id FROM ordrs", "SELECT id FROM orders", "replace_table"),
    ("SELECT o.amont FROM orders o", "SELECT o.amount FROM orders o", "replace_column"),
    ("SELECT amont FROM ORDERS", "SELECT amount FROM ORDERS", "replace_column"),
    ("SELECT id, customers.name FROM customers JOIN orders ON customer_id = customers.id WHERE amount > 1",
     "SELECT customers.id, customers.name FROM customers JOIN orders ON customer_id = customers.id WHERE amount > 1",
     "qualify_column"),
    ("SELECT 'café', amont FROM orders", "SELECT 'café', amount FROM orders", "replace_column"),
])
def test_fix_repairs(sql, fixed_sql, action):
    r = q.fix(sql, SHOP)
    assert sorted(r) == FIX_KEYS
    assert r["fixed_sql"] == fixed_sql
    assert r["fixed"] is True and r["post_fix_valid"] is True
    assert r["original_sql"] == sql
    assert r["fixes_applied"][0]["action"] == action
    assert q.validate(r["fixed_sql"], SHOP)["valid"]


def test_fix_valid_and_unfixable():
    r = q.fix("SELECT id FROM orders", SHOP)
    assert (r["fixed"], r["post_fix_valid"], r["iterations"], r["fixes_applied"]) == (False, True, 1, [])
    bad = q.fix("SELECT qqqqqqq FROM orders", SHOP)
    assert bad["fixed"] is False and bad["fixed_sql"] == bad["original_sql"]
    [err] = bad["unfixable_errors"]
    assert err["reason"] == "No automatic fix available for E002"
    assert err["error"]["code"] == "E002"
    zero = q.fix("SELECT id FROM ordrs", SHOP, 0)
    assert zero["iterations"] == 0
    assert [e["reason"] for e in zero["unfixable_errors"]] == ["Still present after 0 fix iterations"]


@pytest.mark.parametrize("max_iterations", [10**18, 2**64 - 1])
def test_fix_with_a_huge_limit_returns_the_same_record(max_iterations):
    sql = "SELECT id FROM ordrs"
    a, b = q.fix(sql, SHOP, max_iterations), q.fix(sql, SHOP)
    a.pop("fix_time_ms"), b.pop("fix_time_ms")
    assert a == b


def test_fix_arguments():
    assert q.fix("SELECT id FROM ordrs", SHOP, True)["iterations"] == 1
    with pytest.raises(ValueError, match="max_iterations"):
        q.fix("x", SHOP, -1)
    with pytest.raises(TypeError, match="max_iterations"):
        q.fix("x", SHOP, 2.0)


def test_correct():
    r = q.correct("SELECT amont FROM ordrs", SHOP)
    assert r["status"] == "fixed"
    assert r["corrected_sql"] == "SELECT amount FROM orders"
    assert r["final_validation"]["valid"] is True
    first = r["iterations"][0]
    assert sorted(first) == ["fix_applied", "fix_description", "input_sql", "iteration", "result", "validation_errors"]
    assert first["validation_errors"] == ["Table 'ordrs' not found"]
    assert sorted(r["final_score"]) == ["complexity_score", "lint_score", "overall", "safety_score", "syntax_valid"]

    valid = q.correct("SELECT id FROM orders", SHOP)
    assert valid["status"] == "already_valid" and valid["iterations"] == [] and "corrected_sql" not in valid

    none = q.correct("SELECT qqqqqqq FROM orders", SHOP)
    assert none["status"] == "unfixable" and "corrected_sql" not in none
    [step] = none["iterations"]
    assert (step["fix_description"], step["result"]) == ("No automatic fix available", "skipped")
    assert "fix_applied" not in step


def test_complete():
    r = q.complete("SELECT o. FROM orders o", 9, SHOP)
    assert r["context"] == "column (qualified: o)"
    assert [i["label"] for i in r["items"]] == ["amount", "customer_id", "id", "status"]
    assert sorted(r["items"][0]) == ["detail", "kind", "label", "score"]
    tables = q.complete("SELECT * FROM ", 14, SHOP)
    assert tables["context"] == "table"
    orders = next(i for i in tables["items"] if i["label"] == "orders")
    assert orders == {"label": "orders", "kind": "table", "detail": "Table (4 columns)",
                      "documentation": "Placed orders", "score": 0.8}
    join = q.complete("SELECT * FROM customers JOIN orders ON ", 39, SHOP)
    assert [i["label"] for i in join["items"]] == ["orders.customer_id = customers.id"]


@pytest.mark.parametrize("sql, cursor, offset", [
    ("SELECT ", 10**6, 7),
    ("SELECT ", 2**64 - 1, 7),
    ("SELECT é", 8, 7),     # inside the two bytes of é
    ("SELECT 😀", 9, 7),
    ("", 5, 0),
])
def test_complete_cursor_anywhere(sql, cursor, offset):
    assert q.complete(sql, cursor, SHOP)["cursor_offset"] == offset


def test_complete_at_every_cursor_of_a_corpus_text():
    import pathlib
    tpch = pathlib.Path(__file__).parents[2] / "bench" / "corpus" / "tpch"
    texts = [p.read_text() for p in sorted(tpch.glob("q0[1-3].sql"))] + ["SELECT 'ß' AS ж, 😀 FROM straße s WHERE s."]
    for text in texts:
        raw = text.encode()
        for cursor in range(len(raw) + 2):
            r = q.complete(text, cursor, SHOP)
            at = r["cursor_offset"]
            assert at <= len(raw)
            raw[:at].decode()  # a character start
