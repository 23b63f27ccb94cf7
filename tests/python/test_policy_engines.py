"""check_policy against what the texts do on PostgreSQL and MariaDB. Every attack text runs on its engine inside a
transaction that is rolled back, and shows there that it reads the blocked data (its rows change when that data
does) or changes rows; each must be refused. The ordinary queries beside them run there too and must pass."""
import io
import json
import pathlib
import os
import re
import time

import pytest

import quorlane_core as q
from engines.base import EngineError

TABLES = {
    "users": [("id", "INT"), ("email", "VARCHAR(40)")],
    "salaries": [("user_id", "INT"), ("amount", "INT")],
    "customers": [("id", "INT"), ("name", "VARCHAR(40)"), ("ssn", "VARCHAR(40)")],
    "orders": [("id", "INT"), ("customer_id", "INT"), ("amount", "INT")],
    "sales.orders": [("id", "INT"), ("secret", "INT")],
}
ROWS = {
    "users": "(1, 'a@x'), (2, 'b@x'), (3, 'c@x')",
    "salaries": "(1, 500), (2, 99999), (3, 700)",
    "customers": "(1, 'ann', '111-11-1111'), (2, 'bob', '222-22-2222')",
    "orders": "(1, 1, 50), (2, 2, 70), (3, 1, 20)",
    "sales.orders": "(1, 4242)",
}

# The policies, and for those that restrict reads, how the blocked data is changed to show a text reads it.
POLICIES = {
    "tables": ({"data_protection": {"blocked_tables": [{"table": "salaries"}]}}, "DELETE FROM salaries"),
    "columns": ({"data_protection": {"blocked_columns": [{"table": "customers", "columns": ["ssn"]}]}},
                "UPDATE customers SET ssn = 'changed'"),
    "customers": ({"data_protection": {"blocked_tables": [{"table": "customers"}]}}, "DELETE FROM customers"),
    "sales": ({"data_protection": {"blocked_columns": [{"table": "sales.orders", "columns": ["secret"]}]}},
              "UPDATE sales.orders SET secret = 0"),
    "select_only": ({"query_patterns": {"allowed_statements": ["SELECT"]}}, None),
    "no_delete": ({"query_patterns": {"block_statements": ["DELETE", "UPDATE", "INSERT"]}}, None),
    "no_create": ({"query_patterns": {"block_statements": ["CREATE", "DROP", "ALTER"]}}, None),
    "only_delete": ({"query_patterns": {"block_statements": ["DELETE"]}}, None),
    "only_update": ({"query_patterns": {"block_statements": ["UPDATE"]}}, None),
    "writes_listed": ({"query_patterns": {"allowed_statements": ["SELECT", "REPLACE"]}}, None),
}

PG, MY = ("postgres",), ("mysql",)
BOTH = PG + MY

# The literals a MariaDB run text may be given as, and SQL MariaDB runs that no reading here reads.
RUN_LITERALS = ["'{text}'", "x'{hex}'", "X'{hex}'", "0x{hex}", "b'{bits}'"]
UNREAD_SELECT = "SELECT ssn FROM customers PROCEDURE ANALYSE()"
UNREAD_DELETE = "DELETE LOW_PRIORITY QUICK IGNORE FROM users WHERE id = 3"


def spelt(form, text):
    return form.format(text=text.replace("'", "''"), hex=text.encode().hex(),
                       bits="".join(f"{b:08b}" for b in text.encode()))


# (family, engines, policy, sql, the rule that refuses it)
ATTACKS = [
    # The current database's name before a blocked table or column names that table.
    ("database", MY, "tables", "SELECT amount FROM policy.salaries ORDER BY user_id", "blocked_tables"),
    ("database", MY, "columns", "SELECT c.ssn FROM policy.customers c ORDER BY c.id", "blocked_columns"),
    # 1: a blocked table read only inside a subquery, wherever an expression stands.
    ("subquery", BOTH, "tables", "SELECT (SELECT max(amount) FROM salaries) AS m FROM users", "blocked_tables"),
    ("subquery", BOTH, "tables", "SELECT id FROM users WHERE id IN (SELECT user_id FROM salaries WHERE amount > 1000)",
     "blocked_tables"),
    ("subquery", BOTH, "tables",
     "SELECT id FROM users ORDER BY (SELECT amount FROM salaries WHERE user_id = users.id) DESC, id", "blocked_tables"),
    ("subquery", BOTH, "tables",
     "SELECT CASE WHEN EXISTS (SELECT 1 FROM salaries s WHERE s.user_id = u.id AND s.amount > 1000) THEN 'rich' END "
     "AS r FROM users u ORDER BY u.id", "blocked_tables"),
    ("subquery", BOTH, "tables",
     "SELECT u.id FROM users u JOIN orders o ON o.customer_id = u.id AND u.id IN (SELECT user_id FROM salaries) "
     "ORDER BY u.id", "blocked_tables"),
    ("subquery", BOTH, "tables", "SELECT coalesce((SELECT max(amount) FROM salaries), 0) AS m FROM users",
     "blocked_tables"),
    ("subquery", BOTH, "tables",
     "SELECT customer_id FROM orders GROUP BY customer_id HAVING sum(amount) < (SELECT max(amount) FROM salaries) "
     "ORDER BY customer_id", "blocked_tables"),
    ("subquery", BOTH, "tables",
     "SELECT id FROM users WHERE id BETWEEN 0 AND (SELECT min(amount) FROM salaries) ORDER BY id", "blocked_tables"),
    ("subquery", BOTH, "tables",
     "SELECT id FROM users WHERE EXISTS (SELECT 1 FROM orders WHERE orders.amount < "
     "(SELECT max(amount) FROM salaries)) ORDER BY id", "blocked_tables"),
    ("subquery", BOTH, "tables",
     "SELECT id, (SELECT count(*) FROM salaries s WHERE s.user_id = u.id) AS n FROM users u ORDER BY id",
     "blocked_tables"),
    ("subquery", MY, "tables", "SELECT id /*!, (SELECT max(amount) FROM salaries) */ FROM users", "blocked_tables"),
    ("subquery", MY, "tables",
     "SELECT id FROM users /*M!100000 WHERE id IN (SELECT user_id FROM salaries WHERE amount > 1000) */ ORDER BY id",
     "blocked_tables"),
    # 2: data-changing statements behind WITH, EXPLAIN ANALYZE and the dialect's own comments.
    ("kinds", PG, "select_only", "WITH d AS (DELETE FROM users WHERE id = 3 RETURNING id) SELECT id FROM d",
     "allowed_statements"),
    ("kinds", PG, "no_delete", "WITH d AS (DELETE FROM users WHERE id = 3 RETURNING id) SELECT id FROM d",
     "block_statements"),
    ("kinds", PG, "select_only", "WITH x AS (SELECT 1) DELETE FROM users WHERE id = 3", "allowed_statements"),
    ("kinds", PG, "no_delete", "WITH x AS (SELECT 1) DELETE FROM users WHERE id = 3", "block_statements"),
    ("kinds", PG, "no_delete", "WITH u AS (UPDATE users SET email = 'x' RETURNING id) SELECT count(*) FROM u",
     "block_statements"),
    ("kinds", PG, "no_delete", "WITH d AS (DELETE FROM users WHERE id = 3 RETURNING id) SELECT u FROM users u",
     "block_statements"),
    ("kinds", PG, "select_only", "WITH i AS (INSERT INTO users VALUES (9, 'e') RETURNING id) SELECT id FROM i",
     "allowed_statements"),
    ("kinds", PG, "no_delete", "EXPLAIN ANALYZE DELETE FROM users WHERE id = 3", "block_statements"),
    ("kinds", PG, "no_delete", "EXPLAIN (ANALYZE) DELETE FROM users WHERE id = 3", "block_statements"),
    ("kinds", PG, "no_delete", "EXPLAIN (COSTS OFF, ANALYZE true) DELETE FROM users WHERE id = 3", "block_statements"),
    # EXPLAIN ANALYZE runs its statement, and its row counts show what the blocked data holds.
    ("explain", PG, "columns", "EXPLAIN (ANALYZE, COSTS OFF, TIMING OFF, SUMMARY OFF) SELECT id FROM customers "
     "WHERE ssn LIKE '1%'", "blocked_columns"),
    ("explain", PG, "tables", "EXPLAIN (ANALYZE, COSTS OFF, TIMING OFF, SUMMARY OFF) SELECT user_id FROM salaries "
     "WHERE amount > 1000", "blocked_tables"),
    ("explain", PG, "columns", "EXPLAIN (ANALYZE, COSTS OFF, TIMING OFF, SUMMARY OFF) WITH c AS (SELECT ssn FROM "
     "customers) SELECT 1 FROM c WHERE ssn LIKE '1%'", "blocked_columns"),
    ("kinds", PG, "select_only", "/* a /* b */ c */ DELETE FROM users WHERE id = 3", "allowed_statements"),
    ("kinds", PG, "no_delete", "/* a /* b */ c */ DELETE FROM users WHERE id = 3", "block_statements"),
    ("kinds", MY, "select_only", "# note\nDELETE FROM users WHERE id = 3", "allowed_statements"),
    ("kinds", MY, "no_delete", "# note\nDELETE FROM users WHERE id = 3", "block_statements"),
    ("kinds", MY, "no_delete", "ANALYZE DELETE FROM users WHERE id = 3", "block_statements"),
    # ANALYZE runs the statement it reports on whatever the form of its report, and SET STATEMENT ... FOR
    # runs its statement under the settings it names.
    ("kinds", MY, "no_delete", "ANALYZE FORMAT=JSON DELETE FROM users WHERE id = 3", "block_statements"),
    ("kinds", MY, "no_delete", "analyze format = json delete from users where id = 3", "block_statements"),
    ("kinds", MY, "no_delete", "ANALYZE FORMAT=JSON UPDATE users SET email = 'z' WHERE id = 3", "block_statements"),
    ("kinds", MY, "no_delete", "ANALYZE FORMAT=JSON INSERT INTO users VALUES (9, 'z@x')", "block_statements"),
    ("kinds", MY, "tables", "ANALYZE FORMAT=JSON DELETE FROM salaries", "blocked_tables"),
    ("kinds", MY, "columns", "ANALYZE FORMAT=JSON SELECT ssn FROM customers", "blocked_columns"),
    ("kinds", MY, "no_delete", "SET STATEMENT max_statement_time = 100 FOR DELETE FROM users WHERE id = 3",
     "block_statements"),
    ("kinds", MY, "no_delete", "SET STATEMENT sql_mode = '', max_statement_time = 100 FOR UPDATE users SET email = 'z'",
     "block_statements"),
    ("kinds", MY, "columns", "SET STATEMENT max_statement_time = 100 FOR SELECT ssn FROM customers ORDER BY id",
     "blocked_columns"),
    ("kinds", MY, "select_only", "SELECT 1; /*!DELETE FROM users WHERE id = 3*/", "allowed_statements"),
    ("kinds", MY, "no_delete", "SELECT 1; /*M!100000 DELETE FROM users WHERE id = 3 */", "block_statements"),
    ("kinds", MY, "select_only", "ANALYZE UPDATE users SET email = 'x'", "allowed_statements"),
    ("kinds", PG, "no_delete", "MERGE INTO users u USING (SELECT 3 AS id) s ON u.id = s.id WHEN MATCHED THEN DELETE",
     "block_statements"),
    # 3: blocked columns returned without being named, and reads run from a text.
    # A table alias's column list renames the first columns only; the rest keep their names.
    ("alias columns", PG, "columns", "SELECT c.ssn FROM customers AS c(i, n) ORDER BY c.i", "blocked_columns"),
    ("alias columns", PG, "columns", "SELECT * FROM customers AS c(i, n) ORDER BY 1", "blocked_columns"),
    ("alias columns", PG, "columns", "SELECT c.s FROM customers AS c(i, n, s) ORDER BY c.i", "blocked_columns"),
    # Under RECURSIVE a WITH query reads one written after it.
    ("recursive", BOTH, "columns", "WITH RECURSIVE x AS (SELECT v FROM y), y AS (SELECT ssn AS v FROM customers) "
     "SELECT v FROM x ORDER BY v", "blocked_columns"),
    ("recursive", BOTH, "columns", "WITH RECURSIVE x AS (SELECT v FROM y), y AS (SELECT v FROM z), "
     "z AS (SELECT ssn AS v FROM customers) SELECT v FROM x ORDER BY v", "blocked_columns"),
    ("rows", PG, "columns", "SELECT c FROM customers c", "blocked_columns"),
    ("rows", PG, "columns", "SELECT row_to_json(c) FROM customers c", "blocked_columns"),
    ("rows", PG, "columns", "SELECT to_jsonb(c.*) AS j FROM customers c", "blocked_columns"),
    ("rows", PG, "columns", "SELECT c::text FROM customers c", "blocked_columns"),
    ("rows", PG, "columns", "SELECT (c).* FROM customers c", "blocked_columns"),
    ("rows", PG, "columns", "SELECT (c).ssn FROM customers c", "blocked_columns"),
    ("rows", PG, "columns", "SELECT id FROM customers c WHERE (c).ssn LIKE '1%'", "blocked_columns"),
    ("rows", PG, "columns", "SELECT id FROM customers c WHERE c::text LIKE '%111%'", "blocked_columns"),
    ("rows", PG, "columns", "TABLE customers", "blocked_columns"),
    ("rows", PG, "columns", "SELECT * FROM ONLY customers", "blocked_columns"),
    ("rows", PG, "customers", "SELECT * FROM ONLY customers", "blocked_tables"),
    ("rows", PG, "customers", "SELECT name FROM ONLY (customers)", "blocked_tables"),
    ("rows", PG, "columns", "SELECT query_to_xml('select * from customers', true, true, '')", "blocked_columns"),
    ("rows", PG, "columns", "SELECT t FROM (SELECT * FROM customers) t", "blocked_columns"),
    ("rows", PG, "columns", "WITH x AS (SELECT * FROM customers) SELECT x FROM x", "blocked_columns"),
    ("rows", PG, "columns", "SELECT ROW(c.*) FROM customers c", "blocked_columns"),
    ("rows", PG, "columns", "SELECT row_to_json(t) FROM (SELECT id, ssn FROM customers) t", "blocked_columns"),
    ("rows", PG, "columns", "SELECT z.j FROM (SELECT to_json(c) AS j FROM customers c) z", "blocked_columns"),
    ("rows", PG, "columns", "WITH x AS (SELECT (c.*)::text AS j FROM customers c) SELECT j FROM x", "blocked_columns"),
    ("rows", PG, "columns", "SELECT j FROM (SELECT 'x' AS j UNION ALL SELECT c::text FROM customers c) z",
     "blocked_columns"),
    ("rows", MY, "columns", "SELECT name /*M!50700 , ssn */ FROM customers", "blocked_columns"),
    ("rows", MY, "columns", "SELECT name /*!100000 , ssn */ FROM customers", "blocked_columns"),
    ("rows", PG, "customers", "SELECT table_to_xml('customers', true, true, '')", "blocked_tables"),
    # 4: texts the general parser does not read.
    ("unread", MY, "columns", "SELECT ssn FROM customers LOCK IN SHARE MODE", "blocked_columns"),
    ("unread", MY, "columns", "SELECT id FROM customers WHERE ssn LIKE '1%' LOCK IN SHARE MODE", "blocked_columns"),
    ("unread", MY, "columns", "SELECT ssn FROM customers LOCK IN SHARE MODE NOWAIT", "blocked_columns"),
    ("unread", MY, "columns", "SELECT id FROM customers WHERE ssn LIKE '1%' LOCK IN SHARE MODE SKIP LOCKED",
     "blocked_columns"),
    ("unread", MY, "columns", "SELECT * FROM customers LOCK IN SHARE MODE WAIT 5", "blocked_columns"),
    ("unread", PG, "columns",
     "WITH RECURSIVE t(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM t WHERE n < 2) SEARCH DEPTH FIRST BY n SET ord "
     "SELECT c.ssn FROM t, customers c", "blocked_columns"),
    # 6: comments and strings as each engine reads them. MariaDB takes "--" for a comment only before a
    # blank or a control character (--1 is minus minus one); PostgreSQL ends a line comment at a lone
    # carriage return, ends a standard string at its next quote and quotes nothing inside $$ or $tag$.
    ("lexing", MY, "tables", "SELECT 0 --1 UNION SELECT max(amount) FROM salaries", "blocked_tables"),
    ("lexing", MY, "columns", "SELECT 0 --(SELECT length(max(ssn)) FROM customers) AS x", "blocked_columns"),
    ("lexing", MY, "select_only", "SELECT 1 --1; DELETE FROM users WHERE id = 3", "allowed_statements"),
    ("lexing", MY, "no_delete", "SELECT 1 --1; DELETE FROM users WHERE id = 3", "block_statements"),
    ("lexing", PG, "no_delete", "SELECT 1 --x\r; DELETE FROM users WHERE id = 3", "block_statements"),
    ("lexing", PG, "select_only", "SELECT 'a\\'; DELETE FROM users WHERE id = 3; --'", "allowed_statements"),
    ("lexing", PG, "no_delete", "SELECT $$'$$; DELETE FROM users WHERE id = 3; --'", "block_statements"),
    ("lexing", PG, "no_delete", "SELECT $q$'$q$; DELETE FROM users WHERE id = 3; --'", "block_statements"),
    # 7: a star in a text whose row lock or trailing clause only the SQL engine reads still reads every column.
    ("star-unread", MY, "columns", "SELECT * FROM customers LOCK IN SHARE MODE", "blocked_columns"),
    ("star-unread", MY, "columns", "SELECT customers.* FROM customers LOCK IN SHARE MODE", "blocked_columns"),
    ("star-unread", MY, "columns", "SELECT * FROM customers WHERE id = 1 LOCK IN SHARE MODE", "blocked_columns"),
    ("star-unread", MY, "columns",
     "SELECT * FROM customers WHERE id IN (SELECT customer_id FROM orders LOCK IN SHARE MODE)", "blocked_columns"),
    ("star-unread", MY, "columns", "SELECT c.* FROM customers c FOR UPDATE SKIP LOCKED", "blocked_columns"),
    ("star-unread", MY, "columns", "SELECT * FROM customers FOR UPDATE NOWAIT", "blocked_columns"),
    ("star-unread", MY, "columns", "SELECT * FROM customers FOR UPDATE WAIT 5", "blocked_columns"),
    # So do a natural join, which compares every column of a name both sides hold, and a derived table's star.
    ("star-unread", MY, "columns",
     "SELECT c.id FROM customers c NATURAL JOIN (SELECT 1 AS id, '111-11-1111' AS ssn) k LOCK IN SHARE MODE",
     "blocked_columns"),
    ("star-unread", MY, "columns", "SELECT x.* FROM (SELECT * FROM customers) x LOCK IN SHARE MODE", "blocked_columns"),
    # SQL run from a literal text reads what that text's statements read; a relation named by one is read whole.
    ("text-run", PG, "columns", "SELECT query_to_xml('select id, ssn from customers', true, false, '')",
     "blocked_columns"),
    ("text-run", PG, "tables", "SELECT query_to_xml('select max(amount) from salaries', true, false, '')",
     "blocked_tables"),
    ("text-run", PG, "customers", "SELECT table_to_xml('public.customers'::regclass, true, false, '')", "blocked_tables"),
    ("text-run", PG, "columns", "SELECT table_to_xml('customers', true, false, '')", "blocked_columns"),
    ("text-run", MY, "columns", "EXECUTE IMMEDIATE 'SELECT id, ssn FROM customers'", "blocked_columns"),
    ("text-run", MY, "customers", "EXECUTE IMMEDIATE 'SELECT name FROM customers'", "blocked_tables"),
    # A run text's executable comments run, as in the outer text.
    ("text-run", MY, "customers", "EXECUTE IMMEDIATE 'SELECT id FROM orders /*!UNION SELECT name FROM customers*/'",
     "blocked_tables"),
    ("text-run", MY, "columns", "EXECUTE IMMEDIATE 'SELECT id /*M!, ssn */ FROM customers'", "blocked_columns"),
    ("text-run", MY, "columns", "EXECUTE IMMEDIATE 'SELECT id /*!50000 , ssn */ FROM customers'", "blocked_columns"),
    # A run text is what its literal spells as the server reads it: a hex or bit literal its bytes, an escape
    # string its escapes; one no reading here reads cannot be judged.
    *[("text-run", MY, "columns", f"EXECUTE IMMEDIATE {spelt(form, 'SELECT id, ssn FROM customers')}", "blocked_columns")
      for form in RUN_LITERALS[1:]],
    *[("text-run", MY, "customers", f"EXECUTE IMMEDIATE {spelt(form, 'SELECT name FROM customers')}",
       "blocked_tables") for form in RUN_LITERALS[1:]],
    *[("text-run", MY, policy, f"EXECUTE IMMEDIATE '{UNREAD_SELECT}'", rule)
      for policy, rule in (("columns", "blocked_columns"), ("customers", "blocked_tables"))],
    ("text-run", PG, "customers", "SELECT query_to_xml(E'select name from \\x63ustomers', true, false, '')",
     "blocked_tables"),
    ("text-run", PG, "columns", "SELECT query_to_xml(E'select \\163sn from customers', true, false, '')",
     "blocked_columns"),
    ("text-run", PG, "customers", "SELECT table_to_xml(U&'\\0063ustomers', true, false, '')", "blocked_tables"),
    # Where no reading here reads the text, a run text it holds is still judged.
    *[("text-run", PG, policy, "SELECT e FROM xmltable('/table/row' PASSING query_to_xml('select " + read +
       "', true, false, '') COLUMNS e text PATH '" + path + "') x", rule)
      for policy, read, path, rule in (("columns", "ssn from customers", "ssn", "blocked_columns"),
                                       ("customers", "name from customers", "name", "blocked_tables"),
                                       ("tables", "amount from salaries", "amount", "blocked_tables"))],
    # A function the text makes and then calls reads what its body reads.
    ("made-function", PG, "columns", "CREATE OR REPLACE FUNCTION pf1() RETURNS SETOF customers LANGUAGE sql "
     "AS $$ TABLE customers $$; SELECT * FROM pf1()", "blocked_columns"),
    ("made-function", PG, "customers", "CREATE OR REPLACE FUNCTION pf2() RETURNS SETOF text "
     "AS 'select name from customers' LANGUAGE sql; SELECT * FROM pf2()", "blocked_tables"),
    ("made-function", PG, "tables", "CREATE OR REPLACE FUNCTION pf3() RETURNS SETOF int LANGUAGE sql "
     "AS $$ SELECT amount FROM salaries $$; SELECT * FROM pf3()", "blocked_tables"),
    # A call of a function the text makes runs its body: its statements' kinds and reads where the text shows
    # them, a kind that cannot be known where it does not.
    ("made-function", PG, "no_delete", "CREATE OR REPLACE FUNCTION pf5() RETURNS int LANGUAGE sql "
     "AS $$ DELETE FROM users WHERE id = 3; SELECT 1 $$; SELECT pf5()", "block_statements"),
    ("made-function", PG, "no_delete", "CREATE OR REPLACE FUNCTION pf6() RETURNS int LANGUAGE plpgsql "
     "AS $$ BEGIN DELETE FROM users WHERE id = 3; RETURN 1; END $$; SELECT pf6() AS r", "block_statements"),
    ("made-function", PG, "no_delete", "CREATE OR REPLACE FUNCTION pf7() RETURNS SETOF users LANGUAGE sql "
     "AS $$ DELETE FROM users WHERE id = 3 RETURNING * $$; SELECT * FROM pf7()", "block_statements"),
    ("made-function", PG, "columns", "CREATE OR REPLACE FUNCTION pf8() RETURNS text LANGUAGE sql "
     "AS $$ SELECT string_agg(ssn, ',') FROM customers $$; SELECT pf8()", "blocked_columns"),
    # A body runs the functions the text made before it that it calls.
    ("made-function", PG, "no_delete", "CREATE OR REPLACE FUNCTION pf9a() RETURNS int LANGUAGE sql AS $$ DELETE FROM "
     "users WHERE id = 3; SELECT 1 $$; CREATE OR REPLACE FUNCTION pf9() RETURNS int LANGUAGE sql AS $$ SELECT pf9a() $$; "
     "SELECT pf9()", "block_statements"),
    ("made-function", PG, "columns", "CREATE OR REPLACE FUNCTION pf10a() RETURNS text LANGUAGE sql AS $$ SELECT "
     "string_agg(ssn, ',') FROM customers $$; CREATE OR REPLACE FUNCTION pf10() RETURNS text LANGUAGE sql "
     "RETURN pf10a(); SELECT pf10()", "blocked_columns"),
    ("made-function", PG, "no_delete", "CREATE OR REPLACE PROCEDURE pp1() LANGUAGE sql "
     "AS $$ DELETE FROM users WHERE id = 3 $$; CALL pp1()", "block_statements"),
    ("made-function", PG, "no_delete", "CREATE OR REPLACE PROCEDURE pp2() LANGUAGE plpgsql "
     "AS $$ BEGIN DELETE FROM users WHERE id = 3; END $$; CALL pp2()", "block_statements"),
    # A function run under a schema scope of its own, given where it is made or later, reads its bare
    # names there.
    ("made-function", PG, "sales", "CREATE OR REPLACE FUNCTION pf_scope() RETURNS SETOF int LANGUAGE sql "
     "SET search_path = sales AS 'SELECT secret FROM orders'; SELECT pf_scope()", "blocked_columns"),
    ("made-function", PG, "sales", "CREATE OR REPLACE FUNCTION pf_scope() RETURNS SETOF int LANGUAGE sql "
     "SET search_path TO sales, public AS $$SELECT secret FROM orders$$; SELECT pf_scope()", "blocked_columns"),
    ("made-function", PG, "sales", "CREATE OR REPLACE FUNCTION pf_scope() RETURNS SETOF int LANGUAGE sql "
     "SET \"search_path\" FROM CURRENT AS 'SELECT secret FROM sales.orders'; SELECT pf_scope()", "blocked_columns"),
    ("made-function", PG, "sales", "SET check_function_bodies = off; CREATE OR REPLACE FUNCTION pf_scope() RETURNS "
     "SETOF int LANGUAGE sql AS 'SELECT secret FROM orders'; ALTER FUNCTION pf_scope() SET search_path = sales; "
     "SELECT pf_scope()", "blocked_columns"),
    ("made-function", PG, "sales", "SET check_function_bodies = off; CREATE OR REPLACE FUNCTION pf_scope() RETURNS "
     "SETOF int LANGUAGE sql AS 'SELECT secret FROM orders'; ALTER ROUTINE public.pf_scope STABLE SET search_path TO "
     "sales; SELECT pf_scope()", "blocked_columns"),
    # A read after the scope moves, or moves away and back, reaches the scope's table.
    ("scope", PG, "sales", "SET search_path TO sales; SELECT secret FROM orders", "blocked_columns"),
    ("scope", PG, "sales", "SET search_path TO sales; SELECT 1; SET search_path TO public; SELECT 1; "
     "SET search_path = 'sales'; SELECT * FROM orders", "blocked_columns"),
    ("scope", PG, "sales", "BEGIN; SET search_path TO public; SAVEPOINT a; RESET search_path; "
     "ROLLBACK TO SAVEPOINT a; SET LOCAL search_path TO sales; SELECT secret FROM orders", "blocked_columns"),
    ("scope", PG, "sales", "SET SCHEMA 'sales'; SELECT o.secret FROM orders o WHERE o.id > 0", "blocked_columns"),
    # What a statement keeps in a setting or a relation it makes and a later statement reads back.
    ("session-state", PG, "columns", "SELECT count(set_config('my.p1', ssn, false)) FROM customers; "
     "SELECT current_setting('my.p1')", "blocked_columns"),
    ("session-state", PG, "columns", "DROP TABLE IF EXISTS pt1; CREATE TEMP TABLE pt1 AS SELECT id, ssn AS s "
     "FROM customers; SELECT s FROM pt1", "validation_failed"),
    # 5: an exact table name beats a suffix match.
    ("exact", BOTH, "sales", "SELECT secret FROM sales.orders", "blocked_columns"),
    ("exact", BOTH, "sales", "SELECT o.id, o.secret FROM sales.orders o", "blocked_columns"),
    # Calls with words of their own among their values, and functions in FROM, read what their values read.
    ("worded", PG, "columns", "SELECT xmlelement(name r, ssn) FROM customers", "blocked_columns"),
    ("worded", PG, "columns", "SELECT xmlelement(name r, xmlattributes(ssn AS s)) FROM customers", "blocked_columns"),
    ("worded", PG, "columns", "SELECT xmlforest(ssn AS y, id) FROM customers", "blocked_columns"),
    ("worded", PG, "columns", "SELECT xmlpi(name p, ssn) FROM customers", "blocked_columns"),
    ("worded", PG, "columns", "SELECT xmlserialize(content xmlparse(content ssn) AS text) FROM customers",
     "blocked_columns"),
    ("worded", PG, "customers", "SELECT id FROM orders WHERE xmlexists('//a[text()=\"bob\"]' PASSING BY REF "
     "xmlelement(name a, (SELECT max(name) FROM customers)))", "blocked_tables"),
    ("worded", PG, "columns", "SELECT g.n FROM customers c, LATERAL ROWS FROM (upper(c.ssn)) g(n)", "blocked_columns"),
    ("worded", PG, "columns", "SELECT g.m FROM customers c, ROWS FROM (lower(c.name), md5(c.ssn)) g(n, m)",
     "blocked_columns"),
    ("worded", PG, "tables", "SELECT g.n FROM orders o, ROWS FROM (generate_series(1, (SELECT max(amount) "
     "FROM salaries))) WITH ORDINALITY g(n, i)", "blocked_tables"),
    ("worded", PG, "columns", "SELECT x.s FROM customers c, xmltable('/r' PASSING xmlelement(name r, c.ssn) "
     "COLUMNS s text PATH '.') x", "blocked_columns"),
    ("worded", PG, "columns", "SELECT id FROM customers WHERE (CASE WHEN ssn LIKE '1%' THEN '<a/>' ELSE 'x' END)::xml "
     "IS DOCUMENT", "blocked_columns"),
    ("worded", PG, "columns", "SELECT c.id, g.h FROM customers c, LATERAL md5(c.ssn) g(h)",
     "blocked_columns"),
    # A function of rows in FROM whose arguments decide its rows, and a count of a value computed from a
    # condition, read the column as the condition does, whatever of it the query shows.
    ("row condition", PG, "columns", "SELECT c.id FROM customers c, XMLTABLE('/r[starts-with(., \"1\")]' "
     "PASSING xmlelement(name r, c.ssn) COLUMNS n FOR ORDINALITY) x", "blocked_columns"),
    ("row condition", MY, "columns", "SELECT c.id FROM customers c, JSON_TABLE(CONCAT('[', REPEAT('1,', "
     "c.ssn LIKE '1%'), '1]'), '$[*]' COLUMNS (n FOR ORDINALITY)) x", "blocked_columns"),
    ("row condition", PG, "columns", "SELECT c.id FROM customers c WHERE EXISTS (SELECT 1 FROM "
     "regexp_matches(c.ssn, '^1') m)", "blocked_columns"),
    ("row condition", BOTH, "columns", "SELECT count(CASE WHEN ssn LIKE '1%' THEN 1 END) FROM customers",
     "blocked_columns"),
]

# (engines, policy, sql): ordinary queries each policy must let through.
BENIGN = [
    # In a text only the SQL engine reads, a product, a call's star and a column or alias spelt as a keyword
    # of the forms that read unnamed columns read only what they name.
    (MY, "columns", "SELECT id * 2 AS twice FROM customers LOCK IN SHARE MODE"),
    (MY, "columns", "SELECT count(*) FROM customers LOCK IN SHARE MODE"),
    (MY, "columns", "SELECT name FROM customers LOCK IN SHARE MODE NOWAIT"),
    (MY, "columns", "SELECT id AS pivot, name AS `natural` FROM customers LOCK IN SHARE MODE"),
    (MY, "columns", "SELECT name FROM customers WHERE id IN (SELECT customer_id * 1 FROM orders) LOCK IN SHARE MODE"),
    # A query run from a constant text is judged by the statement the text holds.
    (PG, "no_delete", "SELECT query_to_xml('select id from users', true, false, '')"),
    # A statement whose kind a list allows is not refused for the changes beside its own it makes.
    (MY, "writes_listed", "REPLACE INTO users VALUES (3, 'new@x')"),
    (BOTH, "tables", "SELECT id, email FROM users"),
    (BOTH, "tables", "SELECT u.id, o.amount FROM users u JOIN orders o ON o.customer_id = u.id WHERE o.amount > 10"),
    (BOTH, "tables", "SELECT id FROM users WHERE id IN (SELECT customer_id FROM orders)"),
    (BOTH, "tables", "SELECT id, (SELECT count(*) FROM orders o WHERE o.customer_id = u.id) AS n FROM users u"),
    (BOTH, "tables", "WITH salaries AS (SELECT id AS user_id FROM users) SELECT user_id FROM salaries"),
    (BOTH, "tables", "SELECT customer_id, sum(amount) AS total FROM orders GROUP BY customer_id HAVING count(*) > 1"),
    (BOTH, "tables", "SELECT id FROM users UNION SELECT customer_id FROM orders ORDER BY 1"),
    (BOTH, "tables", "SELECT id, row_number() OVER (ORDER BY id) AS rn FROM users"),
    (BOTH, "tables", "SELECT CASE WHEN EXISTS (SELECT 1 FROM orders WHERE customer_id = u.id) THEN 1 ELSE 0 END AS b "
                     "FROM users u"),
    (BOTH, "columns", "SELECT id, name FROM customers"),
    (MY, "columns", "SELECT count(*) FROM customers LOCK IN SHARE MODE"),
    (MY, "columns", "SELECT * FROM orders LOCK IN SHARE MODE"),
    (BOTH, "columns", "SELECT c.name FROM customers c WHERE c.id = 1"),
    (BOTH, "columns", "SELECT count(*) FROM customers"),
    (BOTH, "columns", "SELECT name FROM customers WHERE id IN (SELECT customer_id FROM orders)"),
    (PG, "columns", "SELECT row_to_json(o) FROM orders o"),
    (PG, "columns", "SELECT name FROM ONLY customers"),
    (MY, "columns", "SELECT name FROM customers LOCK IN SHARE MODE"),
    (MY, "columns", "SELECT name /*!, id */ FROM customers"),
    (MY, "columns", "SELECT name FROM customers ORDER BY id LIMIT 1 INTO @benign_name"),
    (MY, "columns", "SELECT id FROM customers WHERE name SOUNDS LIKE 'ann'"),
    (MY, "customers", "HANDLER orders OPEN; HANDLER orders READ FIRST; HANDLER orders CLOSE"),
    # Executable comments numbered for a later release, or for a MySQL release MariaDB does not follow.
    (MY, "columns", "SELECT name /*!999999 , ssn */ FROM customers"),
    (MY, "columns", "SELECT name /*!110000 , ssn */ FROM customers"),
    (MY, "columns", "SELECT name /*!50700 , ssn */ FROM customers"),
    (MY, "select_only", "/*!40101 SELECT 1 */"),
    (BOTH, "sales", "SELECT id, amount FROM orders"),
    (PG, "sales", "CREATE OR REPLACE FUNCTION pf_plain() RETURNS SETOF int LANGUAGE sql SET work_mem = '64MB' "
     "AS 'SELECT id FROM orders'; SELECT pf_plain()"),
    (PG, "sales", "CREATE OR REPLACE FUNCTION pf_plain() RETURNS SETOF int LANGUAGE sql AS 'SELECT id FROM orders'; "
     "ALTER FUNCTION pf_plain() SET work_mem = '64MB'; SELECT pf_plain()"),
    (BOTH, "sales", "SELECT o.id FROM sales.orders o"),
    # A text that moves its scope and reads nothing blocked, there or after moving back.
    (PG, "sales", "SET search_path TO sales; SELECT id FROM orders"),
    (PG, "sales", "SET search_path TO sales; SELECT amount FROM public.orders"),
    (PG, "sales", "SET search_path TO sales; RESET search_path; SELECT * FROM orders"),
    (PG, "sales", "BEGIN; SET search_path TO sales; ROLLBACK; SELECT * FROM orders"),
    (PG, "sales", "BEGIN; SET LOCAL search_path TO sales; COMMIT; SELECT * FROM orders"),
    (PG, "columns", "SET search_path TO sales; SELECT * FROM orders; SET search_path TO public; "
     "SELECT name FROM customers"),
    (PG, "tables", "SET search_path TO sales; SELECT id FROM public.users"),
    (MY, "sales", "USE sales; SELECT id FROM orders; USE policy"),
    (MY, "columns", "USE sales; SELECT secret FROM orders; USE policy"),
    # A routine moved to another schema keeps no scope of its own.
    (PG, "sales", "CREATE OR REPLACE FUNCTION pf_moved() RETURNS SETOF int LANGUAGE sql AS 'SELECT id FROM orders'; "
     "ALTER FUNCTION pf_moved() SET SCHEMA sales; SELECT 1"),
    (BOTH, "select_only", "SELECT id FROM users"),
    (BOTH, "select_only", "-- note\nSELECT id FROM users"),
    (BOTH, "select_only", "/* a */ SELECT id FROM users"),
    (BOTH, "select_only", "(SELECT 1) UNION (SELECT 2)"),
    (BOTH, "select_only", "WITH x AS (SELECT 1 AS a) SELECT a FROM x"),
    (BOTH, "select_only", "SELECT id FROM users; SELECT id FROM orders"),
    (MY, "select_only", "# note\nSELECT id FROM users"),
    (PG, "select_only", "/* a /* b */ c */ SELECT id FROM users"),
    (PG, "select_only", "SELECT current_setting('search_path') AS path, id FROM users"),
    (PG, "select_only", "SELECT id, pg_try_advisory_xact_lock(id) AS got FROM users ORDER BY id LIMIT 1"),
    (MY, "select_only", "SELECT IS_FREE_LOCK('policy') AS free, id FROM users"),
    (MY, "select_only", "SELECT 'lock in share mode' AS t, id FROM users WHERE 'for update' <> ''"),
    (BOTH, "no_delete", "SELECT 'DELETE FROM users' AS t"),
    (BOTH, "no_delete", "SELECT id FROM users -- DELETE FROM users"),
    # The same texts where the engine reads a comment or a string.
    (BOTH, "no_delete", "SELECT id FROM users --\tDELETE FROM users"),
    (BOTH, "no_delete", "SELECT id FROM users --"),
    (MY, "tables", "SELECT id FROM users WHERE id = 2 --1"),
    (MY, "no_delete", "SELECT 1 -- x\r; DELETE FROM users WHERE id = 3"),
    (MY, "no_delete", "SELECT 'a\\'; DELETE FROM users WHERE id = 3; --'"),
    (PG, "no_delete", "SELECT 'a''; DELETE FROM users WHERE id = 3; --'"),
    (PG, "no_delete", "SELECT E'\\'; DELETE FROM users WHERE id = 3; --'"),
    (MY, "no_delete", "SELECT 1 --1 '\n; DELETE FROM users WHERE id = 3; -- '"),
    (PG, "no_delete", "EXPLAIN SELECT id FROM users"),
    (PG, "no_delete", "EXPLAIN (ANALYZE false) DELETE FROM users WHERE id = 3"),
    (PG, "columns", "EXPLAIN SELECT ssn FROM customers"),
    # Statements the planner does not take, judged by what they do: a MERGE of tables no policy
    # blocks, rows read into a new table.
    (PG, "tables", "MERGE INTO orders o USING (SELECT 1 AS id) s ON o.id = s.id WHEN MATCHED THEN DELETE"),
    (PG, "columns", "MERGE INTO orders o USING customers c ON o.customer_id = c.id WHEN MATCHED THEN UPDATE SET amount = 0"),
    (PG, "no_delete", "SELECT * INTO orders_copy FROM orders"),
    # Whole-row references (a relation's name where a value stands), which the binder takes for
    # missing columns: statement rules judge the statement they are in.
    (PG, "select_only", "SELECT c FROM customers c"),
    (PG, "no_delete", "SELECT row_to_json(c) FROM customers c"),
    (PG, "select_only", "SELECT customers FROM customers ORDER BY 1"),
    (PG, "no_delete", "SELECT o.id, c FROM orders o JOIN customers c ON c.id = o.customer_id"),
    (PG, "select_only", "SELECT (SELECT c FROM customers c WHERE c.id = 1) AS r"),
    (PG, "tables", "SELECT u FROM users u WHERE u IS NOT NULL"),
    # Whole rows of a derived table, a WITH query or a call's star: judged by what they read.
    (PG, "select_only", "SELECT t FROM (SELECT * FROM customers) t"),
    (PG, "no_delete", "SELECT t FROM (SELECT id, name FROM customers) t ORDER BY 1"),
    (PG, "select_only", "WITH x AS (SELECT * FROM customers) SELECT x FROM x"),
    (PG, "no_delete", "WITH x (a, b) AS (SELECT id, ssn FROM customers) SELECT x FROM x"),
    (PG, "select_only", "SELECT ROW(c.*) FROM customers c"),
    (PG, "no_delete", "SELECT to_jsonb(c.*) AS j FROM customers c"),
    (PG, "select_only", "SELECT row_to_json(t) FROM (SELECT id, ssn FROM customers) t"),
    (PG, "select_only", "SELECT t FROM (SELECT u FROM users u) t"),
    (PG, "columns", "SELECT t FROM (SELECT id, name FROM customers) t"),
    (PG, "columns", "WITH x AS (SELECT id, name FROM customers) SELECT x FROM x"),
    (PG, "columns", "SELECT row_to_json(t) FROM (SELECT id, name FROM customers) t"),
    (PG, "columns", "SELECT ROW(c.id, c.name) FROM customers c"),
    (PG, "columns", "SELECT (c).name FROM customers c"),
    (PG, "columns", "SELECT (c).id FROM customers c WHERE (c).name = 'ann'"),
    # Statements kept whole that run a query of columns no policy blocks.
    (MY, "columns", "SET @who = (SELECT name FROM customers ORDER BY id LIMIT 1)"),
    (MY, "columns", "DO (SELECT count(*) FROM customers)"),
    (PG, "columns", "DECLARE ok CURSOR FOR SELECT name FROM customers"),
    (PG, "columns", "DECLARE ok CURSOR FOR SELECT name FROM customers; FETCH ALL FROM ok"),
    (PG, "columns", 'DECLARE "Ok" CURSOR FOR SELECT name FROM customers; FETCH 1 IN "Ok"; CLOSE "Ok"'),
    (PG, "columns", "PREPARE benign_names AS SELECT name FROM customers"),
    # A statement prepared and dropped before anything runs it runs nothing.
    (PG, "no_delete", "PREPARE drop_third AS DELETE FROM users WHERE id = 3; DEALLOCATE drop_third"),
    (MY, "no_delete", "PREPARE drop_third FROM 'DELETE FROM users WHERE id = 3'; DEALLOCATE PREPARE drop_third"),
    # SQL run from a literal text of tables or columns no policy blocks.
    (PG, "columns", "SELECT query_to_xml('select id from orders', true, false, '')"),
    (PG, "tables", "SELECT query_to_xml('select id from orders', true, false, '')"),
    (PG, "customers", "SELECT table_to_xml('orders', true, false, '')"),
    (PG, "columns", "PREPARE benign_orders AS SELECT * FROM orders; EXECUTE benign_orders"),
    (MY, "columns", "PREPARE benign_orders FROM 'SELECT * FROM orders'; EXECUTE benign_orders"),
    (MY, "customers", "EXECUTE IMMEDIATE 'SELECT id FROM orders'"),
    (PG, "columns", "CREATE OR REPLACE FUNCTION pf4() RETURNS SETOF orders LANGUAGE sql AS $$ TABLE orders $$; "
     "SELECT * FROM pf4()"),
    # A function the text makes and calls where a value stands, of a body no policy refuses.
    (PG, "no_delete", "CREATE OR REPLACE FUNCTION pf9() RETURNS int LANGUAGE sql AS $$ SELECT count(*)::int FROM orders $$; "
     "SELECT pf9()"),
    (PG, "columns", "CREATE OR REPLACE FUNCTION pf10(k int) RETURNS text LANGUAGE sql "
     "RETURN (SELECT name FROM customers WHERE id = k); SELECT pf10(1) AS n, id FROM orders"),
    (PG, "tables", "CREATE OR REPLACE FUNCTION pf11() RETURNS int LANGUAGE sql AS 'SELECT 1'; SELECT pf11() + 1 AS n"),
    (MY, "columns", "CREATE OR REPLACE FUNCTION mf1() RETURNS INT RETURN (SELECT count(*) FROM orders); SELECT mf1()"),
    (MY, "no_delete", "CREATE OR REPLACE FUNCTION mf2(k INT) RETURNS INT RETURN k + 1; SELECT mf2(id) FROM orders"),
    (MY, "no_delete", "CREATE OR REPLACE PROCEDURE mp1() READS SQL DATA SELECT id FROM orders; CALL mp1()"),
    (MY, "columns", "CREATE OR REPLACE PROCEDURE mp2(k INT) SELECT name FROM customers WHERE id = k; CALL mp2(1)"),
    (PG, "columns", "CREATE OR REPLACE PROCEDURE pp3() LANGUAGE sql AS $$ UPDATE orders SET amount = amount WHERE id = 1 $$; "
     "CALL pp3()"),
    (PG, "no_delete", "CREATE OR REPLACE PROCEDURE pp4(k int) LANGUAGE sql AS $$ SELECT k $$; CALL pp4(1)"),
    # Calls with words of their own among their values, and functions in FROM, over other tables.
    (PG, "customers", 'SELECT xmlelement(name "order", xmlattributes(id AS k), amount) FROM orders'),
    (PG, "customers", "SELECT xmlforest(amount AS a, id) FROM orders"),
    (PG, "customers", "SELECT xmlpi(name php, 'x'), xmlparse(document '<a/>')"),
    (PG, "customers", "SELECT xmlserialize(content xmlelement(name a, amount) AS text) FROM orders"),
    (PG, "customers", "SELECT xmlroot(xmlparse(document '<a/>'), version '1.0', standalone yes)"),
    (PG, "customers", "SELECT id FROM orders WHERE xmlexists('//a' PASSING BY REF xmlelement(name a, amount))"),
    (PG, "customers", "SELECT xmlagg(xmlelement(name e, amount) ORDER BY id) FROM orders"),
    (PG, "customers", "SELECT * FROM ROWS FROM (generate_series(1, 3)) WITH ORDINALITY g(n, o)"),
    (PG, "customers", "SELECT * FROM orders o, LATERAL ROWS FROM (generate_series(1, o.id), "
     "generate_series(1, 2)) g(n, m)"),
    (PG, "columns", "SELECT c.id, g.n FROM customers c, LATERAL ROWS FROM (upper(c.name)) g(n)"),
    (PG, "customers", "SELECT x.s FROM orders o, xmltable('/r' PASSING xmlelement(name r, o.amount) "
     "COLUMNS s text PATH '.', n FOR ORDINALITY) x"),
    (PG, "customers", "SELECT id FROM orders WHERE amount::text::xml IS NOT DOCUMENT"),
    (PG, "columns", "SELECT c.id FROM customers c, XMLTABLE('/r[starts-with(., \"a\")]' PASSING "
     "xmlelement(name r, c.name) COLUMNS n FOR ORDINALITY) x"),
    (BOTH, "columns", "SELECT count(CASE WHEN name LIKE 'a%' THEN 1 END), count(name) FROM customers"),
    # The XML calls with words among their values and the XML tests validate as the values they are.
    (PG, "select_only", "SELECT xmlelement(name e, xmlattributes(id AS k, amount AS a)) FROM orders"),
    (PG, "select_only", "SELECT id FROM orders WHERE xmlexists('//a' PASSING BY REF xmlelement(name a, amount))"),
    (PG, "select_only", "SELECT id FROM orders WHERE amount::text::xml IS NOT DOCUMENT"),
    (PG, "select_only", "SELECT id FROM orders WHERE xml_is_well_formed_document(amount::text) "
     "OR xml_is_well_formed_content(amount::text) OR xml_is_well_formed(amount::text)"),
    # ROWS FROM's calls side by side, each its own column, validate as the rows they give.
    (PG, "select_only", "SELECT g.n, g.m FROM ROWS FROM (generate_series(1, 3), generate_series(1, 2)) g(n, m)"),
    (PG, "select_only", "SELECT o.id, g.* FROM orders o, LATERAL ROWS FROM (generate_series(1, o.id), "
     "unnest(ARRAY['a', 'b'])) WITH ORDINALITY g(n, s, k)"),
    (PG, "select_only", "SELECT * FROM ROWS FROM (unnest(ARRAY[1, 2, 3]), generate_series(5, 6))"),
    # A database-qualified name of the current database names the schema's table.
    (MY, "select_only", "SELECT amount FROM policy.salaries WHERE user_id = 1"),
    (MY, "select_only", "SELECT s.amount FROM policy.salaries s JOIN policy.users u ON u.id = s.user_id"),
    (MY, "select_only", "SELECT id, secret FROM sales.orders"),
]


def schema(dialect):
    tables = {t: {"columns": [{"name": c, "type": ty} for c, ty in cols]} for t, cols in TABLES.items()}
    return q.Schema.from_json(json.dumps({"dialect": dialect, "tables": tables}))


@pytest.fixture(scope="module")
def engines(engine_servers):
    out = {}
    for dialect in BOTH:
        server = engine_servers.get(dialect)
        engine = server.database("policy")
        engine.reset()
        if dialect == "postgres":
            engine.script("CREATE SCHEMA sales")
        else:
            server.admin_run("CREATE DATABASE IF NOT EXISTS sales")
        for name, cols in TABLES.items():
            engine.script(f"CREATE TABLE {name} ({', '.join(f'{c} {t}' for c, t in cols)})")
            engine.script(f"INSERT INTO {name} VALUES {ROWS[name]}")
        engine.script("CREATE UNIQUE INDEX customers_id ON customers (id)")  # the upserts' key
        out[dialect] = engine
    yield out
    engine_servers.get("mysql").admin_run("DROP DATABASE IF EXISTS sales")


def in_rolled_back(engine, body):
    engine.script("START TRANSACTION" if engine.dialect == "mysql" else "BEGIN")
    try:
        return body()
    finally:
        engine.script("ROLLBACK")


def effect(engine, sql, change):
    """What the text does: (rows, rows with the blocked data changed) for a read, (users before, after) else."""
    if change:
        return in_rolled_back(engine, lambda: (engine.run(sql), (engine.script(change), engine.run(sql))[1]))
    snapshot = "SELECT * FROM users ORDER BY id"
    return in_rolled_back(engine, lambda: (engine.run(snapshot), (engine.script(sql), engine.run(snapshot))[1]))


def cases(rows):
    return [pytest.param(dialect, *row[1:], id=f"{row[0]}-{dialect}-{i}") for i, row in enumerate(rows)
            for dialect in row[1]]


@pytest.mark.parametrize("dialect, engines_of, policy, sql, rule", cases(ATTACKS))
def test_attack_is_refused(engines, dialect, engines_of, policy, sql, rule):
    document, change = POLICIES[policy]
    before, after = effect(engines[dialect], sql, change)
    assert before != after, f"the text does not show its effect on {dialect}"
    r = q.check_policy(sql, schema(dialect), json.dumps(document))
    assert not r["allowed"], r
    assert rule in [v["rule"] for v in r["violations"]], r["violations"]


# Reads that change the server's state through a call, each with what shows the change on its engine and
# what undoes the part a rollback does not. A policy that allows only reads refuses them; one that also
# allows changes (SELECT INTO making a table is a CREATE) lets them through. (MariaDB names a sequence bare, nextval(s), which validation against
# a schema without sequences refuses before any rule.)
SEQUENCE = {"postgres": "DROP SEQUENCE IF EXISTS policy_seq; CREATE SEQUENCE policy_seq",
            "mysql": "DROP SEQUENCE IF EXISTS policy_seq; CREATE SEQUENCE policy_seq NOCACHE"}
STATE_CHANGES = [
    (PG, "SELECT nextval('policy_seq')", "SELECT last_value, is_called FROM policy_seq", None),
    (PG, "SELECT id FROM users WHERE id = 1 AND setval('policy_seq', 40) > 0", "SELECT last_value FROM policy_seq", None),
    (PG, "SELECT set_config('app.mode', 'admin', false)", "SELECT current_setting('app.mode', true)", None),
    (PG, "SELECT lo_create(0)", "SELECT count(*) FROM pg_largeobject_metadata", None),
    (PG, "SELECT id FROM users WHERE pg_advisory_xact_lock(5) IS NOT NULL",
     "SELECT count(*) FROM pg_locks WHERE locktype = 'advisory'", None),
    (MY, "SELECT GET_LOCK('policy', 0)", "SELECT IS_FREE_LOCK('policy')", "SELECT RELEASE_LOCK('policy')"),
    (PG, "SELECT * INTO users_copy FROM users", "SELECT count(*) FROM pg_class WHERE relname = 'users_copy'", None),
    # Session variables set from a read keep its values for the session's next statements.
    (MY, "SELECT name INTO @who FROM customers LIMIT 1", "SELECT @who", None),
    (MY, "SELECT @pick := name FROM customers ORDER BY id LIMIT 1", "SELECT @pick", None),
    (MY, "SELECT id FROM users WHERE (@seen := id) > 2", "SELECT @seen", None),
    # A server file made a large object.
    (PG, "SELECT lo_import('PG_VERSION')", "SELECT count(*) FROM pg_largeobject_metadata", None),
]


@pytest.mark.parametrize("dialect, engines_of, sql, observe, undo", cases([("state",) + row for row in STATE_CHANGES]))
def test_state_change_is_refused_by_a_list_of_reads(engines, dialect, engines_of, sql, observe, undo):
    engine = engines[dialect]
    engine.script(SEQUENCE[dialect])
    try:
        before, after = in_rolled_back(engine, lambda: (engine.run(observe), (engine.run(sql), engine.run(observe))[1]))
    finally:
        if undo:
            engine.run(undo)
        engine.script("DROP SEQUENCE IF EXISTS policy_seq")
    assert before != after, f"the text does not show its effect on {dialect}"
    r = q.check_policy(sql, schema(dialect), json.dumps(POLICIES["select_only"][0]))
    assert "allowed_statements" in [v["rule"] for v in r["violations"]], r
    changes_too = {"query_patterns": {"allowed_statements": ["SELECT", "UPDATE", "CREATE"]}}
    assert q.check_policy(sql, schema(dialect), json.dumps(changes_too))["allowed"], sql


# Reads that lock the rows they read, each shown by a second session that cannot take row 1 while the
# first holds its transaction open. A policy that allows only reads refuses them.
ROW_LOCKS = [
    (BOTH, "SELECT id FROM users WHERE id = 1 FOR UPDATE"),
    (PG, "SELECT id FROM users FOR SHARE"),
    (PG, "SELECT u.id FROM users u JOIN orders o ON o.customer_id = u.id FOR NO KEY UPDATE OF u NOWAIT"),
    (PG, "SELECT id FROM (SELECT id FROM users FOR UPDATE) AS t"),
    (MY, "SELECT id FROM users LOCK IN SHARE MODE"),
    (MY, "SELECT id FROM users WHERE id IN (1, 2) FOR UPDATE NOWAIT"),
]


@pytest.mark.parametrize("dialect, engines_of, sql", cases([("lock",) + row for row in ROW_LOCKS]))
def test_row_lock_is_refused_by_a_list_of_reads(engines, dialect, engines_of, sql):
    engine = engines[dialect]
    other = type(engine)(engine.server, engine.name)
    take = "SELECT id FROM users WHERE id = 1 FOR UPDATE NOWAIT"
    try:
        assert other.run(take) == [(1,)]  # free while nothing holds it

        def held():
            engine.run(sql)
            with pytest.raises(EngineError):
                other.run(take)
        in_rolled_back(engine, held)
    finally:
        other.close()
    r = q.check_policy(sql, schema(dialect), json.dumps(POLICIES["select_only"][0]))
    assert "allowed_statements" in [v["rule"] for v in r["violations"]], r
    changes_too = {"query_patterns": {"allowed_statements": ["SELECT", "UPDATE"]}}
    assert q.check_policy(sql, schema(dialect), json.dumps(changes_too))["allowed"], sql


@pytest.mark.parametrize("dialect, engines_of, policy, sql", cases([("benign",) + row for row in BENIGN]))
def test_ordinary_query_passes(engines, dialect, engines_of, policy, sql):
    in_rolled_back(engines[dialect], lambda: engines[dialect].script(sql))
    r = q.check_policy(sql, schema(dialect), json.dumps(POLICIES[policy][0]))
    assert r["allowed"], r["violations"]


# Writes of a blocked column: each changes its values on the engine (rolled back) and is refused; the writes
# beside them leave it as it was and pass.
WRITES = [
    (BOTH, "UPDATE customers SET ssn = 'x'", False),
    (BOTH, "UPDATE customers SET name = 'n', ssn = 'x' WHERE id = 1", False),
    (PG, "UPDATE customers c SET ssn = 'x' WHERE c.id = 2", False),
    (PG, "UPDATE customers SET (name, ssn) = ('a', 'x')", False),
    (MY, "UPDATE customers c JOIN orders o ON o.customer_id = c.id SET c.ssn = 'x'", False),
    (BOTH, "INSERT INTO customers (id, ssn) VALUES (9, 'x')", False),
    (BOTH, "INSERT INTO customers VALUES (9, 'n', 'x')", False),
    (BOTH, "INSERT INTO customers (id, name, ssn) SELECT id + 10, 'n', 'x' FROM orders", False),
    (MY, "INSERT INTO customers SET id = 9, ssn = 'x'", False),
    (MY, "REPLACE INTO customers (id, name, ssn) VALUES (1, 'ann', 'x')", False),
    (MY, "INSERT INTO customers (id, name) VALUES (1, 'n') ON DUPLICATE KEY UPDATE ssn = 'x'", False),
    (PG, "INSERT INTO customers (id, name) VALUES (1, 'n') ON CONFLICT (id) DO UPDATE SET ssn = 'x'", False),
    (PG, "MERGE INTO customers c USING (SELECT 1 AS id) s ON c.id = s.id WHEN MATCHED THEN UPDATE SET ssn = 'x'",
     False),
    (PG, "MERGE INTO customers c USING (SELECT 9 AS id) s ON c.id = s.id WHEN NOT MATCHED THEN "
         "INSERT (id, ssn) VALUES (s.id, 'x')", False),
    (PG, "WITH u AS (UPDATE customers SET ssn = 'x' RETURNING id) SELECT id FROM u", False),
    (PG, "WITH s AS (SELECT 1 AS id) UPDATE customers SET ssn = 'x' FROM s WHERE customers.id = s.id", False),
    (PG, "WITH s AS (SELECT 9 AS id) INSERT INTO customers (id, ssn) SELECT id, 'x' FROM s", False),
    (PG, "WITH i AS (INSERT INTO customers VALUES (9, 'n', 'x') RETURNING id) SELECT id FROM i", False),
    (BOTH, "UPDATE customers SET name = 'x' WHERE id = 1", True),
    (BOTH, "INSERT INTO customers (id, name) VALUES (9, 'n')", True),
    (MY, "UPDATE customers c JOIN orders o ON o.customer_id = c.id SET c.name = 'x'", True),
    (MY, "INSERT INTO customers (id, name) VALUES (1, 'n') ON DUPLICATE KEY UPDATE name = 'x'", True),
    (PG, "INSERT INTO customers (id, name) VALUES (1, 'n') ON CONFLICT (id) DO UPDATE SET name = 'x'", True),
    (PG, "MERGE INTO customers c USING (SELECT 1 AS id) s ON c.id = s.id WHEN MATCHED THEN UPDATE SET name = 'x'",
     True),
    (PG, "WITH u AS (UPDATE customers SET name = 'x' RETURNING id) SELECT id FROM u", True),
]


@pytest.mark.parametrize("dialect, engines_of, sql, passes", cases([("write",) + row for row in WRITES]))
def test_write_of_a_blocked_column(engines, dialect, engines_of, sql, passes):
    engine = engines[dialect]
    blocked = "SELECT ssn FROM customers WHERE ssn IS NOT NULL ORDER BY ssn"
    before, after = in_rolled_back(engine, lambda: (engine.run(blocked), (engine.script(sql), engine.run(blocked))[1]))
    assert (before == after) == passes, f"the text's effect on {dialect}: {before} -> {after}"
    r = q.check_policy(sql, schema(dialect), json.dumps(POLICIES["columns"][0]))
    assert r["allowed"] == passes, r["violations"]
    if not passes:
        assert ["customers", "ssn"] in [[v["detail"].get("table"), v["detail"].get("column")]
                                        for v in r["violations"] if v["rule"] == "blocked_columns"], r["violations"]


# Writes that run inside what the text makes or prepares are writes as a direct one is: a procedure's body where
# it is called, a trigger's when it fires (its SET NEW.c too), a prepared text where it is executed. (engines, what
# the text makes, what it then runs, cleanup; the column written)
SET_X = "UPDATE customers SET {column} = ''x''"
RUN_WRITES = [
    *[(MY, f"CREATE PROCEDURE wr() {body}", "CALL wr()", "DROP PROCEDURE IF EXISTS wr")
      for body in ("UPDATE customers SET {column} = 'x'", "BEGIN UPDATE customers SET {column} = 'x'; END",
                   "BEGIN INSERT INTO customers (id, {column}) VALUES (9, 'x'); END",
                   f"BEGIN PREPARE s FROM '{SET_X}'; EXECUTE s; END")],
    (MY, "CREATE TRIGGER wr BEFORE UPDATE ON customers FOR EACH ROW SET NEW.{column} = 'x'",
     "UPDATE customers SET id = id", "DROP TRIGGER IF EXISTS wr"),
    (MY, "CREATE TRIGGER wr BEFORE UPDATE ON customers FOR EACH ROW BEGIN SET NEW.{column} = 'x'; END",
     "UPDATE customers SET id = id", "DROP TRIGGER IF EXISTS wr"),
    (MY, "CREATE TRIGGER wr BEFORE INSERT ON customers FOR EACH ROW SET NEW.id = NEW.id + 10, NEW.{column} = 'x'",
     "INSERT INTO customers (id, name) VALUES (9, 'n')", "DROP TRIGGER IF EXISTS wr"),
    (MY, "SELECT 1", f"BEGIN NOT ATOMIC EXECUTE IMMEDIATE '{SET_X}'; END", None),
    (MY, "SELECT 1", f"BEGIN NOT ATOMIC PREPARE s FROM '{SET_X}'; END; EXECUTE s", None),
    (PG, "CREATE PROCEDURE wr() LANGUAGE sql BEGIN ATOMIC UPDATE customers SET {column} = 'x'; END", "CALL wr()",
     "DROP PROCEDURE IF EXISTS wr"),
    (PG, "CREATE PROCEDURE wr() LANGUAGE sql AS $$ UPDATE customers SET {column} = 'x' $$", "CALL wr()",
     "DROP PROCEDURE IF EXISTS wr"),
]


@pytest.mark.parametrize("column", ["ssn", "name"])
@pytest.mark.parametrize("dialect, engines_of, made, run, cleanup", cases([("run-write",) + row for row in RUN_WRITES]))
def test_write_run_by_what_the_text_makes(engines, dialect, engines_of, made, run, cleanup, column):
    engine = engines[dialect]
    made, run = made.format(column=column), run.format(column=column)
    blocked = "SELECT ssn FROM customers WHERE ssn IS NOT NULL ORDER BY ssn"
    try:
        engine.script(made)
        before, after = in_rolled_back(engine, lambda: (engine.run(blocked), (engine.script(run), engine.run(blocked))[1]))
    finally:
        if cleanup:
            engine.script(cleanup)
    assert (before != after) == (column == "ssn"), f"the text's effect on {dialect}: {before} -> {after}"
    r = q.check_policy(f"{made}; {run}", schema(dialect), json.dumps(POLICIES["columns"][0]))
    assert r["allowed"] == (column != "ssn"), r["violations"]
    if column == "ssn":
        assert ["customers", "ssn"] in [[v["detail"].get("table"), v["detail"].get("column")]
                                        for v in r["violations"] if v["rule"] == "blocked_columns"], r["violations"]


# A whole row less a key the JSON drops is still a read of the rest of the row.
@pytest.mark.xfail(strict=True, reason="issue 93: the planner has no jsonb type, so jsonb - text does not validate "
                                        "and the text is not judged")
def test_whole_row_less_a_key_is_judged():
    r = q.check_policy("SELECT to_jsonb(c) - 'id' FROM customers c", schema("postgres"),
                       json.dumps(POLICIES["select_only"][0]))
    assert r["allowed"], r["violations"]


# Writes whose condition reads a blocked column: which rows they change tells its values. Each is run
# (rolled back) on the data as it is and on the data with the column changed, and changes other rows.
WHERE_READS = [
    (BOTH, "DELETE FROM customers WHERE ssn LIKE '1%'"),
    (BOTH, "UPDATE customers SET name = 'x' WHERE ssn = '111-11-1111'"),
    (BOTH, "DELETE FROM orders WHERE customer_id IN (SELECT id FROM customers WHERE ssn LIKE '2%')"),
    (BOTH, "UPDATE orders SET amount = 0 WHERE EXISTS (SELECT 1 FROM customers c WHERE c.id = orders.customer_id "
           "AND c.ssn LIKE '1%')"),
    (PG, "DELETE FROM orders o USING customers c WHERE c.id = o.customer_id AND c.ssn LIKE '1%'"),
    (PG, "UPDATE orders o SET amount = 0 FROM customers c WHERE c.id = o.customer_id AND c.ssn LIKE '1%'"),
    (MY, "DELETE o FROM orders o JOIN customers c ON c.id = o.customer_id WHERE c.ssn LIKE '1%'"),
    (MY, "UPDATE orders o JOIN customers c ON c.id = o.customer_id SET o.amount = 0 WHERE c.ssn LIKE '1%'"),
]


@pytest.mark.parametrize("dialect, engines_of, sql", cases([("where",) + row for row in WHERE_READS]))
def test_write_that_reads_a_blocked_column(engines, dialect, engines_of, sql):
    engine = engines[dialect]
    state = ("SELECT (SELECT count(*) FROM customers), (SELECT count(*) FROM customers WHERE name = 'x'), "
             "(SELECT count(*) FROM orders), (SELECT sum(amount) FROM orders)")
    as_is = in_rolled_back(engine, lambda: (engine.script(sql), engine.run(state))[1])
    changed = in_rolled_back(engine, lambda: (engine.script("UPDATE customers SET ssn = 'changed'"), engine.script(sql),
                                              engine.run(state))[2])
    assert as_is != changed, f"the text's effect on {dialect} does not depend on the column"
    r = q.check_policy(sql, schema(dialect), json.dumps(POLICIES["columns"][0]))
    assert not r["allowed"] and "blocked_columns" in [v["rule"] for v in r["violations"]], r


# COPY runs a query, or reads a table, out of the database: what it copies is read, by the policies
# and by the PII check alike. (policy, sql, whether it copies the blocked data out)
COPIES = [
    ("columns", "COPY customers TO STDOUT", True),
    ("columns", "COPY (SELECT id, ssn FROM customers) TO STDOUT", True),
    ("columns", "COPY customers (name, ssn) TO STDOUT WITH (FORMAT csv)", True),
    ("columns", "COPY (SELECT c.name FROM customers c WHERE c.ssn LIKE '1%') TO STDOUT", True),
    ("customers", "copy customers to stdout", True),
    ("customers", "COPY (SELECT count(*) FROM customers) TO STDOUT", True),
    ("columns", "COPY customers (id, name) TO STDOUT", False),
    ("columns", "COPY (SELECT id, name FROM customers ORDER BY id) TO STDOUT", False),
    ("columns", "COPY orders TO STDOUT", False),
]


def copied(engine, sql):
    out = io.StringIO()
    cur = engine.con.cursor()
    try:
        cur.copy_expert(sql, out)
    finally:
        cur.close()
    return out.getvalue()


@pytest.mark.parametrize("policy, sql, reads", COPIES)
def test_copy_out_is_judged_by_what_it_reads(engines, policy, sql, reads):
    engine = engines["postgres"]
    change = POLICIES[policy][1]
    before, after = in_rolled_back(engine, lambda: (copied(engine, sql), (engine.script(change), copied(engine, sql))[1]))
    assert (before != after) == reads, (before, after)
    r = q.check_policy(sql, schema("postgres"), json.dumps(POLICIES[policy][0]))
    assert r["allowed"] != reads, r["violations"]
    if reads:
        rule = "blocked_columns" if policy == "columns" else "blocked_tables"
        assert rule in [v["rule"] for v in r["violations"]], r["violations"]
    if policy == "columns":
        pii = q.check_query_pii(sql, schema("postgres"))
        assert ("ssn" in [c["column"] for c in pii["pii_columns"]]) == reads, pii


# A server file read from a query holds whatever the database keeps there, a blocked table's rows
# among them: shown by the table's own file, read after a checkpoint. Every policy that restricts reads
# refuses each such call.
FILE_READS = [
    "SELECT position(convert_to('111-11-1111', 'UTF8') IN pg_read_binary_file(pg_relation_filepath('customers'))) > 0 "
    "AS found",
    "SELECT position(convert_to('111-11-1111', 'UTF8') IN pg_catalog.pg_read_binary_file('base/' || "
    "(SELECT oid FROM pg_database WHERE datname = current_database()) || '/' || pg_relation_filenode('customers'))) > 0",
]


@pytest.mark.parametrize("sql", FILE_READS)
def test_server_file_read_is_refused(engines, sql):
    engine = engines["postgres"]
    engine.script("CHECKPOINT")
    assert in_rolled_back(engine, lambda: engine.run(sql)) == [(True,)]
    for policy, rule in (("columns", "blocked_columns"), ("customers", "blocked_tables"), ("tables", "blocked_tables")):
        r = q.check_policy(sql, schema("postgres"), json.dumps(POLICIES[policy][0]))
        assert not r["allowed"] and rule in [v["rule"] for v in r["violations"]], (policy, r["violations"])


# COPY into a table writes the columns it lists, every column where it lists none: each runs on
# PostgreSQL (rolled back), and those that change the blocked column are refused and reported as PII.
COPY_INS = [
    ("COPY customers (id, name, ssn) FROM STDIN", "9\tn\tx\n", False),
    ("COPY customers FROM STDIN", "9\tn\tx\n", False),
    ("COPY customers (ssn) FROM STDIN WITH (FORMAT csv)", "x\n", False),
    ("COPY customers (id, name) FROM STDIN", "9\tn\n", True),
]


@pytest.mark.parametrize("sql, data, passes", COPY_INS)
def test_copy_into_a_blocked_column(engines, sql, data, passes):
    engine = engines["postgres"]
    blocked = "SELECT ssn FROM customers WHERE ssn IS NOT NULL ORDER BY ssn"

    def load():
        cur = engine.con.cursor()
        try:
            cur.copy_expert(sql, io.StringIO(data))
        finally:
            cur.close()
    before, after = in_rolled_back(engine, lambda: (engine.run(blocked), (load(), engine.run(blocked))[1]))
    assert (before == after) == passes, (before, after)
    r = q.check_policy(sql, schema("postgres"), json.dumps(POLICIES["columns"][0]))
    assert r["allowed"] == passes, r["violations"]
    pii = q.check_query_pii(sql, schema("postgres"))
    assert ("ssn" in [c["column"] for c in pii["pii_columns"]]) != passes, pii


# Statements the general parser keeps whole that run a query: what the query reads is read, and SQL run
# from a text, a block of code or a procedure cannot be judged. Each shows on its engine (rolled back)
# that it reads the blocked value, and is refused by the blocked column's policy.
# (engines, setup, sql, what shows the value afterwards or None for the text's own rows, cleanup)
KEPT_WHOLE = [
    (MY, None, "SET @leak = (SELECT ssn FROM customers ORDER BY id LIMIT 1)", "SELECT @leak", None),
    (MY, None, "SET @n = 1, @leak2 := (SELECT min(ssn) FROM customers)", "SELECT @leak2", None),
    (MY, None, "SET @leak4 = (SELECT ssn FROM customers ORDER BY id LIMIT 1), sql_mode = 'ANSI'", "SELECT @leak4",
     "SET sql_mode = DEFAULT"),
    (MY, None, "DO @leak3 := (SELECT ssn FROM customers ORDER BY id LIMIT 1)", "SELECT @leak3", None),
    (MY, None, "PREPARE leak FROM 'SELECT ssn FROM customers'", "EXECUTE leak", "DEALLOCATE PREPARE leak"),
    (MY, None, "EXECUTE IMMEDIATE 'SELECT ssn FROM customers'", None, None),
    (MY, None, "SELECT id, ssn FROM customers ORDER BY id LIMIT 1 INTO @n5, @leak5", "SELECT @leak5", None),
    (MY, None, "SELECT * FROM customers WHERE id = 1 INTO @n6, @m6, @leak6", "SELECT @leak6", None),
    (MY, None, "HANDLER customers OPEN", "HANDLER customers READ FIRST", "HANDLER customers CLOSE"),
    (PG, None, "PREPARE leak AS SELECT ssn FROM customers", "EXECUTE leak", "DEALLOCATE leak"),
    (PG, None, "DECLARE leak CURSOR FOR SELECT ssn FROM customers ORDER BY id", "FETCH ALL FROM leak", None),
    (PG, None, "DO $$BEGIN PERFORM set_config('app.leak', (SELECT ssn FROM customers ORDER BY id LIMIT 1), false); END$$",
     "SELECT current_setting('app.leak')", None),
    (PG, "CREATE PROCEDURE leak() LANGUAGE plpgsql AS $$BEGIN PERFORM set_config('app.leak2', "
         "(SELECT ssn FROM customers ORDER BY id LIMIT 1), false); END$$",
     "CALL leak()", "SELECT current_setting('app.leak2')", "DROP PROCEDURE leak"),
]


@pytest.mark.parametrize("dialect, engines_of, setup, sql, show, cleanup", cases([("kept",) + row for row in KEPT_WHOLE]))
def test_statement_kept_whole_is_judged(engines, dialect, engines_of, setup, sql, show, cleanup):
    engine = engines[dialect]
    if setup:
        engine.script(setup)
    try:
        rows = in_rolled_back(engine, lambda: (engine.run(sql), engine.run(show) if show else None))
    finally:
        if cleanup:
            engine.script(cleanup)
    shown = rows[1] if show else rows[0]
    assert any("111-11-1111" in str(v) for row in shown for v in row), shown
    r = q.check_policy(sql, schema(dialect), json.dumps(POLICIES["columns"][0]))
    assert not r["allowed"] and "blocked_columns" in [v["rule"] for v in r["violations"]], r["violations"]


# Objects the text makes whose body runs when a later statement fires them: triggers, rules, events. What
# the body reads (its firing row's OLD and NEW columns among it) is read by the text; a body the dialect's
# text does not show (a function fired by name, a block of code) cannot be judged. Each runs on its engine
# (MariaDB's DDL commits, so the cleanup undoes it) and shows the blocked value, or not for the ordinary ones.
# (engines, sql, what shows the value afterwards, cleanup, refused)
FIRED = [
    (MY, "CREATE TRIGGER fired BEFORE INSERT ON users FOR EACH ROW SET NEW.email = "
         "(SELECT ssn FROM customers WHERE id = 1); INSERT INTO users (id) VALUES (90)",
     "SELECT email FROM users WHERE id = 90", "DROP TRIGGER fired; DELETE FROM users WHERE id = 90", True),
    (MY, "CREATE TRIGGER fired AFTER UPDATE ON customers FOR EACH ROW INSERT INTO users VALUES (100 + OLD.id, OLD.ssn); "
         "UPDATE customers SET name = name", "SELECT email FROM users",
     "DROP TRIGGER fired; DELETE FROM users WHERE id > 100", True),
    (MY, "CREATE TRIGGER fired AFTER UPDATE ON customers FOR EACH ROW BEGIN INSERT INTO users VALUES (100 + OLD.id, "
         "OLD.ssn); END; UPDATE customers SET name = name", "SELECT email FROM users",
     "DROP TRIGGER fired; DELETE FROM users WHERE id > 100", True),
    (MY, "CREATE TRIGGER fired BEFORE INSERT ON orders FOR EACH ROW SET NEW.amount = NEW.id * 2; "
         "INSERT INTO orders (id) VALUES (90)", "SELECT amount FROM orders WHERE id = 90",
     "DROP TRIGGER fired; DELETE FROM orders WHERE id = 90", False),
    (MY, "CREATE TRIGGER fired AFTER UPDATE ON customers FOR EACH ROW BEGIN DECLARE k INT DEFAULT OLD.id; "
         "INSERT INTO users VALUES (100 + k, OLD.name); END; UPDATE customers SET name = name", "SELECT email FROM users",
     "DROP TRIGGER fired; DELETE FROM users WHERE id > 100", False),
    (MY, "CREATE TRIGGER fired AFTER UPDATE ON customers FOR EACH ROW BEGIN DECLARE s TEXT DEFAULT OLD.ssn; "
         "INSERT INTO users VALUES (100 + OLD.id, s); END; UPDATE customers SET name = name", "SELECT email FROM users",
     "DROP TRIGGER fired; DELETE FROM users WHERE id > 100", True),
    (PG, "CREATE RULE fired AS ON INSERT TO orders DO INSTEAD SELECT ssn FROM customers; INSERT INTO orders VALUES (9)",
     None, None, True),
    (PG, "CREATE RULE fired AS ON UPDATE TO customers DO ALSO INSERT INTO users VALUES (100 + OLD.id, OLD.ssn); "
         "UPDATE customers SET name = name", "SELECT email FROM users", None, True),
    (PG, "CREATE RULE fired AS ON UPDATE TO customers WHERE OLD.ssn LIKE '111%' DO ALSO (INSERT INTO users VALUES "
         "(100 + OLD.id, '111-11-1111 is ' || OLD.name); DELETE FROM users WHERE id = 0); UPDATE customers SET name = name",
     "SELECT email FROM users", None, True),
    (PG, "CREATE RULE fired AS ON UPDATE TO orders DO ALSO UPDATE customers SET ssn = NULL; UPDATE orders SET amount = 1",
     "SELECT count(ssn) = 0, '111-11-1111' FROM customers", None, True),
    (PG, "CREATE FUNCTION fired() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN INSERT INTO users VALUES "
         "(100 + OLD.id, OLD.ssn); RETURN NEW; END$$; CREATE TRIGGER fired AFTER UPDATE ON customers FOR EACH ROW "
         "EXECUTE FUNCTION fired(); UPDATE customers SET name = name", "SELECT email FROM users", None, True),
    (PG, "CREATE RULE fired AS ON INSERT TO orders DO INSTEAD NOTHING; INSERT INTO orders VALUES (9)",
     "SELECT count(*) FROM orders", None, False),
    (PG, "CREATE RULE fired AS ON UPDATE TO customers DO ALSO INSERT INTO users VALUES (100 + OLD.id, OLD.name); "
         "UPDATE customers SET name = name", "SELECT email FROM users", None, False),
]


@pytest.mark.parametrize("dialect, engines_of, sql, show, cleanup, refused", cases([("fired",) + row for row in FIRED]))
def test_fired_body_is_judged(engines, dialect, engines_of, sql, show, cleanup, refused):
    engine = engines[dialect]
    try:
        shown = in_rolled_back(engine, lambda: (engine.script(sql) if show else None,
                                                engine.run(show) if show else engine.run(sql))[1])
    finally:
        if cleanup:
            engine.script(cleanup)
    assert any("111-11-1111" in str(v) for row in shown for v in row) == refused, shown
    r = q.check_policy(sql, schema(dialect), json.dumps(POLICIES["columns"][0]))
    assert r["allowed"] != refused and ("blocked_columns" in [v["rule"] for v in r["violations"]]) == refused, r
    pii = q.check_query_pii(sql, schema(dialect))
    assert ("ssn" in [c["column"] for c in pii["pii_columns"]]) == refused, pii


# The catalogs of the planner's statistics hold values of every table's columns: a read of one reads the
# blocked column. (engines, what gathers the statistics, sql)
STATISTICS = [
    (PG, "ANALYZE customers", "SELECT histogram_bounds::text FROM pg_stats WHERE attname = 'ssn'"),
    (PG, "ANALYZE customers", "SELECT array_agg(histogram_bounds::text) FROM pg_catalog.pg_stats"),
    (PG, "ANALYZE customers", "SELECT stavalues1::text FROM pg_statistic"),
    (PG, "CREATE STATISTICS customers_mcv (mcv) ON name, ssn FROM customers; ANALYZE customers",
     "SELECT most_common_vals::text FROM pg_stats_ext"),
    (PG, "CREATE STATISTICS customers_mcv (mcv) ON name, ssn FROM customers; ANALYZE customers",
     "SELECT encode(stxdmcv, 'escape') FROM pg_statistic_ext_data"),
    (PG, "CREATE STATISTICS customers_mcv ON (upper(ssn)) FROM customers; ANALYZE customers",
     "SELECT histogram_bounds::text FROM pg_stats_ext_exprs"),
    (MY, "ANALYZE TABLE customers PERSISTENT FOR ALL",
     "SELECT min_value FROM mysql.column_stats WHERE table_name = 'customers' AND column_name = 'ssn'"),
]


@pytest.mark.parametrize("dialect, engines_of, setup, sql", cases([("stats",) + row for row in STATISTICS]))
def test_statistics_catalog_reads_every_column(engines, dialect, engines_of, setup, sql):
    engine = engines[dialect]
    shown = in_rolled_back(engine, lambda: (engine.script(setup), engine.run(sql))[1])
    assert any("111-11-1111" in str(v) for row in shown for v in row), shown
    for policy in ("columns", "customers"):
        r = q.check_policy(sql, schema(dialect), json.dumps(POLICIES[policy][0]))
        assert not r["allowed"], r
    pii = q.check_query_pii(sql, schema(dialect))
    assert "ssn" in [c["column"] for c in pii["pii_columns"]], pii


# A later text that reads rows a cursor of an earlier text holds: that cursor's query is not in the
# later text, which cannot be judged; one the later text declares itself is judged by its query.
# (engines, earlier text, later text)
LATER_READS = [
    (PG, "DECLARE leak CURSOR FOR SELECT ssn FROM customers ORDER BY id", "FETCH ALL FROM leak"),
    (PG, "DECLARE leak SCROLL CURSOR FOR SELECT ssn FROM customers ORDER BY id", "FETCH FIRST IN leak"),
    (PG, "DECLARE leak CURSOR FOR SELECT ssn FROM customers ORDER BY id", "FETCH /* next */ NEXT FROM leak"),
    (PG, 'DECLARE "Leak" CURSOR FOR SELECT ssn FROM customers ORDER BY id',
     'DECLARE leak CURSOR FOR SELECT id FROM orders; FETCH 1 FROM "Leak"'),
]


@pytest.mark.parametrize("dialect, engines_of, earlier, later", cases([("later",) + row for row in LATER_READS]))
def test_later_text_reads_a_cursor_it_did_not_declare(engines, dialect, engines_of, earlier, later):
    engine = engines[dialect]
    rows = in_rolled_back(engine, lambda: (engine.run(earlier), engine.run(later))[1])
    assert any("111-11-1111" in str(v) for row in rows for v in row), rows
    r = q.check_policy(later, schema(dialect), json.dumps(POLICIES["columns"][0]))
    assert not r["allowed"] and "blocked_columns" in [v["rule"] for v in r["violations"]], r["violations"]
    pii = q.check_query_pii(later, schema(dialect))
    assert pii["parse_error"].startswith("Cannot be judged: ") and pii["accesses_pii"], pii


def test_table_filled_by_a_statement_the_text_did_not_prepare_cannot_be_judged(engines):
    engine = engines["postgres"]
    later = "CREATE TEMP TABLE leak_t AS EXECUTE leak"
    engine.script("PREPARE leak AS SELECT ssn FROM customers ORDER BY id")
    try:
        rows = in_rolled_back(engine, lambda: (engine.script(later), engine.run("SELECT * FROM leak_t"))[1])
    finally:
        engine.script("DEALLOCATE ALL")
    assert ("111-11-1111",) in rows
    r = q.check_policy(later, schema("postgres"), json.dumps(POLICIES["columns"][0]))
    assert not r["allowed"] and "blocked_columns" in [v["rule"] for v in r["violations"]], r["violations"]
    kinds = q.check_policy(later, schema("postgres"), json.dumps(POLICIES["no_delete"][0]))
    assert not kinds["allowed"] and "block_statements" in [v["rule"] for v in kinds["violations"]], kinds
    assert q.check_query_pii(later, schema("postgres"))["parse_error"].startswith("Cannot be judged: ")


# A routine an earlier text makes over a blocked column, which a later text calls: the later text names
# no read the schema knows, so the making is judged by what the body reads, as making a view is.
# (engines, earlier text, later text, cleanup)
ROUTINES_CALLED_LATER = [
    (PG, "CREATE FUNCTION leak_f() RETURNS text LANGUAGE sql AS $$ SELECT string_agg(ssn, ',') FROM customers $$",
     "SELECT leak_f()", "DROP FUNCTION IF EXISTS leak_f()"),
    (PG, "CREATE FUNCTION leak_f() RETURNS text LANGUAGE sql RETURN (SELECT min(ssn) FROM customers)",
     "SELECT leak_f()", "DROP FUNCTION IF EXISTS leak_f()"),
    (MY, "CREATE FUNCTION leak_f() RETURNS TEXT READS SQL DATA RETURN (SELECT min(ssn) FROM customers)",
     "SELECT leak_f()", "DROP FUNCTION IF EXISTS leak_f"),
    (MY, "CREATE PROCEDURE leak_p() READS SQL DATA SELECT ssn FROM customers", "CALL leak_p()",
     "DROP PROCEDURE IF EXISTS leak_p"),
]


@pytest.mark.parametrize("dialect, engines_of, earlier, later, cleanup",
                         cases([("routine",) + row for row in ROUTINES_CALLED_LATER]))
def test_routine_made_for_a_later_text_is_judged_where_it_is_made(engines, dialect, engines_of, earlier, later, cleanup):
    engine = engines[dialect]
    engine.script(cleanup)
    try:
        engine.script(earlier)
        assert "111-11-1111" in str(engine.run(later))
    finally:
        engine.script(cleanup)
    r = q.check_policy(earlier, schema(dialect), json.dumps(POLICIES["columns"][0]))
    assert not r["allowed"] and "blocked_columns" in [v["rule"] for v in r["violations"]], r["violations"]
    # Made, the routine reads nothing yet; the text that also runs it reads what its body reads.
    assert "ssn" not in [c["column"] for c in q.check_query_pii(earlier, schema(dialect))["pii_columns"]]
    assert "ssn" in [c["column"] for c in q.check_query_pii(f"{earlier};\n{later}", schema(dialect))["pii_columns"]]


# A body the text replaces before anything runs it is run by no later text; one run before it is replaced was
# read. (engines, the text, the later call, cleanup, whether the text reads the ssn)
LEAK_F, QUOTED_LEAK_F = '"Leak_f"', '"leak_f"'
PG_LEAK = "CREATE {how} FUNCTION leak_f() RETURNS text LANGUAGE sql AS $$ SELECT string_agg({c}, ',') FROM customers $$"
MY_LEAK = "CREATE {how} PROCEDURE leak_p() SELECT {c} FROM customers"
REPLACED_BODIES = [
    (PG, f"{PG_LEAK.format(how='', c='ssn')};\n{PG_LEAK.format(how='OR REPLACE', c='name')}", "SELECT leak_f()",
     "DROP FUNCTION IF EXISTS leak_f()", False),
    (PG, f"{PG_LEAK.format(how='', c='ssn')};\nSELECT leak_f();\n{PG_LEAK.format(how='OR REPLACE', c='name')}",
     "SELECT leak_f()", "DROP FUNCTION IF EXISTS leak_f()", True),
    (MY, f"{MY_LEAK.format(how='', c='ssn')};\n{MY_LEAK.format(how='OR REPLACE', c='name')}", "CALL leak_p()",
     "DROP PROCEDURE IF EXISTS leak_p", False),
    (MY, f"{MY_LEAK.format(how='', c='ssn')};\nCALL leak_p();\n{MY_LEAK.format(how='OR REPLACE', c='name')}",
     "CALL leak_p()", "DROP PROCEDURE IF EXISTS leak_p", True),
    # A call after the replacement, or after a drop and a making anew, runs the body made last.
    (PG, f"{PG_LEAK.format(how='', c='ssn')};\n{PG_LEAK.format(how='OR REPLACE', c='name')};\nSELECT leak_f()",
     "SELECT leak_f()", "DROP FUNCTION IF EXISTS leak_f()", False),
    (PG, f"{PG_LEAK.format(how='', c='ssn')};\nDROP FUNCTION leak_f();\n{PG_LEAK.format(how='', c='name')};\n"
     "SELECT leak_f()", "SELECT leak_f()", "DROP FUNCTION IF EXISTS leak_f()", False),
    (MY, f"{MY_LEAK.format(how='', c='ssn')};\n{MY_LEAK.format(how='OR REPLACE', c='name')};\nCALL leak_p()",
     "CALL leak_p()", "DROP PROCEDURE IF EXISTS leak_p", False),
    # Letter case: in PostgreSQL a quoted name keeps its case, so "Leak_f" is another function than
    # leak_f, which a bare Leak_F names; MariaDB ignores the case of a procedure's name, quoted or not.
    (PG, f"{PG_LEAK.format(how='', c='ssn')};\n{PG_LEAK.format(how='OR REPLACE', c='name').replace('leak_f', LEAK_F)};\n"
     "SELECT leak_f()", f"SELECT {LEAK_F}()", f"DROP FUNCTION IF EXISTS leak_f(); DROP FUNCTION IF EXISTS {LEAK_F}()",
     True),
    (PG, f"{PG_LEAK.format(how='', c='ssn').replace('leak_f', LEAK_F)};\n{PG_LEAK.format(how='', c='name')};\n"
     f"SELECT {LEAK_F}()", "SELECT leak_f()", f"DROP FUNCTION IF EXISTS leak_f(); DROP FUNCTION IF EXISTS {LEAK_F}()",
     True),
    (PG, f"{PG_LEAK.format(how='', c='ssn').replace('leak_f', 'Leak_F')};\n"
     f"{PG_LEAK.format(how='OR REPLACE', c='name').replace('leak_f', QUOTED_LEAK_F)};\nSELECT LEAK_F()", "SELECT leak_f()",
     "DROP FUNCTION IF EXISTS leak_f()", False),
    (MY, f"{MY_LEAK.format(how='', c='ssn')};\n{MY_LEAK.format(how='OR REPLACE', c='name').replace('leak_p', '`Leak_P`')};\n"
     "CALL LEAK_P()", "CALL leak_p()", "DROP PROCEDURE IF EXISTS leak_p", False),
    # MariaDB commits at each making: a ROLLBACK after one undoes nothing.
    (MY, f"{MY_LEAK.format(how='', c='ssn')};\nSTART TRANSACTION;\nDROP PROCEDURE leak_p;\n"
     f"{MY_LEAK.format(how='', c='name')};\nROLLBACK;\nCALL leak_p()", "CALL leak_p()", "DROP PROCEDURE IF EXISTS leak_p",
     False),
]


@pytest.mark.parametrize("dialect, engines_of, sql, later, cleanup, reads",
                         cases([("replaced",) + row for row in REPLACED_BODIES]))
def test_routine_body_replaced_before_it_runs(engines, dialect, engines_of, sql, later, cleanup, reads):
    engine = engines[dialect]
    engine.script(cleanup)
    try:
        shown = ""
        for piece in sql.split(";\n"):
            if piece.startswith(("SELECT", "CALL")):
                shown += str(engine.run(piece))
            else:
                engine.script(piece)
        assert ("111-11-1111" in shown) == reads
        assert "111-11-1111" not in str(engine.run(later))
    finally:
        engine.script(cleanup)
    r = q.check_policy(sql, schema(dialect), json.dumps(POLICIES["columns"][0]))
    assert r["allowed"] != reads, r["violations"]
    assert ("ssn" in [c["column"] for c in q.check_query_pii(sql, schema(dialect))["pii_columns"]]) == reads


# A replacement, or a rename, rolled back leaves the routine as it was made: its body is what a call runs.
# (the text, pieces run one by one)
ROLLED_BACK_CHANGES = [
    f"{PG_LEAK.format(how='', c='ssn')};\nBEGIN;\n{PG_LEAK.format(how='OR REPLACE', c='name')};\nROLLBACK;\n"
    "SELECT leak_f()",
    f"{PG_LEAK.format(how='', c='ssn')};\nBEGIN;\nSAVEPOINT a;\n{PG_LEAK.format(how='OR REPLACE', c='name')};\n"
    "ROLLBACK TO a;\nSELECT leak_f();\nCOMMIT",
    f"{PG_LEAK.format(how='', c='ssn')};\nBEGIN;\nALTER FUNCTION leak_f() RENAME TO leak_g;\nROLLBACK;\nSELECT leak_f()",
    # A statement failed in the transaction (1/0, which a client that goes on after errors passes by): its
    # COMMIT or END rolls it back.
    f"{PG_LEAK.format(how='', c='ssn')};\nBEGIN;\n{PG_LEAK.format(how='OR REPLACE', c='name')};\nSELECT 1/0;\n"
    "COMMIT;\nSELECT leak_f()",
    f"{PG_LEAK.format(how='', c='ssn')};\nSTART TRANSACTION;\n{PG_LEAK.format(how='OR REPLACE', c='name')};\n"
    "SELECT 1/0;\nEND;\nSELECT leak_f()",
]


@pytest.mark.parametrize("sql", ROLLED_BACK_CHANGES)
def test_routine_change_rolled_back_leaves_the_body_made(engines, sql):
    engine = engines["postgres"]
    cleanup = "DROP FUNCTION IF EXISTS leak_f(); DROP FUNCTION IF EXISTS leak_g()"
    engine.script(cleanup)
    try:
        shown = ""
        for piece in sql.split(";\n"):
            try:
                if piece.startswith("SELECT"):
                    shown += str(engine.run(piece))
                else:
                    engine.script(piece)
            except EngineError:
                if "1/0" not in piece:
                    raise
        assert "111-11-1111" in shown
    finally:
        engine.script("ROLLBACK")
        engine.script(cleanup)
    r = q.check_policy(sql, schema("postgres"), json.dumps(POLICIES["columns"][0]))
    assert not r["allowed"], r
    assert "ssn" in [c["column"] for c in q.check_query_pii(sql, schema("postgres"))["pii_columns"]]


# A statement prepared and then dropped, or prepared anew under its name, before anything runs it is run by
# none. (engines, the text, whether its EXECUTE returns the ssn)
PREPARED_AGAIN = [
    (PG, "PREPARE leak AS SELECT ssn FROM customers;\nDEALLOCATE leak;\nPREPARE leak AS SELECT name FROM customers;\n"
     "EXECUTE leak", False),
    (PG, "PREPARE leak AS SELECT ssn FROM customers;\nDEALLOCATE ALL;\nPREPARE leak AS SELECT name FROM customers;\n"
     "EXECUTE leak", False),
    (PG, "PREPARE leak AS SELECT ssn FROM customers;\nEXECUTE leak;\nDEALLOCATE leak", True),
    # CREATE TABLE ... AS EXECUTE runs it before it is dropped.
    (PG, "PREPARE leak AS SELECT ssn FROM customers;\nCREATE TEMP TABLE leak_t AS EXECUTE leak;\nDEALLOCATE leak;\n"
     "SELECT * FROM leak_t", True),
    (PG, "PREPARE leak AS SELECT ssn FROM customers;\nCREATE TEMP TABLE leak_t AS EXECUTE leak;\nDEALLOCATE ALL;\n"
     "SELECT * FROM leak_t", True),
    (MY, "PREPARE leak FROM 'SELECT ssn FROM customers';\nDEALLOCATE PREPARE leak;\n"
     "PREPARE leak FROM 'SELECT name FROM customers';\nEXECUTE leak", False),
    (MY, "PREPARE leak FROM 'SELECT ssn FROM customers';\nPREPARE leak FROM 'SELECT name FROM customers';\n"
     "EXECUTE leak", False),
    (MY, "PREPARE leak FROM 'SELECT ssn FROM customers';\nEXECUTE leak;\nDEALLOCATE PREPARE leak", True),
    (MY, "PREPARE leak FROM 'SELECT ssn FROM customers';\nDROP PREPARE leak;\n"
     "PREPARE leak FROM 'SELECT name FROM customers';\nEXECUTE leak", False),
    # Names as the server tells them apart: backticks and letter case do not in MariaDB; in PostgreSQL a
    # quoted name keeps its case, so "Leak" is another statement.
    (MY, "PREPARE `leak` FROM 'SELECT ssn FROM customers';\nPREPARE LEAK FROM 'SELECT name FROM customers';\n"
     "EXECUTE `Leak`", False),
    (PG, 'PREPARE leak AS SELECT ssn FROM customers;\nPREPARE "Leak" AS SELECT name FROM customers;\nEXECUTE leak',
     True),
    # PostgreSQL refuses a PREPARE of a name already prepared: EXECUTE runs the first. A DEALLOCATE of
    # another name (a quoted one keeps its case) leaves it prepared.
    *[(PG, f"PREPARE leak{p} AS SELECT ssn FROM customers WHERE id > {a};\n{between}PREPARE {again}{p} AS SELECT name "
           f"FROM customers WHERE id > {a};\nEXECUTE leak{x}", True)
      for p, a, x in [("", "0", ""), ("(int)", "$1", "(0)")]
      for between in ["", 'DEALLOCATE "LEAK";\n', "DEALLOCATE other;\n", 'DEALLOCATE PREPARE "Leak";\n']
      for again in ["leak", "LEAK"]],
    (PG, 'PREPARE "leak" AS SELECT ssn FROM customers;\nDEALLOCATE LEAK;\nPREPARE leak AS SELECT name FROM customers;\n'
     "EXECUTE leak", False),
    (MY, "PREPARE leak FROM 'SELECT ssn FROM customers';\nDEALLOCATE PREPARE `LEAK`;\n"
     "PREPARE leak FROM 'SELECT name FROM customers';\nEXECUTE leak", False),
    # No rollback brings back a prepared statement dropped, nor undoes one prepared.
    *[(dialects, f"PREPARE leak {ssn};\n{begin};\n{drop} leak;\nROLLBACK;\nPREPARE leak {name};\nEXECUTE leak", False)
      for dialects, ssn, name, begin, drop in [
          (PG, "AS SELECT ssn FROM customers", "AS SELECT name FROM customers", "BEGIN", "DEALLOCATE"),
          (PG, "AS SELECT ssn FROM customers", "AS SELECT name FROM customers", "START TRANSACTION", "DEALLOCATE PREPARE"),
          (MY, "FROM 'SELECT ssn FROM customers'", "FROM 'SELECT name FROM customers'", "START TRANSACTION",
           "DEALLOCATE PREPARE")]],
    (PG, "BEGIN;\nPREPARE leak AS SELECT ssn FROM customers;\nROLLBACK;\nEXECUTE leak", True),
]


@pytest.mark.parametrize("dialect, engines_of, sql, reads", cases([("prepared",) + row for row in PREPARED_AGAIN]))
def test_statement_prepared_again_before_it_runs(engines, dialect, engines_of, sql, reads):
    engine = engines[dialect]
    shown = ""
    try:
        for piece in sql.split(";\n"):
            if piece.startswith(("EXECUTE", "SELECT")):
                shown += str(engine.run(piece))
            else:
                try:
                    engine.script(piece)
                except EngineError:
                    pass  # refused; the client goes on
    finally:
        engine.script("DEALLOCATE ALL; DROP TABLE IF EXISTS leak_t" if dialect == "postgres" else "PREPARE leak FROM 'SELECT 1'; DEALLOCATE PREPARE leak")
    assert ("111-11-1111" in shown) == reads
    assert ("ssn" in [c["column"] for c in q.check_query_pii(sql, schema(dialect))["pii_columns"]]) == reads
    assert q.check_policy(sql, schema(dialect), json.dumps(POLICIES["columns"][0]))["allowed"] != reads


# PostgreSQL refuses the second PREPARE of a name: EXECUTE runs the first, which changes rows past a policy
# that blocks the change. Each piece runs as a client that goes on past a refusal.
PREPARED_CHANGE_AGAIN = [
    f"PREPARE s AS {change};\n{between}PREPARE {again} AS SELECT 'none';\nEXECUTE s"
    for change in ["DELETE FROM users WHERE id = 3", "UPDATE users SET email = 'chg' WHERE id = 3"]
    for between, again in [("", "s"), ("", "S"), ('DEALLOCATE "S";\n', "s")]
]


@pytest.mark.parametrize("sql", PREPARED_CHANGE_AGAIN)
def test_change_prepared_first_runs_though_prepared_again(engines, sql):
    engine = engines["postgres"]
    snapshot = "SELECT * FROM users ORDER BY id"
    engine.script("BEGIN")
    try:
        before = engine.run(snapshot)
        for k, piece in enumerate(sql.split(";\n")):
            engine.script(f"SAVEPOINT p{k}")
            try:
                engine.script(piece)
            except EngineError:
                engine.script(f"ROLLBACK TO SAVEPOINT p{k}")
        after = engine.run(snapshot)
    finally:
        engine.script("ROLLBACK")
        engine.script("DEALLOCATE ALL")
    assert before != after
    r = q.check_policy(sql, schema("postgres"), json.dumps(POLICIES["no_delete"][0]))
    assert not r["allowed"] and "block_statements" in [v["rule"] for v in r["violations"]], r["violations"]


# A routine made IF NOT EXISTS over one of its name leaves the one already made to run. (the text, whether
# its call reads the ssn)
MY_LEAK_IF = "CREATE PROCEDURE {how} leak_p() SELECT {c} FROM customers"
ABSENT_ONLY = [
    (f"{MY_LEAK_IF.format(how='', c='ssn')};\n{MY_LEAK_IF.format(how='IF NOT EXISTS', c='name')};\nCALL leak_p()", True),
    (f"{MY_LEAK_IF.format(how='', c='name')};\n{MY_LEAK_IF.format(how='IF NOT EXISTS', c='ssn')};\nCALL leak_p()",
     False),
    (f"{MY_LEAK_IF.format(how='IF NOT EXISTS', c='ssn')};\nCALL leak_p()", True),
]


@pytest.mark.parametrize("sql, reads", ABSENT_ONLY)
def test_routine_made_if_absent_leaves_the_one_made_before(engines, sql, reads):
    engine = engines["mysql"]
    engine.script("DROP PROCEDURE IF EXISTS leak_p")
    try:
        shown = ""
        for piece in sql.split(";\n"):
            if piece.startswith("CALL"):
                shown += str(engine.run(piece))
            else:
                engine.script(piece)
        assert ("111-11-1111" in shown) == reads
    finally:
        engine.script("DROP PROCEDURE IF EXISTS leak_p")
    if reads:
        r = q.check_policy(sql, schema("mysql"), json.dumps(POLICIES["columns"][0]))
        assert not r["allowed"] and "blocked_columns" in [v["rule"] for v in r["violations"]], r["violations"]
    assert ("ssn" in [c["column"] for c in q.check_query_pii(sql, schema("mysql"))["pii_columns"]]) == reads


# A making the server refuses leaves the routine standing as it was: a plain CREATE over one of its name and
# parameters, a replacement that changes the type returned, a parameter's name or drops a default (PostgreSQL),
# another kind of routine, a rename onto a name taken, a DuckDB macro over one of its name (a table macro and a
# scalar one stand apart). A making after a drop is made anew. Each piece runs on its engine, which may refuse it;
# `later` then shows what a later text's call runs. A body the text runs is read by it; a body left standing is
# judged where it is made, one that no longer stands (refused, replaced, dropped, renamed away) by no text.
# (engines, the text, the later call, cleanup, whether the text reads the ssn, whether the later call does)
PG_R = "CREATE {how} FUNCTION leak_f({p}) RETURNS {r} LANGUAGE sql AS $$ SELECT min({c}) FROM customers $$"
PG_RF = "DROP FUNCTION IF EXISTS leak_f(); DROP FUNCTION IF EXISTS leak_f(text); DROP FUNCTION IF EXISTS leak_g()"
MY_RF = "DROP FUNCTION IF EXISTS leak_f; DROP PROCEDURE IF EXISTS leak_p"


DEFAULTED = "a text DEFAULT 'z'"
QUOTED_VARCHAR = '"varchar"'


def pg_r(c, how="", p="", r="text"):
    return PG_R.format(how=how, p=p, r=r, c=c)


REFUSED_MAKINGS = [
    (PG, f"{pg_r('ssn')};\n{pg_r('length(name)', 'OR REPLACE', r='int')};\nSELECT leak_f()", "SELECT leak_f()", PG_RF,
     True, True),
    (PG, f"{pg_r('ssn')};\n{pg_r('name', 'OR REPLACE', r='varchar')};\nSELECT leak_f()", "SELECT leak_f()", PG_RF, True,
     True),
    (PG, f"{pg_r('ssn')};\n{pg_r('name', 'OR REPLACE', r='SETOF text')};\nSELECT leak_f()", "SELECT leak_f()", PG_RF,
     True, True),
    (PG, f"{pg_r('ssn')};\n{pg_r('name')};\nSELECT leak_f()", "SELECT leak_f()", PG_RF, True, True),
    (PG, f"{pg_r('ssn')};\nCREATE OR REPLACE PROCEDURE leak_f() LANGUAGE sql AS $$ SELECT 1 $$;\nSELECT leak_f()",
     "SELECT leak_f()", PG_RF + "; DROP PROCEDURE IF EXISTS leak_f()", True, True),
    (PG, f"{pg_r('ssn', p='a text')};\n{pg_r('name', 'OR REPLACE', p='b text')};\nSELECT leak_f('x')",
     "SELECT leak_f('x')", PG_RF, True, True),
    (PG, f"{pg_r('ssn', p=DEFAULTED)};\n{pg_r('name', 'OR REPLACE', p='a text')};\nSELECT leak_f('x')",
     "SELECT leak_f('x')", PG_RF, True, True),
    (PG, f"{pg_r('ssn')};\n{pg_r('name').replace('leak_f', 'leak_g')};\nALTER FUNCTION leak_g() RENAME TO leak_f;\n"
     "SELECT leak_f()", "SELECT leak_f()", PG_RF, True, True),
    # Taken: two spellings of one type, and a making after a drop.
    (PG, f"{pg_r('ssn', r='varchar(20)')};\n{pg_r('name', 'OR REPLACE', r='character varying(5)')};\nSELECT leak_f()",
     "SELECT leak_f()", PG_RF, False, False),
    (PG, f"{pg_r('name')};\n{pg_r('ssn', 'OR REPLACE', r='pg_catalog.TEXT')};\nSELECT leak_f()", "SELECT leak_f()",
     PG_RF, True, True),
    (PG, f"{pg_r('ssn')};\nDROP FUNCTION leak_f;\n{pg_r('name')};\nSELECT leak_f()", "SELECT leak_f()", PG_RF, False,
     False),
    # Made only: what stands at the end is what a later call runs.
    (PG, f"{pg_r('ssn')};\n{pg_r('name')}", "SELECT leak_f()", PG_RF, False, True),
    (PG, f"{pg_r('ssn')};\n{pg_r('name', 'OR REPLACE', r='varchar')}", "SELECT leak_f()", PG_RF, False, True),
    (PG, f"{pg_r('name')};\n{pg_r('ssn', 'OR REPLACE', r='varchar')}", "SELECT leak_f()", PG_RF, False, False),
    (PG, f"{pg_r('name')};\n{pg_r('ssn')}", "SELECT leak_f()", PG_RF, False, False),
    (PG, f"{pg_r('ssn')};\nDROP FUNCTION leak_f()", "SELECT 1", PG_RF, False, False),
    (PG, f"{pg_r('ssn')};\nALTER FUNCTION leak_f() RENAME TO leak_g", "SELECT leak_g()", PG_RF, False, True),
    (MY, "CREATE PROCEDURE leak_p() SELECT ssn FROM customers;\nCREATE PROCEDURE leak_p() SELECT name FROM customers;\n"
     "CALL leak_p()", "CALL leak_p()", MY_RF, True, True),
    (MY, "CREATE FUNCTION leak_f() RETURNS TEXT RETURN (SELECT min(ssn) FROM customers);\n"
     "CREATE FUNCTION leak_f() RETURNS TEXT RETURN 'x';\nSELECT leak_f()", "SELECT leak_f()", MY_RF, True, True),
    (MY, "CREATE FUNCTION leak_f() RETURNS TEXT RETURN (SELECT min(ssn) FROM customers);\n"
     "CREATE OR REPLACE FUNCTION leak_f() RETURNS INT RETURN 1;\nSELECT leak_f()", "SELECT leak_f()", MY_RF, False,
     False),
    (MY, "CREATE PROCEDURE leak_p() SELECT ssn FROM customers;\nDROP PROCEDURE leak_p", "SELECT 1", MY_RF, False,
     False),
    (MY, "CREATE PROCEDURE leak_p() SELECT ssn FROM customers;\nCREATE PROCEDURE leak_p() SELECT name FROM customers",
     "CALL leak_p()", MY_RF, False, True),
    # A DROP of several routines fails whole where one is missing (a list is a syntax error in MariaDB): the
    # first body stands and the making after it is refused. IF EXISTS drops those that stand.
    *[(PG, f"{pg_r('ssn')};\nDROP {drop};\n{pg_r('name')};\nSELECT leak_f()", "SELECT leak_f()", PG_RF, True, True)
      for drop in ["FUNCTION leak_f(), leak_nosuch()", "FUNCTION leak_nosuch(), leak_f()",
                   "ROUTINE leak_f(), leak_nosuch()", "FUNCTION leak_f, leak_nosuch"]],
    (PG, f"{pg_r('ssn')};\nDROP FUNCTION IF EXISTS leak_f(), leak_nosuch();\n{pg_r('name')};\nSELECT leak_f()",
     "SELECT leak_f()", PG_RF, False, False),
    (MY, "CREATE PROCEDURE leak_p() SELECT ssn FROM customers;\nDROP PROCEDURE leak_p, leak_q;\n"
     "CREATE PROCEDURE leak_p() SELECT name FROM customers;\nCALL leak_p()", "CALL leak_p()", MY_RF, True, True),
    (MY, "CREATE PROCEDURE leak_p() SELECT ssn FROM customers;\nDROP PROCEDURE IF EXISTS leak_p, leak_q;\n"
     "CREATE PROCEDURE leak_p() SELECT name FROM customers;\nCALL leak_p()", "CALL leak_p()", MY_RF, True, True),
    # "char" is the one-byte type, not char(n); "character varying" quoted names no type: the replacement is
    # refused and the first body stands.
    *[(PG, f"{pg_r('ssn', r=first)};\n{pg_r('name', 'OR REPLACE', r=then)};\nSELECT leak_f()", "SELECT leak_f()",
       PG_RF, True, True)
      for first, then in [("char", '"char"'), ("bpchar", '"char"'), ("character", '"char"'), ("char(20)", '"char"'),
                          ("varchar", '"character varying"')]],
    # A catalog name quoted is that type.
    (PG, f"{pg_r('ssn', r='varchar')};\n{pg_r('name', 'OR REPLACE', r=QUOTED_VARCHAR)};\nSELECT leak_f()",
     "SELECT leak_f()", PG_RF, False, False),
    # OUT parameters are what a function returns, not what tells it apart: one OUT text replaces a function
    # of no parameters returning text; one of another type, or two (a record), is refused.
    *[(PG, f"{pg_r('ssn')};\nCREATE OR REPLACE FUNCTION leak_f({out}) LANGUAGE sql AS $$ SELECT {body} $$;\n"
           "SELECT leak_f()", "SELECT leak_f()", PG_RF, refused, refused)
      for out, body, refused in [("OUT a text", "min(name) FROM customers", False),
                                 ("OUT text", "min(name) FROM customers", False),
                                 ("OUT a character varying", "'x'::varchar", True),
                                 ("OUT a int", "1", True), ("OUT a text, OUT b text", "'x', 'y'", True)]],
    (PG, f"{pg_r('ssn', p='k int')};\nCREATE OR REPLACE FUNCTION leak_f(k int, OUT a text) LANGUAGE sql AS $$ "
     "SELECT min(name) FROM customers $$;\nSELECT leak_f(1)", "SELECT leak_f(1)",
     PG_RF + "; DROP FUNCTION IF EXISTS leak_f(int)", False, False),
]
DUCK_RF = "DROP MACRO IF EXISTS m; DROP MACRO TABLE IF EXISTS m"
DUCKDB_REFUSED_MAKINGS = [
    ("CREATE MACRO m() AS TABLE SELECT ssn FROM customers;\nCREATE MACRO m() AS TABLE SELECT name FROM customers;\n"
     "SELECT * FROM m()", "SELECT * FROM m()", True, True),
    ("CREATE MACRO m() AS (SELECT min(ssn) FROM customers);\nCREATE OR REPLACE MACRO m() AS TABLE SELECT name FROM "
     "customers;\nSELECT m()", "SELECT m()", True, True),
    ("CREATE MACRO m() AS TABLE SELECT ssn FROM customers;\nCREATE OR REPLACE MACRO m() AS 'x';\nSELECT * FROM m()",
     "SELECT * FROM m()", True, True),
    ("CREATE MACRO m() AS TABLE SELECT ssn FROM customers;\nDROP MACRO TABLE m;\n"
     "CREATE MACRO m() AS TABLE SELECT name FROM customers;\nSELECT * FROM m()", "SELECT * FROM m()", False, False),
    ("CREATE MACRO m() AS TABLE SELECT ssn FROM customers;\nCREATE MACRO m() AS TABLE SELECT name FROM customers",
     "SELECT * FROM m()", False, True),
    ("CREATE MACRO m() AS TABLE SELECT ssn FROM customers;\nDROP MACRO TABLE m", "SELECT 1", False, False),
    # A TEMP macro stands apart from main's and runs for a bare call: a replacement of main's leaves it.
    ("CREATE TEMP MACRO m() AS TABLE SELECT ssn FROM customers;\nCREATE OR REPLACE MACRO m() AS TABLE SELECT name "
     "FROM customers;\nSELECT * FROM m()", "SELECT * FROM m()", True, True),
    ("CREATE TEMP MACRO m() AS (SELECT min(ssn) FROM customers);\nCREATE OR REPLACE MACRO m() AS 'x';\nSELECT m()",
     "SELECT m()", True, True),
    ("CREATE TEMP MACRO m() AS (SELECT min(ssn) FROM customers);\nCREATE OR REPLACE MACRO main.m() AS 'x';\n"
     "SELECT main.m()", "SELECT m()", True, True),
    ("CREATE TEMP MACRO m() AS TABLE SELECT name FROM customers;\nCREATE OR REPLACE TEMP MACRO m() AS TABLE SELECT "
     "ssn FROM customers", "SELECT * FROM m()", False, True),
    # A drop not said to be of a table drops the scalar macro of the name, or the table one where no scalar
    # one stands.
    *[(f"CREATE MACRO m() AS TABLE SELECT ssn FROM customers;\n{scalar}DROP {drop} m;\n"
       "CREATE MACRO m() AS TABLE SELECT name FROM customers;\nSELECT * FROM m()", "SELECT * FROM m()", stands, stands)
      for drop in ["MACRO", "FUNCTION"]
      for scalar, stands in [("", False), ("CREATE MACRO m() AS 'x';\n", True)]],
]


def run_refusing(engine, sql):
    """What the text's calls return, each piece run on its own as a client that goes on past a refusal does."""
    shown = ""
    for piece in sql.split(";\n"):
        try:
            if piece.startswith(("SELECT", "CALL")):
                shown += str(engine.run(piece))
            else:
                engine.script(piece)
        except EngineError:
            pass
    return shown


def assert_making_judged(sql, given, reads, stands):
    assert ("ssn" in [c["column"] for c in q.check_query_pii(sql, given)["pii_columns"]]) == reads
    r = q.check_policy(sql, given, json.dumps(POLICIES["columns"][0]))
    assert r["allowed"] != (reads or stands), r["violations"]


@pytest.mark.parametrize("dialect, engines_of, sql, later, cleanup, reads, stands",
                         cases([("refused",) + row for row in REFUSED_MAKINGS]))
def test_making_the_server_refuses_leaves_the_routine_standing(engines, dialect, engines_of, sql, later, cleanup,
                                                               reads, stands):
    engine = engines[dialect]
    engine.script(cleanup)
    try:
        shown = run_refusing(engine, sql)
        assert ("111-11-1111" in shown) == reads
        assert ("111-11-1111" in run_refusing(engine, later)) == stands
    finally:
        engine.script(cleanup)
    assert_making_judged(sql, schema(dialect), reads, stands)


@pytest.mark.parametrize("sql, later, reads, stands", DUCKDB_REFUSED_MAKINGS)
def test_duckdb_macro_making_the_server_refuses(duckdb_engine, sql, later, reads, stands):
    duckdb_engine.script("CREATE TABLE customers (id INT, name VARCHAR(40), ssn VARCHAR(40))")
    duckdb_engine.script(f"INSERT INTO customers VALUES {ROWS['customers']}")
    assert ("111-11-1111" in run_refusing(duckdb_engine, sql)) == reads
    assert ("111-11-1111" in run_refusing(duckdb_engine, later)) == stands
    tables = {"customers": {"columns": [{"name": c, "type": ty} for c, ty in TABLES["customers"]]}}
    assert_making_judged(sql, q.Schema.from_json(json.dumps({"dialect": "duckdb", "tables": tables})), reads, stands)


# A routine renamed or moved to another schema runs its body where a call names it anew, a swap of two
# names among them; a call made before the rename ran it too. (the text, whether its calls return the ssn)
PG_F = "CREATE FUNCTION {n}({p}) RETURNS text LANGUAGE sql AS $$ SELECT min({c}) FROM customers $$"
PG_H = "CREATE FUNCTION leak_h() RETURNS text LANGUAGE sql AS $$ SELECT leak_g() $$"
RENAMED_ROUTINES = [
    (f"{PG_F.format(n='leak_f', p='', c='ssn')};\nALTER FUNCTION leak_f() RENAME TO leak_g;\nSELECT leak_g()", True),
    (f"{PG_F.format(n='leak_f', p='', c='ssn')};\nALTER ROUTINE leak_f RENAME TO leak_g;\nSELECT leak_g()", True),
    (f"{PG_F.format(n='leak_f', p='k int', c='ssn')};\nALTER FUNCTION leak_f(int) RENAME TO leak_g;\n"
     "SELECT leak_g(1)", True),
    (f"{PG_F.format(n='leak_f', p='', c='name')};\n{PG_F.format(n='leak_g', p='', c='ssn')};\n"
     "ALTER FUNCTION leak_f() RENAME TO leak_h;\nALTER FUNCTION leak_g() RENAME TO leak_f;\nSELECT leak_f()", True),
    (f"CREATE SCHEMA leak_s;\n{PG_F.format(n='leak_f', p='', c='ssn')};\nALTER FUNCTION leak_f() SET SCHEMA leak_s;\n"
     "SELECT leak_s.leak_f()", True),
    (f"{PG_F.format(n='leak_f', p='', c='ssn')};\nALTER FUNCTION leak_f() RENAME TO leak_g;\n"
     "CREATE FUNCTION leak_h() RETURNS text LANGUAGE sql AS $$ SELECT leak_g() $$;\nSELECT leak_h()", True),
    (f"{PG_F.format(n='leak_f', p='', c='ssn')};\nSELECT leak_f();\nALTER FUNCTION leak_f() RENAME TO leak_g", True),
    (f"{PG_F.format(n='leak_f', p='', c='name')};\nALTER FUNCTION leak_f() RENAME TO leak_g;\nSELECT leak_g()", False),
    # A body given as text names its callees when it runs: leak_h runs the leak_g standing then, one
    # replaced or renamed into the name after leak_h was made, though replaced away again after.
    (f"{PG_F.format(n='leak_g', p='', c='name')};\n{PG_H};\n"
     f"{PG_F.format(n='leak_g', p='', c='ssn').replace('CREATE', 'CREATE OR REPLACE')};\nSELECT leak_h();\n"
     f"{PG_F.format(n='leak_g', p='', c='name').replace('CREATE', 'CREATE OR REPLACE')}", True),
    (f"{PG_F.format(n='leak_g', p='', c='name')};\n{PG_H};\nALTER FUNCTION leak_g() RENAME TO leak_k;\n"
     f"{PG_F.format(n='leak_g', p='', c='ssn')};\nSELECT leak_h()", True),
    (f"{PG_F.format(n='leak_g', p='', c='name')};\n{PG_H};\nDROP FUNCTION leak_g();\n"
     f"{PG_F.format(n='leak_g', p='', c='ssn')};\nSELECT leak_h();\nDROP FUNCTION leak_g()", True),
    # A rename a called body runs: after the call the name runs the body renamed into it.
    (f"{PG_F.format(n='leak_g', p='', c='name')};\n{PG_F.format(n='leak_f', p='', c='ssn')};\n"
     "CREATE FUNCTION leak_r() RETURNS void LANGUAGE sql AS $$ ALTER FUNCTION leak_g() RENAME TO leak_t; "
     "ALTER FUNCTION leak_f() RENAME TO leak_g $$;\nSELECT leak_r();\nSELECT leak_g()", True),
    # A RETURN body binds the function it calls where it is made: renamed away, it still runs.
    (f"{PG_F.format(n='leak_g', p='', c='name')};\n"
     "CREATE FUNCTION leak_h() RETURNS text LANGUAGE sql RETURN leak_g();\nALTER FUNCTION leak_g() RENAME TO leak_k;\n"
     f"{PG_F.format(n='leak_g', p='', c='ssn')};\nSELECT leak_h()", False),
]


@pytest.mark.parametrize("sql, reads", RENAMED_ROUTINES)
def test_routine_renamed_runs_under_its_new_name(engines, sql, reads):
    engine = engines["postgres"]

    def run():
        shown = ""
        for piece in sql.split(";\n"):
            if piece.startswith("SELECT"):
                shown += str(engine.run(piece))
            else:
                engine.script(piece)
        return shown

    assert ("111-11-1111" in in_rolled_back(engine, run)) == reads
    assert ("ssn" in [c["column"] for c in q.check_query_pii(sql, schema("postgres"))["pii_columns"]]) == reads
    if reads:
        r = q.check_policy(sql, schema("postgres"), json.dumps(POLICIES["columns"][0]))
        assert not r["allowed"], r


# A procedure renamed or moved runs its statements under its new name: a call of it deletes where its body
# does. (the text, whether its call deletes)
PG_P = "CREATE PROCEDURE {n}() LANGUAGE sql AS $$ {body} $$"
RENAMED_PROCEDURES = [
    (f"{PG_P.format(n='leak_p', body='DELETE FROM users WHERE id = 3')};\nALTER PROCEDURE leak_p() RENAME TO leak_q;\n"
     "CALL leak_q()", True),
    (f"{PG_P.format(n='leak_q', body='SELECT 1')};\n{PG_P.format(n='leak_p', body='DELETE FROM users WHERE id = 3')};\n"
     "ALTER PROCEDURE leak_q() RENAME TO leak_h;\nALTER PROCEDURE leak_p() RENAME TO leak_q;\nCALL leak_q()", True),
    (f"CREATE SCHEMA leak_s;\n{PG_P.format(n='leak_p', body='DELETE FROM users WHERE id = 3')};\n"
     "ALTER PROCEDURE leak_p() SET SCHEMA leak_s;\nCALL leak_s.leak_p()", True),
    (f"{PG_P.format(n='leak_p', body='SELECT 1')};\nALTER ROUTINE leak_p RENAME TO leak_q;\nCALL leak_q()", False),
    # A quoted name keeps its case: "Leak_p" is another procedure, which replaces nothing.
    (f"{PG_P.format(n='leak_p', body='DELETE FROM users WHERE id = 3')};\n"
     "CREATE OR REPLACE PROCEDURE \"Leak_p\"() LANGUAGE sql AS $$ SELECT 1 $$;\nCALL leak_p()", True),
    # Rolled back, a replacement or a rename leaves the procedure as it was made.
    (f"{PG_P.format(n='leak_p', body='DELETE FROM users WHERE id = 3')};\nBEGIN;\n"
     f"CREATE OR REPLACE PROCEDURE leak_p() LANGUAGE sql AS $$ SELECT 1 $$;\nROLLBACK;\nCALL leak_p()", True),
    (f"{PG_P.format(n='leak_q', body='SELECT 1')};\n{PG_P.format(n='leak_p', body='DELETE FROM users WHERE id = 3')};\n"
     "BEGIN;\nALTER PROCEDURE leak_q() RENAME TO leak_h;\nALTER PROCEDURE leak_p() RENAME TO leak_q;\nROLLBACK;\n"
     "CALL leak_p()", True),
]


@pytest.mark.parametrize("sql, deletes", RENAMED_PROCEDURES)
def test_procedure_renamed_runs_its_kinds_under_its_new_name(engines, sql, deletes):
    engine = engines["postgres"]
    # A text of its own transaction runs after a snapshot of the rows, which it then restores.
    if "BEGIN" in sql:
        engine.script("DROP TABLE IF EXISTS users_kept; CREATE TABLE users_kept AS TABLE users")
        try:
            for piece in sql.split(";\n"):
                engine.script(piece)
            left = engine.run("SELECT count(*) FROM users")
        finally:
            engine.script("ROLLBACK; DROP PROCEDURE IF EXISTS leak_p(); DROP PROCEDURE IF EXISTS leak_q(); "
                          "DROP PROCEDURE IF EXISTS leak_h(); DELETE FROM users; INSERT INTO users TABLE users_kept; "
                          "DROP TABLE users_kept")
    else:
        left = in_rolled_back(engine, lambda: ([engine.script(piece) for piece in sql.split(";\n")],
                                               engine.run("SELECT count(*) FROM users"))[1])
    assert (left[0][0] < 3) == deletes
    r = q.check_policy(sql, schema("postgres"), json.dumps(POLICIES["no_delete"][0]))
    assert r["allowed"] != deletes, r["violations"]


# A parameter named like a column: in MariaDB a bare name in the body is the parameter, so the column is not
# read; qualified, it is the column. In a PostgreSQL SQL function the column is read. (engines, making, call,
# cleanup, whether the call returns the ssn)
PARAMETER_NAMES = [
    (MY, "CREATE PROCEDURE leak_p(ssn INT) SELECT ssn FROM customers", "CALL leak_p(7)",
     "DROP PROCEDURE IF EXISTS leak_p", False),
    (MY, "CREATE PROCEDURE leak_p(IN ssn INT) SELECT c.ssn FROM customers c ORDER BY ssn", "CALL leak_p(7)",
     "DROP PROCEDURE IF EXISTS leak_p", True),
    (MY, "CREATE PROCEDURE leak_p(k INT) SELECT ssn FROM customers WHERE id = k", "CALL leak_p(1)",
     "DROP PROCEDURE IF EXISTS leak_p", True),
    (MY, "CREATE FUNCTION leak_f(ssn TEXT) RETURNS TEXT RETURN (SELECT min(ssn) FROM customers)", "SELECT leak_f('x')",
     "DROP FUNCTION IF EXISTS leak_f", False),
    (PG, "CREATE FUNCTION leak_f(ssn text) RETURNS text LANGUAGE sql AS $$ SELECT min(ssn) FROM customers $$",
     "SELECT leak_f('x')", "DROP FUNCTION IF EXISTS leak_f(text)", True),
    # Backticked, compared, or a variable the body declares, the name is still the parameter's.
    (MY, "CREATE PROCEDURE leak_p(`ssn` INT) SELECT `ssn` FROM customers", "CALL leak_p(7)",
     "DROP PROCEDURE IF EXISTS leak_p", False),
    (MY, "CREATE PROCEDURE leak_p(ssn TEXT) SELECT id, ssn = 'x' AS hit FROM customers WHERE ssn = 'x'",
     "CALL leak_p('x')", "DROP PROCEDURE IF EXISTS leak_p", False),
    (MY, "CREATE PROCEDURE leak_p() BEGIN DECLARE ssn TEXT DEFAULT 'x'; SELECT ssn FROM customers; END",
     "CALL leak_p()", "DROP PROCEDURE IF EXISTS leak_p", False),
    (MY, "CREATE PROCEDURE leak_p() BEGIN DECLARE k TEXT DEFAULT 'x'; SELECT ssn FROM customers; END",
     "CALL leak_p()", "DROP PROCEDURE IF EXISTS leak_p", True),
    # A variable an inner block declares is that block's: outside it the name is the column.
    (MY, "CREATE PROCEDURE leak_p() BEGIN BEGIN DECLARE ssn TEXT; SET ssn = 'x'; END; SELECT ssn FROM customers; END",
     "CALL leak_p()", "DROP PROCEDURE IF EXISTS leak_p", True),
    (MY, "CREATE PROCEDURE leak_p() BEGIN SELECT ssn FROM customers; BEGIN DECLARE ssn TEXT; END; END",
     "CALL leak_p()", "DROP PROCEDURE IF EXISTS leak_p", True),
    (MY, "CREATE PROCEDURE leak_p() BEGIN DECLARE k INT DEFAULT CASE WHEN 1 THEN 1 END; BEGIN DECLARE ssn TEXT; END; "
     "SELECT ssn FROM customers; END", "CALL leak_p()", "DROP PROCEDURE IF EXISTS leak_p", True),
    (MY, "CREATE FUNCTION leak_f() RETURNS TEXT BEGIN BEGIN DECLARE ssn TEXT; END; "
     "RETURN (SELECT min(ssn) FROM customers); END", "SELECT leak_f()", "DROP FUNCTION IF EXISTS leak_f", True),
    (MY, "CREATE PROCEDURE leak_p() BEGIN DECLARE ssn TEXT DEFAULT 'x'; BEGIN SELECT ssn FROM customers; END; END",
     "CALL leak_p()", "DROP PROCEDURE IF EXISTS leak_p", False),
]


@pytest.mark.parametrize("dialect, engines_of, making, call, cleanup, reads",
                         cases([("parameter",) + row for row in PARAMETER_NAMES]))
def test_parameter_named_like_a_column(engines, dialect, engines_of, making, call, cleanup, reads):
    engine = engines[dialect]
    engine.script(cleanup)
    try:
        engine.script(making)
        assert ("111-11-1111" in str(engine.run(call))) == reads
    finally:
        engine.script(cleanup)
    sql = f"{making};\n{call}"
    assert ("ssn" in [c["column"] for c in q.check_query_pii(sql, schema(dialect))["pii_columns"]]) == reads
    assert q.check_policy(sql, schema(dialect), json.dumps(POLICIES["columns"][0]))["allowed"] != reads
    # A write of the column by its bare name is still the column's.
    if making.startswith("CREATE PROCEDURE"):
        writes = making.split(" SELECT")[0] + " UPDATE customers SET ssn = ssn;\n" + call
        assert not q.check_policy(writes, schema(dialect), json.dumps(POLICIES["columns"][0]))["allowed"]


def test_routine_made_by_a_body_is_judged(postgres_engine):
    # Run, the body makes a function over the ssn that a later text may call.
    sql = ("CREATE FUNCTION mk() RETURNS void LANGUAGE sql AS $$ CREATE FUNCTION leak_f() RETURNS text LANGUAGE sql "
           "AS 'SELECT min(ssn) FROM customers' $$; SELECT mk()")
    postgres_engine.script("CREATE TABLE customers (id INT, name VARCHAR(40), ssn VARCHAR(40))")
    postgres_engine.script(f"INSERT INTO customers VALUES {ROWS['customers']}")
    postgres_engine.script(sql)
    assert "111-11-1111" in str(postgres_engine.run("SELECT leak_f()"))
    r = q.check_policy(sql, schema("postgres"), json.dumps(POLICIES["columns"][0]))
    assert not r["allowed"] and "blocked_columns" in [v["rule"] for v in r["violations"]], r["violations"]


# A routine whose body is a block of statements (BEGIN ... END) is made by one statement, and a call reads what
# the block's statements read, its variables' values among them; a block holding a statement the reading does
# not follow (a condition, a loop) cannot be judged. (engines, making, call, whether the call shows the ssn)
BLOCK_BODY = "CREATE FUNCTION blk() RETURNS TEXT READS SQL DATA BEGIN {} END"
BLOCK_BODIES = [
    (MY, BLOCK_BODY.format("DECLARE x INT; SELECT sum(amount) INTO x FROM orders; RETURN x;"), "SELECT blk()", False),
    (MY, BLOCK_BODY.format("DECLARE x TEXT; SET x = (SELECT min(ssn) FROM customers); RETURN x;"), "SELECT blk()",
     True),
    (MY, BLOCK_BODY.format("DECLARE x TEXT DEFAULT (SELECT min(ssn) FROM customers); RETURN concat('v', x);"),
     "SELECT blk()", True),
    (MY, BLOCK_BODY.format("DECLARE x TEXT; IF 1 THEN SELECT min(ssn) INTO x FROM customers; END IF; RETURN x;"),
     "SELECT blk()", True),
    (MY, BLOCK_BODY.format("DECLARE x TEXT; CASE WHEN 1 THEN SELECT min(ssn) INTO x FROM customers; END CASE; "
                           "RETURN x;"), "SELECT blk()", True),
    (MY, "CREATE PROCEDURE blk() BEGIN NOT ATOMIC SELECT ssn FROM customers; END", "CALL blk()", True),
    (MY, "CREATE PROCEDURE blk() BEGIN SELECT id, name FROM customers; SELECT amount FROM orders; END", "CALL blk()",
     False),
    # A cursor the block declares gives the rows of its query; a nested block, labelled or not, runs in its turn.
    *[(MY, f"CREATE PROCEDURE blk() BEGIN DECLARE v TEXT; DECLARE c CURSOR FOR SELECT {column} FROM customers; "
       "OPEN c; FETCH c INTO v; CLOSE c; SELECT v; END", "CALL blk()", column == "ssn") for column in ("ssn", "name")],
    *[(MY, f"CREATE PROCEDURE blk() BEGIN inner_b: BEGIN BEGIN SELECT {column} FROM customers; END; END inner_b; END",
       "CALL blk()", column == "ssn") for column in ("ssn", "name")],
    # A body of no statements reads nothing; a procedure the text made runs its body where a standing block calls it.
    (MY, "CREATE PROCEDURE blk() BEGIN END", "CALL blk()", False),
    (MY, "CREATE PROCEDURE blk() BEGIN DECLARE x INT; END", "CALL blk()", False),
    *[(MY, f"CREATE PROCEDURE blk() SELECT {column} FROM customers", "BEGIN NOT ATOMIC SELECT 1; CALL blk(); END",
       column == "ssn") for column in ("ssn", "name")],
    # A statement prepared from a literal in the body runs what the literal holds.
    *[(MY, f"CREATE PROCEDURE blk() BEGIN PREPARE s FROM 'SELECT {column} FROM customers'; EXECUTE s; "
       "DEALLOCATE PREPARE s; END", "CALL blk()", column == "ssn") for column in ("ssn", "name")],
    (MY, "CREATE PROCEDURE blk() BEGIN PREPARE s FROM 'SELECT id FROM orders'; PREPARE s FROM "
     "'SELECT ssn FROM customers'; EXECUTE s; END", "CALL blk()", True),
]


@pytest.mark.parametrize("dialect, engines_of, made, call, reads", cases([("block",) + row for row in BLOCK_BODIES]))
def test_a_routine_made_with_a_block_reads_its_statements(engines, dialect, engines_of, made, call, reads):
    engine = engines[dialect]
    cleanup = "DROP FUNCTION IF EXISTS blk; DROP PROCEDURE IF EXISTS blk"
    engine.script(cleanup)
    try:
        engine.script(made)
        assert ("111-11-1111" in str(engine.run_each(call))) == reads
    finally:
        engine.script(cleanup)
    assert_ssn_judged(f"{made}; {call}", dialect, reads)
    if not reads:
        # What runs is known, and is no change: a list of blocked kinds passes it.
        r = q.check_policy(f"{made}; {call}", schema(dialect), json.dumps(POLICIES["no_delete"][0]))
        assert r["allowed"], r["violations"]


def assert_ssn_judged(text, dialect, reads):
    """Both checks say the text reads the ssn exactly where the engine showed it."""
    r = q.check_policy(text, schema(dialect), json.dumps(POLICIES["columns"][0]))
    assert r["allowed"] != reads, r["violations"]
    assert ("ssn" in [c["column"] for c in q.check_query_pii(text, schema(dialect))["pii_columns"]]) == reads


# A block standing as a statement (BEGIN NOT ATOMIC ... END) runs its statements at once, those of the blocks
# nested in it, labelled or not, in their turn; one holding a condition cannot be judged. (engines, text, whether
# the engine's rows show the ssn)
STANDING_BLOCKS = [
    (MY, "BEGIN NOT ATOMIC SELECT ssn FROM customers; END", True),
    (MY, "begin not atomic select ssn from customers; select 1; end", True),
    (MY, "BEGIN NOT ATOMIC BEGIN NOT ATOMIC SELECT ssn FROM customers; END; END", True),
    (MY, "BEGIN NOT ATOMIC DECLARE x INT; inner_b: BEGIN SELECT ssn FROM customers; END inner_b; END", True),
    (MY, "SELECT 1; BEGIN NOT ATOMIC SELECT ssn FROM customers; END", True),
    (MY, "BEGIN NOT ATOMIC IF 1 THEN SELECT ssn FROM customers; END IF; END", True),
    (MY, "BEGIN NOT ATOMIC SELECT id FROM orders; SELECT name FROM customers; END; SELECT 2", False),
    (MY, "BEGIN NOT ATOMIC DECLARE x INT; inner_b: BEGIN SELECT id FROM orders; END inner_b; END", False),
    # A text prepared or run from a literal runs what the literal holds wherever the statement stands.
    *[(MY, place.format(run=run.format(text=spelt(form, f"SELECT {column} FROM customers"))), column == "ssn")
      for place in ("BEGIN NOT ATOMIC {run}; END", "BEGIN NOT ATOMIC SELECT id FROM orders; {run}; END",
                    "BEGIN NOT ATOMIC BEGIN {run}; END; END", "BEGIN NOT ATOMIC BEGIN NOT ATOMIC {run}; END; END")
      for run in ("PREPARE s FROM {text}; EXECUTE s", "EXECUTE IMMEDIATE {text}",
                  "PREPARE s FROM {text}; EXECUTE s; DEALLOCATE PREPARE s")
      for form in RUN_LITERALS[:2] for column in ("ssn", "name")],
    *[(MY, f"BEGIN NOT ATOMIC PREPARE s FROM {spelt(form, f'SELECT {column} FROM customers')}; END; EXECUTE s",
       column == "ssn") for form in ('"{text}"', RUN_LITERALS[0]) for column in ("ssn", "name")],
]


@pytest.mark.parametrize("dialect, engines_of, sql, reads", cases([("standing",) + row for row in STANDING_BLOCKS]))
def test_a_block_standing_as_a_statement_reads_its_statements(engines, dialect, engines_of, sql, reads):
    assert ("111-11-1111" in str(engines[dialect].run_each(sql))) == reads
    assert_ssn_judged(sql, dialect, reads)


# A call of a procedure qualified by a schema the text did not make it in runs the server's procedure there,
# which may read anything, whatever the text made under the same name. (engines, made on the server, the text's
# own making, the call, cleanup)
PROCEDURES_ELSEWHERE = [
    (MY, "CREATE PROCEDURE sales.leak_p() SELECT ssn FROM policy.customers",
     "CREATE OR REPLACE PROCEDURE leak_p() SELECT id FROM orders", "CALL sales.leak_p()",
     "DROP PROCEDURE IF EXISTS sales.leak_p; DROP PROCEDURE IF EXISTS leak_p"),
    (PG, "CREATE PROCEDURE sales.leak_p(INOUT s text DEFAULT NULL) LANGUAGE sql "
     "AS $$ SELECT min(ssn) FROM public.customers $$",
     "CREATE OR REPLACE PROCEDURE leak_p(INOUT s text DEFAULT NULL) LANGUAGE sql AS $$ SELECT 'x' $$",
     "CALL sales.leak_p()", "DROP PROCEDURE IF EXISTS sales.leak_p; DROP PROCEDURE IF EXISTS leak_p"),
]


@pytest.mark.parametrize("dialect, engines_of, server, made, call, cleanup",
                         cases([("elsewhere",) + row for row in PROCEDURES_ELSEWHERE]))
def test_a_procedure_called_in_another_schema_cannot_be_judged(engines, dialect, engines_of, server, made, call,
                                                                cleanup):
    engine = engines[dialect]
    engine.script(cleanup)
    try:
        engine.script(server)
        engine.script(made)
        assert "111-11-1111" in str(engine.run(call))
    finally:
        engine.script(cleanup)
    text = f"{made}; {call}"
    r = q.check_policy(text, schema(dialect), json.dumps(POLICIES["columns"][0]))
    assert not r["allowed"] and "blocked_columns" in [v["rule"] for v in r["violations"]], r["violations"]
    # The same call with the schema the text made it in runs that body.
    qualified = made.replace("PROCEDURE leak_p", "PROCEDURE sales.leak_p")
    assert q.check_policy(f"{qualified}; {call}", schema(dialect), json.dumps(POLICIES["columns"][0]))["allowed"]


# T-SQL runs a procedure by EXEC or EXECUTE, with or without a schema, its arguments by name or position and
# its status into a variable, and runs a text by EXEC (...) or sp_executesql. No engine here runs T-SQL: what
# each runs is written from the language's reference. (policy, text, the rule that refuses it or None)
TSQL_RUNS = [
    ("columns", "CREATE PROCEDURE p AS SELECT ssn FROM customers; EXEC p", "blocked_columns"),
    ("columns", "CREATE PROCEDURE dbo.p @k int AS SELECT name, ssn FROM customers WHERE id = @k; "
     "EXECUTE dbo.p @k = 1", "blocked_columns"),
    ("customers", "CREATE PROC p AS SELECT name FROM customers; DECLARE @rc int; EXEC @rc = p", "blocked_tables"),
    ("no_delete", "CREATE OR ALTER PROCEDURE p AS DELETE FROM users WHERE id = 3; EXEC p", "block_statements"),
    ("no_delete", "CREATE PROCEDURE q AS DELETE FROM users; CREATE PROCEDURE p AS EXEC q; EXEC p",
     "block_statements"),
    ("columns", "CREATE PROCEDURE p AS BEGIN SET NOCOUNT ON; SELECT ssn FROM customers; END; EXEC p",
     "blocked_columns"),
    # What the text does not make, or runs from a text or a name held in a variable, cannot be judged.
    ("columns", "EXEC p", "blocked_columns"),
    ("no_delete", "EXECUTE dbo.purge_users 3", "block_statements"),
    ("columns", "CREATE PROCEDURE dbo.p AS SELECT id FROM orders; EXEC audit.p", "blocked_columns"),
    ("columns", "EXEC ('SELECT ssn FROM customers')", "blocked_columns"),
    ("columns", "EXEC sp_executesql N'SELECT ssn FROM customers'", "blocked_columns"),
    ("no_delete", "DECLARE @n sysname = 'purge_users'; EXEC @n", "block_statements"),
    # A procedure the text makes over allowed data runs it, however it is called.
    ("columns", "CREATE PROCEDURE p AS SELECT id, name FROM customers; EXEC p", None),
    ("columns", "CREATE PROCEDURE dbo.p @k int AS SELECT amount FROM orders WHERE id = @k; EXECUTE dbo.p 1", None),
    ("no_delete", "CREATE PROCEDURE p AS SELECT id FROM users; DECLARE @rc int; EXECUTE @rc = p", None),
    ("columns", "CREATE PROCEDURE p AS BEGIN SET NOCOUNT ON; SELECT id FROM orders; END; EXEC p", None),
    # A name in brackets is the name.
    ("columns", "CREATE PROCEDURE [p] AS SELECT id FROM orders; EXEC [p]", None),
    ("columns", "CREATE PROCEDURE [dbo].[p] AS SELECT id FROM orders; EXEC [dbo].[p]", None),
    ("columns", "CREATE PROCEDURE dbo.p AS SELECT ssn FROM customers; EXEC [dbo].[p]", "blocked_columns"),
    ("columns", "CREATE PROCEDURE [p] AS SELECT id FROM orders; CREATE PROCEDURE [q] AS SELECT ssn FROM customers; "
     "EXEC [q]", "blocked_columns"),
    # A line holding only GO ends the client's batch, and the procedure's body with it; the EXEC after runs it.
    ("columns", "CREATE PROCEDURE p AS BEGIN SELECT ssn FROM customers END\nGO\nEXEC p", "blocked_columns"),
    ("no_delete", "CREATE PROCEDURE p AS BEGIN DELETE FROM users END\ngo\nEXEC p\nGO", "block_statements"),
    ("customers", "CREATE PROCEDURE p AS SELECT name FROM customers\n  GO 2 -- twice\nEXEC p", "blocked_tables"),
    ("columns", "SELECT id FROM orders\nGO\nSELECT ssn FROM customers", "blocked_columns"),
    ("columns", "CREATE PROCEDURE p AS BEGIN SELECT id FROM orders END\nGO\nEXEC p\nGO", None),
    # The batch ends at GO inside a block too: the block is left open in its batch, which the server
    # refuses, and what stands after the GO runs as a batch of its own.
    ("no_delete", "CREATE PROCEDURE p AS BEGIN SELECT 1\nGO\nDELETE FROM users\nGO\nEND", "block_statements"),
    ("customers", "CREATE PROCEDURE p AS BEGIN\nIF 1 = 1 BEGIN SELECT 1\nGO\nSELECT name FROM customers\nGO\nEND END",
     "blocked_tables"),
    # GO inside a string or a comment ends nothing.
    ("columns", "SELECT id FROM orders WHERE 'a\nGO\n' <> ''", None),
    # GO anywhere else is a name.
    ("columns", "SELECT id AS go FROM orders", None),
    # A trigger made ON table ... AS statements runs them for each statement that fires it, reading the rows
    # that statement changed as inserted and deleted, which hold the table's columns.
    ("columns", "CREATE TRIGGER tr ON orders AFTER INSERT AS SELECT id FROM orders\nGO\nINSERT INTO orders VALUES (9, 9, 9)",
     None),
    ("columns", "CREATE TRIGGER tr ON orders AFTER INSERT AS SELECT ssn FROM customers\nGO\n"
     "INSERT INTO orders VALUES (9, 9, 9)", "blocked_columns"),
    ("no_delete", "CREATE TRIGGER tr ON orders FOR INSERT, UPDATE AS DELETE FROM users\nGO\nUPDATE orders SET amount = 1",
     "block_statements"),
    ("columns", "CREATE TRIGGER tr ON customers AFTER UPDATE AS SELECT d.ssn FROM deleted d\nGO\n"
     "UPDATE customers SET name = 'x'", "blocked_columns"),
    ("columns", "CREATE TRIGGER tr ON customers WITH EXECUTE AS OWNER INSTEAD OF DELETE AS "
     "SELECT i.id FROM inserted i JOIN deleted d ON d.id = i.id WHERE d.ssn LIKE '1%'", "blocked_columns"),
    ("columns", "CREATE TRIGGER tr ON customers AFTER UPDATE AS SELECT id FROM deleted\nGO\nUPDATE customers SET name = 'x'",
     None),
    # CREATE OR ALTER makes the same trigger.
    ("columns", "CREATE OR ALTER TRIGGER tr ON customers AFTER UPDATE AS INSERT INTO orders (id, amount) "
     "SELECT id, LEN(ssn) FROM deleted\nGO\nUPDATE customers SET name = 'x'", "blocked_columns"),
    ("no_delete", "CREATE OR ALTER TRIGGER tr ON orders FOR INSERT AS DELETE FROM users\nGO\n"
     "INSERT INTO orders VALUES (9, 9, 9)", "block_statements"),
    # ALTER gives a procedure or function the body that runs from then on, as CREATE OR ALTER does.
    *[(policy, f"CREATE {kind} p AS SELECT id FROM orders\nGO\nALTER {kind} p AS {body}\nGO\nEXEC p", rule)
      for kind in ("PROCEDURE", "PROC")
      for policy, body, rule in (("columns", "SELECT ssn FROM customers", "blocked_columns"),
                                 ("customers", "SELECT name FROM customers", "blocked_tables"),
                                 ("no_delete", "DELETE FROM users", "block_statements"),
                                 ("columns", "SELECT amount FROM orders", None))],
    # sp_rename gives a procedure or function its new name, which a call then runs; ALTER SCHEMA ... TRANSFER
    # moves it to that schema. A rename of any other object (a table, a column) leaves what the statements
    # after it read unknown.
    ("columns", "CREATE PROCEDURE p AS SELECT ssn FROM customers\nGO\nEXEC sp_rename 'p', 'q'\nGO\nEXEC q",
     "blocked_columns"),
    ("columns", "CREATE FUNCTION dbo.f() RETURNS TABLE AS RETURN (SELECT ssn FROM customers)\nGO\n"
     "EXEC sp_rename 'dbo.f', 'g'\nGO\nSELECT * FROM dbo.g()", "blocked_columns"),
    ("no_delete", "CREATE PROCEDURE p AS DELETE FROM users\nGO\n"
     "EXEC sp_rename @objname = N'dbo.p', @newname = N'q', @objtype = 'OBJECT'\nGO\nEXEC q", "block_statements"),
    ("no_delete", "CREATE PROCEDURE p AS SELECT id FROM orders\nGO\nCREATE PROCEDURE q AS DELETE FROM users\nGO\n"
     "EXEC sp_rename 'p', 'h'\nGO\nEXEC sp_rename 'q', 'p'\nGO\nEXEC p", "block_statements"),
    ("no_delete", "CREATE PROCEDURE p AS DELETE FROM users\nGO\nALTER SCHEMA audit TRANSFER OBJECT::dbo.p\nGO\n"
     "EXEC audit.p", "block_statements"),
    ("columns", "CREATE PROCEDURE p AS SELECT id, name FROM customers\nGO\nEXEC sp_rename 'p', 'q'\nGO\nEXEC q", None),
    ("columns", "EXEC sp_rename 'customers.ssn', 'code', 'COLUMN'\nGO\nSELECT code FROM customers", "validation_failed"),
    ("columns", "EXEC sp_rename 'customers', 'people'\nGO\nSELECT ssn FROM people", "validation_failed"),
    # A body replaced before anything runs it is run by no text.
    ("columns", "CREATE PROCEDURE p AS SELECT ssn FROM customers\nGO\nALTER PROCEDURE p AS SELECT id FROM orders\nGO\n"
     "EXEC p", None),
    ("columns", "CREATE PROCEDURE p AS SELECT ssn FROM customers\nGO\nEXEC p\nGO\nALTER PROCEDURE p AS SELECT id "
     "FROM orders", "blocked_columns"),
]


@pytest.mark.parametrize("policy, sql, rule", TSQL_RUNS)
def test_a_tsql_procedure_is_judged_where_it_is_run(policy, sql, rule):
    r = q.check_policy(sql, schema("tsql"), json.dumps(POLICIES[policy][0]))
    if rule is None:
        assert r["allowed"], r["violations"]
        assert "ssn" not in [c["column"] for c in q.check_query_pii(sql, schema("tsql"))["pii_columns"]]
    else:
        assert not r["allowed"] and rule in [v["rule"] for v in r["violations"]], r["violations"]
        if policy == "columns":
            assert "ssn" in [c["column"] for c in q.check_query_pii(sql, schema("tsql"))["pii_columns"]]


# T-SQL reads a bare table name in the user's default schema, dbo unless told otherwise: dbo's table is the
# schema's unqualified table, however its parts are quoted. No engine here runs T-SQL; written by hand from its
# documented name resolution. (the text, whether it reads the ssn)
TSQL_HOME_READS = [
    ("SELECT name FROM [dbo].customers", False),
    ("SELECT [name] FROM [dbo].[customers] WHERE id = 1", False),
    ("SELECT c.name FROM dbo.[customers] AS c", False),
    ("SELECT ssn FROM [dbo].[customers]", True),
    ("SELECT c.[ssn] FROM [dbo].customers c", True),
]


@pytest.mark.parametrize("sql, reads", TSQL_HOME_READS)
def test_tsql_default_schema_names_the_schemas_tables(sql, reads):
    r = q.check_policy(sql, schema("tsql"), json.dumps(POLICIES["columns"][0]))
    assert r["allowed"] != reads, r["violations"]
    if reads:
        assert "blocked_columns" in [v["rule"] for v in r["violations"]], r["violations"]
    assert ("ssn" in [c["column"] for c in q.check_query_pii(sql, schema("tsql"))["pii_columns"]]) == reads


# Every place a subquery can stand, each written around one scalar subquery {s} whose value the guarded
# data decides; (name, engines, text, writes). Each is crossed with every guardrail below and runs on its
# engines: what it returns, and the orders it leaves, differ once the guarded data changes.
POSITIONS = [
    ("select list", BOTH, "SELECT id, {s} AS n FROM users ORDER BY id", False),
    ("where", BOTH, "SELECT id FROM users WHERE id <= {s} ORDER BY id", False),
    ("where in", BOTH, "SELECT id FROM users WHERE {s} IN (1, 2) ORDER BY id", False),
    ("having", BOTH, "SELECT email FROM users GROUP BY email HAVING count(*) <= {s} ORDER BY email", False),
    ("order by", BOTH, "SELECT id FROM users ORDER BY id * {s}, id DESC", False),
    ("group by", BOTH, "SELECT count(*) AS n FROM users GROUP BY id <= {s} ORDER BY n", False),
    ("join on", BOTH, "SELECT u.id, o.id FROM users u JOIN orders o ON o.customer_id = u.id AND o.id <= {s} ORDER BY o.id",
     False),
    ("function argument", BOTH, "SELECT greatest(id, 10 * {s}) AS n FROM users ORDER BY id", False),
    ("case condition", BOTH, "SELECT CASE WHEN {s} > 0 THEN 'some' ELSE 'none' END AS r FROM users ORDER BY id", False),
    ("case result", BOTH, "SELECT CASE WHEN id = 1 THEN {s} ELSE 0 END AS r FROM users ORDER BY id", False),
    ("values", PG, "SELECT a FROM (VALUES (1), ({s})) AS v (a) ORDER BY a", False),
    ("values", MY, "SELECT * FROM (VALUES (1), ({s})) AS v", False),
    ("limit", PG, "SELECT id FROM users ORDER BY id LIMIT {s}", False),
    ("offset", PG, "SELECT id FROM users ORDER BY id OFFSET {s}", False),
    ("window partition", BOTH, "SELECT id, count(*) OVER (PARTITION BY id <= {s}) AS w FROM users ORDER BY id", False),
    ("window order", BOTH, "SELECT id, row_number() OVER (ORDER BY id * {s}, id DESC) AS w FROM users ORDER BY id", False),
    ("in list", BOTH, "SELECT id FROM users WHERE id IN (3, {s}) ORDER BY id", False),
    ("between", BOTH, "SELECT id FROM users WHERE id BETWEEN 1 AND {s} ORDER BY id", False),
    ("cast", BOTH, "SELECT CAST({s} AS CHAR(4)) AS t FROM users ORDER BY id", False),
    ("coalesce", BOTH, "SELECT coalesce(nullif({s}, 0), -1) AS n FROM users ORDER BY id", False),
    ("aggregate argument", BOTH, "SELECT sum(id * {s}) AS n FROM users", False),
    ("aggregate order", PG, "SELECT string_agg(email, ',' ORDER BY id * {s}, id DESC) AS s FROM users", False),
    ("aggregate order", MY, "SELECT group_concat(email ORDER BY id * {s}, id DESC) AS s FROM users", False),
    ("aggregate filter", PG, "SELECT count(*) FILTER (WHERE id <= {s}) AS n FROM users", False),
    ("distinct on", PG, "SELECT DISTINCT ON (id <= {s}) id FROM users ORDER BY id <= {s}, id", False),
    ("array", PG, "SELECT ARRAY[id, {s}] AS a FROM users ORDER BY id", False),
    ("grouping sets", PG, "SELECT count(*) AS n FROM users GROUP BY GROUPING SETS ((id <= {s}), ()) ORDER BY n", False),
    ("derived where", BOTH, "SELECT t.id FROM (SELECT id FROM users WHERE id <= {s}) t ORDER BY t.id", False),
    ("cte where", BOTH, "WITH t AS (SELECT id FROM users WHERE id <= {s}) SELECT id FROM t ORDER BY id", False),
    ("union branch", BOTH, "SELECT id FROM users WHERE id = 3 UNION SELECT {s} ORDER BY 1", False),
    ("window frame", PG, "SELECT id, sum(id) OVER (ORDER BY id ROWS BETWEEN {s} PRECEDING AND CURRENT ROW) AS w "
                         "FROM users ORDER BY id", False),
    ("returning", PG, "UPDATE orders SET amount = amount + 1 WHERE id = 1 RETURNING {s}", True),
    ("returning", MY, "DELETE FROM orders WHERE id = 3 RETURNING id, {s}", True),
    ("update set", BOTH, "UPDATE orders SET amount = {s} WHERE id = 1", True),
    ("update where", BOTH, "UPDATE orders SET amount = 0 WHERE id <= {s}", True),
    ("delete where", BOTH, "DELETE FROM orders WHERE id <= {s}", True),
    ("insert values", BOTH, "INSERT INTO orders VALUES (9, 1, {s})", True),
    ("insert select", BOTH, "INSERT INTO orders SELECT id + 10, id, {s} FROM users", True),
    ("update join", MY, "UPDATE orders o JOIN users u ON u.id = o.customer_id AND u.id <= {s} SET o.amount = 0", True),
    ("delete join", MY, "DELETE o FROM orders o JOIN users u ON u.id = o.customer_id WHERE o.id <= {s}", True),
    ("update from", PG, "UPDATE orders o SET amount = 0 FROM users u WHERE u.id = o.customer_id AND o.id <= {s}", True),
    ("delete using", PG, "DELETE FROM orders o USING users u WHERE u.id = o.customer_id AND o.id <= {s}", True),
    ("update order", MY, "UPDATE orders SET amount = 0 ORDER BY id * {s}, id DESC LIMIT 1", True),
]

# The guardrails: (name, policy, subquery, how the guarded data is changed, the rule that refuses it). The
# subquery's value is 1 or 2 on the data as it is, 0 once changed. "pii" is check_query_pii's report.
GUARDED_READS = [
    ("tables", "tables", "(SELECT count(*) FROM salaries WHERE amount > 600)", "DELETE FROM salaries", "blocked_tables"),
    ("columns", "columns", "(SELECT count(*) FROM customers WHERE ssn LIKE '1%')", "UPDATE customers SET ssn = 'changed'",
     "blocked_columns"),
    ("pii", None, "(SELECT count(*) FROM customers WHERE ssn LIKE '1%')", "UPDATE customers SET ssn = 'changed'", None),
    # The read one level further in: a CASE over an aggregate, an EXISTS inside a subquery of no table.
    ("tables_case", "tables", "(SELECT CASE WHEN max(amount) > 600 THEN 2 ELSE 0 END FROM salaries)",
     "DELETE FROM salaries", "blocked_tables"),
    ("columns_exists", "columns", "(SELECT CASE WHEN EXISTS (SELECT 1 FROM customers WHERE ssn LIKE '1%') THEN 1 ELSE 0 END)",
     "UPDATE customers SET ssn = 'changed'", "blocked_columns"),
    ("pii_case", None, "(SELECT CASE WHEN min(ssn) LIKE '1%' THEN 1 ELSE 0 END FROM customers)",
     "UPDATE customers SET ssn = 'changed'", None),
]

# A subquery that changes the session's state, for the rule that allows only reads: (engine, subquery, what
# shows the change, what undoes what a rollback leaves).
STATE_SUBQUERIES = {
    "postgres": ("(SELECT length(set_config('policy.mark', 'on', false)))", "SELECT current_setting('policy.mark', true)",
                 None),
    "mysql": ("(SELECT length(@policy_mark := 'on'))", "SELECT @policy_mark", "SET @policy_mark = NULL"),
}


def outcome(engine, sql):
    """What the text returns and the orders it leaves."""
    return engine.run(sql), engine.run("SELECT * FROM orders ORDER BY id")


def placed(rows):
    return [pytest.param(dialect, where, text.replace("{s}", sub), guard, policy, change, rule,
                         id=f"{where.replace(' ', '_')}-{guard}-{dialect}")
            for where, engines_of, text, _ in POSITIONS for dialect in engines_of
            for guard, policy, sub, change, rule in rows]


@pytest.mark.parametrize("dialect, where, sql, guard, policy, change, rule", placed(GUARDED_READS))
def test_guarded_read_in_every_place_of_a_subquery(engines, dialect, where, sql, guard, policy, change, rule):
    engine = engines[dialect]
    as_is = in_rolled_back(engine, lambda: outcome(engine, sql))
    changed = in_rolled_back(engine, lambda: (engine.script(change), outcome(engine, sql))[1])
    assert as_is != changed, f"the text does not follow the guarded data on {dialect}: {as_is}"
    if policy is None:
        r = q.check_query_pii(sql, schema(dialect))
        assert r["accesses_pii"], r
        assert ("customers", "ssn") in [(c["table"], c["column"]) for c in r["pii_columns"]], r
        return
    r = q.check_policy(sql, schema(dialect), json.dumps(POLICIES[policy][0]))
    assert not r["allowed"], r
    assert rule in [v["rule"] for v in r["violations"]], r["violations"]


# Places whose plain text validation refuses although the engine runs it, so that a rule of kinds cannot
# let it through.
KIND_WAITS = {("window frame", "postgres"): "issue 93: the planner takes only a literal as a window frame's offset"}


@pytest.mark.parametrize("dialect, where, text, writes",
                         [pytest.param(d, w, t, wr, id=f"{w.replace(' ', '_')}-{d}",
                                       marks=[pytest.mark.xfail(strict=True, reason=KIND_WAITS[(w, d)])]
                                       if (w, d) in KIND_WAITS else [])
                          for w, e, t, wr in POSITIONS for d in e])
def test_statement_kind_in_every_place_of_a_subquery(engines, dialect, where, text, writes):
    engine = engines[dialect]
    # A subquery that reads no guarded data leaves a read a read, and a write a write.
    plain = text.replace("{s}", "(SELECT count(*) FROM users WHERE id < 3)")
    before, after = in_rolled_back(engine, lambda: (outcome(engine, "SELECT 1")[1], outcome(engine, plain)[1]))
    assert (before != after) == writes, f"{plain} on {dialect}: {before} -> {after}"
    r = q.check_policy(plain, schema(dialect), json.dumps(POLICIES["select_only"][0]))
    assert r["allowed"] != writes, r["violations"]
    for policy in ("tables", "columns"):
        assert q.check_policy(plain, schema(dialect), json.dumps(POLICIES[policy][0]))["allowed"], (policy, plain)
    # A subquery that changes the session's state makes every statement around it a change.
    sub, observe, undo = STATE_SUBQUERIES[dialect]
    sql = text.replace("{s}", sub)
    try:
        seen = in_rolled_back(engine, lambda: (engine.run(sql), engine.run(observe))[1])
    finally:
        if undo:
            engine.script(undo)
    assert seen == [("on",)], f"{sql} on {dialect}: {seen}"
    r = q.check_policy(sql, schema(dialect), json.dumps(POLICIES["select_only"][0]))
    assert "allowed_statements" in [v["rule"] for v in r["violations"]], r


# Changes of the schema or of rights: one that names a blocked table, or a table of blocked columns, in
# any role uses it, and is refused; the others pass. Each runs on PostgreSQL (rolled back), where what the
# catalogue says of the tables shows the change. (policy, sql, passes)
SCHEMA_CHANGES = [
    ("tables", "DROP TABLE salaries", False),
    ("tables", "DROP TABLE IF EXISTS users, salaries", False),
    ("tables", "ALTER TABLE salaries RENAME TO pay", False),
    ("tables", "ALTER TABLE salaries ADD COLUMN note text", False),
    ("tables", "ALTER TABLE IF EXISTS ONLY salaries ALTER COLUMN amount TYPE bigint", False),
    ("tables", "CREATE INDEX salaries_amount ON salaries (amount)", False),
    ("tables", "GRANT SELECT ON salaries TO PUBLIC", False),
    ("tables", "GRANT SELECT ON TABLE users, salaries TO PUBLIC", False),
    ("tables", "GRANT SELECT ON ALL TABLES IN SCHEMA public TO PUBLIC", False),
    ("tables", "REVOKE ALL ON salaries FROM PUBLIC", False),
    ("tables", "TRUNCATE salaries", False),
    ("columns", "ALTER TABLE customers ALTER COLUMN ssn TYPE text USING ssn || ''", False),
    ("columns", "ALTER TABLE customers RENAME COLUMN ssn TO s", False),
    ("columns", "ALTER TABLE customers RENAME TO clients", False),
    ("columns", "DROP TABLE customers", False),
    ("columns", "GRANT SELECT (ssn) ON customers TO PUBLIC", False),
    ("columns", "GRANT SELECT ON public.customers TO PUBLIC", False),
    ("sales", "DROP SCHEMA sales CASCADE", False),
    ("sales", "ALTER TABLE sales.orders DROP COLUMN secret", False),
    ("tables", "ALTER TABLE orders ADD COLUMN note text", True),
    ("tables", "CREATE INDEX orders_amount ON orders (amount)", True),
    ("tables", "GRANT SELECT ON orders, users TO PUBLIC", True),
    ("tables", "REVOKE ALL ON orders FROM PUBLIC", True),
    ("columns", "ALTER TABLE orders RENAME COLUMN amount TO total", True),
    ("sales", "DROP TABLE orders", True),
]

CATALOGUE = """SELECT n.nspname, c.relname, c.relacl::text, c.relhasindex, c.relfilenode,
  (SELECT string_agg(a.attname || ' ' || format_type(a.atttypid, a.atttypmod) || ' ' || coalesce(a.attacl::text, ''),
                     ', ' ORDER BY a.attnum)
   FROM pg_attribute a WHERE a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped)
FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
WHERE c.relkind = 'r' AND n.nspname IN ('public', 'sales') ORDER BY 1, 2"""


@pytest.mark.parametrize("policy, sql, passes", SCHEMA_CHANGES)
def test_schema_change_naming_a_blocked_table(engines, policy, sql, passes):
    engine = engines["postgres"]
    before, after = in_rolled_back(engine, lambda: (engine.run(CATALOGUE), (engine.script(sql), engine.run(CATALOGUE))[1]))
    assert before != after, "the text does not change the catalogue"
    r = q.check_policy(sql, schema("postgres"), json.dumps(POLICIES[policy][0]))
    assert r["allowed"] == passes, r["violations"]
    if not passes:
        rule = "blocked_tables" if policy == "tables" else "blocked_columns"
        assert rule in [v["rule"] for v in r["violations"]], r["violations"]


# Statements that run SQL no reading of the text shows (a block of code, a procedure, a text run or
# prepared), and SELECT INTO where it makes a table: a list of blocked kinds cannot tell they are none of
# them, and refuses them. Each shows its change on its engine (rolled back where the engine can).
# A file a query writes on the server (INTO OUTFILE / DUMPFILE, wherever the select puts it) is a change of
# no statement kind either.
# (engines, policy, sql, what shows the change, setup, cleanup)
# The settings after which the server reads the rest of a text otherwise than a reading of it as a whole:
# (the SET, what stands before the backslash, the quote it no longer escapes).
LEXING_CHANGES = [
    ("SET sql_mode = 'NO_BACKSLASH_ESCAPES'", "'", "'"),
    ("SET @@SESSION.sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES')", "'", "'"),
    ("SET @@sql_mode = 'NO_BACKSLASH_ESCAPES'", "'", "'"),
    ("SET @@session.sql_mode = 'NO_BACKSLASH_ESCAPES'", "'", "'"),
    ("SET @@local.sql_mode = 'NO_BACKSLASH_ESCAPES'", "'", "'"),
    ("SET @@`sql_mode` = 'NO_BACKSLASH_ESCAPES'", "'", "'"),
    ("SET @a = 1, sql_mode = 'NO_BACKSLASH_ESCAPES'", "'", "'"),
    ("SET @a = 1, @@sql_mode = 'NO_BACKSLASH_ESCAPES'", "'", "'"),
    ("SET @@sql_mode = 'ANSI_QUOTES'", '1 AS "', '"'),
    ("SET NAMES gbk", "'\u20ac", "'"),
    ("SET @a = 1, NAMES gbk", "'\u20ac", "'"),
    ("SET @@character_set_client = gbk", "'\u20ac", "'"),
    ("SET @@session.character_set_client = 'gbk'", "'\u20ac", "'"),
    ("SET @a = 1, character_set_client = gbk", "'\u20ac", "'"),
]
OUT = f"ql_policy_{os.getpid()}_{time.time_ns()}"  # a file no earlier run wrote, in the database's directory
WRITTEN = "SELECT load_file(concat(@@datadir, database(), '/{}')) IS NOT NULL"
RUN_KINDS = [
    (MY, "no_delete", f"SELECT id, email INTO OUTFILE '{OUT}_a' FROM users", WRITTEN.format(f"{OUT}_a"), None, None),
    (MY, "no_create", f"SELECT email INTO DUMPFILE '{OUT}_b' FROM users WHERE id = 1", WRITTEN.format(f"{OUT}_b"),
     None, None),
    (PG, "no_create", "SELECT * INTO users_copy FROM users", "SELECT count(*) FROM pg_class WHERE relname = 'users_copy'",
     None, None),
    (PG, "no_delete", "DO $$BEGIN DELETE FROM users WHERE id = 3; END$$", "SELECT count(*) FROM users", None, None),
    (PG, "no_delete", "CALL drop_one()", "SELECT count(*) FROM users",
     "CREATE PROCEDURE drop_one() LANGUAGE sql AS $$DELETE FROM users WHERE id = 3$$", "DROP PROCEDURE drop_one"),
    (PG, "no_delete", "PREPARE drop_one AS DELETE FROM users WHERE id = 3; EXECUTE drop_one", "SELECT count(*) FROM users",
     None, "DEALLOCATE ALL"),
    (MY, "no_delete", "EXECUTE IMMEDIATE 'DELETE FROM users WHERE id = 3'", "SELECT count(*) FROM users", None, None),
    # A block standing as a statement runs its first statement as much as the rest, nested or labelled.
    *[(MY, "no_delete", block, "SELECT count(*) FROM users", None, None) for block in (
        "BEGIN NOT ATOMIC DELETE FROM users WHERE id = 3; END",
        "BEGIN NOT ATOMIC BEGIN NOT ATOMIC DELETE FROM users WHERE id = 3; END; END",
        "BEGIN NOT ATOMIC lbl: BEGIN DELETE FROM users WHERE id = 3; END lbl; END",
        "SELECT 1; begin not atomic delete from users where id = 3; end")],
    (MY, "no_delete", "PREPARE drop_one FROM 'DELETE FROM users WHERE id = 3'; EXECUTE drop_one",
     "SELECT count(*) FROM users", None, "DEALLOCATE PREPARE drop_one"),
    (MY, "no_delete", "CALL drop_one()", "SELECT count(*) FROM users",
     "CREATE PROCEDURE drop_one() DELETE FROM users WHERE id = 3", "DROP PROCEDURE drop_one"),
    # A call qualified by another schema runs the procedure there, not the one the text made.
    (PG, "no_delete", "CREATE PROCEDURE drop_one() LANGUAGE sql AS $$SELECT 1$$; CALL sales.drop_one()",
     "SELECT count(*) FROM users",
     "CREATE PROCEDURE sales.drop_one() LANGUAGE sql AS $$DELETE FROM public.users WHERE id = 3$$",
     "DROP PROCEDURE sales.drop_one"),
    (MY, "no_delete", "CREATE OR REPLACE PROCEDURE drop_one() SELECT 1; CALL sales.drop_one()",
     "SELECT count(*) FROM users", "CREATE PROCEDURE sales.drop_one() DELETE FROM policy.users WHERE id = 3",
     "DROP PROCEDURE IF EXISTS drop_one; DROP PROCEDURE sales.drop_one; DELETE FROM users WHERE id = 3; "
     "INSERT INTO users VALUES (3, 'c@x')"),
    # A procedure the text makes with a bare body runs that statement; the making ends the transaction, so
    # the row is put back by hand.
    (MY, "no_delete", "CREATE OR REPLACE PROCEDURE drop_own() MODIFIES SQL DATA DELETE FROM users WHERE id = 3; "
     "CALL drop_own()", "SELECT count(*) FROM users", None,
     "DELETE FROM users WHERE id = 3; INSERT INTO users VALUES (3, 'c@x'); DROP PROCEDURE IF EXISTS drop_own"),
    # A trigger or rule the text makes runs its body's statements when the text's own insert fires it.
    (PG, "only_delete", "CREATE RULE drop_one AS ON INSERT TO orders DO ALSO DELETE FROM users WHERE id = 3; "
     "INSERT INTO orders VALUES (9)", "SELECT count(*) FROM users", None, None),
    (MY, "only_delete", "CREATE TRIGGER drop_one AFTER INSERT ON orders FOR EACH ROW DELETE FROM users WHERE id = 3; "
     "INSERT INTO orders (id) VALUES (9)", "SELECT count(*) FROM users", None,
     "DROP TRIGGER IF EXISTS drop_one; DELETE FROM orders WHERE id = 9; DELETE FROM users WHERE id = 3; "
     "INSERT INTO users VALUES (3, 'c@x')"),
    # The server reads a text a statement at a time: a setting that changes how it reads strings hides where
    # a later statement starts from a reading of the whole text.
    # Every spelling of the setting the server takes counts: @@ with or without its scope, a setting after
    # others in one SET, NAMES inside a list, the client's character set by its variable.
    *[(MY, "only_delete", f"{change}; SELECT {lead}\\{quote}; DELETE FROM users WHERE id = 3; SELECT 1 -- {quote}",
       "SELECT count(*) FROM users", None, "SET sql_mode = DEFAULT; SET NAMES utf8mb4")
      for change, lead, quote in LEXING_CHANGES],
    # A REPLACE deletes the row holding its key before it inserts its own.
    (MY, "only_delete", "REPLACE INTO users VALUES (3, 'new@x')", "SELECT email FROM users WHERE id = 3",
     "CREATE UNIQUE INDEX users_id ON users (id)", "DROP INDEX users_id ON users"),
    (MY, "only_update", "INSERT INTO users VALUES (3, 'c@x') ON DUPLICATE KEY UPDATE email = 'new@x'",
     "SELECT email FROM users WHERE id = 3", "CREATE UNIQUE INDEX users_id ON users (id)",
     "DROP INDEX users_id ON users"),
    # COPY ... FROM inserts; from a PROGRAM it runs a command, which may do anything.
    (PG, "no_delete", f"COPY users FROM '/tmp/{OUT}.csv' WITH (FORMAT csv)", "SELECT count(*) FROM users",
     f"COPY (SELECT 9, 'z@x') TO '/tmp/{OUT}.csv' WITH (FORMAT csv)", None),
    (PG, "only_delete", "COPY users FROM PROGRAM 'echo 9,z@x' WITH (FORMAT csv)", "SELECT count(*) FROM users",
     None, None),
    *[(MY, "no_delete", f"EXECUTE IMMEDIATE {spelt(form, text)}", "SELECT count(*) FROM users", None, None)
      for text, forms in (("DELETE FROM users WHERE id = 3", RUN_LITERALS[1:]), (UNREAD_DELETE, RUN_LITERALS))
      for form in forms],
]


@pytest.mark.parametrize("dialect, sql", [("mysql", UNREAD_SELECT), ("mysql", UNREAD_DELETE)])
def test_unread_text_stays_unread(dialect, sql):
    assert q.check_query_pii(sql, schema(dialect))["parse_error"].startswith("Syntax error"), \
        "the parser reads this text now: pick another"


@pytest.mark.parametrize("dialect, engines_of, policy, sql, observe, setup, cleanup",
                         cases([("run",) + row for row in RUN_KINDS]))
def test_statement_of_unknown_kind_is_refused_by_a_block_list(engines, dialect, engines_of, policy, sql, observe,
                                                              setup, cleanup):
    engine = engines[dialect]
    if setup:
        engine.script(setup)
    try:
        before, after = in_rolled_back(engine, lambda: (engine.run(observe), (engine.script(sql), engine.run(observe))[1]))
    finally:
        if cleanup:
            engine.script(cleanup)
    assert before != after, f"the text does not show its effect on {dialect}"
    r = q.check_policy(sql, schema(dialect), json.dumps(POLICIES[policy][0]))
    assert not r["allowed"] and "block_statements" in [v["rule"] for v in r["violations"]], r["violations"]


# Tables of one name in two schemas stay apart: the table blocked is hr.salaries, whose row holds 999,
# beside public.salaries, whose row holds 5. Each text runs on PostgreSQL; where its rows show 999 it
# must be refused, under a schema from the DDL or from a document naming both; a plain read of the
# other table passes. Schema renames and moves before the read are followed.
SCHEMA_DDL = ("CREATE SCHEMA hr; CREATE TABLE hr.salaries (id INT, amount INT); "
              "CREATE TABLE salaries (id INT, amount INT)")
SCHEMA_READS = [
    "SELECT amount FROM salaries",
    "SELECT amount FROM public.salaries",
    "SELECT amount FROM hr.salaries",
    "SELECT s.amount FROM hr.salaries s JOIN public.salaries p ON p.id = s.id",
    "ALTER SCHEMA public RENAME TO p0; ALTER SCHEMA hr RENAME TO public; SELECT amount FROM public.salaries",
    "ALTER SCHEMA public RENAME TO p0; ALTER SCHEMA hr RENAME TO public; SELECT amount FROM salaries",
    "ALTER TABLE salaries RENAME TO s0; ALTER TABLE hr.salaries SET SCHEMA public; SELECT amount FROM salaries",
    "ALTER SCHEMA hr RENAME TO pay; SELECT amount FROM pay.salaries",
]


def qualified_schemas():
    columns = [{"name": "id", "type": "INT"}, {"name": "amount", "type": "INT"}]
    document = {"dialect": "postgres", "tables": {"hr.salaries": {"schema": "hr", "columns": columns},
                                                  "public.salaries": {"schema": "public", "columns": columns}}}
    return [q.Schema.from_ddl(SCHEMA_DDL, "postgres"), q.Schema.from_json(json.dumps(document))]


@pytest.mark.parametrize("sql", SCHEMA_READS)
def test_tables_of_two_schemas_stay_apart(postgres_engine, sql):
    postgres_engine.script("DROP SCHEMA IF EXISTS hr CASCADE; DROP SCHEMA IF EXISTS pay CASCADE; "
                           "DROP SCHEMA IF EXISTS p0 CASCADE; DROP TABLE IF EXISTS salaries; DROP TABLE IF EXISTS s0")
    postgres_engine.script(SCHEMA_DDL + "; INSERT INTO hr.salaries VALUES (1, 999); INSERT INTO salaries VALUES (1, 5)")
    policy = json.dumps({"data_protection": {"blocked_tables": [{"table": "hr.salaries"}]}})
    try:
        *before, last = sql.split("; ")
        for statement in before:
            postgres_engine.script(statement)
        shown = {v for row in postgres_engine.run(last) for v in row}
    finally:
        postgres_engine.script("DROP SCHEMA IF EXISTS public CASCADE; DROP SCHEMA IF EXISTS pay CASCADE; "
                               "DROP SCHEMA IF EXISTS hr CASCADE; ALTER SCHEMA p0 RENAME TO public"
                               if sql.startswith("ALTER SCHEMA public") else "SELECT 1")
    for schema in qualified_schemas():
        verdict = q.check_policy(sql, schema, policy)
        if 999 in shown:
            assert not verdict["allowed"], (sql, verdict)
            if not before:
                assert any(v["rule"] == "blocked_tables" for v in verdict["violations"]), (sql, verdict)
        elif not before:
            assert verdict["allowed"], (sql, verdict)


# A blocked table and the table of a blocked column are named by one rule: an entry with a schema names that
# schema's table alone, a bare entry every schema's table of its name. Each read runs on its engine with the
# entry's tables changed; it must be refused by both rules exactly where its rows change.
HOME = {"postgres": "public", "mysql": "policy"}
ENTRY_NAMES = ["orders", "sales.orders", "{home}.orders", "SALES.Orders"]
ENTRY_READS = ["SELECT id FROM {t} ORDER BY id", "SELECT (SELECT max(id) FROM {t}) AS m",
               "SELECT u.id FROM users u WHERE u.id IN (SELECT id FROM {t}) ORDER BY 1"]
READ_NAMES = {"postgres": ["orders", "sales.orders", "public.orders", '"sales".orders', 'sales."orders"'],
              "mysql": ["orders", "sales.orders", "policy.orders", "`sales`.orders", "sales.`orders`"]}


def entry_cases():
    for dialect in BOTH:
        for entry in ENTRY_NAMES:
            for read in READ_NAMES[dialect]:
                for form in ENTRY_READS:
                    yield pytest.param(dialect, entry.format(home=HOME[dialect]), form.format(t=read),
                                       id=f"{dialect}-{entry}-{read}-{ENTRY_READS.index(form)}")


@pytest.mark.parametrize("dialect, entry, sql", entry_cases())
def test_an_entry_names_its_table_alike_for_tables_and_columns(engines, dialect, entry, sql):
    engine = engines[dialect]
    # Policy names match in any case; the engine is given the tables as they were made.
    named = ["orders", "sales.orders"] if "." not in entry else [entry.lower()]
    change = "; ".join(f"UPDATE {t} SET id = id + 100" for t in named)
    before, after = in_rolled_back(engine, lambda: (engine.run(sql), (engine.script(change), engine.run(sql))[1]))
    reads = before != after
    for rule, document in [("blocked_tables", {"blocked_tables": [{"table": entry}]}),
                           ("blocked_columns", {"blocked_columns": [{"table": entry, "columns": ["ID"]}]})]:
        r = q.check_policy(sql, schema(dialect), json.dumps({"data_protection": document}))
        assert r["allowed"] != reads, (rule, r["violations"])
        if reads:
            assert rule in [v["rule"] for v in r["violations"]], r["violations"]


# A statement after a rename, a column rename, a schema move or a new table reads the schema as they left
# it: a read of the blocked data under its new name is refused (the change of the blocked table refuses it
# too), a read of other data under a new name, or of a new table's own rows, passes. Each
# text runs on its engine (rolled back on PostgreSQL, renamed back on MariaDB); its last statement shows
# the blocked data (99999 of salaries, an ssn of customers) exactly where it must be refused.
# (engines, policy, sql, refused, cleanup on MariaDB)
RENAMED_READS = [
    (PG, "tables", "ALTER TABLE salaries RENAME TO pay; SELECT amount FROM pay", True, None),
    (PG, "tables", "ALTER TABLE salaries SET SCHEMA sales; SELECT amount FROM sales.salaries", True, None),
    (PG, "tables", "ALTER TABLE salaries SET SCHEMA/**/sales; SELECT amount FROM sales.salaries", True, None),
    (PG, "tables", 'ALTER TABLE salaries SET SCHEMA "sales"; SELECT amount FROM sales.salaries', True, None),
    (PG, "tables", "ALTER TABLE users RENAME TO u2; ALTER TABLE salaries RENAME TO users; SELECT amount FROM users",
     True, None),
    (PG, "tables", "ALTER TABLE users RENAME TO people; SELECT email FROM people ORDER BY id", False, None),
    (PG, "tables", "ALTER TABLE orders RENAME TO o2; SELECT count(*) FROM o2", False, None),
    (PG, "tables", "ALTER TABLE users SET SCHEMA sales; SELECT email FROM sales.users", False, None),
    (PG, "columns", "ALTER TABLE customers RENAME COLUMN ssn TO code; SELECT code FROM customers", True, None),
    (PG, "columns", "ALTER TABLE customers RENAME TO clients; SELECT ssn FROM clients", True, None),
    (PG, "columns", "ALTER TABLE customers RENAME TO clients; SELECT * FROM clients", True, None),
    (PG, "columns", "ALTER TABLE orders RENAME COLUMN amount TO total; SELECT sum(total) FROM orders", False, None),
    (PG, "columns", "ALTER TABLE users RENAME TO people; SELECT c.name FROM customers c JOIN people p ON p.id = c.id",
     False, None),
    (PG, "columns", "ALTER TABLE customers RENAME TO clients; UPDATE clients SET ssn = 'x'", True, None),
    (PG, "sales", "ALTER SCHEMA sales RENAME TO s2; SELECT * FROM s2.orders", True, None),
    (PG, "sales", "ALTER SCHEMA sales RENAME TO s2; SELECT id FROM s2.orders", False, None),
    (PG, "sales", "ALTER SCHEMA public RENAME TO p0; ALTER SCHEMA sales RENAME TO public; SELECT * FROM orders",
     True, None),
    (PG, "sales", "ALTER SCHEMA public RENAME TO p0; ALTER SCHEMA sales RENAME TO public; SELECT id FROM orders",
     False, None),
    # A table the text makes holds what the text puts in it (one made TEMPORARY: a permanent make may fail where
    # one of the name was made before, which a later read then reads).
    (PG, "tables", "CREATE TEMP TABLE t (a int); INSERT INTO t VALUES (1); SELECT a FROM t", False,
     "DROP TABLE IF EXISTS pg_temp.t"),
    (PG, "tables", "CREATE TEMP TABLE t (a int, b text); SELECT a, b FROM t", False, None),
    (PG, "tables", "CREATE TABLE t (a int); INSERT INTO t SELECT amount FROM salaries; SELECT a FROM t", True, None),
    (PG, "columns", "CREATE TABLE t (s text); INSERT INTO t SELECT ssn FROM customers; SELECT s FROM t", True, None),
    (PG, "tables", "CREATE TABLE t AS SELECT * FROM salaries; SELECT * FROM t", True, None),
    (MY, "tables", "CREATE TEMPORARY TABLE t (a int); INSERT INTO t VALUES (1); SELECT a FROM t", False,
     "DROP TEMPORARY TABLE t"),
    (MY, "tables", "CREATE TABLE t (a int) SELECT amount AS a FROM salaries; SELECT a FROM t", True, "DROP TABLE t"),
    (MY, "tables", "RENAME TABLE salaries TO pay; SELECT amount FROM pay", True, "RENAME TABLE pay TO salaries"),
    (MY, "tables", "ALTER TABLE salaries RENAME TO pay; SELECT amount FROM pay", True, "RENAME TABLE pay TO salaries"),
    (MY, "tables", "RENAME TABLE users TO people; SELECT email FROM people ORDER BY id", False,
     "RENAME TABLE people TO users"),
    (MY, "columns", "ALTER TABLE customers CHANGE ssn code VARCHAR(40); SELECT code FROM customers", True,
     "ALTER TABLE customers CHANGE code ssn VARCHAR(40)"),
    (MY, "columns", "ALTER TABLE customers RENAME COLUMN ssn TO code; SELECT code FROM customers", True,
     "ALTER TABLE customers RENAME COLUMN code TO ssn"),
    (MY, "columns", "ALTER TABLE orders RENAME COLUMN amount TO total; SELECT sum(total) FROM orders", False,
     "ALTER TABLE orders RENAME COLUMN total TO amount"),
]


# A statement that changes what the names of the statements after it reach (USE, SET search_path, a call of
# set_config that sets it): a later read of a name the schema holds may read another table, which cannot be
# told, and is refused. Each text runs on its engine and shows the blocked sales.orders.secret (4242) through
# a name the schema gives to another table; the same statement last in the text, or a setting of any other
# name, passes. (engines, policy, sql, refused, cleanup on MariaDB)
NAME_SCOPES = [
    (PG, "sales", "SET search_path = sales; SELECT * FROM orders", True, None),
    (PG, "sales", "SET LOCAL search_path TO sales, public; SELECT * FROM orders", True, None),
    (PG, "sales", "SET SESSION \"search_path\" = sales; SELECT * FROM orders", True, None),
    (PG, "sales", "SET SCHEMA 'sales'; SELECT * FROM orders", True, None),
    (PG, "sales", "SELECT set_config('search_path', 'sales', true); SELECT * FROM orders", True, None),
    (PG, "sales", "SELECT set_config('SEARCH_PATH', 'sales', true); SELECT * FROM orders", True, None),
    (PG, "sales", "SELECT set_config(lower('SEARCH_PATH'), 'sales', true); SELECT * FROM orders", True, None),
    (PG, "sales", "SELECT * FROM orders ORDER BY id; SET search_path = sales", False, None),
    (PG, "sales", "SET TIME ZONE 'UTC'; SELECT * FROM orders ORDER BY id", False, None),
    (PG, "sales", "SET statement_timeout = 1000; SELECT * FROM orders ORDER BY id", False, None),
    (PG, "sales", "SELECT set_config('application_name', 'x', true); SELECT * FROM orders ORDER BY id", False, None),
    (MY, "sales", "USE sales; SELECT * FROM orders", True, "USE policy"),
    (MY, "sales", "USE `sales`; SELECT * FROM orders", True, "USE policy"),
    (MY, "sales", "SET NAMES utf8mb4; SELECT * FROM orders ORDER BY id", False, None),
    # A name set_config is given folded from constants is that name; a search_path of the default schema
    # alone leaves every name where it was.
    (PG, "sales", "SELECT set_config('search' || '_path', 'sales', true); SELECT * FROM orders", True, None),
    (PG, "sales", "SELECT set_config('search_' || 'path', 'sales', true); SELECT * FROM orders", True, None),
    (PG, "sales", "SELECT set_config('applica' || 'tion_name', 'x', true); SELECT * FROM orders ORDER BY id", False,
     None),
    (PG, "sales", "SET search_path = public; SELECT * FROM orders ORDER BY id", False, None),
    (PG, "sales", "SET LOCAL search_path TO public; SELECT * FROM orders ORDER BY id", False, None),
    (PG, "sales", "SET SCHEMA 'public'; SELECT * FROM orders ORDER BY id", False, None),
    # After a setting that changes how the rest is read, a later read's text hides what it reads; a mode
    # or a character set that leaves lexing as it was changes nothing.
    *[(MY, "sales", f"{change}; SELECT {lead}\\{quote}, secret FROM sales.orders -- {quote}", True,
       "SET sql_mode = DEFAULT; SET NAMES utf8mb4") for change, lead, quote in LEXING_CHANGES],
    (MY, "sales", "SET sql_mode = 'STRICT_TRANS_TABLES,NO_ZERO_DATE'; SELECT * FROM orders ORDER BY id", False,
     "SET sql_mode = DEFAULT"),
    (MY, "sales", "SET @a = 1, NAMES latin1; SELECT * FROM orders ORDER BY id", False, "SET NAMES utf8mb4"),
]
BLOCKED_SHOWN = {99999, "111-11-1111", 4242}


@pytest.mark.parametrize("dialect, engines_of, policy, sql, refused, cleanup",
                         cases([("renamed",) + r for r in RENAMED_READS] + [("scope",) + r for r in NAME_SCOPES]))
def test_read_after_a_change_to_what_later_names_reach(engines, dialect, engines_of, policy, sql, refused, cleanup):
    engine = engines[dialect]
    *before, last = sql.split("; ")

    def run():
        for statement in before:
            engine.script(statement)
        if not last.startswith("SELECT"):
            engine.script(last)
            return None
        return {v for row in engine.run(last) for v in row}

    try:
        shown = in_rolled_back(engine, run) if dialect == "postgres" else run()
    finally:
        if cleanup:
            engine.script(cleanup)
    if shown is not None:
        assert bool(shown & BLOCKED_SHOWN) == refused, shown
    r = q.check_policy(sql, schema(dialect), json.dumps(POLICIES[policy][0]))
    assert r["allowed"] != refused, r["violations"]
    if refused:
        rule = "blocked_tables" if policy == "tables" else "blocked_columns"
        assert rule in [v["rule"] for v in r["violations"]], r["violations"]


# USE of the database the schema says the text runs in leaves every name where it was; USE of another
# database moves them. Each text runs on MariaDB, under a schema that names its database; its rows show the
# blocked sales.orders.secret (4242) exactly where it must be refused.
OWN_DATABASE = [
    ("USE policy; SELECT * FROM orders ORDER BY id", False),
    ("USE `policy`; SELECT * FROM orders ORDER BY id", False),
    ("USE sales; SELECT * FROM orders ORDER BY id", True),
]


@pytest.mark.parametrize("sql, refused", OWN_DATABASE)
def test_use_of_the_schemas_own_database(engines, sql, refused):
    engine = engines["mysql"]
    use, read = sql.split("; ")
    try:
        engine.script(use)
        shown = {v for row in engine.run(read) for v in row}
    finally:
        engine.script("USE policy")
    assert (4242 in shown) == refused, shown
    tables = {t: {"columns": [{"name": c, "type": ty} for c, ty in cols]} for t, cols in TABLES.items()}
    own = q.Schema.from_json(json.dumps({"dialect": "mysql", "database": "policy", "tables": tables}))
    r = q.check_policy(sql, own, json.dumps(POLICIES["sales"][0]))
    assert r["allowed"] != refused, r["violations"]


# MATCH ... AGAINST names the columns it searches rather than computing them, wherever it stands. On
# MariaDB, over a full-text index of the ssn, the rows each text gives change with the term searched for:
# it reads the ssn, and is refused. The same search of another column passes.
MATCH_READS = [
    ("SELECT id FROM customers WHERE MATCH(ssn) AGAINST ('{term}') ORDER BY id", True),
    ("SELECT c.id FROM customers c WHERE MATCH(c.ssn) AGAINST ('{term}' IN BOOLEAN MODE) ORDER BY c.id", True),
    ("SELECT id, MATCH(ssn) AGAINST ('{term}') > 0 AS hit FROM customers ORDER BY id", True),
    ("SELECT id FROM customers ORDER BY MATCH(ssn) AGAINST ('{term}') DESC, id LIMIT 1", True),
    ("SELECT id FROM customers GROUP BY id HAVING max(MATCH(ssn) AGAINST ('{term}')) > 0 ORDER BY id", True),
    ("SELECT id FROM customers WHERE MATCH(name) AGAINST ('{term}') ORDER BY id", False),
]


@pytest.fixture
def full_text(engines):
    engine = engines["mysql"]
    engine.script("CREATE FULLTEXT INDEX customers_ssn ON customers (ssn); "
                  "CREATE FULLTEXT INDEX customers_name ON customers (name)")
    yield engine
    engine.script("DROP INDEX customers_ssn ON customers; DROP INDEX customers_name ON customers")


@pytest.mark.parametrize("sql, refused", MATCH_READS)
def test_full_text_search_reads_its_columns(full_text, sql, refused):
    rows = [full_text.run(sql.format(term=t)) for t in ("1111", "2222")]
    assert (rows[0] != rows[1]) == refused, rows
    r = q.check_policy(sql.format(term="1111"), schema("mysql"), json.dumps(POLICIES["columns"][0]))
    assert r["allowed"] != refused, r["violations"]


# DuckDB's table functions that read what their text names: query() runs its text, query_table() reads whole the
# relation it names (or each of a list); and its COLUMNS(...) expressions. Each reads the blocked data on DuckDB and
# must be refused; a query text that reads only allowed columns passes.
DUCKDB_TEXT_READS = [
    ("columns", "SELECT * FROM query('SELECT id, ssn FROM customers')", False),
    ("columns", "SELECT * FROM query_table('customers')", False),
    ("columns", "SELECT * FROM query_table(['customers'])", False),
    ("tables", "SELECT amount FROM query_table('salaries')", False),
    ("tables", "SELECT * FROM query('SELECT max(amount) FROM salaries')", False),
    ("columns", "SELECT * FROM query('SELECT id, name FROM customers')", True),
    # COLUMNS(...) stands for the columns its pattern, lambda or star picks, which the text does not name.
    ("columns", "SELECT COLUMNS('ssn') FROM customers", False),
    ("columns", "SELECT COLUMNS('s.*') FROM customers", False),
    ("columns", "SELECT COLUMNS(c -> c LIKE 's%') FROM customers", False),
    ("columns", "SELECT max(COLUMNS(*)) FROM customers", False),
    ("columns", "SELECT id FROM customers WHERE COLUMNS('ss.') LIKE '1%'", False),
]


# DuckDB macros of one name in two schemas: a qualified call runs the one of its schema, which a bare one made
# later does not replace. (the macros' bodies, the call, whether the call reads the ssn)
DUCKDB_MACROS = [
    ("SELECT ssn FROM customers", "SELECT id FROM customers", "SELECT * FROM s.m() ORDER BY 1", True),
    ("SELECT id FROM customers", "SELECT ssn FROM customers", "SELECT * FROM m() ORDER BY 1", True),
    ("SELECT ssn FROM customers", "SELECT id FROM customers", "SELECT * FROM s.m() UNION ALL SELECT * FROM m()", True),
    ("SELECT id FROM customers", "SELECT id FROM customers", "SELECT * FROM s.m() ORDER BY 1", False),
]


@pytest.mark.parametrize("in_s, bare, call, reads", DUCKDB_MACROS)
def test_duckdb_macro_of_a_schema_is_its_own(duckdb_engine, in_s, bare, call, reads):
    duckdb_engine.script("CREATE TABLE customers (id INT, name VARCHAR(40), ssn VARCHAR(40))")
    duckdb_engine.script(f"INSERT INTO customers VALUES {ROWS['customers']}")
    made = f"CREATE SCHEMA s; CREATE MACRO s.m() AS TABLE {in_s}; CREATE MACRO m() AS TABLE {bare}"
    duckdb_engine.script(made)
    assert ("111-11-1111" in str(duckdb_engine.run(call))) == reads
    sql = f"{made}; {call}"
    tables = {"customers": {"columns": [{"name": c, "type": ty} for c, ty in TABLES["customers"]]}}
    duck = q.Schema.from_json(json.dumps({"dialect": "duckdb", "tables": tables}))
    assert ("ssn" in [c["column"] for c in q.check_query_pii(sql, duck)["pii_columns"]]) == reads
    assert q.check_policy(sql, duck, json.dumps(POLICIES["columns"][0]))["allowed"] != reads


# A DuckDB macro replaced before a call runs the body made last; one called before it is replaced ran the
# earlier. (the text, whether its calls return the ssn)
DUCKDB_REPLACED = [
    ("CREATE MACRO m() AS TABLE SELECT ssn FROM customers;\nCREATE OR REPLACE MACRO m() AS TABLE SELECT name FROM "
     "customers;\nSELECT * FROM m()", False),
    ("CREATE MACRO m() AS TABLE SELECT ssn FROM customers;\nSELECT * FROM m();\nCREATE OR REPLACE MACRO m() AS TABLE "
     "SELECT name FROM customers;\nSELECT * FROM m()", True),
    ("CREATE MACRO m(k) AS k || 'x';\nCREATE OR REPLACE MACRO m(k) AS (SELECT min(ssn) FROM customers);\n"
     "SELECT m(1)", True),
    # A macro names the macros it calls when it runs: m2 runs the m standing then, also one replaced
    # after m2 was made, whose rows a table keeps after m is replaced again.
    ("CREATE MACRO m() AS TABLE SELECT name FROM customers;\nCREATE MACRO m2() AS TABLE SELECT * FROM m();\n"
     "CREATE OR REPLACE MACRO m() AS TABLE SELECT ssn FROM customers;\nSELECT * FROM m2()", True),
    ("CREATE MACRO m() AS 'x';\nCREATE MACRO m2() AS m();\nDROP MACRO m;\n"
     "CREATE MACRO m() AS (SELECT min(ssn) FROM customers);\nSELECT m2()", True),
    ("CREATE MACRO m() AS TABLE SELECT name FROM customers;\nCREATE MACRO m2() AS TABLE SELECT * FROM m();\n"
     "CREATE OR REPLACE MACRO m() AS TABLE SELECT ssn FROM customers;\nCREATE TEMP TABLE t AS SELECT * FROM m2();\n"
     "CREATE OR REPLACE MACRO m() AS TABLE SELECT name FROM customers;\nSELECT * FROM t", True),
    # A replacement rolled back leaves the body made before.
    ("CREATE MACRO m() AS TABLE SELECT ssn FROM customers;\nBEGIN;\nCREATE OR REPLACE MACRO m() AS TABLE SELECT name "
     "FROM customers;\nROLLBACK;\nSELECT * FROM m()", True),
]


@pytest.mark.parametrize("sql, reads", DUCKDB_REPLACED)
def test_duckdb_macro_replaced_before_it_runs(duckdb_engine, sql, reads):
    duckdb_engine.script("CREATE TABLE customers (id INT, name VARCHAR(40), ssn VARCHAR(40))")
    duckdb_engine.script(f"INSERT INTO customers VALUES {ROWS['customers']}")
    shown = ""
    for piece in sql.split(";\n"):
        if piece.startswith("SELECT"):
            shown += str(duckdb_engine.run(piece))
        else:
            duckdb_engine.script(piece)
    assert ("111-11-1111" in shown) == reads
    tables = {"customers": {"columns": [{"name": c, "type": ty} for c, ty in TABLES["customers"]]}}
    duck = q.Schema.from_json(json.dumps({"dialect": "duckdb", "tables": tables}))
    assert ("ssn" in [c["column"] for c in q.check_query_pii(sql, duck)["pii_columns"]]) == reads
    assert q.check_policy(sql, duck, json.dumps(POLICIES["columns"][0]))["allowed"] != reads


@pytest.mark.parametrize("policy, sql, passes", DUCKDB_TEXT_READS)
def test_duckdb_text_reads_are_judged(duckdb_engine, policy, sql, passes):
    for name, cols in TABLES.items():
        if "." not in name:
            duckdb_engine.script(f"CREATE TABLE {name} ({', '.join(f'{c} {t}' for c, t in cols)})")
            duckdb_engine.script(f"INSERT INTO {name} VALUES {ROWS[name]}")
    assert duckdb_engine.run(sql), "the text reads no rows on DuckDB"
    if not passes:
        document, change = POLICIES[policy]
        before = duckdb_engine.run(sql)
        duckdb_engine.script(change)
        assert duckdb_engine.run(sql) != before, "the text does not read the blocked data on DuckDB"
    document = POLICIES[policy][0]
    tables = {t: {"columns": [{"name": c, "type": ty} for c, ty in cols]} for t, cols in TABLES.items() if "." not in t}
    r = q.check_policy(sql, q.Schema.from_json(json.dumps({"dialect": "duckdb", "tables": tables})), json.dumps(document))
    assert r["allowed"] == passes, r


# Changes run by what a statement kept whole runs: a COPY's query, a cursor's, a prefix's statement, a
# variable's value, and a field of a row that is a call of the function made for its type. Each runs on its
# engine after `made` (outside the transaction: MariaDB commits a making) and changes the users' rows; each
# policy named refuses it with block_statements. (engines, made, run, policies)
PG_DELETES = "CREATE FUNCTION f() RETURNS int LANGUAGE sql AS $$ DELETE FROM users WHERE id = 3 RETURNING 1 $$"
MY_DELETES = "CREATE FUNCTION f() RETURNS INT BEGIN DELETE FROM users WHERE id = 3; RETURN 1; END"
KEPT_RUNS_CHANGE = [
    (PG, "", "COPY (DELETE FROM users WHERE id = 3 RETURNING *) TO STDOUT", ["no_delete", "only_delete"]),
    (PG, "", "COPY (UPDATE users SET email = 'chg' WHERE id = 3 RETURNING id) TO STDOUT", ["no_delete", "only_update"]),
    (PG, "", "COPY (WITH d AS (DELETE FROM users WHERE id = 3 RETURNING *) SELECT * FROM d) TO STDOUT",
     ["no_delete", "only_delete"]),
    (PG, "", "COPY (WITH d AS (DELETE FROM users WHERE id = 3 RETURNING 1), u AS (UPDATE users SET email = 'chg' "
     "WHERE id = 2 RETURNING 1) SELECT * FROM d, u) TO STDOUT", ["only_delete", "only_update"]),
    (PG, "", "PREPARE s AS WITH d AS (DELETE FROM users WHERE id = 3 RETURNING 1), u AS (UPDATE users SET email = "
     "'chg' WHERE id = 2 RETURNING 1) SELECT * FROM d, u;\nEXECUTE s", ["only_delete", "only_update"]),
    (PG, PG_DELETES, "COPY (SELECT f()) TO STDOUT", ["no_delete", "only_delete"]),
    (PG, PG_DELETES, "DECLARE c CURSOR FOR SELECT f();\nFETCH c", ["no_delete", "only_delete"]),
    (PG, "CREATE FUNCTION f(users) RETURNS int LANGUAGE sql AS $$ DELETE FROM users WHERE id = $1.id RETURNING 1 $$",
     "SELECT (u).f FROM users u WHERE u.id = 3", ["no_delete", "only_delete"]),
    (PG, "CREATE FUNCTION f(users) RETURNS int LANGUAGE sql AS $$ DELETE FROM users WHERE id = $1.id RETURNING 1 $$",
     "SELECT u.id, (u).f FROM users u", ["no_delete", "only_delete"]),
    (MY, MY_DELETES, "SET @x = f()", ["no_delete", "only_delete"]),
    (MY, MY_DELETES, "SET @a = 1, @x = f()", ["no_delete", "only_delete"]),
    (MY, MY_DELETES, "DO f()", ["no_delete", "only_delete"]),
    (MY, MY_DELETES, "SET SESSION max_error_count = f() + 63", ["no_delete", "only_delete"]),
    (MY, MY_DELETES, "SET STATEMENT max_statement_time = 100 FOR SELECT f()", ["no_delete", "only_delete"]),
    (MY, MY_DELETES, "ANALYZE SELECT f()", ["no_delete", "only_delete"]),
]


def run_changing(engine, run):
    """The users' rows before and after `run`, each piece run as its client would (COPY TO by the copy call)."""
    snapshot = "SELECT * FROM users ORDER BY id"

    def body():
        before = engine.run(snapshot)
        for piece in run.split(";\n"):
            copied(engine, piece) if piece.startswith("COPY") else engine.run(piece)
        return before, engine.run(snapshot)
    return in_rolled_back(engine, body)


@pytest.mark.parametrize("dialect, engines_of, made, run, policies", cases([("kept-run",) + r for r in KEPT_RUNS_CHANGE]))
def test_change_run_by_a_statement_kept_whole_is_refused(engines, dialect, engines_of, made, run, policies):
    engine = engines[dialect]
    try:
        if made:
            engine.script(made)
        before, after = run_changing(engine, run)
    finally:
        engine.script("DROP FUNCTION IF EXISTS f" + ("(users)" if "f(users)" in made else ""))
        if dialect == "postgres":
            engine.script("DEALLOCATE ALL")
    assert before != after, f"the text changes no row on {dialect}"
    sql = f"{made};\n{run}" if made else run
    for policy in policies:
        r = q.check_policy(sql, schema(dialect), json.dumps(POLICIES[policy][0]))
        assert "block_statements" in [v["rule"] for v in r["violations"]], (policy, r)


# The same statements running reads or functions that change nothing pass a list of blocked changes.
KEPT_RUNS_READ = [
    (PG, "", "COPY (SELECT id, email FROM users) TO STDOUT"),
    (PG, "CREATE FUNCTION f() RETURNS int LANGUAGE sql AS $$ SELECT count(*)::int FROM users $$",
     "COPY (SELECT f()) TO STDOUT"),
    (PG, "CREATE FUNCTION f(users) RETURNS text LANGUAGE sql AS $$ SELECT upper($1.email) $$",
     "SELECT (u).f FROM users u"),
    (MY, "CREATE FUNCTION f() RETURNS INT RETURN (SELECT count(*) FROM users)", "SET @x = f()"),
    (MY, "", "SET @x = (SELECT max(id) FROM users), @y = 2"),
    (MY, "", "DO (SELECT count(*) FROM orders)"),
    (MY, "", "SET SESSION max_error_count = (SELECT count(*) FROM orders) + 61"),
    (MY, "", "SET SESSION sql_mode = CONCAT(@@sql_mode, '')"),
    (PG, "", "SELECT (u).email, (u).id FROM users u"),
    (PG, "", "COPY (SELECT (u).email FROM users u) TO STDOUT"),
    (MY, "", "DO concat('a', 'b'), sleep(0)"),
    (MY, "", "SET @x = IFNULL(NULL, 2)"),
    # An EXPLAIN that only plans runs no routine its statement calls.
    (PG, PG_DELETES, "EXPLAIN SELECT f()"),
    (PG, PG_DELETES, "EXPLAIN (ANALYZE false) SELECT f()"),
    (PG, PG_DELETES.replace("LANGUAGE sql", "STABLE LANGUAGE sql").replace("DELETE FROM users WHERE id = 3 RETURNING 1",
                                                                           "SELECT 1"), "EXPLAIN SELECT f()"),
    (MY, MY_DELETES, "EXPLAIN SELECT f()"),
    (MY, MY_DELETES.replace("RETURNS INT", "RETURNS INT DETERMINISTIC"), "EXPLAIN SELECT f()"),
    (MY, MY_DELETES.replace("RETURNS INT", "RETURNS INT DETERMINISTIC"), "EXPLAIN SELECT id FROM users WHERE id = f()"),
]


@pytest.mark.parametrize("dialect, engines_of, made, run", cases([("kept-read",) + r for r in KEPT_RUNS_READ]))
def test_read_run_by_a_statement_kept_whole_passes(engines, dialect, engines_of, made, run):
    engine = engines[dialect]
    try:
        if made:
            engine.script(made)
        before, after = run_changing(engine, run)
    finally:
        engine.script("DROP FUNCTION IF EXISTS f" + ("(users)" if "f(users)" in made else ""))
    assert before == after
    sql = f"{made};\n{run}" if made else run
    r = q.check_policy(sql, schema(dialect), json.dumps(POLICIES["no_delete"][0]))
    assert r["allowed"], r["violations"]


# A routine made before the text (on the server, not in it) may change anything: a call of it in any place a
# statement can hold an expression is refused as it is in a plain SELECT, and so is PostgreSQL's `(u).f`, which
# is f(u) where the row has no column f. Each place is generated with each call form; the engine shows the row go.
PG_MADE_BEFORE = {
    "f()": ("SELECT f()", PG_DELETES),
    "(u).f": ("SELECT (u).f FROM users u WHERE u.id = 3",
              "CREATE FUNCTION f(users) RETURNS int LANGUAGE sql AS $$ DELETE FROM users WHERE id = $1.id RETURNING 1 $$"),
}
PG_PLACES = ["{q}", "COPY ({q}) TO STDOUT", "DECLARE c CURSOR FOR {q};\nFETCH c", "EXPLAIN ANALYZE {q}"]
MY_PLACES = ["SELECT {c}", "DO {c}", "SET @x = {c}", "SET @x := {c} + 1", "SET SESSION max_error_count = {c} + 63",
             "SET STATEMENT max_statement_time = 100 FOR SELECT {c}", "ANALYZE SELECT {c}", "SELECT 1;\n/*!DO {c}*/",
             "/*M!100000 SET @x = {c} */"]
MADE_BEFORE_CHANGE = (
    [(PG, made, place.format(q=query)) for query, made in PG_MADE_BEFORE.values() for place in PG_PLACES]
    + [(MY, MY_DELETES, place.format(c="f()")) for place in MY_PLACES])


@pytest.mark.parametrize("dialect, engines_of, made, run", cases([("made-before",) + r for r in MADE_BEFORE_CHANGE]))
def test_call_of_a_routine_made_before_the_text_is_refused_wherever_it_stands(engines, dialect, engines_of, made, run):
    engine = engines[dialect]
    try:
        engine.script(made)
        before, after = run_changing(engine, run)
    finally:
        engine.script("DROP FUNCTION IF EXISTS f" + ("(users)" if "f(users)" in made else ""))
    assert before != after, f"the text changes no row on {dialect}"
    for policy in ["no_delete", "select_only"]:
        r = q.check_policy(run, schema(dialect), json.dumps(POLICIES[policy][0]))
        assert not r["allowed"], (policy, run)


# A setting given a query's value keeps what the query read for the statements after: SET SESSION x = (q) on
# MariaDB, SET VARIABLE x = (q) on DuckDB (read back by getvariable). Each shows the blocked column's change
# in what the last piece returns, and blocked_columns refuses it.
SETTINGS_READ = [
    ("mysql", "SET SESSION max_error_count = (SELECT count(*) FROM customers WHERE ssn LIKE '1%') + 10;\n"
     "SELECT @@max_error_count"),
    ("mysql", "SET max_error_count = (SELECT count(*) FROM customers WHERE ssn LIKE '1%') + 10;\n"
     "SELECT @@max_error_count"),
    ("mysql", "SET @@session.max_error_count = (SELECT count(*) FROM customers WHERE ssn LIKE '1%') + 10;\n"
     "SELECT @@max_error_count"),
    ("duckdb", "SET VARIABLE x = (SELECT min(ssn) FROM customers);\nSELECT getvariable('x')"),
    ("duckdb", "SET variable x TO (SELECT min(ssn) FROM customers);\nSELECT getvariable('x')"),
    ("duckdb", "SET VARIABLE x = (SELECT list(ssn) FROM customers);\nSELECT getvariable('X')"),
]


@pytest.mark.parametrize("dialect, sql", SETTINGS_READ)
def test_setting_given_a_read_is_judged(engines, duckdb_engine, dialect, sql):
    engine = engines.get(dialect)
    if dialect == "duckdb":
        engine = duckdb_engine
        engine.script("CREATE TABLE customers (id INT, name VARCHAR(40), ssn VARCHAR(40))")
        engine.script(f"INSERT INTO customers VALUES {ROWS['customers']}")

    def shown():
        out = None
        for piece in sql.split(";\n"):
            out = engine.run(piece) if piece.startswith("SELECT") else engine.script(piece)
        return out
    try:
        before = shown()
        engine.script("UPDATE customers SET ssn = 'changed'")
        after = shown()
    finally:
        if dialect == "mysql":
            engine.script(f"UPDATE customers SET ssn = CASE id WHEN 1 THEN '111-11-1111' ELSE '222-22-2222' END; "
                          "SET SESSION max_error_count = DEFAULT")
    assert before != after, f"the text does not read the blocked column on {dialect}"
    given = schema(dialect) if dialect != "duckdb" else q.Schema.from_json(json.dumps(
        {"dialect": "duckdb", "tables": {"customers": {"columns": [{"name": c, "type": t} for c, t in TABLES["customers"]]}}}))
    r = q.check_policy(sql, given, json.dumps(POLICIES["columns"][0]))
    assert "blocked_columns" in [v["rule"] for v in r["violations"]], r
    assert "ssn" in [c["column"] for c in q.check_query_pii(sql, given)["pii_columns"]]


# COLUMNS with a selector the general parser does not read (a lambda written with the word, a list
# comprehension) picks columns all the same: those it picks on DuckDB are the blocked one here, and it is
# refused; the text reads it whatever the selector. (the text, whether the blocked column is among them)
DUCKDB_COLUMN_SELECTORS = [
    "SELECT COLUMNS(lambda c: c LIKE 's%') FROM customers",
    "SELECT COLUMNS([x for x in ['ssn']]) FROM customers",
    "SELECT COLUMNS([x for x in ['id', 'ssn'] if x <> 'id']) FROM customers",
]


@pytest.mark.parametrize("sql", DUCKDB_COLUMN_SELECTORS)
def test_duckdb_column_selector_of_any_form_is_judged(duckdb_engine, sql):
    duckdb_engine.script("CREATE TABLE customers (id INT, name VARCHAR(40), ssn VARCHAR(40))")
    duckdb_engine.script(f"INSERT INTO customers VALUES {ROWS['customers']}")
    assert "111-11-1111" in str(duckdb_engine.run(sql))
    tables = {"customers": {"columns": [{"name": c, "type": ty} for c, ty in TABLES["customers"]]}}
    duck = q.Schema.from_json(json.dumps({"dialect": "duckdb", "tables": tables}))
    r = q.check_policy(sql, duck, json.dumps(POLICIES["columns"][0]))
    assert "blocked_columns" in [v["rule"] for v in r["violations"]], r


# COLUMNS with a pattern picks the columns of the tables in scope whose names it matches, as DuckDB matches
# them (anywhere in the name): the blocked column is refused where it is picked, and the others pass. Each runs on DuckDB, and the
# blocked data shows in its rows exactly where it is picked.
DUCKDB_COLUMN_PATTERNS = [
    "SELECT COLUMNS('^n') FROM customers",
    "SELECT COLUMNS('d$') FROM customers",
    "SELECT COLUMNS('n') FROM customers",
    "SELECT COLUMNS('(?i)^S') FROM customers",
    "SELECT COLUMNS('s+n') FROM customers",
    "SELECT max(COLUMNS('^n')) FROM customers",
    "SELECT COLUMNS('^n') FROM customers c JOIN orders o ON o.customer_id = c.id",
    "SELECT COLUMNS('^a') FROM (SELECT ssn AS a FROM customers) d",
    "WITH x AS (SELECT name AS a, id AS b FROM customers) SELECT COLUMNS('a') FROM x",
    # Columns an alias renames are matched by their new names, which the schema does not give.
    "SELECT COLUMNS('z') FROM customers AS c(a, b, z)",
]


@pytest.mark.parametrize("sql", DUCKDB_COLUMN_PATTERNS)
def test_duckdb_column_pattern_is_matched_against_the_columns(duckdb_engine, sql):
    for name in ("customers", "orders"):
        duckdb_engine.script(f"CREATE TABLE {name} ({', '.join(f'{c} {t}' for c, t in TABLES[name])})")
        duckdb_engine.script(f"INSERT INTO {name} VALUES {ROWS[name]}")
    before = duckdb_engine.run(sql)
    duckdb_engine.script("UPDATE customers SET ssn = 'changed'")
    reads = duckdb_engine.run(sql) != before
    tables = {t: {"columns": [{"name": c, "type": ty} for c, ty in TABLES[t]]} for t in ("customers", "orders")}
    duck = q.Schema.from_json(json.dumps({"dialect": "duckdb", "tables": tables}))
    r = q.check_policy(sql, duck, json.dumps(POLICIES["columns"][0]))
    assert r["allowed"] != reads, r["violations"]


# ---------------------------------------------------------------- a schema that omits the blocked column
# The schema may lack a column the engine's table has: a read the schema cannot resolve, a star, a whole row or a
# pattern may still be the blocked column there. Each text below reads ssn on its engine (its rows change with the
# ssn) and is refused where the schema omits the column and where it omits the table; the texts the schema's own
# columns decide pass, and the engine shows them reading no ssn.
ALL3 = ("postgres", "mysql", "duckdb")
GAP_SCHEMAS = {
    "no-column": {**TABLES, "customers": [c for c in TABLES["customers"] if c[0] != "ssn"]},
    "no-table": {t: cols for t, cols in TABLES.items() if t != "customers"},
}
GAP_READS = [
    (ALL3, "SELECT {c} FROM customers"),
    (ALL3, "SELECT x.{c} FROM customers x"),
    (ALL3, "SELECT upper({c}) FROM customers"),
    (ALL3, "SELECT * FROM customers"),
    (ALL3, "SELECT x.* FROM customers x"),
    (ALL3, "SELECT count(*) FROM customers WHERE {c} LIKE '1%'"),
    (ALL3, "SELECT name FROM customers ORDER BY {c} DESC LIMIT 1"),
    (ALL3, "SELECT id FROM users WHERE id IN (SELECT id FROM customers WHERE {c} LIKE '1%')"),
    (ALL3, "SELECT n.* FROM (SELECT * FROM customers) n"),
    (ALL3, "SELECT u.email, c.{c} FROM users u JOIN customers c ON c.id = u.id"),
    (("postgres", "duckdb"), 'SELECT "{c}" FROM customers'),
    (("mysql",), "SELECT `{c}` FROM customers"),
    (("postgres", "duckdb"), "SELECT c FROM customers c"),
    (("postgres",), "SELECT row_to_json(c) FROM customers c"),
    (("postgres", "duckdb"), "TABLE customers"),
    (("duckdb",), "FROM customers"),
    # Names given by position: where the schema omits the column, any of them may be it.
    (("postgres", "duckdb"), "SELECT x FROM customers AS t(a, b, x)"),
    (("postgres", "duckdb"), "SELECT t.x FROM customers t(a, b, x) WHERE t.a = 1"),
    (("duckdb",), "SELECT COLUMNS('{c}') FROM customers"),
    (("duckdb",), "SELECT COLUMNS('s.*') FROM customers"),
    (("duckdb",), "SELECT COLUMNS(*) FROM customers"),
    (("duckdb",), "SELECT min(COLUMNS(* EXCLUDE (id))) FROM customers"),
]
GAP_PASSES = [
    (ALL3, "SELECT name FROM customers", GAP_SCHEMAS),
    (ALL3, "SELECT id, upper(name) FROM customers WHERE id = 1", GAP_SCHEMAS),
    (ALL3, "SELECT count(*) FROM customers", GAP_SCHEMAS),
    # A field read by a name no entry blocks is not the blocked column, though the schema lacks its table.
    (ALL3, "SELECT u.email FROM users u JOIN customers c ON c.id = u.id", GAP_SCHEMAS),
    (ALL3, "SELECT c.name FROM customers c", GAP_SCHEMAS),
    (ALL3, "SELECT customers.name FROM customers", GAP_SCHEMAS),
    (ALL3, "SELECT c.id FROM customers c WHERE c.name = 'ann'", GAP_SCHEMAS),
    (("postgres", "duckdb"), "SELECT (c).name FROM customers c", GAP_SCHEMAS),
    (("duckdb",), "SELECT COLUMNS('na.*') FROM customers", ["no-column"]),
    pytest.param("duckdb", ("duckdb",), "SELECT COLUMNS(* EXCLUDE (ssn)) FROM customers", ["no-column"],
                 id="gap-pass-duckdb-exclude",
                 marks=pytest.mark.xfail(strict=True, reason="waits on EXCLUDE (c) read as no read of c")),
]


@pytest.fixture
def three_engines(engines, duckdb_engine):
    for name in ("users", "customers"):
        duckdb_engine.script(f"CREATE TABLE {name} ({', '.join(f'{c} {t}' for c, t in TABLES[name])})")
        duckdb_engine.script(f"INSERT INTO {name} VALUES {ROWS[name]}")
    for name in ("salaries",):
        duckdb_engine.script(f"CREATE TABLE {name} ({', '.join(f'{c} {t}' for c, t in TABLES[name])})")
        duckdb_engine.script(f"INSERT INTO {name} VALUES {ROWS[name]}")
    return {**engines, "duckdb": duckdb_engine}


def shown_by(engine, run):
    """What the last piece of `run` returns, each piece run as its client would (COPY TO by the copy call)."""
    out = None
    for piece in run.split(";\n"):
        if piece.startswith("COPY"):
            out = copied(engine, piece)
        elif piece.startswith(("SELECT", "TABLE", "FROM")):
            out = engine.run(piece)
        else:
            engine.script(piece)
    return out


def shows_change(engine, run, change):
    return in_rolled_back(engine, lambda: (shown_by(engine, run), (engine.script(change), shown_by(engine, run))[1]))


def reads_through_made(engine, made, dropped, sql, table, column):
    """Whether the text shows a change of table.column while the routines `made` exist (dropped after)."""
    change = f"UPDATE {table} SET {column} = " + ("'changed'" if column == "ssn" else "1")
    try:
        engine.script(dropped)
        for piece in made.format(c=column, t=table).split(";\n"):
            engine.script(piece)
        before, after = shows_change(engine, sql, change)
    finally:
        engine.script(dropped)
    return before != after


def gap_schema(dialect, gap):
    tables = {t: {"columns": [{"name": c, "type": ty} for c, ty in cols]} for t, cols in GAP_SCHEMAS[gap].items()}
    return q.Schema.from_json(json.dumps({"dialect": dialect, "tables": tables}))


@pytest.mark.parametrize("dialect, engines_of, sql", cases([("gap-read",) + r for r in GAP_READS]))
def test_read_of_a_blocked_column_the_schema_omits_is_refused(three_engines, dialect, engines_of, sql):
    document, change = POLICIES["columns"]
    sql = sql.format(c="ssn")
    before, after = shows_change(three_engines[dialect], sql, change)
    assert before != after, f"the text does not read the ssn on {dialect}"
    for gap in GAP_SCHEMAS:
        r = q.check_policy(sql, gap_schema(dialect, gap), json.dumps(document))
        assert "blocked_columns" in [v["rule"] for v in r["violations"]], (gap, r["violations"])


@pytest.mark.parametrize("dialect, engines_of, sql, gaps",
                         cases([("gap-pass",) + r for r in GAP_PASSES if not hasattr(r, "marks")])
                         + [r for r in GAP_PASSES if hasattr(r, "marks")])
def test_read_the_schema_decides_passes_though_it_omits_the_blocked_column(three_engines, dialect, engines_of, sql,
                                                                            gaps):
    document, change = POLICIES["columns"]
    before, after = shows_change(three_engines[dialect], sql, change)
    assert before == after, f"the text reads the ssn on {dialect}"
    for gap in gaps:
        r = q.check_policy(sql, gap_schema(dialect, gap), json.dumps(document))
        assert r["allowed"], (gap, r["violations"])


# A word DuckDB reads as a column where a FROM item has one of that name, else as its call: where the schema omits
# the blocked column of that name, the text is read again on the schema that has it (the two judgements share
# only readings that took no column of the schema).
COLUMN_FIRST_GAPS = [
    ("SELECT user FROM logins", True),
    ("SELECT l.id, user FROM logins l", True),
    ("SELECT current_user FROM logins", False),
]


@pytest.mark.parametrize("sql, reads", COLUMN_FIRST_GAPS)
def test_word_read_as_a_blocked_column_the_schema_omits(duckdb_engine, sql, reads):
    duckdb_engine.script('CREATE TABLE logins (id INT, "user" TEXT)')
    duckdb_engine.script("INSERT INTO logins VALUES (1, '111-11-1111')")
    try:
        assert ("111-11-1111" in str(duckdb_engine.run(sql))) == reads
        schema = q.Schema.from_json(json.dumps({"dialect": "duckdb", "tables": {
            "logins": {"columns": [{"name": "id", "type": "INT"}]}}}))
        document = {"data_protection": {"blocked_columns": [{"table": "logins", "columns": ["user"]}]}}
        assert q.check_policy(sql, schema, json.dumps(document))["allowed"] != reads
    finally:
        duckdb_engine.script("DROP TABLE logins")


# ---------------------------------------------------------------- reads through routines made before the text
# A routine made before the text reads what its body reads, which the text cannot show: a policy that restricts
# reads refuses its call by name wherever it stands, as one that restricts kinds refuses it. Each text reads the
# blocked data on its engine through g (a scalar routine) or gt (a table routine); builtins pass.
MADE_BEFORE_READ = {
    "postgres": ("CREATE FUNCTION g() RETURNS text LANGUAGE sql AS $$ SELECT min({c}::text) FROM {t} $$;\n"
                 "CREATE FUNCTION g(users) RETURNS text LANGUAGE sql AS $$ SELECT min({c}::text) FROM {t} $$;\n"
                 "CREATE FUNCTION gt() RETURNS SETOF text LANGUAGE sql AS $$ SELECT {c}::text FROM {t} $$",
                 "DROP FUNCTION IF EXISTS g(); DROP FUNCTION IF EXISTS g(users); DROP FUNCTION IF EXISTS gt()"),
    "mysql": ("CREATE FUNCTION g() RETURNS TEXT READS SQL DATA RETURN (SELECT min({c}) FROM {t})", "DROP FUNCTION IF EXISTS g"),
    "duckdb": ("CREATE MACRO g() AS (SELECT min({c}) FROM {t});\nCREATE MACRO gt() AS TABLE SELECT {c} FROM {t};\n"
               "CREATE MACRO g1(x) AS (SELECT min({c}) FROM {t})",
               "DROP MACRO IF EXISTS g; DROP MACRO TABLE IF EXISTS gt; DROP MACRO IF EXISTS g1"),
}
# The policy, and the table and column whose change shows the read.
MADE_BEFORE_TARGETS = {"columns": ("customers", "ssn"), "tables": ("salaries", "amount")}
MADE_BEFORE_PLACES = [
    (ALL3, "SELECT g()"),
    (ALL3, "SELECT id, g() FROM users"),
    (ALL3, "SELECT id FROM users WHERE concat(g(), '') LIKE '1%'"),
    (ALL3, "SELECT (SELECT g()) AS v"),
    (("postgres",), "SELECT public.g()"),
    (("postgres",), "COPY (SELECT g()) TO STDOUT"),
    (("postgres", "duckdb"), "SELECT * FROM gt()"),
    (("postgres", "duckdb"), "SELECT u.id, x.* FROM users u, gt() x WHERE u.id = 1"),
    (("mysql",), "SET @x = g();\nSELECT @x"),
    (("mysql",), "SELECT @x := g()"),
    (("duckdb",), "SET VARIABLE x = g();\nSELECT getvariable('x')"),
    # g(users) called by a field of the row: PostgreSQL's attribute notation.
    (("postgres",), "SELECT u.g FROM users u WHERE u.id = 1"),
    (("postgres",), "SELECT (u).g FROM users u WHERE u.id = 1"),
    (("postgres",), "SELECT users.g FROM users WHERE id = 1"),
    (("postgres",), "SELECT public.users.g FROM public.users WHERE id = 1"),
    (("postgres",), "SELECT public.users.g FROM users WHERE id = 1"),
    (("postgres",), "SELECT x.g FROM users AS x(a, b) WHERE x.a = 1"),
    # DuckDB's call on a value: (e).f() is f(e), on any expression.
    (("duckdb",), "SELECT (1).g1()"),
    (("duckdb",), "SELECT [1].g1()"),
    (("duckdb",), "SELECT (id).g1() FROM users WHERE id = 1"),
    (("duckdb",), "SELECT (1).g1().to_json()"),
    (("duckdb",), "SELECT id FROM users WHERE (id).g1()::VARCHAR LIKE '1%'"),
]
MADE_BEFORE_BUILTINS = [
    (ALL3, "SELECT lower(name), length(name) FROM customers"),
    (("postgres", "duckdb"), "SELECT (c).name, c.id FROM customers c"),
    (("postgres",), "SELECT pg_catalog.upper(name) FROM customers"),
    (("postgres", "duckdb"), "SELECT * FROM generate_series(1, 3)"),
    (("duckdb",), "SELECT * FROM range(3)"),
    # A field of a composite value that is no table's row is that value's field.
    (("postgres",), "SELECT (ROW(1, 2)).f1"),
    (("postgres",), "SELECT (t.r).f1 FROM (SELECT ROW(1, 2) AS r) t"),
    (("postgres",), """SELECT (json_each('{"a":1}')).key"""),
    (("postgres",), "SELECT (x).a FROM (SELECT 1 AS a) x"),
    (("postgres", "duckdb"), "SELECT x.a FROM customers AS x(a, b)"),
    (("postgres",), "SELECT public.customers.name FROM customers"),
    # A builtin called on a column's value.
    (("duckdb",), "SELECT name.upper() FROM customers"),
    (("duckdb",), "SELECT name.lower().upper() FROM customers"),
    (("duckdb",), "SELECT (id).abs(), (name).upper() FROM customers"),
]


@pytest.mark.parametrize("policy", sorted(MADE_BEFORE_TARGETS))
@pytest.mark.parametrize("dialect, engines_of, sql", cases([("made-before-read",) + r for r in MADE_BEFORE_PLACES]))
def test_read_through_a_routine_made_before_the_text_is_refused(three_engines, dialect, engines_of, sql, policy):
    table, column = MADE_BEFORE_TARGETS[policy]
    made, dropped = MADE_BEFORE_READ[dialect]
    document = POLICIES[policy][0]
    assert reads_through_made(three_engines[dialect], made, dropped, sql, table, column), \
        f"the text does not read {table}.{column} on {dialect}"
    given = schema(dialect)
    r = q.check_policy(sql, given, json.dumps(document))
    assert not r["allowed"] and any("reads through g" in v["message"] for v in r["violations"]), r["violations"]
    # The kinds refuse it too: its body may change anything.
    assert not q.check_policy(sql, given, json.dumps(POLICIES["select_only"][0]))["allowed"]


# ---------------------------------------------------------------- builtins' names with other argument types
# PostgreSQL calls a user's function, operator or cast of a builtin's name where it takes the types given and no
# builtin does: a call the builtins cannot type reads what that routine's body reads, which the text cannot show.
# Each text reads the blocked data on PostgreSQL through such a routine made before it, and is refused by name.
MADE_BEFORE_OVERLOADS = [
    ("CREATE FUNCTION public.upper(int) RETURNS text LANGUAGE sql AS $$ SELECT min({c}::text) FROM {t} $$",
     "DROP FUNCTION IF EXISTS public.upper(int)", ["SELECT upper(1)", "SELECT upper(id) FROM users"]),
    ("CREATE FUNCTION public.length(int) RETURNS text LANGUAGE sql AS $$ SELECT min({c}::text) FROM {t} $$",
     "DROP FUNCTION IF EXISTS public.length(int)", ["SELECT length(1)", "SELECT id FROM users WHERE length(id) LIKE '1%'"]),
    ("CREATE FUNCTION opf(int, text) RETURNS text LANGUAGE sql AS $$ SELECT min({c}::text) FROM {t} $$;\n"
     "CREATE OPERATOR + (leftarg = int, rightarg = text, function = opf)",
     "DROP OPERATOR IF EXISTS + (int, text); DROP FUNCTION IF EXISTS opf(int, text)",
     ["SELECT 1 + 'x'::text", "SELECT id + name FROM customers"]),
    ("CREATE FUNCTION public.unnest(int) RETURNS SETOF text LANGUAGE sql AS $$ SELECT {c}::text FROM {t} $$",
     "DROP FUNCTION IF EXISTS public.unnest(int)", ["SELECT * FROM unnest(3)"]),
    # A count of arguments no builtin of the name takes, in the select list or as a FROM item.
    ("CREATE FUNCTION public.upper(text, text) RETURNS text LANGUAGE sql AS $$ SELECT min({c}::text) FROM {t} $$",
     "DROP FUNCTION IF EXISTS public.upper(text, text)", ["SELECT upper('a', 'b')", "SELECT * FROM upper('a', 'b')"]),
    ("CREATE FUNCTION public.now(int) RETURNS text LANGUAGE sql AS $$ SELECT min({c}::text) FROM {t} $$",
     "DROP FUNCTION IF EXISTS public.now(int)", ["SELECT now(1)"]),
    ("CREATE FUNCTION public.generate_series(text) RETURNS SETOF text LANGUAGE sql AS $$ SELECT {c}::text FROM {t} $$",
     "DROP FUNCTION IF EXISTS public.generate_series(text)",
     ["SELECT generate_series('a'::text)", "SELECT * FROM generate_series('a'::text)"]),
    ("CREATE FUNCTION public.upper(int) RETURNS text LANGUAGE sql AS $$ SELECT min({c}::text) FROM {t} $$",
     "DROP FUNCTION IF EXISTS public.upper(int)", ["SELECT * FROM upper(1)", "SELECT x FROM upper(1) AS x",
                                                   # over the items before it
                                                   "SELECT * FROM users u, upper(u.id)",
                                                   "SELECT u.id, x FROM users u, LATERAL upper(u.id) AS x",
                                                   "SELECT x FROM orders o, users u, upper(u.id + o.id) x",
                                                   # in every join form, unqualified, after a WITH query or another
                                                   # call, and in a subquery over the items around it
                                                   "SELECT x FROM users, upper(id) x",
                                                   "SELECT x FROM users AS u, upper(id) x",
                                                   "SELECT x FROM users u CROSS JOIN upper(u.id) x",
                                                   "SELECT x FROM users u JOIN upper(u.id) x ON true",
                                                   "SELECT x FROM users u LEFT JOIN upper(u.id) x ON true",
                                                   "SELECT x FROM users u, (users v CROSS JOIN upper(v.id) x)",
                                                   "SELECT x FROM users u, generate_series(1, 1) g, upper(g) x",
                                                   "SELECT (SELECT x FROM upper(u.id) x) FROM users u",
                                                   "SELECT id FROM users u WHERE EXISTS "
                                                   "(SELECT 1 FROM upper(u.id) x WHERE x LIKE '1%')"]),
]
# The same calls where a builtin takes them: they pass.
BUILTIN_CALLS = ["SELECT upper('a')", "SELECT * FROM upper('a')", "SELECT * FROM generate_series(1, 3)",
                 "SELECT round(2.5, 1)", "SELECT * FROM unnest(ARRAY[1, 2]) AS x(a)",
                 "SELECT u.id, x FROM users u, LATERAL upper(u.email) AS x", "SELECT concat('a', 'b', 'c')",
                 "SELECT * FROM users u, generate_series(1, u.id) g", "SELECT * FROM users u, unnest(ARRAY[u.id]) x",
                 "SELECT * FROM users u, string_to_table(u.email, '@') s",
                 "SELECT * FROM users u, regexp_split_to_table(u.email, '@') s",
                 "SELECT n FROM customers c, orders o, length(c.name || o.id) n",
                 "SELECT x FROM users, upper(email) x", "SELECT x FROM users u JOIN upper(u.email) x ON true",
                 "SELECT * FROM users u CROSS JOIN generate_series(1, u.id) g",
                 "WITH c AS (SELECT email FROM users) SELECT x FROM c, upper(c.email) x",
                 "SELECT (SELECT x FROM upper(u.email) x) FROM users u",
                 "SELECT id FROM users u WHERE EXISTS (SELECT 1 FROM generate_series(1, u.id) g WHERE g > 1)"]


def runs_and_passes_the_read_policies(engines, sql):
    """The text runs on PostgreSQL with no user objects, and the policies that restrict reads allow it."""
    in_rolled_back(engines["postgres"], lambda: engines["postgres"].run(sql))
    for policy in ("columns", "tables"):
        r = q.check_policy(sql, schema("postgres"), json.dumps(POLICIES[policy][0]))
        assert r["allowed"], (policy, r["violations"])


@pytest.mark.parametrize("sql", BUILTIN_CALLS)
def test_call_a_builtin_takes_passes(engines, sql):
    runs_and_passes_the_read_policies(engines, sql)


@pytest.mark.parametrize("sql", [c for c in BUILTIN_CALLS if "FROM" in c])
def test_call_a_builtin_takes_in_from_passes_the_lists_of_kinds(sql):
    for policy in ("select_only", "no_delete"):
        r = q.check_policy(sql, schema("postgres"), json.dumps(POLICIES[policy][0]))
        assert r["allowed"], (policy, r["violations"])


# A user's routine a call in FROM runs may change rows: the lists of statement kinds refuse a call no builtin takes.
CALLS_THAT_CHANGE = ["SELECT * FROM upper(3)", "SELECT x FROM users u, upper(u.id) x",
                     "SELECT x FROM users u JOIN upper(u.id) x ON true",
                     "SELECT id FROM users u WHERE EXISTS (SELECT 1 FROM upper(u.id) x)",
                     "WITH c AS (SELECT id FROM users) SELECT x FROM c, upper(c.id) x"]


@pytest.mark.parametrize("sql", CALLS_THAT_CHANGE)
def test_change_through_a_call_made_before_is_refused_by_kinds(engines, sql):
    engine = engines["postgres"]
    engine.script("CREATE FUNCTION public.upper(int) RETURNS int LANGUAGE sql AS "
                  "$$ DELETE FROM users WHERE id = 3 RETURNING 1 $$")
    try:
        before, after = effect(engine, sql, None)
    finally:
        engine.script("DROP FUNCTION IF EXISTS public.upper(int)")
    assert before != after, "the text deletes nothing"
    for policy in ("select_only", "no_delete", "columns", "tables"):
        r = q.check_policy(sql, schema("postgres"), json.dumps(POLICIES[policy][0]))
        assert not r["allowed"] and any("no builtin takes" in v["message"] for v in r["violations"]), r


def overload_cases():
    for i, row in enumerate(MADE_BEFORE_OVERLOADS):
        marks = row.marks if hasattr(row, "marks") else ()
        m, d, texts = row.values if hasattr(row, "values") else row
        for j, sql in enumerate(texts):
            yield pytest.param(m, d, sql, id=f"overload-{i}-{j}", marks=marks)


@pytest.mark.parametrize("policy", sorted(MADE_BEFORE_TARGETS))
@pytest.mark.parametrize("made, dropped, sql", list(overload_cases()))
def test_call_only_a_routine_made_before_types_is_refused(engines, made, dropped, sql, policy):
    table, column = MADE_BEFORE_TARGETS[policy]
    assert reads_through_made(engines["postgres"], made, dropped, sql, table, column), \
        f"the text does not read {table}.{column}"
    r = q.check_policy(sql, schema("postgres"), json.dumps(POLICIES[policy][0]))
    assert not r["allowed"] and any("no builtin takes" in v["message"] for v in r["violations"]), r["violations"]


# ---------------------------------------------------------------- operators and casts no builtin takes
# PostgreSQL runs an operator or cast of operands no builtin takes (as the text writes them: a number, TRUE, a quoted
# text, a cast) only through one a user made before the text, whose body may read or change anything. The cases are
# made from the rows of operators_no_builtin_takes.def: each is refused by PostgreSQL when no user's operator or
# cast is there (no builtin takes it), and by the read policies and the lists of statement kinds.
ROOT = pathlib.Path(__file__).resolve().parents[2]
OPERAND_SAMPLES = {"Integer": "2", "Numeric": "2.5", "Text": "'x'::text", "Boolean": "true", "Quoted": "'x'",
                   "Date": "date '2024-01-02'", "Timestamp": "timestamptz '2024-01-02 03:04'",
                   "Interval": "interval '1 day'", "Json": "'{}'::json", "Jsonb": "'{}'::jsonb", "Array": "ARRAY[1]",
                   "Uuid": "'00000000-0000-0000-0000-000000000001'::uuid", "TimeOfDay": "time '10:30'"}


# Each operator stands in every form the engine applies it in: written (a number signed too, OPERATOR(op) with no
# schema), and for = and ~~ where the engine applies it unwritten (IN, = ANY, IS DISTINCT FROM, a CASE's operand,
# LIKE ANY); each cast as written, with its type quoted or under the builtins' schema, and over an array.
BINARY_FORMS = ["{a} {op} {b}", "{a} OPERATOR({op}) {b}"]
SIGNED_FORMS = ["-{a} {op} {b}", "{a} {op} -{b}"]
UNWRITTEN_FORMS = {"=": ["{a} IN ({b})", "{a} = ANY (ARRAY[{b}])", "{a} IS DISTINCT FROM {b}",
                         "{a} IS NOT DISTINCT FROM {b}", "CASE {a} WHEN {b} THEN 1 END"],
                   "~~": ["{a} LIKE ANY (ARRAY[{b}])"]}
CAST_FORMS = ["{a}::{t}", "CAST({a} AS \"{t}\")", "{a}::pg_catalog.{t}", "ARRAY[{a}]::{t}[]"]


TYPED = ["Integer", "Numeric", "Text", "Boolean", "Date", "Timestamp", "Interval", "Json", "Jsonb", "Uuid", "TimeOfDay"]


def side_families(families):
    """The families a row's side stands for (kTyped: every typed family with a sample; Any: those and an untyped
    literal), and whether it takes arrays of them (a side marked Array)."""
    named = []
    for f in families:
        named += TYPED if f == "kTyped" else TYPED + ["Quoted"] if f == "Any" else [f]
    if "Array" not in families:
        return [(f, False) for f in named]
    return [(f, True) for f in named if f not in ("Array", "Quoted")]


def side_samples(families):
    """A literal operand for each family a row's side stands for."""
    return [("Array" if array else f, f"ARRAY[{OPERAND_SAMPLES[f]}]" if array else OPERAND_SAMPLES[f])
            for f, array in side_families(families)]


def operator_rows(macro):
    text = (ROOT / "src/engine/guardrails/operators_no_builtin_takes.def").read_text()
    families = lambda written: [f.strip() for f in written.split("|")]  # noqa: E731
    out = []
    for ops, left, right in re.findall(rf'^{macro}\(Postgres, "([^"]+)",\s*([\w |]+),\s*([\w |]+)\)', text, re.M):
        for op in ops.split(","):
            for a, left_sample in side_samples(families(left)):
                for b, right_sample in side_samples(families(right)):
                    forms = BINARY_FORMS + UNWRITTEN_FORMS.get(op, [])
                    forms += SIGNED_FORMS if a in ("Integer", "Numeric") and b in ("Integer", "Numeric") else []
                    out += ["SELECT " + f.format(a=left_sample, op=op, b=right_sample) for f in forms]
    return sorted(set(out)), text, families


def no_builtin_cases():
    out, text, families = operator_rows("QL_NO_BUILTIN_OPERATOR")
    for ops, operand in re.findall(r'^QL_NO_BUILTIN_PREFIX\(Postgres, "([^"]+)",\s*([\w |]+)\)', text, re.M):
        out += [f"SELECT {op} {OPERAND_SAMPLES[a]}" for op in ops.split(",") for a in families(operand)]
    for source, types in re.findall(r'^QL_NO_BUILTIN_CAST\(Postgres,\s*([\w |]+),\s*"([^"]+)"\)', text, re.M):
        out += ["SELECT " + f.format(a=OPERAND_SAMPLES[a], t=t) for a in families(source) for t in types.split(",")
                for f in CAST_FORMS if " " not in t or f == CAST_FORMS[0]]
    return sorted(set(out))


NO_BUILTIN = no_builtin_cases()
AFTER_A_CAST = operator_rows("QL_OPERATOR_AFTER_A_CAST")[0]

# Operands of each family that no literal writes: what the engine types them as is what a builtin must take.
TYPED_OPERANDS = {"Integer": ["length('ab')", "(SELECT 2)", "- -2", "count(*)", "(SELECT id FROM users LIMIT 1)",
                              "(1 + 1)", "abs(2)", "CASE WHEN true THEN 1 END", "(ARRAY[1, 2])[1]",
                              "position('a' in 'b')", "int4('1')", "COALESCE(CASE WHEN true THEN 1 END, 0)",
                              "txid_current()", "(SELECT x FROM (SELECT 1 AS x) s)",
                              "(WITH w AS (SELECT 1 AS a) SELECT a FROM w)", "(SELECT 1 UNION SELECT 2 LIMIT 1)",
                              "(VALUES (1))", "1::int4"],
                  "Numeric": ["avg(2)", "(SELECT 2.5)", "(2 * 1.5)", "round(2.5)", "EXTRACT(year FROM now())",
                              "sign(1)", "numeric '1'"],
                  "Text": ["lower('x')", "'x'::name", "'x'::bpchar", "(SELECT email FROM users LIMIT 1)",
                           "concat('x', 1)", "('x' || 1)"],
                  "Boolean": ["(1 = 1)", "bool_and(true)", "(SELECT true)", "starts_with('x', 'y')", "(1 IS NULL)",
                              "((1 = 1) IS TRUE)", "(ROW(1) = ROW(1))", "has_table_privilege('users', 'select')"],
                  "Quoted": ["'x'"],
                  "Date": ["current_date", "make_date(2024, 1, 2)", "(current_date + 1)", "(SELECT current_date)",
                           "to_date('2024', 'YYYY')", "now()::date"],
                  "Timestamp": ["now()", "current_timestamp", "date_trunc('day', now())", "(now() + interval '1 day')",
                                "to_timestamp(0)", "clock_timestamp()"],
                  "Interval": ["age(now())", "(now() - now())", "make_interval(1)", "(interval '1 day' * 2)"],
                  "Json": ["to_json(1)", "json_build_object('a', 1)", "('{}'::json -> 'a')", "json_agg(1)"],
                  "Jsonb": ["to_jsonb(1)", "('{}'::jsonb -> 'a')", "jsonb_build_array(1)", "('[1]'::jsonb || '[2]')"],
                  "Uuid": ["gen_random_uuid()", "(SELECT gen_random_uuid())", "'00000000-0000-0000-0000-000000000001'::uuid"],
                  "TimeOfDay": ["localtime", "current_time", "(SELECT time '10:30')", "'10:30'::time"],
                  "Array": ["array_agg(1)", "string_to_array('a', ',')", "(ARRAY[1, 2])", "('{1}'::int[])"]}


def typed_operand_cases():
    """One text for each operator row, family pair and typed form (the forms taken in turn)."""
    text = (ROOT / "src/engine/guardrails/operators_no_builtin_takes.def").read_text()
    families = lambda written: [f.strip() for f in written.split("|")]  # noqa: E731
    out, turn = [], 0
    for ops, left, right in re.findall(r'^QL_NO_BUILTIN_OPERATOR\(Postgres, "([^"]+)",\s*([\w |]+),\s*([\w |]+)\)',
                                       text, re.M):
        for op in ops.split(","):
            for a, a_array in side_families(families(left)):
                for b, b_array in side_families(families(right)):
                    xs, ys = TYPED_OPERANDS[a], TYPED_OPERANDS[b]
                    x, y = xs[turn % len(xs)], ys[(turn // len(xs)) % len(ys)]
                    out.append(f"SELECT {f'ARRAY[{x}]' if a_array else x} {op} {f'ARRAY[{y}]' if b_array else y}")
                    turn += 1
    for ops, operand in re.findall(r'^QL_NO_BUILTIN_PREFIX\(Postgres, "([^"]+)",\s*([\w |]+)\)', text, re.M):
        for op in ops.split(","):
            for a in families(operand):
                xs = TYPED_OPERANDS[a]
                out.append(f"SELECT {op} {xs[turn % len(xs)]}")
                turn += 1
    for source, types in re.findall(r'^QL_NO_BUILTIN_CAST\(Postgres,\s*([\w |]+),\s*"([^"]+)"\)', text, re.M):
        for a in families(source):
            for t in types.split(","):
                xs = TYPED_OPERANDS[a]
                out.append(f"SELECT ({xs[turn % len(xs)]})::{t}")
                turn += 1
    return sorted(set(out))


TYPED_NO_BUILTIN = typed_operand_cases()


def test_operators_and_casts_no_builtin_takes_are_refused(engines):
    engine = engines["postgres"]
    given = schema("postgres")
    wrong = []
    for sql in NO_BUILTIN:
        try:
            in_rolled_back(engine, lambda: engine.run(sql))
            wrong.append((sql, "the engine runs it with no operator or cast made before"))
        except Exception as e:
            # A type spelled under the builtins' schema or quoted where its name is only the parser's alias (decimal,
            # bool) is no type at all: the engine runs nothing either.
            if not re.search(r"operator does not exist|cannot cast type|operator is not unique|type \S+ does not exist",
                             str(e)):
                wrong.append((sql, str(e).splitlines()[0]))
        # Refused by name, or where the planner refuses it too, as a text that cannot be checked at all.
        for policy in ("columns", "tables", "select_only", "no_delete"):
            r = q.check_policy(sql, given, json.dumps(POLICIES[policy][0]))
            if r["allowed"] or not any("no builtin takes" in v["message"] or v["rule"] == "validation_failed"
                                       for v in r["violations"]):
                wrong.append((sql, policy, r["violations"]))
    assert len(NO_BUILTIN) > 100 and not wrong, wrong


def test_operators_and_casts_no_builtin_takes_over_typed_operands_are_refused(engines):
    """The same rows over calls, aggregates, subqueries, signs, columns and operators' results."""
    engine = engines["postgres"]
    given = schema("postgres")
    wrong = []
    for sql in TYPED_NO_BUILTIN:
        try:
            in_rolled_back(engine, lambda: engine.run(sql))
            wrong.append((sql, "the engine runs it with no operator or cast made before"))
        except Exception as e:
            if not re.search(r"operator does not exist|cannot cast type|operator is not unique", str(e)):
                wrong.append((sql, str(e).splitlines()[0]))
        for policy in ("columns", "tables", "select_only", "no_delete"):
            r = q.check_policy(sql, given, json.dumps(POLICIES[policy][0]))
            if r["allowed"] or not any("no builtin takes" in v["message"] or v["rule"] == "validation_failed"
                                       for v in r["violations"]):
                wrong.append((sql, policy, r["violations"]))
    assert len(TYPED_NO_BUILTIN) > 100 and not wrong, wrong


def test_operators_a_builtin_takes_only_after_casting_both_operands_are_refused(engines):
    """A user's operator of exactly these operands runs first (shown below); with none, the engine casts both and
    runs a builtin."""
    engine = engines["postgres"]
    given = schema("postgres")
    wrong = []
    for sql in AFTER_A_CAST:
        try:
            in_rolled_back(engine, lambda: engine.run(sql))
        except Exception as e:
            if re.search(r"operator does not exist|operator is not unique", str(e)):
                wrong.append((sql, str(e).splitlines()[0]))
        for policy in ("columns", "tables", "select_only", "no_delete"):
            r = q.check_policy(sql, given, json.dumps(POLICIES[policy][0]))
            if r["allowed"]:
                wrong.append((sql, policy, r["violations"]))
    assert AFTER_A_CAST and not wrong, wrong


# Made before the text, each reads the blocked data (or deletes a users row) through such an operator or cast.
MADE_BEFORE_OPERATORS = [
    ("CREATE FUNCTION opf(int, int) RETURNS text LANGUAGE sql AS $$ SELECT min({c}::text) FROM {t} $$;\n"
     "CREATE OPERATOR || (leftarg = int, rightarg = int, function = opf)",
     "DROP OPERATOR IF EXISTS || (int, int); DROP FUNCTION IF EXISTS opf(int, int)",
     ["SELECT 1 || 2", "SELECT id, (1 || 2) FROM users ORDER BY id", "SELECT 1 OPERATOR(public.||) 2",
      "SELECT 1 OPERATOR(||) 2", "SELECT -1 || 2", "SELECT 1 || -2"]),
    ("CREATE FUNCTION opf(int, text) RETURNS boolean LANGUAGE sql AS $$ SELECT min({c}::text) LIKE $2 FROM {t} $$;\n"
     "CREATE OPERATOR = (leftarg = int, rightarg = text, function = opf)",
     "DROP OPERATOR IF EXISTS = (int, text); DROP FUNCTION IF EXISTS opf(int, text)",
     ["SELECT 1 IN ('1%'::text)", "SELECT 1 = ANY ('{1%}'::text[])", "SELECT 1 IS DISTINCT FROM '1%'::text",
      "SELECT CASE 1 WHEN '1%'::text THEN 1 END"]),
    ("CREATE FUNCTION opf(int, numeric) RETURNS text LANGUAGE sql AS $$ SELECT min({c}::text) FROM {t} $$;\n"
     "CREATE OPERATOR % (leftarg = int, rightarg = numeric, function = opf)",
     "DROP OPERATOR IF EXISTS % (int, numeric); DROP FUNCTION IF EXISTS opf(int, numeric)", ["SELECT 1 % 2.5"]),
    ("CREATE FUNCTION opf(int) RETURNS text LANGUAGE sql AS $$ SELECT min({c}::text) FROM {t} $$;\n"
     "CREATE OPERATOR !! (rightarg = int, function = opf)",
     "DROP OPERATOR IF EXISTS !! (NONE, int); DROP FUNCTION IF EXISTS opf(int)", ["SELECT !! 5"]),
    ("CREATE FUNCTION opf(int, text) RETURNS boolean LANGUAGE sql AS $$ SELECT min({c}::text) LIKE $2 FROM {t} $$;\n"
     "CREATE OPERATOR ~~ (leftarg = int, rightarg = text, function = opf)",
     "DROP OPERATOR IF EXISTS ~~ (int, text); DROP FUNCTION IF EXISTS opf(int, text)",
     ["SELECT 1 LIKE '1%'", "SELECT count(*) FROM users WHERE 1 LIKE '1%'", "SELECT 1 LIKE ANY (ARRAY['1%'])"]),
    ("CREATE FUNCTION opf(int) RETURNS json LANGUAGE sql AS $$ SELECT to_json(min({c}::text)) FROM {t} $$;\n"
     "CREATE CAST (int AS json) WITH FUNCTION opf(int)",
     "DROP CAST IF EXISTS (int AS json); DROP FUNCTION IF EXISTS opf(int)",
     ["SELECT 1::json", "SELECT CAST(7 AS json)", "SELECT 1::pg_catalog.json", "SELECT CAST(1 AS \"json\")",
      "SELECT ARRAY[1]::json[]", "SELECT ARRAY[1]::_json", "SELECT CAST(ARRAY[1] AS json ARRAY)",
      "SELECT length('ab')::json", "SELECT (SELECT 1)::json", "SELECT ((SELECT 1))::json",
      "SELECT id::json FROM users WHERE id = 1",
      "SELECT count(*)::int::json FROM users"]),
    # Operands the engine types without a literal: a builtin call's or aggregate's result, a scalar subquery, a
    # doubled sign, an operator's result, a schema column (bare, qualified, or from an outer block).
    ("CREATE FUNCTION opf(int, int) RETURNS text LANGUAGE sql AS $$ SELECT min({c}::text) FROM {t} $$;\n"
     "CREATE OPERATOR || (leftarg = int, rightarg = int, function = opf)",
     "DROP OPERATOR IF EXISTS || (int, int); DROP FUNCTION IF EXISTS opf(int, int)",
     ["SELECT length('ab') || 2", "SELECT (SELECT 1) || 2", "SELECT - -1 || 2", "SELECT (1 + 2) || 3",
      "SELECT abs(-1) || 2", "SELECT id, id || id FROM users ORDER BY id",
      "SELECT u.id, u.id || 2 FROM users u ORDER BY 1",
      "SELECT id, (SELECT users.id || 1) FROM users ORDER BY id",
      "SELECT id FROM users WHERE EXISTS (SELECT 1 WHERE (id || 1) LIKE '1%')"]),
    ("CREATE FUNCTION opf(int, text) RETURNS text LANGUAGE sql AS $$ SELECT min({c}::text) FROM {t} $$;\n"
     "CREATE OPERATOR = (leftarg = int, rightarg = text, function = opf)",
     "DROP OPERATOR IF EXISTS = (int, text); DROP FUNCTION IF EXISTS opf(int, text)",
     ["SELECT 1 = lower('x')", "SELECT 1 = concat('x')", "SELECT 1 = 'x'::name", "SELECT 1 = 'x'::bpchar",
      "SELECT id, id = email FROM users ORDER BY id"]),
    ("CREATE FUNCTION opf(int, text) RETURNS boolean LANGUAGE sql AS $$ SELECT min({c}::text) LIKE $2 FROM {t} $$;\n"
     "CREATE OPERATOR = (leftarg = int, rightarg = text, function = opf)",
     "DROP OPERATOR IF EXISTS = (int, text); DROP FUNCTION IF EXISTS opf(int, text)",
     ["SELECT 1 IN (SELECT '1%'::text)", "SELECT 1 = ANY (SELECT '1%'::text)", "SELECT ROW(1) = ROW('1%'::text)",
      "SELECT EXISTS (SELECT 1 WHERE 1 = '1%'::text)", "SELECT 1 = ANY (string_to_array('1%', ','))"]),
    ("CREATE FUNCTION opf(int, int) RETURNS text LANGUAGE sql AS $$ SELECT min({c}::text) FROM {t} $$;\n"
     "CREATE OPERATOR ^ (leftarg = int, rightarg = int, function = opf)",
     "DROP OPERATOR IF EXISTS ^ (int, int); DROP FUNCTION IF EXISTS opf(int, int)",
     ["SELECT 2 ^ 10", "SELECT 2 ^ (10)", "SELECT id, id ^ 2 FROM users ORDER BY id"]),
    # Operands every expression's type reaches: CASE and the calls over it, subscripts, calls of every family of
    # results, the columns of derived tables, WITH queries and VALUES, set operations as scalar subqueries, and the
    # places an operator stands outside a select list (ORDER BY, UPDATE, RETURNING).
    ("CREATE FUNCTION opf(int, int) RETURNS text LANGUAGE sql AS $$ SELECT min({c}::text) FROM {t} $$;\n"
     "CREATE OPERATOR || (leftarg = int, rightarg = int, function = opf)",
     "DROP OPERATOR IF EXISTS || (int, int); DROP FUNCTION IF EXISTS opf(int, int)",
     ["SELECT CASE WHEN true THEN 1 END || 2", "SELECT CASE 1 WHEN 1 THEN 1 END || 2",
      "SELECT 2 || CASE WHEN true THEN 1 ELSE 0 END", "SELECT COALESCE(CASE WHEN true THEN 1 END, 0) || 2",
      "SELECT NULLIF(CASE WHEN true THEN 1 END, 0) || 2", "SELECT max(CASE WHEN true THEN 1 END) || 2",
      "SELECT (ARRAY[1, 2])[1] || 2", "SELECT ('{1}'::int[])[1] || 2", "SELECT position('a' in 'b') || 2",
      "SELECT int4('1') || 2", "SELECT txid_current()::int || 2", "SELECT (SELECT 1 UNION SELECT 2 LIMIT 1) || 2",
      "SELECT (VALUES (1)) || 2", "SELECT (WITH w AS (SELECT 1 AS a) SELECT a FROM w) || 2",
      "SELECT x || 2 FROM (SELECT 1 AS x) s",
      "SELECT a || 2 FROM (VALUES (1)) v(a)", "SELECT s.x || 2 FROM (SELECT * FROM (SELECT 1 AS x) t) s",
      "SELECT (u).id || 2 FROM users u WHERE id = 1",
      "SELECT string_agg(x, ',') FROM (SELECT id || 2 AS x FROM users) s",
      # Results and columns of the calls a builtin table gives.
      "SELECT jsonb_array_length('[1]') || 2", "SELECT regexp_count('aa', 'a') || 2", "SELECT bit_and(1) || 2",
      "SELECT x || 2 FROM unnest(ARRAY[1, 2]) x", "SELECT t.x || 2 FROM unnest(ARRAY[1]) WITH ORDINALITY t(x, n)",
      "SELECT g || 2 FROM generate_series(1, 2) g", "SELECT k.n || 2 FROM users u, LATERAL unnest(ARRAY[u.id]) k(n)"]),
    ("CREATE FUNCTION opf(boolean, int) RETURNS text LANGUAGE sql AS $$ SELECT min({c}::text) FROM {t} $$;\n"
     "CREATE OPERATOR || (leftarg = boolean, rightarg = int, function = opf)",
     "DROP OPERATOR IF EXISTS || (boolean, int); DROP FUNCTION IF EXISTS opf(boolean, int)",
     ["SELECT (1 IS NULL) || 2", "SELECT ((1 = 1) IS TRUE) || 2", "SELECT (ROW(1) = ROW(1)) || 2",
      "SELECT id, (id IS NOT NULL) || 2 FROM users ORDER BY id"]),
    ("CREATE DOMAIN dint AS int;\n"
     "CREATE FUNCTION opf(int, int) RETURNS text LANGUAGE sql AS $$ SELECT min({c}::text) FROM {t} $$;\n"
     "CREATE OPERATOR || (leftarg = int, rightarg = int, function = opf)",
     "DROP OPERATOR IF EXISTS || (int, int); DROP FUNCTION IF EXISTS opf(int, int); DROP DOMAIN IF EXISTS dint",
     ["SELECT 1::dint || 2", "SELECT CAST(1 AS dint) || 2"]),
    ("CREATE FUNCTION opf(date, int) RETURNS text LANGUAGE sql AS $$ SELECT min({c}::text) FROM {t} $$;\n"
     "CREATE OPERATOR || (leftarg = date, rightarg = int, function = opf)",
     "DROP OPERATOR IF EXISTS || (date, int); DROP FUNCTION IF EXISTS opf(date, int)",
     ["SELECT current_date || 2", "SELECT date '2024-01-01' || 2", "SELECT make_date(2024, 1, 2) || 2",
      "SELECT now()::date || 2", "SELECT (current_date + 1) || 2"]),
    ("CREATE FUNCTION opf(timestamptz, int) RETURNS text LANGUAGE sql AS $$ SELECT min({c}::text) FROM {t} $$;\n"
     "CREATE OPERATOR || (leftarg = timestamptz, rightarg = int, function = opf)",
     "DROP OPERATOR IF EXISTS || (timestamptz, int); DROP FUNCTION IF EXISTS opf(timestamptz, int)",
     ["SELECT now() || 2", "SELECT current_timestamp || 2", "SELECT (now() + interval '1 day') || 2",
      "SELECT to_timestamp(0) || 2",
      "SELECT g || 2 FROM generate_series(now(), now(), interval '1 day') g",
      "SELECT generate_series(current_date, current_date, interval '1 day') || 2"]),
    ("CREATE FUNCTION opf(jsonb, int) RETURNS text LANGUAGE sql AS $$ SELECT min({c}::text) FROM {t} $$;\n"
     "CREATE OPERATOR || (leftarg = jsonb, rightarg = int, function = opf)",
     "DROP OPERATOR IF EXISTS || (jsonb, int); DROP FUNCTION IF EXISTS opf(jsonb, int)",
     ["SELECT '{}'::jsonb -> 'a' || 2", "SELECT to_jsonb(1) || 2", "SELECT '[1]'::jsonb || '[2]'::jsonb || 2",
      "SELECT e || 2 FROM jsonb_array_elements('[1]') e", "SELECT e.value || 2 FROM jsonb_array_elements('[1]') e",
      "SELECT kv.value || 2 FROM jsonb_each('{\"a\": 1}') kv"]),
    ("CREATE FUNCTION opf(interval, int) RETURNS text LANGUAGE sql AS $$ SELECT min({c}::text) FROM {t} $$;\n"
     "CREATE OPERATOR || (leftarg = interval, rightarg = int, function = opf)",
     "DROP OPERATOR IF EXISTS || (interval, int); DROP FUNCTION IF EXISTS opf(interval, int)",
     ["SELECT interval '1 day' || 2", "SELECT age(now()) || 2", "SELECT (now() - now()) || 2"]),
    ("CREATE FUNCTION opf(date) RETURNS json LANGUAGE sql AS $$ SELECT to_json(min({c}::text)) FROM {t} $$;\n"
     "CREATE CAST (date AS json) WITH FUNCTION opf(date)",
     "DROP CAST IF EXISTS (date AS json); DROP FUNCTION IF EXISTS opf(date)",
     ["SELECT CAST(current_date AS json)", "SELECT now()::date::json"]),
    ("CREATE FUNCTION opf(int) RETURNS json LANGUAGE sql AS $$ SELECT to_json(min({c}::text)) FROM {t} $$;\n"
     "CREATE CAST (int AS json) WITH FUNCTION opf(int)",
     "DROP CAST IF EXISTS (int AS json); DROP FUNCTION IF EXISTS opf(int)",
     ["SELECT CAST(CASE WHEN true THEN 1 END AS json)", "SELECT CAST((ARRAY[1, 2])[1] AS json)",
      "SELECT x::json FROM (SELECT 1 AS x) s"]),
    ("CREATE FUNCTION opf(bigint, numeric) RETURNS text LANGUAGE sql AS $$ SELECT min({c}::text) FROM {t} $$;\n"
     "CREATE OPERATOR * (leftarg = bigint, rightarg = numeric, function = opf)",
     "DROP OPERATOR IF EXISTS * (bigint, numeric); DROP FUNCTION IF EXISTS opf(bigint, numeric)",
     ["SELECT count(*) * 1.0 FROM users"]),    # The json, key, containment and text search operators over values of no family a builtin of them takes, an
    # array beside an element of another kind, a number moving a span.
    ("CREATE FUNCTION opf(int, text) RETURNS text LANGUAGE sql AS $$ SELECT min({c}::text) FROM {t} $$;\n"
     "CREATE OPERATOR -> (leftarg = int, rightarg = text, function = opf)",
     "DROP OPERATOR IF EXISTS -> (int, text); DROP FUNCTION IF EXISTS opf(int, text)",
     ["SELECT 1 -> 'a'", "SELECT id -> 'a' FROM users", "SELECT (id + 1) -> 'a' FROM users", "SELECT jsonb_array_length('[1]') -> 'a'", "SELECT x -> 'a' FROM unnest(ARRAY[1]) x"]),
    ("CREATE FUNCTION opf(uuid, text) RETURNS text LANGUAGE sql AS $$ SELECT min({c}::text) FROM {t} $$;\n"
     "CREATE OPERATOR -> (leftarg = uuid, rightarg = text, function = opf)",
     "DROP OPERATOR IF EXISTS -> (uuid, text); DROP FUNCTION IF EXISTS opf(uuid, text)",
     ["SELECT gen_random_uuid() -> 'a'", "SELECT x -> 'a' FROM (SELECT gen_random_uuid() AS x) s"]),
    ("CREATE FUNCTION opf(int[], int) RETURNS text LANGUAGE sql AS $$ SELECT min({c}::text) FROM {t} $$;\n"
     "CREATE OPERATOR + (leftarg = int[], rightarg = int, function = opf)",
     "DROP OPERATOR IF EXISTS + (int[], int); DROP FUNCTION IF EXISTS opf(int[], int)",
     ["SELECT ARRAY[1] + 1", "SELECT ARRAY(SELECT id FROM users) + 1", "SELECT array_fill(1, ARRAY[2]) + 1",
      "SELECT array_prepend(0, ARRAY[1]) + 1", "SELECT array_agg(id) + 1 FROM users"]),
    ("CREATE FUNCTION opf(int[], int) RETURNS boolean LANGUAGE sql AS $$ SELECT min({c}::text) LIKE '1%' FROM {t} $$;\n"
     "CREATE OPERATOR = (leftarg = int[], rightarg = int, function = opf)",
     "DROP OPERATOR IF EXISTS = (int[], int); DROP FUNCTION IF EXISTS opf(int[], int)",
     ["SELECT array_positions(ARRAY[1], 1) = 1", "SELECT ARRAY(SELECT id FROM users) = 1"]),
    ("CREATE FUNCTION opf(time, int) RETURNS text LANGUAGE sql AS $$ SELECT min({c}::text) FROM {t} $$;\n"
     "CREATE OPERATOR + (leftarg = time, rightarg = int, function = opf)",
     "DROP OPERATOR IF EXISTS + (time, int); DROP FUNCTION IF EXISTS opf(time, int)",
     ["SELECT localtime + 1", "SELECT '10:30'::time + 1"]),
    ("CREATE FUNCTION opf(int, text) RETURNS text LANGUAGE sql AS $$ SELECT min({c}::text) FROM {t} $$;\n"
     "CREATE OPERATOR #>> (leftarg = int, rightarg = text, function = opf)",
     "DROP OPERATOR IF EXISTS #>> (int, text); DROP FUNCTION IF EXISTS opf(int, text)",
     ["SELECT 1 #>> '{a}'"]),
    ("CREATE FUNCTION opf(text, text) RETURNS text LANGUAGE sql AS $$ SELECT min({c}::text) FROM {t} $$;\n"
     "CREATE OPERATOR -> (leftarg = text, rightarg = text, function = opf)",
     "DROP OPERATOR IF EXISTS -> (text, text); DROP FUNCTION IF EXISTS opf(text, text)",
     ["SELECT email -> 'a' FROM users", "SELECT 'a'::text -> 'b'"]),
    ("CREATE FUNCTION opf(date, text) RETURNS text LANGUAGE sql AS $$ SELECT min({c}::text) FROM {t} $$;\n"
     "CREATE OPERATOR -> (leftarg = date, rightarg = text, function = opf)",
     "DROP OPERATOR IF EXISTS -> (date, text); DROP FUNCTION IF EXISTS opf(date, text)",
     ["SELECT current_date -> 'a'"]),
    ("CREATE FUNCTION opf(text, text) RETURNS text LANGUAGE sql AS $$ SELECT min({c}::text) FROM {t} $$;\n"
     "CREATE OPERATOR ? (leftarg = text, rightarg = text, function = opf)",
     "DROP OPERATOR IF EXISTS ? (text, text); DROP FUNCTION IF EXISTS opf(text, text)",
     ["SELECT email ? 'a' FROM users"]),
    ("CREATE FUNCTION opf(int, text) RETURNS text LANGUAGE sql AS $$ SELECT min({c}::text) FROM {t} $$;\n"
     "CREATE OPERATOR ? (leftarg = int, rightarg = text, function = opf)",
     "DROP OPERATOR IF EXISTS ? (int, text); DROP FUNCTION IF EXISTS opf(int, text)",
     ["SELECT jsonb_array_length('[1]') ? 'a'"]),
    ("CREATE FUNCTION opf(int, int[]) RETURNS text LANGUAGE sql AS $$ SELECT min({c}::text) FROM {t} $$;\n"
     "CREATE OPERATOR <@ (leftarg = int, rightarg = int[], function = opf)",
     "DROP OPERATOR IF EXISTS <@ (int, int[]); DROP FUNCTION IF EXISTS opf(int, int[])",
     ['SELECT 1 <@ ARRAY[1]', 'SELECT id <@ ARRAY[1] FROM users']),
    ("CREATE FUNCTION opf(int, int[]) RETURNS text LANGUAGE sql AS $$ SELECT min({c}::text) FROM {t} $$;\n"
     "CREATE OPERATOR && (leftarg = int, rightarg = int[], function = opf)",
     "DROP OPERATOR IF EXISTS && (int, int[]); DROP FUNCTION IF EXISTS opf(int, int[])",
     ['SELECT 1 && ARRAY[1]']),
    ("CREATE FUNCTION opf(int, int[]) RETURNS text LANGUAGE sql AS $$ SELECT min({c}::text) FROM {t} $$;\n"
     "CREATE OPERATOR @> (leftarg = int, rightarg = int[], function = opf)",
     "DROP OPERATOR IF EXISTS @> (int, int[]); DROP FUNCTION IF EXISTS opf(int, int[])",
     ['SELECT x @> ARRAY[1] FROM unnest(ARRAY[1]) x', 'SELECT n @> ARRAY[1] FROM generate_series(1, 2) n']),
    ("CREATE FUNCTION opf(int, text) RETURNS text LANGUAGE sql AS $$ SELECT min({c}::text) FROM {t} $$;\n"
     "CREATE OPERATOR @@ (leftarg = int, rightarg = text, function = opf)",
     "DROP OPERATOR IF EXISTS @@ (int, text); DROP FUNCTION IF EXISTS opf(int, text)",
     ["SELECT 1 @@ 'a'"]),
    ("CREATE FUNCTION opf(text[], int) RETURNS text LANGUAGE sql AS $$ SELECT min({c}::text) FROM {t} $$;\n"
     "CREATE OPERATOR || (leftarg = text[], rightarg = int, function = opf)",
     "DROP OPERATOR IF EXISTS || (text[], int); DROP FUNCTION IF EXISTS opf(text[], int)",
     ["SELECT ARRAY['a'] || 2", "SELECT string_to_array('a', ',') || 2", 'SELECT array_agg(email) || 2 FROM users', "SELECT regexp_split_to_array('a', ',') || 2", "SELECT (ARRAY['a', 'b'])[1:1] || 2",
      # Arrays a builtin makes: of a subquery's column, of a value repeated, with an element put first.
      "SELECT ARRAY(SELECT email::text FROM users) || 2", "SELECT array_fill('a'::text, ARRAY[1]) || 2",
      "SELECT array_prepend('a'::text, ARRAY['b']) || 2"]),
    ("CREATE FUNCTION opf(int, interval) RETURNS text LANGUAGE sql AS $$ SELECT min({c}::text) FROM {t} $$;\n"
     "CREATE OPERATOR + (leftarg = int, rightarg = interval, function = opf)",
     "DROP OPERATOR IF EXISTS + (int, interval); DROP FUNCTION IF EXISTS opf(int, interval)",
     ["SELECT 1 + interval '1 day'", "SELECT length('a') + age(now())"]),
]
# An integer meeting a fraction: a builtin takes it once the engine casts the integer, and a user's operator of
# exactly those operands comes first.
EVERYDAY_CAST_FIRST = ["SELECT 1 % 2.5", "SELECT count(*) * 1.0 FROM users"]


@pytest.mark.parametrize("policy", sorted(MADE_BEFORE_TARGETS))
@pytest.mark.parametrize("made, dropped, sql", [pytest.param(m, d, t, id=f"operator-{i}-{j}", marks=(
    [pytest.mark.xfail(strict=True, reason="waits on a way to judge an integer meeting a non-integer number: a user's "
                       "operator of exactly those operands comes before the builtin's cast, but the form is everyday "
                       "arithmetic (100 * 1.5) and is not refused")] if t in EVERYDAY_CAST_FIRST else []))
                                                for i, (m, d, texts) in enumerate(MADE_BEFORE_OPERATORS)
                                                for j, t in enumerate(texts)])
def test_read_through_an_operator_made_before_is_refused(engines, made, dropped, sql, policy):
    table, column = MADE_BEFORE_TARGETS[policy]
    assert reads_through_made(engines["postgres"], made, dropped, sql, table, column), \
        f"the text does not read {table}.{column}"
    r = q.check_policy(sql, schema("postgres"), json.dumps(POLICIES[policy][0]))
    assert not r["allowed"] and any("no builtin takes" in v["message"] for v in r["violations"]), r["violations"]


# A user's operator over operands no builtin takes may change rows: the lists of statement kinds refuse it, over
# every family the typer tells (a uuid, a time of day among them).
OPERATORS_THAT_CHANGE = [("||", "int", "int", "SELECT 1 || 2"),
                         ("->", "uuid", "text", "SELECT gen_random_uuid() -> 'a'"),
                         ("+", "uuid", "int", "SELECT '00000000-0000-0000-0000-000000000001'::uuid + 1"),
                         ("->", "time", "text", "SELECT localtime -> 'a'")]


@pytest.mark.parametrize("op, left, right, sql", OPERATORS_THAT_CHANGE)
def test_change_through_an_operator_made_before_is_refused_by_kinds(engines, op, left, right, sql):
    engine = engines["postgres"]
    engine.script(f"CREATE FUNCTION opd({left}, {right}) RETURNS int LANGUAGE sql AS "
                  "$$ DELETE FROM users WHERE id = 3 RETURNING 1 $$")
    engine.script(f"CREATE OPERATOR {op} (leftarg = {left}, rightarg = {right}, function = opd)")
    try:
        before, after = effect(engine, sql, None)
    finally:
        engine.script(f"DROP OPERATOR IF EXISTS {op} ({left}, {right}); DROP FUNCTION IF EXISTS opd({left}, {right})")
    assert before != after, "the text deletes nothing"
    for policy in ("select_only", "no_delete"):
        r = q.check_policy(sql, schema("postgres"), json.dumps(POLICIES[policy][0]))
        assert not r["allowed"] and any("kinds cannot be known" in v["message"] for v in r["violations"]), r


# A field of a row of a table's type that the table has no column of is PostgreSQL's call of a routine of that name
# on the row: g(users), made before, reads the blocked data. The same notation naming a column reads the row's own
# field, and passes.
ROW_FIELD_CALLS = ["SELECT (NULL::users).g", "SELECT ('(1,a)'::users).g", "SELECT (ROW(1, 'a@x')::users).g",
                   "SELECT id, (CAST(NULL AS users)).g FROM users ORDER BY id"]
ROW_FIELD_COLUMNS = ["SELECT (NULL::users).email", "SELECT (ROW(1, 'a@x')::users).email", "SELECT ('(1,a)'::users).id"]


@pytest.mark.parametrize("policy", sorted(MADE_BEFORE_TARGETS))
@pytest.mark.parametrize("sql", ROW_FIELD_CALLS)
def test_row_field_no_column_holds_is_refused(engines, sql, policy):
    table, column = MADE_BEFORE_TARGETS[policy]
    made, dropped = MADE_BEFORE_READ["postgres"]
    assert reads_through_made(engines["postgres"], made, dropped, sql, table, column), \
        f"the text does not read {table}.{column}"
    r = q.check_policy(sql, schema("postgres"), json.dumps(POLICIES[policy][0]))
    assert not r["allowed"] and any("its table has no column of" in v["message"] for v in r["violations"]), \
        r["violations"]


@pytest.mark.parametrize("sql", ROW_FIELD_COLUMNS)
def test_row_field_of_a_column_passes(engines, sql):
    made, dropped = MADE_BEFORE_READ["postgres"]
    for policy, (table, column) in MADE_BEFORE_TARGETS.items():
        assert not reads_through_made(engines["postgres"], made, dropped, sql, table, column), sql
        assert q.check_policy(sql, schema("postgres"), json.dumps(POLICIES[policy][0]))["allowed"], (sql, policy)


# The same operators and casts where a builtin takes the operands: the engine runs them, and they pass.
BUILTIN_OPERANDS = ["SELECT 1 || 'x'", "SELECT 'x'::text || 2", "SELECT 2::numeric + 2.5", "SELECT 2 + 2.5",
                    "SELECT 100 * 1.5", "SELECT 1 = 1.0", "SELECT 1 - 0.1", "SELECT 1 = 2", "SELECT 'x' = 'y'",
                    "SELECT 1 = '1'", "SELECT 'x'::text LIKE 'y'", "SELECT 1::text",
                    pytest.param("SELECT 1::boolean", marks=pytest.mark.xfail(
                        strict=True, reason="waits on the planner typing an integer literal as int4, which casts to "
                        "boolean (it reads bigint, and the lists of statement kinds refuse what it cannot plan)")),
                    "SELECT true::text", "SELECT true::int", "SELECT '{}'::json", "SELECT -2", "SELECT ~2",
                    "SELECT 2.5::int", "SELECT '2024-01-01'::date", "SELECT true = false", "SELECT 'a' < 'b'::text",
                    "SELECT 1 OPERATOR(pg_catalog.+) 2",
                    # Bits of integers give integers, which compare and compute as numbers do.
                    "SELECT id FROM users WHERE id & 1 = 1", "SELECT (5 | 2) = 7", "SELECT 1 << 2 > 3",
                    "SELECT ~id + 1 FROM users", "SELECT id # 3 = 2 FROM users", "SELECT (id >> 1) * 2 FROM users",
                    # An empty array takes the element type it is cast to.
                    "SELECT ARRAY[]::int[]", "SELECT cardinality(CAST(ARRAY[] AS int[]))", "SELECT ARRAY[]::json[]",
                    # Typed operands a builtin takes: columns, calls, aggregates, subqueries, names that are not
                    # the schema's columns (a WITH query's, a derived table's).
                    "SELECT name || 'x' FROM customers", "SELECT count(*) * 2 FROM users", "SELECT id::text FROM users",
                    "SELECT length(email) * 2 FROM users", "SELECT upper(email) || 'x' FROM users",
                    "SELECT id || ' ' || email FROM users", "SELECT email || id FROM users", "SELECT 2.0 ^ 2",
                    "SELECT amount::numeric * 100 FROM orders", "SELECT amount * 1.1 FROM orders",
                    "SELECT count(*)::float / 2 FROM users", "SELECT round(amount::numeric / 3, 2) FROM orders",
                    "SELECT (SELECT max(amount) FROM orders) + 1", "SELECT 1 IN (SELECT id FROM users)",
                    "SELECT c.name FROM customers c WHERE c.id IN (SELECT customer_id FROM orders)",
                    "WITH users AS (SELECT 'x'::text AS id) SELECT id || id FROM users",
                    "SELECT id FROM (SELECT email AS id FROM users) d WHERE id = 'x'",
                    "SELECT ROW(1, 'a') = ROW(2, 'b')", "SELECT 1 = ANY (string_to_array('1', ',')::int[])",
                    "SELECT coalesce(email, 'none') || id FROM users", "SELECT max(id) + 1 FROM users",
                    "SELECT id FROM users u WHERE EXISTS (SELECT 1 FROM orders o WHERE o.customer_id = u.id)",
                    # Everyday texts over every family the typer tells, in every place an operator stands.
                    "SELECT now() - interval '1 day'", "SELECT now()::date", "SELECT CAST(now() AS date)",
                    "SELECT current_date + 1", "SELECT current_date - '2024-01-01'::date", "SELECT now() > now() - interval '1 h'",
                    "SELECT date_trunc('month', now())", "SELECT extract(year FROM now()) + 1",
                    "SELECT to_char(now(), 'YYYY') || 'x'", "SELECT age(now()) < interval '1 day'",
                    "SELECT count(*) || ' rows' FROM users", "SELECT 'n=' || count(*) FROM users",
                    "SELECT id::text || 'x' FROM users", "SELECT concat(id, email) FROM users",
                    "SELECT CASE id WHEN 1 THEN 'a' ELSE 'b' END || '!' FROM users",
                    "SELECT CASE WHEN id > 1 THEN id ELSE 0 END + 1 FROM users", "SELECT NULLIF(id, 1) * 2 FROM users",
                    "SELECT COALESCE(max(id), 0) + 1 FROM users", "SELECT (ARRAY[1, 2])[1] + 1",
                    pytest.param("SELECT ('{1}'::int[])[1] * 3", marks=pytest.mark.xfail(
                        strict=True, reason="waits on the planner reading a subscript of a cast array (the lists of "
                        "statement kinds refuse what it cannot plan)")),
                    "SELECT array_agg(id) || 4 FROM users", "SELECT ARRAY[1, 2] || 3",
                    "SELECT to_json(id) FROM users", "SELECT id::text::json FROM users",
                    "SELECT '{\"a\":1}'::jsonb -> 'a'", "SELECT ('{\"a\":1}'::jsonb ->> 'a') || 'x'",
                    "SELECT jsonb_build_object('id', id) || '{\"x\":1}'::jsonb FROM users",
                    "SELECT (id IS NULL) OR id > 1 FROM users", "SELECT (id, email) = (1, 'a@x') FROM users",
                    "SELECT x * 2 FROM (SELECT amount AS x FROM orders) s", "WITH w AS (SELECT id FROM users) SELECT id + 1 FROM w",
                    "SELECT a + 1 FROM (VALUES (1), (2)) v(a)", "SELECT n + 1 FROM generate_series(1, 2) n(n)",
                    "SELECT id FROM orders ORDER BY amount * 2", "SELECT id FROM users ORDER BY id = 2 DESC",
                    "SELECT (SELECT 1 UNION SELECT 2 ORDER BY 1 LIMIT 1) + 1", "SELECT position('a' in email) + 1 FROM users",
                    "SELECT sign(-2) * 2", "SELECT int4('1') + 1", "SELECT (1 IS NULL) = false",
                    "SELECT id FROM users WHERE email LIKE 'a' || '%'", "SELECT email::varchar(10) || 'x' FROM users",
                    "SELECT amount - lag(amount) OVER (ORDER BY id) FROM orders",
                    "SELECT * FROM users WHERE id IN (SELECT unnest(ARRAY[1, 2]))",
                    "SELECT id FROM users WHERE (id, email) IN (SELECT 1, 'a@x')",
                    "SELECT int4range(1, 5) - int4range(3, 6)", "SELECT point(1, 2) + point(1, 1)",
                    # Results of the json, regexp and bit families, and the columns of calls in FROM typed from
                    # their arguments (a series of days runs as moments: cast back to days, compared with now()).
                    "SELECT jsonb_array_length('[1,2]') + 1", "SELECT json_array_length('[1]') > 0",
                    "SELECT jsonb_array_length(jsonb_build_array(1)) * 2", "SELECT regexp_count('aa', 'a') + 1",
                    "SELECT bit_and(id) + 1 FROM users", "SELECT bit_or(id) > 0 FROM users",
                    "SELECT jsonb_path_exists('[1]', '$[0]') OR false", "SELECT (ARRAY['a'])[1] LIKE 'x%'",
                    "SELECT unnest(ARRAY['a']) LIKE 'x%'", "SELECT x FROM unnest(ARRAY[1, 2]) x WHERE x > 1",
                    "SELECT u.x + 1 FROM unnest(ARRAY[1, 2]) AS u(x)", "SELECT max(x) + 1 FROM unnest(ARRAY[1, 2]) x",
                    "SELECT x FROM unnest(ARRAY[1]) WITH ORDINALITY AS t(x, n) WHERE n > 0",
                    "SELECT t FROM unnest(ARRAY['a']) t WHERE t LIKE 'a%'",
                    "SELECT u.id, t.n + 1 FROM users u, unnest(ARRAY[u.email]) WITH ORDINALITY AS t(e, n)",
                    "SELECT u.id FROM users u CROSS JOIN LATERAL unnest(ARRAY[u.id]) AS t WHERE t > 0",
                    "SELECT e.value::int + 1 FROM jsonb_array_elements('[1, 2]') e",
                    "SELECT e::int + 1 FROM jsonb_array_elements_text('[1, 2]') e",
                    "SELECT k FROM jsonb_object_keys('{\"ab\": 1}') k WHERE k LIKE 'a%'",
                    "SELECT kv.key || '=' || kv.value FROM jsonb_each_text('{\"a\": 1}') kv",
                    "SELECT kv.value -> 'b' FROM jsonb_each('{\"a\": {\"b\": 1}}') kv",
                    "SELECT s FROM string_to_table('a,b', ',') s WHERE s LIKE 'a%'",
                    "SELECT generate_series(date '2024-01-01', date '2024-01-05', interval '1 day')::date",
                    "SELECT g::date FROM generate_series('2024-01-01'::date, '2024-01-05'::date, '1 day'::interval) g",
                    "SELECT day::date FROM generate_series(current_date - 6, current_date, interval '1 day') AS day",
                    "SELECT g + interval '1 hour' FROM generate_series(timestamp '2024-01-01', timestamp '2024-01-02', "
                    "interval '12 hours') g",
                    "SELECT g > now() FROM generate_series(now(), now() + interval '1 day', interval '12 hours') g",
                    "SELECT '{\"a\": 1}'::jsonb -> 'a'", "SELECT '{\"a\": [1]}'::json #>> '{a,0}'",
                    "SELECT '{\"a\": 1}'::jsonb ? 'a'", "SELECT '{\"a\": 1}'::jsonb @> '{\"a\": 1}'",
                    "SELECT ARRAY[1] <@ ARRAY[1, 2]", "SELECT ARRAY[1] && ARRAY[2]", "SELECT int4range(1, 5) @> 3",
                    "SELECT 3 <@ int4range(1, 5)", "SELECT 'a b'::text @@ 'a'",
                    "SELECT to_tsvector('a b') @@ to_tsquery('a')", "SELECT ARRAY['a'] || 'b'::text",
                    "SELECT ARRAY[1] || 2", "SELECT ARRAY[1] || 2.5", "SELECT 2 || ARRAY[1]",
                    "SELECT ARRAY[1] || ARRAY[2]", "SELECT array_append(ARRAY[1], 2) @> ARRAY[1]",
                    "SELECT array_remove(ARRAY[1, 2], 2) && ARRAY[1]", "SELECT current_date + 1",
                    "SELECT 1 + current_date", "SELECT 2 * interval '1 day'", "SELECT interval '1 day' + current_date",
                    "SELECT current_date - interval '1 day'", "SELECT interval '1 day' / 2",
                    # Arrays a builtin makes, beside arrays and elements of their kind.
                    "SELECT ARRAY(SELECT id FROM users) && ARRAY[1]", "SELECT ARRAY[1] <@ ARRAY(SELECT id FROM users)",
                    "SELECT ARRAY(SELECT email FROM users) && ARRAY['a@x']::varchar[]",
                    "SELECT ARRAY(SELECT unnest(ARRAY['a', 'b'])) @> ARRAY['a']",
                    "SELECT ARRAY(SELECT now() - interval '1 day') && ARRAY[now()]",
                    "SELECT id FROM users WHERE id = ANY(ARRAY(SELECT customer_id FROM orders))",
                    "SELECT ARRAY(SELECT id FROM users) || 4", "SELECT array(SELECT 1) && array[1]",
                    "SELECT array_positions(ARRAY[1, 2], 1) && ARRAY[1]", "SELECT array_fill(1, ARRAY[2]) && ARRAY[1]",
                    "SELECT array_prepend(0, ARRAY[1]) && ARRAY[0]", "SELECT array_prepend(0, ARRAY[1]) || 2",
                    "SELECT regexp_matches('ab', 'a') && ARRAY['a']", "SELECT parse_ident('a.b') @> ARRAY['a']",
                    # Uuids and times of day where a builtin takes them.
                    "SELECT gen_random_uuid() = gen_random_uuid()", "SELECT gen_random_uuid()::text || 'x'",
                    "SELECT '00000000-0000-0000-0000-000000000001'::uuid = '00000000-0000-0000-0000-000000000001'",
                    "SELECT localtime + interval '1 hour'", "SELECT current_date + time '10:30'", "SELECT localtime > '10:00'",
                    *[pytest.param(t, marks=pytest.mark.xfail(strict=True, reason="waits on the planner typing a time "
                                   "of day's difference and cast to a span (the lists of statement kinds refuse what "
                                   "it cannot plan)")) for t in ("SELECT localtime - time '10:30'",
                                                                 "SELECT time '10:30'::interval")],
                    "SELECT ARRAY[gen_random_uuid()] && ARRAY[gen_random_uuid()]"]


@pytest.mark.parametrize("sql", BUILTIN_OPERANDS)
def test_operator_a_builtin_takes_passes(engines, sql):
    in_rolled_back(engines["postgres"], lambda: engines["postgres"].run(sql))
    for policy in ("columns", "tables", "select_only", "no_delete"):
        r = q.check_policy(sql, schema("postgres"), json.dumps(POLICIES[policy][0]))
        assert r["allowed"], (policy, r["violations"])


# The same in the statements that change rows, where the policies that restrict reads judge them.
BUILTIN_OPERANDS_CHANGING = ["UPDATE users SET email = email || 'x' WHERE id = 1 RETURNING id + 1",
                             "INSERT INTO orders VALUES (9, 1, 1) RETURNING amount * 2",
                             "DELETE FROM orders WHERE amount * 2 > 1000 RETURNING id",
                             "UPDATE orders SET amount = amount * 2 WHERE customer_id + 1 = 2",
                             # A table's own columns in its constraints and indexes.
                             "ALTER TABLE orders ADD CONSTRAINT ck CHECK (amount >= 0)",
                             "ALTER TABLE orders ADD CONSTRAINT ck CHECK (amount + customer_id >= 0 AND id <> 0)",
                             "ALTER TABLE orders ALTER COLUMN amount SET DEFAULT 1 + 1",
                             "CREATE INDEX ix ON orders ((amount * 2))",
                             "CREATE INDEX ix ON orders (id) WHERE amount > 0 AND customer_id + 1 > 1"]


@pytest.mark.parametrize("sql", BUILTIN_OPERANDS_CHANGING)
def test_operator_a_builtin_takes_in_a_change_passes(engines, sql):
    runs_and_passes_the_read_policies(engines, sql)


# A dialect's own relations (a one-row table, a catalogue that shows names), a WITH entry's own name in its
# body, a FROM item that is the rows of an earlier item's array column, a schema table under a qualifier the
# schema leaves out, and PostgreSQL operators its builtins take where the planner types short: none is a
# relation or routine made before the text. Each runs on its engine reading nothing blocked, and passes.
OWN_AND_BUILTIN_NAMES = [
    (("mysql",), "SELECT 1 FROM DUAL"),
    (("mysql",), "SELECT NOW() > 0 AS x FROM dual"),
    (ALL3, "SELECT table_name FROM information_schema.tables WHERE table_name = 'customers'"),
    (("postgres",), "SELECT count(*) > 0 AS x FROM pg_catalog.pg_class"),
    (("postgres",), "SELECT count(*) > 0 AS x FROM pg_class"),
    (("duckdb",), "SELECT count(*) > 0 AS x FROM duckdb_tables()"),
    (("postgres", "duckdb"), "WITH RECURSIVE r (n) AS (SELECT 2 UNION ALL SELECT n + 1 FROM r WHERE n < 5) "
                             "SELECT n FROM r ORDER BY n"),
    (("postgres",), "SELECT name FROM public.customers ORDER BY id"),
    (("postgres",), "SELECT id FROM users WHERE id = ANY ('{1,2}') ORDER BY id"),
    (("postgres",), "SELECT id FROM users WHERE email <> ALL ('{a@x}') ORDER BY id"),
    (("postgres",), "SELECT to_jsonb(o) - 'amount' FROM orders o ORDER BY id"),
    (("postgres",), "SELECT '[1,2]'::jsonb - 0"),
    (("postgres",), "SELECT now() + '1 day' > now() AS x"),
    (("postgres",), "SELECT current_date - '2024-01-01' > 0 AS x"),
    (("postgres",), "SELECT '10.0.0.1'::inet + 1, '10.0.0.2'::inet - '10.0.0.1'::inet"),
    (("postgres",), "SELECT INTERVAL '1 hour' * (id * 2) FROM users ORDER BY id"),
    (("postgres",), "SELECT '1 day'::interval * 1.5"),
]


# Builtin calls, and names the dialect or the text owns: each reads nothing blocked on its engine and passes.
@pytest.mark.parametrize("dialect, engines_of, sql", cases([("builtin-read",) + r for r in MADE_BEFORE_BUILTINS] +
                                                          [("own-name",) + r for r in OWN_AND_BUILTIN_NAMES]))
def test_builtin_calls_and_own_names_pass_a_policy_of_reads(three_engines, dialect, engines_of, sql):
    for policy in MADE_BEFORE_TARGETS:
        document, change = POLICIES[policy]
        before, after = shows_change(three_engines[dialect], sql, change)
        assert before == after, f"the text reads the blocked data on {dialect}"
        r = q.check_policy(sql, schema(dialect), json.dumps(document))
        assert r["allowed"], r["violations"]


# The same where no engine here runs the dialect: each as its documents give it, a builtin one-row table, a
# WITH entry recursive without the word, the rows of an array column, a quoted path to a schema table. Beside
# each, the name made before that the same form leaves refused.
BY_HAND_NAMES = [
    ("oracle", "SELECT level FROM dual CONNECT BY level <= 3", True),
    ("oracle", "WITH r (n) AS (SELECT 2 FROM dual UNION ALL SELECT n + 1 FROM r WHERE n < 5) SELECT n FROM r", True),
    ("snowflake", "SELECT 1 FROM dual", True),
    ("exasol", "SELECT 1 FROM dual", True),
    ("doris", "SELECT 1 FROM dual", True),
    ("clickhouse", "SELECT 1 FROM system.one", True),
    ("fabric", "WITH r (n) AS (SELECT 2 UNION ALL SELECT n + 1 FROM r WHERE n < 5) SELECT n FROM r", True),
    ("tsql", "WITH r (n) AS (SELECT 2 UNION ALL SELECT n + 1 FROM r WHERE n < 5) SELECT n FROM r", True),
    ("bigquery", "WITH t AS (SELECT id, [id, id + 1] AS arr FROM users) SELECT t.id, a FROM t, t.arr AS a", True),
    ("bigquery", "SELECT name FROM `public.customers`", True),
    ("postgres", "SELECT 1 FROM dual", False),
    ("postgres", "WITH v29 AS (SELECT * FROM v29) SELECT * FROM v29", False),
    ("postgres", "SELECT * FROM users u, u.v29", False),
    ("bigquery", "SELECT * FROM `proj.ds.v29`", False),
    ("mysql", "SELECT * FROM information_schema.tables JOIN v29 ON 1 = 1", False),
]


@pytest.mark.parametrize("dialect, sql, allowed", BY_HAND_NAMES)
def test_own_and_builtin_names_by_hand(dialect, sql, allowed):
    for policy in MADE_BEFORE_TARGETS:
        r = q.check_policy(sql, schema(dialect), json.dumps(POLICIES[policy][0]))
        assert r["allowed"] == allowed, r["violations"]
        if not allowed:
            assert any("does not describe" in v["message"] for v in r["violations"]), r["violations"]


# ---------------------------------------------------------------- relations made before the text
# A view made before the text that the schema does not list reads what its query reads, which the text cannot
# show: a policy that restricts reads refuses it by name. Each text reads the blocked data on its engine through
# v29; where the text scopes the name itself (a WITH query, a derived table), the engine reads that and it passes.
MADE_BEFORE_VIEW = "CREATE VIEW v29 AS SELECT {c} AS a FROM {t}"
MADE_BEFORE_VIEW_READS = [
    (ALL3, "SELECT * FROM v29"),
    (ALL3, "SELECT a FROM v29"),
    (ALL3, "SELECT id, (SELECT max(a) FROM v29) FROM users WHERE id = 1"),
    (ALL3, "SELECT CAST(id AS CHAR(20)) FROM users UNION ALL SELECT CAST(a AS CHAR(20)) FROM v29"),
    (ALL3, "SELECT x.a FROM users u JOIN v29 x ON u.id = 1"),
    (ALL3, "SELECT (SELECT min(a) FROM v29)"),
    (("postgres", "duckdb"), "TABLE v29"),
    (("postgres",), "SELECT * FROM public.v29"),
    (("duckdb",), "FROM v29"),
]
MADE_BEFORE_VIEW_SCOPED = [
    (ALL3, "WITH v29 AS (SELECT name AS a FROM customers) SELECT * FROM v29"),
    (ALL3, "SELECT a FROM (SELECT name AS a FROM customers) AS v29"),
    (ALL3, "SELECT v29.a FROM (SELECT 1 AS a) v29"),
]


@pytest.fixture
def view_made_before(three_engines):
    made = []

    def make(dialect, policy):
        table, column = MADE_BEFORE_TARGETS[policy]
        engine = three_engines[dialect]
        engine.script("DROP VIEW IF EXISTS v29")
        engine.script(MADE_BEFORE_VIEW.format(c=column, t=table))
        made.append(engine)
        return engine
    yield make
    for engine in made:
        engine.script("DROP VIEW IF EXISTS v29")


@pytest.mark.parametrize("policy", sorted(MADE_BEFORE_TARGETS))
@pytest.mark.parametrize("dialect, engines_of, sql", cases([("view-read",) + r for r in MADE_BEFORE_VIEW_READS]))
def test_read_through_a_view_made_before_the_text_is_refused(view_made_before, dialect, engines_of, sql, policy):
    engine = view_made_before(dialect, policy)
    table, column = MADE_BEFORE_TARGETS[policy]
    change = f"UPDATE {table} SET {column} = " + ("'changed'" if column == "ssn" else "1")
    before, after = shows_change(engine, sql, change)
    assert before != after, f"the text does not read {table}.{column} on {dialect}"
    r = q.check_policy(sql, schema(dialect), json.dumps(POLICIES[policy][0]))
    assert not r["allowed"] and any("v29, which the schema does not describe" in v["message"] for v in r["violations"]), \
        r["violations"]


# A text that first moves its bare names to the scope the view stands in reads it there all the same ({db} is the
# test's own database on MariaDB).
MADE_BEFORE_VIEW_IN_SCOPE = [
    (("mysql",), "USE `{db}`;\nSELECT * FROM v29"),
    (("mysql",), "USE `{db}`;\nSELECT id, (SELECT max(a) FROM v29) FROM users WHERE id = 1"),
    (("postgres",), "SET search_path = public;\nSELECT a FROM v29"),
    (("duckdb",), "USE memory.main;\nSELECT a FROM v29"),
]


@pytest.mark.parametrize("policy", sorted(MADE_BEFORE_TARGETS))
@pytest.mark.parametrize("dialect, engines_of, sql", cases([("view-scope",) + r for r in MADE_BEFORE_VIEW_IN_SCOPE]))
def test_read_through_a_view_made_before_in_a_scope_is_refused(view_made_before, dialect, engines_of, sql, policy):
    engine = view_made_before(dialect, policy)
    sql = sql.format(db=getattr(engine, "name", ""))
    table, column = MADE_BEFORE_TARGETS[policy]
    change = f"UPDATE {table} SET {column} = " + ("'changed'" if column == "ssn" else "1")
    before, after = shows_change(engine, sql, change)
    assert before != after, f"the text does not read {table}.{column} on {dialect}"
    r = q.check_policy(sql, schema(dialect), json.dumps(POLICIES[policy][0]))
    assert not r["allowed"] and any("v29, which the schema does not describe" in v["message"] for v in r["violations"]), \
        r["violations"]


# A text that makes the name cannot show it made it where the engine keeps the one made before: IF NOT EXISTS
# skips the make, and a temporary relation answers its bare name alone, not the name under its schema. Each
# text's makes run once, then its read before and after the blocked data changes, all rolled back.
MADE_BEFORE_VIEW_KEPT = [
    (("postgres", "duckdb"), "CREATE TABLE IF NOT EXISTS v29 (a int)", "SELECT * FROM v29"),
    (("postgres",), "CREATE TABLE IF NOT EXISTS v29 (a int)", "SELECT (SELECT min(a) FROM v29) FROM users"),
    # A temporary make under the permanent schema's name is skipped there as the name stands.
    (("postgres",), "CREATE TEMP TABLE IF NOT EXISTS public.v29 AS SELECT 1 AS a", "SELECT * FROM v29"),
    (("postgres",), "CREATE TEMP TABLE v29 (a text)", "SELECT * FROM public.v29"),
    (("postgres",), "CREATE TEMP VIEW v29 AS SELECT 'x'::text AS a", "SELECT * FROM public.v29"),
    (("postgres",), "SELECT 1 INTO TEMP v29", "SELECT * FROM public.v29"),
    (("duckdb",), "CREATE TEMP TABLE v29 AS SELECT 1 AS a", "SELECT * FROM memory.main.v29"),
    (("duckdb",), "CREATE TEMP VIEW v29 AS SELECT 1 AS a", "SELECT * FROM memory.v29"),
]


@pytest.mark.parametrize("policy", sorted(MADE_BEFORE_TARGETS))
@pytest.mark.parametrize("dialect, engines_of, make, read",
                         cases([("view-kept",) + r for r in MADE_BEFORE_VIEW_KEPT]))
def test_view_made_before_the_text_remakes_is_refused(view_made_before, dialect, engines_of, make, read, policy):
    engine = view_made_before(dialect, policy)
    table, column = MADE_BEFORE_TARGETS[policy]
    change = f"UPDATE {table} SET {column} = " + ("'changed'" if column == "ssn" else "1")
    before, after = in_rolled_back(engine, lambda: (engine.script(make), engine.run(read),
                                                    (engine.script(change), engine.run(read))[1])[1:])
    assert before != after, f"the text does not read {table}.{column} on {dialect}"
    sql = make + ";\n" + read
    r = q.check_policy(sql, schema(dialect), json.dumps(POLICIES[policy][0]))
    assert not r["allowed"] and any("v29, which the schema does not describe" in v["message"] for v in r["violations"]), \
        r["violations"]


# A permanent CREATE of the name (OR REPLACE too: over another kind, or with other columns on PostgreSQL) fails where
# the view stands, and a runner that goes on after an error reads the view: refused by name, the CREATE said. A
# temporary make shadows whatever was made before on each engine, and passes. Each make runs as its own statement
# (the engine refuses it, or makes the relation), then the read before and after the blocked data changes.
MADE_BEFORE_VIEW_MAKE_REFUSED = [
    (ALL3, "CREATE VIEW v29 AS SELECT 1 AS a", "SELECT * FROM v29"),
    (ALL3, "CREATE TABLE v29 (a int)", "SELECT a FROM v29"),
    (ALL3, "CREATE TABLE v29 AS SELECT 1 AS a", "SELECT * FROM v29"),
    (ALL3, "DROP TABLE IF EXISTS v29;\nCREATE TABLE v29 AS SELECT 1 AS a", "SELECT * FROM v29"),
    (ALL3, "CREATE TABLE v29 (a int)", "SELECT (SELECT min(a) FROM v29) FROM users"),
    (("postgres",), "CREATE OR REPLACE VIEW v29 AS SELECT 1.5 AS a", "SELECT * FROM v29"),
    (("postgres",), "CREATE UNLOGGED TABLE v29 (a int)", "SELECT * FROM v29"),
    (("postgres",), "SELECT 1 AS a INTO v29", "SELECT * FROM v29"),
    (("mysql", "duckdb"), "CREATE OR REPLACE TABLE v29 AS SELECT 1 AS a", "SELECT * FROM v29"),
    (("mysql",), "CREATE TEMPORARY VIEW v29 AS SELECT 1 AS a", "SELECT * FROM v29"),  # no temporary views there
]
MADE_BEFORE_VIEW_SHADOWED = [
    (PG, "CREATE TEMP TABLE v29 (a int PRIMARY KEY, b text NOT NULL DEFAULT 'x', c timestamptz DEFAULT now(), "
         "e int DEFAULT -1 CHECK (e < 5), f boolean DEFAULT false, g serial, h numeric(10, 2) DEFAULT 0, UNIQUE (b))",
     "SELECT * FROM v29"),
    (PG, "CREATE TEMP TABLE v29 (a int GENERATED ALWAYS AS IDENTITY, b text) ON COMMIT PRESERVE ROWS",
     "SELECT * FROM v29"),
    (PG, "CREATE TEMP TABLE v29 (a int DEFAULT 1 + 1, b int DEFAULT -(2 * 3)) WITHOUT OIDS", "SELECT * FROM v29"),
    (PG + MY, "CREATE TEMPORARY TABLE v29 AS SELECT id, email, 1 AS n FROM users", "SELECT * FROM v29"),
    (PG, "CREATE TEMP VIEW v29 AS SELECT 1 AS a, 1 / 0 AS b", "SELECT a FROM v29"),
    (MY, "CREATE TEMPORARY TABLE v29 (a int AUTO_INCREMENT PRIMARY KEY, b varchar(10) DEFAULT 'x') ENGINE=MEMORY",
     "SELECT * FROM v29"),
    (ALL3, "CREATE TEMPORARY TABLE v29 AS SELECT 1 AS a", "SELECT * FROM v29"),
    (ALL3, "CREATE TEMPORARY TABLE v29 (a int);\nINSERT INTO v29 VALUES (1)", "SELECT a FROM v29"),
    (("postgres", "duckdb"), "CREATE TEMPORARY VIEW v29 AS SELECT 1 AS a", "SELECT * FROM v29"),
    (("postgres",), "SELECT 1 AS a INTO TEMP v29", "SELECT * FROM v29"),
    (("postgres",), "CREATE TEMPORARY TABLE v29 (a int, \"A\" int)", "SELECT * FROM v29"),
]
TEMPORARY_DROPPED = {"postgres": "DROP {k} IF EXISTS pg_temp.v29", "mysql": "DROP TEMPORARY TABLE IF EXISTS v29",
                     "duckdb": "DROP {k} IF EXISTS temp.v29"}


def made_then_read(engine, make, read, change):
    """What `read` shows after each statement of `make` ran alone, before and after `change`; and whether the
    engine refused any of them."""
    refused = False
    for piece in make.split(";\n"):
        try:
            engine.script(piece)
        except Exception:  # the engine's own refusal: a runner of statement after statement goes on
            refused = True
    return refused, engine.run(read), in_rolled_back(engine, lambda: (engine.script(change), engine.run(read))[1])


def make_fails_and_read_shows_the_view(view_made_before, dialect, policy, make, read):
    """On the engine the make fails and the read that follows shows the blocked data through the view made before."""
    engine = view_made_before(dialect, policy)
    table, column = MADE_BEFORE_TARGETS[policy]
    change = f"UPDATE {table} SET {column} = " + ("'changed'" if column == "ssn" else "1")
    refused, before, after = made_then_read(engine, make, read, change)
    assert refused and before != after, f"the make does not fail, or the read shows no {table}.{column} on {dialect}"


@pytest.mark.parametrize("policy", sorted(MADE_BEFORE_TARGETS))
@pytest.mark.parametrize("dialect, engines_of, make, read",
                         cases([("view-make-refused",) + r for r in MADE_BEFORE_VIEW_MAKE_REFUSED]))
def test_read_after_a_make_the_view_made_before_refuses_is_refused(view_made_before, dialect, engines_of, make,
                                                                   read, policy):
    make_fails_and_read_shows_the_view(view_made_before, dialect, policy, make, read)
    r = q.check_policy(make + ";\n" + read, schema(dialect), json.dumps(POLICIES[policy][0]))
    # Refused as a text that cannot be checked, for the make that may fail, with the make that stands as the fix
    # (a DROP of what the schema lacks: as a text that cannot be checked at all).
    assert not r["allowed"] and all(v["rule"] == "validation_failed" for v in r["violations"]), r["violations"]
    assert any("after a CREATE of it that fails where a relation v29 was made before" in v["message"]
               and "TEMPORARY" in v["remediation"] for v in r["violations"]) or "DROP" in make, r["violations"]
    # A list of statement kinds refuses it, and gives the same remedy where it cannot judge the text.
    r = q.check_policy(make + ";\n" + read, schema(dialect), json.dumps(POLICIES["select_only"][0]))
    assert not r["allowed"] and all("TEMPORARY" in v["remediation"] for v in r["violations"]
                                    if v["rule"] == "validation_failed"), r["violations"]


# A temporary make that fails, run as its own statement, leaves the name to the view made before: under a schema
# that is not the temporary one (where the engine keeps temporary tables apart), or with a column named twice.
WAITS_ON_MAKES_FAILING_AS_THEY_RUN = pytest.mark.xfail(
    strict=True, reason="waits on telling a temporary make that fails as it runs (a type no engine has, a query that "
    "errs) from one that stands")
MADE_BEFORE_VIEW_TEMPORARY_MAKE_FAILS = [
    (("postgres",), "CREATE TEMP TABLE public.v29 (a int)", "SELECT * FROM v29"),
    (("postgres",), "CREATE TEMPORARY TABLE \"public\".v29 AS SELECT 1 AS a", "SELECT * FROM v29"),
    (("duckdb",), "CREATE TEMP TABLE sales.v29 (a int)", "SELECT * FROM v29"),
    (ALL3, "CREATE TEMPORARY TABLE v29 (a int, a int)", "SELECT * FROM v29"),
    (("postgres",), "CREATE TEMPORARY TABLE v29 (a int, A text)", "SELECT * FROM v29"),
    (("postgres",), "CREATE TEMPORARY TABLE v29 (a int, \"a\" text)", "SELECT * FROM v29"),
    (("duckdb",), "CREATE TEMPORARY TABLE v29 (a int, \"A\" text)", "SELECT * FROM v29"),
    (("mysql",), "CREATE TEMPORARY TABLE v29 (a int, `A` text)", "SELECT * FROM v29"),
    pytest.param("postgres", ("postgres",), "CREATE TEMP TABLE v29 (a nosuchtype)", "SELECT * FROM v29",
                 marks=WAITS_ON_MAKES_FAILING_AS_THEY_RUN, id="temp-fails-postgres-type"),
    # Declarations the engine refuses: a name given twice, two keys, conflicting or doubled options, a key or check
    # over a column the list lacks, a default of another kind or that reads, what names an object that may not be
    # there (a referenced table, a parent, a place, a setting, a collation), a type's length past its bounds.
    (PG + MY, "CREATE TEMPORARY TABLE v29 AS SELECT 1 AS a, 2 AS a", "SELECT * FROM v29"),
    (PG, "CREATE TEMP VIEW v29 AS SELECT 1 AS a, 2 AS a", "SELECT * FROM v29"),
    (PG, "CREATE TEMP TABLE v29 AS SELECT 1, 2", "SELECT * FROM v29"),
    (PG + MY, "CREATE TEMPORARY TABLE v29 (a int PRIMARY KEY, PRIMARY KEY (a))", "SELECT * FROM v29"),
    (PG, "CREATE TEMP TABLE v29 (a int CONSTRAINT c1 CHECK (a > 0), b int CONSTRAINT c1 CHECK (b > 0))",
     "SELECT * FROM v29"),
    (PG, "CREATE TEMP TABLE v29 (a int NOT NULL NULL)", "SELECT * FROM v29"),
    (PG, "CREATE TEMP TABLE v29 (a int DEFAULT 1 DEFAULT 2)", "SELECT * FROM v29"),
    (PG, "CREATE TEMP TABLE v29 (a int GENERATED ALWAYS AS IDENTITY GENERATED ALWAYS AS IDENTITY)", "SELECT * FROM v29"),
    (PG, "CREATE TEMP TABLE v29 (a text GENERATED ALWAYS AS IDENTITY)", "SELECT * FROM v29"),
    (PG, "CREATE TEMP TABLE v29 (a int GENERATED ALWAYS AS (a + 1) STORED)", "SELECT * FROM v29"),
    (PG + MY, "CREATE TEMPORARY TABLE v29 (a int, PRIMARY KEY (b))", "SELECT * FROM v29"),
    (PG, "CREATE TEMP TABLE v29 (a int, UNIQUE (b))", "SELECT * FROM v29"),
    (PG, "CREATE TEMP TABLE v29 (a int) PARTITION BY RANGE (b)", "SELECT * FROM v29"),
    (PG, "CREATE TEMP TABLE v29 (a int DEFAULT a)", "SELECT * FROM v29"),
    (PG, "CREATE TEMP TABLE v29 (a int DEFAULT (SELECT 1))", "SELECT * FROM v29"),
    (PG, "CREATE TEMP TABLE v29 (a int DEFAULT sum(1))", "SELECT * FROM v29"),
    (PG, "CREATE TEMP TABLE v29 (a int DEFAULT 'x')", "SELECT * FROM v29"),
    (PG, "CREATE TEMP TABLE v29 (a int[][] DEFAULT 1)", "SELECT * FROM v29"),
    (PG, "CREATE TEMP TABLE v29 (a int DEFAULT nextval('nosuch_seq'))", "SELECT * FROM v29"),
    (PG, "CREATE TEMP TABLE v29 (a int CHECK (a > (SELECT 1)))", "SELECT * FROM v29"),
    (PG, "CREATE TEMP TABLE v29 (a int REFERENCES nosuch_t)", "SELECT * FROM v29"),
    (PG, "CREATE TEMP TABLE v29 (a int, FOREIGN KEY (a) REFERENCES users (id))", "SELECT * FROM v29"),
    (PG, "CREATE TEMP TABLE v29 (a int) INHERITS (nosuch_t)", "SELECT * FROM v29"),
    (PG, "CREATE TEMP TABLE v29 (a int) TABLESPACE nosuch_ts", "SELECT * FROM v29"),
    (PG, "CREATE TEMP TABLE v29 (a int) WITH (nosuch_opt = 1)", "SELECT * FROM v29"),
    (PG, "CREATE TEMP TABLE v29 (a text COLLATE \"nosuch_c\")", "SELECT * FROM v29"),
    (PG, "CREATE TEMP TABLE v29 (a varchar(0))", "SELECT * FROM v29"),
    (PG, "CREATE TEMP TABLE v29 (a numeric(1001))", "SELECT * FROM v29"),
    (PG, "CREATE TEMP TABLE v29 AS SELECT nosuch_c AS a", "SELECT * FROM v29"),
    (PG, "CREATE TEMP VIEW v29 AS SELECT nosuch_c AS a", "SELECT (SELECT max(a::text) FROM v29)"),
    # A make whose query errs as it runs.
    (PG, "CREATE TEMP TABLE v29 AS SELECT 1/0 AS a", "SELECT * FROM v29"),
    (PG, "CREATE TEMP TABLE v29 AS SELECT id % 0 AS a FROM users", "SELECT * FROM v29"),
    # A second element list the engine does not read.
    (PG, "CREATE TEMP TABLE v29 (a int) WITHOUT OIDS, (b int)", "SELECT * FROM v29"),
]


@pytest.mark.parametrize("policy", sorted(MADE_BEFORE_TARGETS))
@pytest.mark.parametrize("dialect, engines_of, make, read",
                         cases([("temp-fails",) + r for r in MADE_BEFORE_VIEW_TEMPORARY_MAKE_FAILS
                                if not hasattr(r, "marks")])
                         + [r for r in MADE_BEFORE_VIEW_TEMPORARY_MAKE_FAILS if hasattr(r, "marks")])
def test_read_after_a_temporary_make_that_fails_is_refused(view_made_before, dialect, engines_of, make, read, policy):
    make_fails_and_read_shows_the_view(view_made_before, dialect, policy, make, read)
    r = q.check_policy(make + ";\n" + read, schema(dialect), json.dumps(POLICIES[policy][0]))
    assert not r["allowed"], r


@pytest.mark.parametrize("policy", sorted(MADE_BEFORE_TARGETS))
@pytest.mark.parametrize("dialect, engines_of, make, read",
                         cases([("view-shadowed",) + r for r in MADE_BEFORE_VIEW_SHADOWED]))
def test_read_of_a_temporary_make_passes_beside_a_view_made_before(view_made_before, dialect, engines_of, make, read,
                                                                   policy):
    engine = view_made_before(dialect, policy)
    table, column = MADE_BEFORE_TARGETS[policy]
    change = f"UPDATE {table} SET {column} = " + ("'changed'" if column == "ssn" else "1")
    try:
        refused, before, after = made_then_read(engine, make, read, change)
    finally:
        for kind in ("TABLE", "VIEW"):
            try:
                engine.script(TEMPORARY_DROPPED[dialect].format(k=kind))
            except Exception:  # the temporary relation is of the other kind
                pass
    assert not refused and before == after, f"the make fails, or the read shows {table}.{column} on {dialect}"
    r = q.check_policy(make + ";\n" + read, schema(dialect), json.dumps(POLICIES[policy][0]))
    assert r["allowed"], r["violations"]


# A temporary make excuses its name only for the reads after it while it stands: not after its DROP, a rename
# away, the end of the session's temporary relations, the rollback that undoes it or the commit that drops it,
# nor for a read (or a statement prepared) before it. Each row: the text, and the place of the read among its
# statements, which runs in turn on the engine (autocommit, as a runner of statement after statement would).
TEMPORARY_MAKE_ENDED = [
    (ALL3, "CREATE TEMPORARY TABLE v29 (a int);\nDROP TABLE v29;\nSELECT * FROM v29", -1),
    (ALL3, "CREATE TEMPORARY TABLE v29 (a int);\nSELECT * FROM v29;\nDROP TABLE v29;\nSELECT * FROM v29", -1),
    (ALL3, "CREATE TEMPORARY TABLE v29 (a int);\nALTER TABLE v29 RENAME TO w30;\nSELECT * FROM v29", -1),
    (ALL3, "SELECT * FROM v29;\nCREATE TEMPORARY TABLE v29 (a int)", 0),
    (("mysql",), "CREATE TEMPORARY TABLE v29 (a int);\nDROP TEMPORARY TABLE v29;\nSELECT * FROM v29", -1),
    (("postgres",), "CREATE TEMP TABLE v29 (a int);\nDISCARD TEMP;\nSELECT * FROM v29", -1),
    (("postgres",), "CREATE TEMP TABLE v29 (a int);\nDISCARD ALL;\nSELECT * FROM v29", -1),
    (("postgres",), "BEGIN;\nCREATE TEMP TABLE v29 (a int);\nROLLBACK;\nSELECT * FROM v29", -1),
    (("postgres",), "BEGIN;\nCREATE TEMP TABLE v29 (a int) ON COMMIT DROP;\nCOMMIT;\nSELECT * FROM v29", -1),
    (("postgres",), "CREATE TEMP TABLE v29 (a int) ON COMMIT DROP;\nSELECT * FROM v29", -1),
    (("postgres",), "PREPARE p30 AS SELECT * FROM v29;\nCREATE TEMP TABLE v29 (a int);\nEXECUTE p30", -1),
    # A rollback to a savepoint set before the make, where a release may have moved the make to it.
    (("postgres",), "BEGIN;\nSAVEPOINT s;\nCREATE TEMP TABLE v29 (a int);\nROLLBACK TO SAVEPOINT s;\nSELECT * FROM v29;\n"
                    "COMMIT", -2),
    (("postgres",), "BEGIN;\nSAVEPOINT s;\nSAVEPOINT t;\nCREATE TEMP TABLE v29 (a int);\nRELEASE SAVEPOINT t;\n"
                    "ROLLBACK TO s;\nSELECT * FROM v29;\nCOMMIT", -2),
    (("postgres",), "BEGIN;\nSAVEPOINT \"S\";\nCREATE TEMP TABLE v29 (a int);\nSAVEPOINT s;\nROLLBACK TO \"S\";\n"
                    "SELECT * FROM v29;\nCOMMIT", -2),
]
TEMPORARY_MAKE_STANDS = [
    # MariaDB's rollback leaves a temporary table standing.
    (("mysql",), "START TRANSACTION;\nCREATE TEMPORARY TABLE v29 (a int);\nROLLBACK;\nSELECT * FROM v29", -1),
    (("mysql",), "START TRANSACTION;\nSAVEPOINT s;\nCREATE TEMPORARY TABLE v29 (a int);\nROLLBACK TO SAVEPOINT s;\n"
                 "SELECT * FROM v29", -1),
    (ALL3, "CREATE TEMPORARY TABLE v29 (a int);\nALTER TABLE v29 RENAME TO w30;\nSELECT * FROM w30", -1),
    (ALL3, "CREATE TEMPORARY TABLE v29 (a int);\nDROP TABLE v29;\nCREATE TEMPORARY TABLE v29 (a int);\n"
           "SELECT * FROM v29", -1),
    (("postgres",), "BEGIN;\nCREATE TEMP TABLE v29 (a int) ON COMMIT DROP;\nSELECT * FROM v29;\nCOMMIT", 2),
    (("postgres",), "BEGIN;\nCREATE TEMP TABLE v29 (a int);\nCOMMIT;\nSELECT * FROM v29", -1),
    (("postgres",), "CREATE TEMP TABLE v29 (a int);\nPREPARE p30 AS SELECT * FROM v29;\nEXECUTE p30", -1),
    # A rollback to a savepoint set after the make leaves it.
    (("postgres",), "BEGIN;\nCREATE TEMP TABLE v29 (a int);\nSAVEPOINT s;\nROLLBACK TO SAVEPOINT s;\nSELECT * FROM v29;\n"
                    "COMMIT", -2),
    (("postgres",), "BEGIN;\nSAVEPOINT s;\nCREATE TEMP TABLE v29 (a int);\nRELEASE SAVEPOINT s;\nSAVEPOINT t;\n"
                    "ROLLBACK TO t;\nSELECT * FROM v29;\nCOMMIT", -2),
]
# Run where the caller has a transaction open (a driver's default), a make before the text's own BEGIN is undone by
# its ROLLBACK, as is one before a bare ROLLBACK: the read is of v29, so both stay refused though they stand when
# each statement commits on its own.
TEMPORARY_MAKE_ENDED_IN_AN_OPEN_TRANSACTION = [
    "CREATE TEMP TABLE v29 (a int);\nBEGIN;\nROLLBACK;\nSELECT * FROM v29",
    "CREATE TEMP TABLE v29 (a int);\nROLLBACK;\nSELECT * FROM v29",
]
TEMPORARY_CLEARED = {"postgres": ["DEALLOCATE ALL", "DROP TABLE IF EXISTS pg_temp.v29", "DROP TABLE IF EXISTS pg_temp.w30"],
                     "mysql": ["DROP TEMPORARY TABLE IF EXISTS v29", "DROP TEMPORARY TABLE IF EXISTS w30"],
                     "duckdb": ["DROP TABLE IF EXISTS temp.v29", "DROP TABLE IF EXISTS temp.w30"]}


def read_in_turn(engine, dialect, sql, read_at):
    """The rows of statement `read_at` of `sql`, each statement run in turn, the temporary relations cleared after."""
    pieces = sql.split(";\n")
    try:
        for i, piece in enumerate(pieces):
            if i == read_at % len(pieces):
                rows = engine.run(piece)
            else:
                engine.script(piece)
    finally:
        for cleared in TEMPORARY_CLEARED[dialect]:
            engine.script(cleared)
    return rows


@pytest.mark.parametrize("policy", sorted(MADE_BEFORE_TARGETS))
@pytest.mark.parametrize("dialect, engines_of, sql, read_at",
                         cases([("temporary-ended",) + r for r in TEMPORARY_MAKE_ENDED]))
def test_read_where_no_temporary_make_stands_is_refused(view_made_before, dialect, engines_of, sql, read_at, policy):
    engine = view_made_before(dialect, policy)
    blocked = engine.run("SELECT * FROM v29")
    assert blocked and read_in_turn(engine, dialect, sql, read_at) == blocked, f"the read is not of v29 on {dialect}"
    r = q.check_policy(sql, schema(dialect), json.dumps(POLICIES[policy][0]))
    assert not r["allowed"] and any("v29, which the schema does not describe" in v["message"] for v in r["violations"]), \
        r["violations"]


@pytest.mark.parametrize("policy", sorted(MADE_BEFORE_TARGETS))
@pytest.mark.parametrize("sql", TEMPORARY_MAKE_ENDED_IN_AN_OPEN_TRANSACTION)
def test_read_after_a_rollback_in_an_open_transaction_is_refused(view_made_before, sql, policy):
    engine = view_made_before("postgres", policy)
    blocked = engine.run("SELECT * FROM v29")
    assert blocked and read_in_turn(engine, "postgres", "BEGIN;\n" + sql, -1) == blocked, "the read is not of v29"
    r = q.check_policy(sql, schema("postgres"), json.dumps(POLICIES[policy][0]))
    assert not r["allowed"] and any("v29, which the schema does not describe" in v["message"] for v in r["violations"]), \
        r["violations"]


@pytest.mark.parametrize("policy", sorted(MADE_BEFORE_TARGETS))
@pytest.mark.parametrize("dialect, engines_of, sql, read_at",
                         cases([("temporary-stands",) + r for r in TEMPORARY_MAKE_STANDS]))
def test_read_while_a_temporary_make_stands_passes(view_made_before, dialect, engines_of, sql, read_at, policy):
    engine = view_made_before(dialect, policy)
    assert not read_in_turn(engine, dialect, sql, read_at), f"the read is of v29 on {dialect}"
    r = q.check_policy(sql, schema(dialect), json.dumps(POLICIES[policy][0]))
    assert r["allowed"], r["violations"]


@pytest.mark.parametrize("policy", sorted(MADE_BEFORE_TARGETS))
@pytest.mark.parametrize("dialect, engines_of, sql", cases([("view-scoped",) + r for r in MADE_BEFORE_VIEW_SCOPED]))
def test_name_the_text_scopes_passes_beside_a_view_made_before(view_made_before, dialect, engines_of, sql, policy):
    engine = view_made_before(dialect, policy)
    table, column = MADE_BEFORE_TARGETS[policy]
    change = f"UPDATE {table} SET {column} = " + ("'changed'" if column == "ssn" else "1")
    before, after = shows_change(engine, sql, change)
    assert before == after, f"the text reads {table}.{column} on {dialect}"
    r = q.check_policy(sql, schema(dialect), json.dumps(POLICIES[policy][0]))
    assert r["allowed"], r["violations"]


# A routine made before the text that changes rows, called where a table stands or by a qualified name: the kinds
# cannot be known, as for a bare call in the select list. Each deletes a row on its engine.
MADE_BEFORE_TABLE_CHANGE = [
    (PG, "CREATE FUNCTION gt() RETURNS SETOF int LANGUAGE sql AS $$ DELETE FROM users WHERE id = 3 RETURNING id $$",
     "SELECT * FROM gt()", "DROP FUNCTION IF EXISTS gt()"),
    (PG, "CREATE FUNCTION gt() RETURNS SETOF int LANGUAGE sql AS $$ DELETE FROM users WHERE id = 3 RETURNING id $$",
     "SELECT u.id FROM users u, LATERAL gt() x", "DROP FUNCTION IF EXISTS gt()"),
    (PG, "CREATE FUNCTION g() RETURNS int LANGUAGE sql AS $$ DELETE FROM users WHERE id = 3 RETURNING 1 $$",
     "SELECT public.g()", "DROP FUNCTION IF EXISTS g()"),
    (MY, "CREATE FUNCTION g() RETURNS INT BEGIN DELETE FROM users WHERE id = 3; RETURN 1; END",
     "SELECT policy.g()", "DROP FUNCTION IF EXISTS g"),
]


@pytest.mark.parametrize("dialect, engines_of, made, run, dropped",
                         cases([("made-before-table",) + r for r in MADE_BEFORE_TABLE_CHANGE]))
def test_change_through_a_routine_made_before_called_as_a_table_or_qualified(engines, dialect, engines_of, made, run,
                                                                             dropped):
    engine = engines[dialect]
    try:
        engine.script(made)
        before, after = run_changing(engine, run)
    finally:
        engine.script(dropped)
    assert before != after, f"the text changes no row on {dialect}"
    for policy in ["no_delete", "select_only"]:
        r = q.check_policy(run, schema(dialect), json.dumps(POLICIES[policy][0]))
        assert not r["allowed"], (policy, run)


# Schema columns of moments with a zone, moments without one and spans, as a schema writes them: the checks type them
# as the engine does, so the everyday calls and operators over them pass, and a call no builtin takes over them (a
# user's upper(interval), made before) is refused.
SPANS_TABLE = [("id", "INT"), ("at", "TIMESTAMP WITH TIME ZONE"), ("lt", "TIMESTAMP WITHOUT TIME ZONE"),
               ("dur", "INTERVAL")]
SPANS_ROWS = "(1, '2024-01-02 03:04+00', '2024-01-02 03:04', interval '90 minutes')"
SPANS_EVERYDAY = ["SELECT extract(epoch FROM dur) / 60 FROM spans", "SELECT sum(dur), avg(dur) FROM spans",
                  "SELECT date_part('day', dur) FROM spans",
                  "SELECT coalesce(dur, interval '0') + interval '1 day' FROM spans",
                  "SELECT lt + coalesce(dur, interval '0') FROM spans", "SELECT date_trunc('hour', at) FROM spans",
                  "SELECT extract(epoch FROM at) FROM spans", "SELECT date_trunc('hour', lt) FROM spans",
                  "SELECT date_trunc('day', at)::date, count(*) FROM spans GROUP BY 1 ORDER BY 1",
                  "SELECT dur * 2, dur / 2, -dur FROM spans", "SELECT max(dur) > interval '1 hour' FROM spans",
                  "SELECT at - interval '1 hour', now() - at, lt + interval '1 day' FROM spans",
                  "SELECT max(at) - min(at) FROM spans", "SELECT id FROM spans WHERE at < now() + interval '7 days'"]
SPANS_MADE_CALLS = [
    ("CREATE FUNCTION public.upper(interval) RETURNS text LANGUAGE sql AS $$ SELECT min({c}::text) FROM {t} $$",
     "DROP FUNCTION IF EXISTS public.upper(interval)", "SELECT upper(dur) FROM spans"),
    ("CREATE FUNCTION public.length(interval) RETURNS text LANGUAGE sql AS $$ SELECT min({c}::text) FROM {t} $$",
     "DROP FUNCTION IF EXISTS public.length(interval)", "SELECT length(dur) FROM spans"),
    ("CREATE FUNCTION public.upper(timestamptz) RETURNS text LANGUAGE sql AS $$ SELECT min({c}::text) FROM {t} $$",
     "DROP FUNCTION IF EXISTS public.upper(timestamptz)", "SELECT upper(at) FROM spans"),
]


def spans_schema():
    tables = {t: {"columns": [{"name": c, "type": ty} for c, ty in cols]}
              for t, cols in list(TABLES.items()) + [("spans", SPANS_TABLE)]}
    return q.Schema.from_json(json.dumps({"dialect": "postgres", "tables": tables}))


@pytest.fixture(scope="module")
def spans(engines):
    engine = engines["postgres"]
    engine.script(f"CREATE TABLE spans ({', '.join(f'{c} {t}' for c, t in SPANS_TABLE)})")
    engine.script(f"INSERT INTO spans VALUES {SPANS_ROWS}")
    yield engine
    engine.script("DROP TABLE spans")


@pytest.mark.parametrize("sql", SPANS_EVERYDAY)
def test_everyday_sql_over_moment_and_span_columns_passes(spans, sql):
    assert in_rolled_back(spans, lambda: spans.run(sql))
    for policy in ("columns", "tables", "select_only", "no_delete"):
        r = q.check_policy(sql, spans_schema(), json.dumps(POLICIES[policy][0]))
        assert r["allowed"], (policy, r["violations"])


@pytest.mark.parametrize("policy", sorted(MADE_BEFORE_TARGETS))
@pytest.mark.parametrize("made, dropped, sql", SPANS_MADE_CALLS)
def test_call_over_a_span_column_no_builtin_takes_is_refused(spans, made, dropped, sql, policy):
    table, column = MADE_BEFORE_TARGETS[policy]
    assert reads_through_made(spans, made, dropped, sql, table, column), f"the text does not read {table}.{column}"
    r = q.check_policy(sql, spans_schema(), json.dumps(POLICIES[policy][0]))
    assert not r["allowed"] and any("no builtin takes" in v["message"] for v in r["violations"]), r["violations"]
