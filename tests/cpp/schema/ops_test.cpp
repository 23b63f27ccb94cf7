// The binding-neutral schema entries: loaders, Schema methods and the module functions.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bindings_common/schema_ops.hpp"
#include "engine/common/json_writer.hpp"

namespace qb = quorlane::bindings;
using Kind = qb::BindingError::Kind;

namespace {

// Tables b and B differ in case alone, which the tests use for sorting and for quoting under
// PostgreSQL. Table a carries the primary key and the NOT NULL column that the diff below sees
// change.
const char* kYaml =
    "dialect: postgres\ntables:\n  b: {columns: [{name: x, type: INT}]}\n  B: {columns: [{name: y, type: INT}]}\n"
    "  a:\n    columns: [{name: id, type: INT, nullable: false}, {name: amount, type: DECIMAL}]\n"
    "    primary_key: [id]\n";

// A failed load is recorded as a test failure, but the caller still gets an empty schema, so it
// can go on without reading a value that is not there.
qb::SchemaDefinition load(const char* text = kYaml) {
  auto r = qb::schema_from_yaml(text);
  EXPECT_TRUE(r) << (r ? "" : r.error().text());
  return r ? std::move(r).value() : qb::SchemaDefinition{};
}

}  // namespace

TEST(SchemaOps, LoaderErrorsAreInvalidInputWithTheLoadText) {
  auto y = qb::schema_from_yaml("tables: {}\n");
  ASSERT_FALSE(y);
  EXPECT_EQ(y.error().kind, Kind::InvalidInput);
  EXPECT_EQ(y.error().text(), "Schema validation error: Schema must define at least one table");
  auto j = qb::schema_from_json("{");
  ASSERT_FALSE(j);
  EXPECT_EQ(j.error().kind, Kind::InvalidInput);
  EXPECT_EQ(j.error().text(), "Failed to parse JSON schema: EOF while parsing an object at line 1 column 1");
  // No such file exists; the extension is refused before anything is opened.
  auto f = qb::schema_from_yaml_file("schema.txt");
  ASSERT_FALSE(f);
  EXPECT_EQ(f.error().text(), "Unsupported schema file format: txt. Supported: .yaml, .yml, .json, .sql");
}

// Despite its name, the loader picks its reader by extension, so JSON in s.JSON loads.
TEST(SchemaOps, FromYamlFileReadsJsonByExtension) {
  char tmpl[] = "/tmp/ql_ops_XXXXXX";
  std::string dir = ::mkdtemp(tmpl);
  std::string path = dir + "/s.JSON";
  std::ofstream(path) << R"({"dialect": "bigquery", "tables": {"t": {"columns": [["a", "INT"]]}}})";
  auto r = qb::schema_from_yaml_file(path);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(qb::schema_repr(*r), "Schema(tables=1, dialect=BigQuery)");
  // Decided from the name alone: x.Sql is never created. That is also why loading x.sql below
  // fails, and the failed read counts as invalid input.
  EXPECT_TRUE(qb::schema_file_is_ddl(dir + "/x.Sql"));
  EXPECT_FALSE(qb::schema_file_is_ddl(path));
  auto ddl = qb::schema_from_file(dir + "/x.sql");
  ASSERT_FALSE(ddl);
  EXPECT_EQ(ddl.error().kind, Kind::InvalidInput);
  std::filesystem::remove_all(dir);
}

TEST(SchemaOps, NamesLenAndRepr) {
  auto s = load();
  // Sorted by byte value, so the capital B comes before a, and b comes last.
  EXPECT_EQ(qb::schema_table_names(s), (std::vector<std::string>{"B", "a", "b"}));
  EXPECT_EQ(qb::schema_column_names(s, "a"), (std::vector<std::string>{"id", "amount"}));
  EXPECT_FALSE(qb::schema_column_names(s, "A"));
  EXPECT_EQ(qb::schema_len(s), 3u);
  EXPECT_EQ(qb::schema_repr(s), "Schema(tables=3, dialect=Postgres)");
  qb::SchemaDefinition empty;
  EXPECT_EQ(qb::schema_repr(empty), "Schema(tables=0, dialect=Generic)");
  EXPECT_TRUE(qb::schema_table_names(empty).empty());
}

