#include "engine/sqlbridge/compare.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "sql/analysis/diff.hpp"
#include "sql/escape_string.hpp"
#include "sql/ast/ast.hpp"
#include "sql/ast/for_each_child.hpp"
#include "sql/pipeline/dialect_ops.hpp"
#include "sql/pipeline/schedule.hpp"
#include "sql/tokens/tokenizer.hpp"
#include "sql/worker.hpp"

namespace quorlane::sqlbridge {

namespace {

constexpr std::size_t kComparisonStack = std::size_t{32} << 20;

using vernatic::DialectType;
using vernatic::NameFold;
using vernatic::SharedNode;
using vernatic::TokenType;
using vernatic::diff::DiffEdit;
using vernatic::diff::DiffEditKind;

bool is_plain_word(std::string_view w) {
  if (w.empty() || (w[0] >= '0' && w[0] <= '9')) return false;
  for (char c : w)
    if (!(c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  return true;
}

bool has_ascii(std::string_view w, char from, char to) {
  for (char c : w)
    if (c >= from && c <= to) return true;
  return false;
}

// The one spelling of a name as the engine resolves it: the bare name in lower case wherever
// the engine reads that as the same name (as written where letter case counts), else the name
// quoted. Quotes and letter case that do not change a name change nothing.
struct Spelling {
  std::string name;
  bool quoted;
};

Spelling canonical_name(std::string_view name, bool quoted, NameFold fold) {
  if (!quoted) {
    switch (fold) {
      case NameFold::Lower:
      case NameFold::IgnoreCase: return {base::ascii_lower(name), false};
      case NameFold::Upper: return {is_plain_word(name) ? base::ascii_lower(name) : std::string(name), false};
      case NameFold::AsWritten: break;
    }
    return {std::string(name), false};
  }
  std::string resolved = fold == NameFold::IgnoreCase ? base::ascii_lower(name) : std::string(name);
  bool bare = is_plain_word(resolved);
  if (fold == NameFold::Lower) bare = bare && !has_ascii(resolved, 'A', 'Z');
  if (fold == NameFold::Upper) bare = bare && !has_ascii(resolved, 'a', 'z');
  if (bare && fold != NameFold::AsWritten) resolved = base::ascii_lower(resolved);
  return {std::move(resolved), !bare};
}

// The text a comparison reads: comments and layout gone (each gap between tokens one blank), and
// every name written in its one spelling.
class ComparableText {
 public:
  explicit ComparableText(DialectType d) : dialect_(vernatic::EngineDialect::build(d)), fold_(vernatic::name_fold(d)) {}

  // The text as written where the tokenizer refuses it: the parser then reports the fault.
  std::string of(std::string_view sql) {
    auto tokens = vernatic::Tokenizer::tokenize(*dialect_.tokenizer_config, sql);
    if (!tokens) return std::string(sql);
    std::string out;
    out.reserve(sql.size());
    std::size_t byte = 0, ch = 0;  // the byte at character ch
    auto to_char = [&](std::size_t target) {
      while (ch < target && byte < sql.size()) {
        base::decode_utf8(sql, byte);
        ++ch;
      }
      return byte;
    };
    std::size_t last_end = 0;
    for (const vernatic::Token& t : *tokens) {
      const std::size_t from = to_char(t.span.start);
      if (!out.empty() && from > last_end) out += ' ';
      const std::size_t to = to_char(t.span.end);
      const std::string_view source = sql.substr(from, to - from);
      if (t.token_type == TokenType::Var)
        out += unquoted(source);
      else if (t.token_type == TokenType::QuotedIdentifier)
        out += quoted(source, t.text);
      else
        out += source;
      last_end = to;
    }
    return out;
  }

 private:
  std::string unquoted(std::string_view source) const { return canonical_name(source, false, fold_).name; }

  // A name that is a keyword stays quoted here: the tree's names are made one afterwards, where
  // the parser has told a name from the keyword.
  std::string quoted(std::string_view source, std::string_view name) {
    Spelling s = canonical_name(name, true, fold_);
    if (!s.quoted && reads_as_name(s.name)) return std::move(s.name);
    return fold_ == NameFold::IgnoreCase ? base::ascii_lower(source) : std::string(source);
  }

  // Whether the word alone is a name to the tokenizer, not a keyword.
  bool reads_as_name(const std::string& word) {
    auto [it, fresh] = name_words_.try_emplace(word, false);
    if (fresh) {
      auto tokens = vernatic::Tokenizer::tokenize(*dialect_.tokenizer_config, word);
      it->second = tokens && tokens->size() == 1 && tokens->front().token_type == TokenType::Var;
    }
    return it->second;
  }

  vernatic::EngineDialect dialect_;
  NameFold fold_;
  std::unordered_map<std::string, bool> name_words_;
};

// Engines whose column names never tell letter case apart, where their table names, which the
// catalogue's fold follows, do (MySQL's and its kin's tables are files; BigQuery's datasets).
// Written from each engine's documentation; MySQL's is the one run here.
constexpr DialectType kColumnsIgnoreCase[] = {DialectType::MySQL, DialectType::Doris, DialectType::StarRocks,
                                              DialectType::SingleStore, DialectType::BigQuery};

NameFold column_fold(DialectType d) {
  return std::find(std::begin(kColumnsIgnoreCase), std::end(kColumnsIgnoreCase), d) != std::end(kColumnsIgnoreCase)
             ? NameFold::IgnoreCase
             : vernatic::name_fold(d);
}

// Every name of the tree in its one spelling: those the text could not spell bare, being
// keywords (a column "date"), once the parser has read them as names. A column and a select
// alias are spelt as the engine's columns are, a table and its qualifiers as its tables.
void canonical_names(vernatic::Expression& root, DialectType d) {
  const NameFold fold = vernatic::name_fold(d), columns = column_fold(d);
  auto spell = [](vernatic::Identifier& id, NameFold f) {
    Spelling s = canonical_name(id.name.view(), id.quoted, f);
    id.name = s.name;
    id.quoted = s.quoted;
  };
  auto one = [&](vernatic::Identifier& id) { spell(id, fold); };
  auto maybe = [&](std::optional<vernatic::Identifier>& id) {
    if (id) one(*id);
  };
  std::vector<vernatic::Expression*> work{&root};
  while (!work.empty()) {
    vernatic::Expression* e = work.back();
    work.pop_back();
    if (auto* c = e->get_if<vernatic::Kind::Column>()) {
      spell(c->name, columns);
      if (c->table()) one(*c->table_mut());
    } else if (auto* t = e->get_if<vernatic::Kind::Table>()) {
      one(t->name);
      maybe(t->schema);
      maybe(t->catalog);
      maybe(t->alias);
    } else if (auto* a = e->get_if<vernatic::Kind::Alias>()) {
      spell(a->alias, columns);
    } else if (auto* i = e->get_if<vernatic::Kind::Identifier>()) {
      one(*i);
    }
    vernatic::for_each_child(*e, [&work](vernatic::Expression& child) { work.push_back(&child); });
  }
}

// The clause keyword a key is told with, whose text alone would not say where it stands.
std::string_view clause_of(const vernatic::Expression& n, const vernatic::Expression* parent) {
  if (n.is(vernatic::Kind::Ordered)) return "ORDER BY ";
  if (!parent) return "";
  if (parent->is(vernatic::Kind::Group)) return "GROUP BY ";
  if (const auto* select = parent->get_if<vernatic::Kind::Select>()) {
    if (select->group_by)
      for (const vernatic::Expression& key : select->group_by->expressions)
        if (&key == &n) return "GROUP BY ";
    if (select->having && &select->having->this_ == &n) return "HAVING ";
    if (select->distinct_on)
      for (const vernatic::Expression& key : *select->distinct_on)
        if (&key == &n) return "DISTINCT ON ";
    // A row count alone would not say whether it counts the rows kept or skipped.
    if (select->limit && &select->limit->this_ == &n) return "LIMIT ";
    if (select->offset && &select->offset->this_ == &n) return "OFFSET ";
  }
  const vernatic::WindowSpec* w = parent->get_if<vernatic::Kind::Window>();
  if (!w) w = parent->get_if<vernatic::Kind::WindowSpec>();
  if (w)
    for (const vernatic::Expression& key : w->partition_by)
      if (&key == &n) return "PARTITION BY ";
  return "";
}

// A node as SQL in the dialect, with the clause keyword its text alone would lose; a node the
// dialect cannot write alone is written as the default settings write it, else named by its kind.
std::string sql_of(const SharedNode& n, DialectType d, const vernatic::Expression* parent = nullptr) {
  if (!n) return std::string();
  auto write = [&](const vernatic::Expression& e) {
    std::string text = vernatic::generate_or_empty(e, d);
    return text.empty() ? vernatic::generate_or_empty(e, DialectType::Generic) : text;
  };
  std::string text;
  if (const auto* j = n->get_if<vernatic::Kind::Join>()) {
    // A join is written in a query of its own table and cut out of it again.
    auto query = [&](bool with_join) {
      vernatic::Select s;
      s.expressions.push_back(vernatic::Expression::make<vernatic::Kind::Star>(vernatic::Star{}));
      s.from = vernatic::From{};
      s.from->expressions.push_back(j->this_.clone());
      if (with_join) {
        vernatic::Expression copy = n->clone();
        s.joins.push_back(std::move(copy.get<vernatic::Kind::Join>()));
      }
      return write(vernatic::Expression::make<vernatic::Kind::Select>(std::move(s)));
    };
    const std::string bare = query(false), whole = query(true);
    if (!bare.empty() && whole.size() > bare.size() + 1 && whole.starts_with(bare + " "))
      text = whole.substr(bare.size() + 1);
  } else if (const std::string_view clause = clause_of(*n, parent); clause == "DISTINCT ON ") {
    // A key alone would read as an output column: the keys are told as the clause they make.
    for (const vernatic::Expression& key : *parent->get<vernatic::Kind::Select>().distinct_on)
      text += (text.empty() ? "" : ", ") + write(key);
    text = "DISTINCT ON (" + text + ")";
  } else {
    text = write(*n);
    if (!text.empty()) text = std::string(clause) + text;
  }
  if (text.empty()) return "(" + std::string(vernatic::kind_name(n->kind())) + ")";
  return text;
}

DiffEntry entry(DiffEditKind kind, const std::string& first, const std::string& second) {
  switch (kind) {
    case DiffEditKind::Insert: return {"insert", "Added: " + second};
    case DiffEditKind::Remove: return {"remove", "Removed: " + first};
    case DiffEditKind::Move: return {"move", "Moved: " + first + " -> " + second};
    case DiffEditKind::Update: return {"update", "Changed: " + first + " -> " + second};
    case DiffEditKind::Unchanged: break;
  }
  return {"keep", "Unchanged"};
}

// The SQL of the node around the node at `i`, with its clause keyword: the list of the SELECT that
// holds it (its outputs, ORDER BY or GROUP BY keys), else the parent node. Empty where neither is
// known.
std::string around(const vernatic::diff::DiffTree& t, std::size_t i, DialectType d) {
  const auto p = t.parents[i];
  if (!p) return std::string();
  const vernatic::Expression* above = t.parents[*p] ? t.nodes[*t.parents[*p]].get() : nullptr;
  const auto* select = t.nodes[*p]->get_if<vernatic::Kind::Select>();
  if (!select) return sql_of(t.nodes[*p], d, above);
  const auto listed = [&](std::string_view keyword, const auto& items) -> std::optional<std::string> {
    std::string list;
    bool holds = false;
    for (const vernatic::Expression& e : items) {
      holds |= &e == t.nodes[i].get();
      std::string text = vernatic::generate_or_empty(e, d);
      if (text.empty()) text = vernatic::generate_or_empty(e, DialectType::Generic);
      list += (list.empty() ? "" : ", ") + text;
    }
    if (!holds) return std::nullopt;
    return std::string(keyword) + list;
  };
  if (auto s = listed("SELECT ", select->expressions)) return *s;
  if (t.nodes[i]->is(vernatic::Kind::Ordered)) {
    // The ORDER BY keys are the Select's children of that kind, in order.
    std::string list;
    for (std::size_t c : t.children[*p])
      if (t.nodes[c]->is(vernatic::Kind::Ordered)) {
        std::string text = vernatic::generate_or_empty(*t.nodes[c], d);
        if (text.empty()) text = vernatic::generate_or_empty(*t.nodes[c], DialectType::Generic);
        list += (list.empty() ? "" : ", ") + text;
      }
    return "ORDER BY " + list;
  }
  if (select->group_by)
    if (auto s = listed("GROUP BY ", select->group_by->expressions)) return *s;
  if (select->from)
    for (const vernatic::Expression& e : select->from->expressions)
      if (&e == t.nodes[i].get()) return "FROM " + sql_of(t.nodes[i], d);
  return std::string();
}

// The clause of its query a node stands in (the select list, FROM and its joins, WHERE, ...):
// found by walking up to the nearest SELECT. A node outside any SELECT is in none.
std::string_view clause_in(const vernatic::diff::DiffTree& t, std::size_t i) {
  for (std::size_t n = i;;) {
    const vernatic::Expression& e = *t.nodes[n];
    if (e.is(vernatic::Kind::Cte) || e.is(vernatic::Kind::With)) return "WITH";
    if (e.is(vernatic::Kind::Join) || e.is(vernatic::Kind::From)) return "FROM";
    if (e.is(vernatic::Kind::Ordered)) return "ORDER BY";
    if (e.is(vernatic::Kind::Where)) return "WHERE";
    if (e.is(vernatic::Kind::Having)) return "HAVING";
    if (e.is(vernatic::Kind::Group)) return "GROUP BY";
    if (e.is(vernatic::Kind::Limit) || e.is(vernatic::Kind::Offset)) return "LIMIT";
    const auto p = t.parents[n];
    if (!p) return "";
    if (const auto* select = t.nodes[*p]->get_if<vernatic::Kind::Select>()) {
      const auto among = [&](const auto& items) {
        return std::any_of(items.begin(), items.end(), [&](const vernatic::Expression& x) { return &x == &e; });
      };
      if (among(select->expressions)) return "SELECT";
      if (select->from && among(select->from->expressions)) return "FROM";
      if (select->where_clause && &select->where_clause->this_ == &e) return "WHERE";
      if (select->having && &select->having->this_ == &e) return "HAVING";
      if (select->group_by && among(select->group_by->expressions)) return "GROUP BY";
      if (select->distinct_on && among(*select->distinct_on)) return "SELECT";
      if ((select->limit && &select->limit->this_ == &e) || (select->offset && &select->offset->this_ == &e))
        return "LIMIT";
      return "";
    }
    n = *p;
  }
}

// Conditions keep rows alike wherever they stand: a move among them is a move a reader follows.
bool condition_clause(std::string_view c) { return c == "WHERE" || c == "HAVING" || c == "FROM"; }

// The edits a reader sees in a script: a node added or removed with everything under it is one
// edit, of its top; a move of a node to a copy of itself, where the same text was also added, is
// the new copy taken for the old node (ORDER BY a after SELECT a): the copy is what was added.
std::vector<DiffEntry> visible_edits(const vernatic::diff::DiffMatcher& m, std::vector<DiffEdit> script,
                                     DialectType d) {
  std::unordered_map<const vernatic::Expression*, std::size_t> at1, at2;
  for (std::size_t i = 0; i < m.first.nodes.size(); ++i) at1.emplace(m.first.nodes[i].get(), i);
  for (std::size_t i = 0; i < m.second.nodes.size(); ++i) at2.emplace(m.second.nodes[i].get(), i);
  std::vector<bool> removed(m.first.nodes.size()), inserted(m.second.nodes.size());
  std::unordered_map<std::string, std::vector<std::size_t>> inserts_by_text, removes_by_text;  // of the kinds that moved
  std::vector<std::string> texts(script.size());
  for (std::size_t k = 0; k < script.size(); ++k) {
    const DiffEdit& e = script[k];
    if (e.kind == DiffEditKind::Remove) removed[at1.at(e.first.get())] = true;
    if (e.kind == DiffEditKind::Insert) inserted[at2.at(e.second.get())] = true;
  }
  // Two statements of one kind are one statement changed, however little of them is alike:
  // what differs is told by their parts.
  if (!removed.empty() && !inserted.empty() && removed[0] && inserted[0] &&
      vernatic::diff::same_node_kind(*m.first.nodes[0], *m.second.nodes[0])) {
    removed[0] = inserted[0] = false;
    std::erase_if(script, [&](const DiffEdit& e) {
      return (e.kind == DiffEditKind::Remove && e.first == m.first.nodes[0]) ||
             (e.kind == DiffEditKind::Insert && e.second == m.second.nodes[0]);
    });
  }
  for (std::size_t k = 0; k < script.size(); ++k) {
    DiffEdit& e = script[k];
    if (e.kind != DiffEditKind::Move || e.first->kind() != e.second->kind()) continue;
    const std::string text = sql_of(e.second, d);
    if (text != sql_of(e.first, d)) continue;
    if (inserts_by_text.empty())
      for (std::size_t i = 0; i < script.size(); ++i)
        if (script[i].kind == DiffEditKind::Insert) inserts_by_text[sql_of(script[i].second, d)].push_back(i);
    if (auto it = inserts_by_text.find(text); it != inserts_by_text.end())
      for (std::size_t& i : it->second) {
        if (i == script.size() || script[i].second->kind() != e.second->kind()) continue;
        // The inserted copy stays where the old node was; the moved-to node is the new one.
        inserted[at2.at(script[i].second.get())] = false;
        inserted[at2.at(e.second.get())] = true;
        script[i].second = e.second;
        e.kind = DiffEditKind::Unchanged;
        i = script.size();
        break;
      }
    if (e.kind == DiffEditKind::Unchanged) continue;
    // The same the other way (GROUP BY a to GROUP BY b, with SELECT a): the removed copy is the
    // old node the moved-to one stays with, and the moved node is what was removed.
    if (removes_by_text.empty())
      for (std::size_t i = 0; i < script.size(); ++i)
        if (script[i].kind == DiffEditKind::Remove) removes_by_text[sql_of(script[i].first, d)].push_back(i);
    if (auto it = removes_by_text.find(text); it != removes_by_text.end())
      for (std::size_t& i : it->second) {
        if (i == script.size() || script[i].first->kind() != e.first->kind()) continue;
        removed[at1.at(script[i].first.get())] = false;
        removed[at1.at(e.first.get())] = true;
        script[i].first = e.first;
        e.kind = DiffEditKind::Unchanged;
        i = script.size();
        break;
      }
  }
  // A node put in the place of another, the rest staying, is that node changed: x = 1 to x = 2,
  // x = 10 to x = 250 where the diff paired neither the constants nor their parents, a table
  // replaced, a qualifier added, COUNT(*) to COUNT(id), a condition written the other way round.
  const bool roots_paired = !script.empty() && !m.first.nodes.empty() && !m.second.nodes.empty() &&
                            !removed[0] && !inserted[0] && !m.mapping.contains(0);
  auto partner_of = [&](std::size_t p) -> std::optional<std::size_t> {
    if (const auto it = m.mapping.find(p); it != m.mapping.end()) return it->second;
    if (p == 0 && roots_paired) return std::size_t{0};
    return std::nullopt;
  };
  auto slot = [](const vernatic::diff::DiffTree& t, std::size_t i) -> std::optional<std::pair<std::size_t, std::size_t>> {
    if (!t.parents[i]) return std::nullopt;
    const std::vector<std::size_t>& siblings = t.children[*t.parents[i]];
    return std::pair{*t.parents[i], static_cast<std::size_t>(std::find(siblings.begin(), siblings.end(), i) - siblings.begin())};
  };
  std::map<std::pair<std::size_t, std::size_t>, std::size_t> inserts_at;  // (parent, index) -> edit
  for (std::size_t k = 0; k < script.size(); ++k)
    if (script[k].kind == DiffEditKind::Insert)
      if (const auto at = slot(m.second, at2.at(script[k].second.get())); at && !inserted[at->first])
        inserts_at.emplace(*at, k);
  for (DiffEdit& e : script) {
    if (e.kind != DiffEditKind::Remove || inserts_at.empty()) continue;
    const std::size_t i = at1.at(e.first.get());
    const auto at = slot(m.first, i);
    if (!at || removed[at->first]) continue;
    const auto partner = partner_of(at->first);
    if (!partner) continue;
    const auto insert = inserts_at.find({*partner, at->second});
    if (insert == inserts_at.end()) continue;
    e.kind = DiffEditKind::Update;
    e.second = script[insert->second].second;
    script[insert->second].kind = DiffEditKind::Unchanged;
    inserts_at.erase(insert);
  }
  // A node moved, unchanged, into a node added where it stood is that node changed into the new
  // one (x = 1 to x = 1 OR y = 2): the rest of the new node is told by the one change.
  for (DiffEdit& e : script) {
    if (e.kind != DiffEditKind::Move || sql_of(e.first, d) != sql_of(e.second, d)) continue;
    const std::size_t i = at1.at(e.first.get()), j = at2.at(e.second.get());
    // The outermost of the nodes added around it: (x = 1 OR y = 2) is a parenthesis around an OR.
    auto wrapper = m.second.parents[j];
    while (wrapper && inserted[*wrapper] && m.second.parents[*wrapper] && inserted[*m.second.parents[*wrapper]])
      wrapper = m.second.parents[*wrapper];
    const auto old_at = slot(m.first, i);
    if (!wrapper || !inserted[*wrapper] || !old_at || removed[old_at->first]) continue;
    const auto new_at = slot(m.second, *wrapper);
    const auto partner = partner_of(old_at->first);
    if (!new_at || !partner || *partner != new_at->first || new_at->second != old_at->second) continue;
    const auto insert = std::find_if(script.begin(), script.end(), [&](const DiffEdit& x) {
      return x.kind == DiffEditKind::Insert && x.second == m.second.nodes[*wrapper];
    });
    if (insert == script.end()) continue;
    insert->kind = DiffEditKind::Unchanged;
    e.kind = DiffEditKind::Update;
    e.second = m.second.nodes[*wrapper];
  }
  // A node removed from around a part that stays where the node stood is that node changed into
  // the part (a = -1 to a = 1, -a to a): "Removed: -1" would read as if the comparison lost its value.
  std::unordered_map<std::size_t, std::size_t> paired_from;  // second -> first
  for (const auto& [i, j] : m.mapping) paired_from.emplace(j, i);
  std::unordered_map<const vernatic::Expression*, std::size_t> moves;
  for (std::size_t k = 0; k < script.size(); ++k)
    if (script[k].kind == DiffEditKind::Move) moves.emplace(script[k].first.get(), k);
  // Positions are in pre-order: a node's subtree is the run of positions its size spans.
  std::vector<std::size_t> size(m.first.nodes.size(), 1);
  for (std::size_t i = size.size(); i-- > 0;)
    for (std::size_t c : m.first.children[i]) size[i] += size[c];
  auto within = [&](std::size_t node, std::size_t top) { return node > top && node < top + size[top]; };
  for (DiffEdit& e : script) {
    if (e.kind != DiffEditKind::Remove) continue;
    const std::size_t i = at1.at(e.first.get());
    const auto at = slot(m.first, i);
    if (!at || removed[at->first]) continue;
    const auto partner = partner_of(at->first);
    if (!partner || at->second >= m.second.children[*partner].size()) continue;
    const std::size_t j = m.second.children[*partner][at->second];
    const auto from = paired_from.find(j);
    if (inserted[j] || from == paired_from.end() || from->second == i || !within(from->second, i)) continue;
    e.kind = DiffEditKind::Update;
    e.second = m.second.nodes[j];
    if (const auto mv = moves.find(m.first.nodes[from->second].get()); mv != moves.end())
      script[mv->second].kind = DiffEditKind::Unchanged;
  }
  // A pairing of nodes in unrelated clauses (a select list and a condition, a CTE and a column, a
  // join and a GROUP BY) is no edit a reader made: a node that reads alike and stands where it
  // stood on the other side too did not move, and otherwise the two are one removed and one added.
  std::vector<DiffEdit> split;
  for (DiffEdit& e : script) {
    if ((e.kind != DiffEditKind::Move && e.kind != DiffEditKind::Update) || !e.first || !e.second) continue;
    const std::size_t i = at1.at(e.first.get()), j = at2.at(e.second.get());
    const auto pa = m.first.parents[i], pb = m.second.parents[j];
    const auto partner_a = pa ? partner_of(*pa) : std::nullopt;
    std::optional<std::size_t> partner_b;
    if (pb)
      if (const auto it = paired_from.find(*pb); it != paired_from.end()) partner_b = it->second;
    // Whether the node at `p` of tree t holds a child that reads as `text`.
    const auto holds_alike = [&](const vernatic::diff::DiffTree& t, std::optional<std::size_t> p,
                                 const std::string& text) {
      if (!p) return false;
      return std::any_of(t.children[*p].begin(), t.children[*p].end(),
                         [&](std::size_t c) { return sql_of(t.nodes[c], d) == text; });
    };
    const std::string text_a = sql_of(e.first, d), text_b = sql_of(e.second, d);
    const bool stays_a = holds_alike(m.second, partner_a, text_a);  // still where it stood
    const bool stood_b = holds_alike(m.first, partner_b, text_b);   // already where it is
    // Between two nodes that are not partners: a node reading alike that is still where it was,
    // or was already where it is, moved nowhere (SELECT id read again in a derived table).
    if (e.kind == DiffEditKind::Move && text_a == text_b && partner_a != pb && (stays_a || stood_b)) {
      e.kind = DiffEditKind::Unchanged;
      continue;
    }
    const std::string_view ca = clause_in(m.first, i), cb = clause_in(m.second, j);
    if (ca == cb || (condition_clause(ca) && condition_clause(cb))) continue;
    removed[i] = true;
    inserted[j] = true;
    if (!stood_b) {
      DiffEdit added = e;
      added.kind = DiffEditKind::Insert;
      added.first = nullptr;
      split.push_back(std::move(added));
    }
    if (stays_a)
      e.kind = DiffEditKind::Unchanged;
    else {
      e.kind = DiffEditKind::Remove;
      e.second = nullptr;
    }
  }
  for (auto& e : split) script.push_back(std::move(e));
  std::vector<DiffEntry> out;
  std::set<std::string> moves_told;
  for (const DiffEdit& e : script) {
    if (e.kind == DiffEditKind::Unchanged) continue;
    if (e.kind == DiffEditKind::Remove) {
      const auto parent = m.first.parents[at1.at(e.first.get())];
      if (parent && removed[*parent]) continue;
    }
    if (e.kind == DiffEditKind::Insert) {
      const auto parent = m.second.parents[at2.at(e.second.get())];
      if (parent && inserted[*parent]) continue;
    }
    auto parent = [](const vernatic::diff::DiffTree& t, std::unordered_map<const vernatic::Expression*, std::size_t>& at,
                     const SharedNode& n) -> const vernatic::Expression* {
      if (!n) return nullptr;
      const auto p = t.parents[at.at(n.get())];
      return p ? t.nodes[*p].get() : nullptr;
    };
    std::string first = sql_of(e.first, d, parent(m.first, at1, e.first));
    std::string second = sql_of(e.second, d, parent(m.second, at2, e.second));
    // A node paired with one that reads as it does, with its clause, was not changed as a reader sees it
    // (ORDER BY id of a CTE's query and of the outer one): what changed around it is told by its own edits.
    if (e.kind == DiffEditKind::Update && first == second) continue;
    if (e.kind == DiffEditKind::Move && first == second) {
      // A condition moved between clauses (WHERE to a join's ON) is told by the clauses.
      const std::string_view ca = clause_in(m.first, at1.at(e.first.get()));
      const std::string_view cb = clause_in(m.second, at2.at(e.second.get()));
      if (ca != cb) {
        const auto where = [](std::string_view c) { return std::string(c == "FROM" ? "ON" : c) + " "; };
        out.push_back(entry(e.kind, where(ca) + first, where(cb) + second));
        continue;
      }
      // A node moved to where it reads as it did (qty > price to price > qty, SELECT a, b to
      // SELECT b, a) is told by the node around it, in which the order changed; a move that reads
      // alike there too changes nothing a reader sees.
      std::string outer_first = around(m.first, at1.at(e.first.get()), d);
      std::string outer_second = around(m.second, at2.at(e.second.get()), d);
      if (!outer_first.empty() && outer_first == outer_second) continue;
      // Within one SELECT, outside its lists (its FROM), a node that reads alike stays as it was.
      const auto pa = m.first.parents[at1.at(e.first.get())], pb = m.second.parents[at2.at(e.second.get())];
      if (outer_first.empty() && outer_second.empty() && pa && pb && partner_of(*pa) == pb &&
          m.first.nodes[*pa]->is(vernatic::Kind::Select))
        continue;
      if (!outer_first.empty() && !outer_second.empty()) {
        first = std::move(outer_first);
        second = std::move(outer_second);
      }
      if (!moves_told.insert(first + "\n" + second).second) continue;
    }
    // An edit inside a WITH query says which one: the same text may stand in the main query too.
    std::string in;
    {
      const vernatic::diff::DiffTree& t = e.second ? m.second : m.first;
      auto& at = e.second ? at2 : at1;
      for (auto p = t.parents[at.at((e.second ? e.second : e.first).get())]; p && in.empty(); p = t.parents[*p])
        if (const auto* cte = t.nodes[*p]->get_if<vernatic::Kind::Cte>())
          in = " (in WITH query " + std::string(cte->alias.name.view()) + ")";
    }
    // A whole condition added or removed is its clause added or removed.
    auto whole_condition = [&](const SharedNode& n, const vernatic::Expression* around) {
      const auto* select = around ? around->get_if<vernatic::Kind::Select>() : nullptr;
      return select && select->where_clause && &select->where_clause->this_ == n.get();
    };
    if (e.kind == DiffEditKind::Insert && whole_condition(e.second, parent(m.second, at2, e.second))) second = "WHERE " + second;
    if (e.kind == DiffEditKind::Remove && whole_condition(e.first, parent(m.first, at1, e.first))) first = "WHERE " + first;
    DiffEntry told = entry(e.kind, first, second);
    told.description += in;
    out.push_back(std::move(told));
  }
  return out;
}

}  // namespace

// Every string constant in its one spelling: an escape string, a dollar-quoted or a raw one is
// the plain string of the value the engine reads (E'a\'b' is 'a''b'), so that a spelling alone
// is no edit. The parser made such a node only where the dialect reads the form.
void canonical_strings(vernatic::Expression& root) {
  using vernatic::Literal;
  std::vector<vernatic::Expression*> work{&root};
  while (!work.empty()) {
    vernatic::Expression* e = work.back();
    work.pop_back();
    if (auto* l = e->get_if<vernatic::Kind::Literal>()) {
      if (const auto* x = l->get_if<Literal::EscapeString>()) {
        std::string_view body = x->_0.view();
        if (body.size() >= 2 && (body.substr(0, 2) == "e:" || body.substr(0, 2) == "E:")) body.remove_prefix(2);
        l->v = Literal::String{vernatic::decode_escape_string(body)};
      } else if (const auto* d = l->get_if<Literal::DollarString>()) {
        l->v = Literal::String{std::string(vernatic::tokens::split_dollar_string(d->_0.view()).body)};
      } else if (const auto* r = l->get_if<Literal::RawString>()) {
        l->v = Literal::String{std::string(r->_0.view())};
      }
    }
    vernatic::for_each_child(*e, [&work](vernatic::Expression& child) { work.push_back(&child); });
  }
}

Compared compare_syntax_trees(std::string_view left_sql, std::string_view right_sql, SqlDialect dialect) {
  const DialectType d = to_dialect_type(dialect);
  ComparableText comparable(d);
  auto read = [&](std::string_view sql) {
    auto tree = vernatic::lib::parse_one(comparable.of(sql), d);
    // The fault as the text was written, where it lies.
    return tree ? std::move(tree) : vernatic::lib::parse_one(sql, d);
  };
  auto left = read(left_sql);
  if (!left) return base::unexpected("Left query: " + left.error().to_string());
  auto right = read(right_sql);
  if (!right) return base::unexpected("Right query: " + right.error().to_string());
  canonical_names(*left, d);
  canonical_names(*right, d);
  canonical_strings(*left);
  canonical_strings(*right);
  vernatic::diff::DiffConfig config;
  config.text_threshold = 0.6;
  config.leaf_threshold = 0.6;
  config.render_dialect = vernatic::kNoDialect;
  vernatic::diff::DiffMatcher matcher;
  matcher.config = config;
  std::vector<DiffEdit> script = vernatic::diff::match_and_script(matcher, *left, *right, true);
  CompareResult out;
  out.diffs = visible_edits(matcher, std::move(script), d);
  out.diff_count = out.diffs.size();
  out.identical = out.diffs.empty();
  return out;
}

Compared run_comparison_thread(std::string_view left_sql, std::string_view right_sql, SqlDialect dialect) {
  auto done = vernatic::run_on_worker(kComparisonStack, [left = std::string(left_sql), right = std::string(right_sql),
                                                         dialect] { return compare_syntax_trees(left, right, dialect); });
  if (done) return std::move(*done);
  return base::unexpected(done.error().message("failed to spawn comparison thread: {}", "comparison thread panicked"));
}

}  // namespace quorlane::sqlbridge
