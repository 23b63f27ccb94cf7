// Business-term resolution: which glossary entries and columns a business word names.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/common/record.hpp"
#include "engine/schema/model.hpp"

namespace quorlane::glossary {

enum class TermMatchSource : std::uint8_t { ExactTerm, Synonym, Description, ExactName, FuzzyName, ColumnSynonym };

struct TermMatch {
  std::string term;
  std::optional<schema::ColumnReference> matched_column;
  std::optional<std::string> matched_definition;
  double confidence = 0.0;
  TermMatchSource source = TermMatchSource::ExactTerm;
};

std::string_view source_serialized_name(TermMatchSource source);  // "ExactTerm" ...

template <class W>
void describe(const TermMatch& m, W& w) {
  w.field("term", m.term);
  w.field("matched_column", m.matched_column);
  w.field("matched_definition", m.matched_definition);
  w.field("confidence", m.confidence);
  w.field("source", record::Name{source_serialized_name(m.source)});
}
std::string_view source_sort_name(TermMatchSource source);        // "exact_term" ...

// (table, column, source sort name, term, definition); absent parts are empty.
std::array<std::string, 5> term_match_sort_key(const TermMatch& match);

// Every match, best first. Never fails.
std::vector<TermMatch> resolve_term(std::string_view term, const schema::SchemaDefinition& schema);

}  // namespace quorlane::glossary
