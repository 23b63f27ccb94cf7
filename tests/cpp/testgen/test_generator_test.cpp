/*
 * Runs generate_tests on SQL statements with small schemas and checks the test cases it returns,
 * along with the helpers it builds on. The broad coverage comes from a fixture file: run_fixture
 * hands its cases to check_generated, which flattens each result into text lines and compares them
 * with the expected ones. The other tests pin down what those lines leave out, such as the JSON
 * record and the descriptions, and call the type, value and literal helpers directly. The last
 * test measures how the number of generated cases grows with the input.
 */
#include "engine/testgen/test_generator.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "../rules/fixture.hpp"
#include "engine/common/json_writer.hpp"
#include "engine/testgen/values.hpp"

namespace quorlane::testgen {
namespace {

using rule_fixtures::fixture_schema;
using rule_fixtures::head_options;

// An empty list gives an empty string, which is what a bare "columns:" or "tables:" line in the
// fixture expects.
std::string joined(const std::vector<std::string>& v) {
  std::string out;
  for (const auto& s : v) out += (out.empty() ? "" : " ") + s;
  return out;
}

// Checks one fixture case. The head supplies the schema name and an optional category filter, and
// the expect lines hold the analysed columns, the tables and the generated cases.
void check_generated(const rule_fixtures::FixtureCase& fc) {
  // Failures carry the fixture line and the SQL, since all the cases run inside a single test.
  SCOPED_TRACE("generate_tests.cases:" + std::to_string(fc.line) + ": " + fc.sql);
  // Every fixture head has to name a schema, because at() throws when the key is absent.
  const auto opts = head_options(fc.head);
  const auto result = generate_tests(fc.sql, fixture_schema(opts.at("schema")));
  EXPECT_EQ(result.sql, fc.sql);
  std::vector<std::string> got, want;
  for (const TestCase& c : result.test_cases) {
    // The filter drops only case lines. The "columns:" and "tables:" lines still describe the
    // whole result.
    if (opts.count("only") && c.category != opts.at("only")) continue;
    // Values keep their quotes, which the shortening below relies on: 21 letters make 23
    // characters, the search starts after the opening quote and first stops at index 22, the
    // closing quote, so the value shows as LONG(21).
    std::string value = c.inputs.empty() ? "-" : c.inputs[0].value;
    // A string of n letters a, longer than twenty, shows as LONG(n).
    if (value.size() > 22 && value.find_first_not_of('a', 1) == value.size() - 1)
      value = "LONG(" + std::to_string(value.size() - 2) + ")";
    // The values the case gives the other columns its conditions read.
    for (std::size_t i = 1; i < c.inputs.size(); ++i) value += " + " + c.inputs[i].column + "=" + c.inputs[i].value;
    // Expected lines must match this layout exactly, including the spaces around the bars.
    got.push_back(c.name + " | " + value + " | " + std::string(expectation_name(c.expected.kind)));
  }
  for (const std::string& e : fc.expect) {
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    if (e.rfind("columns:", 0) == 0) {
      // The prefix and one space take 9 characters, so "columns: a b" leaves "a b". The size test
      // covers the bare prefix, where substr(9) would start past the end and throw.
      EXPECT_EQ(joined(result.columns_analyzed), e.size() > 9 ? e.substr(9) : "");
    } else if (e.rfind("tables:", 0) == 0) {
      EXPECT_EQ(joined(result.tables_referenced), e.size() > 8 ? e.substr(8) : "");
    } else if (e != "none") {
      // "none" never gets here, so a case that lists only "none" expects an empty result.
      want.push_back(e);
    }
  }
  // Compares whole lists, so a missing, extra or reordered case fails.
  EXPECT_EQ(got, want);
}

TEST(TestGenerator, FixtureCases) {
  static const cases::Ops ops({rule_fixtures::fixture_op("generate_tests", check_generated)});
  // A run that finds no cases would otherwise pass without checking anything.
  EXPECT_GT(rule_fixtures::run_fixture(std::string(QL_TEST_DATA_DIR) + "/generate_tests.cases", ops), 0u);
}

// The whole record of one case, as the module writes it.
TEST(TestGenerator, RecordForm) {
  const auto result = generate_tests("SELECT age FROM t WHERE age > 18", fixture_schema("shop"));
  const auto json = record::to_json(result);
  // The keys come out in alphabetical order, as the JSON library sorts object members. The input
  // is 19 because that is the next integer that satisfies age > 18.
  EXPECT_EQ(json["test_cases"][0].dump(),
            R"({"category":"where_clause","description":"Test WHERE age > 18 with matching value","expected":)"
            R"("returns_rows","inputs":[{"column":"age","data_type":"INT","value":"19"}],"name":"where_age_match"})");
  // The fixed indexes make the order of the cases part of what is checked.
  EXPECT_EQ(json["test_cases"][3]["description"], "Test age with zero value (0)");
  EXPECT_EQ(json["test_cases"][6]["description"], "Test age with INT MAX (2147483647)");
  // With this schema the type of qty cannot be found, so the input is recorded as UNKNOWN.
  EXPECT_EQ(record::to_json(generate_tests("SELECT qty FROM t", fixture_schema("none")))["test_cases"][0].dump(),
            R"({"category":"null","description":"Test query when qty is NULL","expected":"returns_rows",)"
            R"("inputs":[{"column":"qty","data_type":"UNKNOWN","value":"NULL"}],"name":"null_qty"})");
  // Built by hand to reach the expectation that carries a number, which is written as an object
  // and not as a plain name.
  TestCase counted{"n", "join", "d", {}, {TestExpectation::Kind::RowCount, 3}};
  EXPECT_EQ(record::to_json(counted)["expected"].dump(), R"({"row_count":3})");
  const auto descriptions = [&](std::string_view sql) {
    std::vector<std::string> out;
    for (const TestCase& c : generate_tests(sql, fixture_schema("shop")).test_cases) out.push_back(c.description);
    return out;
  };
  const auto ts = descriptions("SELECT ts FROM t");
  EXPECT_EQ(ts.back(), "Test ts with DST boundary (US fall back)");
  const auto price = descriptions("SELECT price FROM t WHERE price BETWEEN 1 AND 2");
  EXPECT_EQ(price[0], "Test BETWEEN at low boundary for price");
  // The decimal edges are the type's own: DECIMAL(10,2) steps by 0.01.
  EXPECT_EQ(price.back(), "Test price with precision boundary (0.01)");
  EXPECT_EQ(descriptions("SELECT name FROM t WHERE name NOT BETWEEN 'a' AND 'b'")[1],
            "Test NOT BETWEEN at high boundary for name");
  // The boundary case comes after the non-matching one, which the next check finds at index 1.
  EXPECT_EQ(descriptions("SELECT * FROM t WHERE age <= 3")[2], "Test WHERE age <= with exact boundary value");
  EXPECT_EQ(descriptions("SELECT * FROM t WHERE age <= 3")[1], "Test WHERE age <= with non-matching value");
}

// A type can fall into several classes or none. INTERVAL and POINT count as numeric because their
// names contain INT, and CHARINT is both numeric and string. "utf8" has to match in full, so a
// trailing space rules it out. TIME is not temporal here, though TIMESTAMP and DATE are.
TEST(TestGenerator, TypeClasses) {
  struct Row {
    std::string_view type;
    bool numeric, string, temporal;
  };
  const Row rows[] = {
      {"INT", true, false, false},          {"bigint", true, false, false},   {"DECIMAL(10,2)", true, false, false},
      {"double precision", true, false, false}, {"INTERVAL", true, false, false}, {"POINT", true, false, false},
      {"VARCHAR(20)", false, true, false},  {"text", false, true, false},     {"utf8", false, true, false},
      {"UTF8 ", false, false, false},       {"STRING", false, true, false},   {"TIMESTAMP", false, false, true},
      {"datetime", false, false, true},     {"date", false, false, true},     {"TIME", false, false, false},
      {"BOOLEAN", false, false, false},     {"", false, false, false},        {"CHARINT", true, true, false},
      // Unicode upper-casing: the long s becomes S, so "ſtring" is a string type.
      {"ſtring", false, true, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.type));
    EXPECT_EQ(is_numeric_type(r.type), r.numeric);
    EXPECT_EQ(is_string_type(r.type), r.string);
    EXPECT_EQ(is_temporal_type(r.type), r.temporal);
  }
}

// The digits of a second each timestamp and time type keeps, declared or by the dialect's default,
// and the widths of integer types known only by name: a value with more digits, or past the
// range, does not fit.
TEST(TestGenerator, ValuesFitTheDigitsAndRangesATypeKeeps) {
  struct Row {
    std::string_view dialect, type, value;
    bool fits;
  };
  // The declared precision decides first: DATETIME(3) takes .123 but not .1234. Without one the
  // dialect's default applies, which is no fraction for MySQL DATETIME and six digits for postgres
  // timestamp. A declaration above the dialect's maximum does not help, so timestamp(9) in
  // postgres still refuses seven digits.
  const Row rows[] = {
      {"mysql", "DATETIME", "2024-01-01 10:00:00", true},
      {"mysql", "DATETIME", "2024-01-01 10:00:00.5", false},
      {"mysql", "DATETIME(3)", "2024-01-01 10:00:00.123", true},
      {"mysql", "DATETIME(3)", "2024-01-01 10:00:00.1234", false},
      {"mysql", "TIMESTAMP", "2024-06-30 23:59:59.5", false},
      {"mysql", "TIMESTAMP(6)", "2024-06-30 23:59:59.5", true},
      {"mysql", "TIME", "09:00:00.5", false},
      {"mysql", "TIME(2)", "09:00:00.25", true},
      {"mysql", "YEAR", "1", false},
      {"mysql", "YEAR", "2155", true},
      {"mysql", "YEAR", "2156", false},
      {"postgres", "timestamp(0)", "2024-01-01 10:00:00.4", false},
      {"postgres", "timestamp", "2024-01-01 10:00:00.123456", true},
      {"postgres", "timestamp", "2024-01-01 10:00:00.1234567", false},
      {"postgres", "timestamp(9)", "2024-01-01 10:00:00.1234567", false},
      {"postgres", "time(0)", "23:59:59.5", false},
      {"postgres", "time", "23:59:59.5", true},
      {"postgres", "time", "24:00:01", false},
      {"duckdb", "TIMESTAMP_S", "2024-01-01 00:00:00.5", false},
      {"duckdb", "TIMESTAMP_MS", "2024-01-01 00:00:00.123", true},
      {"duckdb", "TIMESTAMP_MS", "2024-01-01 00:00:00.1234", false},
      {"duckdb", "TIMESTAMP_NS", "2024-01-01 00:00:00.123456789", true},
      {"duckdb", "UTINYINT", "255", true},
      {"duckdb", "UTINYINT", "-1", false},
      {"duckdb", "HUGEINT", "170141183460469231731687303715884105727", true},
      {"duckdb", "HUGEINT", "170141183460469231731687303715884105728", false},
      {"sqlite", "DATETIME", "2024-01-01 10:00:00.123456789", true},
      {"tsql", "DATETIME2(3)", "2024-01-01 10:00:00.1234", false},
      {"tsql", "DATETIME2", "2024-01-01 10:00:00.1234567", true},
  };
  for (const Row& r : rows) {
    const schema::ColumnDef def{"c", std::string(r.type)};
    // The dialect lookup is dereferenced unchecked, so each row must use a name it knows.
    const ColumnType t = column_type(&def, *sql_dialect_from_name(r.dialect));
    // A colon marks a time of day, so "2155" is passed as a number and "09:00:00.5" as a string.
    const bool number = r.value.find(':') == r.value.npos;
    // Numbers are passed as text because the HUGEINT rows exceed what a 64-bit integer can hold.
    const Value v = number ? Value::number(std::string(r.value)) : Value::string(std::string(r.value));
    EXPECT_EQ(fits(t, v), r.fits) << r.dialect << " " << r.type << " " << r.value;
  }
}

TEST(TestGenerator, SchemaColumnType) {
  const auto& shop = fixture_schema("shop");
  // Column names match in any letter case, and a table the schema lacks, here "nope", is skipped
  // without ending the search.
  EXPECT_EQ(schema_column_type("ID", shop, {"nope", "b", "a"}), "INT");
  EXPECT_EQ(schema_column_type("a_id", shop, {"a", "b"}), "INT");
  EXPECT_EQ(schema_column_type("x", shop, {"A"}), std::nullopt);  // tables by exact name
  EXPECT_EQ(schema_column_type("x", shop, {}), std::nullopt);
  EXPECT_EQ(schema_column_type("x", fixture_schema("none"), {"a"}), std::nullopt);
}

TEST(TestGenerator, Literals) {
  struct Int {
    std::string_view text;
    std::optional<std::int64_t> value;
  };
  // Surrounding spaces and one sign are accepted; fractions, exponents, hex and quotes are not.
  // The int64 limits themselves parse, and one past the maximum gives no value instead of
  // wrapping.
  const Int ints[] = {{"42", 42},
                      {" -5 ", -5},
                      {"+7", 7},
                      {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
                      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
                      {"9223372036854775808", std::nullopt},
                      {"1.0", std::nullopt},
                      {"1e3", std::nullopt},
                      {"1E3", std::nullopt},
                      {"", std::nullopt},
                      {"+", std::nullopt},
                      {"+-1", std::nullopt},
                      {"0x10", std::nullopt},
                      {"'5'", std::nullopt}};
  for (const Int& r : ints) EXPECT_EQ(parse_integer_literal(r.text), r.value) << r.text;

  struct Below {
    std::string_view literal;
    std::optional<std::string> below;
  };
  // The result is the text without its last character, a prefix that sorts before the original. A
  // whole character goes, not a byte: 'aé' becomes 'a'. An empty string has nothing below it, and
  // unquoted input comes back quoted.
  const Below belows[] = {{"'abc'", "'ab'"}, {"'a'", "''"},     {"''", std::nullopt}, {"'''", std::nullopt},
                          {"'é'", "''"},     {"'aé'", "'a'"},   {"'éa'", "'é'"},      {"'日本語'", "'日本'"},
                          {"'😀'", "''"},    {"'a😀'", "'a'"},  {"abc", "'ab'"}};
  for (const Below& r : belows) EXPECT_EQ(string_just_below(r.literal), r.below) << r.literal;

  struct Num {
    double x;
    // When set, whole values are held to the int64 range, so 1e20 becomes 9223372036854775807 and
    // NaN becomes 0. A fraction such as 3.5 is kept either way.
    bool plain;
    std::string_view text;
  };
  // Output never uses an exponent: 1e-7 is written out as 0.0000001 and 1e20 with all its zeros.
  const Num nums[] = {{2.5, false, "2.5"},
                      {9.99 + 999999.0, false, "1000008.99"},
                      {3.0, true, "3"},
                      {3.0, false, "3"},
                      {3.5, true, "3.5"},
                      {-0.9, false, "-0.9"},
                      {1e20, false, "100000000000000000000"},
                      {1e-7, false, "0.0000001"},
                      {1e20, true, "9223372036854775807"},
                      {-1e20, true, "-9223372036854775808"},
                      {std::nan(""), true, "0"}};
  for (const Num& r : nums) EXPECT_EQ(format_number(r.x, r.plain), r.text) << r.x;
}

// Deep or long input never overflows the stack, and what is generated grows with the input:
// each statement's cases come from its own tables, columns and conditions, a wildcard's columns
// are gathered once each, and a WHERE clause past the conditions a case can decide gives none.
TEST(TestGenerator, OutputGrowsWithTheInput) {
  // Builds n comparisons in total: the first is in the initial text, so the loop starts at 1.
  auto chain = [](int n) {
    std::string sql = "SELECT * FROM t WHERE age = 0";
    for (int i = 1; i < n; ++i) sql += " OR age = " + std::to_string(i);
    return sql;
  };
  const auto shop = fixture_schema("shop");
  // Subtracting the two counts cancels the cases that do not depend on the length of the chain,
  // leaving only what 100 further comparisons add.
  EXPECT_EQ(generate_tests(chain(200), shop).test_cases.size() - generate_tests(chain(100), shop).test_cases.size(),
            100u);  // a matching case for each comparison more: a non-matching age meets its neighbours' values
  EXPECT_TRUE(generate_tests(chain(20000), shop).test_cases.empty());
  // Deep nesting must return normally, and a query without a table or column yields no cases.
  EXPECT_EQ(generate_tests(std::string(200, '(') + "SELECT 1" + std::string(200, ')'), shop).test_cases.size(), 0u);

  // Each statement gets its own threshold, so no two of them are the same text.
  auto script = [](int n) {
    std::string sql;
    for (int i = 0; i < n; ++i) sql += "SELECT age FROM t WHERE age > " + std::to_string(i) + ";";
    return sql;
  };
  const std::size_t one = generate_tests(script(1), shop).test_cases.size();
  // Exact proportion shows that cases are neither merged across statements nor multiplied by their
  // neighbours.
  EXPECT_EQ(generate_tests(script(1000), shop).test_cases.size(), 1000 * one);

  auto wide = [](int n) {
    schema::SchemaDefinition s;
    // Indexing by name creates table "w" on the first pass, so n must be at least 1 for the table
    // to exist.
    for (int i = 0; i < n; ++i) s.tables["w"].columns.push_back({.name = "c" + std::to_string(i), .type = "INT"});
    return s;
  };
  // Inputs are totalled as well as cases, because a fixed number of cases could still hide inputs
  // that grow with the width of the table.
  const auto cases = [&](int n) {
    const auto r = generate_tests("SELECT * FROM w", wide(n));
    std::size_t inputs = 0;
    for (const TestCase& c : r.test_cases) inputs += c.inputs.size();
    return std::pair{r.test_cases.size(), inputs};
  };
  const auto [n1, i1] = cases(2000);
  const auto [n2, i2] = cases(4000);
  // With k cases a column, n1 is 2000k + 1 and n2 is 4000k + 1. Doubling n1 counts the empty-table
  // case twice, hence the minus one. For k = 3 that is 6001 and 12001.
  EXPECT_EQ(n2, 2 * n1 - 1);  // every column's cases, and the one empty-table case
  // Exact doubling also means that the empty-table case carries no inputs and that no case lists
  // all the columns.
  EXPECT_EQ(i2, 2 * i1);
}

}  // namespace
}  // namespace quorlane::testgen
