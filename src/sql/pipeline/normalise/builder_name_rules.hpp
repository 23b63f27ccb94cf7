// The name rules that lead straight to numbered builders: entries of the first name match (source
// other than BigQuery), rows of the later name table (JSON_KEYS, CONCAT_WS, ARRAY_SLICE,
// ARRAY_MAX) and the later rule of groupConcat(sep)(x).
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "sql/pipeline/normalise/frame.hpp"

namespace vernatic::normalise {

// The entry of the first name match for `upper_name`: decline() when the name has none here,
// skip_rest() when the call goes on to the rules after the node-kind match, hand_on() for the
// later match, a builder's answer otherwise.
Outcome builder_name_entry(Expression& node, std::string_view upper_name, const Pair& pair);
// The name tests made before a name table is chosen, for every pair (BigQuery sources included):
// a builder's answer, or decline() when no test holds.
Outcome early_name_test(Expression& node, std::string_view upper_name, const Pair& pair);

// The later rules and arms, as rows of the shared tables.
Outcome json_keys_by_target(Expression& node, const Pair& pair);
Outcome concat_ws_by_target(Expression& node, const Pair& pair);
Outcome array_slice_by_target(Expression& node, const Pair& pair);
Outcome array_max_by_target(Expression& node, const Pair& pair);
Outcome parameterized_agg_hand_on(Expression& node, const Pair& pair);
Outcome group_concat_parameterized(Expression& node, const Pair& pair);

inline constexpr std::array<Rule, 1> kJsonKeysNameRules{&json_keys_by_target};
inline constexpr std::array<Rule, 1> kConcatWsNameRules{&concat_ws_by_target};
inline constexpr std::array<Rule, 1> kArraySliceNameRules{&array_slice_by_target};
inline constexpr std::array<Rule, 1> kArrayMaxNameRules{&array_max_by_target};
// CombinedParameterizedAgg: the node-kind arm hands it on to its later rule.
inline constexpr std::array<Rule, 1> kParameterizedAggArm{&parameterized_agg_hand_on};
inline constexpr std::array<Rule, 1> kParameterizedAggRules{&group_concat_parameterized};

}  // namespace vernatic::normalise
