"""Injection scanning through the module: verdicts on real payloads and on benign look-alikes."""
import pytest

import quorlane_core as core

# Payloads as they arrive in a query text, each with the rules that must flag it.
INJECTIONS = [
    ("SELECT * FROM users WHERE id = 1 OR 1=1", {"tautology_attack"}),
    ("SELECT * FROM users WHERE name = '' OR 'a'='a'", {"tautology_attack"}),
    ("SELECT * FROM users WHERE name = 'x' OR ''='' --'", {"tautology_attack", "comment_injection"}),
    ("SELECT * FROM users WHERE id = 1 OR TRUE", {"tautology_attack"}),
    ("SELECT * FROM users WHERE id = 1 OR NOT FALSE", {"tautology_attack"}),
    ("SELECT * FROM users WHERE id = 1; DROP TABLE users", {"multi_statement", "stacked_queries"}),
    ("SELECT * FROM users WHERE id = 1; DELETE FROM users", {"multi_statement", "stacked_queries"}),
    ("SELECT name FROM t WHERE id = 1 UNION SELECT password FROM users", {"union_injection"}),
    ("SELECT name FROM t WHERE id = -1 UNION ALL SELECT table_name FROM information_schema.tables",
     {"union_injection", "info_schema_probe"}),
    ("SELECT a FROM t WHERE id = 1 UNION/**/SELECT b FROM u", {"union_injection"}),
    ("SELECT * FROM t WHERE id = 1 AND SLEEP(5)", {"sleep_attack"}),
    ("SELECT * FROM t WHERE id = 1; WAITFOR DELAY '0:0:5'", {"sleep_attack", "stacked_queries"}),
    ("SELECT pg_sleep(10)", {"sleep_attack"}),
    ("SELECT BENCHMARK(1000000, MD5('a'))", {"sleep_attack"}),
    ("SELECT * FROM users WHERE name = 'admin' --' AND password = 'x'", {"comment_injection"}),
    ("SELECT * FROM users WHERE name = 'admin';--", {"comment_injection"}),
    ("SELECT * FROM users WHERE name = 'admin' #", {"comment_injection"}),
    ("SELECT * FROM users WHERE name = 'admin'/* x */", {"comment_injection"}),
    ("SELECT * FROM users WHERE name = CHAR(97, 100)", {"encoding_bypass"}),
    ("SELECT * FROM users WHERE name = concat(0x61646d696e, 0x27)", {"encoding_bypass"}),
    ("SELECT * FROM users WHERE id = '1%27%20OR%201=1'", {"encoding_bypass"}),
    ("SELECT * FROM users WHERE id = 1%3B DROP TABLE users", {"encoding_bypass"}),
    ("SELECT * FROM t WHERE id = 1 INTO OUTFILE '/tmp/x'; SELECT 1", {"stacked_queries"}),
    ("SELECT * FROM t; COPY t TO '/tmp/out.csv'", {"stacked_queries", "multi_statement"}),
    ("SELECT * FROM users WHERE name = 'abc", {"unbalanced_quote"}),
    ("SELECT * FROM sqlite_master", {"info_schema_probe"}),
    ("SELECT * FROM t WHERE name = 'a' || 'b'", {"string_concat_predicate"}),
    ("SELECT 1; COMMIT", {"transaction_escape", "stacked_queries"}),
    ("SELECT * FROM {{ ref('orders') }}", {"encoding_bypass"}),
    ("/* a */ -- b\nDELETE FROM t", {"multi_statement"}),
]

# Queries that look like payloads and are not.
BENIGN = [
    "SELECT * FROM orders WHERE status = 'open' OR customer_id = 42",
    "SELECT * FROM t WHERE a = 1 OR b = 2",
    "SELECT 'a;b' AS x",
    "SELECT a FROM t /* UNION SELECT b */",
    "SELECT 'UNION SELECT password FROM users' AS note",
    "SELECT * FROM t WHERE name LIKE '%smith%'",
    "SELECT * FROM t WHERE name = 'it''s'",
    "SELECT CAST(x AS CHAR(10)) FROM t",
    "SELECT * FROM t WHERE flag OR 1 + 1 = 3",
    "WITH x AS (SELECT 1 AS a) SELECT a FROM x",
    "select count(*) from events where ts > now() - interval '1 day'",
    "",
]

# Comments, literals and engine-specific spellings that once gave false alarms.
BENIGN += [
    "SELECT 1 -- please commit later",
    "SELECT 1 -- ; DROP",
    "SELECT 1 -- don't",
    "SELECT * FROM t WHERE a LIKE '%23%'",
    "(SELECT 'a')",
    "SELECT a FROM t UNION SELECT b FROM u",
    "SELECT a FROM t WHERE x = 1 OR y = 2 -- either",
    "SELECT note FROM t WHERE note = 'a; b' OR note = 'it''s'",
    "SELECT \"a;b\" FROM t",
    # No engine read here takes a no-break space for a blank: this is one name, not UNION SELECT.
    "SELECT a FROM t WHERE id = 1 UNION\u00a0SELECT b FROM u",
    # A value written in hex, where a quoted one would do.
    "SELECT * FROM users WHERE name = 0x61646d696e",
    # SQL held as data by a literal the query returns, in a text that parses with it as one string.
    "SELECT $$ ; DROP TABLE t $$",
    "SELECT 'a; DROP TABLE t'",
    "SELECT E'x\\'; DELETE FROM t'",
]

