"""check_query_pii: the PII columns a query reads or writes, where, and how to mask them."""
import json

import pytest

import quorlane_core as core

USERS = {"users": {"columns": [
    {"name": "id", "type": "INT"}, {"name": "email", "type": "TEXT"}, {"name": "ssn", "type": "TEXT"},
    {"name": "city", "type": "TEXT"}, {"name": "dob", "type": "DATE"}, {"name": "salary", "type": "INT"}]},
    "orders": {"columns": [{"name": "id", "type": "INT"}, {"name": "uid", "type": "INT"}]}}


def schema(dialect="snowflake"):
    return core.Schema.from_json(json.dumps({"dialect": dialect, "tables": USERS}))


def targets(result):
    return {c["column"]: c["query_targets"] for c in result["pii_columns"]}


@pytest.mark.parametrize("sql", ["", "  \n\t "])
def test_blank_text(sql):
    assert core.check_query_pii(sql, schema()) == {
        "accesses_pii": False, "pii_columns": [], "suggested_alternatives": [], "risk_level": "None",
        "parse_error": "Syntax error: Empty SQL statement"}


# A text that does not read cannot be judged: it may read any column, and every PII column of the
# schema is reported beside the parser's message.
PII_COLUMNS = ["email", "ssn", "city", "dob", "salary"]


def test_unparseable_text():
    r = core.check_query_pii("SELECT FROM WHERE", schema("postgres"))
    assert r["parse_error"].startswith("Syntax error: sql parser error: ")
    assert r["accesses_pii"] and r["risk_level"] == "High"
    assert targets(r) == {c: [] for c in PII_COLUMNS}
    bare = core.Schema.from_json(json.dumps({"dialect": "postgres", "tables": {"orders": USERS["orders"]}}))
    assert not core.check_query_pii("SELECT FROM WHERE", bare)["accesses_pii"]
    deep = "SELECT " + "(" * 1100 + "1" + ")" * 1100
    assert core.check_query_pii(deep, schema())["parse_error"] == \
        "Syntax error: sql parser error: recursion limit exceeded"


def test_one_read_column():
    assert core.check_query_pii("SELECT email FROM users", schema()) == {
        "accesses_pii": True, "risk_level": "Medium",
        "pii_columns": [{"table": "users", "column": "email", "query_targets": ["email"],
                         "classification": "Email", "suggested_masking": "SHA2(email)"}],
        "suggested_alternatives": ["Replace `users.email` with `SHA2(email)`"]}


