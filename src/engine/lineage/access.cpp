#include "engine/lineage/access.hpp"

#include <algorithm>
#include <map>
#include <span>
#include <set>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "engine/common/sql_dialect.hpp"
#include "engine/front/front.hpp"
#include "engine/gsp/dialect.hpp"
#include "engine/gsp/parser.hpp"
#include "engine/gsp/printer.hpp"
#include "engine/gsp/walk.hpp"
#include "engine/gsp/with_names.hpp"
#include "engine/lineage/env.hpp"
#include "engine/lineage/names.hpp"
#include "engine/lineage/tree.hpp"
#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "sql/dialect_semantics.hpp"
#include "sql/function_vocabulary.hpp"
#include "sql/stack.hpp"

namespace quorlane::lineage::access {

std::optional<TableEntry> lookup_table(const schema::SchemaDefinition& schema, std::string_view name) {
  return front::find_read_table(schema, name);
}

std::optional<std::pair<TableEntry, const schema::ColumnDef*>> lookup_column(const schema::SchemaDefinition& schema,
                                                                            std::string_view table,
                                                                            std::string_view column) {
  auto t = lookup_table(schema, table);
  if (!t) return std::nullopt;
  for (const schema::ColumnDef& c : t->table->columns)
    if (equals_ascii_ci(c.name, column)) return std::pair{*t, &c};
  return std::nullopt;
}

const gsp::Identifier* field_owner(const gsp::CompoundFieldAccess& fa) {
  if (!fa.root || fa.chain.empty() || fa.chain[0].kind != gsp::AccessElement::Kind::Dot) return nullptr;
  const gsp::Expr* root = fa.root.get();
  while (const auto* n = root->as<gsp::Nested>()) {
    if (!n->expr) return nullptr;
    root = n->expr.get();
  }
  return root->as<gsp::Identifier>();
}

namespace {
struct SettingRow {
  std::string_view store, load;
  std::size_t key_arg, value_arg;
};
constexpr SettingRow kSettingCalls[] = {
#define QL_SESSION_SETTING(store, load, key_arg, value_arg) {store, load, key_arg, value_arg},
#include "engine/lineage/function_names.def"
};
constexpr std::string_view kCountingCalls[] = {
#define QL_COUNTING_CALL(name) name,
#include "engine/lineage/function_names.def"
};
}  // namespace

bool counts(const gsp::FunctionCall& f) {
  const auto* last = f.name.last();
  if (!last || last->quote) return false;
  const std::string name = base::ascii_upper(last->value);
  return std::find(std::begin(kCountingCalls), std::end(kCountingCalls), name) != std::end(kCountingCalls);
}

bool counted_as_written(const gsp::Expr& e) {
  return e.as<gsp::Identifier>() || e.as<gsp::CompoundIdentifier>() || e.as<gsp::Value>();
}

std::optional<SettingCall> setting_call(const gsp::FunctionCall& f) {
  const auto* last = f.name.last();
  if (!last || f.args.kind != gsp::FunctionArguments::Kind::List) return std::nullopt;
  const std::string name = base::ascii_upper(last->value);
  const auto& args = f.args.list.args;
  const auto arg = [&](std::size_t n) -> const gsp::Expr* {
    if (n == 0 || n > args.size()) return nullptr;
    const gsp::FunctionArg& a = args[n - 1];
    if (a.kind != gsp::FunctionArg::Kind::Unnamed || a.arg.kind != gsp::FunctionArgExpr::Kind::Expr) return nullptr;
    return a.arg.expr.get();
  };
  // A name given by a literal, also under a cast; one computed as the statement runs is no name.
  const auto key_of = [](const gsp::Expr* e) -> std::optional<std::string> {
    while (e) {
      if (const auto* c = e->as<gsp::Cast>()) e = c->expr.get();
      else if (const auto* n = e->as<gsp::Nested>()) e = n->expr.get();
      else break;
    }
    const auto* v = e ? e->as<gsp::Value>() : nullptr;
    if (!v || v->kind != gsp::ValueKind::String) return std::nullopt;
    return lower(v->unquoted());
  };
  for (const SettingRow& row : kSettingCalls) {
    if (name == row.store) {
      const gsp::Expr* value = arg(row.value_arg);
      if (!value) return std::nullopt;
      return SettingCall{true, key_of(arg(row.key_arg)), value, base::ascii_lower(row.load)};
    }
    if (name == row.load) return SettingCall{false, key_of(arg(1)), nullptr, base::ascii_lower(row.load)};
  }
  return std::nullopt;
}

// Each clause's text up to the next clause word, shortened a word at a time from its end until it
// reads as an expression, so NOT NULL or ON EMPTY after it fall away.
std::vector<gsp::Expr> clause_expressions(const gsp::JsonTableColumn& column, gsp::Dialect dialect) {
  // A path that is more than its literal (PATH 'a' || c.x) goes on in the rest.
  const std::string text =
      (column.path ? gsp::to_sql(gsp::Expr(*column.path)) : std::string()) + " " + column.tail;
  const std::string_view tail = text;
  struct Word {
    std::size_t at, end;
  };
  std::vector<Word> words;  // outside quotes and parentheses
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  const auto in_word = [&](char c) { return letter(c) || (c >= '0' && c <= '9'); };
  int depth = 0;
  for (std::size_t i = 0; i < tail.size();) {
    const char c = tail[i];
    if (c == '\'' || c == '"' || c == '`') {
      const std::size_t close = tail.find(c, i + 1);
      i = close == std::string_view::npos ? tail.size() : close + 1;
    } else if (c == '(') {
      ++depth, ++i;
    } else if (c == ')') {
      --depth, ++i;
    } else if (depth == 0 && letter(c) && (i == 0 || !in_word(tail[i - 1]))) {
      std::size_t e = i;
      while (e < tail.size() && in_word(tail[e])) ++e;
      words.push_back({i, e});
      i = e;
    } else {
      ++i;
    }
  }
  const auto is = [&](const Word& w, std::string_view k) { return equals_ascii_ci(tail.substr(w.at, w.end - w.at), k); };
  std::vector<gsp::Expr> out;
  const auto opens = [&](std::size_t n) { return is(words[n], "DEFAULT") || is(words[n], "PATH"); };
  // The text before the first clause word is the path's.
  words.insert(words.begin(), Word{0, 0});
  for (std::size_t n = 0; n < words.size(); ++n) {
    if (n > 0 && !opens(n)) continue;
    std::size_t last = n + 1;
    while (last < words.size() && !opens(last)) ++last;
    const std::size_t from = words[n].end;
    std::size_t to = last < words.size() ? words[last].at : tail.size();
    // A few tries from the longest: a clause holds one expression and a word or two after it.
    for (std::size_t cut = last, tries = 0; tries < 6 && to > from; ++tries) {
      if (auto e = gsp::parse_expression(tail.substr(from, to - from), dialect)) {
        out.push_back(std::move(*e));
        break;
      }
      if (cut <= n + 1) break;
      to = words[--cut].at;
    }
    n = last - 1;
  }
  return out;
}

bool wildcard_filter_allows(const std::string& column, const WildcardFilter& filter) {
  if (filter.exclude.contains(column) || filter.replace.contains(column)) return false;
  return !filter.ilike || ilike_match(column, *filter.ilike);
}

namespace {

using Pair = std::pair<std::string, std::string>;  // schema table key, column
using Pairs = std::vector<Pair>;

struct Output {
  std::string name;
  Pairs sources;
};
using Outputs = std::vector<Output>;

// One FROM item as a query level sees it: a schema table, or the outputs of a CTE, derived
// table or table function.
struct Relation {
  std::vector<std::string> names;  // lower case
  const std::string* table = nullptr;
  const schema::TableDef* def = nullptr;
  // The other tables a name no setting settles may read (a bare name with no default schema known):
  // their columns are read too, so that what any of them holds is judged.
  std::vector<front::SchemaTable> also;
  Outputs outputs;
  bool plain = false;  // the outputs are the columns themselves, as an aliased join's are

