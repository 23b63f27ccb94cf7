"""A quotient keeps the source's type whatever its operands are: a column, a literal, arithmetic of integers, a sign,
a choice (CASE, COALESCE, NULLIF, GREATEST, LEAST), a cast to an integer, an aggregate, a length, a derived table's
column or a scalar subquery. Each shape runs on the source engine, is translated, and runs on each other engine; the
rows must agree (PostgreSQL's and SQLite's `/` truncates on integers, MariaDB's and DuckDB's keeps the fraction).

A CREATE TABLE in the same text shows the columns' types, so every pair is checked with it. Without it a column's
type is unknown: a source whose `/` is exact casts any dividend it cannot see to be a fraction, so those pairs are
checked too; a truncating source's column quotient waits on types the transpile call does not have.

No engine here runs T-SQL, BigQuery, ClickHouse or Spark: their references are written by hand from what each
documents for `/` and computed by the engine whose `/` is the same: T-SQL's of two integers truncates toward zero,
its SUM of INT is an INT (PostgreSQL's rows); BigQuery's `/` is a FLOAT64, ClickHouse's a Float64 and Spark's a
DOUBLE whatever the operands (DuckDB's rows of the same shape). Snowflake's quotient keeps a scale of its own (six
digits past the operands'), which no engine here computes alike, so it is not in the table."""
import pytest

import quorlane_core as q
from engines.rows import compare, format_rows

ENGINES = ("postgres", "mysql", "sqlite", "duckdb")
DIALECT = {"postgres": "postgresql"}
TRUNCATING = ("postgres", "sqlite")

CREATE = "CREATE TABLE n (id INT, a INT, b INT, s VARCHAR(10))"
ROWS = "INSERT INTO n (id, a, b, s) VALUES (1, 7, 2, 'abc'), (2, -7, 2, 'hello'), (3, 5, -3, NULL), (4, NULL, 4, 'xy')"

# (name, the expression or {engine: its spelling there, "": elsewhere}, whether it aggregates the rows)
SHAPES = [
    ("columns", "a / b", False),
    ("column-by-literal", "a / 2", False),
    ("literals", "7 / 2 + 0 * id", False),
    ("sum-of-columns", "(a + b) / 2", False),
    ("difference", "(a - b) / 4", False),
    ("product", "a * b / 3", False),
    ("remainder", {"bigquery": "MOD(a, 3) / 2", "": "(a % 3) / 2"}, False),
    ("negated-dividend", "-a / 2", False),
    ("negated-divisor", "a / -b", False),
    ("case", "CASE WHEN a > 0 THEN a ELSE b END / 2", False),
    ("coalesce", "COALESCE(a, 1) / 2", False),
    ("nullif-dividend", "NULLIF(a, 5) / 2", False),
    ("nullif-divisor", "a / NULLIF(b, 0)", False),
    ("least-over-nullif", {"sqlite": "MIN(a, b) / NULLIF(2, 0)", "": "LEAST(a, b) / NULLIF(2, 0)"}, False),
    ("greatest", {"sqlite": "MAX(a, b) / 3", "": "GREATEST(a, b) / 3"}, False),
    ("integer-cast", {"mysql": "CAST(a AS SIGNED) / 2", "": "CAST(a AS INTEGER) / 2"}, False),
    ("decimal-cast", "CAST(a AS DECIMAL(10, 2)) / 4", False),
    ("abs", "ABS(a) / 2", False),
    ("length", {"tsql": "LEN(s) / 2", "": "LENGTH(s) / 2"}, False),
    ("scalar-subquery", "(SELECT MAX(a) FROM n) / 2 + 0 * id", False),
    ("sum-by-count", "SUM(a) / COUNT(*)", True),
    ("max-and-min", "MAX(a) / MIN(b)", True),
    ("count", "COUNT(s) / 2", True),
]
DERIVED = ("derived-column", "SELECT x.id, x.v / 2 FROM (SELECT id, a + b AS v FROM n) AS x ORDER BY x.id")


def spelled(shape, engine):
    return shape.get(engine, shape[""]) if isinstance(shape, dict) else shape


def query(name, shape, aggregates, engine):
    if name == DERIVED[0]:
        return DERIVED[1]
    text = spelled(shape, engine)
    return f"SELECT {text} FROM n" if aggregates else f"SELECT id, {text} FROM n ORDER BY id"


ALL_SHAPES = SHAPES + [(DERIVED[0], DERIVED[1], False)]


@pytest.fixture(scope="module")
def loaded(engine_servers):
    """Each engine's database with the table loaded as the source engine holds it."""
    databases = {}
    for engine in ENGINES:
        db = engine_servers.get(engine).database("division_operands")
        db.reset()
        db.script(CREATE)
        db.script(ROWS)
        databases[engine] = db
    return databases


