"""Calls of one dialect's vocabulary in the places that change how a target must write them: an ordered-set
percentile or a text aggregate over a window, another dialect's GROUP_CONCAT with its own default separator,
a call that answers 1 or 0 standing where a condition is read, and a Snowflake JSON path stepped by an index
each row computes. Each translation gives the source's rows on each engine, or is refused by the name of the
call the source writes. The values are by hand, from each source's documentation."""
import pytest

import quorlane_core as q
from engines import ENGINES

ROWS = ("CREATE TABLE t (g INTEGER, s VARCHAR(20), n INTEGER);\n"
        "INSERT INTO t VALUES (1, 'a', 3), (1, 'b', 1), (1, 'a', 2), (2, NULL, NULL), (2, 'c', 5);\n"
        "CREATE TABLE j (id INTEGER, js VARCHAR(100), i INTEGER, k VARCHAR(10));\n"
        "INSERT INTO j VALUES (1, '{\"a\": [10, 20, 30], \"c\": \"u\"}', 0, 'c'),"
        " (2, '{\"a\": [10, 20, 30], \"b\": \"t\"}', 2, 'b');\n"
        "CREATE TABLE v (id INTEGER, js VARCHAR(100));\n"
        "INSERT INTO v VALUES (1, '{\"k\": \"v1\", \"n\": 5}'), (2, '{\"k\": \"v2\", \"n\": 7.5}'),"
        " (3, '{\"k\": \"a b\", \"n\": -2, \"my key\": 4}'), (4, '{}'), (5, '{\"n\": -2.5}')")

