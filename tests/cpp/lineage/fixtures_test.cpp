// Lineage checked by hand: the 22 TPC-H queries and a set of everyday queries per dialect,
// each against the lineage written down from its SQL (fixtures/*.txt).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/schema/model.hpp"
#include "support.hpp"

namespace {

using namespace lineage_test;

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  EXPECT_TRUE(in.good()) << path;
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string trim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  return s;
}

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::stringstream ss(s);
  for (std::string part; std::getline(ss, part, sep);)
    if (!trim(part).empty()) out.push_back(trim(part));
  return out;
}

struct Expected {
  std::set<std::string> sources;
  std::string lens;  // empty: not checked
};

// "output: a.b, c.d | lens" lines into the expected map.
void add_output(const std::string& line, std::map<std::string, Expected>& out) {
  const std::size_t colon = line.find(':');
  ASSERT_NE(colon, std::string::npos) << line;
  std::string rest = line.substr(colon + 1);
  Expected e;
  if (const std::size_t bar = rest.find('|'); bar != std::string::npos) {
    e.lens = trim(rest.substr(bar + 1));
    rest = rest.substr(0, bar);
  }
  for (const std::string& s : split(rest, ',')) e.sources.insert(s);
  out[trim(line.substr(0, colon))] = std::move(e);
}

void compare(const lin::ColumnLineageResult& r, const std::map<std::string, Expected>& expected,
             const std::string& name) {
  const Dict got = plain_dict(r);
  for (const auto& [output, e] : expected) {
    auto it = got.find(output);
    if (e.sources.empty()) {
      EXPECT_TRUE(it == got.end() || it->second.empty()) << name << ": " << output;
      continue;
    }
    ASSERT_NE(it, got.end()) << name << ": no output " << output << "\n" << show(got);
    EXPECT_EQ(it->second, e.sources) << name << ": " << output;
    if (e.lens.empty()) continue;
    for (const auto& edge : r.column_lineage) {
      if (edge.target != output) continue;
      EXPECT_EQ(lin::lens_type_name(edge.lens_type), e.lens) << name << ": " << output;
    }
  }
  for (const auto& [output, sources] : got)
    EXPECT_TRUE(expected.count(output)) << name << ": unexpected output " << output << "\n" << show(got);
}

TEST(LineageFixtures, TpchQueries) {
  const std::string dir = QL_TEST_DATA_DIR;
  auto schema = quorlane::schema::from_json_str(read_file(dir + "/fixtures/tpch_schema.json"));
  ASSERT_TRUE(schema.has_value());
  const nlohmann::json map = lin::lineage_schema_map(&*schema);
  std::map<std::string, std::map<std::string, Expected>> queries;
  std::string current;
  std::istringstream in(read_file(dir + "/fixtures/tpch_lineage.txt"));
  for (std::string line; std::getline(in, line);) {
    line = trim(line);
    if (line.empty() || line[0] == '#') continue;
    if (line.rfind("== ", 0) == 0) {
      current = line.substr(3);
      queries[current];
    } else {
      add_output(line, queries[current]);
    }
  }
  ASSERT_EQ(queries.size(), 22u);
  for (const auto& [name, expected] : queries) {
    const std::string sql = read_file(dir + "/../../../bench/corpus/tpch/" + name + ".sql");
    const auto r = run(sql, map);
    EXPECT_TRUE(r.errors.empty()) << name;
    compare(r, expected, name);
  }
}

TEST(LineageFixtures, EverydayQueriesPerDialect) {
  std::istringstream in(read_file(std::string(QL_TEST_DATA_DIR) + "/fixtures/feature_lineage.txt"));
  struct Case {
    std::string name;
    SqlDialect dialect = SqlDialect::Generic;
    std::optional<std::string> database, schema_name;
    nlohmann::json schema = nlohmann::json::object();
    std::string sql;
    std::map<std::string, Expected> expected;
  };
  std::vector<Case> cases;
  bool in_sql = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("#", 0) == 0 || (trim(line).empty() && !in_sql)) continue;
    if (line.rfind("== ", 0) == 0) {
      const auto fields = split(line.substr(3), '|');
      Case c;
      c.name = fields.at(0) + " (" + fields.at(1) + ")";
      auto d = quorlane::sql_dialect_from_name(fields.at(1));
      ASSERT_TRUE(d.has_value()) << line;
      c.dialect = *d;
      if (fields.size() > 2) {
        const auto defaults = split(fields[2], ' ');
        if (defaults.at(0) != "-") c.database = defaults.at(0);
        if (defaults.size() > 1) c.schema_name = defaults[1];
      }
      cases.push_back(std::move(c));
      continue;
    }
    Case& c = cases.back();
    if (line.rfind("schema:", 0) == 0) {
      for (const std::string& table : split(line.substr(7), ';')) {
        const std::size_t open = table.find('(');
        nlohmann::json cols = nlohmann::json::array();
        for (const std::string& col : split(table.substr(open + 1, table.size() - open - 2), ','))
          cols.push_back({{"name", col}});
        c.schema[trim(table.substr(0, open))] = {{"columns", cols}};
      }
      in_sql = true;
    } else if (line == "--") {
      in_sql = false;
    } else if (in_sql) {
      c.sql += line + "\n";
    } else {
      add_output(line, c.expected);
    }
  }
  ASSERT_GE(cases.size(), 20u);
  for (const Case& c : cases) {
    lin::LineageOptions options;
    options.default_database = c.database;
    options.default_schema = c.schema_name;
    compare(run(c.sql, c.schema, c.dialect, options), c.expected, c.name);
  }
}

}  // namespace
