// Date and time functions: date parts, date arithmetic and differences, truncation and time
// slices, Unix time, constructors of dates, times and timestamps, the current date-time values,
// series generators and time zones.
#include <string>

#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "sql/ast/date_time_fields.hpp"
#include "sql/generator/function_call.hpp"
#include "sql/generator/internal.hpp"

namespace vernatic {

using generator::keyword_call;
using generator::KeywordArg;

namespace {

// The keyword of a date part that carries no text of its own; empty for those that do.
std::string_view date_part_word(const DateTimeField& f, const GeneratorDialectFacts& facts) {
  using F = DateTimeField;
  // The match is on the field's type, not on a value. WeekWithModifier and Custom reach the last
  // branch and give an empty view, so both callers deal with those two before they ask for a word.
  // The two day words come from facts, so a target can spell them its own way.
  return std::visit(
      [&](const auto& v) -> std::string_view {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, F::Year>) return "YEAR";
        else if constexpr (std::is_same_v<T, F::Month>) return "MONTH";
        else if constexpr (std::is_same_v<T, F::Day>) return "DAY";
        else if constexpr (std::is_same_v<T, F::Hour>) return "HOUR";
        else if constexpr (std::is_same_v<T, F::Minute>) return "MINUTE";
        else if constexpr (std::is_same_v<T, F::Second>) return "SECOND";
        else if constexpr (std::is_same_v<T, F::Millisecond>) return "MILLISECOND";
        else if constexpr (std::is_same_v<T, F::Microsecond>) return "MICROSECOND";
        else if constexpr (std::is_same_v<T, F::DayOfWeek>) return facts.day_of_week_part;
        else if constexpr (std::is_same_v<T, F::DayOfYear>) return facts.day_of_year_part;
        else if constexpr (std::is_same_v<T, F::Week>) return "WEEK";
        else if constexpr (std::is_same_v<T, F::Quarter>) return "QUARTER";
        else if constexpr (std::is_same_v<T, F::Epoch>) return "EPOCH";
        else if constexpr (std::is_same_v<T, F::Timezone>) return "TIMEZONE";
        else if constexpr (std::is_same_v<T, F::TimezoneHour>) return "TIMEZONE_HOUR";
        else if constexpr (std::is_same_v<T, F::TimezoneMinute>) return "TIMEZONE_MINUTE";
        else if constexpr (std::is_same_v<T, F::Date>) return "DATE";
        else if constexpr (std::is_same_v<T, F::Time>) return "TIME";
        else return {};
      },
      f.v);
}

// The lower-case part words of the targets that read EXTRACT's part as a name of their own:
// the short day-of-week and day-of-year forms, whatever the target's keyword for them.
void write_lower_date_part(Generator& g, const DateTimeField& f) {
  // The modifier is copied as it stands; only the word week and its parentheses are fixed here, so
  // a modifier MONDAY gives week(MONDAY).
  if (const auto* w = f.get_if<DateTimeField::WeekWithModifier>()) {
    g.write_text("week(");
    g.write_text(w->_0);
    g.write_text(")");
    return;
  }
  if (const auto* c = f.get_if<DateTimeField::Custom>()) {
    // A field the reader knows by this word is written as that field, so the text reads back as itself.
    if (std::optional<DateTimeField> known = known_date_time_field(c->_0)) return write_lower_date_part(g, *known);
    g.write_text(c->_0);
    return;
  }
  // Default-constructed facts supply the short day words, so the target's own day_of_week_part and
  // day_of_year_part play no part here. Being static, the object is built once and outlives any
  // view taken from it.
  static const GeneratorDialectFacts kShortForms{};
  std::string word(date_part_word(f, kShortForms));
  for (char& c : word) c = generator::ascii_lower(c);
  g.write_text(word);
}

// A child written next to an operator the writer adds (x / POWER(10, 3), n * INTERVAL '1 DAY'):
// anything but a name, a constant or a call goes in parentheses, so that it keeps its grouping.
GenStatus operand(Generator& g, const Expression& e) {
  // With a scale of 3, the value a + b must come out as (a + b) / POWER(10, 3); without the
  // parentheses only b would be divided. A kind missing from this list costs at most a redundant
  // pair of parentheses, while one wrongly added could change the grouping.
  switch (e.kind()) {
    case Kind::Column:
    case Kind::Identifier:
    case Kind::Dot:
    case Kind::Literal:
    case Kind::Boolean:
    case Kind::Null:
    case Kind::Placeholder:
    case Kind::Parameter:
    case Kind::Paren:
    case Kind::Function: return g.generate_subexpression(e);
    default: return g.parens([&] { return g.generate_subexpression(e); });
  }
}

// The test is for presence, not for zero: a precision of 0 is written as (0), and an absent one
// writes nothing.
void write_precision(Generator& g, const std::optional<std::uint32_t>& p) {
  if (p) g.write_text("(" + std::to_string(*p) + ")");
}

}  // namespace

// ---------------------------------------------------------------- date parts

void Generator::write_date_part(const DateTimeField& field) {
  // This case must come before the general lookup, which has no word for a week with a modifier. A
  // modifier MONDAY gives WEEK(MONDAY).
  if (const auto* w = field.get_if<DateTimeField::WeekWithModifier>()) {
    kw("WEEK");
    output += '(';
    output += w->_0;
    output += ')';
    return;
  }
  // A custom word that names a known field goes through this method again as that field, and so
  // gets the target's keyword for it. An unknown word is copied unchanged.
  if (const auto* c = field.get_if<DateTimeField::Custom>()) {
    if (std::optional<DateTimeField> known = known_date_time_field(c->_0)) return write_date_part(*known);
    output += c->_0;
    return;
  }
  kw(date_part_word(field, *facts_));
}

