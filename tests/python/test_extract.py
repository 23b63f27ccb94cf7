"""extract_output_columns: the names of the first SELECT's outputs, and the refusals for outputs that have none;
extract_metadata's columns."""
import json

import pytest

import quorlane_core as q
from engines import EngineError

ALIASED = [
    "SELECT a, b AS c FROM t",
    "SELECT t.a AS x, t.b FROM t",
    'SELECT a AS "Mixed Case", b AS lower_case FROM t',
    "SELECT a + 1 AS plus, upper(b) AS up FROM t",
    "WITH w AS (SELECT a AS inner_name FROM t) SELECT inner_name AS outer_name FROM w",
]


@pytest.mark.parametrize("sql, dialect, expected", [
    ("SELECT a, b AS c FROM t", "generic", ["a", "c"]),
    # A set operation is named by its first branch, through brackets.
    ("SELECT a FROM t UNION SELECT b FROM u", "generic", ["a"]),
    ("(SELECT a AS x FROM t) EXCEPT (SELECT b FROM u) ORDER BY 1", "postgres", ["x"]),
    ("SELECT a AS x FROM t INTERSECT SELECT b FROM u UNION ALL SELECT c FROM v", "duckdb", ["x"]),
    # Unquoted names as the dialect keeps them; quoted ones as written.
    ("SELECT a AS Category, b AS \"Kept\" FROM t", "postgres", ["category", "Kept"]),
    ("SELECT a AS Category, b AS \"Kept\" FROM t", "snowflake", ["CATEGORY", "Kept"]),
    ("SELECT a AS Category FROM t", "duckdb", ["Category"]),
    ("SELECT T.Amount FROM t AS T", "trino", ["amount"]),
    ("SELECT t.x, y AS z FROM t", "postgres", ["x", "z"]),
    ("SELECT `a` AS `B` FROM t", "mysql", ["B"]),
    ("SELECT 1 AS one; SELECT 2 AS two", "generic", ["one"]),
    ("INSERT INTO t VALUES (1); SELECT a FROM t", "generic", ["a"]),
    # A write's RETURNING list names its columns as a select list does.
    ("INSERT INTO t (a) VALUES (1) RETURNING a AS Id, t.B", "postgres", ["id", "b"]),
    ("UPDATE t SET a = 1 RETURNING a AS Id, b", "sqlite", ["Id", "b"]),
    ("DELETE FROM t WHERE a = 1 RETURNING a AS \"Kept\"", "postgres", ["Kept"]),
    # A name qualified by a schema and a catalog names the column its last part names.
    ("SELECT c.s.t.a, s.t.B, c.s.t.\"Q\" AS r, s.t.\"Q\" FROM c.s.t", "postgres", ["a", "b", "r", "Q"]),
    ("SELECT (t.b).f, (t.b).\"G\" FROM t", "postgres", ["f", "G"]),
])
def test_output_names(sql, dialect, expected):
    assert q.extract_output_columns(sql, dialect) == expected


@pytest.mark.parametrize("sql, message", [
    ("SELECT * FROM t", "unable to extract output columns due to star: *"),
    ("SELECT a, count(*) FROM t", "unable to determine output column name for expression: "),
    ("INSERT INTO t VALUES (1)", "no SELECT statement found in SQL"),
])
def test_outputs_without_a_name_fail(sql, message):
    with pytest.raises(RuntimeError) as info:
        q.extract_output_columns(sql)
    assert str(info.value).startswith(message)


@pytest.mark.parametrize("sql, dialect, message", [
    ("SELECT a, count(*) FROM t", "generic", "unable to determine output column name for expression: COUNT(*)"),
    ("SELECT a + 1 FROM t", "postgres", "unable to determine output column name for expression: a + 1"),
    ("SELECT t.* FROM t", "generic", "unable to extract output columns due to star: t.*"),
])
def test_refusals_quote_the_sql(sql, dialect, message):
    with pytest.raises(RuntimeError) as info:
        q.extract_output_columns(sql, dialect)
    assert str(info.value) == message


def test_hostile_input_fails_cleanly():
    with pytest.raises(RuntimeError):
        q.extract_output_columns("SELECT " + "(" * 100_000 + "1" + ")" * 100_000)
    with pytest.raises(ValueError):
        q.extract_output_columns("SELECT 1", "nope")


@pytest.mark.parametrize("sql", ALIASED)
def test_names_agree_with_postgres(postgres_engine, sql):
    postgres_engine.script("CREATE TABLE t (a int, b text)")
    cur = postgres_engine._execute(sql)
    try:
        reported = [d[0] for d in cur.description]
    finally:
        cur.close()
    assert q.extract_output_columns(sql, "postgres") == reported


# Each engine's own names for a query's columns, read from a view of it.
NAMED = ["SELECT a AS Category, b FROM t", "SELECT a AS Total FROM t UNION SELECT a FROM t",
         "SELECT T.a AS MixedCase, T.b AS {q}Quoted Name{q} FROM t AS T",
         "SELECT {s}.t.a, {s}.t.B AS Kept, {s}.t.{q}b{q} FROM {s}.t",
         "SELECT a AS \u00c4R, b AS \u00e4Xy FROM t"]
