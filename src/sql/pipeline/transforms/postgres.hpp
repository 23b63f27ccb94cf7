// The PostgreSQL per-node transform: other dialects' spellings (NVL, DATEADD, GROUP_CONCAT,
// CROSS APPLY, byte strings, integer type aliases ...) in forms PostgreSQL accepts, and its own
// spellings normalised. It knows nothing of direction and never fails.
#pragma once

#include <optional>
#include <string_view>

#include "sql/ast/ast.hpp"
#include "sql/dialect_type.hpp"
#include "sql/error.hpp"
#include "sql/pipeline/kit/templates.hpp"

namespace vernatic::postgres {

Result<Expression> transform_expr(Expression node);
// The kinds transform_expr may change: it gives a node of any other kind back as it is.
bool transform_acts_on(Kind k) noexcept;
// Whether transform_expr would give `node` back exactly as it is (false where it cannot tell).
bool transform_keeps(const Expression& node) noexcept;
// Whether transform_expr would give the join back as it is.
bool join_kept(const Join& join) noexcept;
Expression transform_function(Function call);
Expression transform_aggregate_function(AggregateFunction call);
Expression transform_data_type(DataType type);

// An arrow JSON extraction as a comparison operand needs its own parentheses.
Expression parenthesize_json_arrow(Expression e);
// The paths the arrow operators take: JSON paths, strings and non-negative numbers.
bool is_json_path_or_plain_literal(const Expression& e);
void choose_arrow(JsonExtractFunc& j);
Expression empty_string_literal();

// The date rules shared by the node kinds and the calls.
Expression cast_to_timestamp(Expression e);
Expression cast_to_bigint(Expression e);
// No unit: the AGE of the two, not a number.
Expression date_difference(const Expression& later, const Expression& earlier, std::optional<IntervalUnit> unit);
Expression date_node_rule(Expression node);
// Inline: the node rule asks it of every node.
constexpr bool is_date_node(Kind k) noexcept {
  switch (k) {
    case Kind::DateAdd: case Kind::DateSub: case Kind::DateDiff: case Kind::LastDay: case Kind::TimestampTrunc:
    case Kind::TimeToUnix: case Kind::UnixToTime: case Kind::MakeTimestamp: case Kind::TimeFromParts:
    case Kind::ToDate: case Kind::ToTimestamp: case Kind::CurrentDate: case Kind::CurrentTimestamp:
    case Kind::NextDay:
      return true;
    default: return false;
  }
}
Expression date_function(Function& call, std::string_view name, bool& matched);

// PostgreSQL truncates a DATE to a zoned timestamp. For sources whose truncation gives a plain
// value: DATE_TRUNC(d, MONTH) (a DATE) as that DATE, DATE_TRUNC('month', d) (a plain timestamp
// of a date or timestamp) as a plain timestamp, unless the operand is zoned already.
Expression plain_date_trunc(Expression node);
Result<Expression> walk_plain_date_trunc(Expression statement);


// Whether transform_aggregate_function gives the call back as it is.
bool aggregate_kept(const AggregateFunction& call);
// Aggregate node kinds (GroupConcat, ListAgg, CountIf, Variance ...).
Expression aggregate_node_rule(Expression node);
// VarPop keeps its kind: every writer names it, PostgreSQL's VAR_POP.
constexpr bool has_aggregate_node_rule(Kind k) noexcept {
  switch (k) {
    case Kind::AggregateFunction: case Kind::GroupConcat: case Kind::ListAgg: case Kind::CountIf:
    case Kind::Variance: case Kind::LogicalAnd: case Kind::LogicalOr:
    case Kind::BitwiseAndAgg: case Kind::BitwiseOrAgg: case Kind::BitwiseXorAgg: case Kind::JsonArrayAgg:
    case Kind::JsonObjectAgg:
      return true;
    default: return false;
  }
}

// ---- FLATTEN, the higher-order array functions and UNNEST offsets
// LATERAL FLATTEN and TABLE(FLATTEN(...)) as a lateral subquery over UNNEST or
// JSONB_ARRAY_ELEMENTS WITH ORDINALITY.
Result<Expression> flatten_rule(Expression node);
// TRANSFORM, FILTER, EXISTS and FORALL over a lambda as subqueries over UNNEST.
bool is_higher_order_call(const Expression& node);
Result<Expression> higher_order_rule(Expression node);
// GET_PATH(v, 'a.b[0]') as JSONB_EXTRACT_PATH_TEXT(v, 'a', 'b', '0'); nothing for another call.
std::optional<Expression> get_path_rule(Function& call);
// ARRAY_CONTAINS(a, x), and CONTAINS over an array constructor, as x = ANY(a).
Expression array_contains_rule(Expression node);
// LIKE ANY (...) and LIKE ALL (...) over a list of patterns as a quantified array.
Expression like_quantifier_rule(Expression node);
// Whether like_quantifier_rule gives the LIKE or ILIKE back as it is.
bool like_kept(const Expression& node) noexcept;

}  // namespace vernatic::postgres
