// The FROM items of a plan under names of their own. Every column then names the item it comes
// from, whatever alias the text gave it: two items over one table stay apart (a self-join, a
// dimension joined twice, a CTE used twice), and an alias renamed changes nothing.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "engine/planner/plan/plan.hpp"

namespace quorlane::equivalence {

using planner::LogicalPlan;
using planner::PlanPtr;

// Per table, how often the plan scans it (subqueries and each use of a CTE included), in the
// order the renaming meets the scans.
std::map<std::string, std::size_t> item_counts(const PlanPtr& plan);

// Which name each scan of a table scanned several times gets: the scan met k-th (from 0) is
// named after order[table][k]. Tables not listed keep their walk order.
using ItemOrder = std::map<std::string, std::vector<std::size_t>>;

// Each item's new name to its name as the text wrote it (the alias, else the table).
using ItemNames = std::map<std::string, std::string>;

// The plan with every table scan named after its table (with "#n" when the table is scanned
// more than once) and every derived table after the items inside it; every column reference
// follows. Null when some node cannot be rebuilt. `names`, when given, receives the names the
// text gave the items renamed.
PlanPtr name_items(const PlanPtr& plan, const ItemOrder& order = {}, ItemNames* names = nullptr);

// Every way of numbering the scans of the tables `counts` lists more than once, the walk order
// first; at most `limit` of them.
std::vector<ItemOrder> item_orders(const std::map<std::string, std::size_t>& counts, std::size_t limit);

}  // namespace quorlane::equivalence
