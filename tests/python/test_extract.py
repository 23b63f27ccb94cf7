"""extract_output_columns: the names of the first SELECT's outputs, and the refusals for outputs that have none."""
import pytest

import quorlane_core as q

ALIASED = [
    "SELECT a, b AS c FROM t",
    "SELECT t.a AS x, t.b FROM t",
    'SELECT a AS "Mixed Case", b AS lower_case FROM t',
    "SELECT a + 1 AS plus, upper(b) AS up FROM t",
    "WITH w AS (SELECT a AS inner_name FROM t) SELECT inner_name AS outer_name FROM w",
]


@pytest.mark.parametrize("sql, dialect, expected", [
    ("SELECT a, b AS c FROM t", "generic", ["a", "c"]),
    ("SELECT t.x, y AS z FROM t", "postgres", ["x", "z"]),
    ("SELECT `a` AS `B` FROM t", "mysql", ["B"]),
    ("SELECT 1 AS one; SELECT 2 AS two", "generic", ["one"]),
    ("INSERT INTO t VALUES (1); SELECT a FROM t", "generic", ["a"]),
])
def test_output_names(sql, dialect, expected):
    assert q.extract_output_columns(sql, dialect) == expected


@pytest.mark.parametrize("sql, message", [
    ("SELECT * FROM t", "unable to extract output columns due to star: *"),
    ("SELECT a, count(*) FROM t", "unable to determine output column name for expression: "),
    ("INSERT INTO t VALUES (1)", "no SELECT statement found in SQL"),
    ("SELECT a FROM t UNION SELECT b FROM u", "no SELECT statement found in SQL"),
])
def test_outputs_without_a_name_fail(sql, message):
    with pytest.raises(RuntimeError) as info:
        q.extract_output_columns(sql)
    assert str(info.value).startswith(message)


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
