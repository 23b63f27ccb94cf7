"""The dicts of transpile and format_sql: their keys in byte order, an error key only on failure,
and non-ASCII text kept as it was written."""
import pytest

import quorlane_core as q

CASES = [
    (lambda: q.transpile("SELECT 1; SELECT 'é'", "generic", "duckdb"),
     {"original_sql": "SELECT 1; SELECT 'é'", "source_dialect": "generic", "success": True,
      "target_dialect": "duckdb", "transpiled_sql": ["SELECT 1", "SELECT 'é'"]}),
    (lambda: q.transpile("SELECT (", "generic", "postgres"),
     {"error": "Parse error at line 1, column 9: Unexpected token: LParen", "original_sql": "SELECT (",
      "source_dialect": "generic", "success": False, "target_dialect": "postgres", "transpiled_sql": []}),
    (lambda: q.format_sql("select 'é'"),
     {"dialect": "generic", "formatted_sql": "SELECT 'é'", "original_sql": "select 'é'", "success": True}),
    (lambda: q.format_sql("SELECT ("),
     {"dialect": "generic", "error": "Parse error: Parse error at line 1, column 9: Unexpected token: LParen",
      "formatted_sql": "", "original_sql": "SELECT (", "success": False}),
]


@pytest.mark.parametrize("call,expected", CASES)
def test_record_dict(call, expected):
    got = call()
    assert got == expected
    assert list(got) == sorted(got)


def test_unknown_dialect_is_a_value_error():
    with pytest.raises(ValueError):
        q.transpile("SELECT 1", "generic", "nosuch")
