// The rewrite walk as it was before nodes were rewritten in their slots: each node moved out
// onto the work stacks and back. Kept for tests that compare the two walks on the same passes.
#pragma once

#include "sql/pipeline/kit/walk.hpp"

namespace vernatic::walk_reference {

template <typename Pass, WalkShape Shape = WalkShape{}>
class RewriteWalk {
 public:
  explicit RewriteWalk(Pass& pass) noexcept : pass_(pass) {}

  // The stack guard: walks the subtree in place while 1 MiB of stack is left, else on a new
  // 8 MiB segment. Every re-entry of the walk goes through it.
  Result<Expression> maybe_grow_walk(Expression node) {
    return maybe_grow([&] { return walk(std::move(node)); });
  }

  // The main walk of one subtree.
  Result<Expression> walk(Expression node);

  // The child matcher on one node: its row of children, then the pass.
  Result<Expression> walk_children(Expression node);

  // The data-type rewrite: the type wrapped as a DataType node to the pass, then the element,
  // inner, key, value and field types of the answer. An answer of another kind gives unknown_type().
  Result<DataType> walk_data_type(DataType type);

  // The pass on one node.
  Result<Expression> apply(Expression node) {
    if (passes_over(node.kind())) return node;
    return std::invoke(pass_, std::move(node));
  }
  bool passes_over(Kind k) const {
    if constexpr (PassesOverKinds<Pass>)
      return pass_.passes_over(k);
    else
      return false;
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
    // A leaf the pass passes over comes back as it is: there is no failure to keep a copy for.
    if (walk_step(child.kind()) == WalkStep::Leaf && passes_over(child.kind())) return child;
    Expression kept = child.clone();
    auto out = maybe_grow_walk(std::move(child));
    return out ? std::move(*out) : std::move(kept);
  }

  // The pass on an ORDER BY item or a join, wrapped as a node of its own kind.
  template <Kind K>
  Result<Expression> offer_item_to_pass(PayloadOf<K> item) {
    return apply(Expression::make<K>(std::move(item)));
  }

  Result<void> walk_expressions(std::vector<Expression>& items) {
    return walk_list(items, [&](Expression& e) { return put_back(e, maybe_grow_walk(std::move(e))); });
  }
  void walk_ctes(std::vector<Cte>& items) {
    walk_list_tolerant(items, [&](Cte& c) { c.this_ = walk_child_or_keep(std::move(c.this_)); });
  }
  Result<void> walk_lateral_views(std::vector<LateralView>& items) {
    return walk_list(items, [&](LateralView& v) { return put_back(v.this_, maybe_grow_walk(std::move(v.this_))); });
  }
  // CASE branches: condition and result each keep their old form on their own.
  void walk_condition_results(std::vector<std::pair<Expression, Expression>>& items) {
    walk_list_tolerant(items, [&](std::pair<Expression, Expression>& p) {
      p.first = walk_child_or_keep(std::move(p.first));
      p.second = walk_child_or_keep(std::move(p.second));
    });
  }
  void walk_assignments(std::vector<std::pair<Identifier, Expression>>& items) {
    walk_list_tolerant(items, [&](std::pair<Identifier, Expression>& p) {
      p.second = walk_child_or_keep(std::move(p.second));
    });
  }
  Result<void> walk_key_values(std::vector<std::pair<Expression, Expression>>& items) {
    return walk_list(items, [&](std::pair<Expression, Expression>& p) -> Result<void> {
      if (auto k = put_back(p.first, maybe_grow_walk(std::move(p.first))); !k) return k;
      return put_back(p.second, maybe_grow_walk(std::move(p.second)));
    });
  }
  // ORDER BY of a query, its named windows and WITHIN GROUP: an item the pass fails on or turns
  // into another kind stays as it was after its expression was rewritten.
  void walk_order_lenient(std::vector<Ordered>& items) {
    walk_list_tolerant(items, [&](Ordered& item) {
      item.this_ = walk_child_or_keep(std::move(item.this_));
      // The copy would come back as it went.
      if (passes_over(Kind::Ordered)) return;
      auto answer = offer_item_to_pass<Kind::Ordered>(walk_detail::deep_copy(item));
      if (answer && answer->is(Kind::Ordered)) item = std::move(answer->template get<Kind::Ordered>());
    });
  }
  // ORDER BY of a window call.
  Result<void> walk_order_strict(std::vector<Ordered>& items) {
    return walk_list(items, [&](Ordered& item) -> Result<void> {
      if (auto t = put_back(item.this_, maybe_grow_walk(std::move(item.this_))); !t) return t;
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
      if (auto t = put_back(j.this_, maybe_grow_walk(std::move(j.this_))); !t) return t;
      if (j.on)
        if (auto on = put_back(*j.on, maybe_grow_walk(std::move(*j.on))); !on) return on;
      auto answer = offer_item_to_pass<Kind::Join>(std::move(j));
      if (!answer) return unexpected(std::move(answer).error());
      if (!answer->is(Kind::Join)) return unexpected(walk_detail::non_join_answer());
      j = std::move(answer->template get<Kind::Join>());
      return {};
    });
  }

