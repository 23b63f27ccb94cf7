"""T-SQL's @variables (a caller's parameter, or a variable the batch set) on each engine: the target writes its
own named form and gives the rows the statement gives with the value in place, or refuses the variable by name.
No engine here runs T-SQL: each reference is the statement with the value written in, as T-SQL documents
@n to read. The forms per target come from each dialect's documentation:
- SQLite binds @n by name; DuckDB binds $n by name (PREPARE ... EXECUTE q(n := v));
- MariaDB's @n is a user variable, set in the session, which LIMIT does not take;
- PostgreSQL reads @n as the absolute value of a column n: it has no named parameter, so the variable fails."""
import pytest

import quorlane_core as q

SEED = [
    "CREATE TABLE emp (id INTEGER PRIMARY KEY, salary INTEGER, bonus INTEGER)",
    "INSERT INTO emp VALUES (1, 100, 5), (2, 80, 90), (3, 60, 70), (4, 40, 10), (5, 20, 30)",
]
AFTER = "SELECT id, salary, bonus FROM emp ORDER BY id"

# (name, T-SQL statement, the variables' values, the statement with the values written in, whether a
# variable stands as a row count)
CASES = [
    ("where", "SELECT id FROM emp WHERE salary > @bonus ORDER BY id", {"bonus": 50},
     "SELECT id FROM emp WHERE salary > 50 ORDER BY id", False),
    ("column-named-like-variable", "SELECT id FROM emp WHERE bonus > @bonus ORDER BY id", {"bonus": 20},
     "SELECT id FROM emp WHERE bonus > 20 ORDER BY id", False),
    ("expression", "SELECT id, salary * @k + @d FROM emp WHERE id < 3 ORDER BY id", {"k": 2, "d": 1},
     "SELECT id, salary * 2 + 1 FROM emp WHERE id < 3 ORDER BY id", False),
    ("delete-output", "DELETE FROM emp OUTPUT deleted.id WHERE salary > @bonus", {"bonus": 70},
     "DELETE FROM emp WHERE salary > 70 RETURNING id", False),
    ("update-set", "UPDATE emp SET bonus = @b WHERE id = @i", {"b": 7, "i": 4},
     "UPDATE emp SET bonus = 7 WHERE id = 4", False),
    ("top", "SELECT TOP (@n) id FROM emp ORDER BY id", {"n": 2},
     "SELECT id FROM emp ORDER BY id LIMIT 2", True),
    ("offset-fetch", "SELECT id FROM emp ORDER BY id OFFSET @o ROWS FETCH NEXT @n ROWS ONLY", {"o": 1, "n": 2},
     "SELECT id FROM emp ORDER BY id LIMIT 2 OFFSET 1", True),
]

# What each engine's dialect does with a variable: its named form, or the refusal.
FORMS = {"postgres": None, "mysql": "session", "sqlite": "@", "duckdb": "$"}


def _run_bound(engine, target, sql, values):
    if target == "sqlite":
        return [tuple(r) for r in engine.con.execute(sql, values).fetchall()]
    if target == "duckdb":
        engine.run("PREPARE q AS " + sql)
        return engine.run("EXECUTE q(" + ", ".join(f"{k} := {v}" for k, v in values.items()) + ")")
    for k, v in values.items():
        engine.run(f"SET @{k} = {v}")
    return engine.run(sql)


@pytest.mark.parametrize("target", sorted(FORMS))
@pytest.mark.parametrize("name,sql,values,reference,row_count", CASES, ids=[c[0] for c in CASES])
def test_variable_binds_or_fails_by_name(scratch_engine, target, name, sql, values, reference, row_count):
    r = q.transpile(sql, "tsql", target)
    form = FORMS[target]
    if form is None or (form == "session" and row_count):
        assert not r["success"], r
        assert "variable @" in r["error"], r
        return
    assert r["success"], r
    out = r["transpiled_sql"][0]
    for k in values:
        sigil = "$" if form == "$" else "@"
        assert sigil + k in out, out
    engine = scratch_engine(target)
    for s in SEED:
        engine.run(s)
    got = _run_bound(engine, target, out, values)
    got_after = engine.run(AFTER)
    want_engine = scratch_engine(target, "reference")
    for s in SEED:
        want_engine.run(s)
    want = want_engine.run(reference)
    assert sorted(got) == sorted(want), (out, got, want)
    assert got_after == want_engine.run(AFTER), out


# Every target outside the T-SQL family, by the form its dialect names: the variable's own form, or the
# refusal; never @n read as another thing.
_EXPECTED = {
    "postgres": None, "redshift": None, "snowflake": None, "trino": None, "clickhouse": None,
    "bigquery": "@bonus", "sqlite": "@bonus", "mysql": "@bonus", "oracle": ":bonus", "duckdb": "$bonus",
    "spark": "${bonus}", "databricks": "${bonus}", "tsql": "@bonus", "fabric": "@bonus",
}


@pytest.mark.parametrize("target", sorted(_EXPECTED))
def test_variable_form_per_target(target):
    r = q.transpile("SELECT id FROM emp WHERE salary > @bonus", "tsql", target)
    want = _EXPECTED[target]
    if want is None:
        assert not r["success"] and "the variable @bonus" in r["error"], r
    else:
        assert r["success"], r
        assert r["transpiled_sql"][0] == f"SELECT id FROM emp WHERE salary > {want}", r


# @@ names are the server's own functions, and a variable of another source is not T-SQL's.
@pytest.mark.parametrize("sql,source,target,out", [
    ("SELECT @@ROWCOUNT", "tsql", "fabric", "SELECT @@ROWCOUNT"),
    ("SELECT @x + 1", "mysql", "mysql", "SELECT @x + 1"),
    ("SELECT id FROM emp WHERE salary > @bonus", "tsql", "fabric", "SELECT id FROM emp WHERE salary > @bonus"),
])
def test_names_left_alone(sql, source, target, out):
    r = q.transpile(sql, source, target)
    assert r["success"] and r["transpiled_sql"] == [out], r


@pytest.mark.parametrize("target,error", [
    ("duckdb", "SET of the variable @n"), ("postgres", "SET of the variable @n"),
])
def test_set_of_variable_refused(target, error):
    r = q.transpile("SET @n = 2", "tsql", target)
    assert not r["success"] and error in r["error"], r
