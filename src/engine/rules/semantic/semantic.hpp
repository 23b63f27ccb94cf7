// The semantic check: rules over the planned query that look for SQL which runs but answers
// wrongly (joins without conditions or on the wrong key, fan-out before SUM or COUNT, NULL
// compared with "=", ...), their score, and the check of a whole text statement by statement.
//
// Orders: findings come statement by statement, each statement's in rule order and each rule's
// in the pre-order of the plan (node, its inputs, then the plans of its subqueries). Where a rule
// meets several things at one node it takes them in a fixed order too: foreign-key links in the
// byte order of the schema's table keys, then each table's keys as declared; repeated tables of a
// join tree in the order they first occur in it, left to right.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/common/diagnostics.hpp"
#include "engine/common/record.hpp"
#include "engine/planner/plan/plan.hpp"
#include "engine/rules/core/rule.hpp"
#include "engine/schema/model.hpp"

namespace quorlane::rules::semantic {

using rules::Severity;

struct SemanticFinding {
  std::string_view rule;  // a rule table's id
  std::string message;
  std::string explanation;
  std::optional<std::string> suggestion;
  double confidence = 0.0;
  Severity severity = Severity::Warning;
  bool operator==(const SemanticFinding&) const = default;
};

template <class W>
void describe(const SemanticFinding& f, W& w) {
  w.field("rule", record::Name{f.rule});
  w.field("severity", record::Name{rules::severity_name(f.severity)});
  w.field("message", f.message);
  w.field("explanation", f.explanation);
  w.field_if_present("suggestion", f.suggestion);
  w.field("confidence", f.confidence);
}

using Findings = Diagnostics<SemanticFinding>;

struct Context;

// What a rule reads besides the plan.
enum class Needs : std::uint8_t { Plan, ForeignKeys };
using Check = void (*)(const Context&, Findings&);

struct SemanticRule {
  std::string_view code;  // unnumbered family: empty
  std::string_view name;
  Severity severity;
  double confidence;
  Needs needs;
  Check check;
};

enum class RuleId : std::uint8_t {
#define QL_SEMANTIC_RULE(id, severity, confidence, needs) id,
#include "engine/rules/semantic/semantic_rules.def"
#undef QL_SEMANTIC_RULE
};

// In the order they run (ten of them).
std::span<const SemanticRule> semantic_rules();
const SemanticRule& semantic_rule(RuleId id);
const SemanticRule* find_semantic_rule(std::string_view name);

struct SemanticRunOutput {
  std::vector<SemanticFinding> findings;  // rule order
  std::vector<std::string> passed;        // the rules that found nothing, rule order
};

// Every rule over one statement's plan.
SemanticRunOutput run_semantic_rules(const planner::LogicalPlan& plan, const schema::SchemaDefinition& schema);
// One rule alone.
std::vector<SemanticFinding> run_semantic_rule(const SemanticRule& rule, const planner::LogicalPlan& plan,
                                               const schema::SchemaDefinition& schema);

// The statements of a text, each printed back by the general parser, when it holds two or
// more; otherwise (one statement, none, or a text the parser does not read) the text itself.
std::vector<std::string> parse_statements(std::string_view sql, const schema::SchemaDefinition& schema);

double severity_weight(Severity s);
// 1 less the weighted confidences, never below 0; 1 for no findings.
double semantic_score(std::span<const SemanticFinding> findings);

struct SemanticResult {
  bool valid = true;
  double semantic_score = 1.0;
  std::vector<SemanticFinding> findings;
  std::vector<std::string> passed_checks;
  std::vector<std::string> validation_errors;
};

template <class W>
void describe(const SemanticResult& r, W& w) {
  w.field("valid", r.valid);
  w.field("semantic_score", r.semantic_score);
  w.field("findings", r.findings);
  w.field("passed_checks", r.passed_checks);
  w.field("validation_errors", r.validation_errors);
}

// One statement's outcome: the validator's messages when it failed, else the rules' output.
struct StatementOutcome {
  bool valid = true;
  std::vector<std::string> errors;
  SemanticRunOutput run;
};

// The statements' outcomes merged in order. The first statement that failed decides the result
// alone, so the caller stops checking once add() says so.
class SemanticMerge {
 public:
  // False when this statement failed: the result is final.
  bool add(StatementOutcome outcome);
  SemanticResult finish() &&;

 private:
  std::optional<std::vector<std::string>> failed_;
  std::vector<SemanticFinding> findings_;
  std::vector<std::string> passed_;
};

// Splits the text, validates each statement against the schema in the schema's dialect, runs
// the rules on each plan and merges the answers. Never fails.
SemanticResult check_semantics(std::string_view sql, const schema::SchemaDefinition& schema);

}  // namespace quorlane::rules::semantic