  bool answers(const std::string& q) const {
    for (const auto& n : names)
      if (n == q) return true;
    return false;
  }
  // Whether the relation has the column, and the columns it stands for.
  bool find(const std::string& column, Pairs& out) const {
    if (def) {
      bool found = false;
      const auto in = [&](const std::string& key, const schema::TableDef& t) {
        for (const auto& c : t.columns)
          if (equals_ascii_ci(c.name, column)) {
            out.emplace_back(key, c.name);
            found = true;
            return;
          }
      };
      in(*table, *def);
      for (const front::SchemaTable& t : also) in(*t.key, *t.table);
      return found;
    }
    bool found = false;
    for (const auto& o : outputs)
      if (lower(o.name) == lower(column)) {
        out.insert(out.end(), o.sources.begin(), o.sources.end());
        found = true;
      }
    return found;
  }
  // Every column, in order, as a wildcard expands it.
  Outputs columns() const {
    if (!def) return outputs;
    Outputs r;
    for (const auto& c : def->columns) r.push_back({c.name, {{*table, c.name}}});
    // A column of one of the other tables a name may read is that column of each of them.
    for (const front::SchemaTable& t : also)
      for (const auto& c : t.table->columns) {
        const auto same = std::find_if(r.begin(), r.end(), [&](const auto& o) { return equals_ascii_ci(o.name, c.name); });
        if (same != r.end()) {
          same->sources.push_back({*t.key, c.name});
        } else {
          r.push_back({c.name, {{*t.key, c.name}}});
        }
      }
    return r;
  }
};

struct Frame {
  std::vector<Relation> relations;  // grown through add, which indexes each name
  const Frame* outer = nullptr;

  void add(Relation r) {
    relations.push_back(std::move(r));
    for (const std::string& n : relations.back().names) note(relations.size() - 1, n);
  }
  void add_name(std::size_t i, std::string name) {
    relations[i].names.push_back(std::move(name));
    note(i, relations[i].names.back());
  }
  // The positions of the relations a qualifier names, in order: a long FROM list resolves each
  // qualified reference without a scan of its relations.
  std::span<const std::size_t> answering(const std::string& q) const {
    const auto it = by_name_.find(q);
    if (it == by_name_.end()) return {};
    return it->second;
  }

 private:
  void note(std::size_t i, const std::string& name) {
    std::vector<std::size_t>& at = by_name_[name];
    if (at.empty() || at.back() != i) at.push_back(i);
  }
  std::unordered_map<std::string, std::vector<std::size_t>> by_name_;
};

// The outputs of each common table expression walked so far, by its query: which one a name
// means is the reading's scopes' answer.
using CteOutputs = std::map<const gsp::Query*, Outputs>;

// Output names an ORDER BY, GROUP BY or HAVING may use instead of columns.
struct AliasView {
  const Outputs* outputs = nullptr;
  bool first = false;  // the alias wins over a column of the same name
};

// An ORDER BY item that is a name alone (in parentheses or not) sorts by the output of that name;
// a name inside an expression there is the input's column, and an output's only where no column has it.
bool names_alone(const gsp::Expr& e) {
  const gsp::Expr* x = &e;
  while (const auto* n = x->as<gsp::Nested>()) {
    if (!n->expr) return false;
    x = n->expr.get();
  }
  return x->as<gsp::Identifier>() != nullptr;
}

bool having_outputs_first(SqlDialect d) {
  return vernatic::dialect_semantics(to_dialect_type(d)).having_outputs_first;
}


std::string ident_key(const gsp::Ident& id) { return lower(id.value); }

using front::dotted;

class Walker {
 public:
  Walker(const schema::SchemaDefinition& schema, const front::Scopes& scopes) : schema_(schema), scopes_(scopes) {}

  void statement(const gsp::Statement& s);
  SqlDialect dialect() const { return schema_.dialect; }
  const schema::SchemaDefinition& schema() const { return schema_; }
  std::vector<AccessEdge>& edges() { return edges_; }
  // Every read as a non-select edge, none as direct: for a second look at a text whose
  // outputs are already known.
  void reads_only() { reads_only_ = true; }

  // Reads of one expression, recorded as non-select edges; returns the columns it draws from.
  // A column read only under names a derived table or CTE gives it is noted with those names, so
  // that a reader can judge the read by their definitions (a condition on md5(email) AS h compares
  // the hash); a column read any other way too is noted as read plainly.
  Pairs read(const gsp::Expr& e, const Frame& f, AliasView aliases = {}) {
    reads_.emplace_back();
    Pairs ps = collect(e, f, aliases);
    const ReadNames names = std::move(reads_.back());
    reads_.pop_back();
    for (const auto& p : ps) {
      auto it = names.through.find(p);
      if (it == names.through.end() || names.plain.contains(p)) {
        note(p);
        continue;
      }
      std::vector<LensStep> steps;
      for (const auto& n : it->second) steps.push_back({n, "through"});
      edges_.push_back({{p.first + "." + p.second, p.second, LineageType::Indirect, LensType::NonSelect, std::move(steps)},
                        p.first,
                        p.second});
    }
    return ps;
  }
  // Columns a condition reads through what the relation `name` makes of them: judged, as a read
  // through a derived name is, by that relation's definition.
  void read_through(const Pairs& ps, const std::string& name) {
    for (const auto& p : ps)
      edges_.push_back({{p.first + "." + p.second, p.second, LineageType::Indirect, LensType::NonSelect,
                         {{name, "through"}}},
                        p.first,
                        p.second});
  }
  // Which of the columns the innermost read() collects came only through a derived table's or CTE's
  // output names (`derived`), and which some other way.
  void seen(const Pairs& ps, const std::string* derived) {
    if (reads_.empty()) return;
    for (const auto& p : ps) {
      if (derived) reads_.back().through[p].insert(*derived);
      else reads_.back().plain.insert(p);
    }
  }
  // Columns taken as a whole row under the name `row` (to_json(c), c::text, ROW(c.*)): a derived
  // table's or CTE's output made of them carries every column under that name, not its own.
  void seen_row(const Pairs& ps, const std::string& row) {
    if (rows_.empty()) return;
    for (const auto& p : ps) rows_.back()[p].insert(row);
  }
  // A session variable given the value of these columns (@v := e, SELECT ... INTO @v) holds them
  // for the text's later statements; a read of it reads them under its name, as a derived table's
  // column is read under its own.
  void assign(const std::string& variable, const Pairs& ps) {
    if (unrun_items_ > 0) return;
    Pairs& held = variables_[variable];
    for (const auto& p : ps) {
      held.push_back(p);
      note(p, true, variable);
    }
  }
  const Pairs* variable(const std::string& name) const {
    const auto it = variables_.find(name);
    return it == variables_.end() ? nullptr : &it->second;
  }
  // A setting given them (set_config) holds them likewise, read under the reading call's name;
  // a setting named as the statement runs may be any, and a read of one so named reads them all.
  void store_setting(const std::optional<std::string>& key, const Pairs& ps, const std::string& as) {
    if (unrun_items_ > 0) return;
    Pairs& held = settings_[key.value_or(std::string())];
    for (const auto& p : ps) {
      held.push_back(p);
      note(p, true, as);
    }
  }
  Pairs setting(const std::optional<std::string>& key) const {
    Pairs out;
    for (const auto& [name, held] : settings_)
      if (!key || name.empty() || name == *key) out.insert(out.end(), held.begin(), held.end());
    return out;
  }
  // A relation the text makes (CREATE TABLE ... AS, SELECT ... INTO t, CREATE VIEW) or fills
  // (INSERT INTO t ...) holds the columns of what went into it for the text's later statements: a
  // read of it reads them under its column names, as a read of a derived table does.
  void keep_rows(const gsp::ObjectName& name, const std::vector<std::string>& names, const Outputs& outs) {
    if (name.parts.empty()) return;
    Outputs held = made(name) ? *made(name) : Outputs{};
    for (std::size_t i = 0; i < std::max(outs.size(), names.size()); ++i) {
      const std::string column = i < names.size() ? names[i] : i < held.size() ? held[i].name : outs[i].name;
      auto at = std::find_if(held.begin(), held.end(), [&](const Output& o) { return lower(o.name) == lower(column); });
      if (at == held.end()) at = held.insert(held.end(), Output{column, {}});
      if (i >= outs.size()) continue;
      for (const auto& p : outs[i].sources) {
        at->sources.push_back(p);
        note(p, true, column);
      }
    }
    made_[lower(dotted(name))] = held;
    made_[ident_key(name.parts.back())] = std::move(held);
  }
  void forget_rows(const gsp::ObjectName& name) {
    if (name.parts.empty()) return;
    made_.erase(lower(dotted(name)));
    made_.erase(ident_key(name.parts.back()));
  }
  const Outputs* made(const gsp::ObjectName& name) const {
    if (name.parts.empty()) return nullptr;
    for (const std::string& key : {lower(dotted(name)), ident_key(name.parts.back())})
      if (const auto it = made_.find(key); it != made_.end()) return &it->second;
    return nullptr;
  }
  // Columns a count reads inside a nested query: read, but no value of theirs reaches what the
  // count feeds; the statement's own select list is judged as written.
  bool counting() const { return nested_ > 0; }
  void counted(const Pairs& ps) {
    for (const auto& p : ps)
      edges_.push_back({{p.first + "." + p.second, p.second, LineageType::Indirect, LensType::NonSelect,
                         {{"", std::string(kCountedStep)}}},
                        p.first,
                        p.second});
  }
  void read_plainly(const Pairs& ps) { note_all(ps); }
  // The same without recording the columns themselves; nested queries still record theirs.
  Pairs collect(const gsp::Expr& e, const Frame& f, AliasView aliases = {});
  Outputs query(const gsp::Query& q, const Frame* outer, bool top);
  // A subquery whose rows are a value of the expression around it: its select list passes its
  // columns to that expression, which reads them (in a condition) or makes an output of them.
  Outputs value_query(const gsp::Query& q, const Frame* outer) {
    pass_next_ = true;
    return query(q, outer, false);
  }
  void exists_query(const gsp::Query& q, const Frame* outer) {
    exists_next_ = true;
    query(q, outer, false);
    exists_next_ = false;
  }
  // `derived`, where given, says whether the name bound to a derived table's or CTE's output.
  Pairs resolve(const Frame& f, const std::optional<std::string>& qualifier, const std::string& column,
                bool* derived = nullptr) const;
  // The columns of the relation `name` names at the nearest level that has it: a relation
  // written where a value stands is its whole row (row_to_json(c), c::text, f(c.*)).
  Pairs whole_row(const Frame& f, const std::string& name) const;

