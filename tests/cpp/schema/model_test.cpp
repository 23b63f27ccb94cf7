// Loading and checking schemas, the two lookups and the document writers.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "engine/schema/model.hpp"

namespace qs = quorlane::schema;
namespace fs = std::filesystem;

namespace {

// Folds a load result into one string, so accepted and refused input go through the same
// EXPECT_EQ: a loaded schema gives "<ok>", a failure gives the text of its error. The document
// itself is dropped here, so tests that look at its contents keep the result instead.
std::string load_error(qs::LoadResult<qs::SchemaDefinition> r) { return r ? std::string("<ok>") : r.error().to_string(); }

// Owns a scratch directory for one test and removes it with its contents when the test's scope
// ends, also when an ASSERT returns early.
class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the trailing X characters in place, so this must be a writable array and
    // not a pointer to a literal. The pointer it returns leads into this local array, hence the
    // copy into path_.
    char tmpl[] = "/tmp/ql_schema_XXXXXX";
    path_ = ::mkdtemp(tmpl);
  }
  ~TempDir() {
    // A destructor is noexcept, so a filesystem exception leaving it would end the whole test
    // program; the error_code overloads report failures here, where they are ignored.
    std::error_code ec;
    // Removing entries needs write and search permission on the directory that holds them, so
    // these are restored first. The mode of a file inside, such as locked.yaml with mode 0, does
    // not stop its removal.
    fs::permissions(path_, fs::perms::owner_all, ec);
    fs::remove_all(path_, ec);
  }
  std::string write(const std::string& name, const std::string& content) const {
    std::string p = path_ + "/" + name;
    // The stream is a temporary, destroyed at the end of this statement, so the content is flushed
    // and the file closed before the path goes back to a caller that loads it at once. A file of
    // the same name is overwritten.
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A small document that passes the check: one table, one column. It sets no version, dialect or
// nullability, so the writer test can also see the defaults "1", "generic" and true.
const char* kValidYaml = "tables:\n  orders:\n    columns:\n      - name: id\n        type: INT\n";

}  // namespace

struct ValidationCase {
  // Becomes the suffix of the generated test name, so it must be unique among the cases and hold
  // letters, digits and underscores alone.
  const char* name;
  const char* yaml;
  // Compared with what load_error returns, so "<ok>" stands for a document that must be accepted.
  const char* expected;
};

class Validation : public ::testing::TestWithParam<ValidationCase> {};

// Goes through the whole loader, so one comparison covers both stages: text the reader cannot take
// fails with "Failed to parse YAML schema", and a readable document with wrong content fails with
// "Schema validation error".
TEST_P(Validation, FirstFaultInFixedWording) {
  EXPECT_EQ(load_error(qs::from_yaml_str(GetParam().yaml)), GetParam().expected);
}

