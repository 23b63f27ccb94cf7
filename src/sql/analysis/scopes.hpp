// Query scopes: for each query of a statement, the named sources its FROM and JOIN items
// bring in, the CTEs it sees, and the nested queries (CTE bodies, derived tables, subqueries
// in expressions, set-operation branches) that form scopes of their own. The column lookup
// builds the scope tree of a statement once and walks it.
//
// Scopes own their nodes as SharedNodes into one copy of the statement (CTE nodes into a
// copy of the CTE), so building the tree copies nothing per scope. Maps keep their insertion
// order: whatever reads them in order (star expansion, the case-blind CTE match) gives the
// same answer on every run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "sql/analysis/shared_node.hpp"
#include "sql/ast/ast.hpp"

namespace vernatic {

// What a name in a FROM list stands for: a CTE (its Cte node), a derived table (the whole
// Subquery node) or a base table (the Table node as written). `is_query` is true for the
// first two, which have scopes of their own.
struct ScopeSource {
  SharedNode expression;
  bool is_query = false;
};

// Name to source in insertion order. Inserting under a name already present replaces the
// source and keeps the name's place.
class SourceMap {
 public:
  using Entry = std::pair<std::string, ScopeSource>;

  bool empty() const { return entries_.empty(); }
  std::size_t size() const { return entries_.size(); }
  bool contains(std::string_view name) const { return find(name) != nullptr; }
  const ScopeSource* find(std::string_view name) const;
  void insert(std::string name, ScopeSource source);
  // Moves the source under `from` to the name `to`, keeping its place; nothing if `from` is
  // absent or `to` is taken.
  void rename(std::string_view from, std::string to);
  std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
  std::vector<Entry>::const_iterator end() const { return entries_.end(); }

 private:
  std::vector<Entry> entries_;
  std::unordered_map<std::string, std::size_t> index_;
};

// The CTEs visible inside a query: the ones of the enclosing queries as they stood when the
// scope was made, then the query's own. A copy (`snapshot`) costs the same whatever the
// number of CTEs and does not see what is inserted into the original afterwards, so a long
// WITH list costs linear work, not one copy of the map per CTE.
class CteSources {
 public:
  CteSources() = default;
  CteSources(CteSources&&) noexcept = default;
  CteSources& operator=(CteSources&&) noexcept = default;
  CteSources(const CteSources&) = delete;
  CteSources& operator=(const CteSources&) = delete;

  CteSources snapshot() const;
  bool empty() const;
  bool contains(std::string_view name) const { return find(name) != nullptr; }
  // The source under exactly this name.
  const ScopeSource* find(std::string_view name) const;
  // The source of the first name, in the map's order, equal to `name` when ASCII letter case
  // is ignored.
  const ScopeSource* find_ignoring_case(std::string_view name) const;
  void insert(std::string name, ScopeSource source);

 private:
  struct Layer;
  struct View {
    std::shared_ptr<const Layer> layer;
    std::size_t length = 0;
  };
  struct Layer {
    View base;
    std::deque<SourceMap::Entry> entries;
    std::unordered_map<std::string, std::vector<std::size_t>> exact;   // positions, ascending
    std::unordered_map<std::string, std::vector<std::size_t>> folded;  // by lower-case name
  };
  View view() const;
  static const ScopeSource* find_in(const View& v, std::string_view name);

  View base_;
  std::shared_ptr<Layer> own_;
};

struct Scope {
  // The query; for a CTE scope the Cte node (alias and body).
  SharedNode expression;
  std::vector<Scope> subquery_scopes;       // unaliased subqueries of WHERE, projections, HAVING
  std::vector<Scope> derived_table_scopes;  // subqueries used as FROM or JOIN items
  std::vector<Scope> cte_scopes;            // the query's own CTEs, in declaration order
  std::vector<Scope> union_scopes;          // a set operation's left branch, then its right
  SourceMap sources;
  CteSources cte_sources;

  // A root scope over `expression`, everything else empty.
  static Scope create(SharedNode expression);
  // A scope over `expression` that sees the CTEs `parent` sees now; not linked to it.
  static Scope branch(const Scope& parent, SharedNode expression);
  // Registers a CTE under `name` as visible and as a source of the scope's query.
  static void add_cte_source(Scope& scope, std::string name, const SharedNode& cte);
  // The child scope behind a source name: a CTE of the query's own WITH, or a derived table.
  static const Scope* find_child_scope(const Scope& scope, std::string_view name);
};

namespace lookup {

// catalog.schema.name, leaving out the parts that are absent or empty.
std::string table_qualified_name(const TableRef& table);

}  // namespace lookup

namespace scope {

// The scope tree of a statement: a root scope over a copy of it, filled by traverse.
Scope build(const Expression& statement);

// Fills `s` from `query` (the query `s` was made over, or for a CTE scope the CTE's body).
void traverse(const SharedNode& query, Scope& s);
// Registers one FROM or JOIN item.
void add_table_source(const SharedNode& item, Scope& s);
// Gives the unaliased subqueries of one expression scopes of their own.
void collect_subquery_scopes(const SharedNode& expression, Scope& s);

}  // namespace scope

}  // namespace vernatic
