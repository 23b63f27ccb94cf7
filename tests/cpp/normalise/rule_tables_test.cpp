// The rows the normaliser's kind tables are built from: a leading or after row that names no kind
// would never be tried, a kind set must hold exactly the kinds it was made of, at both ends of the
// kind range, a rule must decline for the pairs its row leaves out (it is not called there), and
// the kinds and pairs the rows name must neither keep a rule from a node it acts on nor change
// what a walk answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "../transforms/transform_cases.hpp"
#include "sql/dialect_type.hpp"
#include "sql/pipeline/kit/nodes.hpp"
#include "sql/pipeline/kit/tree_search.hpp"
#include "sql/pipeline/kit/walk.hpp"
#include "sql/pipeline/normalise/frame.hpp"
#include "sql/pipeline/normalise/normaliser.hpp"
#include "sql/pipeline/schedule.hpp"

namespace vernatic::normalise {
namespace {

using T = DialectType;

TEST(RuleTables, EveryLeadingAndAfterRowNamesAKind) {
  for (const auto& [name, rows] : {std::pair{"leading", kLeadingRules}, std::pair{"after", kAfterRules}})
    for (std::size_t i = 0; i < rows.size(); ++i) {
      bool any = false;
      for (std::size_t k = 1; k <= kKindCount && !any; ++k) any = rows[i].kinds.has(static_cast<Kind>(k));
      EXPECT_TRUE(any) << name << " row " << i;
    }
}

// Each after rule and each rule with a pair gate, on a node of its kinds for a pair inside its
// gate, and outside it where a rule of the same kind would otherwise act.
TEST(RuleTables, RulesFireOnTheirKindsForTheirPairs) {
  static constexpr transform_test::Case kCases[] = {
      // after rules
      {T::PostgreSQL, T::TSQL, "SELECT a + INTERVAL '1' DAY", "SELECT DATEADD(DAY, 1, a)"},
      {T::PostgreSQL, T::DuckDB, "SELECT a BETWEEN SYMMETRIC 1 AND 2", "SELECT (a BETWEEN 1 AND 2 OR a BETWEEN 2 AND 1)"},
      {T::PostgreSQL, T::Doris, "SELECT a ILIKE 'x%'", "SELECT LOWER(a) LIKE LOWER('x%')"},
      {T::Oracle, T::PostgreSQL, "SELECT DBMS_RANDOM.VALUE() FROM dual", "SELECT RANDOM()"},
      {T::PostgreSQL, T::ClickHouse, "SELECT TRIM('x' FROM a)", "SELECT TRIM(BOTH 'x' FROM a)"},
      {T::PostgreSQL, T::Trino, "BEGIN TRANSACTION", "START TRANSACTION"},
      {T::PostgreSQL, T::Trino, "SELECT a IS TRUE", "SELECT a"},
      {T::Snowflake, T::PostgreSQL, "SELECT REGEXP_REPLACE(a, 'x', 'y')", "SELECT REGEXP_REPLACE(a, 'x', 'y', 'g')"},
      // rules with a pair gate
      {T::TSQL, T::Spark, "SELECT @a FROM t", "SELECT ${a} FROM t"},
      {T::Generic, T::PostgreSQL, "SELECT @a, STRAIGHT_JOIN FROM t", "SELECT @a, STRAIGHT_JOIN FROM t"},
      {T::DuckDB, T::MySQL, "SELECT STRAIGHT_JOIN FROM t", "SELECT `straight_join` FROM t"},
      {T::TSQL, T::PostgreSQL, "SELECT a FROM t WITH (NOLOCK)", "SELECT a FROM t"},
      {T::Generic, T::PostgreSQL, "SELECT a FROM t WITH (NOLOCK)", "SELECT a FROM t WITH (NOLOCK)"},
      {T::TSQL, T::PostgreSQL, "SELECT a FROM #tmp", "SELECT a FROM tmp"},
      {T::DuckDB, T::Snowflake, "SELECT a FROM t TABLESAMPLE (10 ROWS)", "SELECT a FROM t TABLESAMPLE (10)"},
      {T::Snowflake, T::Snowflake, "SELECT a FROM t TABLESAMPLE (10 ROWS)", "SELECT a FROM t TABLESAMPLE BERNOULLI (10 ROWS)"},
  };
  transform_test::expect_cases(kCases);
}

// The walk skips the kinds no rule can act on for the pair; a walk that offers every node to the
// rules must give the same tree, or the same error, for every pair.
TEST(RuleTables, PassingOverKindsChangesNoAnswer) {
  static constexpr std::string_view kStatements[] = {
      "SELECT @a, STRAIGHT_JOIN, x.y, 'e', 1 + 2 * c FROM t WITH (NOLOCK) JOIN #tmp AS u ON t.id = u.id "
      "WHERE a BETWEEN SYMMETRIC 1 AND 2 AND b ILIKE 'x%' AND c IS TRUE ORDER BY a DESC NULLS FIRST",
      "SELECT CASE WHEN a > 0 THEN TRIM('x' FROM b) ELSE REGEXP_REPLACE(b, 'x', 'y') END, "
      "COUNT(DISTINCT a) OVER (PARTITION BY b ORDER BY c) FROM t TABLESAMPLE (10 ROWS) GROUP BY a, b HAVING SUM(c) > 1",
      "WITH q AS (SELECT CAST(a AS INT) AS a FROM t) SELECT a + INTERVAL '1' DAY FROM q UNION ALL SELECT 1",
      "INSERT INTO t (a, b) VALUES (1, 'x'), (2, NULL)",
      "UPDATE t SET a = a + 1 WHERE b IN (SELECT b FROM u)",
      // Nodes the walk keeps for some pairs and offers for others: typed and escaped literals,
      // arithmetic on text, BETWEEN with and without SYMMETRIC, in tolerant slots too.
      "SELECT TIMESTAMP '2020-01-01 10:00:00', DATE '2020-01-01', E'a\\nb', E'c', 'x' || 1 + '2', -'3', 4 % 2 FROM t "
      "WHERE a BETWEEN 1 AND 2 ORDER BY CASE WHEN a = TIMESTAMP '2020-01-01 10:00:00' THEN '1' + 1 ELSE 2 END",
      "WITH q AS (SELECT a BETWEEN SYMMETRIC 2 AND 1 AS s, a BETWEEN 1 AND 2 AS p, 'a' - 1 AS d FROM t) SELECT * FROM q",
  };
  for (DialectType source : kAllDialects)
    for (std::string_view sql : kStatements) {
      auto parsed = lib::parse_one(sql, source);
      if (!parsed) continue;
      for (DialectType target : kAllDialects) {
        SCOPED_TRACE(std::string(sql) + " / " + std::to_string(static_cast<int>(source)) + " -> " +
                     std::to_string(static_cast<int>(target)));
        auto skipping = dialects::walk_cross_dialect_rewrite(parsed->clone(), source, target);
        auto offering = rewrite_walk(parsed->clone(), [&](Expression node) {
          return dialects::cross_dialect_rewrite(std::move(node), source, target);
        });
        ASSERT_EQ(skipping.has_value(), offering.has_value());
        if (skipping)
          EXPECT_TRUE(*skipping == *offering);
        else
          EXPECT_EQ(skipping.error().to_string(), offering.error().to_string());
      }
    }
}

// A leading or after rule is called only for the pairs its row names, and an arm rule only for
// the pairs its gate names, so it must decline every node of its kinds for any other pair. Each
// statement puts before some gated rule a node it acts on inside its pairs (read from the first
// source that parses it).
TEST(RuleTables, GatedRulesDeclineOutsideTheirPairs) {
  static constexpr std::string_view kStatements[] = {
      "SELECT @a, @@b FROM t",
      "SET @a = 1",
      "SELECT CAST([STRUCT(1, 'x')] AS ARRAY<STRUCT<a INT64, b STRING>>)",
      "SELECT AS STRUCT 1 AS a, 'x' AS b",
      "SELECT TRUE IS TRUE, a IS NOT FALSE",
      "CREATE TABLE `p.d.t` (a INT64)",
      "SELECT LENGTH(a), t.arr[OFFSET(1)] FROM t",
      "SELECT * FROM UNNEST([1, 2]) AS x",
      "SELECT * FROM GENERATE_SERIES(1, 3) AS s(v)",
      "SELECT 1 IN UNNEST([1, 2])",
      "SELECT x FROM t, t.arr AS x",
      "SELECT x FROM t CROSS JOIN UNNEST(t.arr) AS u(x)",
      "SELECT UNNEST(ARRAY[1, 2])",
      "DELETE FROM t u WHERE u.a = 1",
      "SELECT 1 UNION SELECT 2 INTERSECT ALL SELECT 3",
      "SELECT MAP('a', 1), a / b FROM t",
      "CREATE DATABASE d",
      "DROP DATABASE d",
      "SELECT CAST(a AS Nullable(Int32)) FROM t",
      "SELECT ARRAY_CONCAT_AGG(a) FROM t",
      "SELECT a + INTERVAL '1' DAY, a - INTERVAL '1' DAY FROM t",
      "SELECT a BETWEEN SYMMETRIC 1 AND 2, b ILIKE 'x%', TRIM('x' FROM c) FROM t",
      "SELECT DBMS_RANDOM.VALUE() FROM dual",
      "BEGIN TRANSACTION",
      "SELECT REGEXP_REPLACE(a, 'x', 'y'), set_config('a', 'b', false), pg_catalog.set_config('a', 'b', false)",
      "SELECT a FROM t STRAIGHT_JOIN u ON t.a = u.a",
      "SELECT * FROM #tmp",
      "SELECT COUNT(*) FILTER (WHERE a > 1), SUM(b) FILTER (WHERE c), MEDIAN(d) FILTER (WHERE e) FROM t",
      "SELECT INTERVAL '1.5' HOUR, INTERVAL '1 day 2 hours', INTERVAL '2' MONTH",
      "SELECT INTERVAL '1:30' HOUR_MINUTE, INTERVAL 1.5 DAY, DATE_ADD(a, INTERVAL '1-2' YEAR_MONTH) FROM t",
  };
  static constexpr DialectType kSources[] = {T::Generic, T::BigQuery, T::TSQL, T::DuckDB, T::PostgreSQL,
                                             T::ClickHouse, T::Oracle, T::Snowflake, T::MySQL};
  const auto declines_outside = [](Rule rule, DialectSet from, DialectSet to, const Expression& node,
                                   const std::string& what) {
    for (DialectType source : kAllDialects)
      for (DialectType target : kAllDialects) {
        const Pair pair{source, target};
        if (pair.from(from) && pair.to(to)) continue;
        Expression copy = node.clone();
        EXPECT_TRUE(rule(copy, pair).declined())
            << what << " on " << node.kind_name() << ", " << static_cast<int>(source) << " -> " << static_cast<int>(target);
      }
  };
  for (std::string_view sql : kStatements) {
    std::optional<Expression> tree;
    for (DialectType source : kSources)
      if (auto parsed = lib::parse_one(sql, source)) {
        tree = std::move(*parsed);
        break;
      }
    ASSERT_TRUE(tree) << sql;
    xform::any_node_where(*tree, [&](const Expression& node) {
      for (const auto& rows : {kLeadingRules, kAfterRules})
        for (std::size_t i = 0; i < rows.size(); ++i) {
          const KindRule& row = rows[i];
          if (!row.kinds.has(node.kind()) || (row.from == sets::kAny && row.to == sets::kAny)) continue;
          declines_outside(row.rule, row.from, row.to, node, std::string(sql) + ": row " + std::to_string(i));
        }
      for (const auto& arms : {kKindArms, kAggregateArms})
        for (const KindArm& arm : arms) {
          if (arm.kind != node.kind()) continue;
          for (std::size_t r = 0; r < arm.rules.size(); ++r)
            for (const auto& gates : {kArmGates, kAggregateArmGates, kKindRuleArmGates})
              for (const RuleGate& g : gates)
                if (g.rule == arm.rules[r])
                  declines_outside(g.rule, g.from, g.to, node, std::string(sql) + ": arm rule " + std::to_string(r));
        }
      return false;
    });
  }
}

// A rule's node test and pair test (RuleScreen, KindRule::may_act and reaches) must be exactly
// its own first tests: on every node of its kinds the test rejects, for every pair, and for every
// pair the test rejects, the rule declines. The statements hold nodes of the screened kinds that
// the tests accept and reject, read by sources that spell them apart; a cast's type is offered as
// the type node the walk hands the rules.
TEST(RuleTables, ScreenedRulesDeclineWhatTheyReject) {
  static constexpr std::string_view kStatements[] = {
      "SELECT '2024-02-29' + INTERVAL 1 DAY, INTERVAL 1 MONTH + '2024-02-29 10:00:00', 'x' - INTERVAL 1 DAY",
      "SELECT TIMESTAMP '2020-01-01 10:00:00', DATE '2020-01-01', TIME '10:00:00', 'x', 1, NULL, TRUE, X'AB' FROM t",
      "SELECT E'a\\nb', E'c', E'\\t', N'd', 1.5e3, 'e\tf' FROM t",
      "SELECT 'x' || 1 + '2', -'3', 4 % 2, a * 'b', (a || 'c') / 2, CAST(a AS TEXT) - 1, -a FROM t",
      "SELECT a BETWEEN SYMMETRIC 2 AND 1, a NOT BETWEEN SYMMETRIC 1 AND 2, a BETWEEN 1 AND 2 FROM t",
      // aggregates with and without FILTER, a NULL argument, a DISTINCT tuple
      "SELECT SUM(NULL), AVG(NULL), SUM(a), AVG(a * (1 - b)), MIN(a), MAX(b), COUNT(*), COUNT(a), COUNT(DISTINCT a), "
      "COUNT(DISTINCT (a, b)) FROM t",
      "SELECT SUM(a) FILTER (WHERE b > 0), AVG(NULL) FILTER (WHERE b), MIN(a) FILTER (WHERE c), "
      "COUNT(*) FILTER (WHERE a > 1), COUNT(DISTINCT a) FILTER (WHERE b), STRING_AGG(a, ',') FILTER (WHERE b) FROM t",
      // a date moved by an interval, by days, by months; a date less a date; sums of numbers
      "SELECT DATE '1998-12-01' - INTERVAL '90' DAY, DATE '1994-01-01' + INTERVAL '1' YEAR, a + INTERVAL '3' MONTH, "
      "INTERVAL '1' DAY + a, DATE '2020-01-31' + INTERVAL '1' MONTH, DATE '2020-01-15' - INTERVAL '2' QUARTER, "
      "a + INTERVAL (b) HOUR, a - INTERVAL '1' YEAR - INTERVAL '2' MONTH FROM t",
      "SELECT DATE '2020-01-01' - DATE '2019-01-01', a - DATE '2020-01-01', DATE '2020-01-01' - a, DATE '2020-01-01' + 30, "
      "CURRENT_DATE - 7, 3 + CURRENT_DATE, DATE '2020-01-01' + a, CAST(a AS DATE) - 1.5, DATE '2020-01-01' - -1, "
      "DATE '2020-01-01' + '1', a + 1, a - b, (a + b) - c FROM t",
      // operators over untyped NULLs alone and beside a value
      "SELECT NULL - NULL, NULL * (NULL), NULL + a, a / NULL FROM t",
      // intervals of several spellings
      "SELECT INTERVAL '90' DAY, INTERVAL 5 DAY, INTERVAL '1.5' HOUR, INTERVAL 1.5 DAY, INTERVAL '2.5' SECOND, "
      "INTERVAL -1.5 MINUTE, INTERVAL '100' DAY, INTERVAL '3' QUARTER, INTERVAL '2' WEEK FROM t",
      "SELECT INTERVAL '1 day 2 hours', INTERVAL '2 days', INTERVAL '1.5 days', INTERVAL '3' FROM t",
      "SELECT INTERVAL '1:30' HOUR_MINUTE, INTERVAL '1 2' DAY_HOUR, INTERVAL '1-2' YEAR_MONTH, INTERVAL a DAY FROM t",
      "SELECT INTERVAL '1-2' YEAR TO MONTH, INTERVAL '1 02:00' DAY TO MINUTE FROM t",
      // LIKE with and without backslashes, classes, ESCAPE, quantifiers
      "SELECT a LIKE 'x%', a LIKE '%special%requests%', a LIKE 'a\\\\b%', a LIKE '[a-c]%', a NOT LIKE b, "
      "a LIKE 'x!%' ESCAPE '!' FROM t",
      "SELECT a LIKE ANY ('x%', 'y%') FROM t",
      // divisions
      "SELECT a / b, a / NULLIF(b, 0), a / nullif(b, 0), CAST(a AS NUMERIC) / 3, a / CAST(b AS BIGNUMERIC), "
      "(CAST(a AS DECIMAL(10, 2))) / b, (a + 1) / 2, a / (b - c) FROM t",
      // date parts
      "SELECT EXTRACT(YEAR FROM a), EXTRACT(MONTH FROM a), EXTRACT(DOW FROM a), EXTRACT(WEEK FROM a), "
      "EXTRACT(EPOCH FROM a), EXTRACT(DOY FROM a), EXTRACT(ISODOW FROM a), EXTRACT(DAY FROM a), EXTRACT(SECOND FROM a) FROM t",
      "SELECT EXTRACT(DAYOFWEEK FROM a), EXTRACT(DAYOFYEAR FROM a), DAYOFWEEK(a) FROM t",
      // substrings
      "SELECT SUBSTRING(a, 1, 2), SUBSTRING(a, 0, 3), SUBSTRING(a, -2), SUBSTRING(a, 2), SUBSTRING(a, b, 1), "
      "SUBSTRING(a FROM 0 FOR 2) FROM t",
      // tables, temporary ones, sampled ones
      "SELECT * FROM t, u AS v, s.w",
      "SELECT * FROM #tmp AS x JOIN t ON x.a = t.a",
      "SELECT * FROM t TABLESAMPLE BERNOULLI (10), u TABLESAMPLE (5 ROWS), v TABLESAMPLE (20)",
      // cast types of each rule's spellings
      "SELECT CAST(a AS INT64), CAST(a AS STRING), CAST(a AS NUMERIC), CAST(a AS BIGNUMERIC), CAST(a AS DECIMAL), "
      "CAST(a AS DECIMAL(10, 2)), CAST(a AS INT), CAST(a AS DATE), CAST(a AS DATETIME) FROM t",
      "SELECT CAST(a AS TINYINT), CAST(a AS INTEGER), CAST(a AS FLOAT(24)), CAST(a AS REAL), CAST(a AS MONEY), "
      "CAST(a AS BIT), CAST(a AS DATETIME2(3)), CAST(a AS FLOAT) FROM t",
      "SELECT CAST(a AS VARCHAR2(10)), CAST(a AS NUMBER(5, 2)), CAST(a AS NUMBER), CAST(a AS VARCHAR(10)) FROM t",
      "SELECT CAST(a AS CHAR CHARACTER SET binary), CAST(a AS CHAR CHARACTER SET utf8mb4), CONVERT(a USING binary) FROM t",
      // aliases and selects, with and without UNNEST
      "SELECT x FROM t CROSS JOIN UNNEST(t.arr) AS u(x)",
      "SELECT a AS b FROM t AS t1 CROSS JOIN u JOIN v ON t1.a = v.a",
      "SELECT UNNEST(ARRAY[1, 2]) AS v, a + 1 AS b FROM t",
      "SELECT * FROM UNNEST([1, 2]) AS x",
      "SELECT x FROM t, t.arr AS x",
      "SELECT x FROM t, u",
      "SELECT AS STRUCT 1 AS a, 'x' AS b",
      "SELECT * FROM GENERATE_SERIES(1, 3) AS s(v)",
      "SELECT * FROM (SELECT 1) AS s(v)",
      // bytes literals
      "SELECT b'a', X'41' FROM t",
      // arrays sorted by their elements and by a comparator
      "SELECT ARRAY_SORT(a), ARRAY_SORT(a, (x, y) -> x - y) FROM t",
      "SELECT UNIFORM(1, 10), UNIFORM(1, 10, 7) FROM t",
      "SELECT SAFE.SUBSTR(a, 1, 2), SAFE.NOT_A_BUILTIN(a), s.SUBSTR(a, 1, 2) FROM t",
      // a part of an interval literal, and of a value
      "SELECT EXTRACT(DAY FROM INTERVAL '3 days 4 hours'), EXTRACT(DAY FROM d) FROM t",
      // a date beside a number, and the clock and fixed formats of SQLite's time calls
      "SELECT CURRENT_DATE - 1, DATE '2020-01-01' + 7, TIME(a), DATE('now') FROM t",
      // a time of day less another, and less a number
      "SELECT TIME '10:00:00' - TIME '09:00:00', CAST(a AS TIME) - 1 FROM t",
      // a date plus a time of day
      "SELECT DATE '2020-01-01' + TIME '10:00:00', TIME '10:00:00' + INTERVAL 1 HOUR FROM t",
      // a named constant of a binary float, beside a column
      "SELECT BINARY_DOUBLE_NAN, a FROM t",
  };
  struct Screened {
    Rule rule;
    KindSet kinds;
    std::vector<Kind> arm_kinds;
    bool (*reaches)(const Pair&);
    bool (*may_act)(const Expression&);
    bool has(Kind k) const { return kinds.has(k) || std::ranges::find(arm_kinds, k) != arm_kinds.end(); }
  };
  std::vector<Screened> screened;
  for (const auto& rows : {kLeadingRules, kAfterRules})
    for (const KindRule& row : rows)
      if (row.reaches || row.may_act) screened.push_back({row.rule, row.kinds, {}, row.reaches, row.may_act});
  for (const auto& screens :
       {kArmScreens, kAggregateArmScreens, kDateArmScreens, kExtractArmScreens, kStatementArmScreens})
    for (const RuleScreen& s : screens) {
      std::vector<Kind> kinds;
      for (const auto& arms : {kKindArms, kAggregateArms})
        for (const KindArm& arm : arms)
          for (Rule r : arm.rules)
            if (r == s.rule) kinds.push_back(arm.kind);
      EXPECT_FALSE(kinds.empty()) << "a screened rule in no arm";
      screened.push_back({s.rule, {}, std::move(kinds), nullptr, s.may_act});
    }
  ASSERT_GE(screened.size(), 4u);
  std::size_t tried = 0;
  // How many nodes each node test accepted and rejected: the statements must show it both.
  std::map<bool (*)(const Expression&), std::pair<std::size_t, std::size_t>> seen;
  const auto check = [&](const Expression& node, const std::string& what) {
    for (const Screened& s : screened) {
      if (!s.has(node.kind())) continue;
      const bool node_rejected = s.may_act && !s.may_act(node);
      if (s.may_act) ++(node_rejected ? seen[s.may_act].second : seen[s.may_act].first);
      for (DialectType from : kAllDialects)
        for (DialectType to : kAllDialects) {
          const Pair pair{from, to};
          if (!node_rejected && (!s.reaches || s.reaches(pair))) continue;
          ++tried;
          Expression copy = node.clone();
          EXPECT_TRUE(s.rule(copy, pair).declined())
              << what << ": " << node.kind_name() << ", " << static_cast<int>(from) << " -> " << static_cast<int>(to);
          EXPECT_TRUE(copy == node) << what << ": " << node.kind_name();
        }
    }
  };
  for (std::string_view sql : kStatements)
    for (DialectType source : {T::Generic, T::PostgreSQL, T::MySQL, T::SQLite, T::TSQL, T::BigQuery, T::DuckDB,
                               T::Snowflake, T::Oracle}) {
      auto tree = lib::parse_one(sql, source);
      if (!tree) continue;
      const std::string what = std::string(sql) + " (" + std::to_string(static_cast<int>(source)) + ")";
      xform::any_node_where(*tree, [&](const Expression& node) {
        check(node, what);
        if (const Cast* c = node.get_if<Kind::Cast>()) check(Expression::make<Kind::DataType>(deep_copy(c->to)), what);
        return false;
      });
    }
  EXPECT_GT(tried, 0u);
  for (const Screened& s : screened)
    if (s.may_act) {
      EXPECT_GT(seen[s.may_act].first, 0u) << "a node test that accepted no node";
      EXPECT_GT(seen[s.may_act].second, 0u) << "a node test that rejected no node";
    }
}

TEST(RuleTables, KindSetHoldsItsKindsOnly) {
  const Kind last = static_cast<Kind>(kKindCount);
  constexpr KindSet kSet{Kind::Literal, Kind::Union, Kind::Except};
  const KindSet ends{Kind::Literal, last};
  EXPECT_TRUE(kSet.has(Kind::Literal));
  EXPECT_TRUE(kSet.has(Kind::Union));
  EXPECT_TRUE(kSet.has(Kind::Except));
  EXPECT_FALSE(kSet.has(Kind::Intersect));
  EXPECT_FALSE(kSet.has(last));
  EXPECT_TRUE(ends.has(last));
  EXPECT_FALSE(ends.has(static_cast<Kind>(kKindCount - 1)));
  EXPECT_FALSE(KindSet{}.has(Kind::Literal));
}

// Rules sharing a kind keep their list order: the Snowflake form of ARRAY_CONCAT_AGG comes before
// the plain call; both kinds of a row fire (IS TRUE and IS FALSE).
TEST(RuleTables, SharedKindsKeepTheirOrder) {
  static constexpr transform_test::Case kCases[] = {
      {T::BigQuery, T::Snowflake, "SELECT ARRAY_CONCAT_AGG(x) FROM t", "SELECT ARRAY_FLATTEN(ARRAY_AGG(x)) FROM t"},
      {T::BigQuery, T::DuckDB, "SELECT ARRAY_CONCAT_AGG(x) FROM t", "error: Unsupported: ARRAY_CONCAT_AGG is not supported in duckdb"},
      {T::PostgreSQL, T::Snowflake, "SELECT TRUE IS TRUE, TRUE IS FALSE", "SELECT TRUE, FALSE"},
  };
  transform_test::expect_cases(kCases);
}

}  // namespace
}  // namespace vernatic::normalise
