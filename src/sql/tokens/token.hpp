// Tokens: the flat output of the tokenizer that every parser rule reads.
#pragma once

#include <algorithm>
#include <compare>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <utility>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "sql/comments.hpp"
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

using CommentList = Comments;

// A token's text: a view into the source where the token's text is the source's own
// characters, an owned copy where the tokenizer rewrote it (escapes, doubled quotes) or where
// the token was built from a text of the caller's. It reads like a std::string_view and turns
// into a std::string wherever one is wanted; a view lives as long as the text it views.
class TokenText {
 public:
  using value_type = char;
  using size_type = std::size_t;
  using const_iterator = const char*;
  using iterator = const char*;
  static constexpr size_type npos = std::string_view::npos;

  TokenText() noexcept {}
  // Copies the text.
  explicit TokenText(std::string_view s) { assign_copy(s); }
  explicit TokenText(const std::string& s) { assign_copy(s); }
  explicit TokenText(const char* s) { assign_copy(s); }
  // Views the text, which must outlive every copy of the token.
  static TokenText of_source(std::string_view s) noexcept {
    TokenText t;
    t.data_ = s.data();
    t.size_ = static_cast<std::uint32_t>(s.size());
    return t;
  }

  TokenText(const TokenText& o) {
    if (o.owned_)
      assign_copy(o.sv());
    else
      data_ = o.data_, size_ = o.size_;
  }
  TokenText(TokenText&& o) noexcept : data_(o.data_), size_(o.size_), owned_(o.owned_) { o.forget(); }
  TokenText& operator=(const TokenText& o) {
    if (this != &o) *this = TokenText(o);
    return *this;
  }
  TokenText& operator=(TokenText&& o) noexcept {
    if (this != &o) {
      release();
      data_ = o.data_, size_ = o.size_, owned_ = o.owned_;
      o.forget();
    }
    return *this;
  }
  // Copies the text.
  TokenText& operator=(std::string_view s) { return *this = TokenText(s); }
  ~TokenText() { release(); }

  bool owned() const { return owned_; }
  const char* data() const { return data_; }
  size_type size() const { return size_; }
  size_type length() const { return size_; }
  bool empty() const { return size_ == 0; }
  const char* begin() const { return data_; }
  const char* end() const { return data_ + size_; }
  char operator[](size_type i) const { return data_[i]; }
  char front() const { return data_[0]; }
  char back() const { return data_[size_ - 1]; }

  std::string_view sv() const { return std::string_view(data_, size_); }
  std::string str() const { return std::string(data_, size_); }
  operator std::string_view() const { return sv(); }
  operator std::string() const { return str(); }

  // As std::string's: a copy.
  std::string substr(size_type pos = 0, size_type n = npos) const { return std::string(sv().substr(pos, n)); }
  size_type find(std::string_view s, size_type pos = 0) const { return sv().find(s, pos); }
  size_type find(char c, size_type pos = 0) const { return sv().find(c, pos); }
  size_type rfind(std::string_view s, size_type pos = npos) const { return sv().rfind(s, pos); }
  size_type rfind(char c, size_type pos = npos) const { return sv().rfind(c, pos); }
  size_type find_first_of(std::string_view s, size_type pos = 0) const { return sv().find_first_of(s, pos); }
  size_type find_first_not_of(std::string_view s, size_type pos = 0) const { return sv().find_first_not_of(s, pos); }
  size_type find_last_of(std::string_view s, size_type pos = npos) const { return sv().find_last_of(s, pos); }
  size_type find_last_not_of(std::string_view s, size_type pos = npos) const { return sv().find_last_not_of(s, pos); }
  bool starts_with(std::string_view s) const { return sv().starts_with(s); }
  bool starts_with(char c) const { return sv().starts_with(c); }
  bool ends_with(std::string_view s) const { return sv().ends_with(s); }
  bool ends_with(char c) const { return sv().ends_with(c); }
  int compare(std::string_view s) const { return sv().compare(s); }

