"""SQLite's parser holds a small stack: a nest it cannot hold is refused as a "parser stack overflow" before it
runs. A translation into SQLite is refused by name where its text would overflow that stack, and is read and
gives the source's rows wherever it is given as a success: for each form a nest may take in the text we write
(parentheses, calls, CASE, subqueries, the pick of one row a GREATEST passing over NULLs becomes), at depths
on both sides of where SQLite stops."""
import pytest

import quorlane_core as q
from engines.base import EngineError

ROWS = [(1, -7, 5, 2), (2, 5, None, 1), (3, None, None, None), (4, 0, 0, 9), (5, 3, 2, None)]
TABLE = "CREATE TABLE t (id INT NOT NULL PRIMARY KEY, a BIGINT, b BIGINT, c BIGINT)"

# One level of each nest, PostgreSQL's text; {} is the level below.
LEVELS = {
    "parenthesis": "({})",
    "minus-one": "({} - 1)",
    "one-minus": "(1 - {})",
    "product": "(a * 2 + b * {})",
    "negated": "-({})",
    "abs": "ABS({})",
    "coalesce-first": "COALESCE({}, b)",
    "coalesce-last": "COALESCE(a, b, c, {})",
    "nullif": "NULLIF({}, 5)",
    "cast": "CAST({} AS BIGINT)",
    "case-then": "CASE WHEN b > 1 THEN {} ELSE b END",
    "case-when": "CASE WHEN {} > 1 THEN a END",
    "case-simple": "CASE a WHEN 1 THEN 2 WHEN {} THEN 3 END",
    "case-and": "CASE WHEN a > 1 AND b < 9 AND {} > 0 THEN a ELSE c END",
    "case-between": "CASE WHEN b BETWEEN 1 AND {} THEN a ELSE b END",
    "case-or": "CASE WHEN a IS NULL OR {} > 2 OR b IN (1, 2, 3) THEN c END",
    "scalar-subquery": "(SELECT {})",
    "subquery-where": "(SELECT {} WHERE a IS NOT NULL)",
    "counted": "(SELECT COUNT(*) FROM t AS u WHERE u.b = {})",
    "derived": "(SELECT MAX(x) FROM (SELECT {} AS x) AS d)",
    # A GREATEST passing over NULLs, into SQLite: a pick of one row where the argument is long.
    "greatest-first": "GREATEST({} + 1, b)",
    "greatest-last": "GREATEST(b, c, {} + 1)",
    "least-case": "LEAST(CASE WHEN b > 0 THEN {} END, c + 1)",
}
# The placings of the nest in a query.
QUERIES = {
    "select": "SELECT id, {e} AS x FROM t",
    "where": "SELECT id FROM t WHERE {e} > 0",
}
# Spanning the depths where SQLite stops, the most demanding of these forms near ten levels.
DEPTHS = [3, 6, 9, 12, 16, 20, 28, 40, 64, 100]
# Every form this deep is read: a refusal there is no longer for SQLite's stack.
ALWAYS_READ = 6


@pytest.fixture(scope="module")
def databases(engine_servers):
    return engine_servers.seeded(("postgres", "sqlite"), "sqlite_parser_depth", TABLE, "INSERT INTO t VALUES " + ", ".join(
        "(" + ", ".join("NULL" if v is None else str(v) for v in r) + ")" for r in ROWS))


def nest(level, depth):
    e = "a"
    for _ in range(depth):
        e = level.format(e)
    return e


def rows(got):
    return sorted((tuple(None if v is None else float(v) for v in r) for r in got), key=repr)


# The first of DEPTHS at which SQLite's parser can no longer hold each nest, in either placing (measured on
# SQLite 3.40): from there the translation is refused by name.
SQLITE_STOPS = {
    "parenthesis": 100, "minus-one": 100, "one-minus": 40, "product": 20, "negated": 64, "abs": 40,
    "coalesce-first": 40, "coalesce-last": 20, "nullif": 40, "cast": 64, "case-then": 20, "case-when": 40,
    "case-simple": 28, "case-and": 20, "case-between": 16, "case-or": 20, "scalar-subquery": 20,
    "subquery-where": 20, "counted": 12, "derived": 9, "greatest-first": 20, "greatest-last": 16, "least-case": 9,
}


