#include "engine/lineage/parse_cache.hpp"

#include <deque>
#include <memory>
#include <string>
#include <utility>

#include "engine/gsp/dialect.hpp"
#include "engine/gsp/parser.hpp"

namespace quorlane::lineage {
namespace {

// The fallback-chain entries get a key no engine dialect uses.
constexpr std::uint8_t kAnyDialectKey = 0xFF;

struct Entry {
  std::string sql;
  std::uint8_t dialect = 0;
  std::shared_ptr<std::vector<gsp::Statement>> statements;  // empty when the parse failed
};

struct Cache {
  std::deque<Entry> entries;  // oldest first
  std::uint64_t misses = 0;
};

Cache& cache() {
  thread_local Cache c;
  return c;
}

// Deep parse trees must not overflow the caller's stack while parsing.
constexpr gsp::ParseOptions kOptions{};

template <class Parse>
std::optional<std::vector<gsp::Statement>> lookup(std::string_view sql, std::uint8_t key, Parse parse) {
  Cache& c = cache();
  for (const Entry& e : c.entries) {
    if (e.dialect != key || e.sql != sql) continue;
    if (!e.statements) return std::nullopt;
    return *e.statements;
  }
  ++c.misses;
  // The parse holds no reference into the list: a nested analysis may use the cache meanwhile.
  auto parsed = parse();
  std::shared_ptr<std::vector<gsp::Statement>> shared;
  if (parsed) shared = std::make_shared<std::vector<gsp::Statement>>(std::move(*parsed));
  if (c.entries.size() >= kParseCacheEntries) c.entries.pop_front();
  c.entries.push_back(Entry{std::string(sql), key, shared});
  if (!shared) return std::nullopt;
  return *shared;
}

}  // namespace

std::optional<std::vector<gsp::Statement>> parse_cached(std::string_view sql, SqlDialect dialect) {
  return lookup(sql, static_cast<std::uint8_t>(dialect), [&]() -> std::optional<std::vector<gsp::Statement>> {
    auto r = gsp::parse_statements(sql, gsp::dialect_for_queries(dialect), kOptions);
    if (!r) return std::nullopt;
    return std::move(*r);
  });
}

std::optional<std::vector<gsp::Statement>> parse_cached_any_dialect(std::string_view sql) {
  return lookup(sql, kAnyDialectKey, [&]() -> std::optional<std::vector<gsp::Statement>> {
    auto r = gsp::parse_first_of(sql, gsp::kAnyDialectChain, kOptions);
    if (!r) return std::nullopt;
    return std::move(*r);
  });
}

std::uint64_t parse_cache_misses() { return cache().misses; }

}  // namespace quorlane::lineage
