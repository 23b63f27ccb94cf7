"""The Schema class and the schema functions, as Python callers use them."""
import importlib.util
import json
import os
import pathlib
import re

import pytest

import quorlane_core as q

FIXTURES = pathlib.Path(__file__).parent / "fixtures"

YAML = """\
dialect: postgres
tables:
  orders:
    description: customer orders
    columns:
      - {name: id, type: INT, nullable: false}
      - {name: customer_email, type: VARCHAR, synonyms: [email]}
      - {name: amount, type: DECIMAL}
    primary_key: [id]
  customers:
    columns: [{name: id, type: INT}, {name: name, type: TEXT}]
"""


@pytest.fixture
def schema():
    return q.Schema.from_yaml(YAML)


def test_methods(schema):
    assert repr(schema) == "Schema(tables=2, dialect=Postgres)"
    assert len(schema) == 2
    assert schema.table_names() == ["customers", "orders"]
    assert schema.column_names("orders") == ["id", "customer_email", "amount"]
    assert schema.column_names(table="customers") == ["id", "name"]
    assert schema.column_names("Orders") is None
    assert schema.column_names(" orders") is None


def test_table_names_sort_by_bytes():
    s = q.Schema.from_yaml("tables:\n  b: {columns: [{name: x, type: INT}]}\n  B: {columns: [{name: y, type: INT}]}\n"
                           "  a: {columns: [{name: z, type: INT}]}\n")
    assert s.table_names() == ["B", "a", "b"]
    assert repr(s) == "Schema(tables=3, dialect=Generic)"


def test_to_dict_is_sorted_and_to_json_keeps_field_order(schema):
    d = schema.to_dict()
    assert list(d) == sorted(d)
    assert d["dialect"] == "postgres"
    assert d["tables"]["orders"]["columns"][0] == {
        "description": None, "name": "id", "nullable": False, "statistics": None, "synonyms": [], "tags": [],
        "type": "INT"}
    text = schema.to_json()
    assert text.startswith('{\n  "version": "1",\n  "dialect": "postgres",\n  "database": null,')
    assert list(json.loads(text)) == ["version", "dialect", "database", "schema_name", "tables", "glossary"]
    again = q.Schema.from_json(text)
    assert again.to_dict() == d


def test_returned_values_are_copies(schema):
    names = schema.table_names()
    names.append("x")
    assert schema.table_names() == ["customers", "orders"]


@pytest.mark.parametrize("text, message", [
    ("", "Failed to parse YAML schema: EOF while parsing a value"),
    ("tables: {}\n", "Schema validation error: Schema must define at least one table"),
    ("x: 1\n", "Failed to parse YAML schema: missing field `tables`"),
    ("tables:\n  t: {columns: []}\n", "Schema validation error: Table 't' must have at least one column"),
    ("tables:\n  t:\n    columns: [{name: a, type: INT}]\n    primary_key: [b]\n",
     "Schema validation error: Primary key column 'b' not found in table 't'"),
    # A name given twice would silently hide the first definition.
    ("tables:\n  t: {columns: [{name: a, type: INT}]}\n  t: {columns: [{name: b, type: INT}]}\n",
     "Failed to parse YAML schema: tables: duplicate key `t` at line 3 column 3"),
    ("tables:\n  t: {columns: [{name: a, type: INT}, {name: a, type: TEXT}]}\n",
     "Schema validation error: Column 'a' is defined twice in table 't'"),
])
def test_from_yaml_errors(text, message):
    with pytest.raises(ValueError) as info:
        q.Schema.from_yaml(text)
    assert str(info.value) == message


@pytest.mark.parametrize("spelling, shown", [("Snowflake", "Snowflake"), ("PostgreSQL", "Postgres"),
                                             ("mssql", "TSQL"), ("DUCKDB", "DuckDB")])
def test_schema_files_read_the_dialect_spellings_transpile_reads(spelling, shown):
    yaml_text = f"dialect: {spelling}\ntables:\n  t:\n    columns: [{{name: a, type: INT}}]\n"
    json_text = json.dumps({"dialect": spelling, "tables": {"t": {"columns": [{"name": "a", "type": "INT"}]}}})
    for schema in (q.Schema.from_yaml(yaml_text), q.Schema.from_json(json_text),
                   q.import_ddl("CREATE TABLE t (a INT)", spelling)):
        assert repr(schema) == f"Schema(tables=1, dialect={shown})"
    assert q.transpile("SELECT 1", spelling, "postgres")["success"]


def test_bad_documents_are_value_errors_not_crashes():
    for text in ["tables: [1", "{" * 100000, "- " * 50000, "tables:\n  t: &a [*a]\n", "\x00\xff"]:
        with pytest.raises(ValueError, match="^Failed to parse YAML schema: "):
            q.Schema.from_yaml(text)
    for text in ["{", "[" * 1000000, '{"tables": 5}', "null"]:
        with pytest.raises(ValueError, match="^Failed to parse JSON schema: "):
            q.Schema.from_json(text)


def test_from_file_by_extension(tmp_path):
    (tmp_path / "schema.YML").write_text(YAML)
    (tmp_path / "s.json").write_text(q.Schema.from_yaml(YAML).to_json())
    (tmp_path / "s.txt").write_text(YAML)
    (tmp_path / "noext").write_text(YAML)
    (tmp_path / "dir.yaml").mkdir()
    for loader in (q.Schema.from_file, q.Schema.from_yaml_file):
        assert loader(str(tmp_path / "schema.YML")).table_names() == ["customers", "orders"]
        assert loader(path=str(tmp_path / "s.json")).table_names() == ["customers", "orders"]
        cases = [
            (tmp_path / "s.txt", "Unsupported schema file format: txt. Supported: .yaml, .yml, .json, .sql"),
            (tmp_path / "noext", "Unsupported schema file format: . Supported: .yaml, .yml, .json, .sql"),
            (tmp_path / "missing.yaml", "Failed to read schema file: No such file or directory (os error 2)"),
        ]
        for path, message in cases:
            with pytest.raises(ValueError) as info:
                loader(str(path))
            assert str(info.value) == message
        with pytest.raises(ValueError, match="^Failed to read schema file: "):
            loader(str(tmp_path / "dir.yaml"))


LIMIT = 64 << 20  # the most a schema file may hold


def test_schema_files_that_are_not_regular_or_too_large_are_refused_at_once(tmp_path):
    # A FIFO without a writer and a device that never ends would block or fill memory: the loads run
    # in a child, so a fault fails the test instead of hanging it.
    fifo = tmp_path / "schema.yaml"
    os.mkfifo(fifo)
    os.symlink("/dev/zero", tmp_path / "zero.json")
    script = f"""
import time, quorlane_core as q
for path in {[str(fifo), str(tmp_path / "zero.json")]!r}:
    for loader in (q.Schema.from_file, q.Schema.from_yaml_file):
        start = time.monotonic()
        try:
            loader(path)
            print("loaded", path)
        except ValueError as e:
            print(round(time.monotonic() - start, 3), e)
"""
    import subprocess
    import sys
    out = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=20,
                         env={**os.environ, "PYTHONPATH": os.pathsep.join(sys.path)}).stdout.splitlines()
    assert [line.split(" ", 1)[1] for line in out] == [
        f"Failed to read schema file: '{path}' is not a regular file"
        for path in (fifo, fifo, tmp_path / "zero.json", tmp_path / "zero.json")], out
    assert all(float(line.split(" ", 1)[0]) < 1 for line in out), out

    # The size is read from the file, and a file one byte over the bound is refused by name; one at
    # the bound is read (and here fails as the JSON it is not).
    for size, message in [(LIMIT + 1, f"Failed to read schema file: '{{}}' is larger than {LIMIT} bytes"),
                          (LIMIT, "Failed to parse JSON schema: ")]:
        path = tmp_path / f"big{size}.json"
        with open(path, "wb") as f:
            f.truncate(size)  # sparse: no disk is used
        with pytest.raises(ValueError) as info:
            q.Schema.from_file(str(path))
        assert str(info.value).startswith(message.format(path)), str(info.value)[:200]
        path.unlink()


def test_ddl_imports_through_every_entry(tmp_path):
    ddl = "CREATE TABLE s.Orders (Id INT PRIMARY KEY, Name VARCHAR(100) NOT NULL, Note TEXT);"
    (tmp_path / "s.SQL").write_text(ddl)
    # PostgreSQL stores the unquoted names folded to lower case, Snowflake to upper case; the generic dialect keeps them
    # as written.
    as_written, folded = ("Orders", ["Id", "Name", "Note"]), ("orders", ["id", "name", "note"])
    upper = ("ORDERS", ["ID", "NAME", "NOTE"])
    for schema, (name, columns) in ((q.import_ddl(ddl), as_written), (q.import_ddl(ddl=ddl, dialect="postgres"), folded),
                                    (q.Schema.from_ddl(ddl), as_written), (q.Schema.from_ddl(ddl, "Snowflake"), upper),
                                    (q.Schema.from_file(str(tmp_path / "s.SQL")), as_written),
                                    (q.Schema.from_yaml_file(str(tmp_path / "s.SQL")), as_written)):
        assert isinstance(schema, q.Schema)
        assert schema.table_names() == [name]
        assert schema.column_names(name) == columns
        table = schema.to_dict()["tables"][name]
        assert [(c["type"], c["nullable"]) for c in table["columns"]] == [
            ("INT", False), ("VARCHAR(100)", False), ("VARCHAR", True)]
        assert table["primary_key"] == columns[:1]
    assert repr(q.Schema.from_ddl(ddl, "Snowflake")) == "Schema(tables=1, dialect=Snowflake)"
    assert repr(q.import_ddl(ddl, "mssql")) == "Schema(tables=1, dialect=TSQL)"
    # An imported schema works with the other schema functions.
    assert "CREATE TABLE Orders (" in q.export_ddl(q.import_ddl(ddl))


# Tables of one name in several schemas are keyed by their qualified names, each with its schema, so
# that none replaces another, and a constraint added later finds its own; a lone table keeps its name.
@pytest.mark.parametrize("ddl, tables", [
    ("CREATE TABLE hr.salaries (id INT, amount INT); CREATE TABLE salaries (id INT, paid INT)",
     {"hr.salaries": ("hr", ["id", "amount"]), "salaries": (None, ["id", "paid"])}),
    ("CREATE TABLE hr.salaries (id INT); CREATE TABLE pay.salaries (id INT, paid INT); "
     "ALTER TABLE pay.salaries ADD PRIMARY KEY (id)",
     {"hr.salaries": ("hr", ["id"]), "pay.salaries": ("pay", ["id", "paid"])}),
    ("CREATE TABLE public.users (id INT)", {"users": ("public", ["id"])}),
])
def test_ddl_keeps_tables_of_two_schemas_apart(ddl, tables):
    schema = q.Schema.from_ddl(ddl, "postgres").to_dict()["tables"]
    assert {k: (t["schema"], [c["name"] for c in t["columns"]]) for k, t in schema.items()} == tables
    if "pay.salaries" in schema:
        assert schema["pay.salaries"]["primary_key"] == ["id"]


@pytest.mark.parametrize("call", [
    lambda ddl: q.import_ddl(ddl),
    lambda ddl: q.Schema.from_ddl(ddl),
])
@pytest.mark.parametrize("ddl, message", [
    ("CREATE VIEW v AS SELECT 1; INSERT INTO t VALUES (1)", "Failed to parse DDL: No CREATE TABLE statements found in DDL"),
    ("", "Failed to parse DDL: No CREATE TABLE statements found in DDL"),
    ("CREATE TABLE t (a INT); CREATE TABLE (", "Failed to parse DDL: sql parser error: Expected an identifier, "
                                               "found '(' at line 1, column 38"),
    ("CREATE TABLE t (a INT DEFAULT " + "(" * 1100 + "1" + ")" * 1100 + ")",
     "Failed to parse DDL: sql parser error: recursion limit exceeded"),
])
def test_ddl_that_does_not_import_is_a_value_error(call, ddl, message):
    with pytest.raises(ValueError) as info:
        call(ddl)
    assert str(info.value) == message


