// Structural comparison of two queries: the edits that turn the left syntax tree into the
// right one, each as a change type and a readable description. It reads the SQL engine's own
// trees, so it lives in the bridge.
#pragma once

#include <string>
#include <string_view>

#include "base/expected.hpp"
#include "engine/common/sql_dialect.hpp"
#include "engine/sqlbridge/results.hpp"

namespace quorlane::sqlbridge {

// The comparison record (identical, diff_count, diffs) or the failure's message.
using Compared = base::Expected<CompareResult, std::string>;

// Parses both texts as exactly one statement each (the left first) and diffs the trees, on a
// thread of its own with a 32 MiB stack. Fails with "Left query: {}" or "Right query: {}" and
// the engine's error, "failed to spawn comparison thread: {}" or "comparison thread panicked".
Compared run_comparison_thread(std::string_view left_sql, std::string_view right_sql, SqlDialect dialect);

// The same work on the caller's stack.
Compared compare_syntax_trees(std::string_view left_sql, std::string_view right_sql, SqlDialect dialect);

}  // namespace quorlane::sqlbridge
