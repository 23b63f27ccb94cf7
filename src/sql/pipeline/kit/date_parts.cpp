/*
 * Turns units, counts, weekday numbers and year conventions of dates from one dialect's terms into
 * another's. Literal text is checked for its shape first, and text that does not fit comes back
 * unchanged or as nothing. Weekdays go through two stages: constant tables say how the source
 * numbers them and how the target spells them, and the difference is bridged by arithmetic written
 * into the SQL. For date constructors a literal is settled at once, while any other expression
 * gets a CASE that tests it at run time. The last part reads written dates and times into their
 * fields and converts between a civil date and a day count. No state is kept between calls.
 */
#include "sql/pipeline/kit/date_parts.hpp"

#include <array>
#include <cctype>
#include <cstdint>
#include <numeric>
#include <span>
#include <optional>
#include <string>
#include <string_view>

#include "base/unicode.hpp"
#include "sql/ast/builders.hpp"
#include "sql/pipeline/kit/builders.hpp"
#include "sql/pipeline/kit/readers.hpp"
#include "sql/pipeline/kit/dialect_sets.hpp"
#include "sql/pipeline/kit/nodes.hpp"

namespace vernatic::normalise {
namespace {

using U = IntervalUnit;

// The unit words of an interval's string, singular and plural; DAY for any other word.
U interval_word_unit(std::string_view w) {
  // The comparison is exact, so the word must come in upper case, as normalize_interval_unit
  // passes it. DAY needs no row, since it falls to the last return together with unknown words.
  if (w == "YEAR" || w == "YEARS") return U::Year;
  if (w == "QUARTER" || w == "QUARTERS") return U::Quarter;
  if (w == "MONTH" || w == "MONTHS") return U::Month;
  if (w == "WEEK" || w == "WEEKS" || w == "ISOWEEK") return U::Week;
  if (w == "HOUR" || w == "HOURS") return U::Hour;
  if (w == "MINUTE" || w == "MINUTES") return U::Minute;
  if (w == "SECOND" || w == "SECONDS") return U::Second;
  if (w == "MILLISECOND" || w == "MILLISECONDS") return U::Millisecond;
  if (w == "MICROSECOND" || w == "MICROSECONDS") return U::Microsecond;
  return U::Day;
}

// Targets that read the unit inside the interval's string.
constexpr DialectSet kUnitInStringTargets = DialectSet::of(DialectType::PostgreSQL, DialectType::DuckDB, DialectType::Redshift);
// Targets whose intervals have microseconds but no milliseconds: a thousand microseconds each.
constexpr DialectSet kNoMillisecondUnit = sets::kMysqlFamily | DialectSet::of(DialectType::TiDB);

// STR_TO_DATE(CONCAT(parts...), format)
Expression str_to_date(std::vector<Expression> parts, std::string_view format) {
  // The target joins the parts at run time, so the format has to match the joined text with its
  // blanks, such as "2024 5 1" with "%Y %c %e".
  return call("STR_TO_DATE", args_of(call("CONCAT", std::move(parts)), str_lit(format)));
}

}  // namespace

// Matches upper-case words exactly and falls back to Day. "M" and "MM" are months; minutes are
// "MI" or "N".
IntervalUnit date_part_code(std::string_view t) {
  if (t == "YEAR" || t == "YYYY" || t == "YY") return U::Year;
  if (t == "QUARTER" || t == "QQ" || t == "Q") return U::Quarter;
  if (t == "MONTH" || t == "MM" || t == "M") return U::Month;
  // The prefix test takes a week with its first day, such as "WEEK(MONDAY)"; the day in the
  // brackets does not survive in the result.
  if (t == "WEEK" || t == "ISOWEEK" || t == "WK" || t == "WW" || (t.size() >= 5 && t.substr(0, 5) == "WEEK(")) return U::Week;
  if (t == "HOUR" || t == "HH") return U::Hour;
  if (t == "MINUTE" || t == "MI" || t == "N") return U::Minute;
  if (t == "SECOND" || t == "SS" || t == "S") return U::Second;
  if (t == "MILLISECOND" || t == "MS") return U::Millisecond;
  if (t == "MICROSECOND" || t == "MCS" || t == "US") return U::Microsecond;
  return U::Day;
}

// Splits an interval into its count and one unit. A unit on the node wins; without one it is
// looked for inside the string, so '3 months' gives '3' and Month. A node that is no interval
// comes back as a copy with Day.
std::pair<Expression, IntervalUnit> normalize_interval_unit(const Expression& e) {
  const Interval* iv = e.get_if<Kind::Interval>();
  if (!iv) return {e.clone(), U::Day};
  Expression amount = iv->this_ ? iv->this_->clone() : int_lit(0);
  if (iv->unit) {
    if (const auto* simple = iv->unit->get_if<IntervalUnitSpec::Simple>()) return {std::move(amount), simple->unit};
    // A unit that is not a simple one has no single IntervalUnit to return, so the amount goes
    // with Day.
    return {std::move(amount), U::Day};
  }
  const CompactText* text = string_text(amount);
  if (!text) return {std::move(amount), U::Day};
  const std::string_view t = quorlane::base::trim_white_space(*text);
  // The text is already trimmed, so a blank here has something on both sides. A bare '5' has none
  // and keeps its amount, in days.
  const std::size_t blank = t.find(' ');
  if (blank == std::string_view::npos) return {std::move(amount), U::Day};
  const std::string word = upper(quorlane::base::trim_white_space(t.substr(blank + 1)));
  return {str_lit(quorlane::base::trim_white_space(t.substr(0, blank))), interval_word_unit(word)};
}

// Gives the count of a string or number literal as text, with minus signs around the literal
// folded in.
std::optional<std::string> signed_count_text(const Expression& e) {
  if (const UnaryOp* neg = e.get_if<Kind::Neg>()) {
    std::optional<std::string> inner = signed_count_text(neg->this_);
    // A second minus is refused: "--5" would start a comment in SQL.
    if (!inner || inner->starts_with('-')) return std::nullopt;
    return "-" + *inner;
  }
  if (const CompactText* t = string_text(e)) return std::string(*t);
  if (const CompactText* t = number_text(e)) return std::string(*t);
  return std::nullopt;
}

// Accepts an optional minus, digits, a point and digits again: "-1.5" passes, while "5", ".5",
// "5." and "+1.5" do not. The three converters below rely on a digit standing on both sides of the
// point.
bool is_fractional_count(std::string_view text) {
  std::size_t i = text.starts_with('-') ? 1 : 0;
  const std::size_t digits = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  // Reaching the end here means a whole number, which is not a fraction to convert.
  if (i == digits || i == text.size() || text[i] != '.') return false;
  const std::size_t point = ++i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  return i > point && i == text.size();
}

// Cuts the fraction off or rounds it, working on the digits as text. "-2.5" becomes "-3" with
// `round` and "-2" without.
std::optional<std::string> whole_count_text(std::string_view text, bool round) {
  if (!is_fractional_count(text)) return std::nullopt;
  const bool negative = text.starts_with('-');
  // With the sign set aside, rounding works on the magnitude, so a half moves away from zero.
  if (negative) text.remove_prefix(1);
  const std::size_t point = text.find('.');
  std::string whole(text.substr(0, point));
  const std::size_t first = whole.find_first_not_of('0');
  whole = first == std::string::npos ? "0" : whole.substr(first);
  // Seventeen digits leave room for one more when rounding carries, as in "99.5" to "100".
  if (whole.size() > 17) return std::nullopt;
  // The first decimal alone decides between up and down, and is_fractional_count has made sure
  // that it is there.
  if (round && text[point + 1] >= '5') {
    // One more in the last place, carrying through nines.
    std::size_t i = whole.size();
    while (i > 0 && whole[i - 1] == '9') whole[--i] = '0';
    // Reaching the front means that the digits were all nines and are now all zeros: "99" stands
    // as "00" and gets its 1 in front.
    if (i == 0) whole.insert(whole.begin(), '1');
    else ++whole[i - 1];
  }
  // Zero loses its sign, so "-0.4" gives "0" and not "-0".
  return negative && whole != "0" ? "-" + whole : whole;
}

// Moves the point three places to the right in the text, without arithmetic: "1.5" gives "1500"
// and "-0.25" gives "-250".
std::optional<std::string> fractional_seconds_as_milliseconds(std::string_view text) {
  if (!is_fractional_count(text)) return std::nullopt;
  const bool negative = text.starts_with('-');
  if (negative) text.remove_prefix(1);
  const std::size_t point = text.find('.');
  std::string_view whole = text.substr(0, point);
  std::string fraction(text.substr(point + 1));
  // More than three decimals are refused by their number alone, so "1.5000" gives nothing although
  // its value would fit.
  if (fraction.size() > 3) return std::nullopt;
  // The zeros give the digits their place value: ".5" has to become 500 milliseconds, not 5.
  fraction.append(3 - fraction.size(), '0');
  while (whole.size() > 1 && whole.front() == '0') whole.remove_prefix(1);
  std::string out = whole == "0" ? std::string() : std::string(whole);
  out += fraction;
  // A whole part of zero was left out, so the fraction's own zeros may now lead: "0.050" is "050"
  // here and becomes "50".
  const std::size_t first = out.find_first_not_of('0');
  out = first == std::string::npos ? "0" : out.substr(first);
  // Within the 18 digits a count keeps as a number.
  if (out.size() > 18) return std::nullopt;
  return negative && out != "0" ? "-" + out : out;
}

// Writes a fractional count as a whole count of another unit, without loss. "1.5" hours are
// 5400000000 microseconds, which fill no whole number of weeks, days or hours but 90 minutes, so
// the result is "90" and Minute.
std::optional<std::pair<std::string, IntervalUnit>> fraction_in_smaller_unit(std::string_view text, IntervalUnit unit) {
  // Lengths in microseconds, largest first; a count is written in the largest it fills whole.
  static constexpr std::pair<IntervalUnit, std::int64_t> kLengths[] = {
      {IntervalUnit::Week, 604800000000},  {IntervalUnit::Day, 86400000000}, {IntervalUnit::Hour, 3600000000},
      {IntervalUnit::Minute, 60000000},    {IntervalUnit::Second, 1000000},  {IntervalUnit::Millisecond, 1000},
      {IntervalUnit::Microsecond, 1},
  };
  if (!is_fractional_count(text)) return std::nullopt;
  const bool negative = text.starts_with('-');
  if (negative) text.remove_prefix(1);
  const std::size_t point = text.find('.');
  // Without its point the count is a whole number to be divided by ten to the power of `places`:
  // "1.5" is 15 over 10.
  const std::string digits = std::string(text.substr(0, point)) + std::string(text.substr(point + 1));
  const std::size_t places = text.size() - point - 1;
  // Eighteen digits fit a signed 64-bit integer, and so does the scale with at most twelve places;
  // std::stoll below cannot go out of range.
  if (digits.size() > 18 || places > 12) return std::nullopt;
  std::int64_t length = 0;
  for (const auto& [u, l] : kLengths)
    if (u == unit) length = l;
  // Months, quarters and years have no row, as their length in microseconds varies.
  if (length == 0) return std::nullopt;
  std::int64_t scale = 1;
  for (std::size_t i = 0; i < places; ++i) scale *= 10;
  // count * length / scale, exact or nothing, reduced first so that it stays within 64 bits.
  const std::int64_t common = std::gcd(length, scale);
  const std::int64_t value = std::stoll(digits);
  // What is left of the scale shares no factor with the reduced length, so the count itself has to
  // be divisible. "0.0000001" seconds is 1 over a reduced scale of 10 and is refused.
  if (value % (scale / common) != 0) return std::nullopt;
  std::int64_t micros = 0;
  if (__builtin_mul_overflow(value / (scale / common), length / common, &micros)) return std::nullopt;
  for (const auto& [u, l] : kLengths) {
    // Zero is a multiple of every length, so "0.0" comes back as "0" weeks, without a sign.
    if (micros % l != 0) continue;
    const std::string written = std::to_string(micros / l);
    return std::make_pair(negative && micros != 0 ? "-" + written : written, u);
  }
  return std::nullopt;
}

// Turns a string such as '3 days' or '3days' into an interval in the target's form. The node comes
// back unchanged unless the string is one count followed by one known unit word; '1 day 2 hours'
// stays, since "DAY 2 HOURS" is no such word.
Expression interval_text_to_interval(Expression e, DialectType target) {
  const CompactText* text = string_text(e);
  if (!text) return e;
  const std::string_view t = quorlane::base::trim_white_space(*text);
  // A sign in front ('-1 month') is the count's.
  const std::size_t sign = !t.empty() && (t[0] == '-' || t[0] == '+') ? 1 : 0;
  std::size_t digits = sign;
  while (digits < t.size() && t[digits] >= '0' && t[digits] <= '9') ++digits;
  // Both a count and something after it are needed: 'days' and '3' are left as they are.
  if (digits == sign || digits == t.size()) return e;
  // A plus is dropped and a minus kept: '+3 days' gives "3" and '-1 month' gives "-1".
  const std::string amount(t.substr(t[0] == '+' ? 1 : 0, digits - (t[0] == '+' ? 1 : 0)));
  const std::string word = upper(quorlane::base::trim_white_space(t.substr(digits)));
  static constexpr std::string_view kWords[] = {"DAY",  "DAYS",   "WEEK",    "WEEKS",  "MONTH",   "MONTHS", "YEAR",
                                                "YEARS", "HOUR",  "HOURS",   "MINUTE", "MINUTES", "SECOND", "SECONDS",
                                                "MILLISECOND", "MILLISECONDS", "MICROSECOND", "MICROSECONDS"};
  bool known = false;
  for (std::string_view w : kWords) known = known || w == word;
  if (!known) return e;
  const bool plural = word.back() == 'S' && word.size() > 3;
  const std::string singular = plural ? word.substr(0, word.size() - 1) : word;
  // These targets get count and word in one string and no unit on the node. A singular word gains
  // an S unless the count is exactly "1": '2 day' becomes '2 DAYS', and '-1 day' becomes '-1
  // DAYS'.
  if (kUnitInStringTargets.has(target)) {
    std::string spelled = amount + " ";
    if (plural)
      spelled += word;
    else if (amount == "1")
      spelled += singular;
    else
      spelled += singular + "S";
    return interval_node(str_lit(spelled), std::nullopt);
  }
  // DAY has no branch below and keeps this start value. For a target without milliseconds, '250
  // milliseconds' becomes '250000' with the unit Microsecond.
  U unit = U::Day;
  if (singular == "WEEK") unit = U::Week;
  else if (singular == "MONTH") unit = U::Month;
  else if (singular == "YEAR") unit = U::Year;
  else if (singular == "HOUR") unit = U::Hour;
  else if (singular == "MINUTE") unit = U::Minute;
  else if (singular == "SECOND") unit = U::Second;
  else if (singular == "MICROSECOND") unit = U::Microsecond;
  else if (singular == "MILLISECOND" && kNoMillisecondUnit.has(target) && amount.size() < 15)
    return interval_node(str_lit(amount + "000"), U::Microsecond);
  else if (singular == "MILLISECOND") unit = U::Millisecond;
  return interval_node(str_lit(amount), unit);
}

// Rebuilds the first day of the period from parts of the date instead of calling DATE_TRUNC, which
// stays for units not handled here. The operand is copied into each part, so the SQL may name it
// several times. `unit` is expected in upper case.
Expression rewrite_date_trunc_unit(std::string_view unit, const Expression& x) {
  auto year = [&] { return call("YEAR", args_of(x.clone())); };
  if (unit == "DAY") return call("DATE", args_of(x.clone()));
  // WEEK with mode 1 and %u both count weeks that begin on Monday, and the closing 1 read by %w is
  // Monday itself.
  if (unit == "WEEK")
    return str_to_date(args_of(year(), str_lit(" "), call("WEEK", args_of(x.clone(), num_lit("1"))), str_lit(" 1")),
                       "%Y %u %w");
  if (unit == "YEAR") return str_to_date(args_of(year(), str_lit(" 1 1")), "%Y %c %e");
  if (unit == "MONTH")
    return str_to_date(args_of(year(), str_lit(" "), call("MONTH", args_of(x.clone())), str_lit(" 1")), "%Y %c %e");
  if (unit == "QUARTER") {
    // The first month of quarter q is q * 3 - 2, giving 1, 4, 7 and 10. For 2024-05-17 the quarter
    // is 2 and the joined text is "2024 4 1".
    Expression month =
        binary<Kind::Sub>(binary<Kind::Mul>(call("QUARTER", args_of(x.clone())), num_lit("3")), num_lit("2"));
    return str_to_date(args_of(year(), str_lit(" "), std::move(month), str_lit(" 1")), "%Y %c %e");
  }
  return call("DATE_TRUNC", args_of(str_lit(unit), x.clone()));
}


// ---- day of the week

namespace {

using W = WeekdayNumbering;
using D = DialectType;

// Rows are tried in order; a dialect no row names numbers from 1 = Sunday.
struct NumberingRow {
  DialectSet dialects;
  W numbering;
};

// Numbering of a day-of-week function call. Dialects without a row take the fallback of
// weekday_call_numbering, 1 = Sunday.
constexpr NumberingRow kCallNumbering[] = {
    {DialectSet::of(D::Snowflake, D::DuckDB), W::SundayZero},
    {DialectSet::of(D::Trino, D::Presto, D::Athena, D::ClickHouse), W::MondayOne},
};

// Numbering of the weekday as a date part, as in EXTRACT. It is kept apart from the calls because
// the fallback differs: here a dialect without a row counts from 0 = Sunday.
constexpr NumberingRow kPartNumbering[] = {
    {DialectSet::of(D::BigQuery, D::TSQL, D::Fabric, D::Spark, D::Databricks, D::Hive, D::MySQL, D::Doris,
                    D::StarRocks, D::SingleStore, D::TiDB),
     W::SundayOne},
    {DialectSet::of(D::Trino, D::Presto, D::Athena, D::ClickHouse), W::MondayOne},
};

W numbering_in(std::span<const NumberingRow> rows, D d, W otherwise) {
  for (const NumberingRow& r : rows)
    if (r.dialects.has(d)) return r.numbering;
  return otherwise;
}

// How a target spells its own day of the week: a call or the date part, the numbering that
// gives, and a call that gives the ISO numbering directly when it has one.
enum class WeekdayForm : std::uint8_t { Call, Part };
// weekday_for_target takes the first row that names the target. A row with the Call form needs a
// `name`, which goes straight into the call; with the Part form a null name means the ordinary
// DayOfWeek field.
struct WeekdayWriter {
  DialectSet targets;
  WeekdayForm form;
  const char* name;  // the call, or the date part's word when the generator's own would not do
  W numbering;
  const char* iso_call;  // a call with the ISO numbering, or a date part word for WeekdayForm::Part
};

// The numbering in each row agrees with kCallNumbering for a call and with kPartNumbering for a
// part, fallbacks included. Change them together, or a weekday would be read with one numbering
// and written with another.
constexpr WeekdayWriter kWeekdayWriters[] = {
    {DialectSet::of(D::PostgreSQL), WeekdayForm::Part, nullptr, W::SundayZero, "ISODOW"},
    {DialectSet::of(D::Redshift, D::SQLite, D::Materialize, D::RisingWave, D::CockroachDB), WeekdayForm::Part, nullptr,
     W::SundayZero, nullptr},
    {DialectSet::of(D::DuckDB), WeekdayForm::Call, "DAYOFWEEK", W::SundayZero, "ISODOW"},
    {DialectSet::of(D::Snowflake), WeekdayForm::Call, "DAYOFWEEK", W::SundayZero, "DAYOFWEEKISO"},
    {DialectSet::of(D::MySQL, D::Doris, D::StarRocks, D::SingleStore, D::TiDB, D::Spark, D::Databricks, D::Hive),
     WeekdayForm::Call, "DAYOFWEEK", W::SundayOne, nullptr},
    {DialectSet::of(D::Trino, D::Presto, D::Athena), WeekdayForm::Call, "DAY_OF_WEEK", W::MondayOne, nullptr},
    {DialectSet::of(D::BigQuery), WeekdayForm::Part, "DAYOFWEEK", W::SundayOne, nullptr},
    {DialectSet::of(D::TSQL, D::Fabric), WeekdayForm::Part, nullptr, W::SundayOne, nullptr},
    {DialectSet::of(D::ClickHouse), WeekdayForm::Call, "DAYOFWEEK", W::MondayOne, nullptr},
};

Expression date_part_of(Expression x, DateTimeField field) {
  ExtractFunc e;
  e.this_ = std::move(x);
  e.field = std::move(field);
  return Expression::make<Kind::Extract>(std::move(e));
}

// The parentheses keep the sum whole when it becomes an operand: without them (n + 6) % 7 would
// read as n + (6 % 7).
Expression plus(Expression a, std::int64_t n) { return paren(binary<Kind::Add>(std::move(a), int_lit(n))); }
Expression modulo_seven(Expression a) { return paren(binary<Kind::Mod>(std::move(a), int_lit(7))); }

// n, numbered as `from`, renumbered as `to`.
Expression renumbered(Expression n, W from, W to) {
  if (from == to) return n;
  switch (to) {
    // From 1 = Monday the remainder moves Sunday first: 7 % 7 + 1 is 1, and Monday gives 1 % 7 +
    // 1, which is 2.
    case W::SundayOne: return from == W::SundayZero ? plus(std::move(n), 1) : plus(modulo_seven(std::move(n)), 1);
    case W::SundayZero:
      // From 1 = Monday only Sunday changes, from 7 to 0, and the remainder does just that.
      return from == W::SundayOne ? paren(binary<Kind::Sub>(std::move(n), int_lit(1))) : modulo_seven(std::move(n));
    // Sunday has to become 7: (0 + 6) % 7 + 1 from zero, (1 + 5) % 7 + 1 from one. Adding 6 or 5
    // instead of subtracting keeps the dividend from going negative, where many databases give a
    // negative remainder.
    case W::MondayOne: return plus(modulo_seven(plus(std::move(n), from == W::SundayZero ? 6 : 5)), 1);
  }
  return n;
}

}  // namespace

WeekdayNumbering weekday_call_numbering(DialectType d) { return numbering_in(kCallNumbering, d, W::SundayOne); }

WeekdayNumbering weekday_part_numbering(DialectType d) { return numbering_in(kPartNumbering, d, W::SundayZero); }

bool has_weekday_call(DialectType d) {
  for (const WeekdayWriter& w : kWeekdayWriters)
    if (w.targets.has(d)) return w.form == WeekdayForm::Call;
  return false;
}

// Works from a list of exceptions, so a dialect not named here counts as having the part, also one
// without a row in kWeekdayWriters.
bool has_weekday_part(DialectType d) {
  return !DialectSet::of(D::MySQL, D::Doris, D::StarRocks, D::SingleStore, D::TiDB).has(d);
}

// Writes the weekday of `x` in the target's own spelling, numbered as `want`. `x` is moved from
// only when a row names the target; when the result is empty it is still whole.
std::optional<Expression> weekday_for_target(Expression& x, WeekdayNumbering want, DialectType target) {
  for (const WeekdayWriter& w : kWeekdayWriters) {
    if (!w.targets.has(target)) continue;
    // A direct ISO spelling saves the arithmetic: DuckDB gets ISODOW(x) instead of a renumbered
    // DAYOFWEEK(x).
    if (want == W::MondayOne && w.iso_call) {
      if (w.form == WeekdayForm::Part) return date_part_of(std::move(x), DateTimeField(DateTimeField::Custom{w.iso_call}));
      return call(w.iso_call, args_of(std::move(x)));
    }
    DateTimeField part = w.name ? DateTimeField(DateTimeField::Custom{w.name}) : DateTimeField(DateTimeField::DayOfWeek{});
    Expression own = w.form == WeekdayForm::Call ? call(w.name, args_of(std::move(x))) : date_part_of(std::move(x), std::move(part));
    // MySQL asked for 1 = Monday gives ((DAYOFWEEK(x) + 5) % 7) + 1.
    return renumbered(std::move(own), w.numbering, want);
  }
  return std::nullopt;
}

// Reads a date part's word in any letter case. The words of the first list mean what the source
// makes of them, those of the second are 1 = Monday in any source.
std::optional<WeekdayNumbering> weekday_word_numbering(std::string_view word, DialectType source) {
  for (std::string_view w : {"DAYOFWEEK", "DOW", "DW", "WEEKDAY", "DAY_OF_WEEK"})
    if (iequals(word, w)) return weekday_part_numbering(source);
  for (std::string_view w : {"ISODOW", "DAYOFWEEKISO", "DAYOFWEEK_ISO", "DOW_ISO"})
    if (iequals(word, w)) return W::MondayOne;
  return std::nullopt;
}

// Recognises a weekday as a node of its own, as an EXTRACT field or as a plain function call, and
// tells how the source numbers it. Nothing means that the node is not a known weekday.
std::optional<WeekdayNumbering> weekday_numbering_of(const Expression& node, DialectType source) {
  if (node.is(Kind::DayOfWeek)) return weekday_call_numbering(source);
  if (node.is(Kind::DayOfWeekIso)) return W::MondayOne;
  if (const ExtractFunc* e = node.get_if<Kind::Extract>()) {
    if (e->field.is<DateTimeField::DayOfWeek>()) return weekday_part_numbering(source);
    if (const auto* c = e->field.get_if<DateTimeField::Custom>()) return weekday_word_numbering(c->_0, source);
    return std::nullopt;
  }
  // A call with another number of arguments is not taken for a weekday function, whatever its
  // name.
  if (const Function* f = node.get_if<Kind::Function>(); f && f->args.size() == 1) {
    if (iequals(f->name, "DAYOFWEEK") || iequals(f->name, "DAY_OF_WEEK")) return weekday_call_numbering(source);
    for (std::string_view w : {"ISODOW", "DAYOFWEEKISO", "DAYOFWEEK_ISO"})
      if (iequals(f->name, w)) return W::MondayOne;
  }
  return std::nullopt;
}

// Points at the date inside the shapes weekday_numbering_of knows. It does not check that the node
// is a weekday: any unary function or one-argument call matches, so that question has to be
// settled first. The pointer leads into `node` and lasts no longer than that operand does.
Expression* weekday_operand(Expression& node) {
  if (UnaryFunc* u = node.get_as<UnaryFunc>()) return &u->this_;
  if (ExtractFunc* e = node.get_if<Kind::Extract>()) return &e->this_;
  if (Function* f = node.get_if<Kind::Function>(); f && f->args.size() == 1) return &f->args[0];
  return nullptr;
}

// Tells whether a unit given as a string could stand as a bare word: "DAY" and "WEEK(MONDAY)" can,
// "1 day", "WEEK()" and an empty text cannot.
bool unit_string_reads_as_word(std::string_view text) {
  const auto word = [](std::string_view w) {
    // The cast matters for bytes above 127: std::isalpha is undefined for a negative char.
    if (w.empty() || (!std::isalpha(static_cast<unsigned char>(w[0])) && w[0] != '_')) return false;
    for (char c : w)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
  };
  // WEEK(MONDAY) names a unit as a call of one word.
  if (const std::size_t open = text.find('('); open != std::string_view::npos && text.ends_with(')'))
    return word(text.substr(0, open)) && word(text.substr(open + 1, text.size() - open - 2));
  return word(text);
}

// Splits the text of an interval such as DAY TO SECOND into one count per unit, kept as text. '3
// 04:05:06' fills day, hour, minute and second, and '1-2' in YEAR TO MONTH fills year and month.
// Text that does not fit the span gives nothing.
std::optional<SpanCounts> span_counts(std::string_view text, IntervalUnit from, IntervalUnit to) {
  using U = IntervalUnit;
  // Takes up to 18 characters of digits, with one inner point where a fraction is allowed.
  auto digits = [](std::string_view t, bool fraction) {
    if (t.empty() || t.size() > 18) return false;
    bool dot = false;
    for (char c : t) {
      if (c == '.' && fraction && !dot) {
        dot = true;
        continue;
      }
      if (c < '0' || c > '9') return false;
    }
    return t.front() != '.' && t.back() != '.';
  };
  static constexpr U kOrder[] = {U::Year, U::Month, U::Day, U::Hour, U::Minute, U::Second};
  auto rank = [](U u) -> int {
    for (int i = 0; i < 6; ++i)
      if (kOrder[i] == u) return i;
    return -1;
  };
  const int first = rank(from), last = rank(to);
  // A unit outside kOrder, such as a week, ranks -1 and is refused on either side, as is a span
  // that does not run from larger to smaller.
  if (first < 0 || last <= first) return std::nullopt;
  const std::string_view t = quorlane::base::trim_white_space(text);
  std::string_view counts[6];
  // A single number counts the span's last unit: '90' in DAY TO HOUR is 90 hours. It may have a
  // fraction when that unit is the second.
  if (digits(t, last == 5)) {
    counts[last] = t;
  } else if (from == U::Year) {
    const std::size_t dash = t.find('-');
    if (to != U::Month || dash == std::string_view::npos || !digits(t.substr(0, dash), false) ||
        !digits(t.substr(dash + 1), false))
      return std::nullopt;
    counts[0] = t.substr(0, dash);
    counts[1] = t.substr(dash + 1);
  } else {
    std::string_view clock = t;
    if (from == U::Day) {
      const std::size_t space = t.find(' ');
      if (space == std::string_view::npos || !digits(t.substr(0, space), false)) return std::nullopt;
      counts[2] = t.substr(0, space);
      clock = quorlane::base::trim_white_space(t.substr(space + 1));
    }
    std::string_view parts[3];
    std::size_t n = 0;
    while (true) {
      const std::size_t colon = clock.find(':');
      // Without a further colon `colon` is npos, and substr takes all that is left.
      parts[n++] = clock.substr(0, colon);
      if (colon == std::string_view::npos) break;
      // A colon after the third field means a fourth; stopping here also keeps the next write
      // inside `parts`.
      if (n == 3) return std::nullopt;
      clock.remove_prefix(colon + 1);
    }
    // '3 04' has one field after the days, which is the hour.
    if (from == U::Day && n == 1) {
      if (!digits(parts[0], false)) return std::nullopt;
      counts[3] = parts[0];
    } else {
      // Two fields are minutes and seconds only in a span from MINUTE; else hours and minutes.
      const std::size_t start = from == U::Minute ? 4 : 3;
      // A span from MINUTE has room for two fields, as its third would lie past the seconds.
      if (n < 2 || start + n > 6) return std::nullopt;
      for (std::size_t k = 0; k < n; ++k) {
        if (!digits(parts[k], start + k == 5)) return std::nullopt;
        counts[start + k] = parts[k];
      }
    }
  }
  SpanCounts out;
  for (int i = 0; i < 6; ++i) {
    if (counts[i].empty()) continue;
    if (i < first) return std::nullopt;
    // Fields finer than the span's last unit are dropped: '3 04:05' in DAY TO HOUR keeps 3 days
    // and 04 hours.
    if (i <= last) out[static_cast<std::size_t>(i)] = std::string(counts[i]);
  }
  return out;
}

std::optional<DateParts> literal_date_parts(const Expression& year, const Expression& month, const Expression& day) {
  const auto y = numeric_literal_sign_value(year), m = numeric_literal_sign_value(month), d = numeric_literal_sign_value(day);
  if (!y || !m || !d) return std::nullopt;
  return DateParts{*y, *m, *d};
}

// The month is checked before it indexes the table. February gains its day by the Gregorian rule:
// 2024-02-29 and 2000-02-29 exist, 2023-02-29 and 1900-02-29 do not.
bool names_calendar_day(const DateParts& p) {
  if (p.year < 1 || p.year > 9999 || p.month < 1 || p.month > 12 || p.day < 1) return false;
  constexpr std::array<std::int64_t, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (p.year % 4 == 0 && p.year % 100 != 0) || p.year % 400 == 0;
  return p.day <= kDays[static_cast<std::size_t>(p.month - 1)] + (leap && p.month == 2 ? 1 : 0);
}

// Tests each literal part by itself and passes over the others. 2023-02-31 is not reported,
// because 31 is a possible day; names_calendar_day decides on the whole date.
bool literal_part_past_range(const Expression& year, const Expression& month, const Expression& day) {
  const auto past = [](const Expression& part, std::int64_t low, std::int64_t high) {
    const std::optional<std::int64_t> v = numeric_literal_sign_value(part);
    return v && (*v < low || *v > high);
  };
  return past(year, 1, 9999) || past(month, 1, 12) || past(day, 1, 31);
}

// Builds a CASE that gives `date` when the parts are in range and `same_day` holds, NULL when a
// part is NULL, and otherwise evaluates `failure`. Three literals need no range or NULL tests, so
// `same_day` is then the whole first condition.
Expression checked_date_of_parts(const Expression& year, const Expression& month, const Expression& day, Expression date,
                                 Expression same_day, Expression failure) {
  // A literal part is within its range (the caller refuses one past it) and is never NULL.
  std::optional<Expression> in_range, any_null;
  const auto test = [&](const Expression& part, std::int64_t low, std::int64_t high) {
    if (numeric_literal_sign_value(part)) return;
    Expression within = binary<Kind::And>(binary<Kind::Gte>(grouped_copy(part), int_lit(low)), binary<Kind::Lte>(grouped_copy(part), int_lit(high)));
    in_range = in_range ? binary<Kind::And>(std::move(*in_range), std::move(within)) : std::move(within);
    Expression null = is_null_node(grouped_copy(part));
    any_null = any_null ? binary<Kind::Or>(std::move(*any_null), std::move(null)) : std::move(null);
  };
  test(year, 1, 9999);
  test(month, 1, 12);
  test(day, 1, 31);
  Expression valid = in_range ? binary<Kind::And>(std::move(*in_range), std::move(same_day)) : std::move(same_day);
  // The failure stands as a condition, not a result: every result stays a date, so the CASE keeps
  // the date's type where a target would give a mixed CASE another.
  std::vector<std::pair<Expression, Expression>> whens;
  // The order counts: a NULL part does not make the range tests true and must meet the NULL branch
  // before `failure`, which would otherwise be evaluated for it.
  whens.emplace_back(std::move(valid), std::move(date));
  if (any_null) whens.emplace_back(std::move(*any_null), null_node());
  whens.emplace_back(std::move(failure), null_node());
  return case_node(std::nullopt, std::move(whens), std::nullopt);
}

// Adapts the year argument between constructors that have a year 0 and those that go from 1
// straight to -1. The year 1 BC is 0 in the first kind and -1 in the second, so years before 1
// move by one. A source limited to 1 to 9999 is held to that range instead.
Result<Expression> make_date_year_for_target(Expression year, const Pair& pair) {
  using namespace sets;
  const bool to_without_zero = pair.to(kMakeDateBcWithoutYearZero), to_from_zero = pair.to(kMakeDateBcFromYearZero);
  if (pair.source == pair.target || (!to_without_zero && !to_from_zero)) return year;
  const bool calendar = pair.from(kMakeDateYearsOneTo9999);
  const bool shift_up = to_from_zero && pair.from(kMakeDateBcWithoutYearZero);
  const bool shift_down = to_without_zero && pair.from(kMakeDateBcFromYearZero);
  if (!calendar && !shift_up && !shift_down) return year;
  // Past the dates of every target's constructor: the row stops with its own out-of-range error.
  constexpr std::int64_t kNoSuchYear = 10000000;
  if (const std::optional<std::int64_t> y = numeric_literal_sign_value(year)) {
    // A literal year the source does not have is refused while translating, rather than written
    // into the SQL to fail there.
    if ((calendar && (*y < 1 || *y > 9999)) || (shift_up && *y == 0))
      return unexpected(Error::unsupported("MAKE_DATE of a year the source has not got", dialect_name(pair.target)));
    if (shift_up && *y < 0) return int_lit(*y + 1);
    // Zero moves as well: 0 becomes -1 and -1 becomes -2.
    if (shift_down && *y <= 0) return int_lit(*y - 1);
    return year;
  }
  std::vector<std::pair<Expression, Expression>> whens;
  if (calendar) {
    whens.emplace_back(binary<Kind::Or>(binary<Kind::Lt>(grouped_copy(year), int_lit(1)), binary<Kind::Gt>(grouped_copy(year), int_lit(9999))),
                       int_lit(kNoSuchYear));
  } else if (shift_up) {
    whens.emplace_back(binary<Kind::Lt>(grouped_copy(year), int_lit(0)), binary<Kind::Add>(grouped_copy(year), int_lit(1)));
    // The source has no year 0, so the row gets the impossible year instead of a date one year
    // off.
    whens.emplace_back(binary<Kind::Eq>(grouped_copy(year), int_lit(0)), int_lit(kNoSuchYear));
  } else {
    whens.emplace_back(binary<Kind::Lte>(grouped_copy(year), int_lit(0)), binary<Kind::Sub>(grouped_copy(year), int_lit(1)));
  }
  // A NULL year fails every test and stays NULL. The cast keeps the year whole where it is read of a
  // date (EXTRACT gives a decimal), which PostgreSQL's MAKE_DATE takes only as an integer.
  return cast_node(case_node(std::nullopt, std::move(whens), std::move(year)), DataType(DataType::Int{}));
}

// Expects a function call whose first argument is the year. That argument is moved out before the
// outcome is known, so `node` is not to be reused, not even after an error.
Outcome as_target_make_date(Expression& node, const Pair& pair) {
  Function& f = node.get<Kind::Function>();
  Result<Expression> year = make_date_year_for_target(std::move(f.args[0]), pair);
  if (!year) return Outcome::done(unexpected(std::move(year).error()));
  f.args[0] = std::move(*year);
  return Outcome::done(call("MAKE_DATE", std::move(f.args)));
}

}  // namespace vernatic::normalise

