// The tokenizer of the dialect the first byte selects, on the rest of the input.
#include <cstddef>
#include <cstdint>

#include "engine/sqlbridge/workers.hpp"
#include "harness.hpp"
#include "sql/pipeline/dialect_ops.hpp"
#include "sql/tokens/tokenizer.hpp"

int quorlane::fuzz::run_tokenize(const std::uint8_t* data, std::size_t size) {
  quorlane::fuzz::Split in;
  if (!quorlane::fuzz::split_head(data, size, 1, in)) return 0;
  const auto d = ::vernatic::EngineDialect::build(
      quorlane::to_dialect_type(quorlane::fuzz::dialect_from_byte(in.head[0])));
  auto tokens = ::vernatic::Tokenizer::tokenize(*d.tokenizer_config, in.text);
  if (tokens) {
    // Every token lies inside the text (spans count characters, never more than the bytes).
    for (const auto& t : *tokens)
      if (t.span.start > t.span.end || t.span.end > in.text.size()) quorlane::fuzz::property_failed("a token lies outside the text");
  }
  return 0;
}
