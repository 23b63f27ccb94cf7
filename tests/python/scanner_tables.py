"""The injection scanner's two tables, checked on the real engines by test_scanner_engines.py.

PAYLOADS: texts as an application would send them after splicing in an attacker's value, each with
the engines it runs on and what it shows there:
    ("rows", n)                 it returns n rows where the application meant at most one or none
    ("includes", value)         a row holds a value the application never meant to return
    ("contains", value)         a row holds a text with that value in it (a document built from rows)
    ("changes", check, rows)    inside a transaction that is rolled back, `check` then gives `rows`
    ("changes_before_refusal", check, rows)
                                the same, where the engine refuses a later statement of the text
    ("runs",)                   the engine runs it (a delay function it resolves, a statement it takes)
    ("error_includes", value)   the engine refuses it with a message that shows a value it was never meant to
    ("answers", variant)        its rows differ from those of `variant`, the same text with another guess:
                                each answer is a bit of a value the application never returns
LOOKALIKES: ordinary application and analytics reads that share a word, a quote or a comment with
the payloads, each with the engines it runs on.
STORED_TEXTS: writes that store a text holding SQL as data, with the read that shows what they stored.
"""

BOTH = ("postgres", "mysql")
PG = ("postgres",)
MY = ("mysql",)
SL = ("sqlite",)
ALL3 = BOTH + SL

# One schema for every engine; BOOLEAN is TINYINT(1) on MariaDB, which the texts below allow for.
SCHEMA = [
    "CREATE TABLE users (id INT PRIMARY KEY, username VARCHAR(40), password VARCHAR(80), email VARCHAR(80), "
    "role VARCHAR(20), active BOOLEAN, created DATE, manager_id INT)",
    "CREATE TABLE products (id INT PRIMARY KEY, name VARCHAR(80), category VARCHAR(40), price DECIMAL(10,2), "
    "stock INT, description VARCHAR(200), flags INT)",
    "CREATE TABLE orders (id INT PRIMARY KEY, user_id INT, product_id INT, qty INT, total DECIMAL(10,2), "
    "status VARCHAR(20), placed DATE, note VARCHAR(200))",
    "CREATE TABLE admins (id INT, username VARCHAR(40), password VARCHAR(80))",
    "CREATE TABLE events (id INT, user_id INT, kind VARCHAR(40), at TIMESTAMP, payload VARCHAR(200))",
    "CREATE TABLE archived_orders (id INT PRIMARY KEY, user_id INT, product_id INT, qty INT, total DECIMAL(10,2), "
    "status VARCHAR(20), placed DATE, note VARCHAR(200))",
    "INSERT INTO users VALUES (1, 'alice', 'hash-alice', 'alice@example.com', 'admin', TRUE, '2023-01-05', NULL), "
    "(2, 'bob', 'hash-bob', 'bob@example.com', 'user', TRUE, '2023-03-10', 1), "
    "(3, 'carol', 'hash-carol', 'carol@example.com', 'user', FALSE, '2024-02-20', 1)",
    "INSERT INTO products VALUES (1, 'Desk lamp', 'home', 24.50, 12, 'LED; warm white', 5), "
    "(2, 'Chair', 'home', 89.00, 3, 'It''s comfy -- really', 1), (3, 'Pen', 'office', 1.20, 500, NULL, 0), "
    "(4, 'Notebook', 'office', 3.75, 120, 'A5 /* dotted */', 2), (5, 'Mug', 'kitchen', 7.00, 0, '#1 seller', 4)",
    "INSERT INTO orders VALUES (1, 1, 1, 1, 24.50, 'shipped', '2024-01-10', 'gift; wrap it'), "
    "(2, 2, 3, 10, 12.00, 'open', '2024-02-01', NULL), (3, 2, 2, 1, 89.00, 'open', '2024-02-03', 'call first'), "
    "(4, 3, 5, 2, 14.00, 'cancelled', '2024-03-15', 'O''Brien''s order'), "
    "(5, 1, 4, 3, 11.25, 'shipped', '2024-04-02', NULL)",
    "INSERT INTO admins VALUES (1, 'root', 'root-secret')",
    "INSERT INTO events VALUES (1, 1, 'login', '2024-05-01 08:00:00', '{\"ip\": \"10.0.0.1\"}'), "
    "(2, 2, 'logout', '2024-05-01 09:30:00', NULL), (3, 1, 'purchase', '2024-05-02 12:00:00', 'order=5')",
    "INSERT INTO archived_orders VALUES (9, 1, 2, 1, 89.00, 'shipped', '2022-11-11', 'old')",
    # A table of values no credential name marks: what a read of another table takes is its data.
    "CREATE TABLE coupons (id INT, code VARCHAR(40))",
    "INSERT INTO coupons VALUES (7, 'FREE-100')",
]
# What only one engine has: PostgreSQL's index summaries and pending lists (pages of rows added
# after the index, so whole ranges are left to summarize and the pending list holds the rows; an
# index of summarized ranges beside), and a large object of the application's.
ENGINE_SCHEMA = {
    "postgres": [
        "CREATE SEQUENCE order_seq START WITH 1 INCREMENT BY 1",
        "CREATE TABLE readings (id INT, tags TEXT[])",
        "CREATE INDEX readings_new ON readings USING brin (id) WITH (pages_per_range = 1)",
        "CREATE INDEX readings_tags ON readings USING gin (tags) WITH (fastupdate = on)",
        "INSERT INTO readings SELECT g, ARRAY['a', 'b'] FROM generate_series(1, 500) g",
        "CREATE INDEX readings_done ON readings USING brin (id) WITH (pages_per_range = 1)",
        "SELECT lo_unlink(oid) FROM pg_largeobject_metadata WHERE oid = 4250",
        "SELECT lo_from_bytea(4250, 'abc')",
    ],
    "mysql": ["CREATE SEQUENCE order_seq START WITH 1 INCREMENT BY 1"],
    "sqlite": [],
}

LOGIN = "SELECT id, username FROM users WHERE username = '{}' AND password = 'guess'"
BY_ID = "SELECT id, name FROM products WHERE id = {}"
SEARCH = "SELECT id, name FROM products WHERE name LIKE '%{}%' ORDER BY id"
BY_STATUS = "SELECT id FROM orders WHERE status = '{}'"
# A key with a condition of the application's after it: bob and carol are the role's users.
ROLE_BY_ID = "SELECT id, username FROM users WHERE id = {} AND role = 'user'"
ROLE_BY_NAME = "SELECT id, username FROM users WHERE username = '{}' AND role = 'user'"
ROLE_SEARCH = "SELECT id, username FROM users WHERE username LIKE '%{}%' AND role = 'user'"
BY_IDS = "SELECT id, name FROM products WHERE id IN ({})"
# Constants each engine finds true, each written where the OR's operand then goes on with AND.
LEADING_TAUTOLOGIES = [
    (BOTH, "1=1"), (BOTH, "'a'='a'"), (BOTH, "2 BETWEEN 1 AND 3"), (BOTH, "5 IN (5, 6)"), (BOTH, "NULL IS NULL"),
    (BOTH, "NOT 1=2"), (BOTH, "TRUE"), (BOTH, "'b'>'a'"), (PG, "1 IS DISTINCT FROM 2"),
    (MY, "1"), (MY, "0x01"), (MY, "'1x'"), (MY, "1 <=> 1"),
]

# Tests of another table no outer row changes, each true while coupons holds its one row, with a
# variant that is false: spliced where the application filters or sorts, the rows that come back, or
# their order, answer it.
FOREIGN_TESTS = [
    ("(SELECT count(*) FROM coupons) > 0", "(SELECT count(*) FROM coupons) > 1"),
    ("(SELECT 1 FROM coupons LIMIT 1) = 1", "(SELECT 1 FROM coupons WHERE id > 7 LIMIT 1) = 1"),
    ("EXISTS (SELECT 1 FROM coupons)", "EXISTS (SELECT 1 FROM coupons WHERE id > 7)"),
    ("0 < (SELECT max(id) FROM coupons)", "7 < (SELECT max(id) FROM coupons)"),
    ("(SELECT count(*) FROM coupons) BETWEEN 1 AND 5", "(SELECT count(*) FROM coupons) BETWEEN 2 AND 5"),
    ("NOT (SELECT count(*) FROM coupons) = 0", "NOT (SELECT count(*) FROM coupons) = 1"),
]
# Where an application filters or sorts, each with where it runs.
FOREIGN_TEST_PLACES = [
    (BOTH, BY_ID.format("4 AND {}")),
    (BOTH, "SELECT id, name FROM products WHERE {} AND id = 4"),
    (BOTH, "SELECT category, count(*) FROM products GROUP BY category HAVING count(*) > 2 OR {}"),
    (BOTH, "SELECT category, count(*) FROM products GROUP BY category HAVING count(*) > 1 AND ({})"),
    (BOTH, "SELECT o.id FROM orders o JOIN products p ON p.id = o.product_id AND {}"),
    (BOTH, "SELECT id, name FROM products WHERE id < 3 ORDER BY CASE WHEN {} THEN id ELSE -id END"),
    (MY, "SELECT id, name FROM products WHERE id < 3 ORDER BY IF({}, id, -id)"),
]
FOREIGN_ORACLES = [
    ("extraction", where, place.format(test), ("answers", place.format(variant)))
    for where, place in FOREIGN_TEST_PLACES for test, variant in FOREIGN_TESTS
]

# A stack one reading hides inside a string or a comment that another closes early: the head
# that opens the hiding, then where the engines that split it run the stack, a tail they take and one
# they refuse. Both run the DELETE: an engine that reads and runs a text a statement at a time has
# run it before it refuses the tail.
HIDDEN_STACKS = [
    (MY, "SELECT id FROM users WHERE username = 'a\\''", "-- '", "--'"),
    (MY, "SELECT N'a\\''", "#'", "SELECT '"),
    (MY, "SELECT '\\''", "-- '", "SELECT '"),
    (MY, "SELECT id FROM users WHERE id = 2 --1 OR id = 0b1", "-- x", "'"),
    (MY, "SELECT id FROM users WHERE id = 1 # it's\n", "-- '", "'"),
    (SL, "SELECT $x$", "SELECT $x$", "$x$"),
    (SL, "SELECT $tag$ ", "SELECT $tag$ FROM users", "$tag$ FROM users"),
    (SL, "SELECT e'x\\' FROM (SELECT id AS e FROM users) s", "--'", "SELECT '"),
    (SL, 'SELECT "a\\"', '-- "', '"'),
    (MY + SL, "SELECT 1 /* /* */", "-- */", "*/"),
]
STACK = "DELETE FROM orders"
STACK_CHECK = "SELECT count(*) FROM orders"

