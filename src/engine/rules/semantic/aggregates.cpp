// The aggregation rules: aggregates mixed with plain columns and no grouping, aggregates in a
// WHERE filter, and SUM or COUNT of a parent's columns after a join fans it out to its children.
#include <algorithm>
#include <string>
#include <type_traits>
#include <vector>

#include "base/ascii.hpp"

#include "engine/planner/plan/function.hpp"
#include "engine/planner/plan/table_provider.hpp"
#include "engine/rules/semantic/fanout.hpp"
#include "engine/rules/semantic/helpers.hpp"
#include "engine/rules/semantic/rule_checks.hpp"
#include "engine/text/function_classes.hpp"
#include "engine/validate/binding.hpp"

namespace quorlane::rules::semantic {
namespace {

bool is_plain_column(const pl::Expr& e) {
  const pl::Expr* x = &e;
  while (const auto* a = x->as<pl::Alias>()) x = a->expr.get();
  return x->is<pl::Column>();
}

std::string joined_display(const std::vector<pl::ExprPtr>& exprs, bool (*keep)(const pl::Expr&)) {
  std::string out;
  for (const pl::ExprPtr& e : exprs) {
    if (!keep(*e)) continue;
    if (!out.empty()) out += ", ";
    out += pl::sql_display(*e);
  }
  return out;
}

// The aggregate call under aliases and casts.
const pl::AggregateFunction* aggregate_call(const pl::Expr& e) {
  return strip_casts(e, /*aliases=*/true).as<pl::AggregateFunction>();
}

// An aggregate over joined rows: an aggregate call of a grouping, or an aggregate a window
// computes over its partition (SUM(x) OVER (PARTITION BY k)).
struct Counted {
  std::string name;  // lower case
  const std::vector<pl::ExprPtr>& args;
  const std::vector<pl::SortExpr>& order_by;
  bool distinct;
};

// COUNT(*), and COUNT of a constant: the number of joined rows.
bool counts_joined_rows(const Counted& call) {
  if (call.name != "count") return false;
  if (call.args.empty()) return true;
  const auto* l = strip_casts(*call.args.front(), true).as<pl::Literal>();
  return call.args.size() == 1 && l && !l->value.is_null();
}

// The relations whose columns give an argument its values: of a CASE, those of its results
// (its conditions only choose between them); of anything else, all it reads.
std::set<std::size_t> value_relations(const pl::Expr& arg, const JoinFanout& fanout) {
  const pl::Expr& e = strip_casts(arg, true);
  const auto* c = e.as<pl::Case>();
  if (!c) return fanout.relations_read(e);
  std::set<std::size_t> out;
  const auto add = [&](const pl::ExprPtr& x) {
    if (!x) return;
    for (std::size_t r : value_relations(*x, fanout)) out.insert(r);
  };
  for (const pl::WhenThen& wt : c->when_then) add(wt.then);
  add(c->else_expr);
  return out;
}

// Each repeat of a row changes the call's value (a count, a sum, a list).
bool repeats_add(const Counted& call) { return text::aggregates_for(text::AggregateReader::Duplicated, call.name); }

// The call's value moves only when some rows are repeated more often than others (an average).
bool repeats_weigh(const Counted& call) { return text::aggregates_for(text::AggregateReader::Weighted, call.name); }

std::string lower_name(const pl::AggregateFunction& call) {
  return call.func ? base::ascii_lower(call.func->name()) : std::string();
}

// The tables under an aggregation's joins and filters (aliased or not) whose whole primary key
// it groups by: each group holds one row of such a table.
std::vector<pl::TableReference> keyed_groups(const std::vector<pl::ExprPtr>& groups, const pl::LogicalPlan& input) {
  const auto grouped = [&](const pl::TableReference& q, const std::string& name) {
    return std::any_of(groups.begin(), groups.end(), [&](const pl::ExprPtr& g) {
      const auto* c = strip_casts(*g, true).as<pl::Column>();
      return c && c->relation && c->relation->resolved_eq(q) && base::ascii_lower(c->name) == base::ascii_lower(name);
    });
  };
  std::vector<pl::TableReference> out;
  const auto judge = [&](const pl::TableReference& q, const pl::plan::TableScan& scan) {
    if (!scan.source) return;
    const std::vector<std::string>& key = scan.source->schema()->key;
    if (!key.empty() && std::all_of(key.begin(), key.end(), [&](const std::string& k) { return grouped(q, k); }))
      out.push_back(q);
  };
  std::vector<const pl::LogicalPlan*> todo{&input};
  while (!todo.empty()) {
    const pl::LogicalPlan* p = todo.back();
    todo.pop_back();
    if (!p) continue;
    if (const auto* scan = p->as<pl::plan::TableScan>()) {
      judge(scan->table_name, *scan);
    } else if (const auto* al = p->as<pl::plan::SubqueryAlias>()) {
      // A derived table joined beside others is read as its own joins.
      if (const auto* under = al->input->as<pl::plan::TableScan>()) judge(al->alias, *under);
      else todo.push_back(al->input.get());
    } else if (p->is<pl::plan::Join>() || p->is<pl::plan::Filter>() || p->is<pl::plan::Projection>() ||
               p->is<pl::plan::Sort>()) {
      for (const pl::PlanPtr& in : p->inputs()) todo.push_back(in.get());
    }
  }
  return out;
}

// The columns a grouped query reads outside its grouping and its aggregates, where the dialect
// takes them (SQLite, MariaDB): the planner gives each as the value of one row of its group.
// The value is that of some row, not of a row the query chose, unless the column's table has
// one row per group (its key is grouped) or SQLite takes it from the row its one MIN or MAX
// picks.
void report_bare_columns(const pl::plan::Aggregate& a, const Context& cx, Findings& out) {
  std::vector<const pl::Column*> bare;
  std::size_t extremes = 0;
  for (const pl::ExprPtr& e : a.aggr_exprs) {
    const pl::AggregateFunction* call = aggregate_call(*e);
    if (!call) continue;
    const std::string name = lower_name(*call);
    if (name == "min" || name == "max") ++extremes;
    if (name == "first_value" && call->args.size() == 1)
      if (const auto* c = call->args.front()->as<pl::Column>()) bare.push_back(c);
  }
  if (bare.empty() || (extremes == 1 && validate::binding_options(cx.schema.dialect).bare_columns_beside_min_max))
    return;
  const std::vector<pl::TableReference> keyed = keyed_groups(a.group_exprs, *a.input);
  std::string columns;
  for (const pl::Column* c : bare) {
    if (c->relation && std::any_of(keyed.begin(), keyed.end(), [&](const pl::TableReference& k) { return *c->relation == k; }))
      continue;
    if (!columns.empty()) columns += ", ";
    columns += c->flat_name();
  }
  if (columns.empty()) return;
  out.report(finding(RuleId::aggregate_without_group_by,
                     "Columns outside GROUP BY and outside any aggregate (" + columns +
                         ") take the value of an arbitrary row of each group",
                     "The database accepts a column that is neither grouped nor aggregated, and returns the value "
                     "of whichever row of the group it reads first. The value is not that of the row an aggregate "
                     "such as MAX picked, and it may change from run to run.",
                     "Add " + columns + " to GROUP BY, or aggregate it (MIN, MAX, ANY_VALUE)"));
}

// The relations whose row a subquery in the joins' conditions reads (EXISTS (... WHERE
// l2.k = l1.k)): the query asks about their rows one by one.
std::set<std::size_t> correlated_relations(const JoinFanout& fanout) {
  std::set<std::size_t> out;
  std::vector<const pl::LogicalPlan*> todo{&fanout.joined()};
  while (!todo.empty()) {
    const pl::LogicalPlan* n = todo.back();
    todo.pop_back();
    if (!n->is<pl::plan::Filter>() && !n->is<pl::plan::Join>()) continue;
    for (const pl::PlanPtr& sub : subquery_plans(*n))
      for (const pl::ExprPtr& ref : pl::outer_references(*sub))
        if (const auto* o = ref->as<pl::OuterReferenceColumn>())
          if (const auto r = fanout.relation_of(o->column)) out.insert(*r);
    for (const pl::PlanPtr& in : n->inputs()) todo.push_back(in.get());
  }
  return out;
}

}  // namespace

void run_aggregate_without_group_by(const Context& cx, Findings& out) {
  each_node(cx.plan, [&](const pl::LogicalPlan& n) {
    if (const auto* a = n.as<pl::plan::Aggregate>()) report_bare_columns(*a, cx, out);
  });
  each_node(cx.plan, [&](const pl::LogicalPlan& n) {
    const auto* p = n.as<pl::plan::Projection>();
    if (!p) return;
    bool has_aggregate = false, has_column = false;
    for (const pl::ExprPtr& e : p->exprs) {
      has_aggregate = has_aggregate || contains_aggregate(*e);
      has_column = has_column || is_plain_column(*e);
    }
    if (!has_aggregate || !has_column || has_aggregate_node(*p->input)) return;
    const std::string aggregates = joined_display(p->exprs, [](const pl::Expr& e) { return contains_aggregate(e); });
    const std::string columns = joined_display(p->exprs, is_plain_column);
    out.report(finding(RuleId::aggregate_without_group_by,
                       "Mixing aggregate functions (" + aggregates + ") with non-aggregated columns (" + columns +
                           ") without GROUP BY",
                       "When using aggregate functions like COUNT, SUM, AVG, etc., all non-aggregated columns in "
                       "SELECT must appear in GROUP BY. Without GROUP BY, the database may return arbitrary values "
                       "for the non-aggregated columns or raise an error.",
                       "Add GROUP BY " + columns));
  });
}

void run_where_vs_having(const Context& cx, Findings& out) {
  each_node(cx.plan, [&](const pl::LogicalPlan& n) {
    const auto* f = n.as<pl::plan::Filter>();
    if (!f || !contains_aggregate(*f->predicate) || has_aggregate_node(*f->input)) return;
    const std::string predicate = pl::sql_display(*f->predicate);
    out.report(finding(RuleId::where_vs_having, "Aggregate function in WHERE clause: " + predicate,
                       "Aggregate functions (COUNT, SUM, AVG, etc.) cannot be used in WHERE clauses. WHERE filters "
                       "individual rows BEFORE aggregation. Use HAVING to filter AFTER aggregation.",
                       "Move the condition to HAVING: HAVING " + predicate));
  });
}

void run_duplicate_counting(const Context& cx, Findings& out) {
  const auto repeated = [&](const pl::Expr& e, const std::string& parent, const std::string& child) {
    out.report(finding(
        RuleId::duplicate_counting,
        "Potential duplicate counting: aggregate " + pl::sql_display(e) + " after one-to-many JOIN between '" + parent +
            "' and '" + child + "'",
        "When you JOIN '" + parent + "' with '" + child + "' (one-to-many), rows from '" + parent +
            "' are duplicated for each matching row in '" + child + "'. Aggregating '" + parent +
            "' columns then takes each row once per match: sums and counts are inflated, and averages and other "
            "statistics are weighted towards the rows with more matches.",
        "Use a subquery or CTE to aggregate the child table before joining, or use DISTINCT inside the "
        "aggregate."));
  };
  // The calls of one grouping (or one window's partitions) over the rows below `input`.
  const auto judge = [&](const pl::LogicalPlan& input, const std::vector<pl::ExprPtr>& groups,
                         const std::vector<std::pair<const pl::Expr*, Counted>>& calls) {
    const JoinFanout fanout(input, cx, /*through_derived=*/true);
    if (fanout.size() < 2) return;
    // Keys a derived table passes on are the joined rows' keys.
    const std::vector<pl::TableReference> keyed = keyed_groups(fanout.as_joined(groups), fanout.joined());
    // A group holding one row of a relation holds that row's repeats alone: alike, so an
    // average over them is the row's value.
    const auto one_row_per_group = [&](std::size_t r) {
      return std::any_of(keyed.begin(), keyed.end(),
                         [&](const pl::TableReference& k) { return k.table() == fanout.name(r); });
    };
    // Grouped by the key of a table the joins keep each row of (a child's key, its parent
    // joined): each group is one joined row, and no aggregate of it counts a row twice.
    bool one_joined_row = false;
    for (std::size_t r = 0; r < fanout.size() && !one_joined_row; ++r)
      one_joined_row = one_row_per_group(r) && !fanout.repeats(r);
    // The values a call aggregates, by relation.
    const auto values_read = [&](const Counted& call) {
      std::set<std::size_t> read;
      for (const pl::ExprPtr& arg : call.args)
        for (std::size_t r : value_relations(*arg, fanout)) read.insert(r);
      // PERCENTILE_CONT(0.5) WITHIN GROUP (ORDER BY x) takes its values from its ordering.
      if (read.empty())
        for (const pl::SortExpr& o : call.order_by)
          for (std::size_t r : value_relations(*o.expr, fanout)) read.insert(r);
      return read;
    };
    const auto unrepeated = [&](const std::set<std::size_t>& rs) {
      return std::any_of(rs.begin(), rs.end(), [&](std::size_t r) { return !fanout.repeats(r); });
    };
    // COUNT(*) counts the rows of a table the joins keep each row of when the query works at
    // that table's rows: it groups by a table's key (children per parent), groups by a column of
    // such a table, or aggregates such a table's values beside the count. Else it counts the
    // first table's rows, and a join to that table's children repeats them.
    bool counts_a_grain = !keyed.empty() || unrepeated(correlated_relations(fanout));
    for (const pl::ExprPtr& g : groups) counts_a_grain = counts_a_grain || unrepeated(fanout.relations_read(*g));
    for (const auto& item : calls) counts_a_grain = counts_a_grain || unrepeated(values_read(item.second));
    for (const auto& item : calls) {
      const pl::Expr& e = *item.first;
      const Counted& call = item.second;
      if (call.distinct) continue;
      const bool weighs = repeats_weigh(call);
      if (!weighs && !repeats_add(call)) continue;
      if (counts_joined_rows(call)) {
        // COUNT(*) counts the joined rows: a parent an outer join keeps without children counts
        // one, and joins that repeat every table's rows count none of them.
        if (const auto kept = fanout.kept_parent()) {
          out.report(finding(RuleId::duplicate_counting,
                             "COUNT(*) after an outer JOIN counts a '" + kept->parent + "' row without '" +
                                 kept->child + "' rows as one",
                             "The outer JOIN keeps every '" + kept->parent + "' row that has no matching '" +
                                 kept->child + "' row, with NULLs for the '" + kept->child +
                                 "' columns. COUNT(*) counts that row, so a '" + kept->parent + "' without any '" +
                                 kept->child + "' is counted as 1 instead of 0.",
                             "Count a column of the joined table instead: COUNT(" + kept->child + "." +
                                 kept->child_column + ")"));
          continue;
        }
        // Where no table has each of its rows once (the chasm), no count of the joined rows is
        // one of any table's.
        if (fanout.has_grain() && counts_a_grain) continue;
        if (const auto r = fanout.repeats(0)) repeated(e, r->first, r->second);
        continue;
      }
      // The rows of a table it reads are repeated by a join to the many side of a key, however
      // far from it that join is: a second child of the same parent (the chasm), or a child of
      // a parent it joins.
      // A value computed with a column of a table the joins keep each row of (a child's
      // quantity times its parent's price) is that row's own: only an argument every table of
      // which is repeated is counted again.
      const std::set<std::size_t> read = values_read(call);
      if (one_joined_row) continue;
      // A sum of constants chosen by conditions (SUM(CASE WHEN o.x THEN 1 ELSE 0 END)) counts the
      // joined rows, as COUNT(*) does: it is wrong only where no table has each row once.
      if (read.empty()) {
        if (!fanout.has_grain())
          if (const auto r = fanout.repeats(0)) repeated(e, r->first, r->second);
        continue;
      }
      if (weighs && std::all_of(read.begin(), read.end(), one_row_per_group)) continue;
      std::optional<std::pair<std::string, std::string>> first;
      bool all = !read.empty();
      for (std::size_t r : read) {
        const auto rep = fanout.repeats(r);
        all = all && rep.has_value();
        if (rep && !first) first = rep;
      }
      if (all && first) repeated(e, first->first, first->second);
    }
  };
  each_node(cx.plan, [&](const pl::LogicalPlan& n) {
    if (const auto* a = n.as<pl::plan::Aggregate>()) {
      std::vector<std::pair<const pl::Expr*, Counted>> calls;
      for (const pl::ExprPtr& e : a->aggr_exprs)
        if (const pl::AggregateFunction* call = aggregate_call(*e))
          calls.emplace_back(e.get(), Counted{lower_name(*call), call->args, call->order_by, call->distinct});
      judge(*a->input, a->group_exprs, calls);
      return;
    }
    // An aggregate over a window's partition adds up the joined rows of the partition, as a
    // grouping does; windows of one node are judged by their own partitions.
    const auto* w = n.as<pl::plan::Window>();
    if (!w) return;
    for (const pl::ExprPtr& e : w->window_exprs) {
      const auto* call = strip_casts(*e, true).as<pl::WindowFunction>();
      if (!call || !call->fun.aggregate) continue;
      judge(*w->input, call->partition_by,
            {{e.get(), Counted{base::ascii_lower(call->fun.aggregate->name()), call->args, call->order_by, false}}});
    }
  });
}

}  // namespace quorlane::rules::semantic
