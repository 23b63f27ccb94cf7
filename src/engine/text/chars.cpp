/*
 * Answers questions about a text at byte offsets: where characters begin and end, what is white
 * space, and which word stands at or before a position. The skipping functions rest on two steps,
 * finding a character boundary and measuring a white space character, and the trims, word readers
 * and alias reader build on them. White space is decoded as UTF-8, while words are tested byte by
 * byte against ASCII sets. Nothing is kept between calls, and returned spans and views refer to
 * the caller's text.
 */
#include "engine/text/chars.hpp"

#include <cstring>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "base/utf8.hpp"

namespace quorlane::text {
namespace {

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The White_Space character at pos: its byte length, or 0.
std::size_t white_space_length(std::string_view text, std::size_t pos) {
  const char c = text[pos];
  // ASCII is answered without decoding. The range from tab to carriage return includes vertical
  // tab, which is_blank leaves out.
  if (static_cast<unsigned char>(c) < 0x80) return (c == ' ' || (c >= '\t' && c <= '\r')) ? 1 : 0;
  char32_t cp;
  const std::size_t n = base::decode_utf8_at(text, pos, cp);
  // Bytes that do not decode count as non-white, so a skip stops at them instead of passing over
  // them.
  return n != 0 && base::is_white_space(cp) ? n : 0;
}

}  // namespace

bool equals_ignore_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (base::ascii_lower(a[i]) != base::ascii_lower(b[i])) return false;
  return true;
}

bool starts_with_ignore_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equals_ignore_case(text.substr(0, prefix.size()), prefix);
}

bool contains_ignore_case(std::string_view text, std::string_view lower) {
  if (lower.empty()) return true;
  if (text.size() < lower.size()) return false;
  // The first letter in either case is found with memchr, which reads many bytes at a time;
  // only its hits are compared further.
  const std::string_view rest = lower.substr(1);
  // The last start at which `lower` still fits: 10 bytes of text and 3 of `lower` give 7. The size
  // check above keeps the subtraction from wrapping.
  const std::size_t last = text.size() - lower.size();
  const char first = lower[0];
  // Flipping bit 0x20 switches the case of an ASCII letter ('s' 0x73, 'S' 0x53). For any other
  // byte both values are equal and the second pass is skipped.
  const char other = is_ascii_letter(first) ? static_cast<char>(first ^ 0x20) : first;
  for (const char c : {first, other}) {
    for (std::size_t i = 0; i <= last;) {
      const void* hit = std::memchr(text.data() + i, c, last + 1 - i);
      if (!hit) break;
      i = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
      // The hit is at most `last`, so i + 1 never exceeds the text size and substr cannot throw.
      if (equals_ignore_case(text.substr(i + 1, rest.size()), rest)) return true;
      ++i;
    }
    if (other == first) break;
  }
  return false;
}

std::optional<std::size_t> next_char_boundary(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return std::nullopt;
  char32_t cp;
  const std::size_t n = base::decode_utf8_at(text, pos, cp, base::Utf8Rules::Pattern);
  // Bytes that do not decode count as one character, so the result is always greater than pos and
  // loops built on it make progress.
  return pos + (n == 0 ? 1 : n);
}

std::size_t prev_char_boundary(std::string_view text, std::size_t pos) {
  // With pos 0 this would wrap around, hence the precondition pos > 0.
  std::size_t p = pos - 1;
  // A UTF-8 character has at most three continuation bytes, which bounds the walk. For a
  // three-byte character ending at 5, p goes from 4 to its lead byte at 2.
  for (int k = 0; k < 3 && p > 0 && is_continuation(text[p]); ++k) --p;
  // A stray continuation byte stands for itself.
  if (is_continuation(text[p])) {
    char32_t cp;
    if (base::decode_utf8_at(text, p, cp, base::Utf8Rules::Pattern) != pos - p) return pos - 1;
  }
  return p;
}

bool is_white_space_at(std::string_view text, std::size_t pos) {
  return pos < text.size() && white_space_length(text, pos) != 0;
}

