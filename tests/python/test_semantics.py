"""check_semantics(sql, schema): the result dict, the score, statements checked one by one, and, on
the engines over seeded rows, that the queries the rules call wrong do answer differently from their repairs."""
import pathlib
import re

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


# --- the joins and NULL traps that give wrong totals, each beside its repair, on seeded rows ---

STORE_YAML = """
tables:
  customers:
    primary_key: [id]
    columns:
      - {name: id, type: INT, nullable: false}
      - {name: name, type: VARCHAR}
      - {name: credit, type: "DECIMAL(10,2)"}
  orders:
    primary_key: [id]
    columns:
      - {name: id, type: INT, nullable: false}
      - {name: customer_id, type: INT}
      - {name: amount, type: "DECIMAL(10,2)"}
      - {name: status, type: VARCHAR}
    foreign_keys:
      - {columns: [customer_id], references: {table: customers, columns: [id]}}
  tickets:
    primary_key: [id]
    columns:
      - {name: id, type: INT, nullable: false}
      - {name: customer_id, type: INT}
      - {name: minutes, type: INT}
    foreign_keys:
      - {columns: [customer_id], references: {table: customers, columns: [id]}}
  items:
    primary_key: [id]
    columns:
      - {name: id, type: INT, nullable: false}
      - {name: order_id, type: INT}
      - {name: qty, type: INT}
    foreign_keys:
      - {columns: [order_id], references: {table: orders, columns: [id]}}
"""
STORE = q.Schema.from_yaml(STORE_YAML)
STORE_SEED = """
CREATE TABLE customers (id INT NOT NULL PRIMARY KEY, name VARCHAR, credit DECIMAL(10,2));
CREATE TABLE orders (id INT NOT NULL PRIMARY KEY, customer_id INT, amount DECIMAL(10,2), status VARCHAR);
CREATE TABLE tickets (id INT NOT NULL PRIMARY KEY, customer_id INT, minutes INT);
CREATE TABLE items (id INT NOT NULL PRIMARY KEY, order_id INT, qty INT);
INSERT INTO customers VALUES (1, 'ann', 100.00), (2, 'bob', 50.00), (3, 'cy', 25.00), (4, 'dee', 10.00);
INSERT INTO orders VALUES (1, 1, 10.00, 'open'), (2, 1, 20.00, NULL), (3, 2, 5.00, 'done'), (4, NULL, 7.00, 'open'),
  (5, 3, 1.00, NULL);
INSERT INTO tickets VALUES (1, 1, 30), (2, 1, 15), (3, 1, 5), (4, 2, 10);
INSERT INTO items VALUES (1, 1, 2), (2, 1, 1), (3, 2, 4), (4, 3, 1)
"""

