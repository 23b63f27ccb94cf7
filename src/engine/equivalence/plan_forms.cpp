#include "engine/equivalence/plan_forms.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "engine/equivalence/canonical.hpp"
#include "engine/equivalence/check.hpp"
#include "engine/equivalence/number_values.hpp"
#include "engine/equivalence/row_picking.hpp"
#include "engine/equivalence/sql_text.hpp"
#include "engine/equivalence/zone_names.hpp"
#include "engine/planner/functions/builtins.hpp"
#include "engine/planner/plan/function.hpp"
#include "engine/planner/plan/utils.hpp"
#include "engine/planner/types/coercion.hpp"
#include "engine/validate/binding.hpp"
#include "sql/dialect_semantics.hpp"
#include "sql/stack.hpp"

namespace quorlane::equivalence {

using namespace planner;

namespace {

std::string lower_last(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return base::to_lower_full(dot == std::string_view::npos ? name : name.substr(dot + 1));
}

std::string column_key(const Column& c) {
  return (c.relation ? c.relation->to_string() + "." : std::string()) + c.name;
}

template <typename T>
PlanPtr value_or_null(planner::Result<T> r) {
  if (!r) return nullptr;
  return std::move(*r);
}

ExprPtr strip_aliases(ExprPtr e) {
  while (const auto* a = e->as<Alias>()) e = a->expr;
  return e;
}

bool has_outer_reference(const ExprPtr& e) {
  return !visit(*e, [](const Expr& x) {
    return x.is<OuterReferenceColumn>() ? Recursion::Stop : Recursion::Continue;
  });
}

bool has_subquery(const ExprPtr& e) {
  return !visit(*e, [](const Expr& x) { return subquery_of(x) ? Recursion::Stop : Recursion::Continue; });
}

// Outer references as the columns of the outer query they name: the condition moves there.
ExprPtr without_outer_references(const ExprPtr& e) {
  auto r = transform_up(e, [](const ExprPtr& n) -> planner::Result<ExprPtr> {
    if (const auto* o = n->as<OuterReferenceColumn>()) return make_expr(o->column);
    return n;
  });
  return r ? *r : nullptr;
}

bool all_columns_in(const ExprPtr& e, const PlanSchema& s) {
  const auto cols = expr_columns(*e);
  return !cols.empty() && std::all_of(cols.begin(), cols.end(), [&](const Column& c) {
    return s.find(c.relation, c.name).has_value();
  });
}

bool any_column_in(const ExprPtr& e, const PlanSchema& s) {
  const auto cols = expr_columns(*e);
  return std::any_of(cols.begin(), cols.end(), [&](const Column& c) { return s.find(c.relation, c.name).has_value(); });
}

// A column of `side`, bare or under casts and arithmetic: NULL wherever that column is.
bool strict_in(const ExprPtr& x, const PlanSchema& side) {
  ExprPtr e = x;
  while (const auto* c = e->as<Cast>()) e = c->expr;
  if (const auto* c = e->as<Column>()) return side.find(c->relation, c->name).has_value();
  if (const auto* b = e->as<BinaryExpr>()) {
    switch (b->op) {
      case Operator::Plus: case Operator::Minus: case Operator::Multiply: case Operator::Divide:
      case Operator::Modulo:
        return strict_in(b->left, side) || strict_in(b->right, side);
      default:
        return false;
    }
  }
  if (const auto* n = e->as<Negative>()) return strict_in(n->expr, side);
  return false;
}

// Whether the condition is TRUE only where some column of `side` is not NULL: the rows an outer
// join pads with NULL on that side never pass it.
bool rejects_nulls_of(const ExprPtr& c, const PlanSchema& side) {
  return vernatic::maybe_grow([&]() -> bool {
    if (const auto* b = c->as<BinaryExpr>()) {
      if (is_comparison(b->op)) return strict_in(b->left, side) || strict_in(b->right, side);
      if (b->op == Operator::And) return rejects_nulls_of(b->left, side) || rejects_nulls_of(b->right, side);
      if (b->op == Operator::Or) return rejects_nulls_of(b->left, side) && rejects_nulls_of(b->right, side);
      return false;
    }
    if (const auto* n = c->as<IsNotNull>()) return strict_in(n->expr, side);
    if (const auto* n = c->as<IsTrue>()) return strict_in(n->expr, side);
    if (const auto* in = c->as<InList>()) return strict_in(in->expr, side);
    if (const auto* l = c->as<Like>()) return strict_in(l->expr, side) || strict_in(l->pattern, side);
    if (const auto* bt = c->as<Between>()) return strict_in(bt->expr, side);
    if (const auto* n = c->as<Not>()) {
      // NOT p is NULL where p is for a comparison; NOT (x IS NOT NULL) is TRUE there.
      if (const auto* b = n->expr->as<BinaryExpr>(); b && is_comparison(b->op)) return rejects_nulls_of(n->expr, side);
      if (n->expr->is<InList>() || n->expr->is<Like>() || n->expr->is<Between>()) return rejects_nulls_of(n->expr, side);
      return false;
    }
    return strict_in(c, side);  // a Boolean column
  });
}

// The base table column behind `c` in `p`, when `p` passes that column on unchanged and never pads
// it with NULL; the table's name as written and the column's.
std::optional<std::pair<std::string, std::string>> base_column(const LogicalPlan& p, const Column& c) {
  return vernatic::maybe_grow([&]() -> std::optional<std::pair<std::string, std::string>> {
    if (!p.schema().find(c.relation, c.name)) return std::nullopt;
    if (const auto* s = p.as<plan::TableScan>()) return std::pair{s->table_name.table(), c.name};
    if (const auto* a = p.as<plan::SubqueryAlias>()) return base_column(*a->input, Column{std::nullopt, c.name});
    if (const auto* j = p.as<plan::Join>()) {
      const bool left = j->join_type == JoinType::Inner || j->join_type == JoinType::Left ||
                        j->join_type == JoinType::LeftSemi || j->join_type == JoinType::LeftAnti;
      const bool right = j->join_type == JoinType::Inner || j->join_type == JoinType::Right;
      if (left && j->left->schema().find(c.relation, c.name)) return base_column(*j->left, c);
      if (right && j->right->schema().find(c.relation, c.name)) return base_column(*j->right, c);
      return std::nullopt;
    }
    if (p.is<plan::Filter>() || p.is<plan::Sort>() || p.is<plan::Limit>())
      return base_column(*p.inputs()[0], c);
    return std::nullopt;
  });
}

class Forms {
 public:
  Forms(const PlanPtr& root, const schema::SchemaDefinition& schema, SqlDialect dialect)
      : schema_(schema), dialect_(dialect), pks_(collect_primary_keys(schema)) {
    count_references(*root);
  }

  PlanPtr rebuild(const PlanPtr& p) {
    return vernatic::maybe_grow([&]() -> PlanPtr {
      // Before the joins below are read: a join read only in a conjunct that holds on every row is
      // read nowhere.
      if (const auto* f = p->as<plan::Filter>())
        if (PlanPtr r = without_true_conjuncts(*f)) return rebuild(r);
      std::vector<PlanPtr> inputs = p->inputs();
      bool changed = false;
      for (auto& in : inputs) {
        PlanPtr n = rebuild(in);
        changed |= n != in;
        in = std::move(n);
      }
      bool counted = false;
      if (set_operation_join(*p)) {
        // INTERSECT ALL and EXCEPT ALL keep or take away one left row per right row alike, which
        // no semi- or anti-join computes unless the left rows are already apart.
        const auto* d = p->inputs()[0]->as<plan::Distinct>();
        const bool distinct = d && d->form == plan::Distinct::Form::All;
        counted = !distinct && !rows_apart(*inputs[0]);
        if (counted) ++counted_set_operations_;
        if (keep_unread_joins_ && distinct && !inputs[0]->is<plan::Distinct>()) {
          inputs[0] = make_distinct(inputs[0]);
          changed = true;
        }
      }
      PlanPtr node = p;
      if (changed) {
        node = with_inputs(*p, inputs);
        if (!node) return p;
      }
      // INTERSECT and EXCEPT keep their NULL-safe keys where a difference is told as written.
      // Such a counting join keeps its NULL-safe keys, which tell it from the semi- or anti-join a
      // subquery plans as wherever it stands.
      const bool set_operation = set_operation_join(*node);
      if (!(keep_unread_joins_ && set_operation) && !counted)
        if (PlanPtr r = without_null_safe_tests(node)) {
          retold_ = retold_ || set_operation;
          node = std::move(r);
        }
      if (PlanPtr r = membership_as_in(node)) node = std::move(r);
      if (PlanPtr r = with_expression_forms(node)) node = std::move(r);
      if (PlanPtr r = join_keys_coalesced(node)) node = std::move(r);
      if (PlanPtr r = aggregate_orders_trimmed(node)) node = std::move(r);
      if (PlanPtr r = window_calls_turned(node)) node = std::move(r);
      if (const auto* l = node->as<plan::Limit>()) {
        // OFFSET 0 skips nothing; with no row count either the node keeps every row.
        if (l->skip && is_zero(*l->skip)) {
          if (!l->fetch) return l->input;
          if (PlanPtr r = value_or_null(make_limit(l->input, nullptr, l->fetch))) return r;
        }
        if (PlanPtr r = distinct_on_order_under_limit(*l)) node = std::move(r);
      }
      if (PlanPtr r = without_undeciding_keys(node)) node = std::move(r);
      if (const auto* u = node->as<plan::Union>())
        if (PlanPtr r = keep_unread_joins_ ? nullptr : union_all_of_exclusive_filters(*u)) {
          retold_ = true;  // told as the branches the text wrote
          return rebuild(r);
        }
      if (const auto* d = node->as<plan::Distinct>())
        if (PlanPtr r = distinct_on_as_distinct(*d)) return r;
      if (const auto* d = node->as<plan::Distinct>(); d && d->form == plan::Distinct::Form::All) {
        if (PlanPtr r = union_of_filters_as_or(*d)) node = std::move(r);
        if (PlanPtr r = distinct_join_as_semi_join(*node)) node = std::move(r);
        if (PlanPtr r = without_distinct_of_unique_rows(*node)) return r;
        return node;
      }
      if (const auto* a = node->as<plan::Aggregate>()) {
        if (PlanPtr r = grouping_sets_spelt_out(*a)) return r;
        if (PlanPtr r = count_of_distinct_rows(*a, node->schema())) return r;
        if (PlanPtr r = keep_unread_joins_ ? nullptr : count_of_filtered_values(*a, node->schema())) {
          retold_ = true;  // told as the filter the text wrote
          return rebuild(r);
        }
      }
      if (const auto* proj = node->as<plan::Projection>()) {
        // A star is its item's columns: spelt out, the forms below read them as any column list.
        if (!keep_unread_joins_ && std::any_of(proj->exprs.begin(), proj->exprs.end(),
                                               [](const ExprPtr& e) { return e->is<Wildcard>(); }))
          if (PlanPtr r = with_inputs(*node, {proj->input})) {
            node = std::move(r);
            proj = node->as<plan::Projection>();
          }
        if (PlanPtr r = grouped_join_as_window(*proj)) return r;
        if (PlanPtr r = keep_unread_joins_ ? nullptr : per_row_aggregate_as_grouped_join(*proj)) {
          retold_ = true;  // told as the subquery the text wrote
          return rebuild(r);
        }
        if (PlanPtr r = keep_unread_joins_ ? nullptr : left_join_to_grouping_per_row(*proj)) {
          retold_ = true;  // told as the derived table the text wrote
          return rebuild(r);
        }
        if (PlanPtr r = matched_counts_alike(*proj)) {
          node = std::move(r);
          proj = node->as<plan::Projection>();
        }
        if (PlanPtr r = grouping_as_distinct(*node)) return rebuild(r);
        if (PlanPtr r = outputs_without_null_tests_of_not_null(*proj)) {
          node = std::move(r);
          proj = node->as<plan::Projection>();
        }
        // Only below a projection that does not read the aggregate, which the rewrite drops.
        if (const auto* f = proj->input->as<plan::Filter>())
          if (PlanPtr below = having_as_where(*f))
            if (PlanPtr r = value_or_null(make_projection(below, proj->exprs))) return r;
      } else if (const auto* f = node->as<plan::Filter>()) {
        if (PlanPtr r = having_on_keys_as_where(*f)) return rebuild(r);
        if (PlanPtr r = rank_filter_as_limit(*f)) return r;
        if (PlanPtr r = without_null_tests_of_not_null(*f)) {
          if (!r->is<plan::Filter>()) return r;
          node = std::move(r);
          f = node->as<plan::Filter>();
        }
        if (PlanPtr r = filter_forms(*f)) {
          // A test the outer join made inner now reads values no row pads with NULL.
          if (const auto* g = r->as<plan::Filter>())
            if (PlanPtr plain = without_null_tests_of_not_null(*g)) return plain;
          return r;
        }
      } else if (const auto* j = node->as<plan::Join>()) {
        if (PlanPtr r = join_forms(*j)) node = std::move(r);
        if (const auto* inner = node->as<plan::Join>())
          if (PlanPtr r = keep_unread_joins_ ? nullptr : without_unread_join(*inner)) {
            retold_ = true;
            return r;
          }
      }
      return node;
    });
  }

 private:
  // Every column a node reads, with a wildcard standing for each column it may spell.
  static void count_references(const LogicalPlan& p, std::map<std::string, int>& refs, std::set<std::string>& stars,
                               bool& bare_star) {
    for (const auto& e : p.expressions()) {
      for (const auto& c : expr_columns(*e)) ++refs[column_key(c)];
      for (const auto& sub : subquery_plans(*e)) count_references(*sub, refs, stars, bare_star);
      visit(*e, [&](const Expr& x) {
        if (const auto* o = x.as<OuterReferenceColumn>()) ++refs[column_key(o->column)];
        if (const auto* w = x.as<Wildcard>()) {
          if (w->qualifier)
            stars.insert(w->qualifier->to_string());
          else
            bare_star = true;
        }
        return Recursion::Continue;
      });
    }
    for (const auto& in : p.inputs()) vernatic::maybe_grow([&] { count_references(*in, refs, stars, bare_star); });
  }
  void count_references(const LogicalPlan& root) { count_references(root, refs_, stars_, bare_star_); }

  // The node with other inputs and its own expressions, which name columns that the new inputs
  // still give. A projection's wildcards are spelt out against its old input first.
  static PlanPtr with_inputs(const LogicalPlan& p, const std::vector<PlanPtr>& in) {
    if (const auto* x = p.as<plan::Projection>()) {
      std::vector<ExprPtr> exprs;
      for (const auto& e : x->exprs) {
        if (const auto* w = e->as<Wildcard>()) {
          auto fields = expand_wildcard(*w, *x->input);
          if (!fields) return nullptr;
          for (const auto& f : *fields) exprs.push_back(f.qualifier ? col(*f.qualifier, f.field.name()) : col(f.field.name()));
        } else {
          exprs.push_back(e);
        }
      }
      return value_or_null(make_projection(in[0], std::move(exprs)));
    }
    if (const auto* x = p.as<plan::Filter>()) return value_or_null(make_filter(in[0], x->predicate));
    if (const auto* x = p.as<plan::Window>()) return value_or_null(make_window(in[0], x->window_exprs));
    if (const auto* x = p.as<plan::Aggregate>()) return value_or_null(make_aggregate(in[0], x->group_exprs, x->aggr_exprs));
    if (const auto* x = p.as<plan::Sort>()) return x->fetch ? nullptr : value_or_null(make_sort(in[0], x->exprs));
    if (const auto* x = p.as<plan::Limit>()) return value_or_null(make_limit(in[0], x->skip, x->fetch));
    if (const auto* x = p.as<plan::SubqueryAlias>()) {
      if (in[0]->schema().size() != x->input->schema().size()) return nullptr;
      return value_or_null(make_subquery_alias(in[0], x->alias));
    }
    if (const auto* x = p.as<plan::Distinct>()) {
      if (x->form == plan::Distinct::Form::All) return make_distinct(in[0]);
      return value_or_null(make_distinct_on(in[0], x->on_expr, x->select_expr, x->sort_expr));
    }
    if (const auto* x = p.as<plan::Join>())
      return value_or_null(make_join(in[0], in[1], x->join_type, x->on, x->filter, x->constraint, x->null_equals_null));
    if (p.is<plan::Union>()) {
      for (std::size_t i = 0; i < in.size(); ++i)
        if (in[i]->schema().size() != p.inputs()[i]->schema().size()) return nullptr;
      return value_or_null(make_union(in));
    }
    return nullptr;
  }

  // --- filters ---

  // The filter without its conjuncts that are TRUE on every row (x IS NOT DISTINCT FROM x), whose
  // columns are then no longer read; its input where none is left. A conjunct is judged as the
  // filter is read on, its tests of values never NULL plain.
  PlanPtr without_true_conjuncts(const plan::Filter& f) {
    const PlanSchema& s = f.input->schema();
    const auto always = [&](const ExprPtr& c) {
      if (has_subquery(c) || has_outer_reference(c)) return false;
      const auto read = never_null_read(c, s);
      return !prepare_filter_predicate(plain_comparisons(read ? *read : c, s));
    };
    std::vector<ExprPtr> kept, dropped;
    for (auto& c : split_conjunction(f.predicate)) (always(c) ? dropped : kept).push_back(c);
    if (dropped.empty()) return nullptr;
    PlanPtr out = kept.empty() ? f.input : value_or_null(make_filter(f.input, conjunction(kept)));
    if (!out) return nullptr;
    for (const auto& c : dropped)
      for (const auto& col : expr_columns(*c)) --refs_[column_key(col)];
    return out;
  }

  PlanPtr filter_forms(const plan::Filter& f) {
    std::vector<ExprPtr> conjuncts = split_conjunction(f.predicate);
    PlanPtr input = f.input;
    bool changed = false;
    // A subquery that tests for a match, as the join it is.
    for (auto it = conjuncts.begin(); it != conjuncts.end();) {
      if (PlanPtr j = subquery_join(*it, input, conjuncts)) {
        input = std::move(j);
        it = conjuncts.erase(it);
        changed = true;
      } else {
        ++it;
      }
    }
    if (const auto* j = input->as<plan::Join>()) {
      if (PlanPtr r = outer_join_under_filter(*j, conjuncts)) {
        input = std::move(r);
        changed = true;
      }
    }
    if (const auto* j = input->as<plan::Join>()) {
      if (PlanPtr r = comma_join_over_outer_join(*j, conjuncts)) {
        input = std::move(r);
        changed = true;
      }
    }
    if (input->is<plan::SubqueryAlias>()) {
      if (PlanPtr r = pushed_into_derived_table(input, conjuncts)) {
        input = std::move(r);
        changed = true;
      }
    }
    if (!changed) return nullptr;
    if (conjuncts.empty()) return input;
    return value_or_null(make_filter(input, conjunction(conjuncts)));
  }

  // The rows under a derived table whose SELECT list is bare columns, each once, of one FROM item
  // and its filters; null for any other node.
  static PlanPtr named_columns_only(const LogicalPlan& p) {
    const auto* a = p.as<plan::SubqueryAlias>();
    const auto* proj = a ? a->input->as<plan::Projection>() : nullptr;
    if (!proj || proj->exprs.size() != p.schema().size()) return nullptr;
    std::set<std::string> seen;
    for (const auto& e : proj->exprs) {
      const auto* c = strip_aliases(e)->as<Column>();
      if (!c || !seen.insert(column_key(*c)).second) return nullptr;
    }
    const LogicalPlan* n = proj->input.get();
    while (const auto* f = n->as<plan::Filter>()) n = f->input.get();
    const auto* inner = n->as<plan::SubqueryAlias>();
    if (!(n->is<plan::TableScan>() || (inner && inner->input->is<plan::TableScan>()))) return nullptr;
    return proj->input;
  }

  // The rows a count of rows in a scalar subquery counts, where the conjunct tests only whether there
  // are any: COUNT(*) > 0 (>= 1, <> 0) is EXISTS over them, COUNT(*) = 0 (< 1, <= 0) NOT EXISTS. The
  // count of no rows is 0, never NULL, so the test is TRUE or FALSE as EXISTS is.
  static std::optional<std::pair<PlanPtr, bool>> counted_rows_test(const ExprPtr& conjunct) {
    const auto* b = conjunct->as<BinaryExpr>();
    if (!b) return std::nullopt;
    for (int side = 0; side < 2; ++side) {
      const auto* scalar = under_casts(side == 0 ? *b->left : *b->right).as<ScalarSubquery>();
      const std::optional<std::int64_t> n = integer_constant(side == 0 ? b->right : b->left);
      if (!scalar || !scalar->subquery.plan || !n) continue;
      const LogicalPlan* p = scalar->subquery.plan.get();
      const auto* proj = p->as<plan::Projection>();
      if (proj) {
        if (proj->exprs.size() != 1 || !strip_aliases(proj->exprs[0])->is<Column>()) return std::nullopt;
        p = proj->input.get();
      }
      const auto* agg = p->as<plan::Aggregate>();
      if (!agg || !agg->group_exprs.empty() || agg->aggr_exprs.size() != 1) return std::nullopt;
      const auto* count = strip_aliases(agg->aggr_exprs[0])->as<AggregateFunction>();
      if (!count || base::ascii_lower(count->func->name()) != "count" || count->distinct || count->filter)
        return std::nullopt;
      for (const auto& a : count->args) {
        const auto* l = a->as<Literal>();
        if (!l || l->value.is_null()) return std::nullopt;
      }
      // The comparison read as count op n.
      Operator op = b->op;
      if (side == 1)
        op = converse(op).value_or(op);
      const bool any = (op == Operator::Gt && *n == 0) || (op == Operator::GtEq && *n == 1) ||
                       (op == Operator::NotEq && *n == 0);
      const bool none = (op == Operator::Eq && *n == 0) || (op == Operator::Lt && *n == 1) ||
                        (op == Operator::LtEq && *n == 0);
      if (!any && !none) return std::nullopt;
      return std::make_pair(agg->input, none);
    }
    return std::nullopt;
  }

  // The semi- or anti-join a conjunct tests for, over `input`; null for any other conjunct.
  PlanPtr subquery_join(const ExprPtr& conjunct, const PlanPtr& input, const std::vector<ExprPtr>& beside) {
    const Subquery* sub = nullptr;
    ExprPtr probe;
    bool negated = false;
    Subquery counted;
    if (auto rows = counted_rows_test(conjunct)) {
      counted.plan = rows->first;
      sub = &counted;
      negated = rows->second;
    } else if (const auto* x = conjunct->as<Exists>()) {
      sub = &x->subquery;
      negated = x->negated;
    } else if (const auto* x = conjunct->as<InSubquery>(); x && x->is_in()) {  // x > ANY (...) joins on no equality
      sub = &x->subquery;
      probe = x->expr;
      negated = x->negated;
    } else if (const auto* n = conjunct->as<Not>()) {
      if (const auto* x = n->expr->as<Exists>()) {
        sub = &x->subquery;
        negated = !x->negated;
      }
    }
    if (!sub || !sub->plan) return nullptr;
    if (probe && (has_outer_reference(probe) || has_subquery(probe))) return nullptr;

    PlanPtr p = sub->plan;
    // Which rows of the subquery match decides, not how often: DISTINCT and the SELECT list go.
    if (const auto* d = p->as<plan::Distinct>(); d && d->form == plan::Distinct::Form::All) p = d->input;
    ExprPtr projected;
    if (const auto* proj = p->as<plan::Projection>()) {
      if (probe) {
        if (proj->exprs.size() != 1 || proj->exprs[0]->is<Wildcard>()) return nullptr;
        projected = strip_aliases(proj->exprs[0]);
      }
      p = proj->input;
    } else if (probe) {
      return nullptr;
    }
    std::vector<ExprPtr> conditions;
    while (const auto* f = p->as<plan::Filter>()) {
      for (auto& c : split_conjunction(f->predicate)) conditions.push_back(c);
      p = f->input;
    }
    // A derived table (a CTE) that only names columns of the rows below it matches where those
    // rows do: what reads its columns reads theirs, and its own filters join the subquery's.
    if (PlanPtr below = named_columns_only(*p)) {
      const auto& named = p->schema();
      const auto& listed = p->as<plan::SubqueryAlias>()->input->as<plan::Projection>()->exprs;
      const auto through = [&](const ExprPtr& e) -> ExprPtr {
        auto r = transform_up(e, [&](const ExprPtr& n) -> planner::Result<ExprPtr> {
          const auto* c = n->as<Column>();
          if (!c) return n;
          auto at = named.find(c->relation, c->name);
          return at && *at < listed.size() ? strip_aliases(listed[*at]) : n;
        });
        return r ? *r : nullptr;
      };
      for (auto& c : conditions)
        if (!(c = through(c))) return nullptr;
      if (projected && !(projected = through(projected))) return nullptr;
      p = below;
      while (const auto* f = p->as<plan::Filter>()) {
        for (auto& c : split_conjunction(f->predicate)) conditions.push_back(c);
        p = f->input;
      }
    }
    if (!outer_references(*p).empty()) return nullptr;
    if (projected && (has_outer_reference(projected) || has_subquery(projected))) return nullptr;

    JoinKeys keys;
    std::vector<ExprPtr> inner, across;
    if (projected) keys.emplace_back(probe, projected);
    if (!correlation_parts(conditions, keys, inner, across) || keys.empty()) return nullptr;
    // NOT IN differs from NOT EXISTS wherever either side holds NULL; a side no row reaching the
    // test holds NULL in (its column is NOT NULL, or a filter beside the test rules NULL out) is
    // as good as a NOT NULL one.
    if (negated && probe &&
        (!(non_nullable(probe, input->schema()) || null_rejected(*probe, beside)) ||
         !(non_nullable(projected, p->schema()) || null_rejected(*projected, inner))))
      return nullptr;
    // A right key compared with = is never NULL in a row that matches: its IS NOT NULL decides
    // nothing.
    std::erase_if(inner, [&](const ExprPtr& c) {
      const auto* n = c->as<IsNotNull>();
      if (!n) return false;
      const std::string tested = display(*n->expr);
      return std::any_of(keys.begin(), keys.end(), [&](const auto& k) { return display(*k.second) == tested; });
    });
    // The subquery's own conditions take their forms with its rows, as a WHERE over the same item does.
    PlanPtr right = inner.empty() ? p : value_or_null(make_filter(p, conjunction(inner)));
    if (right) right = rebuild(right);
    if (!right || shares_a_name(input->schema(), right->schema())) return nullptr;
    const ExprPtr filter = across.empty() ? nullptr : conjunction(across);
    if (!negated && unique_on(*right, keys, false))
      if (PlanPtr inner_join = value_or_null(make_join(input, right, JoinType::Inner, keys, filter))) return inner_join;
    return value_or_null(make_join(input, right, negated ? JoinType::LeftAnti : JoinType::LeftSemi, keys, filter));
  }

