"""Schema statements proved by the catalogue they leave on real engines ([[ddl]] blocks of engines/cases/).

Each block's statements, as written for each engine, must leave every engine with the same catalogue; that
is what the catalogue reader is checked against. Then the statements written for each engine, transpiled
to each other engine, must leave that engine with the same catalogue as well."""
import json
import re

import pytest

import quorlane_core as q
from engines.cases import CaseError
from engines.catalogue import load_ddl_cases, read_catalog, type_family
from engines.rows import canon

ENGINES = ["postgres", "mysql", "sqlite", "duckdb"]
DIALECT = {"postgres": "postgresql", "mysql": "mysql", "sqlite": "sqlite", "duckdb": "duckdb", "tsql": "tsql",
           "snowflake": "snowflake", "oracle": "oracle"}
CASES = load_ddl_cases()


def _catalog_after(scratch_engine, engine_name, sql, case=None):
    """The catalogue the statements leave, and the case's check rows after its inserts (None without them)."""
    engine = scratch_engine(engine_name, "ddl")
    engine.script(sql)
    catalog = read_catalog(engine)
    if case is None or case.check is None:
        return catalog
    engine.script(case.insert)
    # Each driver hands bytes back as its own type.
    return catalog, [tuple(canon(v) for v in row) for row in engine.run(case.check)]


def _reference(scratch_engine, case):
    first = next(e for e in case.engines if e in case.written)
    return _catalog_after(scratch_engine, first, case.written[first], case)


def _as_written():
    for case in CASES:
        for engine in case.engines:
            if engine in case.written:
                yield pytest.param(case, engine, id=f"{case.id}@{engine}")


@pytest.mark.parametrize("case,engine", list(_as_written()))
def test_catalogue_as_written(scratch_engine, case, engine):
    expected = _reference(scratch_engine, case)
    assert _catalog_after(scratch_engine, engine, case.written[engine], case) == expected


def _translations():
    for case in CASES:
        for source in case.written:
            for target in case.engines:
                if target == source:
                    continue
                marks = [pytest.mark.xfail(strict=True, reason=case.pending)] if case.waits(source, target) else []
                yield pytest.param(case, source, target, id=f"{case.id}:{source}->{target}", marks=marks)


@pytest.mark.parametrize("case,source,target", list(_translations()))
def test_catalogue_after_transpile(scratch_engine, case, source, target):
    result = q.transpile(case.written[source], DIALECT[source], DIALECT[target])
    if f"{source}->{target}" in case.refused:
        assert not result["success"] and case.refused[f"{source}->{target}"] in result["error"], result
        return
    expected = _reference(scratch_engine, case)
    assert result["success"], result.get("error")
    sql = ";\n".join(result["transpiled_sql"])
    assert _catalog_after(scratch_engine, target, sql, case) == expected, sql


# ---------------------------------------------------------------- the reader's own rules

@pytest.mark.parametrize("name,family", [
    ("INT", "integer"), ("bigint", "integer"), ("INTEGER", "integer"), ("int4", "integer"),
    ("character varying", "text"), ("VARCHAR(10)", "text"), ("TEXT", "text"), ("longtext", "text"),
    ("numeric", "decimal"), ("longblob", "binary"), ("bytea", "binary"), ("DECIMAL(10,2)", "decimal"), ("double precision", "float"), ("REAL", "float"),
    ("timestamp without time zone", "timestamp"), ("datetime", "timestamp"), ("date", "date"),
    ("", "none"),
])
def test_type_family(name, family):
    assert type_family(name) == family


def test_catalogue_tells_schemas_apart(scratch_engine):
    # Each engine's reader sees the difference a key, a type and a nullability make.
    for engine in ENGINES:
        a = _catalog_after(scratch_engine, engine, "CREATE TABLE t (a INT NOT NULL, b VARCHAR(5), PRIMARY KEY (a))")
        b = _catalog_after(scratch_engine, engine, "CREATE TABLE t (a INT NOT NULL, b VARCHAR(5))")
        c = _catalog_after(scratch_engine, engine, "CREATE TABLE t (a INT, b INT, PRIMARY KEY (a))")
        d = _catalog_after(scratch_engine, engine, "CREATE TABLE t (a INT NOT NULL, b VARCHAR(5) NOT NULL, "
                                                   "PRIMARY KEY (a))")
        assert a["relations"]["t"]["primary_key"] == ("a",), engine
        assert a["relations"]["t"]["columns"] == (("a", "integer", False), ("b", "text", True)), engine
        assert len({repr(x) for x in (a, b, c, d)}) == 4, engine


@pytest.mark.parametrize("text,message", [
    ('[[ddl]]\nid = "a"\nsql = "x"\n[ddl.written]\npostgres = "x"', "give either sql or written"),
    ('[[ddl]]\nid = "a"\nsql = "x"\nwhen = 1', r"unknown key\(s\) \['when'\]"),
    ('[[ddl]]\nid = "a"\nengines = ["postgres"]\n[ddl.written]\nmysql = "x"', "outside engines"),
    ('[[ddl]]\nid = "a"\n[ddl.written]\ntsql = "x"', "written for no engine"),
    ('[[ddl]]\nid = "a"\nsql = "x"\ncheck = "SELECT 1"', "give insert and check together"),
    ('[[ddl]]\nid = "a"\nsql = "x"\n\n[[ddl]]\nid = "a"\nsql = "y"', "is defined in c.toml and in c.toml"),
    ('[[ddl]\nid = "a"', "c.toml: "),
])
def test_ddl_case_file_errors(tmp_path, text, message):
    (tmp_path / "c.toml").write_text(text)
    with pytest.raises(CaseError, match=message):
        load_ddl_cases(str(tmp_path))


def test_ddl_case_waits_only_for_the_listed_translations(tmp_path):
    (tmp_path / "c.toml").write_text('[[ddl]]\nid = "some"\nsql = "x"\npending = "why"\nfailing = ["mysql->sqlite"]\n'
                                     '[[ddl]]\nid = "all"\nsql = "x"\npending = "why"\n'
                                     '[[ddl]]\nid = "none"\nsql = "x"\n')
    some, every, none = load_ddl_cases(str(tmp_path))
    assert some.waits("mysql", "sqlite") and not some.waits("sqlite", "mysql")
    assert every.waits("sqlite", "mysql") and not none.waits("mysql", "sqlite")
    assert none.engines == tuple(ENGINES) and set(none.written) == set(ENGINES)


# ---------------------------------------------------------------- identity columns as DuckDB sequences

@pytest.mark.parametrize("table", ['"odd""name"', '"it\'s"', '"a.b"', 's2."Mixed Case"'])
def test_identity_sequence_of_an_odd_table_name(scratch_engine, table):
    # The sequence's name and the nextval text are built from the table's: no quote in it may end either early.
    sql = f"CREATE TABLE {table} (id SERIAL PRIMARY KEY, v TEXT)"
    result = q.transpile(sql, "postgresql", "duckdb")
    assert result["success"], result.get("error")
    assert len(result["transpiled_sql"]) == 2 and result["transpiled_sql"][0].startswith("CREATE SEQUENCE")
    engine = scratch_engine("duckdb", "ddl")
    if table.startswith("s2."):
        engine.script("CREATE SCHEMA s2")
    engine.script(";\n".join(result["transpiled_sql"]))
    engine.script(f"INSERT INTO {table} (v) VALUES ('a'), ('b')")
    assert engine.run(f"SELECT id, v FROM {table} ORDER BY id") == [(1, "a"), (2, "b")]


# ---------------------------------------------------------------- serial columns on SQLite

@pytest.mark.parametrize("sql", [
    "CREATE TABLE sq (id SERIAL PRIMARY KEY, v TEXT)",
    "CREATE TABLE sq (id BIGSERIAL, v TEXT, PRIMARY KEY (id))",
])
def test_sqlite_numbers_a_serial_key(scratch_engine, sql):
    result = q.transpile(sql, "postgresql", "sqlite")
    assert result["success"], result.get("error")
    engine = scratch_engine("sqlite", "ddl")
    engine.script(";\n".join(result["transpiled_sql"]))
    engine.script("INSERT INTO sq (v) VALUES ('a'), ('b')")
    assert engine.run("SELECT id, v FROM sq ORDER BY id") == [(1, "a"), (2, "b")]


# SQLite numbers only the one INTEGER PRIMARY KEY: any other serial column would hold NULLs.
@pytest.mark.parametrize("sql", [
    "CREATE TABLE sq (id INT PRIMARY KEY, n SERIAL)",
    "CREATE TABLE sq (id SERIAL, v TEXT)",
    "CREATE TABLE sq (a SERIAL, b INT, PRIMARY KEY (a, b))",
    "ALTER TABLE sq ADD COLUMN n SERIAL",
])
def test_sqlite_refuses_a_serial_column_it_would_not_number(sql):
    result = q.transpile(sql, "postgresql", "sqlite")
    assert not result["success"]
    assert result["error"] == ("Unsupported: a SERIAL column that is not the table's single-column primary key "
                               "is not supported in sqlite")


# ---------------------------------------------------------------- auto-numbered columns into every engine

def _serial_aliases():
    """The serials by another name, as the custom type table lists them."""
    import pathlib
    import re
    text = (pathlib.Path(__file__).resolve().parents[2] / "src/sql/dialects/generator_custom_types.cpp").read_text()
    table = re.search(r"kSerialAliases\[\] = \{(.*?)\};", text, re.S).group(1)
    return re.findall(r'\{"(\w+)", "(\w+)"\}', table)


# The largest number each serial holds, as the engine that reads it numbers it (MySQL's SERIAL is unsigned and
# 64-bit: the check stops at the signed range, which every target's 64-bit integer holds).
SERIAL_LARGEST = {"SMALLSERIAL": 32767, "SERIAL": 2147483647, "BIGSERIAL": 9223372036854775807}
SERIAL_FORMS = [("postgres", name, SERIAL_LARGEST[name]) for name in SERIAL_LARGEST] + \
    [("postgres", alias, SERIAL_LARGEST[name]) for alias, name in _serial_aliases()] + \
    [("mysql", "SERIAL", SERIAL_LARGEST["BIGSERIAL"])]


def test_the_serial_aliases_are_read_from_the_type_table():
    assert {alias for alias, _ in _serial_aliases()} == {"SERIAL2", "SERIAL4", "SERIAL8"}


# Each auto-numbered form, as the key of its table, into every engine: rows inserted without the column are numbered
# 1, 2, and the column holds the largest number of the source's type, where serial4 was kept as a name SQLite
# numbers not (NULL ids) and MySQL's 64-bit SERIAL became a 32-bit integer.
@pytest.mark.parametrize("source,type_,largest", SERIAL_FORMS)
@pytest.mark.parametrize("target", ENGINES)
def test_an_auto_numbered_key_numbers_its_rows_on_every_engine(scratch_engine, source, type_, largest, target):
    result = q.transpile(f"CREATE TABLE sn (id {type_.lower()} PRIMARY KEY, v TEXT)", DIALECT[source],
                         DIALECT[target])
    assert result["success"], result.get("error")
    engine = scratch_engine(target, "ddl")
    engine.script(";\n".join(result["transpiled_sql"]))
    engine.script("INSERT INTO sn (v) VALUES ('a'); INSERT INTO sn (v) VALUES ('b')")
    engine.script(f"INSERT INTO sn (id, v) VALUES ({largest}, 'z')")
    assert engine.run("SELECT id, v FROM sn ORDER BY id") == [(1, "a"), (2, "b"), (largest, "z")]


# A serial that is no key: MySQL's SERIAL is unique by itself, so it numbers there too; SQLite numbers none.
@pytest.mark.parametrize("source,type_,largest", SERIAL_FORMS)
def test_a_serial_that_is_no_key_is_numbered_in_mysql_and_refused_in_sqlite(scratch_engine, source, type_, largest):
    sql = f"CREATE TABLE sn (id {type_}, v TEXT)"
    assert not q.transpile(sql, DIALECT[source], "sqlite")["success"]
    result = q.transpile(sql, DIALECT[source], "mysql")
    assert result["success"], result.get("error")
    engine = scratch_engine("mysql", "ddl")
    engine.script(";\n".join(result["transpiled_sql"]))
    engine.script("INSERT INTO sn (v) VALUES ('a'); INSERT INTO sn (v) VALUES ('b')")
    assert engine.run("SELECT id, v FROM sn ORDER BY id") == [(1, "a"), (2, "b")]


# A column numbered by an identity or AUTO_INCREMENT, in each shape of key, into every engine: rows inserted without it
# are numbered 1, 2, and it holds the largest number of the source's type. MySQL numbers only a column that leads a
# key, so one that leads none gains UNIQUE (it was written bare, error 1075); SQLite numbers only its one INTEGER key
# column with AUTOINCREMENT after the column's own PRIMARY KEY (BIGINT keys, table keys and keys after NOT NULL were
# written so that SQLite refused them), and refuses the rest. SQLite's INTEGER key is its 64-bit row id, which it
# numbers itself: elsewhere it was a bare 32-bit INT key that refused inserts without it.
INT_MAX, BIGINT_MAX = 2147483647, 9223372036854775807
NUMBERED_TABLES = [
    ("postgres", "id INT GENERATED ALWAYS AS IDENTITY, v TEXT", None, {"sqlite"}),  # takes no id of its own
    ("postgres", "id BIGINT GENERATED BY DEFAULT AS IDENTITY, v TEXT, PRIMARY KEY (id)", BIGINT_MAX, set()),
    ("postgres", "v VARCHAR(10), id INT GENERATED BY DEFAULT AS IDENTITY, PRIMARY KEY (v, id)", INT_MAX, {"sqlite"}),
    ("mysql", "id INT UNSIGNED NOT NULL AUTO_INCREMENT, v TEXT, PRIMARY KEY (id)", 4294967295, set()),
    ("mysql", "id BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY, v TEXT", BIGINT_MAX, set()),
    ("mysql", "id INT NOT NULL AUTO_INCREMENT, v TEXT, CONSTRAINT pk PRIMARY KEY (id)", INT_MAX, set()),
    ("mysql", "id INT AUTO_INCREMENT UNIQUE, v TEXT", INT_MAX, {"sqlite"}),
    ("tsql", "id INT IDENTITY(1, 1), v VARCHAR(10)", INT_MAX, {"sqlite"}),
    ("snowflake", "id INT AUTOINCREMENT, v TEXT", INT_MAX, {"sqlite"}),
    ("sqlite", "id INTEGER PRIMARY KEY, v TEXT", BIGINT_MAX, set()),
    ("sqlite", "id integer, v TEXT, PRIMARY KEY (id)", BIGINT_MAX, set()),
    ("sqlite", "id INTEGER PRIMARY KEY AUTOINCREMENT, v TEXT", BIGINT_MAX, set()),
    # A whole NUMBER(p) numbered is the integer that holds its p digits where the engine numbers only integers (a
    # DECIMAL identity or AUTO_INCREMENT was refused there); DuckDB's sequence numbers the DECIMAL itself, SQLite's
    # key is its 64-bit row id, and no integer holds 38 digits.
    ("oracle", "id NUMBER(10) GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, v VARCHAR2(10)", 9999999999, set()),
    ("snowflake", "id NUMBER(9,0) AUTOINCREMENT START 1 INCREMENT 1 PRIMARY KEY, v TEXT", 999999999, set()),
    ("snowflake", "id NUMBER(38,0) AUTOINCREMENT PRIMARY KEY, v TEXT", None, {"postgres", "mysql"}),
]


def _numbered_table(scratch_engine, result, target, refused):
    """The engine holding table sn as transpiled, two rows inserted without its id; None where refused by name."""
    if target in refused:
        assert not result["success"] and "auto-numbered column" in result["error"], result
        return None
    assert result["success"], result.get("error")
    engine = scratch_engine(target, "ddl")
    engine.script(";\n".join(result["transpiled_sql"]))
    engine.script("INSERT INTO sn (v) VALUES ('a'); INSERT INTO sn (v) VALUES ('b')")
    return engine


@pytest.mark.parametrize("source,columns,largest,refused", NUMBERED_TABLES)
@pytest.mark.parametrize("target", ENGINES)
def test_a_numbered_column_numbers_its_rows_on_every_engine(scratch_engine, source, columns, largest, refused, target):
    result = q.transpile(f"CREATE TABLE sn ({columns})", DIALECT[source], DIALECT[target])
    engine = _numbered_table(scratch_engine, result, target, refused)
    if not engine:
        return
    if largest:
        engine.script(f"INSERT INTO sn (id, v) VALUES ({largest}, 'z')")
    want = [(1, "a"), (2, "b")] + ([(largest, "z")] if largest else [])
    assert engine.run("SELECT id, v FROM sn ORDER BY id") == want, result["transpiled_sql"]


# Where numbering starts and how it steps, in each form a source writes them, into every engine: the first two rows
# inserted without the column get the source's numbers. MySQL takes a start only as its table's AUTO_INCREMENT=n
# (START 1000 INCREMENT 1 after AUTO_INCREMENT was a syntax error there), and neither MySQL nor SQLite steps by
# other than 1 or starts SQLite's key elsewhere: those are refused, where the start or step was lost or written
# as text the engine refused. MySQL's table start reaches the other engines on its numbered column. The T-SQL and
# Snowflake sources run on no engine here: their DDL is what those dialects document.
NUMBERING_STARTS = [
    ("tsql", "(id BIGINT IDENTITY(1000, 1) PRIMARY KEY, v VARCHAR(10))", [1000, 1001], {"sqlite"}),
    ("tsql", "(id INT IDENTITY(5, 10) NOT NULL, v VARCHAR(10), CONSTRAINT pk PRIMARY KEY (id))", [5, 15],
     {"mysql", "sqlite"}),
    ("tsql", "(id INT IDENTITY(1, 1) PRIMARY KEY, v VARCHAR(10))", [1, 2], set()),
    ("postgres", "(id BIGINT GENERATED BY DEFAULT AS IDENTITY (START WITH 10 INCREMENT BY 5) PRIMARY KEY, v TEXT)",
     [10, 15], {"mysql", "sqlite"}),
    ("postgres", "(id INT GENERATED ALWAYS AS IDENTITY (START WITH 100) PRIMARY KEY, v TEXT)", [100, 101], {"sqlite"}),
    ("snowflake", "(id INT AUTOINCREMENT START 50 INCREMENT 1 PRIMARY KEY, v TEXT)", [50, 51], {"sqlite"}),
    ("mysql", "(id INT NOT NULL AUTO_INCREMENT, v TEXT, PRIMARY KEY (id)) ENGINE=InnoDB AUTO_INCREMENT=500",
     [500, 501], {"sqlite"}),
    ("mysql", "(id BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY, v TEXT) AUTO_INCREMENT=1", [1, 2], set()),
    # A sequence counting down is bounded at -1 unless told otherwise: its bound comes with it.
    ("postgres", "(id INT GENERATED BY DEFAULT AS IDENTITY (START WITH 100 INCREMENT BY -1 MAXVALUE 100) PRIMARY KEY,"
                 " v TEXT)", [100, 99], {"mysql", "sqlite"}),
    ("postgres", "(id INT GENERATED BY DEFAULT AS IDENTITY (START WITH -5 MINVALUE -5) PRIMARY KEY, v TEXT)", [-5, -4],
     {"mysql", "sqlite"}),
    # A negative start or step as T-SQL and Snowflake write it, which failed to parse.
    ("tsql", "(id INT IDENTITY(-1, -1) PRIMARY KEY, v VARCHAR(10))", [-1, -2], {"mysql", "sqlite"}),
    ("tsql", "(id INT IDENTITY(10,-1) PRIMARY KEY, v VARCHAR(10))", [10, 9], {"mysql", "sqlite"}),
    ("snowflake", "(id INT AUTOINCREMENT START -5 INCREMENT -1 PRIMARY KEY, v TEXT)", [-5, -6], {"mysql", "sqlite"}),
    # MySQL numbers a table given AUTO_INCREMENT=0 from 1.
    ("tsql", "(id BIGINT IDENTITY(0, 1) PRIMARY KEY, v VARCHAR(10))", [0, 1], {"mysql", "sqlite"}),
]


@pytest.mark.parametrize("source,table,first,refused", NUMBERING_STARTS)
@pytest.mark.parametrize("target", ENGINES)
def test_a_numbered_column_starts_and_steps_as_its_source_says(scratch_engine, source, table, first, refused, target):
    result = q.transpile(f"CREATE TABLE sn {table}", DIALECT[source], DIALECT[target])
    engine = _numbered_table(scratch_engine, result, target, refused)
    if engine:
        assert engine.run("SELECT id, v FROM sn ORDER BY v") == list(zip(first, "ab")), result["transpiled_sql"]


# ON NULL numbers a row given NULL for the column: MySQL's AUTO_INCREMENT and SQLite's row id do so themselves; the
# PostgreSQL identity and DuckDB's sequence default do not, and PostgreSQL refused the words, so both refuse it.
@pytest.mark.parametrize("target", ENGINES)
def test_an_identity_on_null_numbers_a_null_or_is_refused(scratch_engine, target):
    result = q.transpile("CREATE TABLE sn (id NUMBER(10) GENERATED BY DEFAULT ON NULL AS IDENTITY PRIMARY KEY,"
                         " v VARCHAR2(10))", "oracle", DIALECT[target])
    if target in ("postgres", "duckdb"):
        assert not result["success"] and "(ON NULL)" in result["error"], result
        return
    engine = scratch_engine(target, "ddl")
    engine.script(";\n".join(result["transpiled_sql"]))
    engine.script("INSERT INTO sn (id, v) VALUES (NULL, 'a'); INSERT INTO sn (v) VALUES ('b')")
    assert engine.run("SELECT id, v FROM sn ORDER BY id") == [(1, "a"), (2, "b")]


# pg_dump's sequences say their type (AS integer), which DuckDB's do not take: the type's bound is written instead, so
# the sequence stops where the source's does.
@pytest.mark.parametrize("as_type,last", [("integer", 2147483647), ("smallint", 32767), ("bigint", None)])
@pytest.mark.parametrize("target", ["postgres", "duckdb"])
def test_a_sequence_of_a_type_stops_at_its_types_bound(scratch_engine, as_type, last, target):
    start = last or 2147483648  # past the integer bound, which a bigint sequence goes on from
    result = q.transpile(f"CREATE SEQUENCE sq AS {as_type} START WITH {start} INCREMENT BY 1 NO MINVALUE NO MAXVALUE"
                         " CACHE 1", "postgres", DIALECT[target])
    assert result["success"], result.get("error")
    engine = scratch_engine(target, "ddl")
    engine.script(";\n".join(result["transpiled_sql"]))
    assert engine.run("SELECT nextval('sq')") == [(start,)]
    if last:
        with pytest.raises(Exception, match="(?i)maximum value"):
            engine.run("SELECT nextval('sq')")
    else:
        assert engine.run("SELECT nextval('sq')") == [(start + 1,)]


# pg_dump's serial: a sequence AS integer with CACHE, owned by the column, and the column's default drawn from it.
# DuckDB takes neither AS nor CACHE, and owns a sequence by a table; each engine numbers the rows.
PG_DUMP_SERIAL = """CREATE TABLE public.sn (id integer NOT NULL, v text);
CREATE SEQUENCE public.sn_id_seq AS integer START WITH 1 INCREMENT BY 1 NO MINVALUE NO MAXVALUE CACHE 1;
ALTER SEQUENCE public.sn_id_seq OWNED BY public.sn.id;
ALTER TABLE ONLY public.sn ALTER COLUMN id SET DEFAULT nextval('public.sn_id_seq'::regclass);
ALTER TABLE ONLY public.sn ADD CONSTRAINT sn_pkey PRIMARY KEY (id);"""


@pytest.mark.parametrize("target", ["postgres", "duckdb"])
def test_pg_dumps_serial_numbers_its_rows(scratch_engine, target):
    result = q.transpile(PG_DUMP_SERIAL, "postgres", DIALECT[target])
    assert result["success"], result.get("error")
    engine = scratch_engine(target, "ddl")
    engine.script("CREATE SCHEMA IF NOT EXISTS public")  # DuckDB's first schema is main
    engine.script(";\n".join(result["transpiled_sql"]))
    engine.script("INSERT INTO public.sn (v) VALUES ('a'); INSERT INTO public.sn (v) VALUES ('b')")
    assert engine.run("SELECT id, v FROM public.sn ORDER BY id") == [(1, "a"), (2, "b")]


# A dump's executable comment runs where the engine's release reaches its version and is a comment elsewhere: the
# mariadb-dump sandbox line (/*M!999999\- ...) was a tokenization error, and a comment of a release past the engine's
# became live text. The source runs on MariaDB first.
DUMP_COMMENTS = "/*M!999999\\- enable the sandbox mode */\n/*!99999 DROP TABLE sn */\nCREATE TABLE sn (id INT, v TEXT);"


@pytest.mark.parametrize("target", ENGINES)
def test_a_dumps_executable_comments_of_later_releases_are_comments(scratch_engine, target):
    scratch_engine("mysql", "ddl").script(DUMP_COMMENTS)
    result = q.transpile(DUMP_COMMENTS, "mysql", DIALECT[target])
    assert result["success"], result.get("error")
    engine = scratch_engine(target, "ddl")
    engine.script(";\n".join(result["transpiled_sql"]))
    engine.script("INSERT INTO sn (id, v) VALUES (1, 'a')")
    assert engine.run("SELECT id, v FROM sn") == [(1, "a")]


# MySQL numbers one column of a table (error 1075 for a second): a second is refused by its name, by transpile and
# by the export alike; with one, the table loads.
@pytest.mark.parametrize("columns,second", [("id SERIAL PRIMARY KEY, ext_no BIGSERIAL, v TEXT", "ext_no"),
                                            ("id INT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
                                             "n BIGINT GENERATED ALWAYS AS IDENTITY, v TEXT", "n"),
                                            ("id SERIAL PRIMARY KEY, v TEXT", None)])
def test_mysql_refuses_a_second_numbered_column_by_its_name(scratch_engine, columns, second):
    ddl = f"CREATE TABLE sn ({columns})"
    result = q.transpile(ddl, "postgres", "mysql")
    doc = json.loads(q.import_ddl(ddl, "postgres").to_json())
    doc["dialect"] = "mysql"
    if second:
        assert not result["success"] and f"({second})" in result["error"], result
        with pytest.raises(ValueError, match=rf"sn\.{second} is numbered after id"):
            q.export_ddl(q.Schema.from_json(json.dumps(doc)))
        return
    engine = scratch_engine("mysql", "ddl")
    for text in (";\n".join(result["transpiled_sql"]), q.export_ddl(q.Schema.from_json(json.dumps(doc)))):
        engine.script("DROP TABLE IF EXISTS sn")
        engine.script(text)
        engine.script("INSERT INTO sn (v) VALUES ('a')")
        assert engine.run("SELECT id, v FROM sn") == [(1, "a")]


# pg_dump writes a serial as a default drawn from a sequence it names by a cast to REGCLASS, which DuckDB lacks.
@pytest.mark.parametrize("target", ["postgres", "duckdb"])
def test_a_default_drawn_from_a_sequence_named_by_regclass(scratch_engine, target):
    engine = scratch_engine(target, "ddl")
    engine.script("CREATE SEQUENCE sn_id_seq")
    result = q.transpile("CREATE TABLE sn (id integer NOT NULL DEFAULT nextval('sn_id_seq'::regclass), v text)",
                         "postgres", DIALECT[target])
    assert result["success"], result.get("error")
    engine.script(";\n".join(result["transpiled_sql"]))
    engine.script("INSERT INTO sn (v) VALUES ('a'); INSERT INTO sn (v) VALUES ('b')")
    assert engine.run("SELECT id, v FROM sn ORDER BY id") == [(1, "a"), (2, "b")]
    select = q.transpile("SELECT currval('sn_id_seq'::regclass)", "postgres", DIALECT[target])
    assert engine.run(select["transpiled_sql"][0]) == [(2,)]


# Type names of several words the engines read, which failed to parse: each is written for every engine as the type
# its other spelling names (SQLite takes any run of words and reads what it holds from them: INT anywhere makes an
# integer, but FLOATING POINT keeps the floats its words name, which SQLite keeps there: 3.5 came back 4).
TYPE_SPELLINGS = [
    ("postgres", "BIT VARYING(8)", "VARBIT(8)"),
    ("postgres", "bit varying", "VARBIT"),
    ("mysql", "LONG VARBINARY", "MEDIUMBLOB"),
    ("sqlite", "UNSIGNED BIG INT", "BIGINT"),
    ("sqlite", "BIG INT", "BIGINT"),
    ("sqlite", "FLOATING POINT", "DOUBLE"),
    ("sqlite", "VARYING CHARACTER(20)", "VARCHAR(20)"),
    ("sqlite", "NATIVE CHARACTER(20)", "VARCHAR(20)"),
    ("sqlite", "LONG DOUBLE REAL", "DOUBLE"),
    ("sqlite", "EXACT NUMBER(10, 2)", "DECIMAL(10, 2)"),
]


@pytest.mark.parametrize("source,spelling,same_as", TYPE_SPELLINGS)
@pytest.mark.parametrize("target", [t for t in ENGINES if t != "sqlite"])
def test_a_type_of_several_words_is_written_as_its_other_spelling(source, spelling, same_as, target):
    written = [q.transpile(f"CREATE TABLE ts (c {t} NOT NULL, d INT)", DIALECT[source], DIALECT[target])
               for t in (spelling, same_as)]
    assert written[0] == {**written[1], "original_sql": written[0]["original_sql"]}


# SQLite keeps a type's words as written, and its rows hold what the words say, on every engine.
@pytest.mark.parametrize("spelling,value", [("UNSIGNED BIG INT", BIGINT_MAX), ("FLOATING POINT", 12),
                                            ("FLOATING POINT", 3.5),
                                            ("VARYING CHARACTER(20)", "twenty"), ("NATIVE CHARACTER(20)", "twenty")])
@pytest.mark.parametrize("target", ENGINES)
def test_a_sqlite_type_of_several_words_holds_its_values(scratch_engine, spelling, value, target):
    result = q.transpile(f"CREATE TABLE ts (c {spelling})", "sqlite", DIALECT[target])
    assert result["success"], result.get("error")
    if target == "sqlite":
        assert result["transpiled_sql"] == [f"CREATE TABLE ts (c {spelling})"]
    engine = scratch_engine(target, "ddl")
    engine.script(result["transpiled_sql"][0])
    engine.script(f"INSERT INTO ts (c) VALUES ({value!r})")
    assert engine.run("SELECT c FROM ts") == [(value,)]


# ---------------------------------------------------------------- column defaults that are no literal

# A DEFAULT of each form, from the dialects that write it, into every engine: the row inserted without
# the column holds the value (SQLite reads a DEFAULT that is no literal only in parentheses).
DEFAULTS = [
    ("NVL(NULL, 3)", ("snowflake", "oracle"), 3),
    ("ISNULL(NULL, 3)", ("tsql",), 3),
    ("COALESCE(NULL, 3)", ("postgres", "duckdb", "mysql", "snowflake"), 3),
    ("(1 + 2)", ("postgres", "duckdb", "mysql", "sqlite"), 3),
    ("-3", ("postgres", "duckdb", "mysql", "sqlite"), -3),
    ("ABS(-3)", ("postgres", "duckdb", "snowflake"), 3),
    ("1 + 2", ("postgres", "duckdb", "snowflake", "tsql"), 3),
    ("ABS(-2) * 3 - 1", ("postgres", "duckdb", "snowflake"), 5),
    ("NULL", ("postgres", "duckdb", "mysql", "sqlite"), None),
]
DEFAULT_CASES = [pytest.param(value, source, want, target, id=f"{source}:{value}-{target}")
                 for value, sources, want in DEFAULTS for source in sources for target in ENGINES]


@pytest.mark.parametrize("value, source, want, target", DEFAULT_CASES)
def test_a_column_default_that_is_no_literal(scratch_engine, value, source, want, target):
    result = q.transpile(f"CREATE TABLE dflt (k INT, b INT DEFAULT {value})", source, target)
    if not result["success"]:
        assert result["error"].startswith("Unsupported: "), result["error"]
        return
    engine = scratch_engine(target, "ddl")
    engine.script(";\n".join(result["transpiled_sql"]))
    engine.script("INSERT INTO dflt (k) VALUES (1)")
    assert engine.run("SELECT b FROM dflt") == [(want,)], result["transpiled_sql"]


# A sequence owned by a column: DuckDB's CREATE SEQUENCE takes no owner, and its ALTER SEQUENCE owns one by a table,
# so the owner follows the sequence once made. Each engine draws the sequence's first number.
@pytest.mark.parametrize("target", ["postgres", "duckdb"])
def test_a_sequence_owned_by_a_column_is_owned_once_made(scratch_engine, target):
    source = "CREATE TABLE lots (id BIGINT, v TEXT); CREATE SEQUENCE lots_id_seq START WITH 9 OWNED BY lots.id"
    scratch_engine("postgres", "ddl").script(source)
    result = q.transpile(source, "postgres", DIALECT[target])
    assert result["success"], result.get("error")
    engine = scratch_engine(target, "ddl")
    engine.script(";\n".join(result["transpiled_sql"]))
    assert engine.run("SELECT nextval('lots_id_seq')") == [(9,)]


# A dump's SET of a MySQL setting or user variable (saved, then changed for the load) names none PostgreSQL has, nor
# can DuckDB take an @ name, read a MySQL setting or choose a character set. Where it only saves a setting, chooses
# the client's character set or keeps a given 0 as 0 (as both engines' numbered columns do), it says nothing of the
# rows there and is left out; a setting that changes them is refused by name, where it was written as text the
# engines refused. A plain name is a setting too, which DuckDB would keep as a variable of its own and leave its
# setting as it was. Each source runs on MariaDB first.
@pytest.mark.parametrize("setting,outcome", [
    ("/*!40101 SET @OLD_CHARACTER_SET_CLIENT=@@CHARACTER_SET_CLIENT */", {"postgres": "left out", "duckdb": "left out"}),
    ("SET NAMES utf8mb4", {"postgres": "left out", "duckdb": "left out"}),
    ("/*!40014 SET @OLD_FOREIGN_KEY_CHECKS=@@FOREIGN_KEY_CHECKS, FOREIGN_KEY_CHECKS=0 */",
     {"postgres": "refused", "duckdb": "refused"}),
    ("SET time_zone = '+00:00'", {"postgres": "refused", "duckdb": "refused"}),
    ("/*!40101 SET SQL_MODE='NO_AUTO_VALUE_ON_ZERO' */", {"postgres": "left out", "duckdb": "left out"})])
@pytest.mark.parametrize("target", ["postgres", "duckdb"])
def test_a_mysql_setting_is_refused_where_the_target_has_none(scratch_engine, setting, outcome, target):
    script = f"{setting};\nCREATE TABLE sn (id INT)"
    scratch_engine("mysql", "ddl").script(script)
    result = q.transpile(script, "mysql", DIALECT[target])
    if outcome[target] == "refused":
        assert not result["success"] and "SET" in result["error"] and "not supported" in result["error"], result
        return
    assert result["success"], result.get("error")
    assert len(result["transpiled_sql"]) == (2 if outcome[target] == "kept" else 1), result["transpiled_sql"]
    engine = scratch_engine(target, "ddl")
    engine.script(";\n".join(result["transpiled_sql"]))
    assert engine.run("SELECT count(*) FROM sn") == [(0,)]


# A key on a column's first characters keeps what it enforces where the engine indexes no prefix: the unique one
# refuses a second name of the same three letters on every engine, MariaDB first. An unnamed key gets a name where
# the engine needs one; a FULLTEXT or SPATIAL key is refused by its name where no such index exists.
# The binary collation keeps the key as strict as the others' (MariaDB's default one ignores letter case).
PREFIX_KEYS = "CREATE TABLE kp (id INT, name VARCHAR(40) COLLATE utf8mb4_bin, UNIQUE KEY kp_name (name(3)), KEY (id, name(2)))"


@pytest.mark.parametrize("target", ENGINES)
def test_a_key_on_leading_characters_enforces_the_same_rows(scratch_engine, target):
    result = q.transpile(PREFIX_KEYS, "mysql", DIALECT[target])
    assert result["success"], result.get("error")
    for engine_name, sql in (("mysql", PREFIX_KEYS), (target, ";\n".join(result["transpiled_sql"]))):
        engine = scratch_engine(engine_name, "ddl")
        engine.script(sql)
        engine.script("INSERT INTO kp (id, name) VALUES (1, 'abcdef'), (2, 'abd')")
        with pytest.raises(Exception, match="(?i)unique|duplicate|constraint"):
            engine.script("INSERT INTO kp (id, name) VALUES (3, 'abcxyz')")
        assert engine.run("SELECT id, name FROM kp ORDER BY id") == [(1, "abcdef"), (2, "abd")]


