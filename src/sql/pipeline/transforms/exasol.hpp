// The Exasol per-node transform: bitwise operators as BIT_ functions, other dialects' calls
// under Exasol's names, %-style date formats as Exasol format models. It never fails.
#pragma once

#include <string>
#include <string_view>

#include "sql/ast/ast.hpp"
#include "sql/error.hpp"

namespace vernatic::exasol {

Result<Expression> transform_expr(Expression node);

// MySQL's DATE_FORMAT specifiers (with %i, %s and %T) and strftime's, as Exasol format models.
std::string mysql_format_to_exasol(std::string_view format);
std::string strftime_format_to_exasol(std::string_view format);

}  // namespace vernatic::exasol
