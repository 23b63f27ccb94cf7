"""column_lineage and track_lineage against PostgreSQL: each case's lineage is derived by hand, and the engine
confirms it by perturbation. The seeded tables run the query; then each source column's values are changed (and,
separately, set to NULL) and the query runs again: every column the lineage names as a source of an output must
change that output. Where the query only projects (no filter, no join, no grouping that a change could move), no
other column may change it either (a grouping key moves the values of the aggregates it groups, a filter or a
join the rows: those are no sources)."""
import json
import re

import pytest

import quorlane_core as q

TABLES = {
    "t": [("a", "INT"), ("b", "INT"), ("c", "INT"), ("s", "TEXT"), ("x", "INT")],
    "u": [("a", "INT"), ("z", "INT")],
    "t2": [("p", "INT"), ("q", "INT")],
    # A table of another schema under a bare name of the default schema's, with other columns.
    "s.t": [("a", "INT"), ("w", "INT")],
}
ROWS = {
    "t": [(1, 10, 100, "'k1'", 5), (2, 20, 200, "'k2'", 6), (3, 30, 300, "'k1'", None)],
    "u": [(1, 7), (2, 8), (4, 9)],
    "t2": [(11, 12), (13, 14)],
    "s.t": [(1, 40), (3, 50)],
}


def schema_doc(tables=TABLES):
    return {"dialect": "postgres", "tables": {n: {"columns": [{"name": c, "type": ty} for c, ty in cols]}
                                              for n, cols in tables.items()}}


# The schema knows the INSERT target too, which an INSERT without a column list fills in its order.
TARGET = {"w": [("k", "INT"), ("v", "INT"), ("m", "INT")]}
SCHEMA = q.Schema.from_json(json.dumps(schema_doc({**TABLES, **TARGET})))


def seed(engine):
    engine.script("CREATE SCHEMA IF NOT EXISTS s")
    for name, cols in TABLES.items():
        engine.script(f"CREATE TABLE {name} ({', '.join(f'{c} {ty}' for c, ty in cols)})")
        for row in ROWS[name]:
            engine.script(f"INSERT INTO {name} VALUES ({', '.join('NULL' if v is None else str(v) for v in row)})")
    for name, cols in TARGET.items():
        engine.script(f"CREATE TABLE {name} ({', '.join(f'{c} {ty}' for c, ty in cols)})")


def key(table, column):
    return ".".join(f'"{p}"' for p in (*table.split("."), column))


# (id, query, whether column_lineage gets the schema, hand-derived column_dict as {output: [(table, column)]},
#  whether the query only projects, the statement that writes the rows read back, if not the query)
CASES = [
    ("aggregate-without-schema", "SELECT s, SUM(x) AS revenue FROM t GROUP BY s", False,
     {"s": [("t", "s")], "revenue": [("t", "x")]}, False, None),
    ("count-without-schema", "SELECT COUNT(x) AS n FROM t", False, {"n": [("t", "x")]}, True, None),
    ("expressions-without-schema", "SELECT a, b * 2 AS twice, UPPER(s) AS loud FROM t", False,
     {"a": [("t", "a")], "twice": [("t", "b")], "loud": [("t", "s")]}, True, None),
    ("cte-column-list", "WITH c(item, revenue) AS (SELECT s, SUM(x) FROM t GROUP BY s) SELECT item, revenue FROM c",
     False, {"item": [("t", "s")], "revenue": [("t", "x")]}, False, None),
    ("cte-column-list-with-schema", "WITH c(item, revenue) AS (SELECT s, SUM(b) FROM t GROUP BY s) "
     "SELECT item, revenue FROM c", True, {"item": [("t", "s")], "revenue": [("t", "b")]}, False, None),
    ("derived-column-list", "SELECT d.k FROM (SELECT a, b FROM t) AS d(k, v)", True, {"k": [("t", "a")]}, True, None),
    ("derived-column-list-union", "SELECT x.k, x.v FROM (SELECT a, b FROM t UNION ALL SELECT a, z FROM u) AS x(k, v)",
     True, {"k": [("t", "a"), ("u", "a")], "v": [("t", "b"), ("u", "z")]}, True, None),
    ("dashes-in-a-literal", "SELECT a, '--x' AS b FROM t", False, {"a": [("t", "a")], "b": []}, True, None),
    ("dashes-in-a-filter", "SELECT a FROM t WHERE s <> '-- not a comment'", False, {"a": [("t", "a")]}, False, None),
    ("comment-after-literal", "SELECT a, s -- the key\nFROM t /* all rows */", False,
     {"a": [("t", "a")], "s": [("t", "s")]}, True, None),
    ("derived-star-joined", "SELECT d.* FROM (SELECT a, s FROM t) d JOIN u ON d.a = u.a", True,
     {"a": [("t", "a")], "s": [("t", "s")]}, False, None),
    ("star-over-derived-and-table", "SELECT * FROM (SELECT a, b FROM t) d JOIN t2 ON d.a < t2.p", True,
     {"a": [("t", "a")], "b": [("t", "b")], "p": [("t2", "p")], "q": [("t2", "q")]}, False, None),
    ("sum-of-three", "SELECT a + b + c AS total FROM t", True,
     {"total": [("t", "a"), ("t", "b"), ("t", "c")]}, True, None),
    ("sum-of-three-beside-a-cte", "WITH d AS (SELECT a AS total FROM t) SELECT a + b + c AS total FROM t", True,
     {"total": [("t", "a"), ("t", "b"), ("t", "c")]}, True, None),
    ("sum-through-derived", "SELECT d.total FROM (SELECT a + b AS total FROM t) d", True,
     {"total": [("t", "a"), ("t", "b")]}, True, None),
    ("unqualified-in-a-join", "SELECT z, b FROM t JOIN u ON t.a = u.a", True, {"z": [("u", "z")], "b": [("t", "b")]},
     False, None),
    ("insert-select-star", "INSERT INTO w (k, v) SELECT * FROM t2", True, {"k": [("t2", "p")], "v": [("t2", "q")]},
     True, "SELECT k, v FROM w"),
    # Outputs that read no column are outputs all the same, with no sources.
    ("count-star-beside-an-aggregate", "SELECT count(*) AS n, max(a) AS m FROM t", True,
     {"n": [], "m": [("t", "a")]}, True, None),
    ("literals-and-a-call-of-no-column", "SELECT 1 AS one, now() IS NOT NULL AS live, b FROM t", True,
     {"one": [], "live": [], "b": [("t", "b")]}, True, None),
    ("count-star-through-a-derived-table", "SELECT d.n FROM (SELECT count(*) AS n FROM t) AS d", True, {"n": []},
     True, None),
    ("count-star-grouped", "SELECT s, count(*) AS n FROM t GROUP BY s", True, {"s": [("t", "s")], "n": []}, False,
     None),
    ("insert-of-count-star", "INSERT INTO w (k, v) SELECT count(*), max(z) FROM u", True,
     {"k": [], "v": [("u", "z")]}, True, "SELECT k, v FROM w"),
    ("star-over-a-cte-of-a-literal-and-a-table", "WITH c AS (SELECT 1 AS k) SELECT * FROM c, t2", True,
     {"k": [], "p": [("t2", "p")], "q": [("t2", "q")]}, True, None),
    ("star-over-a-cte-counting-beside-a-table", "WITH c AS (SELECT count(*) AS n, max(z) AS m FROM u) "
     "SELECT * FROM t2 JOIN c ON true", True, {"n": [], "m": [("u", "z")], "p": [("t2", "p")], "q": [("t2", "q")]},
     True, None),
    ("star-over-a-derived-aggregate-beside-a-table", "SELECT * FROM (SELECT a, max(z) AS m FROM u GROUP BY a) d, t2",
     True, {"a": [("u", "a")], "m": [("u", "z")], "p": [("t2", "p")], "q": [("t2", "q")]}, False, None),
    ("qualified-star-over-a-derived-table-with-names", "SELECT d.*, t2.p FROM (SELECT count(*), 2 FROM u) AS d(n, two), "
     "t2", True, {"n": [], "two": [], "p": [("t2", "p")]}, True, None),
    # A FILTER picks the rows an aggregate reads: its columns are the aggregate's sources.
    ("count-star-filtered", "SELECT count(*) FILTER (WHERE s = 'k1') AS n, sum(x) AS total FROM t", True,
     {"n": [("t", "s")], "total": [("t", "x")]}, True, None),
    ("sum-filtered-by-another-column", "SELECT sum(b) FILTER (WHERE a > 1) AS big FROM t", True,
     {"big": [("t", "a"), ("t", "b")]}, True, None),
    # Every form of INSERT ... SELECT: its outputs are the target's columns in their places, whether the
    # WITH comes before the INSERT or after its column list, through a star over relations in either order
    # and through a UNION.
    ("with-before-insert", "WITH c AS (SELECT a, z FROM u) INSERT INTO w (k, v) SELECT a, z FROM c", True,
     {"k": [("u", "a")], "v": [("u", "z")]}, True, "SELECT k, v FROM w"),
    ("with-before-insert-and-after-its-columns", "WITH c AS (SELECT a, z FROM u) INSERT INTO w (k, v) "
     "WITH d AS (SELECT a, z + 1 AS y FROM c) SELECT a, y FROM d", True, {"k": [("u", "a")], "v": [("u", "z")]},
     True, "SELECT k, v FROM w"),
    ("with-after-insert-columns-named-otherwise", "INSERT INTO w (k, v) WITH c AS (SELECT a, b + c AS total FROM t) "
     "SELECT a, total FROM c", True, {"k": [("t", "a")], "v": [("t", "b"), ("t", "c")]}, True, "SELECT k, v FROM w"),
    ("insert-star-of-a-derived-table-before-a-table", "INSERT INTO w (k, v, m) SELECT * FROM (SELECT z FROM u) d, t2",
     True, {"k": [("u", "z")], "v": [("t2", "p")], "m": [("t2", "q")]}, True, "SELECT k, v, m FROM w"),
    ("insert-star-of-a-table-before-a-derived-table", "INSERT INTO w (k, v, m) SELECT * FROM t2, (SELECT z FROM u) d",
     True, {"k": [("t2", "p")], "v": [("t2", "q")], "m": [("u", "z")]}, True, "SELECT k, v, m FROM w"),
    ("with-before-insert-of-a-star", "WITH c AS (SELECT a FROM u) INSERT INTO w (k, v, m) SELECT * FROM t2 "
     "JOIN c ON true", True, {"k": [("t2", "p")], "v": [("t2", "q")], "m": [("u", "a")]}, True,
     "SELECT k, v, m FROM w"),
    ("insert-of-a-qualified-star-and-a-column", "INSERT INTO w (k, v, m) SELECT d.*, t2.p FROM "
     "(SELECT a, z FROM u) d, t2", True, {"k": [("u", "a")], "v": [("u", "z")], "m": [("t2", "p")]}, True,
     "SELECT k, v, m FROM w"),
    # A correlated subquery is computed per outer row, in every form (scalar, EXISTS, LATERAL): its value
    # reads every column of its conditions, the outer column it correlates on as much as its own.
    ("correlated-scalar-aggregate", "SELECT t.a, (SELECT max(u.z) FROM u WHERE u.a = t.a) AS top FROM t", True,
     {"a": [("t", "a")], "top": [("t", "a"), ("u", "a"), ("u", "z")]}, True, None),
    ("correlated-scalar-row", "SELECT t.b, (SELECT u.z FROM u WHERE u.a = t.a) AS z1 FROM t", True,
     {"b": [("t", "b")], "z1": [("t", "a"), ("u", "a"), ("u", "z")]}, True, None),
    ("correlated-exists", "SELECT t.b, EXISTS (SELECT 1 FROM u WHERE u.a = t.a AND u.z > 7) AS hit FROM t", True,
     {"b": [("t", "b")], "hit": [("t", "a"), ("u", "a"), ("u", "z")]}, True, None),
    ("correlated-lateral-count", "SELECT t.b, l.n FROM t LEFT JOIN LATERAL (SELECT count(*) AS n FROM u "
     "WHERE u.a = t.a) l ON true", True, {"b": [("t", "b")], "n": [("t", "a"), ("u", "a")]}, True, None),
    ("correlated-lateral-aggregate", "SELECT t.b, l.top FROM t CROSS JOIN LATERAL (SELECT max(u.z) AS top FROM u "
     "WHERE u.a <= t.a) l", True, {"b": [("t", "b")], "top": [("t", "a"), ("u", "a"), ("u", "z")]}, True, None),
    ("correlated-lateral-top-row", "SELECT t.b, l.z FROM t LEFT JOIN LATERAL (SELECT u.z FROM u WHERE u.a <= t.a "
     "ORDER BY u.a DESC LIMIT 1) l ON true", True, {"b": [("t", "b")], "z": [("t", "a"), ("u", "a"), ("u", "z")]},
     True, None),
    # Under an inner or cross join a LATERAL body that may give an outer row no row only filters, as a join's
    # condition does: its value reads its own columns and the order that picks its rows.
    ("inner-lateral-top-row", "SELECT t.b, l.z FROM t CROSS JOIN LATERAL (SELECT u.z FROM u WHERE u.a <= t.a "
     "ORDER BY u.a DESC LIMIT 1) l", True, {"b": [("t", "b")], "z": [("u", "a"), ("u", "z")]}, False, None),
    ("inner-lateral-rows", "SELECT t.b, l.z FROM t JOIN LATERAL (SELECT u.z FROM u WHERE u.a = t.a) l ON true", True,
     {"b": [("t", "b")], "z": [("u", "z")]}, False, None),
    ("listed-lateral-rows", "SELECT t.b, l.z FROM t, LATERAL (SELECT u.z FROM u WHERE u.a = t.a) l", True,
     {"b": [("t", "b")], "z": [("u", "z")]}, False, None),
    ("insert-of-items-of-one-name", "INSERT INTO w (k, v, m) SELECT t.a, u.a, t.b FROM t, u", True,
     {"k": [("t", "a")], "v": [("u", "a")], "m": [("t", "b")]}, True, "SELECT k, v, m FROM w"),
    ("insert-of-a-union", "INSERT INTO w (k, v) SELECT a, b FROM t UNION ALL SELECT a, z FROM u", True,
     {"k": [("t", "a"), ("u", "a")], "v": [("t", "b"), ("u", "z")]}, True, "SELECT k, v FROM w"),
    # Without a column list the places fill the target's columns in order.
    ("insert-without-a-list-of-items-of-one-name", "INSERT INTO w SELECT t.a, u.a, t.b FROM t, u", True,
     {"k": [("t", "a")], "v": [("u", "a")], "m": [("t", "b")]}, True, "SELECT k, v, m FROM w"),
    ("insert-without-a-list-of-a-star", "INSERT INTO w SELECT t.a, u.* FROM t, u", True,
     {"k": [("t", "a")], "v": [("u", "a")], "m": [("u", "z")]}, True, "SELECT k, v, m FROM w"),
    # A later item of a name that reads no one relation goes to its own column all the same.
    ("insert-of-a-literal-of-an-earlier-name", "INSERT INTO w SELECT t.a, 1 AS a FROM t", True,
     {"k": [("t", "a")], "v": []}, True, "SELECT k, v FROM w"),
    ("insert-of-an-expression-of-an-earlier-name", "INSERT INTO w (v, k) SELECT t.a, u.a + t.b AS a FROM t, u",
     True, {"v": [("t", "a")], "k": [("t", "b"), ("u", "a")]}, True, "SELECT k, v FROM w"),
    ("insert-without-a-list-of-fewer-places", "INSERT INTO w SELECT u.z, t.b FROM t, u", True,
     {"k": [("u", "z")], "v": [("t", "b")]}, True, "SELECT k, v FROM w"),
]


