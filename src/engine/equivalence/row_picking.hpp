// Rows kept by an order that may leave ties, and calls whose value differs per run.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/equivalence/compare.hpp"

namespace quorlane::equivalence {

// A difference for each LIMIT/OFFSET, DISTINCT ON, order-picking window and order-listing
// aggregate whose order does not tell every row apart (it holds no primary key of each FROM
// item it reads): two texts over such an order can return other rows.
std::vector<EquivalenceDifference> order_dependent_rows(const LogicalPlan& plan, const PrimaryKeyMap& pks);
// How many leading keys of `order` already tell every row of `input` apart, beside the `leading`
// keys the rows compared share (a DISTINCT ON's keys): the keys after them never decide an order,
// so they can go. order.size() where no shorter run does; at least one key stays.
std::size_t deciding_keys(const LogicalPlan& input, const std::vector<planner::ExprPtr>& leading,
                          const std::vector<planner::SortExpr>& order, const PrimaryKeyMap& pks);
// Whether the keys tell every row of `input` apart.
bool tells_rows_apart(const LogicalPlan& input, const std::vector<planner::ExprPtr>& keys, const PrimaryKeyMap& pks);
// How many leading keys of `order` fix the values a listing aggregate lists: rows tied in them
// list equal values (array_agg(d ORDER BY d, id) lists what array_agg(d ORDER BY d) does), so the
// keys after them never change the list. None where the values read a column no key fixes, or
// are of a type whose equal values can print apart (texts under a collation, -0.0 and 0.0).
std::optional<std::size_t> keys_fixing_listed_values(const std::vector<planner::ExprPtr>& args,
                                                     const std::vector<planner::SortExpr>& order,
                                                     const planner::PlanSchema& input);
// The first call of a volatile function (random()), if any.
std::optional<std::string> nondeterministic_call(const LogicalPlan& plan);

}  // namespace quorlane::equivalence
