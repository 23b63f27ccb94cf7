"""A CREATE TABLE earlier in the same text shows its columns' types to the division after it: a source whose `/`
truncates on integers gives its quotients of the declared integer columns on every engine, in every clause that
reads them (a query's list and WHERE, a join over a derived table, an UPDATE's SET, the rows a change returns, an
INSERT's query, a MERGE's action), while a declared decimal column, a named query that hides the table and a
table no statement of the text creates keep the `/` as written.

T-SQL runs on no engine here: its references are PostgreSQL statements written by hand from what T-SQL documents
(`/` of two integers truncates toward zero, as PostgreSQL's does; OUTPUT deleted.c / inserted.c is the row before
or after the change; AVG of an integer is an integer, its fraction cut toward zero, as SUM / COUNT of integers is
in PostgreSQL, under a window as without one; SUM of a BIGINT is a BIGINT). PostgreSQL's SUM of a BIGINT is NUMERIC, which divides exactly.

An upsert's SET reads the table's declared columns and the row in the way (`excluded`) as integers too."""
import pytest

import quorlane_core as q
from engines.rows import compare, format_rows

TARGETS = ("postgres", "mysql", "sqlite", "duckdb")
DIALECT = {"postgres": "postgresql"}
ENGINE = {"postgresql": "postgres", "sqlite": "sqlite", "mysql": "mysql", "duckdb": "duckdb"}

TABLES = {
    "postgresql": "CREATE TABLE emp (id INTEGER PRIMARY KEY, dept SMALLINT, salary INT, bonus BIGINT, rate NUMERIC(5, 2))",
    "sqlite": "CREATE TABLE emp (id INT PRIMARY KEY, dept SMALLINT, salary INT, bonus BIGINT, rate NUMERIC(5, 2))",
    "tsql": "CREATE TABLE emp (id INT PRIMARY KEY, dept SMALLINT, salary INT, bonus BIGINT, rate DECIMAL(5, 2))",
    "mysql": "CREATE TABLE emp (id INT PRIMARY KEY, dept SMALLINT, salary INT, bonus BIGINT, rate DECIMAL(5, 2))",
    "duckdb": "CREATE TABLE emp (id INT PRIMARY KEY, dept SMALLINT, salary INT, bonus BIGINT, rate DECIMAL(5, 2))",
}
TRUNCATING = ("postgresql", "sqlite", "tsql")
EXACT = ("mysql", "duckdb")
ROWS = ("INSERT INTO emp (id, dept, salary, bonus, rate) VALUES (1, 1, 100, 7, 1.50), (2, 1, 80, NULL, 2.25), "
        "(3, 2, -7, 5, 0.50)")
TABLE = "SELECT id, dept, salary, bonus FROM emp ORDER BY id"

# (form, {source: statement}, PostgreSQL reference of the T-SQL statement, targets that refuse it by name)
_SELECT = "SELECT id, salary / 3 AS v, bonus / 2 AS w, -salary / 2 AS n FROM emp ORDER BY id"
_WHERE = "SELECT e.id FROM emp AS e WHERE e.salary / 3 = 26 OR e.salary / 2 = -3 ORDER BY e.id"
_JOINED = ("SELECT e.id, e.salary / d.n AS v FROM emp AS e JOIN (SELECT 1 AS dept, 3 AS n) AS d ON d.dept = e.dept "
           "ORDER BY e.id")
_DECIMAL = "SELECT id, rate / 2 AS v FROM emp ORDER BY id"
_HIDDEN = "WITH emp AS (SELECT 1 AS id, 7.5 AS salary) SELECT id, salary / 3 AS v FROM emp"
_SET = "UPDATE emp SET bonus = salary / 3 WHERE id = 2"
_INSERT = "INSERT INTO emp (id, dept, salary) SELECT id + 10, dept, salary / 6 FROM emp WHERE id = 1"
_MERGE = ("MERGE INTO emp AS t USING (SELECT 2 AS id) AS s ON t.id = s.id "
          "WHEN MATCHED THEN UPDATE SET bonus = t.salary / 3")
