// Signatures of the clauses that validation strips from a query before planning (MATCH_RECOGNIZE,
// a PIVOT whose values come from a subquery, ASOF joins, FINAL, (+) outer joins, postfix
// GROUPING SETS, FETCH WITH TIES or PERCENT): two queries whose plans agree may still differ
// there, so a comparison of plans needs both lists equal.
#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/common/sql_dialect.hpp"
#include "engine/gsp/ast.hpp"
#include "engine/gsp/token.hpp"

namespace quorlane::equivalence {

using SignatureSet = std::set<std::string>;

// The parser hooks.
void fetch_signatures(const gsp::Query& query, SignatureSet& set);
void table_factor_signatures(const gsp::TableFactor& factor, SignatureSet& set);

// The token scans, over tokens without white space; each looks at the window starting at `i`.
std::optional<std::string> final_target_text(const std::vector<gsp::Token>& tokens, std::size_t i);
std::optional<std::string> oracle_outer_join_signature(const std::vector<gsp::Token>& tokens, std::size_t i);
std::optional<std::string> postfix_grouping_sets_signature(const std::vector<gsp::Token>& tokens, std::size_t i);

// The sorted, distinct signatures of one text; never fails (a text that does not parse or
// tokenize gives what the other steps find).
std::vector<std::string> stripped_clause_signatures(std::string_view sql, SqlDialect dialect);

// What the equivalence check compares before it trusts two plans: the same list.
inline std::vector<std::string> parse_query(std::string_view sql, SqlDialect dialect) {
  return stripped_clause_signatures(sql, dialect);
}

}  // namespace quorlane::equivalence