  // A correlated subquery's conditions apart: equalities of an outer value with an inner one (join
  // keys, outer side first), conditions of the inner rows alone, and the rest with the outer
  // columns read as plain ones. False where a condition holds a subquery or cannot be read so.
  static bool correlation_parts(const std::vector<ExprPtr>& conditions, JoinKeys& keys, std::vector<ExprPtr>& inner,
                                std::vector<ExprPtr>& across) {
    for (const auto& c : conditions) {
      if (has_subquery(c)) return false;
      if (!has_outer_reference(c)) {
        inner.push_back(c);
        continue;
      }
      ExprPtr plain = without_outer_references(c);
      if (!plain) return false;
      const auto* b = c->as<BinaryExpr>();
      if (b && b->op == Operator::Eq) {
        const bool lo = has_outer_reference(b->left), ro = has_outer_reference(b->right);
        const bool li = !expr_columns(*b->left).empty(), ri = !expr_columns(*b->right).empty();
        if (lo && !li && !ro && ri) {
          keys.emplace_back(without_outer_references(b->left), b->right);
          continue;
        }
        if (ro && !ri && !lo && li) {
          keys.emplace_back(without_outer_references(b->right), b->left);
          continue;
        }
      }
      across.push_back(plain);
    }
    return true;
  }

  // Whether a conjunct of `terms` is TRUE only where `x` is not NULL: x IS NOT NULL, or x compared
  // with anything (a filter keeps only TRUE rows).
  static bool null_rejected(const Expr& x, const std::vector<ExprPtr>& terms) {
    // A cast of NULL is NULL: the operand under casts is what is tested.
    const auto bare = [](const Expr& e) { return display(under_casts(e)); };
    const std::string want = bare(x);
    for (const auto& t : terms) {
      if (const auto* n = t->as<IsNotNull>(); n && bare(*n->expr) == want) return true;
      if (const auto* b = t->as<BinaryExpr>();
          b && is_comparison(b->op) && (bare(*b->left) == want || bare(*b->right) == want))
        return true;
    }
    return false;
  }

  // --- DISTINCT ---

  // Nodes that give the same rows each time they are read: a union's branches over them can be
  // read as one. (A LIMIT or DISTINCT ON over ties, a window, may pick other rows each time.)
  static bool reads_alike_each_time(const LogicalPlan& p) {
    return vernatic::maybe_grow([&]() -> bool {
      if (!(p.is<plan::TableScan>() || p.is<plan::SubqueryAlias>() || p.is<plan::Filter>() ||
            p.is<plan::Projection>() || p.is<plan::Join>()))
        return false;
      for (const auto& e : p.expressions())
        if (has_subquery(e)) return false;
      for (const auto& in : p.inputs())
        if (!reads_alike_each_time(*in)) return false;
      return true;
    });
  }

  // The branches of a union as one SELECT list over the same rows, each with its WHERE (none
  // where a branch has none): what both forms below read. None where the branches differ.
  struct SameRowBranches {
    const plan::Projection* first = nullptr;
    PlanPtr rows;                  // below the first branch's WHERE
    std::vector<ExprPtr> filters;  // one per filtered branch
    bool unfiltered = false;
  };
  static std::optional<SameRowBranches> same_row_branches(const plan::Union& u) {
    if (u.branches.size() < 2) return std::nullopt;
    SameRowBranches out;
    std::string from, selected;
    for (const auto& b : u.branches) {
      const auto* proj = b->as<plan::Projection>();
      if (!proj) return std::nullopt;
      PlanPtr rows = proj->input;
      if (const auto* f = rows->as<plan::Filter>()) {
        if (has_subquery(f->predicate)) return std::nullopt;
        out.filters.push_back(f->predicate);
        rows = f->input;
      } else {
        out.unfiltered = true;
      }
      if (!reads_alike_each_time(*rows)) return std::nullopt;
      std::string sel;
      for (const auto& e : proj->exprs) {
        if (e->is<Wildcard>()) return std::nullopt;
        sel += display(*strip_aliases(e)) + "\x1f";
      }
      const std::string src = display_one_line(*rows);
      if (!out.first) {
        out.first = proj;
        out.rows = rows;
        from = src;
        selected = std::move(sel);
      } else if (src != from || sel != selected) {
        return std::nullopt;
      }
    }
    return out;
  }

  // UNION ALL of branches that select the same expressions from the same rows, each with its
  // own WHERE, where no row passes two of the filters, lists each row once: one SELECT with the
  // filters ORed.
  static PlanPtr union_all_of_exclusive_filters(const plan::Union& u) {
    const auto b = same_row_branches(u);
    if (!b || b->unfiltered) return nullptr;
    for (std::size_t i = 0; i < b->filters.size(); ++i)
      for (std::size_t j = 0; j < i; ++j)
        if (!never_both_true(b->filters[j], b->filters[i])) return nullptr;
    PlanPtr rows = value_or_null(make_filter(b->rows, disjunction(b->filters)));
    return rows ? value_or_null(make_projection(rows, b->first->exprs)) : nullptr;
  }

  // UNION (DISTINCT) of branches that select the same expressions from the same rows, each with
  // its own WHERE, keeps the distinct selections of the rows any of the filters keeps: one
  // SELECT DISTINCT with the filters ORed (a row passes the OR exactly where some filter is TRUE).
  static PlanPtr union_of_filters_as_or(const plan::Distinct& d) {
    const auto* u = d.input->as<plan::Union>();
    const auto b = u ? same_row_branches(*u) : std::nullopt;
    if (!b) return nullptr;
    PlanPtr rows = b->unfiltered ? b->rows : value_or_null(make_filter(b->rows, disjunction(b->filters)));
    if (!rows) return nullptr;
    PlanPtr proj = value_or_null(make_projection(rows, b->first->exprs));
    return proj ? make_distinct(proj) : nullptr;
  }

  // Whether every column `e` reads is one of `side` and none reads one of `other`.
  static bool reads_only(const ExprPtr& e, const PlanSchema& side, const PlanSchema& other) {
    const auto cols = expr_columns(*e);
    return std::all_of(cols.begin(), cols.end(), [&](const Column& c) {
      return c.relation && side.find(c.relation, c.name) && !other.find(c.relation, c.name);
    });
  }

  // SELECT DISTINCT of one side's columns over an inner join keeps the distinct selections of
  // that side's rows that have a partner, however many partners each has: the semi-join. A WHERE
  // above the join splits as the inner join lets it: conditions on the kept side stay above,
  // those on the other side filter its rows, the rest join the ON condition.
  static PlanPtr distinct_join_as_semi_join(const LogicalPlan& node) {
    const auto* d = node.as<plan::Distinct>();
    const auto* proj = d ? d->input->as<plan::Projection>() : nullptr;
    if (!proj) return nullptr;
    PlanPtr below = proj->input;
    std::vector<ExprPtr> above;
    while (const auto* f = below->as<plan::Filter>()) {
      for (auto& c : split_conjunction(f->predicate)) above.push_back(c);
      below = f->input;
    }
    const auto* j = below->as<plan::Join>();
    if (!j || j->join_type != JoinType::Inner || j->null_equals_null) return nullptr;
    if (std::any_of(above.begin(), above.end(), [](const ExprPtr& c) { return has_subquery(c); })) return nullptr;
    for (const bool left : {true, false}) {
      const PlanPtr& kept = left ? j->left : j->right;
      const PlanPtr& other = left ? j->right : j->left;
      const auto only = [&](const ExprPtr& e) {
        return !e->is<Wildcard>() && !has_subquery(e) && reads_only(e, kept->schema(), other->schema());
      };
      if (!std::all_of(proj->exprs.begin(), proj->exprs.end(), only)) continue;
      std::vector<ExprPtr> stay, on_other, across;
      for (const auto& c : above) {
        if (only(c))
          stay.push_back(c);
        else if (reads_only(c, other->schema(), kept->schema()))
          on_other.push_back(c);
        else
          across.push_back(c);
      }
      if (j->filter) across.push_back(j->filter);
      PlanPtr partner = on_other.empty() ? other : value_or_null(make_filter(other, conjunction(on_other)));
      if (!partner) return nullptr;
      JoinKeys keys = j->on;
      if (!left)
        for (auto& [l, r] : keys) std::swap(l, r);
      PlanPtr semi = value_or_null(make_join(kept, partner, JoinType::LeftSemi, std::move(keys),
                                             across.empty() ? nullptr : conjunction(across), j->constraint, false));
      if (semi && !stay.empty()) semi = value_or_null(make_filter(semi, conjunction(stay)));
      PlanPtr p = semi ? value_or_null(make_projection(semi, proj->exprs)) : nullptr;
      return p ? make_distinct(p) : nullptr;
    }
    return nullptr;
  }

  // DISTINCT over rows its columns already tell apart (they hold a primary key of every FROM item)
  // removes nothing. Not where a primary key may hold NULL twice.
  PlanPtr without_distinct_of_unique_rows(const LogicalPlan& node) const {
    const auto* d = node.as<plan::Distinct>();
    if (!d || d->form != plan::Distinct::Form::All || !rows_apart(*d->input)) return nullptr;
    return d->input;
  }

  // Whether no two rows of `p` are alike, by the keys the engine enforces.
  bool rows_apart(const LogicalPlan& p) const {
    if (!validate::binding_options(dialect_).not_null_enforced) return false;
    std::vector<ExprPtr> keys;
    for (const QualifiedField& f : p.schema().fields())
      keys.push_back(f.qualifier ? col(*f.qualifier, f.field.name()) : col(f.field.name()));
    return !keys.empty() && tells_rows_apart(p, keys, pks_);
  }

  // --- a join to the table's own grouping ---

  // A table scan, aliased or not, with no filter: the table and the qualifier of its columns.
  static std::optional<std::pair<std::string, TableReference>> bare_scan(const LogicalPlan& p) {
    const LogicalPlan* n = &p;
    if (const auto* a = n->as<plan::SubqueryAlias>()) n = a->input.get();
    const auto* scan = n->as<plan::TableScan>();
    if (!scan || p.schema().fields().empty() || !p.schema().at(0).qualifier) return std::nullopt;
    return std::make_pair(scan->table_name.to_string(), *p.schema().at(0).qualifier);
  }

  // The expression with every column of `from` read as the same column of `to`.
  static ExprPtr requalified(const ExprPtr& e, const TableReference& from, const TableReference& to) {
    auto r = transform_up(e, [&](const ExprPtr& n) -> planner::Result<ExprPtr> {
      if (const auto* c = n->as<Column>(); c && c->relation && *c->relation == from) return col(to, c->name);
      return n;
    });
    return r ? *r : nullptr;
  }

  // SELECT ... FROM t o JOIN (SELECT k, SUM(x) AS s FROM t GROUP BY k) g ON g.k = o.k: each row of
  // t whose k is not NULL meets the one group of its k, so g.s is SUM(x) OVER (PARTITION BY o.k)
  // over the rows of t whose k is not NULL (a CROSS JOIN to a grouping of no keys is the
  // window over all rows). Only plain aggregates, over the whole table on both sides.
  static PlanPtr grouped_join_as_window(const plan::Projection& proj) {
    const auto* j = proj.input->as<plan::Join>();
    if (!j || j->join_type != JoinType::Inner || j->filter || j->null_equals_null ||
        j->constraint != JoinConstraint::On)
      return nullptr;
    for (const bool grouped_right : {true, false}) {
      const PlanPtr& rows = grouped_right ? j->left : j->right;
      const PlanPtr& grouped = grouped_right ? j->right : j->left;
      const auto* g = grouped->as<plan::SubqueryAlias>();
      if (!g) continue;
      const auto* inner = g->input->as<plan::Projection>();
      const PlanPtr& agg_node = inner ? inner->input : g->input;
      const auto* agg = agg_node->as<plan::Aggregate>();
      const auto outer_scan = bare_scan(*rows);
      const auto grouped_scan = agg ? bare_scan(*agg->input) : std::nullopt;
      if (!agg || !outer_scan || !grouped_scan || outer_scan->first != grouped_scan->first) continue;
      const TableReference& from = grouped_scan->second;
      const TableReference& to = outer_scan->second;
      // The join's keys: each grouping key, a plain column, equal to the same column of the rows.
      std::vector<ExprPtr> partition;
      std::vector<std::string> key_names;
      for (const auto& k : agg->group_exprs) {
        const auto* c = k->as<Column>();
        if (!c) return nullptr;
        partition.push_back(col(to, c->name));
        key_names.push_back(c->name);
      }
      // The derived table's columns, each a grouping key or an aggregate of the node.
      const PlanSchema& gs = grouped->schema();
      std::vector<std::size_t> source;  // derived table column -> Aggregate output position
      for (std::size_t i = 0; i < gs.size(); ++i) {
        if (!inner) {
          source.push_back(i);
          continue;
        }
        ExprPtr e = inner->exprs[i];
        while (const auto* a = e->as<Alias>()) e = a->expr;
        const auto* c = e->as<Column>();
        const auto at = c ? agg_node->schema().find(c->relation, c->name) : std::nullopt;
        if (!at) return nullptr;
        source.push_back(*at);
      }
      if (j->on.size() != agg->group_exprs.size()) return nullptr;
      std::vector<bool> matched(agg->group_exprs.size(), false);
      for (const auto& [l, r] : j->on) {
        const auto* rc = (grouped_right ? r : l)->as<Column>();
        const auto* oc = (grouped_right ? l : r)->as<Column>();
        if (!rc || !oc || !oc->relation || !(*oc->relation == to)) return nullptr;
        const auto at = gs.find(rc->relation, rc->name);
        if (!at || source[*at] >= agg->group_exprs.size()) return nullptr;
        const std::size_t k = source[*at];
        if (matched[k] || oc->name != key_names[k]) return nullptr;
        matched[k] = true;
      }
      // The aggregates as windows over the partition of the keys.
      std::vector<ExprPtr> windows;
      for (const auto& e : agg->aggr_exprs) {
        ExprPtr bare = e;
        while (const auto* a = bare->as<Alias>()) bare = a->expr;
        const auto* f = bare->as<AggregateFunction>();
        if (!f || f->distinct || f->filter || !f->order_by.empty()) return nullptr;
        std::vector<ExprPtr> args;
        for (const auto& a : f->args) {
          if (has_subquery(a)) return nullptr;
          ExprPtr m = requalified(a, from, to);
          if (!m) return nullptr;
          args.push_back(std::move(m));
        }
        windows.push_back(window(WindowFunctionDefinition{f->func, nullptr}, std::move(args), partition, {},
                                 WindowFrame::default_for(false), f->null_treatment));
      }
      PlanPtr kept = rows;
      if (!partition.empty()) {
        std::vector<ExprPtr> tests;
        for (const auto& k : partition) tests.push_back(is_not_null(k));
        kept = value_or_null(make_filter(rows, conjunction(tests)));
        if (const auto* f = kept ? kept->as<plan::Filter>() : nullptr)
          if (PlanPtr r = without_null_tests_of_not_null(*f)) kept = std::move(r);
      }
      PlanPtr w = kept && !windows.empty() ? value_or_null(make_window(kept, windows)) : nullptr;
      if (!w) return nullptr;
      const std::size_t width = rows->schema().size();
      const auto replacement = [&](const Column& c) -> ExprPtr {
        const auto at = gs.find(c.relation, c.name);
        if (!at) return nullptr;
        const std::size_t s = source[*at];
        if (s < partition.size()) return partition[s];
        const QualifiedField& f = w->schema().at(width + (s - partition.size()));
        return f.qualifier ? col(*f.qualifier, f.field.name()) : col(f.field.name());
      };
      std::vector<ExprPtr> exprs;
      for (const auto& e : proj.exprs) {
        if (e->is<Wildcard>() || has_subquery(e)) return nullptr;
        if (const auto* c = e->as<Column>(); c && gs.find(c->relation, c->name)) {
          ExprPtr r = replacement(*c);
          if (!r) return nullptr;
          exprs.push_back(alias(r, c->name));
          continue;
        }
        bool failed = false;
        auto r = transform_up(e, [&](const ExprPtr& n) -> planner::Result<ExprPtr> {
          if (const auto* c = n->as<Column>(); c && gs.find(c->relation, c->name)) {
            if (ExprPtr x = replacement(*c)) return x;
            failed = true;
          }
          return n;
        });
        if (!r || failed) return nullptr;
        exprs.push_back(*r);
      }
      return value_or_null(make_projection(w, std::move(exprs)));
    }
    return nullptr;
  }

  // --- an aggregate of each row's matches ---

  // Aggregates whose value over no rows is their value over one row whose argument is NULL (NULL,
  // and 0 for COUNT of a value): over a LEFT JOIN a row that matches nothing is such a row.
  static bool blind_to_padding(const AggregateFunction& f) {
    static const std::set<std::string> kNames = {"count", "sum", "min", "max", "avg", "mean", "bool_and", "bool_or",
                                                 "every"};
    return kNames.count(base::ascii_lower(f.func->name())) && !f.filter && !f.within_group;
  }

  static bool counts_rows(const AggregateFunction& f) {
    if (base::ascii_lower(f.func->name()) != "count" || f.distinct) return false;
    return std::all_of(f.args.begin(), f.args.end(), [](const ExprPtr& a) {
      if (a->is<Wildcard>()) return true;
      const auto* l = a->as<Literal>();
      return l && !l->value.is_null();
    });
  }

  // A column of `rows` that no row meeting the join keys leaves NULL, so that its COUNT counts the
  // rows matched: the one column of the item's primary key where it is NOT NULL, else the first
  // key it is compared on with =.
  ExprPtr matched_row_counter(const PlanPtr& rows, const JoinKeys& keys) const {
    const LogicalPlan* n = rows.get();
    while (const auto* f = n->as<plan::Filter>()) n = f->input.get();
    const plan::TableScan* scan = n->as<plan::TableScan>();
    if (const auto* a = n->as<plan::SubqueryAlias>()) scan = a->input->as<plan::TableScan>();
    if (const auto* table = scan ? find_table(scan->table_name.table()) : nullptr;
        table && table->primary_key && table->primary_key->size() == 1)
      for (const QualifiedField& f : rows->schema().fields())
        if (!f.field.is_nullable() && base::to_lower_full(f.field.name()) == lower_last(table->primary_key->front()))
          return f.qualifier ? col(*f.qualifier, f.field.name()) : col(f.field.name());
    for (const auto& [l, r] : keys)
      if (const auto* c = r->as<Column>(); c && rows->schema().find(c->relation, c->name)) return r;
    return nullptr;
  }

  // `e` with every column of `from` read as the column at its position (past `skip`) in `to`.
  static ExprPtr repositioned(const ExprPtr& e, const PlanSchema& from, const PlanSchema& to, std::size_t skip = 0) {
    auto r = transform_up(e, [&](const ExprPtr& n) -> planner::Result<ExprPtr> {
      const auto* c = n->as<Column>();
      const auto at = c ? from.find(c->relation, c->name) : std::nullopt;
      if (!at || skip + *at >= to.size()) return n;
      const QualifiedField& f = to.at(skip + *at);
      return f.qualifier ? col(*f.qualifier, f.field.name()) : col(f.field.name());
    });
    return r ? *r : nullptr;
  }

  // The keys that group `rows` one row to a group, when they are one FROM item (filtered or not)
  // whose primary key tells its rows apart: that key and the columns `read` (which follow from
  // it), in the order of the rows. Empty where there are none, or `read` names a column they lack.
  std::vector<ExprPtr> per_row_grouping(const PlanPtr& rows, const std::vector<Column>& read) const {
    const LogicalPlan* item = rows.get();
    while (const auto* f = item->as<plan::Filter>()) item = f->input.get();
    const plan::TableScan* scan = item->as<plan::TableScan>();
    if (const auto* a = item->as<plan::SubqueryAlias>()) scan = a->input->as<plan::TableScan>();
    const auto* table = scan ? find_table(scan->table_name.table()) : nullptr;
    if (!table || !table->primary_key || table->primary_key->empty()) return {};
    const PlanSchema& outer = rows->schema();
    std::set<std::size_t> grouped;
    for (const std::string& k : *table->primary_key) {
      bool found = false;
      for (std::size_t i = 0; i < outer.size() && !found; ++i)
        if (base::to_lower_full(outer.at(i).field.name()) == lower_last(k)) {
          if (outer.at(i).field.is_nullable()) return {};  // two NULL keys would make one group
          grouped.insert(i);
          found = true;
        }
      if (!found) return {};
    }
    for (const Column& c : read) {
      const auto k = outer.find(c.relation, c.name);
      if (!k) return {};
      grouped.insert(*k);
    }
    std::vector<ExprPtr> group;
    for (std::size_t i : grouped) {
      const QualifiedField& f = outer.at(i);
      group.push_back(f.qualifier ? col(*f.qualifier, f.field.name()) : col(f.field.name()));
    }
    if (!tells_rows_apart(*rows, group, pks_)) return {};
    return group;
  }

  // SELECT c.k, (SELECT SUM(o.x) FROM o WHERE o.k = c.k) FROM c, over rows of c that its primary
  // key tells apart, is SELECT c.k, SUM(o.x) FROM c LEFT JOIN o ON o.k = c.k GROUP BY c.k: each row
  // of c is one group, the subquery's conditions its ON. A row that matches nothing is one row of
  // NULLs there, which leaves the aggregates that skip NULLs as they are over no rows, and COUNT(*)
  // counts the matched rows as COUNT of a column no match leaves NULL. Not COUNT(*) of the join,
  // which counts an unmatched row as 1, nor an argument that is not NULL with its column.
  PlanPtr per_row_aggregate_as_grouped_join(const plan::Projection& proj) const {
    const PlanPtr& rows = proj.input;
    std::optional<std::size_t> at;
    const ScalarSubquery* scalar = nullptr;
    for (std::size_t i = 0; i < proj.exprs.size(); ++i) {
      bool other = false;
      visit(*proj.exprs[i], [&](const Expr& x) {
        if (!subquery_of(x)) return Recursion::Continue;
        if (const auto* s = x.as<ScalarSubquery>(); s && !scalar) {
          scalar = s;
          at = i;
        } else {
          other = true;
        }
        return Recursion::SkipChildren;
      });
      if (other || proj.exprs[i]->is<Wildcard>()) return nullptr;
    }
    if (!scalar || !scalar->subquery.plan || !outer_references(*rows).empty()) return nullptr;

    std::vector<Column> columns;
    for (std::size_t i = 0; i < proj.exprs.size(); ++i)
      if (i != *at)
        for (const Column& c : expr_columns(*proj.exprs[i])) columns.push_back(c);
    std::vector<ExprPtr> group = per_row_grouping(rows, columns);
    if (group.empty()) return nullptr;
    const PlanSchema& outer = rows->schema();
    const std::size_t grouped_keys = group.size();

    // The subquery: one aggregate of no grouping over filtered rows of its own.
    PlanPtr p = scalar->subquery.plan;
    ExprPtr value;
    if (const auto* sp = p->as<plan::Projection>()) {
      if (sp->exprs.size() != 1) return nullptr;
      value = strip_aliases(sp->exprs[0]);
      p = sp->input;
    }
    const auto* agg = p->as<plan::Aggregate>();
    if (!agg || !agg->group_exprs.empty() || agg->aggr_exprs.empty()) return nullptr;
    if (!value) {
      if (agg->aggr_exprs.size() != 1) return nullptr;
      const QualifiedField& f = p->schema().at(0);
      value = f.qualifier ? col(*f.qualifier, f.field.name()) : col(f.field.name());
    }
    if (has_subquery(value) || has_outer_reference(value)) return nullptr;
    std::vector<ExprPtr> conditions;
    PlanPtr below = agg->input;
    while (const auto* f = below->as<plan::Filter>()) {
      for (auto& c : split_conjunction(f->predicate)) conditions.push_back(c);
      below = f->input;
    }
    if (!outer_references(*below).empty()) return nullptr;
    JoinKeys keys;
    std::vector<ExprPtr> inner, across;
    if (!correlation_parts(conditions, keys, inner, across) || keys.empty()) return nullptr;
    PlanPtr right = inner.empty() ? below : value_or_null(make_filter(below, conjunction(inner)));
    if (!right || shares_a_name(outer, right->schema())) return nullptr;
    for (const auto& [l, r] : keys)
      if (!all_columns_in(l, outer) || !all_columns_in(r, right->schema())) return nullptr;
    for (const auto& c : across)
      for (const Column& x : expr_columns(*c))
        if (!outer.find(x.relation, x.name) && !right->schema().find(x.relation, x.name)) return nullptr;

    const ExprPtr counter = matched_row_counter(right, keys);
    std::vector<ExprPtr> aggregates;
    for (const auto& e : agg->aggr_exprs) {
      const auto* f = strip_aliases(e)->as<AggregateFunction>();
      if (!f || !blind_to_padding(*f) || has_subquery(e) || has_outer_reference(e)) return nullptr;
      AggregateFunction g = *f;
      if (counts_rows(*f)) {
        if (!counter) return nullptr;
        g.args = {counter};
      } else if (f->args.empty() || !std::all_of(f->args.begin(), f->args.end(), [&](const ExprPtr& a) {
                   return strict_in(a, right->schema());
                 })) {
        return nullptr;
      }
      aggregates.push_back(make_expr(std::move(g)));
    }
    const ExprPtr filter = across.empty() ? nullptr : conjunction(across);
    PlanPtr join = value_or_null(make_join(rows, right, JoinType::Left, keys, filter));
    PlanPtr grouping = join ? value_or_null(make_aggregate(join, std::move(group), std::move(aggregates))) : nullptr;
    if (!grouping) return nullptr;
    // The subquery's value over the grouping's aggregates, which follow its keys.
    const ExprPtr per_row = repositioned(value, p->schema(), grouping->schema(), grouped_keys);
    if (!per_row) return nullptr;
    std::vector<ExprPtr> exprs = proj.exprs;
    auto replaced = transform_up(exprs[*at], [&](const ExprPtr& n) -> planner::Result<ExprPtr> {
      return n->is<ScalarSubquery>() ? per_row : n;
    });
    if (!replaced) return nullptr;
    exprs[*at] = *replaced;
    return value_or_null(make_projection(grouping, std::move(exprs)));
  }

