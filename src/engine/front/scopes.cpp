#include "engine/front/scopes.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "base/unicode.hpp"
#include "engine/common/with_names.hpp"
#include "engine/gsp/walk.hpp"
#include "engine/gsp/with_names.hpp"

namespace quorlane::front {

namespace {

std::string lower(std::string_view s) { return base::to_lower_full(s); }

std::string_view last_part(std::string_view s) {
  const std::size_t dot = s.rfind('.');
  return dot == std::string_view::npos ? s : s.substr(dot + 1);
}

}  // namespace

std::string dotted(const gsp::ObjectName& name) {
  std::string s;
  for (const auto& p : name.parts) {
    if (!s.empty()) s += '.';
    s += p.value;
  }
  return s;
}

namespace {

// One part of a table's name: its text without quotes, and whether it was quoted. A part whose
// quoting is not known (a name handed over as plain text) is read both ways.
struct NamePart {
  std::string value;
  bool quoted = false;
};

// The parts of a dotted name as text: a part in double quotes, backquotes or brackets is one
// part, dots and all, with its doubled closing quotes undone.
std::vector<NamePart> name_parts(std::string_view text) {
  std::vector<NamePart> parts(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const char close = c == '"' ? '"' : c == '`' ? '`' : c == '[' ? ']' : '\0';
    if (close && parts.back().value.empty()) {
      parts.back().quoted = true;
      for (++i; i < text.size(); ++i) {
        if (text[i] == close && !(i + 1 < text.size() && text[i + 1] == close && close != ']')) break;
        if (text[i] == close) ++i;
        parts.back().value += text[i];
      }
    } else if (c == '.') {
      parts.emplace_back();
    } else {
      parts.back().value += c;
    }
  }
  return parts;
}

// The table the parts name, each part compared by its key as the dialect's catalogue folds it
// (table_name_key): the key itself; else the first key whose parts end in the name's, or that
// the name's parts end in.
// `any_case`: compared in full Unicode lower case, quotes aside, instead.
std::optional<SchemaTable> find_by_parts(const schema::SchemaDefinition& schema, const std::vector<NamePart>& written,
                                         bool quoting_known, SqlDialect d, bool any_case = false) {
  const auto key_of = [&](const std::string& part) { return any_case ? lower(part) : table_name_key(part, true, d); };
  const auto same = [&](const NamePart& w, const std::string& stored) {
    if (any_case) return lower(w.value) == stored;
    if (table_name_key(w.value, w.quoted, d) == stored) return true;
    return !quoting_known && !w.quoted && table_name_key(w.value, true, d) == stored;
  };
  // Which parts of the key and of the name line up from the end: all of the shorter one's.
  const auto ends_alike = [&](const std::vector<std::string>& stored) {
    const std::size_t n = std::min(stored.size(), written.size());
    for (std::size_t i = 1; i <= n; ++i)
      if (!same(written[written.size() - i], stored[stored.size() - i])) return false;
    return true;
  };
  std::vector<std::pair<std::vector<std::string>, const std::pair<const std::string, schema::TableDef>*>> keys;
  for (const auto& entry : schema.tables) {
    // A table's schema and database, given beside its key, are the parts before its name.
    std::vector<NamePart> declared = name_parts(entry.first);
    const schema::TableDef& t = entry.second;
    if (t.schema && declared.size() == 1) declared.insert(declared.begin(), NamePart{*t.schema, true});
    if (t.database && t.schema && declared.size() == 2) declared.insert(declared.begin(), NamePart{*t.database, true});
    std::vector<std::string> stored;
    for (const NamePart& p : declared) stored.push_back(key_of(p.value));
    keys.emplace_back(std::move(stored), &entry);
  }
  // The key itself comes first: `orders` is orders, not sales.orders, and sales.orders is not orders.
  for (const auto& [stored, entry] : keys)
    if (stored.size() == written.size() && ends_alike(stored)) return SchemaTable{&entry->first, &entry->second};
  // A bare name is the default schema's table (the document's schema_name, else public) before
  // another schema's of that name.
  if (written.size() == 1) {
    const std::string in_default = key_of(schema.schema_name.value_or("public"));
    for (const auto& [stored, entry] : keys)
      if (stored.size() == 2 && stored[0] == in_default && ends_alike(stored))
        return SchemaTable{&entry->first, &entry->second};
  }
  for (const auto& [stored, entry] : keys)
    if (stored.size() != written.size() && ends_alike(stored)) return SchemaTable{&entry->first, &entry->second};
  return std::nullopt;
}

}  // namespace

std::optional<SchemaTable> find_table(const schema::SchemaDefinition& schema, std::string_view name, bool as_sql) {
  // The text as a key comes first: a schema key handed back finds itself.
  if (const auto it = schema.tables.find(std::string(name)); !as_sql && it != schema.tables.end())
    return SchemaTable{&it->first, &it->second};
  return find_by_parts(schema, name_parts(name), as_sql, schema.dialect);
}

std::optional<SchemaTable> find_table(const schema::SchemaDefinition& schema, const gsp::ObjectName& name,
                                      std::optional<SqlDialect> dialect) {
  if (name.parts.empty()) return std::nullopt;
  std::vector<NamePart> parts;
  for (const auto& p : name.parts) parts.push_back({p.value, p.quote != 0});
  return find_by_parts(schema, parts, true, dialect.value_or(schema.dialect));
}

std::optional<SchemaTable> find_read_table(const schema::SchemaDefinition& schema, std::string_view name) {
  if (auto found = find_table(schema, name)) return found;
  return find_by_parts(schema, name_parts(name), false, schema.dialect, true);
}

std::optional<SchemaTable> find_read_table(const schema::SchemaDefinition& schema, const gsp::ObjectName& name) {
  if (auto found = find_table(schema, name)) return found;
  std::vector<NamePart> parts;
  for (const auto& p : name.parts) parts.push_back({p.value, p.quote != 0});
  return find_by_parts(schema, parts, true, schema.dialect, true);
}

bool Relation::answers(std::string_view qualifier) const {
  const std::string q = lower(qualifier);
  if (!alias.empty()) return lower(alias) == q;
  return !name.empty() && (lower(name) == q || lower(last_part(name)) == q);
}

const Relation* Frame::find(std::string_view qualifier) const {
  for (const Frame* level = this; level; level = level->outer)
    for (const Relation& r : level->relations)
      if (r.answers(qualifier)) return &r;
  return nullptr;
}

// One walk over the reading. A level opens at each statement, each SELECT and each TABLE name;
// each FROM item joins the level open where it stands. The common table expressions in view
// follow the queries: a query's own are seen by its body, and each CTE body sees those before
// it (itself under RECURSIVE; the whole list where the engine reads later entries) besides what
// its query sees.
class ScopeBuilder final : public gsp::Visitor {
 public:
  ScopeBuilder(Scopes& out, const schema::SchemaDefinition& schema, ScopeStyle style)
      : out_(out), schema_(schema), style_(style) {}