// Only the EXTRACT form goes through this choice. DATEPART, LAST_DAY and DATE_TRUNC call
// write_date_part directly, so extract_parts_lower does not change them.
void Generator::write_extract_part(const DateTimeField& field) {
  if (facts_->extract_parts_lower) {
    write_lower_date_part(*this, field);
  } else {
    write_date_part(field);
  }
}

GenStatus Generator::visit_Extract(const ExtractFunc& x) {
  // The same node has two shapes: DATEPART(part, x), with a comma, and EXTRACT(part FROM x). This
  // one is tested first and returns, so it wins when both extract facts are set.
  if (facts_->extract_as_datepart) {
    kw("DATEPART");
    output += '(';
    write_date_part(x.field);
    output += ", ";
    QL_GEN_TRY(generate_subexpression(x.this_));
    output += ')';
    return {};
  }
  kw("EXTRACT");
  output += '(';
  write_extract_part(x.field);
  sp_kw_sp("FROM");
  QL_GEN_TRY(generate_subexpression(x.this_));
  output += ')';
  return {};
}

GenStatus Generator::visit_LastDay(const LastDayFunc& x) {
  write_call_name("LAST_DAY");
  output += '(';
  QL_GEN_TRY(generate_subexpression(x.this_));
  if (x.unit) {
    output += ", ";
    // Such targets get the bare word: a unit of WEEK(MONDAY) is written as WEEK. Other units, and
    // other targets, keep the full part.
    if (facts_->last_day_week_without_modifier && x.unit->is<DateTimeField::WeekWithModifier>()) {
      kw("WEEK");
    } else {
      write_date_part(*x.unit);
    }
  }
  output += ')';
  return {};
}

GenStatus Generator::visit_Week(const Week& x) { return keyword_call(*this, "WEEK", x.this_, x.mode); }

GenStatus Generator::visit_Dayname(const Dayname& x) { return keyword_call(*this, "DAYNAME", x.this_); }
GenStatus Generator::visit_Monthname(const Monthname& x) { return keyword_call(*this, "MONTHNAME", x.this_); }

// ---------------------------------------------------------------- date arithmetic

namespace {

// An amount that an interval string reads as its quantity: a number or a string, or a negated
// number.
bool interval_text_amount(const Expression& e) {
  // Only a negated number passes. A negated string or a negated column fails and is written as a
  // product with a one-unit interval instead.
  if (const UnaryOp* neg = e.get_if<Kind::Neg>()) {
    const Literal* l = neg->this_.get_if<Kind::Literal>();
    return l && l->is<Literal::Number>();
  }
  const Literal* l = e.get_if<Kind::Literal>();
  return l && (l->is<Literal::Number>() || l->is<Literal::String>());
}

// The text of a string amount that holds a plain decimal number ('5', '-2.5'): the interval
// string takes it as the quantity. Quoted whole, it would make the interval string unreadable.
const CompactText* numeric_string_amount(const Expression& e) {
  // The result points into the expression itself, so it is valid only as long as that expression
  // lives. A null result means that the amount is not a string or that its text is not a plain
  // decimal.
  const Literal* lit = e.get_if<Kind::Literal>();
  const auto* str = lit ? lit->get_if<Literal::String>() : nullptr;
  const CompactText* text = str ? &str->_0 : nullptr;
  if (!text || text->empty()) return nullptr;
  // A leading minus is skipped once and a plus is not accepted. For '-2.5' the loop starts at 2,
  // counts two digits and one point, and the text is returned; '1.2.3' stops at the second point.
  std::size_t i = (*text)[0] == '-' ? 1 : 0;
  std::size_t digits = 0;
  bool point = false;
  for (; i < text->size(); ++i) {
    const char c = (*text)[i];
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return nullptr;
    }
  }
  // A digit is required, so '-', '.' and '-.' are refused although each of their characters is
  // allowed.
  return digits > 0 ? text : nullptr;
}