  // SELECT c.k, m.s FROM c LEFT JOIN (SELECT o.k, SUM(o.x) AS s FROM o GROUP BY o.k) m ON m.k = c.k:
  // each row of c meets at most one group, and a row that meets none reads m.s as NULL, which SUM
  // also gives over the one padded row of c LEFT JOIN o ON o.k = c.k grouped by c's key. So it is
  // that grouping, for aggregates NULL over no rows and over a padded row; a COUNT, 0 over the padded
  // row, only as COALESCE(m.n, 0).
  PlanPtr left_join_to_grouping_per_row(const plan::Projection& proj) const {
    const auto* j = proj.input->as<plan::Join>();
    if (!j || j->join_type != JoinType::Left || j->filter || j->null_equals_null ||
        j->constraint != JoinConstraint::On || j->on.empty())
      return nullptr;
    const auto* m = j->right->as<plan::SubqueryAlias>();
    if (!m) return nullptr;
    const auto* inner = m->input->as<plan::Projection>();
    const PlanPtr& agg_node = inner ? inner->input : m->input;
    const auto* agg = agg_node->as<plan::Aggregate>();
    if (!agg || agg->group_exprs.empty() || agg->aggr_exprs.empty()) return nullptr;
    const PlanSchema& ms = j->right->schema();
    const PlanSchema& left = j->left->schema();
    const std::size_t nkeys = agg->group_exprs.size();
    std::vector<std::size_t> source;  // derived table column -> aggregate output position
    for (std::size_t i = 0; i < ms.size(); ++i) {
      if (!inner) {
        source.push_back(i);
        continue;
      }
      const auto* c = strip_aliases(inner->exprs[i])->as<Column>();
      const auto at = c ? agg_node->schema().find(c->relation, c->name) : std::nullopt;
      if (!at) return nullptr;
      source.push_back(*at);
    }
    for (const auto& k : agg->group_exprs)
      if (has_subquery(k) || expr_columns(*k).empty() || !all_columns_in(k, agg->input->schema())) return nullptr;
    JoinKeys keys;
    std::vector<bool> matched(nkeys, false);
    for (const auto& [l, r] : j->on) {
      const auto* rc = r->as<Column>();
      const auto at = rc ? ms.find(rc->relation, rc->name) : std::nullopt;
      if (!at || source[*at] >= nkeys || matched[source[*at]]) return nullptr;
      if (has_subquery(l) || !all_columns_in(l, left)) return nullptr;
      matched[source[*at]] = true;
      keys.emplace_back(l, agg->group_exprs[source[*at]]);
    }
    if (std::find(matched.begin(), matched.end(), false) != matched.end()) return nullptr;
    // Over the join a row that matches nothing is one padded row: COUNT(*) counts the rows matched
    // as COUNT of a column no match leaves NULL, and every other argument must be NULL with its column.
    const ExprPtr counter = matched_row_counter(agg->input, keys);
    std::vector<bool> counts(agg->aggr_exprs.size(), false);
    std::vector<ExprPtr> aggregates;
    for (std::size_t i = 0; i < agg->aggr_exprs.size(); ++i) {
      const ExprPtr& e = agg->aggr_exprs[i];
      const auto* f = strip_aliases(e)->as<AggregateFunction>();
      if (!f || !blind_to_padding(*f) || has_subquery(e)) return nullptr;
      counts[i] = base::ascii_lower(f->func->name()) == "count";
      AggregateFunction g = *f;
      if (counts_rows(*f)) {
        if (!counter) return nullptr;
        g.args = {counter};
      } else if (f->args.empty() || !std::all_of(f->args.begin(), f->args.end(), [&](const ExprPtr& a) {
                   return strict_in(a, agg->input->schema());
                 })) {
        return nullptr;
      }
      aggregates.push_back(make_expr(std::move(g)));
    }
    // A derived table's column of the aggregate at `at` over the rows of `grouping`.
    const auto aggregate_column = [&](const PlanPtr& grouping, std::size_t width, std::size_t at) -> ExprPtr {
      const QualifiedField& f = grouping->schema().at(width + source[at] - nkeys);
      return f.qualifier ? col(*f.qualifier, f.field.name()) : col(f.field.name());
    };
    const auto derived = [&](const Expr& x) -> std::optional<std::size_t> {
      const auto* c = x.as<Column>();
      if (!c || left.find(c->relation, c->name)) return std::nullopt;
      return ms.find(c->relation, c->name);
    };
    // The outputs read the rows' columns, which group, and the derived table's aggregates; a count only
    // as COALESCE(m.n, 0), which is 0 where no group matches as the count over the padded row is.
    // (or its CASE WHEN m.n IS NULL THEN 0 ELSE m.n END)
    const auto counted_as_zero = [&](const Expr& x) -> std::optional<std::size_t> {
      ExprPtr value, otherwise;
      if (const auto* f = x.as<ScalarFunction>();
          f && f->args.size() == 2 && base::ascii_lower(f->func->name()) == "coalesce") {
        value = f->args[0];
        otherwise = f->args[1];
      } else if (const auto* c = x.as<Case>(); c && !c->operand && c->when_then.size() == 1 && c->else_expr) {
        const auto* test = c->when_then[0].when->as<IsNull>();
        if (!test || display(*test->expr) != display(*c->else_expr)) return std::nullopt;
        value = c->else_expr;
        otherwise = c->when_then[0].then;
      }
      if (!value) return std::nullopt;
      const auto at = derived(*value);
      const std::optional<std::int64_t> zero = integer_constant(otherwise);
      if (!at || source[*at] < nkeys || !counts[source[*at] - nkeys] || !zero || *zero != 0) return std::nullopt;
      return at;
    };
    std::vector<Column> read;
    for (const auto& e : proj.exprs) {
      if (e->is<Wildcard>() || has_subquery(e)) return nullptr;
      bool refused = false;
      visit(*e, [&](const Expr& x) {
        if (counted_as_zero(x)) return Recursion::SkipChildren;
        if (const auto* c = x.as<Column>()) {
          if (left.find(c->relation, c->name)) {
            read.push_back(*c);
          } else if (const auto at = ms.find(c->relation, c->name);
                     !at || source[*at] < nkeys || counts[source[*at] - nkeys]) {
            refused = true;
          }
        }
        return Recursion::Continue;
      });
      if (refused) return nullptr;
    }
    std::vector<ExprPtr> group = per_row_grouping(j->left, read);
    if (group.empty() || shares_a_name(left, agg->input->schema())) return nullptr;
    const std::size_t width = group.size();
    PlanPtr join = value_or_null(make_join(j->left, agg->input, JoinType::Left, std::move(keys), nullptr));
    PlanPtr grouping = join ? value_or_null(make_aggregate(join, std::move(group), std::move(aggregates))) : nullptr;
    if (!grouping) return nullptr;
    std::vector<ExprPtr> exprs;
    for (const auto& e : proj.exprs) {
      // The counts first, while their COALESCE still reads the derived table's column.
      auto counted = transform_up(e, [&](const ExprPtr& n) -> planner::Result<ExprPtr> {
        const auto at = counted_as_zero(*n);
        return at ? aggregate_column(grouping, width, *at) : n;
      });
      if (!counted) return nullptr;
      auto r = transform_up(*counted, [&](const ExprPtr& n) -> planner::Result<ExprPtr> {
        const auto at = derived(*n);
        return at ? aggregate_column(grouping, width, *at) : n;
      });
      if (!r) return nullptr;
      ExprPtr out = *r;
      if (const auto* c = e->as<Column>(); c && derived(*e)) out = alias(out, c->name);  // the name it had
      exprs.push_back(std::move(out));
    }
    return value_or_null(make_projection(grouping, std::move(exprs)));
  }

  // COUNT of a column of a LEFT JOIN's right side that no matched row leaves NULL counts the matched
  // rows: one such column stands for all (the one a per-row subquery's count reads as).
  PlanPtr matched_counts_alike(const plan::Projection& proj) const {
    const auto* agg = proj.input->as<plan::Aggregate>();
    const auto* j = agg ? agg->input->as<plan::Join>() : nullptr;
    if (!j || j->join_type != JoinType::Left || j->null_equals_null || j->constraint != JoinConstraint::On)
      return nullptr;
    const PlanSchema& right = j->right->schema();
    const ExprPtr counter = matched_row_counter(j->right, j->on);
    if (!counter) return nullptr;
    const std::string wanted = display(*counter);
    bool changed = false;
    std::vector<ExprPtr> aggregates = agg->aggr_exprs;
    for (auto& e : aggregates) {
      const auto* f = e->as<AggregateFunction>();
      if (!f || base::ascii_lower(f->func->name()) != "count" || f->distinct || f->filter || f->args.size() != 1)
        continue;
      const auto* c = f->args[0]->as<Column>();
      if (!c || !right.find(c->relation, c->name) || display(*f->args[0]) == wanted) continue;
      const std::string shown = display(*f->args[0]);
      const bool keyed = std::any_of(j->on.begin(), j->on.end(), [&](const auto& k) { return display(*k.second) == shown; });
      if (!keyed && !non_nullable(f->args[0], right)) continue;
      AggregateFunction g = *f;
      g.args = {counter};
      e = make_expr(std::move(g));
      changed = true;
    }
    if (!changed) return nullptr;
    PlanPtr grouping = value_or_null(make_aggregate(agg->input, agg->group_exprs, std::move(aggregates)));
    if (!grouping) return nullptr;
    std::vector<ExprPtr> exprs;
    for (const auto& e : proj.exprs) {
      ExprPtr r = e->is<Wildcard>() ? nullptr : repositioned(e, proj.input->schema(), grouping->schema());
      if (!r) return nullptr;
      exprs.push_back(std::move(r));
    }
    return value_or_null(make_projection(grouping, std::move(exprs)));
  }

  // --- a grouping that computes nothing ---

  // GROUP BY keys with no aggregate, under a SELECT of exactly those keys (each once, in any order),
  // keeps one row per distinct set of key values: the SELECT DISTINCT of the key expressions, each
  // under the name the SELECT gave it. Not over grouping sets, whose rows pad keys with NULL.
  static PlanPtr grouping_as_distinct(const LogicalPlan& node) {
    const auto& proj = *node.as<plan::Projection>();
    const auto* a = proj.input->as<plan::Aggregate>();
    if (!a || !a->aggr_exprs.empty() || a->group_exprs.empty() || proj.exprs.size() != a->group_exprs.size())
      return nullptr;
    for (const auto& g : a->group_exprs)
      if (g->is<GroupingSet>() || has_subquery(g)) return nullptr;
    const PlanSchema& grouped = proj.input->schema();
    if (grouped.size() != a->group_exprs.size()) return nullptr;
    std::vector<bool> taken(a->group_exprs.size(), false);
    std::vector<ExprPtr> keys;
    for (std::size_t i = 0; i < proj.exprs.size(); ++i) {
      const Expr* x = proj.exprs[i].get();
      if (const auto* named = x->as<Alias>()) x = named->expr.get();
      const auto* c = x->as<Column>();
      if (!c) return nullptr;
      const auto at = grouped.find(c->relation, c->name);
      if (!at || *at >= taken.size() || taken[*at]) return nullptr;
      taken[*at] = true;
      ExprPtr key = strip_aliases(a->group_exprs[*at]);
      const std::string& name = node.schema().at(i).field.name();
      const auto* bare = key->as<Column>();
      keys.push_back(bare && bare->name == name ? key : alias(key, name));
    }
    PlanPtr listed = value_or_null(make_projection(a->input, std::move(keys)));
    return listed ? make_distinct(listed) : nullptr;
  }

  // COUNT(*) over the distinct values of one expression that is never NULL (a SELECT DISTINCT, or
  // the GROUP BY that reads as one) counts those values: COUNT(DISTINCT x) over the rows below.
  // Where x may be NULL the derived table keeps a NULL row that COUNT(DISTINCT) skips.
  static PlanPtr count_of_distinct_rows(const plan::Aggregate& a, const PlanSchema& out) {
    if (!a.group_exprs.empty() || a.aggr_exprs.empty()) return nullptr;
    for (const auto& e : a.aggr_exprs)
      if (!is_plain_count(*strip_aliases(e))) return nullptr;
    const LogicalPlan* n = a.input.get();
    for (;;) {
      if (const auto* al = n->as<plan::SubqueryAlias>()) {
        n = al->input.get();
        continue;
      }
      const auto* pr = n->as<plan::Projection>();
      if (!pr || !std::all_of(pr->exprs.begin(), pr->exprs.end(),
                              [](const ExprPtr& e) { return strip_aliases(e)->is<Column>(); }))
        break;
      n = pr->input.get();
    }
    const auto* d = n->as<plan::Distinct>();
    if (!d || d->form != plan::Distinct::Form::All) return nullptr;
    const auto* listed = d->input->as<plan::Projection>();
    if (!listed || listed->exprs.size() != 1) return nullptr;
    const ExprPtr value = strip_aliases(listed->exprs[0]);
    if (has_subquery(value) || !never_null(value, listed->input->schema())) return nullptr;
    std::vector<ExprPtr> counts;
    for (std::size_t i = 0; i < a.aggr_exprs.size(); ++i) {
      AggregateFunction f = *strip_aliases(a.aggr_exprs[i])->as<AggregateFunction>();
      f.args = {value};
      f.distinct = true;
      counts.push_back(alias(make_expr(std::move(f)), out.at(i).field.name()));
    }
    return value_or_null(make_aggregate(listed->input, {}, std::move(counts)));
  }

  // COUNT(*) over no grouping of the rows where one value is not NULL is COUNT of that value over
  // them all: one row either way. A grouping stays, since it would lose a group of NULLs only.
  static PlanPtr count_of_filtered_values(const plan::Aggregate& a, const PlanSchema& out) {
    if (!a.group_exprs.empty() || a.aggr_exprs.empty()) return nullptr;
    for (const auto& e : a.aggr_exprs)
      if (!is_plain_count(*strip_aliases(e))) return nullptr;
    const auto* f = a.input->as<plan::Filter>();
    const auto* n = f ? f->predicate->as<IsNotNull>() : nullptr;
    if (!n || has_subquery(n->expr) || has_subquery(f->predicate)) return nullptr;
    // A row is NOT NULL only where each field is, yet COUNT counts a row of NULL fields: only a
    // value of one field reads the same both ways. A value of no known type (a call the planner
    // leaves untyped, ROW(...) among them) may be such a row.
    const auto type = data_type(*n->expr, f->input->schema());
    if (!type || type->family() == TypeFamily::Struct || type->family() == TypeFamily::List ||
        type->family() == TypeFamily::Null)
      return nullptr;
    std::vector<ExprPtr> counts;
    for (std::size_t i = 0; i < a.aggr_exprs.size(); ++i) {
      AggregateFunction c = *strip_aliases(a.aggr_exprs[i])->as<AggregateFunction>();
      c.args = {n->expr};
      counts.push_back(alias(make_expr(std::move(c)), out.at(i).field.name()));
    }
    return value_or_null(make_aggregate(f->input, {}, std::move(counts)));
  }

  // --- grouping sets ---

  // ROLLUP and CUBE as the grouping sets they list, each set's keys and the sets in one order (a
  // set's rows do not depend on either); a single set as the plain GROUP BY it is.
  static PlanPtr grouping_sets_spelt_out(const plan::Aggregate& a) {
    if (a.group_exprs.size() != 1) return nullptr;
    const auto* g = a.group_exprs[0]->as<GroupingSet>();
    if (!g) return nullptr;
    std::vector<std::vector<ExprPtr>> sets;
    if (g->kind == GroupingSet::Kind::GroupingSets) {
      sets = g->sets;
    } else {
      if (g->sets.size() != 1) return nullptr;
      const std::vector<ExprPtr>& items = g->sets[0];
      const std::size_t n = items.size();
      if (g->kind == GroupingSet::Kind::Rollup) {
        for (std::size_t k = n + 1; k-- > 0;) sets.emplace_back(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(k));
      } else {
        if (n > 12) return nullptr;
        for (std::size_t mask = (std::size_t{1} << n); mask-- > 0;) {
          std::vector<ExprPtr> set;
          for (std::size_t i = 0; i < n; ++i)
            if (mask & (std::size_t{1} << (n - 1 - i))) set.push_back(items[i]);
          sets.push_back(std::move(set));
        }
      }
    }
    const auto by_text = [](const ExprPtr& x, const ExprPtr& y) { return display(*x) < display(*y); };
    std::vector<std::pair<std::string, std::vector<ExprPtr>>> keyed;
    for (auto& s : sets) {
      std::sort(s.begin(), s.end(), by_text);
      std::string k;
      for (const auto& e : s) k += display(*e) + "\x1f";
      keyed.emplace_back(std::move(k), std::move(s));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& x, const auto& y) {
      return x.second.size() != y.second.size() ? x.second.size() > y.second.size() : x.first < y.first;
    });
    std::vector<std::vector<ExprPtr>> ordered;
    for (auto& [k, s] : keyed) ordered.push_back(std::move(s));
    const bool reads_grouping = std::any_of(a.aggr_exprs.begin(), a.aggr_exprs.end(), [](const ExprPtr& e) {
      bool found = false;
      visit(*e, [&](const Expr& x) {
        if (const auto* f = x.as<AggregateFunction>(); f && base::ascii_lower(f->func->name()) == "grouping")
          found = true;
        if (const auto* f = x.as<ScalarFunction>(); f && base::ascii_lower(f->func->name()) == "grouping")
          found = true;
        return Recursion::Continue;
      });
      return found;
    });
    std::vector<ExprPtr> group;
    if (ordered.size() == 1 && !reads_grouping) {
      group = ordered[0];
    } else {
      if (g->kind == GroupingSet::Kind::GroupingSets && ordered.size() == g->sets.size() &&
          std::equal(ordered.begin(), ordered.end(), g->sets.begin(), [](const auto& x, const auto& y) {
            return x.size() == y.size() &&
                   std::equal(x.begin(), x.end(), y.begin(), [](const ExprPtr& p, const ExprPtr& q) { return p == q; });
          }))
        return nullptr;
      group = {grouping_set(GroupingSet::Kind::GroupingSets, std::move(ordered))};
    }
    return value_or_null(make_aggregate(a.input, std::move(group), a.aggr_exprs));
  }

  // A subquery over a FROM item named as one outside it: its keys would read as either side.
  static bool shares_a_name(const PlanSchema& a, const PlanSchema& b) {
    return std::any_of(b.fields().begin(), b.fields().end(),
                       [&](const QualifiedField& f) { return !a.matches(f.qualifier, f.field.name()).empty(); });
  }

  // --- HAVING over the one aggregate of a grouping ---

  // HAVING MAX(x) > c keeps the groups that hold a row with x > c (MIN(x) < c alike), since the
  // comparison only grows with its operand and NULLs count in neither: over a GROUP BY that
  // computes nothing else it is that WHERE below the grouping. Casts between numbers keep the
  // order; any other between MAX and the comparison may not.
  static PlanPtr having_as_where(const plan::Filter& f) {
    const auto* agg = f.input->as<plan::Aggregate>();
    if (!agg || agg->aggr_exprs.size() != 1 || agg->group_exprs.empty()) return nullptr;
    for (const auto& g : agg->group_exprs)
      if (g->is<GroupingSet>()) return nullptr;
    const auto* call = strip_aliases(agg->aggr_exprs[0])->as<AggregateFunction>();
    if (!call || call->distinct || call->filter || !call->order_by.empty() || call->args.size() != 1) return nullptr;
    const std::string name = base::ascii_lower(call->func->name());
    if (name != "max" && name != "min") return nullptr;
    const auto* b = f.predicate->as<BinaryExpr>();
    if (!b) return nullptr;
    // The aggregate on the left: `c < MAX(x)` reads as `MAX(x) > c`.
    Operator op = b->op;
    ExprPtr side = b->left;
    ExprPtr bound = b->right;
    // A constant is a value or a cast of one (DATE '...').
    const auto constant = [](const ExprPtr& e) {
      const auto* l = under_casts(*e).as<Literal>();
      return l && !l->value.is_null();
    };
    if (constant(side)) {
      std::swap(side, bound);
      const auto m = converse(op);
      if (!m || *m == op) return nullptr;
      op = *m;
    }
    if (!constant(bound)) return nullptr;
    const bool upward = op == Operator::Gt || op == Operator::GtEq;
    if (!(upward ? name == "max" : (name == "min" && (op == Operator::Lt || op == Operator::LtEq)))) return nullptr;
    // Down the casts to the aggregate's column.
    const PlanSchema& out = f.input->schema();
    const std::size_t at = agg->group_exprs.size();
    if (at >= out.size()) return nullptr;
    const DataType& computed = out.at(at).field.data_type();
    std::vector<DataType> casts;
    const Expr* x = side.get();
    while (const auto* c = x->as<Cast>()) {
      if (!computed.is_numeric() || !c->type.is_numeric()) return nullptr;
      casts.push_back(c->type);
      x = c->expr.get();
    }
    const auto* ref = x->as<Column>();
    if (!ref) return nullptr;
    if (auto found = out.find(ref->relation, ref->name); !found || *found != at) return nullptr;
    ExprPtr row = call->args[0];
    for (auto it = casts.rbegin(); it != casts.rend(); ++it) row = cast(row, *it);
    PlanPtr filtered = value_or_null(make_filter(agg->input, binary(row, op, bound)));
    if (!filtered) return nullptr;
    return value_or_null(make_aggregate(filtered, agg->group_exprs, {}));
  }

  // A HAVING conjunct that reads only grouping keys holds for a group exactly where it holds for
  // each of the group's rows, whose keys are the group's: it is the WHERE of those key expressions
  // below the grouping. Only on keys every grouping set holds (a set that leaves a key out gives
  // rows with NULL there), never over a grouping of no keys (its one row stands even for no rows),
  // nor a conjunct with a subquery.
  static PlanPtr having_on_keys_as_where(const plan::Filter& f) {
    const auto* agg = f.input->as<plan::Aggregate>();
    if (!agg || agg->group_exprs.empty()) return nullptr;
    const PlanSchema& out = f.input->schema();
    const std::vector<ExprPtr> keys = keys_every_row_holds(*agg);
    std::vector<ExprPtr> below, above;
    for (const ExprPtr& c : split_conjunction(f.predicate)) {
      bool keys_only = reads_only_held_keys(c, *f.input);
      auto moved = transform_up(c, [&](const ExprPtr& n) -> planner::Result<ExprPtr> {
        const auto* ref = n->as<Column>();
        if (!ref) return n;
        auto at = out.find(ref->relation, ref->name);
        if (!at || *at >= keys.size() || !keys[*at]) {
          keys_only = false;
          return n;
        }
        return strip_aliases(keys[*at]);
      });
      if (keys_only && moved)
        below.push_back(*moved);
      else
        above.push_back(c);
    }
    if (below.empty()) return nullptr;
    PlanPtr filtered = value_or_null(make_filter(agg->input, conjunction(below)));
    if (!filtered) return nullptr;
    PlanPtr grouped = value_or_null(make_aggregate(filtered, agg->group_exprs, agg->aggr_exprs));
    if (!grouped || above.empty()) return grouped;
    return value_or_null(make_filter(grouped, conjunction(above)));
  }

  // --- membership in a written array ---

  static bool is_zero(const Expr& e) {
    const auto* l = e.as<Literal>();
    if (!l || l->value.is_null()) return false;
    if (const auto v = l->value.as_int64()) return *v == 0;
    if (const auto v = l->value.as_uint64()) return *v == 0;
    return false;
  }

  static bool is_call(const Expr& e, std::string_view name) {
    const auto* f = e.as<ScalarFunction>();
    return f && base::ascii_lower(f->func->name()) == name;
  }

