// The DuckDB per-node transform: other dialects' spellings (function names, argument orders,
// literals, casts, types, operators, a few clause shapes) turned into DuckDB's. It knows nothing
// of direction: the same rules fire when DuckDB is the source and when it is the target.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/ast/ast.hpp"
#include "sql/dialect_type.hpp"
#include "sql/error.hpp"
#include "sql/pipeline/kit/shared_nodes.hpp"
#include "sql/pipeline/kit/template_formats.hpp"
#include "sql/pipeline/kit/templates.hpp"

namespace vernatic::duckdb {

// The dialect's per-node transform; the walk hands it every node after its children.
Result<Expression> transform_expr(Expression node);
// The kinds transform_expr may change; every other node comes back as it is.
bool transform_acts_on(Kind k) noexcept;
// Whether transform_expr would give `node` back exactly as it is (false where it cannot tell).
bool transform_keeps(const Expression& node) noexcept;
// The kinds transform_keeps keeps wherever no operand is a JSON arrow (it reads nothing else of
// them).
bool kept_without_json_arrows(Kind k) noexcept;

// A generic call by its upper-cased name; an unknown name or a failed guard gives the call back.
Result<Expression> transform_function(Function call);
Result<Expression> transform_aggregate(AggregateFunction call);

// Types never fail, always a DataType node; an interval fails only for a span whose text has no
// reading as counts of its fields.
Expression transform_data_type(DataType type);
Result<Expression> transform_interval(Interval interval);

// JSON paths and arrow operands.
Expression transform_json_path(Expression path);
Expression parenthesize_json_arrow(Expression e);
std::string bracket_keys_to_dotted(std::string_view path);

// Format converters: a String literal's text converted, anything else as it came.
Expression convert_format_literal(Expression format);
Expression convert_percent_format_literal(const Expression& format);
Expression convert_fractional_seconds_format(Expression format);

// The text of a node as the default generator writes it; empty when it cannot be written.
std::string expression_sql(const Expression& e);
// The text of a random function's generator argument, and whether it is the unseeded random call.
std::pair<std::string, bool> random_source_sql(const Expression& g);

// The number of a Number literal, when its text reads as one.
std::optional<double> literal_number_value(const Expression& e);

// ---- FLATTEN and the higher-order functions
// LATERAL FLATTEN and TABLE(FLATTEN(...)) as a lateral subquery over the list's subscripts.
Result<Expression> flatten_rule(Expression node);

// ---- GROUP BY ALL for targets without it
// Its keys are the projection items that hold no aggregate of their own query; a star, whose
// columns only the schema knows, is refused.
Result<Expression> walk_expand_group_by_all(Expression statement, DialectType target);

// CAST(GET_PATH(v, 'a') AS text) as the string the path holds, without the JSON quotes; before the
// node transform makes the path an arrow whose cast keeps them.
Result<Expression> walk_variant_path_text_casts(Expression statement);

}  // namespace vernatic::duckdb