def test_ddl_argument_errors(tmp_path):
    with pytest.raises(ValueError, match="^unknown dialect 'snow'"):
        q.Schema.from_ddl("CREATE TABLE t (a INT)", "snow")
    with pytest.raises(TypeError, match="^argument 'dialect': "):
        q.Schema.from_ddl("CREATE TABLE t (a INT)", None)
    with pytest.raises(TypeError, match="^argument 'ddl': "):
        q.import_ddl(b"CREATE TABLE t (a INT)")
    (tmp_path / "bad.sql").write_text("CREATE TABLE")
    with pytest.raises(ValueError, match="^Failed to parse DDL: sql parser error: "):
        q.Schema.from_file(str(tmp_path / "bad.sql"))
    with pytest.raises(ValueError, match="^Failed to read schema file: "):
        q.Schema.from_file(str(tmp_path / "missing.sql"))


DDL_FIXTURES = pathlib.Path(__file__).resolve().parents[1] / "fixtures" / "ddl"

# How each engine's catalogue names a column type, and the type text the import gives it: the
# vocabulary's name with the parameters the dump wrote, enum labels and the database's own type
# names as written.
CATALOGUE_TYPES = {
    "postgres": {
        "integer": "INT", "bigint": "BIGINT", "smallint": "SMALLINT", "character varying(255)": "VARCHAR(255)",
        "character varying(200)": "VARCHAR(200)", "character varying(40)": "VARCHAR(40)", "character(12)": "CHAR(12)",
        "text": "VARCHAR", "text[]": "TEXT[]", "numeric(10,2)": "DECIMAL(10,2)", "numeric(12,4)": "DECIMAL(12,4)",
        "real": "REAL", "double precision": "DOUBLE", "boolean": "BOOLEAN", "date": "DATE",
        "timestamp with time zone": "TIMESTAMPTZ", "timestamp(3) without time zone": "TIMESTAMP(3)", "jsonb": "JSONB",
        "uuid": "UUID", "mood": "public.mood", "order_status": "public.order_status",
    },
    "mariadb": {
        "int(10) unsigned": "INT(10) UNSIGNED", "int(11)": "INT(11)", "bigint(20)": "BIGINT(20)",
        "smallint(6)": "SMALLINT(6)", "tinyint(1)": "TINYINT(1)", "varchar(255)": "VARCHAR(255)",
        "varchar(200)": "VARCHAR(200)", "varchar(40)": "VARCHAR(40)", "varchar(20)": "VARCHAR(20)",
        "char(12)": "CHAR(12)", "text": "VARCHAR", "longtext": "LONGTEXT", "mediumblob": "MEDIUMBLOB",
        "enum('happy','sad')": "ENUM('happy', 'sad')", "enum('new','Paid','shipped')": "ENUM('new', 'Paid', 'shipped')",
        "set('web','Shop','phone')": "SET('web', 'Shop', 'phone')", "decimal(10,2)": "DECIMAL(10,2)",
        "decimal(12,4)": "DECIMAL(12,4)", "float": "FLOAT", "double": "DOUBLE", "date": "DATE",
        "datetime(3)": "DATETIME(3)", "timestamp": "TIMESTAMP",
    },
    "sqlite": {
        "INTEGER": "INT", "INT": "INT", "BIGINT": "BIGINT", "SMALLINT": "SMALLINT", "VARCHAR(255)": "VARCHAR(255)",
        "VARCHAR(40)": "VARCHAR(40)", "NVARCHAR(200)": "NVARCHAR(200)", "CHAR(12)": "CHAR(12)", "TEXT": "VARCHAR",
        "REAL": "FLOAT", "NUMERIC(10, 2)": "DECIMAL(10,2)", "DECIMAL(12,4)": "DECIMAL(12,4)", "BOOLEAN": "BOOLEAN",
        "DATE": "DATE", "DATETIME": "DATETIME", "BLOB": "BLOB", "": "",
    },
}
ENGINES = {"postgres": ("postgres_dump.sql", "postgres"), "mariadb": ("mariadb_dump.sql", "mysql"),
           "sqlite": ("sqlite_schema.sql", "sqlite")}


def catalogue(engine):
    return json.loads((DDL_FIXTURES / f"{engine}_catalog.json").read_text())["tables"]


def keys_of(table):
    """Primary key and foreign keys of a to_dict() table, in the catalogue files' form."""
    fks = sorted((fk["columns"], fk["references"]["table"], fk["references"]["columns"]) for fk in table["foreign_keys"])
    return table["primary_key"], fks


# The catalogue records a numbered column's integer: a serial's, and SQLite's row id, declared INTEGER.
NUMBERED_AS = {"SERIAL": "INT", "BIGSERIAL": "BIGINT", "SMALLSERIAL": "SMALLINT"}


def catalogued(column):
    if column.get("auto_increment") and column["type"] == "BIGINT":
        return "INT"
    return NUMBERED_AS.get(column["type"], column["type"])


@pytest.mark.parametrize("engine", sorted(ENGINES))
def test_dumps_import_as_the_engine_catalogues_them(engine):
    dump, dialect = ENGINES[engine]
    tables = q.import_ddl((DDL_FIXTURES / dump).read_text(), dialect).to_dict()["tables"]
    expected = catalogue(engine)
    assert sorted(tables) == sorted(expected)
    for name, facts in expected.items():
        table = tables[name]
        assert [(c["name"], catalogued(c), c["nullable"]) for c in table["columns"]] == [
            (col, CATALOGUE_TYPES[engine][ctype], nullable) for col, ctype, nullable in facts["columns"]], name
        # SQLite numbers a table's one INTEGER key column, its 64-bit row id, and no other.
        if engine == "sqlite":
            row_id = [col for col, ctype, _ in facts["columns"] if ctype == "INTEGER" and facts["primary_key"] == [col]]
            assert [c["name"] for c in table["columns"] if c.get("auto_increment")] == row_id, name
        fks = sorted((fk["columns"], fk["table"], fk["ref_columns"]) for fk in facts["foreign_keys"])
        assert keys_of(table) == (facts["primary_key"], fks), name


def sqlite_catalogue(db):
    tables = {}
    for (name,) in db.execute("SELECT name FROM sqlite_schema WHERE type = 'table'"):
        info = db.execute(f"PRAGMA table_info('{name}')").fetchall()
        fks = {}
        for row in db.execute(f"PRAGMA foreign_key_list('{name}')"):
            fk = fks.setdefault(row[0], ([], row[2], []))
            fk[0].append(row[3])
            fk[2].append(row[4])
        tables[name] = ([(r[1], not r[3]) for r in info],
                        [r[1] for r in sorted((r for r in info if r[5]), key=lambda r: r[5])] or None,
                        sorted(list(v) for v in fks.values()))
    return tables


def test_exported_ddl_of_an_imported_sqlite_schema_runs_on_sqlite():
    import sqlite3
    schema = q.import_ddl((DDL_FIXTURES / "sqlite_schema.sql").read_text(), "sqlite")
    # SQLite reserves the sqlite_ names: it makes sqlite_sequence itself.
    statements = [s for s in q.export_ddl(schema).split("\n\n") if not s.startswith("CREATE TABLE sqlite_")]
    db = sqlite3.connect(":memory:")
    db.executescript("\n".join(statements))
    rebuilt = sqlite_catalogue(db)
    for name, facts in catalogue("sqlite").items():
        if name.startswith("sqlite_"):
            continue
        columns, pk, fks = rebuilt[name]
        assert columns == [(c, nullable) for c, _, nullable in facts["columns"]], name
        assert pk == facts["primary_key"], name
        assert fks == sorted([fk["columns"], fk["table"], fk["ref_columns"]] for fk in facts["foreign_keys"]), name


def _regenerator():
    spec = importlib.util.spec_from_file_location("regenerate", DDL_FIXTURES / "regenerate.py")
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


# What the export gives back differently, because the schema does not hold it: a text column
# comes back as an unbounded VARCHAR.
EXPORT_TYPE_CHANGES = {"postgres": {"text": "character varying"}, "mariadb": {}}


def engine_catalogue(engine_name, engine):
    regenerate = _regenerator()
    if engine_name == "postgres":
        (out,), = engine.run(regenerate.PG_CATALOG.format(schemas="current_schema()"))
        return out if isinstance(out, dict) else json.loads(out)
    (database,), = engine.run("SELECT DATABASE()")
    return regenerate.mariadb_catalog(lambda sql: [[str(c) for c in row] for row in engine.run(sql)], database)


def test_exported_ddl_of_an_imported_dump_runs_on_its_engine(postgres_engine, mysql_engine):
    # Enums, SETs, generated and identity columns, composite keys, keys added by ALTER TABLE and
    # indexes: the export rebuilds every table with its columns, types, nullability and keys.
    for engine_name, engine in (("postgres", postgres_engine), ("mariadb", mysql_engine)):
        dump, dialect = ENGINES[engine_name]
        text = (DDL_FIXTURES / dump).read_text()
        schema = q.import_ddl(text, dialect)
        changes = dict(EXPORT_TYPE_CHANGES[engine_name])
        if engine_name == "postgres":
            # The columns name the database's own enum types, which the schema names but does not hold:
            # a fresh database would refuse the table, so the export says which type instead.
            with pytest.raises(ValueError, match=r"^Cannot export DDL: column customers\.mood: the type public\.mood "
                                                 r"is one its database defines \(CREATE TYPE or an extension\), "
                                                 r"which the schema does not hold$"):
                q.export_ddl(schema)
            # Given types of its own, the rest of the dump rebuilds as it was.
            as_dict = schema.to_dict()
            for table in as_dict["tables"].values():
                for column in table["columns"]:
                    if column["type"].startswith("public."):
                        changes[column["type"][len("public."):]] = "character varying"
                        column["type"] = "VARCHAR"
            schema = q.Schema.from_json(json.dumps(as_dict))
        engine.script(q.export_ddl(schema))
        rebuilt = engine_catalogue(engine_name, engine)
        expected = catalogue(engine_name)
        assert sorted(rebuilt) == sorted(expected)
        for name, facts in expected.items():
            got = rebuilt[name]
            assert [tuple(c) for c in got["columns"]] == [
                (c, changes.get(t, t), n) for c, t, n in facts["columns"]], (engine_name, name)
            assert got["primary_key"] == facts["primary_key"], (engine_name, name)
            fks = lambda keys: sorted((k["columns"], k["table"], k["ref_columns"]) for k in keys)
            assert fks(got["foreign_keys"]) == fks(facts["foreign_keys"]), (engine_name, name)


# PostgreSQL folds an unquoted name's ASCII letters to lower case and keeps a quoted one: the import holds the names the
# engine's catalogue lists, and the export of that schema makes the same names again on a fresh database.
FOLDED_DDL = """
CREATE TABLE Accounts (AcctId INT PRIMARY KEY, "Region" TEXT, Ärende TEXT, "lower c" INT, Öl_Nr INT);
CREATE TABLE "Visits" ("Id" INT PRIMARY KEY, AcctId INT REFERENCES Accounts (AcctId), "Öl" TEXT)
"""


def test_imported_names_are_the_names_postgres_stores(postgres_engine):
    postgres_engine.script(FOLDED_DDL)
    stored = engine_catalogue("postgres", postgres_engine)
    schema = q.import_ddl(FOLDED_DDL, "postgres")

    def names(tables):
        return {name: ([c["name"] if isinstance(c, dict) else c[0] for c in t["columns"]],
                       t["primary_key"], sorted(json.dumps(fk, sort_keys=True) for fk in t["foreign_keys"]))
                for name, t in tables.items()}

    def as_catalogue(table):
        pk, fks = keys_of(table)
        return {"columns": table["columns"], "primary_key": pk,
                "foreign_keys": [{"columns": c, "table": t, "ref_columns": r} for c, t, r in fks]}

    assert names({n: as_catalogue(t) for n, t in schema.to_dict()["tables"].items()}) == names(stored)
    postgres_engine.reset()
    postgres_engine.script(q.export_ddl(schema))
    assert names(engine_catalogue("postgres", postgres_engine)) == names(stored)


