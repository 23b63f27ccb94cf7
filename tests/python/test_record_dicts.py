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


class Text(str):
    """A str subclass: the dicts hold plain strs whatever the caller passed."""


@pytest.mark.parametrize("make", [
    lambda sql: q.transpile(sql, "generic", "postgres"),
    lambda sql: q.format_sql(sql, "generic"),
])
@pytest.mark.parametrize("sql", ["SELECT 1", "SELECT 'é' || 'ü'", "SELECT " + ", ".join(f"c{i}" for i in range(300)),
                                 Text("SELECT 2"), ""])
def test_original_sql_is_the_callers_text(make, sql):
    got = make(sql)["original_sql"]
    assert got == sql and type(got) is str
    # The caller's own str, not a copy of it.
    if type(sql) is str:
        assert got is sql


# Spellings other than the table's own go through lowering and aliases; the dict names the
# dialect as the engine does.
@pytest.mark.parametrize("source,target,named", [
    ("postgresql", "MSSQL", ("postgres", "tsql")),
    ("Generic", "DuckDB", ("generic", "duckdb")),
    ("sqlserver", "snowflake", ("tsql", "snowflake")),
])
def test_dialect_spellings(source, target, named):
    got = q.transpile("SELECT 1", source, target)
    assert (got["source_dialect"], got["target_dialect"]) == named
    assert q.format_sql("SELECT 1", target)["dialect"] == named[1]


@pytest.mark.parametrize("call", [
    lambda: q.transpile(b"SELECT 1", "generic", "postgres"),
    lambda: q.transpile("SELECT 1", "generic"),
    lambda: q.format_sql(sql=None),
    lambda: q.format_sql("SELECT 1", dialect="generic", extra=1),
])
def test_bad_arguments_are_type_errors(call):
    with pytest.raises(TypeError):
        call()
