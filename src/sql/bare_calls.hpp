// The words each engine reads as a call written without parentheses (bare_calls.def), for the
// SQL engine's parser, which reads them so, and its writer, which must write a column of such a
// name quoted and the call in a form the target reads as the call.
#pragma once

#include "sql/dialect_type.hpp"
#include "sql/reserved.hpp"

namespace vernatic {

struct BareCallWords {
  ReservedWordSet always;        // a call even beside a column of the name
  ReservedWordSet column_first;  // the column where one has the name, else the call
  ReservedWordSet bare_only;     // of those, the calls the engine refuses with empty parentheses
  // The sets hold words of at most 128 bytes, as their length screen wants.
  bool reads_call(std::string_view name) const {
    return name.size() <= 128 && (always.contains_folded(name) || column_first.contains_folded(name));
  }
  bool refuses_parentheses(std::string_view name) const { return name.size() <= 128 && bare_only.contains_folded(name); }
};

// The measured words of dialect d's engine; null where they are not measured, and the shared
// list of calls without parentheses holds.
const BareCallWords* bare_call_words(DialectType d);

}  // namespace vernatic
