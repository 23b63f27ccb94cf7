"""Schema context, pruning, the fingerprint and query metadata through the Python functions."""
import hashlib
import json

import pytest

import quorlane_core as q

SHOP = {
    "version": "1",
    "dialect": "postgres",
    "tables": {
        "orders": {
            "description": "All orders",
            "columns": [
                {"name": "id", "type": "INT", "nullable": False},
                {"name": "customer_id", "type": "INTEGER", "tags": ["pii"], "description": "key"},
            ],
            "primary_key": ["id"],
            "foreign_keys": [{"columns": ["customer_id"], "references": {"table": "customers", "columns": ["id"]}}],
        },
        "customers": {"columns": [{"name": "id", "type": "INT"}, {"name": "email", "type": "TEXT"}]},
        "users": {"columns": [{"name": "x", "type": "INT"}]},
    },
}

CONTEXT_KEYS = ["compressed_schema", "compression_ratio", "estimated_tokens", "fingerprint", "level_used",
                "tables_included", "tables_total"]


@pytest.fixture
def shop():
    return q.Schema.from_json(json.dumps(SHOP))


def test_optimize_context_defaults(shop):
    r = q.optimize_context(shop)
    assert list(r) == CONTEXT_KEYS
    assert r["level_used"] == "column_names"
    assert r["compressed_schema"] == (
        "# Schema (3 tables)\n"
        "customers:\n  columns: [id, email]\n"
        "orders:  # All orders\n  columns: [id, customer_id]\n  fk: orders.customer_id -> customers.id\n"
        "users:\n  columns: [x]\n")
    assert r["estimated_tokens"] == (len(r["compressed_schema"]) + 3) // 4
    assert (r["tables_included"], r["tables_total"]) == (3, 3)
    assert isinstance(r["compression_ratio"], float) and 0 < r["compression_ratio"] < 1
    assert r["fingerprint"] == q.schema_fingerprint(shop)


@pytest.mark.parametrize("sql", ["SELECT * FROM orders", "SELECT * FROM users u JOIN customers c ON 1 = 1",
                                 "SELECT FROM WHERE (", ""])
def test_optimize_for_query_with_default_options_is_optimize_context(shop, sql):
    # The defaults start below the one level that reads the query's tables.
    assert q.optimize_for_query(sql, shop) == q.optimize_context(shop)


def test_large_schema_falls_back_to_the_fingerprint_level():
    tables = {f"table_{i:04d}": {"columns": [{"name": f"column_{j}", "type": "INT"} for j in range(5)]}
              for i in range(1000)}
    big = q.Schema.from_json(json.dumps({"tables": tables}))
    r = q.optimize_context(big)
    assert r["level_used"] == "fingerprint"
    assert r["compressed_schema"] == f"schema_fingerprint: {r['fingerprint']}\ntables: 1000\n"
    assert r["tables_total"] == 1000


def test_prune_schema(shop):
    r = q.prune_schema("SELECT o.id FROM Orders o", shop)
    assert list(r) == ["pruned_schema_yaml", "relevant_tables", "tables_pruned", "total_tables"]
    assert r["relevant_tables"] == ["customers", "orders"]
    assert (r["total_tables"], r["tables_pruned"]) == (3, 1)
    pruned = q.Schema.from_yaml(r["pruned_schema_yaml"])
    assert pruned.table_names() == ["customers", "orders"]
    assert pruned.column_names("orders") == ["id", "customer_id"]
    assert q.prune_schema("SELECT 1", shop)["relevant_tables"] == []


def test_prune_schema_fails_on_unreadable_sql(shop):
    with pytest.raises(RuntimeError, match=r"^Parse error at line 1, column \d+: "):
        q.prune_schema("SELECT FROM WHERE (", shop)


def test_fingerprint_is_canonical(shop):
    fp = q.schema_fingerprint(shop)
    assert len(fp) == 64 and set(fp) <= set("0123456789abcdef")
    reordered = {"tables": dict(reversed(list(SHOP["tables"].items()))), "dialect": "postgres", "version": "1"}
    assert q.schema_fingerprint(q.Schema.from_json(json.dumps(reordered))) == fp
    # The digest is SHA-256 of the document with every key sorted, compact.
    canonical = json.dumps(shop.to_dict(), sort_keys=True, separators=(",", ":"), ensure_ascii=False)
    assert hashlib.sha256(canonical.encode()).hexdigest() == fp
    changed = json.loads(json.dumps(SHOP))
    changed["tables"]["users"]["columns"][0]["type"] = "BIGINT"
    assert q.schema_fingerprint(q.Schema.from_json(json.dumps(changed))) != fp