PER_CUSTOMER = "(SELECT customer_id, SUM(amount) AS amount FROM orders GROUP BY customer_id)"
STORE_WRONG_ANSWERS = [
    # Two children of one parent: each child's rows are repeated once per row of the other.
    pytest.param("duplicate_counting",
                 "SELECT c.id, SUM(o.amount), SUM(t.minutes) FROM customers c JOIN orders o ON o.customer_id = c.id "
                 "JOIN tickets t ON t.customer_id = c.id GROUP BY c.id ORDER BY c.id",
                 f"SELECT c.id, o.amount, t.minutes FROM customers c JOIN {PER_CUSTOMER} o ON o.customer_id = c.id "
                 "JOIN (SELECT customer_id, SUM(minutes) AS minutes FROM tickets GROUP BY customer_id) t "
                 "ON t.customer_id = c.id ORDER BY c.id", id="chasm"),
    # A child's rows repeated by a join two steps away: orders -> customers -> tickets.
    pytest.param("duplicate_counting",
                 "SELECT SUM(o.amount) FROM orders o JOIN customers c ON o.customer_id = c.id "
                 "JOIN tickets t ON t.customer_id = c.id",
                 "SELECT SUM(o.amount) FROM orders o JOIN customers c ON o.customer_id = c.id "
                 "WHERE EXISTS (SELECT 1 FROM tickets t WHERE t.customer_id = c.id)", id="two-steps-away"),
    pytest.param("duplicate_counting",
                 "SELECT c.id, SUM(c.credit) FROM customers c JOIN orders o ON o.customer_id = c.id "
                 "JOIN items i ON i.order_id = o.id GROUP BY c.id ORDER BY c.id",
                 "SELECT c.id, c.credit FROM customers c WHERE EXISTS (SELECT 1 FROM orders o JOIN items i "
                 "ON i.order_id = o.id WHERE o.customer_id = c.id) ORDER BY c.id", id="grandchildren"),
    # COUNT(*) counts the row an outer join keeps for a customer without orders.
    pytest.param("duplicate_counting",
                 "SELECT c.id, COUNT(*) FROM customers c LEFT JOIN orders o ON o.customer_id = c.id GROUP BY c.id "
                 "ORDER BY c.id",
                 "SELECT c.id, COUNT(o.id) FROM customers c LEFT JOIN orders o ON o.customer_id = c.id GROUP BY c.id "
                 "ORDER BY c.id", id="count-star-outer-join"),
    pytest.param("duplicate_counting",
                 "SELECT c.id, COUNT(*) FROM customers c JOIN orders o ON o.customer_id = c.id "
                 "JOIN tickets t ON t.customer_id = c.id GROUP BY c.id ORDER BY c.id",
                 "SELECT c.id, COUNT(*) FROM customers c JOIN orders o ON o.customer_id = c.id GROUP BY c.id "
                 "ORDER BY c.id", id="count-star-chasm"),
    # One total from the parent down its children counts the children: a customer once per order (or item).
    pytest.param("duplicate_counting",
                 "SELECT COUNT(*) FROM customers c JOIN orders o ON o.customer_id = c.id",
                 "SELECT COUNT(*) FROM customers c WHERE EXISTS (SELECT 1 FROM orders o WHERE o.customer_id = c.id)",
                 id="count-star-from-the-parent"),
    pytest.param("duplicate_counting",
                 "SELECT COUNT(*) FROM customers c JOIN orders o ON o.customer_id = c.id JOIN items i "
                 "ON i.order_id = o.id WHERE o.status IS NULL OR i.qty > 0",
                 "SELECT COUNT(*) FROM customers c WHERE EXISTS (SELECT 1 FROM orders o JOIN items i "
                 "ON i.order_id = o.id WHERE o.customer_id = c.id AND (o.status IS NULL OR i.qty > 0))",
                 id="count-star-from-the-parent-down-a-chain"),
    # Grouped by a column of the table counted, not by a key: each of its rows once per child.
    pytest.param("duplicate_counting",
                 "SELECT o.status, COUNT(*) FROM orders o JOIN items i ON i.order_id = o.id GROUP BY o.status ORDER BY 1",
                 "SELECT o.status, COUNT(*) FROM orders o WHERE EXISTS (SELECT 1 FROM items i WHERE i.order_id = o.id) "
                 "GROUP BY o.status ORDER BY 1", id="count-star-per-attribute-of-the-parent"),
    pytest.param("duplicate_counting",
                 "SELECT c.credit, COUNT(*) FROM customers c JOIN tickets t ON t.customer_id = c.id WHERE t.minutes > 5 "
                 "GROUP BY c.credit ORDER BY 1",
                 "SELECT c.credit, COUNT(*) FROM customers c WHERE EXISTS (SELECT 1 FROM tickets t "
                 "WHERE t.customer_id = c.id AND t.minutes > 5) GROUP BY c.credit ORDER BY 1",
                 id="count-star-per-attribute-filtered-on-the-child"),
    # A child made distinct, or grouped, on more columns than the join names still repeats its parent.
    *[pytest.param("duplicate_counting",
                   f"SELECT COUNT(*) FROM orders o JOIN {child} i ON i.order_id = o.id",
                   "SELECT COUNT(*) FROM orders o WHERE o.id IN (SELECT order_id FROM items)", id=f"count-star-{name}")
      for name, child in [("distinct-on-more-than-the-join", "(SELECT DISTINCT order_id, qty FROM items)"),
                          ("grouped-on-more-than-the-join", "(SELECT order_id, qty FROM items GROUP BY order_id, qty)")]],
    # One NULL in the subquery's column and NOT IN passes no row.
    pytest.param("null_unsafe_comparison",
                 "SELECT id FROM customers WHERE id NOT IN (SELECT customer_id FROM orders) ORDER BY id",
                 "SELECT id FROM customers WHERE id NOT IN (SELECT customer_id FROM orders "
                 "WHERE customer_id IS NOT NULL) ORDER BY id", id="not-in-nullable"),
    # ... and so does > ALL, < ALL, >= ALL or <= ALL.
    pytest.param("null_unsafe_comparison",
                 "SELECT id FROM customers WHERE id > ALL (SELECT customer_id FROM orders WHERE status = 'open') "
                 "ORDER BY id",
                 "SELECT id FROM customers WHERE id > ALL (SELECT customer_id FROM orders WHERE status = 'open' "
                 "AND customer_id IS NOT NULL) ORDER BY id", id="all-nullable"),
    pytest.param("null_unsafe_comparison",
                 "SELECT id FROM customers WHERE id <= ALL (SELECT customer_id FROM orders WHERE status = 'open') "
                 "ORDER BY id",
                 "SELECT id FROM customers WHERE id <= ALL (SELECT customer_id FROM orders WHERE status = 'open' "
                 "AND customer_id IS NOT NULL) ORDER BY id", id="all-nullable-le"),
    pytest.param("null_unsafe_comparison",
                 "SELECT id FROM customers WHERE id NOT IN (1, NULL) ORDER BY id",
                 "SELECT id FROM customers WHERE id NOT IN (1) ORDER BY id", id="not-in-null-list"),
    # = NULL wherever it stands.
    pytest.param("null_unsafe_comparison",
                 "SELECT SUM(CASE WHEN status = NULL THEN 1 ELSE 0 END) FROM orders",
                 "SELECT SUM(CASE WHEN status IS NULL THEN 1 ELSE 0 END) FROM orders", id="case"),
    pytest.param("null_unsafe_comparison",
                 "SELECT id, status <> NULL AS known FROM orders ORDER BY id",
                 "SELECT id, status IS NOT NULL AS known FROM orders ORDER BY id", id="select-list"),
    pytest.param("null_unsafe_comparison",
                 "SELECT customer_id FROM orders GROUP BY customer_id HAVING MAX(status) = NULL ORDER BY 1",
                 "SELECT customer_id FROM orders GROUP BY customer_id HAVING MAX(status) IS NULL ORDER BY 1",
                 id="having"),
    pytest.param("null_unsafe_comparison",
                 "SELECT COUNT(o.id) FROM customers c LEFT JOIN orders o ON o.customer_id = c.id AND o.status = NULL",
                 "SELECT COUNT(o.id) FROM customers c LEFT JOIN orders o ON o.customer_id = c.id AND o.status IS NULL",
                 id="on"),
    # An ON that names one FROM item links nothing: every pair of rows.
    pytest.param("missing_join_condition",
                 "SELECT COUNT(*) FROM orders o JOIN customers c ON o.customer_id = o.customer_id",
                 "SELECT COUNT(*) FROM orders o JOIN customers c ON o.customer_id = c.id", id="on-one-item"),
    # A WHERE condition on the side an outer join fills with NULL drops the rows the outer join keeps.
    pytest.param("null_unsafe_comparison",
                 "SELECT c.id, COUNT(o.id) FROM customers c LEFT JOIN orders o ON o.customer_id = c.id "
                 "WHERE o.status = 'open' GROUP BY c.id ORDER BY c.id",
                 "SELECT c.id, COUNT(o.id) FROM customers c LEFT JOIN orders o ON o.customer_id = c.id "
                 "AND o.status = 'open' GROUP BY c.id ORDER BY c.id", id="left-join-undone"),
    pytest.param("null_unsafe_comparison",
                 "SELECT c.id, o.id FROM orders o RIGHT JOIN customers c ON o.customer_id = c.id WHERE o.amount > 5 "
                 "ORDER BY c.id, o.id",
                 "SELECT c.id, o.id FROM orders o RIGHT JOIN customers c ON o.customer_id = c.id AND o.amount > 5 "
                 "ORDER BY c.id, o.id", id="right-join-undone"),
    pytest.param("null_unsafe_comparison",
                 "SELECT c.id, t.id FROM customers c LEFT JOIN orders o ON o.customer_id = c.id "
                 "JOIN tickets t ON t.customer_id = c.id WHERE o.amount BETWEEN 15 AND 30 ORDER BY c.id, t.id",
                 "SELECT c.id, t.id FROM customers c LEFT JOIN orders o ON o.customer_id = c.id "
                 "AND o.amount BETWEEN 15 AND 30 JOIN tickets t ON t.customer_id = c.id ORDER BY c.id, t.id",
                 id="left-join-undone-past-a-join"),
    pytest.param("null_unsafe_comparison",
                 "SELECT c.id, o.id FROM customers c FULL JOIN orders o ON o.customer_id = c.id "
                 "WHERE c.credit > 0 ORDER BY c.id, o.id",
                 "SELECT c.id, o.id FROM customers c FULL JOIN orders o ON o.customer_id = c.id "
                 "WHERE c.credit > 0 OR c.id IS NULL ORDER BY c.id, o.id", id="full-join-undone"),
    # A subquery over the NULL-filled side, a later inner join on its column, a default the test fails.
    pytest.param("null_unsafe_comparison",
                 "SELECT c.id, o.id FROM customers c LEFT JOIN orders o ON o.customer_id = c.id "
                 "WHERE o.id IN (SELECT order_id FROM items) ORDER BY c.id, o.id",
                 "SELECT c.id, o.id FROM customers c LEFT JOIN orders o ON o.customer_id = c.id "
                 "AND o.id IN (SELECT order_id FROM items) ORDER BY c.id, o.id", id="left-join-undone-by-in"),
    pytest.param("null_unsafe_comparison",
                 "SELECT c.id, o.id FROM customers c LEFT JOIN orders o ON o.customer_id = c.id "
                 "WHERE o.id = ANY (SELECT order_id FROM items) ORDER BY c.id, o.id",
                 "SELECT c.id, o.id FROM customers c LEFT JOIN orders o ON o.customer_id = c.id "
                 "AND o.id = ANY (SELECT order_id FROM items) ORDER BY c.id, o.id", id="left-join-undone-by-any"),
    pytest.param("null_unsafe_comparison",
                 "SELECT c.id, o.id FROM customers c LEFT JOIN orders o ON o.customer_id = c.id "
                 "WHERE EXISTS (SELECT 1 FROM items i WHERE i.order_id = o.id) ORDER BY c.id, o.id",
                 "SELECT c.id, o.id FROM customers c LEFT JOIN orders o ON o.customer_id = c.id "
                 "AND EXISTS (SELECT 1 FROM items i WHERE i.order_id = o.id) ORDER BY c.id, o.id",
                 id="left-join-undone-by-exists"),
    pytest.param("null_unsafe_comparison",
                 "SELECT c.id, o.id, i.id FROM customers c LEFT JOIN orders o ON o.customer_id = c.id "
                 "JOIN items i ON i.order_id = o.id ORDER BY c.id, o.id, i.id",
                 "SELECT c.id, o.id, i.id FROM customers c LEFT JOIN (orders o JOIN items i ON i.order_id = o.id) "
                 "ON o.customer_id = c.id ORDER BY c.id, o.id, i.id", id="left-join-undone-by-later-join"),
    pytest.param("null_unsafe_comparison",
                 "SELECT c.id, o.id FROM customers c LEFT JOIN orders o ON o.customer_id = c.id "
                 "WHERE COALESCE(o.amount, 0) > 0 ORDER BY c.id, o.id",
                 "SELECT c.id, o.id FROM customers c LEFT JOIN orders o ON o.customer_id = c.id "
                 "AND COALESCE(o.amount, 0) > 0 ORDER BY c.id, o.id", id="left-join-undone-by-coalesce"),
    # The fan-out summed outside the derived table or CTE that joins, or by a window over it.
    pytest.param("duplicate_counting",
                 "SELECT SUM(d.amount) FROM (SELECT o.amount FROM orders o JOIN items i ON i.order_id = o.id) d",
                 "SELECT SUM(d.amount) FROM (SELECT o.amount FROM orders o "
                 "WHERE EXISTS (SELECT 1 FROM items i WHERE i.order_id = o.id)) d", id="fan-out-in-a-derived-table"),
    pytest.param("duplicate_counting",
                 "WITH d AS (SELECT o.status, CASE WHEN o.amount > 5 THEN o.amount ELSE 0 END AS big FROM orders o "
                 "JOIN items i ON i.order_id = o.id) SELECT d.status, SUM(d.big) FROM d GROUP BY d.status ORDER BY 1",
                 "WITH d AS (SELECT o.status, CASE WHEN o.amount > 5 THEN o.amount ELSE 0 END AS big FROM orders o "
                 "WHERE EXISTS (SELECT 1 FROM items i WHERE i.order_id = o.id)) SELECT d.status, SUM(d.big) FROM d "
                 "GROUP BY d.status ORDER BY 1", id="fan-out-in-a-cte"),
    pytest.param("duplicate_counting",
                 "SELECT DISTINCT c.id, SUM(o.amount) OVER (PARTITION BY c.id) FROM customers c "
                 "JOIN orders o ON o.customer_id = c.id JOIN items i ON i.order_id = o.id ORDER BY c.id",
                 "SELECT DISTINCT c.id, SUM(o.amount) OVER (PARTITION BY c.id) FROM customers c "
                 "JOIN orders o ON o.customer_id = c.id WHERE EXISTS (SELECT 1 FROM items i WHERE i.order_id = o.id) "
                 "ORDER BY c.id", id="fan-out-in-a-window"),
    # A fan-out inside a WITH query or derived table that is joined to other tables, and a WITH query whose
    # parent rows a join outside it repeats.
    pytest.param("duplicate_counting",
                 "WITH d AS (SELECT o.customer_id, o.amount FROM orders o JOIN items i ON i.order_id = o.id) "
                 "SELECT c.id, SUM(d.amount) FROM customers c JOIN d ON d.customer_id = c.id GROUP BY c.id ORDER BY c.id",
                 "WITH d AS (SELECT o.customer_id, o.amount FROM orders o WHERE EXISTS (SELECT 1 FROM items i "
                 "WHERE i.order_id = o.id)) SELECT c.id, SUM(d.amount) FROM customers c JOIN d ON d.customer_id = c.id "
                 "GROUP BY c.id ORDER BY c.id", id="fan-out-in-a-joined-cte"),
    pytest.param("duplicate_counting",
                 "SELECT c.name, COUNT(*) FROM (SELECT cu.id FROM customers cu JOIN orders o "
                 "ON o.customer_id = cu.id JOIN tickets t ON t.customer_id = cu.id) d JOIN customers c ON d.id = c.id "
                 "GROUP BY c.name ORDER BY 1",
                 "SELECT c.name, COUNT(*) FROM (SELECT cu.id FROM customers cu JOIN orders o "
                 "ON o.customer_id = cu.id) d JOIN customers c ON d.id = c.id GROUP BY c.id, c.name ORDER BY 1",
                 id="count-star-over-a-joined-derived-chasm"),
    pytest.param("duplicate_counting",
                 "WITH d AS (SELECT o.id, o.amount, cu.name FROM orders o JOIN customers cu ON cu.id = o.customer_id) "
                 "SELECT d.name, SUM(d.amount) FROM d JOIN items i ON i.order_id = d.id GROUP BY d.name ORDER BY 1",
                 "WITH d AS (SELECT o.id, o.amount, cu.name FROM orders o JOIN customers cu ON cu.id = o.customer_id) "
                 "SELECT d.name, SUM(d.amount) FROM d WHERE EXISTS (SELECT 1 FROM items i WHERE i.order_id = d.id) "
                 "GROUP BY d.name ORDER BY 1", id="cte-parent-repeated-outside"),
    # Grouped by a child's key, a parent is still repeated by a second fan-out past it.
    pytest.param("duplicate_counting",
                 "SELECT i.id, SUM(c.credit) FROM items i JOIN orders o ON o.id = i.order_id JOIN customers c "
                 "ON c.id = o.customer_id JOIN tickets t ON t.customer_id = c.id GROUP BY i.id ORDER BY i.id",
                 "SELECT i.id, SUM(c.credit) FROM items i JOIN orders o ON o.id = i.order_id JOIN customers c "
                 "ON c.id = o.customer_id WHERE EXISTS (SELECT 1 FROM tickets t WHERE t.customer_id = c.id) "
                 "GROUP BY i.id ORDER BY i.id", id="child-key-with-a-second-fan-out"),
    pytest.param("duplicate_counting",
                 "SELECT d.iid, SUM(d.credit) FROM (SELECT i.id AS iid, c.credit FROM items i JOIN orders o "
                 "ON o.id = i.order_id JOIN customers c ON c.id = o.customer_id JOIN tickets t "
                 "ON t.customer_id = c.id) d GROUP BY d.iid ORDER BY d.iid",
                 "SELECT d.iid, SUM(d.credit) FROM (SELECT i.id AS iid, c.credit FROM items i JOIN orders o "
                 "ON o.id = i.order_id JOIN customers c ON c.id = o.customer_id WHERE EXISTS "
                 "(SELECT 1 FROM tickets t WHERE t.customer_id = c.id)) d GROUP BY d.iid ORDER BY d.iid",
                 id="derived-child-key-with-a-second-fan-out"),
    # NOT over IN is NOT IN; a list of NULL only, and NULL cast to a type, compare with NULL.
    pytest.param("null_unsafe_comparison",
                 "SELECT id FROM customers WHERE NOT (id IN (SELECT customer_id FROM orders)) ORDER BY id",
                 "SELECT id FROM customers WHERE NOT (id IN (SELECT customer_id FROM orders "
                 "WHERE customer_id IS NOT NULL)) ORDER BY id", id="not-over-in-nullable"),
    pytest.param("null_unsafe_comparison",
                 "SELECT id FROM customers WHERE NOT (NOT (NOT (id IN (1, NULL)))) ORDER BY id",
                 "SELECT id FROM customers WHERE NOT (id IN (1)) ORDER BY id", id="nots-over-in-null-list"),
    pytest.param("null_unsafe_comparison",
                 "SELECT id FROM orders WHERE status IN (NULL) ORDER BY id",
                 "SELECT id FROM orders WHERE status IS NULL ORDER BY id", id="in-null-only"),
    pytest.param("null_unsafe_comparison",
                 "SELECT id FROM orders WHERE customer_id = CAST(NULL AS INT) ORDER BY id",
                 "SELECT id FROM orders WHERE customer_id IS NULL ORDER BY id", id="eq-cast-null"),
    pytest.param("null_unsafe_comparison",
                 "SELECT id FROM orders WHERE status <> CAST(NULL AS TEXT) ORDER BY id",
                 "SELECT id FROM orders WHERE status IS NOT NULL ORDER BY id", id="ne-cast-null"),
    # A comma join or an ON that is always true lost its condition; a written CROSS JOIN did not.
    pytest.param("missing_join_condition",
                 "SELECT COUNT(*) FROM orders o, customers c",
                 "SELECT COUNT(*) FROM orders o, customers c WHERE o.customer_id = c.id", id="comma-join"),
    pytest.param("missing_join_condition",
                 "SELECT COUNT(*) FROM orders o JOIN customers c ON TRUE",
                 "SELECT COUNT(*) FROM orders o JOIN customers c ON o.customer_id = c.id", id="on-true"),
    # A comparison with NULL inside an aggregate's FILTER: the filter keeps no row.
    pytest.param("null_unsafe_comparison",
                 "SELECT COUNT(*) FILTER (WHERE (status <> NULL) IS TRUE) FROM orders",
                 "SELECT COUNT(*) FILTER (WHERE status IS NOT NULL) FROM orders", id="null-in-filter"),
    # DISTINCT beside a number of each row: every row is its own, the repeats stay.
    pytest.param("unnecessary_distinct",
                 "SELECT DISTINCT customer_id, ROW_NUMBER() OVER (ORDER BY id) AS rn FROM orders ORDER BY rn",
                 "SELECT customer_id, ROW_NUMBER() OVER (ORDER BY customer_id) AS rn "
                 "FROM (SELECT DISTINCT customer_id FROM orders) d ORDER BY rn", id="distinct-row-number"),
    pytest.param("unnecessary_distinct",
                 "SELECT DISTINCT customer_id, ROW_NUMBER() OVER (PARTITION BY customer_id ORDER BY id) AS rn "
                 "FROM orders ORDER BY customer_id, rn",
                 "SELECT customer_id, ROW_NUMBER() OVER (PARTITION BY customer_id ORDER BY customer_id) AS rn "
                 "FROM (SELECT DISTINCT customer_id FROM orders) d ORDER BY customer_id, rn",
                 id="distinct-row-number-per-partition"),
    # A rank ordered by a column the DISTINCT does not compare: rows of one status differ in it.
    *[pytest.param("unnecessary_distinct",
                   f"SELECT DISTINCT status, {rank}() OVER (ORDER BY amount) AS r FROM orders ORDER BY 1, 2",
                   f"SELECT status, {rank}() OVER (ORDER BY MIN(amount)) AS r FROM orders GROUP BY status ORDER BY 1, 2",
                   id=f"distinct-{rank.lower()}") for rank in ("RANK", "DENSE_RANK", "CUME_DIST")],
    # A key joined to a column the declared foreign key does not say.
    pytest.param("wrong_join_key",
                 "SELECT o.id, c.name FROM orders o JOIN customers c ON o.id = c.id ORDER BY o.id",
                 "SELECT o.id, c.name FROM orders o JOIN customers c ON o.customer_id = c.id ORDER BY o.id",
                 id="key-to-key"),
]


