"""generate_tests and analyze_migration: the records, and what PostgreSQL makes of their output."""
import json

import pytest

import quorlane_core as q
from engines.base import EngineError


def schema(tables, dialect="postgres"):
    return q.Schema.from_json(json.dumps({"dialect": dialect, "tables": {
        name: {"columns": [{"name": c, "type": t, "nullable": n} for c, t, n in columns]}
        for name, columns in tables.items()}}))


# ---------------------------------------------------------------- records

SHOP = schema({"t": [("id", "INT", False), ("qty", "BIGINT", True), ("price", "DECIMAL(12,2)", True),
                     ("name", "VARCHAR(1000)", True), ("ts", "TIMESTAMP", True), ("d", "DATE", True),
                     ("flag", "BOOLEAN", True), ("age", "INT", True)],
               "u": [("id", "INT", False), ("t_id", "INT", True)]})


def test_generate_tests_record():
    r = q.generate_tests("SELECT qty FROM t WHERE age > 18", SHOP)
    assert list(r) == ["columns_analyzed", "sql", "tables_referenced", "test_cases"]
    assert r["sql"] == "SELECT qty FROM t WHERE age > 18"
    assert r["columns_analyzed"] == ["age", "qty"]
    assert r["tables_referenced"] == ["t"]
    assert r["test_cases"][0] == {
        "category": "where_clause", "description": "Test WHERE age > 18 with matching value",
        "expected": "returns_rows", "inputs": [{"column": "age", "data_type": "INT", "value": "19"}],
        "name": "where_age_match"}
    assert r["test_cases"][-1] == {"category": "empty", "description": "Test query when t is empty (no rows)",
                                   "expected": "returns_empty", "inputs": [], "name": "empty_table_t"}


@pytest.mark.parametrize("sql", ["SELECT (", "", "DELETE FROM t", "SELECT 1 UNION SELECT 2"])
def test_generate_tests_without_a_select(sql):
    assert q.generate_tests(sql, SHOP) == {"sql": sql, "test_cases": [], "columns_analyzed": [],
                                           "tables_referenced": []}


def test_analyze_migration_record():
    r = q.analyze_migration("ALTER TABLE t ADD COLUMN c INT; DROP VIEW v", SHOP)
    assert r == {
        "sql": "ALTER TABLE t ADD COLUMN c INT; DROP VIEW v", "overall_risk": "caution", "safe": True,
        "findings": [{"risk": "safe", "operation": "ADD COLUMN t.c", "message": "Adding column 'c' (INT) to table 't'",
                      "rollback_sql": "ALTER TABLE t DROP COLUMN c;"},
                     {"risk": "caution", "operation": "DROP VIEW v", "message": "Dropping VIEW 'v'"}],
        "rollback_sql": "ALTER TABLE t DROP COLUMN c;"}
    empty = q.analyze_migration("", SHOP)
    assert empty == {"sql": "", "overall_risk": "safe", "findings": [], "safe": True}
    bad = q.analyze_migration("DROP TABLE (", SHOP)
    assert bad["overall_risk"] == "destructive" and bad["safe"] is False and "rollback_sql" not in bad
    assert bad["findings"][0]["message"].startswith("Failed to parse migration SQL: sql parser error: ")


# Characters whose UTF-8 holds a byte that, read alone, would be a Latin-1 blank (0xA0, 0x85): the words a
# finding quotes keep them whole.
@pytest.mark.parametrize("name", ["dat\u0120add", "ma\u0105ka", "x\u00a0y"])
def test_findings_keep_characters_whole(name):
    r = q.analyze_migration(f'SELECT "{name}"(1), 2 FROM t', SHOP)
    assert name in r["findings"][0]["operation"]
    r = q.analyze_migration(f'ALTER TABLE t RENAME COLUMN qty TO "{name}"', SHOP)
    assert all(isinstance(f["operation"], str) for f in r["findings"])


def test_arguments_are_checked():
    with pytest.raises(TypeError):
        q.analyze_migration("DROP TABLE t")
    with pytest.raises(TypeError):
        q.generate_tests(1, SHOP)


# ---------------------------------------------------------------- PostgreSQL decides

