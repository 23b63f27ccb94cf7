/*
 * Shared name handling for the lineage builder: case folding, quote removal, dotted keys, LIKE
 * matching and the members of OutputMap. The text helpers keep no state, and those returning a
 * string_view point into their argument, which must outlive the result. OutputMap stores entries
 * in a vector and finds them through index_, which maps a name to its position there. An erased
 * entry stays as a dead slot.
 */
#include "engine/lineage/names.hpp"

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "engine/schema/tools.hpp"

namespace quorlane::lineage {

std::string ascii_lower(std::string_view s) { return base::ascii_lower(s); }
std::string ascii_upper(std::string_view s) { return base::ascii_upper(s); }

bool equals_ascii_ci(std::string_view a, std::string_view b) {
  // ASCII folding keeps the byte count, so different sizes can never match.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (base::ascii_lower(a[i]) != base::ascii_lower(b[i])) return false;
  return true;
}

std::string lower(std::string_view s) { return base::to_lower_full(s); }
std::string upper(std::string_view s) { return base::to_upper_full(s); }
std::string fold_name(std::string_view s, bool fold) { return fold ? upper(s) : std::string(s); }

namespace {
constexpr bool is_quote_char(char c) { return c == '"' || c == '`' || c == '[' || c == ']'; }
}  // namespace

std::string strip_quote_chars(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (!is_quote_char(c)) out.push_back(c);
  return out;
}

std::string unquoted_lower(std::string_view s) { return lower(strip_quote_chars(s)); }

std::string unquote_identifier(std::string_view s) {
  s = base::trim_white_space(s);
  // With one character, front and back are the same quote, which is no pair, and size() - 2 would
  // wrap around.
  if (s.size() >= 2) {
    const char open = s.front(), close = s.back();
    if ((open == '"' && close == '"') || (open == '`' && close == '`') || (open == '[' && close == ']'))
      s = s.substr(1, s.size() - 2);
  }
  return std::string(s);
}

std::string_view trim_double_quotes(std::string_view s) {
  while (!s.empty() && s.front() == '"') s.remove_prefix(1);
  while (!s.empty() && s.back() == '"') s.remove_suffix(1);
  return s;
}

std::string_view trim_quote_chars(std::string_view s) {
  while (!s.empty() && is_quote_char(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_quote_char(s.back())) s.remove_suffix(1);
  return s;
}

// "a..b" gives "a", "" and "b", and an empty text gives one empty part, so back() on the result is
// valid. Quotes are not looked at: a dot inside them splits too.
std::vector<std::string_view> split_dots(std::string_view s) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = s.find('.', start);
    parts.push_back(s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts;
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out.append(separator);
    out.append(parts[i]);
  }
  return out;
}

std::string qualified_column_key(std::string_view table, std::string_view column, bool fold) {
  // A relation may come as written, its parts in their quotes: the key quotes each part once.
  const std::vector<std::string_view> parts = split_dots(table);
  std::string relation;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) relation += '.';
    relation += unquote_identifier(parts[i]);
  }
  return schema::qualified_name_key({std::move(relation), std::string(column)}, fold);
}

std::optional<std::string_view> source_table_part(std::string_view key) {
  const auto parts = split_dots(key);
  // "db.t.c" gives "t"; a bare "c" has no table part.
  if (parts.size() < 2) return std::nullopt;
  return parts[parts.size() - 2];
}

std::string_view last_part(std::string_view key) {
  const std::size_t dot = key.rfind('.');
  return dot == std::string_view::npos ? key : key.substr(dot + 1);
}

bool ilike_match(std::string_view text, std::string_view pattern) {
  // Decoded to code points so that "_" takes one character, not one byte of it.
  const std::u32string t = base::decode_utf8_all(lower(trim_double_quotes(text)));
  const std::u32string p = base::decode_utf8_all(lower(pattern));
  // One row of the table at a time: row[j] says whether the pattern so far matches t[0, j).
  std::vector<char> row(t.size() + 1, 0), next(t.size() + 1, 0);
  row[0] = 1;
  for (char32_t pc : p) {
    // The empty prefix matches only while the pattern so far is all "%".
    next[0] = pc == U'%' ? row[0] : 0;
    for (std::size_t j = 1; j <= t.size(); ++j) {
      // "%" takes nothing (row[j]) or one more character (next[j - 1]). For "abc" against "a%",
      // the row after "a" is 0,1,0,0 and after "%" 0,1,1,1, so the last cell reports a match.
      if (pc == U'%')
        next[j] = row[j] || next[j - 1];
      else if (pc == U'_')
        next[j] = row[j - 1];
      else
        next[j] = row[j - 1] && pc == t[j - 1];
    }
    row.swap(next);
  }
  return row[t.size()] != 0;
}

std::string fold_for(Fold how, std::string_view s) {
  switch (how) {
    case Fold::Ascii: return ascii_lower(s);
    case Fold::Lower: return lower(s);
    case Fold::Unquoted: return unquoted_lower(s);
  }
  return std::string(s);
}

// The pointer lasts only until operator[] adds a name, which may reallocate entries_.
SourceSet* OutputMap::find(std::string_view name) {
  auto it = index_.find(std::string(name));
  return it == index_.end() ? nullptr : &entries_[it->second].sources;
}

const SourceSet* OutputMap::find(std::string_view name) const {
  auto it = index_.find(std::string(name));
  return it == index_.end() ? nullptr : &entries_[it->second].sources;
}

SourceSet& OutputMap::operator[](std::string_view name) {
  // entries_.size() is the position the new entry is about to take; for a known name emplace
  // changes nothing.
  auto [it, fresh] = index_.emplace(std::string(name), entries_.size());
  if (fresh) entries_.push_back(Entry{std::string(name), {}, true});
  return entries_[it->second].sources;
}

bool OutputMap::erase(std::string_view name) {
  auto it = index_.find(std::string(name));
  if (it == index_.end()) return false;
  Entry& e = entries_[it->second];
  // Removing the element would shift the positions index_ holds. A name added again gets a new
  // slot at the end: a, b becomes b, a.
  e.live = false;
  e.sources.clear();
  index_.erase(it);
  return true;
}

// Returns copies, so a caller can erase entries while it loops over the names.
std::vector<std::string> OutputMap::keys() const {
  std::vector<std::string> out;
  out.reserve(index_.size());
  for (const auto& e : entries_)
    if (e.live) out.push_back(e.name);
  return out;
}

// Backquotes and brackets stay, unlike in strip_quote_chars, and only A-Z are lowered.
std::string comparable_key(std::string_view key) {
  std::string out;
  for (char c : key)
    if (c != '"') out.push_back(base::ascii_lower(c));
  return out;
}

}  // namespace quorlane::lineage
