#include "engine/sqlbridge/workers.hpp"

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "sql/pipeline/schedule.hpp"
#include "sql/worker.hpp"

namespace quorlane::sqlbridge {
namespace {

std::string name_of(SqlDialect d) { return std::string(sql_dialect_name(d)); }

}  // namespace

TranspileResult transpile_worker(std::string_view sql, SqlDialect source, SqlDialect target) {
  TranspileResult r;
  r.original_sql = std::string(sql);
  r.source_dialect = name_of(source);
  r.target_dialect = name_of(target);
  auto out = vernatic::lib::transpile(sql, to_dialect_type(source), to_dialect_type(target));
  if (out) {
    r.transpiled_sql = std::move(*out);
    r.success = true;
  } else {
    r.error = out.error().to_string();
  }
  return r;
}

FormatResult format_worker(std::string_view sql, SqlDialect dialect) {
  FormatResult r;
  r.original_sql = std::string(sql);
  r.dialect = name_of(dialect);
  const auto d = vernatic::EngineDialect::build(to_dialect_type(dialect));
  auto statements = vernatic::parse(d, sql);
  if (!statements) {
    r.error = "Parse error: " + statements.error().to_string();
    return r;
  }
  std::string joined;
  for (std::size_t i = 0; i < statements->size(); ++i) {
    auto text = vernatic::generate(d, (*statements)[i]);
    if (!text) {
      r.error = "Generation error: " + text.error().to_string();
      return r;
    }
    if (i > 0) joined += ";\n";
    joined += *text;
  }
  r.formatted_sql = std::move(joined);
  r.success = true;
  return r;
}

TranspileResult transpile_on_thread(std::string_view sql, SqlDialect source, SqlDialect target) {
  return transpile_on_thread_with(&transpile_worker, sql, source, target);
}

FormatResult format_on_thread(std::string_view sql, SqlDialect dialect) {
  return format_on_thread_with(&format_worker, sql, dialect);
}

TranspileResult transpile_on_thread_with(TranspileBody body, std::string_view sql, SqlDialect source,
                                         SqlDialect target) {
  // The caller's text outlives the call, and the work only reads it: no copy is needed.
  auto done = vernatic::run_on_worker_stack(kWorkerStackSize, [body, sql, source, target] {
    return body(sql, source, target);
  });
  if (done) return std::move(*done);
  if (done.error().kind == vernatic::WorkerFailure::Kind::SpawnFailed)
    throw std::runtime_error(done.error().message("failed to spawn transpilation thread: {}", ""));
  TranspileResult r;
  r.source_dialect = name_of(source);
  r.target_dialect = name_of(target);
  r.error = "transpilation thread panicked";
  return r;
}

FormatResult format_on_thread_with(FormatBody body, std::string_view sql, SqlDialect dialect) {
  auto done = vernatic::run_on_worker_stack(kWorkerStackSize, [body, sql, dialect] {
    return body(sql, dialect);
  });
  if (done) return std::move(*done);
  if (done.error().kind == vernatic::WorkerFailure::Kind::SpawnFailed)
    throw std::runtime_error(done.error().message("failed to spawn formatting thread: {}", ""));
  FormatResult r;
  r.dialect = name_of(dialect);
  r.error = "formatting thread panicked";
  return r;
}

}  // namespace quorlane::sqlbridge
