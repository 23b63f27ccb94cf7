// The pass closures of the schedule and of the dialect pass lists: each is the rule for one node,
// recognises a few shapes, builds their replacement and answers every other node unchanged. The
// rewrite walk brings them every node of a statement, after its children; the walk_* entries are
// those walks, one per closure.
#pragma once

#include <optional>

#include "sql/ast/ast.hpp"
#include "sql/dialect_type.hpp"
#include "sql/error.hpp"
#include "sql/pipeline/kit/walk_watch.hpp"

namespace vernatic {

struct RuleAnswer;

namespace dialects {

// COUNT(...) as the aggregate COUNT_BIG, keeping DISTINCT and FILTER (T-SQL and Fabric targets).
Expression count_to_count_big(Expression node);
// current_time(...) as LOCALTIME, its arguments dropped (Snowflake sources).
Expression current_time_to_localtime(Expression node);
// REPEAT(' ', n) with its count cast to BIGINT (Snowflake to DuckDB).
Expression rewrite_snowflake_repeat(Expression node);
// A seeded RANDOM(seed) argument of ZIPF, NORMAL, UNIFORM and RANDSTR kept as the call RANDOM(seed).
Expression rewrite_snowflake_random(Expression node);
// RANDOM() as a value spread over the signed 64-bit range, except directly inside ZIPF, NORMAL
// and UNIFORM, which take it plain.
Expression rewrite_snowflake_generators(Expression node);
// ISNULL(JSON_QUERY(...), JSON_VALUE(...)) as the JSON_QUERY call (T-SQL and Fabric sources).
Expression rewrite_tsql_isnull_json(Expression node);
// T-SQL's own JSON_QUERY kept as the call: it answers objects and arrays only, where the JSON_QUERY
// of other sources answers scalars too (T-SQL and Fabric to each other).
Expression keep_tsql_json_query(Expression node);
// CHAR and VARCHAR types, of any length, as TEXT (DuckDB sources).
Expression remap_duckdb_type_kind(Expression node);
// LIKE ANY / LIKE ALL expanded into OR and AND chains, with the parentheses their place needs; an
// ALL chain is marked until an OR above it has been seen.
Expression strip_like_all_markers(Expression node);
// The marked parentheses that no OR needed, removed.
Expression unwrap_like_all_marker_paren(Expression node);
// The ORDER BY lists held directly by the node, written for `dialect`'s null placement.
Expression apply_order_flag(Expression node, DialectType dialect);
// The same, saying whether any list stated where its NULLs go (the only lists it rewrites).
RuleAnswer apply_order_flag_answer(Expression node, DialectType dialect, bool* unplaced = nullptr);
// The types SQLite does not know, as TEXT or INTEGER, in DataType nodes and CREATE TABLE columns.
Expression rewrite_timestamptz_for_sqlite(Expression node);
DataType timestamptz_for_sqlite(DataType type);
// GENERATE_DATE_ARRAY joined in a SELECT as a LATERAL FLATTEN over a range (Snowflake targets).
Result<Expression> rewrite_date_functions_for_snowflake(Expression node);

Result<Expression> walk_count_to_count_big(Expression statement);
// The same, telling `changed` whether a COUNT was met and `watch`, when set, what changed.
Result<Expression> walk_count_to_count_big_watched(Expression statement, bool& changed, WalkWatch* watch);
Result<Expression> walk_current_time_to_localtime(Expression statement);
Result<Expression> walk_rewrite_snowflake_repeat(Expression statement);
Result<Expression> walk_rewrite_snowflake_random(Expression statement);
Result<Expression> walk_rewrite_snowflake_generators(Expression statement);
Result<Expression> walk_rewrite_tsql_isnull_json(Expression statement);
Result<Expression> walk_keep_tsql_json_query(Expression statement);
Result<Expression> walk_remap_duckdb_type_kind(Expression statement);
Result<Expression> walk_strip_like_all_markers(Expression statement);
Result<Expression> walk_unwrap_like_all_marker_paren(Expression statement);
Result<Expression> walk_rewrite_timestamptz_for_sqlite(Expression statement);
Result<Expression> walk_rewrite_date_functions_for_snowflake(Expression statement);
// The same, `changed` false when the statement reads no date array.
Result<Expression> walk_rewrite_date_functions_for_snowflake_noting(Expression statement, bool& changed);

}  // namespace dialects

namespace transforms {

// The walk of rewrite_lateral (restructure.hpp) over a whole statement.
Result<Expression> walk_rewrite_lateral(Expression statement, std::optional<Expression>& captured);

// The DuckDB pass: the LIKE ANY / ALL expansion walk, then the walk that drops unneeded marks.
Result<Expression> clean_like_all_markers(Expression statement);
// The same, `changed` false when the statement has no marker or quantified LIKE.
Result<Expression> clean_like_all_markers_noting(Expression statement, bool& changed);
// Whether the walks of clean_like_all_markers could change `node`: a quantified LIKE, a marked
// parenthesis or an OR straight under an AND (the kinds its row in passes.def lists).
bool may_clean_like_all_markers(const Expression& node);

}  // namespace transforms

}  // namespace vernatic
