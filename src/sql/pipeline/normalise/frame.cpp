// The normaliser's stages run in their fixed order; see frame.hpp.
#include "sql/pipeline/normalise/frame.hpp"

#include <array>
#include <atomic>
#include <bitset>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "base/ascii.hpp"
#include "sql/ast/aggregate_scope.hpp"
#include "sql/pipeline/kit/passes.hpp"
#include "sql/pipeline/kit/walk.hpp"
#include "sql/pipeline/normalise/normaliser.hpp"

namespace vernatic::normalise {
namespace {

std::span<const Rule> arm_of(std::span<const KindArm> arms, Kind kind) {
  for (const KindArm& arm : arms)
    if (arm.kind == kind) return arm.rules;
  return {};
}

// The sources and targets a rule can act for; any pair for a rule without a gate.
struct Reach {
  DialectSet from = sets::kAny;
  DialectSet to = sets::kAny;
  bool (*also)(const Pair&) = nullptr;
  bool has(const Pair& pair) const { return pair.from(from) && pair.to(to) && (!also || also(pair)); }
};

using Screen = bool (*)(const Expression&);

// The stage lists by node kind, built once from the rows: a node's lookup is one index instead of
// a scan of every arm and a call of every leading or after rule.
class RuleTables {
 public:
  RuleTables() {
    for (std::size_t i = 0; i < kSlots; ++i) {
      const Kind kind = static_cast<Kind>(i);
      for (const KindRule& row : kLeadingRules)
        if (row.kinds.has(kind)) {
          leading_[i].push_back({row.rule, {row.from, row.to, row.reaches}, row.may_act});
          reach_[i].push_back({row.from, row.to, row.reaches});
        }
      arms_[i] = arm_of(kKindArms, kind);
      if (arms_[i].empty()) arms_[i] = arm_of(kAggregateArms, kind);
      later_[i] = arm_of(kLaterArms, kind);
      if (later_[i].empty()) later_[i] = arm_of(kAggregateLaterArms, kind);
      for (Rule rule : arms_[i]) {
        arm_rules_[i].push_back({rule, gate_of(rule), screen_of(rule)});
        reach_[i].push_back(gate_of(rule));
      }
      for (const KindRule& row : kAfterRules)
        if (row.kinds.has(kind)) {
          after_[i].push_back({row.rule, {row.from, row.to, row.reaches}, row.may_act});
          reach_[i].push_back({row.from, row.to, row.reaches});
        }
      // The later stage is reached only through an arm, and a Function's arm is classify_function.
      if (kind == Kind::Function) reach_[i].push_back({});
    }
  }
  std::span<const Rule> later(Kind k) const { return later_[slot(k)]; }

  // What one pair needs of the tables: the leading, arm and after rules that can act for it (a
  // rule declines every node outside its row's or gate's pairs, so it is not called there), and
  // the kinds whose nodes no rule can act on, which come back as they are.
  class ForPair {
   public:
    // Asked at every node the walk meets: the unchecked read, as a kind is always in range.
    bool untouched(Kind k) const { return untouched_[slot(k)]; }
    std::span<const Rule> leading(Kind k) const { return leading_[slot(k)]; }
    std::span<const Rule> arm(Kind k) const { return arms_[slot(k)]; }
    std::span<const Rule> after(Kind k) const { return after_[slot(k)]; }
    // Whether every rule of the node's kind for the pair has a node test and none of them accepts
    // the node: each would decline it, so the stages would give it back as it came.
    bool keeps(const Expression& node) const {
      const std::size_t k = slot(node.kind());
      if (!screened_[k]) return false;
      for (Screen may_act : screens_[k])
        if (may_act(node)) return false;
      return true;
    }
    // The walk as a statement's scan judges it: the kinds some rule may act on, and keeps().
    const NodeWalkGate& gate() const { return gate_; }