  gsp::WalkControl statement(const gsp::Statement& s) override {
    Frame& f = open(nullptr);
    if (const auto* ins = s.as<gsp::Insert>(); ins && !ins->table_function && !ins->table.parts.empty())
      add_named(f, ins->table, ins->alias ? ins->alias->value : std::string(), nullptr);
    return gsp::WalkControl::Continue;
  }
  void leave_statement(const gsp::Statement&) override { levels_.pop_back(); }

  gsp::WalkControl enter_query(const gsp::Query& q) override {
    std::vector<InView> seen = ctes_.empty() ? std::vector<InView>{} : ctes_.back();
    if (auto it = cte_bodies_.find(&q); it != cte_bodies_.end()) seen = it->second;
    // The entries beside this body, where they come first for its own FROM names.
    std::vector<InView> siblings;
    if (auto it = cte_siblings_.find(&q); it != cte_siblings_.end() && q.with) siblings = it->second;
    if (q.with) {
      std::vector<InView> before = seen;
      std::vector<InView> beside;
      // Where the engine lets a body read the entries after it, each body sees the whole list.
      const bool later = gsp::body_sees_later_entries(schema_.dialect, q.with->recursive);
      std::vector<InView> whole = seen;
      for (const auto& cte : q.with->ctes) whole.push_back({gsp::with_key(cte.alias, schema_.dialect), &cte});
      for (const auto& cte : q.with->ctes) {
        const InView named{gsp::with_key(cte.alias, schema_.dialect), &cte};
        if (cte.query) {
          std::vector<InView> body = later ? whole : before;
          if (!later && q.with->recursive) body.push_back(named);
          if (gsp::body_sees_siblings_first(schema_.dialect)) cte_siblings_[cte.query.get()] = beside;
          cte_bodies_[cte.query.get()] = std::move(body);
        }
        before.push_back(named);
        beside.push_back(named);
      }
      seen = std::move(before);
    }
    // Looked up from the end: the entries beside the body go last.
    std::vector<InView> own = seen;
    own.insert(own.end(), siblings.begin(), siblings.end());
    ctes_.push_back(std::move(seen));
    own_ctes_.push_back(std::move(own));
    table_statements(q.body);
    return gsp::WalkControl::Continue;
  }
  void leave_query(const gsp::Query&) override {
    ctes_.pop_back();
    own_ctes_.pop_back();
  }

