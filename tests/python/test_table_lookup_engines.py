"""Which of several same-named tables a read reaches, as each engine finds it, and how the checks of what a text
reads judge it. Each engine holds `orders` in its home schema (PostgreSQL public, DuckDB and SQLite main, MariaDB's
current database) and in a schema sorting before and after it; each table's `val` holds its schema's name, so a
read tells which table the engine took. The schema names every table qualified and gives no schema_name.

Where the engine fixes the schema of a bare name (public, main), the checks judge that table alone. MariaDB reads a
bare name from the session's current database, which no schema says: the checks take every table the name may
mean, so that none that is blocked or holds PII is missed."""
import json

import pytest

import quorlane_core as q
from engines.base import EngineError

ENGINES = ["postgres", "mysql", "sqlite", "duckdb"]
DATABASE = "lookup"
HOME = {"postgres": "public", "duckdb": "main", "sqlite": "main", "mysql": DATABASE}
# Whether the engine's home schema is the same whatever the session: the checks may then rely on it.
HOME_FIXED = {"postgres": True, "duckdb": True, "sqlite": True, "mysql": False}
OTHERS = ["ana_lk", "zeta_lk"]  # one sorting before every home schema, one after


def make_schema(engine, name):
    if engine.dialect == "sqlite":
        engine.run(f"ATTACH ':memory:' AS {name}")
    elif engine.dialect == "mysql":
        engine.script(f"DROP DATABASE IF EXISTS {name}; CREATE DATABASE {name}")
    else:
        engine.script(f"CREATE SCHEMA {name}")


def world(scratch_engine, dialect, schemas, names=("orders",)):
    """Each schema's tables of the given names (created quoted, so stored as written), `val` holding where it is."""
    engine = scratch_engine(dialect, DATABASE)
    home = HOME[dialect]
    for s in schemas:
        if s != home:
            make_schema(engine, s)
    for s in schemas:
        for n in names:
            t = f"{engine.quote(s)}.{engine.quote(n)}"
            engine.script(f"CREATE TABLE {t} (id INT, val VARCHAR(40))")
            engine.run(f"INSERT INTO {t} VALUES (1, '{s}.{n}')")
    return engine


def read_by_engine(engine, name):
    """The `schema.table` the engine reads for `name`, or None where it refuses the name."""
    try:
        rows = engine.run(f"SELECT val FROM {name}")
    except EngineError:
        return None
    return rows[0][0]


def schema_of(dialect, keys, pii=None):
    cols = lambda k: [{"name": "id", "type": "INT"},
                      {"name": "val", "type": "VARCHAR(40)", "tags": ["PII"] if k == pii else []}]
    return q.Schema.from_json(json.dumps({"dialect": dialect, "tables": {k: {"columns": cols(k)} for k in keys}}))


def judged(dialect, keys, sql, table):
    """What each check says of `sql` reading `table`: blocked when it alone is blocked, PII when only it holds PII."""
    policy = json.dumps({"data_protection": {"blocked_tables": [{"table": table}]}})
    result = q.check_policy(sql, schema_of(dialect, keys), policy)
    return {
        "check_policy": not result["allowed"],
        "check_query_pii": q.check_query_pii(sql, schema_of(dialect, keys, pii=table))["accesses_pii"],
    }, [v["detail"].get("table") for v in result["violations"]]


def tables_cases():
    for d in ENGINES:
        for other in OTHERS:
            for written in ["orders", "ORDERS", "{home}.orders", f"{other}.orders"]:
                if d == "mysql" and written == "ORDERS":
                    continue  # MariaDB keeps table names as written: no table of that name
                yield pytest.param(d, other, written, id=f"{d}-{other}-{written}")


