// Which tables and columns a plan reads (its subqueries' among them; of a table, the columns the
// query names), where its output columns come from, and how its tables are joined, from the
// plan's own output schemas and join keys.
#include <algorithm>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <unordered_set>

#include "engine/explain/explain.hpp"
#include "engine/planner/catalog/schema_only.hpp"
#include "engine/planner/plan/expr.hpp"
#include "engine/planner/plan/utils.hpp"
#include "sql/stack.hpp"

namespace quorlane::explain {

namespace pl = planner;

namespace {

// The two inputs of a join. A qualified column is on the side whose output holds a field of its
// table, found by the schemas' hashed lookups: a join costs nothing per field of its sides.
struct Sides {
  const pl::LogicalPlan& left;
  const pl::LogicalPlan& right;
};

enum class Side : std::uint8_t { None, Left, Right };

bool has_table(const pl::LogicalPlan& side, const pl::TableReference& table) {
  return !side.schema().positions_qualified_by(pl::TableReference::bare(table.table())).empty();
}

Side column_side(const pl::Column& c, const Sides& sides) {
  if (!c.relation) return Side::None;
  if (has_table(sides.left, *c.relation)) return Side::Left;
  if (has_table(sides.right, *c.relation)) return Side::Right;
  return Side::None;
}

void add_join_pair(const pl::Column& l, const pl::Column& r, const Sides& sides, std::vector<ColumnPair>& out) {
  const Side ls = column_side(l, sides);
  const Side rs = column_side(r, sides);
  if (ls == Side::Left && rs == Side::Right) out.emplace_back(column_text(l), column_text(r));
  else if (ls == Side::Right && rs == Side::Left) out.emplace_back(column_text(r), column_text(l));
}

void collect_join_filter_pairs(const pl::ExprPtr& filter, const Sides& sides, std::vector<ColumnPair>& out) {
  for (const pl::ExprPtr& term : pl::split_conjunction(filter)) {
    const auto* eq = term->as<pl::BinaryExpr>();
    if (!eq || eq->op != pl::Operator::Eq) continue;
    const auto* l = eq->left->as<pl::Column>();
    const auto* r = eq->right->as<pl::Column>();
    if (l && r) add_join_pair(*l, *r, sides, out);
  }
}

// The text before the last ".", or the whole text.
std::string table_of(const std::string& column) {
  const std::size_t dot = column.rfind('.');
  return dot == std::string::npos ? column : column.substr(0, dot);
}

std::optional<std::string> edge_input_name(const pl::LogicalPlan& plan) {
  return vernatic::maybe_grow([&]() -> std::optional<std::string> {
    if (const auto* scan = plan.as<pl::plan::TableScan>()) return scan->table_name.table();
    if (const auto* alias = plan.as<pl::plan::SubqueryAlias>()) return alias->alias.table();
    for (const pl::PlanPtr& input : plan.inputs())
      if (auto name = edge_input_name(*input)) return name;
    return std::nullopt;
  });
}

struct LineageWalk {
  ExplainLineage& out;
  std::set<std::string> seen_tables;
  std::set<std::pair<std::string, std::string>> seen_columns;
  PlannedJoinKinds planned;  // the outer joins the filters above make inner
  ScanReads read_columns;    // the columns read of each scan

  void join(const pl::LogicalPlan& plan, const pl::plan::Join& j, const SharedPairs& pairs) {
    const Sides sides{*j.left, *j.right};
    std::vector<ColumnPair> local;
    for (const auto& [l, r] : j.on) {
      const auto* lc = l->as<pl::Column>();
      const auto* rc = r->as<pl::Column>();
      if (lc && rc) add_join_pair(*lc, *rc, sides, local);
    }
    if (j.filter) collect_join_filter_pairs(j.filter, sides, local);
    const JoinKind kind = planned_kind(plan, classify_join(plan, pairs), planned);
    // A join written as a comma or CROSS JOIN and linked by a WHERE equality is joined on the
    // columns of that equality; naming the first table of each side would pair tables the
    // query never links.
    if (local.empty() && pairs)
      for (std::size_t i : pairs->linking(*j.left, *j.right))
        add_join_pair(*pairs->columns[i].first, *pairs->columns[i].second, sides, local);
    if (local.empty()) {
      out.join_graph.push_back({edge_input_name(*j.left).value_or("left_input"),
                                edge_input_name(*j.right).value_or("right_input"), kind, {}});
      return;
    }
    const std::size_t first = out.join_graph.size();
    for (ColumnPair& p : local) {
      std::string lt = table_of(p.first), rt = table_of(p.second);
      auto it = std::find_if(out.join_graph.begin() + static_cast<std::ptrdiff_t>(first), out.join_graph.end(),
                             [&](const JoinEdge& e) { return e.left_table == lt && e.right_table == rt; });
      if (it == out.join_graph.end()) {
        out.join_graph.push_back({std::move(lt), std::move(rt), kind, {}});
        it = out.join_graph.end() - 1;
      }
      it->on_columns.push_back(std::move(p));
    }
  }

