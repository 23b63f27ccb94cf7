// The lint engine as a whole: the rule table, the tag-derived findings, the order and counts of
// the result, the written form, the lines findings anchor to and which parts of a query each
// rule looks at.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "engine/common/json_writer.hpp"
#include "engine/rules/linter.hpp"
#include "fixture.hpp"

namespace {

using namespace quorlane;
using rules::lint::LintFinding;
using rules::lint::Severity;

// Drives the linter at three depths: one rule through run_rule, the whole table through run_rules,
// and the complete lint call, which adds the findings derived from tags, sorts the result and
// counts it by severity. The larger tests are tables of SQL text with the codes, lines or scopes
// expected of them, compared for equality so that an extra finding fails as surely as a missing
// one. Where lint is called for one particular finding, a LIMIT in the query keeps L030 out of the
// answer. The schema named none serves throughout, except in the one test that uses the shop
// schema.
const schema::SchemaDefinition& none() { return rule_fixtures::fixture_schema("none"); }

// Order and duplicates are kept, so comparing the returned list checks the sequence and number of
// findings as well as which codes occur.
std::vector<std::string> codes(const std::vector<LintFinding>& fs) {
  std::vector<std::string> out;
  for (const auto& f : fs) out.emplace_back(f.code);
  return out;
}

TEST(LintTable, FortySevenRulesInCodeOrderAndFiveTagCodes) {
  const auto rules = rules::lint::lint_rules();
  ASSERT_EQ(rules.size(), 47u);
  std::set<std::string_view> seen;
  for (std::size_t i = 0; i < rules.size(); ++i) {
    // With codes of equal length, comparing them as text also orders them by number: L009 comes
    // before L010.
    EXPECT_EQ(rules[i].code.size(), 4u);
    EXPECT_TRUE(seen.insert(rules[i].code).second) << rules[i].code;
    // The first rule has no predecessor to be compared with; from the second on the order is
    // strict, so equal neighbours fail too.
    if (i) {
      EXPECT_LT(rules[i - 1].code, rules[i].code);
    }
    // Addresses are compared, not contents: the lookup has to return the table's own element, and
    // separate calls of lint_rules have to show the same storage.
    EXPECT_EQ(rules::lint::find_lint_rule(rules[i].code), &rules[i]);
  }
  // L027 and L031 are codes of tag findings and so are absent from the rule table; L034, L047 and
  // L055 are in neither list. An absent code gives a null pointer, which matters because the tests
  // below dereference the lookup directly.
  for (std::string_view missing : {"L027", "L031", "L034", "L047", "L055"})
    EXPECT_EQ(rules::lint::find_lint_rule(missing), nullptr) << missing;
  std::vector<std::string_view> tags;
  for (const auto& t : rules::lint::tag_findings()) tags.push_back(t.code);
  EXPECT_EQ(tags, (std::vector<std::string_view>{"L027", "L028", "L029", "L030", "L031"}));
  std::size_t errors = 0, infos = 0;
  for (const auto& r : rules) {
    // Each comparison adds 0 or 1, so the sums count the rules of that severity.
    errors += r.severity == Severity::Error;
    infos += r.severity == Severity::Info;
  }
  EXPECT_EQ(errors, 4u);  // with L029 from the tags: five error codes
  EXPECT_EQ(infos, 11u);  // with L031: twelve info codes
}

// One parse for all rules gives what each rule finds when it parses alone.
TEST(LintTable, RulesRunTogetherGiveWhatEachGivesAlone) {
  const auto& shop = rule_fixtures::fixture_schema("shop");
  for (const std::string sql : {
           "SELECT * FROM a, b WHERE x = NULL AND y NOT IN (SELECT ref FROM u) ORDER BY 1",
           "WITH c AS (SELECT a / b AS r, first || last AS n FROM t UNION SELECT 1, 2) SELECT DISTINCT * FROM c",
           "UPDATE t SET a = 1; DELETE FROM t WHERE b = NULL; SELECT nvl(x, 0) FROM orders o LEFT JOIN users u "
           "ON u.id = o.customer_id WHERE u.status = 'x'",
       }) {
    // Collected rule by rule in table order and not sorted by line. The equality below therefore
    // also fixes the order in which run_rules returns its findings; sorting by line belongs to
    // lint.
    std::vector<LintFinding> alone;
    for (const auto& rule : rules::lint::lint_rules())
      for (auto& f : rules::lint::run_rule(rule, sql, shop)) alone.push_back(std::move(f));
    EXPECT_EQ(rules::lint::run_rules(sql, shop), alone) << sql;
  }
}

TEST(LintResult, EmptyTextIsClean) {
  const auto r = rules::lint::lint("", none());
  EXPECT_EQ(r.sql, "");
  EXPECT_TRUE(r.findings.empty());
  EXPECT_EQ(r.error_count, 0u);
  EXPECT_EQ(r.warning_count, 0u);
  EXPECT_TRUE(r.clean);
}

TEST(LintResult, SelectStarGivesTheRuleFindingAndTheUnlinedTagFinding) {
  const auto r = rules::lint::lint("SELECT * FROM t", none());
  // L001 comes from the rule table and L030 from the tags. L030 has no line and so sorts last,
  // which is why index 1 is used for it below.
  EXPECT_EQ(codes(r.findings), (std::vector<std::string>{"L001", "L030"}));
  EXPECT_EQ(r.findings[1].rule, "select-without-limit");
  EXPECT_FALSE(r.findings[1].line.has_value());
  EXPECT_EQ(r.warning_count, 2u);
  EXPECT_FALSE(r.clean);
}

TEST(LintResult, FindingsSortByLineThenCodeWithUnlinedLast) {
  // L003 and L002 on line 1 (the first DELETE and UPDATE), L009 on line 2, L030 without a line.
  const std::string sql = "DELETE FROM t; UPDATE t SET a = 1;\nSELECT a FROM t WHERE b = NULL";
  const auto r = rules::lint::lint(sql, none());
  EXPECT_EQ(codes(r.findings), (std::vector<std::string>{"L002", "L003", "L009", "L030"}));
  EXPECT_EQ(r.error_count, 3u);
  EXPECT_EQ(r.warning_count, 1u);

  std::vector<LintFinding> fs = {
      {"L031", "b", Severity::Info, "", {}, std::nullopt, {}}, {"L009", "a", Severity::Error, "", {}, 3, {}},
      {"L027", "c", Severity::Warning, "", {}, std::nullopt, {}}, {"L004", "d", Severity::Warning, "", {}, 1, {}},
      {"L001", "e", Severity::Warning, "", {}, 3, {}},           {"L004", "f", Severity::Warning, "", {}, 1, {}}};
  rules::lint::sort_findings(fs);
  std::vector<std::string> order;
  for (const auto& f : fs) order.emplace_back(f.rule);
  // Equal keys keep their order (d before f).
  EXPECT_EQ(order, (std::vector<std::string>{"d", "f", "e", "a", "c", "b"}));
}

TEST(LintResult, OneInfoFindingIsNotCleanAndCountsInNeither) {
  // Both counters stay at zero while clean is false, so the flag follows from whether there are
  // findings and cannot be computed from the two counts.
  const auto r = rules::lint::lint("CREATE OR REPLACE TABLE t (a INT)", none());
  ASSERT_EQ(codes(r.findings), (std::vector<std::string>{"L031"}));
  EXPECT_EQ(r.findings[0].severity, Severity::Info);
  EXPECT_EQ(r.error_count, 0u);
  EXPECT_EQ(r.warning_count, 0u);
  EXPECT_FALSE(r.clean);
}

TEST(LintResult, TextNoParserReadsGivesOnlyTheRawTextTag) {
  // The column list is never closed, so nothing can be learned from a syntax tree; L031 still
  // appears because its tag reads the raw text.
  const auto r = rules::lint::lint("CREATE OR REPLACE TABLE t (", none());
  EXPECT_EQ(codes(r.findings), (std::vector<std::string>{"L031"}));
  // Text that cannot be parsed yields no finding of its own. A true clean flag therefore does not
  // tell a caller that the SQL was understood.
  EXPECT_TRUE(rules::lint::lint("selec * frm t", none()).clean);
}

TEST(LintResult, AggregationBeforeJoinIsAnError) {
  // The join uses t.c, the COUNT result, and not the grouping key a. That is what makes the
  // earlier aggregation an error here.
  const auto r = rules::lint::lint(
      "WITH t AS (SELECT a, COUNT(*) AS c FROM x GROUP BY a) SELECT t.a FROM t JOIN y AS z ON t.c = z.a LIMIT 5", none());
  EXPECT_EQ(codes(r.findings), (std::vector<std::string>{"L029"}));
  EXPECT_EQ(r.error_count, 1u);
  // Joined on all its keys the grouped rows meet at most one row each way: the fan-out rule's
  // remedy, which no rule may call an error.
  for (const char* keyed :
       {"WITH t AS (SELECT a, COUNT(*) AS c FROM x GROUP BY a) SELECT t.a FROM t JOIN y AS z ON t.a = z.a LIMIT 5",
        "WITH t AS (SELECT a AS k, b, COUNT(*) AS c FROM x GROUP BY a, b) SELECT z.a FROM y z JOIN t ON z.a = t.k AND "
        "t.b = z.b LIMIT 5",
        "SELECT z.a FROM y z JOIN (SELECT a, SUM(v) AS s FROM x GROUP BY a) d ON d.a = z.a LIMIT 5"})
    EXPECT_EQ(codes(rules::lint::lint(keyed, none()).findings), std::vector<std::string>{}) << keyed;
  // The first query groups by a and b but joins on a alone, so one row of z can meet several
  // grouped rows. The second joins on the sum s, which is no grouping key.
  for (const char* fans :
       {"WITH t AS (SELECT a, b, COUNT(*) AS c FROM x GROUP BY a, b) SELECT z.a FROM y z JOIN t ON z.a = t.a LIMIT 5",
        "SELECT z.a FROM y z JOIN (SELECT a, SUM(v) AS s FROM x GROUP BY a) d ON d.s = z.a LIMIT 5"})
    EXPECT_EQ(codes(rules::lint::lint(fans, none()).findings), std::vector<std::string>{"L029"}) << fans;
}

TEST(TagFindings, FunctionListsJoinTheMessages) {
  rules::tags::TagAnalysis tags;
  tags.parse_ok = true;
  // Results built by hand, without any SQL, to cover each path: function lists spread over two
  // reports, a report with no list, a tag that did not trigger, a triggered tag without reports,
  // and a name that has no entry in the tag table.
  tags.results = {
      {"filter_has_func", true, {{"WHERE x", std::vector<std::string>{"lower"}, {}, {}},
                                 {"WHERE y", std::vector<std::string>{"trim"}, {}, {}}}},
      {"join_has_func", true, {{"a = b", std::nullopt, {}, {}}}},
      {"agg_before_join", false, {}},
      {"select_without_limit", true, {}},
      {"unknown_tag", true, {}},
  };
  const auto fs = rules::lint::tag_lint_findings(tags);
  // L029 is missing because agg_before_join did not trigger, and unknown_tag is passed over
  // without an error. The assertion is fatal because the checks below index into the list.
  ASSERT_EQ(codes(fs), (std::vector<std::string>{"L027", "L028", "L030"}));
  // The functions of separate reports are joined in report order after a colon; with no functions,
  // as in the next message, the colon is left out as well.
  EXPECT_EQ(fs[0].message, "Function applied to column in WHERE clause prevents index usage: lower, trim");
  EXPECT_EQ(fs[1].message, "Function applied to column in JOIN condition prevents join optimization");
  for (const auto& f : fs) {
    EXPECT_FALSE(f.line.has_value());
    EXPECT_TRUE(f.suggestion.has_value());
  }
  EXPECT_EQ(fs[0].rule, "function-on-filter-column");
}

TEST(LintResult, WrittenFormLeavesAbsentFieldsOut) {
  const auto r = rules::lint::lint("SELECT * FROM t", none());
  const auto j = record::to_json(r);
  EXPECT_EQ(j["sql"], "SELECT * FROM t");
  EXPECT_EQ(j["error_count"], 0);
  EXPECT_EQ(j["warning_count"], 2);
  EXPECT_EQ(j["clean"], false);
  // The written findings keep the sorted order, so index 0 is L001 with its line and index 1 is
  // L030 without one.
  const auto& lined = j["findings"][0];
  EXPECT_EQ(lined["code"], "L001");
  EXPECT_EQ(lined["severity"], "warning");
  EXPECT_EQ(lined["line"], 1);
  EXPECT_FALSE(lined.contains("column"));
  const auto& unlined = j["findings"][1];
  EXPECT_FALSE(unlined.contains("line"));
  EXPECT_FALSE(unlined.contains("column"));
  EXPECT_EQ(unlined["suggestion"], "Add a LIMIT clause to prevent unbounded result sets");
}

TEST(TagsDialect, EveryEngineDialectMapsToTheSameDialectOfTheSqlEngine) {
  // The index is cast straight to SqlDialect, so the enumerators must run from 0 in the same order
  // as kSqlDialectNames.
  for (std::size_t i = 0; i < kSqlDialectNames.size(); ++i) {
    const auto d = static_cast<SqlDialect>(i);
    const std::string_view engine_name = vernatic::dialect_name(rules::lint::dialect_for_tags(d));
    // A round trip: dialect to the engine's dialect, to that one's name, and back through the
    // spelling lookup. Two dialects mapped to the same engine dialect would fail for at least one
    // of them.
    EXPECT_EQ(sql_dialect_from_spelling(engine_name), d) << sql_dialect_name(d);
  }
}

// The line a finding is given: that of the keyword the finding is about, never an earlier
// occurrence in another clause, another statement, a CTE, a literal, a quoted name or a comment;
// lines are those of the text as received, whatever the width of its characters.
TEST(AnchorLines, TheOccurrenceTheFindingIsAbout) {
  using Lines = std::vector<std::optional<std::uint64_t>>;
  // The lines field has one entry for each expected finding, in order; nullopt stands for a
  // finding that is reported without a line.
  struct Case {
    std::string code, sql;
    Lines lines;
  };
  // Each text holds a decoy for the keyword searched for, or characters whose width changes with
  // letter case. Six ŉ make an upper-cased copy six bytes longer and four ı make it four bytes
  // shorter, so an offset taken from such a copy does not fit the received text.
  const std::vector<Case> cases = {
      {"L024", "SELECT j.json_col\nFROM a\nJOIN b ON a.x > b.y", {3}},          // ON inside JSON
      {"L024", "SELECT \"on\" FROM a\nJOIN b\n  ON a.x > b.y", {3}},            // a quoted name
      {"L003", "SELECT deleted_at FROM t;\n\nDELETE FROM t", {3}},              // DELETE inside deleted_at
      {"L003", "-- DELETE nothing yet\nDELETE FROM t", {2}},                    // a line comment
      {"L002", "UPDATE a SET x = 1 WHERE y = 2;\nUPDATE b SET x = 1", {2}},     // another statement
      {"L016", "WITH\n  y AS (SELECT max(v) FROM t),\n  x AS (SELECT 1)\nSELECT * FROM y", {3}},  // x inside max
      {"L032", "/* a / b */\nSELECT a / b FROM t", {2}},                       // a block comment
      {"L001", "WITH c AS (SELECT 1 AS k)\nSELECT *\nFROM c", {2}},            // the CTE's SELECT
      {"L001", "select 1;\n\n  SELECT * FROM t", {3}},                         // letter case ignored
      {"L004", "SELECT 'FROM a, b' AS s\nFROM a, b", {2}},                       // a string
      {"L009", "SELECT NULL AS n\nFROM t\nWHERE a = NULL", {3}},                // the select list's NULL
      {"L009", "SELECT NULL AS n\nFROM t\nWHERE NULL = a", {3}},                // NULL before its operator
      {"L009", "SELECT a = 1 AS f\nFROM t\nWHERE b = NULL\n  OR c = NULL", {3, 4}},
      {"L015", "WITH c AS (SELECT * FROM t WHERE a IN (SELECT 1))\nSELECT * FROM c\nWHERE b NOT IN (SELECT v FROM s)", {3}},
      {"L008", "SELECT a LIKE 'x' AS f FROM t\nWHERE b LIKE '%x'", {2}},       // another clause's LIKE
      {"L010", "SELECT 'count' AS w,\n  count(x) FROM t", {2}},
      {"L017", "SELECT 'UNION' AS u FROM a\nUNION\nSELECT 'x' FROM b", {2}},
      {"L006", "SELECT k FROM t\nORDER BY k;\nSELECT * FROM (SELECT * FROM s\n  ORDER BY k) d", {4}},
      {"L035", "SELECT a::int8 FROM t", {std::nullopt}},                       // no CAST written
      {"L035", "SELECT CAST(a AS text)\nFROM t\nWHERE CAST(b AS int8) = 1", {3}},
      {"L049", "SELECT * FROM a JOIN b ON b.ts < now()", {1}},                 // no WHERE: the clock itself
      {"L004", "SELECT 'ıııı'\nFROM a, b", {2}},                               // ı upper-cases to one byte
      {"L004", "SELECT 'ŉŉŉŉŉŉ' FROM t,\nu", {1}},                             // ŉ upper-cases to three bytes
      {"L018", "SELECT 'ﬀ'\r\nFROM a, b", {2}},                               // a carriage return is not a line feed
      {"L009", "SELECT 'ŉŉŉŉ' AS a, b = 1 AS c FROM t WHERE\n 'ıııı' = 'x' OR d = NULL", {2}},
  };
  for (const auto& c : cases) {
    // The lookup is dereferenced unchecked, so a case may only name codes of the rule table. A tag
    // code such as L030 would give a null pointer.
    const auto fs = rules::lint::run_rule(*rules::lint::find_lint_rule(c.code), c.sql, none());
    Lines lines;
    for (const auto& f : fs) lines.push_back(f.line);
    EXPECT_EQ(lines, c.lines) << c.code << " " << c.sql;
  }
}

// Which rules see a construct placed in each part of a query. Each rule's SELECT holds its
// fault; it is used as the whole query, as a CTE body, as a derived table, as a WHERE subquery
// and as the first branch of a top-level UNION.
TEST(Scopes, WhichPartsEachRuleLooksAt) {
  // The enumerator values also index the names array below, so the two must keep the same order.
  enum Scope { Top, Cte, Derived, WhereSub, Union };
  // Wraps the faulty SELECT in an otherwise plain query. The test asks only whether the rule
  // reports anything in the whole text, so a wrapper must not trigger a rule by itself; a new rule
  // row has to be checked against all five.
  auto place = [](const std::string& q, Scope s) {
    switch (s) {
      case Top: return q;
      case Cte: return "WITH c AS (" + q + ") SELECT c.k FROM c";
      case Derived: return "SELECT d.k FROM (" + q + ") d";
      case WhereSub: return "SELECT w.k FROM w WHERE w.k IN (" + q + ")";
      case Union: return q + " UNION ALL SELECT u.k FROM u";
    }
    // Reached only by a value outside the five enumerators; it gives the lambda a return on every
    // path.
    return q;
  };
  // The seen set is exact: a scope left out of it means that the rule must stay silent there, and
  // an empty set means silent everywhere.
  struct Row {
    std::string code, fault;
    std::set<Scope> seen;
  };
  // Some codes have two rows because the place inside the SELECT matters too. L009 is tried in
  // WHERE and in a CASE of the select list, while L013 reports a correlated IN subquery at the top
  // but a correlated EXISTS nowhere.
  const std::vector<Row> rows = {
      {"L001", "SELECT * FROM t", {Top, Derived, Union}},
      {"L004", "SELECT t.k FROM t, s", {Top}},
      {"L005", "SELECT DISTINCT t.k FROM t JOIN s ON t.k = s.k", {Top}},
      {"L008", "SELECT t.k FROM t WHERE t.n LIKE '%x'", {Top}},
      {"L009", "SELECT t.k FROM t WHERE t.n = NULL", {Top, Cte, Derived, WhereSub, Union}},
      {"L009", "SELECT CASE WHEN t.n = NULL THEN 1 END AS k FROM t", {Top, Cte, Derived, WhereSub, Union}},
      {"L013", "SELECT t.k FROM t WHERE t.k IN (SELECT s.k FROM s WHERE s.v = t.v)", {Top}},
      {"L013", "SELECT t.k FROM t WHERE EXISTS (SELECT 1 FROM s WHERE s.k = t.k)", {}},
      {"L014", "SELECT t.k FROM t WHERE lower(t.n) = 'x'", {Top}},
      {"L015", "SELECT t.k FROM t WHERE t.k NOT IN (SELECT s.v FROM s)", {Top, Cte, Derived, WhereSub, Union}},
      {"L015", "SELECT CASE WHEN t.k NOT IN (SELECT s.v FROM s) THEN 1 END AS k FROM t",
       {Top, Cte, Derived, WhereSub, Union}},
      {"L017", "SELECT t.k FROM t UNION SELECT s.k FROM s", {Top, Cte, Derived, Union}},
      {"L019", "SELECT t.k FROM (SELECT * FROM s) t", {Top, Union}},
      {"L024", "SELECT t.k FROM t JOIN s ON t.a > s.b", {Top}},
      {"L032", "SELECT t.a / t.b AS k FROM t", {Top, Cte, Union}},
      {"L033", "SELECT nvl(t.a, 0) AS k FROM t", {Top, Cte, Union}},
      {"L042", "SELECT t.k FROM t WHERE t.n LIKE 'A%'", {Top, Cte, WhereSub, Union}},
      {"L043", "SELECT t.k FROM t LEFT JOIN s ON s.k = t.k WHERE s.v = 1", {Top, Cte}},
      {"L044", "SELECT t.a || t.b AS k FROM t", {Top, Cte, WhereSub, Union}},
      {"L046", "SELECT DISTINCT t.k, rank() OVER (ORDER BY t.k) FROM t", {Top, Cte, Union}},
      {"L049", "SELECT t.k FROM t WHERE t.ts > now()", {Top, Cte, WhereSub}},
      {"L050", "SELECT t.k FROM t JOIN s ON CAST(t.k AS INT) = s.k", {Top, Cte}},
      {"L051", "SELECT t.k FROM t FULL JOIN s ON t.k = s.k", {Top, Cte}},
      {"L052", "SELECT t.k FROM t JOIN s ON 1 = 1", {Top, Cte}},
      {"L053", "SELECT t.k FROM t WHERE t.n IN (1, NULL)", {Top, Cte, WhereSub, Union}},
  };
  const Scope scopes[] = {Top, Cte, Derived, WhereSub, Union};
  const char* names[] = {"the whole query", "a CTE body", "a derived table", "a WHERE subquery", "a UNION branch"};
  for (const Row& row : rows)
    for (Scope s : scopes) {
      const std::string sql = place(row.fault, s);
      const bool found = !rules::lint::run_rule(*rules::lint::find_lint_rule(row.code), sql, none()).empty();
      // Checks both directions, so a rule that starts to see a further scope fails here until its
      // row is changed.
      EXPECT_EQ(found, row.seen.count(s) == 1) << row.code << " in " << names[s] << ": " << sql;
    }
}

TEST(Rules, LargeInListsAreCountedNotRead) {
  // Writes the numbers from 0 to n - 1 separated by commas: list(3) gives "0, 1, 2".
  auto list = [](std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += (i ? ", " : "") + std::to_string(i);
    return s;
  };
  const auto& rule = *rules::lint::find_lint_rule("L022");
  struct Case {
    std::string where;
    std::size_t findings;
  };
  // A list of 100 values is still accepted and 101 is reported. NOT IN counts, and so do lists
  // below AND, OR and parentheses; a list below a NOT operator or inside a CASE is not looked at.
  // The last case shows one finding for each list.
  const std::vector<Case> cases = {
      {"id IN (" + list(100) + ")", 0},
      {"id NOT IN (" + list(150) + ")", 1},
      {"a = 1 AND (b IN (" + list(150) + "))", 1},
      {"NOT (b IN (" + list(150) + "))", 0},
      {"CASE WHEN b IN (" + list(150) + ") THEN 1 END = 1", 0},
      {"coalesce(b, 0) IN (" + list(150) + ") OR c IN (" + list(101) + ")", 2},
  };
  for (const auto& c : cases) {
    const auto fs = rules::lint::run_rule(rule, "SELECT * FROM t WHERE " + c.where, none());
    EXPECT_EQ(fs.size(), c.findings) << c.where.substr(0, 40);
  }
  const auto fs = rules::lint::run_rule(rule, "SELECT * FROM t WHERE id IN (" + list(101) + ")", none());
  ASSERT_EQ(fs.size(), 1u);
  EXPECT_EQ(fs[0].message, "IN list has 101 values — consider using a temporary table or JOIN");
}

TEST(Rules, NullComparisonSuggestsTheTestItsOperatorMeant) {
  // The third comparison has NULL on the left, so the advice has to come from the operator and not
  // from the side NULL is on. Both <> and != are answered with the spelling !=.
  const auto fs = rules::lint::run_rule(*rules::lint::find_lint_rule("L009"),
                                   "SELECT * FROM t WHERE a = NULL AND b <> NULL AND NULL != c", none());
  ASSERT_EQ(fs.size(), 3u);
  EXPECT_EQ(fs[0].suggestion, "Use IS NULL instead of = NULL");
  EXPECT_EQ(fs[1].suggestion, "Use IS NOT NULL instead of != NULL");
  EXPECT_EQ(fs[2].suggestion, "Use IS NOT NULL instead of != NULL");
}

// Texts nested past the general parser's limit give no findings; operator chains far longer than
// any stack holds are walked.
TEST(Rules, DeepTextsNeitherCrashNorReport) {
  std::string deep = "SELECT ";
  for (int i = 0; i < 1100; ++i) deep += "(";
  deep += "1";
  for (int i = 0; i < 1100; ++i) deep += ")";
  // The comma join is a fault that L004 reports in ordinary text, so an empty result shows that
  // the rules got no tree. It goes through run_rules because lint would add the tag findings.
  EXPECT_TRUE(rules::lint::run_rules(deep + " FROM a, b", none()).empty());

  // The fault x = NULL stands at the very start of the condition, with 200,000 further OR terms
  // after it. In a left-nested tree it is the deepest node, so a walk has to go the full length to
  // reach it.
  std::string chain = "SELECT a || b FROM t WHERE x = NULL";
  for (int i = 0; i < 200000; ++i) chain += " OR x = 1";
  std::string concat = "SELECT a";
  for (int i = 0; i < 200000; ++i) concat += " || a";
  for (const std::string& sql : {chain, concat + " FROM t"}) {
    const auto r = rules::lint::lint(sql, none());
    // Being not clean proves that the long texts were examined: a parser that gave up quietly
    // would leave no findings from the rules.
    EXPECT_FALSE(r.clean);
  }
}

}  // namespace