// Some rows pin what is let through. Local foreign key columns and the referenced table must
// exist, but the referenced columns are not looked up, so [nothing] passes. In column_twice the
// names are id, Id, id under the default dialect: Id does not clash with id, and the fault
// reported is the exact repeat.
INSTANTIATE_TEST_SUITE_P(
    Cases, Validation,
    ::testing::Values(
        ValidationCase{"no_tables", "tables: {}\n", "Schema validation error: Schema must define at least one table"},
        ValidationCase{"no_columns", "tables:\n  orders:\n    columns: []\n",
                       "Schema validation error: Table 'orders' must have at least one column"},
        // Case counts where the engine keeps it; elsewhere the key finds id as the engine does.
        ValidationCase{"pk_case",
                       "dialect: postgres\ntables:\n  orders:\n    columns: [{name: id, type: INT}]\n    primary_key: [ID]\n",
                       "Schema validation error: Primary key column 'ID' not found in table 'orders'"},
        ValidationCase{"pk_any_case",
                       "dialect: sqlite\ntables:\n  orders:\n    columns: [{name: id, type: INT}]\n    primary_key: [ID]\n",
                       "<ok>"},
        ValidationCase{"fk_column",
                       "tables:\n  o:\n    columns: [{name: id, type: INT}]\n    foreign_keys:\n"
                       "      - {columns: [cid], references: {table: o, columns: [id]}}\n",
                       "Schema validation error: Foreign key column 'cid' not found in table 'o'"},
        ValidationCase{"fk_table",
                       "tables:\n  o:\n    columns: [{name: id, type: INT}]\n    foreign_keys:\n"
                       "      - {columns: [id], references: {table: c, columns: [id]}}\n",
                       "Schema validation error: Foreign key in 'o' references non-existent table 'c'"},
        ValidationCase{"fk_columns_not_checked",
                       "tables:\n  o:\n    columns: [{name: id, type: INT}, {name: note, type: TEXT}]\n    foreign_keys:\n"
                       "      - {columns: [id], references: {table: o, columns: [nothing]}}\n",
                       "<ok>"},
        ValidationCase{"column_twice",
                       "tables:\n  o:\n    columns: [{name: id, type: INT}, {name: Id, type: INT}, {name: id, type: TEXT}]\n",
                       "Schema validation error: Column 'id' is defined twice in table 'o'"},
        ValidationCase{"reader_fault", "tables: [\n",
                       "Failed to parse YAML schema: tables: invalid type: sequence, expected a map at line 1 column 9"},
        ValidationCase{"syntax", "a: b: c\n",
                       "Failed to parse YAML schema: illegal map value at line 1 column 5"}),
    [](const ::testing::TestParamInfo<ValidationCase>& info) { return std::string(info.param.name); });

TEST(Loaders, JsonTextIsReadAndChecked) {
  EXPECT_EQ(load_error(qs::from_json_str(R"({"tables": {}})")),
            "Schema validation error: Schema must define at least one table");
  // Empty text fails in the parser before any character is read, hence column 0, and never reaches
  // the check for tables.
  EXPECT_EQ(load_error(qs::from_json_str("")), "Failed to parse JSON schema: EOF while parsing a value at line 1 column 0");
  // A column may be written as a pair of name and type. The type "b" is accepted because loading
  // does not judge type names.
  EXPECT_EQ(load_error(qs::from_json_str(R"({"tables": {"t": {"columns": [["a", "b"]]}}})")), "<ok>");
}

TEST(Loaders, FileExtensionChoosesTheReaderInAnyCase) {
  TempDir dir;
  // The dialect differs from the default "generic", so the check on it below shows that the
  // content was really read.
  const std::string json = R"({"dialect": "duckdb", "tables": {"t": {"columns": [["a", "INT"]]}}})";
  for (const char* name : {"a.json", "b.JSON", "c.Json"}) {
    auto r = qs::load_file(dir.write(name, json));
    // The streamed message is evaluated on failure alone, so r.error() is not called on a result
    // that holds a schema.
    ASSERT_TRUE(r) << name << r.error().to_string();
    EXPECT_EQ(r->dialect, quorlane::SqlDialect::DuckDb);
  }
  for (const char* name : {"a.yaml", "b.YML", "c.Yaml"}) {
    auto r = qs::load_file(dir.write(name, kValidYaml));
    ASSERT_TRUE(r) << name << r.error().to_string();
    EXPECT_EQ(r->tables.count("orders"), 1u);
  }
}

