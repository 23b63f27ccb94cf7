#include "engine/planner/plan/lifetime.hpp"

#include "engine/planner/plan/expr.hpp"
#include "engine/planner/plan/plan.hpp"

namespace quorlane::planner::detail {

namespace {
thread_local Graveyard* tl_graveyard = nullptr;
}  // namespace

void with_graveyard(void (*bury)(Graveyard&, void*), void* node) noexcept {
  if (tl_graveyard) {
    bury(*tl_graveyard, node);
    return;
  }
  Graveyard g;
  tl_graveyard = &g;
  bury(g, node);
  // Each reset may add the dying node's children; the loop ends when nothing is left.
  while (!g.exprs.empty() || !g.plans.empty()) {
    if (!g.exprs.empty()) {
      ExprPtr e = std::move(g.exprs.back());
      g.exprs.pop_back();
      e.reset();
    } else {
      PlanPtr p = std::move(g.plans.back());
      g.plans.pop_back();
      p.reset();
    }
  }
  tl_graveyard = nullptr;
}

}  // namespace quorlane::planner::detail
