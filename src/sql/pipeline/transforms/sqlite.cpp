// The SQLite per-node transform, its function rewrites and its date rewrites.
#include "sql/pipeline/transforms/sqlite.hpp"

#include <algorithm>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>

#include "base/ascii.hpp"
#include "sql/dialect_type.hpp"
#include "sql/pipeline/kit/date_formats.hpp"
#include "sql/pipeline/kit/date_parts.hpp"
#include "sql/pipeline/kit/readers.hpp"
#include "sql/pipeline/kit/shared_nodes.hpp"
#include "sql/pipeline/kit/statistics.hpp"
#include "sql/pipeline/kit/tree_search.hpp"
#include "sql/pipeline/kit/walk.hpp"
#include "sql/pipeline/kit/xform_builders.hpp"
#include "sql/pipeline/transforms/snowflake.hpp"
#include "sql/pipeline/transforms/truncating_casts.hpp"

namespace vernatic::sqlite {
namespace {

using namespace xform;
using DTF = DateTimeField;

// A cast that gives NULL for a text it cannot read (a day the calendar lacks, a number). An
// operand too large to repeat keeps the plain cast.
Expression safe_cast(Cast c) {
  const bool clock = c.to.is<DataType::Date>() || c.to.is<DataType::Timestamp>() || c.to.is<DataType::Time>();
  if (!clock || !transforms::may_repeat_in_checks(c.this_)) return Expression::make<Kind::Cast>(std::move(c));
  Expression valid = normalise::sqlite_reads_as_moment(c.this_);
  return case_node(std::nullopt, when_of(std::move(valid), Expression::make<Kind::Cast>(std::move(c))), std::nullopt);
}

// A cast to a date or timestamp type reads as a number here (the year): the date calls read the
// value as the date cast's rewrite gives it. Casts made by this transform's own rewrites come
// after that pass, so the calls it builds take their value through this.
Expression clock_value(Expression x) {
  if (rewrites_date_cast(x)) return date_cast_as_function(std::move(x));
  // Through brackets too: a copy the caller makes of the value is not walked again.
  if (Paren* p = x.get_if<Kind::Paren>(); p && rewrites_date_cast(p->this_)) p->this_ = date_cast_as_function(std::move(p->this_));
  return x;
}

DataType integer_type() {
  DataType::Int t;
  t.integer_spelling = true;
  return DataType(t);
}
DataType real_type() {
  DataType::Float t;
  t.real_spelling = true;
  return DataType(t);
}

bool is_float_cast(const Expression& e) {
  const Cast* c = e.get_if<Kind::Cast>();
  if (!c) return false;
  if (c->to.is<DataType::Float>() || c->to.is<DataType::Double>()) return true;
  const auto* custom = c->to.get_if<DataType::Custom>();
  return custom && (normalise::iequals(custom->name, "double") || normalise::iequals(custom->name, "real"));
}

// COUNT of a value only where the condition holds: over no rows it is 0, as COUNT_IF is, where a
// SUM would be NULL.
Expression count_where(Expression value, std::optional<Expression> filter) {
  CountFunc c;
  c.this_ = std::move(value);
  c.filter = std::move(filter);
  return Expression::make<Kind::Count>(std::move(c));
}

Expression like(Expression text, Expression pattern, std::optional<Expression> escape) {
  LikeOp op;
  op.left = std::move(text);
  op.right = std::move(pattern);
  op.escape = std::move(escape);
  return Expression::make<Kind::Like>(std::move(op));
}

Expression trim_call(TrimFunc& t) {
  const char* name = t.position == TrimPosition::Leading ? "LTRIM" : t.position == TrimPosition::Trailing ? "RTRIM" : "TRIM";
  std::vector<Expression> args = args_of(std::move(t.this_));
  if (t.characters) args.push_back(std::move(*t.characters));
  return call(name, std::move(args));
}

Expression aggregate(Expression node) {
  AggregateFunction& a = node.get<Kind::AggregateFunction>();
  const std::string name = upper(a.name);
  const std::size_t n = a.args.size();
  if ((name == "LISTAGG" || name == "STRING_AGG" || name == "ARRAY_AGG") && n >= 1)
    return call("GROUP_CONCAT", std::move(a.args));
  // Renamed in place: DISTINCT, FILTER and the ORDER BY of the call decide its value, and SQLite reads them all.
  if ((name == "JSON_AGG" || name == "JSONB_AGG") && n == 1) {
    a.name = "JSON_GROUP_ARRAY";
    return node;
  }
  if (name == "JSON_OBJECT_AGG" && n == 2) {
    a.name = "JSON_GROUP_OBJECT";
    return node;
  }
  if (name == "ANY_VALUE" && n >= 1) {
    AggFunc f;
    f.this_ = std::move(a.args[0]);
    f.distinct = a.distinct;
    f.filter = std::move(a.filter);
    return Expression::make<Kind::Max>(std::move(f));
  }
  // Truth values are the numbers 0 and 1: all true is the least, any true the greatest.
  if ((name == "BOOL_AND" || name == "BOOL_OR") && n == 1) {
    a.name = name == "BOOL_AND" ? "MIN" : "MAX";
    return node;
  }
  if (name == "COUNT_IF" && n >= 1) {
    return count_where(case_node(std::nullopt, when_of(std::move(a.args[0]), int_lit(1)), std::nullopt), std::move(a.filter));
  }
  return node;
}

Expression datediff(Function& f) {
  std::string unit = quorlane::base::ascii_lower(word_text(f.args[2]).value_or("day"));
  Expression base = paren(binary<Kind::Sub>(call("JULIANDAY", args_of(clock_value(std::move(f.args[0])))),
                                            call("JULIANDAY", args_of(clock_value(std::move(f.args[1]))))));
  Expression scaled = unit == "minute"   ? binary<Kind::Mul>(std::move(base), num_lit("1440.0"))
                      : unit == "second" ? binary<Kind::Mul>(std::move(base), num_lit("86400.0"))
                      : unit == "hour"   ? binary<Kind::Mul>(std::move(base), num_lit("24.0"))
                      : unit == "month"  ? binary<Kind::Div>(std::move(base), num_lit("30.0"))
                      : unit == "year"   ? binary<Kind::Div>(std::move(base), num_lit("365.0"))
                                         : std::move(base);
  return cast_node(std::move(scaled), integer_type());
}

// INSTR has no start position: search the tail from the start (below 1 counts as 1) and shift
// a hit back to a position in the whole text; 0 stays not found.
Expression instr_from(Expression sub, Expression str, Expression start) {
  Expression from = call("MAX", args_of(std::move(start), int_lit(1)));
  Expression hit = call("INSTR", args_of(call("SUBSTR", args_of(std::move(str), from.clone())), std::move(sub)));
  Expression none = binary<Kind::Eq>(hit.clone(), int_lit(0));
  Expression at = binary<Kind::Sub>(binary<Kind::Add>(std::move(hit), std::move(from)), int_lit(1));
  return case_node(std::nullopt, when_of(std::move(none), int_lit(0)), std::move(at));
}

// A DateDiff node (end, start, unit) as the Julian-day difference of DATEDIFF(end, start, unit);
// a unit that difference does not scale to stays as it is.
Expression date_diff_node(Expression node) {
  DateDiffFunc& d = node.get<Kind::DateDiff>();
  const IntervalUnit unit = d.unit.value_or(IntervalUnit::Day);
  std::string_view word;
  switch (unit) {
    case IntervalUnit::Day: word = "day"; break;
    case IntervalUnit::Hour: word = "hour"; break;
    case IntervalUnit::Minute: word = "minute"; break;
    case IntervalUnit::Second: word = "second"; break;
    case IntervalUnit::Month: word = "month"; break;
    case IntervalUnit::Year: word = "year"; break;
    default: return node;
  }
  Function f;
  f.name = "DATEDIFF";
  f.args = args_of(std::move(d.this_), std::move(d.expression), str_lit(word));
  return datediff(f);
}

Expression paren_if_arithmetic_or_modulo(Expression e) {
  return e.is(Kind::Mod) ? paren(std::move(e)) : paren_if_arithmetic(std::move(e));
}

Expression dpipe(Expression a, Expression b) {
  DPipe d;
  d.this_ = std::move(a);
  d.expression = std::move(b);
  return Expression::make<Kind::DPipe>(std::move(d));
}

// ---- date shifts: SQLite adds time to a date only through the modifiers of DATE and DATETIME.

struct ShiftUnit {
  std::string_view word;  // the modifier's unit
  int scale;              // a week is 7 days, a quarter 3 months
  bool months;            // a month or year step, which other engines clamp to the month's end
  bool sub_day;           // the result keeps its time of day
  int per_word = 1;       // units in one of the modifier's: a thousand milliseconds to a second
};

std::optional<ShiftUnit> shift_unit(IntervalUnit u) {
  switch (u) {
    case IntervalUnit::Year: return ShiftUnit{"years", 1, true, false};
    case IntervalUnit::Quarter: return ShiftUnit{"months", 3, true, false};
    case IntervalUnit::Month: return ShiftUnit{"months", 1, true, false};
    case IntervalUnit::Week: return ShiftUnit{"days", 7, false, false};
    case IntervalUnit::Day: return ShiftUnit{"days", 1, false, false};
    case IntervalUnit::Hour: return ShiftUnit{"hours", 1, false, true};
    case IntervalUnit::Minute: return ShiftUnit{"minutes", 1, false, true};
    case IntervalUnit::Second: return ShiftUnit{"seconds", 1, false, true};
    // SQLite's clock counts milliseconds: finer units would be rounded.
    case IntervalUnit::Millisecond: return ShiftUnit{"seconds", 1, false, true, 1000};
    default: return std::nullopt;
  }
}

std::optional<IntervalUnit> unit_of_word(std::string_view text) {
  const std::string w = upper(text);
  struct Row {
    std::string_view word;
    IntervalUnit unit;
  };
  static constexpr Row kRows[] = {
      {"YEAR", IntervalUnit::Year},       {"YEARS", IntervalUnit::Year},       {"YYYY", IntervalUnit::Year},
      {"YY", IntervalUnit::Year},         {"QUARTER", IntervalUnit::Quarter},  {"QUARTERS", IntervalUnit::Quarter},
      {"QQ", IntervalUnit::Quarter},      {"Q", IntervalUnit::Quarter},        {"MONTH", IntervalUnit::Month},
      {"MONTHS", IntervalUnit::Month},    {"MM", IntervalUnit::Month},         {"MON", IntervalUnit::Month},
      {"M", IntervalUnit::Month},         {"WEEK", IntervalUnit::Week},        {"WEEKS", IntervalUnit::Week},
      {"WK", IntervalUnit::Week},         {"WW", IntervalUnit::Week},          {"DAY", IntervalUnit::Day},
      {"DAYS", IntervalUnit::Day},        {"DD", IntervalUnit::Day},           {"D", IntervalUnit::Day},
      {"HOUR", IntervalUnit::Hour},       {"HOURS", IntervalUnit::Hour},       {"HH", IntervalUnit::Hour},
      {"MINUTE", IntervalUnit::Minute},   {"MINUTES", IntervalUnit::Minute},   {"MI", IntervalUnit::Minute},
      {"N", IntervalUnit::Minute},        {"SECOND", IntervalUnit::Second},    {"SECONDS", IntervalUnit::Second},
      {"SS", IntervalUnit::Second},       {"S", IntervalUnit::Second},         {"MILLISECOND", IntervalUnit::Millisecond},
      {"MILLISECONDS", IntervalUnit::Millisecond}, {"MS", IntervalUnit::Millisecond},
  };
  for (const Row& r : kRows)
    if (r.word == w) return r.unit;
  return std::nullopt;
}

// An interval's amount and unit: INTERVAL 3 DAY, INTERVAL '3' DAY, INTERVAL '3 days'.
std::optional<std::pair<Expression, IntervalUnit>> interval_parts(const Expression& e) {
  const Interval* iv = e.get_if<Kind::Interval>();
  if (!iv || !iv->this_) return std::nullopt;
  if (iv->unit) {
    const auto* simple = iv->unit->get_if<IntervalUnitSpec::Simple>();
    if (!simple) return std::nullopt;
    return std::make_pair(iv->this_->clone(), simple->unit);
  }
  const CompactText* text = string_text(*iv->this_);
  if (!text) return std::nullopt;
  const std::string_view t = quorlane::base::trim_white_space(*text);
  const std::size_t blank = t.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  std::optional<IntervalUnit> unit = unit_of_word(quorlane::base::trim_white_space(t.substr(blank + 1)));
  if (!unit) return std::nullopt;
  return std::make_pair(str_lit(t.substr(0, blank)), *unit);
}

// The integer a literal amount stands for, when it is one.
std::optional<long long> literal_amount(const Expression& e) {
  bool negative = false;
  const Expression* x = &e;
  while (x->is(Kind::Neg) || x->is(Kind::Paren)) {
    if (const Paren* p = x->get_if<Kind::Paren>()) {
      x = &p->this_;
      continue;
    }
    negative = !negative;
    x = &x->get<Kind::Neg>().this_;
  }
  const CompactText* t = string_text(*x);
  if (!t) t = number_text(*x);
  if (!t) return std::nullopt;
  std::string_view v = quorlane::base::trim_white_space(*t);
  if (!v.empty() && (v[0] == '-' || v[0] == '+')) {
    negative = negative != (v[0] == '-');
    v.remove_prefix(1);
  }
  if (v.empty() || v.size() > 12) return std::nullopt;
  long long n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return negative ? -n : n;
}

// A plain TIMESTAMP, or MySQL's DATETIME (with its digits of a second), which reaches SQLite by
// that name: both have numeric affinity there.
bool is_timestamp_type(const DataType& t) {
  if (const auto* ts = t.get_if<DataType::Timestamp>()) return !ts->timezone;
  const auto* custom = t.get_if<DataType::Custom>();
  if (!custom) return false;
  const std::string_view name = custom->name;
  // Snowflake's zoneless timestamps, as its source text names them.
  if (normalise::iequals(name, "timestamp_ntz") || normalise::iequals(name, "timestampntz")) return true;
  return normalise::iequals(name, "datetime") ||
         (name.size() > 9 && normalise::iequals(name.substr(0, 9), "datetime(") && name.back() == ')');
}

// TIMESTAMP(0), (1) or (2): the digits of a second the value is rounded to, as the sources' casts
// to it round. SQLite holds milliseconds, so three digits or more need nothing.
std::optional<std::uint32_t> rounded_second_digits(const DataType& t) {
  const auto* ts = t.get_if<DataType::Timestamp>();
  if (!ts || ts->timezone || !ts->precision || *ts->precision > 2) return std::nullopt;
  return ts->precision;
}

// DATETIME writes whole seconds, cutting the fraction: half a second on first rounds it.
// SQLite reads a time's finer digits as milliseconds first, rounded, so .1449 to two digits would
// round twice, to .15: a written text is cut to its milliseconds, which rounds no digit it keeps
// (another value is read as SQLite reads it).
Expression cut_to_milliseconds(Expression x) {
  const CompactText* text = string_text(x);
  if (!text) return x;
  const std::string_view t = text->view();
  if (t.size() <= 23 || t.size() > 26 || t[19] != '.') return x;
  for (std::size_t i = 20; i < t.size(); ++i)
    if (t[i] < '0' || t[i] > '9') return x;
  return str_lit(t.substr(0, 23));
}

Expression whole_seconds(Expression x) {
  return call("DATETIME", args_of(cut_to_milliseconds(std::move(x)), str_lit("+0.5 seconds")));
}

// The value's text rounded to digits of a second: half a step on, then the text cut after those
// digits (STRFTIME's text of a year 0 to 9999 is of fixed width).
Expression rounded_seconds(Expression x, std::uint32_t digits) {
  if (digits == 0) return whole_seconds(std::move(x));
  x = cut_to_milliseconds(std::move(x));
  const std::string half = digits == 1 ? "+0.05 seconds" : "+0.005 seconds";
  Expression text = call("STRFTIME", args_of(str_lit("%Y-%m-%d %H:%M:%f"), std::move(x), str_lit(half)));
  return call("SUBSTR", args_of(std::move(text), int_lit(1), int_lit(20 + static_cast<long long>(digits))));
}

// A timestamp's text without the zeros after its last digit of a second, and the point with them,
// as in the other engines' text of a timestamp.
Expression trimmed_fraction(Expression text) {
  Expression digits = call("RTRIM", args_of(std::move(text), str_lit("0")));
  return call("RTRIM", args_of(std::move(digits), str_lit(".")));
}

// A call whose value carries a time of day: the clock, SQLite's DATETIME, and the text of a
// timestamp a step of one was written as (STRFTIME of an hour, its fraction trimmed).
bool timestamp_call(const Function& call) {
  const Function* f = &call;
  while (normalise::iequals(f->name, "RTRIM") && !f->args.empty() && f->args[0].is(Kind::Function))
    f = f->args[0].get_if<Kind::Function>();
  if (normalise::iequals(f->name, "CURRENT_TIMESTAMP") || normalise::iequals(f->name, "LOCALTIMESTAMP") ||
      normalise::iequals(f->name, "DATETIME"))
    return true;
  if (!normalise::iequals(f->name, "STRFTIME") || f->args.size() < 2) return false;
  const CompactText* format = string_text(f->args[0]);
  return format && format->find("%H") != std::string::npos;
}

// Calls whose value is one of their arguments' (the first that is not NULL, the greatest or least
// of them, the first unless it equals the second), and how many of those arguments it may be.
struct ValuePicker {
  std::string_view name;
  std::size_t values;
};
constexpr ValuePicker kValuePickers[] = {{"COALESCE", SIZE_MAX}, {"IFNULL", SIZE_MAX}, {"MAX", SIZE_MAX},
                                         {"MIN", SIZE_MAX}, {"NULLIF", 1}};

bool has_time_of_day(const Expression& operand, int depth = 0);

// The CASE a step of a column of unknown type is written as (see date_shift): a timestamp's text
// is longer than a date's ten characters.
bool type_switch(const Case& c) {
  if (c.whens.size() != 1 || !c.else_) return false;
  const BinaryOp* gt = c.whens[0].first.get_if<Kind::Gt>();
  const Function* length = gt ? gt->left.get_if<Kind::Function>() : nullptr;
  const CompactText* ten = gt ? number_text(gt->right) : nullptr;
  return length && normalise::iequals(length->name, "LENGTH") && ten && ten->view() == "10";
}

// A value picked from several carries a time of day when any of them does: the sources give the
// picked value the type of them all, a timestamp when one is (a date among them is its midnight).
bool picks_a_time_of_day(const std::vector<const Expression*>& values, int depth) {
  if (depth > 8) return false;
  for (const Expression* v : values)
    if (!v->is(Kind::Null) && has_time_of_day(*v, depth + 1)) return true;
  return false;
}

// Whether a date operand carries a time of day, so that DATE would drop it: a CASE or a call that
// picks one of its values (as a month step of a timestamp is written, its month end or its
// shifted text) carries one when a value it may give does, followed a few deep.
bool has_time_of_day(const Expression& operand, int depth) {
  const Expression* inner = &operand;
  inner = &without_parens(*inner);
  const Expression& x = *inner;
  if (const Case* c = x.get_if<Kind::Case>()) {
    // A column of a type no text shows, stepped as its text's length tells: its date branch is a
    // date, and a step of it stays one.
    if (type_switch(*c)) return false;
    std::vector<const Expression*> values;
    for (const auto& when : c->whens) values.push_back(&when.second);
    if (c->else_) values.push_back(&*c->else_);
    return picks_a_time_of_day(values, depth);
  }
  for (Kind k : {Kind::Coalesce, Kind::Greatest, Kind::Least})
    if (x.is(k)) {
      std::vector<const Expression*> values;
      for (const Expression& v : x.get_as<VarArgFunc>()->expressions) values.push_back(&v);
      return picks_a_time_of_day(values, depth);
    }
  if (const CompactText* s = string_text(x)) return s->find(':') != std::string::npos;
  if (const Function* f = x.get_if<Kind::Function>()) {
    for (const ValuePicker& p : kValuePickers)
      if (normalise::iequals(f->name, p.name) && (p.values == 1 || f->args.size() > 1)) {
        std::vector<const Expression*> values;
        for (std::size_t i = 0; i < f->args.size() && i < p.values; ++i) values.push_back(&f->args[i]);
        return picks_a_time_of_day(values, depth);
      }
    return timestamp_call(*f);
  }
  // A typed timestamp literal reaches SQLite as its text.
  if (const Literal* lit = x.get_if<Kind::Literal>()) return lit->is<Literal::Timestamp>() || lit->is<Literal::Datetime>();
  if (const Cast* c = x.get_if<Kind::Cast>()) return c->to.is<DataType::Timestamp>() || is_timestamp_type(c->to);
  return x.is(Kind::CurrentTimestamp);
}

// A timestamp's text with its fraction of a second, where DATETIME cuts it: STRFTIME's %f keeps
// milliseconds (SQLite computes none finer); the zeros after the last digit go, and the point
// with them, as in the other engines' text of a timestamp.
Expression timestamp_text(std::vector<Expression> args) {
  // STRFTIME reads a timestamp's text itself: a cast to TIMESTAMP of it would read a number.
  if (Cast* c = args[0].get_if<Kind::Cast>(); c && (c->to.is<DataType::Timestamp>() || is_timestamp_type(c->to)) && !c->format && !c->default_) {
    const std::optional<std::uint32_t> digits = rounded_second_digits(c->to);
    Expression inner = std::move(c->this_);
    args[0] = digits ? rounded_seconds(std::move(inner), *digits) : std::move(inner);
  }
  args.insert(args.begin(), str_lit("%Y-%m-%d %H:%M:%f"));
  return trimmed_fraction(call("STRFTIME", std::move(args)));
}

// The modifier text: '+3 days' for a literal amount, else (amount * scale) || ' days'.
Expression shift_modifier(Expression amount, const ShiftUnit& unit, bool subtract) {
  if (std::optional<long long> n = literal_amount(amount)) {
    long long v = *n * unit.scale * (subtract ? -1 : 1);
    std::string text = std::to_string(v < 0 ? -v : v);
    if (unit.per_word == 1000) {
      text.insert(0, text.size() < 4 ? 4 - text.size() : 0, '0');
      text.insert(text.size() - 3, ".");
    }
    return str_lit((v < 0 ? "-" : "+") + text + " " + std::string(unit.word));
  }
  Expression value = std::move(amount);
  if (unit.scale != 1) value = binary<Kind::Mul>(paren_if_arithmetic(std::move(value)), int_lit(unit.scale));
  if (unit.per_word != 1) value = binary<Kind::Div>(paren_if_arithmetic(std::move(value)), num_lit(std::to_string(unit.per_word) + ".0"));
  if (subtract) {
    UnaryOp neg;
    neg.this_ = paren_if_arithmetic(std::move(value));
    value = Expression::make<Kind::Neg>(std::move(neg));
  }
  // || binds tighter than arithmetic in SQLite.
  if (is_arithmetic(value) || value.is(Kind::Neg)) value = paren(std::move(value));
  return dpipe(std::move(value), str_lit(" " + std::string(unit.word)));
}

// A date a month step may read again: a repeatable operand, or SQLite's own date call of one with
// literal modifiers (DATE(d), STRFTIME('%Y-%m-01', d), a timestamp's text with its trailing zeros
// trimmed), a few deep. A month step's own result is no such call, so nested steps still cannot
// grow the statement exponentially.
bool repeatable_date(const Expression& e, int depth = 0) {
  const Expression* x = &e;
  x = &without_parens(*x);
  if (is_repeatable_operand(*x)) return true;
  const Function* f = x->get_if<Kind::Function>();
  if (!f || depth > 6 || f->args.empty()) return false;
  const std::string name = upper(f->name);
  if (name != "DATE" && name != "DATETIME" && name != "STRFTIME" && name != "JULIANDAY" && name != "RTRIM") return false;
  const std::size_t value = name == "STRFTIME" ? 1 : 0;
  if (value >= f->args.size()) return false;
  for (std::size_t i = 0; i < f->args.size(); ++i)
    if (i != value && !string_text(f->args[i])) return false;
  return repeatable_date(f->args[value], depth + 1);
}

// date shifted by amount units. A month step past the end of a shorter month lands on that
// month's last day, as on the other engines; SQLite itself would run on into the next month.
Expression shifted_as(Expression date, Expression amount, const ShiftUnit& unit, bool subtract, bool timestamp) {
  if (!timestamp) date = clock_value(std::move(date));
  auto at = [timestamp](std::vector<Expression> args) {
    return timestamp ? timestamp_text(std::move(args)) : call("DATE", std::move(args));
  };
  // Only a month step reads the date again.
  std::optional<Expression> start;
  if (unit.months) start = date.clone();
  Expression shifted = at(args_of(std::move(date), shift_modifier(std::move(amount), unit, subtract)));
  if (!start) return shifted;
  auto day_of = [](Expression x) { return call("STRFTIME", args_of(str_lit("%d"), std::move(x))); };
  Expression overran = binary<Kind::Lt>(day_of(shifted.clone()), day_of(std::move(*start)));
  // A date that ran on into the next month goes back to the day before that month began; a time
  // of day is kept by going back as many days as it ran on.
  Expression month_end =
      !timestamp ? at(args_of(shifted.clone(), str_lit("start of month"), str_lit("-1 days")))
                 : at(args_of(shifted.clone(), dpipe(dpipe(str_lit("-"), day_of(shifted.clone())), str_lit(" days"))));
  return case_node(std::nullopt, when_of(std::move(overran), std::move(month_end)), std::move(shifted));
}

// A column's type is not known here: its text is a date's (ten characters, which the date form
// keeps) or a timestamp's, whose time of day the date form would drop. Either is shifted as its
// text shows, when the column and the amount may be read twice.
// A count read twice as its operands are: a repeatable operand, negated or in arithmetic of a few
// such (id - 4, 0 - 1, -n), never a call or a query.
bool repeatable_count(const Expression& amount, int depth = 0) {
  const Expression& n = without_parens(amount);
  if (is_repeatable_operand(n)) return true;
  if (depth > 4) return false;
  if (const UnaryOp* neg = n.get_if<Kind::Neg>()) return repeatable_count(neg->this_, depth + 1);
  switch (n.kind()) {
    case Kind::Add: case Kind::Sub: case Kind::Mul: {
      const BinaryOp& op = *n.get_as<BinaryOp>();
      return repeatable_count(op.left, depth + 1) && repeatable_count(op.right, depth + 1);
    }
    default: return false;
  }
}

bool column_of_unknown_type(const Expression& date, const Expression& amount) {
  const Expression* x = &date;
  x = &without_parens(*x);
  return x->is(Kind::Column) && repeatable_count(amount);
}

// The operands are taken only when the unit has a modifier.
std::optional<Expression> date_shift(Expression& date, Expression& amount, IntervalUnit u, bool subtract,
                                     bool fraction = false) {
  std::optional<ShiftUnit> unit = shift_unit(u);
  if (!unit || (unit->months && !repeatable_date(date))) return std::nullopt;
  // A bracketed date is read as the date itself: the copies a month step makes are then all
  // written alike (a bracketed cast would stay a cast in one, which SQLite reads as a number).
  date = take_without_parens(std::move(date));
  // An amount that may have a fraction of a day moves the time of day too.
  const bool timestamp = unit->sub_day || fraction || has_time_of_day(date);
  if (!timestamp && column_of_unknown_type(date, amount)) {
    Expression has_time = binary<Kind::Gt>(call("LENGTH", args_of(date.clone())), int_lit(10));
    Expression as_timestamp = shifted_as(date.clone(), amount.clone(), *unit, subtract, true);
    Expression as_date = shifted_as(std::move(date), std::move(amount), *unit, subtract, false);
    return case_node(std::nullopt, when_of(std::move(has_time), std::move(as_timestamp)), std::move(as_date));
  }
  return shifted_as(std::move(date), std::move(amount), *unit, subtract, timestamp);
}

std::optional<Expression> interval_shift(Expression& date, const Expression& interval, bool subtract) {
  std::optional<std::pair<Expression, IntervalUnit>> parts = interval_parts(interval);
  if (!parts) return std::nullopt;
  return date_shift(date, parts->first, parts->second, subtract);
}

Expression interval_arithmetic(Expression node);

// A term of an interval made of parts: an amount of a unit, and whether the amount is known to be
// whole (a literal, or a part MAKE_INTERVAL takes as an integer).
struct IntervalTerm {
  Expression amount;
  IntervalUnit unit;
  bool whole;
};

const Expression* interval_factor(const Expression& e, const Expression*& times) {
  const BinaryOp* m = e.get_if<Kind::Mul>();
  if (!m) return nullptr;
  const bool left = m->left.is(Kind::Interval);
  if (!left && !m->right.is(Kind::Interval)) return nullptr;
  times = left ? &m->right : &m->left;
  return left ? &m->left : &m->right;
}

bool is_make_interval(const Expression& e) {
  const Function* f = e.get_if<Kind::Function>();
  return f && normalise::iequals(f->name, "MAKE_INTERVAL");
}

// MAKE_INTERVAL's named parts as PostgreSQL adds them to a date: the years and months as one
// count of months first (a year on from 29 February is not a year and a month on), then the weeks
// and days as days, then the time of day. Positional parts name different units in different
// dialects: nothing for them.
std::optional<std::vector<IntervalTerm>> make_interval_terms(const Function& f) {
  struct Component {
    std::string_view name;
    int slot;
    int scale;
  };
  static constexpr Component kParts[] = {{"years", 0, 12}, {"months", 0, 1}, {"weeks", 1, 7}, {"days", 1, 1},
                                    {"hours", 2, 1},  {"mins", 3, 1},   {"secs", 4, 1}};
  static constexpr IntervalUnit kSlots[] = {IntervalUnit::Month, IntervalUnit::Day, IntervalUnit::Hour,
                                            IntervalUnit::Minute, IntervalUnit::Second};
  std::optional<Expression> sums[5];
  for (const Expression& a : f.args) {
    const NamedArgument* named = a.get_if<Kind::NamedArgument>();
    if (!named) return std::nullopt;
    const Component* part = nullptr;
    for (const Component& p : kParts)
      if (normalise::iequals(named->name.name, p.name)) part = &p;
    if (!part) return std::nullopt;
    Expression value = paren_if_arithmetic(named->value.clone());
    if (part->scale != 1) value = binary<Kind::Mul>(std::move(value), int_lit(part->scale));
    std::optional<Expression>& sum = sums[part->slot];
    sum = sum ? binary<Kind::Add>(std::move(*sum), std::move(value)) : std::move(value);
  }
  std::vector<IntervalTerm> terms;
  for (int i = 0; i < 5; ++i)
    if (sums[i]) terms.push_back(IntervalTerm{std::move(*sums[i]), kSlots[i], i != 4});
  return terms;
}

// INTERVAL '1 day' * n as n days; MAKE_INTERVAL as its parts.
std::optional<std::vector<IntervalTerm>> interval_terms(const Expression& e) {
  if (const Function* f = e.get_if<Kind::Function>(); f && is_make_interval(e)) return make_interval_terms(*f);
  const Expression* times = nullptr;
  const Expression* factor = interval_factor(e, times);
  if (!factor) return std::nullopt;
  std::optional<std::pair<Expression, IntervalUnit>> parts = interval_parts(*factor);
  if (!parts) return std::nullopt;
  const std::optional<long long> k = literal_amount(parts->first);
  const std::optional<long long> n = literal_amount(*times);
  std::vector<IntervalTerm> terms;
  if (k && n) terms.push_back(IntervalTerm{int_lit(*k * *n), parts->second, true});
  else if (k == 1) terms.push_back(IntervalTerm{paren_if_arithmetic(times->clone()), parts->second, times->is(Kind::Null)});
  else terms.push_back(IntervalTerm{binary<Kind::Mul>(paren_if_arithmetic(std::move(parts->first)), paren_if_arithmetic(times->clone())), parts->second, false});
  return terms;
}

// date + INTERVAL '1 day' * n and date - MAKE_INTERVAL(...), a shift for each term. A count of
// months that may have a fraction has no modifier (PostgreSQL moves the fraction on as days), and
// only the first shift may be of months, which reads the date again.
Result<Expression> interval_terms_arithmetic(Expression node) {
  const bool subtract = node.is(Kind::Sub);
  BinaryOp& op = subtract ? node.get<Kind::Sub>() : node.get<Kind::Add>();
  const bool right = interval_terms(op.right).has_value();
  if (!right && (subtract || !interval_terms(op.left))) {
    Expression out = interval_arithmetic(std::move(node));
    // SQLite reads no INTERVAL: a step it has no modifier for is refused, not written.
    const BinaryOp* kept = out.is(Kind::Add) ? &out.get<Kind::Add>() : out.is(Kind::Sub) ? &out.get<Kind::Sub>() : nullptr;
    if (kept && (kept->left.is(Kind::Interval) || kept->right.is(Kind::Interval)))
      return unexpected(Error::unsupported("an interval step of a computed date or of this unit", dialect_name(DialectType::SQLite)));
    return out;
  }
  std::vector<IntervalTerm> terms = std::move(*interval_terms(right ? op.right : op.left));
  Expression date = std::move(right ? op.left : op.right);
  const auto refused = [](std::string what) -> Result<Expression> {
    return unexpected(Error::unsupported(std::move(what), dialect_name(DialectType::SQLite)));
  };
  for (std::size_t i = 0; i < terms.size(); ++i) {
    const std::optional<ShiftUnit> unit = shift_unit(terms[i].unit);
    if (!unit) return refused("an interval of this unit added to a date");
    if (unit->months && !terms[i].whole) return refused("an interval of months times a value that may have a fraction");
    if (unit->months && (i > 0 || !repeatable_date(date))) return refused("an interval of months added to a computed date");
  }
  for (IntervalTerm& t : terms) {
    std::optional<Expression> shifted = date_shift(date, t.amount, t.unit, subtract, !t.whole);
    date = std::move(*shifted);
  }
  return date;
}

// date + INTERVAL and date - INTERVAL; INTERVAL + date too.
Expression interval_arithmetic(Expression node) {
  const bool subtract = node.is(Kind::Sub);
  BinaryOp& op = subtract ? node.get<Kind::Sub>() : node.get<Kind::Add>();
  if (op.right.is(Kind::Interval)) {
    if (auto r = interval_shift(op.left, op.right, subtract)) return std::move(*r);
  } else if (!subtract && op.left.is(Kind::Interval)) {
    if (auto r = interval_shift(op.right, op.left, false)) return std::move(*r);
  }
  return node;
}

Expression date_add_kind(Expression node) {
  const bool subtract = node.is(Kind::DateSub);
  DateAddFunc& d = subtract ? node.get<Kind::DateSub>() : node.get<Kind::DateAdd>();
  if (auto r = date_shift(d.this_, d.interval, d.unit, subtract)) return std::move(*r);
  return node;
}

// DATE_ADD(x, INTERVAL ...), DATE_SUB(x, INTERVAL ...), and the day counts DATE_ADD(x, n) and
// DATE_SUB(x, n); DATEADD(unit, n, x).
std::optional<Expression> shift_call(const std::string& name, std::vector<Expression>& a) {
  if ((name == "DATE_ADD" || name == "DATE_SUB") && a.size() == 2) {
    const bool subtract = name == "DATE_SUB";
    if (a[1].is(Kind::Interval)) return interval_shift(a[0], a[1], subtract);
    return date_shift(a[0], a[1], IntervalUnit::Day, subtract);
  }
  if (name == "DATEADD" && a.size() == 3) {
    std::optional<std::string> word = word_text(a[0]);
    std::optional<IntervalUnit> unit = word ? unit_of_word(*word) : std::nullopt;
    if (!unit) return std::nullopt;
    return date_shift(a[2], a[1], *unit, false);
  }
  return std::nullopt;
}

// ---- strings, casts and subqueries SQLite has no call or operator for.

// The n-th piece of a text cut at a delimiter, counted from 1; past the last piece it is empty,
// and a NULL text stays NULL. SQLite has no split: the pieces come from a recursive scan that
// reads the text once. Only a literal position from 1 and a non-empty literal delimiter: a piece
// counted from the end, or an empty delimiter, reads differently between the sources.
std::optional<Expression> split_part(Expression& text, Expression& delimiter, Expression& index) {
  const auto* d = string_text(delimiter);
  std::optional<long long> n = index.is(Kind::Literal) ? literal_amount(index) : std::nullopt;
  if (!d || d->empty() || !n || *n < 1) return std::nullopt;
  const TemplateSlot slots[] = {{"_ql_s", &text}, {"_ql_d", &delimiter}, {"_ql_n", &index}};
  auto filled = fill_template(
      "WITH RECURSIVE _ql_p(rest, part, k) AS (SELECT _ql_s || _ql_d, NULL, 0 UNION ALL SELECT "
      "SUBSTR(rest, INSTR(rest, _ql_d) + LENGTH(_ql_d)), SUBSTR(rest, 1, INSTR(rest, _ql_d) - 1), k + 1 FROM _ql_p "
      "WHERE k < _ql_n AND INSTR(rest, _ql_d) > 0) SELECT CASE WHEN MAX(k = 0 AND rest IS NULL) THEN NULL ELSE "
      "COALESCE(MAX(CASE WHEN k = _ql_n THEN part END), '') END FROM _ql_p",
      slots, true);
  if (!filled) return std::nullopt;
  return std::move(*filled);
}

// CONCAT_WS skips NULL values: each present value joins with the separator in front, and the
// first separator is cut off. A NULL separator gives NULL, as LENGTH(NULL) does.
std::optional<Expression> concat_ws(std::vector<Expression>& a) {
  if (a.size() < 2 || !is_repeatable_operand(a[0])) return std::nullopt;
  std::optional<Expression> joined;
  for (std::size_t i = 1; i < a.size(); ++i) {
    Expression value = is_arithmetic(a[i]) ? paren(std::move(a[i])) : std::move(a[i]);
    Expression piece = call("COALESCE", args_of(dpipe(a[0].clone(), std::move(value)), str_lit("")));
    joined = joined ? dpipe(std::move(*joined), std::move(piece)) : std::move(piece);
  }
  Expression from = binary<Kind::Add>(call("LENGTH", args_of(std::move(a[0]))), int_lit(1));
  return call("SUBSTR", args_of(std::move(*joined), std::move(from)));
}

// The first given weekday after the date; the weekday modifier alone stays on a date that
// already is one. Only a day name SQLite's modifier can number.
std::optional<Expression> next_day(Expression& date, const Expression& day) {
  std::optional<int> n = xform::weekday_number(day);
  if (!n) return std::nullopt;
  return call("DATE", args_of(std::move(date), str_lit("+1 days"), str_lit("weekday " + std::to_string(*n))));
}

Expression named_subquery(Expression select) {
  Subquery s;
  s.this_ = std::move(select);
  return Expression::make<Kind::Subquery>(std::move(s));
}

Expression compare(QuantifiedOp op, Expression l, Expression r) {
  switch (op) {
    case QuantifiedOp::Eq: return binary<Kind::Eq>(std::move(l), std::move(r));
    case QuantifiedOp::Neq: return binary<Kind::Neq>(std::move(l), std::move(r));
    case QuantifiedOp::Lt: return binary<Kind::Lt>(std::move(l), std::move(r));
    case QuantifiedOp::Lte: return binary<Kind::Lte>(std::move(l), std::move(r));
    case QuantifiedOp::Gt: return binary<Kind::Gt>(std::move(l), std::move(r));
    default: return binary<Kind::Gte>(std::move(l), std::move(r));
  }
}

// x op ANY (query) and x op ALL (query), which SQLite lacks, as one aggregate over the query's
// rows with the same three values: ANY is true when some row compares true, else NULL when some
// comparison is unknown, else false (over no rows too); ALL is false when some row compares
// false, else NULL when one is unknown, else true. The query is read once, as a derived table
// whose one column has a name of its own, so that neither side of the comparison can be taken
// for a column of the other; nested quantified queries so grow only linearly.
std::optional<Expression> quantified(Expression& node) {
  const bool any = node.is(Kind::Any);
  QuantifiedExpr& q = any ? node.get<Kind::Any>() : node.get<Kind::All>();
  Subquery* sub = q.subquery.get_if<Kind::Subquery>();
  const Select* inner = sub ? sub->this_.get_if<Kind::Select>() : nullptr;
  if (!q.op || !inner || inner->expressions.size() != 1 || inner->expressions[0].is(Kind::Star) ||
      !is_repeatable_operand(q.this_))
    return std::nullopt;
  Expression rows = std::move(q.subquery);
  Select& s = rows.get<Kind::Subquery>().this_.get<Kind::Select>();
  Expression& only = s.expressions[0];
  if (Alias* a = only.get_if<Kind::Alias>()) {
    a->alias = make_identifier("_ql_v");
  } else {
    Alias named;
    named.this_ = std::move(only);
    named.alias = make_identifier("_ql_v");
    only = Expression::make<Kind::Alias>(std::move(named));
  }
  rows.get<Kind::Subquery>().alias = make_identifier("_ql_q");
  const Expression value = Expression::qualified_column("_ql_q", "_ql_v");
  const QuantifiedOp op = *q.op;
  auto test = [&]() { return compare(op, q.this_.clone(), value.clone()); };
  auto some = [](Expression x) { return call("MAX", args_of(std::move(x))); };
  Case c;
  c.whens.emplace_back(some(any ? test() : not_node(test())), normalise::bool_node(any));
  c.whens.emplace_back(some(is_null(paren(test()))), null_node());
  c.else_ = normalise::bool_node(!any);
  Select probe;
  probe.expressions.push_back(Expression::make<Kind::Case>(std::move(c)));
  probe.from = From{};
  probe.from->expressions.push_back(std::move(rows));
  return named_subquery(Expression::make<Kind::Select>(std::move(probe)));
}

// Index hints of other dialects (USE, FORCE and IGNORE INDEX) only steer the plan: SQLite's
// own INDEXED BY and NOT INDEXED stay.
Expression table_hints(Expression node) {
  TableRef& t = node.get<Kind::Table>();
  std::erase_if(t.hints, [](const Expression& h) { return h.is(Kind::IndexTableHint); });
  return node;
}

// The day of a value, for the formats that count days (the weekday, the day of the year): SQLite
// counts them on its clock, a time rounded to the millisecond, so a column's 23:59:59.9999 is the
// next day's there; DATE gives the day the text writes. A written text is cut before it comes here.
Expression day_of_value(Expression x) {
  const Expression* inner = &x;
  inner = &without_parens(*inner);
  if (inner->is(Kind::Column)) return call("DATE", args_of(std::move(x)));
  return x;
}

// SQLite's STRFTIME writes no names: the English name by the weekday (Sunday is 0) or month.
Expression day_or_month_name(bool day, Expression date) {
  static constexpr std::string_view kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  static constexpr std::string_view kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                                 "July",    "August",   "September", "October", "November", "December"};
  Expression number = cast_node(strftime_call(day ? "%w" : "%m", day ? day_of_value(std::move(date)) : std::move(date)), integer_type());
  std::vector<std::pair<Expression, Expression>> whens;
  const std::span<const std::string_view> names = day ? std::span<const std::string_view>(kDays) : std::span<const std::string_view>(kMonths);
  for (std::size_t i = 0; i < names.size(); ++i)
    whens.emplace_back(int_lit(static_cast<std::int64_t>(day ? i : i + 1)), str_lit(names[i]));
  return case_node(std::move(number), std::move(whens), std::nullopt);
}

template <typename F>
std::optional<Expression> strftime_from(const Expression& format, Expression& date, bool template_words, F&& to_strftime) {
  Expression codes = to_strftime(format);
  const CompactText* text = string_text(codes);
  // From template words, a text with no date part is a number format, and a letter left over is
  // a part with no strftime code.
  if (!text || (template_words && (text->find('%') == std::string::npos || normalise::strftime_has_plain_letters(*text))))
    return std::nullopt;
  std::optional<std::string> sqlite_format = normalise::strftime_for_sqlite(*text);
  if (!sqlite_format) return std::nullopt;
  return call("STRFTIME", args_of(str_lit(*sqlite_format), std::move(date)));
}

// ---- padding, tokens, rounding places, JSON paths and time zones.

// n copies of a text: SQLite has no REPEAT, so they come from the hex digits of a zero-filled blob.
Expression copies_of(Expression text, Expression times) {
  return call("REPLACE", args_of(call("HEX", args_of(call("ZEROBLOB", args_of(std::move(times))))), str_lit("00"),
                                 std::move(text)));
}

// LPAD(s, n, pad) and RPAD(s, n, pad): s cut to n characters, or the pad repeated in front of it
// (behind it) up to n. SQLite has neither. The operands are repeated, so only columns, literals
// and casts of one.
std::optional<Expression> pad_text(Expression& text, Expression& length, std::optional<Expression>& fill, bool right) {
  if (!is_repeatable_operand(text) || !is_repeatable_operand(length) || (fill && !is_repeatable_operand(*fill)))
    return std::nullopt;
  Expression pad = fill ? std::move(*fill) : str_lit(" ");
  // The cut alone would hide a NULL pad, which makes the pad call NULL.
  const bool pad_may_be_null = !string_text(pad);
  Expression pad_is_null = is_null(pad.clone());
  Expression copies = copies_of(std::move(pad), length.clone());
  Expression missing = binary<Kind::Sub>(length.clone(), call("LENGTH", args_of(text.clone())));
  Expression filler = call("SUBSTR", args_of(std::move(copies), int_lit(1), std::move(missing)));
  Expression padded = right ? dpipe(text.clone(), std::move(filler)) : dpipe(std::move(filler), text.clone());
  Expression fits = binary<Kind::Gte>(call("LENGTH", args_of(text.clone())), length.clone());
  if (pad_may_be_null) fits = binary<Kind::And>(std::move(fits), not_node(std::move(pad_is_null)));
  Expression cut = call("SUBSTR", args_of(std::move(text), int_lit(1), std::move(length)));
  return case_node(std::nullopt, when_of(std::move(fits), std::move(cut)), std::move(padded));
}

// REPEAT(s, n); a NULL count, which a zero-filled blob reads as none, stays NULL.
Expression repeated_text(Expression text, Expression times) {
  if (times.is(Kind::Literal) || !is_repeatable_operand(times)) return copies_of(std::move(text), std::move(times));
  Expression unknown = is_null(times.clone());
  return case_node(std::nullopt, when_of(std::move(unknown), null_node()), copies_of(std::move(text), std::move(times)));
}

// STRTOK(s, delimiters, n): the n-th of the non-empty pieces between any of the delimiter
// characters, NULL past the last one or for an empty text. Every delimiter becomes the first
// one, and a recursive scan counts the non-empty pieces. Only a non-empty literal delimiter
// set and a literal position from 1.
std::optional<Expression> string_token(std::vector<Expression>& a) {
  if (a.empty() || a.size() > 3) return std::nullopt;
  std::string delimiters = " ";
  if (a.size() >= 2) {
    const CompactText* d = string_text(a[1]);
    if (!d || d->empty()) return std::nullopt;
    delimiters = *d;
  }
  Expression index = a.size() == 3 ? a[2].clone() : int_lit(1);
  std::optional<long long> n = index.is(Kind::Literal) ? literal_amount(index) : std::nullopt;
  if (!n || *n < 1) return std::nullopt;
  // One delimiter character, whole: a multi-byte character is not cut apart.
  std::vector<std::string> chars;
  for (std::size_t i = 0; i < delimiters.size();) {
    std::size_t len = 1;
    const auto lead = static_cast<unsigned char>(delimiters[i]);
    if (lead >= 0xF0) len = 4;
    else if (lead >= 0xE0) len = 3;
    else if (lead >= 0xC0) len = 2;
    chars.push_back(delimiters.substr(i, len));
    i += len;
  }
  Expression text = std::move(a[0]);
  for (std::size_t i = 1; i < chars.size(); ++i)
    text = call("REPLACE", args_of(std::move(text), str_lit(chars[i]), str_lit(chars[0])));
  const Expression d = str_lit(chars[0]);
  const TemplateSlot slots[] = {{"_ql_s", &text}, {"_ql_d", &d}, {"_ql_n", &index}};
  auto filled = fill_template(
      "WITH RECURSIVE _ql_t(rest, part, k) AS (SELECT _ql_s || _ql_d, NULL, 0 UNION ALL SELECT "
      "SUBSTR(rest, INSTR(rest, _ql_d) + LENGTH(_ql_d)), SUBSTR(rest, 1, INSTR(rest, _ql_d) - 1), "
      "k + (INSTR(rest, _ql_d) > 1) FROM _ql_t WHERE k < _ql_n AND INSTR(rest, _ql_d) > 0) "
      "SELECT MAX(CASE WHEN k = _ql_n AND part <> '' THEN part END) FROM _ql_t",
      slots, true);
  if (!filled) return std::nullopt;
  return std::move(*filled);
}

// FLOOR(x, 2) and CEIL(x, -1): SQLite rounds only to whole numbers, so x is scaled by a power of
// ten written out. A place count that is not an integer literal keeps the call.
template <Kind K>
Expression rounded_to_places(Expression node) {
  auto& f = node.get<K>();
  std::optional<Expression>& places = [&]() -> std::optional<Expression>& {
    if constexpr (K == Kind::Floor) return f.scale;
    else return f.decimals;
  }();
  if (!places) return node;
  std::optional<long long> count = places->is(Kind::Literal) || places->is(Kind::Neg) ? literal_amount(*places) : std::nullopt;
  if (!count || *count > 18 || *count < -18) return node;
  const char* name = K == Kind::Floor ? "FLOOR" : "CEIL";
  if (*count == 0) return call(name, args_of(std::move(f.this_)));
  const std::string scale = "1" + std::string(static_cast<std::size_t>(*count < 0 ? -*count : *count), '0');
  Expression x = paren_if_arithmetic(std::move(f.this_));
  // The scaled value is rounded far below the places first: as a binary fraction 0.29 * 100 is
  // 28.999999999999996, whose FLOOR would be 28.
  auto whole = [&](Expression scaled) { return call(name, args_of(call("ROUND", args_of(std::move(scaled), int_lit(9))))); };
  // A real divisor, or SQLite would divide integers as integers.
  if (*count < 0) return binary<Kind::Mul>(whole(binary<Kind::Div>(std::move(x), num_lit(scale + ".0"))), num_lit(scale));
  // The quotient is real: a whole-number result of FLOOR is real already.
  return binary<Kind::Div>(whole(binary<Kind::Mul>(std::move(x), num_lit(scale))), num_lit(scale + ".0"));
}

// A Snowflake path ('a.b[0]') as the rooted path SQLite's JSON functions read.
std::optional<std::string> rooted_json_path(const Expression& path) {
  const CompactText* text = string_text(path);
  auto steps = text ? snowflake::variant_path_steps(*text) : std::nullopt;
  if (!steps) return std::nullopt;
  std::string rooted = "$";
  for (const std::string& step : *steps) {
    const bool index = !step.empty() && step.find_first_not_of("0123456789") == std::string::npos;
    rooted += index ? "[" + step + "]" : ".\"" + step + "\"";
  }
  return rooted;
}

Expression json_arrow(Kind kind, Expression doc, std::string path) {
  JsonExtractFunc j;
  const bool plain = doc.is(Kind::Column) || doc.is(Kind::Literal) || doc.is(Kind::Function) || doc.is(Kind::Paren);
  j.this_ = plain ? std::move(doc) : paren(std::move(doc));
  j.path = str_lit(path);
  j.arrow_syntax = true;
  return kind == Kind::JsonExtractScalar ? Expression::make<Kind::JsonExtractScalar>(std::move(j))
                                         : Expression::make<Kind::JsonExtract>(std::move(j));
}

// Types a variant converts to from the JSON scalar it holds.
bool is_scalar_type(const DataType& t) {
  return t.is<DataType::Boolean>() || t.is<DataType::TinyInt>() || t.is<DataType::SmallInt>() || t.is<DataType::Int>() ||
         t.is<DataType::BigInt>() || t.is<DataType::Float>() || t.is<DataType::Double>() || t.is<DataType::Decimal>() ||
         t.is<DataType::Char>() || t.is<DataType::VarChar>() || t.is<DataType::String>() || t.is<DataType::Text>() ||
         t.is<DataType::TextWithLength>() || t.is<DataType::Date>() || t.is<DataType::Time>() ||
         t.is<DataType::Timestamp>();
}

// x AT TIME ZONE 'UTC': SQLite keeps no zones, and STRFTIME reads a text's offset into UTC, so
// UTC alone can be written; another zone cannot.
Result<Expression> at_utc(Expression node) {
  AtTimeZone& a = node.get<Kind::AtTimeZone>();
  const CompactText* zone = string_text(a.zone);
  const std::string z = zone ? upper(*zone) : std::string();
  if (z != "UTC" && z != "GMT" && z != "Z" && z != "ETC/UTC" && z != "+00:00")
    return unexpected(Error::unsupported("AT TIME ZONE with a zone other than UTC", dialect_name(DialectType::SQLite)));
  return timestamp_text(args_of(std::move(a.this_)));
}

}  // namespace