// Writes one addition or subtraction in the shape the target wants: a call with the quoted unit
// first, an operator with an interval string, or a call with an INTERVAL argument. The two call
// shapes tell adding from subtracting by name alone; subtract matters only where an operator is
// written.
GenStatus write_date_add(Generator& g, std::string_view name, bool subtract, const DateAddFunc& x) {
  switch (g.facts().date_add_form) {
    case DateAddForm::UnitFirst:
      g.kw(name);
      g.write_text("('");
      g.write_interval_unit(x.unit, false);
      g.write_text("', ");
      // The amount must be a whole number of units.
      if (generator::is_integer_expression(x.interval)) {
        QL_GEN_TRY(g.generate_subexpression(x.interval));
      } else {
        g.kw("CAST");
        g.write_text("(");
        QL_GEN_TRY(g.generate_subexpression(x.interval));
        g.sp_kw("AS");
        g.sp_kw("BIGINT");
        g.write_text(")");
      }
      g.write_text(", ");
      QL_GEN_TRY(g.generate_subexpression(x.this_));
      g.write_text(")");
      return {};
    case DateAddForm::IntervalString: {
      QL_GEN_TRY(g.generate_subexpression(x.this_));
      g.write_text(subtract ? " - " : " + ");
      // Targets that read quarters in an interval skip this block and use the general path below.
      // For the others the unit becomes MONTH, so the count has to be multiplied by three in one
      // of the two ways here.
      if (x.unit == IntervalUnit::Quarter && !g.facts().interval_quarters) {
        // A text with no quarters counts three months each.
        if (const std::optional<std::string> months = generator::quarters_as_months(x.interval)) {
          g.kw("INTERVAL");
          g.write_text(" '" + *months + " ");
          g.write_interval_unit(IntervalUnit::Month, false);
          g.write_text("'");
          return {};
        }
        // Reached when no month count could be worked out in advance. The target does the
        // multiplication: n * INTERVAL '3 MONTH' with n = 2 makes 6 months. A compound amount such
        // as a + b needs the parentheses that operand adds, or only b would be multiplied.
        QL_GEN_TRY(operand(g, x.interval));
        g.write_text(" * ");
        g.kw("INTERVAL");
        g.write_text(" '3 ");
        g.write_interval_unit(IntervalUnit::Month, false);
        g.write_text("'");
        return {};
      }
      // This test guards the rest of the case: below it the amount is a number, a string or a
      // negated number, whose text can stand inside the quotes.
      if (!interval_text_amount(x.interval)) {
        // Inside the interval string any other amount would be read as text, not evaluated:
        // n * INTERVAL '1 DAY' counts it instead.
        QL_GEN_TRY(operand(g, x.interval));
        g.write_text(" * ");
        g.kw("INTERVAL");
        g.write_text(" '1 ");
        g.write_interval_unit(x.unit, false);
        g.write_text("'");
        return {};
      }
      g.kw("INTERVAL");
      g.write_text(" '");
      // The string's content is used without its own quotes, so an amount '5' with the unit DAY
      // gives INTERVAL '5 DAY'.
      if (const CompactText* number = numeric_string_amount(x.interval)) {
        g.write_text(*number);
        g.sp();
        g.write_interval_unit(x.unit, false);
        g.write_text("'");
        return {};
      }
      // The amount's own text inside the interval string; what it would report as unsupported
      // stays with the generator that wrote it.
      Generator inner = Generator::with_config(g.shared_config());
      auto text = inner.generate(x.interval);
      // A failure here is passed up after the date, the operator and the opening quote have
      // already been written, so a caller that gets an error must not use the text in g.
      if (!text) return unexpected(std::move(text).error());
      std::string doubled;
      doubled.reserve(text->size());
      // The amount's text lands inside a quoted string, so each single quote in it is doubled; a
      // lone one would end the interval string early. The reserved size covers text without
      // quotes, and the string grows when there are some.
      for (char c : *text) {
        doubled += c;
        if (c == '\'') doubled += '\'';
      }
      g.write_text(doubled);
      g.sp();
      g.write_interval_unit(x.unit, false);
      g.write_text("'");
      return {};
    }
    // This form leaves the switch for the common tail below, which writes for example DATE_ADD(x,
    // INTERVAL 5 DAY).
    case DateAddForm::Call: break;
  }
  g.write_call_name(name);
  g.write_text("(");
  QL_GEN_TRY(g.generate_subexpression(x.this_));
  g.write_text(", ");
  g.kw("INTERVAL");
  g.sp();
  // as_text owns the replacement amount when there is one, and amount is a reference to it or to
  // the node's own interval. The optional must therefore stay in scope until the last use of
  // amount.
  const std::optional<Expression> as_text = generator::interval_count_as_read(g, x.interval);
  const Expression& amount = as_text ? *as_text : x.interval;
  // The literal is read without further checks, so bare_interval_amount may answer true only for a
  // string literal. Its content is then written without quotes.
  if (generator::bare_interval_amount(g, amount)) {
    g.write_text(amount.get<Kind::Literal>().get_if<Literal::String>()->_0);
  } else if (generator::interval_amount_needs_parens(amount)) {
    g.write_text("(");
    QL_GEN_TRY(g.generate_subexpression(amount));
    g.write_text(")");
  } else {
    QL_GEN_TRY(g.generate_subexpression(amount));
  }
  g.sp();
  g.write_interval_unit(x.unit, false);
  g.write_text(")");
  return {};
}

}  // namespace

// Both visitors take the same node type, so the direction is not stored in the node's type: it
// comes from which visitor is called. With the operator form, the flag turns x + INTERVAL into x -
// INTERVAL.
GenStatus Generator::visit_DateAdd(const DateAddFunc& x) { return write_date_add(*this, "DATE_ADD", false, x); }
GenStatus Generator::visit_DateSub(const DateAddFunc& x) { return write_date_add(*this, "DATE_SUB", true, x); }

GenStatus Generator::visit_DateDiff(const DateDiffFunc& x) {
  kw("DATEDIFF");
  output += '(';
  // The node holds the end in `this`; the unit-first form reads (unit, start, end), the
  // two-argument form (end, start). Writing `this` first with a unit flipped the sign.
  const Expression& first = x.unit ? x.expression : x.this_;
  // With an end of 10 March and a start of 1 March, the unit form writes DATEDIFF(DAY, start, end)
  // and the other DATEDIFF(end, start), and both mean 9 days. The two operands must be swapped
  // together, or one date would be written twice.
  const Expression& second = x.unit ? x.this_ : x.expression;
  if (x.unit) {
    write_interval_unit(*x.unit, false);
    output += ", ";
  }
  QL_GEN_TRY(generate_subexpression(first));
  output += ", ";
  QL_GEN_TRY(generate_subexpression(second));
  output += ')';
  return {};
}

GenStatus Generator::visit_DateBin(const DateBin& x) {
  return keyword_call(*this, "DATE_BIN", x.this_, x.expression, x.origin);
}

GenStatus Generator::visit_Datetime(const Datetime& x) {
  return keyword_call(*this, "DATETIME", x.this_, x.expression);
}

