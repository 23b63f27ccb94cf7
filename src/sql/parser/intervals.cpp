// INTERVAL values: whether INTERVAL starts one, the value, the unit (a word, a span such as DAY TO
// SECOND, or an expression), the one-string form '2 days', and runs of intervals as a sum.
#include "sql/parser/interval_text.hpp"
#include "sql/parser/internal.hpp"

namespace vernatic {

using namespace parser_detail;
using parser::eq_word;

namespace {

struct UnitWord {
  std::string_view singular;
  std::string_view plural;
  IntervalUnit unit;
};

constexpr UnitWord kUnitWords[] = {
    {"YEAR", "YEARS", IntervalUnit::Year},
    {"QUARTER", "QUARTERS", IntervalUnit::Quarter},
    {"MONTH", "MONTHS", IntervalUnit::Month},
    {"WEEK", "WEEKS", IntervalUnit::Week},
    {"DAY", "DAYS", IntervalUnit::Day},
    {"HOUR", "HOURS", IntervalUnit::Hour},
    {"MINUTE", "MINUTES", IntervalUnit::Minute},
    {"SECOND", "SECONDS", IntervalUnit::Second},
    {"MILLISECOND", "MILLISECONDS", IntervalUnit::Millisecond},
    {"MICROSECOND", "MICROSECONDS", IntervalUnit::Microsecond},
    {"NANOSECOND", "NANOSECONDS", IntervalUnit::Nanosecond},
};

// The unit word of a token's text, with whether it was the plural.
std::optional<std::pair<IntervalUnit, bool>> unit_word(std::string_view text) {
  for (const UnitWord& w : kUnitWords) {
    if (eq_word(text, w.singular)) return std::pair{w.unit, false};
    if (eq_word(text, w.plural)) return std::pair{w.unit, true};
  }
  return std::nullopt;
}

// MySQL's span units, DAY_HOUR and the like: the unit of the first and of the last part of the text.
struct UnderscoreSpan {
  std::string_view word;
  IntervalUnit first;
  IntervalUnit last;
};

constexpr UnderscoreSpan kUnderscoreSpans[] = {
    {"YEAR_MONTH", IntervalUnit::Year, IntervalUnit::Month},
    {"DAY_HOUR", IntervalUnit::Day, IntervalUnit::Hour},
    {"DAY_MINUTE", IntervalUnit::Day, IntervalUnit::Minute},
    {"DAY_SECOND", IntervalUnit::Day, IntervalUnit::Second},
    {"DAY_MICROSECOND", IntervalUnit::Day, IntervalUnit::Microsecond},
    {"HOUR_MINUTE", IntervalUnit::Hour, IntervalUnit::Minute},
    {"HOUR_SECOND", IntervalUnit::Hour, IntervalUnit::Second},
    {"HOUR_MICROSECOND", IntervalUnit::Hour, IntervalUnit::Microsecond},
    {"MINUTE_SECOND", IntervalUnit::Minute, IntervalUnit::Second},
    {"MINUTE_MICROSECOND", IntervalUnit::Minute, IntervalUnit::Microsecond},
    {"SECOND_MICROSECOND", IntervalUnit::Second, IntervalUnit::Microsecond},
};

std::optional<IntervalSpan> underscore_span_at(const Token& t) {
  for (const UnderscoreSpan& s : kUnderscoreSpans)
    if (eq_word(t.text, s.word)) return IntervalSpan{s.first, s.last};
  return std::nullopt;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

Expression interval_node(std::optional<Expression> value, std::optional<IntervalUnitSpec> unit) {
  Interval iv;
  iv.this_ = std::move(value);
  iv.unit = std::move(unit);
  return Expression::make<Kind::Interval>(std::move(iv));
}

}  // namespace

namespace parser {

std::optional<std::pair<std::string, IntervalUnitSpec>> split_interval_string(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  std::size_t i = 0;
  if (i < text.size() && text[i] == '-') ++i;
  const std::size_t digits = i;
  while (i < text.size() && is_digit(text[i])) ++i;
  if (i == digits) return std::nullopt;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && is_digit(text[i])) ++i;
  }
  const std::size_t number_end = i;
  while (i < text.size() && is_space(text[i])) ++i;
  if (i == number_end || i == text.size()) return std::nullopt;
  const std::string_view word = text.substr(i);
  for (char c : word)
    if (!is_letter(c)) return std::nullopt;
  const std::string up = upper(word);
  const std::optional<IntervalUnit> unit = parser::interval_unit_from_word(up);
  if (!unit) return std::nullopt;
  return std::pair{std::string(text.substr(0, number_end)),
                   IntervalUnitSpec(IntervalUnitSpec::Simple{*unit, up.back() == 'S'})};
}

std::optional<IntervalUnit> interval_unit_from_word(std::string_view upper_word) {
  if (upper_word.size() > 1 && upper_word.back() == 'S') upper_word.remove_suffix(1);
  for (const UnitWord& w : kUnitWords)
    if (w.unit != IntervalUnit::Nanosecond && upper_word == w.singular) return w.unit;
  return std::nullopt;
}

}  // namespace parser

