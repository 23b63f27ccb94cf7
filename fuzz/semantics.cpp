// The semantic check of any text, in the dialect the first byte selects, against the fuzz shop
// with foreign keys declared: no crash, no stack overflow, and a result that agrees with itself
// (the verdict with its errors, the score with its findings, no rule both passed and fired).
#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>

#include "engine/common/json_writer.hpp"
#include "engine/rules/semantic/semantic.hpp"
#include "harness.hpp"
#include "shop_schema.hpp"

namespace {

quorlane::schema::SchemaDefinition with_keys(quorlane::SqlDialect dialect) {
  quorlane::schema::SchemaDefinition s = quorlane::fuzz::shop_schema();
  s.dialect = dialect;
  s.tables["orders"].foreign_keys.push_back({{"customer_id"}, {"customers", {"id"}}});
  s.tables["items"].foreign_keys.push_back({{"order_id", "product_id"}, {"orders", {"id"}}});
  return s;
}

}  // namespace

int quorlane::fuzz::run_semantics(const std::uint8_t* data, std::size_t size) {
  using namespace quorlane;
  fuzz::Split in;
  if (!fuzz::split_head(data, size, 1, in) || !fuzz::python_text(in.text)) return 0;
  const auto dialect = static_cast<SqlDialect>(in.head[0] % kSqlDialectNames.size());
  const schema::SchemaDefinition schema = with_keys(dialect);
  if (rules::semantic::parse_statements(in.text, schema).empty()) fuzz::property_failed("no statement texts");
  const rules::semantic::SemanticResult r = rules::semantic::check_semantics(in.text, schema);
  if (!r.valid) {
    if (r.validation_errors.empty()) fuzz::property_failed("not valid, with no messages");
    if (!r.findings.empty() || !r.passed_checks.empty() || r.semantic_score != 0.0)
      fuzz::property_failed("findings kept for an invalid text");
  } else {
    if (!r.validation_errors.empty()) fuzz::property_failed("valid, with messages");
    if (r.semantic_score != rules::semantic::semantic_score(r.findings) || r.semantic_score < 0.0 || r.semantic_score > 1.0)
      fuzz::property_failed("a score that is not its findings'");
    std::set<std::string_view> fired;
    for (const rules::semantic::SemanticFinding& f : r.findings) {
      if (!rules::semantic::find_semantic_rule(f.rule)) fuzz::property_failed("a finding of no rule");
      fired.insert(f.rule);
    }
    std::set<std::string_view> passed;
    for (const std::string& p : r.passed_checks)
      if (fired.count(p) || !passed.insert(p).second) fuzz::property_failed("a rule passed twice, or fired and passed");
    if (fired.size() + passed.size() != rules::semantic::semantic_rules().size())
      fuzz::property_failed("a rule neither fired nor passed");
  }
  quorlane::fuzz::result_is_text(r);
  return 0;
}
