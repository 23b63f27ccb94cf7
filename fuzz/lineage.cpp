// column_lineage through the entry the Python function calls: the first byte selects the
// dialect, the second whether a schema and defaults are given. Every edge must belong to an
// output of the column map and name one of its sources.
#include <cstddef>
#include <cstdint>

#include "bindings_common/entries.hpp"
#include "engine/common/json_writer.hpp"
#include "harness.hpp"

namespace {

const quorlane::schema::SchemaDefinition& shop_schema() {
  static const quorlane::schema::SchemaDefinition s = [] {
    quorlane::schema::SchemaDefinition d;
    d.tables["orders"].columns = {{"id", "INT"}, {"cid", "INT"}, {"amount", "DECIMAL"}, {"items", "VARIANT"}};
    d.tables["customers"].columns = {{"id", "INT"}, {"name", "TEXT"}};
    d.tables["sales.t"].columns = {{"a", "INT"}, {"b", "INT"}};
    return d;
  }();
  return s;
}

}  // namespace

int quorlane::fuzz::run_lineage(const std::uint8_t* data, std::size_t size) {
  using namespace quorlane;
  fuzz::Split in;
  if (!fuzz::split_head(data, size, 2, in) || !fuzz::python_text(in.text)) return 0;
  const std::uint8_t flags = in.head[1];
  const bindings::OptText db = flags & 2 ? bindings::OptText("db") : std::nullopt;
  const bindings::OptText sch = flags & 4 ? bindings::OptText("sch") : std::nullopt;
  auto r = bindings::column_lineage(in.text, sql_dialect_name(fuzz::dialect_from_byte(in.head[0])), "full",
                                    flags & 1 ? &shop_schema() : nullptr, db, sch);
  // A text too deep or unreadable comes back in the result's errors; the lineage worker never fails here.
  if (!r) fuzz::property_failed("column_lineage failed: " + r.error().text());
  for (const auto& edge : r->column_lineage) {
    auto it = r->column_dict.find(edge.target);
    if (it == r->column_dict.end()) fuzz::property_failed("an edge of no output: " + edge.target);
    if (std::find(it->second.begin(), it->second.end(), edge.source) == it->second.end())
      fuzz::property_failed("an edge whose source its output lacks: " + edge.source);
  }
  quorlane::fuzz::result_is_text(*r);
  return 0;
}