// The unit is a word, not an expression, so it is wrapped in KeywordArg to tell it from the
// expression arguments. The add, subtract and difference visitors that follow use the same pattern
// and differ only in the name.
GenStatus Generator::visit_TimeAdd(const TimeAdd& x) {
  return keyword_call(*this, "TIME_ADD", x.this_, x.expression, KeywordArg(x.unit));
}
GenStatus Generator::visit_TimeSub(const TimeSub& x) {
  return keyword_call(*this, "TIME_SUB", x.this_, x.expression, KeywordArg(x.unit));
}
GenStatus Generator::visit_TimeDiff(const TimeDiff& x) {
  return keyword_call(*this, "TIME_DIFF", x.this_, x.expression, KeywordArg(x.unit));
}
GenStatus Generator::visit_TimestampAdd(const TimestampAdd& x) {
  return keyword_call(*this, "TIMESTAMP_ADD", x.this_, x.expression, KeywordArg(x.unit));
}
GenStatus Generator::visit_DatetimeAdd(const DatetimeAdd& x) {
  return keyword_call(*this, "DATETIME_ADD", x.this_, x.expression, KeywordArg(x.unit));
}
GenStatus Generator::visit_DatetimeSub(const DatetimeSub& x) {
  return keyword_call(*this, "DATETIME_SUB", x.this_, x.expression, KeywordArg(x.unit));
}
GenStatus Generator::visit_TimestampDiff(const TimestampDiff& x) {
  return keyword_call(*this, "TIMESTAMP_DIFF", x.this_, x.expression, KeywordArg(x.unit));
}
GenStatus Generator::visit_DatetimeDiff(const DatetimeDiff& x) {
  return keyword_call(*this, "DATETIME_DIFF", x.this_, x.expression, KeywordArg(x.unit));
}
GenStatus Generator::visit_TsOrDsDiff(const TsOrDsDiff& x) {
  return keyword_call(*this, "TS_OR_DS_DIFF", x.this_, x.expression, KeywordArg(x.unit));
}

// The amount of TIMESTAMP_SUB is an interval: TIMESTAMP_SUB(x, INTERVAL e UNIT).
GenStatus Generator::visit_TimestampSub(const TimestampSub& x) {
  kw("TIMESTAMP_SUB");
  output += '(';
  QL_GEN_TRY(generate_subexpression(x.this_));
  output += ", ";
  kw("INTERVAL");
  sp();
  QL_GEN_TRY(generate_subexpression(x.expression));
  // The unit follows the amount as a bare word, without a comma, because it belongs to the
  // interval. With no unit the call ends right after the amount.
  if (x.unit) sp_kw(*x.unit);
  output += ')';
  return {};
}

GenStatus Generator::visit_TsOrDsAdd(const TsOrDsAdd& x) {
  kw("TS_OR_DS_ADD");
  output += '(';
  QL_GEN_TRY(generate_subexpression(x.this_));
  output += ", ";
  QL_GEN_TRY(generate_subexpression(x.expression));
  // Each optional part brings its own comma, so a missing one leaves no empty argument behind.
  if (x.unit) {
    output += ", ";
    kw(*x.unit);
  }
  if (x.return_type) {
    output += ", ";
    QL_GEN_TRY(generate_subexpression(*x.return_type));
  }
  output += ')';
  return {};
}

GenStatus Generator::visit_PreviousDay(const PreviousDay& x) {
  return generate_function_form("PREVIOUS_DAY", x.this_, x.expression);
}

// ---------------------------------------------------------------- truncation and time slices

GenStatus Generator::visit_DateTrunc(const DateTruncFunc& x) {
  // The part is written as a quoted string in front of the value, as in DATE_TRUNC('MONTH', x).
  // The quotes are added here because write_date_part writes a bare word.
  kw("DATE_TRUNC");
  output += "('";
  write_date_part(x.unit);
  output += "', ";
  QL_GEN_TRY(generate_subexpression(x.this_));
  output += ')';
  return {};
}
GenStatus Generator::visit_TimestampTrunc(const DateTruncFunc& x) { return visit_DateTrunc(x); }

// Here the unit comes second and is written as a keyword argument, unlike the quoted first
// argument of DATE_TRUNC; the zone follows it.
GenStatus Generator::visit_DatetimeTrunc(const DatetimeTrunc& x) {
  return keyword_call(*this, "DATETIME_TRUNC", x.this_, KeywordArg(x.unit), x.zone);
}

GenStatus Generator::visit_TimeTrunc(const TimeTrunc& x) {
  return keyword_call(*this, "TIME_TRUNC", x.this_, KeywordArg(x.unit));
}

GenStatus Generator::visit_TimeSlice(const TimeSlice& x) {
  return keyword_call(*this, "TIME_SLICE", x.this_, x.expression, KeywordArg(x.unit));
}

// ---------------------------------------------------------------- Unix time

