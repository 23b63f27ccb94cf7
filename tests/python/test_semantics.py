"""check_semantics(sql, schema): the result dict, the score, statements checked one by one, and, on
PostgreSQL over seeded rows, that the queries the rules call wrong do answer differently from their repairs."""
import pytest

import quorlane_core as q
from test_column_lineage import backend, events  # noqa: F401  (the telemetry recorder)

SHOP_YAML = """
tables:
  orders:
    columns:
      - {name: id, type: INT}
      - {name: customer_id, type: INT}
      - {name: amount, type: "DECIMAL(10,2)"}
      - {name: status, type: VARCHAR}
    foreign_keys:
      - {columns: [customer_id], references: {table: customers, columns: [id]}}
  customers:
    columns:
      - {name: id, type: INT}
      - {name: name, type: VARCHAR}
      - {name: region_id, type: INT}
      - {name: credit, type: "DECIMAL(10,2)"}
  regions:
    columns:
      - {name: id, type: INT}
      - {name: name, type: VARCHAR}
"""
SHOP = q.Schema.from_yaml(SHOP_YAML)

RULES = ["missing_join_condition", "wrong_join_key", "aggregate_without_group_by", "where_vs_having",
         "duplicate_counting", "unnecessary_distinct", "null_unsafe_comparison", "filter_order",
         "implicit_type_coercion", "self_join_without_alias"]


def rules_of(result):
    return [f["rule"] for f in result["findings"]]


def test_a_clean_query_passes_every_rule():
    r = q.check_semantics("SELECT o.id, c.name FROM orders o JOIN customers c ON o.customer_id = c.id", SHOP)
    assert r == {"valid": True, "semantic_score": 1.0, "findings": [], "passed_checks": RULES,
                 "validation_errors": []}


def test_finding_dict_and_score():
    r = q.check_semantics("SELECT o.id FROM orders o, customers c WHERE NULL = NULL", SHOP)
    assert rules_of(r) == ["missing_join_condition", "null_unsafe_comparison"]
    assert r["semantic_score"] == pytest.approx(0.418, abs=1e-12)
    assert list(r["findings"][0]) == ["confidence", "explanation", "message", "rule", "severity", "suggestion"]
    assert r["findings"][0]["severity"] == "error" and r["findings"][0]["confidence"] == 0.95
    assert r["passed_checks"] == [x for x in RULES if x not in ("missing_join_condition", "null_unsafe_comparison")]


def test_a_finding_without_suggestion_has_no_key():
    # The foreign key of orders.customer_id leads to customers, not regions: nothing to suggest.
    r = q.check_semantics("SELECT o.id FROM orders o JOIN regions r ON o.customer_id = r.id", SHOP)
    assert rules_of(r) == ["wrong_join_key"]
    assert "suggestion" not in r["findings"][0]
    assert r["findings"][0]["message"] == "JOIN on orders.customer_id = regions.id joins a foreign key to the wrong column"


@pytest.mark.parametrize("sql, errors", [
    ("SELECT id FROM nope", ["Table 'nope' not found"]),
    ("SELECT * FROM orders o, customers c; SELECT x FROM nope", ["Table 'nope' not found"]),
    ("SELECT id FROM orders WHERE SUM(amount) > 10",
     ["Error during planning: Aggregate functions are not allowed in the WHERE clause. Consider using HAVING instead"]),
])
def test_a_statement_that_does_not_validate(sql, errors):
    assert q.check_semantics(sql, SHOP) == {"valid": False, "semantic_score": 0.0, "findings": [],
                                            "passed_checks": [], "validation_errors": errors}


def test_statements_are_merged():
    r = q.check_semantics("SELECT id FROM orders; select id from orders where status = null;", SHOP)
    assert r["valid"] is True
    assert rules_of(r) == ["null_unsafe_comparison"]
    assert r["passed_checks"] == [x for x in RULES if x != "null_unsafe_comparison"]
    assert r["semantic_score"] == pytest.approx(1 - 0.3 * 0.99, abs=1e-12)
    clean = q.check_semantics("SELECT id FROM orders; SELECT name FROM customers", SHOP)
    assert clean["passed_checks"] == RULES and clean["semantic_score"] == 1.0


