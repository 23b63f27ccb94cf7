"""T-SQL's + with an operand cast to a text type joins text, unless the other operand shows a number (T-SQL
would add the converted text to it). No engine here runs T-SQL: the rows are written by hand from T-SQL's
documented reading of + by its operands' types. Each translation runs on every engine."""
import pytest

import quorlane_core as q

SEED = [
    "CREATE TABLE emp (id INTEGER PRIMARY KEY, name VARCHAR(20), salary INTEGER)",
    "INSERT INTO emp VALUES (1, 'Tam', 45), (2, NULL, 30), (12, 'Wu', 7)",
]

# (name, T-SQL statement, the rows T-SQL gives)
CASES = [
    ("column-then-cast", "SELECT name + CAST(id AS VARCHAR(3)) FROM emp ORDER BY id",
     [("Tam1",), (None,), ("Wu12",)]),
    ("cast-then-column", "SELECT CAST(salary AS VARCHAR(10)) + name FROM emp ORDER BY id",
     [("45Tam",), (None,), ("7Wu",)]),
    ("two-casts", "SELECT CAST(id AS VARCHAR(3)) + CAST(salary AS VARCHAR(3)) FROM emp ORDER BY id",
     [("145",), ("230",), ("127",)]),
    ("cast-in-chain", "SELECT name + '-' + CAST(salary AS VARCHAR(5)) FROM emp ORDER BY id",
     [("Tam-45",), (None,), ("Wu-7",)]),
    ("column-then-convert", "SELECT name + CONVERT(VARCHAR(3), id) FROM emp ORDER BY id",
     [("Tam1",), (None,), ("Wu12",)]),
    ("returned-row", "DELETE FROM emp OUTPUT deleted.name + CAST(deleted.id AS VARCHAR(3)) WHERE id = 12",
     [("Wu12",)]),
]


@pytest.mark.parametrize("target", ["postgres", "mysql", "sqlite", "duckdb"])
@pytest.mark.parametrize("name,sql,rows", CASES, ids=[c[0] for c in CASES])
def test_text_cast_plus_joins(scratch_engine, target, name, sql, rows):
    _assert_rows(scratch_engine, target, sql, rows)


def _assert_rows(scratch_engine, target, sql, rows):
    r = q.transpile(sql, "tsql", target)
    assert r["success"], r
    engine = scratch_engine(target)
    for s in SEED:
        engine.run(s)
    got = engine.run(r["transpiled_sql"][0])
    assert [tuple(x) for x in got] == rows, r["transpiled_sql"]


# A number the text types beside a text cast is a sum: T-SQL converts the text to the number's type (an integer
# literal's INT, an exponent literal's FLOAT, a cast's own type), which the targets are told.
SUMS = [
    ("literal-then-cast", "SELECT 1 + CAST(id AS VARCHAR(3)) FROM emp ORDER BY id", [(2,), (3,), (13,)]),
    ("cast-then-literal", "SELECT CAST(salary AS VARCHAR(10)) + 5 FROM emp ORDER BY id", [(50,), (35,), (12,)]),
    ("number-cast-then-cast", "SELECT CAST(id AS BIGINT) + CAST(salary AS VARCHAR(10)) FROM emp ORDER BY id",
     [(46,), (32,), (19,)]),
    ("literal-then-convert", "SELECT 1 + CONVERT(VARCHAR(3), id) FROM emp ORDER BY id", [(2,), (3,), (13,)]),
    ("float-literal", "SELECT 2.5E0 + CAST(id AS VARCHAR(3)) FROM emp ORDER BY id", [(3.5,), (4.5,), (14.5,)]),
    ("returned-sum", "DELETE FROM emp OUTPUT 100 + CAST(deleted.salary AS VARCHAR(5)) WHERE id = 12", [(107,)]),
]


@pytest.mark.parametrize("target", ["postgres", "mysql", "sqlite", "duckdb"])
@pytest.mark.parametrize("name,sql,rows", SUMS, ids=[c[0] for c in SUMS])
def test_number_beside_text_cast_adds(scratch_engine, target, name, sql, rows):
    _assert_rows(scratch_engine, target, sql, rows)