GenStatus Generator::visit_UnixToTime(const UnixToTime& x) {
  // The scale s says that the value counts units of 10^-s seconds, so 3 means milliseconds and
  // dividing by POWER(10, 3) gives seconds. A missing scale counts as 0 here; forms that must tell
  // missing from zero look at x.scale itself.
  const std::int64_t s = x.scale.value_or(0);
  const std::string n = std::to_string(s);
  auto named = [&](std::string_view name) { return keyword_call(*this, name, x.this_); };
  switch (facts_->unix_to_time_form) {
    case UnixToTimeForm::TimestampUnits:
      // Scales 0, 3 and 6 have functions of their own. Any other is brought to seconds first: 9
      // gives TIMESTAMP_SECONDS(CAST(x / POWER(10, 9) AS INT64)), where the cast to a whole number
      // gives up any part below a second.
      if (s == 0) return named("TIMESTAMP_SECONDS");
      if (s == 3) return named("TIMESTAMP_MILLIS");
      if (s == 6) return named("TIMESTAMP_MICROS");
      kw("TIMESTAMP_SECONDS");
      output += "(CAST(";
      QL_GEN_TRY(operand(*this, x.this_));
      output += " / POWER(10, " + n + ") AS INT64))";
      return {};
    case UnixToTimeForm::TimestampUnitsCast:
      if (s == 3) return named("TIMESTAMP_MILLIS");
      if (s == 6) return named("TIMESTAMP_MICROS");
      // Seconds go through FROM_UNIXTIME, and the outer CAST turns its result into a TIMESTAMP,
      // the type the other branches of this form give.
      if (s == 0) {
        kw("CAST");
        output += '(';
        QL_GEN_TRY(named("FROM_UNIXTIME"));
        sp_kw("AS TIMESTAMP");
        output += ')';
        return {};
      }
      kw("TIMESTAMP_SECONDS");
      output += '(';
      QL_GEN_TRY(operand(*this, x.this_));
      output += " / POWER(10, " + n + "))";
      return {};
    case UnixToTimeForm::EpochFunctions:
      if (s == 0) return named("TO_TIMESTAMP");
      if (s == 3) return named("EPOCH_MS");
      if (s == 6) return named("MAKE_TIMESTAMP");
      // The zone suffix is added only on this divided path; the three named functions above return
      // before it.
      kw("TO_TIMESTAMP");
      output += '(';
      QL_GEN_TRY(operand(*this, x.this_));
      output += " / POWER(10, " + n + "))";
      sp_kw("AT TIME ZONE");
      output += " 'UTC'";
      return {};
    case UnixToTimeForm::FromUnixtimePow:
      if (s == 0) return named("FROM_UNIXTIME");
      kw("FROM_UNIXTIME");
      output += "(CAST(";
      // The value needs no parentheses from operand, because CAST( and AS already mark where it
      // begins and ends. The cast to DOUBLE comes before the division, so the fraction of a second
      // is kept.
      QL_GEN_TRY(generate_subexpression(x.this_));
      output += " AS DOUBLE) / POW(10, " + n + "))";
      return {};
    case UnixToTimeForm::FromUnixtimeDivided:
      if (s == 0) return named("FROM_UNIXTIME");
      kw("FROM_UNIXTIME");
      output += '(';
      QL_GEN_TRY(operand(*this, x.this_));
      output += " / POWER(10, " + n + "))";
      return {};
    case UnixToTimeForm::EpochPlusInterval:
      // The time is built by adding seconds to the epoch. With scale 3 and a value of 1500 the
      // text is (TIMESTAMP 'epoch' + (1500 / POWER(10, 3)) * INTERVAL '1 SECOND'), that is 1.5
      // seconds. The outer parentheses keep the sum whole when it stands next to another operator.
      output += "(TIMESTAMP 'epoch' + ";
      if (s == 0) {
        QL_GEN_TRY(operand(*this, x.this_));
      } else {
        output += '(';
        QL_GEN_TRY(operand(*this, x.this_));
        output += " / POWER(10, " + n + "))";
      }
      output += " * INTERVAL '1 SECOND')";
      return {};
    case UnixToTimeForm::ToTimestampFraction:
      // A positive scale goes to the two-argument tail, so 3 gives TO_TIMESTAMP(x, 3). A missing
      // scale and a scale of 0 both give the call with one argument.
      if (x.scale && *x.scale > 0) break;
      return named("TO_TIMESTAMP");
    case UnixToTimeForm::DaysSinceEpoch:
      // The seconds are turned into days, 86400 to a day, and added to the epoch date: 129600 /
      // 86400 adds 1.5 days.
      output += "TO_DATE('1970-01-01', 'YYYY-MM-DD') + (";
      QL_GEN_TRY(operand(*this, x.this_));
      output += " / 86400)";
      return {};
    case UnixToTimeForm::FromUnixtime: return named("FROM_UNIXTIME");
    case UnixToTimeForm::FromPosixTime: return named("FROM_POSIX_TIME");
    case UnixToTimeForm::ToTimestamp:
      // Unlike the fraction form, this one writes a scale of 0 when it is given: TO_TIMESTAMP(x,
      // 0). Only a missing scale gives the short call.
      if (!x.scale) return named("TO_TIMESTAMP");
      break;
  }
  // Reached only by the two forms that break out of the switch; every other form returns inside
  // it.
  kw("TO_TIMESTAMP");
  output += '(';
  QL_GEN_TRY(generate_subexpression(x.this_));
  output += ", " + n + ")";
  return {};
}

// The function name comes from the target's facts, and the argument is the same for all targets.
GenStatus Generator::visit_TimeToUnix(const UnaryFunc& x) { return keyword_call(*this, facts_->time_to_unix_function, x.this_); }

GenStatus Generator::visit_FromUnixtime(const FromUnixtimeFunc& x) {
  return keyword_call(*this, "FROM_UNIXTIME", x.this_, x.format);
}

GenStatus Generator::visit_UnixTimestamp(const UnixTimestampFunc& x) {
  kw("UNIX_TIMESTAMP");
  output += '(';
  // The format is looked at only when there is a value, so a format on its own is not written.
  // With no value, some targets get the current time spelled out,
  // UNIX_TIMESTAMP(CURRENT_TIMESTAMP()), and the others an empty pair of parentheses.
  if (x.this_) {
    QL_GEN_TRY(generate_subexpression(*x.this_));
    if (x.format) {
      output += ", ";
      QL_GEN_TRY(generate_subexpression(*x.format));
    }
  } else if (facts_->unix_timestamp_defaults_to_now) {
    kw("CURRENT_TIMESTAMP");
    output += "()";
  }
  output += ')';
  return {};
}

