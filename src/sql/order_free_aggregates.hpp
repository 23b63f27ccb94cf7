// Aggregates whose value does not depend on the order of their rows, by the names the dialects give
// them: an ORDER BY inside one changes nothing, and is left out where a target reads none.
#pragma once

#include <string_view>

#include "base/ascii.hpp"

namespace vernatic {

inline constexpr std::string_view kOrderFreeAggregates[] = {
    "SUM", "AVG", "MIN", "MAX", "COUNT", "COUNT_IF", "COUNTIF", "TOTAL", "STDDEV", "STDDEV_POP", "STDDEV_SAMP",
    "STDEV", "STDEVP", "VARIANCE", "VAR_POP", "VAR_SAMP", "VAR", "VARP", "MEDIAN", "SKEWNESS", "KURTOSIS",
    "BOOL_AND", "BOOL_OR", "EVERY", "LOGICAL_AND", "LOGICAL_OR", "BIT_AND", "BIT_OR", "BIT_XOR",
    "APPROX_DISTINCT", "APPROX_COUNT_DISTINCT", "CORR", "COVAR_POP", "COVAR_SAMP", "REGR_SLOPE",
    "REGR_INTERCEPT", "REGR_COUNT", "REGR_R2", "REGR_AVGX", "REGR_AVGY", "REGR_SXX", "REGR_SYY", "REGR_SXY",
};

inline bool aggregate_ignores_order(std::string_view name) {
  for (std::string_view n : kOrderFreeAggregates)
    if (quorlane::base::ascii_iequals(name, n)) return true;
  return false;
}

}  // namespace vernatic
