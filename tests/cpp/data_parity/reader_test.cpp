// The session specification and responses readers: what they accept, their defaults, and
// their exact messages with positions.
#include <gtest/gtest.h>

#include <string>

#include "engine/data_parity/types.hpp"

namespace dp = quorlane::data_parity;
using quorlane::SqlDialect;

namespace {

// Ends in a comma, so another member has to follow it. It is 52 characters long and the columns in
// the expected messages count it: changing this text moves them.
const std::string kTables = R"("table1": {"table": "a"}, "table2": {"table": "b"}, )";

// With the default dialects the config value starts at column 112: 1 character for the brace, 52
// for kTables, 48 for the dialects and 10 for the config key come before it. A text passed as
// extra has to begin with its own comma, and dialects has to end with one.
std::string spec_with(const std::string& config, const std::string& extra = "",
                      const std::string& dialects = R"("dialect1": "postgres", "dialect2": "postgres", )") {
  return "{" + kTables + dialects + R"("config": )" + config + extra + "}";
}

// The label is printed when a case fails and takes no part in the comparison; message is the
// complete error, position included.
struct FailCase {
  const char* label;
  std::string text;
  std::string message;
};

// Holds no state of its own; it hands one FailCase at a time to the TEST_P body, which runs once
// for each entry of the list further down.
class SpecFailure : public testing::TestWithParam<FailCase> {};

TEST_P(SpecFailure, GivesTheReadersMessage) {
  auto r = dp::SessionSpec::from_json(GetParam().text);
  // Ends the test if the text was accepted, so that error() is not read from a result that holds a
  // value.
  ASSERT_FALSE(r) << GetParam().label;
  EXPECT_EQ(r.error(), GetParam().message) << GetParam().label;
}

// Gives one spelling for each dialect, in the order of the message. Aliases that the reader also
// takes, such as postgresql and mssql, do not appear in it.
const std::string kDialectList =
    "one of `generic`, `snowflake`, `postgres`, `bigquery`, `databricks`, `duckdb`, `athena`, `clickhouse`, "
    "`cockroachdb`, `datafusion`, `doris`, `dremio`, `drill`, `druid`, `dune`, `exasol`, `fabric`, `hive`, "
    "`materialize`, `mysql`, `oracle`, `presto`, `redshift`, `risingwave`, `singlestore`, `solr`, `spark`, "
    "`sqlite`, `starrocks`, `tableau`, `teradata`, `tidb`, `trino`, `tsql`";

// The column shows when a fault is noticed. A bad number is reported at its last digit: -3 ends at
// 111 + 46 = 157. A repeated field is reported at its second name, before its value is read:
// column 35 for table1. A missing key_columns is known only at the closing brace: {"algorithm":
// "joindiff"} has 25 characters, so 111 + 25 = 136. The factor 18446744073709551616 is 2 to the
// power of 64, one more than a u64 holds; it is read as a floating point number and refused for
// its type.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpecFailure,
    testing::Values(
        FailCase{"not json", "nope", "expected ident at line 1 column 2"},
        FailCase{"empty", "", "EOF while parsing a value at line 1 column 0"},
        FailCase{"no config", "{" + kTables + R"("dialect1": "postgres", "dialect2": "postgres"})",
                 "missing field `config` at line 1 column 100"},
        FailCase{"table1 twice", R"({"table1": {"table": "a"}, "table1": {"table": "b"}})",
                 "duplicate field `table1` at line 1 column 35"},
        FailCase{"unknown dialect",
                 "{" + kTables + R"("dialect1": "Snowflak", "dialect2": "postgres", "config": {"key_columns": []}})",
                 "unknown variant `Snowflak`, expected " + kDialectList + " at line 1 column 75"},
        FailCase{"algorithm case", spec_with(R"({"key_columns": ["id"], "algorithm": "HashDiff"})"),
                 "unknown variant `HashDiff`, expected one of `auto`, `hashdiff`, `joindiff`, `profile`, `recon`, "
                 "`cascade` at line 1 column 158"},
        FailCase{"no key columns", spec_with(R"({"algorithm": "joindiff"})"),
                 "missing field `key_columns` at line 1 column 136"},
        FailCase{"negative factor", spec_with(R"({"key_columns": ["id"], "bisection_factor": -3})"),
                 "invalid value: integer `-3`, expected u64 at line 1 column 157"},
        FailCase{"fractional threshold", spec_with(R"({"key_columns": ["id"], "bisection_threshold": 1.5})"),
                 "invalid type: floating point `1.5`, expected u64 at line 1 column 161"},
        FailCase{"factor above 64 bits", spec_with(R"({"key_columns": ["id"], "bisection_factor": 18446744073709551616})"),
                 "invalid type: floating point `18446744073709552000.0`, expected u64 at line 1 column 175"},
        FailCase{"config as short array", spec_with(R"(["auto", 32, 16384])"),
                 "invalid length 3, expected struct ReladiffConfig with 12 elements at line 1 column 130"},
        FailCase{"table without name", R"({"table1": {"schema": "s"}})", "missing field `table` at line 1 column 26"},
        FailCase{"table as short array", R"({"table1": ["db", "s"]})",
                 "invalid length 2, expected struct TableRef with 4 elements at line 1 column 22"},
        FailCase{"table array surplus", R"({"table1": ["db", "s", "t", false, 1]})",
                 "trailing characters at line 1 column 36"},
        FailCase{"profile as text", spec_with(R"({"key_columns": []})", R"(, "profile_config": "x")"),
                 "invalid type: string \"x\", expected struct ProfileConfig at line 1 column 153"},
        FailCase{"profile tolerance null",
                 spec_with(R"({"key_columns": []})", R"(, "profile_config": {"numeric_tolerance": null})"),
                 "invalid type: null, expected f64 at line 1 column 176"},
        FailCase{"column kind", spec_with(R"({"key_columns": []})", R"(, "profile_config": {"columns": [{"name": "a", "kind": "text"}]})"),
                 "unknown variant `text`, expected one of `numeric`, `string`, `temporal`, `boolean`, `other` at line "
                 "1 column 191"},
        FailCase{"enum object form with a value", spec_with(R"({"key_columns": [], "algorithm": {"recon": 1}})"),
                 "invalid type: integer `1`, expected unit variant at line 1 column 155"},
        FailCase{"key column number", spec_with(R"({"key_columns": [7]})"),
                 "invalid type: integer `7`, expected a string at line 1 column 129"},
        FailCase{"trailing value", spec_with(R"({"key_columns": []})") + " {}", "trailing characters at line 1 column 133"},
        FailCase{"unclosed object", R"({"table1": {"table": "a")", "EOF while parsing an object at line 1 column 24"},
        FailCase{"unclosed string", R"({"table1": {"table": "a)", "EOF while parsing a string at line 1 column 23"},
        FailCase{"second line", "{\n  \"table1\": 5}", "invalid type: integer `5`, expected struct TableRef at line 2 column 13"},
        // Reconciliation rules are read as whole values: their messages stand at the end of the rule.
        FailCase{"sum without column", spec_with(R"({"key_columns": []})", R"(, "recon_rules": [{"rule_type": "sum_match"}])"),
                 "missing field `column` at line 1 column 174"},
        FailCase{"rule without type", spec_with(R"({"key_columns": []})", R"(, "recon_rules": [{"column": "x"}])"),
                 "missing field `rule_type` at line 1 column 163"},
        FailCase{"rule type twice",
                 spec_with(R"({"key_columns": []})", R"(, "recon_rules": [{"rule_type": "sum_match", "rule_type": "x"}])"),
                 "duplicate field `rule_type` at line 1 column 192"},
        FailCase{"unknown rule", spec_with(R"({"key_columns": []})", R"(, "recon_rules": [{"rule_type": "max_match"}])"),
                 "unknown variant `max_match`, expected one of `row_count_match`, `sum_match`, `distinct_count_match`, "
                 "`custom_sql` at line 1 column 174"},
        FailCase{"rule as text", spec_with(R"({"key_columns": []})", R"(, "recon_rules": ["row_count_match"])"),
                 "invalid type: string \"row_count_match\", expected internally tagged enum ReconRule at line 1 column 165"},
        FailCase{"custom rule short array", spec_with(R"({"key_columns": []})", R"(, "recon_rules": [["custom_sql", "a"]])"),
                 "invalid length 1, expected struct variant ReconRule::CustomSql with 3 elements at line 1 column 167"}));

