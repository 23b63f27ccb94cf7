// The guardrail rules: stateless rows of rules.def, each with its name, its category and its
// check, run by one loop over the explanation's facts. The pieces the text-only road shares
// with them (column accesses, the per-access checks) are here too.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/front/front.hpp"
#include "engine/guardrails/plan_facts.hpp"
#include "engine/guardrails/policy.hpp"
#include "engine/guardrails/reads.hpp"
#include "engine/guardrails/records.hpp"
#include "engine/lineage/access.hpp"
#include "engine/schema/model.hpp"

namespace quorlane::guardrails {

struct Findings {
  std::vector<PolicyViolation> violations;
  std::vector<PolicyWarning> warnings;
};

// What every check reads; all of it belongs to the caller. The readings of `sql` against
// `schema` come from `input` when the caller has one.
struct RuleInput {
  std::string_view sql;
  const PlanFacts& facts;
  const schema::SchemaDefinition& schema;
  const PolicyConfig& policy;
  front::Front* input = nullptr;
  const QueryReads* reads = nullptr;  // what the query reads, when the caller has read it
};

struct GuardrailRule {
  std::string_view name;
  PolicyCategory category;
  Findings (*check)(const RuleInput&);
};

// The rules of rules.def, in their order.
std::span<const GuardrailRule> default_rules();

struct RuleRun {
  Findings findings;
  std::uint64_t policies_evaluated = 0;  // the number of rules run
};
RuleRun run_policy_rules(std::span<const GuardrailRule> rules, const RuleInput& input);

// The tag rules applied to one access; block gives a violation, warn a warning.
void check_tag_rules_for_access(const ColumnAccess& access, const schema::SchemaDefinition& schema,
                                const std::vector<TagRuleConfig>& tag_rules, Findings& out);
// Whether a policy's table entry names a table the text reads as `named`: their names agree part
// by part, and an entry that names one schema's table names it alone, judged by the tables the
// reading reached by the name (`reached`, schema keys) where it knows them, else by those the name
// may reach in the schema: sales.orders is not the orders a bare name reads. A bare entry names
// every schema's table of its name, and an entry the schema cannot place goes by its name. The
// blocked tables and the tables of the blocked columns are both judged by it, on every road.
bool entry_names_table(const schema::SchemaDefinition& schema, std::string_view entry, std::string_view named,
                       std::span<const std::string* const> reached = {});
// One blocked-column entry against one access (its table a schema key).
void check_blocked_column(const schema::SchemaDefinition& schema, const BlockedColumnConfig& entry,
                          const ColumnAccess& access, Findings& out);
// One blocked-table entry against a table the query reads (`read`, as qualified as known, and the
// tables the reading reached by it where known), reported under the name `table`.
void check_blocked_table(const schema::SchemaDefinition& schema, const BlockedTableConfig& entry, std::string_view read,
                         std::string_view table, Findings& out, std::span<const std::string* const> reached = {});

// The check of the tag_rules rule; the explanation is not needed.
Findings check_tag_rules(std::string_view sql, const schema::SchemaDefinition& schema, const PolicyConfig& policy);
Findings check_tag_rules(front::Front& input, const PolicyConfig& policy);
Findings check_tag_rules(const QueryReads& reads, const schema::SchemaDefinition& schema, const PolicyConfig& policy);
// Whether some tag rule refuses (rather than warns).
bool tag_rules_block(const PolicyConfig& policy);
// The calls whose reads the query does not show, each a violation of `rule` (a warning when
// `refuse` is false): they cannot be checked against the rule's entries, `against`.
void check_unjudged_reads(const QueryReads& reads, std::string_view rule, PolicyCategory category,
                          std::string_view against, bool refuse, Findings& out);

}  // namespace quorlane::guardrails