@pytest.mark.parametrize("sql, expected", [
    ("SELECT sha2(email) AS h FROM users", {}),
    ("SELECT md5(email) AS h FROM users", {}),
    # A call whose name only ends in a mask's is none; a constant that says it is masked is.
    ("SELECT unmask(email) AS h FROM users", {"email": ["h"]}),
    ("SELECT 'redacted' AS email FROM users", {}),
    ("SELECT 'redacted' || email AS x FROM users", {"email": ["x"]}),
    ("SELECT email, email AS e2, email AS EMAIL FROM users", {"email": ["email", "e2"]}),
    ("SELECT COUNT(email) AS n FROM users", {}),
    ("SELECT o.id FROM orders o WHERE EXISTS (SELECT u.ssn FROM users u WHERE u.id = o.uid)", {}),
    ("SELECT id FROM users WHERE ssn = '1'", {"ssn": ["ssn", "WHERE predicate"]}),
    ("INSERT INTO users (email, city) VALUES ('a', 'b')",
     {"email": ["INSERT target column"], "city": ["INSERT target column"]}),
    ("INSERT INTO users VALUES (1, 'a', 'b', 'c', '2020-01-01', 5)",
     {"email": ["INSERT target column"], "ssn": ["INSERT target column"], "city": ["INSERT target column"],
      "dob": ["INSERT target column"], "salary": ["INSERT target column"]}),
    # A query fills the columns it inserts into as VALUES does.
    ("INSERT INTO users (email) SELECT 'x'", {"email": ["INSERT target column"]}),
    ("INSERT INTO users (id, email) SELECT id, 'x' FROM orders", {"email": ["INSERT target column"]}),
    ("INSERT INTO orders (id, uid) SELECT id, id FROM users", {}),
    # Writes behind a WITH: as the statement's body, or as a WITH's own body.
    ("WITH x AS (SELECT 1) INSERT INTO users (email) VALUES ('a')", {"email": ["INSERT target column"]}),
    ("WITH s AS (SELECT id FROM orders) UPDATE users SET email = 'x' WHERE id IN (SELECT id FROM s)",
     {"email": ["UPDATE SET target"]}),
    ("WITH u AS (UPDATE users SET ssn = 'x' RETURNING id) SELECT id FROM u", {"ssn": ["UPDATE SET target"]}),
    ("WITH u AS (INSERT INTO users (id, city) VALUES (1, 'c') RETURNING id) SELECT id FROM u",
     {"city": ["INSERT target column"]}),
    ("WITH a AS (SELECT 1), b AS (UPDATE orders SET uid = 2 RETURNING id) SELECT * FROM b", {}),
    ("INSERT INTO users (email) VALUES ('a') ON CONFLICT (email) DO NOTHING",
     {"email": ["email", "INSERT target column", "INSERT ON CONFLICT target"]}),
    ("INSERT INTO users (id) VALUES (1) ON CONFLICT (id) DO UPDATE SET ssn = EXCLUDED.ssn",
     {"ssn": ["INSERT assignment target", "INSERT EXCLUDED column"]}),
    ("INSERT INTO users (id) VALUES (1) ON CONFLICT (id) DO UPDATE SET (email, ssn) = ('a', 'b')",
     {"email": ["INSERT assignment target"], "ssn": ["INSERT assignment target"]}),
    ("INSERT INTO users (id) VALUES (1) ON CONFLICT (id) DO UPDATE SET city = excluded.t.ssn",
     {"city": ["INSERT assignment target"]}),
    ("INSERT INTO users (id) VALUES (1) ON CONFLICT (id) DO UPDATE SET id = 2 WHERE EXCLUDED.email <> ''",
     {"email": ["INSERT EXCLUDED column"]}),
    ("INSERT INTO users (id) VALUES (1) ON CONFLICT ON CONSTRAINT users_pk DO NOTHING", {}),
    # An UPDATE overwrites what it sets, under an alias, a qualifier or a joined table's name alike.
    ("UPDATE users SET email = 'x' WHERE id = 1", {"email": ["UPDATE SET target"]}),
    ("UPDATE users u SET ssn = NULL, city = 'c' FROM orders o WHERE o.uid = u.id",
     {"ssn": ["UPDATE SET target"], "city": ["UPDATE SET target"]}),
    ("UPDATE users SET (email, dob) = ('a', NULL)", {"email": ["UPDATE SET target"], "dob": ["UPDATE SET target"]}),
    ("UPDATE orders SET uid = 2 WHERE id = 1", {}),
    # A MERGE writes what its actions set and insert, into its target under any alias.
    ("MERGE INTO users u USING (SELECT 1 AS id, 'z' AS e) s ON u.id = s.id WHEN MATCHED THEN UPDATE SET email = s.e",
     {"email": ["UPDATE SET target"]}),
    ("MERGE INTO users u USING orders o ON u.id = o.uid WHEN NOT MATCHED THEN INSERT (id, ssn) VALUES (o.uid, 'x')",
     {"ssn": ["INSERT target column"]}),
    ("MERGE INTO users USING orders o ON users.id = o.uid WHEN MATCHED AND o.id > 1 THEN UPDATE SET city = 'c' "
     "WHEN MATCHED THEN DELETE WHEN NOT MATCHED THEN INSERT VALUES (o.uid, 'a', 'b', 'c', NULL, 1)",
     {"email": ["INSERT target column"], "ssn": ["INSERT target column"], "city": ["UPDATE SET target", "INSERT target column"],
      "dob": ["INSERT target column"], "salary": ["INSERT target column"]}),
    ("MERGE INTO orders o USING users u ON o.uid = u.id WHEN MATCHED THEN UPDATE SET id = 2", {}),
    ("SELECT SUM(id) FILTER (WHERE ssn IS NOT NULL) AS s FROM users", {"ssn": ["s", "aggregate FILTER predicate"]}),
    ("SELECT ROW_NUMBER() OVER (PARTITION BY ssn ORDER BY dob) AS r FROM users",
     {"ssn": ["r", "window clause"], "dob": ["r", "window clause"]}),
    ("SELECT id FROM users", {}),
])
def test_targets(sql, expected):
    r = core.check_query_pii(sql, schema("postgres"))
    assert targets(r) == expected
    assert r["accesses_pii"] == bool(expected)
    assert "parse_error" not in r
    assert len(r["suggested_alternatives"]) == sum(c["suggested_masking"] is not None for c in r["pii_columns"])


@pytest.mark.parametrize("columns, risk", [
    ("id", "None"), ("city", "Low"), ("city, email", "Medium"), ("city, email, ssn", "High"), ("salary", "High"),
])
def test_risk_is_the_highest(columns, risk):
    assert core.check_query_pii(f"SELECT {columns} FROM users", schema())["risk_level"] == risk


# MySQL reads rows into session variables; what it reads is read all the same.
@pytest.mark.parametrize("sql, expected", [
    ("SELECT email, ssn INTO @e, @s FROM users WHERE id = 1", {"email": ["email"], "ssn": ["ssn"]}),
    ("SELECT id INTO @i FROM users WHERE city = 'x' LIMIT 1", {"city": ["city", "WHERE predicate"]}),
])
def test_reads_into_session_variables(sql, expected):
    r = core.check_query_pii(sql, schema("mysql"))
    assert "parse_error" not in r and targets(r) == expected


