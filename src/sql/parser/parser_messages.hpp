// The parser's message catalogue (parser_messages.def): ids, texts and how a message is formatted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>

namespace vernatic {

enum class ParserMessage : std::uint16_t {
#define QL_PARSER_MESSAGE(id, text) id,
#define QL_PARSER_UNBUILT(id, text) id,
#include "sql/parser/parser_messages.def"
#undef QL_PARSER_MESSAGE
#undef QL_PARSER_UNBUILT
};

namespace parser_messages {

struct Row {
  std::string_view id;
  std::string_view text;
  bool unbuilt;
};

inline constexpr Row kRows[] = {
#define QL_PARSER_MESSAGE(id, text) {#id, text, false},
#define QL_PARSER_UNBUILT(id, text) {#id, text, true},
#include "sql/parser/parser_messages.def"
#undef QL_PARSER_MESSAGE
#undef QL_PARSER_UNBUILT
};

inline constexpr std::string_view kUnbuiltSuffix = " is not supported yet";

// How many "{}" a text holds.
constexpr std::size_t count_slots(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == '{' && text[i + 1] == '}') ++n, ++i;
  return n;
}

// A formatted text may hold no brace but those of its slots; unbuilt texts keep their suffix.
constexpr bool well_formed(const Row& row) {
  if (row.unbuilt && !row.text.ends_with(kUnbuiltSuffix)) return false;
  if (count_slots(row.text) == 0) return true;
  for (std::size_t i = 0; i < row.text.size(); ++i) {
    if (row.text[i] == '{' && (i + 1 >= row.text.size() || row.text[i + 1] != '}')) return false;
    if (row.text[i] == '}' && (i == 0 || row.text[i - 1] != '{')) return false;
  }
  return true;
}

constexpr bool all_well_formed() {
  for (const Row& row : kRows)
    if (!well_formed(row)) return false;
  return true;
}
static_assert(all_well_formed(), "a parser message has stray braces or an unbuilt one lacks its suffix");

}  // namespace parser_messages

constexpr std::string_view parser_message_text(ParserMessage m) {
  return parser_messages::kRows[static_cast<std::size_t>(m)].text;
}
constexpr std::string_view parser_message_id(ParserMessage m) {
  return parser_messages::kRows[static_cast<std::size_t>(m)].id;
}
constexpr bool is_unbuilt_message(ParserMessage m) { return parser_messages::kRows[static_cast<std::size_t>(m)].unbuilt; }
constexpr std::size_t parser_message_arity(ParserMessage m) {
  return parser_messages::count_slots(parser_message_text(m));
}
inline constexpr std::size_t kParserMessageCount = std::size(parser_messages::kRows);

// The text with each "{}" replaced by the next value; a text without slots comes back as it stands.
std::string format_parser_message(ParserMessage m, std::initializer_list<std::string_view> values);

}  // namespace vernatic
