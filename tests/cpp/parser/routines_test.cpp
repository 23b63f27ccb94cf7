// Triggers, functions, procedures, databases, domains, schemas and types, and the ALTER TABLE ADD
// forms built on the table rules. The cases stand in routines.cases.
// QL_UPDATE_GOLDEN=1 rewrites the expected lines from what the parser gives.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sql/parser/parser.hpp"
#include "../../support/case_runner.hpp"
#include "tree_text.hpp"

namespace vernatic {
namespace {

// One statement read through the statement dispatch, as its outline and where it stopped.
std::string read_one(std::optional<DialectType> dialect, const std::string& sql) {
  const DialectType d = dialect.value_or(DialectType::Generic);
  auto p = Parser::from_sql(sql, Dialect::get(d).tokenizer_config, dialect);
  if (!p) return "error: " + p.error().to_string();
  auto r = p->parse_statement();
  if (!r) return "error: " + r.error().to_string();
  std::string out = tree_text::outline(debug_string(*r));
  if (!p->at_end()) out += " | next: " + p->peek().text;
  return out;
}

std::string cases_path() { return std::string(QL_TEST_DATA_DIR) + "/routines.cases"; }

// The operation line is the dialect that reads the statement, or none.
const cases::Ops& ops() {
  static const cases::Ops rows = [] {
    std::vector<cases::Op> out;
    const auto reading = [](std::optional<DialectType> d) {
      return [d](const cases::Case& c) { return cases::Outcome{true, read_one(d, c.input)}; };
    };
    for (DialectType d : kAllDialects) out.push_back({std::string(dialect_name(d)), 0, 0, "no arguments", reading(d), {}});
    out.push_back({"none", 0, 0, "no arguments", reading(std::nullopt), {}});
    return cases::Ops(std::move(out));
  }();
  return rows;
}

TEST(SchemaObjects, CaseFile) {
  const auto file = cases::read(cases_path(), ops().line_check());
  ASSERT_TRUE(file) << file.error();
  const bool update = std::getenv("QL_UPDATE_GOLDEN") != nullptr;
  std::map<std::size_t, std::string> updates;
  for (std::size_t i = 0; i < file->cases.size(); ++i) {
    const cases::Case& c = file->cases[i];
    std::string actual;
    ops().run(c, "routines.cases:" + std::to_string(c.line) + " " + c.id, c.expected, update ? &actual : nullptr);
    if (!actual.empty()) updates[i] = actual;
  }
  EXPECT_FALSE(file->cases.empty());
  if (update && !updates.empty()) {
    std::ofstream out(cases_path(), std::ios::binary | std::ios::trunc);
    out << cases::rewrite(*file, updates);
  }
}

// The short type text: fixed spellings, nesting from the outside in, the debug text elsewhere.
TEST(SchemaObjects, DataTypeText) {
  using T = DataType;
  auto boxed = [](T t) { return Box<T>(std::move(t)); };
  struct Row {
    T type;
    const char* text;
  };
  std::vector<Row> rows;
  rows.push_back({T(T::Array{boxed(T(T::Array{boxed(T(T::Int{})), std::nullopt})), std::nullopt}), "ARRAY(ARRAY(INT))"});
  rows.push_back({T(T::Nullable{boxed(T(T::Array{boxed(T(T::VarChar{10u, false})), std::nullopt}))}),
                  "Nullable(ARRAY(VARCHAR(10)))"});
  rows.push_back({T(T::Int{11u, true}), "INTEGER(11)"});
  rows.push_back({T(T::Int{}), "INT"});
  rows.push_back({T(T::Decimal{10u, 2u}), "DECIMAL(10, 2)"});
  rows.push_back({T(T::Decimal{10u, std::nullopt}), "DECIMAL(10)"});
  rows.push_back({T(T::Decimal{std::nullopt, 2u}), "DECIMAL"});
  rows.push_back({T(T::Timestamp{6u, true}), "TIMESTAMPTZ(6)"});
  rows.push_back({T(T::Time{3u, true}), "TIME(3)"});
  rows.push_back({T(T::Custom{"TABLE"}), "TABLE"});
  rows.push_back({T(T::Uuid{}), "Uuid"});
  rows.push_back({T(T::JsonB{}), "JSONB"});
  for (const Row& r : rows) EXPECT_EQ(parser::data_type_to_sql(r.type), r.text) << debug_string(r.type);
}

// Bodies kept as text keep every byte the tokenizer gave; blocks keep their strings quoted.
TEST(SchemaObjects, BodyTextsKeepTheirBytes) {
  const std::string body = "\n  SELECT 'it''s', $x$ -- note\n\t; ";
  auto r = Parser::parse_with_dialect("CREATE FUNCTION f() RETURNS TEXT AS $fn$" + body + "$fn$ LANGUAGE sql",
                                      Dialect::get(DialectType::PostgreSQL));
  ASSERT_TRUE(r) << r.error().to_string();
  const auto& f = (*r)[0].get<Kind::CreateFunction>();
  ASSERT_TRUE(f.body && f.body->is<FunctionBody::DollarQuoted>());
  EXPECT_EQ(f.body->get_if<FunctionBody::DollarQuoted>()->content, body);
  EXPECT_EQ(f.body->get_if<FunctionBody::DollarQuoted>()->tag, std::optional<std::string>("fn"));

  auto t = Parser::parse_with_dialect("CREATE TRIGGER g AFTER INSERT ON t BEGIN\n  UPDATE t SET a = 'x;y';\nEND",
                                      Dialect::get(DialectType::SQLite));
  ASSERT_TRUE(t) << t.error().to_string();
  const auto& g = (*t)[0].get<Kind::CreateTrigger>();
  ASSERT_TRUE(g.body.is<TriggerBody::Block>());
  EXPECT_EQ(g.body.get_if<TriggerBody::Block>()->_0, "UPDATE t SET a = 'x;y';");
}

// Bodies that hold statements nest through the statement reader: deep input gives the nesting
// error, not a crash.
TEST(SchemaObjects, DeepInput) {
  std::string procedures;
  for (int i = 0; i < 100000; ++i) procedures += "CREATE PROCEDURE p AS ";
  procedures += "SELECT 1";
  const std::string returned = "CREATE FUNCTION f() RETURN " + std::string(100000, '(') + "1" + std::string(100000, ')');
  std::string functions;
  for (int i = 0; i < 100000; ++i) functions += "CREATE FUNCTION f() AS TABLE ";
  functions += "SELECT 1";
  std::string out1, out2, out3;
  std::thread worker([&] {
    out1 = read_one(DialectType::TSQL, procedures);
    out2 = read_one(DialectType::PostgreSQL, returned);
    out3 = read_one(DialectType::PostgreSQL, functions);
  });
  worker.join();
  for (const std::string* out : {&out1, &out2, &out3})
    EXPECT_NE(out->find("Maximum expression nesting depth (1004) exceeded"), std::string::npos) << out->substr(0, 200);
}

}  // namespace
}  // namespace vernatic
