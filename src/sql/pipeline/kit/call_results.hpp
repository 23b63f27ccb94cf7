// What builtin calls written by name give and take, where the text alone shows it, for every step
// that asks: the calls whose result is always a text (a safe cast of one is checked by the
// source's reading of texts; T-SQL's + beside one joins texts), those whose result is an integer
// (a T-SQL binary constant beside one is read as an integer of its width), and the arguments each
// reads as an integer. A row holds for the sources that name the call so; a call another source
// names otherwise has no row there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sql/pipeline/kit/dialect_sets.hpp"
#include "sql/pipeline/kit/nodes.hpp"

namespace vernatic::call_results {

enum class Result : std::uint8_t { Other, Text, Integer };

struct Row {
  std::string_view name;  // upper case
  Result result;
  // Integer results: the bytes of the result's type; 0 where it is that of the first argument
  // (SUM, AVG, ABS), INT's where that does not show.
  std::uint8_t bytes;
  // Bit n: the argument at n is read as an integer (a count, a position, a code).
  std::uint8_t integer_args;
  normalise::DialectSet sources;
};

namespace detail {
inline constexpr normalise::DialectSet kEvery = normalise::sets::kAny;
inline constexpr normalise::DialectSet kTsql = normalise::sets::kTsqlFamily;
}  // namespace detail

// clang-format off
inline constexpr Row kRows[] = {
    // Texts in every source that has them.
    {"BTRIM",          Result::Text, 0, 0,     detail::kEvery},
    {"CONCAT_WS",      Result::Text, 0, 0,     detail::kEvery},
    {"INITCAP",        Result::Text, 0, 0,     detail::kEvery},
    {"LCASE",          Result::Text, 0, 0,     detail::kEvery},
    {"LEFT",           Result::Text, 0, 0b10,  detail::kEvery},
    {"LOWER",          Result::Text, 0, 0,     detail::kEvery},
    {"LPAD",           Result::Text, 0, 0,     detail::kEvery},
    {"LTRIM",          Result::Text, 0, 0,     detail::kEvery},
    {"MID",            Result::Text, 0, 0,     detail::kEvery},
    {"OVERLAY",        Result::Text, 0, 0,     detail::kEvery},
    {"REGEXP_EXTRACT", Result::Text, 0, 0,     detail::kEvery},
    {"REGEXP_REPLACE", Result::Text, 0, 0,     detail::kEvery},
    {"REGEXP_SUBSTR",  Result::Text, 0, 0,     detail::kEvery},
    {"REPEAT",         Result::Text, 0, 0,     detail::kEvery},
    {"REPLACE",        Result::Text, 0, 0,     detail::kEvery},
    {"REPLICATE",      Result::Text, 0, 0b10,  detail::kEvery},
    {"RIGHT",          Result::Text, 0, 0b10,  detail::kEvery},
    {"RPAD",           Result::Text, 0, 0,     detail::kEvery},
    {"RTRIM",          Result::Text, 0, 0,     detail::kEvery},
    {"SPLIT_PART",     Result::Text, 0, 0,     detail::kEvery},
    {"STUFF",          Result::Text, 0, 0b110, detail::kEvery},
    {"SUBSTR",         Result::Text, 0, 0,     detail::kEvery},
    {"SUBSTRING",      Result::Text, 0, 0b110, detail::kEvery},
    {"TRANSLATE",      Result::Text, 0, 0,     detail::kEvery},
    {"TRIM",           Result::Text, 0, 0,     detail::kEvery},
    {"UCASE",          Result::Text, 0, 0,     detail::kEvery},
    {"UPPER",          Result::Text, 0, 0,     detail::kEvery},
    // Texts of T-SQL (CHAR is a byte string in MySQL's family, FORMAT another call elsewhere).
    {"APP_NAME",       Result::Text, 0, 0,     detail::kTsql},
    {"CHAR",           Result::Text, 0, 0b1,   detail::kTsql},
    {"COL_NAME",       Result::Text, 0, 0b11,  detail::kTsql},
    {"CONCAT",         Result::Text, 0, 0,     detail::kTsql},
    {"DATENAME",       Result::Text, 0, 0,     detail::kTsql},
    {"DB_NAME",        Result::Text, 0, 0b1,   detail::kTsql},
    {"FORMAT",         Result::Text, 0, 0,     detail::kTsql},
    {"FORMATMESSAGE",  Result::Text, 0, 0,     detail::kTsql},
    {"HOST_NAME",      Result::Text, 0, 0,     detail::kTsql},
    {"JSON_MODIFY",    Result::Text, 0, 0,     detail::kTsql},
    {"JSON_QUERY",     Result::Text, 0, 0,     detail::kTsql},
    {"JSON_VALUE",     Result::Text, 0, 0,     detail::kTsql},
    {"NCHAR",          Result::Text, 0, 0b1,   detail::kTsql},
    {"OBJECT_NAME",    Result::Text, 0, 0b11,  detail::kTsql},
    {"QUOTENAME",      Result::Text, 0, 0,     detail::kTsql},
    {"REVERSE",        Result::Text, 0, 0,     detail::kTsql},
    {"SCHEMA_NAME",    Result::Text, 0, 0b1,   detail::kTsql},
    {"SOUNDEX",        Result::Text, 0, 0,     detail::kTsql},
    {"SPACE",          Result::Text, 0, 0b1,   detail::kTsql},
    {"STR",            Result::Text, 0, 0b110, detail::kTsql},
    {"STRING_AGG",     Result::Text, 0, 0,     detail::kTsql},
    {"STRING_ESCAPE",  Result::Text, 0, 0,     detail::kTsql},
    {"SUSER_NAME",     Result::Text, 0, 0b1,   detail::kTsql},
    {"TYPE_NAME",      Result::Text, 0, 0b1,   detail::kTsql},
    {"USER_NAME",      Result::Text, 0, 0b1,   detail::kTsql},
    // Integers of T-SQL.
    {"ABS",             Result::Integer, 0, 0,     detail::kTsql},
    {"ASCII",           Result::Integer, 4, 0,     detail::kTsql},
    {"AVG",             Result::Integer, 0, 0,     detail::kTsql},
    {"BINARY_CHECKSUM", Result::Integer, 4, 0,     detail::kTsql},
    {"CHARINDEX",       Result::Integer, 4, 0b100, detail::kTsql},
    {"CHECKSUM",        Result::Integer, 4, 0,     detail::kTsql},
    {"COUNT",           Result::Integer, 4, 0,     detail::kTsql},
    {"COUNT_BIG",       Result::Integer, 8, 0,     detail::kTsql},
    {"DATALENGTH",      Result::Integer, 4, 0,     detail::kTsql},
    {"DATEDIFF",        Result::Integer, 4, 0,     detail::kTsql},
    {"DATEDIFF_BIG",    Result::Integer, 8, 0,     detail::kTsql},
    {"DATEPART",        Result::Integer, 4, 0,     detail::kTsql},
    {"DAY",             Result::Integer, 4, 0,     detail::kTsql},
    {"DB_ID",           Result::Integer, 2, 0,     detail::kTsql},
    {"DENSE_RANK",      Result::Integer, 8, 0,     detail::kTsql},
    {"DIFFERENCE",      Result::Integer, 4, 0,     detail::kTsql},
    {"GROUPING",        Result::Integer, 1, 0,     detail::kTsql},
    {"GROUPING_ID",     Result::Integer, 4, 0,     detail::kTsql},
    {"ISDATE",          Result::Integer, 4, 0,     detail::kTsql},
    {"ISNUMERIC",       Result::Integer, 4, 0,     detail::kTsql},
    {"LEN",             Result::Integer, 4, 0,     detail::kTsql},
    {"MONTH",           Result::Integer, 4, 0,     detail::kTsql},
    {"NTILE",           Result::Integer, 8, 0b1,   detail::kTsql},
    {"OBJECT_ID",       Result::Integer, 4, 0,     detail::kTsql},
    {"PATINDEX",        Result::Integer, 4, 0,     detail::kTsql},
    {"RANK",            Result::Integer, 8, 0,     detail::kTsql},
    {"ROW_NUMBER",      Result::Integer, 8, 0,     detail::kTsql},
    {"SIGN",            Result::Integer, 0, 0,     detail::kTsql},
    {"SUM",             Result::Integer, 0, 0,     detail::kTsql},
    {"UNICODE",         Result::Integer, 4, 0,     detail::kTsql},
    {"YEAR",            Result::Integer, 4, 0,     detail::kTsql},
    // Others of T-SQL that read an integer argument.
    {"DATEADD",         Result::Other, 0, 0b10,  detail::kTsql},
    {"DATEFROMPARTS",   Result::Other, 0, 0b111, detail::kTsql},
    {"EOMONTH",         Result::Other, 0, 0b10,  detail::kTsql},
    {"ROUND",           Result::Other, 0, 0b110, detail::kTsql},
};
// clang-format on

// The row of a call by its name in any case, as `source` names it, or null.
inline const Row* find(std::string_view name, DialectType source) {
  for (const Row& r : kRows)
    if (r.sources.has(source) && normalise::iequals(r.name, name)) return &r;
  return nullptr;
}

// Whether a call of that name is always a text in `source`.
inline bool gives_text(std::string_view name, DialectType source) {
  const Row* r = find(name, source);
  return r && r->result == Result::Text;
}

}  // namespace vernatic::call_results
