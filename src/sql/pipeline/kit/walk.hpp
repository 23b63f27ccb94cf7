// The rewrite walk: one pass applied bottom-up to a whole tree. Every node the walk reaches is
// handed to the pass once, after the children the walk visits have been rewritten in their slots,
// and the pass's answer takes the node's place; the first error ends the walk.
//
// A pass is any callable taking an Expression by value and answering an Expression or a
// Result<Expression>; whatever state it needs (the dialect pair, a capture cell) it captures.
// The walk is one template over the pass, so each pass gets its own instance:
//
//   rewrite_walk(root, pass)       the walk entry, behind the stack guard
//   rewrite_data_type(type, pass)  the data-type rewrite on its own
//   RewriteWalk<Pass>              the pieces, for passes and tests that need one of them
//
// What is visited, and in which order:
// - the kinds of walk_kinds.def are taken apart on the walk's own work stacks: operator chains,
//   casts, argument lists, FROM, SELECT and the set operations, however long, use no call stack;
// - every other kind goes to the child matcher, which rewrites the children of its row in
//   nodes.def in row order, rebuilds the node and hands it to the pass; a kind without a row goes
//   to the pass as it is. Its single children and expression lists go on the same stacks, so
//   nesting through them costs no call stack either; the list forms and nested records below
//   re-enter the walk through the stack guard;
// - a cast's target type goes to the data-type rewrite after the operand, top-down: the pass sees
//   a type wrapped as a DataType node before the types nested in the type it answered;
// - lists of records (CTEs, joins, ORDER BY items, CASE branches, ...) go through the list forms
//   below, some of which keep an element as it was when its rewrite fails.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <functional>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "sql/ast/ast.hpp"
#include "sql/ast/copy_budget.hpp"
#include "sql/ast/rewrite_children.hpp"
#include "sql/error.hpp"
#include "sql/pipeline/kit/walk_watch.hpp"
#include "sql/stack.hpp"

