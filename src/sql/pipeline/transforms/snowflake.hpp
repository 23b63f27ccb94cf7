// The Snowflake per-node transform: other dialects' node kinds, calls, aggregates and types in
// Snowflake's spellings, Snowflake's own synonyms normalised (date parts, format strings, JSON
// paths, interval texts), FLATTEN for the row expansions and explicit null ordering. It knows
// nothing of direction. Several rules hand a child to the transform once more; only such a
// nested call can fail.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sql/ast/ast.hpp"
#include "sql/error.hpp"

namespace vernatic::snowflake {

Result<Expression> transform_expr(Expression node);
// The kinds transform_expr may change; every other node comes back as it is.
bool transform_acts_on(Kind k) noexcept;
// Whether transform_expr would give `node`, of one of those kinds, back as it is.
bool transform_keeps(const Expression& node) noexcept;
Result<Expression> transform_function(Function call);
Expression transform_aggregate_function(AggregateFunction call);

// Always a DataType node.
Expression transform_data_type(DataType type);
// Always an Interval node: '5 days' as '5 DAY'; anything it cannot read as it came.
Expression normalize_interval_literal(Interval interval);

// Date parts: a spelling's canonical name (none for the canonical names themselves).
std::optional<std::string_view> normalize_date_part(std::string_view text);
Expression date_part_to_identifier(Expression part);
Expression date_part_identifier_normalized(Expression part);

// Formats: Snowflake's elements in their lower-case spelling, and MySQL's percent codes.
std::string normalize_format_elements(std::string_view format);
Expression convert_format_literal(Expression format);
std::string percent_format_to_snowflake(std::string_view format);

std::string convert_json_path(std::string_view path);

// (x INT) -> x + 1 as x -> CAST(x AS INT) + 1.
Expression apply_lambda_parameter_types(Expression arg);
Expression cast_typed_lambda_references(Expression e, const std::unordered_map<std::string, DataType>& types);

std::string render_external_table_property(std::string_view key, std::string_view value);
std::string uppercase_boolean_word(std::string_view text);

// Add, Sub, Mul and Div in parentheses; anything else as it came.
Expression paren_if_arithmetic(Expression e);
bool is_numeric_text(std::string_view text);
bool looks_like_date_text(std::string_view text);

}  // namespace vernatic::snowflake

namespace vernatic::snowflake {

// How a target expands FLATTEN's input into rows: SQL templates (read with the generic settings)
// whose column __flatten_input stands for the input, and which yield FLATTEN's columns but SEQ
// (KEY, PATH, INDEX, VALUE, THIS); one pair for arrays and one for JSON, each with and without
// OUTER => TRUE.
struct FlattenSpelling {
  std::string_view array;
  std::string_view array_outer;
  std::string_view json;
  std::string_view json_outer;
  Expression (*prepare_input)(Expression) = nullptr;
};

bool flatten_input_is_json(const Expression& e);

// The keys and indexes of a GET_PATH path ('a.b[0]', '"x y".z'); nothing for a path it cannot read.
std::optional<std::vector<std::string>> variant_path_steps(std::string_view path);

// LATERAL FLATTEN(...) or TABLE(FLATTEN(...)) AS f as a lateral subquery of the target's
// expansion under the same alias; nothing when `node` is neither. OUTER => TRUE is honoured;
// PATH, MODE and RECURSIVE => TRUE are refused.
Result<std::optional<Expression>> flatten_as_lateral(Expression& node, const FlattenSpelling& spelling);
// Whether `node` can be such a site at all: a FLATTEN site needs a call under the alias or LATERAL.
// The transforms that expand it keep every other alias and LATERAL as it is.
inline bool may_be_flatten_site(const Expression& node) {
  if (const Alias* a = node.get_if<Kind::Alias>()) return a->this_.is(Kind::Function);
  if (const Lateral* l = node.get_if<Kind::Lateral>()) return l->this_.is(Kind::Function);
  return false;
}
// The same as a table function whose columns are near FLATTEN's (SQLite's json_each: VALUE, KEY,
// PATH; KEY is an array's index); OUTER and column lists are refused.
Result<std::optional<Expression>> flatten_as_table_function(Expression& node, std::string_view function);
// The same as a POSEXPLODE lateral view (the Hive family): the position counts from 0 as INDEX does,
// and OUTER keeps a row of NULLs for an empty or NULL array as FLATTEN's OUTER does. KEY, PATH and
// THIS have no column there, so a reference to one fails on the engine instead of reading wrong.
// A JSON input is refused in `dialect`'s name.
Result<std::optional<LateralView>> flatten_as_lateral_view(Expression& node, std::string_view dialect);

}  // namespace vernatic::snowflake
