// The engines' case files run through the tests' one case runner: each case's operation line is
// its head, its expected block one line per thing it states.
#pragma once

#include <cstddef>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/schema/model.hpp"
#include "../../support/case_runner.hpp"

namespace quorlane::rule_fixtures {

struct FixtureCase {
  std::string head;     // the operation line
  std::string sql;      // the input
  std::vector<std::string> expect;  // the expected block's lines
  int line = 0;         // of the "case" line, for messages
};

inline FixtureCase fixture_case(const cases::Case& c) {
  FixtureCase f{"", c.input, {}, static_cast<int>(c.line)};
  for (const std::string& w : c.op) f.head += (f.head.empty() ? "" : " ") + w;
  std::istringstream lines(c.expected);
  for (std::string l; std::getline(lines, l);) f.expect.push_back(l);
  return f;
}

// A row of the runner's operations (case_runner.hpp): the first word of a head, any number of
// "key=value" words after it, and the check of a case under it.
inline cases::Op fixture_op(std::string name, std::function<void(const FixtureCase&)> check) {
  return {std::move(name), 0, std::numeric_limits<std::size_t>::max(), "key=value options", {},
          [check = std::move(check)](const cases::Case& c) { check(fixture_case(c)); }};
}

// Every case of the file through its row; how many cases it holds.
inline std::size_t run_fixture(const std::string& path, const cases::Ops& ops) {
  const auto file = cases::read(path, ops.line_check());
  EXPECT_TRUE(file) << file.error();
  if (!file) return 0;
  for (const cases::Case& c : file->cases) ops.run(c, path + ":" + std::to_string(c.line), c.expected);
  return file->cases.size();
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
