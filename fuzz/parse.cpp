// The SQL engine's parser of the dialect the first byte selects, on the worker stack the
// engine's entries use.
#include <cstddef>
#include <cstdint>

#include "engine/sqlbridge/workers.hpp"
#include "harness.hpp"
#include "sql/pipeline/dialect_ops.hpp"
#include "sql/worker.hpp"

int quorlane::fuzz::run_parse(const std::uint8_t* data, std::size_t size) {
  quorlane::fuzz::Split in;
  if (!quorlane::fuzz::split_head(data, size, 1, in)) return 0;
  const auto d = ::vernatic::EngineDialect::build(
      quorlane::to_dialect_type(quorlane::fuzz::dialect_from_byte(in.head[0])));
  auto done = ::vernatic::run_on_worker_stack(quorlane::sqlbridge::kWorkerStackSize, [&] {
    auto statements = ::vernatic::parse(d, in.text);
    return statements.has_value();
  });
  if (!done) quorlane::fuzz::property_failed("the parser threw");
  return 0;
}
