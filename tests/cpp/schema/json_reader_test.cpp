// Reading schema documents from JSON: sequence forms, strict value types and the refusals.
#include <gtest/gtest.h>

#include <string>

#include "engine/schema/model.hpp"

namespace qs = quorlane::schema;

namespace {

// Turns the outcome into one string, so accepted and refused documents can be checked in the same
// table. The marker <ok> is itself an expected value there, for text that ends at a NUL.
std::string json_error(const std::string& text) {
  auto r = qs::read_json_document(text);
  return r ? std::string("<ok>") : r.error();
}

// Puts 17 characters before the table body, so a fault at column c of a body on the first line is
// reported at 17 + c. The short column list, for example, closes at column 19 of its body and is
// reported at column 36.
std::string with_table(const std::string& table_body) { return R"({"tables": {"t": )" + table_body + "}}"; }

}  // namespace

// Both column forms may be mixed in one list. A sequence gives its values in field order, and what
// it leaves out takes the default, so ["id", "INT"] yields a nullable column. A document without a
// version reads as "1".
TEST(JsonReader, MinimalDocumentAndSequenceForms) {
  auto r = qs::read_json_document(R"({"tables": {"t": {"columns": [["id", "INT"], {"name": "x", "type": "TEXT"}]}}})");
  ASSERT_TRUE(r) << r.error();
  const auto& cols = r->tables.at("t").columns;
  // Fatal, because the lines below index into the vector.
  ASSERT_EQ(cols.size(), 2u);
  EXPECT_EQ(cols[0].name, "id");
  EXPECT_EQ(cols[0].type, "INT");
  EXPECT_TRUE(cols[0].nullable);
  EXPECT_EQ(r->version, "1");
}

TEST(JsonReader, OptionalsNullAndPresent) {
  // The byte counts sit at the upper limits of their types: 18446744073709551615 is 2^64 - 1 and
  // 4294967295 is 2^32 - 1.
  auto r = qs::read_json_document(with_table(
      R"({"primary_key": [], "description": null, "columns": [{"name": "a", "type": "INT",
          "statistics": {"n_distinct": 5, "null_fraction": -1, "avg_bytes": 18446744073709551615}}],
          "statistics": {"row_count": 0, "avg_row_bytes": 4294967295}})"));
  ASSERT_TRUE(r) << r.error();
  const auto& t = r->tables.at("t");
  ASSERT_TRUE(t.primary_key);  // an empty key stays distinct from an absent one
  EXPECT_TRUE(t.primary_key->empty());
  // Unlike the empty key, an explicit null reads the same as a missing description.
  EXPECT_FALSE(t.description);
  // Whole numbers are accepted for floating-point fields. The reverse does not hold: the error
  // cases below refuse 1.5 as a row count.
  EXPECT_EQ(t.columns[0].statistics->n_distinct, 5.0);
  // No range is enforced on the fraction; a negative value comes through unchanged.
  EXPECT_EQ(t.columns[0].statistics->null_fraction, -1.0);
  // This value must be read as an unsigned 64-bit integer all the way. A signed type cannot hold
  // it, and a double would round it to 2^64.
  EXPECT_EQ(t.columns[0].statistics->avg_bytes, 18446744073709551615u);
  EXPECT_EQ(t.statistics->avg_row_bytes, 4294967295u);
}

// The object form has the dialect's name as its only key, with null as the value. This is
// different from a null in place of the dialect itself, which is refused.
TEST(JsonReader, DialectStringAndUnitObjectForm) {
  // Both forms read every spelling the other entries read: any letter case and the aliases.
  const std::pair<const char*, quorlane::SqlDialect> cases[] = {
      {R"({"dialect": "snowflake", "tables": {}})", quorlane::SqlDialect::Snowflake},
      {R"({"dialect": {"tsql": null}, "tables": {}})", quorlane::SqlDialect::TSql},
      {R"({"dialect": "Snowflake", "tables": {}})", quorlane::SqlDialect::Snowflake},
      {R"({"dialect": {"PostgreSQL": null}, "tables": {}})", quorlane::SqlDialect::Postgres},
  };
  for (const auto& [text, dialect] : cases) {
    auto r = qs::read_json_document(text);
    ASSERT_TRUE(r) << text << r.error();
    EXPECT_EQ(r->dialect, dialect) << text;
  }
}

TEST(JsonReader, UnknownKeysAreSkippedWhateverTheirDepth) {
  // The value is 5000 lists deep. Skipping it must not run into a nesting limit, and the reader
  // must come out exactly behind it, or the tables that follow would be lost.
  std::string deep = std::string(5000, '[') + std::string(5000, ']');
  auto r = qs::read_json_document(R"({"owner": )" + deep + R"(, "tables": {"t": {"columns": [["a", "b"]]}}})");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->tables.size(), 1u);
}

