// The comment facts of each dialect (lexical_facts.def), for every reader of a text.
#pragma once

#include <cstdint>

#include "sql/dialect_type.hpp"

namespace vernatic {

struct LexicalFacts {
  bool dash_needs_blank = false;              // "--" is a comment only before a blank or control character
  bool carriage_return_ends_comment = false;  // a lone \r ends a line comment
  bool executable_comments = false;           // /*! ... */ holds code the engine runs
  bool marked_executable_comments = false;    // and /*M! ... */ too
  std::uint32_t server_version = 0;           // numbered executable comments run up to it; 0: all run
  std::uint32_t foreign_from = 0, foreign_to = 0;  // versions an unmarked /*! comment skips
  bool operator==(const LexicalFacts&) const = default;
};

constexpr LexicalFacts lexical_facts(DialectType d) {
#define QL_LEXICAL_FACTS(type, dash, cr, exec, version, from, to) \
  if (d == DialectType::type) return {dash != 0, cr != 0, exec >= 1, exec >= 2, version, from, to};
#include "sql/lexical_facts.def"
#undef QL_LEXICAL_FACTS
  return {};
}

}  // namespace vernatic
