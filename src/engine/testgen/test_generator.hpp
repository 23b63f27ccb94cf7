// Test cases for one query: boundary values per column type, NULL and empty-table cases, cases
// probing each simple WHERE predicate, and JOIN cases. Nothing is run; text that does not parse,
// or holds no plain SELECT, gives no cases.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/common/record.hpp"
#include "engine/gsp/ast_fwd.hpp"
#include "engine/schema/model.hpp"

namespace quorlane::testgen {

// What the query should do with a case's inputs. Written as the variant's snake_case name,
// except RowCount, which is the object {"row_count": n}.
struct TestExpectation {
  enum class Kind : std::uint8_t { ReturnsRows, ReturnsEmpty, ShouldError, RowCount } kind = Kind::ReturnsRows;
  std::uint64_t row_count = 0;  // RowCount
  bool operator==(const TestExpectation&) const = default;
};
std::string_view expectation_name(TestExpectation::Kind k);

struct TestInput {
  std::string column;
  std::string value;      // an SQL literal
  std::string data_type;  // as the schema spells it, or "UNKNOWN"
};

struct TestCase {
  std::string name;
  std::string category;  // boundary, null, empty, type_edge, join, where_clause
  std::string description;
  std::vector<TestInput> inputs;
  TestExpectation expected;
};

struct TestGenerationResult {
  std::string sql;
  std::vector<TestCase> test_cases;
  std::vector<std::string> columns_analyzed;
  std::vector<std::string> tables_referenced;
};

namespace detail {
struct RowCountForm {
  std::uint64_t row_count = 0;
};
template <class W>
void describe(const RowCountForm& r, W& w) {
  w.field("row_count", r.row_count);
}
}  // namespace detail

template <class W>
void describe(const TestInput& r, W& w) {
  w.field("column", r.column);
  w.field("value", r.value);
  w.field("data_type", r.data_type);
}
template <class W>
void describe(const TestCase& r, W& w) {
  w.field("name", r.name);
  w.field("category", record::Name{r.category});
  w.field("description", r.description);
  w.field("inputs", r.inputs);
  if (r.expected.kind == TestExpectation::Kind::RowCount)
    w.field("expected", detail::RowCountForm{r.expected.row_count});
  else
    w.field("expected", record::Name{expectation_name(r.expected.kind)});
}
template <class W>
void describe(const TestGenerationResult& r, W& w) {
  w.field("sql", r.sql);
  w.field("test_cases", r.test_cases);
  w.field("columns_analyzed", r.columns_analyzed);
  w.field("tables_referenced", r.tables_referenced);
}

TestGenerationResult generate_tests(std::string_view sql, const schema::SchemaDefinition& schema);

// Type classes of a type text as the schema spells it, tested on its Unicode upper case by
// substring, so INTERVAL and POINT count as numeric and a plain TIME is not temporal.
bool is_numeric_type(std::string_view type);
bool is_string_type(std::string_view type);
bool is_temporal_type(std::string_view type);

// The type of the first column named `column` (ASCII case ignored) in the first table of
// `tables` that has one; tables are found by exact name.
std::optional<std::string> schema_column_type(std::string_view column, const schema::SchemaDefinition& schema,
                                              const std::vector<std::string>& tables);

// A whole signed 64-bit decimal (optional sign, blanks around); nothing for text with ".", "e"
// or "E", or that does not fit.
std::optional<std::int64_t> parse_integer_literal(std::string_view text);
// The string literal one character shorter, "''" for one character, nothing for an empty one.
std::optional<std::string> string_just_below(std::string_view literal);
// Integral values as a saturated 64-bit integer when `plain_integer`; otherwise the shortest
// text that reads back as `x`, never with an exponent.
std::string format_number(double x, bool plain_integer);

}  // namespace quorlane::testgen