std::optional<DateTimeField> parse_date_part(const Expression& part) {
  std::optional<std::string> text = word_text(part);
  if (!text) return std::nullopt;
  const std::string w = quorlane::base::ascii_lower(*text);
  struct Row {
    std::string_view word;
    DTF (*field)();
  };
  static const Row kRows[] = {
      {"yy", [] { return DTF(DTF::Year{}); }},         {"year", [] { return DTF(DTF::Year{}); }},
      {"yyyy", [] { return DTF(DTF::Year{}); }},       {"mm", [] { return DTF(DTF::Month{}); }},
      {"mon", [] { return DTF(DTF::Month{}); }},       {"month", [] { return DTF(DTF::Month{}); }},
      {"dd", [] { return DTF(DTF::Day{}); }},          {"day", [] { return DTF(DTF::Day{}); }},
      {"h", [] { return DTF(DTF::Hour{}); }},          {"hh", [] { return DTF(DTF::Hour{}); }},
      {"hr", [] { return DTF(DTF::Hour{}); }},         {"hrs", [] { return DTF(DTF::Hour{}); }},
      {"hour", [] { return DTF(DTF::Hour{}); }},       {"hours", [] { return DTF(DTF::Hour{}); }},
      {"mi", [] { return DTF(DTF::Minute{}); }},       {"min", [] { return DTF(DTF::Minute{}); }},
      {"mins", [] { return DTF(DTF::Minute{}); }},     {"minute", [] { return DTF(DTF::Minute{}); }},
      {"minutes", [] { return DTF(DTF::Minute{}); }},  {"s", [] { return DTF(DTF::Second{}); }},
      {"ss", [] { return DTF(DTF::Second{}); }},       {"sec", [] { return DTF(DTF::Second{}); }},
      {"secs", [] { return DTF(DTF::Second{}); }},     {"second", [] { return DTF(DTF::Second{}); }},
      {"seconds", [] { return DTF(DTF::Second{}); }},  {"dw", [] { return DTF(DTF::DayOfWeek{}); }},
      {"dow", [] { return DTF(DTF::DayOfWeek{}); }},   {"dayofweek", [] { return DTF(DTF::DayOfWeek{}); }},
      {"dy", [] { return DTF(DTF::DayOfYear{}); }},    {"doy", [] { return DTF(DTF::DayOfYear{}); }},
      {"dayofyear", [] { return DTF(DTF::DayOfYear{}); }}, {"epoch", [] { return DTF(DTF::Epoch{}); }},
      {"q", [] { return DTF(DTF::Quarter{}); }},           {"qq", [] { return DTF(DTF::Quarter{}); }},
      {"quarter", [] { return DTF(DTF::Quarter{}); }},      {"isowk", [] { return DTF(DTF::Custom{"WEEKISO"}); }},
      {"isoww", [] { return DTF(DTF::Custom{"WEEKISO"}); }}, {"iso_week", [] { return DTF(DTF::Custom{"WEEKISO"}); }},
      {"weekiso", [] { return DTF(DTF::Custom{"WEEKISO"}); }},
  };
  for (const Row& r : kRows)
    if (r.word == w) return r.field();
  return std::nullopt;
}

