// Calls: which function a name means, its arguments converted as its signature asks, and the
// special forms that are calls of built-in functions.
#include <algorithm>

#include "base/ascii.hpp"
#include "engine/common/word_lists.hpp"
#include "engine/planner/binder/binder_impl.hpp"
#include "engine/planner/functions/signature.hpp"
#include "engine/planner/types/shown_type.hpp"

namespace quorlane::planner::bind {

namespace {

Result<Bound> unsupported(std::string_view what) {
  return fail(PlanError::make(Msg::unsupported_expression, what));
}

std::vector<DataType> types_of(std::span<const Bound> args) {
  std::vector<DataType> out;
  out.reserve(args.size());
  for (const Bound& a : args) out.push_back(a.type);
  return out;
}

std::vector<ExprPtr> converted(std::vector<Bound> args, std::span<const DataType> targets) {
  std::vector<ExprPtr> out;
  out.reserve(args.size());
  for (std::size_t i = 0; i < args.size(); ++i) out.push_back(Binder::coerce_to(std::move(args[i]), targets[i]).expr);
  return out;
}

const PlanSchema& no_fields() {
  static const PlanSchema kEmpty;
  return kEmpty;
}

Bound text(std::string s) { return Bound{lit_utf8(std::move(s)), DataType::utf8()}; }

// The functions of a sequence, named by their first argument.
bool is_sequence_function(std::string_view name) {
  for (std::string_view f : {"nextval", "lastval", "setval"})
    if (base::ascii_iequals(name, f)) return true;
  return false;
}

// The functions whose argument names are the names of their result's fields.
bool names_fields(std::string_view name) { return base::ascii_iequals(name, "struct_pack"); }

// The parameters a function declares for calls by name, as written in parameter_names.def.
std::optional<std::string_view> declared_parameters(std::string_view function) {
  struct Row {
    std::string_view function, parameters;
  };
  static constexpr Row kRows[] = {
#define QL_PARAMETERS(fn, params) {fn, params},
#include "engine/planner/functions/parameter_names.def"
#undef QL_PARAMETERS
  };
  for (const Row& r : kRows)
    if (base::ascii_iequals(r.function, function)) return r.parameters;
  return std::nullopt;
}

struct Parameter {
  std::string_view name;
  std::string_view fallback;  // the default's text; "?" for one not written, empty for none
  bool rest = false;
};

std::vector<Parameter> parameters_of(std::string_view list) {
  std::vector<Parameter> out;
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    std::string_view p = list.substr(0, comma);
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    Parameter param;
    if (const std::size_t eq = p.find('='); eq != std::string_view::npos) {
      param.fallback = p.substr(eq + 1);
      p = p.substr(0, eq);
    }
    if (!p.empty() && p.back() == '*') {
      param.rest = true;
      p.remove_suffix(1);
    }
    param.name = p;
    out.push_back(param);
  }
  return out;
}

gsp::FunctionArg positional(gsp::FunctionArg a) {
  a.kind = gsp::FunctionArg::Kind::Unnamed;
  a.name = gsp::Ident{};
  return a;
}

}  // namespace

