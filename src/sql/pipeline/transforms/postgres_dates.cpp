// The PostgreSQL date and time rules: interval arithmetic, differences through EXTRACT and
// AGE, truncation, epochs, and the date calls of other dialects.
#include <string>
#include <utility>

#include "sql/pipeline/kit/date_formats.hpp"
#include "sql/pipeline/kit/walk.hpp"
#include "sql/pipeline/kit/xform_builders.hpp"
#include "sql/pipeline/transforms/postgres.hpp"

namespace vernatic::postgres {
namespace {

using namespace xform;
using IU = IntervalUnit;
using DTF = DateTimeField;

constexpr std::string_view kUnitNames[] = {"YEAR", "QUARTER", "MONTH", "WEEK", "DAY", "HOUR",
                                           "MINUTE", "SECOND", "MILLISECOND", "MICROSECOND", "NANOSECOND"};

std::string_view unit_name(IU u) { return kUnitNames[static_cast<std::size_t>(u)]; }

std::optional<IU> unit_of_name(std::string_view name) {
  for (std::size_t i = 0; i < std::size(kUnitNames); ++i)
    if (kUnitNames[i] == name) return static_cast<IU>(i);
  return std::nullopt;
}

Expression custom_extract(std::string_view field, Expression e) { return extract(DTF(DTF::Custom{std::string(field)}), std::move(e)); }

Expression age_of_timestamps(const Expression& a, const Expression& b) {
  return call("AGE", args_of(cast_to_timestamp(a.clone()), cast_to_timestamp(b.clone())));
}
Expression timestamp_difference(const Expression& a, const Expression& b) {
  return binary<Kind::Sub>(cast_to_timestamp(a.clone()), cast_to_timestamp(b.clone()));
}

// A unit word of a call: an identifier, an unqualified column or a variable; anything else
// (a string among them) counts as DAY.
std::string unit_text(const Expression& e) {
  if (const Identifier* id = e.get_if<Kind::Identifier>()) return upper(id->name);
  if (const Column* c = e.get_if<Kind::Column>(); c && !c->table()) return upper(c->name.name);
  if (const Var* v = e.get_if<Kind::Var>()) return upper(v->this_);
  return "DAY";
}

// The calls have no exact form for nanoseconds: those, like unknown units, give the AGE.
std::optional<IU> call_unit(const Expression& e) {
  std::optional<IU> u = unit_of_name(unit_text(e));
  if (u == IU::Nanosecond) return std::nullopt;
  return u;
}

bool is_number_or_string(const Expression& e) { return string_text(e) || number_text(e); }

// d + n UNIT: a literal amount reads as an interval of itself, any other as that many units.
Expression add_interval(Expression d, Expression amount, IU unit) {
  if (is_number_or_string(amount)) return binary<Kind::Add>(std::move(d), interval(std::move(amount), unit));
  Expression one = Expression::make<Kind::Interval>();
  one.get<Kind::Interval>().this_ = str_lit("1 " + std::string(unit_name(unit)));
  return binary<Kind::Add>(std::move(d), binary<Kind::Mul>(std::move(one), std::move(amount)));
}

std::string lower_field_name(const DTF& f) {
  auto escaped = [](std::string_view word, std::string_view text) {
    std::string out(word);
    out += "(\"";
    for (char c : text) {
      if (c == '"' || c == '\\') out += '\\', out += c;
      else if (static_cast<unsigned char>(c) < 0x20) {
        static constexpr char kHex[] = "0123456789abcdef";
        out += "\\u{";
        out += kHex[(c >> 4) & 0xF];
        out += kHex[c & 0xF];
        out += '}';
      } else out += c;
    }
    out += "\")";
    return quorlane::base::to_lower_full(out);
  };
  if (const auto* w = f.get_if<DTF::WeekWithModifier>()) return escaped("weekwithmodifier", w->_0);
  if (const auto* c = f.get_if<DTF::Custom>()) return escaped("custom", c->_0);
  return quorlane::base::to_lower_full(f.variant_name());
}

Expression current_timestamp() { return Expression::make<Kind::CurrentTimestamp>(); }

Expression no_parens_call(std::string_view name) {
  Expression e = call(name);
  e.get<Kind::Function>().no_parens = true;
  return e;
}

}  // namespace

Expression cast_to_timestamp(Expression e) { return cast_node(std::move(e), timestamp_type()); }
Expression cast_to_bigint(Expression e) { return cast_node(std::move(e), bigint_type()); }

Expression date_difference(const Expression& later, const Expression& earlier, std::optional<IntervalUnit> unit) {
  auto A = [&] { return age_of_timestamps(later, earlier); };
  auto D = [&] { return timestamp_difference(later, earlier); };
  auto epoch = [&] { return custom_extract("epoch", D()); };
  // Whole units elapsed: the cast to BIGINT alone would round a part unit up.
  auto by = [](Expression x, std::string_view n) { return call("TRUNC", args_of(binary<Kind::Div>(std::move(x), num_lit(n)))); };
  auto times = [](Expression x, std::string_view n) { return binary<Kind::Mul>(std::move(x), num_lit(n)); };
  if (!unit) return A();
  Expression out;
  switch (*unit) {
    case IU::Year: out = custom_extract("year", A()); break;
    case IU::Quarter:
      out = binary<Kind::Add>(times(custom_extract("year", A()), "4"), by(custom_extract("month", A()), "3"));
      break;
    case IU::Month:
      out = binary<Kind::Add>(times(custom_extract("year", A()), "12"), custom_extract("month", A()));
      break;
    case IU::Week: out = by(custom_extract("days", paren(D())), "7"); break;
    case IU::Day: out = by(epoch(), "86400"); break;
    case IU::Hour: out = by(epoch(), "3600"); break;
    case IU::Minute: out = by(epoch(), "60"); break;
    case IU::Second: out = call("TRUNC", args_of(epoch())); break;
    case IU::Millisecond: out = times(epoch(), "1000"); break;
    case IU::Microsecond: out = times(epoch(), "1000000"); break;
    case IU::Nanosecond: out = times(epoch(), "1000000000"); break;
  }
  return cast_to_bigint(std::move(out));
}


namespace {

// The ISO number of a weekday named by its first two letters, as NEXT_DAY reads it.
std::optional<int> iso_weekday(std::string_view name) {
  static constexpr std::string_view kDays[] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};
  if (name.size() < 2) return std::nullopt;
  const std::string head = upper(name.substr(0, 2));
  for (std::size_t i = 0; i < std::size(kDays); ++i)
    if (kDays[i] == head) return static_cast<int>(i) + 1;
  return std::nullopt;
}

// NEXT_DAY(d, 'Friday'): the first such day after d, as d plus 1 to 7 days. A day that is not a
// literal name, or an operand that must not be read twice, keeps the call.
Expression next_day(Expression node) {
  BinaryFunc& f = node.get<Kind::NextDay>();
  const auto* day = string_text(f.expression);
  const std::optional<int> target = day ? iso_weekday(*day) : std::nullopt;
  if (!target || !is_repeatable_operand(f.this_)) return node;
  Expression weekday = cast_node(extract(DTF(DTF::Custom{"ISODOW"}), cast_node(f.this_.clone(), date_type())), int_type());
  Expression ahead = binary<Kind::Sub>(num_lit(std::to_string(*target + 6)), std::move(weekday));
  Expression days = binary<Kind::Add>(binary<Kind::Mod>(paren(std::move(ahead)), num_lit("7")), num_lit("1"));
  return binary<Kind::Add>(cast_node(std::move(f.this_), date_type()), paren(std::move(days)));
}

// The strftime codes TO_CHAR has a template word for; another code would be printed as text.
bool strftime_codes_known(std::string_view f) {
  static constexpr std::string_view kCodes[] = {"%Y", "%m", "%d", "%H", "%M", "%S", "%y", "%j", "%-m", "%-d",
                                                "%-H", "%-I", "%p", "%F", "%T", "%B", "%b", "%A", "%a", "%%"};
  for (std::size_t i = f.find('%'); i != std::string_view::npos; i = f.find('%', i)) {
    bool known = false;
    for (std::string_view code : kCodes)
      if (f.substr(i).starts_with(code)) {
        known = true;
        i += code.size();
        break;
      }
    if (!known) return false;
  }
  return true;
}

// The constructors of a date or time from parts, and how many leading parts each takes as an
// integer: a part the text shows is a number of another type (EXTRACT's numeric, DATE_PART's
// double) finds no such function, so it is cast; the seconds part reads any number.
struct PartsConstructor {
  std::string_view name;
  std::size_t whole_parts;
};
constexpr PartsConstructor kPartsConstructors[] = {
    {"MAKE_DATE", 3}, {"MAKE_TIME", 2}, {"MAKE_TIMESTAMP", 5}, {"MAKE_TIMESTAMPTZ", 5}};

bool shows_fractional_number(const Expression& e) {
  const Expression& x = without_parens(e);
  const Function* f = x.get_if<Kind::Function>();
  return x.is(Kind::Extract) || (f && normalise::iequals(f->name, "DATE_PART"));
}

Expression parts_constructor(std::string_view name, std::vector<Expression> args) {
  for (const PartsConstructor& c : kPartsConstructors) {
    if (c.name != name) continue;
    for (std::size_t i = 0; i < args.size() && i < c.whole_parts; ++i) {
      if (shows_fractional_number(args[i])) args[i] = cast_node(std::move(args[i]), int_type());
    }
  }
  return call(name, std::move(args));
}

}  // namespace

