// Date and time patterns read into elements and written back, per notation: the reading rules of
// each (percent codes, template words and their case, letter runs, .NET's escapes), the shorthands,
// the words no element stands for, and the quoting of literal text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sql/time_formats.hpp"

namespace vernatic::time {
namespace {

// The pattern as element names and literal text: "{Year}-{Month}".
std::string elements(Notation n, std::string_view pattern) {
  const ReadPattern r = read_pattern(n, pattern);
  if (!r.unknown.empty()) return "unknown " + r.unknown;
  std::string out;
  for (const TimePiece& p : r.pieces) {
    if (p.token == TimeToken::Literal) {
      out += p.text;
      continue;
    }
    out += "{" + std::string(token_name(p.token));
    if (p.name_case == NameCase::Upper) out += ":upper";
    if (p.name_case == NameCase::Lower) out += ":lower";
    out += "}";
  }
  return out;
}

TEST(TimeFormats, ReadEachNotation) {
  struct Case {
    Notation n;
    const char* pattern;
    const char* want;
  };
  const Case cases[] = {
      {Notation::Strftime, "%Y-%m-%d %H:%M:%S.%f", "{Year}-{Month}-{Day} {Hour24}:{Minute}:{Second}.{Microsecond}"},
      {Notation::Strftime, "%-d %T 100%%", "{DayNoPad} {Hour24}:{Minute}:{Second} 100%"},
      {Notation::Strftime, "%C", "unknown %C"},
      // SQLite's %f is the seconds with their milliseconds.
      {Notation::Sqlite, "%H:%M:%f", "{Hour24}:{Minute}:{Second}.{Millisecond}"},
      // MySQL writes the letter of a specifier it does not name, and has its own minutes and weeks.
      {Notation::Mysql, "%i %s %u %v %Q", "{Minute} {Second} {WeekMondayFour} {IsoWeek} Q"},
      {Notation::Mysql, "%r", "{Hour12}:{Minute}:{Second} {AmPm}"},
      {Notation::Mysql, "%V", "unknown %V"},
      // Template words in upper or lower case; names keep the case they are spelled in; FM drops
      // padding; quoted text and letters no word begins are literal.
      {Notation::Postgres, "DD-MON-yyyy", "{Day}-{MonthShort:upper}-{Year}"},
      {Notation::Postgres, "Day FMDay day FMMonth", "{WeekdayLongPadded} {WeekdayLong} {WeekdayLongPadded:lower} {MonthLong}"},
      {Notation::Postgres, "\"Day\" DDth T", "unknown DDth"},
      {Notation::Postgres, "FMDDth \"of\" Mon, HH12 pm", "{DayOrdinal} of {MonthShort}, {Hour12} {AmPm:lower}"},
      {Notation::Postgres, "YYYY-MM-DD\"T\"HH24 T", "{Year}-{Month}-{Day}T{Hour24} T"},
      {Notation::Postgres, "YYYY-MM-DDTHH24", "unknown DDTH"},  // TH after a number is its ordinal
      {Notation::Postgres, "Y,YYY", "unknown Y,YYY"},
      {Notation::Postgres, "FMYYYY FMIW", "unknown FMIW"},
      {Notation::Oracle, "dd.mm.yyyy hh24:mi", "{Day}.{Month}.{Year} {Hour24}:{Minute}"},
      {Notation::Oracle, "DD T", "unknown T"},
      // Oracle's FM holds for every later element until the next FM; the element after it is its
      // longest spelling, and one with no spelling in fill mode is unknown.
      {Notation::Oracle, "fmMonth DD", "{MonthLong} {DayNoPad}"},
      {Notation::Oracle, "fmDDth fmDD", "{DayOrdinal} {Day}"},
      {Notation::Oracle, "fmDDD", "unknown DDD"},
      {Notation::Oracle, "YYYY-fmDDD", "unknown DDD"},
      // Snowflake writes names in their own case whatever the word's.
      {Notation::Snowflake, "mon DY MMMM", "{MonthShort} {WeekdayShort} {MonthLong}"},
      {Notation::Java, "EEEE, MMM d yyyy 'at' h:mm a", "{WeekdayLong}, {MonthShort} {DayNoPad} {Year} at {Hour12NoPad}:{Minute} {AmPm}"},
      {Notation::Java, "yyyy-MM-dd'T'HH:mm:ss.SSS", "{Year}-{Month}-{Day}T{Hour24}:{Minute}:{Second}.{Millisecond}"},
      {Notation::Java, "'it''s' EEEEE", "unknown EEEEE"},
      {Notation::Java, "T", "unknown T"},  // a letter outside quotes is a pattern letter
      {Notation::Dotnet, "dddd dd MMMM yyyy hh:mm tt", "{WeekdayLong} {Day} {MonthLong} {Year} {Hour12}:{Minute} {AmPm}"},
      {Notation::Dotnet, "yyyy\\-MM 'at' %d", "{Year}-{Month} at {DayNoPad}"},
      {Notation::Dotnet, "d", "unknown d"},  // a standard pattern: its layout is the culture's
      {Notation::BigQuery, "%F %E3S %e", "{Year}-{Month}-{Day} {Second}.{Millisecond} {DaySpace}"},
      {Notation::ClickHouse, "%Y %M %i %W", "{Year} {MonthLong} {Minute} {WeekdayLong}"},
  };
  for (const Case& c : cases) EXPECT_EQ(elements(c.n, c.pattern), c.want) << c.pattern;
}

TEST(TimeFormats, WriteEachNotation) {
  // One pattern read from Java, written in every notation: the elements each lacks are refused.
  const ReadPattern r = read_pattern(Notation::Java, "yyyy-MM-dd 'at' HH:mm, EEE");
  ASSERT_TRUE(r.unknown.empty());
  struct Case {
    Notation n;
    const char* want;
  };
  const Case cases[] = {
      {Notation::Strftime, "%Y-%m-%d at %H:%M, %a"},
      {Notation::Mysql, "%Y-%m-%d at %H:%i, %a"},
      {Notation::Postgres, "YYYY-MM-DD\" at \"HH24:MI, Dy"},
      {Notation::Java, "yyyy-MM-dd 'at' HH:mm, EEE"},
      {Notation::Dotnet, "yyyy-MM-dd \\a\\t HH:mm, ddd"},
      {Notation::Snowflake, "YYYY-MM-DD\" at \"HH24:MI, DY"},
  };
  for (const Case& c : cases) {
    const WrittenPattern w = write_pattern(c.n, r.pieces);
    EXPECT_EQ(w.refused, nullptr);
    EXPECT_EQ(w.text, c.want);
  }
  const WrittenPattern sqlite = write_pattern(Notation::Sqlite, r.pieces);
  ASSERT_NE(sqlite.refused, nullptr);
  EXPECT_EQ(sqlite.refused->token, TimeToken::WeekdayShort);
  // A name's case is written only where the notation keeps it.
  const ReadPattern upper = read_pattern(Notation::Oracle, "MONTH mon");
  EXPECT_EQ(write_pattern(Notation::Postgres, upper.pieces).text, "MONTH mon");
  EXPECT_NE(write_pattern(Notation::Strftime, upper.pieces).refused, nullptr);
  // The percent sign is doubled, in every percent notation.
  EXPECT_EQ(spell_literal(Notation::Mysql, "100%"), "100%%");
}

TEST(TimeFormats, TsqlStyles) {
  const auto with = [](std::uint32_t style, bool of_date) {
    std::vector<TimePiece> p = *tsql_style(style, of_date);
    return write_pattern(Notation::BigQuery, p).text;
  };
  EXPECT_EQ(with(120, false), "%Y-%m-%d %H:%M:%S");
  EXPECT_EQ(with(120, true), "%Y-%m-%d");
  EXPECT_EQ(with(101, true), "%m/%d/%Y");
  EXPECT_EQ(with(100, false), "%b %e %Y %l:%M%p");
  EXPECT_FALSE(tsql_style(130, false).has_value());
}

}  // namespace
}  // namespace vernatic::time