# A child made unique on the join's column, or the count taken at the child's rows: the count asked for.
COUNTS_AT_A_GRAIN = [
    ("SELECT COUNT(*) FROM orders o JOIN (SELECT DISTINCT order_id FROM items) i ON i.order_id = o.id",
     "SELECT COUNT(*) FROM orders o WHERE o.id IN (SELECT order_id FROM items)"),
    ("SELECT COUNT(*) FROM orders o JOIN (SELECT order_id FROM items GROUP BY order_id) i ON i.order_id = o.id",
     "SELECT COUNT(*) FROM orders o WHERE o.id IN (SELECT order_id FROM items)"),
    ("SELECT o.status, COUNT(*) FROM customers c JOIN orders o ON o.customer_id = c.id GROUP BY o.status ORDER BY 1",
     "SELECT o.status, COUNT(*) FROM orders o WHERE o.customer_id IN (SELECT id FROM customers) GROUP BY o.status "
     "ORDER BY 1"),
    ("SELECT i.order_id, COUNT(*) FROM orders o JOIN items i ON i.order_id = o.id GROUP BY i.order_id ORDER BY 1",
     "SELECT order_id, COUNT(*) FROM items WHERE order_id IN (SELECT id FROM orders) GROUP BY order_id ORDER BY 1"),
    ("SELECT o.status, COUNT(*), SUM(i.qty) FROM orders o JOIN items i ON i.order_id = o.id GROUP BY o.status "
     "ORDER BY 1",
     "SELECT o.status, COUNT(*), SUM(i.qty) FROM items i, orders o WHERE o.id = i.order_id GROUP BY o.status "
     "ORDER BY 1"),
]


@pytest.mark.parametrize("sql, same", COUNTS_AT_A_GRAIN)
def test_a_count_of_one_tables_rows_is_not_reported(postgres_engine, sql, same):
    assert "duplicate_counting" not in rules_of(q.check_semantics(sql, STORE))
    postgres_engine.script(STORE_SEED)
    assert postgres_engine.run(sql) == postgres_engine.run(same)


@pytest.mark.parametrize("rule, sql, repair", STORE_WRONG_ANSWERS)
def test_the_trap_answers_differently_from_its_repair(postgres_engine, rule, sql, repair):
    found = [f for f in q.check_semantics(sql, STORE)["findings"] if f["rule"] == rule]
    assert found, q.check_semantics(sql, STORE)
    assert rule not in rules_of(q.check_semantics(repair, STORE)), q.check_semantics(repair, STORE)
    postgres_engine.script(STORE_SEED)
    assert postgres_engine.run(sql) != postgres_engine.run(repair)


# The DISTINCT a join makes necessary, and a number column compared with a number: no finding.
@pytest.mark.parametrize("rule, sql, without", [
    ("unnecessary_distinct", "SELECT DISTINCT c.id, c.name FROM customers c JOIN orders o ON o.customer_id = c.id "
                             "ORDER BY c.id",
     "SELECT c.id, c.name FROM customers c JOIN orders o ON o.customer_id = c.id ORDER BY c.id"),
    ("unnecessary_distinct", "SELECT DISTINCT c.name FROM customers c JOIN orders o ON o.customer_id = c.id "
                             "JOIN items i ON i.order_id = o.id ORDER BY c.name",
     "SELECT c.name FROM customers c JOIN orders o ON o.customer_id = c.id JOIN items i ON i.order_id = o.id "
     "ORDER BY c.name"),
    # A child joined to its parent repeats nothing, but the child's own rows repeat in columns that hold no key.
    ("unnecessary_distinct", "SELECT DISTINCT i.qty FROM items i JOIN orders o ON i.order_id = o.id ORDER BY 1",
     "SELECT i.qty FROM items i JOIN orders o ON i.order_id = o.id ORDER BY 1"),
    ("unnecessary_distinct", "SELECT DISTINCT o.customer_id FROM orders o JOIN customers c ON o.customer_id = c.id "
                             "WHERE c.credit > 20 ORDER BY 1",
     "SELECT o.customer_id FROM orders o JOIN customers c ON o.customer_id = c.id WHERE c.credit > 20 ORDER BY 1"),
    # A window passes every joined row on: the DISTINCT removes the repeats of its parent's rows.
    ("unnecessary_distinct", "SELECT DISTINCT c.id, COUNT(*) OVER (PARTITION BY c.id) FROM customers c "
                             "JOIN orders o ON o.customer_id = c.id ORDER BY c.id",
     "SELECT c.id, COUNT(*) OVER (PARTITION BY c.id) FROM customers c JOIN orders o ON o.customer_id = c.id "
     "ORDER BY c.id"),
    ("unnecessary_distinct", "SELECT DISTINCT MAX(o.amount) OVER (PARTITION BY c.id) FROM customers c "
                             "JOIN orders o ON o.customer_id = c.id ORDER BY 1",
     "SELECT MAX(o.amount) OVER (PARTITION BY c.id) FROM customers c JOIN orders o ON o.customer_id = c.id "
     "ORDER BY 1"),
    # Rows numbered within partitions the DISTINCT does not compare: two rows may still be alike.
    ("unnecessary_distinct", "SELECT DISTINCT status, ROW_NUMBER() OVER (PARTITION BY customer_id ORDER BY id) AS rn "
                             "FROM orders ORDER BY 1, 2",
     "SELECT status, ROW_NUMBER() OVER (PARTITION BY customer_id ORDER BY id) AS rn FROM orders ORDER BY 1, 2"),
    # A rank by the very columns the DISTINCT compares: rows alike in them rank alike.
    ("unnecessary_distinct", "SELECT DISTINCT status, DENSE_RANK() OVER (ORDER BY status) AS r FROM orders ORDER BY 1, 2",
     "SELECT status, DENSE_RANK() OVER (ORDER BY status) AS r FROM orders ORDER BY 1, 2"),
])
def test_a_needed_distinct_is_not_reported(postgres_engine, rule, sql, without):
    assert rule not in rules_of(q.check_semantics(sql, STORE))
    postgres_engine.script(STORE_SEED)
    assert postgres_engine.run(sql) != postgres_engine.run(without)


def test_reported_distinct_and_coercion_stay_where_they_belong():
    # A DISTINCT over the child side of a many-to-one join removes nothing: still reported.
    assert "unnecessary_distinct" in rules_of(q.check_semantics(
        "SELECT DISTINCT o.id, o.amount FROM orders o JOIN customers c ON o.customer_id = c.id", STORE))
    # The planner types the literal; no value changes.
    for sql in ("SELECT id FROM orders WHERE customer_id = 1", "SELECT id FROM orders WHERE amount > 1",
                "SELECT id FROM items WHERE qty BETWEEN 1 AND 3 AND order_id = 2"):
        assert "implicit_type_coercion" not in rules_of(q.check_semantics(sql, STORE)), sql
    # Text compared with a number is still a coercion worth saying.
    assert "implicit_type_coercion" in rules_of(q.check_semantics("SELECT id FROM orders WHERE status = 5", STORE))


# --- no error or warning on correct queries: TPC-H with its keys, and everyday warehouse queries ---

TPCH_KEYS = {
    "region": (["r_regionkey"], []),
    "nation": (["n_nationkey"], [(["n_regionkey"], "region", ["r_regionkey"])]),
    "part": (["p_partkey"], []),
    "supplier": (["s_suppkey"], [(["s_nationkey"], "nation", ["n_nationkey"])]),
    "partsupp": (["ps_partkey", "ps_suppkey"], [(["ps_partkey"], "part", ["p_partkey"]),
                                                 (["ps_suppkey"], "supplier", ["s_suppkey"])]),
    "customer": (["c_custkey"], [(["c_nationkey"], "nation", ["n_nationkey"])]),
    "orders": (["o_orderkey"], [(["o_custkey"], "customer", ["c_custkey"])]),
    "lineitem": (["l_orderkey", "l_linenumber"], [(["l_orderkey"], "orders", ["o_orderkey"]),
                                                   (["l_partkey", "l_suppkey"], "partsupp", ["ps_partkey", "ps_suppkey"]),
                                                   (["l_partkey"], "part", ["p_partkey"]),
                                                   (["l_suppkey"], "supplier", ["s_suppkey"])]),
}


def tpch_with_keys():
    import json
    import pathlib
    import yaml
    bench = pathlib.Path(__file__).resolve().parents[2] / "bench" / "corpus"
    doc = yaml.safe_load((bench / "tpch_schema.yaml").read_text())
    for table, (pk, fks) in TPCH_KEYS.items():
        doc["tables"][table]["primary_key"] = pk
        doc["tables"][table]["foreign_keys"] = [{"columns": c, "references": {"table": t, "columns": r}}
                                                for c, t, r in fks]
    return q.Schema.from_json(json.dumps(doc)), sorted((bench / "tpch").glob("q*.sql"))


TPCH_KEYED, TPCH_QUERIES = tpch_with_keys()

# A child's key through a derived table or WITH query: each group is still one joined row.
PER_ITEM_THROUGH_DERIVED = [
    "SELECT d.iid, SUM(d.amount), COUNT(*) FROM (SELECT i.id AS iid, o.amount FROM orders o JOIN items i "
    "ON i.order_id = o.id) d GROUP BY d.iid ORDER BY d.iid",
    "WITH d AS (SELECT i.id AS iid, o.amount FROM orders o JOIN items i ON i.order_id = o.id) "
    "SELECT d.iid, SUM(d.amount), COUNT(*) FROM d GROUP BY d.iid ORDER BY d.iid",
    "SELECT d.iid, SUM(d.amount) OVER (PARTITION BY d.iid), 1 FROM (SELECT i.id AS iid, o.amount FROM orders o "
    "JOIN items i ON i.order_id = o.id) d ORDER BY d.iid",
]

# A recursive WITH query joined to its own rows: its columns are its table's, under the query's name.
RECURSIVE_CHAIN = ("WITH RECURSIVE chain AS (SELECT id, customer_id, 1 AS depth FROM orders WHERE customer_id = 1 "
                   "UNION ALL SELECT o.id, o.customer_id, c.depth + 1 FROM orders o JOIN chain c ON o.customer_id = c.id "
                   "WHERE c.depth < 3) SELECT id, depth FROM chain ORDER BY 1, 2")
CORRECT_STORE_QUERIES = [
    RECURSIVE_CHAIN,
    "SELECT DISTINCT i.qty FROM items i JOIN orders o ON i.order_id = o.id WHERE o.status = 'open'",
    "SELECT c.name, SUM(o.amount) FROM customers c JOIN orders o ON o.customer_id = c.id GROUP BY c.name",
    f"SELECT c.name, o.amount FROM customers c JOIN {PER_CUSTOMER} o ON o.customer_id = c.id",
    "SELECT c.id, COUNT(o.id) FROM customers c LEFT JOIN orders o ON o.customer_id = c.id GROUP BY c.id",
    # COUNT(*) through a chain counts its last table: items per customer, items of known customers.
    "SELECT c.id, COUNT(*) FROM customers c JOIN orders o ON o.customer_id = c.id JOIN items i ON i.order_id = o.id "
    "GROUP BY c.id",
    "SELECT COUNT(*) FROM items i JOIN orders o ON o.id = i.order_id JOIN customers c ON c.id = o.customer_id",
    "SELECT o.status, SUM(i.qty), COUNT(*) FROM orders o JOIN items i ON i.order_id = o.id GROUP BY o.status",
    "SELECT c.name, COUNT(DISTINCT o.id), COUNT(DISTINCT t.id) FROM customers c LEFT JOIN orders o "
    "ON o.customer_id = c.id LEFT JOIN tickets t ON t.customer_id = c.id GROUP BY c.name",
    "SELECT id FROM customers c WHERE NOT EXISTS (SELECT 1 FROM orders o WHERE o.customer_id = c.id)",
    "SELECT id FROM customers WHERE id NOT IN (SELECT customer_id FROM orders WHERE customer_id IS NOT NULL)",
    "SELECT id FROM customers WHERE id IN (SELECT customer_id FROM orders WHERE status = 'open')",
    "SELECT DISTINCT c.id FROM customers c JOIN orders o ON o.customer_id = c.id WHERE o.status = 'open'",
    "SELECT c.id, c.credit, (SELECT SUM(amount) FROM orders o WHERE o.customer_id = c.id) AS spent FROM customers c",
    "SELECT o.id, CASE WHEN o.status IS NULL THEN 'new' ELSE o.status END FROM orders o WHERE o.amount > 10",
    "SELECT i.order_id, SUM(i.qty) FROM items i JOIN orders o ON o.id = i.order_id JOIN customers c "
    "ON c.id = o.customer_id WHERE c.name = 'ann' GROUP BY i.order_id",
    # Conditions an outer join's NULL rows pass, or on the side it keeps whole.
    "SELECT c.id FROM customers c LEFT JOIN orders o ON o.customer_id = c.id WHERE o.id IS NULL",
    "SELECT c.id, o.id FROM customers c LEFT JOIN orders o ON o.customer_id = c.id WHERE c.credit > 10",
    "SELECT c.id, o.id FROM customers c LEFT JOIN orders o ON o.customer_id = c.id "
    "WHERE o.status = 'open' OR o.id IS NULL",
    "SELECT c.id, o.id FROM customers c LEFT JOIN orders o ON o.customer_id = c.id WHERE COALESCE(o.amount, 0) < 100",
    "SELECT c.id, o.id FROM orders o RIGHT JOIN customers c ON o.customer_id = c.id WHERE c.name = 'ann'",
    # The product asked for; a parent's value once per row of its child; a child's own values.
    "SELECT c.name, t.minutes FROM customers c CROSS JOIN tickets t",
    "SELECT i.id, SUM(o.amount), AVG(o.amount), COUNT(*) FROM orders o JOIN items i ON i.order_id = o.id GROUP BY i.id",
    "SELECT i.id, SUM(o.amount) OVER (PARTITION BY i.id) FROM orders o JOIN items i ON i.order_id = o.id",
    "SELECT SUM(d.qty) FROM (SELECT i.qty FROM orders o JOIN items i ON i.order_id = o.id) d",
    "SELECT SUM(d.qty) FROM (SELECT o.customer_id, SUM(i.qty) AS qty FROM orders o JOIN items i "
    "ON i.order_id = o.id GROUP BY o.customer_id) d JOIN customers c ON c.id = d.customer_id",
    "SELECT id FROM customers WHERE NOT (id NOT IN (SELECT customer_id FROM orders))",
    "SELECT id FROM orders WHERE status IN ('open', NULL)",
    *PER_ITEM_THROUGH_DERIVED,
    # A WITH query or derived table of many-to-one joins, joined beside others: each row is one row of its child.
    "WITH d AS (SELECT o.customer_id, o.amount FROM orders o JOIN customers cu ON cu.id = o.customer_id "
    "WHERE cu.name <> 'x') SELECT c.name, SUM(d.amount), COUNT(*) FROM customers c JOIN d ON d.customer_id = c.id "
    "GROUP BY c.name",
    "SELECT c.name, SUM(d.qty), AVG(d.qty) FROM (SELECT o.customer_id, i.qty FROM orders o JOIN items i "
    "ON i.order_id = o.id) d JOIN customers c ON c.id = d.customer_id GROUP BY c.name",
    "WITH d AS (SELECT i.id AS iid, i.order_id, o.amount FROM items i JOIN orders o ON o.id = i.order_id) "
    "SELECT d.iid, SUM(d.amount) FROM d JOIN orders o2 ON o2.id = d.order_id GROUP BY d.iid",
    # A star in a derived table or WITH query stands for every column of what it reads.
    "SELECT COUNT(*) FROM (SELECT * FROM customers) d",
    "SELECT d.name, SUM(d.credit) FROM (SELECT * FROM customers) d GROUP BY d.name",
    "WITH d AS (SELECT * FROM orders) SELECT d.status, SUM(d.amount) FROM d GROUP BY d.status",
]

