// Reading the rule fixtures: blocks of "== HEAD", the SQL text, then "-> " lines of what the
// rule gives. Lines starting with "#" outside a block's text are comments.
#pragma once

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/schema/model.hpp"

namespace quorlane::rule_fixtures {

struct FixtureCase {
  std::string head;     // the words after "=="
  std::string sql;      // the lines between the head and the first "->", joined by line feeds
  std::vector<std::string> expect;  // each "->" line without its arrow
  int line = 0;         // of the head, for messages
};

inline std::vector<FixtureCase> read_fixture(const std::string& path) {
  std::ifstream in(path);
  EXPECT_TRUE(in) << "cannot read " << path;
  std::vector<FixtureCase> cases;
  std::string line;
  int number = 0;
  bool in_text = false;
  std::vector<std::string> text;
  auto close_text = [&] {
    if (!in_text) return;
    std::string joined;
    for (std::size_t i = 0; i < text.size(); ++i) joined += (i ? "\n" : "") + text[i];
    cases.back().sql = joined;
    text.clear();
    in_text = false;
  };
  while (std::getline(in, line)) {
    ++number;
    if (line.rfind("== ", 0) == 0) {
      close_text();
      cases.push_back({line.substr(3), "", {}, number});
      in_text = true;
    } else if (line.rfind("->", 0) == 0 && !cases.empty()) {
      close_text();
      cases.back().expect.push_back(line.size() > 3 ? line.substr(3) : "");
    } else if (in_text) {
      text.push_back(line);
    }
  }
  close_text();
  return cases;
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
