// Date and time format patterns as elements: a pattern of any dialect's notation read into the
// elements it writes and its literal text, and written back in another notation. The elements
// and their spellings are the rows of time_formats.def.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vernatic::time {

enum class TimeToken : std::uint8_t {
  Literal,
#define QL_TIME_TOKEN(id, ...) id,
#include "sql/time_formats.def"
};

enum class Notation : std::uint8_t { Strftime, Sqlite, Mysql, Postgres, Oracle, Snowflake, Java, Dotnet, BigQuery, ClickHouse };
inline constexpr std::size_t kNotationCount = 10;

// The case a name (a month's or a weekday's, the meridiem, an ordinal's suffix) is written in.
// Natural is the case the element writes where the notation does not say: Jan, Sunday, PM, 1st.
enum class NameCase : std::uint8_t { Natural, Upper, Lower, Title };

struct TimePiece {
  TimeToken token = TimeToken::Literal;
  NameCase name_case = NameCase::Natural;
  std::string text;  // the literal text; for an element, its spelling as read
};

struct ReadPattern {
  std::vector<TimePiece> pieces;
  // The first element the notation has and no row stands for ("Y,YYY", "%C", "EEEEE"), as
  // written; empty when the whole pattern was read.
  std::string unknown;
};

// A pattern of the notation as elements and literal text, the shorthands (%T, %F) spelled out.
ReadPattern read_pattern(Notation notation, std::string_view pattern);

// The element's spelling in the notation, in the piece's case; nothing where the notation has
// none, or cannot write a name in that case.
std::optional<std::string> spell(Notation notation, const TimePiece& piece);
// Literal text as the notation writes it (quoted or escaped where it would read as elements).
std::string spell_literal(Notation notation, std::string_view text);

struct WrittenPattern {
  std::string text;
  const TimePiece* refused = nullptr;  // the first piece the notation cannot write
};
WrittenPattern write_pattern(Notation notation, std::span<const TimePiece> pieces);

// What the element writes ("the quarter"), for messages.
std::string_view token_meaning(TimeToken token);
// The element's name in time_formats.def ("Quarter").
std::string_view token_name(TimeToken token);
std::optional<TimeToken> token_named(std::string_view name);
// Whether the element is a name whose case the template notations choose (Mon, MON, mon).
bool is_name(TimeToken token);
// Whether the notation writes names in the case they are spelled in.
bool keeps_name_case(Notation notation);

// The elements of a T-SQL CONVERT style of a date or time as text; nothing for a style without
// a row. `of_date`: the value is a DATE, which some styles write without the time of day.
std::optional<std::vector<TimePiece>> tsql_style(std::uint32_t style, bool of_date);

}  // namespace vernatic::time
