// Generic list: names the planner's parser would read as keywords or numbers, star
// modifiers, expression wildcards and colon paths into semi-structured values.
#include <set>

#include "engine/textnorm/driver.hpp"
#include "engine/textnorm/passes/common.hpp"

namespace quorlane::textnorm::passes {

using namespace text;

namespace {

// Rewrites SQL by position: a pass scans the words or characters of a Source, gathers spans or
// replacements measured on that text, and applies them together, so offsets stay valid during the
// scan. The quoting passes look at the neighbouring words and the next character to tell a name
// from a call, a literal or a keyword. The star exclusion pass works in ordered steps, each
// scanning the text the step before it produced. The path pass runs in rounds so that nested paths
// are rewritten from the inside out. The passes share no mutable state.
std::string quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

// A FROM that names a relation: not IS [NOT] DISTINCT FROM, and not the FROM of a call's
// arguments (SUBSTRING(s FROM 2), EXTRACT(YEAR FROM d)), which stands in a group that is
// no query.
bool names_relation(const Source& src, std::size_t i) {
  // A word other than FROM passes at once, so callers can hand in a JOIN as well.
  const auto& w = src.words();
  if (w[i].word() != "from") return true;
  if (i > 0 && w[i - 1].word() == "distinct") return false;
  if (w[i].depth == 0) return true;
  const auto open = src.innermost_open_paren(w[i].start);
  if (!open) return true;
  // In SUBSTRING(s FROM 2) the first word of the group is s, so the answer is false; in (SELECT a
  // FROM 2024) it is SELECT, so the FROM names a relation.
  const std::size_t k = src.first_word_from(*open + 1);
  return k < w.size() && (w[k].word() == "select" || w[k].word() == "with");
}

// Clause words that can't be the bare column after EXCLUDE, and that end a REPLACE list written
// without brackets.
constexpr auto kExcludeStops = word_set("from", "where", "group", "order", "limit", "having", "window", "qualify");

}  // namespace

// ---------------------------------------------------------------- identifier quoting

PassResult quote_generic_reserved_table_relation(const Source& src) {
  const auto& w = src.words();
  if (w.size() < 2) return unchanged(src);
  std::vector<Replacement> edits;
  // Starts at 1 because the test reads the word before.
  for (std::size_t i = 1; i < w.size(); ++i) {
    if (w[i].word() != "table" || !word_in(src, i - 1, {"from", "join"})) continue;
    // TABLE followed by a bracket is a table function call, as in FROM TABLE(f(x)), and must stay
    // a keyword.
    if (next_char(src, w[i].end) == '(') continue;
    edits.push_back({w[i].start, w[i].end, "\"table\""});
  }
  return edited(src, src.text(), edits);
}

PassResult quote_generic_reserved_cte_identifiers(const Source& src) {
  const auto& w = src.words();
  if (w.empty() || w[0].word() != "with") return unchanged(src);
  std::set<std::string_view> names;
  // n is the index of a CTE's name, which is one word later when RECURSIVE is present.
  std::size_t n = word_is(src, 1, "recursive") ? 2 : 1;
  while (n + 1 < w.size() && w[n + 1].word() == "as") {
    if (w[n].word() == "unnest" || w[n].word() == "all") names.insert(w[n].word());
    const auto body = group_after(src, w[n + 1].end);
    if (!body) break;
    // Another CTE follows only after a comma. In WITH unnest AS (...) SELECT the character before
    // SELECT is the closing bracket, so the walk ends before the main query.
    const std::size_t next = src.first_word_from(body->close + 1);
    if (next >= w.size() || prev_char(src, w[next].start) != ',') break;
    n = next;
  }
  if (names.empty()) return unchanged(src);
  std::vector<Replacement> edits;
  // References are quoted along with the definition, or the two would no longer match. A word
  // before a bracket is left, so UNNEST(...) stays a call. The slice keeps the spelling of the
  // source.
  for (const WordToken& x : w)
    if (names.count(x.word()) && next_char(src, x.end) != '(')
      edits.push_back({x.start, x.end, quoted(src.slice(x.start, x.end))});
  return edited(src, src.text(), edits);
}

PassResult quote_generic_digit_leading_identifiers(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Replacement> edits;
  for (Cursor c(src); !c.done(); c.next()) {
    const std::size_t p = c.pos();
    // A digit inside a longer identifier, such as the 1 in t1, does not start a name.
    if (!is_ascii_digit(t[p]) || (p > 0 && is_ident_char(t[p - 1]))) continue;
    std::size_t end = p + 1;
    bool letter = false, underscore = false;
    while (end < t.size() && is_ident_char(t[end])) {
      letter = letter || is_ascii_letter(t[end]);
      underscore = underscore || t[end] == '_';
      ++end;
    }
    // Both are required so that numbers stay numbers: 2024_sales is quoted, while 1e5 and 0x1F
    // have no underscore and 1_000 has no letter.
    if (letter && underscore) edits.push_back({p, end, quoted(t.substr(p, end - p))});
    // Stops on the last character of the run, so that the loop's own step moves just past it.
    c.seek(end - 1);
  }
  return edited(src, t, edits);
}

PassResult quote_generic_numeric_relation_names(const Source& src) {
  const std::string_view t = src.text();
  const auto& w = src.words();
  std::vector<Replacement> edits;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (w[i].word() != "from" && w[i].word() != "join") continue;
    const auto p = next_pos(src, w[i].end);
    // Without the names_relation test the 2 in SUBSTRING(s FROM 2) would turn into an identifier.
    if (!p || !is_ascii_digit(t[*p]) || !names_relation(src, i)) continue;
    const DigitRun run = word_end_at(t, *p);
    if (run.ends_word) edits.push_back({*p, run.end, quoted(t.substr(*p, run.end - *p))});
  }
  return edited(src, t, edits);
}

