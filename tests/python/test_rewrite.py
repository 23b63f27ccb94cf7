"""rewrite and compare_queries through the module, and the rewrites proven on PostgreSQL."""
from collections import Counter

import pytest

import quorlane_core as q

DDL = """
CREATE TABLE customers (id INT PRIMARY KEY, name TEXT, region TEXT);
CREATE TABLE orders (id INT PRIMARY KEY, customer_id INT, total INT, status TEXT);
CREATE TABLE items (order_id INT, sku TEXT, qty INT);
CREATE TABLE regions (code TEXT PRIMARY KEY, label TEXT)
"""

# Repeated values and NULLs in every column a rule could trip over: customers without orders,
# orders of unknown customers, duplicate item rows, NULL keys.
SEED = """
INSERT INTO customers VALUES (1, 'ann', 'north'), (2, 'bob', NULL), (3, 'cid', 'south'), (4, NULL, 'north'),
  (5, 'ann', 'east');
INSERT INTO orders VALUES (10, 1, 100, 'open'), (11, 1, 100, 'open'), (12, 2, NULL, 'done'), (13, NULL, 50, NULL),
  (14, 3, 75, 'done'), (15, 9, 20, 'open'), (16, 1, NULL, 'done');
INSERT INTO items VALUES (10, 'a', 1), (10, 'a', 1), (11, 'b', NULL), (12, NULL, 2), (NULL, 'c', 3), (14, 'a', 5),
  (14, 'a', 5);
INSERT INTO regions VALUES ('north', 'North'), ('south', NULL), ('west', 'West')
"""

SCHEMA = q.Schema.from_ddl(DDL, "postgres")

# Realistic queries over the seeded tables; each rule fires on some and is refused on others.
CORPUS = [
    "SELECT * FROM customers",
    "SELECT * FROM orders o WHERE o.total > 60 ORDER BY o.id",
    "SELECT * FROM orders o JOIN customers c ON o.customer_id = c.id",
    "SELECT * FROM orders JOIN customers ON orders.customer_id = customers.id WHERE status = 'open'",
    "SELECT DISTINCT * FROM items",
    "SELECT * FROM orders JOIN customers USING (id)",
    "SELECT name FROM customers WHERE id IN (SELECT customer_id FROM orders)",
    "SELECT o.id, o.total FROM orders o WHERE o.customer_id IN (SELECT id FROM customers WHERE region = 'north')",
    "SELECT status, total FROM orders WHERE total > 10 AND customer_id IN (SELECT id FROM customers)",
    "SELECT sku FROM items WHERE (order_id IN (SELECT id FROM orders WHERE status = 'open') AND qty > 0)",
    "SELECT sku FROM items WHERE order_id IN (SELECT id FROM orders) AND (qty = 1 OR qty IS NULL)",
    "SELECT label FROM regions WHERE code IN (SELECT region FROM customers)",
    "SELECT id FROM customers WHERE id IN (SELECT customer_id FROM orders WHERE total > 50)",
    "SELECT sku FROM items WHERE order_id IN (SELECT id FROM orders WHERE orders.customer_id = items.qty)",
    "SELECT name FROM customers WHERE region = 'north' UNION SELECT name FROM customers WHERE region = 'east'",
    "SELECT status FROM orders WHERE total > 60 UNION SELECT status FROM orders WHERE total < 60",
    "SELECT id, status FROM orders WHERE status = 'open' UNION SELECT id, status FROM orders WHERE status = 'done'",
    "SELECT 'big' AS size, id FROM orders WHERE total > 60 UNION SELECT 'small', id FROM orders WHERE total <= 60",
    "SELECT DISTINCT status FROM orders GROUP BY status",
    "SELECT DISTINCT status, count(*) AS n FROM orders GROUP BY status",
    "SELECT DISTINCT status FROM orders GROUP BY status, customer_id",
    "SELECT DISTINCT customer_id, status FROM orders GROUP BY 2, 1",
    "SELECT DISTINCT region FROM customers GROUP BY ROLLUP (region)",
    "SELECT * FROM customers c WHERE (SELECT COUNT(*) FROM orders o WHERE o.customer_id = c.id) > 0",
    "SELECT name FROM customers c WHERE region IS NULL OR (SELECT count(*) FROM orders o WHERE o.customer_id = c.id) > 0",
    "SELECT name FROM customers c WHERE (SELECT count(o.total) FROM orders o WHERE o.customer_id = c.id) > 0",
    "SELECT c.name, o.total FROM customers c INNER JOIN orders o ON c.id = o.customer_id WHERE o.status = 'open' "
    "ORDER BY c.name",
    "SELECT o.id FROM orders o LEFT OUTER JOIN customers c ON o.customer_id = c.id WHERE c.region IS NULL",
    "SELECT i.sku, i.qty FROM items i INNER JOIN orders o ON o.id = i.order_id WHERE i.qty BETWEEN 1 AND 4",
    "SELECT total AS t FROM orders WHERE status IN ('open', 'done') ORDER BY t",
    "WITH big AS (SELECT * FROM orders WHERE total > 60) SELECT * FROM big WHERE status = 'open'",
    "SELECT * FROM customers WHERE id IN (SELECT customer_id FROM orders) AND region = 'north'",
]


