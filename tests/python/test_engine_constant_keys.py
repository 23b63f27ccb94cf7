"""A constant key orders and groups nothing, wherever a sort or group list stands: in an aggregate's own ORDER BY,
in a window, inside ROLLUP, CUBE and GROUPING SETS, after a set operation and beside DISTINCT. A target may read
such a key as a place (MariaDB's TRUE; a whole number in its GROUP_CONCAT's ORDER BY names the call's value) or
refuse it (PostgreSQL's literals, SQLite's and PostgreSQL's expressions after a set operation, PostgreSQL's keys
beside DISTINCT that the select list lacks). Every form runs on the source engine and, transpiled, on every engine;
the rows must agree, or transpile must refuse the form."""
import decimal
import json

import pytest

import quorlane_core as q
from engines import ENGINES
from engines.pairs import differing, pairs, transpiled

# w sorts as id does, so a key read as the aggregate's value (w ascending) differs from the next key (id DESC).
ROWS = [(1, 20, 0, "a"), (2, 30, 1, "b"), (3, 10, 0, "c"), (4, 40, 1, "d")]
# Constants in every source that runs them: literals, and operators, casts and calls over literals.
KEYS = ["TRUE", "FALSE", "(TRUE)", "NOT FALSE", "NOT NOT TRUE", "'x'", "1.5", "-1.5", "NULL", "1 + 1", "1 < 0",
        "UPPER('a')", "CAST(1 AS INT)", "1 = 1", "ABS(-2)", "COALESCE(NULL, 2)"]
# An aggregate's own ORDER BY: a whole number is a constant in PostgreSQL and DuckDB, the call's value in MariaDB.
AGGREGATE_KEYS = KEYS + ["1", "(1)"]
AGGREGATE_SHAPES = [
    "SELECT g, GROUP_CONCAT(w ORDER BY {k}, id DESC SEPARATOR ',') FROM t GROUP BY g ORDER BY g",
    "SELECT g, GROUP_CONCAT(DISTINCT w ORDER BY {k} DESC, w DESC SEPARATOR '-') FROM t GROUP BY g ORDER BY g",
    "SELECT g, STRING_AGG(w, ',' ORDER BY {k}, id DESC) FROM t GROUP BY g ORDER BY g",
    "SELECT g, STRING_AGG(DISTINCT w, '-' ORDER BY {k} DESC, w DESC) FROM t GROUP BY g ORDER BY g",
    "SELECT (SELECT STRING_AGG(w, ',' ORDER BY {k}, id DESC) FROM t) AS a",
]
SORT_SHAPES = [
    "SELECT id, v FROM t ORDER BY {k}, id DESC",
    "SELECT id, ROW_NUMBER() OVER (ORDER BY {k}, v DESC) FROM t ORDER BY id",
    "SELECT id, ROW_NUMBER() OVER (PARTITION BY {k} ORDER BY v DESC) FROM t ORDER BY id",
    "SELECT id AS a FROM t UNION SELECT v FROM t ORDER BY {k}, 1 DESC",
    "SELECT id AS a FROM t UNION ALL SELECT v FROM t ORDER BY {k} DESC, a",
    "SELECT id FROM t INTERSECT SELECT id FROM t WHERE id > 1 ORDER BY {k}, 1 DESC",
    "SELECT id FROM t EXCEPT SELECT id FROM t WHERE id = 2 ORDER BY {k}, 1 DESC",
    "SELECT a FROM (SELECT id AS a FROM t UNION SELECT v FROM t ORDER BY {k}, 1 DESC LIMIT 3) s ORDER BY a",
    "SELECT DISTINCT v FROM t ORDER BY {k}, v DESC",
    "SELECT DISTINCT g, v FROM t ORDER BY {k}, v DESC, g",
]
# Rows in no order of their own: compared sorted.
GROUPING_SHAPES = [
    "SELECT g, COUNT(*) FROM t GROUP BY ROLLUP (g, {k})",
    "SELECT g, COUNT(*) FROM t GROUP BY CUBE (g, {k})",
    "SELECT g, COUNT(*) FROM t GROUP BY GROUPING SETS ((g), (g, {k}))",
    "SELECT g, COUNT(*) FROM t GROUP BY {k}, g WITH ROLLUP",
    "SELECT g, COUNT(*) FROM t GROUP BY {k}, ROLLUP (g)",
]
# MariaDB reads TRUE as the place 1 in WITH ROLLUP, which then rolls the one column up twice.
GROUPING_KEYS = [k for k in KEYS if k not in ("TRUE", "(TRUE)", "NOT FALSE", "NOT NOT TRUE", "FALSE")]

