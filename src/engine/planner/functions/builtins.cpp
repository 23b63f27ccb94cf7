/*
 * Defines the built-in scalar, aggregate and window functions and works out their return types.
 * Each function pairs a signature with a small return rule, and one shared routine evaluates that
 * rule against the argument types and, where struct field names matter, the argument expressions.
 * The functions are created once, on first use, by expanding the entries of builtins.def inside a
 * builder function. The accessors at the end hand out references into that single library.
 */
#include "engine/planner/functions/builtins.hpp"

#include <algorithm>
#include <string_view>

#include "engine/planner/types/shown_type.hpp"

namespace quorlane::planner {

namespace {

// How a result type is derived. A new rule needs a case in apply, or calls that use it end in its
// internal error.
enum class Rule : std::uint8_t {
  Fixed, Arg, Sum, Avg, ListOfArg0, ItemOfArg0, MakeArray, Struct, NamedStruct, GetField, TimestampOfArg1,
  ZoneSwappedOfArg0,
};

// A return rule with its operands: type is read only for Fixed and arg only for Arg, while
// nullable is reported by the function objects whatever the rule.
struct Returns {
  Rule rule = Rule::Fixed;
  DataType type;
  std::size_t arg = 0;
  bool nullable = true;
};

// A missing argument yields a default-constructed type instead of reading out of range, so rules
// need no count check of their own. The static gives the returned reference something lasting to
// refer to.
const DataType& arg_or_null(std::span<const DataType> args, std::size_t i) {
  static const DataType kNull;
  return i < args.size() ? args[i] : kNull;
}

// The cap is applied while the values are still int, before they are narrowed to 8 bits. Precision
// 35 + 10 = 45 therefore becomes 38.
DataType capped_decimal(int precision, int scale) {
  return DataType::decimal128(static_cast<std::uint8_t>(std::min(38, precision)),
                              static_cast<std::int8_t>(std::min(38, scale)));
}

// Integers widen to 64 bits and keep their signedness, and a null argument counts as a signed
// integer. Decimals gain ten digits of precision at the same scale: (12, 2) gives (22, 2). Types
// outside these families are refused.
Result<DataType> sum_type(const DataType& t) {
  if (t.is_signed_integer() || t.is_null()) return DataType::int64();
  if (t.is_unsigned_integer()) return DataType::uint64();
  if (t.is_float()) return DataType::float64();
  if (t.is_decimal()) return capped_decimal(t.precision() + 10, t.scale());
  // Spans add up to a span.
  if (t.kind() == TypeKind::Interval) return t;
  return fail(PlanError::make(Msg::no_function_matches, "sum", shown_type(t)));
}

// Unlike a sum, the average of integers is a float. Decimals gain four digits in both precision
// and scale, so (12, 2) gives (16, 6), each capped at 38.
Result<DataType> avg_type(const DataType& t) {
  if (t.is_integer() || t.is_float() || t.is_null()) return DataType::float64();
  if (t.is_decimal()) return capped_decimal(t.precision() + 4, t.scale() + 4);
  if (t.kind() == TypeKind::Interval) return t;
  return fail(PlanError::make(Msg::no_function_matches, "avg", shown_type(t)));
}

// The text of a literal argument, for the functions that name struct fields.
const std::string* literal_text(const ExprPtr& e) {
  const auto* l = e->as<Literal>();
  return l && l->value.data_type().kind() == TypeKind::Utf8 ? l->value.as_string() : nullptr;
}

// Evaluates a rule. The expressions may be empty, as they are when only types are known;
// NamedStruct then fails if it has any arguments, and GetField fails unless its first argument is
// of null type, because field names are read from literals.
Result<DataType> apply(const Returns& r, std::string_view name, std::span<const DataType> args,
                       std::span<const ExprPtr> exprs) {
  switch (r.rule) {
    case Rule::Fixed: return r.type;
    case Rule::Arg: return arg_or_null(args, r.arg);
    case Rule::Sum: return sum_type(arg_or_null(args, 0));
    case Rule::Avg: return avg_type(arg_or_null(args, 0));
    // Only the first argument decides the item type; later arguments are not compared with it
    // here.
    case Rule::ListOfArg0:
    case Rule::MakeArray: return DataType::list_of(arg_or_null(args, 0));
    case Rule::ItemOfArg0: {
      const DataType& t = arg_or_null(args, 0);
      // An untyped null passes through as null, ahead of the list check that would refuse it.
      if (t.is_null()) return t;
      if (t.kind() != TypeKind::List) return fail(PlanError::make(Msg::needs_list, name, shown_type(t)));
      return t.list_item().data_type();
    }
    case Rule::Struct: {
      std::vector<Field> fields;
      // Fields are named by position, so two arguments give c0 and c1, and each is marked
      // nullable.
      for (std::size_t i = 0; i < args.size(); ++i) fields.emplace_back("c" + std::to_string(i), args[i], true);
      return DataType::struct_of(std::move(fields));
    }
    case Rule::NamedStruct: {
      // Arguments alternate name, value, so their count must be even, and each type needs its
      // expression beside it. With no arguments at all the result is a struct without fields.
      if (exprs.size() != args.size() || args.size() % 2 != 0)
        return fail(PlanError::make(Msg::struct_field_name, name));
      std::vector<Field> fields;
      // Steps over pairs: the expression at i supplies the field's name and the type at i + 1 its
      // type. A name that is not a string literal fails the whole call, since the type could not
      // be known while planning.
      for (std::size_t i = 0; i < args.size(); i += 2) {
        const std::string* field = literal_text(exprs[i]);
        if (!field) return fail(PlanError::make(Msg::struct_field_name, name));
        fields.emplace_back(*field, args[i + 1], true);
      }
      return DataType::struct_of(std::move(fields));
    }
    case Rule::GetField: {
      const DataType& t = arg_or_null(args, 0);
      // Checked before the field name, so access on an untyped null gives null even when no
      // expressions were passed.
      if (t.is_null()) return t;
      const std::string* field = exprs.size() == 2 ? literal_text(exprs[1]) : nullptr;
      if (!field) return fail(PlanError::make(Msg::struct_field_name, name));
      // Field names are compared exactly, letter case included, and the first match wins.
      for (const Field& f : t.struct_fields())
        if (f.name() == *field) return f.data_type();
      return fail(PlanError::make(Msg::struct_has_no_field, shown_type(t), *field));
    }
    case Rule::TimestampOfArg1: {
      // The second argument's timestamp type is kept whole, with its unit and zone; anything else,
      // a missing argument included, gives nanoseconds without a zone.
      const DataType& t = arg_or_null(args, 1);
      if (t.kind() == TypeKind::Timestamp) return t;
      return DataType::timestamp(TimeUnit::Nanosecond);
    }
    case Rule::ZoneSwappedOfArg0: {
      const DataType& t = arg_or_null(args, 0);
      if (t.kind() != TypeKind::Timestamp) return fail(PlanError::make(Msg::no_function_matches, "AT TIME ZONE", shown_type(t)));
      // A zoned input loses its zone and an unzoned one gains "+00:00". Both results are in
      // nanoseconds, whatever the input's unit.
      if (t.time_zone()) return DataType::timestamp(TimeUnit::Nanosecond);
      return DataType::timestamp(TimeUnit::Nanosecond, "+00:00");
    }
  }
  // Every case above returns, so this is reached only by a value that is none of the enumerators.
  return fail(PlanError::internal("unknown return rule"));
}

std::string debug_text(std::string_view kind, const std::string& name, const Signature& s) {
  std::string out(kind);
  out += " { name: ";
  append_debug_string(out, name);
  out += ", signature: ";
  out += s.debug();
  out += " }";
  return out;
}

// What every built-in answers alike, whichever interface it implements.
template <typename Interface>
class Builtin : public Interface {
 public:
  // The kind is kept as a view, so it must outlive the object; the derived classes pass string
  // literals.
  Builtin(std::string_view kind, std::string name, Signature s, Returns r)
      : kind_(kind), name_(std::move(name)), sig_(std::move(s)), ret_(std::move(r)) {}
  std::string debug() const override { return debug_text(kind_, name_, sig_); }
  const std::string& name() const override { return name_; }
  const Signature& signature() const override { return sig_; }
  // Passes no expressions, so rules that read literal field names cannot succeed here as they can
  // through return_type_from_exprs.
  Result<DataType> return_type(std::span<const DataType> args) const override { return apply(ret_, name_, args, {}); }