def test_dump_imports_see_what_changed():
    dump = (DDL_FIXTURES / "mariadb_dump.sql").read_text()
    old = q.import_ddl(dump, "mysql")
    new = q.import_ddl(dump.replace("`carrier` varchar(40)", "`carrier` varchar(10)")
                       .replace("CONSTRAINT `shipments_order_fk` FOREIGN KEY (`order_id`) REFERENCES `orders` (`id`)",
                                "KEY `x` (`seq`)"), "mysql")
    diff = q.diff_schemas(old, new)
    assert diff["changes"] == [
        {"column": "carrier", "new_type": "VARCHAR(10)", "old_type": "VARCHAR(40)", "table": "shipments",
         "type": "column_type_changed"},
        {"columns": ["order_id"], "referenced_columns": ["id"], "referenced_table": "orders", "table": "shipments",
         "type": "foreign_key_removed"}]
    assert diff["has_breaking_changes"] is True
    back = q.diff_schemas(new, old)["changes"]
    assert {"columns": ["order_id"], "referenced_columns": ["id"], "referenced_table": "orders",
            "table": "shipments", "type": "foreign_key_added"} in back
    # The key columns of the dump are not nullable, so an identical import has no change at all.
    assert q.diff_schemas(old, q.import_ddl(dump, "mysql"))["changes"] == []


def test_column_references_are_foreign_keys_in_a_diff():
    old = q.import_ddl("CREATE TABLE c (id INTEGER PRIMARY KEY); CREATE TABLE o (id INTEGER, cid INTEGER)", "sqlite")
    new = q.import_ddl("CREATE TABLE c (id INTEGER PRIMARY KEY); "
                       "CREATE TABLE o (id INTEGER, cid INTEGER REFERENCES c (id))", "sqlite")
    assert q.diff_schemas(old, new)["changes"] == [
        {"columns": ["cid"], "referenced_columns": ["id"], "referenced_table": "c", "table": "o",
         "type": "foreign_key_added"}]


@pytest.mark.parametrize("type_text", ["INT); DROP TABLE victim; CREATE TABLE z (y INT", "INT -- hidden",
                                       "TEXT DEFAULT (pg_sleep(1))"])
def test_export_refuses_type_texts_that_are_not_types(postgres_engine, type_text):
    postgres_engine.script("CREATE TABLE victim (a INT)")
    schema = q.Schema.from_yaml("dialect: postgres\ntables:\n  t:\n    columns:\n      - name: c\n"
                                f"        type: {json.dumps(type_text)}\n")
    with pytest.raises(ValueError, match=r"^Cannot export DDL: column t\.c: the type text '.*' is not a type$"):
        q.export_ddl(schema)
    assert postgres_engine.run("SELECT count(*) FROM victim") == [(0,)]


def test_export_names_the_type_a_target_cannot_write():
    schema = q.import_ddl("CREATE TABLE t (a DOUBLE(10,2))", "mysql").to_dict()
    schema["dialect"] = "postgres"
    with pytest.raises(ValueError, match=r"^Cannot export DDL: column t\.a: the type DOUBLE\(10,2\) cannot be "
                                         r"written for postgres$"):
        q.export_ddl(q.Schema.from_json(json.dumps(schema)))


# MySQL's unsigned integers, which PostgreSQL lacks and DuckDB names its own way, are written as a type that holds
# their largest value (they were refused). The source runs on MariaDB first.
UNSIGNED_LARGEST = [("TINYINT UNSIGNED", 255), ("SMALLINT(5) UNSIGNED", 65535), ("MEDIUMINT UNSIGNED", 16777215),
                    ("INT(10) UNSIGNED", 4294967295), ("BIGINT(20) UNSIGNED", 18446744073709551615),
                    ("INT(10) UNSIGNED ZEROFILL", 4294967295)]


@pytest.mark.parametrize("target", ["postgres", "duckdb"])
def test_mysql_unsigned_integers_keep_their_values_on_export(scratch_engine, target):
    ddl = "CREATE TABLE t (" + ", ".join(f"c{i} {t}" for i, (t, _) in enumerate(UNSIGNED_LARGEST)) + ")"
    values = "INSERT INTO t VALUES (" + ", ".join(str(n) for _, n in UNSIGNED_LARGEST) + ")"
    source = scratch_engine("mysql")
    source.script(ddl)
    source.script(values)
    want = [tuple(n for _, n in UNSIGNED_LARGEST)]
    assert source.run("SELECT * FROM t") == want
    document = json.loads(q.import_ddl(ddl, "mysql").to_json())
    document["dialect"] = target
    engine = scratch_engine(target)
    engine.script(q.export_ddl(q.Schema.from_json(json.dumps(document))))
    engine.script(values)
    assert engine.run("SELECT * FROM t") == want


# A type another engine's grammar reads is one the target cannot write, not text that is no type.
@pytest.mark.parametrize("type_text", ["INT[]", "TEXT[]", "VARCHAR(3)[]"])
def test_export_names_another_grammars_type_as_one_it_cannot_write(type_text):
    schema = q.Schema.from_json(json.dumps({"dialect": "sqlite", "tables": {"t": {"columns": [
        {"name": "c", "type": type_text}]}}}))
    with pytest.raises(ValueError, match=rf"^Cannot export DDL: column t\.c: the type {re.escape(type_text)} cannot be "
                                         r"written for sqlite$"):
        q.export_ddl(schema)


# A varying character type with no length, where the engine refuses the bare type, is written as the engine's
# unbounded text; a length is kept, and so is a fixed CHAR. No engine here runs these dialects: the references are
# what they document (Oracle and Teradata need a length for VARCHAR and hold long text as CLOB, Exasol's longest
# VARCHAR is 2000000 characters, Hive, Spark and Databricks need a length for VARCHAR and have STRING).
UNSIZED_TEXT = {"oracle": "CLOB", "teradata": "CLOB", "exasol": "VARCHAR(2000000)", "hive": "STRING",
                "spark": "STRING", "databricks": "STRING"}


@pytest.mark.parametrize("dialect", sorted(UNSIZED_TEXT))
@pytest.mark.parametrize("source", ["ddl", "document"])
def test_text_with_no_length_exports_as_the_engines_unbounded_text(dialect, source):
    types = ["VARCHAR", "CHARACTER VARYING", "NVARCHAR", "TEXT", "STRING", "VARCHAR(12)", "CHAR(3)", "INT"]
    if source == "ddl":
        schema = q.Schema.from_ddl("CREATE TABLE t (" + ", ".join(f"c{i} {t}" for i, t in enumerate(types)) + ")",
                                   "generic").to_dict()
        schema["dialect"] = dialect
        schema = q.Schema.from_json(json.dumps(schema))
    else:
        schema = q.Schema.from_json(json.dumps({"dialect": dialect, "tables": {"t": {"columns": [
            {"name": f"c{i}", "type": t} for i, t in enumerate(types)]}}}))
    exported = q.export_ddl(schema)
    written = re.findall(r"^    \S+ (.+?),?$", exported, re.M)
    assert written == [UNSIZED_TEXT[dialect]] * 5 + ["VARCHAR(12)", "CHAR(3)", "INT"], exported
    q.Schema.from_ddl(exported, dialect)


# A foreign key that names no columns refers to its table's primary key: the export names that key, so that every
# engine (MariaDB needs the list) takes it, and never writes an empty list.
@pytest.mark.parametrize("dialect", ["postgres", "mysql", "sqlite", "duckdb"])
def test_a_reference_to_a_primary_key_exports_with_its_columns(scratch_engine, dialect):
    schema = q.Schema.from_ddl("CREATE TABLE c (id INT PRIMARY KEY, k INT); "
                               "CREATE TABLE o (cust INT, FOREIGN KEY (cust) REFERENCES c)", dialect)
    assert schema.to_dict()["tables"]["o"]["foreign_keys"][0]["references"] == {"table": "c", "columns": []}
    exported = q.export_ddl(schema)
    assert "REFERENCES c(id)" in exported and "()" not in exported, exported
    scratch_engine(dialect, "schema_reference").script(exported)


# Each engine's column types, written from the names each documents (built-ins, aliases, sized forms). A schema read
# from one engine and set to another's dialect exports each type as a type of that engine or refuses it by name.
ENGINE_TYPES = {
    "postgres": ["SMALLINT", "INTEGER", "BIGINT", "NUMERIC(10,2)", "REAL", "DOUBLE PRECISION", "SMALLSERIAL", "SERIAL",
                 "BIGSERIAL", "MONEY", "VARCHAR(10)", "VARCHAR", "CHAR(3)", "CHAR", "TEXT", "BYTEA", "TIMESTAMP",
                 "TIMESTAMPTZ", "DATE", "TIME", "TIMETZ", "INTERVAL", "BOOLEAN", "POINT", "INET", "CIDR", "MACADDR",
                 "BIT(3)", "VARBIT(5)", "TSVECTOR", "UUID", "XML", "JSON", "JSONB", "INT[]", "INT4RANGE", "OID", "NAME",
                 "TIMESTAMP WITH TIME ZONE", "TIMESTAMP WITHOUT TIME ZONE", "TIME WITH TIME ZONE", "TIME(3)",
                 "BIT VARYING(5)", "NUMERIC(50,2)", "FLOAT", "FLOAT(10)"],
    "mysql": ["TINYINT", "SMALLINT", "MEDIUMINT", "INT", "BIGINT", "INT UNSIGNED", "DECIMAL(10,2)", "FLOAT", "DOUBLE",
              "FLOAT(7,3)", "DOUBLE PRECISION", "REAL", "BIT(3)", "BOOLEAN", "DATE", "DATETIME", "TIMESTAMP", "TIME",
              "YEAR", "CHAR(3)", "VARCHAR(10)", "NCHAR(3)", "NVARCHAR(4)", "BINARY(4)", "VARBINARY(10)", "TINYBLOB",
              "BLOB", "MEDIUMBLOB", "LONGBLOB", "TINYTEXT", "TEXT", "MEDIUMTEXT", "LONGTEXT", "ENUM('a','b')",
              "SET('a','b')", "JSON", "GEOMETRY", "POINT", "SERIAL", "INT1", "INT3", "MIDDLEINT", "LONG", "FIXED(5,2)",
              "DEC(5,2)", "DOUBLE(10,2)", "DECIMAL(10,2) UNSIGNED", "DECIMAL(65,30)", "BIGINT(20)", "TINYINT(1)"],
    "duckdb": ["BOOLEAN", "TINYINT", "SMALLINT", "INTEGER", "BIGINT", "HUGEINT", "UTINYINT", "USMALLINT", "UINTEGER",
               "UBIGINT", "UHUGEINT", "FLOAT", "DOUBLE", "DECIMAL(10,2)", "VARCHAR", "VARCHAR(10)", "BLOB", "DATE",
               "TIME", "TIMETZ", "TIMESTAMP", "TIMESTAMPTZ", "TIMESTAMP_S", "TIMESTAMP_MS", "TIMESTAMP_NS", "INTERVAL",
               "UUID", "JSON", "BIT", "INT[]", "STRUCT(a INT)", "MAP(INT, INT)", "VARINT", "INT1", "INT2", "INT4",
               "INT8", "FLOAT4", "FLOAT8", "BYTEA", "STRING", "BPCHAR", "LONG", "SIGNED", "SHORT", "INT128", "UINT64"],
    "sqlite": ["INTEGER", "REAL", "TEXT", "BLOB", "NUMERIC", "ANY"],
}
ENGINE_DIALECTS = ["postgres", "mysql", "sqlite", "duckdb"]


def _retargeted(sql, source, target):
    schema = q.Schema.from_ddl(sql, source).to_dict()
    schema["dialect"] = target
    return q.Schema.from_json(json.dumps(schema))


@pytest.mark.parametrize("source", ENGINE_DIALECTS)
@pytest.mark.parametrize("target", ENGINE_DIALECTS)
def test_every_engine_type_exports_as_a_type_the_target_runs_or_is_refused_by_name(scratch_engine, source, target):
    db = scratch_engine(target, "schema_types")
    wrong = []
    for t in ENGINE_TYPES[source]:
        try:
            exported = q.export_ddl(_retargeted(f"CREATE TABLE p (c {t})", source, target))
        except Exception as e:  # noqa: BLE001 - a refusal must name the column and say what it is
            if "column p.c" not in str(e):
                wrong.append((t, str(e)))
            continue
        db.script("DROP TABLE IF EXISTS p")
        if target == "duckdb":  # the sequence a numbered column draws from
            db.script("DROP SEQUENCE IF EXISTS p_c_seq")
        try:
            db.script(exported)
        except Exception as e:  # noqa: BLE001
            wrong.append((t, exported, str(e)[:120]))
    assert wrong == []