PassResult quote_generic_interval_is_predicate_identifiers(const Source& src) {
  const auto& w = src.words();
  // INTERVAL before a quote or a digit is a literal, as in INTERVAL '1 day' or INTERVAL 5, and is
  // never quoted.
  auto qualifies = [&](std::size_t i) {
    const char next = next_char(src, w[i].end);
    return w[i].word() == "interval" && next != '\'' && !is_ascii_digit(next);
  };
  std::vector<Replacement> edits;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (!qualifies(i)) continue;
    // Quoting needs a sign that a column is meant: IS right after the word, or a place before it
    // where an expression starts, as in CASE WHEN interval IS NULL.
    const bool before_is = word_is(src, i + 1, "is");
    const bool after_word = i > 0 && word_in(src, i - 1, {"not", "when", "then", "else"});
    if (before_is || (i > 0 && after_word)) edits.push_back({w[i].start, w[i].end, "\"interval\""});
  }
  return edited(src, src.text(), edits);
}

PassResult quote_generic_db2_roll_identifier(const Source& src) {
  std::vector<Replacement> edits;
  // ROLL before a bracket is a function call and stays as it is.
  for (const WordToken& w : src.words())
    if (w.word() == "roll" && next_char(src, w.end) != '(') edits.push_back({w.start, w.end, quoted(src.slice(w.start, w.end))});
  return edited(src, src.text(), edits);
}

// ---------------------------------------------------------------- stars and paths

