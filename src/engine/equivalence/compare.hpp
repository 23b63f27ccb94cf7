// The comparisons of the equivalence check. Each reduces both plans to texts of one aspect and
// appends what differs to one shared list; none reads what another appended.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/common/sql_dialect.hpp"
#include "engine/equivalence/result.hpp"
#include "engine/planner/plan/plan.hpp"

namespace quorlane::front {
class Front;
}

namespace quorlane::equivalence {

using planner::LogicalPlan;
using Differences = std::vector<EquivalenceDifference>;
// Table key to its primary-key column keys, all lower-cased last name parts.
using PrimaryKeyMap = std::map<std::string, std::set<std::string>>;

// The node, its inputs in order, then the plans of the subqueries in its expressions.
void walk_plan(const LogicalPlan& plan, const std::function<void(const LogicalPlan&)>& visit);
// The nodes whose rows reach `plan`'s, leaving out the plans of subqueries in its expressions.
void walk_rows(const LogicalPlan& plan, const std::function<void(const LogicalPlan&)>& visit);

bool compare_output_column_count(const LogicalPlan& a, const LogicalPlan& b, Differences& out);
// Position by position; the primary keys let COUNT(DISTINCT key) read as COUNT(key).
void compare_output_sources(const LogicalPlan& a, const LogicalPlan& b, const PrimaryKeyMap& keys, Differences& out);
// `written_a` and `written_b` are the plans as validated, before the standard forms: a join the
// forms drop (it keeps every row once) still reads its table there, which the text tells.
void compare_tables(const LogicalPlan& a, const LogicalPlan& b, const LogicalPlan& written_a,
                    const LogicalPlan& written_b, Differences& out);
void compare_filters(const LogicalPlan& a, const LogicalPlan& b, Differences& out);
void compare_joins(const LogicalPlan& a, const LogicalPlan& b, const PrimaryKeyMap& pks, Differences& out);
void compare_aggregation(const LogicalPlan& a, const LogicalPlan& b, const PrimaryKeyMap& keys, Differences& out);
void compare_deduplication(const LogicalPlan& a, const LogicalPlan& b, const PrimaryKeyMap& keys, Differences& out);
void compare_computed_outputs(const LogicalPlan& a, const LogicalPlan& b, Differences& out);
void compare_limit_and_order(const LogicalPlan& a, const LogicalPlan& b, front::Front& text_a, front::Front& text_b,
                             SqlDialect dialect, Differences& out);

// Helpers the comparisons share, open for tests.
const std::vector<planner::ExprPtr>* top_projection(const LogicalPlan& plan);
std::optional<std::vector<std::string>> output_sources(const LogicalPlan& plan, const PrimaryKeyMap& keys = {});
std::optional<std::string> resolve_source_column(const LogicalPlan& plan, const planner::Column& column);
std::map<std::string, std::size_t> table_scan_counts(const LogicalPlan& plan);
std::string source_label(const LogicalPlan& plan);
std::vector<std::string> collect_filter_texts(const LogicalPlan& plan);
std::set<std::string> collect_pooled_predicates(const LogicalPlan& plan);
bool has_non_inner_join(const LogicalPlan& plan);
bool has_grouped_aggregate(const LogicalPlan& plan);
// The output fields of a grouping that stand for its keys, in order: each key's expression, or null
// where a grouping set leaves the key out (the rows of that set hold NULL there, not a group's value).
std::vector<planner::ExprPtr> keys_every_row_holds(const planner::plan::Aggregate& grouping);
// Whether a condition over the rows of a grouping (the Aggregate node) reads only keys that every
// one of them holds, none in a subquery: it then keeps a group exactly where it keeps each row of it.
bool reads_only_held_keys(const planner::ExprPtr& condition, const LogicalPlan& grouping);
bool is_plain_count(const planner::Expr& e);
std::vector<std::string> describe_joins(const LogicalPlan& plan);
bool is_intersect_semi_join(const LogicalPlan& join);
std::vector<std::string> aggregation_signatures(const LogicalPlan& plan, const PrimaryKeyMap& keys);
std::set<std::string> computed_output_keys(const LogicalPlan& plan);
std::string plain_expression_text(const planner::ExprPtr& e);
std::set<std::string> collect_dedup_descriptors(const LogicalPlan& plan, const PrimaryKeyMap& keys);
bool dedup_is_redundant(const LogicalPlan& input, const std::vector<planner::ExprPtr>& keys, const PrimaryKeyMap& pks);
std::set<std::string> limit_signatures(const LogicalPlan& plan);
std::optional<std::string> fetch_from_text(front::Front& input, SqlDialect dialect);
std::vector<std::string> order_keys(const LogicalPlan& plan);

}  // namespace quorlane::equivalence
