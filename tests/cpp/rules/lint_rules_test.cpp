// Every lint rule alone over the cases of lint.cases: the findings it gives, in order, with
// their lines and messages.
#include <gtest/gtest.h>

#include "engine/gsp/parser.hpp"
#include "engine/rules/lint/lint.hpp"
#include "fixture.hpp"

namespace {

using namespace quorlane;

// Replays the cases of a data file against the rule table, one operation for each rule. A case's
// head options choose the schema and say whether its text is meant to be unparsable; check_lint
// then runs the single rule and compares the findings one by one. The text built here goes into
// the failure messages, so a mismatch shows what the rule really gave.
std::string describe_findings(const std::vector<rules::lint::LintFinding>& fs) {
  std::string out;
  for (const auto& f : fs)
    out += "\n  " + (f.line ? std::to_string(*f.line) : std::string("-")) + " " + std::string(f.code) + " " +
           f.message;
  return out.empty() ? " (none)" : out;
}

void check_lint(const rules::lint::LintRule& rule, const rule_fixtures::FixtureCase& c) {
  const std::string code(rule.code);
  const auto options = rule_fixtures::head_options(c.head);
  const auto& schema = rule_fixtures::fixture_schema(options.count("schema") ? options.at("schema") : "none");
  // A case whose text does not parse says nothing about its rule, unless it means to.
  const bool parses = static_cast<bool>(gsp::parse_statements(c.sql, gsp::Dialect::Generic));
  EXPECT_EQ(parses, !options.count("unparsable")) << "lint.cases:" << c.line;
  const auto found = rules::lint::run_rule(rule, c.sql, schema);
  const std::string where = "lint.cases:" + std::to_string(c.line) + " " + code + "\n" + c.sql +
                            "\ngives" + describe_findings(found);
  std::vector<std::string> expect = c.expect;
  // A lone "none" means that no finding is expected; next to other lines it would count as an
  // expectation itself.
  if (expect.size() == 1 && expect[0] == "none") expect.clear();
  ASSERT_EQ(found.size(), expect.size()) << where;
  for (std::size_t i = 0; i < expect.size(); ++i) {
    const auto& f = found[i];
    EXPECT_EQ(f.code, rule.code) << where;
    EXPECT_EQ(f.rule, rule.name) << where;
    EXPECT_EQ(f.severity, rule.severity) << where;
    EXPECT_TRUE(f.suggestion.has_value()) << where;
    EXPECT_FALSE(f.column.has_value()) << where;
    const std::string& e = expect[i];
    const std::string line_word = e.substr(0, e.find(' '));
    const std::string message = e.size() > line_word.size() ? e.substr(line_word.size() + 1) : "";
    EXPECT_EQ(f.line ? std::to_string(*f.line) : "-", line_word) << where;
    EXPECT_EQ(f.message.substr(0, message.size()), message) << where;
  }
}

// One row per rule, named by its code.
TEST(LintRules, FixtureCases) {
  static const cases::Ops ops = [] {
    std::vector<cases::Op> rows;
    // The callbacks hold references to the table's own elements, so the static ops rely on the
    // table outliving them.
    for (const rules::lint::LintRule& r : rules::lint::lint_rules())
      rows.push_back(rule_fixtures::fixture_op(std::string(r.code), [&r](const rule_fixtures::FixtureCase& c) { check_lint(r, c); }));
    return cases::Ops(std::move(rows));
  }();
  EXPECT_GT(rule_fixtures::run_fixture(std::string(QL_TEST_DATA_DIR) + "/lint.cases", ops), 100u);
}

}  // namespace
