// What the planner asks of a function: its signature, its return type, the names of its
// calls. Built-in functions and the validator's stubs implement these interfaces; every
// evaluation slot refuses by default, since plans here are inspected and never run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/planner/plan/expr.hpp"
#include "engine/planner/types/data_type.hpp"
#include "engine/planner/types/error.hpp"
#include "engine/planner/types/scalar_value.hpp"
#include "engine/planner/types/schema.hpp"

namespace quorlane::planner {

enum class Volatility : std::uint8_t { Immutable, Stable, Volatile };

// The argument types a function accepts.
struct TypeSignature {
  enum class Kind : std::uint8_t {
    Variadic,       // one or more, all converted to the first of `types` they all fit
    VariadicEqual,  // one or more, all converted to their common type
    Comparable,     // `count` arguments converted to their common type
    VariadicAny,    // one or more of any types, taken as they are
    Uniform,        // `count` arguments, all converted to the first of `types` they all fit
    Exact,          // as many as `types`, each converted to its type
    Coercible,      // as many as `types`, each converted to its type unless already of its family
    Any,            // `count` of any types, taken as they are
    Nullary,        // none
    Numeric,        // `count` numbers, converted to their common type
    String,         // `count` texts
    OneOf,          // the first of `alternatives` that accepts the call
  };
  Kind kind = Kind::VariadicAny;
  std::size_t count = 0;
  std::vector<DataType> types;
  std::vector<TypeSignature> alternatives;

  static TypeSignature variadic(std::vector<DataType> types);
  static TypeSignature variadic_equal();
  static TypeSignature comparable(std::size_t count);
  static TypeSignature variadic_any();
  static TypeSignature uniform(std::size_t count, std::vector<DataType> types);
  static TypeSignature exact(std::vector<DataType> types);
  static TypeSignature coercible(std::vector<DataType> types);
  static TypeSignature any(std::size_t count);
  static TypeSignature nullary();
  static TypeSignature numeric(std::size_t count);
  static TypeSignature string(std::size_t count);
  static TypeSignature one_of(std::vector<TypeSignature> alternatives);

  // VariadicAny, Uniform(2, [Float64]), Exact([Int64, Utf8]), OneOf([Nullary, VariadicAny]) ...
  std::string debug() const;
  friend bool operator==(const TypeSignature&, const TypeSignature&) = default;
  std::size_t hash() const;
};

struct Signature {
  TypeSignature type_signature;
  Volatility volatility = Volatility::Immutable;

  // Signature { type_signature: VariadicAny, volatility: Immutable }
  std::string debug() const;
  friend bool operator==(const Signature&, const Signature&) = default;
  std::size_t hash() const;
};

std::string_view volatility_name(Volatility v);

class ScalarUDF {
 public:
  virtual ~ScalarUDF() = default;

  virtual std::string debug() const = 0;
  virtual const std::string& name() const = 0;
  virtual const Signature& signature() const = 0;
  virtual Result<DataType> return_type(std::span<const DataType> arg_types) const = 0;
  // For functions whose type depends on the argument expressions; the types are those of
  // the arguments after the signature's conversions.
  virtual Result<DataType> return_type_from_exprs(std::span<const ExprPtr> args, const PlanSchema& schema,
                                                  std::span<const DataType> arg_types) const;
  virtual bool is_nullable(std::span<const ExprPtr> args, const PlanSchema& schema) const;
  // name(a,b) with the arguments' display texts.
  virtual Result<std::string> display_name(std::span<const ExprPtr> args) const;
  // name(a,b) with the arguments' schema names: the output column name of an unaliased call.
  virtual Result<std::string> schema_name(std::span<const ExprPtr> args) const;
  virtual std::vector<std::string> aliases() const;
  virtual Result<ScalarValue> invoke(std::span<const ScalarValue> args) const;
  virtual bool short_circuits() const;
  // A function known by its name alone, whose type is only a guess: no type rule judges it.
  virtual bool type_unknown() const { return false; }
  // Asked only of signatures that leave the conversion to the function; none here do.
  virtual Result<std::vector<DataType>> coerce_types(std::span<const DataType> arg_types) const;
  // Equal when the names and the signatures are; the return rule is not compared.
  virtual bool equals(const ScalarUDF& other) const;
  virtual std::size_t hash_value() const;
};

class AggregateUDF {
 public:
  virtual ~AggregateUDF() = default;

  virtual std::string debug() const = 0;
  virtual const std::string& name() const = 0;
  virtual const Signature& signature() const = 0;
  virtual Result<DataType> return_type(std::span<const DataType> arg_types) const = 0;
  virtual bool is_nullable() const;
  // f(*) counts rows, as COUNT(*) does; any other aggregate refuses the wildcard.
  virtual bool counts_rows() const;
  // name(DISTINCT a,b) FILTER (WHERE p) ORDER BY [y ASC NULLS LAST], with schema names.
  virtual Result<std::string> schema_name(const AggregateFunction& call) const;
  virtual Result<std::string> display_name(const AggregateFunction& call) const;
  // name(a,b) PARTITION BY [p] ORDER BY [o ASC NULLS LAST] <frame>.
  virtual Result<std::string> window_schema_name(const WindowFunction& call) const;
  virtual Result<std::string> window_display_name(const WindowFunction& call) const;
  virtual Result<void> create_accumulator() const;
  virtual Result<void> create_sliding_accumulator() const;
  virtual bool groups_accumulator_supported() const;
  virtual Result<void> create_groups_accumulator() const;
  // One field of the return type named "{name}[value]", then the ordering fields.
  virtual std::vector<Field> state_fields(std::string_view name, const DataType& return_type,
                                          std::span<const Field> ordering_fields) const;
  virtual std::vector<std::string> aliases() const;
  virtual Result<std::vector<DataType>> coerce_types(std::span<const DataType> arg_types) const;
  virtual ScalarValue default_value(const DataType& type) const;
  virtual bool equals(const AggregateUDF& other) const;
  virtual std::size_t hash_value() const;
};

class WindowUDF {
 public:
  virtual ~WindowUDF() = default;

  virtual std::string debug() const = 0;
  virtual const std::string& name() const = 0;
  virtual const Signature& signature() const = 0;
  virtual Result<DataType> return_type(std::span<const DataType> arg_types) const = 0;
  virtual bool is_nullable() const;
  virtual Result<std::string> schema_name(const WindowFunction& call) const;
  virtual Result<std::string> display_name(const WindowFunction& call) const;
  virtual Result<void> partition_evaluator() const;
  virtual std::vector<std::string> aliases() const;
  virtual bool equals(const WindowUDF& other) const;
  virtual std::size_t hash_value() const;
};

// The registered name of a called function: of a scalar, aggregate or window call; none for
// the other kinds.
const std::string* function_name(const Expr& e);

}  // namespace quorlane::planner