TEST(JsonReader, RepeatedTableKeyIsRefused) {
  // Keeping either table would drop the other without a word.
  auto r = qs::read_json_document(R"({"tables": {"t": {"columns": [["a", "X"]]}, "t": {"columns": [["b", "Y"]]}}})");
  ASSERT_FALSE(r);
  // The position is the end of the second key: the first table body closes at column 42, and the
  // repeated "t" with its quotes fills columns 45 to 47. The refusal therefore comes before the
  // second table's body is read.
  EXPECT_EQ(r.error(), "duplicate key `t` at line 1 column 47");
}

// The name is used unchanged as the GoogleTest name, so it must be unique and hold only letters,
// digits and underscores.
struct JsonErrorCase {
  const char* name;
  // A std::string and not a C string, because some cases contain a NUL byte. Those are built with
  // an explicit length, such as 17 for the 14-character document followed by a NUL, a blank and an
  // x.
  std::string text;
  std::string expected;
};

// Empty fixture that carries the case type; each row runs as a test of its own, so one wrong
// message does not hide the others.
class JsonErrors : public ::testing::TestWithParam<JsonErrorCase> {};

// The full message is compared, position included. Columns count bytes from 1, and a wrong value
// is placed at its last byte: the 1 after "version" is at column 13, and the misspelt dialect,
// which fills columns 13 to 23, is reported at 23.
TEST_P(JsonErrors, ExactMessage) { EXPECT_EQ(json_error(GetParam().text), GetParam().expected); }