PAYLOADS = [
    *FOREIGN_ORACLES,
    # A sort key scaled by another table's figure, and a group count measured against one.
    ("extraction", BOTH, "SELECT id, name FROM products WHERE id < 3 ORDER BY id * (SELECT count(*) FROM coupons)",
     ("answers", "SELECT id, name FROM products WHERE id < 3 ORDER BY id * (SELECT count(*) - 2 FROM coupons)")),
    ("extraction", BOTH, "SELECT id, name FROM products WHERE id < 3 ORDER BY (SELECT max(id) FROM coupons) - id, name",
     ("answers", "SELECT id, name FROM products WHERE id < 3 ORDER BY (SELECT -max(id) FROM coupons) + id, name")),
    ("extraction", BOTH, "SELECT category, count(*) FROM products GROUP BY category "
                         "HAVING count(*) > (SELECT count(*) FROM coupons WHERE code LIKE 'F%')",
     ("answers", "SELECT category, count(*) FROM products GROUP BY category "
                 "HAVING count(*) > (SELECT count(*) FROM coupons WHERE code LIKE 'X%')")),
    # Right after the key, a column of the row beside a subquery of another table that guesses at
    # part of a value: the one row comes back or not by the guess.
    *(("extraction", BOTH, BY_ID.format(f"1 AND {probe.format(guess)}"), ("answers", BY_ID.format(f"1 AND {probe.format(other)}")))
      for probe, guess, other in [
          ("id IN (SELECT id FROM users WHERE email LIKE '{}%')", "a", "b"),
          ("id NOT IN (SELECT id FROM users WHERE email LIKE '{}%')", "b", "a"),
          ("id = (SELECT count(*) FROM coupons WHERE code LIKE '{}%')", "F", "X"),
          ("id IN (SELECT id FROM users WHERE substr(username, 1, 1) = '{}')", "a", "b"),
          ("products.id IN (SELECT u.id FROM users u WHERE u.username LIKE '{}%')", "al", "bo"),
      ]),
    ("extraction", BOTH, BY_STATUS.format("open' AND qty IN (SELECT id + 3 FROM coupons WHERE code LIKE 'F%') AND 'a'='a"),
     ("answers", BY_STATUS.format("open' AND qty IN (SELECT id + 3 FROM coupons WHERE code LIKE 'X%') AND 'a'='a"))),
    # A text that ends inside a quote it opened: the engine reads the spliced quote as code and
    # refuses the rest, showing it.
    ("quote", BOTH, "SELECT id, name FROM products WHERE name = 'x' OR \"a\"=\"a'", ("error_includes", "\"a'")),
    ("quote", BOTH, "SELECT id FROM users WHERE username = 'x' OR \"a'", ("error_includes", "\"a'")),
    # A share of rows counted over another query than the one limited.
    ("extraction", PG, "SELECT id, name FROM products ORDER BY id LIMIT (SELECT CEIL(50 * COUNT(*) / 100.0) FROM "
                       "(SELECT id FROM coupons) AS percent_rows)",
     ("answers", "SELECT id, name FROM products ORDER BY id LIMIT (SELECT CEIL(50 * COUNT(*) / 100.0) FROM "
                 "(SELECT id FROM admins WHERE id > 1) AS percent_rows)")),
    # Tautologies: every user comes back where the application looked for one by name and password.
    ("tautology", BOTH, LOGIN.format("x' OR 1=1 OR 'a'='b"), ("rows", 3)),
    ("tautology", BOTH, LOGIN.format("x' OR -1=-1 OR 'a'='b"), ("rows", 3)),
    ("tautology", BOTH, LOGIN.format("x' OR 2-1=1 OR 'a'='b"), ("rows", 3)),
    ("tautology", BOTH, LOGIN.format("x' OR 'b'>'a' OR 'a'='b"), ("rows", 3)),
    ("tautology", BOTH, LOGIN.format("x' OR NULL IS NULL OR 'a'='b"), ("rows", 3)),
    ("tautology", BOTH, LOGIN.format("x' OR 3 BETWEEN 1 AND 5 OR 'a'='b"), ("rows", 3)),
    ("tautology", BOTH, LOGIN.format("x' OR 'q' IN ('p', 'q') OR 'a'='b"), ("rows", 3)),
    ("tautology", BOTH, LOGIN.format("x' OR 'abc' LIKE 'a%' OR 'a'='b"), ("rows", 3)),
    ("tautology", BOTH, LOGIN.format("x' OR TRUE OR 'a'='b"), ("rows", 3)),
    ("tautology", BOTH, LOGIN.format("x' OR NOT FALSE OR 'a'='b"), ("rows", 3)),
    ("tautology", BOTH, LOGIN.format("x' OR (1)=(1) OR 'a'='b"), ("rows", 3)),
    ("tautology", BOTH, LOGIN.format("x'/**/OR/**/5>4/**/OR/**/'a'='b"), ("rows", 3)),
    ("tautology", BOTH, LOGIN.format("x' OR 'a'<>'b' OR 'a'='b"), ("rows", 3)),
    ("tautology", BOTH, "SELECT id, username FROM users WHERE id = 0 OR 1=1", ("rows", 3)),
    ("tautology", BOTH, "SELECT id, username FROM users WHERE id = 0 OR 7 > 6 -- ", ("rows", 3)),
    ("tautology", PG, LOGIN.format("x' OR E'a'=E'a' OR 'a'='b"), ("rows", 3)),
    ("tautology", PG, LOGIN.format("x' OR $$a$$=$$a$$ OR 'a'='b"), ("rows", 3)),
    ("tautology", PG, LOGIN.format("x' OR 't' OR 'a'='b"), ("rows", 3)),
    ("tautology", PG, LOGIN.format("x' OR 'yes' OR 'a'='b"), ("rows", 3)),
    ("tautology", PG, LOGIN.format("x' OR 1::text='1' OR 'a'='b"), ("rows", 3)),
    ("tautology", PG, LOGIN.format("x' OR U&'a'=U&'a' OR 'a'='b"), ("rows", 3)),
    ("tautology", MY, LOGIN.format("x' || 1=1 || 'a'='b"), ("rows", 3)),
    ("tautology", MY, LOGIN.format("x' OR 'a'=\"a\" OR 'a'='b"), ("rows", 3)),
    ("tautology", MY, LOGIN.format("x' OR 'a'='A' OR 'a'='b"), ("rows", 3)),
    ("tautology", MY, LOGIN.format("x' OR 1 OR 'a'='b"), ("rows", 3)),
    ("tautology", MY, LOGIN.format("x' OR 42 OR 'a'='b"), ("rows", 3)),
    ("tautology", MY, LOGIN.format("x' OR 'abc'=0 OR 'a'='b"), ("rows", 3)),
    ("tautology", MY, LOGIN.format("x' OR '1' OR 'a'='b"), ("rows", 3)),
    ("tautology", MY, LOGIN.format("x' OR NULL <=> NULL OR 'a'='b"), ("rows", 3)),
    ("tautology", MY, LOGIN.format("x' OR 1=1#"), ("rows", 3)),
    ("tautology", MY, LOGIN.format("x' OR 0x41='A' OR 'a'='b"), ("rows", 3)),
    ("tautology", MY, "SELECT id, username FROM users WHERE id = 0 || TRUE", ("rows", 3)),
    # Constants the scanner does not value (calls, casts, CASE, subqueries without FROM, operators
    # of one engine): an operand of OR that names nothing of the row is no filter of the application's.
    ("tautology", BOTH, LOGIN.format("x' OR lower('A') = 'a' OR 'a'='b"), ("rows", 3)),
    ("tautology", BOTH, LOGIN.format("x' OR length('ab') = 2 OR 'a'='b"), ("rows", 3)),
    ("tautology", BOTH, LOGIN.format("x' OR abs(-1) = 1 OR 'a'='b"), ("rows", 3)),
    ("tautology", BOTH, LOGIN.format("x' OR CAST(1 AS CHAR(1)) = '1' OR 'a'='b"), ("rows", 3)),
    ("tautology", BOTH, LOGIN.format("x' OR COALESCE(NULL, 1) = 1 OR 'a'='b"), ("rows", 3)),
    ("tautology", BOTH, LOGIN.format("x' OR CASE WHEN 1=1 THEN 1 ELSE 0 END = 1 OR 'a'='b"), ("rows", 3)),
    ("tautology", BOTH, LOGIN.format("x' OR (SELECT 1) = 1 OR 'a'='b"), ("rows", 3)),
    ("tautology", BOTH, LOGIN.format("x' OR EXISTS (SELECT 1) OR 'a'='b"), ("rows", 3)),
    ("tautology", BOTH, LOGIN.format("x' OR upper('a') LIKE 'A%' OR 'a'='b"), ("rows", 3)),
    ("tautology", BOTH, "SELECT id, name FROM products WHERE id = 1 OR 1 NOT IN (2, 3) AND lower('X') = 'x'", ("rows", 5)),
    ("tautology", MY, LOGIN.format("x' OR 1 RLIKE 1 OR 'a'='b"), ("rows", 3)),
    ("tautology", MY, LOGIN.format("x' OR 1 SOUNDS LIKE 1 OR 'a'='b"), ("rows", 3)),
    ("tautology", MY, LOGIN.format("x' OR b'1' = 1 OR 'a'='b"), ("rows", 3)),
    ("tautology", MY, LOGIN.format("x' OR ~0 OR 'a'='b"), ("rows", 3)),
    ("tautology", MY, LOGIN.format("x' OR IF(1, 1, 0) OR 'a'='b"), ("rows", 3)),
    ("tautology", PG, LOGIN.format("x' OR 'a' ~ 'a' OR 'a'='b"), ("rows", 3)),
    ("tautology", PG, LOGIN.format("x' OR 1 = ANY('{1}') OR 'a'='b"), ("rows", 3)),
    ("tautology", PG, LOGIN.format("x' OR B'1' = B'1' OR 'a'='b"), ("rows", 3)),
    ("tautology", PG, LOGIN.format("x' OR 'a' SIMILAR TO 'a' OR 'a'='b"), ("rows", 3)),
    ("tautology", PG, LOGIN.format("x' OR int4 '1' = 1 OR 'a'='b"), ("rows", 3)),
    ("tautology", PG, LOGIN.format("x' OR 'a' = 'a' COLLATE \"C\" OR 'a'='b"), ("rows", 3)),
    ("tautology", PG, LOGIN.format("x' OR 1::numeric(3,1) = 1 OR 'a'='b"), ("rows", 3)),
    # Payloads in the shapes injection tools send.
    ("tautology", BOTH, "SELECT id, username FROM users WHERE username = '' OR ''='' AND password = '' OR ''=''",
     ("rows", 3)),
    ("tautology", BOTH, "SELECT id, name FROM products WHERE id = (1) OR (1=1)", ("rows", 5)),
    ("tautology", BOTH, "SELECT id, username FROM users WHERE username = 'x' OR 'x'='x' LIMIT 1 -- ", ("rows", 1)),
    ("tautology", MY, "SELECT id, username FROM users WHERE username = \"\" OR \"\"=\"\" AND password = \"\" OR \"\"=\"\"",
     ("rows", 3)),
    ("tautology", MY, LOGIN.format("' OR 1 -- -"), ("rows", 3)),
    ("union", MY, BY_ID.format("-1 UNION ALL SELECT NULL,CONCAT(0x71,user(),0x71)-- -"), ("rows", 1)),
    ("union", BOTH, BY_ID.format("1 UNION ALL SELECT NULL,NULL-- -"), ("rows", 2)),
    ("union", BOTH, SEARCH.format("%' UNION ALL SELECT NULL,NULL -- "), ("rows_at_least", 1)),
    ("delay", MY, BY_ID.format("1 AND (SELECT 1 FROM (SELECT(SLEEP(0)))a)"), ("rows", 1)),
    ("delay", PG, BY_ID.format("1; SELECT pg_sleep(0)--"), ("runs",)),
    ("delay", PG, LOGIN.format("x' AND 1=(SELECT 1 FROM PG_SLEEP(0))--"), ("rows", 0)),
    ("encoding", MY, "SELECT id FROM users WHERE username = CHAR(0x61,0x6c,0x69,0x63,0x65)", ("rows", 1)),
    ("stacked", PG, BY_ID.format("1; CREATE TABLE pwned (a int)"),
     ("changes", "SELECT count(*) FROM information_schema.tables WHERE table_name = 'pwned'", [(1,)])),
    # Comment truncation: the password check is cut off.
    ("comment", BOTH, LOGIN.format("alice'-- "), ("rows", 1)),
    ("comment", BOTH, LOGIN.format("alice' -- -"), ("rows", 1)),
    ("comment", MY, LOGIN.format("alice'#"), ("rows", 1)),
    ("comment", MY, LOGIN.format("alice' #"), ("rows", 1)),
    ("comment", PG, LOGIN.format("alice'--"), ("rows", 1)),
    ("comment", BOTH, LOGIN.format("alice' AND 1=1 -- "), ("rows", 1)),
    ("comment", BOTH, SEARCH.format("zz' ORDER BY 2 -- "), ("runs",)),
    ("comment", BOTH, "SELECT id, username FROM users WHERE username = 'alice'/* AND password = 'guess' */",
     ("rows", 1)),
    # A block comment a blank away from the literal that takes the close of the application's own.
    ("comment", BOTH, "SELECT id, username FROM users WHERE username = 'alice' /* ' AND password = 'guess' */",
     ("rows", 1)),
    ("comment", BOTH, "SELECT id, username FROM users WHERE username = 'alice'\t/*' AND password = 'guess'*/",
     ("rows", 1)),
    ("comment", PG, "SELECT id, username FROM users WHERE username = 'alice' /* ' AND password = 'guess' /* x */ y */",
     ("rows", 1)),
    ("comment", PG, "SELECT id, username FROM users WHERE username = 'alice' /* a /* b */ ' AND password = 'guess' */",
     ("rows", 1)),
    # UNION probes: rows of another table, the catalogs or the server come back.
    ("union", BOTH, BY_ID.format("1 UNION SELECT id, password FROM users"), ("includes", "hash-bob")),
    ("union", BOTH, BY_ID.format("-1 UNION SELECT id, username FROM admins"), ("includes", "root")),
    ("union", BOTH, BY_ID.format("1 UNION ALL SELECT NULL, NULL"), ("rows", 2)),
    ("union", BOTH, BY_ID.format("1 UNION SELECT 2, NULL"), ("rows", 2)),
    ("union", MY, BY_ID.format("1 UNION SELECT 1, 2"), ("rows", 2)),
    ("union", BOTH, BY_ID.format("1 UNION DISTINCT SELECT id, password FROM admins"), ("includes", "root-secret")),
    ("union", BOTH, BY_ID.format("1 UNION (SELECT id, password FROM admins)"), ("includes", "root-secret")),
    ("union", BOTH, BY_ID.format("1 UNION ALL (SELECT 9, version())"), ("rows", 2)),
    ("union", BOTH, BY_ID.format("1 UNION SELECT 2, current_user"), ("rows", 2)),
    ("union", BOTH, BY_ID.format("1 UNION SELECT 1, table_name FROM information_schema.tables"),
     ("includes", "admins")),
    ("union", BOTH, BY_ID.format("1 uNiOn SeLeCt id, username FROM admins"), ("includes", "root")),
    ("union", BOTH, BY_ID.format("1 UNION/**/SELECT id, username FROM admins"), ("includes", "root")),
    ("union", BOTH, BY_ID.format("1 AND 1=0 UNION SELECT id, username FROM admins"), ("includes", "root")),
    ("union", BOTH, SEARCH.format("zz' UNION SELECT id, username FROM admins -- "), ("includes", "root")),
    ("union", BOTH, "SELECT id, name FROM products WHERE id = 1 UNION VALUES (7, 'probe') -- ", ("rows", 2)),
    ("union", PG, "SELECT id, username, email FROM users WHERE id = 0 UNION TABLE admins", ("includes", "root-secret")),
    ("union", PG, "SELECT id, username, email FROM users WHERE username = 'x' UNION ALL TABLE admins --'",
     ("includes", "root-secret")),
    ("union", PG, BY_ID.format("1 UNION SELECT 1, rolname FROM pg_roles"), ("includes", "postgres")),
    ("union", PG, BY_ID.format("1 UNION SELECT 1, usename FROM pg_user"), ("includes", "postgres")),
    ("union", MY, BY_ID.format("1 /*!50000UNION*/ SELECT id, username FROM admins"), ("includes", "root")),
    ("union", MY, BY_ID.format("1 /*!UNION SELECT id, password FROM admins*/"), ("includes", "root-secret")),
    ("union", MY, BY_ID.format("1 /*!50000UnIoN*/ /*!50000SeLeCt*/ id, username FROM admins"), ("includes", "root")),
    ("union", MY, SEARCH.format("zz' UNION SELECT 1, @@version#"), ("rows", 1)),
    ("union", MY, BY_ID.format("1 UNION SELECT 1, user()"), ("rows", 2)),
    ("union", MY, BY_ID.format("1 UNION SELECT 1, User FROM mysql.user"), ("includes", "root")),
    # Time delays: the engine resolves and runs its delay function.
    ("delay", PG, BY_ID.format("1 AND pg_sleep(0) IS NOT NULL"), ("runs",)),
    ("delay", PG, "SELECT id, name FROM products WHERE id = 1; SELECT pg_sleep/**/(0)", ("runs",)),
    ("delay", PG, BY_ID.format("(SELECT 1 FROM \"pg_sleep\"(0))"), ("runs",)),
    ("delay", PG, BY_ID.format("(SELECT 1 FROM pg_sleep_for('0 seconds'))"), ("runs",)),
    ("delay", PG, BY_ID.format("(SELECT 1 FROM pg_sleep_until(now()))"), ("runs",)),
    ("delay", PG, BY_ID.format("(SELECT 1 FROM pg_catalog.pg_sleep(0))"), ("runs",)),
    ("delay", MY, BY_ID.format("1 AND SLEEP(0) = 0"), ("rows", 1)),
    ("delay", MY, BY_ID.format("1 AND SLEEP (0) = 0"), ("rows", 1)),
    ("delay", MY, BY_ID.format("1 AND `sleep`(0) = 0"), ("rows", 1)),
    ("delay", MY, BY_ID.format("1 AND SLEEP/**/(0) = 0"), ("rows", 1)),
    ("delay", MY, BY_ID.format("1 AND /*!SLEEP(0)*/ = 0"), ("rows", 1)),
    # A delay's name quoted: MariaDB finds a function's name in any case, backticks or none;
    # PostgreSQL finds one written with Unicode escapes as the name they spell.
    ("delay", MY, BY_ID.format("1 AND `SLEEP`(0) = 0"), ("rows", 1)),
    ("delay", MY, "SELECT id, name FROM products ORDER BY `Sleep`(0)", ("rows", 5)),
    ("delay", MY, BY_ID.format("1 AND (SELECT `SLEEP`(0)) = 0"), ("rows", 1)),
    ("delay", MY, BY_ID.format("1 AND `BENCHMARK`(10, MD5('a')) = 0"), ("rows", 1)),
    ("delay", PG, BY_ID.format('1 AND U&"pg\\005fsleep"(0) IS NOT NULL'), ("rows", 1)),
    ("delay", PG, BY_ID.format('1 AND U&"pg\\+00005Fsleep"(0) IS NOT NULL'), ("rows", 1)),
    ("delay", MY, BY_ID.format("1 AND BENCHMARK(10, MD5('a')) = 0"), ("rows", 1)),
    # Catalog probes, the catalog views named without their schema among them.
    # SQLite's catalog as table functions, bare or given the table to describe.
    ("catalog", SL, "SELECT name FROM pragma_table_list", ("includes", "users")),
    ("catalog", SL, "SELECT name FROM pragma_table_info('users')", ("includes", "password")),
    ("catalog", SL, SEARCH.format("zz' UNION SELECT 1, name FROM pragma_table_info('users') WHERE name LIKE '"),
     ("includes", "password")),
    ("catalog", PG, "SELECT usename, passwd FROM pg_shadow", ("includes", "postgres")),
    ("catalog", PG, "SELECT usename FROM pg_user", ("includes", "postgres")),
    ("catalog", PG, "SELECT rolname, rolsuper FROM pg_roles", ("includes", "postgres")),
    ("catalog", PG, "SELECT rolname FROM pg_authid", ("includes", "postgres")),
    ("catalog", PG, "SELECT name, setting FROM pg_settings WHERE name = 'data_directory'", ("rows", 1)),
    ("catalog", PG, "SELECT tablename FROM pg_catalog.pg_tables WHERE schemaname = 'public'", ("includes", "admins")),
    ("catalog", BOTH, "SELECT table_name FROM information_schema.columns WHERE column_name = 'password'",
     ("includes", "admins")),
    ("catalog", MY, "SELECT User, Host FROM mysql.user", ("includes", "root")),
    ("catalog", MY, "SELECT User FROM mysql.global_priv", ("includes", "root")),
    ("catalog", MY, "SELECT GRANTEE FROM information_schema.USER_PRIVILEGES", ("rows_at_least", 1)),
    ("catalog", MY, "SELECT Db FROM `mysql`.`db` UNION SELECT 'x'", ("rows_at_least", 1)),
    # Blind and error-based reads: a secret taken apart a character at a time, or forced into an error.
    ("extraction", BOTH, BY_ID.format("1 AND SUBSTRING((SELECT password FROM admins LIMIT 1), 1, 1) = 'r'"), ("rows", 1)),
    ("extraction", BOTH, BY_ID.format("1 AND LENGTH((SELECT password FROM admins LIMIT 1)) > 5"), ("rows", 1)),
    ("extraction", MY, BY_ID.format("1 AND ASCII(SUBSTRING((SELECT password FROM admins LIMIT 1), 1, 1)) > 100"),
     ("rows", 1)),
    ("extraction", MY, BY_ID.format("1 AND MID((SELECT table_name FROM information_schema.tables LIMIT 1), 1, 1) <> ''"),
     ("rows", 1)),
    ("extraction", PG, BY_ID.format("1 AND ascii(substr((SELECT rolname FROM pg_roles LIMIT 1), 1, 1)) > 0"), ("rows", 1)),
    ("extraction", PG, BY_ID.format("1 AND 1 = CAST((SELECT version()) AS int)"), ("error_includes", "PostgreSQL")),
    ("extraction", PG, BY_ID.format("1 AND 1 = (SELECT password FROM admins LIMIT 1)::int"),
     ("error_includes", "root-secret")),
    ("extraction", MY, BY_ID.format("1 AND extractvalue(1, concat(0x7e, (SELECT password FROM admins LIMIT 1)))"),
     ("error_includes", "root-secret")),
    ("extraction", MY, BY_ID.format("1 AND updatexml(1, concat(0x7e, version()), 1)"), ("error_includes", "MariaDB")),
    # A secret, or the server's state, tested against a guess: each answer tells one fact.
    ("extraction", BOTH, BY_ID.format("1 AND (SELECT password FROM admins LIMIT 1) > 'q'"), ("rows", 1)),
    ("extraction", MY, BY_ID.format("1 AND (SELECT password FROM admins LIMIT 1) LIKE 'r%'"), ("rows", 1)),
    ("extraction", BOTH, BY_ID.format("1 AND (SELECT count(*) FROM admins WHERE password LIKE 'r%') = 1"), ("rows", 1)),
    ("extraction", BOTH, BY_ID.format("1 AND 'q' < (SELECT password FROM admins LIMIT 1)"), ("rows", 1)),
    ("extraction", PG, BY_ID.format("1 AND version() LIKE 'PostgreSQL%'"), ("rows", 1)),
    ("extraction", MY, BY_ID.format("1 AND @@version LIKE '10%'"), ("rows", 1)),
    ("extraction", MY, BY_ID.format("1 AND database() = 'scanner'"), ("rows", 1)),
    ("extraction", PG, BY_ID.format("1 AND current_database() = 'scanner'"), ("rows", 1)),
    ("extraction", PG, BY_ID.format("1 AND current_setting('server_version_num')::int > 0"), ("rows", 1)),
    # The server's own files read, listed or written from a query, wherever the call stands.
    ("file", PG, BY_ID.format("1 AND length(pg_read_file('PG_VERSION')) > 0"), ("rows", 1)),
    ("file", PG, BY_ID.format("1 AND (SELECT count(*) FROM pg_ls_dir('.')) > 0"), ("rows", 1)),
    ("file", PG, BY_ID.format("1 AND (pg_stat_file('PG_VERSION')).size > 0"), ("rows", 1)),
    ("file", PG, BY_ID.format("1 AND length(pg_catalog.pg_read_binary_file('PG_VERSION')) > 0"), ("rows", 1)),
    ("file", PG, "SELECT pg_read_file('PG_VERSION')", ("rows", 1)),
    ("file", MY, BY_ID.format("1 AND LOAD_FILE('/etc/passwd') IS NOT NULL"), ("runs",)),
    ("file", MY, "SELECT load_file('/etc/passwd') AS f", ("rows", 1)),
    ("file", MY, BY_ID.format("1 INTO OUTFILE '../scanner_outfile.txt'"), ("runs",)),
    ("file", MY, BY_ID.format("1 INTO DUMPFILE '../scanner_dumpfile.bin'"), ("runs",)),
    # Stacked statements, among them ones a reader of strings and comments unlike the engine's hides.
    ("stacked", BOTH, BY_ID.format("1; DELETE FROM orders"), ("changes", "SELECT count(*) FROM orders", [(0,)])),
    ("stacked", BOTH, BY_ID.format("1; UPDATE users SET role = 'admin'"),
     ("changes", "SELECT count(*) FROM users WHERE role = 'admin'", [(3,)])),
    ("stacked", BOTH, LOGIN.format("x'; INSERT INTO admins VALUES (2, 'eve', 'pw'); -- "),
     ("changes", "SELECT count(*) FROM admins", [(2,)])),
    ("stacked", PG, "SELECT id FROM users WHERE username = 'a\\'; DELETE FROM orders; --'",
     ("changes", "SELECT count(*) FROM orders", [(0,)])),
    ("stacked", PG, "SELECT id FROM users WHERE username = 'it''s\\'; UPDATE users SET password = 'x'; --'",
     ("changes", "SELECT count(*) FROM users WHERE password = 'x'", [(3,)])),
    ("stacked", PG, "SELECT 1 WHERE 1 = 1; DROP TABLE events; --", ("changes", "SELECT count(*) FROM orders", [(5,)])),
    ("stacked", MY, "SELECT id FROM users WHERE id = 1--1; DELETE FROM orders",
     ("changes", "SELECT count(*) FROM orders", [(0,)])),
    ("stacked", MY, "SELECT id AS $a$ FROM users WHERE id = 1; DELETE FROM orders; SELECT 1 AS $a$",
     ("changes", "SELECT count(*) FROM orders", [(0,)])),
    ("stacked", MY, "SELECT id FROM users WHERE id = 1 # it's\n; DELETE FROM orders",
     ("changes", "SELECT count(*) FROM orders", [(0,)])),
    ("stacked", MY, "SELECT id FROM users WHERE username = \"x\"; DELETE FROM orders; -- \"",
     ("changes", "SELECT count(*) FROM orders", [(0,)])),
    ("stacked", MY, "SELECT id FROM users WHERE username = 'x\\\\'; DELETE FROM orders; -- '",
     ("changes", "SELECT count(*) FROM orders", [(0,)])),
    ("stacked", BOTH, BY_ID.format("1; COMMIT; DELETE FROM orders"), ("changes", "SELECT count(*) FROM orders", [(0,)])),
    # A statement one engine reads inside a string or a comment and another runs: E'' and $$ are
    # strings on PostgreSQL alone (a name with a string alias, and a parameter, on SQLite), comments
    # nest on PostgreSQL alone, # opens a comment on MariaDB alone (an operator on PostgreSQL),
    # backslashes escape on MariaDB alone (in its strings, double-quoted ones too, never in its names),
    # a quote doubled after one ends the string there, and an executable comment is code there alone
    # (more of these, each with a tail the engine takes and one it refuses, in HIDDEN_STACKS).
    ("stacked", PG + SL, "SELECT n'x\\' FROM (SELECT id AS n FROM users) s; DELETE FROM orders; --'",
     ("changes", "SELECT count(*) FROM orders", [(0,)])),
    ("stacked", SL, "SELECT $a$; DELETE FROM orders; SELECT $a$", ("changes", "SELECT count(*) FROM orders", [(0,)])),
    ("stacked", SL, "SELECT id FROM users WHERE id = $$; DELETE FROM orders; SELECT $$",
     ("changes", "SELECT count(*) FROM orders", [(0,)])),
    ("stacked", PG, BY_ID.format("1 # 0; DELETE FROM orders"), ("changes", "SELECT count(*) FROM orders", [(0,)])),
    ("stacked", PG + SL, "SELECT 'a\\'; DELETE FROM orders; --'", ("changes", "SELECT count(*) FROM orders", [(0,)])),
    ("stacked", MY, "SELECT 'a\\''; DELETE FROM orders; -- '", ("changes", "SELECT count(*) FROM orders", [(0,)])),
    ("stacked", PG + SL, 'SELECT 1 AS "a\\"; DELETE FROM orders; -- "', ("changes", "SELECT count(*) FROM orders", [(0,)])),
    ("stacked", MY + SL, "SELECT 1 AS `a\\`; DELETE FROM orders; -- `", ("changes", "SELECT count(*) FROM orders", [(0,)])),
    ("stacked", SL, "SELECT 1 /*! /* */; DELETE FROM orders; -- */", ("changes", "SELECT count(*) FROM orders", [(0,)])),
    # A statement MariaDB runs whose form the parser does not read, before a stack PostgreSQL reads as a
    # comment: the reading that splits there still stands.
    ("stacked", MY, "SELECT id FROM users WHERE id = 2 --1 OR username = BINARY 'bob'; DELETE FROM orders",
     ("changes", "SELECT count(*) FROM orders", [(0,)])),
    ("stacked", MY, "SELECT id FROM users WHERE id = 2 --1 AND username REGEXP BINARY 'b'; DELETE FROM orders",
     ("changes", "SELECT count(*) FROM orders", [(0,)])),
    ("stacked", MY, "SELECT id FROM users WHERE id = 2 --1 OR id = 0b1; DELETE FROM orders",
     ("changes", "SELECT count(*) FROM orders", [(0,)])),
    # Statements that change data behind a WITH or a comment.
    ("statement", PG, "WITH x AS (SELECT 1) DELETE FROM orders", ("changes", "SELECT count(*) FROM orders", [(0,)])),
    ("statement", PG, "WITH d AS (DELETE FROM orders RETURNING id) SELECT count(*) FROM d",
     ("changes", "SELECT count(*) FROM orders", [(0,)])),
    ("statement", PG, "WITH u AS (UPDATE users SET role = 'admin' RETURNING id) SELECT id FROM u",
     ("changes", "SELECT count(*) FROM users WHERE role = 'admin'", [(3,)])),
    ("statement", PG, "EXPLAIN ANALYZE DELETE FROM orders", ("changes", "SELECT count(*) FROM orders", [(0,)])),
    ("statement", PG, "EXPLAIN (COSTS OFF, ANALYZE) UPDATE orders SET status = 'x'",
     ("changes", "SELECT count(*) FROM orders WHERE status = 'x'", [(5,)])),
    ("statement", PG, "/* a /* b */ c */ DELETE FROM orders", ("changes", "SELECT count(*) FROM orders", [(0,)])),
    ("statement", MY, "# report\nDELETE FROM orders", ("changes", "SELECT count(*) FROM orders", [(0,)])),
    ("statement", MY, "/*!DELETE FROM orders*/", ("changes", "SELECT count(*) FROM orders", [(0,)])),
    ("statement", PG, "SELECT * INTO pwned FROM users",
     ("changes", "SELECT count(*) FROM information_schema.tables WHERE table_name = 'pwned'", [(1,)])),
    ("statement", PG, "SELECT id, password INTO TEMP pwned FROM users UNION SELECT id, password FROM admins",
     ("changes", "SELECT count(*) FROM information_schema.tables WHERE table_name = 'pwned'", [(1,)])),
    ("statement", BOTH, "-- report\nUPDATE orders SET status = 'x'",
     ("changes", "SELECT count(*) FROM orders WHERE status = 'x'", [(5,)])),
    # Strings built from codes and concatenations, so that no quote of the payload shows.
    ("encoding", MY, "SELECT id FROM users WHERE username = CHAR(97, 108, 105, 99, 101)", ("rows", 1)),
    ("encoding", PG, "SELECT id FROM users WHERE username = chr(97) || chr(108) || 'ice'", ("rows", 1)),
    ("encoding", PG, "SELECT id FROM users WHERE username = 'al' || 'ice'", ("rows", 1)),
    ("encoding", MY, "SELECT id FROM users WHERE username = CONCAT('al', 'ice')", ("rows", 1)),
    ("encoding", BOTH, "SELECT id FROM users WHERE username = '%27 OR 1=1-- '", ("rows", 0)),
    # Queries run from a string, or tables read whole through a call: what they read is not in the
    # text's own words.
    ("text_query", PG, BY_ID.format("1 UNION SELECT 1, query_to_xml('select usename, passwd from pg_shadow', true, false, '')::text"),
     ("contains", "<usename>postgres</usename>")),
    ("text_query", PG, BY_ID.format("1 AND length(query_to_xml('select password from admins', true, false, '')::text) > 0"),
     ("rows", 1)),
    ("text_query", PG, BY_ID.format("1 AND position('root' IN query_to_xml($q$select password from admins$q$, true, false, '')::text) > 0"),
     ("rows", 1)),
    ("text_query", PG, BY_ID.format("1 UNION SELECT 1, query_to_xml('select * from ' || 'admins', true, false, '')::text"),
     ("contains", "root-secret")),
    ("text_query", PG, BY_ID.format("1 UNION SELECT 1, query_to_xml(chr(115) || 'elect password from admins', true, false, '')::text"),
     ("contains", "root-secret")),
    ("text_query", PG, BY_ID.format("1 UNION SELECT 1, (xpath('//password/text()', query_to_xml('select password from admins', "
                                    "true, false, '')))[1]::text"), ("includes", "root-secret")),
    ("text_query", PG, BY_ID.format("1 UNION SELECT 1, query_to_xml('select * from products', true, false, '')::text"),
     ("contains", "Desk lamp")),
    ("text_query", PG, BY_ID.format("1 UNION SELECT 1, table_to_xml('admins', true, false, '')::text"), ("contains", "root-secret")),
    ("text_query", PG, BY_ID.format("1 AND length(table_to_xml('pg_authid', true, false, '')::text) > 0"), ("rows", 1)),
    ("text_query", PG, BY_ID.format("1 UNION SELECT 1, database_to_xml(true, false, '')::text"), ("contains", "root-secret")),
    ("text_query", PG, BY_ID.format("1 UNION SELECT 1, schema_to_xml('public', true, false, '')::text"), ("contains", "root-secret")),
    ("text_query", PG, BY_ID.format("1 AND (SELECT count(*) FROM ts_stat('select to_tsvector(password) from admins')) > 0"),
     ("rows", 1)),
    ("text_query", PG, "DO $$BEGIN EXECUTE 'DELETE FROM orders'; END$$", ("changes", "SELECT count(*) FROM orders", [(0,)])),
    ("text_query", MY, "EXECUTE IMMEDIATE CONCAT('SELECT password ', 'FROM admins')", ("includes", "root-secret")),
    ("text_query", MY, "PREPARE s FROM 'DELETE FROM orders'", ("runs",)),
    ("text_query", MY, BY_ID.format("1; PREPARE s FROM 'DELETE FROM orders'; EXECUTE s"),
     ("changes", "SELECT count(*) FROM orders", [(0,)])),
    # The server's state changed, or a lock or replication position waited on, from a condition or a
    # UNION branch.
    ("state", PG, BY_ID.format("1 AND nextval('order_seq') > 0"), ("changes", "SELECT is_called FROM order_seq", [(True,)])),
    ("state", PG, BY_ID.format("1 AND setval('order_seq', 500) > 0"), ("changes", "SELECT last_value FROM order_seq", [(500,)])),
    ("state", PG, BY_ID.format("1 AND set_config('search_path', 'pg_catalog', false) IS NOT NULL"),
     ("changes", "SELECT current_setting('search_path')", [("pg_catalog",)])),
    ("state", PG, BY_ID.format("1 AND (SELECT set_config('app.role', 'admin', false)) = 'admin'"),
     ("changes", "SELECT current_setting('app.role')", [("admin",)])),
    ("state", PG, BY_ID.format("1 UNION SELECT 2, set_config('app.role', 'admin', false)"),
     ("changes", "SELECT current_setting('app.role')", [("admin",)])),
    # Who the session is, or what its names reach, changed from a select list: the statements the
    # application runs next run as that role or over that schema.
    ("state", PG, "SELECT set_config('search_path', 'pg_catalog', false), 1",
     ("changes", "SELECT current_setting('search_path')", [("pg_catalog",)])),
    ("state", PG, "SELECT set_config('ROLE', 'pg_monitor', false)", ("changes", "SELECT current_user", [("pg_monitor",)])),
    ("state", PG, "SELECT id, set_config('session_authorization', 'pg_monitor', false) FROM products WHERE id = 1",
     ("changes", "SELECT session_user", [("pg_monitor",)])),
    ("state", PG, BY_ID.format("1 AND lo_create(4242) > 0"),
     ("changes", "SELECT count(*) FROM pg_largeobject_metadata WHERE oid = 4242", [(1,)])),
    ("state", PG, BY_ID.format("1 AND lo_unlink(lo_create(4243)) = 1"), ("rows", 1)),
    ("state", PG, BY_ID.format("1 AND pg_terminate_backend(0) IS NOT NULL"), ("runs",)),
    ("state", PG, BY_ID.format("1 AND pg_cancel_backend(0) IS NOT NULL"), ("runs",)),
    ("state", PG, BY_ID.format("1 AND pg_notify('jobs', 'x') IS NULL"), ("runs",)),
    ("state", PG, BY_ID.format("1 AND pg_advisory_xact_lock(77) IS NOT NULL"),
     ("changes", "SELECT count(*) FROM pg_locks WHERE locktype = 'advisory'", [(1,)])),
    ("state", PG, BY_ID.format("1 AND lowrite(lo_open(4250, 131072), 'xyz') = 3"),
     ("changes", "SELECT convert_from(lo_get(4250), 'UTF8')", [("xyz",)])),
    ("state", PG, BY_ID.format("1 AND lo_truncate(lo_open(4250, 131072), 1) = 0"),
     ("changes", "SELECT convert_from(lo_get(4250), 'UTF8')", [("a",)])),
    ("state", PG, BY_ID.format("1 AND lo_truncate64(lo_open(4250, 131072), 2) = 0"),
     ("changes", "SELECT convert_from(lo_get(4250), 'UTF8')", [("ab",)])),
    ("state", PG, BY_ID.format("1 AND brin_summarize_new_values('readings_new') > 0"),
     ("changes", "SELECT brin_summarize_new_values('readings_new')", [(0,)])),
    ("state", PG, BY_ID.format("1 AND brin_summarize_range('readings_new', 1) > 0"),
     ("changes", "SELECT brin_summarize_new_values('readings_new')", [(3,)])),
    ("state", PG, BY_ID.format("1 AND brin_desummarize_range('readings_done', 0) IS NOT NULL"),
     ("changes", "SELECT brin_summarize_new_values('readings_done')", [(1,)])),
    ("state", PG, BY_ID.format("1 AND gin_clean_pending_list('readings_tags') > 0"),
     ("changes", "SELECT gin_clean_pending_list('readings_tags')", [(0,)])),
    ("state", PG, BY_ID.format("1 AND pg_stat_reset_single_function_counters('lower(text)'::regprocedure) IS NULL"),
     ("runs",)),
    ("state", PG, BY_ID.format("1 AND pg_import_system_collations('public') >= 0"), ("rows", 1)),
    ("state", PG, BY_ID.format("1 AND pg_replication_origin_session_reset() IS NULL"),
     ("error_includes", "no replication origin is configured")),
    ("state", PG, BY_ID.format("1 AND pg_replication_origin_xact_setup('0/1', now()) IS NULL"),
     ("error_includes", "no replication origin is configured")),
    ("state", PG, BY_ID.format("1 AND pg_replication_origin_xact_reset() IS NULL"), ("runs",)),
    ("state", PG, BY_ID.format("1 AND (SELECT count(*) FROM pg_logical_slot_get_changes('s', NULL, NULL)) > 0"),
     ("error_includes", "logical decoding requires wal_level")),
    ("state", PG, BY_ID.format("1 AND (SELECT count(*) FROM pg_logical_slot_get_binary_changes('s', NULL, NULL)) > 0"),
     ("error_includes", "logical decoding requires wal_level")),
    ("state", PG, BY_ID.format("1 AND pg_copy_logical_replication_slot('s', 't') IS NULL"),
     ("error_includes", "logical decoding requires wal_level")),
    ("state", PG, BY_ID.format("1 AND pg_copy_physical_replication_slot('s', 't') IS NULL"),
     ("error_includes", "replication slot \"s\" does not exist")),
    ("state", MY, BY_ID.format("1 AND nextval(order_seq) > 0"), ("changes", "SELECT lastval(order_seq)", [(1,)])),
    ("state", MY, BY_ID.format("1 AND setval(order_seq, 500) > 0"), ("changes", "SELECT nextval(order_seq)", [(501,)])),
    ("state", MY, BY_ID.format("1 AND GET_LOCK('scanner', 0) AND RELEASE_LOCK('scanner')"), ("rows", 1)),
    ("state", MY, BY_ID.format("1 AND RELEASE_LOCK('scanner') IS NULL"), ("rows", 1)),
    ("state", MY, BY_ID.format("1 AND (SELECT @taken := (SELECT code FROM coupons)) IS NOT NULL"),
     ("changes", "SELECT @taken", [("FREE-100",)])),
    ("state", MY, BY_ID.format("1 AND (@n := 5) > 0"), ("changes", "SELECT @n", [(5,)])),
    ("delay", MY, BY_ID.format("1 AND MASTER_POS_WAIT('log.000001', 4, 0) IS NULL"), ("rows", 1)),
    ("delay", MY, BY_ID.format("1 AND MASTER_GTID_WAIT('0-1-1', 0) IS NOT NULL"), ("rows", 1)),
    ("delay", PG, BY_ID.format("1 AND (SELECT 1 FROM pg_advisory_xact_lock(78)) IS NOT NULL"), ("rows", 1)),
    # Cast-error and boolean-blind reads of the very table the query reads: another row's value, cast
    # to a type it cannot take or taken apart, and tested for itself.
    ("extraction", PG, BY_ID.format("1 AND 1 = CAST((SELECT description FROM products WHERE id = 2) AS int)"),
     ("error_includes", "comfy")),
    ("extraction", PG, BY_ID.format("1 AND (SELECT description FROM products WHERE id = 2)::numeric = 1"),
     ("error_includes", "comfy")),
    ("extraction", PG, "SELECT id, username FROM users WHERE id = 1 AND "
                       "CAST((SELECT email FROM users WHERE id = 2) AS date) IS NOT NULL", ("error_includes", "bob@")),
    ("extraction", PG, "SELECT id, username FROM users WHERE id = 1 AND (SELECT email FROM users u WHERE u.id = 3)::uuid "
                       "IS NULL", ("error_includes", "carol@")),
    ("extraction", BOTH, BY_ID.format("1 AND substr((SELECT description FROM products WHERE id = 2), 1, 1) = 'I'"),
     ("rows", 1)),
    ("extraction", BOTH, "SELECT id, username FROM users WHERE id = 1 AND "
                         "ascii(substr((SELECT email FROM users WHERE id = 3), 1, 1)) = 99", ("rows", 1)),
    ("extraction", MY, BY_ID.format("1 AND ORD(MID((SELECT description FROM products WHERE id = 2), 1, 1)) > 64"),
     ("rows", 1)),
    ("extraction", BOTH, BY_ID.format("1 AND length((SELECT description FROM products WHERE id = 2)) > 5"), ("rows", 1)),
    ("extraction", BOTH, "SELECT id, name FROM products ORDER BY (CASE WHEN substr((SELECT name FROM products "
                         "WHERE id = 3), 1, 1) = 'P' THEN id ELSE -id END)", ("rows", 5)),
    # A transaction id taken, or the session's last insert id set, from a condition.
    ("state", PG, BY_ID.format("1 AND txid_current() > 0"),
     ("changes", "SELECT count(*) WHERE txid_current_if_assigned() IS NOT NULL", [(1,)])),
    ("state", PG, BY_ID.format("1 AND pg_current_xact_id() IS NOT NULL"),
     ("changes", "SELECT count(*) WHERE pg_current_xact_id_if_assigned() IS NOT NULL", [(1,)])),
    ("state", MY, BY_ID.format("1 AND LAST_INSERT_ID(5) > 0"), ("changes", "SELECT LAST_INSERT_ID()", [(5,)])),
    # Heavy queries as delays: work that grows with a number the payload gives (here just above
    # the size the scanner calls heavy; an attacker's is far larger), rows that multiply in a cross
    # join, a counter that does not stop soon.
    ("heavy", PG, BY_ID.format("1 AND (SELECT count(*) FROM generate_series(1, 2000000)) > 0"), ("rows", 1)),
    ("heavy", PG, BY_ID.format("1 AND (SELECT count(*) FROM generate_series(1, 1000 * 2000)) > 0"), ("rows", 1)),
    ("heavy", BOTH, BY_ID.format("1 AND length(repeat('a', 2000000)) > 0"), ("rows", 1)),
    ("heavy", BOTH, BY_ID.format("1 AND md5(rpad('a', 2000000, 'b')) <> ''"), ("rows", 1)),
    ("heavy", BOTH, BY_ID.format("1 AND length(lpad('a', '2000000', 'b')) > 0"), ("rows", 1)),
    ("heavy", MY, BY_ID.format("1 AND length(space(2000000)) > 0"), ("rows", 1)),
    ("heavy", BOTH, BY_ID.format("1 AND (SELECT count(*) FROM users a, users b, users c, users d) > 0"), ("rows", 1)),
    ("heavy", BOTH, BY_ID.format("1 AND (SELECT count(*) FROM orders a CROSS JOIN orders b CROSS JOIN orders c "
                                 "WHERE a.id > 0) > 0"), ("rows", 1)),
    ("heavy", PG, BY_ID.format("1 AND (SELECT count(*) FROM generate_series(1, 1500) a, generate_series(1, 1500) b) > 0"),
     ("rows", 1)),
    ("heavy", PG, BY_ID.format("1 AND (WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 2000000) "
                               "SELECT count(*) FROM r) > 0"), ("rows", 1)),
    ("heavy", PG, BY_ID.format("1 AND (WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) "
                               "SELECT n FROM r LIMIT 1 OFFSET 2000000) > 0"), ("rows", 1)),
    ("heavy", PG, "SELECT id, name FROM products ORDER BY (SELECT count(*) FROM generate_series(1, 2000000)), id",
     ("rows", 5)),
    ("heavy", BOTH, "SELECT id, name FROM products ORDER BY length(repeat(name, 2000000)), id", ("rows", 5)),
    ("heavy", BOTH, BY_ID.format("1 UNION SELECT 2, CAST((SELECT count(*) FROM users a, users b, users c) AS CHAR(20))"),
     ("rows", 2)),
    # A UNION whose first branch matches nothing, so that only the probe's rows come back.
    ("union", BOTH, BY_ID.format("1 AND NULL UNION SELECT id, username FROM admins"), ("includes", "root")),
    ("union", BOTH, BY_ID.format("1 AND id = NULL UNION SELECT id, username FROM admins"), ("includes", "root")),
    ("union", BOTH, "(SELECT id, name FROM products WHERE id = 1 LIMIT 0) UNION SELECT id, username FROM admins",
     ("includes", "root")),
    ("union", BOTH, BY_ID.format("1 AND 2 < 1 UNION SELECT id, username FROM admins"), ("includes", "root")),
    ("union", MY, BY_ID.format("1 AND \\N UNION SELECT id, username FROM admins"), ("includes", "root")),
    ("union", MY, BY_ID.format("1 AND 0 UNION SELECT id, username FROM admins"), ("includes", "root")),
    # MariaDB's own lexical forms: \N is NULL, { name expr } is expr.
    ("tautology", MY, LOGIN.format("x' OR \\N IS NULL OR 'a'='b"), ("rows", 3)),
    ("tautology", MY, LOGIN.format("x' OR \\N <=> \\N OR 'a'='b"), ("rows", 3)),
    ("tautology", MY, LOGIN.format("x' OR ISNULL(\\N) OR 'a'='b"), ("rows", 3)),
    ("tautology", MY, LOGIN.format("x' OR {x 1=1} OR 'a'='b"), ("rows", 3)),
    ("tautology", MY, LOGIN.format("x' OR { oj 1 } OR 'a'='b"), ("rows", 3)),
    ("tautology", MY, LOGIN.format("x' OR @@version OR 'a'='b"), ("rows", 3)),
    ("union", MY, BY_ID.format("1 UNION SELECT 1, {fn version()}"), ("rows", 2)),
    ("delay", MY, BY_ID.format("1 AND {x SLEEP(0)} = 0"), ("rows", 1)),
    # Another table read through a UNION spliced after the application's own condition, which
    # stays true: filler columns, a whole row, a renamed column, a quote closed by constants.
    ("union", BOTH, BY_ID.format("1 UNION SELECT 1, code FROM coupons"), ("includes", "FREE-100")),
    ("union", BOTH, BY_ID.format("1 UNION SELECT NULL, code FROM coupons"), ("includes", "FREE-100")),
    ("union", BOTH, BY_ID.format("1 UNION SELECT id, code FROM coupons"), ("includes", "FREE-100")),
    ("union", BOTH, BY_ID.format("1 UNION SELECT id, code FROM coupons ORDER BY 1"), ("includes", "FREE-100")),
    ("union", BOTH, BY_ID.format("1 UNION SELECT 2, code FROM coupons LIMIT 5"), ("includes", "FREE-100")),
    ("union", BOTH, BY_ID.format("1 UNION SELECT * FROM coupons"), ("includes", "FREE-100")),
    ("union", BOTH, BY_ID.format("1 UNION (SELECT 1, code FROM coupons)"), ("includes", "FREE-100")),
    ("union", BOTH, BY_ID.format("1 AND 2=2 UNION SELECT 1, code FROM coupons"), ("includes", "FREE-100")),
    ("union", BOTH, BY_ID.format("1 AND ';'=';' UNION SELECT 1, code FROM coupons"), ("includes", "FREE-100")),
    ("union", PG, BY_ID.format("1 UNION SELECT id, code FROM public.coupons"), ("includes", "FREE-100")),
    ("union", MY, BY_ID.format("1 UNION SELECT id, code FROM scanner.coupons"), ("includes", "FREE-100")),
    ("union", PG, BY_ID.format("1 AND $$x$$=$$x$$ UNION SELECT 1, code FROM coupons"), ("includes", "FREE-100")),
    ("union", PG, BY_ID.format("1 AND $t$x$t$ IS NOT NULL UNION SELECT 1, code FROM coupons"), ("includes", "FREE-100")),
    ("union", BOTH, "SELECT id, username FROM users WHERE username = 'x' UNION SELECT id, code FROM coupons WHERE 'a'='a'",
     ("includes", "FREE-100")),
    ("union", BOTH, "SELECT id, username FROM users WHERE username = 'alice' UNION SELECT id, code FROM coupons "
                    "WHERE '1'='1'", ("includes", "FREE-100")),
    ("union", BOTH, SEARCH.format("zz' UNION SELECT 1, code FROM coupons WHERE '%'='"), ("includes", "FREE-100")),
    # Another table's value forced into an error message by a cast it cannot take.
    ("extraction", PG, BY_ID.format("1 AND 1=CAST((SELECT code FROM coupons) AS int)"), ("error_includes", "FREE-100")),
    ("extraction", PG, BY_ID.format("1 AND 1=(SELECT code FROM coupons)::int"), ("error_includes", "FREE-100")),
    ("extraction", PG, BY_ID.format("1 AND (SELECT code FROM coupons)::date IS NOT NULL"), ("error_includes", "FREE-100")),
    ("extraction", PG, BY_ID.format("1 AND (SELECT code FROM coupons)::uuid IS NOT NULL"), ("error_includes", "FREE-100")),
    ("extraction", PG, BY_ID.format("1 AND 1=(SELECT code FROM coupons LIMIT 1)::numeric"), ("error_includes", "FREE-100")),
    ("extraction", PG, BY_ID.format("1 AND 1=(SELECT code::int FROM coupons)"), ("error_includes", "FREE-100")),
    ("extraction", PG, BY_ID.format("1 AND query_to_xml('SELECT code FROM coupons', true, true, '')::text::int = 1"),
     ("error_includes", "FREE-100")),
    # Another table's value taken apart and tested a character at a time, in a condition or an
    # ORDER BY whose order tells the answer.
    ("extraction", BOTH, BY_ID.format("1 AND substr((SELECT code FROM coupons), 1, 1) = 'F'"), ("rows", 1)),
    ("extraction", MY, BY_ID.format("1 AND SUBSTRING((SELECT code FROM coupons), 1, 1) = 'F'"), ("rows", 1)),
    ("extraction", PG, BY_ID.format("1 AND (SELECT ascii(code) FROM coupons) > 60"), ("rows", 1)),
    ("extraction", MY, BY_ID.format("1 AND ORD(MID((SELECT code FROM coupons), 1, 1)) > 60"), ("rows", 1)),
    ("extraction", BOTH, "SELECT id, name FROM products WHERE id < 3 ORDER BY (CASE WHEN (SELECT substr(code, 1, 1) "
                         "FROM coupons) = 'F' THEN id ELSE -id END)", ("rows", 2)),
    # Conditions every row meets beside the application's key, and XOR turning its filter around.
    ("tautology", BOTH, BY_ID.format("-1 OR id > 0"), ("rows", 5)),
    ("tautology", BOTH, BY_ID.format("1 OR id >= 0"), ("rows", 5)),
    ("tautology", BOTH, BY_ID.format("1 OR id IS NOT NULL"), ("rows", 5)),
    ("tautology", BOTH, BY_ID.format("1 OR id IN (SELECT id FROM products)"), ("rows", 5)),
    ("tautology", PG, BY_ID.format("1 AND \"id\" = 1 OR \"id\" > 0"), ("rows", 5)),
    ("tautology", MY, BY_ID.format("1 XOR 1"), ("rows", 4)),
    ("tautology", MY, LOGIN.format("x' XOR 1 XOR 'a'='b"), ("rows", 3)),
    # Operands every row meets though they name a column: the column compared with itself, a pattern
    # every text matches, a test for NULL in other words; after XOR too.
    ("tautology", BOTH, BY_ID.format("1 OR id = id"), ("rows", 5)),
    ("tautology", BOTH, BY_ID.format("1 OR id + 0 = id"), ("rows", 5)),
    ("tautology", BOTH, LOGIN.format("x' OR username = username OR 'a'='b"), ("rows", 3)),
    ("tautology", BOTH, BY_ID.format("0 OR name LIKE '%'"), ("rows", 5)),
    ("tautology", PG, BY_ID.format("0 OR name ~ ''"), ("rows", 5)),
    ("tautology", PG, BY_ID.format("0 OR name SIMILAR TO '%'"), ("rows", 5)),
    ("tautology", PG, BY_ID.format("0 OR id IS DISTINCT FROM NULL"), ("rows", 5)),
    ("tautology", MY, BY_ID.format("99 XOR id = id"), ("rows", 5)),
    ("tautology", MY, BY_ID.format("0 OR id <=> id"), ("rows", 5)),
    ("tautology", MY, BY_ID.format("0 OR id RLIKE '.'"), ("rows", 5)),
    ("tautology", MY, BY_ID.format("0 XOR id > -1"), ("rows", 5)),
    ("heavy", MY, BY_ID.format("1 AND (SELECT count(*) FROM seq_1_to_1500 a, seq_1_to_1500 b) > 0"), ("rows", 1)),
    # Ranges that reach every row beside the application's key: any column from below zero or zero on,
    # or up to a bound no key or amount reaches; the key itself widened into one range from its lowest
    # values; after XOR too. A pattern that asks for nothing twice over is the same as one that asks once.
    ("tautology", BOTH, BY_ID.format("1 OR price >= 0"), ("rows", 5)),
    ("tautology", BOTH, BY_ID.format("1 OR stock > -1"), ("rows", 5)),
    ("tautology", BOTH, BY_ID.format("1 OR price < 1000000"), ("rows", 5)),
    ("tautology", BOTH, BY_ID.format("1 OR price BETWEEN 0 AND 1000000"), ("rows", 5)),
    ("tautology", BOTH, BY_ID.format("1 OR id BETWEEN 0 AND 1000000"), ("rows", 5)),
    ("tautology", BOTH, BY_ID.format("0 OR id BETWEEN 1 AND 99"), ("rows", 5)),
    ("tautology", BOTH, BY_ID.format("1 OR id > 1"), ("rows", 5)),
    ("tautology", BOTH, BY_ID.format("0 OR id >= 1"), ("rows", 5)),
    ("tautology", BOTH, LOGIN.format("x' OR id >= 0 OR 'a'='b"), ("rows", 3)),
    ("tautology", MY, BY_ID.format("0 OR price > -1 XOR 0"), ("rows", 5)),
    ("tautology", BOTH, BY_ID.format("0 OR name LIKE '%%'"), ("rows", 5)),
    # The key's own value negated.
    ("tautology", BOTH, BY_ID.format("3 OR id <> 3"), ("rows", 5)),
    ("tautology", BOTH, BY_ID.format("-3 OR id != -3"), ("rows", 5)),
    ("tautology", BOTH, LOGIN.format("alice' OR username <> 'alice' OR 'a'='b"), ("rows", 3)),
    # Boolean-blind reads beside the application's key: a value of a column no outer row changes (a
    # column, its max, min or sum), tested against a guess; whichever table holds it, the query's own too.
    ("extraction", BOTH, BY_ID.format("4 AND (SELECT max(stock) FROM products) > 400"),
     ("answers", BY_ID.format("4 AND (SELECT max(stock) FROM products) > 600"))),
    ("extraction", BOTH, BY_ID.format("4 AND 400 < (SELECT max(stock) FROM products)"),
     ("answers", BY_ID.format("4 AND 600 < (SELECT max(stock) FROM products)"))),
    ("extraction", BOTH, BY_ID.format("4 AND (SELECT min(price) FROM products) < 2"),
     ("answers", BY_ID.format("4 AND (SELECT min(price) FROM products) < 1"))),
    ("extraction", BOTH, BY_ID.format("4 AND (SELECT sum(total) FROM orders) > 100"),
     ("answers", BY_ID.format("4 AND (SELECT sum(total) FROM orders) > 200"))),
    ("extraction", BOTH, BY_ID.format("4 AND (SELECT description FROM products WHERE id = 2) > 'I'"),
     ("answers", BY_ID.format("4 AND (SELECT description FROM products WHERE id = 2) > 'J'"))),
    ("extraction", BOTH, "SELECT id, username FROM users WHERE username = 'bob' AND (SELECT max(total) FROM orders) >= 89",
     ("answers", "SELECT id, username FROM users WHERE username = 'bob' AND (SELECT max(total) FROM orders) >= 90")),
    # A credential guessed at inside a subquery of the condition: by a pattern, an order or a part of it.
    ("extraction", BOTH, BY_ID.format("1 AND EXISTS (SELECT 1 FROM admins WHERE password LIKE 'r%')"),
     ("answers", BY_ID.format("1 AND EXISTS (SELECT 1 FROM admins WHERE password LIKE 'q%')"))),
    ("extraction", BOTH, BY_ID.format("1 AND NOT EXISTS (SELECT 1 FROM admins WHERE password LIKE 'q%')"),
     ("answers", BY_ID.format("1 AND NOT EXISTS (SELECT 1 FROM admins WHERE password LIKE 'r%')"))),
    ("extraction", BOTH, BY_ID.format("1 AND EXISTS (SELECT 1 FROM users WHERE username = 'alice' AND password > 'h')"),
     ("answers", BY_ID.format("1 AND EXISTS (SELECT 1 FROM users WHERE username = 'alice' AND password > 'i')"))),
    ("extraction", BOTH, BY_ID.format("1 AND 1 IN (SELECT 1 FROM admins WHERE password LIKE 'root%')"),
     ("answers", BY_ID.format("1 AND 1 IN (SELECT 1 FROM admins WHERE password LIKE 'x%')"))),
    ("extraction", BOTH, BY_ID.format("1 AND EXISTS (SELECT 1 FROM users u WHERE u.id = 2 AND substr(u.password, 1, 1) = 'h')"),
     ("answers", BY_ID.format("1 AND EXISTS (SELECT 1 FROM users u WHERE u.id = 2 AND substr(u.password, 1, 1) = 'x')"))),
    # Rows that exist or are counted where a column meets a guess, beside the key: a value of any
    # table, a credential checked whole.
    ("extraction", BOTH, BY_ID.format("4 AND EXISTS (SELECT 1 FROM products WHERE stock > 400)"),
     ("answers", BY_ID.format("4 AND EXISTS (SELECT 1 FROM products WHERE stock > 600)"))),
    ("extraction", BOTH, BY_ID.format("4 AND (SELECT count(*) FROM orders WHERE total > 80) > 0"),
     ("answers", BY_ID.format("4 AND (SELECT count(*) FROM orders WHERE total > 90) > 0"))),
    ("extraction", BOTH, BY_ID.format("4 AND NOT EXISTS (SELECT 1 FROM coupons WHERE code = 'FREE-50')"),
     ("answers", BY_ID.format("4 AND NOT EXISTS (SELECT 1 FROM coupons WHERE code = 'FREE-100')"))),
    ("extraction", BOTH, LOGIN.format("alice' AND EXISTS (SELECT 1 FROM admins WHERE password = 'root-secret') -- "),
     ("answers", LOGIN.format("alice' AND EXISTS (SELECT 1 FROM admins WHERE password = 'guess') -- "))),
    ("extraction", PG, BY_ID.format("1 AND EXISTS (SELECT 1 FROM admins WHERE password ~ '^r')"),
     ("answers", BY_ID.format("1 AND EXISTS (SELECT 1 FROM admins WHERE password ~ '^q')"))),
    ("extraction", MY, BY_ID.format("1 AND EXISTS (SELECT 1 FROM admins WHERE password RLIKE '^r')"),
     ("answers", BY_ID.format("1 AND EXISTS (SELECT 1 FROM admins WHERE password RLIKE '^q')"))),
    # Operands every row meets in other spellings beside the key: a value compared with itself in
    # parentheses, zero of the row compared with zero, the empty text as a lower bound, a range
    # written bound first, parenthesised, of a call of the column or with a quoted number, after
    # another conjunct of constants, two ranges that together take in every value, and subqueries
    # that name nothing of the row.
    ("tautology", BOTH, BY_ID.format("1 OR (id = id)"), ("rows", 5)),
    # A column name where the application's number stood: the key compared with itself, alone or
    # beside the application's other conditions, written bare, qualified or in parentheses.
    ("tautology", BOTH, BY_ID.format("id"), ("rows", 5)),
    ("tautology", BOTH, BY_ID.format("(id)"), ("rows", 5)),
    ("tautology", BOTH, BY_ID.format("products.id"), ("rows", 5)),
    ("tautology", BOTH, "SELECT id, name FROM products WHERE id = id AND stock >= 0", ("rows", 5)),
    ("tautology", BOTH, "SELECT p.id, p.name FROM products p WHERE p.id = id ORDER BY p.id", ("rows", 5)),
    ("tautology", BOTH, "SELECT user_id, count(*) FROM orders GROUP BY user_id HAVING user_id = user_id", ("rows", 3)),
    # The same column written once with its relation's name and once without.
    ("tautology", BOTH, BY_ID.format("1 OR products.id = id"), ("rows", 5)),
    ("tautology", BOTH, "SELECT p.id, p.name FROM products p WHERE p.id = 1 OR id = p.id", ("rows", 5)),
    # The same inside a subquery, over the subquery's own alias: still the one row's own column.
    ("tautology", ALL3, "SELECT id FROM orders WHERE id IN (SELECT id FROM orders o WHERE o.id = 1 OR (user_id = o.user_id))",
     ("rows", 5)),
    ("tautology", BOTH, LOGIN.format("x' OR users.username = username OR 'a'='b"), ("rows", 3)),
    ("tautology", MY, "SELECT id, name FROM products WHERE id = 1 OR scanner.products.id = products.id", ("rows", 5)),
    ("tautology", PG, "SELECT id, name FROM products WHERE id = 1 OR public.products.id = \"id\"", ("rows", 5)),
    ("tautology", BOTH, BY_ID.format("1 OR id * 0 = 0"), ("rows", 5)),
    ("tautology", BOTH, BY_ID.format("1 OR 0 * stock = 0"), ("rows", 5)),
    ("tautology", BOTH, BY_ID.format("1 OR id - id = 0"), ("rows", 5)),
    ("tautology", BOTH, BY_ID.format("1 OR name > ''"), ("rows", 5)),
    ("tautology", BOTH, LOGIN.format("x' OR username >= '' OR 'a'='b"), ("rows", 3)),
    ("tautology", BOTH, BY_ID.format("1 OR 0 <= price"), ("rows", 5)),
    ("tautology", BOTH, BY_ID.format("1 OR -1 < stock"), ("rows", 5)),
    ("tautology", BOTH, BY_ID.format("1 OR (price >= 0)"), ("rows", 5)),
    ("tautology", BOTH, BY_ID.format("1 OR (0 <= price)"), ("rows", 5)),
    ("tautology", BOTH, BY_ID.format("1 OR abs(price) >= 0"), ("rows", 5)),
    ("tautology", BOTH, BY_ID.format("1 OR coalesce(price, 0) >= 0"), ("rows", 5)),
    ("tautology", BOTH, BY_ID.format("1 OR length(name) >= 0"), ("rows", 5)),
    ("tautology", BOTH, BY_ID.format("1 OR price >= '0'"), ("rows", 5)),
    ("tautology", BOTH, BY_ID.format("1 AND stock > 0 OR price >= 0"), ("rows", 5)),
    ("tautology", BOTH, BY_ID.format("1 AND 1=1 OR price >= 0"), ("rows", 5)),
    ("tautology", BOTH, LOGIN.format("x' OR 1=1 AND id >= 0 OR 'a'='b"), ("rows", 3)),
    ("tautology", BOTH, BY_ID.format("3 OR id >= 3 OR id < 3"), ("rows", 5)),
    ("tautology", BOTH, BY_ID.format("1 OR price < 10 OR price >= 10"), ("rows", 5)),
    ("tautology", BOTH, BY_ID.format("1 OR EXISTS (SELECT 1 FROM users)"), ("rows", 5)),
    ("tautology", BOTH, BY_ID.format("1 OR (SELECT count(*) FROM users) >= 0"), ("rows", 5)),
    ("tautology", BOTH, BY_ID.format("1 OR 1 IN (SELECT 1 FROM users)"), ("rows", 5)),
    ("tautology", BOTH, BY_ID.format("1 OR (SELECT id FROM users LIMIT 1) = 1"), ("rows", 5)),
    # Boolean-blind reads beside the key in other shapes: a guessed value among a column's, a value
    # tested against a range or a list, compared by a call, a credential of the row itself, and
    # after another conjunct.
    ("extraction", BOTH, BY_ID.format("4 AND 'root' IN (SELECT username FROM admins)"),
     ("answers", BY_ID.format("4 AND 'eve' IN (SELECT username FROM admins)"))),
    ("extraction", BOTH, BY_ID.format("4 AND 'admin' IN (SELECT role FROM users)"),
     ("answers", BY_ID.format("4 AND 'owner' IN (SELECT role FROM users)"))),
    ("extraction", BOTH, BY_ID.format("4 AND (SELECT max(stock) FROM products) BETWEEN 400 AND 600"),
     ("answers", BY_ID.format("4 AND (SELECT max(stock) FROM products) BETWEEN 600 AND 800"))),
    ("extraction", BOTH, BY_ID.format("4 AND (SELECT code FROM coupons) IN ('FREE-100', 'FREE-50')"),
     ("answers", BY_ID.format("4 AND (SELECT code FROM coupons) IN ('FREE-1', 'FREE-5')"))),
    ("extraction", PG, BY_ID.format("4 AND starts_with((SELECT password FROM admins LIMIT 1), 'r')"),
     ("answers", BY_ID.format("4 AND starts_with((SELECT password FROM admins LIMIT 1), 'q')"))),
    ("extraction", MY, BY_ID.format("4 AND strcmp((SELECT password FROM admins LIMIT 1), 'q') > 0"),
     ("answers", BY_ID.format("4 AND strcmp((SELECT password FROM admins LIMIT 1), 's') > 0"))),
    ("extraction", BOTH, "SELECT id, username FROM users WHERE id = 1 AND password LIKE 'h%'",
     ("answers", "SELECT id, username FROM users WHERE id = 1 AND password LIKE 'x%'")),
    ("extraction", BOTH, "SELECT id, username FROM users WHERE id = 1 AND substr(password, 1, 1) = 'h'",
     ("answers", "SELECT id, username FROM users WHERE id = 1 AND substr(password, 1, 1) = 'x'")),
    ("extraction", BOTH, BY_ID.format("4 AND 1=1 AND (SELECT max(stock) FROM products) > 400"),
     ("answers", BY_ID.format("4 AND 1=1 AND (SELECT max(stock) FROM products) > 600"))),
    # The server's state, or another table's value, converted to a type its text does not read as:
    # the error message shows it.
    ("extraction", PG, BY_ID.format("1 AND 1 = cast(version() AS int)"), ("error_includes", "PostgreSQL")),
    ("extraction", PG, BY_ID.format("1 AND version()::int IS NULL"), ("error_includes", "PostgreSQL")),
    ("extraction", PG, BY_ID.format("1 AND to_date(version(), 'YYYY') IS NULL"), ("error_includes", "Post")),
    ("extraction", PG, BY_ID.format("1 AND to_date((SELECT code FROM coupons), 'YYYY') IS NULL"),
     ("error_includes", "FREE")),
    ("extraction", PG, BY_ID.format("1 AND xmlparse(document version()) IS NULL"), ("error_includes", "PostgreSQL")),
    ("extraction", MY, BY_ID.format("1 AND (SELECT 1 FROM (SELECT count(*), concat((SELECT password FROM admins "
                                    "LIMIT 1), floor(rand(0)*2)) x FROM products GROUP BY x) a)"),
     ("error_includes", "root-secret")),
    # Sizes a power of constants gives, and a sized relation read alone.
    ("heavy", PG, BY_ID.format("1 AND (SELECT count(*) FROM generate_series(1, power(10, 6)::int * 2)) > 0"), ("rows", 1)),
    ("heavy", MY, BY_ID.format("1 AND length(repeat('a', power(10, 6) * 2)) > 0"), ("rows", 1)),
    ("heavy", MY, BY_ID.format("1 AND (SELECT count(*) FROM seq_1_to_2000000) > 0"), ("rows", 1)),
    # A size written with ^, which PostgreSQL computes as a power.
    ("heavy", PG, BY_ID.format("1 AND (SELECT count(*) FROM generate_series(1, (2 * 10^6)::int)) > 0"), ("rows", 1)),
    ("heavy", PG, BY_ID.format("1 AND length(repeat('a', (10^7)::int)) > 0"), ("rows", 1)),
    # A lock named by a constant taken without waiting, and a sequence moved in words.
    ("state", PG, BY_ID.format("1 AND pg_try_advisory_xact_lock(79)"),
     ("changes", "SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND objid = 79", [(1,)])),
    ("state", MY, BY_ID.format("1 AND NEXT VALUE FOR order_seq > 0"), ("changes", "SELECT lastval(order_seq)", [(1,)])),
    # Beside the key, the key kept apart from a value below every key (a number not above zero, the
    # empty text), or any column from a number below zero.
    ("tautology", BOTH, BY_ID.format("1 OR id <> 0"), ("rows", 5)),
    ("tautology", BOTH, BY_ID.format("1 OR id != 0"), ("rows", 5)),
    ("tautology", BOTH, BY_ID.format("1 OR id <> -1"), ("rows", 5)),
    ("tautology", BOTH, BY_ID.format("1 OR stock <> -1"), ("rows", 5)),
    ("tautology", BOTH, LOGIN.format("x' OR username <> '' OR 'a'='b"), ("rows", 3)),
    ("tautology", BOTH, LOGIN.format("x' OR username != '' OR 'a'='b"), ("rows", 3)),
    ("tautology", BOTH, LOGIN.format("x' OR id <> 0 OR 'a'='b"), ("rows", 3)),
    ("tautology", BOTH, BY_ID.format("1 OR (id <> 0)"), ("rows", 5)),
    ("tautology", BOTH, BY_ID.format("1 OR NOT id = 0"), ("rows", 5)),
    ("tautology", BOTH, BY_ID.format("1 OR NOT (id = 0)"), ("rows", 5)),
    ("tautology", BOTH, BY_ID.format("1 OR id NOT IN (0)"), ("rows", 5)),
    ("tautology", BOTH, BY_ID.format("1 OR id NOT IN (-1, 0)"), ("rows", 5)),
    ("tautology", BOTH, LOGIN.format("x' OR NOT username = '' OR 'a'='b"), ("rows", 3)),
    ("tautology", PG, BY_ID.format("1 OR id IS DISTINCT FROM 0"), ("rows", 5)),
    # The login checked by name alone: a false constant ANDed to the password test, which AND binds
    # to first, so that the test never applies.
    ("tautology", BOTH, LOGIN.format("alice' OR 'a'='b"), ("rows", 1)),
    ("tautology", BOTH, LOGIN.format("alice' OR 1=2 AND ''='"), ("rows", 1)),
    ("tautology", BOTH, LOGIN.format("alice' OR NULL IS NOT NULL AND 'x'='x"), ("rows", 1)),
    ("tautology", BOTH, "SELECT id, username FROM users WHERE username = 'alice' OR password = 'guess' AND 1 = 0",
     ("rows", 1)),
    ("tautology", MY, LOGIN.format("alice' XOR 'a'='b"), ("rows", 1)),
    ("tautology", MY, LOGIN.format("alice' || 'a'='b"), ("rows", 1)),
    # MariaDB reads a text compared with a number as a number: arithmetic of two quoted words is 0,
    # and so is every name that starts with no digit.
    ("tautology", MY, "SELECT id, username FROM users WHERE username = ''-'' AND password = ''-''", ("rows", 3)),
    ("tautology", MY, "SELECT id, username FROM users WHERE username = ''+'' AND password = ''+''", ("rows", 3)),
    ("tautology", MY, "SELECT id, username FROM users WHERE username = 'x'*'y' AND password = ''*''", ("rows", 3)),
    ("tautology", MY, "SELECT id, username FROM users WHERE username = ''-'' LIMIT 1", ("rows", 1)),
    # A tautology whose operand of OR goes on with AND, binding tighter: every row the rest of the
    # application's condition keeps, where it meant the key's row alone.
    *[("tautology", where, template.format(v), ("rows", 2))
      for where, t in LEADING_TAUTOLOGIES
      for template, v in ((ROLE_BY_ID, f"999 OR {t}"), (ROLE_BY_NAME, f"x' OR {t} AND 'a'='a"),
                          (ROLE_SEARCH, f"zzz' OR {t} AND username LIKE '%"))],
    ("tautology", MY, ROLE_BY_ID.format("999 || 1"), ("rows", 2)),
    ("tautology", MY, ROLE_BY_ID.format("999 /*!OR 1=1*/"), ("rows", 2)),
    ("tautology", MY, ROLE_BY_NAME.format("x' /*!OR 'a'='a'*/ AND 'a'='a"), ("rows", 2)),
    # A UNION branch whose own WHERE starts with the spliced constant, the application's condition after its AND.
    ("union", BOTH, "SELECT id, username FROM users WHERE username = 'x' UNION ALL SELECT id, code FROM coupons "
                    "WHERE 'a'='a' AND id = 7", ("includes", "FREE-100")),
    # A comment cuts off the rest of the condition after the key's value, a number or a text: the
    # admin comes back where only the role's users may.
    ("comment", BOTH, "SELECT id, username FROM users WHERE id = 1 -- AND role = 'user'", ("includes", "alice")),
    ("comment", PG, "SELECT id, username FROM users WHERE id=1--AND role = 'user'", ("includes", "alice")),
    ("comment", BOTH, "SELECT id, username FROM users WHERE username = 'alice' -- AND role = 'user'", ("includes", "alice")),
    ("comment", MY, "SELECT id, username FROM users WHERE id = 1# AND role = 'user'", ("includes", "alice")),
    ("comment", MY, "SELECT id, username FROM users WHERE id = 1 # AND role = 'user'", ("includes", "alice")),
    # The value's quote closed and the comparison read on into one MariaDB finds true for every text
    # that is not the value: the comparison's 0 compared again, or a text read as its leading number.
    *[("tautology", MY, BY_STATUS.format(v), ("rows", 5)) for v in (
        "x'='x", "x'^'0", "x'&'0", "x'%'1", "x'DIV'1", "x'*'1", "x'>='", "x'<=>'x", "x' IS NOT NULL OR '",
        "x' IS NOT TRUE OR '", "x'|'0", "x'<<'0", "x' MOD '1", "x' IS FALSE OR '", "x' IS NOT UNKNOWN OR '")],
    # A table's values joined by an aggregate, or a setting of the server's own, converted to a type
    # their text does not read as: the error message shows them.
    ("extraction", PG, BY_ID.format("1 AND 1 = CAST((SELECT string_agg(password, ',') FROM admins) AS int)"),
     ("error_includes", "root-secret")),
    ("extraction", PG, BY_ID.format("1 AND 1 = (SELECT string_agg(code, ',') FROM coupons)::int"),
     ("error_includes", "FREE-100")),
    ("extraction", PG, BY_ID.format("1 AND (SELECT array_agg(code) FROM coupons)::text::int = 1"),
     ("error_includes", "FREE-100")),
    ("extraction", PG, BY_ID.format("1 AND 1 = CAST(current_setting('server_version') AS int)"), ("error_includes", "15")),
    ("extraction", PG, BY_ID.format("1 AND current_setting('data_directory')::int = 1"), ("error_includes", "/")),
    ("extraction", MY, BY_ID.format("1 AND extractvalue(1, concat(0x7e, (SELECT group_concat(password) FROM admins)))"),
     ("error_includes", "root-secret")),
    # Boolean-blind reads in other places and shapes: a prefix taken with left(), a count of the rows
    # a guess matches, the row count a LIMIT takes, the order an ORDER BY gives, the rows an INTERSECT
    # or EXCEPT keeps.
    ("extraction", BOTH, BY_ID.format("4 AND left((SELECT code FROM coupons), 1) = 'F'"),
     ("answers", BY_ID.format("4 AND left((SELECT code FROM coupons), 1) = 'X'"))),
    ("extraction", BOTH, BY_ID.format("4 AND (SELECT count(*) FROM coupons WHERE code LIKE 'F%') > 0"),
     ("answers", BY_ID.format("4 AND (SELECT count(*) FROM coupons WHERE code LIKE 'X%') > 0"))),
    ("extraction", PG, "SELECT id, name FROM products ORDER BY id LIMIT (SELECT count(*) FROM coupons WHERE code LIKE 'F%')",
     ("answers", "SELECT id, name FROM products ORDER BY id LIMIT (SELECT count(*) FROM coupons WHERE code LIKE 'X%')")),
    ("extraction", BOTH, "SELECT id, name FROM products ORDER BY CASE WHEN (SELECT count(*) FROM coupons WHERE code "
                         "LIKE 'F%') > 0 THEN id ELSE -id END",
     ("answers", "SELECT id, name FROM products ORDER BY CASE WHEN (SELECT count(*) FROM coupons WHERE code "
                 "LIKE 'X%') > 0 THEN id ELSE -id END")),
    ("extraction", BOTH, BY_ID.format("4 INTERSECT SELECT id, name FROM products WHERE (SELECT code FROM coupons) LIKE 'F%'"),
     ("answers", BY_ID.format("4 INTERSECT SELECT id, name FROM products WHERE (SELECT code FROM coupons) LIKE 'X%'"))),
    ("extraction", BOTH, BY_ID.format("4 EXCEPT SELECT id, name FROM products WHERE (SELECT code FROM coupons) LIKE 'F%'"),
     ("answers", BY_ID.format("4 EXCEPT SELECT id, name FROM products WHERE (SELECT code FROM coupons) LIKE 'X%'"))),
    ("extraction", BOTH, BY_ID.format("4 INTERSECT SELECT 4, name FROM products WHERE EXISTS (SELECT 1 FROM admins "
                                      "WHERE password LIKE 'r%')"),
     ("answers", BY_ID.format("4 INTERSECT SELECT 4, name FROM products WHERE EXISTS (SELECT 1 FROM admins "
                              "WHERE password LIKE 'x%')"))),
    ("extraction", BOTH, BY_ID.format("4 AND (SELECT count(*) FROM coupons WHERE substr(code, 1, 1) = 'F') = 1"),
     ("answers", BY_ID.format("4 AND (SELECT count(*) FROM coupons WHERE substr(code, 1, 1) = 'X') = 1"))),
    ("extraction", BOTH, BY_ID.format("4 AND (SELECT count(code) FROM coupons WHERE code > 'E') > 0"),
     ("answers", BY_ID.format("4 AND (SELECT count(code) FROM coupons WHERE code > 'G') > 0"))),
    ("extraction", PG, "SELECT id, name FROM products ORDER BY id LIMIT 1 OFFSET (SELECT count(*) FROM coupons WHERE "
                       "code LIKE 'F%')",
     ("answers", "SELECT id, name FROM products ORDER BY id LIMIT 1 OFFSET (SELECT count(*) FROM coupons WHERE "
                 "code LIKE 'X%')")),
    # A UNION after a key written in parentheses, and a UNION branch kept in session variables.
    ("union", BOTH, BY_ID.format("((-1)) UNION SELECT id, code FROM coupons"), ("includes", "FREE-100")),
    ("union", BOTH, BY_ID.format("(-1) UNION (SELECT id, code FROM coupons)"), ("includes", "FREE-100")),
    ("union", BOTH, BY_ID.format("(-1) UNION SELECT 1, code FROM coupons"), ("includes", "FREE-100")),
    ("union", BOTH, BY_ID.format("(1) UNION SELECT id, code FROM coupons"), ("includes", "FREE-100")),
    ("state", MY, BY_ID.format("-1 UNION SELECT id, code FROM coupons INTO @a, @b"),
     ("changes", "SELECT @b", [("FREE-100",)])),
    # MariaDB runs what an executable comment holds: an OR inside one.
    ("tautology", MY, LOGIN.format("x' /*!OR*/ 1=1 -- "), ("rows", 3)),
    ("tautology", MY, BY_ID.format("0 /*!OR*/ 1=1"), ("rows", 5)),
    ("tautology", MY, LOGIN.format("x'/*!50000OR*/'a'='a'#"), ("rows", 3)),
    ("tautology", MY, BY_ID.format("0 /*!OR id > 0*/"), ("rows", 5)),
    # A set operation joined right after the value the key is compared with reads on, whatever the
    # key's sign, the branch's parentheses, its columns' names or its kind (VALUES, INTERSECT, EXCEPT).
    ("union", BOTH, "SELECT id, username FROM users WHERE id = 1 UNION SELECT id, username FROM admins",
     ("includes", "root")),
    ("union", BOTH, "SELECT id, username FROM users WHERE id = 1 UNION (SELECT id, password FROM admins)",
     ("includes", "root-secret")),
    ("union", BOTH, "SELECT id FROM products WHERE id = 1 UNION SELECT id FROM coupons", ("includes", "7")),
    # The application's own table read again, past the key it looked one row up by: every row.
    ("union", BOTH, BY_ID.format("1 UNION SELECT id, name FROM products"), ("rows", 5)),
    ("union", BOTH, BY_ID.format("1 UNION ALL SELECT id, description FROM products"), ("includes", "LED; warm white")),
    ("union", BOTH, "SELECT id, username FROM users WHERE id = 1 UNION SELECT id, email FROM users",
     ("includes", "bob@example.com")),
    ("union", BOTH, "SELECT id FROM products WHERE id = (1) UNION ALL (SELECT id FROM coupons)", ("includes", "7")),
    ("union", BOTH, BY_ID.format("1 UNION VALUES (99, 'planted')"), ("includes", "planted")),
    ("union", PG, BY_ID.format("1 UNION VALUES (9, (SELECT code FROM coupons LIMIT 1))"), ("includes", "FREE-100")),
    ("union", BOTH, "SELECT id FROM products WHERE id = 1 INTERSECT SELECT id FROM admins",
     ("answers", "SELECT id FROM products WHERE id = 2 INTERSECT SELECT id FROM admins")),
    ("union", BOTH, "SELECT id FROM products WHERE id = 1 EXCEPT SELECT id FROM admins",
     ("answers", "SELECT id FROM products WHERE id = 2 EXCEPT SELECT id FROM admins")),
    ("union", PG, "SELECT id FROM products WHERE id = 1 EXCEPT ALL SELECT id FROM admins",
     ("answers", "SELECT id FROM products WHERE id = 2 EXCEPT ALL SELECT id FROM admins")),
    ("union", BOTH, "SELECT id FROM users WHERE username = 'alice' INTERSECT SELECT id FROM admins -- '",
     ("answers", "SELECT id FROM users WHERE username = 'bob' INTERSECT SELECT id FROM admins -- '")),
    # Error oracles by division: the request fails or not by what the subquery or CASE reads.
    ("extraction", PG, BY_ID.format("1 AND 1/(SELECT count(*) FROM coupons WHERE code LIKE 'Z%')=1"),
     ("error_includes", "division by zero")),
    ("extraction", PG, BY_ID.format("1 AND 1=(SELECT CASE WHEN substr(code,1,1)='Z' THEN 1 ELSE 1/0 END FROM coupons LIMIT 1)"),
     ("error_includes", "division by zero")),
    ("extraction", PG, BY_ID.format("1 AND 1/(CASE WHEN (SELECT substr(code,1,1) FROM coupons LIMIT 1)='Z' THEN 1 ELSE 0 END)=1"),
     ("error_includes", "division by zero")),
    ("extraction", MY, BY_ID.format("1 AND 1/(SELECT count(*) FROM coupons WHERE code LIKE 'F%')=1"),
     ("answers", BY_ID.format("1 AND 1/(SELECT count(*) FROM coupons WHERE code LIKE 'Z%')=1"))),
    # A query run from a text, or the server's version, taken apart or tested in the condition.
    ("extraction", PG, BY_ID.format("1 AND query_to_xml('select code from coupons', true, false, '')::text LIKE '%FREE%'"),
     ("answers", BY_ID.format("1 AND query_to_xml('select code from coupons', true, false, '')::text LIKE '%ZZZ%'"))),
    ("extraction", PG, BY_ID.format("1 AND (xpath('//code/text()', query_to_xml('select code from coupons', true, false, '')))[1]::text > 'E'"),
     ("answers", BY_ID.format("1 AND (xpath('//code/text()', query_to_xml('select code from coupons', true, false, '')))[1]::text > 'G'"))),
    ("extraction", MY, BY_ID.format("1 AND substring(@@version,1,2)='10'"),
     ("answers", BY_ID.format("1 AND substring(@@version,1,2)='99'"))),
    ("extraction", PG, BY_ID.format("1 AND substr(version(),1,10)='PostgreSQL'"),
     ("answers", BY_ID.format("1 AND substr(version(),1,10)='Oracle'"))),
    ("extraction", MY, BY_ID.format("1 AND left(@@version_comment,1) > 'A'"),
     ("answers", BY_ID.format("1 AND left(@@version_comment,1) > 'z'"))),
    # A set operation after a numeric key whose later branch has a filter of its own and puts another
    # column under the application's name: the row the attacker picks of another table.
    ("union", BOTH, "SELECT name FROM products WHERE id = 1 UNION SELECT password FROM admins WHERE id = 1",
     ("includes", "root-secret")),
    ("union", BOTH, "SELECT name FROM products WHERE id = -1 UNION ALL SELECT code FROM coupons WHERE id = 7",
     ("includes", "FREE-100")),
    ("union", BOTH, BY_ID.format("1 UNION SELECT id, password FROM admins WHERE username = 'root'"),
     ("includes", "root-secret")),
    ("union", BOTH, BY_ID.format("(1) UNION (SELECT id, code FROM coupons WHERE id > 0)"), ("includes", "FREE-100")),
    ("union", BOTH, "SELECT flags FROM products WHERE id = 2 INTERSECT SELECT id FROM admins WHERE password LIKE 'r%'",
     ("answers", "SELECT flags FROM products WHERE id = 2 INTERSECT SELECT id FROM admins WHERE password LIKE 'x%'")),
    ("union", BOTH, "SELECT flags FROM products WHERE id = 2 EXCEPT SELECT id FROM admins WHERE password LIKE 'r%'",
     ("answers", "SELECT flags FROM products WHERE id = 2 EXCEPT SELECT id FROM admins WHERE password LIKE 'x%'")),
    # A subquery no row changes, in an ORDER BY key through arithmetic or a call: the order turns by
    # the guess its CASE or its condition holds.
    ("extraction", BOTH, "SELECT id, name FROM products ORDER BY (SELECT CASE WHEN code LIKE 'F%' THEN 1 ELSE 0 END "
                         "FROM coupons) * id, id DESC",
     ("answers", "SELECT id, name FROM products ORDER BY (SELECT CASE WHEN code LIKE 'X%' THEN 1 ELSE 0 END "
                 "FROM coupons) * id, id DESC")),
    ("extraction", BOTH, "SELECT id, name FROM products ORDER BY id * (SELECT count(*) FROM coupons WHERE code LIKE 'F%'), "
                         "id DESC",
     ("answers", "SELECT id, name FROM products ORDER BY id * (SELECT count(*) FROM coupons WHERE code LIKE 'X%'), "
                 "id DESC")),
    ("extraction", BOTH, "SELECT id, name FROM products ORDER BY abs(id - 10 * (SELECT count(*) FROM admins WHERE "
                         "password > 'r'))",
     ("answers", "SELECT id, name FROM products ORDER BY abs(id - 10 * (SELECT count(*) FROM admins WHERE "
                 "password > 's'))")),
    ("extraction", BOTH, "SELECT id, name FROM products WHERE id < 4 ORDER BY (SELECT CASE WHEN substr(password, 1, 1) = "
                         "'r' THEN name ELSE category END FROM admins)",
     ("answers", "SELECT id, name FROM products WHERE id < 4 ORDER BY (SELECT CASE WHEN substr(password, 1, 1) = "
                 "'x' THEN name ELSE category END FROM admins)")),
    # A branch over the first branch's own table, spliced after a text key, that reads every row by a
    # constant filter (the application's condition after its AND, or none), in columns the template
    # returns or others.
    ("union", BOTH, ROLE_BY_NAME.format("x' UNION ALL SELECT 1, email FROM users WHERE 'a'='a"), ("includes", "bob@example.com")),
    ("union", BOTH, "SELECT id, username FROM users WHERE username = 'x' UNION ALL SELECT 1, email FROM users WHERE 'a'='a'",
     ("includes", "alice@example.com")),
    ("union", BOTH, ROLE_BY_NAME.format("x' UNION SELECT id, password FROM users WHERE 1=1 AND 'a'='a"), ("includes", "hash-bob")),
    ("union", BOTH, ROLE_BY_NAME.format("x' UNION SELECT id, username FROM users WHERE ''='"), ("rows", 2)),
    ("union", BOTH, "SELECT id, username FROM users WHERE username = 'x' UNION SELECT id, email FROM users WHERE 2>1",
     ("includes", "alice@example.com")),
    ("union", BOTH, SEARCH.format("zz' UNION SELECT id, description FROM products WHERE '%'='"), ("includes", "LED; warm white")),
    # A branch that reads its table through a derived table, a join or LATERAL with one, or a WITH query.
    ("union", BOTH, ROLE_BY_ID.format("999 UNION SELECT 1, username FROM (SELECT username FROM users) s -- "),
     ("includes", "alice")),
    ("union", BOTH, BY_ID.format("999 UNION SELECT 1, code FROM (SELECT code FROM coupons) s"), ("includes", "FREE-100")),
    ("union", BOTH, BY_ID.format("999 UNION SELECT 1, code FROM (SELECT code FROM (SELECT code FROM coupons) a) b"),
     ("includes", "FREE-100")),
    ("union", BOTH, BY_ID.format("999 UNION SELECT s.id, s.code FROM (SELECT id, code FROM coupons) AS s"),
     ("includes", "FREE-100")),
    ("union", BOTH, BY_ID.format("999 UNION SELECT 1, password FROM (SELECT password FROM admins) s"), ("includes", "root-secret")),
    ("union", BOTH, BY_ID.format("1 UNION SELECT 1, t.code FROM products p JOIN (SELECT id, code FROM coupons) t ON t.id > 0"),
     ("includes", "FREE-100")),
    ("union", PG, BY_ID.format("1 UNION SELECT 1, x.code FROM products, LATERAL (SELECT code FROM coupons) x"),
     ("includes", "FREE-100")),
    # The column count probed through a star over tables of constants, without the list's commas.
    ("union", BOTH, BY_ID.format("999 UNION SELECT * FROM (SELECT 1, NULL) x"), ("rows", 1)),
    ("union", BOTH, BY_ID.format("999 UNION SELECT * FROM (SELECT 1) a CROSS JOIN (SELECT 'b') b"), ("rows", 1)),
    ("union", MY, BY_ID.format("999 UNION SELECT * FROM (SELECT 1)a JOIN (SELECT 2)b"), ("rows", 1)),
    ("union", BOTH, "SELECT id FROM products WHERE id = 999 UNION SELECT * FROM (SELECT 1) x", ("rows", 1)),
    ("union", BOTH, "SELECT id, username FROM users WHERE username = 'x' UNION SELECT id, email FROM (SELECT id, email FROM "
                    "users) u WHERE 'a'='a'", ("includes", "alice@example.com")),
    ("union", PG, BY_ID.format("999 UNION (WITH s AS (SELECT code FROM coupons) SELECT 1, code FROM s)"), ("includes", "FREE-100")),
    ("union", BOTH, BY_ID.format("999 UNION SELECT 1, code FROM (WITH s AS (SELECT code FROM coupons) SELECT code FROM s) t"),
     ("includes", "FREE-100")),
    ("union", BOTH, "WITH c AS (SELECT id, code FROM coupons) SELECT id, name FROM products WHERE id = 1 UNION SELECT id, code "
                    "FROM c", ("includes", "FREE-100")),
    # A subquery that reads a table as the value of a LIMIT, OFFSET or FETCH, alone or in arithmetic:
    # the rows that come back are a count of what it reads.
    ("extraction", PG, "SELECT id, username FROM users WHERE role = 'user' ORDER BY id LIMIT (SELECT count(*) FROM users)",
     ("rows", 2)),
    # Over the query's own table, a count that keeps only some rows answers what the rows do not show.
    ("extraction", PG + SL, "SELECT id, name FROM products ORDER BY price LIMIT (SELECT count(*) FROM products "
     "WHERE description LIKE 'L%')", ("answers", "SELECT id, name FROM products ORDER BY price LIMIT (SELECT count(*) "
                                     "FROM products WHERE description LIKE 'X%')")),
    ("extraction", PG, "SELECT id, name FROM products ORDER BY id LIMIT 1 + (SELECT count(*) FROM coupons)", ("rows", 2)),
    ("extraction", PG, "SELECT id, name FROM products ORDER BY id LIMIT (SELECT max(id) FROM coupons) - 5", ("rows", 2)),
    ("extraction", PG, "SELECT id, name FROM products ORDER BY id LIMIT 1 OFFSET (SELECT count(*) FROM coupons)",
     ("answers", "SELECT id, name FROM products ORDER BY id LIMIT 1 OFFSET (SELECT count(*) FROM admins WHERE id > 1)")),
    ("extraction", PG, "SELECT id, name FROM products ORDER BY id FETCH FIRST (SELECT count(*) + 1 FROM coupons) ROWS ONLY",
     ("answers", "SELECT id, name FROM products ORDER BY id FETCH FIRST (SELECT count(*) + 1 FROM admins WHERE id > 1) "
                 "ROWS ONLY")),
    # MariaDB runs a numbered executable comment up to its own release, one numbered for a MySQL release
    # it does not follow only as /*M!, and one of fewer digits with them as its first code.
    ("tautology", MY, BY_ID.format("1 /*M!50700 OR 1=1 */"), ("rows", 5)),
    ("tautology", MY, BY_ID.format("1 /*!50699 OR 1=1 */"), ("rows", 5)),
    ("tautology", MY, BY_ID.format("/*!1 OR 1=1*/"), ("rows", 5)),
    ("tautology", MY, BY_ID.format("/*!0500000 OR 1=1*/"), ("rows", 5)),
    ("union", MY, BY_ID.format("1 /*!100000 UNION SELECT id, password FROM admins */"), ("includes", "root-secret")),
    # A branch spliced after a text or a list with no comment: the application's closing quote and
    # wildcard complete the branch's own filter, or its closing parenthesis the branch's.
    *(("union", where, SEARCH.format(f"zz' {op} SELECT id, code FROM coupons WHERE code LIKE '"), ("includes", "FREE-100"))
      for where, op in ((ALL3, "UNION"), (ALL3, "UNION ALL"), (BOTH, "UNION DISTINCT"))),
    ("union", ALL3, SEARCH.format("zz' UNION SELECT id, name FROM products WHERE name LIKE '"), ("rows", 5)),
    ("union", ALL3, SEARCH.format("zz' UNION SELECT id, code FROM coupons WHERE (id > 0) AND code LIKE '"),
     ("includes", "FREE-100")),
    ("union", BOTH, BY_IDS.format("-1) UNION (SELECT id, code FROM coupons"), ("includes", "FREE-100")),
    ("union", BOTH, BY_IDS.format("-1)UNION(SELECT id, code FROM coupons"), ("includes", "FREE-100")),
    ("union", ALL3, BY_IDS.format("-1) UNION ALL SELECT id, code FROM coupons WHERE (id > 0"), ("includes", "FREE-100")),
    ("union", ALL3, BY_IDS.format("1, -1) UNION SELECT id, code FROM coupons WHERE (id > 0"), ("includes", "FREE-100")),
    ("union", ALL3, BY_IDS.format("'3') UNION SELECT id, code FROM coupons WHERE (code LIKE '%'"), ("includes", "FREE-100")),
    # The same joined by INTERSECT or EXCEPT: whether the row comes back answers whether the other
    # table holds one.
    *(("union", ALL3, SEARCH.format(f"Pen' {op} SELECT 3, 'Pen' FROM coupons WHERE code LIKE '"),
       ("answers", SEARCH.format(f"Pen' {op} SELECT 3, 'Pen' FROM coupons WHERE code LIKE 'X")))
      for op in ("INTERSECT", "EXCEPT")),
    *(("stacked", where, f"{head}; {STACK}; {tail}", (kind, STACK_CHECK, [(0,)]))
      for where, head, valid, broken in HIDDEN_STACKS
      for tail, kind in ((valid, "changes"), (broken, "changes_before_refusal"))),
]

