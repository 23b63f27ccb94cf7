// The TiDB, Druid, Solr, Exasol, Drill, Doris, CockroachDB, RisingWave and Dremio transforms
// through the whole transpile pipeline, and the Exasol format conversion.
#include <gtest/gtest.h>

#include "sql/pipeline/transforms/exasol.hpp"
#include "transform_cases.hpp"

namespace vernatic {
namespace {

using transform_test::Case;
using transform_test::expect_cases;
using T = DialectType;

// In TiDB and Doris nvl(a, b) becomes IFNULL, but TiDB's one-argument NVL(a) is kept. TiDB writes
// the current time with parentheses and Doris without, and both drop the precision. Druid's MOD
// calls must nest to the left as % groups: 17 % 10 % 4 is MOD(MOD(17, 10), 4) = 3, while grouping
// to the right would give 1. Solr reads || as OR, not as joining text.
TEST(MysqlRelatives, TidbDorisDruidSolr) {
  static constexpr Case kCases[] = {
      {T::TiDB, T::TiDB,
       "SELECT nvl(a, b), NVL(a), CHARINDEX('b', s), STRFTIME('%Y', d), NOW(6), TRY_CAST(x AS INT), coalesce(a), "
       "COUNT_IF(x > 0) FROM t",
       "SELECT IFNULL(a, b), NVL(a), LOCATE('b', s), DATE_FORMAT(d, '%Y'), CURRENT_TIMESTAMP(), CAST(x AS INT), "
       "COALESCE(a), COUNT(CASE WHEN x > 0 THEN 1 END) FROM t"},
      {T::Doris, T::Doris,
       "SELECT nvl(a, b), DATE_ADD(d, 3), DATE_ADD(d, INTERVAL 3 MONTH), SUBDATE(d, 2), CHARINDEX('x', s, 5), "
       "STRFTIME(f, t), current_timestamp(3), COUNT_IF(x > 0), REGEXP_LIKE(s, 'p') FROM t",
       "SELECT IFNULL(a, b), DATE_ADD(d, INTERVAL 3 DAY), DATE_ADD(d, INTERVAL 3 MONTH), DATE_SUB(d, INTERVAL 2 DAY), "
       "LOCATE('x', s, 5), DATE_FORMAT(t, f), CURRENT_TIMESTAMP, COUNT(CASE WHEN x > 0 THEN 1 END), REGEXP(s, 'p') "
       "FROM t"},
      {T::Druid, T::Druid, "SELECT a % b % c, CURRENT_TIMESTAMP(3), current_timestamp, NOW() FROM t",
       "SELECT MOD(MOD(a, b), c), CURRENT_TIMESTAMP, CURRENT_TIMESTAMP, NOW() FROM t"},
      {T::Solr, T::Solr, "SELECT a || b || c, a OR b FROM t", "SELECT a OR b OR c, a OR b FROM t"},
  };
  expect_cases(kCases);
}

// LOCATE has the sought text first and INSTR has it second, so for CockroachDB only LOCATE is
// swapped and both end as STRPOS(s, 'x'). Likewise STRFTIME(f, t) swaps for CockroachDB, but
// Dremio's STRFTIME(a, b) keeps its order and is renamed even without arguments. Drill's
// REPEATED_COUNT takes the array alone, so SIZE loses its second argument.
TEST(PostgresRelatives, CockroachRisingWaveDrillDremio) {
  static constexpr Case kCases[] = {
      {T::CockroachDB, T::CockroachDB,
       "SELECT NVL(a, b), IFNULL(a), RAND(42), LOCATE('x', s), INSTR(s, 'x'), STRFTIME(f, t), SIZE(a), "
       "GET_JSON_OBJECT(j, p), RLIKE(s, p) FROM t",
       "SELECT COALESCE(a, b), IFNULL(a), RANDOM(), STRPOS(s, 'x'), STRPOS(s, 'x'), TO_CHAR(t, f), ARRAY_LENGTH(a), "
       "JSONB_EXTRACT_PATH_TEXT(j, p), REGEXP_LIKE(s, p) FROM t"},
      {T::RisingWave, T::RisingWave,
       "SELECT NVL(a, b), GET_JSON_OBJECT(j, p), JSON_EXTRACT(j, p, q), COUNT_IF(x > 0) FROM t",
       "SELECT COALESCE(a, b), JSON_EXTRACT_PATH_TEXT(j, p), JSON_EXTRACT_PATH_TEXT(j, p, q), "
       "COUNT(CASE WHEN x > 0 THEN 1 END) FROM t"},
      {T::Drill, T::Drill,
       "SELECT SIZE(arr, 2), ARRAY_CONTAINS(arr, 3), POSITION('b', s), CURRENT_TIMESTAMP(3), date_format(d, '%Y'), "
       "POWER(a, 2), TRY_CAST(x AS INT) FROM t",
       "SELECT REPEATED_COUNT(arr), REPEATED_CONTAINS(arr, 3), STRPOS(s, 'b'), CURRENT_TIMESTAMP, TO_CHAR(d, '%Y'), "
       "POW(a, 2), CAST(x AS INT) FROM t"},
      {T::Dremio, T::Dremio,
       "SELECT bitwise_or_agg(x), STRFTIME(a, b), TIME_TO_STR(t, f), GENERATE_SERIES(1, 10, 2), REPEATSTR('ab', 3), "
       "REGEXP_MATCHES(s, p), STRFTIME() FROM t",
       "SELECT BIT_OR(x), TO_CHAR(a, b), TO_CHAR(t, f), ARRAY_GENERATE_RANGE(1, 10, 2), REPEAT('ab', 3), "
       "REGEXP_LIKE(s, p), TO_CHAR() FROM t"},
  };
  expect_cases(kCases);
}

// The bare word user and the call USER() both give CURRENT_USER. Subtracting days has no call of
// its own here: DATE_SUB(d, 3) adds -3. DATE_FORMAT casts a literal date to TIMESTAMP first, while
// TO_CHAR leaves its literal as it is. A format held in a column, fmt, cannot be translated and
// passes through. MySQL sorts NULLs first in ascending order, so the LISTAGG ordering says so
// explicitly.
TEST(ExasolTransform, OperatorsCallsAndFormats) {
  static constexpr Case kCases[] = {
      {T::Exasol, T::Exasol,
       "SELECT user, USER(), a % b, a & b, ~a, a << 2, NVL(a, b, c), NVL(a, b), SHA2(x, 512), DATE_SUB(d, 3) FROM t",
       "SELECT CURRENT_USER, CURRENT_USER, MOD(a, b), BIT_AND(a, b), BIT_NOT(a), BIT_LSHIFT(a, 2), COALESCE(a, b, c), "
       "COALESCE(a, b), HASH_SHA256(x), ADD_DAYS(d, -3) FROM t"},
      {T::Exasol, T::Exasol,
       "SELECT DATE_FORMAT('2024-01-02', '%Y-%m-%d'), TO_CHAR('2024-01-02', '%Y'), DATE_FORMAT(d, fmt), "
       "STR_TO_TIME(s, '%Y-%m-%d %H:%M:%S', e), TIME_TO_STR(d, '%H:%i:%s'), TO_DATE(s, 'yyyy-mm-dd') FROM t",
       "SELECT TO_CHAR(CAST('2024-01-02' AS TIMESTAMP), 'YYYY-MM-DD'), TO_CHAR('2024-01-02', 'YYYY'), "
       "TO_CHAR(d, fmt), TO_DATE(s, 'YYYY-MM-DD HH:MI:SS'), TO_CHAR(d, 'HH:%i:%s'), TO_DATE(s, 'YYYY-MM-DD') FROM t"},
      {T::MySQL, T::Exasol, "SELECT GROUP_CONCAT(DISTINCT x ORDER BY y SEPARATOR ','), IFNULL(a, b), WEEKOFYEAR(d) FROM t",
       "SELECT LISTAGG(DISTINCT x, ',') WITHIN GROUP (ORDER BY y NULLS FIRST), COALESCE(a, b), WEEK(d) FROM t"},
  };
  expect_cases(kCases);
}

TEST(ExasolTransform, FormatText) {
  // One input with two expected texts, since the MySQL and strftime readings of the same codes
  // differ.
  struct Row {
    std::string_view in, mysql, strftime;
  };
  // Both readings share %Y, %m, %d and %H, but %i, %s and %T are translated only by the MySQL one.
  // A code neither knows keeps its percent sign, as does a lone % at the end. %% is taken as a
  // pair, so the d in "%%d" is not read as a day. The bytes of é come through unchanged.
  static constexpr Row kRows[] = {
      {"%Y-%m-%d", "YYYY-MM-DD", "YYYY-MM-DD"},
      {"%H:%i:%s", "HH:MI:SS", "HH:%i:%s"},
      {"%T", "HH:MI:SS", "%T"},
      {"100%", "100%", "100%"},
      {"%%d", "%%d", "%%d"},
      {"%f %p", "%f %p", "%f %p"},
      {"jour %d é", "jour DD é", "jour DD é"},
  };
  for (const Row& r : kRows) {
    EXPECT_EQ(exasol::mysql_format_to_exasol(r.in), r.mysql) << r.in;
    EXPECT_EQ(exasol::strftime_format_to_exasol(r.in), r.strftime) << r.in;
  }
}

// A word may begin with a digit, so 1st_col and 2x stay whole while 12 and 1.5 remain numbers.
// MySQL's double quotes hold a string, written back in single quotes, and its backslash escape
// becomes a doubled quote. In the Redshift comment the inner opening mark is split by a space, so
// that a reader that nests comments does not wait for a second close. ClickHouse also takes # as a
// comment start.
TEST(OtherDialects, TokenizerSettings) {
  static constexpr Case kCases[] = {
      {T::MySQL, T::MySQL, "SELECT 1st_col, 2x, 12, 1.5, a XOR b, \"dq\", `bt`, 'It\\'s', 'a''b' FROM t",
       "SELECT 1st_col, 2x, 12, 1.5, a XOR b, 'dq', `bt`, 'It''s', 'a''b' FROM t"},
      {T::Redshift, T::Redshift, "SELECT a FROM t minus SELECT a FROM u", "SELECT a FROM t EXCEPT SELECT a FROM u"},
      // The first */ ends a Redshift comment, whatever it holds.
      {T::Redshift, T::Redshift, "/* one /* two */ SELECT 1", "/* one / * two */ SELECT 1"},
      {T::ClickHouse, T::ClickHouse, "SELECT 0xFF, 1_000_000, 1abc FROM t -- note",
       "SELECT 255, 1000000, 1abc FROM t /* note */"},
      {T::ClickHouse, T::ClickHouse, "SELECT 1 # note", "SELECT 1 /* note */"},
  };
  expect_cases(kCases);
}

// Every dialect here, as source and as target: deep nesting gives the engine's error, a long
// flat chain reaches every transform without growing the stack.
TEST(OtherDialects, DeepAndLongInput) {
  // Each opening call gets its own ", 2)", so the text is well formed and depth alone makes it
  // fail; with two levels it would read NVL(NVL(1, 2), 2).
  std::string nested = "SELECT ";
  for (int i = 0; i < 100000; ++i) nested += "NVL(";
  nested += "1";
  for (int i = 0; i < 100000; ++i) nested += ", 2)";
  // 20001 calls joined by 20000 plus signs, with no call inside another.
  std::string chain = "SELECT NVL(a, b)";
  for (int i = 0; i < 20000; ++i) chain += " + NVL(a, b)";
  static constexpr T kDialects[] = {T::MySQL,  T::TiDB,     T::Druid, T::Solr,  T::TSQL,        T::Fabric,     T::ClickHouse,
                                    T::Exasol, T::Oracle,   T::Redshift, T::Drill, T::Doris, T::CockroachDB, T::RisingWave,
                                    T::Dremio};
  for (T d : kDialects) {
    // Names the dialect by its enum number in a failure message, as the checks below look alike
    // for each one.
    SCOPED_TRACE(static_cast<int>(d));
    EXPECT_FALSE(lib::transpile(nested, d, T::PostgreSQL).has_value());
    EXPECT_FALSE(lib::transpile(nested, T::PostgreSQL, d).has_value());
    auto flat = lib::transpile(chain, T::Snowflake, d);
    // The error is read only when the check fails, because gtest skips the streamed message on
    // success. A failure also ends the test, leaving the later dialects untried.
    ASSERT_TRUE(flat.has_value()) << flat.error().to_string();
  }
}

}  // namespace
}  // namespace vernatic