_AVERAGE = "SELECT dept, AVG(id) AS a, AVG(-id) AS n, AVG(salary + id) AS s FROM emp GROUP BY dept ORDER BY dept"
# Under a window the cut must wrap the window, not the call before its OVER.
_WINDOW_AVERAGE = ("SELECT id, AVG(salary) OVER (PARTITION BY dept) AS a, AVG(-salary) OVER (PARTITION BY dept) AS n, "
                   "AVG(bonus) OVER () AS b, AVG(id) OVER (ORDER BY id) * 10 AS r FROM emp ORDER BY id")
_ALL_AVERAGE = "SELECT AVG(salary) AS a, AVG(-salary) AS n, AVG(bonus) AS b FROM emp"
_WIDE_SUM = ("SELECT dept, SUM(bonus) / 5 AS v, SUM(bonus + 1) / 3 AS w, SUM(bonus) / COUNT(*) AS c, "
             "SUM(salary) / 3 AS s FROM emp GROUP BY dept ORDER BY dept")
_UPSERT = ("INSERT INTO emp (id, dept, salary) VALUES (1, 1, 7), (4, 2, 9) ON CONFLICT (id) DO UPDATE "
           "SET bonus = emp.salary / 3, salary = excluded.salary / 2")
# From a source whose / is exact: NULLIF keeps its operand's type, so a divisor guarded against zero still
# divides a whole number by a whole number.
_GUARDED = ("SELECT id, salary / NULLIF(dept, 0) AS v, -salary / NULLIF(id - 1, 0) AS z, "
            "salary / NULLIF(bonus, 7) AS b FROM emp ORDER BY id")
_GUARDED_SUMS = ("SELECT dept, SUM(salary) / NULLIF(SUM(id), 0) AS v, SUM(-salary) / NULLIF(COUNT(*) * 2, 0) AS c "
                 "FROM emp GROUP BY dept ORDER BY dept")
_WINDOW_SUM = ("SELECT id, SUM(bonus) OVER () / 5 AS v, SUM(bonus) OVER (ORDER BY id) / COUNT(*) OVER (ORDER BY id) AS c "
               "FROM emp ORDER BY id")
# Through a named query's column the SUM keeps the type it has in the query.
_NAMED_SUM = ("WITH c AS (SELECT dept, SUM(bonus) AS sb, COUNT(*) AS n FROM emp GROUP BY dept) "
              "SELECT dept, sb / 2 AS h, sb / n AS m FROM c ORDER BY dept")