bool Parser::check_interval_unit_word() const {
  return !at_end() && (unit_word(peek().text).has_value() ||
                       (features_.underscore_interval_spans && underscore_span_at(peek()).has_value()));
}

std::optional<std::pair<IntervalUnit, bool>> Parser::parse_interval_unit() {
  if (at_end()) return std::nullopt;
  auto unit = unit_word(peek().text);
  if (unit) skip();
  return unit;
}

namespace {

// The strings an interval's value is read from: a national or dollar-quoted one is the same text,
// and read apart it was written as a plain string, which then read back as another interval.
constexpr parser::TokenSet kIntervalStrings = {TokenType::String, TokenType::NationalString, TokenType::DollarString};

}  // namespace

// INTERVAL value [unit], or with `match_keyword` false a further term of a sum. Nothing, with
// the position back where it was, when INTERVAL is a name here.
Result<std::optional<Expression>> Parser::parse_interval(bool match_keyword) {
  const std::size_t start = position_;
  if (match_keyword) {
    if (!match(TokenType::Interval)) return std::nullopt;
    if (check_in(parser::kIntervalNameFollowers)) {
      set_position(start);
      return std::nullopt;
    }
  }
  if (at_end() || check_in(parser::kIntervalValueStops)) {
    set_position(start);
    return std::nullopt;
  }
  Expression value;
  if (check_in(kIntervalStrings)) {
    value = string_lit(take_text());
  } else {
    QL_TRY_ASSIGN(value, parse_additive());
  }
  // A bare name is the value only when a unit follows; otherwise INTERVAL is a name itself.
  const auto* id = value.get_if<Kind::Identifier>();
  const auto* col = value.get_if<Kind::Column>();
  if (((id && !id->quoted) || (col && !col->table() && !col->name.quoted)) && !check_interval_unit_word() &&
      !check(TokenType::As)) {
    set_position(start);
    return std::nullopt;
  }
  QL_TRY(unit, parse_interval_unit_spec());
  if (!unit && features_.interval_string_units) {
    if (const auto* lit = value.get_if<Kind::Literal>()) {
      if (const auto* s = lit->get_if<Literal::String>()) {
        if (auto split = parser::split_interval_string(s->_0)) {
          value = string_lit(std::move(split->first));
          unit = std::move(split->second);
        }
      }
    }
  } else if (unit) {
    if (auto* lit = value.get_if<Kind::Literal>()) {
      auto* n = lit->get_if<Literal::Number>();
      const bool kept = n && features_.interval_fraction_number && n->_0.find('.') != std::string::npos;
      if (n && !kept) value = string_lit(std::move(n->_0));
    }
  }
  QL_TRY(sum, parse_interval_sum(interval_node(std::move(value), std::move(unit))));
  return std::optional<Expression>(std::move(sum));
}