Expression date_node_rule(Expression node) {
  switch (node.kind()) {
    case Kind::DateAdd: {
      DateAddFunc& f = node.get<Kind::DateAdd>();
      return add_interval(std::move(f.this_), std::move(f.interval), f.unit);
    }
    case Kind::DateSub: {
      DateAddFunc& f = node.get<Kind::DateSub>();
      return binary<Kind::Sub>(std::move(f.this_), interval(std::move(f.interval), f.unit));
    }
    case Kind::DateDiff: {
      DateDiffFunc& f = node.get<Kind::DateDiff>();
      return date_difference(f.this_, f.expression, f.unit.value_or(IU::Day));
    }
    case Kind::LastDay: {
      LastDayFunc& f = node.get<Kind::LastDay>();
      Expression month_start = call("DATE_TRUNC", args_of(str_lit("month"), std::move(f.this_)));
      Expression next = binary<Kind::Add>(std::move(month_start), interval(str_lit("1"), IU::Month));
      Expression last = binary<Kind::Sub>(std::move(next), interval(str_lit("1"), IU::Day));
      Expression out = cast_node(std::move(last), date_type());
      out.get<Kind::Cast>().double_colon_syntax = true;
      return out;
    }
    case Kind::TimestampTrunc: {
      DateTruncFunc& f = node.get<Kind::TimestampTrunc>();
      return call("DATE_TRUNC", args_of(str_lit(lower_field_name(f.unit)), std::move(f.this_)));
    }
    case Kind::TimeToUnix: return call("DATE_PART", args_of(str_lit("epoch"), std::move(node.get<Kind::TimeToUnix>().this_)));
    case Kind::UnixToTime: {
      // TO_TIMESTAMP reads seconds: milli- and microsecond counts are scaled down first.
      UnixToTime& u = node.get<Kind::UnixToTime>();
      Expression seconds = std::move(u.this_);
      if (u.scale && *u.scale > 0 && *u.scale <= 9)
        seconds = binary<Kind::Div>(paren_if_arithmetic(std::move(seconds)),
                                    num_lit("1" + std::string(static_cast<std::size_t>(*u.scale), '0') + ".0"));
      return call("TO_TIMESTAMP", args_of(std::move(seconds)));
    }
    case Kind::MakeTimestamp: {
      MakeTimestampFunc& m = node.get<Kind::MakeTimestamp>();
      return parts_constructor("MAKE_TIMESTAMP", args_of(std::move(m.year), std::move(m.month), std::move(m.day),
                                            std::move(m.hour), std::move(m.minute), std::move(m.second)));
    }
    case Kind::TimeFromParts: {
      TimeFromParts& t = node.get<Kind::TimeFromParts>();
      std::vector<Expression> args;
      for (auto* part : {&t.hour, &t.min, &t.sec})
        if (*part) args.push_back(std::move(**part));
      return parts_constructor("MAKE_TIME", std::move(args));
    }
    case Kind::ToDate: {
      ToDateFunc& f = node.get<Kind::ToDate>();
      std::vector<Expression> args = args_of(std::move(f.this_));
      if (f.format) args.push_back(std::move(*f.format));
      return call("TO_DATE", std::move(args));
    }
    case Kind::ToTimestamp: {
      ToTimestampFunc& f = node.get<Kind::ToTimestamp>();
      std::vector<Expression> args = args_of(std::move(f.this_));
      if (f.format) args.push_back(std::move(*f.format));
      return call("TO_TIMESTAMP", std::move(args));
    }
    case Kind::CurrentDate: return no_parens_call("CURRENT_DATE");
    case Kind::CurrentTimestamp: return no_parens_call("CURRENT_TIMESTAMP");
    case Kind::NextDay: return next_day(std::move(node));
    default: return node;
  }
}

