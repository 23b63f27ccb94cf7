"""track_lineage across a script of statements, and diff_lineage between two versions of a query."""
import json

import pytest

import quorlane_core._core as core


def schema_of(tables):
    """tables: {"t": "a b c"} -> a Schema with table t and columns a, b, c."""
    doc = {"tables": {name: {"columns": [{"name": c, "type": "INT"} for c in cols.split()]}
                      for name, cols in tables.items()}}
    return core.Schema.from_json(json.dumps(doc))


def ref(table, column):
    return {"table": table, "column": column}


def test_one_query():
    r = core.track_lineage(["SELECT a FROM t"], schema_of({"t": "a b"}))
    assert r == {
        "queries": [{"source_tables": ["t"], "target_tables": [],
                     "edges": [{"source": ref("t", "a"), "target": ref("_output", "a"), "transform_type": "direct"}],
                     "output_columns": ["a"]}],
        "dependency_order": ["t"],
        "impact_map": [{"source": ref("t", "a"), "affected": [ref("_output", "a")]}],
    }


def test_empty_list():
    assert core.track_lineage([], schema_of({"t": "a"})) == {"queries": [], "dependency_order": [], "impact_map": []}


def test_parse_failure_names_the_text():
    with pytest.raises(Exception) as info:
        core.track_lineage(["SELECT 1", "SELEC x FRM", "SELECT 2"], schema_of({"t": "a"}))
    assert str(info.value).startswith("Failed to parse query 2: ")


@pytest.mark.parametrize("depth", ["basic", "deep", "full"])
def test_depth_changes_nothing(depth):
    s = schema_of({"t": "a"})
    assert core.track_lineage(["SELECT a FROM t"], s, depth=depth) == core.track_lineage(["SELECT a FROM t"], s)


def test_bad_depth_is_refused():
    with pytest.raises(ValueError, match="invalid lineage depth 'x'"):
        core.track_lineage(["SELECT 1"], schema_of({"t": "a"}), depth="x")


# A small warehouse: raw tables, staging by CTAS, a fact table filled by INSERT ... SELECT and
# corrected by MERGE, a view, and a report over all of it.
WAREHOUSE = [
    "CREATE TABLE raw_orders (id INT, customer_id INT, amount INT, status TEXT)",
    "CREATE TABLE raw_customers (id INT, name TEXT, region TEXT)",
    "INSERT INTO raw_orders VALUES (1, 1, 10, 'paid'), (2, 2, 20, 'paid'), (3, 1, 5, 'open')",
    "INSERT INTO raw_customers VALUES (1, 'ann', 'north'), (2, 'bob', 'south')",
    "CREATE TABLE stg_orders AS SELECT id AS order_id, customer_id, amount FROM raw_orders WHERE status = 'paid'",
    "CREATE TABLE stg_customers AS SELECT id AS customer_id, name, region FROM raw_customers",
    "CREATE TABLE fct_sales (order_id INT, region TEXT, amount INT)",
    "INSERT INTO fct_sales (order_id, region, amount) SELECT o.order_id, c.region, o.amount "
    "FROM stg_orders o JOIN stg_customers c ON o.customer_id = c.customer_id",
    "MERGE INTO fct_sales f USING stg_orders s ON f.order_id = s.order_id "
    "WHEN MATCHED THEN UPDATE SET amount = s.amount",
    "CREATE VIEW v_region_sales AS SELECT region, sum(amount) AS total FROM fct_sales GROUP BY region",
    "CREATE TABLE dim_region AS SELECT DISTINCT region FROM stg_customers",
    "CREATE TABLE rpt_region AS SELECT d.region, f.amount FROM dim_region d JOIN fct_sales f ON f.region = d.region",
    "SELECT region, amount FROM rpt_region",
]

WAREHOUSE_SCHEMA = {
    "raw_orders": "id customer_id amount status",
    "raw_customers": "id name region",
    "stg_orders": "order_id customer_id amount",
    "stg_customers": "customer_id name region",
    "fct_sales": "order_id region amount",
    "dim_region": "region",
    "rpt_region": "region amount",
}

WAREHOUSE_IMPACT = {
    ("dim_region", "region"): [("_output", "region"), ("rpt_region", "region")],
    ("fct_sales", "amount"): [("_output", "amount"), ("rpt_region", "amount"), ("v_region_sales", "total")],
    ("fct_sales", "region"): [("v_region_sales", "region")],
    ("raw_customers", "id"): [("stg_customers", "customer_id")],
    ("raw_customers", "name"): [("stg_customers", "name")],
    ("raw_customers", "region"): [("_output", "region"), ("dim_region", "region"), ("fct_sales", "region"),
                                  ("rpt_region", "region"), ("stg_customers", "region"), ("v_region_sales", "region")],
    ("raw_orders", "amount"): [("_output", "amount"), ("fct_sales", "amount"), ("rpt_region", "amount"),
                               ("stg_orders", "amount"), ("v_region_sales", "total")],
    ("raw_orders", "customer_id"): [("stg_orders", "customer_id")],
    ("raw_orders", "id"): [("fct_sales", "order_id"), ("stg_orders", "order_id")],
    ("rpt_region", "amount"): [("_output", "amount")],
    ("rpt_region", "region"): [("_output", "region")],
    ("stg_customers", "region"): [("_output", "region"), ("dim_region", "region"), ("fct_sales", "region"),
                                  ("rpt_region", "region"), ("v_region_sales", "region")],
    ("stg_orders", "amount"): [("_output", "amount"), ("fct_sales", "amount"), ("rpt_region", "amount"),
                               ("v_region_sales", "total")],
    ("stg_orders", "order_id"): [("fct_sales", "order_id")],
}


