// Functions in FROM. Only the series functions are known: each is planned as the list its
// arguments describe, unnested, so the consumers see the shape UNNEST gives. Their arguments
// read the items before them whether or not LATERAL is written, as in the engines that have them.
#include <array>

#include "engine/planner/binder/binder_impl.hpp"
#include "engine/planner/plan/function.hpp"
#include "engine/planner/types/coercion.hpp"
#include "engine/planner/types/shown_type.hpp"

namespace quorlane::planner::bind {

namespace {

// The series functions: start, stop and step, or (the one-argument form) a stop counted from 0.
struct SeriesRow {
  std::string_view name;
  // Whether a bare table alias also names the column, as where the function comes from it does;
  // otherwise the column keeps the function's name.
  bool alias_names_column;
};
constexpr std::array<SeriesRow, 2> kSeriesFunctions = {{{"generate_series", true}, {"range", false}}};

bool counts_as_number(const DataType& t) { return t.is_integer() || t.is_decimal(); }
// A number written with an exponent (1.5e0) is typed Float64 here, where PostgreSQL reads it as
// a decimal, so such a literal still counts as a number; a float column is no series bound.
bool float_literal(const Bound& b) { return b.type.is_float() && b.expr->is<Literal>(); }
bool counts_as_time(const DataType& t) {
  return t.family() == TypeFamily::Date || t.family() == TypeFamily::Timestamp;
}

struct SeriesTypes {
  DataType element;
  DataType step;
};

// The element type a series of these arguments has, and the type its step takes. Numbers give
// their common type (integers at least 32 bits wide), dates and timestamps a timestamp with an
// interval step. A text argument takes the type the others decide; nothing else is a series.
std::optional<SeriesTypes> series_types(std::span<const DataType> args, std::span<const char> literal_floats) {
  if (args.empty() || args.size() > 3) return std::nullopt;
  const std::size_t bounds = args.size() == 1 ? 1 : 2;
  bool time = false;
  for (std::size_t i = 0; i < bounds; ++i) time = time || counts_as_time(args[i]);
  std::vector<DataType> deciding;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const DataType& t = args[i];
    if (t.is_null() || t.kind() == TypeKind::Utf8) continue;
    const bool step = i == 2;
    const bool number = counts_as_number(t) || (i < literal_floats.size() && literal_floats[i]);
    if (time ? (step ? t.kind() != TypeKind::Interval : !counts_as_time(t)) : !number) return std::nullopt;
    if (!(time && step)) deciding.push_back(t);
  }
  if (time) {
    // A time series needs its step.
    if (args.size() != 3) return std::nullopt;
    auto t = common_type(deciding);
    if (!t) return std::nullopt;
    if (t->family() == TypeFamily::Date) t = DataType::timestamp(TimeUnit::Nanosecond);
    return SeriesTypes{*t, DataType::interval_month_day_nano()};
  }
  if (deciding.empty()) {
    for (const DataType& t : args)
      if (!t.is_null()) return std::nullopt;
    return SeriesTypes{DataType::int64(), DataType::int64()};
  }
  auto t = common_type(deciding);
  if (!t) return std::nullopt;
  if (t->is_integer() && t->integer_bits() < 32) t = DataType::int32();
  return SeriesTypes{*t, *t};
}

// The call that stands for the series in the plan: a list of the elements.
class SeriesFunction final : public ScalarUDF {
 public:
  explicit SeriesFunction(std::string_view name)
      : name_(name), signature_{TypeSignature::variadic_any(), Volatility::Immutable} {}
  std::string debug() const override {
    std::string out = "SeriesFunction { name: ";
    append_debug_string(out, name_);
    out += " }";
    return out;
  }
  const std::string& name() const override { return name_; }
  const Signature& signature() const override { return signature_; }
  // Asked once the binder has checked and converted the arguments, so a float is taken as it is.
  Result<DataType> return_type(std::span<const DataType> args) const override {
    const std::vector<char> floats(args.size(), 1);
    const auto t = series_types(args, floats);
    if (!t) return fail(PlanError::make(Msg::no_function_matches, name_, type_list(args)));
    return DataType::list_of(t->element);
  }
  bool is_nullable(std::span<const ExprPtr>, const PlanSchema&) const override { return false; }

