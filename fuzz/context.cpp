// A query's metadata, the schema pruned to it and the schema context for it, over a fixed
// schema: the first byte selects the dialect, the second the starting level and the budget.
// The extractions agree with each other, pruning keeps schema tables only and its document
// reads back to them, and the context descent never rises above its start.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bindings_common/entries.hpp"
#include "engine/common/json_writer.hpp"
#include "engine/context/fingerprint.hpp"
#include "engine/sqlbridge/extract.hpp"
#include "harness.hpp"

namespace {

namespace qs = quorlane::schema;

// The keys customers and Customers differ only in case, Email is in mixed case, and one foreign
// key leads to a table that is not in the schema, so name matching and key following both meet
// their awkward cases.
qs::SchemaDefinition shop_schema(quorlane::SqlDialect dialect) {
  qs::SchemaDefinition d;
  d.dialect = dialect;
  d.tables["orders"].columns = {{"id", "INT"}, {"cid", "INT"}, {"amount", "DECIMAL"}};
  d.tables["orders"].foreign_keys = {{{"cid"}, {"customers", {"id"}}}};
  d.tables["customers"].columns = {{"id", "INT"}, {"Email", "TEXT"}};
  d.tables["Customers"].columns = {{"x", "INT"}};
  d.tables["Customers"].foreign_keys = {{{"x"}, {"missing", {"id"}}}};
  return d;
}

// Looks for a neighbour pair whose left side is greater than or equal to the right: {"a", "a"} and
// {"b", "a"} fail, while {"a", "b"}, a single name and an empty list pass.
bool sorted_unique(const std::vector<std::string>& v) { return std::adjacent_find(v.begin(), v.end(), std::greater_equal<>()) == v.end(); }

}  // namespace

int quorlane::fuzz::run_context(const std::uint8_t* data, std::size_t size) {
  using namespace quorlane;
  fuzz::Split in;
  if (!fuzz::split_head(data, size, 2, in) || !fuzz::python_text(in.text)) return 0;
  const SqlDialect dialect = fuzz::dialect_from_byte(in.head[0]);
  const qs::SchemaDefinition schema = shop_schema(dialect);

  // The dialect goes in by name here and inside the schema below; both come from the same byte, or
  // the two results could not be compared.
  auto meta = bindings::extract_metadata(in.text, sql_dialect_name(dialect));
  auto pruned = bindings::prune_schema(in.text, schema);
  // Has to come before the branches below, which test only meta and then read the value or the
  // error of pruned.
  if (meta.has_value() != pruned.has_value())
    fuzz::property_failed("extract_metadata and prune_schema disagree on whether the text reads");
  if (meta) {
    if (!sorted_unique(meta->tables) || !sorted_unique(meta->columns) || !sorted_unique(meta->functions))
      fuzz::property_failed("metadata lists not sorted without repeats");
    if (sqlbridge::tables_on_thread(in.text, dialect).value() != meta->tables)
      fuzz::property_failed("table extraction differs from the metadata's tables");
    for (const auto& t : pruned->relevant_tables)
      if (!schema.tables.count(t)) fuzz::property_failed("pruning kept a table the schema lacks: " + t);
    // Comparing sizes also catches a table listed twice, since the document's tables are keyed by
    // name.
    auto back = qs::read_yaml_document(pruned->pruned_schema_yaml);
    if (!back || back->tables.size() != pruned->relevant_tables.size())
      fuzz::property_failed("the pruned document does not read back to the kept tables");
    quorlane::fuzz::result_is_text(*meta);
  } else if (meta.error().text() != pruned.error().text()) {
    fuzz::property_failed("extract_metadata and prune_schema fail differently: " + meta.error().text());
  }

  // This part also runs for a text that failed to read above.
  context::ContextOptions options;
  options.level = static_cast<context::ContextLevel>(in.head[1] % 5);
  // The division drops what the level used, so one byte drives both: 13 gives level 3 and budget
  // 8, 255 gives level 0 and budget 204, and bytes under 5 give budget 0.
  options.max_tokens = in.head[1] / 5 * 4;
  const auto r = context::optimize_for_query(in.text, schema, options);
  if (r.level_used > options.level) fuzz::property_failed("the descent rose above its start");
  // The fingerprint and the total are those of the whole schema, however few tables the query
  // needs.
  if (r.estimated_tokens != context::estimate_tokens(r.compressed_schema) ||
      r.fingerprint != context::compute_fingerprint(schema) || r.tables_total != schema.tables.size())
    fuzz::property_failed("context counts disagree with the text and the schema");
  quorlane::fuzz::result_is_text(r);
  return 0;
}