Result<std::optional<gsp::FunctionCall>> Binder::by_position(const gsp::FunctionCall& f, std::string_view name) const {
  using Mode = BindOptions::NamedArguments;
  const std::vector<gsp::FunctionArg>& args = f.args.list.args;
  // An unknown function stays unknown, whatever its names.
  if (!session_.scalar_function(name) && !session_.aggregate_function(name) && !session_.window_function(name))
    return std::optional<gsp::FunctionCall>();
  if (names_fields(name)) {
    // A column read bare names its field by its own name; each field needs its own name,
    // compared as the engine compares field names: in any case.
    gsp::FunctionCall named = f;
    std::vector<gsp::FunctionArg>& fields = named.args.list.args;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      gsp::FunctionArg& a = fields[i];
      if (a.kind == gsp::FunctionArg::Kind::Unnamed && a.arg.kind == gsp::FunctionArgExpr::Kind::Expr && a.arg.expr) {
        const gsp::Ident* own = nullptr;
        if (const auto* id = a.arg.expr->as<gsp::Identifier>()) own = &id->ident;
        if (const auto* c = a.arg.expr->as<gsp::CompoundIdentifier>(); c && !c->parts.empty()) own = &c->parts.back();
        if (own) {
          a.kind = gsp::FunctionArg::Kind::Named;
          a.name = *own;
          a.op = gsp::ArgOperator::Assignment;
        }
      }
      if (a.kind != gsp::FunctionArg::Kind::Named) return fail(PlanError::make(Msg::field_without_name, name, name));
      for (std::size_t j = 0; j < i; ++j)
        if (base::ascii_iequals(name_of(fields[j].name), name_of(a.name)))
          return fail(PlanError::make(Msg::field_name_repeated, name_of(a.name), name));
    }
    // The same call again, when it gives every name as written.
    if (std::all_of(args.begin(), args.end(), [](const gsp::FunctionArg& a) { return a.kind == gsp::FunctionArg::Kind::Named; }))
      return std::optional<gsp::FunctionCall>();
    return std::optional<gsp::FunctionCall>(std::move(named));
  }
  if (options_.named_arguments == Mode::Kept) return std::optional<gsp::FunctionCall>();
  gsp::FunctionCall out = f;
  out.args.list.args.clear();
  if (options_.named_arguments == Mode::Positional) {
    for (const gsp::FunctionArg& a : args)
      out.args.list.args.push_back(a.kind == gsp::FunctionArg::Kind::Named ? positional(a) : a);
    return std::optional<gsp::FunctionCall>(std::move(out));
  }
  // By the declared names: the positional arguments first, then each name in its parameter's
  // place, a skipped parameter taking its default.
  const std::vector<Parameter> params = parameters_of(declared_parameters(name).value_or(""));
  std::vector<std::optional<gsp::FunctionArg>> placed;
  bool named_seen = false;
  for (const gsp::FunctionArg& a : args) {
    if (a.kind != gsp::FunctionArg::Kind::Named) {
      if (named_seen) return fail(PlanError::make(Msg::positional_after_named, name));
      placed.emplace_back(a);
      continue;
    }
    named_seen = true;
    const std::string arg_name = name_of(a.name);
    std::size_t at = 0;
    while (at < params.size() && !base::ascii_iequals(params[at].name, arg_name)) ++at;
    if (at == params.size()) return fail(PlanError::make(Msg::no_parameter_named, name, arg_name));
    if (params[at].rest) return fail(PlanError::make(Msg::unsupported_expression, "a named VARIADIC argument"));
    if (at < placed.size() && placed[at]) return fail(PlanError::make(Msg::argument_name_repeated, arg_name, name));
    if (placed.size() <= at) placed.resize(at + 1);
    placed[at] = positional(a);
  }
  for (std::size_t i = 0; i < placed.size(); ++i) {
    if (placed[i]) {
      out.args.list.args.push_back(std::move(*placed[i]));
      continue;
    }
    const Parameter& p = params[i];
    if (p.fallback.empty()) return fail(PlanError::make(Msg::parameter_without_value, name, p.name));
    if (p.fallback == "?") return fail(PlanError::make(Msg::unsupported_expression,
                                  "a call by name that leaves " + std::string(p.name) + " of " + std::string(name) + " to its default"));
    gsp::Value v;
    v.kind = p.fallback == "true" || p.fallback == "false" ? gsp::ValueKind::Boolean : gsp::ValueKind::Number;
    v.text = std::string(p.fallback);
    gsp::FunctionArg d;
    d.arg.kind = gsp::FunctionArgExpr::Kind::Expr;
    d.arg.expr = gsp::Own<gsp::Expr>(gsp::Expr(std::move(v)));
    out.args.list.args.push_back(std::move(d));
  }
  return std::optional<gsp::FunctionCall>(std::move(out));
}

Result<std::vector<Bound>> Binder::call_args(const gsp::FunctionCall& f, const ExprEnv& env, bool& count_star,
                                             std::vector<std::string>* names) {
  std::vector<Bound> out;
  if (f.args.kind == gsp::FunctionArguments::Kind::Subquery)
    return fail(PlanError::make(Msg::unsupported_expression, "a subquery as the arguments of a call"));
  count_star = false;
  std::vector<std::string> written;
  bool any_name = false;
  for (const gsp::FunctionArg& a : f.args.list.args) {
    // A key and its value (JSON_OBJECT(k VALUE v), k => v) are two arguments, the key first.
    if (a.kind == gsp::FunctionArg::Kind::ExprNamed && a.name_expr) {
      QL_BIND_TRY(key, expr(*a.name_expr, env));
      out.push_back(std::move(key));
      written.emplace_back();
    }
    if (a.kind == gsp::FunctionArg::Kind::Named) {
      // A value bound by its name would be misread by its position.
      if (!names)
        return fail(PlanError::make(Msg::unsupported_expression, "a named argument in a call of " + name_of(*f.name.last())));
      any_name = true;
      written.push_back(name_of(a.name) + (a.op == gsp::ArgOperator::Assignment ? " := " : " => "));
    } else if (a.kind == gsp::FunctionArg::Kind::ExprNamed) {
      any_name = any_name || names;
      written.emplace_back(a.op == gsp::ArgOperator::Value ? " VALUE " : " => ");
    } else {
      written.emplace_back();
    }
    switch (a.arg.kind) {
      case gsp::FunctionArgExpr::Kind::Expr: {
        // A named value (XMLFOREST(v AS e)) is its value; a name alone (XMLELEMENT(NAME e)) its text.
        const auto* named = a.arg.expr->as<gsp::Named>();
        if (named && !named->expr) {
          out.push_back(text(name_of(named->name)));
          break;
        }
        QL_BIND_TRY(b, expr(named ? *named->expr : *a.arg.expr, env));
        out.push_back(std::move(b));
        break;
      }
      case gsp::FunctionArgExpr::Kind::Wildcard:
        count_star = true;
        written.pop_back();
        break;
      case gsp::FunctionArgExpr::Kind::QualifiedWildcard: {
        using Star = BindOptions::ItemStarArgument;
        const std::vector<std::string> item = names_of(a.arg.qualifier.parts);
        const bool plain_count = f.args.list.args.size() == 1 && base::ascii_iequals(name_of(*f.name.last()), "count") &&
                                 f.args.list.duplicate != gsp::DuplicateTreatment::Distinct;
        if (options_.item_star_argument == Star::CountsRows && plain_count) {
          count_star = true;
          written.pop_back();
          break;
        }
        if (options_.item_star_argument == Star::WholeRow && item.size() == 1)
          if (auto row = whole_row(item.front(), env)) {
            QL_BIND_TRY(b, std::move(*row));
            out.push_back(std::move(b));
            break;
          }
        return fail(PlanError::make(Msg::wildcard_misplaced, "as a function argument"));
      }
    }
  }
  if (names && any_name) *names = std::move(written);
  return out;
}

