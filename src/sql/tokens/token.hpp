// Tokens: the flat output of the tokenizer that every parser rule reads.
#pragma once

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

}  // namespace vernatic

#include <fmt/format.h>

template <>
struct fmt::formatter<vernatic::TokenType> : fmt::formatter<std::string_view> {
  template <typename Context>
  auto format(vernatic::TokenType t, Context& ctx) const {
    return fmt::formatter<std::string_view>::format(vernatic::token_type_name(t), ctx);
  }
};
