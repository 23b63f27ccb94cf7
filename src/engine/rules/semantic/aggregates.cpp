// The aggregation rules: aggregates mixed with plain columns and no grouping, aggregates in a
// WHERE filter, and SUM or COUNT of a parent's columns after a join fans it out to its children.
#include <type_traits>

#include "engine/planner/plan/function.hpp"
#include "engine/rules/semantic/helpers.hpp"
#include "engine/rules/semantic/rule_checks.hpp"

namespace quorlane::semantic {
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
    out += pl::display(*e);
  }
  return out;
}

struct OneToManyJoin {
  std::string parent, child;
};

std::vector<OneToManyJoin> one_to_many_joins(const pl::LogicalPlan& subtree, const std::vector<ForeignKeyLink>& links) {
  std::vector<OneToManyJoin> out;
  if (links.empty()) return out;
  each_node(subtree, [&](const pl::LogicalPlan& n) {
    const auto* j = n.as<pl::plan::Join>();
    if (!j) return;
    const auto lt = base_table_name(*j->left);
    const auto rt = base_table_name(*j->right);
    if (!lt || !rt) return;
    const auto has = [&](const std::string& table, const std::string& ref) {
      for (const ForeignKeyLink& l : links)
        if (l.table == table && l.ref_table == ref) return true;
      return false;
    };
    // A child side grouped before the join has one row per group and fans nothing out: that is
    // the repair this rule suggests, and it must not be reported in its turn.
    if (has(*rt, *lt) && !has_aggregate_node(*j->right)) out.push_back({*lt, *rt});
    if (has(*lt, *rt) && !has_aggregate_node(*j->left)) out.push_back({*rt, *lt});
  });
  return out;
}

bool references_table(const pl::Expr& e, const std::string& table, const AliasMap& map) {
  return grow([&] {
    if (auto key = resolve_column_key(e, map)) return key->first == table;
    bool found = false;
    e.visit([&](const auto& n) {
      using T = std::decay_t<decltype(n)>;
      if constexpr (std::is_same_v<T, pl::BinaryExpr>) {
        found = references_table(*n.left, table, map) || references_table(*n.right, table, map);
      } else if constexpr (std::is_same_v<T, pl::Alias> || std::is_same_v<T, pl::Cast> ||
                           std::is_same_v<T, pl::TryCast> || std::is_same_v<T, pl::Not> ||
                           std::is_same_v<T, pl::IsNull> || std::is_same_v<T, pl::IsNotNull> ||
                           std::is_same_v<T, pl::IsTrue> || std::is_same_v<T, pl::IsFalse> ||
                           std::is_same_v<T, pl::IsUnknown> || std::is_same_v<T, pl::IsNotTrue> ||
                           std::is_same_v<T, pl::IsNotFalse> || std::is_same_v<T, pl::IsNotUnknown> ||
                           std::is_same_v<T, pl::Negative>) {
        found = references_table(*n.expr, table, map);
      }
    });
    return found;
  });
}

// The aggregate call under aliases and casts.
const pl::AggregateFunction* aggregate_call(const pl::Expr& e) {
  return strip_casts(e, /*aliases=*/true).as<pl::AggregateFunction>();
}

bool counts_or_sums(const pl::AggregateFunction& call) {
  std::string name = call.func ? call.func->name() : std::string();
  for (char& ch : name)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return name == "COUNT" || name == "SUM";
}

}  // namespace

void run_aggregate_without_group_by(const Context& cx, Findings& out) {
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
    const std::string predicate = pl::display(*f->predicate);
    out.report(finding(RuleId::where_vs_having, "Aggregate function in WHERE clause: " + predicate,
                       "Aggregate functions (COUNT, SUM, AVG, etc.) cannot be used in WHERE clauses. WHERE filters "
                       "individual rows BEFORE aggregation. Use HAVING to filter AFTER aggregation.",
                       "Move the condition to HAVING: HAVING " + predicate));
  });
}

void run_duplicate_counting(const Context& cx, Findings& out) {
  each_node(cx.plan, [&](const pl::LogicalPlan& n) {
    const auto* a = n.as<pl::plan::Aggregate>();
    if (!a) return;
    AliasMap map;
    register_table_aliases(*a->input, map);
    for (const OneToManyJoin& j : one_to_many_joins(*a->input, cx.links))
      for (const pl::ExprPtr& e : a->aggr_exprs) {
        const pl::AggregateFunction* call = aggregate_call(*e);
        if (!call || call->distinct || !counts_or_sums(*call)) continue;
        bool reads_parent = false;
        for (const pl::ExprPtr& arg : call->args) reads_parent = reads_parent || references_table(*arg, j.parent, map);
        if (!reads_parent) continue;
        out.report(finding(
            RuleId::duplicate_counting,
            "Potential duplicate counting: aggregate " + pl::display(*e) + " after one-to-many JOIN between '" +
                j.parent + "' and '" + j.child + "'",
            "When you JOIN '" + j.parent + "' with '" + j.child + "' (one-to-many), rows from '" + j.parent +
                "' are duplicated for each matching row in '" + j.child + "'. Aggregating (SUM/COUNT) on '" +
                j.parent + "' columns will produce inflated results.",
            "Use a subquery or CTE to aggregate the child table before joining, or use DISTINCT inside the "
            "aggregate."));
      }
  });
}

}  // namespace quorlane::semantic
