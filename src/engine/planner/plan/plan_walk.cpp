// Reading plans: equality, hashing, copies, outer references, subqueries and display.
#include <algorithm>
#include <iterator>
#include <unordered_set>

#include "engine/planner/plan/plan.hpp"
#include "engine/planner/plan/tree.hpp"
#include "sql/stack.hpp"

namespace quorlane::planner {

namespace {

// Every traversal here goes through two helpers that visit a plan's node and call the node type's
// own static `inputs` and `exprs_of` hooks, so the walks need no list of node types. Display
// recurses over inputs and writes into one shared string. Equality and hashing hand the input walk
// to the stack-based tree templates and add what those leave out, the node's expressions. The
// outer reference and expression searches keep explicit stacks of borrowed plan pointers, valid
// while the root plan lives. Recursive paths run inside `maybe_grow`, so deep plans do not exhaust
// the thread's stack.
template <typename F>
void for_each_input(const LogicalPlan& p, F&& f) {
  // The node is const here, so the callback sees `const PlanPtr&`; deep_copy calls the same hook
  // on a mutable copy to get slots it can assign.
  std::visit([&](const auto& n) { std::decay_t<decltype(n)>::inputs(n, f); }, p.node());
}

template <typename F>
void for_each_expression(const LogicalPlan& p, F&& f) {
  std::visit([&](const auto& n) { std::decay_t<decltype(n)>::exprs_of(n, f); }, p.node());
}

void join_exprs(std::string& out, const std::vector<ExprPtr>& exprs) {
  for (std::size_t i = 0; i < exprs.size(); ++i) {
    if (i) out += ", ";
    append_display(out, *exprs[i]);
  }
}

void join_sorts(std::string& out, const std::vector<SortExpr>& sorts) {
  for (std::size_t i = 0; i < sorts.size(); ++i) {
    if (i) out += ", ";
    out += display(sorts[i]);
  }
}

// The text of one node without its inputs.
struct NodeText {
  std::string& out;