  static std::string type_list(std::span<const DataType> args) {
    std::string out;
    for (std::size_t i = 0; i < args.size(); ++i) {
      if (i) out += ", ";
      append_shown_type(out, args[i]);
    }
    return out;
  }

 private:
  std::string name_;
  Signature signature_;
};

const SeriesRow* series_row(std::string_view name) {
  for (const SeriesRow& r : kSeriesFunctions)
    if (r.name == name) return &r;
  return nullptr;
}

const ScalarUdfPtr* series_function(std::string_view name) {
  static const std::array<ScalarUdfPtr, kSeriesFunctions.size()> functions = [] {
    std::array<ScalarUdfPtr, kSeriesFunctions.size()> out;
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = std::make_shared<SeriesFunction>(kSeriesFunctions[i].name);
    return out;
  }();
  for (std::size_t i = 0; i < kSeriesFunctions.size(); ++i)
    if (kSeriesFunctions[i].name == name) return &functions[i];
  return nullptr;
}

}  // namespace

Result<std::pair<ExprPtr, std::string>> Binder::series_list(const gsp::ObjectName& name,
                                                             std::span<const gsp::FunctionArg> args, ExprEnv& env) {
  const ScalarUdfPtr* fn = name.parts.size() == 1 ? series_function(name_of(name.parts[0])) : nullptr;
  if (!fn) return fail(PlanError::make(Msg::unsupported_expression, "table functions"));
  const std::string& fn_name = (*fn)->name();
  std::vector<Bound> bound;
  for (const gsp::FunctionArg& a : args) {
    if (a.kind != gsp::FunctionArg::Kind::Unnamed || a.arg.kind != gsp::FunctionArgExpr::Kind::Expr)
      return fail(PlanError::make(Msg::unsupported_expression, "named or wildcard arguments of " + fn_name));
    QL_BIND_TRY(b, expr(*a.arg.expr, env));
    bound.push_back(std::move(b));
  }
  std::vector<DataType> types;
  std::vector<char> floats;
  for (const Bound& b : bound) {
    types.push_back(b.type);
    floats.push_back(float_literal(b));
  }
  const auto series = series_types(types, floats);
  if (!series) return fail(PlanError::make(Msg::no_function_matches, fn_name, SeriesFunction::type_list(types)));
  std::vector<ExprPtr> call_args;
  for (std::size_t i = 0; i < bound.size(); ++i)
    call_args.push_back(coerce_to(std::move(bound[i]), i == 2 ? series->step : series->element).expr);
  return std::pair{planner::call(*fn, std::move(call_args)), fn_name};
}

Result<PlanPtr> Binder::table_function(const gsp::ObjectName& name, std::span<const gsp::FunctionArg> args,
                                       const std::optional<gsp::TableAlias>& table_alias, bool with_ordinality,
                                       const Scope* outer) {
  // The arguments are the expressions of one row, read in the scope of the items before.
  const PlanSchema none;
  Scope scope{&none, nullptr, outer};
  ExprEnv env{&scope, ExprContext::Unnest};
  QL_BIND_TRY(list, series_list(name, args, env));
  const std::string fn_name = list.second;
  // The column is named by the alias's first column, else (where the function's row says so) by
  // a bare table alias, else by the function; the ordinality column by the next alias column,
  // else "ordinality".
  std::vector<std::string> names;
  if (table_alias)
    for (const gsp::TableAliasColumn& c : table_alias->columns) names.push_back(name_of(c.name));
  const std::size_t width = with_ordinality ? 2 : 1;
  const std::string alias_name = table_alias ? name_of(table_alias->name) : fn_name;
  if (names.size() > width) return fail(PlanError::make(Msg::alias_column_count, "Table alias " + alias_name, width, names.size()));
  std::string column = !names.empty() ? names[0] : series_row(fn_name)->alias_names_column ? alias_name : fn_name;
  QL_BIND_TRY(row, make_projection(make_empty_relation(true), {alias(std::move(list.first), column)}));
  std::optional<std::string> ordinality;
  if (with_ordinality) ordinality = names.size() == 2 ? names[1] : "ordinality";
  QL_BIND_TRY(plan, make_unnest(std::move(row), {Column{std::nullopt, std::move(column)}}, std::move(ordinality),
                                with_ordinality));
  return make_subquery_alias(std::move(plan), TableReference::bare(alias_name));
}

}  // namespace quorlane::planner::bind
