// Reading schema documents from YAML: defaults, value forms and the exact refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/schema/model.hpp"

namespace qs = quorlane::schema;

namespace {

std::string doc_with_column(const std::string& extra) {
  return "tables:\n  t:\n    columns:\n      - name: id\n        type: INT\n" + extra;
}

// A document that loads gives the marker `<ok>`, so a missing refusal shows up as a plain text
// mismatch and error() is never called on a success.
std::string yaml_error(const std::string& text) {
  auto r = qs::read_yaml_document(text);
  return r ? std::string("<ok>") : r.error();
}

}  // namespace

TEST(YamlReader, MinimalDocumentTakesDefaults) {
  auto r = qs::read_yaml_document(doc_with_column(""));
  // ASSERT stops the test here on failure, since the lines below reach through `r` into the
  // document. The streamed error says why loading failed.
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->version, "1");
  EXPECT_EQ(r->dialect, quorlane::SqlDialect::Generic);
  EXPECT_FALSE(r->database);
  EXPECT_FALSE(r->schema_name);
  EXPECT_FALSE(r->glossary);
  const auto& t = r->tables.at("t");
  // Left-out fields take two shapes: primary_key and statistics are absent, whereas foreign_keys
  // and clustering_keys are present but empty lists.
  EXPECT_FALSE(t.primary_key);
  EXPECT_TRUE(t.foreign_keys.empty());
  EXPECT_TRUE(t.clustering_keys.empty());
  EXPECT_FALSE(t.statistics);
  ASSERT_EQ(t.columns.size(), 1u);
  // A column that doesn't say otherwise accepts nulls.
  EXPECT_TRUE(t.columns[0].nullable);
  EXPECT_TRUE(t.columns[0].tags.empty());
  EXPECT_FALSE(t.columns[0].description);
}

TEST(YamlReader, PlainScalarsAreTextWhereTextBelongs) {
  // Each scalar here would change if it were resolved as a number or a null first: 007 would lose
  // its zeros and 2.10 would become 2.1.
  auto r = qs::read_yaml_document(
      "version: 2\ntables:\n  t:\n    columns:\n      - {name: ~, type: 42}\n      - {name: , type: 007}\n"
      "      - name: null\n        type: 2.10\n        description: 'null'\n");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->version, "2");
  const auto& cols = r->tables.at("t").columns;
  ASSERT_EQ(cols.size(), 3u);
  EXPECT_EQ(cols[0].name, "~");
  EXPECT_EQ(cols[0].type, "42");
  // A value left out altogether is the empty string, while a written `~` in the same field stays
  // the one-character text `~`.
  EXPECT_EQ(cols[1].name, "");
  EXPECT_EQ(cols[1].type, "007");
  EXPECT_EQ(cols[2].name, "null");
  EXPECT_EQ(cols[2].type, "2.10");
  // The quotes matter in an optional field: 'null' in quotes is a four-letter description, while a
  // plain `~` there means no description, as the next test shows.
  EXPECT_EQ(cols[2].description, "null");
}

TEST(YamlReader, OptionalValuesAndEmptyValues) {
  // `tags:` and `foreign_keys:` with nothing after them count as empty lists. A written null is
  // not the same: the error cases `tags_null` and `fk_null` show `~` and `null` refused for these
  // fields.
  auto r = qs::read_yaml_document(
      "tables:\n  t:\n    primary_key:\n    foreign_keys:\n    columns:\n"
      "      - name: a\n        type: INT\n        description: ~\n        tags:\n        statistics:\n"
      "      - name: b\n        type: INT\n        description:\n");
  ASSERT_TRUE(r) << r.error();
  const auto& t = r->tables.at("t");
  EXPECT_FALSE(t.primary_key);
  EXPECT_TRUE(t.foreign_keys.empty());
  EXPECT_FALSE(t.columns[0].description);
  EXPECT_TRUE(t.columns[0].tags.empty());
  // An empty `statistics:` leaves the field absent and does not build a statistics record with
  // defaults.
  EXPECT_FALSE(t.columns[0].statistics);
  EXPECT_FALSE(t.columns[1].description);
}

