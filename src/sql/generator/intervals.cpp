// Intervals and their unit words: INTERVAL '1' DAY, the one-string form INTERVAL '1 DAY', unit
// ranges (DAY TO SECOND) and bare units.
#include <array>
#include <optional>
#include <string>

#include "sql/ast/kind_info.hpp"
#include "sql/generator/function_call.hpp"
#include "sql/dialects/parser_features.hpp"
#include "sql/generator/internal.hpp"

namespace vernatic {

namespace {

constexpr std::array<std::string_view, 11> kUnitWords = {"YEAR",   "QUARTER", "MONTH",       "WEEK",
                                                         "DAY",    "HOUR",    "MINUTE",      "SECOND",
                                                         "MILLISECOND", "MICROSECOND", "NANOSECOND"};

std::string_view unit_word(IntervalUnit u) {
  const auto i = static_cast<std::size_t>(u);
  return i < kUnitWords.size() ? kUnitWords[i] : std::string_view("DAY");
}

// A count with a fraction of a unit above seconds: apart from its unit it is cut to a whole
// count ('1.5' DAY is a day), inside the text it counts as its share of the unit ('1.5 DAY' is a
// day and a half), so it is never moved into the text.
bool fraction_of_larger_unit(std::string_view count, IntervalUnit unit) {
  if (unit == IntervalUnit::Second || unit == IntervalUnit::Millisecond || unit == IntervalUnit::Microsecond ||
      unit == IntervalUnit::Nanosecond)
    return false;
  return count.find('.') != std::string_view::npos;
}

// Operators whose value reads as INTERVAL (x + 1) DAY only with the parentheses.
bool needs_parens_before_unit(const Expression& e) { return generator::interval_amount_needs_parens(e); }

}  // namespace

// The amount is read up to the additive level, so every operator and predicate goes in
// parentheses: INTERVAL a LIKE b DAY or INTERVAL a IS NULL DAY would not read back.
bool generator::interval_amount_needs_parens(const Expression& e) {
  const Kind k = e.kind();
  if (kind_family(k) == KindFamily::BinaryOperator) return true;
  const KindGroup group = kind_range(k).group;
  if (group == KindGroup::BinaryOperators || group == KindGroup::Predicates) return true;
  switch (k) {
    case Kind::Not:
    case Kind::DPipe:
    case Kind::Xor:
    case Kind::SimilarTo:
    case Kind::Overlaps:
    case Kind::Operator: return true;
    default: return false;
  }
}

// Digits alone (at most 18, so that the number means the same wherever it is read).
// The target's reader makes a string of a fraction before a unit unless it keeps the number:
// so it is written, or INTERVAL 1.5 DAY would read back as INTERVAL '1.5' DAY. A whole number
// is left as it was, bare: the passes that build one rely on that.
std::optional<Expression> generator::interval_count_as_read(const Generator& g, const Expression& amount) {
  const Literal* lit = amount.get_if<Kind::Literal>();
  // A hexadecimal count the target writes as a decimal number is read back as that number.
  if (lit && lit->is<Literal::HexNumber>()) {
    Generator inner = Generator::with_config(g.shared_config());
    auto text = inner.generate(amount);
    if (!text || text->empty() || text->find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return Expression::string_literal_owned(std::move(*text));
  }
  const auto* n = lit ? lit->get_if<Literal::Number>() : nullptr;
  if (!n || n->_0.find('.') == std::string::npos || parser_features(g.config().dialect).interval_fraction_number)
    return std::nullopt;
  return Expression::string_literal_owned(std::string(n->_0));
}

bool generator::bare_interval_amount(const Generator& g, const Expression& amount) {
  if (!g.facts().interval_integer_amount_bare) return false;
  const Literal* lit = amount.get_if<Kind::Literal>();
  const auto* s = lit ? lit->get_if<Literal::String>() : nullptr;
  if (!s || s->_0.empty() || s->_0.size() > 18) return false;
  for (char c : s->_0)
    if (c < '0' || c > '9') return false;
  return true;
}

std::optional<std::string> generator::quarters_as_months(const Expression& amount) {
  const Expression* e = &amount;
  const bool negative = e->is(Kind::Neg);
  if (negative) e = &e->get<Kind::Neg>().this_;
  const Literal* lit = e->get_if<Kind::Literal>();
  const CompactText* text = nullptr;
  if (lit && lit->is<Literal::Number>()) text = &lit->get_if<Literal::Number>()->_0;
  if (lit && lit->is<Literal::String>()) text = &lit->get_if<Literal::String>()->_0;
  if (!text || text->empty() || text->size() > 15) return std::nullopt;
  std::string_view digits = *text;
  const bool minus = digits.front() == '-';
  if (minus) digits.remove_prefix(1);
  if (digits.empty() || (negative && minus)) return std::nullopt;
  long long n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return (negative || minus) && n != 0 ? "-" + std::to_string(n * 3) : std::to_string(n * 3);
}

void Generator::write_interval_unit(IntervalUnit unit, bool plural) {
  kw(unit_word(unit));
  if (plural) kw("S");
}

GenStatus Generator::generate_interval_unit_spec(const IntervalUnitSpec& unit) {
  return std::visit(
      [&](const auto& u) -> GenStatus {
        using T = std::decay_t<decltype(u)>;
        if constexpr (std::is_same_v<T, IntervalUnitSpec::Simple>) {
          write_interval_unit(u.unit, u.use_plural && config_->interval_plural_units);
        } else if constexpr (std::is_same_v<T, IntervalUnitSpec::Span>) {
          write_interval_unit(u._0.this_, false);
          if (config_->interval_span_underscore) {
            output += '_';
            write_interval_unit(u._0.expression, false);
          } else {
            sp_kw_sp("TO");
            write_interval_unit(u._0.expression, false);
          }
        } else if constexpr (std::is_same_v<T, IntervalUnitSpec::ExprSpan>) {
          QL_GEN_TRY(generate_subexpression(u._0.this_));
          sp_kw_sp("TO");
          QL_GEN_TRY(generate_subexpression(u._0.expression));
        } else {
          QL_GEN_TRY(generate_subexpression(u._0));
        }
        return {};
      },
      unit.v);
}

GenStatus Generator::visit_Interval(const Interval& x) {
  return write_interval(x.this_ ? &*x.this_ : nullptr, x.unit ? &*x.unit : nullptr);
}

GenStatus Generator::write_interval(const Expression* value, const IntervalUnitSpec* unit) {
  const Literal* text = value ? value->get_if<Kind::Literal>() : nullptr;
  const auto* simple = unit ? unit->get_if<IntervalUnitSpec::Simple>() : nullptr;
  if (unit && value) {
    if (std::optional<Expression> as_text = generator::interval_count_as_read(*this, *value))
      return write_interval(&*as_text, unit);
  }
  if (facts_->interval_literal_amount_only && simple && value && !text) return write_computed_interval(*value, simple->unit);
  if (simple && simple->unit == IntervalUnit::Quarter && !facts_->interval_quarters && text) {
    // No quarters in this dialect's intervals: three months each.
    if (const std::optional<std::string> months = generator::quarters_as_months(*value)) {
      Interval as_months;
      as_months.this_ = Expression::string_literal_owned(std::string(*months));
      as_months.unit.emplace(IntervalUnitSpec::Simple{IntervalUnit::Month, false});
      return visit_Interval(as_months);
    }
  }
  if (config_->single_string_interval && simple && text && text->is<Literal::String>() &&
      !fraction_of_larger_unit(text->get_if<Literal::String>()->_0, simple->unit)) {
    // Value and unit in one string; the unit word stays upper case inside the quotes.
    kw("INTERVAL");
    output += " '";
    write_escaped(text->get_if<Literal::String>()->_0);
    output += ' ';
    output += unit_word(simple->unit);
    if (simple->use_plural && config_->interval_plural_units) output += 'S';
    output += '\'';
    return {};
  }
  // A span over expressions whose value is not a literal is written without the keyword there.
  const bool bare_span = facts_->interval_span_without_keyword && unit &&
                         unit->is<IntervalUnitSpec::ExprSpan>() && !(value && value->is(Kind::Literal));
  if (!bare_span) kw("INTERVAL");
  if (value) {
    if (!bare_span) sp();
    if (simple && generator::bare_interval_amount(*this, *value)) {
      output += text->get_if<Literal::String>()->_0;
    } else if (unit && (needs_parens_before_unit(*value) ||
                          (facts_->interval_expression_parens && !value->is(Kind::Literal) && !value->is(Kind::Paren)))) {
      QL_GEN_TRY(parens([&] { return generate_subexpression(*value); }));
    } else {
      QL_GEN_TRY(generate_subexpression(*value));
    }
  }
  if (unit) {
    sp();
    QL_GEN_TRY(generate_interval_unit_spec(*unit));
  }
  return {};
}

// The target reads only a literal before the unit: a negated literal goes inside the text, any other
// amount multiplies one unit (a quarter three months where there are no quarters).
GenStatus Generator::write_computed_interval(const Expression& amount, IntervalUnit unit) {
  if (const UnaryOp* neg = amount.get_if<Kind::Neg>()) {
    const Literal* lit = neg->this_.get_if<Kind::Literal>();
    const auto* n = lit ? lit->get_if<Literal::Number>() : nullptr;
    const auto* str = lit ? lit->get_if<Literal::String>() : nullptr;
    const std::string_view digits = n ? std::string_view(n->_0) : str ? std::string_view(str->_0) : std::string_view();
    if (!digits.empty() && digits.size() <= 18 && digits.find_first_not_of("0123456789") == std::string_view::npos) {
      const Expression negated = Expression::string_literal_owned("-" + std::string(digits));
      const IntervalUnitSpec spec(IntervalUnitSpec::Simple{unit, false});
      return write_interval(&negated, &spec);
    }
  }
  const bool quarters = unit == IntervalUnit::Quarter && !facts_->interval_quarters;
  const Expression one = Expression::string_literal_owned(quarters ? "3" : "1");
  const IntervalUnitSpec spec(IntervalUnitSpec::Simple{quarters ? IntervalUnit::Month : unit, false});
  return parens([&]() -> GenStatus {
    if (amount.is(Kind::Column) || amount.is(Kind::Literal) || amount.is(Kind::Paren) || amount.is(Kind::Function)) {
      QL_GEN_TRY(generate_subexpression(amount));
    } else {
      QL_GEN_TRY(parens([&] { return generate_subexpression(amount); }));
    }
    output += " * ";
    return write_interval(&one, &spec);
  });
}

GenStatus Generator::visit_IntervalOp(const IntervalOp& x) {
  kw("INTERVAL");
  sp();
  if (x.unit && needs_parens_before_unit(x.expression)) {
    QL_GEN_TRY(parens([&] { return generate_subexpression(x.expression); }));
  } else {
    QL_GEN_TRY(generate_subexpression(x.expression));
  }
  if (x.unit) {
    sp();
    output += *x.unit;
  }
  return {};
}

GenStatus Generator::visit_IntervalSpan(const IntervalSpan& x) {
  output += unit_word(x.this_);
  sp_kw_sp("TO");
  output += unit_word(x.expression);
  return {};
}

GenStatus Generator::visit_TimeUnit(const TimeUnit& x) {
  if (x.unit) kw(*x.unit);
  return {};
}

}  // namespace vernatic
