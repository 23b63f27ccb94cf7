// Lineage across a list of SQL texts, as in a pipeline of scripts: per statement the tables it
// reads and writes and which source columns feed which columns, then an order of the tables
// (each after the tables it is filled from) and, per source column, every column downstream
// of it. Every table, view or INSERT target a statement makes is a table with its columns for
// the statements after it. Names are compared as written; nothing is folded.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/expected.hpp"
#include "engine/common/record.hpp"
#include "engine/gsp/ast.hpp"
#include "engine/schema/model.hpp"

namespace quorlane::lineage::tracker {

// "_output" stands for the result of a plain query, "_unknown" for the table of a column the
// walk could not place.
inline constexpr std::string_view kOutputTable = "_output";
inline constexpr std::string_view kUnknownTable = "_unknown";

struct ColumnRef {
  std::string table;
  std::string column;
  auto operator<=>(const ColumnRef&) const = default;
};
template <class W>
void describe(const ColumnRef& r, W& w) {
  w.field("table", r.table);
  w.field("column", r.column);
}

struct ColumnEdge {
  ColumnRef source;
  ColumnRef target;
  std::string transform_type;  // "direct", "aggregate" or "transform"
  bool operator==(const ColumnEdge&) const = default;
};
template <class W>
void describe(const ColumnEdge& e, W& w) {
  w.field("source", e.source);
  w.field("target", e.target);
  w.field("transform_type", e.transform_type);
}

struct QueryLineage {
  std::vector<std::string> source_tables;
  std::vector<std::string> target_tables;
  std::vector<ColumnEdge> edges;
  std::vector<std::string> output_columns;
};
template <class W>
void describe(const QueryLineage& q, W& w) {
  w.field("source_tables", q.source_tables);
  w.field("target_tables", q.target_tables);
  w.field("edges", q.edges);
  w.field("output_columns", q.output_columns);
}

struct ImpactEntry {
  ColumnRef source;
  std::vector<ColumnRef> affected;  // ascending
};
template <class W>
void describe(const ImpactEntry& e, W& w) {
  w.field("source", e.source);
  w.field("affected", e.affected);
}

struct TrackedLineage {
  std::vector<QueryLineage> queries;
  std::vector<std::string> dependency_order;
  std::vector<ImpactEntry> impact_map;
};
template <class W>
void describe(const TrackedLineage& t, W& w) {
  w.field("queries", t.queries);
  w.field("dependency_order", t.dependency_order);
  w.field("impact_map", t.impact_map);
}

// Fails only with "Failed to parse query {n}: {parser error}" (n counts the texts from 1).
base::Expected<TrackedLineage, std::string> track_lineage(const std::vector<std::string>& queries,
                                                          const schema::SchemaDefinition& schema);
// The lineage of one query; edges go to `target` (or "_output" without one).
QueryLineage track_query(const gsp::Query& query, const std::string* target, const schema::SchemaDefinition& schema);

// The steps this thread's walks have taken so far (a relation, a frame, a SELECT block, a
// name looked up): tests read how it grows with the input.
std::uint64_t work_units();

}  // namespace quorlane::lineage::tracker