TEST(Loaders, FileErrors) {
  TempDir dir;
  const std::string unsupported = "Unsupported schema file format: {}. Supported: .yaml, .yml, .json, .sql";
  // Puts the extension in place of the two characters "{}" in a copy of the message, so
  // unsupported stays usable for the next call: "txt" gives "format: txt. Supported: ...".
  auto fmt = [&](const std::string& ext) {
    std::string s = unsupported;
    return s.replace(s.find("{}"), 2, ext);
  };
  // The extension is judged before the file is opened: missing.txt does not exist, yet the error
  // is about its format and not about reading.
  EXPECT_EQ(load_error(qs::load_file(dir.path() + "/missing.txt")), fmt("txt"));
  EXPECT_EQ(load_error(qs::load_file(dir.path() + "/schema.TXT")), fmt("txt"));
  EXPECT_EQ(load_error(qs::load_file(dir.path() + "/schema")), fmt(""));
  // A name that starts with its single dot counts as having no extension, so .yaml is refused like
  // a plain "schema".
  EXPECT_EQ(load_error(qs::load_file(dir.path() + "/.yaml")), fmt(""));
  EXPECT_EQ(load_error(qs::load_file(dir.path() + "/..")), fmt(""));
  EXPECT_EQ(load_error(qs::load_file("")), fmt(""));
  EXPECT_EQ(load_error(qs::load_file(dir.path() + "/missing.json")),
            "Failed to read schema file: No such file or directory (os error 2)");
  // The reader is chosen from the name alone, so a directory called folder.yaml gets past the
  // format check and fails when it is read.
  fs::create_directory(dir.path() + "/folder.yaml");
  EXPECT_EQ(load_error(qs::load_file(dir.path() + "/folder.yaml")),
            "Failed to read schema file: Is a directory (os error 21)");
  // The byte 0xFF cannot occur in UTF-8. The encoding is checked on the raw bytes, so the fault
  // counts as a failed read and not as a JSON syntax error.
  EXPECT_EQ(load_error(qs::load_file(dir.write("bad.json", "{\"tables\": \"\xff\"}"))),
            "Failed to read schema file: stream did not contain valid UTF-8");
  // Root may read a file whatever its mode bits say, so for root the load would succeed and this
  // part is left out.
  if (::geteuid() != 0) {
    std::string locked = dir.write("locked.yaml", kValidYaml);
    ::chmod(locked.c_str(), 0);
    EXPECT_EQ(load_error(qs::load_file(locked)), "Failed to read schema file: Permission denied (os error 13)");
  }
  // .sql files are imported as DDL, without the document check.
  EXPECT_EQ(load_error(qs::load_file(dir.write("s.SQL", "CREATE TABLE t (a INT);"))), "<ok>");
  // "CREATE TABLE" has 12 characters and columns count from 1, so the end of the input is reported
  // at column 13.
  EXPECT_EQ(load_error(qs::load_file(dir.write("bad.sql", "CREATE TABLE"))),
            "Failed to parse DDL: sql parser error: Expected an identifier, found end of input at line 1, column 13");
}

// Looks at the last path component and takes what follows its last dot, in lower case. So the dot
// in "a.b/schema" does not count, "x.tar.GZ" gives "gz", a trailing dot gives nothing, and a
// trailing slash is ignored.
TEST(Loaders, ExtensionRules) {
  EXPECT_EQ(qs::file_extension_lower("a/b/schema.YML"), "yml");
  EXPECT_EQ(qs::file_extension_lower("a.b/schema"), "");
  EXPECT_EQ(qs::file_extension_lower("schema."), "");
  EXPECT_EQ(qs::file_extension_lower(".hidden"), "");
  EXPECT_EQ(qs::file_extension_lower("x.tar.GZ"), "gz");
  EXPECT_EQ(qs::file_extension_lower("dir/s.json/"), "json");
}

TEST(Lookups, TableColumnNamesIsExact) {
  auto r = qs::from_yaml_str("tables:\n  orders:\n    columns: [{name: b, type: X}, {name: a, type: X}, {name: B, type: Y}]\n");
  ASSERT_TRUE(r);
  // The result holds string_views, which own no text, so the schema they were taken from must
  // outlive them; r stays in scope for that reason.
  auto cols = qs::table_column_names(*r, "orders");
  ASSERT_TRUE(cols);
  // Columns come in document order, not sorted, and names that differ in case stay apart.
  EXPECT_EQ(*cols, (std::vector<std::string_view>{"b", "a", "B"}));
  EXPECT_FALSE(qs::table_column_names(*r, "Orders"));
  // An unknown table gives no value at all, which a caller can tell from a table with an empty
  // column list.
  EXPECT_FALSE(qs::table_column_names(qs::SchemaDefinition{}, "orders"));
}