  // x = ANY(ARRAY[a, b]) is planned as membership in the array the text builds. Where only TRUE
  // counts (a filter's AND/OR terms, not under NOT) it keeps the rows x IN (a, b) keeps: the two
  // differ at most as NULL against FALSE, which a filter treats alike.
  static ExprPtr in_list_form(const ExprPtr& e, const PlanSchema& s) {
    return vernatic::maybe_grow([&]() -> ExprPtr {
      if (const auto* b = e->as<BinaryExpr>(); b && (b->op == Operator::And || b->op == Operator::Or)) {
        ExprPtr l = in_list_form(b->left, s), r = in_list_form(b->right, s);
        return l == b->left && r == b->right ? e : binary(l, b->op, r);
      }
      // NOT (x = ANY(ARRAY[...])) and x <> ALL(ARRAY[...]) are NOT IN: NULL where it is (an
      // element or x NULL), as PostgreSQL and DuckDB give it.
      if (const auto* n = e->as<Not>()) {
        ExprPtr inner = in_list_form(n->expr, s);
        const auto* in = inner->as<InList>();
        return in && inner != n->expr ? in_list(in->expr, in->list, !in->negated) : e;
      }
      const auto* has = e->as<ScalarFunction>();
      if (!has || base::ascii_lower(has->func->name()) != "array_has" || has->args.size() != 2 ||
          !is_call(*has->args[0], "make_array"))
        return e;
      const auto& items = has->args[0]->as<ScalarFunction>()->args;
      if (items.empty() || has_subquery(has->args[1])) return e;
      std::vector<DataType> types;  // the probe's, then each item's
      const auto probe = data_type(*has->args[1], s);
      if (!probe) return e;
      types.push_back(*probe);
      for (const auto& i : items) {
        auto t = data_type(*i, s);
        if (!t) return e;
        types.push_back(*t);
      }
      const auto common = common_type(types);
      if (!common) return e;
      const auto as = [&](const ExprPtr& x, const DataType& t) { return t == *common ? x : cast(x, *common); };
      std::vector<ExprPtr> list;
      for (std::size_t k = 0; k < items.size(); ++k) list.push_back(as(items[k], types[k + 1]));
      return in_list(as(has->args[1], types[0]), std::move(list));
    });
  }

  // --- GREATEST and LEAST ---

  static const Expr& under_casts(const Expr& e) {
    const Expr* x = &e;
    while (const auto* c = x->as<Cast>()) x = c->expr.get();
    return *x;
  }

  static bool never_null(const ExprPtr& e, const PlanSchema& s) {
    const Expr& x = under_casts(*e);
    if (const auto* l = x.as<Literal>()) return !l->value.is_null();
    const auto* c = x.as<Column>();
    if (!c) return false;
    auto at = s.find(c->relation, c->name);
    return at && !s.at(*at).field.is_nullable();
  }

  // Whether two values that compare equal come back with the same text, so that which of them
  // GREATEST, LEAST or their CASE returns does not show: integers; decimal columns of one scale
  // (a constant's scale is the engine's own); booleans; dates. Not doubles (-0.0 = 0.0) nor
  // decimals of other scales (2.00 = 2).
  static bool equal_values_print_alike(const ExprPtr& a, const ExprPtr& b, const PlanSchema& s) {
    const auto ta = data_type(*a, s);
    const auto tb = data_type(*b, s);
    if (!ta || !tb) return false;
    if (ta->is_integer() && tb->is_integer()) return true;
    if (ta->is_decimal() && tb->is_decimal())
      return a->is<Column>() && b->is<Column>() && ta->scale() == tb->scale();
    const auto both = [&](TypeKind k) { return ta->kind() == k && tb->kind() == k; };
    return both(TypeKind::Boolean) || both(TypeKind::Date32);
  }

  static bool all_print_alike(const std::vector<ExprPtr>& args, const PlanSchema& s) {
    for (std::size_t i = 1; i < args.size(); ++i)
      if (!equal_values_print_alike(args[0], args[i], s)) return false;
    return true;
  }

  static bool non_null_literal(const ExprPtr& e) {
    const auto* l = under_casts(*e).as<Literal>();
    return l && !l->value.is_null();
  }

  // GREATEST(a, b) is CASE WHEN a > b THEN a ELSE b END where neither is NULL (LEAST with <).
  // Where the dialect's GREATEST leaves NULLs out, a NULL against a constant gives the constant,
  // as that CASE does with the constant in its ELSE. And CASE WHEN a >= b THEN a ELSE b END
  // is the same CASE with >: where a = b either branch gives that number.
  // Where a dialect's dates and timestamps hold ±infinity, a part of one is either that infinity,
  // past every finite part so that a bound on the part is one on the value, or NULL, where the
  // value's range keeps a row the part's bound drops. A part is read as a range only where it is
  // never such a NULL, or where the range is bounded at both ends (FALSE for an infinity) and a
  // NULL drops the row as FALSE does.
  struct PartReading {
    const char* const* ordered = nullptr;  // the parts an infinity keeps; null: every part is read
    bool nulls_drop = false;               // only TRUE keeps a row here
    bool reads(std::string_view part) const {
      if (!ordered) return true;
      for (const char* const* p = ordered; *p; ++p)
        if (part == *p) return true;
      return false;
    }
    // The reading for a range bounded at both ends, or not.
    PartReading bounded(bool both_ends) const { return both_ends && nulls_drop ? PartReading{} : *this; }
  };
  static PartReading part_reading(SqlDialect d) {
    static constexpr const char* kPostgres[] = {"year", nullptr};
    static constexpr const char* kNone[] = {nullptr};
    struct Row {
      SqlDialect dialect;
      const char* const* ordered;
    };
    static constexpr Row kRows[] = {{SqlDialect::Postgres, kPostgres}, {SqlDialect::DuckDb, kNone}};
    for (const Row& r : kRows)
      if (r.dialect == d) return {r.ordered, false};
    return {};
  }

  // How a built row's IS NULL reads: by its fields, TRUE where every field is NULL and IS NOT NULL
  // where none is (PostgreSQL); as a value that a built row never is NULL (DuckDB's struct); or,
  // where no engine is named, as written, since a reading holds only if it holds on both.
  enum class RowNullReading { AsWritten, Fields, NeverNull };
  static RowNullReading row_null_reading(SqlDialect d) {
    struct Row {
      SqlDialect dialect;
      RowNullReading reading;
    };
    static constexpr Row kRows[] = {{SqlDialect::Postgres, RowNullReading::Fields},
                                    {SqlDialect::DuckDb, RowNullReading::NeverNull}};
    for (const Row& r : kRows)
      if (r.dialect == d) return r.reading;
    return RowNullReading::AsWritten;
  }

  struct ExpressionFacts {
    PartReading parts;
    bool extremes_skip_nulls = false;
    bool like_compares_as_equality = false;
    bool equality_ignores_trailing_blanks = false;
    bool date_meets_timestamp_at_midnight = false;
    RowNullReading row_nulls = RowNullReading::AsWritten;
    SqlDialect dialect = SqlDialect::Generic;
  };

  // A value read at a zone named alike on every engine, in that name's one spelling.
  static ExprPtr zone_spelt_alike(const ExprPtr& node, SqlDialect dialect) {
    const auto* f = node->as<ScalarFunction>();
    if (!f || f->func->name() != "__quorlane_at_time_zone" || f->args.size() != 2) return nullptr;
    const auto* l = f->args[1]->as<Literal>();
    const std::string* zone = l ? l->value.as_string() : nullptr;
    const auto spelt = zone ? zone_spelling(*zone, dialect) : std::nullopt;
    if (!spelt || *spelt == *zone) return nullptr;
    ScalarFunction respelt = *f;
    respelt.args[1] = lit(ScalarValue::utf8(*spelt));
    return make_expr(std::move(respelt));
  }

  // ROW(a, b) IS NULL as a IS NULL AND b IS NULL, and IS NOT NULL as a IS NOT NULL AND b IS NOT
  // NULL, where the row's tests read its fields. A field that is itself a row or a struct keeps the
  // test as written: whether such a field counts as NULL is not read here.
  static ExprPtr row_null_test_as_fields(const ExprPtr& node, const PlanSchema& s) {
    const ExprPtr* operand = nullptr;
    bool null_test = false;
    if (const auto* x = node->as<IsNotNull>()) operand = &x->expr;
    if (const auto* x = node->as<IsNull>()) operand = &x->expr, null_test = true;
    const auto* row = operand ? (*operand)->as<ScalarFunction>() : nullptr;
    if (!row || !base::ascii_iequals(row->func->name(), "row") || row->args.empty()) return nullptr;
    ExprPtr out;
    for (const ExprPtr& field : row->args) {
      const auto t = data_type(*field, s);
      const auto* inner = field->as<ScalarFunction>();
      if (!t || t->family() == TypeFamily::Struct || t->family() == TypeFamily::List ||
          (inner && base::ascii_iequals(inner->func->name(), "row")))
        return nullptr;
      ExprPtr test = null_test ? is_null(field) : is_not_null(field);
      out = out ? and_(std::move(out), std::move(test)) : std::move(test);
    }
    return out;
  }

  // A row built by ROW(...) or struct_pack is a value even when every field is NULL: its IS NULL
  // is FALSE and its IS NOT NULL TRUE. A FROM item's whole row is left as written.
  static ExprPtr row_null_test_as_value(const ExprPtr& node) {
    const ExprPtr* operand = nullptr;
    bool null_test = false;
    if (const auto* x = node->as<IsNotNull>()) operand = &x->expr;
    if (const auto* x = node->as<IsNull>()) operand = &x->expr, null_test = true;
    const auto* row = operand ? (*operand)->as<ScalarFunction>() : nullptr;
    if (!row || !(base::ascii_iequals(row->func->name(), "row") || base::ascii_iequals(row->func->name(), "struct_pack")))
      return nullptr;
    return lit_bool(!null_test);
  }

  // `only_true`: where e stands, a NULL drops the row as FALSE does (a filter, a join's condition,
  // a WHEN, and the operands of AND and OR below one).
  // `in_conjunction`: `e` is a conjunct of an AND, whose whole conjunction was read already.
  // `in_disjunction`: `e` is a disjunct of an OR, whose whole disjunction is read at its top.
  static ExprPtr expression_forms(const ExprPtr& e, const PlanSchema& s, const ExpressionFacts& facts,
                                  bool only_true, bool in_conjunction = false, bool in_disjunction = false) {
    return vernatic::maybe_grow([&]() -> ExprPtr {
      PartReading parts = facts.parts;
      parts.nulls_drop = only_true;
      // Read before the year alone turns into its range, over the whole conjunction at its top
      // only (each reading reads every conjunct), until no date of it is left to read.
      ExprPtr at = e;
      if (!in_conjunction)
        for (std::size_t left = split_conjunction(e).size(); left > 0; --left) {
          ExprPtr months = year_and_month_as_ranges(at, s, parts);
          if (!months) break;
          record_written_condition(months, at);
          at = std::move(months);
        }
      const auto* junction = at->as<BinaryExpr>();
      const bool through = only_true && junction && (junction->op == Operator::And || junction->op == Operator::Or);
      const bool conjunction = junction && junction->op == Operator::And;
      const bool disjunction = junction && junction->op == Operator::Or;
      const auto* choice = at->as<Case>();
      ExprPtr node = with_children_rewritten(at, [&](const ExprPtr& k) {
        bool condition = through;
        if (choice && !choice->operand)
          for (const auto& wt : choice->when_then) condition |= k.get() == wt.when.get();
        return expression_forms(k, s, facts, condition, conjunction, disjunction);
      });
      // A form that repeats an operand doubles a nested call at every level: past the bound the
      // expression stays as written.
      const auto forms = [&]() -> ExprPtr {
        // Each respelling keeps the condition as written, for the texts of differences.
        const auto written_as = [](ExprPtr r, const ExprPtr& as) {
          record_written_condition(r, as);
          return r;
        };
        // Read before the comparison's numbers are: its bare form meets the other text's there.
        if (only_true)
          if (auto r = fallback_that_fails(node)) node = written_as(std::move(*r), node);
        if (!in_disjunction)
          if (ExprPtr r = meeting_ranges_merged(node)) node = std::move(r);
        if (ExprPtr r = negation_form(node, s)) node = std::move(r);
        if (ExprPtr r = zone_spelt_alike(node, facts.dialect)) node = written_as(std::move(r), node);
        if (ExprPtr r = nullif_as_case(node, s)) return written_as(r, node);
        if (facts.row_nulls == RowNullReading::Fields)
          if (ExprPtr r = row_null_test_as_fields(node, s)) return written_as(r, node);
        if (facts.row_nulls == RowNullReading::NeverNull)
          if (ExprPtr r = row_null_test_as_value(node)) return written_as(r, node);
        if (ExprPtr r = part_between_as_bounds(node, s, parts)) return written_as(r, node);
        if (ExprPtr r = truncation_as_range(node, s)) return written_as(r, node);
        if (ExprPtr r = date_list_as_ranges(node, s)) return written_as(r, node);
        if (ExprPtr r = month_number_as_range(node, s, parts)) return written_as(r, node);
        if (ExprPtr r = date_bounds_form(node, s, parts)) {
          // BETWEEN of a truncation is its two bounds, each on what it reads.
          if (const auto* both = r->as<BinaryExpr>(); both && both->op == Operator::And) {
            ExprPtr low = truncation_as_range(both->left, s), high = truncation_as_range(both->right, s);
            if (low && high) return written_as(and_(std::move(low), std::move(high)), node);
          }
          return written_as(r, node);
        }
        if (ExprPtr r = timestamp_constant_form(node)) return written_as(r, node);
        if (facts.date_meets_timestamp_at_midnight)
          if (ExprPtr r = date_against_timestamp(node, s)) return written_as(r, node);
        if (ExprPtr r = whole_second_in_instant_unit(node, s)) return written_as(r, node);
        if (ExprPtr r = constant_moved_across(node, s)) {
          if (ExprPtr w = widened_integer_compared(r, s)) return written_as(w, node);
          return written_as(r, node);
        }
        if (ExprPtr r = widened_integer_compared(node, s)) return written_as(r, node);
        if (facts.like_compares_as_equality) {
          if (ExprPtr r = prefix_as_like(node)) return written_as(r, node);
          if (ExprPtr r = plain_like(node, !facts.equality_ignores_trailing_blanks)) return written_as(r, node);
        }
        return extremes_as_case(node, s, facts.extremes_skip_nulls);
      };
      const ExprPtr written = node;
      ExprPtr out = forms();
      return within_expansion(out, written) ? out : written;
    });
  }

  // --- orders inside aggregates ---

  // An aggregate's ORDER BY keys after those that fix the values it reads decide nothing: rows
  // tied in the first keys give it equal values. The call keeps the name the columns above read.
  static PlanPtr aggregate_orders_trimmed(const PlanPtr& node) {
    const auto* a = node->as<plan::Aggregate>();
    if (!a) return nullptr;
    std::vector<ExprPtr> calls;
    bool changed = false;
    for (std::size_t i = 0; i < a->aggr_exprs.size(); ++i) {
      ExprPtr bare = strip_aliases(a->aggr_exprs[i]);
      const auto* f = bare->as<AggregateFunction>();
      const auto n = f && !f->order_by.empty() ? keys_fixing_listed_values(f->args, f->order_by, a->input->schema())
                                               : std::nullopt;
      if (!n || std::max<std::size_t>(*n, 1) >= f->order_by.size()) {
        calls.push_back(a->aggr_exprs[i]);
        continue;
      }
      AggregateFunction copy = *f;
      copy.order_by.resize(std::max<std::size_t>(*n, 1));
      calls.push_back(alias(make_expr(std::move(copy)), node->schema().at(a->group_exprs.size() + i).field.name()));
      changed = true;
    }
    if (!changed) return nullptr;
    PlanPtr out = value_or_null(make_aggregate(a->input, a->group_exprs, std::move(calls)));
    if (!out || out->schema().size() != node->schema().size()) return nullptr;
    for (std::size_t i = 0; i < out->schema().size(); ++i)
      if (out->schema().at(i).field.name() != node->schema().at(i).field.name()) return nullptr;
    return out;
  }

  // --- window calls over an order read backwards ---

  static bool unbounded(const FrameBound& b, FrameBound::Kind kind) { return b.kind == kind && b.offset.is_null(); }

  // Over an order that tells every row of a partition apart, a window call reads the rows in
  // one sequence, so a call over the order reversed reads them from the other end: LEAD(x, n, d)
  // is LAG(x, n, d) over the reversed order, and LAST_VALUE(x) over a frame that runs to the end
  // of the partition is FIRST_VALUE(x) over the reversed order. FIRST_VALUE(x) of a frame that
  // starts at the partition and holds the current row is that of the whole partition. Each
  // keeps the name the columns above read it by.
  // Where the dialect puts NULLs unasked: the one spelling of a key that is never NULL, so that it
  // reads as written.
  bool unasked_nulls_first(bool asc) const { return validate::binding_options(dialect_).default_nulls_first(asc); }

  PlanPtr window_calls_turned(const PlanPtr& node) const {
    const auto* w = node->as<plan::Window>();
    if (!w) return nullptr;
    const WindowFrame whole{FrameUnits::Rows, FrameBound{FrameBound::Kind::Preceding, ScalarValue{}},
                            FrameBound{FrameBound::Kind::Following, ScalarValue{}}};
    std::vector<ExprPtr> calls;
    bool changed = false;
    for (std::size_t i = 0; i < w->window_exprs.size(); ++i) {
      ExprPtr bare = strip_aliases(w->window_exprs[i]);
      const auto* f = bare->as<WindowFunction>();
      std::optional<WindowFunction> spelt;
      if (f)
        for (const SortExpr& k : f->order_by) {
          const auto may_be_null = nullable(*k.expr, w->input->schema());
          if (!may_be_null || *may_be_null || k.nulls_first == unasked_nulls_first(k.asc)) continue;
          if (!spelt) spelt = *f;
          const auto at = static_cast<std::size_t>(&k - f->order_by.data());
          spelt->order_by[at].nulls_first = unasked_nulls_first(k.asc);
        }
      if (spelt) {
        bare = make_expr(WindowFunction(*spelt));
        f = bare->as<WindowFunction>();
      }
      const std::string name = f ? base::ascii_lower(f->fun.name()) : std::string();
      std::vector<ExprPtr> keys = f ? f->partition_by : std::vector<ExprPtr>{};
      if (f)
        for (const SortExpr& k : f->order_by) keys.push_back(k.expr);
      const bool apart = f && !f->order_by.empty() && tells_rows_apart(*w->input, keys, pks_);
      const bool ignores_nulls = f && f->null_treatment == NullTreatment::IgnoreNulls;
      // Frames that hold the current row: never empty.
      const bool from_start = f && unbounded(f->frame.start, FrameBound::Kind::Preceding) &&
                              f->frame.end.kind != FrameBound::Kind::Preceding;
      const bool to_end = f && unbounded(f->frame.end, FrameBound::Kind::Following) &&
                          f->frame.start.kind != FrameBound::Kind::Following;
      std::optional<WindowFunction> turned;
      if (apart && name == "lead") {
        turned = *f;
        turned->fun = builtin_like(f->fun, "lag");
      } else if (apart && !ignores_nulls && name == "last_value" && to_end) {
        turned = *f;
        turned->fun = builtin_like(f->fun, "first_value");
        turned->frame = whole;
      } else if (apart && (name == "rank" || name == "dense_rank")) {
        // An order with no ties ranks each row by its place.
        turned = *f;
        turned->fun = builtin_like(f->fun, "row_number");
        calls.push_back(alias(make_expr(std::move(*turned)), node->schema().at(w->input->schema().size() + i).field.name()));
        changed = true;
        continue;
      } else if (apart && !ignores_nulls && name == "first_value" && from_start && !(f->frame == whole)) {
        turned = *f;
        turned->frame = whole;
        calls.push_back(alias(make_expr(std::move(*turned)), node->schema().at(w->input->schema().size() + i).field.name()));
        changed = true;
        continue;
      }
      if (!turned || (!turned->fun.window && !turned->fun.aggregate)) {
        if (spelt) {
          calls.push_back(alias(bare, node->schema().at(w->input->schema().size() + i).field.name()));
          changed = true;
        } else {
          calls.push_back(w->window_exprs[i]);
        }
        continue;
      }
      // Where a key is never NULL, NULLS FIRST or LAST places nothing: it takes the one spelling.
      for (SortExpr& k : turned->order_by) {
        k.asc = !k.asc;
        const auto may_be_null = nullable(*k.expr, w->input->schema());
        k.nulls_first = may_be_null && !*may_be_null ? unasked_nulls_first(k.asc) : !k.nulls_first;
      }
      calls.push_back(alias(make_expr(std::move(*turned)), node->schema().at(w->input->schema().size() + i).field.name()));
      changed = true;
    }
    if (!changed) return nullptr;
    PlanPtr out = value_or_null(make_window(w->input, std::move(calls)));
    if (!out || out->schema().size() != node->schema().size()) return nullptr;
    for (std::size_t i = 0; i < out->schema().size(); ++i)
      if (out->schema().at(i).field.name() != node->schema().at(i).field.name()) return nullptr;
    return out;
  }

  // --- outer join keys ---

  // Over a LEFT JOIN on r.x = l.y (filters above it change no value), COALESCE of the two keys
  // is l.y: a matched row holds equal keys, an unmatched one NULL for r.x. A RIGHT JOIN mirrors it,
  // and so does a FULL JOIN whose keys on one side are a foreign key to a whole table on the other:
  // a row of the referencing side goes unmatched only where its key is NULL.
  PlanPtr join_keys_coalesced(const PlanPtr& node) const {
    const auto* pr = node->as<plan::Projection>();
    if (!pr) return nullptr;
    const LogicalPlan* below = pr->input.get();
    while (const auto* f = below->as<plan::Filter>()) below = f->input.get();
    const auto* j = below->as<plan::Join>();
    if (!j) return nullptr;
    bool left_kept = j->join_type == JoinType::Left;
    if (j->join_type == JoinType::Full) {
      if (j->filter || j->null_equals_null) return nullptr;
      if (referenced_whole(*j->left, *j->right, j->on, false)) left_kept = false;
      else if (referenced_whole(*j->right, *j->left, j->on, true)) left_kept = true;
      else return nullptr;
    } else if (j->join_type != JoinType::Left && j->join_type != JoinType::Right) {
      return nullptr;
    }
    const PlanSchema& joined = below->schema();
    const PlanSchema& in = pr->input->schema();
    const auto at = [](const PlanSchema& s, const ExprPtr& e) -> std::optional<std::size_t> {
      const auto* c = e->as<Column>();
      return c ? s.find(c->relation, c->name) : std::nullopt;
    };
    std::vector<ExprPtr> keys;  // the equal pairs, kept side first
    const auto pair = [&](const ExprPtr& l, const ExprPtr& r) {
      const auto tl = data_type(*l, joined), tr = data_type(*r, joined);
      if (!at(joined, l) || !at(joined, r) || !tl || !tr || !(*tl == *tr)) return;
      keys.push_back(left_kept ? l : r);
      keys.push_back(left_kept ? r : l);
    };
    for (const auto& [l, r] : j->on) pair(l, r);
    if (j->filter)
      for (const auto& c : split_conjunction(j->filter))
        if (const auto* b = c->as<BinaryExpr>(); b && b->op == Operator::Eq) {
          const auto l = at(j->left->schema(), b->left), r = at(j->right->schema(), b->right);
          if (l && r) pair(b->left, b->right);
          else if (at(j->left->schema(), b->right) && at(j->right->schema(), b->left)) pair(b->right, b->left);
        }
    if (keys.empty() || in.size() != joined.size()) return nullptr;
    const auto same = [&](const ExprPtr& x, const ExprPtr& y) {
      const auto a = at(in, x), b = at(in, y);
      return a && b && *a == *b;
    };
    const std::function<ExprPtr(const ExprPtr&)> rewrite = [&](const ExprPtr& e) -> ExprPtr {
      return vernatic::maybe_grow([&]() -> ExprPtr {
        ExprPtr node2 = with_children_rewritten(e, rewrite);
        const auto* f = node2->as<ScalarFunction>();
        if (!f || f->args.size() != 2 || base::ascii_lower(f->func->name()) != "coalesce") return node2;
        for (std::size_t k = 0; k < keys.size(); k += 2)
          if ((same(f->args[0], keys[k]) && same(f->args[1], keys[k + 1])) ||
              (same(f->args[0], keys[k + 1]) && same(f->args[1], keys[k])))
            return f->args[0] == keys[k] || same(f->args[0], keys[k]) ? f->args[0] : f->args[1];
        return node2;
      });
    };
    std::vector<ExprPtr> exprs;
    bool changed = false;
    for (const auto& e : pr->exprs) {
      ExprPtr r = rewrite(e);
      if (r != e && !e->is<Alias>() && !e->is<Column>()) r = alias(r, node->schema().at(exprs.size()).field.name());
      changed |= r != e;
      exprs.push_back(std::move(r));
    }
    return changed ? value_or_null(make_projection(pr->input, std::move(exprs))) : nullptr;
  }

  // Whether the keys of `from` in `on` (the left ones, or the right where `from_right`) are a
  // declared foreign key to the keys of `to`, an unfiltered scan of the referenced table.
  bool referenced_whole(const LogicalPlan& from, const LogicalPlan& to, const JoinKeys& on, bool from_right) const {
    const auto* ts = to.as<plan::SubqueryAlias>();
    const plan::TableScan* scan = ts ? ts->input->as<plan::TableScan>() : to.as<plan::TableScan>();
    if (!scan || !scan->filters.empty() || on.empty()) return false;
    std::optional<std::string> from_table;
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& [l, r] : on) {
      const auto* fc = (from_right ? r : l)->as<Column>();
      const auto* tc = (from_right ? l : r)->as<Column>();
      if (!fc || !tc) return false;
      auto base = base_column(from, *fc);
      if (!base || (from_table && lower_last(*from_table) != lower_last(base->first))) return false;
      from_table = base->first;
      pairs.emplace_back(lower_last(base->second), lower_last(tc->name));
    }
    const auto* table = find_table(*from_table);
    return table && references(*table, scan->table_name.table(), pairs);
  }

  // --- integer arithmetic across a comparison ---

