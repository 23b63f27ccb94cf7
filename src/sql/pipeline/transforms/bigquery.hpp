// The BigQuery per-node transform: dedicated node kinds written as BigQuery's calls, other
// dialects' call names and argument orders, BigQuery's type names, casts with FORMAT as PARSE_*,
// and table functions with a typed return table. It knows nothing of direction.
#pragma once

#include <optional>
#include <utility>

#include "sql/ast/ast.hpp"
#include "sql/error.hpp"

namespace vernatic::bigquery {

Result<Expression> transform_expr(Expression node);
// The kinds transform_expr may change; every other node comes back as it is.
bool transform_acts_on(Kind k) noexcept;
// Whether transform_expr would give the node back as it is; false when it may not.
bool transform_keeps(const Expression& node) noexcept;
// Whether transform_function gives the call back as it is.
bool function_kept(const Function& call) noexcept;
Result<Expression> transform_function(Function call);
Expression transform_aggregate_function(AggregateFunction call);
Expression transform_method_call(MethodCall call);

// A DataType node holding BigQuery's name of `type`; mapping a mapped type changes nothing.
Expression map_data_type(DataType type);
// A String literal format of TO_CHAR style as strftime, %F and %T included; anything else copied.
Expression cast_format_to_strftime(const Expression& format);
// A String literal run through the generic strftime conversion; anything else as it came.
Expression convert_format_argument(Expression format);

}  // namespace vernatic::bigquery
