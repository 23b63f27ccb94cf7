// Characters, white space and the small readers that work on plain text: identifiers,
// digit runs, the word before a position, AS aliases. Positions are byte offsets on
// character boundaries; "nothing" is an empty optional. None of these knows about quoted
// sections or comments: they read what is at the position they are given (the scans of
// source.hpp decide which positions lie outside opaque regions).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "engine/text/edit.hpp"

namespace quorlane::text {

constexpr bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
// ASCII letters, digits and underscore; non-ASCII letters end a word.
constexpr bool is_ident_char(char c) { return is_ascii_letter(c) || is_ascii_digit(c) || c == '_'; }
constexpr bool is_ident_start(char c) { return is_ascii_letter(c) || c == '_'; }
// Tab, line feed, form feed, carriage return and space.
constexpr bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// ASCII case-insensitive equality.
bool equals_ignore_case(std::string_view a, std::string_view b);
bool starts_with_ignore_case(std::string_view text, std::string_view prefix);
// Whether `lower`, lower-case ASCII, occurs anywhere in text, ignoring ASCII case: a cheap
// test that rules a word out before the text is read word by word.
bool contains_ignore_case(std::string_view text, std::string_view lower);

// The position after the character at pos; nothing at the end.
std::optional<std::size_t> next_char_boundary(std::string_view text, std::size_t pos);
// The start of the character that ends at pos (pos > 0).
std::size_t prev_char_boundary(std::string_view text, std::size_t pos);
// Whether the character at pos is Unicode White_Space.
bool is_white_space_at(std::string_view text, std::size_t pos);
// The first position at or after pos that is not white space; nothing when only white
// space follows.
std::optional<std::size_t> skip_whitespace(std::string_view text, std::size_t pos);
// The start of the last character before pos that is not white space.
std::optional<std::size_t> skip_whitespace_backward(std::string_view text, std::size_t pos);
// The first byte at or after pos that is not white space, or nothing.
std::optional<char> next_non_whitespace_char(std::string_view text, std::size_t pos);
// The position just after the last character before pos that is not white space, or
// nothing when only white space precedes pos.
std::optional<std::size_t> end_before_whitespace(std::string_view text, std::size_t pos);
// Nothing but white space after the (one-byte) character at pos.
bool only_blank_after(std::string_view text, std::size_t pos);
bool is_all_whitespace(std::string_view text);

// s without Unicode white space at either end.
std::string_view trim(std::string_view s);
std::string_view trim_end(std::string_view s);
std::string_view trim_start(std::string_view s);
// The byte range of trim(text.substr(span)) inside text.
Span trim_span(std::string_view text, Span span);

// start..end is a whole word: no identifier character right before it or right after it.
bool is_word_boundary(std::string_view text, std::size_t start, std::size_t end);
// The text from pos begins with `word` (ASCII case-insensitive) and no identifier
// character follows; the character before pos is not looked at.
bool keyword_at(std::string_view text, std::size_t pos, std::string_view word);

// When pos holds ch: the position after the next ch; nothing otherwise.
std::optional<std::size_t> find_char_from(std::string_view text, std::size_t pos, char ch);

// An identifier starting at pos (a letter or underscore, then identifier characters).
std::optional<Span> read_identifier(std::string_view text, std::size_t pos);
// The same, with '$' also allowed after the first character.
std::optional<Span> read_identifier_dollar(std::string_view text, std::size_t pos);
// A run of identifier characters that starts with a digit (1, 2024, 1st).
std::optional<Span> digit_word_at(std::string_view text, std::size_t pos);
// When pos holds a digit: the end of the digit run, and whether that ends a word.
struct DigitRun {
  bool ends_word = false;
  std::size_t end = 0;
};
DigitRun word_end_at(std::string_view text, std::size_t pos);

// The run of identifier characters that ends at the last non-white-space character before
// pos; nothing when that character is no identifier character.
std::optional<Span> word_before(std::string_view text, std::size_t pos);
// The run of letters, digits, '_', '.', '-' and backticks that ends at the last
// non-white-space character before pos (a dotted or hyphenated name).
std::optional<std::size_t> dotted_name_start_before(std::string_view text, std::size_t pos);

// From pos: white space, the word AS, white space and an identifier: that identifier.
std::optional<Span> skip_as_alias(std::string_view text, std::size_t pos);
// After leading white space, the text begins with `keyword` as a whole word: the rest.
std::optional<std::string_view> strip_keyword_prefix(std::string_view text, std::string_view keyword);

// Text split at runs of white space, the pieces joined with single blanks.
std::string collapse_whitespace(std::string_view text);
// Every byte as two lower-case hexadecimal digits.
std::string hex_encode(std::string_view bytes);
// ASCII letters and digits kept, every other byte made '_'; "var" for an empty text.
std::string identifier_from_text(std::string_view text);

}  // namespace quorlane::text