Expression strftime_call(std::string_view format, Expression date) {
  return call("STRFTIME", args_of(str_lit(format), clock_value(std::move(date))));
}

Expression transform_extract(ExtractFunc x) {
  const char* format = nullptr;
  bool real = false;
  const DTF& f = x.field;
  if (f.is<DTF::Year>()) format = "%Y";
  else if (f.is<DTF::Month>()) format = "%m";
  else if (f.is<DTF::Day>()) format = "%d";
  else if (f.is<DTF::Hour>()) format = "%H";
  else if (f.is<DTF::Minute>()) format = "%M";
  else if (f.is<DTF::Second>()) format = "%f", real = true;
  else if (f.is<DTF::DayOfWeek>()) format = "%w";
  else if (f.is<DTF::DayOfYear>()) format = "%j";
  // The seconds of a difference of two times (an interval), to the millisecond SQLite's clock
  // holds: the Julian days' reals are exact to well under that.
  if (const BinaryOp* d = f.is<DTF::Epoch>() ? x.this_.get_if<Kind::Sub>() : nullptr; d && !d->right.is(Kind::Interval)) {
    BinaryOp& op = x.this_.get<Kind::Sub>();
    Expression days = paren(binary<Kind::Sub>(call("JULIANDAY", args_of(clock_value(std::move(op.left)))),
                                              call("JULIANDAY", args_of(clock_value(std::move(op.right))))));
    return call("ROUND", args_of(binary<Kind::Mul>(std::move(days), num_lit("86400.0")), int_lit(3)));
  }
  // The seconds since 1970 with their fraction, which %s drops: the Julian day's real, exact to
  // well under the millisecond SQLite's clock holds.
  if (f.is<DTF::Epoch>()) {
    Expression days = paren(binary<Kind::Sub>(call("JULIANDAY", args_of(clock_value(std::move(x.this_)))), num_lit("2440587.5")));
    return call("ROUND", args_of(binary<Kind::Mul>(std::move(days), num_lit("86400.0")), int_lit(3)));
  }
  if (!format && f.is<DTF::Quarter>()) {
    Expression month = cast_node(strftime_call("%m", std::move(x.this_)), integer_type());
    // Cast back, since the division is made real for sources whose division is exact.
    return cast_node(binary<Kind::Div>(paren(binary<Kind::Add>(std::move(month), int_lit(2))), int_lit(3)), integer_type());
  }
  if (const auto* c = f.get_if<DTF::Custom>(); !format && c && c->_0 == "WEEKISO") {
    // The ISO week is the one of its Thursday, counted from that Thursday's year.
    Expression thursday = call("DATE", args_of(std::move(x.this_), str_lit("-3 days"), str_lit("weekday 4")));
    Expression day = cast_node(strftime_call("%j", std::move(thursday)), integer_type());
    Expression weeks = binary<Kind::Div>(paren(binary<Kind::Sub>(std::move(day), int_lit(1))), int_lit(7));
    return cast_node(binary<Kind::Add>(std::move(weeks), int_lit(1)), integer_type());
  }
  if (!format) return Expression::make<Kind::Extract>(std::move(x));
  if (f.is<DTF::DayOfWeek>() || f.is<DTF::DayOfYear>()) x.this_ = day_of_value(std::move(x.this_));
  return cast_node(strftime_call(format, std::move(x.this_)), real ? real_type() : integer_type());
}