@pytest.mark.parametrize("dialect,other,written", tables_cases())
def test_checks_of_reads_judge_the_table_the_engine_reads(scratch_engine, dialect, other, written):
    home = HOME[dialect]
    written = written.format(home=home)
    engine = world(scratch_engine, dialect, [home, other])
    keys = [f"{home}.orders", f"{other}.orders"]
    reached = read_by_engine(engine, written)
    assert reached is not None
    bare = "." not in written
    for key in keys:
        # A bare name the session decides may be either table: both are judged read.
        expected = reached == key or (bare and not HOME_FIXED[dialect])
        verdicts, shown = judged(dialect, keys, f"SELECT val FROM {written}", key)
        assert verdicts == {"check_policy": expected, "check_query_pii": expected}, key
        if expected:
            # The violation names the table as the text qualifies it.
            assert [s.lower() for s in shown] == [written.lower()]
    if HOME_FIXED[dialect]:
        assert q.validate(f"SELECT val FROM {written}", schema_of(dialect, keys))["valid"]


# PostgreSQL and MariaDB (on Linux) keep `orders` and `Orders` of one schema apart: each spelling reads one of them.
CASE_KEPT = {"postgres": ["orders", "ORDERS", '"orders"', '"Orders"'],
             "mysql": ["orders", "Orders", "`orders`", "`Orders`"]}


@pytest.mark.parametrize("dialect,written", [pytest.param(d, w, id=f"{d}-{w}") for d, ws in CASE_KEPT.items() for w in ws])
def test_tables_differing_in_letter_case_are_judged_apart(scratch_engine, dialect, written):
    home = HOME[dialect]
    engine = world(scratch_engine, dialect, [home], names=("orders", "Orders"))
    keys = [f"{home}.orders", f"{home}.Orders"]
    reached = read_by_engine(engine, written)
    assert reached is not None
    for key in keys:
        expected = reached == key
        verdicts, _ = judged(dialect, keys, f"SELECT val FROM {written}", key)
        assert verdicts == {"check_policy": expected, "check_query_pii": expected}, key


# A policy may name a table as SQL writes it, quotes and all.
QUOTED_ENTRIES = {"postgres": ['"{t}"', '{home}."{t}"', '"{home}"."{t}"'],
                  "mysql": ["`{t}`", "{home}.`{t}`", "`{home}`.`{t}`"]}


@pytest.mark.parametrize("dialect,entry", [pytest.param(d, e, id=f"{d}-{e}") for d, es in QUOTED_ENTRIES.items() for e in es])
def test_a_quoted_blocked_entry_blocks_the_table_it_names(scratch_engine, dialect, entry):
    home = HOME[dialect]
    engine = world(scratch_engine, dialect, [home], names=("orders", "Orders"))
    keys = [f"{home}.orders", f"{home}.Orders"]
    for table in ("orders", "Orders"):
        blocked = entry.format(home=home, t=table)
        for written in CASE_KEPT[dialect]:
            if read_by_engine(engine, written) != f"{home}.{table}":
                continue  # another table: letter case is ignored in entries, so it may be blocked too
            verdicts, _ = judged(dialect, keys, f"SELECT val FROM {written}", blocked)
            assert verdicts["check_policy"], (blocked, written)


@pytest.mark.parametrize("dialect", ENGINES)
def test_lineage_lists_a_qualified_table_once_by_its_key(scratch_engine, dialect):
    # The home table keyed bare beside another schema's: a read of the other lists that table alone, by its key.
    home, other = HOME[dialect], OTHERS[1]
    engine = world(scratch_engine, dialect, [home, other])
    written = f"{other}.orders"
    assert read_by_engine(engine, written) == written
    lineage = q.column_lineage(f"SELECT val FROM {written}", dialect=dialect, schema=schema_of(dialect, ["orders", written]))
    assert lineage["source_tables"] == [written]


@pytest.mark.parametrize("dialect", ENGINES)
def test_a_bare_blocked_entry_blocks_every_schemas_table_of_its_name(scratch_engine, dialect):
    # An entry without a schema names the table in whichever schema a read finds it.
    home, other = HOME[dialect], OTHERS[0]
    engine = world(scratch_engine, dialect, [home, other])
    keys = [f"{home}.orders", f"{other}.orders"]
    for written in [f"{other}.orders", f"{home}.orders"]:
        assert read_by_engine(engine, written) == written
        verdicts, _ = judged(dialect, keys, f"SELECT val FROM {written}", "orders")
        assert verdicts["check_policy"], written
