// analyze_migration through the entry the Python function calls, with the script read in the
// dialect the first byte selects: the overall rating is the worst finding's, a parse failure is
// the only finding, and no line of the undo script that holds a placeholder would run.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "bindings_common/entries.hpp"
#include "engine/common/json_writer.hpp"
#include "harness.hpp"
#include "shop_schema.hpp"

int quorlane::fuzz::run_migration(const std::uint8_t* data, std::size_t size) {
  fuzz::Split in;
  if (!fuzz::split_head(data, size, 1, in) || !fuzz::python_text(in.text)) return 0;
  schema::SchemaDefinition schema = fuzz::shop_schema();
  schema.dialect = fuzz::dialect_from_byte(in.head[0]);
  auto r = bindings::analyze_migration(in.text, schema);
  if (!r) fuzz::property_failed("analyze_migration failed: " + r.error().text());
  using quorlane::migration::RiskLevel;
  RiskLevel worst = RiskLevel::Safe;
  for (const auto& f : r->findings) {
    worst = std::max(worst, f.risk);
    if (f.operation == "PARSE ERROR" && r->findings.size() != 1) fuzz::property_failed("a parse error among findings");
  }
  if (worst != r->overall_risk || r->safe != (worst <= RiskLevel::Caution) || r->sql != in.text)
    fuzz::property_failed("the overall rating does not follow the findings");
  if (r->rollback_sql) {
    std::string_view rest = *r->rollback_sql;
    while (!rest.empty()) {
      const std::string_view line = rest.substr(0, rest.find('\n'));
      rest.remove_prefix(std::min(rest.size(), line.size() + 1));
      const bool placeholder = line.find("<original_") != line.npos || line.find("<columns>") != line.npos;
      if (placeholder && line.rfind("--", 0) != 0) fuzz::property_failed("a placeholder would run: " + std::string(line));
    }
  }
  (void)record::to_json(*r);
  return 0;
}
