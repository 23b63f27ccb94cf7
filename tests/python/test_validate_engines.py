"""validate's verdicts against real databases: the binder's differential corpus (tests/fixtures/binder), valid
queries and their single-fault mutants, validated in the generic dialect and in each engine's own, must be accepted
or refused as PostgreSQL, DuckDB, SQLite and MariaDB accept or refuse them, for the same class of fault. The corpus,
the tables and the engines' classes are those of test_binder_engines.py."""
import json
import re

import pytest
import yaml

import quorlane_core as q
from engines.base import EngineError
from test_binder_engines import (BY_ID, CASES, ENGINES, EXPECTED_DIFFERENCES, FIXTURES, NAME_FAULTS,  # noqa: F401
                                 NAME_ONLY_ENGINES, databases, engine_verdict)

CLASS_OF_CODE = {"E000": "syntax", "E001": "table", "E002": "column", "E004": "ambiguous", "E099": "other"}
DOCUMENT = yaml.safe_load((FIXTURES / "schema.yaml").read_text())


def schema_in(dialect):
    return q.Schema.from_json(json.dumps({**DOCUMENT, "dialect": dialect}))


SCHEMAS = {}


def schema_for(dialect):
    if dialect not in SCHEMAS:
        SCHEMAS[dialect] = schema_in(dialect)
    return SCHEMAS[dialect]


def validate_class(sql, dialect):
    result = q.validate(sql, schema_for(dialect))
    return "ok" if result["valid"] else CLASS_OF_CODE[result["errors"][0]["code"]], result["errors"]


# Cases that wait on another open issue, by the text they hold and the dialect they are validated in.
OPEN_ISSUES = []
# Differences of the binder's own rules that validate, in the engine's own dialect, binds as that engine does.
BOUND_AS_THE_ENGINE = {("s14/o:city", "duck")}


def cases():
    for c in CASES:
        for engine in c["engines"]:
            if engine in NAME_ONLY_ENGINES and c["kind"] not in NAME_FAULTS | {None}:
                continue
            for dialect in ("generic", ENGINES[engine][0]):
                own = dialect != "generic" and (c["id"], engine) in BOUND_AS_THE_ENGINE
                reason = None if own else EXPECTED_DIFFERENCES.get((c["id"], engine))
                reason = reason or next((why for text, d, why in OPEN_ISSUES if text in c["sql"] and d == dialect), None)
                yield pytest.param(c["id"], engine, dialect, id=f"{c['id']}-{engine}-{dialect}",
                                   marks=[pytest.mark.xfail(strict=True, reason=reason)] if reason else [])


@pytest.mark.parametrize("case_id,engine,dialect", cases())
def test_validate_agrees_with_engine(databases, case_id, engine, dialect):
    c = BY_ID[case_id]
    theirs, detail = engine_verdict(databases, engine, c["sql"])
    ours, errors = validate_class(c["sql"], dialect)
    assert ours == theirs, f"{c['sql']}\nours: {errors}\n{engine}: {detail}"


# --------------------------------------------------------------------------- families of everyday SQL
#
# Each family is a table of queries over the binder corpus's tables, validated in the dialect of each engine
# it names and run there: validate must accept what the engine accepts and refuse what it refuses. A script of
# several statements is accepted by the engine when each of its statements is.

DERIVED = "(SELECT o.*, c.* FROM orders o JOIN customers c ON o.customer_id = c.id)"
FAMILIES = {
    # Two select items of one name (in one case or two): a clause that reads the name, bare or inside an expression,
    # finds both where the engine reads the select list there, unless both are the same value.
    "one name on two select items": [
        "SELECT id AS k, customer_id AS k FROM orders GROUP BY k",
        "SELECT id AS K, customer_id AS k FROM orders GROUP BY K",
        "SELECT id AS k, customer_id AS k FROM orders GROUP BY k ORDER BY 1",
        "SELECT id AS k, id AS k FROM orders GROUP BY k",
        "SELECT id AS k, customer_id AS k FROM orders GROUP BY 1, 2",
        "SELECT id AS a, amount AS A FROM orders ORDER BY a + 1",
        "SELECT id AS a, amount AS a FROM orders ORDER BY a + 1",
        "SELECT id AS a, id AS A FROM orders ORDER BY a + 1",
        "SELECT id AS a, amount AS b FROM orders ORDER BY a + b",
        "SELECT customer_id AS k, SUM(amount) AS k FROM orders GROUP BY customer_id HAVING k > 1",
        "SELECT customer_id AS k, customer_id AS K FROM orders GROUP BY customer_id HAVING k > 1",
    ],
    "repeated names in a derived table": [
        f"SELECT * FROM {DERIVED} s",
        f"SELECT s.id FROM {DERIVED} s",
        f"SELECT id FROM {DERIVED} s",
        f"SELECT s.amount, s.city FROM {DERIVED} s WHERE s.status = 'open'",
        f"SELECT COUNT(*) FROM {DERIVED} s",
        f"WITH w AS (SELECT o.id, c.id FROM orders o JOIN customers c ON o.customer_id = c.id) SELECT * FROM w",
        "WITH w AS (SELECT o.id, c.id FROM orders o JOIN customers c ON o.customer_id = c.id) SELECT id FROM w",
        "SELECT x FROM (SELECT 1 AS x, 2 AS x) s",
        "SELECT * FROM (SELECT id, id FROM orders) s",
        "SELECT * FROM (SELECT id AS k, amount AS k FROM orders UNION ALL SELECT id, amount FROM orders) s",
        "SELECT id FROM orders WHERE EXISTS (SELECT 1 AS x, 2 AS x)",
        f"SELECT a.amount FROM {DERIVED} a JOIN {DERIVED} b ON a.city = b.city",
    ],
    "row values": [
        "SELECT id FROM orders WHERE (ordered_at, id) < ('2024-01-01 00:00:00', 20) ORDER BY ordered_at, id",
        "SELECT id FROM orders WHERE (customer_id, id) >= (3, 20) ORDER BY customer_id, id LIMIT 10",
        "SELECT id FROM orders WHERE (customer_id, status) = (1, 'open')",
        "SELECT id FROM orders WHERE (customer_id, status) <> (1, 'open')",
        "SELECT id FROM orders WHERE (customer_id, id) IN ((1, 2), (3, 4))",
        "SELECT id FROM orders WHERE (customer_id, id) NOT IN ((1, 2), (3, 4))",
        "SELECT id FROM orders WHERE (customer_id, id) IN (SELECT id, id FROM customers)",
        "SELECT o.id FROM orders o JOIN customers c ON (o.customer_id, o.status) = (c.id, c.city)",
        "SELECT id FROM orders WHERE (customer_id, id) < (1, 2, 3)",
        "SELECT id FROM orders WHERE (customer_id, nope) < (1, 2)",
    ],
    "select without FROM": [
        "SELECT 1 + 2 AS three",
        "SELECT nope",
        "SELECT o.id, (SELECT o.amount * 2) AS twice FROM orders o",
        "SELECT id FROM orders o WHERE EXISTS (SELECT o.id WHERE o.amount > 1)",
    ],
}

# Every comparison with each quantifier over a subquery, in the places a condition stands, and the faults of its
# operands. SQLite has none of them and refuses each.
COMPARISONS = ["=", "<>", "<", "<=", ">", ">="]
QUANTIFIERS = ["ANY", "SOME", "ALL"]
FAMILIES["quantified comparisons"] = [
    f"SELECT id FROM orders WHERE amount {op} {quantifier} (SELECT amount FROM orders WHERE status = 'x')"
    for op in COMPARISONS for quantifier in QUANTIFIERS] + [
    "SELECT id, amount >= ALL (SELECT o2.amount FROM orders o2 WHERE o2.customer_id = orders.customer_id) AS top "
    "FROM orders",
    "SELECT customer_id FROM orders GROUP BY customer_id HAVING SUM(amount) > ALL (SELECT amount FROM orders)",
    "SELECT o.id FROM orders o JOIN customers c ON c.id = o.customer_id AND o.ordered_at > ANY "
    "(SELECT signup_date FROM customers)",
    "SELECT id FROM orders WHERE customer_id < SOME (SELECT id FROM customers) AND amount > 0",
    "SELECT id FROM orders WHERE amount > ANY (SELECT nope FROM orders)",
    "SELECT id FROM orders WHERE amount > ALL (SELECT id, amount FROM orders)",
    "SELECT id FROM orders WHERE nope > ALL (SELECT amount FROM orders)",
]

# A value of one type meeting a value of another, in every place where two values must agree on a type. A text
# column or text expression meets a number or a date: PostgreSQL refuses it everywhere, DuckDB in orderings,
# subquery comparisons, CASE results and function arguments, SQLite and MariaDB convert. A bare string literal
# takes the type it meets, so the same places with a literal are valid everywhere; an integer literal does not.
MEETING_PLACES = [
    "SELECT id FROM orders WHERE {a} = {b}",
    "SELECT id FROM orders WHERE {a} <> {b}",
    "SELECT id FROM orders WHERE {a} < {b}",
    "SELECT id FROM orders WHERE {a} >= {b}",
    "SELECT id FROM orders WHERE {a} IN ({b}, {b})",
    "SELECT id FROM orders WHERE {a} NOT IN ({b})",
    "SELECT id FROM orders WHERE {a} BETWEEN {b} AND {b}",
    "SELECT id FROM orders WHERE {a} IN (SELECT {b} FROM orders)",
    "SELECT id FROM orders WHERE {a} = (SELECT {b} FROM orders LIMIT 1)",
    "SELECT id FROM orders WHERE {a} > (SELECT {b} FROM orders LIMIT 1)",
    "SELECT CASE {a} WHEN {b} THEN 1 END FROM orders",
    "SELECT CASE WHEN id > 1 THEN {a} ELSE {b} END FROM orders",
    "SELECT COALESCE({a}, {b}) FROM orders",
    "SELECT NULLIF({a}, {b}) FROM orders",
    "SELECT {a} FROM orders UNION SELECT {b} FROM orders",
    "SELECT {a} FROM orders EXCEPT SELECT {b} FROM orders",
]
MEETING_PAIRS = [
    ("id", "status"), ("status", "id"), ("amount", "lower(status)"), ("ordered_at", "status"), ("status", "1"),
    ("id", "trim('1')"), ("id", "'1'"), ("amount", "'2.5'"), ("ordered_at", "'2024-01-01 00:00:00'"),
]
FAMILIES["a value meeting a value of another type"] = [
    place.format(a=a, b=b) for place in MEETING_PLACES for a, b in MEETING_PAIRS] + [
    "SELECT id FROM orders WHERE (id, status) = (status, id)",
    "SELECT id FROM orders WHERE (id, status) < (status, id)",
    "SELECT id FROM orders WHERE (id, status) = ('1', 'x')",
    "SELECT o.id FROM orders o JOIN customers c ON o.id = c.name",
    "SELECT o.id FROM orders o JOIN customers c ON c.signup_date < o.status",
    "SELECT id FROM orders GROUP BY id HAVING MAX(status) > 1",
    "SELECT id FROM orders WHERE EXISTS (SELECT 1 FROM customers c WHERE c.name = orders.id)",
]

# A number meeting a boolean or a date, in the same places, from a table of (table, value, value): PostgreSQL
# refuses each; SQLite and MariaDB convert each; DuckDB converts a number and a boolean everywhere, and a number
# and a date in equalities (=, <>, IN lists, a simple CASE, NULLIF, a scalar subquery) and set operations only.
NUMBER_PLACES = [place.replace("FROM orders", "FROM {t}") for place in MEETING_PLACES]
NUMBER_PAIRS = [
    ("orders", "ordered_at", "5"), ("orders", "ordered_at", "customer_id"), ("orders", "amount", "ordered_at"),
    ("customers", "signup_date", "id"), ("products", "active", "1"), ("products", "id", "active"),
    ("products", "active", "weight"), ("orders", "id", "TRUE"), ("orders", "amount", "FALSE"),
]
FAMILIES["a number meeting a boolean or a date"] = [
    place.format(t=t, a=a, b=b) for place in NUMBER_PLACES for t, a, b in NUMBER_PAIRS] + [
    "SELECT p.id FROM products p JOIN orders o ON p.active = o.id",
    "SELECT o.id FROM orders o JOIN customers c ON o.ordered_at = c.id",
    "SELECT id FROM products WHERE active BETWEEN 0 AND 1",
    "SELECT id FROM products WHERE active < ALL (SELECT id FROM products)",
    "SELECT id FROM orders WHERE ordered_at = ANY (SELECT id FROM orders)",
    "SELECT CASE WHEN id > 1 THEN TRUE ELSE 0 END FROM products",
    "SELECT active + 1 FROM products",
    "SELECT id FROM orders WHERE ordered_at - 1 > ordered_at",
]

# Arithmetic on a date or a boolean with a number, from a table of (table, expression), in each place a value
# stands: PostgreSQL and DuckDB add a 32-bit integer's days to a date and refuse the rest; SQLite and MariaDB
# compute every one on numbers.
ARITHMETIC_PLACES = ["SELECT {e} FROM {t}", "SELECT id FROM {t} WHERE {e} IS NOT NULL",
                     "SELECT id FROM {t} ORDER BY {e}"]
ARITHMETIC = [
    ("customers", "signup_date + 1"), ("customers", "signup_date - 1"), ("customers", "1 + signup_date"),
    ("customers", "1 - signup_date"), ("customers", "signup_date + id"), ("customers", "signup_date * 2"),
    ("customers", "signup_date + 1.5"), ("customers", "signup_date - signup_date"),
    ("customers", "signup_date + CAST(id AS SMALLINT)"), ("customers", "signup_date - 3000000000"),
    ("orders", "ordered_at + 1"), ("orders", "ordered_at - customer_id"), ("orders", "amount + ordered_at"),
    ("products", "active + 1"), ("products", "active * weight"), ("products", "id - active"),
    # Negation computes as binary arithmetic does: SQLite and MariaDB negate a moment's or a text's number.
    ("customers", "-signup_date"), ("orders", "-ordered_at"), ("orders", "-current_date"),
    ("orders", "-current_timestamp"), ("orders", "-status"),
]
FAMILIES["arithmetic on a date or a boolean"] = [
    place.format(t=t, e=e) for place in ARITHMETIC_PLACES for t, e in ARITHMETIC]

# A string literal meeting a column of another type takes the column's type: PostgreSQL reads the text as that
# type when it plans and refuses a text that does not read; DuckDB compares it as text; SQLite and MariaDB convert.
# From a table of (table, column, texts that read as its type, texts that do not), in each place a literal meets
# a value.
LITERAL_PLACES = [
    "SELECT id FROM {t} WHERE {a} = '{x}'",
    "SELECT id FROM {t} WHERE '{x}' < {a}",
    "SELECT id FROM {t} WHERE {a} IN ({a}, '{x}')",
    "SELECT id FROM {t} WHERE {a} BETWEEN '{x}' AND {a}",
    "SELECT CASE WHEN id > 1 THEN {a} ELSE '{x}' END FROM {t}",
    "SELECT COALESCE({a}, '{x}') FROM {t}",
    "SELECT {a} FROM {t} UNION ALL SELECT '{x}'",
    "SELECT id FROM {t} WHERE {a} = (SELECT '{x}')",
    "UPDATE {t} SET {a} = '{x}'",
    "INSERT INTO {t} (id, {a}) VALUES (1, '{x}')",
    "INSERT INTO {t} (id, {a}) SELECT 1, '{x}'",
]
LITERAL_READINGS = [
    ("orders", "customer_id", ["12", " -7 ", "+3"], ["abc", "1.5", "", "99999999999", "1_000"]),
    ("orders", "amount", ["2.5", " 1e3 ", ".5", "NaN"], ["2.5x", "1,5", "e3", "."]),
    ("products", "weight", ["-0.25", "Infinity", "1e300"], ["1e400", "0x10", "two"]),
    ("products", "active", ["t", "YES", " off ", "0", "tr"], ["maybe", "o", "2", "truth"]),
    ("customers", "signup_date", ["2024-02-29", "2024-1-5", "01/02/2024", "today", "2024-03-01 10:00:00",
                                  "20240105", "240105"],
     ["abc", "2023-02-29", "2024-13-01", "2024-04-31", "", "42", "12345", "20240230", "1234567"]),
    ("orders", "ordered_at", ["2024-01-01 10:00:00", "2024-01-01T23:59:59.5", "epoch", "Jan 1 2024",
                              "2024-06-30 24:00:00"],
     ["yesterdayish", "2024-01-01 25:00:00", "2024-01-01 10:61:00", "2024-00-10", "2024", "42", "2024-01-05 10"]),
]
FAMILIES["a literal that does not read as the type it meets"] = [
    place.format(t=t, a=a, x=x) for place in LITERAL_PLACES for t, a, good, bad in LITERAL_READINGS
    for x in good + bad]

# A typed literal of a date or time type, from a table of (type, texts): PostgreSQL and MariaDB read the text
# when they plan, DuckDB when it computes the value (here without FROM, so on any data); SQLite has no typed
# literals. Proven by running each query as well as planning it.
TYPED_LITERALS = [
    ("DATE", ["2024-02-29", "2024-1-5", "20240105", "240105", "2024/01/05", " 2024-01-05 ", "2024-01-05 10:00:00",
              "epoch", "2024-02-30", "2023-02-29", "2024-13-01", "2024-04-31", "abc", "42", "today"]),
    ("TIMESTAMP", ["2024-01-01 10:00:00", "2024-01-01T10:00:00.5", "2024-06-30 24:00:00", "2024-01-05", "epoch",
                   "2024-01-01 25:00:00", "2024-01-01 10:61:00", "2024-01-05 10", "abc"]),
    ("TIME", ["12:30:00", "12:30", "24:00:00", "10:00:00.25", "24:30:00", "12:61:00", "25:00", "838:00:00",
              "839:00:00", "1 10:00:00", "10", "2024-01-05 10:00:00", "abc", "allballs"]),
]
TYPED_LITERAL_PLACES = ["SELECT {t} '{x}' AS v", "SELECT {t} '{x}' IS NULL AS v",
                        "SELECT CASE WHEN 1 = 1 THEN {t} '{x}' END AS v"]
RUN_FAMILIES = {"a typed literal that does not read as its type": [
    place.format(t=t, x=x) for place in TYPED_LITERAL_PLACES for t, texts in TYPED_LITERALS for x in texts]}

# Syntax that some engines read and others refuse, each construct in a few places: validate must refuse it in the
# dialects whose engine refuses it.
FAMILIES["syntax a dialect lacks"] = [
    "SELECT TOP 5 id FROM orders", "SELECT TOP 1 c.name FROM customers c JOIN orders o ON o.customer_id = c.id",
    "SELECT id FROM orders LIMIT 5, 10", "SELECT id FROM (SELECT id FROM orders LIMIT 0, 3) s",
    "SELECT id FROM orders LIMIT 5 OFFSET 10",
    "SELECT id FROM orders FETCH FIRST 5 ROWS ONLY", "SELECT id FROM orders ORDER BY id OFFSET 2 ROWS FETCH NEXT 3 ROWS ONLY",
    "SELECT id::text FROM orders", "SELECT id FROM orders WHERE amount::int > 1", "SELECT CAST(id AS INT) FROM orders",
    "SELECT id FROM orders WHERE status ILIKE 'n%'", "SELECT id FROM orders WHERE status NOT ILIKE 'n%'",
    "SELECT id FROM orders WHERE customer_id <=> NULL", "SELECT o.id FROM orders o JOIN customers c ON c.id <=> o.customer_id",
    "SELECT id, FROM orders", "SELECT id, status, FROM orders WHERE id > 1",
    "SELECT id FROM orders WHERE id IN (SELECT customer_id, FROM orders)",
    "SELECT id FROM orders MINUS SELECT customer_id FROM orders",
    "SELECT id FROM orders QUALIFY ROW_NUMBER() OVER (ORDER BY id) = 1",
    "SELECT status, COUNT(*) FROM orders GROUP BY ALL",
    "SELECT o.id FROM orders o STRAIGHT_JOIN customers c ON c.id = o.customer_id",
    "SELECT status, COUNT(*) FROM orders GROUP BY status WITH ROLLUP",
    "REPLACE INTO orders (id, customer_id) VALUES (900, 1)",
    "INSERT IGNORE INTO orders (id, customer_id) VALUES (900, 1)",
    "INSERT INTO orders (id, customer_id) VALUES (900, 1) ON DUPLICATE KEY UPDATE customer_id = 2",
    "UPDATE orders o JOIN customers c ON c.id = o.customer_id SET o.status = 'x'",
    "UPDATE orders SET status = c.name FROM customers c WHERE c.id = orders.customer_id",
    "SELECT DISTINCT ON (customer_id) id FROM orders ORDER BY customer_id, id",
    "SELECT * EXCLUDE (status) FROM orders",
    "SELECT TRY_CAST(status AS INT) FROM orders",
    "SELECT id FROM orders WHERE status SIMILAR TO 'n%'",
    "SELECT id FROM orders WHERE status RLIKE '^n'",
    "SELECT id FROM orders WHERE status REGEXP '^n'",
    "SELECT CONVERT(status, CHAR) FROM orders", "SELECT CONVERT(amount, SIGNED) FROM orders",
    "SELECT CONVERT(status USING utf8mb4) FROM orders",
    "SELECT id FROM orders WHERE status ~ '^n'",
    "SELECT id FROM orders WHERE id == 3",
    "SELECT id FROM orders LIMIT ALL",
    "SELECT id FROM orders ORDER BY id OFFSET 2",
    "SELECT id FROM orders ORDER BY customer_id NULLS FIRST",
    "SELECT o.id FROM orders o FULL JOIN customers c ON c.id = o.customer_id",
    "SELECT id FROM orders INTERSECT ALL SELECT customer_id FROM orders",
    "SELECT id FROM orders EXCEPT ALL SELECT customer_id FROM orders",
    "SELECT COUNT(*) FILTER (WHERE amount > 1) FROM orders",
    "SELECT status, SUM(amount) FILTER (WHERE id > 1) AS s FROM orders GROUP BY status",
    "SELECT status, COUNT(*) FROM orders GROUP BY ROLLUP (status)",
    "SELECT status, customer_id, COUNT(*) FROM orders GROUP BY CUBE (status, customer_id)",
    "SELECT status, COUNT(*) FROM orders GROUP BY GROUPING SETS ((status), ())",
    "SELECT c.id, x.n FROM customers c, LATERAL (SELECT COUNT(*) AS n FROM orders o WHERE o.customer_id = c.id) x",
    "SELECT c.id, x.n FROM customers c CROSS JOIN LATERAL (SELECT o.amount AS n FROM orders o "
    "WHERE o.customer_id = c.id) x",
    "SELECT c.id, x.n FROM customers c LEFT JOIN LATERAL (SELECT o.amount AS n FROM orders o "
    "WHERE o.customer_id = c.id) x ON TRUE",
]

# Forms one dialect's grammar has that another's engine refuses when it parses: APPLY, the JSON operators, EXTRACT,
# MATERIALIZED WITH entries, parenthesised set operation branches, INTERVAL frame offsets.
FAMILIES["syntax another dialect has"] = [
    "SELECT c.id, x.amount FROM customers c CROSS APPLY (SELECT amount FROM orders o WHERE o.customer_id = c.id) x",
    "SELECT c.id, x.amount FROM customers c OUTER APPLY (SELECT amount FROM orders o WHERE o.customer_id = c.id) x",
    "SELECT EXTRACT(YEAR FROM ordered_at) FROM orders", "SELECT id FROM orders WHERE EXTRACT(MONTH FROM ordered_at) = 1",
    "WITH t AS MATERIALIZED (SELECT id FROM customers) SELECT id FROM t",
    "WITH t AS NOT MATERIALIZED (SELECT id FROM customers) SELECT id FROM t",
    "(SELECT id FROM customers ORDER BY id LIMIT 1) UNION ALL (SELECT id FROM orders ORDER BY id LIMIT 1)",
    "SELECT id FROM customers UNION (SELECT id FROM orders)", "(SELECT id FROM customers) EXCEPT SELECT id FROM orders",
    "SELECT AVG(amount) OVER (ORDER BY ordered_at RANGE BETWEEN INTERVAL '1' DAY PRECEDING AND CURRENT ROW) FROM orders",
    "SELECT SUM(amount) OVER w FROM orders WINDOW w AS (ORDER BY ordered_at RANGE BETWEEN INTERVAL '7' DAY PRECEDING "
    "AND INTERVAL '1' DAY FOLLOWING)",
    "SELECT AVG(amount) OVER (ORDER BY id ROWS BETWEEN 1 PRECEDING AND CURRENT ROW) FROM orders",
]

# CAST to each type name: MariaDB's CAST takes only a few (SIGNED, CHAR, DATETIME, VARCHAR with a length).
CAST_TYPES = ["INT", "INTEGER", "SMALLINT", "BIGINT", "TINYINT", "SIGNED", "UNSIGNED", "SIGNED INTEGER", "TEXT",
              "VARCHAR(10)", "VARCHAR", "CHAR", "CHAR(5)", "DECIMAL(10, 2)", "DECIMAL", "NUMERIC", "DOUBLE",
              "DOUBLE PRECISION", "FLOAT", "REAL", "DATE", "DATETIME", "TIME", "BOOLEAN", "BINARY"]

# A constant given to a column in INSERT VALUES, UPDATE SET or a CAST, at and past the edges of the column's type:
# PostgreSQL refuses one that does not fit when it plans, DuckDB an INSERT's; booleans and numbers assign to each
# other everywhere but in PostgreSQL.
COLUMN_EDGES = [("customer_id", v) for v in ("2147483647", "2147483648", "-2147483648", "-2147483649")] + \
    [("amount", v) for v in ("99999999.99", "100000000.00", "123456789.99", "1.999", "-99999999.99", "-100000000")] + \
    [("customer_id", "TRUE")]
FAMILIES["a constant that does not fit its column"] = \
    [f"INSERT INTO orders (id, {c}) VALUES (901, {v})" for c, v in COLUMN_EDGES] + \
    [f"UPDATE orders SET {c} = {v} WHERE id = 1" for c, v in COLUMN_EDGES] + \
    [f"INSERT INTO products (id, active) VALUES (901, {v})" for v in ("1", "0", "TRUE", "NULL")] + \
    [f"UPDATE products SET active = {v} WHERE id = 1" for v in ("1", "FALSE")] + \
    [f"SELECT CAST({v} AS {t}) AS v" for v, t in (("2147483648", "INT"), ("2147483647", "INTEGER"), ("32768", "SMALLINT"),
                                                  ("123.45", "DECIMAL(4, 2)"), ("12.345", "DECIMAL(4, 2)"),
                                                  ("12345.678", "DECIMAL(4, 1)"))]

# LIMIT and OFFSET counts the engine computes (PostgreSQL plans a negative count and fails it on any data, so these
# run), and a date meeting a timestamp or a time of day.
RUN_FAMILIES["a computed row count"] = [
    "SELECT id FROM orders LIMIT 1 + 1", "SELECT id FROM orders LIMIT '2'", "SELECT id FROM orders LIMIT 2 OFFSET '1'",
    "SELECT id FROM orders LIMIT -1", "SELECT id FROM orders LIMIT 2 * 3 OFFSET 1 + 1", "SELECT id FROM orders LIMIT 2",
    "SELECT id FROM orders LIMIT 3.5 - 1", "SELECT id FROM orders LIMIT 2 OFFSET 1.25 * 2", "SELECT id FROM orders LIMIT 7 / 2",
    "SELECT id FROM orders LIMIT 1.5 / 3", "SELECT id FROM orders LIMIT 2.5 - 3",
]
FAMILIES["a date meeting a timestamp or a time"] = [
    "SELECT CAST(ordered_at AS DATE) - ordered_at FROM orders", "SELECT ordered_at - CAST(ordered_at AS DATE) FROM orders",
    "SELECT CAST(ordered_at AS DATE) + CAST(ordered_at AS TIME) FROM orders",
    "SELECT CAST(ordered_at AS TIME) + CAST(ordered_at AS DATE) FROM orders",
    "SELECT signup_date - signup_date FROM customers",
]

# Text where a condition stands: SQLite and MariaDB read it as the number it reads as, DuckDB as a boolean when it
# runs, PostgreSQL not at all.
TEXT_CONDITIONS = ["SELECT id FROM orders WHERE NOT status", "SELECT id FROM orders WHERE status AND id > 1",
                   "SELECT CASE WHEN lower(status) THEN 1 END FROM orders",
                   "SELECT customer_id FROM orders GROUP BY customer_id HAVING MAX(status)"]
# A number where a condition stands, and a boolean where a number does: SQLite, MariaDB and DuckDB read a number as
# true when it is not zero; SQLite and MariaDB sum, average and negate booleans as numbers, DuckDB sums them;
# PostgreSQL has no MIN or MAX of a boolean.
FAMILIES["numbers and booleans in each other's places"] = [
    "SELECT id FROM orders WHERE customer_id", "SELECT id FROM orders WHERE NOT customer_id",
    "SELECT id FROM products WHERE active AND id", "SELECT id FROM products WHERE id OR active",
    "SELECT CASE WHEN id THEN 1 END FROM orders", "SELECT id IS TRUE FROM orders", "SELECT id FROM orders WHERE amount",
    "SELECT o.id FROM orders o JOIN customers c ON c.id", "SELECT customer_id FROM orders GROUP BY customer_id HAVING COUNT(*)",
    "SELECT SUM(active) FROM products", "SELECT AVG(active) FROM products", "SELECT MAX(active) FROM products",
    "SELECT MIN(active) FROM products", "SELECT SUM(id > 3) FROM orders", "SELECT -active FROM products",
    "SELECT SUM(id) FROM orders", "SELECT id FROM orders WHERE status",
] + TEXT_CONDITIONS

# A column outside the grouping: SQLite and MariaDB (without ONLY_FULL_GROUP_BY) take some row's value of the group.
FAMILIES["a bare column beside the grouping"] = [
    "SELECT status, amount FROM orders GROUP BY status", "SELECT id, COUNT(*) FROM orders",
    "SELECT status FROM orders GROUP BY customer_id HAVING amount > 1",
    "SELECT customer_id, status FROM orders GROUP BY customer_id ORDER BY amount",
    "SELECT customer_id, SUM(amount) FROM orders GROUP BY customer_id",
]

