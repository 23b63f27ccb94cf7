// The comparisons over the two plans. Where a comparison reduces a plan to texts, the texts
// keep apart whatever can give other rows: a difference left out here is a wrong "equivalent".
#include "engine/equivalence/compare.hpp"

#include <algorithm>
#include <functional>
#include <set>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "engine/equivalence/normal_form.hpp"
#include "engine/equivalence/row_picking.hpp"
#include "engine/equivalence/sql_text.hpp"
#include "engine/front/front.hpp"
#include "engine/gsp/dialect.hpp"
#include "engine/gsp/parser.hpp"
#include "engine/planner/functions/builtins.hpp"
#include "engine/planner/plan/function.hpp"
#include "engine/planner/plan/utils.hpp"
#include "engine/textnorm/tree.hpp"
#include "sql/stack.hpp"

namespace quorlane::equivalence {

using namespace planner;

namespace {

std::string last_segment(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return std::string(dot == std::string_view::npos ? name : name.substr(dot + 1));
}
std::string lower_last(std::string_view name) { return base::to_lower_full(last_segment(name)); }

// Tables are told apart by their whole name as written: two schemas may hold a table of one name.
std::string table_key(const TableReference& r) { return r.to_string(); }

std::string join_texts(const std::vector<std::string>& v, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) out += (i ? std::string(sep) : std::string()) + v[i];
  return out;
}

std::string sort_sql(const std::vector<SortExpr>& order) {
  std::vector<std::string> keys;
  for (const auto& e : order)
    keys.push_back(sql_text(e.expr) + (e.asc ? " ASC" : " DESC") + (e.nulls_first ? " NULLS FIRST" : " NULLS LAST"));
  return "ORDER BY " + join_texts(keys, ", ");
}

// Texts joined so that no text's own words can be read as a bound between two.
std::string bracketed(const std::vector<std::string>& texts) {
  std::string out;
  for (const auto& t : texts) out += "(" + t + ")";
  return out;
}

ExprPtr strip_one_alias(const ExprPtr& e) {
  if (const auto* a = e->as<Alias>()) return a->expr;
  return e;
}
ExprPtr strip_aliases(ExprPtr e) {
  while (const auto* a = e->as<Alias>()) e = a->expr;
  return e;
}

const LogicalPlan* single_input(const LogicalPlan& p) {
  const LogicalPlan* out = nullptr;
  p.visit([&](const auto& n) {
    int count = 0;
    n.inputs(n, [&](const PlanPtr& i) {
      ++count;
      out = i.get();
    });
    if (count != 1) out = nullptr;
  });
  return out;
}

bool schema_has(const LogicalPlan& p, const Column& c) { return p.schema().find(c.relation, c.name).has_value(); }

// The expression behind each output field of a projection, none where a wildcard does not expand.
std::vector<ExprPtr> field_exprs(const plan::Projection& proj) {
  auto fields = planner::projection_field_exprs(proj);
  return fields ? std::move(*fields) : std::vector<ExprPtr>{};
}

// The SQL `f` makes of the parts of `p`, under the names the text gave them.
template <class F>
auto as_written(const LogicalPlan& p, F&& f) {
  AsWritten names(p);
  return f();
}

void append(Differences& out, std::string aspect, std::string description, DifferenceSeverity s) {
  out.push_back({std::move(aspect), std::move(description), s});
}

bool name_ascii_is(const std::string& n, std::string_view want) { return base::ascii_lower(n) == want; }
bool is_count_named(const AggregateFunction& f) { return name_ascii_is(f.func->name(), "count"); }

}  // namespace

void walk_plan(const LogicalPlan& plan, const std::function<void(const LogicalPlan&)>& visit) {
  vernatic::maybe_grow([&] {
    visit(plan);
    for (const auto& in : plan.inputs()) walk_plan(*in, visit);
    for (const auto& e : plan.expressions())
      for (const auto& sub : subquery_plans(*e)) walk_plan(*sub, visit);
  });
}

void walk_rows(const LogicalPlan& plan, const std::function<void(const LogicalPlan&)>& visit) {
  vernatic::maybe_grow([&] {
    visit(plan);
    for (const auto& in : plan.inputs()) walk_rows(*in, visit);
  });
}

// --- output columns and tables ---

const std::vector<ExprPtr>* top_projection(const LogicalPlan& plan) {
  const LogicalPlan* p = &plan;
  while (p) {
    if (const auto* proj = p->as<plan::Projection>()) return &proj->exprs;
    if (!(p->is<plan::Filter>() || p->is<plan::Sort>() || p->is<plan::SubqueryAlias>() || p->is<plan::Limit>() ||
          p->is<plan::Distinct>()))
      return nullptr;
    p = single_input(*p);
  }
  return nullptr;
}

bool compare_output_column_count(const LogicalPlan& a, const LogicalPlan& b, Differences& out) {
  const auto& fa = a.schema().fields();
  const auto& fb = b.schema().fields();
  auto null_flags = [](const LogicalPlan& p) -> std::optional<std::vector<bool>> {
    const auto* top = top_projection(p);
    if (!top) return std::nullopt;
    std::vector<bool> flags;
    for (const auto& e : *top) flags.push_back(is_untyped_null(*canonicalize_expr(strip_aliases(e))));
    return flags;
  };
  const auto na = null_flags(a);
  const auto nb = null_flags(b);
  if (fa.size() != fb.size()) {
    append(out, "columns", "Different number of output columns: " + std::to_string(fa.size()) + " vs " +
                               std::to_string(fb.size()), DifferenceSeverity::Structural);
    return false;
  }
  // A column the text leaves unnamed is named by each engine its own way ("?column?", the
  // function's name): two such columns are no difference of names, and one shows as its SQL.
  const auto shown = [](const LogicalPlan& p, const std::string& name, std::size_t i) -> std::string {
    if (!planner_named(name)) return "'" + name + "'";
    const auto* top = top_projection(p);
    if (!top || i >= top->size()) return "an unnamed column";
    return "unnamed " + as_written(p, [&] { return sql_text(strip_aliases((*top)[i])); });
  };
  // A column repeating an earlier name was renamed for validation, and the engines name it as
  // written: the name of the column it reads where an earlier column bears that name (it was left
  // unnamed), else unknown here (an alias it repeats), which tells no difference.
  const auto written = [](const LogicalPlan& p, std::span<const QualifiedField> fields,
                          std::size_t i) -> std::optional<std::string> {
    const std::string& name = fields[i].field.name();
    if (!name.starts_with(textnorm::kDuplicateOutputPrefix)) return name;
    const auto* top = top_projection(p);
    const Column* c = top && i < top->size() ? strip_aliases((*top)[i])->as<Column>() : nullptr;
    if (!c) return std::nullopt;
    for (std::size_t j = 0; j < i; ++j)
      if (!names_differ_ignoring_case(fields[j].field.name(), c->name)) return c->name;
    return std::nullopt;
  };
  std::vector<std::string> pairs;
  for (std::size_t i = 0; i < fa.size(); ++i) {
    const auto wa = written(a, fa, i), wb = written(b, fb, i);
    if (wa && wb && names_differ_ignoring_case(*wa, *wb) && !(planner_named(*wa) && planner_named(*wb)))
      pairs.push_back(shown(a, *wa, i) + " vs " + shown(b, *wb, i));
  }
  if (!pairs.empty())
    append(out, "columns", "Different output column names: " + join_texts(pairs, ", "), DifferenceSeverity::Minor);
  bool compatible = true;
  for (std::size_t i = 0; i < fa.size(); ++i) {
    const DataType& ta = fa[i].field.data_type();
    const DataType& tb = fb[i].field.data_type();
    if (same_value_class(ta, tb)) continue;
    if (na && nb && i < na->size() && i < nb->size() && (*na)[i] && (*nb)[i]) continue;
    // A call the planner knows only by name has no type here (it is no NULL): nothing can be said
    // of its type, and the expressions that differ are told by the comparison of sources.
    const auto unknown = [&](const DataType& t, const std::optional<std::vector<bool>>& flags) {
      return t.is_null() && !(flags && i < flags->size() && (*flags)[i]);
    };
    if (unknown(ta, na) || unknown(tb, nb)) continue;
    const std::string name = planner_named(fa[i].field.name()) ? std::to_string(i + 1) : "'" + fa[i].field.name() + "'";
    append(out, "columns", "Column " + name + " has different types: " + value_class_text(ta) + " vs " +
                               value_class_text(tb), DifferenceSeverity::Semantic);
    compatible = false;
  }
  return compatible;
}

namespace {
std::string limit_label(const LogicalPlan& input);
std::string aggregate_text(const ExprPtr& e, const LogicalPlan& input, const PrimaryKeyMap& pks, bool grouped);
bool groups_rows(const plan::Aggregate& a);
const PrimaryKeyMap kNoKeys;
std::optional<std::string> resolve_column(const LogicalPlan& plan, const Column& column, const PrimaryKeyMap& pks);
}  // namespace

std::optional<std::string> resolve_source_column(const LogicalPlan& plan, const Column& column) {
  return resolve_column(plan, column, kNoKeys);
}

namespace {
std::optional<std::string> resolve_column(const LogicalPlan& plan, const Column& column, const PrimaryKeyMap& pks) {
  const auto resolve_source_column = [&](const LogicalPlan& p, const Column& c) { return resolve_column(p, c, pks); };
  return vernatic::maybe_grow([&]() -> std::optional<std::string> {
    if (const auto* j = plan.as<plan::Join>()) {
      if (schema_has(*j->left, column)) return resolve_source_column(*j->left, column);
      if (schema_has(*j->right, column)) return resolve_source_column(*j->right, column);
      return std::nullopt;
    }
    if (const auto* proj = plan.as<plan::Projection>()) {
      // By the output field the column names, qualifier included: two outputs may share a name.
      auto at = plan.schema().find(column.relation, column.name);
      const std::vector<ExprPtr> fields = field_exprs(*proj);
      if (!at || *at >= fields.size()) return std::nullopt;
      const ExprPtr inner = strip_aliases(fields[*at]);
      if (const auto* c = inner->as<Column>()) return resolve_source_column(*proj->input, *c);
      return std::nullopt;
    }
    // A window's own output stands for its call, which may be kept under another call's name.
    if (const auto* w = plan.as<plan::Window>()) {
      const auto at = plan.schema().find(column.relation, column.name);
      const std::size_t below = w->input->schema().size();
      if (at && *at >= below && *at - below < w->window_exprs.size())
        return "window:" + folded_text(strip_aliases(w->window_exprs[*at - below]));
    }
    if (plan.is<plan::Filter>() || plan.is<plan::Window>() || plan.is<plan::Sort>() || plan.is<plan::Limit>() ||
        plan.is<plan::Distinct>()) {
      if (const auto* d = plan.as<plan::Distinct>(); d && d->form == plan::Distinct::Form::On) return std::nullopt;
      const LogicalPlan* in = single_input(plan);
      if (!in || !schema_has(*in, column)) return std::nullopt;
      return resolve_source_column(*in, column);
    }
    if (const auto* s = plan.as<plan::SubqueryAlias>()) {
      Column bare{std::nullopt, column.name};
      // A FROM item over a table: its name, not the table's, tells two items of one table apart.
      if (s->input->is<plan::TableScan>())
        return schema_has(*s->input, bare) ? std::optional(table_key(s->alias) + "." + lower_last(column.name))
                                           : std::nullopt;
      if (!schema_has(*s->input, bare)) return std::nullopt;
      return resolve_source_column(*s->input, bare);
    }
    if (const auto* scan = plan.as<plan::TableScan>()) {
      if (!schema_has(plan, column)) return std::nullopt;
      return table_key(scan->table_name) + "." + lower_last(column.name);
    }
    if (const auto* agg = plan.as<plan::Aggregate>()) {
      // A grouping key that is a plain column passes its input's value through unchanged.
      for (const auto& g : agg->group_exprs) {
        const auto* gc = g->as<Column>();
        if (!gc || gc->name != column.name) continue;
        if (column.relation && (!gc->relation || !gc->relation->resolved_eq(*column.relation))) continue;
        return resolve_source_column(*agg->input, *gc);
      }
      // An aggregate's own output stands for the aggregate as the aggregation comparison sees it.
      const bool plain_groups = std::none_of(agg->group_exprs.begin(), agg->group_exprs.end(),
                                             [](const ExprPtr& g) { return g->is<GroupingSet>(); });
      auto at = plan.schema().find(column.relation, column.name);
      // A grouping key that is an expression gives its value, read in the form filters compare by.
      if (plain_groups && at && *at < agg->group_exprs.size())
        return "key:" + folded_text(strip_aliases(agg->group_exprs[*at]));
      if (plain_groups && at && *at >= agg->group_exprs.size() &&
          *at - agg->group_exprs.size() < agg->aggr_exprs.size())
        return "agg:" + aggregate_text(strip_aliases(agg->aggr_exprs[*at - agg->group_exprs.size()]), *agg->input, pks,
                                       groups_rows(*agg));
    }
    return std::nullopt;
  });
}
}  // namespace