TEST(SpecReader, DefaultsOfEveryRecord) {
  // The text holds two tables, two dialects and key_columns and nothing more, so the other values
  // checked below are the reader's defaults.
  auto r = dp::SessionSpec::from_json(spec_with(R"({"key_columns": ["id"]})"));
  ASSERT_TRUE(r) << r.error();
  const dp::SessionSpec& s = *r;
  EXPECT_EQ(s.table1.table, "a");
  EXPECT_FALSE(s.table1.database);
  EXPECT_FALSE(s.table1.schema);
  EXPECT_FALSE(s.table1.use_final);
  EXPECT_EQ(s.dialect1, SqlDialect::Postgres);
  const dp::ReladiffConfig& c = s.config;
  EXPECT_EQ(c.algorithm, dp::ParityAlgorithm::Auto);
  EXPECT_EQ(c.bisection_factor, 32u);
  EXPECT_EQ(c.bisection_threshold, 16384u);
  EXPECT_EQ(c.key_columns, std::vector<std::string>{"id"});
  EXPECT_TRUE(c.extra_columns.empty());
  // One check for four fields: it fails as soon as one of them is set.
  EXPECT_FALSE(c.update_column || c.where_clause || c.where_clause_table1 || c.where_clause_table2);
  EXPECT_FALSE(c.numeric_tolerance || c.timestamp_tolerance_ms);
  // Unlike use_final, this flag is on when left out, so turning it off takes an explicit false, as
  // in the nested test below.
  EXPECT_TRUE(c.fingerprint_first);
  // A block that is left out stays unset and does not become a record filled with defaults; the
  // nested test shows the contrast with an empty cascade_config.
  EXPECT_FALSE(s.profile_config || s.recon_rules || s.cascade_config);
}