# A field of a whole-row reference reads that field alone.
@pytest.mark.parametrize("sql, expected", [
    ("SELECT (u).email FROM users u", {"email": ["(u).email"]}),
    ("SELECT (users).email FROM users", {"email": ["(users).email"]}),
    ("SELECT (u).id FROM users u", {}),
    ("SELECT u.id FROM users u WHERE (u).email = 'x'", {"email": ["email", "WHERE predicate"]}),
])
def test_field_of_a_whole_row(sql, expected):
    r = core.check_query_pii(sql, schema("postgres"))
    assert targets(r) == expected


# A query run from a literal text reads what that text reads, under the call's name; a table named by
# one is read whole; a text built from pieces, or SQL run from a text or a block, cannot be judged.
@pytest.mark.parametrize("dialect, sql, expected", [
    ("postgres", "SELECT query_to_xml('select ssn from users', true, false, '')", {"ssn": ["query_to_xml"]}),
    ("postgres", "SELECT id FROM orders WHERE ts_stat('select to_tsvector(city) from users') IS NOT NULL",
     {"city": ["ts_stat"]}),
    ("postgres", "SELECT query_to_xml('select query_to_xml(''select dob from users'', true, false, '''')', true, false, '')",
     {"dob": ["query_to_xml"]}),
    ("postgres", "SELECT table_to_xml('users', true, false, '')",
     {c: ["table_to_xml"] for c in ("email", "ssn", "city", "dob", "salary")}),
    ("postgres", "SELECT table_to_xml('orders', true, false, '')", {}),
    ("mysql", "SELECT id /*!40000 , email */ FROM users", {"email": ["email"]}),
    ("mysql", "SELECT 1; PREPARE s FROM 'select ssn from users'", {"ssn": ["ssn"]}),
    ("mysql", "SELECT id FROM users WHERE ssn SOUNDS LIKE 'x'", {"ssn": ["ssn"]}),
    ("mysql", "SELECT id FROM users LIMIT ROWS EXAMINED 10 INTO @n", {}),
    ("mysql", "SELECT id FROM users LOCK IN SHARE MODE NOWAIT", {}),
    ("mysql", "SELECT id, ssn FROM users LOCK IN SHARE MODE WAIT 1", {"ssn": ["ssn"]}),
    ("mysql", "PREPARE s FROM 'select id from users'; EXECUTE s", {}),
    ("mysql", "SELECT id FROM users /*M!100100 WHERE ssn = 'x' */", {"ssn": ["ssn", "WHERE predicate"]}),
])
def test_reads_from_a_text(dialect, sql, expected):
    r = core.check_query_pii(sql, schema(dialect))
    assert "parse_error" not in r and targets(r) == expected


@pytest.mark.parametrize("dialect, sql, call", [
    ("postgres", "SELECT query_to_xml('select ' || 'ssn from users', true, false, '')", "query_to_xml"),
    ("postgres", "SELECT query_to_xml('select ssn from', true, false, '')", "query_to_xml"),
    ("postgres", "SELECT cursor_to_xml('c', 1, true, false, '')", "cursor_to_xml"),
    ("postgres", "SELECT * FROM dblink('host=x', 'select ssn from users') AS t(s text)", "dblink"),
    ("postgres", "SELECT id FROM orders WHERE pg_read_file('x') <> ''", "pg_read_file"),
    ("mysql", "EXECUTE s", "EXECUTE"),
    ("mysql", "SELECT 1; PREPARE s FROM @q", "PREPARE"),
    ("mysql", "EXECUTE IMMEDIATE @q", "EXECUTE"),
    # A procedure's body runs a statement no one the text shows prepared; so does a table filled by one.
    ("mysql", "CREATE PROCEDURE p() BEGIN EXECUTE s; END; CALL p()", "CALL"),
    ("postgres", "CREATE TEMP TABLE t AS EXECUTE s", "EXECUTE"),
])
def test_reads_that_cannot_be_judged(dialect, sql, call):
    r = core.check_query_pii(sql, schema(dialect))
    assert r["parse_error"] == f"Cannot be judged: {call} reads what the text does not show"
    assert r["accesses_pii"] and targets(r) == {c: [call] for c in PII_COLUMNS}


# A T-SQL name in brackets is the name, as one in double quotes is (QUOTED_IDENTIFIER ON, the server's
# default); brackets inside a string or a comment are text. No engine here runs T-SQL: the expected reads
# are written by hand from its documented rules for delimited identifiers.
@pytest.mark.parametrize("sql, expected", [
    ("SELECT [id] FROM [users]", {}),
    ("SELECT [ssn] FROM [dbo].[users]", {"ssn": ["ssn"]}),
    ("SELECT u.[email] AS [e mail] FROM users AS [u]", {"email": ["e mail"]}),
    ("SELECT [pivot].id FROM users AS [pivot] WHERE [pivot].[city] = '[ssn]' -- [dob]",
     {"city": ["city", "WHERE predicate"]}),
    ("SELECT id FROM users WHERE [salary] > 1\nGO\nSELECT [Email] FROM [Users]", {"salary": ["salary"], "email": ["Email"]}),
])
def test_bracketed_names(sql, expected):
    r = core.check_query_pii(sql, schema("tsql"))
    assert "parse_error" not in r and targets(r) == expected, r