namespace {
std::optional<std::vector<std::string>> union_sources(const LogicalPlan& plan, const PrimaryKeyMap& pks) {
  const LogicalPlan* p = &plan;
  while (p && !p->is<plan::Union>()) {
    if (!(p->is<plan::Filter>() || p->is<plan::Sort>() || p->is<plan::SubqueryAlias>() || p->is<plan::Limit>() ||
          p->is<plan::Distinct>()))
      return std::nullopt;
    p = single_input(*p);
  }
  if (!p) return std::nullopt;
  std::vector<std::string> branches;
  for (const auto& b : p->as<plan::Union>()->branches) {
    auto s = output_sources(*b, pks);
    if (!s) return std::nullopt;
    // Each source with its length: as unambiguous as a quoted list, and a nested set operation's
    // key is not quoted again at every level (which doubles it per level).
    std::string key;
    for (const std::string& x : *s) key += std::to_string(x.size()) + ':' + x;
    branches.push_back(std::move(key));
  }
  // UNION ALL does not care for the order of its branches.
  std::sort(branches.begin(), branches.end());
  return branches;
}
}  // namespace

std::optional<std::vector<std::string>> output_sources(const LogicalPlan& plan, const PrimaryKeyMap& pks) {
  const LogicalPlan* p = &plan;
  const plan::Projection* proj = nullptr;
  while (p) {
    if ((proj = p->as<plan::Projection>())) break;
    if (!(p->is<plan::Filter>() || p->is<plan::Sort>() || p->is<plan::SubqueryAlias>() || p->is<plan::Limit>() ||
          p->is<plan::Distinct>()))
      return union_sources(plan, pks);
    p = single_input(*p);
  }
  if (!proj) return std::nullopt;
  // Position by position: a column's place in the row is part of the row.
  std::vector<std::string> out;
  const std::vector<ExprPtr> fields = field_exprs(*proj);
  if (fields.empty() && !proj->exprs.empty()) return std::nullopt;
  for (const auto& f : fields) {
    const ExprPtr e = canonicalize_expr(strip_one_alias(f));
    if (const auto* c = e->as<Column>()) {
      auto src = resolve_column(*proj->input, *c, pks);
      out.push_back(src ? *src : "?" + folded_text(e));
    } else {
      out.push_back("=" + folded_text(e));
    }
  }
  return out;
}

namespace {
// An output column as SQL. A cast that is the whole column is written, never one the planner adds
// where types meet: it is kept, or a change of type alone reads as the same column over other rows.
// A union's branch is cast by the planner to the union's types, so there every cast stays hidden
// as elsewhere.
std::string output_text(const ExprPtr& e, bool branch) {
  std::string text = sql_text(e);
  const auto* c = branch ? nullptr : strip_aliases(e)->as<Cast>();
  if (!c || result_type_cast(*c)) return text;
  // The decimal a dialect's EXTRACT returns its part in is the EXTRACT written.
  if (const auto* f = !c->written && c->type.is_decimal() ? strip_aliases(c->expr)->as<ScalarFunction>() : nullptr;
      f && date_part_function(base::ascii_lower(f->func->name())))
    return text;
  const std::string dropped = sql_text(c->expr);
  const std::size_t at = text.find(dropped);
  if (text.starts_with("CAST(") || at == std::string::npos) return text;
  return text.replace(at, dropped.size(), "CAST(" + dropped + " AS " + sql_type(c->type) + ")");
}

// The output columns as SQL, position by position, where output_sources reads them that way; a
// UNION as its branches.
std::optional<std::vector<std::string>> output_sql(const LogicalPlan& plan, bool& branches, bool* distinct = nullptr,
                                                   bool branch = false) {
  branches = false;
  const LogicalPlan* p = &plan;
  // A union keeps every branch's rows (UNION ALL) unless a DISTINCT stands right above it.
  bool deduplicated = false;
  while (p && !p->is<plan::Projection>() && !p->is<plan::Union>()) {
    if (!(p->is<plan::Filter>() || p->is<plan::Sort>() || p->is<plan::SubqueryAlias>() || p->is<plan::Limit>() ||
          p->is<plan::Distinct>()))
      return std::nullopt;
    const auto* d = p->as<plan::Distinct>();
    deduplicated = d && d->form == plan::Distinct::Form::All;
    p = single_input(*p);
  }
  if (distinct) *distinct = deduplicated;
  if (!p) return std::nullopt;
  if (const auto* proj = p->as<plan::Projection>()) {
    std::vector<std::string> out;
    for (const auto& f : field_exprs(*proj)) out.push_back(output_text(strip_aliases(f), branch));
    return out;
  }
  branches = true;
  std::vector<std::string> out;
  for (const auto& b : p->as<plan::Union>()->branches) {
    bool nested = false;
    auto s = output_sql(*b, nested, nullptr, true);
    if (!s) return std::nullopt;
    out.push_back("SELECT " + join_texts(*s, ", "));
  }
  return out;
}
}  // namespace

void compare_output_sources(const LogicalPlan& a, const LogicalPlan& b, const PrimaryKeyMap& pks, Differences& out) {
  auto sa = output_sources(a, pks);
  auto sb = output_sources(b, pks);
  if (!sa || !sb || *sa == *sb) return;
  bool branches_a = false, branches_b = false, distinct_a = false, distinct_b = false;
  const auto qa = as_written(a, [&] { return output_sql(a, branches_a, &distinct_a); });
  const auto qb = as_written(b, [&] { return output_sql(b, branches_b, &distinct_b); });
  std::string what;
  if (qa && qb && !branches_a && !branches_b && qa->size() == sa->size() && qb->size() == sb->size()) {
    std::vector<std::string> parts;
    const auto label = [](const LogicalPlan& p, std::size_t i) {
      const auto& fields = p.schema().fields();
      std::string name = i < fields.size() ? fields[i].field.name() : std::string();
      if (name.find('(') != std::string::npos || name.starts_with(textnorm::kDuplicateOutputPrefix)) name.clear();
      return "column " + std::to_string(i + 1) + (name.empty() ? "" : " (" + name + ")");
    };
    for (std::size_t i = 0; i < sa->size() && i < sb->size(); ++i) {
      if ((*sa)[i] == (*sb)[i]) continue;
      const std::string column = label(a, i);
      // The same text over FROM items the two queries read otherwise (another join, a second read,
      // another grouping).
      if ((*qa)[i] == (*qb)[i])
        parts.push_back(column + " is " + (*qa)[i] + " in both, but over rows A and B join, filter or group otherwise");
      else
        parts.push_back(column + " is " + (*qa)[i] + " in A and " + (*qb)[i] + " in B");
    }
    // The columns only one query has.
    for (std::size_t i = std::min(sa->size(), sb->size()); i < std::max(sa->size(), sb->size()); ++i) {
      const bool in_a = i < sa->size();
      parts.push_back(label(in_a ? a : b, i) + " is " + (in_a ? *qa : *qb)[i] + " in " + (in_a ? "A" : "B") + " only");
    }
    what = "Output columns come from other columns or expressions: " + join_texts(parts, "; ");
  } else if (qa && qb) {
    const auto listed = [](const std::vector<std::string>& q, bool branches, bool distinct) {
      return branches ? join_texts(q, distinct ? " UNION " : " UNION ALL ") : "SELECT " + join_texts(q, ", ");
    };
    what = "Output columns come from other columns or expressions: A " + listed(*qa, branches_a, distinct_a) +
           "; B " + listed(*qb, branches_b, distinct_b);
  } else {
    what = "Output columns come from other columns or expressions";
  }
  append(out, "columns", std::move(what), DifferenceSeverity::Semantic);
}

std::map<std::string, std::size_t> table_scan_counts(const LogicalPlan& plan) {
  std::map<std::string, std::size_t> counts;
  walk_plan(plan, [&](const LogicalPlan& p) {
    if (const auto* s = p.as<plan::TableScan>()) ++counts[table_key(s->table_name)];
  });
  return counts;
}

void compare_tables(const LogicalPlan& a, const LogicalPlan& b, const LogicalPlan& written_a,
                    const LogicalPlan& written_b, Differences& out) {
  const auto ca = table_scan_counts(a);
  const auto cb = table_scan_counts(b);
  const auto wa = table_scan_counts(written_a);
  const auto wb = table_scan_counts(written_b);
  const auto count = [](const std::map<std::string, std::size_t>& c, const std::string& n) {
    const auto it = c.find(n);
    return it == c.end() ? std::size_t{0} : it->second;
  };
  std::set<std::string> names;
  for (const auto& [k, v] : ca) names.insert(k);
  for (const auto& [k, v] : cb) names.insert(k);
  for (const auto& n : names) {
    auto ia = ca.find(n);
    auto ib = cb.find(n);
    const std::size_t kept_a = count(ca, n), kept_b = count(cb, n);
    if (kept_a != kept_b && count(wa, n) == count(wb, n)) {
      // Both texts read it alike; one join of it was dropped as keeping every row once.
      append(out, "tables", "Table '" + n + "' is read alike by both queries, but only query " +
                                (kept_a < kept_b ? "B" : "A") + " lets a join of it decide rows; in query " +
                                (kept_a < kept_b ? "A" : "B") + " that join keeps every row once",
             DifferenceSeverity::Structural);
      continue;
    }
    if (ib == cb.end())
      append(out, "tables", "Table '" + n + "' only in query A", DifferenceSeverity::Structural);
    else if (ia == ca.end())
      append(out, "tables", "Table '" + n + "' only in query B", DifferenceSeverity::Structural);
    else if (ia->second != ib->second)
      append(out, "tables", "Table '" + n + "' scanned " + std::to_string(ia->second) + " time(s) in A vs " +
                                std::to_string(ib->second) + " in B", DifferenceSeverity::Structural);
  }
}

