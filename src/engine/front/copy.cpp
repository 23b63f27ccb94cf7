/*
 * Reads the text after a COPY keyword by scanning its characters, without the SQL parser. A
 * leading parenthesis selects the query form, which has to go on with TO; otherwise a table name,
 * an optional column list and TO or FROM are taken in that order. What follows the direction word
 * is not examined.
 */
#include "engine/front/copy.hpp"

namespace quorlane::front {

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// The index of the ')' that closes the '(' at `open`, past quoted strings and names; npos when
// the text does not close it.
std::size_t closing(std::string_view s, std::size_t open) {
  // The '(' at `open` raises the depth to 1, and the ')' that brings it back to 0 is the answer.
  int depth = 0;
  char quote = 0;
  for (std::size_t i = open; i < s.size(); ++i) {
    const char c = s[i];
    if (quote) {
      // A doubled quote, as in 'it''s', closes and reopens at once, so it needs no case of its
      // own.
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"' || c == '`') {
      quote = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      return i;
    }
  }
  return std::string_view::npos;
}

// `word` must be in lower case, as only the text is folded. A blank or the end has to follow, so
// "total" does not pass for "to".
bool starts_with_word(std::string_view s, std::string_view word) {
  if (s.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if ((s[i] | 0x20) != word[i]) return false;
  return s.size() == word.size() || blank(s[word.size()]);
}

// The names of a column list, as written, split at its commas outside quotes.
std::vector<std::string> column_names(std::string_view list) {
  std::vector<std::string> out;
  char quote = 0;
  std::size_t from = 0;
  for (std::size_t i = 0; i <= list.size(); ++i) {
    // The end of the list counts as a comma, which puts out the last name.
    const char c = i < list.size() ? list[i] : ',';
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '`') {
      quote = c;
    } else if (c == ',') {
      if (const auto name = trimmed(list.substr(from, i - from)); !name.empty()) out.emplace_back(name);
      from = i + 1;
    }
  }
  return out;
}

}  // namespace

std::optional<CopyStatement> read_copy(std::string_view rest) {
  rest = trimmed(rest);
  CopyStatement out;
  if (rest.starts_with("(")) {
    const std::size_t close = closing(rest, 0);
    if (close == std::string_view::npos || !starts_with_word(trimmed(rest.substr(close + 1)), "to")) return std::nullopt;
    // For "(select 1) to x" close is 9, so the 8 characters between the parentheses are kept.
    out.query = std::string(rest.substr(1, close - 1));
    return out;
  }
  std::size_t end = 0;
  char quote = 0;
  for (; end < rest.size(); ++end) {
    const char c = rest[end];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '`') {
      // Inside quotes neither a blank nor a '(' ends the name, and the quotes stay in the result.
      quote = c;
    } else if (blank(c) || c == '(') {
      break;
    }
  }
  out.table = std::string(rest.substr(0, end));
  std::string_view after = trimmed(rest.substr(end));
  if (after.starts_with("(")) {
    const std::size_t close = closing(after, 0);
    if (close == std::string_view::npos) return std::nullopt;
    out.columns = column_names(after.substr(1, close - 1));
    after = trimmed(after.substr(close + 1));
  }
  out.into = starts_with_word(after, "from");
  if (out.table.empty() || (!out.into && !starts_with_word(after, "to"))) return std::nullopt;
  return out;
}

}  // namespace quorlane::front
