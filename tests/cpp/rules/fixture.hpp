// The engines' case files read through the tests' one case-file reader: each case's operation
// line is its head, its expected block one line per thing it states.
#pragma once

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/schema/model.hpp"
#include "../../support/case_file.hpp"

namespace quorlane::rule_fixtures {

struct FixtureCase {
  std::string head;     // the operation line
  std::string sql;      // the input
  std::vector<std::string> expect;  // the expected block's lines
  int line = 0;         // of the "case" line, for messages
};

inline std::vector<FixtureCase> read_fixture(const std::string& path) {
  const auto file = cases::read(path);
  EXPECT_TRUE(file) << file.error();
  std::vector<FixtureCase> out;
  if (!file) return out;
  for (const cases::Case& c : file->cases) {
    FixtureCase f{"", c.input, {}, static_cast<int>(c.line)};
    for (const std::string& w : c.op) f.head += (f.head.empty() ? "" : " ") + w;
    std::istringstream lines(c.expected);
    for (std::string l; std::getline(lines, l);) f.expect.push_back(l);
    out.push_back(std::move(f));
  }
  return out;
}

// The schemas the fixtures name, from schemas.json beside them; "none" is the empty schema.
inline const schema::SchemaDefinition& fixture_schema(const std::string& name) {
  static const std::map<std::string, schema::SchemaDefinition> schemas = [] {
    std::map<std::string, schema::SchemaDefinition> m;
    std::ifstream in(std::string(QL_TEST_DATA_DIR) + "/schemas.json");
    std::stringstream text;
    text << in.rdbuf();
    const auto doc = nlohmann::json::parse(text.str());
    for (auto it = doc.begin(); it != doc.end(); ++it) {
      auto def = schema::read_json_document(it.value().dump());
      EXPECT_TRUE(def) << it.key();
      if (def) m.emplace(it.key(), std::move(*def));
    }
    m.emplace("none", schema::SchemaDefinition{});
    return m;
  }();
  auto it = schemas.find(name);
  EXPECT_NE(it, schemas.end()) << "no schema " << name;
  return it == schemas.end() ? schemas.at("none") : it->second;
}

// "key=value" words of a head, after its first word.
inline std::map<std::string, std::string> head_options(const std::string& head) {
  std::map<std::string, std::string> out;
  std::istringstream words(head);
  std::string w;
  words >> w;
  while (words >> w)
    if (auto eq = w.find('='); eq != std::string::npos) out[w.substr(0, eq)] = w.substr(eq + 1);
  return out;
}

inline std::string head_word(const std::string& head) { return head.substr(0, head.find(' ')); }

}  // namespace quorlane::rule_fixtures
