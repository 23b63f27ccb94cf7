// What the pass rows and the walk records say of a pass without running it, for the parts below
// the schedule.
#include <bitset>
#include <cstddef>
#include <span>

#include "sql/pipeline/kit/passes.hpp"

namespace vernatic {

std::span<const Kind> pass_needs(PassId id) {
  switch (id) {
#define QL_PASS_NEEDS(pass, ...)                    \
  case PassId::pass: {                              \
    using enum Kind;                                \
    static constexpr Kind kinds[] = {__VA_ARGS__};  \
    return kinds;                                   \
  }
#include "sql/pipeline/kit/passes.def"
#undef QL_PENDING_PASS
#undef QL_PASS
    default: return {};
  }
}

bool walk_records_judged(const std::bitset<std::size_t{kKindCount} + 1>& acts) {
  // The records the walk wraps as nodes of these kinds for its rules never stand in the tree.
  for (Kind record : {Kind::Ordered, Kind::From, Kind::HistoricalData, Kind::Changes})
    if (acts[static_cast<std::size_t>(record)]) return false;
  return true;
}

}  // namespace vernatic
