// Helpers of the statement-level rewrites: the partition columns of a CREATE TABLE from an array
// text, and the substitution of a column in a projection. Pure apart from the table they change.
#pragma once

#include <optional>
#include <string_view>

#include "sql/ast/ast.hpp"
#include "sql/dialect_type.hpp"

namespace vernatic::normalise {

// PARTITIONED_BY = ARRAY['a', 'b'] as the partition property of a Hive-family table: Hive moves
// the named column definitions into it, Spark and Databricks name the columns; every other
// target, and a text that names nothing, leaves the table as it is.
void partition_columns_from_array_text(CreateTable& table, std::string_view text, DialectType target);

// Every unqualified column named exactly `name` replaced by a copy of `replacement`, looking
// through +, - and * only.
Expression substitute_column(const Expression& e, std::string_view name, const Expression& replacement);

// A projection item with the column replaced: a bare column becomes `replacement` AS name; an
// alias keeps its name and has its expression substituted. With `keep_alias_type` the alias keeps
// its inferred type.
Expression substitute_column_keep_name(const Expression& item, std::string_view name, const Expression& replacement,
                                       bool keep_alias_type = false);

// In a projection item of a query over range(...): (ROW_NUMBER() OVER (...) - 1) % n as
// range % n, looking through aliases, parentheses, CASE branches and the left side of - and >=.
Expression rewrite_row_number_modulo_to_range(Expression item);

// PostgreSQL subscripts an array constructor only in parentheses: (ARRAY[1, 2])[1]. True when the
// subscript's array was wrapped.
bool parenthesise_subscripted_array(Subscript& s, DialectType target);

// ---- UNNEST in a select list, as cross joins (targets BigQuery, Snowflake, Trino and Presto)

// A copy of the array under the first unnest of a projection (through aliases and + - * /).
std::optional<Expression> find_unnested_array(const Expression& e);
// The projection with every unnest replaced by a copy of `replacement`; aliases are dropped.
Expression replace_unnest_in_expression(const Expression& e, const Expression& replacement);
// An identifier, or a column qualified by `qualifier`.
Expression make_column_ref(std::string_view name, std::optional<std::string_view> qualifier);
// The query with each unnested array cross joined with its positions, next to one position
// series as long as the longest array: the projections pick the element at the series' position.
// Nothing when no projection unnests an array, or for another target.
std::optional<Select> rewrite_select_list_unnest(const Select& select, DialectType target);

}  // namespace vernatic::normalise