# SQLite takes what a column stores from the text of its declared type: each of its documented type names, read from
# a DDL and exported, stores a text, a number and a blob as the DDL's own table does.
SQLITE_DECLARED_TYPES = ["INT", "INTEGER", "TINYINT", "SMALLINT", "MEDIUMINT", "BIGINT", "INT2", "INT8", "CHARACTER(20)",
                         "VARCHAR(255)", "NCHAR(55)", "NVARCHAR(100)", "TEXT", "CLOB", "BLOB", "", "REAL", "DOUBLE",
                         "DOUBLE PRECISION", "FLOAT", "NUMERIC", "DECIMAL(10,5)", "BOOLEAN", "DATE", "DATETIME",
                         "BINARY", "VARBINARY(4)", "BYTEA", "JSON", "UUID", "TIMESTAMP", "STRING"]


def test_a_sqlite_column_stores_as_its_declared_type_after_export(sqlite_engine):
    def stored(ddl):
        sqlite_engine.script("DROP TABLE IF EXISTS p")
        sqlite_engine.script(ddl)
        sqlite_engine.script("INSERT INTO p VALUES ('012'), ('1.5'), (x'41'), (7)")
        return sqlite_engine.run("SELECT typeof(c), quote(c) FROM p")

    wrong = {}
    for t in SQLITE_DECLARED_TYPES:
        ddl = f"CREATE TABLE p (c {t})"
        exported = q.export_ddl(q.import_ddl(ddl, "sqlite"))
        if stored(exported) != stored(ddl):
            wrong[t] = exported
    assert wrong == {}


# A type another engine names is written as the smallest of the target's types that holds its every value: the
# source's extremes go in and come back unchanged.
HELD_VALUES = [
    ("duckdb", "HUGEINT", "postgres", "170141183460469231731687303715884105727"),
    ("duckdb", "HUGEINT", "postgres", "-170141183460469231731687303715884105728"),
    ("duckdb", "HUGEINT", "mysql", "-170141183460469231731687303715884105728"),
    ("duckdb", "UHUGEINT", "postgres", "340282366920938463463374607431768211455"),
    ("duckdb", "UBIGINT", "postgres", "18446744073709551615"),
    ("duckdb", "UBIGINT", "mysql", "18446744073709551615"),
    ("duckdb", "UINTEGER", "postgres", "4294967295"),
    ("duckdb", "UINTEGER", "mysql", "4294967295"),
    ("duckdb", "USMALLINT", "postgres", "65535"),
    ("duckdb", "UTINYINT", "postgres", "255"),
    ("duckdb", "UTINYINT", "mysql", "255"),
    ("duckdb", "UINT64", "postgres", "18446744073709551615"),
    ("duckdb", "INT128", "mysql", "170141183460469231731687303715884105727"),
    ("duckdb", "TIMESTAMP_MS", "postgres", "'2024-01-02 03:04:05.678'"),
    ("duckdb", "TIMESTAMP_S", "postgres", "'2024-01-02 03:04:05'"),
    ("mysql", "MEDIUMINT", "duckdb", "-8388608"),
    ("mysql", "INT3", "postgres", "8388607"),
    ("mysql", "INT1", "postgres", "-128"),
    ("mysql", "LONGTEXT", "duckdb", "repeat('x', 70000)"),
    ("mysql", "MEDIUMBLOB", "duckdb", "'a b'"),
    ("mysql", "VARBINARY(10)", "duckdb", "'a b'"),
]


@pytest.mark.parametrize("source, type_, target, value", HELD_VALUES)
def test_a_foreign_type_exports_as_one_holding_its_values(scratch_engine, source, type_, target, value):
    db = scratch_engine(source, "schema_held_source")
    db.script(f"CREATE TABLE p (c {type_})")
    db.script(f"INSERT INTO p VALUES ({value})")
    want = db.run("SELECT CAST(c AS VARCHAR) FROM p" if source == "duckdb" else "SELECT CAST(c AS CHAR) FROM p")
    out = scratch_engine(target, "schema_held_target")
    out.script(q.export_ddl(_retargeted(f"CREATE TABLE p (c {type_})", source, target)))
    out.script("INSERT INTO p VALUES (" + ", ".join(f"'{v}'" for (v,) in want) + ")")
    got = out.run({"postgres": "SELECT c::text FROM p", "mysql": "SELECT CAST(c AS CHAR) FROM p",
                   "duckdb": "SELECT CAST(c AS VARCHAR) FROM p"}[target])
    if target == "postgres" and type_.startswith("TIMESTAMP"):
        got = [(g.replace("T", " "),) for (g,) in got]
    assert got == want


# Another engine's type names are spelt from one table, the transpiler's own: every name its rows give an engine here,
# exported in a schema of that engine and transpiled from PostgreSQL in a CREATE TABLE for it, is refused by both or
# gives a column of the same type on the engine (as its catalogue records it; SQLite records the text, and stores by
# the affinity the text gives). The names come from the table itself; a wrapper's row (ClickHouse's Nullable) is
# no type on its own.
SRC = pathlib.Path(__file__).resolve().parents[2] / "src"
_ROW_DIALECTS = {"PostgreSQL": "postgres", "MySQL": "mysql", "SQLite": "sqlite", "DuckDB": "duckdb"}


def _type_row_names():
    text = (SRC / "sql" / "dialects" / "generator_custom_types.cpp").read_text()
    names = {d: set() for d in _ROW_DIALECTS.values()}
    rows = re.findall(r'\{Match::\w+, \{([^}]*)\},\s*(\w+)\((?:"[^"]*"(?:,\s*"[^"]*")*)?\),\s*(\{[^}]*\}|[\w:]+\(\)|\w+)',
                      text)
    for row_names, spelling, dialects in rows:
        if spelling == "inner":
            continue
        targets = list(_ROW_DIALECTS.values()) if "others" in dialects else [
            _ROW_DIALECTS[d] for d in re.findall(r"D::(\w+)", dialects) if d in _ROW_DIALECTS]
        for n in re.findall(r'"([A-Z][A-Z0-9_]*)"', row_names):
            for t in targets:
                names[t].add(n)
    return names


TYPE_ROW_NAMES = _type_row_names()
# Types a column of a fresh database lacks though a statement may name them: an extension's types, and the serials,
# whose sequence the export's column text does not make (a transpiled CREATE TABLE makes one).
COLUMN_ONLY_REFUSALS = set(re.findall(r'\{TypeFamily::(\w+), "(\w+)"', re.search(
    r"kColumnOnlyRefusals\[\] = \{(.*?)\};", (SRC / "engine" / "schema" / "tools.cpp").read_text(), re.S).group(1)))
_FAMILY = {"postgres": "Postgres", "mysql": "MySql", "sqlite": "Sqlite", "duckdb": "DuckDb"}
_CATALOGUE_TYPE = {
    "postgres": "SELECT format_type(atttypid, atttypmod) FROM pg_attribute WHERE attrelid = 'p'::regclass "
                "AND attname = 'c'",
    "mysql": "SELECT COLUMN_TYPE FROM information_schema.columns WHERE table_schema = DATABASE() AND table_name = 'p'",
    "duckdb": "SELECT data_type FROM information_schema.columns WHERE table_name = 'p'",
}
# The transpiler writes these from a type kind of its own, not from the table, and the text it writes is refused by
# the engine (a cast's words or a type MySQL lacks), or holds fewer values than the export's.
_KIND_WRITTEN = {("mysql", "TIMETZ"), ("mysql", "VARBIT"), ("mysql", "DATETIMEOFFSET"),
                 ("duckdb", "VARBIT"), ("sqlite", "DATETIMEOFFSET")}


# The target's own type: a schema of that engine means the engine's type, which PostgreSQL text does not name (MySQL's
# DATETIME holds whole seconds; SQLite's STRING has numeric affinity). The export keeps it as written.
_TARGETS_OWN = {("mysql", "DATETIME"), ("sqlite", "STRING")}
# Names the target reads as a type of its own, which PostgreSQL's name of the same spelling is not: MySQL's SERIAL is
# an unsigned BIGINT, PostgreSQL's a numbered INT. The document's is compared with the target's own reading.
_READ_AS_THE_TARGETS = {("mysql", "SERIAL")}


def _sqlite_affinity(declared):
    t = declared.upper()
    if "INT" in t:
        return "INTEGER"
    if any(w in t for w in ("CHAR", "CLOB", "TEXT")):
        return "TEXT"
    if "BLOB" in t or not t:
        return "BLOB"
    if any(w in t for w in ("REAL", "FLOA", "DOUB")):
        return "REAL"
    return "NUMERIC"


# The names the schema's own type reader has a kind for are written by the export's kind rows, not the table; those
# some engines give by their bits are another engine's.
_READ_AS_KINDS = {n.upper() for n in re.findall(r'X\(\w+, "([^"]+)"', (SRC / "engine" / "gsp" / "ast.hpp").read_text())} - {
    "INT16", "INT32", "INT64", "INT128", "INT256", "UINT8", "UINT16", "UINT32", "UINT64", "UINT128", "UINT256", "FLOAT32",
    "FLOAT64", "ARRAY"}


def test_the_type_table_gives_every_engine_rows():
    assert all(len(TYPE_ROW_NAMES[d]) > 10 for d in ENGINE_DIALECTS), TYPE_ROW_NAMES
    assert "NULLABLE" not in TYPE_ROW_NAMES["postgres"] and "HUGEINT" in TYPE_ROW_NAMES["sqlite"]
    assert ("Postgres", "GEOMETRY") in COLUMN_ONLY_REFUSALS
    assert "SIGNED" in _READ_AS_KINDS and "INT128" not in _READ_AS_KINDS


def _type_row_cases():
    for target in ENGINE_DIALECTS:
        for name in sorted(TYPE_ROW_NAMES[target] - _READ_AS_KINDS):
            marks = [pytest.mark.xfail(strict=True, reason="issue 94: the transpiler writes this type from its kind")] \
                if (target, name) in _KIND_WRITTEN else []
            yield pytest.param(target, name, marks=marks, id=f"{target}-{name}")


@pytest.mark.parametrize("target,name", list(_type_row_cases()))
def test_export_and_transpile_write_each_type_row_as_one_type_the_engine_runs(scratch_engine, target, name):
    document = {"dialect": target, "tables": {"p": {"columns": [{"name": "c", "type": name}]}}}
    try:
        exported = re.search(r"^    c (.*)$", q.export_ddl(q.Schema.from_json(json.dumps(document))), re.M).group(1)
    except ValueError as e:
        assert "column p.c" in str(e)
        exported = None
    source = target if (target, name) in _READ_AS_THE_TARGETS else "postgres"
    result = q.transpile(f"CREATE TABLE p (c {name})", source, target)
    transpiled = re.fullmatch(r"CREATE TABLE p \(c (.*)\)", result["transpiled_sql"][0]).group(1) \
        if result["success"] else None
    if (_FAMILY[target], name) in COLUMN_ONLY_REFUSALS:
        assert exported is None
        return
    if (target, name) in _TARGETS_OWN:
        assert exported == name
        return
    assert (exported is None) == (transpiled is None), (exported, transpiled)
    if exported is None:
        return
    db = scratch_engine(target, "schema_type_rows")

    def stored(text):
        db.script("DROP TABLE IF EXISTS p")
        db.script(f"CREATE TABLE p (c {text})")
        return _sqlite_affinity(text) if target == "sqlite" else db.run(_CATALOGUE_TYPE[target])

    assert stored(exported) == stored(transpiled), (exported, transpiled)


# A serial's numbers come from a sequence the column text does not make; SQLite numbers the rows of a table's one
# INTEGER key column by itself, so there alone a serial is written, as INTEGER.
@pytest.mark.parametrize("type_,key,numbered", [
    ("SERIAL", ["c"], True),
    ("BIGSERIAL", ["c"], True),
    ("SMALLSERIAL", None, False),
    ("SERIAL", ["c", "v"], False),
])
def test_a_serial_exports_to_sqlite_only_where_sqlite_numbers_it(sqlite_engine, type_, key, numbered):
    table = {"columns": [{"name": "c", "type": type_}, {"name": "v", "type": "INT"}]}
    if key:
        table["primary_key"] = key
    schema = q.Schema.from_json(json.dumps({"dialect": "sqlite", "tables": {"p": table}}))
    if not numbered:
        with pytest.raises(ValueError, match=rf"column p\.c: the type {type_} cannot be written for sqlite"):
            q.export_ddl(schema)
        return
    sqlite_engine.script("DROP TABLE IF EXISTS p")
    sqlite_engine.script(q.export_ddl(schema))
    sqlite_engine.script("INSERT INTO p (v) VALUES (7)")
    assert sqlite_engine.run("SELECT c, v FROM p") == [(1, 7)]


