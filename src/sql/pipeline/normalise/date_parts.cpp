/*
 * Translates between unit words and IntervalUnit values, and builds the interval and truncation
 * expressions that use them. Words are matched exactly against upper-case spellings, so the two
 * functions that read interval strings upper-case the word themselves, while callers passing a
 * bare unit must do so beforehand. Unrecognised input is not an error: it falls back to DAY, to
 * the unchanged node or to a plain DATE_TRUNC call. No state is kept between calls.
 */
#include "sql/pipeline/normalise/date_parts.hpp"

#include <string>

#include "base/unicode.hpp"
#include "sql/pipeline/normalise/dialect_sets.hpp"
#include "sql/pipeline/normalise/nodes.hpp"

namespace vernatic::normalise {
namespace {

using U = IntervalUnit;

// The unit words of an interval's string, singular and plural; DAY for any other word.
U interval_word_unit(std::string_view w) {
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

// STR_TO_DATE(CONCAT(parts...), format)
Expression str_to_date(std::vector<Expression> parts, std::string_view format) {
  return call("STR_TO_DATE", args_of(call("CONCAT", std::move(parts)), str_lit(format)));
}

}  // namespace

IntervalUnit date_part_code(std::string_view t) {
  if (t == "YEAR" || t == "YYYY" || t == "YY") return U::Year;
  if (t == "QUARTER" || t == "QQ" || t == "Q") return U::Quarter;
  if (t == "MONTH" || t == "MM" || t == "M") return U::Month;
  // The prefix test accepts forms such as WEEK(MONDAY); the day in the parentheses is ignored.
  if (t == "WEEK" || t == "ISOWEEK" || t == "WK" || t == "WW" || (t.size() >= 5 && t.substr(0, 5) == "WEEK(")) return U::Week;
  if (t == "HOUR" || t == "HH") return U::Hour;
  if (t == "MINUTE" || t == "MI" || t == "N") return U::Minute;
  if (t == "SECOND" || t == "SS" || t == "S") return U::Second;
  if (t == "MILLISECOND" || t == "MS") return U::Millisecond;
  if (t == "MICROSECOND" || t == "MCS" || t == "US") return U::Microsecond;
  return U::Day;
}

std::pair<Expression, IntervalUnit> normalize_interval_unit(const Expression& e) {
  const Interval* iv = e.get_if<Kind::Interval>();
  if (!iv) return {e.clone(), U::Day};
  Expression amount = iv->this_ ? iv->this_->clone() : int_lit(0);
  // An explicit unit wins: the amount's text is then not searched for a unit word.
  if (iv->unit) {
    if (const auto* simple = iv->unit->get_if<IntervalUnitSpec::Simple>()) return {std::move(amount), simple->unit};
    return {std::move(amount), U::Day};
  }
  const std::string* text = string_text(amount);
  if (!text) return {std::move(amount), U::Day};
  // The view points into the amount's own text, so the amount must not be moved until the last use
  // of this view.
  const std::string_view t = quorlane::base::trim_white_space(*text);
  const std::size_t blank = t.find(' ');
  if (blank == std::string_view::npos) return {std::move(amount), U::Day};
  // Trimming again after the first blank lets '3   days' split like '3 days', into the string '3'
  // and DAY.
  const std::string word = upper(quorlane::base::trim_white_space(t.substr(blank + 1)));
  return {str_lit(quorlane::base::trim_white_space(t.substr(0, blank))), interval_word_unit(word)};
}

Expression interval_text_to_interval(Expression e, DialectType target) {
  const std::string* text = string_text(e);
  if (!text) return e;
  const std::string_view t = quorlane::base::trim_white_space(*text);
  std::size_t digits = 0;
  while (digits < t.size() && t[digits] >= '0' && t[digits] <= '9') ++digits;
  // Text with no leading digit ('-1 day') or nothing but digits ('7') is not taken for an
  // interval.
  if (digits == 0 || digits == t.size()) return e;
  const std::string amount(t.substr(0, digits));
  // The blank is optional: '1week' and '1 week' both give WEEK.
  const std::string word = upper(quorlane::base::trim_white_space(t.substr(digits)));
  static constexpr std::string_view kWords[] = {"DAY",  "DAYS",   "WEEK",    "WEEKS",  "MONTH",   "MONTHS", "YEAR",
                                                "YEARS", "HOUR",  "HOURS",   "MINUTE", "MINUTES", "SECOND", "SECONDS"};
  bool known = false;
  for (std::string_view w : kWords) known = known || w == word;
  // The whole remainder must be one listed word, so '2024-01-01' and '1 day 2 hours' stay plain
  // strings.
  if (!known) return e;
  const bool plural = word.back() == 'S' && word.size() > 3;
  const std::string singular = plural ? word.substr(0, word.size() - 1) : word;
  // A plural is kept as written and a singular gains an S unless the amount is exactly "1": '3
  // day' becomes '3 DAYS', '1 week' becomes '1 WEEK'.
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
  // Only DAY is left to this default, as other words were turned away above.
  U unit = U::Day;
  if (singular == "WEEK") unit = U::Week;
  else if (singular == "MONTH") unit = U::Month;
  else if (singular == "YEAR") unit = U::Year;
  else if (singular == "HOUR") unit = U::Hour;
  else if (singular == "MINUTE") unit = U::Minute;
  else if (singular == "SECOND") unit = U::Second;
  return interval_node(str_lit(amount), unit);
}

Expression rewrite_date_trunc_unit(std::string_view unit, const Expression& x) {
  // Builds a new node on each call, since x is needed again beside the year.
  auto year = [&] { return call("YEAR", args_of(x.clone())); };
  if (unit == "DAY") return call("DATE", args_of(x.clone()));
  // The trailing 1 is Monday for %w, and mode 1 starts weeks on Monday as %u does: 2024-05-15
  // gives '2024 20 1', which reads as 2024-05-13.
  if (unit == "WEEK")
    return str_to_date(args_of(year(), str_lit(" "), call("WEEK", args_of(x.clone(), num_lit("1"))), str_lit(" 1")),
                       "%Y %u %w");
  if (unit == "YEAR") return str_to_date(args_of(year(), str_lit(" 1 1")), "%Y %c %e");
  if (unit == "MONTH")
    return str_to_date(args_of(year(), str_lit(" "), call("MONTH", args_of(x.clone())), str_lit(" 1")), "%Y %c %e");
  // Quarter times 3 less 2 is its first month: quarter 3 gives 7, July.
  if (unit == "QUARTER") {
    Expression month =
        binary<Kind::Sub>(binary<Kind::Mul>(call("QUARTER", args_of(x.clone())), num_lit("3")), num_lit("2"));
    return str_to_date(args_of(year(), str_lit(" "), std::move(month), str_lit(" 1")), "%Y %c %e");
  }
  return call("DATE_TRUNC", args_of(str_lit(unit), x.clone()));
}

}  // namespace vernatic::normalise
