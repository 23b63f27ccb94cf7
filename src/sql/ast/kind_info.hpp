// The family and the group of every node kind, from the kinds list of the schema
// (kinds.inc): a family is the kinds that carry one shared record and are written alike, a
// group a named run of kinds in declaration order.
#pragma once

#include <cstdint>

#include "sql/ast/kinds_gen.hpp"

namespace vernatic {

enum class KindFamily : std::uint8_t {
  None,
#define QL_KIND_FAMILY(Family, Payload) Family,
#include "sql/ast/kinds.inc"
};

enum class KindGroup : std::uint8_t {
#define QL_KIND_RANGE(Group, First, Last) Group,
#include "sql/ast/kinds.inc"
};

struct KindRange {
  KindGroup group;
  const char* name;
  Kind first;
  Kind last;  // inclusive
};

// The groups in declaration order; together they hold every kind once.
inline constexpr KindRange kKindRanges[] = {
#define QL_KIND_RANGE(Group, First, Last) {KindGroup::Group, #Group, Kind::First, Kind::Last},
#include "sql/ast/kinds.inc"
};

constexpr KindFamily kind_family(Kind k) noexcept {
  switch (k) {
#define QL_KIND(Name, Payload, Family) \
  case Kind::Name:                     \
    return KindFamily::Family;
#include "sql/ast/kinds.inc"
  }
  return KindFamily::None;
}

constexpr const char* kind_family_name(KindFamily f) noexcept {
  switch (f) {
    case KindFamily::None:
      return "None";
#define QL_KIND_FAMILY(Family, Payload) \
  case KindFamily::Family:              \
    return #Family;
#include "sql/ast/kinds.inc"
  }
  return "";
}

// The group of a kind; k must be one of the declared kinds.
constexpr const KindRange& kind_range(Kind k) noexcept {
  for (const KindRange& r : kKindRanges)
    if (k >= r.first && k <= r.last) return r;
  return kKindRanges[0];
}

}  // namespace vernatic
