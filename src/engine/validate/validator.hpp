// Does this SQL text plan against this schema? The text is prepared for the planner, parsed,
// each statement planned in a session whose catalogs hold only the schema's tables, and each
// refusal turned into validation errors. Every problem is reported inside the result; the
// call itself never fails.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/common/sql_dialect.hpp"
#include "engine/front/front.hpp"
#include "engine/gsp/ast.hpp"
#include "engine/planner/catalog/session.hpp"
#include "engine/planner/plan/plan.hpp"
#include "engine/schema/model.hpp"
#include "engine/validate/result.hpp"

namespace quorlane::validate {

struct Validation {
  ValidationResult result;
  planner::PlanPtr plan;  // the first statement's plan that planned; only when valid
};

// In `dialect`, or the schema's own dialect when none is given. `schema_key`, when not 0, is a
// number the caller gives to this schema and to no other for the life of the process, and only
// to a schema that never changes: the planning session is then found by it, without comparing
// the schema with the one the session was built from.
Validation validate_sql(std::string_view sql, const schema::SchemaDefinition& schema,
                        std::optional<SqlDialect> dialect = std::nullopt, std::uint64_t schema_key = 0);
// The same over the call's input, whose schema it validates against; the readings it makes stay
// there for the analyses that read the text after it.
Validation validate_sql(front::Front& input, std::optional<SqlDialect> dialect = std::nullopt,
                        std::uint64_t schema_key = 0);
ValidationResult validate(std::string_view sql, const schema::SchemaDefinition& schema,
                          std::optional<SqlDialect> dialect = std::nullopt, std::uint64_t schema_key = 0);

// The session a validation plans in: the schema's catalog defaults, its tables, the stubs.
planner::SessionState validation_session(const schema::SchemaDefinition& schema, std::uint64_t schema_key = 0);

struct CalledFunctions {
  std::vector<std::string> scalar;     // sorted, no duplicates
  std::vector<std::string> aggregate;  // sorted, no duplicates
};
// The names a query calls, last name part in lower case, each judged scalar or aggregate by
// classify_function_use with the grouping of the SELECT it stands in; WHERE and GROUP BY
// are judged ungrouped.
CalledFunctions collect_called_functions(const gsp::Query& query);
// Those of any statement: a call outside every SELECT (VALUES, SET, the WHERE of an UPDATE or a
// DELETE, RETURNING) is a scalar.
CalledFunctions collect_called_functions(const gsp::Statement& statement);

ValidationMetadata plan_metadata(const planner::LogicalPlan& plan);

}  // namespace quorlane::validate