TEST(Lookups, TablesWithColumnFoldsAsciiOnlyAndSorts) {
  auto r = qs::from_yaml_str(
      "tables:\n  b: {columns: [{name: id, type: X}]}\n  a: {columns: [{name: ID, type: X}]}\n"
      "  ab: {columns: [{name: Id, type: X}]}\n  z: {columns: [{name: é, type: X}]}\n");
  ASSERT_TRUE(r) << r.error().to_string();
  // The document lists the tables as b, a, ab, so this order shows the sorting, while id, ID and
  // Id all match "iD".
  EXPECT_EQ(qs::tables_with_column(*r, "iD"), (std::vector<std::string_view>{"a", "ab", "b"}));
  // Folding leaves bytes outside ASCII as they are, so É does not find the column é in table z.
  EXPECT_TRUE(qs::tables_with_column(*r, "É").empty());
  EXPECT_TRUE(qs::tables_with_column(*r, "nothing").empty());
}

TEST(Writers, IndentedJsonInFieldOrder) {
  auto r = qs::from_yaml_str(kValidYaml);
  ASSERT_TRUE(r);
  // Absent values are written as null and empty lists as [], never left out. The spaces and line
  // breaks of this raw string are part of the expected text, so it must not be reindented.
  const std::string expected = R"({
  "version": "1",
  "dialect": "generic",
  "database": null,
  "schema_name": null,
  "tables": {
    "orders": {
      "description": null,
      "database": null,
      "schema": null,
      "columns": [
        {
          "name": "id",
          "type": "INT",
          "nullable": true,
          "description": null,
          "tags": [],
          "synonyms": [],
          "statistics": null
        }
      ],
      "primary_key": null,
      "foreign_keys": [],
      "statistics": null,
      "clustering_keys": []
    }
  },
  "glossary": null
})";
  EXPECT_EQ(qs::serialize_json_string(*r), expected);
  // 81 is the length of the expected prefix, which stops at the quote that opens the first table
  // name; both must change together.
  EXPECT_EQ(qs::serialize_for_context(*r).substr(0, 81),
            R"({"version":"1","dialect":"generic","database":null,"schema_name":null,"tables":{")");
}

TEST(Writers, StructuredValueSortsKeysAndNullsNonFiniteFloats) {
  // YAML can spell NaN and infinity but JSON cannot, so this input reaches the writers with values
  // they must replace by null.
  auto r = qs::from_yaml_str(
      "tables:\n  t:\n    columns:\n      - name: a\n        type: X\n        statistics:\n"
      "          null_fraction: .nan\n          n_distinct: 5\n          most_common_values: [{value: v, frequency: .inf}]\n"
      "glossary:\n  terms:\n    rev: {term: revenue, definition: money}\n");
  ASSERT_TRUE(r) << r.error().to_string();
  nlohmann::json v = qs::serialize_value(*r);
  std::vector<std::string> keys;
  // nlohmann::json keeps object keys in a sorted map, so iteration gives alphabetical order and
  // not the field order of the text writers.
  for (const auto& [k, x] : v.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"database", "dialect", "glossary", "schema_name", "tables", "version"}));
  const auto& stats = v["tables"]["t"]["columns"][0]["statistics"];
  EXPECT_TRUE(stats["null_fraction"].is_null());
  // The document says 5 without a fraction, but the field is held as a double and must come out as
  // a float.
  EXPECT_TRUE(stats["n_distinct"].is_number_float());
  EXPECT_EQ(stats["n_distinct"].get<double>(), 5.0);
  EXPECT_TRUE(stats["most_common_values"][0]["frequency"].is_null());
  const auto& term = v["glossary"]["terms"]["rev"];
  EXPECT_TRUE(term["column_ref"].is_null());
  EXPECT_TRUE(term["description"].is_null());
  EXPECT_EQ(term["synonyms"], nlohmann::json::array());
  EXPECT_EQ(qs::serialize_json_string(*r).find("\"frequency\": null") != std::string::npos, true);
}

TEST(Writers, GlossaryKeyOrderInText) {
  // The term's keys are given in reverse of the written order, so the match below shows that the
  // order comes from the writer and not from the input.
  auto r = qs::from_yaml_str(
      "tables: {t: {columns: [{name: a, type: X}]}}\n"
      "glossary:\n  terms:\n    rev: {description: d, synonyms: [s], column_ref: {column: a, table: t}, definition: x, term: r}\n");
  ASSERT_TRUE(r) << r.error().to_string();
  const std::string text = qs::serialize_for_context(*r);
  // The four closing braces end the term, terms, glossary and the document, which also pins
  // glossary as the last key.
  EXPECT_NE(text.find(R"("glossary":{"terms":{"rev":{"term":"r","definition":"x","column_ref":{"table":"t","column":"a"},)"
                      R"("synonyms":["s"],"description":"d"}}}})"),
            std::string::npos)
      << text;
}

