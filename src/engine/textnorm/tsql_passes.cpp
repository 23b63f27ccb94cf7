// T-SQL: batch separators, money literals, temporal and XML clauses, query hints, TOP,
// sequence calls, XML method calls and a trailing DROP TABLE.
#include <algorithm>

#include "base/ascii.hpp"
#include "engine/textnorm/driver.hpp"
#include "engine/textnorm/pass_support.hpp"

namespace quorlane::textnorm::passes {
namespace {

using namespace text;

constexpr auto kStatementWords = word_set("with", "drop", "exec", "alter", "select", "create", "insert", "update",
                                          "delete", "declare", "execute");
constexpr auto kSystemTimeEnds = word_set("join", "left", "full", "where", "group", "order", "limit", "fetch", "union",
                                          "inner", "right", "cross", "outer", "having", "offset", "except", "intersect");

// The fullwidth cent and pound signs.
constexpr std::string_view kCent = "\xEF\xBF\xA0";
constexpr std::string_view kPound = "\xEF\xBF\xA1";

}  // namespace

PassResult strip_tsql_batches_after_go(const Source& src) {
  const auto& w = src.words();
  for (std::size_t i = 0; i + 1 < w.size(); ++i)
    if (w[i].word() == "go" && kStatementWords.contains(w[i + 1].word())) return std::string(src.text().substr(0, w[i].start));
  return unchanged(src);
}

PassResult rewrite_tsql_money_literals(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Span> spans;
  for (Cursor c(src); !c.done(); c.next()) {
    const std::size_t p = c.pos();
    std::size_t len = 0;
    if (c.ch() == '$') len = 1;
    else if (t.substr(p, 3) == kCent || t.substr(p, 3) == kPound) len = 3;
    if (len != 0 && is_money_literal_start(t, p)) spans.push_back({p, p + len});
  }
  return without(src, t, spans);
}

PassResult strip_tsql_for_system_time(const Source& src) {
  const auto& w = src.words();
  const auto stop = next_word_where(src, [](const WordToken& x) { return kSystemTimeEnds.contains(x.word()); });
  std::vector<Span> spans;
  for (std::size_t i = 0; i + 1 < w.size(); ++i) {
    if (!words_are(src, i, {"for", "system_time"})) continue;
    const std::size_t k = stop[i + 2 <= w.size() ? i + 2 : w.size()];
    spans.push_back({w[i].start, std::min(k < w.size() ? w[k].start : src.size(), enclosing_group_end(src, w[i].start))});
    ++i;
  }
  return without(src, src.text(), spans);
}

PassResult strip_tsql_for_xml_clauses(const Source& src) {
  const auto& w = src.words();
  const auto select = next_word_where(src, [](const WordToken& x) { return x.word() == "select" && x.depth == 0; });
  std::vector<Span> spans;
  for (std::size_t i = 0; i + 1 < w.size(); ++i) {
    if (w[i].word() != "for") continue;
    if (w[i + 1].word() == "browse") {
      spans.push_back({w[i].start, w[i + 1].end});
    } else if (w[i + 1].word() == "xml") {
      const std::size_t k = i + 2 < w.size() ? select[i + 2] : w.size();
      spans.push_back({w[i].start, std::min(k < w.size() ? w[k].start : src.size(), enclosing_group_end(src, w[i].start))});
    }
  }
  return without(src, src.text(), spans);
}

PassResult strip_tsql_query_option_hints(const Source& src) {
  std::vector<Span> spans;
  for (const WordToken& w : src.words())
    if (w.word() == "option")
      if (const auto g = group_after(src, w.end)) spans.push_back({w.start, g->close + 1});
  return without(src, src.text(), spans);
}

PassResult rewrite_tsql_top_modifiers(const Source& src) {
  const std::string_view t = src.text();
  // The count: a parenthesised group, a name, or digits.
  return remove_top_clauses(src, [&](std::size_t at) -> std::optional<std::size_t> {
    if (t[at] == '(') {
      const auto close = find_matching_close(src, at);
      if (!close) return std::nullopt;
      return *close + 1;
    }
    if (const auto id = read_identifier(t, at)) return id->end;
    std::size_t end = at;
    while (end < t.size() && is_ascii_digit(t[end])) ++end;
    if (end == at) return std::nullopt;
    return end;
  });
}

PassResult rewrite_tsql_next_value_for(const Source& src) {
  const std::string_view t = src.text();
  const auto& w = src.words();
  std::vector<Replacement> edits;
  for (std::size_t i = 0; i + 2 < w.size(); ++i) {
    if (!words_are(src, i, {"next", "value", "for"})) continue;
    // The name is what follows FOR, comments aside: a part in brackets or double quotes is
    // read whole, so that the whole of it goes into the call. The next word alone would be
    // past a quoted name, possibly in the next statement.
    std::size_t start = skip_whitespace(t, w[i + 2].end).value_or(t.size());
    while (const Region* r = src.region_starting_at(start)) {
      if (!r->is_comment()) break;
      start = skip_whitespace(t, r->end).value_or(t.size());
    }
    std::size_t end = start;
    while (end < t.size()) {
      const char c = t[end];
      if (is_ident_char(c) || c == '.') {
        ++end;
      } else if (c == '[' || c == '"') {
        const std::size_t close = t.find(c == '[' ? ']' : '"', end + 1);
        if (close == std::string_view::npos) {
          ++end;
          continue;
        }
        end = close + 1;
      } else {
        break;
      }
    }
    if (end == start) continue;
    edits.push_back({w[i].start, end, "__quorlane_tsql_next_value(" + std::string(trim(t.substr(start, end - start))) + ")"});
  }
  return edited(src, t, edits);
}

PassResult rewrite_tsql_method_chains(const Source& src) {
  // Every call whose receiver is untouched in one round; the outer call of a chain waits for
  // the next round, when the inner one is a plain call it reads whole.
  return repeat_until_stable(src, 8, [](const Source& s) -> std::optional<std::string> {
    const std::string_view t = s.text();
    std::vector<Replacement> edits;
    std::size_t reach = 0;  // the end of the last edit: a call touching it waits for the next round
    for (Cursor c(s); !c.done(); c.next()) {
      if (c.pos() < reach) continue;
      if (c.ch() != '.') continue;
      const std::size_t dot = c.pos();
      const auto method = read_identifier(t, dot + 1);
      if (!method) continue;
      const std::string name = base::ascii_lower(s.slice(*method));
      if (name != "getancestor" && name != "value" && name != "query") continue;
      const auto call = group_after(s, method->end);
      if (!call) continue;
      // The receiver is the whole primary before the dot: a qualified or quoted name, a
      // parenthesised query, or a chain of calls, whose own calls are rewritten first.
      const auto primary = primary_start_before(s, dot);
      if (!primary) continue;
      std::size_t start = *primary;
      if (start > 0 && t[start - 1] == '@') --start;
      if (start < reach) continue;
      const std::string_view receiver = trim(t.substr(start, dot - start));
      const std::string_view args = trim(s.slice(call->open + 1, call->close));
      std::string out = "__quorlane_tsql_" + name + "(" + std::string(receiver);
      if (!args.empty()) out.append(", ").append(args);
      out.push_back(')');
      edits.push_back({start, call->close + 1, std::move(out)});
      reach = call->close + 1;
    }
    return edited(s, t, edits);
  });
}

PassResult strip_tsql_drop_table_tail(const Source& src) {
  const auto& w = src.words();
  bool seen_select = false;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (w[i].depth != 0) continue;
    if (w[i].word() == "select") {
      seen_select = true;
      continue;
    }
    if (!seen_select || w[i].word() != "drop") continue;
    std::size_t k = i + 1;
    while (k < w.size() && w[k].depth != 0) ++k;
    if (k < w.size() && w[k].word() == "table") return std::string(trim_end(src.text().substr(0, w[i].start)));
  }
  return unchanged(src);
}

}  // namespace quorlane::textnorm::passes
