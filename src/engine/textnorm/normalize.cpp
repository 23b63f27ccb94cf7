/*
 * Prepares SQL text for engines that parse it next, along two separate paths. On the first, the
 * text goes through its dialect's passes, is cut into statements, and each statement goes to the
 * select-list rewrite that a small table holds for the dialect; that rewrite looks up columns in
 * the schema and hands its input back when a step does not fit. On the second, a cheap word test
 * comes first, then a parse, a walk that empties FILTER clauses, and a print only if the walk
 * changed something. Both keep their state in locals, so calls do not affect each other.
 */
#include "engine/textnorm/normalize.hpp"

#include <algorithm>
#include <iterator>

#include "base/ascii.hpp"
#include "engine/gsp/parser.hpp"
#include "engine/gsp/printer.hpp"
#include "engine/gsp/walk.hpp"
#include "engine/textnorm/driver.hpp"
#include "engine/textnorm/pass_support.hpp"

namespace quorlane::textnorm {

using namespace text;
using Tables = schema::TableMap;

// The exact lookup comes first, so a scan over all keys is paid only when the case differs. The
// pointer reaches into the caller's map and lasts no longer than that entry; it is null when no
// key matches.
const schema::TableDef* find_table_by_name(const Tables& tables, std::string_view name) {
  if (const auto it = tables.find(std::string(name)); it != tables.end()) return &it->second;
  for (const auto& [key, table] : tables)
    if (equals_ignore_case(key, name)) return &table;
  return nullptr;
}

namespace {

// The LIKE rule on lower-cased bytes: % any run, _ one byte, no escape.
bool like_match(std::string_view pattern, std::string_view name) {
  const std::string p = base::ascii_lower(pattern), n = base::ascii_lower(name);
  // Row by row, prev[j] says whether the pattern bytes read so far match the first j bytes of the
  // name, and cur is the row for one more pattern byte. For 'a%' against 'abc' the rows are 1000,
  // 0100, 0111, and the last cell gives the match.
  std::vector<char> prev(n.size() + 1, 0), cur(n.size() + 1, 0);
  prev[0] = 1;
  for (std::size_t j = 1; j <= n.size(); ++j) prev[j] = 0;
  for (std::size_t i = 1; i <= p.size(); ++i) {
    // Only a run of leading % matches the empty name.
    cur[0] = prev[0] && p[i - 1] == '%';
    for (std::size_t j = 1; j <= n.size(); ++j) {
      // % either stands for nothing (prev[j]) or takes one more byte of the name (cur[j - 1]).
      if (p[i - 1] == '%') cur[j] = prev[j] || cur[j - 1];
      else if (p[i - 1] == '_') cur[j] = prev[j - 1];
      else cur[j] = prev[j - 1] && p[i - 1] == n[j - 1];
    }
    // After the swap the newest row is in prev, which is why the result is read from there; cur is
    // overwritten in full by the next round.
    std::swap(prev, cur);
  }
  return prev[n.size()] != 0;
}

// The alias is the table's own name when the clause gives none, so it can always qualify a column.
struct TableEntry {
  std::string alias;
  std::string name;
};

// The tables the FROM clause names that the schema knows, with their aliases.
std::vector<TableEntry> from_tables(std::string_view from_text, const Tables& tables) {
  // Words that may follow a table without an alias. Without this set, `FROM t LEFT JOIN u` would
  // give t the alias LEFT.
  constexpr auto kNotAlias = word_set("on", "join", "left", "full", "using", "inner", "right", "cross", "outer", "where",
                                      "group", "order", "limit", "fetch", "having", "offset", "qualify");
  const Source clause_src(from_text);
  std::size_t clause_end = from_text.size();
  // The caller's text begins with FROM itself, so the search for the clause that ends it starts at
  // the second word.
  for (std::size_t i = 1; i < clause_src.words().size(); ++i)
    if (kClauseWords.contains(clause_src.words()[i].word())) {
      clause_end = clause_src.words()[i].start;
      break;
    }
  const Source src(from_text.substr(0, clause_end));
  const auto& w = src.words();
  std::vector<TableEntry> entries;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (w[i].word() != "from" && w[i].word() != "join") continue;
    if (i + 1 >= w.size()) break;
    const std::string table(w[i + 1].word());
    // Only names the schema knows get in, so a later lookup of an entry's name in the same map
    // always finds its table.
    if (!find_table_by_name(tables, table)) continue;
    std::size_t a = i + 2;
    if (a < w.size() && w[a].word() == "as") ++a;
    const bool aliased = a < w.size() && !kNotAlias.contains(w[a].word());
    entries.push_back({aliased ? std::string(w[a].word()) : table, table});
  }
  return entries;
}

// `* ILIKE 'p'` or `q.* ILIKE 'p'`: the qualifier (empty for a bare star) and the pattern.
std::optional<std::pair<std::string, std::string>> star_filter(std::string_view item) {
  std::string qualifier;
  std::string_view tail;
  if (!item.empty() && item[0] == '*') {
    tail = item.substr(1);
  } else {
    const std::size_t star = item.find(".*");
    if (star == std::string_view::npos) return std::nullopt;
    const std::string_view q = trim(item.substr(0, star));
    // The qualifier may hold only identifier characters and dots, so an expression in front of the
    // star, as in `a + b.*`, is turned down.
    if (q.empty() || !std::all_of(q.begin(), q.end(), [](char c) { return is_ident_char(c) || c == '.'; }))
      return std::nullopt;
    qualifier = std::string(q);
    tail = item.substr(star + 2);
  }
  const Source src(tail);
  const auto at = skip_whitespace(tail, 0);
  const auto word = at ? read_identifier(tail, *at) : std::nullopt;
  if (!word || !equals_ignore_case(src.slice(*word), "ilike")) return std::nullopt;
  const auto quote = skip_whitespace(tail, word->end);
  const auto end = quote ? skip_string_literal(src, *quote) : std::nullopt;
  // Nothing may follow the pattern: an item with more text after the literal is not a filter of
  // this form.
  if (!end || skip_whitespace(tail, *end)) return std::nullopt;
  std::string pattern;
  // end is one past the closing quote, so the body is two shorter than the literal: `'ab'` from 7
  // to 11 gives 2 bytes.
  const std::string_view body = tail.substr(*quote + 1, *end - *quote - 2);
  for (std::size_t i = 0; i < body.size(); ++i) {
    pattern.push_back(body[i]);
    // A doubled quote stands for one: the first is kept and the second skipped, so `o''x` gives
    // o'x.
    if (body[i] == '\'' && i + 1 < body.size() && body[i + 1] == '\'') ++i;
  }
  return std::make_pair(qualifier, pattern);
}

// Expands each star filter into the matching columns of the known FROM tables and rebuilds the
// statement around the new list. With t holding ab and cd, `SELECT * ILIKE 'a%' FROM t` becomes
// `SELECT t.ab FROM t`.
std::string snowflake_star_filters(std::string t, const Tables& tables) {
  // src and the slices below view the bytes of t, so t must not change while they are in use.
  const Source src(t);
  const auto s = find_keyword(src, 0, "select");
  const auto f = s ? find_keyword(src, s->end, "from") : std::nullopt;
  if (!f) return t;
  const std::string_view list = src.slice(s->end, f->start);
  // A cheap test that may let too much through, such as the letters in a string; star_filter makes
  // the real decision for each item.
  if (base::ascii_lower(list).find("ilike") == std::string::npos || list.find('*') == std::string_view::npos) return t;
  const auto entries = from_tables(src.text().substr(f->start), tables);
  if (entries.empty()) return t;
  std::vector<std::string> items;
  bool replaced = false;
  for (const Span& item_span : split_top_level(src, {s->end, f->start})) {
    const std::string_view item = src.slice(item_span);
    const auto filter = star_filter(item);
    if (!filter) {
      items.emplace_back(item);
      continue;
    }
    std::vector<std::string> columns;
    for (const TableEntry& e : entries) {
      // A qualifier may be the alias or the table's name; an empty one takes the columns of all
      // entries.
      if (!filter->first.empty() && !equals_ignore_case(filter->first, e.alias) && !equals_ignore_case(filter->first, e.name))
        continue;
      for (const schema::ColumnDef& c : find_table_by_name(tables, e.name)->columns)
        if (like_match(filter->second, c.name)) columns.push_back(e.alias + "." + c.name);
    }
    // A filter that matches nothing leaves the whole list as written: a partly expanded
    // list never reaches the planner.
    if (columns.empty()) return t;
    for (std::string& c : columns) items.push_back(std::move(c));
    replaced = true;
  }
  if (!replaced) return t;
  std::string joined;
  for (const std::string& i : items) joined += (joined.empty() ? "" : ", ") + i;
  return std::string(trim_end(src.slice(0, s->end))) + " " + joined + " " + std::string(trim_start(src.slice(f->start, src.size())));
}

// The one table a FROM clause between start and end names, without quotes.
std::optional<std::string> single_from_table_name(std::string_view t, std::size_t start, std::size_t end) {
  const std::string_view clause = t.substr(0, end);
  const auto at = skip_whitespace(clause, start);
  if (!at) return std::nullopt;
  std::string_view name;
  std::size_t after;
  if (clause[*at] == '"' || clause[*at] == '`') {
    const auto close = find_char_from(clause, *at, clause[*at]);
    if (!close) return std::nullopt;
    name = clause.substr(*at + 1, *close - *at - 2);
    after = *close;
  } else if (const auto id = read_identifier(clause, *at)) {
    name = clause.substr(id->start, id->end - id->start);
    after = id->end;
  } else {
    return std::nullopt;
  }
  // After the name may come nothing, one run without white space such as an alias, or text that
  // starts with AS. `t JOIN u` has neither and gives nothing.
  const std::string_view rest = trim(clause.substr(after));
  if (!rest.empty()) {
    const std::size_t blank = rest.find_first_of(" \t\r\n\f\v");
    const std::string_view first = rest.substr(0, blank);
    const bool one_word = blank == std::string_view::npos;
    if (!one_word && !equals_ignore_case(first, "as")) return std::nullopt;
  }
  std::string out(name);
  while (!out.empty() && (out.front() == '"' || out.front() == '`')) out.erase(out.begin());
  while (!out.empty() && (out.back() == '"' || out.back() == '`')) out.pop_back();
  return out;
}

// Spells out GROUP BY ALL as the table's columns that EXCLUDE leaves, then the other items without
// an aggregate. With t holding a and b, `SELECT * EXCLUDE (b), sum(b) FROM t GROUP BY ALL` ends in
// GROUP BY a. A missing keyword, star or known table returns the text unchanged.
std::string duckdb_group_by_all(std::string t, const Tables& tables) {
  const Source src(t);
  const auto s = find_keyword(src, 0, "select");
  const auto f = s ? find_keyword(src, s->end, "from") : std::nullopt;
  const auto g = f ? find_keyword(src, f->end, "group") : std::nullopt;
  if (!g) return t;
  const auto by_at = skip_whitespace(t, g->end);
  const auto by = by_at ? read_identifier(t, *by_at) : std::nullopt;
  if (!by || !equals_ignore_case(src.slice(*by), "by")) return t;
  const auto all_at = skip_whitespace(t, by->end);
  const auto all = all_at ? read_identifier(t, *all_at) : std::nullopt;
  if (!all || !equals_ignore_case(src.slice(*all), "all")) return t;

  const auto items = split_top_level(src, {s->end, f->start});
  const auto star = std::find_if(items.begin(), items.end(), [&](const Span& i) { return star_has_exclude(src.slice(i)); });
  if (star == items.end()) return t;
  const auto excluded = parse_exclude_list(src.slice(*star));
  if (!excluded) return t;
  const auto table_name = single_from_table_name(t, f->end, g->start);
  const schema::TableDef* table = table_name ? find_table_by_name(tables, *table_name) : nullptr;
  if (!table) return t;

  std::vector<std::string> grouping;
  for (const schema::ColumnDef& c : table->columns) {
    const bool out = std::any_of(excluded->begin(), excluded->end(),
                                 [&](const std::string& x) { return equals_ignore_case(x, c.name); });
    if (!out) grouping.push_back(c.name);
  }
  // An empty list would leave GROUP BY without a key from the star, so the text stays as it is.
  if (grouping.empty()) return t;
  for (const Span& i : items) {
    const std::string_view item = src.slice(i);
    // An aggregate cannot be a grouping key, and the star's columns are in the list already.
    if (!holds_aggregate_call(item) && !star_has_exclude(item)) grouping.emplace_back(item);
  }
  auto join = [](const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : ", ") + p;
    return out;
  };
  std::vector<Replacement> edits{{g->start, all->end, "GROUP BY " + join(grouping)}};
  std::vector<std::string> positions;
  for (std::size_t k = 1; k <= items.size(); ++k) positions.push_back(std::to_string(k));
  const auto& w = src.words();
  // All three words must stand at depth 0, so an ORDER BY ALL inside parentheses is left alone.
  for (std::size_t i = 0; i + 2 < w.size(); ++i)
    if (words_are(src, i, {"order", "by", "all"}) && w[i].depth == 0 && w[i + 1].depth == 0 && w[i + 2].depth == 0)
      edits.push_back({w[i].start, w[i + 2].end, "ORDER BY " + join(positions)});
  return apply_replacements(t, edits);
}