Expression transform_date_trunc(DateTruncFunc t) {
  const DTF& u = t.unit;
  t.this_ = clock_value(std::move(t.this_));
  if (u.is<DTF::Day>()) return call("DATE", args_of(std::move(t.this_)));
  const char* format = u.is<DTF::Year>()     ? "%Y-01-01"
                       : u.is<DTF::Month>()  ? "%Y-%m-01"
                       : u.is<DTF::Hour>()   ? "%Y-%m-%d %H:00:00"
                       : u.is<DTF::Minute>() ? "%Y-%m-%d %H:%M:00"
                       : u.is<DTF::Second>() ? "%Y-%m-%d %H:%M:%S"
                                             : nullptr;
  if (format) return strftime_call(format, std::move(t.this_));
  // The week from its Monday and the quarter, at midnight as the sources' timestamp: the Monday on
  // or before the day; the quarter's first month, the value read twice, so only a value that reads
  // the same each time.
  if (u.is<DTF::Week>())
    return call("DATETIME", args_of(std::move(t.this_), str_lit("start of day"), str_lit("-6 days"), str_lit("weekday 1")));
  if (u.is<DTF::Quarter>() && transforms::may_repeat(t.this_)) {
    Expression month = cast_node(strftime_call("%m", t.this_.clone()), integer_type());
    Expression back = binary<Kind::Mod>(paren(binary<Kind::Sub>(std::move(month), int_lit(1))), int_lit(3));
    Expression modifier = dpipe(dpipe(str_lit("-"), paren(std::move(back))), str_lit(" months"));
    return call("DATETIME", args_of(std::move(t.this_), str_lit("start of month"), std::move(modifier)));
  }
  return Expression::make<Kind::DateTrunc>(std::move(t));
}

