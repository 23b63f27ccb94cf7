"""Conditions written for T-SQL, which reads no boolean value where it reads a condition: each
translation is read back as T-SQL, and reading it again changes nothing."""
import pytest

import quorlane_core as q

PARSER = q.format_sql("SELECT a FROM t")["success"]
needs_parser = pytest.mark.xfail(not PARSER, reason="the parser is not in this build yet", strict=True)

CASES = [
    # (PostgreSQL query, its T-SQL text)
    ("SELECT a FROM t WHERE true", "SELECT a FROM t WHERE (1 = 1)"),
    ("SELECT a FROM t WHERE b", "SELECT a FROM t WHERE b <> 0"),
    ("SELECT a FROM t WHERE NOT b OR c = 1", "SELECT a FROM t WHERE NOT b <> 0 OR c = 1"),
    ("SELECT a FROM t WHERE (b AND false)", "SELECT a FROM t WHERE (b <> 0 AND (1 = 0))"),
    ("SELECT a FROM t JOIN u ON t.k = u.k AND u.flag", "SELECT a FROM t JOIN u ON t.k = u.k AND u.flag <> 0"),
    ("SELECT a FROM t GROUP BY a, b HAVING b", "SELECT a FROM t GROUP BY a, b HAVING b <> 0"),
    ("SELECT CASE WHEN b THEN 1 ELSE 0 END FROM t", "SELECT CASE WHEN b <> 0 THEN 1 ELSE 0 END FROM t"),
    ("SELECT a FROM t WHERE a IN (SELECT k FROM u WHERE u.flag)",
     "SELECT a FROM t WHERE a IN (SELECT k FROM u WHERE u.flag <> 0)"),
]


@needs_parser
@pytest.mark.parametrize("sql, expected", CASES)
def test_conditions_are_predicates_and_read_back_as_tsql(sql, expected):
    out = q.transpile(sql, "postgres", "tsql")
    assert out["success"] is True, out.get("error")
    assert out["transpiled_sql"] == [expected]
    again = q.transpile(expected, "tsql", "tsql")
    assert again["success"] is True, again.get("error")
    assert again["transpiled_sql"] == [expected]