Result<Bound> Binder::with_argument_names(Bound b, std::vector<std::string> names, std::string_view function) {
  if (names.empty()) return b;
  // The call itself, or under the cast a dialect types its result with.
  const auto* c = b.expr->as<Cast>();
  const auto* f = (c ? c->expr : b.expr)->as<ScalarFunction>();
  if (!f || f->args.size() != names.size())
    return fail(PlanError::make(Msg::unsupported_expression, "a named argument in a call of " + std::string(function)));
  ScalarFunction named = *f;
  named.arg_names = std::move(names);
  ExprPtr call = make_expr(std::move(named));
  if (c) {
    Cast outer = *c;
    outer.expr = std::move(call);
    call = make_expr(std::move(outer));
  }
  b.expr = std::move(call);
  return b;
}

// The largest n + 1 of MAX(x, n) and MIN(x, n) as lists.
constexpr std::int64_t kMaxListCount = 1000000;

Result<Bound> Binder::call(const gsp::FunctionCall& f, const ExprEnv& env) {
  if (f.parameters.kind != gsp::FunctionArguments::Kind::None) return unsupported("a call with parameters f(p)(x)");
  if (!f.within_group.empty()) return unsupported("WITHIN GROUP");
  if (f.name.parts.empty()) return unsupported("a call without a name");
  // A dotted name calls the function of its last part.
  const std::string name = name_of(*f.name.last());
  const bool distinct = f.args.list.duplicate == gsp::DuplicateTreatment::Distinct;
  if ((names_fields(name) && !f.args.list.args.empty() && session_.scalar_function(name)) ||
      std::any_of(f.args.list.args.begin(), f.args.list.args.end(),
                  [](const gsp::FunctionArg& a) { return a.kind == gsp::FunctionArg::Kind::Named; })) {
    QL_BIND_TRY(placed, by_position(f, name));
    if (placed) return call(*placed, env);
  }
  // MAX(x, n) and MIN(x, n) as lists, where the dialect has them: n is judged here, then the call
  // plans as the list aggregate of x alone.
  if (options_.min_max_lists && f.args.list.args.size() == 2 && f.args.list.clauses.empty() &&
      (base::ascii_iequals(name, "max") || base::ascii_iequals(name, "min")) &&
      f.args.list.args[1].kind == gsp::FunctionArg::Kind::Unnamed &&
      f.args.list.args[1].arg.kind == gsp::FunctionArgExpr::Kind::Expr && f.args.list.args[1].arg.expr) {
    ExprEnv inner = env;
    inner.in_aggregate = true;
    QL_BIND_TRY(count, expr(*f.args.list.args[1].arg.expr, inner));
    if (!count.type.is_integer())
      return fail(PlanError::make(Msg::no_function_matches, name, "..., " + shown_type(count.type)));
    // The engine reads n once there are rows: a constant out of its range fails on any table
    // that has them.
    if (const auto* lit = count.expr->as<Literal>())
      if (const auto n = lit->value.as_int64(); n && (*n < 1 || *n >= kMaxListCount))
        return fail(PlanError::make(Msg::number_out_of_range, std::to_string(*n), name + "(x, n)"));
    gsp::FunctionCall list = f;
    list.name.parts.erase(list.name.parts.begin(), list.name.parts.end() - 1);
    list.name.parts.front().value = base::ascii_iequals(name, "max") ? "__quorlane_max_n" : "__quorlane_min_n";
    list.name.parts.front().quote = 0;
    list.args.list.args.pop_back();
    return call(list, env);
  }
  if (f.over) {
    AggregateUdfPtr agg = session_.aggregate_function(name);
    WindowUdfPtr win = agg ? nullptr : session_.window_function(name);
    if (!agg && !win) return fail(PlanError::make(Msg::invalid_function, name));
    if (env.in_aggregate) return fail(PlanError::make(Msg::window_in_clause, "aggregate function arguments"));
    if (env.in_window) return fail(PlanError::make(Msg::window_in_clause, "window function arguments"));
    if (!allows_windows(env.context)) return fail(PlanError::make(Msg::window_in_clause, context_name(env.context)));
    if (distinct || f.filter) return unsupported("DISTINCT or FILTER in a window call");
    ExprEnv inner = env;
    inner.in_window = true;
    bool star = false;
    QL_BIND_TRY(args, call_args(f, inner, star));
    if (star) {
      if (!agg || !agg->counts_rows() || !args.empty()) return fail(PlanError::make(Msg::wildcard_misplaced, "in a call of " + name));
      args.push_back(Bound{lit_int64(1), DataType::int64()});
    }
    if (agg) QL_BIND_CHECK(boolean_arguments(agg->name(), args));
    QL_BIND_TRY(moment, moment_average(name, args));
    QL_BIND_TRY(w, window_call(f, WindowFunctionDefinition{std::move(agg), std::move(win)}, std::move(args), inner));
    if (moment) return scalar_call("to_timestamp", {std::move(w)});
    return w;
  }
  // MOD(a, b) is the remainder every engine also spells a % b: planned and judged as that operator.
  const bool by_position = std::none_of(f.args.list.args.begin(), f.args.list.args.end(),
                                        [](const gsp::FunctionArg& a) { return a.kind == gsp::FunctionArg::Kind::Named; });
  if (by_position && f.name.parts.size() == 1 && base::ascii_iequals(name, "mod") && f.args.list.args.size() == 2 && !distinct &&
      !f.filter && f.args.list.clauses.empty() && !f.null_treatment) {
    bool star = false;
    QL_BIND_TRY(args, call_args(f, env, star));
    if (!star) return binary(std::move(args[0]), Operator::Modulo, std::move(args[1]));
  }
  // MAX(a, b) and MIN(a, b) of one row, where the dialect has them.
  if (options_.scalar_min_max && f.args.list.args.size() >= 2 && !distinct && !f.filter &&
      (base::ascii_iequals(name, "max") || base::ascii_iequals(name, "min"))) {
    bool star = false;
    QL_BIND_TRY(args, call_args(f, env, star));
    if (star) return fail(PlanError::make(Msg::wildcard_misplaced, "in a call of " + name));
    return scalar_call(base::ascii_iequals(name, "max") ? "__quorlane_row_max" : "__quorlane_row_min", std::move(args));
  }
  if (options_.timezone_call_at_zone && by_position && f.name.parts.size() == 1 && base::ascii_iequals(name, "timezone") &&
      f.args.list.args.size() == 2 && !distinct && !f.filter && f.args.list.clauses.empty() && !f.null_treatment) {
    bool star = false;
    QL_BIND_TRY(args, call_args(f, env, star));
    if (star) return fail(PlanError::make(Msg::wildcard_misplaced, "in a call of " + name));
    return at_time_zone(std::move(args[1]), std::move(args[0]));
  }
  if (ScalarUdfPtr fn = session_.scalar_function(name)) {
    if (options_.sequence_names && is_sequence_function(name) && !f.args.list.args.empty())
      return sequence_call(f, fn, env);
    if (distinct || f.filter || !f.args.list.clauses.empty() || f.null_treatment)
      return unsupported("DISTINCT, FILTER or ORDER BY in a call of the scalar function " + name);
    bool star = false;
    std::vector<std::string> names;
    QL_BIND_TRY(args, call_args(f, env, star, &names));
    if (star) return fail(PlanError::make(Msg::wildcard_misplaced, "in a call of " + name));
    QL_BIND_TRY(b, scalar_call(fn, std::move(args)));
    return with_argument_names(std::move(b), std::move(names), name);
  }
  if (AggregateUdfPtr fn = session_.aggregate_function(name)) {
    if (env.in_aggregate) return fail(PlanError::make(Msg::nested_aggregate));
    if (env.context == ExprContext::Where) return fail(PlanError::make(Msg::aggregate_in_where));
    if (!allows_aggregates(env.context))
      return fail(PlanError::make(Msg::aggregate_in_clause, context_name(env.context)));
    ExprEnv inner = env;
    inner.in_aggregate = true;
    bool star = false;
    QL_BIND_TRY(args, call_args(f, inner, star));
    if (star && (!fn->counts_rows() || !args.empty()))
      return fail(PlanError::make(Msg::wildcard_misplaced, "in a call of " + name));
    return aggregate_call(f, fn, std::move(args), star, inner);
  }
  return fail(PlanError::make(Msg::invalid_function, name));
}