 protected:
  std::string_view kind_;
  std::string name_;
  Signature sig_;
  Returns ret_;
};

class BuiltinScalar final : public Builtin<ScalarUDF> {
 public:
  BuiltinScalar(std::string name, Signature s, Returns r) : Builtin("BuiltinScalar", std::move(name), std::move(s), std::move(r)) {}
  // Hands the expressions on to apply, which lets struct functions read their field names. The
  // schema is not consulted.
  Result<DataType> return_type_from_exprs(std::span<const ExprPtr> args, const PlanSchema&,
                                          std::span<const DataType> arg_types) const override {
    return apply(ret_, name_, arg_types, args);
  }
  // A fixed property of the function: the arguments' own nullability has no influence.
  bool is_nullable(std::span<const ExprPtr>, const PlanSchema&) const override { return ret_.nullable; }
};

class BuiltinAggregate final : public Builtin<AggregateUDF> {
 public:
  BuiltinAggregate(std::string name, Signature s, Returns r)
      : Builtin("BuiltinAggregate", std::move(name), std::move(s), std::move(r)) {}
  bool is_nullable() const override { return ret_.nullable; }
};

class BuiltinWindow final : public Builtin<WindowUDF> {
 public:
  BuiltinWindow(std::string name, Signature s, Returns r) : Builtin("BuiltinWindow", std::move(name), std::move(s), std::move(r)) {}
  bool is_nullable() const override { return ret_.nullable; }
};

struct Library {
  std::vector<ScalarUdfPtr> scalars;
  std::vector<AggregateUdfPtr> aggregates;
  std::vector<WindowUdfPtr> windows;
};

// The vocabulary of builtins.def.
Library build_library() {
  // The locals from here on are the names that entries of builtins.def may use in their signatures
  // and results. The file is included inside this function, so renaming or removing one breaks the
  // entries that mention it.
  const DataType UTF8 = DataType::utf8();
  const DataType INT64 = DataType::int64();
  const DataType UINT64 = DataType::uint64();
  const DataType FLOAT64 = DataType::float64();
  const DataType BOOLEAN = DataType::boolean();
  const DataType DATE32 = DataType::date32();
  const DataType TIME_NS = DataType::time64(TimeUnit::Nanosecond);
  const DataType TIMESTAMP_NS = DataType::timestamp(TimeUnit::Nanosecond);
  const DataType TIMESTAMP_NS_UTC = DataType::timestamp(TimeUnit::Nanosecond, "+00:00");
  const DataType INTERVAL = DataType::interval_month_day_nano();
  const DataType BINARY = DataType::binary();
  // Of the list family: a list of any item.
  const DataType LIST = DataType::list_of(DataType::null());
  const auto S = [](std::size_t n) { return TypeSignature::string(n); };
  const auto N = [](std::size_t n) { return TypeSignature::numeric(n); };
  const auto C = [](std::size_t n) { return TypeSignature::comparable(n); };
  const auto A = [](std::size_t n) { return TypeSignature::any(n); };
  const auto U = [](std::size_t n, const DataType& t) { return TypeSignature::uniform(n, {t}); };
  const auto E = [](std::vector<DataType> types) { return TypeSignature::exact(std::move(types)); };
  const auto F = [](std::vector<DataType> types) { return TypeSignature::coercible(std::move(types)); };
  const auto ONE = [](std::vector<TypeSignature> alternatives) { return TypeSignature::one_of(std::move(alternatives)); };
  const TypeSignature VA = TypeSignature::variadic_any();
  const TypeSignature VE = TypeSignature::variadic_equal();
  const TypeSignature NONE = TypeSignature::nullary();
  // T and NN both fix the result type; they differ only in nullability, with NN marking a result
  // that is never null.
  const auto T = [](const DataType& t) { return Returns{Rule::Fixed, t, 0, true}; };
  const auto NN = [](const DataType& t) { return Returns{Rule::Fixed, t, 0, false}; };
  const auto ARG = [](std::size_t i) { return Returns{Rule::Arg, {}, i, true}; };
  // The members left out take their defaults, so these rules are nullable.
  const Returns SUM{Rule::Sum};
  const Returns AVG{Rule::Avg};
  const Returns LIST_OF_ARG0{Rule::ListOfArg0};
  const Returns ITEM_OF_ARG0{Rule::ItemOfArg0};
  const Returns MAKE_ARRAY{Rule::MakeArray};
  const Returns STRUCT{Rule::Struct};
  const Returns NAMED_STRUCT{Rule::NamedStruct};
  const Returns GET_FIELD{Rule::GetField};
  const Returns TIMESTAMP_OF_ARG1{Rule::TimestampOfArg1};
  const Returns ZONE_SWAPPED_OF_ARG0{Rule::ZoneSwappedOfArg0};

  Library lib;
// Each entry expands to one push_back on lib. The preprocessor splits macro arguments at commas
// outside parentheses, and braces do not protect them, so a braced list must sit inside a call's
// parentheses. Only scalar entries state a volatility; aggregates and windows are Immutable.
#define QL_SCALAR(name, signature, result, volatility) \
  lib.scalars.push_back(                               \
      std::make_shared<const BuiltinScalar>(name, Signature{signature, Volatility::volatility}, result));
#define QL_AGGREGATE(name, signature, result) \
  lib.aggregates.push_back(                   \
      std::make_shared<const BuiltinAggregate>(name, Signature{signature, Volatility::Immutable}, result));
#define QL_WINDOW(name, signature, result) \
  lib.windows.push_back(std::make_shared<const BuiltinWindow>(name, Signature{signature, Volatility::Immutable}, result));
#include "engine/planner/functions/builtins.def"
  return lib;
}

const Library& library() {
  // A function-local static is built on the first call, once even with several threads, and so
  // does not depend on the initialisation order of other files. References into it stay valid
  // until static destruction.
  static const Library kLibrary = build_library();
  return kLibrary;
}

// A linear scan in which the first entry of the name wins. An absent name gives a reference to a
// static null pointer, so callers can hold the reference either way.
const ScalarUdfPtr& scalar_named(std::string_view name) {
  for (const ScalarUdfPtr& f : library().scalars)
    if (f->name() == name) return f;
  static const ScalarUdfPtr kNone;
  return kNone;
}

}  // namespace

const std::vector<ScalarUdfPtr>& builtin_scalar_functions() { return library().scalars; }
const std::vector<AggregateUdfPtr>& builtin_aggregate_functions() { return library().aggregates; }
const std::vector<WindowUdfPtr>& builtin_window_functions() { return library().windows; }

const ScalarUdfPtr& builtin_lower() {
  // Binding a static reference runs the scan once; later calls return the same library entry
  // without searching.
  static const ScalarUdfPtr& kLower = scalar_named("lower");
  return kLower;
}

const ScalarUdfPtr& builtin_upper() {
  static const ScalarUdfPtr& kUpper = scalar_named("upper");
  return kUpper;
}

}  // namespace quorlane::planner
