// GROUP BY (positions, output names, grouping sets), HAVING, the Aggregate node with the calls
// pulled out of the clauses above it, and the check that every column above it is grouped.
#include "base/ascii.hpp"
#include "engine/planner/binder/binder_impl.hpp"
#include "engine/planner/plan/utils.hpp"

namespace quorlane::planner::bind {

namespace {

using Sets = std::vector<std::vector<ExprPtr>>;

// Every combination of one option from each list, members concatenated in order.
Sets product(const Sets& acc, const Sets& options) {
  Sets out;
  out.reserve(acc.size() * options.size());
  for (const auto& a : acc)
    for (const auto& o : options) {
      std::vector<ExprPtr> set = a;
      set.insert(set.end(), o.begin(), o.end());
      out.push_back(std::move(set));
    }
  return out;
}

// ROLLUP (a, b): (a, b), (a), (); CUBE (a, b): every subset.
Sets rollup_sets(const Sets& elements) {
  Sets out;
  for (std::size_t k = elements.size() + 1; k-- > 0;) {
    std::vector<ExprPtr> set;
    for (std::size_t i = 0; i < k; ++i) set.insert(set.end(), elements[i].begin(), elements[i].end());
    out.push_back(std::move(set));
  }
  return out;
}

Sets cube_sets(const Sets& elements) {
  Sets out;
  const std::size_t n = elements.size();
  for (std::size_t mask = (std::size_t{1} << n); mask-- > 0;) {
    std::vector<ExprPtr> set;
    for (std::size_t i = 0; i < n; ++i)
      if (mask & (std::size_t{1} << (n - 1 - i))) set.insert(set.end(), elements[i].begin(), elements[i].end());
    out.push_back(std::move(set));
  }
  return out;
}

// The distinct grouping members in the order the Aggregate lists their fields.
std::vector<ExprPtr> grouping_members(const std::vector<ExprPtr>& group_exprs) {
  std::vector<ExprPtr> out;
  for (const ExprPtr& g : group_exprs) {
    const auto* set = g->as<GroupingSet>();
    if (!set) {
      out.push_back(g);
      continue;
    }
    for (const auto& s : set->sets)
      for (const ExprPtr& e : s)
        if (std::none_of(out.begin(), out.end(), [&](const ExprPtr& m) { return equal(*m, *e); })) out.push_back(e);
  }
  return out;
}

// Each set's members once, and each set once whatever the order of its members, the first
// occurrence kept.
Sets distinct_sets(Sets sets) {
  const auto has = [](const std::vector<ExprPtr>& set, const ExprPtr& e) {
    return std::any_of(set.begin(), set.end(), [&](const ExprPtr& m) { return equal(*m, *e); });
  };
  Sets out;
  for (const auto& set : sets) {
    std::vector<ExprPtr> members;
    for (const ExprPtr& e : set)
      if (!has(members, e)) members.push_back(e);
    const bool seen = std::any_of(out.begin(), out.end(), [&](const std::vector<ExprPtr>& o) {
      return o.size() == members.size() && std::all_of(members.begin(), members.end(), [&](const ExprPtr& e) {
               return has(o, e);
             });
    });
    if (!seen) out.push_back(std::move(members));
  }
  return out;
}

// The input columns the clauses above an aggregation read outside its grouping and its
// aggregate calls, once each in order of appearance, when exactly one of the calls is a MIN
// or a MAX; none otherwise.
std::vector<Column> bare_columns(const SelectState& st, const std::vector<ExprPtr>& members,
                                 const std::vector<ExprPtr>& aggregates, bool anywhere) {
  std::size_t extremes = 0;
  for (const ExprPtr& a : aggregates) {
    const auto* f = a->as<AggregateFunction>();
    const std::string name = f && f->func ? base::ascii_lower(f->func->name()) : std::string();
    if (name == "min" || name == "max") ++extremes;
  }
  if (extremes != 1 && !anywhere) return {};
  // Grouped expressions and the calls read nothing of the input above the aggregation.
  Replacements known;
  for (const ExprPtr& m : members) known.add(m, lit(ScalarValue()));
  for (const ExprPtr& a : aggregates) known.add(a, lit(ScalarValue()));
  std::vector<Column> out;
  const auto take = [&](const ExprPtr& e) {
    if (!e) return;
    for (const Column& c : expr_columns(*replace_top_down(e, known)))
      if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
  };
  for (const BoundItem& item : st.items) take(item.value.expr);
  if (st.having) take(st.having->expr);
  if (st.qualify) take(st.qualify->expr);
  for (const OrderKey& k : st.order) take(k.expr);
  for (const ExprPtr& e : st.distinct_on) take(e);
  return out;
}

// A column HAVING reads outside the grouping and the aggregates must be an item of the select
// list itself (or stand for one by its alias): elsewhere it is not found there.
Result<void> having_columns_selected(const SelectState& st, const std::vector<ExprPtr>& members,
                                     const std::vector<ExprPtr>& aggregates) {
  Replacements known;
  for (const ExprPtr& m : members) known.add(m, lit(ScalarValue()));
  for (const ExprPtr& a : aggregates) known.add(a, lit(ScalarValue()));
  for (const Column& c : expr_columns(*replace_top_down(st.having->expr, known))) {
    const bool selected = std::any_of(st.items.begin(), st.items.end(), [&](const BoundItem& item) {
      const auto* own = item.value.expr ? item.value.expr->as<Column>() : nullptr;
      return own && *own == c;
    });
    if (!selected) return fail(PlanError::field_not_found(c.relation, c.name, {}));
  }
  return {};
}

// The tables of one query level (under its joins and filters, aliased or not; no derived table)
// whose key columns are all plain grouping members: each group is one row of such a table.
std::vector<TableReference> keyed_relations(const LogicalPlan& from, const std::vector<ExprPtr>& members) {
  const auto grouped = [&](const TableReference& q, const std::string& name) {
    return std::any_of(members.begin(), members.end(), [&](const ExprPtr& m) {
      const auto* c = m->as<Column>();
      return c && c->relation && c->relation->resolved_eq(q) && c->name == name;
    });
  };
  std::vector<TableReference> out;
  const auto judge = [&](const TableReference& q, const plan::TableScan& scan) {
    if (!scan.source) return;
    const std::vector<std::string>& key = scan.source->schema()->key;
    if (!key.empty() && std::all_of(key.begin(), key.end(), [&](const std::string& k) { return grouped(q, k); }))
      out.push_back(q);
  };
  std::vector<const LogicalPlan*> todo{&from};
  while (!todo.empty()) {
    const LogicalPlan* p = todo.back();
    todo.pop_back();
    if (const auto* scan = p->as<plan::TableScan>()) {
      judge(scan->table_name, *scan);
    } else if (const auto* a = p->as<plan::SubqueryAlias>()) {
      if (const auto* under = a->input->as<plan::TableScan>()) judge(a->alias, *under);
    } else if (p->is<plan::Join>() || p->is<plan::Filter>()) {
      for (const PlanPtr& in : p->inputs()) todo.push_back(in.get());
    }
  }
  return out;
}

Result<void> check_grouped(const ExprPtr& e, const PlanSchema& grouped) {
  for (const Column& c : expr_columns(*e))
    if (!grouped.find(c.relation, c.name)) return fail(PlanError::make(Msg::ungrouped_expression, c.flat_name()));
  return {};
}

}  // namespace

Result<ExprPtr> Binder::group_item(const gsp::Expr& e, SelectState& st, const ExprEnv& env,
                                   std::optional<std::vector<OutputColumn>>& columns) {
  ExprPtr out;
  QL_BIND_TRY(n, key_place(e, "GROUP BY", true));
  if (n) {
    if (!columns) {
      QL_BIND_TRY(c, outputs(st));
      columns = std::move(c);
    }
    if (!position_in_range(*n, columns->size()))
      return fail(PlanError::make(Msg::position_out_of_range, "GROUP BY", *n, columns->size()));
    out = (*columns)[static_cast<std::size_t>(*n - 1)].expr;
  } else if (const auto* id = e.as<gsp::Identifier>(); id && options_.group_names_output_first) {
    // The select list's items by their names first, then the input's columns.
    if (!columns) {
      QL_BIND_TRY(c, outputs(st));
      columns = std::move(c);
    }
    // The exact name first, then (where names meet in any case) one in another case; two items
    // of the name that differ leave it ambiguous.
    const std::string name = name_of(id->ident);
    for (bool exact : {true, false})
      for (const OutputColumn& c : *columns)
        if (!out && (c.name == name || (!exact && same_output_name(c.name, name)))) out = c.expr;
    for (const OutputColumn& c : *columns)
      if (out && same_output_name(c.name, name) && !equal(*out, *c.expr))
        return fail(PlanError::ambiguous_reference(std::nullopt, name));
    if (!out) {
      QL_BIND_TRY(b, expr(e, env));
      out = std::move(b.expr);
    }
  } else {
    // An alias inside an expression only where the dialect reads one there.
    ExprEnv item_env = env;
    if (!e.as<gsp::Identifier>() && !options_.aliases.group_by_expression) item_env.aliases = nullptr;
    QL_BIND_TRY(b, expr(e, item_env));
    out = std::move(b.expr);
  }
  // An output name or position may stand for an aggregate or a window call.
  if (contains_aggregate(*out)) return fail(PlanError::make(Msg::aggregate_in_clause, "GROUP BY"));
  if (contains_window(*out)) return fail(PlanError::make(Msg::window_in_clause, "GROUP BY"));
  return out;
}

Result<void> Binder::group_by_clause(SelectState& st) {
  if (!st.select.group_by) return {};
  const gsp::GroupBy& gb = *st.select.group_by;
  // WITH ROLLUP and WITH CUBE make the whole list one ROLLUP or CUBE; WITH TOTALS adds no set.
  std::optional<GroupingSet::Kind> suffix;
  for (const std::string& m : gb.modifiers) {
    if (m == "WITH TOTALS") continue;
    const auto kind = m == "WITH ROLLUP" ? GroupingSet::Kind::Rollup
                      : m == "WITH CUBE" ? GroupingSet::Kind::Cube
                                         : GroupingSet::Kind::GroupingSets;
    if (kind == GroupingSet::Kind::GroupingSets || suffix || gb.all || gb.exprs.empty() || gb.grouping_sets)
      return fail(PlanError::make(Msg::unsupported_expression, "GROUP BY " + m + (gb.grouping_sets ? " with GROUPING SETS" : "")));
    suffix = kind;
  }
  if (gb.all && gb.grouping_sets)
    return fail(PlanError::make(Msg::unsupported_expression, "GROUP BY ALL with GROUPING SETS"));
  ExprEnv env{&st.scope, ExprContext::GroupBy, &st.aliases, &st.select.named_windows};
  std::optional<std::vector<OutputColumn>> columns;  // the select list's, when a position needs them
  if (gb.all) {
    // Every output that holds no aggregate call is a grouping key.
    QL_BIND_TRY(outs, outputs(st));
    for (const OutputColumn& c : outs) {
      if (contains_aggregate(*c.expr)) continue;
      if (contains_window(*c.expr)) return fail(PlanError::make(Msg::window_in_clause, "GROUP BY"));
      st.group_exprs.push_back(c.expr);
    }
    return {};
  }
  const auto members = [&](const std::vector<std::vector<gsp::Expr>>& sets) -> Result<Sets> {
    Sets out;
    for (const auto& set : sets) {
      std::vector<ExprPtr> bound;
      for (const gsp::Expr& m : set) {
        QL_BIND_TRY(b, group_item(m, st, env, columns));
        bound.push_back(std::move(b));
      }
      out.push_back(std::move(bound));
    }
    return out;
  };
  // A GROUPING SETS after the list groups by the sets it lists; the list names the columns they
  // draw on, and is bound first so that its faults come first.
  if (gb.grouping_sets) {
    for (const gsp::Expr& e : gb.exprs) {
      if (e.as<gsp::GroupingSets>() || e.as<gsp::Rollup>() || e.as<gsp::Cube>())
        return fail(PlanError::make(Msg::unsupported_expression, "grouping sets inside GROUP BY ... GROUPING SETS"));
      QL_BIND_CHECK(group_item(e, st, env, columns));
    }
    const auto* listed = gb.grouping_sets->as<gsp::GroupingSets>();
    if (!listed) return fail(PlanError::make(Msg::unsupported_expression, "GROUP BY modifiers"));
    QL_BIND_TRY(sets, members(listed->sets));
    if (gb.distinct) sets = distinct_sets(std::move(sets));
    st.group_exprs = {grouping_set(GroupingSet::Kind::GroupingSets, std::move(sets))};
    return {};
  }
  // Each item as the grouping sets it contributes; a plain item is one set of itself.
  std::vector<std::pair<GroupingSet::Kind, Sets>> constructs;
  std::vector<Sets> options;
  std::vector<ExprPtr> plain;
  if (suffix) {
    Sets elements;
    for (const gsp::Expr& e : gb.exprs) {
      if (e.as<gsp::GroupingSets>() || e.as<gsp::Rollup>() || e.as<gsp::Cube>())
        return fail(PlanError::make(Msg::unsupported_expression, "grouping sets inside GROUP BY ... WITH ROLLUP or CUBE"));
      QL_BIND_TRY(b, group_item(e, st, env, columns));
      elements.push_back({std::move(b)});
    }
    if (*suffix == GroupingSet::Kind::Cube && elements.size() > 12)
      return fail(PlanError::make(Msg::unsupported_expression, "CUBE of more than 12 elements"));
    options.push_back(*suffix == GroupingSet::Kind::Rollup ? rollup_sets(elements) : cube_sets(elements));
    constructs.emplace_back(*suffix, std::move(elements));
  }
  for (const gsp::Expr& e : suffix ? std::span<const gsp::Expr>() : std::span<const gsp::Expr>(gb.exprs)) {
    // () is the empty grouping set: alone it groups all rows into one (even none), beside other
    // items it adds no key.
    if (const auto* t = e.as<gsp::Tuple>(); t && t->items.empty()) continue;
    std::optional<GroupingSet::Kind> kind;
    const std::vector<std::vector<gsp::Expr>>* sets = nullptr;
    if (const auto* g = e.as<gsp::GroupingSets>()) kind = GroupingSet::Kind::GroupingSets, sets = &g->sets;
    if (const auto* g = e.as<gsp::Rollup>()) kind = GroupingSet::Kind::Rollup, sets = &g->sets;
    if (const auto* g = e.as<gsp::Cube>()) kind = GroupingSet::Kind::Cube, sets = &g->sets;
    if (!kind) {
      QL_BIND_TRY(b, group_item(e, st, env, columns));
      // A key given twice (GROUP BY a, a; a name and its position) groups once.
      if (std::any_of(plain.begin(), plain.end(), [&](const ExprPtr& k) { return equal(*k, *b); })) continue;
      plain.push_back(b);
      options.push_back(Sets{{std::move(b)}});
      continue;
    }
    QL_BIND_TRY(bound, members(*sets));
    if (*kind == GroupingSet::Kind::Cube && bound.size() > 12)
      return fail(PlanError::make(Msg::unsupported_expression, "CUBE of more than 12 elements"));
    options.push_back(*kind == GroupingSet::Kind::Rollup ? rollup_sets(bound)
                      : *kind == GroupingSet::Kind::Cube ? cube_sets(bound)
                                                         : bound);
    constructs.emplace_back(*kind, std::move(bound));
  }
  if (constructs.empty()) {
    st.group_exprs = std::move(plain);
    return {};
  }
  // A lone ROLLUP or CUBE of single expressions keeps its form; anything else is spelled out.
  if (constructs.size() == 1 && plain.empty() && !gb.distinct) {
    auto& [kind, sets] = constructs.front();
    const bool singles = std::all_of(sets.begin(), sets.end(), [](const auto& s) { return s.size() == 1; });
    if (kind == GroupingSet::Kind::GroupingSets) {
      st.group_exprs = {grouping_set(kind, std::move(sets))};
      return {};
    }
    if (singles) {
      std::vector<ExprPtr> list;
      for (auto& s : sets) list.push_back(std::move(s.front()));
      st.group_exprs = {grouping_set(kind, {std::move(list)})};
      return {};
    }
  }
  Sets acc{{}};
  for (const Sets& o : options) acc = product(acc, o);
  if (gb.distinct) acc = distinct_sets(std::move(acc));
  st.group_exprs = {grouping_set(GroupingSet::Kind::GroupingSets, std::move(acc))};
  return {};
}

Result<void> Binder::having_clause(SelectState& st) {
  if (!st.select.having) return {};
  ExprEnv env{&st.scope, ExprContext::Having, options_.aliases.having ? &st.aliases : nullptr,
              &st.select.named_windows};
  env.aliases_first = options_.aliases.having_first;
  QL_BIND_TRY(p, predicate(*st.select.having, env));
  st.having = std::move(p);
  return {};
}

Result<void> Binder::aggregate(SelectState& st) {
  UniqueExprs calls;
  collect_from_clauses(st, true, collect_aggregates, calls);
  if (calls.empty() && !st.select.group_by && !st.having) return {};
  if (st.having && !st.select.group_by && options_.having_needs_aggregation) {
    // The select list alone makes the query an aggregate one there, not HAVING's own calls.
    UniqueExprs listed;
    for (const BoundItem& item : st.items)
      if (item.value.expr) collect_aggregates(item.value.expr, listed);
    if (listed.empty()) return fail(PlanError::make(Msg::having_without_aggregation));
  }

  QL_BIND_CHECK(expand_wildcards(st));
  std::vector<ExprPtr> aggregates = calls.items();
  const std::vector<ExprPtr> members = grouping_members(st.group_exprs);
  // Beside exactly one MIN or MAX, a column outside the grouping is the value of the row that
  // call picks; where the dialect takes a bare column anywhere, it is some row's value of the
  // group. Either is planned as that row's value, an aggregate of its own.
  if (options_.bare_columns_anywhere && options_.having_reads_selected_columns && st.having)
    QL_BIND_CHECK(having_columns_selected(st, members, aggregates));
  if (options_.bare_columns_beside_min_max || options_.bare_columns_anywhere) {
    for (const Column& c : bare_columns(st, members, aggregates, options_.bare_columns_anywhere)) {
      const AggregateUdfPtr first = session_.aggregate_function("first_value");
      if (!first) break;
      aggregates.push_back(planner::aggregate(first, {col(c)}));
    }
  }
  // A column of a table whose whole key is grouped has one value in each group: the dialect
  // that knows it (PostgreSQL) takes it ungrouped, planned as that row's value.
  else if (options_.grouped_keys_determine && !(st.select.group_by && st.select.group_by->grouping_sets)) {
    const std::vector<TableReference> keyed = keyed_relations(*st.plan, members);
    const AggregateUdfPtr first = keyed.empty() ? nullptr : session_.aggregate_function("first_value");
    if (first)
      for (const Column& c : bare_columns(st, members, aggregates, true))
        if (c.relation && std::any_of(keyed.begin(), keyed.end(), [&](const TableReference& k) { return *c.relation == k; }))
          aggregates.push_back(planner::aggregate(first, {col(c)}));
  }
  QL_BIND_TRY(plan, make_aggregate(st.plan, st.group_exprs, aggregates));
  const PlanSchema& out = plan->schema();
  Replacements r;
  for (std::size_t i = 0; i < members.size(); ++i) r.add(members[i], column_of(out.at(i)));
  for (std::size_t j = 0; j < calls.items().size(); ++j) r.add(calls.items()[j], column_of(out.at(members.size() + j)));
  for (std::size_t j = calls.items().size(); j < aggregates.size(); ++j)
    r.add(aggregates[j]->as<AggregateFunction>()->args.front(), column_of(out.at(members.size() + j)));

  // Above the Aggregate only its fields exist: whatever is left of the input must be grouped.
  for (BoundItem& item : st.items) {
    item.value.expr = replace_top_down(item.value.expr, r);
    QL_BIND_CHECK(check_grouped(item.value.expr, out));
  }
  if (st.having) {
    st.having->expr = replace_top_down(st.having->expr, r);
    QL_BIND_CHECK(check_grouped(st.having->expr, out));
  }
  if (st.qualify) {
    st.qualify->expr = replace_top_down(st.qualify->expr, r);
    QL_BIND_CHECK(check_grouped(st.qualify->expr, out));
  }
  for (OrderKey& k : st.order) {
    if (!k.expr) continue;
    k.expr = replace_top_down(k.expr, r);
    QL_BIND_CHECK(check_grouped(k.expr, out));
  }
  for (ExprPtr& e : st.distinct_on) {
    e = replace_top_down(e, r);
    QL_BIND_CHECK(check_grouped(e, out));
  }
  st.plan = std::move(plan);
  st.aggregated = true;
  return {};
}

Result<void> Binder::having_filter(SelectState& st) {
  if (!st.having) return {};
  QL_BIND_TRY(plan, make_filter(st.plan, st.having->expr));
  st.plan = std::move(plan);
  return {};
}

}  // namespace quorlane::planner::bind
