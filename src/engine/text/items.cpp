/*
 * Reads and rewrites single pieces of a query: aliases, star items with their exclusions, value
 * rows and JSON arguments. Most functions work on a Source, using its words and their parenthesis
 * depth to tell an item's own keywords from nested ones. The readers return positions, views,
 * names or a yes or no, and the rewriters build a new string. When an expected form is absent,
 * readers with an optional result return nothing, and the JSON rewriters return the argument
 * without its trailing clauses.
 */
#include "engine/text/items.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/utf8.hpp"
#include "engine/text/chars.hpp"
#include "engine/text/function_classes.hpp"
#include "engine/text/scan.hpp"
#include "engine/text/vocabulary.hpp"

namespace quorlane::text {

// Returns the position after the alias, including a column list: " AS t (a, b)" from 0 gives 12.
// The alias may be quoted, in backticks, in square brackets or a plain identifier.
std::optional<std::size_t> read_alias(const Source& src, std::size_t pos) {
  const std::string_view text = src.text();
  const auto as_start = skip_whitespace(text, pos);
  if (!as_start) return std::nullopt;
  const auto as = read_identifier(text, *as_start);
  if (!as || !equals_ignore_case(src.slice(*as), "as")) return std::nullopt;
  const auto alias = skip_whitespace(text, as->end);
  if (!alias) return std::nullopt;
  std::size_t end;
  const char c = text[*alias];
  if (c == '"' || c == '`') {
    const auto close = find_char_from(text, *alias, c);
    if (!close) return std::nullopt;
    end = *close;
  } else if (c == '[') {
    const auto close = find_matching_close(src, *alias, '[', ']');
    if (!close) return std::nullopt;
    // find_matching_close gives the position of the bracket itself, so one is added here;
    // find_char_from already returns the position behind the quote.
    end = *close + 1;
  } else if (const auto id = read_identifier(text, *alias)) {
    end = id->end;
  } else {
    return std::nullopt;
  }
  // A parenthesis after the alias is taken as its column list; if it is never closed, the whole
  // alias is refused.
  if (const auto open = skip_whitespace(text, end); open && text[*open] == '(') {
    const auto close = find_matching_close(src, *open);
    if (!close) return std::nullopt;
    return *close + 1;
  }
  return end;
}

// Accepts one or more sign characters followed by a digit, or by a point and a digit: "$-.5" and
// "+5" pass, "$." does not. pos must lie inside the text, since its byte is read without a check.
bool is_money_literal_start(std::string_view text, std::size_t pos) {
  if (pos > 0) {
    const char b = text[pos - 1];
    // After an identifier character or '@' the sign belongs to what precedes it, so the '$' in
    // "a$1" starts no literal.
    if (is_ident_char(b) || b == '@') return false;
  }
  auto sign_length = [&](std::size_t p) -> std::size_t {
    if (p >= text.size()) return 0;
    if (text[p] == '$' || text[p] == '+' || text[p] == '-') return 1;
    char32_t cp;
    const std::size_t n = base::decode_utf8_at(text, p, cp);
    return n != 0 && (cp == 0xFFE0 || cp == 0xFFE1) ? n : 0;
  };
  std::size_t p = pos;
  if (text[p] == '$') {
    ++p;
  } else {
    const std::size_t n = sign_length(p);
    if (n == 0) return false;
    p += n;
  }
  while (const std::size_t n = sign_length(p)) p += n;
  if (p >= text.size()) return false;
  if (is_ascii_digit(text[p])) return true;
  return text[p] == '.' && p + 1 < text.size() && is_ascii_digit(text[p + 1]);
}

bool holds_aggregate_call(std::string_view item) {
  const Source src(item);
  // The depths of the subqueries the scan is inside: their aggregates are theirs.
  std::vector<std::uint32_t> queries;
  for (const WordToken& w : src.words()) {
    while (!queries.empty() && w.depth < queries.back()) queries.pop_back();
    // In "(select sum(x) from t) + max(y)" the select puts depth 1 on the stack and sum is passed
    // over; max at depth 0 pops it and is tested. A select at depth 0 is never popped, so no later
    // word of the item counts.
    if (w.word() == "select") queries.push_back(w.depth);
    // A qualified name (t.sum) is a column or a function of a schema, no aggregate.
    if (!queries.empty() || (w.start > 0 && item[w.start - 1] == '.')) continue;
    const auto open = skip_whitespace(item, w.end);
    if (open && item[*open] == '(' && aggregates_for(AggregateReader::Item, item.substr(w.start, w.end - w.start)))
      return true;
  }
  return false;
}

bool star_has_exclude(std::string_view item) {
  const std::string_view t = trim_start(item);
  // Only a bare star qualifies; "t.*" does not begin with '*' and gives false.
  if (t.empty() || t[0] != '*') return false;
  const Source src(trim(t));
  for (const WordToken& w : src.words())
    if (w.word() == "exclude" && w.depth == 0) return true;
  return false;
}

bool item_has_star_before(const Source& src, std::size_t pos) {
  const std::string_view text = src.text();
  if (pos > text.size()) pos = text.size();
  // The item starts after the nearest comma, SELECT or FROM at depth 0 before pos: walk
  // back to it rather than forward from the start, so that asking per word stays cheap.
  std::size_t item_start = 0;
  for (std::size_t p = pos; p > 0;) {
    --p;
    if (const Region* r = src.region_at(p)) {
      // Jumping to the region's start lets the next step leave it, so commas and keywords inside
      // it do not end the walk.
      p = r->start;
      continue;
    }
    if (src.depth_at(p) != 0) continue;
    if (text[p] == ',') {
      item_start = p + 1;
      break;
    }
    if (keyword_at(text, p, "select")) {
      item_start = p + 6;
      break;
    }
    if (keyword_at(text, p, "from")) {
      item_start = p + 4;
      break;
    }
  }
  // When pos lies inside the keyword itself, item_start is beyond it; without this test the length
  // below would wrap.
  if (item_start > pos) return false;
  return text.substr(item_start, pos - item_start).find('*') != std::string_view::npos;
}

std::optional<std::string_view> trailing_paren_body(const Source& src, std::size_t pos) {
  const std::string_view text = src.text();
  const auto open = skip_whitespace(text, pos);
  if (!open || text[*open] != '(') return std::nullopt;
  const auto close = find_matching_close(src, *open);
  // The group must be the last thing in the text: "(a) x" gives nothing, while " (a, b) " gives
  // "a, b".
  if (!close || skip_whitespace(text, *close + 1)) return std::nullopt;
  return src.slice(*open + 1, *close);
}

std::string strip_star_qualifier_before_except(const Source& src) {
  const std::string_view text = src.text();
  const auto& words = src.words();
  std::vector<Span> spans;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i].word() != "except" && words[i].word() != "exclude") continue;
    const auto end = end_before_whitespace(text, words[i].start);
    // In "t.* except (a)" the word except starts at 4, the text before it ends at 3 and bytes 1..3
    // are ".*". The test for 2 keeps the subtraction from wrapping.
    if (!end || *end < 2 || text.substr(*end - 2, 2) != ".*") continue;
    const std::size_t star = *end - 1;
    const auto last = src.last_word_before(star);
    if (!last) continue;
    // Only a dot may stand between the word and the star. In the example above 0..2 is removed,
    // leaving "* except (a)".
    if (trim(text.substr(words[*last].end, star - words[*last].end)) == ".") spans.push_back({words[*last].start, star});
  }
  return remove_spans(text, spans);
}

