#include "engine/sqlbridge/compare.hpp"

#include <utility>

#include "sql/ast/ast.hpp"
#include "sql/pipeline/diff.hpp"
#include "sql/pipeline/schedule.hpp"
#include "sql/worker.hpp"

namespace quorlane::sqlbridge {

namespace {

constexpr std::size_t kComparisonStack = std::size_t{32} << 20;

DiffEntry entry(const vernatic::diff::DiffEdit& edit) {
  using vernatic::diff::DiffEditKind;
  auto text = [](const vernatic::SharedNode& n) { return n ? vernatic::debug_string(*n) : std::string(); };
  switch (edit.kind) {
    case DiffEditKind::Insert: return {"insert", "Added: " + text(edit.second)};
    case DiffEditKind::Remove: return {"remove", "Removed: " + text(edit.first)};
    case DiffEditKind::Move: return {"move", "Moved: " + text(edit.first) + " -> " + text(edit.second)};
    case DiffEditKind::Update: return {"update", "Changed: " + text(edit.first) + " -> " + text(edit.second)};
    case DiffEditKind::Unchanged: break;
  }
  return {"keep", "Unchanged"};
}

}  // namespace

Compared compare_syntax_trees(std::string_view left_sql, std::string_view right_sql, SqlDialect dialect) {
  const vernatic::DialectType d = to_dialect_type(dialect);
  auto left = vernatic::lib::parse_one(left_sql, d);
  if (!left) return base::unexpected("Left query: " + left.error().to_string());
  auto right = vernatic::lib::parse_one(right_sql, d);
  if (!right) return base::unexpected("Right query: " + right.error().to_string());
  vernatic::diff::DiffConfig config;
  config.text_threshold = 0.6;
  config.leaf_threshold = 0.6;
  config.render_dialect = vernatic::kNoDialect;
  CompareResult out;
  for (const auto& edit : vernatic::diff::diff_trees(*left, *right, true, config)) out.diffs.push_back(entry(edit));
  out.diff_count = out.diffs.size();
  out.identical = out.diffs.empty();
  return out;
}

Compared run_comparison_thread(std::string_view left_sql, std::string_view right_sql, SqlDialect dialect) {
  auto done = vernatic::run_on_worker(kComparisonStack, [left = std::string(left_sql), right = std::string(right_sql),
                                                         dialect] { return compare_syntax_trees(left, right, dialect); });
  if (done) return std::move(*done);
  return base::unexpected(done.error().message("failed to spawn comparison thread: {}", "comparison thread panicked"));
}

}  // namespace quorlane::sqlbridge
