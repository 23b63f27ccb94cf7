// Text keys of the clauses that planning loses or blurs, read from the general parser's tree:
// clause-scope keys (row limits of set operations, TOP, call modifiers, intervals, LATERAL VIEW,
// star modifiers, hierarchical queries, table modifiers, PIVOT) and aggregate FILTER keys. Two
// queries that differ only in how they alias their tables give the same keys: qualifiers become
// positional placeholders (@1, @2, ...).
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/common/sql_dialect.hpp"
#include "engine/equivalence/result.hpp"
#include "engine/gsp/ast.hpp"

namespace quorlane::front {
class Front;
}

namespace quorlane::equivalence {

// Lower-cased qualifiers to their placeholders, numbered in order of insertion.
class QualifierBindings {
 public:
  // The placeholder of `name`, inserting it with the next number when new.
  const std::string& bind(const std::string& name);
  const std::string* find(const std::string& name) const;
  std::size_t size() const { return map_.size(); }

 private:
  std::map<std::string, std::string> map_;
};

// The binding names of one table factor and of the factors nested in it (nested joins, the
// source of PIVOT and UNPIVOT).
void register_binding_names(const gsp::TableFactor& factor, QualifierBindings& bindings);
QualifierBindings from_clause_bindings(const gsp::Select& select);
// Replaces the qualifier of one column reference of two or more parts by its placeholder.
void qualifier_placeholder(gsp::Expr& node, QualifierBindings& bindings);
// The expression printed with every qualifier replaced, starting from a copy of `bindings`.
std::string placeholder_text(const gsp::Expr& expression, const QualifierBindings& bindings = {});
std::string placeholder_order_item_text(const gsp::OrderByItem& item);

using KeySet = std::set<std::string>;

// The clause-scope hooks; each only adds keys.
void clause_scope_expression_keys(const gsp::Expr& expression, KeySet& keys);
void clause_scope_query_keys(const gsp::Query& query, KeySet& keys);
void clause_scope_table_factor_keys(const gsp::TableFactor& factor, KeySet& keys);
// TOP's quantity, then "p" for PERCENT and "t" for WITH TIES.
std::string top_text(const gsp::Top& top);

// Every clause-scope key of the text's statements; empty when the text does not parse.
KeySet clause_scope_keys(std::string_view sql, SqlDialect dialect);
KeySet clause_scope_keys(front::Front& input, SqlDialect dialect);

// One key per call with FILTER (WHERE ...): name|(arguments)|predicate, the query's single
// table's qualifier removed and other qualifiers replaced. Duplicates are kept.
std::vector<std::string> collect_aggregate_filters(std::string_view sql, gsp::Dialect dialect);
std::vector<std::string> collect_aggregate_filters(front::Front& input, gsp::Dialect dialect);
// The same under the dialect's parser, or under PostgreSQL's when that gives none; sorted.
std::vector<std::string> aggregate_filter_keys(std::string_view sql, SqlDialect dialect);
std::vector<std::string> aggregate_filter_keys(front::Front& input, SqlDialect dialect);

// The comparisons of the check over these keys: each appends one difference when the two texts'
// key sets (lists, duplicates counted) differ.
void compare_clause_scope(front::Front& sql_a, front::Front& sql_b, SqlDialect dialect,
                          std::vector<EquivalenceDifference>& out);
void compare_aggregate_filters(front::Front& sql_a, front::Front& sql_b, SqlDialect dialect,
                               std::vector<EquivalenceDifference>& out);

}  // namespace quorlane::equivalence
