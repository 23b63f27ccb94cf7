// The values a test case proposes: a column's declared type as the bounds a value must fit, the
// literal values of a query, and how two values compare where every engine agrees on it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/common/sql_dialect.hpp"
#include "engine/gsp/ast.hpp"
#include "engine/schema/model.hpp"
#include "engine/schema/type_class.hpp"

namespace quorlane::testgen {

using schema::TypeClass;

// A column's type as the bounds of the values it holds.
struct ColumnType {
  TypeClass cls = TypeClass::Other;
  bool known = false;  // the schema names the column (and so its type text)
  bool nullable = true;
  std::string text = "UNKNOWN";  // as the schema spells it
  std::string label;             // an integer kind's name: INT, SMALLINT, BIGINT UNSIGNED ...
  std::string min, max;          // an integer's range, in decimal
  std::optional<std::uint32_t> precision;  // a decimal's digits; none: unbounded
  std::uint32_t scale = 0;
  std::optional<std::uint64_t> length;  // a string's characters; none: unbounded
  bool fixed = false;                   // CHAR(n): shorter values are padded with blanks
  bool single_precision = false;        // REAL, FLOAT4
  std::string earliest, latest;         // a timestamp's range where the dialect limits it
  std::optional<std::uint32_t> fraction;  // the digits of a second a timestamp or time keeps; none: all
  std::optional<std::uint32_t> literal_fraction;  // those a literal compared with it keeps
};

ColumnType column_type(const schema::ColumnDef* def, SqlDialect dialect);

// A value as SQL writes it and as it compares.
struct Value {
  enum class Kind : std::uint8_t { Null, Number, String, Boolean, Other } kind = Kind::Null;
  std::string sql;      // the literal text
  std::string content;  // Number: the number; String: the text without quotes; Boolean: TRUE/FALSE
  bool from_query = false;  // the query compares the column with exactly this literal

  static Value null() { return {Kind::Null, "NULL", "", false}; }
  static Value number(std::string text) { return {Kind::Number, text, text, false}; }
  static Value string(std::string content);
  static Value boolean(bool b) { return {Kind::Boolean, b ? "TRUE" : "FALSE", b ? "TRUE" : "FALSE", false}; }
};

// The value a literal operand of a comparison stands for: a number (signed), a string, TRUE or
// FALSE, NULL, or a typed string (DATE '...'); nothing for any other expression.
std::optional<Value> literal_value(const gsp::Expr& e);

// Whether the column holds the value exactly as written, without refusing, rounding or cutting it.
bool fits(const ColumnType& t, const Value& v);

// -1, 0 or 1 where every engine's comparison of the two agrees, under the column's type class;
// nothing where collation, padding, case or type rules could decide otherwise. Neither is NULL.
std::optional<int> compare(const Value& a, const Value& b, TypeClass cls);

// Decimal texts (an optional sign, digits, an optional fraction) compared exactly; nothing for
// any other text.
std::optional<int> compare_decimals(std::string_view a, std::string_view b);
bool is_plain_decimal(std::string_view text);
// The digits before and after the point of a plain decimal.
std::pair<std::size_t, std::size_t> decimal_digits(std::string_view text);

// A temporal text as 'YYYY-MM-DD[ HH:MM:SS[.f]]' broken into fields; nothing otherwise.
struct Moment {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  std::string fraction;
  bool has_time = false;
  auto operator<=>(const Moment&) const = default;
};
std::optional<Moment> parse_moment(std::string_view text);
// A time of day as 'HH:MM:SS[.f]', its date fields 0; nothing otherwise.
std::optional<Moment> parse_time_of_day(std::string_view text);
// A value of a date, timestamp or time column as a moment; nothing where its text is not one.
std::optional<Moment> moment_of(const Value& v, TypeClass cls);
bool is_temporal(TypeClass cls);

}  // namespace quorlane::testgen
