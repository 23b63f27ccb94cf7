// Helpers of the lineage tests: parsing with the general parser, running the builder with the
// SQL engine's records, and reading a result as plain texts.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/gsp/parser.hpp"
#include "engine/lineage/column_lineage.hpp"
#include "engine/sqlbridge/workers.hpp"

namespace lineage_test {

namespace gsp = quorlane::gsp;
namespace lin = quorlane::lineage;
using quorlane::SqlDialect;
using Dict = std::map<std::string, std::set<std::string>>;

// A file's whole text; the test fails when it cannot be read.
inline std::string read_file(const std::string& path) {
  std::ifstream in(path);
  EXPECT_TRUE(in.good()) << path;
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The statements of a text; the test fails when the text does not parse.
inline std::vector<gsp::Statement> parse(const std::string& sql, gsp::Dialect d = gsp::Dialect::Generic) {
  auto r = gsp::parse_statements(sql, d, {.recursion_limit = 1000});
  EXPECT_TRUE(r.has_value()) << sql << ": " << (r ? "" : r.error().message);
  return r ? std::move(*r) : std::vector<gsp::Statement>{};
}

inline const gsp::Query& query_of(const std::vector<gsp::Statement>& s) { return *s.front().as<gsp::Query>(); }

inline gsp::Expr expr(const std::string& text, gsp::Dialect d = gsp::Dialect::Generic) {
  auto r = gsp::parse_expression(text, d, {.recursion_limit = 1000});
  EXPECT_TRUE(r.has_value()) << text;
  return r ? std::move(*r) : gsp::Expr{};
}

// A schema document: {"t": "a b c"} makes table t with columns a, b and c, in that order.
inline nlohmann::json tables(const std::map<std::string, std::string>& t) {
  nlohmann::json doc = nlohmann::json::object();
  for (const auto& [name, columns] : t) {
    nlohmann::json cols = nlohmann::json::array();
    std::size_t start = 0;
    while (start < columns.size()) {
      std::size_t end = columns.find(' ', start);
      if (end == std::string::npos) end = columns.size();
      if (end > start) cols.push_back({{"name", columns.substr(start, end - start)}});
      start = end + 1;
    }
    doc[name] = {{"columns", cols}};
  }
  return doc;
}

inline lin::ColumnLineageResult run(const std::string& sql, const nlohmann::json& schema,
                                    SqlDialect dialect = SqlDialect::Generic, lin::LineageOptions options = {}) {
  if (!options.analysis) options.analysis = &quorlane::sqlbridge::column_records;
  auto r = lin::column_lineage(sql, schema, dialect, options);
  EXPECT_TRUE(r.has_value()) << sql << ": " << (r ? "" : r.error());
  return r ? std::move(*r) : lin::ColumnLineageResult{};
}

// A source key without its double quotes: "t"."a" as t.a.
inline std::string plain(const std::string& key) {
  std::string out;
  for (char c : key)
    if (c != '"') out.push_back(c);
  return out;
}

// The column map with the quotes of its keys removed.
inline Dict plain_dict(const lin::ColumnLineageResult& r) {
  Dict out;
  for (const auto& [k, v] : r.column_dict) {
    auto& s = out[k];
    for (const std::string& src : v) s.insert(plain(src));
  }
  return out;
}

inline Dict plain_dict(const lin::OutputMap& m) {
  Dict out;
  m.for_each([&](const std::string& k, const lin::SourceSet& v) {
    auto& s = out[k];
    for (const std::string& src : v) s.insert(plain(src));
  });
  return out;
}

inline std::string show(const Dict& d) {
  std::string out;
  for (const auto& [k, v] : d) {
    out += k + ": [";
    bool first = true;
    for (const std::string& s : v) {
      out += (first ? "" : ", ") + s;
      first = false;
    }
    out += "]\n";
  }
  return out;
}

}  // namespace lineage_test
