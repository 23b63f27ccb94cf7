#include "engine/rules/lint/lint.hpp"

#include <array>
#include <utility>

#include "engine/front/front.hpp"
#include "engine/gsp/dialect.hpp"
#include "engine/gsp/parser.hpp"
#include "engine/rules/lint/input.hpp"
#include "engine/rules/lint/rule_checks.hpp"

namespace quorlane::rules::lint {
namespace {

constexpr LintRule kRules[] = {
#define QL_LINT_RULE(code, name, severity, needs, check) \
  {#code, name, Severity::severity, Needs::needs, &check_##check},
#include "engine/rules/lint/rules.def"
#undef QL_LINT_RULE
};

constexpr TagFinding kTagFindings[] = {
#define QL_LINT_RULE(code, name, severity, needs, check)
#define QL_LINT_TAG(code, name, severity, tag, message, suggestion) \
  {#code, name, Severity::severity, tag, message, suggestion},
#include "engine/rules/lint/rules.def"
#undef QL_LINT_RULE
};

// The rules read the text as the schema's dialect reads it (a MySQL # comment, a backslash
// escape, a raw string), else as the general parser reads it in its generic dialect; a text
// neither reads (nested too deeply among them) has no findings.
std::optional<std::vector<gsp::Statement>> parse(std::string_view sql, SqlDialect dialect) {
  auto parsed = gsp::parse_statements(sql, gsp::dialect_for_queries(dialect));
  if (!parsed) parsed = gsp::parse_statements(sql, gsp::Dialect::Generic);
  if (!parsed) return std::nullopt;
  return std::move(parsed).value();
}

void run(const LintRule& rule, const LintInput& in, Findings& sink) {
  Report out(rule, in, sink);
  rule.check(in, out);
}

}  // namespace

std::span<const LintRule> lint_rules() { return kRules; }
const LintRule* find_lint_rule(std::string_view code) { return rules::find_by_code(lint_rules(), code); }
std::span<const TagFinding> tag_findings() { return kTagFindings; }

std::vector<LintFinding> run_rules(std::string_view sql, const schema::SchemaDefinition& schema) {
  front::Front input(sql, &schema);
  return run_rules(input);
}

std::vector<LintFinding> run_rules(front::Front& input) {
  const std::array<gsp::Dialect, 2> chain{gsp::dialect_for_queries(input.schema().dialect), gsp::Dialect::Generic};
  const front::Reading& statements = input.statements_first_of(chain);
  if (!statements) return {};
  // One reading serves every rule: a rule only reads the statements.
  const LintInput in(input.sql(), input.schema(), &*statements);
  Findings sink;
  for (const LintRule& rule : kRules) run(rule, in, sink);
  return std::move(sink).take();
}

std::vector<LintFinding> run_rule(const LintRule& rule, std::string_view sql, const schema::SchemaDefinition& schema) {
  auto statements = parse(sql, schema.dialect);
  if (!statements) return {};
  const LintInput in(sql, schema, &*statements);
  Findings sink;
  run(rule, in, sink);
  return std::move(sink).take();
}

}  // namespace quorlane::rules::lint
