// The rewrites of parsed statements that come between the normalised text's parse and its
// planning: QUALIFY and UNNEST aliases (rewrite_parsed_query), dialect expressions and
// query habits for the planner (ParsedRewriteVisitor), and duplicate output names. None of
// them fails; a construct a rewrite cannot handle stays as it was.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/common/sql_dialect.hpp"
#include "engine/gsp/ast.hpp"
#include "engine/gsp/walk.hpp"

namespace quorlane::textnorm {

// The output name of a plain or dotted name expression, lower-cased (full Unicode): `s.t.c`
// for S.T.C; the last part alone for the second. Nothing for any other expression.
std::optional<std::string> expression_output_name(const gsp::Expr& e);
std::optional<std::string> expression_last_name(const gsp::Expr& e);
using OutputNameFn = std::optional<std::string> (*)(const gsp::Expr&);

// A call of one unquoted name with the given arguments and nothing else.
gsp::Expr make_function_call(std::string name, std::vector<gsp::Expr> args);
// The unit text of an interval: "day", "day_to_hour", "generic" without a unit.
std::string interval_unit_text(const gsp::Interval& interval);
// For + and - with an interval operand: "__quorlane_duckdb_interval_{plus|minus}_{side}_{unit}".
std::optional<std::string> duckdb_interval_function_name(gsp::BinaryOperator op, const gsp::Interval& interval,
                                                         std::string_view side);
// Every call in `e` whose OVER names a window of `windows` gets that window's
// specification, following references from window to window.
void inline_named_window(std::span<const gsp::NamedWindow> windows, gsp::Expr& e);
// The canonical text of a data type inside generated names (binary<4>, struct<...>, ...).
std::string data_type_signature(const gsp::DataType& t);

// QUALIFY as a filter over a derived table, and UNNEST aliases that name their column.
void rewrite_parsed_query(gsp::Query& query);

// The planner rewrites of expressions and queries, switched per dialect.
class ParsedRewriteVisitor final : public gsp::MutVisitor {
 public:
  explicit ParsedRewriteVisitor(SqlDialect dialect);
  gsp::WalkControl expression(gsp::Expr& e) override;
  gsp::WalkControl enter_query(gsp::Query& q) override;

  bool non_postgres_family = false;
  bool bq_tuple_in = false;
  bool bq_bitwise = false;
  bool bq_array_concat = false;
  bool bq_any_value_having = false;
  bool pg_composite_field = false;
  bool pg_trgm_match = false;
  bool pg_is_normalized = false;
  bool duckdb_slice = false;
  bool duckdb_interval = false;
  bool redshift_partiql_json = false;
  bool bq_field_chain = false;
  bool bq_udf_names = false;
  bool bq_frame_placeholders = false;
  bool bq_literal_aliases = false;
  bool bq_group_by_aliases = false;
  bool bq_using_qualifiers = false;
  bool redshift_lateral_aliases = false;
  bool snowflake_alias_columns = false;
};

// Output columns of a SELECT that repeat an earlier one get a fresh alias, prefix and a
// counter. rename_duplicate_select_items renames every such item; alias_duplicate_outputs
// only the unnamed ones.
void rename_duplicate_select_items(std::vector<gsp::SelectItem>& items, std::string_view prefix, OutputNameFn name);
void alias_duplicate_outputs(std::vector<gsp::SelectItem>& items, std::string_view prefix, OutputNameFn name);
// rename_duplicate_select_items with kDuplicateOutputPrefix over each SELECT of a body;
// `quoted_keep_case`: a quoted alias repeats only a name of its own letter case ("N" and n are
// two names where the engine folds bare names to lower case).
inline constexpr std::string_view kDuplicateOutputPrefix = "__quorlane_dup_output_";
void rename_duplicate_outputs(gsp::SetExpr& body, bool quoted_keep_case = false);

// T-SQL's select item `name = expr` (dialects whose parser reads it so): expr under the alias
// name, in every SELECT of the statement. The general parser reads it as a comparison.
void read_equals_aliases(gsp::Statement& statement, SqlDialect dialect);

// All of the above for one parsed statement, in the validator's order.
void prepare_parsed_statement(gsp::Statement& statement, SqlDialect dialect);

}  // namespace quorlane::textnorm
