#include "engine/sqlbridge/workers.hpp"

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "sql/pipeline/text_lookups.hpp"
#include "sql/pipeline/schedule.hpp"
#include "sql/worker.hpp"

namespace quorlane::sqlbridge {
namespace {

std::string name_of(SqlDialect d) { return std::string(sql_dialect_name(d)); }

}  // namespace

TranspileResult transpile_worker(std::string_view sql, SqlDialect source, SqlDialect target) {
  TranspileResult r = transpile_worker_leaving_input(sql, source, target);
  // The copy of the input is made once the work is done, so that it never lies beside the
  // tokens and trees of a long script.
  r.original_sql = std::string(sql);
  return r;
}

TranspileResult transpile_worker_leaving_input(std::string_view sql, SqlDialect source, SqlDialect target) {
  TranspileResult r;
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
  FormatResult r = format_worker_leaving_input(sql, dialect);
  // As in transpile_worker: the copy once the tokens and trees are gone.
  r.original_sql = std::string(sql);
  return r;
}

FormatResult format_worker_leaving_input(std::string_view sql, SqlDialect dialect) {
  FormatResult r;
  r.dialect = name_of(dialect);
  const auto d = ::vernatic::EngineDialect::build(to_dialect_type(dialect));
  // Each statement is written as soon as it is read, so the trees of a long script are never all
  // alive at once. A parse error anywhere still wins over a writer's: after a failed write the
  // rest is only read.
  std::string joined;
  // The written text runs about as long as the input: room for that spares a long script the
  // copies of doubling, and the spare room that doubling leaves at the end.
  joined.reserve(sql.size() + sql.size() / 8);
  bool first = true;
  std::optional<::vernatic::Error> failed;
  auto read = ::vernatic::parse_each(
      d, sql,
      [&](::vernatic::Expression statement) {
        if (failed) return;
        auto text = ::vernatic::generate_statement(d, statement);
        if (!text) {
          failed = std::move(text).error();
          return;
        }
        if (!first) joined += ";\n";
        first = false;
        joined += *text;
      },
      [&] {
        joined.clear();
        first = true;
        failed.reset();
      });
  if (!read) {
    r.error = "Parse error: " + read.error().to_string();
    return r;
  }
  if (failed) {
    r.error = "Generation error: " + failed->to_string();
    return r;
  }
  r.formatted_sql = std::move(joined);
  r.success = true;
  return r;
}

ColumnRecords column_records(std::string_view sql, SqlDialect dialect) {
  // The lineage builder always leaves branch conditions out of the lineage.
  auto found = ::vernatic::column_lookup(sql, to_dialect_type(dialect), true);
  ColumnRecords out;
  out.records.reserve(found.edges.size());
  for (auto& e : found.edges) {
    ColumnRecord r;
    r.qualifier = std::move(e.source_table);
    r.column = std::move(e.source_column);
    r.target = std::move(e.target_column);
    r.lineage_text = std::move(e.lineage_kind);
    for (auto& s : e.steps) r.lens_steps.push_back(LensStep{std::move(s.sql), std::move(s.step_kind)});
    r.lens_type = e.transform_class;
    r.kind = e.leaf_kind;
    out.records.push_back(std::move(r));
  }
  out.errors = std::move(found.errors);
  return out;
}

TranspileResult transpile_on_thread(std::string_view sql, SqlDialect source, SqlDialect target, InputCopy copy) {
  return transpile_on_thread_with(copy == InputCopy::Keep ? &transpile_worker : &transpile_worker_leaving_input, sql,
                                  source, target);
}

FormatResult format_on_thread(std::string_view sql, SqlDialect dialect, InputCopy copy) {
  return format_on_thread_with(copy == InputCopy::Keep ? &format_worker : &format_worker_leaving_input, sql, dialect);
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
