/*
 * Looks a word up in one fixed table of spellings by linear scan, so a new spelling needs only a
 * new row.
 */
#include "sql/ast/date_time_fields.hpp"

#include "base/ascii.hpp"

namespace vernatic {
namespace {

struct FieldWord {
  // Views a string literal, so the row owns no text.
  std::string_view word;
  DateTimeField field;
};

}  // namespace

std::optional<DateTimeField> known_date_time_field(std::string_view word) {
  // Built once, on the first call. Two spellings may share a field: DOW and DAYOFWEEK both give
  // DayOfWeek, so the word used can't be recovered from the result.
  static const FieldWord kFieldWords[] = {
      {"YEAR", DateTimeField::Year{}},
      {"MONTH", DateTimeField::Month{}},
      {"DAY", DateTimeField::Day{}},
      {"HOUR", DateTimeField::Hour{}},
      {"MINUTE", DateTimeField::Minute{}},
      {"SECOND", DateTimeField::Second{}},
      {"MILLISECOND", DateTimeField::Millisecond{}},
      {"MICROSECOND", DateTimeField::Microsecond{}},
      {"DOW", DateTimeField::DayOfWeek{}},
      {"DAYOFWEEK", DateTimeField::DayOfWeek{}},
      {"DOY", DateTimeField::DayOfYear{}},
      {"DAYOFYEAR", DateTimeField::DayOfYear{}},
      {"WEEK", DateTimeField::Week{}},
      {"QUARTER", DateTimeField::Quarter{}},
      {"EPOCH", DateTimeField::Epoch{}},
      {"TIMEZONE", DateTimeField::Timezone{}},
      {"TIMEZONE_HOUR", DateTimeField::TimezoneHour{}},
      {"TIMEZONE_MINUTE", DateTimeField::TimezoneMinute{}},
      {"DATE", DateTimeField::Date{}},
      {"TIME", DateTimeField::Time{}},
  };
  // Whole words are compared, so timezone_hour doesn't stop at the TIMEZONE row, and row order
  // doesn't matter while the words stay distinct.
  for (const FieldWord& f : kFieldWords)
    if (quorlane::base::ascii_iequals(word, f.word)) return f.field;
  return std::nullopt;
}

}  // namespace vernatic