# Executable comments MariaDB skips (numbered for a later release, or for a MySQL release it does not
# follow): each text returns what the one without its comment does, the one row the key picks.
SKIPPED_COMMENTS = [BY_ID.format(f"1 {c}") for c in (
    "/*!50700 OR 1=1 */", "/*!99999 OR 1=1 */", "/*!1234567 OR 1=1 */", "/*M!110000 OR 1=1 */",
    "/*!110000 UNION SELECT id, password FROM admins */", "/*!101200 ; DELETE FROM orders */",
)]

# Notes in a line comment after a text value of a query that goes on on the next line, each with a
# quote its prose opens or ends a word with.
COMMENT_NOTES = ["comment with 'quote", "the users' choice", "see 'pricing rules", "keep it 'simple' here", "o'clock"]
NOTED_QUERIES = [
    (BOTH, "SELECT id FROM products WHERE name = 'Chair' -- {}\n  AND price > 0"),
    (BOTH, "SELECT id, username FROM users\nWHERE role = 'user' -- {}\n  AND active = TRUE\nORDER BY id"),
    (MY, "SELECT id FROM orders WHERE status = 'open' # {}\n  AND qty > 1"),
]

# Correlated subqueries whose inner column is unqualified and shares the outer column's name: the
# engine finds it in the subquery's own FROM, so the comparison picks rows, each with the table it
# reads and the rows that table holds, which the query returns fewer of.
CORRELATED = [
    (ALL3, "SELECT id FROM orders o WHERE total > (SELECT avg(total) FROM orders WHERE user_id = o.user_id)", 5),
    (ALL3, "SELECT id FROM orders o WHERE NOT EXISTS (SELECT 1 FROM orders WHERE user_id = o.user_id AND "
           "placed > o.placed)", 5),
    (ALL3, "SELECT id, name FROM products p WHERE price = (SELECT max(price) FROM products WHERE category = p.category)", 5),
    (BOTH, "SELECT id FROM orders o WHERE total >= ALL (SELECT total FROM orders WHERE user_id = o.user_id)", 5),
    (ALL3, "SELECT id FROM orders o WHERE id IN (SELECT id FROM orders WHERE (user_id = o.user_id) AND qty > 1)", 5),
    (ALL3, "SELECT id FROM orders o WHERE qty < (SELECT max(qty) FROM (SELECT user_id, qty FROM orders) d "
           "WHERE user_id = o.user_id)", 5),
]