  // The engine computes x + a or x * k in the narrower of x's declared integer type and the
  // arithmetic's, and fails where the result leaves it, while x compared with the moved bound never
  // fails. The texts are taken for one another only where the constant is at most the square root
  // of that type's largest value: then a sum overflows only at the type's very edge and a product
  // only beyond that root, never near the constants everyday filters use (qty * 2 >= 10), while
  // qty * 1000000000 > 5 (failing at qty = 3) or qty + 2000000000 > 2000000002 stay apart. An
  // unsigned value goes below zero at once, so only an upward step moves there.
  static bool moves_without_overflow(const ExprPtr& x, const Expr& arithmetic, std::int64_t constant,
                                     const PlanSchema& s) {
    int bits = 64;
    bool is_signed = true;
    const auto narrow_to = [&](const auto& t) {
      if (!t || !t->is_integer() || t->integer_bits() - (t->is_signed_integer() ? 1 : 0) >= bits - (is_signed ? 1 : 0))
        return;
      bits = t->integer_bits();
      is_signed = t->is_signed_integer();
    };
    narrow_to(data_type(arithmetic, s));
    // A cast the planner added to make the operands alike is not the engine's arithmetic.
    for (const Expr* e = x.get();; e = e->as<Cast>()->expr.get()) {
      narrow_to(data_type(*e, s));
      if (!e->is<Cast>()) break;
    }
    if (!is_signed && constant < 0) return false;
    const int value_bits = bits - (is_signed ? 1 : 0);
    const std::uint64_t largest = value_bits >= 64 ? std::numeric_limits<std::uint64_t>::max()
                                                   : (std::uint64_t{1} << value_bits) - 1;
    auto root = static_cast<std::uint64_t>(std::sqrt(static_cast<long double>(largest)));
    while (root + 1 <= largest / (root + 1)) ++root;
    while (root > largest / root) --root;
    const std::uint64_t magnitude =
        constant < 0 ? static_cast<std::uint64_t>(-(constant + 1)) + 1 : static_cast<std::uint64_t>(constant);
    return magnitude <= root;
  }

  // x + a compared with b is x compared with b - a, and x - a with b + a, where x and the
  // constants are integers: whole numbers keep their order when a constant moves.
  static ExprPtr constant_moved_across(const ExprPtr& node, const PlanSchema& s) {
    const auto* b = node->as<BinaryExpr>();
    if (!b || (b->op != Operator::Eq && b->op != Operator::NotEq && b->op != Operator::Lt &&
               b->op != Operator::LtEq && b->op != Operator::Gt && b->op != Operator::GtEq))
      return nullptr;
    for (int side = 0; side < 2; ++side) {
      const Expr& arithmetic = under_casts(side == 0 ? *b->left : *b->right);
      const auto* sum = arithmetic.as<BinaryExpr>();
      const std::optional<std::int64_t> bound = integer_constant(side == 0 ? b->right : b->left);
      if (sum && bound && sum->op == Operator::Multiply)
        if (ExprPtr r = factor_moved_across(arithmetic, *sum, b->op, *bound, side == 1, s)) return r;
      if (!sum || !bound || (sum->op != Operator::Plus && sum->op != Operator::Minus)) continue;
      ExprPtr x;
      std::optional<std::int64_t> step = integer_constant(sum->right);
      if (step) {
        x = sum->left;
      } else if (sum->op == Operator::Plus && (step = integer_constant(sum->left))) {
        x = sum->right;
      } else {
        continue;
      }
      const auto t = data_type(*x, s);
      if (!t || !t->is_integer() || integer_constant(x)) continue;
      const std::int64_t added = sum->op == Operator::Plus ? *step : -*step;
      if (!moves_without_overflow(x, arithmetic, added, s)) continue;
      std::int64_t moved = 0;
      if (sum->op == Operator::Plus ? __builtin_sub_overflow(*bound, *step, &moved)
                                    : __builtin_add_overflow(*bound, *step, &moved))
        continue;
      return side == 0 ? binary(x, b->op, lit_int64(moved)) : binary(lit_int64(moved), b->op, x);
    }
    return nullptr;
  }

  // A written cast of an integer to a wider integer type is kept apart where arithmetic over it
  // would fail at the narrower width; compared with an integer constant it keeps every value, so
  // the comparison is the plain cast's.
  static ExprPtr widened_integer_compared(const ExprPtr& node, const PlanSchema& s) {
    const auto* b = node->as<BinaryExpr>();
    if (!b || (b->op != Operator::Eq && b->op != Operator::NotEq && b->op != Operator::Lt &&
               b->op != Operator::LtEq && b->op != Operator::Gt && b->op != Operator::GtEq))
      return nullptr;
    for (int side = 0; side < 2; ++side) {
      const auto* f = (side == 0 ? b->left : b->right)->as<ScalarFunction>();
      if (!f || f->args.size() != 2 || f->func->name() != "__quorlane_typed" ||
          !integer_constant(side == 0 ? b->right : b->left))
        continue;
      const auto* c = f->args[0]->as<Cast>();
      if (!c) continue;
      const auto from = data_type(*c->expr, s);
      if (!from || !from->is_integer() || !c->type.is_integer() ||
          c->type.integer_bits() - (c->type.is_signed_integer() ? 1 : 0) <
              from->integer_bits() - (from->is_signed_integer() ? 1 : 0) ||
          (from->is_signed_integer() && !c->type.is_signed_integer()))
        continue;
      return side == 0 ? binary(f->args[0], b->op, b->right) : binary(b->left, b->op, f->args[0]);
    }
    return nullptr;
  }

  // x * k compared with b, for an integer x and a whole k other than 0, is x compared with b / k
  // rounded to the whole numbers on the side the comparison keeps (the order turned where k < 0).
  // An equality whose b is no multiple of k holds for no x, and is left as written.
  static ExprPtr factor_moved_across(const Expr& arithmetic, const BinaryExpr& product, Operator op,
                                     std::int64_t bound, bool bound_first, const PlanSchema& s) {
    ExprPtr x;
    std::optional<std::int64_t> k = integer_constant(product.right);
    if (k) {
      x = product.left;
    } else if ((k = integer_constant(product.left))) {
      x = product.right;
    } else {
      return nullptr;
    }
    const auto t = data_type(*x, s);
    if (!t || !t->is_integer() || integer_constant(x) || *k == 0 || *k == std::numeric_limits<std::int64_t>::min() ||
        bound == std::numeric_limits<std::int64_t>::min() || !moves_without_overflow(x, arithmetic, *k, s))
      return nullptr;
    // The comparison read as x * k op b.
    if (bound_first)
      op = converse(op).value_or(op);
    if (*k < 0) {
      k = -*k;
      bound = -bound;
      op = converse(op).value_or(op);
    }
    const std::int64_t floor = bound / *k - (bound % *k != 0 && bound < 0 ? 1 : 0);
    const std::int64_t ceil = floor + (bound % *k != 0 ? 1 : 0);
    switch (op) {
      case Operator::Eq: case Operator::NotEq:
        if (bound % *k != 0) return nullptr;
        return binary(x, op, lit_int64(bound / *k));
      case Operator::Lt: return binary(x, Operator::Lt, lit_int64(ceil));
      case Operator::LtEq: return binary(x, Operator::LtEq, lit_int64(floor));
      case Operator::Gt: return binary(x, Operator::Gt, lit_int64(floor));
      case Operator::GtEq: return binary(x, Operator::GtEq, lit_int64(ceil));
      default: return nullptr;
    }
  }

  // --- dates against date constants ---

  struct Ymd {
    int y = 0, m = 0, d = 0;
  };