# The aggregates of the engines' vocabularies that the planner lacks: an aggregate beside a bare column, alone, and in
# HAVING, as each engine plans it (PostgreSQL and DuckDB refuse the bare column, SQLite and MariaDB take a row's).
OWN_AGGREGATES = ["VARIANCE(amount)", "KURTOSIS(amount)", "SKEWNESS(amount)", "MEAN(amount)", "PRODUCT(amount)",
                  "TOTAL(amount)", "MODE(amount)", "BIT_XOR(id)", "GROUP_CONCAT(status)"] + [
    f"REGR_{f}(amount, id)" for f in ("SLOPE", "INTERCEPT", "R2", "AVGX", "AVGY", "SXX", "SYY", "SXY", "COUNT")]
FAMILIES["an aggregate the planner lacks beside a bare column"] = [
    f"SELECT id, {call} FROM orders" for call in OWN_AGGREGATES] + [
    f"SELECT {call} FROM orders" for call in OWN_AGGREGATES] + [
    f"SELECT status FROM orders GROUP BY status HAVING {call} IS NOT NULL" for call in OWN_AGGREGATES]

# An ordered-set aggregate reads the column of its WITHIN GROUP ordering: a column the table lacks is refused there,
# and a grouped query may order by a column it does not group.
FAMILIES["an ordered-set aggregate's ordering"] = [
    f"SELECT {call} WITHIN GROUP (ORDER BY {column}) FROM orders{tail}"
    for call in ("PERCENTILE_CONT(0.5)", "PERCENTILE_DISC(0.5)", "MODE()")
    for column in ("amount", "nope", "o.amount")
    for tail in ("", " GROUP BY status")]

# The ordered-set and window-only forms of each engine's aggregates, inside and outside a window: MariaDB has MEDIAN
# and PERCENTILE_CONT/DISC as window functions only, PostgreSQL and DuckDB refuse OVER after WITHIN GROUP, DuckDB
# reads MODE() WITHIN GROUP as MODE of the ordering, and no engine takes WITHIN GROUP beside another aggregate.
FAMILIES["ordered-set and window-only aggregates"] = [
    f"SELECT {call}{over} FROM orders{tail}"
    for call in ("MEDIAN(amount)", "PERCENTILE_CONT(0.5) WITHIN GROUP (ORDER BY amount)",
                 "PERCENTILE_DISC(0.5) WITHIN GROUP (ORDER BY amount DESC)", "MODE() WITHIN GROUP (ORDER BY amount)",
                 "MODE(amount) WITHIN GROUP (ORDER BY amount)", "STRING_AGG(status, ',') WITHIN GROUP (ORDER BY status)",
                 "SUM(amount) WITHIN GROUP (ORDER BY amount)", "RANK(2) WITHIN GROUP (ORDER BY id)")
    for over, tail in (("", ""), ("", " GROUP BY status"), (" OVER (PARTITION BY status)", ""),
                       (" OVER ()", " GROUP BY status"))]

# The clauses inside an aggregate's call: a FILTER's condition is planned (a column the table lacks is refused), COUNT
# of several DISTINCT values and a SEPARATOR clause where the engine reads them.
FAMILIES["the clauses of an aggregate call"] = [
    f"SELECT {call} FROM orders{tail}"
    for call in ("COUNT(*) FILTER (WHERE nope > 1)", "SUM(amount) FILTER (WHERE o.id > 1)",
                 "COUNT(*) FILTER (WHERE id > 1)", "COUNT(DISTINCT status, customer_id)", "COUNT(DISTINCT status)",
                 "GROUP_CONCAT(status SEPARATOR ',')", "GROUP_CONCAT(DISTINCT status SEPARATOR ';')")
    for tail in ("", " GROUP BY status")]

# An output's name in HAVING that an input column also has: MariaDB takes the output, the others the column
# (which a GROUP BY of another column then refuses, where the engine refuses a bare column).
FAMILIES["an output named as an input column in HAVING"] = [
    "SELECT customer_id, 'x' AS status FROM orders GROUP BY customer_id HAVING status = 'x'",
    "SELECT customer_id, count(*) AS amount FROM orders GROUP BY customer_id HAVING amount > 1",
    "SELECT customer_id AS id FROM orders GROUP BY customer_id HAVING id > 1",
    "SELECT customer_id, max(status) AS status FROM orders GROUP BY customer_id HAVING status LIKE 'p%'"]

# Two calls of one aggregate that differ only by a clause of the call (FILTER, DISTINCT, the ordering) are two
# outputs, beside each other, in HAVING or in ORDER BY: none stands for the other.
CALLS_APART_BY_A_CLAUSE = [
    ("COUNT(*) FILTER (WHERE status = 'paid')", "COUNT(*)"),
    ("COUNT(*) FILTER (WHERE status = 'a')", "COUNT(*) FILTER (WHERE status = 'b')"),
    ("COUNT(*) FILTER (WHERE id > 1)", "COUNT(id)"), ("COUNT(DISTINCT status)", "COUNT(status)"),
    ("SUM(amount) FILTER (WHERE id > 1)", "SUM(amount)"),
    ("STRING_AGG(status, ',' ORDER BY id)", "STRING_AGG(status, ',')"),
    ("GROUP_CONCAT(status ORDER BY id)", "GROUP_CONCAT(status)")]
FAMILIES["aggregates apart only by a clause of the call"] = [
    form.format(a=a, b=b) for a, b in CALLS_APART_BY_A_CLAUSE
    for form in ("SELECT customer_id, {a}, {b} FROM orders GROUP BY customer_id", "SELECT {b}, {a} FROM orders",
                 "SELECT customer_id, {a} FROM orders GROUP BY customer_id HAVING {b} > 1",
                 "SELECT customer_id, {b} FROM orders GROUP BY customer_id ORDER BY {a}")] + [
    "SELECT id, COUNT(*) FILTER (WHERE status = 'paid') OVER (PARTITION BY customer_id), "
    "COUNT(*) OVER (PARTITION BY customer_id) FROM orders"]

# Window functions called without OVER, beside their windowed calls, and SUBSTRING with and without a start: no
# engine has a window function's value outside a window, nor a SUBSTRING of one argument.
WINDOW_CALLS = ["RANK()", "DENSE_RANK()", "ROW_NUMBER()", "PERCENT_RANK()", "CUME_DIST()", "NTILE(2)", "LAG(id)",
                "LEAD(id, 1)", "FIRST_VALUE(id)", "LAST_VALUE(id)", "NTH_VALUE(id, 2)"]
FAMILIES["a window function without OVER"] = [
    f"SELECT {call} FROM orders" for call in WINDOW_CALLS] + [
    f"SELECT {call} OVER (ORDER BY id) FROM orders" for call in WINDOW_CALLS] + [
    "SELECT id FROM orders ORDER BY ROW_NUMBER()",
    "SELECT customer_id, RANK() FROM orders GROUP BY customer_id",
    "SELECT id FROM orders WHERE id IN (SELECT ROW_NUMBER() FROM orders)",
]

FAMILIES["SUBSTRING and its arguments"] = [
    "SELECT SUBSTRING(status) FROM orders", "SELECT SUBSTRING(status, 2) FROM orders",
    "SELECT SUBSTRING(status, 1, 2) FROM orders", "SELECT SUBSTRING(status FROM 2) FROM orders",
    "SELECT SUBSTRING(status FROM 1 FOR 2) FROM orders", "SELECT id FROM orders WHERE SUBSTRING(status) = 'x'",
]

# Each window function over a window with a frame: MariaDB refuses a frame beside the functions that rank or reach
# another row (the frame means nothing to them); the other engines ignore it there.
FAMILIES["a window frame beside each window function"] = [
    f"SELECT {call} OVER (ORDER BY id ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW) FROM orders"
    for call in WINDOW_CALLS + ["COUNT(*)", "SUM(amount)"]] + [
    "SELECT RANK() OVER w FROM orders WINDOW w AS (ORDER BY id ROWS BETWEEN 1 PRECEDING AND CURRENT ROW)",
    "SELECT ROW_NUMBER() OVER (ORDER BY id RANGE BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW) FROM orders",
]

# An interval times a whole number, and days counted by arithmetic of literals: PostgreSQL and DuckDB compute both
# (a product of literals is a 32-bit integer as each literal is); MariaDB's and SQLite's INTERVAL forms differ.
FAMILIES["interval and day arithmetic"] = [
    "SELECT signup_date + 7 * 2 FROM customers", "SELECT signup_date - 7 * 2 FROM customers",
    "SELECT signup_date + (7 + 1) FROM customers", "SELECT signup_date + 3000000000 * 2 FROM customers",
    "SELECT signup_date + id * 2 FROM customers",
]

# A grouping key given twice, by name or by name and position, groups once.
# A constant in ORDER BY, GROUP BY or DISTINCT ON that the engine reads as a select item's place: a whole number in
# any parentheses, its signs folded in at any depth (every engine folds -1, -(1) and -(-1)); MariaDB and SQLite drop a
# plus, and MariaDB's TRUE and FALSE are the places 1 and 0. With anything added it is a value.
PLACE_KEYS = ["-1", "-(1)", "(-1)", "- 1", "-0", "(2)", "((2))", "-(2)", "+2", "+1", "(1)", "-(-1)", "- -1", "-1 + 0",
              "TRUE", "FALSE", "-TRUE", "-FALSE", "1.5", "-1.5"]
FAMILIES["a constant read as a select item's place"] = [
    f"SELECT id FROM orders ORDER BY {k}" for k in PLACE_KEYS] + [
    f"SELECT id, COUNT(*) FROM orders GROUP BY {k}" for k in ("-1", "(2)", "-0", "+2", "(1)")] + [
    "SELECT id FROM orders UNION SELECT id FROM customers ORDER BY -1",
    "SELECT DISTINCT id FROM orders ORDER BY -1",
    "SELECT id FROM orders GROUP BY id ORDER BY (-1)"]

# Every other constant key, in every place a key stands: a literal that is no place (PostgreSQL refuses it in ORDER BY
# and GROUP BY, DuckDB in ORDER BY, where its TRUE is an expression; SQLite and MariaDB sort by it, but SQLite's ORDER
# BY over UNION only by a place or a branch's item); the widest number a place is read from (32 bits in PostgreSQL and
# SQLite, 64 in DuckDB; MariaDB's low 32 bits of any 64); signs stacked at any depth, a plus as each engine reads it.
CONSTANT_KEYS = ["2.0", "1e0", "'1'", "'a'", "NULL", "TRUE", "FALSE", "-1.5", "2147483647", "2147483648",
                 "-2147483649", "4294967297", "9223372036854775807", "9223372036854775808", "18446744073709551617",
                 "99999999999999999999", "-(-1)", "-(-(1))", "- -1", "+(-(-1))", "-+1", "+-1", "(-(-2))", "-TRUE"]
CONSTANT_KEY_PLACES = ["SELECT id, status FROM orders ORDER BY {k}", "SELECT id, COUNT(*) FROM orders GROUP BY {k}",
                       "SELECT id FROM orders UNION SELECT id FROM customers ORDER BY {k}",
                       "SELECT DISTINCT id, status FROM orders ORDER BY {k}", "SELECT id, status FROM orders ORDER BY id, {k}"]
FAMILIES["a constant key that may be no place"] = [place.format(k=k) for k in CONSTANT_KEYS for place in CONSTANT_KEY_PLACES]

# ~ flips an integer's bits in every engine; MariaDB and SQLite apply it to the whole number of any value they compute
# as a number (a text, a fraction, a moment, a boolean), PostgreSQL and DuckDB to integers only. A negated literal of
# bytes is MariaDB's and SQLite's number 0; PostgreSQL negates a time of day into an interval.
BIT_OPERANDS = [("orders", "id"), ("orders", "customer_id + 1"), ("orders", "status"), ("orders", "amount"),
                ("orders", "ordered_at"), ("customers", "signup_date"), ("products", "active"), ("products", "weight"),
                ("orders", "1.5"), ("orders", "'7'")]
FAMILIES["bitwise NOT and the negation of bytes"] = [
    place.format(t=t, e=f"~{e}" if e[0].isalnum() or e[0] == "'" else f"~({e})")
    for place in ARITHMETIC_PLACES for t, e in BIT_OPERANDS] + [
    "SELECT ~id + 1 FROM orders", "SELECT ~(~id) FROM orders", "SELECT id FROM orders WHERE ~id < 0",
    "SELECT -x'41'", "SELECT -x'41' FROM orders",
    "SELECT -CAST('10:00:00' AS TIME)"]

# PostgreSQL's and DuckDB's ~ takes the sums and products after it in (~a + b is ~(a + b)), MariaDB's and SQLite's
# binds tightest: a type the operator refuses lies in one reading only (~id + 1.5 flips a fraction there).
FAMILIES["~ beside arithmetic, bound as the engine binds it"] = [
    "SELECT ~id + 1.5 FROM orders", "SELECT ~id * 2.5 FROM orders", "SELECT ~2 + 0.5", "SELECT ~id - amount FROM orders",
    "SELECT ~('12') + 1 FROM orders", "SELECT ~status + 1 FROM orders", "SELECT ~(id) + 1.5 FROM orders",
    "SELECT ~id + 1 FROM orders", "SELECT ~id * 2 FROM orders", "SELECT id FROM orders WHERE ~id + 3 > 0",
    "SELECT ~(id) - 1 FROM orders", "SELECT 1 + ~id * 2 FROM orders", "SELECT ~id | 1 FROM orders"]

# PostgreSQL's and DuckDB's scanners make one operator of a run of symbols, shedding a trailing + or - only where the
# run holds none of ~ ! @ # % ^ & |: ~-, -~, +~, !=- are operators no one defines. MariaDB and SQLite read each
# symbol (~~id is ~(~id)); a sign after a comparison or a product is a sign everywhere.
OPERATOR_RUNS = ["~-id", "-~id", "~~id", "1+~id", "1-~id", "1*~id", "1&~id", "id|~1", "id=~1", "1!=-id", "id<>-1",
                 "id*-1", "id=-1", "id<=-1", "id>=+1", "2*-(-id)", "id+-1", "id-+1", "~ -id", "- ~id"]
FAMILIES["a run of operator symbols"] = [f"SELECT {e} FROM orders" for e in OPERATOR_RUNS] + [
    f"SELECT id FROM orders WHERE {e} IS NOT NULL" for e in OPERATOR_RUNS]

# An aggregate's own ORDER BY: MariaDB's GROUP_CONCAT and JSON_ARRAYAGG read a whole number (TRUE and FALSE too) as
# the place of one of the call's values and refuse one outside them; DuckDB refuses a literal that is no whole number
# there; PostgreSQL takes any constant. A set operation's ORDER BY is read as at the top wherever the operation stands.
AGGREGATE_SORT_KEYS = ["1", "2", "0", "-1", "(1)", "TRUE", "FALSE", "'x'", "2.5", "NULL", "1 + 1"]
FAMILIES["a set operation's ORDER BY inside another query"] = [
    shape.format(k=k) for k in ("1", "'x'", "1 + 1", "id % 3", "UPPER('a')", "id")
    for shape in ("SELECT s.id FROM (SELECT id FROM orders UNION SELECT id FROM customers ORDER BY {k}, 1 DESC) s",
                  "WITH s AS (SELECT id FROM orders EXCEPT SELECT id FROM customers ORDER BY {k} DESC) SELECT id FROM s",
                  "SELECT id FROM orders WHERE id IN (SELECT id FROM orders UNION SELECT id FROM customers "
                  "ORDER BY {k} LIMIT 2)")]
# ! is MariaDB's NOT, bound tighter than comparisons; no operator of the others.
FAMILIES["the operator !"] = [
    "SELECT !id FROM orders", "SELECT id FROM orders WHERE !(id > 2)", "SELECT ! (amount > 5) FROM orders",
    "SELECT !FALSE", "SELECT id FROM orders WHERE !id > 0", "SELECT customer_id, COUNT(*) FROM orders GROUP BY !0"]
# A bracketed query is one key of ROLLUP, CUBE or GROUPING SETS, not a set of keys.
FAMILIES["a query as a key of a grouping extension"] = [
    "SELECT customer_id, COUNT(*) FROM orders GROUP BY ROLLUP (customer_id, (SELECT 1))",
    "SELECT customer_id, COUNT(*) FROM orders GROUP BY CUBE ((SELECT 'z'), customer_id)",
    "SELECT COUNT(*) FROM orders GROUP BY ROLLUP ((SELECT 1))",
    "SELECT customer_id, COUNT(*) FROM orders GROUP BY GROUPING SETS ((customer_id), (SELECT 1))"]

FAMILIES["a repeated grouping key"] = [
    "SELECT status, COUNT(*) FROM orders GROUP BY status, status",
    "SELECT status FROM orders GROUP BY status, 1",
    "SELECT customer_id, status FROM orders GROUP BY customer_id, status, customer_id",
    "SELECT o.status, COUNT(*) FROM orders o GROUP BY o.status, status",
    "SELECT lower(status), COUNT(*) FROM orders GROUP BY lower(status), lower(status)",
    "SELECT status, amount FROM orders GROUP BY status, status",
]

# The target columns of INSERT and UPDATE: a column named twice (PostgreSQL, MariaDB and DuckDB refuse an INSERT's,
# PostgreSQL and DuckDB an UPDATE's), DEFAULT as a value (not SQLite), DEFAULT VALUES (not MariaDB), ORDER BY and
# LIMIT on UPDATE and DELETE (MariaDB, SQLite), TRUNCATE (not SQLite).
FAMILIES["the targets of INSERT, UPDATE, DELETE and TRUNCATE"] = [
    "INSERT INTO orders (id, id) VALUES (5, 6)",
    "INSERT INTO orders (id, customer_id, customer_id) VALUES (5, 1, 2)",
    "INSERT INTO orders (id, customer_id, customer_id) SELECT 5, 1, 2",
    "INSERT INTO orders (id, customer_id) VALUES (5, 1)",
    "UPDATE orders SET status = 'a', status = 'b'",
    "UPDATE orders SET status = 'a', amount = 2 WHERE id = 1",
    "INSERT INTO orders (id, customer_id, status) VALUES (5, 1, DEFAULT)",
    "INSERT INTO orders (id, customer_id) VALUES (5, DEFAULT), (6, 2)",
    "INSERT INTO orders VALUES (5, DEFAULT, DEFAULT, DEFAULT, DEFAULT)",
    "INSERT INTO orders (id, customer_id) VALUES (5, nope)",
    "UPDATE orders SET status = DEFAULT",
    "UPDATE orders SET status = DEFAULT, amount = 1 WHERE id = 1",
    "INSERT INTO orders DEFAULT VALUES",
    "UPDATE orders SET status = 'x' LIMIT 1",
    "UPDATE orders SET status = 'x' WHERE amount > 1 ORDER BY id LIMIT 1",
    "UPDATE orders SET status = 'x' ORDER BY nope LIMIT 1",
    "DELETE FROM orders LIMIT 1",
    "DELETE FROM orders WHERE status = 'x' ORDER BY ordered_at DESC LIMIT 10",
    "DELETE FROM orders ORDER BY nope LIMIT 1",
    "TRUNCATE orders",
    "TRUNCATE TABLE orders",
    "TRUNCATE TABLE orders, items",
    "TRUNCATE TABLE nope",
    # A source's columns fill the targets by place, names repeated or not.
    "INSERT INTO orders (id, customer_id) SELECT c.id, c.id FROM customers c",
    "INSERT INTO orders (id, customer_id) SELECT id, id FROM customers",
    "WITH p AS (SELECT id FROM customers) INSERT INTO orders (id, customer_id) SELECT id, id FROM p",
    "INSERT INTO orders (id, customer_id) SELECT o.id, c.id FROM orders o JOIN customers c ON c.id = o.customer_id",
    "INSERT INTO orders (id, customer_id) SELECT id, id FROM customers UNION ALL SELECT id, id FROM customers",
]

# Calls the engines' grammars take beyond their function catalogues.
FAMILIES["a call of a type's name"] = ["SELECT date(ordered_at) FROM orders", "SELECT id FROM orders WHERE date(ordered_at) > '2024-01-01'"]

FAMILIES["IS DISTINCT FROM"] = [
    "SELECT id FROM orders WHERE id IS DISTINCT FROM customer_id",
    "SELECT id FROM orders WHERE status IS NOT DISTINCT FROM 'open'",
    "SELECT CASE WHEN amount IS DISTINCT FROM 0 THEN 1 END FROM orders",
    "SELECT o.id FROM orders o JOIN customers c ON o.customer_id IS NOT DISTINCT FROM c.id",
    "SELECT id FROM orders WHERE id = customer_id OR (id IS NULL AND customer_id IS NULL)",
]

# What a WITH entry sees: SQLite reads an entry that names itself as recursive without the word RECURSIVE, and
# lets an entry read a later one; the other engines see only the entries before it (itself with RECURSIVE).
FAMILIES["what a WITH entry sees"] = [
    "WITH n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 10) SELECT x FROM n",
    "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 10) SELECT x FROM n",
    "WITH a AS (SELECT 1 AS x), n(x) AS (SELECT x FROM a UNION ALL SELECT x + 1 FROM n WHERE x < 3) SELECT x FROM n",
    "WITH n AS (SELECT id FROM orders UNION SELECT customer_id FROM n) SELECT id FROM n",
    "WITH n AS (SELECT id FROM n) SELECT id FROM n",
    "WITH b AS (SELECT x FROM a), a AS (SELECT 1 AS x) SELECT x FROM b",
    "WITH c AS (SELECT x FROM b), b AS (SELECT x + 1 AS x FROM a), a AS (SELECT 1 AS x) SELECT x FROM c",
    "WITH b AS (SELECT x FROM a), a AS (SELECT x FROM b) SELECT x FROM a",
    "WITH b AS (SELECT nope FROM a), a AS (SELECT 1 AS x) SELECT x FROM b",
    # A column list longer than the entry's columns: DuckDB names the columns there are.
    "WITH w(a, b) AS (SELECT id FROM customers) SELECT a FROM w", "WITH w(a, b) AS (SELECT id FROM customers) SELECT b FROM w",
    "WITH w(a) AS (SELECT id, name FROM customers) SELECT a, name FROM w",
    "SELECT a FROM (SELECT id FROM customers) AS x(a, b)",
    # Names given to every column of an entry that repeats one.
    "WITH w(a, b) AS (SELECT id, id FROM customers) SELECT a, b FROM w",
    "SELECT x.a, x.b FROM (SELECT c.id, c.id FROM customers c) AS x(a, b)",
    "WITH w(a, b) AS (SELECT o.id, c.id FROM orders o JOIN customers c ON c.id = o.customer_id) SELECT a, b FROM w",
]

# The recursive term of a WITH RECURSIVE query meets its starting term as a set operation's branches do.
FAMILIES["the recursive term of a recursive WITH"] = [
    "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 3) SELECT n FROM r",
    "WITH RECURSIVE r(n) AS (SELECT id FROM orders UNION ALL SELECT status FROM orders, r WHERE n < 3) SELECT n FROM r",
    "WITH RECURSIVE r(n) AS (SELECT status FROM orders UNION ALL SELECT id FROM orders, r WHERE n = 'x') "
    "SELECT n FROM r",
    "WITH RECURSIVE r(n) AS (SELECT status FROM orders UNION ALL SELECT n || 'x' FROM r WHERE length(n) < 3) "
    "SELECT n FROM r",
    "WITH RECURSIVE r(n) AS (SELECT id FROM orders UNION ALL SELECT n FROM r WHERE n < status) SELECT n FROM r",
    "WITH RECURSIVE r(n) AS (SELECT amount FROM orders UNION ALL SELECT n * 2 FROM r WHERE n < 100) SELECT n FROM r",
]

# Parts and truncation of a moment: a date, time or timestamp, never a text column or a number where the engine
# does not convert them (PostgreSQL, DuckDB); MariaDB reads a text or a number as a date. SQLite has neither form.
MOMENT_ARGUMENTS = ["ordered_at", "CAST(ordered_at AS DATE)", "status", "lower(status)", "amount", "id",
                    "ordered_at - ordered_at", "CAST(status AS DATE)"]

# Families written for one dialect's syntax, with the engines that read it.
DIALECT_FAMILIES = {
    # DuckDB takes these only on a table with a key, which the tables here have not.
    "syntax a dialect lacks, on a keyed table": ("pg maria lite", [
        "INSERT OR REPLACE INTO orders (id, customer_id) VALUES (900, 1)",
        "INSERT OR IGNORE INTO orders (id, customer_id) VALUES (900, 1)",
        "INSERT INTO orders (id, customer_id) VALUES (900, 1) ON CONFLICT DO NOTHING",
    ]),
    # The JSON operators on text, which SQLite reads as JSON (PostgreSQL refuses text there by type, DuckDB takes
    # @> and <@ of lists only).
    "JSON operators": ("maria lite duck", [
        "SELECT status -> '$.a' FROM orders", "SELECT status ->> '$.a' FROM orders",
        "SELECT status #>> '{a}' FROM orders", "SELECT status #> '{a}' FROM orders",
    ]),
    "JSON containment": ("maria lite", [
        "SELECT id FROM orders WHERE status @> 'a'", "SELECT id FROM orders WHERE status <@ 'a'",
    ]),
    "duckdb operators": ("duck", [
        "SELECT 2 ** o.amount FROM orders o",
        "SELECT o.amount ** 2 ** 2 FROM orders o",
        "SELECT @(o.amount - 10) FROM orders o",
        "SELECT (o.customer_id)! FROM orders o",
        "SELECT 2 ** o.nope FROM orders o",
    ]),
    "a line comment after an INTERVAL amount, DuckDB": ("duck", [
        "SELECT ordered_at + INTERVAL (1 + 2) DAY -- three days\nFROM orders",
        "SELECT id FROM orders WHERE ordered_at > ordered_at - INTERVAL 7 DAY -- a week\nAND amount > 0",
    ]),
    "a line comment after an INTERVAL amount, MySQL": ("maria", [
        "SELECT ordered_at + INTERVAL 1 + 2 DAY -- three days\nFROM orders",
        "SELECT id FROM orders WHERE ordered_at > ordered_at - INTERVAL 2 * 3 DAY -- a week\nAND amount > 0",
    ]),
    "ORDER BY ALL in each statement": ("duck", [
        "SELECT id, name, city FROM customers; SELECT id FROM customers ORDER BY ALL",
        "SELECT id FROM customers; SELECT id, name FROM customers ORDER BY ALL",
        "SELECT id FROM customers ORDER BY ALL; SELECT id, name, city FROM customers ORDER BY ALL",
        "SELECT city, COUNT(*) FROM customers GROUP BY ALL; SELECT status, customer_id, SUM(amount) FROM orders "
        "GROUP BY ALL ORDER BY ALL",
    ]),
    "functions outside a SELECT": ("lite", [
        "INSERT INTO orders (id, customer_id, ordered_at) VALUES (1, 2, datetime('now'))",
        "UPDATE orders SET ordered_at = datetime('now', '+1 day') WHERE id = 1",
        "UPDATE orders SET status = 'old' WHERE ordered_at < datetime('now', '-30 days')",
        "DELETE FROM orders WHERE ordered_at < date('now', '-1 year')",
        "INSERT INTO customers (id, name) SELECT id, strftime('%Y', ordered_at) FROM orders",
        "SELECT o.id FROM orders o JOIN customers c ON c.signup_date < date(o.ordered_at)",
        "UPDATE orders SET ordered_at = nosuchfunction('now') WHERE id = 1",
    ]),
    "quantified comparisons over an array, PostgreSQL": ("pg", [
        "SELECT id FROM orders WHERE id = ANY (ARRAY[1, 2])",
        "SELECT id FROM orders WHERE id <> ALL (ARRAY[1, 2])",
        "SELECT id FROM orders WHERE status = ANY (ARRAY['open', 'paid'])",
        "SELECT id FROM orders WHERE id = ANY (customer_id)",
        "SELECT id FROM orders WHERE id = ANY (ARRAY['a', 'b'])",
    ]),
    "typed literals and casts that do not read, PostgreSQL": ("pg", [
        "SELECT DATE '2024-02-30' FROM orders",
        "SELECT DATE '2024-02-29' FROM orders",
        "SELECT TIMESTAMP 'soon' FROM orders",
        "SELECT CAST('abc' AS INT) FROM orders",
        "SELECT CAST(' 42 ' AS INT) FROM orders",
        "SELECT 'yes'::boolean, 'nope'::boolean FROM orders",
        "SELECT CAST('1.5' AS DECIMAL(10, 2)) FROM orders",
        "SELECT * FROM (VALUES (1), ('x')) v(a)",
        "SELECT * FROM (VALUES (1), ('2')) v(a)",
        "INSERT INTO orders (id, customer_id) VALUES (1, 2), ('x', 3)",
        "SELECT id FROM orders WHERE id IN (SELECT 'x')",
        "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT 'x' FROM r) SELECT n FROM r",
        "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT '2' FROM r) SELECT n FROM r",
    ]),
    "ordering comparisons over an array": ("pg duck", [
        f"SELECT id FROM orders WHERE id {op} {quantifier} (ARRAY[1, 2])" for op in COMPARISONS
        for quantifier in QUANTIFIERS] + [
        "SELECT id FROM orders WHERE status > ANY (ARRAY['a', 'b'])",
        "SELECT id FROM orders WHERE amount <= ALL (ARRAY[id, customer_id])",
        "SELECT id FROM orders WHERE id > ANY (ARRAY[status])",
        "SELECT id FROM orders WHERE id > ANY (ARRAY['a', 'b'])",
        "SELECT id FROM orders WHERE id > ANY (customer_id)",
        "SELECT id FROM orders WHERE ordered_at < ALL (ARRAY[TIMESTAMP '2024-01-01 00:00:00'])",
    ]),
    "date parts": ("pg duck maria", [f"SELECT EXTRACT(YEAR FROM {x}) FROM orders" for x in MOMENT_ARGUMENTS
                                      if x != "ordered_at - ordered_at"]),
    "date parts and truncation by name": ("pg duck", [
        f"SELECT {f}({unit}, {x}) FROM orders" for f, unit in [("date_part", "'year'"), ("date_trunc", "'month'")]
        for x in MOMENT_ARGUMENTS] + [
        "SELECT date_trunc('day', o.ordered_at) AS day, COUNT(*) FROM orders o GROUP BY date_trunc('day', o.ordered_at)",
        "SELECT date_part('dow', c.signup_date) FROM customers c",
        "SELECT EXTRACT(EPOCH FROM ordered_at - ordered_at) FROM orders"] + [
        f"SELECT date_trunc('day', {x}, {zone}) FROM orders" for x in MOMENT_ARGUMENTS
        for zone in ("'Europe/Berlin'", "status", "5")]),
    "a CAST to each type name, MariaDB": ("maria", [f"SELECT CAST(status AS {t}) FROM orders" for t in CAST_TYPES]),
    "CONVERT to each type name, MariaDB": ("maria", [f"SELECT CONVERT(status, {t}) FROM orders" for t in CAST_TYPES] + [
        "SELECT CONVERT(status USING utf8mb4) FROM orders", "SELECT CONVERT(amount, SIGNED) + 1 FROM orders",
        "SELECT id FROM orders WHERE CONVERT(status, DATE) > '2024-01-01'", "SELECT CONVERT(nope, CHAR) FROM orders"]),
    "IS DISTINCT FROM and its MariaDB spelling": ("maria", [
        "SELECT id FROM orders WHERE id <=> customer_id",
        "SELECT id FROM orders WHERE NOT (status <=> 'open')",
    ]),
    "array constructors, MariaDB": ("maria", [
        "SELECT ARRAY[1, 2] FROM orders",
        "SELECT id FROM orders WHERE id = ANY (ARRAY[1, 2])",
        "SELECT [id, customer_id] FROM orders",
        "SELECT (ARRAY[1, 2])[1] FROM orders",
        "SELECT JSON_ARRAY(id, customer_id) FROM orders",
    ]),
    "a function in two statements": ("lite", [
        "SELECT total(amount) FROM orders; SELECT customer_id, total(amount) FROM orders GROUP BY customer_id",
        "SELECT customer_id, total(amount) FROM orders GROUP BY customer_id; SELECT total(amount) FROM orders",
        "SELECT strftime('%Y', ordered_at) FROM orders; SELECT strftime('%Y', ordered_at), COUNT(*) FROM orders "
        "GROUP BY strftime('%Y', ordered_at)",
    ]),
    "a bare column beside MIN or MAX": ("lite", [
        "SELECT customer_id, status, MAX(ordered_at) FROM orders GROUP BY customer_id",
        "SELECT customer_id, status, MIN(amount) AS least FROM orders GROUP BY customer_id ORDER BY status",
        "SELECT status, MAX(amount) FROM orders",
        "SELECT customer_id, nope, MAX(ordered_at) FROM orders GROUP BY customer_id",
    ]),
}

