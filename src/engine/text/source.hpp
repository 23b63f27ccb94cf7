// A text read once into what every scan of it needs: its opaque regions, its words and its
// parentheses. Strings, quoted names, comments and dollar-quoted bodies are opaque: they
// yield no words and no parentheses, and the scans step over them whole, so no rewrite
// built on a Source ever looks inside a literal or a comment.
//
// The regions, one rule for every dialect:
//   '...'    a doubled quote stays inside; a backslash escapes nothing
//   "..."    and `...`: up to the next same character
//   -- ...   to the end of the line (the line break is not part of it); where a dialect
//            takes "--" for a comment only before a blank (Lexicon::dash_comment_needs_blank),
//            "--1" is two minus signs and a number; a lone \r ends it unless the dialect
//            runs the comment over it (Lexicon::carriage_return_ends_comment)
//   /* ... */ not nested, unless the dialect nests them (Lexicon::nested_comments)
//   # ...    to the end of the line, where the dialect has it (Lexicon::hash_comments)
//   $tag$ ... $tag$   (tag empty or an identifier; not right after a name or a '$'), only
//            when the closing delimiter follows: a lone '$' is a parameter or money sign
// A quote or block comment that never closes runs to the end of the text. Where a dialect
// escapes quotes with a backslash (Lexicon::backslash_escapes), a backslash in '...' and
// "..." makes the character after it part of the string; so it does in E'...' where the
// dialect has that prefix (Lexicon::escape_string_prefix).
//
// Building a Source is one pass over the text; depth and bracket questions afterwards cost
// a binary search, so a rewrite that asks them per word stays linear in the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <compare>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/text/edit.hpp"

namespace quorlane::text {

enum class RegionKind : std::uint8_t { SingleQuoted, DoubleQuoted, Backticked, LineComment, BlockComment, DollarQuoted };

struct Region {
  std::size_t start = 0;
  std::size_t end = 0;
  RegionKind kind = RegionKind::SingleQuoted;
  bool closed = true;
  bool is_comment() const { return kind == RegionKind::LineComment || kind == RegionKind::BlockComment; }
};

// A word outside every opaque region: a letter or underscore, then letters, digits and
// underscores (ASCII), lower-cased; `depth` is the parenthesis depth at its start.
struct WordToken {
  const char* lower = nullptr;  // the lower-cased copy of the text the word lies in
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::uint32_t depth = 0;
  std::string_view word() const { return {lower + start, end - start}; }
};

// The words of a text, in chunks of a fixed size rather than one block: a long script has
// millions of them, and one block that large would be fresh memory for every text read. A
// word is kept as its positions alone (the lower-cased copy it lies in is the list's), half
// the memory of a WordToken, which every scan of the words walks through.
class Words {
  struct Entry {
    std::uint32_t start;
    std::uint32_t end;
    std::uint32_t depth;
  };

 public:
  static constexpr std::size_t kChunk = 8192;
  // What operator-> of an iterator returns: the word it stands at.
  struct Arrow {
    WordToken token;
    const WordToken* operator->() const { return &token; }
  };
  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = WordToken;
    using difference_type = std::ptrdiff_t;
    using pointer = Arrow;
    using reference = WordToken;
    const_iterator() = default;
    const_iterator(const Words* w, std::size_t i) : w_(w), i_(i) {}
    WordToken operator*() const { return (*w_)[i_]; }
    Arrow operator->() const { return {(*w_)[i_]}; }
    WordToken operator[](difference_type n) const { return (*w_)[i_ + static_cast<std::size_t>(n)]; }
    const_iterator& operator++() { return ++i_, *this; }
    const_iterator operator++(int) { return {w_, i_++}; }
    const_iterator& operator--() { return --i_, *this; }
    const_iterator operator--(int) { return {w_, i_--}; }
    const_iterator& operator+=(difference_type n) { return i_ += static_cast<std::size_t>(n), *this; }
    const_iterator& operator-=(difference_type n) { return i_ -= static_cast<std::size_t>(n), *this; }
    friend const_iterator operator+(const_iterator a, difference_type n) { return a += n; }
    friend const_iterator operator+(difference_type n, const_iterator a) { return a += n; }
    friend const_iterator operator-(const_iterator a, difference_type n) { return a -= n; }
    friend difference_type operator-(const_iterator a, const_iterator b) {
      return static_cast<difference_type>(a.i_) - static_cast<difference_type>(b.i_);
    }
    friend bool operator==(const_iterator a, const_iterator b) { return a.i_ == b.i_; }
    friend auto operator<=>(const_iterator a, const_iterator b) { return a.i_ <=> b.i_; }

