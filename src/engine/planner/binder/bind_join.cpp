// Joins: ON with its equality conjuncts between the two sides taken out as keys, USING and
// NATURAL as keys of the shared names, CROSS and APPLY.
#include <algorithm>

#include "engine/planner/binder/binder_impl.hpp"
#include "engine/planner/plan/utils.hpp"
#include "engine/planner/types/coercion.hpp"
#include "engine/planner/types/shown_type.hpp"

namespace quorlane::planner::bind {

namespace {

struct JoinShape {
  JoinType type = JoinType::Inner;
  bool lateral = false;  // APPLY reads the left side as LATERAL does
  bool keyless = false;  // CROSS JOIN and APPLY take no condition
};

// The plan's join for an operator, from what the operator keeps and shows.
Result<JoinShape> join_shape(gsp::JoinOperator op) {
  using S = gsp::JoinSides;
  const gsp::JoinOperatorFacts& f = gsp::join_operator_facts(op);
  const auto outer = [](S kept) {
    switch (kept) {
      case S::Left: return JoinType::Left;
      case S::Right: return JoinType::Right;
      case S::Both: return JoinType::Full;
      case S::None: break;
    }
    return JoinType::Inner;
  };
  switch (f.match) {
    case gsp::JoinMatch::Pairs: return JoinShape{outer(f.kept)};
    case gsp::JoinMatch::Cross: return JoinShape{outer(f.kept), f.lateral, true};
    case gsp::JoinMatch::Semi: return JoinShape{f.shown == S::Right ? JoinType::RightSemi : JoinType::LeftSemi};
    case gsp::JoinMatch::Anti: return JoinShape{f.shown == S::Right ? JoinType::RightAnti : JoinType::LeftAnti};
    case gsp::JoinMatch::AsOf: break;
  }
  return fail(PlanError::make(Msg::unsupported_expression, gsp::join_operator_text(op)));
}

enum class Side : std::uint8_t { None, Left, Right, Both };

// Which input the columns of an expression come from; outer references belong to neither.
Side side_of(const Expr& e, const PlanSchema& left, const PlanSchema& right) {
  Side s = Side::None;
  for (const Column& c : expr_columns(e)) {
    const Side here = left.find(c.relation, c.name) ? Side::Left : right.find(c.relation, c.name) ? Side::Right : Side::Both;
    if (s == Side::None) s = here;
    else if (s != here) return Side::Both;
  }
  return s;
}

}  // namespace

const UsingGroups::Group* UsingGroups::group(const Column& c) const {
  const auto it = group_of_.find(c);
  return it == group_of_.end() ? nullptr : &groups_[it->second];
}

void UsingGroups::put(std::size_t g, const Column& c) {
  groups_[g].members.push_back(c);
  if (!c.relation) groups_[g].unqualified_member = true;
  group_of_[c] = g;
}

void UsingGroups::add(const Column& l, const Column& r) {
  const auto gl = group_of_.find(l), gr = group_of_.find(r);
  if (gl == group_of_.end() && gr == group_of_.end()) {
    groups_.emplace_back();
    put(groups_.size() - 1, l);
    put(groups_.size() - 1, r);
  } else if (gr == group_of_.end()) {
    put(gl->second, r);
  } else if (gl == group_of_.end()) {
    put(gr->second, l);
  } else if (gl->second != gr->second) {
    // The smaller group moves, so that no column moves more than log n times.
    std::size_t into = gl->second, from = gr->second;
    if (groups_[into].members.size() < groups_[from].members.size()) std::swap(into, from);
    for (const Column& c : std::exchange(groups_[from].members, {})) put(into, c);
  }
}

void UsingGroups::append(const UsingGroups& other) {
  complete_ = complete_ && other.complete_;
  for (const Group& g : other.groups_) {
    if (g.members.empty()) continue;
    groups_.emplace_back();
    for (const Column& c : g.members) put(groups_.size() - 1, c);
    groups_.back().merged = g.merged;
  }
}

const Bound* UsingGroups::merged(const Column& c) const {
  const Group* g = group(c);
  return g && g->merged ? &*g->merged : nullptr;
}

void UsingGroups::set_merged(const Column& c, Bound value) {
  const auto it = group_of_.find(c);
  if (it != group_of_.end()) groups_[it->second].merged = std::move(value);
}

std::size_t UsingGroups::group_size(const Column& c) const {
  const Group* g = group(c);
  return g ? g->members.size() : 0;
}

bool UsingGroups::has_unqualified_member(const Column& c) const {
  const Group* g = group(c);
  return g && g->unqualified_member;
}

bool UsingGroups::same_group(const Column& a, const Column& b) const {
  const auto ia = group_of_.find(a), ib = group_of_.find(b);
  return ia != group_of_.end() && ib != group_of_.end() && ia->second == ib->second;
}

Result<FromBinding> Binder::join(FromBinding left, const gsp::Join& j, const Scope* outer) {
  QL_BIND_TRY(shape, join_shape(j.op));
  const gsp::JoinConstraint& c = j.constraint;
  QL_BIND_TRY(right, table_factor(j.relation, outer, &left, shape.lateral));
  if (shape.keyless || c.kind == gsp::JoinConstraint::Kind::None) {
    QL_BIND_TRY(plan, make_join(left.plan, right.plan, shape.type, {}, nullptr, JoinConstraint::On, false,
                                shape.keyless && !shape.lateral));
    append_using(left.using_groups, right.using_groups);
    if (!join_keeps_both_sides(shape.type)) left.using_groups.mark_incomplete();
    return FromBinding{std::move(plan), std::move(left.using_groups)};
  }
  if (c.kind == gsp::JoinConstraint::Kind::On) return join_on(std::move(left), std::move(right), shape.type, c.on, outer);
  std::vector<std::string> names;
  if (c.kind == gsp::JoinConstraint::Kind::Using) {
    for (const gsp::ObjectName& n : c.using_columns) names.push_back(name_of(*n.last()));
  } else {
    // NATURAL: the names both sides have, in the left side's order, each once. The right side
    // is searched in the left's index, so a long chain never rescans its left side.
    const PlanSchema& ls = left.plan->schema();
    std::vector<std::pair<std::size_t, std::string>> shared;
    for (const QualifiedField& g : right.plan->schema().fields()) {
      const std::string& n = g.field.name();
      if (std::any_of(shared.begin(), shared.end(), [&](const auto& s) { return s.second == n; })) continue;
      if (const auto hits = ls.named(n); hits.count) shared.emplace_back(hits.first, n);
    }
    std::sort(shared.begin(), shared.end());
    if (shared.empty() && options_.natural_join_needs_shared_names)
      return fail(PlanError::make(Msg::natural_join_without_shared_names));
    for (auto& s : shared) names.push_back(std::move(s.second));
  }
  return join_using(std::move(left), std::move(right), shape.type, names);
}

Result<FromBinding> Binder::join_on(FromBinding left, FromBinding right, JoinType type, const gsp::Expr& on,
                                    const Scope* outer) {
  // The condition sees both sides; the join's own output may show only one. Where it shows both,
  // the scope is that output, which the join then shares instead of building again.
  const PlanSchema& lsch = left.plan->schema();
  const PlanSchema& rsch = right.plan->schema();
  QL_BIND_TRY(both, join_keeps_both_sides(type) ? join_schema(lsch, rsch, type) : lsch.join(rsch));
  UsingGroups groups = std::move(left.using_groups);
  append_using(groups, right.using_groups);
  if (!join_keeps_both_sides(type)) groups.mark_incomplete();
  Scope scope{&both, &groups, outer};
  ExprEnv env{&scope, ExprContext::JoinOn};
  env.unbound_aliases = from_aliases_;
  QL_BIND_TRY(condition, predicate(on, env));
  // Equalities between one side and the other are the join's keys; the rest is its filter.
  JoinKeys keys;
  std::vector<ExprPtr> rest;
  for (const ExprPtr& term : split_conjunction(condition.expr)) {
    const auto* b = term->as<BinaryExpr>();
    if (b && b->op == Operator::Eq) {
      const Side l = side_of(*b->left, lsch, rsch), r = side_of(*b->right, lsch, rsch);
      if (l == Side::Left && r == Side::Right) {
        keys.emplace_back(b->left, b->right);
        continue;
      }
      if (l == Side::Right && r == Side::Left) {
        keys.emplace_back(b->right, b->left);
        continue;
      }
    }
    rest.push_back(term);
  }
  QL_BIND_TRY(plan, make_join(left.plan, right.plan, type, std::move(keys), conjunction(rest)));
  return FromBinding{std::move(plan), std::move(groups)};
}

Result<FromBinding> Binder::join_using(FromBinding left, FromBinding right, JoinType type,
                                       std::span<const std::string> names) {
  Scope ls{&left.plan->schema(), &left.using_groups, nullptr};
  Scope rs{&right.plan->schema(), &right.using_groups, nullptr};
  const ExprEnv lenv{&ls, ExprContext::JoinOn}, renv{&rs, ExprContext::JoinOn};
  ExprEnv lraw = lenv, rraw = renv;
  lraw.merged_names = rraw.merged_names = false;
  JoinKeys keys;
  std::vector<std::pair<Column, Column>> pairs;
  std::vector<Bound> values;
  for (const std::string& name : names) {
    gsp::Ident id{name, '"'};
    // A side that is itself a USING join is keyed, and read, by its merged value.
    QL_BIND_TRY(l, column({&id, 1}, lenv));
    QL_BIND_TRY(r, column({&id, 1}, renv));
    QL_BIND_TRY(lc, column({&id, 1}, lraw));
    QL_BIND_TRY(rc, column({&id, 1}, rraw));
    const Bound sides[] = {l, r};
    QL_BIND_CHECK(text_meets(sides, options_.text_meets.equality, "USING"));
    const auto t = meeting_type(l.type, r.type, &MeetPlaces::equality);
    if (!t) return fail(PlanError::make(Msg::comparison_types, shown_type(l.type), "=", shown_type(r.type)));
    pairs.emplace_back(*lc.expr->as<Column>(), *rc.expr->as<Column>());
    // The name's value in the join's output: the left's where the left's rows are all kept, the
    // right's where only the right's are, and under FULL the one of the two that is not NULL.
    if (type == JoinType::Full) {
      QL_BIND_TRY(both, scalar_call("coalesce", {coerce_to(l, *t), coerce_to(r, *t)}));
      values.push_back(std::move(both));
    } else {
      const bool right_kept = type == JoinType::Right || type == JoinType::RightSemi || type == JoinType::RightAnti;
      values.push_back(right_kept ? r : l);
    }
    keys.emplace_back(coerce_to(std::move(l), *t).expr, coerce_to(std::move(r), *t).expr);
  }
  // The names are resolved: the left side's groups can now be taken over instead of copied.
  UsingGroups groups = std::move(left.using_groups);
  append_using(groups, right.using_groups);
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    groups.add(pairs[i].first, pairs[i].second);
    groups.set_merged(pairs[i].first, std::move(values[i]));
  }
  if (!join_keeps_both_sides(type)) groups.mark_incomplete();
  QL_BIND_TRY(plan, make_join(left.plan, right.plan, type, std::move(keys), nullptr, JoinConstraint::Using));
  return FromBinding{std::move(plan), std::move(groups)};
}

}  // namespace quorlane::planner::bind
