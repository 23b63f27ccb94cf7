"""REGEXP_REPLACE, REGEXP_SUBSTR, REGEXP_INSTR and REGEXP_COUNT with a start position, an occurrence, a
return option, match flags or a group, from each dialect that reads them, into each engine. No source
engine runs here: each value is written by hand from the source dialect's documentation. A translation
gives that value on the engine or is refused by the call's name; PostgreSQL, whose calls take every one
of these arguments, translates each."""
import pytest

import quorlane_core as q
from engines import ENGINES

ORACLE_ORDER = ("oracle", "snowflake", "postgres")
MYSQL_ORDER = ("mysql", "tidb", "singlestore")
EVERY_BY_DEFAULT = ("oracle", "snowflake") + MYSQL_ORDER

# (sources, call, value)
ROWS = [
    # every match unless an occurrence is given (PostgreSQL: the first one unless 'g' or 0)
    (EVERY_BY_DEFAULT + ("postgres",), "REGEXP_REPLACE('x1y2z3', '[0-9]', '#', 1, 2)", "x1y#z3"),
    (EVERY_BY_DEFAULT + ("postgres",), "REGEXP_REPLACE('x1y2z3', '[0-9]', '#', 3, 1)", "x1y#z3"),
    (EVERY_BY_DEFAULT + ("postgres",), "REGEXP_REPLACE('x1y2z3', '[0-9]', '#', 1, 1)", "x#y2z3"),
    (EVERY_BY_DEFAULT + ("postgres",), "REGEXP_REPLACE('x1y2z3', '[0-9]', '#', 3, 0)", "x1y#z#"),
    (EVERY_BY_DEFAULT + ("postgres",), "REGEXP_REPLACE('x1y2z3', '[0-9]', '#', 1, 0)", "x#y#z#"),
    (EVERY_BY_DEFAULT + ("postgres",), "REGEXP_REPLACE('aB1', '[A-Z]', '#', 1, 0, 'i')", "##1"),
    (EVERY_BY_DEFAULT + ("spark", "databricks", "redshift"), "REGEXP_REPLACE('x1y2z3', '[0-9]', '#', 3)", "x1y#z#"),
    (EVERY_BY_DEFAULT + ("spark", "databricks", "redshift"), "REGEXP_REPLACE('x1y2z3', '[0-9]', '#', 1)", "x#y#z#"),
    (("postgres",), "REGEXP_REPLACE('x1y2z3', '[0-9]', '#', 3)", "x1y#z3"),
    (("postgres",), "REGEXP_REPLACE('x1y2z3', '[0-9]', '#', 'g')", "x#y#z#"),
    (("postgres",), "REGEXP_REPLACE('aB1', '[A-Z]', '#', 'gi')", "##1"),
    (("redshift",), "REGEXP_REPLACE('aB1', '[A-Z]', '#', 1, 'i')", "##1"),
    # the n-th match, from a start position, a group of it
    (ORACLE_ORDER + MYSQL_ORDER + ("redshift",), "REGEXP_SUBSTR('ab12cd34', '[a-z][0-9]', 1, 2)", "d3"),
    (ORACLE_ORDER + MYSQL_ORDER + ("redshift",), "REGEXP_SUBSTR('ab12cd34', '[a-z][0-9]', 4)", "d3"),
    (ORACLE_ORDER + MYSQL_ORDER, "REGEXP_SUBSTR('AB12', '[a-z][0-9]', 1, 1, 'i')", "B1"),
    (ORACLE_ORDER + MYSQL_ORDER, "REGEXP_SUBSTR('ab12cd34', '[a-z][0-9]', 1, 1, 'c')", "b1"),
    (ORACLE_ORDER, "REGEXP_SUBSTR('ab12cd34', '([a-z])([0-9])', 1, 2, 'c', 2)", "3"),
    (("oracle",), "REGEXP_SUBSTR('ab12cd34', '([a-z])([0-9])', 1, 1, NULL, 2)", "1"),
    (("snowflake",), "REGEXP_SUBSTR('ab12cd34', '([a-z])([0-9])', 1, 2, 'e')", "d"),
    (("snowflake",), "REGEXP_SUBSTR('ab12cd34', '([a-z])([0-9])', 1, 1, 'e', 2)", "1"),
    # BigQuery's REGEXP_EXTRACT: the n-th match from a start position, or its one group; NULL for none
    (("bigquery",), "REGEXP_EXTRACT('ab12cd34', '[a-z][0-9]', 4)", "d3"),
    (("bigquery",), "REGEXP_EXTRACT('ab12cd34', '([a-z])[0-9]', 4)", "d"),
    (("bigquery",), "REGEXP_EXTRACT('ab12cd34', '[a-z][0-9]', 1, 2)", "d3"),
    (("bigquery",), "REGEXP_EXTRACT('ab12cd34', '([a-z])[0-9]', 2, 2)", "d"),
    (("bigquery",), "REGEXP_EXTRACT('ab12', '[a-z][0-9]', 3)", None),
    (("bigquery",), "REGEXP_EXTRACT('ab12', '[0-9]', 1, 3)", None),
    (("bigquery",), "REGEXP_EXTRACT(CAST(NULL AS STRING), '[0-9]', 2)", None),
    # the position of the n-th match, its start or the character after it
    (ORACLE_ORDER + MYSQL_ORDER + ("redshift", "bigquery"), "REGEXP_INSTR('ab12cd34', '[0-9]', 1, 3)", 7),
    (ORACLE_ORDER + MYSQL_ORDER + ("redshift", "bigquery"), "REGEXP_INSTR('ab12cd34', '[0-9]', 5)", 7),
    (ORACLE_ORDER + MYSQL_ORDER + ("redshift", "bigquery"), "REGEXP_INSTR('ab12cd34', '[0-9]', 1, 1, 1)", 4),
    (ORACLE_ORDER + MYSQL_ORDER + ("redshift", "bigquery"), "REGEXP_INSTR('ab12cd34', '[0-9]', 1, 1, 0)", 3),
    (ORACLE_ORDER + MYSQL_ORDER + ("redshift",), "REGEXP_INSTR('AB12', '[a-z]', 1, 2, 0, 'i')", 2),
    (ORACLE_ORDER, "REGEXP_INSTR('ab12cd34', '([a-z])([0-9])', 1, 2, 0, 'c', 2)", 7),
    # the count of matches from a start position
    (ORACLE_ORDER + ("redshift",), "REGEXP_COUNT('ab12cd34', '[0-9]', 4)", 3),
    (ORACLE_ORDER + ("redshift",), "REGEXP_COUNT('ab12cd34', '[A-Z]', 1, 'i')", 4),
]
CASES = [(source, text, want) for sources, text, want in ROWS for source in sources]


def call_name(text):
    return text.split("(", 1)[0]


@pytest.mark.parametrize("target", ENGINES)
@pytest.mark.parametrize("source, text, want", CASES, ids=[f"{s}:{t}" for s, t, _ in CASES])
def test_regexp_call_arguments(engine_servers, source, text, want, target):
    if source == target:
        pytest.skip("the call as written")
    r = q.transpile(f"SELECT {text} AS v", source, target)
    if not r["success"]:
        assert target != "postgres", r["error"]
        assert r["error"].startswith("Unsupported: ") and call_name(text) in r["error"], r["error"]
        return
    out = ";\n".join(r["transpiled_sql"])
    [(value,)] = engine_servers.get(target).database("regexp_arguments").run(out)
    got = int(value) if isinstance(want, int) and value is not None else value
    assert got == want, f"{source}: {text} -> {out}"