 private:
  // A read; `passed` where it is a column a derived table or a CTE gives the query around it
  // (marked as an alias: what that query makes of it is its own output's reading).
  // `as` is the name the outer query knows it by.
  void note(const Pair& p, bool passed = false, const std::string& as = {}, const std::set<std::string>* rows = nullptr) {
    std::vector<LensStep> steps;
    if (passed) steps.push_back({as.empty() ? p.second : as, "alias"});
    if (passed && rows)
      for (const auto& r : *rows) steps.push_back({r, "row"});
    edges_.push_back({{p.first + "." + p.second, p.second, LineageType::Indirect,
                       passed ? LensType::Alias : LensType::NonSelect, std::move(steps)},
                      p.first,
                      p.second});
  }
  void note_all(const Pairs& ps) {
    for (const auto& p : ps) note(p);
  }
  void direct(const Pair& p, const std::string& target, bool plain) {
    edges_.push_back({{p.first + "." + p.second, target, LineageType::Direct,
                       plain ? LensType::Original : LensType::Transformation, {}},
                      p.first,
                      p.second});
  }
  // One edge per column an output reads, however often it reads it (`a + a + a`): the edges
  // are one per column in the end, and each copy would carry the output's whole text.
  void direct_each(const Pairs& ps, const std::string& target, bool plain) {
    std::set<const Pair*, PairLess> seen;
    for (const auto& p : ps)
      if (seen.insert(&p).second) direct(p, target, plain);
  }
  struct PairLess {
    bool operator()(const Pair* a, const Pair* b) const { return *a < *b; }
  };

  Outputs set_expr(const gsp::SetExpr& b, const gsp::Query& q, const Frame* outer, bool top);
  Outputs select(const gsp::Select& s, const gsp::Query& q, const Frame* outer, bool top);
  void from_item(const gsp::TableWithJoins& t, Frame& f);
  void factor(const gsp::TableFactor& t, Frame& f);
  void register_table(const gsp::ObjectName& name, const std::optional<gsp::TableAlias>& alias, Frame& f);
  void join_columns(std::span<const Relation> left, const Relation& right, const gsp::JoinConstraint& c);
  Outputs items(const std::vector<gsp::SelectItem>& items, const Frame& f, bool top);
  void read_all(const std::vector<gsp::Expr>& es, const Frame& f, AliasView a = {}) {
    for (const auto& e : es) read(e, f, a);
  }
  void read_order(const std::vector<gsp::OrderByItem>& os, const Frame& f, AliasView a = {}) {
    for (const auto& o : os) read(o.expr, f, {a.outputs, a.first && names_alone(o.expr)});
  }
  void read_window(const gsp::WindowSpec& w, const Frame& f) {
    read_all(w.partition_by, f);
    read_order(w.order_by, f);
    // A frame's offsets are values too: a subquery there reads as anywhere else.
    if (w.frame) {
      read_opt(w.frame->start.offset, f);
      if (w.frame->end) read_opt(w.frame->end->offset, f);
    }
  }
  // LIMIT, OFFSET and FETCH counts: which rows come back follows what a subquery there reads.
  void read_bounds(const gsp::Query& q, const Frame& f) {
    read_opt(q.limit, f);
    if (q.offset) read(q.offset->value, f);
    if (q.fetch) read_opt(q.fetch->quantity, f);
  }
  void read_opt(const gsp::Own<gsp::Expr>& e, const Frame& f, AliasView a = {}) {
    if (e) read(*e, f, a);
  }
  Frame target_frame(const gsp::TableFactor& t) {
    Frame f;
    factor(t, f);
    return f;
  }
  Outputs insert(const gsp::Insert& ins);
  // An UPDATE's or DELETE's reads; its rows are what RETURNING lists.
  Outputs change(const gsp::Statement& s);
  void merge(const gsp::Merge& m);

  // The name a top-level output column is written to: an INSERT's target column in its
  // position, else its own name.
  std::string target(std::size_t position, const std::string& name) const {
    return targets_ && position < targets_->size() ? (*targets_)[position] : name;
  }

  bool makes_one_row(const gsp::ObjectName& name) const;
  const schema::SchemaDefinition& schema_;
  const front::Scopes& scopes_;
  CteOutputs cte_outputs_;
  std::vector<AccessEdge> edges_;
  struct ReadNames {
    std::map<Pair, std::set<std::string>> through;
    std::set<Pair> plain;
  };
  std::vector<ReadNames> reads_;
  std::vector<std::map<Pair, std::set<std::string>>> rows_;
  std::map<std::string, Pairs> variables_;  // lower-cased, @ and all
  std::map<std::string, Pairs> settings_;   // lower-cased; "" for a name computed as it runs
  std::map<std::string, Outputs> made_;     // lower-cased, dotted and by the last part
  const std::vector<std::string>* targets_ = nullptr;
  bool reads_only_ = false;
  bool pass_next_ = false;  // the next query walked is a derived table's or a CTE's
  bool dry_ = false;        // a walk for the columns of a WITH RECURSIVE list alone
  // The next SELECT walked is an EXISTS subquery's: the engine never computes its select list, so
  // an assignment there gives no variable a value; `unrun_items_` counts such lists being walked.
  bool exists_next_ = false;
  int unrun_items_ = 0;
  int nested_ = 0;          // query levels inside the statement's own being walked
  bool passes_ = false;     // the query being walked is one
};

Pairs Walker::resolve(const Frame& f, const std::optional<std::string>& qualifier, const std::string& column,
                     bool* derived) const {
  for (const Frame* level = &f; level; level = level->outer) {
    Pairs found;
    std::size_t matched = 0;
    bool named = false;
    const auto visit = [&](const Relation& r) {
      named = true;
      Pairs here;
      if (r.find(column, here)) {
        ++matched;
        if (derived) *derived = (matched == 1 || *derived) && !r.def && !r.plain;
        found.insert(found.end(), here.begin(), here.end());
      }
    };
    if (qualifier) {
      for (std::size_t i : level->answering(*qualifier)) visit(level->relations[i]);
    } else {
      for (const auto& r : level->relations) visit(r);
    }
    // A qualifier binds at the nearest level that has it; an unqualified name at the nearest
    // level with a relation that has the column, and there only when one relation has it.
    if (qualifier && named) return found;
    if (!qualifier && matched == 1) return found;
    if (!qualifier && matched > 1) return {};
  }
  return {};
}

Pairs Walker::whole_row(const Frame& f, const std::string& name) const {
  for (const Frame* level = &f; level; level = level->outer) {
    Pairs found;
    bool named = false;
    for (std::size_t i : level->answering(name)) {
      named = true;
      for (const auto& c : level->relations[i].columns()) found.insert(found.end(), c.sources.begin(), c.sources.end());
    }
    if (named) return found;
  }
  return {};
}

// Column references of an expression, in the scope of their query level. Queries nested in
// the expression are walked as levels of their own that see this one.
class ExprReader : public gsp::Visitor {
 public:
  ExprReader(Walker& w, const Frame& f, AliasView aliases, Pairs& out,
             const std::set<std::string>* lambda)
      : w_(w), f_(f), aliases_(aliases), out_(out), lambda_(lambda) {}

