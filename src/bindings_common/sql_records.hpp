// The engine's records of transpile and format_sql as they are, for a binding that builds its own
// values from them without a structured value in between. Usage is reported as by the entries.
#pragma once

#include <string_view>

#include "bindings_common/binding_error.hpp"
#include "engine/vernatic/results.hpp"

namespace quorlane::bindings {

BindingResult<vernatic::TranspileResult> transpile_record(std::string_view sql, std::string_view source,
                                                          std::string_view target);
BindingResult<vernatic::FormatResult> format_record(std::string_view sql, std::string_view dialect);

}  // namespace quorlane::bindings
