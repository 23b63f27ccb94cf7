// The tag create_or_replace_table, read from the raw text so that it answers for text the SQL
// engine does not parse: the words CREATE OR REPLACE [modifiers] TABLE outside quotes, comments
// and dollar-quoted bodies.

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "base/unicode_classes.hpp"
#include "base/utf8.hpp"
#include "engine/rules/tags/rule_checks.hpp"
#include "sql/dialects/dialect.hpp"

namespace quorlane::rules::tags {
namespace {

// Whether "#" starts a line comment, as the dialect's tokenizer reads it.
bool hash_starts_comment(vernatic::DialectType d) {
  const vernatic::TokenizerConfig& t = vernatic::dialect_settings(d).tokenizer;
  return t.hash_comments || t.hash_line_comments;
}

char32_t at(std::string_view s, std::size_t i, std::size_t& len) {
  const auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) {
    len = 1;
    return b;
  }
  std::size_t k = i;
  const char32_t c = base::decode_utf8(s, k, base::Utf8Rules::Pattern);
  len = k - i;
  return c;
}

bool is_tag_char(char32_t c) { return c == '_' || base::unicode::is_alphanumeric(c); }

}  // namespace

// Everything that cannot hold a keyword (strings, quoted names, comments, dollar-quoted bodies)
// separates words like white space; f receives the other words in order and stops the scan by
// returning false.
void for_each_word(std::string_view sql, bool hash_comments, const std::function<bool(std::string_view)>& f) {
  const std::size_t n = sql.size();
  std::size_t word_start = std::string_view::npos;
  auto end_word = [&](std::size_t end) {
    if (word_start == std::string_view::npos) return true;
    const bool go_on = f(sql.substr(word_start, end - word_start));
    word_start = std::string_view::npos;
    return go_on;
  };
  std::size_t i = 0;
  while (i < n) {
    std::size_t len = 1;
    const char32_t c = at(sql, i, len);
    std::size_t skip_to = 0;  // the end of a masked region
    if (c == '\'' || c == '"' || c == '`') {
      std::size_t j = i + 1;
      while (j < n) {
        if (sql[j] == static_cast<char>(c)) {
          // The same quote written twice is an escaped quote.
          if (j + 1 < n && sql[j + 1] == static_cast<char>(c)) {
            j += 2;
            continue;
          }
          ++j;
          break;
        }
        ++j;
      }
      skip_to = j;
    } else if ((c == '-' && i + 1 < n && sql[i + 1] == '-') || (c == '#' && hash_comments)) {
      const std::size_t nl = sql.find('\n', i);
      skip_to = nl == std::string_view::npos ? n : nl;
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      const std::size_t close = sql.find("*/", i + 2);
      skip_to = close == std::string_view::npos ? n : close + 2;
    } else if (c == '$') {
      std::size_t j = i + 1, l = 1;
      while (j < n && is_tag_char(at(sql, j, l))) j += l;
      if (j < n && sql[j] == '$') {
        const std::string_view delim = sql.substr(i, j + 1 - i);
        const std::size_t close = sql.find(delim, j + 1);
        skip_to = close == std::string_view::npos ? n : close + delim.size();
      } else {
        // No dollar quote: the "$" and the run after it are part of a word.
        if (word_start == std::string_view::npos) word_start = i;
        i = j;
        continue;
      }
    }
    if (skip_to) {
      if (!end_word(i)) return;
      i = skip_to;
      continue;
    }
    if (base::is_white_space(c)) {
      if (!end_word(i)) return;
    } else if (word_start == std::string_view::npos) {
      word_start = i;
    }
    i += len;
  }
  end_word(n);
}

bool check_create_or_replace_table(const TagInput& in, Reports& out) {
  static constexpr std::string_view kModifiers[] = {"temp",   "temporary", "transient", "local",
                                                    "global", "secure",    "volatile"};
  // Only ASCII letters lower-case to these words, so ASCII case folding compares as full
  // lower-casing would.
  auto is = [](std::string_view word, std::string_view w) {
    if (word.size() != w.size()) return false;
    for (std::size_t i = 0; i < w.size(); ++i)
      if (base::ascii_lower(word[i]) != w[i]) return false;
    return true;
  };
  // How far into CREATE OR REPLACE the last words went; 3: past REPLACE, among modifiers.
  int state = 0;
  bool found = false;
  for_each_word(in.sql, hash_starts_comment(in.dialect), [&](std::string_view w) {
    if (state == 3) {
      if (is(w, "table")) {
        found = true;
        return false;
      }
      bool modifier = false;
      for (std::string_view m : kModifiers) modifier = modifier || is(w, m);
      if (modifier) return true;
      state = 0;
    }
    if (state == 2 && is(w, "replace")) state = 3;
    else if (state == 1 && is(w, "or")) state = 2;
    else state = is(w, "create") ? 1 : 0;
    return true;
  });
  if (found) out.report(TagReport{std::string(in.sql), std::nullopt, std::nullopt, std::nullopt});
  return found;
}

}  // namespace quorlane::rules::tags
