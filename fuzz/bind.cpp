// The binder over whatever the general parser makes of the text, in the dialect the first byte
// selects, against a small fixed catalog: no crash, no stack overflow, and every refusal says why.
#include <cstddef>
#include <cstdint>

#include "engine/gsp/parser.hpp"
#include "engine/planner/binder/binder.hpp"
#include "engine/planner/catalog/schema_only.hpp"
#include "harness.hpp"
#include "shop_schema.hpp"

namespace {

const quorlane::planner::SessionState& session() {
  using namespace quorlane;
  static const planner::SessionState s = [] {
    planner::SessionState out;
    planner::SchemaOnlyCatalog::from_schema(out, fuzz::shop_schema());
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