// --- filters ---

bool is_plain_count(const Expr& e) {
  const auto* f = e.as<AggregateFunction>();
  if (!f || !is_count_named(*f) || f->distinct || f->filter || !f->order_by.empty()) return false;
  if (f->args.empty()) return true;
  return f->args.size() == 1 && is_non_null_literal(*f->args[0]);
}

bool has_non_inner_join(const LogicalPlan& plan) {
  bool found = false;
  walk_plan(plan, [&](const LogicalPlan& p) {
    if (const auto* j = p.as<plan::Join>(); j && j->join_type != JoinType::Inner) found = true;
  });
  return found;
}

bool has_grouped_aggregate(const LogicalPlan& plan) {
  bool found = false;
  walk_plan(plan, [&](const LogicalPlan& p) {
    if (const auto* a = p.as<plan::Aggregate>(); a && !a->group_exprs.empty()) found = true;
  });
  return found;
}

namespace {
bool is_integer_zero(const Expr& e) {
  const auto* l = e.as<Literal>();
  return l && !l->value.is_null() && l->value.data_type().is_integer() && is_literal_zero(e);
}
// COUNT(*) > 0 over a group's rows, also as the integer bound it steps to (COUNT(*) >= 1).
bool is_trivial_group_count(const plan::Filter& f) {
  if (!has_grouped_aggregate(*f.input)) return false;
  const ExprPtr c = canonicalize_expr(f.predicate);
  if (const auto* b = c->as<BinaryExpr>()) {
    if (b->op == Operator::Gt && is_plain_count(*b->left) && is_integer_zero(*b->right)) return true;
    if (b->op == Operator::Lt && is_integer_zero(*b->left) && is_plain_count(*b->right)) return true;
  }
  const std::string t = folded_text(f.predicate);
  return t == "int64(0) < count(*)" || t == "int64(1) <= count(*)";
}
}  // namespace

namespace {
// A filter over a window's output compares by the window's call: the call may be kept under the
// name of another one that reads the rows in the other order.
ExprPtr window_calls_read(const ExprPtr& predicate, const LogicalPlan& input) {
  const LogicalPlan* n = &input;
  while (n && (n->is<plan::Filter>() || n->is<plan::Sort>())) n = single_input(*n);
  const auto* w = n ? n->as<plan::Window>() : nullptr;
  if (!w) return predicate;
  const std::size_t below = w->input->schema().size();
  auto r = transform_up(predicate, [&](const ExprPtr& e) -> planner::Result<ExprPtr> {
    const auto* c = e->as<Column>();
    const auto at = c ? n->schema().find(c->relation, c->name) : std::nullopt;
    if (!at || *at < below || *at - below >= w->window_exprs.size()) return e;
    return strip_aliases(w->window_exprs[*at - below]);
  });
  return r ? *r : predicate;
}

// The filter predicate one node holds, with its comparison text.
void node_filters(const LogicalPlan& p, std::vector<std::pair<std::string, ExprPtr>>& out) {
  if (const auto* j = p.as<plan::Join>(); j && j->join_type == JoinType::Inner && j->filter) {
    if (auto t = predicate_text(j->filter)) out.emplace_back(*t, j->filter);
  } else if (const auto* f = p.as<plan::Filter>()) {
    if (is_trivial_group_count(*f)) return;
    // A HAVING keeps or drops whole groups: over grouping sets or over no keys at all it is never
    // the WHERE of the same text, which keeps or drops rows before any group is made.
    if (auto t = predicate_text(window_calls_read(f->predicate, *f->input)))
      out.emplace_back(f->input->is<plan::Aggregate>() ? "having:" + *t : *t, f->predicate);
  }
}

// Each filter predicate's comparison text and the predicate itself.
std::vector<std::pair<std::string, ExprPtr>> collect_filters(const LogicalPlan& plan, bool into_subqueries = true) {
  std::vector<std::pair<std::string, ExprPtr>> out;
  (into_subqueries ? walk_plan : walk_rows)(plan, [&](const LogicalPlan& p) { node_filters(p, out); });
  return out;
}
}  // namespace

std::vector<std::string> collect_filter_texts(const LogicalPlan& plan) {
  std::vector<std::string> out;
  for (auto& [t, e] : collect_filters(plan)) out.push_back(std::move(t));
  return out;
}

std::vector<ExprPtr> keys_every_row_holds(const plan::Aggregate& grouping) {
  std::vector<ExprPtr> out;
  for (const ExprPtr& g : grouping.group_exprs) {
    const auto* set = g->as<GroupingSet>();
    if (!set) {
      out.push_back(g);
      continue;
    }
    // Members in the order the grouping's fields list them. ROLLUP and CUBE hold the empty set.
    std::vector<ExprPtr> members;
    for (const auto& s : set->sets)
      for (const ExprPtr& e : s)
        if (std::none_of(members.begin(), members.end(), [&](const ExprPtr& m) { return equal(*m, *e); }))
          members.push_back(e);
    const bool listed = set->kind == GroupingSet::Kind::GroupingSets;
    for (const ExprPtr& m : members) {
      const bool everywhere = listed && std::all_of(set->sets.begin(), set->sets.end(), [&](const auto& s) {
        return std::any_of(s.begin(), s.end(), [&](const ExprPtr& e) { return equal(*m, *e); });
      });
      out.push_back(everywhere ? m : nullptr);
    }
  }
  return out;
}

bool reads_only_held_keys(const ExprPtr& condition, const LogicalPlan& grouping) {
  const auto* a = grouping.as<plan::Aggregate>();
  if (!a || !subquery_plans(*condition).empty()) return false;
  const std::vector<Column> read = expr_columns(*condition);
  if (read.empty()) return false;
  const std::vector<ExprPtr> keys = keys_every_row_holds(*a);
  const PlanSchema& out = grouping.schema();
  return std::all_of(read.begin(), read.end(), [&](const Column& c) {
    const auto at = out.find(c.relation, c.name);
    return at && *at < keys.size() && keys[*at];
  });
}

std::set<std::string> collect_pooled_predicates(const LogicalPlan& plan) {
  std::set<std::string> out;
  auto add = [&](const ExprPtr& e, const char* mark) {
    for (auto& t : normalize_conjuncts(e)) out.insert(mark + t);
  };
  walk_plan(plan, [&](const LogicalPlan& p) {
    if (const auto* f = p.as<plan::Filter>()) {
      // A condition over a grouping is the WHERE of its text only where it reads keys every row
      // holds: over a grouping set that leaves a key out, or over no keys at all, it keeps or
      // drops rows the grouping made, not rows it read.
      const LogicalPlan& below = *f->input;
      const std::vector<ExprPtr> conjuncts = split_conjunction(f->predicate);
      if (!below.is<plan::Aggregate>() || std::all_of(conjuncts.begin(), conjuncts.end(),
                                                      [&](const ExprPtr& c) { return reads_only_held_keys(c, below); }))
        add(f->predicate, "");
      else
        for (const ExprPtr& c : conjuncts) add(c, reads_only_held_keys(c, below) ? "" : "having:");
    }
    if (const auto* j = p.as<plan::Join>(); j && j->join_type == JoinType::Inner) {
      if (j->filter) add(j->filter, "");
      for (const auto& [l, r] : j->on) add(eq(l, r), "");
    }
  });
  return out;
}

