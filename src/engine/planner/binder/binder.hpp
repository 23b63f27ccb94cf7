// Binding: the general parser's statements as logical plans, against a session's catalogs and
// functions.
//
// Names resolve through the scopes of the query (FROM items, enclosing queries, WITH), types are
// checked and converted with explicit casts, aggregates and windows get their own plan nodes, and
// the first error in clause order is the one reported: WITH, FROM (each ON as its join is built),
// WHERE, the SELECT list, GROUP BY, HAVING, QUALIFY, ORDER BY, aggregation, windows, LIMIT. Nothing
// is optimised or folded: the plan says what the SQL says.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/gsp/ast.hpp"
#include "engine/planner/catalog/session.hpp"
#include "engine/planner/plan/plan.hpp"

namespace quorlane::planner {

struct BindOptions {
  // How deep queries and expressions may nest. Operands chained at one level (a AND b AND c,
  // UNION ALL branches, joins of one FROM item) do not add up; a deeper statement is refused.
  std::size_t max_depth = 1000;
};

// The plan of one statement: queries fully; INSERT, UPDATE, DELETE, CREATE TABLE ... AS,
// CREATE VIEW and EXPLAIN over their queries and target tables; any other statement is refused.
Result<PlanPtr> plan_statement(const SessionState& session, const gsp::Statement& statement,
                               const BindOptions& options = {});
Result<PlanPtr> plan_query(const SessionState& session, const gsp::Query& query, const BindOptions& options = {});

// How many statements plan_statement was given in this process, on any thread; tests read it
// to see that an analysis plans a text once.
std::uint64_t statements_planned();

}  // namespace quorlane::planner
