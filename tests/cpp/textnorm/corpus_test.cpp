// The TPC-H queries as the transpiler writes them for each dialect with passes: whatever the
// general parser reads before normalisation it still reads after, with as many statements
// and, for each query, as many output columns; the tree rewrites then run on every one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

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

// For the dialects without an engine here, the transpiler's text of every TPC-H query must
// come out of the normaliser as text the validator's parser reads, whether or not it read
// the text before. A query that waits on another issue is listed with it, and fails the
// test once it parses.
TEST(Corpus, TpchOfDialectsWithoutEngineParses) {
  struct Waiting {
    SqlDialect dialect;
    std::size_t query;
    const char* why;
  };
  const std::vector<Waiting> waiting = {};
  const auto queries = tpch();
  ASSERT_EQ(queries.size(), 22u);
  for (const SqlDialect d : {SqlDialect::Redshift, SqlDialect::ClickHouse, SqlDialect::Exasol, SqlDialect::Oracle,
                             SqlDialect::TSql, SqlDialect::Generic}) {
    const auto name = quorlane::kSqlDialectNames[static_cast<std::size_t>(d)];
    for (std::size_t q = 0; q < queries.size(); ++q) {
      auto written = vernatic::lib::transpile(queries[q], vernatic::DialectType::Generic, quorlane::to_dialect_type(d));
      ASSERT_TRUE(written) << name << " q" << q + 1;
      std::string text;
      for (const std::string& s : *written) text += s + ";\n";
      const std::string normalised = tn::normalize_for_validation(text, d, {});
      const auto after = g::parse_statements(normalised, g::dialect_for_queries(d));
      const char* why = nullptr;
      for (const Waiting& w : waiting)
        if (w.dialect == d && w.query == q + 1) why = w.why;
      if (why) {
        EXPECT_FALSE(after) << name << " q" << q + 1 << " parses now: remove it from the waiting list (" << why << ")";
        continue;
      }
      EXPECT_TRUE(after) << name << " q" << q + 1 << ": " << (after ? "" : after.error().message) << "\n"
                         << text << "\n->\n" << normalised;
    }
  }
}

// Queries written for the engines here (the Python corpus test runs each on its engine, and
// its faults are refused there): each, and each fault, normalises into text the validator's
// parser reads, so that binding is what tells them apart.
TEST(Corpus, EngineQueriesNormaliseIntoParsedText) {
  std::ifstream in(std::filesystem::path(QL_TEST_DATA_DIR) / "engine-corpus.json");
  const auto corpus = nlohmann::json::parse(in);
  std::size_t checked = 0;
  for (const auto& query : corpus.at("queries")) {
    const auto id = query.at("id").get<std::string>();
    const auto d = quorlane::sql_dialect_from_name(query.at("dialect").get<std::string>());
    ASSERT_TRUE(d) << id;
    std::vector<std::pair<std::string, std::string>> texts{{id, query.at("sql").get<std::string>()}};
    for (const auto& [fault, sql] : query.at("faults").items()) texts.emplace_back(id + "-" + fault, sql.get<std::string>());
    for (const auto& [name, sql] : texts) {
      const std::string normalised = tn::normalize_for_validation(sql, *d, {});
      const auto parsed = g::parse_statements(normalised, g::dialect_for_queries(*d));
      EXPECT_TRUE(parsed) << name << ": " << (parsed ? "" : parsed.error().message) << "\n" << sql << "\n->\n" << normalised;
      if (parsed) {
        EXPECT_EQ(parsed->size(), 1u) << name << "\n" << normalised;
      }
      ++checked;
    }
  }
  EXPECT_GT(checked, 30u);
}

}  // namespace
