// analyze_tags through the entry the Python function calls: the first byte selects one of the
// tag engine's 17 dialects, the low six bits of the second the tags to skip.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bindings_common/entries.hpp"
#include "engine/common/json_writer.hpp"
#include "harness.hpp"

// Turns the second byte into a skip list, runs the tag analysis on the remaining text and checks
// the outcome against the names left in. Kept names stay in table order, so result i must belong
// to kept name i.
int quorlane::fuzz::run_tags(const std::uint8_t* data, std::size_t size) {
  using namespace quorlane;
  static constexpr std::array<const char*, 17> kDialects = {
      "generic", "postgres", "mysql", "bigquery", "snowflake", "duckdb",     "sqlite", "hive",  "spark",
      "trino",   "presto",   "redshift", "tsql", "oracle",   "clickhouse", "databricks", "athena"};
  fuzz::Split in;
  if (!fuzz::split_head(data, size, 2, in) || !fuzz::python_text(in.text)) return 0;
  const auto names = rules::tags::tag_names();
  std::vector<std::string> skip;
  std::vector<std::string_view> kept;
  // Bit i of the byte skips name i: a value of 5 (binary 101) skips names 0 and 2 and keeps the
  // others.
  for (std::size_t i = 0; i < names.size(); ++i)
    if (in.head[1] >> i & 1)
      skip.emplace_back(names[i]);
    else
      kept.push_back(names[i]);
  // The remainder keeps the index inside the array: byte 20 gives 20 % 17 = 3, "bigquery".
  auto r = bindings::analyze_tags(in.text, kDialects[in.head[0] % kDialects.size()], skip);
  if (!r) fuzz::property_failed("analyze_tags refused its arguments: " + r.error().text());
  // Equal sizes are needed before the loop, which indexes the results by position in the kept
  // list.
  if (r->results.size() != kept.size()) fuzz::property_failed("a result missing or a skipped tag run");
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const auto& t = r->results[i];
    if (t.tag_name != kept[i]) fuzz::property_failed("results out of the table's order");
    if (!t.triggered && !t.reports.empty()) fuzz::property_failed(std::string(t.tag_name) + ": reports untriggered");
    // Only select_without_limit may trigger with an empty report list.
    if (t.triggered && t.reports.empty() && t.tag_name != "select_without_limit")
      fuzz::property_failed(std::string(t.tag_name) + ": triggered without a report");
    if (!r->parse_ok && t.triggered && t.tag_name != "create_or_replace_table")
      fuzz::property_failed(std::string(t.tag_name) + ": triggered on text that does not parse");
  }
  quorlane::fuzz::result_is_text(*r);
  return 0;
}