TEST(YamlReader, NumbersAndBooleans) {
  auto r = qs::read_yaml_document(
      "tables:\n  t:\n    statistics:\n      row_count: 0x10\n      avg_row_bytes: +12\n      partitioned: True\n"
      "      total_bytes: 0b101\n    columns:\n      - name: a\n        type: INT\n        nullable: FALSE\n"
      "        statistics:\n          n_distinct: 5\n          null_fraction: 012\n          compression_ratio: .inf\n"
      "          most_common_values:\n            - {value: x, frequency: 0.25}\n            - {value: y, frequency: .NaN}\n");
  ASSERT_TRUE(r) << r.error();
  const auto& t = r->tables.at("t");
  // Integer fields take prefixes and a plus sign: 0x10 is 1*16 + 0 = 16, and 0b101 further down is
  // 4 + 0 + 1 = 5.
  EXPECT_EQ(t.statistics->row_count, 16u);
  EXPECT_EQ(t.statistics->avg_row_bytes, 12u);
  EXPECT_TRUE(t.statistics->partitioned);
  EXPECT_EQ(t.statistics->total_bytes, 5u);
  const auto& c = t.columns[0];
  EXPECT_FALSE(c.nullable);
  EXPECT_EQ(c.statistics->n_distinct, 5.0);
  // A leading zero does not mean octal in a float field, so 012 is 12 and not 10. An integer field
  // refuses such a spelling, as the case `row_count_leading_zero` shows.
  EXPECT_EQ(c.statistics->null_fraction, 12.0);
  EXPECT_TRUE(std::isinf(*c.statistics->compression_ratio));
  EXPECT_EQ(c.statistics->most_common_values[0].frequency, 0.25);
  // NaN compares unequal even to itself, so EXPECT_EQ could not check this value.
  EXPECT_TRUE(std::isnan(c.statistics->most_common_values[1].frequency));
}

TEST(YamlReader, DialectForms) {
  // The name may come as a plain scalar, a quoted one or a YAML tag with no value after it. All
  // three must give the same dialect.
  for (const char* form : {"dialect: bigquery\n", "dialect: \"bigquery\"\n", "dialect: !bigquery\n"}) {
    auto r = qs::read_yaml_document(std::string(form) + doc_with_column(""));
    ASSERT_TRUE(r) << form << r.error();
    EXPECT_EQ(r->dialect, quorlane::SqlDialect::BigQuery) << form;
  }
}

// The spellings every other entry accepts: any letter case, and the aliases.
TEST(YamlReader, DialectSpellingsAsElsewhere) {
  const std::pair<const char*, quorlane::SqlDialect> cases[] = {{"Snowflake", quorlane::SqlDialect::Snowflake},
                                                                {"POSTGRESQL", quorlane::SqlDialect::Postgres},
                                                                {"!PostgreSQL", quorlane::SqlDialect::Postgres},
                                                                {"DuckDB", quorlane::SqlDialect::DuckDb}};
  for (const auto& [spelling, dialect] : cases) {
    // The spelling goes in without quotes, so `!PostgreSQL` reaches the reader as a tag while the
    // other spellings are plain scalars.
    auto r = qs::read_yaml_document("dialect: " + std::string(spelling) + "\n" + doc_with_column(""));
    ASSERT_TRUE(r) << spelling << r.error();
    EXPECT_EQ(r->dialect, dialect) << spelling;
  }
}

TEST(YamlReader, AliasesAreFollowedAndMergeKeysAreIgnored) {
  // `base` is not a schema field, yet its anchor must still be usable from the tables below. Since
  // `<<` brings nothing in, the last column has to write out both its name and its type.
  auto r = qs::read_yaml_document(
      "base: &b {name: x, type: INT}\ntables:\n  a:\n    columns: &cols\n      - name: id\n        type: INT\n"
      "  b:\n    columns: *cols\n  c:\n    columns:\n      - *b\n      - {<<: *b, name: y, type: TEXT}\n");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->tables.at("b").columns[0].name, "id");
  EXPECT_EQ(r->tables.at("c").columns[0].name, "x");
  EXPECT_EQ(r->tables.at("c").columns[1].name, "y");
}

// Tables sharing one anchored column list: `tables` tables of `columns` columns each, in a
// text that grows with their sum while the schema grows with their product.
std::string shared_columns(int tables, int columns) {
  // The anchor has to come before `tables`, because a YAML alias can only refer to an anchor
  // already met. `common` itself adds nothing to the schema.
  std::string doc = "common: &cols\n";
  for (int c = 0; c < columns; ++c) doc += "  - {name: c" + std::to_string(c) + ", type: INT}\n";
  doc += "tables:\n";
  for (int t = 0; t < tables; ++t) doc += "  t" + std::to_string(t) + ": {columns: *cols}\n";
  return doc;
}

