// The words each engine reads as a call written without parentheses (bare_calls.def), for the
// SQL engine's parser, which reads them so, and its writer, which must write a column of such a
// name quoted and the call in a form the target reads as the call.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sql/dialect_type.hpp"
#include "sql/reserved.hpp"

namespace vernatic {

// The family of a bare call's value, as the engine types it.
enum class BareCallType : std::uint8_t { Text, Date, Time, Timestamp };

struct BareCallWords {
  ReservedWordSet always;        // a call even beside a column of the name
  ReservedWordSet column_first;  // the column where one has the name, else the call
  ReservedWordSet bare_only;     // of those, the calls the engine refuses with empty parentheses
  // Of the column-first words, the call that reads as the word's own with empty parentheses,
  // where the word's own does not; lower case.
  std::vector<std::pair<std::string, std::string>> called_as;
  // Calls with empty parentheses read as a column-first word alone, and that word; lower case.
  std::vector<std::pair<std::string, std::string>> read_as_word;
  // Of the words of the first two sets, those whose value is of each family, by BareCallType.
  std::array<ReservedWordSet, 4> typed;
  // The sets hold words of at most 128 bytes, as their length screen wants.
  bool reads_call(std::string_view name) const {
    return name.size() <= 128 && (always.contains_folded(name) || column_first.contains_folded(name));
  }
  bool refuses_parentheses(std::string_view name) const { return name.size() <= 128 && bare_only.contains_folded(name); }
  // Where the word alone reads as the column of its name if one is in scope, the name of the call
  // that reads as it with empty parentheses whatever the columns; empty where the word alone is
  // read as the call.
  std::string_view parenthesised_call(std::string_view name) const;
  // The word whose call name is this, where the name is no bare call of its own (DuckDB's
  // CURRENT_LOCALTIME is LOCALTIME); empty otherwise.
  std::string_view word_called(std::string_view name) const;
  // The column-first word a call of this name with empty parentheses reads as; empty otherwise.
  std::string_view word_read_by_call(std::string_view name) const;
  std::optional<BareCallType> type_of(std::string_view name) const {
    if (name.size() > 128) return std::nullopt;
    for (std::size_t i = 0; i < typed.size(); ++i)
      if (typed[i].contains_folded(name)) return static_cast<BareCallType>(i);
    return std::nullopt;
  }
};

// The measured words of dialect d's engine; null where they are not measured, and the shared
// list of calls without parentheses holds.
const BareCallWords* bare_call_words(DialectType d);

}  // namespace vernatic
