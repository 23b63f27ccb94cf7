"""A number with a fraction stored in an integer column that a CREATE TABLE earlier in the text declares: the
column holds the whole number the source stores, on every engine. PostgreSQL rounds an exact number half away from
zero and a double half to even, MariaDB and DuckDB store as their casts do, SQLite keeps the fraction (so the
target rounds it first), T-SQL cuts it.

The values are generated as one table of forms (a fraction written, a quotient the source keeps the fraction of,
a double's quotient), each stored by every statement that stores one (INSERT's rows with and without a column
list, INSERT's query, UPDATE SET, the upsert's SET), with ties of both signs among them.

T-SQL runs on no engine here: its references are PostgreSQL statements written by hand from what T-SQL
documents (a decimal or a float stored in an integer column, or cast to one, is cut toward zero: TRUNC)."""
import pytest

import quorlane_core as q
from engines.rows import compare, format_rows

TARGETS = ("postgres", "mysql", "sqlite", "duckdb")
DIALECT = {"postgres": "postgresql"}
ENGINE = {"postgresql": "postgres", "mysql": "mysql", "duckdb": "duckdb"}
TABLE = "CREATE TABLE inv (id INT PRIMARY KEY, a INT, q SMALLINT, b BIGINT)"
# Quotients by 4 of 10, -10, 14 and 11 are 2.5, -2.5, 3.5 and 2.75.
ROWS = "INSERT INTO inv (id, a, q, b) VALUES (1, 10, 4, 10), (2, -10, 4, -10), (3, 14, 4, 14), (4, 11, 4, 11)"
AFTER = "SELECT id, a, q, b FROM inv ORDER BY id"
DOUBLE = {"postgresql": "DOUBLE PRECISION", "mysql": "DOUBLE", "duckdb": "DOUBLE", "tsql": "FLOAT"}

# (form, statement with {double} for the source's double type, T-SQL's reference in PostgreSQL)
FORMS = [
    ("update-exact-quotient", "UPDATE inv SET a = a / 4.0, b = -b / 4.0",
     "UPDATE inv SET a = TRUNC(a / 4.0), b = TRUNC(-b / 4.0)"),
    ("update-column-quotient", "UPDATE inv SET a = a / q, b = (b + 1) / q", "UPDATE inv SET a = a / q, b = (b + 1) / q"),
    ("update-double-quotient", "UPDATE inv SET a = CAST(a AS {double}) / 4, b = -CAST(b AS {double}) / q",
     "UPDATE inv SET a = TRUNC(CAST(a AS DOUBLE PRECISION) / 4), b = TRUNC(-CAST(b AS DOUBLE PRECISION) / q)"),
    ("update-fraction-arithmetic", "UPDATE inv SET a = 2.5 * id - 5, q = id * 1.5",
     "UPDATE inv SET a = TRUNC(2.5 * id - 5), q = TRUNC(id * 1.5)"),
    ("insert-rows", "INSERT INTO inv (id, a, q, b) VALUES (5, 2.5, 3.5, -2.5), (6, -3.5, 0.5, 2.7), (7, 9.5, -0.5, -9.49)",
     "INSERT INTO inv (id, a, q, b) VALUES (5, 2, 3, -2), (6, -3, 0, 2), (7, 9, 0, -9)"),
    ("insert-bare-row", "INSERT INTO inv VALUES (8, 1.5, -1.5, 4.5)", "INSERT INTO inv VALUES (8, 1, -1, 4)"),
    ("insert-query", "INSERT INTO inv (id, a, b) SELECT id + 10, a / 4.0, -b / 4.0 FROM inv",
     "INSERT INTO inv (id, a, b) SELECT id + 10, TRUNC(a / 4.0), TRUNC(-b / 4.0) FROM inv"),
    ("insert-query-double", "INSERT INTO inv (id, a) SELECT id + 10, CAST(a AS {double}) / q FROM inv",
     "INSERT INTO inv (id, a) SELECT id + 10, TRUNC(CAST(a AS DOUBLE PRECISION) / q) FROM inv"),
    # A distinct union reads its rows before they are stored: its duplicate goes, then each is made whole.
    ("insert-distinct-union", "INSERT INTO inv (id, a, b) SELECT 5, 2.5, -2.5 UNION SELECT 5, 2.5, -2.5 "
     "UNION SELECT 6, -6.5, 3.5 UNION SELECT 7, 1, CAST(2 AS {double}) / 4",
     "INSERT INTO inv (id, a, b) VALUES (5, 2, -2), (6, -6, 3), (7, 1, 0)"),
]
# A WITH query's column read by a change, from the sources that take WITH before UPDATE or INSERT.
WITH_FORMS = [
    ("update-with", "WITH w AS (SELECT 2.5 AS v, -3.5 AS n) UPDATE inv SET a = (SELECT v FROM w), q = (SELECT n FROM w)",
     "UPDATE inv SET a = 2, q = -3"),
    # DuckDB's DO UPDATE SET takes no query: refused by name there.
    ("upsert-with", "WITH w AS (SELECT 1 AS k, 4.5 AS v) INSERT INTO inv (id, a) SELECT k, 0 FROM w "
     "ON CONFLICT (id) DO UPDATE SET a = (SELECT v FROM w)", None),
]
_CONFLICT = "INSERT INTO inv (id, a) VALUES (1, 0), (3, 0) ON CONFLICT (id) DO UPDATE SET q = -inv.b / 4.0, b = inv.b / 4.0"
# The upsert's SET divides the row's columns by the row in the way as the source does, before it is stored.
_CONFLICT_COLUMNS = ("INSERT INTO inv (id, a, q) VALUES (1, 0, 4), (2, 0, 4), (4, 0, 8) ON CONFLICT (id) DO UPDATE "
                     "SET a = inv.b / excluded.q, q = inv.a / excluded.q")
