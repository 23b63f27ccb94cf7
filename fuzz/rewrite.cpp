// rewrite against the shop schema, and compare_queries of the text with itself in the dialect the
// first byte selects, both through the entries the Python functions call: no crash, the input
// kept as given, every rewritten text fit for Python, and a text compared with itself unchanged.
// The comparison keys of the same text (clause scope, aggregate FILTER, stripped clauses) come
// out the same on a second reading, as a comparison of two equal texts needs.
#include <cstddef>
#include <cstdint>

#include "bindings_common/entries.hpp"
#include "engine/common/json_writer.hpp"
#include "engine/equivalence/compare_keys.hpp"
#include "engine/equivalence/compare_signatures.hpp"
#include "harness.hpp"
#include "shop_schema.hpp"

int quorlane::fuzz::run_rewrite(const std::uint8_t* data, std::size_t size) {
  using namespace quorlane;
  fuzz::Split in;
  if (!fuzz::split_head(data, size, 1, in) || !fuzz::python_text(in.text)) return 0;
  auto r = bindings::rewrite(in.text, fuzz::shop_schema());
  if (!r) fuzz::property_failed("rewrite failed: " + r.error().text());
  if (r->original_sql != in.text) fuzz::property_failed("rewrite changed its copy of the text");
  for (const auto& s : r->suggestions)
    if (!fuzz::python_text(s.rewritten_sql) || s.rewritten_sql.empty()) fuzz::property_failed(s.rule + ": a bad text");
  for (const auto& s : r->index_suggestions)
    if (s.columns.size() != 1) fuzz::property_failed("an index suggestion without exactly one column");
  quorlane::fuzz::result_is_text(*r);
  const std::string_view dialect = kSqlDialectNames[in.head[0] % kSqlDialectNames.size()];
  auto c = bindings::compare_queries(in.text, in.text, dialect);
  if (c && (!c->identical || c->diff_count != 0)) fuzz::property_failed("a text differs from itself");
  if (!c && c.error().text().rfind("Left query: ", 0) != 0) fuzz::property_failed("compare failed: " + c.error().text());
  const auto d = static_cast<SqlDialect>(in.head[0] % kSqlDialectNames.size());
  if (equivalence::clause_scope_keys(in.text, d) != equivalence::clause_scope_keys(in.text, d) ||
      equivalence::aggregate_filter_keys(in.text, d) != equivalence::aggregate_filter_keys(in.text, d) ||
      equivalence::stripped_clause_signatures(in.text, d) != equivalence::stripped_clause_signatures(in.text, d))
    fuzz::property_failed("the keys of a text change between readings");
  return 0;
}
