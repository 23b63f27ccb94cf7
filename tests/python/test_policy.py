"""The policy document of check_policy: read first, its errors as ValueError with their position."""
import hashlib
import json
import re

import pytest

import quorlane_core as core


@pytest.fixture(scope="module")
def schema():
    return core.Schema.from_json('{"tables": {"t": {"columns": [{"name": "a", "type": "INT"}]}}}')


@pytest.mark.parametrize("policy, message", [
    ("", "EOF while parsing a value at line 1 column 0"),
    ("null", "invalid type: null, expected struct PolicyConfig at line 1 column 1"),
    ('{"tag_rules": null}', "invalid type: null, expected a sequence at line 1 column 15"),
    ('{"tag_rules": [{"tag": "x", "action": "Block"}]}',
     "unknown variant `Block`, expected `block` or `warn` at line 1 column 39"),
    ('{"cost_control": {"max_joins": -1}}', "invalid value: integer `-1`, expected u64 at line 1 column 32"),
    ('{"tag_rules": [["x"]]}', "invalid length 1, expected struct TagRuleConfig with 4 elements at line 1 column 20"),
    ('{}\n x', "trailing characters at line 2 column 2"),
    ('{"a": "\0"}', "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 8"),
    # A key in the wrong place would leave its guardrail off: refused, with where it stands.
    ('{"blocked_tables": [{"table": "t"}]}', "unknown field `blocked_tables`, expected one of `cost_control`, "
     "`data_protection`, `query_patterns`, `tag_rules` at line 1 column 2"),
    ('{"query_patterns": {"allowed_statement": ["SELECT"]}}', "unknown field `allowed_statement`, "
     "expected one of `allowed_statements`, `block_statements` at line 1 column 21"),
])
def test_unreadable_policy_is_a_value_error(schema, policy, message):
    with pytest.raises(ValueError) as e:
        core.check_policy("SELECT 1", schema, policy)
    assert str(e.value) == "invalid policy JSON: " + message


SHOP = {"dialect": "postgres", "tables": {
    "users": {"columns": [{"name": "id", "type": "INT"}, {"name": "email", "type": "TEXT", "tags": ["PII"]}]},
    "salaries": {"columns": [{"name": "user_id", "type": "INT"}, {"name": "amount", "type": "INT"}]}}}


@pytest.fixture(scope="module")
def shop():
    return core.Schema.from_json(json.dumps(SHOP))


def check(sql, schema, policy):
    result = core.check_policy(sql, schema, json.dumps(policy))
    audit = result["audit"]
    assert audit["allowed"] == result["allowed"]
    assert audit["violation_count"] == len(result["violations"])
    assert audit["warning_count"] == len(result["warnings"])
    assert audit["policies_checked"] == result["policies_evaluated"]
    assert re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z", audit["timestamp"])
    assert audit["sql_hash"] == hashlib.sha256(sql.encode()).hexdigest()[:16]
    return result


def test_result_shape(shop):
    r = check("SELECT email FROM users JOIN nowhere ON 1 = 1", shop,
              {"tag_rules": [{"tag": "pii", "action": "block"}]})
    assert sorted(r) == ["allowed", "audit", "policies_evaluated", "violations", "warnings"]
    assert r["allowed"] is False and r["policies_evaluated"] == 1
    assert r["violations"] == [{
        "rule": "tag_rules", "category": "tag_rules", "severity": "error",
        "message": "Column 'users.email' has tag 'pii' which is restricted by policy",
        "remediation": "Remove column 'users.email' from the query or request an exception",
        "detail": {"type": "tag_violation", "tag": "pii", "table": "users", "column": "email"}}, {
        "rule": "tag_rules", "category": "tag_rules", "severity": "error",
        "message": "Query reads nowhere, which the schema does not describe: its reads cannot be checked against "
                   "the tag rules",
        "remediation": "Add nowhere to the schema, or query the tables it reads directly",
        "detail": {"type": "blocked_pattern", "pattern": "nowhere"}}]