# A fan-out passed on through a star is still summed once per child row.
STAR_FANOUTS = [
    "SELECT SUM(d.amount) FROM (SELECT o.*, i.qty FROM orders o JOIN items i ON i.order_id = o.id) d",
    "SELECT SUM(d.amount) FROM (SELECT * FROM orders o JOIN items i ON i.order_id = o.id) d",
    "WITH d AS (SELECT o.*, i.qty FROM orders o JOIN items i ON i.order_id = o.id) SELECT SUM(d.amount) FROM d",
]


@pytest.mark.parametrize("sql", STAR_FANOUTS)
def test_a_fanout_through_a_star_is_found(postgres_engine, sql):
    postgres_engine.script(STORE_SEED)
    once = postgres_engine.run("SELECT SUM(amount) FROM orders WHERE id IN (SELECT order_id FROM items)")
    assert postgres_engine.run(sql) != once
    assert "duplicate_counting" in [f["rule"] for f in q.check_semantics(sql, STORE)["findings"]]


# Summed per child key, each group is the one joined row of its child: the parent's value, not a multiple of it.
@pytest.mark.parametrize("sql", PER_ITEM_THROUGH_DERIVED)
def test_a_parent_summed_per_child_key_through_a_derived_table_is_its_value(postgres_engine, sql):
    postgres_engine.script(STORE_SEED)
    once = postgres_engine.run("SELECT i.id, o.amount, 1 FROM orders o JOIN items i ON i.order_id = o.id ORDER BY i.id")
    assert [tuple(r) for r in postgres_engine.run(sql)] == [tuple(r) for r in once]


@pytest.mark.parametrize("schema, sql", [pytest.param(TPCH_KEYED, p.read_text(), id=p.stem) for p in TPCH_QUERIES] +
                         [pytest.param(STORE, sql, id=f"store-{i}") for i, sql in enumerate(CORRECT_STORE_QUERIES)])
def test_correct_queries_give_no_error_or_warning(schema, sql):
    r = q.check_semantics(sql, schema)
    assert r["valid"], r["validation_errors"]
    assert [f for f in r["findings"] if f["severity"] in ("error", "warning")] == [], r["findings"]


def test_a_recursive_query_reads_only_its_tables(postgres_engine):
    postgres_engine.script(STORE_SEED)
    assert postgres_engine.run(RECURSIVE_CHAIN)
    assert q.explain(RECURSIVE_CHAIN, STORE)["explanation"]["lineage"]["tables"] == ["orders"]


# --- a column outside the grouping, where the dialect takes one: the value of some row of the group ---

GROUPED_DDL = """
CREATE TABLE customers (id INT NOT NULL PRIMARY KEY, name VARCHAR(20));
CREATE TABLE orders (id INT NOT NULL PRIMARY KEY, customer_id INT, amount INT, status VARCHAR(20))
"""
# The first order of each customer is not the largest, so the row read first is not the row MAX picks.
GROUPED_SEED = """
INSERT INTO customers VALUES (1, 'ann'), (2, 'bob');
INSERT INTO orders VALUES (1, 1, 10, 'open'), (2, 1, 30, 'paid'), (3, 2, 5, 'open'), (4, 2, 50, 'void')
"""
LARGEST = "SELECT customer_id, status, MAX(amount) FROM orders GROUP BY customer_id ORDER BY customer_id"
LARGEST_REPAIR = ("SELECT o.customer_id, o.status, o.amount FROM orders o WHERE o.amount = "
                  "(SELECT MAX(x.amount) FROM orders x WHERE x.customer_id = o.customer_id) ORDER BY o.customer_id")

# (dialect, query, reported): a column neither grouped nor aggregated is reported where its value is that of an
# arbitrary row; not where its table's primary key is grouped (one row per group), nor in SQLite beside one MIN or
# MAX, whose row it takes.
BARE_COLUMNS = [
    ("mysql", LARGEST, True),
    ("sqlite", LARGEST, False),
    ("sqlite", "SELECT customer_id, status, MIN(amount), MAX(amount) FROM orders GROUP BY customer_id", True),
    ("mysql", "SELECT customer_id, status FROM orders GROUP BY customer_id", True),
    ("sqlite", "SELECT customer_id, status FROM orders GROUP BY customer_id", True),
    ("mysql", "SELECT customer_id, COUNT(*) FROM orders GROUP BY customer_id ORDER BY amount", True),
    ("mysql", "SELECT status, COUNT(*) FROM orders", True),
    ("mysql", "SELECT id, status, amount FROM orders GROUP BY id", False),
    ("sqlite", "SELECT c.name, COUNT(*) FROM customers c JOIN orders o ON o.customer_id = c.id GROUP BY c.id", False),
    ("postgres", "SELECT c.name, COUNT(*) FROM customers c JOIN orders o ON o.customer_id = c.id GROUP BY c.id", False),
    ("mysql", "SELECT c.name, o.status FROM customers c JOIN orders o ON o.customer_id = c.id GROUP BY c.id", True),
    ("mysql", "SELECT customer_id, MAX(status) FROM orders GROUP BY customer_id", False),
]


@pytest.mark.parametrize("dialect, sql, reported", BARE_COLUMNS)
def test_a_bare_column_is_reported_where_its_row_is_arbitrary(dialect, sql, reported):
    r = q.check_semantics(sql, q.Schema.from_ddl(GROUPED_DDL, dialect))
    assert r["valid"], r["validation_errors"]
    assert ("aggregate_without_group_by" in rules_of(r)) == reported, r["findings"]


# MariaDB gives the status of a row other than the largest order's; SQLite gives that order's, as its repair does.
@pytest.mark.parametrize("dialect, differs", [("mysql", True), ("sqlite", False)])
def test_a_bare_column_beside_max_on_the_engine(scratch_engine, dialect, differs):
    db = scratch_engine(dialect)
    db.script(GROUPED_DDL + ";" + GROUPED_SEED)
    rows = [tuple(r) for r in db.run(LARGEST)]
    repaired = [tuple(r) for r in db.run(LARGEST_REPAIR)]
    assert (rows != repaired) == differs, (rows, repaired)
    assert repaired == [(1, "paid", 30), (2, "void", 50)]


# --- a column read as a value of another kind, where the dialect converts it ---

# (dialect, query, reported): text meeting a number, in a condition, a join or an IN list, is converted where the
# engine computes on text as on a number (MariaDB, SQLite); DuckDB fails a text that reads as no number instead,
# and a number widened to meet a number changes nothing.
COERCIONS = [
    ("mysql", "SELECT id FROM orders WHERE status = 5", True),
    ("mysql", "SELECT id FROM orders WHERE status = id", True),
    ("sqlite", "SELECT id FROM orders WHERE status = id", True),
    ("duckdb", "SELECT id FROM orders WHERE status = id", False),
    ("mysql", "SELECT o.id FROM orders o JOIN customers c ON c.name = o.id", True),
    ("mysql", "SELECT id FROM orders WHERE status IN (1, 2)", True),
    ("mysql", "SELECT id FROM orders WHERE amount = 5", False),
    ("mysql", "SELECT id FROM orders WHERE customer_id = id", False),
    ("mysql", "SELECT o.id FROM orders o JOIN customers c ON c.id = o.customer_id", False),
    ("mysql", "SELECT id FROM orders WHERE status IN ('open', 'paid')", False),
]


@pytest.mark.parametrize("dialect, sql, reported", COERCIONS)
def test_a_column_read_as_another_kind_is_reported(dialect, sql, reported):
    r = q.check_semantics(sql, q.Schema.from_ddl(GROUPED_DDL, dialect))
    assert r["valid"], r["validation_errors"]
    assert ("implicit_type_coercion" in rules_of(r)) == reported, r["findings"]


# MariaDB reads a text that is no number as 0: `status = 0` keeps every order, the text comparison none.
def test_text_meeting_a_number_on_mariadb(scratch_engine):
    db = scratch_engine("mysql")
    db.script(GROUPED_DDL + ";" + GROUPED_SEED)
    assert [r[0] for r in db.run("SELECT id FROM orders WHERE status = 0 ORDER BY id")] == [1, 2, 3, 4]
    assert db.run("SELECT id FROM orders WHERE status = '0'") == []


# --- every aggregate a repeated row changes, over a one-to-many join, on each engine that has it ---

REPO = pathlib.Path(__file__).resolve().parents[2]
# Each parent's credit once per order: customer 1 four times, customer 2 twice, customer 3 once, customer 4
# never; the credits chosen so that no statistic of the repeated rows meets that of the rows once (the most
# frequent credit among the parents is not the most frequent among their repeats, nor do the points lie on a line).
FANOUT_DDL = """
CREATE TABLE customers (id INT NOT NULL PRIMARY KEY, name VARCHAR(20), credit DECIMAL(10,2));
CREATE TABLE orders (id INT NOT NULL PRIMARY KEY, customer_id INT, amount DECIMAL(10,2), status VARCHAR(20))
"""
FANOUT_SEED = """
INSERT INTO customers VALUES (1, 'ann', 10.00), (2, 'bob', 20.00), (3, 'cy', 20.00), (4, 'dee', 30.00);
INSERT INTO orders VALUES (1, 1, 5.00, 'open'), (2, 1, 6.00, NULL), (3, 1, 7.00, 'done'), (4, 2, 8.00, 'open'),
  (5, 2, 9.00, 'open'), (6, 3, 1.00, NULL), (7, NULL, 2.00, 'open'), (8, 1, 4.00, 'done')
"""


def function_classes():
    """The aggregates of the class table with their duplicated and weighted columns."""
    from engines.vocabulary import function_classes as rows
    return {name: (c["duplicated"], c["weighted"]) for name, c in rows().items()}


