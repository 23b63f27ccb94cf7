// Rewrites built from a SQL template or a lambda's body: the template read with the generic
// settings, its placeholders replaced by the operands.
#pragma once

#include <string_view>

#include "sql/ast/ast.hpp"
#include "sql/error.hpp"

namespace vernatic::duckdb {

// A SQL template parsed with the generic settings on a 16 MiB stack: its first statement as a
// scalar subquery.
Result<Expression> parse_template_sql(std::string_view sql);

}  // namespace vernatic::duckdb

namespace vernatic::spark {

// `body` with every unqualified reference to `name` replaced by a copy of `with`.
Result<Expression> replace_parameter(Expression body, std::string_view name, const Expression& with);
// A two-parameter lambda of TRANSFORM or FILTER whose index counts from 1 instead of 0.
Result<Expression> index_from_one(Expression lambda);

}  // namespace vernatic::spark

namespace vernatic::postgres {

// UNNEST(a) WITH OFFSET AS o as a lateral subquery whose o counts from 0.
Result<Expression> unnest_offset_rule(Expression node);

}  // namespace vernatic::postgres
