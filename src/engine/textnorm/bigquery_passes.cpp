// BigQuery: template and hash comments, ML calls, GROUPING SETS, PIVOT, numeric aliases,
// chained calls and pipe set operations.
#include "base/ascii.hpp"
#include "engine/textnorm/driver.hpp"
#include "engine/textnorm/pass_support.hpp"
#include "engine/textnorm/passes/bracketed_names.hpp"
#include "engine/textnorm/shared_steps.hpp"

namespace quorlane::textnorm {

using namespace text;

// Turns a printf-style format into plain text by putting a sample value for each directive it
// knows: "%s.t%d" becomes "project.t1". A pair is consumed as one, so "%%d" gives "%d" and the d
// is not read as a directive. A '%' at the very end is copied.
std::string rewrite_percent_directives(std::string_view format) {
  std::string out;
  out.reserve(format.size());
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%' || i + 1 >= format.size()) {
      out.push_back(format[i]);
      continue;
    }
    const char d = format[i + 1];
    if (d == 'd' || d == 'f' || d == 'i') {
      out.push_back('1');
      ++i;
    } else if (d == 's') {
      out.append("project");
      ++i;
    } else if (d == '%') {
      out.push_back('%');
      ++i;
    } else {
      out.push_back('%');
    }
  }
  return collapse_whitespace(out);
}