# Which relation a name means where names repeat: a CTE named like a table, a CTE inside a derived
# table, a CTE body or a subquery that shadows the outer one of its name, and derived tables of one
# alias at two levels. Each holds on the engine below; the builder's reading of the rest is awaited.
OUTER_ALIAS = "issue 96: without a schema a LATERAL body takes an outer alias for a table of its name"
STAR_OF_ALIAS = "issue 96: x.* also takes the columns of another derived table beside x"
SHADOWING = [
    ("cte-named-like-a-table", "WITH t AS (SELECT z AS a FROM u) SELECT a FROM t", True, {"a": [("u", "z")]}, True,
     None, None),
    ("cte-named-in-other-case", "WITH C AS (SELECT z AS a FROM u) SELECT a FROM c", True, {"a": [("u", "z")]}, True,
     None, None),
    ("cte-of-a-subquery-leaves-the-outer", "WITH c AS (SELECT a FROM t) SELECT a FROM c WHERE a IN "
     "(WITH c AS (SELECT a FROM u) SELECT a FROM c)", True, {"a": [("t", "a")]}, False, None, None),
    ("derived-alias-inside-its-namesake", "SELECT d.a FROM (SELECT d.a FROM (SELECT z AS a FROM u) d) d", True,
     {"a": [("u", "z")]}, True, None, None),
    ("cte-of-a-derived-table-shadows", "WITH c AS (SELECT a FROM t) SELECT x.a FROM "
     "(WITH c AS (SELECT z AS a FROM u) SELECT a FROM c) x", True, {"a": [("u", "z")]}, True, None, None),
    ("cte-of-a-cte-body-shadows", "WITH c AS (SELECT a FROM t), d AS (WITH c AS (SELECT z AS a FROM u) "
     "SELECT a FROM c) SELECT a FROM d", True, {"a": [("u", "z")]}, True, None, None),
    ("cte-with-its-own-with-after-another", "WITH e AS (SELECT a FROM t), d AS (WITH c AS (SELECT z AS a FROM u) "
     "SELECT a FROM c) SELECT a FROM d", True, {"a": [("u", "z")]}, True, None, None),
    ("cte-with-its-own-with-after-another-without-schema", "WITH e AS (SELECT a FROM t), d AS (WITH c AS "
     "(SELECT z AS a FROM u) SELECT a FROM c) SELECT a FROM d", False, {"a": [("u", "z")]}, True, None, None),
    ("outer-and-shadowing-cte-side-by-side", "WITH c AS (SELECT a FROM t) SELECT x.a, y.a AS b FROM "
     "(SELECT a FROM c) x, (WITH c AS (SELECT z AS a FROM u) SELECT a FROM c) y", True,
     {"a": [("t", "a")], "b": [("u", "z")]}, True, None, None),
    ("cte-hides-no-schema-qualified-table", "WITH t AS (SELECT z AS a FROM u) SELECT a FROM public.t", True,
     {"a": [("t", "a")]}, True, None, None),
    ("quoted-cte-keeps-its-case", 'WITH "T" AS (SELECT z AS a FROM u) SELECT a FROM t', True, {"a": [("t", "a")]},
     True, None, None),
    ("recursive-cte-named-like-a-table", "WITH RECURSIVE t AS (SELECT z AS a FROM u UNION ALL SELECT t.a FROM t "
     "WHERE false) SELECT a FROM t", True, {"a": [("u", "z")]}, True, None, None),
    ("with-of-a-bracketed-branch-stays-in-it", "SELECT a FROM t UNION ALL (WITH t AS (SELECT z AS a FROM u) "
     "SELECT a FROM t)", True, {"a": [("t", "a"), ("u", "z")]}, True, None, None),
    ("table-alias-column-list", "SELECT k.a FROM t AS k(b, a)", True, {"a": [("t", "b")]}, True, None, None),
    ("table-alias-column-list-under-a-star", "SELECT * FROM t AS k(q1, q2)", True,
     {"q1": [("t", "a")], "q2": [("t", "b")], "c": [("t", "c")], "s": [("t", "s")], "x": [("t", "x")]}, True, None,
     None),
    # A star shows the WITH queries its FROM clause reads, not every one of the list, nor one inside another.
    ("star-over-one-cte-of-several", "WITH c AS (SELECT b FROM t), d AS (SELECT z FROM u) SELECT * FROM d", True,
     {"z": [("u", "z")]}, True, None, None),
    ("star-over-one-cte-of-several-without-schema", "WITH c AS (SELECT b FROM t), d AS (SELECT z FROM u) "
     "SELECT * FROM d", False, {"z": [("u", "z")]}, True, None, None),
    ("star-over-a-cte-under-another-name", "WITH c AS (SELECT b FROM t), d AS (SELECT z FROM u) SELECT * FROM d AS c",
     True, {"z": [("u", "z")]}, True, None, None),
    ("star-over-a-cte-named-inside-another", "WITH c AS (WITH d AS (SELECT b FROM t) SELECT b FROM d), "
     "d AS (SELECT z FROM u) SELECT * FROM d", True, {"z": [("u", "z")]}, True, None, None),
    ("star-over-a-cte-named-inside-another-beside-a-table", "WITH c AS (WITH d AS (SELECT b FROM t) SELECT b FROM d), "
     "d AS (SELECT z FROM u) SELECT * FROM d, t2", True, {"z": [("u", "z")], "p": [("t2", "p")], "q": [("t2", "q")]},
     True, None, None),
    ("derived-tables-of-one-alias-side-by-side", "SELECT x.a, y.a AS b FROM (SELECT a FROM (SELECT b AS a FROM t) d) x, "
     "(SELECT a FROM (SELECT z AS a FROM u) d) y", True, {"a": [("t", "b")], "b": [("u", "z")]}, True, None, None),
]
# A set operation reads every branch in its place: a branch over a CTE or a derived table takes nothing away
# from one over a table, and a bracketed branch's WITH is read in that branch.
BRANCHES = [
    ("cte-branch-beside-a-table-branch", "WITH c AS (SELECT z AS a FROM u) SELECT a FROM c UNION ALL SELECT a FROM t",
     True, {"a": [("u", "z"), ("t", "a")]}, True, None, None),
    ("table-branch-beside-a-derived-branch", "SELECT a FROM t UNION ALL SELECT a FROM (SELECT z AS a FROM u) d", True,
     {"a": [("t", "a"), ("u", "z")]}, True, None, None),
    ("table-branch-beside-a-derived-branch-without-schema", "SELECT a FROM t UNION ALL SELECT a FROM "
     "(SELECT z AS a FROM u) d", False, {"a": [("t", "a"), ("u", "z")]}, True, None, None),
    ("with-of-a-bracketed-branch", "SELECT a FROM t UNION ALL (WITH c AS (SELECT z AS a FROM u) SELECT a FROM c)",
     True, {"a": [("t", "a"), ("u", "z")]}, True, None, None),
    # A scalar subquery reads a WITH query's column as that query computes it, its own WITH or the text's.
    ("with-of-a-scalar-subquery", "SELECT (WITH c AS (SELECT z AS a FROM u) SELECT max(a) FROM c) AS m, b FROM t",
     True, {"m": [("u", "z")], "b": [("t", "b")]}, False, None, None),
    ("qualified-cte-column-of-a-scalar-subquery", "WITH c AS (SELECT z AS a FROM u) SELECT (SELECT max(k.a) "
     "FROM c k) AS m, b FROM t", True, {"m": [("u", "z")], "b": [("t", "b")]}, False, None, None),
    # A scalar subquery inside an item's expression is read as one that is the whole item.
    ("scalar-subquery-inside-a-call", "SELECT coalesce((SELECT max(z) FROM u), 0) AS m, b FROM t", True,
     {"m": [("u", "z")], "b": [("t", "b")]}, True, None, None),
    ("scalar-subquery-plus-a-column", "SELECT (SELECT max(z) FROM u) + b AS m FROM t", True,
     {"m": [("u", "z"), ("t", "b")]}, True, None, None),
    ("with-of-a-scalar-subquery-inside-a-call", "SELECT coalesce((WITH c AS (SELECT z AS a FROM u) "
     "SELECT max(a) FROM c), 0) AS m, b FROM t", True, {"m": [("u", "z")], "b": [("t", "b")]}, True, None, None),
]
# Every branch of a set operation gives its places by position, whatever it reads. Each kind of branch below
# shows two places: (WITH list it needs, the branch, its output names, what each place reads). Every ordered pair
# of kinds is a case, and so is an INSERT whose target takes the places, whichever kind comes first.
BRANCH_KINDS = {
    "columns": (None, "SELECT t.a, t.b FROM t", ("a", "b"), ([("t", "a")], [("t", "b")])),
    "star": (None, "SELECT * FROM t2", ("p", "q"), ([("t2", "p")], [("t2", "q")])),
    "alias-star": (None, "SELECT x.* FROM t2 x", ("p", "q"), ([("t2", "p")], [("t2", "q")])),
    "derived-star": (None, "SELECT * FROM (SELECT z AS m, a AS n FROM u) d", ("m", "n"), ([("u", "z")], [("u", "a")])),
    "cte-star": ("c AS (SELECT z AS m, a AS n FROM u)", "SELECT * FROM c", ("m", "n"), ([("u", "z")], [("u", "a")])),
    "schema-star": (None, "SELECT * FROM s.t", ("a", "w"), ([("s.t", "a")], [("s.t", "w")])),
    "schema-columns": (None, "SELECT y.w, y.a FROM s.t y", ("w", "a"), ([("s.t", "w")], [("s.t", "a")])),
    "literals": (None, "SELECT 0 AS a, NULL::int AS b FROM t", ("a", "b"), ([], [])),
}


def set_operation(first, second, insert=None):
    kinds = [BRANCH_KINDS[first], BRANCH_KINDS[second]]
    withs = [k[0] for k in kinds if k[0]]
    text = (f"WITH {withs[0]} " if withs else "") + " UNION ALL ".join(k[1] for k in kinds)
    names = insert or kinds[0][2]
    expected = {n: sorted(set(kinds[0][3][i] + kinds[1][3][i])) for i, n in enumerate(names)}
    return (f"INSERT INTO w ({', '.join(insert)}) " + text if insert else text), expected


PLACES = [(f"{a}-then-{b}", *set_operation(a, b)) for a in BRANCH_KINDS for b in BRANCH_KINDS if a != b]
PLACES = [(i, sql, True, expected, True, None, None) for i, sql, expected in PLACES]
PLACES += [(f"insert-{a}-then-{b}", *set_operation(a, b, ("k", "v")), True, "SELECT k, v FROM w", None)
           for a, b in [("star", "columns"), ("derived-star", "cte-star"), ("cte-star", "schema-star"),
                        ("literals", "derived-star")]]
PLACES = [(c[0], c[1], True, c[2], True, c[4], None) if len(c) == 6 else c for c in PLACES]
PLACES += [
    ("three-branches", "SELECT t.a, t.b FROM t UNION ALL SELECT * FROM (SELECT z AS m, a AS n FROM u) d "
     "UNION SELECT * FROM s.t", True, {"a": [("t", "a"), ("u", "z"), ("s.t", "a")],
                                        "b": [("t", "b"), ("u", "a"), ("s.t", "w")]}, False, None, None),
    ("intersect-of-stars", "WITH c AS (SELECT p AS m, q AS n FROM t2) SELECT * FROM c INTERSECT SELECT * FROM t2",
     True, {"m": [("t2", "p")], "n": [("t2", "q")]}, False, None, None),
    # A subquery over its own WITH query reads that query's column, not a table of the schema of the same name.
    ("correlated-subquery-over-its-own-with", "SELECT t.a, (WITH c AS (SELECT a, z FROM u) SELECT max(z) FROM c "
     "WHERE c.a = t.a) AS m FROM t", True, {"a": [("t", "a")], "m": [("u", "z"), ("u", "a"), ("t", "a")]}, False,
     None, None),
    # Where a scalar subquery's conditions count (it aggregates, or reads the outer row), so does the value of a
    # subquery inside them.
    ("subquery-in-the-condition-of-an-aggregating-one", "SELECT (SELECT max(t.b) FROM t WHERE t.a < "
     "(SELECT max(z) FROM u)) AS m", True, {"m": [("t", "b"), ("t", "a"), ("u", "z")]}, False, None, None),
    ("subquery-in-the-condition-of-a-correlated-one", "SELECT t.a, (SELECT max(u.z) FROM u WHERE u.a = t.a AND "
     "u.z < (SELECT min(t2.p) FROM t2)) AS m FROM t", True,
     {"a": [("t", "a")], "m": [("u", "z"), ("u", "a"), ("t", "a"), ("t2", "p")]}, False, None, None),
    # A scalar subquery that is an item of a derived table or a WITH query's body, whole or inside an expression.
    ("scalar-subquery-of-a-derived-table", "SELECT d.m, d.b FROM (SELECT (SELECT max(z) FROM u) AS m, b FROM t) d",
     True, {"m": [("u", "z")], "b": [("t", "b")]}, True, None, None),
    ("scalar-subquery-of-a-with-body", "WITH x AS (SELECT coalesce((SELECT max(z) FROM u), 0) + b AS m FROM t) "
     "SELECT m FROM x", True, {"m": [("u", "z"), ("t", "b")]}, True, None, None),
    ("correlated-scalar-subquery-of-a-with-body", "WITH x AS (SELECT t.b, (SELECT max(u.z) FROM u WHERE u.a = t.a) "
     "AS m FROM t) SELECT m, b FROM x", True, {"m": [("u", "z"), ("u", "a"), ("t", "a")], "b": [("t", "b")]}, False,
     None, None),
]
# A WITH inside a CTE body, an alias that repeats the name of a relation read elsewhere, and names an outer
# level reads from inside.
ALIASES = [
    ("cte-of-a-cte-body", "WITH c AS (WITH d AS (SELECT z AS x FROM u) SELECT x FROM d) SELECT x FROM c", True,
     {"x": [("u", "z")]}, True, None, None),
    ("cte-of-a-cte-body-computed-without-schema", "WITH c AS (WITH d AS (SELECT z AS x FROM u) SELECT x + 1 AS y "
     "FROM d) SELECT y FROM c", False, {"y": [("u", "z")]}, True, None, None),
    ("alias-repeats-the-other-table", "SELECT t.z FROM u t JOIN t AS u ON true", True, {"z": [("u", "z")]}, False,
     None, None),
    ("alias-repeats-the-other-table-without-schema", "SELECT t.z FROM u t JOIN t AS u ON true", False,
     {"z": [("u", "z")]}, False, None, None),
    ("derived-alias-repeats-a-table-read-beside", "SELECT t.a, u.a AS ua FROM (SELECT z AS a FROM u) t, "
     "(SELECT a FROM t) u", True, {"a": [("u", "z")], "ua": [("t", "a")]}, False, None, None),
    ("derived-alias-repeats-a-table-of-a-subquery", "SELECT d.a FROM (SELECT z AS a FROM u) d "
     "WHERE EXISTS (SELECT 1 FROM t d WHERE d.a = 1) ORDER BY d.a", True, {"a": [("u", "z")]}, False, None, None),
    ("lateral-reads-an-outer-alias", "SELECT y.a FROM t x, LATERAL (SELECT x.a FROM u) y", True, {"a": [("t", "a")]},
     False, None, None),
    ("correlated-name-of-the-outer-table", "SELECT (SELECT b FROM u LIMIT 1) AS s FROM t", True, {"s": [("t", "b")]},
     True, None, None),
    ("quoted-and-bare-cte-names-are-two", 'WITH "C" AS (SELECT z AS v FROM u), c AS (SELECT a AS v FROM t) '
     'SELECT "C".v AS big, c.v AS small FROM "C", c', True, {"big": [("u", "z")], "small": [("t", "a")]}, False,
     None, None),
    ("quoted-and-bare-cte-names-are-two-without-schema", 'WITH "C" AS (SELECT z AS v FROM u), c AS (SELECT a AS v '
     'FROM t) SELECT "C".v AS big, c.v AS small FROM "C", c', False, {"big": [("u", "z")], "small": [("t", "a")]},
     False, None, None),
    ("recursive-with-reads-a-later-entry", "WITH RECURSIVE x AS (SELECT v FROM y), y AS (SELECT z AS v FROM u) "
     "SELECT v FROM x", True, {"v": [("u", "z")]}, True, None, None),
    ("recursive-with-reads-a-later-entry-without-schema", "WITH RECURSIVE x AS (SELECT v + 1 AS w FROM y), "
     "y AS (SELECT z AS v FROM u) SELECT w FROM x", False, {"w": [("u", "z")]}, True, None, None),
    ("lateral-reads-an-outer-alias-named-like-a-table", "SELECT l.v FROM u t, LATERAL (SELECT t.z AS v) l", True,
     {"v": [("u", "z")]}, True, None, None),
    ("lateral-reads-an-outer-alias-named-like-a-table-without-schema", "SELECT l.v FROM u t, LATERAL (SELECT t.z AS v) "
     "l", False, {"v": [("u", "z")]}, True, None, OUTER_ALIAS),
    ("star-of-one-alias-beside-a-derived-table", "SELECT x.*, y.b AS yb FROM u x, (SELECT b FROM t) y", True,
     {"a": [("u", "a")], "z": [("u", "z")], "yb": [("t", "b")]}, False, None, STAR_OF_ALIAS),
    ("star-of-one-alias-beside-a-derived-column-of-its-name", "SELECT x.*, y.a AS ya FROM u x, (SELECT b AS a FROM t) y",
     True, {"a": [("u", "a")], "z": [("u", "z")], "ya": [("t", "b")]}, False, None, STAR_OF_ALIAS),
    ("with-of-a-scalar-subquery-shadows", "SELECT (WITH t AS (SELECT z AS a FROM u) SELECT max(a) FROM t) AS m, b "
     "FROM t", True, {"m": [("u", "z")], "b": [("t", "b")]}, False, None, None),
    ("with-of-each-bracketed-branch", "(WITH c AS (SELECT a FROM t) SELECT a FROM c) UNION ALL "
     "(WITH c AS (SELECT z FROM u) SELECT z FROM c)", True, {"a": [("t", "a"), ("u", "z")]}, True, None, None),
]
# A view's or a created table's column list names its first columns in their places; the rest keep the names the
# query gives them. The view or table is read back, so its names are the engine's.
VIEWS = [(f"{kind}-{i}", f"{create} {names} AS {body}", True, expected, True, f"SELECT * FROM {name}", None)
         for kind, create, name in [("view", "CREATE OR REPLACE VIEW vv", "vv"), ("table", "CREATE TABLE cc", "cc")]
         for i, (names, body, expected) in enumerate([
             ("(k, v)", "SELECT t.a, u.z FROM t, u", {"k": [("t", "a")], "v": [("u", "z")]}),
             ("(k)", "SELECT t.a, u.z FROM t, u", {"k": [("t", "a")], "z": [("u", "z")]}),
             ("(k, v)", "SELECT * FROM u", {"k": [("u", "a")], "v": [("u", "z")]}),
             ("(k)", "SELECT t.a, u.a FROM t, u", {"k": [("t", "a")], "a": [("u", "a")]}),
             ("(k)", "SELECT a, 1 AS a FROM t", {"k": [("t", "a")], "a": []}),
             ("(k)", "SELECT t.*, u.z FROM t, u",
              {"k": [("t", "a")], "b": [("t", "b")], "c": [("t", "c")], "s": [("t", "s")], "x": [("t", "x")],
               "z": [("u", "z")]}),
             ("(k)", "SELECT * FROM t2 UNION ALL SELECT a, z FROM u",
              {"k": [("t2", "p"), ("u", "a")], "q": [("t2", "q"), ("u", "z")]}),
         ])]
