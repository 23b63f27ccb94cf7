// The PII query check on one text: the first byte selects the schema's dialect. Every reported
// column is a column of the schema, reported once, and the summary fields agree with the list; a
// text not judged reports every PII column.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "engine/common/json_writer.hpp"
#include "engine/pii/query.hpp"
#include "engine/safety/pii.hpp"
#include "harness.hpp"

int quorlane::fuzz::run_pii_query(const std::uint8_t* data, std::size_t size) {
  using namespace quorlane;
  fuzz::Split in;
  if (!fuzz::split_head(data, size, 1, in) || !fuzz::python_text(in.text)) return 0;
  schema::SchemaDefinition s;
  s.dialect = fuzz::dialect_from_byte(in.head[0]);
  s.tables["users"].columns = {{"id", "INT"}, {"email", "TEXT"}, {"ssn", "TEXT"}, {"city", "TEXT"}};
  s.tables["sales.orders"].columns = {{"id", "INT"}, {"card_number", "TEXT"}, {"uid", "INT"}};
  const auto r = pii::check_query_pii(in.text, s);
  if (r.accesses_pii == r.pii_columns.empty()) fuzz::property_failed("accesses_pii disagrees with the list");
  if (r.parse_error) {
    // A blank text reads nothing; any other that cannot be judged may read every PII column.
    std::size_t pii = 0;
    if (!r.parse_error->ends_with("Empty SQL statement"))
      for (const auto& [key, t] : s.tables)
        for (const auto& c : t.columns)
          pii += safety::classify_column(key, c, s.dialect).classification.category != safety::PiiCategory::None;
    if (r.pii_columns.size() != pii) fuzz::property_failed("a text not judged without every PII column");
  }
  std::size_t masked = 0;
  std::set<std::pair<std::string, std::string>> seen;
  for (const auto& c : r.pii_columns) {
    const auto t = s.tables.find(c.table);
    if (t == s.tables.end()) fuzz::property_failed("a table outside the schema: " + c.table);
    bool found = false;
    for (const auto& col : t->second.columns) found = found || col.name == c.column;
    if (!found) fuzz::property_failed("a column outside the schema: " + c.column);
    if (!seen.emplace(c.table, c.column).second) fuzz::property_failed("a column reported twice");
    masked += c.suggested_masking ? 1 : 0;
  }
  if (masked != r.suggested_alternatives.size()) fuzz::property_failed("suggestions disagree with the maskings");
  quorlane::fuzz::result_is_text(r);
  return 0;
}
