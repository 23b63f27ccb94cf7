// The entry of column_lineage: its usage event says whether any lineage came out, and an
// empty lineage of a real text is reported as a failure although the call succeeds.
#include "base/unicode.hpp"
#include "bindings_common/entries.hpp"
#include "bindings_common/entry.hpp"
#include "engine/sqlbridge/workers.hpp"

namespace quorlane::bindings {

// The body sends its own event because success here depends on what the record holds, which
// run_entry can't see. run_entry still handles refused names and reports engine errors.
BindingResult<lineage::ColumnLineageResult> column_lineage(std::string_view sql, std::string_view dialect,
                                                          std::string_view depth, SchemaPtr schema,
                                                          OptText default_database, OptText default_schema) {
  // Built before the checks and before the clock that counts, so its cost isn't in the reported
  // duration. It has to outlive run_entry, since the body captures it by reference.
  const nlohmann::json schema_map = lineage::lineage_schema_map(schema);
  // Shared by two reports: the one run_entry sends on an engine error and the one the body sends
  // for an empty lineage.
  auto args = [&] {
    return telemetry::FailureArgs{{"sql", std::string(sql)}, {"dialect", std::string(dialect)},
                                  {"depth", std::string(depth)}};
  };
  return run_entry(
      {.name = "columnLineage",
       .dialect = dialect,
       .report_args = args,
       .clock_after_checks = true,
       .body_logs_usage = true},
      [&](SqlDialect d, LineageDepth level) -> BindingResult<lineage::ColumnLineageResult> {
        // A second clock is needed because run_entry doesn't pass its own to the body.
        const telemetry::Instant start = telemetry::Clock::now();
        lineage::LineageOptions options;
        options.analysis = &sqlbridge::column_records;
        if (default_database) options.default_database = std::string(*default_database);
        if (default_schema) options.default_schema = std::string(*default_schema);
        options.schema = schema;
        auto result = lineage::column_lineage(sql, schema_map, d, options);
        // Returning here skips the event below, so an engine error yields a failure report and no
        // usage event.
        if (!result) return base::unexpected(BindingError::engine(std::move(result).error()));
        // The level only labels the record; neither the options nor the engine call receives it.
        result->depth = level;
        // Taken before any report is built, so reporting doesn't add to the duration.
        const std::uint64_t ms = telemetry::duration_ms_since(start);
        // One non-empty part is enough: a filled column_dict with an empty column_lineage still
        // counts as success.
        const bool success = !(result->column_dict.empty() && result->column_lineage.empty());
        // Very short texts are left out of the failure reports. A lone ';' between blanks trims to
        // size 1 and isn't reported, though the event below still says success false.
        if (!success && base::trim_white_space(sql).size() >= 6) {
          std::string message = "EmptyLineage";
          if (!result->errors.empty()) {
            message = "ParseError: ";
            // The separator goes before each message but the first: errors "a" and "b" give
            // "ParseError: a; b".
            for (std::size_t i = 0; i < result->errors.size(); ++i) message += (i ? "; " : "") + result->errors[i];
          }
          // A fresh list from args(), so the table count added next doesn't appear in the report
          // run_entry sends.
          telemetry::FailureArgs report = args();
          report.emplace_back("schema_tables", schema_map.size());
          // Must be sent from here: the body goes on to return a record, which run_entry takes as
          // a success.
          telemetry::report_failure("columnLineage", report, ms, message);
        }
        // Sent for full and empty lineage alike, with `success` and `error_count` telling them
        // apart.
        telemetry::enqueue_telemetry_event(
            "sdk/columnLineage",
            {{"operation", std::string("columnLineage")},
             {"dialect", std::string(dialect)},
             {"success", success},
             {"error_count", static_cast<double>(result->errors.size())}},
            {{"duration_ms", static_cast<double>(ms)}});
        return std::move(*result);
      },
      check_dialect(dialect), check_depth(depth));
}

}  // namespace quorlane::bindings

namespace quorlane::bindings {

BindingResult<lineage::LineageDiff> diff_lineage(std::string_view before_sql, std::string_view after_sql,
                                                 std::string_view dialect, std::string_view depth, SchemaPtr schema,
                                                 OptText default_database, OptText default_schema) {
  const nlohmann::json schema_map = lineage::lineage_schema_map(schema);
  auto args = [&] {
    return telemetry::FailureArgs{{"before_sql", std::string(before_sql)},
                                  {"after_sql", std::string(after_sql)},
                                  {"dialect", std::string(dialect)},
                                  {"depth", std::string(depth)}};
  };
  // body_logs_usage stays unset, so run_entry sends the usage event with the dialect as the caller
  // wrote it, timed from after the name checks.
  return run_entry(
      {.name = "diffLineage", .dialect = dialect, .report_args = args, .clock_after_checks = true},
      [&](SqlDialect d, LineageDepth level) -> BindingResult<lineage::LineageDiff> {
        lineage::LineageOptions options;
        options.analysis = &sqlbridge::column_records;
        if (default_database) options.default_database = std::string(*default_database);
        if (default_schema) options.default_schema = std::string(*default_schema);
        options.schema = schema;
        // The level is an argument of the diff itself, where column_lineage only stamps it on the
        // result.
        auto result = lineage::diff_lineage(before_sql, after_sql, schema_map, d, options, level);
        if (!result) return base::unexpected(BindingError::engine(std::move(result).error()));
        return std::move(*result);
      },
      check_dialect(dialect), check_depth(depth));
}

BindingResult<lineage::tracker::TrackedLineage> track_lineage(const TextList& queries, SchemaRef schema,
                                                              std::string_view depth, bool telemetry_initialized) {
  // Reports how many queries there were, not their text.
  auto args = [&] {
    return telemetry::FailureArgs{{"query_count", static_cast<double>(queries.size())},
                                  {"depth", std::string(depth)}};
  };
  // The depth is checked and reported, and changes nothing: the result is always complete.
  return run_entry(
      {.name = "trackLineage", .report_args = args, .clock_after_checks = true, .body_logs_usage = true},
      [&](LineageDepth) -> BindingResult<lineage::tracker::TrackedLineage> {
        // Read only by the log_usage branch; the other event is sent without a duration.
        const telemetry::Instant start = telemetry::Clock::now();
        auto result = lineage::tracker::track_lineage(queries, schema);
        if (!result) return base::unexpected(BindingError::engine(std::move(result).error()));
        // Exactly one of the two events goes out for a successful call. run_entry adds none,
        // because body_logs_usage is set.
        if (telemetry_initialized)
          telemetry::enqueue_telemetry_event(
              "sdk/trackLineage",
              {{"operation", std::string("trackLineage")}, {"query_count", static_cast<double>(queries.size())}}, {});
        else
          telemetry::log_usage("trackLineage", start);
        return std::move(*result);
      },
      check_depth(depth));
}

}  // namespace quorlane::bindings