  gsp::WalkControl expression(const gsp::Expr& e) override {
    if (const auto* id = e.as<gsp::Identifier>()) {
      column(std::nullopt, ident_key(id->ident));
      return gsp::WalkControl::SkipChildren;
    }
    if (const auto* c = e.as<gsp::CompoundIdentifier>()) {
      if (c->parts.size() >= 2)
        column(ident_key(c->parts[c->parts.size() - 2]), ident_key(c->parts.back()));
      else if (c->parts.size() == 1)
        column(std::nullopt, ident_key(c->parts.back()));
      return gsp::WalkControl::SkipChildren;
    }
    if (const auto* fa = e.as<gsp::CompoundFieldAccess>(); fa && field_of_row(*fa)) return gsp::WalkControl::SkipChildren;
    if (const auto* fn = e.as<gsp::FunctionCall>())
      if (auto call = setting_call(*fn)) {
        if (!call->store) {
          const Pairs held = w_.setting(call->key);
          w_.seen(held, &call->read_as);
          out_.insert(out_.end(), held.begin(), held.end());
          return gsp::WalkControl::Continue;
        }
        // The call returns the value it keeps: its columns are the call's too.
        const std::size_t from = out_.size();
        gsp::walk(*call->value, *this);
        w_.store_setting(call->key, Pairs(out_.begin() + static_cast<std::ptrdiff_t>(from), out_.end()), call->read_as);
        for (const auto& a : fn->args.list.args)
          if (a.arg.expr && a.arg.expr.get() != call->value) gsp::walk(*a.arg.expr, *this);
        return gsp::WalkControl::SkipChildren;
      }
    if (const auto* fn = e.as<gsp::FunctionCall>(); fn && w_.counting() && counts(*fn)) {
      // Its arguments are read for a number; its condition and window are read as conditions are.
      Pairs args, rest;
      ExprReader in_args(w_, f_, aliases_, args, lambda_);
      if (fn->args.kind == gsp::FunctionArguments::Kind::List)
        for (const auto& a : fn->args.list.args) {
          if (a.arg.kind == gsp::FunctionArgExpr::Kind::QualifiedWildcard)
            if (const auto* last = a.arg.qualifier.last()) {
              Pairs row = w_.whole_row(f_, ident_key(*last));
              args.insert(args.end(), row.begin(), row.end());
            }
        }
      if (fn->args.kind == gsp::FunctionArguments::Kind::Subquery && fn->args.subquery)
        in_args.enter_query(*fn->args.subquery);
      ExprReader in_rest(w_, f_, aliases_, rest, lambda_);
      // A value counted as written is counted; one computed (CASE WHEN c ..., NULLIF(c, ...)) is
      // there or not as its columns decide, a condition over them.
      if (fn->args.kind == gsp::FunctionArguments::Kind::List)
        for (const auto& a : fn->args.list.args)
          if (a.arg.expr) gsp::walk(*a.arg.expr, counted_as_written(*a.arg.expr) ? in_args : in_rest);
      w_.counted(args);
      if (fn->filter) gsp::walk(*fn->filter, in_rest);
      if (fn->over && fn->over->kind == gsp::WindowRef::Kind::Spec) {
        for (const auto& x : fn->over->spec.partition_by) gsp::walk(x, in_rest);
        for (const auto& o : fn->over->spec.order_by) gsp::walk(o.expr, in_rest);
      }
      w_.read_plainly(rest);
      return gsp::WalkControl::SkipChildren;
    }
    if (const auto* fn = e.as<gsp::FunctionCall>(); fn && fn->args.kind == gsp::FunctionArguments::Kind::List) {
      for (const auto& a : fn->args.list.args)
        if (a.arg.kind == gsp::FunctionArgExpr::Kind::QualifiedWildcard)
          if (const auto* last = a.arg.qualifier.last()) {
            Pairs row = w_.whole_row(f_, ident_key(*last));
            w_.seen(row, nullptr);
            w_.seen_row(row, ident_key(*last));
            out_.insert(out_.end(), row.begin(), row.end());
          }
      return gsp::WalkControl::Continue;
    }
    if (const auto* b = e.as<gsp::BinaryOp>(); b && b->op == gsp::BinaryOperator::Assign && b->left && b->right)
      if (const auto* v = b->left->as<gsp::Value>(); v && v->kind == gsp::ValueKind::Placeholder) {
        const std::size_t from = out_.size();
        gsp::walk(*b->right, *this);
        w_.assign(lower(v->text), Pairs(out_.begin() + static_cast<std::ptrdiff_t>(from), out_.end()));
        return gsp::WalkControl::SkipChildren;
      }
    if (const auto* v = e.as<gsp::Value>(); v && v->kind == gsp::ValueKind::Placeholder)
      if (const Pairs* held = w_.variable(lower(v->text))) {
        const std::string name = lower(v->text);
        w_.seen(*held, &name);
        out_.insert(out_.end(), held->begin(), held->end());
        return gsp::WalkControl::SkipChildren;
      }
    if (const auto* x = e.as<gsp::Exists>()) {
      // Decides rows, gives no value: its columns are read but feed no output.
      if (x->subquery) w_.exists_query(*x->subquery, &f_);
      return gsp::WalkControl::SkipChildren;
    }
    if (const auto* l = e.as<gsp::Lambda>()) {
      std::set<std::string> params = lambda_ ? *lambda_ : std::set<std::string>{};
      for (const auto& p : l->params) params.insert(ident_key(p));
      if (l->body) {
        ExprReader inner(w_, f_, aliases_, out_, &params);
        gsp::walk(*l->body, inner);
      }
      return gsp::WalkControl::SkipChildren;
    }
    return gsp::WalkControl::Continue;
  }
  gsp::WalkControl enter_query(const gsp::Query& q) override {
    for (auto& o : w_.value_query(q, &f_)) {
      w_.seen(o.sources, nullptr);
      out_.insert(out_.end(), o.sources.begin(), o.sources.end());
    }
    return gsp::WalkControl::SkipChildren;
  }

 private:
  // A field of a relation's whole row, (u).email, reads that column alone; a field of a column of a
  // composite type reads the column, as a reference to it would.
  bool field_of_row(const gsp::CompoundFieldAccess& fa) {
    const auto* id = field_owner(fa);
    if (!id) return false;
    const std::string row = ident_key(id->ident);
    if ((lambda_ && lambda_->contains(row)) || !w_.resolve(f_, std::nullopt, row).empty()) return false;
    Pairs found = w_.resolve(f_, row, ident_key(fa.chain[0].field));
    if (found.empty()) return false;
    w_.seen(found, nullptr);
    out_.insert(out_.end(), found.begin(), found.end());
    for (std::size_t i = 1; i < fa.chain.size(); ++i)
      for (const auto* x : {fa.chain[i].index.get(), fa.chain[i].upper.get(), fa.chain[i].stride.get()})
        if (x) gsp::walk(*x, *this);
    return true;
  }

  void column(const std::optional<std::string>& q, const std::string& c) {
    if (!q && lambda_ && lambda_->contains(c)) return;
    if (q && c == "*") {  // (c.*): the row of c as one value
      Pairs row = w_.whole_row(f_, *q);
      w_.seen(row, nullptr);
      w_.seen_row(row, *q);
      out_.insert(out_.end(), row.begin(), row.end());
      return;
    }
    const Pairs* alias = nullptr;
    if (!q && aliases_.outputs)
      for (const auto& o : *aliases_.outputs)
        if (lower(o.name) == c) alias = &o.sources;
    if (alias && aliases_.first) {
      w_.seen(*alias, nullptr);
      out_.insert(out_.end(), alias->begin(), alias->end());
      return;
    }
    bool derived = false;
    Pairs found = w_.resolve(f_, q, c, &derived);
    if (found.empty()) derived = false;
    if (found.empty() && alias) found = *alias;
    if (found.empty() && !q) {
      found = w_.whole_row(f_, c);
      w_.seen_row(found, c);
    }
    // A field the row lacks is a routine called on the row (c.g is g(c)), which may read all of it.
    // Only the row of a table the schema gives whole: another relation's columns are not all known.
    if (found.empty() && q && dialect_rules(w_.dialect()).fields_call_on_rows) {
      Pairs row = w_.whole_row(f_, *q);
      const auto columns = row.empty() ? std::nullopt : schema::table_column_names(w_.schema(), row.front().first);
      const bool table_row = columns && columns->size() == row.size() &&
                             std::all_of(row.begin(), row.end(), [&](const Pair& p) { return p.first == row.front().first; });
      if (table_row) {
        found = std::move(row);
        w_.seen_row(found, *q);
      }
    }
    w_.seen(found, derived ? &c : nullptr);
    out_.insert(out_.end(), found.begin(), found.end());
  }

