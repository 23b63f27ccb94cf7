// The check of the calls a translation writes by name against the target's builtin functions:
// a builtin of the source the target lacks is refused by name wherever it stands; the user's own
// functions pass to any target as written.
#include <gtest/gtest.h>

#include <string>

#include "sql/pipeline/schedule.hpp"

namespace vernatic {
namespace {

using T = DialectType;

std::string transpiled(std::string_view sql, T source, T target) {
  auto out = lib::transpile(sql, source, target);
  if (!out) return "error: " + out.error().to_string();
  std::string joined;
  for (const std::string& s : *out) joined += (joined.empty() ? "" : "; ") + s;
  return joined;
}

struct Case {
  T source;
  T target;
  const char* sql;
  const char* want;  // the text, or "error: ..."
};

void expect(std::span<const Case> cases) {
  for (const Case& c : cases) EXPECT_EQ(transpiled(c.sql, c.source, c.target), c.want) << c.sql;
}

constexpr const char* kSplitPartRefused = "error: Unsupported: SPLIT_PART is not supported in sqlite";

TEST(CallCheck, RefusesASourceBuiltinTheTargetLacksInEveryPosition) {
  const Case cases[] = {
      {T::PostgreSQL, T::SQLite, "SELECT split_part(a, b, 1) FROM t", kSplitPartRefused},
      {T::PostgreSQL, T::SQLite, "SELECT a FROM t WHERE split_part(a, b, 1) = c", kSplitPartRefused},
      {T::PostgreSQL, T::SQLite, "SELECT a FROM t ORDER BY split_part(a, b, 1)", kSplitPartRefused},
      {T::PostgreSQL, T::SQLite, "SELECT a FROM t GROUP BY a HAVING MAX(split_part(a, b, 1)) > 'x'", kSplitPartRefused},
      {T::PostgreSQL, T::SQLite, "SELECT a FROM t JOIN u ON split_part(t.a, u.b, 1) = u.c", kSplitPartRefused},
      {T::PostgreSQL, T::SQLite, "SELECT (SELECT split_part(a, b, 1) FROM u) FROM t", kSplitPartRefused},
      {T::PostgreSQL, T::SQLite, "WITH c AS (SELECT split_part(a, b, 1) AS x FROM t) SELECT x FROM c", kSplitPartRefused},
      {T::PostgreSQL, T::SQLite, "CREATE TABLE t (a TEXT CHECK (split_part(a, b, 1) <> ''))", kSplitPartRefused},
      {T::PostgreSQL, T::SQLite, "CREATE TABLE t (a TEXT DEFAULT split_part(b, c, 1))", kSplitPartRefused},
      {T::PostgreSQL, T::SQLite, "INSERT INTO t VALUES (split_part(a, b, 1))", kSplitPartRefused},
      {T::PostgreSQL, T::SQLite, "UPDATE t SET a = split_part(a, b, 1)", kSplitPartRefused},
      {T::PostgreSQL, T::SQLite, "DELETE FROM t WHERE split_part(a, b, 1) = 'x'", kSplitPartRefused},
      // Quoting does not make a builtin the user's: the source reads the same function.
      {T::PostgreSQL, T::SQLite, "SELECT \"split_part\"(a, b, 1) FROM t", kSplitPartRefused},
      // A qualified builtin is refused under its qualified name.
      {T::BigQuery, T::PostgreSQL, "SELECT NET.HOST(a) FROM t",
       "error: Unsupported: NET.HOST is not supported in postgresql"},
      {T::Snowflake, T::MySQL, "SELECT JAROWINKLER_SIMILARITY(a, b) FROM t",
       "error: Unsupported: JAROWINKLER_SIMILARITY is not supported in mysql"},
      // ClickHouse's names keep their spelling in the message.
      {T::ClickHouse, T::PostgreSQL, "SELECT uniqHLL12(a) FROM t",
       "error: Unsupported: uniqHLL12 is not supported in postgresql"},
  };
  expect(cases);
}

TEST(CallCheck, PassesTheUsersOwnFunctions) {
  const Case cases[] = {
      {T::PostgreSQL, T::SQLite, "SELECT my_udf(a) FROM t WHERE my_udf(b) > 1", "SELECT MY_UDF(a) FROM t WHERE MY_UDF(b) > 1"},
      {T::Snowflake, T::DuckDB, "SELECT my_udf(a) FROM t", "SELECT MY_UDF(a) FROM t"},
      // A name some other dialect has, called in a text whose dialect has it not, is the user's.
      {T::SQLite, T::PostgreSQL, "SELECT uniqexact(a) FROM t", "SELECT UNIQEXACT(a) FROM t"},
      // So is a call in a schema of theirs, whatever its last name.
      {T::PostgreSQL, T::SQLite, "SELECT myschema.split_part(a, b, 1) FROM t", "SELECT myschema.split_part(a, b, 1) FROM t"},
      {T::Snowflake, T::DuckDB, "SELECT x.now() FROM t", "SELECT x.now() FROM t"},
  };
  expect(cases);
}

TEST(CallCheck, KeepsWhatTheTargetHasAndWhatTheDialectWritesBack) {
  const Case cases[] = {
      {T::PostgreSQL, T::DuckDB, "SELECT split_part(a, b, 1) FROM t", "SELECT SPLIT_PART(a, b, 1) FROM t"},
      {T::BigQuery, T::BigQuery, "SELECT NET.HOST(a) FROM t", "SELECT NET.HOST(a) FROM t"},
      // A dialect's own text read and written back keeps its calls, builtin or not.
      {T::SQLite, T::SQLite, "SELECT STDDEV(a) FROM t", "SELECT STDDEV(a) FROM t"},
      // The generic target names no engine: nothing is refused there.
      {T::PostgreSQL, T::Generic, "SELECT split_part(a, b, 1) FROM t", "SELECT SPLIT_PART(a, b, 1) FROM t"},
  };
  expect(cases);
}

// ClickHouse's transform spells countIf and startsWith for its own output; on the way to another
// target the reader's nodes reach the target's rules, which write the target's forms.
TEST(CallCheck, ClickHouseCallsReachTheTargetsRules) {
  const Case cases[] = {
      {T::ClickHouse, T::DuckDB, "SELECT countIf(x > 1), startsWith(a, b) FROM t",
       "SELECT COUNT(CASE WHEN x > 1 THEN 1 END), STARTS_WITH(a, b) FROM t"},
      {T::ClickHouse, T::DuckDB, "SELECT endsWith(a, b) FROM t", "SELECT ENDS_WITH(a, b) FROM t"},
      {T::ClickHouse, T::SQLite, "SELECT countIf(x > 1) FROM t", "SELECT COUNT(IIF(x > 1, 1, NULL)) FROM t"},
      // Written back into ClickHouse the same calls keep its spelling.
      {T::DuckDB, T::ClickHouse, "SELECT COUNT_IF(x > 1), STARTS_WITH(a, b) FROM t",
       "SELECT countIf(x > 1), startsWith(a, b) FROM t"},
  };
  expect(cases);
}

// The call forms of a target that lacks the call: in every position, their arguments grouped, a
// repeated argument refused where it would be computed twice, and never for the user's own name.
TEST(CallForms, ACallTheTargetLacksTakesItsForm) {
  const Case cases[] = {
      {T::BigQuery, T::PostgreSQL, "SELECT a FROM t WHERE ENDS_WITH(a || b, 'x')",
       "SELECT a FROM t WHERE (SUBSTRING((a || b) FROM LENGTH((a || b)) - LENGTH('x') + 1) = 'x')"},
      {T::Snowflake, T::SQLite, "UPDATE t SET a = STARTSWITH(b, c)", "UPDATE t SET a = (SUBSTR(b, 1, LENGTH(c)) = c)"},
      {T::Snowflake, T::MySQL, "SELECT STARTSWITH(a, UUID_STRING()) FROM t",
       "error: Unsupported: STARTSWITH (written as STARTS_WITH of a nondeterministic value) is not supported in mysql"},
      {T::ClickHouse, T::PostgreSQL, "SELECT multiIf(a > 1, 'x', a > 0, 'y', 'z') FROM t",
       "SELECT CASE WHEN a > 1 THEN 'x' WHEN a > 0 THEN 'y' ELSE 'z' END FROM t"},
      {T::TSQL, T::DuckDB, "SELECT STUFF(a, 2, 3, b) FROM t",
       "SELECT CASE WHEN 2 < 1 OR 2 > LENGTH(a) OR 3 < 0 THEN NULL ELSE SUBSTRING(a, 1, 2 - 1) || COALESCE(b, '') || "
       "SUBSTRING(a, 2 + 3) END FROM t"},
      // A target that has the call keeps it.
      {T::Trino, T::PostgreSQL, "SELECT starts_with(a, b) FROM t", "SELECT STARTS_WITH(a, b) FROM t"},
      // A name the source has not is the user's own function: it takes no form, and passes where
      // the reader kept it a call.
      {T::MySQL, T::PostgreSQL, "SELECT bitand(a, b) FROM t", "SELECT BITAND(a, b) FROM t"},
      {T::MySQL, T::PostgreSQL, "SELECT ends_with(a, b) FROM t", "error: Unsupported: ENDS_WITH is not supported in postgresql"},
      // ClickHouse's date parts and approximate counts, for a target without them.
      {T::ClickHouse, T::SQLite, "SELECT toStartOfMonth(d), uniq(x) FROM t",
       "SELECT (DATE(STRFTIME('%Y-%m-01', d))), (COUNT(DISTINCT x)) FROM t"},
  };
  expect(cases);
}

}  // namespace
}  // namespace vernatic
