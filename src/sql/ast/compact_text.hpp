// The text of names and literals in the tree: 16 bytes (half a std::string), up to 15
// bytes held in place, longer texts in one exactly sized heap block. Every node owns its
// text, so copies, moves and rewrites never leave a view into another node or the source.
// It reads like the std::string it stands for, so code written against that compiles.
#pragma once

#include <bit>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "sql/ast/node_pool.hpp"

namespace vernatic {

class CompactText;
// Limits the template constructor and assignment to types without an overload of their own.
// Anything that converts to const char*, such as a string literal, is left out so that it takes
// the const char* overload.
template <typename S>
inline constexpr bool kOtherText = std::is_convertible_v<const S&, std::string_view> &&
                                   !std::is_same_v<S, CompactText> && !std::is_same_v<S, std::string> &&
                                   !std::is_same_v<S, std::string_view> && !std::is_convertible_v<const S&, const char*>;

// Holds its text in one of two states, told apart by the last byte of raw_. Changes of length
// build a fresh text through assign_new and move it in, so a heap block is exactly size + 1 bytes,
// which free_heap depends on. In-place text lives inside the object, so moving the object as well
// as changing it invalidates pointers and views taken earlier.
class CompactText {
 public:
  using value_type = char;
  using size_type = std::size_t;
  using const_iterator = const char*;
  using iterator = char*;
  static constexpr size_type npos = std::string_view::npos;

  // raw_ has no initializer, so this gives the tag byte a defined value before size() or the
  // destructor reads it.
  CompactText() noexcept { set_inline_size(0); }
  CompactText(std::string_view s) { assign_new(s.data(), s.size()); }
  CompactText(const std::string& s) { assign_new(s.data(), s.size()); }
  // The text ends at the first NUL, and s must not be null. Bytes with embedded NULs need the
  // overload that takes a length.
  CompactText(const char* s) { assign_new(s, std::strlen(s)); }
  CompactText(const char* s, size_type n) { assign_new(s, n); }
  CompactText(size_type n, char c) {
    // With a null source, assign_new sets up the storage, size and ending NUL only. The memset
    // then fills exactly n bytes and leaves the terminator alone.
    assign_new(nullptr, n);
    std::memset(mutable_data(), c, n);
  }
  // Any other text that reads as a string_view (a token's text).
  template <typename S, std::enable_if_t<kOtherText<S>, int> = 0>
  CompactText(const S& s) {
    const std::string_view v = s;
    assign_new(v.data(), v.size());
  }
  // Stops a literal nullptr from reaching the const char* overload, where strlen would read
  // through it.
  CompactText(std::nullptr_t) = delete;
  CompactText(const CompactText& o) { assign_new(o.data(), o.size()); }
  CompactText(CompactText&& o) noexcept {
    // The 16 bytes carry either state, heap pointer included. Resetting the source afterwards
    // leaves it empty and keeps two objects from freeing one block.
    std::memcpy(raw_, o.raw_, sizeof raw_);
    o.set_inline_size(0);
  }
  CompactText& operator=(const CompactText& o) {
    if (this != &o) assign(o.data(), o.size());
    return *this;
  }
  CompactText& operator=(CompactText&& o) noexcept {
    if (this != &o) {
      // The old block goes first, because the memcpy overwrites the only pointer to it. The self
      // check above matters for the same reason: the text would be freed before it was copied.
      free_heap();
      std::memcpy(raw_, o.raw_, sizeof raw_);
      o.set_inline_size(0);
    }
    return *this;
  }
  CompactText& operator=(std::string_view s) { return assign(s.data(), s.size()); }
  CompactText& operator=(const std::string& s) { return assign(s.data(), s.size()); }
  CompactText& operator=(const char* s) { return assign(s, std::strlen(s)); }
  CompactText& operator=(char c) { return assign(&c, 1); }
  template <typename S, std::enable_if_t<kOtherText<S>, int> = 0>
  CompactText& operator=(const S& s) {
    const std::string_view v = s;
    return assign(v.data(), v.size());
  }
  ~CompactText() { free_heap(); }