namespace vernatic {

// What the walk does itself with a node of one kind.
enum class WalkStep : std::uint8_t { Matcher, Leaf, Binary, Unary, Cast, List, From, Select, SetOp };

constexpr WalkStep walk_step(Kind k) noexcept {
  switch (k) {
#define QL_WALK_LEAF(K) case Kind::K: return WalkStep::Leaf;
#define QL_WALK_BINARY(K) case Kind::K: return WalkStep::Binary;
#define QL_WALK_UNARY(K) case Kind::K: return WalkStep::Unary;
#define QL_WALK_CAST(K) case Kind::K: return WalkStep::Cast;
#define QL_WALK_LIST(K, field) case Kind::K: return WalkStep::List;
#define QL_WALK_FROM(K) case Kind::K: return WalkStep::From;
#define QL_WALK_SELECT(K) case Kind::K: return WalkStep::Select;
#define QL_WALK_SET_OP(K) case Kind::K: return WalkStep::SetOp;
#include "sql/pipeline/kit/walk_kinds.def"
    default: return WalkStep::Matcher;
  }
}

namespace walk_detail {

// What the walk needs of a kind at each node, read from one table: the step, and whether a node of
// the kind has nothing for the walk below it (a leaf, or a matcher kind without a row).
struct KindWalk {
  WalkStep step = WalkStep::Matcher;
  bool childless = false;
};
inline constexpr auto kKindWalks = [] {
  std::array<KindWalk, kKindCount + 1> out{};
  for (std::size_t i = 0; i < out.size(); ++i) {
    const Kind k = static_cast<Kind>(i);
    out[i].step = walk_step(k);
    out[i].childless = out[i].step == WalkStep::Leaf || (out[i].step == WalkStep::Matcher && rewrite_row(k).empty());
  }
  return out;
}();
inline KindWalk kind_walk(Kind k) noexcept { return kKindWalks[static_cast<std::size_t>(k)]; }

}  // namespace walk_detail

// A rule's answer that says whether it changed the node. A rule answering a plain Expression may
// have edited a node it alone held and handed back the same handle, so the walk takes such an
// answer as a change; this one lets a rule say it left the node as it came.
struct RuleAnswer {
  Expression node;
  bool changed = true;
};
inline RuleAnswer unchanged(Expression node) { return {std::move(node), false}; }
inline RuleAnswer rewritten(Expression node) { return {std::move(node), true}; }

namespace walk_detail {

template <typename T>
struct IsResult : std::false_type {};
template <typename T>
struct IsResult<Result<T>> : std::true_type {};

// A rule's answer as the node for its slot, noting whether it may have changed anything.
inline Expression answer_node(Expression&& node, bool& changed) {
  changed = true;
  return std::move(node);
}
inline Expression answer_node(RuleAnswer&& answer, bool& changed) {
  changed = changed || answer.changed;
  return std::move(answer.node);
}

}  // namespace walk_detail

// A pass that knows kinds it answers with the node itself, whatever the node holds: the walk
// still rewrites such a node's children but does not hand the node over.
template <typename Pass>
concept PassesOverKinds = requires(const Pass& p, Kind k) {
  { p.passes_over(k) } -> std::convertible_to<bool>;
};

// A pass that can tell, before it is handed a node, that it would answer the node unchanged: the
// walk then keeps the node in its slot without handing it over.
template <typename Pass>
concept KeepsNodes = requires(const Pass& p, const Expression& e) {
  { p.keeps(e) } -> std::convertible_to<bool>;
};

// A node rule that acts on the listed kinds only and answers every other node with itself: the
// kinds are the rule's own first test, stated where the walk can read them.
template <typename Rule>
struct KindsRule {
  Rule rule;
  std::bitset<std::size_t{kKindCount} + 1> acts;
  decltype(auto) operator()(Expression node) const { return rule(std::move(node)); }
  bool passes_over(Kind k) const { return !acts[static_cast<std::size_t>(k)]; }
};
template <typename Rule>
KindsRule<std::decay_t<Rule>> acting_on(std::span<const Kind> kinds, Rule&& rule) {
  KindsRule<std::decay_t<Rule>> out{std::forward<Rule>(rule), {}};
  for (Kind k : kinds) out.acts.set(static_cast<std::size_t>(k));
  return out;
}
template <typename Rule>
KindsRule<std::decay_t<Rule>> acting_on(std::initializer_list<Kind> kinds, Rule&& rule) {
  return acting_on(std::span<const Kind>(kinds.begin(), kinds.size()), std::forward<Rule>(rule));
}

// The named ways in which one pass's walk may differ from the others: a difference becomes a field
// here, read where the walk differs, never a second walk.
struct WalkShape {
  // The walk can tell a WalkWatch what it changes (watch()); the others pay nothing for it.
  bool watchable = false;
};
inline constexpr WalkShape kWatchableWalk{.watchable = true};

namespace walk_detail {

// The child slots of the kinds the walk takes apart; null for a kind of another step.
Expression* unary_child(Expression& node) noexcept;
struct BinarySlots {
  Expression* left = nullptr;
  Expression* right = nullptr;
};
BinarySlots binary_children(Expression& node) noexcept;
std::vector<Expression>* list_children(Expression& node) noexcept;
struct SetOpSlots {
  Expression* left = nullptr;
  Expression* right = nullptr;
  std::optional<With>* with = nullptr;
};
SetOpSlots set_op_children(Expression& node) noexcept;

// The walk's own errors: broken pairings of tasks and results (internal), and the two kind tests
// of the join and window ORDER BY lists.
Error internal(const char* message);
Error non_join_answer();
Error non_ordered_answer();

// The type a cast gets when the pass answers its wrapped type with a node of another kind.
DataType unknown_type();

template <typename T>
T deep_copy(const T& value) {
  T out{};
  CloneWork work;
  clone_val(value, out, work);
  drain_clone(work);
  return out;
}

// The work items of the walk, whatever the pass. Visit: the node in the slot, met for the first
// time. Apply: a node whose children are done, for the pass. Cast, SetOp and Select do their own
// last steps first; FromRecord hands a SELECT's FROM to the pass; Run rewrites a list or a nested
// record of a matcher row in its place. Judge: a node the pass passes over, whose children are
// done, for a watch that follows the walk.
enum class WalkOp : std::uint8_t { Visit, Apply, Cast, SetOp, Select, FromRecord, Run, Judge };

// A list form or nested-record rewrite of a matcher row, on the walk given.
using RunStep = Result<void> (*)(void* walk, void* slot, ChildRewrite how);

// One work item. Nodes stay in their slots: a task points at the slot, so nothing is moved out
// and back for a node the pass keeps.
struct WalkTask {
  WalkOp op = WalkOp::Visit;
  // Select: the pass answered its FROM with another kind, which fails the SELECT when it is
  // complete, after the clauses walked in between.
  bool bad_from = false;
  ChildRewrite how = ChildRewrite::Walk;  // Run
  // The walk's count of changed answers when the task was pushed: a node's last task tells by it
  // whether anything below the node changed since the node was met.
  std::uint32_t mark = 0;
  union {
    std::size_t owner = 0;  // FromRecord: the index of its SELECT's task
    RunStep run;            // Run
  };
  void* slot = nullptr;
};

// One step of a matcher row: a child or a strict expression list walked on the stacks, or a list
// form or nested record rewritten in place by `run` (through the stack guard).
struct MatchStep {
  ChildRewrite how;
  void* slot;
  RunStep run;
};

// A slot of a tolerant list form whose walk is under way, and the copy that takes its place when
// the walk fails, once made: its own, or where the slot stands in the copy of the slot it is
// nested in (`within`), so that nested slots do not each hold a copy of what lies below them.
struct KeptSlot {
  const Expression* slot;
  Expression copy;
  const Expression* within = nullptr;
};

// The stacks of one walk: the tasks (the first `top` of `tasks` are live), the steps of the
// matcher row being read and the open tolerant slots, innermost last. A thread keeps those of its
// finished walks for the next, so that a statement's walks do not allocate them anew; a walk
// begun inside another's pass gets its own.
struct WalkStore {
  std::vector<WalkTask> tasks;
  std::size_t top = 0;
  std::vector<MatchStep> steps;
  std::vector<KeptSlot> kept;
  // The last `uncopied` of `kept` have no copy yet. Nothing of theirs has been handed to the pass
  // or moved out for it since they were opened (that would have copied them), so their subtrees
  // are still as they came and a failure leaves nothing to undo.
  std::size_t uncopied = 0;
  [[gnu::noinline]] void grow();
  [[gnu::always_inline]] void push(const WalkTask& t) {
    if (top == tasks.size()) [[unlikely]]
      grow();
    tasks[top++] = t;
  }
  // Called before the walk hands the pass a node or moves a part of the tree out for it.
  [[gnu::always_inline]] void copy_kept() {
    if (uncopied != 0) [[unlikely]]
      copy_uncopied();
  }
  [[gnu::noinline]] void copy_uncopied();
};
class StoreLease {
 public:
  StoreLease();
  ~StoreLease();
  StoreLease(const StoreLease&) = delete;
  StoreLease& operator=(const StoreLease&) = delete;
  WalkStore& get() noexcept { return *store_; }