SEED = """
CREATE TABLE t (id INT PRIMARY KEY, qty INT, name VARCHAR(100), note TEXT, created TIMESTAMP);
INSERT INTO t VALUES (1, 100000, repeat('x', 80), 'keep me', '2024-05-06 07:08:09'),
                     (2, NULL, 'short', NULL, '2024-01-01 00:00:00');
CREATE TABLE parent (id INT PRIMARY KEY)
"""
SEED_SCHEMA = schema({"t": [("id", "INT", False), ("qty", "INT", True), ("name", "VARCHAR(100)", True),
                            ("note", "TEXT", True), ("created", "TIMESTAMP", True)],
                      "parent": [("id", "INT", False)]})

CATALOGUE = """
SELECT c.table_name, c.column_name, c.ordinal_position, c.data_type, c.character_maximum_length,
       c.numeric_precision, c.is_nullable, c.column_default
FROM information_schema.columns c WHERE c.table_schema = 'public'
UNION ALL SELECT tablename, indexname, 0, indexdef, NULL, NULL, NULL, NULL FROM pg_indexes WHERE schemaname = 'public'
ORDER BY 1, 2
"""

# (script, what PostgreSQL does with the seeded rows, the table to read afterwards, whether the undo
# script can bring the catalogue back)
SCRIPTS = [
    ("ALTER TABLE t DROP COLUMN note", "loses", "t", False),
    ("ALTER TABLE t ALTER COLUMN name TYPE VARCHAR(50)", "rejects", "t", True),
    ("ALTER TABLE t ADD COLUMN c INT NOT NULL", "rejects", "t", True),
    ("ALTER TABLE t ALTER COLUMN qty TYPE SMALLINT", "rejects", "t", True),
    ("ALTER TABLE t ALTER COLUMN qty SET NOT NULL", "rejects", "t", True),
    ("ALTER TABLE t ALTER COLUMN created TYPE DATE", "loses", "t", True),
    ("DELETE FROM t", "loses", "t", True),
    ("ALTER TABLE t RENAME COLUMN name TO title", "keeps", "t", True),
    ("ALTER TABLE t RENAME TO t2", "keeps", "t2", True),
    ("ALTER TABLE t ADD COLUMN c INT DEFAULT 0; CREATE TABLE u (id INT); ALTER TABLE u ADD COLUMN v TEXT; "
     "CREATE INDEX ix ON t (qty); CREATE INDEX ON t (name); ALTER TABLE t ALTER COLUMN qty TYPE BIGINT; "
     "ALTER TABLE t RENAME COLUMN name TO title; ALTER TABLE t ALTER COLUMN note SET DEFAULT 'x'; "
     "ALTER TABLE t ADD CONSTRAINT one_note UNIQUE (note); ALTER TABLE t RENAME TO t3", "keeps", "t3", False),
    ("ALTER TABLE t ADD COLUMN c INT DEFAULT 0; CREATE TABLE u (id INT); ALTER TABLE u ADD COLUMN v TEXT; "
     "CREATE INDEX ix ON t (qty); ALTER TABLE t ALTER COLUMN qty TYPE BIGINT; "
     "ALTER TABLE t RENAME COLUMN name TO title; ALTER TABLE t ALTER COLUMN note SET DEFAULT 'x'; "
     "ALTER TABLE t ALTER COLUMN qty SET DEFAULT 3; ALTER TABLE t RENAME TO t3", "keeps", "t3", True),
    # Quoted names: the undo keeps their case and their ';' and line breaks inside the quotes.
    ('CREATE TABLE "x; DROP TABLE t; --" (a INT); ALTER TABLE t RENAME COLUMN name TO "Title"; '
     'CREATE TABLE "p\rDROP TABLE parent" (a INT); DROP TABLE "p\rDROP TABLE parent"; '
     'ALTER TABLE parent RENAME TO "Parent"', "keeps", "t", True),
]


def rows(pg, table, width=None):
    """The rows in id order, cut to the columns the seeded table had (columns a script adds come last)."""
    return [r[:width] for r in pg.run(f"SELECT * FROM {table} ORDER BY 1")]