Expression date_function(Function& f, std::string_view name, bool& matched) {
  const std::size_t n = f.args.size();
  auto& a = f.args;
  matched = true;
  for (const PartsConstructor& c : kPartsConstructors)
    if (name == c.name) return parts_constructor(c.name, std::move(a));
  if (name == "NOW" || name == "GETDATE" || name == "SYSDATETIME") return current_timestamp();
  if (name == "DATEADD" && n == 3) {
    // The unit decides the amount's meaning; a unit that is not a known word keeps the call.
    std::optional<IU> unit = unit_of_name(unit_text(a[0]));
    if (unit && !string_text(a[0])) return add_interval(std::move(a[2]), std::move(a[1]), *unit);
  }
  // Two arguments count days between dates; AGE would give an interval instead.
  if (name == "DATEDIFF" && n == 2)
    return binary<Kind::Sub>(cast_node(std::move(a[0]), date_type()), cast_node(std::move(a[1]), date_type()));
  if (name == "DATEDIFF" && n >= 3) return date_difference(a[2], a[1], call_unit(a[0]));
  // TIMESTAMPDIFF counts whole units like DATEDIFF does; AGE would give an interval instead.
  if (name == "TIMESTAMPDIFF" && n >= 3) return date_difference(a[2], a[1], call_unit(a[0]));
  if (name == "UNIX_TIMESTAMP" && n == 0) return call("DATE_PART", args_of(str_lit("epoch"), current_timestamp()));
  if (name == "UNIX_TIMESTAMP" && n == 1) return call("DATE_PART", args_of(str_lit("epoch"), std::move(a[0])));
  if (name == "FROM_UNIXTIME") return call("TO_TIMESTAMP", std::move(a));
  // FORMAT_DATE('%F', d): a literal format whose every code has a template word.
  if (name == "FORMAT_DATE" && n == 2) {
    if (const auto* format = string_text(a[0]); format && strftime_codes_known(*format))
      return call("TO_CHAR", args_of(std::move(a[1]), str_lit(normalise::strftime_to_postgres(*format))));
  }
  // TO_TIMESTAMP gives a zoned timestamp; the parsers it stands for give a plain one.
  if (name == "STRPTIME" && n == 2) {
    if (const CompactText* format = string_text(a[1])) {
      Expression parsed = call("TO_TIMESTAMP", args_of(std::move(a[0]), str_lit(normalise::strftime_to_postgres(*format))));
      return cast_node(std::move(parsed), timestamp_type());
    }
  }
  matched = false;
  return Expression();
}