FORMS = [s.format(k=k) for s in AGGREGATE_SHAPES for k in AGGREGATE_KEYS]
# A query of one literal is a constant too; MariaDB alone reads it as a place in GROUP_CONCAT (below).
FORMS += [s.format(k=k) for s in SORT_SHAPES for k in KEYS + ["(SELECT 1)"]]
FORMS += [s.format(k="(SELECT 1)") for s in AGGREGATE_SHAPES]
GROUPING_FORMS = [s.format(k=k) for s in GROUPING_SHAPES[:3] + GROUPING_SHAPES[4:] for k in KEYS]
GROUPING_FORMS += [GROUPING_SHAPES[3].format(k=k) for k in GROUPING_KEYS]
# The second item is a column of its own here, so a key read as the place 2 rolls it up where a constant rolls up
# nothing: a unary plus makes a constant of the number in PostgreSQL and DuckDB, stacked minus signs fold into it.
PLACE_TWO_KEYS = ["2", "+2", "(+2)", "+(2)", "- -2", "-(-2)", "(2)"]
PLACE_TWO_SHAPES = [
    "SELECT g, g * 10 AS s, COUNT(*) FROM t GROUP BY ROLLUP (g, {k})",
    "SELECT g, g * 10 AS s, COUNT(*) FROM t GROUP BY CUBE (g, {k})",
    "SELECT g, g * 10 AS s, COUNT(*) FROM t GROUP BY GROUPING SETS ((g), ({k}))",
    "SELECT g, g * 10 AS s, COUNT(*) FROM t GROUP BY GROUPING SETS (g, {k})",
    "SELECT g, g * 10 AS s, COUNT(*) FROM t GROUP BY {k}, ROLLUP (g)",
    "SELECT g, g * 10 AS s, COUNT(*) FROM t GROUP BY g, {k} WITH ROLLUP",
]
GROUPING_FORMS += [s.format(k=k) for s in PLACE_TWO_SHAPES for k in PLACE_TWO_KEYS]


@pytest.fixture(scope="module")
def engines(engine_servers):
    return engine_servers.seeded(ENGINES, "constant_keys", "CREATE TABLE t (id INT, v INT, g INT, w VARCHAR(8))",
                                 *(f"INSERT INTO t VALUES {row}" for row in ROWS))


def value(x):
    if isinstance(x, bytes):
        return x.decode()
    if isinstance(x, (bool, int, decimal.Decimal, float)):
        return str(int(x))
    return x


def rows(db, sql):
    return [tuple(value(x) for x in row) for row in db.run(sql)]


def rows_sorted(db, sql):
    return sorted(rows(db, sql), key=lambda r: tuple((x is None, x or "") for x in r))


@pytest.mark.parametrize("source,target", pairs())
def test_a_constant_key_orders_nothing_wherever_a_sort_list_stands(engines, source, target):
    ran, differ = differing(FORMS, engines[source], engines[target], transpiled(q, source, target), rows)
    assert ran, "no form ran on the source engine"
    assert not differ, "\n".join(map(str, differ))


@pytest.mark.parametrize("source,target", pairs())
def test_a_constant_key_groups_nothing_inside_rollup_cube_and_grouping_sets(engines, source, target):
    _, differ = differing(GROUPING_FORMS, engines[source], engines[target], transpiled(q, source, target), rows_sorted)
    assert not differ, "\n".join(map(str, differ))


# The rows the source gives: MariaDB's place 1 is w, which sorts as id does.
@pytest.mark.parametrize("target", ENGINES)
def test_a_place_in_mariadb_group_concat_names_its_value(engines, target):
    forms = ["SELECT g, GROUP_CONCAT(w ORDER BY 1, id DESC SEPARATOR ',') FROM t GROUP BY g ORDER BY g",
             "SELECT g, GROUP_CONCAT(w ORDER BY TRUE DESC SEPARATOR ',') FROM t GROUP BY g ORDER BY g",
             "SELECT g, GROUP_CONCAT(id, w ORDER BY 2 DESC, 1 SEPARATOR ',') FROM t GROUP BY g ORDER BY g"]
    expected = [[("0", "a,c"), ("1", "b,d")], [("0", "c,a"), ("1", "d,b")], [("0", "3c,1a"), ("1", "4d,2b")]]
    assert [rows(engines["mysql"], f) for f in forms] == expected
    ran, differ = differing(forms, engines["mysql"], engines[target], transpiled(q, "mysql", target), rows)
    assert not differ, "\n".join(map(str, differ))


@pytest.mark.xfail(strict=True, reason="MariaDB's WITH ROLLUP over a key named twice rolls the column up at each "
                   "level; no translation writes those rows yet")