 private:
  WalkStore* store_;
};

// The types nested directly in `type`: an array's or list's element, a map's key and value, the
// fields of a struct and the type inside Nullable. The data-type rewrite and its read-only twin
// both take the members from here, so a type rule reaches every member wherever a type appears.
// `each` answers false to stop; the answer is false when it did.
template <typename Type, typename Each>
  requires std::is_same_v<std::remove_const_t<Type>, DataType>
bool each_member_type(Type& type, Each&& each) {
  if (auto* a = type.template get_if<DataType::Array>()) return each(*a->element_type);
  if (auto* l = type.template get_if<DataType::List>()) return each(*l->element_type);
  if (auto* n = type.template get_if<DataType::Nullable>()) return each(*n->inner);
  if (auto* m = type.template get_if<DataType::Map>()) return each(*m->key_type) && each(*m->value_type);
  if (auto* s = type.template get_if<DataType::Struct>())
    for (auto& f : s->fields)
      if (!each(f.data_type)) return false;
  return true;
}

// Moves the last n results out, lowest first.
std::vector<Expression> take_last(std::vector<Expression>& results, std::size_t n);
// The same into a list whose n items were moved out for the walk: the list keeps its storage.
void put_last(std::vector<Expression>& list, std::vector<Expression>& results, std::size_t n);

}  // namespace walk_detail

template <typename Pass, WalkShape Shape = WalkShape{}>
class RewriteWalk {
 public:
  explicit RewriteWalk(Pass& pass) : pass_(pass) {}

  // The stack guard: walks the subtree in place while 1 MiB of stack is left, else on a new
  // 8 MiB segment. Every re-entry of the walk goes through it.
  Result<Expression> maybe_grow_walk(Expression node) {
    if (auto done = walk_guarded(node); !done) return unexpected(std::move(done).error());
    if (refusal_) return unexpected(std::move(*refusal_));
    return node;
  }
  Result<void> walk_guarded(Expression& slot) {
    return maybe_grow([&] { return walk_in_place(slot); });
  }

  // The main walk of one subtree.
  Result<Expression> walk(Expression node) {
    if (auto done = walk_in_place(node); !done) return unexpected(std::move(done).error());
    return node;
  }
  // The same on the subtree in its slot: a node the pass keeps is never moved. On failure the
  // slot holds what was left of the subtree, which the caller drops or replaces.
  Result<void> walk_in_place(Expression& slot);

  // The child matcher on one node: its row of children, then the pass.
  Result<Expression> walk_children(Expression node);

  // The data-type rewrite: the type wrapped as a DataType node to the pass, then the element,
  // key, value and field types of the answer. An answer of another kind gives unknown_type().
  Result<DataType> walk_data_type(DataType type);

  // Whether a rule answered anything but "unchanged" since the walk began: false means the tree
  // is as it came.
  bool changed() const noexcept { return changed_; }
  // The onlooker told of each changed answer and of the nodes above it; none by default.
  void watch(WalkWatch* watch) noexcept
    requires(Shape.watchable)
  {
    watch_ = watch;
  }