Result<Bound> Binder::sequence_call(const gsp::FunctionCall& f, const ScalarUdfPtr& fn, const ExprEnv& env) {
  std::vector<Bound> args;
  for (const gsp::FunctionArg& a : f.args.list.args) {
    if (a.arg.kind != gsp::FunctionArgExpr::Kind::Expr)
      return fail(PlanError::make(Msg::wildcard_misplaced, "in a call of " + fn->name()));
    const gsp::Expr& e = *a.arg.expr;
    if (args.empty() && (e.kind() == gsp::ExprKind::Identifier || e.kind() == gsp::ExprKind::CompoundIdentifier)) {
      std::string sequence;
      if (const auto* i = e.as<gsp::Identifier>()) sequence = name_of(i->ident);
      else
        for (const std::string& part : names_of(e.as<gsp::CompoundIdentifier>()->parts))
          sequence += (sequence.empty() ? "" : ".") + part;
      args.push_back(text(std::move(sequence)));
      continue;
    }
    QL_BIND_TRY(b, expr(e, env));
    args.push_back(std::move(b));
  }
  return scalar_call(fn, std::move(args));
}

Result<void> Binder::text_arguments(std::string_view function, const Signature& signature,
                                    std::span<const Bound> args, std::span<const DataType> targets) const {
  // Arguments compared with each other (NULLIF) meet as an equality does; others as CASE results.
  const bool compared = signature.type_signature.kind == TypeSignature::Kind::Comparable;
  if (compared ? options_.text_meets.equality : options_.text_meets.common) return {};
  for (std::size_t i = 0; i < args.size() && i < targets.size(); ++i) {
    if (!typed_text(args[i]) || targets[i].is_null() || targets[i].family() == TypeFamily::String) continue;
    std::string types;
    for (const Bound& a : args) types += (types.empty() ? "" : ", ") + shown_type(a.type);
    return fail(PlanError::make(Msg::no_function_matches, function, types));
  }
  return {};
}

