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

#include "base/expected.hpp"

namespace vernatic::function_registry {

struct NameNumberRow {
  std::string_view name;
  std::uint8_t number;
};

struct TypedFunctionSpec {
  std::string_view canonical_name;
  std::vector<std::string_view> aliases;
  std::uint8_t typed_group;  // 0 aggregates, 1 one argument, 2 two arguments, 3 IF, 4 TRY_CAST, 5 own syntax
};

struct FunctionTraits {
  std::string_view name;
  bool no_paren = false;
  bool aggregate = false;
};

// Argument form of a call (0 to 11), or none.
std::optional<std::uint8_t> parser_dispatch_spec(std::string_view name);
const TypedFunctionSpec* typed_function_spec(std::string_view canonical_name);
// The canonical name of an alias, a canonical name itself, or else name unchanged.
std::string_view canonical_typed_function(std::string_view name);
// Family group (0 aggregate, 1 window, 2 JSON, 3 TRANSLATE), or none.
std::optional<std::uint8_t> typed_dispatch_group(std::string_view name);
const FunctionTraits* function_traits(std::string_view name);
bool is_no_paren_function(std::string_view name);
bool is_aggregate_function(std::string_view name);

// The builders behind the maps, exposed so that a duplicate row can be shown to be refused.
// The error is the message the registry stops the program with.
using NameNumberMap = std::unordered_map<std::string_view, std::uint8_t>;
Expected<NameNumberMap, std::string> build_name_number_map(std::span<const NameNumberRow> rows,
                                                           std::string_view duplicate_message);
Expected<std::unordered_map<std::string_view, const TypedFunctionSpec*>, std::string> build_typed_map(
    std::span<const TypedFunctionSpec> rows);
Expected<std::unordered_map<std::string_view, std::string_view>, std::string> build_alias_map(
    std::span<const TypedFunctionSpec> rows);

}  // namespace vernatic::function_registry
