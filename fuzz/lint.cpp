// lint through the entry the Python function calls, against a schema in the dialect the first
// byte selects (keys in another letter case than queries write them, NOT NULL columns, keys and
// a partitioned table). With the second byte odd, every rule also runs alone and must find what
// it finds among the others.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "bindings_common/entries.hpp"
#include "engine/common/json_writer.hpp"
#include "harness.hpp"

namespace {

using namespace quorlane;

const schema::SchemaDefinition& schema_for(SqlDialect d) {
  static std::map<SqlDialect, schema::SchemaDefinition> schemas;
  auto [it, added] = schemas.try_emplace(d);
  if (added) {
    auto def = schema::read_json_document(R"({"tables": {
      "Orders": {"columns": [{"name": "Id", "type": "BIGINT", "nullable": false}, {"name": "code", "type": "TEXT"},
                             {"name": "placed", "type": "DATE"}], "primary_key": ["Id"]},
      "t": {"columns": [{"name": "a", "type": "INT", "nullable": false}, {"name": "b", "type": "FLOAT"}],
            "primary_key": ["a", "b"],
            "statistics": {"partitioned": true, "partition_columns": ["a"]}}}})");
    if (!def) fuzz::property_failed("the fuzz schema does not read: " + def.error());
    it->second = std::move(*def);
    it->second.dialect = d;
  }
  return it->second;
}

}  // namespace

int quorlane::fuzz::run_lint(const std::uint8_t* data, std::size_t size) {
  fuzz::Split in;
  if (!fuzz::split_head(data, size, 2, in) || !fuzz::python_text(in.text)) return 0;
  const auto& schema = schema_for(fuzz::dialect_from_byte(in.head[0]));
  auto r = bindings::lint(in.text, schema);
  if (!r) fuzz::property_failed("lint refused its arguments: " + r.error().text());
  std::uint64_t errors = 0, warnings = 0;
  for (std::size_t i = 0; i < r->findings.size(); ++i) {
    const auto& f = r->findings[i];
    errors += f.severity == rules::lint::Severity::Error;
    warnings += f.severity == rules::lint::Severity::Warning;
    if (f.column || !f.suggestion) fuzz::property_failed(std::string(f.code) + ": a column or no suggestion");
    if (i) {
      const auto& p = r->findings[i - 1];
      const auto pl = p.line.value_or(~std::uint64_t{0}), fl = f.line.value_or(~std::uint64_t{0});
      if (pl > fl || (pl == fl && p.code > f.code)) fuzz::property_failed("findings out of order");
    }
  }
  if (errors != r->error_count || warnings != r->warning_count || r->clean != r->findings.empty() ||
      r->sql != in.text)
    fuzz::property_failed("counts or copy of the text do not match the findings");
  if (in.head[1] & 1) {
    std::vector<rules::lint::LintFinding> alone;
    for (const auto& rule : rules::lint::lint_rules())
      for (auto& f : rules::lint::run_rule(rule, in.text, schema)) alone.push_back(std::move(f));
    if (alone != rules::lint::run_rules(in.text, schema)) fuzz::property_failed("a rule alone finds something else");
  }
  quorlane::fuzz::result_is_text(*r);
  return 0;
}