@pytest.mark.parametrize("kind", ["FULLTEXT", "SPATIAL"])
@pytest.mark.parametrize("target", ["postgres", "sqlite", "duckdb"])
@pytest.mark.parametrize("form", ["CREATE TABLE kf (id INT, body TEXT, {kind} KEY kf_body (body))",
                                  "CREATE {kind} INDEX kf_body ON kf (body)",
                                  "  create\n{kind} index kf_body ON kf (body)"])
def test_a_key_kind_the_engine_lacks_is_refused_by_its_name(kind, target, form):
    result = q.transpile(form.format(kind=kind.lower() if form.startswith(" ") else kind), "mysql", DIALECT[target])
    assert not result["success"] and f"{kind} index" in result["error"], result


# A PostgreSQL serial holds any number of its integer, a negative one given too, and MySQL's own SERIAL (an unsigned
# BIGINT) refused it: the narrower serials reach MariaDB as their integer, numbered, by transpile and by the export
# alike, each holding its type's smallest value beside numbered rows.
NARROW_SERIALS = [("smallserial", "smallint", -32768, "transpile"), ("smallserial", "smallint", -32768, "export"),
                  ("serial", "int", -2147483648, "transpile"),
                  pytest.param("serial", "int", -2147483648, "export", marks=pytest.mark.xfail(
                      strict=True, reason="issue 94: a document read as MySQL's takes the imported SERIAL for "
                                          "MySQL's unsigned BIGINT"))]


@pytest.mark.parametrize("serial,type_,smallest,path", NARROW_SERIALS)
@pytest.mark.parametrize("key", [" PRIMARY KEY", ""])
def test_a_narrow_serial_keeps_its_integer_in_mysql(scratch_engine, serial, type_, smallest, path, key):
    ddl = f"CREATE TABLE sn (id {serial}{key}, v TEXT)"
    pg = scratch_engine("postgres", "ddl")
    pg.script(ddl)
    pg.script(f"INSERT INTO sn (id, v) VALUES ({smallest}, 'low')")
    if path == "transpile":
        transpiled = q.transpile(ddl, "postgres", "mysql")
        assert transpiled["success"], transpiled.get("error")
        text = ";\n".join(transpiled["transpiled_sql"])
    else:
        doc = json.loads(q.import_ddl(ddl, "postgres").to_json())
        doc["dialect"] = "mysql"
        text = q.export_ddl(q.Schema.from_json(json.dumps(doc)))
    engine = scratch_engine("mysql", "ddl")
    engine.script(text)
    engine.script(f"INSERT INTO sn (id, v) VALUES ({smallest}, 'low'); INSERT INTO sn (v) VALUES ('a')")
    assert engine.run("SELECT id, v FROM sn ORDER BY id") == [(smallest, "low"), (1, "a")], text
    assert engine.run("SELECT data_type FROM information_schema.columns WHERE table_schema = DATABASE() "
                      "AND table_name = 'sn' AND column_name = 'id'") == [(type_,)], text


# A stand-alone CREATE INDEX keeps what its keys hold on every engine: a MySQL key on a column's first n characters
# (whatever word names the column) is no call, a key's order, operator class, method, stored columns and storage
# words only store or find rows and are dropped where the engine has no place for them, and a filter that decides
# which rows a unique index holds is refused by name where the engine has none. Each case's rows go in on each
# engine; the duplicate must be refused, or taken, as on the source. A source that runs here runs first, and its
# catalogue (index names and uniqueness) is the reference; no engine here runs T-SQL, so its expectations are
# written by hand from what T-SQL documents (a unique index refuses a second equal key; a filtered one only among
# the rows of its filter). A unique key on a text column's first characters ignores letter case and trailing spaces
# as the whole column's key does: refused by name where keys keep them.
CASE_BLIND_KEY = "which the source compares without letter case"


def _prefix_case(word):
    return pytest.param(
        "mysql", f"CREATE TABLE kw (id INT, `{word}` VARCHAR(40));\nCREATE UNIQUE INDEX kw_ux ON kw (`{word}`(4), id DESC)",
        ["INSERT INTO kw VALUES (1, 'abcd-1')", "INSERT INTO kw VALUES (1, 'abce-1')"],
        "INSERT INTO kw VALUES (1, 'abcd-2')", True,
        {"postgres": CASE_BLIND_KEY, "sqlite": CASE_BLIND_KEY, "duckdb": CASE_BLIND_KEY}, id=f"prefix-{word}")


INDEX_KEYS = [_prefix_case(word) for word in ("name", "code", "first", "count", "year", "text")] + [
    # A column whose collation keeps letter case and trailing spaces apart keys its first characters as written.
    pytest.param("mysql", "CREATE TABLE kz (id INT, name VARCHAR(40) COLLATE utf8mb4_nopad_bin);\n"
                 "CREATE UNIQUE INDEX kz_ux ON kz (name(4))",
                 ["INSERT INTO kz VALUES (1, 'abcd-1')", "INSERT INTO kz VALUES (2, 'ABCD-1')",
                  "INSERT INTO kz VALUES (3, 'abc ')", "INSERT INTO kz VALUES (4, 'abc')"],
                 "INSERT INTO kz VALUES (5, 'abcd-2')", True, {}, id="prefix-binary"),
    pytest.param("mysql", "CREATE TABLE kn (id INT, name VARCHAR(40));\nCREATE INDEX kn_i ON kn (name(2))",
                 ["INSERT INTO kn (id, name) VALUES (1, 'abc')"], "INSERT INTO kn (id, name) VALUES (2, 'abc')",
                 False, {}, id="prefix-plain"),
    pytest.param("postgres", "CREATE TABLE ko (id INT, name VARCHAR(40));\n"
                 "CREATE UNIQUE INDEX ko_ux ON ko USING btree (name text_pattern_ops DESC NULLS LAST)",
                 ["INSERT INTO ko (id, name) VALUES (1, 'a')", "INSERT INTO ko (id, name) VALUES (2, 'b')"],
                 "INSERT INTO ko (id, name) VALUES (3, 'a')", True, {}, id="opclass-method-order"),
    pytest.param("postgres", "CREATE TABLE kg (a INT, b INT);\nCREATE UNIQUE INDEX kg_ux ON kg (a) INCLUDE (b)",
                 ["INSERT INTO kg (a, b) VALUES (1, 1)", "INSERT INTO kg (a, b) VALUES (2, 1)"],
                 "INSERT INTO kg (a, b) VALUES (1, 2)", True, {}, id="include"),
    pytest.param("postgres", "CREATE TABLE kp (a INT, gone INT);\nCREATE UNIQUE INDEX kp_ux ON kp (a) WHERE gone IS NULL",
                 ["INSERT INTO kp (a, gone) VALUES (1, NULL)", "INSERT INTO kp (a, gone) VALUES (1, 1)"],
                 "INSERT INTO kp (a, gone) VALUES (1, NULL)", True,
                 {"mysql": "a unique index with WHERE", "duckdb": "a unique index with WHERE"}, id="unique-partial"),
    pytest.param("postgres", "CREATE TABLE kq (a INT, gone INT);\nCREATE INDEX kq_i ON kq (a) WHERE gone IS NULL",
                 ["INSERT INTO kq (a, gone) VALUES (1, NULL)"], "INSERT INTO kq (a, gone) VALUES (1, NULL)", False, {},
                 id="plain-partial"),
    pytest.param("tsql", "CREATE TABLE [kt] ([code] [varchar](9) NULL, [v] [int] NULL);\n"
                 "CREATE UNIQUE NONCLUSTERED INDEX [kt_ux] ON [kt] ([code] ASC) INCLUDE ([v]) "
                 "WITH (PAD_INDEX = OFF, ONLINE = OFF) ON [PRIMARY]",
                 ["INSERT INTO kt (code, v) VALUES ('a', 1)", "INSERT INTO kt (code, v) VALUES ('b', 1)"],
                 "INSERT INTO kt (code, v) VALUES ('a', 2)", True, {}, id="tsql-nonclustered"),
    pytest.param("tsql", "CREATE TABLE [ku] ([seen] [int] NULL, [kind] [int] NULL);\n"
                 "CREATE CLUSTERED INDEX [ku_i] ON [ku] ([kind] ASC, [seen] DESC)",
                 ["INSERT INTO ku (seen, kind) VALUES (1, 1)"], "INSERT INTO ku (seen, kind) VALUES (1, 1)", False, {},
                 id="tsql-clustered"),
    # A key's collation decides which keys are equal. DuckDB takes COLLATE NOCASE on a key but its index compares
    # the bytes, so 'ABC' beside 'abc' goes in: the rule is refused by name where no collation of the target keeps it.
    pytest.param("sqlite", "CREATE TABLE kc (name TEXT);\nCREATE UNIQUE INDEX kc_ux ON kc (name COLLATE NOCASE)",
                 ["INSERT INTO kc (name) VALUES ('abc')"], "INSERT INTO kc (name) VALUES ('ABC')", True,
                 {"postgres": "COLLATE NOCASE", "mysql": "COLLATE NOCASE", "duckdb": "COLLATE NOCASE"},
                 id="sqlite-nocase-key"),
]


@pytest.mark.parametrize("source,script,rows,duplicate,refuses,refused", INDEX_KEYS)
@pytest.mark.parametrize("target", ENGINES)
def test_an_index_key_holds_the_same_rows(scratch_engine, source, script, rows, duplicate, refuses, refused, target):
    result = q.transpile(script, DIALECT[source], DIALECT[target])
    if target in refused:
        assert not result["success"] and refused[target] in result["error"], result
        return
    assert result["success"], result.get("error")
    runs = [(source, script)] if source in ENGINES else []
    indexes = {}
    for engine_name, sql in runs + [(target, ";\n".join(result["transpiled_sql"]))]:
        engine = scratch_engine(engine_name, "ddl")
        engine.script(sql)
        indexes[engine_name] = read_catalog(engine)["indexes"]
        for row in rows:
            engine.script(row)
        if refuses:
            with pytest.raises(Exception, match="(?i)unique|duplicate|constraint"):
                engine.script(duplicate)
        else:
            engine.script(duplicate)
    assert indexes[target] == indexes.get(source, indexes[target]), result["transpiled_sql"]
    assert indexes[target], result["transpiled_sql"]


# MariaDB indexes no expression: a key on a call or a COLLATE is refused by name there, and still made elsewhere.
EXPRESSION_KEYS = [("postgres", "CREATE TABLE kx (name VARCHAR(10));\nCREATE UNIQUE INDEX kx_u ON kx (lower(name))"),
                   ("postgres", "CREATE TABLE kx (name VARCHAR(10));\nCREATE INDEX kx_i ON kx (lower(name), name)"),
                   ("postgres", 'CREATE TABLE kx (name VARCHAR(10));\nCREATE UNIQUE INDEX kx_u ON kx (name COLLATE "C")'),
                   ("sqlite", "CREATE TABLE kx (name TEXT);\nCREATE UNIQUE INDEX kx_u ON kx (name COLLATE BINARY DESC)"),
                   ("duckdb", "CREATE TABLE kx (name VARCHAR);\nCREATE INDEX kx_i ON kx ((name || 'x'))")]


@pytest.mark.parametrize("source, script", EXPRESSION_KEYS)
def test_an_expression_key_is_refused_where_no_index_takes_one(source, script):
    result = q.transpile(script, DIALECT[source], "mysql")
    assert not result["success"] and "an index key on an expression" in result["error"], result


# A binary collation on a key is the target's own (PostgreSQL's "C"), or none where its texts compare so already.
@pytest.mark.parametrize("target", ["postgres", "duckdb"])
def test_a_binary_key_collation_is_the_targets_binary_one(scratch_engine, target):
    script = "CREATE TABLE kb (name TEXT);\nCREATE UNIQUE INDEX kb_ux ON kb (name COLLATE BINARY)"
    result = q.transpile(script, "sqlite", DIALECT[target])
    assert result["success"], result.get("error")
    for engine_name, sql in (("sqlite", script), (target, ";\n".join(result["transpiled_sql"]))):
        engine = scratch_engine(engine_name, "ddl")
        engine.script(sql)
        engine.script("INSERT INTO kb (name) VALUES ('abc'); INSERT INTO kb (name) VALUES ('ABC')")
        with pytest.raises(Exception, match="(?i)unique|duplicate|constraint"):
            engine.script("INSERT INTO kb (name) VALUES ('abc')")


# An SSMS script as it is saved: GO lines end its batches, SET ANSI_NULLS ON and its neighbours set the client's
# session to what every other engine does (left out), a default is a named constraint FOR its column (the column's
# default elsewhere), and CHECK CONSTRAINT turns on the checks every other engine always makes (left out). No engine
# here runs T-SQL: each expectation is written by hand from what T-SQL documents of the script.
SSMS_SCRIPTS = [
    pytest.param("SET ANSI_NULLS ON\nGO\nSET QUOTED_IDENTIFIER ON\nGO\nSET ANSI_PADDING ON\nGO\n"
                 "CREATE TABLE [sg]([id] [int] NOT NULL, [qty] [int] NULL) ON [PRIMARY]\nGO\n",
                 ["INSERT INTO sg (id) VALUES (1)"], "SELECT id, qty FROM sg", [(1, None)], None, {},
                 id="go-and-settings"),
    pytest.param("CREATE TABLE [sd]([id] [int] NOT NULL, [qty] [int] NULL)\nGO 1\n"
                 "ALTER TABLE [sd] ADD CONSTRAINT [DF_sd_qty] DEFAULT ((0)) FOR [qty]\ngo -- the default\n",
                 ["INSERT INTO sd (id) VALUES (1)"], "SELECT id, qty FROM sd", [(1, 0)], None,
                 {"sqlite": "ALTER TABLE ... ALTER COLUMN"}, id="default-for"),
    pytest.param("CREATE TABLE [sc]([id] [int] NOT NULL, [qty] [int] NULL)\nGO\n"
                 "ALTER TABLE [sc] WITH CHECK ADD CONSTRAINT [CK_sc_qty] CHECK (([qty]>=(0)))\nGO\n"
                 "ALTER TABLE [sc] CHECK CONSTRAINT [CK_sc_qty]\nGO\n",
                 ["INSERT INTO sc (id, qty) VALUES (1, 0)"], "SELECT id, qty FROM sc", [(1, 0)],
                 "INSERT INTO sc (id, qty) VALUES (2, -1)",
                 {"sqlite": "ALTER TABLE ... ADD CHECK", "duckdb": "ALTER TABLE ... ADD CHECK"}, id="check-constraint"),
    # SSMS writes IGNORE_DUP_KEY = OFF on every key: the key refuses a second equal row, as everywhere.
    pytest.param("CREATE TABLE [si]([id] [int] NOT NULL, [qty] [int] NULL,\n"
                 " CONSTRAINT [PK_si] PRIMARY KEY CLUSTERED ([id] ASC)\n"
                 " WITH (PAD_INDEX = OFF, STATISTICS_NORECOMPUTE = OFF, IGNORE_DUP_KEY = OFF) ON [PRIMARY]) ON [PRIMARY]\n"
                 "GO\nCREATE UNIQUE NONCLUSTERED INDEX [UX_si_qty] ON [si] ([qty] ASC) WITH (IGNORE_DUP_KEY = OFF)\nGO\n",
                 ["INSERT INTO si (id, qty) VALUES (1, 1)"], "SELECT id, qty FROM si", [(1, 1)],
                 "INSERT INTO si (id, qty) VALUES (2, 1)", {}, id="ignore-dup-key-off"),
]


@pytest.mark.parametrize("script,inserts,query,rows,refused,lacks", SSMS_SCRIPTS)
@pytest.mark.parametrize("target", ENGINES)
def test_an_ssms_script_runs_as_saved(scratch_engine, script, inserts, query, rows, refused, lacks, target):
    result = q.transpile(script, "tsql", DIALECT[target])
    if target in lacks:
        assert not result["success"] and lacks[target] in result["error"], result
        return
    assert result["success"], result.get("error")
    engine = scratch_engine(target, "ddl")
    engine.script(";\n".join(result["transpiled_sql"]))
    for insert in inserts:
        engine.script(insert)
    if refused:
        with pytest.raises(Exception, match="(?i)check|constraint|duplicate"):
            engine.script(refused)
    assert engine.run(query) == rows, result["transpiled_sql"]


@pytest.mark.parametrize("statement,named", [("SET ANSI_NULLS OFF", "SET ANSI_NULLS OFF"),
                                             ("ALTER TABLE t NOCHECK CONSTRAINT c", "NOCHECK CONSTRAINT"),
                                             ("CREATE CLUSTERED COLUMNSTORE INDEX cci ON t", "COLUMNSTORE index"),
                                             ("ALTER TABLE t WITH NOCHECK ADD CONSTRAINT c CHECK (a > 0)",
                                              "WITH NOCHECK"),
                                             # GO n runs its batch n times: one statement would run it once.
                                             ("INSERT INTO t (a) VALUES (1)\nGO 3\n", "GO 3"),
                                             ("INSERT INTO t (a) VALUES (1)\n  go\t12 -- twelve rows\n", "go\t12"),
                                             # IGNORE_DUP_KEY = ON has an insert leave out a row whose key is
                                             # taken, where every other engine refuses the insert.
                                             ("CREATE UNIQUE INDEX ux ON t (a) WITH (IGNORE_DUP_KEY = ON)",
                                              "IGNORE_DUP_KEY = ON"),
                                             ("CREATE TABLE t ([a] [int] NOT NULL, CONSTRAINT [PK_t] PRIMARY KEY "
                                              "CLUSTERED ([a] ASC) WITH (PAD_INDEX = OFF, IGNORE_DUP_KEY = ON) "
                                              "ON [PRIMARY]) ON [PRIMARY]", "IGNORE_DUP_KEY = ON"),
                                             ("ALTER TABLE [t] ADD CONSTRAINT [UQ_t] UNIQUE NONCLUSTERED ([a]) "
                                              "WITH (ignore_dup_key = on)", "IGNORE_DUP_KEY = ON")])
@pytest.mark.parametrize("target", ENGINES)
def test_an_ssms_statement_the_target_cannot_follow_is_refused_by_name(statement, named, target):
    result = q.transpile(statement, "tsql", DIALECT[target])
    assert not result["success"] and named in result["error"], result


# SQLite's ALTER TABLE adds no constraint, and DuckDB's none but a primary key: a UNIQUE added by ALTER TABLE is the
# unique index that enforces it there, refusing the same second row as the source engine does (which runs first).
@pytest.mark.parametrize("source,script", [
    ("postgres", "CREATE TABLE ua (a INT, b INT);\nALTER TABLE ONLY ua ADD CONSTRAINT ua_a_key UNIQUE (a, b)"),
    ("mysql", "CREATE TABLE ua (a INT, b INT);\nALTER TABLE ua ADD UNIQUE (a, b)")])
@pytest.mark.parametrize("target", ["sqlite", "duckdb"])
def test_a_unique_added_by_alter_holds_where_alter_adds_none(scratch_engine, source, script, target):
    result = q.transpile(script, DIALECT[source], DIALECT[target])
    assert result["success"], result.get("error")
    for engine_name, sql in ((source, script), (target, ";\n".join(result["transpiled_sql"]))):
        engine = scratch_engine(engine_name, "ddl")
        engine.script(sql)
        engine.script("INSERT INTO ua (a, b) VALUES (1, 1), (1, 2), (NULL, 1), (NULL, 1)")
        with pytest.raises(Exception, match="(?i)unique|duplicate|constraint"):
            engine.script("INSERT INTO ua (a, b) VALUES (1, 2)")


# A key made as a unique index where the target's tables take no such key is dropped as that index: after the
# DROP CONSTRAINT the table takes a second equal row, as on the source (which runs first).
KEYS_MADE_AS_INDEXES = [
    ("postgres", "CREATE TABLE uk (a INT, b INT);\nALTER TABLE uk ADD CONSTRAINT uk_a UNIQUE (a);\n"
                 "ALTER TABLE uk DROP CONSTRAINT uk_a"),
    ("mysql", "CREATE TABLE uk (a VARCHAR(9) COLLATE utf8mb4_bin, b INT, CONSTRAINT uk_a UNIQUE (a(3)));\nALTER TABLE uk DROP CONSTRAINT uk_a")]


@pytest.mark.parametrize("source,script,target", [(source, script, target) for source, script in KEYS_MADE_AS_INDEXES
                                                  for target in ("postgres", "sqlite", "duckdb") if target != source])
def test_a_key_made_as_an_index_is_dropped_as_that_index(scratch_engine, source, script, target):
    result = q.transpile(script, DIALECT[source], DIALECT[target])
    assert result["success"], result.get("error")
    for engine_name, sql in ((source, script), (target, ";\n".join(result["transpiled_sql"]))):
        engine = scratch_engine(engine_name, "ddl")
        engine.script(sql)
        engine.script("INSERT INTO uk (a, b) VALUES ('1', 1), ('1', 2)")
        assert not read_catalog(engine)["indexes"], (engine_name, result["transpiled_sql"])


# MySQL names an index within its table, and the other three engines within the schema beside the tables: an index
# whose name the text already gave another index, or a table, is named <table>_<name> there, and a later DROP INDEX
# of it follows. MariaDB runs the source first; each engine must hold the same indexes on the same tables.
SAME_INDEX_NAMES = """CREATE TABLE customers (id INT PRIMARY KEY, status INT, KEY idx_status (status));
CREATE TABLE invoices (id INT PRIMARY KEY, status INT, customer_id INT, KEY idx_status (status),
  KEY customers (customer_id));
CREATE TABLE orders (id INT PRIMARY KEY, status INT);
CREATE UNIQUE INDEX idx_status ON orders (status, id);
DROP INDEX idx_status ON invoices"""


@pytest.mark.parametrize("target", ENGINES)
def test_an_index_name_each_table_keeps_is_made_apart_where_names_are_shared(scratch_engine, target):
    result = q.transpile(SAME_INDEX_NAMES, "mysql", DIALECT[target])
    assert result["success"], result.get("error")
    held = {}
    for engine_name, sql in (("mysql", SAME_INDEX_NAMES), (target, ";\n".join(result["transpiled_sql"]))):
        engine = scratch_engine(engine_name, "ddl")
        engine.script(sql)
        held[engine_name] = sorted((table, unique) for _, table, unique in read_catalog(engine)["indexes"])
    assert held[target] == held["mysql"] == [("customers", False), ("invoices", False), ("orders", True)], \
        result["transpiled_sql"]


# Once a table is renamed, a DROP INDEX by the name its index had in MySQL may name an index the text gave
# another table on the target: refused by name, never the other table's index dropped.
RENAMED_BEFORE_DROP = """CREATE TABLE a (id INT PRIMARY KEY, code INT);
CREATE UNIQUE INDEX ux ON a (code);
CREATE TABLE b (id INT PRIMARY KEY, code INT);
CREATE UNIQUE INDEX ux ON b (code);
ALTER TABLE b RENAME TO c;
DROP INDEX ux ON c"""


@pytest.mark.parametrize("target", [e for e in ENGINES if e != "mysql"])
def test_a_drop_index_of_a_name_another_table_holds_is_refused(scratch_engine, target):
    scratch_engine("mysql", "ddl").script(RENAMED_BEFORE_DROP)  # the source runs it
    result = q.transpile(RENAMED_BEFORE_DROP, "mysql", DIALECT[target])
    assert not result["success"] and "DROP INDEX" in result["error"], result


# A change of a column's type keeps its NOT NULL, its default and its numbering on PostgreSQL and DuckDB; MySQL's
# MODIFY COLUMN restates the column whole, so what the text gave the column goes with the new type. The source runs
# the script first; the rows each engine then holds, and the insert each refuses, must be the same.
TYPE_CHANGES = [
    pytest.param("CREATE TABLE ac (id INT PRIMARY KEY, qty INT NOT NULL DEFAULT 5, note VARCHAR(9) DEFAULT 'x');\n"
                 "ALTER TABLE ac ALTER COLUMN qty TYPE BIGINT;\nALTER TABLE ac ALTER COLUMN note TYPE VARCHAR(20)",
                 ["INSERT INTO ac (id) VALUES (1)"], "INSERT INTO ac (id, qty) VALUES (2, NULL)",
                 "SELECT id, qty, note FROM ac", id="not-null-and-defaults"),
    pytest.param("CREATE TABLE ad (id INT PRIMARY KEY, qty INT NOT NULL DEFAULT 5);\n"
                 "ALTER TABLE ad RENAME COLUMN qty TO amount;\nALTER TABLE ad ALTER COLUMN amount SET DEFAULT 7;\n"
                 "ALTER TABLE ad ALTER COLUMN amount TYPE BIGINT",
                 ["INSERT INTO ad (id) VALUES (1)"], "INSERT INTO ad (id, amount) VALUES (2, NULL)",
                 "SELECT id, amount FROM ad", id="renamed-then-new-default"),
    pytest.param("CREATE TABLE ae (id INT PRIMARY KEY, qty INT NOT NULL DEFAULT 5);\n"
                 "ALTER TABLE ae ALTER COLUMN qty DROP DEFAULT;\nALTER TABLE ae ALTER COLUMN qty DROP NOT NULL;\n"
                 "ALTER TABLE ae ALTER COLUMN qty TYPE BIGINT",
                 ["INSERT INTO ae (id) VALUES (1)", "INSERT INTO ae (id, qty) VALUES (2, NULL)"], None,
                 "SELECT id, qty FROM ae", id="dropped-default-and-not-null"),
    # MySQL sets NOT NULL only by restating the column: with its type, as changed, and its default.
    pytest.param("CREATE TABLE ah (id INT PRIMARY KEY, qty SMALLINT DEFAULT 5);\n"
                 "ALTER TABLE ah ALTER COLUMN qty TYPE INT;\nALTER TABLE ah ALTER COLUMN qty SET NOT NULL",
                 ["INSERT INTO ah (id) VALUES (1)", "INSERT INTO ah (id, qty) VALUES (2, 2147483647)"],
                 "INSERT INTO ah (id, qty) VALUES (3, NULL)", "SELECT id, qty FROM ah", id="set-not-null"),
]


@pytest.mark.parametrize("source", ["postgres", "duckdb"])
@pytest.mark.parametrize("script,inserts,refused,query", TYPE_CHANGES)
def test_a_change_of_type_keeps_what_the_column_held(scratch_engine, source, script, inserts, refused, query):
    result = q.transpile(script, DIALECT[source], "mysql")
    assert result["success"], result.get("error")
    rows = {}
    for engine_name, sql in ((source, script), ("mysql", ";\n".join(result["transpiled_sql"]))):
        engine = scratch_engine(engine_name, "ddl")
        engine.script(sql)
        for insert in inserts:
            engine.script(insert)
        if refused:
            with pytest.raises(Exception, match="(?i)null"):
                engine.script(refused)
        rows[engine_name] = engine.run(query + " ORDER BY id")
    assert rows["mysql"] == rows[source], result["transpiled_sql"]


# What MODIFY COLUMN would drop and does not write again is refused by its name, whether the type changes or the
# column is restated for its NOT NULL.
@pytest.mark.parametrize("column,change,named", [
    ("s VARCHAR(5) COLLATE \"C\" NOT NULL", "TYPE VARCHAR(9)", "COLLATE"),
    ("qty INT NOT NULL CHECK (qty > 0)", "TYPE BIGINT", "CHECK"),
    ("qty INT NOT NULL DEFAULT 1 CHECK (qty <> 2)", "SET NOT NULL", "CHECK"),
    ("g INT GENERATED ALWAYS AS (id * 2) STORED", "TYPE BIGINT", "GENERATED"),
    ("g INT GENERATED ALWAYS AS (id * 2) STORED", "DROP NOT NULL", "GENERATED"),
])
def test_a_change_of_type_of_a_column_holding_what_modify_drops_is_refused_by_name(column, change, named):
    name = column.split()[0]
    script = f"CREATE TABLE ck (id INT, {column});\nALTER TABLE ck ALTER COLUMN {name} {change}"
    result = q.transpile(script, "postgresql", "mysql")
    assert not result["success"] and named in result["error"] and "MODIFY COLUMN" in result["error"], result


# MySQL's MODIFY COLUMN c t restates the column: NOT NULL and the default not written again are gone. T-SQL's
# ALTER COLUMN c t makes the column take NULL unless NOT NULL is written, and keeps its default. PostgreSQL and
# DuckDB keep both through a change of type, so the drops are written after it. A key's column stays NOT NULL.
# T-SQL has no engine here: its rows are written by hand from what T-SQL documents.
RESTATED_TYPES = [
    pytest.param("mysql", "CREATE TABLE rm (id INT PRIMARY KEY, ts INT NOT NULL DEFAULT 3);\n"
                 "ALTER TABLE rm MODIFY COLUMN ts BIGINT", ["INSERT INTO rm (id) VALUES (1)",
                                                            "INSERT INTO rm VALUES (2, NULL)"], None, id="mysql-modify"),
    pytest.param("mysql", "CREATE TABLE rk (id INT PRIMARY KEY, v INT);\nALTER TABLE rk MODIFY COLUMN id BIGINT;\n"
                 "ALTER TABLE rk MODIFY COLUMN v BIGINT", ["INSERT INTO rk VALUES (1, NULL)"], None,
                 id="mysql-modify-key-and-nullable"),
    pytest.param("mysql", "CREATE TABLE rt (id INT PRIMARY KEY, ts INT NOT NULL DEFAULT 3);\n"
                 "ALTER TABLE rt MODIFY COLUMN ts BIGINT;\nALTER TABLE rt MODIFY COLUMN ts INT",
                 ["INSERT INTO rt (id) VALUES (1)"], None, id="mysql-modify-twice"),
    pytest.param("tsql", "CREATE TABLE rs (id INT PRIMARY KEY, qty INT NOT NULL DEFAULT 5);\n"
                 "ALTER TABLE rs ALTER COLUMN qty BIGINT", ["INSERT INTO rs (id) VALUES (1)",
                                                            "INSERT INTO rs VALUES (2, NULL)"],
                 [(1, 5), (2, None)], id="tsql-alter-column"),
    pytest.param("tsql", "CREATE TABLE rn (id INT PRIMARY KEY, qty INT NULL DEFAULT 5);\n"
                 "ALTER TABLE rn ALTER COLUMN qty BIGINT NOT NULL", ["INSERT INTO rn (id) VALUES (1)"],
                 [(1, 5)], id="tsql-alter-column-not-null"),
]


# T-SQL's ALTER COLUMN c type NOT NULL restates the column as taking no NULL, whatever it took before: by hand, T-SQL
# refuses the NULL row after it.
@pytest.mark.parametrize("target", ENGINES[:2] + ["duckdb"])
def test_a_tsql_change_of_type_to_not_null_refuses_null(scratch_engine, target):
    script = "CREATE TABLE rq (id INT, qty INT NULL DEFAULT 5);\nALTER TABLE rq ALTER COLUMN qty BIGINT NOT NULL"
    result = q.transpile(script, "tsql", DIALECT[target])
    assert result["success"], result.get("error")
    engine = scratch_engine(target, "ddl")
    engine.script(";\n".join(result["transpiled_sql"]))
    engine.script("INSERT INTO rq (id) VALUES (1)")
    with pytest.raises(Exception, match="(?i)null"):
        engine.script("INSERT INTO rq VALUES (2, NULL)")
    assert [tuple(r) for r in engine.run("SELECT id, qty FROM rq")] == [(1, 5)]


KEY_TYPE_ON_DUCKDB = pytest.mark.xfail(strict=True, reason="waits on a refusal by name of a change of type of a key "
                                                             "column into DuckDB, which refuses the change")


@pytest.mark.parametrize("source,script,inserts,by_hand,target", [
    pytest.param(*case.values, target, id=f"{case.id}-{target}",
                 marks=[KEY_TYPE_ON_DUCKDB] if target == "duckdb" and "key" in case.id else [])
    for case in RESTATED_TYPES for target in ("postgres", "duckdb")])
def test_a_restating_change_of_type_drops_what_its_source_drops(scratch_engine, source, script, inserts, by_hand,
                                                                 target):
    result = q.transpile(script, DIALECT[source], DIALECT[target])
    assert result["success"], result.get("error")
    table = script.split()[2]
    query = f"SELECT * FROM {table} ORDER BY id"
    rows = {source: by_hand}
    for engine_name, sql in ((source, script), (target, ";\n".join(result["transpiled_sql"]))):
        if engine_name == "tsql":
            continue
        engine = scratch_engine(engine_name, "ddl")
        engine.script(sql)
        for insert in inserts:
            engine.script(insert)
        rows[engine_name] = [tuple(r) for r in engine.run(query)]
    assert rows[target] == [tuple(r) for r in rows[source]], result["transpiled_sql"]


def test_a_numbered_column_changed_in_type_still_numbers_its_rows(scratch_engine):
    script = "CREATE TABLE an (id SERIAL PRIMARY KEY, v TEXT);\nALTER TABLE an ALTER COLUMN id TYPE BIGINT"
    result = q.transpile(script, "postgresql", "mysql")
    assert result["success"], result.get("error")
    engine = scratch_engine("mysql", "ddl")
    engine.script(";\n".join(result["transpiled_sql"]))
    engine.script("INSERT INTO an (v) VALUES ('a'), ('b')")
    assert engine.run("SELECT id, v FROM an ORDER BY id") == [(1, "a"), (2, "b")]


# A column the text does not define may hold a NOT NULL or a default that MODIFY COLUMN would drop.
@pytest.mark.parametrize("script", [
    "ALTER TABLE elsewhere ALTER COLUMN qty TYPE BIGINT",
    "CREATE TABLE af (id INT, qty INT);\nALTER TABLE af ALTER COLUMN other TYPE BIGINT",
    "CREATE TABLE ag (id INT, qty INT);\nDROP TABLE ag;\nALTER TABLE ag ALTER COLUMN qty TYPE BIGINT",
    "ALTER TABLE elsewhere ALTER COLUMN qty SET NOT NULL",
    "ALTER TABLE elsewhere ALTER COLUMN qty DROP NOT NULL",
])
def test_a_change_of_type_of_a_column_the_text_does_not_define_is_refused(script):
    result = q.transpile(script, "postgresql", "mysql")
    assert not result["success"] and "ALTER COLUMN ..." in result["error"] and "the text does" in result["error"], result