# A PostgreSQL serial read from DDL keeps its type, so that its re-export numbers the rows again; the diff calls it the
# integer the catalogue records.
@pytest.mark.parametrize("type_,integer", [("SERIAL", "INT"), ("bigserial", "BIGINT"), ("SMALLSERIAL", "SMALLINT")])
def test_a_serial_read_from_ddl_numbers_the_rows_after_export(postgres_engine, type_, integer):
    schema = q.import_ddl(f"CREATE TABLE p (c {type_}, v INT)", "postgres")
    postgres_engine.script(q.export_ddl(schema))
    postgres_engine.script("INSERT INTO p (v) VALUES (7), (8)")
    assert postgres_engine.run("SELECT c, v FROM p ORDER BY v") == [(1, 7), (2, 8)]
    assert q.diff_schemas(schema, q.import_ddl(f"CREATE TABLE p (c {integer}, v INT)", "postgres"))["changes"] == []


# Each auto-numbered type of its own engine, read from DDL or a document, exports as a column the engine numbers:
# serial4 was written as a name SQLite numbers not, MySQL's SERIAL was read as a bare BIGINT UNSIGNED (inserts stored
# NULL ids), and BIGSERIAL into MySQL was refused, where the transpiler writes MySQL's SERIAL.
SERIALS_BY_ENGINE = [
    ("postgres", "postgres", "serial4"), ("postgres", "postgres", "SERIAL8"), ("postgres", "postgres", "serial2"),
    ("mysql", "mysql", "SERIAL"), ("mysql", "mysql", "BIGSERIAL"), ("mysql", "mysql", "SMALLSERIAL"),
    ("sqlite", "sqlite", "SERIAL4"), ("sqlite", "sqlite", "serial8"),
]


@pytest.mark.parametrize("dialect,engine_name,type_", SERIALS_BY_ENGINE)
@pytest.mark.parametrize("read", ["ddl", "json"])
def test_an_auto_numbered_type_exports_as_a_column_its_engine_numbers(scratch_engine, dialect, engine_name, type_,
                                                                       read):
    if read == "ddl":
        schema = q.import_ddl(f"CREATE TABLE p (c {type_} PRIMARY KEY, v INT)", dialect)
    else:
        table = {"columns": [{"name": "c", "type": type_, "nullable": False}, {"name": "v", "type": "INT"}],
                 "primary_key": ["c"]}
        schema = q.Schema.from_json(json.dumps({"dialect": dialect, "tables": {"p": table}}))
    engine = scratch_engine(engine_name)
    engine.script(q.export_ddl(schema))
    engine.script("INSERT INTO p (v) VALUES (7); INSERT INTO p (v) VALUES (8)")
    assert engine.run("SELECT c, v FROM p ORDER BY v") == [(1, 7), (2, 8)]


# A column the engine numbers by an identity, AUTO_INCREMENT or a sequence's default is read as its dialect's serial
# of that width, which re-exports the numbering, where the export wrote a bare integer and inserts stored NULL or were
# refused; the diff calls it the NOT NULL integer it is. (MySQL names a serial only for its unsigned BIGINT.)
NUMBERED_COLUMNS = [
    ("postgres", "INT GENERATED ALWAYS AS IDENTITY", "INT NOT NULL"),
    ("postgres", "bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY", "BIGINT PRIMARY KEY"),
    ("postgres", "smallint GENERATED BY DEFAULT AS IDENTITY (START WITH 1)", "SMALLINT NOT NULL"),
    ("postgres", "integer NOT NULL DEFAULT nextval('p_c_seq'::regclass)", "INT NOT NULL"),
    ("postgres", "int8 DEFAULT nextval('p_c_seq')", "BIGINT NOT NULL"),
    ("mysql", "BIGINT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY", "BIGINT UNSIGNED PRIMARY KEY"),
]


@pytest.mark.parametrize("dialect,column,integer", NUMBERED_COLUMNS)
def test_a_numbered_column_read_from_ddl_numbers_the_rows_after_export(scratch_engine, dialect, column, integer):
    schema = q.import_ddl(f"CREATE TABLE p (c {column}, v INT)", dialect)
    engine = scratch_engine(dialect)
    engine.script(q.export_ddl(schema))
    engine.script("INSERT INTO p (v) VALUES (7); INSERT INTO p (v) VALUES (8)")
    assert engine.run("SELECT c, v FROM p ORDER BY v") == [(1, 7), (2, 8)]
    assert q.diff_schemas(schema, q.import_ddl(f"CREATE TABLE p (c {integer}, v INT)", dialect))["changes"] == []


# A column numbered by AUTO_INCREMENT, a sequence's default or SQLite's AUTOINCREMENT whose integer names no serial
# keeps its numbering as `auto_increment`, through the document too, where the export wrote a bare NOT NULL integer and
# inserts were refused. MySQL numbers only the first column of a key, so a column leading none gains a key of its own;
# DuckDB draws the numbers from a sequence the export makes for the table.
NUMBERED_WITHOUT_SERIAL = [
    ("mysql", "c INT NOT NULL AUTO_INCREMENT PRIMARY KEY, v INT"),
    ("mysql", "c INT UNSIGNED AUTO_INCREMENT UNIQUE, v INT"),
    ("mysql", "v INT, c SMALLINT AUTO_INCREMENT, PRIMARY KEY (v, c)"),
    ("duckdb", "c INTEGER DEFAULT nextval('seq1') PRIMARY KEY, v INT"),
    ("duckdb", "c BIGINT DEFAULT nextval('seq1'), v INT"),
    ("sqlite", "c INTEGER PRIMARY KEY AUTOINCREMENT, v INT"),
]


@pytest.mark.parametrize("dialect,columns", NUMBERED_WITHOUT_SERIAL)
@pytest.mark.parametrize("read", ["ddl", "json"])
def test_a_numbered_column_without_a_serial_name_keeps_its_numbering(scratch_engine, dialect, columns, read):
    engine = scratch_engine(dialect)
    if dialect == "duckdb":
        engine.script("CREATE SEQUENCE seq1")
    schema = q.import_ddl(f"CREATE TABLE p ({columns})", dialect)
    if read == "json":
        schema = q.Schema.from_json(schema.to_json())
    engine.script("DROP TABLE IF EXISTS p")
    engine.script(q.export_ddl(schema))
    engine.script("INSERT INTO p (v) VALUES (7); INSERT INTO p (v) VALUES (8)")
    assert engine.run("SELECT c, v FROM p ORDER BY v") == [(1, 7), (2, 8)]


# A document may mark any integer numbered; the export writes each engine's numbering, and refuses what the engine
# cannot number rather than write a column that stores NULL or text the engine refuses.
@pytest.mark.parametrize("dialect,type_,key,refusal", [
    ("postgres", "SMALLINT", None, None),
    ("postgres", "BIGINT", ["c"], None),
    ("mysql", "BIGINT", None, None),
    ("duckdb", "INT", ["c"], None),
    ("sqlite", "BIGINT", ["c"], None),
    ("sqlite", "INT", ["c", "v"], "does only for the one column of a table's primary key"),
    ("sqlite", "INT", None, "does only for the one column of a table's primary key"),
    ("postgres", "TEXT", None, "does only for an integer"),
    ("mysql", "DECIMAL(10, 2)", None, "does only for an integer"),
])
def test_a_column_marked_numbered_exports_as_its_engine_numbers_it(scratch_engine, dialect, type_, key, refusal):
    table = {"columns": [{"name": "c", "type": type_, "nullable": False, "auto_increment": True},
                         {"name": "v", "type": "INT"}]}
    if key:
        table["primary_key"] = key
    schema = q.Schema.from_json(json.dumps({"dialect": dialect, "tables": {"p": table}}))
    if refusal:
        with pytest.raises(ValueError, match=rf"column p\.c is numbered, which {dialect} {refusal}"):
            q.export_ddl(schema)
        return
    engine = scratch_engine(dialect)
    engine.script(q.export_ddl(schema))
    engine.script("INSERT INTO p (v) VALUES (7); INSERT INTO p (v) VALUES (8)")
    assert engine.run("SELECT c, v FROM p ORDER BY v") == [(1, 7), (2, 8)]


def test_numbering_is_written_to_a_document_only_where_set():
    schema = q.import_ddl("CREATE TABLE p (c INT AUTO_INCREMENT PRIMARY KEY, v INT)", "mysql")
    first, second = schema.to_dict()["tables"]["p"]["columns"]
    assert first["auto_increment"] is True and "auto_increment" not in second
    assert "auto_increment" not in json.dumps(q.import_ddl("CREATE TABLE p (c SERIAL, v INT)", "postgres").to_dict())


@pytest.mark.xfail(strict=True, reason="issue 94: the DDL import's parser reads no type of several words")
@pytest.mark.parametrize("spelling", ["UNSIGNED BIG INT", "VARYING CHARACTER(20)"])
def test_a_sqlite_type_of_several_words_is_imported_as_written(spelling):
    schema = q.import_ddl(f"CREATE TABLE p (c {spelling}, v INT)", "sqlite")
    assert schema.to_dict()["tables"]["p"]["columns"][0]["type"] == spelling


# MySQL's SERIAL is read as the numbered unsigned BIGINT it is: under its name, a document read for another engine
# held PostgreSQL's 32-bit serial.
def test_mysql_serial_read_from_ddl_is_the_unsigned_bigint_the_catalogue_records():
    schema = q.import_ddl("CREATE TABLE p (c SERIAL, v INT)", "mysql")
    column = schema.to_dict()["tables"]["p"]["columns"][0]
    assert (column["type"], column["auto_increment"]) == ("BIGINT UNSIGNED", True)
    plain = q.import_ddl("CREATE TABLE p (c BIGINT UNSIGNED NOT NULL, v INT)", "mysql")
    assert q.diff_schemas(schema, plain)["changes"] == []


# A foreign key the engines refuse in CREATE TABLE is refused on import, naming the key and what is wrong with it,
# where it was kept and exported as DDL no engine runs. SQLite checks a key only when rows are written, so it is not
# asked here; a key to a table outside the DDL is taken on trust.
MALFORMED_FOREIGN_KEYS = [
    ("CREATE TABLE c (id INT PRIMARY KEY); CREATE TABLE o (a INT, b INT, FOREIGN KEY (a, b) REFERENCES c(id))",
     "names 2 columns and refers to 1"),
    ("CREATE TABLE c (id INT PRIMARY KEY); CREATE TABLE o (a INT, FOREIGN KEY (zz) REFERENCES c(id))",
     "names zz, which is no column of o"),
    ("CREATE TABLE c (id INT PRIMARY KEY); CREATE TABLE o (a INT, FOREIGN KEY (a) REFERENCES c(nope))",
     "refers to nope, which is no column of c"),
    ("CREATE TABLE c (id INT, k INT, PRIMARY KEY (id, k)); CREATE TABLE o (a INT, FOREIGN KEY (a) REFERENCES c)",
     "refers to the primary key of c, which has 2 columns"),
]
WELL_FORMED_FOREIGN_KEYS = [
    "CREATE TABLE c (id INT PRIMARY KEY); CREATE TABLE o (a INT REFERENCES c)",
    "CREATE TABLE c (id INT, k INT, PRIMARY KEY (id, k)); CREATE TABLE o (a INT, b INT, FOREIGN KEY (a, b) REFERENCES c)",
    "CREATE TABLE o (id INT PRIMARY KEY, up INT, FOREIGN KEY (up) REFERENCES o(id))",
]


@pytest.mark.parametrize("dialect", ["postgres", "mysql", "duckdb"])
def test_a_foreign_key_the_engine_refuses_is_refused_on_import(scratch_engine, dialect):
    db = scratch_engine(dialect, "schema_foreign_keys")
    for ddl, why in MALFORMED_FOREIGN_KEYS:
        db.script("DROP TABLE IF EXISTS o; DROP TABLE IF EXISTS c")
        with pytest.raises(Exception):
            db.script(ddl)
        with pytest.raises(ValueError, match=r"table o: the foreign key \(.*\) REFERENCES c.* " + re.escape(why) + "$"):
            q.import_ddl(ddl, dialect)
    # MariaDB needs the referred columns listed, which the export writes.
    for ddl in WELL_FORMED_FOREIGN_KEYS:
        db.script("DROP TABLE IF EXISTS o; DROP TABLE IF EXISTS c")
        db.script(q.export_ddl(q.import_ddl(ddl, dialect)))


