#include "engine/lineage/env.hpp"

namespace quorlane::lineage {
namespace {

struct RulesRow {
  SqlDialect dialect;
  DialectRules rules;
};
// Dialects the builder treats differently; every other one has the default rules.
constexpr RulesRow kRulesRows[] = {
    {SqlDialect::Snowflake, {.fold = true, .schema_wide = false}},
    {SqlDialect::TSql, {.fold = false, .schema_wide = true}},
};

}  // namespace

DialectRules dialect_rules(SqlDialect d) {
  for (const RulesRow& row : kRulesRows)
    if (row.dialect == d) return row.rules;
  return {};
}

}  // namespace quorlane::lineage
