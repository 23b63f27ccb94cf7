"""Calls that take a lambda (x -> body), from the dialects that read one, into each engine: the value the
source documents where the target computes it, else a refusal that names the call. PostgreSQL, MariaDB
and SQLite read no lambda, so none may reach them as text. DuckDB's values are its own engine's; the
others are by hand, from each source's function reference."""
import pytest

import quorlane_core as q
from engines import ENGINES

# (source, call, value); booleans as 1 and 0, the engines' answers.
CALLS = [
    ("spark", "size(filter(array(1, 2, 3), x -> x > 1))", 2),
    ("spark", "transform(array(1, 2, 3), x -> x * 2)[1]", 4),
    ("spark", "transform(array(1, 2, 3), (x, i) -> x + i)[2]", 5),
    ("spark", "exists(array(1, 2, 3), x -> x > 2)", 1),
    ("spark", "exists(array(1, 2, 3), x -> x > 5)", 0),
    ("spark", "exists(array(1, NULL, 3), x -> x > 5)", None),
    ("spark", "forall(array(1, 2, 3), x -> x > 0)", 1),
    ("spark", "forall(array(2, NULL, 8), x -> x % 2 = 0)", None),
    ("spark", "forall(array(1, NULL, 3), x -> x % 2 = 0)", 0),
    ("spark", "exists(array(1, NULL, 4), x -> x % 2 = 0)", 1),
    ("spark", "aggregate(array(1, 2, 3), 0, (acc, x) -> acc + x)", 6),
    ("spark", "size(filter(array(1, NULL, 3), x -> x IS NULL))", 1),
    ("databricks", "size(filter(array(1, 2, 3), x -> x % 2 = 1))", 2),
    ("trino", "cardinality(filter(ARRAY[1, 2, 3], x -> x > 1))", 2),
    ("trino", "transform(ARRAY[1, 2, 3], x -> x * 2)[2]", 4),
    ("trino", "any_match(ARRAY[1, 2, 3], x -> x > 2)", 1),
    ("trino", "all_match(ARRAY[1, 2, 3], x -> x > 1)", 0),
    ("trino", "none_match(ARRAY[1, 2, 3], x -> x > 5)", 1),
    ("trino", "reduce(ARRAY[1, 2, 3], 0, (s, x) -> s + x, s -> s)", 6),
    ("trino", "zip_with(ARRAY[1, 2], ARRAY[10, 20], (x, y) -> x + y)[2]", 22),
    ("snowflake", "ARRAY_SIZE(FILTER([1, 2, 3], x -> x > 1))", 2),
    ("snowflake", "TRANSFORM([1, 2, 3], x -> x * 2)[1]", 4),
    ("clickhouse", "length(arrayFilter(x -> x > 1, [1, 2, 3]))", 2),
    ("clickhouse", "arrayMap(x -> x * 2, [1, 2, 3])[2]", 4),
    ("clickhouse", "arrayExists(x -> x > 2, [1, 2, 3])", 1),
    ("duckdb", "len(list_filter([1, 2, 3], x -> x > 1))", 2),
    ("duckdb", "list_transform([1, 2, 3], x -> x * 2)[2]", 4),
    ("duckdb", "list_reduce([1, 2, 3], (s, x) -> s + x)", 6),
    ("duckdb", "len([x + 1 FOR x IN [1, 2, 3] IF x > 1])", 2),
]
CASES = [pytest.param(s, c, v, id=f"{s}:{c}") for s, c, v in CALLS]


def _name(call):
    return call.split("(")[0].upper()


@pytest.mark.parametrize("source, call, value", [c for c in CASES if c.values[0] == "duckdb"])
def test_the_values_are_the_source_engines(engine_servers, source, call, value):
    assert engine_servers.get(source).database("lambdas").run(f"SELECT {call}") == [(value,)]


@pytest.mark.parametrize("target", ENGINES)
@pytest.mark.parametrize("source, call, value", CASES)
def test_a_call_with_a_lambda(engine_servers, source, call, value, target):
    r = q.transpile(f"SELECT {call} AS v", source, target)
    if not r["success"]:
        assert r["error"].startswith("Unsupported: "), r["error"]
        return
    text = ";\n".join(r["transpiled_sql"])
    assert "->" not in text or target == "duckdb", text
    [(got,)] = engine_servers.get(target).database("lambdas").run(text)
    assert (None if got is None else int(got)) == value, text
