// The normaliser's stages run in their fixed order; see frame.hpp.
#include "sql/pipeline/normalise/frame.hpp"

#include <array>
#include <cstddef>
#include <vector>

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

// The stage lists by node kind, built once from the rows: a node's lookup is one index instead of
// a scan of every arm and a call of every leading or after rule.
class RuleTables {
 public:
  RuleTables() {
    for (std::size_t i = 0; i < kSlots; ++i) {
      const Kind kind = static_cast<Kind>(i);
      for (const KindRule& row : kLeadingRules)
        if (row.kinds.has(kind)) leading_[i].push_back(row.rule);
      arms_[i] = arm_of(kKindArms, kind);
      if (arms_[i].empty()) arms_[i] = arm_of(kAggregateArms, kind);
      later_[i] = arm_of(kLaterArms, kind);
      if (later_[i].empty()) later_[i] = arm_of(kAggregateLaterArms, kind);
      for (const KindRule& row : kAfterRules)
        if (row.kinds.has(kind)) after_[i].push_back(row.rule);
      // The later stage is reached only through an arm, and a Function's arm is classify_function.
      untouched_[i] = leading_[i].empty() && arms_[i].empty() && after_[i].empty() && kind != Kind::Function;
    }
  }
  std::span<const Rule> leading(Kind k) const { return leading_[slot(k)]; }
  std::span<const Rule> arm(Kind k) const { return arms_[slot(k)]; }
  std::span<const Rule> later(Kind k) const { return later_[slot(k)]; }
  std::span<const Rule> after(Kind k) const { return after_[slot(k)]; }
  // No stage has a rule for the kind: its nodes come back as they are.
  bool untouched(Kind k) const { return untouched_[slot(k)]; }

 private:
  static constexpr std::size_t kSlots = std::size_t{kKindCount} + 1;
  static std::size_t slot(Kind k) { return static_cast<std::size_t>(k); }
  std::array<std::vector<Rule>, kSlots> leading_;
  std::array<std::span<const Rule>, kSlots> arms_;
  std::array<std::span<const Rule>, kSlots> later_;
  std::array<std::vector<Rule>, kSlots> after_;
  std::array<bool, kSlots> untouched_{};
};

const RuleTables& tables() {
  static const RuleTables t;
  return t;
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
  Outcome o = first_match(tables().later(node.kind()), node, pair);
  if (o.declined())
    if (const Function* f = node.get_if<Kind::Function>()) {
      o = first_match(later_rules_of(upper_name(f->name)), node, pair);
    }
  return std::move(o).take(node);
}

Result<Expression> run_stages(Expression node, const Pair& pair, const RuleTables& t) {
  if (Outcome o = first_match(t.leading(node.kind()), node, pair); !o.declined()) return std::move(o).take(node);

  Outcome arm = node.is(Kind::Function) ? classify_function(node, pair) : first_match(t.arm(node.kind()), node, pair);
  if (arm.tag() == Outcome::Tag::HandOn) return later_dispatch(std::move(node), pair);
  if (!arm.declined()) return std::move(arm).take(node);

  if (Outcome o = first_match(t.after(node.kind()), node, pair); !o.declined()) return std::move(o).take(node);
  return node;
}

// The rules over one walk: the walk passes over the kinds no stage has a rule for.
struct StagesPass {
  const RuleTables& tables;
  Pair pair;
  Result<Expression> operator()(Expression node) const { return run_stages(std::move(node), pair, tables); }
  bool passes_over(Kind k) const { return tables.untouched(k); }
};

}  // namespace

std::string upper_name(std::string_view name) { return quorlane::base::ascii_upper(name); }

bool has_later_name(std::string_view name) { return !later_rules_of(name).empty(); }

}  // namespace vernatic::normalise

namespace vernatic::dialects {

Result<Expression> cross_dialect_rewrite(Expression node, DialectType source, DialectType target) {
  return normalise::run_stages(std::move(node), normalise::Pair{source, target}, normalise::tables());
}

Result<Expression> walk_cross_dialect_rewrite(Expression statement, DialectType source, DialectType target) {
  return rewrite_walk(std::move(statement), normalise::StagesPass{normalise::tables(), normalise::Pair{source, target}});
}

}  // namespace vernatic::dialects