def test_a_place_that_repeats_a_rollup_key(engines):
    sql = "SELECT g, COUNT(*) FROM t GROUP BY g, TRUE WITH ROLLUP"
    r = q.transpile(sql, "mysql", "postgres")
    assert not r["success"] or rows_sorted(engines["postgres"], r["transpiled_sql"][0]) == rows_sorted(
        engines["mysql"], sql)


# DuckDB's NOT of a number is a condition there; PostgreSQL takes NOT of a condition only. Where the key goes (a query's
# or an aggregate's sort list) the text runs; in a window or a grouping list the key is kept.
NOT_NUMBER_FORMS = [s.format(k="NOT 0") for s in SORT_SHAPES[:1] + SORT_SHAPES[3:] + AGGREGATE_SHAPES]


def test_a_not_of_a_number_from_duckdb_as_a_sort_key(engines):
    ran, differ = differing(NOT_NUMBER_FORMS, engines["duckdb"], engines["postgres"],
                            transpiled(q, "duckdb", "postgres"), rows)
    assert ran and not differ, "\n".join(map(str, differ))


@pytest.mark.xfail(strict=True, reason="DuckDB's NOT of a number is written for PostgreSQL as it stands, which refuses "
                   "NOT of an integer: waits on NOT of a number written as its comparison with 0")
def test_a_not_of_a_number_from_duckdb_in_a_window_or_grouping_list(engines):
    forms = [s.format(k="NOT 0") for s in SORT_SHAPES[1:3] + GROUPING_SHAPES[:3]]
    _, differ = differing(forms, engines["duckdb"], engines["postgres"], transpiled(q, "duckdb", "postgres"),
                          rows_sorted)
    assert not differ, "\n".join(map(str, differ))


# MariaDB computes the query first and reads its number as the place 1.
def test_a_query_of_one_number_in_mariadb_group_concat(engines):
    sql = "SELECT g, GROUP_CONCAT(w ORDER BY (SELECT 1), id DESC SEPARATOR ',') FROM t GROUP BY g ORDER BY g"
    _, differ = differing([sql], engines["mysql"], engines["postgres"], transpiled(q, "mysql", "postgres"), rows)
    assert not differ, "\n".join(map(str, differ))


def json_value(x):
    if isinstance(x, (str, bytes)):
        return json.loads(x)
    return x


def json_rows(db, sql):
    return [tuple(json_value(x) for x in row) for row in db.run(sql)]


# MariaDB's JSON_ARRAYAGG reads places in its ORDER BY as GROUP_CONCAT does; its one value is the place 1.
@pytest.mark.parametrize("target", ENGINES)
def test_a_place_in_mariadb_json_arrayagg_names_its_value(engines, target):
    forms = ["SELECT g, JSON_ARRAYAGG(w ORDER BY 1 DESC) FROM t GROUP BY g ORDER BY g",
             "SELECT g, JSON_ARRAYAGG(w ORDER BY TRUE, id DESC) FROM t GROUP BY g ORDER BY g",
             "SELECT g, JSON_ARRAYAGG(id ORDER BY (1) DESC) FROM t GROUP BY g ORDER BY g"]
    expected = [[(0, ["c", "a"]), (1, ["d", "b"])], [(0, ["a", "c"]), (1, ["b", "d"])], [(0, [3, 1]), (1, [4, 2])]]
    assert [json_rows(engines["mysql"], f) for f in forms] == expected
    _, differ = differing(forms, engines["mysql"], engines[target], transpiled(q, "mysql", target), json_rows)
    assert not differ, "\n".join(map(str, differ))


# A place in ORDER BY over a star: where the target places NULLs otherwise, the null test must read the column the
# place means (the derived table's names show it) or the translation is refused; a test of the number is a constant.
# n.g and n.h hold NULLs; id is unique and breaks every tie.
NULL_ROWS = [(1, 2, None), (2, None, 5), (3, 1, 5), (4, None, None), (5, 2, 7)]
STAR_SHAPES = [
    "SELECT * FROM n ORDER BY {p}, 1",
    "SELECT n.* FROM n ORDER BY {p}, 1",
    "SELECT *, id AS k FROM n ORDER BY {p}, 1",
    "SELECT id AS k, n.* FROM n ORDER BY {p}, 1",
    "SELECT * FROM n WHERE id < 5 ORDER BY {p}, 1 LIMIT 3",
    "SELECT a.*, b.h AS bh FROM n a LEFT JOIN n b ON a.g = b.id ORDER BY {p}, 1",
    "SELECT * FROM (SELECT id, g, h FROM n) s ORDER BY {p}, 1",
    "SELECT s.* FROM (SELECT id, g AS x, h FROM n) s ORDER BY {p}, 1",
    "SELECT DISTINCT * FROM (SELECT id, g, h FROM n) s ORDER BY {p}, 1",
    "SELECT * FROM (SELECT id, g, h FROM n UNION SELECT 9, NULL, 1) s ORDER BY {p}, 1",
    "SELECT * FROM (SELECT * FROM (SELECT id, g, h FROM n) s) u ORDER BY {p}, 1",
    "SELECT * FROM (SELECT g, COUNT(*) AS c, MIN(id) AS id FROM n GROUP BY g) s ORDER BY {p}, 3",
]
STAR_PLACES = ["2", "2 DESC", "3", "3 DESC", "1 DESC"]
STAR_FORMS = [s.format(p=p) for s in STAR_SHAPES for p in STAR_PLACES]
# The derived table's first query names every column: these translate everywhere.
NAMED_STAR_FORMS = [s.format(p=p) for s in STAR_SHAPES[6:] for p in STAR_PLACES]


