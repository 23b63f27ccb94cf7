// Exasol: VALUES BETWEEN, IMPORT and EXPLAIN VIRTUAL sources, EMITS, bracketed VALUES
// relations, the REGEXP_LIKE operator and the constraint checks of SELECT WITH INVALID.
#include "engine/textnorm/driver.hpp"
#include "engine/textnorm/passes/common.hpp"

namespace quorlane::textnorm::passes {

using namespace text;

namespace {

constexpr auto kValuesBetweenEnds =
    word_set("as", "join", "left", "full", "where", "inner", "right", "cross", "group", "order", "limit", "fetch",
             "union", "having", "offset", "except", "qualify", "intersect");
constexpr auto kReferencingEnds = word_set("where", "group", "having", "qualify", "order", "limit", "offset", "fetch",
                                           "union", "intersect", "except");

// A VALUES whose nearest preceding character is a '(' that closes: the group's brackets.
std::optional<Group> values_group(const Source& src, const WordToken& w) {
  const auto open = prev_pos(src, w.start);
  if (!open || src[*open] != '(' || src.is_opaque(*open)) return std::nullopt;
  const auto close = src.matching_paren(*open);
  if (!close) return std::nullopt;
  return Group{*open, *close};
}

}  // namespace

PassResult stub_values_between_sources(const Source& src) {
  const std::string_view t = src.text();
  const auto& w = src.words();
  std::vector<Replacement> edits;
  for (std::size_t i = 1; i + 1 < w.size(); ++i) {
    if (w[i].word() != "values" || w[i - 1].word() != "from" || w[i + 1].word() != "between") continue;
    const std::size_t end = bracketed_run_end(src, w[i].end, kValuesBetweenEnds);
    edits.push_back({w[i].start, end, "(SELECT 1 AS RANGE_VALUE)"});
  }
  return edited(src, t, edits);
}

PassResult stub_import_sources(const Source& src) {
  const auto& w = src.words();
  std::vector<Replacement> edits;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (w[i].word() != "import" && !(w[i].word() == "explain" && word_is(src, i + 1, "virtual"))) continue;
    if (const auto g = values_group(src, w[i])) edits.push_back({g->open, g->close + 1, "(SELECT 1 AS quorlane_exasol_source)"});
  }
  return edited(src, src.text(), edits);
}

PassResult strip_emit_clause(const Source& src) {
  const std::string_view t = src.text();
  std::vector<Span> spans;
  for (const WordToken& w : src.words()) {
    if (w.word() != "emits") continue;
    const auto close = prev_pos(src, w.start);
    if (!close || t[*close] != ')' || src.is_opaque(*close)) continue;
    const auto open = src.matching_paren(*close);
    if (!open) continue;
    const auto name = word_before(t, *open);
    if (!name || !equals_ignore_case(trim(src.slice(name->start, *open)), "json_extract")) continue;
    const auto g = group_after(src, w.end);
    if (!g) continue;
    spans.push_back({w.start, next_pos(src, g->close + 1).value_or(g->close + 1)});
  }
  return without(src, t, spans);
}

