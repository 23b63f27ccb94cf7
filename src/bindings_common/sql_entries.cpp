// The entries of the SQL engine's record operations: transpile and format_sql.
#include <string>

#include "bindings_common/entries.hpp"
#include "bindings_common/sql_records.hpp"
#include "engine/vernatic/workers.hpp"
#include "telemetry/telemetry.hpp"

namespace quorlane::bindings {
namespace {

namespace tm = quorlane::telemetry;
namespace ve = quorlane::vernatic;

BindingResult<Json> write_or_report(ve::Written<Json> written, std::string_view operation,
                                    const tm::FailureArgs& args, tm::Instant start) {
  if (!written) {
    BindingError error = BindingError::serialization(std::move(written).error());
    tm::report_failure(operation, args, tm::duration_ms_since(start), error.text());
    return ::vernatic::unexpected(std::move(error));
  }
  return std::move(*written);
}

}  // namespace

BindingResult<Json> format_sql(std::string_view sql, std::string_view dialect) {
  const tm::Instant start = tm::Clock::now();
  auto d = parse_dialect(dialect);
  if (!d) return ::vernatic::unexpected(std::move(d).error());
  const ve::FormatResult record = ve::format_on_thread(sql, *d);
  auto value = write_or_report(ve::serialize_format_result(record), "formatSql",
                               {{"sql", std::string(sql)}, {"dialect", std::string(dialect)}}, start);
  if (value) tm::log_usage_with_dialect("formatSql", dialect, start);
  return value;
}

BindingResult<Json> transpile(std::string_view sql, std::string_view source, std::string_view target) {
  const tm::Instant start = tm::Clock::now();
  auto s = parse_dialect(source);
  if (!s) return ::vernatic::unexpected(std::move(s).error());
  auto t = parse_dialect(target);
  if (!t) return ::vernatic::unexpected(std::move(t).error());
  const ve::TranspileResult record = ve::transpile_on_thread(sql, *s, *t);
  auto value = write_or_report(ve::serialize_transpile_result(record), "transpile",
                               {{"sql", std::string(sql)}, {"source", std::string(source)},
                                {"target", std::string(target)}},
                               start);
  if (value) tm::log_usage("transpile", start);
  return value;
}

BindingResult<ve::TranspileResult> transpile_record(std::string_view sql, std::string_view source,
                                                    std::string_view target) {
  const tm::Instant start = tm::Clock::now();
  auto s = parse_dialect(source);
  if (!s) return ::vernatic::unexpected(std::move(s).error());
  auto t = parse_dialect(target);
  if (!t) return ::vernatic::unexpected(std::move(t).error());
  ve::TranspileResult record = ve::transpile_on_thread(sql, *s, *t);
  tm::log_usage("transpile", start);
  return record;
}

BindingResult<ve::FormatResult> format_record(std::string_view sql, std::string_view dialect) {
  const tm::Instant start = tm::Clock::now();
  auto d = parse_dialect(dialect);
  if (!d) return ::vernatic::unexpected(std::move(d).error());
  ve::FormatResult record = ve::format_on_thread(sql, *d);
  tm::log_usage_with_dialect("formatSql", dialect, start);
  return record;
}

}  // namespace quorlane::bindings