# A dump gives each row its id. SQLite and MySQL then number a later row after the largest id given; PostgreSQL's
# and DuckDB's numbering goes on from its own count, and would give a later row an id already taken. PostgreSQL's
# count is moved on after each such INSERT; DuckDB, which cannot move it, keeps the given rows and refuses by the
# column's name a later row of the text that it would number. The source runs the script first: a later row must be
# numbered as it numbers it.
GIVEN_IDS = [
    pytest.param("sqlite", "CREATE TABLE dn (id INTEGER PRIMARY KEY, v TEXT);\nINSERT INTO dn VALUES(1,'a');\n"
                 "INSERT INTO dn VALUES(5,'b')", "INSERT INTO dn (v) VALUES ('c')", "dn", id="sqlite-row-id"),
    pytest.param("sqlite", "CREATE TABLE da (id INTEGER PRIMARY KEY AUTOINCREMENT, v TEXT);\n"
                 "INSERT INTO da (v, id) VALUES ('a', 3), ('b', 4)", "INSERT INTO da (v) VALUES ('c')", "da",
                 id="sqlite-autoincrement-named-columns"),
    pytest.param("sqlite", 'CREATE TABLE "Dump Rows" ("Id" INTEGER PRIMARY KEY, v TEXT);\n'
                 "INSERT INTO \"Dump Rows\" VALUES(7,'a')", "INSERT INTO \"Dump Rows\" (v) VALUES ('c')", '"Dump Rows"',
                 id="sqlite-quoted-names"),
    pytest.param("mysql", "CREATE TABLE dm (id INT NOT NULL AUTO_INCREMENT, v TEXT, PRIMARY KEY (id));\n"
                 "INSERT INTO dm VALUES (2,'a'),(9,'b')", "INSERT INTO dm (v) VALUES ('c')", "dm", id="mysql-dump"),
    # An id at or below the next one leaves the count where it stands (PostgreSQL takes no count below 1).
    pytest.param("mysql", "CREATE TABLE dq (id INT NOT NULL AUTO_INCREMENT, v TEXT, PRIMARY KEY (id));\n"
                 "INSERT INTO dq (v) VALUES ('a'), ('b'), ('x');\nDELETE FROM dq WHERE id = 3;\n"
                 "INSERT INTO dq VALUES (-3,'c')",
                 "INSERT INTO dq (v) VALUES ('d')", "dq", id="mysql-id-below-the-count"),
    pytest.param("mysql", "CREATE TABLE dw (id INT NOT NULL AUTO_INCREMENT, v TEXT, PRIMARY KEY (id));\n"
                 "INSERT INTO dw VALUES (-3,'a')", "INSERT INTO dw (v) VALUES ('b')", "dw", id="mysql-negative-id"),
    # An id given by an UPDATE is followed as one given by an INSERT.
    pytest.param("sqlite", "CREATE TABLE du (id INTEGER PRIMARY KEY, v TEXT);\nINSERT INTO du (v) VALUES ('a');\n"
                 "UPDATE du SET id = 50", "INSERT INTO du (v) VALUES ('b')", "du", id="sqlite-update-of-the-id"),
    pytest.param("mysql", "CREATE TABLE dv (id INT NOT NULL AUTO_INCREMENT, v TEXT, PRIMARY KEY (id));\n"
                 "INSERT INTO dv (v) VALUES ('a');\nUPDATE dv SET id = 50 WHERE v = 'a'", "INSERT INTO dv (v) VALUES ('b')",
                 "dv", id="mysql-update-of-the-id"),
    # SQLite numbers a row id without AUTOINCREMENT one past the largest id left: a deleted largest id comes again.
    pytest.param("sqlite", "CREATE TABLE dd (id INTEGER PRIMARY KEY, v TEXT);\nINSERT INTO dd VALUES (10,'a');\n"
                 "DELETE FROM dd WHERE id = 10", "INSERT INTO dd (v) VALUES ('b')", "dd", id="sqlite-largest-id-deleted"),
    pytest.param("sqlite", "CREATE TABLE db (id INTEGER PRIMARY KEY, v TEXT);\nINSERT INTO db (v) VALUES ('a'), ('b');\n"
                 "UPDATE db SET id = id + 10;\nUPDATE db SET id = id - 10", "INSERT INTO db (v) VALUES ('c')", "db",
                 id="sqlite-ids-moved-back"),
]


@pytest.mark.parametrize("source,script,later,table,target", [
    pytest.param(*case.values, target, id=f"{case.id}-{target}") for case in GIVEN_IDS for target in ENGINES
    if target != case.values[0]])
def test_rows_given_their_ids_leave_the_next_id_free(scratch_engine, source, script, later, table, target):
    result = q.transpile(script, DIALECT[source], DIALECT[target])
    assert result["success"], result.get("error")
    rows = {}
    query = f"SELECT * FROM {table} ORDER BY 1"
    if target == "duckdb":
        whole = q.transpile(f"{script};\n{later}", DIALECT[source], DIALECT[target])
        assert not whole["success"] and "column id" in whole["error"].lower(), whole
        for engine_name, sql in ((source, script), (target, ";\n".join(result["transpiled_sql"]))):
            engine = scratch_engine(engine_name, "ddl")
            engine.script(sql)
            rows[engine_name] = engine.run(query)
        assert rows[target] == rows[source], result["transpiled_sql"]
        return
    for engine_name in (source, target):
        sql, then = script, [later, query]
        if engine_name == target:
            sql = ";\n".join(result["transpiled_sql"])
            then = [q.transpile(t, DIALECT[source], DIALECT[target])["transpiled_sql"][0] for t in then]
        engine = scratch_engine(engine_name, "ddl")
        engine.script(sql)
        engine.script(then[0])
        rows[engine_name] = engine.run(then[1])
    assert rows[target] == rows[source], result["transpiled_sql"]


# Where the source's next id is not the one the target would give and the text goes on to number a row, that row is
# refused by name: a count of its own past ids given into a target that follows them, a deleted largest row id the
# source gives again where the target cannot be set back. The text before that row runs and gives the source's rows;
# the refused row, run there all the same, would get another id. (source, target, the text up to the row, the row)
NUMBERED_AFTER = [
    ("postgres", "mysql", "CREATE TABLE na (id SERIAL PRIMARY KEY, v TEXT);\nINSERT INTO na VALUES (5, 'a')",
     "INSERT INTO na (v) VALUES ('b')", "given their ids"),
    ("postgres", "sqlite", "CREATE TABLE na (id SERIAL PRIMARY KEY, v TEXT);\nINSERT INTO na (v, id) VALUES ('a', 5)",
     "INSERT INTO na (v) VALUES ('b')", "given their ids"),
    ("postgres", "mysql", "CREATE TABLE na (id INT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, v TEXT);\n"
     "INSERT INTO na (v) VALUES ('a');\nUPDATE na SET id = 7", "INSERT INTO na (v) VALUES ('b')", "given their ids"),
    ("sqlite", "duckdb", "CREATE TABLE na (id INTEGER PRIMARY KEY, v TEXT);\nINSERT INTO na (v) VALUES ('a'), ('b');\n"
     "DELETE FROM na WHERE id = 2", "INSERT INTO na (v) VALUES ('c')", "after a DELETE"),
    ("sqlite", "tsql", "CREATE TABLE na (id INTEGER PRIMARY KEY, v TEXT);\nINSERT INTO na (v) VALUES ('a'), ('b');\n"
     "DELETE FROM na WHERE id = 2", "INSERT INTO na (v) VALUES ('c')", "after a DELETE"),
]


@pytest.mark.parametrize("source,target,script,row,named", NUMBERED_AFTER,
                         ids=[f"{c[0]}-{c[1]}-{c[4]}" for c in NUMBERED_AFTER])
def test_a_row_numbered_after_ids_the_target_counts_otherwise_is_refused(scratch_engine, source, target, script, row,
                                                                         named):
    refused = q.transpile(script + ";\n" + row, DIALECT[source], DIALECT[target])
    assert not refused["success"] and named in refused["error"] and "numbering the column id" in refused["error"], refused
    before = q.transpile(script, DIALECT[source], DIALECT[target])
    assert before["success"], before.get("error")
    if target not in ENGINES:
        return
    query = "SELECT id, v FROM na ORDER BY id"
    rows = {}
    for engine_name, sql in ((source, script), (target, ";\n".join(before["transpiled_sql"]))):
        engine = scratch_engine(engine_name, "ddl")
        engine.script(sql)
        rows[engine_name] = engine.run(query)
        engine.script(row)
        rows[engine_name, "after"] = engine.run(query)
    assert rows[target] == rows[source], before["transpiled_sql"]
    assert rows[target, "after"] != rows[source, "after"]


# A count that never goes back gives no deleted largest id again on the target either: PostgreSQL's serial and
# identity, MariaDB's AUTO_INCREMENT.
DELETED_LARGEST = {
    "postgres": "CREATE TABLE nd (id SERIAL PRIMARY KEY, v TEXT)",
    "mysql": "CREATE TABLE nd (id INT NOT NULL AUTO_INCREMENT PRIMARY KEY, v TEXT)",
}


@pytest.mark.parametrize("source,target", [(s, t) for s in DELETED_LARGEST for t in ENGINES if t != s])
def test_a_deleted_largest_id_is_not_numbered_again(scratch_engine, source, target):
    script = DELETED_LARGEST[source] + ";\nINSERT INTO nd (v) VALUES ('a'), ('b');\nDELETE FROM nd WHERE id = 2;\n" \
        "INSERT INTO nd (v) VALUES ('c')"
    result = q.transpile(script, DIALECT[source], DIALECT[target])
    assert result["success"], result.get("error")
    rows = {}
    for engine_name, sql in ((source, script), (target, ";\n".join(result["transpiled_sql"]))):
        engine = scratch_engine(engine_name, "ddl")
        engine.script(sql)
        rows[engine_name] = engine.run("SELECT id, v FROM nd ORDER BY id")
    assert rows[target] == rows[source], result["transpiled_sql"]


# SQLite numbers a row id on from the largest id the table holds, which may be below 1; PostgreSQL's and MariaDB's
# counts start at 1. A numbered row after ids below 1 alone is refused by name (run statement by statement, the rows
# differ); once an id of 1 or more is held, the target's count gives the source's ids.
BELOW_ONE = [
    ("INSERT INTO nn VALUES (-3, 'a');\nINSERT INTO nn (v) VALUES ('b')", True),
    ("INSERT INTO nn VALUES (-3, 'a'), (-1 - 1, 'c');\nINSERT INTO nn (v) VALUES ('b')", True),
    ("INSERT INTO nn (v) VALUES ('a');\nINSERT INTO nn VALUES (-3, 'c');\nDELETE FROM nn WHERE id = 1;\n"
     "INSERT INTO nn (v) VALUES ('b')", True),
    ("INSERT INTO nn VALUES (-3, 'a'), (4, 'c');\nINSERT INTO nn (v) VALUES ('b')", False),
    ("INSERT INTO nn VALUES (-3, 'a')", False),
    ("INSERT INTO nn (v) VALUES ('a');\nUPDATE nn SET id = -1;\nINSERT INTO nn (v) VALUES ('b')", True),
    ("INSERT INTO nn (v) VALUES ('a'), ('c');\nUPDATE nn SET id = -id;\nINSERT INTO nn (v) VALUES ('b')", True),
    ("INSERT INTO nn (v) VALUES ('a');\nUPDATE nn SET id = 0;\nINSERT INTO nn (v) VALUES ('b')", False),
    ("INSERT INTO nn (v) VALUES ('a');\nUPDATE nn SET id = id + 10;\nINSERT INTO nn (v) VALUES ('b')", False),
]
# MariaDB's count moves on past where it stood when it is given an id below 1 (1, then -3, numbers 3), PostgreSQL's
# does not: only there does a numbered row before the id below 1 put the two back in step.
_BEFORE_BELOW_ONE = "INSERT INTO nn (v) VALUES ('a');\nINSERT INTO nn VALUES (-3, 'c');\nINSERT INTO nn (v) VALUES ('b')"


def refused_where_the_ids_part(scratch_engine, script, source, target, refused, reason, select):
    """A script whose stored ids part between source and target is refused by name; one that is translated keeps
    them. A refused script, run statement by statement as written, shows the rows it would part."""
    result = q.transpile(script, source, DIALECT[target])
    if refused:
        assert not result["success"] and reason in result["error"], result
        sql = [s for part in script.split(";\n") for s in q.transpile(part, source, DIALECT[target])["transpiled_sql"]]
    else:
        assert result["success"], result.get("error")
        sql = result["transpiled_sql"]
    rows = {}
    for engine_name, text in ((source, script), (target, ";\n".join(sql))):
        engine = scratch_engine(engine_name, "ddl")
        engine.script(text)
        rows[engine_name] = [tuple(r) for r in engine.run(select)]
    assert (rows[source] != rows[target]) == refused, (rows, sql)


@pytest.mark.parametrize("target,rows_sql,refused", [(t, r, f) for t in ("postgres", "mysql") for r, f in BELOW_ONE] +
                         [("postgres", _BEFORE_BELOW_ONE, False), ("mysql", _BEFORE_BELOW_ONE, True)])
def test_a_row_id_numbered_after_ids_below_one(scratch_engine, target, rows_sql, refused):
    refused_where_the_ids_part(scratch_engine, "CREATE TABLE nn (id INTEGER PRIMARY KEY, v TEXT);\n" + rows_sql,
                               "sqlite", target, refused, "after rows given ids below 1", "SELECT id, v FROM nn ORDER BY v")


# A 0 given to a numbered column: MariaDB numbers the row as for NULL, the others store 0. Where one side numbers it
# and the other stores it, the INSERT is refused by name; run on both as written, the rows differ.
ZERO_IDS = {"mysql": "CREATE TABLE nz (id INT NOT NULL AUTO_INCREMENT PRIMARY KEY, v TEXT)",
            "postgres": "CREATE TABLE nz (id SERIAL PRIMARY KEY, v TEXT)",
            "sqlite": "CREATE TABLE nz (id INTEGER PRIMARY KEY AUTOINCREMENT, v TEXT)"}


@pytest.mark.parametrize("source,target", [("mysql", "postgres"), ("mysql", "sqlite"), ("mysql", "duckdb"),
                                           ("postgres", "mysql"), ("sqlite", "mysql")])
def test_a_zero_id_one_side_numbers_is_refused(scratch_engine, source, target):
    insert = "INSERT INTO nz VALUES (0, 'a'), (2, 'b')"
    result = q.transpile(ZERO_IDS[source] + ";\n" + insert, DIALECT[source], DIALECT[target])
    assert not result["success"] and "INSERT of 0 into the numbered column id" in result["error"], result
    rows = {}
    for engine_name in (source, target):
        create = q.transpile(ZERO_IDS[source], DIALECT[source], DIALECT[engine_name])["transpiled_sql"]
        engine = scratch_engine(engine_name, "ddl")
        engine.script(";\n".join(create))
        engine.script(insert)
        rows[engine_name] = engine.run("SELECT id, v FROM nz ORDER BY v")
    assert rows[source] != rows[target]


# An id is judged as the column stores it: any constant spelling of 0 is a 0, other constants are ids as given.
# A value the text cannot tell (a column, a SELECT) is refused only where the target numbers a 0.
ZERO_SPELLINGS = [("1-1", True), ("'0'", True), ("-0", True), ("(0)", True), ("CAST(0 AS {int})", True),
                  ("2*0 + 0", True), ("2+3", False), ("'7'", False), ("-(-8)", False), ("CAST(9 AS {int})", False)]
CAST_INT = {"mysql": "SIGNED", "postgres": "INT", "sqlite": "INTEGER"}


@pytest.mark.parametrize("spelling,is_zero", ZERO_SPELLINGS)
@pytest.mark.parametrize("source,target", [("mysql", "postgres"), ("mysql", "sqlite"), ("postgres", "mysql"),
                                           ("sqlite", "mysql")])
def test_a_zero_id_is_judged_as_stored(scratch_engine, source, target, spelling, is_zero):
    value = spelling.format(int=CAST_INT[source])
    script = ZERO_IDS[source] + f";\nINSERT INTO nz VALUES ({value}, 'a'), (20, 'b')"
    result = q.transpile(script, DIALECT[source], DIALECT[target])
    rows = {}
    # Refused, the text run as each statement alone translates shows the rows the refusal guards against.
    parts = [s for part in script.split(";\n") for s in q.transpile(part, DIALECT[source], DIALECT[target])["transpiled_sql"]]
    for engine_name, sql in ((source, [script]), (target, parts if is_zero else result.get("transpiled_sql", []))):
        engine = scratch_engine(engine_name, "ddl")
        engine.script(";\n".join(sql))
        rows[engine_name] = engine.run("SELECT id, v FROM nz ORDER BY v")
    if is_zero:
        assert not result["success"] and "INSERT of 0 into the numbered column id" in result["error"], result
        assert rows[source] != rows[target]
    else:
        assert result["success"], result.get("error")
        assert rows[target] == rows[source], result["transpiled_sql"]


@pytest.mark.parametrize("source", ["postgres", "sqlite"])
def test_ids_from_a_select_are_refused_where_the_target_numbers_a_zero(scratch_engine, source):
    script = ZERO_IDS[source] + ";\nCREATE TABLE nzs (a INT, b TEXT);\nINSERT INTO nzs VALUES (0, 'x');\n" \
        "INSERT INTO nz SELECT a, b FROM nzs"
    result = q.transpile(script, DIALECT[source], "mysql")
    assert not result["success"] and "ids known only when it runs" in result["error"], result
    rows = {}
    for engine_name in (source, "mysql"):
        engine = scratch_engine(engine_name, "ddl")
        for part in script.split(";\n"):
            engine.script(";\n".join(q.transpile(part, DIALECT[source], DIALECT[engine_name])["transpiled_sql"]))
        rows[engine_name] = engine.run("SELECT id, v FROM nz ORDER BY v")
    assert rows[source] != rows["mysql"]


# An id the source numbers (a 0 in MariaDB, a NULL in MariaDB and SQLite) that only the run tells, given where the
# target would store the 0 or refuse the NULL: written so the target numbers it too (a NULL of the VALUES as DEFAULT,
# a 0 as NULL where the target numbers a NULL, else the sequence's next value). The whole script runs on both engines
# and every stored row, ids included, must be the source's.
_GIVEN_SOURCE = "CREATE TABLE nzs (a INT, b TEXT);\nINSERT INTO nzs VALUES (0, 'x'), (NULL, 'y'), (7, 'z')"
# DuckDB cannot move its sequence past given ids, and MariaDB numbers a 0 SQLite would store: those are refused by name.
# PostgreSQL's sequence numbers from its own count, not past an id given before in the statement: a query's ids, or a
# row after a given one, are refused there for a 0.
_GIVEN_REFUSED = {"duckdb": "into the numbered column id", "mysql": "ids known only when it runs",
                  "postgres": "ids known only when it runs"}
NUMBERED_AS_SOURCE = [
    ("mysql", "INSERT INTO nz SELECT a, b FROM nzs", {"duckdb", "postgres"}),
    ("mysql", "INSERT INTO nz (v, id) SELECT b, a AS given FROM nzs WHERE b <> 'q'", {"duckdb", "postgres"}),
    ("mysql", "INSERT INTO nz SELECT 0, b FROM nzs", {"duckdb", "postgres"}),
    # A text zero is the number 0 to the column: numbered by MariaDB.
    ("mysql", "INSERT INTO nz SELECT CONCAT(a, ''), b FROM nzs", {"duckdb", "postgres"}),
    ("mysql", "INSERT INTO nz SELECT ' 0', 'q'", {"duckdb", "postgres"}),
    ("mysql", "INSERT INTO nz VALUES ((SELECT MIN(a) FROM nzs), 'q'), (5, 's')", {"duckdb"}),
    ("mysql", "INSERT INTO nz VALUES ((SELECT MIN(a) FROM nzs), 'q'), (NULL, 'r'), (5, 's')", {"duckdb", "postgres"}),
    ("mysql", "INSERT INTO nz VALUES (NULL, 'r'), (NULL, 's')", set()),
    ("mysql", "INSERT INTO nz VALUES (NULL, 'r'), (7, 's'), (NULL, 't')", {"duckdb", "postgres"}),
    ("sqlite", "INSERT INTO nz SELECT a, b FROM nzs", {"duckdb", "mysql", "postgres-engine"}),
    ("sqlite", "INSERT INTO nz VALUES (NULL, 'r'), ((SELECT MAX(a) FROM nzs), 's')", {"duckdb", "mysql"}),
    ("sqlite", "INSERT INTO nz VALUES (NULL, 'r'), (NULL, 's')", set()),
]


@pytest.mark.parametrize("target", ["postgres", "sqlite", "duckdb", "mysql"])
@pytest.mark.parametrize("source,insert,refused", NUMBERED_AS_SOURCE)
def test_an_id_the_source_numbers_is_numbered_on_the_target(scratch_engine, source, insert, refused, target):
    if target == source:
        pytest.skip("one engine")
    script = f"{ZERO_IDS[source]};\n{_GIVEN_SOURCE};\n{insert};\nINSERT INTO nz (v) VALUES ('w')"
    result = q.transpile(script, DIALECT[source], DIALECT[target])
    if target in refused:
        assert not result["success"] and _GIVEN_REFUSED[target] in result["error"], result
        return
    if target + "-engine" in refused:
        return  # a NULL among given ids is left to PostgreSQL, which refuses it (see the strict xfail below)
    assert result["success"], result.get("error")
    rows = {}
    for engine_name, sql in ((source, script), (target, ";\n".join(result["transpiled_sql"]))):
        engine = scratch_engine(engine_name, "ddl")
        engine.script(sql)
        rows[engine_name] = engine.run("SELECT id, v FROM nz ORDER BY id")
    assert rows[target] == rows[source], result["transpiled_sql"]


@pytest.mark.xfail(strict=True, reason="waits on a NULL id of a query numbered on PostgreSQL past the ids given before "
                                       "it, as SQLite numbers it (PostgreSQL refuses the NULL)")
def test_a_null_id_of_a_query_is_numbered_past_given_ids(scratch_engine):
    script = f"{ZERO_IDS['sqlite']};\n{_GIVEN_SOURCE};\nINSERT INTO nz SELECT a, b FROM nzs"
    result = q.transpile(script, "sqlite", "postgres")
    rows = {}
    for engine_name, sql in (("sqlite", script), ("postgres", ";\n".join(result["transpiled_sql"]))):
        engine = scratch_engine(engine_name, "ddl")
        engine.script(sql)
        rows[engine_name] = engine.run("SELECT id, v FROM nz ORDER BY id")
    assert rows["postgres"] == rows["sqlite"]


# Where the target numbers by a sequence (a query's rows may give ids before the ones the source numbers), or the
# query's rows would change (DISTINCT, a set operation) or its id is a star, a 0 the source numbers from a query is
# refused by name; run as each statement alone translates, the rows differ.
ZERO_QUERIES_REFUSED = [
    ("postgres", "INSERT INTO nz (v, id) SELECT b, a FROM nzs ORDER BY b DESC"),
    ("postgres", "INSERT INTO nz SELECT a, b FROM nzs"),
    ("sqlite", "INSERT INTO nz SELECT * FROM nzs"),
    ("sqlite", "INSERT INTO nz SELECT DISTINCT a, b FROM nzs"),
]


@pytest.mark.parametrize("target,insert", ZERO_QUERIES_REFUSED)
def test_a_zero_the_source_numbers_from_a_query_the_target_cannot_number_is_refused(scratch_engine, target, insert):
    script = f"{ZERO_IDS['mysql']};\nCREATE TABLE nzs (a INT, b TEXT);\nINSERT INTO nzs VALUES (0, 'x'), (7, 'z');\n{insert}"
    result = q.transpile(script, "mysql", DIALECT[target])
    assert not result["success"] and "ids known only when it runs" in result["error"], result
    rows = {}
    for engine_name in ("mysql", target):
        engine = scratch_engine(engine_name, "ddl")
        for part in script.split(";\n"):
            engine.script(";\n".join(q.transpile(part, "mysql", DIALECT[engine_name])["transpiled_sql"]))
        rows[engine_name] = engine.run("SELECT id, v FROM nz ORDER BY v")
    assert rows["mysql"] != rows[target]


# TRUNCATE starts the count again (MySQL, T-SQL, PostgreSQL's RESTART IDENTITY) or lets it go on (PostgreSQL, DuckDB).
# The target writes its form of the same, or refuses by name where it has none. T-SQL's rows are written by hand from
# what it documents (TRUNCATE sets an identity back to its seed).
TRUNCATED = {"mysql": "CREATE TABLE nt (id INT NOT NULL AUTO_INCREMENT PRIMARY KEY, v TEXT)",
             "postgres": "CREATE TABLE nt (id SERIAL PRIMARY KEY, v TEXT)",
             "tsql": "CREATE TABLE nt (id INT IDENTITY(1,1) PRIMARY KEY, v VARCHAR(5))"}
TRUNCATIONS = [("mysql", "TRUNCATE TABLE nt", [(1, "c")]), ("postgres", "TRUNCATE nt", [(3, "c")]),
               ("postgres", "TRUNCATE nt RESTART IDENTITY", [(1, "c")]), ("postgres", "TRUNCATE nt CONTINUE IDENTITY",
                                                                          [(3, "c")]),
               ("tsql", "TRUNCATE TABLE nt", [(1, "c")])]


@pytest.mark.parametrize("target", ["postgres", "mysql", "duckdb", "sqlite"])
@pytest.mark.parametrize("source,truncate,rows", TRUNCATIONS)
def test_truncate_sets_the_count_as_the_source_does(scratch_engine, source, truncate, rows, target):
    script = TRUNCATED[source] + ";\nINSERT INTO nt (v) VALUES ('a'), ('b');\n" + truncate + \
        ";\nINSERT INTO nt (v) VALUES ('c')"
    if source != "tsql":
        engine = scratch_engine(source, "ddl")
        engine.script(script)
        assert [tuple(r) for r in engine.run("SELECT id, v FROM nt ORDER BY id")] == rows
    if source == target:
        return
    result = q.transpile(script, DIALECT[source], DIALECT[target])
    restarts = rows == [(1, "c")]
    if (target == "duckdb" and restarts) or (target == "mysql" and not restarts):
        assert not result["success"] and "TRUNCATE of the table numbering the column id" in result["error"], result
        return
    assert result["success"], result.get("error")
    engine = scratch_engine(target, "ddl")
    engine.script(";\n".join(result["transpiled_sql"]))
    assert [tuple(r) for r in engine.run("SELECT id, v FROM nt ORDER BY id")] == rows, result["transpiled_sql"]


# A transaction MariaDB opens by START TRANSACTION is opened by BEGIN where the target has no START TRANSACTION
# (SQLite, T-SQL): rolled back on SQLite, its row is gone as on MariaDB. Its modes have no place there: refused.
def test_start_transaction_into_a_target_without_it(scratch_engine):
    script = "CREATE TABLE tx (a INT);\nINSERT INTO tx VALUES (1);\nSTART TRANSACTION;\nINSERT INTO tx VALUES (2);\nROLLBACK"
    rows = {}
    for engine_name in ("mysql", "sqlite"):
        result = q.transpile(script, "mysql", DIALECT[engine_name])
        assert result["success"], result.get("error")
        engine = scratch_engine(engine_name, "ddl")
        engine.script(";\n".join(result["transpiled_sql"]))
        rows[engine_name] = [tuple(r) for r in engine.run("SELECT a FROM tx ORDER BY a")]
    assert rows["sqlite"] == rows["mysql"] == [(1,)], rows
    assert q.transpile("START TRANSACTION", "mysql", "tsql")["transpiled_sql"] == ["BEGIN TRANSACTION"]
    refused = q.transpile("START TRANSACTION READ ONLY", "mysql", "sqlite")
    assert not refused["success"] and "START TRANSACTION with a mode" in refused["error"], refused


# What a transaction holds. MariaDB commits the open transaction at a definition or TRUNCATE, and the statement
# with it, so a later ROLLBACK undoes neither; the others undo both. SQLite's ROLLBACK takes back the ids its rows
# took, the others' counts keep them. Where source and target differ, the ROLLBACK (or the numbered row after it) is
# refused by name; written as it would be without that refusal, the rows differ. Elsewhere the script gives the
# source's rows.
TRANSACTED = {"mysql": ("CREATE TABLE nx (id INT NOT NULL AUTO_INCREMENT PRIMARY KEY, v TEXT)", "START TRANSACTION"),
              "postgres": ("CREATE TABLE nx (id SERIAL PRIMARY KEY, v TEXT)", "BEGIN"),
              "sqlite": ("CREATE TABLE nx (id INTEGER PRIMARY KEY, v TEXT)", "BEGIN")}
DEFINITIONS_COMMIT = {"mysql"}
ROLLBACK_TAKES_NUMBERS = {"sqlite"}
HELD = "ROLLBACK of a transaction holding a"
TAKEN_BACK = "after a ROLLBACK of rows numbered in its transaction"
TRANSACTIONS = [  # (what follows the opening, the refusal where definitions commit on one side only, where ids do)
    ("INSERT INTO nx (v) VALUES ('c');\nCREATE TABLE nw (a INT);\nROLLBACK", HELD, None),
    ("INSERT INTO nx (v) VALUES ('c');\nCREATE TABLE nw (a INT);\nCOMMIT", None, None),
    ("INSERT INTO nx (v) VALUES ('c');\nROLLBACK", None, None),
    ("INSERT INTO nx (v) VALUES ('c');\nROLLBACK;\nINSERT INTO nx (v) VALUES ('d')", None, TAKEN_BACK),
    ("INSERT INTO nx VALUES (10, 'c');\nROLLBACK;\nINSERT INTO nx (v) VALUES ('d')", None, TAKEN_BACK),
    ("INSERT INTO nx (v) VALUES ('c');\nCOMMIT;\nINSERT INTO nx (v) VALUES ('d')", None, None),
]
TRUNCATED_IN_TRANSACTION = {"mysql": "TRUNCATE nx;\nROLLBACK", "postgres": "TRUNCATE nx;\nROLLBACK"}
# Pairs another rule refuses first, by its own name: a given id into DuckDB, an id given in PostgreSQL, whose count
# does not follow it, into one that does, and a TRUNCATE whose count the target cannot start again or keep.
REFUSED_BEFORE = {("INSERT INTO nx VALUES (10", "duckdb"), ("INSERT INTO nx VALUES (10", "postgres-mysql"),
                  ("INSERT INTO nx VALUES (10", "postgres-sqlite"),
                  ("TRUNCATE", "mysql-duckdb"), ("TRUNCATE", "postgres-mysql")}


def _transaction_cases():
    for source, (_, opening) in TRANSACTED.items():
        bodies = [(b, d, n) for b, d, n in TRANSACTIONS]
        if source in TRUNCATED_IN_TRANSACTION:
            bodies.append((TRUNCATED_IN_TRANSACTION[source], HELD, None))
        for body, definition, numbers in bodies:
            for target in ("postgres", "mysql", "sqlite", "duckdb"):
                if target == source or any(body.startswith(b) and p in (target, source + "-" + target)
                                           for b, p in REFUSED_BEFORE):
                    continue
                refusal = None
                if definition and ((source in DEFINITIONS_COMMIT) != (target in DEFINITIONS_COMMIT)):
                    refusal = definition
                elif numbers and ((source in ROLLBACK_TAKES_NUMBERS) != (target in ROLLBACK_TAKES_NUMBERS)):
                    refusal = numbers
                yield source, target, opening + ";\n" + body, refusal


@pytest.mark.parametrize("source,target,body,refusal", list(_transaction_cases()))
def test_a_transaction_holds_what_the_source_says(scratch_engine, source, target, body, refusal):
    script = TRANSACTED[source][0] + ";\nINSERT INTO nx (v) VALUES ('a'), ('b');\n" + body
    result = q.transpile(script, DIALECT[source], DIALECT[target])
    if refusal:
        assert not result["success"] and refusal in result["error"], result
        # What would be written without the refusal: the script up to its last statement, which is the refused one,
        # then that statement alone.
        before, last = script.rsplit(";\n", 1)
        sql = [s for part in (before, last) for s in q.transpile(part, DIALECT[source], DIALECT[target])["transpiled_sql"]]
    else:
        assert result["success"], result.get("error")
        sql = result["transpiled_sql"]
    rows = {}
    for engine_name, text in ((source, script), (target, ";\n".join(sql))):
        engine = scratch_engine(engine_name, "ddl")
        engine.script(text)
        rows[engine_name] = [tuple(r) for r in engine.run("SELECT id, v FROM nx ORDER BY v")]
    assert (rows[source] != rows[target]) == bool(refusal), (rows, sql)


# SQLite has no TRUNCATE: a table the text did not make is emptied by DELETE FROM; several tables, CASCADE or IF
# EXISTS have no such form and are refused by name.
@pytest.mark.parametrize("source", ["mysql", "postgres"])
def test_truncate_into_a_target_without_it(scratch_engine, source):
    engine = scratch_engine("sqlite", "ddl")
    engine.script("CREATE TABLE tt (a INT);\nINSERT INTO tt VALUES (1), (2)")
    result = q.transpile("TRUNCATE TABLE tt", DIALECT[source], "sqlite")
    assert result["success"], result.get("error")
    engine.script(";\n".join(result["transpiled_sql"]))
    assert engine.run("SELECT COUNT(*) FROM tt") == [(0,)], result["transpiled_sql"]
    for refused in ("TRUNCATE TABLE tt, tu", "TRUNCATE TABLE tt CASCADE" if source == "postgres" else "TRUNCATE tt, tu"):
        result = q.transpile(refused, DIALECT[source], "sqlite")
        assert not result["success"] and "TRUNCATE of several tables" in result["error"], result


# ONLY names the table without those that inherit from it; the targets have no inheritance, so the table alone is
# what it names there. A schema the text names beside a table it made unqualified may be the same: its count is set
# as the source sets it.
TRUNCATE_FORMS = [
    ("postgres", "CREATE TABLE nt (id SERIAL PRIMARY KEY, v TEXT)", "TRUNCATE ONLY nt RESTART IDENTITY"),
    ("postgres", "CREATE TABLE nt (id SERIAL PRIMARY KEY, v TEXT)", "TRUNCATE TABLE ONLY nt"),
    ("postgres", "CREATE TABLE nt (id SERIAL PRIMARY KEY, v TEXT)", "TRUNCATE public.nt RESTART IDENTITY"),
    ("mysql", "CREATE TABLE nt (id INT NOT NULL AUTO_INCREMENT PRIMARY KEY, v TEXT)", "TRUNCATE ddl.nt"),
    ("postgres", "CREATE TABLE nt (id SERIAL PRIMARY KEY, v TEXT)", "TRUNCATE ONLY public.nt RESTART IDENTITY"),
    ("postgres", "CREATE TABLE nt (id SERIAL PRIMARY KEY, v TEXT)", "TRUNCATE nt * RESTART IDENTITY"),
    ("postgres", "CREATE TABLE nt (id SERIAL PRIMARY KEY, v TEXT)", "TRUNCATE nt RESTART IDENTITY RESTRICT"),
    # A DELETE or UPDATE of the table under its schema's name names it as made too, and keeps its count.
    ("sqlite", "CREATE TABLE nt (id INTEGER PRIMARY KEY AUTOINCREMENT, v TEXT)", "DELETE FROM main.nt"),
    ("sqlite", "CREATE TABLE nt (id INTEGER PRIMARY KEY AUTOINCREMENT, v TEXT)", "DELETE FROM main.nt WHERE v = 'b'"),
    ("postgres", "CREATE TABLE nt (id SERIAL PRIMARY KEY, v TEXT)", "DELETE FROM public.nt WHERE v = 'a'"),
    ("postgres", "CREATE TABLE nt (id SERIAL PRIMARY KEY, v TEXT)", "UPDATE public.nt SET v = 'z' WHERE v = 'a'"),
]


@pytest.mark.parametrize("target", ENGINES)
@pytest.mark.parametrize("source,create,truncate", TRUNCATE_FORMS, ids=[c[2] for c in TRUNCATE_FORMS])
def test_truncate_forms_empty_the_table_and_set_its_count(scratch_engine, source, create, truncate, target):
    if target == source:
        return
    script = f"{create};\nINSERT INTO nt (v) VALUES ('a'), ('b');\n{truncate};\nINSERT INTO nt (v) VALUES ('c')"
    engine = scratch_engine(source, "ddl")
    engine.script(script)
    expected = [tuple(r) for r in engine.run("SELECT id, v FROM nt ORDER BY id")]
    result = q.transpile(script, DIALECT[source], DIALECT[target])
    if not result["success"]:
        # A count the target cannot set as the source does is refused by name.
        assert "TRUNCATE of the table numbering the column id" in result["error"], result
        return
    assert not any(" ONLY " in s for s in result["transpiled_sql"]), result["transpiled_sql"]
    # The schema the source names is the one it made the table in: the table is named as it was made.
    engine = scratch_engine(target, "ddl")
    engine.script(";\n".join(result["transpiled_sql"]))
    assert [tuple(r) for r in engine.run("SELECT id, v FROM nt ORDER BY id")] == expected, result["transpiled_sql"]


# MariaDB's TRUNCATE names one table and takes no CASCADE: several tables, or the tables referencing one, are refused
# by name. A table another text made in that schema keeps its qualifier.
@pytest.mark.parametrize("truncate,error", [("TRUNCATE nt, nu RESTART IDENTITY", "TRUNCATE of several tables"),
                                            ("TRUNCATE nt RESTART IDENTITY CASCADE", "TRUNCATE ... CASCADE"),
                                            ("TRUNCATE nt, nu CASCADE", "TRUNCATE ... CASCADE")])
def test_truncate_forms_mariadb_lacks_are_refused_by_name(truncate, error):
    script = f"CREATE TABLE nt (id SERIAL PRIMARY KEY);\nCREATE TABLE nu (id SERIAL PRIMARY KEY);\n{truncate}"
    result = q.transpile(script, "postgresql", "mysql")
    assert not result["success"] and error in result["error"], result


def test_truncate_of_a_table_made_qualified_keeps_the_qualifier():
    result = q.transpile("CREATE TABLE ddl.nt (id INT);\nTRUNCATE public.nt;\nTRUNCATE ddl.nt", "postgresql", "mysql")
    assert result["success"] and result["transpiled_sql"][1:] == ["TRUNCATE TABLE public.nt", "TRUNCATE TABLE ddl.nt"], result


