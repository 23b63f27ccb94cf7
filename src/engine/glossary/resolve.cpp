/*
 * Gathers the glossary entries and table columns that a business word may name, each with a
 * confidence, and sorts them best first. resolve_term lower-cases the word and tries the glossary,
 * then the columns, adding to one list that both passes share. The order matters: a column the
 * glossary pass has matched is not added again by the column pass. Equal confidences are settled
 * by term_match_sort_key, so the result does not hang on the order in which matches were found.
 */
#include "engine/glossary/resolve.hpp"

#include <algorithm>
#include <cmath>

#include "engine/schema/unicode.hpp"

namespace quorlane::glossary {

namespace {

// Indexed by the enumerator's value, so this table and kSortNames must keep the order of
// TermMatchSource.
constexpr std::array<std::string_view, 6> kSerialized = {"ExactTerm", "Synonym", "Description",
                                                         "ExactName", "FuzzyName", "ColumnSynonym"};
constexpr std::array<std::string_view, 6> kSortNames = {"exact_term", "synonym", "description",
                                                        "exact_name", "fuzzy_name", "column_synonym"};

bool has_column(const std::vector<TermMatch>& matches, const schema::ColumnReference& ref) {
  return std::any_of(matches.begin(), matches.end(),
                     [&](const TermMatch& m) { return m.matched_column && *m.matched_column == ref; });
}

}  // namespace

std::string_view source_serialized_name(TermMatchSource s) { return kSerialized[static_cast<std::size_t>(s)]; }
std::string_view source_sort_name(TermMatchSource s) { return kSortNames[static_cast<std::size_t>(s)]; }

// Arrays compare element by element, so at equal confidence a match without a column, whose first
// two parts are empty, sorts before one with a column.
std::array<std::string, 5> term_match_sort_key(const TermMatch& m) {
  return {m.matched_column ? m.matched_column->table : std::string(),
          m.matched_column ? m.matched_column->column : std::string(), std::string(source_sort_name(m.source)),
          m.term, m.matched_definition.value_or(std::string())};
}

std::vector<TermMatch> resolve_term(std::string_view term, const schema::SchemaDefinition& schema) {
  using schema::to_lower_full;
  const std::string q = to_lower_full(term);
  std::vector<TermMatch> matches;

  if (schema.glossary) {
    for (const auto& item : schema.glossary->terms) {
      // Lambdas capture variables, not structured bindings (C++20 compilers differ there).
      const std::string& key = item.first;
      const schema::GlossaryTerm& entry = item.second;
      // The match carries the entry's own term, even when its key or a synonym was what fitted.
      auto glossary_match = [&](TermMatchSource source, double confidence) {
        matches.push_back(TermMatch{entry.term, entry.column_ref, entry.definition, confidence, source});
      };
      if (to_lower_full(key) == q || to_lower_full(entry.term) == q) {
        glossary_match(TermMatchSource::ExactTerm, 1.0);
        continue;
      }
      for (const auto& syn : entry.synonyms) {
        if (to_lower_full(syn) == q) {
          glossary_match(TermMatchSource::Synonym, 0.95);
          break;
        }
      }
      // Independent of the synonym test, so one entry can give both matches. Words under three
      // bytes are left out, as they would be found inside too many descriptions.
      if (entry.description && q.size() >= 3 && to_lower_full(*entry.description).find(q) != std::string::npos)
        glossary_match(TermMatchSource::Description, 0.7);
      const double sim = schema::jaro_winkler(q, to_lower_full(entry.term));
      // Fuzzy is the last resort: it is skipped once any match, from this entry or an earlier one,
      // has the same term.
      if (sim >= 0.75 && sim < 1.0 &&
          std::none_of(matches.begin(), matches.end(), [&](const TermMatch& m) { return m.term == entry.term; }))
        glossary_match(TermMatchSource::FuzzyName, sim);
    }
  }

  // A term written table.column names a column of that table: only that table's columns are
  // matched, against the part after the dot.
  std::string_view column_term = q;
  std::optional<std::string> qualifier;
  // The last dot splits the word: "hr.orders.total" gives table part "hr.orders" and column
  // "total". A leading or trailing dot splits nothing, and if no table fits, the whole word is
  // matched against the columns.
  if (const std::size_t dot = q.rfind('.'); dot != std::string::npos && dot > 0 && dot + 1 < q.size()) {
    const std::string table_part = q.substr(0, dot);
    for (const auto& [table_name, table] : schema.tables) {
      const bool named = to_lower_full(table_name) == table_part ||
                         (table.schema && to_lower_full(*table.schema + "." + table_name) == table_part);
      if (named) {
        qualifier = table_name;
        column_term = std::string_view(q).substr(dot + 1);
        break;
      }
    }
  }

  for (const auto& [table_name, table] : schema.tables) {
    if (qualifier && table_name != *qualifier) continue;
    for (const auto& col : table.columns) {
      const schema::ColumnReference ref{table_name, col.name};
      for (const auto& syn : col.synonyms) {
        if (to_lower_full(syn) != column_term || has_column(matches, ref)) continue;
        matches.push_back(TermMatch{syn, ref, std::nullopt, 0.9, TermMatchSource::ColumnSynonym});
      }
      const std::string lowered = to_lower_full(col.name);
      const bool exact = lowered == column_term;
      const double sim = schema::jaro_winkler(column_term, lowered);
      // The factor keeps a fuzzy name below a synonym's 0.9: similarity 0.8 scores 0.68, and the
      // 0.75 threshold scores 0.6375.
      if ((sim >= 0.75 || exact) && !has_column(matches, ref)) {
        if (exact) matches.push_back(TermMatch{col.name, ref, std::nullopt, 1.0, TermMatchSource::ExactName});
        else matches.push_back(TermMatch{col.name, ref, std::nullopt, sim * 0.85, TermMatchSource::FuzzyName});
      }
    }
  }

  std::stable_sort(matches.begin(), matches.end(), [](const TermMatch& a, const TermMatch& b) {
    if (a.confidence > b.confidence) return true;
    if (a.confidence < b.confidence) return false;
    return term_match_sort_key(a) < term_match_sort_key(b);
  });
  return matches;
}

}  // namespace quorlane::glossary