  friend bool operator==(const TokenText& a, const TokenText& b) { return a.sv() == b.sv(); }
  friend bool operator==(const TokenText& a, std::string_view b) { return a.sv() == b; }
  friend bool operator==(const TokenText& a, const std::string& b) { return a.sv() == b; }
  friend bool operator==(const TokenText& a, const char* b) { return a.sv() == b; }
  friend auto operator<=>(const TokenText& a, const TokenText& b) { return a.sv() <=> b.sv(); }
  friend auto operator<=>(const TokenText& a, std::string_view b) { return a.sv() <=> b; }

  friend std::string operator+(const TokenText& a, const TokenText& b) { return cat(a.sv(), b.sv()); }
  friend std::string operator+(const TokenText& a, std::string_view b) { return cat(a.sv(), b); }
  friend std::string operator+(std::string_view a, const TokenText& b) { return cat(a, b.sv()); }
  friend std::string operator+(const TokenText& a, const std::string& b) { return cat(a.sv(), b); }
  friend std::string operator+(const std::string& a, const TokenText& b) { return cat(a, b.sv()); }
  friend std::string operator+(const TokenText& a, const char* b) { return cat(a.sv(), b); }
  friend std::string operator+(const char* a, const TokenText& b) { return cat(a, b.sv()); }
  friend std::string operator+(const TokenText& a, char b) { return cat(a.sv(), std::string_view(&b, 1)); }
  friend std::string operator+(char a, const TokenText& b) { return cat(std::string_view(&a, 1), b.sv()); }
  friend std::string operator+(std::string&& a, const TokenText& b) { return std::move(a.append(b.sv())); }

  friend std::ostream& operator<<(std::ostream& os, const TokenText& t) { return os << t.sv(); }

 private:
  static std::string cat(std::string_view a, std::string_view b) {
    std::string out;
    out.reserve(a.size() + b.size());
    out.append(a).append(b);
    return out;
  }
  void assign_copy(std::string_view s) {
    if (s.empty()) return;
    char* p = new char[s.size()];
    std::memcpy(p, s.data(), s.size());
    data_ = p;
    size_ = static_cast<std::uint32_t>(s.size());
    owned_ = true;
  }
  void release() noexcept {
    if (owned_) delete[] data_;
  }
  void forget() noexcept {
    data_ = "";
    size_ = 0;
    owned_ = false;
  }

  const char* data_ = "";
  std::uint32_t size_ = 0;
  bool owned_ = false;
};

struct Token {
  // The type sits in the text's tail padding, which keeps the record at 48 bytes.
  [[no_unique_address]] TokenText text;
  TokenType token_type = TokenType::Var;
  CommentList leading_comments;
  CommentList trailing_comments;
  Span span;

  // User-provided so that building a token stores its fields once instead of clearing the
  // whole record first.
  Token() noexcept {}
  Token(TokenType type, Span span_) noexcept : token_type(type), span(span_) {}
  Token(TokenType type, TokenText text_, Span span_) noexcept
      : text(std::move(text_)), token_type(type), span(span_) {}
  // These copy the text.
  Token(TokenType type, const std::string& text_, Span span_) : text(text_), token_type(type), span(span_) {}
  Token(TokenType type, std::string_view text_, Span span_) : text(text_), token_type(type), span(span_) {}
  Token(TokenType type, const char* text_, Span span_) : text(text_), token_type(type), span(span_) {}

  bool operator==(const Token&) const = default;
};

// A long text's chunks come from a small per-thread store of emptied ones, so that a long
// text after another does not fault in fresh pages for every chunk. The store keeps at
// most kKeptTokenChunks and is emptied by the first list that needed no extra chunk, so one
// huge call leaves nothing held once ordinary calls follow. A chunk is raw room for
// TokenList::kChunkTokens tokens: the list builds and destroys its tokens itself.
inline constexpr std::size_t kKeptTokenChunks = 8;
namespace token_chunks {
// Room for a full chunk: a kept one when the thread has one.
Token* take();
// Keeps the room of a full chunk (its tokens already destroyed) or frees it when the store is full.
void give_back(Token* chunk) noexcept;
// Frees what the store keeps.
void release() noexcept;
// How many the calling thread keeps.
std::size_t kept() noexcept;
}  // namespace token_chunks