# A numbered row after a negative id given past numbered rows: MariaDB numbers it past where its count stood (1, then
# -3, numbers 3), the others go on from their count (2). Refused by name from MariaDB where the rows differ; where the
# negative id comes first, or no row is numbered after it, the rows are the same and the text is translated.
NEGATIVE_IDS = [
    ("INSERT INTO ng (v) VALUES ('a');\nINSERT INTO ng VALUES (-3, 'b');\nINSERT INTO ng (v) VALUES ('c')", True),
    ("INSERT INTO ng (v) VALUES ('a');\nINSERT INTO ng VALUES (-1, 'b');\nINSERT INTO ng (v) VALUES ('c')", True),
    ("INSERT INTO ng VALUES (-3, 'b');\nINSERT INTO ng (v) VALUES ('a'), ('c')", False),
    ("INSERT INTO ng (v) VALUES ('a');\nINSERT INTO ng VALUES (-3, 'b')", False),
    # MariaDB's count stays after several rows numbered in one INSERT, and a larger id given later sets both counts.
    ("INSERT INTO ng (v) VALUES ('a'), ('b'), ('c');\nINSERT INTO ng VALUES (-1, 'x');\nINSERT INTO ng (v) VALUES ('d')",
     False),
    ("INSERT INTO ng (v) VALUES ('a'), ('b');\nINSERT INTO ng VALUES (-3, 'x');\nINSERT INTO ng (v) VALUES ('c')", False),
    ("INSERT INTO ng (v) VALUES ('a');\nINSERT INTO ng VALUES (-3, 'b');\nINSERT INTO ng VALUES (7, 'p');\n"
     "INSERT INTO ng (v) VALUES ('c')", False),
    ("INSERT INTO ng (v) VALUES ('a');\nINSERT INTO ng VALUES (-3, 'b');\nINSERT INTO ng VALUES (2, 'p');\n"
     "INSERT INTO ng (v) VALUES ('c')", False),
    ("INSERT INTO ng (v) VALUES ('a');\nINSERT INTO ng VALUES (-3, 'b');\nINSERT INTO ng VALUES (-7, 'p');\n"
     "INSERT INTO ng (v) VALUES ('c')", True),
    ("INSERT INTO ng (v) VALUES ('a');\nINSERT INTO ng (v) VALUES ('b');\nINSERT INTO ng VALUES (-3, 'x');\n"
     "INSERT INTO ng (v) VALUES ('c')", False),
    ("INSERT INTO ng (v) VALUES ('a');\nINSERT INTO ng VALUES (-3, 'b');\nINSERT INTO ng VALUES (-5, 'x');\n"
     "INSERT INTO ng (v) VALUES ('c')", True),
    ("INSERT INTO ng VALUES (-4, 'x');\nINSERT INTO ng (v) VALUES ('a');\nINSERT INTO ng VALUES (-3, 'b');\n"
     "INSERT INTO ng (v) VALUES ('c')", True),
    ("INSERT INTO ng (v) VALUES ('a'), ('b'), ('c'), ('d');\nINSERT INTO ng VALUES (-3, 'x');\n"
     "INSERT INTO ng (v) VALUES ('e')", False),
]


@pytest.mark.parametrize("target", ["postgres", "sqlite"])
@pytest.mark.parametrize("rows_sql,refused", NEGATIVE_IDS)
def test_a_row_numbered_after_a_negative_id(scratch_engine, target, rows_sql, refused):
    script = "CREATE TABLE ng (id INT NOT NULL AUTO_INCREMENT PRIMARY KEY, v VARCHAR(5));\n" + rows_sql
    refused_where_the_ids_part(scratch_engine, script, "mysql", target, refused, "after a negative id",
                               "SELECT id, v FROM ng ORDER BY v")


# SQL Server numbers an IDENTITY row only where the INSERT leaves the column out: DEFAULT and NULL given it are refused
# without IDENTITY_INSERT. Written by hand from what T-SQL documents (no engine here runs it): a row the source numbers
# leaves the column out of the list; one beside a row given its id, or without a list, is refused by name.
TSQL_NUMBERED = [
    ("mysql", "CREATE TABLE tn (id INT AUTO_INCREMENT PRIMARY KEY, v VARCHAR(5))",
     "INSERT INTO tn (id, v) VALUES (NULL, 'a'), (NULL, 'b')", "INSERT INTO tn (v) VALUES ('a'), ('b')"),
    ("mysql", "CREATE TABLE tn (id INT AUTO_INCREMENT PRIMARY KEY, v VARCHAR(5))",
     "INSERT INTO tn (v, id) VALUES ('a', DEFAULT)", "INSERT INTO tn (v) VALUES ('a')"),
    ("postgres", "CREATE TABLE tn (id SERIAL PRIMARY KEY, v TEXT)",
     "INSERT INTO tn (id, v) VALUES (DEFAULT, 'a')", "INSERT INTO tn (v) VALUES ('a')"),
    ("sqlite", "CREATE TABLE tn (id INTEGER PRIMARY KEY, v TEXT)",
     "INSERT INTO tn (id, v) VALUES (NULL, 'a')", "INSERT INTO tn (v) VALUES ('a')"),
    ("postgres", "CREATE TABLE tn (id SERIAL PRIMARY KEY)", "INSERT INTO tn (id) VALUES (DEFAULT)",
     "INSERT INTO tn DEFAULT VALUES"),
    ("mysql", "CREATE TABLE tn (id INT AUTO_INCREMENT PRIMARY KEY, v VARCHAR(5))",
     "INSERT INTO tn VALUES (NULL, 'a')", "without a column list"),
    ("mysql", "CREATE TABLE tn (id INT AUTO_INCREMENT PRIMARY KEY, v VARCHAR(5))",
     "INSERT INTO tn (id, v) VALUES (NULL, 'a'), (5, 'b')", "beside rows given their ids"),
]


@pytest.mark.parametrize("source,create,insert,written", TSQL_NUMBERED, ids=[c[2] for c in TSQL_NUMBERED])
def test_a_row_tsql_numbers_leaves_its_identity_out(source, create, insert, written):
    result = q.transpile(f"{create};\n{insert}", DIALECT[source], "tsql")
    if written.startswith("INSERT"):
        assert result["success"], result.get("error")
        assert result["transpiled_sql"][-1] == written, result["transpiled_sql"]
    else:
        assert not result["success"] and written in result["error"] and "column id" in result["error"], result


# From T-SQL, an INSERT without a column list gives its values to the columns beside the IDENTITY one, which it
# numbers. Rows written by hand from what T-SQL documents (no engine here runs it); the targets run the translation.
# Where an ALTER has changed the table's columns the list cannot be told: refused by name.
TSQL_LIST_LEFT_OUT = [
    ("CREATE TABLE tn (id INT IDENTITY(1,1) PRIMARY KEY, q INT);\nINSERT INTO tn VALUES (7);\n"
     "INSERT INTO tn VALUES (8), (9)", "SELECT id, q FROM tn ORDER BY id", [(1, 7), (2, 8), (3, 9)]),
    ("CREATE TABLE tn (id INT IDENTITY, q INT, w INT);\nINSERT INTO tn VALUES (7, 70)",
     "SELECT id, q, w FROM tn ORDER BY id", [(1, 7, 70)]),
    ("CREATE TABLE tn (n VARCHAR(10), id INT IDENTITY(1,1));\nINSERT INTO tn VALUES ('a');\nINSERT INTO tn VALUES ('b')",
     "SELECT id, n FROM tn ORDER BY id", [(1, "a"), (2, "b")]),
    ("CREATE TABLE tn (id INT IDENTITY(1,1) PRIMARY KEY, n VARCHAR(10));\nINSERT INTO tn SELECT 'a'",
     "SELECT id, n FROM tn ORDER BY id", [(1, "a")]),
    ("CREATE TABLE tn (id INT IDENTITY(1,1) PRIMARY KEY, q INT);\nALTER TABLE tn ADD w INT;\nINSERT INTO tn VALUES (7, 8)",
     None, "whose other columns the text does not tell"),
]


@pytest.mark.parametrize("target", ENGINES)
@pytest.mark.parametrize("script,query,rows", TSQL_LIST_LEFT_OUT, ids=[c[0].split(";")[-1] for c in TSQL_LIST_LEFT_OUT])
def test_a_tsql_insert_without_a_list_leaves_the_identity_out(scratch_engine, target, script, query, rows):
    result = q.transpile(script, "tsql", DIALECT[target])
    if query is None:
        assert not result["success"] and rows in result["error"] and "column id" in result["error"], result
        return
    if target == "sqlite" and "PRIMARY KEY" not in script:
        # SQLite numbers only its row id key.
        assert not result["success"] and "single-column primary key" in result["error"], result
        return
    assert result["success"], result.get("error")
    engine = scratch_engine(target, "ddl")
    engine.script(";\n".join(result["transpiled_sql"]))
    assert [tuple(r) for r in engine.run(query)] == rows, result["transpiled_sql"]


# SQLite's AUTOINCREMENT count moves with INSERTs only; the next row takes one past it or the largest id left.
# An UPDATE of the id moves the others' count (MariaDB) or not at all (PostgreSQL), so a later numbered row is refused.
AUTOINCREMENT_UPDATES = [("UPDATE na SET id = 10 WHERE id = 2", [(1, "a"), (10, "b"), (11, "c")]),
                         ("UPDATE na SET id = 10 WHERE id = 2;\nUPDATE na SET id = 2 WHERE id = 10",
                          [(1, "a"), (2, "b"), (3, "c")]),
                         ("UPDATE na SET id = 10 WHERE id = 2;\nDELETE FROM na WHERE id = 10", [(1, "a"), (3, "c")])]


@pytest.mark.parametrize("target", ["postgres", "mysql"])
@pytest.mark.parametrize("updates,rows", AUTOINCREMENT_UPDATES)
def test_an_update_of_an_autoincrement_id_then_a_numbered_row_is_refused(scratch_engine, updates, rows, target):
    script = "CREATE TABLE na (id INTEGER PRIMARY KEY AUTOINCREMENT, v TEXT);\nINSERT INTO na (v) VALUES ('a'), ('b');\n" \
        + updates + ";\nINSERT INTO na (v) VALUES ('c')"
    engine = scratch_engine("sqlite", "ddl")
    engine.script(script)
    assert [tuple(r) for r in engine.run("SELECT id, v FROM na ORDER BY id")] == rows
    result = q.transpile(script, "sqlite", DIALECT[target])
    assert not result["success"] and "after an UPDATE of its ids" in result["error"], result
    before = script.rsplit(";\n", 1)[0]
    assert q.transpile(before, "sqlite", DIALECT[target])["success"]


# A T-SQL dump gives an identity its ids between SET IDENTITY_INSERT t ON and OFF; a numbered column elsewhere takes
# them without it. The rows are written by hand from what T-SQL documents: the identity goes on past the largest id.
TSQL_DUMP = ("CREATE TABLE ti (id INT IDENTITY(1,1) PRIMARY KEY, v VARCHAR(5));\nINSERT INTO ti (v) VALUES ('a');\n"
             "SET IDENTITY_INSERT dbo.ti ON;\nINSERT INTO ti (id, v) VALUES (5, 'b');\nSET IDENTITY_INSERT dbo.ti OFF;\n"
             "INSERT INTO ti (v) VALUES ('c')")


@pytest.mark.parametrize("target", ENGINES)
def test_a_tsql_dump_of_given_ids_numbers_on_past_them(scratch_engine, target):
    result = q.transpile(TSQL_DUMP, "tsql", DIALECT[target])
    if target == "duckdb":
        assert not result["success"] and "numbered column id" in result["error"], result
        return
    assert result["success"], result.get("error")
    assert not any("IDENTITY_INSERT" in s for s in result["transpiled_sql"]), result["transpiled_sql"]
    engine = scratch_engine(target, "ddl")
    engine.script(";\n".join(result["transpiled_sql"]))
    assert [tuple(r) for r in engine.run("SELECT id, v FROM ti ORDER BY id")] == [(1, "a"), (5, "b"), (6, "c")]


def test_set_identity_insert_reads_back_as_written():
    for text in ("SET IDENTITY_INSERT dbo.ti ON", "SET IDENTITY_INSERT [Order Lines] OFF"):
        result = q.transpile(text, "tsql", "tsql")
        assert result["success"] and result["transpiled_sql"] == [text], result
    assert "ON or OFF" in q.transpile("SET IDENTITY_INSERT ti", "tsql", "postgresql")["error"]


# A row left to be numbered (no id) gives the numbering nothing to follow: nothing moves it.
LEFT_TO_NUMBER = "CREATE TABLE dz (id INTEGER PRIMARY KEY, v TEXT);\nINSERT INTO dz (v) VALUES ('a');\n" \
                 "INSERT INTO dz (v) VALUES ('b')"


@pytest.mark.parametrize("target", ["postgres", "duckdb"])
def test_rows_left_to_be_numbered_are_numbered_as_written(scratch_engine, target):
    result = q.transpile(LEFT_TO_NUMBER, "sqlite", DIALECT[target])
    assert result["success"], result.get("error")
    rows = {}
    for engine_name, sql in (("sqlite", LEFT_TO_NUMBER), (target, ";\n".join(result["transpiled_sql"]))):
        engine = scratch_engine(engine_name, "ddl")
        engine.script(sql)
        engine.script("INSERT INTO dz (v) VALUES ('c')")
        rows[engine_name] = engine.run("SELECT id, v FROM dz ORDER BY id")
    assert rows[target] == rows["sqlite"], result["transpiled_sql"]


# CONCURRENTLY keeps the table writable while PostgreSQL makes or drops the index: the index is the same without it.
# PostgreSQL runs it outside a transaction, so each statement runs on its own.
@pytest.mark.parametrize("target", ENGINES)
def test_an_index_made_concurrently_holds_the_same_rows_without_the_word(scratch_engine, target):
    script = "CREATE TABLE kc (a INT);\nCREATE UNIQUE INDEX CONCURRENTLY kc_ux ON kc (a)"
    result = q.transpile(script, "postgresql", DIALECT[target])
    assert result["success"], result.get("error")
    engine = scratch_engine(target, "ddl")
    for statement in result["transpiled_sql"]:
        engine.script(statement)
    engine.script("INSERT INTO kc (a) VALUES (1)")
    with pytest.raises(Exception, match="(?i)unique|duplicate|constraint"):
        engine.script("INSERT INTO kc (a) VALUES (1)")
    assert [u for _, _, u in read_catalog(engine)["indexes"]] == [True], result["transpiled_sql"]


# A rule that changes rows beyond those a statement writes: a column set on every update of its row, a foreign key
# that deletes or changes the rows naming a row that goes. A target without the rule refuses it by name; the engines
# that have it run the translation and do as the source does.
FK_ROWS = "INSERT INTO rp VALUES (1), (2); INSERT INTO rc VALUES (1, 1), (2, 2)"
ROW_RULES = [
    pytest.param("mysql", "CREATE TABLE ru (id INT PRIMARY KEY, v INT, seen TIMESTAMP NULL DEFAULT NULL "
                 "ON UPDATE CURRENT_TIMESTAMP)", "ON UPDATE", {"postgres", "sqlite", "duckdb"},
                 "INSERT INTO ru (id, v) VALUES (1, 1), (2, 1)", "UPDATE ru SET v = 2 WHERE id = 1",
                 "SELECT id, seen IS NOT NULL FROM ru ORDER BY id", [(1, 1), (2, 0)], id="on-update-column"),
    pytest.param("postgres", "CREATE TABLE rp (id INT PRIMARY KEY);\n"
                 "CREATE TABLE rc (id INT PRIMARY KEY, p INT REFERENCES rp (id) ON DELETE CASCADE)",
                 "ON DELETE CASCADE", {"duckdb"}, FK_ROWS, "DELETE FROM rp WHERE id = 1",
                 "SELECT id, p FROM rc ORDER BY id", [(2, 2)], id="column-cascade"),
    pytest.param("postgres", "CREATE TABLE rp (id INT PRIMARY KEY);\n"
                 "CREATE TABLE rc (id INT PRIMARY KEY, p INT, FOREIGN KEY (p) REFERENCES rp (id) ON UPDATE SET NULL)",
                 "ON UPDATE SET NULL", {"duckdb"}, FK_ROWS, "UPDATE rp SET id = 3 WHERE id = 1",
                 "SELECT id, p FROM rc ORDER BY id", [(1, None), (2, 2)], id="table-set-null"),
    pytest.param("postgres", "CREATE TABLE rp (id INT PRIMARY KEY);\nCREATE TABLE rc (id INT PRIMARY KEY, p INT);\n"
                 "ALTER TABLE rc ADD CONSTRAINT rc_p FOREIGN KEY (p) REFERENCES rp (id) ON DELETE CASCADE",
                 "ON DELETE CASCADE", {"duckdb"}, FK_ROWS, "DELETE FROM rp WHERE id = 2",
                 "SELECT id, p FROM rc ORDER BY id", [(1, 1)], id="added-cascade"),
]


@pytest.mark.parametrize("source,script,named,lacking,rows,change,query,expected", ROW_RULES)
@pytest.mark.parametrize("target", ["postgres", "mysql", "duckdb"])
def test_a_rule_that_changes_rows_is_kept_or_refused_by_name(scratch_engine, source, script, named, lacking, rows,
                                                             change, query, expected, target):
    result = q.transpile(script, DIALECT[source], DIALECT[target])
    if target in lacking:
        assert not result["success"] and named in result["error"], result
        return
    assert result["success"], result.get("error")
    engine = scratch_engine(target, "ddl")
    engine.script(";\n".join(result["transpiled_sql"]))
    engine.script(rows)
    engine.script(change)
    assert engine.run(query) == expected, result["transpiled_sql"]


# A foreign key that only refuses (NO ACTION, RESTRICT) is the one DuckDB keeps: the delete of a named row is refused.
@pytest.mark.parametrize("action", ["", " ON DELETE NO ACTION", " ON DELETE RESTRICT"])
def test_a_foreign_key_that_only_refuses_is_kept_in_duckdb(scratch_engine, action):
    script = f"CREATE TABLE rp (id INT PRIMARY KEY);\nCREATE TABLE rc (id INT PRIMARY KEY, p INT REFERENCES rp (id){action})"
    result = q.transpile(script, "postgresql", "duckdb")
    assert result["success"], result.get("error")
    engine = scratch_engine("duckdb", "ddl")
    engine.script(";\n".join(result["transpiled_sql"]))
    engine.script("INSERT INTO rp VALUES (1); INSERT INTO rc VALUES (1, 1)")
    with pytest.raises(Exception, match="(?i)foreign|constraint|referenced"):
        engine.script("DELETE FROM rp WHERE id = 1")


# MySQL names an index within its table, and DROP INDEX names the table: a DROP INDEX of another engine's text
# names the table the text made the index on, or is refused by name where the text made no such index.
@pytest.mark.parametrize("source", ["postgres", "sqlite", "duckdb"])
def test_a_drop_index_names_the_table_its_index_is_on(scratch_engine, source):
    script = ('CREATE TABLE di (a INT, b INT);\nCREATE TABLE dj (a INT);\nCREATE INDEX di_a ON di (a);\n'
              'CREATE UNIQUE INDEX "Dj B" ON dj (a);\nDROP INDEX di_a;\nDROP INDEX IF EXISTS "Dj B"')
    result = q.transpile(script, DIALECT[source], "mysql")
    assert result["success"], result.get("error")
    for engine_name, sql in ((source, script), ("mysql", ";\n".join(result["transpiled_sql"]))):
        engine = scratch_engine(engine_name, "ddl")
        engine.script(sql)
        assert not read_catalog(engine)["indexes"], (engine_name, result["transpiled_sql"])
    refused = q.transpile("DROP INDEX di_a", DIALECT[source], "mysql")
    assert not refused["success"] and "DROP INDEX" in refused["error"], refused


# MariaDB renames an index by its table's ALTER TABLE; the other engines have no such form and refuse it by name.
@pytest.mark.parametrize("target", ENGINES)
def test_a_renamed_index_is_renamed_or_refused_by_name(scratch_engine, target):
    script = "CREATE TABLE ri (a INT, KEY ri_a (a));\nALTER TABLE ri RENAME INDEX ri_a TO ri_b"
    result = q.transpile(script, "mysql", DIALECT[target])
    if target != "mysql":
        assert not result["success"] and "RENAME INDEX" in result["error"], result
        return
    assert result["success"], result.get("error")
    engine = scratch_engine(target, "ddl")
    engine.script(";\n".join(result["transpiled_sql"]))
    assert [name for name, _, _ in read_catalog(engine)["indexes"]] == ["ri_b"], result["transpiled_sql"]


# MariaDB compares text without letter case unless a collation says otherwise, and so does a unique key on it: 'ABC'
# is refused beside 'abc', where the other engines store both. A key on such a column is refused by name; one whose
# column tells case apart (a binary collation, the table's) keeps both rows as MariaDB does.
CASE_BLIND_KEYS = [
    "CREATE TABLE kb (id INT, name VARCHAR(10) UNIQUE)",
    "CREATE TABLE kb (id INT, name VARCHAR(10) PRIMARY KEY)",
    "CREATE TABLE kb (id INT, name VARCHAR(10), UNIQUE KEY kb_name (name))",
    "CREATE TABLE kb (id INT, name CHAR(10), PRIMARY KEY (id, name))",
    "CREATE TABLE kb (id INT, name VARCHAR(10));\nCREATE UNIQUE INDEX kb_ux ON kb (name)",
    "CREATE TABLE kb (id INT);\nALTER TABLE kb ADD COLUMN name VARCHAR(10) UNIQUE",
    "CREATE TABLE kb (id INT, name VARCHAR(10));\nALTER TABLE kb ADD CONSTRAINT kb_u UNIQUE (name)",
    "CREATE TABLE kb (id INT, name VARCHAR(10) CHARACTER SET utf8mb4 UNIQUE)",
    "CREATE TABLE kb (id INT, name VARCHAR(10) COLLATE utf8mb4_general_ci UNIQUE) COLLATE=utf8mb4_bin",
]
CASE_KEPT_KEYS = [
    "CREATE TABLE kb (id INT, name VARCHAR(10) COLLATE utf8mb4_bin UNIQUE)",
    "CREATE TABLE kb (id INT, name VARCHAR(10) UNIQUE) DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin",
    "CREATE TABLE kb (id INT UNIQUE, name VARCHAR(10))",
    "CREATE TABLE kb (id INT, name VARCHAR(10));\nCREATE INDEX kb_ix ON kb (name)",
]
KEY_ROWS = ["INSERT INTO kb (id, name) VALUES (1, 'abc')", "INSERT INTO kb (id, name) VALUES (2, 'ABC')"]


@pytest.mark.parametrize("script", CASE_BLIND_KEYS)
def test_a_key_mariadb_compares_without_case_is_refused(scratch_engine, script):
    source = scratch_engine("mysql", "ddl")
    source.script(script)
    source.script(KEY_ROWS[0])
    with pytest.raises(Exception, match="(?i)duplicate"):
        source.script(KEY_ROWS[1].replace("(2,", "(1,"))
    for target in ("postgres", "sqlite", "duckdb"):
        result = q.transpile(script, "mysql", DIALECT[target])
        assert not result["success"] and "text column name" in result["error"], (target, result)


# A MODIFY restates the column with the table's collation where it names none: a key that told case apart then
# ignores it on MariaDB, and 'ABC' is refused beside 'abc'. Refused by name where the target's key keeps both.
CASE_LOST_BY_MODIFY = [
    "CREATE TABLE kb (id INT, name VARCHAR(10) COLLATE utf8mb4_bin, UNIQUE (name));\nALTER TABLE kb MODIFY name VARCHAR(10)",
    "CREATE TABLE kb (id INT, name VARCHAR(10) COLLATE utf8mb4_bin UNIQUE);\n"
    "ALTER TABLE kb MODIFY COLUMN name VARCHAR(20) NOT NULL",
    "CREATE TABLE kb (id INT, name VARCHAR(10) COLLATE utf8mb4_bin PRIMARY KEY);\n"
    "ALTER TABLE kb MODIFY name VARCHAR(10) COLLATE utf8mb4_general_ci",
    "CREATE TABLE kb (id INT);\nALTER TABLE kb ADD COLUMN name VARCHAR(10) COLLATE utf8mb4_bin UNIQUE;\n"
    "ALTER TABLE kb MODIFY name TEXT",
]


@pytest.mark.parametrize("script", CASE_LOST_BY_MODIFY)
def test_a_modify_that_makes_a_key_blind_to_case_is_refused(scratch_engine, script):
    source = scratch_engine("mysql", "ddl")
    source.script(script)
    source.script(KEY_ROWS[0])
    with pytest.raises(Exception, match="(?i)duplicate"):
        source.script(KEY_ROWS[1])
    for target in ("postgres", "sqlite", "duckdb"):
        result = q.transpile(script, "mysql", DIALECT[target])
        assert not result["success"] and "MODIFY of the key column name" in result["error"], (target, result)


@pytest.mark.parametrize("script", CASE_KEPT_KEYS)
def test_a_key_that_tells_case_apart_keeps_both_rows(scratch_engine, script):
    rows = {}
    for engine_name in ENGINES:
        result = q.transpile(script, "mysql", DIALECT[engine_name])
        assert result["success"], (engine_name, result.get("error"))
        engine = scratch_engine(engine_name, "ddl")
        engine.script(";\n".join(result["transpiled_sql"]))
        for row in KEY_ROWS:
            engine.script(row)
        rows[engine_name] = [tuple(r) for r in engine.run("SELECT id, name FROM kb ORDER BY id")]
    assert all(r == [(1, "abc"), (2, "ABC")] for r in rows.values()), rows


# The other way, a key on text the source keeps as written takes MariaDB's NO PAD binary collation, which keeps
# 'abc', 'ABC' and 'abc ' apart as the source does, and still refuses the same value twice. A key made later on a
# column an earlier statement declared (a dump's CREATE UNIQUE INDEX, ADD CONSTRAINT, ADD PRIMARY KEY) restates the
# column with the collation first; one the text does not declare whole (a CHECK the restatement would lose) is
# refused by name. A CHAR of an engine whose CHAR keeps trailing spaces is VARCHAR there, where CHAR pads.
KEYS_INTO_MARIADB = [
    ("postgres", "CREATE TABLE kb (id INT, name VARCHAR(10) UNIQUE)"),
    ("postgres", "CREATE TABLE kb (id INT, name VARCHAR(10) PRIMARY KEY)"),
    ("postgres", "CREATE TABLE kb (id INT, name VARCHAR(10), CONSTRAINT kb_u UNIQUE (name))"),
    ("postgres", "CREATE TABLE kb (id INT, name VARCHAR(10), PRIMARY KEY (id, name))"),
    ("postgres", "CREATE TABLE kb (id INT);\nALTER TABLE kb ADD COLUMN name VARCHAR(10) UNIQUE"),
    ("sqlite", "CREATE TABLE kb (id INTEGER, name VARCHAR(10) UNIQUE)"),
    ("sqlite", "CREATE TABLE kb (id INTEGER, name VARCHAR(10), UNIQUE (name))"),
    ("duckdb", "CREATE TABLE kb (id INT, name VARCHAR(10) PRIMARY KEY)"),
    ("duckdb", "CREATE TABLE kb (id INT, name VARCHAR(10), UNIQUE (name))"),
    # A later change of the key column restates it whole there: the collation goes with it.
    ("postgres", "CREATE TABLE kb (id INT, name VARCHAR(10) PRIMARY KEY);\nALTER TABLE kb ALTER COLUMN name TYPE VARCHAR(20)"),
    ("postgres", "CREATE TABLE kb (id INT, name VARCHAR(10) UNIQUE);\n"
                 "ALTER TABLE kb ALTER COLUMN name SET DATA TYPE VARCHAR(30)"),
    ("postgres", "CREATE TABLE kb (id INT, name VARCHAR(10) UNIQUE);\n"
                 "ALTER TABLE kb ALTER COLUMN name TYPE VARCHAR(30) USING name::VARCHAR(30)"),
    ("postgres", "CREATE TABLE kb (id INT, name VARCHAR(10) UNIQUE);\nALTER TABLE kb ALTER COLUMN name SET NOT NULL"),
    ("postgres", "CREATE TABLE kb (id INT, name VARCHAR(10) NOT NULL UNIQUE);\n"
                 "ALTER TABLE kb ALTER COLUMN name DROP NOT NULL"),
    ("postgres", "CREATE TABLE kb (id INT, name VARCHAR(10));\nCREATE UNIQUE INDEX kb_ux ON kb (name)"),
    ("postgres", "CREATE TABLE kb (id INT, name TEXT);\nCREATE UNIQUE INDEX kb_ux ON kb (name)"),
    ("postgres", "CREATE TABLE kb (id INT, name VARCHAR(10));\nCREATE UNIQUE INDEX kb_ux ON kb (id, name)"),
    ("postgres", "CREATE TABLE kb (id INT, name VARCHAR(10));\nALTER TABLE kb ADD CONSTRAINT kb_u UNIQUE (name)"),
    ("postgres", "CREATE TABLE kb (id INT, name VARCHAR(10));\nALTER TABLE ONLY kb ADD CONSTRAINT kb_u UNIQUE (name)"),
    ("postgres", "CREATE TABLE kb (id INT, name VARCHAR(10) NOT NULL DEFAULT 'x');\nALTER TABLE kb ADD PRIMARY KEY (name)"),
    ("postgres", "CREATE TABLE kb (id INT, name VARCHAR(10));\nCREATE UNIQUE INDEX kb_ux ON kb (name);\n"
                 "ALTER TABLE kb ALTER COLUMN name TYPE VARCHAR(20)"),
    ("sqlite", "CREATE TABLE kb (id INT, name VARCHAR(10));\nCREATE UNIQUE INDEX kb_ux ON kb (name)"),
    ("sqlite", "CREATE TABLE kb (id INTEGER, name CHAR(5) UNIQUE)"),
    ("duckdb", "CREATE TABLE kb (id INT, name VARCHAR);\nCREATE UNIQUE INDEX kb_ux ON kb (name)"),
    ("duckdb", "CREATE TABLE kb (id INT, name CHAR(5), UNIQUE (name))"),
    ("duckdb", "CREATE TABLE kb (id INT, name CHAR(5));\nCREATE UNIQUE INDEX kb_ux ON kb (name)"),
    # A table made LIKE a declared one has its columns: the key restates them as on the first.
    ("postgres", "CREATE TABLE kb0 (id INT, name VARCHAR(10));\nCREATE TABLE kb (LIKE kb0);\n"
                 "CREATE UNIQUE INDEX kb_ux ON kb (name)"),
    ("postgres", "CREATE TABLE kb0 (id INT, name VARCHAR(10) NOT NULL DEFAULT 'x');\nCREATE TABLE kb (LIKE kb0);\n"
                 "ALTER TABLE kb ADD CONSTRAINT kb_u UNIQUE (name)"),
]
KEYS_REFUSED_INTO_MARIADB = [
    ("postgres", "CREATE TABLE kb (id INT, name VARCHAR(10) CHECK (name <> ''));\nCREATE UNIQUE INDEX kb_ux ON kb (name)"),
    ("postgres", "CREATE TABLE kb (id INT, name VARCHAR(10) CHECK (name <> ''));\n"
                 "ALTER TABLE kb ADD CONSTRAINT kb_u UNIQUE (name)"),
]
APART_ROWS = [(1, "abc"), (2, "ABC"), (3, "abc "), (4, "Abc")]


@pytest.mark.parametrize("source, script", KEYS_INTO_MARIADB, ids=[f"{s}:{t}" for s, t in KEYS_INTO_MARIADB])
def test_a_key_on_text_into_mariadb_keeps_the_source_rows(scratch_engine, source, script):
    result = q.transpile(script, DIALECT[source], "mysql")
    assert result["success"], result.get("error")
    rows = {}
    for engine_name, sql in ((source, script), ("mysql", ";\n".join(result["transpiled_sql"]))):
        engine = scratch_engine(engine_name, "ddl")
        engine.script(sql)
        for row in APART_ROWS:
            engine.script(f"INSERT INTO kb (id, name) VALUES ({row[0]}, '{row[1]}')")
        with pytest.raises(Exception, match="(?i)duplicate|unique|constraint"):
            engine.script("INSERT INTO kb (id, name) VALUES (2, 'ABC')")
        rows[engine_name] = sorted((r[0], r[1]) for r in engine.run("SELECT id, name FROM kb"))
    assert rows[source] == rows["mysql"] == APART_ROWS, (rows, result["transpiled_sql"])


# PostgreSQL folds an unquoted name, MariaDB's tables keep their letter case: the key's restatement names the table
# as made, but the index and the rows name it as the text wrote them there.
@pytest.mark.xfail(strict=True, reason="waits on unquoted names written as the source folds them into MariaDB")
def test_a_key_on_a_table_made_in_other_letters_keeps_the_source_rows(scratch_engine):
    script = "CREATE TABLE KB (id INT, Name VARCHAR(10));\nCREATE UNIQUE INDEX kb_ux ON kb (NAME)"
    result = q.transpile(script, "postgresql", "mysql")
    assert result["success"], result.get("error")
    rows = {}
    for engine_name, sql in (("postgres", script), ("mysql", ";\n".join(result["transpiled_sql"]))):
        engine = scratch_engine(engine_name, "ddl")
        engine.script(sql)
        for row in APART_ROWS:
            engine.script(f"INSERT INTO kb (id, name) VALUES ({row[0]}, '{row[1]}')")
        rows[engine_name] = sorted((r[0], r[1]) for r in engine.run("SELECT id, name FROM kb"))
    assert rows["postgres"] == rows["mysql"] == APART_ROWS, (rows, result["transpiled_sql"])


# A reference to such a key compares as the key does: MariaDB takes it only between columns of one collation, and
# a child row must name its parent as written.
# A reference put on later (a dump's ALTER ... ADD FOREIGN KEY, ADD COLUMN ... REFERENCES) restates the column with
# the key's collation first, and a later change of the referencing column keeps it.
@pytest.mark.parametrize("child", ["CREATE TABLE kc (id INT, code VARCHAR(5) REFERENCES kp (code))",
                                   "CREATE TABLE kc (id INT, code VARCHAR(5), FOREIGN KEY (code) REFERENCES kp (code))",
                                   "CREATE TABLE kc (id INT, code VARCHAR(5));\n"
                                   "ALTER TABLE kc ADD FOREIGN KEY (code) REFERENCES kp (code)",
                                   "CREATE TABLE kc (id INT, code VARCHAR(5) NOT NULL);\n"
                                   "ALTER TABLE kc ADD CONSTRAINT kc_f FOREIGN KEY (code) REFERENCES kp (code)",
                                   "CREATE TABLE kc (id INT);\nALTER TABLE kc ADD COLUMN code VARCHAR(5) REFERENCES kp (code)",
                                   "CREATE TABLE kc (id INT, code VARCHAR(5) REFERENCES kp (code));\n"
                                   "ALTER TABLE kc ALTER COLUMN code TYPE VARCHAR(5)"])
def test_a_reference_to_a_text_key_into_mariadb_names_the_parent_as_written(scratch_engine, child):
    script = f"CREATE TABLE kp (code VARCHAR(5) PRIMARY KEY);\n{child}"
    result = q.transpile(script, "postgresql", "mysql")
    assert result["success"], result.get("error")
    for engine_name, sql in (("postgres", script), ("mysql", ";\n".join(result["transpiled_sql"]))):
        engine = scratch_engine(engine_name, "ddl")
        engine.script(sql)
        engine.script("INSERT INTO kp VALUES ('abc'), ('ABC');\nINSERT INTO kc VALUES (1, 'ABC')")
        with pytest.raises(Exception, match="(?i)foreign|constraint"):
            engine.script("INSERT INTO kc VALUES (2, 'Abc')")
        assert sorted(tuple(r) for r in engine.run("SELECT code FROM kp")) == [("ABC",), ("abc",)], engine_name


@pytest.mark.parametrize("source, script", KEYS_REFUSED_INTO_MARIADB,
                         ids=[f"{s}:{t}" for s, t in KEYS_REFUSED_INTO_MARIADB])
def test_a_key_on_text_declared_earlier_is_refused_into_mariadb(source, script):
    result = q.transpile(script, DIALECT[source], "mysql")
    assert not result["success"] and "text column name" in result["error"], result