TEST(SpecReader, DialectsTakeTheSpellingsOfEveryEntryPoint) {
  struct Case {
    const char* name;
    SqlDialect dialect;
  };
  // Letter case does not matter in these names, and some dialects answer to a second name. A name
  // still has to match as a whole: "Snowflak" is refused in the failure cases above.
  for (const Case& c : {Case{"Snowflake", SqlDialect::Snowflake}, Case{"POSTGRES", SqlDialect::Postgres},
                        Case{"postgresql", SqlDialect::Postgres}, Case{"PostgreSQL", SqlDialect::Postgres},
                        Case{"mssql", SqlDialect::TSql}, Case{"SqlServer", SqlDialect::TSql},
                        Case{"DuckDB", SqlDialect::DuckDb}, Case{"sqlite", SqlDialect::Sqlite}}) {
    // Only dialect1 changes between the rounds. The empty key_columns list is accepted here,
    // whereas leaving the field out is an error.
    auto r = dp::SessionSpec::from_json("{" + kTables + R"("dialect1": ")" + c.name +
                                        R"(", "dialect2": "mysql", "config": {"key_columns": []}})");
    ASSERT_TRUE(r) << c.name << ": " << r.error();
    EXPECT_EQ(r->dialect1, c.dialect) << c.name;
  }
}

