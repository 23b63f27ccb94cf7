// The Teradata, ClickHouse, SQLite and Redshift passes of the driver's share.
#include <algorithm>

#include "engine/textnorm/driver.hpp"
#include "engine/textnorm/pass_support.hpp"

namespace quorlane::textnorm::passes {

using namespace text;

namespace {

constexpr bool is_value_stop(char c) {
  return c == '(' || c == '*' || c == '+' || c == ',' || c == '-' || c == '/' || c == '=';
}

// Where the value of a Teradata type suffix `value (DATE)` starts, for a value that ends
// at `end`: a literal, a parenthesised group with the name of its call, or a run of
// characters back to white space or an operator.
std::optional<std::size_t> teradata_value_start(const Source& src, std::size_t end) {
  const std::string_view t = src.text();
  const char last = t[end - 1];
  if (last == '\'' || last == '"') {
    const Region* r = src.region_at(end - 1);
    if (r && r->end == end) return r->start;
    return std::nullopt;
  }
  if (last == ')') {
    // A call or group as the value: taken whole, so that the cast never cuts into it.
    const auto open = find_matching_open(src, end - 1);
    if (!open) return std::nullopt;
    if (const auto name = word_before(t, *open)) return name->start;
    return open;
  }
  std::size_t start = end;
  while (start > 0) {
    const std::size_t prev = prev_char_boundary(t, start);
    if (is_white_space_at(t, prev) || is_value_stop(t[prev])) break;
    start = prev;
  }
  return start;
}

// The end of the last word before the next WHERE, FROM or AS after word i; the end of the
// text's last word when none follows; word i's own end when it is the last.
std::size_t end_before_where_from_as(const Source& src, const std::vector<std::uint32_t>& next_stop, std::size_t i) {
  const auto& w = src.words();
  if (i + 1 >= w.size()) return w[i].end;
  const std::size_t k = next_stop[i + 1];
  if (k >= w.size()) return w.back().end;
  return w[k - 1].end;
}

}  // namespace

PassResult rewrite_teradata_casts(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Replacement> edits;
  std::size_t k = 0, paren = 0;  // the first word after the '(', and the parentheses, met in order
  for (Cursor c(src); !c.done(); c.next()) {
    if (c.ch() != '(') continue;
    const auto close = src.matching_paren(c.pos(), paren);
    if (!close) continue;
    while (k < src.words().size() && src.words()[k].start < c.pos() + 1) ++k;
    if (k >= src.words().size() || src.words()[k].end > *close) continue;
    const std::string_view first = src.words()[k].word();
    const char* type = first == "smallint" ? "SMALLINT" : first == "date" ? "DATE" : nullptr;
    if (!type) continue;
    const auto value_end = end_before_whitespace(t, c.pos());
    if (!value_end) continue;
    const auto value_start = teradata_value_start(src, *value_end);
    if (!value_start) continue;
    const std::string_view value = trim(src.slice(*value_start, *value_end));
    if (value.empty()) continue;
    edits.push_back({*value_start, *close + 1, "CAST(" + std::string(value) + " AS " + type + ")"});
  }
  // The second phase reads the first one's text, when it changed anything.
  std::optional<std::string> changed;
  std::optional<Source> reread;
  if (!edits.empty()) {
    changed = apply_replacements(t, edits);
    reread.emplace(*changed);
  }
  const Source& s = reread ? *reread : src;
  const std::string_view first = s.text();
  const auto& w = s.words();
  const auto stop = next_word_where(s, [](const WordToken& x) {
    return x.word() == "where" || x.word() == "from" || x.word() == "as";
  });
  std::vector<Span> spans;
  for (std::size_t i = 0; i + 1 < w.size(); ++i) {
    if (w[i].word() == "date" && w[i + 1].word() == "format") {
      std::size_t end = end_before_where_from_as(s, stop, i + 1);
      if (const auto quote = skip_whitespace(first, w[i + 1].end); quote && first[*quote] == '\'') {
        if (const auto lit_end = skip_string_literal(s, *quote)) {
          end = *lit_end;
          const bool paren_between = s.slice(w[i].end, w[i + 1].start).find('(') != std::string_view::npos;
          if (const auto after = skip_whitespace(first, *lit_end); paren_between && after && first[*after] == ')')
            end = *after + 1;
        }
      }
      spans.push_back({w[i].end, end});
    } else if (w[i].word() == "character" && w[i + 1].word() == "set") {
      spans.push_back({w[i].start, end_before_where_from_as(s, stop, i + 1)});
    }
  }
  if (spans.empty()) return changed ? std::move(*changed) : unchanged(src);
  return without(src, first, spans);
}

PassResult rewrite_top_with_ties(const Source& src) {
  const std::string_view t = src.text();
  return remove_top_clauses(src, [&](std::size_t at) -> std::optional<std::size_t> {
    std::size_t end = at;
    while (end < t.size() && (is_ascii_digit(t[end]) || t[end] == '.')) ++end;
    if (end == at) return std::nullopt;
    return end;
  });
}

PassResult merge_prewhere_into_where(const Source& src) {
  const std::string_view t = src.text();
  const auto& w = src.words();
  const auto pre = std::find_if(w.begin(), w.end(), [](const WordToken& x) { return x.word() == "prewhere"; });
  if (pre == w.end()) return unchanged(src);
  const auto i = static_cast<std::size_t>(pre - w.begin());
  const auto next = next_clause_token_with_format(src, i + 1);
  const std::string_view condition = src.slice(w[i].end, next ? w[*next].start : t.size());
  if (is_all_whitespace(condition)) return unchanged(src);
  if (next && w[*next].word() == "where") {
    const auto after = next_clause_token_with_format(src, *next + 1);
    const std::string_view where = src.slice(w[*next].end, after ? w[*after].start : t.size());
    if (is_all_whitespace(where)) return unchanged(src);
    std::string out(t.substr(0, w[i].start));
    out.append("WHERE ").append(trim(condition)).append(" AND ").append(trim(where));
    if (after) out.append(" ").append(t.substr(w[*after].start));
    return out;
  }
  const Replacement edit{w[i].start, w[i].end, "WHERE"};
  return edited(src, t, {&edit, 1});
}

PassResult rewrite_sqlite_bitnot(const Source& src) {
  return repeat_until_stable(src, 16, [](const Source& s) -> std::optional<std::string> {
    const std::string_view t = s.text();
    auto in_run = [](char c) { return is_ident_char(c) || c == '.'; };
    std::vector<Replacement> edits;
    std::size_t reach = 0;  // the end of the last edit: an operand's own '~' waits for the next round
    for (Cursor c(s); !c.done(); c.next()) {
      if (c.pos() < reach) continue;
      if (c.ch() != '~') continue;
      const auto at = skip_whitespace(t, c.pos() + 1);
      if (!at) continue;
      std::optional<std::size_t> end;
      if (t[*at] == '(') {
        if (const auto close = s.matching_paren(*at)) end = *close + 1;
      } else if (in_run(t[*at])) {
        std::size_t p = *at;
        while (p < t.size() && in_run(t[p])) ++p;
        end = p;
        if (p < t.size() && t[p] == '(') {
          const auto close = s.matching_paren(p);
          end = close ? std::optional<std::size_t>(*close + 1) : std::nullopt;
        }
      }
      if (!end) continue;
      edits.push_back({c.pos(), *end, "__quorlane_sqlite_bitnot(" + std::string(trim(s.slice(*at, *end))) + ")"});
      reach = *end;
    }
    return edited(s, t, edits);
  });
}

PassResult redshift_token_rewrite(const Source& src) {
  std::vector<Replacement> edits;
  for (const WordToken& w : src.words())
    if (w.word() == "minus") edits.push_back({w.start, w.end, "EXCEPT"});
  return edited(src, src.text(), edits);
}

PassResult rewrite_convert_calls(const Source& src) {
  std::vector<Replacement> edits;
  for (const WordToken& w : src.words()) {
    if (w.word() != "convert") continue;
    const auto g = group_after(src, w.end);
    if (!g) continue;
    const auto items = split_top_level(src, {g->open + 1, g->close});
    if (items.size() != 2) continue;
    edits.push_back({w.start, g->close + 1,
                     "CAST(" + std::string(src.slice(items[1])) + " AS " + std::string(src.slice(items[0])) + ")"});
  }
  return edited(src, src.text(), edits);
}

}  // namespace quorlane::textnorm::passes