  // In place, the last byte holds the unused room: "abc" stores 12 there, and 15 - 12 gives 3.
  size_type size() const noexcept { return on_heap() ? heap_size() : kInline - static_cast<unsigned char>(raw_[kInline]); }
  size_type length() const noexcept { return size(); }
  bool empty() const noexcept { return size() == 0; }
  const char* data() const noexcept { return on_heap() ? heap_ptr() : raw_; }
  // Always ended by a NUL, as std::string's is.
  const char* c_str() const noexcept { return data(); }
  const char* begin() const noexcept { return data(); }
  const char* end() const noexcept { return data() + size(); }
  const char* cbegin() const noexcept { return begin(); }
  const char* cend() const noexcept { return end(); }
  char operator[](size_type i) const noexcept { return data()[i]; }
  // In-place edits of the bytes (case folding); the size stays.
  char& operator[](size_type i) noexcept { return mutable_data()[i]; }
  // Writes must stay below size(). In a 15-byte text the byte at index 15 is both the terminator
  // and the size tag, so a non-zero value there would change the size or the state.
  char* data() noexcept { return mutable_data(); }
  char* begin() noexcept { return mutable_data(); }
  char* end() noexcept { return mutable_data() + size(); }
  char& front() noexcept { return mutable_data()[0]; }
  // Needs a non-empty text, since size() - 1 wraps around at size 0.
  char& back() noexcept { return mutable_data()[size() - 1]; }
  char at(size_type i) const {
    if (i >= size()) throw std::out_of_range("CompactText::at");
    return data()[i];
  }
  char front() const noexcept { return data()[0]; }
  char back() const noexcept { return data()[size() - 1]; }

  std::string_view view() const noexcept { return {data(), size()}; }
  std::string str() const { return std::string(data(), size()); }
  // Borrows the bytes, so the view must not outlive this text or a change to it. The std::string
  // conversion below copies.
  operator std::string_view() const noexcept { return view(); }
  operator std::string() const { return str(); }

  // The string_view searches, for the code that reads names as strings.
  size_type find(std::string_view s, size_type pos = 0) const noexcept { return view().find(s, pos); }
  size_type find(char c, size_type pos = 0) const noexcept { return view().find(c, pos); }
  size_type rfind(std::string_view s, size_type pos = npos) const noexcept { return view().rfind(s, pos); }
  size_type rfind(char c, size_type pos = npos) const noexcept { return view().rfind(c, pos); }
  size_type find_first_of(std::string_view s, size_type pos = 0) const noexcept { return view().find_first_of(s, pos); }
  size_type find_first_not_of(std::string_view s, size_type pos = 0) const noexcept {
    return view().find_first_not_of(s, pos);
  }
  size_type find_last_of(std::string_view s, size_type pos = npos) const noexcept { return view().find_last_of(s, pos); }
  size_type find_last_not_of(std::string_view s, size_type pos = npos) const noexcept {
    return view().find_last_not_of(s, pos);
  }
  bool starts_with(std::string_view s) const noexcept { return view().starts_with(s); }
  bool starts_with(char c) const noexcept { return view().starts_with(c); }
  bool ends_with(std::string_view s) const noexcept { return view().ends_with(s); }
  bool ends_with(char c) const noexcept { return view().ends_with(c); }
  int compare(std::string_view s) const noexcept { return view().compare(s); }
  // Returns a std::string, not a CompactText, and throws std::out_of_range when pos is past the
  // end.
  std::string substr(size_type pos = 0, size_type n = npos) const { return std::string(view().substr(pos, n)); }