namespace {

bool is_zoned(const Expression& e) {
  if (e.is(Kind::AtTimeZone) || e.is(Kind::CurrentTimestamp)) return true;
  const Cast* c = e.get_if<Kind::Cast>();
  if (!c) return false;
  if (const auto* t = c->to.get_if<DataType::Timestamp>()) return t->timezone;
  const auto* custom = c->to.get_if<DataType::Custom>();
  return custom && normalise::iequals(custom->name, "timestamptz");
}

bool is_unit_word(const Expression& e) {
  if (e.is(Kind::Var) || e.is(Kind::Identifier)) return true;
  const Column* c = e.get_if<Kind::Column>();
  return c && !c->table();
}

}  // namespace

Expression plain_date_trunc(Expression node) {
  Function* f = node.get_if<Kind::Function>();
  if (!f || f->args.size() != 2 || !normalise::iequals(f->name, "DATE_TRUNC")) return node;
  if (string_text(f->args[0])) {
    // A time truncates to an interval, which no timestamp cast reads.
    const Cast* of = f->args[1].get_if<Kind::Cast>();
    if (is_zoned(f->args[1]) || (of && of->to.is<DataType::Time>())) return node;
    return cast_node(std::move(node), timestamp_type());
  }
  // A week's start comes back a date already (BigQuery's weeks are moved onto Monday's).
  if (is_unit_word(f->args[1]) && unit_text(f->args[1]) != "WEEK" && unit_text(f->args[1]) != "ISOWEEK")
    return cast_node(std::move(node), date_type());
  return node;
}

Result<Expression> walk_plain_date_trunc(Expression statement) {
  return rewrite_walk(std::move(statement), plain_date_trunc);
}

}  // namespace vernatic::postgres