def test_arguments_are_checked():
    with pytest.raises(TypeError):
        q.check_semantics("SELECT 1", "not a schema")


# --- real data: each query the rules call wrong, and its repair, on PostgreSQL ---

SEED = """
CREATE TABLE customers (id INT, name VARCHAR, region_id INT, credit DECIMAL(10,2));
CREATE TABLE orders (id INT, customer_id INT, amount DECIMAL(10,2), status VARCHAR);
CREATE TABLE regions (id INT, name VARCHAR);
INSERT INTO customers VALUES (1, 'ann', 10, 100.00), (2, 'bob', 20, 50.00), (3, 'cy', 1, 25.00);
INSERT INTO regions VALUES (10, 'eu'), (20, 'us');
INSERT INTO orders VALUES (1, 1, 10.00, 'open'), (2, 1, 20.00, NULL), (3, 2, 5.00, 'done'), (4, 3, 7.00, NULL)
"""

WRONG_ANSWERS = [
    pytest.param("duplicate_counting",
                 "SELECT SUM(c.credit) FROM customers c JOIN orders o ON o.customer_id = c.id",
                 "SELECT SUM(c.credit) FROM customers c "
                 "JOIN (SELECT customer_id FROM orders GROUP BY customer_id) o ON o.customer_id = c.id",
                 "Use a subquery or CTE to aggregate the child table before joining", id="fan-out"),
    pytest.param("wrong_join_key",
                 "SELECT o.id, c.name FROM orders o JOIN customers c ON o.customer_id = c.region_id ORDER BY o.id",
                 "SELECT o.id, c.name FROM orders o JOIN customers c ON o.customer_id = c.id ORDER BY o.id",
                 "Use the FK relationship: orders.customer_id = customers.id", id="wrong-key"),
    pytest.param("null_unsafe_comparison",
                 "SELECT id FROM orders WHERE status = NULL ORDER BY id",
                 "SELECT id FROM orders WHERE orders.status IS NULL ORDER BY id",
                 "orders.status IS NULL", id="null-equals"),
    pytest.param("null_unsafe_comparison",
                 "SELECT id FROM orders WHERE status <> NULL ORDER BY id",
                 "SELECT id FROM orders WHERE orders.status IS NOT NULL ORDER BY id",
                 "orders.status IS NOT NULL", id="null-not-equals"),
    pytest.param("missing_join_condition",
                 "SELECT COUNT(*) FROM orders o, customers c",
                 "SELECT COUNT(*) FROM orders o JOIN customers c ON o.customer_id = c.id",
                 "Add a JOIN condition: JOIN c ON o.<key> = c.<key>", id="cartesian"),
]


@pytest.mark.parametrize("rule, sql, repair, suggestion", WRONG_ANSWERS)
def test_the_reported_query_answers_differently_from_its_repair(postgres_engine, rule, sql, repair, suggestion):
    found = [f for f in q.check_semantics(sql, SHOP)["findings"] if f["rule"] == rule]
    assert len(found) == 1 and found[0]["suggestion"].startswith(suggestion), found
    assert rule not in rules_of(q.check_semantics(repair, SHOP))
    postgres_engine.script(SEED)
    assert postgres_engine.run(sql) != postgres_engine.run(repair)


def test_usage_event(backend):
    q.check_semantics("SELECT id FROM orders", SHOP)
    q.check_semantics("SELECT id FROM nope", SHOP)  # not valid is still a successful call
    q._flush_sdk()
    usage = events(backend, "sdk/checkSemantics")
    assert [e["properties"]["operation"] for e in usage] == ["checkSemantics", "checkSemantics"]
    assert all("dialect" not in e["properties"] and "duration_ms" in e["measurements"] for e in usage)
    assert not [path for path, _ in backend if path == "/sdk/failures"]
