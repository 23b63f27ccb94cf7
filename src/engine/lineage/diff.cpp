/*
 * Builds the lineage of two SQL texts with the given builder and compares the results by column
 * name. Names found on one side are added or removed; names found on both are modified when their
 * recorded sources differ. The after edges that lead into added or modified columns are then
 * picked out, and both results move into the answer last, once nothing reads them any more.
 */
#include "engine/lineage/diff.hpp"

#include <algorithm>
#include <iterator>
#include <optional>
#include <set>

#include "base/unicode.hpp"

namespace quorlane::lineage {

namespace {

// A text the builder could not read gives no lineage, only its errors: that is a failure of
// the diff, not a text whose columns all went away.
std::optional<std::string> unreadable(const ColumnLineageResult& r) {
  // Errors alone do not fail a text: one with errors and some lineage is still compared.
  if (r.errors.empty() || !r.column_dict.empty() || !r.column_lineage.empty()) return std::nullopt;
  return r.errors.front();
}

}  // namespace

base::Expected<LineageDiff, std::string> diff_lineage(std::string_view before_sql, std::string_view after_sql,
                                                      LineageDepth depth, const LineageBuild& build) {
  LineageDiff d;
  auto before = build(before_sql);
  if (!before) return base::unexpected(std::move(before).error());
  if (auto error = unreadable(*before)) return base::unexpected(std::move(*error));
  before->depth = depth;
  // By now the before text is built and checked, so its result can stand for both sides; the four
  // change lists stay empty.
  if (base::trim_white_space(before_sql) == base::trim_white_space(after_sql)) {
    d.before = *before;
    d.after = std::move(*before);
    return d;
  }
  auto after = build(after_sql);
  if (!after) return base::unexpected(std::move(after).error());
  if (auto error = unreadable(*after)) return base::unexpected(std::move(*error));
  after->depth = depth;
  const std::set<std::string> old_columns = diff_lineage_edges(*before);
  const std::set<std::string> new_columns = diff_lineage_edges(*after);
  // set_difference needs sorted input, which std::set gives, and so the lists come out ascending.
  std::set_difference(new_columns.begin(), new_columns.end(), old_columns.begin(), old_columns.end(),
                      std::back_inserter(d.added_columns));
  std::set_difference(old_columns.begin(), old_columns.end(), new_columns.begin(), new_columns.end(),
                      std::back_inserter(d.removed_columns));
  const auto old_sources = diff_column_sets(*before);
  const auto new_sources = diff_column_sets(*after);
  for (const std::string& c : old_columns) {
    if (!new_columns.contains(c)) continue;
    auto o = old_sources.find(c);
    auto n = new_sources.find(c);
    const bool in_old = o != old_sources.end();
    const bool in_new = n != new_sources.end();
    // A column with no entry on either side is unchanged; an entry on one side alone is a change.
    // Sources {t.a} before and {t.a, t.b} after make it modified.
    if (in_old != in_new || (in_old && o->second != n->second)) d.modified_columns.push_back(c);
  }
  const std::set<std::string> changed = [&] {
    std::set<std::string> s(d.added_columns.begin(), d.added_columns.end());
    s.insert(d.modified_columns.begin(), d.modified_columns.end());
    return s;
  }();
  // This reads the after edges, so it must run before that result is moved out below.
  for (const ColumnLineageEdge& e : after->column_lineage)
    if (changed.contains(e.target)) d.affected_downstream.push_back(e);
  d.before = std::move(*before);
  d.after = std::move(*after);
  return d;
}

base::Expected<LineageDiff, std::string> diff_lineage(std::string_view before_sql, std::string_view after_sql,
                                                      const nlohmann::json& schema, SqlDialect dialect,
                                                      const LineageOptions& options, LineageDepth depth) {
  return diff_lineage(before_sql, after_sql, depth,
                      [&](std::string_view sql) { return column_lineage(sql, schema, dialect, options); });
}

}  // namespace quorlane::lineage
