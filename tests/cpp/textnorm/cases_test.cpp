// One test per case of the *.cases files: a text pass, a dialect's sequence, the INTERVAL
// rewrite, the re-parse and print, the tree rewrites and the normalisation entry, each
// from its input text to its expected text.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "case_file.hpp"
#include "engine/common/sql_dialect.hpp"
#include "engine/textnorm/driver.hpp"
#include "engine/textnorm/interval.hpp"
#include "engine/gsp/parser.hpp"
#include "engine/gsp/printer.hpp"
#include "engine/textnorm/normalize.hpp"
#include "engine/textnorm/tree.hpp"

namespace {

using textnorm_cases::Case;
namespace tn = quorlane::textnorm;

struct Outcome {
  bool ok = true;
  std::string text;
};

Outcome fault(std::string what) { return {false, std::move(what)}; }

std::optional<quorlane::SqlDialect> dialect_arg(const Case& c, std::size_t i) {
  if (i >= c.args.size()) return std::nullopt;
  return quorlane::sql_dialect_from_name(c.args[i]);
}

// `table:col,col table:col`: the tables of a schema, columns in the order given.
quorlane::schema::SchemaDefinition schema_arg(const Case& c, std::size_t from) {
  quorlane::schema::SchemaDefinition s;
  for (std::size_t i = from; i < c.args.size(); ++i) {
    const std::string& a = c.args[i];
    const auto colon = a.find(':');
    auto& table = s.tables[a.substr(0, colon)];
    if (colon == std::string::npos) continue;
    std::istringstream cols(a.substr(colon + 1));
    for (std::string col; std::getline(cols, col, ',');) table.columns.push_back({.name = col});
  }
  return s;
}

// What the validator does between its parse and planning: each statement parsed in the
// dialect's parser dialect and rewritten; printed here to be compared.
vernatic::Expected<std::string, std::string> rewrite_for_planning(std::string_view sql, quorlane::SqlDialect d,
                                                                  bool parsed_query_only) {
  auto statements = quorlane::gsp::parse_statements(sql, quorlane::gsp::dialect_for_queries(d));
  if (!statements) return vernatic::unexpected(statements.error().message);
  for (auto& s : *statements) {
    if (!parsed_query_only) tn::prepare_parsed_statement(s, d);
    else if (auto* q = s.as<quorlane::gsp::Query>()) tn::rewrite_parsed_query(*q);
  }
  return quorlane::gsp::to_sql(*statements);
}

std::string or_none(const std::optional<std::string>& s) { return s ? *s : "(none)"; }

Outcome evaluate(const Case& c) {
  if (c.op == "pass") {
    if (c.args.size() != 1) return fault("pass takes a pass name");
    const auto id = tn::pass_from_name(c.args[0]);
    if (!id) return fault("no pass named " + c.args[0]);
    return {true, tn::run_pass(*id, c.input)};
  }
  if (c.op == "dialect") {
    const auto d = dialect_arg(c, 0);
    if (!d) return fault("dialect takes a dialect name");
    return {true, tn::run_dialect_passes(c.input, *d)};
  }
  if (c.op == "interval") return {true, or_none(tn::normalize_interval_text(c.input))};
  if (c.op == "reparse") return {true, or_none(tn::reparse_and_print(c.input))};
  if (c.op == "tree" || c.op == "parsed-query") {
    const auto d = dialect_arg(c, 0);
    if (!d) return fault(c.op + " takes a dialect name");
    auto text = rewrite_for_planning(c.input, *d, c.op == "parsed-query");
    if (!text) return fault("does not parse: " + text.error());
    return {true, *text};
  }
  if (c.op == "entry") {
    const auto d = dialect_arg(c, 0);
    if (!d) return fault("entry takes a dialect name and the tables");
    return {true, tn::normalize_for_validation(c.input, *d, schema_arg(c, 1).tables)};
  }
  return fault("unknown operation " + c.op);
}

class CaseTest : public testing::Test {
 public:
  explicit CaseTest(Case c) : c_(std::move(c)) {}
  void TestBody() override {
    const Outcome got = evaluate(c_);
    const std::string expected = c_.expected == "(unchanged)" ? c_.input : c_.expected;
    const bool same = got.ok && got.text == expected;
    const std::string where = c_.file + ":" + std::to_string(c_.line);
    if (c_.pending) {
      if (same) FAIL() << where << ": " << c_.id << " passes now: remove its pending line (" << *c_.pending << ")";
      GTEST_SKIP() << "expected to fail, " << *c_.pending;
    }
    ASSERT_TRUE(got.ok) << where << ": " << got.text;
    EXPECT_EQ(got.text, expected) << where << ": case " << c_.id << "\ninput:\n" << c_.input;
  }

 private:
  Case c_;
};

std::string suite_of(const Case& c) {
  std::string s = c.file.substr(0, c.file.find('.'));
  for (char& ch : s)
    if (ch == '-') ch = '_';
  return "cases_" + s;
}

std::string test_name(std::string id) {
  for (char& ch : id)
    if (ch == '-') ch = '_';
  return id;
}

const bool kRegistered = [] {
  std::string error;
  const auto cases = textnorm_cases::load_cases(QL_TEST_DATA_DIR, error);
  if (!error.empty()) {
    testing::RegisterTest("cases", "load", nullptr, nullptr, __FILE__, __LINE__,
                          [error]() -> testing::Test* {
                            Case c;
                            c.op = "unreadable case file: " + error;
                            return new CaseTest(c);
                          });
    return true;
  }
  for (const Case& c : cases)
    testing::RegisterTest(suite_of(c).c_str(), test_name(c.id).c_str(), nullptr, nullptr, c.file.c_str(),
                          static_cast<int>(c.line), [c]() -> testing::Test* { return new CaseTest(c); });
  return true;
}();

}  // namespace
