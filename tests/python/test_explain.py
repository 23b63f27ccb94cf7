"""explain(sql, schema) and evaluate(sql, schema): the dicts they return, for valid and invalid queries."""
import pytest

import quorlane_core as q

SHOP = q.Schema.from_yaml("""
tables:
  orders:
    columns:
      - {name: id, type: INT}
      - {name: customer_id, type: INT}
      - {name: amount, type: "DECIMAL(10,2)"}
  customers:
    columns:
      - {name: id, type: INT}
      - {name: name, type: VARCHAR}
""")

STEP_KEYS = {
    "table_scan": {"table", "columns_read", "filters"}, "join": {"join_type", "left", "right", "condition"},
    "filter": {"predicate"}, "aggregate": {"group_by", "functions"}, "sort": {"order_by"}, "limit": {"limit"},
    "projection": {"columns"}, "window": {"function", "partition_by", "order_by"},
    "subquery": {"alias", "inner_steps"}, "union": {"all", "branches"}, "distinct": set(), "empty_relation": set(),
}


def walk_steps(steps):
    for s in steps:
        yield s
        if s["operation"]["type"] == "subquery":
            yield from walk_steps(s["operation"]["inner_steps"])


def test_explain_dict_of_a_join():
    r = q.explain("SELECT o.id, c.name FROM orders o JOIN customers c ON o.customer_id = c.id "
                  "WHERE o.amount > 10 ORDER BY o.id LIMIT 5", SHOP)
    assert set(r) == {"valid", "explanation", "validation", "metadata"}
    assert r["valid"] is True
    assert r["validation"] == {"error_count": 0, "warning_count": 0, "errors": [], "warnings": []}
    assert r["metadata"]["dialect"] == "generic" and r["metadata"]["plan_node_count"] > 0
    assert isinstance(r["metadata"]["analysis_time_ms"], int)
    e = r["explanation"]
    assert set(e) == {"summary", "plan_steps", "lineage", "cost_signals", "suggestions"}
    assert e["summary"] == "SELECT query reading from 2 tables with 1 join"
    steps = list(walk_steps(e["plan_steps"]))
    assert [s["step"] for s in steps] == list(range(1, len(steps) + 1))
    for s in steps:
        assert set(s) == {"step", "operation"}
        op = dict(s["operation"])
        assert set(op) - {"type"} == STEP_KEYS[op.pop("type")]
    join = next(s["operation"] for s in steps if s["operation"]["type"] == "join")
    assert join == {"type": "join", "join_type": "inner", "left": "o", "right": "c", "condition": "o.customer_id = c.id"}
    assert e["lineage"]["join_graph"] == [
        {"left_table": "o", "right_table": "c", "join_type": "inner", "on_columns": [["o.customer_id", "c.id"]]}]
    assert e["lineage"]["tables"] == ["orders", "customers"]
    assert e["lineage"]["columns_output"][0] == {"alias": "id", "source": {"type": "direct_ref", "table": "o", "column": "id"}}
    cost = e["cost_signals"]
    assert (cost["join_count"], cost["table_count"], cost["filter_count"], cost["has_limit"]) == (1, 2, 1, True)
    assert cost["unfiltered_scans"] == ["customers"]
    assert cost["complexity"] == "moderate" and cost["complexity_score"] == 5
    assert e["suggestions"] == [{"kind": "add_filter", "priority": "medium", "message":
                                 "Consider adding a WHERE clause filter on table 'customers' to reduce rows processed"}]


@pytest.mark.parametrize("sql", ["SELECT nope FROM orders", "SELECT FROM WHERE", "", "SELECT * FROM missing"])
def test_explain_of_an_invalid_query_has_no_explanation(sql):
    r = q.explain(sql, SHOP)
    assert r["valid"] is False and "explanation" not in r
    assert r["metadata"]["plan_node_count"] == 0
    assert r["validation"]["error_count"] == len(r["validation"]["errors"]) >= 1
    assert r["validation"]["errors"] == q.validate(sql, SHOP)["errors"]


def test_explain_reports_the_schema_dialect():
    pg = q.Schema.from_yaml("dialect: postgres\ntables:\n  t:\n    columns:\n      - {name: a, type: INT}\n")
    assert q.explain("SELECT a FROM t", pg)["metadata"]["dialect"] == "postgres"


def test_evaluate_dict_of_a_valid_query():
    r = q.evaluate("SELECT id FROM orders WHERE id = 1", SHOP)
    assert set(r) == {"sql", "scores", "validation", "lint", "safety", "explain", "overall_grade", "total_time_ms"}
    assert r["sql"] == "SELECT id FROM orders WHERE id = 1"
    assert set(r["scores"]) == {"syntax", "style", "safety", "complexity", "overall"}
    assert r["safety"] == {"score": 1.0, "method": "heuristic"}
    assert r["validation"] == q.validate("SELECT id FROM orders WHERE id = 1", SHOP)
    assert r["explain"]["valid"] is True
    s = r["scores"]
    assert s["syntax"] == 1.0
    assert s["complexity"] == 10.0 / (10.0 + r["explain"]["explanation"]["cost_signals"]["complexity_score"])
    assert s["overall"] == ((0.3 * s["syntax"] + 0.2 * s["style"]) + 0.2 * s["safety"]) + 0.3 * s["complexity"]
    assert r["overall_grade"] in "ABCDF" and len(r["overall_grade"]) == 1


@pytest.mark.parametrize("sql, safety", [
    ("DELETE FROM orders", 0.6),
    ("DELETE FROM orders WHERE id = 1", 1.0),
    ("SELECT 'DROP TABLE x' FROM orders -- TRUNCATE y", 1.0),
])
def test_evaluate_safety_and_invalid_queries(sql, safety):
    r = q.evaluate(sql, SHOP)
    assert r["scores"]["safety"] == pytest.approx(safety) and r["safety"]["score"] == r["scores"]["safety"]


def test_evaluate_of_an_invalid_query_scores_it_as_broken():
    r = q.evaluate("SELECT nope FROM orders", SHOP)
    assert r["scores"]["syntax"] == 0.0 and r["scores"]["complexity"] == 0.0
    assert r["explain"]["valid"] is False and "explanation" not in r["explain"]
    assert r["overall_grade"] == "F"


@pytest.mark.parametrize("fn", [q.explain, q.evaluate])
def test_arguments_are_checked(fn):
    with pytest.raises(TypeError):
        fn(1, SHOP)
    with pytest.raises(TypeError):
        fn("SELECT 1", None)
