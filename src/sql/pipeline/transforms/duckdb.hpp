// The DuckDB per-node transform: other dialects' spellings (function names, argument orders,
// literals, casts, types, operators, a few clause shapes) turned into DuckDB's. It knows nothing
// of direction: the same rules fire when DuckDB is the source and when it is the target.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sql/ast/ast.hpp"
#include "sql/error.hpp"

namespace vernatic::duckdb {

// The dialect's per-node transform; the walk hands it every node after its children.
Result<Expression> transform_expr(Expression node);

// A generic call by its upper-cased name; an unknown name or a failed guard gives the call back.
Result<Expression> transform_function(Function call);
Result<Expression> transform_aggregate(AggregateFunction call);

// Types and intervals: never fail, always a DataType / Interval node.
Expression transform_data_type(DataType type);
Expression transform_interval(Interval interval);

// JSON paths and arrow operands.
Expression transform_json_path(Expression path);
Expression parenthesize_json_arrow(Expression e);
std::string bracket_keys_to_dotted(std::string_view path);

// Format converters: a String literal's text converted, anything else as it came.
std::string format_tokens_to_strftime(std::string_view format);
Expression convert_format_literal(Expression format);
Expression convert_percent_format_literal(const Expression& format);
Expression convert_fractional_seconds_format(Expression format);

// The number of a Number literal, when its text reads as one.
std::optional<double> literal_number_value(const Expression& e);

}  // namespace vernatic::duckdb