namespace {

// Whether a date part call's first argument is a text constant naming none of `kept`.
bool names_other_part(std::span<const ExprPtr> args, std::string_view kept) {
  const auto* lit = args.empty() ? nullptr : args.front()->as<Literal>();
  const std::string* part = lit ? lit->value.as_string() : nullptr;
  if (!part) return false;
  const std::string low = base::ascii_lower(*part);
  for (std::string_view rest = kept; !rest.empty();) {
    const std::size_t bar = rest.find('|');
    if (rest.substr(0, bar) == low) return false;
    if (bar == std::string_view::npos) break;
    rest.remove_prefix(bar + 1);
  }
  return true;
}

// A date part function as a dialect types it: the parts other than `kept` are of `type`. It
// answers to the name and signature of the function it stands for, so a call of it is that
// function's call to everything that reads the plan; its type follows the part it names, even
// after a rewrite of its arguments.
class PartTyped final : public ScalarUDF {
 public:
  PartTyped(ScalarUdfPtr inner, std::string_view kept, DataType type)
      : inner_(std::move(inner)), kept_(kept), type_(std::move(type)) {}
  std::string debug() const override { return inner_->debug(); }
  const std::string& name() const override { return inner_->name(); }
  const Signature& signature() const override { return inner_->signature(); }
  Result<DataType> return_type(std::span<const DataType> arg_types) const override {
    return inner_->return_type(arg_types);
  }
  Result<DataType> return_type_from_exprs(std::span<const ExprPtr> args, const PlanSchema& schema,
                                          std::span<const DataType> arg_types) const override {
    QL_BIND_TRY(t, inner_->return_type_from_exprs(args, schema, arg_types));
    if (!names_other_part(args, kept_)) return t;
    return type_;
  }
  bool is_nullable(std::span<const ExprPtr> args, const PlanSchema& schema) const override {
    return inner_->is_nullable(args, schema);
  }
  Result<std::string> display_name(std::span<const ExprPtr> args) const override { return inner_->display_name(args); }
  Result<std::string> schema_name(std::span<const ExprPtr> args) const override { return inner_->schema_name(args); }
  std::vector<std::string> aliases() const override { return inner_->aliases(); }
  Result<ScalarValue> invoke(std::span<const ScalarValue> args) const override { return inner_->invoke(args); }
  bool short_circuits() const override { return inner_->short_circuits(); }
  bool type_unknown() const override { return inner_->type_unknown(); }
  Result<std::vector<DataType>> coerce_types(std::span<const DataType> arg_types) const override {
    return inner_->coerce_types(arg_types);
  }

 private:
  ScalarUdfPtr inner_;
  std::string_view kept_;
  DataType type_;
};

DataType of_family(TypeFamily f) {
  if (f == TypeFamily::Decimal) return DataType::decimal128(38, 10);
  if (f == TypeFamily::Integer) return DataType::int64();
  return DataType::float64();
}

}  // namespace

std::vector<std::uint32_t> Binder::family_bits(std::span<const Bound> args) {
  std::vector<std::uint32_t> out;
  for (const Bound& a : args) {
    // NULL and a bare string constant take the type the function asks for.
    const bool any = a.type.is_null() || (a.type.family() == TypeFamily::String && a.expr->is<Literal>());
    out.push_back(any ? 0 : std::uint32_t{1} << static_cast<unsigned>(a.type.family()));
  }
  return out;
}

Bound Binder::result_family(std::string_view function, std::span<const std::uint32_t> families, Bound call) const {
  for (const ResultFamily& row : options_.result_families) {
    if (row.function != function || (row.count != 0 && row.count != families.size()) ||
        call.type.family() == row.result)
      continue;
    bool every = true, one = false;
    for (std::uint32_t f : families) {
      every = every && (f == 0 || (f & row.every) != 0);
      one = one || (f & row.one) != 0;
    }
    if (!every || !one) continue;
    const DataType t = of_family(row.result);
    if (row.kept_parts.empty()) return Bound{planner::cast(std::move(call.expr), t), t};
    const auto* f = call.expr->as<ScalarFunction>();
    if (!f || !names_other_part(f->args, row.kept_parts)) continue;
    return Bound{planner::call(std::make_shared<const PartTyped>(f->func, row.kept_parts, t), f->args), t};
  }
  return call;
}

