// The tag engine: six fixed anti-patterns looked for in one SQL text. One tag reads the raw
// text; the others read the SQL engine's own syntax trees of its statements. The engine always
// answers, whatever the text: a text the SQL engine does not read gives parse_ok false.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/common/record.hpp"
#include "sql/dialect_type.hpp"

namespace quorlane::rules::tags {

struct TagReport {
  std::string query_span;  // SQL that shows the problem, as the SQL engine writes it
  std::optional<std::vector<std::string>> functions;
  std::optional<std::string> description;
  std::optional<nlohmann::json> metadata;
  bool operator==(const TagReport&) const = default;
};

template <class W>
void describe(const TagReport& r, W& w) {
  w.field("query_span", r.query_span);
  w.field_if_present("functions", r.functions);
  w.field_if_present("description", r.description);
  w.field_if_present("metadata", r.metadata);
}

struct TagResult {
  std::string_view tag_name;  // a tag table's text
  bool triggered = false;
  std::vector<TagReport> reports;
  bool operator==(const TagResult&) const = default;
};

template <class W>
void describe(const TagResult& r, W& w) {
  w.field("tag_name", record::Name{r.tag_name});
  w.field("triggered", r.triggered);
  w.field("reports", r.reports);
}

struct TagAnalysis {
  bool parse_ok = false;
  std::vector<TagResult> results;  // in the tag table's order, skipped tags left out
  bool operator==(const TagAnalysis&) const = default;
};

template <class W>
void describe(const TagAnalysis& a, W& w) {
  w.field("parse_ok", a.parse_ok);
  w.field("results", a.results);
}

// The tag names, in the order of the results.
std::span<const std::string_view> tag_names();

struct TagOptions {
  // Off: the reports of agg_before_join are left without their query_span, for callers that
  // only read whether the tags triggered and which functions they name.
  bool spans = true;
  // Off: agg_before_join leaves out a grouped relation joined on all its keys, which gives one
  // row per key and so fans nothing out: the form the lint's fan-out rule recommends.
  bool keyed_aggregates = true;
  // Off: filter_has_func leaves out lower() or upper() of a LIKE's or ILIKE's operands, the
  // case-insensitive match the lint's LIKE rule recommends, which no index choice can spare.
  bool folded_matches = true;
  // Off: join_has_func leaves out the keys of a join of a SELECT, an UPDATE or a DELETE that are
  // casts (a.id::text = b.id), which the lint's cast-in-join-key rule reports.
  bool cast_join_keys = true;
};

// Runs the analysis with the stack the SQL engine's parser and the walks need (32 MiB) and waits
// for it. A tag is skipped when a skip entry equals its name exactly. If the analysis cannot be
// started or fails, the answer has no results and parse_ok false.
TagAnalysis run_tag_rules(std::string_view sql, vernatic::DialectType dialect, std::span<const std::string> skip,
                          TagOptions options = {});

// The analysis itself, on the calling thread.
TagAnalysis evaluate_tags(std::string_view sql, vernatic::DialectType dialect, std::span<const std::string> skip,
                          TagOptions options = {});

}  // namespace quorlane::rules::tags