def depth_params():
    for level in LEVELS:
        for query in QUERIES:
            for depth in DEPTHS:
                yield pytest.param(level, query, depth, id=f"{level}-{query}-{depth}")


@pytest.mark.parametrize("level, query, depth", depth_params())
def test_a_nest_sqlite_cannot_parse_is_refused_by_name(databases, level, query, depth):
    sql = QUERIES[query].format(e=nest(LEVELS[level], depth))
    r = q.transpile(sql, "postgres", "sqlite")
    assert r["success"] or depth > ALWAYS_READ, r["error"]
    assert not r["success"] or depth < SQLITE_STOPS[level], r["transpiled_sql"]
    if not r["success"]:
        assert "nested" in r["error"] and "parser" in r["error"], r["error"]
        return
    out = r["transpiled_sql"][0]
    try:
        want = rows(databases["postgres"].run(sql))
    except EngineError as e:  # deep enough for PostgreSQL's own limits: SQLite need only read it
        want = None
        assert "stack" in e.message or "out of range" in e.message, e.message
    got = databases["sqlite"].run(out)
    if want is not None:
        assert rows(got) == want, out



# The measure of a text's stack may count an entry or two more than SQLite's parser holds, never fewer: a nest
# may be refused one level before SQLite stops, never later.
EARLY_LEVELS = 1


def walk_to_where_sqlite_stops(sqlite, text, source, depths, explain=False, named=False, read=None):
    """Runs each depth's text on SQLite and translates it from `source`, until SQLite overflows: that depth must be
    refused, and the first refusal may come at most EARLY_LEVELS before it; `named`: a refusal names the nesting;
    `read(depth, sql, translation, rows)` checks a translation at a depth SQLite reads. Whether SQLite stopped."""
    refused_at = None
    for depth in depths:
        sql = text(depth)
        try:
            got = sqlite.run(("EXPLAIN " if explain else "") + sql)
            reads = True
        except EngineError as e:
            assert "parser stack overflow" in e.message, e.message
            reads = False
        r = q.transpile(sql, source, "sqlite")
        if not reads:
            assert not r["success"], (depth, r["transpiled_sql"])
            assert refused_at is None or depth - refused_at <= EARLY_LEVELS, (refused_at, depth)
            return True
        if r["success"]:
            if read:
                read(depth, sql, r, got)
        elif refused_at is None:
            if named:
                assert "nested" in r["error"] and "parser" in r["error"], r["error"]
            refused_at = depth
    return False


@pytest.mark.parametrize("level, query", [
    pytest.param(level, query, id=f"{level}-{query}") for level in LEVELS for query in QUERIES])
def test_a_nest_written_as_is_is_refused_about_where_sqlite_stops(databases, level, query):
    # Where the translation is the source text itself, SQLite's verdict on that text is the reference at every
    # depth.
    shallow = QUERIES[query].format(e=nest(LEVELS[level], 3))
    r = q.transpile(shallow, "postgres", "sqlite")
    if not r["success"] or r["transpiled_sql"] != [shallow]:
        pytest.skip("this form is rewritten for SQLite")
    walk_to_where_sqlite_stops(databases["sqlite"], lambda depth: QUERIES[query].format(e=nest(LEVELS[level], depth)),
                               "postgres", range(1, 41))