TEST(SpecReader, NestedRecordsAndForms) {
  // Optional fields given as null, enumerations in both forms, an unknown key at every level.
  auto r = dp::SessionSpec::from_json(R"({
    "comment": {"any": [1, 2, {"deep": null}]},
    "table1": {"database": "db", "schema": null, "table": "t", "use_final": true, "note": "x"},
    "table2": ["db2", "s2", "t2"],
    "dialect1": {"clickhouse": null}, "dialect2": "snowflake",
    "config": {"key_columns": ["k1", "k2"], "algorithm": {"hashdiff": null}, "numeric_tolerance": 1,
               "timestamp_tolerance_ms": 250, "where_clause": null, "fingerprint_first": false},
    "profile_config": {"columns": [{"name": "a"}, ["b", "numeric"]], "sample_percent": 12.5},
    "recon_rules": [{"rule_type": "row_count_match", "column": "ignored"},
                    {"column": "amount", "rule_type": "sum_match"},
                    ["custom_sql", "select 1", "select 2", "one"]],
    "cascade_config": {}
  })");
  ASSERT_TRUE(r) << r.error();
  const dp::SessionSpec& s = *r;
  EXPECT_EQ(s.table1.database.value_or(""), "db");
  // A null reads the same as a field that was left out.
  EXPECT_FALSE(s.table1.schema);
  EXPECT_TRUE(s.table1.use_final);
  // The array form goes by position: database, schema, table. Three elements are enough because
  // use_final has a default; two are refused in the failure cases, since the table name would be
  // missing.
  EXPECT_EQ(s.table2.schema.value_or(""), "s2");
  EXPECT_EQ(s.table2.table, "t2");
  // An object with the variant's name and a null means the same as the plain name. Any payload
  // would be wrong for such a variant: {"recon": 1} fails above.
  EXPECT_EQ(s.dialect1, SqlDialect::ClickHouse);
  EXPECT_EQ(s.config.algorithm, dp::ParityAlgorithm::HashDiff);
  // The text gives the integer 1, which a floating point field accepts. An unset tolerance would
  // show up here as 0 and fail the check.
  EXPECT_EQ(s.config.numeric_tolerance.value_or(0), 1.0);
  EXPECT_EQ(s.config.timestamp_tolerance_ms.value_or(0), 250u);
  EXPECT_FALSE(s.config.fingerprint_first);
  ASSERT_TRUE(s.profile_config);
  ASSERT_EQ(s.profile_config->columns.size(), 2u);
  // The first column gives no kind and falls back to Other; the second is in array form and names
  // its kind.
  EXPECT_EQ(s.profile_config->columns[0].kind, dp::ColumnKind::Other);
  EXPECT_EQ(s.profile_config->columns[1].kind, dp::ColumnKind::Numeric);
  // profile_config sets columns and sample_percent only, so this value and the count tolerance
  // below are defaults.
  EXPECT_EQ(s.profile_config->numeric_tolerance, 0.001);
  EXPECT_EQ(s.profile_config->count_tolerance, 0.0);
  EXPECT_EQ(s.profile_config->sample_percent.value_or(0), 12.5);
  ASSERT_TRUE(s.recon_rules);
  ASSERT_EQ(s.recon_rules->size(), 3u);
  // The rule in the text also carries a column. A row count has no use for one, so the member is
  // skipped without an error and does not show in the label.
  EXPECT_EQ((*s.recon_rules)[0].type, dp::ReconRule::Type::RowCountMatch);
  EXPECT_EQ((*s.recon_rules)[0].label_text(), "row_count");
  // In this rule the column stands before rule_type, so the reader cannot count on seeing the type
  // first. With no label given, the text is built from the column.
  EXPECT_EQ((*s.recon_rules)[1].label_text(), "sum(amount)");
  EXPECT_EQ((*s.recon_rules)[2].sql2, "select 2");
  // The last element of the array form is the rule's own label, and it is returned as written.
  EXPECT_EQ((*s.recon_rules)[2].label_text(), "one");
  // An empty object counts as present: the record exists, with its three flags false.
  ASSERT_TRUE(s.cascade_config);
  EXPECT_FALSE(s.cascade_config->run_profile || s.cascade_config->run_content || s.cascade_config->stop_on_count_mismatch);
}