# The call of each aggregate over the parent's credit (x) and key (y), by dialect where the spelling differs.
AGGREGATE_CALLS = {
    "count": "COUNT(c.credit)", "sum": "SUM(c.credit)", "total": "TOTAL(c.credit)", "avg": "AVG(c.credit)",
    "mean": "MEAN(c.credit)", "median": "MEDIAN(c.credit)", "product": "PRODUCT(c.credit)",
    "stddev": "STDDEV(c.credit)", "stddev_samp": "STDDEV_SAMP(c.credit)", "stddev_pop": "STDDEV_POP(c.credit)",
    "variance": "VARIANCE(c.credit)", "var_samp": "VAR_SAMP(c.credit)", "var_pop": "VAR_POP(c.credit)",
    "kurtosis": "KURTOSIS(c.credit)", "skewness": "SKEWNESS(c.credit)", "bit_xor": "BIT_XOR(c.id)",
    "count_if": "COUNT_IF(c.credit > 15)", "countif": "COUNTIF(c.credit > 15)",
    "corr": "CORR(c.credit, c.id)", "covar_pop": "COVAR_POP(c.credit, c.id)", "covar_samp": "COVAR_SAMP(c.credit, c.id)",
    "regr_slope": "REGR_SLOPE(c.credit, c.id)", "regr_intercept": "REGR_INTERCEPT(c.credit, c.id)",
    "regr_r2": "REGR_R2(c.credit, c.id)", "regr_avgx": "REGR_AVGX(c.credit, c.id)",
    "regr_avgy": "REGR_AVGY(c.credit, c.id)", "regr_count": "REGR_COUNT(c.credit, c.id)",
    "regr_sxx": "REGR_SXX(c.credit, c.id)", "regr_syy": "REGR_SYY(c.credit, c.id)", "regr_sxy": "REGR_SXY(c.credit, c.id)",
    "array_agg": "ARRAY_AGG(c.credit)", "list": "LIST(c.credit)", "group_concat": "GROUP_CONCAT(c.name)",
    "string_agg": "STRING_AGG(c.name, ',')", "listagg": "LISTAGG(c.name, ',')",
    "mode": {"postgres": "MODE() WITHIN GROUP (ORDER BY c.credit)", "duckdb": "MODE(c.credit)"},
    "percentile_cont": "PERCENTILE_CONT(0.4) WITHIN GROUP (ORDER BY c.credit)",
    "percentile_disc": "PERCENTILE_DISC(0.4) WITHIN GROUP (ORDER BY c.credit)",
}
FANOUT_ENGINES = ["postgres", "mysql", "sqlite", "duckdb"]


def fanout_cases(weighted_only=False):
    from engines.vocabulary import read_list
    cases = []
    for dialect in FANOUT_ENGINES:
        vocabulary = read_list(dialect)[0]
        for name, (duplicated, weighted) in function_classes().items():
            if not (weighted or (duplicated and not weighted_only)):
                continue
            if name not in vocabulary or "a" not in vocabulary[name].kinds:
                continue
            call = AGGREGATE_CALLS.get(name)
            call = call.get(dialect) if isinstance(call, dict) else call
            cases.append(pytest.param(dialect, name, call, id=f"{dialect}-{name}"))
    return cases


def rows(db, sql):
    """The rows, a NaN (a statistic of one repeated value) equal to another."""
    return [tuple("NaN" if isinstance(v, float) and v != v else v for v in r) for r in db.run(sql)]


FANOUT_REPAIR = "FROM customers c WHERE EXISTS (SELECT 1 FROM orders o WHERE o.customer_id = c.id)"


def seeded_trap(scratch_engine, dialect, rule, sql, repair, says=""):
    """Checks that `rule` reports `sql` (in a message holding `says`) and not its repair, and gives the dialect's
    engine over the seeded store."""
    schema = q.Schema.from_ddl(FANOUT_DDL, dialect)
    r = q.check_semantics(sql, schema)
    assert r["valid"], r["validation_errors"]
    assert any(f["rule"] == rule and says in f["message"] for f in r["findings"]), r["findings"]
    assert rule not in rules_of(q.check_semantics(repair, schema))
    db = scratch_engine(dialect)
    db.script(FANOUT_DDL + ";" + FANOUT_SEED)
    return db


@pytest.mark.parametrize("dialect, name, call", fanout_cases())
def test_an_aggregate_over_a_fan_out_differs_from_its_repair(scratch_engine, dialect, name, call):
    assert call, f"{name} is a {dialect} aggregate of the class table: give it a call here"
    sql = f"SELECT {call} FROM customers c JOIN orders o ON o.customer_id = c.id"
    repair = f"SELECT {call} {FANOUT_REPAIR}"
    db = seeded_trap(scratch_engine, dialect, "duplicate_counting", sql, repair)
    assert db.run(sql) != db.run(repair)


# An average over one parent's repeats is that parent's value: grouped by the parent's key, the weighted
# aggregates answer as the repair does, and are not reported.
@pytest.mark.parametrize("dialect, name, call", fanout_cases(weighted_only=True))
def test_a_weighted_aggregate_per_parent_is_not_reported(scratch_engine, dialect, name, call):
    assert call, f"{name} is a {dialect} aggregate of the class table: give it a call here"
    schema = q.Schema.from_ddl(FANOUT_DDL, dialect)
    sql = f"SELECT c.id, {call} FROM customers c JOIN orders o ON o.customer_id = c.id GROUP BY c.id ORDER BY c.id"
    repair = f"SELECT c.id, {call} {FANOUT_REPAIR} GROUP BY c.id ORDER BY c.id"
    r = q.check_semantics(sql, schema)
    assert r["valid"], r["validation_errors"]
    assert "duplicate_counting" not in rules_of(r), r["findings"]
    db = scratch_engine(dialect)
    db.script(FANOUT_DDL + ";" + FANOUT_SEED)
    assert rows(db, sql) == rows(db, repair)


# --- an outer join undone by a condition on a function of its NULL-filled side ---

# A condition for each function that passes NULL on, over the orders' text (s) or number (n) column; the
# date functions need a date column the store has not.
NULL_PASSING_CONDITIONS = {
    "upper": "upper(o.status) = 'OPEN'", "lower": "lower(o.status) LIKE 'o%'", "length": "length(o.status) > 2",
    "char_length": "char_length(o.status) > 2", "character_length": "character_length(o.status) > 2",
    "octet_length": {"duckdb": "octet_length(CAST(o.status AS BLOB)) > 2", None: "octet_length(o.status) > 2"}, "trim": "trim(o.status) = 'open'", "btrim": "btrim(o.status) = 'open'",
    "ltrim": "ltrim(o.status) = 'open'", "rtrim": "rtrim(o.status) = 'open'", "substr": "substr(o.status, 1, 2) = 'op'",
    "substring": "substring(o.status, 1, 2) = 'op'", "replace": "replace(o.status, 'o', 'x') = 'xpen'",
    "left": "left(o.status, 2) = 'op'", "right": "right(o.status, 2) = 'en'", "lpad": "lpad(o.status, 6, '-') = '--open'",
    "rpad": "rpad(o.status, 6, '-') = 'open--'", "reverse": "reverse(o.status) = 'nepo'",
    "repeat": "repeat(o.status, 2) = 'openopen'", "initcap": "initcap(o.status) = 'Open'",
    "split_part": "split_part(o.status, 'p', 1) = 'o'", "strpos": "strpos(o.status, 'p') = 2",
    "translate": "translate(o.status, 'o', 'x') = 'xpen'", "md5": "md5(o.status) <> ''", "ascii": "ascii(o.status) = 111",
    "abs": "abs(o.amount) > 2", "ceil": "ceil(o.amount) > 2", "ceiling": "ceiling(o.amount) > 2",
    "floor": "floor(o.amount) > 2", "round": "round(o.amount) > 2", "trunc": "trunc(o.amount) > 2",
    "sign": "sign(o.amount) = 1", "sqrt": "sqrt(o.amount) > 1", "cbrt": "cbrt(o.amount) > 1", "exp": "exp(o.amount) > 1",
    "ln": "ln(o.amount) > 0", "log10": "log10(o.amount) > 0",
    "date_part": None, "date_trunc": None, "datepart": None,
}


NULL_PASSING_REFUSED = {}


def null_passing_cases():
    from engines.vocabulary import read_list
    text = (REPO / "src" / "engine" / "planner" / "plan" / "null_passing.def").read_text()
    names = re.findall(r'^QL_NULL_PASSING\("(\w+)"\)', text, re.M)
    cases = [pytest.param(None, name, None, id=f"listed-{name}") for name in names if name not in NULL_PASSING_CONDITIONS]
    for dialect in FANOUT_ENGINES:
        vocabulary = read_list(dialect)[0]
        for name in names:
            condition = NULL_PASSING_CONDITIONS.get(name)
            if isinstance(condition, dict):
                condition = condition.get(dialect, condition[None])
            if condition and name in vocabulary and "s" in vocabulary[name].kinds:
                reason = NULL_PASSING_REFUSED.get((dialect, name))
                marks = [pytest.mark.xfail(strict=True, reason=reason)] if reason else []
                cases.append(pytest.param(dialect, name, condition, id=f"{dialect}-{name}", marks=marks))
    return cases


@pytest.mark.parametrize("dialect, name, condition", null_passing_cases())
def test_a_function_of_the_outer_side_undoes_the_outer_join(scratch_engine, dialect, name, condition):
    assert dialect, f"{name} passes NULL on: give it a condition here"
    sql = f"SELECT c.id, o.id FROM customers c LEFT JOIN orders o ON o.customer_id = c.id WHERE {condition}"
    repair = f"SELECT c.id, o.id FROM customers c LEFT JOIN orders o ON o.customer_id = c.id AND {condition}"
    db = seeded_trap(scratch_engine, dialect, "null_unsafe_comparison", sql, repair, says="outer join")
    # Customer 4 has no order: the WHERE form drops the row the outer join keeps for it.
    assert sorted(db.run(sql), key=repr) != sorted(db.run(repair), key=repr)


# A function that gives a value for NULL keeps the outer join's rows: no finding.
@pytest.mark.parametrize("dialect, condition", [
    ("postgres", "concat(o.status, '') = ''"),
    ("postgres", "coalesce(upper(o.status), 'NONE') = 'NONE'"),
    ("duckdb", "ifnull(o.status, 'none') = 'none'"),
    ("postgres", "upper(o.status) IS NOT DISTINCT FROM NULL"),
    # A default the condition passes, a subquery TRUE over no rows, NOT EXISTS: the NULL row stays.
    ("postgres", "coalesce(o.amount, 0) < 10"),
    ("sqlite", "ifnull(o.amount, 0) = 0"),
    ("mysql", "coalesce(o.status, 'none') <> 'open'"),
    ("duckdb", "NOT (coalesce(o.amount, 0) > 0)"),
    ("postgres", "o.id NOT IN (SELECT x.id FROM orders x WHERE x.amount > 100)"),
    ("postgres", "o.amount > ALL (SELECT amount FROM orders WHERE amount > 100)"),
    ("mysql", "NOT EXISTS (SELECT 1 FROM orders x WHERE x.id = o.id AND x.amount > 100)"),
    ("duckdb", "EXISTS (SELECT COUNT(*) FROM orders x WHERE x.id = o.id)"),
])
def test_a_function_that_keeps_the_null_rows_is_not_reported(scratch_engine, dialect, condition):
    schema = q.Schema.from_ddl(FANOUT_DDL, dialect)
    sql = f"SELECT c.id, o.id FROM customers c LEFT JOIN orders o ON o.customer_id = c.id WHERE {condition}"
    r = q.check_semantics(sql, schema)
    assert r["valid"], r["validation_errors"]
    assert "null_unsafe_comparison" not in rules_of(r), r["findings"]
    db = scratch_engine(dialect)
    db.script(FANOUT_DDL + ";" + FANOUT_SEED)
    assert (4, None) in db.run(sql)


# --- a condition excluding values of a nullable column drops its NULL rows too ---

# (query, reported, the rows "every other" means): the note is given where the NULL rows go missing.
EXCLUDING = [
    ("SELECT id FROM orders WHERE status <> 'open' ORDER BY id", True,
     "SELECT id FROM orders WHERE status IS DISTINCT FROM 'open' ORDER BY id"),
    ("SELECT id FROM orders WHERE NOT (status = 'open') ORDER BY id", True,
     "SELECT id FROM orders WHERE status IS DISTINCT FROM 'open' ORDER BY id"),
    ("SELECT id FROM orders WHERE status NOT IN ('open', 'paid') ORDER BY id", True,
     "SELECT id FROM orders WHERE status IS NULL OR status NOT IN ('open', 'paid') ORDER BY id"),
    ("SELECT SUM(amount) FROM orders WHERE customer_id <> 1", True,
     "SELECT SUM(amount) FROM orders WHERE customer_id IS DISTINCT FROM 1"),
    # NOT IN over a subquery of no NULLs still drops the rows whose own value is NULL.
    ("SELECT id FROM orders WHERE customer_id NOT IN (SELECT id FROM customers WHERE credit > 15) ORDER BY id", True,
     "SELECT id FROM orders WHERE customer_id IS NULL OR customer_id NOT IN (SELECT id FROM customers "
     "WHERE credit > 15) ORDER BY id"),
    ("SELECT COUNT(*) FROM orders WHERE NOT (customer_id IN (SELECT id FROM customers WHERE credit > 15))", True,
     "SELECT COUNT(*) FROM orders o WHERE NOT EXISTS (SELECT 1 FROM customers c WHERE c.credit > 15 "
     "AND c.id = o.customer_id)"),
    # The safe forms: a NOT NULL column, a value given for NULL, IS DISTINCT FROM, the NULLs said either way.
    ("SELECT id FROM orders WHERE id <> 3 ORDER BY id", False, None),
    ("SELECT id FROM orders WHERE COALESCE(status, '') <> 'open' ORDER BY id", False, None),
    ("SELECT id FROM orders WHERE status IS DISTINCT FROM 'open' ORDER BY id", False, None),
    ("SELECT id FROM orders WHERE (status <> 'open' OR status IS NULL) ORDER BY id", False, None),
    ("SELECT id FROM orders WHERE status <> 'open' AND status IS NOT NULL ORDER BY id", False, None),
    ("SELECT id FROM orders WHERE status <> 'open' AND status LIKE 'd%' ORDER BY id", False, None),
    ("SELECT id FROM customers c WHERE NOT EXISTS (SELECT 1 FROM orders o WHERE o.customer_id = c.id) ORDER BY id",
     False, None),
    ("SELECT id FROM orders WHERE id NOT IN (SELECT id FROM customers WHERE credit > 15) ORDER BY id", False, None),
]