  void operator()(const plan::Projection& p) {
    out += "Projection: ";
    join_exprs(out, p.exprs);
  }
  void operator()(const plan::Filter& f) {
    out += "Filter: ";
    append_display(out, *f.predicate);
  }
  void operator()(const plan::Window& w) {
    out += "Window: ";
    join_exprs(out, w.window_exprs);
  }
  void operator()(const plan::Aggregate& a) {
    out += "Aggregate: groupBy=[";
    join_exprs(out, a.group_exprs);
    out += "], aggr=[";
    join_exprs(out, a.aggr_exprs);
    out += ']';
  }
  void operator()(const plan::Sort& s) {
    out += "Sort: ";
    join_sorts(out, s.exprs);
  }
  void operator()(const plan::Join& j) {
    out += join_type_word(j.join_type);
    out += " Join:";
    // Key pairs a = b and c = d print as " a = b, c = d"; the filter, if there is one, follows
    // without a comma.
    for (std::size_t i = 0; i < j.on.size(); ++i) {
      out += i ? ", " : " ";
      append_display(out, *j.on[i].first);
      out += " = ";
      append_display(out, *j.on[i].second);
    }
    if (j.filter) {
      out += " Filter: ";
      append_display(out, *j.filter);
    }
  }
  void operator()(const plan::Union&) { out += "Union"; }
  void operator()(const plan::TableScan& t) {
    out += "TableScan: ";
    t.table_name.append_to(out);
    if (!t.filters.empty()) {
      out += " filters=[";
      join_exprs(out, t.filters);
      out += ']';
    }
  }
  void operator()(const plan::EmptyRelation& e) { out += e.produce_one_row ? "EmptyRelation: one row" : "EmptyRelation"; }
  void operator()(const plan::SubqueryAlias& s) {
    out += "SubqueryAlias: ";
    s.alias.append_to(out);
  }
  void operator()(const plan::Limit& l) {
    out += "Limit: skip=";
    out += l.skip ? display(*l.skip) : "none";
    out += ", fetch=";
    out += l.fetch ? display(*l.fetch) : "none";
  }
  void operator()(const plan::Distinct& d) {
    if (d.form == plan::Distinct::Form::All) {
      out += "Distinct:";
      return;
    }
    out += "DistinctOn: on_expr=[";
    join_exprs(out, d.on_expr);
    out += "], select_expr=[";
    join_exprs(out, d.select_expr);
    out += "], sort_expr=[";
    // Without a sort the brackets stay, empty.
    if (d.sort_expr) join_sorts(out, *d.sort_expr);
    out += ']';
  }
  void operator()(const plan::Values& v) {
    out += "Values: ";
    // Two rows, one of a and b and one of c, print as "Values: (a, b), (c)".
    for (std::size_t i = 0; i < v.rows.size(); ++i) {
      out += i ? ", (" : "(";
      join_exprs(out, v.rows[i]);
      out += ')';
    }
  }
  void operator()(const plan::Unnest& u) {
    out += "Unnest: ";
    join_exprs(out, u.columns);
    if (u.offset) out += (u.ordinality ? " ordinality=" : " offset=") + *u.offset;
  }
  void operator()(const plan::RecursiveQuery& r) {
    out += "RecursiveQuery: " + r.name;
    if (r.is_distinct) out += " is_distinct=true";
  }
  void operator()(const plan::Dml& d) {
    // Delete is the remaining case: an op that is neither Insert nor Update prints with its word.
    out += d.op == WriteOp::Insert ? "Dml: op=[Insert] table=[" : d.op == WriteOp::Update ? "Dml: op=[Update] table=["
                                                                                          : "Dml: op=[Delete] table=[";
    d.table_name.append_to(out);
    out += ']';
  }
  void operator()(const plan::Ddl& d) {
    out += d.kind == DdlKind::CreateView ? "CreateView: " : "CreateTableAs: ";
    d.name.append_to(out);
  }
  void operator()(const plan::Explain&) { out += "Explain"; }
  void operator()(const plan::Statement& s) { out += "Statement: " + s.description; }
};

// std::visit needs an overload for each alternative, so a new node type does not compile until
// NodeText can print it.
void append_node_text(std::string& out, const LogicalPlan& p) { std::visit(NodeText{out}, p.node()); }

// Writes a node, then the subqueries of its expressions, then its inputs. At depth 1 the node is
// indented by 2 spaces, its "Subquery:" header by 4, that subquery's plan by 6, and its inputs by
// 4.
void append_indented(std::string& out, const LogicalPlan& p, std::size_t depth) {
  vernatic::maybe_grow([&] {
    // The line break comes before a node rather than after it, so the text neither starts nor ends
    // with one.
    if (!out.empty()) out += '\n';
    out.append(depth * 2, ' ');
    append_node_text(out, p);
    for_each_expression(p, [&](const ExprPtr& e) {
      for (const PlanPtr& sub : subquery_plans(*e)) {
        out += '\n';
        out.append((depth + 1) * 2, ' ');
        out += "Subquery:";
        append_indented(out, *sub, depth + 2);
      }
    });
    for_each_input(p, [&](const PlanPtr& in) { append_indented(out, *in, depth + 1); });
  });
}

// Nests inputs in parentheses, as in "Union (TableScan: a) (TableScan: b)". Unlike the indented
// form, it adds no lines for subquery plans.
void append_one_line(std::string& out, const LogicalPlan& p) {
  vernatic::maybe_grow([&] {
    append_node_text(out, p);
    for_each_input(p, [&](const PlanPtr& in) {
      out += " (";
      append_one_line(out, *in);
      out += ')';
    });
  });
}

}  // namespace

std::string LogicalPlan::display() const {
  std::string out;
  append_indented(out, *this, 0);
  return out;
}

std::string display_one_line(const LogicalPlan& p) {
  std::string out;
  append_one_line(out, p);
  return out;
}

namespace {

// `out` is generic because the tree templates pass their own stack type; the pointers put on it
// own nothing.
constexpr auto input_nodes = [](const LogicalPlan& p, auto& out) {
  for_each_input(p, [&](const PlanPtr& in) { out.push_back(in.get()); });
};

bool plan_equal_here(const LogicalPlan& a, const LogicalPlan& b) {
  // Kept outside the callback so that their storage is reused from node to node, which is why each
  // call clears them first.
  std::vector<const Expr*> xe, ye;
  return detail::tree_equal(a, b, input_nodes, [&](const LogicalPlan& x, const LogicalPlan& y) {
    // tree_equal has already matched kinds and compared fields by now, so this settles only the
    // schema and the expressions.
    if (!(x.schema() == y.schema())) return false;
    xe.clear();
    ye.clear();
    for_each_expression(x, [&](const ExprPtr& e) { xe.push_back(e.get()); });
    for_each_expression(y, [&](const ExprPtr& e) { ye.push_back(e.get()); });
    // The loop below indexes both lists by the length of the first.
    if (xe.size() != ye.size()) return false;
    for (std::size_t i = 0; i < xe.size(); ++i)
      if (!equal(*xe[i], *ye[i])) return false;
    return true;
  });
}

// The schema is not mixed in, though equality compares it. Equal plans still hash alike, and plans
// that differ only in schema collide and are told apart by plan_equal.
std::size_t plan_hash_here(const LogicalPlan& p) {
  return detail::tree_hash(p, input_nodes, [](const LogicalPlan& x, std::size_t& h) {
    for_each_expression(x, [&](const ExprPtr& e) { hash_mix(h, hash_value(*e)); });
  });
}

}  // namespace

// A subquery's plan is compared, and hashed, from inside the comparison of the expression that
// holds it, so each nesting level recurses once: on a grown stack when the thread's runs short.
bool plan_equal(const LogicalPlan& a, const LogicalPlan& b) {
  return vernatic::maybe_grow([&] { return plan_equal_here(a, b); });
}

std::size_t plan_hash(const LogicalPlan& p) {
  return vernatic::maybe_grow([&] { return plan_hash_here(p); });
}

PlanPtr deep_copy(const PlanPtr& p) {
  if (!p) return nullptr;
  return vernatic::maybe_grow([&] {
    return std::visit(
        [&](const auto& n) -> PlanPtr {
          using T = std::decay_t<decltype(n)>;
          // This copy still shares its inputs and expressions with the original; the next two
          // steps replace each handle with a copy of its own.
          T copy = n;
          T::inputs(copy, [](PlanPtr& in) { in = deep_copy(in); });
          T::exprs_of(copy, [](ExprPtr& e) { e = deep_copy(e); });
          // The schema is shared with the original, not copied.
          return std::make_shared<const LogicalPlan>(std::move(copy), p->schema_ptr());
        },
        p->node());
  });
}

// Collects distinct outer references in pre-order, each at its first occurrence.
std::vector<ExprPtr> outer_references(const Expr& e) {
  std::vector<ExprPtr> out;
  std::unordered_set<ExprPtr, ExprPtrHash, ExprPtrEqual> seen;
  std::vector<ExprPtr> stack = children(e);
  if (e.is<OuterReferenceColumn>()) {
    // The root itself: rebuild a handle, since only its children are shared.
    const auto& o = *e.as<OuterReferenceColumn>();
    out.push_back(outer_ref(o.type, o.column));
    return out;
  }
  // The stack is taken from the back, so children a, b are stored as b, a and a comes out first.
  std::reverse(stack.begin(), stack.end());
  while (!stack.empty()) {
    ExprPtr x = std::move(stack.back());
    stack.pop_back();
    if (x->is<OuterReferenceColumn>()) {
      // insert reports whether the reference is new, so a repeat is dropped without disturbing the
      // order.
      if (seen.insert(x).second) out.push_back(x);
      continue;
    }
    std::vector<ExprPtr> kids = children(*x);
    stack.insert(stack.end(), std::make_move_iterator(kids.rbegin()), std::make_move_iterator(kids.rend()));
  }
  return out;
}

// Walks the plan and its inputs, parents first and inputs left to right. Only inputs go on the
// stack, not the plans of subqueries.
std::vector<ExprPtr> outer_references(const LogicalPlan& p) {
  std::vector<ExprPtr> out;
  std::unordered_set<ExprPtr, ExprPtrHash, ExprPtrEqual> seen;
  std::vector<const LogicalPlan*> stack{&p};
  while (!stack.empty()) {
    const LogicalPlan* x = stack.back();
    stack.pop_back();
    for_each_expression(*x, [&](const ExprPtr& e) {
      // A reference that is the whole expression is kept by its existing handle; the overload for
      // expressions would have to rebuild one.
      if (e->is<OuterReferenceColumn>()) {
        if (seen.insert(e).second) out.push_back(e);
        return;
      }
      // The overload removes repeats within one expression only, so its results pass through this
      // plan-wide set as well.
      for (ExprPtr& r : outer_references(*e))
        if (seen.insert(r).second) out.push_back(std::move(r));
    });
    std::vector<const LogicalPlan*> kids;
    for_each_input(*x, [&](const PlanPtr& in) { kids.push_back(in.get()); });
    stack.insert(stack.end(), kids.rbegin(), kids.rend());
  }
  return out;
}

// Calls `fn` on the expressions of the plan, its inputs and the plans of subqueries, at any
// nesting. Plans come in stack order, last pushed first, so callers cannot rely on left to right.
// Nothing records visited plans: one reachable by two paths is visited twice.
void visit_expressions(const LogicalPlan& p, const std::function<void(const Expr&)>& fn) {
  std::vector<const LogicalPlan*> stack{&p};
  while (!stack.empty()) {
    const LogicalPlan* x = stack.back();
    stack.pop_back();
    // `x` was copied off the stack before this, so the pushes made inside may reallocate the stack
    // without harm.
    for_each_expression(*x, [&](const ExprPtr& e) {
      visit(*e, [&](const Expr& n) {
        fn(n);
        n.visit([&](const auto& k) {
          // Chosen at compile time by the presence of a `subquery` member, so an expression kind
          // that gains one is followed without a change here.
          if constexpr (requires { k.subquery; }) {
            if (k.subquery.plan) stack.push_back(k.subquery.plan.get());
          }
        });
        return Recursion::Continue;
      });
    });
    for_each_input(*x, [&](const PlanPtr& in) { stack.push_back(in.get()); });
  }
}

// Lists subquery plans in visiting order, repeats included, and skips a subquery whose plan is
// null, so callers may dereference each result. The returned handles share ownership.
std::vector<PlanPtr> subquery_plans(const Expr& e) {
  std::vector<PlanPtr> out;
  visit(e, [&](const Expr& x) {
    x.visit([&](const auto& n) {
      if constexpr (requires { n.subquery; }) {
        if (n.subquery.plan) out.push_back(n.subquery.plan);
      }
    });
    return Recursion::Continue;
  });
  return out;
}

}  // namespace quorlane::planner