   private:
    friend class RuleTables;
    NodeWalkGate make_gate() const {
      if (!walk_records_judged(touched_) || touched_[slot(Kind::Join)]) return {};
      NodeWalkGate out;
      out.acts = &touched_;
      out.types = touched_[slot(Kind::DataType)];
      out.keeps_in = [](const void* rules, const Expression& node) noexcept {
        return static_cast<const ForPair*>(rules)->keeps(node);
      };
      out.context = this;
      return out;
    }
    std::bitset<kKindCount + 1> untouched_;
    std::bitset<kKindCount + 1> touched_;
    NodeWalkGate gate_;
    std::bitset<kKindCount + 1> screened_;
    std::array<std::vector<Screen>, kKindCount + 1> screens_;
    std::array<std::vector<Rule>, kKindCount + 1> leading_;
    std::array<std::vector<Rule>, kKindCount + 1> arms_;
    std::array<std::vector<Rule>, kKindCount + 1> after_;
  };
  const ForPair& for_pair(const Pair& pair) const {
    const std::size_t at = static_cast<std::size_t>(pair.source) * kDialectCount + static_cast<std::size_t>(pair.target);
    // Asked several times per statement: a built pair costs one load.
    if (const ForPair* built = ready_[at].load(std::memory_order_acquire)) return *built;
    std::call_once(pairs_built_[at], [&] {
      auto out = std::make_unique<ForPair>();
      for (std::size_t i = 0; i < kSlots; ++i) {
        bool acts = false;
        for (const Reach& r : reach_[i]) acts = acts || r.has(pair);
        out->untouched_.set(i, !acts);
        // A Function's arm is classify_function, which has no node test.
        bool screened = acts && static_cast<Kind>(i) != Kind::Function;
        const auto take = [&](const GatedRule& g, std::vector<Rule>& into) {
          if (!g.reach.has(pair)) return;
          into.push_back(g.rule);
          if (g.screen)
            out->screens_[i].push_back(g.screen);
          else
            screened = false;
        };
        for (const GatedRule& g : leading_[i]) take(g, out->leading_[i]);
        for (const GatedRule& g : arm_rules_[i]) take(g, out->arms_[i]);
        for (const GatedRule& g : after_[i]) take(g, out->after_[i]);
        out->screened_.set(i, screened);
        if (!screened) out->screens_[i].clear();
      }
      out->touched_ = ~out->untouched_;
      out->gate_ = out->make_gate();
      pairs_[at] = std::move(out);
      ready_[at].store(pairs_[at].get(), std::memory_order_release);
    });
    return *pairs_[at];
  }