// The tokens of one text, in chunks that each stay below the allocator's mmap ceiling: one
// vector doubling past it is mapped and faulted in afresh on every call, which made long
// scripts cost more than in proportion to their length. Short texts fill the first chunk alone
// and cost one allocation.
//
// Nearly every token views the list's copy of the source and has no comments, so it owns
// nothing: the list remembers which tokens may own something (a copied text, comments, or a
// token handed out to change) and drops the others without visiting them.
class TokenList {
 public:
  static constexpr std::size_t kChunkShift = 16;
  static constexpr std::size_t kChunkTokens = std::size_t{1} << kChunkShift;

  TokenList() = default;
  // Takes the vector's tokens over as its first chunk, whatever their number.
  TokenList(std::vector<Token> tokens) {
    if (tokens.empty()) return;
    grow_first(tokens.size());
    for (Token& t : tokens) ::new (static_cast<void*>(first_ + first_size_++)) Token(std::move(t));
    size_ = first_size_;
    all_own_ = true;
  }
  TokenList(TokenList&& o) noexcept
      : first_(std::exchange(o.first_, nullptr)),
        first_size_(std::exchange(o.first_size_, 0)),
        first_cap_(std::exchange(o.first_cap_, 0)),
        rest_(std::move(o.rest_)),
        size_(std::exchange(o.size_, 0)),
        all_own_(std::exchange(o.all_own_, false)),
        owners_(std::move(o.owners_)),
        released_(std::exchange(o.released_, 0)),
        source_(std::move(o.source_)),
        source_size_(std::exchange(o.source_size_, 0)) {
    o.rest_.clear();
    o.owners_.clear();
  }
  TokenList& operator=(TokenList&& o) noexcept {
    if (this != &o) {
      retire_chunks();
      first_ = std::exchange(o.first_, nullptr);
      first_size_ = std::exchange(o.first_size_, 0);
      first_cap_ = std::exchange(o.first_cap_, 0);
      rest_ = std::move(o.rest_);
      o.rest_.clear();
      size_ = std::exchange(o.size_, 0);
      all_own_ = std::exchange(o.all_own_, false);
      owners_ = std::move(o.owners_);
      o.owners_.clear();
      released_ = std::exchange(o.released_, 0);
      source_ = std::move(o.source_);
      source_size_ = std::exchange(o.source_size_, 0);
    }
    return *this;
  }
  TokenList(const TokenList&) = delete;
  TokenList& operator=(const TokenList&) = delete;
  ~TokenList() { retire_chunks(); }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Where the second chunk begins (the size while there is one chunk).
  std::size_t first_chunk_size() const { return first_size_; }
  const Token& operator[](std::size_t i) const { return i < first_size_ ? first_[i] : in_rest(i); }
  const Token& front() const { return (*this)[0]; }
  const Token& back() const { return rest_.empty() ? first_[first_size_ - 1] : last_in_rest(); }
  // A token to change, which the list then destroys when it goes.
  Token& mutable_at(std::size_t i) {
    note_owner(i);
    return const_cast<Token&>((*this)[i]);
  }
  Token& mutable_back() { return mutable_at(size_ - 1); }
  // A token's comments, taken out: what stays owns no more than before.
  CommentList take_leading_comments(std::size_t i) {
    return std::exchange(const_cast<Token&>((*this)[i]).leading_comments, {});
  }
  CommentList take_trailing_comments(std::size_t i) {
    return std::exchange(const_cast<Token&>((*this)[i]).trailing_comments, {});
  }

  // Room for n tokens in the first chunk. It may hold more than a later chunk: a text that fits
  // it costs one allocation, which the allocator hands back from call to call without mapping it
  // anew, as long as it stays below the ceiling.
  static constexpr std::size_t kFirstChunkMax = kChunkTokens;
  void reserve(std::size_t n) {
    // A long text's first chunk is a full one, taken from the kept store like the later ones: a
    // fresh block this large is mapped and faulted in anew on every call.
    if (n >= kChunkTokens && first_size_ == 0 && first_cap_ < kChunkTokens) {
      free_first();
      first_ = token_chunks::take();
      first_cap_ = kChunkTokens;
    } else if (n > first_cap_) {
      grow_first(std::min(n, kFirstChunkMax));
    }
  }

