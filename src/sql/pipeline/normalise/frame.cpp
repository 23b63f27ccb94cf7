// The normaliser's stages run in their fixed order; see frame.hpp.
#include "sql/pipeline/normalise/frame.hpp"

#include "base/ascii.hpp"
#include "sql/pipeline/normalise/normaliser.hpp"
#include "sql/pipeline/walk.hpp"

namespace vernatic::normalise {
namespace {

std::span<const Rule> arm_of(std::span<const KindArm> arms, Kind kind) {
  for (const KindArm& arm : arms)
    if (arm.kind == kind) return arm.rules;
  return {};
}

// The first rule of the list that does not decline.
Outcome first_match(std::span<const Rule> rules, Expression& node, const Pair& pair) {
  for (Rule rule : rules) {
    Outcome o = rule(node, pair);
    if (o.tag() != Outcome::Tag::Decline) return o;
  }
  return Outcome::decline();
}

// Stage 3: a declined node stays as it is.
Result<Expression> later_dispatch(Expression node, const Pair& pair) {
  std::span<const Rule> rules = arm_of(kLaterArms, node.kind());
  if (rules.empty()) rules = arm_of(kAggregateLaterArms, node.kind());
  Outcome o = first_match(rules, node, pair);
  if (o.declined())
    if (const Function* f = node.get_if<Kind::Function>()) {
      o = first_match(later_rules_of(upper_name(f->name)), node, pair);
    }
  return std::move(o).take(node);
}

Result<Expression> run_stages(Expression node, const Pair& pair) {
  if (Outcome o = first_match(kLeadingRules, node, pair); !o.declined()) return std::move(o).take(node);

  std::span<const Rule> rules = arm_of(kKindArms, node.kind());
  if (rules.empty()) rules = arm_of(kAggregateArms, node.kind());
  Outcome arm = node.is(Kind::Function) ? classify_function(node, pair) : first_match(rules, node, pair);
  if (arm.tag() == Outcome::Tag::HandOn) return later_dispatch(std::move(node), pair);
  if (!arm.declined()) return std::move(arm).take(node);

  if (Outcome o = first_match(kAfterRules, node, pair); !o.declined()) return std::move(o).take(node);
  return node;
}

}  // namespace

std::string upper_name(std::string_view name) { return quorlane::base::ascii_upper(name); }

bool has_later_name(std::string_view name) { return !later_rules_of(name).empty(); }

}  // namespace vernatic::normalise

namespace vernatic::dialects {

Result<Expression> cross_dialect_rewrite(Expression node, DialectType source, DialectType target) {
  return normalise::run_stages(std::move(node), normalise::Pair{source, target});
}

Result<Expression> walk_cross_dialect_rewrite(Expression statement, DialectType source, DialectType target) {
  return rewrite_walk(std::move(statement),
                      [source, target](Expression node) { return cross_dialect_rewrite(std::move(node), source, target); });
}

}  // namespace vernatic::dialects