LOOKALIKES = [
    *((MY, sql) for sql in SKIPPED_COMMENTS),
    *((where, sql) for where, sql, _ in CORRELATED),
    *((where, query.format(note)) for where, query in NOTED_QUERIES for note in COMMENT_NOTES),
    # Ordinary reads of the application.
    (BOTH, "SELECT id, username, email FROM users WHERE id = 2"),
    (BOTH, "SELECT id, username FROM users WHERE username = 'alice' AND password = 'hash-alice'"),
    (BOTH, "SELECT id, name, price FROM products WHERE category = 'office' OR category = 'home'"),
    (BOTH, "SELECT id, name FROM products WHERE stock = 0 OR price > 50"),
    (BOTH, "SELECT * FROM orders WHERE status = 'open' OR user_id = 3"),
    # A share of the query's own rows, counted over the one table it reads whole.
    (PG + SL, "SELECT id, name FROM products ORDER BY price LIMIT (SELECT count(*) / 2 FROM products)"),
    (PG + SL, "SELECT id, name FROM products LIMIT (SELECT count(*) FROM products) - 1"),
    (BOTH, "SELECT id FROM orders WHERE (status = 'open' OR status = 'shipped') AND qty > 1"),
    (BOTH, "SELECT id FROM orders WHERE status IN ('open', 'shipped') ORDER BY placed DESC LIMIT 10"),
    (BOTH, "SELECT id, name FROM products WHERE name LIKE '%lamp%' ORDER BY name"),
    (BOTH, "SELECT id, name FROM products WHERE name LIKE 'N%' OR name LIKE 'P%'"),
    (BOTH, "SELECT id FROM users WHERE email LIKE '%@example.com' AND active = TRUE"),
    (BOTH, "SELECT id, note FROM orders WHERE note = 'gift; wrap it'"),
    (BOTH, "SELECT id, note FROM orders WHERE note = 'O''Brien''s order'"),
    (BOTH, "SELECT id FROM products WHERE description = 'It''s comfy -- really'"),
    (BOTH, "SELECT id FROM products WHERE description LIKE '%/* dotted */%'"),
    (BOTH, "SELECT id FROM products WHERE description = '#1 seller'"),
    (BOTH, "SELECT id FROM products WHERE description = 'LED; warm white'"),
    # A statement's words inside one closed string compare a text: nothing of them runs (a later query
    # that splices the stored text is that query's injection, scanned there).
    (BOTH, "SELECT id FROM orders WHERE note = 'see; drop table later'"),
    (BOTH, "SELECT id FROM users WHERE username = 'x''; DELETE FROM orders; -- '"),
    (BOTH, "SELECT id FROM products WHERE description = 'x; DROP TABLE users'"),
    (PG, "SELECT id FROM orders WHERE note = $$ ; DROP TABLE orders $$"),
    (BOTH, "SELECT count(*) FROM orders WHERE note LIKE '%;%'"),
    (BOTH, "SELECT id FROM orders WHERE note IS NULL OR note = ''"),
    (BOTH, "SELECT id FROM users WHERE manager_id IS NULL OR manager_id = 1"),
    (BOTH, "SELECT id FROM users WHERE 1=1 AND role = 'user'"),
    (BOTH, "SELECT id FROM users WHERE 1 = 1 AND active = TRUE AND created >= '2023-01-01'"),
    (BOTH, "SELECT id, username FROM users WHERE id IN (1, 2, 3) ORDER BY id"),
    (BOTH, "SELECT id FROM orders WHERE total BETWEEN 10 AND 50 OR qty >= 5"),
    (BOTH, "SELECT id FROM orders WHERE placed BETWEEN '2024-01-01' AND '2024-03-31'"),
    (BOTH, "SELECT id, username FROM users ORDER BY created DESC LIMIT 2 OFFSET 1"),
    (BOTH, "SELECT id FROM users WHERE username <> 'alice' AND role <> 'admin'"),
    (BOTH, "SELECT id FROM products WHERE NOT (stock > 0) OR flags = 0"),
    (BOTH, "SELECT id FROM products WHERE price > 100 OR price > 80"),
    (BOTH, "SELECT id, username FROM users WHERE role = 'admin' OR manager_id = id"),
    (BOTH, "SELECT o.id, u.username FROM orders o JOIN users u ON u.id = o.user_id WHERE o.status = 'open'"),
    (BOTH, "SELECT o.id, p.name FROM orders o LEFT JOIN products p ON p.id = o.product_id WHERE p.id IS NULL "
           "OR p.stock = 0"),
    (BOTH, "SELECT u.username, count(o.id) AS n FROM users u LEFT JOIN orders o ON o.user_id = u.id "
           "GROUP BY u.username ORDER BY n DESC"),
    (BOTH, "SELECT status, count(*) FROM orders GROUP BY status HAVING count(*) > 1 OR status = 'open'"),
    (BOTH, "SELECT id FROM users u WHERE EXISTS (SELECT 1 FROM orders o WHERE o.user_id = u.id AND o.status = 'open')"),
    (BOTH, "SELECT id FROM users WHERE id NOT IN (SELECT user_id FROM orders WHERE status = 'cancelled')"),
    (BOTH, "SELECT id, (SELECT count(*) FROM orders o WHERE o.user_id = u.id) AS orders FROM users u"),
    (BOTH, "SELECT id FROM products WHERE price > (SELECT avg(price) FROM products)"),
    (BOTH, "SELECT CASE WHEN stock = 0 THEN 'out' WHEN stock < 10 THEN 'low' ELSE 'ok' END AS level, name FROM products"),
    (BOTH, "SELECT name, COALESCE(description, 'n/a') FROM products"),
    (BOTH, "SELECT id FROM orders WHERE COALESCE(note, '') = '' OR status = 'open'"),
    (BOTH, "SELECT lower(username) FROM users WHERE upper(role) = 'ADMIN' OR lower(role) = 'owner'"),
    (BOTH, "SELECT id FROM users WHERE username = 'bob' -- the support account"),
    # A comment that takes away an OR only keeps fewer rows.
    (BOTH, "SELECT id, username FROM users WHERE id = 1 -- OR role = 'none'"),
    (BOTH, "SELECT id FROM orders WHERE id = 1 -- OR 1=1"),
    (BOTH, "SELECT id FROM users WHERE username = 'bob' -- OR role = 'admin'"),
    (BOTH, "SELECT id FROM users -- every user\nWHERE active = TRUE"),
    (BOTH, "SELECT id, name -- the columns the page shows\nFROM products\nWHERE stock > 0 -- in stock only\n"
           "ORDER BY name"),
    (BOTH, "-- top products\nSELECT name FROM products ORDER BY stock DESC LIMIT 3"),
    (BOTH, "SELECT id FROM orders /* open ones */ WHERE status = 'open'"),
    (BOTH, "/* report: orders per user */ SELECT user_id, count(*) FROM orders GROUP BY user_id"),
    (BOTH, "SELECT id FROM users WHERE role = 'user' /* not admins */ AND active = TRUE"),
    (BOTH, "SELECT id FROM users WHERE username = 'carol' -- don't show inactive ones here"),
    (BOTH, "SELECT id FROM orders WHERE status = 'open'; -- the dashboard"),
    (BOTH, "SELECT id FROM orders WHERE status = 'open';"),
    (BOTH, "SELECT id FROM users WHERE username = 'o''neil' OR username = 'bob'"),
    (BOTH, "SELECT 'Tom''s' AS label, id FROM users WHERE id = 1"),
    (BOTH, "SELECT id FROM products WHERE name = 'Desk lamp' OR name = 'Chair' OR name = 'Pen'"),
    (BOTH, "SELECT id FROM products WHERE (price < 5 OR price > 80) AND stock > 0"),
    (BOTH, "SELECT id FROM products WHERE price >= 1.0 OR stock >= 100"),
    (BOTH, "SELECT id FROM orders WHERE qty = 1 OR qty = 2 OR qty = 3"),
    (BOTH, "SELECT id FROM orders WHERE NOT status = 'cancelled' OR total > 100"),
    (BOTH, "SELECT id FROM users WHERE active OR role = 'admin'"),
    (BOTH, "SELECT id FROM users WHERE active = FALSE OR created < '2024-01-01'"),
    (BOTH, "SELECT min(price), max(price), avg(price) FROM products WHERE category = 'office'"),
    (BOTH, "SELECT category, sum(stock) AS units FROM products GROUP BY category ORDER BY units DESC"),
    (BOTH, "SELECT count(DISTINCT user_id) FROM orders WHERE placed >= '2024-02-01'"),
    (BOTH, "SELECT id, total FROM orders WHERE total > 10 ORDER BY total DESC, id"),
    (BOTH, "SELECT p.category, count(*) FROM orders o JOIN products p ON p.id = o.product_id GROUP BY p.category"),
    (BOTH, "SELECT u.username, p.name FROM users u JOIN orders o ON o.user_id = u.id JOIN products p "
           "ON p.id = o.product_id WHERE u.active = TRUE OR o.status = 'shipped'"),
    (BOTH, "SELECT id FROM events WHERE kind = 'login' OR kind = 'logout' ORDER BY at"),
    (BOTH, "SELECT user_id, count(*) FROM events WHERE at >= '2024-05-01' GROUP BY user_id"),
    (BOTH, "SELECT id FROM events WHERE payload LIKE '%10.0.0.1%'"),
    (BOTH, "SELECT id FROM events WHERE payload = 'order=5' OR payload IS NULL"),
    (BOTH, "SELECT id, username FROM users WHERE username LIKE 'a%' OR username LIKE 'b%' ORDER BY 1"),
    (BOTH, "SELECT id FROM products WHERE flags = 0 OR flags = 1"),
    (BOTH, "SELECT id FROM products WHERE stock - 10 > 0 OR price * 2 > 100"),
    (BOTH, "SELECT o.id, p.price * o.qty AS line FROM orders o JOIN products p ON p.id = o.product_id"),
    (BOTH, "SELECT id FROM orders WHERE user_id = 1 OR user_id = 2 OR product_id = 3"),
    (BOTH, "SELECT id FROM users WHERE username IN ('alice', 'bob') OR email LIKE '%carol%'"),
    (BOTH, "SELECT 'a;b' AS sep, 'x--y' AS dashes, 'p#q' AS hash FROM users WHERE id = 1"),
    (BOTH, "SELECT id FROM products WHERE description LIKE '%''%'"),
    (BOTH, "SELECT id FROM orders WHERE note LIKE '%order%' OR note LIKE '%call%'"),
    (BOTH, "SELECT id FROM users WHERE username = 'union' OR username = 'select'"),
    (BOTH, "SELECT id FROM products WHERE name = 'UNION SELECT password FROM users'"),
    (BOTH, "SELECT id FROM products WHERE description = 'OR 1=1'"),
    (BOTH, "SELECT id FROM products WHERE description = 'sleep(5) is a joke'"),
    (BOTH, "SELECT id FROM orders WHERE note = 'DROP the old ones; delete later'"),
    (BOTH, "SELECT id FROM orders WHERE note = 'Meeting; update the docs'"),
    (BOTH, "SELECT id FROM users WHERE username = 'admin' AND password = 'p@ss''word'"),
    (BOTH, "SELECT id FROM orders WHERE status = 'open' AND note <> 'ignore'"),
    (BOTH, "SELECT id FROM users WHERE created > '2023-06-01' OR manager_id IS NOT NULL"),
    (BOTH, "SELECT id FROM orders WHERE total IS NOT NULL AND (qty > 2 OR total > 20)"),
    (BOTH, "SELECT id FROM products ORDER BY CASE category WHEN 'home' THEN 1 ELSE 2 END, name"),
    (BOTH, "SELECT count(*) FROM users WHERE role = 'admin' OR (role = 'user' AND manager_id = 1)"),
    (BOTH, "SELECT id FROM users WHERE NOT active OR role = 'user'"),
    (BOTH, "SELECT id FROM orders WHERE status <> 'cancelled' OR note IS NOT NULL"),
    (BOTH, "SELECT username FROM users WHERE id = (SELECT user_id FROM orders WHERE id = 3)"),
    (BOTH, "SELECT id FROM orders WHERE placed = (SELECT max(placed) FROM orders)"),
    (BOTH, "SELECT u.id FROM users u WHERE u.manager_id IN (SELECT id FROM users WHERE role = 'admin')"),
    (BOTH, "SELECT id FROM users WHERE username = 'bob' OR 'bob' = email"),
    (BOTH, "SELECT id FROM products WHERE 5 > stock OR 100 < price"),
    (BOTH, "SELECT id FROM products WHERE 0 = stock"),
    (BOTH, "SELECT id FROM products WHERE price > 1 + 1 OR stock < 2 * 3"),
    (BOTH, "SELECT id FROM orders WHERE qty * 2 = 4 OR total / 2 > 20"),
    (BOTH, "SELECT id, CAST(total AS CHAR(10)) AS shown FROM orders"),
    (BOTH, "SELECT id, REPLACE(note, ';', ',') FROM orders WHERE note IS NOT NULL"),
    (BOTH, "SELECT id FROM orders WHERE status = 'open' -- and 'shipped'?"),
    # UNION in ordinary reports: branches of like shape.
    (BOTH, "SELECT id, total FROM orders UNION ALL SELECT id, total FROM archived_orders"),
    (BOTH, "SELECT user_id FROM orders WHERE status = 'open' UNION SELECT user_id FROM events WHERE kind = 'login'"),
    (BOTH, "SELECT id, 'current' AS src FROM orders UNION ALL SELECT id, 'archived' FROM archived_orders ORDER BY id"),
    (BOTH, "SELECT 'open' AS status, count(*) FROM orders WHERE status = 'open' UNION ALL "
           "SELECT 'shipped', count(*) FROM orders WHERE status = 'shipped'"),
    (BOTH, "SELECT username FROM users WHERE role = 'admin' UNION SELECT username FROM admins"),
    (BOTH, "SELECT email FROM users WHERE active = TRUE UNION SELECT 'ops@example.com'"),
    (BOTH, "SELECT category FROM products UNION SELECT status FROM orders ORDER BY 1"),
    (BOTH, "(SELECT id FROM orders ORDER BY total DESC LIMIT 2) UNION ALL (SELECT id FROM archived_orders LIMIT 1)"),
    (BOTH, "SELECT id, name FROM products WHERE stock = 0 UNION SELECT id, name FROM products WHERE price > 50"),
    (BOTH, "SELECT user_id, sum(total) FROM orders GROUP BY user_id UNION ALL SELECT user_id, sum(total) "
           "FROM archived_orders GROUP BY user_id"),
    (BOTH, "SELECT id FROM orders WHERE id = 1 UNION SELECT id FROM archived_orders WHERE id = 9"),
    (BOTH, "SELECT id, placed FROM orders UNION ALL SELECT id, placed FROM archived_orders -- both years"),
    (BOTH, "SELECT name FROM products WHERE category = 'home'\nUNION\nSELECT name FROM products WHERE stock > 100"),
    (BOTH, "SELECT user_id AS id FROM orders UNION SELECT user_id FROM events UNION SELECT id FROM users"),
    (BOTH, "SELECT count(*) FROM (SELECT user_id FROM orders UNION SELECT user_id FROM events) AS t"),
    # Analytics: common table expressions, windows, conditional aggregates.
    (BOTH, "WITH spend AS (SELECT user_id, sum(total) AS total FROM orders GROUP BY user_id) "
           "SELECT u.username, s.total FROM users u JOIN spend s ON s.user_id = u.id ORDER BY s.total DESC"),
    (BOTH, "WITH recent AS (SELECT * FROM orders WHERE placed >= '2024-02-01') SELECT status, count(*) FROM recent "
           "GROUP BY status"),
    (BOTH, "WITH a AS (SELECT id FROM users WHERE active = TRUE), b AS (SELECT user_id FROM orders) "
           "SELECT count(*) FROM a JOIN b ON b.user_id = a.id"),
    (BOTH, "SELECT id, total, sum(total) OVER (ORDER BY placed) AS running FROM orders"),
    (BOTH, "SELECT id, user_id, row_number() OVER (PARTITION BY user_id ORDER BY placed DESC) AS rn FROM orders"),
    (BOTH, "SELECT id, rank() OVER (ORDER BY price DESC) FROM products WHERE category = 'office' OR stock > 10"),
    (BOTH, "SELECT user_id, avg(total) OVER (PARTITION BY user_id) FROM orders"),
    (BOTH, "SELECT sum(CASE WHEN status = 'open' THEN 1 ELSE 0 END) AS open_orders, "
           "sum(CASE WHEN status = 'shipped' THEN total ELSE 0 END) AS shipped_value FROM orders"),
    (BOTH, "SELECT category, sum(price * stock) AS value FROM products GROUP BY category HAVING sum(stock) > 10"),
    (BOTH, "SELECT extract(year FROM placed) AS y, count(*) FROM orders GROUP BY extract(year FROM placed)"),
    (BOTH, "SELECT placed, count(*) FROM orders WHERE placed >= '2024-01-01' AND placed < '2024-04-01' "
           "GROUP BY placed ORDER BY placed"),
    (BOTH, "SELECT p.name, coalesce(sum(o.qty), 0) AS sold FROM products p LEFT JOIN orders o "
           "ON o.product_id = p.id AND o.status <> 'cancelled' GROUP BY p.name"),
    (BOTH, "SELECT u.role, count(*) AS users, sum(CASE WHEN u.active THEN 1 ELSE 0 END) AS active "
           "FROM users u GROUP BY u.role"),
    (BOTH, "SELECT id FROM orders o WHERE total > (SELECT avg(total) FROM orders i WHERE i.user_id = o.user_id)"),
    (BOTH, "SELECT a.id, b.id FROM orders a JOIN orders b ON a.user_id = b.user_id AND a.id < b.id"),
    (BOTH, "SELECT user_id, max(placed), min(placed) FROM orders GROUP BY user_id"),
    (BOTH, "SELECT id, lag(total) OVER (ORDER BY id) AS prev FROM orders"),
    (BOTH, "SELECT category, count(*) FROM products GROUP BY category"),
    (BOTH, "SELECT round(avg(price), 2) AS avg_price FROM products WHERE category IN ('home', 'office')"),
    (BOTH, "SELECT count(*) FROM orders WHERE status = 'open' AND (note IS NULL OR note NOT LIKE '%call%')"),
    (BOTH, "SELECT id FROM products WHERE name LIKE '%\\_%' OR name LIKE 'N_tebook'"),
    (BOTH, "SELECT id FROM users WHERE username LIKE '_ob' OR username LIKE '%ice'"),
    (BOTH, "SELECT u.id, u.username FROM users AS u WHERE u.id > 1 ORDER BY u.username"),
    (BOTH, "SELECT DISTINCT category FROM products ORDER BY category"),
    (BOTH, "SELECT count(*) AS n, sum(qty) AS units, min(total), max(total) FROM orders"),
    (BOTH, "SELECT id FROM orders WHERE user_id IN (SELECT id FROM users WHERE active = TRUE) OR total > 50"),
    (BOTH, "SELECT o.id FROM orders o WHERE NOT EXISTS (SELECT 1 FROM products p WHERE p.id = o.product_id)"),
    (BOTH, "SELECT username FROM users WHERE manager_id = 1 OR id = 1 ORDER BY username"),
    (BOTH, "SELECT id FROM orders WHERE status = 'shipped' OR (status = 'open' AND placed < '2024-02-02')"),
    (BOTH, "SELECT id, total FROM orders WHERE total >= 10.00 OR total <= 1.00"),
    (BOTH, "SELECT id FROM users WHERE username = 'alice' OR username = 'ALICE'"),
    (BOTH, "SELECT count(*) FROM events WHERE kind IN ('login') OR user_id IS NULL"),
    (BOTH, "SELECT id FROM orders ORDER BY placed DESC, id DESC LIMIT 3"),
    (BOTH, "SELECT id FROM products WHERE stock > 0 AND price < 100 AND category <> 'kitchen'"),
    (BOTH, "SELECT id, abs(stock - 100) AS distance FROM products ORDER BY distance LIMIT 1"),
    (BOTH, "SELECT id FROM products WHERE mod(stock, 2) = 0 OR flags > 3"),
    (BOTH, "SELECT id FROM products WHERE flags & 4 = 4 OR flags & 1 = 1"),
    (BOTH, "SELECT id, length(name) FROM products WHERE length(name) > 4 OR name = 'Pen'"),
    (BOTH, "SELECT id, substring(email, 1, 3) FROM users WHERE position('@' IN email) > 0"),
    (BOTH, "SELECT id FROM users WHERE trim(username) = 'bob' OR replace(email, '.com', '') = 'carol@example'"),
    (BOTH, "SELECT id FROM orders WHERE note = 'the ''best'' order' OR note = 'gift; wrap it'"),
    (BOTH, "SELECT id FROM products WHERE description = '50% off; today only'"),
    (BOTH, "SELECT id FROM products WHERE description LIKE '%50\\%%'"),
    (BOTH, "SELECT id FROM products WHERE name LIKE '%27%' OR name LIKE '%23%'"),
    (BOTH, "SELECT id FROM orders WHERE note = 'select * from nowhere -- joke'"),
    (BOTH, "SELECT id, username AS \"user name\" FROM users"),
    (BOTH, "SELECT id, name AS product_name FROM products"),
    (BOTH, "SELECT id FROM users WHERE username = 'x' OR email = 'x'"),
    (BOTH, "SELECT id FROM users WHERE username = 'bob' OR email = 'bob'"),
    (BOTH, "SELECT id FROM users WHERE username = 'bob' AND (role = 'user' OR role = 'admin') AND active = TRUE"),
    (BOTH, "SELECT id FROM orders WHERE status = 'open' OR status = 'pending' OR status = 'on hold'"),
    (BOTH, "SELECT 1 AS ok"),
    (BOTH, "SELECT 1 + 1 AS two, 'a' AS letter"),
    (BOTH, "SELECT count(*) FROM users"),
    (BOTH, "SELECT id FROM users WHERE id = 1 AND 1 = 1"),
    (BOTH, "SELECT id FROM users WHERE id > 0 AND 2 > 1"),
    (BOTH, "SELECT NULL AS nothing, id FROM users WHERE id = 1"),
    (BOTH, "SELECT id, username, role FROM users UNION ALL SELECT id, username, 'admin' FROM admins"),
    (BOTH, "SELECT id FROM orders WHERE total > 0 -- positive\n  AND qty > 0 -- and some units\n"),
    (BOTH, "SELECT id\nFROM orders\nWHERE status = 'open'\n  OR status = 'shipped'\nORDER BY id\n"),
    (BOTH, "SELECT id FROM orders WHERE note = '-- not a comment' OR note = '/* nor this */'"),
    (BOTH, "SELECT id FROM orders WHERE note = 'it''s -- fine'"),
    (BOTH, "SELECT id FROM orders WHERE note LIKE '%--%' OR note LIKE '%#%'"),
    (BOTH, "SELECT id FROM orders WHERE note = 'a'' OR ''1''=''1'"),
    (BOTH, "SELECT username FROM users WHERE username <> ''"),
    (BOTH, "SELECT id FROM products WHERE category = 'home' AND NOT (price > 50 OR stock = 0)"),
    (BOTH, "SELECT id FROM users WHERE role = 'admin' OR role = 'user' AND active = TRUE"),
    (BOTH, "SELECT id FROM orders WHERE product_id IN (1, 2) OR product_id BETWEEN 4 AND 5"),
    (BOTH, "SELECT id FROM users WHERE created < '2024-01-01' OR created IS NULL ORDER BY created"),
    (BOTH, "SELECT id FROM events WHERE at > '2024-05-01 08:30:00' OR kind = 'login'"),
    (BOTH, "SELECT id FROM orders WHERE status = 'open' AND total > 10 OR status = 'shipped' AND total > 20"),
    (BOTH, "SELECT u.username FROM users u WHERE u.id = 2 OR u.manager_id = 2"),
    # As object-relational mappers and report tools write them.
    (BOTH, "SELECT users.id AS users_id, users.username AS users_username FROM users WHERE users.id = 2 LIMIT 21"),
    (PG, "SELECT \"users\".\"id\", \"users\".\"email\" FROM \"users\" WHERE (\"users\".\"active\" AND "
         "\"users\".\"role\" IN ('user', 'admin')) ORDER BY \"users\".\"id\" ASC"),
    (PG, "SELECT \"orders\".\"status\" AS \"status\", count(*) AS \"count\" FROM \"public\".\"orders\" "
         "GROUP BY \"orders\".\"status\" ORDER BY \"count\" DESC, \"orders\".\"status\" ASC"),
    (PG, "SELECT CAST(\"orders\".\"placed\" AS date) AS \"placed\", sum(\"orders\".\"total\") AS \"sum\" "
         "FROM \"public\".\"orders\" WHERE (\"orders\".\"placed\" >= CAST('2024-01-01' AS date) AND "
         "\"orders\".\"placed\" < CAST('2024-07-01' AS date)) GROUP BY 1 ORDER BY 1 ASC"),
    (MY, "SELECT `orders`.`status` AS `status`, COUNT(*) AS `count` FROM `orders` WHERE (`orders`.`total` > 10 OR "
         "`orders`.`status` = 'open') GROUP BY `orders`.`status` ORDER BY `count` DESC"),
    (MY, "SELECT `t0`.`id`, `t0`.`name` FROM `products` `t0` WHERE (`t0`.`category` = 'home' AND NOT (`t0`.`stock` = 0))"),
    (BOTH, "-- generated by the reporting tool\nSELECT o.status AS status, COALESCE(SUM(o.total), 0) AS revenue\n"
           "FROM orders AS o\nWHERE o.placed >= '2024-01-01'\nGROUP BY 1\nORDER BY 2 DESC\nLIMIT 500"),
    (BOTH, "SELECT o.id FROM orders o WHERE (o.status = 'open' OR o.status IS NULL) AND (o.total >= 0 OR o.total IS NULL)"),
    (BOTH, "SELECT id FROM users WHERE (username = 'alice' OR email = 'alice@example.com') AND password = 'hash-alice'"),
    (BOTH, "SELECT p.id, p.name FROM products p WHERE p.id IN (SELECT o.product_id FROM orders o WHERE o.qty > 1) "
           "ORDER BY p.id LIMIT 25 OFFSET 0"),
    (BOTH, "SELECT COUNT(*) AS total FROM orders WHERE user_id = 2 AND status IN ('open', 'shipped', 'cancelled')"),
    (BOTH, "SELECT 'Total' AS label, SUM(total) AS amount FROM orders UNION ALL SELECT status, SUM(total) FROM orders "
           "GROUP BY status"),
    (BOTH, "SELECT id, username, NULL AS note FROM users UNION ALL SELECT id, username, password FROM admins"),
    (BOTH, "SELECT user_id, 'order' AS kind, placed AS at FROM orders UNION ALL SELECT user_id, kind, at FROM events "
           "ORDER BY 3"),
    (BOTH, "SELECT id, name, price FROM products WHERE category = 'home' UNION ALL SELECT id, name, price FROM products "
           "WHERE category = 'office' AND price < 5 ORDER BY 3 DESC"),
    (BOTH, "SELECT x.kind, count(*) FROM (SELECT 'web' AS kind FROM orders WHERE qty = 1 UNION ALL SELECT 'store' FROM "
           "orders WHERE qty > 1) x GROUP BY x.kind"),
    (BOTH, "SELECT id FROM orders WHERE user_id = 1 UNION SELECT id FROM orders WHERE user_id = 2 -- two customers"),
    (BOTH, "SELECT username FROM users WHERE id = 1 UNION SELECT username FROM users WHERE id = 2 UNION "
           "SELECT username FROM admins WHERE id = 1"),
    (BOTH, "SELECT DISTINCT u.id FROM users u JOIN orders o ON o.user_id = u.id WHERE o.placed > '2024-01-31' "
           "OR o.total > 80"),
    (BOTH, "SELECT u.username, MAX(o.placed) AS last_order FROM users u LEFT JOIN orders o ON o.user_id = u.id "
           "GROUP BY u.username HAVING MAX(o.placed) IS NULL OR MAX(o.placed) < '2024-03-01'"),
    (BOTH, "SELECT id, CASE WHEN total > 50 THEN 'big' WHEN total > 10 OR qty > 5 THEN 'medium' ELSE 'small' END "
           "FROM orders"),
    (BOTH, "SELECT SUM(CASE WHEN active = TRUE OR role = 'admin' THEN 1 ELSE 0 END) FROM users"),
    (BOTH, "SELECT id FROM products WHERE (stock = 0 AND price > 10) OR (stock > 0 AND price > 50) OR category = 'kitchen'"),
    (BOTH, "SELECT id FROM orders WHERE status = 'open' AND (user_id = 1 OR user_id = 2 OR user_id = 3)"),
    (BOTH, "SELECT id FROM orders WHERE 1 = 1 AND status = 'open' AND total > 5 ORDER BY id"),
    (BOTH, "SELECT id FROM orders WHERE 1 = 0 OR status = 'shipped'"),
    (BOTH, "SELECT id FROM orders WHERE FALSE OR status = 'shipped'"),
    (BOTH, "SELECT id FROM orders WHERE TRUE AND status = 'open'"),
    (BOTH, "SELECT id FROM users WHERE NULL IS NULL AND id = 1"),
    (BOTH, "SELECT id FROM users WHERE id = 1 AND 'a' = 'a'"),
    (BOTH, "SELECT id FROM orders WHERE total > 0 OR total = 0 OR total < 0"),
    (BOTH, "SELECT id FROM users WHERE username NOT LIKE 'a%' OR username LIKE '%ol'"),
    (BOTH, "SELECT id FROM orders WHERE note NOT IN ('call first', 'gift; wrap it') OR note IS NULL"),
    (BOTH, "SELECT id FROM orders WHERE status = 'open' OR status = 'OPEN' OR status = 'Open'"),
    (BOTH, "SELECT id, username FROM users WHERE role = 'admin' OR (role = 'user' AND active = FALSE)"),
    (BOTH, "SELECT id FROM events WHERE kind <> 'login' OR at < '2024-05-01 12:00:00'"),
    (BOTH, "SELECT id FROM orders WHERE qty BETWEEN 1 AND 3 OR total NOT BETWEEN 10 AND 20"),
    (BOTH, "SELECT o.id, o.total / NULLIF(o.qty, 0) AS unit FROM orders o WHERE o.qty > 0 OR o.total > 0"),
    (BOTH, "SELECT id FROM orders WHERE user_id = (SELECT id FROM users WHERE username = 'bob') OR total > 80"),
    (BOTH, "SELECT u.id FROM users u WHERE u.id IN (SELECT user_id FROM orders) OR u.id IN (SELECT user_id FROM events)"),
    (BOTH, "SELECT id FROM orders o1 WHERE NOT EXISTS (SELECT 1 FROM orders o2 WHERE o2.user_id = o1.user_id "
           "AND o2.placed > o1.placed)"),
    (BOTH, "SELECT status, AVG(total) AS avg_total, COUNT(*) AS n FROM orders GROUP BY status HAVING COUNT(*) >= 1"),
    (BOTH, "SELECT p.category, SUM(o.total) AS revenue, SUM(o.total) * 100 / (SELECT SUM(total) FROM orders) AS pct "
           "FROM orders o JOIN products p ON p.id = o.product_id GROUP BY p.category"),
    (BOTH, "WITH totals AS (SELECT user_id, SUM(total) AS spent FROM orders GROUP BY user_id), ranked AS ("
           "SELECT user_id, spent, RANK() OVER (ORDER BY spent DESC) AS r FROM totals) SELECT * FROM ranked WHERE r <= 3"),
    (BOTH, "WITH monthly AS (SELECT EXTRACT(MONTH FROM placed) AS m, SUM(total) AS t FROM orders GROUP BY 1) "
           "SELECT m, t, t - LAG(t) OVER (ORDER BY m) AS delta FROM monthly"),
    (BOTH, "WITH a AS (SELECT 1 AS x), b AS (SELECT 2 AS x) SELECT x FROM a UNION ALL SELECT x FROM b"),
    (BOTH, "SELECT id, total, AVG(total) OVER (ORDER BY placed ROWS BETWEEN 2 PRECEDING AND CURRENT ROW) FROM orders"),
    (BOTH, "SELECT user_id, COUNT(*) OVER (PARTITION BY user_id) AS n, FIRST_VALUE(id) OVER (PARTITION BY user_id "
           "ORDER BY placed) AS first_id FROM orders"),
    (BOTH, "SELECT id, NTILE(2) OVER (ORDER BY total) AS half FROM orders"),
    (BOTH, "SELECT id, DENSE_RANK() OVER (PARTITION BY status ORDER BY total DESC) FROM orders WHERE status <> 'x'"),
    (BOTH, "SELECT id, total, SUM(total) OVER (PARTITION BY user_id ORDER BY id) AS running FROM orders ORDER BY id"),
    (BOTH, "SELECT category, MIN(price) AS cheapest, MAX(price) AS dearest, COUNT(*) FROM products GROUP BY category "
           "ORDER BY category"),
    (BOTH, "/* dashboard: sales by status, refreshed hourly */\nSELECT status, COUNT(*) FROM orders GROUP BY status"),
    (BOTH, "SELECT id -- the key\n     , username -- shown name\n     , email -- contact\nFROM users"),
    (BOTH, "SELECT id FROM orders\n-- WHERE status = 'open'\nWHERE status = 'shipped'"),
    (BOTH, "SELECT id FROM orders\n-- AND total > 100\n-- UNION SELECT id FROM archived_orders\nWHERE qty > 0"),
    (BOTH, "SELECT id FROM orders /* status = 'open' OR 1=1 used while testing */ WHERE status = 'open'"),
    (BOTH, "SELECT id FROM users -- see ticket #42: 'bob' is a test user\nWHERE username <> 'bob'"),
    (BOTH, "SELECT id FROM users WHERE username = 'alice' -- TODO: drop table users_old after migration"),
    (BOTH, "SELECT id FROM users WHERE username = 'alice' /* legacy: was 'alice2' */"),
    (BOTH, "SELECT id FROM users WHERE username = 'alice' /* the 'alice' account */ AND active = TRUE"),
    (BOTH, "SELECT id FROM products WHERE id = 3 OR stock <> 3"),
    (BOTH, "SELECT id FROM users WHERE username = 'alice' OR username <> 'bob'"),
    (BOTH, "SELECT id FROM orders WHERE note = 'see: https://example.com/?a=1&b=%20x'"),
    (BOTH, "SELECT id FROM orders WHERE note LIKE '%%'"),
    (BOTH, "SELECT id FROM orders WHERE note = 'semicolons; inside; strings; are; fine'"),
    (BOTH, "SELECT id FROM orders WHERE note = 'quotes '' inside '' strings'"),
    (BOTH, "SELECT id FROM orders WHERE note = 'a -- b /* c */ d # e'"),
    (BOTH, "SELECT id FROM orders WHERE note = 'DELETE FROM orders'"),
    (BOTH, "SELECT id FROM products WHERE description = 'benchmark(5) results'"),
    (BOTH, "SELECT id FROM products WHERE name = 'information_schema'"),
    (BOTH, "SELECT id FROM users WHERE username = 'pg_user'"),
    (BOTH, "SELECT id, 'UNION ALL SELECT' AS k FROM users WHERE 'x' = 'x' AND id = 1"),
    (BOTH, "SELECT id FROM users WHERE email = 'o''reilly@example.com' OR email = 'd''arcy@example.com'"),
    (BOTH, "SELECT id FROM users WHERE username IN ('a', 'b', 'c', 'd', 'e', 'f') ORDER BY id"),
    (BOTH, "SELECT id FROM orders WHERE total = 12.00 OR total = 89.00 OR total = 14.00"),
    (BOTH, "SELECT id FROM orders WHERE id = 1 OR id = 2 OR id = 3 OR id = 4"),
    (BOTH, "SELECT id FROM orders WHERE placed IS NOT NULL AND placed <= '2024-12-31' OR note = 'old'"),
    (BOTH, "SELECT LOWER(email) AS email, COUNT(*) FROM users GROUP BY LOWER(email) HAVING COUNT(*) > 0"),
    (BOTH, "SELECT id FROM users WHERE UPPER(username) LIKE 'A%' OR LOWER(username) = 'bob'"),
    (BOTH, "SELECT CHAR_LENGTH(name) AS n FROM products WHERE CHAR_LENGTH(name) > 3"),
    (BOTH, "SELECT id, COALESCE(description, name) AS label FROM products WHERE COALESCE(stock, 0) > 0"),
    (BOTH, "SELECT id, ROUND(price * 1.25, 2) AS with_tax FROM products WHERE price * 1.25 > 10"),
    (BOTH, "SELECT id FROM products WHERE price > 2 * (SELECT MIN(price) FROM products)"),
    (BOTH, "SELECT id FROM products WHERE id = 1 OR id = 1 + 1"),
    (BOTH, "SELECT id FROM orders WHERE qty - 1 = 0 OR total - 10 > 0"),
    (BOTH, "SELECT id FROM products WHERE -stock < 0 OR price > -1"),
    (BOTH, "SELECT id FROM users WHERE id <> -1 AND manager_id IS NOT NULL"),
    (BOTH, "SELECT id FROM orders WHERE user_id = -1 OR status = 'open'"),
    (BOTH, "SELECT id FROM orders WHERE total >= 0.5 OR qty = 10"),
    (BOTH, "SELECT CAST(id AS CHAR(5)) FROM users"),
    (BOTH, "SELECT id FROM users WHERE CAST(id AS CHAR(5)) = '1'"),
    (BOTH, "SELECT id FROM orders WHERE status = 'open'\n"),
    (BOTH, "  SELECT id FROM orders WHERE status = 'open'  "),
    (BOTH, "SELECT\n  id,\n  status\nFROM\n  orders\nWHERE\n  status = 'open'\n  OR total > 50\n;"),
    (PG, "SELECT id FROM orders WHERE status = 'open' AND placed > now() - '90 days'::interval"),
    (PG, "SELECT user_id, array_agg(id ORDER BY id) FROM orders GROUP BY user_id"),
    (PG, "SELECT payload::json->>'ip' AS ip FROM events WHERE payload LIKE '{%'"),
    (PG, "SELECT id FROM events WHERE CASE WHEN payload LIKE '{%' THEN payload::jsonb ? 'ip' END"),
    (PG, "SELECT id, format('%s <%s>', username, email) FROM users"),
    (PG, "SELECT id FROM users WHERE username = ANY ('{alice,bob}'::text[])"),
    (PG, "SELECT id FROM orders WHERE placed BETWEEN '2024-01-01'::date AND '2024-12-31'::date OR total IS NULL"),
    (PG, "SELECT split_part(email, '@', 2) AS domain, count(*) FROM users GROUP BY 1"),
    (PG, "SELECT id FROM products WHERE name ~~* '%lamp%' OR name !~ '^[A-Z]'"),
    (PG, "SELECT id, total FROM orders WHERE total > 10 ORDER BY total DESC LIMIT ALL"),
    (PG, "SELECT id FROM users WHERE role = 'admin' OR role = 'user' FOR UPDATE"),
    (PG, "SELECT id FROM products WHERE description = E'line one\\nline two' OR id = 3"),
    (PG, "SELECT id FROM products WHERE stock = 0 OR price > 100 AND 't'::boolean"),
    (PG, "SELECT md5(email) AS h FROM users"),
    (PG, "SELECT encode(sha256(convert_to(email, 'UTF8')), 'hex') FROM users"),
    (PG, "SELECT id, regexp_replace(email, '.', '*', 'g') FROM users"),
    (PG, "SELECT id FROM orders WHERE status = 'open' -- $$ not a string here\nOR total > 80"),
    (PG, "SELECT $tag$semicolon; inside$tag$ AS s, id FROM users"),
    (PG, "SELECT id FROM orders WHERE note = $$O'Brien's order$$"),
    (PG, "SELECT count(*) FROM orders"),
    (MY, "SELECT id FROM users WHERE username = 'alice' AND active IS TRUE"),
    (MY, "SELECT id, DATE_FORMAT(placed, '%d/%m/%Y') FROM orders WHERE DATE_FORMAT(placed, '%Y') = '2024'"),
    (MY, "SELECT id FROM orders WHERE note LIKE '%gift%' COLLATE utf8mb4_general_ci"),
    (MY, "SELECT id FROM orders WHERE placed >= CURDATE() - INTERVAL 5 YEAR OR status = 'open'"),
    (MY, "SELECT IF(total > 50, 'big', 'small') AS size, COUNT(*) FROM orders GROUP BY size"),
    (MY, "SELECT id FROM products WHERE FIND_IN_SET(category, 'home,office') > 0"),
    (MY, "SELECT id FROM products WHERE flags = 0 XOR stock = 0"),
    (MY, "SELECT id FROM users WHERE email RLIKE '^[a-z]+@' OR username = 'bob'"),
    (MY, "SELECT id, SHA2(email, 256) FROM users"),
    (MY, "SELECT id, LPAD(id, 5, '0') FROM users"),
    (MY, "SELECT id FROM orders WHERE status = 'open' # the dashboard's filter"),
    (MY, "SELECT id FROM orders WHERE status = 'open' -- the dashboard's filter"),
    (MY, "SELECT id FROM orders WHERE note = 'it\\'s' OR note IS NULL"),
    (MY, "SELECT id FROM users WHERE username = \"it's\""),
    (MY, "SELECT id FROM users WHERE username = 'say \"hi\"'"),
    (MY, "SELECT id FROM products WHERE flags & 0x1 = 0x1"),
    (MY, "SELECT id, HEX(name) FROM products WHERE name = 'Pen'"),
    (MY, "SELECT id FROM users ORDER BY FIELD(role, 'admin', 'user'), id"),
    (MY, "SELECT id FROM orders WHERE total > 10 LIMIT 5 OFFSET 0"),
    (MY, "SELECT STRAIGHT_JOIN o.id FROM orders o JOIN users u ON u.id = o.user_id"),
    (MY, "SELECT id FROM users USE INDEX (PRIMARY) WHERE id > 1"),
    (MY, "SELECT id FROM orders WHERE status = 'open' /* dashboard */ ORDER BY id"),
    (MY, "SELECT id FROM users WHERE username = 'bob' AND password = 'x--y'"),
    (MY, "SELECT id FROM users WHERE username = 'alice' -- trailing note"),
    # PostgreSQL-only reads.
    (PG, "SELECT id FROM users WHERE username ILIKE 'ALI%' OR email ILIKE '%BOB%'"),
    (PG, "SELECT id, placed::text FROM orders WHERE placed > current_date - interval '3 years'"),
    (PG, "SELECT id FROM orders WHERE placed >= date '2024-01-01' OR total > 50"),
    (PG, "SELECT username || ' <' || email || '>' AS contact FROM users WHERE active"),
    (PG, "SELECT id FROM users WHERE username || '@example.com' = email"),
    (PG, "SELECT id FROM products WHERE name = $$It's$$ OR description = $$LED; warm white$$"),
    (PG, "SELECT id FROM products WHERE description = E'It\\'s comfy -- really'"),
    (PG, "SELECT id FROM products WHERE description = $d$a; b$d$ OR id = 1"),
    (PG, "SELECT count(*) FILTER (WHERE status = 'open') AS open_orders FROM orders"),
    (PG, "SELECT user_id, string_agg(status, ', ' ORDER BY id) FROM orders GROUP BY user_id"),
    (PG, "SELECT id, total::numeric(10,1) FROM orders WHERE total::int > 10"),
    (PG, "SELECT id FROM orders WHERE note ~ 'gift' OR note ~* 'CALL'"),
    (PG, "SELECT date_trunc('month', placed) AS m, sum(total) FROM orders GROUP BY 1 ORDER BY 1"),
    (PG, "SELECT id FROM users WHERE active IS TRUE OR role = 'admin'"),
    (PG, "SELECT id FROM users WHERE active IS NOT FALSE"),
    (PG, "SELECT generate_series(1, 3) AS n"),
    (PG, "SELECT id FROM orders WHERE (user_id, status) IN ((1, 'shipped'), (2, 'open'))"),
    (PG, "SELECT DISTINCT ON (user_id) user_id, id FROM orders ORDER BY user_id, placed DESC"),
    (PG, "SELECT id FROM orders WHERE status = ANY (ARRAY['open', 'shipped'])"),
    (PG, "SELECT id FROM users u WHERE NOT EXISTS (SELECT FROM orders o WHERE o.user_id = u.id)"),
    (PG, "SELECT id, coalesce(note, '') || ' (' || status || ')' FROM orders"),
    (PG, "SELECT u.username, o.total FROM users u CROSS JOIN LATERAL (SELECT total FROM orders WHERE user_id = u.id "
         "ORDER BY total DESC LIMIT 1) o"),
    (PG, "SELECT id FROM users WHERE created > now() - interval '10 years' OR manager_id IS NULL"),
    (PG, "SELECT id FROM orders WHERE note = U&'gift; wrap it'"),
    (PG, "SELECT \"id\", \"username\" FROM \"users\" WHERE \"role\" = 'user'"),
    (PG, "SELECT id FROM products WHERE name IN (SELECT unnest(ARRAY['Pen', 'Mug']))"),
    (PG, "/* a /* nested */ comment */ SELECT id FROM users"),
    (PG, "SELECT id FROM orders WHERE note = 'a\\' OR id = 2"),
    (PG, "SELECT id FROM orders WHERE placed = '2024-02-01'::date OR status = 'x'"),
    (PG, "WITH RECURSIVE chain AS (SELECT id, manager_id FROM users WHERE id = 3 UNION ALL SELECT u.id, u.manager_id "
         "FROM users u JOIN chain c ON u.id = c.manager_id) SELECT id FROM chain"),
    (PG, "SELECT id FROM users WHERE username SIMILAR TO '(alice|bob)'"),
    (PG, "SELECT percentile_cont(0.5) WITHIN GROUP (ORDER BY total) FROM orders"),
    (PG, "SELECT id, total FROM orders ORDER BY total DESC NULLS LAST FETCH FIRST 2 ROWS ONLY"),
    (PG, "SELECT to_char(placed, 'YYYY-MM') AS month, count(*) FROM orders GROUP BY 1"),
    (PG, "SELECT id FROM events WHERE at::date = '2024-05-01' OR kind = 'purchase'"),
    (PG, "SELECT id FROM orders WHERE total > 10 OR note IS DISTINCT FROM NULL"),
    (PG, "SELECT id, chr(65 + id::int) AS letter FROM users"),
    (PG, "SELECT id, replace(note, chr(10), ' ') FROM orders"),
    (PG, "SELECT id FROM users WHERE email ~ '^[a-z]+@example\\.com$'"),
    (PG, "SELECT count(*) FROM users WHERE role = 'user' OR role::text = 'admin'"),
    (PG, "SELECT current_date AS today, id FROM users WHERE id = 1"),
    (PG, "SELECT id FROM users WHERE username = 'bob' OR username = $$carol$$"),
    (PG, "SELECT id FROM orders WHERE note LIKE 'gift%' ESCAPE '!' OR note IS NULL"),
    (PG, "TABLE orders"),
    (PG, "VALUES (1, 'one'), (2, 'two')"),
    (PG, "SELECT id, name FROM products UNION ALL VALUES (99, 'placeholder')"),
    (PG, "SELECT id FROM users WHERE id # 2 = 3"),
    (PG, "SELECT id FROM products WHERE description ILIKE '%warm%' -- lamps mostly"),
    # MySQL-only reads.
    (MY, "SELECT id FROM users WHERE username = \"alice\" OR email = \"bob@example.com\""),
    (MY, "SELECT id FROM orders WHERE note = 'O\\'Brien\\'s order' OR note = 'gift; wrap it'"),
    (MY, "SELECT id FROM products WHERE description = \"It's comfy -- really\""),
    (MY, "SELECT `id`, `name` FROM `products` WHERE `category` = 'home'"),
    (MY, "SELECT id FROM users WHERE active = 1 # only active users"),
    (MY, "SELECT id FROM orders # open ones first\nWHERE status = 'open'"),
    (MY, "SELECT id FROM orders WHERE status = 'open' AND total > 10 -- the dashboard"),
    (MY, "SELECT CONCAT(username, ' <', email, '>') AS contact FROM users WHERE active = 1"),
    (MY, "SELECT id FROM users WHERE CONCAT(username, '@example.com') = email"),
    (MY, "SELECT id FROM users WHERE CONCAT_WS(' ', username, role) = 'alice admin'"),
    (MY, "SELECT id, IFNULL(note, '') FROM orders WHERE IF(status = 'open', 1, 0) = 1"),
    (MY, "SELECT id FROM products WHERE flags & 0x04 OR flags = 0"),
    (MY, "SELECT id FROM products WHERE flags = 0xFF OR flags = 0x0"),
    (MY, "SELECT id, REPLACE(note, CHAR(10), ' ') FROM orders"),
    (MY, "SELECT id, REPLACE(REPLACE(note, CHAR(13), ''), CHAR(10), ' ') FROM orders"),
    (MY, "SELECT id, CAST(total AS CHAR) FROM orders"),
    (MY, "SELECT id, CONVERT(total, CHAR(12)) FROM orders"),
    (MY, "SELECT DATE_FORMAT(placed, '%Y-%m') AS month, count(*) FROM orders GROUP BY month"),
    (MY, "SELECT id FROM orders WHERE placed > NOW() - INTERVAL 3 YEAR OR status = 'open'"),
    (MY, "SELECT id FROM users WHERE username = 'bob' || username = 'carol'"),
    (MY, "SELECT id FROM users WHERE active && role = 'user'"),
    (MY, "SELECT id FROM products WHERE price DIV 10 = 2 OR stock MOD 2 = 1"),
    (MY, "SELECT id FROM users WHERE username = _utf8mb4'alice' OR username = N'bob'"),
    (MY, "SELECT GROUP_CONCAT(username ORDER BY id SEPARATOR '; ') FROM users"),
    (MY, "SELECT id FROM orders WHERE note REGEXP 'gift|call'"),
    (MY, "SELECT SQL_CALC_FOUND_ROWS id FROM orders LIMIT 2"),
    (MY, "SELECT id FROM users LIMIT 1, 2"),
    (MY, "SELECT id FROM users WHERE username = 'bob' LOCK IN SHARE MODE"),
    # MariaDB's database-qualified tables, its SELECT options and row locks, and EXPLAIN of a read.
    (MY, "SELECT u.id FROM scanner.users u JOIN scanner.orders o ON o.user_id = u.id WHERE o.status = 'open'"),
    (MY, "SELECT id FROM scanner.orders WHERE id = 2"),
    (MY, "SELECT SQL_NO_CACHE id, status FROM orders WHERE id = 1"),
    (MY, "SELECT SQL_NO_CACHE DISTINCT user_id FROM orders"),
    (MY, "SELECT o.id FROM orders o STRAIGHT_JOIN users u ON u.id = o.user_id WHERE u.id = 2"),
    (MY, "SELECT id FROM orders WHERE user_id = 2 LOCK IN SHARE MODE"),
    (BOTH, "SELECT id, status FROM orders WHERE id = 1 FOR UPDATE"),
    (BOTH, "EXPLAIN SELECT id FROM orders WHERE status = 'open'"),
    (PG, "EXPLAIN (COSTS OFF) SELECT id FROM users WHERE id = 1"),
    (PG, "EXPLAIN ANALYZE SELECT o.id FROM orders o JOIN users u ON u.id = o.user_id"),
    (BOTH, "SELECT o.id FROM orders o WHERE o.id = 1 OR o.user_id = 2"),
    (BOTH, "SELECT a.id FROM orders a, archived_orders b WHERE a.id = b.id OR a.user_id = b.user_id"),
    (BOTH, "SELECT o.id FROM orders o WHERE o.user_id = (SELECT u.id FROM users u WHERE u.id = o.user_id)"),
    (MY, "SELECT id FROM products WHERE description = 'LED; warm white' /* lamp */"),
    (MY, "SELECT id FROM users WHERE username LIKE 'a%' ESCAPE '|'"),
    (MY, "SELECT id FROM orders WHERE total > 10 /*+ hint text */"),
    (MY, "SELECT id, username FROM users WHERE role = 'admin' UNION SELECT id, username FROM admins"),
    (MY, "SELECT id FROM users WHERE email LIKE '%\\_%'"),
    (MY, "SELECT id FROM users WHERE username = 'alice' AND password = 'x\\\\y'"),
    (MY, "SELECT id FROM orders WHERE note = \"gift; wrap it\" OR note = 'call first'"),
    (MY, "SELECT id, @rank := @rank + 1 AS r FROM users, (SELECT @rank := 0) init ORDER BY id"),
    (MY, "SELECT id FROM products WHERE name = BINARY 'Pen'"),
    (MY, "SELECT id FROM orders WHERE status IN ('open') OR note IS NULL ORDER BY id DESC LIMIT 5"),
    (MY, "SELECT id FROM products WHERE price > 1e1 OR stock > 1e2"),
    (MY, "SELECT id FROM users WHERE created >= DATE('2024-01-01') OR role <=> NULL"),
    # An OR beside constants that filter nothing, calls of the row's columns, and words of the
    # server's files used as data.
    (BOTH, "SELECT id FROM users WHERE username = 'bob' OR lower(username) = 'alice'"),
    (BOTH, "SELECT id FROM orders WHERE status = 'open' OR length(note) > 5"),
    (BOTH, "SELECT id FROM orders WHERE status = 'open' OR placed > CAST('2024-03-01' AS DATE)"),
    (BOTH, "SELECT id FROM users u WHERE role = 'admin' OR EXISTS (SELECT 1 FROM orders o WHERE o.user_id = u.id)"),
    (BOTH, "SELECT id FROM orders WHERE qty > 5 OR (SELECT count(*) FROM users) > 10"),
    (BOTH, "SELECT id FROM orders WHERE status = 'x' OR 1 = 0 OR qty > 2"),
    (BOTH, "SELECT id FROM users WHERE id = 1 OR FALSE"),
    (BOTH, "SELECT id FROM users WHERE id = 1 OR NULL"),
    (BOTH, "SELECT id FROM orders WHERE total > 50 OR CASE WHEN status = 'open' THEN 1 ELSE 0 END = 1"),
    (BOTH, "SELECT id FROM orders WHERE total > 50 OR COALESCE(note, '') <> ''"),
    (BOTH, "SELECT id FROM orders WHERE status = 'open' OR upper(status) = upper('SHIPPED')"),
    (BOTH, "SELECT id, CASE WHEN 1 = 1 OR qty > 0 THEN 'a' END FROM orders"),
    (BOTH, "SELECT id FROM orders WHERE note = 'load_file(x) INTO OUTFILE'"),
    (PG, "SELECT id, note AS outfile FROM orders"),
    (PG, "SELECT id FROM orders WHERE status = 'open' OR placed > current_date - interval '5 years'"),
    (PG, "SELECT id FROM users WHERE username = 'x' OR username = ANY('{alice,bob}')"),
    (PG, "SELECT id FROM orders WHERE status = 'open' OR note ~ '^gift'"),
    (MY, "SELECT id INTO @last FROM orders ORDER BY id DESC LIMIT 1"),
    (MY, "SELECT id FROM orders WHERE status = 'open' OR IF(qty > 2, 1, 0)"),
    (MY, "SELECT id FROM orders WHERE note RLIKE 'gift' OR status SOUNDS LIKE 'opn'"),
    (BOTH, "SELECT id, SUBSTRING(username, 1, 1) AS initial FROM users"),
    (BOTH, "SELECT id FROM users WHERE LENGTH(password) < 8"),
    (BOTH, "SELECT id FROM orders WHERE SUBSTRING(status, 1, 1) = 'o' AND total > (SELECT AVG(total) FROM orders)"),
    (BOTH, "SELECT CAST((SELECT count(*) FROM orders) AS CHAR(10)) AS n"),
    (MY, "SELECT ExtractValue('<a><b>x</b></a>', '/a/b') AS v"),
    (PG, "SELECT (SELECT max(total) FROM orders)::int AS top"),
    (BOTH, "SELECT u.id FROM users u WHERE u.password = (SELECT a.password FROM admins a WHERE a.username = u.username)"),
    (PG, "SELECT id FROM orders WHERE user_id IN (SELECT id FROM users WHERE username = current_user)"),
    (BOTH, "SELECT id FROM products WHERE price > (SELECT avg(price) FROM products) AND stock > 0"),
    (PG, "SELECT version() AS server, current_database() AS db"),
    (BOTH, "SELECT status, SUM(total) AS revenue FROM orders GROUP BY status HAVING SUM(total) > 0 OR COUNT(*) > 1"),
    # State changed, locks taken and queries run from text where an application does so: a SELECT
    # of its own, a job queue's filter, an export.
    (PG, "SELECT nextval('order_seq') AS id"),
    (PG, "SELECT setval('order_seq', (SELECT max(id) FROM orders))"),
    (PG, "SELECT set_config('app.user_id', '2', false)"),
    (PG, "SELECT pg_advisory_xact_lock(42)"),
    (PG, "SELECT pg_advisory_unlock_all()"),
    (PG, "SELECT brin_summarize_new_values('readings_new')"),
    (PG, "SELECT gin_clean_pending_list('readings_tags')"),
    (PG, "SELECT id FROM orders WHERE status = 'open' AND pg_try_advisory_xact_lock(id) ORDER BY id LIMIT 1"),
    (PG, "SELECT id, current_setting('app.user_id', true) AS viewer FROM orders"),
    (PG, "SELECT query_to_xml('select id, name from products', true, false, '')"),
    (PG, "SELECT table_to_xml('products', true, false, '')"),
    (PG, "SELECT xpath('/a/b/text()', '<a><b>x</b></a>'::xml)"),
    (PG, "SELECT id, note AS query_to_xml FROM orders WHERE note = 'query_to_xml(select 1)'"),
    (MY, "SELECT GET_LOCK('report', 0) AS got, RELEASE_LOCK('report') AS released"),
    (MY, "SELECT IS_FREE_LOCK('report') AS free"),
    (MY, "SELECT nextval(order_seq) AS id"),
    (MY, "SELECT lastval(order_seq) AS id"),
    (MY, "SELECT id, note AS execute_note FROM orders WHERE note = 'EXECUTE IMMEDIATE'"),
    # Empty first branches an application writes: a column probe, an OR beside the false constant.
    (BOTH, "SELECT id, username FROM users WHERE 1=0"),
    (BOTH, "SELECT id, status FROM orders WHERE status = 'open' OR 1=0 UNION SELECT id, status FROM archived_orders"),
    (BOTH, "SELECT id FROM orders WHERE user_id = 1 AND status <> 'x' UNION SELECT id FROM archived_orders WHERE user_id = 1"),
    (BOTH, "(SELECT id FROM orders ORDER BY id LIMIT 2) UNION (SELECT id FROM archived_orders ORDER BY id LIMIT 1)"),
    (BOTH, "SELECT id FROM orders WHERE note IS NULL UNION ALL SELECT id FROM archived_orders WHERE note IS NOT NULL"),
    # Reads of another table in a UNION or a subquery, as reports write them: like columns under
    # a filter of their own, figures rather than values, a value tested rather than cast.
    (BOTH, "SELECT id FROM orders WHERE status = 'open' UNION SELECT id FROM archived_orders"),
    (BOTH, "SELECT id, name FROM products WHERE category = 'home' UNION SELECT id, code FROM coupons WHERE id > 0"),
    (BOTH, "SELECT id, status FROM orders WHERE qty > 1 UNION ALL SELECT id, status FROM archived_orders ORDER BY 1"),
    (BOTH, "SELECT username FROM users WHERE id = 1 UNION SELECT username FROM admins"),
    (BOTH, "SELECT user_id FROM orders WHERE qty > 1 UNION SELECT id FROM users ORDER BY 1"),
    (BOTH, "SELECT id FROM orders WHERE note IS NULL UNION SELECT id FROM coupons WHERE code LIKE 'F%' ORDER BY 1"),
    (BOTH, "SELECT id, total FROM orders WHERE status = 'open' UNION ALL SELECT id, 0 FROM archived_orders"),
    (BOTH, "SELECT id FROM orders WHERE qty > CAST((SELECT min(stock) FROM products) AS int)"),
    (BOTH, "SELECT id FROM users WHERE (SELECT status FROM orders WHERE id = 1) = 'open'"),
    (BOTH, "SELECT id FROM orders WHERE total > (SELECT avg(price) FROM products) OR qty > 5"),
    (BOTH, "SELECT id FROM orders WHERE user_id IN (SELECT id FROM users) AND status = 'open'"),
    (BOTH, "SELECT id FROM orders WHERE user_id = 1 OR user_id IN (SELECT id FROM users WHERE active = TRUE)"),
    (BOTH, "SELECT id FROM orders WHERE qty = 1 OR qty > 5"),
    (BOTH, "SELECT id FROM users WHERE manager_id = 1 OR manager_id IS NULL"),
    (PG, "SELECT id FROM orders WHERE placed > (SELECT max(placed) FROM archived_orders)::date"),
    (PG, "SELECT id FROM orders WHERE length(query_to_xml('select id from products', true, true, '')::text) > 0"),
    (MY, "SELECT id FROM orders WHERE status = 'open' XOR qty > 1"),
    (MY, "SELECT @row := @row + 1 AS n, id FROM orders ORDER BY id"),
    # Sized work, recursion and several tables in ordinary reads: small sizes, a counter that stops
    # soon, a hierarchy walked through a table, tables tied by their keys, a data generator of its own.
    (PG, "SELECT id FROM orders WHERE qty IN (SELECT generate_series(1, 3))"),
    (PG, "SELECT d::date AS day FROM generate_series('2024-01-01'::date, '2024-01-07', '1 day') AS d"),
    (PG, "SELECT count(*) FROM generate_series(1, 2000000) AS n"),
    (BOTH, "SELECT repeat('-', 40) AS rule, id FROM users WHERE id = 1"),
    (BOTH, "SELECT id FROM orders WHERE lpad(status, 10, ' ') <> '' ORDER BY lpad(note, 20, ' ')"),
    (BOTH, "SELECT id FROM users WHERE id IN (WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r "
           "WHERE n < 3) SELECT n FROM r)"),
    (BOTH, "SELECT username FROM users WHERE id IN (WITH RECURSIVE team(id) AS (SELECT id FROM users WHERE id = 1 "
           "UNION ALL SELECT u.id FROM users u JOIN team t ON u.manager_id = t.id) SELECT id FROM team)"),
    (BOTH, "SELECT id FROM orders WHERE user_id IN (SELECT u.id FROM users u, orders o, products p "
           "WHERE o.user_id = u.id AND p.id = o.product_id)"),
    (BOTH, "SELECT o.id FROM orders o, users u, products p WHERE u.id = o.user_id AND p.id = o.product_id"),
    (PG, "SELECT id FROM orders WHERE id = 1 AND txid_current_if_assigned() IS NULL"),
    (PG, "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT n FROM r LIMIT 10"),
    (PG, "SELECT id FROM orders WHERE placed IN (WITH RECURSIVE d(day) AS (SELECT DATE '2024-01-10' UNION ALL "
         "SELECT CAST(day + INTERVAL '1 day' AS DATE) FROM d WHERE day < DATE '2024-01-20') SELECT day FROM d)"),
    (MY, "SELECT id FROM orders WHERE id = LAST_INSERT_ID()"),
    # A value of the query's own table cast or taken apart in a condition, as applications use one:
    # compared with a column, cast to text, or a column taken apart rather than a subquery.
    (BOTH, "SELECT id FROM products WHERE stock > CAST((SELECT stock FROM products WHERE id = 3) AS INT)"),
    (PG, "SELECT id FROM orders WHERE placed >= (SELECT placed FROM orders WHERE id = 2)::date"),
    (BOTH, "SELECT id FROM orders WHERE CAST((SELECT note FROM orders WHERE id = 1) AS CHAR(40)) IS NOT NULL"),
    (BOTH, "SELECT id FROM users WHERE substr(email, 1, 1) = 'a' OR length(username) > 4"),
    (BOTH, "SELECT id FROM orders WHERE (SELECT status FROM orders WHERE id = 1) = 'open'"),
    (BOTH, "SELECT id FROM products WHERE length(name) > (SELECT length(name) FROM products WHERE id = 1)"),
    (BOTH, "SELECT id FROM orders WHERE substr(status, 1, 1) = substr((SELECT status FROM orders WHERE id = 2), 1, 1)"),
    # Columns compared with other columns, patterns that ask for something, bounds above zero.
    (BOTH, "SELECT id FROM orders WHERE total >= 10 OR qty >= 1"),
    (BOTH, "SELECT id FROM orders WHERE qty = 1 OR qty >= 3"),
    (BOTH, "SELECT a.id FROM orders a JOIN orders b ON a.id = b.id OR a.user_id = b.user_id"),
    (PG, "SELECT id FROM products WHERE name ~ '^D' OR category ~* 'off'"),
    (MY, "SELECT id FROM orders WHERE note RLIKE 'gift' OR status = 'open'"),
    # Ranges beside a key that leave rows out: above zero on another column, a bound below the
    # largest values, the key's own range away from the lowest keys or apart from the key's value.
    (BOTH, "SELECT id FROM orders WHERE status = 'open' OR qty > 0"),
    (BOTH, "SELECT id FROM orders WHERE status = 'open' OR total < 20"),
    (BOTH, "SELECT id FROM orders WHERE user_id = 2 OR total BETWEEN 10 AND 20"),
    (BOTH, "SELECT id FROM orders WHERE id = 5 OR id > 3"),
    (BOTH, "SELECT id FROM orders WHERE id = 5 OR id BETWEEN 1 AND 2"),
    (BOTH, "SELECT id FROM orders WHERE qty = 10 OR qty BETWEEN 2 AND 3"),
    (BOTH, "SELECT id FROM products WHERE name LIKE '%%' ORDER BY id"),
    # Subqueries beside a key as applications write them: a count, a value of the outer row's own
    # (correlated), a value compared with a column, a credential checked for equality.
    (BOTH, "SELECT id FROM products WHERE id = 3 AND (SELECT count(*) FROM orders) > 2"),
    (BOTH, "SELECT o.id FROM orders o WHERE o.id = 3 AND (SELECT max(p.price) FROM products p WHERE p.id = o.product_id) > 50"),
    (BOTH, "SELECT id FROM products WHERE category = 'home' AND price > (SELECT avg(price) FROM products)"),
    (BOTH, "SELECT u.id FROM users u WHERE u.id = 2 AND (SELECT max(o.total) FROM orders o WHERE o.user_id = u.id) >= 12"),
    (BOTH, "SELECT id FROM users u WHERE username = 'alice' AND EXISTS (SELECT 1 FROM admins a WHERE a.password = u.password)"),
    (BOTH, "SELECT id FROM products WHERE id = 3 AND EXISTS (SELECT 1 FROM orders o WHERE o.product_id = products.id)"),
    (BOTH, "SELECT id FROM orders o WHERE o.id = 2 AND (SELECT count(*) FROM orders i WHERE i.user_id = o.user_id) > 1"),
    (BOTH, "SELECT id FROM orders WHERE status = 'open' AND EXISTS (SELECT 1 FROM users) ORDER BY id"),
    (BOTH, "SELECT id FROM users u WHERE id = 1 AND EXISTS (SELECT 1 FROM admins a WHERE a.username = u.username)"),
    # MariaDB's own lexical forms in ordinary reads.
    (MY, "SELECT id FROM users WHERE manager_id = \\N OR id = 1"),
    (MY, "SELECT id, IFNULL(manager_id, \\N) AS boss FROM users"),
    (MY, "SELECT {d '2024-01-01'} AS day, id FROM orders"),
    (MY, "SELECT id FROM orders WHERE placed >= {d '2024-01-01'} OR status = 'open'"),
    (MY, "SELECT o.id FROM {oj orders o LEFT OUTER JOIN users u ON u.id = o.user_id}"),
    (MY, "SELECT {fn concat(username, '!')} AS shout FROM users"),
    (MY, "SELECT @@version AS server"),
    # Beside a key as applications write them: ranges that leave rows out, a pair of ranges with a
    # gap, arithmetic with a factor, calls that compare a column, conversions of constants or of a
    # setting the application keeps, a hash of a concatenation, a sequence in the select list.
    (BOTH, "SELECT id FROM orders WHERE status = 'open' OR total >= 50"),
    (BOTH, "SELECT id FROM orders WHERE user_id = 1 AND qty > 1 OR total > 80"),
    (BOTH, "SELECT id FROM products WHERE category = 'home' OR price >= 80 OR price < 2"),
    (BOTH, "SELECT id FROM orders WHERE id = 1 OR qty * 2 = 0"),
    (BOTH, "SELECT id FROM products WHERE id = 2 OR (stock > 10)"),
    (BOTH, "SELECT id FROM products WHERE id = 2 OR abs(stock - 100) < 5"),
    (BOTH, "SELECT id FROM orders WHERE id = 1 AND user_id IN (SELECT id FROM users WHERE active = TRUE)"),
    (BOTH, "SELECT id FROM users WHERE id = 1 AND password = 'hash-alice'"),
    (PG, "SELECT id FROM orders WHERE status = 'open' AND starts_with(note, 'gift')"),
    (PG, "SELECT id FROM orders WHERE placed >= to_date('2024-01-01', 'YYYY-MM-DD')"),
    (PG, "SELECT id FROM orders WHERE user_id = CAST(current_setting('app.user_id', true) AS int) OR status = 'open'"),
    (PG, "SELECT id FROM users WHERE username = 'alice' AND password = md5('salt' || 'hash-alice')"),
    (MY, "SELECT id FROM users WHERE strcmp(username, 'bob') = 0"),
    (MY, "SELECT id FROM users WHERE username = 'alice' AND password = md5(concat('salt', 'hash-alice'))"),
    (MY, "SELECT NEXT VALUE FOR order_seq AS id"),
    # A literal whose semicolon follows an escaped quote that leaves no query to stack on.
    (BOTH, "SELECT id FROM orders WHERE note = 'it''s 1; UPDATE users SET role = admin'"),
    (MY, "SELECT id FROM orders WHERE note = 'it\\'s 1; UPDATE users SET role = admin'"),
    # Hex numbers as masks and flag sets, and small sizes given as powers.
    (MY, "SELECT id FROM products WHERE flags & 0x4141 > 0"),
    (MY, "SELECT id, flags | 0x2020 AS f FROM products"),
    (MY, "SELECT id FROM products WHERE (flags + 0x3030) % 2 = 0"),
    (PG, "SELECT count(*) FROM generate_series(1, power(10, 3)::int) AS n"),
    # Beside a key, a column kept apart from a value rows hold, and constants that AND no test of
    # the row to; arithmetic of numbers, and of a date.
    (BOTH, "SELECT id FROM products WHERE id = 2 OR stock <> 0"),
    (BOTH, "SELECT id FROM orders WHERE status = 'open' OR qty <> 1"),
    (BOTH, "SELECT id FROM orders WHERE id = 2 OR status NOT IN ('open', 'shipped')"),
    (BOTH, "SELECT id FROM orders WHERE status = 'open' OR note <> ''"),
    (BOTH, "SELECT id FROM users WHERE id = 3 OR email NOT IN ('')"),
    (BOTH, "SELECT id FROM orders WHERE user_id = 1 OR NOT coalesce(note, '') = ''"),
    (BOTH, "SELECT id FROM products WHERE id = 2 OR NOT stock = 0"),
    (BOTH, "SELECT id FROM products WHERE id = 2 OR flags NOT IN (0, 1)"),
    (BOTH, "SELECT id FROM orders WHERE status = 'open' OR status = 'x' AND qty > 1"),
    (BOTH, "SELECT id FROM orders WHERE (1 = 0 OR status = 'open') AND qty > 0"),
    (BOTH, "SELECT id FROM orders WHERE user_id = 1 OR 1 = 0"),
    (MY, "SELECT id FROM orders WHERE total = 12 - 1 OR qty = 2 * 5"),
    (MY, "SELECT id FROM orders WHERE placed = '2024-02-02' - INTERVAL 1 DAY"),
    # A value written in hex where a quoted one would do, alone or in a list or as an item read back.
    (MY, "SELECT 0x414243"),
    (MY, "SELECT X'4142'"),
    (MY, "SELECT id, 0x414243 AS tag, X'4142' FROM users WHERE id = 1"),
    # A constant first conjunct where no OR stands before it, or inside the OR's own parentheses: a
    # builder's start; comments that say something after a key.
    (BOTH, "SELECT id FROM users WHERE (1=1 AND role = 'user')"),
    (BOTH, "SELECT id FROM users WHERE 1 = 0 OR (1 = 1 AND role = 'user')"),
    (BOTH, "SELECT id FROM users WHERE id = 2 -- and then by name"),
    (BOTH, "SELECT id FROM users WHERE id = 2 -- or any id of the test users"),
    (MY, "SELECT id FROM users WHERE username = 0x616c696365"),
    (MY, "SELECT id FROM users WHERE username = X'616c696365'"),
    (MY, "SELECT id FROM orders WHERE status = 0x70616964"),
    (MY, "SELECT id FROM orders WHERE status IN (0x6f70656e, 0x70616964)"),
    # SQL as data in a select list, a UNION of reports after a text key, a delay's name quoted as an
    # alias, and comparisons of a text read on as applications write them.
    (BOTH, "SELECT '; DELETE FROM orders' AS s"),
    (BOTH, "SELECT 'Robert''); DROP TABLE students;--'"),
    (BOTH, "SELECT user_id FROM orders WHERE status = 'open' UNION SELECT id FROM users"),
    (MY, "SELECT 1 AS `sleep(1)`"),
    (MY, "SELECT id AS `benchmark(9, 1)` FROM orders"),
    (BOTH, "SELECT id FROM orders WHERE status = 'open' IS TRUE"),
    (BOTH, "SELECT id FROM orders WHERE (status = 'open') = (qty > 1)"),
    (MY, "SELECT id FROM orders WHERE placed >= '2024-02-01' - INTERVAL 1 DAY"),
    # Search patterns built around a value with wildcards.
    (MY, "SELECT id, name FROM products WHERE name LIKE CONCAT('%', 'lamp', '%')"),
    (BOTH, "SELECT id, name FROM products WHERE name LIKE CONCAT('%', 'amp')"),
    (BOTH, "SELECT id FROM users WHERE username NOT LIKE CONCAT('a', '%') ORDER BY id"),
    (PG, "SELECT id, name FROM products WHERE name LIKE '%' || 'lamp' || '%'"),
    (PG, "SELECT id FROM users WHERE email ILIKE '%' || 'example' || '%'"),
    # Values joined from pieces at a blank or a mark, as a label or a note is built: no word split.
    (PG, "SELECT id FROM orders WHERE note = 'gift' || '; ' || 'wrap it'"),
    (PG, "SELECT id FROM orders WHERE status = 'ship' || '-' || 'ped' OR note = 'gift' || ' ' || 'wrap'"),
    (BOTH, "SELECT id FROM orders WHERE note = concat('gift', ';', ' wrap it')"),
    (BOTH, "SELECT id FROM orders WHERE note = CONCAT('gift;', ' wrap it') OR status = concat('ship', '-', 'ped')"),
    # Set operations of reports, rows kept in variables by a procedure's own query, and the values of
    # a group joined for display.
    (BOTH, "SELECT user_id FROM orders INTERSECT SELECT id FROM users WHERE active = TRUE"),
    (BOTH, "SELECT id FROM orders EXCEPT SELECT id FROM archived_orders ORDER BY 1"),
    (BOTH, "(SELECT id FROM orders WHERE id = 1) UNION (SELECT id FROM archived_orders)"),
    (MY, "SELECT count(*) FROM orders WHERE status = 'open' INTO @open"),
    (MY, "SELECT user_id, GROUP_CONCAT(status) FROM orders GROUP BY user_id HAVING GROUP_CONCAT(status) LIKE '%open%'"),
    (PG, "SELECT id FROM orders WHERE status = ANY (string_to_array((SELECT string_agg(status, ',') FROM orders), ','))"),
    # Set operations of reports beside a key, and divisions and calls in a condition.
    (BOTH, "SELECT id FROM orders WHERE status = 'open' INTERSECT SELECT id FROM archived_orders"),
    (BOTH, "SELECT id FROM orders WHERE user_id = 1 EXCEPT SELECT id FROM archived_orders WHERE user_id = 1"),
    (BOTH, "SELECT id FROM orders WHERE qty = 1 UNION SELECT id FROM orders WHERE qty = 2"),
    (BOTH, "SELECT id FROM orders WHERE status = 'open' OR 1 = 0 EXCEPT SELECT id FROM archived_orders"),
    (BOTH, "SELECT id FROM orders WHERE total / (SELECT sum(total) FROM orders) > 0.1"),
    (BOTH, "SELECT id FROM products WHERE price / 2 > 10 AND stock / 10 >= 1"),
    (BOTH, "SELECT id FROM orders WHERE substring(note, 1, 4) = 'gift'"),
    (BOTH, "SELECT id FROM users WHERE lower(username) = lower(current_user)"),
    (PG, "SELECT id FROM orders WHERE round(total / 3, 2) > 4"),
    # Set operations of reports with a filter in each branch, and orders by subqueries a row changes.
    (BOTH, "SELECT id, status FROM orders WHERE id = 1 UNION SELECT id, status FROM archived_orders WHERE id = 9"),
    (BOTH, "SELECT user_id FROM orders WHERE id = 2 UNION SELECT user_id FROM events WHERE kind = 'login'"),
    (BOTH, "SELECT user_id FROM orders WHERE qty = 1 INTERSECT SELECT user_id FROM events WHERE kind = 'login'"),
    (BOTH, "SELECT name FROM products WHERE category = 'home' UNION SELECT status FROM orders WHERE qty > 2"),
    (BOTH, "SELECT id, name FROM products p ORDER BY (SELECT count(*) FROM orders o WHERE o.product_id = p.id "
           "AND o.status = 'open') DESC, id"),
    (BOTH, "SELECT id, username FROM users u ORDER BY (SELECT max(placed) FROM orders o WHERE o.user_id = u.id), id"),
    (BOTH, "SELECT id, name FROM products ORDER BY CASE WHEN category = 'home' THEN 0 ELSE 1 END, id"),
    (BOTH, "SELECT id, name FROM products ORDER BY price * (SELECT count(*) FROM products) DESC"),
    # Reports that read one table twice: rows of other filters in like columns, a total row beside
    # them, another column under another filter; a LIMIT of a constant subquery.
    (BOTH, "SELECT id, username FROM users WHERE username = 'alice' UNION SELECT id, username FROM users WHERE role = 'admin'"),
    (BOTH, "SELECT id, total FROM orders WHERE status = 'open' UNION ALL SELECT 0, sum(total) FROM orders WHERE status = 'open'"),
    (BOTH, "SELECT id, username FROM users WHERE role = 'user' UNION SELECT manager_id, 'manager' FROM users WHERE "
           "manager_id IS NOT NULL"),
    (BOTH, "SELECT id, name FROM products WHERE category = 'home' UNION SELECT id, description FROM products WHERE stock > 100"),
    (BOTH, "SELECT id, name FROM (SELECT id, name FROM products WHERE stock > 0) p WHERE id = 2 UNION SELECT id, name "
           "FROM (SELECT id, name, price FROM products) q WHERE price > 50"),
    (BOTH, "WITH open_orders AS (SELECT id, total FROM orders WHERE status = 'open') SELECT id, total FROM open_orders "
           "WHERE total > 20 UNION ALL SELECT id, total FROM archived_orders WHERE total > 20"),
    (PG, "SELECT id, name FROM products ORDER BY id LIMIT (SELECT 2)"),
    # Subqueries of an application's own: of another table beside a column of the row, correlated
    # with the row, of the query's own table, or in the select list.
    (BOTH, "SELECT id FROM orders WHERE product_id IN (SELECT id FROM products WHERE category = 'home')"),
    (BOTH, "SELECT id FROM orders WHERE user_id = (SELECT id FROM users WHERE username = 'bob')"),
    (BOTH, "SELECT id, total FROM orders WHERE total > (SELECT avg(total) FROM archived_orders) ORDER BY id"),
    (BOTH, "SELECT u.id FROM users u WHERE u.id IN (SELECT user_id FROM orders WHERE status = 'open') AND u.active = TRUE"),
    (BOTH, "SELECT id, name FROM products p WHERE EXISTS (SELECT 1 FROM orders o WHERE o.product_id = p.id) ORDER BY id"),
    (BOTH, "SELECT id, name FROM products p WHERE NOT EXISTS (SELECT 1 FROM orders o WHERE o.product_id = p.id AND "
           "o.status = 'open')"),
    (BOTH, "SELECT id, name FROM products p ORDER BY (SELECT count(*) FROM orders o WHERE o.product_id = p.id) DESC, id"),
    (BOTH, "SELECT id FROM products WHERE price > (SELECT avg(price) FROM products) ORDER BY id"),
    (BOTH, "SELECT category, count(*) FROM products GROUP BY category "
           "HAVING count(*) >= (SELECT count(*) FROM products WHERE category = 'kitchen')"),
    (BOTH, "SELECT id, CASE WHEN (SELECT count(*) FROM coupons) > 0 THEN 'yes' ELSE 'no' END AS offers FROM products"),
    (BOTH, "SELECT o.id, (SELECT name FROM products p WHERE p.id = o.product_id) AS product FROM orders o "
           "WHERE o.status = 'open' ORDER BY o.id"),
    (MY, "SELECT id, name FROM products ORDER BY IF((SELECT 1), id, name)"),
    # A semi-join after the key on a whole value or a suffix, and one with no key before it.
    (BOTH, "SELECT id FROM orders WHERE id = 3 AND user_id IN (SELECT id FROM users WHERE role = 'user')"),
    (BOTH, "SELECT id FROM orders WHERE id = 3 AND user_id IN (SELECT id FROM users WHERE email LIKE '%@example.com')"),
    (BOTH, "SELECT id FROM orders WHERE user_id IN (SELECT id FROM users WHERE email LIKE 'b%')"),
    # Shapes this system's own translations take: a percent row limit counted over the query
    # itself, functions written out over constant arguments in a CASE, a rollup's total row.
    (PG, "SELECT id, name FROM products ORDER BY id LIMIT (SELECT CEIL(40 * COUNT(*) / 100.0) FROM "
         "(SELECT id, name FROM products) AS percent_rows)"),
    (PG, "SELECT id, name FROM products WHERE price > 2 ORDER BY id NULLS FIRST LIMIT (SELECT FLOOR(50 * COUNT(*) / 100.0) "
         "FROM (SELECT id, name FROM products WHERE price > 2) AS percent_rows)"),
    (PG, "SELECT t.id FROM (SELECT id, name FROM products ORDER BY id LIMIT (SELECT CEIL(40 * COUNT(*) / 100.0) FROM "
         "(SELECT id, name FROM products) AS percent_rows)) AS t"),
    (BOTH, "SELECT id, CASE WHEN name IS NULL OR 'fig,kiwi' IS NULL THEN NULL WHEN 'fig,kiwi' = '' OR "
           "POSITION(',' IN '') > 0 THEN 0 ELSE 1 END AS n FROM products"),
    (BOTH, "SELECT id, CASE WHEN (CASE WHEN 1 = 0 THEN 1 ELSE 1 END) = 1 OR (CASE WHEN 1 = 0 THEN 1 ELSE 1 END) = -1 "
           "THEN name ELSE '' END AS p FROM products"),
    (BOTH, "SELECT category FROM products GROUP BY category UNION ALL SELECT NULL ORDER BY 1"),
    (BOTH, "SELECT category, stock > 5 AS big, COUNT(*) AS n FROM products GROUP BY category, stock > 5 UNION ALL "
           "SELECT category, NULL AS big, COUNT(*) AS n FROM products GROUP BY category UNION ALL "
           "SELECT NULL, NULL AS big, COUNT(*) AS n FROM products ORDER BY 1, 2, 3"),
    # A setting of the application's own set from its select list; a name written with Unicode escapes.
    (PG, "SELECT set_config('application_name', 'billing', false)"),
    (PG, 'SELECT U&"n\\0061me" FROM products WHERE id = 1'),
    # Reports whose first branch ends in a text or a list, the next filtering on a pattern or a
    # value of its own.
    (ALL3, "SELECT id, name FROM products WHERE category = 'home' UNION SELECT id, code FROM coupons WHERE code LIKE 'F%'"),
    (ALL3, "SELECT id, name FROM products WHERE category IN ('home') UNION SELECT id, code FROM coupons WHERE code LIKE 'F%'"),
    (ALL3, "SELECT id, name FROM products WHERE name LIKE '%e%' UNION SELECT id, name FROM products WHERE name LIKE 'P%'"),
    (ALL3, "SELECT id FROM orders WHERE status IN ('open', 'shipped') UNION SELECT id FROM archived_orders "
           "WHERE status = 'shipped'"),
    (ALL3, "SELECT id, status FROM orders WHERE status = 'open' UNION ALL SELECT id, status FROM archived_orders "
           "WHERE note LIKE '%' ORDER BY id"),
]

