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

// Names of a select item at its position: none for wildcards.
std::optional<std::vector<std::string>> select_item_names(const gsp::SelectItem& item, std::size_t position);
const gsp::Expr* join_on_condition(const gsp::Join& join);

// The schema columns the names of one reading read, each name resolved in the scopes of that reading: a
// qualifier names the relation its level or the nearest enclosing one shows under it, a bare name
// the one relation of the nearest level that has such a column, and a common table expression or
// derived table stands for the columns its query gives. The queries it is asked about are of that
// reading.
class Resolver {
 public:
  Resolver(const schema::SchemaDefinition& schema, const front::Scopes& scopes) : schema_(schema), scopes_(scopes) {}

  // `qualifier`: the parts before the column's, none when it stands bare.
  Sources resolve_column_ref(const front::Frame* level, const std::vector<gsp::Ident>& qualifier,
                             std::string_view column) const;
  Sources expr_sources(const gsp::Expr& e, const front::Frame* level) const;
  // The same, appended to `out`: an operand chain is read in one list, not one per level.
  void append_expr_sources(const gsp::Expr& e, const front::Frame* level, Sources& out) const;
  // A plain SELECT's columns by output name, each that reads one column; none for another body.
  const std::optional<ColumnMap>& query_output_columns(const gsp::Query& q) const;
  Sources subquery_sources(const gsp::Query& q) const;
  Sources filter_sources_in_query(const gsp::Query& q) const;

  // The collectors.
  void count_aliases_in_query(const gsp::Query& q, std::set<std::string>& out) const;
  void exists_projections_in_query(const gsp::Query& q, TripleSet& out) const;
  void visible_projections_in_query(const gsp::Query& q, TripleSet& out) const;
  void filter_clause_sources_in_query(const gsp::Query& q, Sources& out) const;
  void window_sources_in_query(const gsp::Query& q, Sources& out) const;

  // The triples of the select lists of a query's body (not of its CTEs), or of one SELECT.
  void projection_triples_of_query(const gsp::Query& q, TripleSet& out) const;
  void projection_triples_of_select(const gsp::Select& s, TripleSet& out) const;

  const front::Frame* frame(const gsp::Select& s) const { return scopes_.frame(s); }
  const schema::SchemaDefinition& schema() const { return schema_; }

 private:
  std::optional<ColumnAccess> column_of(const front::Relation& r, std::string_view column) const;
  void filter_sources_in_set_expr(const gsp::SetExpr& b, Sources& out) const;
  void filter_sources_in_branch(const gsp::SetExpr& b, Sources& out) const;

  const schema::SchemaDefinition& schema_;
  const front::Scopes& scopes_;
  // Each query's columns, worked out once; none while being worked out.
  mutable std::map<const gsp::Query*, std::optional<ColumnMap>> columns_;
};

// The direct sub-expressions of an expression, in order; subqueries and OVER are not among them.
std::vector<const gsp::Expr*> expr_children(const gsp::Expr& e);

// Column names a WHERE condition writes, qualified by one of `names` or not qualified at all.
void expr_column_names(const gsp::Expr& e, const std::set<std::string>& names, std::vector<std::string>& out);

// The pairs aggregate FILTER clauses of the text's queries read, in order found.
// The reading the walkers take: the first of generic, PostgreSQL and DuckDB that reads the text,
// else the schema's dialect's, for a text only it reads (MariaDB's @v := e, HANDLER ...).
const front::Reading& walker_reading(front::Front& input);
// The resolver over the scopes of that reading, and over those of the text's reading in `d`.
Resolver walker_resolver(front::Front& input);
Resolver resolver_of(front::Front& input, gsp::Dialect d);

Sources collect_pii_accesses(std::string_view sql, const schema::SchemaDefinition& schema);
Sources collect_pii_accesses(front::Front& input);

}  // namespace quorlane::pii