TEST(SchemaOps, DictIsSortedAndJsonKeepsFieldOrder) {
  auto s = load();
  nlohmann::json d = qb::schema_to_dict(s);
  EXPECT_EQ(d.begin().key(), "database");
  EXPECT_EQ(d["dialect"], "postgres");
  EXPECT_TRUE(d["glossary"].is_null());
  auto text = qb::schema_to_json(s);
  ASSERT_TRUE(text);
  // rfind with position 0 tests for a prefix without searching the rest of the text.
  EXPECT_EQ(text->rfind("{\n  \"version\": \"1\",\n  \"dialect\": \"postgres\",\n  \"database\": null,", 0), 0u);
  EXPECT_EQ(text->back(), '}');
  // Keeps the field order of the text form, where the plain dict above starts with "database".
  EXPECT_EQ(qb::schema_to_ordered(s).begin().key(), "version");
}

TEST(SchemaOps, ModuleFunctions) {
  auto s = load();
  // PostgreSQL folds a bare B into b, the schema's other table: the capital is written quoted.
  EXPECT_EQ(qb::export_ddl(s).value().rfind("CREATE TABLE \"B\" (\n    y INT\n);\n\nCREATE TABLE a (", 0), 0u);

  // The new document omits nullable, so id also goes from NOT NULL to nullable. That is the sixth
  // change and the one that is not breaking.
  auto d = qb::diff_schemas(s, load("tables: {a: {columns: [{name: id, type: BIGINT}]}}\n"));
  ASSERT_TRUE(d);
  // Tables B and b, column amount and the primary key are removed; id changes its type.
  EXPECT_EQ(d->summary, "6 changes (5 breaking)");

  auto bad = qb::introspection_sql("Postgres-SQL", "db", std::nullopt);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind, Kind::InvalidInput);
  EXPECT_EQ(bad.error().text(), "unsupported db type: 'Postgres-SQL'. Supported: postgres, snowflake, bigquery, mysql, redshift");
  auto ok = qb::introspection_sql("PostgreSQL", "db", std::nullopt);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->database_type, "postgres");
  // The record has four fields: the database type and the queries for columns, primary keys and
  // foreign keys.
  EXPECT_EQ(quorlane::record::to_json(*ok).size(), 4u);

  auto terms = qb::resolve_term("amount", s);
  ASSERT_TRUE(terms);
  ASSERT_FALSE(terms->empty());
  nlohmann::json first = quorlane::record::to_json((*terms)[0]);
  EXPECT_EQ(first["source"], "ExactName");
  EXPECT_EQ(first["matched_column"], (nlohmann::json{{"table", "a"}, {"column", "amount"}}));

  auto dbt_missing = qb::parse_dbt_project("/nonexistent/project");
  ASSERT_FALSE(dbt_missing);
  // A project that cannot be read is an engine error, whereas a schema file that cannot be read is
  // invalid input.
  EXPECT_EQ(dbt_missing.error().kind, Kind::Engine);
  EXPECT_EQ(dbt_missing.error().text(), "Failed to read dbt_project.yml: No such file or directory (os error 2)");
  // The path is joined to the macro at compile time, so QL_TEST_DATA_DIR must be defined as a
  // string literal.
  auto dbt = qb::parse_dbt_project(QL_TEST_DATA_DIR "/../../python/fixtures/dbt_project");
  ASSERT_TRUE(dbt) << dbt.error().text();
  EXPECT_EQ(dbt->name, "shop");
}

TEST(SchemaOps, SerializationErrorText) {
  qb::BindingError e{Kind::Serialization, "boom"};
  EXPECT_EQ(e.text(), "serialization error: boom");
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  // An engine error gives its message with no prefix.
  EXPECT_EQ((qb::BindingError{Kind::Engine, "x"}.text()), "x");
}
