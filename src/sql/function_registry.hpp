// The parser's fixed vocabulary of function names. Lookups take upper-case names and compare
// them exactly; only is_aggregate_function upper-cases by itself.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "sql/error.hpp"

namespace vernatic::function_registry {

// Argument form of a call, chosen by its canonical name.
enum class CallForm : std::uint8_t {
  Arguments = 0,             // a list of argument expressions, then ")"
  ArgumentsOrNone = 1,       // as Arguments; ")" right after "(" gives no arguments
  GeneralArguments = 2,      // the arguments follow the general call-argument rule
  NoArguments = 3,           // ")" must follow "(" at once
  FilterAggregate = 4,       // as ArgumentsOrNone, then an optional FILTER (WHERE ...) that makes it an aggregate
  FilterOrAggSuffix = 5,     // as Arguments, then an optional FILTER; an aggregate with it or a name ending "_AGG"
  FilterOrHashAgg = 6,       // as Arguments, then an optional FILTER; an aggregate with it or the name HASH_AGG
  DistinctStarOrEmpty = 7,   // aggregate: DISTINCT first, "*", or no arguments allowed; optional FILTER
  AllOrDistinct = 8,         // aggregate: ALL or DISTINCT first; optional FILTER
  Aggregate = 9,             // aggregate: a list of argument expressions, ")", optional FILTER
  OneArgumentAggregate = 10, // aggregate of exactly one argument; optional FILTER
  Translate = 11,            // as Arguments, except where the dialect takes the general route
};

// The sub-parser of the special-syntax parser that first receives a call.
enum class TypedGroup : std::uint8_t {
  Aggregate = 0,
  OneArgument = 1,
  TwoArguments = 2,
  If = 3,
  TryCast = 4,
  OwnSyntax = 5,
};

// The family parser of calls that the typed group's sub-parser leaves.
enum class FamilyGroup : std::uint8_t { Aggregate = 0, Window = 1, Json = 2, Translate = 3 };

// A name and the value it maps to.
template <typename V>
struct NameRow {
  std::string_view name;
  V value;
};

struct TypedFunctionSpec {
  std::string_view canonical_name;
  std::vector<std::string_view> aliases;
  TypedGroup typed_group;
};

struct FunctionTraits {
  std::string_view name;
  bool no_paren = false;
  bool aggregate = false;
};

// Argument form of a call, or none.
std::optional<CallForm> parser_dispatch_spec(std::string_view name);
const TypedFunctionSpec* typed_function_spec(std::string_view canonical_name);
// The canonical name of an alias, a canonical name itself, or else name unchanged.
std::string_view canonical_typed_function(std::string_view name);
// Family group, or none.
std::optional<FamilyGroup> typed_dispatch_group(std::string_view name);
const FunctionTraits* function_traits(std::string_view name);
bool is_no_paren_function(std::string_view name);
// False where is_no_paren_function is false for the name upper-cased (only a to z fold), without
// folding it: a screen for the column names a parser meets.
bool may_be_no_paren_function(std::string_view name);
bool is_aggregate_function(std::string_view name);

// The builders behind the maps, exposed so that a duplicate row can be shown to be refused.
// The error is the message the registry stops the program with.
template <typename V>
using NameMap = std::unordered_map<std::string_view, V>;
template <typename V>
Expected<NameMap<V>, std::string> build_name_map(std::span<const NameRow<V>> rows, std::string_view duplicate_message) {
  NameMap<V> m;
  m.reserve(rows.size());
  for (const auto& row : rows)
    if (!m.emplace(row.name, row.value).second)
      return unexpected(fmt::format(fmt::runtime(duplicate_message), row.name));
  return m;
}
Expected<std::unordered_map<std::string_view, const TypedFunctionSpec*>, std::string> build_typed_map(
    std::span<const TypedFunctionSpec> rows);
Expected<std::unordered_map<std::string_view, std::string_view>, std::string> build_alias_map(
    std::span<const TypedFunctionSpec> rows);

}  // namespace vernatic::function_registry