UPSERTS = [
    ("postgresql", _CONFLICT),
    ("duckdb", _CONFLICT),
    ("mysql", "INSERT INTO inv (id, a) VALUES (3, 0) ON DUPLICATE KEY UPDATE q = -b / 4.0, b = b / 4.0"),
    ("postgresql", _CONFLICT_COLUMNS),
    ("duckdb", _CONFLICT_COLUMNS),
    ("mysql", "INSERT INTO inv (id, a, q) VALUES (2, 0, 4) ON DUPLICATE KEY UPDATE a = b / VALUES(q), q = b / 8"),
]

# A MERGE's actions store as UPDATE SET and INSERT's rows do; MariaDB and SQLite have no MERGE and refuse it.
_MERGE = ("MERGE INTO inv AS t USING (SELECT 1 AS id UNION ALL SELECT 2 UNION ALL SELECT 9) AS s ON t.id = s.id "
          "WHEN MATCHED THEN UPDATE SET a = t.a / 4.0, b = -t.b / 4.0 "
          "WHEN NOT MATCHED THEN INSERT (id, a, q) VALUES (s.id, 2.5, -0.5)")
MERGES = [
    ("postgresql", _MERGE, None),
    ("duckdb", _MERGE, None),
    ("tsql", _MERGE + ";",
     "MERGE INTO inv AS t USING (SELECT 1 AS id UNION ALL SELECT 2 UNION ALL SELECT 9) AS s ON t.id = s.id "
     "WHEN MATCHED THEN UPDATE SET a = TRUNC(t.a / 4.0), b = TRUNC(-t.b / 4.0) "
     "WHEN NOT MATCHED THEN INSERT (id, a, q) VALUES (s.id, 2, 0)"),
]