   private:
    const Words* w_ = nullptr;
    std::size_t i_ = 0;
  };

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  WordToken operator[](std::size_t i) const {
    const Entry& e = chunks_[i / kChunk][i % kChunk];
    return {lower_, e.start, e.end, e.depth};
  }
  WordToken back() const { return (*this)[size_ - 1]; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size_}; }
  void push_back(const WordToken& w) {
    const std::size_t k = size_ / kChunk;
    if (k == used_) {
      if (used_ == chunks_.size()) chunks_.emplace_back().reserve(kChunk);
      ++used_;
    }
    lower_ = w.lower;
    chunks_[k].push_back({w.start, w.end, w.depth});
    ++size_;
  }
  // Empties the list, keeping its chunks for the next text.
  void clear() {
    for (std::size_t k = 0; k < used_; ++k) chunks_[k].clear();
    size_ = used_ = 0;
    lower_ = nullptr;
  }

 private:
  std::vector<std::vector<Entry>> chunks_;
  const char* lower_ = nullptr;  // the lower-cased copy every word lies in
  std::size_t used_ = 0;         // chunks in use
  std::size_t size_ = 0;
};

class Cursor;

// How a dialect writes its strings and comments, where that differs from the one rule above.
struct Lexicon {
  bool backslash_escapes = false;
  // "--" opens a comment only before a blank, a control character or the end of the text;
  // elsewhere it is two minus signs.
  bool dash_comment_needs_blank = false;
  // A lone \r ends a line comment as \n does; otherwise the comment runs over it.
  bool carriage_return_ends_comment = true;
  // E'...' (or e'...') escapes with a backslash, as every string does where backslash_escapes.
  bool escape_string_prefix = false;
  // r'...', rb'...' and br'...' are raw: no backslash escapes in them.
  bool raw_string_prefix = false;
  // # opens a line comment.
  bool hash_comments = false;
  // /* ... */ nests: each /* inside needs its own */.
  bool nested_comments = false;
  bool operator==(const Lexicon&) const = default;
};

class Source {
 public:
  // The longest text whose words are read; a longer one is all one opaque region.
  static constexpr std::size_t kMaxSize = 0xFFFFFFFFu;
  explicit Source(std::string_view text = {}, Lexicon lexicon = {});
  // Reads another text with the same lexicon, keeping the memory of the last one for it.
  void assign(std::string_view text);
  Lexicon lexicon() const { return lexicon_; }
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;
  Source(Source&&) noexcept = default;
  Source& operator=(Source&&) noexcept = default;

  std::string_view text() const { return text_; }
  // The text with A to Z lower-cased, byte for byte (a text too long to read is returned
  // as it is).
  std::string_view lower_text() const {
    return lowered_ ? std::string_view(lower_.get(), text_.size()) : text_;
  }
  std::size_t size() const { return text_.size(); }
  char operator[](std::size_t pos) const { return text_[pos]; }
  std::string_view slice(std::size_t start, std::size_t end) const { return text_.substr(start, end - start); }
  std::string_view slice(Span s) const { return slice(s.start, s.end); }

  const Words& words() const { return words_; }
  std::string_view word_text(std::size_t i) const {
    const WordToken w = words_[i];
    return slice(w.start, w.end);
  }
  // The index of the first word that starts at or after pos (words().size() when none).
  std::size_t first_word_from(std::size_t pos) const;
  // The index of the last word that ends at or before pos, or nothing.
  std::optional<std::size_t> last_word_before(std::size_t pos) const;