FORMS = [
    ("select", {s: _SELECT for s in TRUNCATING}, _SELECT, ()),
    ("where", {s: _WHERE for s in TRUNCATING}, _WHERE, ()),
    ("joined-derived", {s: _JOINED for s in TRUNCATING}, _JOINED, ()),
    ("decimal-column", {s: _DECIMAL for s in TRUNCATING}, _DECIMAL, ()),
    ("hidden-by-with", {s: _HIDDEN for s in TRUNCATING}, _HIDDEN, ()),
    ("update-set", {s: _SET for s in TRUNCATING}, _SET, ()),
    ("insert-select", {s: _INSERT for s in TRUNCATING}, _INSERT, ()),
    ("delete-returned", {"postgresql": "DELETE FROM emp WHERE dept = 1 RETURNING id, salary / 3 AS v",
                         "sqlite": "DELETE FROM emp WHERE dept = 1 RETURNING id, salary / 3 AS v",
                         "tsql": "DELETE FROM emp OUTPUT deleted.id, deleted.salary / 3 AS v WHERE dept = 1"},
     "DELETE FROM emp WHERE dept = 1 RETURNING id, salary / 3 AS v", ()),
    ("update-returned", {"postgresql": "UPDATE emp SET salary = salary + 1 WHERE id < 3 RETURNING id, salary / 2 AS v",
                         "sqlite": "UPDATE emp SET salary = salary + 1 WHERE id < 3 RETURNING id, salary / 2 AS v",
                         "tsql": "UPDATE emp SET salary = salary + 1 OUTPUT inserted.id, inserted.salary / 2 AS v "
                                 "WHERE id < 3"},
     "UPDATE emp SET salary = salary + 1 WHERE id < 3 RETURNING id, salary / 2 AS v", ("mysql",)),
    ("merge-action", {"postgresql": _MERGE, "tsql": _MERGE + ";"}, _MERGE, ("mysql", "sqlite")),
    ("average", {s: _AVERAGE for s in TRUNCATING},
     "SELECT dept, SUM(id) / COUNT(id) AS a, SUM(-id) / COUNT(id) AS n, SUM(salary + id) / COUNT(salary + id) AS s "
     "FROM emp GROUP BY dept ORDER BY dept", ()),
    ("average-of-all", {s: _ALL_AVERAGE for s in TRUNCATING},
     "SELECT SUM(salary) / COUNT(salary) AS a, SUM(-salary) / COUNT(salary) AS n, SUM(bonus) / COUNT(bonus) AS b "
     "FROM emp", ()),
    ("windowed-average", {s: _WINDOW_AVERAGE for s in TRUNCATING},
     "SELECT id, SUM(salary) OVER (PARTITION BY dept) / COUNT(salary) OVER (PARTITION BY dept) AS a, "
     "SUM(-salary) OVER (PARTITION BY dept) / COUNT(salary) OVER (PARTITION BY dept) AS n, "
     "CAST(SUM(bonus) OVER () AS BIGINT) / COUNT(bonus) OVER () AS b, "
     "SUM(id) OVER (ORDER BY id) / COUNT(id) OVER (ORDER BY id) * 10 AS r FROM emp ORDER BY id", ()),
    ("wide-sum", {s: _WIDE_SUM for s in TRUNCATING},
     "SELECT dept, CAST(SUM(bonus) AS BIGINT) / 5 AS v, CAST(SUM(bonus + 1) AS BIGINT) / 3 AS w, "
     "CAST(SUM(bonus) AS BIGINT) / COUNT(*) AS c, SUM(salary) / 3 AS s FROM emp GROUP BY dept ORDER BY dept", ()),
    ("wide-sum-windowed", {s: _WINDOW_SUM for s in TRUNCATING},
     "SELECT id, CAST(SUM(bonus) OVER () AS BIGINT) / 5 AS v, "
     "CAST(SUM(bonus) OVER (ORDER BY id) AS BIGINT) / COUNT(*) OVER (ORDER BY id) AS c FROM emp ORDER BY id", ()),
    ("wide-sum-named", {s: _NAMED_SUM for s in TRUNCATING},
     "WITH c AS (SELECT dept, CAST(SUM(bonus) AS BIGINT) AS sb, COUNT(*) AS n FROM emp GROUP BY dept) "
     "SELECT dept, sb / 2 AS h, sb / n AS m FROM c ORDER BY dept", ()),
    ("guarded-divisor", {s: _GUARDED for s in EXACT}, _GUARDED, ()),
    ("guarded-sums", {s: _GUARDED_SUMS for s in EXACT}, _GUARDED_SUMS, ()),
    ("upsert-set", {"postgresql": _UPSERT, "sqlite": _UPSERT}, _UPSERT, ()),
]


def _cases():
    for form, statements, reference, refused in FORMS:
        for source, statement in statements.items():
            for target in TARGETS:
                if DIALECT.get(target, target) == source:
                    continue
                yield pytest.param(form, source, statement, reference, target, target in refused,
                                   id=f"{form}:{source}->{target}")


def _returned_and_after(scratch_engine, engine_name, create, statement):
    engine = scratch_engine(engine_name, "division")
    engine.script(create)
    engine.script(ROWS)
    returned = engine.run(statement)
    return returned, engine.run(TABLE)