Result<void> Binder::argument_families(std::string_view function, std::span<const Bound> args) const {
  const std::vector<std::uint32_t> bits = family_bits(args);
  for (const ArgumentFamilies& row : options_.argument_families) {
    if (row.function != function || row.count != args.size() || row.position >= args.size()) continue;
    if (bits[row.position] == 0 || (row.families & bits[row.position]) != 0) continue;
    std::string types;
    for (const Bound& b : args) types += (types.empty() ? "" : ", ") + shown_type(b.type);
    return fail(PlanError::make(Msg::no_function_matches, function, types));
  }
  return {};
}

Result<std::vector<DataType>> Binder::matched_arguments(std::string_view function, const Signature& signature,
                                                        std::vector<Bound>& args) {
  QL_BIND_CHECK(argument_families(function, args));
  auto found = coerce_arguments(function, signature, types_of(args));
  // Where text computes as a number and a number or a moment reads as text (SQLite, MariaDB), a
  // call whose argument types the function takes in no form is tried with its texts and moments
  // as numbers, with its numbers and moments as texts, then with its first argument alone as a
  // text (abs('-1'), upper(123), substr(12345, 2)).
  // Where a condition is the number 1 or 0 (SQLite, MariaDB), a call no form of which takes a
  // boolean takes it as that number (abs(v < 6)).
  if (!found && options_.integers_meet_booleans.arithmetic) {
    std::vector<Bound> tried = args;
    bool any = false;
    for (Bound& a : tried)
      if (a.type.kind() == TypeKind::Boolean) {
        a = Bound{planner::cast(std::move(a.expr), DataType::int64()), DataType::int64()};
        any = true;
      }
    if (any)
      if (auto again = coerce_arguments(function, signature, types_of(tried))) {
        args = std::move(tried);
        found = std::move(again);
      }
  }
  const auto text_like = [](const DataType& t) { return t.family() == TypeFamily::String || t.is_temporal(); };
  const auto number_like = [](const DataType& t) { return t.is_numeric() || t.is_temporal(); };
  if (!found && options_.text_arithmetic) {
    for (int attempt = 0; attempt < 3 && !found; ++attempt) {
      std::vector<Bound> tried = args;
      for (std::size_t i = 0; i < tried.size(); ++i) {
        Bound& a = tried[i];
        // A moment reads as a number through its text.
        if (attempt == 0 && a.type.is_temporal()) a = coerce_to(std::move(a), DataType::utf8());
        if (attempt == 0 && text_like(a.type)) a = coerce_to(std::move(a), DataType::float64());
        else if ((attempt == 1 || (attempt == 2 && i == 0)) && number_like(a.type))
          a = coerce_to(std::move(a), DataType::utf8());
      }
      auto again = coerce_arguments(function, signature, types_of(tried));
      if (!again) continue;
      args = std::move(tried);
      found = std::move(again);
    }
  }
  // Where a bare string literal takes the type it meets (PostgreSQL), one that no form of the
  // function takes as text is tried as a number it must read as (abs('-1'), round('2.5')).
  if (!found && options_.literals_read) {
    std::vector<Bound> tried = args;
    bool any = false;
    for (Bound& a : tried)
      if (a.type.family() == TypeFamily::String && a.expr->is<Literal>()) {
        QL_BIND_CHECK(literal_reads_as(*a.expr, DataType::float64(), options_.reading.forms));
        a = coerce_to(std::move(a), DataType::float64());
        any = true;
      }
    if (any)
      if (auto again = coerce_arguments(function, signature, types_of(tried))) {
        args = std::move(tried);
        found = std::move(again);
      }
  }
  return found;
}

Result<Bound> Binder::scalar_call(const std::string& name, std::vector<Bound> args) {
  ScalarUdfPtr fn = session_.scalar_function(name);
  if (!fn) return fail(PlanError::make(Msg::invalid_function, name));
  return scalar_call(fn, std::move(args));
}

Result<Bound> Binder::scalar_call(const ScalarUdfPtr& fn, std::vector<Bound> args) {
  // Arguments brought to one type meet as an equality's sides (NULLIF) or as CASE results do.
  const TypeSignature::Kind kind = fn->signature().type_signature.kind;
  if (kind == TypeSignature::Kind::Comparable) meet(args, &MeetPlaces::equality);
  if (kind == TypeSignature::Kind::VariadicEqual) meet(args, &MeetPlaces::common);
  QL_BIND_TRY(targets, matched_arguments(fn->name(), fn->signature(), args));
  QL_BIND_CHECK(text_arguments(fn->name(), fn->signature(), args, targets));
  const std::vector<std::uint32_t> families = family_bits(args);
  std::vector<ExprPtr> exprs = converted(std::move(args), targets);
  QL_BIND_TRY(t, fn->return_type_from_exprs(exprs, no_fields(), targets));
  return result_family(fn->name(), families, Bound{planner::call(fn, std::move(exprs)), std::move(t)});
}