# Queries that do not plan are decided from their text when the policy only restricts what is
# read, else refused. A relation the schema does not list (nowhere) may be a view made before
# over anything: it is named as what cannot be checked.
@pytest.mark.parametrize("sql, policy, evaluated, rules, warnings", [
    ("SELECT email FROM users JOIN nowhere ON 1 = 1", {"tag_rules": [{"tag": "PII", "action": "warn"}]}, 1, [], 2),
    ("SELECT * FROM salaries JOIN nowhere ON 1 = 1",
     {"data_protection": {"blocked_tables": [{"table": "public.salaries"}]}}, 1, ["blocked_tables"] * 2, 0),
    ("SELECT amount FROM hr.salaries", {"data_protection": {"blocked_tables": [{"table": "public.salaries"}]}},
     1, [], 0),
    ("WITH salaries AS (SELECT 1 AS a) SELECT a FROM salaries, nowhere",
     {"data_protection": {"blocked_tables": [{"table": "salaries"}]}}, 1, ["blocked_tables"], 0),
    ("WITH salaries AS (SELECT 1 AS a), nowhere AS (SELECT 2 AS b) SELECT a FROM salaries, nowhere",
     {"data_protection": {"blocked_tables": [{"table": "salaries"}]}}, 12, [], 0),
    ("SELECT email FROM users, nowhere",
     {"data_protection": {"blocked_columns": [{"table": "users", "columns": ["EMAIL"]}],
                          "blocked_tables": [{"table": "nowhere"}]}, "tag_rules": [{"tag": "pii", "action": "warn"}]},
     3, ["blocked_columns", "blocked_tables"], 1),
    ("SELECT email FROM users, nowhere", {"data_protection": {"blocked_columns": [
        {"table": "users", "columns": ["email"]}]}, "cost_control": {"max_joins": 3}}, 0, ["validation_failed"], 0),
    ("UPDATE users SET email = nothing", {"tag_rules": [{"tag": "pii", "action": "block"}]}, 0, ["validation_failed"], 0),
    ("SELECT nothing FROM nowhere", {}, 0, ["validation_failed"], 0),
    # A whole-row reference is read as its row; any other name the text lacks still fails it.
    ("SELECT u FROM users u", {"query_patterns": {"allowed_statements": ["SELECT"]}}, 12, [], 0),
    ("SELECT u, nothing FROM users u", {"query_patterns": {"allowed_statements": ["SELECT"]}}, 0, ["validation_failed"], 0),
    ("SELECT u FROM users u WHERE nothing = 1", {"query_patterns": {"block_statements": ["DELETE"]}}, 0,
     ["validation_failed"], 0),
    ("SELECT s FROM users u", {"query_patterns": {"allowed_statements": ["SELECT"]}}, 0, ["validation_failed"], 0),
    # PostgreSQL plans a whole-row reference, so the rules that read a plan are judged too.
    ("SELECT u FROM users u", {"cost_control": {"max_joins": 3}}, 12, [], 0),
])
def test_text_only_road(shop, sql, policy, evaluated, rules, warnings):
    r = check(sql, shop, policy)
    assert r["policies_evaluated"] == evaluated
    assert [v["rule"] for v in r["violations"]] == rules
    assert len(r["warnings"]) == warnings
    assert r["allowed"] == (not rules)


def test_refusal(shop):
    r = check("SELECT nothing FROM nowhere", shop, {})
    assert r["violations"] == [{
        "rule": "validation_failed", "category": "custom", "severity": "error",
        "message": "Query failed validation and cannot be checked against policies",
        "remediation": "Fix the validation errors before running policy checks",
        "detail": {"type": "custom_rule", "detail": "Query did not pass SQL validation"}}]
    assert r["audit"]["policies_checked"] == 0 and r["audit"]["violation_count"] == 1


def test_same_text_same_hash(shop):
    a = check("SELECT 1", shop, {})["audit"]["sql_hash"]
    assert a == check("SELECT 1", shop, {})["audit"]["sql_hash"]
    assert a != check("SELECT 1 ", shop, {})["audit"]["sql_hash"]