  void enter_select(const gsp::Select& s) override { out_.by_select_[&s] = &open(&s); }
  void leave_select(const gsp::Select&) override { levels_.pop_back(); }

  gsp::WalkControl table_factor(const gsp::TableFactor& t) override {
    if (levels_.empty()) return gsp::WalkControl::Continue;
    Frame& f = *levels_.back();
    if (const auto* n = t.as<gsp::NamedTable>()) {
      const std::string alias = n->alias ? n->alias->name.value : std::string();
      if (!n->args) add_named(f, n->name, alias, &t);
      else if (style_ == ScopeStyle::Full) add(f, Relation::Kind::Function, &t, alias, nullptr);
    } else if (const auto* nj = t.as<gsp::NestedJoin>(); nj && nj->alias && nj->table) {
      // The alias names the join's columns as one relation; the names inside serve its own
      // conditions alone.
      Frame& inside = out_.frames_.emplace_back();
      inside.outer = &f;
      add(f, Relation::Kind::Join, &t, nj->alias->name.value, nullptr).inside = &inside;
      levels_.push_back(&inside);
      gsp::walk(nj->table->relation, *this);
      for (const auto& j : nj->table->joins) {
        gsp::walk(j.relation, *this);
        if (j.constraint.kind == gsp::JoinConstraint::Kind::On) gsp::walk(j.constraint.on, *this);
        if (j.match_condition) gsp::walk(*j.match_condition, *this);
      }
      levels_.pop_back();
      return gsp::WalkControl::SkipChildren;
    } else if (const auto* d = t.as<gsp::DerivedTable>()) {
      add(f, Relation::Kind::Derived, &t, d->alias ? d->alias->name.value : std::string(), d->subquery.get());
    } else if (style_ == ScopeStyle::Full) {
      const gsp::TableAlias* alias = nullptr;
      if (const auto* a = t.as<gsp::TableFunctionFactor>()) alias = a->alias ? &*a->alias : nullptr;
      else if (const auto* b = t.as<gsp::FunctionFactor>()) alias = b->alias ? &*b->alias : nullptr;
      else if (const auto* c = t.as<gsp::UnnestFactor>()) alias = c->alias ? &*c->alias : nullptr;
      else if (const auto* j = t.as<gsp::JsonTableFactor>()) alias = j->alias ? &*j->alias : nullptr;
      else return gsp::WalkControl::Continue;
      add(f, Relation::Kind::Function, &t, alias ? alias->name.value : std::string(), nullptr);
    }
    return gsp::WalkControl::Continue;
  }

  // The tables in the order the text named them.
  void finish() {
    std::set<std::string> seen;
    for (const auto& [frame, index] : found_) {
      const Relation& r = frame->relations[index];
      if (seen.insert(lower(r.name)).second) out_.tables_.push_back(&r);
    }
  }