// A missing field is noticed only when its object closes, so {"version": "1"} is reported at
// column 16, its closing brace. A byte order mark counts as three bytes: the stray x that would be
// at column 16 is reported at 19. The length in a sequence error need not be the number of values
// given, since the schema written as an array holds two values and yields 4. When a token is
// followed by something that cannot follow it, the position is the end of that second token, as
// with 1e400 at column 20.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonErrors,
    ::testing::Values(
        JsonErrorCase{"empty", "", "EOF while parsing a value at line 1 column 0"},
        JsonErrorCase{"version_number", R"({"version": 1, "tables": {}})",
                      "invalid type: integer `1`, expected a string at line 1 column 13"},
        JsonErrorCase{"missing_tables", R"({"version": "1"})", "missing field `tables` at line 1 column 16"},
        JsonErrorCase{"duplicate_type", with_table(R"({"columns": [{"name": "a", "type": "X", "type": "Y"}]})"),
                      "duplicate field `type` at line 1 column 63"},
        JsonErrorCase{"capital_name", with_table(R"({"columns": [{"Name": "a", "type": "X"}]})"),
                      "missing field `name` at line 1 column 56"},
        JsonErrorCase{"table_is_string", R"({"tables": {"t": "x"}})",
                      "invalid type: string \"x\", expected struct TableDef at line 1 column 20"},
        JsonErrorCase{"short_column_seq", with_table(R"({"columns": [["id"]]})"),
                      "invalid length 1, expected struct ColumnDef with 7 elements at line 1 column 36"},
        JsonErrorCase{"schema_as_array", R"(["1", "duckdb"])",
                      "invalid length 4, expected struct SchemaDefinition with 6 elements at line 1 column 15"},
        JsonErrorCase{"surplus_values", with_table(R"({"columns": [["a", "b", true, null, [], [], null, 1]]})"),
                      "trailing characters at line 1 column 66"},
        JsonErrorCase{"nullable_null", with_table(R"({"columns": [{"name": "a", "type": "X", "nullable": null}]})"),
                      "invalid type: null, expected a boolean at line 1 column 73"},
        JsonErrorCase{"row_count_negative", with_table(R"({"columns": [["a", "b"]], "statistics": {"row_count": -1}})"),
                      "invalid value: integer `-1`, expected u64 at line 1 column 73"},
        JsonErrorCase{"row_count_fraction", with_table(R"({"columns": [["a", "b"]], "statistics": {"row_count": 1.5}})"),
                      "invalid type: floating point `1.5`, expected u64 at line 1 column 74"},
        JsonErrorCase{"avg_row_bytes_range",
                      with_table(R"({"columns": [["a", "b"]], "statistics": {"avg_row_bytes": 4294967296}})"),
                      "invalid value: integer `4294967296`, expected u32 at line 1 column 85"},
        JsonErrorCase{"min_value_number",
                      with_table(R"({"columns": [{"name": "a", "type": "X", "statistics": {"min_value": 3}}]})"),
                      "invalid type: integer `3`, expected a string at line 1 column 86"},
        JsonErrorCase{"dialect_unknown", R"({"dialect": "postgress", "tables": {}})",
                      "unknown variant `postgress`, expected one of `generic`, `snowflake`, `postgres`, `bigquery`, "
                      "`databricks`, `duckdb`, `athena`, `clickhouse`, `cockroachdb`, `datafusion`, `doris`, "
                      "`dremio`, `drill`, `druid`, `dune`, `exasol`, `fabric`, `hive`, `materialize`, `mysql`, "
                      "`oracle`, `presto`, `redshift`, `risingwave`, `singlestore`, `solr`, `spark`, `sqlite`, "
                      "`starrocks`, `tableau`, `teradata`, `tidb`, `trino`, `tsql` at line 1 column 23"},
        JsonErrorCase{"dialect_null", R"({"dialect": null, "tables": {}})", "expected value at line 1 column 16"},
        JsonErrorCase{"trailing", R"({"tables": {}} x)", "trailing characters at line 1 column 16"},
        JsonErrorCase{"unclosed_object", R"({"tables": {})", "EOF while parsing an object at line 1 column 13"},
        JsonErrorCase{"missing_colon", R"({"tables" {}})", "expected `:` at line 1 column 11"},
        JsonErrorCase{"trailing_comma", with_table(R"({"columns": [["a", "b",]]})"), "trailing comma at line 1 column 41"},
        JsonErrorCase{"key_not_string", R"({1: 2})", "key must be a string at line 1 column 2"},
        JsonErrorCase{"missing_comma", R"({"tables": {} "x": 1})", "expected `,` or `}` at line 1 column 17"},
        JsonErrorCase{"unclosed_list", R"({"tables": {"t": {"columns": [)", "EOF while parsing a list at line 1 column 30"},
        JsonErrorCase{"list_close_mismatch", with_table(R"({"columns": [)"), "expected value at line 1 column 31"},
        JsonErrorCase{"unclosed_string", R"({"tables)", "EOF while parsing a string at line 1 column 8"},
        JsonErrorCase{"bare_word", R"({"tables": nope})", "expected ident at line 1 column 13"},
        JsonErrorCase{"number_overflow", with_table(R"({"columns": [{"name": "a", "type": "X",
             "statistics": {"n_distinct": 1e999}}]})"),
                      "number out of range at line 2 column 47"},
        // A fault is placed after the whole token that stands where it is found.
        JsonErrorCase{"colon_after_string", R"({"tables" "x"})", "expected `:` at line 1 column 13"},
        JsonErrorCase{"key_is_number", R"({"tables": {}, 12: 1})", "key must be a string at line 1 column 17"},
        JsonErrorCase{"second_number", R"({"x": [1 22]})", "expected `,` or `]` at line 1 column 11"},
        JsonErrorCase{"leading_zero", R"({"x": [01]})", "expected `,` or `]` at line 1 column 9"},
        JsonErrorCase{"trailing_number", R"({"tables": {}} 1e400)", "trailing characters at line 1 column 20"},
        JsonErrorCase{"trailing_bad_escape", R"({"tables": {}} "\x)", "trailing characters at line 1 column 18"},
        JsonErrorCase{"control_in_key", "{\"tab\x01les\": {}}", "key must be a string at line 1 column 6"},
        // A colon where none may stand, and a closing bracket after a comma.
        JsonErrorCase{"stray_colon_in_list", R"({"x": [1 :]})", "expected `:` at line 1 column 10"},
        JsonErrorCase{"stray_colon_as_value", R"({"x": {"a" :: 1}})", "expected `:` at line 1 column 13"},
        JsonErrorCase{"stray_colon_after_member", R"({"tables": {} :})", "expected `:` at line 1 column 15"},
        JsonErrorCase{"stray_colon_after_text", R"({"tables": {}} :)", "trailing characters at line 1 column 16"},
        JsonErrorCase{"brace_after_comma_in_list", R"({"x": [1,}})", "trailing comma at line 1 column 10"},
        // The scalars' faults.
        JsonErrorCase{"cut_literal", R"({"tables": nu)", "expected ident at line 1 column 13"},
        JsonErrorCase{"lone_minus", R"({"tables": -)", "invalid number at line 1 column 12"},
        JsonErrorCase{"cut_after_backslash", R"({"tables": "\)", "invalid escape at line 1 column 13"},
        JsonErrorCase{"lone_surrogate", R"({"x": "\ud800x"})", "invalid unicode code point at line 1 column 14"},
        JsonErrorCase{"surrogate_then_escape", R"({"tables": "\ud800\x"})", "invalid unicode code point at line 1 column 20"},
        JsonErrorCase{"surrogate_then_cut", R"({"tables": "\ud800\)", "invalid unicode code point at line 1 column 19"},
        JsonErrorCase{"short_hex", R"({"x": "\u12x"})", "invalid unicode code point at line 1 column 12"},
        JsonErrorCase{"bad_byte", "{\"x\": \"a\xff\"}", "invalid escape at line 1 column 9"},
        JsonErrorCase{"broken_sequence", "{\"tables\": \"a\xe2\x82x\"}", "invalid escape at line 1 column 16"},
        JsonErrorCase{"encoded_surrogate", "{\"tables\": \"a\xed\xa0\x80\"}", "invalid escape at line 1 column 15"},
        // Since a string or number holding `\u` began, a value's fault reads as one of a code point.
        JsonErrorCase{"literal_after_escape", R"({"caf\u00e9": nul})", "invalid unicode code point at line 1 column 18"},
        JsonErrorCase{"character_after_escape", R"({"x": ["\u00e9", x]})", "invalid unicode code point at line 1 column 18"},
        JsonErrorCase{"escaped_backslash_u", R"({"x": ["\\u", +]})", "invalid unicode code point at line 1 column 15"},
        JsonErrorCase{"bracket_after_escape", R"({"x": ["\u00e9", ]]})", "trailing comma at line 1 column 18"},
        JsonErrorCase{"escape_in_next_string", R"({"caf\u00e9": "\x"})", "invalid escape at line 1 column 17"},
        // A fault is worded by what it is, never by words the document happens to hold.
        JsonErrorCase{"bad_escape_among_words", R"({"x": "surrogate \q"})", "invalid escape at line 1 column 19"},
        JsonErrorCase{"words_before_a_fault", R"({"x": ["while parsing object key", x]})",
                      "expected value at line 1 column 36"},
        JsonErrorCase{"literal_after_byte_order_mark", "\xef\xbb\xbfnul", "expected ident at line 1 column 6"},
        // The byte order mark, and a NUL where a token would start, which ends the text.
        JsonErrorCase{"byte_order_mark", "\xef\xbb\xbf{\"tables\": {}} x", "trailing characters at line 1 column 19"},
        JsonErrorCase{"broken_byte_order_mark", "\xef{\"tables\": {}}", "expected value at line 1 column 2"},
        JsonErrorCase{"cut_byte_order_mark", "\xef\xbb", "expected value at line 1 column 2"},
        JsonErrorCase{"nul_after_text", std::string("{\"tables\": {}}\0 x", 17), "<ok>"},
        JsonErrorCase{"nul_as_value", std::string("{\"tables\": \0}", 13), "EOF while parsing a value at line 1 column 12"},
        // A number's event reaches over a following character that could go on a number.
        JsonErrorCase{"zero_then_digit", R"({"tables": 01})", "invalid type: integer `0`, expected a map at line 1 column 13"},
        JsonErrorCase{"number_then_minus", R"({"tables": 1-})", "invalid type: integer `1`, expected a map at line 1 column 13"},
        JsonErrorCase{"number_then_point", R"({"tables": 1.5.})",
                      "invalid type: floating point `1.5`, expected a map at line 1 column 15"},
        JsonErrorCase{"nesting_limit", R"({"tables": {"t": {"columns": [{"name": "a", "type": "X", "tags": )" +
                                           std::string(200, '[') + std::string(200, ']') + "}]}}}",
                      "invalid type: sequence, expected a string at line 1 column 67"}),
    [](const ::testing::TestParamInfo<JsonErrorCase>& info) { return std::string(info.param.name); });

// The text has two faults, a numeric version and a missing end. Values are checked while the text
// is read, so the type fault at column 13 is met first. A reader that parsed the whole text before
// checking types would report the cut-off end instead.
TEST(JsonReader, FaultBeforeSyntaxErrorIsReportedFirst) {
  EXPECT_EQ(json_error(R"({"version": 1, "tables": {)"), "invalid type: integer `1`, expected a string at line 1 column 13");
}

TEST(JsonReader, DeepDocumentIsRefusedWithoutOverflow) {
  // A million open brackets would exhaust the stack of a reader that recursed once per level
  // without a limit. The message is left open; what counts is that the call returns with a
  // refusal.
  std::string deep(1000000, '[');
  EXPECT_NE(json_error(deep), "<ok>");
  // These brackets are balanced, so the nesting itself is valid JSON and the only fault is a list
  // where a map belongs. It is reported at the first bracket, column 12, whatever the depth behind
  // it. The expected text also pins that no depth error takes its place.
  std::string balanced = "{\"tables\": " + std::string(300000, '[') + std::string(300000, ']') + "}";
  EXPECT_EQ(json_error(balanced), "invalid type: sequence, expected a map at line 1 column 12");
}