# The tables the statements make, the view among them, are known from the statements themselves: a schema of
# the raw tables alone, or none of them, gives the same map.
@pytest.mark.parametrize("tables", [WAREHOUSE_SCHEMA, {t: WAREHOUSE_SCHEMA[t] for t in ("raw_orders", "raw_customers")},
                                    {"unrelated": "x"}], ids=["whole-schema", "raw-tables", "no-tables"])
def test_warehouse_impact_map(tables):
    r = core.track_lineage(WAREHOUSE, schema_of(tables))
    assert len(r["queries"]) == len(WAREHOUSE)
    got = {(e["source"]["table"], e["source"]["column"]): [(a["table"], a["column"]) for a in e["affected"]]
           for e in r["impact_map"]}
    assert got == WAREHOUSE_IMPACT
    sources = [(e["source"]["table"], e["source"]["column"]) for e in r["impact_map"]]
    assert sources == sorted(sources)


def test_warehouse_runs_in_dependency_order(postgres_engine):
    """Running the statements table by table in the dependency order works on the engine: every
    table exists before a statement reads it."""
    r = core.track_lineage(WAREHOUSE, schema_of(WAREHOUSE_SCHEMA))
    order = r["dependency_order"]
    assert sorted(order) == sorted(list(WAREHOUSE_SCHEMA) + ["v_region_sales"])
    assert len(order) == len(set(order))
    position = {t: i for i, t in enumerate(order)}
    for q in r["queries"]:
        for s in q["source_tables"]:
            for t in q["target_tables"]:
                assert position[s] < position[t], (s, t)
    # Statements that write a table or define a view run in its turn; the rest (the MERGE, the
    # report) after them, in script order.
    def turn(i):
        targets = r["queries"][i]["target_tables"]
        return (position[targets[0]], i) if targets else (len(order), i)
    for i in sorted(range(len(WAREHOUSE)), key=turn):
        postgres_engine.run(WAREHOUSE[i])
    assert sorted(postgres_engine.run("SELECT region, amount FROM rpt_region")) == [("north", 10), ("south", 20)]


def test_insert_pairs_columns_with_outputs():
    # The first output reads two columns; the second target still gets the second output's source.
    r = core.track_lineage(["INSERT INTO t (x, y) SELECT a + b, c FROM s"], schema_of({"s": "a b c", "t": "x y"}))
    edges = {(e["source"]["column"], e["target"]["column"]) for e in r["queries"][0]["edges"]}
    assert edges == {("a", "x"), ("b", "x"), ("c", "y")}
    assert r["queries"][0]["output_columns"] == ["col1", "c"]


def test_insert_cycle_lists_each_table_once():
    r = core.track_lineage(["INSERT INTO b SELECT * FROM a", "INSERT INTO a SELECT * FROM b"],
                           schema_of({"a": "x", "b": "x"}))
    assert sorted(r["dependency_order"]) == ["a", "b"]
    impact = {(e["source"]["table"], e["source"]["column"]): e["affected"] for e in r["impact_map"]}
    assert ref("a", "x") in impact[("a", "x")]


def test_diff_alias_rename():
    s = schema_of({"t": "a b"})
    d = core.diff_lineage("SELECT a AS x FROM t", "SELECT a AS y FROM t", schema=s)
    assert set(d) == {"added_columns", "removed_columns", "modified_columns", "affected_downstream", "before", "after"}
    assert d["added_columns"] == ["y"] and d["removed_columns"] == ["x"] and d["modified_columns"] == []
    assert d["affected_downstream"] and all(e["target"] == "y" for e in d["affected_downstream"])
    assert d["before"]["depth"] == "full"


def test_diff_source_change_and_no_change():
    s = schema_of({"t": "a b"})
    d = core.diff_lineage("SELECT a AS x FROM t", "SELECT b AS x FROM t", schema=s, depth="basic")
    assert d["modified_columns"] == ["x"] and d["added_columns"] == [] and d["removed_columns"] == []
    assert d["after"]["depth"] == "basic"
    same = core.diff_lineage("SELECT a FROM t", "\n SELECT a FROM t  ", schema=s)
    assert same["added_columns"] == same["removed_columns"] == same["modified_columns"] == []
    assert same["before"] == same["after"]


def test_diff_refuses_bad_names():
    with pytest.raises(ValueError):
        core.diff_lineage("SELECT 1", "SELECT 2", dialect="nope")
    with pytest.raises(ValueError, match="invalid lineage depth"):
        core.diff_lineage("SELECT 1", "SELECT 2", depth="x")
