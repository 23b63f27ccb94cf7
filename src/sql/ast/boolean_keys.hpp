// Where TRUE and FALSE are the numbers 1 and 0 as written, a sort or group key built of one of them is
// a place. The word stays such a literal under brackets, signs and NOT: NOT gives the other literal and a
// minus the negated one (NOT -TRUE is 0, -(-(NOT FALSE)) is 1); NOT of a written number, or any other
// operator, computes a value, which is a constant key.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "sql/ast/ast.hpp"

namespace vernatic {

// The number such a key is, or nothing where it is no boolean literal under those signs.
inline std::optional<std::int64_t> boolean_key_number(const Expression& key) {
  std::vector<Kind> signs;
  const Expression* at = &key;
  while (true) {
    if (const Paren* p = at->get_if<Kind::Paren>()) at = &p->this_;
    else if (const UnaryOp* n = at->get_if<Kind::Neg>()) {
      signs.push_back(Kind::Neg);
      at = &n->this_;
    } else if (const UnaryOp* n = at->get_if<Kind::Not>()) {
      signs.push_back(Kind::Not);
      at = &n->this_;
    } else break;
  }
  const BooleanLiteral* b = at->get_if<Kind::Boolean>();
  if (!b) return std::nullopt;
  std::int64_t value = b->value ? 1 : 0;
  for (auto it = signs.rbegin(); it != signs.rend(); ++it) value = *it == Kind::Neg ? -value : (value == 0 ? 1 : 0);
  return value;
}

}  // namespace vernatic