 private:
  static constexpr std::size_t kSlots = std::size_t{kKindCount} + 1;
  static std::size_t slot(Kind k) { return static_cast<std::size_t>(k); }
  static Reach gate_of(Rule rule) {
    for (std::span<const RuleGate> gates : {kArmGates, kAggregateArmGates, kKindRuleArmGates})
      for (const RuleGate& g : gates)
        if (g.rule == rule) return {g.from, g.to};
    return {};
  }
  static Screen screen_of(Rule rule) {
    for (std::span<const RuleScreen> screens :
         {kArmScreens, kAggregateArmScreens, kDateArmScreens, kExtractArmScreens, kStatementArmScreens})
      for (const RuleScreen& s : screens)
        if (s.rule == rule) return s.may_act;
    return nullptr;
  }
  struct GatedRule {
    Rule rule;
    Reach reach;
    Screen screen = nullptr;
  };
  std::array<std::vector<GatedRule>, kSlots> leading_;
  std::array<std::span<const Rule>, kSlots> arms_;
  std::array<std::vector<GatedRule>, kSlots> arm_rules_;
  std::array<std::span<const Rule>, kSlots> later_;
  std::array<std::vector<GatedRule>, kSlots> after_;
  std::array<std::vector<Reach>, kSlots> reach_;
  // Built on a pair's first walk: most processes meet a few pairs only.
  mutable std::array<std::once_flag, kDialectCount * kDialectCount> pairs_built_;
  mutable std::array<std::atomic<const ForPair*>, kDialectCount * kDialectCount> ready_{};
  mutable std::array<std::unique_ptr<ForPair>, kDialectCount * kDialectCount> pairs_;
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
Outcome later_dispatch(Expression& node, const Pair& pair, const RuleTables& t) {
  Outcome o = first_match(t.later(node.kind()), node, pair);
  if (o.declined())
    if (const Function* f = node.get_if<Kind::Function>()) o = first_match(later_rules_of(upper_name(f->name)), node, pair);
  return o;
}

// The stages on one node: a node that every rule declined or one rule kept comes back unchanged
// (neither touches the node).
// Whether an aggregate call counts each distinct value once.
bool counts_distinct(const Expression& node) {
  if (const Function* f = node.get_if<Kind::Function>()) return f->distinct;
  const AggFunc* a = node.get_as<AggFunc>();
  return a && a->distinct;
}

// A rule that writes an aggregate under another name or kind keeps DISTINCT: the rows it reads
// are the same rows, each value once.
void keep_distinct(Expression& out) {
  if (Function* f = out.get_if<Kind::Function>()) {
    if (is_aggregate_node(out)) f->distinct = true;
  } else if (AggFunc* a = out.get_as<AggFunc>()) {
    a->distinct = true;
  }
}

Result<RuleAnswer> stages_answer(Expression node, const Pair& pair, const RuleTables& t,
                                 const RuleTables::ForPair& rules) {
  const bool distinct = counts_distinct(node);
  // A rule that keeps the node may have edited it in place (cast its operands, moved its
  // FILTER): the walk and the statement's scan must learn of it.
  const auto decided = [&](Outcome&& o) -> Result<RuleAnswer> {
    auto out = std::move(o).take(node);
    if (!out) return unexpected(std::move(out).error());
    if (distinct) {
      keep_distinct(*out);
      if (std::optional<Error> refused = distinct_call_refused(*out, pair)) return unexpected(std::move(*refused));
    }
    return rewritten(std::move(*out));
  };
  if (Outcome o = first_match(rules.leading(node.kind()), node, pair); !o.declined()) return decided(std::move(o));

  Outcome arm = node.is(Kind::Function) ? classify_function(node, pair) : first_match(rules.arm(node.kind()), node, pair);
  if (arm.tag() == Outcome::Tag::HandOn) {
    Outcome later = later_dispatch(node, pair, t);
    if (later.declined()) return arm.edited() ? rewritten(std::move(node)) : unchanged(std::move(node));
    return decided(std::move(later));
  }
  if (!arm.declined()) return decided(std::move(arm));

  if (Outcome o = first_match(rules.after(node.kind()), node, pair); !o.declined()) return decided(std::move(o));
  return unchanged(std::move(node));
}

Result<Expression> run_stages(Expression node, const Pair& pair, const RuleTables& t) {
  auto answer = stages_answer(std::move(node), pair, t, t.for_pair(pair));
  if (!answer) return unexpected(std::move(answer).error());
  return std::move(answer->node);
}

// The rules over one walk: the walk passes over the kinds no stage has a rule for.
struct StagesPass {
  const RuleTables& tables;
  Pair pair;
  const RuleTables::ForPair& rules = tables.for_pair(pair);
  Result<RuleAnswer> operator()(Expression node) const { return stages_answer(std::move(node), pair, tables, rules); }
  bool passes_over(Kind k) const { return rules.untouched(k); }
  bool keeps(const Expression& node) const { return rules.keeps(node); }
};

}  // namespace

std::string upper_name(std::string_view name) { return quorlane::base::ascii_upper(name); }

bool has_later_name(std::string_view name) { return !later_rules_of(name).empty(); }

namespace {
StatementRewrite statement_rewrite = nullptr;
}  // namespace

void set_statement_rewrite(StatementRewrite rewrite) { statement_rewrite = rewrite; }

Result<Expression> rewrite_again(Expression node, const Pair& pair) {
  if (!statement_rewrite) return unexpected(Error::internal("the statement rewrite is not set"));
  return statement_rewrite(std::move(node), pair.source, pair.target);
}

}  // namespace vernatic::normalise

namespace vernatic::dialects {

Result<Expression> cross_dialect_rewrite(Expression node, DialectType source, DialectType target) {
  return normalise::run_stages(std::move(node), normalise::Pair{source, target}, normalise::tables());
}

Result<DataType> cross_dialect_type_rewrite(DataType type, DialectType source, DialectType target) {
  return rewrite_data_type(std::move(type), normalise::StagesPass{normalise::tables(), normalise::Pair{source, target}});
}

NodeWalkGate normaliser_gate(DialectType source, DialectType target) {
  return normalise::tables().for_pair(normalise::Pair{source, target}).gate();
}

Result<Expression> walk_cross_dialect_rewrite(Expression statement, DialectType source, DialectType target) {
  bool changed = true;
  return walk_cross_dialect_rewrite(std::move(statement), source, target, changed);
}

Result<Expression> walk_cross_dialect_rewrite(Expression statement, DialectType source, DialectType target,
                                              bool& changed) {
  return rewrite_walk(std::move(statement), normalise::StagesPass{normalise::tables(), normalise::Pair{source, target}},
                      changed);
}

Result<Expression> walk_cross_dialect_rewrite(Expression statement, DialectType source, DialectType target,
                                              bool& changed, WalkWatch* watch) {
  if (!watch) return walk_cross_dialect_rewrite(std::move(statement), source, target, changed);
  return rewrite_walk(std::move(statement), normalise::StagesPass{normalise::tables(), normalise::Pair{source, target}},
                      changed, watch);
}

}  // namespace vernatic::dialects