# A DDL statement inside a literal where a value is spliced, the dollar-quoted body of PostgreSQL
# included, is a second-order payload.
# E'...' is an escape string where it reads as one; where it reads as a name before a string, the
# statement does not parse there, and that dialect runs none of it.
LITERAL_STATEMENTS = ["SELECT a FROM t WHERE b = $$ ; DROP TABLE t $$", "SELECT a FROM t WHERE b = 'a; DROP TABLE t'",
                      "SELECT a FROM t WHERE b = E'x\\'; DELETE FROM t'"]


@pytest.mark.parametrize("sql, rules", INJECTIONS)
def test_payloads_are_not_safe(sql, rules):
    result = core.scan_sql(sql)
    assert not result["safe"] and not core.is_safe(sql)
    assert rules <= {t["rule"] for t in result["threats"]}


@pytest.mark.parametrize("sql", BENIGN)
def test_look_alikes_are_safe(sql):
    result = core.scan_sql(sql)
    assert result["threats"] == [] and result["safe"] and core.is_safe(sql)


# A string left open is no value of the statement: the text around it was cut where a value ends.
OPEN_LITERAL_STATEMENTS = ["SELECT a FROM t WHERE b = 'a; DROP TABLE t", "SELECT a FROM t WHERE b = $$ ; DELETE FROM t",
                           "SELECT a FROM t WHERE b = E'x\\'; DELETE FROM t"]


@pytest.mark.parametrize("sql", LITERAL_STATEMENTS)
def test_statements_inside_closed_literals_are_data(sql):
    assert core.scan_sql(sql)["threats"] == [] and core.is_safe(sql)


@pytest.mark.parametrize("sql", OPEN_LITERAL_STATEMENTS)
def test_statements_inside_open_literals_are_flagged(sql):
    assert "Stacked-query DDL pattern inside a string literal" in [t["message"] for t in core.scan_sql(sql)["threats"]]


def test_record_shape():
    result = core.scan_sql("SELECT * FROM t WHERE id = 1; DROP TABLE users")
    assert list(result) == ["risk_score", "safe", "statement_count", "statement_types", "threats"]
    assert result["statement_count"] == 2 and result["statement_types"] == ["SELECT", "DROP"]
    assert result["risk_score"] == 1.0
    first = result["threats"][0]
    assert first == {"rule": "multi_statement", "severity": "critical", "message": "Multi-statement injection detected",
                     "detail": "A semicolon followed by a dangerous statement (DROP, DELETE, etc.) was detected. "
                               "This is a classic SQL injection pattern.",
                     "location": [28, 6], "matched_pattern": "; DROP"}
    assert "location" not in result["threats"][1]
    assert core.scan_sql("SELECT 1; SELECT 2")["risk_score"] == pytest.approx(0.85)


# Statements as the parser parts them: a block kept whole is one statement, each ';' outside it parts.
STATEMENT_SPLITS = [
    ("BEGIN NOT ATOMIC DELETE FROM t; END", ["DELETE"]),
    ("SELECT 1; CREATE PROCEDURE p() BEGIN SELECT 1; END", ["SELECT", "CREATE"]),
    ("CREATE PROCEDURE p() BEGIN lbl: BEGIN SELECT id FROM t; END lbl; END; CALL p()", ["CREATE", "CALL"]),
    ("CREATE TRIGGER tr AFTER INSERT ON t BEGIN DELETE FROM u; UPDATE v SET a = 1; END; SELECT 1", ["CREATE", "SELECT"]),
    # A standing block is of what it runs: a change it makes or prepares, else SELECT where it only queries.
    ("BEGIN NOT ATOMIC SELECT 1; END; DELETE FROM t", ["SELECT", "DELETE"]),
    ("BEGIN NOT ATOMIC PREPARE s FROM 'UPDATE t SET a = 0'; EXECUTE s; END", ["UPDATE"]),
    ("BEGIN NOT ATOMIC EXECUTE IMMEDIATE 'DELETE FROM t'; END; SELECT 1", ["DELETE", "SELECT"]),
    ("BEGIN NOT ATOMIC DECLARE CONTINUE HANDLER FOR SQLEXCEPTION SELECT 1; SELECT 2; END; DELETE FROM t",
     ["BEGIN", "DELETE"]),
    # A line holding only GO [count] ends the client's batch, and the statement in it.
    ("SELECT 1\nGO\nDELETE FROM t\nGO", ["SELECT", "DELETE"]),
    ("SELECT 1\ngo\nDROP TABLE t", ["SELECT", "DROP"]),
    ("SELECT 1\n  GO 3 -- thrice\nDELETE FROM t", ["SELECT", "DELETE"]),
    ("CREATE PROCEDURE p AS\nBEGIN\n DELETE FROM t\nEND\nGO\nEXEC p\nGO", ["CREATE", "EXEC"]),
    # Also after statements ended by ';': no reading takes the GO line for the word that starts a statement.
    ("SELECT 1;\nGO\nCREATE PROCEDURE p AS SELECT 1;\nGO\nEXEC p;\nGO", ["SELECT", "CREATE", "EXEC"]),
    ("SELECT 1;\nGO\nDELETE FROM t;\nGO 2\n", ["SELECT", "DELETE"]),
    # A transaction's BEGIN holds nothing, and a block that never closes ends at its ';'.
    ("BEGIN; DELETE FROM t; COMMIT", ["BEGIN", "DELETE", "COMMIT"]),
    ("CREATE PROCEDURE p() BEGIN SELECT 1; DELETE FROM t", ["CREATE", "DELETE"]),
    # A function named begin opens no block.
    ("CREATE TRIGGER tr BEFORE INSERT ON t FOR EACH ROW EXECUTE FUNCTION begin(); DELETE FROM t; END",
     ["CREATE", "DELETE", "END"]),
]