 private:
  enum class Op : std::uint8_t { Visit, Unary, Binary, Cast, List, From, Select, SetOp, Match };
  // Presence flags of the clauses a SELECT task took out.
  static constexpr std::uint8_t kFrom = 1, kWhere = 2, kHaving = 4, kQualify = 8;

  // One work item: a node to visit, or a node whose walked children are out, waiting for their
  // results (n of them for a list; n projection and k GROUP BY items for a SELECT).
  struct Task {
    Op op;
    std::uint8_t flags = 0;
    std::size_t n = 0;
    std::size_t k = 0;
    Expression node;
  };

  static Result<void> put_back(Expression& slot, Result<Expression> r) {
    if (!r) return unexpected(std::move(r).error());
    slot = std::move(*r);
    return {};
  }

  // The walk of a subtree on the work stacks. It and the steps below stay out of line: the list
  // forms re-enter the walk, so their frames are paid per level of such nesting.
  [[gnu::noinline]] Result<Expression> walk_on_stacks(Expression node);
  // Takes a node of the walk's own kinds apart: its task, then the visits of its children.
  [[gnu::noinline]] void take_apart(Expression node, std::vector<Task>& tasks);
  // Puts the results back into a task's node and hands the node to the pass.
  [[gnu::noinline]] Result<Expression> complete(Task& task, std::vector<Expression>& results);
  [[gnu::noinline]] Result<Expression> complete_select(Task& task, std::vector<Expression>& results);

  // One step of a matcher row: a child or a strict expression list walked on the stacks, or a
  // list form or nested record rewritten in place by `run` (through the stack guard).
  struct MatchStep {
    ChildRewrite how;
    void* slot;
    Result<void> (*run)(RewriteWalk&, void* slot, ChildRewrite how);
  };
  // The open matcher nodes, innermost last: their steps, the next one, and the slot waiting for
  // the result (or results) of the children on the stacks.
  struct MatchFrame {
    std::vector<MatchStep> steps;
    std::size_t next = 0;
    Expression* waiting_child = nullptr;
    std::vector<Expression>* waiting_list = nullptr;
    std::size_t waiting_count = 0;
  };
  // The frames of one walk on the stacks; a closed frame keeps its step storage for the next.
  struct MatchFrames {
    std::vector<MatchFrame> all;
    std::size_t open = 0;
    MatchFrame& top() { return all[open - 1]; }
    MatchFrame& push() {
      if (open == all.size()) {
        all.emplace_back();
        return all[open++];
      }
      MatchFrame& f = all[open++];
      f.steps.clear();
      f.next = 0;
      f.waiting_child = nullptr;
      f.waiting_list = nullptr;
      f.waiting_count = 0;
      return f;
    }
    void pop() { --open; }
  };
  struct StepCollector;
  template <typename T>
  static Result<void> run_list(RewriteWalk& w, void* slot, ChildRewrite how);
  template <Kind K, typename Slot>
  static Result<void> run_wrapped(RewriteWalk& w, void* slot, ChildRewrite);

