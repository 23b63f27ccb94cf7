"""What a builtin call gives for whole-number arguments differs between the engines (SQLite's MOD answers a double
where PostgreSQL's answers an integer; PostgreSQL's FLOOR, CEIL, SIGN and TRUNC answer a double where SQLite's keep
the integer), and with it whether a quotient of the call truncates. src/sql/result_types.def holds each
engine's type; the tests here are generated from it: each row is first checked against each engine's own typing,
then every call of it is divided, translated from each engine to each other, and must give the source's rows. A
CREATE TABLE in the text shows the columns' types; without it only a call whose type needs no argument's is known."""
import re

import pytest

import quorlane_core as q
from engines.result_types import read_result_types
from engines.rows import compare, format_rows

ENGINES = ("postgres", "mysql", "sqlite", "duckdb")
DIALECT = {"postgres": "postgresql"}
TRUNCATING = ("postgres", "sqlite")


RESULTS = read_result_types()

CREATE = "CREATE TABLE n (id INT, a INT, b INT)"
ROWS = "INSERT INTO n (id, a, b) VALUES (1, 7, 2), (2, -7, 3), (3, 5, -4), (4, NULL, 4), (5, 3, 3)"

# The arguments of each call: whole columns, kept inside each call's domain (ln, log10 and sqrt of a positive).
ARGUMENTS = {"mod": "a, 4", "power": "a, 2", "pow": "a, 2", "greatest": "a, b", "least": "a, b", "div": "a, 4",
             "truncate": "a, 0", "ln": "ABS(a) + 1", "log10": "ABS(a) + 1", "sqrt": "ABS(a) + 1"}


def call(name):
    return f"{name.upper()}({ARGUMENTS.get(name, 'a')})"


# How each engine names the type of a value, and the class of each name.
TYPE_PROBE = {"postgres": "SELECT pg_typeof({})::text FROM n WHERE id = 1",
              "sqlite": "SELECT typeof({}) FROM n WHERE id = 1",
              "duckdb": "SELECT typeof({}) FROM n WHERE id = 1"}
CLASSES = {"integer": "whole", "bigint": "whole", "smallint": "whole", "tinyint": "whole", "hugeint": "whole",
           "int": "whole", "mediumint": "whole", "numeric": "exact", "decimal": "exact",
           "double precision": "double", "double": "double", "real": "double", "float": "double"}
EXPECTED_CLASS = {"Whole": "whole", "First": "whole", "All": "whole", "Exact": "exact", "Double": "double"}


def type_class(name):
    name = name.lower()
    return CLASSES.get(re.sub(r"\(.*\)$", "", name).strip(), name)


@pytest.fixture(scope="module")
def loaded(engine_servers):
    databases = {}
    for engine in ENGINES:
        db = engine_servers.get(engine).database("call_result_types")
        db.reset()
        db.script(CREATE)
        db.script(ROWS)
        databases[engine] = db
    return databases


def engine_type(db, engine, expression):
    if engine == "mysql":
        db.script("DROP TABLE IF EXISTS probe")
        db.script(f"CREATE TABLE probe AS SELECT {expression} AS v FROM n WHERE id = 1")
        return db.run("SELECT DATA_TYPE FROM information_schema.columns WHERE table_schema = DATABASE() "
                      "AND table_name = 'probe'")[0][0]
    return db.run(TYPE_PROBE[engine].format(expression))[0][0]


def _typings():
    for name, per_engine in sorted(RESULTS.items()):
        for engine, result in per_engine.items():
            if result != "None":
                yield pytest.param(name, engine, result, id=f"{name}:{engine}")


@pytest.mark.parametrize("name, engine, result", list(_typings()))
def test_the_table_types_each_call_as_its_engine_does(loaded, name, engine, result):
    got = engine_type(loaded[engine], engine, call(name))
    assert type_class(got) == EXPECTED_CLASS[result], f"{call(name)} on {engine} is {got}, the table says {result}"


def _has(name, engine):
    return RESULTS[name][engine] != "None"


# Without a schema a call of a column whose type only that column's type tells is not known whole in a truncating
# source, so its quotient keeps the target's reading (docs/status.md, "Types without a schema").
def _waits_on_column_types(name, source, target):
    return (source in TRUNCATING and RESULTS[name][source] in ("First", "All")
            and (target not in TRUNCATING or RESULTS[name][target] in ("Exact", "Double")))


