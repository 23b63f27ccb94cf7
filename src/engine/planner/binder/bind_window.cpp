// Window calls: OVER with the WINDOW clause's names and their chains, QUALIFY, and the Window
// node the calls are computed in.
#include "engine/planner/binder/binder_impl.hpp"
#include "engine/gsp/printer.hpp"
#include "engine/planner/functions/signature.hpp"

namespace quorlane::planner::bind {

namespace {

const gsp::NamedWindow* named_window(const ExprEnv& env, const gsp::Ident& name) {
  if (!env.windows) return nullptr;
  const std::string wanted = ident_name(name);
  for (const gsp::NamedWindow& w : *env.windows)
    if (ident_name(w.name) == wanted) return &w;
  return nullptr;
}

// A spec with its base window's parts filled in: the base gives the partitioning, and its
// ordering and frame where the spec has none.
Result<gsp::WindowSpec> resolve_spec(const gsp::WindowRef& w, const ExprEnv& env, std::size_t steps) {
  // A chain can name each window once; more steps means it runs in a circle.
  const std::size_t limit = env.windows ? env.windows->size() : 0;
  const gsp::Ident* name = w.kind == gsp::WindowRef::Kind::Named ? &w.name : (w.spec.base ? &*w.spec.base : nullptr);
  if (!name) return w.spec;
  const gsp::NamedWindow* base = named_window(env, *name);
  if (!base || steps > limit) return fail(PlanError::make(Msg::window_not_defined, ident_name(*name)));
  QL_BIND_TRY(resolved, resolve_spec(base->window, env, steps + 1));
  if (w.kind == gsp::WindowRef::Kind::Named) return resolved;
  // Built field by field, without the base: the resolved spec has none left to carry.
  gsp::WindowSpec out;
  out.partition_by = w.spec.partition_by.empty() ? std::move(resolved.partition_by) : w.spec.partition_by;
  out.order_by = w.spec.order_by.empty() ? std::move(resolved.order_by) : w.spec.order_by;
  out.frame = w.spec.frame ? w.spec.frame : std::move(resolved.frame);
  return out;
}

// Window calls whose argument stands in for the value where the window has no row: it is of
// the value's type, or of one the value meets. The engines refuse a default of another type
// (a number for a timestamp) before they run.
struct StandIn {
  std::string_view function;
  std::size_t value;
  std::size_t stand_in;
};
constexpr StandIn kStandIns[] = {{"lag", 0, 2}, {"lead", 0, 2}};

bool literal(const ExprPtr& e) {
  const Expr* x = e.get();
  while (const auto* a = x->as<Alias>()) x = a->expr.get();
  return x->is<Literal>();
}

}  // namespace

Result<void> Binder::stand_in_types(std::string_view function, std::vector<Bound>& args) {
  for (const StandIn& s : kStandIns) {
    if (s.function != function || args.size() <= s.stand_in) continue;
    const std::string what = std::string(function) + "'s default";
    if (options_.defaults_take_value_type && args[s.value].type.family() == TypeFamily::String) {
      args[s.stand_in] = coerce_to(std::move(args[s.stand_in]), args[s.value].type);
      continue;
    }
    std::vector<Bound> members{args[s.value], args[s.stand_in]};
    QL_BIND_CHECK(text_meets(members, options_.text_meets.common, what));
    meet(members, &MeetPlaces::common);
    QL_BIND_TRY(t, common_type_of(members, what));
    // A text constant takes the value's type (read there, or refused when it does not read), as
    // does a number the value's family holds; otherwise both widen to the type they meet in.
    const bool text = members[1].type.family() == TypeFamily::String;
    if (options_.defaults_take_value_type ||
        (literal(members[1].expr) && (text || t.family() == members[0].type.family())))
      t = members[0].type;
    if (text && literal(members[1].expr) && options_.defaults_read)
      QL_BIND_CHECK(literal_reads_as(*members[1].expr, t, options_.reading.forms));
    args[s.value] = coerce_to(std::move(members[0]), t);
    args[s.stand_in] = coerce_to(std::move(members[1]), t);
  }
  return {};
}

Result<gsp::WindowSpec> Binder::resolve_window(const gsp::WindowRef& w, const ExprEnv& env) {
  return resolve_spec(w, env, 0);
}

Result<Bound> Binder::window_call(const gsp::FunctionCall& f, WindowFunctionDefinition def, std::vector<Bound> args,
                                  const ExprEnv& call_env) {
  ExprEnv env = call_env;
  if (call_env.window_aliases) env.aliases = call_env.window_aliases;
  QL_BIND_TRY(spec, resolve_window(*f.over, env));
  std::vector<ExprPtr> partition;
  for (const gsp::Expr& e : spec.partition_by) {
    QL_BIND_TRY(b, expr(e, env));
    partition.push_back(std::move(b.expr));
  }
  std::vector<SortExpr> order;
  const auto sort_by = [&](const std::vector<gsp::OrderByItem>& items) -> Result<void> {
    for (const gsp::OrderByItem& o : items) {
      QL_BIND_TRY(b, expr(o.expr, env));
      const bool asc = o.asc.value_or(true);
      order.push_back(SortExpr{std::move(b.expr), asc, o.nulls_first.value_or(options_.default_nulls_first(asc)),
                                 o.nulls_first.has_value()});
    }
    return {};
  };
  QL_BIND_CHECK(sort_by(spec.order_by));
  // A windowed ordered-set aggregate (MariaDB's PERCENTILE_CONT(0.5) WITHIN GROUP (ORDER BY x)
  // OVER (PARTITION BY p)) reads its whole partition in the WITHIN GROUP order: that order is the
  // window's, over every row of it. The engines that take one give it no window order or frame.
  bool within_group = false;
  for (const gsp::ArgClause& c : f.args.list.clauses) {
    if (c.kind != gsp::ArgClause::Kind::OrderBy || !c.within_group) continue;
    if (!order.empty() || spec.frame || within_group)
      return fail(PlanError::make(Msg::unsupported_expression, "WITHIN GROUP beside a window's ORDER BY or frame"));
    within_group = true;
    QL_BIND_CHECK(sort_by(c.order_by));
  }
  WindowFrame frame = WindowFrame::default_for(!order.empty() && !within_group);
  if (spec.frame) {
    if (!spec.frame->exclude.empty()) return fail(PlanError::make(Msg::unsupported_expression, "EXCLUDE in a frame"));
    const auto bound = [&](const gsp::FrameBound& b) -> Result<FrameBound> {
      FrameBound out;
      out.kind = b.kind == gsp::FrameBound::Kind::CurrentRow ? FrameBound::Kind::CurrentRow
                 : b.kind == gsp::FrameBound::Kind::Preceding ? FrameBound::Kind::Preceding
                                                              : FrameBound::Kind::Following;
      if (!b.offset) return out;  // UNBOUNDED, or CURRENT ROW
      QL_BIND_TRY(v, expr(*b.offset, env));
      const auto* l = v.expr->as<Literal>();
      if (!l) return fail(PlanError::make(Msg::not_integer_literal, "A window frame offset", gsp::to_sql(*b.offset)));
      out.offset = l->value;
      return out;
    };
    switch (spec.frame->units) {
      case gsp::FrameUnits::Rows: frame.units = FrameUnits::Rows; break;
      case gsp::FrameUnits::Range: frame.units = FrameUnits::Range; break;
      case gsp::FrameUnits::Groups: frame.units = FrameUnits::Groups; break;
    }
    QL_BIND_TRY(start, bound(spec.frame->start));
    frame.start = std::move(start);
    if (spec.frame->end) {
      QL_BIND_TRY(end, bound(*spec.frame->end));
      frame.end = std::move(end);
    } else {
      frame.end = FrameBound{FrameBound::Kind::CurrentRow, ScalarValue()};
    }
  }
  QL_BIND_CHECK(stand_in_types(def.name(), args));
  QL_BIND_CHECK(argument_families(def.name(), args));
  const std::vector<std::uint32_t> families = family_bits(args);
  std::vector<DataType> types;
  for (const Bound& a : args) types.push_back(a.type);
  const Signature& sig = def.aggregate ? def.aggregate->signature() : def.window->signature();
  QL_BIND_TRY(targets, coerce_arguments(def.name(), sig, types));
  QL_BIND_CHECK(text_arguments(def.name(), sig, args, targets));
  std::vector<ExprPtr> exprs;
  for (std::size_t i = 0; i < args.size(); ++i) exprs.push_back(coerce_to(std::move(args[i]), targets[i]).expr);
  QL_BIND_TRY(t, def.aggregate ? def.aggregate->return_type(targets) : def.window->return_type(targets));
  std::optional<NullTreatment> nulls;
  if (f.null_treatment)
    nulls = *f.null_treatment == gsp::NullTreatment::Ignore ? NullTreatment::IgnoreNulls : NullTreatment::RespectNulls;
  const std::string name = def.name();
  return result_family(name, families,
                        Bound{planner::window(std::move(def), std::move(exprs), std::move(partition), std::move(order),
                                              std::move(frame), nulls),
                              std::move(t)});
}

Result<void> Binder::qualify_clause(SelectState& st) {
  if (!st.select.qualify) return {};
  ExprEnv env{&st.scope, ExprContext::Qualify, options_.aliases.qualify ? &st.aliases : nullptr,
              &st.select.named_windows};
  QL_BIND_TRY(p, predicate(*st.select.qualify, env));
  st.qualify = std::move(p);
  return {};
}

Result<void> Binder::windows(SelectState& st) {
  UniqueExprs calls;
  // HAVING is inside the aggregate by now.
  collect_from_clauses(st, false, collect_windows, calls);
  if (calls.empty()) return {};
  const std::size_t width = st.plan->schema().size();
  QL_BIND_TRY(plan, make_window(st.plan, calls.items()));
  Replacements r;
  for (std::size_t i = 0; i < calls.items().size(); ++i) r.add(calls.items()[i], column_of(plan->schema().at(width + i)));
  for (BoundItem& item : st.items)
    if (!item.wildcard) item.value.expr = replace_top_down(item.value.expr, r);
  if (st.qualify) st.qualify->expr = replace_top_down(st.qualify->expr, r);
  for (OrderKey& k : st.order)
    if (k.expr) k.expr = replace_top_down(k.expr, r);
  for (ExprPtr& e : st.distinct_on) e = replace_top_down(e, r);
  st.plan = std::move(plan);
  st.windowed = true;
  return {};
}

Result<void> Binder::qualify_filter(SelectState& st) {
  if (!st.qualify) return {};
  // QUALIFY filters on window calls: without one in the SELECT it has nothing to filter on.
  if (!st.windowed) return fail(PlanError::make(Msg::qualify_without_window));
  QL_BIND_TRY(plan, make_filter(st.plan, st.qualify->expr));
  st.plan = std::move(plan);
  return {};
}

}  // namespace quorlane::planner::bind
