// Rewrite suggestions: faster forms of a query, each with its rewritten text, and the
// single-column indexes its filters, joins and sorts would use.
//
// A rewrite is offered only where it keeps the query's rows: an IN subquery becomes a join
// only over a column the schema declares as its table's whole primary key, DISTINCT is dropped
// only when the GROUP BY keys are all in the select list, or an ungrouped select of one table
// lists its whole primary key, and a wildcard is expanded only when
// the schema knows every table it covers. UNION to UNION ALL is the one advisory rule: its
// explanation asks the reader to check that duplicates do not matter.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/schema/model.hpp"

namespace quorlane::assist::rewriter {

struct RewriteSuggestion {
  std::string rule;
  std::string explanation;
  std::string rewritten_sql;
  std::string improvement;
  double confidence = 0.0;
};
template <class W>
void describe(const RewriteSuggestion& s, W& w) {
  w.field("rule", s.rule);
  w.field("explanation", s.explanation);
  w.field("rewritten_sql", s.rewritten_sql);
  w.field("improvement", s.improvement);
  w.field("confidence", s.confidence);
}

struct IndexSuggestion {
  std::string table;
  std::vector<std::string> columns;  // always one
  std::string reason;
  std::string ddl;
};
template <class W>
void describe(const IndexSuggestion& s, W& w) {
  w.field("table", s.table);
  w.field("columns", s.columns);
  w.field("reason", s.reason);
  w.field("ddl", s.ddl);
}

struct RewriteResult {
  std::string original_sql;
  std::vector<RewriteSuggestion> suggestions;
  std::vector<IndexSuggestion> index_suggestions;
};
template <class W>
void describe(const RewriteResult& r, W& w) {
  w.field("original_sql", r.original_sql);
  w.field("suggestions", r.suggestions);
  w.field("index_suggestions", r.index_suggestions);
}

// Never fails: a text the general parser rejects gives no suggestions.
RewriteResult suggest_rewrites(std::string_view sql, const schema::SchemaDefinition& schema);

}  // namespace quorlane::assist::rewriter