def _pairs(declared):
    for name in sorted(RESULTS):
        for source in ENGINES:
            for target in ENGINES:
                if source == target or not _has(name, source) or not _has(name, target):
                    continue
                marks = ()
                if not declared and _waits_on_column_types(name, source, target):
                    marks = pytest.mark.xfail(strict=True, reason="waits on column types: without a schema a "
                                              "truncating source's call of a column keeps the target's /")
                yield pytest.param(name, source, target, marks=marks, id=f"{name}:{source}->{target}")


def _statement(name):
    return f"SELECT id, {call(name)} / 2 FROM n ORDER BY id"


def _check(expected, sql, db):
    got = db.run(sql)
    diff = compare(expected, got, True)
    assert not diff, f"{sql}\ngiven:\n{format_rows(got)}\nexpected:\n{format_rows(expected)}\n{diff}"


@pytest.mark.parametrize("name, source, target", list(_pairs(declared=True)))
def test_a_quotient_of_a_call_of_declared_columns_keeps_the_sources_type(loaded, scratch_engine, name, source,
                                                                         target):
    expected = loaded[source].run(_statement(name))
    result = q.transpile(f"{CREATE}; {_statement(name)}", DIALECT.get(source, source), DIALECT.get(target, target))
    assert result["success"], result
    *create, written = result["transpiled_sql"]
    db = scratch_engine(target, "call_result_types_declared")
    db.script(";\n".join(create))
    db.script(ROWS)
    _check(expected, written, db)


@pytest.mark.parametrize("name, source, target", list(_pairs(declared=False)))
def test_a_quotient_of_a_call_of_undeclared_columns_keeps_the_sources_type(loaded, name, source, target):
    expected = loaded[source].run(_statement(name))
    result = q.transpile(_statement(name), DIALECT.get(source, source), DIALECT.get(target, target))
    assert result["success"], result
    _check(expected, result["transpiled_sql"][0], loaded[target])


# The forms that give one of their arguments' values, each around every call of the table: the quotient of the form
# has the type the call gives it in the source (a choice of a double and an integer is a double in PostgreSQL,
# MariaDB and DuckDB; SQLite types the chosen value). Spelled per source where a dialect lacks a form.
WRAPPERS = ("ABS({})", "COALESCE({}, 0)", "NULLIF({}, 0)", "CASE WHEN a > 0 THEN {} ELSE 0 END",
            {"sqlite": "MAX({}, 0)", None: "GREATEST({}, 0)"}, {"sqlite": "MIN({}, 1)", None: "LEAST({}, 1)"},
            "-ABS({}) * 3")


def _wrapped_statement(name, source):
    items = []
    for wrapper in WRAPPERS:
        form = wrapper if isinstance(wrapper, str) else wrapper.get(source, wrapper[None])
        items.append(form.format(call(name)) + " / 2")
    return f"SELECT id, {', '.join(items)} FROM n ORDER BY id"


def _wrapped_pairs():
    for name in sorted(RESULTS):
        for source in TRUNCATING:
            if not _has(name, source):
                continue
            for target in ENGINES:
                if target != source:
                    yield pytest.param(name, source, target, id=f"{name}:{source}->{target}")


@pytest.mark.parametrize("name, source, target", list(_wrapped_pairs()))
def test_a_quotient_of_a_form_around_a_typed_call_keeps_the_sources_type(loaded, scratch_engine, name, source,
                                                                          target):
    statement = _wrapped_statement(name, source)
    expected = loaded[source].run(statement)
    result = q.transpile(f"{CREATE}; {statement}", DIALECT.get(source, source), DIALECT.get(target, target))
    if not result["success"]:
        # Only a call the target lacks may be refused, by its name, or a pick between a whole value and a fraction
        # that SQLite types by the value picked (MIN(SQRT(a), 1) / 2 is 0 where the pick is 1, 0.5 elsewhere).
        lacks = not _has(name, target) and name.upper() in result["error"].upper()
        picks = source == "sqlite" and "choice between whole and fractional values" in result["error"]
        assert lacks or picks, result
        return
    *create, written = result["transpiled_sql"]
    db = scratch_engine(target, "call_result_types_wrapped")
    db.script(";\n".join(create))
    db.script(ROWS)
    _check(expected, written, db)