namespace passes {
namespace {

// Where a '#' comment that reaches the end of the text really ends, on one-line text: the
// first of these that the rest of the text holds outside strings and quoted names.
std::size_t hash_comment_end_without_break(const Source& src, std::size_t hash) {
  const std::string_view t = src.text();
  // The search is case-sensitive. Opacity is tested at at + 1 because the later markers begin with
  // a blank: the word's first letter, not the blank, must lie outside the regions.
  auto next = [&](std::string_view marker, std::size_t from) {
    std::size_t at = t.find(marker, from);
    while (at != std::string_view::npos && src.is_opaque(at + 1)) at = t.find(marker, at + 1);
    return at;
  };
  for (std::size_t a = next("ARRAY", hash + 1); a != std::string_view::npos; a = next("ARRAY", a + 1)) {
    const auto open = skip_whitespace(t, a + 5);
    if (!open || t[*open] != '(') continue;
    const auto before = skip_whitespace_backward(t, a);
    // An ARRAY call right after the '#', a ',' or a '(' is not taken as the end of the comment; in
    // "# ids ARRAY(" the comment is cut before ARRAY.
    if (before && *before > hash && t[*before] != ',' && t[*before] != '(') return a;
  }
  // The comment ends at the word, the blank before it going with the comment.
  for (std::string_view marker : {" AND ", " GROUP BY ", " UNION ALL ", " LEFT JOIN "})
    if (const std::size_t at = next(marker, hash + 1); at != std::string_view::npos) return at + 1;
  return t.size();
}

}  // namespace

std::vector<Span> jinja_comments(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Span> spans;
  if (t.find("{#") == std::string_view::npos) return spans;
  Cursor c(src);
  while (!c.done()) {
    if (c.ch() == '{' && c.pos() + 1 < t.size() && t[c.pos() + 1] == '#') {
      // The search starts after both opening characters, so the '#' of "{#}" does not close it. An
      // opening that never closes is left in the text.
      if (const std::size_t close = t.find("#}", c.pos() + 2); close != std::string_view::npos) {
        spans.push_back({c.pos(), close + 2});
        c.seek(close + 2);
        continue;
      }
    }
    c.next();
  }
  return spans;
}

PassResult strip_bigquery_jinja_comments(const Source& src) {
  return without(src, src.text(), jinja_comments(src));
}

PassResult strip_bigquery_hash_comments(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Span> spans;
  std::size_t covered = 0;  // a '#' inside a comment already found starts nothing new
  // The Cursor steps over regions, so a '#' is seen here only where the lexicon does not already
  // read it as a comment.
  for (Cursor c(src); !c.done(); c.next()) {
    if (c.ch() != '#' || c.pos() < covered) continue;
    const std::size_t hash = c.pos();
    // The line break stays outside the span, so the lines around the comment do not run together.
    // Only when no break follows is the end looked for by markers.
    const std::size_t eol = t.find_first_of("\r\n", hash + 1);
    const std::size_t end = eol != std::string_view::npos ? eol : hash_comment_end_without_break(src, hash);
    spans.push_back({hash, end});
    covered = end;
  }
  return without(src, t, spans);
}

PassResult rewrite_bigquery_ml_model_args(const Source& src) {
  const auto& w = src.words();
  std::vector<Span> spans;
  // Words alone are compared, so the dot and parenthesis of ML.PREDICT(MODEL m) play no part; just
  // the MODEL goes, and the call and its arguments stay.
  for (std::size_t i = 0; i + 2 < w.size(); ++i)
    if (w[i].word() == "ml" && (w[i + 1].word() == "predict" || w[i + 1].word() == "weights") && w[i + 2].word() == "model")
      spans.push_back({w[i + 2].start, w[i + 2].end});
  return without(src, src.text(), spans);
}

PassResult rewrite_bigquery_grouping_sets(const Source& src) {
  const auto& w = src.words();
  std::vector<Replacement> edits;
  for_each_grouping_sets(src, [&](std::size_t i, const Group& g) {
    for (const Span& item : split_top_level(src, {g.open + 1, g.close})) {
      // The first set that is not empty stands for the whole list: ((), (a, b), (a)) leaves (a,
      // b). Where all are empty nothing is edited.
      if (src.slice(item) == "()") continue;
      // Words i and i + 1 stay; the edit runs from the word after them through the closing
      // parenthesis.
      edits.push_back({w[i + 2].start, g.close + 1, std::string(src.slice(item))});
      break;
    }
  });
  return edited(src, src.text(), edits);
}

PassResult strip_bigquery_pivot_clauses(const Source& src) {
  std::vector<Span> spans;
  for (const WordToken& w : src.words()) {
    if (w.word() != "pivot") continue;
    // Without a group after it, pivot is taken for an ordinary name and kept. An alias behind the
    // group is removed together with it.
    const auto g = group_after(src, w.end);
    if (!g) continue;
    spans.push_back({w.start, read_alias(src, g->close + 1).value_or(g->close + 1)});
  }
  return without(src, src.text(), spans);
}

PassResult quote_bigquery_numeric_aliases(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Replacement> edits;
  for (const WordToken& w : src.words()) {
    if (w.word() != "as") continue;
    const auto at = skip_whitespace(t, w.end);
    // AS 2024 becomes AS `2024`. An alias already in quotes does not start with a digit, so a
    // second run changes nothing.
    if (!at || !is_ascii_digit(t[*at])) continue;
    const Span alias = *digit_word_at(t, *at);
    edits.push_back({alias.start, alias.end, "`" + std::string(src.slice(alias)) + "`"});
  }
  return edited(src, t, edits);
}

// Moves the receiver of a dotted call into its first argument, for receivers that are a quoted
// literal or name or a parenthesised group. Each round works on the text the last one left:
// ('ab').f().g() first becomes (f('ab')).g(), then g(f('ab')), where no receiver is left.
PassResult rewrite_bigquery_chained_calls(const Source& src) {
  return repeat_until_stable(src, 16, [](const Source& s) -> std::optional<std::string> {
    const std::string_view t = s.text();
    std::vector<Replacement> edits;
    std::size_t pos = 0;
    std::size_t hint = 0, paren = 0;
    while (pos < t.size()) {
      const char c = t[pos];
      std::size_t receiver_end;
      const Region* r = s.region_starting_at(pos, hint);
      const bool quoted = r && (r->kind == RegionKind::SingleQuoted || r->kind == RegionKind::DoubleQuoted ||
                                r->kind == RegionKind::Backticked);
      if (quoted) {
        if (!r->closed) break;
        receiver_end = r->end;
        const auto next = skip_whitespace(t, receiver_end);
        if (!next || t[*next] != '.') {
          pos = receiver_end;
          continue;
        }
      } else if (r) {
        pos = r->end;
        continue;
      } else if (c == '(' && pos > 0 && is_ident_char(t[pos - 1])) {
        // A call's arguments are no receiver: (x).f().g() chains g on (x).f() once that is
        // rewritten, never on the empty group of f.
        ++pos;
        continue;
      } else if (c == '(') {
        // pos is outside every region here: the '(' has its partner in the Source.
        const auto close = s.matching_paren(pos, paren);
        if (!close) break;
        receiver_end = *close + 1;
        const auto next = skip_whitespace(t, receiver_end);
        if (!next || t[*next] != '.') {
          // One step only, so that receivers inside the group are still found; a literal above is
          // passed whole.
          ++pos;
          continue;
        }
      } else {
        ++pos;
        continue;
      }
      // Both receiver branches have moved on where nothing follows, so a value is there, and it is
      // the dot.
      const std::size_t dot = *skip_whitespace(t, receiver_end);
      const auto name_start = skip_whitespace(t, dot + 1);
      const auto name = name_start ? read_identifier(t, *name_start) : std::nullopt;
      const auto call = name ? group_after(s, name->end) : std::nullopt;
      if (!call) {
        // Inside a parenthesised receiver the scan goes on; a literal stays opaque.
        pos = quoted ? receiver_end : pos + 1;
        continue;
      }
      std::string_view receiver = s.slice(pos, receiver_end);
      // One outer pair is dropped, as the new argument list supplies its own; a literal keeps its
      // quotes.
      if (receiver.size() >= 2 && receiver.front() == '(' && receiver.back() == ')')
        receiver = receiver.substr(1, receiver.size() - 2);
      receiver = trim(receiver);
      const std::string_view args = trim(s.slice(call->open + 1, call->close));
      std::string out = std::string(s.slice(*name)) + "(" + std::string(receiver);
      if (!args.empty()) out.append(", ").append(args);
      out.push_back(')');
      // A bare f(x) is not a receiver in this scan, so the result is wrapped where another dot
      // follows.
      if (next_non_whitespace_char(t, call->close + 1) == '.') out = "(" + out + ")";
      // A call inside this one, or one that takes it as its receiver, waits for the next round.
      edits.push_back({pos, call->close + 1, std::move(out)});
      pos = call->close + 1;
    }
    return edited(s, t, edits);
  });
}

// Writes a pipe set operation as plain ones, repeating the operator before each operand: "|> union
// all (from a), (select 1)" becomes " union all SELECT * from a union all select 1". Set
// operations nested in an operand are left to the next round.
PassResult rewrite_bigquery_pipe_set_ops(const Source& src) {
  return repeat_until_stable(src, 16, [](const Source& s) -> std::optional<std::string> {
    const std::string_view t = s.text();
    std::vector<Replacement> edits;
    std::size_t reach = 0;  // the end of the last edit: what lies inside it waits for the next round
    for (Cursor c(s); !c.done(); c.next()) {
      if (c.pos() < reach) continue;
      if (c.ch() != '|' || c.pos() + 1 >= t.size() || t[c.pos() + 1] != '>') continue;
      const std::size_t bar = c.pos();
      const auto op_start = skip_whitespace(t, bar + 2);
      const auto op = op_start ? read_identifier(t, *op_start) : std::nullopt;
      if (!op) continue;
      const std::string op_word = base::ascii_lower(s.slice(*op));
      if (op_word != "union" && op_word != "except" && op_word != "intersect") continue;
      std::size_t op_end = op->end;
      if (const auto q = skip_whitespace(t, op_end)) {
        if (const auto qid = read_identifier(t, *q);
            qid && (equals_ignore_case(s.slice(*qid), "all") || equals_ignore_case(s.slice(*qid), "distinct")))
          op_end = qid->end;
      }
      const std::string_view op_text = trim(s.slice(op->start, op_end));
      auto p = skip_whitespace(t, op_end);
      if (!p) continue;
      if (const auto by = read_identifier(t, *p); by && equals_ignore_case(s.slice(*by), "by")) {
        const auto after_by = skip_whitespace(t, by->end);
        const auto what = after_by ? read_identifier(t, *after_by) : std::nullopt;
        if (!what) continue;
        // BY NAME is stepped over and does not appear in the output, because op_text ends at
        // op_end.
        if (equals_ignore_case(s.slice(*what), "name")) {
          p = skip_whitespace(t, what->end);
          if (!p) continue;
        }
      }
      std::string built;
      std::size_t last_close = 0;
      bool ok = true;
      while (true) {
        const auto g = group_after(s, *p);
        if (!g) {
          // One operand that is not a group, such as after a trailing comma, drops the whole edit,
          // so no operation is left half rewritten.
          ok = false;
          break;
        }
        const std::string_view body = trim(s.slice(g->open + 1, g->close));
        built.append(" ").append(op_text).append(" ");
        // The length test keeps body[4] in range. A body that starts with FROM has no select list,
        // so one is supplied.
        if (body.size() >= 5 && equals_ignore_case(body.substr(0, 4), "from") && body[4] == ' ') built.append("SELECT * ");
        built.append(body);
        last_close = g->close;
        const auto next = skip_whitespace(t, g->close + 1);
        if (!next || t[*next] != ',') break;
        p = *next + 1;
      }
      if (!ok) continue;
      edits.push_back({bar, last_close + 1, std::move(built)});
      reach = last_close + 1;
    }
    return edited(s, t, edits);
  });
}

}  // namespace passes
}  // namespace quorlane::textnorm
