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
};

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
      {"SELECT * FROM a PIVOT (x FOR y IN (1)) UNPIVOT (v FOR n IN (c))", Outcome::ReadsBack, {"clickhouse", "snowflake"}},
      {"SELECT * FROM a PIVOT (x FOR y IN (b))", Outcome::ReadsBack, {"clickhouse", "generic", "duckdb"}},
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
