// Column-level lineage of one SQL text: for every output column of its main query, the source
// columns it is computed from, with the steps in between as the SQL engine saw them.
//
//   auto r = lineage::column_lineage(sql, schema_document, SqlDialect::Snowflake,
//                                    {.analysis = &sqlbridge::column_records});
//
// The schema document maps names to objects: a table maps column names to type texts, or has a
// "columns" list of records with a "name"; anything else nests databases and schemas.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/expected.hpp"
#include "engine/common/column_records.hpp"
#include "engine/common/record.hpp"
#include "engine/common/sql_dialect.hpp"
#include "engine/lineage/names.hpp"
#include "engine/schema/model.hpp"
#include "sql/nesting.hpp"

namespace quorlane::lineage {

enum class LineageDepth : std::uint8_t { Basic, Deep, Full };
enum class LineageType : std::uint8_t { Direct, Indirect };
enum class LensType : std::uint8_t { Original, Alias, Transformation, NotSure, NonSelect };

std::string_view lineage_depth_name(LineageDepth d);  // "basic", "deep", "full"
std::string_view lineage_type_name(LineageType t);    // "direct", "indirect"
std::string_view lens_type_name(LensType t);          // "Original" ... "Not sure", "Non select"

struct ColumnLineageEdge {
  std::string source;
  std::string target;
  LineageType lineage_type = LineageType::Direct;
  LensType lens_type = LensType::NotSure;
  std::vector<LensStep> lens_code;
};

template <class W>
void describe(const ColumnLineageEdge& e, W& w) {
  w.field("source", e.source);
  w.field("target", e.target);
  w.field("lineage_type", record::Name{lineage_type_name(e.lineage_type)});
  w.field("lens_type", record::Name{lens_type_name(e.lens_type)});
  w.field("lens_code", e.lens_code);
}

struct ColumnLineageResult {
  std::string tier = "full";
  LineageDepth depth = LineageDepth::Full;
  std::map<std::string, std::vector<std::string>> column_dict;  // output column -> its sources
  std::vector<ColumnLineageEdge> column_lineage;  // grouped by output column, sources ascending
  std::vector<std::string> source_tables;         // byte order
  std::vector<std::string> errors;                // what the SQL engine reported
  std::optional<std::string> default_database;
  std::optional<std::string> default_schema;
};

template <class W>
void describe(const ColumnLineageResult& r, W& w) {
  w.field("tier", r.tier);
  w.field("depth", record::Name{lineage_depth_name(r.depth)});
  w.field("column_dict", r.column_dict);
  w.field("column_lineage", r.column_lineage);
  w.field("source_tables", r.source_tables);
  w.field("errors", r.errors);
  w.field("default_database", r.default_database);
  w.field("default_schema", r.default_schema);
}

// The map as the debug hook prints it: one line per output column, sorted.
std::string dump_output_map(const OutputMap& columns);

// Called after each phase with the phase's name and the output-column map as it left it.
using PhaseTrace = std::function<void(std::string_view phase, const OutputMap& columns)>;

struct LineageOptions {
  // The SQL engine's column analysis; without one the builder works from the statement tree.
  ColumnAnalysis analysis = nullptr;
  // Also the columns that only shape the result (filters, join keys, grouping), as indirect edges.
  bool include_indirect = false;
  std::optional<std::string> default_database;
  std::optional<std::string> default_schema;
  // The schema the document was made from (lineage_schema_map), so that its tables are found
  // as its catalogue finds them; none: the document's keys are matched as text.
  const schema::SchemaDefinition* schema = nullptr;
  PhaseTrace trace;
};

// The schema as the builder takes it: table path (table_path) -> {"columns": [{"name", "type"},
// ...]} in the table's column order; empty without a schema.
// `home`: the schema a bare key with no schema beside it is named in (table_path).
nlohmann::json lineage_schema_map(const schema::SchemaDefinition* schema, std::string_view home = {});

// A text nested deeper than this many parentheses is not read: its result holds no lineage and
// the one entry "query nesting depth {} exceeds limit {}" in `errors`, as what the engine
// cannot read does.
inline constexpr std::size_t kMaxNesting = vernatic::kNestingLimit;

// Fails only with "lineage thread spawn failed: {}" or "lineage thread panicked".
base::Expected<ColumnLineageResult, std::string> column_lineage(std::string_view sql, const nlohmann::json& schema,
                                                                SqlDialect dialect, const LineageOptions& options);

// The text without its comments, read by the dialect's tokens: a "--" inside a literal or a
// quoted name stays; a block comment leaves a blank. A text that does not tokenize stays whole.
std::string strip_sql_comments(std::string_view sql, SqlDialect dialect);
// The deepest parenthesis nesting of a text, outside its literals and quoted names; closing
// parentheses never make it negative.
std::size_t nesting_depth(std::string_view text, SqlDialect dialect);

// The sources per output column that a lineage diff compares: the direct edges' sources, or
// the column map when there are none.
std::map<std::string, SourceSet> diff_column_sets(const ColumnLineageResult& r);
// The output columns a result names, in the map or in its edges.
std::set<std::string> diff_lineage_edges(const ColumnLineageResult& r);

}  // namespace quorlane::lineage
