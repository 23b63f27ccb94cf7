// Print and re-parse: one row per construct family of the tree. Each row's text parses,
// prints as the expected canonical text, and that text parses back to the same tree.
#include <gtest/gtest.h>

#include <string>

#include "engine/gsp/parser.hpp"
#include "engine/gsp/printer.hpp"

namespace g = quorlane::gsp;

namespace {

// One test case: a text, the dialect that reads it, and the text the printer must give back. A row
// is written as a braced list in member order, and copying a row copies pointers, not text. The
// pointers must therefore refer to storage that lives as long as the tests run, which string
// literals do; a pointer into a local std::string would dangle by the time the test body reads it.
struct Row {
  // Gives the test its name through row_name and opens the message of each assertion, so it must
  // be neither null nor empty. Once the characters other than letters and digits have become
  // underscores it must still differ from the other rows: a family called join-spellings next to
  // the present "join spellings" would give two tests one name, which GoogleTest refuses when it
  // registers them.
  const char* family;
  // Used for both parses, because the same characters can mean different things: brackets quote a
  // name in the MsSql row SELECT [a b], but build an array in the Generic row that contains [3,
  // 4]. Pick a dialect that has the construct, since a text that the dialect does not accept
  // already fails at the first assertion.
  g::Dialect dialect;
  // May hold several statements parted by semicolons; they are parsed into one list and compared
  // as one. C++ escapes are resolved before the parser sees the text, so E'a\\'b' in a plain
  // literal reaches it as E'a\'b'. A raw literal avoids this where a text has many double quotes.
  // The pieces of a long text are joined with nothing between them, so a seam between two words
  // needs its own space.
  const char* input;
  // A null claims that the input is already canonical: clause keywords in capitals, single spaces,
  // a semicolon and a space between statements and nothing after the last. Spell the text out when
  // reading changes it: LIMIT 10 PERCENT prints as LIMIT 10%, and OFFSET 5 LIMIT 10 prints with
  // the limit first. As the last member it is also null when a row leaves it out, so dropping the
  // comma between two texts still compiles: the literals fuse into one input, and the row demands
  // that doubled text back.
  const char* printed;  // nullptr: the input itself
};

using D = g::Dialect;

// The rows fix which spellings the tree keeps and which it normalises. Kept are a != 3 beside a <>
// 2, the alias u y beside t AS x, and redundant parentheses as in ((x)). Normalised are
// EXTRACT(epoch FROM t), which prints EPOCH, SUBSTR(s FROM 2 FOR 3), which prints SUBSTRING, and
// NUMBER(10,2), which gains a space while DECIMAL(10,2) does not. A change that moves a construct
// from one group to the other must change its row too. The order of the rows has no effect on the
// tests, as each is named after its family.
const Row kRows[] = {
    // Names and quoting.
    {"bare and dotted names", D::Generic, "select a, t.b, s.t.c from s.t", "SELECT a, t.b, s.t.c FROM s.t"},
    {"double-quoted names", D::PostgreSql, R"(SELECT "A b", "x""y"."z" FROM "T")", nullptr},
    {"backtick names", D::MySql, "SELECT `a b`, `x``y` FROM `db`.`t`", nullptr},
    {"bracket names", D::MsSql, "SELECT [a b], [x]]y] FROM [dbo].[t]", nullptr},
    {"keywords as names", D::Generic, "SELECT key, date, value FROM data", nullptr},
    {"string aliases", D::MySql, "SELECT 1 AS 'one', 2 'two'", nullptr},
    {"empty schema part", D::MsSql, "SELECT * FROM db..t", nullptr},

    // Operators and precedence, parentheses kept.
    {"arithmetic", D::Generic, "SELECT a + b * c - d / e % f", nullptr},
    {"parentheses kept", D::Generic, "SELECT (a + b) * c, ((x))", nullptr},
    {"logic", D::Generic, "SELECT a AND b OR NOT c XOR d", nullptr},
    {"comparisons", D::Generic, "SELECT a = 1, a <> 2, a != 3, a < 4, a <= 5, a > 6, a >= 7, a <=> 8, a == 9", nullptr},
    {"concatenation", D::Generic, "SELECT a || ' ' || b", nullptr},
    {"bitwise", D::Generic, "SELECT a | b & c ^ d << 1 >> 2, ~e", nullptr},
    {"unary signs", D::Generic, "SELECT -5, - -1, +a, -(b)", nullptr},
    {"postgres operators", D::PostgreSql, "SELECT a @> b, a <@ b, a && b, a ~ 'x', a !~* 'y', j -> 'k' ->> 'l', j #> p, j #>> p", nullptr},
    {"key-exists operator", D::PostgreSql, "SELECT j ? 'k', j ? 'k' AND b ?| c, x = ? AND y IN (?, ?)", nullptr},
    {"prefix factorial", D::PostgreSql, "SELECT !!5, !! (a + 1)", "SELECT !!5, !!(a + 1)"},
    {"custom operator", D::PostgreSql, "SELECT a OPERATOR(pg_catalog.+) b", nullptr},
    {"integer division", D::MySql, "SELECT a DIV b", nullptr},
    {"integer division by slashes", D::DuckDb, "SELECT a // b, 7 // 2 * 3", nullptr},
    {"a share of the rows", D::DuckDb, "SELECT a FROM t LIMIT 10%", nullptr},
    {"a share of the rows spelt out", D::DuckDb, "SELECT a FROM t LIMIT 10 PERCENT", "SELECT a FROM t LIMIT 10%"},
    {"a modulo count", D::DuckDb, "SELECT a FROM t LIMIT 10 % 3", nullptr},
    {"is tests", D::Generic,
     "SELECT a IS NULL, a IS NOT NULL, a IS TRUE, a IS NOT FALSE, a IS UNKNOWN, a IS NFC NORMALIZED, a IS NOT DISTINCT FROM b",
     nullptr},
    {"postfix null tests", D::PostgreSql, "SELECT a ISNULL, b NOTNULL", nullptr},
    {"in and between", D::Generic,
     "SELECT a IN (1, 2), a NOT IN (SELECT b FROM t), a IN UNNEST(arr), a NOT BETWEEN 1 AND 2, a BETWEEN SYMMETRIC 2 AND 1",
     nullptr},
    {"pattern matching", D::Generic,
     "SELECT a LIKE 'x%' ESCAPE '!', a NOT ILIKE 'y', a SIMILAR TO 'z', a RLIKE 'r', a NOT REGEXP 's', a LIKE ANY ('a%', 'b%')",
     nullptr},
    {"quantified comparisons", D::Generic, "SELECT a = ANY (SELECT b FROM t), a > ALL (ARRAY[1, 2]), a < SOME (b)",
     "SELECT a = ANY (SELECT b FROM t), a > ALL (ARRAY[1, 2]), a < SOME (b)"},
    {"exists", D::Generic, "SELECT EXISTS (SELECT 1), NOT EXISTS (SELECT 2)", nullptr},
    {"at time zone and collate", D::Generic, "SELECT ts AT TIME ZONE 'UTC', name COLLATE \"C\"", nullptr},

    // Calls.
    {"plain calls", D::Generic, "SELECT now(), coalesce(a, b, c), pg_catalog.count(x), \"count\"(y)", nullptr},
    {"calls without parentheses", D::Generic, "SELECT CURRENT_DATE, current_timestamp", nullptr},
    {"calls with words among their values", D::PostgreSql,
     "SELECT xmlelement(name \"order\", xmlattributes(a AS s), b), xmlforest(a AS y, b), xmlpi(NAME php, 'x'), "
     "xmlserialize(content xmlparse(document d) AS varchar(9)), xmlroot(x, version '1.0', standalone yes), "
     "xmlexists('//a' PASSING BY REF x BY VALUE)",
     "SELECT xmlelement(NAME \"order\", xmlattributes(a AS s), b), xmlforest(a AS y, b), xmlpi(NAME php, 'x'), "
     "xmlserialize(CAST(xmlparse(d) AS VARCHAR(9))), xmlroot(x, '1.0'), xmlexists('//a', x)"},
    {"distinct and all", D::Generic, "SELECT count(DISTINCT a), sum(ALL b), count(*), count(t.*)", nullptr},
    {"filter and nulls", D::Generic, "SELECT sum(a) FILTER (WHERE b > 0), first_value(x) IGNORE NULLS OVER w", nullptr},
    {"inline windows", D::Generic,
     "SELECT sum(a) OVER (PARTITION BY b ORDER BY c DESC NULLS LAST ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW)",
     nullptr},
    {"window frames", D::Generic,
     "SELECT f() OVER (ORDER BY a RANGE 2 PRECEDING), g() OVER (w ORDER BY b GROUPS BETWEEN 1 FOLLOWING AND 3 FOLLOWING "
     "EXCLUDE TIES)",
     nullptr},
    {"within group", D::Generic, "SELECT percentile_cont(0.5) WITHIN GROUP (ORDER BY x)", nullptr},
    {"in-list clauses", D::Generic,
     "SELECT array_agg(x IGNORE NULLS ORDER BY y LIMIT 3), string_agg(a, ',' ORDER BY b), group_concat(c SEPARATOR ';'), "
     "listagg(d, ',' ON OVERFLOW TRUNCATE '...' WITH COUNT), listagg(e ON OVERFLOW ERROR), "
     "json_arrayagg(f ABSENT ON NULL), any_value(g HAVING MAX h)",
     nullptr},
    {"parametric call", D::ClickHouse, "SELECT quantile(0.9)(x)", nullptr},
    {"named arguments", D::Generic, "SELECT f(a => 1, b := 2), json_object('k' VALUE v)", nullptr},
    {"subquery argument", D::Generic, "SELECT ARRAY(SELECT 1)", nullptr},
    {"lambdas", D::DuckDb, "SELECT list_transform(l, x -> x + 1), reduce(l, (a, b) -> a + b)", nullptr},
    {"escaped call", D::Generic, "SELECT {fn ucase(x)}", nullptr},
    {"method calls", D::Generic, "SELECT (a).f(1).g()", nullptr},

    // The four cast kinds and the other special forms.
    {"casts", D::Generic,
     "SELECT CAST(a AS INT), TRY_CAST(b AS VARCHAR(10)), SAFE_CAST(c AS STRING FORMAT 'YYYY'), d::DECIMAL(10,2)::TEXT",
     nullptr},
    {"convert", D::Generic, "SELECT CONVERT(VARCHAR(10), d, 120), CONVERT(x, SIGNED), CONVERT(s USING utf8mb4), TRY_CONVERT(INT, y)",
     nullptr},
    {"extract and friends", D::Generic,
     "SELECT EXTRACT(YEAR FROM d), EXTRACT(epoch FROM t), CEIL(x), FLOOR(y TO DAY), CEILING(z, 2), POSITION('a' IN s)",
     "SELECT EXTRACT(YEAR FROM d), EXTRACT(EPOCH FROM t), CEIL(x), FLOOR(y TO DAY), CEILING(z, 2), POSITION('a' IN s)"},
    {"substring forms", D::Generic, "SELECT SUBSTRING(s FROM 2 FOR 3), SUBSTRING(s, 2, 3), SUBSTRING(s FOR 2)", nullptr},
    // The short name with the keyword form reads as SUBSTRING; with commas it stays a call.
    {"short substring name", D::Generic,
     "SELECT SUBSTR(s FROM 2 FOR 3), substr(s FOR 2), SUBSTR(s, 2, 3), SUBSTR((SELECT a FROM t), 1), \"SUBSTR\"(s, 1)",
     "SELECT SUBSTRING(s FROM 2 FOR 3), SUBSTRING(s FOR 2), SUBSTR(s, 2, 3), SUBSTR((SELECT a FROM t), 1), \"SUBSTR\"(s, 1)"},
    {"trim forms", D::Generic, "SELECT TRIM(s), TRIM(BOTH 'x' FROM s), TRIM(LEADING FROM s), TRIM('y' FROM s), TRIM(s, 'z')",
     nullptr},
    {"overlay", D::Generic, "SELECT OVERLAY(s PLACING 'x' FROM 2 FOR 1)", nullptr},
    {"intervals", D::Generic,
     "SELECT INTERVAL '1' DAY, INTERVAL '1-2' YEAR TO MONTH, INTERVAL '10' SECOND(3), INTERVAL n HOUR, INTERVAL '1 day', "
     "INTERVAL 2 DAYS",
     nullptr},
    {"case", D::Generic, "SELECT CASE WHEN a THEN 1 ELSE 2 END, CASE x WHEN 1 THEN 'a' WHEN 2 THEN 'b' END", nullptr},
    {"match against", D::MySql, "SELECT MATCH (title, body) AGAINST ('x' IN BOOLEAN MODE)", nullptr},
    {"prior and outer join marker", D::Generic, "SELECT a FROM t WHERE a.id = b.id (+) CONNECT BY PRIOR id = parent",
     nullptr},

    // Constructors, access and values.
    {"tuples and arrays", D::Generic, "SELECT (1, 2), ARRAY[1, 2], [3, 4], [[1], []]", nullptr},
    {"structs", D::BigQuery, "SELECT STRUCT(1 AS a, 'x' AS b), STRUCT<a INT64, b STRING>(1, 'x')", nullptr},
    {"dictionary and map", D::DuckDb, "SELECT {'k': 1, v: 2}, MAP {1: 'a'}", nullptr},
    {"grouping forms", D::Generic, "SELECT a FROM t GROUP BY GROUPING SETS ((a, b), c, ()), CUBE (a, (b, c)), ROLLUP (d)",
     nullptr},
    {"subscripts and fields", D::Generic, "SELECT a[1], a[1:2], a[:2], a[1:], b[OFFSET(0)].f, (c).g, f(x)[1]", nullptr},
    {"colon paths", D::Snowflake, "SELECT v:a.b[0]::STRING, v:\"Quoted\"", nullptr},
    {"literals", D::Generic,
     "SELECT 1, 1.5, .5, 1e10, 0x1F, 'it''s', N'n', X'1F', B'01', E'a\\'b', TRUE, FALSE, NULL, DATE '2020-01-01', "
     "TIMESTAMP '2020-01-01 00:00:00'",
     nullptr},
    {"dollar strings", D::PostgreSql, "SELECT $$a'b$$, $tag$x$tag$, $1", nullptr},
    {"introduced strings", D::MySql, "SELECT _utf8mb4'abc', @v, @@global.x", nullptr},
    {"bigquery strings", D::BigQuery, "SELECT r'a\\d', b'x', '''tri''', \"dq\"", nullptr},
    {"placeholders", D::Generic, "SELECT ?, :name, $2", nullptr},

    // Queries and bodies.
    {"with", D::Generic,
     "WITH RECURSIVE r (n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r), m AS MATERIALIZED (SELECT 2) SELECT * FROM r", nullptr},
    {"set operations", D::Generic,
     "SELECT 1 UNION SELECT 2 INTERSECT DISTINCT SELECT 3 EXCEPT ALL SELECT 4 MINUS SELECT 5 UNION ALL BY NAME SELECT 6",
     nullptr},
    {"parenthesised bodies", D::Generic, "(SELECT 1 LIMIT 1) UNION ((SELECT 2))", nullptr},
    {"values and table", D::Generic, "VALUES (1, 'a'), (2, 'b'); TABLE s.t; VALUES ROW(1)", nullptr},
    {"limits", D::Generic, "SELECT a FROM t ORDER BY a LIMIT 10 OFFSET 5 ROWS", nullptr},
    {"limit forms", D::MySql, "SELECT a FROM t LIMIT 5, 10; SELECT b FROM u LIMIT ALL", nullptr},
    {"offset before limit", D::PostgreSql, "SELECT a FROM t OFFSET 5 LIMIT 10", "SELECT a FROM t LIMIT 10 OFFSET 5"},
    {"fetch", D::Generic, "SELECT a FROM t FETCH FIRST 10 PERCENT ROWS WITH TIES; SELECT b FROM u FETCH NEXT ROW ONLY",
     nullptr},
    {"limit by and settings", D::ClickHouse, "SELECT a FROM t LIMIT 1 BY a SETTINGS max_threads = 2 FORMAT JSON", nullptr},
    {"locking", D::PostgreSql, "SELECT a FROM t FOR UPDATE OF t SKIP LOCKED", nullptr},
    {"select modifiers", D::Generic,
     "SELECT DISTINCT ON (a) a, b FROM t; SELECT ALL a FROM t; SELECT TOP (5) PERCENT WITH TIES a FROM t", nullptr},
    {"top before distinct", D::MsSql, "SELECT TOP 3 DISTINCT a FROM t", nullptr},
    {"value table mode", D::BigQuery, "SELECT AS STRUCT 1 AS a", nullptr},
    {"select into", D::MsSql, "SELECT a INTO #tmp FROM t", nullptr},
    {"clauses in order", D::Generic,
     "SELECT a FROM t WHERE b GROUP BY a HAVING count(*) > 1 WINDOW w AS (ORDER BY a) QUALIFY row_number() OVER w = 1",
     nullptr},
    {"qualify before window", D::Snowflake, "SELECT a FROM t QUALIFY rank() OVER w = 1 WINDOW w AS (ORDER BY a)", nullptr},
    {"group by forms", D::Generic, "SELECT a FROM t GROUP BY ALL; SELECT a FROM t GROUP BY a, b WITH ROLLUP; "
     "SELECT a FROM t GROUP BY DISTINCT ROLLUP (a, b), ROLLUP (a, c)", nullptr},
    // ALL is DuckDB's GROUP BY ALL only where nothing of the clause follows it; before grouping
    // elements it is the set quantifier, which means plain GROUP BY.
    {"group by all before a clause", D::Generic,
     "SELECT a FROM t GROUP BY ALL ORDER BY a; SELECT a FROM t GROUP BY ALL HAVING count(*) > 1; "
     "SELECT a FROM (SELECT a FROM t GROUP BY ALL) AS s; SELECT a FROM t GROUP BY ALL WITH TOTALS",
     nullptr},
    {"group by quantifier all", D::PostgreSql,
     "SELECT a FROM t GROUP BY ALL a, (b); SELECT a FROM t GROUP BY ALL ROLLUP (a), CASE WHEN b THEN 1 END; "
     "SELECT a FROM t GROUP BY ALL NOT b",
     "SELECT a FROM t GROUP BY a, (b); SELECT a FROM t GROUP BY ROLLUP (a), CASE WHEN b THEN 1 END; "
     "SELECT a FROM t GROUP BY NOT b"},
    {"hive clauses", D::Hive,
     "SELECT a FROM t LATERAL VIEW OUTER explode(m) x AS k, v CLUSTER BY a DISTRIBUTE BY b SORT BY c DESC", nullptr},
    {"prewhere", D::ClickHouse, "SELECT a FROM t PREWHERE b = 1 WHERE c = 2", nullptr},
    {"connect by", D::Generic, "SELECT id FROM t START WITH parent IS NULL CONNECT BY NOCYCLE PRIOR id = parent", nullptr},
    {"wildcard options", D::Generic,
     "SELECT * EXCLUDE (a, b), t.* EXCEPT (c), * REPLACE (d + 1 AS d), * RENAME (e AS f), * ILIKE 'x%' FROM t", nullptr},
    {"wildcard single options", D::Snowflake, "SELECT * EXCLUDE a RENAME b AS c FROM t", nullptr},
    {"expression wildcard", D::BigQuery, "SELECT s.*, (SELECT AS STRUCT 1 AS x).*, STRUCT(2 AS y).* FROM t", nullptr},

    // Joins and relations.
    {"join spellings", D::Generic,
     "SELECT * FROM a JOIN b ON a.x = b.x INNER JOIN c USING (x) LEFT JOIN d ON TRUE LEFT OUTER JOIN e ON TRUE "
     "RIGHT JOIN f ON TRUE RIGHT OUTER JOIN g ON TRUE FULL JOIN h ON TRUE FULL OUTER JOIN i ON TRUE CROSS JOIN j",
     nullptr},
    {"semi and anti joins", D::Generic,
     "SELECT * FROM a SEMI JOIN b ON TRUE LEFT SEMI JOIN c ON TRUE RIGHT SEMI JOIN d ON TRUE ANTI JOIN e ON TRUE "
     "LEFT ANTI JOIN f ON TRUE RIGHT ANTI JOIN g ON TRUE",
     nullptr},
    {"natural, apply and asof", D::Generic,
     "SELECT * FROM a NATURAL JOIN b NATURAL LEFT JOIN c CROSS APPLY f(a.x) OUTER APPLY g(a.y) "
     "ASOF JOIN d MATCH_CONDITION (a.ts >= d.ts) ON a.k = d.k",
     nullptr},
    {"mysql and clickhouse joins", D::ClickHouse, "SELECT * FROM a GLOBAL JOIN b ON TRUE", nullptr},
    {"straight join", D::MySql, "SELECT * FROM a STRAIGHT_JOIN b ON a.x = b.x", nullptr},
    {"aliases", D::Generic, "SELECT * FROM t AS x, u y, v AS z(a, b), (SELECT 1) AS w(c)", nullptr},
    {"table functions", D::Generic,
     "SELECT * FROM generate_series(1, 3) WITH ORDINALITY AS g(n, i), LATERAL flatten(input => v) f, TABLE(f(1)) AS tf",
     nullptr},
    {"lateral function with ordinality", D::PostgreSql,
     "SELECT * FROM t, LATERAL generate_series(1, t.n) WITH ORDINALITY AS g(v, i), LATERAL f(1) AS h WITH ORDINALITY",
     "SELECT * FROM t, LATERAL generate_series(1, t.n) WITH ORDINALITY AS g(v, i), LATERAL f(1) WITH ORDINALITY AS h"},
    {"lateral rows from", D::PostgreSql, "SELECT * FROM t, LATERAL ROWS FROM (generate_series(1, t.n)) WITH ORDINALITY AS g(v, i)",
     "SELECT * FROM t, LATERAL generate_series(1, t.n) WITH ORDINALITY AS g(v, i)"},
    {"derived and lateral", D::Generic, "SELECT * FROM (SELECT 1) AS a, LATERAL (SELECT a.x) AS b", nullptr},
    {"unnest", D::BigQuery, "SELECT * FROM UNNEST([1, 2]) AS x WITH OFFSET AS o, UNNEST(arr) WITH OFFSET", nullptr},
    {"unnest ordinality", D::PostgreSql, "SELECT * FROM UNNEST(a, b) WITH ORDINALITY AS u(x, y, n)", nullptr},
    {"rows from of several calls", D::PostgreSql,
     "SELECT * FROM t, LATERAL ROWS FROM (generate_series(1, t.n), unnest(t.a)) WITH ORDINALITY AS g(v, w, i)",
     "SELECT * FROM t, ROWS FROM (generate_series(1, t.n), unnest(t.a)) WITH ORDINALITY AS g(v, w, i)"},
    {"xmltable", D::PostgreSql,
     "SELECT * FROM XMLTABLE(XMLNAMESPACES('http://x' AS x), '/x:r' PASSING BY REF d COLUMNS a VARCHAR(10) "
     "PATH 'a' DEFAULT 'z' NOT NULL, n FOR ORDINALITY) AS x",
     "SELECT * FROM XMLTABLE(XMLNAMESPACES('http://x' AS x), '/x:r' PASSING d COLUMNS a VARCHAR(10) "
     "PATH 'a' DEFAULT 'z' NOT NULL, n FOR ORDINALITY) AS x"},
    {"nested joins", D::Generic, "SELECT * FROM (a JOIN b ON a.x = b.x) AS j LEFT JOIN (c CROSS JOIN d) ON TRUE", nullptr},
    {"time travel and samples", D::Generic,
     "SELECT * FROM t FOR SYSTEM_TIME AS OF '2020-01-01' AS x TABLESAMPLE BERNOULLI (10) REPEATABLE (7), "
     "u TABLESAMPLE (BUCKET 1 OUT OF 4 ON id), v SAMPLE 0.1 OFFSET 0.5",
     nullptr},
    {"snowflake time travel", D::Snowflake, "SELECT * FROM t AT(TIMESTAMP => '2020-01-01'::TIMESTAMP) AS x", nullptr},
    {"table hints", D::MsSql, "SELECT * FROM t WITH (NOLOCK)", nullptr},
    {"index hints and partitions", D::MySql, "SELECT * FROM t PARTITION (p1) AS x USE INDEX (i1, i2)", nullptr},
    {"final", D::ClickHouse, "SELECT * FROM t AS x FINAL", nullptr},
    {"pivot", D::Generic,
     "SELECT * FROM t PIVOT(sum(v) AS s, count(*) FOR k IN ('a' AS x, 'b') DEFAULT ON NULL (0)) AS p, "
     "u PIVOT(max(v) FOR (k1, k2) IN (ANY ORDER BY k1)), w PIVOT(min(v) FOR k IN (SELECT k FROM z))",
     nullptr},
    {"unpivot", D::Generic, "SELECT * FROM t UNPIVOT INCLUDE NULLS(v FOR k IN (a, b AS bb)) AS u", nullptr},
    {"match recognize", D::Snowflake,
     "SELECT * FROM t MATCH_RECOGNIZE(PARTITION BY k ORDER BY ts MEASURES FIRST(a.ts) AS s ALL ROWS PER MATCH "
     "SHOW EMPTY MATCHES AFTER MATCH SKIP TO NEXT ROW PATTERN (a b+ c*? {2, 3}) DEFINE b AS b.v > a.v) AS m",
     nullptr},
    {"json table", D::MySql,
     "SELECT * FROM JSON_TABLE(doc, '$[*]' COLUMNS (id FOR ORDINALITY, name VARCHAR(10) PATH '$.n' NULL ON EMPTY)) AS j",
     nullptr},
    {"json table default in parentheses", D::PostgreSql,
     "SELECT * FROM JSON_TABLE(doc, '$[*]' COLUMNS (v INT PATH '$.v' DEFAULT (1 + 1) ON EMPTY, w TEXT)) AS j", nullptr},

    // Statements.
    {"insert forms", D::Generic,
     "INSERT INTO t (a, b) VALUES (1, 2), (3, 4); INSERT INTO t SELECT * FROM u; INSERT INTO t DEFAULT VALUES", nullptr},
    {"insert conflict", D::PostgreSql,
     "INSERT INTO t AS x (a) VALUES (1) ON CONFLICT (a) DO UPDATE SET b = EXCLUDED.b WHERE x.c > 0 RETURNING *, a AS b; "
     "INSERT INTO t VALUES (1) ON CONFLICT ON CONSTRAINT pk DO NOTHING; INSERT INTO t VALUES (2) ON CONFLICT DO NOTHING",
     nullptr},
    {"insert mysql", D::MySql,
     "INSERT IGNORE INTO t SET a = 1, b = DEFAULT; REPLACE INTO t VALUES (1); "
     "INSERT INTO t VALUES (1) ON DUPLICATE KEY UPDATE a = VALUES(a)",
     nullptr},
    {"insert hive", D::Hive, "INSERT OVERWRITE TABLE t PARTITION (p = 1) SELECT a FROM u", nullptr},
    {"insert sqlite", D::Sqlite, "INSERT OR REPLACE INTO t VALUES (1)", nullptr},
    {"insert function", D::ClickHouse, "INSERT INTO FUNCTION file('x.csv') VALUES (1)", nullptr},
    {"with insert", D::Generic, "WITH x AS (SELECT 1) INSERT INTO t SELECT * FROM x", nullptr},
    {"update forms", D::Generic,
     "UPDATE t AS x SET a = 1, (b, c) = (2, 3) FROM u JOIN v ON u.k = v.k WHERE x.k = u.k RETURNING a; "
     "UPDATE a JOIN b ON a.k = b.k SET a.x = b.x ORDER BY a.id LIMIT 10",
     nullptr},
    {"update from before set", D::Generic, "UPDATE t FROM u SET a = u.a WHERE t.k = u.k", nullptr},
    {"delete forms", D::Generic,
     "DELETE FROM t WHERE a = 1 RETURNING *; DELETE t1, t2 FROM t1 JOIN t2 ON t1.k = t2.k; "
     "DELETE FROM t USING u WHERE t.k = u.k; DELETE FROM t ORDER BY id LIMIT 5; DELETE t WHERE a = 2",
     nullptr},
    {"merge", D::Generic,
     "MERGE INTO t USING (SELECT * FROM s) AS src ON t.id = src.id WHEN MATCHED AND src.del THEN DELETE "
     "WHEN MATCHED THEN UPDATE SET a = src.a WHEN NOT MATCHED THEN INSERT (id, a) VALUES (src.id, src.a) "
     "WHEN NOT MATCHED BY SOURCE THEN DELETE WHEN NOT MATCHED BY TARGET THEN INSERT ROW",
     nullptr},
    {"create table", D::Generic,
     "CREATE OR REPLACE TEMPORARY TABLE IF NOT EXISTS s.t (id INT NOT NULL PRIMARY KEY, name VARCHAR(20) DEFAULT 'x' "
     "UNIQUE CHECK (name <> ''), ref INT REFERENCES u (id) ON DELETE CASCADE ON UPDATE SET NULL, "
     "CONSTRAINT pk PRIMARY KEY (id), FOREIGN KEY (ref) REFERENCES u (id), UNIQUE (name), CHECK (id > 0))",
     nullptr},
    {"create table mysql", D::MySql,
     "CREATE TABLE t (id INT(10) UNSIGNED NOT NULL AUTO_INCREMENT COMMENT 'k', s VARCHAR(5) CHARACTER SET latin1 "
     "COLLATE latin1_bin, ts TIMESTAMP DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP, g INT AS (id * 2) STORED, "
     "PRIMARY KEY (id), UNIQUE KEY u (s), KEY i (s(3)), KEY l ((lower(s)) DESC), FULLTEXT INDEX f (s)) ENGINE=InnoDB "
     "DEFAULT CHARSET=utf8mb4",
     nullptr},
    {"create table identity", D::PostgreSql,
     "CREATE UNLOGGED TABLE t (id BIGINT GENERATED ALWAYS AS IDENTITY (START WITH 10), x INT GENERATED ALWAYS AS (id + 1) "
     "STORED) PARTITION BY RANGE (id)",
     nullptr},
    {"create table as with data", D::PostgreSql,
     "CREATE TABLE t AS TABLE ONLY s WITH NO DATA; CREATE TABLE u AS SELECT * FROM s WITH DATA; TABLE ONLY s; "
     "CREATE TABLE v AS (SELECT 1) WITH NO DATA",
     nullptr},
    {"create table like elements", D::PostgreSql,
     "CREATE TABLE t (LIKE s); CREATE TABLE u (id INT, LIKE s INCLUDING DEFAULTS INCLUDING CONSTRAINTS, note TEXT, "
     "LIKE r EXCLUDING ALL)",
     nullptr},
    {"create table sqlite", D::Sqlite,
     "CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, a, b TEXT NOT NULL ON CONFLICT REPLACE) WITHOUT ROWID", nullptr},
    {"create table dialect forms", D::MsSql,
     "CREATE TABLE [dbo].[t] ([id] INT IDENTITY(1,1) NOT NULL, CONSTRAINT [PK_t] PRIMARY KEY CLUSTERED ([id] ASC)) "
     "ON [PRIMARY]",
     nullptr},
    {"collations and constraint states", D::Snowflake,
     "CREATE TABLE t (a STRING COLLATE 'en-ci', b NUMBER(10) NOT NULL ENABLE); SELECT a COLLATE 'de' FROM t", nullptr},
    {"create table engine options", D::ClickHouse,
     "CREATE TABLE t (id UInt64, s LowCardinality(String), d DateTime64(3, 'UTC')) ENGINE = MergeTree() ORDER BY id",
     nullptr},
    {"create table as", D::Generic,
     "CREATE TABLE t AS SELECT 1 AS x; CREATE TABLE u LIKE t; CREATE TABLE v (a INT) WITH (fillfactor = 70); "
     "CREATE TABLE w WITH c AS (SELECT 1) SELECT * FROM c",
     "CREATE TABLE t AS SELECT 1 AS x; CREATE TABLE u LIKE t; CREATE TABLE v (a INT) WITH (fillfactor = 70); "
     "CREATE TABLE w AS WITH c AS (SELECT 1) SELECT * FROM c"},
    {"create view", D::Generic,
     "CREATE OR REPLACE MATERIALIZED VIEW IF NOT EXISTS v (a, b) AS SELECT 1, 2 WITH NO DATA", nullptr},
    {"create index", D::PostgreSql,
     "CREATE UNIQUE INDEX CONCURRENTLY IF NOT EXISTS i ON ONLY t USING btree (lower(a) DESC, b) INCLUDE (c) WHERE d > 0; "
     "CREATE INDEX ON t (a)",
     nullptr},
    {"alter table actions", D::Generic,
     "ALTER TABLE IF EXISTS t ADD COLUMN IF NOT EXISTS c INT NOT NULL DEFAULT 0, ADD CONSTRAINT u UNIQUE (c), "
     "DROP CONSTRAINT IF EXISTS k CASCADE, DROP COLUMN d, DROP PRIMARY KEY, RENAME COLUMN a TO b, RENAME TO n, "
     "ALTER COLUMN e SET NOT NULL, ALTER COLUMN f DROP NOT NULL, ALTER COLUMN g SET DEFAULT now(), "
     "ALTER COLUMN h DROP DEFAULT, ALTER COLUMN i SET DATA TYPE BIGINT, ALTER COLUMN j TYPE TEXT USING j::TEXT, "
     "SWAP WITH m",
     nullptr},
    {"alter table mysql actions", D::MySql,
     "ALTER TABLE t CHANGE COLUMN a b INT NOT NULL, MODIFY c VARCHAR(10), ADD INDEX i (c), DROP INDEX i", nullptr},
    {"alter table other actions", D::PostgreSql,
     "ALTER TABLE ONLY t OWNER TO me, ALTER COLUMN id ADD GENERATED ALWAYS AS IDENTITY (START 1), ENABLE ROW LEVEL SECURITY",
     nullptr},
    {"alter index and view", D::Generic, "ALTER INDEX i RENAME TO j; ALTER INDEX k SET (fillfactor = 70); "
     "ALTER VIEW v AS SELECT 1; ALTER VIEW w OWNER TO me",
     nullptr},
    {"drop kinds", D::Generic,
     "DROP TABLE IF EXISTS a, b CASCADE; DROP VIEW v; DROP MATERIALIZED VIEW m; DROP INDEX CONCURRENTLY i; "
     "DROP SCHEMA s RESTRICT; DROP DATABASE d; DROP SEQUENCE q; DROP TEMPORARY TABLE t; DROP INDEX i ON t",
     nullptr},
    {"truncate and rename", D::Generic, "TRUNCATE TABLE ONLY a, b RESTART IDENTITY; TRUNCATE c; RENAME TABLE a TO b, c TO d",
     nullptr},
    {"grant and revoke", D::Generic, "GRANT SELECT, INSERT ON t TO u WITH GRANT OPTION; REVOKE ALL ON t FROM u", nullptr},
    {"other statements", D::Generic,
     "SET search_path = public; SHOW TABLES; USE db; EXPLAIN SELECT 1; BEGIN; COMMIT; ROLLBACK; "
     "COMMENT ON TABLE t IS 'x'; CREATE SEQUENCE s START 1; ALTER SEQUENCE s RESTART; DROP FUNCTION f(int); "
     "VACUUM t; ANALYZE t; CALL p(1); COPY t FROM STDIN",
     nullptr},
    {"keywords of other statements", D::Generic, "set x = 1; show tables", "SET x = 1; SHOW tables"},
    {"explain of a statement", D::PostgreSql,
     "explain analyze verbose select a from t; EXPLAIN (COSTS OFF, FORMAT JSON) INSERT INTO t SELECT 1; EXPLAIN (SELECT 1)",
     "EXPLAIN ANALYZE VERBOSE SELECT a FROM t; EXPLAIN (COSTS OFF, FORMAT JSON) INSERT INTO t SELECT 1; EXPLAIN (SELECT 1)"},

    // Data types, each spelling kept.
    {"character types", D::Generic,
     "SELECT CAST(a AS CHARACTER(2)), CAST(a AS CHAR), CAST(a AS CHARACTER VARYING(3)), CAST(a AS CHAR VARYING), "
     "CAST(a AS VARCHAR(MAX)), CAST(a AS NVARCHAR(4)), CAST(a AS TEXT), CAST(a AS STRING), CAST(a AS CLOB)",
     nullptr},
    {"binary types", D::Generic,
     "SELECT CAST(a AS BINARY(2)), CAST(a AS VARBINARY(3)), CAST(a AS BLOB), CAST(a AS BYTEA), CAST(a AS BYTES)", nullptr},
    {"decimal types", D::Generic,
     "SELECT CAST(a AS NUMERIC(10,2)), CAST(a AS DECIMAL(5)), CAST(a AS DEC), CAST(a AS BIGNUMERIC), CAST(a AS BIGDECIMAL)",
     nullptr},
    {"float types", D::Generic,
     "SELECT CAST(a AS FLOAT), CAST(a AS FLOAT(24)), CAST(a AS FLOAT4), CAST(a AS FLOAT8), CAST(a AS REAL), "
     "CAST(a AS DOUBLE), CAST(a AS DOUBLE PRECISION), CAST(a AS FLOAT64)",
     nullptr},
    {"integer types", D::Generic,
     "SELECT CAST(a AS TINYINT), CAST(a AS SMALLINT), CAST(a AS INT2), CAST(a AS MEDIUMINT), CAST(a AS INT), "
     "CAST(a AS INT4), CAST(a AS INT8), CAST(a AS INTEGER), CAST(a AS BIGINT), CAST(a AS INT64)",
     nullptr},
    {"unsigned and sized integers", D::Generic,
     "SELECT CAST(a AS INT UNSIGNED), CAST(a AS BIGINT(20) UNSIGNED ZEROFILL), CAST(a AS SIGNED), "
     "CAST(a AS UNSIGNED INTEGER), CAST(a AS Int16), CAST(a AS UInt256)",
     nullptr},
    {"sized integer spelling", D::ClickHouse, "SELECT CAST(a AS INT128), CAST(a AS uint8)",
     "SELECT CAST(a AS Int128), CAST(a AS UInt8)"},
    {"time types", D::Generic,
     "SELECT CAST(a AS DATE), CAST(a AS TIME(3)), CAST(a AS TIME WITH TIME ZONE), CAST(a AS TIMESTAMP), "
     "CAST(a AS TIMESTAMP(6) WITHOUT TIME ZONE), CAST(a AS TIMESTAMPTZ), CAST(a AS DATETIME), CAST(a AS INTERVAL)",
     nullptr},
    {"other types", D::Generic, "SELECT CAST(a AS BOOL), CAST(a AS BOOLEAN), CAST(a AS JSON), CAST(a AS JSONB), CAST(a AS UUID)",
     nullptr},
    {"nested types", D::Generic,
     "SELECT CAST(a AS INT[]), CAST(a AS TEXT[3][]), CAST(a AS INTEGER ARRAY), CAST(a AS ARRAY<ARRAY<INT>>), "
     "CAST(a AS STRUCT<x INT, y ARRAY<STRING>>), CAST(a AS MAP<STRING, INT>), CAST(a AS ARRAY)",
     nullptr},
    {"hive struct", D::Hive, "SELECT CAST(a AS STRUCT<x:INT, y:STRING>)", nullptr},
    {"parenthesised nested types", D::ClickHouse, "SELECT CAST(a AS ARRAY(Int32)), CAST(a AS MAP(STRING, UInt8))", nullptr},
    {"enum and custom types", D::Generic,
     "SELECT CAST(a AS ENUM('x', 'y')), CAST(a AS NUMBER(10,2)), CAST(a AS public.mood), CAST(a AS Nullable(String))",
     "SELECT CAST(a AS ENUM('x', 'y')), CAST(a AS NUMBER(10, 2)), CAST(a AS public.mood), CAST(a AS Nullable(String))"},
};

// Holds no state and needs no set-up; it ties the row type to the test body. GoogleTest keeps its
// own copies of the rows and builds a new fixture object for each test, so one row cannot affect
// another. Row has no print operator, so GoogleTest can show a failing parameter only as raw
// bytes; the messages in the body name the family for that reason.
class RoundTrip : public ::testing::TestWithParam<Row> {};

// The checks catch different mistakes. The first parse shows that the dialect accepts the input.
// The text comparison shows what the tree lost or changed on the way. The second parse shows that
// the printed text can be read and means the same. Where the expected text is null, a passing
// comparison makes the second text identical to the first, so the tree check matters most in rows
// that spell out another text, such as !! (a + 1) printed as !!(a + 1).
TEST_P(RoundTrip, PrintsCanonicallyAndParsesBack) {
  // Refers to the parameter that GoogleTest stores, which outlives the test body, so no copy is
  // needed.
  const Row& row = GetParam();
  // The result holds either the list of statements or an error, so it has to be tested before it
  // is dereferenced. All statements of a row arrive in this one list and are printed and compared
  // together.
  auto first = g::parse_statements(row.input, row.dialect);
  // ASSERT leaves the test body on failure, which keeps the lines below from dereferencing a
  // result that holds an error. The streamed part of a GoogleTest assertion is evaluated only when
  // the assertion fails, so error() is read only when there is an error to read.
  ASSERT_TRUE(first) << row.family << ": " << first.error().message;
  // No dialect is passed here, so what differs between dialects has to come out of the tree. The
  // quote style of a name is one such thing: the rows for quoted names expect double quotes,
  // backticks and brackets back, each as written. For a list of several statements the printer
  // also supplies the separators, and the rows expect none at the end.
  const std::string printed = g::to_sql(*first);
  // The left side is a std::string, so this compares characters and not the addresses of two
  // pointers. EXPECT lets the test go on after a mismatch, so a single run also tells whether the
  // unexpected text still parses to the same tree. That separates a change of spelling from a
  // change of meaning.
  EXPECT_EQ(printed, row.printed ? row.printed : row.input) << row.family;
  // The text goes back through the row's own dialect because canonical text keeps dialect
  // spellings, such as a DIV b or LIMIT 10%, and does not turn them into a common form. It is the
  // printer's real output that is parsed, not the text expected by the row, so this step still
  // tests the printer when the two differ.
  auto again = g::parse_statements(printed, row.dialect);
  // A failure here means that the printer wrote something the parser cannot read, as would happen
  // if a name with a space in it lost its quotes. The printed text is added to the message because
  // the table need not contain it. ASSERT again guards the dereference that follows.
  ASSERT_TRUE(again) << row.family << ": " << again.error().message << "\n" << printed;
  // Source positions take no part in tree equality, so nodes that moved because the printer
  // dropped or added a space still compare equal. Both trees come from the parser, so whatever the
  // first parse leaves out is absent from both and cannot be noticed here: xmlroot(x, version
  // '1.0', standalone yes) has to equal the tree of xmlroot(x, '1.0'). Such a loss is visible only
  // in the expected text of the row, which is why that text deserves care when a row is added.
  EXPECT_TRUE(*again == *first) << row.family << ": the printed text parses to another tree\n" << printed;
}

// GoogleTest calls this for each row to get the last part of the test's name, where it accepts
// only letters, digits and underscores. Without it the tests would be numbered by position, and
// inserting a row would rename all those after it.
std::string row_name(const ::testing::TestParamInfo<Row>& info) {
  std::string name;
  // Each character yields exactly one, so runs are not merged: "natural, apply and asof" becomes
  // natural__apply_and_asof, with one underscore for the comma and one for the space. The cast is
  // needed because isalnum is undefined for negative values other than EOF, which a signed char
  // gives for bytes above 127.
  for (const char* p = info.param.family; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}

// Makes one test per row, with a full name such as
// Families/RoundTrip.PrintsCanonicallyAndParsesBack/integer_division, so a filter can pick a
// single family and a failed assertion in one row leaves the others running. Without this line the
// body above would have no rows to run on. ValuesIn takes the length from the array's type, so a
// new row in the table needs no change here.
INSTANTIATE_TEST_SUITE_P(Families, RoundTrip, ::testing::ValuesIn(kRows), row_name);

}  // namespace