class FilterRemover final : public gsp::MutVisitor {
 public:
  // Never reset, so after a walk over several statements it tells whether any of them lost a
  // FILTER.
  bool removed = false;
  gsp::WalkControl expression(gsp::Expr& e) override {
    if (auto* f = e.as<gsp::FunctionCall>(); f && f->filter) {
      f->filter = gsp::Own<gsp::Expr>();
      removed = true;
    }
    // The walk goes on below a changed call too, so that a FILTER nested in its arguments is also
    // reached.
    return gsp::WalkControl::Continue;
  }
};

// The select-list forms a dialect's validation spells out before the general parser reads the
// text, one row per dialect that has such a form.
struct SelectListRewrite {
  SqlDialect dialect;
  // Takes one statement and returns it whole, rewritten or as it came.
  std::string (*rewrite)(std::string, const Tables&);
};
constexpr SelectListRewrite kSelectListRewrites[] = {
    {SqlDialect::Snowflake, snowflake_star_filters},
    {SqlDialect::DuckDb, duckdb_group_by_all},
};

}  // namespace

std::string normalize_for_validation(std::string_view text, SqlDialect dialect, const Tables& tables) {
  // The passes run first, so the select-list rewrites and the split into statements read their
  // output, not the caller's text.
  std::string t = run_dialect_passes(text, dialect);
  const auto row = std::find_if(std::begin(kSelectListRewrites), std::end(kSelectListRewrites),
                                [dialect](const SelectListRewrite& r) { return r.dialect == dialect; });
  if (row == std::end(kSelectListRewrites)) return t;
  const auto rewrite = row->rewrite;
  // Each statement's select list stands for its own GROUP BY ALL and star filters.
  std::string out;
  // The results are joined with nothing between them, so whatever separates two statements has to
  // come inside the pieces.
  for (const std::string_view piece : statement_pieces(t, {}, 1)) out += rewrite(std::string(piece), tables);
  return out;
}