@pytest.mark.parametrize("form,source,statement,reference,target,refused", list(_cases()))
def test_declared_integers_divide_as_the_source(scratch_engine, form, source, statement, reference, target, refused):
    result = q.transpile(f"{TABLES[source]}; {statement}", source, DIALECT.get(target, target))
    if refused:
        assert not result["success"] and "not supported" in result["error"], result
        return
    assert result["success"], result.get("error")
    # A target may need more than the CREATE TABLE to hold the table (DuckDB's sequence for a key).
    *create, written = result["transpiled_sql"]
    create = ";\n".join(create)
    if source in ENGINE:
        expected = _returned_and_after(scratch_engine, ENGINE[source], TABLES[source], statement)
    else:
        expected = _returned_and_after(scratch_engine, "postgres", TABLES["postgresql"], reference)
    returned, after = _returned_and_after(scratch_engine, target, create, written)
    diff = compare(expected[0], returned, "ORDER BY" in statement)
    assert not diff, f"{written}\nreturned:\n{format_rows(returned)}\nexpected:\n{format_rows(expected[0])}\n{diff}"
    diff = compare(expected[1], after, True)
    assert not diff, f"{written}\nleft:\n{format_rows(after)}\nexpected:\n{format_rows(expected[1])}\n{diff}"


def test_only_the_declared_tables_divide_whole():
    # A table no statement created, a table created again with a decimal column, a renamed column list and a
    # table of another schema keep the `/` as written: only their columns' types would decide.
    def last(text):
        result = q.transpile(text, "postgresql", "duckdb")
        assert result["success"], result
        return result["transpiled_sql"][-1]

    assert last("SELECT salary / 3 FROM emp") == "SELECT salary / 3 FROM emp"
    assert last("CREATE TABLE emp (salary INT); SELECT salary / 3 FROM emp") == "SELECT salary // 3 FROM emp"
    assert last("CREATE TABLE emp (salary INT); DROP TABLE emp; CREATE TABLE emp (salary NUMERIC); "
                "SELECT salary / 3 FROM emp") == "SELECT salary / 3 FROM emp"
    assert last("CREATE TABLE emp (salary INT); SELECT x / 3 FROM emp AS e (x)") == "SELECT x / 3 FROM emp AS e(x)"
    assert last("CREATE TABLE emp (salary INT); SELECT salary / 3 FROM hr.emp") == "SELECT salary / 3 FROM hr.emp"


# Into T-SQL, whose AVG of integers cuts the fraction and whose SUM of a BIGINT is one: the text written by hand
# from what T-SQL documents (AVG of a FLOAT is a FLOAT; `/` of a FLOAT keeps the fraction), then read back and
# run on each engine, which must give the source's rows.
INTO_TSQL = [
    ("postgresql", _AVERAGE,
     "SELECT dept, AVG(CAST(id AS FLOAT)) AS a, AVG(CAST(-id AS FLOAT)) AS n, AVG(CAST(salary + id AS FLOAT)) AS s "
     "FROM emp GROUP BY dept ORDER BY dept"),
    ("sqlite", _ALL_AVERAGE,
     "SELECT AVG(CAST(salary AS FLOAT)) AS a, AVG(CAST(-salary AS FLOAT)) AS n, AVG(CAST(bonus AS FLOAT)) AS b FROM emp"),
    ("postgresql", _WIDE_SUM,
     "SELECT dept, CAST(SUM(bonus) AS FLOAT) / 5 AS v, CAST(SUM(bonus + 1) AS FLOAT) / 3 AS w, "
     "CAST(SUM(bonus) AS FLOAT) / COUNT_BIG(*) AS c, SUM(salary) / 3 AS s FROM emp GROUP BY dept ORDER BY dept"),
]


@pytest.mark.parametrize("source,statement,text", INTO_TSQL, ids=[f"{c[0]}:{c[1][:40]}" for c in INTO_TSQL])
def test_declared_integers_reach_tsql_as_the_source_reads_them(scratch_engine, source, statement, text):
    result = q.transpile(f"{TABLES[source]}; {statement}", source, "tsql")
    assert result["success"], result.get("error")
    assert result["transpiled_sql"][-1] == text
    expected = _returned_and_after(scratch_engine, ENGINE[source], TABLES[source], statement)
    for target in TARGETS:
        onward = q.transpile(f"{TABLES['tsql']}; {text}", "tsql", DIALECT.get(target, target))
        assert onward["success"], onward.get("error")
        create, written = onward["transpiled_sql"]
        returned, _ = _returned_and_after(scratch_engine, target, create, written)
        diff = compare(expected[0], returned, True)
        assert not diff, f"{target}: {written}\nreturned:\n{format_rows(returned)}\nexpected:\n{format_rows(expected[0])}\n{diff}"