PassResult rewrite_values_relations(const Source& src) {
  const std::string_view t = src.text();
  const auto& w = src.words();
  // Phase 1: VALUES rows AS t(cols) inside a bracket.
  std::vector<Replacement> edits;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (w[i].word() != "values") continue;
    const auto g = values_group(src, w[i]);
    if (!g) continue;
    std::optional<std::size_t> as;
    for (std::size_t k = i + 1; k < w.size() && w[k].end <= g->close; ++k)
      if (w[k].word() == "as" && w[k].depth == w[i].depth) {
        as = k;
        break;
      }
    if (!as) continue;
    const auto at = next_pos(src, w[*as].end);
    const auto alias = at ? read_identifier(t, *at) : std::nullopt;
    if (!alias) continue;
    std::size_t alias_end = alias->end;
    if (const auto cols = group_after(src, alias_end)) alias_end = cols->close + 1;
    const auto rows = parenthesize_value_rows(trim(src.slice(w[i].end, w[*as].start)));
    if (!rows) continue;
    edits.push_back({w[i].start, alias_end,
                     "SELECT * FROM (VALUES " + *rows + ") " + std::string(trim(src.slice(w[*as].start, alias_end)))});
  }
  StageText stage(src);
  stage.take(edited(src, t, edits));
  // Phase 2: the rows of a plain (VALUES ...).
  const Source& s = stage.source();
  const auto& v = s.words();
  edits.clear();
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i].word() != "values") continue;
    const auto g = values_group(s, v[i]);
    if (!g) continue;
    bool as = false;
    for (std::size_t k = i + 1; k < v.size() && v[k].end <= g->close && !as; ++k)
      as = v[k].word() == "as" && v[k].depth == v[i].depth;
    if (as) continue;
    const auto rows = parenthesize_value_rows(trim(s.slice(v[i].end, g->close)));
    if (rows) edits.push_back({v[i].start, g->close, "VALUES " + *rows});
  }
  stage.take(edited(s, s.text(), edits));
  return stage.result();
}

PassResult rewrite_regexp_like_operator(const Source& src) {
  const auto& w = src.words();
  std::vector<Replacement> edits;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (w[i].word() != "regexp_like" || next_char(src, w[i].end) == '(') continue;
    const bool negated = i > 0 && w[i - 1].word() == "not";
    const std::size_t op = negated ? w[i - 1].start : w[i].start;
    const auto left = expression_start_before(src, negated ? i - 1 : i, op);
    // An operand that starts in another statement or outside the operator's brackets is no
    // operand: rewriting it would fold that text into the call.
    if (!left || clause_limit(src, *left) != clause_limit(src, op)) continue;
    const auto right = next_pos(src, w[i].end);
    if (!right) continue;
    const auto right_end = quoted_run_end(src, *right);
    if (!right_end) continue;
    const std::string_view l = trim(src.slice(*left, op));
    const std::string_view r = trim(src.slice(*right, *right_end));
    if (l.empty() || r.empty()) continue;
    edits.push_back({*left, *right_end,
                     std::string(negated ? "NOT " : "") + "REGEXP_LIKE(" + std::string(l) + ", " + std::string(r) + ")"});
  }
  return edited(src, src.text(), edits);
}

PassResult strip_referencing_clause(const Source& src) {
  const auto& w = src.words();
  StageText stage(src);
  // Phase 1: the first SELECT [list] WITH INVALID UNIQUE | PRIMARY KEY | FOREIGN KEY (...).
  std::optional<std::size_t> select;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (w[i].word() == "select") select = i;
    const bool with = w[i].word() == "with" && word_is(src, i + 1, "invalid");
    const bool invalid = w[i].word() == "invalid" && !(i > 0 && w[i - 1].word() == "with");
    const std::size_t check = with ? i + 2 : i + 1;
    if ((!with && !invalid) || !word_in(src, check, {"unique", "primary", "foreign"}) || !select) continue;
    std::size_t from = i + 1;
    while (from < w.size() && w[from].word() != "from") ++from;
    if (from >= w.size()) continue;
    const bool empty_list = is_all_whitespace(src.slice(w[*select].end, w[i].start));
    const Replacement edit{w[i].start, w[from].start, empty_list ? " * " : ""};
    stage.take(apply_replacements(src.text(), {&edit, 1}));
    break;
  }
  // Phase 2: REFERENCING ... up to the next clause.
  const Source& s = stage.source();
  const auto referencing = find_keyword(s, 0, "referencing");
  if (!referencing) return stage.result();
  std::size_t end = statement_end_from(s, referencing->end);
  for (const WordToken& x : s.words())
    if (x.start > referencing->start && x.start < end && x.depth == 0 && kReferencingEnds.contains(x.word())) {
      end = x.start;
      break;
    }
  const Span span{referencing->start, end};
  stage.take(without(s, s.text(), {&span, 1}));
  return stage.result();
}

}  // namespace quorlane::textnorm::passes