  void scan(const pl::LogicalPlan& plan, const pl::plan::TableScan& s) {
    const std::string& t = s.table_name.table();
    // A recursive WITH query reading its own rows reads no table.
    if (s.table_name.part_count() == 1 && std::find(work_tables.begin(), work_tables.end(), t) != work_tables.end())
      return;
    // A table of the schema is named as the schema declares it, the catalogue's key being folded.
    const auto* declared = dynamic_cast<const pl::SchemaOnlyTableProvider*>(s.source.get());
    const std::string& shown = declared ? declared->declared_name() : t;
    if (seen_tables.insert(shown).second) out.tables.push_back(shown);
    const auto read = read_columns.find(&plan);
    if (read == read_columns.end()) return;
    for (const pl::QualifiedField& f : plan.schema().fields())
      if (read->second.count(f.field.name()) && seen_columns.emplace(shown, f.field.name()).second)
        out.columns_read.push_back({shown, f.field.name()});
  }

  void node(const pl::LogicalPlan& plan, const SharedPairs& pairs) {
    vernatic::maybe_grow([&] {
      SharedPairs passed;
      if (const auto* j = plan.as<pl::plan::Join>()) {
        join(plan, *j, pairs);
        passed = pairs;
      } else if (const auto* s = plan.as<pl::plan::TableScan>()) {
        scan(plan, *s);
      } else if (const auto* d = plan.as<pl::plan::Dml>()) {
        // The table a statement writes is one it uses, though an INSERT reads none of its rows.
        if (seen_tables.insert(d->table_name.table()).second) out.tables.push_back(d->table_name.table());
      } else if (const auto* f = plan.as<pl::plan::Filter>()) {
        passed = EqualityPairs::extended(pairs, *f->predicate);
      }
      subqueries_of(plan);
      const auto* recursive = plan.as<pl::plan::RecursiveQuery>();
      if (recursive) work_tables.push_back(recursive->name);
      for (const pl::PlanPtr& input : plan.inputs()) node(*input, passed);
      if (recursive) work_tables.pop_back();
    });
  }

  // The IN, EXISTS and scalar subqueries of a node's expressions, wherever they stand in them,
  // read tables too, listed after the query's own; their joins are their own and not the query's.
  std::vector<const pl::LogicalPlan*> subqueries;
  std::vector<std::string> work_tables;  // the recursive WITH queries being walked

  void subqueries_of(const pl::LogicalPlan& plan) {
    for (const pl::PlanPtr& p : node_subquery_plans(plan)) subqueries.push_back(p.get());
  }