namespace {

// A division whose operands are not real yet: SQLite divides two integers as integers.
bool division_needs_real(const BinaryOp& op) {
  const CompactText* n = number_text(op.right);
  return !((n && n->find('.') != std::string::npos) || is_float_cast(op.right) || is_float_cast(op.left));
}

bool casts_to_string(const Cast& c) {
  const auto* custom = c.to.get_if<DataType::Custom>();
  return c.to.is<DataType::String>() || (custom && normalise::iequals(custom->name, "string"));
}

// A cast the date rule rewrites: anything to a plain TIMESTAMP (or DATETIME) or to DATE.
bool date_cast_rewritten(const Cast& c) {
  if (c.format || c.default_) return false;
  return is_timestamp_type(c.to) || c.to.is<DataType::Date>() || c.to.is<DataType::Time>();
}

}  // namespace

Expression real_division(Expression node) {
  BinaryOp* op = node.get_if<Kind::Div>();
  if (!op || !division_needs_real(*op)) return node;
  op->left = cast_node(std::move(op->left), real_type());
  return node;
}

Expression string_cast_as_text(Expression node) {
  Cast* c = node.get_if<Kind::Cast>();
  if (c && casts_to_string(*c)) c->to = DataType(DataType::Text{});
  return node;
}

bool needs_real_division(const Expression& node) {
  const BinaryOp* op = node.get_if<Kind::Div>();
  const Cast* c = node.get_if<Kind::Cast>();
  return (op && division_needs_real(*op)) || (c && casts_to_string(*c));
}

Result<Expression> walk_real_division(Expression statement, bool& changed, WalkWatch* watch) {
  // The kinds needs_real_division accepts; the walk passes over the others.
  return rewrite_walk(std::move(statement), acting_on({Kind::Div, Kind::Cast}, [](Expression node) -> RuleAnswer {
    if (!needs_real_division(node)) return unchanged(std::move(node));
    return rewritten(real_division(string_cast_as_text(std::move(node))));
  }), changed, watch);
}

// A text SQLite reads as the timestamp it shows, as written: YYYY-MM-DD HH:MM[:SS[.f]] of a day the
// month has (SQLite writes another text as NULL, or moves an impossible day into the next month).
bool iso_timestamp_text(std::string_view t) {
  auto digits = [&](std::size_t at, std::size_t n) {
    if (t.size() < at + n) return false;
    for (std::size_t i = at; i < at + n; ++i)
      if (t[i] < '0' || t[i] > '9') return false;
    return true;
  };
  auto number = [&](std::size_t at) { return (t[at] - '0') * 10 + (t[at + 1] - '0'); };
  if (!digits(0, 4) || t.size() < 16 || t[4] != '-' || !digits(5, 2) || t[7] != '-' || !digits(8, 2) || t[10] != ' ' ||
      !digits(11, 2) || t[13] != ':' || !digits(14, 2))
    return false;
  const int year = number(0) * 100 + number(2), month = number(5);
  if (month < 1 || month > 12 || number(11) > 23 || number(14) > 59) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (number(8) < 1 || number(8) > kDays[month - 1] + (month == 2 && leap ? 1 : 0)) return false;
  std::size_t i = 16;
  if (i < t.size()) {
    if (t[i] != ':' || !digits(i + 1, 2) || number(i + 1) > 59) return false;
    i += 3;
    if (i < t.size()) {
      if (t[i] != '.' || i + 1 == t.size()) return false;
      for (++i; i < t.size(); ++i)
        if (t[i] < '0' || t[i] > '9') return false;
    }
  }
  return true;
}

Expression substr_of(const Expression& x, std::int64_t from, std::optional<std::int64_t> length = std::nullopt) {
  std::vector<Expression> args = args_of(x.clone(), int_lit(from));
  if (length) args.push_back(int_lit(*length));
  return call("SUBSTR", std::move(args));
}

// A value that may be a text of more digits of a second than SQLite's own: not NULL, nor the
// text of SQLite's clock calls (milliseconds at most).
bool may_write_finer_seconds(const Expression& value) {
  const Expression& v = without_parens(value);
  if (v.is(Kind::Null)) return false;
  const Function* f = v.get_if<Kind::Function>();
  while (f && normalise::iequals(f->name, "RTRIM") && !f->args.empty()) f = without_parens(f->args[0]).get_if<Kind::Function>();
  if (!f) return true;
  constexpr std::string_view kClockCalls[] = {"DATE", "TIME", "DATETIME", "STRFTIME", "JULIANDAY", "CURRENT_TIMESTAMP"};
  return std::none_of(std::begin(kClockCalls), std::end(kClockCalls), [f](std::string_view n) { return normalise::iequals(f->name, n); });
}

// A zoneless timestamp or time type that holds microseconds or finer (its digits named or not).
bool holds_microseconds(const DataType& t) {
  auto fine = [](std::optional<std::uint32_t> digits) { return !digits || *digits >= 6; };
  if (const auto* ts = t.get_if<DataType::Timestamp>()) return !ts->timezone && fine(ts->precision);
  if (const auto* tm = t.get_if<DataType::Time>()) return !tm->timezone && fine(tm->precision);
  const auto* custom = t.get_if<DataType::Custom>();
  if (!custom) return false;
  const std::string_view name = custom->name;
  if (normalise::iequals(name, "timestamp_ntz") || normalise::iequals(name, "timestampntz")) return true;
  return name.size() == 11 && normalise::iequals(name.substr(0, 9), "datetime(") && name[9] >= '6' && name[9] <= '9' &&
         name.back() == ')';
}

// Where the seconds of a text stand (YYYY-MM-DD HH:MM:SS, HH:MM:SS), and the format of its whole
// seconds that a cast writes.
struct SecondsAt {
  std::int64_t point;
  std::string_view whole_seconds;
};
constexpr SecondsAt kTimestampSeconds[] = {{20, "%Y-%m-%d %H:%M:%S"}};
constexpr SecondsAt kTimeSeconds[] = {{20, "%H:%M:%S"}, {9, "%H:%M:%S"}};

// SQLite holds milliseconds: STRFTIME's %f of a text that writes more digits of a second cuts
// them. Where a text writes its seconds at a point of `forms` followed by more than three digits
// and nothing else, SQLite reads the whole seconds and the digits are kept from the text, to six;
// another value is `read` as SQLite reads it. Past six digits the sources part (some round, and
// a rounding may carry into the seconds, some cut): the six are kept only where both agree, a
// seventh digit below 5. x is read several times: the caller repeats only what may be repeated.
Expression with_text_digits(const Expression& x, Expression read, std::span<const SecondsAt> forms) {
  auto kept = [&x](const SecondsAt& at) {
    Expression whole = call("STRFTIME", args_of(str_lit(at.whole_seconds), substr_of(x, 1, at.point - 1)));
    return dpipe(std::move(whole), trimmed_fraction(substr_of(x, at.point, 7)));
  };
  // A text written here is read now.
  if (const CompactText* text = string_text(x)) {
    const std::string_view t = text->view();
    for (const SecondsAt& at : forms) {
      const std::size_t point = static_cast<std::size_t>(at.point - 1);
      if (t.size() > point + 4 && (t.size() <= point + 7 || t[point + 7] < '5') && t[point] == '.' &&
          t.find_first_not_of("0123456789", point + 1) == std::string_view::npos)
        return kept(at);
    }
    return read;
  }
  std::vector<std::pair<Expression, Expression>> whens;
  for (const SecondsAt& at : forms) {
    Expression at_point = binary<Kind::Eq>(substr_of(x, at.point, 1), str_lit("."));
    Expression past_six = binary<Kind::Or>(binary<Kind::Lt>(unary_func<Kind::Length>(x.clone()), int_lit(at.point + 7)),
                                           binary<Kind::Lt>(substr_of(x, at.point + 7, 1), str_lit("5")));
    Expression longer = binary<Kind::And>(binary<Kind::Gt>(unary_func<Kind::Length>(x.clone()), int_lit(at.point + 3)),
                                          paren(std::move(past_six)));
    Expression digits_only = not_node(binary<Kind::Glob>(substr_of(x, at.point + 1), str_lit("*[^0-9]*")));
    whens.emplace_back(binary<Kind::And>(binary<Kind::And>(std::move(at_point), std::move(longer)), std::move(digits_only)),
                       kept(at));
  }
  return case_node(std::nullopt, std::move(whens), std::move(read));
}

