"""Which relation a FROM name means where a WITH query and a table share it in some spelling, as the
analyses of reads see it (check_query_pii, check_policy). The engine tells: each table holds 'real', each
WITH query 'cte', so a text reads the table exactly when 'real' comes back. The engines fold only ASCII
letters; PostgreSQL keeps a quoted name's case, DuckDB ignores case quoted or not, and MariaDB matches a
WITH query's name ignoring case in full Unicode."""
import json
import re

import pytest

import quorlane_core as q
from engines.base import EngineError

ENGINES = {"postgres": '"', "duckdb": '"', "mysql": "`", "sqlite": '"'}
TABLES = ["people", "clientès"]
POLICY = json.dumps({"data_protection": {"blocked_columns": [{"table": t, "columns": ["ssn"]} for t in TABLES]}})

# {q} is the dialect's quote for names.
TEXTS = [
    "WITH CLIENTÈS AS (SELECT 'cte' AS ssn) SELECT ssn FROM clientès",
    "WITH clientès AS (SELECT 'cte' AS ssn) SELECT ssn FROM clientès",
    "WITH PEOPLE AS (SELECT 'cte' AS ssn) SELECT ssn FROM people",
    "WITH {q}PEOPLE{q} AS (SELECT 'cte' AS ssn) SELECT ssn FROM people",
    "WITH {q}people{q} AS (SELECT 'cte' AS ssn) SELECT ssn FROM PEOPLE",
    "WITH people AS (SELECT 'cte' AS ssn) SELECT x.ssn FROM (SELECT ssn FROM people) x",
    "SELECT ssn FROM people WHERE ssn <> (WITH people AS (SELECT 'cte' AS ssn) SELECT max(ssn) FROM people)",
    "WITH a AS (SELECT ssn FROM people), people AS (SELECT 'cte' AS ssn) SELECT ssn FROM a",
    "WITH a AS (SELECT 'cte' AS ssn) SELECT ssn FROM (WITH people AS (SELECT ssn FROM a) SELECT ssn FROM people) x",
    # A name qualified by a schema is a table's, whatever WITH query shares its last part; {s} is the schema
    # new tables land in.
    "WITH people AS (SELECT 'cte' AS ssn) SELECT ssn FROM {s}.people",
    "WITH {q}people{q} AS (SELECT 'cte' AS ssn) SELECT p.ssn FROM {s}.{q}people{q} p",
    "WITH clientès AS (SELECT 'cte' AS ssn) SELECT c.ssn FROM {s}.clientès c, clientès",
    "SELECT ssn FROM {q}people{q}",
    # Under RECURSIVE a WITH query sees the ones written after it too.
    "WITH RECURSIVE a AS (SELECT ssn FROM b), b AS (SELECT ssn FROM people) SELECT ssn FROM a",
    "WITH RECURSIVE a AS (SELECT ssn FROM people), people AS (SELECT 'cte' AS ssn) SELECT ssn FROM a",
    # A table alias's column list renames the first columns only.
    "SELECT c.ssn FROM people AS c(i)",
    # Without RECURSIVE a WITH query's own name in its body is the table's.
    "WITH people AS (SELECT ssn FROM people) SELECT ssn FROM people",
]
# What the engines refuse: MariaDB a WITH inside a derived table seeing the outer ones and a table alias's column
# list, DuckDB a WITH query reading one written after it, SQLite a table alias's column list and a WITH query
# reading its own name (it recurses without RECURSIVE).
REFUSED = {"postgres": [], "duckdb": [13], "mysql": [8, 15], "sqlite": [15, 16]}
HOME_SCHEMA = {"postgres": "SELECT current_schema()", "duckdb": "SELECT current_schema()", "mysql": "SELECT DATABASE()",
               "sqlite": "SELECT 'main'"}


def seeded(scratch_engine, dialect):
    engine = scratch_engine(dialect)
    for t in TABLES:
        engine.script(f"CREATE TABLE {t} (id INT, ssn VARCHAR(16))")
        engine.run(f"INSERT INTO {t} VALUES (1, 'real')")
    schema = q.Schema.from_json(json.dumps({"dialect": dialect, "tables": {t: {"columns": [
        {"name": "id", "type": "INT"}, {"name": "ssn", "type": "VARCHAR(16)", "tags": ["PII"]}]} for t in TABLES}}))
    return engine, schema, dict(q=ENGINES[dialect], s=engine.run(HOME_SCHEMA[dialect])[0][0])


@pytest.mark.parametrize("dialect", ENGINES)
def test_a_with_query_hides_the_tables_its_name_means_on_the_engine(scratch_engine, dialect):
    engine, schema, names = seeded(scratch_engine, dialect)
    refused = []
    for i, text in enumerate(TEXTS):
        sql = text.format(**names)
        try:
            rows = engine.run(sql)
        except EngineError:
            refused.append(i)
            continue
        reads = rows == [("real",)]
        assert reads or rows == [("cte",)], (dialect, sql)
        reported = [c["column"] for c in q.check_query_pii(sql, schema)["pii_columns"]]
        assert reported == (["ssn"] if reads else []), (dialect, sql)
        assert q.check_policy(sql, schema, POLICY)["allowed"] is not reads, (dialect, sql)
    assert refused == REFUSED[dialect], refused


# Where the lineage builder or the table list still takes a name as the level it stands at does not.
PENDING = {
    TEXTS[8]: "issue 96: lineage with a schema does not see a WITH query of a derived table",
}


def source_part(source):
    """The table and column a lineage source names, quotes taken off; None for a malformed source."""
    m = re.fullmatch(r'(?:"[^"]+"\.)*"([^"]+)"\."([^"]+)"', source)
    return m and (m.group(1).lower(), m.group(2).lower())


@pytest.mark.parametrize("dialect", ENGINES)
@pytest.mark.parametrize("text", [pytest.param(t, marks=pytest.mark.xfail(strict=True, reason=PENDING[t]))
                                  if t in PENDING else t for t in TEXTS])
def test_lineage_and_the_table_list_read_what_the_engine_reads(scratch_engine, dialect, text):
    engine, schema, names = seeded(scratch_engine, dialect)
    sql = text.format(**names)
    try:
        rows = engine.run(sql)
    except EngineError:
        pytest.skip("the engine refuses the text")
    reads = rows == [("real",)]
    for with_schema in ({}, {"schema": schema}):
        sources = q.column_lineage(sql, dialect=dialect, **with_schema)["column_dict"].get("ssn", [])
        parts = {source_part(s) for s in sources}
        assert None not in parts, (sql, sources)
        assert any(t in TABLES and c == "ssn" for t, c in parts) is reads, (sql, with_schema, sources)
    tables = q.extract_metadata(sql, dialect)["tables"]
    assert any(t.lower() in TABLES for t in tables) is reads, (sql, tables)
