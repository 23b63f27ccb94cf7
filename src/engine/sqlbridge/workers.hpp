// The engine side of transpile and format_sql: each call runs its worker on a 32 MiB stack and
// hands back a result record; engine errors come back inside it. The stack is one the calling
// thread keeps between calls (run_on_worker_stack), so a call starts no thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/common/column_records.hpp"
#include "engine/common/sql_dialect.hpp"
#include "engine/sqlbridge/results.hpp"

namespace quorlane::sqlbridge {

inline constexpr std::size_t kWorkerStackSize = 0x2000000;

// Whether a transpile or format record carries its own copy of the input text, or leaves
// original_sql empty for a caller that holds the text and writes it there itself (a long script
// is then not copied once more beside its written statements).
enum class InputCopy : std::uint8_t { Keep, Leave };

// Both throw std::runtime_error ("failed to spawn transpilation thread: {}" or "failed to spawn
// formatting thread: {}") when the worker's stack cannot be had; nothing else escapes them. An
// exception escaping the worker gives the fallback record ("... thread panicked").
TranspileResult transpile_on_thread(std::string_view sql, SqlDialect source, SqlDialect target,
                                    InputCopy copy = InputCopy::Keep);
FormatResult format_on_thread(std::string_view sql, SqlDialect dialect, InputCopy copy = InputCopy::Keep);

// The same with another worker body (tests use one that fails).
using TranspileBody = TranspileResult (*)(std::string_view, SqlDialect, SqlDialect);
using FormatBody = FormatResult (*)(std::string_view, SqlDialect);
TranspileResult transpile_on_thread_with(TranspileBody body, std::string_view sql, SqlDialect source,
                                         SqlDialect target);
FormatResult format_on_thread_with(FormatBody body, std::string_view sql, SqlDialect dialect);

// The SQL engine's column lookup of the text's first statement, on the caller's stack.
ColumnRecords column_records(std::string_view sql, SqlDialect dialect);

// The worker bodies; those "leaving_input" leave original_sql empty.
TranspileResult transpile_worker(std::string_view sql, SqlDialect source, SqlDialect target);
TranspileResult transpile_worker_leaving_input(std::string_view sql, SqlDialect source, SqlDialect target);
FormatResult format_worker(std::string_view sql, SqlDialect dialect);
FormatResult format_worker_leaving_input(std::string_view sql, SqlDialect dialect);

}  // namespace quorlane::sqlbridge