def _cases():
    for form, statement, reference in FORMS:
        for source in ("postgresql", "mysql", "duckdb", "tsql"):
            text = statement.format(double=DOUBLE[source])
            for target in TARGETS:
                if DIALECT.get(target, target) != source:
                    yield pytest.param(source, text, reference, target, False, id=f"{form}:{source}->{target}")
    for form, statement, reference in WITH_FORMS:
        for source in ("postgresql", "duckdb", "tsql") if reference else ("postgresql",):
            for target in TARGETS:
                if DIALECT.get(target, target) != source:
                    yield pytest.param(source, statement, reference, target, True, id=f"{form}:{source}->{target}")
    for n, (source, text) in enumerate(UPSERTS):
        for target in TARGETS:
            if DIALECT.get(target, target) != source:
                yield pytest.param(source, text, None, target, True, id=f"upsert-{n}:{source}->{target}")
    for source, text, reference in MERGES:
        for target in TARGETS:
            if DIALECT.get(target, target) != source:
                yield pytest.param(source, text, reference, target, True, id=f"merge:{source}->{target}")


def _after(scratch_engine, engine_name, create, statement):
    engine = scratch_engine(engine_name, "fractions")
    engine.script(create)
    engine.script(ROWS)
    engine.script(statement)
    return engine.run(AFTER)


@pytest.mark.parametrize("source,statement,reference,target,may_refuse", list(_cases()))
def test_a_fraction_stored_in_an_integer_column_is_the_sources_whole_number(
        scratch_engine, source, statement, reference, target, may_refuse):
    result = q.transpile(f"{TABLE}; {statement}", source, DIALECT.get(target, target))
    if not result["success"]:
        # An upsert or a MERGE the target cannot write is refused by its name, never written wrong.
        assert may_refuse and "is not supported" in result["error"], result
        return
    *create, written = result["transpiled_sql"]
    if source in ENGINE:
        expected = _after(scratch_engine, ENGINE[source], TABLE, statement)
    else:
        expected = _after(scratch_engine, "postgres", TABLE, reference)
    after = _after(scratch_engine, target, ";\n".join(create), written)
    diff = compare(expected, after, True)
    assert not diff, f"{written}\nleft:\n{format_rows(after)}\nexpected:\n{format_rows(expected)}\n{diff}"


def test_only_values_that_may_have_a_fraction_and_declared_integer_columns_change():
    # A whole value, a column of a table the text does not create and a column it declares as a decimal are
    # stored as written; a written fraction becomes the whole number itself.
    def last(text, source="postgresql", target="sqlite"):
        result = q.transpile(text, source, target)
        assert result["success"], result
        return result["transpiled_sql"][-1]

    assert last(f"{TABLE}; UPDATE inv SET a = a + 1, b = q * 2") == "UPDATE inv SET a = a + 1, b = q * 2"
    assert last("UPDATE inv SET a = a / 4.0") == "UPDATE inv SET a = a / 4.0"
    assert last("CREATE TABLE inv (a DECIMAL(5, 2)); UPDATE inv SET a = a / 4.0", "postgresql", "duckdb") == \
        "UPDATE inv SET a = a / 4.0"
    assert last("CREATE TABLE inv (a DECIMAL(5, 2)); UPDATE inv SET a = 1.25") == "UPDATE inv SET a = 1.25"
    assert last(f"{TABLE}; INSERT INTO inv (id, a, q) VALUES (1, -2.5, NULL)") == \
        "INSERT INTO inv (id, a, q) VALUES (1, -3, NULL)"
    assert last(f"{TABLE}; INSERT INTO inv (id, a) VALUES (1, -2.5)", "duckdb", "postgres") == \
        "INSERT INTO inv (id, a) VALUES (1, -3)"
    assert last(f"{TABLE}; INSERT INTO inv (id, a) VALUES (1, 99.5)", "tsql", "postgres") == \
        "INSERT INTO inv (id, a) VALUES (1, 99)"