# The right side of an EXCEPT or INTERSECT only decides which of the left side's rows stay: it gives no value.
# (query, the query without the sides that only filter, hand-derived column_dict)
FILTERS = [
    ("SELECT p, q FROM t2 EXCEPT SELECT a, z FROM u", "SELECT p, q FROM t2", {"p": [("t2", "p")], "q": [("t2", "q")]}),
    ("SELECT * FROM u EXCEPT SELECT * FROM s.t", "SELECT * FROM u", {"a": [("u", "a")], "z": [("u", "z")]}),
    ("SELECT a, z FROM u INTERSECT SELECT t.a, t.b - 3 FROM t", "SELECT a, z FROM u",
     {"a": [("u", "a")], "z": [("u", "z")]}),
    ("SELECT * FROM u INTERSECT ALL SELECT * FROM (SELECT a, b / 2 - 2 AS b FROM t) d", "SELECT * FROM u",
     {"a": [("u", "a")], "z": [("u", "z")]}),
    ("WITH c AS (SELECT a, b FROM t) SELECT a, z FROM u EXCEPT ALL SELECT * FROM c", "SELECT a, z FROM u",
     {"a": [("u", "a")], "z": [("u", "z")]}),
    ("SELECT a FROM u UNION SELECT p FROM t2 EXCEPT SELECT b FROM t", "SELECT a FROM u UNION SELECT p FROM t2",
     {"a": [("u", "a"), ("t2", "p")]}),
    ("SELECT a FROM u EXCEPT SELECT b FROM t UNION ALL SELECT p FROM t2", "SELECT a FROM u UNION ALL SELECT p FROM t2",
     {"a": [("u", "a"), ("t2", "p")]}),
    ("SELECT a FROM u UNION ALL SELECT p FROM t2 INTERSECT SELECT b - 9 FROM t",
     "SELECT a FROM u UNION ALL SELECT p FROM t2", {"a": [("u", "a"), ("t2", "p")]}),
    ("SELECT a FROM u UNION ALL (SELECT p FROM t2 EXCEPT SELECT b FROM t)",
     "SELECT a FROM u UNION ALL SELECT p FROM t2", {"a": [("u", "a"), ("t2", "p")]}),
]
# The same holds wherever a set operation stands: a WITH query, a derived table (bracketed or joined), a view's,
# a created table's or an INSERT's query, a scalar subquery. (body, what its outputs p and q read)
NESTED_BODIES = [
    ("SELECT p, q FROM t2 EXCEPT SELECT a, z FROM u", {"p": [("t2", "p")], "q": [("t2", "q")]}),
    ("SELECT a AS p, b AS q FROM t INTERSECT SELECT a, z + 3 FROM u", {"p": [("t", "a")], "q": [("t", "b")]}),
    ("(SELECT p, q FROM t2 UNION SELECT a, z FROM u) EXCEPT SELECT a, b FROM t",
     {"p": [("t2", "p"), ("u", "a")], "q": [("t2", "q"), ("u", "z")]}),
]
# (place, how the result is read back, {output: the body's output it shows}, pending reason)
NESTED_PLACES = [
    ("WITH k AS ({}) SELECT k.p, k.q * 2 AS q FROM k", None, {"p": "p", "q": "q"}, None),
    ("SELECT d.p, d.q FROM ({}) d", None, {"p": "p", "q": "q"}, None),
    ("SELECT * FROM (({})) d", None, {"p": "p", "q": "q"}, None),
    ("SELECT d.p FROM ({}) d LEFT JOIN t ON t.a = d.p", None, {"p": "p"}, None),
    ("WITH k AS ({}), j AS (SELECT q FROM k UNION SELECT z FROM u) SELECT q FROM j", None, {"q": "q"}, None),
    ("CREATE OR REPLACE VIEW vv (k, v) AS SELECT d.p, d.q FROM ({}) d", "SELECT * FROM vv", {"k": "p", "v": "q"},
     None),
    ("CREATE TABLE cc AS WITH k AS ({}) SELECT p, q FROM k", "SELECT * FROM cc", {"p": "p", "q": "q"}, None),
    ("INSERT INTO w (k, v) SELECT p, q FROM ({}) d", "SELECT k, v FROM w", {"k": "p", "v": "q"}, None),
    ("SELECT (SELECT max(d.p) FROM ({}) d) AS m", None, {"m": "p"}, None),
]
NESTED_FILTERS = [
    (f"nested-filtering-side-{i}-{j}", place.format(body), True,
     {o: sorted(set(reads[shown]) | ({("u", "z")} if "UNION SELECT z" in place else set()))
      for o, shown in names.items()},
     False, read, waits)
    for i, (place, read, names, waits) in enumerate(NESTED_PLACES) for j, (body, reads) in enumerate(NESTED_BODIES)]
# Names a clause reads that the engine takes: a column of the only relation its ON condition sees, an item's own
# name in GROUP BY and ORDER BY.
CLAUSES = [
    ("on-sees-its-own-join", "SELECT t.a FROM t, u JOIN t2 ON a < p", True, {"a": [("t", "a")]}, False, None, None),
    ("group-and-order-by-an-item", "SELECT t.b AS k FROM t, u GROUP BY k ORDER BY k", True, {"k": [("t", "b")]}, False,
     None, None),
    # A scalar subquery over a derived table reads what the table's columns read, its relations' aliases none.
    ("scalar-over-derived-correlated", "SELECT u.a, (SELECT sum(d.b) FROM (SELECT t.b, t.a FROM t) d WHERE d.a = u.a) "
     "AS spend FROM u", True, {"a": [("u", "a")], "spend": [("t", "a"), ("t", "b"), ("u", "a")]}, False, None, None),
    ("scalar-over-union", "SELECT (SELECT max(d.a) FROM (SELECT a FROM t UNION ALL SELECT a FROM u) d) AS m", True,
     {"m": [("t", "a"), ("u", "a")]}, False, None, None),
]
# Relations the query makes itself (VALUES, UNNEST, a function in FROM) show columns of their own, named like
# schema columns or not, beside a table or alone; a merged USING column reads both sides whatever each side is; a
# test inside an item's expression reads its subquery; a target list takes every place of its query; a chain of
# joins whose constraints follow one another reads every relation of the chain.
MADE_AND_MERGED = [
    ("unnest-column-named-like-a-table-column", "SELECT x FROM unnest(ARRAY[1, 2]) AS x", True, {"x": []}, True,
     None, None),
    ("unnest-column-beside-a-table", "SELECT x, t2.p FROM unnest(ARRAY[1, 2]) AS x, t2", True,
     {"x": [], "p": [("t2", "p")]}, True, None, None),
    ("function-column-list-beside-a-table", "SELECT g.z, t2.q FROM generate_series(1, 2) AS g(z), t2", True,
     {"z": [], "q": [("t2", "q")]}, True, None, None),
    ("function-column-list-unqualified", "SELECT z FROM generate_series(1, 2) AS g(z)", True, {"z": []}, True, None,
     None),
    ("function-column-list-without-schema", "SELECT g.z, t2.q FROM generate_series(1, 2) AS g(z), t2", False,
     {"z": [], "q": [("t2", "q")]}, True, None, None),
    ("values-columns-beside-a-table", "SELECT v.a, v.x, t2.p FROM (VALUES (1, 2)) AS v(a, x) JOIN t2 ON true", True,
     {"a": [], "x": [], "p": [("t2", "p")]}, True, None, None),
    ("values-columns-without-schema", "SELECT v.a FROM (VALUES (1), (2)) AS v(a)", False, {"a": []}, True, None, None),
    ("unnest-column-through-a-derived-table", "SELECT d.x FROM (SELECT x FROM unnest(ARRAY[1, 2]) AS x) d", True,
     {"x": []}, True, None, None),
    ("values-over-table-columns-through-a-derived-table", "SELECT d.k FROM (SELECT v.k FROM t, "
     "LATERAL (VALUES (t.a), (t.b)) v(k)) d", True, {"k": [("t", "a"), ("t", "b")]}, True, None, None),
    ("unnest-over-table-columns-through-a-cte-without-schema", "WITH c AS (SELECT e FROM t, "
     "unnest(ARRAY[t.a, t.b]) AS e) SELECT e FROM c", False, {"e": [("t", "a"), ("t", "b")]}, True, None,
     None),
    # Inside a WITH query or a derived table such a relation's columns read the same, and name no schema table.
    *[c for c in [(f"made-{name}-through-{kind}{'' if with_schema else '-without-schema'}", wrap.format(col=col,
                   body=body), with_schema, {col: reads}, True, None, None)
                  for kind, wrap in [("a-cte", "WITH c AS ({body}) SELECT {col} FROM c"),
                                     ("a-derived-table", "SELECT d.{col} FROM ({body}) d")]
                  for name, col, body, reads in [
                      ("lateral-values-rows", "k", "SELECT v.k FROM t, LATERAL (VALUES (t.a), (t.b)) v(k)",
                       [("t", "a"), ("t", "b")]),
                      ("unnest-of-table-columns", "e", "SELECT e FROM t, unnest(ARRAY[t.a, t.b]) AS e",
                       [("t", "a"), ("t", "b")]),
                      ("unnest-lists-side-by-side", "l", "SELECT m.l FROM t, unnest(ARRAY[t.a], ARRAY[t.b]) AS m(k, l)",
                       [("t", "b")]),
                      ("function-argument", "k", "SELECT g.k FROM u, generate_series(1, u.a) AS g(k)", [("u", "a")]),
                      ("unnest-of-constants", "x", "SELECT x FROM unnest(ARRAY[1, 2]) AS x", []),
                      ("function-column-named-like-a-table-column", "z",
                       "SELECT g.z FROM generate_series(1, 2) AS g(z)", []),
                  ] for with_schema in (True, False)]
      if (c[1], c[2]) not in {  # those written out above
          ("SELECT d.x FROM (SELECT x FROM unnest(ARRAY[1, 2]) AS x) d", True),
          ("SELECT d.k FROM (SELECT v.k FROM t, LATERAL (VALUES (t.a), (t.b)) v(k)) d", True),
          ("WITH c AS (SELECT e FROM t, unnest(ARRAY[t.a, t.b]) AS e) SELECT e FROM c", False)}],
    # Such a relation's columns read what its expressions read: every row of VALUES at the column's place, every
    # argument of a function, each list of an UNNEST of several at its place; with a schema or without.
    *[(f"{name}{'' if with_schema else '-without-schema'}", sql, with_schema, expected, True, None, None)
      for name, sql, expected in [
          ("lateral-values-rows-read-table-columns", "SELECT v.k FROM t, LATERAL (VALUES (t.a), (t.b)) v(k)",
           {"k": [("t", "a"), ("t", "b")]}),
          ("lateral-values-column-places", "SELECT v.k, v.l FROM t CROSS JOIN LATERAL (VALUES (t.a, 1), "
           "(t.c, t.b + 1)) AS v(k, l)", {"k": [("t", "a"), ("t", "c")], "l": [("t", "b")]}),
          ("unnest-of-table-columns", "SELECT e FROM t, unnest(ARRAY[t.a, t.b]) AS e",
           {"e": [("t", "a"), ("t", "b")]}),
          ("unnest-lists-side-by-side", "SELECT m.k, m.l FROM t, unnest(ARRAY[t.a], ARRAY[t.b]) AS m(k, l)",
           {"k": [("t", "a")], "l": [("t", "b")]}),
          ("function-argument-of-a-table-column", "SELECT g.k FROM u, generate_series(1, u.a) AS g(k)",
           {"k": [("u", "a")]}),
          ("unnest-in-a-scalar-subquery", "SELECT (SELECT max(x) FROM unnest(ARRAY[t.a, 0]) AS x) AS m FROM t",
           {"m": [("t", "a")]}),
          ("function-in-a-scalar-subquery", "SELECT (SELECT max(g.k) FROM generate_series(1, t.a) AS g(k)) AS m "
           "FROM t", {"m": [("t", "a")]}),
          ("values-in-a-scalar-subquery", "SELECT (SELECT sum(v.k) FROM (VALUES (t.a), (t.b)) v(k)) AS m FROM t",
           {"m": [("t", "a"), ("t", "b")]}),
      ] for with_schema in (True, False)],
    ("using-against-a-derived-table", "SELECT a FROM t JOIN (SELECT a, z FROM u) d USING (a)", True,
     {"a": [("t", "a"), ("u", "a")]}, False, None, None),
    ("using-of-a-derived-table-first", "SELECT a, d.z FROM (SELECT a, z FROM u) d JOIN t USING (a)", True,
     {"a": [("t", "a"), ("u", "a")], "z": [("u", "z")]}, False, None, None),
    ("using-against-a-cte", "WITH c AS (SELECT a, z FROM u) SELECT a FROM t JOIN c USING (a)", True,
     {"a": [("t", "a"), ("u", "a")]}, False, None, None),
    # Under an outer join the merged column is the kept side's, in a star and in a target list too.
    ("star-of-a-right-join-using", "SELECT * FROM t RIGHT JOIN u USING (a)", True,
     {"a": [("u", "a")], "b": [("t", "b")], "c": [("t", "c")], "s": [("t", "s")], "x": [("t", "x")],
      "z": [("u", "z")]}, False, None, None),
    ("insert-of-a-left-join-using-column", "INSERT INTO w (k, v) SELECT a, b FROM t LEFT JOIN u USING (a)", True,
     {"k": [("t", "a")], "v": [("t", "b")]}, True, "SELECT k, v FROM w", None),
    ("using-of-a-derived-table-without-schema", "SELECT a FROM t JOIN (SELECT a, z FROM u) d USING (a)", False,
     {"a": [("t", "a"), ("u", "a")]}, False, None, None),
    ("exists-inside-case", "SELECT t.b, CASE WHEN EXISTS (SELECT 1 FROM u WHERE u.a = t.a) THEN 1 ELSE 0 END AS hit "
     "FROM t", True, {"b": [("t", "b")], "hit": [("t", "a"), ("u", "a")]}, True, None, None),
    ("exists-inside-case-without-schema", "SELECT CASE WHEN EXISTS (SELECT 1 FROM u WHERE u.a = t.a) THEN t.b END "
     "AS hit FROM t", False, {"hit": [("t", "a"), ("t", "b"), ("u", "a")]}, True, None, None),
    ("in-inside-case", "SELECT CASE WHEN t.a IN (SELECT u.a FROM u WHERE u.z > 7) THEN t.b ELSE 0 END AS k FROM t",
     True, {"k": [("t", "a"), ("t", "b"), ("u", "a"), ("u", "z")]}, True, None, None),
    # An item that tests a subquery, or reads no column, keeps what it reads through a WITH query or a derived
    # table, and gains no column of the table its body reads that the table lacks.
    *[(f"{name}-through-{kind}", wrap.format(item), True, {"f": reads}, True, None, None)
      for kind, wrap in [("a-cte", "WITH c AS (SELECT {} AS f FROM t) SELECT f FROM c"),
                         ("a-derived-table", "SELECT d.f FROM (SELECT {} AS f FROM t) d")]
      for name, item, reads in [
          ("exists-inside-case", "CASE WHEN EXISTS (SELECT 1 FROM u WHERE u.a = t.a) THEN 1 ELSE 0 END",
           [("t", "a"), ("u", "a")]),
          ("exists", "EXISTS (SELECT 1 FROM u WHERE u.a = t.a)", [("t", "a"), ("u", "a")]),
          ("in-inside-case", "CASE WHEN t.a IN (SELECT u.a FROM u WHERE u.z > 7) THEN 1 ELSE 0 END",
           [("t", "a"), ("u", "a"), ("u", "z")]),
          ("constant", "1", []),
      ]],
    ("insert-of-a-correlated-scalar-subquery", "INSERT INTO w (k, v) SELECT t.a, (SELECT max(u.z) FROM u "
     "WHERE u.a = t.a) FROM t", True, {"k": [("t", "a")], "v": [("t", "a"), ("u", "a"), ("u", "z")]}, True,
     "SELECT k, v FROM w", None),
    ("insert-of-a-correlated-scalar-subquery-without-schema", "INSERT INTO w (k, v) SELECT t.a, (SELECT max(u.z) "
     "FROM u WHERE u.a = t.a) FROM t", False, {"k": [("t", "a")], "v": [("t", "a"), ("u", "a"), ("u", "z")]}, True,
     "SELECT k, v FROM w", None),
    ("insert-without-a-list-of-a-correlated-scalar-subquery", "INSERT INTO w SELECT t.a, (SELECT max(u.z) FROM u "
     "WHERE u.a = t.a), t.b FROM t", True,
     {"k": [("t", "a")], "v": [("t", "a"), ("u", "a"), ("u", "z")], "m": [("t", "b")]}, True, "SELECT k, v, m FROM w",
     None),
    ("chained-join-constraints", "SELECT t.b, t2.q FROM t JOIN u JOIN t2 ON u.a < t2.p ON t.a = u.a", True,
     {"b": [("t", "b")], "q": [("t2", "q")]}, False, None, None),
    ("outer-alias-in-a-derived-table-of-a-subquery", "SELECT (SELECT max(v.z) FROM (SELECT z FROM u "
     "WHERE u.a = y.a) v) AS m FROM t y", True, {"m": [("t", "a"), ("u", "a"), ("u", "z")]}, False, None, None),
    ("filter-of-a-derived-table-of-an-aggregating-subquery", "SELECT (SELECT max(v.z) FROM (SELECT z FROM u "
     "WHERE u.a > 1) v) AS m FROM t", True, {"m": [("u", "a"), ("u", "z")]}, True, None, None),
]
LINEAGE_CASES = [c + (None,) for c in CASES] + SHADOWING + BRANCHES + PLACES + ALIASES + VIEWS + CLAUSES + \
    MADE_AND_MERGED + NESTED_FILTERS + [
    (f"filtering-side-{i}", sql, True, expected, False, None, None) for i, (sql, _, expected) in enumerate(FILTERS)]


