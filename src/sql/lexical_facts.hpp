// The comment facts of each dialect (lexical_facts.def), for every reader of a text.
#pragma once

#include "sql/dialect_type.hpp"

namespace vernatic {

struct LexicalFacts {
  bool dash_needs_blank = false;              // "--" is a comment only before a blank or control character
  bool carriage_return_ends_comment = false;  // a lone \r ends a line comment
  bool operator==(const LexicalFacts&) const = default;
};

constexpr LexicalFacts lexical_facts(DialectType d) {
#define QL_LEXICAL_FACTS(type, dash, cr) \
  if (d == DialectType::type) return {dash != 0, cr != 0};
#include "sql/lexical_facts.def"
#undef QL_LEXICAL_FACTS
  return {};
}

}  // namespace vernatic
