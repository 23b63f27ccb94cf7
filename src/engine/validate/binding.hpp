// How a dialect's engine binds names that the planner's defaults read otherwise: where select
// aliases reach, what repeated column names of a derived table mean, whether a bare column may
// stand beside MIN or MAX. The rows are in binding.cpp, each checked against the engine where
// one runs here, else taken from what the dialect documents.
#pragma once

#include "engine/common/sql_dialect.hpp"
#include "engine/planner/binder/binder.hpp"

namespace quorlane::validate {

const planner::BindOptions& binding_options(SqlDialect dialect);

// How the dialect's engine matches a written table name with the schema's: in any case (the
// planner's default), byte for byte as written, quoted or not (MariaDB on Linux; its columns and
// WITH entries in any case), or byte for byte once an unquoted name is folded to lower case
// (PostgreSQL, whose quoted names keep their case).
enum class TableNameCase { Any, AsWritten, FoldedLower };
TableNameCase table_name_case(SqlDialect dialect);

}  // namespace quorlane::validate
