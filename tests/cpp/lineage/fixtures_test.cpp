// Lineage checked by hand: the 22 TPC-H queries and a set of everyday queries per dialect,
// each against the lineage written down from its SQL (fixtures/*.cases).
#include <gtest/gtest.h>

#include <sstream>

#include "engine/common/sql_dialect.hpp"
#include "engine/schema/model.hpp"
#include "support.hpp"
#include "../../support/case_runner.hpp"

namespace {

using namespace lineage_test;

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

// The cases of a file beside this test, read with its operations, or a failure naming the fault.
std::vector<cases::Case> cases_in(const std::string& name, const cases::Ops& ops) {
  const auto file = cases::read(std::string(QL_TEST_DATA_DIR) + "/fixtures/" + name, ops.line_check());
  EXPECT_TRUE(file) << file.error();
  return file ? file->cases : std::vector<cases::Case>{};
}

std::map<std::string, Expected> outputs_of(const cases::Case& c) {
  std::map<std::string, Expected> out;
  std::istringstream lines(c.expected);
  for (std::string line; std::getline(lines, line);) add_output(line, out);
  return out;
}

// A TPC-H query by its id: the query file of the benchmark corpus against the TPC-H schema.
void check_tpch(const cases::Case& q) {
  const std::string dir = QL_TEST_DATA_DIR;
  static const nlohmann::json map = [&] {
    auto schema = quorlane::schema::from_json_str(read_file(dir + "/fixtures/tpch_schema.json"));
    EXPECT_TRUE(schema.has_value());
    return schema ? lin::lineage_schema_map(&*schema) : nlohmann::json::object();
  }();
  const std::string sql = read_file(dir + "/../../../bench/corpus/tpch/" + q.id + ".sql");
  const auto r = run(sql, map);
  EXPECT_TRUE(r.errors.empty()) << q.id;
  compare(r, outputs_of(q), q.id);
}

// An everyday query in the dialect the operation names, with the default database and schema
// after it ("-" for none). The first line of the input is the schema, "table(col, ...); ...",
// the rest the SQL.
void check_everyday(const cases::Case& c, quorlane::SqlDialect dialect) {
  const std::string name = c.id + " (" + c.op.at(0) + ")";
  lin::LineageOptions options;
  if (c.op.size() > 1 && c.op[1] != "-") options.default_database = c.op[1];
  if (c.op.size() > 2) options.default_schema = c.op[2];
  const std::size_t nl = c.input.find('\n');
  const std::string schema_line = c.input.substr(0, nl);
  ASSERT_EQ(schema_line.rfind("schema:", 0), 0u) << name;
  nlohmann::json schema = nlohmann::json::object();
  for (const std::string& table : split(schema_line.substr(7), ';')) {
    const std::size_t open = table.find('(');
    nlohmann::json cols = nlohmann::json::array();
    for (const std::string& col : split(table.substr(open + 1, table.size() - open - 2), ','))
      cols.push_back({{"name", col}});
    schema[trim(table.substr(0, open))] = {{"columns", cols}};
  }
  const std::string sql = nl == std::string::npos ? "" : c.input.substr(nl + 1) + "\n";
  compare(run(sql, schema, dialect, options), outputs_of(c), name);
}

TEST(LineageFixtures, TpchQueries) {
  static const cases::Ops ops({{"tpch", 0, 0, "no arguments", {}, check_tpch}});
  const auto queries = cases_in("tpch_lineage.cases", ops);
  ASSERT_EQ(queries.size(), 22u);
  for (const cases::Case& q : queries) ops.run(q, q.id, q.expected);
}

TEST(LineageFixtures, EverydayQueriesPerDialect) {
  static const cases::Ops ops = [] {
    std::vector<cases::Op> rows;
    for (std::size_t i = 0; i < quorlane::kSqlDialectNames.size(); ++i) {
      const auto d = static_cast<quorlane::SqlDialect>(i);
      rows.push_back({std::string(quorlane::sql_dialect_name(d)), 0, 2, "the default database and schema",
                      {}, [d](const cases::Case& c) { check_everyday(c, d); }});
    }
    return cases::Ops(std::move(rows));
  }();
  const auto cases = cases_in("feature_lineage.cases", ops);
  ASSERT_GE(cases.size(), 20u);
  for (const cases::Case& c : cases) ops.run(c, c.id, c.expected);
}

}  // namespace
