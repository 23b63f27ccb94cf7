// The injection scanner on arbitrary bytes: every location points into the text and spans the
// matched bytes, and the verdict, score and counts agree with the findings.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/safety/scanner.hpp"
#include "harness.hpp"

int quorlane::fuzz::run_scan_sql(const std::uint8_t* data, std::size_t size) {
  const std::string_view sql(reinterpret_cast<const char*>(data), size);
  namespace s = quorlane::safety;
  const auto result = s::scan_sql(sql, s::default_scan_config());
  if (result.safe != result.threats.empty()) property_failed("safe disagrees with the threats");
  if (result.risk_score < 0.0 || result.risk_score > 1.0) property_failed("risk score out of range");
  if (result.statement_count != s::split_statements(sql).size()) property_failed("statement count differs");
  if (result.statement_types.size() > result.statement_count) property_failed("more types than statements");
  for (const auto& f : result.threats) {
    if (!f.location) continue;
    if (f.location->offset > size || f.location->length > size - f.location->offset)
      property_failed("a location past the text");
    if (f.matched_pattern.size() != f.location->length) property_failed("a match of another length");
  }
  if (s::is_safe(sql) != result.safe) property_failed("is_safe disagrees with scan_sql");
  if (s::mask_string_literals(sql).size() != size || s::blank_block_comments(sql).size() != size)
    property_failed("a mask changed the length");
  return 0;
}