def test_planned_query_is_judged_by_every_rule(shop):
    r = check("SELECT email FROM users", shop, {})
    assert r["allowed"] and r["policies_evaluated"] == 12 and r["violations"] == []
    r = check("SELECT email FROM users", shop, {"tag_rules": [{"tag": "pii", "action": "warn"}]})
    assert r["allowed"] and r["policies_evaluated"] == 12
    assert [w["rule"] for w in r["warnings"]] == ["tag_rules"]


def test_planned_violation_form(shop):
    r = check("SELECT u.id FROM users u JOIN salaries s ON s.user_id = u.id", shop, {"cost_control": {"max_joins": 0}})
    assert r["violations"] == [{
        "rule": "max_joins", "category": "cost_control", "severity": "error",
        "message": "Query has 1 joins, exceeding the maximum of 0",
        "remediation": "Reduce the number of joins or split into multiple queries",
        "detail": {"type": "exceeded_limit", "metric": "join_count", "limit": 0, "actual": 1}}]


JOIN = "SELECT u.id FROM users u JOIN salaries s ON s.user_id = u.id"
CROSS = "SELECT u.id FROM users u CROSS JOIN salaries s"
SELECT_ONLY = {"query_patterns": {"allowed_statements": ["SELECT"]}}
NO_DELETE = {"query_patterns": {"block_statements": ["DELETE"]}}
BLOCK_PII = {"tag_rules": [{"tag": "pii", "action": "block"}]}