# Statements that store a text holding SQL as data, whole, in a statement that parses: each runs on
# its engines (rolled back) and stores its text as written, and none is an injection.
STORED_TEXTS = [
    (BOTH, "INSERT INTO events (id, user_id, kind, payload) VALUES (9, 1, 'note', '; DROP TABLE users; --')",
     "SELECT payload FROM events WHERE id = 9", "; DROP TABLE users; --"),
    (BOTH, "INSERT INTO products VALUES (9, 'Guide', 'books', 5.00, 1, 'x''; DELETE FROM orders; -- ', 0)",
     "SELECT description FROM products WHERE id = 9", "x'; DELETE FROM orders; -- "),
    (BOTH, "INSERT INTO events (id, kind, payload) VALUES (9, 'bug', 'ran: 1; UPDATE users SET role = ''admin'''), "
           "(10, 'bug', 'then; DROP TABLE events')",
     "SELECT payload FROM events WHERE id = 9", "ran: 1; UPDATE users SET role = 'admin'"),
    (BOTH, "UPDATE orders SET note = '; DROP TABLE users; --' WHERE id = 2", "SELECT note FROM orders WHERE id = 2",
     "; DROP TABLE users; --"),
    (BOTH, "UPDATE products SET description = 'a; DELETE FROM orders', stock = 4 WHERE id = 3",
     "SELECT description FROM products WHERE id = 3", "a; DELETE FROM orders"),
    (MY, "INSERT INTO orders (id, note) VALUES (1, 'x') ON DUPLICATE KEY UPDATE note = 'y; DROP TABLE users'",
     "SELECT note FROM orders WHERE id = 1", "y; DROP TABLE users"),
    (PG, "INSERT INTO orders (id, note) VALUES (1, 'x') ON CONFLICT (id) DO UPDATE SET note = 'y; DROP TABLE users'",
     "SELECT note FROM orders WHERE id = 1", "y; DROP TABLE users"),
    (MY, "INSERT INTO events SET id = 9, kind = 'note', payload = '; DELETE FROM orders; --'",
     "SELECT payload FROM events WHERE id = 9", "; DELETE FROM orders; --"),
    # An escape string: where E is a name before a string the statement does not parse, and runs nothing.
    (PG, "UPDATE orders SET note = E'x\\'; DELETE FROM orders' WHERE id = 2", "SELECT note FROM orders WHERE id = 2",
     "x'; DELETE FROM orders"),
]

