// Questions the lineage builder asks of the general parser's tree: names as printed, the SELECT
// blocks of a body, the base tables it reads, its shape, and the names of projection items.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/common/sql_dialect.hpp"
#include "engine/gsp/ast.hpp"

namespace quorlane::lineage {

namespace gsp = quorlane::gsp;

// The name parts joined with ".", each with the quotes it was written with.
std::string display_name(const gsp::ObjectName& name);
// The name parts' values (quotes removed) joined with ".".
std::string plain_name(const gsp::ObjectName& name);
// The text after the last "." of a printed name, leading and trailing double quotes removed.
std::string bare_table_name(std::string_view printed);

// Parenthesised bodies looked through.
const gsp::SetExpr& unwrap(const gsp::SetExpr& body);
// The first SELECT or VALUES reached through parenthesised queries and left operands.
struct FirstBlock {
  const gsp::Select* select = nullptr;
  const gsp::Values* values = nullptr;
};
FirstBlock first_block(const gsp::SetExpr& body);
const gsp::Select* first_select(const gsp::SetExpr& body);

// Each FROM item's relation, then the relations of its joins, in order.
template <class F>
void for_each_relation(const gsp::Select& s, F&& f) {
  for (const gsp::TableWithJoins& item : s.from) {
    f(item.relation);
    for (const gsp::Join& j : item.joins) f(j.relation);
  }
}

const gsp::DerivedTable* as_derived(const gsp::TableFactor& f);
// The alias text of a relation that has one.
const gsp::Ident* relation_alias(const gsp::TableFactor& f);

// The printed names of the named tables a body reads: through set operations, parenthesised
// queries and derived tables, in order, duplicates kept.
std::vector<std::string> base_tables_of_body(const gsp::SetExpr& body);
void relation_base_tables(const gsp::TableFactor& relation, std::vector<std::string>& out);

// Every SELECT block of a body, left to right (parenthesised queries looked through).
void collect_select_blocks(const gsp::SetExpr& body, std::vector<const gsp::Select*>& out);
// The SELECT branches of a set expression; the leftmost only when `take` is set.
void collect_union_branches(const gsp::SetExpr& body, std::vector<const gsp::Select*>& out, bool take);
// Takes the right side out of each EXCEPT and INTERSECT of `body`, keeping its left: that side
// only decides which of the left's rows stay, as a filter does, and gives them no value. Whether
// there was one.
bool drop_filtering_sides(gsp::SetExpr& body);
// The same in every query the query holds (WITH queries, derived tables, subqueries), itself
// included. Whether any was dropped.
bool drop_filtering_sides_within(gsp::Query& query);
bool has_filtering_side_within(const gsp::Query& query);
// A SEMI or ANTI join only decides which rows of the side it shows stay, as [NOT] EXISTS does:
// each one in `query` whose rows that test keeps becomes it, in its block's WHERE, so every
// reader sees the shown side's columns alone and reads the keys as a test's. Whether any did.
bool row_test_joins_as_exists(gsp::Query& query);
bool row_test_joins_as_exists(gsp::Statement& statement);
bool has_row_test_join_within(const gsp::Query& query);
// Whether a set operation of the body pairs its branches' columns by name, not by place.
bool union_by_name(const gsp::SetExpr& body);
// The SELECT branches of a UNION tree; any other set operator contributes nothing.
void union_branch_selects(const gsp::SetExpr& body, std::vector<const gsp::Select*>& out);

// A UNION whose every branch is SELECT * FROM one unaliased table (WHERE allowed when asked):
// the tables' printed names, left to right.
bool star_union_tables(const gsp::SetExpr& body, std::vector<std::string>& out, bool allow_where);

// Whether a body hands `column` through unchanged, following CTEs of `ctes` and derived tables
// at most 32 levels down. The memo keeps the answers of one call.
using PassMemo = std::unordered_map<std::string, bool>;
bool body_passes_column(const gsp::SetExpr& body, std::string_view column, const std::vector<gsp::Cte>& ctes,
                        unsigned depth, PassMemo* memo = nullptr);

// A derived table by alias (ASCII case ignored) anywhere inside a body or a relation.
const gsp::Query* find_derived_in_body(const gsp::SetExpr& body, std::string_view alias);
const gsp::Query* find_derived_in_relation(const gsp::TableFactor& relation, std::string_view alias);
// The same, searching a query's CTEs (recursively, WITH order) before its body.
const gsp::Query* find_in_query(const gsp::Query& q, std::string_view alias);

// Projection item names.
// Alias; bare identifier; compound identifier's last part; "*" for a bare wildcard when
// `star` is set; nothing otherwise.
std::optional<std::string> projection_output_name(const gsp::SelectItem& item, bool star = true);
// As above, and "_col_<position>" for other expressions, "<qualifier>.*" for a qualified
// wildcard; alias, identifier and last part folded.
std::optional<std::string> select_item_name(const gsp::SelectItem& item, std::size_t position, bool fold);
// The name an engine gives a field read from a value, (x).f or s.f[1].g: its last field.
std::optional<std::string> field_access_name(const gsp::Expr& e);
bool is_wildcard(const gsp::SelectItem& item);
bool is_expression_item(const gsp::SelectItem& item);
// A qualified wildcard's qualifier as printed.
std::string wildcard_qualifier(const gsp::SelectItem& item);
bool is_column_identifier(const gsp::Expr& e);  // a bare or compound identifier

// Each WITH list whose entries the dialect's engine lets read the ones after them, reordered so
// that each comes after those it reads (a cycle keeps its order). Whether any moved.
bool order_with_entries(std::vector<gsp::Statement>& statements, SqlDialect dialect);

// A CTE's or derived table's column list (WITH t(a, b) AS ..., (...) AS d(a, b)) written onto
// the outputs of its body's first SELECT as their aliases, in every statement; a list over a
// body whose outputs a wildcard decides stays as it is. Whether any list was written so.
bool name_listed_columns(std::vector<gsp::Statement>& statements);

// A table under an alias with a column list (`t AS k(b, a)`) written as the query that gives its
// first columns those names, where `columns_of` gives the table's columns in order. Whether any
// table was so written.
bool name_table_column_lists(std::vector<gsp::Statement>& statements,
                             const std::function<const std::vector<std::string>*(std::string_view)>& columns_of);

// Where the builder's name matching could take one relation for another (a table for a WITH query
// in another case, in quotes or under a schema: `WITH t AS (...) ... FROM s2.t`; a WITH query for a
// table of the schema, `is_table`, of its name; a WITH query or an alias given at more than one
// level; an alias repeating a table read elsewhere, `FROM u t JOIN t AS u`, or a schema table's
// name over another relation), each WITH query, and
// each such alias, gets a name no table shares, "<marker><n>_" before its own, and each name and
// qualifier the reading's scopes take for it is written as that name. The marker, when any name
// was so written; restore_with_names takes it out of the results' texts.
std::optional<std::string> isolate_with_names(std::vector<gsp::Statement>& statements, SqlDialect dialect,
                                              std::string_view text,
                                              const std::function<bool(std::string_view)>& is_table);
// `text` without the marker and the number after it, in any case.
std::string restore_with_names(std::string_view text, std::string_view marker);

// The queries of the statements that carry one: a query, or an INSERT's source query.
const gsp::Query* statement_query(const gsp::Statement& s);

}  // namespace quorlane::lineage