# A key on a table made from a query or another table (AS SELECT, LIKE), or on a column's first characters, compares
# as a key on the column does: where its column holds text, or its type is not shown, it is refused by name where
# one side's keys ignore letter case; where the query or the copied table shows a number, it holds the same rows.
DERIVED_TEXT_KEYS = [
    ("postgres", "mysql", "CREATE TABLE kb AS SELECT 1 AS id, CAST('abc' AS VARCHAR(10)) AS name;\n"
                          "CREATE UNIQUE INDEX kb_ux ON kb (name)"),
    ("sqlite", "mysql", "CREATE TABLE kb0 (id INT, name TEXT);\nCREATE TABLE kb AS SELECT id, name FROM kb0;\n"
                        "CREATE UNIQUE INDEX kb_ux ON kb (name)"),
    ("postgres", "mysql", "CREATE TABLE kb AS SELECT id, name FROM elsewhere;\nALTER TABLE kb ADD PRIMARY KEY (name)"),
    ("mysql", "postgres", "CREATE TABLE kb0 (id INT, name VARCHAR(10));\nCREATE TABLE kb LIKE kb0;\n"
                          "CREATE UNIQUE INDEX kb_ux ON kb (name)"),
    ("mysql", "duckdb", "CREATE TABLE kb AS SELECT name FROM elsewhere;\nCREATE UNIQUE INDEX kb_ux ON kb (name)"),
    ("mysql", "postgres", "CREATE TABLE kb (id INT, name VARCHAR(20));\nCREATE UNIQUE INDEX kb_ux ON kb (name(10))"),
    ("mysql", "sqlite", "CREATE TABLE kb (id INT, name VARCHAR(20));\nCREATE UNIQUE INDEX kb_ux ON kb (id, name(10))"),
    ("mysql", "duckdb", "CREATE TABLE kb (id INT, name TEXT);\nCREATE UNIQUE INDEX kb_ux ON kb (name(10))"),
]


@pytest.mark.parametrize("source, target, script", DERIVED_TEXT_KEYS)
def test_a_text_key_on_a_copied_table_or_a_prefix_is_refused_where_keys_differ(source, target, script):
    result = q.transpile(script, DIALECT[source], DIALECT[target])
    assert not result["success"] and "column name" in result["error"] and "letter case" in result["error"], result


DERIVED_NUMBER_KEYS = [
    ("postgres", "mysql", "CREATE TABLE kb0 (id INT, name TEXT);\nCREATE TABLE kb AS SELECT id, name FROM kb0;\n"
                          "CREATE UNIQUE INDEX kb_ux ON kb (id)"),
    ("postgres", "mysql", "CREATE TABLE kb0 (id INT, name TEXT);\nCREATE TABLE kb AS SELECT CAST(id AS BIGINT) AS id, name "
                          "FROM kb0;\nALTER TABLE kb ADD PRIMARY KEY (id)"),
    ("mysql", "postgres", "CREATE TABLE kb0 (id INT NOT NULL, name VARCHAR(10));\nCREATE TABLE kb LIKE kb0;\n"
                          "CREATE UNIQUE INDEX kb_ux ON kb (id)"),
    ("mysql", "sqlite", "CREATE TABLE kb0 (id INT, name VARCHAR(10));\nCREATE TABLE kb AS SELECT id, name FROM kb0;\n"
                        "CREATE UNIQUE INDEX kb_ux ON kb (id)"),
]


@pytest.mark.parametrize("source, target, script", DERIVED_NUMBER_KEYS)
def test_a_number_key_on_a_copied_table_holds_the_source_rows(scratch_engine, source, target, script):
    result = q.transpile(script, DIALECT[source], DIALECT[target])
    assert result["success"], result.get("error")
    rows = {}
    for engine_name, sql in ((source, script), (target, ";\n".join(result["transpiled_sql"]))):
        engine = scratch_engine(engine_name, "ddl")
        engine.script(sql)
        engine.script("INSERT INTO kb (id, name) VALUES (1, 'abc'), (2, 'ABC'), (3, 'abc')")
        with pytest.raises(Exception, match="(?i)duplicate|unique|constraint|primary"):
            engine.script("INSERT INTO kb (id, name) VALUES (2, 'x')")
        rows[engine_name] = sorted(tuple(r) for r in engine.run("SELECT id, name FROM kb"))
    assert rows[source] == rows[target] == [(1, "abc"), (2, "ABC"), (3, "abc")], (rows, result["transpiled_sql"])


# A CHAR of an engine whose CHAR keeps trailing spaces is VARCHAR where CHAR pads them off: 'abc' and 'abc ' stay
# two rows, in a key as out of one.
CHAR_AS_WRITTEN = ["CREATE TABLE kb (id INT, name CHAR(5))", "CREATE TABLE kb (id INT, name CHAR(5) UNIQUE)",
                   "CREATE TABLE kb (id INT);\nALTER TABLE kb ADD COLUMN name CHAR(5)",
                   # The other spellings of the type.
                   "CREATE TABLE kb (id INT, name NCHAR(5) UNIQUE)", "CREATE TABLE kb (id INT, name BPCHAR(5))",
                   "CREATE TABLE kb (id INT, name NATIONAL CHARACTER(5))",
                   "CREATE TABLE kb (id INT);\nALTER TABLE kb ADD COLUMN name NCHAR(5)"]


@pytest.mark.parametrize("target", ["postgres", "mysql"])
@pytest.mark.parametrize("source", ["sqlite", "duckdb"])
@pytest.mark.parametrize("script", CHAR_AS_WRITTEN)
def test_a_char_that_keeps_trailing_spaces_keeps_them_on_the_target(scratch_engine, script, source, target):
    result = q.transpile(script, DIALECT[source], DIALECT[target])
    assert result["success"], result.get("error")
    rows = {}
    for engine_name, sql in ((source, script), (target, ";\n".join(result["transpiled_sql"]))):
        engine = scratch_engine(engine_name, "ddl")
        engine.script(sql)
        engine.script("INSERT INTO kb (id, name) VALUES (1, 'abc'), (2, 'abc '), (3, 'ABC')")
        rows[engine_name] = [tuple(r) for r in engine.run("SELECT id, name, LENGTH(name) FROM kb ORDER BY id")]
    assert rows[source] == rows[target] == [(1, "abc", 3), (2, "abc ", 4), (3, "ABC", 3)], (rows, result["transpiled_sql"])


# An array's elements are of their own type: a CHAR element keeps its trailing spaces where the array is made.
def test_a_char_array_element_keeps_trailing_spaces_on_the_target(scratch_engine):
    script = "CREATE TABLE ka (id INT, names CHAR(3)[])"
    result = q.transpile(script, DIALECT["duckdb"], DIALECT["postgres"])
    assert result["success"], result.get("error")
    rows = {}
    for engine_name, sql, value in (("duckdb", script, "['x ', 'ab']"),
                                    ("postgres", ";\n".join(result["transpiled_sql"]), "ARRAY['x ', 'ab']")):
        engine = scratch_engine(engine_name, "ddl")
        engine.script(sql)
        engine.script(f"INSERT INTO ka VALUES (1, {value})")
        rows[engine_name] = [tuple(r) for r in engine.run("SELECT LENGTH(names[1]), LENGTH(names[2]) FROM ka")]
    assert rows["duckdb"] == rows["postgres"] == [(2, 2)], (rows, result["transpiled_sql"])


# A key on a table the text does not make (a migration run on tables made before): its column's type is unknown,
# and only a text column's key refuses other rows where one side's keys ignore letter case and trailing spaces.
# Where the text gives the column a text type first, the key is refused by name; else it is translated, as the
# everyday key on an id column must be, and holds the same rows.
UNMADE_TEXT_KEYS = ["ALTER TABLE k ADD COLUMN name VARCHAR(10);\nCREATE UNIQUE INDEX ku ON k (name)",
                    "ALTER TABLE k ADD COLUMN name TEXT;\nALTER TABLE k ADD CONSTRAINT k_u UNIQUE (name)",
                    "ALTER TABLE k ADD COLUMN name VARCHAR(10);\nCREATE UNIQUE INDEX ku ON k (id, name)"]
KEYS_DIFFER = [("mysql", "postgres"), ("mysql", "sqlite"), ("mysql", "duckdb"), ("postgres", "mysql"),
               ("sqlite", "mysql"), ("duckdb", "mysql")]


@pytest.mark.parametrize("source, target", KEYS_DIFFER)
@pytest.mark.parametrize("script", UNMADE_TEXT_KEYS)
def test_a_text_key_on_a_table_the_text_does_not_make_is_refused_where_keys_differ(source, target, script):
    result = q.transpile(script, DIALECT[source], DIALECT[target])
    assert not result["success"] and "of a table the text does not make" in result["error"], result


# The sources that have the statement, and the targets that can add no such key later (refused by name).
UNMADE_ID_KEYS = {"CREATE UNIQUE INDEX ku ON k (id)": (["postgres", "mysql", "sqlite", "duckdb"], []),
                  "ALTER TABLE k ADD PRIMARY KEY (id)": (["postgres", "mysql"], ["sqlite"]),
                  "ALTER TABLE k ADD CONSTRAINT k_u UNIQUE (id)": (["postgres", "mysql"], [])}


@pytest.mark.parametrize("source, target", KEYS_DIFFER + [("postgres", "duckdb"), ("postgres", "sqlite"),
                                                          ("duckdb", "postgres"), ("sqlite", "postgres")])
@pytest.mark.parametrize("statement", UNMADE_ID_KEYS)
def test_an_id_key_on_a_table_the_text_does_not_make_holds(scratch_engine, source, target, statement):
    sources, refused_into = UNMADE_ID_KEYS[statement]
    if source not in sources:
        pytest.skip(f"{source} has no such statement")
    result = q.transpile(statement, DIALECT[source], DIALECT[target])
    if target in refused_into:
        assert not result["success"] and "ADD PRIMARY KEY" in result["error"], result
        return
    assert result["success"], result.get("error")
    rows = {}
    for engine_name, sql in ((source, statement), (target, ";\n".join(result["transpiled_sql"]))):
        engine = scratch_engine(engine_name, "ddl")
        engine.script("CREATE TABLE k (id INT NOT NULL, name VARCHAR(10))")
        try:
            engine.script(sql)
        except Exception as refused:
            pytest.fail(f"{engine_name} refuses {sql!r}: {refused}")
        engine.script("INSERT INTO k VALUES (1, 'abc'), (2, 'abc'), (3, 'ABC')")
        with pytest.raises(Exception, match="(?i)duplicate|unique|constraint|primary"):
            engine.script("INSERT INTO k VALUES (1, 'x')")
        rows[engine_name] = sorted(tuple(r) for r in engine.run("SELECT id, name FROM k"))
    assert rows[source] == rows[target], rows


# A MySQL dump locks each table around its rows and stops the upkeep of its indexes while they load: the locks keep
# other sessions out, the indexes are kept again after, and one session's rows are the same without either where
# the target has no such statement. The count AUTO_INCREMENT = n sets has no form there:
# refused by name.
LOCKED_ROWS = ("CREATE TABLE lt (id INT AUTO_INCREMENT PRIMARY KEY, n VARCHAR(5), KEY lt_n (n));\nLOCK TABLES lt WRITE;\n"
               "/*!40000 ALTER TABLE lt DISABLE KEYS */;\nINSERT INTO lt (n) VALUES ('a'), ('b');\n"
               "/*!40000 ALTER TABLE `lt` ENABLE KEYS */;\nUNLOCK TABLES;\nLOCK TABLE lt WRITE;\n"
               "ALTER TABLE lt DISABLE KEYS;\nINSERT INTO lt (n) VALUES ('c');\nALTER TABLE lt ENABLE KEYS;\nUNLOCK TABLES")


@pytest.mark.parametrize("target", ["postgres", "sqlite", "duckdb"])
def test_table_locks_of_a_dump_leave_the_same_rows(scratch_engine, target):
    rows = {}
    result = q.transpile(LOCKED_ROWS, "mysql", DIALECT[target])
    assert result["success"], result.get("error")
    for engine_name, sql in (("mysql", LOCKED_ROWS), (target, ";\n".join(result["transpiled_sql"]))):
        engine = scratch_engine(engine_name, "ddl")
        engine.script(sql)
        rows[engine_name] = [tuple(r) for r in engine.run("SELECT id, n FROM lt ORDER BY id")]
    assert rows["mysql"] == rows[target] == [(1, "a"), (2, "b"), (3, "c")], rows
    refused = q.transpile("CREATE TABLE lt (id INT AUTO_INCREMENT PRIMARY KEY);\nALTER TABLE lt AUTO_INCREMENT = 100",
                          "mysql", DIALECT[target])
    assert not refused["success"] and "AUTO_INCREMENT = n" in refused["error"], refused


# TiDB and SingleStore take MySQL's table option of the count (no engine of theirs runs here: judged by hand from
# what they document, the count goes on from n, never below the largest id held), so it is kept there.
@pytest.mark.parametrize("target", ["tidb", "singlestore"])
def test_the_count_a_table_option_sets_is_kept_where_the_option_is(target):
    result = q.transpile("ALTER TABLE lt AUTO_INCREMENT = 100", "mysql", target)
    assert result["success"] and result["transpiled_sql"] == ["ALTER TABLE lt AUTO_INCREMENT=100"], result


# Everyday script statements read and carried into each engine: MySQL's table options among ALTER TABLE's
# actions (the storage ones say nothing of the rows where the target has none; the count, a comment or a character
# set there are refused by name), PostgreSQL's keys that take one NULL, keys made of an index made before, and
# inserts that say how an identity takes given values. Each script runs on its source; each engine then runs the
# translation (its own included, which proves the statement is read and written back) and must leave the same
# outcome of each probe and the same rows, or the translation is refused naming the statement's form.
def _script(source, script, probes, query, refused):
    return source, script, probes, query, refused


_OTHERS = ("postgres", "sqlite", "duckdb")
SCRIPT_FORMS = {
    "mysql-storage-options": _script(
        "mysql", "CREATE TABLE ao (id INT AUTO_INCREMENT PRIMARY KEY, v INT);\nALTER TABLE ao ENGINE=InnoDB;\n"
                 "ALTER TABLE ao ENGINE InnoDB, ROW_FORMAT=DYNAMIC;\nALTER TABLE ao ADD COLUMN w INT, ENGINE=InnoDB;\n"
                 "ALTER TABLE ao DISABLE KEYS, ENGINE = InnoDB;\nALTER TABLE ao ENABLE KEYS",
        ["INSERT INTO ao (v, w) VALUES (1, 2), (3, 4)"], "SELECT id, v, w FROM ao ORDER BY id", {}),
    "mysql-count-without-equals": _script(
        "mysql", "CREATE TABLE ac (id INT AUTO_INCREMENT PRIMARY KEY, v INT);\nALTER TABLE ac AUTO_INCREMENT 5",
        ["INSERT INTO ac (v) VALUES (1)"], "SELECT id, v FROM ac", {t: "AUTO_INCREMENT = n" for t in _OTHERS}),
    "mysql-count-after-engine": _script(
        "mysql", "CREATE TABLE ac (id INT AUTO_INCREMENT PRIMARY KEY, v INT);\nALTER TABLE ac ENGINE=InnoDB, AUTO_INCREMENT=5",
        ["INSERT INTO ac (v) VALUES (1)"], "SELECT id, v FROM ac", {t: "AUTO_INCREMENT = n" for t in _OTHERS}),
    "mysql-count-after-column": _script(
        "mysql", "CREATE TABLE ac (id INT AUTO_INCREMENT PRIMARY KEY, v INT);\n"
                 "ALTER TABLE ac ADD COLUMN w INT, AUTO_INCREMENT = 10",
        ["INSERT INTO ac (v, w) VALUES (1, 2)"], "SELECT id, v, w FROM ac", {t: "AUTO_INCREMENT = n" for t in _OTHERS}),
    "mysql-comment-option": _script(
        "mysql", "CREATE TABLE ac (id INT PRIMARY KEY);\nALTER TABLE ac COMMENT = 'the rows'",
        [], "SELECT id FROM ac", {t: "COMMENT =" for t in _OTHERS}),
    "mysql-character-set-option": _script(
        "mysql", "CREATE TABLE ac (id INT PRIMARY KEY);\nALTER TABLE ac DEFAULT CHARSET=utf8mb4, ENGINE=InnoDB",
        [], "SELECT id FROM ac", {t: "CHARACTER SET =" for t in _OTHERS}),
    "pg-index-one-null": _script(
        "postgres", "CREATE TABLE nd (a INT, b INT);\nCREATE UNIQUE INDEX nd_a ON nd (a) NULLS NOT DISTINCT",
        ["INSERT INTO nd VALUES (NULL, 1)", "INSERT INTO nd VALUES (NULL, 2)"], "SELECT a, b FROM nd",
        {t: "NULLS NOT DISTINCT" for t in ("mysql", "sqlite", "duckdb")}),
    "pg-column-one-null": _script(
        "postgres", "CREATE TABLE nd (a INT UNIQUE NULLS NOT DISTINCT, b INT)",
        ["INSERT INTO nd VALUES (NULL, 1)", "INSERT INTO nd VALUES (NULL, 2)"], "SELECT a, b FROM nd",
        {t: "NULLS NOT DISTINCT" for t in ("mysql", "sqlite", "duckdb")}),
    "pg-table-one-null": _script(
        "postgres", "CREATE TABLE nd (a INT, b INT, UNIQUE NULLS NOT DISTINCT (a, b))",
        ["INSERT INTO nd VALUES (NULL, 1)", "INSERT INTO nd VALUES (NULL, 1)"], "SELECT a, b FROM nd",
        {t: "NULLS NOT DISTINCT" for t in ("mysql", "sqlite", "duckdb")}),
    "pg-added-one-null": _script(
        "postgres", "CREATE TABLE nd (a INT, b INT);\nALTER TABLE nd ADD CONSTRAINT nd_u UNIQUE NULLS NOT DISTINCT (a)",
        ["INSERT INTO nd VALUES (NULL, 1)", "INSERT INTO nd VALUES (NULL, 2)"], "SELECT a, b FROM nd",
        {t: "NULLS NOT DISTINCT" for t in ("mysql", "sqlite", "duckdb")}),
    "pg-plain-nulls-distinct": _script(
        "postgres", "CREATE TABLE nd (a INT, b INT);\nCREATE UNIQUE INDEX nd_a ON nd (a) NULLS DISTINCT",
        ["INSERT INTO nd VALUES (NULL, 1)", "INSERT INTO nd VALUES (NULL, 2)", "INSERT INTO nd VALUES (3, 3)",
         "INSERT INTO nd VALUES (3, 4)"], "SELECT a, b FROM nd", {}),
    "pg-unique-of-index": _script(
        "postgres", "CREATE TABLE ui (id INT NOT NULL, v INT);\nCREATE UNIQUE INDEX ui_i ON ui (id);\n"
                    "ALTER TABLE ui ADD CONSTRAINT ui_u UNIQUE USING INDEX ui_i",
        ["INSERT INTO ui VALUES (1, 1)", "INSERT INTO ui VALUES (1, 2)"], "SELECT id, v FROM ui",
        {t: "USING INDEX" for t in ("mysql", "sqlite", "duckdb")}),
    "pg-primary-key-of-index": _script(
        "postgres", "CREATE TABLE ui (id INT NOT NULL, v INT);\nCREATE UNIQUE INDEX ui_i ON ui (id);\n"
                    "ALTER TABLE ui ADD PRIMARY KEY USING INDEX ui_i",
        ["INSERT INTO ui VALUES (1, 1)", "INSERT INTO ui VALUES (1, 2)"], "SELECT id, v FROM ui",
        {t: "USING INDEX" for t in ("mysql", "sqlite", "duckdb")}),
    "pg-identity-takes-given": _script(
        "postgres", "CREATE TABLE ov (id INT GENERATED ALWAYS AS IDENTITY PRIMARY KEY, v INT);\n"
                    "INSERT INTO ov (id, v) OVERRIDING SYSTEM VALUE VALUES (7, 1), (9, 2)",
        [], "SELECT id, v FROM ov", {}),
    # A client whose characters are not UTF-8 has its text stored otherwise ('café' read as latin1 is 'cafÃ©'; a
    # 4-byte character is refused by utf8): refused by name. UTF-8 ones (or one of their collations) keep the rows.
    "mysql-client-latin1": _script(
        "mysql", "SET NAMES latin1;\nCREATE TABLE cs (id INT, v VARCHAR(10)) DEFAULT CHARSET=utf8mb4;\n"
                 "INSERT INTO cs VALUES (1, 'café')", [], "SELECT id, v FROM cs", {t: "SET NAMES latin1" for t in _OTHERS}),
    "mysql-client-set-latin1": _script(
        "mysql", "SET character_set_client = latin1;\nCREATE TABLE cs (id INT, v VARCHAR(10)) DEFAULT CHARSET=utf8mb4;\n"
                 "INSERT INTO cs VALUES (1, 'café')", [], "SELECT id, v FROM cs",
        {t: "character_set_client = latin1" for t in _OTHERS}),
    "mysql-client-utf8-of-three-bytes": _script(
        "mysql", "/*!40101 SET NAMES utf8 */;\nCREATE TABLE cs (id INT, v VARCHAR(10)) DEFAULT CHARSET=utf8mb4",
        ["INSERT INTO cs VALUES (1, 'a\U0001F600')", "INSERT INTO cs VALUES (2, 'é')"], "SELECT id, v FROM cs",
        {t: "SET NAMES utf8" for t in _OTHERS}),
    "mysql-client-utf8mb4": _script(
        "mysql", "/*!40101 SET NAMES utf8mb4 */;\nSET CHARACTER SET 'utf8mb4';\nSET NAMES utf8mb4 COLLATE utf8mb4_bin;\n"
                 "SET collation_connection = utf8mb4_unicode_ci;\nSET character_set_client = utf8mb4;\n"
                 "CREATE TABLE cs (id INT, v VARCHAR(10)) DEFAULT CHARSET=utf8mb4",
        ["INSERT INTO cs VALUES (1, 'a\U0001F600')", "INSERT INTO cs VALUES (2, 'café')"], "SELECT id, v FROM cs", {}),
    # A set restored from the server's own (@@character_set_server) has a value the text does not tell: the
    # refusal stands (a server started with latin1 stores 'cafÃ©').
    "mysql-client-set-from-the-server": _script(
        "mysql", "SET character_set_client = latin1;\nSET character_set_client = @@character_set_server;\n"
                 "CREATE TABLE cs (id INT, v VARCHAR(10)) DEFAULT CHARSET=utf8mb4;\nINSERT INTO cs VALUES (1, 'café')",
        [], "SELECT id, v FROM cs", {t: "@@character_set_server" for t in _OTHERS}),
    # A table's collation by case compares 'a' equal to 'A' (and keeps UNIQUE so), which the others' text does not.
    "mysql-table-collation-by-case": _script(
        "mysql", "CREATE TABLE tc (id INT AUTO_INCREMENT PRIMARY KEY, v VARCHAR(10)) DEFAULT CHARSET='utf8mb4' "
                 "COMMENT='x' ENGINE=InnoDB COLLATE=utf8mb4_general_ci;\nINSERT INTO tc (v) VALUES ('a'), ('A')",
        [], "SELECT COUNT(*) FROM tc WHERE v = 'a'", {t: "COLLATE = utf8mb4_general_ci" for t in _OTHERS}),
    "mysql-table-collation-binary": _script(
        "mysql", "CREATE TABLE tc (id INT AUTO_INCREMENT PRIMARY KEY, v VARCHAR(10)) COLLATE='utf8mb4_bin';\n"
                 "INSERT INTO tc (v) VALUES ('a'), ('A')",
        [], "SELECT COUNT(*) FROM tc WHERE v = 'a'", {}),
    # MySQL's time_zone is a server setting, which DuckDB's SET would make a variable of its own, leaving the zone
    # as it was (UNIX_TIMESTAMP then differs by the offset): refused by name, as is the dump footer's restore.
    "mysql-time-zone": _script(
        "mysql", "SET time_zone = '+05:00';\nCREATE TABLE tz (id INT, ts TIMESTAMP NULL);\n"
                 "INSERT INTO tz VALUES (1, '2020-06-01 12:00:00')",
        [], "SELECT id, UNIX_TIMESTAMP(ts) FROM tz", {"postgres": "time_zone", "sqlite": "SET", "duckdb": "time_zone"}),
    "mysql-time-zone-restored": _script(
        "mysql", "SET @OLD_TIME_ZONE=@@TIME_ZONE;\nSET TIME_ZONE='+00:00';\nCREATE TABLE tz (id INT, ts TIMESTAMP NULL);\n"
                 "INSERT INTO tz VALUES (1, '2020-06-01 12:00:00');\nSET TIME_ZONE=@OLD_TIME_ZONE",
        [], "SELECT id, ts FROM tz", {"postgres": "TIME_ZONE", "sqlite": "SET", "duckdb": "TIME_ZONE"}),
    # CHARSET is the short word of CHARACTER SET, written without `=` (MariaDB has no variable of that name).
    "mysql-client-charset-short-word": _script(
        "mysql", "SET CHARSET utf8mb4;\nSET CHARSET 'utf8mb4';\nCREATE TABLE cs (id INT, v VARCHAR(10)) DEFAULT CHARSET=utf8mb4",
        ["INSERT INTO cs VALUES (1, 'a\U0001F600')"], "SELECT id, v FROM cs", {}),
    "mysql-client-charset-short-word-latin1": _script(
        "mysql", "SET CHARSET latin1;\nCREATE TABLE cs (id INT, v VARCHAR(10)) DEFAULT CHARSET=utf8mb4;\n"
                 "INSERT INTO cs VALUES (1, 'café')", [], "SELECT id, v FROM cs",
        {t: "SET CHARACTER SET latin1" for t in _OTHERS}),
    # PostgreSQL's UTF8 client holds every character, MariaDB's utf8 three bytes of one: written utf8mb4 there.
    "pg-client-names-utf8": _script(
        "postgres", "SET NAMES 'UTF8';\nCREATE TABLE cs (id INT, v TEXT)",
        ["INSERT INTO cs VALUES (1, 'a\U0001F600')", "INSERT INTO cs VALUES (2, 'café')"], "SELECT id, v FROM cs",
        {"sqlite": "SET", "duckdb": "SET"}),
    # Under NO_AUTO_VALUE_ON_ZERO a NULL after a given id is numbered past the ids given, which a sequence does not
    # do: refused by name where the target numbers by a sequence; a NULL before any given id is its DEFAULT.
    "mysql-kept-zero-then-null": _script(
        "mysql", "CREATE TABLE z (id INT NOT NULL AUTO_INCREMENT, v VARCHAR(10), PRIMARY KEY (id));\n"
                 "SET SQL_MODE='NO_AUTO_VALUE_ON_ZERO';\nINSERT INTO z VALUES (0, 'zero'), (NULL, 'null')",
        [], "SELECT id, v FROM z", {t: "after one given its id" for t in ("postgres", "duckdb")}),
    "mysql-kept-zero-after-null": _script(
        "mysql", "CREATE TABLE z (id INT NOT NULL AUTO_INCREMENT, v VARCHAR(10), PRIMARY KEY (id));\n"
                 "SET SQL_MODE='NO_AUTO_VALUE_ON_ZERO';\nINSERT INTO z VALUES (NULL, 'null'), (0, 'zero')",
        [], "SELECT id, v FROM z", {}),
    # An engine other than InnoDB keeps rows through a ROLLBACK (MyISAM, MEMORY, Aria) and ignores foreign keys
    # (MyISAM): refused by name, whether CREATE TABLE or ALTER TABLE chooses it.
    "mysql-engine-myisam-alter": _script(
        "mysql", "CREATE TABLE en (id INT PRIMARY KEY, v INT);\nALTER TABLE en ENGINE=MyISAM",
        ["START TRANSACTION;\nINSERT INTO en VALUES (1, 1);\nROLLBACK"], "SELECT id, v FROM en",
        {t: "ENGINE = MyISAM" for t in _OTHERS}),
    "mysql-engine-memory-create": _script(
        "mysql", "CREATE TABLE en (id INT PRIMARY KEY, v INT) ENGINE=MEMORY",
        ["START TRANSACTION;\nINSERT INTO en VALUES (1, 1);\nROLLBACK"], "SELECT id, v FROM en",
        {t: "ENGINE = MEMORY" for t in _OTHERS}),
    "mysql-engine-aria-mixed": _script(
        "mysql", "CREATE TABLE en (id INT PRIMARY KEY);\nALTER TABLE en ADD COLUMN v INT, ENGINE = Aria",
        ["START TRANSACTION;\nINSERT INTO en VALUES (1, 1);\nROLLBACK"], "SELECT id, v FROM en",
        {t: "ENGINE = Aria" for t in _OTHERS}),
    "mysql-engine-myisam-foreign-key": _script(
        "mysql", "CREATE TABLE ep (id INT PRIMARY KEY);\nCREATE TABLE ec (id INT PRIMARY KEY, pid INT) ENGINE=MyISAM;\n"
                 "ALTER TABLE ec ADD FOREIGN KEY (pid) REFERENCES ep (id)",
        ["INSERT INTO ec VALUES (1, 99)"], "SELECT id, pid FROM ec", {t: "ENGINE = MyISAM" for t in _OTHERS}),
    "mysql-engine-innodb": _script(
        "mysql", "CREATE TABLE en (id INT PRIMARY KEY, v INT) ENGINE='InnoDB';\nALTER TABLE en ENGINE = innodb",
        ["START TRANSACTION;\nINSERT INTO en VALUES (1, 1);\nROLLBACK", "INSERT INTO en VALUES (2, 2)"],
        "SELECT id, v FROM en", {}),
    # Every form of a key that takes any number of NULLs (the default, said) and an index that is no key, whose
    # NULLS NOT DISTINCT holds nothing back.
    "pg-keys-nulls-distinct": _script(
        "postgres", "CREATE TABLE nd (a INT UNIQUE NULLS DISTINCT, b INT, c INT, UNIQUE NULLS DISTINCT (b));\n"
                    "ALTER TABLE nd ADD CONSTRAINT nd_c UNIQUE NULLS DISTINCT (c)",
        ["INSERT INTO nd VALUES (NULL, NULL, NULL)", "INSERT INTO nd VALUES (NULL, NULL, NULL)",
         "INSERT INTO nd VALUES (1, 1, 1)", "INSERT INTO nd VALUES (1, 2, 2)"], "SELECT a, b, c FROM nd", {}),
    "pg-added-unnamed-one-null": _script(
        "postgres", "CREATE TABLE nd (a INT, b INT);\nALTER TABLE nd ADD UNIQUE NULLS NOT DISTINCT (a)",
        ["INSERT INTO nd VALUES (NULL, 1)", "INSERT INTO nd VALUES (NULL, 2)"], "SELECT a, b FROM nd",
        {t: "NULLS NOT DISTINCT" for t in ("mysql", "sqlite", "duckdb")}),
    "pg-index-no-key-nulls-not-distinct": _script(
        "postgres", "CREATE TABLE nd (a INT, b INT);\nCREATE INDEX nd_a ON nd (a) NULLS NOT DISTINCT",
        ["INSERT INTO nd VALUES (NULL, 1)", "INSERT INTO nd VALUES (NULL, 2)"], "SELECT a, b FROM nd", {}),
    "pg-identity-numbers-given": _script(
        "postgres", "CREATE TABLE ov (id INT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, v INT);\n"
                    "INSERT INTO ov (id, v) OVERRIDING USER VALUE VALUES (7, 1), (9, 2)",
        [], "SELECT id, v FROM ov", {t: "OVERRIDING USER VALUE" for t in ("mysql", "sqlite", "duckdb")}),
    # Only the set in force when a statement runs says how it reads: MySQL 8's header sets utf8 and then, under a
    # later release's version (which MariaDB runs), utf8mb4; a set changed back before any other statement says
    # nothing. One other statement under it, or the text ending with it, is refused by name.
    "mysql-client-set-then-set-back": _script(
        "mysql", "/*!40101 SET NAMES utf8 */;\n/*!50503 SET NAMES utf8mb4 */;\nSET NAMES latin1;\n"
                 "SET NAMES utf8mb4;\nCREATE TABLE cs (id INT, v VARCHAR(10)) DEFAULT CHARSET=utf8mb4",
        ["INSERT INTO cs VALUES (1, 'a\U0001F600')", "INSERT INTO cs VALUES (2, 'café')"], "SELECT id, v FROM cs", {}),
    "mysql-client-set-under-one-statement": _script(
        "mysql", "SET character_set_client = latin1;\nCREATE TABLE cs (id INT, v VARCHAR(10)) DEFAULT CHARSET=utf8mb4;\n"
                 "SET character_set_client = utf8mb4;\nINSERT INTO cs VALUES (1, 'café')", [], "SELECT id, v FROM cs",
        {t: "character_set_client = latin1" for t in _OTHERS}),
    "mysql-client-set-saved-while-refused": _script(
        "mysql", "SET NAMES latin1;\nSET @saved = @@character_set_client;\nSET NAMES utf8mb4;\n"
                 "SET character_set_client = @saved;\nCREATE TABLE cs (id INT, v VARCHAR(10));\n"
                 "INSERT INTO cs VALUES (1, 'café')", [], "SELECT id, v FROM cs", {t: "SET NAMES latin1" for t in _OTHERS}),
    # The session's settings written @@name, @@SESSION.name or @@LOCAL.name, or SET LOCAL, as SET SESSION is.
    "mysql-session-settings-written-with-at-signs": _script(
        "mysql", "SET @@session.sql_mode = 'NO_AUTO_VALUE_ON_ZERO';\nSET @@SESSION.character_set_client = utf8mb4;\n"
                 "SET @@character_set_results = 'utf8mb4';\nSET @@local.unique_checks = 0;\nSET LOCAL sql_notes = 0;\n"
                 "CREATE TABLE z (id INT NOT NULL AUTO_INCREMENT, v VARCHAR(10), PRIMARY KEY (id));\n"
                 "INSERT INTO z VALUES (0, 'zero'), (1, 'one')", [], "SELECT id, v FROM z", {}),
    "mysql-session-setting-with-at-signs-refused": _script(
        "mysql", "SET @@SESSION.character_set_client = latin1;\nCREATE TABLE cs (id INT, v VARCHAR(10));\n"
                 "INSERT INTO cs VALUES (1, 'café')", [], "SELECT id, v FROM cs",
        {t: "@@SESSION.character_set_client = latin1" for t in _OTHERS}),
    # A table's set that holds fewer characters than the target's text: MariaDB refuses a 4-byte
    # character there. utf8mb4 (or one of its collations), with or without "=", says nothing the others do not.
    "mysql-table-set-latin1": _script(
        "mysql", "CREATE TABLE cs (id INT, v VARCHAR(10)) DEFAULT CHARSET=latin1",
        ["INSERT INTO cs VALUES (1, 'a\U0001F600')"], "SELECT id, v FROM cs",
        {t: "DEFAULT CHARACTER SET = latin1" for t in _OTHERS}),
    "mysql-table-set-utf8-without-equals": _script(
        "mysql", "CREATE TABLE cs (id INT, v VARCHAR(10)) ENGINE InnoDB CHARSET utf8",
        ["INSERT INTO cs VALUES (1, 'a\U0001F600')"], "SELECT id, v FROM cs", {t: "CHARACTER SET = utf8" for t in _OTHERS}),
    "mysql-table-collation-latin1": _script(
        "mysql", "CREATE TABLE cs (id INT, v VARCHAR(10)) DEFAULT COLLATE=latin1_bin",
        ["INSERT INTO cs VALUES (1, 'a\U0001F600')"], "SELECT id, v FROM cs",
        {t: "DEFAULT COLLATE = latin1_bin" for t in _OTHERS}),
    "mysql-table-set-utf8mb4-without-equals": _script(
        "mysql", "CREATE TABLE cs (id INT, v VARCHAR(10)) ENGINE InnoDB DEFAULT CHARSET utf8mb4 COLLATE utf8mb4_bin",
        ["INSERT INTO cs VALUES (1, 'a\U0001F600')", "INSERT INTO cs VALUES (2, 'B')"], "SELECT id, v FROM cs", {}),
    # Table options apart by blanks, without "=", and before the query of a table made from one.
    "mysql-options-apart-by-blanks": _script(
        "mysql", "CREATE TABLE ao (id INT PRIMARY KEY, v INT) ENGINE=InnoDB ROW_FORMAT=DYNAMIC;\n"
                 "ALTER TABLE ao ENGINE=InnoDB ROW_FORMAT=DYNAMIC;\n"
                 "ALTER TABLE ao ADD COLUMN w INT, ENGINE InnoDB ROW_FORMAT DYNAMIC",
        ["INSERT INTO ao VALUES (1, 2, 3)"], "SELECT id, v, w FROM ao", {}),
    "mysql-engine-myisam-without-equals": _script(
        "mysql", "CREATE TABLE en (id INT PRIMARY KEY, v INT) ENGINE MyISAM",
        ["START TRANSACTION;\nINSERT INTO en VALUES (1, 1);\nROLLBACK"], "SELECT id, v FROM en",
        {t: "ENGINE = MyISAM" for t in _OTHERS}),
    "mysql-options-before-the-query": _script(
        "mysql", "CREATE TABLE src (id INT);\nINSERT INTO src VALUES (1), (2);\n"
                 "CREATE TABLE cq ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 AS SELECT id FROM src",
        ["INSERT INTO cq VALUES (3)"], "SELECT id FROM cq", {}),
    "pg-with-list-before-overriding": _script(
        "postgres", "CREATE TABLE ov (id INT GENERATED ALWAYS AS IDENTITY PRIMARY KEY, v INT);\n"
                    "WITH s AS (SELECT 7 AS id, 1 AS v) INSERT INTO ov (id, v) OVERRIDING SYSTEM VALUE SELECT id, v FROM s",
        [], "SELECT id, v FROM ov", {t: "ids known only when it runs" for t in ("mysql", "sqlite")}),
}


