"""Which table a name in FROM reads, as each engine's catalogue finds it, and as every analysis that resolves a
table against the schema finds it: validate, check_query_pii, check_policy, rewrite, complete and column
lineage. Each database holds one table, created under its name quoted (so stored as declared, with a row); the
schema declares that name. A text reads the table exactly when the engine runs it; the checks of what a text reads
also take a name differing only in letter case for the table (below). PostgreSQL folds a bare name's
ASCII letters and keeps a quoted one; MariaDB keeps table names as written; SQLite and DuckDB ignore ASCII case;
none of them folds Ä to ä."""
import json

import pytest

import quorlane_core as q
from engines.base import EngineError

ENGINES = ["postgres", "mysql", "sqlite", "duckdb"]
DECLARED = ["orders", "Orders", "\u00e4rende", "\u00c4rende", "\u00c4RENDE"]


def ascii_upper(s):
    return "".join(c.upper() if c.isascii() else c for c in s)


def ascii_lower(s):
    return "".join(c.lower() if c.isascii() else c for c in s)


def spellings(name):
    """The name in every letter case that tells the folds apart: as declared, lower and upper case in full Unicode,
    and with only its ASCII letters folded either way."""
    seen = []
    for s in (name, name.lower(), name.upper(), ascii_upper(name), ascii_lower(name), name.capitalize()):
        if s not in seen:
            seen.append(s)
    return seen


def written_names(dialect, name):
    quote = "`" if dialect == "mysql" else '"'
    return [w for s in spellings(name) for w in (s, f"{quote}{s}{quote}")]


def unquoted(w):
    return w[1:-1] if w[0] in '"`' else w


def cases():
    for d in ENGINES:
        for n in DECLARED:
            for w in written_names(d, n):
                yield pytest.param(d, n, w, id=f"{d}-{n}-{w}")


def seeded(scratch_engine, dialect, name):
    engine = scratch_engine(dialect)
    engine.script(f"CREATE TABLE {engine.quote(name)} (id INT, ssn VARCHAR(16))")
    engine.run(f"INSERT INTO {engine.quote(name)} VALUES (1, 'x')")
    schema = q.Schema.from_json(json.dumps({"dialect": dialect, "tables": {name: {"columns": [
        {"name": "id", "type": "INT"}, {"name": "ssn", "type": "VARCHAR(16)", "tags": ["PII"]}]}}}))
    return engine, schema


def reads(engine, sql):
    try:
        engine.run(sql)
        return True
    except EngineError:
        return False


def resolvers(sql_of, schema):
    """What the analyses that resolve the name themselves say of the texts `sql_of` gives: whether they read it."""
    prefix = "SELECT x."
    completed = q.complete(sql_of(prefix + " FROM {w} x"), len(prefix), schema)
    return {
        "validate": q.validate(sql_of("SELECT ssn FROM {w}"), schema)["valid"],
        "rewrite": any(s["rule"] == "star_to_columns" for s in q.rewrite(sql_of("SELECT * FROM {w}"), schema)["suggestions"]),
        "complete": "ssn" in [i["label"] for i in completed["items"]],
    }


def guards(sql_of, schema, name):
    """What the analyses of reads say (through the lineage registry): whether the text reads the table's ssn."""
    select = sql_of("SELECT ssn FROM {w}")
    policy = json.dumps({"data_protection": {"blocked_columns": [{"table": name, "columns": ["ssn"]}]}})
    return {
        "check_query_pii": [c["column"] for c in q.check_query_pii(select, schema)["pii_columns"]] == ["ssn"],
        "check_policy": not q.check_policy(select, schema, policy)["allowed"],
    }


@pytest.mark.parametrize("dialect,name,w", cases())
def test_every_resolver_reads_the_table_the_engine_reads(scratch_engine, dialect, name, w):
    engine, schema = seeded(scratch_engine, dialect, name)
    theirs = reads(engine, f"SELECT ssn FROM {w}")
    assert resolvers(lambda t: t.format(w=w), schema) == dict.fromkeys(("validate", "rewrite", "complete"), theirs)


# The checks of what a text reads judge schemas written by hand, often in another letter case than the engine stores
# (a schema's "Users" for PostgreSQL's users): they report every read the engine makes, and a name that differs from a
# table's only in letter case counts as that table, so a spelling never hides a read. Every spelling here is such a
# name: each is reported, whether or not this engine reads it.
@pytest.mark.parametrize("dialect,name,w", cases())
def test_the_analyses_of_reads_miss_no_read_for_its_spelling(scratch_engine, dialect, name, w):
    engine, schema = seeded(scratch_engine, dialect, name)
    reads(engine, f"SELECT ssn FROM {w}")
    assert guards(lambda t: t.format(w=w), schema, name) == dict.fromkeys(("check_query_pii", "check_policy"), True)


def test_the_analyses_of_reads_keep_other_names_apart():
    schema = q.Schema.from_json(json.dumps({"dialect": "postgres", "tables": {"users": {"columns": [
        {"name": "ssn", "type": "TEXT", "tags": ["PII"]}]}, "users2": {"columns": [{"name": "ssn", "type": "TEXT"}]}}}))
    policy = json.dumps({"data_protection": {"blocked_columns": [{"table": "users", "columns": ["ssn"]}]}})
    for sql in ("SELECT ssn FROM users2", 'SELECT ssn FROM "USERS2"'):
        assert q.check_policy(sql, schema, policy)["allowed"], sql
        assert {c["table"] for c in q.check_query_pii(sql, schema)["pii_columns"]} <= {"users2"}, sql


