// Per-thread cache of the general parser's statement lists for the most recent texts, so that
// the analyses that parse one text several times pay for it once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/common/sql_dialect.hpp"
#include "engine/gsp/ast.hpp"

namespace quorlane::lineage {

inline constexpr std::size_t kParseCacheEntries = 16;

// The statements of `sql` under the parser dialect chosen for `dialect`, as a copy the caller
// owns; none when the text does not parse. Failures are remembered as well.
std::optional<std::vector<gsp::Statement>> parse_cached(std::string_view sql, SqlDialect dialect);
// The same, trying the generic, PostgreSQL and DuckDB dialects in turn; kept apart from the
// entries of `parse_cached`.
std::optional<std::vector<gsp::Statement>> parse_cached_any_dialect(std::string_view sql);

// How many texts this thread's cache actually parsed; tests read it to see hits and misses.
std::uint64_t parse_cache_misses();

}  // namespace quorlane::lineage