# A declared DECIMAL column holding whole values: SQLite stores those as integers, so its `/` would cut where
# every source here divides the exact number. The rows hold whole values, a fraction and a negative.
DECIMALS = {
    "postgresql": "CREATE TABLE dq (id INT PRIMARY KEY, p DECIMAL(10, 2), q NUMERIC, r NUMERIC(10, 2))",
    "mysql": "CREATE TABLE dq (id INT PRIMARY KEY, p DECIMAL(10, 2), q NUMERIC, r NUMERIC(10, 2))",
    "duckdb": "CREATE TABLE dq (id INT PRIMARY KEY, p DECIMAL(10, 2), q NUMERIC, r NUMERIC(10, 2))",
}
DECIMAL_ROWS = "INSERT INTO dq (id, p, q, r) VALUES (1, 5, 7, 0), (2, 7.0, -3, 0), (3, -3, 10, 0), (4, 2.5, 1, 0)"
DECIMAL_TABLE = "SELECT id, r FROM dq ORDER BY id"
_INT = {"postgresql": "INT", "duckdb": "INT", "mysql": "SIGNED"}
DECIMAL_FORMS = [
    ("select", "SELECT id, p / 2 AS a, ROUND(p / 2) AS b, q / 4 AS c, ROUND(q / 4, 1) AS d FROM dq ORDER BY id"),
    ("cast", "SELECT id, CAST(p / 2 AS {int}) AS a, CAST(q / 3 AS {int}) AS b FROM dq ORDER BY id"),
    ("aliased-where", "SELECT x.id FROM dq AS x WHERE x.p / 2 = 2.5 OR x.q / 4 = -0.75 ORDER BY x.id"),
    ("update-set", "UPDATE dq SET r = p / 4 WHERE id < 3"),
    ("derived", "SELECT y.id, y.p / 2 AS a FROM (SELECT id, p FROM dq) AS y ORDER BY y.id"),
]
# From PostgreSQL into SQLite, whose `/` of a whole decimal cuts (the sources whose `/` of integers is exact
# make every quotient real there).
DECIMAL_WAITING = {("derived", "postgresql", "sqlite"): "a derived table's DECIMAL column is not yet read as one"}


def _decimal_cases():
    for name, statement in DECIMAL_FORMS:
        for source in DECIMALS:
            for target in TARGETS:
                waits = DECIMAL_WAITING.get((name, source, target))
                marks = pytest.mark.xfail(strict=True, reason=waits) if waits else ()
                if DIALECT.get(target, target) != source:
                    yield pytest.param(source, statement.format(int=_INT[source]), target, marks=marks,
                                       id=f"{name}:{source}->{target}")


def _decimal_rows(scratch_engine, engine_name, create, statement):
    engine = scratch_engine(engine_name, "decimal")
    engine.script(create)
    engine.script(DECIMAL_ROWS)
    return engine.run(statement), engine.run(DECIMAL_TABLE)


@pytest.mark.parametrize("source,statement,target", list(_decimal_cases()))
def test_declared_decimals_divide_exactly_on_every_engine(scratch_engine, source, statement, target):
    result = q.transpile(f"{DECIMALS[source]}; {statement}", source, DIALECT.get(target, target))
    assert result["success"], result.get("error")
    *create, written = result["transpiled_sql"]
    expected = _decimal_rows(scratch_engine, ENGINE[source], DECIMALS[source], statement)
    returned, after = _decimal_rows(scratch_engine, target, ";\n".join(create), written)
    for want, got in ((expected[0], returned), (expected[1], after)):
        diff = compare(want, got, True)
        assert not diff, f"{written}\ngot:\n{format_rows(got)}\nexpected:\n{format_rows(want)}\n{diff}"