def _outcomes(engine, probes):
    out = []
    for probe in probes:
        try:
            engine.script(probe)
            out.append("ok")
        except Exception:
            out.append("refused")
    return out


@pytest.mark.parametrize("case", SCRIPT_FORMS)
@pytest.mark.parametrize("target", ENGINES)
def test_script_forms_keep_the_source_rows(scratch_engine, case, target):
    source, script, probes, query, refused = SCRIPT_FORMS[case]
    result = q.transpile(script, DIALECT[source], DIALECT[target])
    if target in refused:
        assert not result["success"] and refused[target] in result["error"], result
        return
    assert result["success"], result.get("error")
    seen = {}
    for engine_name, sql, given in ((source, script, probes), (target, ";\n".join(result["transpiled_sql"]), None)):
        if given is None:
            given = []
            for probe in probes:
                written = q.transpile(probe, DIALECT[source], DIALECT[target])
                assert written["success"], written.get("error")
                given.append(";\n".join(written["transpiled_sql"]))
        engine = scratch_engine(engine_name, "ddl")
        engine.script(sql)
        seen[engine_name] = (_outcomes(engine, given), sorted((tuple(r) for r in engine.run(query)), key=repr))
    assert seen[source] == seen[target], (seen, result["transpiled_sql"])


# OVERRIDING reaches identity columns only: on a serial column PostgreSQL keeps the ids given under either clause, and
# a later row is numbered from the serial's own count. The target writes the serial as an identity, so the clause
# must not follow it there. Every serial kind, with or without a key; a target either gives the source's rows or
# refuses by name. The clause on a line of its own where the table has no key: read however it is spaced.
SERIAL_OVERRIDING = [(kind, key, clause) for kind in ("SERIAL", "BIGSERIAL", "SMALLSERIAL")
                     for key in (" PRIMARY KEY", "") for clause in ("USER VALUE", "SYSTEM VALUE")]


@pytest.mark.parametrize("target", ENGINES)
@pytest.mark.parametrize("kind,key,clause", SERIAL_OVERRIDING)
def test_overriding_leaves_a_serial_columns_ids(scratch_engine, kind, key, clause, target):
    script = (f"CREATE TABLE ov (id {kind}{key}, v TEXT);\n"
              f"INSERT INTO ov (id, v){' ' if key else chr(10)}OVERRIDING {clause} VALUES (30, 'c'), (40, 'd');\n"
              "INSERT INTO ov (v) VALUES ('e')")
    result = q.transpile(script, "postgresql", DIALECT[target])
    if target != "postgres" and not result["success"]:
        assert result["error"].startswith("Unsupported:"), result
        return
    assert result["success"], result.get("error")
    rows = {}
    for engine_name, sql in (("postgres", script), (target, ";\n".join(result["transpiled_sql"]))):
        engine = scratch_engine(engine_name, "ddl")
        engine.script(sql)
        rows[engine_name] = sorted(tuple(r) for r in engine.run("SELECT id, v FROM ov"))
    assert rows["postgres"] == rows[target] == [(1, "e"), (30, "c"), (40, "d")], (rows, result["transpiled_sql"])


# Beside an identity column the clause would reach the serial one too where both are identities: refused by name.
def test_overriding_beside_a_serial_and_an_identity_is_refused_by_name():
    result = q.transpile("CREATE TABLE ov (id SERIAL, n INT GENERATED BY DEFAULT AS IDENTITY, v TEXT);\n"
                         "INSERT INTO ov (id, n, v) OVERRIDING USER VALUE VALUES (30, 7, 'c')", "postgresql", "postgresql")
    assert not result["success"] and "serial and an identity column" in result["error"], result


# A MySQL dump's header saves the client's variables, sets them for the load and restores them after. Where the
# target has no such variables, those that only choose the client's character set or its notes, that keep rows
# given 0 as 0 (as every other engine's numbered column does) or that skip checks of keys a dump's rows hold to
# say nothing of the rows; the dump's rows (with the 0 id) must be the same on every engine. Switching off the
# checks of foreign keys has no form there: refused by name.
DUMP = ("/*!40101 SET @OLD_CHARACTER_SET_CLIENT=@@CHARACTER_SET_CLIENT */;\n"
        "/*!40101 SET @OLD_CHARACTER_SET_RESULTS=@@CHARACTER_SET_RESULTS */;\n"
        "/*!40101 SET @OLD_COLLATION_CONNECTION=@@COLLATION_CONNECTION */;\n"
        "/*!40101 SET NAMES utf8mb4 */;\n"
        "/*!40014 SET @OLD_UNIQUE_CHECKS=@@UNIQUE_CHECKS, UNIQUE_CHECKS=0 */;\n"
        "/*!40101 SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE='NO_AUTO_VALUE_ON_ZERO' */;\n"
        "/*!40111 SET @OLD_SQL_NOTES=@@SQL_NOTES, SQL_NOTES=0 */;\n"
        "DROP TABLE IF EXISTS `du`;\n"
        "/*!40101 SET @saved_cs_client     = @@character_set_client */;\n"
        "/*!40101 SET character_set_client = utf8mb4 */;\n"
        "CREATE TABLE `du` (\n  `id` int(11) NOT NULL AUTO_INCREMENT,\n  `n` varchar(5) DEFAULT NULL,\n"
        "  PRIMARY KEY (`id`)\n) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;\n"
        "/*!40101 SET character_set_client = @saved_cs_client */;\n"
        "LOCK TABLES `du` WRITE;\n/*!40000 ALTER TABLE `du` DISABLE KEYS */;\n"
        "INSERT INTO `du` VALUES (0,'zero'),(1,'a'),(2,'b');\n"
        "/*!40000 ALTER TABLE `du` ENABLE KEYS */;\nUNLOCK TABLES;\n"
        "/*!40101 SET SQL_MODE=@OLD_SQL_MODE */;\n/*!40014 SET UNIQUE_CHECKS=@OLD_UNIQUE_CHECKS */;\n"
        "/*!40101 SET CHARACTER_SET_CLIENT=@OLD_CHARACTER_SET_CLIENT */;\n"
        "/*!40101 SET CHARACTER_SET_RESULTS=@OLD_CHARACTER_SET_RESULTS */;\n"
        "/*!40101 SET COLLATION_CONNECTION=@OLD_COLLATION_CONNECTION */;\n"
        "/*!40111 SET SQL_NOTES=@OLD_SQL_NOTES */")


# Read into its own dialect, the header is kept and MariaDB stores the 0 row as the mode has it.
@pytest.mark.parametrize("target", _OTHERS + ("mysql",))
def test_a_dump_header_leaves_the_dump_rows(scratch_engine, target):
    result = q.transpile(DUMP, "mysql", DIALECT[target])
    assert result["success"], result.get("error")
    rows = {}
    for engine_name, sql in (("mysql", DUMP), (target, ";\n".join(result["transpiled_sql"]))):
        engine = scratch_engine(engine_name, "ddl")
        engine.script(sql)
        rows[engine_name] = [tuple(r) for r in engine.run("SELECT id, n FROM du ORDER BY id")]
    assert rows["mysql"] == rows[target] == [(0, "zero"), (1, "a"), (2, "b")], (rows, result["transpiled_sql"])


@pytest.mark.parametrize("target", _OTHERS + ("tsql",))
@pytest.mark.parametrize("line, named", [
    ("/*!40014 SET @OLD_FOREIGN_KEY_CHECKS=@@FOREIGN_KEY_CHECKS, FOREIGN_KEY_CHECKS=0 */", "FOREIGN_KEY_CHECKS = 0"),
    ("/*!40101 SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE='ANSI_QUOTES' */", "SQL_MODE = 'ANSI_QUOTES'"),
    ("SET UNIQUE_CHECKS = 1, FOREIGN_KEY_CHECKS = 0", "FOREIGN_KEY_CHECKS = 0"),
    ("/*!40101 SET character_set_client = utf8 */", "character_set_client = utf8"),
    ("/*!40101 SET NAMES latin1 */", "SET NAMES latin1"),
    ("SET NAMES latin1 COLLATE latin1_bin", "SET NAMES latin1"),
    ("SET NAMES utf8mb4 COLLATE latin1_bin", "SET COLLATE latin1_bin"),
    ("SET character_set_results = 'latin1'", "character_set_results = 'latin1'"),
    ("SET collation_connection = latin1_swedish_ci", "collation_connection = latin1_swedish_ci"),
])
def test_a_dump_setting_that_changes_the_rows_is_refused_by_name(target, line, named):
    result = q.transpile(line, "mysql", DIALECT[target])
    assert not result["success"] and named in result["error"], result


# A server variable read (@@version, @@session.sql_mode, @@GLOBAL.name) is one of a family's names: kept where the
# target is of the source's family and gives MariaDB's value there; elsewhere the text fails (PostgreSQL, SQLite
# and DuckDB have no @@ form), so it is refused by name.
SERVER_VARIABLE_READS = [
    ("SELECT @@version IS NOT NULL AS known", "@@version"),
    ("SELECT @@session.sql_mode IS NOT NULL AS known", "@@session.sql_mode"),
    ("SELECT @@GLOBAL.max_connections > 0 AS known", "@@GLOBAL.max_connections"),
    ("SELECT COUNT(*) AS n FROM (SELECT 1 AS id) AS s WHERE id <= @@auto_increment_increment", "@@auto_increment_increment"),
]


@pytest.mark.parametrize("target", ENGINES)
@pytest.mark.parametrize("sql, named", SERVER_VARIABLE_READS, ids=[r[1] for r in SERVER_VARIABLE_READS])
def test_a_server_variable_is_read_only_where_the_target_has_it(scratch_engine, sql, named, target):
    result = q.transpile(sql, "mysql", DIALECT[target])
    if target != "mysql":
        assert not result["success"] and named in result["error"], result
        return
    assert result["success"], result.get("error")
    engine = scratch_engine("mysql", "ddl")
    assert [tuple(r) for r in engine.run(result["transpiled_sql"][0])] == [tuple(r) for r in engine.run(sql)] == [(1,)]


# By hand (no engine here runs T-SQL): SQL Server's @@ROWCOUNT and @@IDENTITY are its own; MariaDB has no
# @@ROWCOUNT, and its @@IDENTITY is another number (the last id its session numbered, whatever the table).
@pytest.mark.parametrize("source, target, sql, kept", [
    ("tsql", "fabric", "SELECT @@ROWCOUNT", True),
    ("tsql", "postgres", "SELECT @@ROWCOUNT", False),
    ("tsql", "mysql", "SELECT @@ROWCOUNT", False),
    ("tsql", "mysql", "SELECT @@IDENTITY", False),
    ("mysql", "tsql", "SELECT @@version", False),
    ("mysql", "tidb", "SELECT @@session.sql_mode", True),
])
def test_a_server_variable_is_kept_within_its_family(source, target, sql, kept):
    result = q.transpile(sql, DIALECT.get(source, source), DIALECT.get(target, target))
    assert result["success"] == kept, result
    if not kept:
        assert "@@" in result["error"], result


# The other way, a PostgreSQL client's encoding other than UTF8 into the MySQL family, whose sets of those names
# need not hold the same characters (MariaDB's latin1 is another single-byte set than ISO 8859-1).
@pytest.mark.parametrize("target", ["mysql", "tidb", "singlestore"])
@pytest.mark.parametrize("line", ["SET NAMES 'LATIN1'", "SET NAMES 'SQL_ASCII'", "SET NAMES 'WIN1252'"])
def test_a_pg_client_encoding_the_target_names_otherwise_is_refused_by_name(target, line):
    result = q.transpile(line, "postgresql", target)
    assert not result["success"] and line in result["error"], result


# The same dump read into the MySQL family, whose engines follow its mode line: kept, with the 0 row given. No engine
# of TiDB or SingleStore runs here; both document NO_AUTO_VALUE_ON_ZERO as MariaDB does.
@pytest.mark.parametrize("target", ["mysql", "tidb", "singlestore"])
@pytest.mark.parametrize("mode", ["/*!40101 SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE='NO_AUTO_VALUE_ON_ZERO' */",
                                  "SET SESSION sql_mode = 'NO_AUTO_VALUE_ON_ZERO'"])
def test_a_kept_mode_keeps_the_zero_row(target, mode):
    script = (f"{mode};\nCREATE TABLE `t` (`id` int(11) NOT NULL AUTO_INCREMENT, PRIMARY KEY (`id`));\n"
              "INSERT INTO `t` VALUES (0),(1);\n/*!40101 SET SQL_MODE=@OLD_SQL_MODE */")
    result = q.transpile(script, "mysql", target)
    assert result["success"], result.get("error")
    assert any("NO_AUTO_VALUE_ON_ZERO" in line for line in result["transpiled_sql"]), result["transpiled_sql"]
    # After the mode is set back, a 0 is numbered again on the source: the target's numbering follows.
    again = q.transpile(script + ";\nINSERT INTO `t` VALUES (0)", "mysql", target)
    assert again["success"], again.get("error")


# Only MariaDB's engine word chooses whether rows go back at a ROLLBACK: TiDB takes any engine word and keeps one kind
# of table, Doris' and StarRocks' OLAP is their one table (no engine of them runs here: judged by what they
# document), so the word is left out there as a storage choice.
@pytest.mark.parametrize("source, statement, refused", [
    ("mysql", "CREATE TABLE en (id INT) ENGINE=MyISAM", "CREATE TABLE ... ENGINE = MyISAM"),
    ("mysql", "ALTER TABLE en ENGINE = MEMORY", "ALTER TABLE ... ENGINE = MEMORY"),
    ("tidb", "CREATE TABLE en (id INT) ENGINE=MyISAM", None),
    ("doris", "CREATE TABLE en (id INT) ENGINE=OLAP DUPLICATE KEY(id) DISTRIBUTED BY HASH(id) BUCKETS 1", None),
    ("starrocks", "CREATE TABLE en (id INT) ENGINE=OLAP", None),
])
@pytest.mark.parametrize("target", _OTHERS)
def test_an_engine_word_is_refused_only_where_it_chooses_the_rows(source, statement, refused, target):
    result = q.transpile(statement, source, DIALECT[target])
    if refused:
        assert not result["success"] and refused in result["error"], result
    else:
        assert result["success"] and "ENGINE" not in " ".join(result["transpiled_sql"]), result


# Into MariaDB, whose engine word does choose: the word of a source with one kind of table (TiDB takes any engine
# word and ignores it, SingleStore, Doris and StarRocks have their own tables; no engine of them runs here, so the
# source's rows are written by hand from what they document: the insert goes back at the ROLLBACK) is left out, and
# the rows go back as on the source. MariaDB's own word is kept into MariaDB.
_ONE_KIND_SOURCES = ["tidb", "singlestore", "doris", "starrocks"]
_ENGINE_WORDS = ["CREATE TABLE en (id INT PRIMARY KEY) ENGINE=MyISAM",
                 "CREATE TABLE en (id INT PRIMARY KEY) ENGINE = MEMORY",
                 "CREATE TABLE en (id INT PRIMARY KEY);\nALTER TABLE en ENGINE=MyISAM",
                 "CREATE TABLE en (id INT PRIMARY KEY);\nALTER TABLE en ADD COLUMN w INT, ENGINE=Aria"]


@pytest.mark.parametrize("statement", _ENGINE_WORDS)
@pytest.mark.parametrize("source", _ONE_KIND_SOURCES + ["mysql"])
def test_an_engine_word_into_mariadb_keeps_the_sources_rollback(scratch_engine, source, statement):
    result = q.transpile(statement, source, "mysql")
    assert result["success"], result.get("error")
    engine = scratch_engine("mysql", "ddl")
    engine.script(";\n".join(result["transpiled_sql"]))
    engine.script("BEGIN;\nINSERT INTO en (id) VALUES (1);\nROLLBACK")
    # MariaDB's own engine word keeps the row through the ROLLBACK: the source's behaviour, kept.
    assert engine.run("SELECT COUNT(*) FROM en") == [(1 if source == "mysql" else 0,)], result["transpiled_sql"]


# A NULL given a numbered column is refused by PostgreSQL (an identity or serial column takes none) and numbered
# as a new row by MariaDB and SQLite: refused by name there; DuckDB and PostgreSQL refuse the row as the source does.
NULL_IDS = {
    "overriding-always": ("CREATE TABLE g (id INT GENERATED ALWAYS AS IDENTITY PRIMARY KEY, v INT)",
                          "INSERT INTO g (id, v) OVERRIDING SYSTEM VALUE VALUES (NULL, 1)"),
    "overriding-rows": ("CREATE TABLE g (id INT GENERATED ALWAYS AS IDENTITY PRIMARY KEY, v INT)",
                        "INSERT INTO g (id, v) OVERRIDING SYSTEM VALUE VALUES (5, 1), (NULL, 2)"),
    "overriding-select": ("CREATE TABLE g (id INT GENERATED ALWAYS AS IDENTITY PRIMARY KEY, v INT)",
                          "INSERT INTO g (id, v) OVERRIDING SYSTEM VALUE SELECT NULL, 2"),
    "by-default": ("CREATE TABLE g (id INT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, v INT)",
                   "INSERT INTO g (id, v) VALUES (CAST(NULL AS INT), 1)"),
    "serial": ("CREATE TABLE g (id SERIAL PRIMARY KEY, v INT)", "INSERT INTO g (id, v) VALUES (NULL, 1)"),
}
# The same NULL known only when the statement runs: a subquery, a call, arithmetic over NULL, another table's column.
_BY_DEFAULT = "CREATE TABLE g (id INT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, v INT)"
RUNTIME_NULL_IDS = {
    "subquery": (_BY_DEFAULT, "INSERT INTO g (id, v) VALUES ((SELECT NULL::int), 1)"),
    "nullif": (_BY_DEFAULT, "INSERT INTO g (id, v) VALUES (NULLIF(1, 1), 1)"),
    "arithmetic": (_BY_DEFAULT, "INSERT INTO g (id, v) VALUES (NULL + 1, 1)"),
    "second-row": (_BY_DEFAULT, "INSERT INTO g (id, v) VALUES (5, 1), (NULLIF(2, 2), 2)"),
    "query-column": ("CREATE TABLE o (x INT);\nINSERT INTO o VALUES (NULL);\n" + _BY_DEFAULT,
                     "INSERT INTO g (id, v) SELECT x, 1 FROM o"),
    "overriding-call": ("CREATE TABLE g (id INT GENERATED ALWAYS AS IDENTITY PRIMARY KEY, v INT)",
                        "INSERT INTO g (id, v) OVERRIDING SYSTEM VALUE VALUES (NULLIF(1, 1), 1)"),
}
_NULL_REFUSALS = [(case, create, insert, "INSERT of NULL into the numbered column id")
                  for case, (create, insert) in NULL_IDS.items()] + \
                 [(case, create, insert, "ids known only when it runs") for case, (create, insert) in RUNTIME_NULL_IDS.items()]


@pytest.mark.parametrize("case,create,insert,named", _NULL_REFUSALS, ids=[c[0] for c in _NULL_REFUSALS])
@pytest.mark.parametrize("target", ENGINES)
def test_a_null_id_the_source_refuses_is_not_numbered(scratch_engine, case, create, insert, named, target):
    source = scratch_engine("postgres", "ddl")
    source.script(create)
    with pytest.raises(Exception):
        source.script(insert)
    result = q.transpile(f"{create};\n{insert}", "postgresql", DIALECT[target])
    if target in ("mysql", "sqlite"):
        assert not result["success"] and named in result["error"], result
        return
    assert result["success"], result.get("error")
    made = len(q.transpile(create, "postgresql", DIALECT[target])["transpiled_sql"])
    engine = scratch_engine(target, "ddl")
    engine.script(";\n".join(result["transpiled_sql"][:made]))
    with pytest.raises(Exception):
        engine.script(";\n".join(result["transpiled_sql"][made:]))
    assert engine.run("SELECT count(*) FROM g") == [(0,)]


# T-SQL's IDENTITY takes no value given it without SET IDENTITY_INSERT t ON, Redshift's IDENTITY none at all (no
# engine of them runs here: judged by hand from what they document). A source that stores the id given: refused by
# name, a 0 kept by NO_AUTO_VALUE_ON_ZERO included; the rows left to be numbered still translate.
_MYSQL_NUMBERED = "CREATE TABLE t (id INT AUTO_INCREMENT PRIMARY KEY, v INT)"
_PG_NUMBERED = "CREATE TABLE t (id INT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, v INT)"
_GIVEN = "giving the numbered column id its value"
GIVEN_INTO_IDENTITY = [
    ("mysql", f"{_MYSQL_NUMBERED};\nINSERT INTO t VALUES (5, 1)", _GIVEN),
    ("mysql", f"{_MYSQL_NUMBERED};\nSET SQL_MODE='NO_AUTO_VALUE_ON_ZERO';\nINSERT INTO t VALUES (0, 1)", _GIVEN),
    # A query's ids may be 0, which the source numbers: refused for that first.
    ("mysql", f"{_MYSQL_NUMBERED};\nINSERT INTO t (id, v) SELECT 7, 1", "ids known only when it runs"),
    ("postgres", f"{_PG_NUMBERED};\nINSERT INTO t (id, v) SELECT 7, 1", _GIVEN),
    ("postgres", f"{_PG_NUMBERED};\nINSERT INTO t (id, v) VALUES (5, 1)", _GIVEN),
    ("postgres", "CREATE TABLE t (id INT GENERATED ALWAYS AS IDENTITY PRIMARY KEY, v INT);\n"
                 "INSERT INTO t (id, v) OVERRIDING SYSTEM VALUE VALUES (5, 1)", _GIVEN),
    ("mysql", f"{_MYSQL_NUMBERED};\nINSERT INTO t (v) VALUES (1)", None),
    ("postgres", f"{_PG_NUMBERED};\nINSERT INTO t (id, v) VALUES (DEFAULT, 1)", None),
]


@pytest.mark.parametrize("target", ["tsql", "fabric", "redshift"])
@pytest.mark.parametrize("source,script,refused", GIVEN_INTO_IDENTITY)
def test_an_id_given_into_an_identity_that_takes_none_is_refused_by_name(source, script, refused, target):
    result = q.transpile(script, DIALECT[source], target)
    if refused:
        assert not result["success"] and refused in result["error"], result
    else:
        assert result["success"], result.get("error")


def test_tsql_keeps_its_own_identity_insert():
    script = "CREATE TABLE t (id INT IDENTITY PRIMARY KEY, v INT);\nSET IDENTITY_INSERT t ON;\nINSERT INTO t (id, v) VALUES (5, 1)"
    result = q.transpile(script, "tsql", "tsql")
    assert result["success"] and result["transpiled_sql"][-1] == "INSERT INTO t (id, v) VALUES (5, 1)", result


# T-SQL's DBCC statements (no engine of it runs here: judged by hand from what it documents, CHECKIDENT sets or
# reports the next number of an identity) are kept there and refused by name elsewhere.
@pytest.mark.parametrize("statement", ["DBCC CHECKIDENT ('dbo.t', RESEED, 10)", "DBCC CHECKIDENT (t)",
                                       "DBCC CHECKIDENT ('t', NORESEED)"])
def test_dbcc_statements_are_kept_in_tsql_and_refused_elsewhere(statement):
    kept = q.transpile(statement, "tsql", "tsql")
    assert kept["success"] and kept["transpiled_sql"] == [statement.replace(" (", "(")], kept
    for target in ENGINES:
        result = q.transpile(statement, "tsql", DIALECT[target])
        assert not result["success"] and "DBCC CHECKIDENT" in result["error"], (target, result)


# A column's own constraints, named or not, as CREATE TABLE or ALTER TABLE ADD COLUMN gives them. MariaDB takes no
# name there, so a named unique key or check is the table's constraint of that name on the column, and NOT NULL and
# the primary key stay on the column without one. SQLite adds no column of a key and DuckDB none with any
# constraint: the column is added bare and its key made by the index that enforces it, its NOT NULL and primary key
# set by their own statements after it; a check or a reference nothing adds after is refused by name. The source
# runs the script first; each engine must then take the same row and refuse the same others, and a named check must
# still be dropped by its name where the target drops constraints.
_ADD_KEY = "CREATE TABLE nc (id INT PRIMARY KEY);\nALTER TABLE nc ADD COLUMN v INT {} NOT NULL {} UNIQUE"
COLUMN_CONSTRAINTS = [
    ("postgres", "CREATE TABLE nc (id INT CONSTRAINT nc_pk PRIMARY KEY, v INT CONSTRAINT nc_v_u UNIQUE "
                 "CONSTRAINT nc_v_nn NOT NULL, w INT CONSTRAINT nc_w_ck CHECK (w > 0))", {}),
    ("sqlite", "CREATE TABLE nc (id INTEGER CONSTRAINT nc_pk PRIMARY KEY, v INT CONSTRAINT nc_v_nn NOT NULL "
               "CONSTRAINT nc_v_u UNIQUE, w INT CONSTRAINT nc_w_ck CHECK (w > 0))", {}),
    ("duckdb", "CREATE TABLE nc (id INT CONSTRAINT nc_pk PRIMARY KEY, v INT CONSTRAINT nc_v_u UNIQUE "
               "CONSTRAINT nc_v_nn NOT NULL, w INT CONSTRAINT nc_w_ck CHECK (w > 0))", {}),
    ("postgres", _ADD_KEY.format("CONSTRAINT nc_v_nn", "CONSTRAINT nc_v_u") +
     ";\nALTER TABLE nc ADD COLUMN w INT CONSTRAINT nc_w_ck CHECK (w > 0)",
     {"duckdb": "ADD COLUMN with a CHECK"}),
    ("postgres", _ADD_KEY.format("", "") + ";\nALTER TABLE nc ADD COLUMN w INT DEFAULT 1 NOT NULL;\n"
     "ALTER TABLE nc ADD CONSTRAINT nc_w_ck CHECK (w > 0)", {"duckdb": "ADD CHECK", "sqlite": "ADD CHECK"}),
    ("mysql", "CREATE TABLE nc (id INT PRIMARY KEY);\nALTER TABLE nc ADD COLUMN v INT NOT NULL UNIQUE KEY, "
              "ADD COLUMN w INT CHECK (w > 0)", {"duckdb": "ADD COLUMN with a CHECK"}),
    ("duckdb", "CREATE TABLE nc (v INT NOT NULL UNIQUE, w INT CHECK (w > 0));\nALTER TABLE nc ADD COLUMN id INT",
     {}),
]
COLUMN_REFUSED = ["INSERT INTO nc (id, v, w) VALUES (1, 2, 1)", "INSERT INTO nc (id, v, w) VALUES (2, 1, 1)",
                  "INSERT INTO nc (id, v, w) VALUES (2, NULL, 1)", "INSERT INTO nc (id, v, w) VALUES (2, 2, 0)"]


@pytest.mark.parametrize("source,script,lacks,target", [
    pytest.param(source, script, lacks, target, id=f"{n}:{source}->{target}")
    for n, (source, script, lacks) in enumerate(COLUMN_CONSTRAINTS) for target in ENGINES if target != source])
def test_a_column_constraint_holds_on_every_engine(scratch_engine, source, script, lacks, target):
    result = q.transpile(script, DIALECT[source], DIALECT[target])
    if target in lacks:
        assert not result["success"] and lacks[target] in result["error"], result
        return
    assert result["success"], result.get("error")
    for engine_name, sql in ((source, script), (target, ";\n".join(result["transpiled_sql"]))):
        engine = scratch_engine(engine_name, "ddl")
        engine.script(sql)
        engine.script("INSERT INTO nc (id, v, w) VALUES (1, 1, 1)")
        for refused in COLUMN_REFUSED[0 if "PRIMARY KEY" in script else 1:]:
            with pytest.raises(Exception, match="(?i)unique|duplicate|constraint|null|check"):
                engine.script(refused)
        assert engine.run("SELECT id, v, w FROM nc") == [(1, 1, 1)], (engine_name, result["transpiled_sql"])
    if target in ("postgres", "mysql") and "nc_w_ck" in script:
        dropped = q.transpile(f"{script};\nALTER TABLE nc DROP CONSTRAINT nc_w_ck", DIALECT[source], DIALECT[target])
        assert dropped["success"], dropped.get("error")
        engine = scratch_engine(target, "ddl")
        engine.script(";\n".join(dropped["transpiled_sql"]))
        engine.script("INSERT INTO nc (id, v, w) VALUES (2, 2, 0)")


# SQLite and DuckDB take one action an ALTER TABLE: the others are statements of their own, in their order. The
# source runs first; each engine must then hold the same table and give a new row the same values.
SEVERAL_ACTIONS = [
    ("mysql", "CREATE TABLE ma (id INT PRIMARY KEY, old INT, gone INT);\n"
              "ALTER TABLE ma ADD COLUMN v INT DEFAULT 4, DROP COLUMN gone, RENAME COLUMN old TO kept"),
    ("postgres", "CREATE TABLE ma (id INT PRIMARY KEY, prev INT, gone INT);\n"
                 "ALTER TABLE ma DROP COLUMN gone, ADD COLUMN v INT DEFAULT 4, ALTER COLUMN prev SET DEFAULT 2"),
    ("mysql", "CREATE TABLE ma (id INT PRIMARY KEY);\nALTER TABLE ma ADD COLUMN v INT NOT NULL UNIQUE KEY, "
              "ADD COLUMN w INT DEFAULT 1"),
]


@pytest.mark.parametrize("source,script,target", [
    pytest.param(source, script, target, id=f"{n}:{source}->{target}")
    for n, (source, script) in enumerate(SEVERAL_ACTIONS) for target in ENGINES if target != source])
def test_several_actions_of_one_alter_leave_the_same_table(scratch_engine, source, script, target):
    result = q.transpile(script, DIALECT[source], DIALECT[target])
    if target == "sqlite" and "SET DEFAULT" in script:
        assert not result["success"] and "ALTER COLUMN" in result["error"], result
        return
    assert result["success"], result.get("error")
    held = {}
    for engine_name, sql in ((source, script), (target, ";\n".join(result["transpiled_sql"]))):
        engine = scratch_engine(engine_name, "ddl")
        engine.script(sql)
        engine.script("INSERT INTO ma (id, v) VALUES (1, 7)" if "UNIQUE" in script else "INSERT INTO ma (id) VALUES (1)")
        held[engine_name] = (read_catalog(engine)["relations"], engine.run("SELECT * FROM ma"))
    assert held[target] == held[source], result["transpiled_sql"]


# MariaDB keys a TEXT or BLOB column only by a length of its leading characters (error 1170 without one), which
# would refuse rows the source takes: a primary key on one is refused by name there. Elsewhere the key holds.
TEXT_KEYS = [("postgres", "CREATE TABLE tk (id TEXT PRIMARY KEY, v INT)"),
             ("sqlite", "CREATE TABLE tk (id TEXT, v INT, PRIMARY KEY (id))"),
             ("duckdb", "CREATE TABLE tk (id VARCHAR PRIMARY KEY, v INT)"),
             ("postgres", "CREATE TABLE tk (id BYTEA, v INT, CONSTRAINT tk_pk PRIMARY KEY (id, v))"),
             # A key ALTER TABLE adds, on a column the text declared or the one it adds.
             ("postgres", "CREATE TABLE tk (id TEXT NOT NULL, v INT); ALTER TABLE tk ADD PRIMARY KEY (id)"),
             ("postgres", "CREATE TABLE tk (id TEXT NOT NULL, v INT); ALTER TABLE tk ADD CONSTRAINT tk_pk PRIMARY KEY (id)"),
             ("postgres", "CREATE TABLE tk (v INT); ALTER TABLE tk ADD COLUMN id TEXT PRIMARY KEY")]


@pytest.mark.parametrize("source,script,target", [
    pytest.param(source, script, target, id=f"{n}:{source}->{target}")
    for n, (source, script) in enumerate(TEXT_KEYS) for target in ENGINES if target != source])
def test_a_key_on_a_text_column_holds_or_is_refused_by_name(scratch_engine, source, script, target):
    result = q.transpile(script, DIALECT[source], DIALECT[target])
    if target == "sqlite" and "ALTER TABLE" in script:
        # SQLite's ALTER TABLE adds no key at all.
        assert not result["success"] and "PRIMARY KEY" in result["error"], result
        return
    if target == "mysql":
        assert not result["success"] and "PRIMARY KEY on a TEXT or BLOB column" in result["error"], result
        with pytest.raises(Exception, match="1170"):
            scratch_engine("mysql", "ddl").script(script.replace("BYTEA", "BLOB").replace("VARCHAR", "TEXT"))
        return
    assert result["success"], result.get("error")
    engine = scratch_engine(target, "ddl")
    engine.script(";\n".join(result["transpiled_sql"]))
    engine.script("INSERT INTO tk (id, v) VALUES ('a', 1)")
    with pytest.raises(Exception, match="(?i)unique|duplicate|constraint"):
        engine.script("INSERT INTO tk (id, v) VALUES ('a', 1)")


# MySQL's MODIFY and CHANGE restate a column whole (its NOT NULL, its default, its place): a target without the form
# refuses it by name, one with it runs it. MariaDB, the source, runs each script first.
RESTATING_ALTERS = [
    ("ALTER TABLE rw MODIFY v BIGINT NOT NULL", "MODIFY"),
    ("ALTER TABLE rw MODIFY COLUMN v INT DEFAULT 3 AFTER id", "MODIFY"),
    ("ALTER TABLE rw CHANGE v w BIGINT", "CHANGE"),
    ("ALTER TABLE rw CHANGE COLUMN v w INT NOT NULL DEFAULT 0", "CHANGE"),
    ("ALTER TABLE rw ADD COLUMN x INT, MODIFY v BIGINT NOT NULL", "MODIFY"),
]


@pytest.mark.parametrize("target", ENGINES)
@pytest.mark.parametrize("alter,form", RESTATING_ALTERS)
def test_a_restating_alter_is_refused_by_name_where_the_target_lacks_it(scratch_engine, alter, form, target):
    script = f"CREATE TABLE rw (id INT PRIMARY KEY, v INT);\n{alter}"
    scratch_engine("mysql", "ddl").script(script)
    result = q.transpile(script, "mysql", DIALECT[target])
    if target == "mysql":
        assert result["success"], result
        scratch_engine("mysql", "ddl").script(";\n".join(result["transpiled_sql"]))
        return
    if result["success"] and form == "MODIFY" and "BIGINT NOT NULL" in alter:
        # A target that restates the column by its own actions: the column then takes a BIGINT and refuses NULL.
        engine = scratch_engine(target, "ddl")
        engine.script(";\n".join(result["transpiled_sql"]))
        engine.script("INSERT INTO rw (id, v) VALUES (1, 5000000000)")
        assert [tuple(r) for r in engine.run("SELECT v FROM rw")] == [(5000000000,)], result["transpiled_sql"]
        with pytest.raises(Exception):
            engine.script("INSERT INTO rw (id, v) VALUES (2, NULL)")
        return
    assert not result["success"], result
    assert result["error"] in (f"Unsupported: ALTER TABLE ... {form} is not supported in {DIALECT[target]}",
                               f"Unsupported: ALTER TABLE ... ALTER COLUMN is not supported in {DIALECT[target]}"), result