  // The pass on one node.
  Result<Expression> apply(Expression node) {
    if (!hands_over(node)) return node;
    // A copy past the statement's budget names the node whose rewrite made it.
    const CopyingFor label(node);
    stacks_.copy_kept();
    bool& now = changes_flag();
    if constexpr (kRuleCanFail) {
      auto answer = std::invoke(pass_, std::move(node));
      if (!answer) return unexpected(std::move(answer).error());
      Expression out = walk_detail::answer_node(std::move(*answer), now);
      note_change(now, out);
      return out;
    } else {
      Expression out = walk_detail::answer_node(std::invoke(pass_, std::move(node)), now);
      note_change(now, out);
      return out;
    }
  }
  // The same on a node in its slot, which keeps the node when the pass passes over its kind.
  Result<void> apply_in_place(Expression& slot) {
    if (!hands_over(slot)) return {};
    const CopyingFor label(slot);
    stacks_.copy_kept();
    bool& now = changes_flag();
    if constexpr (kRuleCanFail) {
      auto out = std::invoke(pass_, std::move(slot));
      if (!out) return unexpected(std::move(out).error());
      slot = walk_detail::answer_node(std::move(*out), now);
    } else {
      slot = walk_detail::answer_node(std::invoke(pass_, std::move(slot)), now);
    }
    note_change(now, slot);
    return {};
  }
  // Whether a walk can fail: only through the rule's own errors, or through its answer of another
  // kind for a join, an ORDER BY item of a window or a SELECT's FROM.
  bool may_fail() const {
    return kRuleCanFail || !passes_over(Kind::Join) || !passes_over(Kind::Ordered) || !passes_over(Kind::From);
  }
  bool passes_over(Kind k) const {
    if constexpr (PassesOverKinds<Pass>)
      return pass_.passes_over(k);
    else
      return false;
  }
  // Whether the pass is to be handed the node: not when it passes over the kind or keeps the node.
  bool hands_over(const Expression& node) const {
    if (passes_over(node.kind())) return false;
    if constexpr (KeepsNodes<Pass>)
      return !pass_.keeps(node);
    else
      return true;
  }

  // ---- the list forms: each rewrites the list in its own storage, keeping length and order.
  // Strict forms stop at the first error (the caller drops the node); tolerant ones cannot fail.

  // Strict and tolerant loops over one element step.
  template <typename T, typename Step>
  Result<void> walk_list(std::vector<T>& items, Step&& step) {
    for (T& item : items)
      if (auto done = step(item); !done) return done;
    return {};
  }
  template <typename T, typename Step>
  void walk_list_tolerant(std::vector<T>& items, Step&& step) {
    for (T& item : items) step(item);
  }

  // A child walked with a copy kept: the copy takes its place when the walk fails.
  Expression walk_child_or_keep(Expression child) {
    walk_or_keep(child);
    return child;
  }
  void walk_or_keep(Expression& slot) {
    // A leaf the pass passes over comes back as it is: there is no failure to keep a copy for.
    if (walk_detail::kind_walk(slot.kind()).childless && passes_over(slot.kind())) return;
    if (!may_fail()) {
      (void)walk_guarded(slot);
      return;
    }
    // The copy is made only once the walk is about to touch the subtree (copy_kept): a subtree
    // whose nodes the pass all passes over or keeps is never copied.
    walk_detail::WalkStore& s = stacks_;
    s.kept.push_back({&slot, Expression()});
    ++s.uncopied;
    Result<void> done = walk_guarded(slot);
    const bool failed = !done;
    // A refusal is no failure to tolerate: the target lacks what the slot holds wherever it stands,
    // so the whole walk ends with it (after the rest of the tree, as a strict form would not).
    if (failed && !refusal_ && done.error().unsupported_feature()) refusal_ = std::move(done).error();
    // The slots opened inside this one are closed: its own is the last.
    const bool copied = s.uncopied == 0;
    if (!copied) --s.uncopied;
    Expression copy = std::move(s.kept.back().copy);
    const Expression* within = s.kept.back().within;
    s.kept.pop_back();
    if (failed && copied) slot = within ? within->clone() : std::move(copy);
  }

  // The pass on an ORDER BY item or a join, wrapped as a node of its own kind.
  template <Kind K>
  Result<Expression> offer_item_to_pass(PayloadOf<K> item) {
    return apply(Expression::make<K>(std::move(item)));
  }