@pytest.fixture(scope="module")
def null_engines(engine_servers):
    return engine_servers.seeded(ENGINES, "star_places", "CREATE TABLE n (id INT, g INT, h INT)",
                                 *("INSERT INTO n VALUES ({}, {}, {})".format(*("NULL" if x is None else x for x in r))
                                   for r in NULL_ROWS))


@pytest.mark.parametrize("source,target", pairs())
def test_a_place_over_a_star_sorts_nulls_as_the_source(null_engines, source, target):
    ran, differ = differing(STAR_FORMS, null_engines[source], null_engines[target], transpiled(q, source, target),
                            rows)
    assert ran, "no form ran on the source engine"
    assert not differ, "\n".join(map(str, differ))
    refused = [f for f in NAMED_STAR_FORMS if not q.transpile(f, source, target)["success"]]
    assert not refused, refused


@pytest.mark.parametrize("sql", ["SELECT * FROM n ORDER BY 2, 1", "SELECT *, id FROM n ORDER BY 4 DESC",
                                 "SELECT n.* FROM n ORDER BY 3"])
def test_a_place_a_star_hides_is_refused_by_name(sql):
    r = q.transpile(sql, "postgres", "mysql")
    assert not r["success"]
    assert "behind a star" in r["error"]


# Where ROLLUP is sorted outside the grouped query, the outer sort (with the null tests it gains) must name the
# inner query's columns: an aggregate there would make the outer query one group of the derived table.
ROLLUP_SORT_FORMS = [
    "SELECT g, COUNT(*) AS c FROM n GROUP BY ROLLUP (g) ORDER BY 2 DESC, 1",
    "SELECT g, COUNT(*) AS c FROM n GROUP BY ROLLUP (g) ORDER BY COUNT(*) DESC, g",
    "SELECT g, COUNT(*) AS c FROM n GROUP BY ROLLUP (g) ORDER BY c DESC, g DESC",
    "SELECT g, h, COUNT(*) AS c FROM n GROUP BY ROLLUP (g, h) ORDER BY 3 DESC, 1, 2",
    "SELECT g, MAX(id) AS m FROM n GROUP BY ROLLUP (g) HAVING MAX(id) > 1 ORDER BY 2 DESC, 1",
    "SELECT g, SUM(h) AS s FROM n GROUP BY ROLLUP (g) ORDER BY SUM(h) + 0, g",
]


@pytest.mark.parametrize("source,target", pairs())
def test_a_rollup_sorted_by_an_aggregate_keeps_every_row(null_engines, source, target):
    _, differ = differing(ROLLUP_SORT_FORMS, null_engines[source], null_engines[target],
                          transpiled(q, source, target), rows)
    assert not differ, "\n".join(map(str, differ))


# A key of several columns inside ROLLUP is rolled up as one; WITH ROLLUP's list has no such key.
COMPOSITE_ROLLUP_FORMS = [
    "SELECT g, h, COUNT(*) FROM n GROUP BY ROLLUP ((g, h))",
    "SELECT g, h, COUNT(*) FROM n GROUP BY ROLLUP ((g, h), id)",
    "SELECT g, COUNT(*) FROM n GROUP BY ROLLUP ((g, 1 + 1))",
    "SELECT g, COUNT(*) FROM n GROUP BY ROLLUP ((g))",
]


@pytest.mark.parametrize("source,target", pairs())
def test_a_composite_rollup_key(null_engines, source, target):
    _, differ = differing(COMPOSITE_ROLLUP_FORMS, null_engines[source], null_engines[target],
                          transpiled(q, source, target), rows_sorted)
    assert not differ, "\n".join(map(str, differ))
