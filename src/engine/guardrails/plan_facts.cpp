#include "engine/guardrails/plan_facts.hpp"

#include <algorithm>

#include <cctype>
#include <map>
#include <set>

#include "base/unicode.hpp"
#include "engine/explain/explain.hpp"
#include "engine/gsp/dialect.hpp"
#include "engine/gsp/printer.hpp"
#include "engine/gsp/walk.hpp"
#include "engine/lineage/access.hpp"
#include "engine/lineage/tree.hpp"
#include "engine/text/scan.hpp"
#include "engine/text/source.hpp"

namespace quorlane::guardrails {
namespace {

// Whole-row references judged in one text at most; past them it is refused as unread.
constexpr std::size_t kMaxWholeRows = 16;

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

// The schema table each relation name of a reading answers to, lowered: each alias, and each
// table's own name where it has none.
class RelationTables : public gsp::Visitor {
 public:
  explicit RelationTables(const schema::SchemaDefinition& schema) : schema_(schema) {}
  gsp::WalkControl table_factor(const gsp::TableFactor& f) override {
    const auto* t = f.as<gsp::NamedTable>();
    if (!t || !t->name.last()) return gsp::WalkControl::Continue;
    const auto table = lineage::access::lookup_table(schema_, gsp::to_sql(t->name));
    if (!table) return gsp::WalkControl::Continue;
    const gsp::Ident* alias = lineage::relation_alias(f);
    tables.emplace(base::to_lower_full((alias ? *alias : *t->name.last()).value), table->table);
    return gsp::WalkControl::Continue;
  }
  std::map<std::string, const schema::TableDef*> tables;

 private:
  const schema::SchemaDefinition& schema_;
};

// A whole-row reference `name` written as a column of its table (c as c.id), so that the binder,
// which takes no whole rows, reads the rest of the text.
class AsColumn : public gsp::MutVisitor {
 public:
  AsColumn(std::string name, std::string column) : name_(std::move(name)), column_(std::move(column)) {}
  gsp::WalkControl expression(gsp::Expr& e) override {
    if (const auto* id = e.as<gsp::Identifier>(); id && base::to_lower_full(id->ident.value) == name_) {
      gsp::CompoundIdentifier c;
      c.parts = {id->ident, gsp::Ident{column_, 0, {}}};
      e = std::move(c);
      return gsp::WalkControl::SkipChildren;
    }
    return gsp::WalkControl::Continue;
  }

 private:
  std::string name_, column_;
};

}  // namespace

bool unplanned_construct_only(front::Front& input) {
  constexpr std::string_view kNotTaken = "This feature is not implemented: ";
  const auto not_taken = [&](const validator::ValidationError& e) { return std::string_view(e.message).starts_with(kNotTaken); };
  explainer::ExplainResult result = explainer::explain(input);
  if (result.valid || result.validation.errors.empty()) return false;
  if (std::all_of(result.validation.errors.begin(), result.validation.errors.end(), not_taken)) return true;
  // A relation's name written where a value stands is its whole row (SELECT c FROM customers c),
  // which the binder reports as a missing column, and then stops. Each such name is written as a
  // column of its table, one at a time, until the binder says what else, if anything, it lacks.
  const gsp::Dialect dialect = gsp::dialect_for_queries(input.schema().dialect);
  const front::Reading& reading = input.statements(dialect);
  if (!reading) return false;
  std::vector<gsp::Statement> statements = *reading;
  std::set<std::string> done;
  for (std::size_t round = 0; round < kMaxWholeRows; ++round) {
    const auto& errors = result.validation.errors;
    const auto missing = std::find_if(errors.begin(), errors.end(), [&](const auto& e) { return !not_taken(e); });
    if (missing == errors.end()) return true;
    if (missing->kind.type != validator::ErrorKind::Type::ColumnNotFound || missing->kind.qualifier) return false;
    const std::string name = base::to_lower_full(missing->kind.column);
    RelationTables relations(input.schema());
    for (const auto& s : statements) gsp::walk(s, relations);
    const auto table = relations.tables.find(name);
    if (table == relations.tables.end() || !done.insert(name).second) return false;
    // A column any dialect takes bare.
    const auto& columns = table->second->columns;
    const auto plain = std::find_if(columns.begin(), columns.end(), [](const schema::ColumnDef& c) {
      return !c.name.empty() && std::isalpha(static_cast<unsigned char>(c.name[0])) &&
             std::all_of(c.name.begin(), c.name.end(), [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'; });
    });
    if (plain == columns.end()) return false;
    AsColumn rewrite(name, plain->name);
    for (auto& s : statements) gsp::walk(s, rewrite);
    const std::string text = gsp::to_sql(statements);
    front::Front rewritten(text, input);
    result = explainer::explain(rewritten);
    if (result.valid) return true;
  }
  return false;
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
