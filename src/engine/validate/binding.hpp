// How a dialect's engine binds names that the planner's defaults read otherwise: where select
// aliases reach, what repeated column names of a derived table mean, whether a bare column may
// stand beside MIN or MAX. The rows are in binding.cpp, each checked against the engine where
// one runs here, else taken from what the dialect documents.
#pragma once

#include "engine/common/sql_dialect.hpp"
#include "engine/planner/binder/binder.hpp"

namespace quorlane::validate {

const planner::BindOptions& binding_options(SqlDialect dialect);

// Whether the dialect's engine finds a table only by its name in the schema's letter case, as
// MariaDB on Linux does (its columns and WITH entries in any case).
bool table_case_counts(SqlDialect dialect);

}  // namespace quorlane::validate