TEST(YamlReader, AliasExpansionIsBoundedByTheTextsSize) {
  // Shared lists the way people write them load in full.
  auto shared = qs::read_yaml_document(shared_columns(40, 30));
  ASSERT_TRUE(shared) << shared.error();
  // 40 tables of 30 columns expand to 1,200 columns from about 70 lines of text, and the limit
  // must leave that alone. Names count from 0, so t39 is the last table.
  EXPECT_EQ(shared->tables.size(), 40u);
  EXPECT_EQ(shared->tables.at("t39").columns.size(), 30u);
  // A 60 KB text that would expand to a million columns is refused before it is built.
  const std::string wide = shared_columns(1000, 1000);
  // This checks the premise of the refusal: the text is small. 1,000 column lines of up to 28
  // bytes and 1,000 table lines of up to 25 come to about 53,000 bytes, against 1,000 * 1,000
  // columns once expanded.
  ASSERT_LT(wide.size(), 70'000u);
  const std::string err = yaml_error(wide);
  EXPECT_NE(err.find("repetition limit exceeded at line"), std::string::npos) << err;
  // rfind with position 0 tests for a prefix. The message must open with a path under `tables`,
  // but the table and line where the limit strikes are left open.
  EXPECT_EQ(err.rfind("tables.", 0), 0u) << err;
}

TEST(YamlReader, RepeatedKeyOfAMappingIsRefused) {
  // Keeping either table would drop the other without a word; glossary terms likewise.
  auto r = qs::read_yaml_document(
      "tables:\n  t:\n    columns: [{name: a, type: INT}]\n  t:\n    columns: [{name: b, type: INT}]\n");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "tables: duplicate key `t` at line 4 column 3");
  r = qs::read_yaml_document(
      "tables: {t: {columns: [{name: a, type: INT}]}}\nglossary:\n  terms:\n    rev: {term: r, definition: x}\n"
      "    rev: {term: s, definition: y}\n");
  ASSERT_FALSE(r);
  // The same rule holds deeper down, and the path names the mapping that holds the repeated key,
  // not the key's own entry.
  EXPECT_EQ(r.error(), "glossary.terms: duplicate key `rev` at line 5 column 5");
}

// `name` becomes part of the generated test's name, so it may hold only letters, digits and
// underscores and must be unique in the list.
struct YamlErrorCase {
  const char* name;
  std::string text;
  std::string expected;
};

// The fixture keeps no state; it only carries the parameter to the test body.
class YamlErrors : public ::testing::TestWithParam<YamlErrorCase> {};

// The whole message is compared, so the path, the wording and the position are all fixed by each
// case.
TEST_P(YamlErrors, ExactMessage) { EXPECT_EQ(yaml_error(GetParam().text), GetParam().expected); }

// The list is part of three exact messages, so its order and punctuation count, and a change to
// the dialects listed in the message must be made here too. Aliases are left out: `postgresql` is
// accepted in any letter case but does not appear.
const std::string kDialects =
    "one of `generic`, `snowflake`, `postgres`, `bigquery`, `databricks`, `duckdb`, `athena`, `clickhouse`, "
    "`cockroachdb`, `datafusion`, `doris`, `dremio`, `drill`, `druid`, `dune`, `exasol`, `fabric`, `hive`, "
    "`materialize`, `mysql`, `oracle`, `presto`, `redshift`, `risingwave`, `singlestore`, `solr`, `spark`, "
    "`sqlite`, `starrocks`, `tableau`, `teradata`, `tidb`, `trino`, `tsql`";

