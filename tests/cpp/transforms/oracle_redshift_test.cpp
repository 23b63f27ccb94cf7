// The Oracle and Redshift transforms through the whole transpile pipeline.
#include <gtest/gtest.h>

#include "transform_cases.hpp"

namespace vernatic {
namespace {

using transform_test::Case;
using transform_test::expect_cases;
using T = DialectType;

// The number of arguments decides the name: COALESCE(a, b) becomes NVL, while the three-argument
// call stays, since NVL takes exactly two. DBMS_RANDOM.VALUE() takes no seed, so RAND(7) loses its
// 7. CHARINDEX puts the sought text first and INSTR puts it second, so the first two arguments
// change places and the start, 3, stays last. LEN ignores trailing blanks in T-SQL, hence the
// RTRIM under LENGTH. MySQL's LOG gives NULL for zero or less where Oracle's LN fails, so a CASE
// without ELSE guards it.
TEST(OracleTransform, CallsAndNodes) {
  static constexpr Case kCases[] = {
      // TRUNC takes the date first, and a bare date TRUNC rounds to the day.
      {T::PostgreSQL, T::Oracle,
       "SELECT COALESCE(a, b), COALESCE(a, b, c), TRUNC(CURRENT_DATE), TRUNC(3.7), DATE_TRUNC('month', d) FROM t",
       "SELECT NVL(a, b), COALESCE(a, b, c), TRUNC(CURRENT_DATE, 'DD'), TRUNC(3.7), TRUNC(d, 'month') FROM t"},
      {T::PostgreSQL, T::Oracle, "SELECT a ILIKE 'x', RANDOM(), TRY_CAST(a AS INT) FROM t",
       "SELECT LOWER(a) LIKE LOWER('x'), DBMS_RANDOM.VALUE(), CAST(a AS INT DEFAULT NULL ON CONVERSION ERROR) FROM t"},
      {T::MySQL, T::Oracle, "SELECT IFNULL(a, b), NOW(), RAND(7), SUBSTRING(s, 1, 2), POW(a, 2), LOG(x) FROM t",
       "SELECT NVL(a, b), CURRENT_TIMESTAMP, DBMS_RANDOM.VALUE(), SUBSTR(s, 1, 2), POWER(a, 2), CASE WHEN x > 0 THEN LN(x) END FROM t"},
      {T::TSQL, T::Oracle, "SELECT LEN(s), GETDATE(), CHARINDEX('x', s, 3), ISNULL(a, b) FROM t",
       "SELECT LENGTH(RTRIM(s)), CURRENT_TIMESTAMP, INSTR(s, 'x', 3), NVL(a, b) FROM t"},
  };
  expect_cases(kCases);
}

TEST(RedshiftTransform, CallsNodesAndTop) {
  // An expected text that begins with "error: " stands in place of SQL where the call must be
  // refused, as for REGEXP here. COUNT_IF turns into a CASE without ELSE: a row whose test is
  // false or NULL yields NULL, which COUNT skips.
  static constexpr Case kCases[] = {
      {T::TSQL, T::Redshift, "SELECT TOP 10 a FROM t", "SELECT a FROM t LIMIT 10"},
      {T::Snowflake, T::Redshift,
       "SELECT NVL(a, b), COUNT_IF(x > 0), CONVERT_TIMEZONE('PST', ts), DATEADD(day, 3, d) FROM t",
       "SELECT COALESCE(a, b), COUNT(CASE WHEN x > 0 THEN 1 END), CONVERT_TIMEZONE('PST', ts), "
       "DATEADD(DAY, 3, d) FROM t"},
      {T::MySQL, T::Redshift, "SELECT IFNULL(a, b), NOW(), SUBSTR(s, 1), DATE_FORMAT(d, '%Y'), RAND(7) FROM t",
       "SELECT COALESCE(a, b), GETDATE(), SUBSTRING(s, 1), TO_CHAR(d, 'YYYY'), RANDOM() FROM t"},
      {T::MySQL, T::Redshift, "SELECT a REGEXP 'b' FROM t", "error: Unsupported: REGEXP_LIKE is not supported in redshift"},
      // A type word outside the list leaves CONVERT alone.
      {T::Redshift, T::Redshift, "SELECT CONVERT(varchar, x), CONVERT(real, x), NVL(a, b, c), GETDATE() FROM t",
       "SELECT CAST(x AS VARCHAR), CAST(x AS REAL), COALESCE(a, b, c), GETDATE() FROM t"},
  };
  expect_cases(kCases);
}

}  // namespace
}  // namespace vernatic
