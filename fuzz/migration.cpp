// analyze_migration through the entry the Python function calls, with the script read in the
// dialect the first byte selects: the overall rating is the worst finding's, a parse failure is
// the only finding, no line of the undo script that holds a placeholder would run, and the undo
// script, when it reads back, holds one statement for each undo line that runs.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "bindings_common/entries.hpp"
#include "engine/common/json_writer.hpp"
#include "engine/gsp/dialect.hpp"
#include "engine/gsp/parser.hpp"
#include "harness.hpp"
#include "shop_schema.hpp"

int quorlane::fuzz::run_migration(const std::uint8_t* data, std::size_t size) {
  fuzz::Split in;
  if (!fuzz::split_head(data, size, 1, in) || !fuzz::python_text(in.text)) return 0;
  schema::SchemaDefinition schema = fuzz::shop_schema();
  schema.dialect = fuzz::dialect_from_byte(in.head[0]);
  auto r = bindings::analyze_migration(in.text, schema);
  if (!r) fuzz::property_failed("analyze_migration failed: " + r.error().text());
  using quorlane::migration::RiskLevel;
  RiskLevel worst = RiskLevel::Safe;
  for (const auto& f : r->findings) {
    worst = std::max(worst, f.risk);
    if (f.operation == "PARSE ERROR" && r->findings.size() != 1) fuzz::property_failed("a parse error among findings");
  }
  if (worst != r->overall_risk || r->safe != (worst <= RiskLevel::Caution) || r->sql != in.text)
    fuzz::property_failed("the overall rating does not follow the findings");
  // The placeholders an undo line is written with; a name may hold part of one as its own text.
  const auto holds_placeholder = [](std::string_view s) {
    for (std::string_view p : {"<original_type>", "<original_default>", "<columns>", "<constraint>", "<table>", "<unnamed>"})
      if (s.find(p) != std::string_view::npos) return true;
    return false;
  };
  if (r->rollback_sql) {
    // A name that ends its statement early would make the undo script run more statements.
    std::size_t runs = 0;
    // Each line of the script that is not a comment is one statement. A quoted name may hold a line
    // break, so a line ends only at a break outside quotes; quotes are doubled inside a name.
    for (std::string_view script = *r->rollback_sql; !script.empty();) {
      std::size_t end = 0;
      const bool comment = script.rfind("--", 0) == 0;
      for (char quote = 0; end < script.size() && (quote != 0 || script[end] != '\n'); ++end) {
        const char c = script[end];
        if (comment) continue;
        if (quote == 0 && (c == '"' || c == '\'' || c == '`')) quote = c;
        else if (c == quote && end + 1 < script.size() && script[end + 1] == quote) ++end;
        else if (c == quote) quote = 0;
      }
      if (end > 0 && !comment) ++runs;
      script.remove_prefix(end == script.size() ? end : end + 1);
    }
    gsp::ParseOptions options;
    options.unknown_alter_actions_as_other = true;
    const auto undo = gsp::parse_statements(*r->rollback_sql, gsp::dialect_for_migration(schema.dialect), options);
    if (undo && undo->size() != runs)
      fuzz::property_failed("the undo script holds " + std::to_string(undo->size()) + " statements for " +
                            std::to_string(runs) + " undo lines");
    // A lone carriage return ends a line comment for some engines.
    std::string_view rest = *r->rollback_sql;
    while (!rest.empty()) {
      const std::string_view line = rest.substr(0, rest.find_first_of("\r\n"));
      rest.remove_prefix(std::min(rest.size(), line.size() + 1));
      if (holds_placeholder(line) && line.rfind("--", 0) != 0) fuzz::property_failed("a placeholder would run: " + std::string(line));
    }
  }
  quorlane::fuzz::result_is_text(*r);
  return 0;
}
