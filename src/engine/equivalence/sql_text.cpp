#include "engine/equivalence/sql_text.hpp"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>

#include "base/ascii.hpp"
#include "engine/equivalence/compare.hpp"
#include "engine/planner/binder/binder.hpp"
#include "engine/planner/functions/builtins.hpp"
#include "engine/planner/plan/function.hpp"
#include "engine/planner/plan/plan.hpp"
#include "engine/textnorm/tree.hpp"
#include "sql/stack.hpp"

namespace quorlane::equivalence {

using namespace planner;

namespace {

// SQL spellings of the planner's type kinds; a kind not listed keeps the planner's name.
struct TypeSpelling {
  TypeKind kind;
  std::string_view sql;
};
constexpr TypeSpelling kTypeSpellings[] = {
    {TypeKind::Boolean, "BOOLEAN"},  {TypeKind::Int8, "TINYINT"},    {TypeKind::Int16, "SMALLINT"},
    {TypeKind::Int32, "INTEGER"},    {TypeKind::Int64, "BIGINT"},    {TypeKind::UInt8, "UTINYINT"},
    {TypeKind::UInt16, "USMALLINT"}, {TypeKind::UInt32, "UINTEGER"}, {TypeKind::UInt64, "UBIGINT"},
    {TypeKind::Float32, "REAL"},     {TypeKind::Float64, "DOUBLE PRECISION"},
    {TypeKind::Utf8, "VARCHAR"},     {TypeKind::Binary, "BYTEA"},    {TypeKind::Date32, "DATE"},
    {TypeKind::Time64, "TIME"},      {TypeKind::Timestamp, "TIMESTAMP"}, {TypeKind::Interval, "INTERVAL"},
    {TypeKind::Null, "NULL"},
};

std::string quoted(std::string_view s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

// INTERVAL '1 mon 2 days 03:00:00' as a SQL user writes it: the parts that are not zero.
std::string interval_sql(const IntervalMonthDayNano& i) {
  std::string out;
  const auto part = [&](long long n, std::string_view unit) {
    if (n == 0) return;
    if (!out.empty()) out += ' ';
    out += std::to_string(n) + " " + std::string(unit) + (n == 1 || n == -1 ? "" : "s");
  };
  part(i.months / 12, "year");
  part(i.months % 12, "month");
  part(i.days, "day");
  constexpr long long kSecond = 1000000000LL;
  long long nanos = i.nanoseconds;
  part(nanos / (3600 * kSecond), "hour");
  nanos %= 3600 * kSecond;
  part(nanos / (60 * kSecond), "minute");
  nanos %= 60 * kSecond;
  if (nanos % kSecond == 0) {
    part(nanos / kSecond, "second");
  } else {
    if (!out.empty()) out += ' ';
    std::string frac = std::to_string(std::llabs(nanos % kSecond));
    frac.insert(0, 9 - frac.size(), '0');
    while (frac.back() == '0') frac.pop_back();
    out += std::string(nanos < 0 ? "-" : "") + std::to_string(std::llabs(nanos / kSecond)) + "." + frac + " seconds";
  }
  return "INTERVAL " + quoted(out.empty() ? "0 seconds" : out);
}

std::string literal_sql(const ScalarValue& v) {
  if (v.is_null()) return v.data_type().kind() == TypeKind::Null ? "NULL" : "CAST(NULL AS " + sql_type(v.data_type()) + ")";
  switch (v.data_type().kind()) {
    case TypeKind::Utf8:
      return quoted(v.value_text());
    case TypeKind::Boolean:
      return v.value_text() == "true" ? "TRUE" : "FALSE";
    case TypeKind::Date32:
      return "DATE " + quoted(v.value_text());
    case TypeKind::Timestamp:
      return "TIMESTAMP " + quoted(v.value_text());
    case TypeKind::Time64:
      return "TIME " + quoted(v.value_text());
    case TypeKind::Interval:
      if (const auto i = v.as_interval()) return interval_sql(*i);
      return "INTERVAL " + quoted(v.value_text());
    case TypeKind::Binary:
      return v.display();
    case TypeKind::Float32:
    case TypeKind::Float64: {
      // 1.0, not 1: the text wrote a fractional literal, and integer arithmetic reads otherwise.
      std::string t = v.value_text();
      if (t.find_first_not_of("-0123456789") == std::string::npos) t += ".0";
      return t;
    }
    case TypeKind::Decimal128: {
      // A number read in the decimal type the engines compute a part or an average in, not the
      // number written: its digits without the zeros that type pads it with.
      std::string t = v.value_text();
      if (v.data_type() != DataType::decimal128(38, 10) || t.find('.') == std::string::npos) return t;
      while (t.back() == '0') t.pop_back();
      if (t.back() == '.') t.pop_back();
      return t;
    }
    default:
      return v.value_text();
  }
}

ExprPtr as_text(std::string t) { return col(std::move(t)); }

std::string alias_sql(const std::string& name) {
  const bool plain = !name.empty() && !(name[0] >= '0' && name[0] <= '9') &&
                     std::all_of(name.begin(), name.end(), [](char c) {
                       return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
                     });
  if (plain) return name;
  std::string out = "\"";
  for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

ExprPtr strip_aliases(ExprPtr e) {
  while (const auto* a = e->as<Alias>()) e = a->expr;
  return e;
}

struct Names {
  std::map<std::string, std::string> items;
  // The types of the columns FROM items give, by qualified name.
  std::unordered_map<std::string, DataType> types;
  // A column the planner names after the call that computes it, to that call.
  std::unordered_map<std::string, ExprPtr> computed;
  // The type the plan gives each such column.
  std::unordered_map<std::string, DataType> computed_types;
  // A window call read backwards, under the column name of the call written, to that call.
  std::unordered_map<std::string, ExprPtr> written_calls;
  NullsUnasked nulls;
  bool filters_written = false;
  // A subquery's text under these names, by the plan and the reading it was told under: a
  // difference quotes every level of a nested chain, each holding the levels below it.
  mutable std::map<std::tuple<const LogicalPlan*, int, const void*, int>, std::string> subquery_texts;
};
thread_local std::map<const LogicalPlan*, Names> tl_registry;
thread_local const Names* tl_current = nullptr;
thread_local int tl_expanding = 0;

// A name the binder gave a column by its place, or the text pass gave an output that repeats
// another's name: not the user's, so the column shows as what it holds.
bool placed(const std::string& name) {
  return name.starts_with(planner::kPlacedColumnPrefix) || name.starts_with(textnorm::kDuplicateOutputPrefix);
}

// A name the planner made of an expression's display, or gave by place: not one the text gave.
bool made_of_display(const std::string& name) { return name.find('(') != std::string::npos || placed(name); }

// What each output column of a grouping computes, in its columns' order: the keys (each member of
// its grouping sets once, as the planner lays them out), then the aggregates.
std::vector<ExprPtr> aggregate_outputs(const plan::Aggregate& a) {
  std::vector<ExprPtr> out;
  for (const auto& g : a.group_exprs) {
    const auto* set = g->as<GroupingSet>();
    if (!set) {
      out.push_back(g);
      continue;
    }
    const std::size_t first = out.size();
    for (const auto& members : set->sets)
      for (const ExprPtr& e : members)
        if (std::none_of(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                         [&](const ExprPtr& m) { return equal(*m, *e); }))
          out.push_back(e);
  }
  out.insert(out.end(), a.aggr_exprs.begin(), a.aggr_exprs.end());
  return out;
}

bool unasked_first(const NullsUnasked& n, bool asc) { return asc ? n.first_ascending : n.first_descending; }

// A call the comparison reads backwards (LEAD as LAG, LAST_VALUE to the partition's end as
// FIRST_VALUE, each over the reversed order) keeps the column name of the call written, which
// starts with that call's name: the call turned back, as the text wrote it. Null for any other.
ExprPtr call_as_written(const ExprPtr& e, const std::string& name, const PlanSchema& input, const NullsUnasked& nulls) {
  const auto* f = strip_aliases(e)->as<WindowFunction>();
  if (!f) return nullptr;
  const std::string call = base::ascii_lower(f->fun.name());
  const std::string written = base::ascii_lower(name.substr(0, name.find('(')));
  const bool turned = (call == "lag" && written == "lead") || (call == "first_value" && written == "last_value");
  if (!turned) return nullptr;
  WindowFunction back = *f;
  back.fun = builtin_like(f->fun, written);
  if (!back.fun.window && !back.fun.aggregate) return nullptr;
  for (SortExpr& k : back.order_by) {
    k.asc = !k.asc;
    const auto may_be_null = nullable(*k.expr, input);
    k.nulls_first = may_be_null && !*may_be_null ? unasked_first(nulls, k.asc) : !k.nulls_first;
  }
  return make_expr(std::move(back));
}

void register_computed(const LogicalPlan& p, Names& names) {
  const auto& fields = p.schema().fields();
  // A column passed through (a projection over an aggregate's output) computes nothing there: the
  // call below it does, and the name must lead to that call.
  const auto add = [&](std::size_t at, const ExprPtr& e) {
    ExprPtr x = strip_aliases(e);
    // A column cast under its own name (branches made to meet) is read by what the name holds below.
    const Expr* read = x.get();
    for (const Cast* c = read->as<Cast>(); c && !c->written; c = read->as<Cast>()) read = c->expr.get();
    if (const auto* c = read->as<Column>(); c && at < fields.size() && c->name == fields[at].field.name()) return;
    if (at < fields.size() && made_of_display(fields[at].field.name()) && (!x->is<Column>() || placed(fields[at].field.name()))) {
      names.computed.emplace(fields[at].field.name(), std::move(x));
      names.computed_types.emplace(fields[at].field.name(), fields[at].field.data_type());
    }
  };
  if (const auto* a = p.as<plan::Aggregate>()) {
    std::size_t at = 0;
    for (const auto& e : aggregate_outputs(*a)) add(at++, e);
  } else if (const auto* w = p.as<plan::Window>()) {
    std::size_t at = w->input->schema().size();
    for (const auto& e : w->window_exprs) {
      if (ExprPtr written = at < fields.size() ? call_as_written(e, fields[at].field.name(), w->input->schema(), names.nulls)
                                               : nullptr) {
        names.written_calls.emplace(fields[at].field.name(), written);
        names.computed_types.emplace(fields[at].field.name(), fields[at].field.data_type());
        names.computed.emplace(fields[at++].field.name(), std::move(written));
        continue;
      }
      add(at++, e);
    }
  } else if (const auto* pr = p.as<plan::Projection>()) {
    // An ORDER BY expression the query does not output is projected under its display, which
    // the sort then reads as a column.
    if (std::any_of(pr->exprs.begin(), pr->exprs.end(), [](const ExprPtr& e) { return e->is<Wildcard>(); })) return;
    std::size_t at = 0;
    for (const auto& e : pr->exprs) add(at++, e);
  }
}

ExprPtr written_column(const Column& c) {
  if (tl_current) {
    if (made_of_display(c.name) && tl_expanding < 16)
      if (auto it = tl_current->computed.find(c.name); it != tl_current->computed.end()) {
        ++tl_expanding;
        std::string t = sql_text(it->second);
        --tl_expanding;
        return as_text(std::move(t));
      }
    if (c.relation)
      if (auto it = tl_current->items.find(c.relation->to_string()); it != tl_current->items.end())
        return col(TableReference::bare(it->second), c.name);
  }
  return make_expr(c);
}

std::string nulls_sql(const SortExpr& k) {
  const NullsUnasked unasked = tl_current ? tl_current->nulls : NullsUnasked{};
  if (k.nulls_first == (k.asc ? unasked.first_ascending : unasked.first_descending)) return "";
  return k.nulls_first ? " NULLS FIRST" : " NULLS LAST";
}

std::string sort_keys(const std::vector<SortExpr>& order) {
  std::string out;
  for (std::size_t i = 0; i < order.size(); ++i)
    out += (i ? ", " : "") + display(*order[i].expr) + (order[i].asc ? "" : " DESC") + nulls_sql(order[i]);
  return out;
}

std::string call_args(const std::vector<ExprPtr>& args) {
  std::string out;
  for (std::size_t i = 0; i < args.size(); ++i) out += (i ? ", " : "") + display(*args[i]);
  return out;
}

// COUNT(1) as the COUNT(*) the text may have written: the planner counts rows with a literal.
ExprPtr counts_as_star(const ExprPtr& e) {
  const auto literal_count = [](const std::string& name, const std::vector<ExprPtr>& args) {
    if (base::ascii_lower(name) != "count" || args.size() != 1) return false;
    const auto* l = args[0]->as<Literal>();
    return l && !l->value.is_null();
  };
  auto r = transform_up(e, [&](const ExprPtr& n) -> planner::Result<ExprPtr> {
    if (const auto* f = n->as<AggregateFunction>(); f && !f->distinct && literal_count(f->func->name(), f->args)) {
      AggregateFunction copy = *f;
      copy.args = {make_expr(Wildcard{})};
      return make_expr(std::move(copy));
    }
    if (const auto* w = n->as<WindowFunction>(); w && literal_count(w->fun.name(), w->args)) {
      WindowFunction copy = *w;
      copy.args = {make_expr(Wildcard{})};
      return make_expr(std::move(copy));
    }
    return n;
  });
  return r ? *r : e;
}

// The FILTER (WHERE p) and argument x a text wrote for an aggregate's argument CASE WHEN p THEN x
// END, where it wrote one (COUNT over 1 as COUNT(*)).
std::optional<std::pair<ExprPtr, ExprPtr>> written_filter(const std::string& name, const std::vector<ExprPtr>& args,
                                                          bool distinct) {
  if (!tl_current || !tl_current->filters_written || args.size() != 1) return std::nullopt;
  const auto* c = args[0]->as<Case>();
  if (!c || c->operand || c->when_then.size() != 1) return std::nullopt;
  if (const auto* l = c->else_expr ? c->else_expr->as<Literal>() : nullptr; c->else_expr && !(l && l->value.is_null()))
    return std::nullopt;
  const ExprPtr& then = c->when_then[0].then;
  const auto* one = then->as<Literal>();
  const bool star = base::ascii_lower(name) == "count" && !distinct && one && !one->value.is_null();
  return std::make_pair(star ? make_expr(Wildcard{}) : then, c->when_then[0].when);
}

ExprPtr cases_as_filters(const ExprPtr& e) {
  if (!tl_current || !tl_current->filters_written) return e;
  auto r = transform_up(e, [](const ExprPtr& n) -> planner::Result<ExprPtr> {
    const auto* f = n->as<AggregateFunction>();
    const auto written = f && !f->filter ? written_filter(f->func->name(), f->args, f->distinct) : std::nullopt;
    if (!written) return n;
    AggregateFunction copy = *f;
    copy.args = {written->first};
    copy.filter = written->second;
    return make_expr(std::move(copy));
  });
  return r ? *r : e;
}

// Digits an integer kind holds (0 for any other kind).
int integer_digits(TypeKind k) {
  switch (k) {
    case TypeKind::Int8: case TypeKind::UInt8: return 3;
    case TypeKind::Int16: case TypeKind::UInt16: return 5;
    case TypeKind::Int32: case TypeKind::UInt32: return 10;
    case TypeKind::Int64: return 19;
    case TypeKind::UInt64: return 20;
    default: return 0;
  }
}

bool is_unsigned(TypeKind k) {
  return k == TypeKind::UInt8 || k == TypeKind::UInt16 || k == TypeKind::UInt32 || k == TypeKind::UInt64;
}

// Whether every value of `from` converts to `to` unchanged: the casts the planner adds to make
// operands alike, which the text did not write and which change no value.
bool widens(const DataType& from, const DataType& to) {
  const int f = integer_digits(from.kind()), t = integer_digits(to.kind());
  if (f && t) return t > f ? !(is_unsigned(to.kind()) && !is_unsigned(from.kind())) : from.kind() == to.kind();
  if (f && to.kind() == TypeKind::Decimal128) return to.precision() - to.scale() >= f;
  if (f && to.kind() == TypeKind::Float64) return f <= 10;
  if (from.kind() == TypeKind::Decimal128 && to.kind() == TypeKind::Decimal128)
    return to.scale() >= from.scale() && to.precision() - to.scale() >= from.precision() - from.scale();
  // A date is the instant its day starts; an instant keeps its value at a finer unit.
  if (to.kind() == TypeKind::Timestamp && !to.time_zone()) {
    if (from.kind() == TypeKind::Date32) return true;
    if (from.kind() == TypeKind::Timestamp && !from.time_zone())
      return from.unit() == to.unit() || to.unit() == planner::TimeUnit::Nanosecond;
  }
  // An instant is the same instant whichever zone labels it.
  if (to.kind() == TypeKind::Timestamp && to.time_zone() && from.kind() == TypeKind::Timestamp && from.time_zone())
    return from.unit() == to.unit() || to.unit() == planner::TimeUnit::Nanosecond;
  return from.kind() == TypeKind::Float32 && to.kind() == TypeKind::Float64;
}

ExprPtr without_widening_casts(const ExprPtr& e) {
  if (!tl_current || tl_current->types.empty()) {
    auto r = transform_up(e, [](const ExprPtr& n) -> planner::Result<ExprPtr> {
      const auto* c = n->as<Cast>();
      return c && result_type_cast(*c) ? c->expr : n;
    });
    return r ? *r : e;
  }
  // A written cast read at a zone decides what the zone reads (a local time or an instant): it stays.
  std::set<const Expr*> zoned;
  visit(*e, [&](const Expr& x) {
    if (const auto* f = x.as<ScalarFunction>(); f && f->func->name() == "__quorlane_at_time_zone" && !f->args.empty())
      if (const auto* c = f->args[0]->as<Cast>(); c && c->written) zoned.insert(f->args[0].get());
    return Recursion::Continue;
  });
  auto r = transform_up(e, [&](const ExprPtr& n) -> planner::Result<ExprPtr> {
    if (zoned.count(n.get())) return n;
    const auto* c = n->as<Cast>();
    if (c && result_type_cast(*c)) return c->expr;
    // A NULL the text wrote, which the planner casts to the type it meets.
    if (const auto* l = c && !c->written ? c->expr->as<Literal>() : nullptr; l && l->value.is_null()) return c->expr;
    // A typed constant (DATE '2024-02-01'), or a written cast, the planner casts to the other
    // operand's type.
    if (const auto* typed = c ? c->expr->as<Cast>() : nullptr; typed && (typed->expr->is<Literal>() || typed->written))
      return widens(typed->type, c->type) ? c->expr : n;
    // A number the planner casts to the other operand's type (3 to DECIMAL(19, 0), 2024 to a double
    // that holds it exactly).
    if (const auto* l = c ? c->expr->as<Literal>() : nullptr; l && !l->value.is_null() && l->value.data_type().is_integer()) {
      const auto v = l->value.as_int64();
      const bool exact = v && c->type.kind() == TypeKind::Float64 && *v <= (std::int64_t{1} << 53) &&
                         *v >= -(std::int64_t{1} << 53);
      return exact || widens(l->value.data_type(), c->type) ? c->expr : n;
    }
    // A scalar subquery cast to the other operand's type (COALESCE((SELECT sum(...)), 0)): its one
    // column's type is the plan's.
    if (const auto* sub = c ? c->expr->as<ScalarSubquery>() : nullptr; sub && sub->subquery.plan->schema().size() == 1)
      return widens(sub->subquery.plan->schema().at(0).field.data_type(), c->type) ? c->expr : n;
    const auto* column = c ? c->expr->as<Column>() : nullptr;
    // A call whose type no column decides (row_number(), count(*)), read under the name the planner
    // gave it, cast to the other operand's type.
    if (auto it = column ? tl_current->computed.find(column->name) : tl_current->computed.end();
        it != tl_current->computed.end()) {
      ExprPtr call = it->second;
      while (const auto* a = call->as<Alias>()) call = a->expr;
      std::optional<DataType> from;
      if (auto t = data_type(*call, PlanSchema{})) from = *t;
      // A call over columns (sum(amount)) has the type its plan gives it.
      if (auto t = tl_current->computed_types.find(column->name); !from && t != tl_current->computed_types.end())
        from = t->second;
      return from && widens(*from, c->type) ? c->expr : n;
    }
    if (!column) return n;
    auto it = tl_current->types.find((column->relation ? column->relation->to_string() : "") + "." + column->name);
    return it != tl_current->types.end() && widens(it->second, c->type) ? c->expr : n;
  });
  return r ? *r : e;
}

// The frame a window has when the text gives none: the whole partition without ORDER BY, up to
// the current row's last peer with it.
bool default_frame(const WindowFunction& w) {
  const WindowFrame& f = w.frame;
  const bool from_start = f.start.kind == FrameBound::Kind::Preceding && f.start.offset.is_null();
  if (!from_start) return false;
  if (w.order_by.empty())
    return f.end.kind == FrameBound::Kind::Following && f.end.offset.is_null();
  return f.units == FrameUnits::Range && f.end.kind == FrameBound::Kind::CurrentRow;
}

}  // namespace

WrittenNames::WrittenNames(const LogicalPlan& plan, std::map<std::string, std::string> items, NullsUnasked nulls,
                           bool filters_written)
    : plan_(&plan) {
  Names names;
  names.items = std::move(items);
  names.nulls = nulls;
  names.filters_written = filters_written;
  walk_plan(plan, [&](const LogicalPlan& p) {
    register_computed(p, names);
    if (p.is<plan::TableScan>() || p.is<plan::SubqueryAlias>())
      for (const auto& f : p.schema().fields())
        if (f.qualifier) names.types.emplace(f.qualifier->to_string() + "." + f.field.name(), f.field.data_type());
    // A set operation's branch names its outputs without a table: the casts that make the branches
    // meet read them so.
    if (p.is<plan::Projection>())
      for (const auto& f : p.schema().fields())
        if (!f.qualifier) names.types.emplace("." + f.field.name(), f.field.data_type());
  });
  tl_registry[plan_] = std::move(names);
}

WrittenNames::~WrittenNames() {
  if (auto it = tl_registry.find(plan_); it != tl_registry.end()) {
    if (tl_current == &it->second) tl_current = nullptr;
    tl_registry.erase(it);
  }
}

AsWritten::AsWritten(const LogicalPlan& plan) : saved_(tl_current) {
  auto it = tl_registry.find(&plan);
  tl_current = it == tl_registry.end() ? nullptr : &it->second;
}

AsWritten::~AsWritten() { tl_current = static_cast<const Names*>(saved_); }

WindowFunctionDefinition builtin_like(const WindowFunctionDefinition& of, std::string_view name) {
  WindowFunctionDefinition out;
  if (of.window) {
    for (const auto& f : builtin_window_functions())
      if (base::ascii_lower(f->name()) == name) out.window = f;
  } else if (of.aggregate) {
    for (const auto& f : builtin_aggregate_functions())
      if (base::ascii_lower(f->name()) == name) out.aggregate = f;
  }
  return out;
}

bool result_type_cast(const Cast& c) {
  if (c.type != DataType::decimal128(38, 10)) return false;
  const ExprPtr* call = &c.expr;
  while (const auto* a = (*call)->as<Alias>()) call = &a->expr;
  // An EXTRACT, shown as written.
  if (const auto* f = (*call)->as<ScalarFunction>(); f && date_part_function(base::ascii_lower(f->func->name())))
    return false;
  if ((*call)->is<AggregateFunction>() || (*call)->is<WindowFunction>() || (*call)->is<ScalarFunction>()) return true;
  const auto* column = (*call)->as<Column>();
  return column && !column->relation && made_of_display(column->name);
}

std::string sql_type(const DataType& t) {
  if (t.kind() == TypeKind::Decimal128)
    return "DECIMAL(" + std::to_string(t.precision()) + ", " + std::to_string(t.scale()) + ")";
  // An instant with a time zone is another type: TIMESTAMP alone would read as the local one.
  if (t.kind() == TypeKind::Timestamp && t.time_zone()) return "TIMESTAMP WITH TIME ZONE";
  for (const auto& s : kTypeSpellings)
    if (s.kind == t.kind()) return std::string(s.sql);
  if (t.kind() == TypeKind::List) return sql_type(t.list_item().data_type()) + "[]";
  if (t.kind() == TypeKind::Struct) {
    std::string out = "STRUCT(";
    for (std::size_t i = 0; i < t.struct_fields().size(); ++i) {
      const auto& f = t.struct_fields()[i];
      out += (i ? ", " : "") + alias_sql(f.name()) + " " + sql_type(f.data_type());
    }
    return out + ")";
  }
  return t.debug();
}

bool planner_named(const std::string& name) { return made_of_display(name); }

bool date_part_function(std::string_view name) {
  static constexpr std::string_view kNames[] = {"date_part", "datepart"};
  return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

namespace {
bool fractional(const DataType& t) { return t.is_decimal() || t.is_float(); }
}  // namespace

bool same_value_class(const DataType& a, const DataType& b) {
  if (a == b) return true;
  if (a.is_integer() || b.is_integer()) return a.is_integer() && b.is_integer();
  if (fractional(a) || fractional(b)) return fractional(a) && fractional(b);
  if (a.kind() == TypeKind::Timestamp && b.kind() == TypeKind::Timestamp)
    return a.time_zone().has_value() == b.time_zone().has_value();
  if (a.kind() == TypeKind::Time64 && b.kind() == TypeKind::Time64) return true;
  return false;
}

std::string value_class_text(const DataType& t) {
  if (t.is_integer()) return "an integer";
  if (fractional(t)) return "a number with a fraction";
  if (t.kind() == TypeKind::Timestamp && t.time_zone()) return "TIMESTAMP WITH TIME ZONE";
  return sql_type(t);
}

std::string written_item(const std::string& item) {
  if (tl_current)
    if (auto it = tl_current->items.find(item); it != tl_current->items.end()) return it->second;
  return item;
}

namespace {
// The rows a FROM list names: the side a semi-, anti- or mark join tests is the EXISTS or IN the
// text wrote, no item of the list, and is told where that test is.
void walk_items(const LogicalPlan& plan, bool into_subqueries, const std::function<void(const LogicalPlan&)>& visit) {
  vernatic::maybe_grow([&] {
    visit(plan);
    const auto* j = plan.as<plan::Join>();
    const JoinType t = j ? j->join_type : JoinType::Inner;
    const bool tests_right = t == JoinType::LeftSemi || t == JoinType::LeftAnti || t == JoinType::LeftMark;
    const bool tests_left = t == JoinType::RightSemi || t == JoinType::RightAnti;
    for (const auto& in : plan.inputs())
      if (!(j && ((tests_right && &*in == &*j->right) || (tests_left && &*in == &*j->left))))
        walk_items(*in, into_subqueries, visit);
    if (into_subqueries)
      for (const auto& e : plan.expressions())
        for (const auto& sub : subquery_plans(*e)) walk_items(*sub, into_subqueries, visit);
  });
}
}  // namespace

std::string from_list(const LogicalPlan& plan, bool into_subqueries) {
  std::string out;
  const LogicalPlan* aliased = nullptr;
  const auto walk = [into_subqueries](const LogicalPlan& p, const std::function<void(const LogicalPlan&)>& visit) {
    walk_items(p, into_subqueries, visit);
  };
  // An outer join is no comma: the first table of its right side follows the join's word.
  std::map<const LogicalPlan*, std::string> joined;
  walk(plan, [&](const LogicalPlan& p) {
    const auto* j = p.as<plan::Join>();
    const char* word = !j                                  ? nullptr
                       : j->join_type == JoinType::Left  ? " LEFT JOIN "
                       : j->join_type == JoinType::Right ? " RIGHT JOIN "
                       : j->join_type == JoinType::Full  ? " FULL JOIN "
                                                         : nullptr;
    if (!word) return;
    bool first = true;
    walk_rows(*j->right, [&](const LogicalPlan& r) {
      if (first && r.is<plan::TableScan>()) joined.emplace(&r, word), first = false;
    });
  });
  walk(plan, [&](const LogicalPlan& p) {
    if (p.is<plan::SubqueryAlias>() && p.inputs()[0]->is<plan::TableScan>()) {
      aliased = &p;
      return;
    }
    const auto* scan = p.as<plan::TableScan>();
    if (!scan) return;
    if (!out.empty()) out += joined.count(&p) ? joined.at(&p) : ", ";
    const std::string table = scan->table_name.to_string();
    out += table;
    // The scan under an alias shows the alias as the text wrote it.
    if (aliased && aliased->inputs()[0].get() == &p) {
      const std::string alias = written_item(aliased->as<plan::SubqueryAlias>()->alias.to_string());
      if (alias != table) out += " " + alias;
    }
  });
  return out;
}

namespace {
// A name the text can have written bare: a planner's own names hold brackets or spaces.
bool plain_name(std::string_view n) {
  return !n.empty() && std::all_of(n.begin(), n.end(), [](char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_';
  });
}

// A subquery as its FROM list and what picks its rows (conditions, the order a row count
// follows, the count), which tell two subqueries over one table apart.
std::pair<const void*, int> written_reading();
std::string subquery_sql_told(const LogicalPlan& plan);

std::string subquery_sql(const LogicalPlan& plan) {
  if (!tl_current) return subquery_sql_told(plan);
  const auto [written, query] = written_reading();
  const auto key = std::make_tuple(&plan, tl_expanding, written, query);
  if (auto it = tl_current->subquery_texts.find(key); it != tl_current->subquery_texts.end()) return it->second;
  const Names* names = tl_current;
  std::string out = subquery_sql_told(plan);
  names->subquery_texts.emplace(key, out);
  return out;
}

std::string subquery_sql_told(const LogicalPlan& plan) {
  std::vector<std::string> conditions, groups, having, order;
  std::string limit;
  bool grouped = false;
  // A filter over the grouping is its HAVING.
  const auto over_grouping = [](const plan::Filter& f) {
    const LogicalPlan* n = f.input.get();
    while (n->is<plan::Projection>()) n = n->inputs()[0].get();
    return n->is<plan::Aggregate>();
  };
  // The subquery's own rows only: a subquery in one of its conditions is told inside that condition.
  walk_rows(plan, [&](const LogicalPlan& p) {
    if (const auto* f = p.as<plan::Filter>())
      (!grouped && over_grouping(*f) ? having : conditions).push_back(sql_text(f->predicate));
    if (const auto* a = p.as<plan::Aggregate>(); a && !grouped) {
      grouped = true;
      for (const auto& g : a->group_exprs) groups.push_back(sql_text(strip_aliases(g)));
    }
    if (const auto* j = p.as<plan::Join>(); j && j->join_type == JoinType::Inner && j->filter)
      conditions.push_back(sql_text(j->filter));
    if (const auto* o = p.as<plan::Sort>())
      for (const auto& k : o->exprs)
        order.push_back(sql_text(k.expr) + (k.asc ? "" : " DESC") + nulls_sql(k));
    if (const auto* l = p.as<plan::Limit>(); l && limit.empty()) {
      if (l->fetch) limit += " LIMIT " + sql_text(l->fetch);
      if (l->skip) limit += " OFFSET " + sql_text(l->skip);
    }
  });
  // The select list, where one projection heads the rows the subquery returns.
  std::string selected = "...";
  const LogicalPlan* head = &plan;
  while (head && (head->is<plan::Filter>() || head->is<plan::Sort>() || head->is<plan::Limit>() ||
                  head->is<plan::Distinct>() || head->is<plan::SubqueryAlias>()))
    head = head->inputs().size() == 1 ? head->inputs()[0].get() : nullptr;
  if (const auto* proj = head ? head->as<plan::Projection>() : nullptr) {
    std::string list;
    for (const auto& e : proj->exprs) {
      ExprPtr x = e;
      // The name the text gave an item, which an outer query reads it by.
      std::string named;
      if (const auto* a = x->as<Alias>()) named = a->name;
      while (const auto* a = x->as<Alias>()) x = a->expr;
      // A projection that makes a set operation's branches meet (casts, names given by place)
      // reads the branch's own select list below it.
      if (const auto* inner = proj->input->as<plan::Projection>()) {
        const auto replaced = transform_up(x, [&](const ExprPtr& n) -> planner::Result<ExprPtr> {
          const auto* c = n->as<Column>();
          const auto at = c ? proj->input->schema().find(c->relation, c->name) : std::nullopt;
          if (!at || *at >= inner->exprs.size() || inner->exprs[*at]->is<Wildcard>()) return n;
          return strip_aliases(inner->exprs[*at]);
        });
        if (replaced) x = *replaced;
      }
      // A column of a grouping below reads as what the grouping computes.
      if (const auto* agg = proj->input->as<plan::Aggregate>(); agg && x->is<Column>()) {
        const auto* c = x->as<Column>();
        if (const auto at = proj->input->schema().find(c->relation, c->name)) {
          const std::vector<ExprPtr> computed = aggregate_outputs(*agg);
          if (*at < computed.size()) x = computed[*at];
          while (const auto* a = x->as<Alias>()) x = a->expr;
        }
      }
      std::string item = x->is<Wildcard>() ? std::string("*") : sql_text(x);
      const auto* c = x->as<Column>();
      if (!named.empty() && named != item && !(c && c->name == named) && plain_name(named) && !placed(named))
        item += " AS " + named;
      list += (list.empty() ? "" : ", ") + item;
    }
    if (!list.empty()) selected = std::move(list);
  }
  // A SELECT of no FROM item (SELECT NULL, NULL) is written without FROM. Its own tables only:
  // a table of a subquery in a condition is told in that condition.
  const std::string from = from_list(plan, false);
  std::string out = "SELECT " + selected + (from.empty() ? "" : " FROM " + from);
  for (std::size_t i = 0; i < conditions.size(); ++i) out += (i ? " AND " : " WHERE ") + conditions[i];
  for (std::size_t i = 0; i < groups.size(); ++i) out += (i ? ", " : " GROUP BY ") + groups[i];
  for (std::size_t i = 0; i < having.size(); ++i) out += (i ? " AND " : " HAVING ") + having[i];
  for (std::size_t i = 0; i < order.size(); ++i) out += (i ? ", " : " ORDER BY ") + order[i];
  return out + limit;
}
}  // namespace

std::string select_sql(const LogicalPlan& plan) { return subquery_sql(plan); }

// The planner's display is SQL but for literals, types, lists and subqueries: those nodes are
// replaced bottom-up by their SQL text (as a column of that name, which displays as it stands).
namespace {
// A date part, or the decimal an EXTRACT returns it in where the dialect's is a decimal.
bool is_date_part(const ExprPtr& e) {
  const auto* c = e->as<Cast>();
  const auto* f = (c && c->type.is_decimal() ? c->expr : e)->as<ScalarFunction>();
  return f && date_part_function(base::ascii_lower(f->func->name()));
}

// A whole double or decimal, as the integer it reads as.
ExprPtr whole_as_integer(const ExprPtr& e) {
  const Expr* x = e.get();
  while (const auto* c = x->as<Cast>()) x = c->expr.get();
  const auto* l = x->as<Literal>();
  if (const auto v = l && !l->value.is_null() && l->value.data_type().is_integer() ? l->value.as_int64() : std::nullopt)
    return lit_int64(*v);
  if (const auto unscaled = l && l->value.data_type().is_decimal() ? l->value.as_decimal() : std::nullopt) {
    Int128 v = *unscaled;
    for (int k = 0; k < l->value.data_type().scale(); ++k) {
      if (v % 10 != 0) return nullptr;
      v /= 10;
    }
    if (v > 1000000000000000 || v < -1000000000000000) return nullptr;
    return lit_int64(static_cast<std::int64_t>(v));
  }
  const auto v = l && l->value.data_type().is_float() ? l->value.as_double() : std::nullopt;
  if (!v || *v != static_cast<double>(static_cast<std::int64_t>(*v)) || *v > 1e15 || *v < -1e15) return nullptr;
  return lit_int64(static_cast<std::int64_t>(*v));
}

// A date part, or whole-number arithmetic over date parts (year * 100 + month), to a bounded depth.
bool of_date_parts(const ExprPtr& e, int depth = 0) {
  if (is_date_part(e)) return true;
  // A part defaulted to a whole number: coalesce(EXTRACT(YEAR FROM d), 2024).
  if (const auto* f = e->as<ScalarFunction>();
      f && depth <= 16 && f->args.size() == 2 && base::ascii_lower(f->func->name()) == "coalesce")
    return of_date_parts(f->args[0], depth + 1) && whole_as_integer(f->args[1]);
  const auto* b = e->as<BinaryExpr>();
  if (!b || depth > 16 || (b->op != Operator::Plus && b->op != Operator::Minus && b->op != Operator::Multiply))
    return false;
  const auto operand = [depth](const ExprPtr& x) {
    const Expr* k = x.get();
    while (const auto* c = k->as<Cast>()) k = c->expr.get();
    const auto* l = k->as<Literal>();
    return (l && l->value.data_type().is_integer()) || whole_as_integer(x) || of_date_parts(x, depth + 1);
  };
  return (of_date_parts(b->left, depth + 1) && operand(b->right)) || (operand(b->left) && of_date_parts(b->right, depth + 1));
}

// The numbers a date part is compared with, which the planner reads as doubles (EXTRACT(MONTH
// FROM d) IN (11, 12)), shown as the whole numbers written.
ExprPtr parts_compared_whole(const ExprPtr& e) {
  auto r = transform_up(e, [](const ExprPtr& n) -> planner::Result<ExprPtr> {
    if (const auto* bt = n->as<Between>(); bt && of_date_parts(bt->expr)) {
      ExprPtr low = whole_as_integer(bt->low), high = whole_as_integer(bt->high);
      if (low && high) return between(bt->expr, std::move(low), std::move(high), bt->negated);
    }
    if (const auto* in = n->as<InList>(); in && of_date_parts(in->expr)) {
      std::vector<ExprPtr> list;
      for (const auto& x : in->list) {
        ExprPtr w = whole_as_integer(x);
        if (!w) return n;
        list.push_back(std::move(w));
      }
      return in_list(in->expr, std::move(list), in->negated);
    }
    if (const auto* b = n->as<BinaryExpr>(); b && operator_class(b->op) == OperatorClass::Comparison) {
      if (ExprPtr w = of_date_parts(b->left) ? whole_as_integer(b->right) : nullptr) return binary(b->left, b->op, w);
      if (ExprPtr w = of_date_parts(b->right) ? whole_as_integer(b->left) : nullptr) return binary(w, b->op, b->right);
    }
    return n;
  });
  return r ? *r : e;
}

// The decimal a dialect's EXTRACT returns its part in, which the query did not write: the part.
ExprPtr without_unwritten_casts(const ExprPtr& e) {
  // The cast a written type holds is the planner's of that type: the written one is shown alone.
  auto r = transform_up(e, [](const ExprPtr& n) -> planner::Result<ExprPtr> {
    if (const auto* t = n->as<ScalarFunction>(); t && t->func->name() == "__quorlane_typed" && t->args.size() == 2)
      if (const auto* c = t->args[0]->as<Cast>()) {
        ScalarFunction bare = *t;
        bare.args[0] = c->expr;
        return make_expr(std::move(bare));
      }
    // A value the planner reads as an instant before it is read at a zone: the value as written.
    if (const auto* z = n->as<ScalarFunction>(); z && z->func->name() == "__quorlane_at_time_zone" && z->args.size() == 2)
      if (const auto* c = z->args[0]->as<Cast>(); c && !c->written) {
        ScalarFunction bare = *z;
        bare.args[0] = c->expr;
        return make_expr(std::move(bare));
      }
    const auto* c = n->as<Cast>();
    const auto* f = c && c->type.is_decimal() && !c->written ? c->expr->as<ScalarFunction>() : nullptr;
    return f && date_part_function(base::ascii_lower(f->func->name())) ? c->expr : n;
  });
  return r ? *r : e;
}

// date_part('year', d) (its arguments already SQL) as EXTRACT(YEAR FROM d); empty for any other call.
std::string extract_text(const ScalarFunction& f) {
  if (f.args.size() != 2 || !date_part_function(base::ascii_lower(f.func->name()))) return "";
  const auto* part = f.args[0]->as<Column>();
  if (!part || part->relation || part->name.size() <= 2 || part->name.front() != '\'' || part->name.back() != '\'')
    return "";
  return "EXTRACT(" + base::ascii_upper(part->name.substr(1, part->name.size() - 2)) + " FROM " + display(*f.args[1]) +
         ")";
}
}  // namespace

namespace {
thread_local WrittenConditions* tl_written = nullptr;
}  // namespace

namespace {
std::pair<const void*, int> written_reading() { return {tl_written, tl_written ? tl_written->query() : -1}; }
}  // namespace

WrittenConditions::WrittenConditions() : saved_(tl_written) { tl_written = this; }
WrittenConditions::~WrittenConditions() { tl_written = static_cast<WrittenConditions*>(const_cast<void*>(saved_)); }

WrittenConditions::Print WrittenConditions::print_of(const ExprPtr& e) {
  if (auto it = prints_.find(e.get()); it != prints_.end()) return it->second;
  return vernatic::maybe_grow([&] {
    Print p{planner::node_hash(*e), 1};
    for (const ExprPtr& k : planner::children(*e)) {
      const Print of_k = print_of(k);
      planner::hash_mix(p.hash, of_k.hash);
      p.parts += of_k.parts;
    }
    prints_.emplace(e.get(), p);
    held_.push_back(e);
    return p;
  });
}

void record_written_condition(const ExprPtr& respelt, const ExprPtr& written) {
  if (!tl_written || !respelt || !written || respelt == written) return;
  const WrittenConditions::Print r = tl_written->print_of(respelt);
  if (r.hash == tl_written->print_of(written).hash) return;
  tl_written->written_[tl_written->query_].try_emplace(r.hash, WrittenConditions::Written{written, r.parts});
  tl_written->sizes_[tl_written->query_].insert(r.parts);
}

namespace {
// A written form may hold the very part it was respelt as (x + 0 as x): that part stays.
// A node is looked up only where it can be a respelt one, of as many parts as one of them, and
// by its hash, which is built once per node. `parts` is set to the parts of `e`. A written form
// holds the respelt forms of its own parts, which are read again under it: each node's answer is
// kept, else a nested call doubles the work at every level. An answer that met an open form
// depends on that form being open, so it is kept with the innermost open form it met and dropped
// when that form closes; one kept with no form open holds everywhere.
struct WrittenReading {
  struct Answer {
    ExprPtr out;
    std::size_t parts = 0;
    // The open form (its place in `open`, plus one) the answer is kept with; 0 for none.
    std::size_t level = 0;
  };
  WrittenConditions& conditions;
  const std::unordered_map<std::size_t, WrittenConditions::Written>& written;
  const std::set<std::size_t>& sizes;
  // Each answer in one map, and per open form the nodes whose answers go when it closes: a look-up
  // costs one step however many forms are open (a search of each open form's answers made a nest
  // quadratic).
  std::unordered_map<const Expr*, Answer> done;
  std::vector<std::vector<const Expr*>> open;
  // The places in `open` of each open form's hash, innermost last.
  std::unordered_map<std::size_t, std::vector<std::size_t>> open_at;
};

// `met` is raised to the innermost open form (its place in `w.open`, plus one) that `e`'s answer
// depends on; 0 where it depends on none.
ExprPtr as_written_below(const ExprPtr& e, WrittenReading& w, std::size_t& parts, std::size_t& met) {
  return vernatic::maybe_grow([&]() -> ExprPtr {
    if (auto it = w.done.find(e.get()); it != w.done.end()) {
      parts = it->second.parts;
      met = std::max(met, it->second.level);
      return it->second.out;
    }
    std::size_t mine = 0;
    const auto keep = [&](ExprPtr out) {
      w.done.emplace(e.get(), WrittenReading::Answer{out, parts, mine});
      if (mine > 0) w.open[mine - 1].push_back(e.get());
      met = std::max(met, mine);
      return out;
    };
    parts = 1;
    ExprPtr below = with_children_rewritten(e, [&](const ExprPtr& k) {
      std::size_t of_k = 0;
      ExprPtr r = as_written_below(k, w, of_k, mine);
      parts += of_k;
      return r;
    });
    if (!w.sizes.count(parts)) return keep(below);
    const WrittenConditions::Print print = w.conditions.print_of(e);
    if (auto it = w.written.find(print.hash); it != w.written.end() && it->second.parts == print.parts) {
      if (auto at = w.open_at.find(print.hash); at != w.open_at.end() && !at->second.empty()) {
        mine = std::max(mine, at->second.back() + 1);
        return keep(below);
      }
      w.open.emplace_back();
      const std::size_t level = w.open.size();
      w.open_at[print.hash].push_back(level - 1);
      std::size_t of_written = 0;
      ExprPtr out = as_written_below(it->second.form, w, of_written, mine);
      for (const Expr* x : w.open.back()) w.done.erase(x);
      w.open.pop_back();
      w.open_at[print.hash].pop_back();
      // What met this form alone read it open, as reading `e` does: it holds where the form's parts do.
      if (mine >= level) mine = level - 1;
      return keep(out);
    }
    return keep(below);
  });
}
}  // namespace

ExprPtr conditions_as_written(const ExprPtr& e, int query) {
  if (!tl_written || query < 0 || query > 1 || tl_written->written_[query].empty() || !e) return e;
  WrittenReading w{*tl_written, tl_written->written_[query], tl_written->sizes_[query], {}, {}, {}};
  std::size_t parts = 0, met = 0;
  return as_written_below(e, w, parts, met);
}

std::string sql_text(const ExprPtr& planned) {
  if (!planned) return "";
  const ExprPtr e =
      parts_compared_whole(without_unwritten_casts(without_widening_casts(counts_as_star(cases_as_filters(planned)))));
  // A window call of an aggregate keeps no FILTER of its own, only the argument it was read as: the
  // argument and FILTER written, per window call in order (calls never nest, so the order of the
  // walk and of the rewrite agree).
  std::vector<std::optional<std::pair<std::string, std::string>>> window_filters;
  visit(*e, [&](const Expr& x) {
    const auto* w = x.as<WindowFunction>();
    if (!w) return Recursion::Continue;
    const auto f = w->fun.aggregate ? written_filter(w->fun.name(), w->args, false) : std::nullopt;
    window_filters.push_back(f ? std::make_optional(std::make_pair(f->first->is<Wildcard>() ? "*" : sql_text(f->first),
                                                                   sql_text(f->second)))
                               : std::nullopt);
    return Recursion::SkipChildren;
  });
  std::size_t window_at = 0;
  auto r = transform_up(e, [&](const ExprPtr& n) -> planner::Result<ExprPtr> {
    if (const auto* c = n->as<Column>()) return written_column(*c);
    if (const auto* l = n->as<Literal>()) return as_text(literal_sql(l->value));
    if (const auto* f = n->as<AggregateFunction>()) {
      std::string t = f->func->name() + "(" + (f->distinct ? "DISTINCT " : "") + call_args(f->args);
      // An ordered-set aggregate reads its values from the ordering written after it.
      if (!f->order_by.empty() && !f->within_group) t += " ORDER BY " + sort_keys(f->order_by);
      t += ")";
      if (!f->order_by.empty() && f->within_group) t += " WITHIN GROUP (ORDER BY " + sort_keys(f->order_by) + ")";
      if (f->null_treatment) t += *f->null_treatment == NullTreatment::IgnoreNulls ? " IGNORE NULLS" : " RESPECT NULLS";
      if (f->filter) t += " FILTER (WHERE " + display(*f->filter) + ")";
      return as_text(std::move(t));
    }
    if (const auto* w = n->as<WindowFunction>()) {
      const auto filtered = window_at < window_filters.size() ? window_filters[window_at++] : std::nullopt;
      std::string t = w->fun.name() + "(" + (filtered ? filtered->first : call_args(w->args)) + ")";
      if (filtered) t += " FILTER (WHERE " + filtered->second + ")";
      if (w->null_treatment) t += *w->null_treatment == NullTreatment::IgnoreNulls ? " IGNORE NULLS" : " RESPECT NULLS";
      std::string over;
      if (!w->partition_by.empty()) over += "PARTITION BY " + call_args(w->partition_by);
      if (!w->order_by.empty()) over += std::string(over.empty() ? "" : " ") + "ORDER BY " + sort_keys(w->order_by);
      if (!default_frame(*w)) over += std::string(over.empty() ? "" : " ") + w->frame.display();
      return as_text(t + " OVER (" + over + ")");
    }
    if (const auto* f = n->as<ScalarFunction>()) {
      // The planner's names for x = ANY(ARRAY[...]) and the array it builds.
      const std::string name = base::ascii_lower(f->func->name());
      if (name == "make_array") return as_text("ARRAY[" + call_args(f->args) + "]");
      // A FROM item's whole row, as the text names it: each field a column of one item, by its name.
      if (name == "named_struct" && !f->args.empty() && f->args.size() % 2 == 0) {
        std::optional<TableReference> item;
        bool whole = true;
        for (std::size_t i = 0; whole && i < f->args.size(); i += 2) {
          // The field's name, already written as its quoted text.
          const auto* key = f->args[i]->as<Column>();
          const std::string field = key && !key->relation ? key->name : std::string();
          const auto* c = f->args[i + 1]->as<Column>();
          whole = c && c->relation && field == literal_sql(ScalarValue::utf8(c->name)) &&
                  (!item || *item == *c->relation);
          if (whole) item = c->relation;
        }
        if (whole) return as_text(item->to_string());
      }
      // A date part as the EXTRACT that names it, however the query spelt the call.
      if (std::string t = extract_text(*f); !t.empty()) return as_text(std::move(t));
      if (name == "__quorlane_at_time_zone" && f->args.size() == 2)
        return as_text(display(*f->args[0]) + " AT TIME ZONE " + display(*f->args[1]));
      if (name == "array_has" && f->args.size() == 2)
        return as_text(display(*f->args[1]) + " = ANY(" + display(*f->args[0]) + ")");
      // A cast to a written type the planner holds apart: the cast as written.
      if (name == "__quorlane_typed" && f->args.size() == 2) {
        const std::string written = display(*f->args[1]);
        const auto* c = f->args[0]->as<Cast>();
        if (written.size() > 2 && written.front() == '\'' && written.back() == '\'')
          return as_text("CAST(" + display(c ? *c->expr : *f->args[0]) + " AS " +
                         written.substr(1, written.size() - 2) + ")");
      }
      // Any other quantified comparison over an array holds its operator and quantifier as a text
      // (here already written as the SQL string '<> ANY').
      if (const auto* how = f->args.size() == 3 ? f->args[0]->as<Column>() : nullptr;
          how && name == "__quorlane_quantified_array" && how->name.size() > 2 && how->name.front() == '\'' &&
          how->name.back() == '\'')
        return as_text(display(*f->args[1]) + " " + how->name.substr(1, how->name.size() - 2) + "(" +
                       display(*f->args[2]) + ")");
    }
    if (const auto* c = n->as<Cast>()) {
      // A quoted day or instant the planner casts is the typed constant written: DATE '2024-12-31'.
      const auto* quoted = c->expr->as<Column>();
      const bool constant = quoted && !quoted->relation && quoted->name.size() > 2 && quoted->name.front() == '\'' &&
                            quoted->name.back() == '\'';
      if (constant && c->type.kind() == TypeKind::Date32) return as_text("DATE " + quoted->name);
      if (constant && c->type.kind() == TypeKind::Timestamp)
        return as_text((c->type.time_zone() ? "TIMESTAMP WITH TIME ZONE " : "TIMESTAMP ") + quoted->name);
      return as_text("CAST(" + display(*c->expr) + " AS " + sql_type(c->type) + ")");
    }
    // A name the planner gives (NULL, count(*)) is no identifier as it stands.
    // A window call kept under the name of the one it stands for (the planner's display of a window,
    // which writes its frame) shows as itself.
    if (const auto* a = n->as<Alias>(); a && tl_current && tl_expanding < 16)
      if (auto it = tl_current->written_calls.find(a->name); it != tl_current->written_calls.end()) {
        ++tl_expanding;
        std::string t = sql_text(it->second);
        --tl_expanding;
        return as_text(std::move(t));
      }
    if (const auto* a = n->as<Alias>(); a && made_of_display(a->name) &&
                                        (a->name.find("ROWS BETWEEN") != std::string::npos ||
                                         a->name.find("RANGE BETWEEN") != std::string::npos ||
                                         a->name.find("GROUPS BETWEEN") != std::string::npos))
      return as_text(display(*a->expr));
    if (const auto* a = n->as<Alias>(); a && placed(a->name)) return as_text(display(*a->expr));
    if (const auto* a = n->as<Alias>()) return as_text(display(*a->expr) + " AS " + alias_sql(a->name));
    if (const auto* m = n->as<Negative>()) {
      // -(qty - 1), and -(-x) rather than --x, which would start a comment.
      std::string operand = display(*m->expr);
      const bool wrap = m->expr->is<BinaryExpr>() || operand.starts_with('-');
      return as_text("-" + (wrap ? "(" + operand + ")" : operand));
    }
    if (const auto* c = n->as<TryCast>())
      return as_text("TRY_CAST(" + display(*c->expr) + " AS " + sql_type(c->type) + ")");
    if (const auto* o = n->as<OuterReferenceColumn>()) return written_column(o->column);
    if (const auto* in = n->as<InList>()) {
      std::string t = display(*in->expr) + (in->negated ? " NOT IN (" : " IN (");
      for (std::size_t i = 0; i < in->list.size(); ++i) t += (i ? ", " : "") + display(*in->list[i]);
      return as_text(t + ")");
    }
    if (const auto* x = n->as<Exists>())
      return as_text(std::string(x->negated ? "NOT EXISTS" : "EXISTS") + " (" + subquery_sql(*x->subquery.plan) + ")");
    if (const auto* x = n->as<InSubquery>())
      return as_text(display(*x->expr) +
                     (x->is_in() ? (x->negated ? " NOT IN" : " IN")
                                 : " " + std::string(operator_text(x->op)) + (x->all ? " ALL" : " ANY")) +
                     " (" + subquery_sql(*x->subquery.plan) + ")");
    if (const auto* x = n->as<ScalarSubquery>())
      return as_text("(" + subquery_sql(*x->subquery.plan) + ")");
    return n;
  });
  return r ? display(**r) : display(*e);
}

}  // namespace quorlane::equivalence
