// Every SQL example the consumers of the general parser are written against (examples.txt)
// parses under its dialect, and its printed text parses back to the same tree.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/gsp/parser.hpp"
#include "engine/gsp/printer.hpp"

namespace g = quorlane::gsp;

namespace {

// Reads a tab-separated fixture into examples and turns each one into a test of its own, which
// parses the text, prints the tree, parses that print and compares the two trees. An example keeps
// its line number, which names the test and opens its failure messages, and the area heading it
// stood under. The last test loads the fixture again to count those areas.
struct Example {
  std::size_t line = 0;
  std::string area;
  g::Dialect dialect = g::Dialect::Generic;
  std::string kind;
  std::string sql;
};

std::optional<g::Dialect> dialect_named(const std::string& name) {
  for (std::size_t i = 0; i < g::kDialectCount; ++i)
    if (g::dialect_name(static_cast<g::Dialect>(i)) == name) return static_cast<g::Dialect>(i);
  return std::nullopt;
}

std::vector<Example> load() {
  std::ifstream in(std::string(QL_TEST_DATA_DIR) + "/examples.txt");
  std::vector<Example> out;
  std::string line, area;
  // n counts blank and heading lines too, so it stays the line number within the fixture file.
  for (std::size_t n = 1; std::getline(in, line); ++n) {
    if (line.empty()) continue;
    if (line[0] == '#') {
      area = line.size() > 2 ? line.substr(2) : "";
      continue;
    }
    std::istringstream fields(line);
    Example e;
    std::string dialect;
    std::getline(fields, dialect, '\t');
    std::getline(fields, e.kind, '\t');
    std::getline(fields, e.sql);
    e.line = n;
    e.area = area;
    auto d = dialect_named(dialect);
    e.dialect = d.value_or(g::Dialect::Generic);
    // The kind is overwritten so that the example survives loading and fails in the test body as
    // an unknown kind; the Generic set above is then never used to parse.
    if (!d) e.kind = "unknown dialect " + dialect;
    out.push_back(std::move(e));
  }
  return out;
}

template <typename T>
void check(const Example& e, g::Result<T> first, g::Result<T> (*again_fn)(std::string_view, g::Dialect, g::ParseOptions)) {
  ASSERT_TRUE(first) << "line " << e.line << ": " << e.sql << "\n" << first.error().message;
  const std::string printed = g::to_sql(*first);
  // Default arguments don't carry over to a call through a function pointer, so the empty options
  // are passed by hand.
  auto again = again_fn(printed, e.dialect, {});
  ASSERT_TRUE(again) << "line " << e.line << ": " << printed << "\n" << again.error().message;
  EXPECT_TRUE(*again == *first) << "line " << e.line << ": " << e.sql << "\nprinted: " << printed;
  EXPECT_EQ(g::to_sql(*again), printed) << "line " << e.line;
}

class Examples : public ::testing::TestWithParam<Example> {};

TEST_P(Examples, ParseAndPrintBack) {
  const Example& e = GetParam();
  if (e.kind == "statement") check(e, g::parse_statements(e.sql, e.dialect), g::parse_statements);
  else if (e.kind == "expression") check(e, g::parse_expression(e.sql, e.dialect), g::parse_expression);
  else if (e.kind == "type") check(e, g::parse_data_type(e.sql, e.dialect), g::parse_data_type);
  else FAIL() << "line " << e.line << ": unknown kind '" << e.kind << "'";
}

INSTANTIATE_TEST_SUITE_P(Fixture, Examples, ::testing::ValuesIn(load()),
                         [](const ::testing::TestParamInfo<Example>& info) {
                           return "line_" + std::to_string(info.param.line);
                         });

TEST(ExamplesFixture, CoversEveryConsumer) {
  std::vector<std::string> areas;
  // Only a change from the previous area counts: A, A, B gives 2, but A, B, A would give 3.
  for (const Example& e : load())
    if (areas.empty() || areas.back() != e.area) areas.push_back(e.area);
  EXPECT_EQ(areas.size(), 10u);
}

}  // namespace