  Result<void> walk_expressions(std::vector<Expression>& items) {
    return walk_list(items, [&](Expression& e) { return walk_guarded(e); });
  }
  void walk_ctes(std::vector<Cte>& items) {
    walk_list_tolerant(items, [&](Cte& c) { walk_or_keep(c.this_); });
  }
  Result<void> walk_lateral_views(std::vector<LateralView>& items) {
    return walk_list(items, [&](LateralView& v) { return walk_guarded(v.this_); });
  }
  // CASE branches: condition and result each keep their old form on their own.
  void walk_condition_results(std::vector<std::pair<Expression, Expression>>& items) {
    walk_list_tolerant(items, [&](std::pair<Expression, Expression>& p) {
      walk_or_keep(p.first);
      walk_or_keep(p.second);
    });
  }
  void walk_assignments(std::vector<std::pair<Identifier, Expression>>& items) {
    walk_list_tolerant(items, [&](std::pair<Identifier, Expression>& p) { walk_or_keep(p.second); });
  }
  Result<void> walk_key_values(std::vector<std::pair<Expression, Expression>>& items) {
    return walk_list(items, [&](std::pair<Expression, Expression>& p) -> Result<void> {
      if (auto k = walk_guarded(p.first); !k) return k;
      return walk_guarded(p.second);
    });
  }
  // ORDER BY of a query, its named windows and WITHIN GROUP: an item the pass fails on or turns
  // into another kind stays as it was after its expression was rewritten.
  void walk_order_lenient(std::vector<Ordered>& items) {
    walk_list_tolerant(items, [&](Ordered& item) {
      walk_or_keep(item.this_);
      // The copy would come back as it went.
      if (passes_over(Kind::Ordered)) return;
      if constexpr (KeepsNodes<Pass>) {
        // An item the pass keeps would come back as it went: it is tested before it is copied.
        Expression wrapped = Expression::make<Kind::Ordered>(std::move(item));
        const bool kept = pass_.keeps(std::as_const(wrapped));
        item = std::move(wrapped.template get<Kind::Ordered>());
        if (kept) return;
      }
      auto answer = offer_item_to_pass<Kind::Ordered>(walk_detail::deep_copy(item));
      if (answer && answer->is(Kind::Ordered)) item = std::move(answer->template get<Kind::Ordered>());
    });
  }
  // ORDER BY of a window call.
  Result<void> walk_order_strict(std::vector<Ordered>& items) {
    return walk_list(items, [&](Ordered& item) -> Result<void> {
      if (auto t = walk_guarded(item.this_); !t) return t;
      // A passed-over item would come back as it went.
      if (passes_over(Kind::Ordered)) return {};
      stacks_.copy_kept();
      auto answer = offer_item_to_pass<Kind::Ordered>(std::move(item));
      if (!answer) return unexpected(std::move(answer).error());
      if (!answer->is(Kind::Ordered)) return unexpected(walk_detail::non_ordered_answer());
      item = std::move(answer->template get<Kind::Ordered>());
      return {};
    });
  }
  // The joins of a SELECT: the joined source, then ON, then the join itself to the pass.
  Result<void> walk_joins(std::vector<Join>& items) {
    return walk_list(items, [&](Join& j) -> Result<void> {
      if (auto t = walk_guarded(j.this_); !t) return t;
      if (j.on)
        if (auto on = walk_guarded(*j.on); !on) return on;
      if (passes_over(Kind::Join)) return {};
      stacks_.copy_kept();
      auto answer = offer_item_to_pass<Kind::Join>(std::move(j));
      if (!answer) return unexpected(std::move(answer).error());
      if (!answer->is(Kind::Join)) return unexpected(walk_detail::non_join_answer());
      j = std::move(answer->template get<Kind::Join>());
      return {};
    });
  }

 private:
  using Answer = std::remove_cvref_t<std::invoke_result_t<Pass&, Expression>>;
  static constexpr bool kRuleCanFail = walk_detail::IsResult<Answer>::value;

  using Op = walk_detail::WalkOp;
  using Task = walk_detail::WalkTask;
  using MatchStep = walk_detail::MatchStep;

  // The walk of a subtree on the work stacks, which every nested walk of this one shares above
  // its own base. It and the steps below stay out of line: the list forms re-enter the walk, so
  // their frames are paid per level of such nesting.
  [[gnu::noinline]] Result<void> walk_on_stacks(Expression& slot);
  Result<void> run_task(const Task& task);
  // Pushes the task of a node of the walk's own kinds, then the visits of its children.
  [[gnu::noinline]] void take_apart(Expression& node);
  [[gnu::noinline]] Result<void> complete_select(const Task& task);

  [[gnu::always_inline]] void push_visit(Expression& slot) {
    // A node with nothing below it that the pass passes over has nothing to be done.
    const Kind k = slot.kind();
    if (walk_detail::kind_walk(k).childless && passes_over(k)) return;
    push_task(Op::Visit, slot);
  }
  void push_visits(std::vector<Expression>& items) {
    for (std::size_t i = items.size(); i-- > 0;) push_visit(items[i]);
  }
  // The pass's turn at a node whose children are pushed next; none for a kind it passes over.
  void push_apply(Expression& node) {
    if (!passes_over(node.kind())) {
      push_task(Op::Apply, node);
    } else if constexpr (Shape.watchable) {
      if (watch_ && watch_->judges(node.kind())) push_task(Op::Judge, node);
    }
  }
  [[gnu::always_inline]] void push_task(Op op, Expression& slot) {
    Task t;
    t.op = op;
    if constexpr (Shape.watchable) t.mark = changes_;
    t.slot = &slot;
    store_.get().push(t);
  }

