// ORDER BY of a SELECT (output names and positions, expressions over the input kept as hidden
// columns), DISTINCT and DISTINCT ON, and the projection that ends the SELECT.
#include <algorithm>

#include "base/unicode.hpp"
#include "engine/gsp/printer.hpp"
#include "engine/planner/binder/binder_impl.hpp"

namespace quorlane::planner::bind {

Result<std::optional<std::int64_t>> Binder::key_place(const gsp::Expr& e, std::string_view clause,
                                                     bool grouping) const {
  const KeyReading r = read_key(e, options_);
  if (r.kind == KeyReading::Kind::TooWide)
    return fail(PlanError::make(Msg::position_too_wide, clause, gsp::to_sql(e)));
  if (r.kind == KeyReading::Kind::Literal &&
      (grouping ? options_.literal_group_keys_refused : options_.literal_order_keys_refused))
    return fail(PlanError::make(Msg::literal_key, clause));
  if (r.kind == KeyReading::Kind::Place) return std::optional<std::int64_t>(r.place);
  return std::optional<std::int64_t>();
}

Result<void> Binder::order_by_clause(SelectState& st, std::span<const gsp::OrderByItem> order_by) {
  QL_BIND_TRY(columns, outputs(st));
  // A bare name is matched against the outputs below; an alias inside an expression only where
  // the dialect reads one there.
  ExprEnv env{&st.scope, ExprContext::OrderBy, options_.aliases.order_by_expression ? &st.aliases : nullptr,
              &st.select.named_windows};
  for (const gsp::OrderByItem& item : order_by) {
    OrderKey k;
    k.asc = item.asc.value_or(true);
    k.nulls_first = item.nulls_first.value_or(options_.default_nulls_first(k.asc));
    k.nulls_written = item.nulls_first.has_value();
    QL_BIND_TRY(n, key_place(item.expr, "ORDER BY", false));
    if (n) {
      if (!position_in_range(*n, columns.size()))
        return fail(PlanError::make(Msg::position_out_of_range, "ORDER BY", *n, columns.size()));
      k.output = static_cast<std::size_t>(*n - 1);
    } else if (const auto* id = item.expr.as<gsp::Identifier>()) {
      // A bare name is an output column first, then an input column.
      const std::string name = name_of(id->ident);
      // Where names meet in any letter case, an output's name does too, the exact one first.
      const std::string lower = base::to_lower_full(name);
      const auto names_it = [&](const std::string& output, bool exact) {
        return output == name || (!exact && options_.names_ignore_case && base::to_lower_full(output) == lower);
      };
      if (options_.order_names != OrderNames::Ambiguous)
        for (bool exact : {true, false})
          for (std::size_t i = 0; i < columns.size() && !k.output; ++i)
            if (names_it(columns[i].name, exact) &&
                (columns[i].aliased || (options_.order_names == OrderNames::AliasesOnly && columns[i].wildcard)))
              k.output = i;
      for (std::size_t i = 0; i < columns.size() && options_.order_names != OrderNames::AliasesOnly; ++i) {
        if (!names_it(columns[i].name, false) || k.output == i) continue;
        if (k.output && !equal(*columns[*k.output].expr, *columns[i].expr)) {
          if (options_.order_names == OrderNames::FirstAlias && columns[*k.output].aliased) break;
          return fail(PlanError::ambiguous_reference(std::nullopt, name));
        }
        if (!k.output) k.output = i;
      }
    }
    if (!k.output) {
      QL_BIND_TRY(b, expr(item.expr, env));
      for (std::size_t i = 0; i < columns.size() && !k.output; ++i)
        if (equal(*columns[i].expr, *b.expr)) k.output = i;
      if (!k.output) k.expr = std::move(b.expr);
    }
    st.order.push_back(std::move(k));
  }
  st.has_order = true;
  return {};
}

Result<void> Binder::distinct_on_clause(SelectState& st) {
  if (!st.select.distinct || st.select.distinct->kind != gsp::Distinct::Kind::On) return {};
  ExprEnv env{&st.scope, ExprContext::DistinctOn, &st.aliases, &st.select.named_windows};
  for (const gsp::Expr& e : st.select.distinct->on) {
    QL_BIND_TRY(n, key_place(e, "DISTINCT ON", false));
    if (n) {
      QL_BIND_TRY(columns, outputs(st));
      if (!position_in_range(*n, columns.size()))
        return fail(PlanError::make(Msg::position_out_of_range, "DISTINCT ON", *n, columns.size()));
      st.distinct_on.push_back(columns[static_cast<std::size_t>(*n - 1)].expr);
      continue;
    }
    QL_BIND_TRY(b, expr(e, env));
    st.distinct_on.push_back(std::move(b.expr));
  }
  return {};
}

namespace {

// The sort keys of an ORDER BY over a projection of `width` outputs followed by the hidden values:
// an output by its place, a hidden value by where it stands after them.
std::vector<SortExpr> sort_keys(const std::vector<OrderKey>& order, const std::vector<ExprPtr>& hidden,
                                std::size_t width, const LogicalPlan& plan) {
  std::vector<SortExpr> sorts;
  for (const OrderKey& k : order) {
    std::size_t i = 0;
    if (k.output) {
      i = *k.output;
    } else {
      while (!equal(*hidden[i], *k.expr)) ++i;
      i += width;
    }
    sorts.push_back(SortExpr{column_of(plan.schema().at(i)), k.asc, k.nulls_first, k.nulls_written});
  }
  return sorts;
}

// The sort keys before every ON key is sorted on are ON keys; an ORDER BY that stops sooner
// leaves the rest to the engine.
const Expr& unaliased(const Expr& e) {
  const Expr* x = &e;
  while (const auto* a = x->as<Alias>()) x = a->expr.get();
  return *x;
}

Result<void> on_keys_lead(const std::vector<ExprPtr>& on, const std::vector<SortExpr>& sort) {
  std::vector<bool> sorted(on.size(), false);
  for (const SortExpr& s : sort) {
    if (std::find(sorted.begin(), sorted.end(), false) == sorted.end()) break;
    bool key = false;
    for (std::size_t i = 0; i < on.size(); ++i)
      if (equal(unaliased(*on[i]), unaliased(*s.expr))) sorted[i] = key = true;
    if (!key) return fail(PlanError::make(Msg::distinct_on_order, display(unaliased(*s.expr))));
  }
  return {};
}

}  // namespace

Result<PlanPtr> Binder::finish_select(SelectState& st) {
  const gsp::Distinct* d = st.select.distinct ? &*st.select.distinct : nullptr;
  const bool distinct = d && d->kind == gsp::Distinct::Kind::Distinct;
  // A wildcard over the input of a Window would also show the window's columns.
  if (st.windowed) QL_BIND_CHECK(expand_wildcards(st));
  std::vector<ExprPtr> exprs;
  exprs.reserve(st.items.size());
  for (const BoundItem& item : st.items) {
    if (item.wildcard) exprs.push_back(item.wildcard_expr);
    else exprs.push_back(item.alias ? alias(item.value.expr, *item.alias) : item.value.expr);
  }
  if (d && d->kind == gsp::Distinct::Kind::On) {
    // DISTINCT ON keeps its ordering in its own node: which row of each group is kept.
    std::optional<std::vector<SortExpr>> sort;
    if (st.has_order) {
      QL_BIND_TRY(columns, outputs(st));
      sort.emplace();
      for (const OrderKey& k : st.order) sort->push_back(SortExpr{k.output ? columns[*k.output].expr : k.expr, k.asc, k.nulls_first, k.nulls_written});
      if (options_.distinct_on_leads_order) QL_BIND_CHECK(on_keys_lead(st.distinct_on, *sort));
    }
    return make_distinct_on(st.plan, st.distinct_on, std::move(exprs), std::move(sort));
  }
  UniqueExprs hidden;
  for (const OrderKey& k : st.order)
    if (k.expr) hidden.add(k.expr);
  if (distinct && !hidden.empty()) {
    if (!options_.distinct_order_hidden)
      return fail(PlanError::make(Msg::distinct_order_by, display(*hidden.items().front())));
    return distinct_hidden_order(st, std::move(exprs), hidden.items());
  }
  exprs.insert(exprs.end(), hidden.items().begin(), hidden.items().end());
  QL_BIND_TRY(plan, make_projection(st.plan, std::move(exprs)));
  const std::size_t width = plan->schema().size() - hidden.items().size();
  if (distinct) plan = make_distinct(std::move(plan));
  if (st.has_order) {
    QL_BIND_TRY(sorted, make_sort(plan, sort_keys(st.order, hidden.items(), width, *plan)));
    plan = std::move(sorted);
  }
  if (!hidden.empty()) {
    std::vector<ExprPtr> keep;
    for (std::size_t i = 0; i < width; ++i) keep.push_back(column_of(plan->schema().at(i)));
    QL_BIND_TRY(trimmed, make_projection(std::move(plan), std::move(keep)));
    plan = std::move(trimmed);
  }
  return plan;
}

// The distinct rows in the order of values outside them: sorted on the input's rows with the
// hidden values beside the select list, then made distinct. Which row of a distinct row gives
// its sort value is the engine's choice, as it is there.
Result<PlanPtr> Binder::distinct_hidden_order(SelectState& st, std::vector<ExprPtr> exprs,
                                              const std::vector<ExprPtr>& hidden) {
  const std::size_t width = exprs.size();
  exprs.insert(exprs.end(), hidden.begin(), hidden.end());
  QL_BIND_TRY(plan, make_projection(st.plan, std::move(exprs)));
  QL_BIND_TRY(sorted, make_sort(plan, sort_keys(st.order, hidden, width, *plan)));
  std::vector<ExprPtr> keep;
  for (std::size_t i = 0; i < width; ++i) keep.push_back(column_of(sorted->schema().at(i)));
  QL_BIND_TRY(trimmed, make_projection(std::move(sorted), std::move(keep)));
  return make_distinct(std::move(trimmed));
}

}  // namespace quorlane::planner::bind