def rows(engine, sql):
    return Counter(engine.run(sql))


@pytest.fixture
def seeded(postgres_engine):
    postgres_engine.script(DDL + ";" + SEED)
    return postgres_engine


def test_every_suggested_rewrite_returns_the_original_rows(seeded):
    fired = Counter()
    for sql in CORPUS:
        before = rows(seeded, sql)
        for s in q.rewrite(sql, SCHEMA)["suggestions"]:
            fired[s["rule"]] += 1
            after = rows(seeded, s["rewritten_sql"])
            assert after == before, (sql, s["rule"], s["rewritten_sql"])
    assert set(fired) == {"star_to_columns", "subquery_to_join", "union_to_union_all", "redundant_distinct",
                          "exists_instead_of_count"}, fired


def test_every_index_suggestion_runs(seeded):
    ddls = {}
    for sql in CORPUS:
        for ix in q.rewrite(sql, SCHEMA)["index_suggestions"]:
            ddls[ix["ddl"]] = ix
    # What lacks an index: never a primary key, which has its own.
    assert {f"{ix['table']}.{ix['columns'][0]}" for ix in ddls.values()} == {
        "customers.name", "customers.region", "items.order_id", "items.qty", "orders.customer_id", "orders.status",
        "orders.total"}
    for ddl, ix in sorted(ddls.items()):
        seeded.script(ddl)
        seeded.script(f"DROP INDEX idx_{ix['table']}_{ix['columns'][0]}")


# The cases the rules refuse because the rewrite would change the rows.
@pytest.mark.parametrize("sql", [
    "SELECT name FROM customers WHERE id IN (SELECT customer_id FROM orders)",
    "SELECT label FROM regions WHERE code IN (SELECT region FROM customers)",
    "SELECT id FROM customers WHERE id IN (SELECT customer_id FROM orders WHERE total > 50)",
    "SELECT DISTINCT status FROM orders GROUP BY status, customer_id",
    "SELECT DISTINCT region FROM customers GROUP BY ROLLUP (region)",
    "SELECT name FROM customers c WHERE (SELECT count(o.total) FROM orders o WHERE o.customer_id = c.id) > 0",
    "SELECT * FROM orders JOIN customers USING (id)",
])
def test_row_changing_rewrites_are_not_offered(sql):
    assert q.rewrite(sql, SCHEMA)["suggestions"] == []


def test_rewrite_record():
    r = q.rewrite("SELECT o.id FROM orders o WHERE o.customer_id IN (SELECT id FROM customers)", SCHEMA)
    assert list(r) == ["index_suggestions", "original_sql", "suggestions"]
    assert r["original_sql"] == "SELECT o.id FROM orders o WHERE o.customer_id IN (SELECT id FROM customers)"
    assert r["suggestions"] == [{
        "confidence": 0.8,
        "explanation": "Convert IN subquery on customers to a JOIN for better performance",
        "improvement": "JOINs are generally faster than correlated subqueries",
        "rewritten_sql": "SELECT o.id FROM orders o INNER JOIN (SELECT id FROM customers) AS _quorlane_subq "
                         "ON o.customer_id = _quorlane_subq.id",
        "rule": "subquery_to_join",
    }]
    assert r["index_suggestions"] == []
    assert q.rewrite("this is not sql", SCHEMA) == {"original_sql": "this is not sql", "suggestions": [],
                                                   "index_suggestions": []}
    with pytest.raises(TypeError):
        q.rewrite("SELECT 1", None)