void compare_filters(const LogicalPlan& a, const LogicalPlan& b, Differences& out) {
  std::set<std::string> sa, sb;
  std::map<std::string, std::string> sql;
  std::map<std::string, ExprPtr> conditions_a, conditions_b;
  // The texts are folded already: folding a text of several conjuncts again would blur their bounds.
  // Pairs, not structured bindings: clang 14 cannot capture a binding in a lambda.
  for (auto& f : collect_filters(a)) {
    conditions_a.emplace(f.first, f.second);
    sql.emplace(*sa.insert(f.first).first, as_written(a, [&] { return sql_text(conditions_as_written(f.second, 0)); }));
  }
  for (auto& f : collect_filters(b)) {
    conditions_b.emplace(f.first, f.second);
    sql.emplace(*sb.insert(f.first).first, as_written(b, [&] { return sql_text(conditions_as_written(f.second, 1)); }));
  }
  std::vector<std::string> only_a, only_b;
  std::set_difference(sa.begin(), sa.end(), sb.begin(), sb.end(), std::back_inserter(only_a));
  std::set_difference(sb.begin(), sb.end(), sa.begin(), sa.end(), std::back_inserter(only_b));
  if (only_a.empty() && only_b.empty()) return;
  if (!has_non_inner_join(a) && !has_non_inner_join(b) && collect_pooled_predicates(a) == collect_pooled_predicates(b))
    return;
  // A subquery's own conditions are told inside the condition that holds it, not as filters of
  // the outer rows. Each subquery gives its own rows' conditions: the walk reaches every deeper
  // one itself, so a chain of nested subqueries is read once, not once per level above it.
  const auto inner_keys = [](const LogicalPlan& plan) {
    std::set<std::string> keys;
    walk_plan(plan, [&](const LogicalPlan& p) {
      for (const auto& e : p.expressions())
        for (const auto& sub : subquery_plans(*e))
          for (auto& f : collect_filters(*sub, false)) keys.insert(f.first);
    });
    return keys;
  };
  // Nor is a condition of the rows a semi- or anti-join tests, where the other query holds it in the
  // subquery it kept: both hold it, and the join is told with its sides.
  // The two plans name a subquery's items apart from a join's, so these compare as the SQL told.
  // Each node once, knowing whether a join above tests the rows it makes.
  const auto tested_texts = [](const LogicalPlan& plan) {
    std::set<std::string> texts;
    std::function<void(const LogicalPlan&, bool)> visit = [&](const LogicalPlan& p, bool tested) {
      vernatic::maybe_grow([&] {
        if (tested) {
          std::vector<std::pair<std::string, ExprPtr>> here;
          node_filters(p, here);
          for (auto& f : here) texts.insert(as_written(plan, [&] { return sql_text(f.second); }));
        }
        const auto* j = p.as<plan::Join>();
        const JoinType t = j && !j->null_equals_null ? j->join_type : JoinType::Inner;
        const LogicalPlan* side = t == JoinType::LeftSemi || t == JoinType::LeftAnti     ? j->right.get()
                                  : t == JoinType::RightSemi || t == JoinType::RightAnti ? j->left.get()
                                                                                         : nullptr;
        for (const auto& in : p.inputs()) visit(*in, tested || &*in == side);
        for (const auto& e : p.expressions())
          for (const auto& sub : subquery_plans(*e)) visit(*sub, tested);
      });
    };
    visit(plan, false);
    return texts;
  };
  const auto kept_texts = [](const LogicalPlan& plan) {
    std::set<std::string> texts;
    walk_plan(plan, [&](const LogicalPlan& p) {
      for (const auto& e : p.expressions())
        for (const auto& sub : subquery_plans(*e))
          for (auto& f : collect_filters(*sub, false)) texts.insert(as_written(plan, [&] { return sql_text(f.second); }));
    });
    return texts;
  };
  const auto held_by_both = [&](std::vector<std::string> only, const LogicalPlan& plan, const LogicalPlan& other) {
    const std::set<std::string> tested = tested_texts(plan), kept = kept_texts(other);
    only.erase(std::remove_if(only.begin(), only.end(),
                              [&](const std::string& k) { return tested.count(sql[k]) && kept.count(sql[k]); }),
               only.end());
    return only;
  };
  // Something is still told: this comparison alone may be what tells the two apart.
  if (std::vector<std::string> ta = held_by_both(only_a, a, b), tb = held_by_both(only_b, b, a); !ta.empty() || !tb.empty()) {
    only_a = std::move(ta);
    only_b = std::move(tb);
  }
  // A condition over a grouping whose text the other query holds below it is told as the HAVING it is.
  const auto told = [&](const std::string& k, const std::set<std::string>& other) {
    const std::string_view mark = "having:";
    return k.rfind(mark, 0) == 0 && other.count(k.substr(mark.size())) ? "HAVING " + sql[k] : sql[k];
  };
  const auto as_sql = [&](std::vector<std::string> keys, const std::set<std::string>& inner,
                          const std::set<std::string>& other) {
    std::vector<std::string> shown;
    for (const auto& k : keys)
      if (!inner.count(k)) shown.push_back(told(k, other));
    if (shown.empty())
      for (const auto& k : keys) shown.push_back(told(k, other));
    return join_texts(shown, "; ");
  };
  // Filters of many conditions that share most of them: only the conditions one side lacks are
  // told, with the count of those both hold, not every condition twice.
  const auto conjuncts = [](const std::vector<std::string>& keys, const std::map<std::string, ExprPtr>& conditions,
                            const std::set<std::string>& inner, const LogicalPlan& plan, int query) {
    std::vector<std::string> texts;
    for (const auto& k : keys) {
      if (inner.count(k) || k.rfind("having:", 0) == 0) return std::vector<std::string>{};
      for (const ExprPtr& c : split_conjunction(conditions.at(k)))
        texts.push_back(as_written(plan, [&] { return sql_text(conditions_as_written(c, query)); }));
    }
    std::sort(texts.begin(), texts.end());
    return texts;
  };
  const std::set<std::string> inner_a = inner_keys(a), inner_b = inner_keys(b);
  if (!only_a.empty() && !only_b.empty()) {
    const std::vector<std::string> ca = conjuncts(only_a, conditions_a, inner_a, a, 0);
    const std::vector<std::string> cb = conjuncts(only_b, conditions_b, inner_b, b, 1);
    std::vector<std::string> both, da, db;
    std::set_intersection(ca.begin(), ca.end(), cb.begin(), cb.end(), std::back_inserter(both));
    std::set_difference(ca.begin(), ca.end(), cb.begin(), cb.end(), std::back_inserter(da));
    std::set_difference(cb.begin(), cb.end(), ca.begin(), ca.end(), std::back_inserter(db));
    if (!both.empty() && !ca.empty() && !cb.empty()) {
      const std::string shared = " (beside " + std::to_string(both.size()) + " condition" +
                                 (both.size() == 1 ? "" : "s") + " both hold)";
      if (!da.empty())
        append(out, "filters", "Filters only in query A: " + join_texts(da, "; ") + shared, DifferenceSeverity::Semantic);
      if (!db.empty())
        append(out, "filters", "Filters only in query B: " + join_texts(db, "; ") + shared, DifferenceSeverity::Semantic);
      if (!da.empty() || !db.empty()) return;
    }
  }
  if (!only_a.empty())
    append(out, "filters", "Filters only in query A: " + as_sql(only_a, inner_a, sb), DifferenceSeverity::Semantic);
  if (!only_b.empty())
    append(out, "filters", "Filters only in query B: " + as_sql(only_b, inner_b, sa), DifferenceSeverity::Semantic);
}

// --- joins ---

namespace {
std::set<std::string> collect_scanned_tables(const LogicalPlan& plan) {
  std::set<std::string> out;
  walk_plan(plan, [&](const LogicalPlan& p) {
    if (const auto* s = p.as<plan::TableScan>()) out.insert(table_key(s->table_name));
  });
  return out;
}

ExprPtr resolved(const LogicalPlan& join, const ExprPtr& e) {
  auto rewritten = transform_up(e, [&](const ExprPtr& node) -> planner::Result<ExprPtr> {
    if (const auto* c = node->as<Column>())
      if (auto src = resolve_source_column(join, *c)) return col(*src);
    return node;
  });
  return rewritten ? *rewritten : e;
}
std::string resolved_text(const LogicalPlan& join, const ExprPtr& e) { return folded_text(resolved(join, e)); }

std::string describe_join_side(const LogicalPlan& input) {
  const auto tables = collect_scanned_tables(input);
  std::string out = join_texts({tables.begin(), tables.end()}, "+");
  std::vector<std::string> filters = collect_filter_texts(input);
  if (filters.empty()) return out;
  std::sort(filters.begin(), filters.end());
  return out + "#" + bracketed(filters);
}

const LogicalPlan* under_plain_distinct(const LogicalPlan& p) {
  if (const auto* d = p.as<plan::Distinct>(); d && d->form == plan::Distinct::Form::All) return d->input.get();
  return nullptr;
}

std::set<std::string> lower_column_names(const LogicalPlan& p) {
  std::set<std::string> out;
  for (const auto& f : p.schema().fields()) out.insert(lower_last(f.field.name()));
  return out;
}
}  // namespace

bool is_intersect_semi_join(const LogicalPlan& join) {
  const auto* j = join.as<plan::Join>();
  if (!j || j->join_type != JoinType::LeftSemi) return false;
  const LogicalPlan* l = under_plain_distinct(*j->left);
  if (!l) l = j->left.get();
  const LogicalPlan& r = *j->right;
  const std::size_t n = l->schema().size();
  if (n == 0 || r.schema().size() != n || j->on.size() != n) return false;
  std::set<std::string> lk, rk;
  for (const auto& [a, b] : j->on) {
    if (const auto* c = a->as<Column>()) lk.insert(lower_last(c->name));
    if (const auto* c = b->as<Column>()) rk.insert(lower_last(c->name));
  }
  return lk == lower_column_names(*l) && rk == lower_column_names(r);
}

std::vector<std::string> describe_joins(const LogicalPlan& plan) {
  std::set<const LogicalPlan*> intersects;
  walk_plan(plan, [&](const LogicalPlan& p) {
    if (is_intersect_semi_join(p)) intersects.insert(&p);
  });
  std::vector<std::string> out;
  walk_plan(plan, [&](const LogicalPlan& p) {
    const auto* j = p.as<plan::Join>();
    if (!j) return;
    // y RIGHT JOIN x keeps the rows x LEFT JOIN y keeps: one description for both. Which side
    // each output column comes from is the output comparison's to check.
    const bool flipped = j->join_type == JoinType::Right;
    const std::string word(join_type_word(flipped ? JoinType::Left : j->join_type));
    const LogicalPlan& left = flipped ? *j->right : *j->left;
    const LogicalPlan& right = flipped ? *j->left : *j->right;
    const bool symmetric =
        j->join_type == JoinType::Inner || j->join_type == JoinType::Full || intersects.count(&p) > 0;
    std::vector<std::string> keys;
    for (const auto& [l, r] : j->on) {
      std::string lt = resolved_text(p, l), rt = resolved_text(p, r);
      if ((symmetric && rt < lt) || flipped) std::swap(lt, rt);
      keys.push_back(lt + " = " + rt);
    }
    std::string d = symmetric ? word + "(" + join_texts(keys, ", ") + ")"
                              : word + "[L:" + describe_join_side(left) + "|R:" + describe_join_side(right) + "](" +
                                    join_texts(keys, ", ") + ")";
    // An ON condition pairs the rows it holds TRUE for, as a filter keeps them.
    if (j->join_type != JoinType::Inner && j->filter)
      if (auto t = predicate_text(resolved(p, j->filter))) d += " WHERE " + *t;
    // Keys where NULL matches NULL (a set operation's) pair other rows than the plain ones.
    if (j->null_equals_null) d += " NULL-SAFE";
    out.push_back(std::move(d));
  });
  return out;
}

namespace {
// Nodes of one input that compute over the rows of the block below them, each of which other
// comparisons read (groupings, windows, limits, DISTINCT, outputs and sorts).
bool over_the_rows(const LogicalPlan& p) {
  return p.is<plan::Projection>() || p.is<plan::Sort>() || p.is<plan::Aggregate>() || p.is<plan::Window>() ||
         p.is<plan::Limit>() || p.is<plan::Distinct>();
}

// Whether a filter stands over one of those nodes (a HAVING, a filter over a window or a capped
// derived table) rather than over the joins: it is no predicate of the block.
bool filters_computed_rows(const LogicalPlan& filter) {
  for (const LogicalPlan* p = filter.inputs()[0].get(); p; p = single_input(*p)) {
    if (over_the_rows(*p)) return true;
    if (!p->is<plan::Filter>()) return false;
  }
  return false;
}

// The rows a plan computes over: below its outputs, sorts, groupings, windows, limits, DISTINCT and
// the filters over them.
const LogicalPlan& row_block(const LogicalPlan& plan) {
  const LogicalPlan* top = &plan;
  while (top->inputs().size() == 1 &&
         (over_the_rows(*top) || (top->is<plan::Filter>() && filters_computed_rows(*top))))
    top = top->inputs()[0].get();
  return *top;
}

// The tables of the rows a plan computes over (`row_block`) when they are one block of inner joins
// and filters over table scans, keyed by the qualifier its predicates use, with the predicates of
// that block; none for any other plan. The rows of such a block are its tables' product kept by the
// conjunction of all its predicates, wherever each one sits: a cross join with a WHERE is the inner
// join with that ON, whatever the plan then computes over those rows.
using JoinBlock = std::pair<std::multiset<std::pair<std::string, std::string>>, std::set<std::string>>;
std::optional<JoinBlock> inner_join_block(const LogicalPlan& plan) {
  const LogicalPlan* top = &row_block(plan);
  std::multiset<std::pair<std::string, std::string>> tables;
  std::vector<const LogicalPlan*> pending{top};
  while (!pending.empty()) {
    const LogicalPlan* n = pending.back();
    pending.pop_back();
    for (const auto& e : n->expressions())
      if (!subquery_plans(*e).empty()) return std::nullopt;
    if (const auto* j = n->as<plan::Join>()) {
      if (j->join_type != JoinType::Inner || j->null_equals_null) return std::nullopt;
      pending.push_back(j->left.get());
      pending.push_back(j->right.get());
    } else if (const auto* f = n->as<plan::Filter>()) {
      pending.push_back(f->input.get());
    } else if (const auto* alias = n->as<plan::SubqueryAlias>()) {
      const auto* scan = alias->input->as<plan::TableScan>();
      if (!scan) return std::nullopt;
      tables.emplace(table_key(alias->alias), table_key(scan->table_name));
    } else if (const auto* scan = n->as<plan::TableScan>()) {
      tables.emplace(table_key(scan->table_name), table_key(scan->table_name));
    } else {
      return std::nullopt;
    }
  }
  return JoinBlock{std::move(tables), collect_pooled_predicates(*top)};
}
}  // namespace