TEST(Writers, EmptyGlossaryAndNoTables) {
  // Built by hand because the loaders refuse a schema without tables. A glossary that is present
  // but empty is written as {"terms":{}}, where a missing one is null.
  qs::SchemaDefinition s;
  s.glossary = qs::Glossary{};
  EXPECT_EQ(qs::serialize_for_context(s),
            R"({"version":"1","dialect":"generic","database":null,"schema_name":null,"tables":{},"glossary":{"terms":{}}})");
}

TEST(Writers, FloatForms) {
  struct Case {
    double v;
    const char* text;
  };
  // Whole numbers keep ".0" so that they read back as floats, and negative zero keeps its sign.
  // The rows sit on both sides of each switch to exponent form: 1e15 is written out and 1e16 is
  // not, 0.00001 is and 1e-6 is not.
  for (const Case& c : {Case{5.0, "5.0"}, Case{0.0, "0.0"}, Case{-0.0, "-0.0"}, Case{1e15, "1000000000000000.0"},
                        Case{1e16, "1e16"}, Case{0.00001, "0.00001"}, Case{1e-6, "1e-6"}, Case{1.5e-7, "1.5e-7"},
                        Case{0.25, "0.25"}, Case{-2.5, "-2.5"}, Case{123456.789, "123456.789"},
                        Case{1.7976931348623157e308, "1.7976931348623157e308"}})
    EXPECT_EQ(qs::format_float(c.v), c.text) << c.v;
}

TEST(Writers, ReadBackGivesTheSameDocument) {
  // Holds values that are easily lost: a quoted version that must stay a string, a description
  // with a real line break that JSON must escape, and 0.1, which has no exact binary form.
  auto r = qs::from_yaml_str(
      "version: '2'\ndialect: snowflake\ndatabase: db\ntables:\n  t:\n    description: \"line1\\nline2\"\n"
      "    primary_key: [a]\n    clustering_keys: [a]\n    statistics: {row_count: 10, partitioned: true, "
      "correlated_columns: [[a, b]]}\n    columns:\n      - {name: a, type: INT, nullable: false, tags: [pii], "
      "statistics: {n_distinct: 0.1, min_value: '1', most_common_values: [{value: x, frequency: 0.5}]}}\n");
  ASSERT_TRUE(r) << r.error().to_string();
  const std::string text = qs::serialize_json_string(*r);
  auto back = qs::from_json_str(text);
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(qs::serialize_json_string(*back), text);
}

TEST(Dialects, VariantNames) {
  EXPECT_EQ(qs::sql_dialect_variant_name(quorlane::SqlDialect::Generic), "Generic");
  EXPECT_EQ(qs::sql_dialect_variant_name(quorlane::SqlDialect::BigQuery), "BigQuery");
  // SQLite and TSQL differ from the enumerators Sqlite and TSql, so these names cannot be made
  // from the enumerator spelling.
  EXPECT_EQ(qs::sql_dialect_variant_name(quorlane::SqlDialect::Sqlite), "SQLite");
  EXPECT_EQ(qs::sql_dialect_variant_name(quorlane::SqlDialect::TSql), "TSQL");
}