# An ALTER TABLE of several actions, into a target whose ALTER TABLE takes one, is one statement an action in their
# order: the table then holds the same columns and rows. The source engine runs the script first.
SEVERAL_ACTIONS = [
    ("mysql", "CREATE TABLE ma (id INT PRIMARY KEY, v INT);\nALTER TABLE ma ADD COLUMN x INT, ADD COLUMN y VARCHAR(5)",
     "INSERT INTO ma (id, v, x, y) VALUES (1, 2, 3, 'a')"),
    ("mysql", "CREATE TABLE mb (id INT PRIMARY KEY, v INT);\nALTER TABLE mb ADD COLUMN z INT DEFAULT 4, DROP COLUMN v",
     "INSERT INTO mb (id) VALUES (1)"),
    ("postgres", "CREATE TABLE mc (id INT PRIMARY KEY, v INT);\nALTER TABLE mc ADD COLUMN w INT, ADD COLUMN u INT DEFAULT 9",
     "INSERT INTO mc (id, w) VALUES (1, 2)"),
]


@pytest.mark.parametrize("target", ["sqlite", "duckdb"])
@pytest.mark.parametrize("source,script,insert", SEVERAL_ACTIONS)
def test_an_alter_of_several_actions_is_one_statement_each_where_the_target_takes_one(scratch_engine, source, script,
                                                                                     insert, target):
    result = q.transpile(script, DIALECT[source], DIALECT[target])
    assert result["success"], result
    table = script.split()[2]
    rows = {}
    for engine_name, sql in ((source, script), (target, ";\n".join(result["transpiled_sql"]))):
        engine = scratch_engine(engine_name, "ddl")
        engine.script(sql)
        engine.script(insert)
        rows[engine_name] = [tuple(r) for r in engine.run(f"SELECT * FROM {table} ORDER BY id")]
    assert rows[target] == rows[source], result["transpiled_sql"]


# One ALTER TABLE of a table holding rows is all or nothing. Where the target takes it as several statements,
# a later one the rows refuse (a key, a check, NOT NULL) would leave the earlier ones done, so the translation
# is refused by name; where none of the later ones can be refused (a unique index of a column just added
# without a default, NOT NULL of one added with a default) it is kept. Each case runs on the source and on
# every other engine, then one more row goes in, and the tables must match: columns, rows, and whether the
# ALTER was refused.
_ALTERED = "CREATE TABLE m (id INT PRIMARY KEY, a INT); INSERT INTO m VALUES (1, 1), (2, 1)"
_ROWLESS = "CREATE TABLE m (id INT PRIMARY KEY, a INT)"
ALTERS = [
    ("key-of-rows-after-add", "ALTER TABLE m ADD COLUMN b INT, ADD CONSTRAINT m_a_u UNIQUE (a)", True),
    ("filled-unique", "ALTER TABLE m ADD COLUMN b INT DEFAULT 5 UNIQUE", True),
    # MariaDB fills such a column with its type's zero, so it is no source here.
    ("unfilled-not-null", "ALTER TABLE m ADD COLUMN b INT NOT NULL", True),
    # Refused first, it would leave the later column added where the ALTER becomes several statements.
    ("unfilled-not-null-first", "ALTER TABLE m ADD COLUMN b INT NOT NULL, ADD COLUMN c INT", True),
    ("key-of-filled-after-add", "ALTER TABLE m ADD COLUMN b INT DEFAULT 5, ADD COLUMN c INT, ADD UNIQUE (b)", True),
    ("unfilled-unique", "ALTER TABLE m ADD COLUMN b INT UNIQUE", False),
    ("filled-not-null", "ALTER TABLE m ADD COLUMN b INT NOT NULL DEFAULT 0", False),
    ("two-columns", "ALTER TABLE m ADD COLUMN b INT, ADD COLUMN c INT DEFAULT 3", False),
    ("key-of-added", "ALTER TABLE m ADD COLUMN b INT, ADD CONSTRAINT m_b_u UNIQUE (b)", False),
    # A default that is an expression may give NULL: NOT NULL of the column it fills can be refused.
    *[(f"null-default-not-null-{n}", f"ALTER TABLE m ADD COLUMN b INT DEFAULT {d} NOT NULL", True)
      for n, d in (("nullif", "NULLIF(1, 1)"), ("cast", "CAST(NULL AS INT)"), ("case", "CASE WHEN 1 = 0 THEN 1 END"))],
    ("clock-default-not-null", "ALTER TABLE m ADD COLUMN b DATE DEFAULT CURRENT_DATE NOT NULL", False),
    # The table's columns and keys refuse an action whether it holds rows or not.
    *[(f"{n}{':rowless' if rowless else ''}", alter, True, _ROWLESS if rowless else _ALTERED)
      for n, alter in (("drop-missing", "ALTER TABLE m ADD COLUMN b INT DEFAULT 5, DROP COLUMN zz"),
                       ("add-existing", "ALTER TABLE m ADD COLUMN b INT DEFAULT 5, ADD COLUMN a INT"),
                       ("key-of-missing", "ALTER TABLE m ADD COLUMN b INT DEFAULT 5, ADD CONSTRAINT m_u UNIQUE (zz)"),
                       ("second-primary-key", "ALTER TABLE m ADD COLUMN b INT DEFAULT 5, ADD PRIMARY KEY (a)"),
                       ("added-second-primary-key", "ALTER TABLE m ADD COLUMN b INT DEFAULT 5 PRIMARY KEY"),
                       ("set-not-null-of-missing", "ALTER TABLE m ADD COLUMN b INT DEFAULT 5, ALTER COLUMN zz SET NOT NULL"))
      for rowless in (False, True)],
    ("key-of-filled:rowless", "ALTER TABLE m ADD COLUMN b INT DEFAULT 5, ADD UNIQUE (b)", False, _ROWLESS),
    ("not-null-of-rows:rowless", "ALTER TABLE m ADD COLUMN b INT DEFAULT 5, ALTER COLUMN a SET NOT NULL", False, _ROWLESS),
    # MySQL's MODIFY restates NOT NULL: where the target takes several actions, it stays in the one ALTER.
    ("modify-not-null-of-null-row", "ALTER TABLE m ADD COLUMN b INT DEFAULT 5, MODIFY COLUMN a INT NOT NULL", True,
     _ALTERED.replace("(2, 1)", "(2, NULL)")),
]


def _table_after(scratch_engine, engine_name, statements, table="m"):
    from engines.base import EngineError
    engine = scratch_engine(engine_name, "atomic_alter")
    refused = []
    for statement in statements:
        try:
            engine.script(statement)
            refused.append(False)
        except EngineError:
            refused.append(True)
    return refused, sorted((tuple(canon(v) for v in row) for row in engine.run(f"SELECT * FROM {table}")), key=repr)


def _alter_cases():
    for name, alter, rows_refuse, *setup in ALTERS:
        setup = setup[0] if setup else _ALTERED
        for source in ("postgres", "mysql"):
            if source == "mysql" and "NOT NULL" in alter and "DEFAULT" not in alter:
                continue
            # MariaDB takes an expression default only in brackets; MODIFY is MySQL's alone.
            if (source == "mysql") == ("MODIFY" not in alter) and ("null-default" in name or "MODIFY" in alter):
                continue
            if source == "mysql" and "SET NOT NULL" in alter:
                continue
            for target in ENGINES:
                # SQLite alters no column (refused by name): no case of the split there.
                if target == source or ("ALTER COLUMN" in alter and not rows_refuse and target == "sqlite"):
                    continue
                marks = []
                if target == "mysql" and "NOT NULL" in alter and "DEFAULT" not in alter:
                    marks.append(pytest.mark.xfail(strict=True, reason="an added NOT NULL column of no default is "
                                                   "filled with zeros by MariaDB, where the source refuses it"))
                yield pytest.param(source, target, alter, rows_refuse, setup, id=f"{name}:{source}->{target}",
                                   marks=marks)


@pytest.mark.parametrize("source,target,alter,rows_refuse,setup", list(_alter_cases()))
def test_altered_table_is_all_or_nothing(scratch_engine, source, target, alter, rows_refuse, setup):
    insert = "INSERT INTO m (id, a) VALUES (3, 3)"
    refused, want = _table_after(scratch_engine, source, [setup, alter, insert])
    assert refused == [False, rows_refuse, False]
    result = q.transpile(f"{setup}; {alter}", DIALECT[source], DIALECT[target])
    if not result["success"]:
        # SQLite adds no column whose default is not a constant (the clock's): that is refused whatever the rows.
        constant_only = target == "sqlite" and "not a constant" in result["error"]
        assert (rows_refuse or constant_only) and "ALTER" in result["error"], result["error"]
        return
    written = result["transpiled_sql"]
    made = setup.count(";") + 1
    setup = [s for s in written if not s.startswith("ALTER") and not s.startswith("CREATE UNIQUE")][:made]
    changes = written[len(setup):]
    got_refused, got = _table_after(scratch_engine, target, setup + changes + [insert])
    assert got == want, f"{written}\n{got}\n{want}"
    assert any(got_refused) == rows_refuse, f"{written}: {got_refused}"


# DROP CONSTRAINT where the target's ALTER TABLE has none: a key the translation made as a unique index is
# dropped as that index; any other constraint is refused by name, never written as text the target refuses.
_CONSTRAINED = ("CREATE TABLE c (id INT PRIMARY KEY, v INT CONSTRAINT c_v_ck CHECK (v > 0), w INT, x INT);"
                " ALTER TABLE c ADD CONSTRAINT c_w_u UNIQUE (w); INSERT INTO c VALUES (1, 1, 1, 1)")
DROPPED_CONSTRAINTS = [("check", "c_v_ck", "INSERT INTO c VALUES (2, -1, 2, 2)"),
                       ("key-made-as-index", "c_w_u", "INSERT INTO c VALUES (2, 2, 1, 2)")]


@pytest.mark.parametrize("target", ["mysql", "sqlite", "duckdb"])
@pytest.mark.parametrize("name,constraint,insert", DROPPED_CONSTRAINTS, ids=[c[0] for c in DROPPED_CONSTRAINTS])
def test_dropped_constraint_is_dropped_or_refused(scratch_engine, target, name, constraint, insert):
    statements = [_CONSTRAINED, f"ALTER TABLE c DROP CONSTRAINT {constraint}", insert]
    refused, want = _table_after(scratch_engine, "postgres", statements, "c")
    assert refused == [False, False, False]
    result = q.transpile(";\n".join(statements), "postgresql", DIALECT[target])
    if not result["success"]:
        assert "DROP CONSTRAINT" in result["error"] and name == "check", result["error"]
        return
    got_refused, got = _table_after(scratch_engine, target, result["transpiled_sql"], "c")
    assert not any(got_refused) and got == want, result["transpiled_sql"]


# MySQL's DROP PRIMARY KEY names no constraint: the MySQL family runs it, the other engines are refused it by name.
# A PostgreSQL column named old is read after ALTER COLUMN as anywhere else a column is named.
_KEYED = "CREATE TABLE pk (id INT PRIMARY KEY, old INT); INSERT INTO pk VALUES (1, 1)"
KEY_AND_COLUMN_ALTERS = [("mysql", "ALTER TABLE pk DROP PRIMARY KEY", "INSERT INTO pk VALUES (1, 2)"),
                         ("postgres", "ALTER TABLE pk ALTER COLUMN old TYPE BIGINT",
                          "INSERT INTO pk VALUES (2, 5000000000)")]


@pytest.mark.parametrize("target", ENGINES)
@pytest.mark.parametrize("source,alter,insert", KEY_AND_COLUMN_ALTERS, ids=[c[1] for c in KEY_AND_COLUMN_ALTERS])
def test_key_and_column_alters_run_or_are_refused_by_name(scratch_engine, source, alter, insert, target):
    statements = [_KEYED, alter, insert]
    refused, want = _table_after(scratch_engine, source, statements, "pk")
    assert refused == [False, False, False]
    result = q.transpile(";\n".join(statements), DIALECT[source], DIALECT[target])
    if not result["success"]:
        # Refused only by the form's name: SQLite alters no column, only the MySQL family drops a key unnamed.
        form = "DROP PRIMARY KEY" if "DROP PRIMARY KEY" in alter else "ALTER COLUMN"
        assert form in result["error"] and (target, form) != ("mysql", "DROP PRIMARY KEY"), result
        return
    got_refused, got = _table_after(scratch_engine, target, result["transpiled_sql"], "pk")
    assert not any(got_refused) and got == want, result["transpiled_sql"]


# T-SQL gives the rows already there NULL in a column that takes NULL added with a DEFAULT (unless WITH VALUES
# is said) and the default where the column is NOT NULL; the engines here give both the default. No engine runs
# T-SQL: the rows are written by hand from what it documents. Into an engine the column is added without the
# default and given it after, or the ALTER is refused by name where the target alters no column; the other way
# the T-SQL ADD would need WITH VALUES, which is refused by name.
_FILLED = "CREATE TABLE m (id INT PRIMARY KEY, a INT); INSERT INTO m VALUES (1, 1); {}; INSERT INTO m (id, a) VALUES (3, 3)"
TSQL_ADDED_DEFAULTS = [
    ("nullable", "ALTER TABLE m ADD b INT DEFAULT 5", [(1, 1, None), (3, 3, 5)]),
    ("said-null", "ALTER TABLE m ADD b INT NULL DEFAULT 5", [(1, 1, None), (3, 3, 5)]),
    ("not-null", "ALTER TABLE m ADD b INT NOT NULL DEFAULT 5", [(1, 1, 5), (3, 3, 5)]),
    ("no-default", "ALTER TABLE m ADD b INT", [(1, 1, None), (3, 3, None)]),
]


@pytest.mark.parametrize("target", ENGINES)
@pytest.mark.parametrize("name,alter,want", TSQL_ADDED_DEFAULTS, ids=[c[0] for c in TSQL_ADDED_DEFAULTS])
def test_added_default_fills_rows_as_the_source(scratch_engine, target, name, alter, want):
    result = q.transpile(_FILLED.format(alter), "tsql", DIALECT[target])
    if not result["success"]:
        assert target == "sqlite" and "takes NULL with a DEFAULT" in result["error"], result["error"]
        return
    refused, got = _table_after(scratch_engine, target, result["transpiled_sql"])
    assert not any(refused) and got == sorted(want, key=repr), result["transpiled_sql"]


@pytest.mark.parametrize("source", ["postgres", "mysql"])
def test_added_default_into_tsql_is_refused_by_name(source):
    result = q.transpile(_FILLED.format("ALTER TABLE m ADD COLUMN b INT DEFAULT 5"), DIALECT[source], "tsql")
    assert not result["success"] and "takes NULL with a DEFAULT" in result["error"], result
    kept = q.transpile(_FILLED.format("ALTER TABLE m ADD COLUMN b INT NOT NULL DEFAULT 5"), DIALECT[source], "tsql")
    assert kept["success"] and "NOT NULL DEFAULT 5" in kept["transpiled_sql"][2], kept



# A list of added columns, in each form a dialect writes one (the dialects whose facts say they have the list, and
# MySQL's ADD COLUMN (...)); a target without the list adds each column, one statement each where its ALTER TABLE
# takes one action. Of the engines only MariaDB reads such a list: the reference of the others is written by hand,
# the same columns added one ADD each (as those dialects document the list) and run on PostgreSQL.
def _list_sources():
    from engines.families import load_facts
    listed = sorted(d for d, facts in load_facts().items() if facts.get("added_column_list") == "true")
    forms = {"mysql": "ADD COLUMN ({})"}
    for source in listed:
        forms[source] = "ADD ({})" if source == "oracle" else "ADD COLUMNS ({})"
    return forms


# Hive's family gives an added column no default.
_NO_ADDED_DEFAULT = {"hive", "spark", "databricks", "athena"}


def _column_list_cases():
    for source, form in _list_sources().items():
        columns = "b INT, c INT" if source in _NO_ADDED_DEFAULT else "b INT DEFAULT 5, c INT"
        for target in ENGINES:
            if target != source:
                yield pytest.param(source, target, f"ALTER TABLE pk {form.format(columns)}", columns,
                                   id=f"{source}->{target}")


@pytest.mark.parametrize("source,target,alter,columns", list(_column_list_cases()))
def test_a_list_of_added_columns_adds_each(scratch_engine, source, target, alter, columns):
    setup, insert = "CREATE TABLE pk (id INT PRIMARY KEY, old INT); INSERT INTO pk VALUES (1, 1)", \
        "INSERT INTO pk (id, old) VALUES (2, 2)"
    each = ", ".join(f"ADD COLUMN {c}" for c in columns.split(", "))
    refused, want = _table_after(scratch_engine, "postgres", [setup, f"ALTER TABLE pk {each}", insert], "pk")
    assert not any(refused)
    result = q.transpile(alter, DIALECT.get(source, source), DIALECT[target])
    assert result["success"], result
    got_refused, got = _table_after(scratch_engine, target, [setup] + result["transpiled_sql"] + [insert], "pk")
    assert not any(got_refused) and got == want, result["transpiled_sql"]
    for text in result["transpiled_sql"]:
        assert q.transpile(text, DIALECT[target], DIALECT[target])["success"], text


# A list of added columns of the source's own types, translated with the table it alters: the list goes through
# the column writing of one ADD, so it is written for the target's types and kept. No engine here runs Oracle: the
# reference is written by hand, the same columns in PostgreSQL's types added one ADD each.
TYPED_LISTS = [
    ("oracle", "CREATE TABLE pk (id NUMBER(10) PRIMARY KEY, old NUMBER(10))",
     "ALTER TABLE pk ADD (b NUMBER(10) DEFAULT 5, c VARCHAR2(5))", "ADD COLUMN b NUMERIC(10) DEFAULT 5, ADD COLUMN c VARCHAR(5)"),
    ("oracle", "CREATE TABLE pk (id NUMBER(10) PRIMARY KEY, old NUMBER(10))",
     "ALTER TABLE pk ADD (c VARCHAR2(5), b INT)", "ADD COLUMN c VARCHAR(5), ADD COLUMN b INT"),
    ("mysql", "CREATE TABLE pk (id INT PRIMARY KEY, old INT)",
     "ALTER TABLE pk ADD COLUMN (b INT(11) DEFAULT 5, c TINYTEXT)", "ADD COLUMN b INT DEFAULT 5, ADD COLUMN c TEXT"),
]


@pytest.mark.parametrize("target", ENGINES)
@pytest.mark.parametrize("source,create,alter,each", TYPED_LISTS, ids=[f"{c[0]}:{c[2]}" for c in TYPED_LISTS])
def test_a_typed_list_of_added_columns_is_kept(scratch_engine, source, create, alter, each, target):
    if target == source:
        pytest.skip("a dialect into itself")
    rows, insert = "INSERT INTO pk VALUES (1, 1)", "INSERT INTO pk (id, old) VALUES (2, 2)"
    plain = "CREATE TABLE pk (id INT PRIMARY KEY, old INT)"
    refused, want = _table_after(scratch_engine, "postgres", [plain, rows, f"ALTER TABLE pk {each}", insert], "pk")
    assert not any(refused)
    result = q.transpile(f"{create}; {rows}; {alter}", DIALECT[source], DIALECT[target])
    assert result["success"], result
    got_refused, got = _table_after(scratch_engine, target, result["transpiled_sql"] + [insert], "pk")
    assert not any(got_refused) and [tuple(map(str, r)) for r in got] == [tuple(map(str, r)) for r in want], \
        result["transpiled_sql"]


# An index PostgreSQL names itself, on an expression: it is named after the call's function, the column, or expr
# for an operator, numbered where the name is taken; the text's later DROP INDEX of that name drops it. A key
# whose name is not known here is refused by name.
NAMELESS_EXPRESSION_INDEXES = [
    ("function", "CREATE UNIQUE INDEX ON c (abs(w))", "c_abs_idx"),
    ("operator", "CREATE UNIQUE INDEX ON c ((w + 1))", "c_expr_idx"),
    ("column-in-brackets", "CREATE UNIQUE INDEX ON c ((w))", "c_w_idx"),
    ("function-and-column", "CREATE UNIQUE INDEX ON c (abs(w), id)", "c_abs_id_idx"),
]


_EXPRESSION_KEYS_REFUSED = pytest.mark.xfail(strict=True, reason="MariaDB refuses the written index on an "
                                             "operator expression (1064): not yet refused by name")


def _nameless_cases():
    for name, create, made in NAMELESS_EXPRESSION_INDEXES:
        for target in ("mysql", "sqlite", "duckdb"):
            marks = [_EXPRESSION_KEYS_REFUSED] if name == "operator" and target == "mysql" else []
            yield pytest.param(name, create, made, target, id=f"{name}-{target}", marks=marks)


@pytest.mark.parametrize("name,create,made,target", list(_nameless_cases()))
def test_a_nameless_expression_index_takes_the_engines_name(scratch_engine, name, create, made, target):
    setup = "CREATE TABLE c (id INT PRIMARY KEY, w INT); INSERT INTO c VALUES (1, 1)"
    insert = "INSERT INTO c VALUES (1 + 1, 1)" if "id" not in create else "INSERT INTO c VALUES (2, -1)"
    statements = [setup, create, f"DROP INDEX {made}", insert]
    refused, want = _table_after(scratch_engine, "postgres", statements, "c")
    assert not any(refused), "the engine names the index so"
    held, _ = _table_after(scratch_engine, "postgres", [setup, create, insert], "c")
    assert held[-1] == ("id" not in create), "the key holds until it is dropped"
    result = q.transpile(";\n".join(statements), "postgresql", DIALECT[target])
    if not result["success"]:
        assert "INDEX" in result["error"] and "Parse error" not in result["error"], result["error"]
        return
    got_refused, got = _table_after(scratch_engine, target, result["transpiled_sql"], "c")
    assert not any(got_refused) and got == want, result["transpiled_sql"]


def test_index_names_not_known_are_refused_by_name():
    # lower(s) is read as a call whose written name is not kept: the engine's name for it is not known here.
    result = q.transpile("CREATE UNIQUE INDEX ON c (lower(s))", "postgresql", "sqlite")
    assert not result["success"] and "CREATE INDEX without a name" in result["error"], result
    # IF NOT EXISTS has no name to look for: the engine refuses it, and so does the reader.
    result = q.transpile("CREATE UNIQUE INDEX IF NOT EXISTS ON c (w)", "postgresql", "sqlite")
    assert not result["success"] and "IF NOT EXISTS" in result["error"], result
    # Refused, the first of the split statements would leave the second done.
    listed = "CREATE TABLE m (id INT PRIMARY KEY, a INT); INSERT INTO m VALUES (1, 1); " \
             "ALTER TABLE m ADD COLUMN (b INT NOT NULL, c INT)"
    result = q.transpile(listed, "mysql", "sqlite")
    assert not result["success"] and "ALTER TABLE" in result["error"], result


# Dropping a key by its name in the forms each source writes, and a key PostgreSQL names itself, on every engine:
# the source's rows, or a refusal that names the form. Each case's last insert is refused while the key holds.
_KEYED_W = "CREATE TABLE c (id INT PRIMARY KEY, w INT{}); INSERT INTO c VALUES (1, 1)"
DROPPED_KEYS = [
    ("if-exists", "postgres", _KEYED_W.format(", CONSTRAINT c_w_u UNIQUE (w)"),
     "ALTER TABLE c DROP CONSTRAINT IF EXISTS c_w_u"),
    ("cascade", "postgres", _KEYED_W.format(", CONSTRAINT c_w_u UNIQUE (w)"), "ALTER TABLE c DROP CONSTRAINT c_w_u CASCADE"),
    ("restrict", "postgres", _KEYED_W.format(", CONSTRAINT c_w_u UNIQUE (w)"), "ALTER TABLE c DROP CONSTRAINT c_w_u RESTRICT"),
    ("drop-index", "mysql", _KEYED_W.format(", UNIQUE KEY c_w_u (w)"), "ALTER TABLE c DROP INDEX c_w_u"),
    ("drop-key", "mysql", _KEYED_W.format(", UNIQUE KEY c_w_u (w)"), "ALTER TABLE c DROP KEY c_w_u"),
    ("drop-index-if-exists", "mysql", _KEYED_W.format(", UNIQUE KEY c_w_u (w)"), "ALTER TABLE c DROP INDEX IF EXISTS c_w_u"),
    ("made-up-index-name", "postgres", _KEYED_W.format("") + "; CREATE UNIQUE INDEX ON c (w)", "DROP INDEX c_w_idx"),
    ("made-up-key-name", "postgres", _KEYED_W.format(" UNIQUE"), "ALTER TABLE c DROP CONSTRAINT c_w_key"),
    ("made-up-primary-key-name", "postgres", "CREATE TABLE c (id INT, w INT PRIMARY KEY); INSERT INTO c VALUES (1, 1)",
     "ALTER TABLE c DROP CONSTRAINT c_pkey"),
    ("made-up-check-name", "postgres", "CREATE TABLE c (id INT PRIMARY KEY, w INT CHECK (w <> 1)); "
     "INSERT INTO c VALUES (1, 2)", "ALTER TABLE c DROP CONSTRAINT c_w_check"),
]


@pytest.mark.parametrize("target", ENGINES)
@pytest.mark.parametrize("name,source,setup,drop", DROPPED_KEYS, ids=[c[0] for c in DROPPED_KEYS])
def test_a_dropped_key_is_dropped_or_refused_by_name(scratch_engine, target, name, source, setup, drop):
    insert = "INSERT INTO c VALUES (2, 1)"
    held, _ = _table_after(scratch_engine, source, [setup, insert], "c")
    assert held[-1], "the key must hold before it is dropped"
    statements = [setup, drop, insert]
    refused, want = _table_after(scratch_engine, source, statements, "c")
    assert not any(refused)
    result = q.transpile(";\n".join(statements), DIALECT[source], DIALECT[target])
    if not result["success"]:
        assert "DROP" in result["error"] and target != source, result["error"]
        return
    got_refused, got = _table_after(scratch_engine, target, result["transpiled_sql"], "c")
    assert not any(got_refused) and got == want, result["transpiled_sql"]


# The names each engine gives a key or check the text leaves unnamed (MariaDB after the key's first column, then
# _2, PRIMARY, <table>_ibfk_<n>; PostgreSQL <table>_<columns>_key, _fkey, _check), dropped later by that name.
# Each is shown on the source engine to name the key so (it holds, then the drop frees the insert); on every
# other engine the source's rows, or a refusal by name. A name the text gives itself, however made-up it looks,
# is kept: `named` cases are never refused for their name.
_PARENT = "CREATE TABLE p (id INT PRIMARY KEY); INSERT INTO p VALUES (1); "
MADE_UP_KEY_NAMES = [
    ("column-unique", "mysql", _KEYED_W.format(" UNIQUE"), "ALTER TABLE c DROP INDEX w", False),
    ("key-element", "mysql", _KEYED_W.format(", UNIQUE KEY (w)"), "DROP INDEX w ON c", False),
    ("numbered", "mysql", _KEYED_W.format(" UNIQUE, UNIQUE KEY (w)"),
     "ALTER TABLE c DROP INDEX w_2; ALTER TABLE c DROP INDEX w", False),
    ("added-key", "mysql", _KEYED_W.format("") + "; ALTER TABLE c ADD UNIQUE (w)", "ALTER TABLE c DROP KEY w", False),
    ("drop-constraint", "mysql", _KEYED_W.format(" UNIQUE"), "ALTER TABLE c DROP CONSTRAINT w", False),
    ("primary", "mysql", "CREATE TABLE c (id INT, w INT PRIMARY KEY); INSERT INTO c VALUES (1, 1)",
     "ALTER TABLE c DROP INDEX `PRIMARY`", False),
    ("reference", "mysql", _PARENT + _KEYED_W.format(", FOREIGN KEY (w) REFERENCES p (id)"),
     "ALTER TABLE c DROP FOREIGN KEY c_ibfk_1", False),
    ("named-after-its-column", "mysql", _KEYED_W.format(", UNIQUE KEY w (w)"), "ALTER TABLE c DROP INDEX w", True),
    ("reference", "postgres", _PARENT + _KEYED_W.format(" REFERENCES p (id)"),
     "ALTER TABLE c DROP CONSTRAINT c_w_fkey", False),
    ("table-check", "postgres", "CREATE TABLE c (id INT PRIMARY KEY, w INT, CHECK (w <> 1)); "
     "INSERT INTO c VALUES (1, 2)", "ALTER TABLE c DROP CONSTRAINT c_w_check", False),
    ("key-after-another", "postgres", _KEYED_W.format(", UNIQUE (id, w), UNIQUE (w)"),
     "ALTER TABLE c DROP CONSTRAINT c_w_key", False),
    ("key-beside-a-reference", "postgres", _PARENT + _KEYED_W.format(" REFERENCES p (id), UNIQUE (w)"),
     "ALTER TABLE c DROP CONSTRAINT c_w_key", False),
    ("named-like-made-up", "postgres", _KEYED_W.format(", CONSTRAINT c_key UNIQUE (w)"),
     "ALTER TABLE c DROP CONSTRAINT c_key", True),
    ("primary-by-its-name", "postgres", "CREATE TABLE c (id INT, w INT, CONSTRAINT c_pk PRIMARY KEY (w)); "
     "INSERT INTO c VALUES (1, 1)", "ALTER TABLE c DROP CONSTRAINT c_pk", True),
    # MariaDB numbers past every name the table's keys and indexes hold, the text's own ones too, and
    # frees a name when its key is dropped.
    ("after-an-index-of-its-name", "postgres", _KEYED_W.format("") + "; CREATE UNIQUE INDEX w ON c (id); "
     "ALTER TABLE c ADD UNIQUE (w)", "ALTER TABLE c DROP CONSTRAINT c_w_key", False),
    ("after-a-plain-index-of-its-name", "postgres", _KEYED_W.format("") + "; CREATE INDEX w ON c (id); "
     "ALTER TABLE c ADD UNIQUE (w)", "ALTER TABLE c DROP CONSTRAINT c_w_key", False),
    ("after-a-key-of-its-name", "postgres", _KEYED_W.format(", CONSTRAINT w UNIQUE (id), UNIQUE (w)"),
     "ALTER TABLE c DROP CONSTRAINT c_w_key", False),
    ("re-added", "postgres", _KEYED_W.format(" UNIQUE") + "; ALTER TABLE c DROP CONSTRAINT c_w_key; "
     "ALTER TABLE c ADD UNIQUE (w)", "ALTER TABLE c DROP CONSTRAINT c_w_key", False),
]


def _made_up_name_cases():
    for name, source, setup, drop, named in MADE_UP_KEY_NAMES:
        for target in ENGINES:
            if target != source:
                yield pytest.param(source, target, setup, drop, named, id=f"{source}-{name}-{target}")


@pytest.mark.parametrize("source,target,setup,drop,named", list(_made_up_name_cases()))
def test_a_key_dropped_by_the_engines_own_name(scratch_engine, source, target, setup, drop, named):
    # A dropped reference frees a row no parent has; a dropped key a second row of the same value.
    insert = "INSERT INTO c VALUES (2, 5)" if "fkey" in drop or "ibfk" in drop else "INSERT INTO c VALUES (2, 1)"
    held, _ = _table_after(scratch_engine, source, [setup, insert], "c")
    assert held[-1], "the key must hold before it is dropped"
    statements = [setup, drop, insert]
    refused, want = _table_after(scratch_engine, source, statements, "c")
    assert not any(refused), "the source's engine gives the key that name"
    result = q.transpile(";\n".join(statements), DIALECT[source], DIALECT[target])
    if not result["success"]:
        assert "DROP" in result["error"] and "Parse error" not in result["error"], result["error"]
        assert not (named and "leaves unnamed" in result["error"]), result["error"]
        return
    got_refused, got = _table_after(scratch_engine, target, result["transpiled_sql"], "c")
    assert not any(got_refused) and got == want, result["transpiled_sql"]


# A drop by a name the text gave, where one side's DROP INDEX, DROP KEY and DROP CONSTRAINT reach any key of that
# name (MariaDB) and the other's only the kind they name: the target's drop must reach what the source's reaches,
# and nothing where the source's finds nothing. The rows after the drop and an insert it frees or not must agree.
DROPS_BY_KIND = [
    ("constraint-by-drop-index", "mysql", _KEYED_W.format(", CONSTRAINT uw UNIQUE (w)"), "ALTER TABLE c DROP INDEX uw"),
    ("constraint-by-drop-index-statement", "mysql", _KEYED_W.format(", CONSTRAINT uw UNIQUE (w)"), "DROP INDEX uw ON c"),
    ("added-constraint-by-drop-key", "mysql", _KEYED_W.format("") + "; ALTER TABLE c ADD CONSTRAINT uw UNIQUE (w)",
     "ALTER TABLE c DROP KEY uw"),
    ("index-by-drop-constraint", "mysql", _KEYED_W.format("") + "; CREATE UNIQUE INDEX uw ON c (w)",
     "ALTER TABLE c DROP CONSTRAINT uw"),
    ("foreign-key", "mysql", _PARENT + _KEYED_W.format(", CONSTRAINT fk1 FOREIGN KEY (w) REFERENCES p (id)"),
     "ALTER TABLE c DROP FOREIGN KEY fk1"),
    ("added-foreign-key", "mysql", _PARENT + _KEYED_W.format("") + "; ALTER TABLE c ADD CONSTRAINT fk1 FOREIGN KEY (w) "
     "REFERENCES p (id)", "ALTER TABLE c DROP FOREIGN KEY fk1"),
    ("made-up-index-by-drop-constraint-if-exists", "postgres", _KEYED_W.format("") + "; CREATE UNIQUE INDEX ON c (w)",
     "ALTER TABLE c DROP CONSTRAINT IF EXISTS c_w_idx"),
    ("index-by-drop-constraint-if-exists-beside", "postgres", _KEYED_W.format("") + "; CREATE UNIQUE INDEX uw ON c (w)",
     "ALTER TABLE c DROP CONSTRAINT IF EXISTS uw, ADD COLUMN z INT"),
]


def _drop_by_kind_cases():
    for name, source, setup, drop in DROPS_BY_KIND:
        for target in ENGINES:
            if target != source:
                yield pytest.param(source, target, setup, drop, id=f"{source}-{name}-{target}")


@pytest.mark.parametrize("source,target,setup,drop", list(_drop_by_kind_cases()))
def test_a_drop_reaches_what_it_reaches_on_the_source(scratch_engine, source, target, setup, drop):
    insert = "INSERT INTO c (id, w) VALUES (2, 5)" if "FOREIGN" in drop else "INSERT INTO c (id, w) VALUES (2, 1)"
    statements = [setup, drop, insert]
    refused, want = _table_after(scratch_engine, source, statements, "c")
    assert not any(refused[:2]), "the source runs the script"
    result = q.transpile(";\n".join(statements), DIALECT[source], DIALECT[target])
    if not result["success"]:
        assert result["error"].startswith("Unsupported"), result["error"]
        return
    got_refused, got = _table_after(scratch_engine, target, result["transpiled_sql"], "c")
    assert not any(got_refused[:-1]) and got_refused[-1:] == refused[-1:] and got == want, result["transpiled_sql"]


def test_a_name_the_target_gave_another_key_is_refused_by_name():
    # MariaDB names w's key w, in the order the keys are written, so a later key or index the text
    # names w is refused there (1061); PostgreSQL takes both.
    for sql in ("CREATE TABLE c (id INT PRIMARY KEY, w INT UNIQUE, x INT); CREATE UNIQUE INDEX w ON c (x)",
                "CREATE TABLE c (id INT PRIMARY KEY, w INT UNIQUE, x INT, CONSTRAINT w UNIQUE (x))"):
        result = q.transpile(sql, "postgresql", "mysql")
        assert not result["success"] and "named w" in result["error"], result


def test_a_drop_of_a_name_no_key_has_is_kept():
    # IF EXISTS of a made-up-looking name on a table that has no such key: a no-op on both sides.
    sql = "CREATE TABLE c (id INT PRIMARY KEY, w INT); ALTER TABLE c DROP CONSTRAINT IF EXISTS c_w_key"
    result = q.transpile(sql, "postgresql", "mysql")
    assert result["success"] and result["transpiled_sql"][-1] == "ALTER TABLE c DROP CONSTRAINT IF EXISTS c_w_key", result