# SQLite 3.40 has no ORDER BY inside a call; DuckDB reads GROUP_CONCAT's second argument as its separator.
DIALECT_FAMILIES["a constant key of an aggregate's own ORDER BY"] = ("pg maria duck", [
    shape.format(k=k) for k in AGGREGATE_SORT_KEYS for shape in (
        "SELECT GROUP_CONCAT(status ORDER BY {k}, id DESC) FROM orders",
        "SELECT STRING_AGG(status, ',' ORDER BY {k}, id DESC) FROM orders",
        "SELECT JSON_ARRAYAGG(status ORDER BY {k}) FROM orders",
        "SELECT STRING_AGG(DISTINCT status, ',' ORDER BY {k}, status) FROM orders")] + [
    f"SELECT STRING_AGG(DISTINCT status, ',' ORDER BY {k}) FROM orders" for k in ("status DESC", "id")])
DIALECT_FAMILIES["a place among the values of a GROUP_CONCAT"] = ("maria", [
    f"SELECT customer_id, GROUP_CONCAT(id, status ORDER BY {k} DESC) FROM orders GROUP BY customer_id"
    for k in AGGREGATE_SORT_KEYS])

DIALECT_FAMILIES["an interval times a number"] = ("pg duck", [
    "SELECT INTERVAL '1 day' * 2 FROM orders", "SELECT 2 * INTERVAL '1 day' FROM orders",
    "SELECT ordered_at + INTERVAL '1 day' * 2 FROM orders", "SELECT ordered_at - 3 * INTERVAL '1 hour' FROM orders",
    "SELECT ordered_at + INTERVAL '1 day' * customer_id FROM orders", "SELECT INTERVAL '1 day' * status FROM orders",
    "SELECT INTERVAL '1 day' + 2 FROM orders",
])

# A row of values set to a list of columns, in every engine (MariaDB has no such SET; DuckDB sets every column of the
# list to one value, of a one-column subquery or in parentheses).
FAMILIES["UPDATE ... SET of a list of columns"] = [
    "UPDATE orders SET (status, customer_id) = ('x', 2)",
    "UPDATE orders SET (status, customer_id) = ('x', 2), amount = 1 WHERE id = 1",
    "UPDATE orders SET (customer_id, amount) = (customer_id + 1, amount * 2) WHERE status = 'x'",
    "UPDATE orders SET (status, customer_id) = ('x')",
    "UPDATE orders SET (status, customer_id) = ('x', 2, 3)",
    "UPDATE orders SET (status, nope) = ('x', 2)",
    "UPDATE orders SET (status, customer_id) = (nope, 2)",
    "UPDATE orders SET (status, customer_id) = (SELECT name, id FROM customers LIMIT 1)",
    "UPDATE orders SET (status, customer_id) = ROW(upper(status), customer_id + 1)",
    "UPDATE orders SET (status, customer_id) = ROW('x')",
    "UPDATE orders SET (status, customer_id) = ROW('x', nope)",
    "UPDATE orders SET (amount) = (5)", "UPDATE orders SET (amount) = ROW(5)", "UPDATE orders SET (amount) = (SELECT 5)",
    "UPDATE orders SET (status) = (SELECT name FROM customers LIMIT 1)",
    "UPDATE orders SET (status, customer_id) = (SELECT name FROM customers LIMIT 1)",
    "UPDATE orders SET (status, customer_id) = (SELECT nope, id FROM customers LIMIT 1)",
    "UPDATE orders SET (status, customer_id) = (SELECT c.name, c.id FROM customers c WHERE c.id = orders.customer_id)",
    "UPDATE orders SET (status, amount) = (SELECT c.name, c.id + 0.5 FROM customers c WHERE c.id = orders.customer_id), "
    "customer_id = 1",
    "UPDATE orders SET (amount, customer_id) = (SELECT 1)", "UPDATE orders SET (amount, customer_id) = (1.5)",
    "UPDATE orders SET (amount, status) = (NULL)", "UPDATE orders SET (amount, customer_id) = (SELECT nope)",
    "UPDATE orders SET (amount, customer_id) = (SELECT 1, 2, 3)", "UPDATE orders SET (amount, customer_id) = (nope)",
    "UPDATE orders SET (amount, customer_id) = (SELECT max(id) FROM customers)",
]
# OVERLAY ... PLACING (PostgreSQL's alone), MAX and MIN of one row's values (SQLite's) or of a count (DuckDB's list of
# the greatest or least values), and COLLATE in each place a
# text may stand, with collations each engine has and lacks.
FAMILIES["calls and clauses of one dialect"] = [
    "SELECT overlay(name placing 'x' from 1 for 1) FROM customers",
    "SELECT overlay(name placing city from 2) FROM customers",
    "SELECT overlay(id placing 'x' from 1) FROM customers",
    "SELECT overlay(name, 'x', 1) FROM customers", "SELECT overlay(name, city, 2, 1) FROM customers",
    "SELECT overlay(id, 'x', 1) FROM customers", "SELECT overlay(name, 'x', 'a') FROM customers",
    "SELECT overlay(CAST(name AS BYTEA) placing CAST('x' AS BYTEA) from 1) FROM customers",
    "SELECT overlay(CAST(name AS BYTEA) placing 'x' from 1 for 2) FROM customers",
    "SELECT overlay(CAST(name AS BYTEA), CAST('x' AS BYTEA), 1) FROM customers",
    "SELECT like('a%', name) FROM customers", "SELECT id FROM customers WHERE like('a%', name)",
    "SELECT like('a%', name, '!') FROM customers", "SELECT glob('a*', name) FROM customers",
    "SELECT id FROM customers WHERE NOT glob('a*', city)", "SELECT glob('a*', nope) FROM customers",
    "SELECT max(id, 2) FROM orders", "SELECT min(id, customer_id, 3) FROM orders",
    "SELECT max(status, 'x'), count(*) FROM orders", "SELECT id FROM orders WHERE min(id, customer_id) > 1",
    "SELECT max(id, status) FROM orders", "SELECT max(amount, 2) FROM orders", "SELECT min(ordered_at, 3) FROM orders",
    "SELECT max(amount, customer_id) FROM orders", "SELECT max(amount, 1.5) FROM orders",
    "SELECT max(amount, '2') FROM orders", "SELECT max(status, 2)[1] FROM orders", "SELECT max(amount, 2) + 1 FROM orders",
    "SELECT status, min(amount, CAST(2 AS BIGINT)) FROM orders GROUP BY status",
    "SELECT id FROM orders WHERE max(amount, 2) IS NULL", "SELECT max(max(amount), 2) FROM orders",
    "SELECT upper(max(status, 2)) FROM orders", "SELECT max(amount, true) FROM orders",
    'SELECT name COLLATE "C" FROM customers', 'SELECT name FROM customers ORDER BY name COLLATE "C"',
    "SELECT name FROM customers ORDER BY name COLLATE nocase",
    "SELECT id FROM customers WHERE name COLLATE nocase = 'x'",
    "SELECT name FROM customers ORDER BY name COLLATE nonesuch",
    "SELECT id COLLATE nocase FROM customers",
    "SELECT name COLLATE utf8mb4_bin FROM customers",
    "SELECT CURRENT_TIMESTAMP(3) FROM orders", "SELECT id FROM orders WHERE ordered_at < CURRENT_TIMESTAMP(0)",
    "SELECT octet_length(status) FROM orders", "SELECT octet_length(X'AA') FROM orders",
    "SELECT octet_length(CAST(status AS BLOB)) FROM orders", "SELECT octet_length(CAST(status AS BYTEA)) FROM orders",
    "SELECT octet_length(CAST(status AS BINARY)) FROM orders",
]
# A WITH entry named as a table, or in another letter case, in every place a query stands, and the table named beside
# it outside the entry's reach: an entry hides the table only where it is in view, matched as the engine matches it
# (MariaDB in any case, Unicode too; SQLite and DuckDB in any ASCII case, quoted or not; PostgreSQL once the ASCII
# letters of an unquoted name are folded).
SHADOW_PLACES = [
    "WITH {cte} AS (SELECT 1 AS id) SELECT id FROM {ref}",
    "SELECT id FROM orders WHERE id IN (WITH {cte} AS (SELECT 1 AS id) SELECT id FROM {ref})",
    "SELECT id FROM {ref} WHERE id IN (WITH {cte} AS (SELECT 1 AS id) SELECT id FROM {cte})",
    "WITH x AS (WITH {cte} AS (SELECT 1 AS id) SELECT id FROM {cte}) SELECT id FROM {ref}",
    "SELECT s.id FROM (WITH {cte} AS (SELECT 1 AS id) SELECT id FROM {cte}) s JOIN {ref} o ON o.id = s.id",
    "SELECT (WITH {cte} AS (SELECT 1 AS id) SELECT max(id) FROM {ref}) FROM customers",
    "DELETE FROM {ref} WHERE id IN (WITH {cte} AS (SELECT 1 AS id) SELECT id FROM {cte})",
]
SHADOW_NAMES = [("Orders", "Orders"), ("orders", "Orders"), ("Orders", "orders"), ('"Orders"', "Orders"),
                ("orders", '"Orders"'), ('"Orders"', "orders"), ("`Orders`", "orders"), ("\u00c4rger", "\u00e4rger"),
                ("\u00c4rger", "\u00c4rger"), ('"\u00c4rger"', "\u00e4rger")]
FAMILIES["a WITH entry beside a table of its name"] = [
    place.format(cte=cte, ref=ref) for place in SHADOW_PLACES for cte, ref in SHADOW_NAMES]
# A WITH inside a WITH entry's body naming an entry of the outer WITH again, read from each place of the body:
# MariaDB reads a FROM name of the body itself (not of its subqueries or inner entries) as the earlier entry beside
# it, the others as the inner one.
NESTED_WITH_BODIES = [
    "WITH a AS (SELECT 2 AS j) SELECT {c} FROM a", "WITH a AS (SELECT 2 AS j) SELECT {c} FROM a UNION SELECT 3",
    "WITH a AS (SELECT 2 AS j) SELECT x.{c} FROM a x JOIN a y ON true",
    "WITH a AS (SELECT 2 AS j) SELECT (SELECT {c} FROM a) AS {c}",
    "WITH a AS (SELECT 2 AS j), c AS (SELECT {c} FROM a) SELECT {c} FROM c",
    "SELECT * FROM (WITH a AS (SELECT 2 AS j) SELECT {c} FROM a) s",
    "WITH a AS (SELECT 2 AS j) SELECT s.{c} FROM (SELECT * FROM a) s",
    "WITH a AS (SELECT 2 AS j) SELECT id AS {c} FROM customers WHERE EXISTS (SELECT a.{c} FROM a)",
]
FAMILIES["a WITH inside a WITH entry naming an outer entry"] = [
    f"{head}a AS (SELECT 1 AS k), b AS ({body.format(c=c)}) SELECT {c} FROM b"
    for head in ("WITH ", "WITH RECURSIVE ") for body in NESTED_WITH_BODIES for c in ("j", "k")] + [
    "WITH a AS (SELECT 1 AS k) SELECT * FROM (WITH x AS (WITH a AS (SELECT 2 AS j) SELECT j FROM a) SELECT j FROM x) s",
    "WITH b AS (WITH a AS (SELECT 2 AS j) SELECT j FROM a), a AS (SELECT 1 AS k) SELECT j FROM b",
    "WITH orders AS (SELECT 1 AS k), b AS (WITH orders AS (SELECT 2 AS j) SELECT k FROM orders) SELECT k FROM b",
]
# GROUP BY ALL groups by each select item that holds no aggregate, wherever in the item the aggregate stands.
FAMILIES["GROUP BY ALL over items holding an aggregate"] = [
    "SELECT status, round(sum(amount), 1) FROM orders GROUP BY ALL",
    "SELECT status, coalesce(sum(amount), 0) AS total FROM orders GROUP BY ALL",
    "SELECT status, CASE WHEN count(*) > 1 THEN 'many' END FROM orders GROUP BY ALL",
    "SELECT status, CAST(max(amount) AS INTEGER) + 1 FROM orders GROUP BY ALL",
    "SELECT upper(status), (SELECT max(id) FROM customers) FROM orders GROUP BY ALL",
    "SELECT status, amount, round(sum(amount), 1) FROM orders GROUP BY ALL ORDER BY ALL",
    "SELECT status, round(sum(amount), 1) FROM orders GROUP BY ALL HAVING count(*) > 1",
    "SELECT status, abs(sum(nope)) FROM orders GROUP BY ALL",
]
ONE_DIALECT_DIFFERENCES = {
    ("SELECT name FROM customers ORDER BY name COLLATE nocase", "pg"): "issue 93: PostgreSQL's collations are its "
    "installation's; validate takes any name there",
    ("SELECT name FROM customers ORDER BY name COLLATE nonesuch", "pg"): "issue 93: PostgreSQL's collations are its "
    "installation's; validate takes any name there",
    ("SELECT id FROM customers WHERE name COLLATE nocase = 'x'", "pg"): "issue 93: PostgreSQL's collations are its "
    "installation's; validate takes any name there",
    ("SELECT name COLLATE utf8mb4_bin FROM customers", "pg"): "issue 93: PostgreSQL's collations are its "
    "installation's; validate takes any name there",
    ('SELECT name COLLATE "C" FROM customers', "lite"): "SQLite looks a collation up only where it orders or "
    "compares; validate refuses a name it lacks anywhere",
    ("SELECT name COLLATE utf8mb4_bin FROM customers", "lite"): "SQLite looks a collation up only where it orders or "
    "compares; validate refuses a name it lacks anywhere",
    ("SELECT octet_length(X'AA') FROM orders", "duck"): "issue 93: DuckDB reads X'AA' as the text 'xAA'; validate "
    "as the byte it spells",
    ("SELECT overlay(CAST(name AS BYTEA) placing 'x' from 1 for 2) FROM customers", "pg"): "issue 93: the planner "
    "reads no bare text as bytes where OVERLAY of bytes takes it",
}

# Where each clause may use a select alias: one query per clause, in every engine.
ALIAS_CLAUSES = {
    "where": "SELECT amount * 2 AS twice FROM orders WHERE twice > 10",
    "where, an aggregate": "SELECT customer_id, SUM(amount) AS total FROM orders WHERE total > 10 GROUP BY customer_id",
    "join on": "SELECT o.amount * 2 AS twice FROM orders o JOIN customers c ON twice > 1",
    "group by": "SELECT status AS s, COUNT(*) AS n FROM orders GROUP BY s",
    "having": "SELECT customer_id, SUM(amount) AS total FROM orders GROUP BY customer_id HAVING total > 10",
    "having, a grouped alias": "SELECT customer_id AS cid, SUM(amount) AS total FROM orders GROUP BY customer_id "
                               "HAVING cid > 10",
    "order by": "SELECT amount * 2 AS twice FROM orders ORDER BY twice",
    "order by, an expression": "SELECT amount * 2 AS twice FROM orders ORDER BY twice + 1",
    "order by, in a CASE": "SELECT amount * 2 AS twice FROM orders ORDER BY CASE WHEN twice > 1 THEN 0 ELSE 1 END",
    "a later select item": "SELECT amount * 2 AS twice, twice + 1 AS more FROM orders",
    "a window's ORDER BY": "SELECT amount * 2 AS twice, ROW_NUMBER() OVER (ORDER BY twice) AS n FROM orders",
    "a window's PARTITION BY": "SELECT status AS s, ROW_NUMBER() OVER (PARTITION BY s ORDER BY id) AS n FROM orders",
    "an input column of the name": "SELECT amount AS status FROM orders WHERE status = 'open' ORDER BY status",
    "an unknown name": "SELECT amount * 2 AS twice FROM orders ORDER BY twise",
}
QUALIFY_CLAUSES = {
    "qualify": "SELECT customer_id, SUM(amount) AS revenue FROM orders GROUP BY customer_id "
               "QUALIFY ROW_NUMBER() OVER (ORDER BY revenue DESC) <= 3",
    "qualify, a window alias": "SELECT id, ROW_NUMBER() OVER (ORDER BY amount) AS n FROM orders QUALIFY n = 1",
    "qualify without a window": "SELECT id, amount * 2 AS twice FROM orders QUALIFY twice > 1",
}

# Names in another letter case than the schema's, written bare or quoted, as tables, columns, qualifiers, WITH
# entries and targets: PostgreSQL folds a bare name and keeps a quoted one; DuckDB and SQLite find every name in any
# case; MariaDB (on Linux) finds a column or a WITH entry in any case, a table and a qualifier only as written.
FAMILIES["names in another letter case"] = [
    "SELECT id FROM Orders", "SELECT id FROM ORDERS", "SELECT ID, Amount FROM orders", 'SELECT "ID" FROM orders',
    'SELECT "Id" FROM "Orders"', 'SELECT "amount" FROM "orders" WHERE "Status" = \'x\'', "SELECT o.ID FROM orders o",
    "SELECT O.id FROM orders o", "SELECT O.* FROM orders o", "SELECT Orders.id FROM orders", "SELECT orders.id FROM Orders",
    "SELECT c.Name FROM customers c JOIN Orders o ON o.customer_id = c.id",
    "WITH W AS (SELECT id FROM orders) SELECT id FROM w", "WITH w AS (SELECT id FROM orders) SELECT W.id FROM w",
    "SELECT s.id FROM (SELECT id FROM orders) S", "SELECT S.id FROM (SELECT id FROM orders) S",
    "SELECT id FROM orders WHERE customer_id IN (SELECT ID FROM Customers)",
    "INSERT INTO Orders (id, customer_id) VALUES (1, 2)", "UPDATE ORDERS SET status = 'x'", "DELETE FROM Orders",
    "UPDATE orders SET STATUS = 'x' WHERE Amount > 1", "SELECT id FROM orders ORDER BY Amount", "SELECT id FROM Nope",
]

# A FROM item's bare name where no column has it: PostgreSQL and DuckDB read it as the item's whole row, in every
# place a value stands; MariaDB and SQLite have no such value. A table named by an alias is known by the alias only.
FAMILIES["a FROM item's whole row"] = [
    "SELECT orders FROM orders", "SELECT o FROM orders o", "SELECT orders FROM orders o", "SELECT COUNT(o) FROM orders o",
    "SELECT o FROM orders o WHERE o IS NOT NULL", "SELECT c FROM orders o JOIN customers c ON c.id = o.customer_id",
    "SELECT (SELECT c.name FROM customers c WHERE o IS NOT NULL LIMIT 1) FROM orders o",
    "SELECT s FROM (SELECT id, amount FROM orders) s", "SELECT o.o FROM orders o", "SELECT id FROM orders o WHERE o IS NULL",
]

# MERGE of a source into a target, each clause in its scope: a matched row's UPDATE and condition read the target
# and the source, a NOT MATCHED clause the source only. PostgreSQL and DuckDB have MERGE; MariaDB and SQLite not.
MERGE_INTO = "MERGE INTO orders o USING customers c ON o.customer_id = c.id "
FAMILIES["MERGE"] = [MERGE_INTO + clauses for clauses in (
    "WHEN MATCHED THEN UPDATE SET status = 'x'",
    "WHEN MATCHED THEN DELETE",
    "WHEN NOT MATCHED THEN INSERT (id, customer_id) VALUES (c.id, c.id)",
    "WHEN MATCHED THEN UPDATE SET status = c.name WHEN NOT MATCHED THEN INSERT (id, customer_id) VALUES (c.id, c.id)",
    "WHEN MATCHED AND c.city = 'x' THEN DELETE",
    "WHEN NOT MATCHED AND c.city = 'x' THEN INSERT (id) VALUES (c.id)",
    "WHEN MATCHED THEN UPDATE SET nope = 'x'",
    "WHEN MATCHED THEN UPDATE SET status = c.nope",
    "WHEN NOT MATCHED THEN INSERT (id, nope) VALUES (c.id, 1)",
    "WHEN NOT MATCHED THEN INSERT (id) VALUES (c.id, 2)",
    "WHEN MATCHED THEN UPDATE SET amount = c.signup_date",
)] + [
    "MERGE INTO orders o USING (SELECT id FROM customers) c ON o.customer_id = c.id WHEN MATCHED THEN UPDATE SET amount = 1",
    "MERGE INTO orders o USING customers c ON o.nope = c.id WHEN MATCHED THEN DELETE",
    "MERGE INTO nope o USING customers c ON o.customer_id = c.id WHEN MATCHED THEN DELETE",
    "MERGE INTO orders o USING nope c ON o.customer_id = c.id WHEN MATCHED THEN DELETE",
]

# Each form of INTERVAL in the places it stands: SQLite has none; MariaDB takes an amount and a unit, quoted or
# not; PostgreSQL a quoted amount, its unit inside the text or after it; DuckDB both, an unquoted amount only as a
# whole number or in parentheses; only PostgreSQL a range of units. PostgreSQL reads the text when it plans.
FAMILIES["INTERVAL forms"] = [
    f"SELECT ordered_at + {i} FROM orders" for i in (
        "INTERVAL '1 day'", "INTERVAL '1' DAY", "INTERVAL 1 DAY", "INTERVAL '2 hours 30 minutes'", "INTERVAL '3' MONTH",
        "INTERVAL 3 WEEK", "INTERVAL '1-2' YEAR TO MONTH", "INTERVAL '1 02:00:00' DAY TO SECOND", "INTERVAL (id) DAY",
        "INTERVAL id DAY", "INTERVAL '1.5' DAY", "INTERVAL 1.5 DAY", "INTERVAL 90 MINUTE", "INTERVAL '1' YEAR",
        "INTERVAL 'abc'", "INTERVAL '1 fortnight'", "INTERVAL '1:30'", "INTERVAL '1 02:00:00'", "INTERVAL '3 days ago'",
        "INTERVAL 'P1DT2H'", "INTERVAL '2 hrs 5 mins'", "INTERVAL '1 decade'", "INTERVAL '1 dayz'", "INTERVAL ''",
        "INTERVAL '-1 week'")] + [
    "SELECT id FROM orders WHERE ordered_at > NOW() - INTERVAL '7 days'",
    "SELECT id FROM orders WHERE ordered_at > NOW() - INTERVAL 7 DAY",
    "SELECT id FROM orders WHERE ordered_at > CURRENT_TIMESTAMP - INTERVAL '7' DAY",
    "SELECT DATE_ADD(ordered_at, INTERVAL 1 DAY) FROM orders",
    "SELECT signup_date + INTERVAL '1 day' FROM customers",
    "SELECT INTERVAL '1 day'",
]

# GLOB and NOT GLOB with a text and a number pattern: SQLite and DuckDB have GLOB, DuckDB not NOT GLOB, and DuckDB
# matches a text pattern only.
FAMILIES["GLOB"] = [
    "SELECT id FROM orders WHERE status GLOB 'o*'", "SELECT id FROM orders WHERE status NOT GLOB 'o*'",
    "SELECT status GLOB 'o*' FROM orders", "SELECT id FROM orders WHERE status GLOB 1",
    "SELECT id FROM orders WHERE nope GLOB 'o*'",
]

# A value of one type assigned to a column of another, by UPDATE and by INSERT ... SELECT, from a table of (table,
# column, value): PostgreSQL assigns text of a type of its own to text columns only and converts between numbers;
# SQLite and MariaDB store any value in any column; DuckDB plans every assignment and fails one no cast reads when it
# meets a row.
ASSIGNMENTS = [
    ("orders", "amount", "status"), ("orders", "amount", "ordered_at"), ("orders", "customer_id", "status"),
    ("orders", "status", "amount"), ("orders", "status", "ordered_at"), ("orders", "ordered_at", "status"),
    ("orders", "ordered_at", "amount"), ("orders", "customer_id", "amount"), ("orders", "amount", "customer_id"),
    ("products", "active", "name"), ("products", "name", "active"), ("products", "weight", "name"),
    ("customers", "signup_date", "name"), ("customers", "signup_date", "id"), ("orders", "amount", "lower(status)"),
    ("orders", "customer_id", "'12'"), ("orders", "ordered_at", "'2024-01-01 10:00:00'"),
]
ASSIGNMENT_FORMS = ["UPDATE {t} SET {a} = {v}", "INSERT INTO {t} (id, {a}) SELECT 1, {v} FROM {t}"]
FAMILIES["a value assigned to a column of another type"] = [
    form.format(t=t, a=a, v=v) for form in ASSIGNMENT_FORMS for t, a, v in ASSIGNMENTS]
# Constants: DuckDB converts those of an INSERT's VALUES when it plans, and refuses one no cast reads there.
FAMILIES["a value assigned to a column of another type"] += [
    "UPDATE orders SET amount = TIMESTAMP '2024-01-01 10:00:00'", "UPDATE customers SET signup_date = 5",
    "INSERT INTO orders (id, amount) VALUES (1, TIMESTAMP '2024-01-01 10:00:00')",
    "INSERT INTO orders (id, amount) SELECT 1, TIMESTAMP '2024-01-01 10:00:00'",
]

# A call given a text where it takes a number, or a number or a moment where it takes a text: SQLite and MariaDB
# convert each; PostgreSQL reads a bare literal as the number the function takes, never a column; DuckDB converts
# neither.
FAMILIES["a call of another type's value"] = [
    "SELECT ABS('-1')", "SELECT upper(123)", "SELECT lower(id) FROM orders", "SELECT abs(status) FROM orders",
    "SELECT round('2.5')", "SELECT substr(12345, 2, 2)", "SELECT replace(id, '1', '2') FROM orders",
    "SELECT trim(id) FROM orders", "SELECT upper(ordered_at) FROM orders", "SELECT abs(ordered_at) FROM orders",
    "SELECT abs('x')", "SELECT round(status, 1) FROM orders", "SELECT upper(amount) || 'x' FROM orders",
]

# The remainder in each spelling and of each type: MariaDB alone has a MOD b; PostgreSQL takes no float, DuckDB and
# PostgreSQL no text.
FAMILIES["the remainder"] = [
    f"SELECT {e} FROM {t}" for t, e in (
        ("orders", "MOD(id, 3)"), ("orders", "id % 3"), ("orders", "id MOD 3"), ("orders", "MOD(amount, 3)"),
        ("orders", "amount % 3"), ("orders", "MOD(amount, 1.5)"), ("products", "MOD(weight, 2)"),
        ("products", "weight % 2"), ("products", "2 % weight"), ("orders", "MOD(status, 2)"), ("orders", "status % 2"),
        ("orders", "customer_id MOD 2 + 1"))] + [
    "SELECT MOD(10, 3)", "SELECT 10 % 3", "SELECT 10.5 % 3", "SELECT MOD(10.5, 3)",
    "SELECT id FROM orders WHERE MOD(id, 2) = 0", "SELECT id FROM orders WHERE id MOD 2 = 0",
]

