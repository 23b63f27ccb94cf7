// The main query of a text and what the builder knows about it: its CTEs and what each reads,
// the aliases of its FROM clause, its derived tables and table functions, its projection.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/front/scopes.hpp"
#include "engine/lineage/env.hpp"
#include "engine/lineage/refs.hpp"

namespace quorlane::lineage {

struct QueryContext {
  QueryContext() = default;
  QueryContext(const QueryContext&) = delete;  // the projection may point into values_items
  QueryContext& operator=(const QueryContext&) = delete;
  QueryContext(QueryContext&&) = default;
  QueryContext& operator=(QueryContext&&) = default;

  const gsp::Query* main_query = nullptr;
  std::vector<std::string> target_columns;  // an INSERT's, a view's or a created table's column list
  // Once the target columns are applied: each output of the query whose place a target column of
  // another name takes, and that name, for the phases after that go by the query's item names.
  std::unordered_map<std::string, std::string> output_targets;
  std::string_view names_beyond_places;      // as MainQuery's
  bool view = false;                         // as MainQuery's
  const gsp::Insert* insert = nullptr;       // the INSERT whose source is the main query
  // The levels of one walk of the main query: the scopes (ScopeStyle::Full) of its SELECTs are
  // read off them.
  std::unique_ptr<const front::Scopes> levels;
  AliasMap alias_map;                        // the main body's first SELECT
  NameSet cte_names;
  SourceLists cte_table_refs;   // CTE -> what it reads, CTEs replaced by what they read
  SourceLists cte_direct_refs;  // CTE -> what it reads, as written
  std::set<std::string> used_ctes;
  std::set<std::string> first_branch_tables;
  SourceLists derived_table_refs;
  SourceLists cte_output_columns;
  NameMap<AliasMap> cte_alias_maps;
  std::map<std::string, ColumnRefs> table_function_refs;
  bool is_set_operation = false;
  std::optional<std::string> first_branch_table;

  std::span<const gsp::SelectItem> projection() const { return projection_; }
  // The scope (ScopeStyle::Full) of a SELECT, of a body's first SELECT, off `levels`.
  void select_scope(const gsp::Select& s, AliasMap& aliases, SourceLists& derived) const;
  AliasMap body_scope(const gsp::SetExpr& body) const;
  // The CTEs (in name order) whose output columns hold `column` (ASCII case ignored).
  const std::vector<std::string>& ctes_outputting(std::string_view column) const;
  // The relations the main body reads, as printed.
  const std::vector<std::string>& main_body_reads() const;
  const gsp::SetExpr& body() const { return main_query->body; }
  // The body as written, where `body` is read without the sides that only filter its rows: the
  // engine's refusals are the whole's.
  const gsp::SetExpr& whole_body() const { return whole_body_ ? *whole_body_ : body(); }
  const gsp::SetExpr* whole_body_ = nullptr;
  // The query as written, as `whole_body` is its body.
  const gsp::Query& whole_query() const { return whole_query_ ? *whole_query_ : *main_query; }
  const gsp::Query* whole_query_ = nullptr;
  // The leftmost-branch restriction is on.
  bool first_branch_filter() const { return is_set_operation && !first_branch_tables.empty(); }
  Resolution resolution(const SchemaIndex& schema, DialectRules rules) const {
    return Resolution{schema, cte_names, cte_table_refs, derived_table_refs, rules, levels.get()};
  }

  std::vector<gsp::SelectItem> values_items;  // a VALUES body's first row
  std::span<const gsp::SelectItem> projection_;

 private:
  mutable std::optional<std::unordered_map<std::string, std::vector<std::string>>> outputs_index_;
  mutable std::optional<std::vector<std::string>> main_reads_;
};

// The query whose output columns are the lineage targets: the last statement that yields one.
struct MainQuery {
  const gsp::Query* query = nullptr;
  std::size_t statement = 0;
  bool is_statement = false;  // the statement is the query itself
  std::vector<std::string> target_columns;
  const gsp::Insert* insert = nullptr;
  const gsp::Query* written = nullptr;  // the query as the text holds it, where `query` is a copy
  // The engine's refusal of a view's or a created table's column list longer than the query's places.
  std::string_view names_beyond_places;
  bool view = false;  // the list is a view's
};
// A MERGE over a plain table reads SELECT * FROM it, parsed into `holder`; the source of a
// WITH ... INSERT, which reads the leading WITH queries, is put together there too.
std::optional<MainQuery> select_main_query(const std::vector<gsp::Statement>& statements,
                                           std::vector<gsp::Statement>& holder);

QueryContext build_query_context(const gsp::Query& main_query, std::vector<std::string> target_columns);

// The levels of the main query's walk, where the environment has a main query.
inline const front::Scopes* walked_levels(const Env& env) { return env.ctx ? env.ctx->levels.get() : nullptr; }

// The column maps of the CTEs, the derived tables and the table functions of the main query.
void build_subquery_lineage(const QueryContext& ctx, Env& env);

}  // namespace quorlane::lineage
