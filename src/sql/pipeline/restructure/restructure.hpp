// The query restructuring passes: they rebuild whole queries for targets that lack a construct
// (QUALIFY, DISTINCT ON, SEMI and ANTI joins, FULL OUTER JOIN, UNNEST and EXPLODE forms, date
// series, nested WITH clauses, named windows, column lists, T-SQL predicates). The statement-level
// passes look at the statement they are handed and descend only where their rule says; the node
// passes are closures for the rewrite walk, which brings them every node. The passes the registry
// names already (eliminate_qualify and the others of passes.hpp) are defined here as well.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "sql/ast/ast.hpp"
#include "sql/dialect_type.hpp"
#include "sql/error.hpp"
#include "sql/pipeline/kit/passes.hpp"
#include "sql/pipeline/kit/shared_nodes.hpp"

namespace vernatic {

namespace transforms {

// ---- T-SQL predicates
// An expression standing where a condition is read, made a predicate: TRUE as (1 = 1), FALSE as
// (1 = 0), AND, OR, NOT and parentheses rebuilt over their operands, a predicate as it is, any
// other value x as x <> 0.
Expression ensure_predicate(Expression e);
// Every condition of the statement made a predicate: WHERE, HAVING and ON of every query, the
// searched CASE conditions, and the statement itself when it is AND, OR or NOT.
Result<Expression> normalize_tsql_predicates(Expression statement);
// Whether the walk of normalize_tsql_predicates changes `node`: a query, searched CASE, DELETE or
// UPDATE with a condition that is no predicate yet (the kinds its row in passes.def lists).
bool tsql_conditions_change(const Expression& node);
// Whether normalize_tsql_predicates takes the statement itself for a condition: AND, OR or NOT.
bool is_tsql_condition_statement(const Expression& statement);

// ---- QUALIFY
// Projection alias names (case-sensitive) and the expressions they name.
using AliasMap = std::unordered_map<std::string, Expression>;
// Unqualified columns named by a key of the map replaced by a copy of its expression, through
// operators, casts, CASE, IN lists, BETWEEN and function arguments; other kinds are not entered.
Expression expand_alias_references(Expression e, const AliasMap& map);

// ---- outer join markers, DUAL and ROWNUM
// A column marked (+).
bool is_join_marked(const Expression& node);
// Every query's (+) conditions as LEFT or RIGHT JOINs of the tables they mark; a mark no join
// expresses is refused by name.
Result<Expression> outer_join_marks_as_joins(Expression statement, PassNote& note);
// A SELECT whose WHERE reads ROWNUM, and one that reads FROM DUAL alone.
bool holds_rownum_bound(const Expression& node);
bool reads_dual(const Expression& node);
// WHERE ROWNUM <= n as a row limit, where the query numbers its rows as a limit counts them.
Result<Expression> rownum_as_row_limits(Expression statement, PassNote& note);
// FROM DUAL dropped from every query that reads it alone.
Result<Expression> drop_from_dual(Expression statement, PassNote& note);

// ---- UPDATE ... FROM naming its target
// An UPDATE whose FROM names its target again (by the target's alias, or unaliased by its name).
bool names_update_target_in_from(const Expression& node);
// That UPDATE with its target taken out of FROM (as the FROM item, alias and all), the SET columns
// unqualified and its inner joins' conditions in WHERE; one with other joins is refused by name.
Result<Expression> update_target_out_of_from(Expression statement, DialectType target, PassNote& note);

// DELETE t FROM t JOIN s ON c (MySQL's, T-SQL's), for a target whose DELETE takes no joins:
// DELETE FROM t USING s WHERE c, which the target's writer gives its own form; any join but an
// inner one, or several tables deleted from, is left for the writer to refuse.
void rewrite_delete_joins_as_using(Delete& d, DialectType source, DialectType target);
// An UPDATE or DELETE that a WITH stands in front of.
bool changes_after_with(const Expression& node);
// That statement with each named query read as a derived table of its name; one the derived tables
// cannot say (recursive, with a column list, named where no table can be a query) is refused by name.
Result<Expression> with_into_change(Expression statement, DialectType target, PassNote& note);
// An INSERT row whose values name a column the row sets before: the earlier value where it is a
// constant, else a refusal.
bool has_value_rows(const Expression& node);
Result<Expression> row_earlier_columns(Expression statement, DialectType target, PassNote& note);
// Where the source's SET value reads a column an item before it sets as its new value, and the
// target's the row as it was: each such read is that item's value (refused in a query).
// What the text's CREATE TABLE statements declare of a table's column: its type, and the constant
// DEFAULT gives it; nothing for a column not known.
struct StoredColumns {
  const DataType* (*type)(std::string_view table, std::string_view column) = nullptr;
  std::optional<Expression> (*default_value)(std::string_view table, std::string_view column) = nullptr;
};
// A read of a column set before is the value as the column stores it, by `stored`; DEFAULT with
// no constant shown is refused, and of the items that set one column only the last is written.
Result<Expression> set_earlier_assignments(Expression statement, DialectType target, PassNote& note,
                                           const StoredColumns& stored = {});
// Where the target's UPDATE SET (or upsert's SET) takes no DEFAULT: each DEFAULT the column's
// declared constant default, or NULL where it takes NULL and declares none, by `stored`; left as it
// is where the text shows neither.
Result<Expression> set_defaults_as_values(Expression statement, DialectType target, PassNote& note,
                                          const StoredColumns& stored);
// The other way: each item written before the items that set a column it reads; refused where
// two read each other's.
Result<Expression> set_old_values(Expression statement, DialectType target, PassNote& note);
// Where the source keeps the last of the SET items that set one column and the target refuses a
// column set twice: only the last is written.
Result<Expression> set_last_items(Expression statement, DialectType target, PassNote& note);
// DEFAULT in the VALUES rows of a target that reads none.
Result<Expression> row_defaults(Expression statement, DialectType target, PassNote& note);
// SET (a, b) = (SELECT ...), for a target without the form: a query per column where each reads
// the row the whole query gives, else refused by name.
Result<Expression> split_row_assignments(Expression statement, DialectType target, PassNote& note);
Result<Expression> set_queries_read_rows_before(Expression statement, DialectType target, PassNote& note);
bool has_output_clause(const Expression& node);
bool has_returning(const Expression& node);
Result<Expression> returning_own_table(Expression statement, DialectType target, PassNote& note);
bool changes_aliased_table(const Expression& node);
Result<Expression> change_alias_dropped(Expression statement, DialectType target, PassNote& note);
// The bare RETURNING columns of an UPDATE or DELETE that reads other tables, as the changed table's.
Result<Expression> returning_names_changed_table(Expression statement, PassNote& note);
// An INSERT's ON CONFLICT ... DO UPDATE SET, whose bare columns in values and condition are named
// by the table, for a target that reads such a name as ambiguous.
bool upserts_by_set(const Expression& node);
Result<Expression> upsert_names_own_row(Expression statement, PassNote& note);
bool changes_named_in_with(const Expression& node);
Result<Expression> change_of_with_query(Expression statement, DialectType target, PassNote& note);
Result<Expression> output_as_returning(Expression statement, DialectType target, PassNote& note);
// RETURNING of an INSERT, UPDATE or DELETE as OUTPUT, each column of the changed table by its row image.
Result<Expression> returning_as_output(Expression statement, DialectType target, PassNote& note);
bool merge_returns_rows(const Expression& node);
// A MERGE that returns rows, refused by the construct's name.
Result<Expression> merge_returned_rows(Expression statement, const char* construct, DialectType target);
// A variable declared outside a block, refused by name: another dialect's DECLARE and its references
// read otherwise.
bool declares_variables(const Expression& node);
Result<Expression> declared_variables(Expression statement, DialectType target);
bool names_variable(const Expression& node);
Result<Expression> source_variables(Expression statement, DialectType target);

// ---- StarRocks DELETE
// BETWEEN as two comparisons, through AND, OR, NOT and parentheses only.
Expression expand_between(Expression e);
// The WHERE condition of a DELETE with its BETWEEN predicates expanded; other statements as they are.
Expression expand_between_in_delete(Expression statement);

// ---- set operations
// ORDER BY, LIMIT and OFFSET of a top-level UNION (or of its right branch) moved onto
// SELECT * FROM (union) AS _l_0.
Expression wrap_set_operation_modifiers(Expression statement);
// `changed` is false when the statement is not a UNION with a modifier to move out.
Expression wrap_set_operation_modifiers_noting(Expression statement, bool& changed);

// ---- date series
// UNNEST over GENERATE_DATE_ARRAY or GENERATE_SERIES in the FROM list (and joins, and the bodies
// of the top-level CTEs) as a recursive CTE counting the dates.
// `changed` is false when the statement reads no date series.
Expression expand_generate_date_array(Expression statement);
Expression expand_generate_date_array(Expression statement, bool& changed);
// An expression of type DATE: a DATE cast as it is, a DATE literal as the cast of its text,
// anything else cast to DATE.
Expression as_date(const Expression& e);

// ---- WITH clauses
// WITH clauses nested in derived tables, scalar subqueries and CTE bodies moved up into the
// top-level WITH. A name that would stand twice there, or would capture another reference to a
// table of that name, is refused.
Result<Expression> hoist_nested_ctes(Expression statement);
// `changed` is false when no WITH was nested.
Result<Expression> hoist_nested_ctes_noting(Expression statement, bool& changed);
// Whether `node` is a SELECT with a WITH of its own: a statement with none has nothing to hoist.
bool holds_with_clause(const Expression& node);
// WITH t(a, b) AS (SELECT ...) as WITH t AS (SELECT ... AS a, ... AS b), top-level WITH only.
Expression cte_columns_to_aliases(Expression statement);
// `changed` is false when no CTE had a column list.
Expression cte_columns_to_aliases_noting(Expression statement, bool& changed);

// ---- derived tables
// The plain columns of every named derived table's projection aliased by their own names.
Expression name_derived_table_columns(Expression statement);
// `changed` is false when no plain column was aliased.
Expression name_derived_table_columns_noting(Expression statement, bool& changed);
// The column list of a derived table, (SELECT ...) AS s(a, b) or (VALUES ...) AS v(a, b), as
// the names of its query's first projection; a VALUES list as SELECTs joined by UNION ALL, unless
// it has more rows than the target joins so.
Expression derived_column_lists_to_aliases(Expression statement, DialectType target);
// `changed` is false when no derived table had a column list to move.
Expression derived_column_lists_to_aliases(Expression statement, bool& changed, DialectType target);
// Whether `node` is a derived table whose column list the pass above moves (a Subquery only).
bool moves_derived_column_list(const Expression& node);
// Every FROM or JOIN subquery without a name named _q0, _q1, ...
Expression name_anonymous_subqueries(Expression statement);
// FROM items with column aliases but no name (AS (a, b)) named _t0, _t1, ...
Expression name_anonymous_derived_tables(Expression statement);
// `changed` is false when every such item had a name.
Expression name_anonymous_derived_tables_noting(Expression statement, bool& changed);
// Redundant parentheses around VALUES lists in FROM items removed.
Expression unwrap_parenthesized_values(Expression statement);
// `changed` is false when no FROM item had them.
Expression unwrap_parenthesized_values_noting(Expression statement, bool& changed);

// ---- EXPLODE and FLATTEN
// POSEXPLODE(x) in the projection and FROM list of a top-level SELECT as
// GENERATE_SUBSCRIPTS(x, 1) - 1 AS pos, UNNEST(x) AS col (DuckDB).
Expression expand_posexplode_for_duckdb(Expression statement);
// `changed` is false when the query has no POSEXPLODE in its projection or FROM list.
Expression expand_posexplode_for_duckdb(Expression statement, bool& changed);
// The unique name `base`, or base_2, base_3, ..., claimed in `taken`.
std::string claim_unique_name(std::set<std::string>& taken, std::string_view base);
// The names of a FROM item or join source, added to `names`.
void collect_source_names(const Expression& item, std::set<std::string>& names);
// EXPLODE and POSEXPLODE in the projection as aligned UNNEST joins, written as SQL for the
// dialect and read back with the generic parser (BigQuery, Trino, Presto, Athena). A text that
// cannot be written or read back is refused, as the calls would reach a target without them.
Result<Expression> explode_to_aligned_unnest(Expression statement, DialectType dialect);
// `changed` is false when the query had no generator to rewrite.
Result<Expression> explode_to_aligned_unnest(Expression statement, DialectType dialect, bool& changed);
// The SQL text that pass reads back: the new projection, the FROM items, the position series,
// the UNNEST joins and the alignment condition; nothing when the query has no generator to
// rewrite or the dialect none of the two forms; the generator's error when a part cannot be
// written.
Result<std::optional<std::string>> aligned_unnest_text(const Select& select, DialectType dialect);
// LATERAL VIEW EXPLODE of a map as rows of its keys and values, in the target's form (DuckDB's
// lists of keys and values, PostgreSQL's rows of a map built in place); other targets unchanged.
Result<Expression> walk_exploded_maps(Expression statement, DialectType target);
// LATERAL FLATTEN in the projection of a top-level SELECT as aligned cross joins (Snowflake).
Result<Expression> flatten_laterals_to_joins(Expression statement);

// ---- UNNEST forms (node passes: every node that is not a SELECT comes back as it is)
// BigQuery's UNNEST in the FROM list as cross joins, aliased UNNESTs renamed _t0(x), _t1(y), ...
Expression rewrite_bigquery_unnest(Expression node);
// BigQuery's UNNEST in the FROM list as cross joins, names kept (BigQuery and Redshift targets).
Expression rewrite_bigquery_unnest_b(Expression node);
// UNNEST(column) AS x as the navigation form column AS x (Redshift).
Expression bigquery_select_pass_for_redshift(Expression node);
// UNNEST sources as EXPLODE or INLINE(ARRAYS_ZIP(...)) FROM items and lateral views (Hive family).
Expression unnest_to_explode(Expression node);
// JOIN unnest(a) AS v as JOIN unnest(a) AS _u(v) (Trino, Presto, Athena).
Expression unnest_call_to_cross_join(Expression node);
// Later STRUCT values of an array named like the first one's fields (BigQuery sources).
Expression rewrite_bigquery_arrays(Expression node);
// UNNEST of an array of STRUCT values as a derived table of one column per field (DuckDB).
Expression bigquery_select_pass_for_duckdb(Expression node);
// UNNEST(GENERATE_SERIES(...)) in FROM as a derived table of dates (PostgreSQL).
Expression postgres_select_pass(Expression node);

Result<Expression> walk_rewrite_bigquery_unnest(Expression statement);
Result<Expression> walk_rewrite_bigquery_unnest_b(Expression statement);
Result<Expression> walk_bigquery_select_pass_for_redshift(Expression statement);
Result<Expression> walk_unnest_to_explode(Expression statement);
// `changed` is false when no query read an UNNEST source.
Result<Expression> walk_unnest_to_explode(Expression statement, bool& changed);
Result<Expression> walk_unnest_call_to_cross_join(Expression statement);
Result<Expression> walk_rewrite_bigquery_arrays(Expression statement);
Result<Expression> walk_bigquery_select_pass_for_duckdb(Expression statement);
Result<Expression> walk_postgres_select_pass(Expression statement);

// A LATERAL FLATTEN(...) as the position-aligned lateral; the first FLATTEN input the walk meets
// is kept in `captured` (left as it is once it holds one).
Expression rewrite_lateral(Expression node, std::optional<Expression>& captured);

}  // namespace transforms

namespace dialects {

// ---- GENERATE_DATE_ARRAY for Snowflake
// The unit word of a step (no step: DAY), or nothing when it cannot be read.
std::optional<std::string> generate_date_array_step_unit(const Expression* step);
// ARRAY_SIZE(GENERATE_DATE_ARRAY(...)): the size of the dates aggregated from a FLATTEN series.
Expression generate_date_array_to_flatten(const Function& call);
// The first FROM item UNNEST(GENERATE_DATE_ARRAY(...)) with a readable step as a FLATTEN series.
Expression generate_date_array_to_flatten_b(Select select);

// ---- UNNEST in the projection (PostgreSQL and DuckDB sources)
// A copy of the array under the first UNNEST of an item, through aliases and arithmetic.
std::optional<Expression> find_unnested_array(const Expression& e);
// The item with every UNNEST replaced by a copy of `replacement`, its aliases dropped.
Expression replace_unnest_in_expression(const Expression& e, const Expression& replacement);
// A bare identifier, or a column of `qualifier`.
Expression make_column_ref(std::string_view name, std::optional<std::string_view> qualifier);
// The query with its projected UNNESTs as aligned cross joins for BigQuery, Snowflake, Trino and
// Presto; nothing for other targets or without an UNNEST.
std::optional<Select> rewrite_select_list_unnest(const Select& select, DialectType target);

}  // namespace dialects

namespace tsql {

// Output columns of a FROM-less leading SELECT named from the items themselves, for CTEs and
// derived tables that list no column names.
Expression name_cte_columns(Cte cte);
Expression name_derived_table_columns(Subquery subquery);
Expression name_query_output_columns(Expression query);
Expression alias_output_item(Expression item);

}  // namespace tsql

}  // namespace vernatic
