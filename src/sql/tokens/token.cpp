#include "sql/tokens/token.hpp"

#include <array>

#include <fmt/format.h>

namespace vernatic {

namespace {
constexpr std::array<std::string_view, kTokenTypeCount> kNames = {
#define QL_TOKEN(name) #name,
#include "sql/tokens/token_types.def"
#undef QL_TOKEN
};
}  // namespace

namespace token_chunks {
namespace {

// Set once the thread's store is destroyed: a list dropped later in the thread's exit frees its
// chunks itself.
constinit thread_local bool tl_store_gone __attribute__((tls_model("initial-exec"))) = false;

void free_chunk(Token* chunk) noexcept { ::operator delete(static_cast<void*>(chunk)); }

struct Store {
  Token* chunks[kKeptTokenChunks] = {};
  std::size_t count = 0;
  ~Store() {
    while (count > 0) free_chunk(chunks[--count]);
    tl_store_gone = true;
  }
};

// Initial-exec, like the flag: read for every token list freed; a few bytes of static TLS.
thread_local Store tl_store __attribute__((tls_model("initial-exec")));

}  // namespace

Token* take() {
  if (!tl_store_gone) {
    Store& s = tl_store;
    if (s.count > 0) return s.chunks[--s.count];
  }
  return static_cast<Token*>(::operator new(TokenList::kChunkTokens * sizeof(Token)));
}

void release() noexcept {
  if (tl_store_gone) return;
  Store& s = tl_store;
  while (s.count > 0) free_chunk(s.chunks[--s.count]);
}

void give_back(Token* chunk) noexcept {
  if (!tl_store_gone && tl_store.count < kKeptTokenChunks) {
    tl_store.chunks[tl_store.count++] = chunk;
    return;
  }
  free_chunk(chunk);
}

std::size_t kept() noexcept { return tl_store_gone ? 0 : tl_store.count; }

}  // namespace token_chunks

std::string_view token_type_name(TokenType type) {
  auto i = static_cast<std::size_t>(type);
  return i < kNames.size() ? kNames[i] : std::string_view("Unknown");
}

std::ostream& operator<<(std::ostream& os, TokenType type) { return os << token_type_name(type); }

std::string span_debug(const Span& s) {
  return fmt::format("Span {{ start: {}, end: {}, line: {}, column: {} }}", s.start, s.end, s.line, s.column);
}

std::string span_debug(const std::optional<Span>& s) {
  return s ? "Some(" + span_debug(*s) + ")" : std::string("None");
}

std::ostream& operator<<(std::ostream& os, const Span& span) { return os << span_debug(span); }

}  // namespace vernatic