@pytest.mark.parametrize("case_id, sql, with_schema, expected, pure, read", [
    pytest.param(*c[:6], id=c[0], marks=[pytest.mark.xfail(strict=True, reason=c[6])] if c[6] else [])
    for c in LINEAGE_CASES])
def test_column_lineage_as_derived_by_hand(case_id, sql, with_schema, expected, pure, read):
    r = q.column_lineage(sql, schema=SCHEMA) if with_schema else q.column_lineage(sql)
    assert r["errors"] == []
    want = {o: sorted(key(*s) for s in sources) for o, sources in expected.items()}
    assert {o: sorted(v) for o, v in r["column_dict"].items()} == want


def outputs(engine, sql, read):
    """{output name: sorted values} of the query, or of `read` after running the statement."""
    cur = engine.con.cursor()
    try:
        if read:
            cur.execute("DELETE FROM w")
            cur.execute("DROP TABLE IF EXISTS cc")
            cur.execute(sql)
            cur.execute(read)
        else:
            cur.execute(sql)
        names = [d[0] for d in cur.description]
        rows = cur.fetchall()
    finally:
        cur.close()
    return {n: sorted((repr(r[i]) for r in rows)) for i, n in enumerate(names)}


def changed(engine, run, table, column, kind):
    """The keys of `run`'s result whose values change when the column's values change (kind "value") or
    become NULL."""
    new = "NULL" if kind == "null" else (f"{column} * 7 + 3" if dict(TABLES[table])[column] == "INT"
                                         else f"{column} || 'z'")
    base = run()
    engine.script(f"BEGIN; UPDATE {table} SET {column} = {new}")
    try:
        after = run()
    finally:
        engine.script("ROLLBACK")
    return {o for o in base if base[o] != after[o]}


def changed_by(engine, sql, read, table, column, kind):
    """The outputs whose values change when the column's values change (kind "value") or become NULL."""
    return changed(engine, lambda: outputs(engine, sql, read), table, column, kind)


@pytest.mark.parametrize("case_id, sql, with_schema, expected, pure, read", [c[:6] for c in LINEAGE_CASES],
                         ids=[c[0] for c in LINEAGE_CASES])
def test_column_lineage_holds_on_postgres(postgres_engine, case_id, sql, with_schema, expected, pure, read):
    pg = postgres_engine
    seed(pg)
    assert set(outputs(pg, sql, read)) >= set(expected)
    effects = {}
    for table, cols in TABLES.items():
        for column, _ in cols:
            effects[(table, column)] = (changed_by(pg, sql, read, table, column, "value")
                                        | changed_by(pg, sql, read, table, column, "null"))
    for output, sources in expected.items():
        for s in sources:
            assert output in effects[s], f"{s} is no source of {output}"
        if pure:
            assert {s for s, outs in effects.items() if output in outs} == set(sources), output


# Names an engine reads beyond the relation they seem to name, with what each output reads: a relation read as its
# whole row reads every column, a double-quoted name SQLite reads as a string reads none, and a qualified name an
# inner relation of that name lacks reads the outer relation's column.
ELSEWHERE_SOURCES = [
    ("postgres", "SELECT x FROM u x", {"x": ["u.a", "u.z"]}),
    ("postgres", "SELECT u.a, u FROM u", {"a": ["u.a"], "u": ["u.a", "u.z"]}),
    ("duckdb", "SELECT x FROM u x", {"x": ["u.a", "u.z"]}),
    ("sqlite", 'SELECT "nope" AS n, a FROM t', {"n": [], "a": ["t.a"]}),
    ("sqlite", "SELECT t.a, (SELECT t.b FROM u t LIMIT 1) AS m FROM t", {"a": ["t.a"], "m": ["t.b"]}),
    ("mysql", "SELECT t.a, (SELECT t.b FROM u t LIMIT 1) AS m FROM t", {"a": ["t.a"], "m": ["t.b"]}),
    # A field of a relation's whole row is that column alone, named by the field, wherever it is read.
    *[(d, sql, expected) for d in ("postgres", "duckdb") for sql, expected in [
        ("SELECT (x).z FROM u x", {"z": ["u.z"]}),
        ("SELECT (u).a, (u).z + 1 AS k FROM u", {"a": ["u.a"], "k": ["u.z"]}),
        ("SELECT (x).b + u.z AS k FROM t x, u", {"k": ["t.b", "u.z"]}),
        ("SELECT x.a, (SELECT (x).b) AS m FROM t x", {"a": ["t.a"], "m": ["t.b"]}),
        ("SELECT ((y).a) FROM t y", {"a": ["t.a"]}),
        # A field of a WITH query's or derived table's column that holds a whole row reads that column alone.
        ("SELECT (s.d).z FROM (SELECT u AS d FROM u) s", {"z": ["u.z"]}),
        ("SELECT (d).z FROM (SELECT u AS d FROM u) s", {"z": ["u.z"]}),
        ("WITH c AS (SELECT y AS r FROM t y) SELECT (r).b FROM c", {"b": ["t.b"]}),
        ("WITH c AS (SELECT y AS r FROM t y) SELECT (c.r).a FROM c", {"a": ["t.a"]}),
    ]],
    # Without a schema a field of a table's whole row is the table's column of the name.
    *[(d, "SELECT (y).a, (y).b + 1 AS k, (u).z FROM t y, u", {"a": ["t.a"], "k": ["t.b"], "z": ["u.z"]}, False)
      for d in ("postgres", "duckdb")],
    # So too through a WITH query's or derived table's column that is such a row: never a column named after the table.
    *[(d, sql, expected, False) for d in ("postgres", "duckdb") for sql, expected in [
        ("SELECT (s.d).b FROM (SELECT t AS d FROM t) s", {"b": ["t.b"]}),
        ("SELECT (s.d).z FROM (SELECT u AS d FROM u) s", {"z": ["u.z"]}),
        ("WITH c AS (SELECT u AS r FROM u) SELECT (r).z FROM c", {"z": ["u.z"]}),
        ("WITH c AS (SELECT y AS r FROM t y) SELECT (c.r).b FROM c", {"b": ["t.b"]}),
    ]],
    # A field of a struct of named fields reads that field's expression alone.
    ("duckdb", "SELECT (s).r FROM (SELECT {'p': a, 'r': b} AS s FROM t) d", {"r": ["t.b"]}),
    ("duckdb", "WITH c AS (SELECT {'p': t.a + u.z, 'r': b} AS s FROM t, u) SELECT (c.s).p FROM c", {"p": ["t.a", "u.z"]}),
    # A column of a relation the query makes reads what its rows or arguments read.
    *[(d, sql, expected) for d in ("postgres", "duckdb") for sql, expected in [
        ("SELECT v.k FROM t, LATERAL (VALUES (t.a), (t.b)) v(k)", {"k": ["t.a", "t.b"]}),
        ("SELECT v.k, v.l FROM t JOIN u ON true CROSS JOIN LATERAL (VALUES (t.a, 1), (u.z, t.b + 1)) AS v(k, l)",
         {"k": ["t.a", "u.z"], "l": ["t.b"]}),
        ("SELECT e FROM t, unnest(ARRAY[t.a, t.b]) AS e", {"e": ["t.a", "t.b"]}),
        ("SELECT g.k FROM u, generate_series(1, u.a) AS g(k)", {"k": ["u.a"]}),
        ("SELECT (SELECT max(x) FROM unnest(ARRAY[t.a, 0]) AS x) AS m FROM t", {"m": ["t.a"]}),
        # A test of a subquery read through a WITH query.
        ("WITH c AS (SELECT CASE WHEN EXISTS (SELECT 1 FROM u WHERE u.a = t.a) THEN 1 ELSE 0 END AS f FROM t) "
         "SELECT f FROM c", {"f": ["t.a", "u.a"]}),
    ]],
    # A column a USING or NATURAL join merges is the value of the side whose rows the join keeps (both sides'
    # under an inner or full join), whatever each side is; a side's column of the name that the side does not
    # show under it is none of its sources.
    *[(d, sql.format(join=join, side=side), {out: sorted(reads[join])})
      for d, joins in [("postgres", ("JOIN", "LEFT JOIN", "RIGHT JOIN", "FULL JOIN")),
                       ("duckdb", ("JOIN", "LEFT JOIN", "RIGHT JOIN", "FULL JOIN")),
                       ("sqlite", ("JOIN", "LEFT JOIN", "RIGHT JOIN", "FULL JOIN")),
                       ("mysql", ("JOIN", "LEFT JOIN", "RIGHT JOIN"))]
      for join in joins
      for sql, out, side, reads in [
          ("SELECT a FROM t {join} {side} USING (a)", "a", side, {"JOIN": ["t.a", "u.a"], "LEFT JOIN": ["t.a"],
                                                                   "RIGHT JOIN": ["u.a"], "FULL JOIN": ["t.a", "u.a"]})
          for side in ("u", "(SELECT a, z FROM u) d")] + [
          ("SELECT a * 2 AS k FROM t {join} {side} USING (a)", "k", "u",
           {"JOIN": ["t.a", "u.a"], "LEFT JOIN": ["t.a"], "RIGHT JOIN": ["u.a"], "FULL JOIN": ["t.a", "u.a"]}),
          ("SELECT a FROM t {join} {side} USING (a)", "a", "(SELECT z - 9 AS a FROM u) d",
           {"JOIN": ["t.a", "u.z"], "LEFT JOIN": ["t.a"], "RIGHT JOIN": ["u.z"], "FULL JOIN": ["t.a", "u.z"]}),
          ("SELECT a FROM t NATURAL {join} {side}", "a", "(SELECT a, z FROM u) d",
           {"JOIN": ["t.a", "u.a"], "LEFT JOIN": ["t.a"], "RIGHT JOIN": ["u.a"], "FULL JOIN": ["t.a", "u.a"]}),
      ]],
]


def engine_reads(scratch_engine, dialect, sql, outputs, columns, rows=None):
    """Each output's columns whose change changes it on the engine, over seeded INT tables, and their schema."""
    db = scratch_engine(dialect)
    for n, cols in columns.items():
        db.script(f"CREATE TABLE {n} ({', '.join(f'{c} INT' for c in cols)})")
        db.script(f"INSERT INTO {n} VALUES {(rows or {}).get(n, '(1, 10), (2, 20)')}")

    def run():
        rows = db.run(sql)
        return {o: sorted(repr(row[i]) for row in rows) for i, o in enumerate(outputs)}
    moves = {o: set() for o in outputs}
    for table, cols in columns.items():
        for column in cols:
            base = run()
            db.script(f"UPDATE {table} SET {column} = {column} * 7 + 3")
            after = run()
            db.script(f"UPDATE {table} SET {column} = ({column} - 3) / 7")
            for o in outputs:
                if base[o] != after[o]:
                    moves[o].add(f"{table}.{column}")
    schema = q.Schema.from_json(json.dumps({"dialect": dialect, "tables": {
        n: {"columns": [{"name": c, "type": "INT"} for c in cols]} for n, cols in columns.items()}}))
    return {o: sorted(v) for o, v in moves.items()}, schema


@pytest.mark.parametrize("dialect, sql, expected, with_schema", [c if len(c) == 4 else (*c, True)
                                                                   for c in ELSEWHERE_SOURCES])
def test_a_name_read_beyond_its_relation_has_the_sources_the_engine_reads(scratch_engine, dialect, sql, expected,
                                                                          with_schema, columns=None, rows=None):
    """The module's sources of each output are exactly the columns whose change changes it on the engine."""
    columns = columns or {"t": ["a", "b"], "u": ["a", "z"]}
    moves, schema = engine_reads(scratch_engine, dialect, sql, expected, columns, rows)
    r = q.column_lineage(sql, dialect=dialect, schema=schema) if with_schema else q.column_lineage(sql, dialect=dialect)
    assert r["errors"] == []
    got = {o: sorted(k.replace('"', "") for k in v) for o, v in r["column_dict"].items()}
    assert got == expected
    assert moves == expected


# The same merged columns read inside a block of the query: a WITH query, a derived table, a branch of a set
# operation, a scalar subquery. Each level reads them by the rule the top level does.
MERGED_JOINS = {"postgres": ("JOIN", "LEFT JOIN", "RIGHT JOIN", "FULL JOIN"),
                "duckdb": ("JOIN", "LEFT JOIN", "RIGHT JOIN", "FULL JOIN"),
                "sqlite": ("JOIN", "LEFT JOIN", "RIGHT JOIN", "FULL JOIN"), "mysql": ("JOIN", "LEFT JOIN", "RIGHT JOIN")}
# (item, output, FROM clause, what the output reads by join)
MERGED_BLOCKS = [
    ("a", "a", "t {join} u USING (a)", {"JOIN": ["t.a", "u.a"], "LEFT JOIN": ["t.a"], "RIGHT JOIN": ["u.a"],
                                        "FULL JOIN": ["t.a", "u.a"]}),
    ("a", "a", "t {join} (SELECT a, z FROM u) d USING (a)",
     {"JOIN": ["t.a", "u.a"], "LEFT JOIN": ["t.a"], "RIGHT JOIN": ["u.a"], "FULL JOIN": ["t.a", "u.a"]}),
    ("a", "a", "(SELECT a, b FROM t) d {join} u USING (a)",
     {"JOIN": ["t.a", "u.a"], "LEFT JOIN": ["t.a"], "RIGHT JOIN": ["u.a"], "FULL JOIN": ["t.a", "u.a"]}),
    ("a * 10 AS k", "k", "t {join} u USING (a)", {"JOIN": ["t.a", "u.a"], "LEFT JOIN": ["t.a"], "RIGHT JOIN": ["u.a"],
                                                  "FULL JOIN": ["t.a", "u.a"]}),
    ("a", "a", "t NATURAL {join} (SELECT a, z FROM u) d",
     {"JOIN": ["t.a", "u.a"], "LEFT JOIN": ["t.a"], "RIGHT JOIN": ["u.a"], "FULL JOIN": ["t.a", "u.a"]}),
]
# A side that is a VALUES list reads nothing: where the join keeps its rows the merged column reads nothing of the
# other side either. (Engines that name a VALUES list's columns in its alias; read at the top level too.)
MERGED_VALUES = ("postgres", "duckdb")
MERGED_BLOCKS_OF_VALUES = [
    ("a", "a", "(VALUES (1), (4)) v(a) {join} u USING (a)",
     {"JOIN": ["u.a"], "LEFT JOIN": [], "RIGHT JOIN": ["u.a"], "FULL JOIN": ["u.a"]}),
    # A value a subquery computes reads what the subquery reads (t.b's greatest is 20).
    ("a", "a", "(VALUES ((SELECT max(b) FROM t) / 10), (4)) v(a) {join} u USING (a)",
     {"JOIN": ["t.b", "u.a"], "LEFT JOIN": ["t.b"], "RIGHT JOIN": ["u.a"], "FULL JOIN": ["t.b", "u.a"]}),
]
MERGED_LEVELS = {
    "a-cte": "WITH c AS (SELECT {item} FROM {source}) SELECT {out} FROM c",
    "a-derived-table": "SELECT e.{out} FROM (SELECT {item} FROM {source}) e",
    "a-star-of-a-cte": "WITH c AS (SELECT * FROM {source}) SELECT {out} FROM c",
    "a-union-branch": "SELECT 0 AS {out} UNION ALL SELECT {item} FROM {source}",
    "a-scalar-subquery": "SELECT (SELECT max({out}) FROM (SELECT {item} FROM {source}) e) AS {out}",
    "a-scalar-subquery-of-the-join": "SELECT (SELECT max(a) FROM {source}) AS {out}",
    "a-cte-of-a-scalar-subquery-of-the-join": "WITH c AS (SELECT (SELECT max(a) FROM {source}) AS {out}) SELECT {out} FROM c",
    "a-derived-table-of-a-scalar-subquery-of-the-join": "SELECT e.{out} FROM (SELECT (SELECT max(a) FROM {source}) AS {out}) e",
    "a-later-branch-of-a-scalar-subquery-of-the-join": "SELECT 0 AS {out} UNION ALL SELECT (SELECT max(a) FROM {source})",
}