# Each rule on a query that plans, allowed at its limit and denied past it. The statement
# kind, qualified table entries and later statements of a text cannot slip past the rules.
@pytest.mark.parametrize("sql, policy, rules", [
    (JOIN, {"cost_control": {"max_joins": 1}}, []),
    (JOIN, {"cost_control": {"max_joins": 0}}, ["max_joins"]),
    (JOIN, {"cost_control": {"max_tables": 2}}, []),
    (JOIN, {"cost_control": {"max_tables": 1}}, ["max_tables"]),
    ("SELECT * FROM users", {"cost_control": {"block_select_star": True, "require_limit": True}},
     ["block_select_star", "require_limit"]),
    ("SELECT * FROM users", {"cost_control": {"block_select_star": False, "require_limit": False}}, []),
    ("SELECT id FROM users LIMIT 5", {"cost_control": {"block_select_star": True, "require_limit": True}}, []),
    (CROSS, {"cost_control": {"block_cross_join": True}}, ["block_cross_join"]),
    (JOIN, {"cost_control": {"block_cross_join": True}}, []),
    ("SELECT email FROM users", {"data_protection": {"blocked_columns": [{"table": "users", "columns": ["email"]}]}},
     ["blocked_columns"]),
    ("SELECT id FROM users", {"data_protection": {"blocked_columns": [{"table": "users", "columns": ["email"]}]}},
     []),
    ("SELECT amount FROM salaries", {"data_protection": {"blocked_tables": [{"table": "salaries"}]}},
     ["blocked_tables"]),
    ("SELECT id FROM users", {"data_protection": {"blocked_tables": [{"table": "salaries"}]}}, []),
    ("SELECT amount FROM salaries", {"cost_control": {},
                                     "data_protection": {"blocked_tables": [{"table": "public.salaries"}]}},
     ["blocked_tables"]),
    ("SELECT amount FROM public.salaries", {"data_protection": {"blocked_tables": [{"table": "public.salaries"}]}},
     ["blocked_tables"]),
    ("SELECT id FROM users", {"data_protection": {"require_where_clause": True}}, ["require_where_clause"]),
    ("SELECT id FROM users WHERE id = 1", {"data_protection": {"require_where_clause": True}}, []),
    ("SELECT id FROM users", {"data_protection": {"require_where_clause": False}}, []),
    # The filter of a derived table does not bound what the outer query reads.
    ("SELECT * FROM (SELECT id FROM users WHERE id = 1) s", {"data_protection": {"require_where_clause": True}},
     ["require_where_clause"]),
    ("/* a */ -- b\nSELECT 1", SELECT_ONLY, []),
    ("SELECT id FROM users", {"query_patterns": {"allowed_statements": ["select"]}}, []),
    ("/* a */ -- b\nDELETE FROM users WHERE id = 1", SELECT_ONLY, ["allowed_statements"]),
    ("SELECT id FROM users; DELETE FROM users", SELECT_ONLY, ["allowed_statements"]),
    ("DELETE FROM users WHERE id = 1", NO_DELETE, ["block_statements"]),
    ("-- b\n/* a */ DELETE FROM users WHERE id = 1", NO_DELETE, ["block_statements"]),
    ("SELECT id FROM users; DELETE FROM users WHERE id = 1", NO_DELETE, ["block_statements"]),
    ("SELECT id FROM users", NO_DELETE, []),
    # A query run from a text is of the kind the text's statement is; a text computed as it runs, of none known.
    ("SELECT query_to_xml('select id from users', true, false, '')", NO_DELETE, []),
    ("SELECT query_to_xml('delete from users where id = 1 returning id', true, false, '')", NO_DELETE,
     ["block_statements"]),
    ("SELECT query_to_xml('with d as (delete from users returning id) select id from d', true, false, '')",
     NO_DELETE, ["block_statements"]),
    ("SELECT query_to_xml(email, true, false, '') FROM users", NO_DELETE, ["block_statements"]),
    ("SELECT email FROM users", BLOCK_PII, ["tag_rules"]),
    ("SELECT id FROM users", BLOCK_PII, []),
    ("UPDATE users SET id = 2 WHERE email = 'y'", BLOCK_PII, ["tag_rules"]),
    ("SELECT id FROM users LIMIT 1; SELECT * FROM salaries",
     {"cost_control": {"block_select_star": True, "require_limit": True}}, ["block_select_star", "require_limit"]),
    ("SELECT id FROM users LIMIT 1; SELECT amount FROM salaries",
     {"data_protection": {"blocked_tables": [{"table": "salaries"}]}}, ["blocked_tables"]),
    (f"{JOIN}; SELECT id FROM users", {"cost_control": {"max_joins": 0}}, ["max_joins"]),
    ("SELECT id FROM users WHERE id = 1; SELECT id FROM users", {"data_protection": {"require_where_clause": True}},
     ["require_where_clause"]),
    ("SELECT id FROM users LIMIT 1; SELECT 'a;b' AS x LIMIT 1", {"cost_control": {"require_limit": True}}, []),
])
def test_planned_query_rules(shop, sql, policy, rules):
    r = check(sql, shop, policy)
    assert r["policies_evaluated"] == 12
    assert [v["rule"] for v in r["violations"]] == rules
    assert r["allowed"] == (not rules)


def test_complexity_limit(shop):
    score = core.explain(JOIN, shop)["explanation"]["cost_signals"]["complexity_score"]
    assert score > 0
    assert check(JOIN, shop, {"cost_control": {"max_complexity_score": score}})["allowed"]
    r = check(JOIN, shop, {"cost_control": {"max_complexity_score": score - 1}})
    assert [v["detail"] for v in r["violations"]] == [
        {"type": "exceeded_limit", "metric": "complexity_score", "limit": score - 1, "actual": score}]


# A key that begins with the schema its table gives is that schema's path, whatever the letter case of
# either: read as one name, `sales.orders` reached the bare `orders` and no entry blocked the read.
@pytest.mark.parametrize("given", ["sales", "SALES", "Sales"])
@pytest.mark.parametrize("entry", [{"blocked_tables": [{"table": "sales.orders"}]},
                                   {"blocked_columns": [{"table": "sales.orders", "columns": ["secret"]}]},
                                   {"blocked_columns": [{"table": "orders", "columns": ["secret"]}]}])