# A number on the other side keeps the sum: T-SQL converts the text to it.
@pytest.mark.parametrize("sql", ["SELECT 1 + CAST(id AS VARCHAR(3)) FROM emp",
                                 "SELECT salary * 2 + CAST(id AS VARCHAR(3)) FROM emp"])
def test_number_beside_text_cast_is_no_join(sql):
    r = q.transpile(sql, "tsql", "duckdb")
    out = r["transpiled_sql"][0] if r["success"] else ""
    assert "||" not in out, r


# The same sums where only the text's CREATE TABLE (or arithmetic) shows the number: a declared integer column
# beside a text cast adds, a declared text column still joins.
DECLARED = [
    ("declared-column-then-cast", "SELECT salary + CAST(id AS VARCHAR(3)) FROM emp ORDER BY id", [(46,), (32,), (19,)]),
    ("declared-sum-then-number", "SELECT salary + CAST(id AS VARCHAR(3)) + 1 FROM emp ORDER BY id",
     [(47,), (33,), (20,)]),
    ("cast-then-declared-column", "SELECT CAST(salary AS VARCHAR(5)) + id FROM emp ORDER BY id", [(46,), (32,), (19,)]),
    ("declared-column-then-convert", "SELECT salary + CONVERT(VARCHAR(3), id) FROM emp ORDER BY id",
     [(46,), (32,), (19,)]),
    ("convert-then-declared-column", "SELECT CONVERT(VARCHAR, salary) + id FROM emp ORDER BY id",
     [(46,), (32,), (19,)]),
    ("arithmetic-then-cast", "SELECT (1 + 2) + CAST(id AS VARCHAR(3)) FROM emp ORDER BY id", [(4,), (5,), (15,)]),
    ("declared-text-joins", "SELECT name + CAST(salary AS VARCHAR(5)) FROM emp ORDER BY id",
     [("Tam45",), (None,), ("Wu7",)]),
]


@pytest.mark.parametrize("target", ["postgres", "mysql", "sqlite", "duckdb"])
@pytest.mark.parametrize("name,sql,rows", DECLARED, ids=[c[0] for c in DECLARED])
def test_declared_number_beside_text_cast_adds(scratch_engine, target, name, sql, rows):
    r = q.transpile(f"{SEED[0]}; {sql}", "tsql", target)
    assert r["success"], r
    engine = scratch_engine(target)
    for s in SEED:
        engine.run(s)
    got = engine.run(r["transpiled_sql"][-1])
    assert [tuple(x) for x in got] == rows, r["transpiled_sql"]


# Into T-SQL a whole number joined to a text is made a text, or T-SQL would convert the text to a number and
# add: the T-SQL text is written by hand, read back and run on every engine, which must give the source's rows.
INTO_TSQL = [
    ("postgres", "SELECT 'n' || id, name || '-' || salary, 'a' || (1 + 2) FROM emp ORDER BY id",
     "SELECT 'n' + CAST(id AS VARCHAR(MAX)), name + '-' + CAST(salary AS VARCHAR(MAX)), "
     "'a' + CAST((1 + 2) AS VARCHAR(MAX)) FROM emp ORDER BY id"),
    ("sqlite", "SELECT salary || 'x', id || salary FROM emp ORDER BY id",
     "SELECT CAST(salary AS VARCHAR(MAX)) + 'x', CAST(id AS VARCHAR(MAX)) + CAST(salary AS VARCHAR(MAX)) FROM emp "
     "ORDER BY id"),
]


@pytest.mark.parametrize("source,sql,text", INTO_TSQL, ids=[c[0] for c in INTO_TSQL])
def test_declared_number_joined_into_tsql(scratch_engine, source, sql, text):
    r = q.transpile(f"{SEED[0]}; {sql}", source, "tsql")
    assert r["success"] and r["transpiled_sql"][-1] == text, r
    engine = scratch_engine(source)
    for s in SEED:
        engine.run(s)
    expected = [tuple(x) for x in engine.run(sql)]
    for target in ["postgres", "mysql", "sqlite", "duckdb"]:
        onward = q.transpile(f"{SEED[0]}; {text}", "tsql", target)
        assert onward["success"], onward
        engine = scratch_engine(target)
        for s in SEED:
            engine.run(s)
        got = [tuple(x) for x in engine.run(onward["transpiled_sql"][-1])]
        assert got == expected, (target, onward["transpiled_sql"])