@pytest.mark.parametrize("sql, reported, intended", EXCLUDING)
def test_a_condition_excluding_values_drops_the_null_rows(postgres_engine, sql, reported, intended):
    schema = q.Schema.from_ddl(FANOUT_DDL, "postgres")
    r = q.check_semantics(sql, schema)
    assert r["valid"], r["validation_errors"]
    notes = [f for f in r["findings"] if f["rule"] == "null_unsafe_comparison"]
    assert bool(notes) == reported, r["findings"]
    if not reported:
        return
    assert [f["severity"] for f in notes] == ["info"] and "IS NULL" in notes[0]["suggestion"]
    assert "null_unsafe_comparison" not in rules_of(q.check_semantics(intended, schema))
    postgres_engine.script(FANOUT_DDL + ";" + FANOUT_SEED)
    assert postgres_engine.run(sql) != postgres_engine.run(intended)


# --- a wrong join key in a schema of mixed-case names, as each engine folds them ---

def mixed_case_ddl(quote):
    return (f"CREATE TABLE {quote('Customers')} ({quote('Id')} INT NOT NULL PRIMARY KEY, {quote('RegionId')} INT);"
            f"CREATE TABLE {quote('Orders')} ({quote('Id')} INT NOT NULL PRIMARY KEY, {quote('CustomerId')} INT, "
            f"FOREIGN KEY ({quote('CustomerId')}) REFERENCES {quote('Customers')} ({quote('Id')}))")


MIXED_SEED = ("INSERT INTO {c} VALUES (1, 2), (2, 1), (3, 3);"
              "INSERT INTO {o} VALUES (10, 1), (11, 1), (12, 2)")
# (dialect, how names are written in the DDL, the wrong join and the one the foreign key says, with {c} and {o}
# the tables as a query names them)
MIXED_CASE = [
    ("postgres", lambda n: f'"{n}"', '"Customers"', '"Orders"',
     'SELECT o."Id", c."Id" FROM "Orders" o JOIN "Customers" c ON o."CustomerId" = c."RegionId" ORDER BY 1, 2',
     'SELECT o."Id", c."Id" FROM "Orders" o JOIN "Customers" c ON o."CustomerId" = c."Id" ORDER BY 1, 2'),
    ("mysql", lambda n: n, "Customers", "Orders",
     "SELECT o.id, c.id FROM Orders o JOIN Customers c ON o.customerid = c.regionid ORDER BY 1, 2",
     "SELECT o.id, c.id FROM Orders o JOIN Customers c ON o.customerid = c.id ORDER BY 1, 2"),
    ("sqlite", lambda n: n, "customers", "orders",
     "SELECT o.id, c.id FROM orders o JOIN customers c ON o.customerid = c.regionid ORDER BY 1, 2",
     "SELECT o.id, c.id FROM orders o JOIN customers c ON o.customerid = c.id ORDER BY 1, 2"),
    ("duckdb", lambda n: n, "CUSTOMERS", "ORDERS",
     "SELECT o.ID, c.ID FROM ORDERS o JOIN CUSTOMERS c ON o.CUSTOMERID = c.REGIONID ORDER BY 1, 2",
     "SELECT o.ID, c.ID FROM ORDERS o JOIN CUSTOMERS c ON o.CUSTOMERID = c.ID ORDER BY 1, 2"),
    ("duckdb", lambda n: n, "customers", "orders",
     "SELECT o.id, c.id FROM orders o JOIN customers c ON o.id = c.id ORDER BY 1, 2",
     "SELECT o.id, c.id FROM orders o JOIN customers c ON o.customerid = c.id ORDER BY 1, 2"),
]


@pytest.mark.parametrize("dialect, quote, customers, orders, sql, repair", MIXED_CASE)
def test_a_wrong_join_key_in_mixed_case_names(scratch_engine, dialect, quote, customers, orders, sql, repair):
    schema = q.Schema.from_ddl(mixed_case_ddl(quote), dialect)
    r = q.check_semantics(sql, schema)
    assert r["valid"], r["validation_errors"]
    assert "wrong_join_key" in rules_of(r), r["findings"]
    assert [f for f in r["findings"] if f.get("suggestion")][0]["suggestion"].endswith("CustomerId = Customers.Id")
    assert "wrong_join_key" not in rules_of(q.check_semantics(repair, schema))
    db = scratch_engine(dialect)
    db.script(mixed_case_ddl(quote) + ";" + MIXED_SEED.format(c=customers, o=orders))
    assert db.run(sql) != db.run(repair)


# --- NOT IN over a subquery column given a value for NULL ---

# (subquery column, reported): a default that is a value keeps NOT IN answering; one that may be NULL does not.
NOT_IN_DEFAULTED = [
    ("COALESCE(customer_id, -1)", False),
    ("COALESCE(customer_id, CAST(NULL AS INT), 0)", False),
    ("COALESCE(customer_id, id)", False),
    ("COALESCE(customer_id, CAST(NULL AS INT))", True),
]


@pytest.mark.parametrize("dialect", FANOUT_ENGINES)
@pytest.mark.parametrize("column, reported", NOT_IN_DEFAULTED)
def test_not_in_over_a_defaulted_subquery_column(scratch_engine, dialect, column, reported):
    schema = q.Schema.from_ddl(FANOUT_DDL, dialect)
    sql = f"SELECT id FROM customers WHERE id NOT IN (SELECT {column} FROM orders) ORDER BY id"
    r = q.check_semantics(sql, schema)
    assert r["valid"], r["validation_errors"]
    assert ("null_unsafe_comparison" in rules_of(r)) == reported, r["findings"]
    db = scratch_engine(dialect)
    db.script(FANOUT_DDL + ";" + FANOUT_SEED)
    # Customer 4 has no order: it passes unless a NULL reaches the list.
    assert (db.run(sql) == []) == reported


# --- what a user reads is SQL: literals, types, lists, windows and subqueries as SQL writes them ---

PLANNER_NOTATION = re.compile(r"\b(Utf8|U?Int(8|16|32|64)|Float(32|64)|Decimal128|Date32|Time64|Timestamp|Boolean|"
                              r"Binary|Interval\w*|List|Struct)\(|__quorlane_|\bcurrent_(date|time|timestamp)\(|\(\[|\]\)|BY \[|outer_ref\(|UNBOUNDED PRECEDING AND|"
                              r"\b(TableScan|Projection|Aggregate|SubqueryAlias): |\b(struct|array_has|make_array)\(|"
                              r"\b(mode|percentile_cont|percentile_disc)\([^()]*ORDER BY")
NOTATION_QUERIES = [
    "SELECT o.id FROM orders o JOIN items i ON i.order_id = o.id WHERE o.status = 'paid' AND o.amount > 5 "
    "AND o.id IN (1, 2) AND o.customer_id NOT IN (SELECT id FROM customers WHERE name = 'x''y')",
    "SELECT c.id, COUNT(*), COUNT(1), SUM(o.amount * 1.5) FROM customers c JOIN orders o ON o.customer_id = c.id "
    "JOIN tickets t ON t.customer_id = c.id WHERE t.minutes BETWEEN 1 AND 10 GROUP BY c.id HAVING SUM(o.amount) > 2.5",
    "SELECT DISTINCT c.id, SUM(o.amount) OVER (PARTITION BY c.id ORDER BY o.id) FROM customers c "
    "JOIN orders o ON o.customer_id = c.id JOIN items i ON i.order_id = o.id",
    "SELECT id FROM orders WHERE status <> CAST(NULL AS TEXT) AND amount = CAST(5 AS DECIMAL(10,2)) "
    "AND customer_id = CAST(NULL AS INT) AND (status = 'a') = TRUE",
    "SELECT c.id FROM customers c LEFT JOIN orders o ON o.customer_id = c.id WHERE o.status = 'open' "
    "AND o.amount > 2 AND EXISTS (SELECT 1 FROM items i WHERE i.order_id = o.id AND i.qty > 3)",
    "SELECT c.name, (SELECT MAX(o.amount) FROM orders o WHERE o.customer_id = c.id) FROM customers c, tickets t "
    "WHERE t.minutes > 30",
    # Computed output columns, a HAVING over an aggregate's column, outputs of a derived table and a union.
    "SELECT o.id, o.amount + 1, COUNT(*) FROM orders o GROUP BY o.id, o.amount HAVING COUNT(*) = NULL",
    "SELECT customer_id, SUM(amount) FROM orders GROUP BY customer_id HAVING SUM(amount) = '5' OR COUNT(*) <> NULL",
    "SELECT * FROM (SELECT id + 1, ROW_NUMBER() OVER (ORDER BY amount) FROM orders) d",
    "SELECT id FROM orders UNION SELECT id + 1 FROM customers",
    # Sort keys the query computes and does not output.
    "SELECT customer_id, COUNT(*) FROM orders GROUP BY customer_id ORDER BY COUNT(*) DESC, SUM(amount) + 1 LIMIT 3",
    "SELECT id FROM orders ORDER BY amount * 2, id",
    # Row values, written lists, filtered and ordered-set aggregates.
    "SELECT id FROM orders WHERE (customer_id, status) IN (SELECT customer_id, status FROM orders) "
    "AND customer_id = ANY (ARRAY[1, 2])",
    "SELECT status, COUNT(*) FILTER (WHERE amount > 1), PERCENTILE_CONT(0.5) WITHIN GROUP (ORDER BY amount) "
    "FROM orders GROUP BY status",
    # Intervals, moments named by a keyword and typed literals.
    "SELECT id, CURRENT_DATE - INTERVAL '7 days', CURRENT_TIMESTAMP FROM orders "
    "WHERE DATE '2024-02-01' + INTERVAL '1 month 2 days' > CURRENT_DATE AND now() - INTERVAL '90 minutes' < now()",
] + [p.values[1] for p in STORE_WRONG_ANSWERS] + CORRECT_STORE_QUERIES


def texts(value):
    if isinstance(value, str):
        yield value
    elif isinstance(value, dict):
        for v in value.values():
            yield from texts(v)
    elif isinstance(value, list):
        for v in value:
            yield from texts(v)


def output_columns_or_error(sql):
    try:
        return q.extract_output_columns(sql, "postgres")
    except Exception as e:  # a star or an expression without a name is refused with its text
        return str(e)


@pytest.mark.parametrize("sql", NOTATION_QUERIES)
def test_findings_and_explanations_read_as_sql(sql):
    semantics = q.check_semantics(sql, STORE)
    explained = q.explain(sql, STORE)
    assert semantics["valid"] and explained["valid"]
    # Every text a caller reads: findings, every field of the explanation (steps, lineage, cost,
    # suggestions, summary), and the extractions.
    shown = list(texts(semantics)) + list(texts(explained["explanation"])) + \
        list(texts(q.extract_metadata(sql, "postgres"))) + list(texts(output_columns_or_error(sql)))
    assert [t for t in shown if PLANNER_NOTATION.search(t)] == []


# What each cast of the family below converts, and the condition on its value.
CAST_OPERANDS = {t: ("id", "<> '4'") for t in ["TEXT", "VARCHAR(3)", "CHAR", "CHAR(3)", "VARCHAR"]} | {
    t: ("status", "= CAST('open' AS " + t + ")") for t in ["BYTEA", "BINARY", "BLOB"]} | {
    "DATETIME": ("CONCAT('2024-01-0', id)", "> TIMESTAMP '2024-01-04 00:00:00'"),
    "TIME": ("CONCAT('10:0', id)", "< TIME '10:04:00'")}
SHOWN_DIFFERENCES = {}


