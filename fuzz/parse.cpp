// The SQL engine's parser of the dialect the first byte selects, on the worker stack the
// engine's entries use. The text is also read from a token stream, as a long script is, which
// must give the same statements and error as the read of its whole token list.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "engine/sqlbridge/workers.hpp"
#include "harness.hpp"
#include "sql/pipeline/dialect_ops.hpp"
#include "sql/pipeline/kit/engine_bridge.hpp"
#include "sql/worker.hpp"

int quorlane::fuzz::run_parse(const std::uint8_t* data, std::size_t size) {
  quorlane::fuzz::Split in;
  if (!quorlane::fuzz::split_head(data, size, 1, in)) return 0;
  const auto d = ::vernatic::EngineDialect::build(
      quorlane::to_dialect_type(quorlane::fuzz::dialect_from_byte(in.head[0])));
  const auto read = [&](std::size_t stream_from) {
    std::string out;
    auto r = ::vernatic::pipeline::parse_text_each(
        *d.tokenizer_config, in.text, d.type(),
        [&](::vernatic::Expression e) { out += ::vernatic::debug_string(e) + "\n"; }, [&] { out.clear(); },
        stream_from);
    if (!r) out += "error: " + r.error().to_string();
    return out;
  };
  auto done = ::vernatic::run_on_worker_stack(quorlane::sqlbridge::kWorkerStackSize, [&] {
    auto statements = ::vernatic::parse(d, in.text);
    (void)statements;
    return read(0) == read(std::numeric_limits<std::size_t>::max());
  });
  if (!done) quorlane::fuzz::property_failed("the parser threw");
  else if (!*done) quorlane::fuzz::property_failed("a streamed read differs from a whole read");
  return 0;
}
