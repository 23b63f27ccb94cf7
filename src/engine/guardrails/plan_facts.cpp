#include "engine/guardrails/plan_facts.hpp"

#include <algorithm>

#include "engine/explain/explain.hpp"
#include "engine/text/scan.hpp"
#include "engine/text/source.hpp"

namespace quorlane::guardrails {
namespace {

std::optional<PlanFacts> plan_facts(front::Front& input) {
  const explainer::ExplainResult result = explainer::explain(input);
  if (!result.valid || !result.explanation) return std::nullopt;
  const explainer::Explanation& e = *result.explanation;
  const explainer::CostSignals& cost = e.cost_signals;
  PlanFacts facts;
  facts.join_count = cost.join_count;
  facts.table_count = cost.table_count;
  facts.complexity_score = cost.complexity_score;
  facts.has_limit = cost.has_limit;
  facts.has_cross_join = cost.has_cross_join;
  facts.uses_select_star = cost.uses_select_star;
  // Only the plan's own steps count: a filter inside a derived table does not bound what the
  // outer query reads.
  facts.has_filter_step = std::any_of(e.plan_steps.begin(), e.plan_steps.end(), [](const explainer::PlanStepEntry& s) {
    return s.operation.type == explainer::StepType::Filter;
  });
  facts.tables = e.lineage.tables;
  return facts;
}

// Each statement must pass on its own, so the text is as costly as its costliest statement
// and reads every table any of them reads.
void merge(PlanFacts& into, PlanFacts&& f) {
  into.join_count = std::max(into.join_count, f.join_count);
  into.table_count = std::max(into.table_count, f.table_count);
  into.complexity_score = std::max(into.complexity_score, f.complexity_score);
  into.has_limit = into.has_limit && f.has_limit;
  into.has_filter_step = into.has_filter_step && f.has_filter_step;
  into.has_cross_join = into.has_cross_join || f.has_cross_join;
  into.uses_select_star = into.uses_select_star || f.uses_select_star;
  for (auto& t : f.tables)
    if (std::find(into.tables.begin(), into.tables.end(), t) == into.tables.end()) into.tables.push_back(std::move(t));
}

}  // namespace

bool unplanned_construct_only(front::Front& input) {
  constexpr std::string_view kNotTaken = "This feature is not implemented: ";
  const explainer::ExplainResult result = explainer::explain(input);
  const auto& errors = result.validation.errors;
  return !result.valid && !errors.empty() && std::all_of(errors.begin(), errors.end(), [&](const auto& e) {
    return std::string_view(e.message).starts_with(kNotTaken);
  });
}

std::optional<PlanFacts> explain_facts(std::string_view sql, const schema::SchemaDefinition& schema) {
  front::Front input(sql, &schema);
  return explain_facts(input);
}

std::optional<PlanFacts> explain_facts(front::Front& input) {
  const std::string_view sql = input.sql();
  auto whole = plan_facts(input);
  if (!whole || sql.size() > text::Source::kMaxSize) return whole;
  // The explanation describes one statement's plan; a later statement must not ride on it.
  const text::Source src(sql);
  std::vector<std::string_view> statements;
  for (std::size_t pos = 0; pos <= sql.size();) {
    const std::size_t end = text::statement_end(src, pos);
    if (!text::only_blank_or_comments(src, {pos, end})) statements.push_back(sql.substr(pos, end - pos));
    pos = end + 1;
  }
  if (statements.size() < 2) return whole;
  std::optional<PlanFacts> all;
  for (const auto statement : statements) {
    // A statement that only plans after the ones before it (or never plans) is judged with
    // the text as a whole.
    front::Front one(statement, input);
    auto f = plan_facts(one);
    if (!f) continue;
    if (all) merge(*all, std::move(*f));
    else all = std::move(f);
  }
  if (all) merge(*all, std::move(*whole));
  return all ? all : whole;
}

}  // namespace quorlane::guardrails
