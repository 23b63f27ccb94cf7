// Destruction without recursion: a node that dies hands its children to the thread's
// graveyard instead of destroying them in place, and the outermost destruction empties the
// graveyard one node at a time. A 100,000-term AND chain thus dies in a loop.
#pragma once

#include <vector>

#include "engine/planner/plan/fwd.hpp"

namespace quorlane::planner::detail {

struct Graveyard {
  std::vector<ExprPtr> exprs;
  std::vector<PlanPtr> plans;
};

// Calls bury(graveyard, node) with the graveyard of the destruction in progress on this
// thread, or with a new one that is emptied once bury returns.
void with_graveyard(void (*bury)(Graveyard&, void*), void* node) noexcept;

}  // namespace quorlane::planner::detail
