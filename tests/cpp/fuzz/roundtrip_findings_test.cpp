// Texts the round-trip target found written in a form that did not read back, in every dialect
// where they did so: each one now either reads, is written and reads back as the same tree and
// text, or is refused when first read.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/common/sql_dialect.hpp"
#include "engine/sqlbridge/workers.hpp"
#include "harness.hpp"

namespace {

namespace qf = quorlane::fuzz;

enum class Outcome { ReadsBack, Refused };

struct Finding {
  std::string_view sql;
  Outcome outcome;
  std::vector<std::string_view> dialects;
  // Where the text read back but meant something else, what is written now.
  std::string_view written = {};
};

const std::vector<std::string_view> kEveryDialect(quorlane::kSqlDialectNames.begin(), quorlane::kSqlDialectNames.end());

const std::vector<Finding>& findings() {
  static const std::vector<Finding> all = {
      // RENAME without TO into another schema.
      {"ALTER TABLE t RENAME TO s.u", Outcome::ReadsBack, {"mysql", "doris", "starrocks", "singlestore"}},
      {"ALTER TABLE s.t RENAME s.u", Outcome::ReadsBack, {"mysql", "singlestore"}},
      // An index after a comma keeps its own ADD.
      {"ALTER TABLE t ADD UNIQUE uk (a), ADD INDEX ix (a)",
       Outcome::ReadsBack,
       {"generic", "bigquery", "cockroachdb", "datafusion", "dremio", "drill", "druid", "dune", "exasol", "materialize",
        "presto", "risingwave", "singlestore", "snowflake", "solr", "spark", "tidb", "tsql"}},
      {"ALTER TABLE t ADD UNIQUE uk (a), ADD CHECK (a > 0), ADD CONSTRAINT c UNIQUE (b)",
       Outcome::ReadsBack,
       {"generic", "snowflake", "tsql"}},
      // A clone's version written with FOR.
      {"CREATE TABLE t DEEP CLONE src VERSION AS OF 3",
       Outcome::ReadsBack,
       {"generic", "bigquery", "dremio", "duckdb", "dune", "exasol", "fabric", "mysql", "oracle", "presto", "redshift",
        "singlestore", "snowflake", "starrocks", "tableau", "teradata", "tidb", "tsql", "postgres", "datafusion"}},
      {"CREATE TABLE t SHALLOW CLONE src FOR TIMESTAMP AS OF '2024-01-01'", Outcome::ReadsBack, {"generic", "mysql"}},
      // SHOW clauses written after FROM.
      {"SHOW TABLES IN SCHEMA s LIMIT 10 FROM 'x' LIKE 'a%'",
       Outcome::ReadsBack,
       {"generic", "databricks", "datafusion", "drill", "druid", "duckdb", "exasol", "fabric", "materialize", "presto",
        "risingwave", "sqlite", "tableau", "tsql"}},
      {"SHOW TABLES LIKE 'a%' IN SCHEMA s STARTS WITH 'a' LIMIT 10 FROM 'x'",
       Outcome::ReadsBack,
       {"athena", "bigquery", "cockroachdb", "databricks", "druid", "dune", "exasol", "fabric", "hive", "materialize",
        "mysql", "risingwave", "singlestore", "solr", "spark", "sqlite", "teradata", "tidb"}},
      {"SHOW TABLES IN SCHEMA LIMIT 10 FROM 'x' LIKE 'a%'", Outcome::ReadsBack, {"generic", "duckdb", "fabric", "doris"}},
      // A table of no columns and nothing after its name.
      {"CREATE TABLE d ()", Outcome::ReadsBack, {"generic", "duckdb", "postgres"}},
      // A row count after FETCH that is an operator.
      {"SELECT a FROM t LIMIT 1 + 1", Outcome::ReadsBack, {"oracle"}},
      {"SELECT a FROM t LIMIT 1 || b IS NULL", Outcome::ReadsBack, {"oracle"}},
      {"SELECT a FROM t ORDER BY a LIMIT CAST(1 AS INT) OFFSET 1", Outcome::ReadsBack, {"fabric", "tsql"}},
      {"SELECT a FROM t ORDER BY a LIMIT -1 OFFSET 1", Outcome::ReadsBack, {"fabric", "tsql"}},
      {"SELECT a FROM t ORDER BY a LIMIT 1 + 1 OFFSET 1", Outcome::ReadsBack, {"fabric", "tsql"}},
      // A procedure body of BEGIN ... END with IF ... END IF.
      {"CREATE PROCEDURE p() BEGIN IF a THEN SELECT 1; END IF; END", Outcome::ReadsBack, {"bigquery"}},
      // A sign or an operator is no part of a variable name: glued, @ @ would be written @@.
      {"SET @ @",
       Outcome::Refused,
       {"clickhouse", "cockroachdb", "doris", "dremio", "drill", "duckdb", "dune", "exasol", "fabric", "postgres",
        "redshift", "risingwave", "snowflake", "spark", "teradata", "tidb", "tsql"}},
      {"SET @ @ NOWAIT", Outcome::Refused, {"duckdb"}},
      {"SET @ >= 1", Outcome::Refused, {"duckdb", "mysql", "postgres"}},
      {"SET @@ SESSION.+ = 1", Outcome::Refused, {"mysql", "generic"}},
      // A unit string that is no word stays a string: written bare it would not read as one unit.
      {"SELECT DATE_ADD('|>_Aday', 5, d) FROM t",
       Outcome::ReadsBack,
       {"snowflake", "databricks", "clickhouse", "cockroachdb", "datafusion", "druid", "dune", "exasol", "fabric",
        "oracle", "redshift", "singlestore", "solr", "spark", "tableau", "teradata", "tidb", "tsql"}},
      {"SELECT DATE_PART('a b', d) FROM t",
       Outcome::ReadsBack,
       {"postgres", "duckdb", "doris", "dremio", "hive", "redshift", "spark"}},
      {"SELECT DATEADD('a b', 1, x), DATEDIFF('a b', x, y) FROM t",
       Outcome::ReadsBack,
       {"snowflake", "databricks", "cockroachdb", "datafusion", "doris", "dremio", "drill", "druid", "dune", "exasol",
        "fabric", "materialize", "oracle", "redshift", "risingwave", "singlestore", "solr", "spark", "sqlite",
        "starrocks", "tableau", "teradata", "tidb", "tsql", "clickhouse"}},
      // Drill writes ILIKE in backquotes; a keyword written bare as the right operand follows it.
      {"SELECT e ILIKE within AS x, a `ILIKE` first, e ILIKE -c, e ILIKE :p, e ILIKE x'41' FROM t", Outcome::ReadsBack, {"drill"}},
      // A table kind that lets key-value options stand alone, before a clause that takes a list.
      {"CREATE UNLOGGED TABLE x t A", Outcome::ReadsBack, {"databricks", "hive", "spark", "postgres", "generic"}},
      {"CREATE UNLOGGED TABLE x TBLPROPERTIES ('t'='a')", Outcome::ReadsBack, {"databricks", "hive", "spark"}},
      // A table's query that selects nothing, written in brackets.
      {"CREATE TABLE t ENGINE = Memory AS SELECT", Outcome::ReadsBack, {"clickhouse"}},
      // A PIVOT's IN list keeps its brackets; a bare IN names its field or is refused.
      {"SELECT * FROM a PIVOT (x FOR y IN (1)) UNPIVOT (v FOR n IN (c))", Outcome::ReadsBack, {"snowflake"}},
      // ClickHouse has neither PIVOT nor UNPIVOT: its text is refused by name, not written back.
      {"SELECT * FROM a PIVOT (x FOR y IN (1)) UNPIVOT (v FOR n IN (c))", Outcome::Refused, {"clickhouse"}},
      {"SELECT * FROM a PIVOT (x FOR y IN (b))", Outcome::ReadsBack, {"generic", "duckdb"}},
      {"SELECT * FROM a PIVOT (x FOR y IN (b))", Outcome::Refused, {"clickhouse"}},
      {"SELECT * FROM a PIVOT (x FOR y IN )", Outcome::Refused, {"generic", "snowflake", "clickhouse", "redshift", "duckdb"}},
      // A colon path key that needs quotes is bracketed once, with no dot before the bracket.
      {"SELECT j #>> '{a b,c}', j #>> '{a,)b}', j #>> '{a,b c}'", Outcome::ReadsBack, {"databricks"}},
      // Colon paths over colon paths, read back as one path, are written as one.
      {"SELECT j ->> '' ->> '', j -> 'a' ->> 'b'", Outcome::ReadsBack, {"databricks"}},
      // A cast operator after a bare ? binds to it where an IS takes one primary.
      {"SELECT a IS ?::t AS d, a IS ? :> INT", Outcome::ReadsBack, {"singlestore"}},
      // Declarations without a type after a run of names: a, b = 1 is two declarations.
      {"DECLARE\nz INT;n\n  = 1;e\nnd", Outcome::ReadsBack, {"snowflake"}},
      {"DECLARE\nzint;n\n  = 1;e\nnd", Outcome::ReadsBack, {"snowflake"}},
      // A prefixed string (R'') ends a table option before the column list, as a plain one does.
      {"CREATE MULTISET TABLE t,= R''", Outcome::ReadsBack, {"teradata"}},
      // A closing bracket ends an option's value before the column list too.
      {"CREATE TABLE t, FAL ORDINALITY ) WITH LATERALOM ='x'' ; DROP TABLu- ;-'))", Outcome::ReadsBack, {"teradata"}},
      // No option's value is a call: a parenthesis after a value word opens the column list.
      {"CREATE TABLE t, MAP = f(1) (a INT)", Outcome::Refused, {"teradata"}},
      {"CREATE TABLE t, FABLE E=Wi", Outcome::ReadsBack, {"teradata"}},
      {"CREATE TABLE t, MAP = TD_MAP1 (a INT)", Outcome::ReadsBack, {"teradata"}, "CREATE TABLE t, MAP=TD_MAP1 (a INT)"},
      // A parenthesised table parameter reads back bare, its strings quoted.
      {"CREATE TABLE t WITH (a = (b = c), d = ('x', 'it''s'))", Outcome::ReadsBack, {"snowflake"}},
      // Where the writer moves the list into WITH (...) it reads back with the same spacing.
      {"CREATE EXTERNAL TABLE t (a INT) LOCATION=@s FILE_FORMAT = (TYPE = CSV, FIELD_DELIMITER = ',', ESCAPE = 'it''s')",
       Outcome::ReadsBack, {"snowflake", "dune"}},
      {"CREATE TABLE t (a INT) FILE_FORMAT = (TYPE = CSV SKIP_HEADER = 1)", Outcome::ReadsBack, {"snowflake"}},
      // A serial column is NOT NULL: declared NULL it has no form.
      {"CREATE TABLE t (id BIGSERIAL NULL DEFAULT 'x')", Outcome::Refused, {"postgres", "materialize"}},
      {"CREATE TABLE t (id BIGSERIAL NOT NULL, b SERIAL)", Outcome::ReadsBack, {"postgres", "materialize"}},
      // A tab in an escape string goes into BigQuery's bytes literal with its quotes escaped.
      {"SELECT E'a\tb''a\tb', E'a\tb\\'c'", Outcome::ReadsBack, {"bigquery"}},
      // LIMIT beside FETCH was written as two FETCH clauses, or TOP beside FETCH.
      {"SELECT a FROM t ORDER BY a LIMIT 5 OFFSET 2 ROWS FETCH NEXT 3 ROWS ONLY",
       Outcome::Refused,
       {"generic", "postgres", "bigquery", "databricks", "duckdb", "athena", "clickhouse", "doris", "fabric", "hive",
        "mysql", "redshift", "spark", "sqlite", "starrocks", "tsql"}},
      // TOP beside a LIMIT that the pipeline made a FETCH: written LIMIT n FETCH FIRST m.
      {"SELECT TOP (3) a FROM t LIMIT 1", Outcome::Refused, {"oracle"}},
      {"SELECT TOP (3) a FROM t ORDER BY a OFFSET 1 ROWS FETCH NEXT 2 ROWS ONLY", Outcome::Refused, {"oracle"}},
      // A COLLATE after a DEFAULT value is the column's; the repeated DEFAULT took it into its value.
      {"CREATE TABLE t (c TEXT DEFAULT 'x' NOT NULL COLLATE c DEFAULT 'y')",
       Outcome::ReadsBack,
       {"postgres", "duckdb", "sqlite", "clickhouse", "databricks", "fabric", "redshift", "exasol", "mysql"}},
      {"CREATE TABLE t (c TEXT DEFAULT 'x' COLLATE c DEFAULT 'y')", Outcome::ReadsBack, {"postgres", "mysql", "duckdb"}},
      // A one-item tuple was written as a bracketed item.
      {"SELECT (a,), ((1, 2),) FROM t", Outcome::ReadsBack, {"generic", "clickhouse"}},
      // Procedure bodies with IF ... END IF, and procedure OPTIONS.
      {"CREATE PROCEDURE p AS BEGIN IF a = 1 THEN UPDATE t SET b = 1; END IF; END", Outcome::ReadsBack, {"oracle"}},
      {"CREATE PROCEDURE p() OPTIONS (strict_mode = FALSE) BEGIN SELECT 1; END", Outcome::ReadsBack, {"bigquery"}},
      // A statement's plan keeps EXPLAIN; EXPLAIN TABLE t is the plan of a query where TABLE t is one.
      {"EXPLAIN SELECT a FROM t", Outcome::ReadsBack, {"duckdb", "postgres", "clickhouse", "snowflake"}},
      {"EXPLAIN TABLE u", Outcome::ReadsBack, {"postgres", "mysql"}},
      // A colon-path key holding a quote, or after another key, written as an unterminated string or .["k"].
      {"SELECT a:x.`p\"`, a:x.`a b`.c FROM t", Outcome::ReadsBack, {"databricks"}},
      // A digit-led name after LIMIT is the row count, as after TOP: LIMIT taken as an alias left it unread.
      {"SELECT TOP 1M t FROM u", Outcome::ReadsBack, {"databricks", "hive", "spark"}},
      // A tuple's alias and DESCRIBE options read back in every dialect: AS APPLY after a tuple was
      // refused, and a string option value lost its quotes.
      {"SELECT (1, 2) APPLY, (a, b) COLUMN FROM t; DESCRIBE t a = 'x y'",
       Outcome::ReadsBack,
       {"generic", "snowflake", "postgres", "bigquery", "databricks", "duckdb", "athena", "clickhouse", "cockroachdb",
        "datafusion", "doris", "dremio", "drill", "druid", "dune", "exasol", "fabric", "hive", "materialize", "mysql",
        "oracle", "presto", "redshift", "risingwave", "singlestore", "solr", "spark", "sqlite", "starrocks", "tableau",
        "teradata", "tidb", "trino", "tsql"}},
      {"DESCRIBE t x", Outcome::Refused, {"generic", "clickhouse", "mysql", "duckdb"}},
      // Plan settings written after the statement, and = = glued into ==.
      {"EXPLAIN PLAN a = 'x y' SELECT 1; EXPLAIN b = = c", Outcome::ReadsBack, {"clickhouse"}},
      // Elsewhere options after a statement stay after it, where they are read.
      {"DESCRIBE SELECT a FROM t t a = 1", Outcome::ReadsBack, {"trino", "presto", "cockroachdb", "materialize", "mysql"}},
      // A NOT LIKE before the = of an option item took the item in, which then named no option.
      {"CREATE FUNCTION f() OPTIONS (strict_mode = a !~~ e = FALSE) AS (1)",
       Outcome::ReadsBack,
       {"generic", "bigquery", "postgres", "duckdb"}},
      // Snowflake's bare table parameters: a keyword or quoted key, and no column list.
      {"CREATE TABLE t (a INT) WITH (format='ORC', \"a b\"=1); CREATE TABLE u WITH (x=1) AS SELECT 1",
       Outcome::ReadsBack,
       {"snowflake"}},
      // A quoted colon parameter in the dialect's name quotes: :"t" is a colon before a string there.
      {"SELECT :`t`, :`a\"b`, :`c``d` FROM t",
       Outcome::ReadsBack,
       {"mysql", "bigquery", "hive", "spark", "databricks", "doris", "starrocks", "singlestore", "tidb", "solr", "drill"}},
      // PROPERTIES without a column list, as TBLPROPERTIES is written there.
      {"CREATE TABLE x TBLPROPERTIES ('a'='b')", Outcome::ReadsBack, {"doris", "starrocks"}},
      {"CREATE UNLOGGED TABLE x PROPERTIES ('t'='a')", Outcome::ReadsBack, {"doris", "starrocks"}},
      // IS before a routine's body; RETURN type after a function's parameters.
      {"CREATE PROCEDURE p IS BEGIN NULL; END", Outcome::ReadsBack, {"oracle"}},
      {"CREATE FUNCTION f RETURN NUMBER IS BEGIN RETURN 1; END", Outcome::ReadsBack, {"oracle"}},
      // A bare file path is one run of text as written; a blank inside it ends it.
      {"PUT a\"b c\"`d`.csv '@~/x'; PUT file:///a.csv @~/b",
       Outcome::ReadsBack,
       {"snowflake", "generic", "postgres", "datafusion", "duckdb", "singlestore", "tidb", "oracle", "tsql"}},
      {"PUT a CREATE 'b c'",
       Outcome::Refused,
       {"snowflake", "generic", "clickhouse", "datafusion", "duckdb", "singlestore", "tidb", "oracle", "bigquery"}},
      // Snowflake's FLATTEN columns take no types; the typed alias was written as a second alias.
      {"SELECT s.* FROM t AS s, UNNEST(s.arr) AS u(x INT)", Outcome::Refused, {"snowflake"}},
      // A dollar-quoted procedure body is the value alone: an operator after it is refused.
      {"CREATE PROCEDURE l AS $$$$ ? I", Outcome::Refused, {"postgres"}},
      {"CREATE PROCEDURE p() LANGUAGE sql AS $$ SELECT 1 $$", Outcome::ReadsBack, {"postgres"}},
      // A stage URL in a prefixed string or a quoted name keeps its quotes.
      {"CREATE OR REPLACE TRANSIENT STAGE s URL = b's3://b/p' COMMENT = \"x y\"", Outcome::ReadsBack, {"snowflake"}},
      // A bare COPY file name that is a keyword stays bare; quoted it read back as a quoted file name.
      {"COPY t (a, b) FROM WHEN WITH (FORMAT csv); COPY t FROM LATERAL",
       Outcome::ReadsBack,
       {"postgres", "duckdb", "athena", "cockroachdb", "datafusion", "dremio", "druid", "dune", "exasol", "fabric",
        "materialize", "presto", "redshift", "risingwave", "sqlite", "tableau", "trino", "tsql"}},
      // A colon-path key holding a dot or a bracket stays one key: it was written bare, as two
      // keys or a key and an index, or cut at the dot inside its brackets.
      {"SELECT a:x.`a.b`.c, a:x.`k[0]`, a:['l.b'], a:['x\\y'] FROM t",
       Outcome::ReadsBack,
       {"databricks"},
       "SELECT a:x[\"a.b\"].c, a:x[\"k[0]\"], a:[\"l.b\"], a:[\"x\\\\y\"] FROM t"},
      {"SELECT a:['k']['l.b::STRING, v:'], a:x.`q, a:['b c'], r`.c FROM t", Outcome::ReadsBack, {"databricks"}},
      // A declared type with no spelling of its own (ARRAY, INTERVAL) was written as a debug dump.
      {"DECLARE z INT ARRAY", Outcome::ReadsBack, kEveryDialect},
      {"DECLARE z INTERVAL DAY; n = 1", Outcome::ReadsBack, kEveryDialect},
      {"DECLARE a, b INT ARRAY = 1", Outcome::ReadsBack, kEveryDialect},
      // Drill's `ILIKE` before a star or a system variable is the operator.
      {"SELECT e ILIKE * / c, e ILIKE @@v FROM t", Outcome::ReadsBack, {"drill"}},
      // LOCATION with no string was written LOCATION NULL.
      {"CREATE EXTERNAL TABLE x (a INT) LOCATION LOCATION 's3://b'", Outcome::Refused, {"hive", "spark", "databricks"}},
      // A property key that is no word is a quoted name in a WITH list; a quote in a value is doubled.
      {"CREATE TABLE x (a INT) TBLPROPERTIES ('t SEMI'='v', 'k'='a''b')",
       Outcome::ReadsBack,
       {"presto", "trino"},
       "CREATE TABLE x (a INTEGER) WITH (\"t SEMI\"='v', k='a''b')"},
      {"CREATE TABLE x (a INT) TBLPROPERTIES ('t SEMI'='v', 'k'='a''b')",
       Outcome::ReadsBack,
       {"athena"},
       "CREATE TABLE x (a INT) WITH (\"t SEMI\"='v', k='a''b')"},
      // b".." is a bit string where b'..' is one: read as bytes, it was written b'..' and read back as bits.
      {"SELECT CAST(b\"x'y\" AS STRING), b\"ab\" FROM t", Outcome::ReadsBack, {"databricks", "hive", "mysql", "spark", "starrocks"}},
      // Snowflake's bare table parameters take an ARRAY[...] value, and a known kind's number value
      // before its query, as a WITH list holds them.
      {"CREATE TABLE t (a INT) WITH (PARTITIONED_BY=ARRAY['a', 'b'])",
       Outcome::ReadsBack,
       {"snowflake"},
       "CREATE TABLE t (a INT) PARTITIONED_BY=ARRAY['a', 'b']"},
      {"CREATE ICEBERG TABLE t WITH (x=1, y=ARRAY['a']) AS SELECT 1; CREATE DYNAMIC TABLE u WITH (x=1) AS SELECT 1",
       Outcome::ReadsBack,
       {"snowflake"}},
      // WITH (...) and no column list, as Hive's table properties and layout are written there.
      {"CREATE TABLE x TBLPROPERTIES ('a'='b')", Outcome::ReadsBack, {"athena", "presto", "trino"}, "CREATE TABLE x WITH (a='b')"},
      {"CREATE TABLE x PARTITIONED BY (a)", Outcome::ReadsBack, {"athena"}, "CREATE TABLE x WITH (PARTITIONED_BY=ARRAY['a'])"},
      // ALL is no TOP row count: read as a name it was written LIMIT ALL, which reads as no limit.
      {"SELECT TOP ALL a FROM t", Outcome::Refused, {"hive", "spark", "databricks", "generic", "tsql"}},
      // An option item of a chained = names no one key; the property list it is written as does not read it.
      {"CREATE TABLE t (a INT) OPTIONS (a = b = c)", Outcome::Refused, {"spark", "hive", "databricks", "generic", "postgres"}},
      {"CREATE TABLE t (a INT) OPTIONS (a = b, c = 'd')", Outcome::ReadsBack, {"spark", "hive", "databricks"}},
      // NOT names no DESCRIBE option: glued to its =, NOT= is the operator !=.
      {"DESCRIBE t NOT = 1", Outcome::Refused, {"clickhouse", "generic", "mysql", "duckdb"}},
      {"EXPLAIN NOT = 1 SELECT 1", Outcome::Refused, {"clickhouse"}},
      // A computed key right after a colon has no path before it: it was written after an empty key.
      {"SELECT a:[b.c] FROM t", Outcome::Refused, {"databricks", "snowflake"}},
      {"SELECT a:x[t.b]:[c.d] FROM t", Outcome::Refused, {"databricks"}},
      {"SELECT a:x[t.b].y, a:[b]:x FROM t", Outcome::ReadsBack, {"databricks"}},
      // An alias inside a date call's argument stays bracketed when the call becomes an operator.
      {"SELECT dateAdd(DAY, 1, d AS x), dateSub(DAY, 1, e AS y), x FROM t", Outcome::ReadsBack, {"clickhouse"}},
      // An interval amount that is an operator or a predicate keeps brackets: the amount reads only
      // up to the additive level.
      {"SELECT DATE_ADD(d, a LIKE b), DATE_ADD(d, a IS NULL), DATE_ADD(d, NOT a), DATE_ADD(d, -a) FROM t",
       Outcome::ReadsBack,
       {"bigquery"},
       "SELECT DATE_ADD(d, INTERVAL (a LIKE b) DAY), DATE_ADD(d, INTERVAL (a IS NULL) DAY), "
       "DATE_ADD(d, INTERVAL (NOT a) DAY), DATE_ADD(d, INTERVAL -a DAY) FROM t"},
      // A national string reads its backslash escapes: written escaped, they no longer double on
      // each pass.
      {"SELECT N'a\\nb', N'\\\\', N'it\\'s', N'50\\%'", Outcome::ReadsBack, {"mysql"},
       "SELECT N'a\\nb', N'\\\\', N'it''s', N'50\\\\%'"},
      // 0x alone is the empty binary string.
      {"SELECT ISNULL(a, 0x), X'', (X''), 0x AS b FROM t",
       Outcome::ReadsBack,
       {"tsql", "fabric"},
       "SELECT ISNULL(a, 0x), 0x, (0x), 0x AS b FROM t"},
      // Options after the name and no column list are written alone: the empty column list
      // written after a word value read back as that value's arguments.
      {"CREATE TABLE t, FALLBACK, CONVERT=E", Outcome::ReadsBack, {"teradata"}, "CREATE TABLE t, FALLBACK, CONVERT=E"},
      {"CREATE TABLE t, MAP=TD_MAP1", Outcome::ReadsBack, {"teradata"}, "CREATE TABLE t, MAP=TD_MAP1"},
      {"CREATE TABLE t, FALLBACK) CONVERT=E", Outcome::ReadsBack, {"teradata"}, "CREATE TABLE t, FALLBACK) CONVERT=E"},
  };
  return all;
}

[[noreturn]] void throw_failure(const std::string& what) { throw std::runtime_error(what); }

TEST(RoundtripFindings, ReadBackOrAreRefused) {
  qf::quiet_telemetry();
  qf::set_failure_handler(throw_failure);
  for (const Finding& f : findings()) {
    for (std::string_view name : f.dialects) {
      const auto d = quorlane::sql_dialect_from_name(name);
      ASSERT_TRUE(d.has_value()) << name;
      const auto t = quorlane::sqlbridge::transpile_on_thread(std::string(f.sql), *d, *d);
      if (f.outcome == Outcome::Refused) {
        EXPECT_FALSE(t.success) << name << ": " << f.sql;
        continue;
      }
      ASSERT_TRUE(t.success) << name << ": " << f.sql << "\n" << t.error.value_or("");
      if (!f.written.empty()) {
        ASSERT_EQ(t.transpiled_sql.size(), 1u) << name << ": " << f.sql;
        EXPECT_EQ(t.transpiled_sql[0], f.written) << name << ": " << f.sql;
      }
      std::string input(1, static_cast<char>(static_cast<std::uint8_t>(*d)));
      input += f.sql;
      try {
        qf::run_roundtrip(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
      } catch (const std::exception& e) {
        ADD_FAILURE() << name << ": " << f.sql << "\n" << e.what();
      }
    }
  }
  qf::set_failure_handler(nullptr);
}

}  // namespace
