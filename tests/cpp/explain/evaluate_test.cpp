// The evaluation's scores and grades (bit-exact, since the grade turns on the last bits of
// the sums), the text heuristics, and explain and evaluate end to end over a schema.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/common/json_writer.hpp"
#include "engine/explain/evaluate.hpp"
#include "engine/explain/explain.hpp"

namespace quorlane::explain {
namespace {

using J = nlohmann::json;
using rules::Severity;

// Builds a lint result whose findings carry nothing but a severity, which is all style_score needs
// in these tests. The findings keep the order of the list, and that matters: the score is reduced
// finding by finding, so the same severities in another order can round differently.
rules::lint::LintResult findings(std::initializer_list<Severity> severities) {
  rules::lint::LintResult r;
  for (Severity s : severities) {
    rules::lint::LintFinding f;
    f.severity = s;
    r.findings.push_back(f);
  }
  return r;
}

// An error takes 0.2 off the style, a warning 0.1 and an info 0.05, and the result stops at zero.
// The overall score weighs syntax by 0.3, style by 0.2, safety by 0.2 and complexity by 0.3, then
// is capped at the safety. With one error and the rest perfect that gives 0.3 + 0.2 * 0.8 + 0.2 +
// 0.3 = 0.96.
TEST(EvaluateScores, StyleOverallAndGradeBitExact) {
  constexpr Severity E = Severity::Error, W = Severity::Warning, I = Severity::Info;
  struct Row {
    std::string what;
    rules::lint::LintResult lint;
    double safety;
    double style, overall;
    Grade grade;
  };
  // The long decimals are the exact doubles left by subtracting one penalty at a time. A warning
  // before two errors ends at 0.49999999999999994 and grade B, while two errors before a warning
  // end at 0.5000000000000001 and grade A. Summing the penalties first, or sorting the findings,
  // could move a query across the boundary. In the safety rows the weighted sum is 0.9 for a
  // safety of 0.5 and 0.86 for 0.7, so the cap decides; with 0.9 the sum of 0.78 is lower and
  // stands.
  const std::vector<Row> rows = {
      {"no findings", findings({}), 1.0, 1.0, 1.0, Grade::A},
      {"one error", findings({E}), 1.0, 0.8, 0.96, Grade::A},
      {"five warnings", findings({W, W, W, W, W}), 1.0, 0.5000000000000001, 0.9000000000000001, Grade::A},
      {"a warning then two errors", findings({W, E, E}), 1.0, 0.49999999999999994, 0.8999999999999999, Grade::B},
      {"five errors stop short of zero", findings({E, E, E, E, E}), 1.0, 5.551115123125783e-17, 0.8, Grade::B},
      {"ten warnings", findings({W, W, W, W, W, W, W, W, W, W}), 1.0, 1.3877787807814457e-16, 0.8, Grade::B},
      {"six errors floor at zero", findings({E, E, E, E, E, E}), 1.0, 0.0, 0.8, Grade::B},
      {"two errors and a warning", findings({E, E, W}), 1.0, 0.5000000000000001, 0.9000000000000001, Grade::A},
      {"infos", findings({I, I}), 1.0, 0.8999999999999999, 0.98, Grade::A},
      // A risky statement is graded no better than its safety.
      {"safety one half", findings({}), 0.5, 1.0, 0.5, Grade::D},
      {"safety below the rest", findings({E, E}), 0.7, 0.6000000000000001, 0.7, Grade::C},
      {"the rest below safety", findings({E, E, E, E, E, E}), 0.9, 0.0, 0.78, Grade::C},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    QualityScores s;
    s.syntax = 1.0;
    s.style = style_score(row.lint);
    s.safety = row.safety;
    s.complexity = 1.0;
    // EXPECT_EQ on doubles compares without tolerance, unlike EXPECT_DOUBLE_EQ, which accepts
    // neighbouring values and would hide a change in the order of the arithmetic.
    EXPECT_EQ(s.style, row.style);
    s.overall = overall_score(s);
    EXPECT_EQ(s.overall, row.overall);
    EXPECT_EQ(grade_of(s.overall), row.grade);
  }
}

TEST(EvaluateScores, GradeBoundariesAndPlanComplexity) {
  // Each lower bound belongs to the better grade: A from 0.9, B from 0.8, C from 0.7, D from 0.5,
  // and F below that. NaN fails every comparison with a bound, so it must fall through to F and
  // not come out as a good grade.
  for (auto [overall, grade] : std::vector<std::pair<double, const char*>>{
           {1.0, "A"}, {0.9, "A"}, {0.8999, "B"}, {0.8, "B"}, {0.7, "C"}, {0.6999, "D"}, {0.5, "D"}, {0.4999, "F"},
           {0.0, "F"}, {std::numeric_limits<double>::quiet_NaN(), "F"}})
    EXPECT_EQ(grade_name(grade_of(overall)), grade) << overall;
  // Size lowers the complexity score without reaching nothing; a cartesian product ranks below
  // any query of ordinary size.
  explain::CostSignals c;
  EXPECT_EQ(plan_complexity(c), 1.0);
  c.complexity_score = 10;
  EXPECT_EQ(plan_complexity(c), 0.5);
  c.complexity_score = 30;
  // Kept as the yardstick for the cartesian product below: a score of 30 without a cross join must
  // still rate higher than a score of 9 with one, so the flag has to weigh more than the size
  // does.
  const double big = plan_complexity(c);
  EXPECT_GT(big, 0.0);
  c.complexity_score = 9;  // two tables, one join, the product's own 5
  c.has_cross_join = true;
  EXPECT_LT(plan_complexity(c), big);
  // An invalid query with perfect other scores reaches exactly C.
  QualityScores s;
  s.syntax = 0.0;
  s.style = s.safety = s.complexity = 1.0;
  EXPECT_EQ(overall_score(s), 0.7);
  EXPECT_EQ(grade_of(overall_score(s)), Grade::C);
}

// Masking writes one blank for each byte of a literal, quoted name or comment, so offsets in the
// masked text still fit the original. A doubled quote stays inside its literal, an unclosed
// literal or block comment runs to the end, and the newline after a line comment survives. The é
// outside quotes is kept, while the quoted one becomes four blanks: two quotes and two bytes.
TEST(EvaluateHeuristics, Masking) {
  for (auto [text, masked] : std::vector<std::pair<std::string, std::string>>{
           {"SELECT 'a' FROM t", "SELECT     FROM t"},
           {"x = 'it''s' AND y", "x =         AND y"},
           {"'unterminated DROP ", "                   "},
           {"a -- DROP t\nb", "a          \nb"},
           {"a /* DROP */ b", "a            b"},
           {"a /* open", "a        "},
           // A quoted name or a dollar-quoted body is no keyword either.
           {"\"DROP \" -", "        -"},
           {"a $f$ DROP t $f$ b", "a                b"},
           {"é 'é'", "é     "}}) {
    EXPECT_EQ(mask_literals_and_comments(text), masked) << text;
    EXPECT_EQ(mask_literals_and_comments(text).size(), text.size());
  }
}

// Penalties add up per statement and stop at zero: two DROPs at 0.5 and a TRUNCATE at 0.4 would be
// 1.4, so the score is 0. A text that parses is judged by its statements, one that does not by its
// words. There GRANT and REVOKE together cost 0.3 once, and the mere word WHERE is enough to clear
// a DELETE.
TEST(EvaluateHeuristics, SafetyScore) {
  for (auto [sql, score] : std::vector<std::pair<const char*, double>>{
           {"SELECT 1", 1.0},
           // Every row removed or changed costs what TRUNCATE does.
           {"DELETE FROM t", 0.6},
           {"DELETE FROM t WHERE id = 1", 1.0},
           {"UPDATE t SET a = 1", 0.6},
           {"UPDATE t SET a = 1 WHERE id = 2", 1.0},
           {"TRUNCATE TABLE t", 0.6},
           {"DROP TABLE t", 0.5},
           {"GRANT SELECT ON t TO u", 0.7},
           {"REVOKE SELECT ON t FROM u", 0.7},
           {"DROP TABLE a; DROP TABLE b; TRUNCATE c", 0.0},
           {"SELECT * FROM t INTO OUTFILE '/tmp/x'", 0.6},
           {"SELECT 'INTO OUTFILE' FROM t", 1.0},
           // A condition every row meets, joined by OR, keeps every row.
           {"SELECT a FROM t WHERE id = 5 OR 1=1", 0.6},
           {"SELECT a FROM t WHERE id = 5 OR 'a' = 'a'", 0.6},
           {"DELETE FROM t WHERE id = 5 OR TRUE", 0.6},
           {"SELECT a FROM t WHERE 1=1 AND id = 5", 1.0},
           {"SELECT a FROM t WHERE a = 'x OR 1=1'", 1.0},
           // Texts that do not parse fall back to word tests outside literals and comments.
           {"SELECT ((( DROP TABLE t; TRUNCATE t", 1.0 - (0.5 + 0.4)},
           {"SELECT ((( 'DROP ' /* TRUNCATE */", 1.0},
           {"GRANT ((( REVOKE (((", 0.7},
           {"DELETE ((( WHERE", 1.0},
       })
    EXPECT_DOUBLE_EQ(safety_score(sql), score) << sql;
  // The loop above tolerates a few units in the last place; this repeats the fallback row without
  // tolerance, so the sum must round exactly as 1.0 - (0.5 + 0.4) does.
  EXPECT_EQ(safety_score("SELECT ((( DROP TABLE t; TRUNCATE t"), 1.0 - (0.5 + 0.4));
}

TEST(EvaluateHeuristics, ComplexityScore) {
  for (auto [sql, score] : std::vector<std::pair<const char*, double>>{
           {"SELECT a FROM t", 1.0},
           {"select a from t join u on 1=1 join v on 1=1", 1.0 - 0.2},
           {"SELECT (SELECT 1), (SELECT 2)", 1.0 - 0.15 * 2},
           {"SELECT row_number() OVER (ORDER BY a) FROM t", 0.9},
           {"SELECT 1 UNION SELECT 2", 1.0 - (0.15 + 0.1)},
           {"SELECT 1 UNION\nSELECT 2", 1.0 - 0.15},
           {"SELECT a FROM t CROSS JOIN u", 1.0 - (0.1 + 0.2)},
           {"SELECT 1 JOIN JOIN JOIN ", 0.8},  // occurrences do not overlap: two, not three
           {"a JOIN b JOIN c JOIN d JOIN e JOIN f JOIN g JOIN h JOIN i JOIN j JOIN k JOIN l", 0.0},
       })
    EXPECT_DOUBLE_EQ(complexity_score(sql), score) << sql;
}

// The schema shared by the end-to-end tests. The indentation inside the raw string is part of the
// YAML and must stay as it is.
schema::SchemaDefinition shop() {
  auto doc = schema::from_yaml_str(R"(tables:
  orders:
    columns:
      - {name: id, type: INT}
      - {name: cust, type: INT}
      - {name: amount, type: INT}
  customers:
    columns:
      - {name: id, type: INT}
      - {name: name, type: VARCHAR}
)");
  // ASSERT_TRUE returns without a value and so cannot be used in a function returning a schema. A
  // parse failure is therefore only recorded here, and the caller goes on with an empty schema.
  EXPECT_TRUE(doc.has_value());
  return doc ? *doc : schema::SchemaDefinition{};
}

TEST(ExplainEndToEnd, ValidQueriesThroughTheValidator) {
  const auto schema = shop();
  struct Row {
    const char* sql;
    const char* summary;
    std::uint64_t joins;
    std::vector<std::string> kinds;
  };
  // A comma join with a linking WHERE equality is reported as inner, just like the explicit JOIN,
  // while CROSS JOIN without such a link stays cross. An IN subquery adds a table to the count but
  // no join and no edge.
  const std::vector<Row> rows = {
      {"SELECT 1", "SELECT query with no tables", 0, {}},
      {"SELECT o.id, c.name FROM orders o JOIN customers c ON o.cust = c.id", "SELECT query reading from 2 tables with 1 join", 1, {"inner"}},
      {"SELECT o.id FROM orders o, customers c WHERE o.cust = c.id", "SELECT query reading from 2 tables with 1 join", 1, {"inner"}},
      {"SELECT o.id FROM orders o CROSS JOIN customers c", "SELECT query reading from 2 tables with 1 join", 1, {"cross"}},
      {"SELECT o.id FROM orders o LEFT JOIN customers c ON c.id = o.cust", "SELECT query reading from 2 tables with 1 join", 1, {"left"}},
      {"SELECT id FROM orders WHERE cust IN (SELECT id FROM customers)",
       "SELECT query reading from 2 tables using subqueries", 0, {}},
      {"SELECT DISTINCT cust FROM orders GROUP BY cust", "aggregate query reading from table 'orders' using DISTINCT", 0, {}},
      {"SELECT * FROM (SELECT id FROM orders) s", "SELECT query reading from table 'orders' using subqueries", 0, {}},
      {"SELECT id, row_number() OVER (PARTITION BY cust ORDER BY amount) FROM orders",
       "SELECT query reading from table 'orders' using window functions", 0, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.sql);
    const explain::ExplainResult r = explain::explain(row.sql, schema);
    // The validator's findings are printed on failure, since an invalid query has no explanation
    // to look at. The two assertions stop the test before the optional is dereferenced.
    ASSERT_TRUE(r.valid) << record::to_json(r.validation).dump();
    ASSERT_TRUE(r.explanation.has_value());
    EXPECT_GT(r.metadata.plan_node_count, 0u);
    EXPECT_EQ(r.metadata.dialect, SqlDialect::Generic);
    if (row.summary) {
      EXPECT_EQ(r.explanation->summary, row.summary);
    }
    EXPECT_EQ(r.explanation->cost_signals.join_count, row.joins);
    std::vector<std::string> kinds;
    for (const explain::JoinEdge& e : r.explanation->lineage.join_graph)
      kinds.emplace_back(explain::join_kind_name(e.join_type));
    EXPECT_EQ(kinds, row.kinds);
  }
  // A star over a derived table is a star; count(*) is not.
  EXPECT_TRUE(explain::explain("SELECT * FROM orders", schema).explanation->cost_signals.uses_select_star);
  EXPECT_TRUE(explain::explain("SELECT o.* FROM orders o", schema).explanation->cost_signals.uses_select_star);
  EXPECT_FALSE(explain::explain("SELECT count(*) FROM orders", schema).explanation->cost_signals.uses_select_star);
}

// The tables a query reads include those its subqueries read, wherever an expression stands,
// after the query's own.
TEST(ExplainEndToEnd, LineageTablesHoldWhatSubqueriesRead) {
  const auto schema = shop();
  using V = std::vector<std::string>;
  // Order is part of the expectation. In the last case the outer query has no table of its own, so
  // customers, met first in the coalesce, precedes orders, which lies one subquery deeper. The
  // self-join of orders still gives that name once.
  const std::vector<std::pair<const char*, V>> cases = {
      {"SELECT id FROM orders WHERE cust IN (SELECT id FROM customers)", {"orders", "customers"}},
      {"SELECT (SELECT max(id) FROM customers) AS m FROM orders", {"orders", "customers"}},
      {"SELECT CASE WHEN EXISTS (SELECT 1 FROM customers c WHERE c.id = o.cust) THEN 1 END AS b FROM orders o",
       {"orders", "customers"}},
      {"SELECT id FROM orders ORDER BY (SELECT max(id) FROM customers)", {"orders", "customers"}},
      {"SELECT o.id FROM orders o JOIN orders p ON p.id = o.id AND o.cust IN (SELECT id FROM customers)",
       {"orders", "customers"}},
      {"SELECT cust FROM orders GROUP BY cust HAVING count(*) > (SELECT count(*) FROM customers)",
       {"orders", "customers"}},
      {"SELECT coalesce((SELECT max(id) FROM customers WHERE id IN (SELECT cust FROM orders)), 0) AS m",
       {"customers", "orders"}},
  };
  for (const auto& [sql, tables] : cases) {
    const explain::ExplainResult r = explain::explain(sql, schema);
    ASSERT_TRUE(r.explanation) << sql;
    EXPECT_EQ(r.explanation->lineage.tables, tables) << sql;
  }
}

// An unknown column must stop the query before planning: no explanation, a node count of zero, and
// no explanation key in the JSON, rather than a null one.
TEST(ExplainEndToEnd, InvalidQueryHasNoExplanation) {
  const auto schema = shop();
  const explain::ExplainResult r = explain::explain("SELECT nope FROM orders", schema);
  EXPECT_FALSE(r.valid);
  EXPECT_FALSE(r.explanation.has_value());
  EXPECT_EQ(r.metadata.plan_node_count, 0u);
  EXPECT_EQ(r.validation.error_count, r.validation.errors.size());
  EXPECT_GE(r.validation.error_count, 1u);
  const J j = record::to_json(r);
  EXPECT_FALSE(j.contains("explanation"));
  EXPECT_EQ(j["metadata"]["dialect"], "generic");
}

// Syntax is all or nothing, and when a plan exists the complexity comes from its cost signals, not
// from the text.
TEST(EvaluateEndToEnd, ScoresOfValidAndInvalidQueries) {
  const auto schema = shop();
  const EvaluateResult ok = evaluate("SELECT id FROM orders WHERE id = 1", schema);
  EXPECT_EQ(ok.scores.syntax, 1.0);
  ASSERT_TRUE(ok.explain && ok.explain->explanation);
  EXPECT_EQ(ok.scores.complexity, plan_complexity(ok.explain->explanation->cost_signals));
  EXPECT_EQ(ok.scores.overall, overall_score(ok.scores));

  const EvaluateResult bad = evaluate("SELECT nope FROM orders", schema);
  EXPECT_EQ(bad.scores.syntax, 0.0);
  EXPECT_EQ(bad.scores.complexity, 0.0);
  // With syntax and complexity at zero, only style and safety are left. They contribute at most
  // 0.2 + 0.2 = 0.4, below the 0.5 needed for a D.
  EXPECT_EQ(bad.overall_grade, Grade::F);
  ASSERT_TRUE(bad.explain.has_value());
  EXPECT_FALSE(bad.explain->valid);
  const J j = record::to_json(bad);
  // Comparing parsed JSON ignores the order of the keys but rejects an extra or absent one.
  EXPECT_EQ(j["safety"], J::parse(R"({"score":1.0,"method":"heuristic"})"));
  EXPECT_TRUE(j.contains("validation") && j.contains("lint") && j.contains("explain"));
  EXPECT_FALSE(j["explain"].contains("explanation"));

  // With the three parts switched off, syntax and style count as perfect and the complexity falls
  // back to the text. Safety is still computed, and it caps the sum of 0.92 at 0.6.
  EvaluateOptions off;
  off.validate = off.lint = off.explain = false;
  const EvaluateResult none = evaluate("DELETE FROM orders", schema, off);
  EXPECT_EQ(none.scores.syntax, 1.0);
  EXPECT_EQ(none.scores.safety, 0.6);
  const J n = record::to_json(none);
  EXPECT_FALSE(n.contains("validation") || n.contains("lint") || n.contains("explain"));
  EXPECT_EQ(n["overall_grade"], "D");  // 0.3 + 0.2 + 0.12 + 0.3, no better than the safety
}

}  // namespace
}  // namespace quorlane::explain
