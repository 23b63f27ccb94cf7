// The fuzz targets as plain functions, shared by the libFuzzer programs (entry.cpp) and by the
// test that replays every past finding (tests/cpp/fuzz). Each takes any bytes, returns 0, and
// reports a broken property through `property_failed`.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/utf8.hpp"
#include "engine/common/json_writer.hpp"
#include "engine/common/sql_dialect.hpp"

namespace quorlane::fuzz {

int run_tokenize(const std::uint8_t* data, std::size_t size);
int run_parse(const std::uint8_t* data, std::size_t size);
int run_transpile(const std::uint8_t* data, std::size_t size);
int run_format(const std::uint8_t* data, std::size_t size);
int run_roundtrip(const std::uint8_t* data, std::size_t size);
int run_schema_yaml(const std::uint8_t* data, std::size_t size);
int run_schema_json(const std::uint8_t* data, std::size_t size);
int run_dbt(const std::uint8_t* data, std::size_t size);
int run_parity(const std::uint8_t* data, std::size_t size);
int run_ddl(const std::uint8_t* data, std::size_t size);
int run_lint(const std::uint8_t* data, std::size_t size);
int run_tags(const std::uint8_t* data, std::size_t size);
int run_catalog(const std::uint8_t* data, std::size_t size);
int run_textnorm(const std::uint8_t* data, std::size_t size);
int run_lineage(const std::uint8_t* data, std::size_t size);
int run_scan_sql(const std::uint8_t* data, std::size_t size);
int run_policy_json(const std::uint8_t* data, std::size_t size);
int run_bind(const std::uint8_t* data, std::size_t size);
int run_access(const std::uint8_t* data, std::size_t size);
int run_validate(const std::uint8_t* data, std::size_t size);
int run_semantics(const std::uint8_t* data, std::size_t size);
int run_complete(const std::uint8_t* data, std::size_t size);
int run_rewrite(const std::uint8_t* data, std::size_t size);
int run_context(const std::uint8_t* data, std::size_t size);
int run_explain(const std::uint8_t* data, std::size_t size);
int run_equivalence(const std::uint8_t* data, std::size_t size);
int run_guardrails(const std::uint8_t* data, std::size_t size);
int run_pii_query(const std::uint8_t* data, std::size_t size);
int run_testgen(const std::uint8_t* data, std::size_t size);
int run_migration(const std::uint8_t* data, std::size_t size);
int run_time_pattern(const std::uint8_t* data, std::size_t size);

struct Target {
  std::string_view name;
  int (*run)(const std::uint8_t*, std::size_t);
};

// Counted by the compiler, so that adding a target is one line.
inline constexpr auto kTargets = std::to_array<Target>({
    {"tokenize", run_tokenize},
    {"parse", run_parse},
    {"transpile", run_transpile},
    {"format", run_format},
    {"roundtrip", run_roundtrip},
    {"schema_yaml", run_schema_yaml},
    {"schema_json", run_schema_json},
    {"dbt", run_dbt},
    {"parity", run_parity},
    {"ddl", run_ddl},
    {"lint", run_lint},
    {"tags", run_tags},
    {"catalog", run_catalog},
    {"textnorm", run_textnorm},
    {"lineage", run_lineage},
    {"scan_sql", run_scan_sql},
    {"policy_json", run_policy_json},
    {"bind", run_bind},
    {"access", run_access},
    {"validate", run_validate},
    {"semantics", run_semantics},
    {"complete", run_complete},
    {"rewrite", run_rewrite},
    {"context", run_context},
    {"explain", run_explain},
    {"equivalence", run_equivalence},
    {"guardrails", run_guardrails},
    {"pii_query", run_pii_query},
    {"testgen", run_testgen},
    {"migration", run_migration},
    {"time_pattern", run_time_pattern},
});

// Prints what broke and aborts, so that the fuzzer keeps the input; the replay test installs a
// handler that throws instead. A handler never returns.
using FailureHandler = void (*)(const std::string& what);
void set_failure_handler(FailureHandler handler);
[[noreturn]] void property_failed(const std::string& what);

// Every string a result holds reaches Python as a str, which takes only UTF-8: a result
// holding other bytes would raise in the caller instead of reporting its error.
template <class T>
void result_is_text(const T& result) {
  try {
    (void)::quorlane::record::to_json(result).dump();
  } catch (const nlohmann::json::type_error& e) {
    property_failed(std::string("a result string is not UTF-8: ") + e.what());
  }
}

// No usage events or failure reports leave a fuzzing or replaying process.
void quiet_telemetry();

inline SqlDialect dialect_from_byte(std::uint8_t b) {
  return static_cast<SqlDialect>(b % kSqlDialectNames.size());
}

// The first `n` bytes choose, the rest is the text.
struct Split {
  const std::uint8_t* head;
  std::string_view text;
};

inline bool split_head(const std::uint8_t* data, std::size_t size, std::size_t n, Split& out) {
  if (size < n) return false;
  out.head = data;
  out.text = std::string_view(reinterpret_cast<const char*>(data) + n, size - n);
  return true;
}

// A text a Python str can hold: the module's entries never see other bytes.
inline bool python_text(std::string_view s) { return ::quorlane::base::is_valid_utf8(s); }

}  // namespace quorlane::fuzz