std::string array_join_item_name(std::string_view item) {
  const std::string_view t = trim(item);
  if (t.size() >= 2 && t.substr(t.size() - 2) == ".*") return std::string(trim(t.substr(0, t.size() - 2)));
  const Source src(t);
  std::optional<std::size_t> as;
  // The loop does not stop at a match, so the last AS counts.
  for (std::size_t i = 0; i < src.words().size(); ++i)
    if (src.words()[i].word() == "as") as = i;
  if (!as || !skip_whitespace(t, src.words()[*as].end)) return std::string(t);
  const std::string_view before = trim(t.substr(0, src.words()[*as].start));
  const bool is_name = std::all_of(before.begin(), before.end(),
                                   [](char c) { return is_ident_char(c) || c == '"' || c == '.'; });
  // An expression is known only by its alias, so "f(x) AS y" gives "y". With a plain name before
  // AS, as in "a AS b", the whole item is returned.
  if (!is_name) return std::string(trim(t.substr(src.words()[*as].end)));
  return std::string(t);
}

std::optional<std::vector<std::string>> parse_exclude_list(std::string_view item) {
  const Source src(item);
  const std::string_view text = src.text();
  for (const WordToken& w : src.words()) {
    if (w.word() != "exclude" || w.depth != 0) continue;
    const auto open = skip_whitespace(text, w.end);
    // The first EXCLUDE at depth 0 decides: without a parenthesized list after it the answer is
    // nothing, and no later one is tried.
    if (!open || text[*open] != '(') return std::nullopt;
    const auto close = find_matching_close(src, *open);
    if (!close) return std::nullopt;
    std::vector<std::string> names;
    for (const Span& s : split_top_level(src, {*open + 1, *close})) {
      std::string_view name = trim(src.slice(s));
      while (!name.empty() && name.front() == '"') name.remove_prefix(1);
      while (!name.empty() && name.back() == '"') name.remove_suffix(1);
      while (!name.empty() && name.front() == '`') name.remove_prefix(1);
      while (!name.empty() && name.back() == '`') name.remove_suffix(1);
      // Entries that are blank or consist only of quotes are left out. If none remain, the result
      // is nothing, never an empty list.
      if (!name.empty()) names.emplace_back(name);
    }
    if (names.empty()) return std::nullopt;
    return names;
  }
  return std::nullopt;
}