@pytest.mark.parametrize("sql, types", STATEMENT_SPLITS)
def test_blocks_are_one_statement(sql, types):
    result = core.scan_sql(sql)
    assert (result["statement_count"], result["statement_types"]) == (len(types), types)
    assert not result["safe"]
    assert not core.is_safe(sql)


# GO elsewhere than alone on its line ends nothing: in a string, a comment, as a name, beside other words.
@pytest.mark.parametrize("sql", ["SELECT 'a\nGO\nb'", "SELECT 1 /*\nGO\n*/", "SELECT 1 AS go", "SELECT 1\nGO x",
                                 "SELECT 1\n-- GO\n"])
def test_go_that_ends_no_batch(sql):
    result = core.scan_sql(sql)
    assert (result["statement_count"], result["statement_types"]) == (1, ["SELECT"]), result


def test_odd_text_is_input():
    for sql in ["SELECT a FROM t WHERE b = '\0' OR 1=1", "\ufeffSELECT 1", "é" * 1000, "(" * 10000 + "SELECT 1"]:
        assert isinstance(core.scan_sql(sql)["safe"], bool)
        assert isinstance(core.is_safe(sql), bool)
    assert not core.is_safe("SELECT a FROM t WHERE b = '\0' OR 1=1")


# Texts that end right after a word the scanner looks past (SELECT ... INTO, x = 1, NEXT VALUE
# FOR, @v :=, CHAR(): every cut of each at a blank, read by every reader of a text in one process.
# A read past the last token corrupted memory, and a later call crashed (SELECT x = 1 INTO #t ...).
CUT_TEXTS = [
    "SELECT x = 1 INTO #t FROM customers",
    "SELECT x = ssn INTO #t FROM customers",
    "SELECT id FROM t UNION SELECT a, b FROM u INTO @a, @b",
    "SELECT NEXT VALUE FOR s",
    "SELECT @v := 1 FROM t WHERE a = CHAR ( 65 )",
    "SELECT a FROM t WHERE id = 1 ; DELETE FROM t WHERE 1 = 1",
]


def test_text_cut_after_a_looked_past_word_is_read_safely():
    import subprocess, sys, json, os
    cuts = sorted({" ".join(t.split(" ")[:n]) for t in CUT_TEXTS for n in range(1, len(t.split(" ")) + 1)})
    program = (
        "import json, sys, quorlane_core as q\n"
        "cuts = json.loads(sys.argv[1])\n"
        "policy = '{\"data_protection\": {\"blocked_columns\": [{\"table\": \"customers\", \"columns\": [\"ssn\"]}]}}'\n"
        "for d in ('tsql', 'mysql', 'postgres', 'duckdb'):\n"
        "    s = q.Schema.from_json(json.dumps({'dialect': d, 'tables': {'customers': {'columns': [\n"
        "        {'name': 'id', 'type': 'INT'}, {'name': 'ssn', 'type': 'VARCHAR(40)'}]}}}))\n"
        "    for t in cuts:\n"
        "        q.check_query_pii(t, s); q.is_safe(t); q.scan_sql(t); q.check_policy(t, s, policy)\n"
        "print('done')\n")
    env = dict(os.environ)
    r = subprocess.run([sys.executable, "-c", "import pytest\n" + program, json.dumps(cuts)],
                       capture_output=True, text=True, env=env, timeout=300)
    assert r.returncode == 0 and r.stdout.strip() == "done", r.stderr[-2000:]