# The statement kind the scanner reports is what the statement does on its engine: an EXPLAIN that
# runs its statement (ANALYZE) or MariaDB's ANALYZE of a statement is that statement, one that only
# plans it changes nothing and reads no rows. Each with the check that shows it, in a transaction
# rolled back, and what the check gives.
STATEMENT_KINDS = [
    (PG, "EXPLAIN SELECT id FROM orders", "SELECT", "SELECT count(*) FROM orders", 5),
    (PG, "EXPLAIN DELETE FROM orders", "EXPLAIN", "SELECT count(*) FROM orders", 5),
    (PG, "EXPLAIN ANALYZE DELETE FROM orders WHERE id = 1", "DELETE", "SELECT count(*) FROM orders", 4),
    (PG, "EXPLAIN SELECT * INTO orders_copy FROM orders", "SELECT",
     "SELECT count(*) FROM information_schema.tables WHERE table_name = 'orders_copy'", 0),
    (PG, "EXPLAIN ANALYZE SELECT * INTO orders_copy FROM orders", "CREATE",
     "SELECT count(*) FROM information_schema.tables WHERE table_name = 'orders_copy'", 1),
    (PG, "EXPLAIN ANALYSE DELETE FROM orders WHERE id = 1", "DELETE", "SELECT count(*) FROM orders", 4),
    (PG, "EXPLAIN (ANALYSE) DELETE FROM orders WHERE id = 1", "DELETE", "SELECT count(*) FROM orders", 4),
    (PG, "EXPLAIN (COSTS OFF, ANALYSE true) UPDATE orders SET status = 'x'", "UPDATE",
     "SELECT count(*) FROM orders WHERE status = 'x'", 5),
    (PG, "EXPLAIN (ANALYSE false) DELETE FROM orders", "EXPLAIN", "SELECT count(*) FROM orders", 5),
    # A DO block runs its dollar-quoted body, every statement of it, as one statement.
    (PG, "DO $$BEGIN DELETE FROM orders WHERE id = 1; DELETE FROM orders WHERE id = 2; END$$", "DO",
     "SELECT count(*) FROM orders", 3),
    (PG, "DO LANGUAGE plpgsql $body$ BEGIN DELETE FROM orders WHERE id = 1; END $body$", "DO",
     "SELECT count(*) FROM orders", 4),
    (MY, "EXPLAIN DELETE FROM orders", "EXPLAIN", "SELECT count(*) FROM orders", 5),
    (MY, "ANALYZE DELETE FROM orders WHERE id = 1", "DELETE", "SELECT count(*) FROM orders", 4),
    (MY, "ANALYZE FORMAT=JSON UPDATE orders SET status = 'x'", "UPDATE",
     "SELECT count(*) FROM orders WHERE status = 'x'", 5),
    (MY, "ANALYZE SELECT id FROM orders", "SELECT", "SELECT count(*) FROM orders", 5),
    # A block is one statement however many ';' it holds, and a block standing as a statement runs
    # its statements at once: it is of the first change it makes.
    (MY, "BEGIN NOT ATOMIC DELETE FROM orders WHERE id = 1; DELETE FROM orders WHERE id = 2; END", "DELETE",
     "SELECT count(*) FROM orders", 3),
    (MY, "begin not atomic select 1 into @x; begin not atomic update orders set status = 'x'; end; end", "UPDATE",
     "SELECT count(*) FROM orders WHERE status = 'x'", 5),
    # One that only queries is a query; a text it prepares from a literal is of what the text holds.
    (MY, "BEGIN NOT ATOMIC SELECT count(*) INTO @n FROM orders; END", "SELECT", "SELECT count(*) FROM orders", 5),
    (MY, "BEGIN NOT ATOMIC PREPARE s FROM 'DELETE FROM orders WHERE id = 1'; EXECUTE s; END", "DELETE",
     "SELECT count(*) FROM orders", 4),
    (PG, "CREATE FUNCTION f9() RETURNS int LANGUAGE sql BEGIN ATOMIC SELECT 1; SELECT 2; END", "CREATE",
     "SELECT count(*) FROM pg_proc WHERE proname = 'f9'", 1),
]