  void reads(const pl::LogicalPlan& plan) {
    vernatic::maybe_grow([&] {
      if (const auto* s = plan.as<pl::plan::TableScan>()) scan(plan, *s);
      subqueries_of(plan);
      for (const pl::PlanPtr& input : plan.inputs()) reads(*input);
    });
  }
};

// Where the field at `index` of `plan` gets its values: through renames, sorts, filters and
// derived tables down to the scan that reads it (named as its query names that scan), or the
// expression that computes it, written as SQL over the node it reads.
struct OutputSource {
  LineageSource source;
  std::optional<std::string> name;  // the SQL text of an unaliased computed column
};

std::optional<OutputSource> source_of(const pl::LogicalPlan& plan, std::size_t index);

OutputSource direct(const pl::QualifiedField& f) {
  OutputSource out;
  out.source.type = LineageSource::Type::DirectRef;
  out.source.table = f.qualifier->table();
  out.source.column = f.field.name();
  return out;
}

// An expression of a node over `input`: a column is followed into the input, anything else is
// computed there.
std::optional<OutputSource> expr_source(const pl::Expr& written, const pl::LogicalPlan& input) {
  const pl::Expr* e = &written;
  while (const auto* a = e->as<pl::Alias>()) e = a->expr.get();
  if (const auto* c = e->as<pl::Column>()) {
    const std::optional<std::size_t> at = input.schema().find(c->relation, c->name);
    if (!at) return std::nullopt;
    std::optional<OutputSource> below = source_of(input, *at);
    if (below && written.is<pl::Alias>()) below->name.reset();
    return below;
  }
  OutputSource out;
  out.source.type = LineageSource::Type::Expression;
  out.source.text = pl::sql_display(*e, input);
  if (!written.is<pl::Alias>()) out.name = out.source.text;
  return out;
}

std::optional<OutputSource> projected_source(const std::vector<pl::ExprPtr>& exprs, const pl::LogicalPlan& input,
                                             std::size_t index) {
  std::size_t at = 0;
  for (const pl::ExprPtr& e : exprs) {
    if (const auto* w = e->as<pl::Wildcard>()) {
      auto fields = pl::expand_wildcard(*w, input);
      if (!fields) return std::nullopt;
      if (index < at + fields->size()) {
        const pl::QualifiedField& f = (*fields)[index - at];
        const std::optional<std::size_t> in = input.schema().find(f.qualifier, f.field.name());
        if (!in) return std::nullopt;
        return source_of(input, *in);
      }
      at += fields->size();
      continue;
    }
    if (at == index) return expr_source(*e, input);
    ++at;
  }
  return std::nullopt;
}

std::optional<OutputSource> source_of(const pl::LogicalPlan& plan, std::size_t index) {
  return vernatic::maybe_grow([&]() -> std::optional<OutputSource> {
    namespace pn = pl::plan;
    if (index >= plan.schema().size()) return std::nullopt;
    if (const auto* p = plan.as<pn::Projection>()) return projected_source(p->exprs, *p->input, index);
    if (const auto* a = plan.as<pn::Aggregate>()) {
      // A grouping set's output is not one expression per field.
      const bool plain = std::none_of(a->group_exprs.begin(), a->group_exprs.end(),
                                      [](const pl::ExprPtr& g) { return g->is<pl::GroupingSet>(); });
      if (!plain) return std::nullopt;
      if (index < a->group_exprs.size()) return expr_source(*a->group_exprs[index], *a->input);
      if (index - a->group_exprs.size() < a->aggr_exprs.size())
        return expr_source(*a->aggr_exprs[index - a->group_exprs.size()], *a->input);
      return std::nullopt;
    }
    if (const auto* w = plan.as<pn::Window>()) {
      const std::size_t below = w->input->schema().size();
      if (index < below) return source_of(*w->input, index);
      if (index - below < w->window_exprs.size()) return expr_source(*w->window_exprs[index - below], *w->input);
      return std::nullopt;
    }
    if (const auto* j = plan.as<pn::Join>()) {
      const std::size_t left = j->left->schema().size();
      return index < left ? source_of(*j->left, index) : source_of(*j->right, index - left);
    }
    if (const auto* s = plan.as<pn::SubqueryAlias>()) {
      // A table named by an alias reads as that alias.
      if (s->input->is<pn::TableScan>()) return direct(plan.schema().at(index));
      return source_of(*s->input, index);
    }
    if (const auto* d = plan.as<pn::Distinct>()) {
      if (d->form == pn::Distinct::Form::On) return projected_source(d->select_expr, *d->input, index);
      return source_of(*d->input, index);
    }
    if (plan.is<pn::TableScan>()) return direct(plan.schema().at(index));
    if (const auto* u = plan.as<pn::Union>()) {
      // The first branch names a set operation's columns; a column of a table is no one table's.
      std::optional<OutputSource> first = u->branches.empty() ? std::nullopt : source_of(*u->branches.front(), index);
      if (first && first->source.type == LineageSource::Type::Expression) return first;
      return std::nullopt;
    }
    if (plan.is<pn::Sort>() || plan.is<pn::Filter>() || plan.is<pn::Limit>()) {
      const std::vector<pl::PlanPtr> ins = plan.inputs();
      return source_of(*ins.front(), index);
    }
    return std::nullopt;
  });
}

}  // namespace

ExplainLineage analyze_plan(const pl::LogicalPlan& plan) {
  ExplainLineage out;
  // A write outputs what its RETURNING lists, else no rows: the count of rows it writes is no
  // column of a table's. What RETURNING lists of the rows written is read of them too.
  const auto* write = plan.as<pl::plan::Dml>();
  const pl::LogicalPlan* output = write ? write->returning.get() : &plan;
  ScanReads read = scan_reads(plan);
  if (write && output)
    for (auto& [scan, columns] : scan_reads(*output)) read[scan].insert(columns.begin(), columns.end());
  LineageWalk walk{out, {}, {}, planned_join_kinds(plan), std::move(read), {}, {}};
  walk.node(plan, nullptr);
  if (write && output) walk.reads(*output);
  for (std::size_t i = 0; i < walk.subqueries.size(); ++i) walk.reads(*walk.subqueries[i]);
  const std::span<const pl::QualifiedField> fields =
      output ? output->schema().fields() : std::span<const pl::QualifiedField>();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const pl::QualifiedField& f = fields[i];
    OutputColumnLineage c;
    c.alias = f.field.name();
    if (std::optional<OutputSource> found = source_of(*output, i)) {
      c.source = std::move(found->source);
      if (found->name) c.alias = std::move(*found->name);
    } else if (f.qualifier) {
      c.source = direct(f).source;
    } else {
      c.source.type = LineageSource::Type::Expression;
      c.source.text = f.field.name();
    }
    out.columns_output.push_back(std::move(c));
  }
  return out;
}

}  // namespace quorlane::explain