# A query that starts with FROM, its SELECT list after it or left out: DuckDB's form, wherever a query stands; the
# other engines have none of it.
FAMILIES["FROM first"] = [
    "FROM orders", "FROM orders SELECT id", "FROM orders SELECT id WHERE amount > 1", "FROM orders o SELECT o.id",
    "FROM orders SELECT nope", "FROM nope",
    "FROM orders JOIN customers ON customers.id = orders.customer_id SELECT orders.id, customers.name",
    "FROM orders LIMIT 1", "FROM orders WHERE id > 1", "FROM orders SELECT status, COUNT(*) GROUP BY status",
    "SELECT * FROM (FROM orders) s", "WITH w AS (FROM orders) SELECT id FROM w",
    "SELECT id FROM customers WHERE id IN (FROM orders SELECT customer_id)",
    "FROM orders SELECT id UNION ALL FROM customers SELECT id",
]

# DECIMAL and NUMERIC with each precision and scale: PostgreSQL takes 1 to 1000 digits and a scale past the
# precision, MariaDB 65 digits and a scale up to the precision, DuckDB 38; SQLite reads no parameters.
FAMILIES["DECIMAL precision and scale"] = [
    f"SELECT CAST(amount AS {t}) FROM orders" for t in (
        "DECIMAL(38, 2)", "DECIMAL(39, 0)", "DECIMAL(40, 2)", "DECIMAL(65, 2)", "DECIMAL(66, 2)", "NUMERIC(100, 2)",
        "NUMERIC(1000, 2)", "NUMERIC(1001, 2)", "DECIMAL(10, 20)", "DECIMAL(38, 38)", "DECIMAL(0, 0)", "DECIMAL(5)",
        "NUMERIC(50)")] + [
    "SELECT CAST(amount AS DECIMAL(50, 10)) + amount FROM orders",
    "SELECT id FROM orders WHERE CAST(amount AS NUMERIC(60, 4)) > 1",
]

# NULL given to a column the schema declares NOT NULL, in an INSERT's VALUES: every engine fails it on any data
# (SQLite where the column is declared NOT NULL). Proven by running them.
RUN_FAMILIES["NULL into a column that takes none"] = [
    "INSERT INTO orders (id, customer_id) VALUES (NULL, 1)",
    "INSERT INTO orders (id, customer_id) VALUES (7, NULL)",
    "INSERT INTO orders (customer_id, id) VALUES (1, NULL)",
    "INSERT INTO orders (id, customer_id) VALUES (8, 1), (NULL, 2)",
    "INSERT INTO orders VALUES (NULL, 1, 2.5, 'x', NULL)",
    "INSERT INTO customers (id, name) VALUES (9, NULL)",
]

# An INSERT without a column list: PostgreSQL fills the table's first columns and gives the rest their defaults; the
# other engines want a value for every column.
FAMILIES["an INSERT without a column list"] = [
    "INSERT INTO customers VALUES (1, 'a')", "INSERT INTO customers VALUES (1, 'a'), (2, 'b')",
    "INSERT INTO customers VALUES (1, 'a', 'b', '2024-01-01')", "INSERT INTO customers VALUES (1, 'a', 'b', '2024-01-01', 5)",
    "INSERT INTO customers SELECT id, name FROM customers", "INSERT INTO orders VALUES (1)",
    "INSERT INTO orders SELECT id, customer_id, amount, status, ordered_at, id FROM orders",
]

# DELETE of the rows a join picks: MariaDB names its targets among the joined tables it reads (DELETE t FROM t JOIN u,
# DELETE FROM t USING t JOIN u); PostgreSQL and DuckDB read the USING tables beside the one target; SQLite neither.
FAMILIES["DELETE of joined rows"] = [
    "DELETE o FROM orders o JOIN customers c ON c.id = o.customer_id WHERE c.city = 'x'",
    "DELETE orders FROM orders JOIN customers ON customers.id = orders.customer_id",
    "DELETE o, c FROM orders o JOIN customers c ON c.id = o.customer_id",
    "DELETE FROM orders USING orders JOIN customers c ON c.id = orders.customer_id WHERE c.city = 'x'",
    "DELETE FROM orders USING customers c WHERE c.id = orders.customer_id",
    "DELETE FROM orders o USING customers c WHERE c.id = o.customer_id AND c.city = 'x'",
    "DELETE x FROM orders o JOIN customers c ON c.id = o.customer_id",
    "DELETE o FROM orders o JOIN customers c ON c.id = o.nope",
]

# DuckDB's set operations by name: the left branch's columns, then the right's others, NULL where a branch has none.
FAMILIES["UNION BY NAME"] = [
    "SELECT id FROM customers UNION BY NAME SELECT id FROM orders",
    "SELECT id, name FROM customers UNION ALL BY NAME SELECT amount, id FROM orders",
    "SELECT name FROM customers UNION BY NAME SELECT status FROM orders",
    "SELECT s.amount FROM (SELECT id FROM customers UNION ALL BY NAME SELECT customer_id AS id, amount FROM orders) s "
    "WHERE s.amount > 1",
    "SELECT id FROM customers UNION ALL SELECT id FROM orders UNION ALL BY NAME SELECT status, id FROM orders",
    "SELECT id FROM customers UNION BY NAME SELECT nope FROM orders",
]

# FETCH FIRST ... WITH TIES: the first rows and their peers in the order, which the query must have.
FAMILIES["FETCH ... WITH TIES"] = [
    "SELECT id FROM orders ORDER BY id FETCH FIRST 3 ROWS WITH TIES",
    "SELECT id, status FROM orders ORDER BY status DESC FETCH NEXT 1 ROW WITH TIES",
    "SELECT c.name FROM customers c ORDER BY c.city FETCH FIRST 2 ROWS WITH TIES",
    "SELECT id FROM orders FETCH FIRST 3 ROWS WITH TIES",
]

# Statement forms and clauses that some engines' grammars lack, beside the forms every engine reads: a write after
# WITH, a column list after a FROM item's alias, a derived table without an alias, LIMIT in a quantified subquery,
# INSERT ... SET, RETURNING, an INSERT target's alias, locking clauses, TABLE, GROUPS frames, NULLS FIRST in a
# window, VALUES ROW, SELECT * REPLACE, a join without a condition, ONLY, index hints, XOR and an empty IN list.
WITH_P = "WITH p AS (SELECT id FROM customers) "
FAMILIES["statement forms and clauses an engine lacks"] = [
    WITH_P + "UPDATE orders SET status = 'x' WHERE customer_id IN (SELECT id FROM p)",
    WITH_P + "DELETE FROM orders WHERE customer_id IN (SELECT id FROM p)",
    "INSERT INTO orders (id, customer_id) " + WITH_P + "SELECT id, id FROM p",
    "SELECT x.a FROM customers AS x(a, b)", "SELECT x.a FROM customers x(a)",
    "SELECT v.a FROM (VALUES (1), (2)) AS v(a)", "SELECT * FROM (VALUES (1), (2)) v",
    "SELECT s.id FROM (SELECT id FROM customers) s", "SELECT * FROM (SELECT id FROM customers)",
    "SELECT 1 FROM customers WHERE id IN (SELECT id FROM orders LIMIT 3)",
    "SELECT 1 FROM customers WHERE id = ANY (SELECT id FROM orders LIMIT 3)",
    "SELECT 1 FROM customers WHERE id IN (SELECT s.id FROM (SELECT id FROM orders LIMIT 3) s)",
    "SELECT 1 FROM customers WHERE EXISTS (SELECT id FROM orders LIMIT 3)",
    "INSERT INTO customers SET id = 1, name = 'a'",
    "INSERT INTO customers (id, name) VALUES (1, 'a') RETURNING id",
    "UPDATE customers SET name = 'b' WHERE id = 1 RETURNING id", "DELETE FROM customers WHERE id = 1 RETURNING id",
    "INSERT INTO customers AS c (id, name) VALUES (1, 'a')",
    "SELECT id FROM orders FOR UPDATE", "SELECT id FROM orders FOR SHARE",
    "SELECT id FROM orders FOR UPDATE SKIP LOCKED", "SELECT id FROM orders LOCK IN SHARE MODE",
    "TABLE customers",
    "SELECT id, SUM(amount) OVER (ORDER BY id GROUPS BETWEEN 1 PRECEDING AND CURRENT ROW) FROM orders",
    "SELECT id, SUM(amount) OVER (ORDER BY id ROWS BETWEEN 1 PRECEDING AND CURRENT ROW) FROM orders",
    "SELECT id, SUM(amount) OVER (ORDER BY id NULLS FIRST) FROM orders",
    "SELECT id, SUM(amount) OVER w FROM orders WINDOW w AS (ORDER BY id DESC NULLS LAST)",
    "INSERT INTO customers (id, name) VALUES ROW(1, 'a')",
    "SELECT * REPLACE (id + 1 AS id) FROM orders",
    "SELECT o.id FROM orders o JOIN customers c", "SELECT o.id FROM orders o INNER JOIN customers c",
    "SELECT o.id FROM orders o LEFT JOIN customers c", "SELECT o.id FROM orders o CROSS JOIN customers c",
    "SELECT id FROM ONLY orders", "SELECT id FROM orders USE INDEX ()",
    "SELECT id FROM orders WHERE id = 1 XOR id = 2",
    "SELECT id FROM orders WHERE id IN ()", "SELECT id FROM orders WHERE id NOT IN ()",
]

# Everyday application SQL: lookups, pages, reports, joins, windows, WITH and the writes of an application.
FAMILIES["everyday application SQL"] = [
    "SELECT id, name FROM customers WHERE city = 'Berlin' ORDER BY name LIMIT 20",
    "SELECT id, name FROM customers WHERE name LIKE 'A%' ORDER BY id LIMIT 10 OFFSET 20",
    "SELECT COUNT(*) FROM orders WHERE status = 'paid'",
    "SELECT customer_id, COUNT(*) AS n, SUM(amount) AS total FROM orders GROUP BY customer_id HAVING COUNT(*) > 1 ORDER BY total DESC",
    "SELECT c.name, o.id, o.amount FROM customers c JOIN orders o ON o.customer_id = c.id WHERE o.amount > 100",
    "SELECT c.name, COUNT(o.id) FROM customers c LEFT JOIN orders o ON o.customer_id = c.id GROUP BY c.name",
    "SELECT c.id, c.name FROM customers c WHERE NOT EXISTS (SELECT 1 FROM orders o WHERE o.customer_id = c.id)",
    "SELECT id FROM orders WHERE customer_id IN (SELECT id FROM customers WHERE city = 'Paris')",
    "SELECT id, amount, CASE WHEN amount > 100 THEN 'big' WHEN amount > 10 THEN 'mid' ELSE 'small' END AS size FROM orders",
    "SELECT COALESCE(city, 'unknown') AS city, COUNT(*) FROM customers GROUP BY COALESCE(city, 'unknown')",
    "SELECT DISTINCT status FROM orders ORDER BY status",
    "SELECT MAX(amount), MIN(amount), AVG(amount) FROM orders",
    "SELECT id, ROW_NUMBER() OVER (PARTITION BY customer_id ORDER BY ordered_at DESC) AS rn FROM orders",
    "SELECT * FROM (SELECT id, customer_id, ROW_NUMBER() OVER (PARTITION BY customer_id ORDER BY ordered_at DESC) AS rn FROM orders) t WHERE rn = 1",
    "WITH recent AS (SELECT * FROM orders WHERE ordered_at > '2024-01-01') SELECT customer_id, COUNT(*) FROM recent GROUP BY customer_id",
    "WITH totals AS (SELECT customer_id, SUM(amount) AS total FROM orders GROUP BY customer_id) SELECT c.name, t.total FROM customers c JOIN totals t ON t.customer_id = c.id ORDER BY t.total DESC LIMIT 5",
    "SELECT id, amount, SUM(amount) OVER (ORDER BY ordered_at ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW) AS running FROM orders",
    "SELECT id, LAG(amount) OVER (ORDER BY ordered_at) AS prev, LEAD(amount, 1) OVER (ORDER BY ordered_at) AS next FROM orders",
    "SELECT id, RANK() OVER (ORDER BY amount DESC), DENSE_RANK() OVER (ORDER BY amount DESC) FROM orders",
    "SELECT customer_id, amount / SUM(amount) OVER (PARTITION BY customer_id) AS share FROM orders",
    "INSERT INTO customers (id, name, city) VALUES (1, 'Ann', 'Oslo')",
    "INSERT INTO customers (id, name, city) VALUES (1, 'Ann', 'Oslo'), (2, 'Bob', NULL)",
    "INSERT INTO orders (id, customer_id, amount, status) SELECT id + 1000, id, 0, 'new' FROM customers",
    "UPDATE orders SET status = 'shipped' WHERE id = 5",
    "UPDATE orders SET amount = amount * 1.1, status = 'repriced' WHERE status = 'open'",
    "UPDATE customers SET city = NULL WHERE city = ''",
    "DELETE FROM orders WHERE status = 'cancelled'",
    "DELETE FROM orders WHERE customer_id NOT IN (SELECT id FROM customers)",
    "DELETE FROM customers WHERE id = 3",
    "SELECT UPPER(name), LOWER(city), LENGTH(name) FROM customers",
    "SELECT TRIM(name), SUBSTR(name, 1, 3), REPLACE(name, 'a', 'b') FROM customers",
    "SELECT name || ' from ' || city FROM customers",
    "SELECT CONCAT(name, ' ', city) FROM customers",
    "SELECT ROUND(amount, 1), ABS(amount), CEIL(amount), FLOOR(amount) FROM orders",
    "SELECT CAST(amount AS INTEGER) FROM orders",
    "SELECT CAST(id AS VARCHAR(10)) FROM orders",
    "SELECT id FROM orders WHERE amount BETWEEN 10 AND 20",
    "SELECT id FROM orders WHERE status IS NULL OR status = ''",
    "SELECT id FROM orders WHERE status IN ('open', 'paid') AND amount >= 5",
    "SELECT id FROM orders WHERE ordered_at >= '2024-01-01' AND ordered_at < '2024-02-01'",
    "SELECT id FROM customers WHERE signup_date > '2023-06-30'",
    "SELECT NULLIF(city, ''), id FROM customers",
    "SELECT id, amount FROM orders ORDER BY amount DESC, id ASC",
    "SELECT id FROM orders ORDER BY 1",
    "SELECT customer_id, status, COUNT(*) FROM orders GROUP BY customer_id, status ORDER BY 1, 2",
    "SELECT COUNT(DISTINCT customer_id) FROM orders",
    "SELECT status, COUNT(*) AS n FROM orders GROUP BY status ORDER BY n DESC",
    "SELECT c.city, SUM(o.amount) FROM orders o JOIN customers c ON c.id = o.customer_id GROUP BY c.city",
    "SELECT o.id, i.qty * i.price AS line FROM orders o JOIN items i ON i.order_id = o.id",
    "SELECT o.id, SUM(i.qty * i.price) AS total FROM orders o JOIN items i ON i.order_id = o.id GROUP BY o.id",
    "SELECT p.name, SUM(i.qty) FROM products p JOIN items i ON i.product_id = p.id GROUP BY p.name ORDER BY 2 DESC LIMIT 3",
    "SELECT p.category, AVG(p.weight) FROM products p WHERE p.active = TRUE GROUP BY p.category",
    "SELECT id FROM products WHERE active",
    "SELECT id FROM products WHERE NOT active",
    "SELECT id FROM products WHERE active = FALSE",
    "SELECT id, name FROM products WHERE category IS NOT NULL ORDER BY weight DESC LIMIT 1",
    "SELECT a.id, b.id FROM customers a JOIN customers b ON a.city = b.city AND a.id < b.id",
    "SELECT id FROM customers UNION SELECT customer_id FROM orders",
    "SELECT id FROM customers UNION ALL SELECT customer_id FROM orders ORDER BY 1",
    "SELECT id FROM customers EXCEPT SELECT customer_id FROM orders",
    "SELECT id FROM customers INTERSECT SELECT customer_id FROM orders",
    "SELECT c.id, (SELECT COUNT(*) FROM orders o WHERE o.customer_id = c.id) AS n FROM customers c",
    "SELECT c.id, (SELECT MAX(o.ordered_at) FROM orders o WHERE o.customer_id = c.id) AS last_order FROM customers c",
    "SELECT id FROM orders o WHERE amount > (SELECT AVG(amount) FROM orders)",
    "SELECT id FROM orders o WHERE amount > (SELECT AVG(o2.amount) FROM orders o2 WHERE o2.customer_id = o.customer_id)",
    "SELECT customer_id FROM orders GROUP BY customer_id HAVING SUM(amount) > 1000",
    "SELECT customer_id, MAX(ordered_at) FROM orders GROUP BY customer_id",
    "SELECT COUNT(*) FILTER (WHERE status = 'paid') AS paid FROM orders",
    "SELECT SUM(CASE WHEN status = 'paid' THEN amount ELSE 0 END) AS paid FROM orders",
    "SELECT COUNT(CASE WHEN status = 'paid' THEN 1 END) FROM orders",
    "SELECT id FROM orders WHERE LOWER(status) = 'paid'",
    "SELECT id FROM customers WHERE name LIKE '%son%' ESCAPE '!'",
    "SELECT id FROM customers WHERE city NOT LIKE 'B%'",
    "SELECT EXISTS (SELECT 1 FROM orders WHERE status = 'x')",
    "SELECT 1",
    "SELECT CURRENT_DATE",
    "SELECT CURRENT_TIMESTAMP",
    "SELECT id FROM orders WHERE ordered_at < CURRENT_TIMESTAMP",
    "SELECT id FROM customers WHERE signup_date <= CURRENT_DATE",
    "SELECT id FROM orders LIMIT 1",
    "SELECT o.* FROM orders o WHERE o.id = 1",
    "SELECT c.*, o.amount FROM customers c JOIN orders o ON o.customer_id = c.id",
    "SELECT * FROM orders WHERE id = 1",
    "SELECT id, amount FROM orders WHERE id IN (1, 2, 3)",
    "SELECT id FROM orders WHERE customer_id = 1 AND (status = 'a' OR status = 'b')",
    "SELECT customer_id, GROUP_CONCAT(status) FROM orders GROUP BY customer_id",
    "SELECT customer_id, STRING_AGG(status, ',') FROM orders GROUP BY customer_id",
    "SELECT MAX(id) + 1 FROM orders",
    "SELECT id, amount * 0.2 AS tax, amount + amount * 0.2 AS gross FROM orders",
    "SELECT id, amount % 3 FROM orders",
    "SELECT id, id / 2, id * 2 - 1 FROM orders",
    "SELECT COUNT(*) AS n FROM customers c JOIN orders o ON o.customer_id = c.id WHERE c.city = 'Rome'",
    "SELECT c.id FROM customers c LEFT JOIN orders o ON o.customer_id = c.id WHERE o.id IS NULL",
    "SELECT c.id FROM customers c RIGHT JOIN orders o ON o.customer_id = c.id",
    "SELECT c.id FROM customers c CROSS JOIN products p",
    "SELECT id FROM customers c WHERE EXISTS (SELECT 1 FROM orders o WHERE o.customer_id = c.id AND o.amount > 50)",
    "UPDATE orders SET status = 'vip' WHERE customer_id IN (SELECT id FROM customers WHERE city = 'Oslo')",
    "UPDATE products SET active = FALSE WHERE weight > 10",
    "UPDATE items SET price = price - 1 WHERE qty > 10 AND price > 1",
    "DELETE FROM items WHERE order_id IN (SELECT id FROM orders WHERE status = 'cancelled')",
    "INSERT INTO products (id, name, category, weight, active) VALUES (9, 'pen', 'office', 0.1, TRUE)",
    "INSERT INTO items (id, order_id, product_id, qty, price) VALUES (1, 1, 9, 2, 1.50)",
    "SELECT id, CASE status WHEN 'paid' THEN 1 WHEN 'open' THEN 2 ELSE 3 END FROM orders ORDER BY 2",
    "SELECT id, amount FROM orders ORDER BY CASE WHEN status = 'open' THEN 0 ELSE 1 END, id",
    "SELECT status, AVG(amount) AS avg_amount FROM orders GROUP BY status HAVING AVG(amount) > 10",
    "SELECT c.name FROM customers c WHERE c.id = (SELECT customer_id FROM orders ORDER BY amount DESC LIMIT 1)",
    "SELECT id, NTILE(4) OVER (ORDER BY amount) FROM orders",
    "SELECT id, FIRST_VALUE(amount) OVER (PARTITION BY customer_id ORDER BY ordered_at) FROM orders",
    "SELECT id, COUNT(*) OVER () FROM orders",
    "SELECT id, AVG(amount) OVER (PARTITION BY status) FROM orders",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10) SELECT i FROM n",
    "SELECT COUNT(*), status FROM orders GROUP BY status",
    "SELECT id FROM orders WHERE amount IS NOT NULL AND amount <> 0",
    "SELECT id FROM orders WHERE amount != 0",
    "SELECT name FROM customers ORDER BY name DESC NULLS LAST",
    "SELECT id FROM customers WHERE id NOT IN (1, 2)",
    "SELECT SUM(amount) AS s FROM orders WHERE customer_id = 3 GROUP BY customer_id",
    "SELECT MIN(ordered_at), MAX(ordered_at) FROM orders",
    "SELECT id FROM orders WHERE status <> 'x' ORDER BY ordered_at DESC LIMIT 50",
]

# A builtin's value is of the type its engine gives it, not its first argument's: a part or a name of a moment
# meets numbers and texts, a text of a date meets texts, also as a select alias the query groups by; and the
# engines' own aggregates are aggregates beside COUNT(*), whether or not the planner has them. Beside each, the
# fault the result type shows, which the engine refuses.
DIALECT_FAMILIES["a builtin's result type, PostgreSQL"] = ("pg", [
    "SELECT id FROM orders WHERE to_char(ordered_at, 'YYYY') = '2024'",
    "SELECT upper(to_char(ordered_at, 'Mon')) FROM orders",
    "SELECT to_char(ordered_at, 'YYYY') AS y, COUNT(*) FROM orders GROUP BY y",
    "SELECT to_char(ordered_at, 'YYYY') + INTERVAL '1 day' FROM orders",
    "SELECT id FROM orders WHERE age(now(), ordered_at) > INTERVAL '30 days'",
    "SELECT justify_days(age(now(), ordered_at)) > INTERVAL '1 day' FROM orders",
    "SELECT age(now(), ordered_at) > 1 FROM orders",
    "SELECT quote_ident(status) || 'x' FROM orders",
    "SELECT every(amount > 0), COUNT(*) FROM orders",
    "SELECT status, every(amount > 0) FROM orders GROUP BY status",
    "SELECT bit_and(id), COUNT(*) FROM orders",
])
DIALECT_FAMILIES["a builtin's result type, DuckDB"] = ("duck", [
    "SELECT year(ordered_at) + 1 FROM orders",
    "SELECT hour(ordered_at) * 60 + minute(ordered_at) FROM orders",
    "SELECT upper(dayname(ordered_at)) FROM orders",
    "SELECT upper(strftime(ordered_at, '%Y')) FROM orders",
    "SELECT epoch(ordered_at) / 60 FROM orders",
    "SELECT monthname(ordered_at) AS m, COUNT(*) FROM orders GROUP BY m",
    "SELECT year(ordered_at) AS y, COUNT(*) FROM orders GROUP BY y",
    "SELECT age(ordered_at) > INTERVAL 1 DAY FROM orders",
    "SELECT dayname(ordered_at) + INTERVAL 1 DAY FROM orders",
    "SELECT list(id), COUNT(*) FROM orders",
    "SELECT status, list(id) FROM orders GROUP BY status",
    "SELECT arg_max(id, amount), COUNT(*) FROM orders",
    "SELECT max_by(id, amount), COUNT(*) FROM orders",
    "SELECT quantile_cont(amount, 0.5), COUNT(*) FROM orders",
    "SELECT histogram(status), COUNT(*) FROM orders",
    "SELECT first(id ORDER BY ordered_at) FROM orders",
    "SELECT first(id ORDER BY ordered_at), COUNT(*) FROM orders GROUP BY status",
    "SELECT id, list(id) FROM orders",
])
DIALECT_FAMILIES["a builtin's result type, SQLite"] = ("lite", [
    "SELECT id FROM orders WHERE julianday('now') - julianday(ordered_at) > 1",
    "SELECT strftime('%Y', ordered_at) AS y, COUNT(*) FROM orders GROUP BY y",
    "SELECT upper(strftime('%m', ordered_at)) FROM orders",
    "SELECT unixepoch(ordered_at) / 60 FROM orders",
    "SELECT upper(printf('%d', id)) FROM orders",
    "SELECT instr(status, 'a') + 1 FROM orders",
])
DIALECT_FAMILIES["a builtin's result type, MariaDB"] = ("maria", [
    "SELECT id FROM orders WHERE ordered_at >= CURDATE() - INTERVAL 7 DAY",
    "SELECT YEAR(ordered_at) AS y, COUNT(*) FROM orders GROUP BY y",
    "SELECT DATE_FORMAT(ordered_at, '%Y') AS y, COUNT(*) FROM orders GROUP BY y",
    "SELECT MONTHNAME(ordered_at) AS m, COUNT(*) FROM orders GROUP BY m",
    "SELECT UPPER(DAYNAME(ordered_at)) FROM orders",
    "SELECT LAST_DAY(ordered_at) + INTERVAL 1 DAY FROM orders",
    "SELECT TIMESTAMPDIFF(DAY, ordered_at, NOW()) > 1 FROM orders",
    "SELECT LOCATE('a', status) + 1 FROM orders",
    "SELECT HOUR(ordered_at) * 60 + MINUTE(ordered_at) FROM orders",
])

# MariaDB's default mode reads || as OR, with OR's precedence; the other engines join texts with it.
DIALECT_FAMILIES["|| as OR, MariaDB"] = ("maria", [
    "SELECT id FROM orders WHERE status = 'a' || status = 'b'",
    "SELECT id FROM orders WHERE id = 1 || amount > 2 ORDER BY id",
    "SELECT status = 'a' || id > 1 AS v FROM orders",
    "SELECT id FROM orders WHERE status = 'a' || nope = 'b'",
])
FAMILIES["|| beside comparisons"] = [
    "SELECT id FROM orders WHERE status || 'x' = 'ax'",
    "SELECT id FROM orders WHERE status = 'a' || 'b'",
]

# A number assigned to a date or a timestamp: PostgreSQL has no such assignment cast, DuckDB none for the constants it
# converts when it plans; SQLite and MariaDB store it.
FAMILIES["a number into a date or timestamp column"] = [
    "INSERT INTO orders (id, ordered_at) VALUES (950, 42)",
    "INSERT INTO customers (id, signup_date) VALUES (1, 20240105)",
    "INSERT INTO orders (id, ordered_at) VALUES (950, 4.5)",
    "UPDATE orders SET ordered_at = 42",
    "UPDATE customers SET signup_date = id",
    "INSERT INTO orders (id, ordered_at) SELECT 1, id FROM orders",
    "INSERT INTO orders (id, ordered_at) VALUES (950, '2024-01-01')",
]

# The length of a text, a binary value or a list; PostgreSQL and DuckDB have none of a number or a moment, SQLite and
# MariaDB take its text.
FAMILIES["the length of a value"] = [
    f"SELECT length({e}) FROM orders" for e in ("status", "amount", "id", "ordered_at", "NULL", "lower(status)")] + [
    "SELECT length(status) + 1 AS n FROM orders ORDER BY n"]
DIALECT_FAMILIES["the length of a list, DuckDB"] = ("duck", [
    "SELECT length([1, 2])", "SELECT length(list(id)) FROM orders", "SELECT status, length(list(id)) FROM orders GROUP BY status"])
DIALECT_FAMILIES["the length of a binary value, PostgreSQL"] = ("pg", [
    "SELECT length(CAST(status AS BYTEA)) FROM orders", "SELECT length(CAST(status AS BYTEA), 'UTF8') FROM orders"])

# By design: (query, engine) -> why validate's verdict differs from the engine's.
# An aggregate inside a subquery that reads only an outer query's columns counts the outer rows: PostgreSQL, DuckDB and
# SQLite refuse it in that query's WHERE, ON and GROUP BY, and PostgreSQL and DuckDB its ungrouped columns beside it.
# MariaDB takes it as the subquery's own outside the select list, HAVING and ORDER BY, and SQLite and MariaDB take
# ungrouped columns anywhere. An aggregate that reads the subquery's own columns too is the subquery's.
OUTER_AGGREGATE = "(SELECT count(o.id) FROM customers)"
FAMILIES["an aggregate of an outer query's columns"] = [
    f"SELECT {OUTER_AGGREGATE} FROM orders o",
    f"SELECT o.id, {OUTER_AGGREGATE} FROM orders o",
    f"SELECT o.status, {OUTER_AGGREGATE} FROM orders o GROUP BY o.status",
    f"SELECT o.status FROM orders o GROUP BY o.status HAVING {OUTER_AGGREGATE} > 1",
    f"SELECT o.id FROM orders o WHERE o.id IN {OUTER_AGGREGATE}",
    f"SELECT o.id FROM orders o WHERE 3 = {OUTER_AGGREGATE}",
    "SELECT o.id FROM orders o WHERE EXISTS (SELECT 1 FROM customers c GROUP BY c.city HAVING max(o.amount) > 0)",
    "SELECT o.id, c.id FROM orders o JOIN customers c ON c.id = (SELECT max(o.id) FROM products)",
    f"SELECT o.status FROM orders o GROUP BY {OUTER_AGGREGATE}, o.status",
    f"SELECT o.status FROM orders o ORDER BY {OUTER_AGGREGATE}",
    "SELECT o.id, (SELECT (SELECT count(o.id)) FROM customers LIMIT 1) FROM orders o",
    "SELECT (SELECT (SELECT count(o.id)) FROM customers LIMIT 1) FROM orders o",
    "SELECT (SELECT count(*) FROM customers c WHERE c.id = max(o.customer_id)) FROM orders o",
    f"SELECT s.n FROM (SELECT {OUTER_AGGREGATE} AS n FROM orders o) s",
    f"SELECT s.id FROM (SELECT o.id, {OUTER_AGGREGATE} AS n FROM orders o) s",
    "SELECT o.id, (SELECT sum(o.amount + c.id) FROM customers c) FROM orders o",
    "SELECT o.id, (SELECT count(*) FROM customers c WHERE c.id = o.customer_id) FROM orders o",
    "SELECT o.id FROM orders o WHERE o.amount > (SELECT avg(o2.amount) FROM orders o2 WHERE o2.customer_id = o.customer_id)",
    "SELECT c.id FROM customers c WHERE c.id IN (SELECT o.customer_id FROM orders o GROUP BY o.customer_id "
    "HAVING count(*) > (SELECT count(c.id) FROM products))",
    "DELETE FROM orders WHERE id IN (SELECT max(orders.id) FROM customers)",
]