TEST(SpecReader, ArrayFormWithTheOptionalFieldsLeftOff) {
  // The positions are table1, table2, dialect1, dialect2 and config. The three optional blocks
  // come after these, which is why they can be left off the end.
  auto r = dp::SessionSpec::from_json(R"([{"table": "a"}, {"table": "b"}, "sqlite", "duckdb", {"key_columns": ["id"]}])");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->dialect2, SqlDialect::DuckDb);
  EXPECT_FALSE(r->profile_config || r->recon_rules || r->cascade_config);
}

TEST(SpecReader, NestingIsBoundedWithoutRecursion) {
  // 127 levels are read (the outer object counts); the 128th fails, however deep the rest goes.
  std::string ok = "{" + kTables + R"("dialect1": "sqlite", "dialect2": "sqlite", "config": {"key_columns": []}, "x": )";
  // The outer object is level 1, so 126 arrays inside it reach level 127. They stand under the
  // unknown key x, which shows that a value the reader skips counts towards the depth as well.
  std::string deep = ok + std::string(126, '[') + std::string(126, ']') + "}";
  EXPECT_TRUE(dp::SessionSpec::from_json(deep));
  // One array more makes 1 + 127 = 128 levels. The brackets are balanced, so depth is the only
  // thing wrong with this text.
  std::string too_deep = ok + std::string(127, '[') + std::string(127, ']') + "}";
  auto r = dp::SessionSpec::from_json(too_deep);
  ASSERT_FALSE(r);
  // "recursion limit exceeded" is 24 characters long; the position that follows it is left out of
  // the comparison.
  EXPECT_EQ(r.error().substr(0, 24), "recursion limit exceeded");
  // None of the million brackets is closed, so the limit has to be reported on the way in, before
  // the end of the text is reached. A reader that used a stack frame for each level without a
  // bound could run out of stack here.
  auto huge = dp::SessionSpec::from_json("{\"x\": " + std::string(1000000, '['));
  ASSERT_FALSE(huge);
  EXPECT_EQ(huge.error().substr(0, 24), "recursion limit exceeded");
}

// Unlike FailCase, this also describes texts that must be accepted, so one list covers both
// outcomes.
struct ResponsesCase {
  const char* label;
  std::string text;
  std::string message;  // empty: accepted
};

class Responses : public testing::TestWithParam<ResponsesCase> {};

TEST_P(Responses, ReadOrRefused) {
  auto r = dp::parse_parity_responses(GetParam().text);
  // An empty message asks only that the text is accepted; what the cells then hold is checked in
  // CellsKeepTheirText.
  if (GetParam().message.empty()) {
    EXPECT_TRUE(r) << GetParam().label << ": " << (r ? "" : r.error());
  } else {
    ASSERT_FALSE(r) << GetParam().label;
    EXPECT_EQ(r.error(), GetParam().message) << GetParam().label;
  }
}

