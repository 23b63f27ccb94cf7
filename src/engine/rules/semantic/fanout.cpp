#include "engine/rules/semantic/fanout.hpp"

#include <algorithm>
#include <map>

#include "engine/planner/plan/utils.hpp"

namespace quorlane::rules::semantic {
namespace {

bool has_pair(const std::vector<std::pair<std::string, std::string>>& pairs, std::string_view a, std::string_view b) {
  return std::any_of(pairs.begin(), pairs.end(), [&](const auto& p) { return same_name(p.first, a) && same_name(p.second, b); });
}

// Whether every column of `key` is joined, on this side, to something.
bool joins_whole(const std::vector<std::string>& key, const std::vector<std::pair<std::string, std::string>>& pairs,
                 bool first) {
  if (key.empty()) return false;
  return std::all_of(key.begin(), key.end(), [&](const std::string& k) {
    return std::any_of(pairs.begin(), pairs.end(), [&](const auto& p) { return same_name(first ? p.first : p.second, k); });
  });
}

// A declared foreign key of `child` to `parent` whose every column pair is joined.
bool foreign_key_joined(const schema::SchemaDefinition& s, std::string_view child, std::string_view parent,
                        const std::vector<std::pair<std::string, std::string>>& pairs, bool child_first) {
  const schema::TableDef* t = table_named(s, child);
  if (!t) return false;
  for (const schema::ForeignKeyDef& fk : t->foreign_keys) {
    if (!same_table(fk.references.table, parent, s.dialect) || fk.columns.empty() || fk.columns.size() != fk.references.columns.size())
      continue;
    bool all = true;
    for (std::size_t i = 0; i < fk.columns.size() && all; ++i)
      all = child_first ? has_pair(pairs, fk.columns[i], fk.references.columns[i])
                        : has_pair(pairs, fk.references.columns[i], fk.columns[i]);
    if (all) return true;
  }
  return false;
}

// An expression under its aliases.
const pl::Expr& strip_aliases(const pl::Expr& e) {
  const pl::Expr* x = &e;
  while (const auto* a = x->as<pl::Alias>()) x = a->expr.get();
  return *x;
}

// Through the nodes that pass one relation's rows on: the table it reads, the columns that
// together have one row per value (a GROUP BY's, a DISTINCT's), as the derived table names them.
// A grouping by an expression has a key no join column names: an empty name stands for it.
void read_derived(const pl::LogicalPlan& top, std::string& table, std::set<std::string, std::less<>>& unique) {
  const pl::LogicalPlan* n = &top;
  for (;;) {
    if (const auto* s = n->as<pl::plan::TableScan>()) {
      table = s->table_name.table();
      return;
    }
    if (const auto* a = n->as<pl::plan::Aggregate>()) {
      for (const pl::ExprPtr& g : a->group_exprs) {
        const auto* c = g->as<pl::Column>();
        unique.insert(c ? c->name : std::string());
      }
      // The table grouped is still the one whose foreign keys the groups carry.
      std::string below;
      std::set<std::string, std::less<>> ignored;
      read_derived(*a->input, below, ignored);
      table = below;
      return;
    }
    const pl::plan::Distinct* d = n->as<pl::plan::Distinct>();
    // The rows a DISTINCT keeps differ in its columns taken together.
    if (d && d->form == pl::plan::Distinct::Form::All && unique.empty()) {
      const pl::PlanSchema& fields = n->schema();
      for (std::size_t i = 0; i < fields.size(); ++i) unique.insert(fields.at(i).field.name());
    }
    if (n->is<pl::plan::Projection>() || n->is<pl::plan::Filter>() || n->is<pl::plan::Sort>() ||
        n->is<pl::plan::Limit>() || n->is<pl::plan::SubqueryAlias>() || (d && d->form == pl::plan::Distinct::Form::All)) {
      const std::vector<pl::PlanPtr> ins = n->inputs();
      n = ins.front().get();
      continue;
    }
    return;
  }
}

// The columns that give an expression its values: of a CASE, those of its results (its
// conditions only choose between them); of anything else, all it reads.
void value_columns(const pl::Expr& arg, std::vector<pl::Column>& out) {
  const pl::Expr& e = strip_casts(arg, true);
  const auto* c = e.as<pl::Case>();
  if (!c) {
    for (pl::Column& x : pl::expr_columns(e)) out.push_back(std::move(x));
    return;
  }
  grow([&] {
    for (const pl::WhenThen& wt : c->when_then)
      if (wt.then) value_columns(*wt.then, out);
    if (c->else_expr) value_columns(*c->else_expr, out);
  });
}

}  // namespace

const pl::LogicalPlan& JoinFanout::look_through(const pl::LogicalPlan& root) {
  const pl::LogicalPlan* n = &root;
  while (n->is<pl::plan::Filter>() || n->is<pl::plan::Sort>()) n = n->inputs().front().get();
  const pl::LogicalPlan* joined = n->is<pl::plan::SubqueryAlias>() ? pass_through(*n) : nullptr;
  return joined ? *joined : root;
}

const pl::LogicalPlan* JoinFanout::pass_through(const pl::LogicalPlan& n) {
  const auto* alias = n.as<pl::plan::SubqueryAlias>();
  if (!alias) return nullptr;
  // Each of the alias's fields as the fields of the node below that give it its values.
  std::vector<std::vector<std::size_t>> at(alias->input->schema().size());
  for (std::size_t i = 0; i < at.size(); ++i) at[i] = {i};
  std::vector<bool> plain(at.size(), true);
  const pl::LogicalPlan* m = alias->input.get();
  for (;;) {
    if (m->is<pl::plan::Join>() || m->is<pl::plan::Filter>()) break;
    if (const auto* p = m->as<pl::plan::Projection>()) {
      const pl::PlanSchema& in = p->input->schema();
      // One expression per field: a wildcard stands for several.
      const auto exprs = pl::projection_field_exprs(*p);
      if (!exprs) return nullptr;
      for (std::size_t i = 0; i < at.size(); ++i) {
        std::vector<std::size_t>& fields = at[i];
        plain[i] = plain[i] && fields.size() == 1 && fields.front() < exprs->size() &&
                   strip_aliases(*(*exprs)[fields.front()]).is<pl::Column>();
        std::vector<std::size_t> below;
        for (std::size_t k : fields) {
          if (k >= exprs->size()) return nullptr;
          std::vector<pl::Column> cols;
          value_columns(*(*exprs)[k], cols);
          for (const pl::Column& c : cols)
            if (const auto f = in.find(c.relation, c.name)) below.push_back(*f);
        }
        fields = std::move(below);
      }
      m = p->input.get();
      continue;
    }
    if (m->is<pl::plan::Sort>() || m->is<pl::plan::SubqueryAlias>()) {
      m = m->inputs().front().get();
      continue;
    }
    return nullptr;  // grouped, distinct, limited: the rows are not passed on one for one
  }
  const pl::PlanSchema& out = n.schema();
  const pl::PlanSchema& region = m->schema();
  for (std::size_t i = 0; i < at.size() && i < out.size(); ++i) {
    std::vector<pl::Column>& cols = passed_[{alias->alias.table(), out.at(i).field.name()}];
    for (std::size_t k : at[i]) cols.push_back(pl::Column{region.at(k).qualifier, region.at(k).field.name()});
    if (plain[i] && cols.size() == 1) renamed_.emplace(std::make_pair(alias->alias.table(), out.at(i).field.name()), cols.front());
  }
  return m;
}

JoinFanout::JoinFanout(const pl::LogicalPlan& root, const Context& cx, bool through_derived) : cx_(cx) {
  build(root, through_derived, through_derived);
  // A derived table joined beside others is read as its joins only while the names of what
  // they join stay apart from the query's own.
  if (!through_derived || !opened_) return;
  std::set<std::string, std::less<>> names;
  for (const Relation& r : relations_)
    if (!names.insert(r.name).second) {
      relations_.clear();
      edges_.clear();
      outer_.clear();
      passed_.clear();
      renamed_.clear();
      build(root, true, false);
      return;
    }
}

void JoinFanout::build(const pl::LogicalPlan& root, bool through_derived, bool open_joined) {
  std::vector<std::pair<pl::Column, pl::Column>> equalities;
  std::vector<const pl::plan::Join*> outer_joins;
  joined_ = through_derived ? &look_through(root) : &root;
  std::vector<const pl::LogicalPlan*> todo{joined_};
  while (!todo.empty()) {
    const pl::LogicalPlan* n = todo.back();
    todo.pop_back();
    // A derived table or WITH query joined to others that passes each of its joined rows on
    // is read as its joins: a fan-out inside it repeats rows as one outside would.
    if (open_joined && n != joined_)
      if (const pl::LogicalPlan* inner = n->is<pl::plan::SubqueryAlias>() ? pass_through(*n) : nullptr) {
        opened_ = true;
        todo.push_back(inner);
        continue;
      }
    if (const auto* f = n->as<pl::plan::Filter>()) {
      for (const pl::ExprPtr& t : pl::split_conjunction(f->predicate))
        if (const auto* b = t->as<pl::BinaryExpr>(); b && b->op == pl::Operator::Eq) add_equality(*b->left, *b->right, equalities);
      todo.push_back(f->input.get());
      continue;
    }
    if (const auto* j = n->as<pl::plan::Join>()) {
      for (const auto& [l, r] : j->on) add_equality(*l, *r, equalities);
      if (j->filter)
        for (const pl::ExprPtr& t : pl::split_conjunction(j->filter))
          if (const auto* b = t->as<pl::BinaryExpr>(); b && b->op == pl::Operator::Eq) add_equality(*b->left, *b->right, equalities);
      // A semi or anti join passes its left side's rows on, each once.
      const bool both = pl::join_keeps_both_sides(j->join_type);
      if (j->join_type == pl::JoinType::Left || j->join_type == pl::JoinType::Right) outer_joins.push_back(j);
      if (both) todo.push_back(j->right.get());
      todo.push_back(j->left.get());
      continue;
    }
    add_relation(*n);
  }
  // The equalities between two relations, by pair of relations.
  std::map<std::pair<std::size_t, std::size_t>, std::vector<std::pair<std::string, std::string>>> between;
  for (const auto& [joined_l, joined_r] : equalities) {
    const pl::Column l = through_renames(joined_l), r = through_renames(joined_r);
    const auto a = relation_of(l), b = relation_of(r);
    if (!a || !b || *a == *b) continue;
    if (*a < *b) between[{*a, *b}].emplace_back(l.name, r.name);
    else between[{*b, *a}].emplace_back(r.name, l.name);
  }
  for (const auto& [ab, pairs] : between) edges_.push_back({ab.first, ab.second, direction(ab.first, ab.second, pairs), pairs});
  // The sides of each outer join, by the relations below them.
  const auto below = [&](const pl::LogicalPlan& side) {
    std::set<std::size_t> out;
    std::vector<const pl::LogicalPlan*> stack{&side};
    while (!stack.empty()) {
      const pl::LogicalPlan* n = stack.back();
      stack.pop_back();
      const auto it = std::find_if(relations_.begin(), relations_.end(), [&](const Relation& r) { return r.node == n; });
      if (it != relations_.end()) {
        out.insert(static_cast<std::size_t>(it - relations_.begin()));
        continue;
      }
      for (const pl::PlanPtr& in : n->inputs()) stack.push_back(in.get());
    }
    return out;
  };
  for (const pl::plan::Join* j : outer_joins) {
    const bool left = j->join_type == pl::JoinType::Left;
    outer_.emplace_back(below(left ? *j->left : *j->right), below(left ? *j->right : *j->left));
  }
}

void JoinFanout::add_relation(const pl::LogicalPlan& n) {
  Relation r;
  r.node = &n;
  if (const auto* s = n.as<pl::plan::TableScan>()) {
    r.name = r.table = s->table_name.table();
  } else if (const auto* a = n.as<pl::plan::SubqueryAlias>()) {
    r.name = a->alias.table();
    read_derived(*a->input, r.table, r.unique);
  } else {
    r.name = display_table_name(n).value_or("");
  }
  relations_.push_back(std::move(r));
}

void JoinFanout::add_equality(const pl::Expr& l, const pl::Expr& r,
                              std::vector<std::pair<pl::Column, pl::Column>>& out) const {
  const pl::Column* a = column_through_casts(l);
  const pl::Column* b = column_through_casts(r);
  if (a && b) out.emplace_back(*a, *b);
}

std::optional<std::size_t> JoinFanout::relation_of(const pl::Column& c) const {
  if (!c.relation) return std::nullopt;
  const std::string& q = c.relation->table();
  for (std::size_t i = 0; i < relations_.size(); ++i)
    if (relations_[i].name == q) return i;
  return std::nullopt;
}

JoinFanout::Direction JoinFanout::direction(std::size_t a, std::size_t b,
                                            const std::vector<std::pair<std::string, std::string>>& pairs) const {
  const Relation &ra = relations_[a], &rb = relations_[b];
  // Joined on every column of its grouping or DISTINCT.
  const auto grouped = [&](const Relation& r, bool first) {
    return !r.unique.empty() && std::all_of(r.unique.begin(), r.unique.end(), [&](const std::string& k) {
      return std::any_of(pairs.begin(), pairs.end(), [&](const auto& p) { return same_name(first ? p.first : p.second, k); });
    });
  };
  const auto primary = [&](const Relation& r, bool first) {
    const schema::TableDef* t = r.table.empty() || !r.unique.empty() ? nullptr : table_named(cx_.schema, r.table);
    return t && t->primary_key && joins_whole(*t->primary_key, pairs, first);
  };
  // One row per joined value on a side: grouped by it, or its whole primary key.
  const bool a_one = grouped(ra, true) || primary(ra, true);
  const bool b_one = grouped(rb, false) || primary(rb, false);
  if (a_one && b_one) return Direction::OneToOne;
  if (b_one) return Direction::ChildToParent;
  if (a_one) return Direction::ParentToChild;
  if (!ra.table.empty() && !rb.table.empty()) {
    if (foreign_key_joined(cx_.schema, ra.table, rb.table, pairs, true)) return Direction::ChildToParent;
    if (foreign_key_joined(cx_.schema, rb.table, ra.table, pairs, false)) return Direction::ParentToChild;
  }
  return Direction::Unknown;
}

bool JoinFanout::keyed(std::size_t r, const std::vector<std::string>& columns) const {
  const Relation& rel = relations_[r];
  const auto has = [&](std::string_view k) {
    return std::any_of(columns.begin(), columns.end(), [&](const std::string& c) { return same_name(c, k); });
  };
  if (!rel.unique.empty()) return std::all_of(rel.unique.begin(), rel.unique.end(), has);
  const schema::TableDef* t = rel.table.empty() || !rel.unique.empty() ? nullptr : table_named(cx_.schema, rel.table);
  if (!t || !t->primary_key || t->primary_key->empty()) return rel.unique.empty();
  return std::all_of(t->primary_key->begin(), t->primary_key->end(), has);
}

std::optional<std::pair<std::string, std::string>> JoinFanout::repeats(std::size_t from) const {
  const auto shown = [&](std::size_t i) { return relations_[i].table.empty() ? relations_[i].name : relations_[i].table; };
  std::vector<bool> seen(relations_.size(), false);
  std::vector<std::size_t> todo{from};
  seen[from] = true;
  while (!todo.empty()) {
    const std::size_t x = todo.back();
    todo.pop_back();
    for (const Edge& e : edges_) {
      if (e.a != x && e.b != x) continue;
      const std::size_t y = e.a == x ? e.b : e.a;
      if (seen[y]) continue;
      Direction d = e.dir;
      if (e.b == x && d == Direction::ChildToParent) d = Direction::ParentToChild;
      else if (e.b == x && d == Direction::ParentToChild) d = Direction::ChildToParent;
      if (d == Direction::ParentToChild) return std::make_pair(shown(x), shown(y));
      if (d == Direction::Unknown) continue;
      seen[y] = true;
      todo.push_back(y);
    }
  }
  return std::nullopt;
}

bool JoinFanout::has_grain() const {
  for (std::size_t i = 0; i < relations_.size(); ++i)
    if (!repeats(i)) return true;
  return relations_.empty();
}

std::optional<JoinFanout::KeptParent> JoinFanout::kept_parent() const {
  const auto shown = [&](std::size_t i) { return relations_[i].table.empty() ? relations_[i].name : relations_[i].table; };
  for (const auto& [kept, other] : outer_)
    for (const Edge& e : edges_) {
      const bool a_kept = kept.count(e.a) && other.count(e.b);
      const bool b_kept = kept.count(e.b) && other.count(e.a);
      if (a_kept && e.dir == Direction::ParentToChild)
        return KeptParent{shown(e.a), relations_[e.b].name, e.pairs.front().second};
      if (b_kept && e.dir == Direction::ChildToParent)
        return KeptParent{shown(e.b), relations_[e.a].name, e.pairs.front().first};
    }
  return std::nullopt;
}

pl::Column JoinFanout::through_renames(pl::Column c) const {
  // Derived tables nest: each level renames once, and no level names itself.
  for (std::size_t level = 0; level <= renamed_.size() && c.relation; ++level) {
    const auto it = renamed_.find({c.relation->table(), c.name});
    if (it == renamed_.end()) break;
    c = it->second;
  }
  return c;
}

std::set<std::size_t> JoinFanout::relations_read(const pl::Expr& e) const {
  std::set<std::size_t> out;
  std::vector<pl::Column> todo = pl::expr_columns(e);
  // A derived table's column is read from the columns that give it its values, down through
  // the derived tables opened inside it.
  for (std::size_t steps = 0; !todo.empty() && steps <= 4096; ++steps) {
    const pl::Column c = std::move(todo.back());
    todo.pop_back();
    const auto passed = c.relation ? passed_.find({c.relation->table(), c.name}) : passed_.end();
    if (passed != passed_.end()) {
      todo.insert(todo.end(), passed->second.begin(), passed->second.end());
    } else if (auto r = relation_of(c)) {
      out.insert(*r);
    }
  }
  return out;
}

std::vector<pl::ExprPtr> JoinFanout::as_joined(const std::vector<pl::ExprPtr>& exprs) const {
  std::vector<pl::ExprPtr> out;
  out.reserve(exprs.size());
  for (const pl::ExprPtr& e : exprs) {
    const auto* c = strip_aliases(*e).as<pl::Column>();
    out.push_back(c && c->relation && renamed_.count({c->relation->table(), c->name}) ? pl::col(through_renames(*c)) : e);
  }
  return out;
}

}  // namespace quorlane::rules::semantic