# Values whose fraction only their type shows: columns of DOUBLE and DECIMAL types, a scalar subquery, calls and
# CASE over them, UNION ALL branches, casts to a floating type, and a DECIMAL column of fewer digits after the
# point (SQLite's DECIMAL keeps them all). References by hand, in PostgreSQL, for the dialects no engine runs:
# T-SQL cuts toward zero (TRUNC) and rounds a decimal to a smaller scale; Snowflake rounds a FLOAT half away
# from zero (ROUND of its NUMERIC).
TYPED = ("CREATE TABLE inv (id INT PRIMARY KEY, a INT, q SMALLINT, b BIGINT, c DECIMAL(6, 1)); "
         "CREATE TABLE src (id INT, d DECIMAL(6, 2), x {double})")
TYPED_ROWS = ("INSERT INTO inv (id, a, q, b) VALUES (1, 10, 4, 10), (2, -10, 4, -10), (3, 14, 4, 14), (4, 11, 4, 11);\n"
              "INSERT INTO src (id, d, x) VALUES (1, 2.50, 0.5), (2, -2.50, 1.5), (3, 1.25, 2.5), (4, 0.75, -2.5)")
DOUBLE["snowflake"] = "FLOAT"
# (form, statement, the sources it is written for, {dialect: reference})
TYPED_FORMS = [
    ("insert-product", "INSERT INTO inv (id, a, b) SELECT id + 10, d * 3, d * id FROM src",
     ("postgresql", "mysql", "duckdb", "tsql"),
     {"tsql": "INSERT INTO inv (id, a, b) SELECT id + 10, TRUNC(d * 3), TRUNC(d * id) FROM src"}),
    ("update-scalar-subquery",
     "UPDATE inv SET a = (SELECT d FROM src WHERE src.id = inv.id), b = id * (SELECT d FROM src WHERE src.id = inv.id)",
     ("postgresql", "mysql", "duckdb", "tsql"),
     {"tsql": "UPDATE inv SET a = TRUNC((SELECT d FROM src WHERE src.id = inv.id)), "
              "b = TRUNC(id * (SELECT d FROM src WHERE src.id = inv.id))"}),
    ("update-average", "UPDATE inv SET a = (SELECT AVG(d) FROM src WHERE src.id <= inv.id), q = (SELECT AVG(x) FROM src)",
     ("postgresql", "mysql", "duckdb", "tsql"),
     {"tsql": "UPDATE inv SET a = TRUNC((SELECT AVG(d) FROM src WHERE src.id <= inv.id)), q = 0"}),
    ("insert-double-column", "INSERT INTO inv (id, a, b) SELECT id + 10, x, -x FROM src",
     ("postgresql", "mysql", "duckdb", "tsql", "snowflake"),
     {"tsql": "INSERT INTO inv (id, a, b) SELECT id + 10, TRUNC(x), TRUNC(-x) FROM src",
      "snowflake": "INSERT INTO inv (id, a, b) SELECT id + 10, ROUND(x::numeric), ROUND(-x::numeric) FROM src"}),
    ("insert-calls",
     "INSERT INTO inv (id, a, q, b) SELECT id + 10, ROUND(d, 1), ABS(d), CASE WHEN id > 2 THEN d ELSE 0.5 END FROM src",
     ("postgresql", "mysql", "duckdb", "tsql"),
     {"tsql": "INSERT INTO inv (id, a, q, b) SELECT id + 10, TRUNC(ROUND(d, 1)), TRUNC(ABS(d)), "
              "TRUNC(CASE WHEN id > 2 THEN d ELSE 0.5 END) FROM src"}),
    ("update-coalesce-greatest", "UPDATE inv SET a = COALESCE(NULL, a / 4.0), q = GREATEST(id * 0.5, 1.5)",
     ("postgresql", "mysql", "duckdb"), {}),
    ("insert-union-all",
     "INSERT INTO inv (id, a, q) SELECT 11, 2.5, -6.5 UNION ALL SELECT 12, 9 / 4, 0.5 "
     "UNION ALL SELECT id + 20, d, x FROM src",
     ("postgresql", "mysql", "duckdb", "tsql"),
     {"tsql": "INSERT INTO inv (id, a, q) SELECT 11, 2, -6 UNION ALL SELECT 12, 2, 0 "
              "UNION ALL SELECT id + 20, TRUNC(d), TRUNC(x) FROM src"}),
    # MariaDB reads a WITH only at the head of INSERT's query.
    ("insert-with", "WITH w AS (SELECT 1 AS k, 2.5 AS v UNION ALL SELECT 2, -2.5) INSERT INTO inv (id, a) SELECT k + 40, v FROM w",
     ("postgresql", "duckdb", "tsql"),
     {"tsql": "WITH w AS (SELECT 1 AS k, 2.5 AS v UNION ALL SELECT 2, -2.5) "
              "INSERT INTO inv (id, a) SELECT k + 40, TRUNC(v) FROM w"}),
    ("insert-cast-float", "INSERT INTO inv (id, a, b) SELECT id + 10, CAST(d AS REAL), CAST(x + 2 AS REAL) FROM src",
     ("postgresql", "duckdb"), {}),
    ("decimal-scale", "UPDATE inv SET c = a / 3.0; INSERT INTO inv (id, c) SELECT id + 10, d FROM src",
     ("postgresql", "mysql", "duckdb", "tsql"), {}),
    # A whole number in a DECIMAL column is SQLite's integer, whose quotient it cuts.
    ("decimal-quotient", "INSERT INTO inv (id, c) SELECT id + 10, d * 4 FROM src; UPDATE inv SET c = c / 3 WHERE id > 10; "
                         "INSERT INTO inv (id, c) SELECT 30, SUM(d * 4) / COUNT(d) - 1 FROM src",
     ("postgresql", "mysql", "duckdb", "tsql"), {}),
    ("decimal-cast-quotient", "UPDATE inv SET c = a::numeric / 4", ("postgresql",), {}),
]
TYPED_UPSERTS = [
    ("postgresql", "INSERT INTO inv (id, a) VALUES (1, NULL), (2, NULL) "
                   "ON CONFLICT (id) DO UPDATE SET a = COALESCE(excluded.a, inv.a * 0.25)"),
    ("duckdb", "INSERT INTO inv (id, a) VALUES (1, NULL) ON CONFLICT (id) DO UPDATE SET a = COALESCE(excluded.a, inv.a * 0.25)"),
    ("mysql", "INSERT INTO inv (id, a) VALUES (2, NULL) ON DUPLICATE KEY UPDATE a = IFNULL(VALUES(a), a * 0.25)"),
]


