// The rewrite steps that the transpile schedule and the dialect pass lists run. Every step takes
// one statement by value and returns the rewritten statement or the error that ends the call.
#pragma once

#include <vector>

#include "sql/ast/ast.hpp"
#include "sql/dialect_type.hpp"
#include "sql/error.hpp"

namespace vernatic {

using Pass = Result<Expression> (*)(Expression);

#define QL_PENDING_PASS(ns, name) \
  namespace ns {                  \
  Result<Expression> name(Expression statement); \
  }
#include "sql/pipeline/passes.def"
#undef QL_PENDING_PASS

namespace transforms {
// Query restructuring passes. Until their rebuilds land, a statement that holds the construct
// they rebuild fails with an error naming it instead of reaching a target that cannot read it.
Result<Expression> eliminate_qualify(Expression statement);
Result<Expression> semi_anti_join_to_exists(Expression statement);
Result<Expression> emulate_full_outer_join(Expression statement);
Result<Expression> inline_named_windows(Expression statement);

// Passes that take dialect ids besides the statement.
Result<Expression> explode_to_unnest(Expression statement, DialectType dialect);
Result<Expression> eliminate_distinct_on(Expression statement, DialectType target, DialectType source);
}  // namespace transforms

namespace dialects {
// Null ordering of one ORDER BY list for a dialect's default; true when a key was inserted.
bool apply_order_flag_to_items(std::vector<Ordered>& items, DialectType dialect);
// Runs apply_order_flag_to_items over the ORDER BY lists of the statement's queries.
Result<Expression> maybe_grow_walk_apply_order_flag(Expression statement, DialectType dialect);

// The stack-guarded entries of the PostgreSQL-to-SQLite and Snowflake date-function walks.
Result<Expression> run_walk_timestamptz_for_sqlite(Expression statement);
Result<Expression> run_walk_date_functions_for_snowflake(Expression statement);

// The statement-level cross-dialect rewrite: the whole-statement steps, then the normaliser walk.
Result<Expression> cross_dialect_rewrite_statement(Expression statement, DialectType source, DialectType target);

// Turns the parenthesised row_number-window-minus-one form inside `item` into the column range
// (DuckDB range sources).
Expression range_row_number_to_column(Expression item);
}  // namespace dialects

}  // namespace vernatic