  // Changes rebuild the text: names and literals are written once and seldom edited.
  CompactText& assign(const char* s, size_type n) {
    CompactText copy(s, n);  // s may point into this text
    // The move assignment frees the old block only now, so a length_error thrown while building
    // the copy leaves this text as it was.
    return *this = std::move(copy);
  }
  CompactText& append(std::string_view s) {
    // Joined in a separate string first, so s may be a view of this same text.
    std::string joined;
    joined.reserve(size() + s.size());
    joined.append(view()).append(s);
    return assign(joined.data(), joined.size());
  }
  CompactText& append(size_type n, char c) { return append(std::string(n, c)); }
  // A pos past the end throws std::out_of_range from std::string, before this text is touched.
  CompactText& erase(size_type pos = 0, size_type n = npos) { return edit([&](std::string& t) { t.erase(pos, n); }); }
  CompactText& insert(size_type pos, std::string_view s) { return edit([&](std::string& t) { t.insert(pos, s); }); }
  CompactText& replace(size_type pos, size_type n, std::string_view s) {
    return edit([&](std::string& t) { t.replace(pos, n, s); });
  }
  void resize(size_type n, char c = '\0') { edit([&](std::string& t) { t.resize(n, c); }); }
  // Needs a non-empty text: at size 0 the count wraps to the largest size_type, and std::string's
  // resize throws std::length_error.
  void pop_back() { resize(size() - 1); }
  CompactText& operator+=(std::string_view s) { return append(s); }
  CompactText& operator+=(char c) { return append(std::string_view(&c, 1)); }
  // Each call copies the whole text, so building a long one byte by byte costs quadratic time;
  // collect it in a std::string and assign once.
  void push_back(char c) { append(std::string_view(&c, 1)); }
  void clear() noexcept {
    // Must precede set_inline_size, which overwrites the tag and part of the heap pointer.
    free_heap();
    set_inline_size(0);
  }

  // Compares bytes, so letter case counts and the storage state does not. The overloads per
  // operand type spare the compiler a choice between the conversions to std::string and
  // std::string_view.
  friend bool operator==(const CompactText& a, const CompactText& b) noexcept { return a.view() == b.view(); }
  friend bool operator==(const CompactText& a, std::string_view b) noexcept { return a.view() == b; }
  friend bool operator==(const CompactText& a, const std::string& b) noexcept { return a.view() == b; }
  friend bool operator==(const CompactText& a, const char* b) noexcept { return a.view() == b; }
  friend std::strong_ordering operator<=>(const CompactText& a, const CompactText& b) noexcept {
    return a.view() <=> b.view();
  }
  friend std::strong_ordering operator<=>(const CompactText& a, std::string_view b) noexcept { return a.view() <=> b; }
  friend std::strong_ordering operator<=>(const CompactText& a, const std::string& b) noexcept {
    return a.view() <=> std::string_view(b);
  }
  friend std::strong_ordering operator<=>(const CompactText& a, const char* b) noexcept {
    return a.view() <=> std::string_view(b);
  }

  friend std::string operator+(const CompactText& a, std::string_view b) { return join(a.view(), b); }
  friend std::string operator+(std::string_view a, const CompactText& b) { return join(a, b.view()); }
  friend std::string operator+(const CompactText& a, const std::string& b) { return join(a.view(), b); }
  friend std::string operator+(const std::string& a, const CompactText& b) { return join(a, b.view()); }
  // Appends into the temporary's own buffer, so a chain of + need not start a new string at every
  // step.
  friend std::string operator+(std::string&& a, const CompactText& b) { return std::move(a.append(b.view())); }
  friend std::string operator+(const CompactText& a, const char* b) { return join(a.view(), b); }
  friend std::string operator+(const char* a, const CompactText& b) { return join(a, b.view()); }
  friend std::string operator+(const CompactText& a, char b) { return join(a.view(), std::string_view(&b, 1)); }
  friend std::string operator+(char a, const CompactText& b) { return join(std::string_view(&a, 1), b.view()); }
  friend std::string operator+(const CompactText& a, const CompactText& b) { return join(a.view(), b.view()); }