Expression date_cast_as_function(Expression node) {
  Cast* c = node.get_if<Kind::Cast>();
  if (!c || !date_cast_rewritten(*c)) return node;
  // The value may hold casts of its own (the first not NULL of two casts): the forms below read it
  // several times, each copy as SQLite's text, so those are rewritten first.
  if (any_node_where(c->this_, rewrites_date_cast)) {
    bool changed = false;
    if (Result<Expression> inner = walk_date_casts(c->this_.clone(), changed); inner && changed) c->this_ = std::move(*inner);
  }
  // A TIMESTAMP type has numeric affinity too (its cast reads '2024-03-01 10:00' as 2024): a
  // timestamp text is SQLite's timestamp as it is, and another value its text.
  if (is_timestamp_type(c->to)) {
    const std::optional<std::uint32_t> digits = rounded_second_digits(c->to);
    Expression value = std::move(c->this_);
    if (const CompactText* text = string_text(value);
        text && iso_timestamp_text(text->view()) && (!digits || text->view().find('.') == std::string_view::npos))
      return value;
    if (digits == 0u) return whole_seconds(std::move(value));
    if (digits) return trimmed_fraction(rounded_seconds(std::move(value), *digits));
    if (holds_microseconds(c->to) && may_write_finer_seconds(value) && transforms::may_repeat_in_checks(value)) {
      const Expression x = value.clone();
      return with_text_digits(x, timestamp_text(args_of(std::move(value))), kTimestampSeconds);
    }
    return timestamp_text(args_of(std::move(value)));
  }
  // A TIME type has numeric affinity as well: a text is SQLite's time of day as it is (a
  // timestamp's text, as a timestamp literal reaches here, its time), another value the text of
  // its time with the milliseconds SQLite holds.
  if (c->to.is<DataType::Time>()) {
    Expression value = std::move(c->this_);
    if (const CompactText* text = string_text(value); text && iso_timestamp_text(text->view()))
      return str_lit(text->view().substr(11));
    if (string_text(value)) return value;
    if (holds_microseconds(c->to) && may_write_finer_seconds(value) && transforms::may_repeat_in_checks(value)) {
      const Expression x = value.clone();
      return with_text_digits(x, trimmed_fraction(call("STRFTIME", args_of(str_lit("%H:%M:%f"), std::move(value)))), kTimeSeconds);
    }
    return trimmed_fraction(call("STRFTIME", args_of(str_lit("%H:%M:%f"), std::move(value))));
  }
  std::vector<Expression> args;
  args.push_back(std::move(c->this_));
  return call("DATE", std::move(args));
}

Expression rounding_integer_cast(Expression node) {
  Cast* c = node.get_if<Kind::Cast>();
  if (!c || c->format || c->default_) return node;
  const DataType& t = c->to;
  const auto* custom = t.get_if<DataType::Custom>();
  // BigQuery's INT64 and MySQL's SIGNED and UNSIGNED reach this pass still under their own names.
  const bool int64 = custom && (normalise::iequals(custom->name, "INT64") || normalise::iequals(custom->name, "SIGNED") ||
                                normalise::iequals(custom->name, "UNSIGNED"));
  if (!t.is<DataType::Int>() && !t.is<DataType::BigInt>() && !t.is<DataType::SmallInt>() && !t.is<DataType::TinyInt>() &&
      !int64)
    return node;
  if (c->this_.is(Kind::Cast)) return node;
  // MySQL reads a text by the whole number it begins with, its fraction cut, as SQLite does.
  if (custom && !normalise::iequals(custom->name, "INT64") && transforms::shows_text(c->this_)) return node;
  // ROUND(x) is a whole number already.
  if (const Function* f = c->this_.get_if<Kind::Function>();
      f && f->args.size() == 1 && normalise::iequals(f->name, "ROUND"))
    return node;
  // A whole number needs no rounding; a fractional one does, as any other operand (SQLite's
  // CAST(2.5 AS INTEGER) is 2 where the sources give 3).
  if (c->this_.is(Kind::Literal)) {
    const CompactText* n = number_text(c->this_);
    if (!n || n->view().find_first_of(".eE") == std::string_view::npos) return node;
  }
  // A column may hold a text, which MySQL reads as SQLite does; only a number is rounded.
  std::optional<Expression> is_text;
  if (custom && !normalise::iequals(custom->name, "INT64") && c->this_.is(Kind::Column))
    is_text = normalise::text_value_test(c->this_, DialectType::SQLite);
  std::optional<Expression> kept = is_text ? std::optional<Expression>(node.clone()) : std::nullopt;
  // A JSON path yields JSON text, which ROUND reads as 0 for a quoted number: round its value.
  if (c->this_.is(Kind::JSONExtract)) c->this_ = cast_node(std::move(c->this_), DataType(DataType::Double{}));
  c->this_ = call("ROUND", args_of(std::move(c->this_)));
  if (kept) return case_node(std::nullopt, when_of(std::move(*is_text), std::move(*kept)), std::move(node));
  return node;
}

Result<Expression> walk_rounding_integer_casts(Expression statement) {
  return rewrite_walk(std::move(statement), rounding_integer_cast);
}

// A JSON true or false taken out as text is 1 or 0 through SQLite's ->> (a number, as SQLite
// answers a JSON boolean), the text true or false in the other dialects: -> answers its JSON text,
// which for a boolean is that word (and a string's is quoted).
Expression json_boolean_text(Expression node) {
  Cast* c = node.get_if<Kind::Cast>();
  if (!c || c->format || !c->to.is<DataType::Text>()) return node;
  const JsonExtractFunc* x = c->this_.get_if<Kind::JsonExtractScalar>();
  if (!x || !x->arrow_syntax) return node;
  Expression scalar = c->this_.clone();
  Expression json = Expression::make<Kind::JsonExtract>(std::move(scalar.get<Kind::JsonExtractScalar>()));
  std::vector<std::pair<Expression, Expression>> whens;
  for (const char* word : {"true", "false"}) whens.emplace_back(str_lit(word), str_lit(word));
  return case_node(paren(std::move(json)), std::move(whens), std::move(node));
}

Result<Expression> walk_json_boolean_texts(Expression statement) {
  return rewrite_walk(std::move(statement), json_boolean_text);
}

bool rewrites_date_cast(const Expression& node) {
  const Cast* c = node.get_if<Kind::Cast>();
  return c && date_cast_rewritten(*c);
}

bool zoned_cast(const Expression& node) {
  const Cast* c = node.get_if<Kind::Cast>();
  const auto* ts = c ? c->to.get_if<DataType::Timestamp>() : nullptr;
  return ts && ts->timezone;
}

bool acts_on_date_cast(const Expression& node) { return rewrites_date_cast(node) || zoned_cast(node); }

Result<Expression> walk_date_casts(Expression statement, bool& changed) {
  return rewrite_walk(std::move(statement), acting_on({Kind::Cast}, [](Expression node) -> Result<RuleAnswer> {
    // No type here holds a zone: the zoned type's name reads the text as a number (its year).
    if (zoned_cast(node))
      return unexpected(Error::unsupported("a cast to a timestamp with a time zone", dialect_name(DialectType::SQLite)));
    if (!rewrites_date_cast(node)) return unchanged(std::move(node));
    return rewritten(date_cast_as_function(std::move(node)));
  }), changed);
}

// MAKE_DATE(y, m, d) as the ISO text of its parts' digits, zeros in front, read by DATE: a text
// that is NULL where a part is (PRINTF would write a NULL as 0). Every source of the call refuses
// a day the calendar lacks, which DATE keeps as written (2023-02-29) and a part past its digits
// would corrupt: literal parts are checked here, computed parts on each row, the row stopping
// with an error as the source's would.
Result<Expression> make_date(std::vector<Expression>& a) {
  const auto digits = [](const Expression& field, int width) {
    Expression text = dpipe(str_lit(std::string(static_cast<std::size_t>(width - 1), '0')), cast_node(field.clone(), integer_type()));
    return call("SUBSTR", args_of(std::move(text), int_lit(-width)));
  };
  const auto iso = [&] {
    return dpipe(dpipe(dpipe(dpipe(digits(a[0], 4), str_lit("-")), digits(a[1], 2)), str_lit("-")), digits(a[2], 2));
  };
  const std::optional<normalise::DateParts> parts = normalise::literal_date_parts(a[0], a[1], a[2]);
  if ((parts && !normalise::names_calendar_day(*parts)) || normalise::literal_part_past_range(a[0], a[1], a[2]))
    return unexpected(Error::unsupported("MAKE_DATE of parts that name no day of the years 1 to 9999", dialect_name(DialectType::SQLite)));
  if (parts) return call("DATE", args_of(iso()));
  if (transforms::has_volatile_part(a[0]) || transforms::has_volatile_part(a[1]) || transforms::has_volatile_part(a[2]))
    return unexpected(Error::unsupported("MAKE_DATE of a part that may differ at each reading", dialect_name(DialectType::SQLite)));
  // A modifier makes DATE count the day, which moves a day the month lacks into the next month.
  Expression same_day = binary<Kind::Eq>(call("DATE", args_of(iso(), str_lit("+0 days"))), iso());
  // A malformed JSON path is an error SQLite raises on the row; its text names the fault.
  Expression failure = is_null(call("JSON_EXTRACT", args_of(str_lit("{}"), str_lit("date field value out of range"))));
  return normalise::checked_date_of_parts(a[0], a[1], a[2], call("DATE", args_of(iso())), std::move(same_day), std::move(failure));
}