// 'text'::INTERVAL [fields] is the interval literal INTERVAL 'text' [fields]: read as one, a
// target without an interval type takes it as a step rather than as text. Any other cast stays
// one.
Expression Parser::typed_interval_literal(Expression operand, DataType to, bool double_colon) {
  const auto* iv = std::get_if<DataType::Interval>(&to.v);
  const Literal* lit = operand.get_if<Kind::Literal>();
  // Any text literal: a national or dollar-quoted text is written back as a plain one, which
  // must read the same.
  const auto* plain = lit ? lit->get_if<Literal::String>() : nullptr;
  const auto* national = lit ? lit->get_if<Literal::NationalString>() : nullptr;
  const auto* dollar = lit ? lit->get_if<Literal::DollarString>() : nullptr;
  const auto* text = plain ? &plain->_0 : national ? &national->_0 : dollar ? &dollar->_0 : nullptr;
  const auto field = [](const std::optional<std::string>& f) -> std::optional<IntervalUnit> {
    if (!f) return std::nullopt;
    const auto u = unit_word(*f);
    return u ? std::optional<IntervalUnit>(u->first) : std::nullopt;
  };
  const std::optional<IntervalUnit> first = iv ? field(iv->unit) : std::nullopt;
  const std::optional<IntervalUnit> last = iv ? field(iv->to) : std::nullopt;
  // A field with a precision (SECOND(3)) rounds the value, which the literal does not say.
  if (!text || !iv || first.has_value() != iv->unit.has_value() ||
      last.has_value() != iv->to.has_value()) {
    Cast c;
    c.this_ = std::move(operand);
    c.to = std::move(to);
    c.double_colon_syntax = double_colon;
    return Expression::make<Kind::Cast>(std::move(c));
  }
  std::optional<IntervalUnitSpec> unit;
  Expression value = string_lit(text->str());
  if (first && last) {
    unit = IntervalUnitSpec(IntervalUnitSpec::Span{IntervalSpan{*first, *last}});
  } else if (first) {
    unit = IntervalUnitSpec(IntervalUnitSpec::Simple{*first, false});
  } else if (features_.interval_string_units) {
    if (auto split = parser::split_interval_string(*text)) {
      value = string_lit(std::move(split->first));
      unit = std::move(split->second);
    }
  }
  return interval_node(std::move(value), std::move(unit));
}

// The unit after an interval's value: a unit word, a span (DAY TO SECOND), or an expression
// that stands for the unit (CURRENT_DATE, a call).
Result<std::optional<IntervalUnitSpec>> Parser::parse_interval_unit_spec() {
  if (at_end()) return std::nullopt;
  const Token& t = peek();
  const std::string word = upper(t.text);
  if (reads_bare_call(t, word) || check_in(parser::kCastKeywords) ||
      (is_name_token(t.token_type) && check_next(TokenType::LParen))) {
    QL_TRY(e, parse_primary());
    return std::optional<IntervalUnitSpec>(IntervalUnitSpec(IntervalUnitSpec::Expr{std::move(e)}));
  }
  if (const std::optional<IntervalSpan> span = underscore_span_at(peek()); span && features_.underscore_interval_spans) {
    skip();
    return std::optional<IntervalUnitSpec>(IntervalUnitSpec(IntervalUnitSpec::Span{*span}));
  }
  const auto first = parse_interval_unit();
  if (!first) return std::nullopt;
  if (check_word("to")) {
    const std::size_t to = position_;
    skip();
    if (const auto second = parse_interval_unit())
      return std::optional<IntervalUnitSpec>(IntervalUnitSpec(IntervalUnitSpec::Span{IntervalSpan{first->first, second->first}}));
    set_position(to);
  }
  return std::optional<IntervalUnitSpec>(IntervalUnitSpec(IntervalUnitSpec::Simple{first->first, first->second}));
}

namespace {

// A further term of a run names its unit, after it or in its text ('2 hours'): a text of digits
// alone ('2024-02-29' in INTERVAL 1 DAY + '2024-02-29') is the date the interval moves.
bool names_a_unit(const Expression& term) {
  const Interval* iv = term.get_if<Kind::Interval>();
  if (!iv || iv->unit || !iv->this_) return true;
  const Literal* lit = iv->this_->get_if<Kind::Literal>();
  const auto* text = lit ? lit->get_if<Literal::String>() : nullptr;
  if (!text) return true;
  for (const char c : text->_0.view())
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  return false;
}

}  // namespace

// INTERVAL '1' DAY [+] '2' HOUR ...: a further term, a string or a number, adds to the interval.
Result<Expression> Parser::parse_interval_sum(Expression interval) {
  const std::size_t before = position_;
  match(TokenType::Plus);
  if (!check_in(kIntervalStrings) && !check(TokenType::Number)) {
    set_position(before);
    return interval;
  }
  // Each term nests the rest of the run, so a long run counts against the operand limit.
  if (depth_ >= kMaxExpressionDepth) return fail<Msg::nesting_too_deep>(kMaxExpressionDepth);
  ++depth_;
  auto next = guarded([this] { return parse_interval(false); });
  --depth_;
  if (!next) return unexpected(std::move(next).error());
  if (!next->has_value() || !names_a_unit(**next)) {
    set_position(before);
    return interval;
  }
  return binary<Kind::Add>(std::move(interval), std::move(**next));
}

}  // namespace vernatic
