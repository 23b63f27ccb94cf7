// The rows of DuckDB's call-name table, one span per rule file; the dispatch joins them.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "sql/ast/ast.hpp"
#include "sql/error.hpp"

namespace vernatic::duckdb::rules {

using Rule = Expression (*)(Function&&);
struct Row {
  std::string_view name;
  Rule rule;
};

std::span<const Row> date_rows();
std::span<const Row> string_and_number_rows();
std::span<const Row> json_and_array_rows();
std::span<const Row> regex_and_object_rows();

// Rules whose result is parsed back from SQL text, and so may fail.
using FallibleRule = Result<Expression> (*)(Function&&);
struct FallibleRow {
  std::string_view name;
  FallibleRule rule;
};
std::span<const FallibleRow> generator_rows();
std::span<const FallibleRow> aggregate_call_rows();

// GET_PATH(v, 'a.b') as DuckDB's arrow with the rooted path.
Expression get_path(Function&& f);

inline Expression unchanged(Function&& f) { return Expression::make<Kind::Function>(std::move(f)); }

}  // namespace vernatic::duckdb::rules