// ---------------------------------------------------------------- dates, times and timestamps

GenStatus Generator::visit_Date(const UnaryFunc& x) {
  if (!facts_->date_as_to_date) return keyword_call(*this, "DATE", x.this_);
  kw("TO_DATE");
  output += '(';
  // A string literal is written here directly instead of through generate_subexpression: its
  // quotes are doubled and its other characters are copied unchanged, so it stays a plain quoted
  // string. Any other value takes the usual path.
  if (const Literal* l = x.this_.get_if<Kind::Literal>(); l && l->is<Literal::String>()) {
    output += '\'';
    for (char c : l->get_if<Literal::String>()->_0) {
      output += c;
      if (c == '\'') output += '\'';
    }
    output += '\'';
  } else {
    QL_GEN_TRY(generate_subexpression(x.this_));
  }
  output += ')';
  return {};
}

GenStatus Generator::visit_Time(const UnaryFunc& x) { return keyword_call(*this, "TIME", x.this_); }

GenStatus Generator::visit_ToDate(const ToDateFunc& x) { return keyword_call(*this, "TO_DATE", x.this_, x.format); }

GenStatus Generator::visit_MakeDate(const MakeDateFunc& x) {
  return keyword_call(*this, "MAKE_DATE", x.year, x.month, x.day);
}

GenStatus Generator::visit_UtcTime(const UtcTime&) {
  kw("UTC_TIME");
  return {};
}

GenStatus Generator::visit_Localtime(const Localtime& x) {
  // A true result from write_column_first_call means that it has already written the whole
  // expression, so nothing may follow it. It is tried only when there is no argument. The other
  // current-value visitors that take column_first use the same order.
  if (!x.this_ && write_column_first_call("LOCALTIME", x.column_first)) return {};
  kw("LOCALTIME");
  if (x.this_) return parens([&] { return generate_subexpression(*x.this_); });
  return {};
}

GenStatus Generator::visit_Uuid(const Uuid& x) {
  // The target's own function name comes first, then the name kept in the node, then UUID. The
  // argument, if there is one, is written whichever name is chosen.
  if (!facts_->uuid_function.empty()) {
    kw(facts_->uuid_function);
  } else {
    kw(x.name ? std::string_view(*x.name) : std::string_view("UUID"));
  }
  output += '(';
  if (x.this_) QL_GEN_TRY(generate_subexpression(*x.this_));
  output += ')';
  return {};
}

GenStatus Generator::visit_DateFromParts(const DateFromParts& x) {
  return keyword_call(*this, "DATE_FROM_PARTS", x.year, x.month, x.day);
}
GenStatus Generator::visit_TimeFromParts(const TimeFromParts& x) {
  return keyword_call(*this, "TIME_FROM_PARTS", x.hour, x.min, x.sec, x.nano);
}
GenStatus Generator::visit_TimestampFromParts(const TimestampFromParts& x) {
  return keyword_call(*this, "TIMESTAMP_FROM_PARTS", x.this_, x.expression, x.zone, x.milli);
}
GenStatus Generator::visit_TimestampTzFromParts(const TimestampTzFromParts& x) {
  return keyword_call(*this, "TIMESTAMP_TZ_FROM_PARTS", x.zone);
}

GenStatus Generator::visit_MakeTimestamp(const MakeTimestampFunc& x) {
  kw("MAKE_TIMESTAMP");
  return parens([&]() -> GenStatus {
    // The list holds pointers, so the six expressions are not copied. All six are required and
    // keep this order; the time zone is an optional seventh argument.
    QL_GEN_TRY(list(std::initializer_list<const Expression*>{&x.year, &x.month, &x.day, &x.hour, &x.minute, &x.second},
                    ", ", [this](const Expression* e) { return generate_subexpression(*e); }));
    if (x.timezone) {
      output += ", ";
      QL_GEN_TRY(generate_subexpression(*x.timezone));
    }
    return {};
  });
}

GenStatus Generator::visit_MakeInterval(const MakeInterval& x) {
  kw("MAKE_INTERVAL");
  return parens([&]() -> GenStatus {
    // Each label is paired with a pointer to its optional value. Because the arguments are named,
    // absent ones can be left out without moving the others: days 2 and seconds 30 give
    // MAKE_INTERVAL(days => 2, secs => 30).
    const std::pair<std::string_view, const std::optional<Expression>*> parts[] = {
        {"years => ", &x.year}, {"months => ", &x.month}, {"weeks => ", &x.week}, {"days => ", &x.day},
        {"hours => ", &x.hour}, {"mins => ", &x.minute},  {"secs => ", &x.second}};
    bool first = true;
    for (const auto& [label, value] : parts) {
      if (!*value) continue;
      // The comma depends on whether a part has been written, not on the position in the table, so
      // absent leading parts leave no stray comma.
      if (!first) output += ", ";
      first = false;
      output += label;
      QL_GEN_TRY(generate_subexpression(**value));
    }
    return {};
  });
}

GenStatus Generator::visit_Timestamp(const TimestampFunc& x) {
  if (!facts_->timestamp_as_to_timestamp) return keyword_call(*this, "TIMESTAMP", x.this_, x.zone);
  kw("TO_TIMESTAMP");
  return parens([&]() -> GenStatus {
    // With no value the parentheses stay empty; returning success here still lets parens close
    // them.
    if (!x.this_) return {};
    if (const Literal* l = x.this_->get_if<Kind::Literal>(); l && l->is<Literal::String>()) {
      write_string_literal(l->get_if<Literal::String>()->_0);
      return {};
    }
    return generate_subexpression(*x.this_);
  });
}

GenStatus Generator::visit_ToTimestamp(const ToTimestampFunc& x) {
  return keyword_call(*this, "TO_TIMESTAMP", x.this_, x.format);
}