namespace {
// Each join as SQL: "orders INNER JOIN customers ON orders.customer_id = customers.id".
std::string joins_sql(const LogicalPlan& plan, const PrimaryKeyMap& pks) {
  std::vector<std::string> out;
  // The filters right over a join are its WHERE: two joins that differ only there would read alike.
  std::map<const LogicalPlan*, std::vector<std::string>> where;
  walk_plan(plan, [&](const LogicalPlan& p) {
    if (!p.is<plan::Filter>()) return;
    std::vector<std::string> conditions;
    const LogicalPlan* n = &p;
    for (; const auto* f = n->as<plan::Filter>(); n = f->input.get()) conditions.push_back(sql_text(f->predicate));
    if (n->is<plan::Join>() && p.inputs().size() == 1 && !where.count(n)) where[n] = std::move(conditions);
  });
  // An inner or outer join that stands as a side of another is written there, in parentheses with
  // its ON, not on its own: "(customers c LEFT JOIN orders o ON ...) INNER JOIN customers c2 ON ...".
  const auto nested = [](const LogicalPlan& p) -> const plan::Join* {
    const LogicalPlan* n = &p;
    while (const auto* f = n->as<plan::Filter>()) n = f->input.get();
    const auto* j = n->as<plan::Join>();
    const bool plain = j && (j->join_type == JoinType::Inner || j->join_type == JoinType::Left ||
                             j->join_type == JoinType::Right || j->join_type == JoinType::Full);
    return plain ? j : nullptr;
  };
  std::set<const plan::Join*> inside;
  walk_plan(plan, [&](const LogicalPlan& p) {
    if (const auto* j = p.as<plan::Join>())
      for (const LogicalPlan* in : {j->left.get(), j->right.get()})
        if (const plan::Join* n = nested(*in)) inside.insert(n);
  });
  // Each join's text; a semi- or anti-join puts its own into the list and gives none.
  std::function<std::string(const plan::Join&)> plain_join = [&](const plan::Join& join) -> std::string {
    const plan::Join* j = &join;
    // INTERSECT and EXCEPT plan as a semi- or anti-join on every column, NULLs equal: told as the
    // set operation, each branch as its query.
    const bool semi = j->join_type == JoinType::LeftSemi, anti = j->join_type == JoinType::LeftAnti;
    if (j->null_equals_null && (semi || anti)) {
      const auto* distinct = j->left->as<plan::Distinct>();
      // Rows their keys already tell apart lose their DISTINCT when planned: one of each is the set
      // operation as written without ALL, and means the same.
      std::vector<ExprPtr> keys;
      for (const QualifiedField& f : j->left->schema().fields())
        keys.push_back(f.qualifier ? col(*f.qualifier, f.field.name()) : col(f.field.name()));
      const bool all = (!distinct || distinct->form != plan::Distinct::Form::All) && !tells_rows_apart(*j->left, keys, pks);
      out.push_back(select_sql(distinct && !all ? *distinct->input : *j->left) + (semi ? " INTERSECT" : " EXCEPT") +
                    (all ? " ALL " : " ") + select_sql(*j->right));
      return {};
    }
    std::vector<std::string> conds;
    for (const auto& [l, r] : j->on) conds.push_back(sql_text(l) + " = " + sql_text(r));
    if (j->filter) conds.push_back(sql_text(j->filter));
    std::string word;
    switch (j->join_type) {
      case JoinType::Inner: word = conds.empty() ? "CROSS JOIN" : "INNER JOIN"; break;
      case JoinType::Left: word = "LEFT JOIN"; break;
      case JoinType::Right: word = "RIGHT JOIN"; break;
      case JoinType::Full: word = "FULL JOIN"; break;
      case JoinType::LeftSemi: case JoinType::RightSemi: word = "semi-join (EXISTS / IN)"; break;
      case JoinType::LeftAnti: case JoinType::RightAnti: word = "anti-join (NOT EXISTS / NOT IN)"; break;
      case JoinType::LeftMark: word = "mark join (IN / EXISTS under OR)"; break;
    }
    // A side filtered before the join shows its conditions: two joins that differ only there
    // would read alike.
    const auto side = [&](const LogicalPlan& p) {
      // A derived table as its query under its name.
      if (const auto* alias = p.as<plan::SubqueryAlias>(); alias && !alias->input->is<plan::TableScan>())
        return "(" + select_sql(*alias->input) + ") " + written_item(alias->alias.to_string());
      std::vector<std::string> conditions;
      for (const LogicalPlan* n = &p; const auto* f = n->as<plan::Filter>(); n = f->input.get())
        conditions.push_back(sql_text(f->predicate));
      if (const plan::Join* n = nested(p)) {
        const std::string joined = vernatic::maybe_grow([&] { return plain_join(*n); });
        if (conditions.empty()) return "(" + joined + ")";
        return "(SELECT * FROM " + joined + " WHERE " + join_texts(conditions, " AND ") + ")";
      }
      std::string items = from_list(p);
      const bool one = items.find(", ") == std::string::npos;
      if (!conditions.empty()) {
        // A derived table of the one item under the item's name, so the join's conditions still
        // read its columns.
        const std::string name = items.substr(items.rfind(' ') == std::string::npos ? 0 : items.rfind(' ') + 1);
        std::string derived = "(SELECT * FROM " + items + " WHERE " + join_texts(conditions, " AND ") + ")";
        if (one) derived += " " + name.substr(name.rfind('.') == std::string::npos ? 0 : name.rfind('.') + 1);
        return derived;
      }
      return one ? items : "(" + items + ")";
    };
    // A semi- or anti-join as the EXISTS or NOT EXISTS it tests: the rows of one side WHERE a row
    // of the other matches.
    const bool tests_right = j->join_type == JoinType::LeftSemi || j->join_type == JoinType::LeftAnti;
    if (tests_right || j->join_type == JoinType::RightSemi || j->join_type == JoinType::RightAnti) {
      const LogicalPlan& tested = tests_right ? *j->right : *j->left;
      std::string items;
      std::vector<std::string> conditions;
      if (const auto* alias = tested.as<plan::SubqueryAlias>(); alias && !alias->input->is<plan::TableScan>()) {
        items = "(" + select_sql(*alias->input) + ") " + written_item(alias->alias.to_string());
      } else {
        items = from_list(tested);
        for (const LogicalPlan* n = &tested; const auto* f = n->as<plan::Filter>(); n = f->input.get())
          conditions.push_back(sql_text(f->predicate));
      }
      conditions.insert(conditions.end(), conds.begin(), conds.end());
      const bool anti = j->join_type == JoinType::LeftAnti || j->join_type == JoinType::RightAnti;
      out.push_back(side(tests_right ? *j->left : *j->right) + " WHERE " + (anti ? "NOT " : "") + "EXISTS (SELECT 1 FROM " +
                    items + (conditions.empty() ? "" : " WHERE " + join_texts(conditions, " AND ")) + ")");
      return {};
    }
    std::string d = side(*j->left) + " " + word + " " + side(*j->right);
    std::string on;
    for (std::size_t i = 0; i < conds.size(); ++i) on += (i ? " AND " : "") + conds[i];
    if (!conds.empty()) d += " ON " + on;
    return d;
  };
  walk_plan(plan, [&](const LogicalPlan& p) {
    const auto* j = p.as<plan::Join>();
    if (!j || inside.count(j)) return;
    std::string d = plain_join(*j);
    if (d.empty()) return;
    if (auto w = where.find(&p); w != where.end()) d += " WHERE " + join_texts(w->second, " AND ");
    out.push_back(std::move(d));
  });
  return out.empty() ? "no join" : join_texts(out, "; ");
}
}  // namespace

void compare_joins(const LogicalPlan& a, const LogicalPlan& b, const PrimaryKeyMap& pks, Differences& out) {
  const auto la = describe_joins(a);
  const auto lb = describe_joins(b);
  if (la.size() != lb.size()) {
    // The semi- and anti-joins plans make of EXISTS, IN and their negations are no joins a text
    // writes: two texts that write as many joins differ in those tests.
    const auto written = [](const LogicalPlan& p) {
      std::size_t n = 0;
      walk_plan(p, [&](const LogicalPlan& x) {
        const auto* j = x.as<plan::Join>();
        if (!j) return;
        const JoinType t = j->join_type;
        n += !(t == JoinType::LeftSemi || t == JoinType::RightSemi || t == JoinType::LeftAnti ||
               t == JoinType::RightAnti || t == JoinType::LeftMark);
      });
      return n;
    };
    const std::size_t wa = written(a), wb = written(b);
    append(out, "joins", (wa == wb ? std::string("Different subquery tests (EXISTS, IN, NOT EXISTS, NOT IN)")
                                   : "Different number of joins: " + std::to_string(wa) + " vs " + std::to_string(wb)) +
                             " (A: " + as_written(a, [&] { return joins_sql(a, pks); }) + "; B: " +
                             as_written(b, [&] { return joins_sql(b, pks); }) + ")",
           DifferenceSeverity::Structural);
    return;
  }
  std::set<std::string> sa(la.begin(), la.end()), sb(lb.begin(), lb.end());
  std::vector<std::string> only_a, only_b;
  std::set_difference(sa.begin(), sa.end(), sb.begin(), sb.end(), std::back_inserter(only_a));
  std::set_difference(sb.begin(), sb.end(), sa.begin(), sa.end(), std::back_inserter(only_b));
  if (only_a.empty() && only_b.empty()) return;
  if (auto ta = inner_join_block(a)) {
    auto tb = inner_join_block(b);
    if (tb && *ta == *tb) return;
  }
  append(out, "joins", "Different join structure: A: " + as_written(a, [&] { return joins_sql(a, pks); }) + ". B: " +
                           as_written(b, [&] { return joins_sql(b, pks); }),
         DifferenceSeverity::Structural);
}

// --- aggregation and computed outputs ---