def test_schema_is_usable_from_threads(schema):
    import threading
    out = []
    threads = [threading.Thread(target=lambda: out.append(q.diff_schemas(schema, schema)["changes"]))
               for _ in range(8)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert out == [[]] * 8


def test_diff_schemas_reports_breaking_changes(schema):
    new = q.Schema.from_yaml(YAML.replace("      - {name: amount, type: DECIMAL}\n", "").replace("TEXT", "VARCHAR(10)"))
    diff = q.diff_schemas(schema, new)
    assert diff["has_breaking_changes"] is True
    assert diff["summary"] == "2 changes (2 breaking)"
    assert {"column": "amount", "table": "orders", "type": "column_removed"} in diff["changes"]
    assert {"column": "name", "new_type": "VARCHAR(10)", "old_type": "TEXT", "table": "customers",
            "type": "column_type_changed"} in diff["changes"]
    assert q.diff_schemas(schema, schema)["has_breaking_changes"] is False


def test_export_ddl(schema):
    ddl = q.export_ddl(schema)
    assert "CREATE TABLE orders (\n    id INT NOT NULL,\n    customer_email VARCHAR,\n    amount DECIMAL,\n" \
           "    PRIMARY KEY (id)\n);" in ddl
    assert ddl.index("CREATE TABLE customers") < ddl.index("CREATE TABLE orders")


EXPORTED = """\
tables:
  accounts:
    columns: [{name: id, type: INT, nullable: false}, {name: manager, type: INT}]
    primary_key: [id]
    foreign_keys: [{columns: [manager], references: {table: Employee Directory, columns: [id]}}]
  Employee Directory:
    columns: [{name: id, type: INT, nullable: false}, {name: order, type: INT}, {name: Full Name, type: TEXT}]
    primary_key: [id]
    foreign_keys: [{columns: [order], references: {table: order, columns: [key]}}]
  order:
    columns: [{name: key, type: INT, nullable: false}, {name: account, type: INT}]
    primary_key: [key]
    foreign_keys: [{columns: [account], references: {table: accounts, columns: [id]}}]
"""


def test_export_ddl_runs_on_postgres(postgres_engine):
    # Foreign keys to tables later in byte order, a cycle of them, and names that need quotes.
    postgres_engine.script(q.export_ddl(q.Schema.from_yaml(EXPORTED)))
    rows = postgres_engine.run(
        "SELECT table_name, column_name FROM information_schema.columns WHERE table_schema = current_schema() "
        "ORDER BY table_name COLLATE \"C\", ordinal_position")
    assert rows == [("Employee Directory", "id"), ("Employee Directory", "order"), ("Employee Directory", "Full Name"),
                    ("accounts", "id"), ("accounts", "manager"), ("order", "key"), ("order", "account")]
    keys = postgres_engine.run(
        "SELECT tc.table_name, tc.constraint_type FROM information_schema.table_constraints tc "
        "WHERE tc.table_schema = current_schema() AND tc.constraint_type IN ('PRIMARY KEY', 'FOREIGN KEY') "
        "ORDER BY tc.table_name COLLATE \"C\", 2")
    assert keys == [("Employee Directory", "FOREIGN KEY"), ("Employee Directory", "PRIMARY KEY"),
                    ("accounts", "FOREIGN KEY"), ("accounts", "PRIMARY KEY"),
                    ("order", "FOREIGN KEY"), ("order", "PRIMARY KEY")]


def test_diff_schemas_reports_keys_and_widening(schema):
    new = q.Schema.from_yaml(YAML.replace("    primary_key: [id]\n", "").replace("VARCHAR", "VARCHAR(20)"))
    wider = q.Schema.from_yaml(YAML.replace("VARCHAR", "VARCHAR(40)"))
    diff = q.diff_schemas(q.Schema.from_yaml(YAML.replace("VARCHAR", "VARCHAR(20)")), new)
    assert diff["changes"] == [{"columns": ["id"], "table": "orders", "type": "primary_key_removed"}]
    assert diff["summary"] == "1 changes (1 breaking)"
    widened = q.diff_schemas(new, wider)
    assert widened["has_breaking_changes"] is False
    assert {"column": "customer_email", "new_type": "VARCHAR(40)", "old_type": "VARCHAR(20)", "table": "orders",
            "type": "column_type_changed"} in widened["changes"]


@pytest.mark.parametrize("db_type, expected", [("PostgreSQL", "postgres"), ("MYSQL", "mysql"),
                                               ("snowflake", "snowflake"), ("bigquery", "bigquery"),
                                               ("redshift", "redshift")])
def test_introspection_sql(db_type, expected):
    r = q.introspection_sql(db_type, "analytics", "public")
    assert r["database_type"] == expected
    assert sorted(r) == ["columns_query", "database_type", "foreign_keys_query", "primary_keys_query"]
    assert all(isinstance(v, str) and v for v in r.values())


def test_introspection_sql_quotes_its_names():
    r = q.introspection_sql("postgres", "db", "o'brien")
    assert "o'brien'" not in r["columns_query"].replace("o''brien", "")


def test_introspection_names_cannot_inject_sql_on_mariadb(mysql_engine):
    # A backslash before the closing quote would end MariaDB's literal early if it were not doubled.
    injected = "x\\' UNION SELECT user(), 2, 3, 4, 5, 6, 7, 8, 9 -- "
    queries = q.introspection_sql("mysql", injected)
    assert mysql_engine.run(queries["columns_query"]) == []
    assert mysql_engine.run(queries["primary_keys_query"]) == []
    assert mysql_engine.run(queries["foreign_keys_query"]) == []
    mysql_engine.script("CREATE TABLE probe_t (id INT PRIMARY KEY)")
    own = q.introspection_sql("mysql", mysql_engine.run("SELECT DATABASE()")[0][0])
    assert [r[:2] for r in mysql_engine.run(own["columns_query"])] == [("probe_t", "id")]


def test_resolve_term(schema):
    matches = q.resolve_term("email", schema)
    assert matches[0]["matched_column"] == {"column": "customer_email", "table": "orders"}
    assert matches[0]["source"] == "ColumnSynonym"
    assert q.resolve_term("zzzz-nothing", schema) == []
    qualified = q.resolve_term("orders.amount", schema)
    assert qualified[0]["matched_column"] == {"column": "amount", "table": "orders"}
    assert qualified[0]["source"] == "ExactName"
    assert all(m["matched_column"]["table"] == "orders" for m in qualified)


def test_parse_dbt_project():
    project = q.parse_dbt_project(str(FIXTURES / "dbt_project"))
    assert project["name"] == "shop"
    assert project["build_order"] == ["stg_customers", "stg_orders", "orders"]
    names = [m["name"] for m in project["models"]]
    assert names == sorted(names)
    assert project["warnings"] == ["Model 'orders' references 'legacy' which is not found in the project"]


def test_parse_dbt_project_errors(tmp_path):
    with pytest.raises(RuntimeError, match="^Failed to read dbt_project.yml: "):
        q.parse_dbt_project(str(tmp_path / "missing"))


def test_parse_dbt_project_stays_inside_the_project(tmp_path):
    outside = tmp_path / "outside"
    outside.mkdir()
    (outside / "secret.sql").write_text("select 1")
    proj = tmp_path / "proj"
    (proj / "models").mkdir(parents=True)
    (proj / "dbt_project.yml").write_text("name: p\nmodel-paths: ['models', '../outside']\n")
    (proj / "models" / "a.sql").write_text("select 1")
    os.symlink(outside, proj / "models" / "link")
    os.symlink(proj / "models", proj / "models" / "loop")
    project = q.parse_dbt_project(str(proj))
    assert [m["name"] for m in project["models"]] == ["a"]


@pytest.mark.parametrize("source,target", [("postgres", "postgres"), ("generic", "generic"),
                                           ("postgres", "generic")])
def test_transpile_reads_every_statement_of_a_dump(source, target):
    text = (DDL_FIXTURES / "postgres_dump.sql").read_text()
    result = q.transpile(text, source, target)
    assert result["success"], result.get("error")
    out = result["transpiled_sql"]
    # pg_dump ends each statement at the end of a line; client command lines (\restrict) are no statement.
    assert len(out) == sum(1 for line in text.splitlines() if line.endswith(";"))
    assert "ALTER TABLE crm.customers_id_seq OWNER TO postgres" in out
    assert "ALTER SEQUENCE crm.customers_id_seq OWNED BY crm.customers.id" in out
    assert any(s.startswith("ALTER TABLE public.orders ALTER COLUMN id ADD GENERATED ALWAYS AS IDENTITY")
               and "SEQUENCE NAME public.orders_id_seq" in s for s in out)


# A dump's statements other than tables: written where the engine runs them, refused by name where
# it does not. (statement, setup, {target: the feature refused, or None when it is written and runs})
DUMP_STATEMENTS = [
    ("ALTER SCHEMA s OWNER TO CURRENT_USER", ["CREATE SCHEMA s"],
     {"postgres": None, "duckdb": "ALTER SCHEMA ... OWNER TO", "mysql": "ALTER SCHEMA ... OWNER TO",
      "sqlite": "ALTER SCHEMA ... OWNER TO"}),
    ("ALTER TYPE mood OWNER TO CURRENT_USER", ["CREATE TYPE mood AS ENUM ('a')"],
     {"postgres": None, "duckdb": "ALTER TYPE ... OWNER TO", "mysql": "ALTER TYPE ... OWNER TO",
      "sqlite": "ALTER TYPE ... OWNER TO"}),
    ("COMMENT ON TABLE t IS 'one row per order'", ["CREATE TABLE t (a INT)"],
     {"postgres": None, "duckdb": None, "mysql": "COMMENT ON", "sqlite": "COMMENT ON"}),
    ("COMMENT ON COLUMN t.a IS 'it''s the amount'", ["CREATE TABLE t (a INT)"],
     {"postgres": None, "duckdb": None, "mysql": "COMMENT ON", "sqlite": "COMMENT ON"}),
    ("CREATE TYPE mood AS ENUM ('sad', 'ok')", [],
     {"postgres": None, "duckdb": None, "mysql": "CREATE TYPE", "sqlite": "CREATE TYPE"}),
    ("SET statement_timeout = 0", [],
     {"postgres": None, "duckdb": "SET statement_timeout", "sqlite": "SET", "mysql": "SET statement_timeout"}),
    ("SET client_encoding = 'UTF8'", [],
     {"postgres": None, "duckdb": "SET client_encoding", "sqlite": "SET", "mysql": "SET client_encoding"}),
    ("SET search_path TO crm, public", [],
     {"postgres": None, "duckdb": "SET search_path", "sqlite": "SET", "mysql": "SET search_path"}),
    ("SET SESSION standard_conforming_strings = on", [],
     {"postgres": None, "duckdb": "SET standard_conforming_strings", "mysql": "SET standard_conforming_strings"}),
    # Settings DuckDB has under the same name: written as settings and run. (PostgreSQL keeps its
    # connection, so only what leaves it as it was runs there.)
    ("SET search_path TO crm", ["CREATE SCHEMA crm"], {"duckdb": None}),
    ("SET TimeZone = 'UTC'", [], {"postgres": None, "duckdb": None}),
    ("SET SESSION search_path = DEFAULT", [], {"postgres": None, "duckdb": None}),
    ("SET LOCAL TimeZone = 'UTC'", [], {"duckdb": "SET TimeZone"}),
    # The same words in PostgreSQL and MySQL: written and run there.
    ("SET NAMES 'UTF8'", [], {"postgres": None, "mysql": None, "duckdb": "SET NAMES"}),
    ("SET TRANSACTION ISOLATION LEVEL SERIALIZABLE", [],
     {"postgres": None, "mysql": None, "duckdb": "SET TRANSACTION"}),
    ("SELECT pg_catalog.set_config('search_path', '', false)", [],
     {"postgres": None, "duckdb": "set_config", "mysql": "set_config", "sqlite": "set_config"}),
    ("CREATE SCHEMA crm", [], {"postgres": None, "duckdb": None, "sqlite": "CREATE SCHEMA"}),
]


def _dump_statement_params():
    for sql, setup, targets in DUMP_STATEMENTS:
        for target, refused in targets.items():
            marks = [refused] if isinstance(refused, pytest.MarkDecorator) else []
            yield pytest.param(sql, setup, target, None if marks else refused, marks=marks, id=f"{sql[:24]}->{target}")


@pytest.mark.parametrize("sql,setup,target,refused", list(_dump_statement_params()))
def test_dump_statements_run_where_written_and_are_refused_where_the_engine_refuses_them(
        scratch_engine, sql, setup, target, refused):
    engine = scratch_engine(target)
    for statement in setup:
        try:
            engine.script(statement)
        except Exception:  # the engine lacks the object kind: the statement itself must be refused
            pass
    result = q.transpile(sql, "postgres", target)
    if refused is None:
        assert result["success"], result.get("error")
        for statement in result["transpiled_sql"]:
            engine.script(statement)
    else:
        assert not result["success"]
        assert result["error"] == f"Unsupported: {refused} is not supported in {target}"
        with pytest.raises(Exception):
            engine.script(sql)


@pytest.mark.parametrize("target,first_refused", [("sqlite", "SET"), ("mysql", "SET statement_timeout"),
                                                  ("duckdb", "SET statement_timeout")])
def test_dump_to_another_engine_fails_at_the_first_statement_it_cannot_write(target, first_refused):
    result = q.transpile((DDL_FIXTURES / "postgres_dump.sql").read_text(), "postgres", target)
    assert not result["success"]
    assert result["error"] == f"Unsupported: {first_refused} is not supported in {target}"


def test_dump_transpiled_to_postgres_rebuilds_its_catalogue(postgres_engine):
    text = (DDL_FIXTURES / "postgres_dump.sql").read_text()
    result = q.transpile(text, "postgres", "postgres")
    assert result["success"], result.get("error")
    try:
        postgres_engine.script(";\n".join(result["transpiled_sql"]))
        # The dump empties the search path, which would qualify every type name in the catalogue.
        postgres_engine.script("RESET search_path")
        (out,), = postgres_engine.run(_regenerator().PG_CATALOG.format(schemas="'public', 'crm'"))
        rebuilt = out if isinstance(out, dict) else json.loads(out)
    finally:
        postgres_engine.script("DROP SCHEMA IF EXISTS crm CASCADE")
    assert rebuilt == catalogue("postgres")


# What each engine records for a column's type, and the DDL it writes of a table (pg_dump writes format_type's text).
CATALOGUE_TYPE = {
    "postgres": "SELECT format_type(atttypid, atttypmod) FROM pg_attribute WHERE attrelid = 'p'::regclass AND attname = 'c'",
    "mysql": "SELECT column_type FROM information_schema.columns WHERE table_schema = DATABASE() AND table_name = 'p'",
    "duckdb": "SELECT data_type FROM information_schema.columns WHERE table_name = 'p'",
}
ENGINE_DDL = {
    "postgres": lambda db: f"CREATE TABLE public.p (\n    c {db.run(CATALOGUE_TYPE['postgres'])[0][0]}\n);",
    "mysql": lambda db: db.run("SHOW CREATE TABLE p")[0][1],
    "duckdb": lambda db: db.run("SELECT sql FROM duckdb_tables() WHERE table_name = 'p'")[0][0],
    "sqlite": lambda db: db.run("SELECT sql FROM sqlite_master WHERE name = 'p'")[0][0],
}
# Catalogue types that hold the same values though the engine names them apart (PostgreSQL's text and its varchar
# with no length), and the width MariaDB shows after an integer, which limits nothing.
SAME_VALUES = {"postgres": [{"text", "character varying"}]}
# Types the engine here writes as another type where the dialect does not: MariaDB's JSON is a LONGTEXT, MySQL's a type
# of its own.
ENGINE_OWN_ALIASES = {"mysql": {"JSON"}}
DISPLAY_WIDTH = re.compile(r"(int)\(\d+\)")


def _column_doc(dialect, type_text):
    doc = {"version": "1", "dialect": dialect, "tables": {"p": {"columns": [{"name": "c", "type": type_text}]}}}
    return q.Schema.from_json(json.dumps(doc))


def _type_changes(old, new):
    return [c for c in q.diff_schemas(old, new)["changes"] if c["type"] == "column_type_changed"]


@pytest.mark.parametrize("dialect", ENGINE_DIALECTS)
def test_a_documents_type_meets_the_engines_own_ddl_of_it(scratch_engine, dialect):
    db = scratch_engine(dialect, "schema_types")
    wrong, unread = {}, {}
    for t in set(ENGINE_TYPES[dialect]) - ENGINE_OWN_ALIASES.get(dialect, set()):
        db.script("DROP TABLE IF EXISTS p")
        try:
            db.script(f"CREATE TABLE p (c {t})")
        except Exception:  # noqa: BLE001 - a type this engine version lacks
            continue
        ddl = ENGINE_DDL[dialect](db)
        try:
            imported = q.import_ddl(ddl, dialect)
        except Exception as e:  # noqa: BLE001
            unread[t] = str(e)[:80]
            continue
        changes = _type_changes(_column_doc(dialect, t), imported) + _type_changes(q.import_ddl(f"CREATE TABLE p (c {t})", dialect), imported)
        if changes:
            wrong[t] = (ddl, changes)
    assert wrong == {}
    assert unread == {}


@pytest.mark.parametrize("dialect", [d for d in ENGINE_DIALECTS if d in CATALOGUE_TYPE])
def test_the_diff_calls_two_types_one_exactly_where_the_engine_does(scratch_engine, dialect):
    db = scratch_engine(dialect, "schema_types")
    recorded = {}
    for t in set(ENGINE_TYPES[dialect]) - ENGINE_OWN_ALIASES.get(dialect, set()):
        db.script("DROP TABLE IF EXISTS p")
        try:
            db.script(f"CREATE TABLE p (c {t})")
        except Exception:  # noqa: BLE001
            continue
        recorded[t] = DISPLAY_WIDTH.sub(r"\1", db.run(CATALOGUE_TYPE[dialect])[0][0].lower())
    same_values = SAME_VALUES.get(dialect, [])
    wrong = []
    for a in recorded:
        for b in recorded:
            engine_same = recorded[a] == recorded[b] or {recorded[a], recorded[b]} in same_values
            diff_same = not _type_changes(_column_doc(dialect, a), _column_doc(dialect, b))
            if engine_same != diff_same:
                wrong.append((a, b, recorded[a], recorded[b], diff_same))
    assert wrong == []


# A floating type keeps its bytes through import and export: a double's digits come back on the same engine.
FLOAT_TYPES = {"postgres": ["FLOAT", "REAL", "DOUBLE PRECISION", "FLOAT4", "FLOAT8", "FLOAT(10)", "FLOAT(30)"],
               "mysql": ["FLOAT", "REAL", "DOUBLE", "DOUBLE PRECISION", "FLOAT(30)"],
               "duckdb": ["FLOAT", "REAL", "DOUBLE", "FLOAT4", "FLOAT8"],
               "sqlite": ["FLOAT", "REAL", "DOUBLE"]}


@pytest.mark.parametrize("dialect", ENGINE_DIALECTS)
def test_a_floating_column_keeps_its_digits_after_import_and_export(scratch_engine, dialect):
    db = scratch_engine(dialect, "schema_types")
    def stored(ddl):
        db.script("DROP TABLE IF EXISTS p")
        db.script(ddl)
        db.script("INSERT INTO p VALUES (0.1234567890123)")
        return db.run("SELECT c FROM p")
    wrong = {}
    for t in FLOAT_TYPES[dialect]:
        ddl = f"CREATE TABLE p (c {t})"
        for schema in (q.import_ddl(ddl, dialect), _column_doc(dialect, t)):
            exported = q.export_ddl(schema)
            if stored(exported) != stored(ddl):
                wrong[t] = exported
    assert wrong == {}


# Under an upper fold a document's one-case name is the bare word's: where it needs quotes, the export and completion
# write it as the engine stores it. No engine here folds to upper case; the references follow each engine's documented
# fold (an unquoted name is stored in capitals, a quoted one as written).
UPPER_FOLD_NAMES = [("order", '"ORDER"'), ("unit price", '"UNIT PRICE"'), ('we"ird', '"WE""IRD"'), ("limit", '"LIMIT"'),
                    ("orders", "orders"), ("ORDER", '"ORDER"'), ("Mixed Case", '"Mixed Case"')]


@pytest.mark.parametrize("dialect", ["snowflake", "oracle", "exasol"])
@pytest.mark.parametrize("name,written", UPPER_FOLD_NAMES)
def test_an_upper_fold_names_quoted_form_is_the_stored_one(dialect, name, written):
    doc = {"version": "1", "dialect": dialect, "tables": {name: {"columns": [{"name": name, "type": "INT"}]}}}
    schema = q.Schema.from_json(json.dumps(doc))
    ddl = q.export_ddl(schema)
    assert f"CREATE TABLE {written} (" in ddl and f"    {written} INT" in ddl
    assert q.diff_schemas(schema, q.import_ddl(ddl, dialect))["changes"] == []
    labels = {i["label"] for i in q.complete("SELECT * FROM ", 14, schema)["items"]}
    assert written in labels


# Dumps number a column after its table: pg_dump sets a sequence's default or adds the identity by ALTER TABLE,
# mysqldump modifies the column to AUTO_INCREMENT, and a column added later is the table's too. SQLite's one INTEGER
# key column is its 64-bit row id, which it numbers itself. Each source runs on its own engine, then its schema, read
# back from its document, goes to each engine, which must number the rows and hold the source type's largest value.
DUMPED_NUMBERING = [
    ("postgres", "CREATE TABLE p (c integer NOT NULL, v int);\n"
                 "CREATE SEQUENCE p_c_seq AS integer START WITH 1 INCREMENT BY 1 NO MINVALUE NO MAXVALUE CACHE 1;\n"
                 "ALTER TABLE ONLY p ALTER COLUMN c SET DEFAULT nextval('p_c_seq'::regclass);\n"
                 "ALTER TABLE ONLY p ADD CONSTRAINT p_pkey PRIMARY KEY (c);", 2147483647),
    ("postgres", "CREATE TABLE p (c bigint NOT NULL, v int);\n"
                 "ALTER TABLE p ALTER COLUMN c ADD GENERATED BY DEFAULT AS IDENTITY (SEQUENCE NAME p_c_seq START WITH 1"
                 " INCREMENT BY 1 NO MINVALUE NO MAXVALUE CACHE 1);\nALTER TABLE ONLY p ADD CONSTRAINT p_pkey"
                 " PRIMARY KEY (c);", 9223372036854775807),
    ("postgres", "CREATE TABLE p (v int); ALTER TABLE p ADD COLUMN c serial PRIMARY KEY;", 2147483647),
    ("mysql", "CREATE TABLE p (c int(11) NOT NULL, v int); ALTER TABLE p ADD PRIMARY KEY (c);"
              " ALTER TABLE p MODIFY c int(11) NOT NULL AUTO_INCREMENT;", 2147483647),
    ("sqlite", "CREATE TABLE p (c INTEGER PRIMARY KEY, v INT)", 9223372036854775807),
    ("sqlite", "CREATE TABLE p (c INTEGER NOT NULL, v INT, PRIMARY KEY (c))", 9223372036854775807),
    ("sqlite", "CREATE TABLE p (c INTEGER PRIMARY KEY AUTOINCREMENT, v INT)", 9223372036854775807),
    # MySQL's SERIAL and its unsigned BIGINT are 64 bits wide on every engine (PostgreSQL's SERIAL is 32).
    ("mysql", "CREATE TABLE p (c SERIAL, v int, PRIMARY KEY (c))", 9223372036854775807),
    ("mysql", "CREATE TABLE p (c bigint unsigned NOT NULL AUTO_INCREMENT, v int, PRIMARY KEY (c))",
     9223372036854775807),
]


@pytest.mark.parametrize("target", ["postgres", "mysql", "sqlite", "duckdb"])
@pytest.mark.parametrize("dialect,ddl,largest", DUMPED_NUMBERING)
def test_a_column_a_dump_numbers_keeps_its_numbering_on_every_engine(scratch_engine, dialect, ddl, largest, target):
    source = scratch_engine(dialect)
    source.script(ddl)
    source.script("INSERT INTO p (v) VALUES (7)")
    assert source.run("SELECT c, v FROM p") == [(1, 7)]
    document = json.loads(q.import_ddl(ddl, dialect).to_json())
    document["dialect"] = target
    engine = scratch_engine(target)
    engine.script(q.export_ddl(q.Schema.from_json(json.dumps(document))))
    engine.script(f"INSERT INTO p (v) VALUES (7); INSERT INTO p (v) VALUES (8); INSERT INTO p (c, v) VALUES ({largest}, 9)")
    assert engine.run("SELECT c, v FROM p ORDER BY v") == [(1, 7), (2, 8), (largest, 9)]


# Where a DDL starts its numbering and how it steps it, in each form a dump or a hand writes them: the document carries
# them (the export started every column at 1), and each engine numbers the rows from there, or refuses by name what
# it cannot write (MySQL and SQLite step by 1 only; SQLite starts its row id at 1). A source an engine here runs is run
# first on it; the T-SQL and Snowflake forms are what those dialects document.
DUMPED_STARTS = [
    ("tsql", "CREATE TABLE p (c BIGINT IDENTITY(1000,1) NOT NULL, v INT, CONSTRAINT pk PRIMARY KEY CLUSTERED (c))",
     [1000, 1001], {"sqlite"}),
    ("snowflake", 'CREATE TABLE "p" ("c" INT AUTOINCREMENT START 50 INCREMENT 1 PRIMARY KEY, "v" INT)', [50, 51],
     {"sqlite"}),
    ("postgres", "CREATE TABLE p (c BIGINT GENERATED BY DEFAULT AS IDENTITY (START WITH 10 INCREMENT BY 5) PRIMARY KEY,"
                 " v int)", [10, 15], {"mysql", "sqlite"}),
    ("postgres", "CREATE TABLE p (c bigint NOT NULL, v int);\n"
                 "ALTER TABLE p ALTER COLUMN c ADD GENERATED ALWAYS AS IDENTITY (SEQUENCE NAME p_c_seq START WITH 100"
                 " INCREMENT BY 1 NO MINVALUE NO MAXVALUE CACHE 1);\nALTER TABLE ONLY p ADD CONSTRAINT p_pkey"
                 " PRIMARY KEY (c);", [100, 101], {"sqlite"}),
    ("mysql", "CREATE TABLE `p` (\n  `c` int(11) NOT NULL AUTO_INCREMENT,\n  `v` int,\n  PRIMARY KEY (`c`)\n"
              ") ENGINE=InnoDB AUTO_INCREMENT=500 DEFAULT CHARSET=utf8mb4;", [500, 501], {"sqlite"}),
    ("postgres", "CREATE TABLE p (c INT GENERATED BY DEFAULT AS IDENTITY (START WITH 1) PRIMARY KEY, v int)", [1, 2], set()),
    ("mysql", "CREATE TABLE `p` (`c` bigint unsigned NOT NULL AUTO_INCREMENT, `v` int, PRIMARY KEY (`c`))"
              " ENGINE=InnoDB AUTO_INCREMENT=77", [77, 78], {"sqlite"}),
    # A default drawn from a sequence numbers as the sequence the DDL makes, before or after the table.
    ("postgres", "CREATE TABLE public.p (c bigint NOT NULL, v int);\n"
                 "CREATE SEQUENCE public.p_c_seq START WITH 5000 INCREMENT BY 5 NO MINVALUE NO MAXVALUE CACHE 20;\n"
                 "ALTER SEQUENCE public.p_c_seq OWNED BY public.p.c;\n"
                 "ALTER TABLE ONLY public.p ALTER COLUMN c SET DEFAULT nextval('public.p_c_seq'::regclass);\n"
                 "ALTER TABLE ONLY public.p ADD CONSTRAINT p_pkey PRIMARY KEY (c);", [5000, 5005], {"mysql", "sqlite"}),
    ("duckdb", "CREATE SEQUENCE serial_p START WITH 200 INCREMENT BY 20;"
               " CREATE TABLE p (c BIGINT DEFAULT nextval('serial_p') PRIMARY KEY, v INT)", [200, 220], {"mysql", "sqlite"}),
    ("duckdb", 'CREATE SEQUENCE IF NOT EXISTS "main"."q_seq" START 10;'
               " CREATE TABLE p (c INTEGER PRIMARY KEY DEFAULT nextval('main.q_seq'), v INT)", [10, 11], {"sqlite"}),
    ("duckdb", "CREATE SEQUENCE s INCREMENT BY 3; CREATE TABLE p (c BIGINT DEFAULT nextval('s') PRIMARY KEY, v INT)",
     [1, 4], {"mysql", "sqlite"}),
    # A sequence bounded at 1 counting up and at -1 counting down holds a start past that bound only when bounded there.
    ("postgres", "CREATE TABLE p (c int GENERATED BY DEFAULT AS IDENTITY (START WITH 100 INCREMENT BY -1 MAXVALUE 100)"
                 " PRIMARY KEY, v int)", [100, 99], {"mysql", "sqlite"}),
    ("postgres", "CREATE TABLE p (c int GENERATED BY DEFAULT AS IDENTITY (START WITH -5 MINVALUE -5) PRIMARY KEY, v int)",
     [-5, -4], {"mysql", "sqlite"}),
    ("postgres", "CREATE TABLE p (c int GENERATED BY DEFAULT AS IDENTITY (INCREMENT BY -2) PRIMARY KEY, v int)",
     [-1, -3], {"mysql", "sqlite"}),
    ("tsql", "CREATE TABLE p (c INT IDENTITY(10,-1) PRIMARY KEY, v INT)", [10, 9], {"mysql", "sqlite"}),
    # A numbered whole DECIMAL is the integer that holds its digits, as engines number only integers.
    ("tsql", "CREATE TABLE p (c NUMERIC(10,0) IDENTITY(1000,1) NOT NULL, v INT, CONSTRAINT pk PRIMARY KEY (c))",
     [1000, 1001], {"sqlite"}),
    ("tsql", "CREATE TABLE p (c DECIMAL(4) IDENTITY(1,1) PRIMARY KEY, v INT)", [1, 2], set()),
    # The type names in brackets of T-SQL's scripts are its built-in types (they were kept as names no engine has).
    ("tsql", "CREATE TABLE [dbo].[p] ([c] [int] IDENTITY(5000,1) NOT NULL, [v] [int] NULL,"
             " CONSTRAINT [pk] PRIMARY KEY CLUSTERED ([c] ASC))", [5000, 5001], {"sqlite"}),
]


@pytest.mark.parametrize("target", ["postgres", "mysql", "sqlite", "duckdb"])
@pytest.mark.parametrize("dialect,ddl,first,refused", DUMPED_STARTS)
def test_a_numbering_start_and_step_survive_the_document_on_every_engine(scratch_engine, dialect, ddl, first, refused,
                                                                         target):
    inserts = "INSERT INTO p (v) VALUES (7); INSERT INTO p (v) VALUES (8)"
    if dialect in ("postgres", "mysql", "duckdb"):
        source = scratch_engine(dialect)
        source.script(ddl)
        source.script(inserts)
        assert source.run("SELECT c, v FROM p ORDER BY v") == [(first[0], 7), (first[1], 8)]
    text = q.import_ddl(ddl, dialect).to_json()
    assert json.loads(q.Schema.from_json(text).to_json()) == json.loads(text)
    document = json.loads(text)
    document["dialect"] = target
    schema = q.Schema.from_json(json.dumps(document))
    if target in refused:
        with pytest.raises(ValueError, match=r"p\.c is numbered (from a start|by a step) (other than|below) 1"):
            q.export_ddl(schema)
        return
    engine = scratch_engine(target)
    engine.script(q.export_ddl(schema))
    engine.script(inserts)
    assert engine.run("SELECT c, v FROM p ORDER BY v") == [(first[0], 7), (first[1], 8)]


# The start and step keys read as integers from both syntaxes, and a document without them is written as before.
@pytest.mark.parametrize("column,written", [
    ({"name": "c", "type": "BIGINT", "auto_increment": True, "auto_increment_start": -5,
      "auto_increment_increment": 9223372036854775807}, None),
    ({"name": "c", "type": "BIGINT", "auto_increment": True}, None),
    ({"name": "c", "type": "BIGINT", "auto_increment_start": "1"}, "expected i64"),
    ({"name": "c", "type": "BIGINT", "auto_increment_increment": 9223372036854775808}, "expected i64"),
    # A document no engine could number as it says is refused as it is read.
    ({"name": "c", "type": "INT", "auto_increment": True, "auto_increment_increment": 0}, "'c' of table 't' steps its"
                                                                                        " numbering by 0"),
    ({"name": "c", "type": "INT", "auto_increment": True, "auto_increment_start": 3000000000}, "starts its numbering at"
                                                                                             " 3000000000, which its type INT cannot hold"),
    ({"name": "c", "type": "SMALLINT", "auto_increment": True, "auto_increment_start": -40000}, "SMALLINT cannot hold"),
    ({"name": "c", "type": "INT", "auto_increment": True, "auto_increment_start": -2147483648}, None),
])
def test_the_numbering_keys_read_as_integers(column, written):
    doc = {"version": "1", "dialect": "postgres", "tables": {"t": {"columns": [column]}}}
    # A JSON text is a YAML text as well, read by the other reader.
    readers = (q.Schema.from_json, q.Schema.from_yaml)
    if written:
        for read in readers:
            with pytest.raises(ValueError, match=written):
                read(json.dumps(doc))
        return
    for schema in (read(json.dumps(doc)) for read in readers):
        out = json.loads(schema.to_json())["tables"]["t"]["columns"][0]
        assert {k: out[k] for k in column} == column and set(out) - set(column) == {
            "nullable", "description", "tags", "synonyms", "statistics"}


# A foreign key the engine refuses at CREATE is refused by the import, by a message naming the key, where the document
# would describe no database; one the engine accepts (SQLite checks keys only when rows change) is kept in a document
# that reads back. Each engine gives its own verdict here. A document refers only to its own tables, so a key to a
# table the DDL lacks is refused on every dialect, SQLite's too.
FOREIGN_KEY_DDL = {
    "missing table": "CREATE TABLE o (id INT PRIMARY KEY, c INT REFERENCES nosuch(id))",
    "no unique key": "CREATE TABLE p (id INT, v INT); CREATE TABLE o (id INT PRIMARY KEY, c INT REFERENCES p(id))",
    "part of a key": "CREATE TABLE p (a INT, b INT, PRIMARY KEY (a, b));"
                     " CREATE TABLE o (id INT PRIMARY KEY, c INT REFERENCES p(a))",
    "unique column": "CREATE TABLE p (id INT UNIQUE, v INT); CREATE TABLE o (id INT PRIMARY KEY, c INT REFERENCES p(id))",
    "unique pair": "CREATE TABLE p (a INT, b INT, UNIQUE (b, a));"
                   " CREATE TABLE o (id INT PRIMARY KEY, x INT, y INT, FOREIGN KEY (x, y) REFERENCES p(a, b))",
    "other type": "CREATE TABLE p (id INT PRIMARY KEY); CREATE TABLE o (id INT PRIMARY KEY, c TEXT REFERENCES p(id))",
    "wider integer": "CREATE TABLE p (id INT PRIMARY KEY); CREATE TABLE o (id INT PRIMARY KEY, c BIGINT REFERENCES p(id))",
    "column twice": "CREATE TABLE p (a INT, b INT, PRIMARY KEY (a, b));"
                    " CREATE TABLE o (id INT PRIMARY KEY, c INT, FOREIGN KEY (c, c) REFERENCES p(a, b))",
    "unique index": "CREATE TABLE p (id INT, v INT); CREATE UNIQUE INDEX p_id ON p (id);"
                    " CREATE TABLE o (id INT PRIMARY KEY, c INT REFERENCES p(id))",
}


@pytest.mark.parametrize("dialect", ["postgres", "mysql", "sqlite", "duckdb"])
@pytest.mark.parametrize("case", sorted(FOREIGN_KEY_DDL))
def test_a_foreign_key_is_refused_on_import_where_the_engine_refuses_it(scratch_engine, dialect, case):
    ddl = FOREIGN_KEY_DDL[case]
    engine = scratch_engine(dialect)
    try:
        engine.script(ddl)
        refused = None
    except Exception as e:  # noqa: BLE001 - the engine's own verdict
        refused = str(e)
    if refused or case == "missing table":
        with pytest.raises(ValueError, match=r"the foreign key \("):
            q.import_ddl(ddl, dialect)
        return
    schema = q.import_ddl(ddl, dialect)
    assert q.Schema.from_json(schema.to_json()).to_json() == schema.to_json()