@pytest.mark.parametrize("script, outcome, table_after, restorable", SCRIPTS, ids=[s[0][:60] for s in SCRIPTS])
def test_migration_risks_and_rollback_on_postgres(postgres_engine, script, outcome, table_after, restorable):
    pg = postgres_engine
    pg.script(SEED)
    catalogue, data = pg.run(CATALOGUE), rows(pg, "t")
    result = q.analyze_migration(script, SEED_SCHEMA)
    worst = max(("safe", "caution", "dangerous", "destructive").index(f["risk"]) for f in result["findings"])
    try:
        pg.script("BEGIN; " + script + "; COMMIT")
        happened = "keeps" if rows(pg, table_after, len(data[0])) == data else "loses"
    except EngineError:
        pg.script("ROLLBACK")
        happened = "rejects"
    assert happened == outcome
    if outcome != "keeps":
        assert worst >= 2, result["findings"]
        assert result["safe"] is False
    if happened == "rejects":
        return
    undo = result.get("rollback_sql")
    assert undo is not None
    # The driver refuses a text of comments alone.
    pg.script(undo + "\nSELECT 1")
    if restorable:
        assert pg.run(CATALOGUE) == catalogue
    else:
        assert pg.run(CATALOGUE) != catalogue


# The placeholders that cannot run stay in the findings; the undo script keeps them as comments.
def test_rollback_placeholders_do_not_run(postgres_engine):
    pg = postgres_engine
    pg.script(SEED)
    result = q.analyze_migration("ALTER TABLE t ALTER COLUMN note DROP DEFAULT; DROP INDEX t_pkey; "
                                 "ALTER TABLE t ALTER COLUMN zz TYPE INT", SEED_SCHEMA)
    assert [f["rollback_sql"] for f in result["findings"]] == [
        "ALTER TABLE t ALTER COLUMN note SET DEFAULT <original_default>;",
        "-- Recreate index: CREATE INDEX t_pkey ON <table>(<columns>);",
        "ALTER TABLE t ALTER COLUMN zz SET DATA TYPE <original_type>;"]
    assert all(line.startswith("-- ") for line in result["rollback_sql"].split("\n"))
    pg.script(result["rollback_sql"] + "\nSELECT 1")


# ---------------------------------------------------------------- generated cases run on PostgreSQL

TABLES = """
CREATE TABLE t (id INT NOT NULL, qty BIGINT, price DECIMAL(12,2), name VARCHAR(1000), ts TIMESTAMP, d DATE,
                flag BOOLEAN, age INT);
CREATE TABLE u (id INT NOT NULL, t_id INT)
"""

# (query, whether its WHERE clause is one predicate, so that its cases' expectations can be checked)
QUERIES = [
    ("SELECT id, qty, price, name, ts, d, flag FROM t WHERE age > 18", True),
    ("SELECT * FROM t WHERE price = 9.99", True),
    ("SELECT * FROM t WHERE qty <= -3", True),
    ("SELECT * FROM t WHERE price < 2.5", True),
    ("SELECT name FROM t WHERE name < 'b'", True),
    ("SELECT name FROM t WHERE name >= 'é'", True),
    ("SELECT * FROM t WHERE d BETWEEN '2024-01-01' AND '2024-12-31'", True),
    ("SELECT * FROM t WHERE ts >= '2024-01-01 00:00:00'", True),
    ("SELECT t.id FROM t JOIN u ON u.t_id = t.id WHERE qty <> 5", False),
    ("SELECT * FROM t WHERE flag IS NULL OR age >= 7 AND qty > 9223372036854775806", False),
]


@pytest.mark.parametrize("sql, single", QUERIES, ids=[s for s, _ in QUERIES])
def test_generated_cases_run_on_postgres(postgres_engine, sql, single):
    pg = postgres_engine
    pg.script(TABLES)
    cases = q.generate_tests(sql, SHOP)["test_cases"]
    assert cases
    for case in cases:
        pg.script("DELETE FROM t; DELETE FROM u")
        # One row holds every input of the case.
        if case["category"] != "empty":
            row = {"id": "1", **{i["column"]: i["value"] for i in case["inputs"]}}
            pg.script(f"INSERT INTO t ({', '.join(row)}) VALUES ({', '.join(row.values())})")
        got = pg.run(sql)
        if case["category"] == "empty" or (single and case["category"] == "where_clause"):
            assert bool(got) == (case["expected"] == "returns_rows"), case