  struct StepCollector;
  template <typename T>
  static Result<void> run_list(void* walk, void* slot, ChildRewrite how);
  template <Kind K, typename Slot>
  static Result<void> run_wrapped(void* walk, void* slot, ChildRewrite);

  // Where a rule's answer notes a change: the walk's own flag, or for a walk that can be watched
  // a flag of this answer alone, which note_change then reads.
  bool& changes_flag() {
    if constexpr (Shape.watchable) {
      answer_changed_ = false;
      return answer_changed_;
    } else {
      return changed_;
    }
  }
  void note_change(bool now, const Expression& answer) {
    if constexpr (Shape.watchable) {
      if (!now) return;
      changed_ = true;
      ++changes_;
      if (watch_) watch_->built(answer);
    }
  }
  // A node's last step: the pass, then the watch re-judges the node when something below it
  // changed.
  Result<void> finish(const Task& task, Expression& node) {
    if constexpr (Shape.watchable) {
      if (auto done = apply_in_place(node); !done) return done;
      judge(task, node);
      return {};
    } else {
      return apply_in_place(node);
    }
  }
  void judge(const Task& task, const Expression& node) {
    if constexpr (Shape.watchable)
      if (watch_ && task.mark != changes_ && watch_->judges(node.kind())) watch_->above(node);
  }

  // Pushes a matcher node's task, then its row's steps as tasks: the steps run in row order, each
  // once the children before it are done.
  [[gnu::noinline]] void open_match(Expression& node);