# A SQLite DECIMAL cast of a whole value stays whole (its affinity), so its quotient truncates there.
WHOLE_BY_AFFINITY = {"decimal-cast"}


def _pairs(declared):
    for name, shape, aggregates in ALL_SHAPES:
        for source in ENGINES:
            for target in ENGINES:
                if source == target:
                    continue
                marks = ()
                if not declared and source in TRUNCATING and target not in TRUNCATING and name in UNTYPED_COLUMNS:
                    marks = pytest.mark.xfail(strict=True, reason="waits on column types: without a schema a "
                                              "truncating source's column quotient keeps the target's /")
                if not declared and source == "sqlite" and name in WHOLE_BY_AFFINITY:
                    marks = pytest.mark.xfail(strict=True, reason="waits on column types: SQLite's DECIMAL keeps "
                                              "a whole column whole, which only the column's type shows")
                yield pytest.param(name, shape, aggregates, source, target, marks=marks,
                                   id=f"{name}:{source}->{target}")


# The shapes whose type only a column's declared type tells.
UNTYPED_COLUMNS = {"columns", "column-by-literal", "sum-of-columns", "difference", "product", "remainder",
                   "negated-dividend", "negated-divisor", "case", "coalesce", "nullif-dividend", "nullif-divisor",
                   "least-over-nullif", "greatest", "abs", "scalar-subquery", "sum-by-count", "max-and-min",
                   DERIVED[0]}


def _check(expected, sql, target, db):
    assert sql, "no statement"
    got = db.run(sql)
    diff = compare(expected, got, True)
    assert not diff, f"{sql}\ngiven:\n{format_rows(got)}\nexpected:\n{format_rows(expected)}\n{diff}"


@pytest.mark.parametrize("name, shape, aggregates, source, target", list(_pairs(declared=True)))
def test_a_quotient_of_declared_columns_keeps_the_sources_type(loaded, scratch_engine, name, shape, aggregates,
                                                               source, target):
    statement = query(name, shape, aggregates, source)
    expected = loaded[source].run(statement)
    result = q.transpile(f"{CREATE}; {statement}", DIALECT.get(source, source), DIALECT.get(target, target))
    assert result["success"], result
    *create, written = result["transpiled_sql"]
    db = scratch_engine(target, "division_declared")
    db.script(";\n".join(create))
    db.script(ROWS)
    _check(expected, written, target, db)


@pytest.mark.parametrize("name, shape, aggregates, source, target", list(_pairs(declared=False)))
def test_a_quotient_of_undeclared_columns_keeps_the_sources_type(loaded, name, shape, aggregates, source, target):
    statement = query(name, shape, aggregates, source)
    expected = loaded[source].run(statement)
    result = q.transpile(statement, DIALECT.get(source, source), DIALECT.get(target, target))
    assert result["success"], result
    _check(expected, result["transpiled_sql"][0], target, loaded[target])


# The sources no engine here runs, and the engine whose `/` is theirs.
HAND_SOURCES = {"tsql": "postgres", "bigquery": "duckdb", "clickhouse": "duckdb", "spark": "duckdb"}


# BigQuery's and ClickHouse's GREATEST and LEAST are NULL where an argument is; DuckDB's pass over a NULL.
NULL_EXTREMES = ("bigquery", "clickhouse")
HAND_SPELLING = {
    ("least-over-nullif", s): "CASE WHEN a IS NULL OR b IS NULL THEN NULL ELSE LEAST(a, b) END / NULLIF(2, 0)"
    for s in NULL_EXTREMES} | {
    ("greatest", s): "CASE WHEN a IS NULL OR b IS NULL THEN NULL ELSE GREATEST(a, b) END / 3" for s in NULL_EXTREMES}


def _hand_pairs():
    for name, shape, aggregates in ALL_SHAPES:
        for source, reference in HAND_SOURCES.items():
            for target in ENGINES:
                marks = ()
                if reference in TRUNCATING and target not in TRUNCATING and name in UNTYPED_COLUMNS:
                    marks = pytest.mark.xfail(strict=True, reason="waits on column types: without a schema a "
                                              "truncating source's column quotient keeps the target's /")
                yield pytest.param(name, shape, aggregates, source, reference, target, marks=marks,
                                   id=f"{name}:{source}->{target}")


@pytest.mark.parametrize("name, shape, aggregates, source, reference, target", list(_hand_pairs()))
def test_a_quotient_from_a_source_no_engine_runs_keeps_its_type(loaded, name, shape, aggregates, source, reference,
                                                                target):
    expected = loaded[reference].run(query(name, HAND_SPELLING.get((name, source), shape), aggregates, reference))
    result = q.transpile(query(name, shape, aggregates, source), source, DIALECT.get(target, target))
    assert result["success"], result
    _check(expected, result["transpiled_sql"][0], target, loaded[target])