std::optional<std::size_t> skip_whitespace(std::string_view text, std::size_t pos) {
  while (pos < text.size()) {
    const std::size_t n = white_space_length(text, pos);
    if (n == 0) return pos;
    pos += n;
  }
  return std::nullopt;
}

std::optional<std::size_t> skip_whitespace_backward(std::string_view text, std::size_t pos) {
  // A position past the end is read as the end, so callers may pass one.
  if (pos > text.size()) pos = text.size();
  while (pos > 0) {
    const std::size_t start = prev_char_boundary(text, pos);
    if (white_space_length(text, start) == 0) return start;
    pos = start;
  }
  return std::nullopt;
}

std::optional<char> next_non_whitespace_char(std::string_view text, std::size_t pos) {
  const auto p = skip_whitespace(text, pos);
  if (!p) return std::nullopt;
  return text[*p];
}

std::optional<std::size_t> end_before_whitespace(std::string_view text, std::size_t pos) {
  const auto p = skip_whitespace_backward(text, pos);
  if (!p) return std::nullopt;
  // The position found lies inside the text, so the next boundary exists and can be dereferenced.
  // In "ab  " from 4, the last character starts at 1 and the result is 2.
  return *next_char_boundary(text, *p);
}

bool only_blank_after(std::string_view text, std::size_t pos) {
  return pos + 1 >= text.size() || !skip_whitespace(text, pos + 1);
}

bool is_all_whitespace(std::string_view text) { return !skip_whitespace(text, 0); }

std::string_view trim(std::string_view s) { return base::trim_white_space(s); }

std::string_view trim_end(std::string_view s) {
  const auto end = end_before_whitespace(s, s.size());
  // For blank input the empty view still points at the start of s; trim_start returns its empty
  // view at the end.
  return end ? s.substr(0, *end) : s.substr(0, 0);
}

std::string_view trim_start(std::string_view s) {
  const auto start = skip_whitespace(s, 0);
  return start ? s.substr(*start) : s.substr(s.size());
}

Span trim_span(std::string_view text, Span span) {
  // Cutting the text at span.end keeps the forward search from finding a character beyond the
  // span. A blank span becomes an empty one at its own end.
  const auto start = skip_whitespace(text.substr(0, span.end), span.start);
  if (!start) return {span.end, span.end};
  const auto end = end_before_whitespace(text, span.end);
  // The end never falls before the start. In "  ab  " the span 0..6 becomes 2..4.
  return {*start, end && *end > *start ? *end : *start};
}

bool is_word_boundary(std::string_view text, std::size_t start, std::size_t end) {
  const bool before = start == 0 || !is_ident_char(text[start - 1]);
  const bool after = end >= text.size() || !is_ident_char(text[end]);
  return before && after;
}

bool keyword_at(std::string_view text, std::size_t pos, std::string_view word) {
  // Testing pos first keeps the subtraction from wrapping and the substr below from throwing.
  if (pos > text.size() || text.size() - pos < word.size()) return false;
  if (!equals_ignore_case(text.substr(pos, word.size()), word)) return false;
  const std::size_t after = pos + word.size();
  return after == text.size() || !is_ident_char(text[after]);
}

// There is no escape handling: in "a""b", quotes included, a search from 0 stops at the quote at 2
// and returns 3.
std::optional<std::size_t> find_char_from(std::string_view text, std::size_t pos, char ch) {
  if (pos >= text.size() || text[pos] != ch) return std::nullopt;
  const std::size_t next = text.find(ch, pos + 1);
  if (next == std::string_view::npos) return std::nullopt;
  return next + 1;
}

std::optional<Span> read_identifier(std::string_view text, std::size_t pos) {
  if (pos >= text.size() || !is_ident_start(text[pos])) return std::nullopt;
  std::size_t end = pos + 1;
  while (end < text.size() && is_ident_char(text[end])) ++end;
  return Span{pos, end};
}

std::optional<Span> read_identifier_dollar(std::string_view text, std::size_t pos) {
  if (pos >= text.size() || !is_ident_start(text[pos])) return std::nullopt;
  std::size_t end = pos + 1;
  while (end < text.size() && (is_ident_char(text[end]) || text[end] == '$')) ++end;
  return Span{pos, end};
}