Expression transform_function(Function f) {
  const std::string name = upper(f.name);
  const std::size_t n = f.args.size();
  auto& a = f.args;
  auto renamed = [&](std::string_view to) { return call(to, std::move(a)); };
  if (name == "NVL" && n == 2) return binary_func<Kind::IfNull>(std::move(a[0]), std::move(a[1]));
  // A condition is a number here: its AND over the group is the least value, its OR the greatest.
  if ((name == "BOOL_AND" || name == "LOGICAL_AND") && n == 1) return renamed("MIN");
  if ((name == "BOOL_OR" || name == "LOGICAL_OR") && n == 1) return renamed("MAX");
  if (name == "COALESCE") return varargs<Kind::Coalesce>(std::move(a));
  if (name == "CHR" && n == 1) return renamed("CHAR");
  if (name == "LEN" && n == 1) return unary_func<Kind::Length>(std::move(a[0]));
  if (name == "STRPOS" && n == 2) return renamed("INSTR");
  if (name == "CHARINDEX" && n == 3) return instr_from(std::move(a[0]), std::move(a[1]), std::move(a[2]));
  if ((name == "POSITION" && n == 2) || (name == "CHARINDEX" && n >= 2))
    return call("INSTR", args_of(std::move(a[1]), std::move(a[0])));
  if (name == "CONCAT" && n >= 2) {
    // SQLite's || binds tighter than any arithmetic: 'a' || n + 1 would add 1 to 'a' || n.
    for (Expression& e : a) e = paren_if_arithmetic_or_modulo(std::move(e));
    Expression chain = dpipe(std::move(a[0]), std::move(a[1]));
    for (std::size_t i = 2; i < n; ++i) chain = dpipe(std::move(chain), std::move(a[i]));
    return chain;
  }
  if (name == "SUBSTRING") return renamed("SUBSTR");
  if (name == "LIKE" && n == 2) return like(std::move(a[1]), std::move(a[0]), std::nullopt);
  if (name == "LIKE" && n == 3) return like(std::move(a[1]), std::move(a[0]), std::move(a[2]));
  if (name == "GLOB" && n == 2) return binary<Kind::Glob>(std::move(a[1]), std::move(a[0]));
  if (name == "LEVENSHTEIN" && n >= 1) return renamed("EDITDIST3");
  if (name == "LEAST" && n >= 1) return renamed("MIN");
  // SECOND(x), where a dialect has it, is the whole second.
  if (name == "SECOND" && n == 1)
    return cast_node(call("STRFTIME", args_of(str_lit("%S"), std::move(a[0]))), DataType(DataType::Int{}));
  if (name == "GREATEST" && n >= 1) return renamed("MAX");
  if (name == "TRUNC" && n == 2) {
    if (std::optional<std::string_view> unit = trunc_format_unit(a[1])) {
      std::optional<DTF> part = parse_date_part(str_lit(*unit));
      if (part) {
        DateTruncFunc t;
        t.this_ = std::move(a[0]);
        t.unit = std::move(*part);
        return transform_date_trunc(std::move(t));
      }
      return Expression::make<Kind::Function>(std::move(f));
    }
  }
  // SQLite's TRUNC takes no digits: x is scaled so that they stand before the point.
  if (name == "TRUNC" && n >= 2) {
    if (const CompactText* d = number_text(a[1]); d && *d == "0") return call("TRUNC", args_of(std::move(a[0])));
    Expression scale = call("POWER", args_of(num_lit("10.0"), std::move(a[1])));
    Expression scaled = binary<Kind::Mul>(paren_if_arithmetic(std::move(a[0])), scale.clone());
    return binary<Kind::Div>(call("TRUNC", args_of(std::move(scaled))), std::move(scale));
  }
  // Nor does its ROUND take digits before the point (it rounds to a whole number there): x is scaled
  // so that they stand after it. (A call form writes the digits in parentheses.)
  if (name == "ROUND" && n == 2) {
    const Expression* digits = &a[1];
    while (const Paren* p = digits->get_if<Kind::Paren>()) digits = &p->this_;
    if (const std::optional<std::int64_t> d = normalise::numeric_literal_sign_value(*digits); d && *d < 0 && *d >= -18) {
      const std::string scale = "1" + std::string(static_cast<std::size_t>(-*d), '0');
      Expression scaled = binary<Kind::Div>(paren_if_arithmetic(std::move(a[0])), num_lit(scale + ".0"));
      return binary<Kind::Mul>(call("ROUND", args_of(std::move(scaled))), num_lit(scale));
    }
  }
  if (name == "CEILING" && n == 1) {
    CeilFunc c;
    c.this_ = std::move(a[0]);
    return Expression::make<Kind::Ceil>(std::move(c));
  }
  if (name == "RAND") return call("RANDOM");
  if (name == "NOW" || name == "GETDATE") return Expression::make<Kind::CurrentTimestamp>();
  if (name == "STRFTIME" && n == 1)
    return call("STRFTIME", args_of(std::move(a[0]), Expression::make<Kind::CurrentTimestamp>()));
  if ((name == "DATEDIFF" || name == "DATE_DIFF") && n == 3) return datediff(f);
  if (std::optional<Expression> shifted = shift_call(name, a)) return std::move(*shifted);
  // DATEDIFF(end, start) counts calendar days, whatever the times of day.
  if (name == "DATEDIFF" && n == 2) {
    auto day = [](Expression x) { return call("JULIANDAY", args_of(call("DATE", args_of(clock_value(std::move(x)))))); };
    return cast_node(paren(binary<Kind::Sub>(day(std::move(a[0])), day(std::move(a[1])))), integer_type());
  }
  // Formats in strftime codes (FORMAT_DATE) or template words (TO_CHAR), when SQLite can write
  // every part they name.
  if ((name == "FORMAT_DATE" || name == "FORMAT_DATETIME") && n == 2) {
    if (auto r = strftime_from(a[0], a[1], false, [](const Expression& f) { return f.clone(); })) return std::move(*r);
  }
  if (name == "TO_CHAR" && n == 2) {
    if (auto r = strftime_from(a[1], a[0], true, normalise::oracle_format_to_strftime)) return std::move(*r);
  }
  if ((name == "DAYOFMONTH" || name == "DAYOFYEAR") && n == 1) {
    ExtractFunc x;
    x.this_ = std::move(a[0]);
    x.field = name == "DAYOFMONTH" ? DTF(DTF::Day{}) : DTF(DTF::DayOfYear{});
    return transform_extract(std::move(x));
  }
  if (name == "LAST_DAY" && n == 1)
    return call("DATE", args_of(std::move(a[0]), str_lit("start of month"), str_lit("+1 months"), str_lit("-1 days")));
  if ((name == "DAYNAME" || name == "MONTHNAME") && n == 1) return day_or_month_name(name == "DAYNAME", std::move(a[0]));
  if (name == "LOCALTIMESTAMP" && n == 0) return call("DATETIME", args_of(str_lit("now"), str_lit("localtime")));
  if (name == "DATE_PART" && n == 2) {
    std::optional<DTF> part = parse_date_part(a[0]);
    if (!part) return renamed("DATE_PART");
    ExtractFunc x;
    x.this_ = std::move(a[1]);
    x.field = std::move(*part);
    return transform_extract(std::move(x));
  }
  if (name == "DATE_TRUNC" && n == 2) {
    // BigQuery writes the date first: DATE_TRUNC(d, MONTH). A week is truncated to its Monday,
    // whichever week numbering EXTRACT would take.
    const auto truncation_unit = [](const Expression& e) -> std::optional<DTF> {
      if (std::optional<std::string> w = word_text(e); w && quorlane::base::ascii_lower(*w) == "week") return DTF(DTF::Week{});
      return parse_date_part(e);
    };
    std::optional<DTF> part = truncation_unit(a[0]);
    bool date_first = false;
    if (!part) {
      part = truncation_unit(a[1]);
      date_first = part.has_value();
    }
    if (!part) return renamed("DATE_TRUNC");
    DateTruncFunc t;
    t.this_ = std::move(a[date_first ? 0 : 1]);
    t.unit = std::move(*part);
    return transform_date_trunc(std::move(t));
  }
  if ((name == "LISTAGG" || name == "STRING_AGG") && n >= 1) return renamed("GROUP_CONCAT");
  if ((name == "JSON_AGG" || name == "JSONB_AGG") && n == 1) return renamed("JSON_GROUP_ARRAY");
  if (name == "JSON_OBJECT_AGG" && n == 2) return renamed("JSON_GROUP_OBJECT");
  if (name == "SPLIT_PART" && n == 3) {
    if (auto r = split_part(a[0], a[1], a[2])) return std::move(*r);
  }
  if (name == "CONCAT_WS") {
    if (auto r = concat_ws(a)) return std::move(*r);
  }
  if (name == "NEXT_DAY" && n == 2) {
    if (auto r = next_day(a[0], a[1])) return std::move(*r);
  }
  if (name == "JSON_BUILD_ARRAY" || name == "JSONB_BUILD_ARRAY") return renamed("JSON_ARRAY");
  if (name == "JSON_BUILD_OBJECT" || name == "JSONB_BUILD_OBJECT") return renamed("JSON_OBJECT");
  return Expression::make<Kind::Function>(std::move(f));
}

namespace {

bool is_column_key(const ColumnDef& c) {
  if (c.primary_key) return true;
  for (const ColumnConstraint& k : c.constraints)
    if (k.is<ColumnConstraint::PrimaryKey>()) return true;
  return false;
}

// SQLite numbers a column only as the table's one INTEGER PRIMARY KEY; any other serial column
// would silently hold NULLs, so it is refused.
Error serial_refused() {
  return Error::unsupported("a SERIAL column that is not the table's single-column primary key",
                            dialect_name(DialectType::SQLite));
}

// A column numbered by AUTO_INCREMENT or an identity: SQLite numbers it only as the table's one
// key column, typed INTEGER (a BIGINT key is no alias of the row id), with AUTOINCREMENT after
// its own PRIMARY KEY, so a key the table names apart moves onto the column.
Error numbered_refused() {
  return Error::unsupported("an auto-numbered column that is not the table's single-column primary key",
                            dialect_name(DialectType::SQLite));
}

Result<Expression> serial_columns(Expression node) {
  CreateTable& t = node.get<Kind::CreateTable>();
  std::size_t table_key = t.constraints.size();
  bool composite_key = false;
  for (std::size_t i = 0; i < t.constraints.size(); ++i)
    if (const auto* pk = t.constraints[i].get_if<TableConstraint::PrimaryKey>()) {
      if (pk->columns.size() == 1) table_key = i;
      else composite_key = true;
    }
  const auto* key = table_key < t.constraints.size() ? t.constraints[table_key].get_if<TableConstraint::PrimaryKey>()
                                                     : nullptr;
  for (ColumnDef& c : t.columns) {
    const bool serial = pipeline::serial_integer(c.data_type).has_value(), numbered = pipeline::auto_numbered(c);
    if (!serial && !numbered) continue;
    const bool by_table = key && normalise::iequals(key->columns[0].name, c.name.name);
    if (!(is_column_key(c) || by_table) || composite_key) return unexpected(serial ? serial_refused() : numbered_refused());
    // A serial's count never goes back: without AUTOINCREMENT SQLite would number one past the
    // largest id left, a deleted largest id again.
    if (!numbered) {
      c.auto_increment = true;
      if (!c.constraint_order.empty()) c.constraint_order.push_back(ColumnConstraintKind::AutoIncrement);
    }
    c.data_type = integer_type();
    c.unsigned_ = false;
    c.zerofill = false;
    if (by_table && !key->name) {
      c.primary_key = true;
      if (!c.constraint_order.empty()) c.constraint_order.push_back(ColumnConstraintKind::PrimaryKey);
      t.constraints.erase(t.constraints.begin() + static_cast<std::ptrdiff_t>(table_key));
      key = nullptr;
    } else if (by_table) {
      // A named key stays the table's: its INTEGER column is the row id all the same, numbered
      // without AUTOINCREMENT, which SQLite writes only after a column's own key.
      c.auto_increment = false;
      std::erase_if(c.constraints, [](const ColumnConstraint& k) { return k.is<ColumnConstraint::GeneratedAsIdentity>(); });
      std::erase_if(c.constraint_order, [](ColumnConstraintKind k) {
        return k == ColumnConstraintKind::AutoIncrement || k == ColumnConstraintKind::GeneratedAsIdentity;
      });
    }
  }
  return node;
}

Result<Expression> serial_added_column(Expression node) {
  for (const AlterTableAction& a : node.get<Kind::AlterTable>().actions)
    if (const auto* add = a.get_if<AlterTableAction::AddColumn>(); add && pipeline::serial_integer(add->column.data_type))
      return unexpected(serial_refused());
  return node;
}

// Text read as a date by its format: SQLite has no such reader, so the ISO text is cut from it.
Result<Expression> date_by_format(const Expression& text, std::string_view format, bool with_time) {
  std::optional<std::string> sql = date_text_reader_sql(format, with_time);
  if (!sql)
    return unexpected(Error::unsupported("reading a date by the format '" + std::string(format) + "'",
                                         dialect_name(DialectType::SQLite)));
  const TemplateSlot slots[] = {{"_ql_s", &text}};
  return fill_template(*sql, slots, true);
}

Expression field_of(Expression node, DateTimeField field) {
  UnaryFunc* u = node.get_as<UnaryFunc>();
  if (!u) return node;
  ExtractFunc x;
  x.this_ = std::move(u->this_);
  x.field = std::move(field);
  return transform_extract(std::move(x));
}

}  // namespace

// SQLite's ROUND reads its digits as a whole number from 0 to 30 (ROUND(1234.5, -2) is 1235.0,
// ROUND(x, '1.9') rounds to one place), where the other dialects round to tens, hundreds: the
// digits SQLite reads, for digits that are a constant however written.
Result<Expression> read_expr(Expression node) {
  if (Function* f = node.get_if<Kind::Function>(); f && f->args.size() == 2 && normalise::iequals(f->name, "ROUND")) {
    const std::optional<std::int64_t> written = normalise::numeric_literal_sign_value(f->args[1]);
    if (const std::optional<std::int64_t> d = normalise::constant_whole_value(f->args[1])) {
      const std::int64_t read = std::clamp<std::int64_t>(*d, 0, 30);
      if (written != read) f->args[1] = int_lit(read);
    }
  }
  return transform_expr(std::move(node));
}

