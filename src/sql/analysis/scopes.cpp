#include "sql/analysis/scopes.hpp"

#include <algorithm>
#include <utility>

#include "base/ascii.hpp"
#include "sql/analysis/operand_kinds.hpp"
#include "sql/stack.hpp"

namespace vernatic {

namespace {

template <typename T>
T copy_record(const T& s) {
  CloneWork work;
  T d;
  clone_val(s, d, work);
  drain_clone(work);
  return d;
}

const Expression& set_left(const Expression& e) {
  switch (e.kind()) {
    case Kind::Union:
      return e.get<Kind::Union>().left;
    case Kind::Intersect:
      return e.get<Kind::Intersect>().left;
    default:
      return e.get<Kind::Except>().left;
  }
}

const Expression& set_right(const Expression& e) {
  switch (e.kind()) {
    case Kind::Union:
      return e.get<Kind::Union>().right;
    case Kind::Intersect:
      return e.get<Kind::Intersect>().right;
    default:
      return e.get<Kind::Except>().right;
  }
}

// The inner query a subquery scope is made over (a query operand of IN or EXISTS may stand
// bare or in a Subquery node).
const Expression& subquery_body(const Expression& e) {
  if (const auto* q = e.get_if<Kind::Subquery>()) return q->this_;
  return e;
}

void add_subquery_scope(const SharedNode& owner, const Expression& query, Scope& s) {
  Scope child = Scope::branch(s, node_within(owner, query));
  maybe_grow([&] { scope::traverse(child.expression, child); });
  s.subquery_scopes.push_back(std::move(child));
}

void add_ctes(const With& with, Scope& s) {
  for (const Cte& cte : with.ctes) {
    SharedNode node = share_node(Expression::make<Kind::Cte>(copy_record(cte)));
    Scope child = Scope::branch(s, node);
    maybe_grow([&] { scope::traverse(node_within(node, node->get<Kind::Cte>().this_), child); });
    Scope::add_cte_source(s, cte.alias.name, node);
    s.cte_scopes.push_back(std::move(child));
  }
}

// The scopes' expressions are views of the same tree, so the same node is often compared
// with itself.
bool same_tree(const Expression& a, const Expression& b) { return &a == &b || a == b; }

// The whole path of a source that is a table written without an alias; empty for any other.
std::string unaliased_table_path(const ScopeSource& source) {
  const auto* t = source.is_query ? nullptr : source.expression->get_if<Kind::Table>();
  return t && !t->alias ? lookup::table_qualified_name(*t) : std::string();
}

}  // namespace

// ---------------------------------------------------------------- maps

const ScopeSource* SourceMap::find(std::string_view name) const {
  auto it = index_.find(std::string(name));
  return it == index_.end() ? nullptr : &entries_[it->second].second;
}

void SourceMap::insert(std::string name, ScopeSource source) {
  auto [it, fresh] = index_.emplace(name, entries_.size());
  if (fresh) {
    entries_.emplace_back(std::move(name), std::move(source));
  } else {
    entries_[it->second].second = std::move(source);
  }
}

void SourceMap::rename(std::string_view from, std::string to) {
  auto it = index_.find(std::string(from));
  if (it == index_.end() || index_.count(to)) return;
  const std::size_t position = it->second;
  index_.erase(it);
  entries_[position].first = to;
  index_.emplace(std::move(to), position);
}

CteSources::View CteSources::view() const {
  if (own_) return View{own_, own_->entries.size()};
  return base_;
}

CteSources CteSources::snapshot() const {
  CteSources copy;
  copy.base_ = view();
  return copy;
}

bool CteSources::empty() const {
  for (View v = view(); v.layer; v = v.layer->base)
    if (v.length > 0) return false;
  return true;
}

const ScopeSource* CteSources::find_in(const View& start, std::string_view name) {
  const std::string key(name);
  for (View v = start; v.layer; v = v.layer->base) {
    auto it = v.layer->exact.find(key);
    if (it == v.layer->exact.end()) continue;
    // The last insertion under the name that this view sees.
    const auto& positions = it->second;
    auto past = std::lower_bound(positions.begin(), positions.end(), v.length);
    if (past != positions.begin()) return &v.layer->entries[*(past - 1)].second;
  }
  return nullptr;
}

const ScopeSource* CteSources::find(std::string_view name) const { return find_in(view(), name); }

const ScopeSource* CteSources::find_ignoring_case(std::string_view name) const {
  // The map's order is that of first insertion, outermost CTEs first.
  std::vector<View> chain;
  for (View v = view(); v.layer; v = v.layer->base) chain.push_back(v);
  const std::string folded = quorlane::base::ascii_lower(name);
  for (auto v = chain.rbegin(); v != chain.rend(); ++v) {
    auto it = v->layer->folded.find(folded);
    if (it == v->layer->folded.end() || it->second.front() >= v->length) continue;
    return find(v->layer->entries[it->second.front()].first);
  }
  return nullptr;
}

void CteSources::insert(std::string name, ScopeSource source) {
  if (!own_) {
    own_ = std::make_shared<Layer>();
    own_->base = base_;
  }
  const std::size_t position = own_->entries.size();
  own_->exact[name].push_back(position);
  own_->folded[quorlane::base::ascii_lower(name)].push_back(position);
  own_->entries.emplace_back(std::move(name), std::move(source));
}

// ---------------------------------------------------------------- scopes

Scope Scope::create(SharedNode expression) {
  Scope s;
  s.expression = std::move(expression);
  return s;
}

Scope Scope::branch(const Scope& parent, SharedNode expression) {
  Scope s;
  s.expression = std::move(expression);
  s.cte_sources = parent.cte_sources.snapshot();
  return s;
}

void Scope::add_cte_source(Scope& scope, std::string name, const SharedNode& cte) {
  scope.cte_sources.insert(name, ScopeSource{cte, true});
  scope.sources.insert(std::move(name), ScopeSource{cte, true});
}

const Scope* Scope::find_child_scope(const Scope& scope, std::string_view name) {
  if (scope.cte_sources.contains(name)) {
    for (const Scope& c : scope.cte_scopes) {
      const auto* cte = c.expression->get_if<Kind::Cte>();
      if (cte && cte->alias.name == name) return &c;
    }
  }
  const ScopeSource* source = scope.sources.find(name);
  if (!source || !source->is_query) return nullptr;
  // A CTE inherited from an outer query has no scope here.
  if (scope.cte_sources.contains(name)) return nullptr;
  const auto* sub = source->expression->get_if<Kind::Subquery>();
  if (!sub) return nullptr;
  for (const Scope& d : scope.derived_table_scopes)
    if (same_tree(*d.expression, sub->this_)) return &d;
  return nullptr;
}

namespace lookup {

std::string table_qualified_name(const TableRef& table) {
  std::string out;
  auto add = [&out](const std::string& part) {
    if (part.empty()) return;
    if (!out.empty()) out += '.';
    out += part;
  };
  if (table.catalog) add(table.catalog->name);
  if (table.schema) add(table.schema->name);
  add(table.name.name);
  return out;
}

}  // namespace lookup

namespace scope {

Scope build(const Expression& statement) {
  Scope root = Scope::create(share_node(statement.clone()));
  traverse(root.expression, root);
  return root;
}

void traverse(const SharedNode& query, Scope& s) {
  const Expression& q = *query;
  switch (q.kind()) {
    case Kind::Select: {
      const Select& sel = q.get<Kind::Select>();
      if (sel.with) add_ctes(*sel.with, s);
      if (sel.from)
        for (const Expression& item : sel.from->expressions) add_table_source(node_within(query, item), s);
      for (const Join& j : sel.joins) add_table_source(node_within(query, j.this_), s);
      if (sel.where_clause) collect_subquery_scopes(node_within(query, sel.where_clause->this_), s);
      for (const Expression& p : sel.expressions) collect_subquery_scopes(node_within(query, p), s);
      if (sel.having) collect_subquery_scopes(node_within(query, sel.having->this_), s);
      return;
    }
    case Kind::Union:
    case Kind::Intersect:
    case Kind::Except: {
      Scope left = Scope::branch(s, node_within(query, set_left(q)));
      maybe_grow([&] { traverse(left.expression, left); });
      Scope right = Scope::branch(s, node_within(query, set_right(q)));
      maybe_grow([&] { traverse(right.expression, right); });
      s.union_scopes.push_back(std::move(left));
      s.union_scopes.push_back(std::move(right));
      return;
    }
    case Kind::CreateTable: {
      const CreateTable& ct = q.get<Kind::CreateTable>();
      if (ct.with_cte) add_ctes(*ct.with_cte, s);
      if (ct.as_select) maybe_grow([&] { traverse(node_within(query, *ct.as_select), s); });
      return;
    }
    default:
      return;
  }
}

void add_table_source(const SharedNode& item, Scope& s) {
  const Expression* e = item.get();
  e = &without_parens(*e);
  if (const auto* t = e->get_if<Kind::Table>()) {
    std::string name = t->alias ? t->alias->name : t->name.name;
    if (!t->schema && !t->catalog) {
      const ScopeSource* cte = s.cte_sources.find(t->name.name);
      if (!cte) cte = s.cte_sources.find_ignoring_case(t->name.name);
      if (cte) {
        s.sources.insert(std::move(name), *cte);
        return;
      }
    }
    ScopeSource source{node_within(item, *e), false};
    // Two tables of one name in other schemas are both read (PostgreSQL keeps them apart by
    // their schemas), so the later must not take the earlier's place: a qualified one answers
    // to its whole path, and a bare one moves a qualified one there. A CTE of the name, which
    // is a source of its query whether read or not, is still replaced.
    if (const ScopeSource* taken = t->alias ? nullptr : s.sources.find(name)) {
      const std::string earlier = unaliased_table_path(*taken);
      const std::string path = lookup::table_qualified_name(*t);
      if (!earlier.empty() && earlier != path) {
        if (path != name && !s.sources.contains(path)) {
          s.sources.insert(path, std::move(source));
          return;
        }
        if (path == name) s.sources.rename(name, earlier);
      }
    }
    s.sources.insert(std::move(name), std::move(source));
    return;
  }
  if (const auto* sub = e->get_if<Kind::Subquery>()) {
    Scope child = Scope::branch(s, node_within(item, sub->this_));
    maybe_grow([&] { traverse(child.expression, child); });
    s.sources.insert(sub->alias ? sub->alias->name.str() : std::string(), ScopeSource{node_within(item, *e), true});
    s.derived_table_scopes.push_back(std::move(child));
  }
  // Table functions, UNNEST, LATERAL, VALUES and pivots bring in no named source.
}

void collect_subquery_scopes(const SharedNode& expression, Scope& s) {
  // Left to right with an explicit stack, so that long operator chains cost no call stack.
  // An entry either is a node to look into or stands for the query operand of an IN, which
  // gets its scope after the tested value has been looked into.
  struct Work {
    const Expression* node;
    bool query_operand;
  };
  std::vector<Work> stack{{expression.get(), false}};
  auto push = [&](const Expression* e) { stack.push_back(Work{e, false}); };
  auto push_reversed = [&](std::initializer_list<const Expression*> items) {
    for (auto it = std::rbegin(items); it != std::rend(items); ++it)
      if (*it) push(*it);
  };
  while (!stack.empty()) {
    const Work w = stack.back();
    stack.pop_back();
    const Expression& e = *w.node;
    if (w.query_operand) {
      add_subquery_scope(expression, e, s);
      continue;
    }
    switch (e.kind()) {
      case Kind::Subquery: {
        const Subquery& q = e.get<Kind::Subquery>();
        if (!q.alias) add_subquery_scope(expression, q.this_, s);
        break;
      }
      case Kind::Alias:
        push(&e.get<Kind::Alias>().this_);
        break;
      case Kind::Paren:
        push(&e.get<Kind::Paren>().this_);
        break;
      case Kind::Not:
      case Kind::Neg:
      case Kind::BitwiseNot:
        push(&e.get_as<UnaryOp>()->this_);
        break;
      case Kind::Case: {
        const Case& c = e.get<Kind::Case>();
        if (c.else_) push(&*c.else_);
        for (auto it = c.whens.rbegin(); it != c.whens.rend(); ++it) push_reversed({&it->first, &it->second});
        if (c.operand) push(&*c.operand);
        break;
      }
      QL_PLAIN_BINARY_OPERATOR_CASES: {
        const BinaryOp& op = *e.get_as<BinaryOp>();
        push_reversed({&op.left, &op.right});
        break;
      }
      case Kind::Like:
      case Kind::ILike: {
        const LikeOp& op = *e.get_as<LikeOp>();
        push_reversed({&op.left, &op.right, op.escape ? &*op.escape : nullptr});
        break;
      }
      case Kind::In: {
        const In& in = e.get<Kind::In>();
        if (in.query) stack.push_back(Work{&subquery_body(*in.query), true});
        push(&in.this_);
        break;
      }
      case Kind::Exists:
        add_subquery_scope(expression, subquery_body(e.get<Kind::Exists>().this_), s);
        break;
      case Kind::Function: {
        const auto& args = e.get<Kind::Function>().args;
        for (auto it = args.rbegin(); it != args.rend(); ++it) push(&*it);
        break;
      }
      default:
        // Casts, BETWEEN, IS tests, aggregates, windows and the rest are not looked into.
        break;
    }
  }
}

}  // namespace scope

}  // namespace vernatic