def test_compare_queries_identical_and_edits():
    assert q.compare_queries("SELECT a FROM t WHERE x = 1", "SELECT a FROM t WHERE x = 1") == {
        "identical": True, "diff_count": 0, "diffs": []}
    r = q.compare_queries("SELECT a FROM t WHERE x = 1", "SELECT a, b FROM t WHERE x = 2", dialect="postgres")
    assert r["identical"] is False
    assert r["diff_count"] == len(r["diffs"]) > 0
    kinds = {d["change_type"] for d in r["diffs"]}
    assert kinds <= {"insert", "remove", "move", "update"}
    prefixes = {"insert": "Added: ", "remove": "Removed: ", "move": "Moved: ", "update": "Changed: "}
    for d in r["diffs"]:
        assert d["description"].startswith(prefixes[d["change_type"]])
        if d["change_type"] in ("move", "update"):
            assert " -> " in d["description"]


# (left, right, dialect, the edits as (change_type, description)): comments, layout and quotes or letter case that
# leave a name the same are no edits; the rest are told as SQL in the dialect.
COMPARISONS = [
    ("SELECT a FROM t", "SELECT a -- why\nFROM t /* and why */", "generic", []),
    ("SELECT a, b FROM t", "SELECT a,\n    b\nFROM   t", "postgres", []),
    ("SELECT a FROM t # note", "SELECT a FROM t", "mysql", []),
    ('SELECT "a--b" FROM t', 'SELECT "a--b" /* x */ FROM t', "postgres", []),
    ('SELECT "id", "Name" FROM "t"', 'SELECT ID, "Name" FROM T', "postgres", []),
    ('SELECT "ID" FROM t', "SELECT id FROM t", "snowflake", []),
    ("SELECT `id` FROM `t`", "SELECT id FROM t", "mysql", []),
    ("SELECT [id] FROM [t]", "SELECT Id FROM T", "tsql", []),
    ('SELECT "Id" FROM t', "SELECT ID FROM t", "duckdb", []),
    ('SELECT "select" FROM t', 'SELECT "select" FROM t', "postgres", []),
    ('SELECT "ID" FROM t', "SELECT id FROM t", "postgres", [("update", 'Changed: "ID" -> id')]),
    ('SELECT "id" FROM t', "SELECT id FROM t", "snowflake", [("update", 'Changed: "id" -> id')]),
    ("SELECT Id FROM t", "SELECT id FROM t", "clickhouse", [("update", "Changed: Id -> id")]),
    # MySQL's columns ignore letter case, quoted or not; its tables do not.
    ("SELECT status FROM t", "SELECT STATUS FROM t", "mysql", []),
    ("SELECT `Status` AS S FROM t", "SELECT status AS s FROM t", "mysql", []),
    ("SELECT status FROM t", "SELECT status FROM T", "mysql", [("update", "Changed: t -> T")]),
    ("SELECT 'a -- b' FROM t", "SELECT 'a -- c' FROM t", "postgres", [("update", "Changed: 'a -- b' -> 'a -- c'")]),
    ("SELECT id FROM orders", "SELECT id, amount FROM orders", "generic", [("insert", "Added: amount")]),
    ("SELECT a FROM t", "SELECT a FROM t ORDER BY a", "postgres", [("insert", "Added: ORDER BY a")]),
    ("SELECT a FROM t ORDER BY a", "SELECT a FROM t ORDER BY a DESC", "postgres",
     [("update", "Changed: ORDER BY a -> ORDER BY a DESC")]),
    ("SELECT a FROM t", "SELECT a FROM t WHERE x = 1 AND y > 2", "postgres",
     [("insert", "Added: WHERE x = 1 AND y > 2")]),
    ("SELECT a FROM t WHERE x = 1", "SELECT a FROM t", "postgres", [("remove", "Removed: WHERE x = 1")]),
    # A node moved with its text kept is told by the node around it that changed.
    ("SELECT a, b FROM t", "SELECT b, a FROM t", "postgres", [("move", "Moved: SELECT a, b -> SELECT b, a")]),
    ("SELECT a FROM t WHERE x > y", "SELECT a FROM t WHERE y > x", "postgres", [("move", "Moved: x > y -> y > x")]),
    # An edit inside a WITH query names it.
    ("WITH w AS (SELECT a FROM t) SELECT a FROM w", "WITH w AS (SELECT a FROM t WHERE x > 1) SELECT a FROM w", "postgres",
     [("insert", "Added: WHERE x > 1 (in WITH query w)")]),
    ("WITH w AS (SELECT a FROM t WHERE x > 1) SELECT a FROM w WHERE x > 1",
     "WITH w AS (SELECT a FROM t WHERE x > 2) SELECT a FROM w WHERE x > 1", "postgres",
     [("update", "Changed: 1 -> 2 (in WITH query w)")]),
    ("UPDATE t SET a = 1", "UPDATE t SET a = 1 WHERE id = 2", "postgres", [("insert", "Added: id = 2")]),
    ("SELECT a FROM t o JOIN u ON o.x = u.y", "SELECT a FROM t o LEFT JOIN u ON o.x = u.y", "postgres",
     [("update", "Changed: JOIN u ON o.x = u.y -> LEFT JOIN u ON o.x = u.y")]),
    ("SELECT a FROM t o JOIN u ON o.x = u.y", "SELECT a FROM t AS o INNER JOIN u ON o.x = u.y", "postgres", []),
    ("SELECT a FROM t WHERE b IN (1, 2)", "SELECT a FROM t WHERE b IN (SELECT b FROM u)", "postgres",
     [("update", "Changed: b IN (1, 2) -> b IN (SELECT b FROM u)")]),
    ("SELECT a AS x FROM t", "SELECT a AS y FROM t", "tsql", [("update", "Changed: a AS x -> a AS y")]),
    # A constant put in place of another is one change, wherever it stands and whatever its type.
    ("SELECT a FROM t WHERE x = 1", "SELECT a FROM t WHERE x = 2", "postgres", [("update", "Changed: 1 -> 2")]),
    ("SELECT a FROM t WHERE x = 10", "SELECT a FROM t WHERE x = 250", "mysql", [("update", "Changed: x = 10 -> x = 250")]),
    ("SELECT a FROM t WHERE x = 'a'", "SELECT a FROM t WHERE x = 'b'", "duckdb", [("update", "Changed: 'a' -> 'b'")]),
    ("SELECT a FROM t WHERE x = 1", "SELECT a FROM t WHERE x = 'one'", "sqlite",
     [("update", "Changed: x = 1 -> x = 'one'")]),
    ("SELECT a FROM t WHERE x = -1", "SELECT a FROM t WHERE x = -2", "postgres", [("update", "Changed: -1 -> -2")]),
    ("SELECT a FROM t WHERE f = TRUE", "SELECT a FROM t WHERE f = FALSE", "postgres",
     [("update", "Changed: f = TRUE -> f = FALSE")]),
    ("SELECT a FROM t WHERE x = NULL", "SELECT a FROM t WHERE x = 0", "snowflake", [("update", "Changed: x = NULL -> x = 0")]),
    ("SELECT a FROM t LIMIT 10", "SELECT a FROM t LIMIT 20", "postgres", [("update", "Changed: LIMIT 10 -> LIMIT 20")]),
    # A row count is told with its keyword: alone it would not say whether it counts rows kept or skipped.
    ("SELECT a FROM t OFFSET 5", "SELECT a FROM t OFFSET 6", "duckdb", [("update", "Changed: OFFSET 5 -> OFFSET 6")]),
    ("SELECT a FROM t LIMIT 3 OFFSET 5", "SELECT a FROM t LIMIT 5 OFFSET 3", "postgres",
     [("move", "Moved: LIMIT 3 -> OFFSET 3")]),
    # A node taken away from around a part that stays is that node changed into the part, and the other way.
    ("SELECT a FROM t WHERE x = -1", "SELECT a FROM t WHERE x = 1", "postgres", [("update", "Changed: -1 -> 1")]),
    ("SELECT a FROM t WHERE x = 1", "SELECT a FROM t WHERE x = -1", "postgres", [("update", "Changed: 1 -> -1")]),
    ("SELECT -a FROM t", "SELECT a FROM t", "duckdb", [("update", "Changed: -a -> a")]),
    ("SELECT upper(a) FROM t", "SELECT a FROM t", "postgres", [("update", "Changed: UPPER(a) -> a")]),
    ("SELECT a FROM t WHERE NOT (x = 1)", "SELECT a FROM t WHERE x = 1", "postgres",
     [("update", "Changed: NOT (x = 1) -> x = 1")]),
    ("SELECT a FROM t WHERE b IN (1, 2)", "SELECT a FROM t WHERE b IN (1, 3)", "bigquery", [("update", "Changed: 2 -> 3")]),
    ("SELECT a FROM t WHERE b BETWEEN 1 AND 5", "SELECT a FROM t WHERE b BETWEEN 1 AND 9", "sqlite",
     [("update", "Changed: 5 -> 9")]),
    ("SELECT coalesce(a, 0) FROM t", "SELECT coalesce(a, 1) FROM t", "snowflake", [("update", "Changed: 0 -> 1")]),
    ("SELECT a FROM t WHERE x = 1 AND y = 1", "SELECT a FROM t WHERE x = 2 AND y = 1", "postgres",
     [("update", "Changed: 1 -> 2")]),
    ("SELECT 1", "SELECT 2", "bigquery", [("update", "Changed: 1 -> 2")]),
    # So is an operator, a call or a join kind put in place of another over the same operands.
    ("SELECT a FROM t WHERE amount > 10", "SELECT a FROM t WHERE amount >= 10", "postgres",
     [("update", "Changed: amount > 10 -> amount >= 10")]),
    ("SELECT sum(amount) FROM t", "SELECT avg(amount) FROM t", "duckdb", [("update", "Changed: SUM(amount) -> AVG(amount)")]),
    ("SELECT a FROM t WHERE x = 1", "SELECT a FROM t WHERE x > 2", "mysql", [("update", "Changed: x = 1 -> x > 2")]),
    # A condition that an added one joins is that condition changed, not moved.
    ("SELECT a FROM t WHERE s = 'new'", "SELECT a FROM t WHERE s = 'new' OR amount > 500", "postgres",
     [("update", "Changed: s = 'new' -> s = 'new' OR amount > 500")]),
    ("SELECT a FROM t WHERE s = 'new' AND b = 1", "SELECT a FROM t WHERE (s = 'new' OR c = 2) AND b = 1", "sqlite",
     [("update", "Changed: s = 'new' -> (s = 'new' OR c = 2)")]),
    # Whatever is put in the place of another is that one changed: a column, a table, a qualifier added, a call's
    # argument, a condition written the other way round.
    ("SELECT a FROM t WHERE x = 1", "SELECT a FROM t WHERE y = 1", "postgres", [("update", "Changed: x -> y")]),
    ("SELECT id FROM orders", "SELECT id FROM customers", "postgres", [("update", "Changed: orders -> customers")]),
    ("SELECT id FROM orders o", "SELECT o.id FROM orders o", "duckdb", [("update", "Changed: id -> o.id")]),
    ("SELECT COUNT(*) FROM t", "SELECT COUNT(id) FROM t", "mysql", [("update", "Changed: COUNT(*) -> COUNT(id)")]),
    ("SELECT a FROM t WHERE amount > 10", "SELECT a FROM t WHERE 10 < amount", "sqlite",
     [("update", "Changed: amount > 10 -> 10 < amount")]),
    # Grouping keys and a HAVING condition are told with their keyword, as ORDER BY keys are.
    ("SELECT a, count(*) FROM t", "SELECT a, count(*) FROM t GROUP BY a", "postgres", [("insert", "Added: GROUP BY a")]),
    ("SELECT a, count(*) FROM t GROUP BY a", "SELECT a, count(*) FROM t GROUP BY a, b", "duckdb",
     [("insert", "Added: GROUP BY b")]),
    ("SELECT a, count(*) FROM t GROUP BY a, b", "SELECT a, count(*) FROM t GROUP BY a", "mysql",
     [("remove", "Removed: GROUP BY b")]),
    ("SELECT a, count(*) FROM t GROUP BY a", "SELECT a, count(*) FROM t GROUP BY b", "postgres",
     [("update", "Changed: GROUP BY a -> GROUP BY b")]),
    ("SELECT a, count(*) FROM t GROUP BY a", "SELECT a, count(*) FROM t GROUP BY a HAVING count(*) > 1", "postgres",
     [("insert", "Added: HAVING COUNT(*) > 1")]),
    # A keyword or a part of a node that changes what it means is an edit of that node, wherever it stands.
    ("SELECT a FROM t WHERE b BETWEEN 3 AND 1", "SELECT a FROM t WHERE b BETWEEN SYMMETRIC 3 AND 1", "postgres",
     [("update", "Changed: b BETWEEN 3 AND 1 -> b BETWEEN SYMMETRIC 3 AND 1")]),
    ("SELECT a FROM t JOIN u USING (a)", "SELECT a FROM t JOIN u USING (a, b)", "postgres",
     [("update", "Changed: JOIN u USING (a) -> JOIN u USING (a, b)")]),
    ("SELECT a FROM t WHERE s LIKE 'a!%' ESCAPE '!'", "SELECT a FROM t WHERE s LIKE 'a!%' ESCAPE '#'", "postgres",
     [("update", "Changed: s LIKE 'a!%' ESCAPE '!' -> s LIKE 'a!%' ESCAPE '#'")]),
    ("SELECT a FROM t ORDER BY a FETCH FIRST 3 ROWS ONLY", "SELECT a FROM t ORDER BY a FETCH FIRST 5 ROWS ONLY",
     "postgres", [("update", "Changed: 3 -> 5")]),
    ("SELECT count(*) FILTER (WHERE a > 1) FROM t", "SELECT count(*) FILTER (WHERE a > 2) FROM t", "postgres",
     [("update", "Changed: 1 -> 2")]),
    ("SELECT string_agg(s, ',' ORDER BY a) FROM t", "SELECT string_agg(s, ',' ORDER BY b) FROM t", "postgres",
     [("update", "Changed: STRING_AGG(s, ',' ORDER BY a) -> STRING_AGG(s, ',' ORDER BY b)")]),
    ("SELECT a FROM t QUALIFY row_number() OVER (ORDER BY a) = 1",
     "SELECT a FROM t QUALIFY row_number() OVER (ORDER BY a) = 2", "duckdb", [("update", "Changed: 1 -> 2")]),
    ("SELECT a FROM t WHERE x IS DISTINCT FROM 1", "SELECT a FROM t WHERE x IS NOT DISTINCT FROM 1", "postgres",
     [("update", "Changed: x IS DISTINCT FROM 1 -> x IS NOT DISTINCT FROM 1")]),
    ("SELECT a FROM t ORDER BY a", "SELECT a FROM t ORDER BY a ASC", "postgres", []),
    ("SELECT CAST(a AS INT) FROM t", "SELECT a::INT FROM t", "postgres", []),
    # A quoted name that is a keyword is the bare keyword wherever the dialect reads both as one name.
    ('SELECT "date" FROM t', "SELECT DATE FROM t", "postgres", []),
    ('SELECT "DATE" FROM t', "SELECT date FROM t", "snowflake", []),
    ('SELECT "date" FROM t', "SELECT date FROM t", "snowflake", [("update", 'Changed: "date" -> date')]),
    ('SELECT "year", "value" FROM "order"', 'SELECT year, value FROM "order"', "duckdb", []),
    ("SELECT [date] FROM t", "SELECT date FROM t", "tsql", []),
    ('SELECT t."date" FROM t', "SELECT t.date FROM t", "sqlite", []),
    ('SELECT x AS "date" FROM t', "SELECT x AS date FROM t", "postgres", []),
    # A node moved to a place where it reads as before is told by what holds it, in which the order changed:
    # operands, conditions, outputs, keys, FROM items.
    ("SELECT id FROM t WHERE qty > price", "SELECT id FROM t WHERE price > qty", "postgres",
     [("move", "Moved: qty > price -> price > qty")]),
    ("SELECT qty - price FROM t", "SELECT price - qty FROM t", "duckdb", [("move", "Moved: qty - price -> price - qty")]),
    ("SELECT id FROM t WHERE qty > 1 AND price < 2", "SELECT id FROM t WHERE price < 2 AND qty > 1", "postgres",
     [("move", "Moved: qty > 1 AND price < 2 -> price < 2 AND qty > 1")]),
    ("SELECT a, b FROM t ORDER BY a", "SELECT b, a FROM t ORDER BY a", "postgres", [("move", "Moved: SELECT a, b -> SELECT b, a")]),
    ("SELECT a FROM t ORDER BY a, b", "SELECT a FROM t ORDER BY b, a", "duckdb",
     [("move", "Moved: ORDER BY a, b -> ORDER BY b, a")]),
    ("SELECT a FROM t JOIN u ON t.x = u.y", "SELECT a FROM u JOIN t ON t.x = u.y", "postgres",
     [("move", "Moved: FROM t -> JOIN t ON t.x = u.y"), ("move", "Moved: JOIN u ON t.x = u.y -> FROM u")]),
    # Parts paired across unrelated clauses (an output with a condition, a CTE with a column, a condition with an
    # ORDER BY key) are no move or change: what stays where it stood is no edit, the rest is removed and added;
    # a condition moved between WHERE and ON is told by the clauses.
    ("SELECT e.id, m.id FROM emp e JOIN emp m ON e.mgr = m.id", "SELECT e.id, m.id FROM emp e JOIN emp m ON m.mgr = e.id",
     "postgres", [("update", "Changed: m.id -> e.id"), ("update", "Changed: e.mgr -> m.mgr")]),
    ("WITH big AS (SELECT id, c FROM t WHERE x > 5) SELECT id FROM big",
     "SELECT id FROM (SELECT id, c FROM t WHERE x > 5) AS b", "duckdb",
     [("remove", "Removed: big AS (SELECT id, c FROM t WHERE x > 5)"), ("remove", "Removed: big"),
      ("insert", "Added: (SELECT id, c FROM t WHERE x > 5) AS b")]),
    ("SELECT id, s FROM t", "SELECT id FROM t WHERE s = 'new'", "postgres",
     [("insert", "Added: WHERE s = 'new'"), ("update", "Changed: SELECT id, s FROM t -> SELECT id FROM t WHERE s = 'new'"),
      ("remove", "Removed: s")]),
    ("SELECT a FROM t WHERE x = 1", "SELECT a FROM t ORDER BY x", "sqlite",
     [("remove", "Removed: WHERE x = 1"), ("insert", "Added: ORDER BY x")]),
    ("SELECT t.a FROM t, u WHERE t.x = u.y", "SELECT t.a FROM t JOIN u ON t.x = u.y", "postgres",
     [("update", "Changed: u -> JOIN u ON t.x = u.y"), ("move", "Moved: WHERE t.x = u.y -> ON t.x = u.y")]),
    ("SELECT e.id, e.pay FROM emp e JOIN emp m ON e.mgr = m.id", "SELECT e.id, m.pay FROM emp e JOIN emp m ON e.mgr = m.id",
     "postgres", [("update", "Changed: e.pay -> m.pay")]),
    # DISTINCT ON keys are told as the clause, not as outputs.
    ("SELECT DISTINCT a, b FROM t", "SELECT DISTINCT ON (a) a, b FROM t", "postgres", [("insert", "Added: DISTINCT ON (a)")]),
    ("SELECT DISTINCT ON (a) a, b FROM t", "SELECT DISTINCT a, b FROM t", "duckdb", [("remove", "Removed: DISTINCT ON (a)")]),
]