  Walker& w_;
  const Frame& f_;
  AliasView aliases_;
  Pairs& out_;
  const std::set<std::string>* lambda_;
};

Pairs Walker::collect(const gsp::Expr& e, const Frame& f, AliasView aliases) {
  Pairs out;
  ExprReader r(*this, f, aliases, out, nullptr);
  gsp::walk(e, r);
  return out;
}

Outputs Walker::query(const gsp::Query& q, const Frame* outer, bool top) {
  // Each nesting level of the text is one level here, and each subquery is walked once.
  return vernatic::maybe_grow([&]() -> Outputs {
    // Whether this query is a derived table's or a CTE's, for its own select list alone.
    struct Restore {
      bool& flag;
      bool was;
      ~Restore() { flag = was; }
    } restore{passes_, passes_};
    passes_ = std::exchange(pass_next_, false);
    struct Level {
      int& depth;
      bool inner;
      ~Level() { depth -= inner ? 1 : 0; }
    } level{nested_, !top};
    nested_ += level.inner ? 1 : 0;
    if (q.with) {
      // Where a WITH query may read one written after it, each pass over the list gives
      // the later ones' columns to those before them, as many passes as there are queries.
      // A pass that finds nothing new ends them; a walk made for these passes makes none of its
      // own, so nested WITH RECURSIVE lists cost one walk more per level, not a power of them.
      const auto held = [](const CteOutputs& m) {
        std::size_t n = 0;
        for (const auto& entry : m)
          for (const Output& o : entry.second) n += 1 + o.sources.size();
        return n;
      };
      if (gsp::body_sees_later_entries(schema_.dialect, q.with->recursive) && q.with->ctes.size() > 1 && !dry_) {
        for (std::size_t pass = 0, was = held(cte_outputs_); pass < q.with->ctes.size(); ++pass) {
          Walker dry(schema_, scopes_);
          dry.dry_ = true;
          dry.cte_outputs_ = cte_outputs_;
          for (const auto& cte : q.with->ctes) {
            if (!cte.query) continue;
            dry.pass_next_ = true;
            Outputs outs = dry.query(*cte.query, outer, false);
            for (std::size_t i = 0; i < cte.columns.size() && i < outs.size(); ++i) outs[i].name = cte.columns[i].name.value;
            dry.cte_outputs_[cte.query.get()] = std::move(outs);
          }
          cte_outputs_ = std::move(dry.cte_outputs_);
          if (const std::size_t now = held(cte_outputs_); std::exchange(was, now) == now) break;
        }
      }
      for (const auto& cte : q.with->ctes) {
        if (!cte.query) continue;
        // A recursive CTE reads itself: its anchor gives the columns the rest sees.
        if (q.with->recursive) {
          const gsp::SetExpr* anchor = &cte.query->body;
          while (const auto* op = anchor->as<gsp::SetOperation>()) anchor = op->left.get();
          if (const auto* sel = anchor->as<gsp::Select>()) {
            Frame probe;
            probe.outer = outer;
            Walker dry(schema_, scopes_);
            dry.cte_outputs_ = cte_outputs_;
            for (const auto& t : sel->from) dry.from_item(t, probe);
            cte_outputs_[cte.query.get()] = dry.items(sel->projection, probe, false);
          }
        }
        pass_next_ = true;
        Outputs outs = query(*cte.query, outer, false);
        for (std::size_t i = 0; i < cte.columns.size() && i < outs.size(); ++i) outs[i].name = cte.columns[i].name.value;
        cte_outputs_[cte.query.get()] = std::move(outs);
      }
    }
    Outputs outs = set_expr(q.body, q, outer, top);
    if (!q.body.as<gsp::Select>()) {
      // Over a set operation ORDER BY names the outputs, which stand for every branch.
      Frame f;
      f.outer = outer;
      read_order(q.order_by, f, {&outs, true});
      read_all(q.limit_by, f, {&outs, true});
      read_bounds(q, f);
    }
    return outs;
  });
}

Outputs Walker::set_expr(const gsp::SetExpr& b, const gsp::Query& q, const Frame* outer,
                         bool top) {
  if (const auto* s = b.as<gsp::Select>()) return select(*s, q, outer, top);
  if (const auto* p = b.as<gsp::QueryBody>()) {
    if (!p->query) return {};
    pass_next_ = passes_;
    return query(*p->query, outer, top);
  }
  if (const auto* op = b.as<gsp::SetOperation>()) {
    // Branches line up by position; the left one names the columns.
    // A long UNION chain is a deep tree however flat its text.
    Outputs outs = op->left ? vernatic::maybe_grow([&] { return set_expr(*op->left, q, outer, top); }) : Outputs{};
    Outputs right = op->right ? vernatic::maybe_grow([&] { return set_expr(*op->right, q, outer, top); }) : Outputs{};
    for (std::size_t i = 0; i < outs.size() && i < right.size(); ++i)
      outs[i].sources.insert(outs[i].sources.end(), right[i].sources.begin(), right[i].sources.end());
    return outs;
  }
  if (const auto* v = b.as<gsp::Values>()) {
    Frame f;
    f.outer = outer;
    Outputs outs;
    for (const auto& row : v->rows)
      for (std::size_t i = 0; i < row.size(); ++i) {
        Pairs ps = read(row[i], f);
        if (outs.size() <= i) outs.push_back({"column" + std::to_string(i + 1), {}});
        outs[i].sources.insert(outs[i].sources.end(), ps.begin(), ps.end());
      }
    return outs;
  }
  // A data-changing statement's rows, where a query reads them, are its RETURNING list.
  if (const auto* st = b.as<gsp::StatementBody>()) {
    if (!st->statement) return {};
    if (const auto* ins = st->statement->as<gsp::Insert>()) return insert(*ins);
    if (st->statement->as<gsp::Update>() || st->statement->as<gsp::Delete>()) return change(*st->statement);
    statement(*st->statement);
    return {};
  }
  if (const auto* t = b.as<gsp::TableStatement>()) {
    // TABLE t is SELECT * FROM t.
    Frame f;
    register_table(t->name, std::nullopt, f);
    if (f.relations.empty()) return {};
    Outputs outs = f.relations.front().columns();
    top = top && !reads_only_;
    for (std::size_t i = 0; i < outs.size(); ++i) {
      note_all(outs[i].sources);
      if (top)
        for (const auto& p : outs[i].sources) direct(p, target(i, outs[i].name), true);
    }
    return outs;
  }
  return {};
}

Outputs Walker::select(const gsp::Select& s, const gsp::Query& q, const Frame* outer, bool top) {
  const bool unrun = std::exchange(exists_next_, false);
  Frame f;
  f.outer = outer;
  for (const auto& t : s.from) from_item(t, f);
  for (const auto& lv : s.lateral_views) {
    read(lv.expr, f);
    Relation r;
    if (!lv.view_name.parts.empty()) r.names.push_back(ident_key(lv.view_name.parts.back()));
    for (const auto& c : lv.columns) r.outputs.push_back({c.value, {}});
    f.add(std::move(r));
  }
  if (s.distinct) read_all(s.distinct->on, f);
  read_opt(s.prewhere, f);
  unrun_items_ += unrun ? 1 : 0;
  // Values a query gives variables are not shown: a count there gives a number, as in a nested query.
  const bool into_variables = s.into && !s.into->variables.empty();
  nested_ += into_variables ? 1 : 0;
  Outputs outs = items(s.projection, f, top);
  nested_ -= into_variables ? 1 : 0;
  unrun_items_ -= unrun ? 1 : 0;
  if (s.into) {
    for (std::size_t i = 0; i < s.into->variables.size() && i < outs.size(); ++i)
      assign(lower(s.into->variables[i]), outs[i].sources);
    if (!s.into->name.parts.empty() && !unrun) keep_rows(s.into->name, {}, outs);
  }
  read_opt(s.selection, f);
  if (s.group_by) {
    read_all(s.group_by->exprs, f, {&outs, false});
    read_opt(s.group_by->grouping_sets, f, {&outs, false});
  }
  read_all(s.cluster_by, f);
  read_all(s.distribute_by, f);
  read_order(s.sort_by, f);
  read_opt(s.having, f, {&outs, having_outputs_first(schema_.dialect)});
  for (const auto& w : s.named_windows)
    if (w.window.kind == gsp::WindowRef::Kind::Spec) read_window(w.window.spec, f);
  read_opt(s.qualify, f, {&outs, false});
  if (s.connect_by) {
    read_opt(s.connect_by->start_with, f);
    read_all(s.connect_by->relationships, f);
  }
  // The query's own ORDER BY and LIMIT BY belong to its single SELECT.
  if (q.body.as<gsp::Select>() == &s) {
    read_order(q.order_by, f, {&outs, true});
    read_all(q.limit_by, f, {&outs, true});
    read_bounds(q, f);
  }
  return outs;
}

void Walker::from_item(const gsp::TableWithJoins& t, Frame& f) {
  const std::size_t first = f.relations.size();
  factor(t.relation, f);
  for (const auto& j : t.joins) {
    const std::size_t before = f.relations.size();
    Frame right;
    right.outer = &f;  // what a LATERAL item may see
    factor(j.relation, right);
    // Only USING and NATURAL read the left side's columns; nothing is copied for the others.
    const std::span<const Relation> left(f.relations.data() + first, before - first);
    for (const auto& r : right.relations) join_columns(left, r, j.constraint);
    for (auto& r : right.relations) f.add(std::move(r));
    if (j.constraint.kind == gsp::JoinConstraint::Kind::On) read(j.constraint.on, f);
    read_opt(j.match_condition, f);
  }
}

void Walker::join_columns(std::span<const Relation> left, const Relation& right, const gsp::JoinConstraint& c) {
  if (c.kind == gsp::JoinConstraint::Kind::Using) {
    for (const auto& name : c.using_columns) {
      if (name.parts.empty()) continue;
      const std::string col = ident_key(name.parts.back());
      Pairs ps;
      for (const auto& l : left) l.find(col, ps);
      right.find(col, ps);
      note_all(ps);
    }
  } else if (c.kind == gsp::JoinConstraint::Kind::Natural) {
    for (const auto& rc : right.columns()) {
      Pairs ps;
      for (const auto& l : left) l.find(lower(rc.name), ps);
      if (ps.empty()) continue;
      note_all(ps);
      note_all(rc.sources);
    }
  }
}

void Walker::register_table(const gsp::ObjectName& name, const std::optional<gsp::TableAlias>& alias, Frame& f) {
  if (name.parts.empty()) return;
  const std::string full = dotted(name);
  Relation r;
  // A CTE stands for what its query gives; one whose query is still being walked for its first
  // columns (a recursive anchor naming itself) gives none yet.
  if (const front::Relation* seen = scopes_.named(name); seen && seen->kind == front::Relation::Kind::Cte) {
    if (auto it = cte_outputs_.find(seen->query); it != cte_outputs_.end()) r.outputs = it->second;
  } else if (auto t = front::find_read_table(schema_, name)) {
    r.table = t->key;
    r.def = t->table;
    for (const front::SchemaTable& other : front::find_read_tables(schema_, name))
      if (other.key != t->key) r.also.push_back(other);
    r.names.push_back(lower(full));
  } else if (const Outputs* kept = made(name)) {
    r.outputs = *kept;
    r.names.push_back(lower(full));
  } else {
    return;
  }
  r.names.push_back(ident_key(name.parts.back()));
  if (alias) {
    r.names.push_back(ident_key(alias->name));
    if (!alias->columns.empty()) {
      Outputs cols = r.columns();
      r.def = nullptr;
      r.outputs.clear();
      // The list renames the first columns in order; the rest keep their names.
      for (std::size_t i = 0; i < cols.size(); ++i)
        r.outputs.push_back({i < alias->columns.size() ? alias->columns[i].name.value : cols[i].name, cols[i].sources});
    }
  }
  f.add(std::move(r));
}

// Whether a function in FROM makes one row of its arguments whatever their values: a scalar of
// the dialect's list, where the dialect's list has the name, else of every list that has it.
// Whether a function in FROM makes one row per element of a list it is given: a list the text
// writes out makes as many rows as it has elements, whatever their values.
bool makes_row_per_element(const gsp::ObjectName& name) {
  constexpr std::string_view kPerElement[] = {"unnest"};
  const auto* last = name.last();
  if (!last || name.parts.size() != 1) return false;
  const std::string lower = base::to_lower_full(last->value);
  return std::find(std::begin(kPerElement), std::end(kPerElement), lower) != std::end(kPerElement);
}

bool Walker::makes_one_row(const gsp::ObjectName& name) const {
  namespace fv = vernatic::function_vocabulary;
  const auto* last = name.last();
  if (!last || name.parts.size() > 2) return false;
  if (const auto* e = fv::find(static_cast<vernatic::DialectType>(schema_.dialect), last->value))
    return !e->is(fv::Table);
  bool scalar = false;
  for (std::size_t d = 0; d < vernatic::kDialectCount; ++d)
    if (const auto* e = fv::find(static_cast<vernatic::DialectType>(d), last->value)) {
      if (e->is(fv::Table)) return false;
      scalar = true;
    }
  return scalar;
}

void Walker::factor(const gsp::TableFactor& t, Frame& f) {
  // A relation with no alias (SQLite and DuckDB take one) answers to no qualifier, but its columns
  // are the query's all the same.
  auto derived = [&](Outputs outs, const std::optional<gsp::TableAlias>& alias) {
    Relation r;
    if (!alias) {
      r.outputs = std::move(outs);
      return f.add(std::move(r));
    }
    r.names.push_back(ident_key(alias->name));
    for (std::size_t i = 0; i < alias->columns.size() && i < outs.size(); ++i) outs[i].name = alias->columns[i].name.value;
    for (std::size_t i = outs.size(); i < alias->columns.size(); ++i) outs.push_back({alias->columns[i].name.value, {}});
    r.outputs = std::move(outs);
    f.add(std::move(r));
  };
  // The columns a function or a list in FROM makes, read as a derived table's outputs are: each
  // column under its name, judged by what the query makes of it where it uses it.
  auto made = [&](Outputs outs, const std::optional<gsp::TableAlias>& alias) {
    for (std::size_t i = 0; i < alias->columns.size() && i < outs.size(); ++i) outs[i].name = alias->columns[i].name.value;
    for (const auto& o : outs)
      for (const auto& p : o.sources) note(p, true, o.name.empty() ? alias->name.value : o.name);
    derived(std::move(outs), alias);
  };
  auto read_args = [&](const std::vector<gsp::FunctionArg>& args) {
    Pairs all;
    for (const auto& a : args) {
      if (a.arg.expr) {
        Pairs ps = read(*a.arg.expr, f);
        all.insert(all.end(), ps.begin(), ps.end());
      }
    }
    return all;
  };
  // Each column of a function is made of all its arguments; where the function may make any
  // number of rows (a function of rows, or one the dialect's list does not know), its arguments
  // decide which rows there are, as a condition does.
  auto function_columns = [&](const gsp::ObjectName& name, const std::vector<gsp::FunctionArg>& args,
                              const std::optional<gsp::TableAlias>& alias) {
    if (!makes_one_row(name))
      for (const auto& a : args)
        if (a.arg.expr && !(a.arg.expr->as<gsp::ArrayLiteral>() && makes_row_per_element(name)))
          read(*a.arg.expr, f);
    Pairs all;
    for (const auto& a : args)
      if (a.arg.expr) {
        Pairs ps = collect(*a.arg.expr, f);
        all.insert(all.end(), ps.begin(), ps.end());
      }
    Outputs outs;
    for (const auto& c : alias->columns) outs.push_back({c.name.value, all});
    if (outs.empty()) outs.push_back({alias->name.value, all});
    made(std::move(outs), alias);
  };
  if (const auto* n = t.as<gsp::NamedTable>(); n && n->args && n->alias) {
    function_columns(n->name, *n->args, n->alias);
  } else if (n) {
    if (n->args) read_args(*n->args);
    register_table(n->name, n->alias, f);
  } else if (const auto* d = t.as<gsp::DerivedTable>()) {
    if (d->subquery) {
      pass_next_ = true;
      derived(query(*d->subquery, d->lateral ? &f : f.outer, false), d->alias);
    }
  } else if (const auto* tf = t.as<gsp::TableFunctionFactor>()) {
    read(tf->expr, f);
    derived({}, tf->alias);
  } else if (const auto* fn = t.as<gsp::FunctionFactor>()) {
    if (fn->alias) function_columns(fn->name, fn->args, fn->alias);
    else read_args(fn->args);
  } else if (const auto* u = t.as<gsp::UnnestFactor>()) {
    if (!u->alias) {
      for (const auto& a : u->arrays) read(a, f);
      return;
    }
    // A list's values decide how many rows it makes, unless the text writes its elements out; a
    // call among several (ROWS FROM) makes the rows a function in FROM makes.
    Outputs outs;
    for (const auto& a : u->arrays) {
      const auto* call = a.as<gsp::FunctionCall>();
      if (!a.as<gsp::ArrayLiteral>() && !(call && makes_one_row(call->name))) read(a, f);
      outs.push_back({"", collect(a, f)});
    }
    made(std::move(outs), u->alias);
  } else if (const auto* j = t.as<gsp::JsonTableFactor>()) {
    if (!j->alias) {
      read(j->json, f);
      return;
    }
    // Each column but a row number is taken out of the document, whose content decides the rows
    // the row pattern finds: a condition over the document, under the table's name.
    const Pairs document = collect(j->json, f);
    read_through(document, j->alias->name.value);
    Outputs outs;
    for (const auto& c : j->columns) {
      Pairs ps = c.for_ordinality ? Pairs{} : document;
      // A column's own path or default is a value of the row around it too.
      for (const auto& e : clause_expressions(c, gsp::dialect_for_queries(schema_.dialect))) {
        Pairs more = collect(e, f);
        ps.insert(ps.end(), more.begin(), more.end());
      }
      outs.push_back({c.name.value, std::move(ps)});
    }
    made(std::move(outs), j->alias);
  } else if (const auto* nj = t.as<gsp::NestedJoin>()) {
    if (!nj->table) return;
    if (!nj->alias) return from_item(*nj->table, f);
    // An alias makes the join one relation of all its columns and hides the names inside it.
    Frame inside;
    inside.outer = &f;
    from_item(*nj->table, inside);
    Relation r;
    r.names.push_back(ident_key(nj->alias->name));
    r.plain = true;
    for (const auto& m : inside.relations)
      for (auto& c : m.columns()) r.outputs.push_back(std::move(c));
    for (std::size_t i = 0; i < nj->alias->columns.size() && i < r.outputs.size(); ++i)
      r.outputs[i].name = nj->alias->columns[i].name.value;
    f.add(std::move(r));
  } else if (const auto* p = t.as<gsp::PivotFactor>()) {
    if (p->source) factor(*p->source, f);
    for (const auto& a : p->aggregates) read(a.expr, f);
    read_all(p->value_column, f);
    if (p->subquery) query(*p->subquery, f.outer, false);
  } else if (const auto* up = t.as<gsp::UnpivotFactor>()) {
    if (up->source) factor(*up->source, f);
    for (const auto& c : up->columns) read(c.expr, f);
  } else if (const auto* m = t.as<gsp::MatchRecognizeFactor>()) {
    if (m->source) factor(*m->source, f);
    read_all(m->partition_by, f);
    read_order(m->order_by, f);
    for (const auto& x : m->measures) read(x.expr, f);
    for (const auto& x : m->define) read(x.definition, f);
  }
}

Outputs Walker::items(const std::vector<gsp::SelectItem>& list, const Frame& f, bool top) {
  top = top && !reads_only_;
  Outputs outs;
  for (const auto& item : list) {
    using K = gsp::SelectItem::Kind;
    if (item.kind == K::Expr || item.kind == K::ExprWithAlias) {
      std::string name = projection_output_name(item, false).value_or(gsp::to_sql(item.expr));
      rows_.emplace_back();
      Pairs ps = top || passes_ ? collect(item.expr, f) : read(item.expr, f);
      const std::map<Pair, std::set<std::string>> rows = std::move(rows_.back());
      rows_.pop_back();
      // A row taken whole inside a subquery of the item is taken whole by the item too.
      if (!rows_.empty())
        for (const auto& [p, names] : rows) rows_.back()[p].insert(names.begin(), names.end());
      if (!top && passes_)
        for (const auto& p : ps) {
          const auto r = rows.find(p);
          note(p, true, name, r == rows.end() ? nullptr : &r->second);
        }
      if (top) {
        // What feeds an output column is a direct edge, not a non-select one.
        const bool plain = item.expr.as<gsp::Identifier>() || item.expr.as<gsp::CompoundIdentifier>();
        direct_each(ps, target(outs.size(), name), plain);
      }
      outs.push_back({std::move(name), std::move(ps)});
      continue;
    }
    if (item.expr_qualifier) {
      Pairs ps = read(item.expr, f);
      outs.push_back({gsp::to_sql(item.expr), std::move(ps)});
      continue;
    }
    // Wildcards: every column of the relations they cover, less what the options leave out.
    WildcardFilter filter;
    for (const auto& x : item.options.exclude) filter.exclude.insert(ident_key(x));
    for (const auto& x : item.options.except) filter.exclude.insert(ident_key(x));
    for (const auto& r : item.options.replace) filter.replace[ident_key(r.column)] = &r.expr;
    if (item.options.ilike) filter.ilike = item.options.ilike->unquoted();
    std::optional<std::string> qualifier;
    if (item.kind == K::QualifiedWildcard) {
      if (!item.qualifier.last()) continue;
      qualifier = ident_key(*item.qualifier.last());
    }
    for (const auto& r : f.relations) {
      if (qualifier && !r.answers(*qualifier)) continue;
      for (auto& c : r.columns()) {
        const std::string key = lower(c.name);
        const auto replacement = filter.replace.find(key);
        const bool replaced = replacement != filter.replace.end() && !filter.exclude.contains(key);
        if (!replaced && !wildcard_filter_allows(key, filter)) continue;
        if (replaced) c.sources = read(*replacement->second, f);
        else
          for (const auto& p : c.sources) note(p, !top && passes_, c.name);
        if (top) {
          direct_each(c.sources, target(outs.size(), c.name), !replaced);
        }
        outs.push_back(std::move(c));
      }
    }
  }
  return outs;
}

Outputs Walker::insert(const gsp::Insert& ins) {
  Frame f;
  if (!ins.table_function && !ins.table.parts.empty()) {
    register_table(ins.table, std::nullopt, f);
    if (ins.alias && !f.relations.empty()) f.add_name(f.relations.size() - 1, ident_key(*ins.alias));
  }
  if (ins.table_function) read(*ins.table_function, f);
  if (ins.source) {
    // Each target column takes the sources of the output column in its position, whatever
    // number of columns that output reads.
    std::vector<std::string> targets;
    for (const auto& c : ins.columns) targets.push_back(c.value);
    if (targets.empty() && !f.relations.empty() && f.relations.front().def)
      for (const auto& c : f.relations.front().columns()) targets.push_back(c.name);
    const auto* saved = targets_;
    targets_ = targets.empty() ? nullptr : &targets;
    const Outputs outs = query(*ins.source, nullptr, true);
    targets_ = saved;
    // Rows put into a relation the schema does not hold are held there for what reads it later.
    if (!ins.table_function && (f.relations.empty() || !f.relations.front().def)) keep_rows(ins.table, targets, outs);
  }
  for (const auto& a : ins.set_assignments) read(a.value, f);
  read_all(ins.partitions, f);
  for (const auto& a : ins.on_duplicate) read(a.value, f);
  if (ins.on_conflict) {
    for (const auto& c : ins.on_conflict->columns) note_all(resolve(f, std::nullopt, ident_key(c)));
    for (const auto& a : ins.on_conflict->assignments) read(a.value, f);
    read_opt(ins.on_conflict->selection, f);
  }
  return items(ins.returning, f, false);
}

Outputs Walker::change(const gsp::Statement& s) {
  Frame f;
  if (const auto* u = s.as<gsp::Update>()) {
    from_item(u->table, f);
    if (u->from)
      for (const auto& t : u->from->tables) from_item(t, f);
    read_opt(u->selection, f);
    for (const auto& a : u->assignments) read(a.value, f);
    read_order(u->order_by, f);
    return items(u->returning, f, false);
  }
  if (const auto* d = s.as<gsp::Delete>()) {
    for (const auto& t : d->from) from_item(t, f);
    for (const auto& t : d->using_) from_item(t, f);
    read_opt(d->selection, f);
    read_order(d->order_by, f);
    return items(d->returning, f, false);
  }
  return {};
}

void Walker::merge(const gsp::Merge& m) {
  Frame both = target_frame(m.table);
  Frame source = target_frame(m.source);
  for (auto& r : source.relations) both.add(r);
  read(m.on, both);
  for (const auto& c : m.clauses) {
    read_opt(c.predicate, both);
    using K = gsp::MergeAction::Kind;
    if (c.action.kind == K::Insert) {
      if (c.action.row) {
        for (const auto& r : source.relations)
          for (const auto& col : r.columns()) note_all(col.sources);
      }
      for (const auto& row : c.action.values) read_all(row, both);
    } else if (c.action.kind == K::Update) {
      for (const auto& a : c.action.assignments) read(a.value, both);
    }
  }
}

void Walker::statement(const gsp::Statement& s) {
  if (const auto* q = s.as<gsp::Query>()) {
    query(*q, nullptr, true);
  } else if (const auto* ins = s.as<gsp::Insert>()) {
    insert(*ins);
  } else if (s.as<gsp::Update>() || s.as<gsp::Delete>()) {
    change(s);
  } else if (const auto* m = s.as<gsp::Merge>()) {
    merge(*m);
  } else if (const auto* v = s.as<gsp::CreateView>()) {
    if (!v->query) return;
    std::vector<std::string> names;
    for (const auto& c : v->columns) names.push_back(c.value);
    keep_rows(v->name, names, query(*v->query, nullptr, true));
  } else if (const auto* o = s.as<gsp::OtherStatement>(); o && o->keyword == "SHOW") {
    // SHOW name returns a setting's value, as reading it back with a call does.
    const std::string_view name = base::trim_white_space(o->rest);
    if (!name.empty() && name.find_first_of(" \t\r\n\f\v(") == std::string_view::npos)
      for (const auto& p : setting(lower(name))) direct(p, std::string(name), false);
  } else if (const auto* t = s.as<gsp::CreateTable>()) {
    std::vector<std::string> names;
    for (const auto& c : t->columns) names.push_back(c.name.value);
    keep_rows(t->name, names, t->query ? query(*t->query, nullptr, true) : Outputs{});
  } else if (const auto* d = s.as<gsp::Drop>(); d && (d->object == gsp::ObjectKind::Table ||
                                                       d->object == gsp::ObjectKind::View ||
                                                       d->object == gsp::ObjectKind::MaterializedView)) {
    // A dropped relation holds nothing: one made again of that name holds only what goes into it then.
    for (const auto& name : d->names) forget_rows(name);
  }
}

// The schema table and column a lineage source key names: dotted parts, a dot inside quotes
// kept, the last part the column.
std::optional<Pair> source_column(std::string_view source, const schema::SchemaDefinition& schema) {
  std::vector<std::string> parts;
  std::string part;
  bool quoted = false;
  auto finish = [&] {
    std::string p = unquote_identifier(part);
    if (!base::trim_white_space(p).empty()) parts.push_back(std::move(p));
    part.clear();
  };
  for (char c : source) {
    if (c == '"' || c == '`') quoted = !quoted;
    else if (c == '.' && !quoted) finish();
    else part.push_back(c);
  }
  finish();
  if (parts.size() < 2) return std::nullopt;
  const std::string column = parts.back();
  parts.pop_back();
  auto found = lookup_column(schema, join(parts, "."), column);
  if (!found) return std::nullopt;
  return Pair{*found->first.key, column};
}

using LensKey = std::tuple<std::string, std::string, std::string>;  // table, column, target, lower case

// The engine's steps for each direct edge of one statement, from one lineage build of its text.
std::map<LensKey, std::vector<LensStep>> lens_steps(const std::string& text, const schema::SchemaDefinition& schema,
                                                    ColumnAnalysis analysis) {
  std::map<LensKey, std::vector<LensStep>> out;
  LineageOptions options;
  options.analysis = analysis;
  options.default_database = schema.database;
  options.default_schema = schema.schema_name;
  options.schema = &schema;
  auto built = column_lineage(text, lineage_schema_map(&schema), schema.dialect, options);
  if (!built) return out;
  for (auto& e : built->column_lineage) {
    if (e.lineage_type != LineageType::Direct || e.lens_code.empty()) continue;
    if (auto p = source_column(e.source, schema))
      out.emplace(LensKey{lower(p->first), lower(p->second), lower(e.target)}, std::move(e.lens_code));
  }
  return out;
}

bool describes_outputs(const gsp::Statement& s) {
  if (const auto* i = s.as<gsp::Insert>()) return static_cast<bool>(i->source);
  if (const auto* t = s.as<gsp::CreateTable>()) return static_cast<bool>(t->query);
  return s.as<gsp::Query>() || s.as<gsp::CreateView>();
}

}  // namespace

std::vector<AccessEdge> walk_statement(std::string_view sql, const schema::SchemaDefinition& schema,
                                       ColumnAnalysis analysis) {
  front::Front input(sql, &schema);
  return walk_statement(input, analysis);
}

AccessReading access_reading(front::Front& input) {
  // INTERVAL arithmetic parenthesised, so that the parser reads it; a statement kept whole that
  // runs a query (a COPY out, a cursor, a prepared statement) as that query.
  const gsp::Dialect dialect = gsp::dialect_for_queries(input.schema().dialect);
  const std::string_view prepared = input.queries_run_text(dialect);
  if (input.read(prepared, dialect)) return {prepared, false};
  // A text only another dialect reads is walked as printed from that reading. Printing drops
  // aggregate FILTER clauses and renames unaliased outputs, so it is the fallback only.
  if (const auto& text = input.without_filters()) return {*text, true};
  return {prepared, false};
}

std::vector<AccessEdge> walk_statement(front::Front& input, ColumnAnalysis analysis) {
  const schema::SchemaDefinition& schema = input.schema();
  const AccessReading reading = access_reading(input);
  const std::string_view prepared = input.interval_text();
  const front::Reading* statements = &input.read(reading.text, gsp::dialect_for_queries(schema.dialect));
  const bool printed = reading.printed;

  static const front::Scopes no_scopes({}, schema::SchemaDefinition{}, front::ScopeStyle::Full);
  const front::Scopes* scopes =
      *statements ? input.scopes_of(reading.text, gsp::dialect_for_queries(schema.dialect)) : nullptr;
  Walker w(schema, scopes ? *scopes : no_scopes);
  if (*statements) {
    // One lineage build per distinct statement text, however often the text repeats it.
    std::map<std::string, std::map<LensKey, std::vector<LensStep>>> builds;
    for (const auto& s : **statements) {
      const std::size_t first = w.edges().size();
      w.statement(s);
      if (!analysis || !describes_outputs(s)) continue;
      std::string key = gsp::to_sql(s);
      auto it = builds.find(key);
      if (it == builds.end()) it = builds.emplace(key, lens_steps(key, schema, analysis)).first;
      if (it->second.empty()) continue;
      for (std::size_t i = first; i < w.edges().size(); ++i) {
        auto& e = w.edges()[i];
        if (e.edge.lineage_type != LineageType::Direct) continue;
        if (auto l = it->second.find({lower(e.table), lower(e.column), lower(e.edge.target)}); l != it->second.end())
          e.edge.lens_code = l->second;
      }
    }
  }
  // The printed text has lost its FILTER clauses; what they read comes from the other reading.
  if (printed)
    if (const auto& original = input.read_first_of(prepared, gsp::kAnyDialectChain)) {
      const front::Scopes theirs(*original, schema, front::ScopeStyle::Full);
      Walker filters(schema, theirs);
      filters.reads_only();
      for (const auto& s : *original) filters.statement(s);
      for (auto& e : filters.edges()) w.edges().push_back(std::move(e));
    }

  std::vector<AccessEdge> out;
  // A column passed to an outer query keeps its edge beside a read of its own (a condition, a
  // grouping): the names it is passed by are what that read is judged by.
  std::map<std::tuple<std::string, std::string, int, bool, std::string, std::string>, std::size_t> seen;
  for (auto& e : w.edges()) {
    auto key = std::tuple{lower(e.edge.source), lower(e.edge.target), static_cast<int>(e.edge.lineage_type),
                          e.edge.lens_type == LensType::Alias, lower(e.table), lower(e.column)};
    const auto [it, fresh] = seen.try_emplace(std::move(key), out.size());
    if (fresh) {
      out.push_back(std::move(e));
    } else if (out[it->second].edge.lens_type == LensType::Alias && e.edge.lens_type == LensType::Alias) {
      for (auto& step : e.edge.lens_code) out[it->second].edge.lens_code.push_back(std::move(step));
    } else if (out[it->second].edge.lens_type == LensType::NonSelect && e.edge.lens_type == LensType::NonSelect) {
      // Read through derived names in one place and plainly in another: plainly.
      auto& code = out[it->second].edge.lens_code;
      if (code.empty() || e.edge.lens_code.empty()) code.clear();
      else for (auto& step : e.edge.lens_code) code.push_back(std::move(step));
    }
  }
  return out;
}

std::vector<ColumnAccess> analyze_access(std::string_view sql, const schema::SchemaDefinition& schema) {
  front::Front input(sql, &schema);
  return analyze_access(input);
}

std::vector<ColumnAccess> analyze_access(front::Front& input) {
  std::vector<ColumnAccess> out;
  std::set<std::pair<std::string, std::string>> seen;
  for (auto& e : walk_statement(input))
    if (seen.emplace(lower(e.table), lower(e.column)).second) out.push_back({std::move(e.table), std::move(e.column)});
  return out;
}

}  // namespace quorlane::lineage::access