// An average of dates or timestamps: a moment (DuckDB) or a number (SQLite, MariaDB), taken
// over the moments as seconds. True when the average is to be read back as a moment.
Result<bool> Binder::moment_average(std::string_view name, std::vector<Bound>& args) {
  if (name != "avg" || args.size() != 1 || options_.time_averages == TimeAverages::None) return false;
  const TypeFamily family = args.front().type.family();
  if (family != TypeFamily::Date && family != TypeFamily::Timestamp) return false;
  QL_BIND_TRY(seconds, scalar_call("date_part", {text("epoch"), std::move(args.front())}));
  args.front() = std::move(seconds);
  return options_.time_averages == TimeAverages::Moment;
}

Result<void> Binder::boolean_arguments(std::string_view name, std::vector<Bound>& args) {
  // The aggregates a dialect takes of booleans: sums and averages of them as numbers (0 and 1),
  // and MIN and MAX where they order them.
  const BooleanAggregates& booleans = options_.boolean_aggregates;
  for (Bound& a : args) {
    if (a.type.kind() != TypeKind::Boolean) continue;
    if ((name == "sum" && booleans.sum) || (name == "avg" && booleans.avg))
      a = Bound{planner::cast(std::move(a.expr), DataType::int64()), DataType::int64()};
    else if ((name == "min" || name == "max") && !booleans.min_max)
      return fail(PlanError::make(Msg::no_function_matches, name, shown_type(a.type)));
  }
  return {};
}

Result<Bound> Binder::aggregate_call(const gsp::FunctionCall& f, const AggregateUdfPtr& fn, std::vector<Bound> args,
                                     bool count_star, const ExprEnv& env) {
  // COUNT(*) counts the literal 1 and keeps its written name.
  if (count_star) args.push_back(Bound{lit_int64(1), DataType::int64()});
  // The values a place in the call's own ORDER BY names, where the dialect reads places there.
  const std::vector<Bound> places = in_word_list(options_.aggregate_sort_places, fn->name()) ? args : std::vector<Bound>{};
  // What a DISTINCT call's sort keys must each be, where the dialect sorts only by its arguments.
  std::vector<std::string> sortable;
  if (options_.distinct_aggregate_order_in_arguments && f.args.list.duplicate == gsp::DuplicateTreatment::Distinct)
    for (const Bound& a : args) sortable.push_back(sql_display(*a.expr));
  // Where the separator is only a clause, the values of a row are joined into one.
  if (options_.separator_clause_only && fn->name() == "group_concat" && args.size() > 1) {
    QL_BIND_TRY(joined, scalar_call("concat", std::move(args)));
    args.clear();
    args.push_back(std::move(joined));
  }
  // x SEPARATOR s is the trailing argument s, as the two-argument spelling writes it.
  for (const gsp::ArgClause& c : f.args.list.clauses)
    if (c.kind == gsp::ArgClause::Kind::Separator && c.expr) {
      QL_BIND_TRY(s, expr(*c.expr, env));
      args.push_back(std::move(s));
    }
  const std::string& name = fn->name();
  QL_BIND_CHECK(boolean_arguments(name, args));
  QL_BIND_TRY(moment, moment_average(name, args));
  QL_BIND_TRY(targets, matched_arguments(fn->name(), fn->signature(), args));
  QL_BIND_CHECK(text_arguments(fn->name(), fn->signature(), args, targets));
  const std::vector<std::uint32_t> families = family_bits(args);
  std::vector<ExprPtr> exprs = converted(std::move(args), targets);
  ExprPtr filter;
  if (f.filter) {
    QL_BIND_TRY(p, predicate(*f.filter, env));
    filter = std::move(p.expr);
  }
  std::vector<SortExpr> order;
  bool within_group = false;
  std::optional<NullTreatment> nulls;
  if (f.null_treatment)
    nulls = *f.null_treatment == gsp::NullTreatment::Ignore ? NullTreatment::IgnoreNulls : NullTreatment::RespectNulls;
  for (const gsp::ArgClause& c : f.args.list.clauses) {
    switch (c.kind) {
      case gsp::ArgClause::Kind::OrderBy:
        within_group = c.within_group;
        for (const gsp::OrderByItem& o : c.order_by) {
          QL_BIND_TRY(b, aggregate_sort_key(o.expr, places, env));
          if (options_.distinct_aggregate_order_in_arguments && f.args.list.duplicate == gsp::DuplicateTreatment::Distinct &&
              std::find(sortable.begin(), sortable.end(), sql_display(*b.expr)) == sortable.end())
            return fail(PlanError::make(Msg::distinct_aggregate_order, fn->name()));
          const bool asc = o.asc.value_or(true);
          order.push_back(SortExpr{std::move(b.expr), asc, o.nulls_first.value_or(options_.default_nulls_first(asc)),
                                   o.nulls_first.has_value()});
        }
        break;
      case gsp::ArgClause::Kind::NullTreatment:
        nulls = c.nulls == gsp::NullTreatment::Ignore ? NullTreatment::IgnoreNulls : NullTreatment::RespectNulls;
        break;
      case gsp::ArgClause::Kind::Separator: break;
      default: return unsupported("a clause inside the arguments of " + fn->name());
    }
  }
  QL_BIND_TRY(t, fn->return_type(targets));
  ExprPtr call = planner::aggregate(fn, std::move(exprs), f.args.list.duplicate == gsp::DuplicateTreatment::Distinct,
                                    std::move(filter), std::move(order), nulls, within_group);
  if (count_star) {
    // The name keeps what follows the arguments (FILTER, ORDER BY): counts of every row that differ
    // only there are different outputs, not one item named twice.
    const std::string whole = sql_display(*call);
    const std::string head = fn->name() + "(" + sql_display(*lit_int64(1)) + ")";
    std::string name = "count(*)";
    if (whole.compare(0, head.size(), head) == 0) name += whole.substr(head.size());
    call = alias(std::move(call), std::move(name));
  }
  if (moment) return scalar_call("to_timestamp", {Bound{std::move(call), std::move(t)}});
  return result_family(name, families, Bound{std::move(call), std::move(t)});
}

