"""A cast to an integer type of a value that has a fraction by what computes it (an AVG, a quotient the source
keeps the fraction of) takes the whole number the source's cast takes, ties of both signs included, whatever the
target reads the value as. Each source an engine runs is its own reference; BigQuery's rows are written by hand
from its documentation (`/` gives a FLOAT64, a cast of one to INT64 rounds half away from zero), T-SQL's likewise
(a quotient of a DECIMAL is a DECIMAL, whose cast cuts the fraction)."""
import pytest

import quorlane_core as q
from engines.rows import compare

ENGINES = ("postgres", "mysql", "sqlite", "duckdb")
SEED = ["CREATE TABLE m (g INT, a INT, b INT)",
        "INSERT INTO m VALUES (1, 5, 2), (1, 0, 2), (2, -5, 2), (2, 0, 2), (3, 7, 2), (3, 0, 2), (4, 1, 4), "
        "(4, 0, 4), (5, 6, 4), (5, 5, 4)"]
INTEGER = {"mysql": "SIGNED", "bigquery": "INT64"}
# (name, statement with {int} for the source's integer type, sources)
FORMS = [
    ("average", "SELECT g, CAST(AVG(a) AS {int}) FROM m GROUP BY g ORDER BY g",
     ("postgres", "mysql", "sqlite", "duckdb", "bigquery")),
    ("quotient", "SELECT g, a, CAST(a / b AS {int}) FROM m ORDER BY g, a",
     ("postgres", "mysql", "sqlite", "duckdb", "bigquery")),
    ("quotient-sum", "SELECT g, CAST(SUM(a) / 2 + 0 AS {int}) FROM m GROUP BY g ORDER BY g",
     ("mysql", "duckdb", "bigquery")),
    # A quotient of an exact number with a fraction: exact in PostgreSQL and MariaDB, a double in DuckDB (whose cast
    # of one breaks a tie to even) and SQLite (whose cast cuts the fraction).
    ("exact-quotient", "SELECT g, a, CAST(a / 2.0 AS {int}) FROM m ORDER BY g, a",
     ("postgres", "mysql", "sqlite", "duckdb", "tsql")),
    ("decimal-quotient", "SELECT g, a, CAST(CAST(a AS DECIMAL(9, 2)) / b AS {int}) FROM m ORDER BY g, a",
     ("postgres", "mysql", "duckdb")),
    ("exact-quotient-sum", "SELECT g, a, CAST(-a / 2.0 + b AS {int}) FROM m ORDER BY g, a",
     ("postgres", "mysql", "sqlite", "duckdb")),
]
# Rows written by hand. BigQuery: AVG and / are FLOAT64 here, rounded half away from zero by the cast.
BY_HAND = {
    ("bigquery", "average"): [(1, 3), (2, -3), (3, 4), (4, 1), (5, 6)],
    ("bigquery", "quotient"): [(1, 0, 0), (1, 5, 3), (2, -5, -3), (2, 0, 0), (3, 0, 0), (3, 7, 4), (4, 0, 0),
                                  (4, 1, 0), (5, 5, 1), (5, 6, 2)],
    ("bigquery", "quotient-sum"): [(1, 3), (2, -3), (3, 4), (4, 1), (5, 6)],
    # T-SQL: a / 2.0 is a DECIMAL, whose cast to INT cuts the fraction.
    ("tsql", "exact-quotient"): [(1, 0, 0), (1, 5, 2), (2, -5, -2), (2, 0, 0), (3, 0, 0), (3, 7, 3), (4, 0, 0),
                                    (4, 1, 0), (5, 5, 2), (5, 6, 3)],
}
CASES = [pytest.param(name, sql.format(int=INTEGER.get(source, "INT")), source, target,
                      id=f"{name}:{source}->{target}")
         for name, sql, sources in FORMS for source in sources for target in ENGINES if target != source]


@pytest.mark.parametrize("name,sql,source,target", CASES)
def test_cast_of_a_computed_fraction_is_the_sources_whole_number(scratch_engine, name, sql, source, target):
    result = q.transpile(f"{SEED[0]}; {sql}", source, target)
    assert result["success"], result
    if source in ENGINES:
        engine = scratch_engine(source, "computed")
        engine.script(";\n".join(SEED))
        expected = engine.run(sql)
    else:
        expected = BY_HAND[source, name]
    engine = scratch_engine(target, "computed")
    engine.script(";\n".join(SEED))
    got = engine.run(result["transpiled_sql"][-1])
    diff = compare(expected, got, True)
    assert not diff, f"{result['transpiled_sql'][-1]}\n{diff}"