# The expressions explain shows are SQL the engine runs with the query's meaning: a grouping step rebuilt from its
# keys and calls, and a filter step from its condition, answer as the query does. Each case is written in the
# dialects that take it.
SHOWN_AS_SQL = [
    ("SELECT status, COUNT(*) FILTER (WHERE amount > 5) FROM orders o GROUP BY status", ["postgres", "duckdb", "sqlite"]),
    ("SELECT status, SUM(amount) FILTER (WHERE customer_id = 1) FROM orders o GROUP BY status",
     ["postgres", "duckdb", "sqlite"]),
    ("SELECT status, PERCENTILE_DISC(0.5) WITHIN GROUP (ORDER BY amount DESC) FROM orders o GROUP BY status",
     ["postgres", "duckdb"]),
    ("SELECT status, MODE() WITHIN GROUP (ORDER BY customer_id) FROM orders o GROUP BY status", ["postgres"]),
    ("SELECT status, SUM(amount * 2 + customer_id) FROM orders o GROUP BY status", FANOUT_ENGINES),
    ("SELECT status, AVG(customer_id / 2) FROM orders o GROUP BY status", FANOUT_ENGINES),
    ("SELECT id FROM orders o WHERE customer_id = ANY (ARRAY[1, 3])", ["postgres", "duckdb"]),
    ("SELECT id FROM orders o WHERE customer_id <> ALL (ARRAY[1, 3])", ["postgres", "duckdb"]),
    ("SELECT id FROM orders o WHERE customer_id IN (1, 2) AND amount BETWEEN 1 AND 6 "
     "AND customer_id IS NOT DISTINCT FROM 1", ["postgres", "duckdb", "sqlite"]),
    ("SELECT id FROM orders o WHERE (customer_id + 1) * 2 > 4 AND customer_id / 2 >= 1", FANOUT_ENGINES),
    # Orderings over a column holding NULLs, the placement left to the dialect or written.
    ("SELECT id, SUM(amount) OVER (ORDER BY status DESC, id) FROM orders o", FANOUT_ENGINES),
    ("SELECT id, ROW_NUMBER() OVER (PARTITION BY customer_id ORDER BY status, id) FROM orders o", FANOUT_ENGINES),
    ("SELECT id, SUM(amount) OVER (ORDER BY status NULLS FIRST, id DESC) FROM orders o",
     ["postgres", "duckdb", "sqlite"]),
    ("SELECT id, SUM(amount) OVER (ORDER BY status DESC NULLS LAST, id) FROM orders o",
     ["postgres", "duckdb", "sqlite"]),
    ("SELECT status, STRING_AGG(CAST(id AS VARCHAR(10)), ',' ORDER BY status DESC, id) FROM orders o GROUP BY status",
     ["postgres", "duckdb"]),
    # Intervals, typed literals and moments: a month after 1 February is past the 20th, a day after it is not.
    ("SELECT id FROM orders o WHERE customer_id > 1 AND DATE '2024-02-01' + INTERVAL '1' MONTH > DATE '2024-02-20'",
     ["postgres", "mysql", "duckdb"]),
    ("SELECT id FROM orders o WHERE customer_id > 1 OR DATE '2024-02-01' + INTERVAL '1' DAY > DATE '2024-02-20'",
     ["postgres", "mysql", "duckdb"]),
    ("SELECT id FROM orders o WHERE customer_id > 1 AND TIMESTAMP '2024-02-01 10:00:00' - INTERVAL '90' MINUTE < "
     "TIMESTAMP '2024-02-01 08:45:00'", ["postgres", "mysql", "duckdb"]),
    ("SELECT id FROM orders o WHERE customer_id > 1 AND DATE '2024-02-01' + INTERVAL '1 month 2 days' > "
     "DATE '2024-03-02'", ["postgres", "duckdb"]),
    ("SELECT id FROM orders o WHERE customer_id > 1 AND CURRENT_DATE > '2000-01-01'", FANOUT_ENGINES),
    ("SELECT id FROM orders o WHERE status GLOB 'o*' OR status NOT GLOB '*e'", ["sqlite"]),
    # The operators a dialect spells its own way.
    ("SELECT id FROM orders o WHERE (status REGEXP '^o' AND status NOT REGEXP 'x') OR customer_id <=> NULL", ["mysql"]),
    ("SELECT id FROM orders o WHERE (status ~ '^o' AND status !~ 'x') OR customer_id IS NOT DISTINCT FROM NULL",
     ["postgres"]),
    ("SELECT id FROM orders o WHERE customer_id DIV 2 = 1 OR amount * (7 DIV customer_id) > 10", ["mysql"]),
    ("SELECT id FROM orders o WHERE customer_id > 1 AND id > 2 XOR status = 'open'", ["mysql"]),
    ("SELECT id FROM orders o WHERE ARRAY[customer_id, 9] && ARRAY[1, 3] AND status IS NFC NORMALIZED", ["postgres"]),
    ("SELECT id FROM orders o WHERE ~id < -3 AND ~customer_id > -3", ["sqlite"]),
    ("SELECT id FROM orders o WHERE customer_id // 2 = 1 OR id // 3 = 2", ["duckdb"]),
    ("SELECT id FROM orders o WHERE (status REGEXP '^o' AND status NOT REGEXP 'n$') OR customer_id IS 3", ["sqlite"]),
    ("SELECT status, GROUP_CONCAT(id ORDER BY id DESC SEPARATOR ';') FROM orders o GROUP BY status", ["mysql"]),
    ("SELECT status, GROUP_CONCAT(DISTINCT customer_id SEPARATOR '') FROM orders o GROUP BY status", ["mysql"]),
    ("SELECT status, GROUP_CONCAT(id, '-', amount ORDER BY id) FROM orders o GROUP BY status", ["mysql"]),
    ("SELECT status, GROUP_CONCAT(id, ';') FROM orders o GROUP BY status", ["sqlite"]),
    ("SELECT id, PERCENTILE_CONT(0.5) WITHIN GROUP (ORDER BY amount) OVER (PARTITION BY customer_id) FROM orders o",
     ["mysql"]),
    ("SELECT id, PERCENTILE_DISC(0.25) WITHIN GROUP (ORDER BY amount DESC) OVER () FROM orders o", ["mysql"]),
    ("SELECT id, PERCENTILE_CONT(0.75) WITHIN GROUP (ORDER BY id * 2) OVER (PARTITION BY status) FROM orders o",
     ["mysql"]),
] + [
    # The calls and notations each dialect writes its own way: units as words, EXTRACT, POSITION, TRIM's forms,
    # subscripts, slices and escaped patterns. Each condition keeps some rows of the seed and drops others.
    (f"SELECT id FROM orders o WHERE {condition}", dialects)
    for condition, dialects in {
        "TIMESTAMPDIFF(HOUR, TIMESTAMP '2024-01-01 00:00:00', "
        "TIMESTAMPADD(MINUTE, id * 90, TIMESTAMP '2024-01-01 00:00:00')) > 4": ["mysql"],
        "EXTRACT(DAY FROM TIMESTAMPADD(DAY, id, TIMESTAMP '2024-01-28 00:00:00')) < 4": ["mysql"],
        "EXTRACT(MONTH FROM TIMESTAMP '2024-01-28 00:00:00' + id * INTERVAL '1' DAY) = 2": ["postgres", "duckdb"],
        "POSITION('e' IN status) = 3": FANOUT_ENGINES[:2] + ["duckdb"],
        "TRIM(LEADING 'o' FROM status) = 'pen'": ["postgres", "mysql", "duckdb"],
        "TRIM(TRAILING 'n' FROM status) = 'ope' OR TRIM(BOTH 'd' FROM status) = 'one'": ["postgres", "mysql", "duckdb"],
        "TRIM(CONCAT(' ', status)) = 'open'": ["postgres", "mysql", "duckdb"],
        "trim(' ' || status) = 'open' OR trim(status, 'do') = 'ne'": ["sqlite"],
        "ltrim(status, 'o') = 'pen' OR rtrim(status, 'e') = 'don'": ["postgres", "sqlite", "duckdb"],
        "(ARRAY[1, 2, 3])[customer_id] = 2": ["postgres"],
        "[1, 2, 3][customer_id] = 2 OR status[1:2] = 'do' OR status[3:] = 'en'": ["duckdb"],
        r"status NOT LIKE 'o\_%' ESCAPE '\\' AND customer_id = 1": ["mysql"],
        r"status NOT LIKE 'o\_%' AND customer_id = 1": ["mysql"],
        "status NOT LIKE 'o!_%' ESCAPE '!' AND customer_id = 1": FANOUT_ENGINES,
    }.items()
] + [
    # Casts to each type a dialect writes, as that dialect names it.
    (f"SELECT id FROM orders o WHERE CAST({value} AS {type_}) {test}", [dialect])
    for dialect, casts in {
        "postgres": ["BIGINT", "SMALLINT", "TEXT", "VARCHAR(3)", "DECIMAL(10, 1)", "DOUBLE PRECISION", "REAL", "BYTEA"],
        "mysql": ["SIGNED", "UNSIGNED", "SIGNED INTEGER", "CHAR", "CHAR(3)", "DECIMAL(10, 1)", "DOUBLE", "FLOAT",
                  "BINARY", "DATETIME", "TIME"],
        "sqlite": ["INTEGER", "TEXT", "REAL", "NUMERIC", "BLOB"],
        "duckdb": ["BIGINT", "TINYINT", "UTINYINT", "VARCHAR", "DECIMAL(10, 1)", "DOUBLE", "FLOAT", "BLOB"],
    }.items()
    for type_ in casts
    for value, test in [CAST_OPERANDS.get(type_, ("amount", "> 6"))]
]


# The same texts in each dialect's own words: every text explain, check_semantics and validate show for a query the
# dialect takes reads without the planner's notation or names.
DIALECT_NOTATION_QUERIES = [
    ("SELECT id, CURRENT_DATE, CURRENT_TIMESTAMP FROM orders WHERE CURRENT_DATE > '2000-01-01'", FANOUT_ENGINES),
    ("SELECT id FROM orders WHERE CURRENT_DATE - INTERVAL '7' DAY < DATE '2024-02-01' + INTERVAL '1' MONTH",
     ["postgres", "mysql", "duckdb"]),
    ("SELECT id FROM orders WHERE status GLOB 'o*' OR status NOT GLOB '*e'", ["sqlite"]),
    ("SELECT id, status FROM orders QUALIFY ROW_NUMBER() OVER (PARTITION BY customer_id ORDER BY id) = 1", ["duckdb"]),
    ("SELECT id, amount * 2 AS a2 FROM orders o QUALIFY SUM(amount) OVER (PARTITION BY customer_id) > 10 ORDER BY a2",
     ["duckdb"]),
    # Refused: the error names types as SQL does.
    ("SELECT status + INTERVAL '1' DAY FROM orders", ["postgres", "duckdb"]),
]
NOTATION_DIFFERENCES = {
}


def dialect_notation_cases():
    for sql, dialects in DIALECT_NOTATION_QUERIES:
        for d in dialects:
            why = NOTATION_DIFFERENCES.get((sql, d))
            yield pytest.param(d, sql, id=f"{d}-{sql[:50]}", marks=[pytest.mark.xfail(strict=True, reason=why)] if why else [])


@pytest.mark.parametrize("dialect, sql", dialect_notation_cases())
def test_texts_read_as_the_dialects_sql(dialect, sql):
    schema = q.Schema.from_ddl(FANOUT_DDL, dialect)
    shown = list(texts(q.validate(sql, schema))) + list(texts(q.explain(sql, schema))) + \
        list(texts(q.check_semantics(sql, schema)))
    assert [t for t in shown if PLANNER_NOTATION.search(t)] == []


def shown_cases():
    for sql, dialects in SHOWN_AS_SQL:
        for d in dialects:
            why = SHOWN_DIFFERENCES.get((sql, d))
            yield pytest.param(d, sql, id=f"{d}-{sql[:60]}",
                               marks=[pytest.mark.xfail(strict=True, reason=why)] if why else [])


@pytest.mark.parametrize("dialect, sql", shown_cases())
def test_explained_expressions_run_with_the_query_meaning(scratch_engine, dialect, sql):
    r = q.explain(sql, q.Schema.from_ddl(FANOUT_DDL, dialect))
    assert r["valid"], r["validation"]["errors"]
    steps = r["explanation"]["plan_steps"]
    db = scratch_engine(dialect)
    db.script(FANOUT_DDL + ";" + FANOUT_SEED)
    written = sorted(rows(db, sql), key=repr)
    rebuilt = []
    for s in (s["operation"] for s in steps):
        if s["type"] == "aggregate":
            keys = ", ".join(s["group_by"])
            rebuilt.append(f"SELECT {keys}, {', '.join(s['functions'])} FROM orders o GROUP BY {keys}")
        elif s["type"] == "filter" and "SELECT ..." not in s["predicate"]:
            rebuilt.append(f"SELECT o.id FROM orders o WHERE {s['predicate']}")
        elif s["type"] == "window":
            rebuilt.append(f"SELECT o.id, {s['function']} FROM orders o")
    assert rebuilt, steps
    for text in rebuilt:
        assert sorted(rows(db, text), key=repr) == written, text


