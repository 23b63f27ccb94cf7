// Names the dialect does not have: a call of a function its vocabulary lacks (or with a count of
// arguments it does not take), a CAST to a type it lacks. The engine refuses both when it plans.
#pragma once

#include <optional>
#include <string_view>

#include "engine/common/sql_dialect.hpp"
#include "engine/gsp/ast.hpp"
#include "engine/validate/result.hpp"

namespace quorlane::validate {

// The error for the statement's first such name, as the user wrote it.
std::optional<ValidationError> unknown_name(const gsp::Statement& statement, SqlDialect dialect);

// Whether the dialect's CAST takes the type (every dialect without a list takes all).
bool cast_type_known(const gsp::DataType& type, SqlDialect dialect);

}  // namespace quorlane::validate