namespace {
const AggregateUdfPtr& builtin_count() {
  static const AggregateUdfPtr count = [] {
    for (const auto& f : builtin_aggregate_functions())
      if (f->name() == "count") return f;
    return AggregateUdfPtr{};
  }();
  return count;
}

bool is_integer_literal(const Expr& e, std::int64_t v) {
  const auto* l = e.as<Literal>();
  return l && !l->value.is_null() && l->value.data_type().is_signed_integer() && l->value.as_int64() == v;
}

// CASE WHEN p THEN 1 ELSE 0 END, the searched CASE of one branch: p.
ExprPtr zero_one_condition(const Expr& e) {
  const auto* c = e.as<Case>();
  if (!c || c->operand || c->when_then.size() != 1 || !c->else_expr) return nullptr;
  if (!is_integer_literal(*c->when_then[0].then, 1) || !is_integer_literal(*c->else_expr, 0)) return nullptr;
  return c->when_then[0].when;
}

// COUNT(CASE WHEN p THEN 1 END): the rows p holds TRUE for.
ExprPtr count_where(const ExprPtr& p) {
  AggregateFunction f;
  f.func = builtin_count();
  f.args = {case_(nullptr, {WhenThen{p, lit_int64(1)}}, nullptr)};
  return make_expr(std::move(f));
}

// `grouped`: the aggregate runs over the rows of one group of a GROUP BY, never over none.
std::string aggregate_text(const ExprPtr& e, const LogicalPlan& input, const PrimaryKeyMap& pks, bool grouped) {
  if (const auto* f = e->as<AggregateFunction>(); f && !f->filter && f->order_by.empty()) {
    if (!f->distinct && is_count_named(*f) && f->args.size() == 1) {
      const ExprPtr& arg = f->args[0];
      if (is_non_null_literal(*arg)) return "count(*)";
      if (const auto* c = arg->as<Column>()) {
        auto at = input.schema().find(c->relation, c->name);
        if (at && !input.schema().at(*at).field.is_nullable()) return "count(*)";
      }
      // COUNT of a CASE counts the rows whose branch gives a value other than NULL.
      if (const auto* c = arg->as<Case>(); c && !c->operand && c->when_then.size() == 1 &&
                                            is_non_null_literal(*c->when_then[0].then) &&
                                            (!c->else_expr || is_untyped_null(*c->else_expr)) &&
                                            !is_integer_literal(*c->when_then[0].then, 1) && builtin_count())
        return aggregate_text(count_where(c->when_then[0].when), input, pks, grouped);
    }
    // Over the rows of a group, never none: SUM(1) counts them, and SUM(CASE WHEN p THEN 1 ELSE 0
    // END) counts those p holds for. Over no rows at all either SUM is NULL and a COUNT is 0.
    if (grouped && !f->distinct && name_ascii_is(f->func->name(), "sum") && f->args.size() == 1 && builtin_count()) {
      if (is_integer_literal(*f->args[0], 1)) return "count(*)";
      if (ExprPtr p = zero_one_condition(*f->args[0])) return aggregate_text(count_where(p), input, pks, grouped);
    }
    if (f->distinct) {
      bool plain = false;
      if (is_count_named(*f) && f->args.size() == 1)
        if (f->args[0]->is<Column>())
          plain = dedup_is_redundant(input, {f->args[0]}, pks);
      if (name_ascii_is(f->func->name(), "min") || name_ascii_is(f->func->name(), "max")) plain = true;
      if (plain) {
        AggregateFunction copy = *f;
        copy.distinct = false;
        return aggregate_text(make_expr(std::move(copy)), input, pks, grouped);
      }
    }
  }
  return unify_count_forms(folded_text(e));
}

// Whether the aggregate's every group holds a row: a GROUP BY without grouping sets, whose
// sets may hold the empty one.
bool groups_rows(const plan::Aggregate& a) {
  return !a.group_exprs.empty() &&
         std::none_of(a.group_exprs.begin(), a.group_exprs.end(), [](const ExprPtr& g) { return g->is<GroupingSet>(); });
}

// COUNT(*) in any spelling: COUNT(1), COUNT(col) over a column that holds no NULL, SUM(1) over a group.
bool counts_rows(const ExprPtr& e, const plan::Aggregate& a, const PrimaryKeyMap& pks) {
  const ExprPtr bare = strip_aliases(e);
  return is_plain_count(*bare) ||
         (bare->is<AggregateFunction>() && aggregate_text(bare, *a.input, pks, groups_rows(a)) == "count(*)");
}

bool has_non_commuting_arithmetic(const ExprPtr& e) {
  return !visit(*e, [](const Expr& x) {
    if (const auto* b = x.as<BinaryExpr>();
        b && (b->op == Operator::Minus || b->op == Operator::Divide || b->op == Operator::Modulo))
      return Recursion::Stop;
    return Recursion::Continue;
  });
}

}  // namespace

std::vector<std::string> aggregation_signatures(const LogicalPlan& plan, const PrimaryKeyMap& pks) {
  std::vector<std::string> out;
  walk_plan(plan, [&](const LogicalPlan& p) {
    const auto* a = p.as<plan::Aggregate>();
    if (!a || a->aggr_exprs.empty()) return;
    std::vector<ExprPtr> aggs;
    for (const auto& e : a->aggr_exprs)
      if (a->group_exprs.empty() || !counts_rows(e, *a, pks)) aggs.push_back(e);
    if (aggs.empty()) return;
    std::vector<std::string> groups, texts;
    for (const auto& g : a->group_exprs) groups.push_back(g->is<GroupingSet>() ? text(g) : folded_text(strip_aliases(g)));
    for (const auto& e : aggs) texts.push_back(aggregate_text(strip_aliases(e), *a->input, pks, groups_rows(*a)));
    // Each aggregate is compared where it is read, by its text: their order in the node is not.
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    out.push_back("GROUP BY [" + join_texts(groups, ", ") + "] AGG [" + join_texts(texts, ", ") + "]");
  });
  return out;
}

namespace {
// The aggregate nodes of the query itself, not of the subqueries in its expressions.
std::set<const LogicalPlan*> own_aggregates(const LogicalPlan& plan) {
  std::set<const LogicalPlan*> out;
  walk_rows(plan, [&](const LogicalPlan& p) {
    if (p.is<plan::Aggregate>()) out.insert(&p);
  });
  return out;
}

// An aggregate in a subquery that reads the outer row aggregates anew for each.
bool per_outer_row(const LogicalPlan& p) {
  bool outer = false;
  planner::visit_expressions(p, [&](const Expr& e) { outer = outer || e.is<OuterReferenceColumn>(); });
  return outer;
}
}  // namespace

namespace {
bool aggregates(const LogicalPlan& plan) {
  bool found = false;
  walk_plan(plan, [&](const LogicalPlan& p) { found = found || p.is<plan::Aggregate>(); });
  return found;
}
// "groups by orders.customer_id computing count(*), sum(orders.amount)", one part per aggregate node.
std::string aggregation_sql(const LogicalPlan& plan) {
  std::vector<std::string> out;
  const std::set<const LogicalPlan*> own = own_aggregates(plan);
  walk_plan(plan, [&](const LogicalPlan& p) {
    const auto* a = p.as<plan::Aggregate>();
    if (!a) return;
    std::vector<std::string> groups, aggs;
    for (const auto& g : a->group_exprs) groups.push_back(sql_text(strip_aliases(g)));
    for (const auto& e : a->aggr_exprs) aggs.push_back(sql_text(strip_aliases(e)));
    const bool mine = own.count(&p) > 0, each = !mine && per_outer_row(p);
    std::string d = groups.empty() ? (each ? "aggregates, in a subquery, the rows of each outer row" : "aggregates all rows")
                                   : "groups by " + join_texts(groups, ", ") + (each ? ", in a subquery, per outer row" : "");
    if (!mine && !each) d += " in a subquery";
    if (!aggs.empty()) d += " computing " + join_texts(aggs, ", ");
    out.push_back(std::move(d));
  });
  return out.empty() ? "does not aggregate" : join_texts(out, ", then ");
}
}  // namespace

void compare_aggregation(const LogicalPlan& a, const LogicalPlan& b, const PrimaryKeyMap& pks, Differences& out) {
  const auto la = aggregation_signatures(a, pks);
  const auto lb = aggregation_signatures(b, pks);
  const bool ga = aggregates(a), gb = aggregates(b);
  // A GROUP BY whose only aggregates are plain counts gives no signature, yet it aggregates.
  if (la.empty() != lb.empty() && ga != gb) {
    append(out, "aggregation", std::string("Query ") + (ga ? "A" : "B") + " aggregates (" +
                                   as_written(ga ? a : b, [&] { return aggregation_sql(ga ? a : b); }) + ") and query " +
                                   (ga ? "B" : "A") + " does not",
           DifferenceSeverity::Structural);
    return;
  }
  if (la.empty() && lb.empty()) return;
  if (std::set<std::string>(la.begin(), la.end()) == std::set<std::string>(lb.begin(), lb.end())) return;
  const std::string ta = as_written(a, [&] { return aggregation_sql(a); });
  const std::string tb = as_written(b, [&] { return aggregation_sql(b); });
  // Aggregations written alike differ in the rows they read, which the joins and filters tell.
  append(out, "aggregation",
         ta == tb ? "Aggregation over other rows: A and B each " + ta + ", but over rows they join or filter otherwise"
                  : "Different aggregation structure: A " + ta + "; B " + tb,
         DifferenceSeverity::Semantic);
}

std::string plain_expression_text(const ExprPtr& expr) {
  return vernatic::maybe_grow([&]() -> std::string {
    const ExprPtr e = strip_aliases(expr);
    if (const auto* b = e->as<BinaryExpr>())
      return "(" + plain_expression_text(b->left) + " " + std::string(operator_text(b->op)) + " " +
             plain_expression_text(b->right) + ")";
    if (const auto* n = e->as<Not>()) return "not(" + plain_expression_text(n->expr) + ")";
    if (const auto* u = e->as<IsNotNull>()) return "isnotnull(" + plain_expression_text(u->expr) + ")";
    if (const auto* u = e->as<IsNull>()) return "isnull(" + plain_expression_text(u->expr) + ")";
    if (const auto* c = e->as<Cast>()) return "cast(" + plain_expression_text(c->expr) + " as " + c->type.debug() + ")";
    return text(e);
  });
}

namespace {
std::set<std::string> computed_outputs(const LogicalPlan& plan, std::map<std::string, std::string>* sql);
std::string capped_sql(const LogicalPlan& input);
}  // namespace

std::set<std::string> computed_output_keys(const LogicalPlan& plan) { return computed_outputs(plan, nullptr); }

namespace {
std::set<std::string> computed_outputs(const LogicalPlan& plan, std::map<std::string, std::string>* sql) {
  std::set<std::string> out;
  std::set<const LogicalPlan*> branches;
  walk_plan(plan, [&](const LogicalPlan& p) {
    if (const auto* u = p.as<plan::Union>())
      for (const auto& b : u->branches) branches.insert(b.get());
  });
  const LogicalPlan* at = nullptr;
  const auto insert = [&](std::string key, const ExprPtr& e) {
    if (sql) sql->emplace(key, output_text(e, branches.count(at) > 0));
    out.insert(std::move(key));
  };
  walk_plan(plan, [&](const LogicalPlan& p) {
    if (const auto* w = p.as<plan::Window>()) {
      // A window reads the rows that reach it: the filters below it are part of what it computes.
      const std::string below = "@" + limit_label(*w->input);
      for (const auto& e : w->window_exprs) {
        const std::string key = "win:" + folded_text(strip_one_alias(e)) + below;
        if (sql) sql->emplace(key, sql_text(e) + " computed" + capped_sql(*w->input));
        out.insert(key);
      }
    } else if (const auto* proj = p.as<plan::Projection>()) {
      at = &p;
      for (const auto& e : proj->exprs) {
        std::string name;
        ExprPtr inner = e;
        if (const auto* a = e->as<Alias>()) {
          name = base::to_lower_full(a->name);
          inner = a->expr;
        } else {
          name = folded_text(e);
        }
        const ExprPtr bare = strip_aliases(inner);
        const ExprPtr c = canonicalize_expr(bare);
        if (c->is<Column>() || c->is<Wildcard>()) continue;
        std::string t = folded_text(bare);
        if (has_non_commuting_arithmetic(c)) t = fold_text(c, plain_expression_text(protect_literals(c)));
        insert(name + "=" + t, e);
      }
    }
  });
  return out;
}
}  // namespace