# A table followed by * (PostgreSQL: the table with those that inherit from it, which it reads anyway; DuckDB takes
# the same grammar); SQLite and MariaDB refuse the star.
FAMILIES["a table and its inheriting tables"] = [
    "SELECT id FROM orders *",
    "SELECT o.id FROM orders * o",
    "SELECT o.id FROM orders * AS o JOIN customers * c ON c.id = o.customer_id",
    "SELECT id FROM ONLY orders *",
    "SELECT count(*) FROM orders * WHERE id > 1",
    "SELECT id FROM orders * * 2",
]

# The type of a date part: PostgreSQL's date_part is a double and its EXTRACT a numeric, DuckDB gives every part as a
# BIGINT but the epoch and the Julian day as a double. A shift takes only an integer, so it tells them apart.
DATE_PARTS = ["year", "quarter", "month", "week", "day", "dow", "doy", "hour", "minute", "second", "epoch", "julian",
              "isodow", "isoyear", "decade", "century", "millennium"]
DATE_PART_VALUES = {"signup_date": "customers", "ordered_at": "orders"}
DIALECT_FAMILIES["a date part's type"] = ("pg duck", [
    sql for part in DATE_PARTS for column, table in DATE_PART_VALUES.items()
    for sql in (f"SELECT date_part('{part}', {column}) << 1 FROM {table}",
                f"SELECT EXTRACT({part} FROM {column}) << 1 FROM {table}",
                f"SELECT p << 1 FROM (SELECT date_part('{part}', {column}) AS p FROM {table}) s")])
# DuckDB's other spelling of date_part, and a part named in capitals.
DIALECT_FAMILIES["a date part's type, DuckDB"] = ("duck", [
    sql for part in ("month", "MONTH", "epoch", "Julian") for column, table in DATE_PART_VALUES.items()
    for sql in (f"SELECT datepart('{part}', {column}) << 1 FROM {table}",
                f"SELECT date_part('{part}', {column}) << 1 FROM {table}")])

# EXTRACT of every unit the parser reads and of MariaDB's compound units: MariaDB takes only the units of its own list
# (src/engine/validate/names.def) and refuses the others as it parses.
EXTRACT_UNITS = re.findall(r'X\(\w+, "(\w+)"', (FIXTURES.parents[2] / "src" / "engine" / "gsp" / "ast.hpp").read_text())
MARIA_COMPOUND_UNITS = ["day_hour", "year_month", "hour_minute", "minute_second", "day_microsecond", "day_minute",
                        "day_second", "hour_second", "hour_microsecond", "minute_microsecond", "second_microsecond",
                        "year_day", "second_minute"]
DIALECT_FAMILIES["EXTRACT's units, MariaDB"] = ("maria", [
    f"SELECT EXTRACT({unit} FROM {column}) FROM {table}" for unit in EXTRACT_UNITS + MARIA_COMPOUND_UNITS
    for column, table in DATE_PART_VALUES.items()])
# SQLite names a derived table's or a WITH entry's column TRUE or FALSE (an alias, quoted or not, or a column of that
# name) by its place, column1, column2..., where a column list does not name it.
LITE_BOOLEAN_NAMES = [
    f"SELECT {ref} FROM (SELECT {items} FROM orders) s"
    for items in ("id true", "id AS TRUE", 'id "false"', "status, id AS true, amount false", "id AS column1, status true",
                  "id true, status AS column1")
    for ref in ("s.true", 's."true"', "s.false", "s.column1", "s.column2", "s.column3", "s.id", "count(*)", "s.column1_1",
                's."column1:1"')] + [
    "WITH w AS (SELECT id true FROM orders) SELECT column1 FROM w",
    'WITH w AS (SELECT id true FROM orders) SELECT w."true" FROM w',
    "WITH w(a) AS (SELECT id true FROM orders) SELECT a FROM w",
    "WITH w(a) AS (SELECT id true FROM orders) SELECT column1 FROM w",
    "SELECT s.x FROM (SELECT id true FROM orders) s(x)",
    "SELECT column1 FROM (SELECT id true FROM orders UNION ALL SELECT 1)",
    "SELECT s.true FROM (SELECT true) s", "SELECT s.column1 FROM (SELECT true) s",
    "SELECT t.id FROM (SELECT id FROM orders) t WHERE t.id IN (SELECT column1 FROM (SELECT id false FROM orders))"]
DIALECT_FAMILIES["a column named TRUE or FALSE, SQLite"] = ("lite", LITE_BOOLEAN_NAMES)
# MariaDB's EXTRACT is a whole number whatever the unit: a shift, which takes no double, and a derived-table column.
DIALECT_FAMILIES["EXTRACT's type, MariaDB"] = ("maria", [
    sql for unit in ("year", "month", "day", "second", "microsecond", "week", "quarter") + tuple(MARIA_COMPOUND_UNITS[:11])
    for column, table in DATE_PART_VALUES.items()
    for sql in (f"SELECT EXTRACT({unit} FROM {column}) << 1 FROM {table}",
                f"SELECT p << 1 FROM (SELECT EXTRACT({unit} FROM {column}) AS p FROM {table}) s")])
# DuckDB reads its parts under other spellings too (plurals, abbreviations, dayofweek), and lacks NANOSECOND; a
# derived-table column and a shift prove the spelling keeps the part's type.
DUCK_UNIT_SPELLINGS = ["c", "cent", "centuries", "d", "days", "dayofmonth", "decades", "decs", "h", "hr", "hrs",
                       "hours", "microseconds", "us", "usec", "usecs", "usecond", "useconds", "mil", "millenniums",
                       "millennia", "mils", "millenium", "milliseconds", "ms", "msec", "msecs", "msecond", "mseconds",
                       "m", "min", "mins", "minutes", "mon", "mons", "months", "quarters", "s", "sec", "secs",
                       "seconds", "y", "yr", "yrs", "years", "w", "weeks", "weekofyear", "dayofweek", "weekday",
                       "dayofyear", "yearweek", "era",
                       "cents", "millenia", "q", "yyyy", "eras", "ns", "nanoseconds", "nsec", "day_hour"]
DIALECT_FAMILIES["EXTRACT's units, DuckDB"] = ("duck", [
    sql for unit in EXTRACT_UNITS + DUCK_UNIT_SPELLINGS for column, table in DATE_PART_VALUES.items()
    for sql in (f"SELECT EXTRACT({unit} FROM {column}) FROM {table}",
                f"SELECT p << 1 FROM (SELECT EXTRACT({unit} FROM {column}) AS p FROM {table}) s")])

# How each engine binds the names and operands of everyday clauses: SELECT DISTINCT ordered by a value outside its
# list (PostgreSQL refuses), LIKE of operands that are not text (PostgreSQL and DuckDB refuse), what HAVING reads
# (MariaDB: the grouping, aggregates and the select list's columns; SQLite: only in a query that groups or
# aggregates), a select alias in GROUP BY, averages of dates and timestamps, ORDER BY a name two select items carry,
# an alias on an UPDATE's or DELETE's table, and [x] names.
FAMILIES["binding rules of each engine"] = [
    "SELECT DISTINCT status FROM orders ORDER BY amount", "SELECT DISTINCT status FROM orders ORDER BY lower(status)",
    "SELECT DISTINCT o.status FROM orders o JOIN customers c ON o.customer_id = c.id ORDER BY c.name",
    "SELECT DISTINCT customer_id + 1 FROM orders ORDER BY customer_id",
    "SELECT DISTINCT status, amount FROM orders ORDER BY amount", "SELECT DISTINCT status AS s FROM orders ORDER BY s",
    "SELECT DISTINCT status FROM orders ORDER BY 1", "SELECT DISTINCT status FROM orders ORDER BY nope",
    "SELECT DISTINCT status FROM orders GROUP BY status ORDER BY COUNT(*)",
    "SELECT id FROM orders WHERE id LIKE '1%'", "SELECT id FROM orders WHERE customer_id LIKE 1",
    "SELECT id FROM orders WHERE amount LIKE '1%'", "SELECT id FROM orders WHERE ordered_at LIKE '2024%'",
    "SELECT id FROM orders WHERE id NOT LIKE '1%'", "SELECT id FROM orders WHERE status LIKE 1",
    "SELECT id FROM products WHERE active LIKE 't%'", "SELECT id FROM customers WHERE signup_date LIKE '2024%'",
    "SELECT id FROM orders WHERE id LIKE customer_id", "SELECT id FROM orders WHERE status LIKE status || '%'",
    "SELECT id FROM orders WHERE status LIKE NULL", "SELECT id FROM orders WHERE CAST(id AS VARCHAR(10)) LIKE '1%'",
    "SELECT status FROM orders GROUP BY status HAVING amount > 1",
    "SELECT status, amount FROM orders GROUP BY status HAVING amount > 1",
    "SELECT status FROM orders GROUP BY status HAVING COUNT(*) > 1 AND amount > 1",
    "SELECT status FROM orders HAVING status = 'x'", "SELECT COUNT(*) FROM orders HAVING amount > 1",
    "SELECT status FROM orders HAVING COUNT(*) > 1", "SELECT 1 FROM orders HAVING 1 = 1",
    "SELECT status, COUNT(*) AS n FROM orders GROUP BY status HAVING n > 1",
    "SELECT status, amount AS a FROM orders GROUP BY status HAVING a > 1",
    "SELECT status FROM orders GROUP BY status HAVING max(amount) > 1",
    "SELECT status AS s, COUNT(*) FROM orders GROUP BY s", "SELECT status AS s, COUNT(*) FROM orders GROUP BY lower(s)",
    "SELECT amount AS a FROM orders GROUP BY a + 1", "SELECT amount + 1 AS a FROM orders GROUP BY a",
    "SELECT id AS customer_id, COUNT(*) FROM orders GROUP BY customer_id",
    "SELECT avg(ordered_at) FROM orders", "SELECT avg(signup_date) FROM customers", "SELECT sum(ordered_at) FROM orders",
    "SELECT avg(ordered_at) OVER () FROM orders",
    "SELECT o.id, c.id FROM orders o JOIN customers c ON o.customer_id = c.id ORDER BY id",
    "SELECT o.id AS x, c.id AS x FROM orders o JOIN customers c ON o.customer_id = c.id ORDER BY x",
    "SELECT id AS x, amount AS x FROM orders ORDER BY x", "SELECT id AS x, id AS x FROM orders ORDER BY x",
    "SELECT id, customer_id AS id FROM orders ORDER BY id", "SELECT id AS amount, amount FROM orders ORDER BY amount",
    "SELECT o.id AS id, c.name FROM orders o JOIN customers c ON o.customer_id = c.id ORDER BY id",
    "SELECT o.id, c.id FROM orders o JOIN customers c ON o.customer_id = c.id ORDER BY id + 1",
    "SELECT o.id, c.name FROM orders o JOIN customers c ON o.customer_id = c.id ORDER BY id",
    "SELECT o.* FROM orders o JOIN customers c ON o.customer_id = c.id ORDER BY id",
    "SELECT o.id, c.name FROM orders o JOIN customers c ON o.customer_id = c.id GROUP BY id",
    "SELECT c.id AS k, COUNT(*) FROM orders o JOIN customers c ON o.customer_id = c.id GROUP BY k",
    "UPDATE orders AS x SET status = 'a' WHERE x.id = 1", "UPDATE orders x SET status = 'a' WHERE x.id = 1",
    "DELETE FROM orders x WHERE x.id = 1", "DELETE FROM orders AS x WHERE x.id = 1",
    "UPDATE orders AS x SET status = 'a' WHERE orders.id = 1", "DELETE FROM orders AS x WHERE orders.id = 1",
    "SELECT [id] FROM orders", "SELECT o.[id] FROM orders o", "SELECT id FROM [orders]",
]

# A set operation's ORDER BY names the first branch's output columns: two of one name are two
# columns, so the name is ambiguous even where they hold the same value.
FAMILIES["ORDER BY a name over a set operation"] = [
    f"SELECT {items} FROM orders {op} SELECT 1, 2 ORDER BY {key}"
    for items, key in [("id, customer_id AS id", "id"), ("id, id", "id"), ("id AS a, customer_id AS A", "a"),
                       ("id AS a, customer_id AS b", "a"), ("id, customer_id AS id", "2")]
    for op in ("UNION", "UNION ALL", "INTERSECT")
] + ["SELECT id, customer_id AS id FROM orders UNION SELECT 1, 2 UNION SELECT 3, 4 ORDER BY id",
     "(SELECT id, id FROM orders) EXCEPT SELECT 1, 2 ORDER BY id"]

# What else a set operation's ORDER BY sorts by: an output's name or place (in parentheses, in any
# letter case) everywhere; an expression over the outputs only where the engine allows one, or one
# that a branch selects as written.
FAMILIES["ORDER BY an expression over a set operation"] = [
    f"SELECT {items} FROM orders {op} SELECT {other} FROM orders ORDER BY {key}"
    for items, other, key in [
        ("id", "1", "id + 0"), ("id", "1", "-id"), ("id", "1", "abs(id)"), ("id", "1", "1 + 0"),
        ("id", "1", "CASE WHEN id > 1 THEN 0 ELSE 1 END"), ("id AS k", "1", "k + 0"),
        ("id, customer_id AS id", "1, 2", "id + 0"), ("id", "1", "(id)"), ("id", "1", "((ID)) DESC"),
        ("id", "1", "(1)"), ("id + 0", "1", "id + 0"), ("id + 0 AS k", "1", "id + 0"), ("1", "id + 0", "id + 0"),
        ("customer_id", "1", "customer_id DESC, 1")]
    for op in ("UNION", "UNION ALL", "EXCEPT")
] + ["SELECT id FROM orders INTERSECT SELECT 1 ORDER BY id * 2",
     "SELECT id FROM orders UNION SELECT 1 UNION SELECT 2 ORDER BY id + 0",
     "(SELECT id FROM orders UNION SELECT 1) ORDER BY id + 0",
     "SELECT * FROM (SELECT id FROM orders UNION SELECT 1) t ORDER BY id + 0",
     "SELECT id FROM orders UNION SELECT 1 ORDER BY id + 0 LIMIT 2"]

# A set operation's ORDER BY term that names a table, or sorts an output under a collation.
FAMILIES["a qualified or collated ORDER BY term over a set operation"] = [
    f"SELECT {a} FROM orders o {op} SELECT {b} FROM customers c ORDER BY {key}"
    for a, b, key in [
        ("o.id", "c.id", "o.id"), ("o.id", "c.id", "c.id"), ("o.id", "c.id", "orders.id"), ("o.id", "c.id", "o.id + 0"),
        ("o.id", "c.id", "o.id DESC, 1"), ("o.id, o.status", "c.id, c.name", "c.name"), ("id AS k", "id", "id"),
        ("id AS k", "id", "o.id"), ("o.id", "c.id", "(o.id)")]
    for op in ("UNION", "UNION ALL")
] + ["SELECT id, status FROM orders UNION ALL SELECT id, name FROM customers ORDER BY orders.id",
     "SELECT id, status FROM orders UNION ALL SELECT id, name FROM customers ORDER BY customers.id",
     "SELECT id FROM orders UNION SELECT id FROM customers ORDER BY orders.id + 0"]

DIALECT_FAMILIES["a collated ORDER BY term over a set operation"] = ("pg duck", [
    f'SELECT id, status FROM orders UNION ALL SELECT id, name FROM customers ORDER BY {key}'
    for key in ('status COLLATE "C"', '2 COLLATE "C"', '(status) COLLATE "C"', 'status COLLATE "C" DESC, 1')])

FAMILY_DIFFERENCES = {
    **ONE_DIALECT_DIFFERENCES,
    **{(sql, "lite"): "issue 93: SQLite 3.40 reads no ORDER BY inside an aggregate's call; validate takes it"
       for sql in FAMILIES["aggregates apart only by a clause of the call"] if "GROUP_CONCAT(status ORDER BY" in sql},
    **{(FAMILIES["aggregates apart only by a clause of the call"][-1], e): "issue 93: the planner has no FILTER "
       "in a window call" for e in ("pg", "duck", "lite")},
    **{(f"SELECT RANK(2) WITHIN GROUP (ORDER BY id) FROM orders{tail}", "pg"): "issue 93: the planner has no "
       "hypothetical-set RANK(x) WITHIN GROUP, only the window function" for tail in ("", " GROUP BY status")},
    ("SELECT LAST_VALUE(id) FROM orders", "maria"): "MariaDB's LAST_VALUE is a scalar too (the last of its arguments); "
    "the MariaDB function vocabulary lists only its window function (#88)",
    **{("SELECT signup_date + id * 2 FROM customers", e): "the engine types a 32-bit column times a literal as 32 bits; "
       "the planner widens the product to 64 bits, too wide to count days (#93)" for e in ("pg", "duck")},
    **{(sql, "duck"): "a text as a condition: DuckDB reads it as a boolean when it runs; validate refuses text "
       "there (#93)" for sql in ["SELECT id FROM orders WHERE status"] + TEXT_CONDITIONS},

    **{(sql, "lite"): "SQLite keeps a NULL in a primary key column not declared NOT NULL, which a schema read from "
       "DDL does not tell from one that is: validate refuses no NULL there" for sql in (
           "INSERT INTO orders (id, customer_id) VALUES (NULL, 1)", "INSERT INTO orders (customer_id, id) VALUES (1, NULL)",
           "INSERT INTO orders (id, customer_id) VALUES (8, 1), (NULL, 2)",
           "INSERT INTO orders VALUES (NULL, 1, 2.5, 'x', NULL)")},
    ("SELECT * FROM (SELECT id FROM customers)", "pg"): "PostgreSQL 16 reads a derived table without an alias; "
    "validate takes it in PostgreSQL, whose 15 refuses it",
    ("WITH RECURSIVE r(n) AS (SELECT amount FROM orders UNION ALL SELECT n * 2 FROM r WHERE n < 100) SELECT n FROM r",
     "pg"): "PostgreSQL holds the recursive term to the starting term's exact column types, precision and scale "
            "included; validate lets them meet as a set operation's branches do (#93)",
    ("DELETE FROM orders USING orders JOIN customers c ON c.id = orders.customer_id WHERE c.city = 'x'", "duck"):
        "DuckDB reads the USING list's orders as a second item beside the target; validate refuses the repeated "
        "name as PostgreSQL does",
    **{("SELECT (SELECT count(*) FROM customers c WHERE c.id = max(o.customer_id)) FROM orders o", e): "issue 93: "
       "the planner refuses an aggregate of an outer query's columns in a subquery's WHERE, where it is the outer "
       "query's" for e in ENGINES},
    (f"SELECT o.status FROM orders o ORDER BY {OUTER_AGGREGATE}", "lite"): "issue 93: SQLite decides whether a "
    "query aggregates before its ORDER BY, so refuses an aggregate of outer columns there; the plan holds the ORDER "
    "BY value among the select items",
    ("SELECT s.column1 FROM (SELECT true) s", "lite"): "issue 93: SQLite names a select item by its text, TRUE here, "
    "so a derived table names it by its place; the planner names the constant by its value",
    ("SELECT id FROM orders WHERE (ordered_at, id) < ('2024-01-01 00:00:00', 20) ORDER BY ordered_at, id", "duck"):
        "DuckDB compares row values as structs, whose text members do not take the other member's type; validate "
        "compares them element by element, as PostgreSQL does",
}


# The planner binds a set operation's ORDER BY over its output columns alone: an expression a branch
# selects, which DuckDB and SQLite match to that output, is not found there.
FAMILY_DIFFERENCES.update({
    (sql, e): "issue 93: a set operation's ORDER BY of an expression a branch selects is bound over the output "
    "columns, where the expression's columns are not found"
    for sql in FAMILIES["ORDER BY an expression over a set operation"]
    if any(f"{item} FROM orders" in sql or f"{item} AS k FROM" in sql for item in ("id + 0",)) and sql.endswith("ORDER BY id + 0")
    for e in ("duck", "lite")})

# DuckDB and SQLite find a qualified term, or an output's own column name under another alias, in
# the branch that reads the table; the planner binds the term over the outputs alone.
FAMILY_DIFFERENCES.update({
    (sql, e): "issue 93: a set operation's ORDER BY term is bound over the output columns alone, not in the "
    "branch whose table or select item it names"
    for sql in FAMILIES["a qualified or collated ORDER BY term over a set operation"]
    if any(sql.endswith(f"ORDER BY {key}") for key in ("c.id", "c.name", "customers.id"))
    or ("id AS k" in sql and sql.endswith(("ORDER BY id", "ORDER BY o.id")))
    for e in ("duck", "lite")})
FAMILY_DIFFERENCES[('SELECT id, status FROM orders UNION ALL SELECT id, name FROM customers ORDER BY 2 COLLATE "C"',
                    "duck")] = "issue 93: DuckDB sorts by an output's place under a collation; the planner reads " \
                               "the place as a number to collate"


# Operators over the engines' own levels and operand types, generated from the operators: a condition as the operand
# of a bitwise operator or a numeric call (a number 1 or 0 in SQLite and MariaDB, refused by the others), the power
# and XOR signs (^ is the power in PostgreSQL and DuckDB, # PostgreSQL's XOR), one comparison as the bare operand of
# another (PostgreSQL and DuckDB refuse it) and a word predicate beside a comparison, which it binds tighter than.
BITWISE_SIGNS = ["|", "&", "<<", ">>", "^", "#"]
CONDITION_OPERANDS = ["(customer_id > 2)", "(status = 'x')", "(id BETWEEN 1 AND 3)"]
COMPARISON_SIGNS = ["=", "<>", "<", ">="]
FAMILIES["an operator's levels and operand types"] = (
    [f"SELECT id {op} {c} FROM orders" for op in BITWISE_SIGNS for c in CONDITION_OPERANDS]
    + [f"SELECT {c} {op} 1 FROM orders" for op in BITWISE_SIGNS for c in CONDITION_OPERANDS[:1]]
    + [f"SELECT {f}({c}) FROM orders" for f in ("ABS", "ROUND", "FLOOR") for c in CONDITION_OPERANDS[:2]]
    + [f"SELECT {form} FROM orders" for form in ("id ^ 0.5", "2 ^ id", "amount ^ 2", "id ^ customer_id",
                                                   "id # 3", "id # customer_id & 7", "~id # 2", "id % 3 ^ 2")]
    + [f"SELECT id {a} customer_id {b} 2 FROM orders" for a in COMPARISON_SIGNS for b in COMPARISON_SIGNS]
    + [f"SELECT id FROM orders WHERE (id > 1) {a} customer_id {b} 2" for a in ("=", "<") for b in ("=", ">")]
    + [f"SELECT (id > 1) {a} customer_id {p} FROM orders" for a in COMPARISON_SIGNS
       for p in ("BETWEEN 1 AND 3", "NOT BETWEEN 1 AND 3", "IN (1, 2)", "NOT IN (1, 2)")]
    + [f"SELECT (id > 1) {a} status LIKE 'a%' FROM orders" for a in ("=", "<>")]
    + ["SELECT (id > 1) = customer_id IS NULL FROM orders", "SELECT (id < 2) = (customer_id > 1) = (id > 0) FROM orders"]
    # A BETWEEN or LIKE as the bare operand of a word predicate, which PostgreSQL and DuckDB refuse; after an IN
    # they read it.
    + [f"SELECT {left} {p} FROM orders" for left in ("id BETWEEN 1 AND 5", "id NOT BETWEEN 0 AND 1", "id IN (1, 2)")
       for p in ("BETWEEN 0 AND 1", "IN (0, 1)", "NOT IN (1)")]
    # ^ beside every other operator: the power binds tighter than the products in PostgreSQL and DuckDB, where a
    # bitwise operator then meets a fraction; MariaDB's XOR binds tightest too, over integers.
    + [f"SELECT id ^ 2 {op} 1 FROM orders" for op in ("#", "&", "|", "<<", ">>", "*", "%", "+")]
    + [f"SELECT id {op} 3 ^ 2 FROM orders" for op in ("#", "&", "|", "<<", ">>", "*", "%", "+")]
    + ["SELECT -id ^ 2 & 1 FROM orders", "SELECT 2 ^ id ^ 2 | 1 FROM orders"]
    # Two conditions under arithmetic: numbers 1 or 0 in SQLite and MariaDB, refused by the others.
    + [f"SELECT (id = 3) {op} {c} FROM orders" for op in ("+", "-", "*", "/", "%") for c in CONDITION_OPERANDS[:2]])



FAMILY_DIFFERENCES[("SELECT STRING_AGG(DISTINCT status, ',' ORDER BY id) FROM orders", "duck")] = (
    "DuckDB refuses a column outside a DISTINCT call's arguments as its sort key, yet takes constants and calls "
    "over the arguments; validate reads no sort key of such a call there")


def family_cases():
    def param(family, sql, engine):
        why = FAMILY_DIFFERENCES.get((sql, engine))
        return pytest.param(family, sql, engine, id=f"{family}-{engine}-{len(ids)}",
                            marks=[pytest.mark.xfail(strict=True, reason=why)] if why else [])
    ids = []
    out = []
    for family, queries in FAMILIES.items():
        for sql in queries:
            for engine in ENGINES:
                ids.append(1)
                out.append(param(family, sql, engine))
    for family, (engines, queries) in DIALECT_FAMILIES.items():
        for sql in queries:
            for engine in engines.split():
                ids.append(1)
                out.append(param(family, sql, engine))
    for family, queries in RUN_FAMILIES.items():
        for sql in queries:
            for engine in ENGINES:
                ids.append(1)
                out.append(param(family, sql, engine))
    for clause, sql in ALIAS_CLAUSES.items():
        for engine in ENGINES:
            ids.append(1)
            out.append(param("select alias: " + clause, sql, engine))
    for clause, sql in QUALIFY_CLAUSES.items():
        ids.append(1)
        out.append(param("select alias: " + clause, sql, "duck"))
    return out


def leading_verb(sql):
    """The statement's first word, past a leading WITH and its entries: WITH ... INSERT is a write."""
    words = re.findall(r"'(?:[^']|'')*'|\"[^\"]*\"|[()]|[A-Za-z_]+", sql)
    if not words or words[0].upper() != "WITH":
        return words[0].upper() if words else ""
    depth = 0
    for w in words[1:]:
        depth += (w == "(") - (w == ")")
        if depth == 0 and w.upper() in ("SELECT", "INSERT", "UPDATE", "DELETE", "MERGE", "VALUES"):
            return w.upper()
    return "WITH"


def statement_verdict(databases, engine, sql):
    """The engine's class for one statement, planned without running it: a statement that changes rows is
    explained, a query described (DuckDB) or explained."""
    dialect, prefix, classify = ENGINES[engine]
    first = leading_verb(sql)
    if first in ("INSERT", "UPDATE", "DELETE", "MERGE"):
        prefix = "EXPLAIN (COSTS OFF) " if engine == "pg" else "EXPLAIN "
    # Not every engine explains a TRUNCATE: run it, the tables being empty.
    if first == "TRUNCATE":
        prefix = ""
    try:
        databases[engine].run(prefix + sql)
        return "ok", ""
    except EngineError as e:
        return classify(e.message), e.message


def run_verdict(databases, engine, sql):
    """The engine's class for a query planned and then run."""
    verdict = statement_verdict(databases, engine, sql)
    if verdict[0] != "ok":
        return verdict
    try:
        databases[engine].run(sql)
        return "ok", ""
    except EngineError as e:
        return ENGINES[engine][2](e.message), e.message


@pytest.mark.parametrize("family,sql,engine", family_cases())
def test_family_agrees_with_engine(databases, family, sql, engine):
    judge = run_verdict if family in RUN_FAMILIES else statement_verdict
    verdicts = [judge(databases, engine, s) for s in sql.split("; ")]
    theirs = next((v for v in verdicts if v[0] != "ok"), ("ok", ""))
    ours, errors = validate_class(sql, ENGINES[engine][0])
    # Only the verdict is compared: the classes of a refusal differ by engine for the same fault.
    assert (ours == "ok") == (theirs[0] == "ok"), f"{sql}\nours: {errors}\n{engine}: {theirs[1]}"


# --------------------------------------------------------------------------- misspelt builtins
#
# From each engine's vocabulary (src/sql/vocabulary): names with two neighbouring letters swapped or one dropped
# that are no builtin of the dialect. The engine refuses each call, and so does validate, naming the builtin.

VOCABULARY = FIXTURES.parents[2] / "src" / "sql" / "vocabulary"
VOCABULARY_FILES = {"pg": "postgres", "duck": "duckdb", "lite": "sqlite", "maria": "mysql"}


def vocabulary(engine):
    names = {}
    for line in (VOCABULARY / f"{VOCABULARY_FILES[engine]}.txt").read_text().splitlines():
        parts = line.split()
        if len(parts) == 3 and not line.startswith(("#", "%")):
            names[parts[0].lower()] = (parts[1], parts[2])
    return names


def misspellings(engine, every=40):
    names = vocabulary(engine)
    out = []
    for i, name in enumerate(sorted(n for n, (_, kinds) in names.items() if "s" in kinds and len(n) >= 6 and n.isidentifier())):
        if i % every:
            continue
        middle = len(name) // 2
        for wrong in (name[:middle] + name[middle + 1] + name[middle] + name[middle + 2:], name[:middle] + name[middle + 1:]):
            if wrong not in names and wrong != name:
                out.append((name, wrong))
                break
    return out


def misspelt_cases():
    for engine in ENGINES:
        for name, wrong in misspellings(engine):
            yield pytest.param(engine, name, wrong, id=f"{engine}-{wrong}")


