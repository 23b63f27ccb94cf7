// The Trino per-node transform, which Dune shares: other dialects' calls under Trino's names
// (CARDINALITY, STRPOS, REGEXP_LIKE, DATE_FORMAT, DATE_PARSE, LISTAGG, ARBITRARY ...) and a few
// node kinds in the forms Trino's writer takes. It never fails.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "sql/ast/ast.hpp"
#include "sql/error.hpp"

namespace vernatic::trino {

Result<Expression> transform_expr(Expression node);

// '3 days' as ("3", DAY): two words, the second a unit Trino names; anything else gives nothing.
std::optional<std::pair<std::string, IntervalUnitSpec>> split_interval_literal(std::string_view text);

}  // namespace vernatic::trino