void compare_computed_outputs(const LogicalPlan& a, const LogicalPlan& b, Differences& out) {
  std::map<std::string, std::string> sql;
  std::set<std::string> ka, kb;
  {
    AsWritten names(a);
    ka = computed_outputs(a, &sql);
  }
  {
    AsWritten names(b);
    kb = computed_outputs(b, &sql);
  }
  if (ka == kb) return;
  // A select-list key is its output name and expression: an expression the other query also
  // computes under another name (a subquery's unnamed column, an alias) is no expression only one
  // side has, unless that would leave both sides silent.
  const auto expression = [](const std::string& k) {
    return k.starts_with("win:") ? k : k.substr(k.find('=') + 1);
  };
  const auto only = [&](const std::set<std::string>& x, const std::set<std::string>& y, bool shared_too) {
    std::set<std::string> computed;
    for (const auto& k : y) computed.insert(expression(k));
    std::vector<std::string> d;
    for (const auto& k : x)
      if (!y.count(k) && (shared_too || !computed.count(expression(k)))) d.push_back(sql[k]);
    return join_texts(d, ", ");
  };
  const bool shared_too = only(ka, kb, false).empty() && only(kb, ka, false).empty();
  // A side with nothing of its own is left out, not told as an empty list.
  std::string told;
  for (const bool in_a : {true, false}) {
    const std::string mine = in_a ? only(ka, kb, shared_too) : only(kb, ka, shared_too);
    if (!mine.empty()) told += (told.empty() ? "" : "; ") + std::string(in_a ? "only in A: " : "only in B: ") + mine;
  }
  append(out, "projection", "Computed output expressions differ (SELECT-list or window functions): " + told,
         DifferenceSeverity::Semantic);
}

// --- deduplication ---

bool dedup_is_redundant(const LogicalPlan& input, const std::vector<ExprPtr>& keys, const PrimaryKeyMap& pks) {
  // By the columns the keys are, followed to their FROM items: an output named like a key column
  // (customer_id AS id) is not that key.
  return !pks.empty() && !keys.empty() && tells_rows_apart(input, keys, pks);
}

namespace {
// Keys name their FROM item: GROUP BY d1.month and GROUP BY d2.month over one table keep other rows.
std::string key_text(const ExprPtr& e) {
  const ExprPtr bare = strip_aliases(e);
  if (const auto* c = bare->as<Column>()) return base::to_lower_full(c->flat_name());
  return folded_text(bare);
}
std::vector<std::string> column_keys(const LogicalPlan& p) {
  std::vector<std::string> out;
  for (const auto& f : p.schema().fields()) out.push_back(base::to_lower_full(f.flat_name()));
  return out;
}
std::vector<ExprPtr> column_exprs(const LogicalPlan& p) {
  std::vector<ExprPtr> out;
  for (const auto& f : p.schema().fields()) out.push_back(f.qualifier ? col(*f.qualifier, f.field.name()) : col(f.field.name()));
  return out;
}
std::string sorted_keys(std::vector<std::string> keys) {
  std::sort(keys.begin(), keys.end());
  return join_texts(keys, ",");
}
}  // namespace

std::string source_label(const LogicalPlan& plan) {
  std::vector<std::string> parts;
  for (const auto& [name, n] : table_scan_counts(plan)) parts.push_back(name + "*" + std::to_string(n));
  std::sort(parts.begin(), parts.end());
  return join_texts(parts, "+");
}

std::set<std::string> collect_dedup_descriptors(const LogicalPlan& plan, const PrimaryKeyMap& pks) {
  std::set<const LogicalPlan*> intersect_inputs;
  walk_plan(plan, [&](const LogicalPlan& p) {
    if (!is_intersect_semi_join(p)) return;
    if (const LogicalPlan* in = under_plain_distinct(*p.as<plan::Join>()->left)) intersect_inputs.insert(in);
  });
  std::set<std::string> out;
  walk_plan(plan, [&](const LogicalPlan& p) {
    if (const auto* d = p.as<plan::Distinct>()) {
      if (d->form == plan::Distinct::Form::On) {
        std::vector<std::string> keys;
        for (const auto& e : d->on_expr) keys.push_back(key_text(e));
        // The order decides which row of each group is kept: it is part of the key.
        std::vector<std::string> order;
        if (d->sort_expr)
          for (const auto& e : *d->sort_expr)
            order.push_back(folded_text(e.expr) + (e.asc ? " asc" : " desc") + (e.nulls_first ? " nf" : " nl"));
        out.insert("dedupon(" + sorted_keys(keys) + ")order(" + join_texts(order, ",") + ")@" +
                   limit_label(*d->input));
        return;
      }
      if (intersect_inputs.count(d->input.get())) return;
      // A UNION's columns are named after its first branch, which branch order alone changes:
      // its DISTINCT is over every column, by position (the branches compare as outputs).
      if (d->input->is<plan::Union>()) {
        out.insert("dedup(union of " + std::to_string(d->input->schema().size()) + ")@" + source_label(*d->input));
        return;
      }
      if (!dedup_is_redundant(*d->input, column_exprs(*d->input), pks))
        out.insert("dedup(" + sorted_keys(column_keys(*d->input)) + ")@" + source_label(*d->input));
      return;
    }
    if (const auto* j = p.as<plan::Join>(); j && j->join_type == JoinType::LeftSemi) {
      if (const LogicalPlan* in = under_plain_distinct(*j->left)) {
        const auto keys = column_keys(*in);
        if (!dedup_is_redundant(*in, column_exprs(*in), pks))
          out.insert("dedup(" + sorted_keys(keys) + ")@intersect:" + source_label(p));
      }
      return;
    }
    if (const auto* a = p.as<plan::Aggregate>()) {
      bool only_counts = !a->group_exprs.empty();
      for (const auto& e : a->aggr_exprs) only_counts = only_counts && counts_rows(e, *a, pks);
      if (!a->aggr_exprs.empty() && !only_counts) return;
      std::vector<std::string> keys;
      for (const auto& g : a->group_exprs) keys.push_back(key_text(g));
      if (!dedup_is_redundant(*a->input, a->group_exprs, pks)) out.insert("dedup(" + sorted_keys(keys) + ")@" + source_label(*a->input));
    }
  });
  return out;
}

namespace {
std::string dedup_sql(const LogicalPlan& plan) {
  std::vector<std::string> out;
  const std::set<const LogicalPlan*> own = own_aggregates(plan);
  walk_plan(plan, [&](const LogicalPlan& p) {
    if (const auto* d = p.as<plan::Distinct>()) {
      if (d->form == plan::Distinct::Form::All) {
        std::vector<std::string> columns;
        // A column the planner names after its expression reads as that expression.
        for (const auto& f : d->input->schema().fields())
          columns.push_back(!planner_named(f.field.name()) ? f.field.name()
                            : sql_text(f.qualifier ? col(*f.qualifier, f.field.name()) : col(f.field.name())));
        out.push_back("DISTINCT " + join_texts(columns, ", ") + capped_sql(*d->input));
        return;
      }
      std::vector<std::string> on;
      for (const auto& e : d->on_expr) on.push_back(sql_text(e));
      out.push_back("DISTINCT ON (" + join_texts(on, ", ") + ")" +
                    (d->sort_expr ? " keeping the first row by " + sort_sql(*d->sort_expr)
                                  : std::string(" keeping any row")) +
                    capped_sql(*d->input));
    } else if (const auto* a = p.as<plan::Aggregate>()) {
      std::vector<std::string> keys;
      for (const auto& g : a->group_exprs) keys.push_back(sql_text(strip_aliases(g)));
      std::vector<std::string> calls;
      for (const auto& e : a->aggr_exprs) calls.push_back(sql_text(strip_aliases(e)));
      const std::string where = own.count(&p) ? "" : per_outer_row(p) ? " per outer row in a subquery" : " in a subquery";
      out.push_back((keys.empty() ? "one row of aggregates" : "GROUP BY " + join_texts(keys, ", ")) + where +
                    (calls.empty() ? std::string() : " computing " + join_texts(calls, ", ")));
    }
  });
  // The walk meets the outer step first: the steps are told in the order they run.
  std::reverse(out.begin(), out.end());
  return out.empty() ? "no deduplication" : join_texts(out, ", then ");
}
}  // namespace

void compare_deduplication(const LogicalPlan& a, const LogicalPlan& b, const PrimaryKeyMap& pks, Differences& out) {
  const auto sa = collect_dedup_descriptors(a, pks);
  const auto sb = collect_dedup_descriptors(b, pks);
  if (sa == sb) return;
  const std::string da = as_written(a, [&] { return dedup_sql(a); });
  const std::string db = as_written(b, [&] { return dedup_sql(b); });
  // A GROUP BY that computes more than counts of rows is no deduplication to compare, but it
  // still groups: the two then differ in how they group or what they compute per group.
  const std::string none = "no deduplication";
  if ((!sa.empty() && !sb.empty()) || (da != none && db != none))
    append(out, "distinct",
           da == db ? "Deduplication or grouping over other rows: both " + da +
                          ", but over rows they join or filter otherwise"
                    : "Different deduplication or grouping (DISTINCT, DISTINCT ON, GROUP BY) \u2014 other rows can be "
                      "kept: A: " + da + "; B: " + db,
           DifferenceSeverity::Semantic);
  else
  {
    const bool in_a = !sa.empty();
    const LogicalPlan& p = in_a ? a : b;
    append(out, "distinct",
           std::string("Query ") + (in_a ? "A" : "B") + " removes duplicate rows (" +
               as_written(p, [&] { return dedup_sql(p); }) + ") and query " + (in_a ? "B" : "A") +
               " does not \u2014 row counts can differ",
           DifferenceSeverity::Semantic);
  }
}

// --- LIMIT, OFFSET and ORDER BY ---

namespace {
// What a limit caps: the tables below it and, because a filter above a limit keeps other rows
// than the same filter below it, the filters below it.
std::string limit_label(const LogicalPlan& input) {
  std::string label = source_label(input);
  // Over inner joins alone a condition keeps the same rows in ON as in WHERE, as compare_filters
  // reads it.
  std::vector<std::string> filters;
  if (has_non_inner_join(input)) {
    filters = collect_filter_texts(input);
  } else {
    const std::set<std::string> pooled = collect_pooled_predicates(input);
    filters.assign(pooled.begin(), pooled.end());
  }
  if (filters.empty()) return label;
  std::sort(filters.begin(), filters.end());
  return label + "#" + bracketed(filters);
}
}  // namespace

