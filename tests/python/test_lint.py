"""lint and analyze_tags from Python: the dicts they return, the schema and dialect arguments,
and that no text, however deep, gets past them as a crash."""
import json
import threading

import pytest

import quorlane_core as q

SHOP = {
    "tables": {
        # Keys in another letter case than the query writes them must still be found.
        "Orders": {"columns": [{"name": "Id", "type": "BIGINT", "nullable": False},
                               {"name": "code", "type": "VARCHAR(10)"}],
                   "primary_key": ["Id"]},
        "Events": {"columns": [{"name": "event_date", "type": "DATE"}, {"name": "user_id", "type": "BIGINT"}],
                   "statistics": {"partitioned": True, "partition_columns": ["event_date"]}},
        "u": {"columns": [{"name": "uid", "type": "INT", "nullable": False}]},
    }
}


@pytest.fixture(scope="module")
def shop():
    return q.Schema.from_json(json.dumps(SHOP))


def sorted_keys_everywhere(value):
    if isinstance(value, dict):
        assert list(value) == sorted(value)
        for v in value.values():
            sorted_keys_everywhere(v)
    elif isinstance(value, list):
        for v in value:
            sorted_keys_everywhere(v)


def test_lint_dict(shop):
    sql = "SELECT * FROM t\nWHERE a = NULL"
    r = q.lint(sql, shop)
    sorted_keys_everywhere(r)
    assert list(r) == ["clean", "error_count", "findings", "sql", "warning_count"]
    assert r["sql"] is sql
    assert (r["error_count"], r["warning_count"], r["clean"]) == (1, 2, False)
    assert r["findings"] == [
        {"code": "L001", "line": 1, "message": "SELECT * is used — consider listing columns explicitly",
         "rule": "select_star", "severity": "warning",
         "suggestion": "Replace * with specific column names for clarity and performance"},
        {"code": "L009", "line": 2, "message": "Comparison with NULL using = or != always yields NULL",
         "rule": "not_null_comparison", "severity": "error", "suggestion": "Use IS NULL instead of = NULL"},
        {"code": "L030", "message": "SELECT without LIMIT may return unbounded results", "rule": "select-without-limit",
         "severity": "warning", "suggestion": "Add a LIMIT clause to prevent unbounded result sets"},
    ]


@pytest.mark.parametrize("sql, codes", [
    ("", []),
    ("selec * frm t", []),
    ("CREATE OR REPLACE TABLE t (", ["L031"]),
    ("UPDATE t SET a = 1", ["L002"]),
    # The schema's "Orders" and "Events" are found for orders and events.
    ("SELECT o.code FROM orders o WHERE o.id = o.code LIMIT 1", ["L007"]),
    ("SELECT user_id FROM events LIMIT 5", ["L023"]),
    ("SELECT k FROM t WHERE k NOT IN (SELECT uid FROM U) LIMIT 1", []),
    ("SELECT k FROM t WHERE k NOT IN (SELECT uid FROM nope) LIMIT 1", ["L015"]),
])
def test_lint_codes(shop, sql, codes):
    assert [f["code"] for f in q.lint(sql, shop)["findings"]] == codes


# A DELETE or UPDATE with no WHERE is found where it runs: behind a WITH and as a WITH query's body too, but not
# under a plain EXPLAIN, which only plans it. (text, the code it gets, or None)
@pytest.mark.parametrize("sql, code", [
    ("WITH x AS (SELECT 1 AS n) DELETE FROM t", "L003"),
    ("WITH x AS (SELECT 1 AS n) DELETE FROM t WHERE a = 1", None),
    ("WITH d AS (DELETE FROM t RETURNING a) SELECT a FROM d", "L003"),
    ("WITH d AS (DELETE FROM t WHERE a = 1 RETURNING a) SELECT a FROM d", None),
    ("WITH x AS (SELECT 1 AS n) UPDATE t SET a = 1", "L002"),
    ("WITH d AS (UPDATE t SET a = 1 RETURNING a) SELECT a FROM d", "L002"),
    ("EXPLAIN ANALYZE DELETE FROM t", "L003"),
    ("EXPLAIN DELETE FROM t", None),
])
def test_a_whereless_change_is_found_where_it_runs(shop, sql, code):
    found = {f["code"] for f in q.lint(sql, shop)["findings"]} & {"L002", "L003"}
    assert found == ({code} if code else set())