  // Any token, which the list destroys when it goes.
  template <typename... A>
  Token& emplace_back(A&&... a) {
    Token* t = ::new (static_cast<void*>(slot())) Token(std::forward<A>(a)...);
    note_owner(size_ - 1);
    return *t;
  }
  // A token whose text views the list's copy of the source and that has no comments.
  void emplace_viewed(TokenType type, std::string_view text, Span span) {
    ::new (static_cast<void*>(slot())) Token(type, TokenText::of_source(text), span);
  }

  // A copy of the text the tokens are read from, kept as long as the list: the tokens' texts
  // view it. Moving the list keeps it in place.
  std::string_view hold_source(std::string_view sql) {
    source_.reset(new char[sql.size() + 1]);
    std::memcpy(source_.get(), sql.data(), sql.size());
    source_[sql.size()] = '\0';
    source_size_ = sql.size();
    return std::string_view(source_.get(), source_size_);
  }
  std::string_view source() const { return source_ ? std::string_view(source_.get(), source_size_) : std::string_view(); }

  // All tokens in one vector; the chunks are freed as their tokens move out. The vector
  // outlives the list's copy of the source, so its texts are copies.
  std::vector<Token> take_vector() && {
    std::vector<Token> out;
    out.reserve(size_);
    for (std::size_t i = 0; i < size_; ++i) out.push_back(std::move(const_cast<Token&>((*this)[i])));
    // What is left of the tokens owns nothing.
    all_own_ = false;
    owners_.clear();
    retire_chunks();
    first_ = nullptr;
    first_size_ = first_cap_ = 0;
    rest_.clear();
    size_ = 0;
    if (source_)
      for (Token& t : out)
        if (!t.text.owned()) t.text = t.text.sv();
    return out;
  }

  // Gives back the chunks whose tokens all stand before token `index`, for a reader that has
  // left them behind for good: the list keeps its numbering, and those tokens must not be read
  // again. Returns whether any chunk went.
  bool release_before(std::size_t index) noexcept {
    bool any = false;
    if (first_ != nullptr && released_ == 0 && first_size_ > 0 && first_size_ <= index && first_cap_ == kChunkTokens) {
      drop_owned(0, first_size_);
      token_chunks::give_back(first_);
      first_ = nullptr;
      first_cap_ = 0;
      released_ = first_size_;
      any = true;
    }
    if (released_ < first_size_) return any;
    for (std::size_t c = (released_ - first_size_) >> kChunkShift; c + 1 < rest_.size(); ++c) {
      const std::size_t begin = first_size_ + (c << kChunkShift);
      if (begin + kChunkTokens > index) break;
      drop_owned(begin, begin + kChunkTokens);
      token_chunks::give_back(rest_[c]);
      rest_[c] = nullptr;
      released_ = begin + kChunkTokens;
      any = true;
    }
    return any;
  }
  // How many tokens from the front were given back.
  std::size_t released() const { return released_; }