std::optional<std::string> parenthesize_value_rows(std::string_view rows) {
  if (rows.empty()) return std::nullopt;
  const auto items = split_top_level(rows);
  if (items.empty()) return std::nullopt;
  std::string out;
  for (std::string_view item : items) {
    if (!out.empty()) out += ", ";
    // A row already in parentheses is kept, so "(1, 2)" stays as it is and "3" becomes "(3)".
    const bool wrapped = item.size() >= 2 && item.front() == '(' && item.back() == ')';
    if (wrapped) out.append(item);
    else out.append("(").append(item).append(")");
  }
  return out;
}

namespace {

// Where a JSON argument's trailing clauses begin: ABSENT|NULL ON NULL, RETURNING and, for
// Oracle, FORMAT JSON; only at the argument's own depth 0 when `top_only`.
std::size_t json_arg_cut(const Source& src, bool oracle) {
  const auto& w = src.words();
  // Without a trailing clause the cut is the full size, and callers keep the whole argument.
  std::size_t cut = src.size();
  for (std::size_t i = 0; i < w.size(); ++i) {
    // For Oracle, a RETURNING inside a nested call stays part of the value; the other mode looks
    // at words of any depth.
    if (oracle && w[i].depth != 0) continue;
    const bool null_clause = (oracle ? w.size() > 2 : true) && (w[i].word() == "absent" || w[i].word() == "null") &&
                             words_are(src, i + 1, {"on", "null"});
    const bool format_json = oracle && words_are(src, i, {"format", "json"});
    // ON NULL must follow directly, so in "'a': null null on null" the first null is kept as the
    // value and the cut falls at the second.
    if (null_clause || format_json || w[i].word() == "returning") cut = std::min<std::size_t>(cut, w[i].start);
  }
  return cut;
}

std::optional<std::string> colon_pair(std::string_view cut) {
  const Source src(cut);
  const auto colon = find_top_level_colon(src, {0, cut.size()});
  if (!colon) return std::nullopt;
  // Both sides are trimmed, so "'a' : b" becomes "'a', b".
  return std::string(trim(cut.substr(0, *colon))) + ", " + std::string(trim(cut.substr(*colon + 1)));
}

}  // namespace

std::string rewrite_json_colon_arg(std::string_view arg) {
  const Source src(arg);
  // Clauses go before the colon is sought: "'a': 1 absent on null" is cut to "'a': 1" and becomes
  // "'a', 1".
  const std::string_view cut = trim_end(arg.substr(0, json_arg_cut(src, false)));
  if (auto pair = colon_pair(cut)) return *pair;
  return std::string(cut);
}

std::string split_json_object_entry(std::string_view arg) {
  const Source full(arg);
  const std::string_view cut = trim_end(arg.substr(0, json_arg_cut(full, true)));
  if (auto pair = colon_pair(cut)) return *pair;
  // A new Source is made for the shortened text, so the words of the removed clauses cannot be
  // taken for part of the entry.
  const Source src(cut);
  const auto& w = src.words();
  if (!w.empty()) {
    // KEY is optional. In "key 'a' value b" the key text starts at 3 and VALUE at 8, which gives
    // "'a', b".
    const std::size_t key_start = w[0].word() == "key" ? w[0].end : 0;
    for (const WordToken& t : w) {
      if (t.word() != "value" || t.depth != 0 || t.start < key_start) continue;
      const std::string_view key = trim(cut.substr(key_start, t.start - key_start));
      const std::string_view value = trim(cut.substr(t.end));
      if (!key.empty() && !value.empty()) return std::string(key) + ", " + std::string(value);
      // Only the first VALUE at depth 0 is tried; if either side of it is empty, the entry is
      // returned without a split.
      break;
    }
  }
  return std::string(cut);
}

}  // namespace quorlane::text
