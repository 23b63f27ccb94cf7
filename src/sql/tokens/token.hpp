// Tokens: the flat output of the tokenizer that every parser rule reads.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "sql/span.hpp"

namespace vernatic {

enum class TokenType : std::uint16_t {
#define QL_TOKEN(name) name,
#include "sql/tokens/token_types.def"
#undef QL_TOKEN
};

inline constexpr std::size_t kTokenTypeCount = static_cast<std::size_t>(TokenType::Eof) + 1;
static_assert(kTokenTypeCount == 532);

// The kind's name exactly as the enumeration spells it ("LParen", "Select", "Eof").
std::string_view token_type_name(TokenType type);
std::ostream& operator<<(std::ostream& os, TokenType type);

// Debug form "Span { start: 0, end: 6, line: 1, column: 7 }".
std::string span_debug(const Span& span);
std::string span_debug(const std::optional<Span>& span);
std::ostream& operator<<(std::ostream& os, const Span& span);

// A list of comment texts that costs one pointer while empty, which nearly every token's is.
class CommentList {
 public:
  using value_type = std::string;
  using iterator = std::string*;
  using const_iterator = const std::string*;
  using size_type = std::size_t;

  CommentList() noexcept = default;
  CommentList(std::vector<std::string> v) { assign(std::move(v)); }
  CommentList(std::initializer_list<std::string> v) { assign(std::vector<std::string>(v)); }
  CommentList(const CommentList& o) : list_(o.list_ ? new std::vector<std::string>(*o.list_) : nullptr) {}
  CommentList(CommentList&& o) noexcept : list_(o.list_) { o.list_ = nullptr; }
  CommentList& operator=(const CommentList& o) {
    if (this != &o) *this = CommentList(o);
    return *this;
  }
  CommentList& operator=(CommentList&& o) noexcept {
    std::swap(list_, o.list_);
    return *this;
  }
  CommentList& operator=(std::vector<std::string> v) {
    assign(std::move(v));
    return *this;
  }
  ~CommentList() { delete list_; }

  bool empty() const { return list_ == nullptr || list_->empty(); }
  std::size_t size() const { return list_ ? list_->size() : 0; }
  std::string* begin() { return list_ ? list_->data() : nullptr; }
  std::string* end() { return list_ ? list_->data() + list_->size() : nullptr; }
  const std::string* begin() const { return list_ ? list_->data() : nullptr; }
  const std::string* end() const { return list_ ? list_->data() + list_->size() : nullptr; }
  std::string& operator[](std::size_t i) { return (*list_)[i]; }
  const std::string& operator[](std::size_t i) const { return (*list_)[i]; }
  std::string& front() { return list_->front(); }
  std::string& back() { return list_->back(); }
  const std::string& front() const { return list_->front(); }
  const std::string& back() const { return list_->back(); }
  void push_back(std::string s) { vec().push_back(std::move(s)); }
  template <typename... A>
  std::string& emplace_back(A&&... a) {
    return vec().emplace_back(std::forward<A>(a)...);
  }
  void clear() {
    delete list_;
    list_ = nullptr;
  }

  // The comments as a vector: a view, or handed over.
  operator const std::vector<std::string>&() const { return list_ ? *list_ : empty_vector(); }
  const std::vector<std::string>& to_vector() const { return *this; }
  std::vector<std::string> take() {
    std::vector<std::string> out;
    if (list_) out = std::move(*list_);
    clear();
    return out;
  }

  friend bool operator==(const CommentList& a, const CommentList& b) { return a.to_vector() == b.to_vector(); }
  friend bool operator==(const CommentList& a, const std::vector<std::string>& b) { return a.to_vector() == b; }

 private:
  void assign(std::vector<std::string> v) {
    if (v.empty()) {
      clear();
    } else if (list_) {
      *list_ = std::move(v);
    } else {
      list_ = new std::vector<std::string>(std::move(v));
    }
  }
  std::vector<std::string>& vec() {
    if (!list_) list_ = new std::vector<std::string>();
    return *list_;
  }
  static const std::vector<std::string>& empty_vector() {
    static const std::vector<std::string> e;
    return e;
  }

  std::vector<std::string>* list_ = nullptr;
};

struct Token {
  std::string text;
  CommentList leading_comments;
  CommentList trailing_comments;
  Span span;
  TokenType token_type = TokenType::Var;