  Pass& pass_;
  bool changed_ = false;
  // The first refusal a tolerant slot met: the walk ends with it once the tree is walked.
  std::optional<Error> refusal_;
  bool answer_changed_ = false;
  std::uint32_t changes_ = 0;
  WalkWatch* watch_ = nullptr;
  walk_detail::StoreLease store_;
  walk_detail::WalkStore& stacks_ = store_.get();
};

// ------------------------------------------------------------------ the main walk

template <typename Pass, WalkShape Shape>
Result<void> RewriteWalk<Pass, Shape>::walk_in_place(Expression& slot) {
  // A node with nothing for the stacks needs no stacks.
  if (walk_detail::kind_walk(slot.kind()).childless) return apply_in_place(slot);
  return walk_on_stacks(slot);
}

template <typename Pass, WalkShape Shape>
Result<void> RewriteWalk<Pass, Shape>::walk_on_stacks(Expression& slot) {
  // Room for a statement of a few clauses, so that the stack does not grow step by step.
  const std::size_t base = stacks_.top;
  push_visit(slot);
  while (stacks_.top > base) {
    const Task task = stacks_.tasks[--stacks_.top];
    if (auto done = run_task(task); !done) {
      // The walk that re-entered this one goes on: this walk's tasks end here.
      stacks_.top = base;
      return done;
    }
  }
  return {};
}

template <typename Pass, WalkShape Shape>
Result<void> RewriteWalk<Pass, Shape>::run_task(const Task& task) {
  switch (task.op) {
    case Op::Visit: {
      Expression& node = *static_cast<Expression*>(task.slot);
      const walk_detail::KindWalk kw = walk_detail::kind_walk(node.kind());
      if (kw.childless) return apply_in_place(node);
      if (kw.step == WalkStep::Matcher)
        open_match(node);
      else
        take_apart(node);
      return {};
    }
    case Op::Apply: return finish(task, *static_cast<Expression*>(task.slot));
    case Op::Judge: judge(task, *static_cast<Expression*>(task.slot)); return {};
    case Op::Cast: {
      Expression& node = *static_cast<Expression*>(task.slot);
      Cast* cast = walk_detail::kind_walk(node.kind()).step == WalkStep::Cast ? node.get_as<Cast>() : nullptr;
      if (!cast) return unexpected(walk_detail::internal("unexpected cast transform task"));
      // A pass that passes over types would give every one back as it went.
      if (!passes_over(Kind::DataType)) {
        stacks_.copy_kept();
        auto to = walk_data_type(std::move(cast->to));
        if (!to) return unexpected(std::move(to).error());
        cast->to = std::move(*to);
      }
      return finish(task, node);
    }
    case Op::SetOp: {
      Expression& node = *static_cast<Expression*>(task.slot);
      auto slots = walk_detail::set_op_children(node);
      if (!slots.left) return unexpected(walk_detail::internal("unexpected set-op transform task"));
      if (*slots.with) walk_ctes((*slots.with)->ctes);
      return finish(task, node);
    }
    case Op::Select: return complete_select(task);
    case Op::FromRecord: {
      auto& from = *static_cast<std::optional<From>*>(task.slot);
      if (passes_over(Kind::From)) return {};
      stacks_.copy_kept();
      auto out = apply(Expression::make<Kind::From>(std::move(*from)));
      if (!out) return unexpected(std::move(out).error());
      if (out->is(Kind::From)) {
        *from = std::move(out->template get<Kind::From>());
      } else {
        from.reset();
        stacks_.tasks[task.owner].bad_from = true;
      }
      return {};
    }
    case Op::Run: return task.run(this, task.slot, task.how);
  }
  return unexpected(walk_detail::internal("unexpected transform task"));
}

template <typename Pass, WalkShape Shape>
void RewriteWalk<Pass, Shape>::take_apart(Expression& node) {
  switch (walk_detail::kind_walk(node.kind()).step) {
    case WalkStep::Leaf:
    case WalkStep::Matcher: return;  // rewritten where they are met
    case WalkStep::Binary: {
      auto slots = walk_detail::binary_children(node);
      push_apply(node);
      push_visit(*slots.right);
      push_visit(*slots.left);
      return;
    }
    case WalkStep::SetOp: {
      auto slots = walk_detail::set_op_children(node);
      push_task(Op::SetOp, node);
      push_visit(*slots.right);
      push_visit(*slots.left);
      return;
    }
    case WalkStep::Unary:
      push_apply(node);
      push_visit(*walk_detail::unary_child(node));
      return;
    case WalkStep::Cast:
      push_task(Op::Cast, node);
      push_visit(node.get_as<Cast>()->this_);
      return;
    case WalkStep::List:
      push_apply(node);
      push_visits(*walk_detail::list_children(node));
      return;
    case WalkStep::From:
      push_apply(node);
      push_visits(node.get<Kind::From>().expressions);
      return;
    case WalkStep::Select: {
      Select& s = node.get<Kind::Select>();
      const std::size_t owner = stacks_.top;
      push_task(Op::Select, node);
      // Pushed last first: the parts are rewritten as projection, FROM, WHERE, GROUP BY, HAVING,
      // QUALIFY.
      if (s.qualify) push_visit(s.qualify->this_);
      if (s.having) push_visit(s.having->this_);
      if (s.group_by) push_visits(s.group_by->expressions);
      if (s.where_clause) push_visit(s.where_clause->this_);
      if (s.from) {
        Task from;
        from.op = Op::FromRecord;
        from.owner = owner;
        from.slot = &s.from;
        stacks_.push(from);
        push_visits(s.from->expressions);
      }
      push_visits(s.expressions);
      return;
    }
  }
}

template <typename Pass, WalkShape Shape>
Result<void> RewriteWalk<Pass, Shape>::complete_select(const Task& task) {
  Expression& node = *static_cast<Expression*>(task.slot);
  if (task.bad_from) return unexpected(walk_detail::internal("expected FROM expression result"));
  Select& s = node.get<Kind::Select>();
  if (auto joined = walk_joins(s.joins); !joined) return unexpected(std::move(joined).error());
  if (auto views = walk_lateral_views(s.lateral_views); !views) return unexpected(std::move(views).error());
  if (s.with) walk_ctes(s.with->ctes);
  if (s.order_by) walk_order_lenient(s.order_by->expressions);
  if (s.windows)
    for (NamedWindow& w : *s.windows) walk_order_lenient(w.spec.order_by);
  return finish(task, node);
}

// ------------------------------------------------------------------ the child matcher

// Collects a node's row as steps, pointing into its payload, which stays where it is while the
// node waits in its slot.
template <typename Pass, WalkShape Shape>
struct RewriteWalk<Pass, Shape>::StepCollector {
  std::vector<MatchStep>& steps;

