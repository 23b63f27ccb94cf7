// Zone names a query reads at that no engine knows.
#include "engine/equivalence/zone_names.hpp"

#include <string_view>

#include "base/ascii.hpp"
#include "engine/equivalence/compare.hpp"
#include "engine/planner/plan/function.hpp"

namespace quorlane::equivalence {

using namespace planner;

namespace {

// A plain array: deducing a std::array of every row folds over all of them, past some compilers' limit.
constexpr std::string_view kZoneNames[] = {
#define QL_ZONE(name) std::string_view(name),
#include "engine/equivalence/zone_names.def"
#undef QL_ZONE
};

// The engines read zone names without regard to letter case ('utc', 'america/new_york').
bool unknown_name(std::string_view zone) {
  if (zone.empty()) return true;
  if (zone.find('/') == std::string_view::npos) return false;
  for (std::string_view known : kZoneNames)
    if (base::ascii_iequals(known, zone)) return false;
  return true;
}

}  // namespace

std::optional<std::string> unknown_time_zone(const LogicalPlan& plan) {
  std::optional<std::string> out;
  walk_plan(plan, [&](const LogicalPlan& p) {
    for (const auto& e : p.expressions())
      visit(*e, [&](const Expr& x) {
        const auto* f = x.as<ScalarFunction>();
        if (out || !f || f->func->name() != "__quorlane_at_time_zone" || f->args.size() != 2) return Recursion::Continue;
        const auto* l = f->args[1]->as<Literal>();
        const std::string* zone = l ? l->value.as_string() : nullptr;
        if (zone && unknown_name(*zone)) {
          out = "'" + *zone + "'";
          return Recursion::Stop;
        }
        return Recursion::Continue;
      });
  });
  return out;
}

}  // namespace quorlane::equivalence