  static int days_in_month(int y, int m) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : days[m - 1];
  }

  // DATE 'yyyy-mm-dd' as the planner keeps it (a cast of the text); only the plain form, whose
  // day every engine reads alike.
  static std::optional<Ymd> date_constant(const ExprPtr& e) {
    const auto* c = e->as<Cast>();
    if (!c || c->type.kind() != TypeKind::Date32) return std::nullopt;
    const auto* l = c->expr->as<Literal>();
    const std::string* t = l ? l->value.as_string() : nullptr;
    if (!t || t->size() != 10 || (*t)[4] != '-' || (*t)[7] != '-') return std::nullopt;
    const auto number = [&](std::size_t at, std::size_t n) -> int {
      int v = 0;
      for (std::size_t i = at; i < at + n; ++i) {
        if ((*t)[i] < '0' || (*t)[i] > '9') return -1;
        v = v * 10 + ((*t)[i] - '0');
      }
      return v;
    };
    const Ymd v{number(0, 4), number(5, 2), number(8, 2)};
    if (v.y < 1 || v.m < 1 || v.m > 12 || v.d < 1 || v.d > days_in_month(v.y, v.m)) return std::nullopt;
    return v;
  }

  static std::optional<Ymd> next_day(Ymd v) {
    if (v.d < days_in_month(v.y, v.m)) return Ymd{v.y, v.m, v.d + 1};
    if (v.m < 12) return Ymd{v.y, v.m + 1, 1};
    if (v.y >= 9999) return std::nullopt;
    return Ymd{v.y + 1, 1, 1};
  }

  static ExprPtr date_value(Ymd v) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", v.y, v.m, v.d);
    return cast(lit_utf8(text), DataType::date32());
  }

  static bool is_date(const ExprPtr& e, const PlanSchema& s) {
    const auto t = data_type(*e, s);
    return t && t->kind() == TypeKind::Date32;
  }

  // TIMESTAMP 'yyyy-mm-dd' is midnight of that day, written out as TIMESTAMP 'yyyy-mm-dd 00:00:00'.
  static ExprPtr timestamp_constant_form(const ExprPtr& node) {
    const auto* c = node->as<Cast>();
    if (!c || c->type.kind() != TypeKind::Timestamp || c->type.time_zone()) return nullptr;
    const auto day = date_constant(cast(c->expr, DataType::date32()));
    if (!day) return nullptr;
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d 00:00:00", day->y, day->m, day->d);
    return cast(lit_utf8(text), c->type);
  }

  // A timestamp compared with DATE 'yyyy-mm-dd' meets that day's midnight, as it does the text of
  // the day, which the planner casts to the timestamp's type.
  static ExprPtr date_against_timestamp(const ExprPtr& node, const PlanSchema& s) {
    const auto* b = node->as<BinaryExpr>();
    if (!b || (b->op != Operator::Eq && b->op != Operator::NotEq && b->op != Operator::Lt &&
               b->op != Operator::LtEq && b->op != Operator::Gt && b->op != Operator::GtEq))
      return nullptr;
    for (int side = 0; side < 2; ++side) {
      const ExprPtr& constant = side == 0 ? b->right : b->left;
      const ExprPtr& instant = side == 0 ? b->left : b->right;
      const auto* widened = constant->as<Cast>();
      const auto day = date_constant(widened && widened->type.kind() == TypeKind::Timestamp ? widened->expr : constant);
      const auto t = data_type(*instant, s);
      if (!day || !t || t->kind() != TypeKind::Timestamp || t->time_zone()) continue;
      char text[32];
      std::snprintf(text, sizeof text, "%04d-%02d-%02d 00:00:00", day->y, day->m, day->d);
      ExprPtr midnight = cast(lit_utf8(text), *t);
      return side == 0 ? binary(instant, b->op, std::move(midnight)) : binary(std::move(midnight), b->op, instant);
    }
    return nullptr;
  }

  // A timestamp widened to the nanoseconds TIMESTAMP '...' plans in, compared with such a constant
  // of whole seconds, compares alike in its own unit, where the text of an instant meets it.
  static ExprPtr whole_second_in_instant_unit(const ExprPtr& node, const PlanSchema& s) {
    const auto* b = node->as<BinaryExpr>();
    if (!b || (b->op != Operator::Eq && b->op != Operator::NotEq && b->op != Operator::Lt &&
               b->op != Operator::LtEq && b->op != Operator::Gt && b->op != Operator::GtEq))
      return nullptr;
    for (int side = 0; side < 2; ++side) {
      const auto* widened = (side == 0 ? b->left : b->right)->as<Cast>();
      const auto* constant = (side == 0 ? b->right : b->left)->as<Cast>();
      if (!widened || !constant || widened->type.kind() != TypeKind::Timestamp || widened->type.time_zone() ||
          !(constant->type == widened->type))
        continue;
      const auto* l = constant->expr->as<Literal>();
      const std::string* text = l ? l->value.as_string() : nullptr;
      const auto t = data_type(*widened->expr, s);
      if (!text || text->size() != 19 || (*text)[10] != ' ' || !date_constant(cast(lit_utf8(text->substr(0, 10)),
                                                                                   DataType::date32())) ||
          !t || t->kind() != TypeKind::Timestamp || t->time_zone() || *t == widened->type)
        continue;
      ExprPtr instant = cast(lit_utf8(*text), *t);
      return side == 0 ? binary(widened->expr, b->op, std::move(instant))
                       : binary(std::move(instant), b->op, widened->expr);
    }
    return nullptr;
  }

  using DayStart = std::function<ExprPtr(Ymd)>;

  // The first instant of a day in the type of `at`: a date, or a timestamp without a time zone
  // (a day starts at a whole second, which every unit holds); none for another type.
  static DayStart day_start_in(const ExprPtr& at, const PlanSchema& s) {
    const auto t = data_type(*at, s);
    if (!t) return {};
    if (t->kind() == TypeKind::Date32) return [](Ymd d) { return date_value(d); };
    if (t->kind() != TypeKind::Timestamp || t->time_zone()) return {};
    const DataType unit = *t;
    return [unit](Ymd d) {
      char text[32];
      std::snprintf(text, sizeof text, "%04d-%02d-%02d 00:00:00", d.y, d.m, d.d);
      return cast(lit_utf8(text), unit);
    };
  }

  // What date_part(`part`, ...) reads, however the planner reached it (a date, widened to a
  // timestamp or not, or a timestamp without a time zone), and the start of a day in its type.
  // The calls of one argument that are date_part of the part they are named after (year(d) is
  // date_part('year', d) where the dialect has them).
  static constexpr std::pair<std::string_view, std::string_view> kPartCalls[] = {
      {"year", "year"}, {"month", "month"}, {"day", "day"}, {"dayofmonth", "day"}, {"dayofyear", "doy"}};

  // The call under the exact number type a dialect's EXTRACT returns its part in (PostgreSQL's
  // numeric): a year (of at most four digits), month or day is whole, so the number reads alike
  // in either type where the decimal holds four digits before its point. Not under a cast the
  // query wrote, which fails on an infinity the part keeps.
  static const ScalarFunction* part_call(const ExprPtr& e) {
    const Expr* x = e.get();
    if (const auto* c = x->as<Cast>();
        c && !c->written && c->type.is_decimal() && c->type.precision() - c->type.scale() >= 4)
      x = c->expr.get();
    return x->as<ScalarFunction>();
  }

  static std::optional<std::pair<ExprPtr, DayStart>> part_of(const ExprPtr& e, const PlanSchema& s,
                                                             std::string_view part, const PartReading& reading) {
    const auto* f = part_call(e);
    if (!f || !reading.reads(part)) return std::nullopt;
    const std::string fn = base::ascii_lower(f->func->name());
    ExprPtr at;
    if (f->args.size() == 1 &&
        std::find(std::begin(kPartCalls), std::end(kPartCalls), std::pair{std::string_view(fn), part}) !=
            std::end(kPartCalls)) {
      at = f->args[0];
    } else {
      if (f->args.size() != 2 || !date_part_function(fn)) return std::nullopt;
      const auto* l = f->args[0]->as<Literal>();
      const std::string* name = l ? l->value.as_string() : nullptr;
      if (!name || base::ascii_lower(*name) != part) return std::nullopt;
      at = f->args[1];
    }
    if (const auto* c = at->as<Cast>(); c && c->type.kind() == TypeKind::Timestamp && !c->type.time_zone() &&
                                        is_date(c->expr, s))
      at = c->expr;
    DayStart start = day_start_in(at, s);
    if (!start) return std::nullopt;
    return std::make_pair(std::move(at), std::move(start));
  }

  // What the year of `e` reads, and the first day or instant of a year in its type.
  static std::optional<std::pair<ExprPtr, std::function<ExprPtr(int)>>> year_start(const ExprPtr& e, const PlanSchema& s,
                                                                                const PartReading& reading) {
    auto x = part_of(e, s, "year", reading);
    if (!x) return std::nullopt;
    DayStart start = std::move(x->second);
    return std::make_pair(std::move(x->first), std::function<ExprPtr(int)>([start](int y) { return start({y, 1, 1}); }));
  }

  static std::optional<std::int64_t> whole_number(const ExprPtr& e) {
    if (std::optional<std::int64_t> n = integer_constant(e)) return n;
    const auto* l = under_casts(*e).as<Literal>();
    // A decimal such as the 2024.0000000000 a number compared with a decimal is read as.
    if (const auto unscaled = l && l->value.data_type().is_decimal() ? l->value.as_decimal() : std::nullopt) {
      Int128 v = *unscaled;
      for (int k = 0; k < l->value.data_type().scale(); ++k) {
        if (v % 10 != 0) return std::nullopt;
        v /= 10;
      }
      if (v > 1000000000 || v < -1000000000) return std::nullopt;
      return static_cast<std::int64_t>(v);
    }
    const std::optional<double> v = l ? l->value.as_double() : std::nullopt;
    if (!v || *v != std::floor(*v) || std::fabs(*v) > 1e9) return std::nullopt;
    return static_cast<std::int64_t>(*v);
  }

  // Days are whole, so a date's bounds take one form: d <= D is d < D + 1, d > D is d >= D + 1,
  // BETWEEN is its two bounds, and a year is the range of its days (another year outside it).
  // Each keeps its NULLs.
  static ExprPtr date_bounds_form(const ExprPtr& node, const PlanSchema& s, const PartReading& reading) {
    if (const auto* b = node->as<Between>(); b && !b->negated && is_date(b->expr, s))
      if (const auto high = date_constant(b->high))
        if (const auto after = next_day(*high))
          return and_(binary(b->expr, Operator::GtEq, b->low), binary(b->expr, Operator::Lt, date_value(*after)));
    // A year in a list of whole numbers is in the ranges of those years, a run of years one range;
    // one not in the list is outside each run.
    if (const auto* in = node->as<InList>(); in && !in->list.empty())
      if (const auto x = year_start(in->expr, s, reading.bounded(!in->negated))) {
        std::set<int> years;
        for (const auto& item : in->list) {
          const auto year = whole_number(item);
          if (!year || *year < 1 || *year > 9998) return nullptr;
          years.insert(static_cast<int>(*year));
        }
        const auto& [at, start] = *x;
        ExprPtr out;
        for (auto it = years.begin(); it != years.end();) {
          int last = *it;
          const int first = last;
          while (++it != years.end() && *it == last + 1) last = *it;
          if (in->negated) {
            ExprPtr outside = or_(binary(at, Operator::Lt, start(first)), binary(at, Operator::GtEq, start(last + 1)));
            out = out ? and_(std::move(out), std::move(outside)) : std::move(outside);
            continue;
          }
          ExprPtr run = and_(binary(at, Operator::GtEq, start(first)), binary(at, Operator::Lt, start(last + 1)));
          out = out ? or_(std::move(out), std::move(run)) : std::move(run);
        }
        return out;
      }
    const auto* b = node->as<BinaryExpr>();
    if (!b) return nullptr;
    const auto flipped = [](Operator op) { return converse(op).value_or(op); };
    // A year compared with a whole number N is a bound on the days or instants: the year is N from
    // the start of N up to that of N + 1, at least N from the start of N, past N from that of N + 1.
    for (int side = 0; side < 2; ++side) {
      const auto year = whole_number(side ? b->left : b->right);
      if (!year || *year < 1 || *year > 9998) continue;
      const auto x = year_start(side ? b->right : b->left, s, reading.bounded(b->op == Operator::Eq));
      if (!x) continue;
      const int y = static_cast<int>(*year);
      const auto& [at, start] = *x;
      switch (side ? flipped(b->op) : b->op) {
        case Operator::Eq: return and_(binary(at, Operator::GtEq, start(y)), binary(at, Operator::Lt, start(y + 1)));
        case Operator::NotEq: return or_(binary(at, Operator::Lt, start(y)), binary(at, Operator::GtEq, start(y + 1)));
        case Operator::GtEq: return binary(at, Operator::GtEq, start(y));
        case Operator::Gt: return binary(at, Operator::GtEq, start(y + 1));
        case Operator::Lt: return binary(at, Operator::Lt, start(y));
        case Operator::LtEq: return binary(at, Operator::Lt, start(y + 1));
        default: return nullptr;
      }
    }
    ExprPtr d = b->left, k = b->right;
    Operator op = b->op;
    if (!date_constant(k)) {
      std::swap(d, k);
      op = flipped(op);
    }
    if (op != Operator::LtEq && op != Operator::Gt && op != Operator::Eq && op != Operator::NotEq) return nullptr;
    const auto bound = date_constant(k);
    if (!bound || !is_date(d, s)) return nullptr;
    const auto after = next_day(*bound);
    if (!after) return nullptr;
    if (op == Operator::Eq || op == Operator::NotEq) return one_run(d, *bound, *after, op == Operator::NotEq);
    return binary(d, op == Operator::LtEq ? Operator::Lt : Operator::GtEq, date_value(*after));
  }

  // A date in the days from `first` up to `end` (a day past them) is that range; one outside them
  // is before `first` or from `end` on.
  static ExprPtr one_run(const ExprPtr& d, Ymd first, Ymd end, bool outside) {
    if (outside) return or_(binary(d, Operator::Lt, date_value(first)), binary(d, Operator::GtEq, date_value(end)));
    return and_(binary(d, Operator::GtEq, date_value(first)), binary(d, Operator::Lt, date_value(end)));
  }

  // A date in a list of days is in one of the ranges of their runs (days that follow each other),
  // one not in the list outside each run.
  static ExprPtr date_list_as_ranges(const ExprPtr& node, const PlanSchema& s) {
    const auto* in = node->as<InList>();
    if (!in || in->list.empty() || !is_date(in->expr, s)) return nullptr;
    const auto day_number = [](const Ymd& d) { return (static_cast<long>(d.y) * 12 + d.m) * 31 + d.d; };
    std::map<long, std::pair<Ymd, Ymd>> days;  // by day: the day and the day after it
    for (const auto& item : in->list) {
      const auto day = date_constant(item);
      const auto after = day ? next_day(*day) : std::nullopt;
      if (!after) return nullptr;
      days.emplace(day_number(*day), std::make_pair(*day, *after));
    }
    std::vector<ExprPtr> runs;
    for (auto it = days.begin(); it != days.end();) {
      const Ymd first = it->second.first;
      Ymd end = it->second.second;
      for (++it; it != days.end() && it->first == day_number(end); ++it) end = it->second.second;
      runs.push_back(one_run(in->expr, first, end, in->negated));
    }
    return in->negated ? conjunction(runs) : disjunction(runs);
  }

  // The day a constant date or midnight names: DATE 'd', TIMESTAMP 'd' or 'd 00:00:00' (without a
  // time zone), or either widened to such a timestamp.
  static std::optional<Ymd> midnight_constant(const ExprPtr& e) {
    if (auto d = date_constant(e)) return d;
    const auto* c = e->as<Cast>();
    if (!c || c->type.kind() != TypeKind::Timestamp || c->type.time_zone()) return std::nullopt;
    if (auto d = date_constant(c->expr)) return d;
    if (c->expr->is<Cast>()) return midnight_constant(c->expr);  // from one unit to another
    const auto* l = c->expr->as<Literal>();
    const std::string* t = l ? l->value.as_string() : nullptr;
    if (!t || (t->size() != 10 && (t->size() != 19 || t->substr(10) != " 00:00:00"))) return std::nullopt;
    return date_constant(cast(lit_utf8(t->substr(0, 10)), DataType::date32()));
  }

  // A date or instant cut down to the start of its day, month, quarter or year: CAST(ts AS DATE),
  // date_trunc(unit, x). What it reads, the start of a day in that type, and the unit in months
  // (0 for a day).
  struct Truncation {
    ExprPtr at;
    DayStart start;
    int months = 0;
  };
  static std::optional<Truncation> truncation(const ExprPtr& cut, const PlanSchema& s) {
    // Widened to another unit to meet the other operand, it cuts alike.
    ExprPtr e = cut;
    while (const auto* w = e->as<Cast>()) {
      const auto from = data_type(*w->expr, s);
      if (w->type.kind() != TypeKind::Timestamp || w->type.time_zone() || !from ||
          from->kind() != TypeKind::Timestamp || from->time_zone())
        break;
      e = w->expr;
    }
    const auto result = data_type(*e, s);
    if (!result || !(result->kind() == TypeKind::Date32 || (result->kind() == TypeKind::Timestamp &&
                                                            !result->time_zone())))
      return std::nullopt;
    ExprPtr at;
    int months = 0;
    if (const auto* c = e->as<Cast>(); c && c->type.kind() == TypeKind::Date32) {
      at = c->expr;
    } else if (const auto* f = e->as<ScalarFunction>();
               f && f->args.size() == 2 && base::ascii_lower(f->func->name()) == "date_trunc") {
      const auto* l = f->args[0]->as<Literal>();
      const std::string* unit = l ? l->value.as_string() : nullptr;
      const std::string u = unit ? base::ascii_lower(*unit) : std::string();
      if (u == "month") months = 1;
      else if (u == "quarter") months = 3;
      else if (u == "year") months = 12;
      else if (u != "day") return std::nullopt;
      at = f->args[1];
      // The call reads a date or another unit of timestamp widened to its own.
      if (const auto* w = at->as<Cast>(); w && w->type.kind() == TypeKind::Timestamp && !w->type.time_zone()) {
        const auto from = data_type(*w->expr, s);
        if (from && (from->kind() == TypeKind::Date32 || (from->kind() == TypeKind::Timestamp && !from->time_zone())))
          at = w->expr;
      }
    } else {
      return std::nullopt;
    }
    const auto t = data_type(*at, s);
    if (!t || (t->kind() != TypeKind::Timestamp && !(t->kind() == TypeKind::Date32 && months > 0))) return std::nullopt;
    DayStart start = day_start_in(at, s);
    if (!start) return std::nullopt;
    return Truncation{std::move(at), std::move(start), months};
  }

  // A truncation compared with the start of one of its units is a bound on what it reads:
  // date_trunc('month', ts) = '2024-12-01' is ts from that day up to the next month's first,
  // >= its start, > the next unit's start, and so on. NULL where the value is.
  static ExprPtr truncation_as_range(const ExprPtr& node, const PlanSchema& s) {
    const auto* b = node->as<BinaryExpr>();
    if (!b || operator_class(b->op) != OperatorClass::Comparison) return nullptr;
    for (const bool left : {true, false}) {
      const auto cut = truncation(left ? b->left : b->right, s);
      const auto day = cut ? midnight_constant(left ? b->right : b->left) : std::nullopt;
      if (!day) continue;
      if (cut->months > 0 && (day->d != 1 || (day->m - 1) % cut->months != 0)) return nullptr;
      std::optional<Ymd> next = cut->months == 0 ? next_day(*day) : std::nullopt;
      if (cut->months > 0 && day->y < 9998) {
        const int n = day->y * 12 + day->m - 1 + cut->months;
        next = Ymd{n / 12, n % 12 + 1, 1};
      }
      if (!next) return nullptr;
      Operator op = b->op;
      if (!left)
        op = converse(op).value_or(op);
      const ExprPtr& at = cut->at;
      switch (op) {
        case Operator::Eq:
          return and_(binary(at, Operator::GtEq, cut->start(*day)), binary(at, Operator::Lt, cut->start(*next)));
        case Operator::NotEq:
          return or_(binary(at, Operator::Lt, cut->start(*day)), binary(at, Operator::GtEq, cut->start(*next)));
        case Operator::GtEq: return binary(at, Operator::GtEq, cut->start(*day));
        case Operator::Gt: return binary(at, Operator::GtEq, cut->start(*next));
        case Operator::Lt: return binary(at, Operator::Lt, cut->start(*day));
        case Operator::LtEq: return binary(at, Operator::Lt, cut->start(*next));
        default: return nullptr;
      }
    }
    return nullptr;
  }

  // A cast that holds every value of six digits keeps a year and month as one number.
  static ExprPtr under_six_digit_casts(ExprPtr e) {
    while (const auto* c = e->as<Cast>()) {
      const DataType& t = c->type;
      if (!(t.integer_bits() >= 32 || t.kind() == TypeKind::Float64 || (t.is_decimal() && t.precision() - t.scale() >= 6)))
        break;
      e = c->expr;
    }
    return e;
  }

  // The year and the month of one date as one number, year * 100 + month (202403), compared with a
  // whole number N is a bound on its months: at least N from the first month whose number is N or
  // more, below N before it; equal to N (a month of 1 to 12) that month's range. NULL where the date is.
  static ExprPtr month_number_as_range(const ExprPtr& node, const PlanSchema& s, const PartReading& reading) {
    const auto* b = node->as<BinaryExpr>();
    if (!b || operator_class(b->op) != OperatorClass::Comparison) return nullptr;
    for (const bool left : {true, false}) {
      const auto number = whole_number(left ? b->right : b->left);
      const auto* sum = under_six_digit_casts(left ? b->left : b->right)->as<BinaryExpr>();
      const std::optional<Operator> op = left ? std::optional<Operator>(b->op) : converse(b->op);
      if (!number || !sum || sum->op != Operator::Plus || !op) continue;
      const PartReading at_op = reading.bounded(*op == Operator::Eq);
      for (const bool year_first : {true, false}) {
        const auto* product = under_six_digit_casts(year_first ? sum->left : sum->right)->as<BinaryExpr>();
        if (!product || product->op != Operator::Multiply) continue;
        for (const bool factor_right : {true, false}) {
          const auto hundred = whole_number(factor_right ? product->right : product->left);
          const auto year = year_start(under_six_digit_casts(factor_right ? product->left : product->right), s, at_op);
          const auto month = part_of(under_six_digit_casts(year_first ? sum->right : sum->left), s, "month", at_op);
          if (!hundred || *hundred != 100 || !year || !month || display(*year->first) != display(*month->first))
            continue;
          const ExprPtr& at = month->first;
          const DayStart& start = month->second;
          // The first month whose number is at least n.
          const auto first = [](std::int64_t n) -> std::optional<Ymd> {
            std::int64_t y = n / 100, m = n % 100;
            if (m == 0) m = 1;
            if (m > 12) m = 1, ++y;
            if (n < 101 || y > 9999) return std::nullopt;
            return Ymd{static_cast<int>(y), static_cast<int>(m), 1};
          };
          const std::int64_t n = *number;
          const bool a_month = n % 100 >= 1 && n % 100 <= 12;
          const auto at_least = first(n), past = first(n + 1);
          if (!at_least || !past) return nullptr;
          switch (*op) {
            case Operator::GtEq: return binary(at, Operator::GtEq, start(*at_least));
            case Operator::Gt: return binary(at, Operator::GtEq, start(*past));
            case Operator::Lt: return binary(at, Operator::Lt, start(*at_least));
            case Operator::LtEq: return binary(at, Operator::Lt, start(*past));
            case Operator::Eq:
              if (!a_month) return nullptr;
              return and_(binary(at, Operator::GtEq, start(*at_least)), binary(at, Operator::Lt, start(*past)));
            case Operator::NotEq:
              if (!a_month) return nullptr;
              return or_(binary(at, Operator::Lt, start(*at_least)), binary(at, Operator::GtEq, start(*past)));
            default: return nullptr;
          }
        }
      }
    }
    return nullptr;
  }

  // BETWEEN of a year or of a truncation is its two bounds (NOT BETWEEN either outside one), each
  // then the bound on what it reads; left alone unless both bounds read so.
  static ExprPtr part_between_as_bounds(const ExprPtr& node, const PlanSchema& s, const PartReading& outer) {
    const auto* b = node->as<Between>();
    const PartReading reading = outer.bounded(b && !b->negated);
    if (!b || (!year_start(b->expr, s, reading) && !truncation(b->expr, s))) return nullptr;
    const auto bound = [&](Operator op, const ExprPtr& k) -> ExprPtr {
      ExprPtr c = binary(b->expr, op, k);
      if (ExprPtr r = truncation_as_range(c, s)) return r;
      return year_start(b->expr, s, reading) ? date_bounds_form(c, s, reading) : nullptr;
    };
    ExprPtr low = bound(b->negated ? Operator::Lt : Operator::GtEq, b->low);
    ExprPtr high = low ? bound(b->negated ? Operator::Gt : Operator::LtEq, b->high) : nullptr;
    if (!high) return nullptr;
    return b->negated ? or_(std::move(low), std::move(high)) : and_(std::move(low), std::move(high));
  }

  // The whole numbers `e` tests `part` of a date or instant against, with what it reads and the
  // start of a day in its type: = N or IN a list of them, and, for a part whose values run from 1
  // to `most` (a month's, a day's), any comparison, BETWEEN, <> or NOT IN, as the values it keeps.
  struct PartValues {
    ExprPtr at;
    DayStart start;
    std::set<int> values;
  };
  static std::optional<PartValues> part_values(const ExprPtr& e, const PlanSchema& s, std::string_view part,
                                               const PartReading& reading, int most = 0) {
    std::optional<std::pair<ExprPtr, DayStart>> x;
    std::function<bool(std::int64_t, const std::vector<std::int64_t>&)> keeps;
    std::vector<ExprPtr> numbers;
    if (const auto* in = e->as<InList>(); in && !in->list.empty() && (!in->negated || most)) {
      x = part_of(in->expr, s, part, reading);
      numbers = in->list;
      const bool negated = in->negated;
      keeps = [negated](std::int64_t v, const std::vector<std::int64_t>& n) {
        return (std::find(n.begin(), n.end(), v) != n.end()) != negated;
      };
    } else if (const auto* bt = e->as<Between>(); bt && most) {
      x = part_of(bt->expr, s, part, reading);
      numbers = {bt->low, bt->high};
      const bool negated = bt->negated;
      keeps = [negated](std::int64_t v, const std::vector<std::int64_t>& n) {
        return (v >= n[0] && v <= n[1]) != negated;
      };
    } else if (const auto* b = e->as<BinaryExpr>(); b && (b->op == Operator::Eq || most)) {
      for (const bool left : {true, false})
        if (!x && (x = part_of(left ? b->left : b->right, s, part, reading))) {
          numbers = {left ? b->right : b->left};
          const std::optional<Operator> mirrored = left ? std::optional<Operator>(b->op) : converse(b->op);
          if (!mirrored) return std::nullopt;
          const Operator op = *mirrored;
          keeps = [op](std::int64_t v, const std::vector<std::int64_t>& n) {
            switch (op) {
              case Operator::Eq: return v == n[0];
              case Operator::NotEq: return v != n[0];
              case Operator::Lt: return v < n[0];
              case Operator::LtEq: return v <= n[0];
              case Operator::Gt: return v > n[0];
              case Operator::GtEq: return v >= n[0];
              default: return false;
            }
          };
          if (op != Operator::Eq && op != Operator::NotEq && op != Operator::Lt && op != Operator::LtEq &&
              op != Operator::Gt && op != Operator::GtEq)
            return std::nullopt;
        }
    }
    if (!x) return std::nullopt;
    std::vector<std::int64_t> bounds;
    for (const auto& n : numbers) {
      const auto v = whole_number(n);
      if (!v) return std::nullopt;
      bounds.push_back(*v);
    }
    PartValues out{std::move(x->first), std::move(x->second), {}};
    if (!most) {
      for (std::int64_t v : bounds) {
        if (v < 1 || v > 9998) return std::nullopt;
        out.values.insert(static_cast<int>(v));
      }
      return out;
    }
    for (int v = 1; v <= most; ++v)
      if (keeps(v, bounds)) out.values.insert(v);
    return out;
  }

  // The year and the month of one date or instant, each tested against whole numbers, are the
  // months they name, and with its day tested too the days they name: each run of consecutive
  // months or days is the range of its days, and the runs are ORed. Exact in every place, NULL
  // where the date is.
  static ExprPtr year_and_month_as_ranges(const ExprPtr& node, const PlanSchema& s, const PartReading& reading) {
    const auto* b = node->as<BinaryExpr>();
    if (!b || b->op != Operator::And) return nullptr;
    std::vector<ExprPtr> conjuncts = split_conjunction(node);
    const auto day_number = [](const Ymd& d) { return (static_cast<long>(d.y) * 12 + d.m) * 31 + d.d; };
    for (std::size_t i = 0; i < conjuncts.size(); ++i) {
      const auto years = part_values(conjuncts[i], s, "year", reading.bounded(true));
      if (!years) continue;
      // The years tested are finite, so an infinity's year is outside them and the conjunction
      // FALSE, whatever its month or day: those are read whatever an infinity's are.
      const PartReading any{};
      for (std::size_t j = 0; j < conjuncts.size(); ++j) {
        const auto same_date = [&](const std::optional<PartValues>& v) {
          return v && display(*v->at) == display(*years->at);
        };
        std::optional<PartValues> months = j == i ? std::nullopt : part_values(conjuncts[j], s, "month", any, 12);
        // A day of the year names days as a month with its day does.
        std::optional<PartValues> of_year;
        if (!same_date(months)) {
          of_year = j == i ? std::nullopt : part_values(conjuncts[j], s, "doy", any, 366);
          if (!same_date(of_year)) continue;
          if (years->values.size() * of_year->values.size() > 240 * 31) return nullptr;
          months = PartValues{of_year->at, of_year->start, {}};
        }
        if (years->values.size() * months->values.size() > 240) return nullptr;
        std::optional<std::size_t> at_day;
        std::optional<PartValues> days;
        for (std::size_t k = 0; k < conjuncts.size() && !days && !of_year; ++k)
          if (k != i && k != j && (days = part_values(conjuncts[k], s, "day", any, 31)) &&
              display(*days->at) == display(*years->at))
            at_day = k;
          else
            days.reset();
        // The days named, ascending, each with the day after it.
        std::vector<std::pair<Ymd, Ymd>> named;
        for (int y : years->values)
          for (int v : of_year ? of_year->values : std::set<int>{}) {
            Ymd day{y, 1, 1};
            while (day.m <= 12 && v > days_in_month(y, day.m)) {
              v -= days_in_month(y, day.m);
              ++day.m;
            }
            if (day.m > 12) continue;  // past the year's last day
            day.d = v;
            if (const auto next = next_day(day)) named.push_back({day, *next});
          }
        for (int y : years->values)
          for (int m : months->values) {
            if (!days) {
              named.push_back({Ymd{y, m, 1}, m < 12 ? Ymd{y, m + 1, 1} : Ymd{y + 1, 1, 1}});
              continue;
            }
            for (int d : days->values)
              if (d <= days_in_month(y, m))
                if (const auto next = next_day(Ymd{y, m, d})) named.push_back({Ymd{y, m, d}, *next});
          }
        std::vector<ExprPtr> runs;
        for (std::size_t k = 0; k < named.size();) {
          std::size_t last = k;
          while (last + 1 < named.size() && day_number(named[last + 1].first) == day_number(named[last].second)) ++last;
          runs.push_back(and_(binary(years->at, Operator::GtEq, years->start(named[k].first)),
                              binary(years->at, Operator::Lt, years->start(named[last].second))));
          k = last + 1;
        }
        // No day named: the conjuncts keep no row, which the plain forms tell as written.
        if (runs.empty()) return nullptr;
        conjuncts[i] = disjunction(runs);
        std::vector<std::size_t> gone{j};
        if (at_day) gone.push_back(*at_day);
        std::sort(gone.rbegin(), gone.rend());
        for (std::size_t g : gone) conjuncts.erase(conjuncts.begin() + static_cast<std::ptrdiff_t>(g));
        return conjunction(conjuncts);
      }
    }
    return nullptr;
  }

  // Two ranges of days or midnights of one value that meet are one: x >= a AND x < b OR x >= b AND
  // x < c is x >= a AND x < c where a <= b <= c (as the runs of a list of years are), and either
  // range may run open at its far end (x < b OR x >= b AND x < c is x < c). Never both ends open,
  // which would read x IS NOT NULL, FALSE where the ranges are NULL. NULL where x is.
  static ExprPtr meeting_ranges_merged(const ExprPtr& node) {
    const auto* b = node->as<BinaryExpr>();
    if (!b || b->op != Operator::Or) return nullptr;
    struct Range {
      ExprPtr at, low, high;  // low or high null: open there
    };
    const auto day_number = [](const ExprPtr& e) -> std::optional<long> {
      const auto d = midnight_constant(e);
      if (!d) return std::nullopt;
      return (static_cast<long>(d->y) * 12 + d->m) * 31 + d->d;
    };
    const auto ordered = [&](const Range& r) {
      if (!r.low || !r.high) return true;
      const auto a = day_number(r.low), c = day_number(r.high);
      return a && c && *a <= *c;
    };
    std::vector<ExprPtr> disjuncts = split_binary(node, Operator::Or);
    std::vector<std::optional<Range>> ranges;
    for (const auto& d : disjuncts) {
      std::optional<Range> r;
      const auto both = split_conjunction(d);
      for (std::size_t first = 0; both.size() == 2 && first < 2 && !r; ++first) {
        const auto* ge = both[first]->as<BinaryExpr>();
        const auto* lt = both[1 - first]->as<BinaryExpr>();
        if (ge && lt && ge->op == Operator::GtEq && lt->op == Operator::Lt && display(*ge->left) == display(*lt->left))
          r = Range{ge->left, ge->right, lt->right};
      }
      if (const auto* one = both.size() == 1 ? d->as<BinaryExpr>() : nullptr; one && day_number(one->right)) {
        if (one->op == Operator::GtEq) r = Range{one->left, one->right, nullptr};
        if (one->op == Operator::Lt) r = Range{one->left, nullptr, one->right};
      }
      ranges.push_back(std::move(r));
    }
    // Each range is found by its value and its low end, so a long list of other disjuncts is read
    // once, not once per merge.
    std::unordered_map<std::string, std::vector<std::size_t>> by_low;
    for (std::size_t j = 0; j < ranges.size(); ++j)
      if (ranges[j] && ranges[j]->low)
        by_low[display(*ranges[j]->at) + '\n' + display(*ranges[j]->low)].push_back(j);
    std::vector<bool> gone(ranges.size(), false);
    bool changed = false;
    for (std::size_t i = 0; i < ranges.size(); ++i)
      for (bool merged = true; merged && !gone[i] && ranges[i] && ranges[i]->high;) {
        merged = false;
        const auto at = by_low.find(display(*ranges[i]->at) + '\n' + display(*ranges[i]->high));
        if (at == by_low.end()) break;
        for (std::size_t j : at->second)
          if (j != i && !gone[j] && (ranges[i]->low || ranges[j]->high) && ordered(*ranges[i]) && ordered(*ranges[j])) {
            ranges[i]->high = ranges[j]->high;
            gone[j] = true;
            merged = changed = true;
            break;
          }
      }
    if (!changed) return nullptr;
    std::vector<std::optional<Range>> kept_ranges;
    std::vector<ExprPtr> kept;
    for (std::size_t i = 0; i < ranges.size(); ++i)
      if (!gone[i]) kept_ranges.push_back(std::move(ranges[i])), kept.push_back(std::move(disjuncts[i]));
    ranges = std::move(kept_ranges);
    disjuncts = std::move(kept);
    for (std::size_t i = 0; i < ranges.size(); ++i) {
      if (!ranges[i]) continue;
      const Range& r = *ranges[i];
      if (!r.low) disjuncts[i] = binary(r.at, Operator::Lt, r.high);
      else if (!r.high) disjuncts[i] = binary(r.at, Operator::GtEq, r.low);
      else disjuncts[i] = and_(binary(r.at, Operator::GtEq, r.low), binary(r.at, Operator::Lt, r.high));
    }
    return disjunction(disjuncts);
  }

  // NULLIF(a, b) is CASE WHEN a = b THEN NULL ELSE a END. Only where the first operand was not
  // widened to meet the second, or only from one integer type to another (which prints alike):
  // engines differ in the type a widened one comes back in.
  static ExprPtr nullif_as_case(const ExprPtr& node, const PlanSchema& s) {
    const auto* f = node->as<ScalarFunction>();
    if (!f || f->args.size() != 2 || base::ascii_lower(f->func->name()) != "nullif") return nullptr;
    ExprPtr value = f->args[0];
    if (const auto* c = value->as<Cast>()) {
      const auto from = data_type(*c->expr, s);
      if (!from || !from->is_integer() || !c->type.is_integer()) return nullptr;
      value = c->expr;
    }
    return case_(nullptr, {WhenThen{eq(f->args[0], f->args[1]), null_lit()}}, value);
  }

  // DISTINCT ON whose outputs are its keys, each key output, keeps one row per set of outputs
  // whichever it picks: that is DISTINCT, ordered by its ORDER BY where that reads only outputs.
  // The rows whose rank() or row_number() over an order that tells every row apart is at most n
  // (FETCH FIRST n ROWS WITH TIES, or its filter written out) are the first n rows in that order.
  PlanPtr rank_filter_as_limit(const plan::Filter& f) const {
    const auto* w = f.input->as<plan::Window>();
    const auto* cmp = f.predicate->as<BinaryExpr>();
    if (!w || w->window_exprs.size() != 1 || !cmp || (cmp->op != Operator::LtEq && cmp->op != Operator::Lt))
      return nullptr;
    ExprPtr call = w->window_exprs[0];
    while (const auto* a = call->as<Alias>()) call = a->expr;
    const auto* fn = call->as<WindowFunction>();
    const std::string name = fn ? base::ascii_lower(fn->fun.name()) : std::string();
    if (!fn || (name != "rank" && name != "row_number") || !fn->partition_by.empty() || fn->order_by.empty())
      return nullptr;
    // The casts that meet an unsigned rank and a signed count change no value.
    const auto* rank = under_casts(*cmp->left).as<Column>();
    const auto compared = data_type(*cmp->left, f.input->schema());
    if (!compared || !(compared->is_integer() || compared->is_decimal())) return nullptr;
    const QualifiedField& position = f.input->schema().at(f.input->schema().size() - 1);
    if (!rank || rank->name != position.field.name()) return nullptr;
    std::optional<std::int64_t> n = integer_constant(cmp->right);
    if (!n || *n < 0) return nullptr;
    if (cmp->op == Operator::Lt) n = *n > 0 ? *n - 1 : 0;
    std::vector<ExprPtr> keys;
    for (const SortExpr& k : fn->order_by) keys.push_back(k.expr);
    if (!tells_rows_apart(*w->input, keys, pks_)) return nullptr;
    // Rows already sorted by the same keys (as WITH TIES plans them) are sorted once.
    const auto* below = w->input->as<plan::Sort>();
    const bool sorted_alike = below && below->exprs.size() == fn->order_by.size() &&
                              std::equal(below->exprs.begin(), below->exprs.end(), fn->order_by.begin(),
                                         [](const SortExpr& x, const SortExpr& y) {
                                           return x.asc == y.asc && x.nulls_first == y.nulls_first &&
                                                  display(*x.expr) == display(*y.expr);
                                         });
    PlanPtr sorted = sorted_alike ? w->input : value_or_null(make_sort(below ? below->input : w->input, fn->order_by));
    if (!sorted) return nullptr;
    if (!sorted_alike)
      if (PlanPtr trimmed = without_undeciding_keys(sorted)) sorted = std::move(trimmed);
    return value_or_null(make_limit(sorted, nullptr, lit_int64(*n)));
  }

  // A query's own DISTINCT ON orders the rows it keeps by its ORDER BY, which a LIMIT over it then
  // follows: that order is the sort under the LIMIT, as a sort written above the DISTINCT ON is
  // (its keys after the ON keys decide nothing there, each row's ON keys being its own).
  PlanPtr distinct_on_order_under_limit(const plan::Limit& l) const {
    const LogicalPlan* n = l.input.get();
    while (n->is<plan::Projection>()) n = n->inputs()[0].get();
    const auto* d = n->as<plan::Distinct>();
    if (!d || d->form != plan::Distinct::Form::On || !d->sort_expr || d->sort_expr->empty()) return nullptr;
    PlanPtr sorted = value_or_null(make_sort(l.input, *d->sort_expr));
    if (!sorted) return nullptr;
    if (PlanPtr trimmed = without_undeciding_keys(sorted)) sorted = std::move(trimmed);
    return value_or_null(make_limit(sorted, l.skip, l.fetch));
  }

  // x IS NOT NULL is TRUE and x IS NULL is FALSE where the input never holds NULL in x (a NOT NULL
  // column no outer join pads): the filter keeps the same rows without the test. So do the tests
  // that read as one later: x = x is TRUE, and IS [NOT] DISTINCT FROM of two values never NULL is
  // = or <>.
  // The tests of `e` that read as constants or plain comparisons over an input that never holds
  // NULL where they look (see below); each gives the value it replaces, so they hold wherever a
  // value stands. Nothing where none does.
  static std::optional<ExprPtr> never_null_read(const ExprPtr& e, const PlanSchema& in) {
    bool changed = false;
    const auto never_null_in = [&](const Expr& x) {
      const auto may_be_null = nullable(x, in);
      return may_be_null && !*may_be_null;
    };
    auto r = transform_up(e, [&](const ExprPtr& n) -> planner::Result<ExprPtr> {
      if (const auto* b = n->as<BinaryExpr>()) {
        const bool self_equal = b->op == Operator::Eq && b->left->is<Column>() && b->right->is<Column>() &&
                                display(*b->left) == display(*b->right);
        const bool distinct = b->op == Operator::IsDistinctFrom, alike = b->op == Operator::IsNotDistinctFrom;
        if (!(self_equal || distinct || alike) || !never_null_in(*b->left) || !never_null_in(*b->right)) return n;
        changed = true;
        if (self_equal) return lit_bool(true);
        return binary(b->left, distinct ? Operator::NotEq : Operator::Eq, b->right);
      }
      const Expr* operand = nullptr;
      bool is_not_null = false;
      if (const auto* x = n->as<IsNotNull>()) operand = x->expr.get(), is_not_null = true;
      if (const auto* x = n->as<IsNull>()) operand = x->expr.get();
      if (!operand || !operand->is<Column>()) return n;
      const auto may_be_null = nullable(*operand, in);
      if (!may_be_null || *may_be_null) return n;
      changed = true;
      return lit_bool(is_not_null);
    });
    if (!r || !changed) return std::nullopt;
    return *r;
  }

  // x IS NOT NULL is TRUE and x IS NULL is FALSE where the input never holds NULL in x (a NOT NULL
  // column no outer join pads): the filter keeps the same rows without the test. So do the tests
  // that read as one later: x = x is TRUE, and IS [NOT] DISTINCT FROM of two values never NULL is
  // = or <>.
  static PlanPtr without_null_tests_of_not_null(const plan::Filter& f) {
    const auto r = never_null_read(f.predicate, f.input->schema());
    if (!r) return nullptr;
    if (const auto* l = (*r)->as<Literal>(); l && l->value.data_type().kind() == TypeKind::Boolean &&
                                             l->value.value_text() == "true")
      return f.input;
    return value_or_null(make_filter(f.input, *r));
  }

  // The same tests in a select list, under each output's name.
  static PlanPtr outputs_without_null_tests_of_not_null(const plan::Projection& p) {
    std::vector<ExprPtr> exprs = p.exprs;
    bool changed = false;
    for (ExprPtr& e : exprs) {
      const auto* a = e->as<Alias>();
      if (!a) continue;
      if (auto r = never_null_read(a->expr, p.input->schema())) {
        e = alias(*r, a->name);
        changed = true;
      }
    }
    return changed ? value_or_null(make_projection(p.input, std::move(exprs))) : nullptr;
  }

  // An order whose leading keys already tell every row apart (a primary key of each FROM item)
  // without the keys after them, which never decide: ORDER BY id, amount is ORDER BY id.
  // Where a key is never NULL, NULLS FIRST or LAST places nothing: it takes the one spelling.
  PlanPtr without_undeciding_keys(const PlanPtr& node) const {
    const auto deciding = [&](const LogicalPlan& input, const std::vector<ExprPtr>& leading,
                              const std::vector<SortExpr>& order) -> std::optional<std::vector<SortExpr>> {
      const std::size_t n = deciding_keys(input, leading, order, pks_);
      std::vector<SortExpr> keys(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(n));
      bool changed = n < order.size();
      for (SortExpr& k : keys) {
        const auto may_be_null = nullable(*k.expr, input.schema());
        if (may_be_null && !*may_be_null && k.nulls_first != unasked_nulls_first(k.asc)) {
          k.nulls_first = unasked_nulls_first(k.asc);
          changed = true;
        }
      }
      if (!changed) return std::nullopt;
      return keys;
    };
    if (const auto* s = node->as<plan::Sort>()) {
      if (auto keys = deciding(*s->input, {}, s->exprs)) return value_or_null(make_sort(s->input, std::move(*keys)));
    } else if (const auto* d = node->as<plan::Distinct>(); d && d->form == plan::Distinct::Form::On && d->sort_expr) {
      if (auto keys = deciding(*d->input, d->on_expr, *d->sort_expr))
        return value_or_null(make_distinct_on(d->input, d->on_expr, d->select_expr, std::move(*keys)));
    }
    return nullptr;
  }

  static PlanPtr distinct_on_as_distinct(const plan::Distinct& d) {
    if (d.form != plan::Distinct::Form::On) return nullptr;
    const auto bare = [](const ExprPtr& e) -> const Expr& {
      const Expr* x = e.get();
      while (const auto* a = x->as<Alias>()) x = a->expr.get();
      return *x;
    };
    std::set<std::string> keys, outputs;
    for (const auto& e : d.on_expr) keys.insert(display(bare(e)));
    for (const auto& e : d.select_expr) outputs.insert(display(bare(e)));
    if (keys != outputs) return nullptr;
    auto projected = make_projection(d.input, d.select_expr);
    if (!projected) return nullptr;
    PlanPtr distinct = make_distinct(std::move(*projected));
    if (!d.sort_expr) return distinct;
    for (const auto& o : *d.sort_expr)
      if (!outputs.contains(display(bare(o.expr)))) return nullptr;
    return value_or_null(make_sort(distinct, *d.sort_expr));
  }

  // --- unary minus ---

  static std::optional<std::int64_t> integer_constant(const ExprPtr& e) {
    const auto* l = under_casts(*e).as<Literal>();
    if (!l || !l->value.data_type().is_integer()) return std::nullopt;
    return l->value.as_int64();
  }

  static bool exact_number(const DataType& t) { return t.is_integer() || t.is_decimal(); }

  // The operand without the casts that only widened it for the arithmetic around it, where the
  // engines return the narrower value with the same text.
  static ExprPtr unwidened(ExprPtr e, const PlanSchema& s) {
    while (const auto* c = e->as<Cast>()) {
      const auto from = data_type(*c->expr, s);
      if (!from || !cast_keeps_values(*from, c->type) || !returned_with_same_text(c->type, *from)) break;
      e = c->expr;
    }
    return e;
  }

  // One spelling of a sign change, each keeping the value and the text it is returned with:
  // -(-x) is x; x * -1 is -x (a sign flip, exact for every number type); 0 - x is -x for integers
  // and decimals (for a double, 0 - 0.0 is +0.0 where -0.0 is negative zero); a + (-b) and
  // (-b) + a are a - b and a - (-b) is a + b (IEEE defines a - b as a + (-b)); and a comparison
  // of -x with a constant is one of x with the negated constant (an order only for integers).
  static ExprPtr negation_form(const ExprPtr& node, const PlanSchema& s) {
    if (const auto* n = node->as<Negative>())
      if (const auto* inner = n->expr->as<Negative>()) return inner->expr;
    const auto* b = node->as<BinaryExpr>();
    if (!b) return nullptr;
    // Typing a node types all below it: only a node of a shape read here is typed, so a long
    // chain of other operators (a AND b AND ..., a + b + ...) is not typed once per link.
    const auto negated = [](const ExprPtr& x) { return x->is<Negative>(); };
    // -x < c is x > -c; a comparison that reads NULL as a value is left as it is.
    const bool null_aware = b->op == Operator::IsDistinctFrom || b->op == Operator::IsNotDistinctFrom;
    const std::optional<Operator> negated_op = null_aware ? std::nullopt : converse(b->op);
    const bool shaped = negated_op ||
                        (b->op == Operator::Multiply && (integer_constant(b->left) == -1 || integer_constant(b->right) == -1)) ||
                        (b->op == Operator::Minus && (integer_constant(b->left) == 0 || negated(b->right))) ||
                        (b->op == Operator::Plus && (negated(b->left) || negated(b->right)));
    if (!shaped) return nullptr;
    const auto whole = data_type(*node, s);
    if (!whole || !whole->is_numeric()) {
      if (const auto m = negated_op)
        for (int side = 0; side < 2; ++side) {
          const ExprPtr& negated = side == 0 ? b->left : b->right;
          const auto* n = under_casts(*negated).as<Negative>();
          const ExprPtr& other = side == 0 ? b->right : b->left;
          const Expr& constant = under_casts(*other);
          const bool literal = constant.is<Literal>() ||
                               (constant.is<Negative>() && under_casts(*constant.as<Negative>()->expr).is<Literal>());
          if (!n || !literal || !data_type(*n->expr, s) ||
              !data_type(*n->expr, s)->is_numeric())
            continue;
          // NaN sorts above every number, -NaN too, so only an equality keeps its rows when the
          // sign moves to the constant of a type that can hold one (floats, PostgreSQL's NUMERIC).
          if (*m != b->op && !data_type(*n->expr, s)->is_integer()) continue;
          // A cast that widened -x for the comparison widens x alike.
          ExprPtr x = n->expr;
          if (const auto* c = negated->as<Cast>()) {
            const auto from = data_type(*x, s);
            if (!from || !cast_keeps_values(*from, c->type)) continue;
            x = cast(x, c->type);
          }
          return side == 0 ? binary(x, *m, negative(other)) : binary(negative(other), *m, x);
        }
      return nullptr;
    }
    const auto alike = [&](const ExprPtr& x) {
      const auto t = data_type(*x, s);
      return t && returned_with_same_text(*whole, *t);
    };
    if (b->op == Operator::Multiply)
      for (int side = 0; side < 2; ++side) {
        const ExprPtr& x = side == 0 ? b->left : b->right;
        const ExprPtr& k = side == 0 ? b->right : b->left;
        if (integer_constant(k) == -1 && alike(x)) return negative(unwidened(x, s));
      }
    if (b->op == Operator::Minus && integer_constant(b->left) == 0 && exact_number(*whole) && alike(b->right))
      return negative(unwidened(b->right, s));
    if (b->op == Operator::Plus) {
      if (const auto* n = b->right->as<Negative>()) return binary(b->left, Operator::Minus, n->expr);
      if (const auto* n = b->left->as<Negative>()) return binary(b->right, Operator::Minus, n->expr);
    }
    if (b->op == Operator::Minus)
      if (const auto* n = b->right->as<Negative>()) return binary(b->left, Operator::Plus, n->expr);
    return nullptr;
  }


  // --- LIKE ---

  // A LIKE pattern of letters and digits matches only that text, as = does where LIKE compares
  // characters as = does and = sees every blank; a run of % matches what one % does.
  static ExprPtr plain_like(const ExprPtr& node, bool as_equality) {
    const auto* l = node->as<Like>();
    if (!l || l->case_insensitive || l->escape) return nullptr;
    const auto* p = l->pattern->as<Literal>();
    const std::string* pattern = p && p->value.data_type().kind() == TypeKind::Utf8 ? p->value.as_string() : nullptr;
    if (!pattern || pattern->empty() || pattern->find('\\') != std::string::npos) return nullptr;
    const auto plain = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (as_equality && std::all_of(pattern->begin(), pattern->end(), plain))
      return binary(l->expr, l->negated ? Operator::NotEq : Operator::Eq, lit_utf8(*pattern));
    if (pattern->find("%%") == std::string::npos) return nullptr;
    std::string single;
    for (char c : *pattern)
      if (c != '%' || single.empty() || single.back() != '%') single += c;
    return like(l->expr, lit_utf8(std::move(single)), l->negated);
  }

  // left(x, n) = 'ab' (or substr(x, 1, n)) tests that x starts with those n characters, as
  // x LIKE 'ab%' does where LIKE compares characters as = does (<> as NOT LIKE, right(x, n) as
  // LIKE '%ab'). Only letters and digits: they
  // hold no wildcard, and no blank that a padding comparison would ignore.
  static ExprPtr prefix_as_like(const ExprPtr& node) {
    const auto* b = node->as<BinaryExpr>();
    if (!b || (b->op != Operator::Eq && b->op != Operator::NotEq)) return nullptr;
    const bool negated = b->op == Operator::NotEq;
    for (int side = 0; side < 2; ++side) {
      const ExprPtr& call_side = side == 0 ? b->left : b->right;
      const auto* value = (side == 0 ? b->right : b->left)->as<Literal>();
      const auto* f = call_side->as<ScalarFunction>();
      if (!f || !value || value->value.data_type().kind() != TypeKind::Utf8 || value->value.is_null()) continue;
      const std::string* prefix = value->value.as_string();
      const auto plain = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
      };
      if (!prefix || prefix->empty() || !std::all_of(prefix->begin(), prefix->end(), plain)) continue;
      const std::string name = base::ascii_lower(f->func->name());
      const auto count_is = [&](const ExprPtr& n, std::int64_t want) {
        const auto* l = n->as<Literal>();
        const auto v = l ? l->value.as_int64() : std::nullopt;
        return v && *v == want;
      };
      const auto length = static_cast<std::int64_t>(prefix->size());
      const bool takes_prefix = (name == "left" && f->args.size() == 2 && count_is(f->args[1], length)) ||
                                (name == "substr" && f->args.size() == 3 && count_is(f->args[1], 1) &&
                                 count_is(f->args[2], length));
      if (takes_prefix) return like(f->args[0], lit_utf8(*prefix + "%"), negated);
      if (name == "right" && f->args.size() == 2 && count_is(f->args[1], length))
        return like(f->args[0], lit_utf8("%" + *prefix), negated);
    }
    return nullptr;
  }

  // The larger (smaller) of two values that are never NULL as one CASE, its operands in the
  // order of their texts: GREATEST(a, b), CASE WHEN a >= b THEN a ELSE b END and CASE WHEN
  // b < a THEN a ELSE b END all read so (where a = b either branch gives that number).
  static ExprPtr extreme_case(ExprPtr a, ExprPtr b, bool greatest) {
    if (display(*b) < display(*a)) std::swap(a, b);
    return case_(nullptr, {WhenThen{binary(a, greatest ? Operator::Gt : Operator::Lt, b), a}}, b);
  }

  // GREATEST and LEAST of two values as their CASE where NULLs cannot tell the two apart: where
  // neither is NULL, and where the dialect's GREATEST leaves NULLs out and one is a constant (a
  // NULL then gives the constant, as the CASE with the constant in its ELSE does).
  // GREATEST(GREATEST(a, b), c) is GREATEST(a, b, c), whether NULLs are left out (the inner one
  // NULL only where all its operands are) or give NULL (any of them does). Only an inner call of
  // the outer's type: a cast between them may not keep the order.
  // An inner call of two operands read already as its CASE (below) counts as the call.
  static std::vector<ExprPtr> flat_extreme_operands(const ScalarFunction& f, const PlanSchema& s, bool nulls_skipped) {
    const bool greatest = base::ascii_iequals(f.func->name(), "greatest");
    std::vector<ExprPtr> out;
    for (const ExprPtr& a : f.args) {
      const auto* inner = a->as<ScalarFunction>();
      if (inner && inner->arg_names.empty() && inner->args.size() >= 2 &&
          base::ascii_iequals(inner->func->name(), f.func->name())) {
        std::vector<ExprPtr> more = flat_extreme_operands(*inner, s, nulls_skipped);
        out.insert(out.end(), more.begin(), more.end());
      } else if (auto picked = extreme_of_case(a, greatest, s, nulls_skipped)) {
        out.push_back(picked->first);
        out.push_back(picked->second);
      } else {
        out.push_back(a);
      }
    }
    return out;
  }

  // CASE WHEN x < y THEN x ELSE y END is LEAST(x, y) (> and GREATEST alike, either way round)
  // where NULLs cannot tell the two apart: neither is NULL, or the dialect's call leaves NULLs out
  // and the ELSE, where a NULL comparison goes, is never NULL.
  static std::optional<std::pair<ExprPtr, ExprPtr>> extreme_of_case(const ExprPtr& e, bool greatest,
                                                                    const PlanSchema& s, bool nulls_skipped) {
    const auto* c = e->as<Case>();
    if (!c || c->operand || c->when_then.size() != 1 || !c->else_expr) return std::nullopt;
    const auto* w = c->when_then[0].when->as<BinaryExpr>();
    if (!w) return std::nullopt;
    const bool above = w->op == Operator::Gt || w->op == Operator::GtEq;
    if (!above && w->op != Operator::Lt && w->op != Operator::LtEq) return std::nullopt;
    const ExprPtr& then = c->when_then[0].then;
    const bool left_first = equal(*then, *w->left) && equal(*c->else_expr, *w->right);
    if (!left_first && !(equal(*then, *w->right) && equal(*c->else_expr, *w->left))) return std::nullopt;
    if ((above == left_first) != greatest) return std::nullopt;
    if (!never_null(c->else_expr, s) || (!nulls_skipped && !never_null(then, s))) return std::nullopt;
    return std::pair<ExprPtr, ExprPtr>{then, c->else_expr};
  }

  static ExprPtr extremes_as_case(const ExprPtr& node, const PlanSchema& s, bool nulls_skipped) {
    if (const auto* f = node->as<ScalarFunction>(); f && f->args.size() >= 2) {
      const bool greatest = base::ascii_lower(f->func->name()) == "greatest";
      if (!greatest && base::ascii_lower(f->func->name()) != "least") return node;
      if (f->arg_names.empty()) {
        std::vector<ExprPtr> flat = flat_extreme_operands(*f, s, nulls_skipped);
        // Which of equal operands comes back shows only where they print alike.
        if (flat.size() > f->args.size() && all_print_alike(flat, s))
          return extremes_as_case(call(f->func, std::move(flat)), s, nulls_skipped);
      }
      // Which of two equal operands comes back shows only where they print alike.
      if (!all_print_alike(f->args, s)) return node;
      // The operands in the order of their texts: the extremes do not depend on it.
      const auto in_order = [&] {
        std::vector<ExprPtr> sorted = f->args;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const ExprPtr& x, const ExprPtr& y) { return display(*x) < display(*y); });
        return call(f->func, std::move(sorted));
      };
      if (f->args.size() > 2) return in_order();
      ExprPtr a = f->args[0], b = f->args[1];
      if (never_null(a, s) && never_null(b, s)) return extreme_case(a, b, greatest);
      if (!nulls_skipped) return in_order();
      if (non_null_literal(a)) std::swap(a, b);
      if (!non_null_literal(b)) return in_order();
      return case_(nullptr, {WhenThen{binary(a, greatest ? Operator::Gt : Operator::Lt, b), a}}, b);
    }
    const auto* c = node->as<Case>();
    if (!c || c->operand || c->when_then.size() != 1 || !c->else_expr) return node;
    const auto* w = c->when_then[0].when->as<BinaryExpr>();
    if (!w) return node;
    const bool above = w->op == Operator::Gt || w->op == Operator::GtEq;
    if (!above && w->op != Operator::Lt && w->op != Operator::LtEq) return node;
    const auto t = data_type(*c->else_expr, s);
    if (!t || !t->is_numeric()) return node;
    const ExprPtr& then = c->when_then[0].then;
    if (!equal_values_print_alike(then, c->else_expr, s)) return node;
    const bool left_first = equal(*then, *w->left) && equal(*c->else_expr, *w->right);
    if (!left_first && !(equal(*then, *w->right) && equal(*c->else_expr, *w->left))) return node;
    if (never_null(w->left, s) && never_null(w->right, s)) return extreme_case(w->left, w->right, above == left_first);
    // With a NULL possible only the comparison's strictness is free: the ELSE stays.
    if (w->op == Operator::Gt || w->op == Operator::Lt) return node;
    return case_(nullptr, {WhenThen{binary(w->left, above ? Operator::Gt : Operator::Lt, w->right), then}},
                 c->else_expr);
  }

  PlanPtr with_expression_forms(const PlanPtr& node) const {
    const auto& semantics = vernatic::dialect_semantics(to_dialect_type(dialect_));
    ExpressionFacts facts;
    facts.parts = part_reading(dialect_);
    facts.extremes_skip_nulls = semantics.extreme_nulls == vernatic::ExtremeNulls::Skipped;
    facts.like_compares_as_equality = semantics.like_case == vernatic::LikeCase::AsEquality;
    facts.equality_ignores_trailing_blanks = semantics.equality_ignores_trailing_blanks;
    facts.date_meets_timestamp_at_midnight = semantics.date_meets_timestamp_at_midnight;
    facts.row_nulls = row_null_reading(dialect_);
    facts.dialect = dialect_;
    if (const auto* j = node->as<plan::Join>(); j && j->filter) {
      // An ON condition pools with the WHERE of an inner join: its numbers read alike.
      auto both = j->left->schema().join(j->right->schema());
      ColumnsOnGrid grid = columns_on_grid(*j->left);
      const ColumnsOnGrid right = columns_on_grid(*j->right);
      grid.insert(grid.end(), right.begin(), right.end());
      ExprPtr filter = both ? numbers_by_value(expression_forms(j->filter, *both, facts, true), *both, grid) : j->filter;
      if (filter == j->filter) return nullptr;
      return value_or_null(make_join(j->left, j->right, j->join_type, j->on, filter, j->constraint,
                                     j->null_equals_null));
    }
    if (const auto* a = node->as<plan::Aggregate>()) {
      // A grouping key in its standard form keeps the name the columns above read it by.
      std::vector<ExprPtr> keys;
      bool changed = false;
      const ColumnsOnGrid input_grid = columns_on_grid(*a->input);
      for (std::size_t i = 0; i < a->group_exprs.size(); ++i) {
        const ExprPtr& g = a->group_exprs[i];
        ExprPtr r = g->is<GroupingSet>() || has_subquery(g)
                        ? g
                        : numbers_by_value(expression_forms(strip_aliases(g), a->input->schema(), facts, false),
                                           a->input->schema(), input_grid);
        if (r != strip_aliases(g)) {
          changed = true;
          r = alias(r, node->schema().at(i).field.name());
        } else {
          r = g;
        }
        keys.push_back(std::move(r));
      }
      // So does a call's argument (a FILTER reads as its CASE), under the name above it.
      std::vector<ExprPtr> calls;
      for (std::size_t i = 0; i < a->aggr_exprs.size(); ++i) {
        const ExprPtr& c = a->aggr_exprs[i];
        const ExprPtr bare = strip_aliases(c);
        ExprPtr r = has_subquery(bare) ? bare
                                       : numbers_by_value(expression_forms(bare, a->input->schema(), facts, false),
                                                          a->input->schema(), input_grid);
        if (r != bare) {
          changed = true;
          r = alias(r, node->schema().at(a->group_exprs.size() + i).field.name());
        } else {
          r = c;
        }
        calls.push_back(std::move(r));
      }
      if (!changed) return nullptr;
      PlanPtr out = value_or_null(make_aggregate(a->input, std::move(keys), std::move(calls)));
      if (!out || out->schema().size() != node->schema().size()) return nullptr;
      for (std::size_t i = 0; i < out->schema().size(); ++i)
        if (out->schema().at(i).field.name() != node->schema().at(i).field.name()) return nullptr;
      return out;
    }
    if (!node->is<plan::Projection>() && !node->is<plan::Filter>()) return nullptr;
    const ColumnsOnGrid grid = columns_on_grid(*node->inputs().at(0));
    const bool filter = node->is<plan::Filter>();
    return rewrite_expressions(
        node, [&](const ExprPtr& e, const PlanSchema& s) {
          // Numbers last, so that the forms above meet the texts as written and what they build
          // reads its numbers as what was written does.
          return numbers_by_value(expression_forms(e, s, facts, filter), s, grid);
        });
  }

  // x = ANY(ARRAY[...]) is read as IN only in a filter, where only TRUE keeps a row.
  static PlanPtr membership_as_in(const PlanPtr& node) {
    return rewrite_expressions(
        node, [](const ExprPtr& e, const PlanSchema& s) { return only_true_forms(in_list_form(e, s)); },
        Places::Filters);
  }

  static bool is_bool_literal(const ExprPtr& e, std::optional<bool> want) {
    const auto* l = e ? e->as<Literal>() : nullptr;
    if (!l) return false;
    if (!want) return l->value.is_null() || l->value.as_bool() == false;
    return l->value.as_bool() == *want;
  }

  // Where only TRUE keeps a row (a filter, and the AND and OR operands in it, but nothing under
  // NOT), a part that is FALSE where another is NULL is that other: x IN (1, NULL) is x IN (1),
  // x NOT IN (1, NULL) is never TRUE, and CASE x WHEN c THEN TRUE ELSE FALSE END is x = c.
  static ExprPtr only_true_forms(const ExprPtr& e) {
    return vernatic::maybe_grow([&]() -> ExprPtr {
      if (const auto* b = e->as<BinaryExpr>(); b && (b->op == Operator::And || b->op == Operator::Or)) {
        ExprPtr l = only_true_forms(b->left), r = only_true_forms(b->right);
        return l == b->left && r == b->right ? e : binary(l, b->op, r);
      }
      // NOT (x IN (..., NULL)) is x NOT IN (..., NULL).
      if (const auto* n = e->as<Not>())
        if (const auto* in = n->expr->as<InList>(); in && !in->negated)
          if (ExprPtr r = only_true_forms(in_list(in->expr, in->list, true)); r->is<Literal>()) return r;
      // x LIKE '%' is TRUE wherever x is not NULL (NULL elsewhere).
      if (const auto* l = e->as<Like>(); l && !l->negated) {
        const auto* p = l->pattern->as<Literal>();
        const std::string* pattern = p ? p->value.as_string() : nullptr;
        if (pattern && !pattern->empty() && pattern->find_first_not_of('%') == std::string::npos)
          return is_not_null(l->expr);
      }
      if (const auto* in = e->as<InList>()) {
        std::vector<ExprPtr> kept;
        for (const auto& x : in->list)
          if (!is_untyped_or_typed_null(x)) kept.push_back(x);
        if (kept.size() == in->list.size() || kept.empty()) return e;
        return in->negated ? lit_bool(false) : in_list(in->expr, std::move(kept));
      }
      if (const auto* c = e->as<Case>(); c && c->when_then.size() == 1 && is_bool_literal(c->when_then[0].then, true) &&
                                        (!c->else_expr || is_bool_literal(c->else_expr, std::nullopt)))
        return c->operand ? binary(c->operand, Operator::Eq, c->when_then[0].when) : c->when_then[0].when;
      return e;
    });
  }

  static bool is_untyped_or_typed_null(const ExprPtr& e) {
    const Expr* x = e.get();
    while (const auto* c = x->as<Cast>()) x = c->expr.get();
    const auto* l = x->as<Literal>();
    return l && l->value.is_null();
  }

  enum class Places { OutputsAndFilters, Filters };

  // A Projection's expressions or a Filter's predicate rewritten one by one, each against the
  // input's columns; none when nothing changed.
  template <class Rewrite>
  static PlanPtr rewrite_expressions(const PlanPtr& node, const Rewrite& rewrite,
                                     Places places = Places::OutputsAndFilters) {
    if (const auto* pr = node->as<plan::Projection>(); pr && places == Places::OutputsAndFilters) {
      std::vector<ExprPtr> exprs;
      bool changed = false;
      for (const auto& e : pr->exprs) {
        exprs.push_back(rewrite(e, pr->input->schema()));
        changed |= exprs.back() != e;
      }
      return changed ? value_or_null(make_projection(pr->input, std::move(exprs))) : nullptr;
    }
    if (const auto* f = node->as<plan::Filter>()) {
      ExprPtr p = rewrite(f->predicate, f->input->schema());
      return p == f->predicate ? nullptr : value_or_null(make_filter(f->input, p));
    }
    return nullptr;
  }

  // --- NULL-safe comparisons ---

  // IS [NOT] DISTINCT FROM differs from = and <> only where a side is NULL: between columns that
  // are never NULL it is the plain comparison.
  static ExprPtr plain_comparisons(const ExprPtr& e, const PlanSchema& s) {
    return vernatic::maybe_grow([&]() -> ExprPtr {
      if (const auto* b = e->as<BinaryExpr>();
          b && (b->op == Operator::IsNotDistinctFrom || b->op == Operator::IsDistinctFrom) &&
          non_nullable(b->left, s) && non_nullable(b->right, s))
        return binary(b->left, b->op == Operator::IsNotDistinctFrom ? Operator::Eq : Operator::NotEq, b->right);
      return with_children_rewritten(e, [&](const ExprPtr& k) { return plain_comparisons(k, s); });
    });
  }

  static bool set_operation_join(const LogicalPlan& node) {
    const auto* j = node.as<plan::Join>();
    return j && j->null_equals_null && (j->join_type == JoinType::LeftSemi || j->join_type == JoinType::LeftAnti);
  }

  static PlanPtr without_null_safe_tests(const PlanPtr& node) {
    if (node->as<plan::Projection>() || node->as<plan::Filter>()) return rewrite_expressions(node, plain_comparisons);
    const auto* j = node->as<plan::Join>();
    if (!j) return nullptr;
    bool keys_null_safe = j->null_equals_null;
    if (keys_null_safe)
      for (const auto& [l, r] : j->on)
        keys_null_safe = keys_null_safe && non_nullable(l, j->left->schema()) && non_nullable(r, j->right->schema());
    ExprPtr filter = j->filter;
    if (filter) {
      // The ON condition reads both sides, as the inputs give them (before any padding).
      auto both = j->left->schema().join(j->right->schema());
      if (both) filter = plain_comparisons(filter, *both);
    }
    if (!keys_null_safe && filter == j->filter) return nullptr;
    return value_or_null(make_join(j->left, j->right, j->join_type, j->on, filter, j->constraint,
                                   j->null_equals_null && !keys_null_safe));
  }

  static bool non_nullable(const ExprPtr& e, const PlanSchema& s) {
    const auto* c = e ? e->as<Column>() : nullptr;
    if (!c) return false;
    auto at = s.find(c->relation, c->name);
    return at && !s.at(*at).field.is_nullable();
  }

  // Whether `p` is one FROM item, filtered or not, whose key columns (the right sides of `keys`,
  // or the left with `left_side`) hold its table's primary key: each row of the other side finds
  // at most one partner.
  bool unique_on(const LogicalPlan& p, const JoinKeys& keys, bool left_side) const {
    const LogicalPlan* n = &p;
    while (const auto* f = n->as<plan::Filter>()) n = f->input.get();
    const plan::TableScan* scan = n->as<plan::TableScan>();
    if (const auto* a = n->as<plan::SubqueryAlias>()) scan = a->input->as<plan::TableScan>();
    if (!scan) return false;
    const auto* table = find_table(scan->table_name.table());
    if (!table || !table->primary_key || table->primary_key->empty()) return false;
    std::set<std::string> covered;
    for (const auto& [l, r] : keys) {
      const auto* c = (left_side ? l : r)->as<Column>();
      if (c && n->schema().find(c->relation, c->name)) covered.insert(lower_last(c->name));
    }
    return std::all_of(table->primary_key->begin(), table->primary_key->end(),
                       [&](const std::string& k) { return covered.count(lower_last(k)) > 0; });
  }

  const schema::TableDef* find_table(const std::string& name) const {
    const std::string want = lower_last(name);
    const schema::TableDef* found = nullptr;
    for (const auto& [n, t] : schema_.tables) {
      if (lower_last(n) != want) continue;
      if (found) return nullptr;  // two schemas hold a table of that name
      found = &t;
    }
    return found;
  }

  // --- outer joins ---

  // The join under a filter: unmatched rows the WHERE rules out make it inner, a kept-side
  // conjunct goes below it, and a right column that is NULL only for unmatched rows, tested
  // IS NULL, makes it the anti-join. The conjuncts the join takes leave the list.
  PlanPtr outer_join_under_filter(const plan::Join& j, std::vector<ExprPtr>& conjuncts) {
    if (j.join_type != JoinType::Left && j.join_type != JoinType::Right) return nullptr;
    const bool left = j.join_type == JoinType::Left;
    const PlanPtr& kept = left ? j.left : j.right;
    const PlanPtr& padded = left ? j.right : j.left;
    const PlanSchema& padded_schema = padded->schema();
    for (const auto& c : conjuncts)
      if (!has_subquery(c) && rejects_nulls_of(c, padded_schema))
        return value_or_null(make_join(j.left, j.right, JoinType::Inner, j.on, j.filter, j.constraint,
                                       j.null_equals_null));
    // WHERE x IS NULL on a column the padded side never holds NULL in, or one of its join keys.
    if (left && !j.null_equals_null) {
      for (auto it = conjuncts.begin(); it != conjuncts.end(); ++it) {
        const auto* isnull = (*it)->as<IsNull>();
        const auto* c = isnull ? isnull->expr->as<Column>() : nullptr;
        if (!c) continue;
        auto at = padded_schema.find(c->relation, c->name);
        if (!at) continue;
        bool never_null = !padded_schema.at(*at).field.is_nullable();
        for (const auto& [l, r] : j.on)
          if (const auto* rc = r->as<Column>(); rc && column_key(*rc) == column_key(*c)) never_null = true;
        if (!never_null || !padded_side_unused(j, *it)) continue;
        PlanPtr anti = value_or_null(make_join(j.left, j.right, JoinType::LeftAnti, j.on, j.filter));
        if (!anti) return nullptr;
        conjuncts.erase(it);
        return anti;
      }
    }
    std::vector<ExprPtr> below, rest;
    for (const auto& c : conjuncts)
      (!has_subquery(c) && all_columns_in(c, kept->schema()) && !any_column_in(c, padded_schema) ? below : rest)
          .push_back(c);
    if (below.empty()) return nullptr;
    PlanPtr moved = filtered_inner_join(kept, below);
    if (!moved) return nullptr;
    PlanPtr out = value_or_null(make_join(left ? moved : j.left, left ? j.right : moved, j.join_type, j.on, j.filter,
                                          j.constraint, j.null_equals_null));
    if (out) conjuncts = std::move(rest);
    return out;
  }

  // X, Y LEFT JOIN Z under a WHERE that reads nothing of Z: the comma binds last, but an inner
  // join whose condition does not read the padded side of the outer join beside it may join first,
  // (X JOIN Y ON ...) LEFT JOIN Z, as the same query is written with JOIN ... ON. The conjuncts the
  // inner join takes leave the list.
  static PlanPtr comma_join_over_outer_join(const plan::Join& j, std::vector<ExprPtr>& conjuncts) {
    const auto* outer = j.right->as<plan::Join>();
    if (j.join_type != JoinType::Inner || j.null_equals_null || !outer || outer->join_type != JoinType::Left ||
        outer->null_equals_null)
      return nullptr;
    const PlanSchema& padded = outer->right->schema();
    const auto reads_padded = [&](const ExprPtr& e) { return e && any_column_in(e, padded); };
    if (reads_padded(j.filter)) return nullptr;
    for (const auto& [l, r] : j.on)
      if (reads_padded(l) || reads_padded(r)) return nullptr;
    std::vector<ExprPtr> moved, rest;
    for (const auto& c : conjuncts)
      (!has_subquery(c) && !reads_padded(c) && !expr_columns(*c).empty() ? moved : rest).push_back(c);
    if (moved.empty()) return nullptr;
    PlanPtr inner = value_or_null(make_join(j.left, outer->left, JoinType::Inner, j.on, j.filter, j.constraint, false));
    if (!inner) return nullptr;
    inner = filtered_inner_join(inner, moved);
    PlanPtr out = inner ? value_or_null(make_join(inner, outer->right, JoinType::Left, outer->on, outer->filter,
                                                  outer->constraint, false))
                        : nullptr;
    if (!out || out->schema().size() != j.left->schema().size() + j.right->schema().size()) return nullptr;
    conjuncts = std::move(rest);
    return out;
  }

  // `rows` under the conjuncts. Over an inner join a conjunct that reads both sides is part of its
  // ON, an equality of one side's value with the other's one of its keys, so that a comma join
  // whose WHERE went below an outer join meets the JOIN ... ON it was written as elsewhere.
  static PlanPtr filtered_inner_join(const PlanPtr& rows, const std::vector<ExprPtr>& conjuncts) {
    const auto* j = rows->as<plan::Join>();
    if (!j || j->join_type != JoinType::Inner || j->null_equals_null)
      return value_or_null(make_filter(rows, conjunction(conjuncts)));
    const PlanSchema& ls = j->left->schema();
    const PlanSchema& rs = j->right->schema();
    JoinKeys keys = j->on;
    std::vector<ExprPtr> across, above;
    if (j->filter) across.push_back(j->filter);
    for (const auto& c : conjuncts) {
      if (has_subquery(c) || reads_only(c, ls, rs) || reads_only(c, rs, ls) || expr_columns(*c).empty()) {
        above.push_back(c);
        continue;
      }
      const auto* b = c->as<BinaryExpr>();
      if (b && b->op == Operator::Eq && reads_only(b->left, ls, rs) && reads_only(b->right, rs, ls))
        keys.emplace_back(b->left, b->right);
      else if (b && b->op == Operator::Eq && reads_only(b->left, rs, ls) && reads_only(b->right, ls, rs))
        keys.emplace_back(b->right, b->left);
      else
        across.push_back(c);
    }
    PlanPtr joined = value_or_null(make_join(j->left, j->right, JoinType::Inner, std::move(keys),
                                             across.empty() ? nullptr : conjunction(across), j->constraint, false));
    if (!joined || above.empty()) return joined;
    return value_or_null(make_filter(joined, conjunction(above)));
  }

  // Whether the columns of the join's right side are read nowhere but in its ON condition and in
  // the one test `test`: the anti-join outputs none of them.
  bool padded_side_unused(const plan::Join& j, const ExprPtr& test) const {
    if (bare_star_) return false;
    std::map<std::string, int> here;
    std::set<std::string> stars;
    bool bare = false;
    count_references(*j.right, here, stars, bare);
    const auto count = [&](const ExprPtr& e) {
      if (e)
        for (const auto& c : expr_columns(*e)) ++here[column_key(c)];
    };
    for (const auto& [l, r] : j.on) count(l), count(r);
    count(j.filter);
    count(test);
    for (const auto& f : j.right->schema().fields()) {
      if (f.qualifier && stars_.count(f.qualifier->to_string())) return false;
      const std::string key = (f.qualifier ? f.qualifier->to_string() + "." : std::string()) + f.field.name();
      auto all = refs_.find(key);
      const int total = all == refs_.end() ? 0 : all->second;
      const int local = here.count(key) ? here.at(key) : 0;
      if (total > local) return false;
    }
    return true;
  }

  // ON conjuncts over the padded side alone move onto that side; a LEFT JOIN whose keys are a
  // NOT NULL foreign key of the left to the primary key of a right item without conditions
  // matches every left row once, as the inner join does.
  PlanPtr join_forms(const plan::Join& j) {
    if (j.join_type != JoinType::Left && j.join_type != JoinType::Right) return nullptr;
    const bool left = j.join_type == JoinType::Left;
    const PlanPtr& padded = left ? j.right : j.left;
    const PlanPtr& kept = left ? j.left : j.right;
    if (j.filter) {
      std::vector<ExprPtr> on_padded, rest;
      for (const auto& c : split_conjunction(j.filter))
        (!has_subquery(c) && all_columns_in(c, padded->schema()) && !any_column_in(c, kept->schema()) ? on_padded : rest)
            .push_back(c);
      if (!on_padded.empty()) {
        PlanPtr moved = value_or_null(make_filter(padded, conjunction(on_padded)));
        if (!moved) return nullptr;
        return value_or_null(make_join(left ? j.left : moved, left ? moved : j.right, j.join_type, j.on,
                                       rest.empty() ? nullptr : conjunction(rest), j.constraint, j.null_equals_null));
      }
      return nullptr;
    }
    if (j.null_equals_null || j.on.empty() || padded->is<plan::Filter>()) return nullptr;
    if (!unique_on(*padded, j.on, !left)) return nullptr;
    // Every kept row's key is a NOT NULL foreign key to that primary key.
    const auto* ps = padded->as<plan::SubqueryAlias>();
    const plan::TableScan* scan = ps ? ps->input->as<plan::TableScan>() : padded->as<plan::TableScan>();
    if (!scan) return nullptr;
    std::optional<std::string> from_table;
    std::vector<std::pair<std::string, std::string>> pairs;  // kept column -> padded column
    for (const auto& [l, r] : j.on) {
      const auto* kc = (left ? l : r)->as<Column>();
      const auto* pc = (left ? r : l)->as<Column>();
      if (!kc || !pc) return nullptr;
      auto base = base_column(*kept, *kc);
      if (!base || (from_table && lower_last(*from_table) != lower_last(base->first))) return nullptr;
      from_table = base->first;
      pairs.emplace_back(lower_last(base->second), lower_last(pc->name));
    }
    const auto* table = find_table(*from_table);
    if (!table) return nullptr;
    for (const auto& pair : pairs) {
      const auto& kc = pair.first;
      const auto col = std::find_if(table->columns.begin(), table->columns.end(),
                                    [&](const schema::ColumnDef& d) { return lower_last(d.name) == kc; });
      if (col == table->columns.end() || col->nullable) return nullptr;
    }
    if (!references(*table, scan->table_name.table(), pairs)) return nullptr;
    return value_or_null(make_join(j.left, j.right, JoinType::Inner, j.on, nullptr, j.constraint, false));
  }

  // Whether `table` declares a foreign key of exactly these column pairs (its column, the
  // referenced one, compared by their last names) to `target`.
  static bool references(const schema::TableDef& table, const std::string& target,
                         const std::vector<std::pair<std::string, std::string>>& pairs) {
    return std::any_of(table.foreign_keys.begin(), table.foreign_keys.end(), [&](const auto& fk) {
      if (lower_last(fk.references.table) != lower_last(target)) return false;
      if (fk.columns.size() != pairs.size() || fk.references.columns.size() != pairs.size()) return false;
      for (std::size_t i = 0; i < fk.columns.size(); ++i) {
        const auto hit = std::find(pairs.begin(), pairs.end(),
                                   std::pair{lower_last(fk.columns[i]), lower_last(fk.references.columns[i])});
        if (hit == pairs.end()) return false;
      }
      return true;
    });
  }

  // A join to one FROM item on its primary key, none of whose columns is read past the ON
  // condition, only filters the other side: a LEFT JOIN keeps each row once as it is, and an
  // inner join keeps the rows whose key is not NULL where that key is a declared foreign key to
  // it (or the item's own key, read again).
  PlanPtr without_unread_join(const plan::Join& j) {
    if (j.join_type != JoinType::Inner && j.join_type != JoinType::Left) return nullptr;
    if (j.filter || j.null_equals_null || j.on.empty()) return nullptr;
    const auto* alias = j.right->as<plan::SubqueryAlias>();
    const plan::TableScan* scan = alias ? alias->input->as<plan::TableScan>() : j.right->as<plan::TableScan>();
    if (!scan || !unique_on(*j.right, j.on, false) || !padded_side_unused(j, nullptr)) return nullptr;
    if (j.join_type == JoinType::Left) return j.left;
    std::optional<std::string> from_table;
    std::vector<std::pair<std::string, std::string>> pairs;  // left column -> right column
    std::vector<ExprPtr> nullable;
    for (const auto& [l, r] : j.on) {
      const auto* lc = l->as<Column>();
      const auto* rc = r->as<Column>();
      if (!lc || !rc) return nullptr;
      auto base = base_column(*j.left, *lc);
      if (!base || (from_table && lower_last(*from_table) != lower_last(base->first))) return nullptr;
      from_table = base->first;
      pairs.emplace_back(lower_last(base->second), lower_last(rc->name));
      if (!non_nullable(l, j.left->schema())) nullable.push_back(l);
    }
    const auto* table = find_table(*from_table);
    if (!table) return nullptr;
    const bool itself = lower_last(*from_table) == lower_last(scan->table_name.table()) &&
                        std::all_of(pairs.begin(), pairs.end(), [](const auto& p) { return p.first == p.second; });
    if (!itself && !references(*table, scan->table_name.table(), pairs)) return nullptr;
    if (nullable.empty()) return j.left;
    std::vector<ExprPtr> tests;
    for (const auto& k : nullable) tests.push_back(is_not_null(k));
    return value_or_null(make_filter(j.left, conjunction(tests)));
  }

  // --- derived tables ---

  // Conjuncts over a derived table's columns, each column read as the expression the table
  // computes it with, below the table; those that do not read so stay in the list.
  // A comparison of columns with constants, which values DISTINCT takes as one pass or fail
  // alike: it may move below the DISTINCT. (A test that tells such values apart, such as the
  // length of a text a padding collation compares equal, may not.)
  static bool tests_as_distinct_compares(const ExprPtr& e) {
    return vernatic::maybe_grow([&]() -> bool {
      const auto operand = [](const ExprPtr& x) {
        const Expr* y = x.get();
        while (const auto* c = y->as<Cast>()) {
          if (!c->type.is_numeric()) return false;
          y = c->expr.get();
        }
        return y->is<Column>() || y->is<Literal>();
      };
      if (const auto* b = e->as<BinaryExpr>()) {
        if (b->op == Operator::And || b->op == Operator::Or)
          return tests_as_distinct_compares(b->left) && tests_as_distinct_compares(b->right);
        return is_comparison(b->op) && operand(b->left) && operand(b->right);
      }
      if (const auto* n = e->as<IsNull>()) return operand(n->expr);
      if (const auto* n = e->as<IsNotNull>()) return operand(n->expr);
      if (const auto* in = e->as<InList>())
        return operand(in->expr) && std::all_of(in->list.begin(), in->list.end(), [](const ExprPtr& x) {
                 return x->is<Literal>();
               });
      return false;
    });
  }

  // Whether the filter keeps the rows whose row_number() (or rank()) is 1 in a window over partitions
  // whose order tells every row of a partition apart: one row per partition, the first.
  bool first_row_per_partition(const plan::Filter& f) const {
    const auto* w = f.input->as<plan::Window>();
    const auto* cmp = f.predicate->as<BinaryExpr>();
    if (!w || w->window_exprs.size() != 1 || !cmp) return false;
    const auto* fn = strip_aliases(w->window_exprs[0])->as<WindowFunction>();
    const std::string name = fn ? base::ascii_lower(fn->fun.name()) : std::string();
    if (!fn || (name != "rank" && name != "row_number") || fn->partition_by.empty() || fn->order_by.empty())
      return false;
    const auto* rank = under_casts(*cmp->left).as<Column>();
    const QualifiedField& position = f.input->schema().at(f.input->schema().size() - 1);
    const std::optional<std::int64_t> n = integer_constant(cmp->right);
    if (!rank || rank->name != position.field.name() || !n) return false;
    const bool first = (cmp->op == Operator::Eq && *n == 1) || (cmp->op == Operator::LtEq && *n == 1) ||
                       (cmp->op == Operator::Lt && *n == 2);
    std::vector<ExprPtr> keys = fn->partition_by;
    for (const SortExpr& k : fn->order_by) keys.push_back(k.expr);
    return first && tells_rows_apart(*w->input, keys, pks_);
  }

  // A derived table whose rank (or row number) only the conditions moved below it read, and which
  // keeps the rows whose rank is at most n: it keeps the first n rows of the order, without that
  // column, which nothing reads.
  PlanPtr rank_filter_in_derived_table(const plan::SubqueryAlias& a, const plan::Projection& proj, const PlanPtr& below,
                                       const std::vector<ExprPtr>& conjuncts, const std::vector<ExprPtr>& rest,
                                       const std::vector<ExprPtr>& moved) {
    const auto* f = below->as<plan::Filter>();
    const auto* w = f ? f->input->as<plan::Window>() : nullptr;
    if (!w || moved.size() != 1 || bare_star_ || stars_.count(a.alias.to_string())) return nullptr;
    const bool first_per_partition = first_row_per_partition(*f);
    PlanPtr limited = first_per_partition ? w->input : rank_filter_as_limit(*f);
    if (!limited) return nullptr;
    const std::size_t computed = w->input->schema().size();
    std::map<std::string, int> local;  // the derived table's columns as the moved conditions read them
    for (const auto& c : conjuncts)
      for (const auto& x : expr_columns(*c)) ++local[column_key(x)];
    for (const auto& c : rest)  // still read above
      for (const auto& x : expr_columns(*c)) --local[column_key(x)];
    std::vector<ExprPtr> kept;
    const PlanSchema& outputs = a.input->schema();
    for (std::size_t i = 0; i < proj.exprs.size(); ++i) {
      const auto& e = proj.exprs[i];
      if (e->is<Wildcard>() || i >= outputs.size()) return nullptr;
      bool reads_rank = false;
      for (const auto& x : expr_columns(*e))
        if (auto at = f->input->schema().find(x.relation, x.name); at && *at >= computed) reads_rank = true;
      if (!reads_rank) {
        kept.push_back(e);
        continue;
      }
      const std::string key = a.alias.to_string() + "." + outputs.at(i).field.name();
      const auto all = refs_.find(key);
      const int total = all == refs_.end() ? 0 : all->second;
      const int here = local.count(key) ? local.at(key) : 0;
      if (total > here) return nullptr;
    }
    if (kept.empty() || kept.size() == proj.exprs.size()) return nullptr;
    if (first_per_partition) {
      // The first row of each partition by an order that tells its rows apart: DISTINCT ON the
      // partition's keys, ordered by them and then by that order.
      const auto* fn = strip_aliases(w->window_exprs[0])->as<WindowFunction>();
      std::vector<SortExpr> order;
      for (const auto& k : fn->partition_by) order.push_back(SortExpr{k, true, false});
      order.insert(order.end(), fn->order_by.begin(), fn->order_by.end());
      PlanPtr picked = value_or_null(make_distinct_on(w->input, fn->partition_by, std::move(kept), std::move(order)));
      if (!picked) return nullptr;
      if (PlanPtr trimmed = without_undeciding_keys(picked)) picked = std::move(trimmed);
      return value_or_null(make_subquery_alias(picked, a.alias));
    }
    PlanPtr pruned = value_or_null(make_projection(limited, std::move(kept)));
    return pruned ? value_or_null(make_subquery_alias(pruned, a.alias)) : nullptr;
  }

  PlanPtr pushed_into_derived_table(const PlanPtr& alias_node, std::vector<ExprPtr>& conjuncts) {
    const auto* a = alias_node->as<plan::SubqueryAlias>();
    const auto* proj = a->input->as<plan::Projection>();
    // Below a DISTINCT too, for the tests it leaves alone.
    const auto* distinct = a->input->as<plan::Distinct>();
    if (distinct && distinct->form == plan::Distinct::Form::All) proj = distinct->input->as<plan::Projection>();
    if (!proj) return nullptr;
    std::vector<ExprPtr> fields;
    for (const auto& e : proj->exprs) {
      if (const auto* w = e->as<Wildcard>()) {
        auto expanded = expand_wildcard(*w, *proj->input);
        if (!expanded) return nullptr;
        for (const auto& f : *expanded) fields.push_back(f.qualifier ? col(*f.qualifier, f.field.name()) : col(f.field.name()));
      } else {
        fields.push_back(strip_aliases(e));
      }
    }
    if (fields.size() != alias_node->schema().size()) return nullptr;
    std::vector<ExprPtr> moved, rest;
    for (const auto& c : conjuncts) {
      if (has_subquery(c) || has_outer_reference(c) || (distinct && !tests_as_distinct_compares(c))) {
        rest.push_back(c);
        continue;
      }
      bool ok = true;
      auto r = transform_up(c, [&](const ExprPtr& n) -> planner::Result<ExprPtr> {
        const auto* col_ = n->as<Column>();
        if (!col_) return n;
        auto at = alias_node->schema().find(col_->relation, col_->name);
        if (!at || has_subquery(fields[*at])) {
          ok = false;
          return n;
        }
        return fields[*at];
      });
      (ok && r ? moved : rest).push_back(ok && r ? *r : c);
    }
    if (moved.empty()) return nullptr;
    PlanPtr below = value_or_null(make_filter(proj->input, conjunction(moved)));
    if (!below) return nullptr;
    if (!distinct)
      if (PlanPtr r = rank_filter_in_derived_table(*a, *proj, below, conjuncts, rest, moved)) {
        conjuncts = std::move(rest);
        return r;
      }
    // Over a grouping the moved conditions are a HAVING: those on its keys go below it.
    if (const auto* f = below->as<plan::Filter>())
      if (PlanPtr r = having_on_keys_as_where(*f)) below = rebuild(r);
    if (const auto* f = below->as<plan::Filter>())
      if (PlanPtr r = filter_forms(*f)) below = r;
    PlanPtr p = with_inputs(distinct ? *distinct->input : *a->input, {below});
    if (p && distinct) p = make_distinct(p);
    PlanPtr out = p ? value_or_null(make_subquery_alias(p, a->alias)) : nullptr;
    if (out) conjuncts = std::move(rest);
    return out;
  }

  const schema::SchemaDefinition& schema_;
  SqlDialect dialect_;
 public:
  bool keep_unread_joins_ = false;
  bool retold_ = false;
  std::size_t counted_set_operations_ = 0;

 private:
  PrimaryKeyMap pks_;
  std::map<std::string, int> refs_;
  std::set<std::string> stars_;
  bool bare_star_ = false;
};

}  // namespace

PlanPtr standard_forms(const PlanPtr& plan, const schema::SchemaDefinition& schema, SqlDialect dialect,
                       JoinReading joins, bool* retold, std::size_t* counted_set_operations) {
  if (!plan) return plan;
  Forms f(plan, schema, dialect);
  f.keep_unread_joins_ = joins == JoinReading::AsWritten;
  std::optional<IntegerBoundsStep> steps;
  if (joins == JoinReading::Decide) steps.emplace();
  PlanPtr out = f.rebuild(plan);
  if (retold) *retold = f.retold_ || (steps && steps->stepped());
  if (counted_set_operations) *counted_set_operations = f.counted_set_operations_;
  return out;
}

}  // namespace quorlane::equivalence
