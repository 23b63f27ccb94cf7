"""Clauses and arguments a call carries beyond its values (a FILTER after WITHIN GROUP, a LIMIT among a text
aggregate's arguments, STRPOS's occurrence, a backreference in a pattern, a computed index), proved on the engines: the
translation gives the source's rows, or the refusal names what the target has no place for."""
import pytest

import quorlane_core as q
from engines import EngineError

ENGINES = ["postgres", "mysql", "sqlite", "duckdb"]
DIALECT = {"postgres": "postgresql"}
ROWS = [(1, "a"), (2, "abba"), (3, None), (4, "d")]

# (source, query over cc_t(id, name), the source's rows, {target: what its refusal names})
CASES = [
    ("trino", "SELECT listagg(name, ',') WITHIN GROUP (ORDER BY id) FILTER (WHERE id > 1) FROM cc_t",
     [("abba,d",)], {"sqlite": "LISTAGG"}),
    ("postgresql", "SELECT STRING_AGG(name, ',' ORDER BY id) FILTER (WHERE id > 1) FROM cc_t",
     [("abba,d",)], {"sqlite": "STRING_AGG"}),
    ("duckdb", "SELECT GROUP_CONCAT(name, ',') FILTER (WHERE id = 2) FROM cc_t", [("abba",)], {}),
    ("postgresql", "SELECT COUNT(*) FILTER (WHERE id > 1), SUM(id) FILTER (WHERE name IS NULL) FROM cc_t",
     [(3, 3)], {}),
    ("bigquery", "SELECT STRING_AGG(name, ',' ORDER BY id LIMIT 1) FROM cc_t", [("a",)],
     {"postgres": "STRING_AGG with LIMIT", "sqlite": "STRING_AGG with LIMIT", "duckdb": "STRING_AGG with LIMIT"}),
    ("bigquery", "SELECT STRING_AGG(name, '|' ORDER BY id DESC LIMIT 2) FROM cc_t", [("d|abba",)],
     {"postgres": "STRING_AGG with LIMIT", "sqlite": "STRING_AGG with LIMIT", "duckdb": "STRING_AGG with LIMIT"}),
    # MariaDB's GROUP_CONCAT reads a LIMIT of its own; where it becomes another text aggregate the limit has no place.
    ("mysql", "SELECT GROUP_CONCAT(name ORDER BY id LIMIT 2) FROM cc_t", [("a,abba",)],
     {"postgres": "GROUP_CONCAT with LIMIT", "sqlite": "GROUP_CONCAT with LIMIT", "duckdb": "GROUP_CONCAT with LIMIT"}),
    ("mysql", "SELECT GROUP_CONCAT(DISTINCT name ORDER BY name DESC SEPARATOR '|' LIMIT 1) FROM cc_t", [("d",)],
     {"postgres": "GROUP_CONCAT with LIMIT", "sqlite": "GROUP_CONCAT with LIMIT", "duckdb": "GROUP_CONCAT with LIMIT"}),
    ("trino", "SELECT strpos(name, 'b', 1), strpos(name, 'b') FROM cc_t WHERE id = 2", [(2, 2)], {}),
    ("trino", "SELECT strpos(name, 'b', 2) FROM cc_t WHERE id = 2", [(3,)],
     {t: "a search for a later occurrence" for t in ENGINES}),
    ("trino", "SELECT strpos(name, 'b', -1) FROM cc_t WHERE id = 2", [(3,)],
     {t: "a search for a later occurrence" for t in ENGINES}),
    ("oracle", "SELECT REGEXP_REPLACE(name, '(b)\\1', 'X') FROM cc_t WHERE id = 2", [("aXa",)],
     {"sqlite": "REGEXP_REPLACE", "duckdb": "a backreference in a regular expression"}),
    ("oracle", "SELECT COUNT(*) FROM cc_t WHERE REGEXP_LIKE(name, '(b)\\1')", [(1,)],
     {"duckdb": "a backreference in a regular expression"}),
    ("postgresql", "SELECT COUNT(*) FROM cc_t WHERE name ~ '([ab])\\1'", [(1,)],
     {"duckdb": "a backreference in a regular expression"}),
    # The whole match in a replacement text, and an escaped backslash before a 0.
    ("bigquery", "SELECT REGEXP_REPLACE(name, r'[aeiou]', r'<\\0>') FROM cc_t WHERE id = 2", [("<a>bb<a>",)],
     {"sqlite": "REGEXP_REPLACE"}),
    ("bigquery", "SELECT REGEXP_REPLACE(name, r'(a)', r'\\1\\\\0') FROM cc_t WHERE id = 1", [("a\\0",)],
     {"sqlite": "REGEXP_REPLACE"}),
    # A computed index into an array counted from 0.
    ("spark", "SELECT split(name, 'b')[id - 1], split(name, 'b')[id - 2] FROM cc_t WHERE id = 2", [("", "a")],
     {"mysql": "SPLIT", "sqlite": "a computed subscript"}),
    ("databricks", "SELECT split(name, 'b')[id] FROM cc_t WHERE id = 2", [("a",)], {"mysql": "SPLIT", "sqlite": "a computed subscript"}),
    # Snowflake's brackets step a JSON array on SQLite, whose split it lacks
    ("snowflake", "SELECT SPLIT(name, 'b')[id - 1]::STRING, SPLIT(name, 'b')[id]::STRING FROM cc_t WHERE id = 2",
     [("", "a")], {"mysql": "SPLIT", "sqlite": "SPLIT"}),
    # An escaped backslash before a digit is no backreference.
    ("postgresql", "SELECT COUNT(*) FROM cc_t WHERE name ~ '\\\\1|bb'", [(1,)], {}),
]


@pytest.fixture
def table(scratch_engine):
    def make(target):
        engine = scratch_engine(target, "clauses")
        engine.script("CREATE TABLE cc_t (id INT, name VARCHAR(20))")
        engine.script("INSERT INTO cc_t VALUES " + ", ".join(
            f"({i}, {'NULL' if n is None else repr(n)})" for i, n in ROWS))
        return engine
    return make


@pytest.mark.parametrize("target", ENGINES)
@pytest.mark.parametrize("source,sql,expected,refused", CASES, ids=lambda v: str(v)[:50])
def test_call_clauses(table, source, sql, expected, refused, target):
    result = q.transpile(sql, source, DIALECT.get(target, target))
    if target in refused:
        assert not result["success"] and refused[target] in result["error"], result
        return
    assert result["success"], result.get("error")
    engine = table(target)
    got = [tuple(r) for r in engine.run(result["transpiled_sql"][0])]
    assert got == expected, result["transpiled_sql"]


# What the refusals stand for: the target's engine refuses the call with the clause or argument kept.
KEPT_AS_WRITTEN = [
    ("duckdb", "SELECT REGEXP_MATCHES(name, '(b)\\1') FROM cc_t"),
    ("duckdb", "SELECT STRPOS(name, 'b', 2) FROM cc_t"),
    ("duckdb", "SELECT STRING_AGG(name, ',' ORDER BY id LIMIT 1) FROM cc_t"),
    ("postgres", "SELECT STRING_AGG(name, ',' ORDER BY id LIMIT 1) FROM cc_t"),
    ("mysql", "SELECT GROUP_CONCAT(name ORDER BY id SEPARATOR ',') FILTER (WHERE id > 1) FROM cc_t"),
]


@pytest.mark.parametrize("target,sql", KEPT_AS_WRITTEN)
def test_kept_as_written_is_refused(table, target, sql):
    with pytest.raises(EngineError):
        table(target).run(sql)