// A key of an aggregate's own ORDER BY: the value a place names where the call reads places among
// its values (`places`), else the key's own value, which is no literal where the dialect refuses one.
Result<Bound> Binder::aggregate_sort_key(const gsp::Expr& key, const std::vector<Bound>& places, const ExprEnv& env) {
  const KeyReading r = read_key(key, options_);
  if (!places.empty() && r.kind == KeyReading::Kind::Place) {
    if (!position_in_range(r.place, places.size()))
      return fail(PlanError::make(Msg::aggregate_position_out_of_range, "ORDER BY", r.place, places.size()));
    return places[static_cast<std::size_t>(r.place - 1)];
  }
  if (options_.literal_aggregate_keys_refused && r.kind == KeyReading::Kind::Literal)
    return fail(PlanError::make(Msg::literal_key, "ORDER BY"));
  return expr(key, env);
}

Result<Bound> Binder::special_form(const gsp::Expr& e, const ExprEnv& env) {
  const auto bound = [&](const gsp::Own<gsp::Expr>& x) { return expr(*x, env); };
  if (const auto* x = e.as<gsp::Extract>()) {
    const bool custom = x->field.unit == gsp::DateTimeUnit::Custom;
    std::string unit = base::ascii_lower(custom ? std::string_view(x->field.text) : gsp::unit_keyword(x->field.unit));
    if (custom && !in_word_list(options_.extra_extract_units, unit)) return unsupported("EXTRACT of " + x->field.text);
    QL_BIND_TRY(v, bound(x->expr));
    const std::vector<std::uint32_t> families = family_bits({&v, 1});
    QL_BIND_TRY(part, scalar_call("date_part", {text(std::move(unit)), std::move(v)}));
    return result_family("extract", families, std::move(part));
  }
  if (const auto* c = e.as<gsp::CeilFloor>()) {
    if (c->to_field || c->scale) return unsupported(c->spelling + " with a unit or a scale");
    QL_BIND_TRY(v, bound(c->expr));
    return scalar_call(c->ceil ? "ceil" : "floor", {std::move(v)});
  }
  if (const auto* p = e.as<gsp::Position>()) {
    QL_BIND_TRY(needle, bound(p->expr));
    QL_BIND_TRY(hay, bound(p->in));
    return scalar_call("strpos", {std::move(hay), std::move(needle)});
  }
  if (const auto* s = e.as<gsp::Substring>()) {
    // SUBSTRING(x) has neither a start nor a length: no engine has a form of one argument.
    if (!s->from && !s->for_) return fail(PlanError::make(Msg::no_function_matches, "substring", "one argument"));
    std::vector<Bound> args;
    QL_BIND_TRY(v, bound(s->expr));
    args.push_back(std::move(v));
    if (s->from) {
      QL_BIND_TRY(from, bound(s->from));
      args.push_back(std::move(from));
    } else {
      args.push_back(Bound{lit_int64(1), DataType::int64()});
    }
    if (s->for_) {
      QL_BIND_TRY(n, bound(s->for_));
      args.push_back(std::move(n));
    }
    return scalar_call("substr", std::move(args));
  }
  if (const auto* t = e.as<gsp::Trim>()) {
    std::vector<Bound> args;
    QL_BIND_TRY(v, bound(t->expr));
    args.push_back(std::move(v));
    if (t->what) {
      QL_BIND_TRY(w, bound(t->what));
      args.push_back(std::move(w));
    }
    for (const gsp::Expr& c : t->characters) {
      QL_BIND_TRY(w, expr(c, env));
      args.push_back(std::move(w));
    }
    const char* fn = t->where == gsp::TrimWhere::Leading ? "ltrim" : t->where == gsp::TrimWhere::Trailing ? "rtrim" : "btrim";
    return scalar_call(fn, std::move(args));
  }
  const auto& o = *e.as<gsp::Overlay>();
  std::vector<Bound> args;
  for (const gsp::Own<gsp::Expr>* part : {&o.expr, &o.placing, &o.from, &o.for_}) {
    if (!*part) continue;
    QL_BIND_TRY(v, bound(*part));
    args.push_back(std::move(v));
  }
  return scalar_call("overlay", std::move(args));
}

}  // namespace quorlane::planner::bind