def _typed_cases():
    for form, statement, sources, references in TYPED_FORMS:
        for source in sources:
            for target in TARGETS:
                if DIALECT.get(target, target) != source:
                    yield pytest.param(source, statement, references.get(source), target, id=f"{form}:{source}->{target}")
    for n, (source, statement) in enumerate(TYPED_UPSERTS):
        for target in TARGETS:
            if DIALECT.get(target, target) != source:
                yield pytest.param(source, statement, None, target, id=f"typed-upsert-{n}:{source}->{target}")


def _typed_after(scratch_engine, engine_name, create, statements):
    engine = scratch_engine(engine_name, "typed_fractions")
    engine.script(create)
    engine.script(TYPED_ROWS)
    engine.script(statements)
    return engine.run("SELECT id, a, q, b, c FROM inv ORDER BY id")


@pytest.mark.parametrize("source,statement,reference,target", list(_typed_cases()))
def test_a_value_whose_type_has_a_fraction_is_stored_as_the_source_stores_it(
        scratch_engine, source, statement, reference, target):
    create = TYPED.format(double=DOUBLE[source])
    result = q.transpile(f"{create}; {statement}", source, DIALECT.get(target, target))
    if not result["success"]:
        assert "is not supported" in result["error"] and "DUPLICATE" in statement.upper(), result
        return
    written = result["transpiled_sql"]
    if source in ENGINE:
        expected = _typed_after(scratch_engine, ENGINE[source], create, statement)
    elif reference:
        expected = _typed_after(scratch_engine, "postgres", TYPED.format(double="DOUBLE PRECISION"), reference)
    else:
        # T-SQL's quotient of a decimal keeps the fraction, and its store of one into a smaller scale rounds,
        # as PostgreSQL's do.
        expected = _typed_after(scratch_engine, "postgres", TYPED.format(double="DOUBLE PRECISION"), statement)
    after = _typed_after(scratch_engine, target, ";\n".join(written[:2]), ";\n".join(written[2:]))
    diff = compare(expected, after, True)
    assert not diff, f"{written[2:]}\nleft:\n{format_rows(after)}\nexpected:\n{format_rows(expected)}\n{diff}"


