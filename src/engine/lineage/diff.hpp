// How the column lineage of a query changes with an edit of its text.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/expected.hpp"
#include "engine/lineage/column_lineage.hpp"

namespace quorlane::lineage {

struct LineageDiff {
  std::vector<std::string> added_columns;     // ascending
  std::vector<std::string> removed_columns;   // ascending
  std::vector<std::string> modified_columns;  // in both, with other direct sources; ascending
  std::vector<ColumnLineageEdge> affected_downstream;  // the after edges into added or modified columns
  ColumnLineageResult before;
  ColumnLineageResult after;
};
template <class W>
void describe(const LineageDiff& d, W& w) {
  w.field("added_columns", d.added_columns);
  w.field("removed_columns", d.removed_columns);
  w.field("modified_columns", d.modified_columns);
  w.field("affected_downstream", d.affected_downstream);
  w.field("before", d.before);
  w.field("after", d.after);
}

// The builder as the diff calls it; tests count the calls through it.
using LineageBuild = std::function<base::Expected<ColumnLineageResult, std::string>(std::string_view sql)>;

// Texts equal but for white space at either end are analysed once. The first failure, of the
// before text first, is the result, the after text then not analysed: the builder's failure, or
// the first of its errors when it read no lineage at all (a text that does not parse).
base::Expected<LineageDiff, std::string> diff_lineage(std::string_view before_sql, std::string_view after_sql,
                                                      LineageDepth depth, const LineageBuild& build);
// The same over the complete lineage builder.
base::Expected<LineageDiff, std::string> diff_lineage(std::string_view before_sql, std::string_view after_sql,
                                                      const nlohmann::json& schema, SqlDialect dialect,
                                                      const LineageOptions& options, LineageDepth depth);

}  // namespace quorlane::lineage