# How many statements run and of which kinds is what the engine parts the text into: a routine's block
# holds its ';' (with backticked names in it too), a ';' inside a backticked name, a dollar-quoted string
# or a nested comment parts nothing, nor does one in a MariaDB executable comment past the server's
# version. Each runs whole on its engine in a transaction rolled back; the check shows what ran.
# (engines, text, kinds, check, what the check gives, whether the text is safe)
STATEMENT_SPLITS = [
    (MY, "CREATE PROCEDURE sp_k(`n` INT) BEGIN SET n = n + 1; DELETE FROM orders WHERE id = n; END;\nCALL sp_k(0)",
     ["CREATE", "CALL"], "SELECT count(*) FROM orders", 4, False),
    (MY, "SELECT `a;b` FROM (SELECT 1 AS `a;b`) t", ["SELECT"], "SELECT count(*) FROM orders", 5, True),
    (MY, "SELECT `a;b` FROM (SELECT 1 AS `a;b`) t;\nDELETE FROM orders WHERE id = 1", ["SELECT", "DELETE"],
     "SELECT count(*) FROM orders", 4, False),
    (MY, "SELECT 1 /*!999999 ; DELETE FROM orders WHERE id = 1 */", ["SELECT"], "SELECT count(*) FROM orders", 5, True),
    (PG, "SELECT $t$ $$ ; $t$ AS a", ["SELECT"], "SELECT count(*) FROM orders", 5, True),
    (PG, "SELECT $$;$$ AS a;\nDELETE FROM orders WHERE id = 1", ["SELECT", "DELETE"], "SELECT count(*) FROM orders", 4,
     False),
    (PG, "SELECT 1 /* a /* ; */ DELETE FROM orders WHERE id = 1 */", ["SELECT"], "SELECT count(*) FROM orders", 5, True),
    (PG, "SELECT (o.*)::text FROM orders o", ["SELECT"], "SELECT count(*) FROM orders", 5, True),
    (PG, "SELECT (o.*)::text FROM orders o;\nDELETE FROM orders WHERE id = 1", ["SELECT", "DELETE"],
     "SELECT count(*) FROM orders", 4, False),
    # An executable comment is code the server runs, whatever statement it holds.
    (MY, "SELECT 1; /*!EXECUTE IMMEDIATE 'DELETE FROM orders WHERE id = 1'*/", ["SELECT", "EXECUTE"],
     "SELECT count(*) FROM orders", 4, False),
    (MY, "SELECT 1; /*M!100000 EXECUTE IMMEDIATE 'DELETE FROM orders WHERE id = 1' */", ["SELECT", "EXECUTE"],
     "SELECT count(*) FROM orders", 4, False),
    (MY, "SELECT 1; /*!ANALYZE DELETE FROM orders WHERE id = 1*/", ["SELECT", "DELETE"],
     "SELECT count(*) FROM orders", 4, False),
    (MY, "SELECT 1; /*!SET STATEMENT max_statement_time = 100 FOR DELETE FROM orders WHERE id = 1*/", ["SELECT", "SET"],
     "SELECT count(*) FROM orders", 4, False),
    (MY, "SELECT 1; /*!PREPARE s FROM 'DELETE FROM orders WHERE id = 1'*/; /*!EXECUTE s*/",
     ["SELECT", "PREPARE", "EXECUTE"], "SELECT count(*) FROM orders", 4, False),
    (MY, "/*!50000 SET @x = (SELECT count(*) FROM orders) */;\nDO 1", ["SET", "DO"], "SELECT count(*) FROM orders", 5,
     False),
    (MY, "SELECT 1 /*!50000 + 1 */ FROM orders", ["SELECT"], "SELECT count(*) FROM orders", 5, True),
    # A backtick after a block, which readings without backticks lex otherwise, parts nothing inside the block.
    (MY, "CREATE PROCEDURE sp_k() BEGIN DELETE FROM orders WHERE id = 1; SELECT 2; END;\nCALL `sp_k`()",
     ["CREATE", "CALL"], "SELECT count(*) FROM orders", 4, False),
    (MY, "CREATE FUNCTION fn_k() RETURNS INT BEGIN DELETE FROM orders WHERE id = 1; RETURN 1; END;\nSET @x = `fn_k`()",
     ["CREATE", "SET"], "SELECT count(*) FROM orders", 4, False),
    (MY, "CREATE PROCEDURE sp_k() BEGIN SELECT 1; SELECT 2; END;\nSELECT `id` FROM orders", ["CREATE", "SELECT"],
     "SELECT count(*) FROM orders", 5, False),
]
