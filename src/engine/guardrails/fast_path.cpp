#include "engine/guardrails/fast_path.hpp"

#include <algorithm>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "engine/gsp/dialect.hpp"
#include "engine/gsp/walk.hpp"
#include "engine/guardrails/audit.hpp"
#include "engine/guardrails/reads.hpp"
#include "engine/front/names.hpp"
#include "engine/guardrails/rules.hpp"
#include "engine/lineage/access.hpp"
#include "engine/pii/query.hpp"

namespace quorlane::guardrails {

namespace {

bool supported(const gsp::Statement& s) {
  if (s.as<gsp::Query>() || s.as<gsp::Delete>() || s.as<gsp::CreateView>() || s.as<gsp::Merge>()) return true;
  if (const auto* i = s.as<gsp::Insert>()) return i->source || !i->returning.empty();
  if (const auto* u = s.as<gsp::Update>()) return !u->returning.empty();
  if (const auto* c = s.as<gsp::CreateTable>()) return static_cast<bool>(c->query);
  return false;
}

const front::Reading& parse(front::Front& input, SqlDialect dialect) {
  return input.statements(gsp::dialect_for_queries(dialect));
}

// The road applies to policies that restrict only what is read, and not to require_where_clause,
// which needs the plan.
bool policy_shape_fits(const PolicyConfig& p) {
  if (p.cost_control || p.query_patterns) return false;
  if (!p.data_protection) return !p.tag_rules.empty();
  const auto& d = *p.data_protection;
  if (d.require_where_clause) return false;
  return !d.blocked_columns.empty() || !d.blocked_tables.empty() || !p.tag_rules.empty();
}

// The relations the text itself makes or renames (CREATE TABLE / VIEW, SELECT INTO, RENAME), by
// their last name in lower case. One made only IF NOT EXISTS may be the one made before.
class MadeRelations final : public gsp::Visitor {
 public:
  std::vector<std::string> names;
  void add(const gsp::ObjectName& n) {
    const auto* last = n.last();
    if (!last) return;
    std::string lower = base::ascii_lower(last->value);
    if (std::find(names.begin(), names.end(), lower) == names.end()) names.push_back(std::move(lower));
  }
  void read(const gsp::Statement& s) {
    if (const auto* c = s.as<gsp::CreateTable>(); c && !c->if_not_exists) add(c->name);
    if (const auto* v = s.as<gsp::CreateView>(); v && !v->if_not_exists) add(v->name);
    if (const auto* r = s.as<gsp::RenameTable>())
      for (const auto& pair : r->pairs) add(pair.second);
    if (const auto* a = s.as<gsp::AlterTable>())
      for (const auto& action : a->actions)
        if (action.kind == gsp::AlterTableAction::Kind::RenameTable) add(action.table_name);
    gsp::walk(s, *this);
  }
  void enter_select(const gsp::Select& s) override {
    if (s.into && !s.into->name.parts.empty()) add(s.into->name);
  }
};

}  // namespace

std::vector<std::string> relations_not_described(front::Front& input) {
  const schema::SchemaDefinition& schema = input.schema();
  const auto& statements = parse(input, schema.dialect);
  if (!statements) return {};
  MadeRelations made;
  for (const auto& s : *statements) made.read(s);
  const auto* scopes = input.scopes(gsp::dialect_for_queries(schema.dialect), front::ScopeStyle::Tables);
  if (!scopes) return {};
  std::vector<std::string> out;
  for (const front::Relation* t : scopes->tables()) {
    if (t->table || !t->reached.empty()) continue;
    if (std::find(made.names.begin(), made.names.end(), base::ascii_lower(t->shown)) != made.names.end()) continue;
    if (std::find(out.begin(), out.end(), t->name) == out.end()) out.push_back(t->name);
  }
  return out;
}

bool fast_path_supported(std::string_view sql, SqlDialect dialect) {
  front::Front input(sql, nullptr);
  return fast_path_supported(input, dialect);
}

bool fast_path_supported(front::Front& input, SqlDialect dialect) {
  const auto& statements = parse(input, dialect);
  return statements && !statements->empty() && std::all_of(statements->begin(), statements->end(), supported);
}

std::optional<PolicyResult> quick_check_data_protection(front::Front& input, const PolicyConfig& policy,
                                                        std::uint64_t evaluation_ms) {
  const std::string_view sql = input.sql();
  const schema::SchemaDefinition& schema = input.schema();
  if (!policy_shape_fits(policy) || !fast_path_supported(input, schema.dialect)) return std::nullopt;
  // What a call given a literal text reads is judged on the full road, from that text.
  const auto unshown = pii::unshown_reads(input);
  if (std::any_of(unshown.begin(), unshown.end(), [](const pii::UnshownRead& u) { return u.text || u.pattern; }))
    return std::nullopt;
  Findings found;
  for (const auto& access : rule_accesses(input)) {
    check_tag_rules_for_access(access, schema, policy.tag_rules, found);
    if (policy.data_protection)
      for (const auto& entry : policy.data_protection->blocked_columns) check_blocked_column(schema, entry, access, found);
  }
  if (policy.data_protection)
    for (const auto& access : sorted_accesses(pii::written_columns(input)))
      for (const auto& entry : policy.data_protection->blocked_columns) check_blocked_column(schema, entry, access, found);

  const bool tables_blocked = policy.data_protection && !policy.data_protection->blocked_tables.empty();
  const gsp::Dialect dialect = gsp::dialect_for_queries(schema.dialect);
  if (tables_blocked) {
    const auto& statements = parse(input, schema.dialect);
    for (const auto& s : *statements)
      if (!s.as<gsp::Query>() && !s.as<gsp::CreateView>() && !s.as<gsp::CreateTable>()) return std::nullopt;
    // Every table the text names, wherever a query stands; repeats go by the whole name, so that
    // two schemas' tables of one name both stay.
    for (const front::Relation* t : input.scopes(dialect, front::ScopeStyle::Tables)->tables())
      for (const auto& entry : policy.data_protection->blocked_tables)
        check_blocked_table(schema, entry, t->name, t->name, found, t->reached);
  }

  // Calls whose reads the text does not show cannot be checked against what the policy restricts.
  QueryReads calls;
  calls.text_queries = text_query_calls(*parse(input, schema.dialect), dialect, &schema);
  // And the relations that hold what any table holds (the planner's statistics).
  for (const auto& u : unshown)
    if (u.reads == safety::TextReads::Everything &&
        std::find(calls.text_queries.begin(), calls.text_queries.end(), u.name) == calls.text_queries.end())
      calls.text_queries.push_back(u.name);
  if (policy.data_protection && !policy.data_protection->blocked_columns.empty())
    check_unjudged_reads(calls, "blocked_columns", PolicyCategory::DataProtection, "the blocked columns", true, found);
  if (tables_blocked)
    check_unjudged_reads(calls, "blocked_tables", PolicyCategory::DataProtection, "the blocked tables", true, found);
  if (!policy.tag_rules.empty())
    check_unjudged_reads(calls, "tag_rules", PolicyCategory::TagRules, "the tag rules", tag_rules_block(policy), found);

  const std::uint64_t evaluated = (tables_blocked ? 1 : 0) + (policy.tag_rules.empty() ? 0 : 1) +
                                  (policy.data_protection && !policy.data_protection->blocked_columns.empty() ? 1 : 0);
  PolicyResult r;
  r.allowed = found.violations.empty();
  r.audit = build_audit(sql, {r.allowed, found.violations.size(), found.warnings.size(), evaluated, evaluation_ms});
  r.violations = std::move(found.violations);
  r.warnings = std::move(found.warnings);
  r.policies_evaluated = evaluated;
  return r;
}

std::optional<PolicyResult> quick_check_blocked_columns(front::Front&, const PolicyConfig&, std::uint64_t) {
  return std::nullopt;
}

std::optional<PolicyResult> quick_check_blocked_tables(front::Front&, const PolicyConfig&, std::uint64_t) {
  return std::nullopt;
}

}  // namespace quorlane::guardrails