def merged_level_cases():
    for dialect, joins in MERGED_JOINS.items():
        levels = {"the-top-level": "SELECT {item} FROM {source}", **MERGED_LEVELS}
        for level, wrap in levels.items():
            blocks = [] if level == "the-top-level" else MERGED_BLOCKS
            if dialect in MERGED_VALUES and not level.startswith("a-star") and not level.endswith("of-the-join"):
                blocks = blocks + MERGED_BLOCKS_OF_VALUES
            for item, out, source, reads in blocks:
                if level == "a-star-of-a-cte" and out != "a" or level.endswith("of-the-join") and out != "a":
                    continue
                for join in joins:
                    for with_schema in (True, False):
                        if not with_schema and (level == "a-star-of-a-cte" or "NATURAL" in source):
                            continue  # a star's or a NATURAL join's columns are not known without one
                        sql = wrap.format(item=item, out=out, source=source.format(join=join))
                        yield pytest.param(dialect, sql, {out: sorted(reads[join])}, with_schema,
                                           id=f"{dialect}-{level}-{sql}-{'schema' if with_schema else 'no-schema'}")


@pytest.mark.parametrize("dialect, sql, expected, with_schema", list(merged_level_cases()))
def test_a_merged_column_inside_a_block_reads_what_the_engine_reads(scratch_engine, dialect, sql, expected,
                                                                     with_schema):
    test_a_name_read_beyond_its_relation_has_the_sources_the_engine_reads(scratch_engine, dialect, sql, expected,
                                                                          with_schema)


# An aggregating scalar subquery reads the rows of a block (a derived table, a WITH query, a WITH query under an
# alias of its own); what picks the block's rows — its WHERE, its joins' conditions — picks the aggregate's inputs,
# wherever the block is written. Each block's expected reads per aggregate, proven on the engines.
BLOCK_READS = [
    ("SELECT u.z AS v FROM t JOIN u ON t.a = u.a", {"sum(v)": ["t.a", "u.a", "u.z"], "count(*)": ["t.a", "u.a"]}),
    ("SELECT z AS v FROM t JOIN u USING (a)", {"sum(v)": ["t.a", "u.a", "u.z"], "count(*)": ["t.a", "u.a"]}),
    ("SELECT t.b AS v FROM t, u WHERE t.a = u.a", {"sum(v)": ["t.a", "t.b", "u.a"], "count(*)": ["t.a", "u.a"]}),
    ("SELECT b AS v FROM t WHERE a > 1", {"sum(v)": ["t.a", "t.b"], "count(*)": ["t.a"]}),
]
# An outer join's USING: each key matches twice, so the join repeats the rows it keeps once per match, and a call
# that counts repeats moves with both sides' keys whichever side the merged name shows.
REPEATED_ROWS = {"t": "(1, 10), (1, 11), (2, 20)", "u": "(1, 7), (1, 8), (2, 9)"}
REPEATED_BLOCK_READS = [
    ("SELECT b AS v FROM t LEFT JOIN u USING (a)", {"sum(v)": ["t.a", "t.b", "u.a"], "count(*)": ["t.a", "u.a"],
                                                     "avg(v)": ["t.a", "t.b", "u.a"]}),
    ("SELECT u.z AS v FROM t RIGHT JOIN u USING (a)", {"sum(v)": ["t.a", "u.a", "u.z"], "count(*)": ["t.a", "u.a"]}),
    ("SELECT t.b AS v FROM t FULL JOIN u USING (a)", {"sum(v)": ["t.a", "t.b", "u.a"], "count(*)": ["t.a", "u.a"]}),
]
BLOCK_PLACES = {
    "a-derived-table": "SELECT (SELECT {agg} FROM ({block}) e) AS m",
    "a-with-query": "WITH c AS ({block}) SELECT (SELECT {agg} FROM c) AS m",
    "an-aliased-with-query": "WITH c AS ({block}) SELECT (SELECT {agg} FROM c e) AS m",
    "a-with-query-read-through-another": "WITH c AS ({block}), d AS (SELECT v FROM c) SELECT (SELECT {agg} FROM d) AS m",
    "a-with-query-of-the-subquery": "SELECT (WITH c AS ({block}) SELECT {agg} FROM c) AS m",
    # The block's join written in the subquery itself, the value in place of v.
    "the-subquerys-own-from": "SELECT (SELECT {agg} FROM {block}) AS m",
    # Past any depth a reader might stop at: each step passes the block's rows on as they are.
    "the-last-of-a-long-chain-of-with-queries": "WITH c0 AS ({block}), "
    + ", ".join(f"c{i} AS (SELECT v FROM c{i - 1})" for i in range(1, 70)) + " SELECT (SELECT {agg} FROM c69) AS m",
    "a-derived-table-nested-deep": "SELECT (SELECT {agg} FROM "
    + "(SELECT v FROM " * 69 + "({block}) e0" + "".join(f") e{i}" for i in range(1, 70)) + ") AS m",
}
# Engines that refuse a place: SQLite's parser and MariaDB stop at a nesting this deep, MariaDB at 64 WITH queries.
DEEP_PLACES = {"a-derived-table-nested-deep": {"sqlite", "mysql"}, "the-last-of-a-long-chain-of-with-queries": {"mysql"}}


def block_place(place, agg, block):
    if "FROM {block})" not in place:
        return place.format(agg=agg, block=block)
    value, source = block.removeprefix("SELECT ").split(" AS v FROM ")
    return place.format(agg=re.sub(r"\bv\)", f"{value})", agg), block=source)


@pytest.mark.parametrize("dialect, sql, expected, rows", [
    pytest.param(d, block_place(place, agg, block), {"m": reads}, rows, id=f"{d}-{name}-{agg}-{block}")
    for d in ("postgres", "duckdb", "sqlite", "mysql")
    for name, place in BLOCK_PLACES.items()
    for blocks, rows in ((BLOCK_READS, None), (REPEATED_BLOCK_READS, REPEATED_ROWS))
    for block, by_agg in blocks
    if not (d == "mysql" and "FULL" in block)  # MariaDB has no FULL JOIN
    if d not in DEEP_PLACES.get(name, ())
    for agg, reads in by_agg.items()])
def test_what_picks_a_blocks_rows_counts_for_a_subquery_aggregating_it(scratch_engine, dialect, sql, expected, rows):
    test_a_name_read_beyond_its_relation_has_the_sources_the_engine_reads(scratch_engine, dialect, sql, expected, True,
                                                                          rows=rows)


# A call blind to repeats (max, min, a DISTINCT count) reads an outer join's condition only where the rows the join
# pairs or drops reach the value: a read of the side it does not keep, or of both sides. A DISTINCT block passes no
# repeats on. A USING key after a join that merged it is the merged side's; a NATURAL join's keys are the columns
# its sides share. Over rows whose keys match twice.
JOINED_COLUMNS = {"t": ["a", "b"], "u": ["a", "z"], "w": ["a", "y"]}
JOINED_ROWS = {**REPEATED_ROWS, "w": "(1, 5), (2, 6)"}
JOINED_BLOCK_READS = [
    ("SELECT a AS v FROM t RIGHT JOIN u USING (a)", {"max(v)": ["u.a"], "sum(DISTINCT v)": ["u.a"]}),
    ("SELECT u.z AS v FROM t FULL JOIN u ON t.a = u.a", {"max(v)": ["u.z"], "min(v)": ["u.z"]}),
    ("SELECT t.b AS v FROM t LEFT JOIN u ON t.a = u.a", {"min(v)": ["t.b"], "sum(DISTINCT v)": ["t.b"]}),
    ("SELECT t.b AS v FROM t LEFT JOIN u ON t.a = u.a LEFT JOIN w ON u.a = w.a", {"max(v)": ["t.b"]}),
    ("SELECT w.y AS v FROM t LEFT JOIN u ON t.a = u.a RIGHT JOIN w ON t.a = w.a", {"max(v)": ["w.y"]}),
    ("SELECT u.z AS v FROM t LEFT JOIN u USING (a)", {"max(v)": ["t.a", "u.a", "u.z"]}),
    ("SELECT t.b AS v FROM t RIGHT JOIN u USING (a)", {"min(v)": ["t.a", "t.b", "u.a"]}),
    ("SELECT DISTINCT b AS v FROM t LEFT JOIN u USING (a)", {"sum(v)": ["t.b"], "max(v)": ["t.b"]}),
    ("SELECT a AS v FROM t LEFT JOIN u USING (a) JOIN w USING (a)", {"max(v)": ["t.a", "w.a"],
                                                                      "sum(v)": ["t.a", "u.a", "w.a"]}),
    # A derived side's key reads what the side selects for it.
    ("SELECT d.z AS v FROM t LEFT JOIN (SELECT a, z FROM u) d ON t.a = d.a", {"sum(v)": ["t.a", "u.a", "u.z"],
                                                                              "max(v)": ["t.a", "u.a", "u.z"]}),
    ("SELECT z AS v FROM t NATURAL JOIN u", {"sum(v)": ["t.a", "u.a", "u.z"], "max(v)": ["t.a", "u.a", "u.z"]}),
    ("SELECT t.b AS v FROM t NATURAL LEFT JOIN u", {"count(*)": ["t.a", "u.a"], "max(v)": ["t.b"]}),
]


@pytest.mark.parametrize("dialect, sql, expected", [
    pytest.param(d, block_place(place, agg, block), {"m": reads}, id=f"{d}-{name}-{agg}-{block}")
    for d in ("postgres", "duckdb", "sqlite", "mysql")
    for name, place in BLOCK_PLACES.items()
    for block, by_agg in JOINED_BLOCK_READS
    if not (d == "mysql" and "FULL" in block)
    if d not in DEEP_PLACES.get(name, ())
    for agg, reads in by_agg.items()])
def test_an_outer_join_picks_a_subquerys_rows_only_where_its_call_sees_them(scratch_engine, dialect, sql, expected):
    test_a_name_read_beyond_its_relation_has_the_sources_the_engine_reads(scratch_engine, dialect, sql, expected, True,
                                                                          columns=JOINED_COLUMNS, rows=JOINED_ROWS)


# An AS OF join's USING column: each left row meets the nearest right row at or below it, so the merged column of
# an inner one moves with both sides, and of a LEFT one (which keeps every left row) shows the left side's value.
ASOF_ROWS = {"t": "(1, 10), (3, 11), (5, 20)", "u": "(0, 7), (2, 8), (5, 9)"}
ASOF_MERGES = [
    ("SELECT a FROM t ASOF JOIN u USING (a)", {"a": ["t.a", "u.a"]}),
    ("SELECT a FROM t ASOF LEFT JOIN u USING (a)", {"a": ["t.a"]}),
    ("SELECT a * 10 AS k FROM t ASOF LEFT JOIN u USING (a)", {"k": ["t.a"]}),
    ("SELECT a, t.b FROM t ASOF LEFT JOIN u USING (a)", {"a": ["t.a"], "b": ["t.b"]}),
    ("SELECT (SELECT max(a) FROM t ASOF LEFT JOIN u USING (a)) AS m", {"m": ["t.a"]}),
    ("SELECT (SELECT sum(a) FROM t ASOF LEFT JOIN u USING (a)) AS m", {"m": ["t.a"]}),
]


@pytest.mark.parametrize("sql, expected", ASOF_MERGES, ids=[c[0] for c in ASOF_MERGES])
def test_an_as_of_joins_merged_column_reads_what_the_engine_reads(scratch_engine, sql, expected):
    test_a_name_read_beyond_its_relation_has_the_sources_the_engine_reads(scratch_engine, "duckdb", sql, expected, True,
                                                                          rows=ASOF_ROWS)


# Every spelling of an AS OF join DuckDB reads, by the rows it keeps. Its condition picks the one right row each left
# row meets, so a call over the join reads its keys, save where the rows cannot move the call: a LEFT one keeps each
# left row once, which fixes a count of rows and a call over the left side alone.
ASOF_SPELLINGS = {"ASOF JOIN": "inner", "ASOF INNER JOIN": "inner", "ASOF LEFT JOIN": "left",
                  "ASOF LEFT OUTER JOIN": "left", "ASOF RIGHT JOIN": "right", "ASOF RIGHT OUTER JOIN": "right",
                  "ASOF FULL JOIN": "full", "ASOF FULL OUTER JOIN": "full"}
KEYS = ["t.a", "u.a"]
ASOF_CALLS = [
    ("SELECT (SELECT count(*) FROM t {join} u USING (a)) AS m", {"inner": KEYS, "left": [], "right": KEYS,
                                                                  "full": KEYS}),
    ("SELECT (SELECT count(*) FROM t {join} u ON t.a >= u.a) AS m", {"inner": KEYS, "left": [], "right": KEYS,
                                                                      "full": KEYS}),
    ("SELECT (SELECT sum(t.b) FROM t {join} u USING (a)) AS m", {"inner": KEYS + ["t.b"], "left": ["t.b"],
                                                                  "right": KEYS + ["t.b"], "full": ["t.b"]}),
    ("SELECT (SELECT sum(u.z) FROM t {join} u USING (a)) AS m", {k: KEYS + ["u.z"] for k in ("inner", "left",
                                                                                             "right", "full")}),
    ("SELECT (SELECT sum(u.z) FROM t {join} u ON t.a >= u.a) AS m", {k: KEYS + ["u.z"] for k in ("inner", "left",
                                                                                                  "right", "full")}),
    ("SELECT (SELECT max(a) FROM t {join} u USING (a)) AS m", {"inner": KEYS, "left": ["t.a"], "right": ["u.a"],
                                                                "full": KEYS}),
    ("WITH c AS (SELECT u.z AS v FROM t {join} u USING (a)) SELECT (SELECT sum(v) FROM c) AS m",
     {k: KEYS + ["u.z"] for k in ("inner", "left", "right", "full")}),
]
# Rows whose changed keys change the pairs: t's 1 meets no u row, two t rows meet u's 2, and t's greatest row loses
# its match once u's keys grow.
ASOF_SPELLING_ROWS = {"t": "(6, 5), (3, 3), (2, 2), (1, 23)", "u": "(2, 5), (5, 15), (6, 19)"}


ASOF_FULL_WAITS = pytest.mark.xfail(strict=True, reason=(
    "waits on the statement parser reading ASOF FULL JOIN, with a refusal where a target has no AS OF join"))


@pytest.mark.parametrize("sql, expected", [
    pytest.param(sql.format(join=join), {"m": sorted(reads[kind])}, id=sql.format(join=join),
                 marks=[ASOF_FULL_WAITS] if kind == "full" else [])
    for join, kind in ASOF_SPELLINGS.items()
    for sql, reads in ASOF_CALLS])
def test_every_as_of_spelling_reads_the_keys_that_pick_its_rows(scratch_engine, sql, expected):
    test_a_name_read_beyond_its_relation_has_the_sources_the_engine_reads(scratch_engine, "duckdb", sql, expected, True,
                                                                          rows=ASOF_SPELLING_ROWS)