namespace vernatic::normalise {

// Reads a date, a time or both from left to right with one cursor and records in flags how they
// were written. Blank text, text without a digit and a plain number still give a result with just
// a flag; text that breaks the forms gives nothing. Months, days and times of day are not checked
// against their ranges.
std::optional<WrittenMoment> written_moment(std::string_view t) {
  WrittenMoment m;
  const std::size_t first = t.find_first_not_of(' ');
  if (first == std::string_view::npos) {
    m.empty = true;
    return m;
  }
  m.padded = first != 0 || t.back() == ' ';
  if (t.find_first_of("0123456789") == std::string_view::npos) {
    m.no_digit = true;
    return m;
  }
  // Noted before the blanks are cut off, since it is needed at the end for blank_after_date.
  const bool trailing = t.back() == ' ';
  t = t.substr(first, t.find_last_not_of(' ') + 1 - first);
  constexpr std::string_view kBcMark = " (BC)";
  bool negative_year = false;
  // A minus counts as the year's sign only before a digit. The BC mark is looked for in the other
  // branch, so a text cannot use both.
  if (t.size() > 1 && t[0] == '-' && t[1] >= '0' && t[1] <= '9') {
    negative_year = true;
    t.remove_prefix(1);
  } else if (t.size() > kBcMark.size() && t.substr(t.size() - kBcMark.size()) == kBcMark) {
    m.before_common_era = true;
    t.remove_suffix(kBcMark.size());
  }
  std::size_t i = 0;
  // One field of at least `least` and at most `most` digits.
  auto field = [&](std::size_t least, std::size_t most, std::int64_t& out) {
    std::size_t n = 0;
    std::int64_t v = 0;
    while (n < most && i + n < t.size() && t[i + n] >= '0' && t[i + n] <= '9') v = v * 10 + (t[i + n++] - '0');
    // On failure neither the cursor nor `out` has moved. With at most four digits the value cannot
    // overflow.
    if (n < least) return std::size_t{0};
    out = v;
    i += n;
    return n;
  };
  auto two = [&](std::int64_t& out) {
    const std::size_t n = field(1, 2, out);
    if (n == 1) m.short_fields = true;
    return n != 0;
  };
  auto sign = [&](char ch) {
    if (i >= t.size() || t[i] != ch) return false;
    ++i;
    return true;
  };
  bool minutes_alone = false;
  auto time_of_day = [&] {
    if (!two(m.hour) || !sign(':') || !two(m.minute)) return false;
    // Remembers that the time stopped at the minutes, as in "10:30+02", for the offset read after
    // it.
    minutes_alone = i >= t.size() || t[i] != ':';
    if (sign(':')) {
      if (!two(m.second)) return false;
      if (sign('.')) {
        const std::size_t start = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
        if (i == start) return false;
        m.fraction = std::string(t.substr(start, i - start));
      }
    }
    m.has_time = true;
    return true;
  };
  // An offset after the time of day; a date alone takes none here.
  auto offset = [&] {
    if (i == t.size()) return true;
    if (t.substr(i) == "Z" || t.substr(i) == " UTC") {
      m.has_offset = true;
      m.offset_after_minutes = minutes_alone;
      i = t.size();
      return true;
    }
    if (t[i] == ' ' && i + 1 < t.size() && (t[i + 1] == '+' || t[i + 1] == '-')) {
      m.blank_before_offset = true;
      ++i;
    }
    if (t[i] != '+' && t[i] != '-') return false;
    const bool west = t[i++] == '-';
    std::int64_t hours = 0, minutes = 0;
    if (field(2, 2, hours) == 0) return false;
    if (i < t.size()) {
      // The colon is optional, so "+05:30" and "+0530" read the same; the minutes may also be
      // missing.
      sign(':');
      if (field(2, 2, minutes) == 0 || minutes > 59) return false;
    }
    if (hours > 18) return false;
    m.has_offset = true;
    m.offset_after_minutes = minutes_alone;
    // "-05:30" gives -330.
    m.offset_minutes = (west ? -1 : 1) * (hours * 60 + minutes);
    return true;
  };
  // The length of the leading run of digits picks the form: 8 or 6 is a date without separators, 1
  // to 4 a year when a separator or the end follows, and another run that fills the text a plain
  // number. The rest has to be a time of day, such as "10:30".
  const std::size_t lead = std::min(t.find_first_not_of("0123456789"), t.size());
  const bool digits_then_time = lead == t.size() || t[lead] == ' ';
  if ((lead == 8 || lead == 6) && digits_then_time) {
    const std::size_t year_digits = lead - 4;
    if (!field(year_digits, year_digits, m.year) || !field(2, 2, m.month) || !field(2, 2, m.day)) return std::nullopt;
    m.has_date = true;
    (lead == 8 ? m.unseparated : m.six_digits) = true;
  } else if (lead >= 1 && lead <= 4 && (lead == t.size() || t[lead] == '-' || t[lead] == '/')) {
    m.short_year = field(1, 4, m.year) < 4;
    // Parts that are not written count as the first: "2024-05" is read as 1 May 2024 with
    // partial_date set.
    m.month = m.day = 1;
    m.has_date = true;
    const char separator = lead == t.size() ? '-' : t[lead];
    m.slashed = separator == '/';
    if (!sign(separator)) {
      m.year_alone = true;
    } else if (!two(m.month)) {
      return std::nullopt;
    } else if (i < t.size() && (t[i] == '-' || t[i] == '/')) {
      m.mixed_separators = t[i++] != separator;
      if (!two(m.day)) return std::nullopt;
    } else {
      m.partial_date = true;
    }
  } else if (lead == t.size()) {
    if (negative_year) return std::nullopt;
    m.number = true;
    return m;
  }
  if (m.has_date) {
    // A time may follow only a complete date. After digits without separators it needs a blank,
    // since 'T' is accepted only after a separated date.
    if (i < t.size() && !m.partial_date && !m.year_alone && (t[i] == ' ' || (t[i] == 'T' && !m.unseparated && !m.six_digits))) {
      ++i;
      if (!time_of_day() || !offset()) return std::nullopt;
    }
  } else if (!time_of_day() || !offset()) {
    return std::nullopt;
  }
  // Anything left unread refuses the whole text, such as "2024-05-17x".
  if (i != t.size()) return std::nullopt;
  m.blank_after_date = trailing && m.has_date && !m.has_time;
  if (negative_year || m.before_common_era) {
    // Only a whole date of dashes names a year before 1 here.
    if (!m.has_date || m.slashed || m.partial_date || m.year_alone || m.unseparated || m.six_digits) return std::nullopt;
    // (The year before 1 is 1 BC: there is no year 0 BC.)
    if (m.before_common_era && m.year == 0) return std::nullopt;
    m.before_common_era = true;
    // Both spellings end up in the count that has a year 0: "0044-03-15 (BC)" becomes 1 - 44 =
    // -43, the same as "-0043-03-15".
    m.year = negative_year ? -m.year : 1 - m.year;
  }
  return m;
}

// Builds a condition for SQLite that reads the first ten characters twice, once with a modifier
// that moves nothing, and asks for the same day. Where DATE cannot read the text both sides are
// NULL, so the condition is not true.
Expression sqlite_reads_as_moment(const Expression& x) {
  auto day = [&x] { return call("SUBSTR", args_of(x.clone(), int_lit(1), int_lit(10))); };
  Expression moved = call("DATE", args_of(day(), str_lit("+0 days")));
  Expression read = call("DATE", args_of(day()));
  // SQLite takes a bare number for a Julian day; asking for '-' or ':' between two digits keeps
  // such a value out.
  Expression no_number = binary<Kind::Glob>(x.clone(), str_lit("*[0-9][-:][0-9]*"));
  return binary<Kind::And>(binary<Kind::Eq>(std::move(moved), std::move(read)), std::move(no_number));
}

// Days from 1970-01-01 in the Gregorian calendar, carried on into years before 1 with a year 0.
// 2000-03-01 is the start of era 5 and gives 5 * 146097 - 719468 = 11017.
std::int64_t days_from_civil(std::int64_t y, std::int64_t m, std::int64_t d) {
  // The year is counted from March, so January and February belong to the one before and a leap
  // day comes last.
  y -= m <= 2;
  // Division in C++ cuts toward zero; subtracting 399 first makes it round down for negative
  // years.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  // The formula gives the days before a month counted from March: 0 for March, 31 for April, 61
  // for May.
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The inverse of days_from_civil, for negative counts too: 11017 gives 2000-03-01.
DateParts civil_from_days(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  // Takes out the leap days passed so far, so that dividing by 365 gives the year within the
  // 400-year era.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  // Months 10 and 11 counted from March are January and February, which is why the next line adds
  // one to their year.
  const std::int64_t m = mp + (mp < 10 ? 3 : -9);
  return DateParts{yoe + era * 400 + (m <= 2), m, d};
}

}  // namespace vernatic::normalise