def test_fingerprint_ignores_the_order_of_foreign_keys():
    def keyed(*targets):
        doc = json.loads(json.dumps(SHOP))
        doc["tables"]["orders"]["foreign_keys"] = [
            {"columns": [c], "references": {"table": t, "columns": ["id" if t == "customers" else "x"]}}
            for c, t in targets]
        return q.schema_fingerprint(q.Schema.from_json(json.dumps(doc)))
    both = [("customer_id", "customers"), ("id", "users")]
    assert keyed(*both) == keyed(*reversed(both))
    assert keyed(*both) != keyed(both[0])


def test_extract_metadata():
    r = q.extract_metadata("SELECT a, SUM(b) FROM t1 JOIN t2 ON t1.id = t2.id WHERE c IN (SELECT c FROM u) GROUP BY a")
    assert r == {"tables": ["t1", "t2", "u"], "columns": ["a", "b", "c", "id"], "functions": ["SUM"],
                 "has_subqueries": True, "has_aggregation": True, "has_window_functions": False,
                 "node_count": r["node_count"]}
    assert isinstance(r["node_count"], int) and r["node_count"] > 0
    assert q.extract_metadata("SELECT `x` FROM `My Table`", dialect="mysql")["tables"] == ["My Table"]


@pytest.mark.parametrize("sql", ["", "   ", "-- only a comment", "/* a comment */"])
def test_extract_metadata_of_no_statement(sql):
    assert q.extract_metadata(sql) == {"tables": [], "columns": [], "functions": [], "has_subqueries": False,
                                       "has_aggregation": False, "has_window_functions": False, "node_count": 0}


def test_extract_metadata_errors():
    with pytest.raises(RuntimeError, match=r"^Parse error at line 1, column \d+: "):
        q.extract_metadata("SELECT FROM WHERE (")
    with pytest.raises(ValueError, match="^unknown dialect 'nope'"):
        q.extract_metadata("SELECT 1", "nope")
    with pytest.raises(UnicodeEncodeError):
        q.extract_metadata("SELECT '\ud800'")
    with pytest.raises(RuntimeError, match="nesting depth"):
        q.extract_metadata("SELECT " + "(" * 100_000 + "1" + ")" * 100_000)


def test_extract_metadata_of_a_10_mb_script():
    statement = "SELECT a, b FROM t WHERE c = 1;\n"
    r = q.extract_metadata(statement * (10 * 1024 * 1024 // len(statement)))
    assert (r["tables"], r["columns"]) == (["t"], ["a", "b", "c"])


# ---------------------------------------------------------------- pruned schemas on PostgreSQL

# A chain of keys (lines -> orders -> customers -> regions), a table keyed into from two sides
# (regions), and tables the chain never reaches. (A key into a table the DDL does not define is refused on import.)
WAREHOUSE_DDL = """
CREATE TABLE regions (id INT PRIMARY KEY, name TEXT);
CREATE TABLE customers (id INT PRIMARY KEY, region_id INT REFERENCES regions (id), email TEXT);
CREATE TABLE orders (id INT PRIMARY KEY, customer_id INT REFERENCES customers (id), total DECIMAL(10,2));
CREATE TABLE lines (id INT PRIMARY KEY, order_id INT REFERENCES orders (id), sku TEXT, qty INT);
CREATE TABLE accounts (id INT PRIMARY KEY, region_id INT REFERENCES regions (id));
CREATE TABLE audit (id INT, account_id INT REFERENCES accounts (id), ghost_id INT);
CREATE TABLE notes (id INT, body TEXT)
"""

PRUNED_QUERIES = [
    ("SELECT l.sku, SUM(l.qty) FROM lines l GROUP BY l.sku", ["customers", "lines", "orders", "regions"]),
    ("SELECT c.email FROM customers c JOIN orders o ON o.customer_id = c.id", ["customers", "orders", "regions"]),
    ("SELECT a.id FROM audit a", ["accounts", "audit", "regions"]),
    ("SELECT n.body FROM notes n WHERE n.id > 1", ["notes"]),
    ("SELECT r.name, COUNT(*) FROM regions r JOIN accounts a ON a.region_id = r.id GROUP BY r.name",
     ["accounts", "regions"]),
]


@pytest.mark.parametrize("sql, kept", PRUNED_QUERIES, ids=[s for s, _ in PRUNED_QUERIES])
def test_pruned_schema_loads_validates_and_plans_on_postgres(postgres_engine, sql, kept):
    full = q.Schema.from_ddl(WAREHOUSE_DDL, "postgres")
    r = q.prune_schema(sql, full)
    assert r["relevant_tables"] == kept
    pruned = q.Schema.from_yaml(r["pruned_schema_yaml"])
    assert pruned.table_names() == kept
    assert q.validate(sql, pruned)["valid"], q.validate(sql, pruned)
    postgres_engine.script(q.export_ddl(pruned))
    postgres_engine.run("EXPLAIN " + sql)