INSTANTIATE_TEST_SUITE_P(
    Cases, YamlErrors,
    ::testing::Values(
        YamlErrorCase{"empty", "", "EOF while parsing a value"},
        YamlErrorCase{"comment_only", "# nothing\n", "EOF while parsing a value"},
        YamlErrorCase{"bare_marker", "---\n", "missing field `tables` at line 2 column 1"},
        YamlErrorCase{"top_sequence", "- a\n- b\n", "invalid type: sequence, expected struct SchemaDefinition"},
        YamlErrorCase{"two_documents", doc_with_column("") + "---\n" + doc_with_column(""),
                      "deserializing from YAML containing more than one document is not supported"},
        YamlErrorCase{"tables_null", "tables: ~\n",
                      "tables: invalid type: unit value, expected a map at line 1 column 9"},
        YamlErrorCase{"tables_seq", "tables: []\n",
                      "tables: invalid type: sequence, expected a map at line 1 column 9"},
        YamlErrorCase{"missing_type",
                      "tables:\n  orders:\n    columns:\n      - name: id\n        type: INT\n      - name: x\n",
                      "tables.orders.columns[1]: missing field `type` at line 6 column 9"},
        YamlErrorCase{"misspelt_columns", "tables:\n  t:\n    Columns: []\n",
                      "tables.t: missing field `columns` at line 3 column 5"},
        YamlErrorCase{"empty_table", "tables:\n  orders:\n", "tables.orders: missing field `columns` at line 3 column 1"},
        YamlErrorCase{"duplicate_name",
                      "tables:\n  t:\n    columns:\n      - name: a\n        name: b\n        type: INT\n",
                      "tables.t.columns[0]: duplicate field `name` at line 4 column 9"},
        YamlErrorCase{"quoted_false", doc_with_column("        nullable: \"false\"\n"),
                      "tables.t.columns[0].nullable: invalid type: string \"false\", expected a boolean at line 6 column 19"},
        YamlErrorCase{"nullable_no", doc_with_column("        nullable: no\n"),
                      "tables.t.columns[0].nullable: invalid type: string \"no\", expected a boolean at line 6 column 19"},
        YamlErrorCase{"nullable_empty", doc_with_column("        nullable:\n"),
                      "tables.t.columns[0].nullable: invalid type: unit value, expected a boolean at line 7 column 1"},
        YamlErrorCase{"tags_null", doc_with_column("        tags: ~\n"),
                      "tables.t.columns[0].tags: invalid type: unit value, expected a sequence at line 6 column 15"},
        YamlErrorCase{"tags_scalar", doc_with_column("        tags: pii\n"),
                      "tables.t.columns[0].tags: invalid type: string \"pii\", expected a sequence at line 6 column 15"},
        YamlErrorCase{"fk_null", "tables:\n  t:\n    foreign_keys: null\n    columns: [{name: a, type: INT}]\n",
                      "tables.t.foreign_keys: invalid type: unit value, expected a sequence at line 3 column 19"},
        YamlErrorCase{"references_empty",
                      "tables:\n  t:\n    columns: [{name: a, type: INT}]\n    foreign_keys:\n      - columns: [a]\n"
                      "        references:\n",
                      "tables.t.foreign_keys[0].references: missing field `table` at line 7 column 1"},
        YamlErrorCase{"row_count_negative",
                      "tables:\n  t:\n    statistics: {row_count: -5}\n    columns: [{name: a, type: INT}]\n",
                      "tables.t.statistics.row_count: invalid type: integer `-5`, expected u64 at line 3 column 29"},
        YamlErrorCase{"row_count_leading_zero",
                      "tables:\n  t:\n    statistics: {row_count: 010}\n    columns: [{name: a, type: INT}]\n",
                      "tables.t.statistics.row_count: invalid type: string \"010\", expected u64 at line 3 column 29"},
        YamlErrorCase{"row_count_fraction",
                      "tables:\n  t:\n    statistics: {row_count: 1.5}\n    columns: [{name: a, type: INT}]\n",
                      "tables.t.statistics.row_count: invalid type: floating point `1.5`, expected u64 at line 3 column 29"},
        YamlErrorCase{"avg_row_bytes_range",
                      "tables:\n  t:\n    statistics: {avg_row_bytes: 5000000000}\n    columns: [{name: a, type: INT}]\n",
                      "tables.t.statistics.avg_row_bytes: invalid value: integer `5000000000`, expected u32 at line 3 "
                      "column 33"},
        YamlErrorCase{"frequency_quoted",
                      "tables:\n  t:\n    columns:\n      - name: a\n        type: INT\n        statistics:\n"
                      "          most_common_values: [{value: x, frequency: \"0.25\"}]\n",
                      "tables.t.columns[0].statistics.most_common_values[0].frequency: invalid type: string \"0.25\", "
                      "expected f64 at line 7 column 54"},
        YamlErrorCase{"float_overflow",
                      "tables:\n  t:\n    columns:\n      - name: a\n        type: INT\n        statistics: {n_distinct: 1e999}\n",
                      "tables.t.columns[0].statistics.n_distinct: invalid type: string \"1e999\", expected f64 at line 6 "
                      "column 34"},
        YamlErrorCase{"dialect_misspelt", "tables: {}\ndialect: Snowflak\n",
                      "dialect: unknown variant `Snowflak`, expected " + kDialects + " at line 2 column 10"},
        YamlErrorCase{"dialect_empty", "dialect:\ntables: {}\n",
                      "dialect: unknown variant ``, expected " + kDialects + " at line 2 column 1"},
        YamlErrorCase{"dialect_postgress", "dialect: postgress\ntables: {}\n",
                      "dialect: unknown variant `postgress`, expected " + kDialects + " at line 1 column 10"},
        YamlErrorCase{"dialect_map", "dialect: {a: 1}\ntables: {}\n",
                      "dialect: invalid type: map, expected a YAML tag starting with '!' at line 1 column 10"},
        YamlErrorCase{"sequence_key", "tables:\n  t:\n    [a]: 1\n    columns: []\n",
                      "tables.t: invalid type: sequence, expected field identifier at line 3 column 5"},
        YamlErrorCase{"glossary_term_empty", "tables: {}\nglossary:\n  terms:\n    rev:\n",
                      "glossary.terms.rev: missing field `term` at line 5 column 1"},
        YamlErrorCase{"unknown_anchor", "tables: *nothing\n", "unknown anchor at line 1 column 9"}),
    [](const ::testing::TestParamInfo<YamlErrorCase>& info) { return std::string(info.param.name); });

