// Matching a call's argument types against a function's signature.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "engine/planner/plan/function.hpp"

namespace quorlane::planner {

// The type each argument is to be converted to, as many as there are arguments (a type equal
// to the argument's own means no conversion). A call with no arguments of a function that
// needs some gives "'f' does not support zero arguments"; any other mismatch "No function
// matches the given name and argument types 'f(Int64, Utf8)'".
Result<std::vector<DataType>> coerce_arguments(std::string_view function, const Signature& signature,
                                               std::span<const DataType> args);

}  // namespace quorlane::planner
