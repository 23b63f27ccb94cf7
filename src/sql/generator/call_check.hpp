// The check of every call a translation writes by name against the target's builtin functions
// (sql/function_vocabulary.hpp). A call the target lacks is refused by name ("Unsupported: NAME is
// not supported in TARGET") unless it is the user's own function: a name the source text calls
// that is no builtin of the source, which passes to any target as written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sql/ast/ast.hpp"
#include "sql/dialect_type.hpp"

namespace vernatic::generator {

struct CallCheck {
  DialectType source = DialectType::Generic;
  // The upper-case names of the calls the source text makes that are no builtin of the source.
  std::vector<std::string> user_names;

  bool is_user_name(std::string_view name) const;
};

// The check of one statement as its source text reads it, before any rewrite. A name counts as
// the user's only where `text`, the source text, spells it (the reader may have renamed a builtin);
// with no text every name that is no builtin of the source does.
CallCheck call_check_of(const Expression& statement, DialectType source, std::string_view text = {});

// The call by name that `item` of a FROM list is, or holds under its alias; null for any other.
const Expression* table_call_in(const Expression& item);

// Whether the generator checks what nodes of the kind write: the calls by name and the function
// kinds, whose writers spell a call by a name of their own.
bool writes_call_by_name(Kind k);

}  // namespace vernatic::generator