TEST(Writers, YamlTextReadsBackToTheSameRecords) {
  qs::SchemaDefinition s;
  s.dialect = quorlane::SqlDialect::ClickHouse;
  // Unquoted, "true" would read back as a boolean and "007" as a number, so the writer has to
  // quote both.
  s.database = "true";
  s.version = "007";
  // Strings that plain YAML would read as something else (booleans, nulls, numbers, comments,
  // lists, mappings, a document marker) or whose leading and trailing spaces or line breaks a
  // careless block form would lose.
  const std::vector<std::string> texts = {"true", "", "a: b", " lead", "multi\nline", "trail\n", "x\n\n", " first\nsecond",
                                          "\nstarts", "null", "~", "0x1F", "-012", "+7", "1e3", ".inf", "yes", "#hash",
                                          "tab\there", "ctrl\x01", "it's", "é ü", "- dash", "[x]", "a,b", "key:", "---"};
  // This reference is still used after the next line inserts another table, so the map type must
  // keep references valid on insertion, as std::map does.
  auto& t = s.tables["my table"];
  auto& t2 = s.tables["true"];
  t2.columns.push_back({"c", "INT"});
  for (std::size_t i = 0; i < texts.size(); ++i) {
    qs::ColumnDef c;
    c.name = "c" + std::to_string(i);
    c.type = texts[i];
    // The same text goes into a plain field, an optional field and a list item, so quoting is
    // tried in each position.
    c.description = texts[i];
    c.tags = {texts[i]};
    t.columns.push_back(std::move(c));
  }
  qs::ColumnStatistics st;
  st.null_fraction = std::numeric_limits<double>::quiet_NaN();
  st.n_distinct = -std::numeric_limits<double>::infinity();
  st.compression_ratio = 0.25;
  st.most_common_values = {{"v", 1e-7}};
  t.columns[0].statistics = st;
  // An empty key differs from no key, and the empty inner list two lines on differs from a missing
  // one; both must survive the round trip.
  t.primary_key = std::vector<std::string>{};
  t.statistics = qs::TableStatistics{};
  t.statistics->correlated_columns = {{"a", "b"}, {}};
  t.statistics->avg_row_bytes = 7;
  s.glossary = qs::Glossary{};
  s.glossary->terms["rev"] = {"revenue", "money\nin", qs::ColumnReference{"t", "c"}, {}, std::nullopt};

  const std::string text = qs::to_yaml_string(s);
  auto back = qs::read_yaml_document(text);
  ASSERT_TRUE(back) << back.error() << "\n" << text;
  // Writing twice shows that the text is stable, but a field dropped both times would pass; the
  // comparison with the original s below catches that.
  EXPECT_EQ(qs::to_yaml_string(*back), text);
  EXPECT_EQ(qs::serialize_json_string(*back), qs::serialize_json_string(s)) << text;
  const auto& c0 = back->tables.at("my table").columns[0];
  // The JSON text turns NaN and infinity into null, so the comparison above cannot tell them from
  // missing values; they are checked on the records.
  EXPECT_TRUE(std::isnan(*c0.statistics->null_fraction));
  EXPECT_TRUE(std::isinf(*c0.statistics->n_distinct));
  EXPECT_NE(text.find("null_fraction: .nan"), std::string::npos);
  EXPECT_NE(text.find("description: 'true'"), std::string::npos);
  EXPECT_NE(text.find("glossary:"), std::string::npos);
}

// Builds the same 3,000 tables of 10 columns, 30,000 in all, in JSON with the pair form and in
// YAML with the mapping form.
TEST(Loaders, LargeDocumentsLoadInBothSyntaxes) {
  std::string json = "{\"tables\": {", yml = "tables:\n";
  for (int t = 0; t < 3000; ++t) {
    // The comma goes before each entry but the first, as JSON allows none after the last: t = 0
    // adds "t0" and t = 1 adds ,"t1".
    json += (t ? ",\"t" : "\"t") + std::to_string(t) + "\": {\"columns\": [";
    yml += "  t" + std::to_string(t) + ":\n    columns:\n";
    for (int c = 0; c < 10; ++c) {
      json += (c ? ",[\"c" : "[\"c") + std::to_string(c) + "\", \"INT\"]";
      yml += "      - {name: c" + std::to_string(c) + ", type: INT}\n";
    }
    json += "]}";
  }
  json += "}}";
  auto j = qs::from_json_str(json);
  ASSERT_TRUE(j) << j.error().to_string();
  auto y = qs::from_yaml_str(yml);
  ASSERT_TRUE(y) << y.error().to_string();
  EXPECT_EQ(j->tables.size(), 3000u);
  // Equal text from both syntaxes shows that the two column forms end in the same records,
  // defaults included.
  EXPECT_EQ(qs::serialize_for_context(*j), qs::serialize_for_context(*y));
}