@pytest.mark.parametrize("engine,name,wrong", misspelt_cases())
def test_misspelt_builtin_is_refused(databases, engine, name, wrong):
    sql = f"SELECT {wrong}(name) FROM customers"
    theirs, detail = statement_verdict(databases, engine, sql)
    assert theirs != "ok", f"{engine} accepts {sql}"
    result = q.validate(sql, schema_for(ENGINES[engine][0]))
    assert not result["valid"], sql
    [error] = result["errors"]
    assert error["code"] == "E099" and error["message"] == f"Function '{wrong}' not found", error
    suggested = [s["kind"]["name"] for s in error["suggestions"]]
    # The builtin it came from, or three others as near: every one a builtin of the dialect.
    assert name in suggested or len(suggested) == 3, error
    assert all(s in vocabulary(engine) for s in suggested), error


@pytest.mark.parametrize("dialect,sql", [
    ("postgres", "SELECT lenght(name) FROM customers"),
    ("postgres", "SELECT date_trunk('month', signup_date) FROM customers"),
    ("duckdb", "SELECT lenght(name) FROM customers"),
    ("sqlite", "SELECT lenght(name) FROM customers"),
    ("mysql", "SELECT lenght(name) FROM customers"),
    ("generic", "SELECT lenght(name) FROM customers"),
    ("postgres", "INSERT INTO customers (id, name) VALUES (1, uper('x'))"),
])
def test_misspelt_builtins_everywhere(dialect, sql):
    result = q.validate(sql, schema_for(dialect))
    assert not result["valid"] and result["errors"][0]["message"].startswith("Function '"), result["errors"]
    assert result["errors"][0]["suggestions"][0]["message"].startswith('Did you mean "'), result["errors"]


def test_a_users_own_function_keeps_its_stub():
    # A qualified name is the user's own in every dialect; in a dialect whose vocabulary is open, so is any name no
    # builtin is one edit away from. An engine dialect refuses an unqualified name its vocabulary lacks.
    for sql, dialect in (("SELECT udfs.lenght(name) FROM customers", "postgres"),
                         ("SELECT udfs.frobnicate(name) FROM customers", "duckdb"),
                         ("SELECT my_scoring_udf(name) FROM customers", "generic"),
                         ("SELECT lower2(name) FROM customers", "generic"),
                         ("SELECT coalesce(nme_fix(name), 'x') FROM customers", "generic"),
                         # Its type is unknown, so no rule about text meeting a number judges it.
                         ("SELECT id FROM customers WHERE udfs.my_scoring_udf(name) > 0", "postgres"),
                         ("SELECT id FROM customers WHERE udfs.my_scoring_udf('gold') IN (1, 2)", "postgres"),
                         ("SELECT CASE WHEN id > 0 THEN my_scoring_udf(name) ELSE 0 END FROM customers", "generic")):
        assert q.validate(sql, schema_for(dialect))["valid"], (sql, dialect)
    for dialect in ("postgres", "mysql", "sqlite", "duckdb"):
        [error] = q.validate("SELECT my_scoring_udf(name) FROM customers", schema_for(dialect))["errors"]
        assert error["code"] == "E099" and error["message"] == "Function 'my_scoring_udf' not found", error


# --------------------------------------------------------------------------- sequences
#
# With a sequence `seq` on the engine: a sequence's values are integers (PostgreSQL names it by a text, MariaDB by
# the name itself), so arithmetic on them and comparisons with integer columns plan; a bare name is a column in
# PostgreSQL.
SEQUENCE_CASES = [
    ("pg", "SELECT nextval('seq') + 1"),
    ("pg", "SELECT setval('seq', 40) + 1"),
    ("pg", "SELECT id FROM orders WHERE id = nextval('seq')"),
    ("pg", "SELECT id FROM orders WHERE setval('seq', 40) > 0"),
    ("pg", "SELECT nextval('seq') || 'x'"),
    ("pg", "SELECT nextval(seq)"),
    ("pg", "INSERT INTO orders (id, customer_id) VALUES (nextval('seq'), 1)"),
    ("pg", "SELECT NEXT VALUE FOR seq"),
    ("maria", "SELECT nextval(seq)"),
    ("maria", "SELECT nextval(seq) + 1 FROM orders"),
    ("maria", "SELECT lastval(seq) * 2"),
    ("maria", "SELECT setval(seq, 40)"),
    ("maria", "SELECT id FROM orders WHERE id < nextval(seq)"),
    ("maria", "INSERT INTO orders (id, customer_id) VALUES (nextval(seq), 1)"),
    ("maria", "SELECT nextval(seq, nope)"),
    ("maria", "SELECT NEXT VALUE FOR seq"),
    ("maria", "INSERT INTO orders (id, customer_id) VALUES (NEXT VALUE FOR seq, 1)"),
    ("maria", "SELECT PREVIOUS VALUE FOR seq"),
]
SEQUENCE_WAITS = {}


@pytest.fixture(scope="module")
def sequences(databases):
    for engine in ("pg", "maria"):
        databases[engine].script("CREATE SEQUENCE IF NOT EXISTS seq")
    return databases


@pytest.mark.parametrize("engine,sql", [
    pytest.param(e, sql, marks=[pytest.mark.xfail(strict=True, reason=SEQUENCE_WAITS[sql])] if sql in SEQUENCE_WAITS
                 else []) for e, sql in SEQUENCE_CASES])
def test_sequence_calls_agree_with_engine(sequences, engine, sql):
    theirs = statement_verdict(sequences, engine, sql)
    ours, errors = validate_class(sql, ENGINES[engine][0])
    assert (ours == "ok") == (theirs[0] == "ok"), f"{sql}\nours: {errors}\n{engine}: {theirs[1]}"


# --------------------------------------------------------------------------- names the dialect lacks
#
# From the vocabularies (src/sql/vocabulary): every listed name of an engine's dialect, called with a count its
# list admits, is no unknown name to validate; names of other dialects' lists that the engine's list lacks are
# refused by the engine and by validate.
UNKNOWN_NAME = ("not found", "does not take", "type")


def vocabulary_entries(stem):
    entries = {}
    for line in (VOCABULARY / f"{stem}.txt").read_text().splitlines():
        parts = line.split()
        if len(parts) >= 3 and not line.startswith(("#", "%")):
            entries[parts[0].lower()] = parts[1]
    return entries


def admitted_count(counts):
    """The smallest argument count of a vocabulary row ("2", "1-3", "2+", "*", "0,2")."""
    first = counts.split(",")[0]
    return 0 if first == "*" else int(first.rstrip("+").split("-")[0])


def name_error(sql, dialect):
    errors = q.validate(sql, schema_for(dialect))["errors"]
    return next((e["message"] for e in errors if e["message"].startswith(("Function '", "Type '"))
                 and any(w in e["message"] for w in UNKNOWN_NAME)), None)


def call_of(name, count):
    return f"SELECT {name}({', '.join(['NULL'] * count)}) AS v"


@pytest.mark.parametrize("engine", list(ENGINES))
def test_every_listed_function_is_known(engine):
    dialect = ENGINES[engine][0]
    wrong = [(name, err) for name, counts in vocabulary_entries(VOCABULARY_FILES[engine]).items()
             if name.isidentifier() and (err := name_error(call_of(name, admitted_count(counts)), dialect))]
    assert not wrong, wrong[:20]


def foreign_functions(engine, every=23):
    own = vocabulary_entries(VOCABULARY_FILES[engine])
    others = {}
    for path in sorted(VOCABULARY.glob("*.txt")):
        if path.stem not in (VOCABULARY_FILES[engine], "generic"):
            for name, counts in vocabulary_entries(path.stem).items():
                if name not in own and name.isidentifier() and not name.startswith("_"):
                    others.setdefault(name, counts)
    return [(name, others[name]) for i, name in enumerate(sorted(others)) if i % every == 0]


@pytest.mark.parametrize("engine,name,counts", [pytest.param(e, n, c, id=f"{e}-{n}")
                                                 for e in ENGINES for n, c in foreign_functions(e)])
def test_another_dialects_function_is_refused(databases, engine, name, counts):
    sql = call_of(name, admitted_count(counts))
    theirs, detail = statement_verdict(databases, engine, sql)
    errors = q.validate(sql, schema_for(ENGINES[engine][0]))["errors"]
    # A word the grammar reads otherwise (NOT, CAST, EXTRACT) is no call: the verdicts agree whatever they are.
    assert (theirs == "ok") == (not errors), f"{sql}\nours: {errors}\n{engine}: {detail}"
    assert not errors or errors[0]["code"] == "E000" or f"'{name}'" in errors[0]["message"].lower(), f"{sql}: {errors}"


# Type names of the engines and beyond them: each engine's CAST refuses a name validate calls no type of the
# dialect, and takes every name validate does not refuse by name.
CAST_NAMES = [
    "CHARACTER", "CHAR", "CHAR(5)", "CHARACTER VARYING", "CHARACTER VARYING(5)", "VARCHAR", "VARCHAR(10)",
    "NVARCHAR(10)", "NCHAR", "NCHAR(3)", "TEXT", "STRING", "CLOB", "TINYTEXT", "LONGTEXT", "BINARY", "BINARY(4)",
    "VARBINARY(4)", "BLOB", "MEDIUMBLOB", "BYTEA", "BYTES", "BIT", "BIT(3)", "BIT VARYING(3)", "NUMERIC",
    "NUMERIC(5,2)", "DECIMAL", "DECIMAL(10,2)", "DEC", "DEC(5,1)", "BIGNUMERIC", "BIGDECIMAL", "FLOAT", "FLOAT(10)",
    "FLOAT4", "FLOAT8", "FLOAT64", "REAL", "DOUBLE", "DOUBLE PRECISION", "TINYINT", "SMALLINT", "INT2", "MEDIUMINT",
    "INT", "INT4", "INT8", "INTEGER", "BIGINT", "INT64", "INT128", "HUGEINT", "UHUGEINT", "UTINYINT", "UBIGINT",
    "UINT64", "SIGNED", "SIGNED INTEGER", "UNSIGNED", "UNSIGNED INTEGER", "BOOL", "BOOLEAN", "DATE", "TIME",
    "TIME(3)", "TIMESTAMP", "TIMESTAMP(3)", "TIMESTAMPTZ", "TIMESTAMP WITH TIME ZONE", "TIME WITH TIME ZONE",
    "DATETIME", "DATETIME(3)", "JSON", "JSONB", "UUID", "INTERVAL", "INT[]", "VARCHAR[]", "MONEY", "INET", "CIDR",
    "XML", "OID", "REGCLASS", "BPCHAR", "TSVECTOR", "INT4RANGE", "SERIAL", "BIGSERIAL", "NUMBER", "NUMBER(5)",
    "VARCHAR2(10)", "YEAR", "WIDGET", "DATETIME2", "SMALLDATETIME", "UNIQUEIDENTIFIER", "VARIANT", "VARINT",
    "TIMESTAMP_MS", "INTEGER UNSIGNED", "INT UNSIGNED", "DOUBLE(10,2)", "FIXED", "INET6", "INT(11)",
]


@pytest.mark.parametrize("engine", list(ENGINES))
def test_cast_type_names_agree_with_engine(databases, engine):
    wrong = []
    for name in CAST_NAMES:
        sql = f"SELECT CAST(NULL AS {name}) AS v"
        theirs, detail = statement_verdict(databases, engine, sql)
        refused = name_error(sql, ENGINES[engine][0]) is not None
        if refused != (theirs != "ok"):
            wrong.append((name, "validate refuses" if refused else "validate accepts", detail[:80]))
    assert not wrong, wrong


# --------------------------------------------------------------------------- grouping by a primary key
#
# Over tables with primary keys (one of two columns): PostgreSQL takes any column of a table whose whole key is
# grouped, as that table has one row in each group, but not through a derived table or an expression of the key;
# DuckDB never does; SQLite and MariaDB take any column.
KEYED_DDL = """
CREATE TABLE accounts (id INT NOT NULL PRIMARY KEY, name VARCHAR(20), team INT);
CREATE TABLE purchases (id INT NOT NULL PRIMARY KEY, account_id INT, total INT, status VARCHAR(20));
CREATE TABLE purchase_lines (purchase_id INT NOT NULL, line_no INT NOT NULL, qty INT, PRIMARY KEY (purchase_id, line_no))
"""
KEYED_GROUPINGS = [
    "SELECT id, total FROM purchases GROUP BY id",
    "SELECT o.id, o.total, o.status FROM purchases o GROUP BY o.id",
    "SELECT u.name, COUNT(*) FROM accounts u JOIN purchases o ON o.account_id = u.id GROUP BY u.id",
    "SELECT u.name, COUNT(*) FROM accounts u JOIN purchases o ON o.account_id = u.id GROUP BY u.id HAVING u.name > 'a' "
    "ORDER BY u.team",
    "SELECT o.id, u.name FROM purchases o JOIN accounts u ON u.id = o.account_id GROUP BY o.id, u.id",
    "SELECT u.name, o.total FROM accounts u JOIN purchases o ON o.account_id = u.id GROUP BY u.id",
    "SELECT u.name, SUM(o.total) FROM accounts u LEFT JOIN purchases o ON o.account_id = u.id WHERE u.team = 1 "
    "GROUP BY u.id",
    "SELECT l.qty FROM purchase_lines l GROUP BY l.purchase_id, l.line_no",
    "SELECT l.qty FROM purchase_lines l GROUP BY l.purchase_id",
    "SELECT u.name FROM accounts u GROUP BY u.id + 0",
    "SELECT name FROM (SELECT * FROM accounts) s GROUP BY id",
    "SELECT o.total FROM purchases o GROUP BY o.account_id",
    "SELECT accounts.name FROM accounts GROUP BY accounts.id",
    "SELECT u.nope FROM accounts u GROUP BY u.id",
]


# The keyed tables stand beside the corpus's tables, in their databases.
@pytest.fixture(scope="module")
def keyed(databases):
    for engine in databases.values():
        engine.script(KEYED_DDL)
    return databases


@pytest.mark.parametrize("engine", list(ENGINES))
@pytest.mark.parametrize("sql", KEYED_GROUPINGS)
def test_grouping_by_a_key_agrees_with_engine(keyed, engine, sql):
    dialect = ENGINES[engine][0]
    theirs = statement_verdict(keyed, engine, sql)
    result = q.validate(sql, q.Schema.from_ddl(KEYED_DDL, dialect))
    assert result["valid"] == (theirs[0] == "ok"), f"{sql}\nours: {result['errors']}\n{engine}: {theirs[1]}"


# --------------------------------------------------------------------------- tables declared in mixed case
#
# Tables created with quoted mixed-case names, which every engine stores as declared, named as written ({q} the
# engine's identifier quote): PostgreSQL folds a bare name to lower case and compares it byte for byte, so only the
# quoted spelling finds the table; MariaDB (on Linux) compares a table's name as written, quoted or not; DuckDB and
# SQLite find a table in any case.
QUOTE = {"pg": '"', "duck": '"', "lite": '"', "maria": "`"}
MIXED_CASE_DDL = ("CREATE TABLE {q}UserEvents{q} ({q}EventId{q} INT, {q}Kind{q} VARCHAR(20), user_id INT); "
                  "CREATE TABLE {q}Members{q} (id INT, {q}Name{q} VARCHAR(20))")
MIXED_CASE_TABLES = [
    "SELECT {q}EventId{q}, {q}Kind{q} FROM {q}UserEvents{q}", "SELECT e.{q}Kind{q} FROM {q}UserEvents{q} e",
    "SELECT {q}EventId{q} FROM userevents", "SELECT {q}EventId{q} FROM UserEvents", "SELECT {q}EventId{q} FROM USEREVENTS",
    "SELECT {q}EventId{q} FROM {q}userevents{q}", "SELECT {q}EventId{q} FROM {q}USEREVENTS{q}",
    "SELECT {q}UserEvents{q}.{q}Kind{q} FROM {q}UserEvents{q}", "SELECT userevents.{q}Kind{q} FROM {q}UserEvents{q}",
    "SELECT eventid FROM {q}UserEvents{q}", "SELECT {q}eventid{q} FROM {q}UserEvents{q}",
    "SELECT m.{q}Name{q} FROM {q}Members{q} m JOIN {q}UserEvents{q} e ON e.user_id = m.id",
    "SELECT m.id FROM {q}Members{q} m WHERE m.id IN (SELECT user_id FROM {q}UserEvents{q})",
    "SELECT m.id FROM {q}Members{q} m WHERE EXISTS (SELECT 1 FROM userevents e WHERE e.user_id = m.id)",
    "WITH recent AS (SELECT {q}EventId{q} FROM {q}UserEvents{q}) SELECT {q}EventId{q} FROM recent",
    "INSERT INTO {q}UserEvents{q} ({q}EventId{q}, user_id) VALUES (1, 2)", "INSERT INTO UserEvents (user_id) VALUES (2)",
    "UPDATE {q}UserEvents{q} SET {q}Kind{q} = 'x' WHERE user_id = 1", "UPDATE members SET id = 2",
    "DELETE FROM {q}UserEvents{q} WHERE {q}EventId{q} = 1", "DELETE FROM Members",
]


@pytest.fixture(scope="module")
def mixed_case(databases):
    for name, engine in databases.items():
        engine.script(MIXED_CASE_DDL.format(q=QUOTE[name]))
    return databases


@pytest.mark.parametrize("engine", list(ENGINES))
@pytest.mark.parametrize("sql", MIXED_CASE_TABLES)
def test_mixed_case_tables_agree_with_engine(mixed_case, engine, sql):
    dialect, text = ENGINES[engine][0], sql.format(q=QUOTE[engine])
    theirs = statement_verdict(mixed_case, engine, text)
    result = q.validate(text, q.Schema.from_ddl(MIXED_CASE_DDL.format(q=QUOTE[engine]), dialect))
    assert result["valid"] == (theirs[0] == "ok"), f"{text}\nours: {result['errors']}\n{engine}: {theirs[1]}"


# Tables, and columns, whose names differ only in letter case, where the engine keeps them apart: PostgreSQL holds
# "Tally" and tally as two tables and "Memo" and memo as two columns; MariaDB (on Linux) holds Tally and tally as two
# tables, each with one memo in any case; DuckDB and SQLite hold one table of the name, found in any case.
APART_IN_CASE_DDL = {
    "pg": 'CREATE TABLE "Tally" (id INT, "Memo" VARCHAR(20)); CREATE TABLE tally (x INT, memo VARCHAR(20), "Memo" INT)',
    "maria": "CREATE TABLE Tally (id INT, Memo VARCHAR(20)); CREATE TABLE tally (x INT, memo VARCHAR(20))",
    "duck": 'CREATE TABLE "Tally" (id INT, "Memo" VARCHAR(20))',
    "lite": 'CREATE TABLE "Tally" (id INT, "Memo" VARCHAR(20))',
}
APART_IN_CASE = [
    "SELECT x FROM {q}Tally{q}", "SELECT id FROM {q}Tally{q}", "SELECT x FROM tally", "SELECT id FROM tally",
    "SELECT x FROM Tally", "SELECT id FROM Tally", "SELECT x FROM TALLY", "SELECT t.x, u.id FROM tally t JOIN {q}Tally{q} u ON t.x = u.id",
    "SELECT t.id FROM tally t JOIN {q}Tally{q} u ON t.x = u.id", "SELECT {q}Memo{q}, memo FROM tally",
    "SELECT {q}Memo{q} FROM {q}Tally{q}", "SELECT memo FROM {q}Tally{q}", "SELECT {q}memo{q} FROM {q}Tally{q}",
    "SELECT {q}Memo{q} + 1 FROM tally", "SELECT id FROM {q}Tally{q} WHERE id IN (SELECT x FROM tally)",
    "SELECT x FROM tally WHERE EXISTS (SELECT 1 FROM {q}Tally{q} u WHERE u.id = tally.x)",
    "WITH w AS (SELECT x FROM tally) SELECT x FROM w", "SELECT s.x FROM (SELECT * FROM tally) s",
    "SELECT s.id FROM (SELECT * FROM {q}Tally{q}) s", "INSERT INTO {q}Tally{q} (x) VALUES (1)",
    "INSERT INTO tally (x) VALUES (1)", "UPDATE tally SET x = 1", "UPDATE {q}Tally{q} SET x = 1",
    "DELETE FROM {q}Tally{q} WHERE x = 1", "DELETE FROM tally WHERE x = 1",
]


# A quoted name holding a dot is one name, of a table or of a column, wherever it stands.
DOTTED_DDL = {e: "CREATE TABLE {q}fy.2024{q} (id INT, {q}net.amount{q} INT)".format(q=QUOTE[e]) for e in QUOTE}
DOTTED = [
    "SELECT id FROM {q}fy.2024{q}", "SELECT f.id, f.{q}net.amount{q} FROM {q}fy.2024{q} f",
    "SELECT {q}fy.2024{q}.id FROM {q}fy.2024{q}", "SELECT {q}net.amount{q} + 1 FROM {q}fy.2024{q}",
    "SELECT id FROM {q}fy{q}.{q}2024{q}", "SELECT amount FROM {q}fy.2024{q}", "SELECT net FROM {q}fy.2024{q}",
    "SELECT a.id FROM {q}fy.2024{q} a JOIN {q}fy.2024{q} b ON a.id = b.id",
    "SELECT id FROM {q}fy.2024{q} WHERE id IN (SELECT id FROM {q}fy.2024{q})",
    "INSERT INTO {q}fy.2024{q} (id, {q}net.amount{q}) VALUES (1, 2)", "UPDATE {q}fy.2024{q} SET {q}net.amount{q} = 3",
    "DELETE FROM {q}fy.2024{q} WHERE id = 1",
]
# Schemas whose names differ only in letter case: two in PostgreSQL, one found in any case in DuckDB (beside another
# schema's table of the name, so the DDL keys each table by its schema). MariaDB's schemas are databases of the
# server, SQLite's attached files; neither is made here.
APART_SCHEMAS_DDL = {
    "pg": 'CREATE SCHEMA "Books"; CREATE SCHEMA books; CREATE TABLE "Books".entry (id INT); '
          'CREATE TABLE books.entry (x INT)',
    "duck": 'CREATE SCHEMA "Books"; CREATE SCHEMA ledger; CREATE TABLE "Books".entry (id INT); '
            'CREATE TABLE ledger.entry (y INT)',
}
APART_SCHEMAS = [
    'SELECT id FROM "Books".entry', 'SELECT x FROM "Books".entry', "SELECT x FROM books.entry",
    "SELECT id FROM books.entry", "SELECT id FROM Books.entry", "SELECT id FROM BOOKS.ENTRY",
    'SELECT e.id FROM "Books".entry e JOIN books.entry f ON f.x = e.id', 'UPDATE "Books".entry SET x = 1',
    'INSERT INTO "Books".entry (id) VALUES (1)', "DELETE FROM books.entry WHERE x = 1",
]
NAME_FAMILIES = {"apart in case": (APART_IN_CASE_DDL, APART_IN_CASE), "a dot in a quoted name": (DOTTED_DDL, DOTTED),
                 "schemas apart in case": (APART_SCHEMAS_DDL, APART_SCHEMAS)}


@pytest.fixture(scope="module")
def named_apart(databases):
    for name, engine in databases.items():
        for ddl, _ in NAME_FAMILIES.values():
            if name in ddl:
                engine.script(ddl[name])
    return databases


@pytest.mark.parametrize("family,sql,engine", [(f, sql, e) for f, (ddl, cases) in NAME_FAMILIES.items()
                                               for sql in cases for e in ENGINES if e in ddl])
def test_names_apart_agree_with_engine(named_apart, engine, family, sql):
    dialect, text = ENGINES[engine][0], sql.format(q=QUOTE[engine])
    theirs = statement_verdict(named_apart, engine, text)
    result = q.validate(text, q.Schema.from_ddl(NAME_FAMILIES[family][0][engine], dialect))
    assert result["valid"] == (theirs[0] == "ok"), f"{text}\nours: {result['errors']}\n{engine}: {theirs[1]}"


# Tables in schemas of their own, read from the DDL and from the document it writes back: a table stays in the schema
# its DDL puts it in (vsales.events is no table of the default schema), a quoted name with a dot in it after a schema
# is one name, and tables of one name in two schemas (one schema's name holding a dot); the names are none of the other cases' tables, which SQLite's bare names would reach are each their schema's.
# SQLite's schemas are attached databases; MariaDB's are databases of the server, whose names hold no dot.
# With them, a bare table beside tables of its name, in another letter case, in schemas of their own (one schema's name
# holding a dot): a name finds only the table the engine's catalogue finds, never a table of another schema or case.
PLACED_SETUP = {
    "pg": 'CREATE SCHEMA vsales; CREATE SCHEMA vfin; CREATE SCHEMA "v.eu"; CREATE SCHEMA "VShop"; CREATE SCHEMA "vshop.eu"',
    "duck": 'CREATE SCHEMA vsales; CREATE SCHEMA vfin; CREATE SCHEMA "v.eu"; CREATE SCHEMA "VShop"; CREATE SCHEMA "vshop.eu"',
    "lite": "ATTACH ':memory:' AS vsales; ATTACH ':memory:' AS vfin; ATTACH ':memory:' AS \"v.eu\"; "
            "ATTACH ':memory:' AS \"VShop\"; ATTACH ':memory:' AS \"vshop.eu\"",
    "maria": "DROP DATABASE IF EXISTS vsales; DROP DATABASE IF EXISTS vfin; CREATE DATABASE vsales; CREATE DATABASE vfin; "
             "DROP DATABASE IF EXISTS VShop; CREATE DATABASE VShop",
}
PLACED_DDL = {e: ("CREATE TABLE vsales.events (id INT, kind VARCHAR(20)); CREATE TABLE vfin.{q}fy.2031{q} (id INT, amt INT); "
                  "CREATE TABLE vfin.ledger (id INT, debit INT); CREATE TABLE vsales.{q}Bills{q} (net INT); "
                  "CREATE TABLE vtill (id INT, state VARCHAR(10)); CREATE TABLE {q}VShop{q}.{q}Vtill{q} (net INT); "
                  "CREATE TABLE vfin.vtill (id INT, net INT)"
                  + ("" if e == "maria" else "; CREATE TABLE {q}v.eu{q}.{q}Bills{q} ({q}Total{q} INT); "
                     "CREATE TABLE {q}vshop.eu{q}.{q}Vtill{q} ({q}Total{q} INT)")).format(q=QUOTE[e])
              for e in QUOTE}
PLACED = [
    "SELECT kind FROM vsales.events", "SELECT kind FROM events", "SELECT e.kind FROM vsales.events e",
    "SELECT vsales.events.kind FROM vsales.events", "SELECT kind FROM VSALES.EVENTS", "SELECT kind FROM {q}VSALES{q}.events",
    "SELECT kind FROM vfin.events", "SELECT kind FROM public.events",
    "WITH w AS (SELECT kind FROM vsales.events) SELECT kind FROM w", "INSERT INTO vsales.events (id, kind) VALUES (1, 'a')",
    "UPDATE vsales.events SET kind = 'b' WHERE id = 1", "DELETE FROM vsales.events WHERE id = 1",
    "SELECT amt FROM vfin.{q}fy.2031{q}", "SELECT f.amt FROM vfin.{q}fy.2031{q} AS f",
    "SELECT {q}fy.2031{q}.amt FROM vfin.{q}fy.2031{q}", "SELECT amt FROM {q}fy.2031{q}", "SELECT amt FROM vfin.{q}FY.2031{q}",
    "SELECT amt FROM vfin.fy.{q}2031{q}", "SELECT amt FROM fy.{q}2031{q}", "INSERT INTO vfin.{q}fy.2031{q} (id, amt) VALUES (1, 2)",
    "UPDATE vfin.{q}fy.2031{q} SET amt = 0 WHERE id = 1",
    "SELECT f.amt, l.debit FROM vfin.{q}fy.2031{q} f JOIN vfin.ledger l ON l.id = f.id",
    "SELECT {q}Total{q} FROM {q}v.eu{q}.{q}Bills{q}", "SELECT {q}Total{q} FROM {q}v.eu{q}.bills",
    "SELECT net FROM vsales.{q}Bills{q}", "SELECT net FROM vsales.Bills", "SELECT {q}Total{q} FROM {q}Bills{q}",
    "SELECT s.{q}Total{q} FROM vsales.{q}Bills{q} s", "SELECT net FROM v.eu.{q}Bills{q}",
    "SELECT o.{q}Total{q}, s.net FROM {q}v.eu{q}.{q}Bills{q} o JOIN vsales.{q}Bills{q} s ON s.net = o.{q}Total{q}",
    "DELETE FROM {q}v.eu{q}.{q}Bills{q}", "SELECT {q}v.eu{q}.{q}Bills{q}.{q}Total{q} FROM {q}v.eu{q}.{q}Bills{q}",
]
# An output's name in ORDER BY written in another letter case: MariaDB, SQLite and DuckDB read it as the output,
# PostgreSQL keeps a quoted alias's case.
PLACED += [
    "SELECT kind AS {q}Kd{q} FROM vsales.events ORDER BY kd", "SELECT kind AS Kd FROM vsales.events ORDER BY KD",
    "SELECT kind AS {q}Kd{q} FROM vsales.events ORDER BY {q}kd{q}", "SELECT kind {q}Kd{q} FROM vsales.events ORDER BY KD DESC",
    "SELECT kind AS {q}Kd{q} FROM vsales.events ORDER BY kd DESC, id", "SELECT id AS {q}Kd{q} FROM vsales.events ORDER BY kd + 0",
    "SELECT id AS Kd FROM vsales.events ORDER BY KD * 2, {q}KD{q} - 1", "SELECT id AS {q}Kd{q} FROM vsales.events ORDER BY -kd",
    "SELECT id AS {q}N{q}, kind AS n FROM vsales.events ORDER BY n", "SELECT id AS {q}N{q}, kind AS n FROM vsales.events ORDER BY {q}N{q}",
    "SELECT id AS n, kind AS {q}n{q} FROM vsales.events ORDER BY n", "SELECT kind AS n, id AS {q}N{q} FROM vsales.events ORDER BY N",
]


