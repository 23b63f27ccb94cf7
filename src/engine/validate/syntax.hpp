// Syntax the general parser reads in every dialect but a dialect's engine refuses (TOP in
// PostgreSQL, `::` in MySQL, LIMIT 5, 10 in DuckDB): a syntax error there, named.
#pragma once

#include <optional>

#include "engine/common/sql_dialect.hpp"
#include "engine/gsp/ast.hpp"
#include "engine/validate/result.hpp"

namespace quorlane::validate {

// The error for the first construct of the statement that `dialect` does not have. The forms
// of INTERVAL are judged only on a statement as the user wrote it (`as_written`): the validator's
// passes spell an interval in the planner's form.
std::optional<ValidationError> foreign_syntax(const gsp::Statement& statement, SqlDialect dialect,
                                              bool as_written = true);

}  // namespace quorlane::validate