def test_lines_count_from_the_text_as_written(shop):
    # ı upper-cases to one byte fewer: the line is still the third.
    r = q.lint("SELECT 'ıııı', 'ııı'\n\nFROM a, b", shop)
    assert {f["code"]: f.get("line") for f in r["findings"]}["L004"] == 3


def test_analyze_tags_dict():
    r = q.analyze_tags("SELECT * FROM t WHERE lower(a) = 'x'")
    sorted_keys_everywhere(r)
    assert r["parse_ok"] is True
    assert [t["tag_name"] for t in r["results"]] == [
        "create_or_replace_table", "select_star", "filter_has_func", "join_has_func", "agg_before_join",
        "select_without_limit"]
    by_name = {t["tag_name"]: t for t in r["results"]}
    assert by_name["select_star"] == {"reports": [{"query_span": "SELECT * FROM t"}], "tag_name": "select_star",
                                      "triggered": True}
    assert by_name["filter_has_func"]["reports"] == [{"functions": ["LOWER(a)"], "query_span": "WHERE LOWER(a) = 'x'"}]
    assert by_name["join_has_func"] == {"reports": [], "tag_name": "join_has_func", "triggered": False}
    assert by_name["select_without_limit"] == {"reports": [], "tag_name": "select_without_limit", "triggered": True}


@pytest.mark.parametrize("skip, names", [
    (None, 6),
    ([], 6),
    (["select_star"], 5),
    (["Select_Star", "select_star ", "nope"], 6),
    (["create_or_replace_table", "select_star", "filter_has_func", "join_has_func", "agg_before_join",
      "select_without_limit"], 0),
])
def test_skip_tags(skip, names):
    r = q.analyze_tags("SELECT 1", "snowflake", skip)
    assert len(r["results"]) == names
    assert r["parse_ok"] is True


@pytest.mark.parametrize("dialect", ["generic", "postgresql", "MSSQL", "sqlserver", "athena", "clickhouse"])
def test_tag_dialects(dialect):
    assert q.analyze_tags("SELECT a FROM t", dialect=dialect)["parse_ok"] is True


def test_hash_comments_follow_the_dialect():
    sql = "# create or replace table t\nSELECT 1"
    mysql = {t["tag_name"]: t["triggered"] for t in q.analyze_tags(sql, "mysql")["results"]}
    postgres = {t["tag_name"]: t["triggered"] for t in q.analyze_tags(sql, "postgres")["results"]}
    assert not mysql["create_or_replace_table"]
    assert postgres["create_or_replace_table"]


def test_skip_tags_must_be_texts():
    with pytest.raises(TypeError):
        q.analyze_tags("SELECT 1", "snowflake", [1])


def test_unparsable_text():
    r = q.analyze_tags("SELECT (")
    assert r["parse_ok"] is False
    assert not any(t["triggered"] for t in r["results"])


@pytest.mark.parametrize("sql", [
    "SELECT " + "(" * 20000 + "1" + ")" * 20000,
    "SELECT a FROM t WHERE " + " OR ".join(["lower(a) = 'x'"] * 50000),
    "SELECT " + " || ".join(["a"] * 50000) + " FROM t",
])
def test_deep_texts_are_answered(shop, sql):
    assert isinstance(q.lint(sql, shop)["findings"], list)
    assert isinstance(q.analyze_tags(sql)["results"], list)


def test_calls_from_several_threads(shop):
    errors = []

    def work():
        try:
            for _ in range(50):
                assert q.lint("SELECT * FROM orders o JOIN u ON TRUE", shop)["warning_count"] >= 1
                assert q.analyze_tags("SELECT * FROM t")["results"][1]["triggered"]
        except BaseException as e:  # pragma: no cover
            errors.append(e)

    threads = [threading.Thread(target=work) for _ in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert errors == []
