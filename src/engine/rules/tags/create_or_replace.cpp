// The tag create_or_replace_table, read from the raw text so that it answers for text the SQL
// engine does not parse: the words CREATE OR REPLACE [modifiers] TABLE outside quotes, comments
// and dollar-quoted bodies.
#include <array>

#include "base/unicode.hpp"
#include "base/unicode_classes.hpp"
#include "base/utf8.hpp"
#include "engine/rules/tags/rule_checks.hpp"

namespace quorlane::tagger {
namespace {

// The dialects in which "#" starts a line comment for this tag.
constexpr std::array kHashCommentDialects = {vernatic::DialectType::MySQL, vernatic::DialectType::Doris,
                                             vernatic::DialectType::StarRocks, vernatic::DialectType::SingleStore,
                                             vernatic::DialectType::TiDB};

bool hash_starts_comment(vernatic::DialectType d) {
  for (auto h : kHashCommentDialects)
    if (h == d) return true;
  return false;
}

bool is_tag_char(char32_t c) { return c == '_' || base::unicode::is_alphanumeric(c); }

}  // namespace

// A copy of the text in which every character that cannot hold a keyword is a blank; line
// feeds stay, so words on either side of a masked line break stay apart.
std::u32string mask_text(std::string_view sql, bool hash_comments) {
  const std::u32string in = base::decode_utf8_all(sql, base::Utf8Rules::Pattern);
  std::u32string out;
  out.reserve(in.size());
  const std::size_t n = in.size();
  auto blank = [&](std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to && k < n; ++k) out += in[k] == U'\n' ? U'\n' : U' ';
  };
  std::size_t i = 0;
  while (i < n) {
    const char32_t c = in[i];
    if (c == U'\'' || c == U'"' || c == U'`') {
      std::size_t j = i + 1;
      while (j < n) {
        if (in[j] == c) {
          if (j + 1 < n && in[j + 1] == c) {
            j += 2;
            continue;
          }
          ++j;
          break;
        }
        ++j;
      }
      blank(i, j);
      i = j;
    } else if ((c == U'-' && i + 1 < n && in[i + 1] == U'-') || (c == U'#' && hash_comments)) {
      std::size_t j = i;
      while (j < n && in[j] != U'\n') ++j;
      blank(i, j);
      i = j;
    } else if (c == U'/' && i + 1 < n && in[i + 1] == U'*') {
      std::size_t j = i + 2;
      while (j < n && !(in[j] == U'*' && j + 1 < n && in[j + 1] == U'/')) ++j;
      j = j < n ? j + 2 : n;
      blank(i, j);
      i = j;
    } else if (c == U'$') {
      std::size_t j = i + 1;
      while (j < n && is_tag_char(in[j])) ++j;
      if (j < n && in[j] == U'$') {
        const std::u32string delim = in.substr(i, j + 1 - i);
        const std::size_t close = in.find(delim, j + 1);
        const std::size_t end = close == std::u32string::npos ? n : close + delim.size();
        blank(i, end);
        i = end;
      } else {
        // No dollar quote: the "$" and the run after it stay as written.
        out.append(in, i, j - i);
        i = j;
      }
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

bool check_create_or_replace_table(const TagInput& in, Reports& out) {
  static constexpr std::string_view kModifiers[] = {"temp",   "temporary", "transient", "local",
                                                    "global", "secure",    "volatile"};
  const std::u32string masked = mask_text(in.sql, hash_starts_comment(in.dialect));
  std::vector<std::string> words;
  std::string word;
  auto flush = [&] {
    if (!word.empty()) words.push_back(base::to_lower_full(word));
    word.clear();
  };
  for (char32_t c : masked) {
    if (base::is_white_space(c)) {
      flush();
    } else {
      base::append_utf8(word, c);
    }
  }
  flush();
  for (std::size_t i = 0; i + 2 < words.size(); ++i) {
    if (words[i] != "create" || words[i + 1] != "or" || words[i + 2] != "replace") continue;
    for (std::size_t k = i + 3; k < words.size(); ++k) {
      if (words[k] == "table") {
        out.report(TagReport{std::string(in.sql), std::nullopt, std::nullopt, std::nullopt});
        return true;
      }
      bool modifier = false;
      for (std::string_view m : kModifiers) modifier = modifier || words[k] == m;
      if (!modifier) break;
    }
  }
  return false;
}

}  // namespace quorlane::tagger