Result<Expression> transform_expr(Expression node) {
  switch (node.kind()) {
    case Kind::Literal:
      if (auto* d = node.get<Kind::Literal>().get_if<Literal::Date>()) return str_lit(d->_0);
      return node;
    case Kind::ILike: {
      LikeOp& op = node.get<Kind::ILike>();
      LikeOp out;
      out.left = unary_func<Kind::Lower>(op.left.clone());
      out.right = unary_func<Kind::Lower>(op.right.clone());
      out.escape = std::move(op.escape);
      out.quantifier = std::move(op.quantifier);
      return Expression::make<Kind::Like>(std::move(out));
    }
    // SQLite's INSTR takes no start and no occurrence: the first occurrence is the only one it finds.
    case Kind::StrPosition: {
      StrPosition& sp = node.get<Kind::StrPosition>();
      if (sp.occurrence) {
        const CompactText* n = number_text(*sp.occurrence);
        if (!n || n->str() != "1")
          return unexpected(Error::unsupported("a search for a later occurrence (STRPOS or INSTR with an occurrence)",
                                               dialect_name(DialectType::SQLite)));
        sp.occurrence.reset();
      }
      if (!sp.position) return node;
      Expression sub = sp.substr ? std::move(*sp.substr) : null_node();
      return instr_from(std::move(sub), std::move(sp.this_), std::move(*sp.position));
    }
    case Kind::Substring:
      node.get<Kind::Substring>().from_for_syntax = false;
      return node;
    case Kind::DateDiff: return date_diff_node(std::move(node));
    case Kind::Add:
    case Kind::Sub: return interval_terms_arithmetic(std::move(node));
    case Kind::DateAdd:
    case Kind::DateSub: return date_add_kind(std::move(node));
    case Kind::LastDay:
    {
      LastDayFunc& f = node.get<Kind::LastDay>();
      if (f.unit) return node;
      // The walk has rewritten the operand; a cast to a date or timestamp in it reads as a number.
      return call("DATE", args_of(clock_value(std::move(f.this_)), str_lit("start of month"), str_lit("+1 months"), str_lit("-1 days")));
    }
    case Kind::Trim: return trim_call(node.get<Kind::Trim>());
    // SQLite has no integer division of its own; the cast truncates toward zero, as DIV does.
    case Kind::IntDiv: {
      BinaryFunc& f = node.get<Kind::IntDiv>();
      return cast_node(binary<Kind::Div>(paren_if_arithmetic(std::move(f.this_)), paren_if_arithmetic(std::move(f.expression))), integer_type());
    }
    // SQLite has no exclusive or: the bits of either operand but not of both.
    case Kind::BitwiseXor: {
      BinaryOp& op = node.get<Kind::BitwiseXor>();
      Expression either = paren(binary<Kind::BitwiseOr>(op.left.clone(), op.right.clone()));
      Expression both = paren(binary<Kind::BitwiseAnd>(std::move(op.left), std::move(op.right)));
      return paren(binary<Kind::Sub>(std::move(either), std::move(both)));
    }
    case Kind::LogicalAnd:
    case Kind::LogicalOr: {
      AggFunc& f = *node.get_as<AggFunc>();
      if (f.filter || !f.order_by.empty()) return node;
      return call(node.is(Kind::LogicalAnd) ? "MIN" : "MAX", args_of(std::move(f.this_)));
    }
    case Kind::Greatest: return call("MAX", std::move(node.get<Kind::Greatest>().expressions));
    case Kind::Least: return call("MIN", std::move(node.get<Kind::Least>().expressions));
    // IfFunc keeps its kind: SQLite's writer names it IIF, and as a plain IIF call a SQLite
    // source's conditional would reach other targets under a name they lack.
    case Kind::Nvl: {
      BinaryFunc& f = node.get<Kind::Nvl>();
      return binary_func<Kind::IfNull>(std::move(f.this_), std::move(f.expression));
    }
    // INTERVAL has integer affinity here: CAST('1 day' AS INTERVAL) would be the number 1.
    case Kind::Cast:
      if (node.get<Kind::Cast>().to.is<DataType::Interval>())
        return unexpected(Error::unsupported("a cast to an interval", dialect_name(DialectType::SQLite)));
      return node;
    // SQLite gives a type named STRING numeric affinity: CAST(x AS STRING) would read '10' as 10.
    case Kind::TryCast: return safe_cast(std::move(node.get<Kind::TryCast>()));
    case Kind::SafeCast: return safe_cast(std::move(node.get<Kind::SafeCast>()));
    case Kind::Any:
    case Kind::All: {
      if (auto r = quantified(node)) return std::move(*r);
      return node;
    }
    case Kind::NextDay: {
      BinaryFunc& f = node.get<Kind::NextDay>();
      if (auto r = next_day(f.this_, f.expression)) return std::move(*r);
      return node;
    }
    case Kind::SplitPart: {
      SplitPart& p = node.get<Kind::SplitPart>();
      if (!p.delimiter || !p.part_index) return node;
      if (auto r = split_part(p.this_, *p.delimiter, *p.part_index)) return std::move(*r);
      return node;
    }
    case Kind::ConcatWs: {
      ConcatWs& c = node.get<Kind::ConcatWs>();
      std::vector<Expression> args = args_of(c.separator.clone());
      for (Expression& e : c.expressions) args.push_back(e.clone());
      if (auto r = concat_ws(args)) return std::move(*r);
      return node;
    }
    case Kind::Table: return table_hints(std::move(node));
    case Kind::CountIf: {
      AggFunc& f = node.get<Kind::CountIf>();
      return count_where(call("IIF", args_of(std::move(f.this_), int_lit(1), null_node())), std::move(f.filter));
    }
    case Kind::Random:
    case Kind::Rand: return call("RANDOM");
    case Kind::CreateTable: {
      TableRef& name = node.get<Kind::CreateTable>().name;
      if (name.schema && !name.catalog && normalise::iequals(name.schema->name, "public")) name.schema.reset();
      return serial_columns(std::move(node));
    }
    case Kind::AlterTable: return serial_added_column(std::move(node));
    case Kind::Pragma: {
      Pragma& p = node.get<Kind::Pragma>();
      if (p.value || p.args.size() == 1) p.use_assignment_syntax = true;
      return node;
    }
    case Kind::Function: {
      Function& f = node.get<Kind::Function>();
      if (normalise::iequals(f.name, "MAKE_DATE") && f.args.size() == 3) return make_date(f.args);
      return transform_function(std::move(f));
    }
    // Snowflake's FLATTEN over JSON text as json_each.
    case Kind::Lateral:
    case Kind::Alias: {
      auto each = snowflake::flatten_as_table_function(node, "JSON_EACH");
      if (!each) return unexpected(std::move(each).error());
      if (*each) return std::move(**each);
      return node;
    }
    case Kind::AggregateFunction: return aggregate(std::move(node));
    case Kind::Extract: return transform_extract(std::move(node.get<Kind::Extract>()));
    // SQLite has no YEAR, MONTH, DAY ... functions: the field through STRFTIME.
    case Kind::Year: return field_of(std::move(node), DTF(DTF::Year{}));
    case Kind::Month: return field_of(std::move(node), DTF(DTF::Month{}));
    case Kind::Day:
    case Kind::DayOfMonth: return field_of(std::move(node), DTF(DTF::Day{}));
    case Kind::DayOfYear: return field_of(std::move(node), DTF(DTF::DayOfYear{}));
    case Kind::Hour: return field_of(std::move(node), DTF(DTF::Hour{}));
    case Kind::Minute: return field_of(std::move(node), DTF(DTF::Minute{}));
    // The whole second, which %S writes (EXTRACT's keeps the fraction).
    case Kind::Second: {
      UnaryFunc* u = node.get_as<UnaryFunc>();
      if (!u) return node;
      return cast_node(strftime_call("%S", std::move(u->this_)), integer_type());
    }
    case Kind::Quarter: return field_of(std::move(node), DTF(DTF::Quarter{}));
    case Kind::DateTrunc: return transform_date_trunc(std::move(node.get<Kind::DateTrunc>()));
    // As for CONCAT calls: || binds tighter than arithmetic in SQLite.
    case Kind::Concat: {
      BinaryOp& op = node.get<Kind::Concat>();
      op.left = paren_if_arithmetic_or_modulo(std::move(op.left));
      op.right = paren_if_arithmetic_or_modulo(std::move(op.right));
      return node;
    }
    case Kind::DPipe: {
      DPipe& d = node.get<Kind::DPipe>();
      d.this_ = paren_if_arithmetic_or_modulo(std::move(d.this_));
      d.expression = paren_if_arithmetic_or_modulo(std::move(d.expression));
      return node;
    }
    case Kind::StrToDate: {
      const StrToDate& d = node.get<Kind::StrToDate>();
      if (!d.format || d.safe) return node;
      return date_by_format(d.this_, *d.format, false);
    }
    case Kind::StrToTime: {
      const StrToTime& t = node.get<Kind::StrToTime>();
      if (t.zone || t.safe || t.target_type) return node;
      return date_by_format(t.this_, t.format, true);
    }
    default: return node;
  }
}

// The kinds of transform_expr's cases, which the walk hands over; keep the two lists alike.
bool transform_acts_on(Kind k) noexcept {
  switch (k) {
    case Kind::Add: case Kind::AggregateFunction: case Kind::Alias: case Kind::All: case Kind::AlterTable:
    case Kind::Any: case Kind::BitwiseXor: case Kind::Cast: case Kind::Concat: case Kind::ConcatWs: case Kind::CountIf:
    case Kind::CreateTable: case Kind::DPipe: case Kind::DateAdd: case Kind::DateDiff: case Kind::DateSub:
    case Kind::DateTrunc: case Kind::Day: case Kind::DayOfMonth: case Kind::DayOfYear: case Kind::Extract:
    case Kind::Function: case Kind::Greatest: case Kind::Hour: case Kind::ILike: case Kind::IntDiv:
    case Kind::LastDay: case Kind::Lateral: case Kind::Least: case Kind::Literal: case Kind::LogicalAnd:
    case Kind::LogicalOr: case Kind::Minute: case Kind::Month: case Kind::NextDay: case Kind::Nvl: case Kind::Second:
    case Kind::Pragma: case Kind::Quarter: case Kind::Rand: case Kind::Random: case Kind::SafeCast: case Kind::SplitPart:
    case Kind::StrPosition: case Kind::StrToDate: case Kind::StrToTime: case Kind::Sub: case Kind::Substring:
    case Kind::Table: case Kind::Trim: case Kind::TryCast: case Kind::Year:
      return true;
    default: return false;
  }
}


// Only the commonest kinds are told apart: any other node counts as changed. Each test is the
// condition under which transform_expr's case returns the node untouched.
bool transform_keeps(const Expression& node) noexcept {
  switch (node.kind()) {
    case Kind::Literal: return !node.get<Kind::Literal>().get_if<Literal::Date>();
    case Kind::Cast: return !node.get<Kind::Cast>().to.is<DataType::Interval>();
    case Kind::Table: {
      const TableRef& t = node.get<Kind::Table>();
      return std::none_of(t.hints.begin(), t.hints.end(), [](const Expression& h) { return h.is(Kind::IndexTableHint); });
    }
    case Kind::Add:
    case Kind::Sub: {
      const BinaryOp& op = node.is(Kind::Sub) ? node.get<Kind::Sub>() : node.get<Kind::Add>();
      const Expression* times = nullptr;
      const auto interval_like = [&times](const Expression& e) {
        return e.is(Kind::Interval) || interval_factor(e, times) || is_make_interval(e);
      };
      return !interval_like(op.left) && !interval_like(op.right);
    }
    case Kind::Alias:
    case Kind::Lateral: return !snowflake::may_be_flatten_site(node);
    case Kind::Substring: return !node.get<Kind::Substring>().from_for_syntax;
    default: return false;
  }
}


Result<Expression> other_dialect_form(Expression node) {
  switch (node.kind()) {
    case Kind::Function: {
      Function& f = node.get<Kind::Function>();
      const std::string name = upper(f.name);
      auto& a = f.args;
      if ((name == "LPAD" || name == "RPAD") && (a.size() == 2 || a.size() == 3)) {
        std::optional<Expression> fill;
        if (a.size() == 3) fill = std::move(a[2]);
        if (auto r = pad_text(a[0], a[1], fill, name == "RPAD")) return std::move(*r);
        if (fill) a[2] = std::move(*fill);
      }
      if (name == "REPEAT" && a.size() == 2) return repeated_text(std::move(a[0]), std::move(a[1]));
      if (name == "STRTOK") {
        if (auto r = string_token(a)) return std::move(*r);
      }
      // The bytes of the text's UTF-8 form, which LENGTH counts in a BLOB (OCTET_LENGTH is newer
      // than many SQLite builds, BIT_LENGTH was never one of its calls).
      if ((name == "OCTET_LENGTH" || name == "BIT_LENGTH") && a.size() == 1) {
        Expression bytes = unary_func<Kind::Length>(cast_node(std::move(a[0]), DataType(DataType::Blob{})));
        if (name == "OCTET_LENGTH") return bytes;
        return binary<Kind::Mul>(std::move(bytes), int_lit(8));
      }
      // A variant path gives JSON, as the arrow does (a number as its text, a string quoted);
      // JSON_EXTRACT would give SQL values.
      if (name == "GET_PATH" && a.size() == 2) {
        if (auto rooted = rooted_json_path(a[1])) return json_arrow(Kind::JsonExtract, std::move(a[0]), *rooted);
      }
      return node;
    }
    case Kind::Lpad: case Kind::Rpad: {
      const bool right = node.is(Kind::Rpad);
      PadFunc& p = *node.get_as<PadFunc>();
      if (auto r = pad_text(p.this_, p.length, p.fill, right)) return std::move(*r);
      return node;
    }
    case Kind::Repeat: {
      RepeatFunc& r = node.get<Kind::Repeat>();
      return repeated_text(std::move(r.this_), std::move(r.times));
    }
    case Kind::Floor: return rounded_to_places<Kind::Floor>(std::move(node));
    case Kind::Ceil: return rounded_to_places<Kind::Ceil>(std::move(node));
    case Kind::AtTimeZone: return at_utc(std::move(node));
    case Kind::Subquery: return outer_modifiers_on_select(std::move(node));
    default: return node;
  }
}

// Whether other_dialect_form could answer the node with another: a test with no false negatives,
// so that a statement without such a node is left as it is, unwalked.
bool may_take_other_dialect_form(const Expression& node) {
  switch (node.kind()) {
    case Kind::Function: {
      const std::string& name = node.get<Kind::Function>().name;
      // A name past ASCII may still upper-case to one of the names.
      for (char c : name)
        if (static_cast<unsigned char>(c) >= 0x80) return true;
      return normalise::iequals(name, "LPAD") || normalise::iequals(name, "RPAD") || normalise::iequals(name, "REPEAT") ||
             normalise::iequals(name, "STRTOK") || normalise::iequals(name, "GET_PATH") ||
             normalise::iequals(name, "OCTET_LENGTH") || normalise::iequals(name, "BIT_LENGTH");
    }
    case Kind::Lpad: case Kind::Rpad: case Kind::Repeat: case Kind::Floor: case Kind::Ceil: case Kind::AtTimeZone: return true;
    case Kind::Subquery: {
      const Subquery& q = node.get<Kind::Subquery>();
      return !q.alias && !q.lateral && !q.modifiers_inside && (q.order_by || q.limit || q.offset);
    }
    default: return false;
  }
}

Result<Expression> walk_other_dialect_forms(Expression statement, bool* changed) {
  if (!any_node_where(statement, may_take_other_dialect_form)) {
    if (changed) *changed = false;
    return statement;
  }
  // The kinds of other_dialect_form's cases; keep the two lists alike.
  return rewrite_walk(std::move(statement),
                      acting_on({Kind::Function, Kind::Lpad, Kind::Floor, Kind::Ceil, Kind::AtTimeZone, Kind::Subquery},
                                other_dialect_form));
}

Expression variant_path_cast(Expression node) {
  Cast* c = node.get_if<Kind::Cast>();
  if (!c || c->format || c->default_ || !is_scalar_type(c->to)) return node;
  // A rounding integer cast holds the path in ROUND.
  Expression* value = &c->this_;
  if (Function* r = value->get_if<Kind::Function>(); r && r->args.size() == 1 && upper(r->name) == "ROUND") value = &r->args[0];
  Function* f = value->get_if<Kind::Function>();
  if (!f || f->args.size() != 2 || upper(f->name) != "GET_PATH") return node;
  std::optional<std::string> rooted = rooted_json_path(f->args[1]);
  if (!rooted) return node;
  *value = json_arrow(Kind::JsonExtractScalar, std::move(f->args[0]), *rooted);
  return node;
}

Result<Expression> walk_variant_path_casts(Expression statement) {
  return rewrite_walk(std::move(statement), variant_path_cast);
}

}  // namespace vernatic::sqlite
