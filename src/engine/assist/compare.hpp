// Structural comparison of two queries: the edits that turn the left syntax tree into the
// right one, each as a change type and a readable description.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/expected.hpp"
#include "engine/common/sql_dialect.hpp"

namespace quorlane::equivalence {

struct QueryDiffEntry {
  std::string change_type;  // insert, remove, move, update
  std::string description;
};
template <class W>
void describe(const QueryDiffEntry& e, W& w) {
  w.field("change_type", e.change_type);
  w.field("description", e.description);
}

struct CompareResult {
  bool identical = true;
  std::size_t diff_count = 0;
  std::vector<QueryDiffEntry> diffs;
};
template <class W>
void describe(const CompareResult& r, W& w) {
  w.field("identical", r.identical);
  w.field("diff_count", r.diff_count);
  w.field("diffs", r.diffs);
}

using Compared = base::Expected<CompareResult, std::string>;

// Parses both texts as exactly one statement each (the left first) and diffs the trees, on a
// thread of its own with a 32 MiB stack. Fails with "Left query: {}" or "Right query: {}" and
// the engine's error, "failed to spawn comparison thread: {}" or "comparison thread panicked".
Compared run_comparison_thread(std::string_view left_sql, std::string_view right_sql, SqlDialect dialect);

// The same work on the caller's stack.
Compared compare_syntax_trees(std::string_view left_sql, std::string_view right_sql, SqlDialect dialect);

}  // namespace quorlane::equivalence