# A query that reads its rows as a whole (DISTINCT, GROUP BY its item, a limit, EXCEPT) stores the whole numbers of
# the rows it gives: made whole first, values that differ would be merged or removed. a / 8.0 is 1.25, -1.25, 1.75
# and 1.375, none of them a tie, so every engine's rounding gives the same whole numbers of them.
WHOLE_QUERIES = [
    ("distinct", "INSERT INTO r (v) SELECT DISTINCT a / 8.0 FROM inv"),
    ("group-by-item", "INSERT INTO r (v) SELECT a / 8.0 FROM inv GROUP BY 1"),
    ("distinct-limit", "INSERT INTO r (v) SELECT DISTINCT a / 8.0 FROM inv ORDER BY 1 DESC LIMIT 3"),
    ("except", "INSERT INTO r (v) SELECT a / 8.0 FROM inv EXCEPT SELECT 1"),
    ("union-of-distinct", "INSERT INTO r (v) SELECT DISTINCT a / 8.0 FROM inv UNION ALL SELECT 2.5"),
    ("with-distinct", "INSERT INTO r (v) WITH w AS (SELECT a / 8.0 AS f FROM inv) SELECT DISTINCT f FROM w"),
    # The values a FROM item gives, wherever a query stands there.
    ("derived", "INSERT INTO r (v) SELECT f FROM (SELECT a / 8.0 AS f FROM inv) s"),
    ("derived-distinct", "INSERT INTO r (v) SELECT s.f FROM (SELECT DISTINCT a / 8.0 AS f FROM inv) s"),
    ("derived-grouped", "INSERT INTO r (v) SELECT s.f FROM (SELECT AVG(a / 8.0) AS f FROM inv GROUP BY id % 2) s"),
    ("derived-union", "INSERT INTO r (v) SELECT u.f FROM (SELECT a / 8.0 AS f FROM inv UNION SELECT 2.5) u"),
    ("joined-derived",
     "INSERT INTO r (v) SELECT s.f FROM inv JOIN (SELECT id, a / 4.0 AS f FROM inv GROUP BY id, a) s ON s.id = inv.id"),
    ("nested-derived", "INSERT INTO r (v) SELECT f FROM (SELECT f FROM (SELECT DISTINCT a / 4.0 AS f FROM inv) s) t"),
]


@pytest.mark.parametrize("source,statement,target", [
    pytest.param(s, sql, t, id=f"{form}:{s}->{t}")
    for form, sql in WHOLE_QUERIES for s in ("postgresql", "mysql", "duckdb") for t in TARGETS
    if DIALECT.get(t, t) != s])
def test_a_query_reading_its_rows_whole_stores_the_whole_numbers_of_its_rows(scratch_engine, source, statement, target):
    create = f"{TABLE}; CREATE TABLE r (v INT)"
    result = q.transpile(f"{create}; {statement}", source, DIALECT.get(target, target))
    assert result["success"], result
    *made, written = result["transpiled_sql"]

    def after(name, tables, text):
        engine = scratch_engine(name, "whole_queries")
        engine.script(tables)
        engine.script(ROWS)
        engine.script(text)
        return engine.run("SELECT v FROM r ORDER BY v")

    expected = after(ENGINE[source], create, statement)
    rows = after(target, ";\n".join(made), written)
    diff = compare(expected, rows, True)
    assert not diff, f"{written}\nleft:\n{format_rows(rows)}\nexpected:\n{format_rows(expected)}\n{diff}"