bool may_hold_filter(std::string_view text) {
  // Reading the text word by word is skipped when not even the letters occur.
  if (!contains_ignore_case(text, "filter")) return false;
  const Source src(text);
  // Whole words are compared, so a column named prefilter passes the letter test but not this one.
  // A column named filter still passes; the walk over the parsed statements then finds no clause
  // to remove.
  return std::any_of(src.words().begin(), src.words().end(), [](const WordToken& w) { return w.word() == "filter"; });
}

std::optional<std::string> print_without_filters(std::vector<gsp::Statement> statements) {
  if (statements.empty()) return std::nullopt;
  FilterRemover v;
  for (gsp::Statement& s : statements) gsp::walk(s, v);
  // Printing would reformat the text, so without a removed clause the caller gets nothing and can
  // keep its own.
  if (!v.removed) return std::nullopt;
  return gsp::to_sql(statements);
}

std::optional<std::string> reparse_and_print(std::string_view text, std::optional<gsp::Dialect> also) {
  // Without the word FILTER there is no clause to drop, and so nothing to print again.
  if (!may_hold_filter(text)) return std::nullopt;
  // `also` is tried only when the whole chain has failed, and only if the chain does not hold it,
  // since that parser would just fail again.
  auto statements = gsp::parse_first_of(text, gsp::kAnyDialectChain);
  if (!statements && also &&
      std::find(gsp::kAnyDialectChain.begin(), gsp::kAnyDialectChain.end(), *also) == gsp::kAnyDialectChain.end())
    statements = gsp::parse_statements(text, *also);
  if (!statements) return std::nullopt;
  return print_without_filters(std::move(*statements));
}

}  // namespace quorlane::textnorm
