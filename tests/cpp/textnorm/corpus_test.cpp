// The TPC-H queries as the transpiler writes them for each dialect with passes: whatever the
// general parser reads before normalisation it still reads after, with as many statements
// and, for each query, as many output columns; the tree rewrites then run on every one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/gsp/parser.hpp"
#include "engine/sqlbridge/workers.hpp"
#include "engine/textnorm/driver.hpp"
#include "engine/textnorm/normalize.hpp"
#include "engine/textnorm/tree.hpp"
#include "sql/pipeline/schedule.hpp"

namespace {

namespace g = quorlane::gsp;
namespace tn = quorlane::textnorm;
using quorlane::SqlDialect;

std::vector<std::string> tpch() {
  std::vector<std::string> out;
  const auto dir = std::filesystem::path(QL_TEST_DATA_DIR) / ".." / ".." / ".." / "bench" / "corpus" / "tpch";
  for (int i = 1; i <= 22; ++i) {
    std::ifstream in(dir / ((i < 10 ? "q0" : "q") + std::to_string(i) + ".sql"));
    std::stringstream ss;
    ss << in.rdbuf();
    out.push_back(ss.str());
  }
  return out;
}

// The output columns of each query statement's first SELECT.
std::vector<std::size_t> shape(const std::vector<g::Statement>& statements) {
  std::vector<std::size_t> out;
  for (const g::Statement& s : statements) {
    const g::SetExpr* body = s.as<g::Query>() ? &s.as<g::Query>()->body : nullptr;
    while (body && body->as<g::SetOperation>()) body = body->as<g::SetOperation>()->left.get();
    const auto* sel = body ? body->as<g::Select>() : nullptr;
    out.push_back(sel ? sel->projection.size() : 0);
  }
  return out;
}

TEST(Corpus, NormalisingKeepsWhatParses) {
  const auto queries = tpch();
  ASSERT_EQ(queries.size(), 22u);
  std::size_t checked = 0;
  for (std::size_t i = 0; i < quorlane::kSqlDialectNames.size(); ++i) {
    const auto d = static_cast<SqlDialect>(i);
    if (tn::sequence_for(d) == tn::SequenceId::None) continue;
    for (std::size_t q = 0; q < queries.size(); ++q) {
      auto written = vernatic::lib::transpile(queries[q], vernatic::DialectType::Generic, quorlane::to_dialect_type(d));
      if (!written) continue;
      std::string text;
      for (const std::string& s : *written) text += s + ";\n";
      const auto before = g::parse_statements(text, g::dialect_for_queries(d));
      if (!before) continue;
      const std::string normalised = tn::normalize_for_validation(text, d, {});
      auto after = g::parse_statements(normalised, g::dialect_for_queries(d));
      ASSERT_TRUE(after) << quorlane::kSqlDialectNames[i] << " q" << q + 1 << ": " << after.error().message << "\n"
                         << text << "\n->\n" << normalised;
      EXPECT_EQ(shape(*after), shape(*before)) << quorlane::kSqlDialectNames[i] << " q" << q + 1 << "\n" << normalised;
      for (auto& s : *after) tn::prepare_parsed_statement(s, d);
      ++checked;
    }
  }
  EXPECT_GT(checked, 100u);
}

}  // namespace