# The schema a new table lands in.
HOME_SCHEMA = {"postgres": "SELECT current_schema()", "sqlite": "SELECT 'main'", "mysql": "SELECT DATABASE()",
               "duckdb": "SELECT current_schema()"}
ENGINE_NAMES = {
    "postgres": "SELECT column_name FROM information_schema.columns WHERE table_name = 'v' ORDER BY ordinal_position",
    "sqlite": "SELECT name FROM pragma_table_info('v')",
    "mysql": "SELECT column_name FROM information_schema.columns WHERE table_name = 'v' AND table_schema = DATABASE() "
             "ORDER BY ordinal_position",
    "duckdb": "SELECT column_name FROM information_schema.columns WHERE table_name = 'v' ORDER BY ordinal_position",
}


@pytest.mark.parametrize("dialect", list(ENGINE_NAMES))
@pytest.mark.parametrize("template", NAMED)
def test_names_agree_with_each_engine(scratch_engine, dialect, template):
    engine = scratch_engine(dialect)
    engine.script("CREATE TABLE t (a INT, b VARCHAR(10))")
    sql = template.format(q="`" if dialect == "mysql" else '"', s=engine.run(HOME_SCHEMA[dialect])[0][0])
    engine.script(f"CREATE VIEW v AS {sql}")
    theirs = [row[0] for row in engine.run(ENGINE_NAMES[dialect])]
    assert q.extract_output_columns(sql, dialect) == theirs


# The calls an engine takes written bare, as the function registry lists them, and USER. Where the engine has
# no such call it reads a column of the name, which t lacks; the module names it as that column still.
BARE_CALLS = ["current_date", "current_time", "current_timestamp", "current_datetime", "current_user",
              "current_role", "current_schema", "current_catalog", "localtime", "localtimestamp", "systimestamp",
              "sysdate", "utc_date", "utc_time", "utc_timestamp", "session_user", "system_user", "user"]


@pytest.mark.parametrize("dialect", list(ENGINE_NAMES))
@pytest.mark.parametrize("word", BARE_CALLS)
def test_bare_calls_are_named_as_each_engine_names_them(scratch_engine, dialect, word):
    engine = scratch_engine(dialect)
    engine.script("CREATE TABLE t (a INT)")
    for written in (word, word.upper(), word.capitalize()):
        sql = f"SELECT {written}, a FROM t"
        try:
            engine.run(sql)
        except EngineError:
            # folded as the dialect folds a column's name, which the accepted spellings prove
            assert [n.lower() for n in q.extract_output_columns(sql, dialect)] == [word, "a"], sql
            continue
        engine.script(f"CREATE VIEW v AS {sql}")
        theirs = [row[0] for row in engine.run(ENGINE_NAMES[dialect])]
        engine.script("DROP VIEW v")
        assert q.extract_output_columns(sql, dialect) == theirs, sql


# The columns a text reads, however many parts qualify a name, and inside field accesses and method calls.
@pytest.mark.parametrize("sql, columns", [
    ("SELECT s2.t.b FROM s2.t WHERE s2.t.a = 1", ["a", "b"]),
    ("SELECT c.s2.t.b, public.u.z + 1 AS y FROM c.s2.t, public.u", ["b", "z"]),
    ("SELECT (c).ssn, (SELECT max(u.a) FROM u).g, udfs.score(t.b) FROM t c", ["a", "b", "ssn"]),
])
def test_metadata_columns(sql, columns):
    assert q.extract_metadata(sql, "postgres")["columns"] == columns


# An INSERT that keeps or overrides an identity's numbering (OVERRIDING SYSTEM | USER VALUE) validates against a
# schema as the same INSERT without the clause does, and reads its tables and columns as that INSERT does.
OVERRIDING_CLAUSES = ["OVERRIDING SYSTEM VALUE", "OVERRIDING USER VALUE", "overriding\n  user value"]
OVERRIDING_SCHEMA = json.dumps({"dialect": "postgres", "tables": {
    "g": {"columns": [{"name": "id", "type": "INT"}, {"name": "name", "type": "TEXT"}]},
    "src": {"columns": [{"name": "a", "type": "INT"}, {"name": "b", "type": "TEXT"}]}}})


def _overriding(clause):
    return f"INSERT INTO g (id, name) {clause} SELECT a, b FROM src"


@pytest.mark.parametrize("clause", OVERRIDING_CLAUSES)
def test_an_insert_overriding_the_numbering_validates_as_an_insert(clause):
    schema = q.Schema.from_json(OVERRIDING_SCHEMA)
    sql = _overriding(clause)
    assert q.validate(sql, schema)["valid"], q.validate(sql, schema)
    missing = q.validate(sql.replace("FROM src", "FROM srcx"), schema)
    assert not missing["valid"] and missing["errors"][0]["code"] == "E001", missing


@pytest.mark.xfail(strict=True, reason="waits on extract_metadata reading an INSERT kept as written (OVERRIDING) "
                                       "as the INSERT it is")
@pytest.mark.parametrize("clause", OVERRIDING_CLAUSES[:1])
def test_an_insert_overriding_the_numbering_reads_its_tables_and_columns(clause):
    meta = q.extract_metadata(_overriding(clause), "postgres")
    assert (meta["tables"], meta["columns"]) == (["g", "src"], ["a", "b"])