# Whole queries and conditions nested in one another, as reports and filters nest them; {} is the level below,
# the last item its innermost text.
QUERY_LEVELS = {
    "derived": ("SELECT d.id, d.a + 1 AS a, d.b FROM ({}) AS d WHERE d.b > 0", "SELECT id, a, b FROM t"),
    "derived-joined": ("SELECT d.id, d.a, d.b FROM ({}) AS d LEFT JOIN t AS u ON u.id = d.id AND u.c IS NOT NULL",
                       "SELECT id, a, b FROM t"),
    "derived-grouped": ("SELECT d.id, MAX(d.a) AS a, MIN(d.b) AS b FROM ({}) AS d GROUP BY d.id HAVING COUNT(*) > 0",
                        "SELECT id, a, b FROM t"),
    "in-bracketed": ("SELECT id, a, b FROM t WHERE b IS NOT NULL AND ((a > -9 OR b < 3) AND id IN (SELECT q.id FROM ({}) AS q))",
                     "SELECT id, a, b FROM t"),
    "in-where": ("SELECT o.id FROM t AS o WHERE o.id IN (SELECT p.id FROM t AS p WHERE p.b >= 0 AND p.id IN ({}))",
                 "SELECT id FROM t"),
    "exists": ("SELECT id, a, b FROM t AS o WHERE EXISTS (SELECT 1 FROM t AS p WHERE p.id = o.id AND NOT EXISTS ({}))",
               "SELECT 1 FROM t AS z WHERE z.id = 99"),
    "with": ("WITH w AS ({}) SELECT w.id, w.a + 1 AS a, w.b FROM w WHERE w.b >= 0", "SELECT id, a, b FROM t"),
    "window": ("SELECT id, SUM(a) OVER (PARTITION BY b ORDER BY id) AS a, b FROM ({}) AS d", "SELECT id, a, b FROM t"),
    "union": ("SELECT id, a, b FROM ({} UNION ALL SELECT id, a, b FROM t WHERE id = 1) AS d", "SELECT id, a, b FROM t"),
}
# Conditions nested in one another, in a WHERE.
CONDITIONS = {
    "and-or": "(b > 1 AND a IS NOT NULL AND ({}) OR id = 3)",
    "not-between": "NOT (b NOT BETWEEN -1 AND 1 AND ({}) OR a NOT IN (1, 2))",
}
# Changes holding a nest of a level of LEVELS, {e} standing for it; only compiled (EXPLAIN), so that the table
# stays as it is.
CHANGES = {
    "insert-select": ("INSERT INTO t (id, a) SELECT id + 100, {e} FROM t", "case-then"),
    "insert-values": ("INSERT INTO t (id, a) VALUES (100, (SELECT {e} FROM t WHERE id = 1))", "scalar-subquery"),
    "update-set": ("UPDATE t SET a = {e} WHERE id = 1", "case-then"),
    "update-where": ("UPDATE t SET a = 1 WHERE id IN (SELECT id FROM t WHERE {e} > 0)", "subquery-where"),
    "delete-where": ("DELETE FROM t WHERE {e} > 0", "scalar-subquery"),
    "upsert": ("INSERT INTO t (id, a) VALUES (1, 2) ON CONFLICT (id) DO UPDATE SET a = {e}", "scalar-subquery"),
    "with-insert": ("WITH w AS (SELECT id AS x, a FROM t) INSERT INTO t (id, a) SELECT x + 100, {e} FROM w",
                    "scalar-subquery"),
}


@pytest.mark.parametrize("form", list(QUERY_LEVELS) + list(CONDITIONS) + list(CHANGES))
def test_a_query_nest_is_refused_where_sqlite_stops(databases, form):
    change = form in CHANGES

    def text(depth):
        if change:
            statement, level = CHANGES[form]
            return statement.format(e=nest(LEVELS[level], depth))
        if form in CONDITIONS:
            s = "a > 0"
            for _ in range(depth):
                s = CONDITIONS[form].format(s)
            return f"SELECT id FROM t WHERE {s}"
        level, s = QUERY_LEVELS[form]
        for _ in range(depth):
            s = level.format(s)
        return s

    r = q.transpile(text(2), "postgres", "sqlite")
    assert r["success"], r["error"]
    if r["transpiled_sql"] != [text(2)]:
        pytest.skip("this form is rewritten for SQLite")
    def read(depth, sql, r, got):
        assert r["transpiled_sql"] == [sql]
        if not change:
            assert rows(got) == rows(databases["postgres"].run(sql)), depth

    if not walk_to_where_sqlite_stops(databases["sqlite"], text, "postgres", range(1, 41), explain=change, named=True,
                                      read=read):
        pytest.fail("SQLite read every depth: the form does not reach its stack")