 private:
  // raw_[15] is 15 - size for a text held in place (so a 15-byte text ends with the NUL
  // that byte then holds), kHeap for a heap text: pointer at 0, size in the next 7 bytes.
  static constexpr size_type kInline = 15;
  // In-place tags run from 0 to 15, so this value cannot be mistaken for one.
  static constexpr unsigned char kHeap = 0x80;
  // Seven bytes of size; the eighth belongs to the tag.
  static constexpr size_type kMaxSize = (std::uint64_t{1} << 56) - 1;
  // Little-endian order puts the top byte of the size word at raw_[15], where on_heap looks for
  // the tag.
  static_assert(std::endian::native == std::endian::little, "the size shares its top byte with the tag");

  template <typename F>
  CompactText& edit(F&& f) {
    // f works on a copy, so its arguments may view this text, and an exception from f leaves the
    // text unchanged.
    std::string t = str();
    f(t);
    return assign(t.data(), t.size());
  }
  static std::string join(std::string_view a, std::string_view b) {
    std::string r;
    r.reserve(a.size() + b.size());
    r.append(a).append(b);
    return r;
  }
  bool on_heap() const noexcept { return static_cast<unsigned char>(raw_[kInline]) == kHeap; }
  const char* heap_ptr() const noexcept {
    const char* p;
    std::memcpy(&p, raw_, sizeof p);
    return p;
  }
  size_type heap_size() const noexcept {
    std::uint64_t n;
    std::memcpy(&n, raw_ + 8, sizeof n);
    // The mask strips the kHeap tag from the top byte.
    return static_cast<size_type>(n & kMaxSize);
  }
  char* mutable_data() noexcept { return const_cast<char*>(std::as_const(*this).data()); }
  // Takes n from 0 to 15 and does not free a heap block. For n = 3 it writes the NUL at index 3
  // and 12 at index 15; for n = 15 both writes put 0 in the same byte.
  void set_inline_size(size_type n) noexcept {
    raw_[n] = '\0';
    raw_[kInline] = static_cast<char>(kInline - n);
  }
  void free_heap() noexcept {
    // The pool is given the size that was allocated, text plus NUL, so the stored size must still
    // be intact here.
    if (on_heap()) node_pool::deallocate(const_cast<char*>(heap_ptr()), heap_size() + 1);
  }
  // Fills a text that holds no heap block; s may be null (the bytes are written after).
  void assign_new(const char* s, size_type n) {
    // 15 bytes stay in place; 16 bytes take a 17-byte block.
    if (n <= kInline) {
      if (s && n) std::memcpy(raw_, s, n);
      set_inline_size(n);
      return;
    }
    if (n > kMaxSize) throw std::length_error("CompactText");
    char* p = static_cast<char*>(node_pool::allocate(n + 1));
    if (s) std::memcpy(p, s, n);
    p[n] = '\0';
    // For n = 20 this is 0x8000000000000014: the size in the low seven bytes, the tag in the top
    // one.
    const std::uint64_t tagged = static_cast<std::uint64_t>(n) | (std::uint64_t{kHeap} << 56);
    std::memcpy(raw_, &p, sizeof p);
    std::memcpy(raw_ + 8, &tagged, sizeof tagged);
  }

  // The pointer and the size word are copied in and out with memcpy, which avoids reading a char
  // array as another type.
  alignas(8) char raw_[16];
};

// The layout needs 8-byte pointers: the pointer fills bytes 0 to 7 and the size word starts at
// byte 8.
static_assert(sizeof(CompactText) == 16 && sizeof(void*) == 8);

inline std::ostream& operator<<(std::ostream& os, const CompactText& t) { return os << t.view(); }

}  // namespace vernatic

template <>
struct std::hash<vernatic::CompactText> {
  // Hashes the bytes rather than raw_, so texts that compare equal hash alike even though their
  // heap pointers differ.
  std::size_t operator()(const vernatic::CompactText& t) const noexcept { return std::hash<std::string_view>{}(t.view()); }
};
