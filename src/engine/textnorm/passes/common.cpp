/*
 * Answers questions of position about one Source for the rewrite passes: where a statement or
 * clause stops, and how far the operand beside an operator reaches. Boundaries come from a Cursor
 * walk that accepts only a ';' at depth 0. Operands are found by reading characters outward, with
 * regions consulted for quoted text and matching_paren for brackets, and a name found that way
 * goes to the dotted-name helpers to gain its qualifiers. Offsets refer to the unedited text and
 * ends are exclusive, so a pass gathers its edits first and applies them together at the end.
 */
#include "engine/textnorm/passes/common.hpp"

#include <algorithm>

namespace quorlane::textnorm::passes {

using namespace text;

namespace {

bool is_name_quote(char c) { return c == '"' || c == '`'; }

// The closed quoted region that ends exactly at end (its closing quote at end - 1).
const Region* quoted_region_ending_at(const Source& src, std::size_t end) {
  if (end == 0) return nullptr;
  const Region* r = src.region_at(end - 1);
  // The character before end may lie in the middle of a region, so the region's own end must
  // agree: for 'ab' at offset 0, end 4 finds the literal and end 3 finds nothing.
  if (!r || !r->closed || r->end != end || r->is_comment() || r->kind == RegionKind::DollarQuoted) return nullptr;
  return r;
}

}  // namespace

std::vector<std::size_t> top_level_semicolons(const Source& src) {
  std::vector<std::size_t> out;
  for (Cursor c(src); !c.done(); c.next())
    if (c.ch() == ';' && src.depth_at(c.pos()) == 0) out.push_back(c.pos());
  return out;
}

std::size_t statement_end_from(const Source& src, std::size_t pos) {
  for (Cursor c(src, pos); !c.done(); c.next())
    if (c.ch() == ';' && src.depth_at(c.pos()) == 0) return c.pos();
  return src.size();
}

std::size_t clause_limit(const Source& src, std::size_t pos) {
  if (src.depth_at(pos) > 0) return enclosing_group_end(src, pos);
  return statement_end_from(src, pos);
}

bool starts_statement(const Source& src, std::size_t pos) {
  std::size_t p = pos;
  for (;;) {
    const auto q = prev_pos(src, p);
    if (!q) return true;
    const Region* r = src.region_at(*q);
    if (r && r->is_comment()) {
      p = r->start;
      continue;
    }
    return !r && src[*q] == ';';
  }
}

std::size_t dotted_name_end(const Source& src, std::size_t end) {
  const std::string_view t = src.text();
  // A dot is taken only together with a name after it. From the end of db in "db.s.*" the result
  // is the end of s, and ".*" stays outside.
  while (end + 1 < t.size() && t[end] == '.') {
    if (const auto id = read_identifier(t, end + 1)) {
      end = id->end;
    } else if (const Region* r = src.region_starting_at(end + 1); r && r->closed && is_name_quote(t[end + 1])) {
      end = r->end;
    } else {
      break;
    }
  }
  return end;
}

std::size_t dotted_name_start(const Source& src, std::size_t start) {
  const std::string_view t = src.text();
  while (start >= 2 && t[start - 1] == '.') {
    const std::size_t before = start - 1;
    if (is_ident_char(t[before - 1])) {
      std::size_t p = before;
      while (p > 0 && is_ident_char(t[p - 1])) --p;
      // Digits before the dot are no qualifier, so in "1.x" the start stays at x.
      if (!is_ident_start(t[p])) break;
      start = p;
    } else if (const Region* r = quoted_region_ending_at(src, before); r && is_name_quote(t[r->start])) {
      start = r->start;
    } else {
      break;
    }
  }
  return start;
}

std::optional<std::size_t> operand_start(const Source& src, std::size_t pos) {
  const std::string_view t = src.text();
  const auto last = prev_pos(src, pos);
  if (!last) return std::nullopt;
  const char c = t[*last];
  // Closed literals and quoted names must be accepted before the opaque test below, which turns
  // down what is left, such as a comment. Only a quoted name can have qualifiers; a string literal
  // starts at its own quote.
  if (const Region* r = quoted_region_ending_at(src, *last + 1)) {
    return is_name_quote(t[r->start]) ? dotted_name_start(src, r->start) : r->start;
  }
  if (src.is_opaque(*last)) return std::nullopt;
  if (c == ')') {
    const auto open = src.matching_paren(*last);
    if (!open) return std::nullopt;
    // A call's name stands right against its bracket.
    if (*open > 0 && is_ident_char(t[*open - 1])) {
      std::size_t p = *open;
      while (p > 0 && is_ident_char(t[p - 1])) --p;
      if (is_ident_start(t[p])) return dotted_name_start(src, p);
    }
    return open;
  }
  // Dots join the run, so 1.5e3 is taken whole from its first digit.
  if (is_ascii_digit(c)) {
    std::size_t p = *last + 1;
    while (p > 0 && (is_ident_char(t[p - 1]) || t[p - 1] == '.')) --p;
    // A run that begins with a letter is a name ending in a digit.
    if (is_ident_start(t[p])) return dotted_name_start(src, p);
    return p;
  }
  if (is_ident_char(c)) {
    // The run ends in a character that is no digit, so skipping its leading digits always leaves a
    // name: "2ab" gives the start of ab.
    std::size_t p = *last + 1;
    while (p > 0 && is_ident_char(t[p - 1])) --p;
    while (p < *last && is_ascii_digit(t[p])) ++p;
    return dotted_name_start(src, p);
  }
  return std::nullopt;
}

std::optional<std::size_t> operand_end(const Source& src, std::size_t pos) {
  const std::string_view t = src.text();
  if (pos >= t.size()) return std::nullopt;
  const char c = t[pos];
  if (c == '\'' || is_name_quote(c)) {
    const Region* r = src.region_starting_at(pos);
    if (!r || !r->closed) return std::nullopt;
    return c == '\'' ? r->end : dotted_name_end(src, r->end);
  }
  if (src.is_opaque(pos)) return std::nullopt;
  if (c == '(') {
    const auto close = src.matching_paren(pos);
    return close ? std::optional<std::size_t>(*close + 1) : std::nullopt;
  }
  if (is_ascii_digit(c) || (c == '.' && pos + 1 < t.size() && is_ascii_digit(t[pos + 1]))) {
    std::size_t end = pos;
    while (end < t.size() && (is_ascii_digit(t[end]) || t[end] == '.' || t[end] == '_')) ++end;
    return end;
  }
  if (const auto id = read_identifier(t, pos)) {
    const std::size_t end = dotted_name_end(src, id->end);
    // White space may stand before the bracket here, so "f (x)" is one operand, whereas
    // operand_start wants the name to touch it. When the bracket has no partner, the name alone is
    // the operand.
    if (const auto open = next_pos(src, end); open && t[*open] == '(')
      if (const auto close = src.matching_paren(*open)) return *close + 1;
    return end;
  }
  return std::nullopt;
}

std::vector<std::optional<std::size_t>> last_word_in_group_run(const Source& src) {
  const auto& w = src.words();
  std::vector<std::optional<std::size_t>> out(w.size());
  // last[d]: the rightmost word at depth d seen so far (walking backwards) with no word of a
  // lower depth after it; `top` bounds the depths set.
  std::vector<std::optional<std::size_t>> last;
  for (std::size_t i = w.size(); i > 0; --i) {
    const std::size_t k = i - 1;
    const std::size_t d = w[k].depth;
    if (last.size() <= d) last.resize(d + 1);
    out[k] = last[d];
    // A shallower word ends every deeper run. For "a (b c) d (e)", with words numbered from 0, a
    // gets 3 and b gets 2, while c, d and e get nothing: e is not carried over to the group of b
    // and c.
    for (std::size_t e = d + 1; e < last.size(); ++e) last[e].reset();
    last.resize(d + 1);
    if (!last[d]) last[d] = k;
  }
  return out;
}

std::vector<Replacement> null_predicate_words(const Source& src) {
  std::vector<Replacement> edits;
  for (std::size_t i = 0; i < src.words().size(); ++i) {
    const WordToken w = src.words()[i];
    const bool isnull = w.word() == "isnull";
    if ((!isnull && w.word() != "notnull") || named_word(src, i)) continue;
    // ISNULL(a, b) is a call of that name, not the postfix predicate.
    if (next_char(src, w.end) == '(') continue;
    edits.push_back({w.start, w.end, isnull ? "IS NULL" : "IS NOT NULL"});
  }
  return edits;
}

std::vector<Span> number_underscores(const Source& src, bool all) {
  const std::string_view t = src.text();
  std::vector<Span> spans;
  for (Cursor c(src); !c.done(); c.next()) {
    const std::size_t p = c.pos();
    // A number starts at a digit with no name character or dot before it, so the digits and '_' of
    // col1_2 are left alone.
    if (!is_ascii_digit(t[p]) || (p > 0 && (is_ident_char(t[p - 1]) || t[p - 1] == '.'))) continue;
    std::size_t end = p;
    while (end < t.size() && (is_ascii_digit(t[end]) || t[end] == '.' || t[end] == '_')) ++end;
    for (std::size_t k = p; k < end; ++k)
      if (t[k] == '_' && (all || (is_ascii_digit(t[k - 1]) && k + 1 < end && is_ascii_digit(t[k + 1]))))
        spans.push_back({k, k + 1});
    // The loop's own next() then steps to end, the first character after the number.
    c.seek(end - 1);
  }
  return spans;
}

std::optional<std::string> apply_innermost(const Source& src, std::vector<Replacement> edits) {
  if (edits.empty()) return std::nullopt;
  // With equal starts the longer edit sorts first, so a container always comes before what it
  // contains, as the loop below requires.
  std::stable_sort(edits.begin(), edits.end(), [](const Replacement& a, const Replacement& b) {
    return a.start != b.start ? a.start < b.start : a.end > b.end;
  });
  std::vector<bool> dropped(edits.size(), false);
  std::vector<std::size_t> open;  // edits that may still contain a later one
  for (std::size_t i = 0; i < edits.size(); ++i) {
    while (!open.empty() && edits[open.back()].end <= edits[i].start) open.pop_back();
    for (std::size_t k : open)
      if (edits[i].end <= edits[k].end) dropped[k] = true;
    open.push_back(i);
  }
  std::vector<Replacement> kept;
  for (std::size_t i = 0; i < edits.size(); ++i)
    if (!dropped[i]) kept.push_back(std::move(edits[i]));
  return edited(src, src.text(), kept);
}

}  // namespace quorlane::textnorm::passes