  bool child(const char*, Expression& c) {
    steps.push_back({ChildRewrite::Walk, &c, nullptr});
    return true;
  }
  template <typename T>
  bool list(ChildRewrite how, const char*, std::vector<T>& items) {
    if constexpr (std::is_same_v<T, Expression>)
      steps.push_back({ChildRewrite::Expressions, &items, nullptr});
    else
      steps.push_back({how, &items, &RewriteWalk::template run_list<T>});
    return true;
  }
  template <Kind K, typename Slot>
  bool wrapped(const char*, Slot& record) {
    steps.push_back({ChildRewrite::Wrap, &record, &RewriteWalk::template run_wrapped<K, Slot>});
    return true;
  }
};

template <typename Pass, WalkShape Shape>
template <typename T>
Result<void> RewriteWalk<Pass, Shape>::run_list(void* walk, void* slot, ChildRewrite how) {
  RewriteWalk& w = *static_cast<RewriteWalk*>(walk);
  auto& items = *static_cast<std::vector<T>*>(slot);
  if constexpr (std::is_same_v<T, Cte>) {
    w.walk_ctes(items);
    return {};
  } else if constexpr (std::is_same_v<T, LateralView>) {
    return w.walk_lateral_views(items);
  } else if constexpr (std::is_same_v<T, Ordered>) {
    if (how == ChildRewrite::OrderStrict) return w.walk_order_strict(items);
    w.walk_order_lenient(items);
    return {};
  } else if constexpr (std::is_same_v<T, std::pair<Identifier, Expression>>) {
    w.walk_assignments(items);
    return {};
  } else {
    static_assert(std::is_same_v<T, std::pair<Expression, Expression>>, "no list rewrite for this element");
    if (how == ChildRewrite::KeyValues) return w.walk_key_values(items);
    w.walk_condition_results(items);
    return {};
  }
}

// A nested record walked as a node of its kind; an answer of another kind empties the slot.
template <typename Pass, WalkShape Shape>
template <Kind K, typename Slot>
Result<void> RewriteWalk<Pass, Shape>::run_wrapped(void* walk, void* slot, ChildRewrite) {
  RewriteWalk& w = *static_cast<RewriteWalk*>(walk);
  Slot& record = *static_cast<Slot*>(slot);
  w.stacks_.copy_kept();
  Expression wrapped = Expression::make<K>(std::move(*record));
  if (auto done = w.walk_guarded(wrapped); !done) return done;
  if (wrapped.is(K))
    record = std::move(wrapped.template get<K>());
  else
    record = std::nullopt;
  return {};
}

template <typename Pass, WalkShape Shape>
void RewriteWalk<Pass, Shape>::open_match(Expression& node) {
  std::vector<MatchStep>& steps = stacks_.steps;
  steps.clear();
  StepCollector collect{steps};
  rewrite_children(node, collect);
  push_apply(node);
  for (std::size_t i = steps.size(); i-- > 0;) {
    const MatchStep& step = steps[i];
    if (step.how == ChildRewrite::Walk) {
      push_visit(*static_cast<Expression*>(step.slot));
    } else if (step.how == ChildRewrite::Expressions) {
      push_visits(*static_cast<std::vector<Expression>*>(step.slot));
    } else {
      Task run;
      run.op = Op::Run;
      run.how = step.how;
      run.run = step.run;
      run.slot = step.slot;
      stacks_.push(run);
    }
  }
}

template <typename Pass, WalkShape Shape>
Result<Expression> RewriteWalk<Pass, Shape>::walk_children(Expression node) {
  if (rewrite_row(node.kind()).empty()) return apply(std::move(node));
  return walk(std::move(node));
}

// ------------------------------------------------------------------ the data-type rewrite

template <typename Pass, WalkShape Shape>
Result<DataType> RewriteWalk<Pass, Shape>::walk_data_type(DataType type) {
  // Nested types nest as deep as the text does.
  return maybe_grow([&]() -> Result<DataType> {
    auto answer = apply(Expression::make<Kind::DataType>(std::move(type)));
    if (!answer) return unexpected(std::move(answer).error());
    if (!answer->is(Kind::DataType)) return walk_detail::unknown_type();
    DataType out = std::move(answer->template get<Kind::DataType>());
    std::optional<Error> failed;
    walk_detail::each_member_type(out, [&](DataType& member) {
      auto t = walk_data_type(std::move(member));
      if (!t) {
        failed = std::move(t).error();
        return false;
      }
      member = std::move(*t);
      return true;
    });
    if (failed) return unexpected(std::move(*failed));
    return out;
  });
}

// ------------------------------------------------------------------ entries

template <typename Pass>
Result<Expression> rewrite_walk(Expression root, Pass&& pass) {
  RewriteWalk<std::remove_reference_t<Pass>> w(pass);
  return w.maybe_grow_walk(std::move(root));
}

// The same, telling `changed` whether any rule answered other than "unchanged": false means the
// tree is as it came.
template <typename Pass>
Result<Expression> rewrite_walk(Expression root, Pass&& pass, bool& changed) {
  RewriteWalk<std::remove_reference_t<Pass>> w(pass);
  auto out = w.maybe_grow_walk(std::move(root));
  changed = w.changed();
  return out;
}

// The same, with `watch`, when set, told of each changed answer and of the nodes above it.
template <typename Pass>
Result<Expression> rewrite_walk(Expression root, Pass&& pass, bool& changed, WalkWatch* watch) {
  RewriteWalk<std::remove_reference_t<Pass>, kWatchableWalk> w(pass);
  w.watch(watch);
  auto out = w.maybe_grow_walk(std::move(root));
  changed = w.changed();
  return out;
}

template <typename Pass>
Result<DataType> rewrite_data_type(DataType type, Pass&& pass) {
  RewriteWalk<std::remove_reference_t<Pass>> w(pass);
  return w.walk_data_type(std::move(type));
}

}  // namespace vernatic