TEST(YamlReader, SyntaxErrorCarriesPosition) {
  // The flow sequence is never closed. Only the presence of a position is checked, so the wording
  // of the syntax error may vary.
  std::string e = yaml_error("tables:\n  t: [a, b\n");
  EXPECT_NE(e, "<ok>");
  EXPECT_NE(e.find(" at line "), std::string::npos) << e;
}

TEST(YamlReader, FaultBeforeSyntaxErrorIsReportedFirst) {
  EXPECT_EQ(yaml_error("version: [1]\ntables: {a: [\n"),
            "version: invalid type: sequence, expected a string at line 1 column 10");
}

TEST(YamlReader, DeepNestingEndsWithTheParsersGuard) {
  // An unknown key is skipped unread, but a text nested far beyond any stack still has to
  // be refused cleanly.
  std::string deep = "extra: " + std::string(100000, '[') + std::string(100000, ']') + "\n" + doc_with_column("");
  // Everything after `extra` is a valid document, so the 100,000 nested brackets are the only
  // reason for a refusal. Only the key phrase is matched.
  EXPECT_NE(yaml_error(deep).find("recursion limit exceeded"), std::string::npos) << yaml_error(deep);
}

TEST(YamlReader, SelfReferencingAliasEndsCleanly) {
  // `*t` leads back to the mapping that contains it. Following it ends at once, because `columns`
  // wants a sequence and finds a map. The position is column 9, where the anchored value begins,
  // and not column 26, where the alias stands.
  EXPECT_EQ(yaml_error("tables: &t {x: {columns: *t}}\n"),
            "tables.x.columns: invalid type: map, expected a sequence at line 1 column 9");
}

TEST(YamlReader, NullWordsAsKeysAndBeforeKeys) {
  // Plain `null` serves as a table name, and inside the table as an unknown field whose value is
  // dropped. It also follows an empty `description:`, which must still read as absent and not take
  // the next key for its value.
  auto r = qs::read_yaml_document(
      "tables:\n  null:\n    description:\n    null: ignored\n    columns:\n      - name:\n        type: ~\n"
      "  '~': {columns: [{name: a, type: b}]}\n");
  ASSERT_TRUE(r) << r.error();
  // The count is asserted first because at() below throws when the key is missing. The quoted '~'
  // must be a table of its own and not fall together with `null`.
  ASSERT_EQ(r->tables.count("null"), 1u);
  EXPECT_EQ(r->tables.count("~"), 1u);
  const auto& t = r->tables.at("null");
  EXPECT_FALSE(t.description);
  EXPECT_EQ(t.columns[0].name, "");
  EXPECT_EQ(t.columns[0].type, "~");
}

TEST(YamlReader, GlossaryForms) {
  // An empty `glossary:` means no glossary at all, whereas `{}` below gives a glossary that is
  // present with no terms. Code that reads the schema can tell the two apart.
  auto none = qs::read_yaml_document(doc_with_column("glossary:\n"));
  ASSERT_TRUE(none) << none.error();
  EXPECT_FALSE(none->glossary);
  auto empty = qs::read_yaml_document(doc_with_column("glossary: {}\n"));
  ASSERT_TRUE(empty) << empty.error();
  ASSERT_TRUE(empty->glossary);
  EXPECT_TRUE(empty->glossary->terms.empty());
  auto full = qs::read_yaml_document(doc_with_column(
      "glossary:\n  terms:\n    rev:\n      term: revenue\n      definition: money\n      column_ref: {table: t, column: id}\n"));
  ASSERT_TRUE(full) << full.error();
  // at() throws if the term was lost, and column_ref is reached through a pointer-like field, so
  // this one line checks the nesting from the glossary down to the referenced column.
  EXPECT_EQ(full->glossary->terms.at("rev").column_ref->column, "id");
}
