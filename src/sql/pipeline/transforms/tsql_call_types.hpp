// What T-SQL's builtin calls give and take, where the text alone shows it: the calls whose result
// is always text (so that + beside them joins texts), those whose result is an integer (so that a
// binary constant beside them is read as one), and the arguments each reads as an integer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vernatic::tsql_calls {

enum class Result : std::uint8_t { Other, Text, Integer };

struct Row {
  std::string_view name;  // upper case
  Result result;
  // Integer results: the bytes of the result's type; 0 where it is that of the first argument
  // (SUM, AVG, ABS), INT's where that does not show.
  std::uint8_t bytes;
  // Bit n: the argument at n is read as an integer (a count, a position, a code).
  std::uint8_t integer_args;
};

inline constexpr Row kRows[] = {
    // Texts.
    {"APP_NAME", Result::Text, 0, 0},
    {"CHAR", Result::Text, 0, 0b1},
    {"COL_NAME", Result::Text, 0, 0b11},
    {"CONCAT", Result::Text, 0, 0},
    {"CONCAT_WS", Result::Text, 0, 0},
    {"DATENAME", Result::Text, 0, 0},
    {"DB_NAME", Result::Text, 0, 0b1},
    {"FORMAT", Result::Text, 0, 0},
    {"FORMATMESSAGE", Result::Text, 0, 0},
    {"HOST_NAME", Result::Text, 0, 0},
    {"JSON_MODIFY", Result::Text, 0, 0},
    {"JSON_QUERY", Result::Text, 0, 0},
    {"JSON_VALUE", Result::Text, 0, 0},
    {"LEFT", Result::Text, 0, 0b10},
    {"LOWER", Result::Text, 0, 0},
    {"LTRIM", Result::Text, 0, 0},
    {"NCHAR", Result::Text, 0, 0b1},
    {"OBJECT_NAME", Result::Text, 0, 0b11},
    {"QUOTENAME", Result::Text, 0, 0},
    {"REPLACE", Result::Text, 0, 0},
    {"REPLICATE", Result::Text, 0, 0b10},
    {"REVERSE", Result::Text, 0, 0},
    {"RIGHT", Result::Text, 0, 0b10},
    {"RTRIM", Result::Text, 0, 0},
    {"SCHEMA_NAME", Result::Text, 0, 0b1},
    {"SOUNDEX", Result::Text, 0, 0},
    {"SPACE", Result::Text, 0, 0b1},
    {"STR", Result::Text, 0, 0b110},
    {"STRING_AGG", Result::Text, 0, 0},
    {"STRING_ESCAPE", Result::Text, 0, 0},
    {"STUFF", Result::Text, 0, 0b110},
    {"SUBSTRING", Result::Text, 0, 0b110},
    {"SUSER_NAME", Result::Text, 0, 0b1},
    {"TRANSLATE", Result::Text, 0, 0},
    {"TRIM", Result::Text, 0, 0},
    {"TYPE_NAME", Result::Text, 0, 0b1},
    {"UPPER", Result::Text, 0, 0},
    {"USER_NAME", Result::Text, 0, 0b1},
    // Integers.
    {"ABS", Result::Integer, 0, 0},
    {"ASCII", Result::Integer, 4, 0},
    {"AVG", Result::Integer, 0, 0},
    {"BINARY_CHECKSUM", Result::Integer, 4, 0},
    {"CHARINDEX", Result::Integer, 4, 0b100},
    {"CHECKSUM", Result::Integer, 4, 0},
    {"COUNT", Result::Integer, 4, 0},
    {"COUNT_BIG", Result::Integer, 8, 0},
    {"DATALENGTH", Result::Integer, 4, 0},
    {"DATEDIFF", Result::Integer, 4, 0},
    {"DATEDIFF_BIG", Result::Integer, 8, 0},
    {"DATEPART", Result::Integer, 4, 0},
    {"DAY", Result::Integer, 4, 0},
    {"DB_ID", Result::Integer, 2, 0},
    {"DENSE_RANK", Result::Integer, 8, 0},
    {"DIFFERENCE", Result::Integer, 4, 0},
    {"GROUPING", Result::Integer, 1, 0},
    {"GROUPING_ID", Result::Integer, 4, 0},
    {"ISDATE", Result::Integer, 4, 0},
    {"ISNUMERIC", Result::Integer, 4, 0},
    {"LEN", Result::Integer, 4, 0},
    {"MONTH", Result::Integer, 4, 0},
    {"NTILE", Result::Integer, 8, 0b1},
    {"OBJECT_ID", Result::Integer, 4, 0},
    {"PATINDEX", Result::Integer, 4, 0},
    {"RANK", Result::Integer, 8, 0},
    {"ROW_NUMBER", Result::Integer, 8, 0},
    {"SIGN", Result::Integer, 0, 0},
    {"SUM", Result::Integer, 0, 0},
    {"UNICODE", Result::Integer, 4, 0},
    {"YEAR", Result::Integer, 4, 0},
    // Others that read an integer argument.
    {"DATEADD", Result::Other, 0, 0b10},
    {"DATEFROMPARTS", Result::Other, 0, 0b111},
    {"EOMONTH", Result::Other, 0, 0b10},
    {"ROUND", Result::Other, 0, 0b110},
};

// The row of a call by its upper-case name, or null.
inline const Row* find(std::string_view upper_name) {
  for (const Row& r : kRows)
    if (r.name == upper_name) return &r;
  return nullptr;
}

}  // namespace vernatic::tsql_calls