// A repeated field is reported at its second name (column 17), but a repeated response id only at
// the end of the second element (column 62), once that element has been read whole. Numbers are
// converted before their type is refused: 1e400 does not fit a double and gives the range error,
// while 1e-400 becomes 0.0 and fails only because a cell must be a string. For the long integer
// the column is 10 characters up to the digit 1 plus 10000 zeros, so 10010.
INSTANTIATE_TEST_SUITE_P(
    Cases, Responses,
    testing::Values(ResponsesCase{"empty list", " [ ] \n", ""},
                    ResponsesCase{"empty rows", R"([{"id": "cnt1_3", "rows": []}])", ""},
                    ResponsesCase{"null cell and extra key", R"([{"rows": [[null, "x"]], "id": "a", "ms": 4}])", ""},
                    ResponsesCase{"array form", R"([["a", [["1"]]]])", ""},
                    ResponsesCase{"number cell", R"([{"id": "a", "rows": [["1", 2]]}])",
                                  "invalid type: integer `2`, expected a string at line 1 column 29"},
                    ResponsesCase{"no rows", R"([{"id": "a"}])", "missing field `rows` at line 1 column 12"},
                    ResponsesCase{"no id", R"([{"rows": []}])", "missing field `id` at line 1 column 13"},
                    ResponsesCase{"id twice", R"([{"id": "a", "id": "b", "rows": []}])",
                                  "duplicate field `id` at line 1 column 17"},
                    ResponsesCase{"short array form", R"([["a"]])",
                                  "invalid length 1, expected struct SqlResponse with 2 elements at line 1 column 6"},
                    ResponsesCase{"not an array", R"({"id": "a", "rows": []})",
                                  "invalid type: map, expected a sequence at line 1 column 1"},
                    ResponsesCase{"element not a record", R"([5])",
                                  "invalid type: integer `5`, expected struct SqlResponse at line 1 column 2"},
                    ResponsesCase{"trailing text", "[] x", "trailing characters at line 1 column 4"},
                    ResponsesCase{"unclosed list", R"([{"id": "a", "rows": [)", "EOF while parsing a list at line 1 column 22"},
                    ResponsesCase{"escapes", R"([{"id": "a\u00e9\ud83d\ude00\n", "rows": []}])", ""},
                    ResponsesCase{"bad escape", R"([{"id": "a\q", "rows": []}])", "invalid escape at line 1 column 12"},
                    // Two answers to one task leave the choice to chance.
                    ResponsesCase{"id twice in the list", R"([{"id": "fp1_1", "rows": [["1"]]}, {"id": "fp1_1", "rows": []}])",
                                  "duplicate response id `fp1_1` at line 1 column 62"},
                    ResponsesCase{"same id in the array form", R"([["a", []], ["b", []], ["a", [["1"]]]])",
                                  "duplicate response id `a` at line 1 column 37"},
                    // A number too large for a double is out of range, not zero.
                    ResponsesCase{"huge integer cell", "[[\"a\", [[1" + std::string(10000, '0') + "]]]]",
                                  "number out of range at line 1 column 10010"},
                    ResponsesCase{"huge fraction cell", "[[\"a\", [[1" + std::string(400, '0') + ".5]]]]",
                                  "number out of range at line 1 column 412"},
                    ResponsesCase{"huge exponent cell", R"([["a", [[1e400]]]])", "number out of range at line 1 column 14"},
                    ResponsesCase{"tiny number cell", R"([["a", [[1e-400]]]])",
                                  "invalid type: floating point `0.0`, expected a string at line 1 column 15"},
                    ResponsesCase{"tiny long number cell", "[[\"a\", [[0." + std::string(400, '0') + "1]]]]",
                                  "invalid type: floating point `0.0`, expected a string at line 1 column 412"}));

TEST(ResponsesReader, CellsKeepTheirText) {
  auto r = dp::parse_parity_responses(R"([{"id": "x\u00e9", "rows": [["O'Brien", null, ""], []]}])");
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(r->size(), 1u);
  // The escape becomes the two UTF-8 bytes C3 A9.
  EXPECT_EQ((*r)[0].id, "x\xC3\xA9");
  ASSERT_EQ((*r)[0].rows.size(), 2u);
  EXPECT_EQ((*r)[0].rows[0][0].value_or("?"), "O'Brien");
  EXPECT_FALSE((*r)[0].rows[0][1]);
  // A NULL cell would give "?" here, so this check fails if the reader turns the empty text into
  // NULL.
  EXPECT_EQ((*r)[0].rows[0][2].value_or("?"), "");
  // A row without cells is kept, so rows of one response may differ in length.
  EXPECT_TRUE((*r)[0].rows[1].empty());
}

}  // namespace