 private:
  Frame& open(const gsp::Select* s) {
    Frame& f = out_.frames_.emplace_back();
    f.select = s;
    f.outer = levels_.empty() ? nullptr : levels_.back();
    levels_.push_back(&f);
    return f;
  }

  Relation& add(Frame& f, Relation::Kind kind, const gsp::TableFactor* factor, std::string alias,
                const gsp::Query* query) {
    Relation& r = f.relations.emplace_back();
    r.kind = kind;
    r.factor = factor;
    r.alias = std::move(alias);
    r.query = query;
    return r;
  }

  void add_named(Frame& f, const gsp::ObjectName& name, std::string alias, const gsp::TableFactor* factor) {
    if (name.parts.empty()) return;
    std::string full = dotted(name);
    const InView* cte = nullptr;
    // The nearest one of the name: a later CTE of a name shadows an earlier one.
    if (name.parts.size() == 1 && !own_ctes_.empty()) {
      const std::string key = gsp::with_key(name.parts.front(), schema_.dialect);
      for (auto it = own_ctes_.back().rbegin(); it != own_ctes_.back().rend() && !cte; ++it)
        if (it->name == key) cte = &*it;
    }
    Relation& r = add(f, cte ? Relation::Kind::Cte : Relation::Kind::Table, factor, std::move(alias),
                      cte ? cte->cte->query.get() : nullptr);
    r.cte = cte ? cte->cte : nullptr;
    r.shown = name.parts.back().value;
    r.name = std::move(full);
    out_.by_name_[&name] = {&f, f.relations.size() - 1};
    if (cte) return;
    if (auto t = find_table(schema_, name)) r.table = t->key;
    found_.emplace_back(&f, f.relations.size() - 1);
  }

  // TABLE name, alone or as a branch of a set operation, reads the whole relation.
  // Set operations chain deep: the branches are kept on a list, not on the stack.
  void table_statements(const gsp::SetExpr& body) {
    std::vector<const gsp::SetExpr*> todo{&body};
    while (!todo.empty()) {
      const gsp::SetExpr* b = todo.back();
      todo.pop_back();
      if (const auto* t = b->as<gsp::TableStatement>()) {
        Frame& f = open(nullptr);
        add_named(f, t->name, std::string(), nullptr);
        levels_.pop_back();
      } else if (const auto* op = b->as<gsp::SetOperation>()) {
        if (op->right) todo.push_back(op->right.get());
        if (op->left) todo.push_back(op->left.get());
      }
    }
  }

  // A common table expression in view: its name's key (gsp::with_key) and its definition.
  struct InView {
    std::string name;
    const gsp::Cte* cte = nullptr;
  };

  Scopes& out_;
  const schema::SchemaDefinition& schema_;
  ScopeStyle style_;
  std::vector<Frame*> levels_;
  std::vector<std::vector<InView>> ctes_;
  // What the queries in view see (ctes_), and what their own FROM names are looked up in.
  std::vector<std::vector<InView>> own_ctes_;
  std::map<const gsp::Query*, std::vector<InView>> cte_bodies_;
  std::map<const gsp::Query*, std::vector<InView>> cte_siblings_;
  std::vector<std::pair<const Frame*, std::size_t>> found_;
};

Scopes::Scopes(std::span<const gsp::Statement> statements, const schema::SchemaDefinition& schema,
               ScopeStyle style) {
  ScopeBuilder b(*this, schema, style);
  for (const auto& s : statements) gsp::walk(s, b);
  b.finish();
}

const Frame* Scopes::frame(const gsp::Select& s) const {
  auto it = by_select_.find(&s);
  return it == by_select_.end() ? nullptr : it->second;
}

const Relation* Scopes::named(const gsp::ObjectName& name) const {
  auto it = by_name_.find(&name);
  return it == by_name_.end() ? nullptr : &it->second.first->relations[it->second.second];
}

}  // namespace quorlane::front
