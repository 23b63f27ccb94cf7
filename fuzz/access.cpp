// The column access analysis, the statement keyword and the multi-statement tracker on one
// text: the first byte selects the schema's dialect. Every access must name a column of the
// schema, also with the engine's steps attached, a keyword is one word, and the tracker may
// refuse a text only as a parse failure of it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/common/json_writer.hpp"
#include "engine/lineage/access.hpp"
#include "engine/lineage/keywords.hpp"
#include "engine/lineage/tracker.hpp"
#include "engine/sqlbridge/workers.hpp"
#include "harness.hpp"

int quorlane::fuzz::run_access(const std::uint8_t* data, std::size_t size) {
  using namespace quorlane;
  fuzz::Split in;
  if (!fuzz::split_head(data, size, 1, in) || !fuzz::python_text(in.text)) return 0;
  schema::SchemaDefinition s;
  s.dialect = fuzz::dialect_from_byte(in.head[0]);
  s.tables["orders"].columns = {{"id", "INT"}, {"cid", "INT"}, {"amount", "DECIMAL"}};
  s.tables["customers"].columns = {{"id", "INT"}, {"name", "TEXT"}};
  s.tables["sales.t"].columns = {{"a", "INT"}, {"b", "INT"}};
  for (const auto& a : lineage::access::analyze_access(in.text, s)) {
    auto c = lineage::access::lookup_column(s, a.table, a.column);
    if (!c || *c->first.key != a.table || c->second->name != a.column)
      fuzz::property_failed("an access outside the schema: " + a.table + "." + a.column);
  }
  for (const auto& e : lineage::access::walk_statement(in.text, s, &sqlbridge::column_records))
    if (!lineage::access::lookup_column(s, e.table, e.column))
      fuzz::property_failed("an edge outside the schema: " + e.table + "." + e.column);
  if (auto k = lineage::statement_keyword(in.text);
      k && (k->empty() || k->find_first_of(" \t\n\r\f\v") != std::string::npos))
    fuzz::property_failed("statement keyword: '" + *k + "'");
  auto t = lineage::tracker::track_lineage({std::string(in.text)}, s);
  if (!t) {
    if (t.error().rfind("Failed to parse query 1: ", 0) != 0) fuzz::property_failed("track_lineage: " + t.error());
    return 0;
  }
  quorlane::fuzz::result_is_text(*t);
  return 0;
}