PassResult rewrite_generic_star_exclusions(const Source& src) {
  // 1. An exclusion inside a call's bracket that holds the star: COUNT(* EXCLUDE (a)).
  std::vector<Span> spans;
  for (const WordToken& w : src.words()) {
    if (w.word() != "except" && w.word() != "exclude") continue;
    const auto star = prev_pos(src, w.start);
    // The star must come right after an opening bracket, so SELECT * EXCLUDE (a) is not touched
    // here, while COUNT(* EXCLUDE (a)) loses its exclusion.
    if (!star || src[*star] != '*' || prev_char(src, *star) != '(') continue;
    std::size_t end = w.end;
    if (const auto open = next_pos(src, w.end); open && src[*open] == '(') {
      if (const auto close = src.matching_paren(*open)) end = *close + 1;
    } else if (const std::size_t k = src.first_word_from(w.end); k < src.words().size()) {
      // Without brackets the exclusion is a single column, so one word after the keyword goes with
      // it.
      end = src.words()[k].end;
    }
    spans.push_back({w.start, end});
  }
  // Each later step must read its positions from stage.source() after the previous take(), since
  // offsets measured on an earlier text would point to the wrong places.
  StageText stage(src);
  stage.take(without(src, src.text(), spans));
  // 2. t.* EXCEPT becomes * EXCEPT.
  stage.take(strip_star_qualifier_before_except(stage.source()));
  const Source& s2 = stage.source();
  // 3. Qualified names inside the exclusion list of a star.
  std::vector<Replacement> edits;
  for (const WordToken& w : s2.words()) {
    if ((w.word() != "except" && w.word() != "exclude") || prev_char(s2, w.start) != '*') continue;
    const auto g = group_after(s2, w.end);
    if (!g) continue;
    const std::string_view inner = s2.slice(g->open + 1, g->close);
    // Parsed on its own, so word offsets count from the start of the list and fit remove_spans on
    // the same text.
    const Source in(inner);
    std::vector<Span> qualifiers;
    // A word joined to the next by a dot is a qualifier, and its span runs up to that next word.
    // For s.t.a both s. and t. are removed, leaving a.
    for (std::size_t k = 0; k + 1 < in.words().size(); ++k)
      if (trim(in.slice(in.words()[k].end, in.words()[k + 1].start)) == ".")
        qualifiers.push_back({in.words()[k].start, in.words()[k + 1].start});
    if (!qualifiers.empty()) edits.push_back({g->open + 1, g->close, remove_spans(inner, qualifiers)});
  }
  stage.take(edited(s2, s2.text(), edits));
  const Source& s3 = stage.source();
  // 4. A single excluded column without brackets.
  edits.clear();
  for (const WordToken& w : s3.words()) {
    // EXCEPT is not handled here, because without brackets it can also be the set operator between
    // two queries.
    if (w.word() != "exclude" || next_char(s3, w.end) == '(') continue;
    const std::size_t k = s3.first_word_from(w.end);
    if (k >= s3.words().size() || kExcludeStops.contains(s3.words()[k].word())) continue;
    const WordToken& col = s3.words()[k];
    edits.push_back({col.start, col.end, "(" + std::string(s3.slice(col.start, col.end)) + ")"});
  }
  stage.take(edited(s3, s3.text(), edits));
  const Source& s4 = stage.source();
  // 5. A replacement list without brackets.
  edits.clear();
  const auto& w4 = s4.words();
  for (std::size_t i = 0; i < w4.size(); ++i) {
    if (w4[i].word() != "replace") continue;
    const char before = prev_char(s4, w4[i].start);
    // A star modifier follows the star itself or the closing bracket of an exclusion list. REPLACE
    // with a bracket after it already has its list, or is a function call.
    if ((before != ')' && before != '*') || next_char(s4, w4[i].end) == '(') continue;
    bool as = false;
    std::size_t mark = w4[i].end;
    const std::size_t limit = clause_limit(s4, w4[i].start);
    for (std::size_t k = i + 1; k < w4.size() && w4[k].start < limit; ++k) {
      if (kExcludeStops.contains(w4[k].word())) break;
      as = as || w4[k].word() == "as";
      // Ends at the last word taken, so in * REPLACE a + 1 AS a FROM t the mark is the end of the
      // second a and the result is * REPLACE (a + 1 AS a) FROM t.
      mark = w4[k].end;
    }
    // Without an AS the words are no replacement list and stay as they are.
    if (as && mark > w4[i].end)
      edits.push_back({w4[i].end, mark, " (" + std::string(trim(s4.slice(w4[i].end, mark))) + ")"});
  }
  stage.take(edited(s4, s4.text(), edits));
  const Source& s5 = stage.source();
  // 6. Bracketed replacement items as (expression) AS column.
  edits.clear();
  for (const WordToken& w : s5.words()) {
    if (w.word() != "replace") continue;
    const char before = prev_char(s5, w.start);
    if (before != ')' && before != '*') continue;
    const auto g = group_after(s5, w.end);
    if (!g) continue;
    std::string joined;
    bool failed = false, changed = false;
    for (const Span& item : split_top_level(s5, {g->open + 1, g->close})) {
      const std::string_view text = s5.slice(item);
      const Source is(text);
      // The item's own AS, not one inside a cast or call.
      std::optional<std::size_t> as;
      // Depth is counted within the item, as it is parsed alone. In CAST(x AS int) AS y the first
      // AS has depth 1 and is passed over; the last one at depth 0 counts.
      for (std::size_t k = 0; k < is.words().size(); ++k)
        if (is.words()[k].word() == "as" && is.words()[k].depth == 0) as = k;
      // One item that can't be split leaves the whole list as it was, since joined would otherwise
      // lack that item.
      if (!as) {
        failed = true;
        break;
      }
      const std::string_view expr = trim(text.substr(0, is.words()[*as].start));
      const std::string_view col = trim(text.substr(is.words()[*as].end));
      if (expr.empty() || col.empty()) {
        failed = true;
        break;
      }
      if (!joined.empty()) joined += ", ";
      if (expr[0] == '(') {
        joined.append(text);
      } else {
        // For example a + 1 AS a becomes (a + 1) AS a.
        joined.append("(").append(expr).append(") AS ").append(col);
        changed = true;
      }
    }
    // When the items already start with a bracket nothing has changed, and no edit is made.
    if (!failed && changed) edits.push_back({g->open + 1, g->close, joined});
  }
  stage.take(edited(s5, s5.text(), edits));
  return stage.result();
}

