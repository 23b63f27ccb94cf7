/*
 * Decides whether a call's argument types fit a function's signature and, if so, which type each
 * argument must become. coerce_arguments is the entry: it first turns away an empty call the
 * signature cannot take, then hands the types to match, which goes by the signature's kind and
 * calls itself for alternatives. What converts to what is left to can_coerce and common_type.
 */
#include "engine/planner/functions/signature.hpp"

#include <optional>

#include "engine/planner/types/coercion.hpp"
#include "engine/planner/types/shown_type.hpp"

namespace quorlane::planner {

namespace {

using Types = std::vector<DataType>;
using K = TypeSignature::Kind;

// Whether a call without arguments could fit. It only selects the error text: kinds with a fixed
// count need that count to be 0, and OneOf needs one such alternative.
bool accepts_zero(const TypeSignature& s) {
  switch (s.kind) {
    case K::Nullary: return true;
    case K::Any:
    case K::Uniform:
    case K::Numeric:
    case K::String:
    case K::Comparable: return s.count == 0;
    case K::Exact:
    case K::Coercible: return s.types.empty();
    case K::OneOf:
      for (const TypeSignature& a : s.alternatives)
        if (accepts_zero(a)) return true;
      return false;
    default: return false;
  }
}

// All arguments as the first candidate every one of them converts to.
std::optional<Types> uniform(std::span<const DataType> args, const Types& candidates) {
  // The candidates' order is their priority: with candidates A, B and two arguments of which one
  // converts only to B, the result is B, B. No arguments take the first candidate and give an
  // empty list; no candidates give no match.
  for (const DataType& t : candidates) {
    bool all = true;
    for (const DataType& a : args) all = all && can_coerce(a, t);
    if (all) return Types(args.size(), t);
  }
  return std::nullopt;
}

std::optional<Types> common(std::span<const DataType> args) {
  auto t = common_type(args);
  if (!t) return std::nullopt;
  return Types(args.size(), *t);
}

std::optional<Types> match(const TypeSignature& s, std::span<const DataType> args) {
  const std::size_t n = args.size();
  switch (s.kind) {
    case K::Variadic:
      if (n == 0) return std::nullopt;
      return uniform(args, s.types);
    case K::VariadicEqual:
      if (n == 0) return std::nullopt;
      return common(args);
    case K::Comparable:
      if (n != s.count) return std::nullopt;
      return common(args);
    case K::VariadicAny:
      if (n == 0) return std::nullopt;
      return Types(args.begin(), args.end());
    case K::Uniform:
      if (n != s.count) return std::nullopt;
      return uniform(args, s.types);
    case K::Exact:
    case K::Coercible: {
      if (n != s.types.size()) return std::nullopt;
      Types out = s.types;
      for (std::size_t i = 0; i < n; ++i) {
        // Coercible leaves an argument of the right family in its own type; Exact, and Coercible
        // across families, ask for the signature's type.
        if (s.kind == K::Coercible && args[i].family() == s.types[i].family()) out[i] = args[i];
        else if (!can_coerce(args[i], s.types[i])) return std::nullopt;
      }
      return out;
    }
    case K::Any:
      if (n != s.count) return std::nullopt;
      return Types(args.begin(), args.end());
    case K::Nullary:
      if (n != 0) return std::nullopt;
      return Types{};
    case K::Numeric: {
      if (n != s.count) return std::nullopt;
      for (const DataType& a : args)
        if (!a.is_null() && !a.is_numeric()) return std::nullopt;
      return common(args);
    }
    case K::String: {
      if (n != s.count) return std::nullopt;
      for (const DataType& a : args)
        if (!a.is_null() && a.kind() != TypeKind::Utf8) return std::nullopt;
      return Types(n, DataType::utf8());
    }
    case K::OneOf:
      // The first alternative that matches wins, even if a later one would need no conversion.
      for (const TypeSignature& a : s.alternatives)
        if (auto m = match(a, args)) return m;
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

Result<std::vector<DataType>> coerce_arguments(std::string_view function, const Signature& signature,
                                               std::span<const DataType> args) {
  // Has to come before match, which would refuse such a call too but lead to the general message
  // with an empty type list.
  if (args.empty() && !accepts_zero(signature.type_signature))
    return fail(PlanError::make(Msg::zero_arguments, function));
  if (auto m = match(signature.type_signature, args)) return std::move(*m);
  std::string types;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i) types += ", ";
    append_shown_type(types, args[i]);
  }
  return fail(PlanError::make(Msg::no_function_matches, function, types));
}

}  // namespace quorlane::planner