@pytest.mark.parametrize("left, right, dialect, edits", COMPARISONS, ids=[f"{c[2]}: {c[1]}" for c in COMPARISONS])
def test_compare_queries_tells_edits_as_sql(left, right, dialect, edits):
    r = q.compare_queries(left, right, dialect)
    assert [(d["change_type"], d["description"]) for d in r["diffs"]] == edits
    assert r["identical"] == (edits == []) and r["diff_count"] == len(edits)


# Pairs whose trees the diff pairs across queries (a CTE's query with the outer one, a derived table with a
# CTE): no edit may read the same on both sides, which tells the reader nothing.
ACROSS_QUERIES = [
    ("WITH t AS (SELECT id FROM orders ORDER BY id LIMIT 3) SELECT id FROM t", "SELECT id FROM orders ORDER BY id LIMIT 3"),
    ("WITH t AS (SELECT id FROM orders ORDER BY id LIMIT 3) SELECT id FROM t",
     "SELECT id FROM (SELECT id FROM orders ORDER BY id LIMIT 3) s"),
    ("WITH big AS (SELECT id, customer_id FROM orders WHERE amount > 5) SELECT id FROM big",
     "SELECT id FROM (SELECT id, customer_id FROM orders WHERE amount > 5) t"),
    ("SELECT o.id FROM orders o, customers c WHERE o.customer_id = c.id",
     "SELECT o.id FROM orders o JOIN customers c ON o.customer_id = c.id"),
]


