// Result records of the SQL engine's module functions, each with its description (record.hpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/common/record.hpp"

namespace quorlane::sqlbridge {

// Starts as neither success nor failure: the worker sets success together with transpiled_sql, or
// fills error and leaves success false.
struct TranspileResult {
  // Stays empty when the caller asks for InputCopy::Leave, and in the fallback record for a worker
  // that threw.
  std::string original_sql;
  std::string source_dialect;
  std::string target_dialect;
  std::vector<std::string> transpiled_sql;
  bool success = false;
  std::optional<std::string> error;
};

// Members are passed to W by hand, so a new one stays out of the described form until it gets a
// line here.
template <class W>
void describe(const TranspileResult& r, W& w) {
  w.field("original_sql", r.original_sql);
  w.field("source_dialect", record::Name{r.source_dialect});
  w.field("target_dialect", record::Name{r.target_dialect});
  w.field("transpiled_sql", r.transpiled_sql);
  w.field("success", r.success);
  w.field_if_present("error", r.error);
}

struct FormatResult {
  std::string original_sql;
  // Statements joined by ";\n" with none after the last; empty if any statement fails, even when
  // earlier ones were written.
  std::string formatted_sql;
  std::string dialect;
  bool success = false;
  std::optional<std::string> error;
};

template <class W>
void describe(const FormatResult& r, W& w) {
  w.field("original_sql", r.original_sql);
  w.field("formatted_sql", r.formatted_sql);
  w.field("dialect", record::Name{r.dialect});
  w.field("success", r.success);
  w.field_if_present("error", r.error);
}

struct DiffEntry {
  std::string change_type;
  std::string description;
};

template <class W>
void describe(const DiffEntry& r, W& w) {
  w.field("change_type", r.change_type);
  w.field("description", r.description);
}

// Carries no error member: a failed comparison comes back as the message in Compared.
struct CompareResult {
  bool identical = false;
  std::uint64_t diff_count = 0;
  std::vector<DiffEntry> diffs;
};

template <class W>
void describe(const CompareResult& r, W& w) {
  w.field("identical", r.identical);
  w.field("diff_count", r.diff_count);
  w.field("diffs", r.diffs);
}

struct MetadataResult {
  std::vector<std::string> tables;
  std::vector<std::string> columns;
  // Upper case, sorted and without repeats, whereas columns keep the case of the text.
  std::vector<std::string> functions;
  bool has_subqueries = false;
  // Decided per statement: one aggregate used only as a window's function counts 1 against 1 and
  // leaves this false; a plain one beside it makes 2 against 1 and sets it.
  bool has_aggregation = false;
  bool has_window_functions = false;
  // Summed over all statements; a dotted name such as s.t.c counts as one node, since the walk
  // doesn't enter it.
  std::uint64_t node_count = 0;
  // The tables by their whole names as written (referenced_table_paths), in text order with
  // repeats; for the callers that match them to a schema. Not part of the record's form.
  std::vector<std::string> table_paths;
};

template <class W>
void describe(const MetadataResult& r, W& w) {
  w.field("tables", r.tables);
  w.field("columns", r.columns);
  w.field("functions", r.functions);
  w.field("has_subqueries", r.has_subqueries);
  w.field("has_aggregation", r.has_aggregation);
  w.field("has_window_functions", r.has_window_functions);
  w.field("node_count", r.node_count);
}

}  // namespace quorlane::sqlbridge
