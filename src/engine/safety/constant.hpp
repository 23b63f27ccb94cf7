// Constant conditions read from a reading's code tokens, valued as that dialect's engine values
// them: numbers (signs, arithmetic, any length), strings of every quoting, NULL and its tests,
// booleans, comparisons, LIKE, IN and BETWEEN. A name, call or form it does not value makes the
// condition unknown, never true.
#pragma once

#include <cstddef>
#include <optional>

#include "engine/safety/lexer.hpp"

namespace quorlane::safety {

enum class ConditionShape : std::uint8_t {
  Numeric,  // a comparison of numbers, NULLs or booleans
  String,   // a comparison with a string on one side
  Bare,     // a constant standing as the condition (TRUE, 1, 't')
  Not,      // NOT ...
};

struct ConstantCondition {
  std::size_t end = 0;  // index into Lexed::code one past the condition
  ConditionShape shape = ConditionShape::Bare;
};

// The condition that starts at code token `from` and runs as far as an operand of OR does (up
// to OR, a clause word, a closing parenthesis, a semicolon, or the end): when every part of it
// is a constant and the engine finds it true whatever the row.
std::optional<ConstantCondition> always_true_operand(const Lexed& lexed, std::size_t from);
// The first conjunct of the operand of OR at `from`, when an AND follows it (1=1 AND role = 'x'):
// when it is a constant the engine finds true. AND binding tighter, the operand then keeps every
// row the conjuncts after it keep, the filter before the OR aside.
std::optional<ConstantCondition> always_true_leading_conjunct(const Lexed& lexed, std::size_t from);
// The comparison chain that starts with the column at code token `from`, compared with the
// string literal at code token `literal` and read on past it (col = 'x' = 'x', col = 'x' ^ '0',
// col = 'x' IS NOT NULL), up to AND, OR or the condition's end: when the engine finds it true for
// a row whose column holds any text other than the condition's literals, with no leading number.
// The application's own comparison ended at the literal's close; what follows turns it true.
std::optional<ConstantCondition> always_true_past_literal(const Lexed& lexed, std::size_t from, std::size_t literal);
// Whether the condition starting at `from`, read the same way, is a constant the engine finds
// false (or NULL) whatever the row. A lone constant (FALSE, 0, NULL) counts only with
// `lone_constants`: beside OR it is a switch an application writes, not a filter.
bool always_false_operand(const Lexed& lexed, std::size_t from, bool lone_constants = false);
// The condition starting at `from`, read the same way, when it names nothing of the row (no
// column, parameter or table: constants, operators, types, calls of constants, subqueries
// without FROM) and the engine does not find it false or NULL. An application has no use for
// such an operand of OR, whether or not its value is known here (lower('A') = 'a').
std::optional<ConstantCondition> row_free_operand(const Lexed& lexed, std::size_t from);

// Whether `text` matches `pattern` as a LIKE pattern with % and _ and no escape, by character,
// letter case ignored (full case folding of ASCII only) when `fold_case`.
bool like_matches(std::string_view text, std::string_view pattern, bool fold_case = false);

}  // namespace quorlane::safety