std::optional<Span> digit_word_at(std::string_view text, std::size_t pos) {
  if (pos >= text.size() || !is_ascii_digit(text[pos])) return std::nullopt;
  std::size_t end = pos + 1;
  while (end < text.size() && is_ident_char(text[end])) ++end;
  return Span{pos, end};
}

DigitRun word_end_at(std::string_view text, std::size_t pos) {
  // Without a digit at pos, `end` is the text size and not pos, so ends_word has to be checked
  // first.
  if (pos >= text.size() || !is_ascii_digit(text[pos])) return {false, text.size()};
  std::size_t end = pos;
  while (end < text.size() && is_ascii_digit(text[end])) ++end;
  // "12)" gives true and 2, "12ab" gives false and 2.
  return {end == text.size() || !is_ident_char(text[end]), end};
}

std::optional<Span> word_before(std::string_view text, std::size_t pos) {
  const auto last = skip_whitespace_backward(text, pos);
  if (!last || !is_ident_char(text[*last])) return std::nullopt;
  std::size_t start = *last;
  while (start > 0 && is_ident_char(text[start - 1])) --start;
  // An identifier character is one byte, so *last + 1 is the word's end. For "foo  (" and pos 5
  // the span is 0..3.
  return Span{start, *last + 1};
}

std::optional<std::size_t> dotted_name_start_before(std::string_view text, std::size_t pos) {
  const auto last = skip_whitespace_backward(text, pos);
  if (!last) return std::nullopt;
  auto in_run = [](char c) { return is_ident_char(c) || c == '.' || c == '-' || c == '`'; };
  if (!in_run(text[*last])) return std::nullopt;
  std::size_t start = *last;
  while (start > 0 && in_run(text[start - 1])) --start;
  return start;
}

std::optional<Span> skip_as_alias(std::string_view text, std::size_t pos) {
  const auto as_start = skip_whitespace(text, pos);
  if (!as_start) return std::nullopt;
  const auto as = read_identifier(text, *as_start);
  // The identifier is read whole before the comparison, so "asx" is not taken for AS followed by
  // x.
  if (!as || !equals_ignore_case(text.substr(as->start, as->end - as->start), "as")) return std::nullopt;
  const auto alias_start = skip_whitespace(text, as->end);
  if (!alias_start) return std::nullopt;
  // Only a plain identifier is read here; a quoted alias gives nothing. read_alias in items.cpp
  // takes the quoted and bracketed forms.
  return read_identifier(text, *alias_start);
}

std::optional<std::string_view> strip_keyword_prefix(std::string_view text, std::string_view keyword) {
  const std::string_view rest = trim_start(text);
  if (!keyword_at(rest, 0, keyword)) return std::nullopt;
  // Leading white space is gone from the result, but white space after the keyword stays.
  return rest.substr(keyword.size());
}

std::string collapse_whitespace(std::string_view text) {
  std::string out;
  std::size_t pos = 0;
  while (auto start = skip_whitespace(text, pos)) {
    std::size_t end = *start;
    while (end < text.size() && white_space_length(text, end) == 0) end = *next_char_boundary(text, end);
    // A blank is added only before a second or later piece, so "  a \n b " becomes "a b" with
    // nothing at either end.
    if (!out.empty()) out.push_back(' ');
    out.append(text.substr(*start, end - *start));
    pos = end;
  }
  return out;
}

std::string hex_encode(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) {
    // Without the unsigned cast a byte above 0x7F could be negative and index outside kDigits.
    const auto b = static_cast<unsigned char>(c);
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0x0F]);
  }
  return out;
}

std::string identifier_from_text(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    out.push_back(is_ascii_letter(c) || is_ascii_digit(c) ? c : '_');
    // The step is a whole character, so a two-byte letter yields one underscore. A leading digit
    // is kept as it is.
    i = *next_char_boundary(text, i);
  }
  return out.empty() ? "var" : out;
}

}  // namespace quorlane::text