  std::span<const Region> regions() const { return regions_; }
  // The region that starts exactly at pos, or null.
  const Region* region_starting_at(std::size_t pos) const;
  // The same for a walk whose positions only grow: `hint` (start it at 0) keeps its place
  // among the regions, so each question costs a step instead of a search.
  const Region* region_starting_at(std::size_t pos, std::size_t& hint) const {
    while (hint < regions_.size() && regions_[hint].end <= pos) ++hint;
    return hint < regions_.size() && regions_[hint].start == pos ? &regions_[hint] : nullptr;
  }
  // The region that holds pos (start <= pos < end), or null.
  const Region* region_at(std::size_t pos) const;
  bool is_opaque(std::size_t pos) const { return region_at(pos) != nullptr; }
  // The index of the first region that ends after pos.
  std::size_t region_index_after(std::size_t pos) const;

  // Parenthesis depth at pos: '(' minus ')' before it outside opaque regions, never below
  // zero (a ')' with nothing open is ignored).
  std::size_t depth_at(std::size_t pos) const;
  // For a '(' at pos outside opaque regions: its matching ')'; for a ')': its '('.
  std::optional<std::size_t> matching_paren(std::size_t pos) const;
  // The same two for a walk whose positions mostly grow: `hint` (start it at 0) keeps its
  // place among the parentheses, so a question costs a few steps instead of a search (a
  // position behind the last one, or far ahead of it, is searched for).
  std::size_t depth_at(std::size_t pos, std::size_t& hint) const;
  std::optional<std::size_t> matching_paren(std::size_t pos, std::size_t& hint) const;
  // The innermost '(' still open at pos.
  std::optional<std::size_t> innermost_open_paren(std::size_t pos) const;
  // How many '(' and ')' stand outside opaque regions.
  std::size_t paren_count() const { return parens_.size(); }

 private:
  friend class Cursor;
  struct Reader;
  // Positions and indices fit in 32 bits (kMaxSize); a long script has a paren every few
  // words, and half the width is half the memory every depth question walks through.
  static constexpr std::uint32_t kNoParen = 0xFFFFFFFFu;
  struct Paren {
    std::uint32_t pos;
    std::uint32_t depth_after;
    std::uint32_t partner;     // index of the matching event, kNoParen when unmatched
    std::uint32_t open_after;  // innermost open '(' event after this one, kNoParen when none
    bool open;
  };
  const Paren* paren_at(std::size_t pos) const;
  std::size_t parens_before(std::size_t pos) const;
  std::size_t parens_before(std::size_t pos, std::size_t& hint) const;

  std::string_view text_;
  Lexicon lexicon_;
  // Grown, never cleared: every byte is written before it is read, so a fresh text is not
  // zero-filled first.
  std::unique_ptr<char[]> lower_;
  std::size_t lower_capacity_ = 0;
  bool lowered_ = false;
  std::vector<Region> regions_;
  Words words_;
  std::vector<Paren> parens_;
};

// The positions just after each ';' at parenthesis depth 0 outside opaque regions, read by
// the rules of a Source: where a long script may be cut into statements read alone, each
// reading as it does inside the whole text.
std::vector<std::size_t> statement_ends(std::string_view text, Lexicon lexicon = {});

// A walk over the bytes of a Source outside its opaque regions.
class Cursor {
 public:
  Cursor(const Source& src, std::size_t pos = 0);
  bool done() const { return pos_ >= src_.size(); }
  std::size_t pos() const { return pos_; }
  char ch() const { return src_[pos_]; }
  // The next byte outside opaque regions.
  void next() {
    ++pos_;
    if (region_ < src_.regions_.size() && src_.regions_[region_].start <= pos_) settle();
  }
  // Continues at pos (stepping over a region that holds it).
  void seek(std::size_t pos);

 private:
  void settle();
  const Source& src_;
  std::size_t pos_;
  std::size_t region_;
};

}  // namespace quorlane::text
