// The frame of the normaliser's rules. One call takes a node through four stages, each an ordered
// list of rules, and the first rule that decides ends the call:
//
//   1. leading rules       kLeadingRules, each row naming the kinds its rule may match;
//   2. node-kind arms      kKindArms: the rules of the node's own kind (for a Function, the first
//                          name match); an arm may hand the node on to stage 3;
//   3. later dispatch      kLaterArms and, for a Function, the later name table kLaterNames; only
//                          reached through a hand-on, and whatever it declines comes back as it is;
//   4. after rules         kAfterRules, each row naming the kinds its rule may match, tried
//                          when stage 2 declined the node.
//
// Then the node comes back as it came. A rule answers one Outcome:
//
//   decline()       the rule does not apply and has not touched the node: the next rule is tried;
//   keep()          the rule applies and decides that the node stays as it is, untouched: nothing
//                   else is tried;
//   done(result)    the replacement (or a delegation's error): nothing else is tried;
//   hand_on()       stage 2 only: the node goes to the later dispatch of stage 3;
//   skip_rest()     the rest of this list is skipped, the node untouched: the next stage is tried.
//
// A rule that declines leaves the node exactly as it found it; a rule that decides may move parts
// of the node into its replacement. Adding a rule is one row in the list of its stage; adding a
// stage is one list and one line of stages_answer (frame.cpp). The lists are turned into tables by
// node kind once (RuleTables), keeping each list's order, so a node meets only the rules of its kind.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "sql/ast/ast.hpp"
#include "sql/pipeline/kit/rule_frame.hpp"

namespace vernatic::normalise {

// A leading or after rule and the kinds it may match: it is tried on nodes of these kinds only.
// A row may also name the sources and targets outside which the rule declines at once, so that
// a walk for another pair need not offer it any node (see RuleGate).
//
// A row may also state the rule's first tests that no DialectSet names: `reaches`, a test of the
// pair outside which the rule declines at once, and `may_act`, a test of the node outside which
// it declines whatever the pair. The walk keeps a node that every rule of its kind for the pair
// would decline by these tests (see RuleScreen); a rule without them may act on any node.
struct KindRule {
  Rule rule;
  KindSet kinds;
  DialectSet from = sets::kAny;
  DialectSet to = sets::kAny;
  bool (*reaches)(const Pair& pair) = nullptr;
  bool (*may_act)(const Expression& node) = nullptr;
};

// The first test of an arm rule on the node, as data: the rule declines every node `may_act`
// rejects, for any pair. A node whose kind's rules for the pair all have such a test, and all
// reject it, is kept by the walk without being offered; one rule without it is offered every node
// of its kinds. A test must be exactly the rule's own (RuleTables.ScreenedRulesDeclineWhatTheyReject).
struct RuleScreen {
  Rule rule;
  bool (*may_act)(const Expression& node);
};

// The pairs a rule of a node-kind arm can act for: it declines every node unless the source is
// in `from` and the target in `to`. A rule without such a row may act for any pair.
struct RuleGate {
  Rule rule;
  DialectSet from;
  DialectSet to;
};

// The rules of one node kind.
struct KindArm {
  Kind kind;
  std::span<const Rule> rules;
};

// The rules of one upper-cased function name in the later name table.
struct NameArm {
  std::string_view name;
  std::span<const Rule> rules;
};

// ---- the stages (their rows live in the rule files)
extern const std::span<const KindRule> kLeadingRules;
extern const std::span<const KindArm> kKindArms;
// The arms of the typed aggregates, string aggregation and WITHIN GROUP (aggregate_rules.cpp),
// kinds that kKindArms does not name.
extern const std::span<const KindArm> kAggregateArms;
extern const std::span<const KindArm> kAggregateLaterArms;
// An ordered aggregate's keys state the source's NULL placement where the target's differs, then
// `rest` rewrites the node; the node is the answer when `rest` declines (aggregate_rules.cpp).
Outcome with_source_nulls(Rule rest, Expression& node, const Pair& pair);
extern const std::span<const KindArm> kLaterArms;
extern const std::span<const NameArm> kLaterNames;
extern const std::span<const KindRule> kAfterRules;
// The gates of arm rules, a table in each rule file that has gated arm rules: statement_rules.cpp,
// aggregate_rules.cpp (the aggregates' FILTER rules) and kind_rules.cpp (the interval, date
// operator and division rules).
extern const std::span<const RuleGate> kArmGates;
extern const std::span<const RuleGate> kAggregateArmGates;
extern const std::span<const RuleGate> kKindRuleArmGates;
// The node tests of arm rules, a table in each rule file that has screened arm rules:
// kind_rules.cpp, aggregate_rules.cpp, date_arith_rules.cpp, date_rules.cpp and statement_rules.cpp.
extern const std::span<const RuleScreen> kArmScreens;
extern const std::span<const RuleScreen> kAggregateArmScreens;
extern const std::span<const RuleScreen> kDateArmScreens;
extern const std::span<const RuleScreen> kExtractArmScreens;
extern const std::span<const RuleScreen> kStatementArmScreens;

// The refusal of an aggregate with DISTINCT where the target's aggregate of that name takes none
// (aggregate_rules.cpp).
std::optional<Error> distinct_call_refused(const Expression& node, const Pair& pair);

// The first function-name match, the arm of Function nodes in stage 2.
Outcome classify_function(Expression& node, const Pair& pair);

// The rules of the later name table for this upper-cased name, over every rule file's rows.
std::span<const Rule> later_rules_of(std::string_view upper_name);

// Whether the later name table has rows for this upper-cased name.
bool has_later_name(std::string_view upper_name);

// The ASCII upper-case copy of a call's name: a-z become A-Z, every other byte stays.
std::string upper_name(std::string_view name);

// The whole cross-dialect rewrite of a statement, which runs this normaliser among its steps: a
// rule that rebuilds a node reads it again as a whole through it. The schedule sets it.
using StatementRewrite = Result<Expression> (*)(Expression statement, DialectType source, DialectType target);
void set_statement_rewrite(StatementRewrite rewrite);
Result<Expression> rewrite_again(Expression node, const Pair& pair);

}  // namespace vernatic::normalise
