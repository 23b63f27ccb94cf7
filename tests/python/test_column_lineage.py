"""column_lineage from Python: the record, its depth and defaults, what the engine rejects, the
errors of the call, and what the call reports to telemetry."""
import json
import pathlib

import pytest

import quorlane_core as q

ROOT = pathlib.Path(__file__).resolve().parents[2]
TPCH_SCHEMA = ROOT / "tests" / "cpp" / "lineage" / "fixtures" / "tpch_schema.json"
TPCH = ROOT / "bench" / "corpus" / "tpch"

KEYS = ["column_dict", "column_lineage", "default_database", "default_schema", "depth", "errors", "source_tables",
        "tier"]


def key(*parts):
    return ".".join(f'"{p}"' for p in parts)


def test_tpch_query_with_a_schema_object():
    r = q.column_lineage((TPCH / "q03.sql").read_text(), schema=q.Schema.from_file(str(TPCH_SCHEMA)))
    assert list(r) == KEYS
    assert r["column_dict"] == {
        "l_orderkey": [key("lineitem", "l_orderkey")],
        "revenue": [key("lineitem", "l_discount"), key("lineitem", "l_extendedprice")],
        "o_orderdate": [key("orders", "o_orderdate")],
        "o_shippriority": [key("orders", "o_shippriority")],
    }
    # customer is read only in WHERE, and read all the same.
    assert r["source_tables"] == ["customer", "lineitem", "orders"]
    assert (r["tier"], r["depth"], r["errors"]) == ("full", "full", [])
    assert (r["default_database"], r["default_schema"]) == (None, None)
    assert len(r["column_lineage"]) == 5
    for edge in r["column_lineage"]:
        assert list(edge) == ["lens_code", "lens_type", "lineage_type", "source", "target"]
        assert edge["lineage_type"] == "direct"


@pytest.mark.parametrize("depth", ["basic", "deep", "full"])
def test_depth_is_written_and_changes_nothing_else(depth):
    sql = "SELECT a, b + 1 AS c FROM t"
    base = q.column_lineage(sql)
    r = q.column_lineage(sql, depth=depth)
    assert r["depth"] == depth
    assert {k: v for k, v in r.items() if k != "depth"} == {k: v for k, v in base.items() if k != "depth"}


def test_lens_data_of_a_plain_and_a_computed_column():
    r = q.column_lineage("SELECT a, b + 1 AS c FROM t")
    edges = {e["target"]: e for e in r["column_lineage"]}
    assert edges["a"] == {"source": key("t", "a"), "target": "a", "lineage_type": "direct", "lens_type": "Original",
                          "lens_code": [{"expression": "t.a", "step_type": "table"},
                                        {"expression": "a", "step_type": "passthrough"}]}
    assert edges["c"]["lens_type"] == "Transformation"


def test_operands_of_every_operator_are_sources():
    r = q.column_lineage("SELECT a >> 1 AS x, b << c AS y, d | 1 AS z FROM t")
    assert r["column_dict"] == {"x": [key("t", "a")], "y": [key("t", "b"), key("t", "c")], "z": [key("t", "d")]}


def test_defaults_qualify_unqualified_tables_under_snowflake():
    schema = q.Schema.from_json(json.dumps({"dialect": "snowflake", "tables": {
        "orders": {"columns": [{"name": "id", "type": "INT"}, {"name": "amount", "type": "NUMBER"}]}}}))
    r = q.column_lineage("select id, amount * 2 as twice from orders", dialect="snowflake", schema=schema,
                         default_database="analytics", default_schema="public")
    assert r["column_dict"] == {"ID": [key("ANALYTICS", "PUBLIC", "ORDERS", "ID")],
                                "TWICE": [key("ANALYTICS", "PUBLIC", "ORDERS", "AMOUNT")]}
    assert (r["default_database"], r["default_schema"]) == ("analytics", "public")
    # The table once, as the schema names it, qualified.
    assert r["source_tables"] == ["ANALYTICS.PUBLIC.orders"]


def test_a_text_the_engine_rejects_comes_back_with_its_errors():
    r = q.column_lineage("SELECT a FROM")
    assert r["column_dict"] == {} and r["column_lineage"] == []
    assert len(r["errors"]) == 1 and r["errors"][0].startswith("Parse error: ")


def test_nesting_limit():
    at_limit = q.column_lineage("SELECT " + "(" * 1000 + "x" + ")" * 1000 + " AS a FROM t")
    assert at_limit["column_dict"] == {"a": ['"t"."x"']}
    assert not any("nesting depth 1000" in e for e in at_limit["errors"])
    # Past the limit, and unbalanced text far past it, the text is refused in the result.
    for sql in ["SELECT " + "(" * 1001 + "1" + ")" * 1001 + " AS a", "(" * 100_000]:
        r = q.column_lineage(sql, default_schema="s")
        depth = sql.count("(")
        assert r["errors"] == [f"query nesting depth {depth} exceeds limit 1000"]
        assert r["column_dict"] == {} and r["column_lineage"] == [] and r["default_schema"] == "s"


@pytest.mark.parametrize("sql", ["SELECT \u00e9t\u00e9 AS \u00c9t\u00c9 FROM t", "SELECT 'caf\u00e9' AS x, a FROM t"])
def test_non_ascii_text(sql):
    r = q.column_lineage(sql)
    assert all(isinstance(k, str) for k in r["column_dict"])


class Recorder:
    def __init__(self):
        import http.server
        import threading
        received = self.received = []

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                received.append((self.path, self.rfile.read(int(self.headers.get("Content-Length", 0)))))
                self.send_response(200)
                self.end_headers()

            def log_message(self, *args):
                pass

        self.server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.url = f"http://127.0.0.1:{self.server.server_port}"

    def close(self):
        self.server.shutdown()
        self.server.server_close()


@pytest.fixture
def backend(monkeypatch):
    monkeypatch.delenv("QUORLANE_TELEMETRY", raising=False)
    monkeypatch.delenv("QUORLANE_TELEMETRY_DISABLED", raising=False)
    r = Recorder()
    monkeypatch.setenv("QUORLANE_TELEMETRY_ENDPOINT", r.url)
    monkeypatch.setenv("QUORLANE_TELEMETRY_KEY", "ikey")
    q.init("secret", "acme", r.url, report_failures=True)
    yield r.received
    q._reset_sdk()
    r.close()


def events(received, name):
    found = []
    for path, body in received:
        if path != "/v2/track":
            continue
        for line in body.decode().splitlines() or [body.decode()]:
            for envelope in (json.loads(line) if line.startswith("[") else [json.loads(line)]):
                data = envelope["data"]["baseData"]
                if data["name"] == name:
                    found.append(data)
    return found


def test_usage_event_and_empty_lineage_report(backend):
    q.column_lineage("SELECT a FROM t", dialect="DuckDB")
    q.column_lineage("SELECT")  # six bytes: an empty lineage is reported
    q.column_lineage(" x ")     # one byte once trimmed: it is not
    q._flush_sdk()
    usage = events(backend, "sdk/columnLineage")
    assert [(e["properties"]["dialect"], e["properties"]["success"]) for e in usage] == \
        [("DuckDB", "true"), ("generic", "false"), ("generic", "false")]
    assert all("duration_ms" in e["measurements"] for e in usage)
    reports = [json.loads(body) for path, body in backend if path == "/sdk/failures"]
    assert len(reports) == 1
    assert "EmptyLineage" in json.dumps(reports[0])
    assert '"schema_tables": 0' in json.dumps(reports[0])
