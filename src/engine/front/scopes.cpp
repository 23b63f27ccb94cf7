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
    out_.by_statement_[&s] = &f;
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
    } else if (nj && nj->table) {
      joined_.insert(&nj->table->relation);
      for (const auto& j : nj->table->joins) joined_.insert(&j.relation);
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

  // The statement of the reading walked next.
  void at(std::size_t statement) { statement_ = statement; }

  // The tables in the order the text named them.
  void finish() {
    std::set<std::string> seen;
    for (const auto& [frame, index] : found_) {
      const Relation& r = frame->relations[index];
      out_.every_table_.push_back(&r);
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
    r.joined = factor && joined_.count(factor);
    r.statement = statement_;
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
    for (const SchemaTable& t : find_read_tables(schema_, name)) r.reached.push_back(t.key);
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
  std::size_t statement_ = 0;
  // The relations of the parenthesised joins without an alias met so far.
  std::set<const gsp::TableFactor*> joined_;
};

Scopes::Scopes(std::span<const gsp::Statement> statements, const schema::SchemaDefinition& schema,
               ScopeStyle style) {
  ScopeBuilder b(*this, schema, style);
  for (std::size_t i = 0; i < statements.size(); ++i) {
    b.at(i);
    gsp::walk(statements[i], b);
  }
  b.finish();
}

Scopes Scopes::of(const gsp::Query& query, const schema::SchemaDefinition& schema, ScopeStyle style) {
  Scopes out;
  ScopeBuilder b(out, schema, style);
  gsp::walk(query, b);
  b.finish();
  return out;
}

const Frame* Scopes::frame(const gsp::Select& s) const {
  auto it = by_select_.find(&s);
  return it == by_select_.end() ? nullptr : it->second;
}

const Frame* Scopes::frame(const gsp::Statement& s) const {
  auto it = by_statement_.find(&s);
  return it == by_statement_.end() ? nullptr : it->second;
}

const Relation* Scopes::named(const gsp::ObjectName& name) const {
  auto it = by_name_.find(&name);
  return it == by_name_.end() ? nullptr : &it->second.first->relations[it->second.second];
}

}  // namespace quorlane::front