  // User-provided so that building a token stores its fields once instead of clearing the
  // whole record first.
  Token() noexcept {}
  Token(TokenType type, Span span_) noexcept : span(span_), token_type(type) {}
  Token(TokenType type, std::string text_, Span span_)
      : text(std::move(text_)), span(span_), token_type(type) {}
  Token(TokenType type, std::string_view text_, Span span_) : text(text_), span(span_), token_type(type) {}
  Token(TokenType type, const char* text_, Span span_) : text(text_), span(span_), token_type(type) {}

  bool operator==(const Token&) const = default;
};

// The tokens of one text, in chunks that each stay below the allocator's mmap ceiling: one
// vector doubling past it is mapped and faulted in afresh on every call, which made long
// scripts cost more than in proportion to their length. Short texts fill the first chunk alone
// and cost one vector, as before.
class TokenList {
 public:
  static constexpr std::size_t kChunkShift = 16;
  static constexpr std::size_t kChunkTokens = std::size_t{1} << kChunkShift;

  TokenList() = default;
  // Takes the vector over as its first chunk, whatever its length.
  TokenList(std::vector<Token> tokens) : first_(std::move(tokens)), size_(first_.size()) {}

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Where the second chunk begins (the size while there is one chunk).
  std::size_t first_chunk_size() const { return first_.size(); }
  const Token& operator[](std::size_t i) const { return i < first_.size() ? first_[i] : in_rest(i); }
  Token& operator[](std::size_t i) { return i < first_.size() ? first_[i] : in_rest(i); }
  const Token& front() const { return (*this)[0]; }
  const Token& back() const { return rest_.empty() ? first_.back() : rest_.back().back(); }
  Token& back() { return rest_.empty() ? first_.back() : rest_.back().back(); }

  // Room for n tokens in the first chunk. It may hold more than a later chunk: a text that fits
  // it costs one vector, which the allocator hands back from call to call without mapping it
  // anew, as long as it stays below the ceiling.
  static constexpr std::size_t kFirstChunkMax = std::size_t{1} << 18;
  void reserve(std::size_t n) { first_.reserve(std::min(n, kFirstChunkMax)); }

  template <typename... A>
  Token& emplace_back(A&&... a) {
    if (rest_.empty() && (first_.size() < first_.capacity() || first_.size() < kChunkTokens)) [[likely]] {
      ++size_;
      return first_.emplace_back(std::forward<A>(a)...);
    }
    if (rest_.empty() || rest_.back().size() == kChunkTokens) new_chunk();
    ++size_;
    return rest_.back().emplace_back(std::forward<A>(a)...);
  }

  // All tokens in one vector; the chunks are moved into it one by one and freed as they go.
  std::vector<Token> take_vector() && {
    if (rest_.empty()) return std::move(first_);
    std::vector<Token> out;
    out.reserve(size_);
    for (Token& t : first_) out.push_back(std::move(t));
    std::vector<Token>().swap(first_);
    for (auto& chunk : rest_) {
      for (Token& t : chunk) out.push_back(std::move(t));
      std::vector<Token>().swap(chunk);
    }
    rest_.clear();
    size_ = 0;
    return out;
  }

  friend bool operator==(const TokenList& a, const TokenList& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!(a[i] == b[i])) return false;
    return true;
  }

 private:
  const Token& in_rest(std::size_t i) const {
    const std::size_t j = i - first_.size();
    return rest_[j >> kChunkShift][j & (kChunkTokens - 1)];
  }
  Token& in_rest(std::size_t i) {
    const std::size_t j = i - first_.size();
    return rest_[j >> kChunkShift][j & (kChunkTokens - 1)];
  }
  [[gnu::noinline]] void new_chunk() {
    rest_.emplace_back();
    rest_.back().reserve(kChunkTokens);
  }

  std::vector<Token> first_;
  // Each full but the last, of kChunkTokens tokens.
  std::vector<std::vector<Token>> rest_;
  std::size_t size_ = 0;
};

}  // namespace vernatic

#include <fmt/format.h>

template <>
struct fmt::formatter<vernatic::TokenType> : fmt::formatter<std::string_view> {
  template <typename Context>
  auto format(vernatic::TokenType t, Context& ctx) const {
    return fmt::formatter<std::string_view>::format(vernatic::token_type_name(t), ctx);
  }
};