# Window calls of one query, some sharing a window: each is a step of its own, its text the call the engine runs.
WINDOW_CALLS = [
    ["SUM(o.amount) OVER (PARTITION BY o.customer_id)", "AVG(o.amount) OVER (PARTITION BY o.customer_id)",
     "COUNT(*) OVER (PARTITION BY o.customer_id)"],
    ["ROW_NUMBER() OVER (ORDER BY o.id)", "RANK() OVER (ORDER BY o.id)", "COUNT(*) OVER (PARTITION BY o.status)"],
    ["MAX(o.amount) OVER (PARTITION BY o.status ORDER BY o.id)", "MIN(o.amount) OVER (PARTITION BY o.status ORDER BY o.id)"],
]


@pytest.mark.parametrize("dialect", FANOUT_ENGINES)
@pytest.mark.parametrize("calls", WINDOW_CALLS, ids=lambda c: c[0][:30])
def test_every_window_call_is_a_step(scratch_engine, dialect, calls):
    sql = f"SELECT o.id, {', '.join(calls)} FROM orders o"
    r = q.explain(sql, q.Schema.from_ddl(FANOUT_DDL, dialect))
    assert r["valid"], r["validation"]["errors"]
    shown = [s["operation"]["function"] for s in r["explanation"]["plan_steps"] if s["operation"]["type"] == "window"]
    db = scratch_engine(dialect)
    db.script(FANOUT_DDL + ";" + FANOUT_SEED)
    answers = lambda fs: sorted(repr(sorted(rows(db, f"SELECT o.id, {f} FROM orders o"), key=repr)) for f in fs)
    assert answers(shown) == answers(calls), shown


@pytest.mark.parametrize("span", ["YEAR_MONTH", "DAY_HOUR", "HOUR_MINUTE"])
def test_an_extracted_span_is_not_read_as_its_last_part(span):
    # EXTRACT(YEAR_MONTH FROM x) is 202402, never the month alone: a plan without the span is refused.
    sql = f"SELECT id FROM orders o WHERE EXTRACT({span} FROM TIMESTAMP '2024-02-03 04:05:06') > id"
    r = q.explain(sql, q.Schema.from_ddl(FANOUT_DDL, "mysql"))
    last = span.split("_")[1].lower()
    assert not r["valid"] or f"'{last}'" not in " ".join(texts(r["explanation"]))


# The shapes of a select item, each named by every engine its own way: PostgreSQL after the column, call or CASE
# (else ?column?), MariaDB and SQLite after the text as written, DuckDB after the expression printed again; an
# unquoted alias keeps its case but in PostgreSQL. {q} is the dialect's quote of a name.
ITEM_SHAPES = ["o.Amount", "AMOUNT", "count(*)", "COUNT(*)", "Count(o.id)", "SUM( amount )", "upper(o.status)",
               "amount+1", "amount * 2 - 1", "1", "'x'", "NULL", "-amount", "amount IS NULL", "ABS(amount)",
               "round(amount, 1)", "count(DISTINCT status)", "max(amount) - min(amount)", "(SELECT max(id) FROM orders)",
               "CASE WHEN amount > 1 THEN 1 ELSE 0 END", "CAST(amount AS INT)", "CAST('1' AS INT)",
               "coalesce(status, 'n')", "position('a' IN status)", "substring(status FROM 1 FOR 2)",
               "EXISTS (SELECT 1 FROM customers)", "trim(status)", "amount AS Total", "o.id AS OrderID",
               "amount AS {q}Net Total{q}", "(amount) AS Gross"]
OUTPUT_QUERIES = ["SELECT {item} FROM orders o"] + [
    "SELECT o.*, count(*) OVER () FROM orders o", "SELECT amount AS Total, upper(status) FROM orders o UNION "
    "SELECT id, status FROM orders", "SELECT status, COUNT(*) FROM orders o GROUP BY status ORDER BY COUNT(*) DESC",
    # A star over a WITH query or derived table takes the names its columns have there.
    "WITH x AS (SELECT customer_id AS Cust, COUNT(*) AS N, max(amount) FROM orders GROUP BY customer_id) SELECT * FROM x",
    "SELECT s.*, s.Total + 1 AS Next FROM (SELECT id AS OrderID, amount AS Total, Status FROM orders) s",
    "WITH x (A, b) AS (SELECT id, amount AS Gross FROM orders) SELECT * FROM x",
    "WITH x AS (SELECT id AS Outer_Id FROM orders) SELECT * FROM (SELECT x.*, 1 AS One FROM x) y",
    # The WITH of a query in parentheses is in view of its FROM.
    "(WITH x AS (SELECT amount + 1, id AS Id FROM orders) SELECT * FROM x)"]
OUTPUT_NAME_DIFFERENCES = {}
# Shapes only some engines read: PostgreSQL names a typed literal, or a cast of what names nothing, after the type's
# own name; MariaDB names an ordered-set call by its whole text.
ENGINE_ITEM_SHAPES = {
    "postgres": ["DATE '2024-01-01'", "INTERVAL '1 day'", "ARRAY[1, 2]", "'x'::text", "CAST(amount + 1 AS BIGINT)",
                 "TIMESTAMP WITH TIME ZONE '2024-01-01 00:00'", "CAST(NULL AS VARCHAR(3))", "1::numeric(5, 1)",
                 "CAST(amount AS REAL)", "'1'::int::text", "CAST(CAST(amount AS INT) AS TEXT)"],
    # DuckDB prints CASE, casts with its own type names, COALESCE, subqueries and the calls behind keyword syntax.
    "duckdb": ["CASE status WHEN 'a' THEN 1 ELSE 2 END", "CASE WHEN o.amount > 1 THEN upper(status) END",
               "CASE WHEN amount IS NULL THEN -1 WHEN amount < 0 THEN 0 ELSE amount END", "amount::INTEGER",
               "CAST(amount AS DECIMAL(5,1))", "CAST(amount AS DOUBLE)", "CAST(amount AS TEXT)", "CAST(amount AS REAL)",
               "CAST(amount AS VARCHAR(10))", "CAST(id AS BIGINT)", "CAST(id AS TINYINT)", "CAST(status AS DATE)",
               "CAST(status AS TIMESTAMP)", "CAST(status AS TIMESTAMPTZ)", "CAST(status AS BLOB)", "TRUE", "-1",
               "COALESCE(status, 'n', 'm')", "(SELECT count(*) FROM orders WHERE id > 1)", "NOT EXISTS (SELECT 1)",
               "EXISTS (SELECT * FROM customers c WHERE c.id = o.customer_id)", "substring(status FROM 2)",
               "trim(both 'x' from status)", "trim(leading from status)", "trim(trailing 'x' from status)",
               "trim(status, 'x')", "upper(trim(status))", "position(status IN 'abc')"],
    "mysql": ["PERCENTILE_DISC(0.5) WITHIN GROUP (ORDER BY amount) OVER (PARTITION BY status)",
              "percentile_cont(0.25) within group (order by id desc) over ()"],
}


# SQLite has no POSITION(a IN b) or SUBSTRING(a FROM b FOR c), nor a whole query in parentheses; MariaDB
# takes no WITH there.
OUTPUT_NAME_REFUSED = {("sqlite", "position('a' IN status)"), ("sqlite", "substring(status FROM 1 FOR 2)"),
                       ("sqlite", OUTPUT_QUERIES[-1]), ("mysql", OUTPUT_QUERIES[-1])}


def output_name_cases():
    for dialect in FANOUT_ENGINES:
        for template in OUTPUT_QUERIES:
            for item in ITEM_SHAPES + ENGINE_ITEM_SHAPES.get(dialect, []) if "{item}" in template else [None]:
                if (dialect, item or template) in OUTPUT_NAME_REFUSED:
                    continue
                sql = template.format(item=item) if item else template
                sql = sql.replace("{q}", "`" if dialect == "mysql" else '"')
                why = OUTPUT_NAME_DIFFERENCES.get((dialect, item))
                yield pytest.param(dialect, sql, id=f"{dialect}-{sql[:70]}",
                                   marks=[pytest.mark.xfail(strict=True, reason=why)] if why else [])


def result_names(db, dialect, sql):
    """The names of the columns the engine's answer to `sql` carries."""
    if dialect == "duckdb":
        return [row[0] for row in db.run(f"DESCRIBE {sql}")]
    cur = db.con.execute(sql) if dialect == "sqlite" else db._execute(sql)
    try:
        return [d[0] for d in cur.description]
    finally:
        cur.close()


# A write's RETURNING list is named as a select list is (DuckDB describes no write, so it is not asked).
RETURNING_WRITES = [
    "INSERT INTO orders (id, customer_id, amount, status) VALUES (10, 1, 5.00, 'Open') "
    "RETURNING id, amount * 2 AS Double_Amount, upper(status), 1, Status",
    "INSERT INTO orders VALUES (11, 2, 1.00, NULL) RETURNING *",
    "UPDATE orders SET amount = amount + 1 WHERE id = 1 RETURNING id AS OrderID, amount + 0, coalesce(status, 'n')",
    "DELETE FROM orders WHERE id = 2 RETURNING customer_id, amount AS Paid, abs(amount)",
    "UPDATE orders SET amount = amount * 2 WHERE id = 3 RETURNING id AS OrderID, amount, Status AS St",
    "DELETE FROM orders WHERE id = 4 RETURNING customer_id AS Cust, amount",
]
RETURNING_REFUSED = {("mysql", RETURNING_WRITES[2]), ("mysql", RETURNING_WRITES[4])}  # MariaDB's UPDATE has no RETURNING
NAMED_RETURNING = set(RETURNING_WRITES[4:])


@pytest.mark.parametrize("dialect, sql", [pytest.param(d, sql, id=f"{d}-{sql[:60]}")
                                          for d in ["postgres", "mysql", "sqlite"] for sql in RETURNING_WRITES
                                          if (d, sql) not in RETURNING_REFUSED])
def test_returning_columns_are_named_as_the_engine_names_them(scratch_engine, dialect, sql):
    db = scratch_engine(dialect)
    db.script(FANOUT_DDL)
    db.script(FANOUT_SEED)
    theirs = result_names(db, dialect, sql)
    r = q.explain(sql, q.Schema.from_ddl(FANOUT_DDL, dialect))
    assert r["valid"], r["validation"]["errors"]
    assert [c["alias"] for c in r["explanation"]["lineage"]["columns_output"]] == theirs
    # A list whose every item has a name is extracted without a schema, as the engine names it.
    if sql in NAMED_RETURNING:
        assert q.extract_output_columns(sql, dialect) == theirs


@pytest.mark.parametrize("dialect, sql", output_name_cases())
def test_output_columns_are_named_as_the_engine_names_them(scratch_engine, dialect, sql):
    db = scratch_engine(dialect)
    db.script(FANOUT_DDL)
    theirs = result_names(db, dialect, sql)
    r = q.explain(sql, q.Schema.from_ddl(FANOUT_DDL, dialect))
    assert r["valid"], r["validation"]["errors"]
    assert [c["alias"] for c in r["explanation"]["lineage"]["columns_output"]] == theirs
    # Without a schema, extraction knows the names the query gives, not a column's declared case.
    if " AS " in sql:
        try:
            extracted = q.extract_output_columns(sql, dialect)
        except RuntimeError:  # a star or an expression without a name is refused
            return
        assert extracted == theirs


# Tables apart only in letter case, where the engine keeps them apart: a foreign key to "Customers" is no key to
# customers, so a join of orders to customers on it pairs rows of an unrelated table (the engine's rows differ).
APART_FK_DDL = ('CREATE TABLE "Customers" (id INT PRIMARY KEY, name TEXT); CREATE TABLE customers (id INT PRIMARY KEY, '
                'email TEXT); CREATE TABLE orders (id INT PRIMARY KEY, cust INT REFERENCES "Customers" (id))')
APART_FK_SEED = ("INSERT INTO \"Customers\" VALUES (1, 'a'), (2, 'b'); INSERT INTO customers VALUES (2, 'x'), (3, 'y');"
                 "INSERT INTO orders VALUES (10, 1), (11, 2)")
APART_FK = [
    ('SELECT o.id FROM orders o JOIN customers c ON c.id = o.cust ORDER BY 1', True),
    ('SELECT o.id FROM orders o JOIN "Customers" c ON c.id = o.cust ORDER BY 1', False),
    ('SELECT o.id FROM orders o JOIN "Customers" c ON o.cust = c.id ORDER BY 1', False),
]


@pytest.mark.parametrize("sql, flagged", APART_FK)
def test_a_foreign_key_names_its_table_in_its_case(scratch_engine, sql, flagged):
    schema = q.Schema.from_ddl(APART_FK_DDL, "postgres")
    r = q.check_semantics(sql, schema)
    assert r["valid"], r["validation_errors"]
    assert ("wrong_join_key" in rules_of(r)) is flagged, r["findings"]
    db = scratch_engine("postgres")
    db.script(APART_FK_DDL + ";" + APART_FK_SEED)
    keyed = 'SELECT o.id FROM orders o JOIN "Customers" c ON c.id = o.cust ORDER BY 1'
    assert (db.run(sql) != db.run(keyed)) is flagged