// ---------------------------------------------------------------- current date-time, user and schema

GenStatus Generator::visit_CurrentTime(const CurrentTime& x) {
  // A precision rules out the column-first form, which is given only the name and column_first and
  // so could not carry it.
  if (!x.precision && write_column_first_call("CURRENT_TIME", x.column_first)) return {};
  kw("CURRENT_TIME");
  if (x.precision) {
    write_precision(*this, x.precision);
  } else if (facts_->current_time_parens) {
    output += "()";
  }
  return {};
}

GenStatus Generator::visit_CurrentTimestamp(const CurrentTimestamp& x) {
  // Two of the three spellings return at once, so neither the precision nor column_first affects
  // them. The third leaves the switch and is written like any other current timestamp.
  if (x.sysdate) {
    switch (facts_->current_timestamp_sysdate) {
      case SysdateCurrentTimestamp::Keyword: kw("SYSDATE"); return {};
      case SysdateCurrentTimestamp::Call:
        kw("SYSDATE");
        output += "()";
        return {};
      case SysdateCurrentTimestamp::CurrentTimestamp: break;
    }
  }
  if (!x.precision && write_column_first_call("CURRENT_TIMESTAMP", x.column_first)) return {};
  write_call_name("CURRENT_TIMESTAMP");
  // A precision brings its own parentheses, so the empty pair is added only without one:
  // CURRENT_TIMESTAMP(3) or CURRENT_TIMESTAMP(), never both.
  if (x.precision) {
    write_precision(*this, x.precision);
  } else if (facts_->current_timestamp_parens) {
    output += "()";
  }
  return {};
}

GenStatus Generator::visit_CurrentDatetime(const CurrentDatetime& x) {
  kw("CURRENT_DATETIME");
  if (x.this_) return parens([&] { return generate_subexpression(*x.this_); });
  return {};
}

GenStatus Generator::visit_Localtimestamp(const Localtimestamp& x) {
  if (!x.this_ && write_column_first_call("LOCALTIMESTAMP", x.column_first)) return {};
  kw("LOCALTIMESTAMP");
  if (x.this_) return parens([&] { return generate_subexpression(*x.this_); });
  return {};
}

GenStatus Generator::visit_Systimestamp(const Systimestamp&) {
  kw("SYSTIMESTAMP");
  return {};
}

GenStatus Generator::visit_UtcTimestamp(const UtcTimestamp&) {
  if (facts_->utc_timestamp_as_current_timestamp) {
    kw("CURRENT_TIMESTAMP");
    output += "('UTC')";
    return {};
  }
  kw("UTC_TIMESTAMP");
  return {};
}

GenStatus Generator::visit_CurrentUser(const CurrentUser& x) {
  if (!x.this_ && write_column_first_call("CURRENT_USER", x.column_first)) return {};
  kw("CURRENT_USER");
  // Only the presence of an argument counts: it asks for the parentheses, which are written empty.
  if (x.this_ || facts_->current_user_parens) output += "()";
  return {};
}

GenStatus Generator::visit_CurrentSchema(const CurrentSchema& x) {
  if (write_column_first_call("CURRENT_SCHEMA", x.column_first)) return {};
  kw("CURRENT_SCHEMA");
  return {};
}

GenStatus Generator::visit_CurrentSchemas(const CurrentSchemas& x) {
  kw("CURRENT_SCHEMAS");
  return parens([&]() -> GenStatus {
    // The parentheses are written either way; a target that takes no argument gets
    // CURRENT_SCHEMAS().
    if (x.this_ && !facts_->current_schemas_without_argument) return generate_subexpression(*x.this_);
    return {};
  });
}

// ---------------------------------------------------------------- series generators

