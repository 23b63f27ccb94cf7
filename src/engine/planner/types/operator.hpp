// The binary operators (operators.def) and their facts.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quorlane::planner {

enum class Operator : std::uint8_t {
#define QL_OPERATOR(name, text, precedence, associative, cls) name,
#include "engine/planner/types/operators.def"
#undef QL_OPERATOR
};

enum class OperatorClass : std::uint8_t { Comparison, Arithmetic, Logic, Regex, Bitwise, Concat, Containment };

struct OperatorRow {
  std::string_view name;
  std::string_view text;
  int precedence;
  bool associative;
  OperatorClass cls;
};

inline constexpr std::array kOperators = {
#define QL_OPERATOR(name, text, precedence, associative, cls) \
  OperatorRow{#name, text, precedence, associative != 0, OperatorClass::cls},
#include "engine/planner/types/operators.def"
#undef QL_OPERATOR
};

constexpr const OperatorRow& operator_row(Operator op) { return kOperators[static_cast<std::size_t>(op)]; }
// As the display text writes it: "=", "!=", "AND", "BIT_XOR" ...
constexpr std::string_view operator_text(Operator op) { return operator_row(op).text; }
constexpr int operator_precedence(Operator op) { return operator_row(op).precedence; }
constexpr OperatorClass operator_class(Operator op) { return operator_row(op).cls; }

// The comparison that holds of the same two operands written the other way round: a < b is b > a,
// a = b is b = a. Only comparisons have one; a caller that wants only the orderings, or every
// operator kept as it is, says so itself.
constexpr std::optional<Operator> converse(Operator op) {
  switch (op) {
    case Operator::Lt: return Operator::Gt;
    case Operator::LtEq: return Operator::GtEq;
    case Operator::Gt: return Operator::Lt;
    case Operator::GtEq: return Operator::LtEq;
    case Operator::Eq: case Operator::NotEq: case Operator::IsDistinctFrom: case Operator::IsNotDistinctFrom:
      return op;
    default: return std::nullopt;
  }
}
static_assert([] {
  for (std::size_t i = 0; i < kOperators.size(); ++i)
    if (converse(static_cast<Operator>(i)).has_value() != (kOperators[i].cls == OperatorClass::Comparison)) return false;
  return true;
}());

}  // namespace quorlane::planner
