/*
 * Finds where the expression beside an operator starts or ends, reads paths and list types, and
 * builds names from type text. The searches take a position in a Source, change nothing, and give
 * nothing when the text there has another form. Forward readers take a head and extend it to the
 * right; backward ones collect the parts from the operator to the left. Bracket groups are jumped
 * as a whole through the matching searches, so their contents are not read as part of the path.
 */
#include "engine/text/operands.hpp"

#include "base/unicode.hpp"
#include "engine/text/chars.hpp"
#include "engine/text/scan.hpp"

namespace quorlane::text {
namespace {

// An unclosed quote is refused because its region has no real end to go on from. Comments and
// dollar quotes are refused too, so neither counts as an operand.
bool is_quote_region(const Region& r) {
  return r.closed && (r.kind == RegionKind::SingleQuoted || r.kind == RegionKind::DoubleQuoted ||
                      r.kind == RegionKind::Backticked);
}

// After a primary that ends at `end`: its .part, [subscript] and call suffixes.
std::size_t primary_suffixes(const Source& src, std::size_t end, bool after_name) {
  const std::string_view text = src.text();
  while (end < text.size()) {
    const char c = text[end];
    // Arguments may follow only a name, so f(x)(y) ends after the first group. For f(x).a[0] the
    // end moves from 1 to 4, 6 and 9.
    if (c == '(' && after_name) {
      const auto close = find_matching_close(src, end);
      if (!close) break;
      end = *close + 1;
      after_name = false;
    } else if (c == '[') {
      const auto close = find_matching_close(src, end, '[', ']');
      if (!close) break;
      end = *close + 1;
      after_name = false;
    } else if (c == '.' && end + 1 < text.size()) {
      if (const auto id = read_identifier(text, end + 1)) {
        end = id->end;
        after_name = true;
      } else if (const Region* r = src.region_starting_at(end + 1); r && is_quote_region(*r)) {
        end = r->end;
        after_name = true;
      } else {
        break;
      }
    } else {
      break;
    }
  }
  return end;
}

}  // namespace

std::optional<std::size_t> primary_end_at(const Source& src, std::size_t pos) {
  const std::string_view text = src.text();
  if (pos >= text.size()) return std::nullopt;
  const char c = text[pos];
  if (const Region* r = src.region_starting_at(pos)) {
    if (!is_quote_region(*r)) return std::nullopt;
    // A double-quoted or backticked name can be called, a string literal cannot: 'x'(1) ends after
    // the closing quote.
    return primary_suffixes(src, r->end, r->kind != RegionKind::SingleQuoted);
  }
  if (c == '(') {
    const auto close = find_matching_close(src, pos);
    if (!close) return std::nullopt;
    return primary_suffixes(src, *close + 1, false);
  }
  // Numbers take no suffixes. In 1.5e-3 the loop goes from the e at 3 over the sign and ends at 6;
  // in 1e-x no digit follows the sign, so the number ends at 2.
  if (is_ascii_digit(c) || (c == '.' && pos + 1 < text.size() && is_ascii_digit(text[pos + 1]))) {
    std::size_t end = pos;
    while (end < text.size() && (is_ident_char(text[end]) || text[end] == '.')) {
      // An exponent's sign belongs to the number.
      if ((text[end] == 'e' || text[end] == 'E') && end + 1 < text.size() && (text[end + 1] == '+' || text[end + 1] == '-') &&
          end + 2 < text.size() && is_ascii_digit(text[end + 2]))
        end += 2;
      ++end;
    }
    return end;
  }
  if (const auto id = read_identifier(text, pos)) return primary_suffixes(src, id->end, true);
  return std::nullopt;
}

std::optional<std::size_t> primary_start_before(const Source& src, std::size_t pos) {
  const std::string_view text = src.text();
  const auto end = end_before_whitespace(text, pos);
  if (!end) return std::nullopt;
  std::size_t p = *end;
  bool any = false;
  // Each round takes one part from the right. For a.f(x) the group comes first, then f, and the
  // dot leads on to a, giving 0.
  while (p > 0) {
    const char c = text[p - 1];
    if (const Region* r = src.region_at(p - 1)) {
      // A quoted name or literal that ends here.
      if (!is_quote_region(*r) || r->end != p) break;
      p = r->start;
    } else if (c == ')') {
      const auto open = find_matching_open(src, p - 1);
      if (!open) return std::nullopt;
      p = *open;
      any = true;
      // A call: its name follows on the next round.
      if (p > 0 && is_ident_char(text[p - 1])) continue;
      // With no name character touching its '(', the group is the whole primary, so f (x) starts
      // at the bracket.
      break;
    } else if (c == ']') {
      const auto open = find_matching_open(src, p - 1, '[', ']');
      if (!open) return std::nullopt;
      p = *open;
      any = true;
      continue;
    } else if (is_ident_char(c)) {
      while (p > 0 && is_ident_char(text[p - 1])) --p;
    } else {
      break;
    }
    any = true;
    // A qualified part: go on before the dot.
    if (p > 0 && text[p - 1] == '.' && !src.is_opaque(p - 1)) {
      --p;
      continue;
    }
    break;
  }
  if (!any || p == *end) return std::nullopt;
  return p;
}

std::optional<std::size_t> find_cast_operand_start(const Source& src, std::size_t pos) {
  const std::string_view text = src.text();
  const auto end = end_before_whitespace(text, pos);
  if (!end) return std::nullopt;
  // A literal that ends right there.
  if (text[*end - 1] == '\'') {
    if (const Region* r = src.region_at(*end - 1); r && r->kind == RegionKind::SingleQuoted && r->closed && r->end == *end)
      return r->start;
  }
  // CASE ... END at the depth of the cast.
  if (const auto last = src.last_word_before(*end); last && src.words()[*last].end == *end && src.words()[*last].word() == "end") {
    // Only words at the cast's own depth count, so a CASE inside parentheses cannot pair with this
    // END.
    const std::size_t depth = src.depth_at(pos);
    const auto& words = src.words();
    if (words[*last].depth == depth) {
      // level counts the ENDs still without a CASE. In case when a then case when b then 1 end end
      // it goes 1, 2, 1, 0, and the outer CASE is the start. If it never reaches 0, the path scan
      // below takes end as a plain name.
      std::size_t level = 1;
      for (std::size_t k = *last; k > 0;) {
        --k;
        if (words[k].depth != depth) continue;
        if (words[k].word() == "end") {
          ++level;
        } else if (words[k].word() == "case" && --level == 0) {
          return words[k].start;
        }
      }
    }
  }
  // A path: names, dots and [...] groups.
  std::size_t p = *end;
  while (p > 0) {
    const char c = text[p - 1];
    if (is_ident_char(c) || c == '.') {
      --p;
    } else if (c == ']') {
      const auto open = find_matching_open(src, p - 1, '[', ']');
      if (!open) return std::nullopt;
      p = *open;
    } else {
      break;
    }
  }
  if (p == 0) return pos != 0 ? std::optional<std::size_t>(0) : std::nullopt;
  return p < pos ? std::optional<std::size_t>(p) : std::nullopt;
}

std::optional<Operand> parse_variant_path(const Source& src, std::size_t pos) {
  const std::string_view text = src.text();
  if (pos == 0 || pos > text.size()) return std::nullopt;
  const std::size_t before = prev_char_boundary(text, pos);
  if (is_white_space_at(text, before)) return std::nullopt;
  std::size_t start;
  if (text[before] == ')') {
    const auto open = find_matching_open(src, before);
    if (!open) return std::nullopt;
    // The group has to be the argument list of a call: for parse_json(s):a, with pos at 13, the
    // start is 0. Without a word before it there is no operand.
    const auto name = word_before(text, *open);
    if (!name) return std::nullopt;
    start = name->start;
  } else {
    start = pos;
    while (start > 0 && (is_ident_char(text[start - 1]) || text[start - 1] == '.')) --start;
    if (start == pos) return std::nullopt;
  }
  return Operand{start, trim(text.substr(start, pos - start))};
}

std::optional<Path> variant_path_segments(const Source& src, std::size_t pos) {
  const std::string_view text = src.text();
  const auto start = skip_whitespace(text, pos);
  if (!start) return std::nullopt;
  if (text[*start] == '[') {
    const auto close = find_matching_close(src, *start, '[', ']');
    if (!close) return std::nullopt;
    // A bracket key ends the path at once: ['k'].b yields 'k' with its own quotes, and .b stays
    // unread.
    return Path{*close + 1, std::string(trim(text.substr(*start + 1, *close - *start - 1)))};
  }
  const auto first = read_identifier_dollar(text, *start);
  if (!first) return std::nullopt;
  std::string path(src.slice(*first));
  std::size_t end = first->end;
  while (end < text.size()) {
    if (text[end] == '.') {
      const auto next = read_identifier_dollar(text, end + 1);
      // A dot without a name after it is left outside the path, whereas an unclosed subscript
      // makes the whole reading fail.
      if (!next) break;
      path.push_back('.');
      path.append(src.slice(*next));
      end = next->end;
    } else if (text[end] == '[') {
      const auto close = find_matching_close(src, end, '[', ']');
      if (!close) return std::nullopt;
      path.append(text.substr(end, *close + 1 - end));
      end = *close + 1;
    } else {
      break;
    }
  }
  // For v:a.b[0] with pos at 2, end is 8 and the text is 'a.b[0]', quotes included.
  return Path{end, "'" + path + "'"};
}

std::optional<std::size_t> list_type_end(const Source& src, std::size_t pos) {
  const std::string_view text = src.text();
  const auto type = read_identifier(text, pos);
  if (!type) return std::nullopt;
  std::size_t p = type->end;
  // An unclosed group leaves p before the '(', where no identifier can be read, so the result is
  // nothing. varchar(10) list moves p from 7 to 11 and returns 16.
  if (const auto open = skip_whitespace(text, p); open && text[*open] == '(') {
    if (const auto close = find_matching_close(src, *open)) p = *close + 1;
  }
  const auto word_start = skip_whitespace(text, p);
  if (!word_start) return std::nullopt;
  const auto word = read_identifier(text, *word_start);
  // LIST has to be the very next word, so double precision list fails from double but matches from
  // precision.
  if (!word || !equals_ignore_case(src.slice(*word), "list")) return std::nullopt;
  return word->end;
}

std::optional<std::size_t> alias_paren_group(const Source& src, std::size_t pos) {
  const std::string_view text = src.text();
  auto name = read_identifier(text, pos);
  if (!name) name = digit_word_at(text, pos);
  if (!name) return std::nullopt;
  const auto as_start = skip_whitespace(text, name->end);
  if (!as_start) return std::nullopt;
  const auto as = read_identifier(text, *as_start);
  if (!as || !equals_ignore_case(src.slice(*as), "as")) return std::nullopt;
  const auto open = skip_whitespace(text, as->end);
  if (!open || text[*open] != '(') return std::nullopt;
  return find_matching_close(src, *open);
}

namespace {

// Collapsing and lower-casing come before the encoding, so spellings of a type that differ only in
// case or spacing share one name: Int List and int list both end in 696e74206c697374.
std::string encoded_name(std::string_view prefix, std::string_view type_text) {
  return std::string(prefix) + hex_encode(base::to_lower_full(collapse_whitespace(type_text)));
}

}  // namespace

std::string make_row_alias(std::string_view type_text) { return encoded_name("__quorlane_cast_row_", type_text); }

std::string materialize_list_cast_name(std::string_view type_text) {
  return encoded_name("__quorlane_materialize_list_cast_", type_text);
}

}  // namespace quorlane::text