@pytest.mark.parametrize("left, right", ACROSS_QUERIES)
@pytest.mark.parametrize("dialect", ["postgres", "duckdb"])
def test_compare_queries_edits_read_apart(left, right, dialect):
    for a, b in ((left, right), (right, left)):
        told = [d["description"] for d in q.compare_queries(a, b, dialect)["diffs"]]
        sides = [t.split(": ", 1)[1].split(" -> ") for t in told if " -> " in t]
        alike = [s for s in sides if len(s) == 2 and s[0] == s[1]]
        assert not alike, told


@pytest.mark.parametrize("left, right, dialect, error, start", [
    ("SELECT 1; SELECT 2", "SELECT (", "generic", RuntimeError, "Left query: "),
    ("SELECT 1", "", "generic", RuntimeError, "Right query: "),
    ("SELECT 1", "SELECT (", "mysql", RuntimeError, "Right query: "),
    ("SELECT 1", "SELECT 1", "no_such_dialect", ValueError, "unknown dialect 'no_such_dialect'. Supported: "),
])
def test_compare_queries_errors(left, right, dialect, error, start):
    with pytest.raises(error) as e:
        q.compare_queries(left, right, dialect)
    assert str(e.value).startswith(start)
    if start.startswith("Left"):
        assert "Expected 1 statement, found 2" in str(e.value)


def test_compare_queries_deep_input_does_not_crash():
    deep = "SELECT " + "(" * 5000 + "1" + ")" * 5000
    try:
        q.compare_queries(deep, "SELECT 1")
    except RuntimeError as e:
        assert str(e).startswith("Left query: ")


def test_index_ddl_of_unusual_names_runs_as_one_statement(seeded):
    seeded.script('CREATE TABLE "odd; DROP TABLE orders; --" ("we""ird" INT)')
    sql = 'SELECT 1 FROM "odd; DROP TABLE orders; --" WHERE "we""ird" = 1'
    [ix] = q.rewrite(sql, SCHEMA)["index_suggestions"]
    assert ix["table"] == "odd; DROP TABLE orders; --" and ix["columns"] == ['we"ird']
    seeded.script(ix["ddl"])
    assert seeded.run("SELECT count(*) FROM orders") == [(7,)]
    assert seeded.run("SELECT count(*) FROM pg_indexes WHERE indexname = 'idx_odd; DROP TABLE orders; --_we\"ird'") == [(1,)]
