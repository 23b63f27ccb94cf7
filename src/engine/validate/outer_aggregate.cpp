/*
 * Finds, query by query, the aggregates in subqueries that read only columns of the enclosing
 * query, and turns the first one a dialect rejects into a plan error. query_level peels the clause
 * nodes off a query down to its FROM tree, whose schema decides which outer references are that
 * query's own. Entries gather in a local list, first from the clauses and then from the join
 * conditions, and get their grouping facts once the whole query has been seen. query_level and
 * from_tree call each other to reach nested queries, and the resulting order decides which refusal
 * is reported.
 */
#include "engine/validate/outer_aggregate.hpp"

#include <algorithm>
#include <functional>
#include <iterator>

#include "sql/stack.hpp"

namespace quorlane::validate {

namespace {

using namespace planner;

// The nodes a query's clauses make above its FROM tree.
bool clause_node(const LogicalPlan& p) {
  // query_level steps past these nodes through inputs().front(), so a kind listed here must have
  // an input.
  return p.is<plan::Projection>() || p.is<plan::Sort>() || p.is<plan::Filter>() || p.is<plan::Aggregate>() ||
         p.is<plan::Window>() || p.is<plan::Limit>() || p.is<plan::Distinct>();
}

bool has_column(const Expr& e) {
  return vernatic::maybe_grow([&] {
    if (e.is<Column>()) return true;
    for (const auto& c : children(e))
      if (has_column(*c)) return true;
    return false;
  });
}

// The aggregates of a subquery's plan, and of the subqueries below it, that read only columns of
// `source`'s rows.
void aggregates_of(const LogicalPlan& sub, const LogicalPlan& source, std::vector<OuterAggregate>& out) {
  visit_expressions(sub, [&](const Expr& e) {
    // One column of the subquery's own is enough to leave the aggregate there, as in sum(o.a +
    // i.b).
    if (!e.is<AggregateFunction>() || has_column(e)) return;
    std::vector<ExprPtr> outer;
    bool elsewhere = false;
    const std::function<void(const ExprPtr&)> columns = [&](const ExprPtr& x) {
      if (const auto* ref = x->as<OuterReferenceColumn>()) {
        // A reference the source cannot resolve belongs to a query further out, and a single one
        // drops the whole aggregate for this source.
        elsewhere |= !source.schema().find(ref->column.relation, ref->column.name);
        // Duplicates are told by their displayed text, so sum(o.a * o.a) records o.a once.
        if (std::none_of(outer.begin(), outer.end(), [&](const ExprPtr& o) { return display(*o) == display(*x); }))
          outer.push_back(x);
      }
      vernatic::maybe_grow([&] {
        for (const auto& c : children(*x)) columns(c);
      });
    };
    for (const auto& c : children(e)) columns(c);
    // An aggregate that reads no column, such as count(*), ends here with outer empty and stays
    // with its subquery.
    if (outer.empty() || elsewhere) return;
    // The clause is filled in by subqueries_in, the grouping fields by query_level.
    out.push_back(OuterAggregate{std::move(outer), {}, false, {}});
  });
}

// The clause is kept as a view in each entry, so callers must pass text that outlives the result;
// those here pass literals.
void subqueries_in(const ExprPtr& e, const LogicalPlan& source, std::string_view clause, std::vector<OuterAggregate>& out) {
  for (const PlanPtr& sub : subquery_plans(*e)) {
    // Labels only what this subquery adds: with 2 entries present and 3 added, indexes 2 to 4 get
    // the clause.
    const std::size_t from = out.size();
    aggregates_of(*sub, source, out);
    for (std::size_t i = from; i < out.size(); ++i) out[i].clause = clause;
  }
}

// The select items' own columns outside every aggregate and subquery.
void bare_columns(const ExprPtr& e, std::vector<ExprPtr>& out) {
  // Stopping here makes a + sum(b) yield only a.
  if (e->is<AggregateFunction>()) return;
  if (e->is<Column>()) {
    out.push_back(e);
    return;
  }
  vernatic::maybe_grow([&] {
    for (const auto& c : children(*e)) bare_columns(c, out);
  });
}

void query_level(const LogicalPlan& top, std::vector<OuterAggregate>& out);

// The FROM tree: its ON conditions belong to the query above it; a derived table or a set
// operation's branch is a query of its own.
void from_tree(const LogicalPlan& p, const LogicalPlan& source, std::vector<OuterAggregate>& found,
               std::vector<OuterAggregate>& out) {
  vernatic::maybe_grow([&] {
    if (const auto* join = p.as<plan::Join>()) {
      // The source stays the whole FROM tree while joins are descended, so a nested ON condition
      // is matched against the columns of all of it.
      for (const auto& e : p.expressions()) subqueries_in(e, source, "JOIN conditions", found);
      from_tree(*join->left, source, found, out);
      from_tree(*join->right, source, found, out);
      return;
    }
    for (const auto& in : p.inputs()) query_level(*in, out);
    for (const auto& e : p.expressions())
      for (const PlanPtr& sub : subquery_plans(*e)) query_level(*sub, out);
  });
}

void query_level(const LogicalPlan& top, std::vector<OuterAggregate>& out) {
  vernatic::maybe_grow([&] {
    std::vector<const LogicalPlan*> spine;
    const LogicalPlan* p = &top;
    while (clause_node(*p)) {
      spine.push_back(p);
      p = p->inputs().front().get();
    }
    // Without clause nodes the plan is its own source, and entries from its join conditions keep
    // grouped false and ungrouped empty.
    if (spine.empty()) {
      from_tree(top, top, out, out);
      return;
    }
    const LogicalPlan& source = *p;
    // Held back from out because grouped is final only after the last spine node.
    std::vector<OuterAggregate> found;
    bool grouped = false;
    const plan::Projection* select = nullptr;
    for (const LogicalPlan* node : spine) {
      grouped |= node->is<plan::Aggregate>();
      // The spine runs from the top down, so of several projections the lowest one is kept.
      if (const auto* proj = node->as<plan::Projection>()) select = proj;
      // SELECT is also the label for the nodes not told apart below, among them Window, Limit and
      // the aggregate expressions of an Aggregate. A Filter is named by what it stands on.
      std::string_view clause = "SELECT";
      if (const auto* f = node->as<plan::Filter>())
        clause = f->input->is<plan::Aggregate>() ? "HAVING" : f->input->is<plan::Window>() ? "QUALIFY" : "WHERE";
      else if (node->is<plan::Sort>())
        clause = "ORDER BY";
      if (const auto* agg = node->as<plan::Aggregate>()) {
        for (const auto& e : agg->group_exprs) subqueries_in(e, source, "GROUP BY", found);
        for (const auto& e : agg->aggr_exprs) subqueries_in(e, source, clause, found);
      } else {
        for (const auto& e : node->expressions()) subqueries_in(e, source, clause, found);
      }
    }
    // Entries of derived tables wait here so that they follow this query's own.
    std::vector<OuterAggregate> below;
    from_tree(source, source, found, below);
    std::vector<ExprPtr> ungrouped;
    if (!grouped && select)
      for (const auto& e : select->exprs) bare_columns(e, ungrouped);
    for (auto& f : found) {
      // For SELECT t.a, (SELECT sum(t.b) FROM u) FROM t the entry has columns t.b, clause SELECT,
      // grouped false and ungrouped t.a.
      f.grouped = grouped;
      if (!grouped) f.ungrouped = ungrouped;
      out.push_back(std::move(f));
    }
    // Each subquery is now walked as an outer query itself, to find aggregates deeper down that
    // belong to it.
    for (const LogicalPlan* node : spine)
      for (const auto& e : node->expressions())
        for (const PlanPtr& sub : subquery_plans(*e)) query_level(*sub, out);
    for (auto& b : below) out.push_back(std::move(b));
  });
}

// Read from the engines: PostgreSQL, DuckDB and SQLite count such an aggregate over the outer
// rows wherever it stands. MariaDB counts it so only in the select list, HAVING and ORDER BY, and
// per row of the subquery elsewhere: it refuses none.
constexpr SqlDialect kOfOuterQuery[] = {SqlDialect::Postgres, SqlDialect::DuckDb, SqlDialect::Sqlite};

}  // namespace

std::vector<OuterAggregate> outer_aggregates(const planner::LogicalPlan& plan) {
  std::vector<OuterAggregate> out;
  query_level(plan, out);
  return out;
}

bool outer_aggregates_of_outer_query(SqlDialect dialect) {
  return std::find(std::begin(kOfOuterQuery), std::end(kOfOuterQuery), dialect) != std::end(kOfOuterQuery);
}

std::optional<planner::PlanError> refused_outer_aggregate(const planner::LogicalPlan& plan, SqlDialect dialect,
                                                          bool bare_columns_anywhere) {
  using planner::Msg;
  if (!outer_aggregates_of_outer_query(dialect)) return std::nullopt;
  for (const OuterAggregate& a : outer_aggregates(plan)) {
    // Tested before the grouping, so a GROUP BY on the outer query does not admit the aggregate in
    // these clauses.
    if (a.clause == "WHERE" || a.clause == "JOIN conditions" || a.clause == "GROUP BY")
      return planner::PlanError::make(Msg::aggregate_in_clause, std::string(a.clause));
    // The cast of the first entry cannot give null, since bare_columns collects nothing but Column
    // nodes.
    if (!a.grouped && !a.ungrouped.empty() && !bare_columns_anywhere)
      return planner::PlanError::make(Msg::ungrouped_expression, a.ungrouped.front()->as<planner::Column>()->flat_name());
  }
  return std::nullopt;
}

}  // namespace quorlane::validate