BESIDE = [
    "SELECT id, state FROM vtill", "SELECT id FROM Vtill", "SELECT id FROM {q}Vtill{q}", "SELECT net FROM {q}Vtill{q}",
    "SELECT net FROM VShop.Vtill", "SELECT net FROM vshop.vtill", "SELECT net FROM {q}VShop{q}.{q}Vtill{q}",
    "SELECT net FROM {q}VShop{q}.vtill", "SELECT id FROM VShop.Vtill", "SELECT {q}Total{q} FROM {q}vshop.eu{q}.{q}Vtill{q}",
    "SELECT {q}Total{q} FROM {q}VSHOP.EU{q}.{q}Vtill{q}", "SELECT t.{q}Total{q} FROM {q}Vtill{q} t",
    "SELECT v.net, t.state FROM VShop.Vtill v JOIN vtill t ON t.id = v.net",
    "SELECT id FROM vtill WHERE id IN (SELECT net FROM VShop.Vtill)", "UPDATE {q}Vtill{q} SET id = 1",
    "DELETE FROM VShop.Vtill WHERE net = 1", "INSERT INTO vshop.vtill (net) VALUES (1)",
]


# NATURAL joins over the bare table and the schema's one: DuckDB refuses two sides that share no name.
BESIDE += ["SELECT * FROM vtill NATURAL JOIN VShop.Vtill", "SELECT id FROM vtill a NATURAL JOIN vtill b",
           "SELECT count(*) FROM vtill NATURAL JOIN (SELECT 1 AS id) s"]


# Tables of one name in two schemas, unaliased: a bare qualifier names both (PostgreSQL refuses it whatever column
# follows), and a USING or NATURAL join merges their shared names.
BESIDE += ["SELECT vtill.state FROM vtill, vfin.vtill", "SELECT vtill.id FROM vtill, vfin.vtill",
           "SELECT state, net FROM vtill, vfin.vtill", "SELECT vfin.vtill.net FROM vtill, vfin.vtill",
           "SELECT vtill.state FROM vtill JOIN vfin.vtill ON vfin.vtill.id = 1",
           "SELECT id FROM vtill JOIN vfin.vtill USING (id)", "SELECT id, state, net FROM vtill NATURAL JOIN vfin.vtill",
           "SELECT * FROM vfin.vtill NATURAL JOIN vtill", "SELECT vtill.state FROM vtill JOIN vfin.vtill USING (id)",
           "SELECT id FROM vtill WHERE EXISTS (SELECT 1 FROM vfin.vtill WHERE vtill.net = 1)",
           "SELECT id FROM vfin.vtill WHERE EXISTS (SELECT 1 FROM vtill WHERE vtill.state = 'a')",
           "SELECT vtill.* FROM vtill, vfin.vtill", "SELECT count(vtill.*) FROM vtill, vfin.vtill",
           "SELECT vtill FROM vtill, vfin.vtill",
           "SELECT s.net FROM (SELECT vfin.vtill.* FROM vtill, vfin.vtill) s",
           "SELECT vtill.id FROM vtill JOIN vfin.vtill USING (id)",
           "SELECT vtill.id, vtill.net FROM vtill JOIN vfin.vtill USING (id) WHERE vtill.id > 0"]


PLACED += BESIDE


@pytest.fixture(scope="module")
def placed(databases):
    for name, engine in databases.items():
        engine.script(PLACED_SETUP[name])
        engine.script(PLACED_DDL[name])
    return databases


# Placed cases that wait on another open issue, by (text, engine).
PLACED_WAITS = {}


@pytest.mark.parametrize("source", ["ddl", "document"])
@pytest.mark.parametrize("sql,engine", [
    pytest.param(sql, e, marks=[pytest.mark.xfail(strict=True, reason=PLACED_WAITS[(sql, e)])] if (sql, e) in PLACED_WAITS
                 else []) for sql in PLACED for e in ENGINES])
def test_tables_in_their_schemas_agree_with_engine(placed, engine, sql, source):
    schema = q.Schema.from_ddl(PLACED_DDL[engine], ENGINES[engine][0])
    if source == "document":
        schema = q.Schema.from_json(schema.to_json())
    text = sql.format(q=QUOTE[engine])
    (verdict, message), result = statement_verdict(placed, engine, text), q.validate(text, schema)
    assert result["valid"] == (verdict == "ok"), f"{text}\nours: {result['errors']}\n{engine}: {message}"


# Tables declared without quotes in mixed case: PostgreSQL stores the name folded, MariaDB as written, and the schema
# read from the DDL in the engine's dialect holds it as the engine does.
UNQUOTED_DDL = "CREATE TABLE Ledger (id INT, note VARCHAR(20)); CREATE TABLE AcctRows (id INT)"
UNQUOTED_TABLES = [
    "SELECT id FROM ledger", "SELECT id FROM Ledger", "SELECT id FROM LEDGER", "SELECT l.note FROM Ledger l",
    "SELECT a.id FROM AcctRows a JOIN ledger l ON l.id = a.id", "UPDATE ledger SET note = 'x'",
    "DELETE FROM LEDGER WHERE id = 1", "INSERT INTO acctrows (id) VALUES (1)", "SELECT id FROM {q}ledger{q}",
    "SELECT id FROM {q}Ledger{q}",
]


@pytest.fixture(scope="module")
def unquoted(databases):
    for engine in databases.values():
        engine.script(UNQUOTED_DDL)
    return databases


@pytest.mark.parametrize("engine", list(ENGINES))
@pytest.mark.parametrize("sql", UNQUOTED_TABLES)
def test_unquoted_mixed_case_tables_agree_with_engine(unquoted, engine, sql):
    dialect, text = ENGINES[engine][0], sql.format(q=QUOTE[engine])
    theirs = statement_verdict(unquoted, engine, text)
    result = q.validate(text, q.Schema.from_ddl(UNQUOTED_DDL, dialect))
    assert result["valid"] == (theirs[0] == "ok"), f"{text}\nours: {result['errors']}\n{engine}: {theirs[1]}"


# DDL read in an engine's dialect names its tables, columns and keys as that engine stores them: PostgreSQL folds an
# unquoted name to lower case, the others keep it as written; a quoted name is as written everywhere.
STORED_NAMES_DDL = ("CREATE TABLE Ledger (Id INT NOT NULL, NoteText VARCHAR(20), {q}MixedCol{q} INT, PRIMARY KEY (Id)); "
                    "CREATE TABLE {q}AcctRows{q} ({q}RowId{q} INT, LedgerId INT REFERENCES Ledger (Id)); "
                    "CREATE TABLE {q}lower_q{q} (Plain INT)")
CATALOGUE_COLUMNS = {
    "pg": "SELECT table_name, column_name FROM information_schema.columns WHERE table_schema = 'public' "
          "AND table_name IN ('ledger', 'AcctRows', 'lower_q') ORDER BY table_name, ordinal_position",
    "duck": "SELECT table_name, column_name FROM information_schema.columns WHERE table_schema = 'main' "
            "AND table_name IN ('Ledger', 'AcctRows', 'lower_q') ORDER BY table_name, ordinal_position",
    "maria": "SELECT table_name, column_name FROM information_schema.columns WHERE table_schema = database() "
             "AND table_name IN ('Ledger', 'AcctRows', 'lower_q') ORDER BY table_name, ordinal_position",
    "lite": "SELECT m.name, p.name FROM sqlite_schema m, pragma_table_info(m.name) p WHERE m.type = 'table' "
            "AND m.name IN ('Ledger', 'AcctRows', 'lower_q') ORDER BY m.name, p.cid",
}


@pytest.mark.parametrize("engine", list(ENGINES))
def test_ddl_names_are_read_as_the_engine_stores_them(scratch_engine, engine):
    dialect = ENGINES[engine][0]
    ddl = STORED_NAMES_DDL.format(q=QUOTE[engine])
    db = scratch_engine(dialect, "stored_names")
    db.script(ddl)
    stored = [tuple(row) for row in db.run(CATALOGUE_COLUMNS[engine])]
    tables = q.import_ddl(ddl, dialect).to_dict()["tables"]
    ours = sorted((name, c["name"]) for name, t in tables.items() for c in t["columns"])
    assert ours == sorted(stored)
    ledger = next(name for name in tables if name.lower() == "ledger")
    fk = tables["AcctRows"]["foreign_keys"][0]
    assert (fk["references"]["table"], fk["references"]["columns"]) == (ledger, tables[ledger]["primary_key"])
    assert [c["name"] for c in tables[ledger]["columns"] if c["name"].lower() == "id"] == tables[ledger]["primary_key"]


# A key naming its table, its referred columns or its own columns in another letter case: the schema the DDL gives,
# written as a document and read back, keeps the key where the engine took the DDL, and is refused where the engine
# refused it.
KEY_CASE_PARENT = "CREATE TABLE kc_parent (id INT PRIMARY KEY, region VARCHAR(5), UNIQUE (id, region)); "
KEY_CASE_DDLS = [KEY_CASE_PARENT + "CREATE TABLE kc_child (id INT, parent INT REFERENCES " + table + " (ID))"
                 for table in ["KC_PARENT", "Kc_Parent", "{q}KC_PARENT{q}", "{q}kc_parent{q}"]] + [
    KEY_CASE_PARENT + "CREATE TABLE kc_child (id INT, parent INT, FOREIGN KEY (PARENT) REFERENCES kc_parent (id))",
    KEY_CASE_PARENT + "CREATE TABLE kc_child (id INT, parent INT, CONSTRAINT Fk_P FOREIGN KEY ({q}Parent{q}) "
                      "REFERENCES kc_parent (Id))",
    KEY_CASE_PARENT + "CREATE TABLE kc_child (id INT, parent INT, reg VARCHAR(5), FOREIGN KEY (Parent, REG) "
                      "REFERENCES kc_parent (ID, Region))",
    "CREATE TABLE kc_parent (id INT, PRIMARY KEY (ID)); CREATE TABLE kc_child (id INT, parent INT REFERENCES kc_parent (id))",
    "CREATE TABLE Kc_Parent (Id INT, PRIMARY KEY ({q}ID{q})); "
    "CREATE TABLE kc_child (id INT, parent INT, FOREIGN KEY (PARENT) REFERENCES KC_PARENT (ID))",
]


@pytest.mark.parametrize("ddl", KEY_CASE_DDLS)
@pytest.mark.parametrize("engine", list(ENGINES))
def test_keys_in_another_case_read_back_as_the_engine_took_them(scratch_engine, engine, ddl):
    dialect = ENGINES[engine][0]
    ddl = ddl.format(q=QUOTE[engine])
    try:
        scratch_engine(dialect, "key_case").script(ddl)
        took = True
    except EngineError:
        took = False
    try:
        q.Schema.from_json(q.import_ddl(ddl, dialect).to_json())
        read = True
    except ValueError:
        read = False
    assert read == took, ddl


# --------------------------------------------------------------------------- NULL set into a NOT NULL column
#
# An UPDATE that sets a NOT NULL column to NULL fails on every row it changes: over a table with a row, each engine
# refuses it when it runs (SQLite where the column is declared NOT NULL, which a schema read from DDL does not tell
# from a key column that takes NULL there).
SEEDED_DDL = "CREATE TABLE ledger_rows (id INT NOT NULL, email VARCHAR(20) NOT NULL, note VARCHAR(20))"
SEEDED_UPDATES = [
    ("UPDATE ledger_rows SET email = NULL", False), ("UPDATE ledger_rows SET id = NULL, note = 'x'", False),
    ("UPDATE ledger_rows SET note = 'y', email = NULL WHERE id = 1", False), ("UPDATE ledger_rows SET note = NULL", True),
    ("UPDATE ledger_rows SET email = COALESCE(note, 'x')", True), ("UPDATE ledger_rows SET email = 'z' WHERE id = 1", True),
]


@pytest.fixture(scope="module")
def seeded(databases):
    for engine in databases.values():
        engine.script(SEEDED_DDL + "; INSERT INTO ledger_rows VALUES (1, 'a', 'n')")
    return databases


def seeded_cases():
    lite = ("SQLite keeps a NULL in a key column not declared NOT NULL, which a schema read from DDL does not tell "
            "from one that is: validate refuses no NULL there")
    for sql, runs in SEEDED_UPDATES:
        for engine in ENGINES:
            marks = [pytest.mark.xfail(strict=True, reason=lite)] if engine == "lite" and not runs else []
            yield pytest.param(engine, sql, id=f"{engine}-{sql}", marks=marks)


@pytest.mark.parametrize("engine, sql", seeded_cases())
def test_null_set_into_not_null_agrees_with_engine(seeded, engine, sql):
    theirs = run_verdict(seeded, engine, sql)
    result = q.validate(sql, q.Schema.from_ddl(SEEDED_DDL, ENGINES[engine][0]))
    assert result["valid"] == (theirs[0] == "ok"), f"{sql}\nours: {result['errors']}\n{engine}: {theirs[1]}"


# --------------------------------------------------------------------------- array columns
#
# A column declared as an array, in each spelling the engine takes, is an array to validate, read from a JSON
# document and from the DDL alike: the array operators and functions over it are accepted where the engine runs
# them and refused where it refuses them. {v} is a value of the element's type.
ARRAY_SPELLINGS = {
    "pg": [("INT[]", "2"), ("INTEGER[]", "2"), ("int4[]", "2"), ("BIGINT[3]", "2"), ("INTEGER ARRAY", "2"),
           ("INTEGER ARRAY[3]", "2"), ("INT[][]", "2"), ("TEXT[]", "'a'"), ("VARCHAR(8)[]", "'a'"),
           ("NUMERIC(10,2)[]", "2.5")],
    "duck": [("INT[]", "2"), ("INTEGER[]", "2"), ("BIGINT[]", "2"), ("VARCHAR[]", "'a'"), ("TEXT[]", "'a'"),
             ("DECIMAL(10,2)[]", "2.5"), ("INT[][]", "2")],
}
ARRAY_QUERIES = {
    "both": ["SELECT t.id, u.x FROM {t} t CROSS JOIN UNNEST(t.tags) AS u(x)",
             "SELECT t.id, u.x FROM {t} t, UNNEST(t.tags) AS u(x)",
             "SELECT u.x FROM {t} t JOIN UNNEST(t.tags) AS u(x) ON true",
             "SELECT id FROM {t} WHERE {v} = ANY(tags)", "SELECT id FROM {t} WHERE {v} <> ALL(tags)",
             "SELECT id FROM {t} WHERE NOT {v} = SOME(tags)", "SELECT UNNEST(tags) FROM {t}",
             "SELECT id, UNNEST(tags) AS x FROM {t}", "SELECT cardinality(tags) FROM {t}",
             "SELECT array_length(tags, 1) FROM {t}", "SELECT tags[1] FROM {t}", "SELECT tags[1] = {v} FROM {t}",
             "SELECT id FROM {t} WHERE tags @> ARRAY[{v}]", "SELECT id FROM {t} WHERE tags && ARRAY[{v}]",
             "SELECT id FROM {t} WHERE tags IS NULL", "SELECT id FROM {t} ORDER BY tags",
             "SELECT tags, count(*) FROM {t} GROUP BY tags", "SELECT id FROM {t} WHERE tags = tags"],
    "duck": ["SELECT id, count(*) FROM {t} GROUP BY ALL", "SELECT id, tags FROM {t} ORDER BY ALL",
             "SELECT id, tags FROM {t} GROUP BY ALL ORDER BY ALL", "SELECT len(tags) FROM {t}",
             "SELECT list_contains(tags, {v}) FROM {t}", "SELECT tags[1:2] FROM {t}"],
    "pg": ["SELECT array_upper(tags, 1) FROM {t}", "SELECT tags[1:2] FROM {t}",
           "SELECT x FROM {t}, UNNEST(tags) WITH ORDINALITY AS u(x, n)"],
}
# Acceptances the engines refuse, by (engine, spelling, query): the types of an array operator's or function's
# operands are not yet checked against what each engine takes.
ARRAY_WAITS = {
    **{("pg", spelling, text): "issue 93: PostgreSQL's @> and && take two arrays of one element type, the literal "
       "array's is not cast to the column's" for spelling in ("BIGINT[3]", "VARCHAR(8)[]")
       for text in ARRAY_QUERIES["both"] if "ARRAY[" in text},
    **{("duck", spelling, "SELECT cardinality(tags) FROM {t}"): "issue 93: DuckDB's cardinality takes a MAP only"
       for spelling, _ in ARRAY_SPELLINGS["duck"]},
    **{("duck", "INT[][]", text): "issue 93: an array of arrays is compared with, or searched for, a value of its "
       "innermost element's type" for text in ("SELECT tags[1] = {v} FROM {t}", "SELECT list_contains(tags, {v}) FROM {t}",
                                               "SELECT id FROM {t} WHERE tags @> ARRAY[{v}]",
                                               "SELECT id FROM {t} WHERE tags && ARRAY[{v}]")},
}


def array_table(engine, index):
    return f"tagged_{engine}_{index}"


def array_ddl(engine, index):
    return f"CREATE TABLE {array_table(engine, index)} (id INT, tags {ARRAY_SPELLINGS[engine][index][0]})"


@pytest.fixture(scope="module")
def tagged(databases):
    for engine, spellings in ARRAY_SPELLINGS.items():
        for index in range(len(spellings)):
            databases[engine].script(f"DROP TABLE IF EXISTS {array_table(engine, index)}; {array_ddl(engine, index)}")
    return databases


def array_cases():
    for engine, spellings in ARRAY_SPELLINGS.items():
        for index, (spelling, value) in enumerate(spellings):
            for text in ARRAY_QUERIES["both"] + ARRAY_QUERIES[engine]:
                sql = text.format(t=array_table(engine, index), v=value)
                for source in ("json", "ddl"):
                    reason = ARRAY_WAITS.get((engine, spelling, text))
                    yield pytest.param(engine, index, sql, source, id=f"{engine}-{spelling}-{source}-{text}",
                                       marks=[pytest.mark.xfail(strict=True, reason=reason)] if reason else [])


def array_schema(engine, index, source):
    dialect = ENGINES[engine][0]
    if source == "ddl":
        return q.Schema.from_ddl(array_ddl(engine, index), dialect)
    columns = [{"name": "id", "type": "INT"}, {"name": "tags", "type": ARRAY_SPELLINGS[engine][index][0]}]
    return q.Schema.from_json(json.dumps({"dialect": dialect, "tables": {array_table(engine, index): {"columns": columns}}}))


@pytest.mark.parametrize("engine,index,sql,source", array_cases())
def test_array_columns_agree_with_engine(tagged, engine, index, sql, source):
    theirs = run_verdict(tagged, engine, sql)
    result = q.validate(sql, array_schema(engine, index, source))
    assert result["valid"] == (theirs[0] == "ok"), f"{sql}\nours: {result['errors']}\n{engine}: {theirs[1]}"


# --------------------------------------------------------------------------- T-SQL's name = expr
#
# A T-SQL select item written name = expr names its value: validate binds the name, and its translation into each
# engine's SQL runs there with the name, reached by ORDER BY and by the outer query.
EQUALS_ALIASES = [
    "SELECT total = amount + 1, id FROM orders ORDER BY total",
    "SELECT s.total FROM (SELECT total = SUM(amount), [n] = COUNT(*) FROM orders GROUP BY customer_id) s "
    "WHERE s.n > 1",
]


@pytest.mark.parametrize("engine", ENGINES)
@pytest.mark.parametrize("sql", EQUALS_ALIASES)
def test_equals_alias_translates_and_runs(databases, engine, sql):
    assert validate_class(sql, "tsql")[0] == "ok"
    out = q.transpile(sql, "tsql", ENGINES[engine][0])
    assert out["success"], out
    verdict = run_verdict(databases, engine, out["transpiled_sql"][0])
    assert verdict[0] == "ok", (out["transpiled_sql"], verdict)


# --------------------------------------------------------------------------- type names in errors
#
# A refusal over the types of its operands names them as the schema's dialect writes types: each name the message
# shows is one the engine takes in a CAST, and none is the planner's own (Utf8, Int64, Interval(MonthDayNano)).
TYPE_FAULTS = [
    "SELECT status + INTERVAL '1' DAY FROM orders", "SELECT ordered_at + status FROM orders",
    "SELECT abs(status) FROM orders", "SELECT sum(status) FROM orders", "SELECT amount - ordered_at FROM orders",
    "SELECT signup_date * 2 FROM customers", "SELECT id FROM orders WHERE status = true",
    "SELECT id FROM orders WHERE NOT status", "SELECT -status FROM orders",
]
TYPES_SHOWN = re.compile(r"expression (?P<a>.+) [-+*/%] (?P<b>.+) to valid types|argument types '\w+\((?P<c>.+)\)'|"
                         r"common type of (?P<d>.+) and (?P<e>.+) for|operand, got (?P<f>.+)$|value of type (?P<g>.+)$")
PLANNER_TYPES = re.compile(r"\b(Utf8|U?Int(8|16|32|64)|Float(32|64)|Decimal128|Date32|Time64|MonthDayNano|Field \{)")


@pytest.mark.parametrize("engine", ["pg", "duck"])
@pytest.mark.parametrize("sql", TYPE_FAULTS)
def test_type_errors_name_the_dialects_types(databases, engine, sql):
    ours, errors = validate_class(sql, ENGINES[engine][0])
    if ours == "ok":
        assert statement_verdict(databases, engine, sql)[0] == "ok", sql
        return
    message = errors[0]["message"]
    assert not PLANNER_TYPES.search(message), message
    shown = TYPES_SHOWN.search(message)
    assert shown, message
    for name in filter(None, shown.groupdict().values()):
        assert statement_verdict(databases, engine, f"SELECT CAST(NULL AS {name})")[0] == "ok", (name, message)


# --------------------------------------------------------------------------- result types against the catalogues
#
# Each fixed result type of the planner's scalar functions (src/engine/planner/functions/builtins.def) and of the
# validator's rows (src/engine/validate/stubs.def) is of the family of every result type the engine's catalogue gives
# a scalar function of that name; generic results (anyelement, ANY, T), names the engine lacks and overloads the
# rows' signatures do not take (over binary values, or PostgreSQL's own transaction ids: age(xid)) say nothing.
SOURCES = FIXTURES.parents[2] / "src" / "engine"
ROW_FAMILIES = {"I64": "number", "I32": "number", "F64": "number", "BOOL": "boolean", "UTF8": "text", "BIN": "binary",
                "DATE": "date", "TIME": "time", "TS_NS": "timestamp", "INTERVAL": "interval",
                "INT64": "number", "UINT64": "number", "FLOAT64": "number", "BOOLEAN": "boolean", "DATE32": "date",
                "TIME_NS": "time", "TIMESTAMP_NS": "timestamp", "TIMESTAMP_NS_UTC": "timestamp"}
RESULT_TYPES = {
    "pg": "SELECT DISTINCT format_type(prorettype, NULL) FROM pg_proc WHERE lower(proname) = '{name}' "
          "AND prokind = 'f' AND NOT proretset AND NOT proargtypes::regtype[] && ARRAY['xid', 'xid8', 'bytea']::regtype[]",
    "duck": "SELECT DISTINCT return_type FROM duckdb_functions() WHERE lower(function_name) = '{name}' "
            "AND function_type = 'scalar' AND return_type IS NOT NULL "
            "AND NOT list_contains(parameter_types, 'BLOB')",
}
ENGINE_TYPE_FAMILIES = [
    (r"smallint|integer|bigint|numeric|real|double precision|tinyint|hugeint|ubigint|uinteger|usmallint|utinyint"
     r"|uhugeint|double|float|decimal.*", "number"),
    (r"text|character varying|varchar|json|name", "text"), (r"bytea|blob", "binary"), (r"boolean", "boolean"),
    (r"date", "date"), (r"time( without time zone)?", "time"), (r"timestamp.*", "timestamp"),
    (r"interval", "interval"),
]


def engine_type_family(name):
    low = name.lower()
    return next((family for pattern, family in ENGINE_TYPE_FAMILIES if re.fullmatch(pattern, low)), None)


def fixed_result_rows():
    rows = re.findall(r'^QL_SCALAR_STUB\("([a-z_0-9]+)", ([A-Z_0-9]+),', (SOURCES / "validate" / "stubs.def").read_text(),
                      re.M)
    rows += re.findall(r'^QL_SCALAR\("([a-z_0-9]+)", .*, N?T\(([A-Z_0-9]+)\), \w+\)$',
                       (SOURCES / "planner" / "functions" / "builtins.def").read_text(), re.M)
    return [(name, ROW_FAMILIES[kind]) for name, kind in rows if kind in ROW_FAMILIES and not name.startswith("__")]


@pytest.mark.parametrize("engine", list(RESULT_TYPES))
def test_fixed_result_types_agree_with_catalogue(databases, engine):
    wrong = []
    for name, family in fixed_result_rows():
        for (shown,) in databases[engine].run(RESULT_TYPES[engine].format(name=name)):
            theirs = engine_type_family(shown)
            if theirs and theirs != family:
                wrong.append((name, family, shown))
    assert not wrong, wrong


# --------------------------------------------------------------------------- conversions and argument types
#
# Over a table holding one row of each family, every CAST of a column to each type the engine names, and every
# builtin of the planner (src/engine/planner/functions/builtins.def) called with a column of each family in each
# place of each of its forms: validate accepts what the engine plans and runs on that row and refuses the rest.
CONVERTED_DDL = ("CREATE TABLE converted (b BOOLEAN, i INTEGER, f DOUBLE PRECISION, d DECIMAL(10,2), s VARCHAR(20), "
                 "dt DATE, ts TIMESTAMP, si SMALLINT, bi BIGINT)")
CONVERTED_ROW = "INSERT INTO converted VALUES (TRUE, 1, 0.5, 0.25, 'x', '2024-01-05', '2024-01-05 10:00:00', 1, 1)"
FAMILY_COLUMNS = {"boolean": "b", "integer": "i", "float": "f", "decimal": "d", "text": "s", "date": "dt",
                  "timestamp": "ts"}
CAST_TARGETS = {
    "pg": ["BOOLEAN", "SMALLINT", "INTEGER", "BIGINT", "REAL", "DOUBLE PRECISION", "DECIMAL(10,2)", "VARCHAR", "DATE",
           "TIME", "TIMESTAMP", "INTERVAL"],
    "duck": ["BOOLEAN", "SMALLINT", "INTEGER", "BIGINT", "REAL", "DOUBLE", "DECIMAL(10,2)", "VARCHAR", "DATE", "TIME",
             "TIMESTAMP", "INTERVAL"],
    "lite": ["INTEGER", "REAL", "NUMERIC", "TEXT"],
    "maria": ["SIGNED", "UNSIGNED", "DOUBLE", "DECIMAL(10,2)", "CHAR", "DATE", "TIME", "DATETIME"],
}
# A text's casts depend on the value it holds: they are the literal families' business.
# Integers of other widths than the integer family's are cast too.
CAST_COLUMNS = {**FAMILY_COLUMNS, "smallint": "si", "bigint": "bi"}
CAST_SOURCES = [family for family in CAST_COLUMNS if family != "text"]
MARIA_CASTS = ("issue 93: MariaDB casts every value to every type (a date to its digits, a boolean to a date as "
               "NULL); the planner's table has no such casts")
CAST_WAITS = {
    **{("maria", source, target): MARIA_CASTS
       for source, targets in {"boolean": ("DATE", "TIME", "DATETIME"), "integer": ("DATE", "TIME"),
                               "smallint": ("DATE", "TIME"), "bigint": ("DATE", "TIME"),
                               "float": ("DATE", "TIME", "DATETIME"), "decimal": ("DATE", "TIME", "DATETIME"),
                               "date": ("SIGNED", "UNSIGNED", "DOUBLE", "DECIMAL(10,2)", "TIME"),
                               "timestamp": ("DOUBLE", "DECIMAL(10,2)")}.items() for target in targets},
}


@pytest.fixture(scope="module")
def converted(databases):
    for engine in databases.values():
        engine.script(CONVERTED_DDL + "; " + CONVERTED_ROW)
    return databases


def cast_cases():
    for engine, targets in CAST_TARGETS.items():
        for source in CAST_SOURCES:
            for target in targets:
                why = CAST_WAITS.get((engine, source, target))
                yield pytest.param(engine, source, target, id=f"{engine}-{source}-{target}",
                                   marks=[pytest.mark.xfail(strict=True, reason=why)] if why else [])


def converted_schema(engine):
    return q.Schema.from_ddl(CONVERTED_DDL, ENGINES[engine][0])


@pytest.mark.parametrize("engine,source,target", cast_cases())
def test_casts_agree_with_engine(converted, engine, source, target):
    column = CAST_COLUMNS[source]
    # MariaDB's CONVERT(x, type) is its CAST.
    for sql in [f"SELECT CAST({column} AS {target}) FROM converted"] + \
            ([f"SELECT CONVERT({column}, {target}) FROM converted"] if engine == "maria" else []):
        theirs = run_verdict(converted, engine, sql)
        result = q.validate(sql, converted_schema(engine))
        assert result["valid"] == (theirs[0] == "ok"), f"{sql}\nours: {result['errors']}\n{engine}: {theirs[1]}"


BUILTINS = SOURCES / "planner" / "functions" / "builtins.def"
# The forms of the builtins whose other arguments must be of one kind for the call to mean anything: `?` marks each
# place a column of each family is tried in.
ARGUMENT_FORMS = {
    "date_part": [["'year'", "?"]], "datepart": [["'year'", "?"]], "date_trunc": [["'month'", "?"]],
    "string_agg": [["?", "','"], ["s", "?"]], "array_to_string": [["?", "','"]], "concat_ws": [["','", "?"]],
    "split_part": [["?", "'x'", "1"], ["s", "?", "1"], ["s", "'x'", "?"]], "nvl2": [["?", "1", "2"]],
    "to_timestamp": [["?"]], "to_date": [], "date_bin": [["?", "ts", "ts"]], "make_array": [["?"]],
    "concat": [["?", "'x'"]], "from_unixtime": [["?"]], "count": [["?"]], "coalesce": [["?", "?"]],
    "greatest": [["?", "?"]], "least": [["?", "?"]], "current_timestamp": [], "current_time": [],
    "log": [["?"], ["?", "4"], ["4", "?"]],
}
# Builtins no query calls by name, or whose arguments are names or structures rather than values.
NOT_CALLED = {"struct", "named_struct", "get_field", "array_element", "array_has", "grouping", "make_array"}
DEFAULT_ARGUMENT = {"S": "s", "N": "i", "C": "i", "A": "i", "U": "f", "UTF8": "s", "INT64": "i", "FLOAT64": "f"}


