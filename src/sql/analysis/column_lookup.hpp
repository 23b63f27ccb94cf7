// The column lookup: traces every output column of a statement back to its source tables
// and columns, one edge per source with the SQL of every step in between and how much the
// value changed on the way. The column lineage analysis builds on it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/analysis/lineage_nodes.hpp"
#include "sql/ast/ast.hpp"
#include "sql/dialect_type.hpp"

namespace vernatic {

struct LineageStep {
  // The step's expression as SQL with the default settings; empty when it cannot be written.
  std::string sql;
  // "passthrough", "alias", "transform", "table", "star", "placeholder" or "unknown".
  std::string step_kind;
};

struct LineageEdge {
  std::string source_table;   // catalog.schema.name, a column's qualifier, or empty
  std::string source_column;  // the column, "*" for a star, empty for a placeholder
  std::string target_column;
  std::string lineage_kind;   // always "direct"
  std::vector<LineageStep> steps;  // from the source to the output column
  std::uint8_t transform_class = 0;  // 0 passed through, 1 renamed, 2 computed or combined
  std::uint8_t leaf_kind = 0;  // 0 table column, 1 star, 2 placeholder, 3 column without a table
};

struct ColumnLookupResult {
  // Columns in projection order, each column's edges in depth-first order of its tree.
  std::vector<LineageEdge> edges;
  // (output column, message); "*" names a failure of the whole text.
  std::vector<std::pair<std::string, std::string>> errors;
};

// Looks up the columns of a parsed statement (`column_lookup` reads one from text). Never fails:
// every problem is one of the result's errors.
ColumnLookupResult column_lookup_statement(const Expression& statement, bool skip_branch_conditions);

namespace lookup {

// Appends the edges of a lineage tree, one per leaf that names a source, to `out`. `steps`
// are those above the node, the output column first; each edge gets them source first.
void flatten_node(const LineageNode& node, const std::string& target, std::uint8_t transform_class,
                  std::vector<LineageStep> steps, ColumnLookupResult& out);

}  // namespace lookup

}  // namespace vernatic
