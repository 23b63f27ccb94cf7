// The working state of one column_lineage call and its phases, in the order they run.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/common/column_records.hpp"
#include "engine/lineage/column_lineage.hpp"
#include "engine/lineage/context.hpp"

namespace quorlane::lineage {

struct LensEntry {
  std::uint8_t lens_type = 0;
  std::vector<LensStep> steps;
};

struct Build {
  Build(const SchemaIndex& schema, SqlDialect dialect, const LineageOptions& options)
      : schema(schema), dialect(dialect), rules(dialect_rules(dialect)), options(options) {}

  const SchemaIndex& schema;
  SqlDialect dialect;
  DialectRules rules;
  const LineageOptions& options;

  std::string sql_text;
  std::vector<ColumnRecord> records;
  std::vector<std::pair<std::string, std::string>> thread_errors;
  std::optional<std::vector<gsp::Statement>> statements;
  std::vector<gsp::Statement> merge_source;  // keeps a MERGE source's query alive
  std::optional<gsp::Query> value_sides;     // the main query without the sides that only filter
  std::optional<QueryContext> ctx;
  RelationMaps subquery_lineage;
  OutputMap column_dict;
  std::set<std::string> source_table_set;
  std::optional<OutputMap> secondary_dict;
  std::set<std::string> indirect_columns;
  std::unordered_map<std::string, LensEntry> lens_map;  // target, NUL, source
  // Derived-table alias -> the upper-cased column names used through it; none when the table
  // was not found.
  std::map<std::string, std::optional<std::set<std::string>>> derived_column_usage;
  bool prune = false;  // the usage phase ran, so the pruning may
  bool refused = false;  // the engine refuses the statement: no output is its lineage
  // The mark the aliases and WITH queries renamed apart carry (isolate_with_names), if any.
  std::optional<std::string> with_marker;
  Memo memo;

  bool fold() const { return rules.fold; }
  bool include_indirect() const { return options.include_indirect; }
  Env env() {
    return Env{schema, subquery_lineage, rules, false, &memo, ctx ? &ctx->cte_names : nullptr, ctx ? &*ctx : nullptr};
  }
  Resolution resolution() const {
    static const NameSet kNone;
    static const SourceLists kNoLists;
    if (ctx) return ctx->resolution(schema, rules);
    return Resolution{schema, kNone, kNoLists, kNoLists, rules};
  }
  std::string key(std::string_view table, std::string_view column) const {
    return qualified_column_key(table, column, rules.fold);
  }
};

// Phases 6 to 25 (the frame, 1 to 5 and 26, is in builder.cpp).
void resolve_records(Build& b);            // 6: the engine's records into column_dict
void expand_wildcard_entries(Build& b);    // 7: "*" and "q.*" entries
void projection_lineage(Build& b);         // 8: expression items
void empty_lineage_fallback(Build& b);     // 9
void merge_set_operation_branches(Build& b);  // 10
// After 10: the engine's refusal of an unqualified column of a block's projection that no
// relation of its FROM clause shows, or that two show (a USING join merges only the columns it
// names), in `errors`; a column no relation shows leaves no outputs.
void report_unreadable_columns(Build& b);
void apply_target_columns(Build& b);       // 11
void apply_wildcard_options(Build& b);     // 12: ILIKE, EXCLUDE, REPLACE, EXISTS filters
void qualified_wildcard_text(Build& b);    // 13
void indirect_sources(Build& b);           // 14
void refine_projection_items(Build& b);    // 15
void record_field_values(Build& b);        // after 17
void lambda_parameters_in_text(Build& b);  // 16
void narrow_sources(Build& b);             // 17
void lateral_correlations(Build& b);       // after 17
void merged_column_values(Build& b);   // after 17
void derived_column_usage(Build& b);       // 18
void prune_ambiguous_sources(Build& b);    // 19
void clean_up_column_map(Build& b);        // 20
void qualify_with_defaults(Build& b);      // 21
void build_lens_map(Build& b);             // 22
void repair_sources(Build& b);             // 23
void union_of_wildcard_selects(Build& b);  // 24
void wildcard_cleanup_and_refresh(Build& b);  // 25
// The items of one name (SELECT e.id, d.id) as outputs of their own: the first keeps the name,
// a later one is keyed by the relation it reads (d.id). Before the target columns where there
// is a column list, else before the narrowing and again after the wildcard clean-up.
void split_outputs_of_one_name(Build& b, bool before_targets);
// Then each output of the projection that reads no column (count(*), a literal) as an output
// with no sources, rather than no output.
void list_outputs_reading_no_column(Build& b);

// Shared by the phases.
// The output column a record feeds.
std::string record_target(const ColumnRecord& r, const Build& b);
// "_" followed by digits: how the engine names an unnamed output.
bool is_positional_name(std::string_view name);
std::string qualify_key_with_defaults(std::string_view key, const Build& b);
std::string qualify_table_with_defaults(std::string_view table, const Build& b);
bool has_defaults(const Build& b);

}  // namespace quorlane::lineage