def builtin_forms():
    """(kind, name, forms) of every builtin the engines can be asked about, each form a list of arguments."""
    out = []
    for kind, name, sig in re.findall(r'^QL_(SCALAR|AGGREGATE)\("([a-z_0-9]+)", (.*)$', BUILTINS.read_text(), re.M):
        if name.startswith("__") or name in NOT_CALLED:
            continue
        forms = ARGUMENT_FORMS.get(name)
        if forms is None:
            forms = []
            for letter, n, exact in re.findall(r'\b(S|N|C|A|U)\((\d+)|\bE\(\{([^}]*)\}\)', sig):
                if letter:
                    forms.append(["?"] * int(n))
                elif exact:
                    forms.append(["?"] * len(exact.split(",")))
        out.append((kind, name, forms))
    return out


def argument_calls(name, forms):
    """Each call of the function with a column of each family in one place, the other places at their defaults."""
    for form in forms:
        places = [i for i, a in enumerate(form) if a == "?"]
        for place in places:
            for family, column in FAMILY_COLUMNS.items():
                args = [column if i == place else (DEFAULT_ARGUMENT["A"] if a == "?" else a) for i, a in enumerate(form)]
                yield family, place, len(form), f"SELECT {name}({', '.join(args)}) FROM converted"


# Calls validate judges otherwise than the engine, by (engine, function): each a (family, place, arity) it waits on.
ARGUMENT_WAITS = {
    **{("pg", name): ("issue 93: PostgreSQL has gcd and lcm of numerics too; the planner's are of integers",
                      {("decimal", 0, 2), ("decimal", 1, 2)}) for name in ("gcd", "lcm")},
    **{("duck", name): ("issue 93: DuckDB rounds a decimal only to a constant number of places", {("decimal", 0, 2)})
       for name in ("round", "trunc")},
    ("duck", "median"): ("issue 93: DuckDB's median takes any ordered value; the planner's only numbers",
                         {(family, 0, 1) for family in ("boolean", "text", "date", "timestamp")}),
    ("duck", "cardinality"): ("issue 93: DuckDB's cardinality is of MAPs only, a type the schema here has none of",
                              {(family, 0, 1) for family in FAMILY_COLUMNS}),
    ("duck", "nullif"): ("issue 93: DuckDB brings NULLIF's values to the first's type and fails on a row that does "
                         "not convert", {(family, place, 2) for family in ("text", "date", "timestamp") for place in (0, 1)}),
    ("duck", "string_agg"): ("issue 93: DuckDB's separator is a constant only", {("text", 1, 2)}),
    # A value, not a type: the row's integer, 1, is no base of a logarithm.
    **{(engine, "log"): ("the row's integer is 1, which no logarithm takes as its base", {("integer", 0, 2)})
       for engine in ("pg", "duck")},
}


def argument_cases():
    for engine in ("pg", "duck"):
        for kind, name, forms in builtin_forms():
            yield pytest.param(engine, name, forms, kind == "AGGREGATE", id=f"{engine}-{name}")


# An aggregate takes the same arguments as a window call.
@pytest.mark.parametrize("engine,name,forms,aggregate", argument_cases())
def test_builtin_argument_types_agree_with_engine(converted, engine, name, forms, aggregate):
    differ = {}
    for family, place, arity, sql in argument_calls(name, forms):
        for text in [sql, sql.replace(" FROM converted", " OVER () FROM converted")] if aggregate else [sql]:
            theirs = run_verdict(converted, engine, text)
            ours = q.validate(text, converted_schema(engine))
            if ours["valid"] != (theirs[0] == "ok"):
                differ[(family, place, arity)] = (text, ours["errors"][:1], theirs[1][:120])
    why, waiting = ARGUMENT_WAITS.get((engine, name), ("", set()))
    assert set(differ) == waiting, (why, differ)


# A call's result type, as the engine gives it, decides which functions take the call: PostgreSQL rounds a numeric to
# places but not a double, and averages an integer, or takes a numeric's root, as a numeric. Each call of a builtin
# both accept, and each of the forms below of a column of each family, is rounded to two places in the engine and in
# validate.
RESULT_FORMS = ["EXTRACT(YEAR FROM {})", "EXTRACT(EPOCH FROM {})", "avg({}) OVER ()", "stddev({}) OVER ()",
                "sum({}) OVER (ORDER BY i)", "{} / 2"]
RESULT_WAITS = {
    "duck": ("issue 93: DuckDB's NULLIF is of its first value's type; the planner's of the two values' common type",
             {"SELECT round(nullif(b, i), 2) FROM converted"}),
}


def result_calls():
    for kind, name, forms in builtin_forms():
        for family, place, arity, sql in argument_calls(name, forms):
            yield sql[len("SELECT "):-len(" FROM converted")]
    for form in RESULT_FORMS:
        for column in FAMILY_COLUMNS.values():
            yield form.format(column)


@pytest.mark.parametrize("engine", ["pg", "duck"])
def test_result_types_round_as_engine(converted, engine):
    differ = []
    for call in result_calls():
        inner = f"SELECT {call} FROM converted"
        if run_verdict(converted, engine, inner)[0] != "ok" or not q.validate(inner, converted_schema(engine))["valid"]:
            continue
        sql = f"SELECT round({call}, 2) FROM converted"
        theirs = run_verdict(converted, engine, sql)
        ours = q.validate(sql, converted_schema(engine))
        if ours["valid"] != (theirs[0] == "ok"):
            differ.append((sql, ours["errors"][:1], theirs[1][:120]))
    why, waiting = RESULT_WAITS.get(engine, ("", set()))
    assert {d[0] for d in differ} == waiting, (why, "\n".join(map(str, differ)))


# Every word of the engines' keyword lists and of the parser's as a select item's alias, bare and with AS, and as a
# RETURNING item's where the engine has one: validate refuses the words each engine reads as keywords there (src/engine/gsp/alias_words.def).
ALIAS_FORMS = {"maria": ["SELECT id AS {} FROM orders", "SELECT id {} FROM orders"],
               "lite": ["SELECT id AS {} FROM orders", "DELETE FROM orders WHERE id = 0 RETURNING id AS {}",
                        "SELECT id {} FROM orders"],
               "pg": ["SELECT id AS {} FROM orders", "SELECT id {} FROM orders"],
               "duck": ["SELECT id AS {} FROM orders", "SELECT id {} FROM orders"]}
ALIAS_WAITS = {}


def maria_keywords(databases):
    """MariaDB's keyword list, lower case, the words a name may be spelt with."""
    return {w.lower() for (w,) in databases["maria"].run("SELECT WORD FROM information_schema.KEYWORDS")
            if re.fullmatch(r"[A-Za-z_][A-Za-z_0-9]*", w)}


def alias_disagreements(databases, engine, forms, words):
    """Each form with each word where validate's verdict and the engine's differ: (text, our error, theirs)."""
    differ = []
    for form in forms:
        for word in words:
            sql = form.format(word)
            theirs = statement_verdict(databases, engine, sql)
            ours, errors = validate_class(sql, ENGINES[engine][0])
            if (ours == "ok") != (theirs[0] == "ok"):
                differ.append((sql, errors[:1], theirs[1][:100]))
    return differ


def alias_words(databases):
    """The words of MariaDB's, PostgreSQL's and DuckDB's keyword lists and of the parser's, lower case."""
    parser = re.findall(r'^QL_KW\(\w+, "(\w+)"', (SOURCES / "gsp" / "keywords.def").read_text(), re.M)
    listed = [w for (w,) in databases["pg"].run("SELECT word FROM pg_get_keywords()")]
    listed += [w for (w,) in databases["duck"].run("SELECT keyword_name FROM duckdb_keywords()")]
    return maria_keywords(databases) | {w.lower() for w in parser + listed if re.fullmatch(r"[A-Za-z_][A-Za-z_0-9]*", w)}


@pytest.mark.parametrize("engine", list(ALIAS_FORMS))
def test_reserved_aliases_agree_with_engine(databases, engine):
    words = sorted(alias_words(databases))
    differ = alias_disagreements(databases, engine, ALIAS_FORMS[engine], words)
    why, waiting = ALIAS_WAITS.get(engine, ("", set()))
    assert {d[0] for d in differ} == waiting, (why, "\n".join(map(str, differ)))


# Every such word as a select alias, then named bare where a clause reads the select list and, as a derived table's
# column, in the outer query's expressions: a word the engine takes after AS is a name there too, unless the engine
# reads it as a keyword where an expression starts.
ALIAS_REFERENCE_FORMS = ["SELECT id AS {0} FROM orders ORDER BY {0}", "SELECT id AS {0} FROM orders GROUP BY {0}",
                         "SELECT {0} + 1 FROM (SELECT id AS {0} FROM orders) s WHERE {0} > 0 ORDER BY {0}"]
def reference_waits(*words_by_form):
    """The reference forms of each form's words: one space-separated text per form of ALIAS_REFERENCE_FORMS."""
    return {form.format(w) for form, words in zip(ALIAS_REFERENCE_FORMS, words_by_form) for w in words.split()}


# Each remaining difference is a constant or a niladic call, never a word read as the wrong kind: src/engine/gsp/
# alias_words.def's rows are what tests/python/engines/keyword_rows.py measures on the engines.
ALIAS_REFERENCE_WAITS = {
    "pg": ("issue 93: PostgreSQL refuses DEFAULT outside INSERT and UPDATE, which the binder takes",
           reference_waits("default", "default", "default")),
    "duck": ("issue 93: DuckDB refuses DEFAULT outside INSERT and UPDATE, which the binder takes; "
             "it groups by a niladic call's value beside a select alias of its name, which the binder refuses",
             reference_waits("default",
                             "current_catalog current_date current_role current_schema current_time current_timestamp "
                             "current_user default localtime localtimestamp session_user user",
                             "default")),
}


@pytest.mark.parametrize("engine", list(ALIAS_FORMS))
def test_aliases_named_agree_with_engine(databases, engine):
    words = sorted(alias_words(databases))
    differ = alias_disagreements(databases, engine, ALIAS_REFERENCE_FORMS, words)
    why, waiting = ALIAS_REFERENCE_WAITS.get(engine, ("", set()))
    assert {d[0] for d in differ} == waiting, (why, "\n".join(map(str, differ)))


# A word after a select item is the item's alias where the engine reads it so, not an operator of the item
# (MariaDB has no NOTNULL, PostgreSQL's is postfix): the outer query names the derived table's column by that word.
ALIAS_QUOTES = {"maria": "`{}`", "lite": '"{}"', "pg": '"{}"', "duck": '"{}"'}
ALIAS_NAMED_WAITS = {}


@pytest.mark.parametrize("engine", list(ALIAS_QUOTES))
def test_bare_alias_names_the_column(databases, engine):
    words = sorted(alias_words(databases) | {"glob"})
    form = "SELECT count(s." + ALIAS_QUOTES[engine].replace("{}", "{0}") + ") FROM (SELECT id {0} FROM orders) s"
    differ = alias_disagreements(databases, engine, [form], words)
    why, waiting = ALIAS_NAMED_WAITS.get(engine, ("", set()))
    assert {d[0] for d in differ} == waiting, (why, "\n".join(map(str, differ)))


# Every such word as a derived table's column quoted where it is defined, then named bare in the select list, WHERE
# and ORDER BY: the words an engine refuses after AS are measured so (MariaDB's KEY, ROWS and RANGE).
def quoted_waits(engine, words_by_form):
    """The quoted reference forms of each form's words: one space-separated text per form."""
    from engines.keyword_rows import QUOTED_REFERENCE_FORMS
    quote = ALIAS_QUOTES[engine]
    return {f.format(w, quote.format(w)) for f, words in zip(QUOTED_REFERENCE_FORMS, words_by_form) for w in words.split()}


QUOTED_REFERENCE_WAITS = {
    "pg": ("issue 93: PostgreSQL refuses DEFAULT outside INSERT and UPDATE, which the binder takes",
           quoted_waits("pg", ["default", "default", "default"])),
    "duck": ("issue 93: DuckDB refuses DEFAULT outside INSERT and UPDATE, which the binder takes; "
             "it reads a set operation's word after a select list's comma as the end of the list",
             quoted_waits("duck", ["default except intersect union", "default", "default"])),
    "lite": ("issue 93: SQLite refuses DEFAULT outside INSERT and UPDATE, which the binder takes",
             quoted_waits("lite", ["default", "default", "default"])),
    "maria": ("MariaDB refuses DEFAULT outside INSERT and UPDATE, which the binder takes",
              quoted_waits("maria", ["default", "default", "default"])),
}


@pytest.mark.parametrize("engine", list(ALIAS_FORMS))
def test_quoted_columns_named_bare_agree_with_engine(databases, engine):
    from engines.keyword_rows import QUOTED_REFERENCE_FORMS
    quoted = ALIAS_QUOTES[engine].replace("{}", "{0}")
    forms = [f.replace("{1}", quoted) for f in QUOTED_REFERENCE_FORMS]
    differ = alias_disagreements(databases, engine, forms, sorted(alias_words(databases)))
    why, waiting = QUOTED_REFERENCE_WAITS.get(engine, ("", set()))
    assert {d[0] for d in differ} == waiting, (why, "\n".join(map(str, differ)))


# Every such word as a derived table's column quoted where it is defined, named after the table's alias in the select
# list and in WHERE: the words an engine refuses there are refused (SQLite's s.order), the others are names, whatever
# operator they spell (DuckDB's s.in, SQLite's s.is).
@pytest.mark.parametrize("engine", list(ALIAS_FORMS))
def test_qualified_names_agree_with_engine(databases, engine):
    from engines.keyword_rows import QUALIFIED_FORMS
    quoted = ALIAS_QUOTES[engine].replace("{}", "{0}")
    forms = [f.replace("{1}", quoted) for f in QUALIFIED_FORMS]
    differ = alias_disagreements(databases, engine, forms, sorted(alias_words(databases)))
    assert not differ, "\n".join(map(str, differ))


# Every word of the engines' keyword lists and of the parser's as a table alias, with AS and without, in FROM and in a
# join, and as the qualifier that names it: validate refuses the words each engine reads as keywords there (src/engine/gsp/alias_words.def), and the
# parser takes the words an engine reads as the alias where the table ends after the word (the same rows).
TABLE_ALIAS_FORMS = ["SELECT id FROM orders {}", "SELECT id FROM orders AS {}",
                     "SELECT o.id FROM orders o JOIN customers {} ON o.id = 1", "SELECT {0}.id FROM orders AS {0}",
                     "SELECT {0}.id FROM orders {0} WHERE {0}.id > 0"]


TABLE_ALIAS_WAITS = {
    "duck": ("issue 93: the parser refuses a bare UNPIVOT after a table; the text the SQL engine's passes print for "
             "validation quotes it as the alias, and a text the parser refuses as written is judged as printed",
             {"SELECT id FROM orders unpivot", "SELECT o.id FROM orders o JOIN customers unpivot ON o.id = 1"}),
}


@pytest.mark.parametrize("engine", ["pg", "maria", "lite", "duck"])
def test_reserved_table_aliases_agree_with_engine(databases, engine):
    words = sorted(alias_words(databases))
    differ = alias_disagreements(databases, engine, TABLE_ALIAS_FORMS, words)
    why, waiting = TABLE_ALIAS_WAITS.get(engine, ("", set()))
    assert {d[0] for d in differ} == waiting, (why, "\n".join(map(str, differ)))


# Each call of names.def's precision rows with precisions written as numbers, signs, expressions and columns.
PRECISION_ROWS = {"pg": "Postgres", "maria": "MySql"}
PRECISION_WAITS = {
    "maria": ("issue 88: MariaDB's NOW, SYSDATE and CURTIME take a precision, the vocabulary none; and MariaDB wraps "
              "a precision of 2147483648 to one it keeps (validate refuses it, as it does 7)",
              {f"SELECT {name}({p}) FROM orders" for name in ("now", "sysdate", "curtime") for p in ("0", "3", "06")}
              | {f"SELECT {name}(2147483648) FROM orders"
                 for name in ("current_timestamp", "current_time", "localtimestamp", "localtime", "now", "sysdate",
                              "curtime", "utc_timestamp", "utc_time")}),
}
PRECISIONS = ["0", "3", "06", "7", "2147483647", "2147483648", "99999999999", "-1", "1+1", "id", "1.5", "'3'", "NULL"]


def precision_calls(engine):
    text = (SOURCES / "validate" / "names.def").read_text()
    row = re.search(rf'^QL_PRECISION_CALLS\({PRECISION_ROWS[engine]}, \d+,\s*((?:"[^"]*"\s*)+)\)', text, re.M)
    return "".join(re.findall(r'"([^"]*)"', row.group(1))).split(",")


@pytest.mark.parametrize("engine", list(PRECISION_ROWS))
def test_precision_arguments_agree_with_engine(databases, engine):
    differ = []
    for name in precision_calls(engine):
        for p in PRECISIONS:
            sql = f"SELECT {name}({p}) FROM orders"
            theirs = statement_verdict(databases, engine, sql)
            ours, errors = validate_class(sql, ENGINES[engine][0])
            if (ours == "ok") != (theirs[0] == "ok"):
                differ.append((sql, errors[:1], theirs[1][:100]))
    why, waiting = PRECISION_WAITS.get(engine, ("", set()))
    assert {d[0] for d in differ} == waiting, (why, [(d[0], d[2]) for d in differ])


# The collations validate takes in each dialect (src/engine/validate/names.def) are those the engine lists.
COLLATION_CATALOGUES = {
    "duck": ("SELECT collname FROM pragma_collations()", {"c", "posix"}),
    "maria": ("SELECT COLLATION_NAME FROM information_schema.COLLATIONS WHERE CHARACTER_SET_NAME = 'utf8mb4'", set()),
    "lite": ("SELECT name FROM pragma_collation_list", set()),
}
COLLATION_ROW_DIALECTS = {"duck": "DuckDb", "maria": "MySql", "lite": "Sqlite"}


@pytest.mark.parametrize("engine", list(COLLATION_CATALOGUES))
def test_collation_rows_agree_with_catalogue(databases, engine):
    text = (SOURCES / "validate" / "names.def").read_text()
    row = re.search(rf'^QL_COLLATIONS\({COLLATION_ROW_DIALECTS[engine]},\s*((?:"[^"]*"\s*)+)\)', text, re.M)
    ours = set("".join(re.findall(r'"([^"]*)"', row.group(1))).split(","))
    query, extra = COLLATION_CATALOGUES[engine]
    theirs = {name.lower() for (name,) in databases[engine].run(query)} | extra
    assert ours == theirs, (sorted(ours - theirs), sorted(theirs - ours))


# DuckDB's MAX(x, n) and MIN(x, n) read n at the first row: a constant out of its range fails on any table with rows,
# one the engine computes per row only where a row gives it.
LIST_COUNTS = ["0", "-1", "1", "3", "999999", "1000000", "9223372036854775807", "NULL", "id", "id + 2"]


def test_list_counts_of_max_and_min_agree_with_engine(duckdb_engine):
    duckdb_engine.script("CREATE TABLE orders (id INTEGER, amount DECIMAL(10,2)); INSERT INTO orders VALUES (1, 2.5)")
    schema = q.Schema.from_json(json.dumps({"dialect": "duckdb", "tables": {"orders": {"columns": [
        {"name": "id", "type": "INTEGER"}, {"name": "amount", "type": "DECIMAL(10,2)"}]}}}))
    differ = []
    for call in ("max", "min"):
        for n in LIST_COUNTS:
            sql = f"SELECT {call}(amount, {n}) FROM orders"
            try:
                duckdb_engine.run(sql)
                theirs = True
            except EngineError:
                theirs = False
            if q.validate(sql, schema)["valid"] != theirs:
                differ.append((sql, theirs))
    assert not differ, differ


# --------------------------------------------------------------------------- calls written without parentheses
#
# Every word the parser reads as a call without parentheses in some dialect, and every word of alias_words.def's
# bare-call rows, beside an integer column of its name and where no column has it, in arithmetic, a comparison and
# alone: each engine reads it as its call (PostgreSQL's USER, of type name), as the column (DuckDB's CURRENT_TIME)
# or as no call at all, and validate must accept or refuse as the engine does (rows measured by
# tests/python/engines/keyword_rows.py).
CALL_FORMS = ["SELECT {0} + 1 FROM calls_ev", "SELECT id FROM calls_ev WHERE {0} = 7", "SELECT {0} FROM calls_ev",
              "SELECT id FROM calls_ev ORDER BY {0} + 1", "SELECT {0} + 1 FROM calls_plain",
              "SELECT id FROM calls_plain WHERE {0} = 7", "SELECT id FROM calls_plain GROUP BY id HAVING max({0}) = 7",
              "SELECT {0} FROM calls_plain", "INSERT INTO calls_ev (id, {0}) VALUES (1, 2)",
              "UPDATE calls_ev SET {0} = 2 WHERE id = 1"]
CALL_WAITS = {
    "duck": ("issue 93: DuckDB reads an integer constant compared with a time as a time, which the binder refuses",
             {f.format(w) for f in ("SELECT id FROM calls_plain WHERE {0} = 7",
                                    "SELECT id FROM calls_plain GROUP BY id HAVING max({0}) = 7")
              for w in ("current_time", "localtime")}),
}


def call_words():
    from engines.keyword_rows import def_rows, niladic_words
    rows = [def_rows(m) for m in ("QL_BARE_CALLS", "QL_COLUMN_FIRST_CALLS")]
    return sorted((niladic_words() - {"prior", "interval"}) | {"user", "system_user"}
                  | {w for r in rows for words in r.values() for w in words})


def calls_ddl(quote):
    return ("CREATE TABLE calls_ev (id INTEGER, " + ", ".join(f"{quote}{w}{quote} INTEGER" for w in call_words())
            + "); CREATE TABLE calls_plain (id INTEGER)")


@pytest.fixture(scope="module")
def called(databases):
    for name, engine in databases.items():
        engine.script(calls_ddl(QUOTE[name]))
    return databases


@pytest.mark.parametrize("engine", list(ENGINES))
def test_bare_calls_agree_with_engine(called, engine):
    schema = q.Schema.from_ddl(calls_ddl(QUOTE[engine]), ENGINES[engine][0])
    differ = []
    for form in CALL_FORMS:
        for word in call_words():
            sql = form.format(word)
            theirs = statement_verdict(called, engine, sql)
            ours = q.validate(sql, schema)
            if ours["valid"] != (theirs[0] == "ok"):
                differ.append((sql, ours["errors"][:1], theirs[1][:100]))
    why, waiting = CALL_WAITS.get(engine, ("", set()))
    assert {d[0] for d in differ} == waiting, (why, "\n".join(map(str, differ)))



# A date, a time of day and a timestamp where a number or a condition stands: MariaDB computes each as its digits
# (10:30:00 is 103000) and reads || as OR, so it takes every form; PostgreSQL refuses them, and DuckDB and SQLite
# each take some. validate must give each engine's verdict.
MOMENT_DDL = "CREATE TABLE moments (id INTEGER, d DATE, t TIME, ts TIMESTAMP)"
MOMENT_FORMS = ["SELECT t + 1 FROM moments", "SELECT id FROM moments WHERE t = 7", "SELECT max(t) * 2 FROM moments",
                "SELECT CAST(d AS INTEGER) + 1 FROM moments", "SELECT CAST(t AS INTEGER) FROM moments",
                "SELECT d || 'x' FROM moments", "SELECT t || ts FROM moments", "SELECT id FROM moments WHERE t",
                "SELECT id FROM moments WHERE NOT d", "SELECT CASE WHEN ts THEN 1 END FROM moments",
                "SELECT id FROM moments WHERE t > 0 AND d", "SELECT id FROM moments ORDER BY t + 0"]
MOMENT_WAITS = {
    "pg": ("issue 93: PostgreSQL casts a time to an interval where one is wanted, and has no || of a time and a "
           "timestamp", {"SELECT max(t) * 2 FROM moments", "SELECT t || ts FROM moments"}),
    "duck": ("issue 93: DuckDB plans a time compared with an integer, a date or time cast to an integer and a date or "
             "time as a condition, and fails them on the value only",
             {"SELECT id FROM moments WHERE t = 7", "SELECT CAST(d AS INTEGER) + 1 FROM moments",
              "SELECT CAST(t AS INTEGER) FROM moments", "SELECT id FROM moments WHERE t",
              "SELECT id FROM moments WHERE NOT d", "SELECT CASE WHEN ts THEN 1 END FROM moments"}),
}


@pytest.fixture(scope="module")
def moments(databases):
    for engine in databases.values():
        engine.script(MOMENT_DDL)
    return databases


@pytest.mark.parametrize("engine", list(ENGINES))
def test_moments_as_numbers_agree_with_engine(moments, engine):
    schema = q.Schema.from_ddl(MOMENT_DDL, ENGINES[engine][0])
    differ = []
    for sql in MOMENT_FORMS:
        theirs = statement_verdict(moments, engine, sql)
        ours = q.validate(sql, schema)
        if ours["valid"] != (theirs[0] == "ok"):
            differ.append((sql, ours["errors"][:1], theirs[1][:100]))
    why, waiting = MOMENT_WAITS.get(engine, ("", set()))
    assert {d[0] for d in differ} == waiting, (why, "\n".join(map(str, differ)))

# Each word an engine reads as a call without parentheses, written with empty ones: validate takes it where the
# engine does (PostgreSQL's CURRENT_SCHEMA(), DuckDB's CURRENT_DATE()) and refuses it where the engine does
# (PostgreSQL's CURRENT_DATE(), SQLite's CURRENT_TIME()).
ENGINE_ROWS = {"pg": "Postgres", "maria": "MySql", "lite": "Sqlite", "duck": "DuckDb"}


@pytest.mark.parametrize("engine", list(ENGINES))
def test_bare_calls_with_parentheses_agree_with_engine(called, engine):
    from engines.keyword_rows import def_rows
    row = ENGINE_ROWS[engine]
    words = sorted({w for m in ("QL_BARE_CALLS", "QL_COLUMN_FIRST_CALLS") for w in def_rows(m).get(row, ())})
    schema = q.Schema.from_ddl(calls_ddl(QUOTE[engine]), ENGINES[engine][0])
    differ = []
    for form in ("SELECT {0}() FROM calls_plain", "SELECT id FROM calls_ev WHERE {0}() IS NOT NULL"):
        for word in words:
            sql = form.format(word)
            theirs = statement_verdict(called, engine, sql)
            ours = q.validate(sql, schema)
            if ours["valid"] != (theirs[0] == "ok"):
                differ.append((sql, ours["errors"][:1], theirs[1][:100]))
    assert not differ, "\n".join(map(str, differ))

# Every analysis reads a bare call word as the engine does: the column where a FROM item of its own query has one
# (DuckDB), else the call; a call always where the engine reads it so (PostgreSQL's USER). A table holds 42 in a
# column of each word's name; the engine's value says which it read, column_lineage must trace the column exactly
# then, and check_policy must refuse the query exactly then when that column is blocked.
READ_FORMS = ["SELECT {0} AS v FROM calls_seen", "SELECT s.id, {0} AS v FROM calls_seen s JOIN calls_one o ON s.id = o.id",
              "SELECT (SELECT {0} FROM calls_one) AS v FROM calls_seen", "SELECT x.v FROM (SELECT {0} AS v FROM calls_seen) x",
              "SELECT id AS v FROM calls_seen WHERE {0} = 42"]


# Cases that wait on another open issue, by engine: (reason, the texts that still read otherwise).
LINEAGE_WAITS = {}


def reads_ddl(quote):
    words = call_words()
    return ("CREATE TABLE calls_seen (id INTEGER, " + ", ".join(f"{quote}{w}{quote} INTEGER" for w in words)
            + "); CREATE TABLE calls_one (id INTEGER)")


@pytest.mark.parametrize("engine", list(ENGINES))
def test_bare_calls_read_alike_by_every_analysis(databases, engine):
    quote = QUOTE[engine]
    ddl = reads_ddl(quote)
    db = databases[engine]
    db.script("DROP TABLE IF EXISTS calls_seen; DROP TABLE IF EXISTS calls_one")
    db.script(ddl)
    db.script("INSERT INTO calls_seen VALUES (1, " + ", ".join("42" for _ in call_words()) + "); "
              "INSERT INTO calls_one VALUES (1)")
    schema = q.Schema.from_ddl(ddl, ENGINES[engine][0])
    differ = []
    for form in READ_FORMS:
        for word in call_words():
            sql = form.format(word)
            try:
                rows = db.run(sql)
            except EngineError:
                continue
            # The WHERE form reads the column where it keeps the row, the others where the value is the column's.
            column = len(rows) == 1 if "WHERE" in form else bool(rows) and str(rows[0][-1]) == "42"
            lineage = q.column_lineage(sql, dialect=ENGINES[engine][0], schema=schema)
            traced = any(word in src.lower() for src in lineage["column_dict"].get("v", []))
            if "WHERE" not in form and traced != column:
                differ.append(("lineage", sql, column, lineage["column_dict"].get("v")))
            policy = json.dumps({"data_protection": {"blocked_columns": [{"table": "calls_seen", "columns": [word]}]}})
            if q.check_policy(sql, schema, policy)["allowed"] == column:
                differ.append(("policy", sql, column))
    why, waiting = LINEAGE_WAITS.get(engine, ("", set()))
    assert {d[1] for d in differ if d[0] == "lineage"} == waiting, (why, "\n".join(map(str, differ)))
    assert not [d for d in differ if d[0] == "policy"], "\n".join(map(str, differ))