@pytest.mark.parametrize("dialect,name,w", cases())
def test_explain_names_the_table_read_as_declared(scratch_engine, dialect, name, w):
    engine, schema = seeded(scratch_engine, dialect, name)
    if not reads(engine, f"SELECT ssn FROM {w}"):
        pytest.skip("the engine reads no table by this name")
    explanation = q.explain(f"SELECT ssn FROM {w}", schema)["explanation"]
    assert explanation["lineage"]["tables"] == [name]

# The schema a table is declared in, given beside its name: each engine compares that part by the fold of its
# table names (MariaDB's databases are directories, as byte for byte as its tables).
SCHEMA_OF = {"postgres": "DROP SCHEMA IF EXISTS sales CASCADE; CREATE SCHEMA sales",
             "mysql": "DROP DATABASE IF EXISTS sales; CREATE DATABASE sales",
             "duckdb": "CREATE SCHEMA sales"}


def schema_cases():
    for d in SCHEMA_OF:
        for w in written_names(d, "sales"):
            yield pytest.param(d, w, id=f"{d}-{w}")


@pytest.mark.parametrize("dialect,qualifier", schema_cases())
def test_the_schema_part_is_found_as_the_engine_finds_it(scratch_engine, dialect, qualifier):
    engine = scratch_engine(dialect)
    engine.script(SCHEMA_OF[dialect])
    table = engine.quote("Kunden")
    engine.script(f"CREATE TABLE sales.{table} (id INT, ssn VARCHAR(16))")
    schema = q.Schema.from_json(json.dumps({"dialect": dialect, "tables": {"Kunden": {"schema": "sales", "columns": [
        {"name": "id", "type": "INT"}, {"name": "ssn", "type": "VARCHAR(16)", "tags": ["PII"]}]}}}))
    w = f"{qualifier}.{table}"
    theirs = reads(engine, f"SELECT ssn FROM {w}")
    assert resolvers(lambda t: t.format(w=w), schema) == dict.fromkeys(("validate", "rewrite", "complete"), theirs)


# Snowflake and Oracle (no engine here) store a bare name in capitals, ASCII letters only, and a quoted one as
# written; a name is found where the stored names are equal.
def stored_upper(w):
    return unquoted(w) if w[0] == '"' else ascii_upper(w)


def upper_cases(declared):
    for w in written_names("snowflake", "orders"):
        # A quoted lower-case name meets the bare one its schema name is read as.
        waits = w == '"orders"' and declared == "ORDERS"
        yield pytest.param(declared, w, marks=[QUOTED_LOWER_WAIT] if waits else [], id=f"{declared}-{w}")


QUOTED_LOWER_WAIT = pytest.mark.xfail(strict=True, reason=(
    "issue 96: the planner keeps bare names in lower case, so a quoted lower-case name meets the bare one"))


@pytest.mark.parametrize("dialect", ["snowflake", "oracle"])
@pytest.mark.parametrize("declared,w", [c for d in ("ORDERS", "Orders") for c in upper_cases(d)])
def test_upper_folding_dialects_find_a_table_by_its_stored_name(dialect, declared, w):
    schema = q.Schema.from_json(json.dumps({"dialect": dialect, "tables": {declared: {"columns": [
        {"name": "ID", "type": "INT"}]}}}))
    assert q.validate(f"SELECT ID FROM {w}", schema)["valid"] == (stored_upper(w) == declared)


@pytest.mark.parametrize("dialect", ["snowflake", "oracle"])
@pytest.mark.parametrize("written", ["ID", "id", "Id", '"ID"', "MIXED", "mixed", '"Mixed"', '"MIXED"',
                                     pytest.param('"id"', marks=QUOTED_LOWER_WAIT)])
def test_upper_folding_dialects_find_a_column_by_its_stored_name(dialect, written):
    schema = q.import_ddl('CREATE TABLE ORDERS (ID INT, "Mixed" INT)', dialect)
    assert q.validate(f"SELECT {written} FROM ORDERS", schema)["valid"] == (stored_upper(written) in ("ID", "Mixed"))


# The schema and database a table lands in unless told otherwise, named in any letter case: the schema's unqualified
# table. A home the engine lacks is no name of it.
HOME_QUALIFIERS = {"sqlite": ["main", "MAIN", "temp", "public"], "duckdb": ["main", "Main", "memory.main", "memory.x",
                                                                          "public", "x.main"],
                   "postgres": ["public", "main"]}


def home_cases():
    for d, qualifiers in HOME_QUALIFIERS.items():
        for w in qualifiers:
            yield pytest.param(d, w, id=f"{d}-{w}")


@pytest.mark.parametrize("dialect,qualifier", home_cases())
def test_a_table_in_the_home_schema_is_found_as_the_engine_finds_it(scratch_engine, dialect, qualifier):
    engine, schema = seeded(scratch_engine, dialect, "orders")
    sql = f"SELECT ssn FROM {qualifier}.orders"
    assert q.validate(sql, schema)["valid"] == reads(engine, sql)
