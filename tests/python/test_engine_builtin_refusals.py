"""Builtins of a source that no engine has, and no form computes: each is refused by its name, never
written through as a call the engine would read as the user's own (or refuse when run)."""
import pytest

import quorlane_core as q
from engines import ENGINES

# (source, query, the name the refusal gives)
CASES = [
    ("bigquery", "SELECT IFERROR(1 / 0, 2)", "IFERROR"),
    ("bigquery", "SELECT NULLIFERROR(1 / 0)", "NULLIFERROR"),
    ("bigquery", "SELECT ISERROR(1 / 0)", "ISERROR"),
    # the builtin's NULL in place of its error
    ("bigquery", "SELECT SAFE.SUBSTR('abc', 1, 2)", "SAFE.SUBSTR"),
    ("bigquery", "SELECT SAFE.PARSE_DATE('%Y', 'x')", "SAFE.PARSE_DATE"),
    ("databricks", "SELECT is_valid_utf8('abc')", "IS_VALID_UTF8"),
    ("spark", "SELECT is_valid_utf8('abc')", "IS_VALID_UTF8"),
    # an aggregate's parameters apart from its arguments; DuckDB's quantile reads other arguments
    ("clickhouse", "SELECT quantile(0.5)(x) FROM (SELECT 1 AS x) AS t", "quantile"),
    ("clickhouse", "SELECT quantileExact(0.5)(x) FROM (SELECT 1 AS x) AS t", "quantileExact"),
    # a seeded sequence, a new value per row, where the engines' forms draw one value of a generator
    ("databricks", "SELECT uniform(1, 10, 7)", "UNIFORM"),
    ("spark", "SELECT uniform(1, 10)", "UNIFORM"),
]


@pytest.mark.parametrize("target", ENGINES)
@pytest.mark.parametrize("source, sql, name", CASES, ids=[f"{s}:{n}" for s, _, n in CASES])
def test_builtin_without_a_translation_is_refused_by_name(source, sql, name, target):
    r = q.transpile(sql, source, target)
    assert not r["success"], r["transpiled_sql"]
    assert r["error"].startswith("Unsupported: ") and name.lower() in r["error"].lower(), r["error"]


# (source, target, query, the call the refusal names): a rewrite of one call writes a call or a form the
# target lacks; among other calls, some of which the target lacks too, the refusal names the call rewritten.
REWRITTEN = [
    ("oracle", "sqlite", "SELECT INITCAP(s), INSTR(s, 'i', -1) FROM t", "INSTR"),
    ("oracle", "sqlite", "SELECT INITCAP(INSTR(s, 'i', -1)) FROM t", "INSTR"),
    ("athena", "mysql", "SELECT upper(s), contains(a, 1) FROM t", "CONTAINS"),
    ("tsql", "sqlite", "SELECT LEN(s), STRING_AGG(s, ',') WITHIN GROUP (ORDER BY id) FROM t", "STRING_AGG"),
    ("trino", "sqlite", "SELECT listagg(s, ',') WITHIN GROUP (ORDER BY id) FILTER (WHERE id > 1) FROM t", "LISTAGG"),
    ("cockroachdb", "mysql", "SELECT lower(s), string_agg(s, s) FROM t", "STRING_AGG"),
    ("duckdb", "postgres", "SELECT length(s), json_extract(j, s) FROM t", "JSON_EXTRACT"),
    ("tsql", "duckdb", "SELECT (SELECT COUNT(*) FROM STRING_SPLIT(s, ',') AS f) FROM t", "STRING_SPLIT"),
    ("exasol", "sqlite", "SELECT UPPER(s), GROUP_CONCAT(s) FROM t", "GROUP_CONCAT"),
]


@pytest.mark.parametrize("source, target, sql, name", REWRITTEN, ids=[f"{s}>{t}:{n}" for s, t, _, n in REWRITTEN])
def test_a_refusal_names_the_call_written_not_its_rewrite(source, target, sql, name):
    r = q.transpile(sql, source, target)
    assert not r["success"], r
    assert r["error"].startswith(f"Unsupported: {name} "), r["error"]
