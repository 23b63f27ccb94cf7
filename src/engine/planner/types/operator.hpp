// The binary operators (operators.def) and their facts.
#pragma once

#include <array>
#include <cstdint>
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

}  // namespace quorlane::planner