def test_a_key_led_by_its_tables_schema_is_that_schemas_table(given, entry):
    schema = core.Schema.from_json(json.dumps({"dialect": "postgres", "tables": {
        "orders": {"columns": [{"name": "id", "type": "int"}]},
        "sales.orders": {"schema": given, "columns": [{"name": "id", "type": "int"}, {"name": "secret", "type": "text"}]}}}))
    assert not core.check_policy("SELECT secret FROM sales.orders", schema, json.dumps({"data_protection": entry}))["allowed"]


def _document(dialect, tables):
    columns = [{"name": "id", "type": "INT"}, {"name": "ssn", "type": "VARCHAR(9)"}]
    return core.Schema.from_json(json.dumps({"dialect": dialect, "tables": {
        key: dict(extra, columns=columns) for key, extra in tables.items()}}))


# T-SQL's BEGIN ... END and BEGIN TRY blocks hold statements that run; only a BEGIN with nothing but
# its modes after it opens a transaction. T-SQL runs on no engine here: the verdicts follow what its
# documentation says the block runs.
@pytest.mark.parametrize("sql, allowed", [
    ("BEGIN SELECT ssn FROM hr.employees END", False),
    ("BEGIN TRY SELECT ssn FROM hr.employees END TRY BEGIN CATCH SELECT 1 END CATCH", False),
    ("BEGIN /* a block */ SELECT ssn FROM hr.employees; END", False),
    ("BEGIN TRANSACTION; SELECT id FROM hr.employees; COMMIT", True),
    ("BEGIN TRAN; SELECT id FROM hr.employees; COMMIT TRAN", True),
    ("BEGIN; SELECT id FROM hr.employees; COMMIT", True),
])
def test_a_block_of_statements_is_not_a_transaction(sql, allowed):
    schema = _document("tsql", {"hr.employees": {}})
    policy = json.dumps({"data_protection": {"blocked_columns": [{"table": "hr.employees", "columns": ["ssn"]}]}})
    assert core.check_policy(sql, schema, policy)["allowed"] is allowed, sql


# T-SQL's `name = expression` in a select list names the column (the alias written first); a variable on the left
# (`@v = e`) sets it. T-SQL runs on no engine here: the verdicts follow what its documentation says the item reads.
@pytest.mark.parametrize("sql, allowed", [
    ("SELECT [ssn] = id FROM hr.employees", True),
    ("SELECT [ssn] = [id], [x] = ssn FROM hr.employees", False),
    ("SELECT id FROM hr.employees WHERE id IN (SELECT [ssn] = id FROM hr.employees)", True),
    ("SELECT ssn = id FROM hr.employees", True),
    ("SELECT x = id, [y z] = id + 1 FROM hr.employees", True),
    ("SELECT [id] = ssn FROM hr.employees", False),
    ("SELECT x = upper(ssn) FROM hr.employees", False),
    ("SELECT id FROM hr.employees WHERE id IN (SELECT ssn = id FROM hr.employees)", True),
    ("SELECT id FROM hr.employees WHERE ssn = '1'", False),
    ("SELECT CASE WHEN ssn = '1' THEN 1 END FROM hr.employees", False),
    ("DECLARE @v VARCHAR(9); SELECT @v = ssn FROM hr.employees", False),
])
def test_tsql_alias_written_first(sql, allowed):
    schema = _document("tsql", {"hr.employees": {}})
    policy = json.dumps({"data_protection": {"blocked_columns": [{"table": "hr.employees", "columns": ["ssn"]}]}})
    assert core.check_policy(sql, schema, policy)["allowed"] is allowed, sql


# Where no default schema is known, a bare name may be any schema's table of that name: the document
# keying one of them by its bare name (its schema beside the key) hides none of the others.
@pytest.mark.parametrize("tables", [
    {"staff": {"schema": "sales"}, "hr.staff": {}},
    {"sales.staff": {}, "hr.staff": {}},
])
def test_a_bare_key_hides_no_other_schemas_table_from_a_read_check(tables):
    policy = json.dumps({"data_protection": {"blocked_columns": [{"table": "hr.staff", "columns": ["ssn"]}]}})
    assert not core.check_policy("SELECT ssn FROM staff", _document("mysql", tables), policy)["allowed"]
