// The T-SQL per-node transform: booleans as bits, other dialects' calls, aggregates, JSON access
// and types in T-SQL's forms. Fabric falls back to it. It never fails.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sql/ast/ast.hpp"
#include "sql/error.hpp"

namespace vernatic::tsql {

Result<Expression> transform_expr(Expression node);
// The kinds transform_expr may change; every other node comes back as it is.
bool transform_acts_on(Kind k) noexcept;
// Whether transform_expr would hand the node back exactly as it is.
bool transform_keeps(const Expression& node) noexcept;
Expression transform_function(Function call);
Expression transform_aggregate_function(AggregateFunction call);

// A bare date-part word first argument (day, d.day is not one) as an upper-case identifier.
std::vector<Expression> normalize_date_part_argument(std::vector<Expression> args);
std::string normalize_json_path(std::string_view path);

// Always a DataType node.
Expression map_data_type(DataType type);

struct TypeTextParts {
  std::string base;
  std::optional<std::uint32_t> first;
  std::optional<std::uint32_t> second;
};
// "NAME(a, b)" into its name and two numeric parameters.
TypeTextParts split_type_text(std::string_view text);

// ISNULL(a, b) of a T-SQL source as the two-argument null test node, which each other target's
// writer names its own way. Not part of the node transform: T-SQL's writer spells that node NVL.
Expression isnull_as_nvl(Expression node);
Result<Expression> walk_isnull_as_nvl(Expression statement);

}  // namespace vernatic::tsql

namespace vernatic::fabric {

// Fabric's own rules (column types, Unix times, zoned casts), then the T-SQL transform.
Result<Expression> transform_expr(Expression node);
// The same as a reading of Fabric's text on the way to another target: its types stay the tree's
// own (TIME(n), TIMESTAMP(n), DECIMAL ...), where Fabric's spellings of them would hide them from
// the target's rules.
Result<Expression> read_expr(Expression node);
// Always a DataType node: Fabric's narrower type set.
Expression map_data_type(DataType type);

}  // namespace vernatic::fabric