WINDOWED = ("tsql", "oracle", "snowflake")
ZERO_ONE = ("clickhouse", "mysql")
# (sources, query, rows, the call a refusal names, the targets that may refuse it)
CASES = [
    # ordered-set percentiles over a window: NULLs take no part
    (WINDOWED, "SELECT g, PERCENTILE_CONT(0.5) WITHIN GROUP (ORDER BY n) OVER (PARTITION BY g) AS p FROM t ORDER BY g, p",
     [(1, 2), (1, 2), (1, 2), (2, 5), (2, 5)], "PERCENTILE_CONT", ("postgres", "mysql", "sqlite")),
    (WINDOWED, "SELECT g, PERCENTILE_CONT(0.25) WITHIN GROUP (ORDER BY n DESC) OVER (PARTITION BY g) AS p FROM t "
               "ORDER BY g, p", [(1, 2.5), (1, 2.5), (1, 2.5), (2, 5), (2, 5)], "PERCENTILE_CONT",
     ("postgres", "mysql", "sqlite")),
    (WINDOWED, "SELECT g, PERCENTILE_DISC(0.5) WITHIN GROUP (ORDER BY n) OVER (PARTITION BY g) AS p FROM t ORDER BY g, p",
     [(1, 2), (1, 2), (1, 2), (2, 5), (2, 5)], "PERCENTILE_DISC", ("postgres", "mysql", "sqlite")),
    # no quantile reads a descending key
    (WINDOWED, "SELECT g, PERCENTILE_DISC(0.5) WITHIN GROUP (ORDER BY n DESC) OVER (PARTITION BY g) AS p FROM t "
               "ORDER BY g, p", [(1, 2), (1, 2), (1, 2), (2, 5), (2, 5)], "PERCENTILE_DISC", ENGINES),
    (("snowflake", "oracle", "spark"), "SELECT g, MEDIAN(n) OVER (PARTITION BY g) AS p FROM t ORDER BY g, p",
     [(1, 2), (1, 2), (1, 2), (2, 5), (2, 5)], "MEDIAN", ("postgres", "mysql", "sqlite")),
    (("oracle", "snowflake"), "SELECT g, LISTAGG(s, ',') WITHIN GROUP (ORDER BY s) OVER (PARTITION BY g) AS l FROM t "
                              "ORDER BY g, l", [(1, "a,a,b"), (1, "a,a,b"), (1, "a,a,b"), (2, "c"), (2, "c")],
     "LISTAGG", ("postgres", "mysql", "sqlite")),
    # Exasol's GROUP_CONCAT: a comma unless a separator is named, and its own ordering
    (("exasol",), "SELECT GROUP_CONCAT(s ORDER BY n SEPARATOR '-') FROM t", [("b-a-a-c",)], "GROUP_CONCAT", ("sqlite",)),
    (("exasol",), "SELECT GROUP_CONCAT(s ORDER BY s) FROM t", [("a,a,b,c",)], "GROUP_CONCAT", ("sqlite",)),
    (("exasol",), "SELECT GROUP_CONCAT(DISTINCT s ORDER BY s DESC) FROM t", [("c,b,a",)], "GROUP_CONCAT", ("sqlite",)),
    # calls answering 1 or 0, read as conditions
    (ZERO_ONE, "SELECT g FROM t WHERE isNull(s)", [(2,)], None, ()),
    (ZERO_ONE, "SELECT n FROM t WHERE isNull(s) = 0 AND n < 3 ORDER BY n", [(1,), (2,)], None, ()),
    (ZERO_ONE, "SELECT g, COUNT(*) FROM t GROUP BY g HAVING SUM(isNull(s)) ORDER BY g", [(2, 2)], None, ()),
    (ZERO_ONE, "SELECT SUM(isNull(s)) FROM t", [(1,)], None, ()),
    (("clickhouse",), "SELECT COUNT(*) FROM t WHERE NOT isNotNull(s) OR n > 4", [(2,)], None, ()),
    (("clickhouse",), "SELECT countIf(isNull(s)) FROM t", [(1,)], None, ()),
    (("clickhouse",), "SELECT if(isNotNull(s), n, -1) AS v FROM t ORDER BY v", [(-1,), (1,), (2,), (3,), (5,)], None, ()),
    (("clickhouse",), "SELECT CASE WHEN isNull(s) THEN 'none' ELSE s END AS v FROM t ORDER BY v",
     [("a",), ("a",), ("b",), ("c",), ("none",)], None, ()),
    # a JSON path stepped by a computed index or key
    (("snowflake",), "SELECT PARSE_JSON(js):a[i]::INT FROM j ORDER BY id", [(10,), (30,)], None, ("mysql",)),
    (("snowflake",), "SELECT PARSE_JSON(js):a[i + 1]::INT FROM j ORDER BY id", [(20,), (None,)], None, ("mysql",)),
    (("snowflake",), "SELECT PARSE_JSON(js):a[2 - i]::INT FROM j ORDER BY id", [(30,), (10,)], None, ("mysql",)),
    (("snowflake",), "SELECT id FROM j WHERE PARSE_JSON(js):a[i]::INT > 15", [(2,)], None, ("mysql",)),
    (("snowflake",), "SELECT PARSE_JSON(js)[k]::STRING FROM j ORDER BY id", [("u",), ("t",)], None, ("mysql",)),
    (("snowflake",), "SELECT id FROM j WHERE PARSE_JSON(js)[k]::STRING = 't'", [(2,)], None, ("mysql",)),
    (("snowflake",), "SELECT GET(PARSE_JSON(js):a, i)::INT FROM j ORDER BY id", [(10,), (30,)], "GET",
     ("postgres", "mysql", "sqlite")),
    # CONCAT_WS joining an array's elements among its other values; a NULL array joins nothing
    (("trino",), "SELECT concat_ws('-', ARRAY['a', NULL, 'b'])", [("a-b",)], "CONCAT_WS", ("mysql", "sqlite")),
    (("spark", "databricks"), "SELECT concat_ws('-', array('a', 'b'), 'c')", [("a-b-c",)], "CONCAT_WS",
     ("mysql", "sqlite")),
    (("spark", "hive"), "SELECT concat_ws('-', split(s, ','), 'z') AS v FROM t ORDER BY v",
     [("a-z",), ("a-z",), ("b-z",), ("c-z",), ("z",)], "CONCAT_WS", ("mysql", "sqlite")),
    # a higher-order call over a NULL array is NULL
    (("trino",), "SELECT cardinality(filter(CAST(NULL AS ARRAY(INTEGER)), x -> x > 0))", [(None,)], None,
     ("mysql", "sqlite")),
    (("spark",), "SELECT exists(CAST(NULL AS ARRAY<INT>), x -> x > 0)", [(None,)], None, ("mysql", "sqlite")),
    (("spark",), "SELECT transform(CAST(NULL AS ARRAY<INT>), x -> x + 1) IS NULL", [(True,)], None, ("mysql", "sqlite")),
    (("spark",), "SELECT COUNT(*) FROM t WHERE exists(split(s, ','), x -> x = 'a') IS NULL", [(1,)], None,
     ("mysql", "sqlite")),
    # FLATTEN of an array of arrays is one array, never its rows
    (("spark", "databricks"), "SELECT size(flatten(array(array(1, 2), array(3))))", [(3,)], None,
     ("postgres", "mysql", "sqlite")),
    (("trino",), "SELECT cardinality(flatten(ARRAY[ARRAY[1, 2], ARRAY[3]]))", [(3,)], None,
     ("postgres", "mysql", "sqlite")),
]