PassResult rewrite_generic_expression_wildcards(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Span> spans;
  for (Cursor c(src); !c.done(); c.next()) {
    if (c.ch() != '.') continue;
    const char before = prev_char(src, c.pos());
    // Only a star on an indexed value or a bracketed expression or call matches; t.* follows a
    // name and is kept.
    if (before != ']' && before != ')') continue;
    const auto star = next_pos(src, c.pos() + 1);
    if (!star || t[*star] != '*') continue;
    spans.push_back({c.pos(), *star + 1});
    if (const auto at = next_pos(src, *star + 1)) {
      const auto id = read_identifier(t, *at);
      // The modifier's list goes with the star, as it has no meaning alone: f(x).* EXCEPT (a)
      // becomes f(x). The two spans touch at the end of the star but do not overlap.
      if (id && (equals_ignore_case(src.slice(*id), "except") || equals_ignore_case(src.slice(*id), "replace")))
        if (const auto g = group_after(src, id->end)) spans.push_back({*star + 1, g->close + 1});
    }
  }
  return without(src, t, spans);
}

PassResult rewrite_generic_variant_path_access(const Source& src) {
  // Each round rewrites every path it can; a path whose base holds another path waits for
  // the round after the inner one.
  return repeat_until_stable(src, 8, [](const Source& s) -> std::optional<std::string> {
    std::vector<Replacement> edits;
    std::size_t reach = 0;  // the end of the last edit taken
    for (Cursor c(s); !c.done(); c.next()) {
      if (c.ch() != ':') continue;
      const auto base = parse_variant_path(s, c.pos());
      if (!base) continue;
      const auto path = variant_path_segments(s, c.pos() + 1);
      if (!path) continue;
      // The scan runs left to right, so an inner path is met before the one whose base encloses
      // it. That outer base starts before reach, and taking it now would give overlapping edits.
      if (!edits.empty() && base->start < reach) continue;
      edits.push_back({base->start, path->end,
                       "quorlane_variant_path(" + std::string(base->text) + ", " + path->text + ")"});
      reach = path->end;
    }
    // An empty result tells the repetition that no path is left to rewrite.
    if (edits.empty()) return std::nullopt;
    return edited(s, s.text(), edits);
  });
}

}  // namespace quorlane::textnorm::passes