# Definitions wrapping a query, a condition or a trigger's statements, and calls whose name is a word of the
# grammar: (statement, one level of the nest, innermost), SQLite's own text, so that it is written as is. Only
# compiled (EXPLAIN): nothing is made.
CASE_LEVEL = "CASE WHEN b > 1 THEN {} ELSE b END"
BRACKETED = "((a > 1) AND ({}))"
LAYER = "SELECT d.id, d.a FROM ({}) AS d"
WRAPPED = {
    "view": ("CREATE VIEW v_x AS SELECT id, {} AS v FROM t", CASE_LEVEL, "a"),
    "view-columns": ("CREATE VIEW IF NOT EXISTS v_x (i, v) AS SELECT id, {} FROM t", CASE_LEVEL, "a"),
    "view-with": ("CREATE TEMPORARY VIEW v_x AS WITH s AS (SELECT id, {} AS v FROM t) SELECT id, v FROM s", CASE_LEVEL, "a"),
    "view-union": ("CREATE VIEW v_x AS SELECT 0 AS id, 0 AS v UNION ALL SELECT id, {} FROM t", CASE_LEVEL, "a"),
    "view-where": ("CREATE VIEW v_x AS SELECT id FROM t WHERE {}", BRACKETED, "a < 0"),
    "view-layers": ("CREATE VIEW v_x AS {}", LAYER, "SELECT id, a FROM t"),
    "view-window": ("CREATE VIEW v_x AS SELECT id, SUM({}) OVER (PARTITION BY b ORDER BY id) AS v FROM t", CASE_LEVEL,
                    "a"),
    "table-as": ("CREATE TABLE x_c AS SELECT id, {} AS v FROM t", CASE_LEVEL, "a"),
    "table-as-qualified": ("CREATE TABLE x_c AS SELECT o.id, {} AS v FROM t AS o", "CASE WHEN o.a > 1 THEN {} ELSE 0 END",
                           "o.b"),
    "table-as-layers": ("CREATE TEMPORARY TABLE IF NOT EXISTS x_c AS {}", LAYER, "SELECT id, a FROM t"),
    "trigger-update": ("CREATE TRIGGER trg AFTER INSERT ON t BEGIN UPDATE t SET a = {} WHERE id = NEW.id; END",
                       CASE_LEVEL, "a"),
    "trigger-second": ("CREATE TRIGGER trg AFTER INSERT ON t BEGIN SELECT 1; UPDATE t SET a = {} WHERE id = NEW.id; END",
                       CASE_LEVEL, "a"),
    "trigger-insert": ("CREATE TRIGGER trg AFTER INSERT ON t BEGIN INSERT INTO t (id, a) {}; END", LAYER,
                       "SELECT id, a FROM t"),
    "trigger-delete": ("CREATE TRIGGER trg AFTER INSERT ON t BEGIN DELETE FROM t WHERE {}; END", BRACKETED, "a < 0"),
    "trigger-when": ("CREATE TRIGGER trg AFTER INSERT ON t WHEN {} BEGIN SELECT 1; END",
                     "NEW.id IN (SELECT d.id FROM t AS d WHERE {})", "1"),
    "index-where": ("CREATE INDEX ix_t ON t(id) WHERE {}", BRACKETED, "a < 0"),
    "index-case": ("CREATE UNIQUE INDEX ix_t ON t(id) WHERE {} > 0", CASE_LEVEL, "a"),
    "replace": ("SELECT id, {} AS v FROM t", "REPLACE({}, 'a', 'b')", "'x'"),
    "replace-where": ("SELECT id FROM t WHERE {} = 'pen'", "REPLACE({}, 'a', 'b')", "'x'"),
    "replace-case": ("SELECT id, {} AS v FROM t", "CASE WHEN id > 1 THEN REPLACE({}, 'a', 'b') ELSE 'z' END", "'x'"),
    "replace-coalesce": ("SELECT id, {} AS v FROM t", "COALESCE(REPLACE({}, 'a', 'b'), '')", "'x'"),
}


@pytest.mark.parametrize("form", list(WRAPPED))
def test_a_wrapped_nest_is_refused_where_sqlite_stops(databases, form):
    statement, level, innermost = WRAPPED[form]

    def text(depth):
        s = innermost
        for _ in range(depth):
            s = level.format(s)
        return statement.format(s)

    assert q.transpile(text(2), "sqlite", "sqlite")["transpiled_sql"] == [text(2)]
    if not walk_to_where_sqlite_stops(databases["sqlite"], text, "sqlite", range(1, 60), explain=True, named=True):
        pytest.fail("SQLite read every depth: the form does not reach its stack")