namespace {
// The whole number a count of integer constants and + - * / % gives (LIMIT 1 + 2 is LIMIT 3), kept
// where any step would leave 64 bits.
std::optional<std::int64_t> constant_count(const ExprPtr& e) {
  return vernatic::maybe_grow([&]() -> std::optional<std::int64_t> {
    if (const auto* l = e->as<Literal>())
      return l->value.data_type().is_integer() ? l->value.as_int64() : std::nullopt;
    if (const auto* c = e->as<Cast>()) return c->type.is_integer() ? constant_count(c->expr) : std::nullopt;
    if (const auto* n = e->as<Negative>()) {
      const auto v = constant_count(n->expr);
      std::int64_t r = 0;
      return v && !__builtin_sub_overflow(std::int64_t{0}, *v, &r) ? std::optional(r) : std::nullopt;
    }
    // An integer division of counts (7 / 2 where `/` truncates, DuckDB's 7 // 2) gives the quotient;
    // the operands stay non-negative, where truncating and flooring agree.
    const auto quotient = [](std::optional<std::int64_t> x, std::optional<std::int64_t> y) -> std::optional<std::int64_t> {
      if (!x || !y || *x < 0 || *y <= 0) return std::nullopt;
      return *x / *y;
    };
    if (const auto* f = e->as<ScalarFunction>(); f && f->args.size() == 2 && name_ascii_is(f->func->name(), "div"))
      return quotient(constant_count(f->args[0]), constant_count(f->args[1]));
    const auto* b = e->as<BinaryExpr>();
    if (!b) return std::nullopt;
    const auto x = constant_count(b->left), y = constant_count(b->right);
    if (!x || !y) return std::nullopt;
    if (b->op == Operator::Divide) return quotient(x, y);  // both integers, so the division is theirs
    if (b->op == Operator::Modulo) {
      const auto q = quotient(x, y);
      return q ? std::optional(*x - *q * *y) : std::nullopt;
    }
    std::int64_t r = 0;
    bool overflow = true;
    if (b->op == Operator::Plus) overflow = __builtin_add_overflow(*x, *y, &r);
    if (b->op == Operator::Minus) overflow = __builtin_sub_overflow(*x, *y, &r);
    if (b->op == Operator::Multiply) overflow = __builtin_mul_overflow(*x, *y, &r);
    return overflow ? std::nullopt : std::optional(r);
  });
}

std::string count_text(const ExprPtr& e) {
  if (!e->is<Literal>())
    if (const auto v = constant_count(e)) return text(lit_int64(*v));
  return text(e);
}
}  // namespace

std::set<std::string> limit_signatures(const LogicalPlan& plan) {
  std::set<std::string> out;
  walk_plan(plan, [&](const LogicalPlan& p) {
    if (const auto* l = p.as<plan::Limit>()) {
      out.insert("L[" + limit_label(*l->input) + "]f=" + (l->fetch ? count_text(l->fetch) : "none") +
                 "s=" + (l->skip ? count_text(l->skip) : "none"));
    } else if (const auto* s = p.as<plan::Sort>(); s && s->fetch) {
      out.insert("L[" + limit_label(*s->input) + "]f=" + std::to_string(*s->fetch) + "s=none");
    }
  });
  return out;
}

std::optional<std::string> fetch_from_text(front::Front& input, SqlDialect dialect) {
  const auto& parsed = input.statements(gsp::dialect_for_equivalence(dialect));
  if (!parsed || parsed->size() != 1) return std::nullopt;
  const auto* q = (*parsed)[0].as<gsp::Query>();
  if (!q || !q->fetch || !q->fetch->quantity || q->fetch->percent || q->fetch->with_ties) return std::nullopt;
  const auto* v = q->fetch->quantity->as<gsp::Value>();
  if (!v || v->kind != gsp::ValueKind::Number) return std::nullopt;
  std::string_view t = v->text;
  std::size_t i = 0;
  bool negative = false;
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) negative = t[i++] == '-';
  if (i == t.size() || t.size() - i > 19) return std::nullopt;
  unsigned long long n = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return std::nullopt;
    n = n * 10 + static_cast<unsigned>(t[i] - '0');
  }
  const unsigned long long limit = negative ? 9223372036854775808ULL : 9223372036854775807ULL;
  if (n > limit) return std::nullopt;
  const std::string digits = std::to_string(n);
  return "Int64(" + std::string(negative && n != 0 ? "-" : "") + digits + ")";
}

namespace {
// The text's FETCH stands for a cap only where the plan's outer query holds none: once planned
// it is that Limit (with its OFFSET), and counting it again told one cap as two.
std::optional<std::string> unplanned_fetch(const LogicalPlan& plan, front::Front& input, SqlDialect dialect) {
  for (const LogicalPlan* p = &plan; p; p = single_input(*p)) {
    if (const auto* l = p->as<plan::Limit>(); l && l->fetch) return std::nullopt;
    if (const auto* s = p->as<plan::Sort>(); s && s->fetch) return std::nullopt;
    if (p->is<plan::Union>()) break;
  }
  return fetch_from_text(input, dialect);
}
}  // namespace

namespace {
// A sort key that is a column a derived table or select list passes on unchanged orders as that
// column below: the values, and so the order, are the same.
ExprPtr passed_on(ExprPtr e, const LogicalPlan* p) {
  for (int depth = 0; depth < 64 && p; ++depth) {
    while (const auto* a = e->as<Alias>()) e = a->expr;
    const auto* c = e->as<Column>();
    if (!c) return e;
    const auto at = p->schema().find(c->relation, c->name);
    if (!at) return e;
    if (const auto* alias = p->as<plan::SubqueryAlias>()) {
      const auto& f = alias->input->schema().at(*at);
      e = f.qualifier ? col(*f.qualifier, f.field.name()) : col(f.field.name());
      p = alias->input.get();
    } else if (const auto* proj = p->as<plan::Projection>()) {
      const auto fields = field_exprs(*proj);
      if (*at >= fields.size()) return e;
      e = fields[*at];
      p = proj->input.get();
    } else {
      return e;
    }
  }
  return e;
}
}  // namespace

std::vector<std::string> order_keys(const LogicalPlan& plan) {
  std::vector<std::string> out;
  walk_plan(plan, [&](const LogicalPlan& p) {
    if (const auto* s = p.as<plan::Sort>())
      for (const auto& e : s->exprs)
        out.push_back(text(passed_on(e.expr, s->input.get())) + " " + (e.asc ? "asc" : "desc") + " " +
                      (e.nulls_first ? "nf" : "nl"));
  });
  return out;
}

namespace {
std::string orders_sql(const LogicalPlan& plan) {
  std::vector<std::string> out;
  walk_plan(plan, [&](const LogicalPlan& p) {
    if (const auto* s = p.as<plan::Sort>()) out.push_back(sort_sql(s->exprs));
    // DISTINCT ON's ORDER BY is planned into it, and it orders its rows as well.
    if (const auto* d = p.as<plan::Distinct>(); d && d->sort_expr) out.push_back(sort_sql(*d->sort_expr));
  });
  return out.empty() ? "no ORDER BY" : join_texts(out, ", then ");
}
std::string capped_sql(const LogicalPlan& input) {
  // The branches of a union each with their own filters: one FROM list and one AND of all
  // their filters would tell another query.
  for (const LogicalPlan* p = &input; p; p = single_input(*p)) {
    if (p->is<plan::TableScan>() || p->is<plan::Join>()) break;
    if (const auto* u = p->as<plan::Union>()) {
      std::vector<std::string> branches;
      for (const auto& b : u->branches) branches.push_back("(" + capped_sql(*b).substr(6) + ")");
      return " over UNION ALL of " + join_texts(branches, ", ");
    }
  }
  // A subquery's tables and conditions are its own: they show in the condition that holds it.
  const std::string from = from_list(input, false);
  std::string d = " over " + (from.empty() ? std::string("no table") : from);
  std::vector<std::string> filters;
  for (const auto& [t, e] : collect_filters(input, false)) filters.push_back(sql_text(e));
  // Over inner joins alone the join keys are conditions of the rows capped, as the label reads them.
  if (!has_non_inner_join(input))
    walk_rows(input, [&](const LogicalPlan& p) {
      if (const auto* j = p.as<plan::Join>(); j && j->join_type == JoinType::Inner)
        for (const auto& [l, r] : j->on) filters.push_back(sql_text(l) + " = " + sql_text(r));
    });
  return filters.empty() ? d : d + " WHERE " + join_texts(filters, " AND ");
}
std::string limits_sql(const LogicalPlan& plan, const std::optional<std::string>& fetch) {
  std::vector<std::string> out;
  walk_plan(plan, [&](const LogicalPlan& p) {
    if (const auto* l = p.as<plan::Limit>()) {
      std::string d;
      if (l->fetch) d = "LIMIT " + sql_text(l->fetch);
      if (l->skip) d += std::string(d.empty() ? "" : " ") + "OFFSET " + sql_text(l->skip);
      out.push_back(d + capped_sql(*l->input));
    }
  });
  if (fetch) {
    // The quantity as the planner shows an integer: Int64(n).
    std::string n = fetch->substr(fetch->find('(') + 1);
    n.pop_back();
    out.push_back("FETCH FIRST " + n + " ROWS ONLY" + capped_sql(plan));
  }
  return out.empty() ? "no LIMIT" : join_texts(out, ", ");
}
}  // namespace

void compare_limit_and_order(const LogicalPlan& a, const LogicalPlan& b, front::Front& text_a, front::Front& text_b,
                             SqlDialect dialect, Differences& out) {
  auto sa = limit_signatures(a);
  auto sb = limit_signatures(b);
  const auto fetch_a = unplanned_fetch(a, text_a, dialect);
  const auto fetch_b = unplanned_fetch(b, text_b, dialect);
  if (fetch_a) sa.insert("L[" + limit_label(a) + "]f=" + *fetch_a + "s=none");
  if (fetch_b) sb.insert("L[" + limit_label(b) + "]f=" + *fetch_b + "s=none");
  const auto la = order_keys(a);
  const auto lb = order_keys(b);
  if (sa != sb)
    append(out, "limit", "LIMIT/OFFSET differs (value, or which rows/branch it caps): A: " +
                             as_written(a, [&] { return limits_sql(a, fetch_a); }) + "; B: " +
                             as_written(b, [&] { return limits_sql(b, fetch_b); }),
           DifferenceSeverity::Semantic);
  const bool limited = !sa.empty() || !sb.empty();
  if (la != lb) {
    if (limited)
      append(out, "ordering", "ORDER BY differs under LIMIT/OFFSET \u2014 other rows can survive: A: " +
                                  as_written(a, [&] { return orders_sql(a); }) + "; B: " +
                                  as_written(b, [&] { return orders_sql(b); }), DifferenceSeverity::Semantic);
    else
      append(out, "ordering", "ORDER BY differs (row order only): A: " + as_written(a, [&] { return orders_sql(a); }) +
                                  "; B: " + as_written(b, [&] { return orders_sql(b); }),
             DifferenceSeverity::Minor);
  }
}

}  // namespace quorlane::equivalence
