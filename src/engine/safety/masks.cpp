/*
 * Finds quoted literals, dollar quotes and comments in a text and either blanks them out or
 * collects what they hold. The literal readers share one walk, close_of_literal, which decides
 * where a literal closes; each caller then continues after that quote or handles a missing one in
 * its own way. Two of the masks overwrite a copy in place, so byte offsets still fit the original
 * text. blank_for_split instead builds its output character by character, so its offsets do not
 * carry back. No state outlives a call.
 */
#include "engine/safety/masks.hpp"

#include "base/unicode_classes.hpp"
#include "base/utf8.hpp"
#include "engine/safety/scanner.hpp"

namespace quorlane::safety {
namespace {

// The walk shared by every reader of single-quoted literals: from the opening quote at
// `open`, the position of the closing quote, or npos when the text ends inside. `on_char`
// sees each content position with whether it is the second quote of a doubled pair.
template <class OnChar>
std::size_t close_of_literal(std::string_view text, std::size_t open, char delim, OnChar&& on_char) {
  // Length of the run of backslashes just before position j. An odd run escapes a quote and an
  // even one does not: in 'a\'b' the middle quote is content, while in 'a\\' the last quote
  // closes.
  std::size_t backslashes = 0;
  for (std::size_t j = open + 1; j < text.size(); ++j) {
    const char c = text[j];
    if (c == '\\') {
      ++backslashes;
      on_char(j, false);
      continue;
    }
    if (c == delim) {
      if (backslashes % 2 == 1) {
        backslashes = 0;
        on_char(j, false);
        continue;
      }
      // A doubled pair is reported once, at its first quote, and the extra step skips the second;
      // otherwise that one would be taken for the close. For '''' the pair sits at 1 and 2 and the
      // close is 3.
      if (j + 1 < text.size() && text[j + 1] == delim) {
        backslashes = 0;
        on_char(j, true);
        ++j;
        continue;
      }
      return j;
    }
    backslashes = 0;
    on_char(j, false);
  }
  return std::string_view::npos;
}

}  // namespace

// The quotes are blanked along with the content, each byte by one space, so the result has the
// length of the input.
std::string mask_string_literals(std::string_view text) {
  std::string out(text);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\'') continue;
    const std::size_t close = close_of_literal(text, i, '\'', [](std::size_t, bool) {});
    if (close == std::string_view::npos) break;  // a literal left open is not masked
    for (std::size_t k = i; k <= close; ++k) out[k] = ' ';
    i = close;
  }
  return out;
}

namespace detail {

std::vector<std::string> literal_contents(std::string_view text) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\'') continue;
    std::string content;
    const std::size_t close = close_of_literal(text, i, '\'', [&](std::size_t j, bool doubled) {
      content += doubled ? '\'' : text[j];
    });
    out.push_back(std::move(content));
    // The content of an open literal has already been added, and the walk has read to the end of
    // the text, so nothing is left to scan.
    if (close == std::string_view::npos) break;
    i = close;
  }
  return out;
}

std::string quote_keeping_mask(std::string_view text) {
  std::string out(text);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\'' && c != '"') continue;
    // The walk looks for the same quote that opened, so the other kind is plain content: 'a"b' has
    // its three inner bytes blanked.
    const std::size_t close = close_of_literal(text, i, c, [](std::size_t, bool) {});
    if (close == std::string_view::npos) break;  // the copy keeps the open string as written
    for (std::size_t k = i + 1; k < close; ++k) out[k] = ' ';
    i = close;
  }
  return out;
}

std::string blank_for_split(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto char_end = [&](std::size_t i) {
    char32_t cp;
    const std::size_t n = base::decode_utf8_at(text, i, cp);
    // A byte that does not decode counts as one character, which keeps every loop here moving
    // forward.
    return i + (n == 0 ? 1 : n);
  };
  const auto is_break = [](char c) { return c == '\n' || c == '\r'; };
  // Blanks text[from, to), one per character, line breaks kept.
  const auto blank = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; i = char_end(i)) out += is_break(text[i]) ? text[i] : ' ';
  };
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    // A tag is a possibly empty run of letters, digits and underscores between two dollar signs.
    // The same opener, dollars included, must come again to close it, so $a$ is not closed by $$.
    // Without a second dollar sign, as in $1 followed by a blank, the run is copied unchanged.
    if (c == '$') {
      std::size_t j = i + 1;
      while (j < text.size()) {
        char32_t cp;
        const std::size_t n = base::decode_utf8_at(text, j, cp);
        if (n == 0 || !(cp == '_' || base::unicode::is_alphanumeric(cp))) break;
        j += n;
      }
      if (j < text.size() && text[j] == '$') {
        const std::string_view opener = text.substr(i, j + 1 - i);
        const std::size_t close = text.find(opener, j + 1);
        const std::size_t end = close == std::string_view::npos ? text.size() : close + opener.size();
        blank(i, end);
        i = end;
      } else {
        out.append(text.substr(i, j - i));
        i = j;
      }
      continue;
    }
    if (c == '\'') {
      const std::size_t close = close_of_literal(text, i, '\'', [](std::size_t, bool) {});
      const std::size_t end = close == std::string_view::npos ? text.size() : close + 1;
      blank(i, end);
      i = end;
      continue;
    }
    if (c == '-' && i + 1 < text.size() && text[i + 1] == '-') {
      std::size_t end = i + 2;
      while (end < text.size() && text[end] != '\n') ++end;
      blank(i, end);  // the line break itself is copied by the next step
      i = end;
      continue;
    }
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      const std::size_t close = text.find("*/", i + 2);
      const std::size_t end = close == std::string_view::npos ? text.size() : close + 2;
      blank(i, end);
      i = end;
      continue;
    }
    const std::size_t next = char_end(i);
    out.append(text.substr(i, next - i));
    i = next;
  }
  return out;
}

}  // namespace detail
}  // namespace quorlane::safety