  // Opens a matcher node (its steps collected into a new frame), or goes on with the open one on
  // top; pushes its task back while children are on the stacks, else the pass's answer.
  [[gnu::noinline]] Result<void> open_match(Expression node, MatchFrames& frames,
                                            std::vector<Task>& tasks, std::vector<Expression>& results);
  [[gnu::noinline]] Result<void> advance_match(Expression node, MatchFrames& frames,
                                               std::vector<Task>& tasks, std::vector<Expression>& results);

  Pass& pass_;
};

// ------------------------------------------------------------------ the main walk

template <typename Pass, WalkShape Shape>
Result<Expression> RewriteWalk<Pass, Shape>::walk(Expression node) {
  // A node with nothing for the stacks needs no stacks.
  switch (walk_step(node.kind())) {
    case WalkStep::Leaf: return apply(std::move(node));
    case WalkStep::Matcher:
      if (rewrite_row(node.kind()).empty()) return apply(std::move(node));
      break;
    default: break;
  }
  return walk_on_stacks(std::move(node));
}

template <typename Pass, WalkShape Shape>
Result<Expression> RewriteWalk<Pass, Shape>::walk_on_stacks(Expression node) {
  std::vector<Task> tasks;
  std::vector<Expression> results;
  MatchFrames frames;
  // Room for a statement of a few clauses, so that the stacks do not grow step by step.
  tasks.reserve(32);
  results.reserve(16);
  tasks.push_back(Task{Op::Visit, 0, 0, 0, std::move(node)});
  while (!tasks.empty()) {
    Task task = std::move(tasks.back());
    tasks.pop_back();
    if (task.op == Op::Visit || task.op == Op::Match) {
      const WalkStep step = walk_step(task.node.kind());
      if (task.op == Op::Match || (step == WalkStep::Matcher && !rewrite_row(task.node.kind()).empty())) {
        auto done = task.op == Op::Match ? advance_match(std::move(task.node), frames, tasks, results)
                                         : open_match(std::move(task.node), frames, tasks, results);
        if (!done) return unexpected(std::move(done).error());
        continue;
      }
      if (step != WalkStep::Leaf && step != WalkStep::Matcher) {
        take_apart(std::move(task.node), tasks);
        continue;
      }
      if (passes_over(task.node.kind())) {
        results.push_back(std::move(task.node));
        continue;
      }
      auto out = apply(std::move(task.node));
      if (!out) return out;
      results.push_back(std::move(*out));
      continue;
    }
    auto rebuilt = complete(task, results);
    if (!rebuilt) return rebuilt;
    results.push_back(std::move(*rebuilt));
  }
  if (results.size() != 1) return unexpected(walk_detail::internal("unexpected transform result stack size"));
  return std::move(results.back());
}

template <typename Pass, WalkShape Shape>
void RewriteWalk<Pass, Shape>::take_apart(Expression node, std::vector<Task>& tasks) {
  // The items move out and their slots wait, emptied, in the node's list for the results.
  auto push_visits = [&](std::vector<Expression>& items) {
    for (std::size_t i = items.size(); i-- > 0;) tasks.push_back(Task{Op::Visit, 0, 0, 0, std::move(items[i])});
  };
  auto push_visit = [&](Expression e) { tasks.push_back(Task{Op::Visit, 0, 0, 0, std::move(e)}); };
  switch (walk_step(node.kind())) {
    case WalkStep::Leaf:
    case WalkStep::Matcher: return;  // rewritten where they are met
    case WalkStep::Binary:
    case WalkStep::SetOp: {
      Expression* l;
      Expression* r;
      if (walk_step(node.kind()) == WalkStep::Binary) {
        auto slots = walk_detail::binary_children(node);
        l = slots.left;
        r = slots.right;
      } else {
        auto slots = walk_detail::set_op_children(node);
        l = slots.left;
        r = slots.right;
      }
      Expression left = std::move(*l);
      Expression right = std::move(*r);
      const Op op = walk_step(node.kind()) == WalkStep::Binary ? Op::Binary : Op::SetOp;
      tasks.push_back(Task{op, 0, 0, 0, std::move(node)});
      push_visit(std::move(right));
      push_visit(std::move(left));
      return;
    }
    case WalkStep::Unary: {
      Expression child = std::move(*walk_detail::unary_child(node));
      tasks.push_back(Task{Op::Unary, 0, 0, 0, std::move(node)});
      push_visit(std::move(child));
      return;
    }
    case WalkStep::Cast: {
      Expression child = std::move(node.get_as<Cast>()->this_);
      tasks.push_back(Task{Op::Cast, 0, 0, 0, std::move(node)});
      push_visit(std::move(child));
      return;
    }
    case WalkStep::List: {
      // The payload stays where it is while the node waits in its task.
      std::vector<Expression>& items = *walk_detail::list_children(node);
      tasks.push_back(Task{Op::List, 0, items.size(), 0, std::move(node)});
      push_visits(items);
      return;
    }
    case WalkStep::From: {
      // The FROM record is made anew when its items are back.
      std::vector<Expression> items = std::move(node.get<Kind::From>().expressions);
      tasks.push_back(Task{Op::From, 0, items.size(), 0, Expression()});
      push_visits(items);
      return;
    }
    case WalkStep::Select: {
      Select& s = node.get<Kind::Select>();
      std::vector<Expression>& projection = s.expressions;
      std::uint8_t flags = 0;
      std::vector<Expression> from_items;
      if (s.from) {
        flags |= kFrom;
        from_items = std::move(s.from->expressions);
        s.from.reset();
      }
      Expression where, having, qualify;
      if (s.where_clause) {
        flags |= kWhere;
        where = std::move(s.where_clause->this_);
      }
      std::vector<Expression> no_group;
      std::vector<Expression>& group = s.group_by ? s.group_by->expressions : no_group;
      if (s.having) {
        flags |= kHaving;
        having = std::move(s.having->this_);
      }
      if (s.qualify) {
        flags |= kQualify;
        qualify = std::move(s.qualify->this_);
      }
      tasks.push_back(Task{Op::Select, flags, projection.size(), group.size(), std::move(node)});
      // Pushed last first: the parts are rewritten as projection, FROM, WHERE, GROUP BY, HAVING,
      // QUALIFY.
      if (flags & kQualify) push_visit(std::move(qualify));
      if (flags & kHaving) push_visit(std::move(having));
      push_visits(group);
      if (flags & kWhere) push_visit(std::move(where));
      if (flags & kFrom) {
        tasks.push_back(Task{Op::From, 0, from_items.size(), 0, Expression()});
        push_visits(from_items);
      }
      push_visits(projection);
      return;
    }
  }
}

template <typename Pass, WalkShape Shape>
Result<Expression> RewriteWalk<Pass, Shape>::complete(Task& task, std::vector<Expression>& results) {
  using walk_detail::internal;
  Expression& node = task.node;
  switch (task.op) {
    case Op::Visit:
    case Op::Match: break;
    case Op::Unary: {
      Expression* slot = walk_detail::unary_child(node);
      if (!slot) return unexpected(internal("unexpected unary transform task"));
      if (results.empty()) return unexpected(internal("transform stack underflow"));
      *slot = std::move(results.back());
      results.pop_back();
      return apply(std::move(node));
    }
    case Op::Binary: {
      auto slots = walk_detail::binary_children(node);
      if (!slots.left) return unexpected(internal("unexpected binary transform task"));
      if (results.size() < 2) return unexpected(internal("transform result stack underflow"));
      *slots.right = std::move(results.back());
      results.pop_back();
      *slots.left = std::move(results.back());
      results.pop_back();
      return apply(std::move(node));
    }
    case Op::Cast: {
      Cast* cast = walk_step(node.kind()) == WalkStep::Cast ? node.get_as<Cast>() : nullptr;
      if (!cast) return unexpected(internal("unexpected cast transform task"));
      if (results.empty()) return unexpected(internal("transform stack underflow"));
      cast->this_ = std::move(results.back());
      results.pop_back();
      auto to = walk_data_type(std::move(cast->to));
      if (!to) return unexpected(std::move(to).error());
      cast->to = std::move(*to);
      return apply(std::move(node));
    }
    case Op::List: {
      std::vector<Expression>* list = walk_detail::list_children(node);
      if (!list) return unexpected(internal("unexpected list transform task"));
      if (results.size() < task.n || list->size() != task.n)
        return unexpected(internal("transform result stack underflow"));
      walk_detail::put_last(*list, results, task.n);
      return apply(std::move(node));
    }
    case Op::From: {
      if (results.size() < task.n) return unexpected(internal("transform result stack underflow"));
      From from;
      from.expressions = walk_detail::take_last(results, task.n);
      return apply(Expression::make<Kind::From>(std::move(from)));
    }
    case Op::Select: return complete_select(task, results);
    case Op::SetOp: {
      auto slots = walk_detail::set_op_children(node);
      if (!slots.left) return unexpected(internal("unexpected set-op transform task"));
      if (results.size() < 2) return unexpected(internal("transform result stack underflow"));
      *slots.right = std::move(results.back());
      results.pop_back();
      *slots.left = std::move(results.back());
      results.pop_back();
      if (*slots.with) walk_ctes((*slots.with)->ctes);
      return apply(std::move(node));
    }
  }
  return unexpected(internal("unexpected transform task"));
}

template <typename Pass, WalkShape Shape>
Result<Expression> RewriteWalk<Pass, Shape>::complete_select(Task& task, std::vector<Expression>& results) {
  using walk_detail::internal;
  Select& s = task.node.template get<Kind::Select>();
  auto pop_one = [&](Expression& slot) -> bool {
    if (results.empty()) return false;
    slot = std::move(results.back());
    results.pop_back();
    return true;
  };
  if ((task.flags & kQualify) && s.qualify && !pop_one(s.qualify->this_))
    return unexpected(internal("transform stack underflow"));
  if ((task.flags & kHaving) && s.having && !pop_one(s.having->this_))
    return unexpected(internal("transform stack underflow"));
  if (task.k != 0 && s.group_by) {
    if (results.size() < task.k || s.group_by->expressions.size() != task.k)
      return unexpected(internal("transform result stack underflow"));
    walk_detail::put_last(s.group_by->expressions, results, task.k);
  }
  if ((task.flags & kWhere) && s.where_clause && !pop_one(s.where_clause->this_))
    return unexpected(internal("transform stack underflow"));
  if (task.flags & kFrom) {
    Expression from;
    if (!pop_one(from)) return unexpected(internal("transform stack underflow"));
    if (!from.is(Kind::From)) return unexpected(internal("expected FROM expression result"));
    s.from = std::move(from.get<Kind::From>());
  }
  if (results.size() < task.n || s.expressions.size() != task.n)
    return unexpected(internal("transform result stack underflow"));
  walk_detail::put_last(s.expressions, results, task.n);

  if (auto joined = walk_joins(s.joins); !joined) return unexpected(std::move(joined).error());
  if (auto views = walk_lateral_views(s.lateral_views); !views) return unexpected(std::move(views).error());
  if (s.with) walk_ctes(s.with->ctes);
  if (s.order_by) walk_order_lenient(s.order_by->expressions);
  if (s.windows)
    for (NamedWindow& w : *s.windows) walk_order_lenient(w.spec.order_by);
  return apply(std::move(task.node));
}

// ------------------------------------------------------------------ the child matcher

// Collects a node's row as steps, pointing into its payload, which stays where it is while the
// node waits in its task.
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
Result<void> RewriteWalk<Pass, Shape>::run_list(RewriteWalk& w, void* slot, ChildRewrite how) {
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
Result<void> RewriteWalk<Pass, Shape>::run_wrapped(RewriteWalk& w, void* slot, ChildRewrite) {
  Slot& record = *static_cast<Slot*>(slot);
  auto out = w.maybe_grow_walk(Expression::make<K>(std::move(*record)));
  if (!out) return unexpected(std::move(out).error());
  if (out->is(K))
    record = std::move(out->template get<K>());
  else
    record = std::nullopt;
  return {};
}

template <typename Pass, WalkShape Shape>
Result<void> RewriteWalk<Pass, Shape>::open_match(Expression node, MatchFrames& frames,
                                                  std::vector<Task>& tasks, std::vector<Expression>& results) {
  StepCollector collect{frames.push().steps};
  rewrite_children(node, collect);
  return advance_match(std::move(node), frames, tasks, results);
}

template <typename Pass, WalkShape Shape>
Result<void> RewriteWalk<Pass, Shape>::advance_match(Expression node, MatchFrames& frames,
                                                     std::vector<Task>& tasks, std::vector<Expression>& results) {
  using walk_detail::internal;
  MatchFrame& f = frames.top();
  if (f.waiting_child) {
    if (results.empty()) return unexpected(internal("transform stack underflow"));
    *f.waiting_child = std::move(results.back());
    results.pop_back();
    f.waiting_child = nullptr;
  } else if (f.waiting_list) {
    if (results.size() < f.waiting_count || f.waiting_list->size() != f.waiting_count)
      return unexpected(internal("transform result stack underflow"));
    walk_detail::put_last(*f.waiting_list, results, f.waiting_count);
    f.waiting_list = nullptr;
  }
  while (f.next < f.steps.size()) {
    const MatchStep step = f.steps[f.next++];
    if (step.how == ChildRewrite::Walk) {
      auto* child = static_cast<Expression*>(step.slot);
      Expression out = std::move(*child);
      f.waiting_child = child;
      tasks.push_back(Task{Op::Match, 0, 0, 0, std::move(node)});
      tasks.push_back(Task{Op::Visit, 0, 0, 0, std::move(out)});
      return {};
    }
    if (step.how == ChildRewrite::Expressions) {
      auto* list = static_cast<std::vector<Expression>*>(step.slot);
      f.waiting_list = list;
      f.waiting_count = list->size();
      tasks.push_back(Task{Op::Match, 0, 0, 0, std::move(node)});
      for (std::size_t i = list->size(); i-- > 0;) tasks.push_back(Task{Op::Visit, 0, 0, 0, std::move((*list)[i])});
      return {};
    }
    if (auto done = step.run(*this, step.slot, step.how); !done) return done;
  }
  frames.pop();
  auto out = apply(std::move(node));
  if (!out) return unexpected(std::move(out).error());
  results.push_back(std::move(*out));
  return {};
}

template <typename Pass, WalkShape Shape>
Result<Expression> RewriteWalk<Pass, Shape>::walk_children(Expression node) {
  if (rewrite_row(node.kind()).empty()) return apply(std::move(node));
  return walk_on_stacks(std::move(node));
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
    auto nested = [&](Box<DataType>& slot) -> Result<void> {
      auto t = walk_data_type(std::move(*slot));
      if (!t) return unexpected(std::move(t).error());
      *slot = std::move(*t);
      return {};
    };
    if (auto* a = out.get_if<DataType::Array>()) {
      if (auto done = nested(a->element_type); !done) return unexpected(std::move(done).error());
    } else if (auto* l = out.get_if<DataType::List>()) {
      if (auto done = nested(l->element_type); !done) return unexpected(std::move(done).error());
    } else if (auto* n = out.get_if<DataType::Nullable>()) {
      if (auto done = nested(n->inner); !done) return unexpected(std::move(done).error());
    } else if (auto* m = out.get_if<DataType::Map>()) {
      if (auto done = nested(m->key_type); !done) return unexpected(std::move(done).error());
      if (auto done = nested(m->value_type); !done) return unexpected(std::move(done).error());
    } else if (auto* s = out.get_if<DataType::Struct>()) {
      for (StructField& f : s->fields) {
        auto t = walk_data_type(std::move(f.data_type));
        if (!t) return unexpected(std::move(t).error());
        f.data_type = std::move(*t);
      }
    }
    return out;
  });
}

// ------------------------------------------------------------------ entries

template <typename Pass>
Result<Expression> reference_walk(Expression root, Pass&& pass) {
  RewriteWalk<std::remove_reference_t<Pass>> w(pass);
  return w.maybe_grow_walk(std::move(root));
}

template <typename Pass>
Result<DataType> reference_data_type(DataType type, Pass&& pass) {
  RewriteWalk<std::remove_reference_t<Pass>> w(pass);
  return w.walk_data_type(std::move(type));
}

}  // namespace vernatic::walk_reference
