// The Spark per-node transform and its helpers: other dialects' calls under Spark's names, the
// list aggregates as COLLECT_LIST, || as CONCAT, SAFE_CAST as TRY_CAST, UNNEST as EXPLODE,
// variant paths as GET_JSON_OBJECT and dollar parameters braced. It never fails.
#pragma once

#include <optional>

#include "sql/ast/ast.hpp"
#include "sql/dialect_type.hpp"
#include "sql/error.hpp"
#include "sql/pipeline/kit/templates.hpp"

namespace vernatic::spark {

Result<Expression> transform_expr(Expression node);
// The kinds transform_expr may change; every other node comes back as it is.
bool transform_acts_on(Kind k) noexcept;
// Whether transform_expr would give the node back as it is; false when it may not.
bool transform_keeps(const Expression& node) noexcept;
Expression transform_function(Function call);
// Whether transform_function gives the call back as it is.
bool function_kept(const Function& call) noexcept;
// Character types without a length, and TEXT, as STRING, struct fields included.
DataType transform_data_type(DataType type);
// A date-part argument (string, word, unqualified column) as its field; none for anything else.
std::optional<DateTimeField> parse_date_time_field(const Expression& part);

}  // namespace vernatic::spark

namespace vernatic::spark {

// ---- Higher-order array functions for targets that spell them otherwise
// A lambda with its parameters' types read as casts of their references, so that the targets
// that take untyped parameters keep the conversion.
Expression untyped_lambda(Expression lambda);

// BigQuery's UNNEST(a) AS v WITH OFFSET AS o as POSEXPLODE(a) with the columns (o, v): a lateral
// view when joined, the table source when it stands first. The Hive family has no offset of its
// own to unnest with, and the plain EXPLODE would lose the offset column.
Result<Expression> walk_offset_unnest_as_posexplode(Expression statement);

// Snowflake's LATERAL FLATTEN and TABLE(FLATTEN(...)) over an array, joined after the first FROM
// item, as a POSEXPLODE lateral view with INDEX and VALUE; a FLATTEN that no view can stand for
// (a JSON input, the first item, a join with a condition) is refused in `target`'s name.
// `changed` is cleared when the statement holds no FLATTEN call and comes back as it is.
Result<Expression> walk_flatten_as_posexplode(Expression statement, DialectType target, bool& changed);
// Whether the node is a FLATTEN call: the walk's own first search.
bool calls_flatten(const Expression& node);

}  // namespace vernatic::spark
