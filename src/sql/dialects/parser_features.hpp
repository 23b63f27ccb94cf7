// The per-dialect parser features: which grammar each dialect reads. The parser asks these,
// never the dialect's identity.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "sql/bare_calls.hpp"
#include "sql/dialect_type.hpp"

namespace vernatic {

struct ParserFeatures {
#define QL_PARSER_FEATURE(name, default_value, what) bool name = default_value;
#include "sql/dialects/parser_features.def"
#undef QL_PARSER_FEATURE
  // The words the dialect's engine is measured to read as calls without parentheses (and no
  // others); null where the shared list of such calls holds.
  const BareCallWords* bare_calls = nullptr;

  bool operator==(const ParserFeatures&) const = default;
};

// One row of the feature table, for listings and tests.
struct ParserFeatureInfo {
  std::string_view name;
  bool ParserFeatures::*field;
  bool default_value;
  std::string_view what;
};

// Every feature in table order.
std::span<const ParserFeatureInfo> parser_feature_table();

// The features of a dialect, or of the parser without one; built once, read-only afterwards.
const ParserFeatures& parser_features(std::optional<DialectType> dialect);

}  // namespace vernatic
