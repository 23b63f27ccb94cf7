// Which schema columns a query reads, and where, through aliases, common table expressions,
// derived tables and subqueries: the resolution layer of the PII query check and the walkers
// that collect its uses. Nothing here fails; what does not resolve is left out.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/front/front.hpp"
#include "engine/gsp/ast.hpp"
#include "engine/lineage/access.hpp"
#include "engine/schema/model.hpp"

namespace quorlane::pii {

using lineage::access::ColumnAccess;
using Sources = std::vector<ColumnAccess>;

// Trimmed, stripped of surrounding quotes, backticks and brackets, in Unicode lower case.
std::string normalise(std::string_view name);
// The text after the last '.'.
std::string_view last_piece(std::string_view name);

// Output name -> the one column it reads.
using ColumnMap = std::map<std::string, ColumnAccess>;
// CTE name -> its output columns.
using CteScope = std::map<std::string, ColumnMap>;

struct FromSource {
  bool derived = false;
  std::string table;  // a table
  ColumnMap columns;  // a CTE or an aliased derived table
};
using AliasScope = std::map<std::string, FromSource>;

// (table, column, output name), the first two lower-cased, the name normalised.
using ProjectionTriple = std::tuple<std::string, std::string, std::string>;
using TripleSet = std::set<ProjectionTriple>;

struct WindowSpecCopy {
  std::optional<std::string> base;
  std::vector<const gsp::Expr*> partition_by;
  std::vector<const gsp::Expr*> order_by;
};
using WindowMap = std::map<std::string, WindowSpecCopy>;

// Generic, then PostgreSQL, then DuckDB; nothing when none reads the text.
std::optional<std::vector<gsp::Statement>> parse_statements(std::string_view sql);

std::optional<std::string> canonical_table_name(const schema::SchemaDefinition& schema, std::string_view name);
// Names of a select item at its position: none for wildcards.
std::optional<std::vector<std::string>> select_item_names(const gsp::SelectItem& item, std::size_t position);
const gsp::Expr* join_on_condition(const gsp::Join& join);

class Resolver {
 public:
  explicit Resolver(const schema::SchemaDefinition& schema) : schema_(schema) {}

  // The names `q` sees: `ctes`, or, when it has a WITH of its own, `own` filled with them and
  // its CTEs. A query without one copies nothing, so a chain of CTEs costs one copy.
  const CteScope& enter(const gsp::Query& q, const CteScope& ctes, CteScope& own) const;
  void register_from_item(const gsp::TableFactor& item, const CteScope& ctes, AliasScope& scope) const;
  AliasScope build_alias_scope(const std::vector<gsp::TableWithJoins>& from, const CteScope& ctes) const;
  Sources resolve_column_ref(const std::optional<std::string>& qualifier, std::string_view column,
                             const AliasScope& scope) const;
  Sources expr_sources(const gsp::Expr& e, const AliasScope& scope, const CteScope& ctes) const;
  // The same, appended to `out`: an operand chain is read in one list, not one per level.
  void append_expr_sources(const gsp::Expr& e, const AliasScope& scope, const CteScope& ctes, Sources& out) const;
  std::optional<ColumnMap> query_output_columns(const gsp::Query& q, const CteScope& ctes) const;
  Sources subquery_sources(const gsp::Query& q, const CteScope& ctes) const;
  Sources filter_sources_in_query(const gsp::Query& q, const CteScope& ctes) const;

  // The collectors.
  void count_aliases_in_query(const gsp::Query& q, std::set<std::string>& out) const;
  void exists_projections_in_query(const gsp::Query& q, const CteScope& ctes, TripleSet& out) const;
  void visible_projections_in_query(const gsp::Query& q, const CteScope& ctes, TripleSet& out) const;
  void filter_clause_sources_in_query(const gsp::Query& q, const CteScope& ctes, Sources& out) const;
  void window_sources_in_query(const gsp::Query& q, const CteScope& ctes, Sources& out) const;

  // The triples of the select lists of a query's body (not of its CTEs), or of one SELECT.
  void projection_triples_of_query(const gsp::Query& q, const CteScope& ctes, TripleSet& out) const;
  void projection_triples_of_select(const gsp::Select& s, const CteScope& ctes, TripleSet& out) const;

  const schema::SchemaDefinition& schema() const { return schema_; }

 private:
  void filter_sources_in_set_expr(const gsp::SetExpr& b, const CteScope& ctes, Sources& out) const;

  const schema::SchemaDefinition& schema_;
};

// The direct sub-expressions of an expression, in order; subqueries and OVER are not among them.
std::vector<const gsp::Expr*> expr_children(const gsp::Expr& e);

// Column names a WHERE condition writes, qualified by one of `names` or not qualified at all.
void expr_column_names(const gsp::Expr& e, const std::set<std::string>& names, std::vector<std::string>& out);

// The pairs aggregate FILTER clauses of the text's queries read, in order found.
// The reading the walkers take: the first of generic, PostgreSQL and DuckDB that reads the text,
// else the schema's dialect's, for a text only it reads (MariaDB's @v := e, HANDLER ...).
const front::Reading& walker_reading(front::Front& input);

Sources collect_pii_accesses(std::string_view sql, const schema::SchemaDefinition& schema);
Sources collect_pii_accesses(front::Front& input);

}  // namespace quorlane::pii
