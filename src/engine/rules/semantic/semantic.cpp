/*
 * Turns SQL text into one semantic verdict: findings, passed rules and a score from 0 to 1. The
 * text is split into statements, each is validated into a plan, and every rule in a table built
 * from the rule definitions runs over that plan with a shared read-only context. The outcomes are
 * merged in statement order, and the merge is finished once at the end. One invalid statement
 * makes the whole result invalid with score 0, and the findings of earlier statements are dropped.
 */
#include "engine/rules/semantic/semantic.hpp"

#include <algorithm>
#include <set>

#include "engine/gsp/parser.hpp"
#include "engine/gsp/printer.hpp"
#include "engine/rules/semantic/helpers.hpp"
#include "engine/rules/semantic/rule_checks.hpp"
#include "engine/validate/shown_sql.hpp"
#include "engine/validate/validator.hpp"

namespace quorlane::rules::semantic {
namespace {

constexpr SemanticRule kRules[] = {
#define QL_SEMANTIC_RULE(id, severity, confidence, needs) \
  {"", #id, Severity::severity, confidence, Needs::needs, &run_##id},
#include "engine/rules/semantic/semantic_rules.def"
#undef QL_SEMANTIC_RULE
};

// The splitter reads no deeper than the validator does.
constexpr std::size_t kSplitRecursionLimit = vernatic::kNestingLimit;

std::vector<SemanticFinding> run_one(const SemanticRule& rule, const Context& cx) {
  Findings sink;
  rule.check(cx, sink);
  return std::move(sink).take();
}

}  // namespace

std::span<const SemanticRule> semantic_rules() { return kRules; }
// The enumerator's value is the index into kRules, so RuleId must keep the order of the rule
// table; an id outside it would read past the array.
const SemanticRule& semantic_rule(RuleId id) { return kRules[static_cast<std::size_t>(id)]; }
const SemanticRule* find_semantic_rule(std::string_view name) { return rules::find_by_name(semantic_rules(), name); }

// The foreign key links are worked out once and shared by all rules. A rule's name goes into
// passed only when it reported nothing on this plan.
SemanticRunOutput run_semantic_rules(const planner::LogicalPlan& plan, const schema::SchemaDefinition& schema) {
  const planner::SqlSpellingScope spelling(validate::shown_spellings(schema.dialect));
  const Context cx{plan, schema, foreign_key_links(schema)};
  SemanticRunOutput out;
  for (const SemanticRule& rule : kRules) {
    std::vector<SemanticFinding> found = run_one(rule, cx);
    if (found.empty()) out.passed.emplace_back(rule.name);
    for (SemanticFinding& f : found) out.findings.push_back(std::move(f));
  }
  return out;
}

std::vector<SemanticFinding> run_semantic_rule(const SemanticRule& rule, const planner::LogicalPlan& plan,
                                               const schema::SchemaDefinition& schema) {
  return run_one(rule, Context{plan, schema, foreign_key_links(schema)});
}

std::vector<std::string> parse_statements(std::string_view sql, const schema::SchemaDefinition& schema) {
  gsp::ParseOptions options;
  options.recursion_limit = kSplitRecursionLimit;
  auto parsed = gsp::parse_statements(sql, gsp::dialect_for_queries(schema.dialect), options);
  // Text that does not parse goes back whole, so validation gets to report its errors. The result
  // therefore always holds at least one entry.
  if (!parsed || parsed->size() < 2) return {std::string(sql)};
  std::vector<std::string> out;
  out.reserve(parsed->size());
  for (const gsp::Statement& st : *parsed) out.push_back(gsp::to_sql(st));
  return out;
}

double severity_weight(Severity s) {
  switch (s) {
    case Severity::Error: return 0.3;
    case Severity::Warning: return 0.15;
    case Severity::Info: return 0.05;
  }
  return 0.05;
}

// Each finding costs its severity's weight times its confidence: an Error at confidence 0.9 costs
// 0.27 and leaves 0.73. Costs add up across findings, and the floor at 0 catches sums above 1.
double semantic_score(std::span<const SemanticFinding> findings) {
  if (findings.empty()) return 1.0;
  double penalty = 0.0;
  for (const SemanticFinding& f : findings) penalty += severity_weight(f.severity) * f.confidence;
  return std::max(0.0, 1.0 - penalty);
}

// The first invalid outcome settles the merge: later ones are refused, and false tells the caller
// to stop. Passed names are kept once, in order of first appearance.
bool SemanticMerge::add(StatementOutcome outcome) {
  if (failed_) return false;
  if (!outcome.valid) {
    failed_ = std::move(outcome.errors);
    return false;
  }
  for (SemanticFinding& f : outcome.run.findings) findings_.push_back(std::move(f));
  for (std::string& id : outcome.run.passed)
    if (std::find(passed_.begin(), passed_.end(), id) == passed_.end()) passed_.push_back(std::move(id));
  return true;
}

SemanticResult SemanticMerge::finish() && {
  SemanticResult r;
  if (failed_) {
    r.valid = false;
    r.semantic_score = 0.0;
    r.validation_errors = std::move(*failed_);
    return r;
  }
  // A rule that found something in any statement did not pass.
  std::set<std::string_view> fired;
  for (const SemanticFinding& f : findings_) fired.insert(f.rule);
  std::erase_if(passed_, [&](const std::string& id) { return fired.count(id) > 0; });
  // Scored before findings_ is moved out, since an emptied list would score 1.0.
  r.semantic_score = semantic_score(findings_);
  r.findings = std::move(findings_);
  r.passed_checks = std::move(passed_);
  return r;
}

namespace {

StatementOutcome check_statement(std::string_view sql, const schema::SchemaDefinition& schema) {
  StatementOutcome out;
  validate::Validation v = validate::validate_sql(sql, schema, schema.dialect);
  // A missing plan fails the statement even when validation calls it valid, as the rules need a
  // plan to walk.
  if (!v.result.valid || !v.plan) {
    out.valid = false;
    for (const validate::ValidationError& e : v.result.errors) out.errors.push_back(e.message);
    return out;
  }
  out.run = run_semantic_rules(*v.plan, schema);
  return out;
}

}  // namespace

SemanticResult check_semantics(std::string_view sql, const schema::SchemaDefinition& schema) {
  const std::vector<std::string> statements = parse_statements(sql, schema);
  SemanticMerge merge;
  // One statement is checked as the caller wrote it, not as the parser prints it.
  if (statements.size() < 2) {
    merge.add(check_statement(sql, schema));
  } else {
    for (const std::string& st : statements)
      if (!merge.add(check_statement(st, schema))) break;
  }
  return std::move(merge).finish();
}

}  // namespace quorlane::rules::semantic