# A SEMI or ANTI join gives its left side's columns only: a bare name is the left side's, and the right side's
# rows only pick which left rows stay.
SEMI_CALLS = [
    ("SELECT (SELECT count(a) FROM t {join} u ON t.a = u.a) AS m", ["t.a", "u.a"]),
    ("SELECT (SELECT sum(b) FROM t {join} u USING (a)) AS m", ["t.a", "t.b", "u.a"]),
    ("SELECT (SELECT max(a) FROM t {join} u ON t.a < u.a) AS m", ["t.a", "u.a"]),
    ("SELECT (SELECT sum(v) FROM (SELECT a AS v FROM t {join} u USING (a)) e) AS m", ["t.a", "u.a"]),
]
SEMI_ROWS = {"t": "(1, 10), (3, 11), (4, 20)", "u": "(1, 7), (4, 8), (4, 9)"}


SEMI_NAME_WAITS = pytest.mark.xfail(strict=True, reason=(
    "waits on a call of the top-level query reading the keys of the SEMI or ANTI join that picks its rows (the "
    "bare name is already the shown side's)"))


@pytest.mark.parametrize("sql, expected", [
    pytest.param(sql.format(join=join), {"m": reads}, id=sql.format(join=join))
    for join in ("SEMI JOIN", "ANTI JOIN") for sql, reads in SEMI_CALLS] + [
    # The left side is not the one a bare name would reach by the relations' order alone.
    pytest.param(f"SELECT count(a) AS m FROM u {join} t ON u.a = t.a", {"m": ["t.a", "u.a"]}, marks=SEMI_NAME_WAITS,
                 id=f"top-level-{join}") for join in ("SEMI JOIN", "ANTI JOIN")])
def test_a_semi_or_anti_join_shows_its_left_side_only(scratch_engine, sql, expected):
    test_a_name_read_beyond_its_relation_has_the_sources_the_engine_reads(scratch_engine, "duckdb", sql, expected, True,
                                                                          rows=SEMI_ROWS)


# What a SEMI or ANTI join shows is its left side's columns alone, wherever the join stands and however its
# columns are asked for: the engine describes only those, and each reads its own column (the right side only
# picks which rows stay, which the query's own outputs do not read).
SHOWN_SIDE_TABLES = {"t": ["a", "b", "k"], "u": ["a", "z", "k"]}
SHOWN_SIDE_CASES = [(sql.format(join=join), expected) for join in ("SEMI JOIN", "ANTI JOIN") for sql, expected in [
    ("SELECT * FROM t {join} u USING (a)", {"a": ["t.a"], "b": ["t.b"], "k": ["t.k"]}),
    ("SELECT * FROM t {join} u ON t.a < u.a", {"a": ["t.a"], "b": ["t.b"], "k": ["t.k"]}),
    ("SELECT x.* FROM (SELECT * FROM t {join} u ON t.a = u.a) x", {"a": ["t.a"], "b": ["t.b"], "k": ["t.k"]}),
    ("WITH c AS (SELECT * FROM t {join} u USING (a)) SELECT * FROM c", {"a": ["t.a"], "b": ["t.b"], "k": ["t.k"]}),
    ("SELECT a AS m FROM t {join} u USING (a)", {"m": ["t.a"]}),
    # A name both sides have is the shown side's, and one only the other side has is none.
    ("SELECT k AS m FROM t {join} u USING (a)", {"m": ["t.k"]}),
    ("SELECT count(a) AS m FROM u {join} t ON u.a = t.a", {"m": ["u.a"]}),
]]


@pytest.mark.parametrize("sql, expected", SHOWN_SIDE_CASES, ids=[c[0] for c in SHOWN_SIDE_CASES])
def test_a_join_that_only_tests_rows_shows_the_left_side_alone(duckdb_engine, sql, expected):
    for n, cols in SHOWN_SIDE_TABLES.items():
        duckdb_engine.script(f"CREATE OR REPLACE TABLE {n} ({', '.join(f'{c} INT' for c in cols)})")
    assert [row[0] for row in duckdb_engine.run(f"DESCRIBE {sql}")] == list(expected)
    r = q.column_lineage(sql, dialect="duckdb", schema=q.Schema.from_json(json.dumps({"dialect": "duckdb", "tables": {
        n: {"columns": [{"name": c, "type": "INT"} for c in cols]} for n, cols in SHOWN_SIDE_TABLES.items()}})))
    assert r["errors"] == []
    assert {o: sorted(k.replace('"', "") for k in v) for o, v in r["column_dict"].items()} == expected


# The rows such a join keeps are picked by its keys, and so are those an EXISTS or IN test keeps: a subquery whose
# value counts its rows reads them, in its own WHERE or in a derived table's.
ROW_TEST_CASES = [
    *[(sql.format(join=join), expected) for join in ("SEMI JOIN", "ANTI JOIN") for sql, expected in [
        ("SELECT (SELECT count(*) FROM t {join} u USING (a)) AS m", {"m": ["t.a", "u.a"]}),
        # After a plain join the left side is both relations; the test reads what its condition names.
        ("SELECT (SELECT count(*) FROM t JOIN w ON t.a = w.a {join} u ON u.a < w.y) AS m",
         {"m": ["t.a", "u.a", "w.a", "w.y"]}),
    ]],
    *[(sql.format(test=test), expected) for test in ("EXISTS", "NOT EXISTS") for sql, expected in [
        ("SELECT (SELECT count(*) FROM t WHERE {test} (SELECT 1 FROM u WHERE u.a = t.a)) AS m", {"m": ["t.a", "u.a"]}),
        ("SELECT (SELECT sum(b) FROM t WHERE {test} (SELECT 1 FROM u WHERE u.a = t.a AND u.z > 7)) AS m",
         {"m": ["t.a", "t.b", "u.a", "u.z"]}),
        ("SELECT (SELECT sum(v) FROM (SELECT b AS v FROM t WHERE {test} (SELECT 1 FROM u WHERE u.a = t.a)) e) AS m",
         {"m": ["t.a", "t.b", "u.a"]}),
    ]],
    ("SELECT (SELECT count(*) FROM t WHERE a IN (SELECT a FROM u)) AS m", {"m": ["t.a", "u.a"]}),
    ("SELECT (SELECT count(*) FROM t WHERE a NOT IN (SELECT a FROM u WHERE z > 8)) AS m", {"m": ["t.a", "u.a", "u.z"]}),
]
ROW_TEST_ROWS = {"t": "(1, 10), (3, 11), (4, 20)", "u": "(1, 7), (4, 8), (4, 9)", "w": "(1, 0), (4, 6), (3, 2)"}


@pytest.mark.parametrize("sql, expected", ROW_TEST_CASES, ids=[c[0] for c in ROW_TEST_CASES])
def test_a_test_of_rows_reads_the_keys_that_pick_them(scratch_engine, sql, expected):
    test_a_name_read_beyond_its_relation_has_the_sources_the_engine_reads(
        scratch_engine, "duckdb", sql, expected, True, columns={"t": ["a", "b"], "u": ["a", "z"], "w": ["a", "y"]},
        rows=ROW_TEST_ROWS)


def test_track_lineage_gives_a_table_made_over_a_semi_join_its_left_side_only():
    schema = q.Schema.from_json(json.dumps({"dialect": "duckdb", "tables": {
        "t": {"columns": [{"name": c, "type": "INT"} for c in ("a", "b", "k")]},
        "u": {"columns": [{"name": c, "type": "INT"} for c in ("a", "z", "k")]}}}))
    # By hand from the engine's table: DESCRIBE v gives a, b, k, each t's.
    r = q.track_lineage(["CREATE TABLE v AS SELECT * FROM t SEMI JOIN u USING (a)", "SELECT * FROM v"], schema)
    edges = r["queries"][0]["edges"]
    assert sorted((e["target"]["column"], f"{e['source']['table']}.{e['source']['column']}") for e in edges) == [
        ("a", "t.a"), ("b", "t.b"), ("k", "t.k")]


# A parenthesised join is one side of the join around it: the column its USING merged meets the other side's by
# the same rule, at every level. USING itself says each side has the column, so no schema is needed to know it.
NESTED_SHAPES = [
    ("({inner}) {outer} w USING (a)", lambda inner, w, outer: merge_reads(inner, w, outer)),
    ("w {outer} ({inner}) USING (a)", lambda inner, w, outer: merge_reads(w, inner, outer)),
]
# Sides that share only some keys (and the inner join a key the outer side lacks), so each side's key shows in
# the rows a join keeps.
NESTED_ROWS = {"t": "(1, 10), (2, 20), (5, 50)", "u": "(2, 20), (3, 30), (5, 50)", "w": "(1, 10), (2, 20), (3, 30)"}
NESTED_LEVELS = {
    "the-top-level": "SELECT a FROM {source}",
    "a-cte": "WITH c AS (SELECT a FROM {source}) SELECT a FROM c",
    "a-derived-table": "SELECT e.a FROM (SELECT a FROM {source}) e",
}


def merge_reads(left, right, join):
    return {"JOIN": left | right, "FULL JOIN": left | right, "LEFT JOIN": left, "RIGHT JOIN": right}[join]


def nested_join_cases():
    for dialect, joins in MERGED_JOINS.items():
        for inner_join in joins:
            inner = merge_reads({"t.a"}, {"u.a"}, inner_join)
            for outer_join in joins:
                for shape, reads in NESTED_SHAPES:
                    source = shape.format(inner=f"t {inner_join} u USING (a)", outer=outer_join)
                    for level, wrap in NESTED_LEVELS.items():
                        for with_schema in (True, False):
                            yield pytest.param(dialect, wrap.format(source=source),
                                               {"a": sorted(reads(inner, {"w.a"}, outer_join))}, with_schema,
                                               id=f"{dialect}-{level}-{source}-{'schema' if with_schema else 'no-schema'}")


@pytest.mark.parametrize("dialect, sql, expected, with_schema", list(nested_join_cases()))
def test_a_column_merged_by_a_parenthesised_join_reads_what_the_engine_reads(scratch_engine, dialect, sql, expected,
                                                                              with_schema):
    test_a_name_read_beyond_its_relation_has_the_sources_the_engine_reads(
        scratch_engine, dialect, sql, expected, with_schema, columns={"t": ["a", "b"], "u": ["a", "z"], "w": ["a", "y"]},
        rows=NESTED_ROWS)


# The script tracker reads a merged column by the same rule with its own reader: its edges name the sides the
# join shows, never an unknown table.
TRACKED_MERGES = [
    ("SELECT a FROM t {join} u USING (a)", "a", lambda join: merge_reads({"t.a"}, {"u.a"}, join)),
    ("SELECT a * 10 AS k FROM t {join} u USING (a)", "k", lambda join: merge_reads({"t.a"}, {"u.a"}, join)),
    ("SELECT a FROM t {join} (SELECT a, z FROM u) d USING (a)", "a", lambda join: merge_reads({"t.a"}, {"u.a"}, join)),
    ("SELECT a FROM (SELECT a, b FROM t) d {join} u USING (a)", "a", lambda join: merge_reads({"t.a"}, {"u.a"}, join)),
    ("SELECT a FROM t NATURAL {join} u", "a", lambda join: merge_reads({"t.a"}, {"u.a"}, join)),
    # A later join meets the column the earlier one merged.
    ("SELECT a FROM t {join} u USING (a) {join} w USING (a)", "a",
     lambda join: merge_reads(merge_reads({"t.a"}, {"u.a"}, join), {"w.a"}, join)),
    ("SELECT a FROM t JOIN u USING (a) {join} w USING (a)", "a",
     lambda join: merge_reads({"t.a", "u.a"}, {"w.a"}, join)),
]


def tracked_merge_cases():
    for dialect, joins in MERGED_JOINS.items():
        for shape, out, reads in TRACKED_MERGES:
            for join in joins:
                sql = shape.format(join=join)
                yield pytest.param(dialect, sql, {out: sorted(reads(join))}, id=f"{dialect}-{sql}")


@pytest.mark.parametrize("dialect, sql, expected", list(tracked_merge_cases()))
def test_track_lineage_reads_a_merged_column_as_the_engine_does(scratch_engine, dialect, sql, expected):
    columns = {"t": ["a", "b"], "u": ["a", "z"], "w": ["a", "y"]}
    moves, schema = engine_reads(scratch_engine, dialect, sql, expected, columns, NESTED_ROWS)
    query = q.track_lineage([sql], schema)["queries"][0]
    got = {o: sorted(f"{e['source']['table']}.{e['source']['column']}" for e in query["edges"]
                     if e["target"]["column"] == o) for o in expected}
    assert got == expected
    assert moves == expected


@pytest.mark.parametrize("sql, kept, expected", FILTERS, ids=[f"filtering-side-{i}" for i in range(len(FILTERS))])
def test_a_side_that_only_filters_gives_no_value(postgres_engine, sql, kept, expected):
    """Whatever a column only the filtering side reads becomes, every value the query shows is one the query
    without that side shows: the column decides which rows stay, never what they hold."""
    pg = postgres_engine
    seed(pg)
    given = {o: set(v) for o, v in outputs(pg, kept, None).items()}
    read = {s for sources in expected.values() for s in sources}
    r = q.column_lineage(sql, schema=SCHEMA)
    assert {s for v in r["column_dict"].values() for s in v} == {key(*s) for s in read}
    for table, cols in TABLES.items():
        for column, _ in cols:
            if (table, column) in read:
                continue
            for kind in ("value", "null"):
                new = "NULL" if kind == "null" else (f"{column} * 7 + 3" if dict(cols)[column] == "INT"
                                                     else f"{column} || 'z'")
                pg.script(f"BEGIN; UPDATE {table} SET {column} = {new}")
                try:
                    shown = outputs(pg, sql, None)
                finally:
                    pg.script("ROLLBACK")
                for o, values in shown.items():
                    assert set(values) <= given[o], (table, column, kind, o)