  friend bool operator==(const TokenList& a, const TokenList& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!(a[i] == b[i])) return false;
    return true;
  }

 private:
  const Token& in_rest(std::size_t i) const {
    const std::size_t j = i - first_size_;
    return rest_[j >> kChunkShift][j & (kChunkTokens - 1)];
  }
  const Token& last_in_rest() const { return in_rest(size_ - 1); }

  // Where the next token goes; the caller builds it there.
  Token* slot() {
    if (rest_.empty()) {
      if (first_size_ < first_cap_) [[likely]] {
        ++size_;
        return first_ + first_size_++;
      }
    } else if (const std::size_t j = (size_ - first_size_) & (kChunkTokens - 1); j != 0) [[likely]] {
      // A long text's tokens go on filling the last chunk as cheaply as the first.
      ++size_;
      return rest_.back() + j;
    }
    return slot_slow();
  }
  [[gnu::noinline]] Token* slot_slow() {
    if (rest_.empty() && first_size_ < kChunkTokens) {
      grow_first(std::min(std::max<std::size_t>(2 * first_cap_, 16), kChunkTokens));
      ++size_;
      return first_ + first_size_++;
    }
    const std::size_t in_chunks = size_ - first_size_;
    if ((in_chunks & (kChunkTokens - 1)) == 0) rest_.push_back(token_chunks::take());
    ++size_;
    return rest_.back() + (in_chunks & (kChunkTokens - 1));
  }
  // Moves the first chunk's tokens into room for cap of them.
  void grow_first(std::size_t cap) {
    Token* room = static_cast<Token*>(::operator new(cap * sizeof(Token)));
    for (std::size_t i = 0; i < first_size_; ++i) {
      ::new (static_cast<void*>(room + i)) Token(std::move(first_[i]));
      first_[i].~Token();
    }
    free_first();
    first_ = room;
    first_cap_ = cap;
  }
  void free_first() noexcept {
    if (first_ != nullptr) ::operator delete(static_cast<void*>(first_));
    first_ = nullptr;
    first_cap_ = 0;
  }
  // Past a share of the tokens, visiting them all costs less than the list of owners.
  void note_owner(std::size_t i) {
    if (all_own_ || (!owners_.empty() && owners_.back() == i)) return;
    if (owners_.size() >= 1024 && owners_.size() > size_ / 16) {
      all_own_ = true;
      owners_ = {};
      return;
    }
    owners_.push_back(i);
  }
  void destroy_tokens() noexcept {
    if (all_own_) {
      if (first_ != nullptr)
        for (std::size_t i = 0; i < first_size_; ++i) first_[i].~Token();
      for (std::size_t c = 0, left = size_ - first_size_; c < rest_.size(); ++c, left -= kChunkTokens)
        if (rest_[c] != nullptr)
          for (std::size_t i = 0, n = std::min(left, kChunkTokens); i < n; ++i) rest_[c][i].~Token();
    } else if (!owners_.empty()) {
      std::sort(owners_.begin(), owners_.end());
      owners_.erase(std::unique(owners_.begin(), owners_.end()), owners_.end());
      for (std::size_t i : owners_) const_cast<Token&>((*this)[i]).~Token();
    }
    all_own_ = false;
    owners_.clear();
  }
  // Destroys the tokens in [begin, end) that may own something, before their chunk goes.
  void drop_owned(std::size_t begin, std::size_t end) noexcept {
    if (all_own_) {
      for (std::size_t i = begin; i < end; ++i) const_cast<Token&>((*this)[i]).~Token();
      return;
    }
    // An index may be listed more than once; each token is destroyed once.
    std::sort(owners_.begin(), owners_.end());
    owners_.erase(std::unique(owners_.begin(), owners_.end()), owners_.end());
    std::size_t kept = 0;
    for (std::size_t i : owners_) {
      if (i >= begin && i < end)
        const_cast<Token&>((*this)[i]).~Token();
      else
        owners_[kept++] = i;
    }
    owners_.resize(kept);
  }
  // A list of tokens that fit a small first chunk means ordinary texts again: nothing stays kept.
  void retire_chunks() noexcept {
    destroy_tokens();
    released_ = 0;
    if (first_cap_ == kChunkTokens) {
      token_chunks::give_back(first_);
      first_ = nullptr;
      first_cap_ = 0;
    } else {
      const bool ordinary = rest_.empty() && size_ > 0;
      free_first();
      if (ordinary) token_chunks::release();
    }
      for (Token* chunk : rest_)
      if (chunk != nullptr) token_chunks::give_back(chunk);
    rest_.clear();
  }

  Token* first_ = nullptr;
  std::size_t first_size_ = 0;
  std::size_t first_cap_ = 0;
  // Each full but the last, of kChunkTokens tokens.
  std::vector<Token*> rest_;
  std::size_t size_ = 0;
  // Every token may own something (taken over from a vector), or those listed may.
  bool all_own_ = false;
  std::vector<std::size_t> owners_;
  // Tokens before this index were given back with their chunks.
  std::size_t released_ = 0;
  std::unique_ptr<char[]> source_;
  std::size_t source_size_ = 0;
};

static_assert(sizeof(Token) == 48);

}  // namespace vernatic

#include <fmt/format.h>

template <>
struct fmt::formatter<vernatic::TokenText> : fmt::formatter<std::string_view> {
  template <typename Context>
  auto format(const vernatic::TokenText& t, Context& ctx) const {
    return fmt::formatter<std::string_view>::format(t.sv(), ctx);
  }
};

template <>
struct fmt::formatter<vernatic::TokenType> : fmt::formatter<std::string_view> {
  template <typename Context>
  auto format(vernatic::TokenType t, Context& ctx) const {
    return fmt::formatter<std::string_view>::format(vernatic::token_type_name(t), ctx);
  }
};