# Added items that mix columns and table constraints, and MySQL's list of columns each added where it is missing,
# translated with the table they alter: the columns are there and the key holds (the last insert repeats a value).
# No engine here runs Oracle or T-SQL: their reference is written by hand, the same columns and constraint added
# one ADD each (as those dialects document the forms) and run on PostgreSQL; MariaDB runs MySQL's form itself.
ADDED_ITEMS = [
    ("oracle", "ALTER TABLE pk ADD (b INT, CONSTRAINT pk_b_u UNIQUE (b))",
     "ALTER TABLE pk ADD COLUMN b INT, ADD CONSTRAINT pk_b_u UNIQUE (b)"),
    ("oracle", "ALTER TABLE pk ADD (b INT, c INT DEFAULT 0, UNIQUE (c, b))",
     "ALTER TABLE pk ADD COLUMN b INT, ADD COLUMN c INT DEFAULT 0, ADD UNIQUE (c, b)"),
    ("tsql", "ALTER TABLE pk ADD b INT NULL, CONSTRAINT pk_b_u UNIQUE (b)",
     "ALTER TABLE pk ADD COLUMN b INT, ADD CONSTRAINT pk_b_u UNIQUE (b)"),
    ("tsql", "ALTER TABLE pk ADD b INT NULL, c INT NOT NULL DEFAULT 0, CONSTRAINT pk_b_c_u UNIQUE (b, c)",
     "ALTER TABLE pk ADD COLUMN b INT, ADD COLUMN c INT NOT NULL DEFAULT 0, ADD CONSTRAINT pk_b_c_u UNIQUE (b, c)"),
    ("mysql", "ALTER TABLE pk ADD COLUMN IF NOT EXISTS (b INT UNIQUE, old INT)", None),
    # Every column of a list meets the type and default rules, not only the first.
    ("oracle", "ALTER TABLE pk ADD (b NUMBER(10) UNIQUE, c NUMBER(10) DEFAULT 4)",
     "ALTER TABLE pk ADD COLUMN b DECIMAL(10, 0) UNIQUE, ADD COLUMN c DECIMAL(10, 0) DEFAULT 4"),
    ("tsql", "ALTER TABLE pk ADD b INT NULL, c BIT NOT NULL DEFAULT 1, d INT NULL DEFAULT LEN('abc'), "
     "CONSTRAINT pk_b_u UNIQUE (b)",
     "ALTER TABLE pk ADD COLUMN b INT, ADD COLUMN c SMALLINT NOT NULL DEFAULT 1, ADD COLUMN d INT DEFAULT LENGTH('abc'), "
     "ADD CONSTRAINT pk_b_u UNIQUE (b)"),
]


def _added_item_cases():
    for source, alter, by_hand in ADDED_ITEMS:
        for target in ENGINES:
            if target != source:
                yield pytest.param(source, target, alter, by_hand, id=f"{source}:{alter[15:]}->{target}")


@pytest.mark.parametrize("source,target,alter,by_hand", list(_added_item_cases()))
def test_added_columns_with_constraints_are_all_added(scratch_engine, source, target, alter, by_hand):
    setup = "CREATE TABLE pk (id INT PRIMARY KEY, old INT)"
    rows = ["INSERT INTO pk (id, old, b) VALUES (1, 1, 7)", "INSERT INTO pk (id, old, b) VALUES (2, 2, 7)"]
    reference, written = ("postgres", by_hand) if by_hand else (source, alter)
    refused, want = _table_after(scratch_engine, reference, [setup, written] + rows, "pk")
    assert refused == [False, False, False, True], "the key holds on the source"
    result = q.transpile(f"{setup}; {alter}", DIALECT[source], DIALECT[target])
    if not result["success"]:
        assert "Parse error" not in result["error"] and "ALTER TABLE" in result["error"], result["error"]
        return
    got_refused, got = _table_after(scratch_engine, target, result["transpiled_sql"] + rows, "pk")
    assert got_refused[-2:] == [False, True] and not any(got_refused[:-2]) and \
        [tuple(map(str, r)) for r in got] == [tuple(map(str, r)) for r in want], result["transpiled_sql"]
    again = q.transpile(";\n".join(result["transpiled_sql"]), DIALECT[target], DIALECT[target])
    assert again["success"], again


# ADD COLUMN IF NOT EXISTS of a column the table may have already: MariaDB skips the column but adds its key all
# the same, PostgreSQL and DuckDB skip both, SQLite has no such form. The rows after it, and an insert the key
# refuses or not, must agree, or the translation is refused by name.
_TWO_ROWS = "CREATE TABLE c (id INT PRIMARY KEY, a INT); INSERT INTO c VALUES (1, 10), (2, 20)"
SKIPPED_COLUMNS = [
    ("mysql", "ALTER TABLE c ADD COLUMN IF NOT EXISTS (a INT UNIQUE, d INT DEFAULT 6)", "(id, a) VALUES (3, 10)"),
    ("mysql", "ALTER TABLE c ADD COLUMN IF NOT EXISTS a INT UNIQUE", "(id, a) VALUES (3, 10)"),
    ("mysql", "ALTER TABLE c ADD IF NOT EXISTS (a INT UNIQUE, d INT DEFAULT 6)", "(id, a) VALUES (3, 10)"),
    ("mysql", "ALTER TABLE c ADD COLUMN IF NOT EXISTS a INT, ADD COLUMN IF NOT EXISTS b INT DEFAULT 4",
     "(id, a) VALUES (3, 10)"),
    ("postgres", "ALTER TABLE c ADD COLUMN IF NOT EXISTS a INT UNIQUE", "(id, a) VALUES (3, 10)"),
    ("postgres", "ALTER TABLE c ADD COLUMN IF NOT EXISTS b INT UNIQUE", "(id, a, b) VALUES (3, 10, 1), (4, 40, 1)"),
    ("duckdb", "ALTER TABLE c ADD COLUMN IF NOT EXISTS b INT DEFAULT 6", "(id, a) VALUES (3, 10)"),
]


@pytest.mark.parametrize("target", [e for e in ENGINES if e != "mysql"])
def test_rename_table_renames_the_table(scratch_engine, target):
    statements = ["CREATE TABLE c0 (id INT PRIMARY KEY, w INT)", "INSERT INTO c0 VALUES (1, 1)", "RENAME TABLE c0 TO c"]
    refused, want = _table_after(scratch_engine, "mysql", statements, "c")
    assert not any(refused)
    result = q.transpile(";\n".join(statements), "mysql", DIALECT[target])
    assert result["success"], result
    got_refused, got = _table_after(scratch_engine, target, result["transpiled_sql"], "c")
    assert not any(got_refused) and got == want, result["transpiled_sql"]


# Forms each source engine runs, read and translated with the script around them: the target gives the source's
# refusals and rows, or refuses by name what it has no form for. The key's own name beside a CONSTRAINT name is
# the one MariaDB keeps (for a foreign key, the CONSTRAINT name; without one, the index's).
_PARENT_ROWS = ["CREATE TABLE p (id INT PRIMARY KEY)", "INSERT INTO p VALUES (1)"]
_TWO_KEYS = ["CREATE TABLE c (id INT PRIMARY KEY, w INT UNIQUE, n INT)", "INSERT INTO c VALUES (1, 1, 0)"]
SCRIPTS_READ = [
    ("unique-key-by-its-own-name", "mysql", ["CREATE TABLE c (id INT PRIMARY KEY, w INT, CONSTRAINT cu UNIQUE KEY ku "
     "(w))", "INSERT INTO c VALUES (1, 1)", "INSERT INTO c VALUES (2, 1)", "ALTER TABLE c DROP INDEX ku",
     "INSERT INTO c VALUES (3, 1)"]),
    ("unique-by-its-own-name", "mysql", ["CREATE TABLE c (id INT PRIMARY KEY, w INT, CONSTRAINT cu UNIQUE ku (w))",
     "INSERT INTO c VALUES (1, 1)", "ALTER TABLE c DROP INDEX ku", "INSERT INTO c VALUES (3, 1)"]),
    ("added-unique-key-by-its-own-name", "mysql", ["CREATE TABLE c (id INT PRIMARY KEY, w INT)",
     "ALTER TABLE c ADD CONSTRAINT cu UNIQUE KEY ku (w)", "INSERT INTO c VALUES (1, 1)", "INSERT INTO c VALUES (2, 1)",
     "ALTER TABLE c DROP KEY ku", "INSERT INTO c VALUES (3, 1)"]),
    ("foreign-key-by-its-index-name", "mysql", _PARENT_ROWS + ["CREATE TABLE c (id INT PRIMARY KEY, a INT, FOREIGN KEY "
     "ix (a) REFERENCES p (id))", "INSERT INTO c VALUES (1, 1)", "INSERT INTO c VALUES (2, 5)",
     "ALTER TABLE c DROP FOREIGN KEY ix", "INSERT INTO c VALUES (3, 5)"]),
    ("foreign-key-by-its-constraint-name", "mysql", _PARENT_ROWS + ["CREATE TABLE c (id INT PRIMARY KEY, a INT, "
     "CONSTRAINT fq FOREIGN KEY ix (a) REFERENCES p (id))", "INSERT INTO c VALUES (2, 5)",
     "ALTER TABLE c DROP FOREIGN KEY fq", "INSERT INTO c VALUES (3, 5)"]),
    ("added-foreign-key-by-its-index-name", "mysql", _PARENT_ROWS + ["CREATE TABLE c (id INT PRIMARY KEY, a INT)",
     "ALTER TABLE c ADD FOREIGN KEY ix (a) REFERENCES p (id)", "INSERT INTO c VALUES (2, 5)",
     "ALTER TABLE c DROP FOREIGN KEY ix", "INSERT INTO c VALUES (3, 5)"]),
    # Pairs are renamed in turn: a swap through a third name.
    ("rename-pairs-swap", "mysql", ["CREATE TABLE c (v INT)", "CREATE TABLE d (v INT)", "INSERT INTO c VALUES (1)",
     "INSERT INTO d VALUES (2)", "RENAME TABLE c TO t3, d TO c, t3 TO d", "INSERT INTO c VALUES (3)"]),
    ("rename-pairs-chain", "mysql", ["CREATE TABLE a0 (v INT)", "INSERT INTO a0 VALUES (1)",
     "RENAME TABLE a0 TO b0, b0 TO c"]),
    ("update-set-row", "postgres", ["CREATE TABLE c (id INT PRIMARY KEY, a INT, b TEXT)",
     "INSERT INTO c VALUES (1, 1, 'x'), (2, 2, 'y')", "UPDATE c SET (a, b) = ROW(10, 'z') WHERE id = 1",
     "UPDATE c SET (b, a) = ROW(a || b, a + 1)"]),
    # One row of the query sets both columns, no row sets both to NULL.
    ("update-set-query", "postgres", ["CREATE TABLE u (k INT, x INT, y TEXT)", "INSERT INTO u VALUES (1, 7, 'q')",
     "CREATE TABLE c (id INT PRIMARY KEY, a INT, b TEXT)", "INSERT INTO c VALUES (1, 1, 'x'), (2, 2, 'y')",
     "UPDATE c SET (a, b) = (SELECT x, y FROM u WHERE u.k = c.id)"]),
    ("update-set-query", "sqlite", ["CREATE TABLE u (k INT, x INT, y TEXT)", "INSERT INTO u VALUES (1, 7, 'q')",
     "CREATE TABLE c (id INT PRIMARY KEY, a INT, b TEXT)", "INSERT INTO c VALUES (1, 1, 'x'), (2, 2, 'y')",
     "UPDATE c SET (a, b) = (SELECT x + 1, y || 'r' FROM u WHERE u.k = c.id), id = id + 10"]),
    # A row in the way of the first clause's key is updated, one in the way of another key skipped.
    ("upsert-clauses-in-turn", "sqlite", _TWO_KEYS + ["INSERT INTO c VALUES (1, 5, 0), (2, 1, 0), (3, 3, 0) "
     "ON CONFLICT (id) DO UPDATE SET n = n + 1 ON CONFLICT DO NOTHING"]),
    ("upsert-clauses-of-two-keys", "sqlite", _TWO_KEYS + ["INSERT INTO c VALUES (1, 5, 0), (2, 1, 0) "
     "ON CONFLICT (id) DO UPDATE SET n = 10 ON CONFLICT (w) DO UPDATE SET n = 20"]),
]


def _script_read_cases():
    for name, source, statements in SCRIPTS_READ:
        for target in ENGINES:
            if target != source:
                yield pytest.param(source, target, statements, id=f"{source}-{name}-{target}")


@pytest.mark.parametrize("source,target,statements", list(_script_read_cases()))
def test_a_script_the_source_runs_gives_its_rows_or_a_refusal_by_name(scratch_engine, source, target, statements):
    refused, want = _table_after(scratch_engine, source, statements, "c")
    # Only a plain row the keys hold back may fail on the source.
    assert not any(r and not (st.startswith("INSERT") and "CONFLICT" not in st) for r, st in zip(refused, statements))
    result = q.transpile(";\n".join(statements), DIALECT[source], DIALECT[target])
    if not result["success"]:
        assert result["error"].startswith("Unsupported"), result["error"]
        return
    assert len(result["transpiled_sql"]) >= len(statements), result["transpiled_sql"]
    got_refused, got = _table_after(scratch_engine, target, result["transpiled_sql"], "c")
    assert sum(got_refused) == sum(refused) and got == want, (result["transpiled_sql"], got_refused, refused)
    again = q.transpile(";\n".join(result["transpiled_sql"]), DIALECT[target], DIALECT[target])
    assert again["success"], again


# SET (a, b) = (SELECT ...) gives the columns one row of the query. Kept as written where the target reads the form
# (PostgreSQL, SQLite); elsewhere one query per column where each reads the same rows, else refused by name: a row
# picked by a limit (ties or no order leave it open), a value drawn anew at each reading, DISTINCT (one column of
# it merges rows), a set operation or a star. Each case: source, statement, whether the split keeps the rows.
_ROW_QUERY_TABLES = ["CREATE TABLE u (k INT, x INT, y TEXT)", "INSERT INTO u VALUES (1, 7, 'q'), (1, 8, 'p'), (2, 9, 'r')",
                     "CREATE TABLE c (id INT PRIMARY KEY, a INT, b TEXT)",
                     "INSERT INTO c VALUES (1, 1, 'x'), (2, 2, 'y'), (3, 3, 'z')"]
ROW_QUERIES = [
    ("postgres", "UPDATE c SET (a, b) = (SELECT max(x), min(y) FROM u WHERE u.k = c.id)", True),
    ("postgres", "UPDATE c SET (b, a) = (SELECT y, x FROM u WHERE u.k = c.id AND u.x < 8) WHERE id < 3", True),
    ("postgres", "UPDATE c SET (a, b) = (SELECT x, y FROM u WHERE u.k = c.id ORDER BY x DESC LIMIT 1)", False),
    ("postgres", "UPDATE c SET (a, b) = (SELECT x, y FROM u ORDER BY k, x OFFSET 2)", False),
    ("postgres", "UPDATE c SET (a, b) = (SELECT DISTINCT x, y FROM u WHERE u.k = c.id AND u.x > 7)", False),
    ("postgres", "UPDATE c SET (a, b) = (SELECT x, y FROM u WHERE k = 2 UNION SELECT x, y FROM u WHERE k = 2)", False),
    ("postgres", "UPDATE c SET (a, b) = (SELECT * FROM (SELECT 5, 'w') q) WHERE id = 3", False),
    ("postgres", "UPDATE c SET (a, b) = (WITH m AS (SELECT k, max(x) AS x FROM u GROUP BY k) "
     "SELECT x, 'm' FROM m WHERE m.k = c.id), id = id + 10", True),
    # One column of a row that aggregates without groups, alone, would give a row for each row read.
    ("postgres", "UPDATE c SET (a, b) = (SELECT count(*), 'n' FROM u WHERE u.k = c.id)", False),
    ("postgres", "INSERT INTO c VALUES (3, 0, '') ON CONFLICT (id) DO UPDATE SET (a, b) = "
     "(SELECT count(*), max(y) FROM u WHERE u.x > c.a)", True),
    ("postgres", "INSERT INTO c VALUES (1, 0, '') ON CONFLICT (id) DO UPDATE SET (a, b) = "
     "(SELECT min(x), max(y) FROM u WHERE u.k = excluded.id)", True),
    ("sqlite", "UPDATE c SET (a, b) = (SELECT x, y FROM u WHERE u.k = c.id ORDER BY x LIMIT 1 OFFSET 1)", False),
    ("sqlite", "UPDATE c SET (a, b) = (SELECT x * 2, y || y FROM u WHERE u.k = c.id AND u.x > 7)", True),
]
_READS_ROW_QUERIES = ("postgres", "sqlite")


def _row_query_cases():
    for source, statement, splits in ROW_QUERIES:
        for target in ENGINES:
            yield pytest.param(source, target, statement, splits, id=f"{source}-{target}-{statement[:60]}")


@pytest.mark.parametrize("source,target,statement,splits", list(_row_query_cases()))
def test_a_row_of_a_query_sets_its_columns_as_the_source_does(scratch_engine, source, target, statement, splits):
    statements = _ROW_QUERY_TABLES + [statement]
    refused, want = _table_after(scratch_engine, source, statements, "c")
    assert not any(refused), "the source runs the script"
    result = q.transpile(";\n".join(statements), DIALECT[source], DIALECT[target])
    if target not in _READS_ROW_QUERIES and not splits:
        assert not result["success"] and result["error"].startswith("Unsupported"), result
        assert "SET (columns) = (SELECT ...)" in result["error"], result["error"]
        return
    if target not in _READS_ROW_QUERIES and not result["success"]:
        # Split, it may meet another form the target lacks (DuckDB: a query in an upsert's SET).
        assert result["error"].startswith("Unsupported") and "SET (columns)" not in result["error"], result["error"]
        return
    assert result["success"], result
    if target in _READS_ROW_QUERIES:
        assert re.search(r"SET \((a, b|b, a)\) = ", result["transpiled_sql"][-1]), result["transpiled_sql"][-1]
    got_refused, got = _table_after(scratch_engine, target, result["transpiled_sql"], "c")
    assert not any(got_refused) and got == want, (result["transpiled_sql"], got)


# A value drawn anew at each reading is read once for the row: kept where the target reads the form, refused elsewhere.
@pytest.mark.parametrize("update", [
    "UPDATE c SET (a, b) = (SELECT r, r FROM (SELECT random() AS r) q)",
    "UPDATE c SET (a, b) = (SELECT nextval('s'), 1)",
    "UPDATE c SET (a, b) = (SELECT x, y FROM u ORDER BY random() LIMIT 1)",
])
def test_a_row_query_drawing_anew_is_kept_whole_or_refused(update):
    for target in ENGINES:
        r = q.transpile(update, "postgres", DIALECT[target])
        if target in _READS_ROW_QUERIES and not r["success"]:
            # The value itself may have no form there (SQLite: no sequences).
            assert r["error"].startswith("Unsupported") and "SET (columns)" not in r["error"], (target, r)
        elif target in _READS_ROW_QUERIES:
            assert "SET (a, b) = (SELECT" in r["transpiled_sql"][0], (target, r)
        else:
            assert not r["success"] and "SET (columns) = (SELECT ...)" in r["error"], (target, r)


def test_format_keeps_a_row_query_whole():
    update = "UPDATE c SET (a, b) = (SELECT x, y FROM u WHERE u.k = c.id LIMIT 1)"
    assert q.format_sql(update, "postgresql")["formatted_sql"].startswith("UPDATE c SET (a, b) = (SELECT x, y")
    written = q.format_sql(update, "mysql")
    assert not written["success"] and "SET (columns) = (" in written["error"], written


@pytest.mark.parametrize("source,statements", sorted({(s, tuple(st)) for _, s, st in SCRIPTS_READ} |
                                                      {(s, tuple(_ROW_QUERY_TABLES + [st])) for s, st, _ in ROW_QUERIES}))
def test_a_script_of_these_forms_reads_back_in_its_own_dialect(source, statements):
    result = q.transpile(";\n".join(statements), DIALECT[source], DIALECT[source])
    assert result["success"], result
    again = q.transpile(";\n".join(result["transpiled_sql"]), DIALECT[source], DIALECT[source])
    assert again["success"] and again["transpiled_sql"] == result["transpiled_sql"], again


def _skipped_column_cases():
    for source, alter, insert in SKIPPED_COLUMNS:
        for target in ENGINES:
            if target != source:
                yield pytest.param(source, target, alter, insert, id=f"{source}:{alter[15:]}->{target}")


@pytest.mark.parametrize("source,target,alter,insert", list(_skipped_column_cases()))
def test_a_column_added_if_missing_keeps_the_sources_keys(scratch_engine, source, target, alter, insert):
    statements = [_TWO_ROWS, alter, f"INSERT INTO c {insert}"]
    refused, want = _table_after(scratch_engine, source, statements, "c")
    assert not any(refused[:2]), "the source runs the script"
    result = q.transpile(";\n".join(statements), DIALECT[source], DIALECT[target])
    if not result["success"]:
        assert result["error"].startswith("Unsupported") and "ALTER TABLE" in result["error"], result["error"]
        return
    got_refused, got = _table_after(scratch_engine, target, result["transpiled_sql"], "c")
    assert not any(got_refused[:-1]) and got_refused[-1:] == refused[-1:] and got == want, result["transpiled_sql"]


@pytest.mark.parametrize("source,alter", [(s, a) for s, a, _ in ADDED_ITEMS])
def test_added_items_read_back_in_their_own_dialect(source, alter):
    written = q.transpile(f"CREATE TABLE pk (id INT PRIMARY KEY, old INT); {alter}", DIALECT[source], DIALECT[source])
    assert written["success"], written
    again = q.transpile(";\n".join(written["transpiled_sql"]), DIALECT[source], DIALECT[source])
    assert again["success"] and again["transpiled_sql"] == written["transpiled_sql"], (written, again)


# DROP TABLE ... CASCADE drops the views over the table too: a view of the same name can be made again after it.
# A target whose DROP TABLE reads no CASCADE refuses the statement by name.
_DROPPED_WITH_VIEW = ["CREATE TABLE p (id INT)", "INSERT INTO p VALUES (1)", "CREATE VIEW c AS SELECT id FROM p",
                      "DROP TABLE p CASCADE", "CREATE VIEW c AS SELECT 2 AS id"]


@pytest.mark.parametrize("target", ENGINES)
def test_drop_table_cascade_drops_the_views_over_it_or_is_refused(scratch_engine, target):
    refused, want = _table_after(scratch_engine, "postgres", _DROPPED_WITH_VIEW, "c")
    assert not any(refused) and want == [(2,)]
    result = q.transpile(";\n".join(_DROPPED_WITH_VIEW), "postgresql", DIALECT[target])
    if not result["success"]:
        assert result["error"].startswith("Unsupported") and "CASCADE" in result["error"], result["error"]
        return
    got_refused, got = _table_after(scratch_engine, target, result["transpiled_sql"], "c")
    assert not any(got_refused) and got == want, (result["transpiled_sql"], got_refused, got)


# A query in an UPDATE's SET that reads the table being changed reads it as it was before the statement, as
# PostgreSQL, MariaDB and DuckDB do; SQLite's would see the rows already changed, so it reads a copy made first.
_SELF_READ_TABLE = ["CREATE TABLE c (id INT PRIMARY KEY, a INT, b VARCHAR(8))",
                    "INSERT INTO c VALUES (1, 10, 'p'), (2, 20, 'q'), (3, 30, 'r'), (4, 40, 's')"]
SELF_READS = [
    "UPDATE c SET a = (SELECT c2.a FROM c AS c2 WHERE c2.id = c.id % 4 + 1)",
    "UPDATE c SET (a, b) = (SELECT c2.a, c2.b FROM c AS c2 WHERE c2.id = c.id % 4 + 1)",
    "UPDATE c SET a = (SELECT sum(a) FROM c) WHERE id > 1",
    "UPDATE c SET b = 'x', a = (SELECT count(*) FROM c AS o WHERE o.b = 'x')",
    "UPDATE c SET a = a + (SELECT max(o.a) FROM (SELECT a FROM c WHERE id <> 4) AS o)",
]


@pytest.mark.parametrize("target", ENGINES)
@pytest.mark.parametrize("update", SELF_READS)
def test_a_set_query_reads_the_changed_table_as_it_was(scratch_engine, update, target):
    statements = _SELF_READ_TABLE + [update]
    refused, want = _table_after(scratch_engine, "postgres", statements, "c")
    assert not any(refused), "the source runs the script"
    result = q.transpile(";\n".join(statements), "postgresql", DIALECT[target])
    assert result["success"], result
    got_refused, got = _table_after(scratch_engine, target, result["transpiled_sql"], "c")
    assert not any(got_refused) and got == want, (result["transpiled_sql"], got)


def test_a_set_query_over_the_changed_table_reads_back_in_sqlite():
    written = q.transpile(";\n".join(_SELF_READ_TABLE + SELF_READS), "postgresql", "sqlite")
    assert written["success"], written
    again = q.transpile(";\n".join(written["transpiled_sql"]), "sqlite", "sqlite")
    assert again["success"] and again["transpiled_sql"] == written["transpiled_sql"], again


# SET (a, b) = (...) where the source's own engine refuses it: MariaDB reads no row form, DuckDB no row of a query.
# It is refused by name for every target, the source's own included, not turned into text that runs.
UNREAD_ROW_FORMS = [("mysql", "UPDATE c SET (a, b) = (SELECT 5, 'w')"),
                    ("mysql", "UPDATE c SET (a, b) = (5, 'w')"),
                    ("duckdb", "UPDATE c SET (a, b) = (SELECT 5, 'w')"),
                    ("duckdb", "UPDATE c SET (a, b) = (SELECT c2.a, c2.b FROM c AS c2 WHERE c2.id = c.id % 4 + 1)")]


@pytest.mark.parametrize("source,update", UNREAD_ROW_FORMS)
def test_a_row_form_the_source_refuses_is_refused_by_name(scratch_engine, source, update):
    refused, _ = _table_after(scratch_engine, source, _SELF_READ_TABLE + [update], "c")
    assert refused == [False, False, True], "the source's engine refuses the form"
    for target in list(DIALECT.values()):
        result = q.transpile(update, DIALECT[source], target)
        assert not result["success"] and "SET (columns) = (" in result["error"], (target, result)


# DROP of a table, a view or a schema with CASCADE, RESTRICT or neither, from each engine's dialect into each
# engine. After the drop each object is made again: that succeeds just where the drop removed the object, so the
# target must drop exactly what the source drops, or refuse the statement by name. Where CASCADE drops something,
# objects depend on the dropped one; elsewhere nothing does, so every source runs the drop.
_DROP_SCHEMA = "zz_dropped"
_DROP_KINDS = {
    "TABLE": (["CREATE TABLE p (id INT)", "CREATE TABLE p2 (id INT)"],
              ["CREATE VIEW v AS SELECT id FROM p"],
              ["CREATE TABLE p (id INT)", "CREATE TABLE p2 (id INT)", "CREATE VIEW v AS SELECT 1 AS id"]),
    "VIEW": (["CREATE TABLE p (id INT)", "CREATE VIEW v AS SELECT id FROM p"],
             ["CREATE VIEW w AS SELECT id FROM v"],
             ["CREATE VIEW v AS SELECT 1 AS id", "CREATE VIEW w AS SELECT 1 AS id", "CREATE TABLE p (id INT)"]),
    "SCHEMA": ([f"CREATE SCHEMA {_DROP_SCHEMA}"], [f"CREATE TABLE {_DROP_SCHEMA}.p (id INT)"],
               [f"CREATE SCHEMA {_DROP_SCHEMA}"]),
}
# The words each source's DROP of a kind takes, as its engine reads them.
_DROP_WORDS = {"postgres": {"TABLE": ("CASCADE", "RESTRICT", ""), "VIEW": ("CASCADE", "RESTRICT", ""),
                            "SCHEMA": ("CASCADE", "RESTRICT", "")},
               "mysql": {"TABLE": ("CASCADE", "RESTRICT"), "VIEW": ("CASCADE", "RESTRICT"), "SCHEMA": ("",)},
               "duckdb": {"TABLE": ("CASCADE", "RESTRICT"), "VIEW": ("CASCADE", "RESTRICT"),
                          "SCHEMA": ("CASCADE", "RESTRICT")},
               "sqlite": {"TABLE": ("",), "VIEW": ("",)}}


# The drops that remove what depends on the dropped object, as the source's engine runs them; the others' words
# leave it, so those cases have no dependents.
_DROPS_DEPENDENTS = {("postgres", "TABLE", "CASCADE"), ("postgres", "VIEW", "CASCADE"),
                     ("postgres", "SCHEMA", "CASCADE"), ("duckdb", "SCHEMA", "CASCADE"), ("mysql", "SCHEMA", "")}


def _drop_script(source, kind, word):
    made, dependents, again = _DROP_KINDS[kind]
    name = {"TABLE": "p", "VIEW": "v", "SCHEMA": _DROP_SCHEMA}[kind]
    drop = f"DROP {kind} {name} {word}".strip()
    return made + (dependents if (source, kind, word) in _DROPS_DEPENDENTS else []) + [drop], again


def _drop_cases():
    for source, kinds in _DROP_WORDS.items():
        for kind, words in kinds.items():
            for word in words:
                marks = [pytest.mark.xfail(strict=True, reason="waits on DROP VIEW reading CASCADE and RESTRICT")] \
                    if kind == "VIEW" and word else []
                for target in ENGINES:
                    yield pytest.param(source, kind, word, target, marks=marks,
                                       id=f"{source}-{kind}-{word or 'plain'}-{target}")
    # Several tables in one statement.
    for word in ("CASCADE", ""):
        for target in ENGINES:
            yield pytest.param("postgres", "TABLES", word, target, id=f"postgres-TABLES-{word or 'plain'}-{target}")


def _made_again(scratch_engine, engine_name, script, again):
    from engines.base import EngineError
    engine = scratch_engine(engine_name, "dropped")
    cleanup = f"DROP DATABASE IF EXISTS {_DROP_SCHEMA}" if engine_name == "mysql" else \
        f"DROP SCHEMA IF EXISTS {_DROP_SCHEMA} CASCADE" if engine_name != "sqlite" else None
    outcome = []
    for statement in ([cleanup] if cleanup else []) + list(script) + list(again):
        try:
            engine.script(statement)
            outcome.append(True)
        except EngineError:
            outcome.append(False)
    return outcome[1:] if cleanup else outcome


@pytest.mark.parametrize("source,kind,word,target", list(_drop_cases()))
def test_a_drop_removes_what_the_source_removes_or_is_refused(scratch_engine, source, kind, word, target):
    if kind == "TABLES":
        script = ["CREATE TABLE p (id INT)", "CREATE TABLE p2 (id INT)"] + \
            (["CREATE VIEW v AS SELECT id FROM p2"] if word else []) + [f"DROP TABLE IF EXISTS p, p2 {word}".strip()]
        again = _DROP_KINDS["TABLE"][2]
    else:
        script, again = _drop_script(source, kind, word)
    want = _made_again(scratch_engine, source, script, again)
    assert all(want[:len(script)]), "the source runs the script"
    result = q.transpile(";\n".join(script), DIALECT[source], DIALECT[target])
    if not result["success"]:
        # SQLite has no schemas: the script's CREATE SCHEMA is refused first.
        assert result["error"].startswith("Unsupported") and ("DROP" in result["error"] or "SCHEMA" in result["error"]), \
            result["error"]
        return
    got = _made_again(scratch_engine, target, result["transpiled_sql"], again)
    assert got == want, (result["transpiled_sql"], got, want)


# A drop whose object others depend on: a table with a view over it, a schema holding a table with a view in the
# default schema over that table. Each source's words are run on its engine with those dependents in place; the
# target must then succeed and fail where the source did and leave the same objects standing, or refuse by name.
# (A plain DROP TABLE is left out: one engine refuses it over a view where another leaves the view broken, and
# neither loses rows.)
_HELD_SCHEMA = "zz_held"
_HELD = {
    "TABLE": (["CREATE TABLE p (id INT)", "INSERT INTO p VALUES (1)", "CREATE VIEW v AS SELECT id FROM p"],
              "p", ["CREATE TABLE p (id INT)", "CREATE VIEW v AS SELECT 1 AS id"]),
    "SCHEMA": ([f"CREATE SCHEMA {_HELD_SCHEMA}", f"CREATE TABLE {_HELD_SCHEMA}.p (id INT)",
                f"INSERT INTO {_HELD_SCHEMA}.p VALUES (1)", f"CREATE VIEW vz AS SELECT id FROM {_HELD_SCHEMA}.p"],
               _HELD_SCHEMA, [f"CREATE SCHEMA {_HELD_SCHEMA}", "CREATE VIEW vz AS SELECT 1 AS id"]),
}
_HELD_DROPS = [("postgres", "TABLE", "RESTRICT"), ("postgres", "TABLE", "CASCADE"),
               ("postgres", "SCHEMA", ""), ("postgres", "SCHEMA", "RESTRICT"), ("postgres", "SCHEMA", "CASCADE"),
               ("duckdb", "SCHEMA", ""), ("duckdb", "SCHEMA", "RESTRICT"), ("duckdb", "SCHEMA", "CASCADE"),
               ("mysql", "SCHEMA", ""), ("mysql", "DATABASE", "")]


def _held_script(kind, word):
    made, name, again = _HELD["SCHEMA" if kind == "DATABASE" else kind]
    return made + [f"DROP {kind} {name} {word}".strip()], again


def _held_made_again(scratch_engine, engine_name, script, again):
    from engines.base import EngineError
    engine = scratch_engine(engine_name, "held")
    for cleanup in ("DROP VIEW IF EXISTS vz", f"DROP DATABASE IF EXISTS {_HELD_SCHEMA}" if engine_name == "mysql"
                    else f"DROP SCHEMA IF EXISTS {_HELD_SCHEMA} CASCADE"):
        try:
            engine.script(cleanup)
        except EngineError:
            pass
    outcome = []
    for statement in list(script) + list(again):
        try:
            engine.script(statement)
            outcome.append(True)
        except EngineError:
            outcome.append(False)
    return outcome


@pytest.mark.parametrize("target", ENGINES)
@pytest.mark.parametrize("source,kind,word", _HELD_DROPS, ids=lambda v: v or "plain")
def test_a_drop_over_dependents_keeps_or_takes_what_the_source_does(scratch_engine, source, kind, word, target):
    script, again = _held_script(kind, word)
    want = _held_made_again(scratch_engine, source, script, again)
    assert all(want[:len(script) - 1]), "the source makes the objects"
    result = q.transpile(";\n".join(script), DIALECT[source], DIALECT[target])
    if not result["success"]:
        assert result["error"].startswith("Unsupported") and ("DROP" in result["error"] or "SCHEMA" in result["error"]), \
            result["error"]
        return
    got = _held_made_again(scratch_engine, target, result["transpiled_sql"], again)
    assert got == want, (result["transpiled_sql"], got, want)


# Oracle's CASCADE CONSTRAINTS drops the keys naming the table and nothing else; no engine here reads the words
# and none has that drop (reference by hand from Oracle's grammar), so it is kept only where it is read.
@pytest.mark.parametrize("target", list(DIALECT.values()) + ["exasol", "trino"])
def test_drop_table_cascade_constraints_is_kept_only_where_read(target):
    result = q.transpile("DROP TABLE p CASCADE CONSTRAINTS", "oracle", target)
    if target in ("oracle", "exasol"):
        assert result["success"] and result["transpiled_sql"] == ["DROP TABLE p CASCADE CONSTRAINTS"], result
    else:
        assert not result["success"] and "CASCADE CONSTRAINTS" in result["error"], result


# The copy a SET query reads is named as the table is: a name that needs quotes keeps them.
_QUOTED_SELF_READ = ['CREATE TABLE "my c" (id INT PRIMARY KEY, a INT)',
                     'INSERT INTO "my c" VALUES (1, NULL), (2, 20), (3, NULL), (4, 40)',
                     'UPDATE "my c" SET a = (SELECT count(*) FROM "my c" AS c2 WHERE c2.a IS NULL AND c2.id <= "my c".id)']


@pytest.mark.parametrize("target", ["postgres", "sqlite", "duckdb"])
def test_a_quoted_changed_table_is_read_as_it_was(scratch_engine, target):
    refused, want = _table_after(scratch_engine, "postgres", _QUOTED_SELF_READ, '"my c"')
    assert not any(refused) and [r[1] for r in want] == [1, 1, 2, 2]
    result = q.transpile(";\n".join(_QUOTED_SELF_READ), "postgresql", DIALECT[target])
    assert result["success"], result
    got_refused, got = _table_after(scratch_engine, target, result["transpiled_sql"], '"my c"')
    assert not any(got_refused) and got == want, (result["transpiled_sql"], got)