# A star over relations that share a column name shows each relation's column, and so do items of one name:
# the first keeps the name, a later one is keyed by the relation that shows it (u.a). Only a USING or NATURAL
# join merges a column.
# (query, [(key, sources)] in the engine's column order, whether the query only projects[, pending reason])
SAME_NAMES = [
    ("SELECT t.a, u.a FROM t JOIN u ON t.a = u.a", [("a", [("t", "a")]), ("u.a", [("u", "a")])], False),
    ("SELECT t.a, u.a, t.b FROM t, u", [("a", [("t", "a")]), ("u.a", [("u", "a")]), ("b", [("t", "b")])], True),
    ("SELECT t.a AS k, u.z AS k FROM t, u", [("k", [("t", "a")]), ("u.k", [("u", "z")])], True),
    ("SELECT t.a, t.a FROM t", [("a", [("t", "a")]), ("t.a", [("t", "a")])], True),
    ("SELECT x.a, y.a FROM t x JOIN t y ON x.b = y.b", [("a", [("t", "a")]), ("y.a", [("t", "a")])], False),
    ("SELECT d.a, u.a FROM (SELECT b AS a FROM t) d, u", [("a", [("t", "b")]), ("u.a", [("u", "a")])], True),
    ("WITH c AS (SELECT z AS a FROM u) SELECT c.a, t.a FROM c, t", [("a", [("u", "z")]), ("t.a", [("t", "a")])],
     True),
    ("SELECT * FROM t JOIN u ON t.a = u.a",
     [("a", [("t", "a")]), ("b", [("t", "b")]), ("c", [("t", "c")]), ("s", [("t", "s")]), ("x", [("t", "x")]),
      ("u.a", [("u", "a")]), ("z", [("u", "z")])], False),
    ("SELECT u.*, t.* FROM t JOIN u ON t.a = u.a",
     [("a", [("u", "a")]), ("z", [("u", "z")]), ("t.a", [("t", "a")]), ("b", [("t", "b")]), ("c", [("t", "c")]),
      ("s", [("t", "s")]), ("x", [("t", "x")])], False),
    ("SELECT * FROM t JOIN u USING (a) JOIN t2 ON true",
     [("a", [("t", "a"), ("u", "a")]), ("b", [("t", "b")]), ("c", [("t", "c")]), ("s", [("t", "s")]),
      ("x", [("t", "x")]), ("z", [("u", "z")]), ("p", [("t2", "p")]), ("q", [("t2", "q")])], False),
    ("SELECT * FROM t NATURAL JOIN u",
     [("a", [("t", "a"), ("u", "a")]), ("b", [("t", "b")]), ("c", [("t", "c")]), ("s", [("t", "s")]),
      ("x", [("t", "x")]), ("z", [("u", "z")])], False),
    ("SELECT * FROM (SELECT a, b FROM t) d JOIN u ON d.a = u.a",
     [("a", [("t", "a")]), ("b", [("t", "b")]), ("u.a", [("u", "a")]), ("z", [("u", "z")])], False),
    ("WITH c AS (SELECT a, count(*) AS n FROM u GROUP BY a) SELECT * FROM c JOIN t ON c.a = t.a",
     [("a", [("u", "a")]), ("n", []), ("t.a", [("t", "a")]), ("b", [("t", "b")]), ("c", [("t", "c")]),
      ("s", [("t", "s")]), ("x", [("t", "x")])], False),
    ("SELECT * FROM u x CROSS JOIN u y",
     [("a", [("u", "a")]), ("z", [("u", "z")]), ("y.a", [("u", "a")]), ("y.z", [("u", "z")])], True),
    # A star beside items of its names, before or after them: the star's places and the items' are apart.
    ("SELECT t.a, t.b, u.* FROM t JOIN u ON t.a = u.a",
     [("a", [("t", "a")]), ("b", [("t", "b")]), ("u.a", [("u", "a")]), ("z", [("u", "z")])], False),
    ("SELECT u.*, t.a FROM t JOIN u ON t.a = u.a", [("a", [("u", "a")]), ("z", [("u", "z")]), ("t.a", [("t", "a")])],
     False),
    ("SELECT t.*, u.a FROM t, u",
     [("a", [("t", "a")]), ("b", [("t", "b")]), ("c", [("t", "c")]), ("s", [("t", "s")]), ("x", [("t", "x")]),
      ("u.a", [("u", "a")])], True),
    ("SELECT public.u.*, public.t.a FROM public.t, public.u",
     [("a", [("u", "a")]), ("z", [("u", "z")]), ("public.t.a", [("t", "a")])], True),
    ("SELECT *, t.a FROM t",
     [("a", [("t", "a")]), ("b", [("t", "b")]), ("c", [("t", "c")]), ("s", [("t", "s")]), ("x", [("t", "x")]),
      ("t.a", [("t", "a")])], True),
    ("SELECT public.u.*, public.t.a FROM t, u",
     [("a", [("u", "a")]), ("z", [("u", "z")]), ("public.t.a", [("t", "a")])], True),
    # A later place of a name that reads no one relation is keyed by its place, counted from 1.
    ("SELECT t.a, 1 AS a FROM t", [("a", [("t", "a")]), ("2.a", [])], True),
    ("SELECT t.a, t.b + u.a AS a FROM t, u", [("a", [("t", "a")]), ("2.a", [("t", "b"), ("u", "a")])], True),
    ("SELECT 1 AS a, 2 AS a FROM t", [("a", []), ("2.a", [])], True),
    # An unqualified name of a column a USING or NATURAL join merges reads both sides; a qualified one its own.
    ("SELECT a, u.a FROM t JOIN u USING (a)", [("a", [("t", "a"), ("u", "a")]), ("u.a", [("u", "a")])], False),
    ("SELECT t.a, a FROM t JOIN u USING (a)", [("a", [("t", "a")]), ("2.a", [("t", "a"), ("u", "a")])], False),
    ("SELECT a, t.a FROM t NATURAL JOIN u", [("a", [("t", "a"), ("u", "a")]), ("t.a", [("t", "a")])], False),
    # Two tables of one bare name in two schemas: USING merges only its column, each keeps its others.
    ("SELECT * FROM t JOIN s.t USING (a)",
     [("a", [("t", "a"), ("s.t", "a")]), ("b", [("t", "b")]), ("c", [("t", "c")]), ("s", [("t", "s")]),
      ("x", [("t", "x")]), ("w", [("s.t", "w")])], False),
    ("SELECT y.*, x.b FROM t x JOIN s.t y USING (a)", [("a", [("s.t", "a")]), ("w", [("s.t", "w")]), ("b", [("t", "b")])],
     False),
    # A set operation's places are the first branch's, each reading what every branch has in that place.
    # A star in a branch stands for its columns in their places, whichever branch holds it.
    ("SELECT t.a, t.b FROM t UNION ALL SELECT * FROM t2",
     [("a", [("t", "a"), ("t2", "p")]), ("b", [("t", "b"), ("t2", "q")])], True),
    ("SELECT * FROM t2 UNION ALL SELECT t.a, u.a FROM t, u",
     [("p", [("t2", "p"), ("t", "a")]), ("q", [("t2", "q"), ("u", "a")])], True),
    ("SELECT t.a, u.a FROM t, u UNION ALL SELECT t2.* FROM t2",
     [("a", [("t", "a"), ("t2", "p")]), ("u.a", [("u", "a"), ("t2", "q")])], True),
    ("SELECT t.a, t.b FROM t UNION ALL SELECT * FROM t2 UNION SELECT u.z, u.a FROM u",
     [("a", [("t", "a"), ("t2", "p"), ("u", "z")]), ("b", [("t", "b"), ("t2", "q"), ("u", "a")])], False),
    ("SELECT t.a, u.a FROM t, u UNION ALL SELECT t2.p, t2.p FROM t2",
     [("a", [("t", "a"), ("t2", "p")]), ("u.a", [("u", "a"), ("t2", "p")])], True),
    ("SELECT t.a, u.a FROM t, u UNION ALL SELECT t2.p, t2.q FROM t2",
     [("a", [("t", "a"), ("t2", "p")]), ("u.a", [("u", "a"), ("t2", "q")])], True),
]


@pytest.mark.parametrize("sql, expected, pure", [
    pytest.param(*c[:3], id=c[0], marks=[pytest.mark.xfail(strict=True, reason=c[3])] if len(c) > 3 else [])
    for c in SAME_NAMES])
def test_a_star_keeps_every_column_of_a_shared_name(postgres_engine, sql, expected, pure):
    r = q.column_lineage(sql, schema=SCHEMA)
    assert r["errors"] == []
    assert {o: sorted(v) for o, v in r["column_dict"].items()} == {
        o: sorted(key(*s) for s in sources) for o, sources in expected}
    pg = postgres_engine
    seed(pg)

    def columns():
        cur = pg.con.cursor()
        try:
            cur.execute(sql)
            names = [d[0] for d in cur.description]
            rows = cur.fetchall()
        finally:
            cur.close()
        return names, [sorted(repr(row[i]) for row in rows) for i in range(len(names))]

    names, _ = columns()
    assert names == [k.split(".")[-1] for k, _ in expected]

    def by_place():
        return dict(enumerate(columns()[1]))

    effects = {(table, column): set().union(*(changed(pg, by_place, table, column, kind) for kind in ("value", "null")))
               for table, cols in TABLES.items() for column, _ in cols}
    for place, (output, sources) in enumerate(expected):
        for s in sources:
            assert place in effects[s], f"{s} is no source of {output}"
        if pure:
            assert {s for s, places in effects.items() if place in places} == set(sources), output


# A statement the engine refuses has its refusal in `errors`. An INSERT whose source has more places than the
# columns it fills, or fewer than its column list, and a view's or a created table's list longer than its query's
# places: no pairing shifted by a place, so no outputs. Branches of unequal widths (no pairing by place, so no
# outputs), a column no relation shows (none either), an unqualified column two relations show (the map keeps what
# each candidate reads).
@pytest.mark.parametrize("sql, message, outputs", [
    ("INSERT INTO w (k, v) SELECT t.a, u.* FROM t, u", "INSERT has more expressions than target columns", False),
    ("INSERT INTO w SELECT t.a, t.b, u.* FROM t, u", "INSERT has more expressions than target columns", False),
    ("INSERT INTO w SELECT t.a, u.a, t.b, u.z FROM t, u", "INSERT has more expressions than target columns", False),
    ("INSERT INTO w (k, v, m) SELECT t.a, u.a FROM t, u", "INSERT has more target columns than expressions", False),
    ("CREATE VIEW vv (k, v, m) AS SELECT t.a, u.z FROM t, u", "CREATE VIEW specifies more column names than columns",
     False),
    ("CREATE VIEW vv (k, v, m) AS SELECT * FROM u", "CREATE VIEW specifies more column names than columns", False),
    ("CREATE TABLE cc (k, v, m) AS SELECT t.a, u.z FROM t, u", "too many column names were specified", False),
    ("SELECT * FROM t UNION ALL SELECT * FROM u", "each UNION query must have the same number of columns", False),
    ("SELECT t.a FROM t UNION ALL SELECT t.a, t.b FROM t", "each UNION query must have the same number of columns",
     False),
    ("SELECT * FROM t2 EXCEPT SELECT * FROM (SELECT z FROM u) d", "each EXCEPT query must have the same number of "
     "columns", False),
    ("SELECT a FROM t CROSS JOIN u", 'column reference "a" is ambiguous', True),
    ("SELECT t2.p FROM t2 UNION ALL SELECT a FROM t JOIN s.t ON true", 'column reference "a" is ambiguous', True),
    ("SELECT w FROM t", 'column "w" does not exist', False),
    ("SELECT t.a FROM t UNION ALL SELECT q FROM u", 'column "q" does not exist', False),
    # Every clause's names, not the items' alone: ON (which sees its own join's relations), WHERE, HAVING,
    # ORDER BY, GROUP BY, and a side that only filters.
    ("SELECT t.a FROM t JOIN u ON a = z", 'column reference "a" is ambiguous', True),
    ("SELECT t.a FROM t, u JOIN t2 ON b = p", 'column "b" does not exist', False),
    ("SELECT t.a FROM t, u WHERE a > 0", 'column reference "a" is ambiguous', True),
    ("SELECT t.a FROM t WHERE w > 0", 'column "w" does not exist', False),
    ("SELECT t.b FROM t HAVING max(w) > 0", 'column "w" does not exist', False),
    ("SELECT t.b FROM t, u ORDER BY a", 'column reference "a" is ambiguous', True),
    ("SELECT t.b, count(*) AS n FROM t, u GROUP BY a", 'column reference "a" is ambiguous', True),
    ("SELECT t.a FROM t EXCEPT SELECT u.a FROM u WHERE x > 0", 'column "x" does not exist', False),
    # Qualified names: a column its relation lacks, a qualifier no relation in sight has, a USING column.
    ("SELECT t.w FROM t", 'column t.w does not exist', False),
    ("WITH c AS (SELECT a FROM t) SELECT c.b FROM c", 'column c.b does not exist', False),
    ("SELECT t.a FROM t WHERE y.a > 0", 'missing FROM-clause entry for table "y"', False),
    ("SELECT d.a FROM t d WHERE t.b > 0", 'invalid reference to FROM-clause entry for table "t"', False),
    ("SELECT t.a FROM t, u JOIN t2 ON t2.p = t.a", 'invalid reference to FROM-clause entry for table "t"', False),
    ("SELECT t.a FROM t JOIN u USING (z)", 'column "z" specified in USING clause does not exist in left table',
     False),
    ("SELECT t.a FROM t JOIN u USING (b)", 'column "b" specified in USING clause does not exist in right table',
     False),
])
def test_a_statement_the_engine_refuses_is_an_error(postgres_engine, sql, message, outputs):
    pg = postgres_engine
    seed(pg)
    with pytest.raises(Exception, match=message):
        pg.script(sql)
    r = q.column_lineage(sql, schema=SCHEMA)
    assert r["errors"] == [message]
    assert bool(r["column_dict"]) == outputs


# A name the engine gives every row beside its relations' columns (a system column, a pseudocolumn) is no column
# that does not exist, in a clause or an item. Where an engine here runs the dialect, it takes the query; the
# others' names are those their documentation lists.
@pytest.mark.parametrize("dialect, engine, sql", [
    ("postgres", "postgres", "SELECT t.a FROM t WHERE ctid > '(0,0)'"),
    ("postgres", "postgres", "SELECT t.a, tableoid FROM t"),
    ("sqlite", "sqlite", "SELECT t.a FROM t WHERE rowid > 0"),
    ("duckdb", "duckdb", "SELECT t.a FROM t WHERE rowid >= 0"),
    ("postgres", "postgres", "SELECT t.a, t.xmin FROM t"),
    ("sqlite", "sqlite", "SELECT t.a FROM t WHERE t.rowid > 0"),
    ("duckdb", "duckdb", "SELECT t.a, t.rowid FROM t"),
    ("mysql", "mysql", "SELECT t.a, _rowid FROM t"),
    ("oracle", None, "SELECT t.a FROM t WHERE rownum < 10"),
    ("oracle", None, "SELECT t.a, rowid FROM t"),
    ("bigquery", None, "SELECT t.a FROM t WHERE _PARTITIONTIME IS NULL"),
    ("hive", None, "SELECT t.a FROM t WHERE INPUT__FILE__NAME IS NOT NULL"),
])
def test_a_name_every_row_has_is_no_missing_column(scratch_engine, dialect, engine, sql):
    if engine:
        db = scratch_engine(engine)
        db.script("CREATE TABLE t (a INT PRIMARY KEY, b INT)")
        db.run(sql)
    columns = [{"name": "a", "type": "INT"}, {"name": "b", "type": "INT"}]
    schema = q.Schema.from_json(json.dumps({"dialect": dialect, "tables": {"t": {"columns": columns}}}))
    r = q.column_lineage(sql, dialect=dialect, schema=schema)
    assert r["errors"] == []
    assert [s for v in r["column_dict"].values() for s in v if s.lower().endswith('"a"')] == ['"t"."a"']


# A bare ORDER BY or GROUP BY name that an output is shown under and two inputs show too, on each engine here:
# the module refuses it exactly where the engine does. ORDER BY reads the outputs first (SQLite by their aliases
# alone); GROUP BY reads the inputs first but in MariaDB.
ORDER_NAMES = [
    "SELECT t.a AS a FROM t, u ORDER BY a",
    "SELECT t.a FROM t, u ORDER BY a",
    "SELECT t.b AS a FROM t, u ORDER BY a",
    "SELECT t.a AS a, count(*) AS n FROM t, u GROUP BY t.a ORDER BY a",
    "SELECT t.a AS a FROM t, u GROUP BY a",
    "SELECT t.a FROM t, u GROUP BY a",
    "SELECT t.a, u.a FROM t, u ORDER BY a",
    "SELECT t.a AS a FROM t, u ORDER BY a + 1",
    "SELECT t.a AS a FROM t, u WHERE a > 0",
    "SELECT t.a AS a FROM t, u ORDER BY z",
]
ORDER_NAME_WAITS = {  # (dialect, query): what the module does not read yet
    ("postgres", "SELECT t.a AS k FROM t, u ORDER BY k + 1"): "issue 96: an alias inside an ORDER BY expression",
    ("postgres", "SELECT t.a AS k, u.a AS k FROM t, u ORDER BY k"): "issue 96: two outputs of the ORDER BY name",
    ("mysql", "SELECT t.a AS k, u.a AS k FROM t, u ORDER BY k"): "issue 96: two outputs of the ORDER BY name",
}


@pytest.mark.parametrize("dialect, sql", [
    pytest.param(d, sql, marks=[pytest.mark.xfail(strict=True, reason=ORDER_NAME_WAITS[(d, sql)])]
                 if (d, sql) in ORDER_NAME_WAITS else [])
    for d in ("postgres", "duckdb", "sqlite", "mysql")
    for sql in ORDER_NAMES + sorted({s for _, s in ORDER_NAME_WAITS})])
def test_an_order_or_group_name_reads_what_the_engine_reads(scratch_engine, dialect, sql):
    refused_where_the_engine_refuses(scratch_engine, dialect, sql, {"t": ["a", "b"], "u": ["a", "z"]})


def refused_where_the_engine_refuses(scratch_engine, dialect, sql, columns, read_back=None):
    """The module's lineage of `sql` over tables of INT `columns` has errors exactly where the engine refuses to run
    it (or, with `read_back`, to run that query after it)."""
    db = scratch_engine(dialect)
    for n, cols in columns.items():
        db.script(f"CREATE TABLE {n} ({', '.join(f'{c} INT' for c in cols)})")
    try:
        if read_back:
            db.script(sql)
            db.run(read_back)
        else:
            db.run(sql)
        refused = False
    except Exception:
        refused = True
    schema = q.Schema.from_json(json.dumps({"dialect": dialect, "tables": {
        n: {"columns": [{"name": c, "type": "INT"} for c in cols]} for n, cols in columns.items()}}))
    r = q.column_lineage(sql, dialect=dialect, schema=schema)
    assert bool(r["errors"]) == refused, r["errors"]