namespace {

// Whether a count taken out of a string reads as a plain number. Only such a count is written
// as a number: any other text of the string stays inside its quotes.
bool plain_number(std::string_view s) {
  // A leading plus is accepted here, unlike in numeric_string_amount. '+1.5' and '.5' pass; an
  // empty text, a lone sign and a second point do not.
  std::size_t i = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
  bool digits = false, point = false;
  for (; i < s.size(); ++i) {
    if (generator::is_digit(static_cast<unsigned char>(s[i]))) {
      digits = true;
    } else if (s[i] == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digits;
}

// The number of weeks of a step that is an interval of whole weeks; empty for any other step.
std::optional<std::string> week_step_count(const Expression& step) {
  // The count can be held in two ways: with the unit inside the string, or with a separate unit
  // next to a string or number. An empty result is not an error; write_series then writes the step
  // as it is.
  const Interval* iv = step.get_if<Kind::Interval>();
  if (!iv || !iv->this_) return std::nullopt;
  const Literal* lit = iv->this_->get_if<Kind::Literal>();
  if (!lit) return std::nullopt;
  if (!iv->unit) {
    // '2 week': the count, one white-space character, the word.
    const auto* s = lit->get_if<Literal::String>();
    if (!s) return std::nullopt;
    const std::string_view text = quorlane::base::trim_white_space(s->_0);
    // The scan goes character by character, not byte by byte, because white space may take several
    // bytes in UTF-8. For '2 week' it stops with i = 1 and next = 2, so the count is 2 and the
    // rest is week. The first white space decides; a text without any gives no count.
    std::size_t i = 0;
    while (i < text.size()) {
      std::size_t next = i;
      const char32_t cp = quorlane::base::decode_utf8(text, next);
      if (quorlane::base::is_white_space(cp)) {
        const std::string_view count = text.substr(0, i);
        if (generator::name_is(text.substr(next), "week") && plain_number(count)) return std::string(count);
        return std::nullopt;
      }
      i = next;
    }
    return std::nullopt;
  }
  const auto* simple = iv->unit->get_if<IntervalUnitSpec::Simple>();
  if (!simple || simple->unit != IntervalUnit::Week) return std::nullopt;
  // A string that is not a plain number falls through both tests and gives an empty result. A
  // number literal needs no check and is returned as its text.
  if (const auto* s = lit->get_if<Literal::String>(); s && plain_number(s->_0)) return s->_0;
  if (const auto* n = lit->get_if<Literal::Number>()) return n->_0;
  return std::nullopt;
}

// (n * INTERVAL '7' DAY): a week step for targets whose SEQUENCE steps by days. The seven is a
// string, the form of an interval value these targets read.
Expression seven_day_step(std::string weeks) {
  // The step is built as a small expression tree so that the generator's normal visitors write it
  // for the target. Two weeks become (2 * INTERVAL '7' DAY), which is 14 days.
  Interval days;
  days.this_ = Expression::string_literal("7");
  days.unit = IntervalUnitSpec(IntervalUnitSpec::Simple{IntervalUnit::Day, false});
  BinaryOp mul;
  // The count becomes a number literal, written without quotes. This is why week_step_count lets a
  // string count through only after plain_number has accepted it.
  mul.left = Expression::make<Kind::Literal>(Literal(Literal::Number{std::move(weeks)}));
  mul.right = Expression::make<Kind::Interval>(std::move(days));
  Paren p;
  p.this_ = Expression::make<Kind::Mul>(std::move(mul));
  return Expression::make<Kind::Paren>(std::move(p));
}

GenStatus write_series(Generator& g, std::string_view name, const std::optional<Expression>& start,
                       const std::optional<Expression>& end, const std::optional<Expression>& step,
                       bool week_steps_as_days) {
  // Writes the arguments that are present, in the order start, end, step. An absent one is skipped
  // together with its comma, so the arguments after it move forward.
  g.write_call_name(name);
  return g.parens([&]() -> GenStatus {
    bool first = true;
    for (const std::optional<Expression>* a : {&start, &end}) {
      if (!*a) continue;
      if (!first) g.write_text(", ");
      first = false;
      QL_GEN_TRY(g.generate_subexpression(**a));
    }
    if (!step) return {};
    if (!first) g.write_text(", ");
    if (week_steps_as_days) {
      // The temporary tree lives until generate_subexpression has returned, which is long enough
      // because its text is written during that call.
      if (auto weeks = week_step_count(*step)) return g.generate_subexpression(seven_day_step(std::move(*weeks)));
    }
    return g.generate_subexpression(*step);
  });
}

}  // namespace

GenStatus Generator::visit_GenerateSeries(const GenerateSeries& x) {
  // Only this series takes its name from the target and may turn weeks into days; the two array
  // generators below have fixed names and pass false, so their week steps stay as they are.
  return write_series(*this, facts_->generate_series_function, x.start, x.end, x.step,
                      facts_->sequence_week_step_as_days);
}
GenStatus Generator::visit_GenerateDateArray(const GenerateDateArray& x) {
  return write_series(*this, "GENERATE_DATE_ARRAY", x.start, x.end, x.step, false);
}
GenStatus Generator::visit_GenerateTimestampArray(const GenerateTimestampArray& x) {
  return write_series(*this, "GENERATE_TIMESTAMP_ARRAY", x.start, x.end, x.step, false);
}

// ---------------------------------------------------------------- time zones

GenStatus Generator::visit_AtTimeZone(const AtTimeZone& x) {
  // The value is taken as UTC and moved to the zone. The arguments are set apart by commas, so
  // they need none of the parentheses that the operator form below adds.
  if (facts_->at_time_zone_as_convert_tz) {
    kw("CONVERT_TZ");
    output += '(';
    QL_GEN_TRY(generate_subexpression(x.this_));
    output += ", 'UTC', ";
    QL_GEN_TRY(generate_subexpression(x.zone));
    output += ')';
    return {};
  }
  // AT TIME ZONE binds tighter than any operator but a cast's.
  for (const Expression* side : {&x.this_, &x.zone}) {
    // The loop runs once for the value and once for the zone, and comparing addresses tells which
    // side it is on, so the keywords come out between the two. A value a + b is written as (a + b)
    // AT TIME ZONE z; without the parentheses the zone would apply to b alone.
    if (side == &x.zone) sp_kw_sp("AT TIME ZONE");
    if (binding_of(*side) != Binding::Primary) {
      QL_GEN_TRY(parens([&] { return generate_subexpression(*side); }));
    } else {
      QL_GEN_TRY(generate_subexpression(*side));
    }
  }
  return {};
}

// A value read in a zone: taken to that zone, then to UTC.
GenStatus Generator::visit_FromTimeZone(const FromTimeZone& x) {
  QL_GEN_TRY(generate_subexpression(x.this_));
  // Without a zone the value stands alone, with no conversion at all. With one, the two
  // conversions chain from left to right: 12:00 in a zone two hours ahead of UTC becomes 10:00.
  if (!x.zone) return {};
  sp_kw_sp("AT TIME ZONE");
  QL_GEN_TRY(generate_subexpression(*x.zone));
  sp_kw("AT TIME ZONE");
  output += " 'UTC'";
  return {};
}

GenStatus Generator::visit_ConvertTimezone(const ConvertTimezone& x) {
  // The order is source zone, target zone, value, so the value comes last, unlike in CONVERT_TZ
  // above, where it comes first.
  return keyword_call(*this, "CONVERT_TIMEZONE", x.source_tz, x.target_tz, x.timestamp);
}

}  // namespace vernatic
