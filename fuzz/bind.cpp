// The binder over whatever the general parser makes of the text, in the dialect the first byte
// selects, against a small fixed catalog: no crash, no stack overflow, and every refusal says why.
#include <cstddef>
#include <cstdint>

#include "engine/gsp/parser.hpp"
#include "engine/planner/binder/binder.hpp"
#include "engine/planner/catalog/schema_only.hpp"
#include "harness.hpp"

namespace {

const quorlane::planner::SessionState& session() {
  using namespace quorlane;
  static const planner::SessionState s = [] {
    schema::SchemaDefinition doc;
    const auto table = [&](const char* name, std::vector<std::pair<const char*, const char*>> columns) {
      schema::TableDef t;
      for (const auto& [c, type] : columns) t.columns.push_back({c, type, true, {}, {}, {}, {}});
      doc.tables.emplace(name, std::move(t));
    };
    table("customers", {{"id", "INT"}, {"name", "VARCHAR"}, {"city", "VARCHAR"}, {"signup_date", "DATE"}});
    table("orders", {{"id", "INT"}, {"customer_id", "INT"}, {"total", "DECIMAL(10, 2)"}, {"placed_at", "TIMESTAMP"}});
    table("items", {{"id", "INT"}, {"order_id", "INT"}, {"product_id", "INT"}, {"qty", "INT"}});
    table("sales.Products", {{"id", "BIGINT"}, {"Name", "TEXT"}, {"price", "DOUBLE"}, {"tags", "JSON"}});
    planner::SessionState out;
    planner::SchemaOnlyCatalog::from_schema(out, doc);
    return out;
  }();
  return s;
}

}  // namespace

int quorlane::fuzz::run_bind(const std::uint8_t* data, std::size_t size) {
  using namespace quorlane;
  fuzz::Split in;
  if (!fuzz::split_head(data, size, 1, in) || !fuzz::python_text(in.text)) return 0;
  const auto dialect = static_cast<gsp::Dialect>(in.head[0] % gsp::kDialectCount);
  auto statements = gsp::parse_statements(in.text, dialect);
  if (!statements) return 0;
  for (const gsp::Statement& s : *statements) {
    auto plan = planner::plan_statement(session(), s);
    if (plan) {
      if ((*plan)->display().empty()) fuzz::property_failed("a plan with no text");
    } else if (plan.error().to_string().empty()) {
      fuzz::property_failed("a refusal with no text");
    }
  }
  return 0;
}