# Qualified names, USING columns, output aliases in WHERE or HAVING, names in subqueries and in derived tables' and
# WITH queries' bodies, a set operation's ORDER BY and view column lists, on each engine here: the module refuses
# exactly where the engine does. A qualifier must name a relation the clause sees (not a table its alias hides, not
# one joined later), and its column must be one of that relation's, a derived table's or a WITH query's included;
# a column a USING or NATURAL join merges is still each side's.
QUALIFIED_NAMES = [
    "SELECT t.w FROM t",
    "SELECT x.a FROM t",
    "SELECT t.a FROM t x",
    "SELECT x.a FROM t x WHERE x.b > 0",
    "SELECT t.a FROM t WHERE t.w > 0",
    "SELECT t.a FROM t WHERE u.a > 0",
    "SELECT t.a FROM t JOIN u ON u.w = t.a",
    "SELECT t.a FROM t JOIN u ON u.a = t.a JOIN v ON v.k = u.a",
    "SELECT t.a FROM t JOIN u ON u.a = v.a JOIN v ON v.a = t.a",
    "SELECT t.a FROM t, u JOIN v ON v.a = t.a",
    "SELECT t.a FROM t GROUP BY t.a HAVING max(t.w) > 0",
    "SELECT t.a FROM t GROUP BY t.w",
    "SELECT t.a FROM t ORDER BY t.w",
    "SELECT t.a FROM t ORDER BY t.b",
    "SELECT d.k FROM (SELECT a AS j FROM t) d",
    "SELECT d.j FROM (SELECT a AS j FROM t) d WHERE d.j > 0",
    "WITH c AS (SELECT a FROM t) SELECT c.b FROM c",
    "WITH c AS (SELECT a FROM t) SELECT c.a FROM c JOIN u ON u.a = c.a",
    "SELECT t.a FROM t EXCEPT SELECT u.w FROM u",
    "SELECT t.a FROM t JOIN u USING (w)",
    "SELECT t.a FROM t JOIN u USING (b)",
    "SELECT u.a, t.b FROM t JOIN u USING (a)",
    "SELECT u.a, t.b FROM t JOIN u USING (a) JOIN v USING (a) WHERE v.a > 0",
    "SELECT u.a FROM t NATURAL JOIN u",
    "SELECT a * 2 AS dbl FROM t WHERE dbl > 0",
    "SELECT a, count(*) AS n FROM t GROUP BY a HAVING n > 0",
    "SELECT a * 2 AS dbl FROM t ORDER BY dbl",
    # Derived tables' and WITH queries' own bodies, which see no relation beside them.
    "SELECT d.j FROM (SELECT a AS j FROM t WHERE w > 0) d",
    "SELECT d.j FROM (SELECT t.a AS j FROM t WHERE t.w > 0) d",
    "SELECT d.j FROM (SELECT a AS j FROM t JOIN u USING (a) WHERE z > 0) d",
    "SELECT d.m FROM u, (SELECT max(a) AS m FROM t WHERE t.b = u.z) d",
    "WITH c AS (SELECT a FROM t WHERE w > 0) SELECT c.a FROM c",
    "WITH c AS (SELECT a FROM t), e AS (SELECT c.a FROM c WHERE c.b > 0) SELECT e.a FROM e",
    "WITH c AS (SELECT a FROM t), e AS (SELECT c.a FROM c WHERE c.a > 0) SELECT e.a FROM e",
    "WITH c AS (SELECT a FROM t EXCEPT SELECT a FROM u WHERE w > 0) SELECT c.a FROM c",
    # Subqueries of the items, WHERE and HAVING, which see the block around them too.
    "SELECT t.a FROM t WHERE EXISTS (SELECT 1 FROM u WHERE u.a = t.a AND w > 0)",
    "SELECT t.a FROM t WHERE EXISTS (SELECT 1 FROM u WHERE u.a = t.a AND b > 0)",
    "SELECT t.a FROM t WHERE t.a IN (SELECT u.a FROM u WHERE u.w > 0)",
    "SELECT t.a FROM t WHERE t.a IN (SELECT u.a FROM u WHERE t.b > u.z)",
    "SELECT t.a, (SELECT max(u.z) FROM u WHERE u.a = t.a AND k > 0) AS m FROM t",
    "SELECT t.a, (SELECT max(u.z) FROM u WHERE u.a = t.a AND a > 0) AS m FROM t",
    "SELECT t.a FROM t WHERE EXISTS (SELECT 1 FROM u WHERE EXISTS (SELECT 1 FROM v WHERE v.k = t.b AND v.w = 1))",
    "SELECT t.a FROM t WHERE EXISTS (SELECT 1 FROM u WHERE EXISTS (SELECT 1 FROM v WHERE v.k = t.b AND z = 1))",
    "SELECT t.a FROM t GROUP BY t.a HAVING count(*) > (SELECT count(*) FROM u WHERE u.q > 0)",
    # A set operation's ORDER BY names its outputs alone.
    "SELECT t.a FROM t UNION SELECT u.a FROM u ORDER BY a",
    "SELECT t.a FROM t UNION SELECT u.a FROM u ORDER BY b",
    "SELECT t.a FROM t EXCEPT SELECT u.a FROM u ORDER BY t.a",
    "SELECT t.a AS k FROM t UNION ALL SELECT u.z FROM u ORDER BY k",
    # A stored table's system columns: a query's relations have none, and two tables make a bare one ambiguous.
    "SELECT ctid FROM (SELECT a FROM t) x",
    "SELECT t.a FROM t JOIN u ON true WHERE xmax = 0",
    "SELECT t.a, rowid FROM t",
    "SELECT rowid FROM t JOIN u ON true",
    "SELECT t.rowid FROM t JOIN u ON true",
    "WITH c AS (SELECT a FROM t) SELECT rowid FROM c",
    "SELECT rowid FROM (SELECT a FROM t) x",
]
# Names some engines read where others refuse them: a set operation's ORDER BY naming a later branch's output, an
# output alias an enclosing block's subquery or ON reads, a qualifier an inner relation hides though it lacks the
# column (the outer one is read), a relation read as its whole row, DUAL, and a double-quoted name no column has.
READ_ELSEWHERE = [
    "SELECT t.a, t.b FROM t UNION SELECT u.a, u.z FROM u ORDER BY z",
    "SELECT t.a FROM t UNION SELECT u.a AS p FROM u ORDER BY p",
    "SELECT t.a FROM t INTERSECT SELECT u.z FROM u ORDER BY z",
    "SELECT t.a FROM t UNION SELECT u.a FROM u UNION SELECT v.k AS q FROM v ORDER BY q",
    "SELECT t.a FROM t UNION SELECT u.a FROM u ORDER BY z",
    "SELECT t.a AS c, (SELECT count(*) FROM u WHERE u.a = c) AS n FROM t",
    "SELECT t.a AS c FROM t WHERE EXISTS (SELECT 1 FROM u WHERE u.a = c)",
    "SELECT t.a AS c FROM t GROUP BY t.a HAVING (SELECT count(*) FROM u WHERE u.a = c) > 0",
    "SELECT t.a AS c FROM t GROUP BY c HAVING (SELECT count(*) FROM u WHERE u.a = c) > 0",
    "SELECT t.a AS c FROM t WHERE EXISTS (SELECT 1 FROM u WHERE EXISTS (SELECT 1 FROM v WHERE v.k = c))",
    "SELECT t.a AS c FROM t JOIN u ON u.z < c",
    "SELECT t.a AS c FROM t JOIN u ON u.z < c JOIN v ON v.k = c",
    "SELECT t.a FROM t WHERE EXISTS (SELECT 1 FROM u t WHERE t.b > 0)",
    "SELECT t.a FROM t WHERE EXISTS (SELECT 1 FROM u t WHERE t.w > 0)",
    "SELECT t.a, (SELECT t.b FROM u t LIMIT 1) AS m FROM t",
    "SELECT x.a, (SELECT x.b FROM u x WHERE x.z > 0 LIMIT 1) AS m FROM t x",
    "SELECT x FROM t x",
    "SELECT (x).a FROM t x",
    "SELECT (x).w FROM t x",
    "SELECT 1 + 1 AS two FROM DUAL",
    "SELECT a FROM t WHERE b = \"w\"",
    "SELECT \"nope\" AS n FROM t",
]
# A view's column list, read back through the view: a name twice, fewer names than places, as many, more.
VIEW_LISTS = [
    "CREATE VIEW vv (k, k) AS SELECT a, b FROM t",
    "CREATE VIEW vv (k) AS SELECT a, b FROM t",
    "CREATE VIEW vv (k, m) AS SELECT a, b FROM t",
    "CREATE VIEW vv (k, m, n) AS SELECT a, b FROM t",
]
# A lambda's parameter and its fields are no relation's names (DuckDB alone runs lambdas here).
LAMBDAS = ["SELECT t.a, list_transform([{'f': t.b}], x -> x.f + t.a) AS r FROM t",
           "SELECT t.a, list_transform([t.b], x -> x + y.a) AS r FROM t"]


@pytest.mark.parametrize("dialect, sql", [
    (d, sql) for d in ("postgres", "duckdb", "sqlite", "mysql") for sql in QUALIFIED_NAMES + READ_ELSEWHERE + VIEW_LISTS] + [
    ("duckdb", sql) for sql in LAMBDAS])
def test_a_name_is_refused_where_the_engine_refuses_it(scratch_engine, dialect, sql):
    read_back = "SELECT * FROM vv" if sql.startswith("CREATE VIEW") else None
    refused_where_the_engine_refuses(scratch_engine, dialect, sql, {"t": ["a", "b"], "u": ["a", "z"], "v": ["a", "k"]},
                                     read_back)


# ---------------------------------------------------------------- track_lineage over a script

# Raw tables, then tables, a view and an INSERT target made by the script itself, read unqualified by the
# statements after them: the schema knows only the raw tables.
RAW = [
    "CREATE TABLE raw_orders (id INT, customer_id INT, amount INT, status TEXT)",
    "CREATE TABLE raw_customers (id INT, name TEXT, region TEXT)",
    "INSERT INTO raw_orders VALUES (1, 1, 10, 'paid'), (2, 2, 20, 'paid'), (3, 1, 5, 'open')",
    "INSERT INTO raw_customers VALUES (1, 'ann', 'north'), (2, 'bob', 'south')",
]
PIPELINE = [
    "CREATE TABLE stg_orders AS SELECT id AS order_id, customer_id, amount FROM raw_orders WHERE status = 'paid'",
    "CREATE VIEW v_customers (cid, who, area) AS SELECT id, name, region FROM raw_customers",
    "CREATE TABLE fct AS SELECT order_id, area, amount * 2 AS doubled FROM stg_orders JOIN v_customers "
    "ON customer_id = cid",
    "INSERT INTO rpt SELECT area, SUM(doubled) AS total FROM fct GROUP BY area",
    "SELECT area, total FROM rpt",
]
RAW_TYPES = {"raw_orders": {"id": "INT", "customer_id": "INT", "amount": "INT", "status": "TEXT"},
             "raw_customers": {"id": "INT", "name": "TEXT", "region": "TEXT"}}
RAW_SCHEMA = {"tables": {t: {"columns": [{"name": c, "type": ty} for c, ty in cols.items()]}
                         for t, cols in RAW_TYPES.items()}}

# Derived by hand: every column downstream of each raw column, through the tables, the view and the target.
PIPELINE_IMPACT = {
    ("raw_orders", "id"): {("stg_orders", "order_id"), ("fct", "order_id")},
    ("raw_orders", "customer_id"): {("stg_orders", "customer_id")},
    ("raw_orders", "amount"): {("stg_orders", "amount"), ("fct", "doubled"), ("rpt", "total"), ("_output", "total")},
    ("raw_customers", "id"): {("v_customers", "cid")},
    ("raw_customers", "name"): {("v_customers", "who")},
    ("raw_customers", "region"): {("v_customers", "area"), ("fct", "area"), ("rpt", "area"), ("_output", "area")},
}
# What each made table holds, to read back on the engine.
MADE = {"stg_orders": ("order_id", "customer_id", "amount"), "v_customers": ("cid", "who", "area"),
        "fct": ("order_id", "area", "doubled"), "rpt": ("area", "total")}


def test_track_lineage_reads_the_tables_earlier_statements_make():
    r = q.track_lineage(RAW + PIPELINE, q.Schema.from_json(json.dumps(RAW_SCHEMA)))
    got = {(e["source"]["table"], e["source"]["column"]): {(a["table"], a["column"]) for a in e["affected"]}
           for e in r["impact_map"]}
    assert {k: v for k, v in got.items() if k[0].startswith("raw_")} == PIPELINE_IMPACT
    assert "_unknown" not in {e["source"]["table"] for qq in r["queries"] for e in qq["edges"]}
    order = r["dependency_order"]
    for before, after in (("raw_orders", "stg_orders"), ("raw_customers", "v_customers"), ("v_customers", "fct"),
                          ("stg_orders", "fct"), ("fct", "rpt")):
        assert order.index(before) < order.index(after)


def run_pipeline(pg, perturb=None):
    """Every made table's and the final query's columns as {(table, column): sorted values}."""
    pg.reset()
    for sql in RAW:
        pg.script(sql)
    if perturb:
        pg.script(perturb)
    pg.script("CREATE TABLE rpt (area TEXT, total INT)")
    for sql in PIPELINE[:-1]:
        pg.script(sql)
    out = {}
    for table, cols in MADE.items():
        rows = pg.run(f"SELECT {', '.join(cols)} FROM {table}")
        for i, c in enumerate(cols):
            out[(table, c)] = sorted(repr(r[i]) for r in rows)
    rows = pg.run(PIPELINE[-1])
    for i, c in enumerate(("area", "total")):
        out[("_output", c)] = sorted(repr(r[i]) for r in rows)
    return out


@pytest.mark.parametrize("source", sorted(PIPELINE_IMPACT), ids=[".".join(s) for s in sorted(PIPELINE_IMPACT)])
def test_track_lineage_impact_holds_on_postgres(postgres_engine, source):
    table, column = source
    base = run_pipeline(postgres_engine)
    new = f"{column} || 'z'" if RAW_TYPES[table][column] == "TEXT" else f"{column} * 7 + 3"
    changed = run_pipeline(postgres_engine, f"UPDATE {table} SET {column} = {new}")
    moved = {k for k in base if base[k] != changed[k]}
    for affected in PIPELINE_IMPACT[source]:
        assert affected in moved, f"{affected} does not follow {source}"


# ---------------------------------------------------------------- diff_lineage of a text that does not parse

@pytest.mark.parametrize("before, after", [("SELEC a FRM t", "SELECT a FROM t"), ("SELECT a FROM t", "SELECT a FROM")])
def test_diff_lineage_of_unreadable_text_is_the_builders_error(postgres_engine, before, after):
    bad = before if "SELEC " in before else after
    with pytest.raises(RuntimeError, match="^Parse error"):
        q.diff_lineage(before, after)
    # The engine refuses the same text.
    with pytest.raises(Exception):
        postgres_engine.run(bad)


# Every relation of a FROM clause is a table it reads, wherever its join's constraint stands: a chain of joins
# whose constraints follow one another, bracketed or not, inside a derived table or a subquery.
CHAINED_JOINS = [
    "SELECT t.b FROM t JOIN u JOIN t2 ON u.a < t2.p ON t.a = u.a",
    "SELECT t.b FROM t LEFT JOIN u JOIN t2 ON u.a < t2.p ON t.a = u.a JOIN s.t y ON y.a = t.a",
    "SELECT t.b FROM t JOIN u JOIN t2 ON u.a < t2.p ON t.a = u.a JOIN s.t y JOIN w ON w.k = y.a ON y.a = t.a",
    "SELECT d.b FROM (SELECT t.b FROM t JOIN u JOIN t2 ON u.a < t2.p ON t.a = u.a) d",
    "SELECT t.b FROM t JOIN (u JOIN t2 ON u.a < t2.p) ON t.a = u.a",
    # Three or more constraints in a row, an outer join first, another join after the chain.
    "SELECT t.b FROM t JOIN u JOIN t2 JOIN w ON w.k = t2.p ON u.a < t2.p ON t.a = u.a",
    "SELECT t.b FROM t LEFT JOIN u JOIN t2 JOIN u AS r ON r.a < t2.p ON u.a < t2.p ON t.a = u.a",
    "SELECT t.b FROM t JOIN u JOIN t2 JOIN w JOIN s.t y ON y.a = w.k ON w.k = t2.p ON u.a < t2.p ON t.a = u.a "
    "JOIN t2 AS e ON e.p = t.a",
]


# A relation the query makes inside a WITH query or a derived table is no table it reads, whatever schema table
# holds a column of its column's name.
MADE_TABLES = [
    "WITH c AS (SELECT g.z FROM generate_series(1, 2) AS g(z)) SELECT z FROM c",
    "SELECT d.x FROM (SELECT x FROM unnest(ARRAY[1, 2]) AS x) d",
    "SELECT d.k FROM (SELECT v.k FROM (VALUES (1), (2)) v(k)) d",
    "WITH c AS (SELECT v.k FROM t, LATERAL (VALUES (t.a), (t.b)) v(k)) SELECT k FROM c",
]


@pytest.mark.parametrize("sql", CHAINED_JOINS + MADE_TABLES)
def test_the_tables_read_are_those_the_engine_reads(postgres_engine, sql):
    """source_tables holds exactly the tables without which the engine cannot run the query."""
    pg = postgres_engine
    seed(pg)
    needed = set()
    for table in [*TABLES, *TARGET]:
        *schema, name = table.split(".")
        pg.script(f"BEGIN; ALTER TABLE {table} RENAME TO {name}_gone")
        try:
            cur = pg.con.cursor()
            try:
                cur.execute(sql)
            except Exception:
                needed.add(table)
            finally:
                cur.close()
        finally:
            pg.script("ROLLBACK")
    r = q.column_lineage(sql, schema=SCHEMA)
    assert r["errors"] == []
    assert set(r["source_tables"]) == needed