# SQLite keeps a fraction in an INTEGER column, which no other engine can: where the text shows one reaches such
# a column the translation is refused by name; a whole value is written.
@pytest.mark.parametrize("statement,refused", [
    ("INSERT INTO t VALUES (1, 2.5)", True),
    ("INSERT INTO t (id, qty) SELECT 2, AVG(id) FROM t", True),
    ("UPDATE t SET qty = qty / 4.0", True),
    ("UPDATE t SET qty = CAST(qty AS REAL) * id", True),
    ("INSERT INTO t VALUES (1, 2) ON CONFLICT (id) DO UPDATE SET qty = excluded.qty * 0.5", True),
    ("INSERT INTO t VALUES (1, 2), (2, 9 / 4)", False),
    ("UPDATE t SET qty = qty / 4 + LENGTH('ab')", False),
    ("UPDATE t SET note = 2.5", False),
])
@pytest.mark.parametrize("target", ["postgres", "mysql", "duckdb"])
def test_a_fraction_sqlite_keeps_in_an_integer_column_is_refused(statement, refused, target):
    result = q.transpile(f"CREATE TABLE t (id INT PRIMARY KEY, qty INTEGER, note REAL); {statement}", "sqlite", target)
    if refused:
        assert not result["success"] and "integer column qty" in result["error"], result
    else:
        assert result["success"], result


# An upsert reading the inserted value of an integer column given a fraction: PostgreSQL's excluded and MySQL's
# VALUES() hold it made whole, DuckDB's excluded as given (the engine runs). Into DuckDB the given value is made
# whole first; from DuckDB, where a target cannot read the value as given, the upsert is refused by name.
GIVEN_UPSERTS = [
    ("postgresql", "INSERT INTO inv (id, a) VALUES (1, 1.5), (7, 2.5) ON CONFLICT (id) DO UPDATE SET a = excluded.a * 10"),
    ("postgresql", "INSERT INTO inv (id, a) SELECT id, a / 4.0 FROM inv WHERE id < 3 "
                   "ON CONFLICT (id) DO UPDATE SET q = excluded.a + 1"),
    ("mysql", "INSERT INTO inv (id, a) VALUES (2, -2.5) ON DUPLICATE KEY UPDATE a = VALUES(a) * 10"),
    ("duckdb", "INSERT INTO inv (id, a) VALUES (1, 1.5) ON CONFLICT (id) DO UPDATE SET a = excluded.a * 10"),
    ("duckdb", "INSERT INTO inv (id, a) SELECT id, a / 4 FROM inv WHERE id = 2 "
               "ON CONFLICT (id) DO UPDATE SET q = excluded.a * 2"),
    # A value given whole is read alike everywhere.
    ("duckdb", "INSERT INTO inv (id, a) VALUES (1, 3) ON CONFLICT (id) DO UPDATE SET q = excluded.a * 10"),
]


@pytest.mark.parametrize("source,statement,target", [
    pytest.param(s, sql, t, id=f"given-{n}:{s}->{t}")
    for n, (s, sql) in enumerate(GIVEN_UPSERTS) for t in TARGETS if DIALECT.get(t, t) != s])
def test_an_upsert_reads_the_inserted_value_as_the_source_does(scratch_engine, source, statement, target):
    result = q.transpile(f"{TABLE}; {statement}", source, DIALECT.get(target, target))
    if not result["success"]:
        assert source == "duckdb" and "value given for a before its cast" in result["error"], result
        # Only a value given with a fraction is refused.
        assert "1.5" in statement or "/ 4" in statement, result
        return
    *create, written = result["transpiled_sql"]
    expected = _after(scratch_engine, ENGINE[source], TABLE, statement)
    after = _after(scratch_engine, target, ";\n".join(create), written)
    diff = compare(expected, after, True)
    assert not diff, f"{written}\nleft:\n{format_rows(after)}\nexpected:\n{format_rows(expected)}\n{diff}"