# A Snowflake path compared with a literal compares the value it holds: a JSON string as its text, a JSON number
# as a number, whichever side the literal stands on.
VARIANTS = {"k": {1: "v1", 2: "v2", 3: "a b"}, "n": {1: 5, 2: 7.5, 3: -2, 5: -2.5}}
COMPARISONS = {"=": lambda a, b: a == b, "<>": lambda a, b: a != b, "<": lambda a, b: a < b,
               "<=": lambda a, b: a <= b, ">": lambda a, b: a > b, ">=": lambda a, b: a >= b}
MIRRORED = {"=": "=", "<>": "<>", "<": ">", "<=": ">=", ">": "<", ">=": "<="}


def _variant_comparisons():
    for key, literal, value in (("k", "'v1'", "v1"), ("n", "6", 6), ("n", "-2", -2)):
        for op, holds in COMPARISONS.items():
            ids = [(i,) for i, v in sorted(VARIANTS[key].items()) if holds(v, value)]
            for path, refuse in ((f"PARSE_JSON(js):{key}", ()), (f"PARSE_JSON(js)['{key}']", ("mysql",))):
                yield (("snowflake",), f"SELECT id FROM v WHERE {path} {op} {literal} ORDER BY id", ids, None, refuse)
            yield (("snowflake",), f"SELECT id FROM v WHERE {literal} {MIRRORED[op]} PARSE_JSON(js):{key} ORDER BY id",
                   ids, None, ())


CASES += list(_variant_comparisons()) + [
    # the session's user and role, a call without parentheses where the target's syntax has one; what each engine
    # names is its own, so the probe asks only that the call runs
    (("oracle",), "SELECT USER IS NOT NULL FROM dual", [(True,)], "USER", ("sqlite",)),
    (("mysql",), "SELECT USER() IS NOT NULL", [(True,)], "USER", ("sqlite",)),
    (("snowflake", "mysql"), "SELECT COALESCE(CURRENT_ROLE(), 'none') IS NOT NULL", [(True,)], "CURRENT_ROLE",
     ("sqlite",)),
    # a bracketed key that is no bare name is a quoted step of the path
    (("snowflake",), "SELECT PARSE_JSON(js)['my key']::INT FROM v ORDER BY id",
     [(None,), (None,), (4,), (None,), (None,)], None, ("mysql",)),
    # Snowflake's truth calls take numbers (true where they round to no zero) and truth values alike
    (("snowflake",), "SELECT BOOLXOR(TRUE, FALSE), BOOLAND(1 > 0, 2.4), BOOLOR(0.4, FALSE), BOOLNOT(TRUE)",
     [(True, True, False, False)], "BOOLXOR", ("postgres", "mysql", "sqlite")),
    # a number with a fraction cast to an integer type is rounded, half away from zero
    (("snowflake",), "SELECT PARSE_JSON(js):n::INT FROM v ORDER BY id", [(5,), (8,), (-2,), (None,), (-3,)], None, ()),
    (("snowflake",), "SELECT id FROM v WHERE PARSE_JSON(js):n::BIGINT = 8", [(2,)], None, ()),
]


def _value(v):
    if isinstance(v, bool) or v is None or isinstance(v, str):
        return v
    return float(v)


@pytest.mark.parametrize("source, sql, rows, name, may_refuse, target", [
    pytest.param(s, sql, rows, name, refuse, t, id=f"{s}:{sql[7:60]}-{t}")
    for sources, sql, rows, name, refuse in CASES for s in sources for t in ENGINES])
def test_vocabulary_in_context(scratch_engine, source, sql, rows, name, may_refuse, target):
    r = q.transpile(sql, source, target)
    if not r["success"]:
        assert target in may_refuse, r["error"]
        assert r["error"].startswith("Unsupported: "), r["error"]
        if name:
            assert r["error"].startswith(f"Unsupported: {name} "), r["error"]
        return
    engine = scratch_engine(target, "vocabulary_contexts")
    engine.script(ROWS)
    got = engine.run(";\n".join(r["transpiled_sql"]))
    assert [tuple(_value(v) for v in row) for row in got] == [tuple(_value(v) for v in row) for row in rows], \
        r["transpiled_sql"]
