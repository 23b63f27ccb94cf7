// Child enumeration and the depth-first walk: which slots each kind exposes and the order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sql/ast/ast.hpp"
#include "sql/ast/children.hpp"

namespace vernatic {
namespace {

// Builds small trees by hand and checks what the child-enumeration functions and DfsIter report
// for them. The builders wrap payload records into Expression nodes; walk and slots then turn an
// enumeration into a list of strings by way of label, so an expected result reads as a list in
// visiting order. The table-driven tests gather rows of name, tree and wanted list and compare
// them in one loop at the end. Several rows pin down operands that are left out or reported twice,
// so a change in the enumeration shows up as a changed list.
Expression table(const char* name) {
  TableRef t;
  t.name.name = name;
  return Expression::make<Kind::Table>(std::move(t));
}

Expression eq(Expression l, Expression r) {
  BinaryOp op;
  op.left = std::move(l);
  op.right = std::move(r);
  return Expression::make<Kind::Eq>(std::move(op));
}

// A short label per node: the column or table name, else the kind name.
std::string label(const Expression& n) {
  // Columns and tables show their own name; a literal shows its kind, so a wanted list proves that
  // it was visited but not its value.
  if (n.is(Kind::Column)) return n.get<Kind::Column>().name.name;
  if (n.is(Kind::Table)) return n.get<Kind::Table>().name.name;
  return n.kind_name();
}

std::vector<std::string> walk(const Expression& root) {
  std::vector<std::string> out;
  DfsIter it(root);
  while (const Expression* n = it.next()) out.push_back(label(*n));
  return out;
}

std::vector<std::string> slots(const Expression& n) {
  std::vector<std::string> out;
  // One string per named child, as slot=label: column x in the slot left gives left=x.
  for (const auto& c : named_children(n)) out.push_back(std::string(c.slot) + "=" + label(*c.node));
  return out;
}

// SELECT a, b FROM t WHERE c = 1
Expression simple_select() {
  // Both WalkOrder and ListChildren spell out the labels of this tree, so a change here alters
  // both expectations.
  Select s;
  s.expressions.push_back(Expression::column("a"));
  s.expressions.push_back(Expression::column("b"));
  From f;
  f.expressions.push_back(table("t"));
  s.from = std::move(f);
  Where w;
  w.this_ = eq(Expression::column("c"), Expression::integer_literal(1));
  s.where_clause = std::move(w);
  return Expression::make<Kind::Select>(std::move(s));
}

WindowFrame frame(WindowFrameBound start, std::optional<WindowFrameBound> end) {
  WindowFrame f;
  f.start = std::move(start);
  f.end = std::move(end);
  return f;
}

TEST(Children, WalkOrder) {
  struct Case {
    const char* name;
    Expression tree;
    std::vector<std::string> want;
  };
  std::vector<Case> cases;
  // The projections sit in a list child, so a and b come ahead of t and Eq, which are named
  // children. direct_children gives the opposite order for the same tree.
  cases.push_back({"select: list child before named children", simple_select(),
                   {"Select", "a", "b", "t", "Eq", "c", "Literal"}});
  cases.push_back({"lone column", Expression::column("x"), {"x"}});
  {
    BinaryFunc f;
    f.this_ = Expression::column("a");
    f.expression = Expression::column("b");
    // Both operands are set, yet the walk ends at the node itself, so code built on the walk does
    // not meet columns under this kind.
    cases.push_back({"kind outside the tables hides its subtree",
                     Expression::make<Kind::ArrayAppend>(std::move(f)), {"ArrayAppend"}});
  }
  {
    AggregateFunction f;
    f.name = "agg";
    f.args.push_back(Expression::column("a"));
    f.filter = Expression::column("hidden");
    f.limit = Expression::column("hidden2");
    // filter and limit are filled so that their absence is proved; left empty, the row would pass
    // either way.
    cases.push_back({"aggregate function: only args", Expression::make<Kind::AggregateFunction>(std::move(f)),
                     {"AggregateFunction", "a"}});
  }
  {
    Array a;
    a.expressions.push_back(Expression::column("e"));
    cases.push_back({"array elements come twice", Expression::make<Kind::Array>(std::move(a)),
                     {"Array", "e", "e"}});
  }
  {
    AggFunc f;
    f.this_ = Expression::column("x");
    f.filter = Expression::column("f");
    // Cloned before f is moved away, so both rows start from the same record and differ in kind
    // alone.
    AggFunc g = clone(f);
    cases.push_back({"sum yields this and filter", Expression::make<Kind::Sum>(std::move(f)), {"Sum", "x", "f"}});
    cases.push_back({"array_agg yields only this", Expression::make<Kind::ArrayAgg>(std::move(g)), {"ArrayAgg", "x"}});
  }
  {
    DateTruncFunc d;
    d.this_ = Expression::column("x");
    cases.push_back({"timestamp_trunc yields nothing", Expression::make<Kind::TimestampTrunc>(std::move(d)),
                     {"TimestampTrunc"}});
  }
  for (auto& c : cases) EXPECT_EQ(walk(c.tree), c.want) << c.name;
}

TEST(Children, NamedSlots) {
  struct Case {
    const char* name;
    Expression tree;
    std::vector<std::string> want;
  };
  std::vector<Case> cases;
  {
    Merge m;
    m.this_ = table("t");
    m.using_ = table("s");
    m.with_ = Expression::column("w");
    // Slot names do not follow one rule: using_ is reported as using, but with_ keeps its
    // underscore.
    cases.push_back({"merge keeps with_", Expression::make<Kind::Merge>(std::move(m)),
                     {"this=t", "using=s", "with_=w"}});
  }
  {
    WindowFunction w;
    w.this_ = Expression::column("f");
    w.over.partition_by.push_back(Expression::column("p"));
    Ordered o;
    o.this_ = Expression::column("o");
    w.over.order_by.push_back(std::move(o));
    w.over.frame = frame(WindowFrameBound{WindowFrameBound::UnboundedPreceding{}},
                         WindowFrameBound{WindowFrameBound::CurrentRow{}});
    // Neither of these bounds carries an expression, so there is nothing to list. The clone keeps
    // w usable for the next row, which swaps in another frame.
    cases.push_back({"unbounded frame yields no bound", Expression::make<Kind::WindowFunction>(clone(w)),
                     {"this=f", "partition_by=p", "order_by=o"}});
    // Both bounds share one slot name, so position alone tells start (s) from end (e).
    w.over.frame = frame(WindowFrameBound{WindowFrameBound::Preceding{Expression::column("s")}},
                         WindowFrameBound{WindowFrameBound::Following{Expression::column("e")}});
    cases.push_back({"frame bounds start first", Expression::make<Kind::WindowFunction>(std::move(w)),
                     {"this=f", "partition_by=p", "order_by=o", "frame_bound=s", "frame_bound=e"}});
  }
  // A shift's operands are children as another operator's are: rewrites and lineage reach them.
  auto operands = [] {
    BinaryOp op;
    op.left = Expression::column("x");
    op.right = Expression::column("n");
    return op;
  };
  cases.push_back({"left shift operands", Expression::make<Kind::BitwiseLeftShift>(operands()), {"left=x", "right=n"}});
  cases.push_back({"right shift operands", Expression::make<Kind::BitwiseRightShift>(operands()), {"left=x", "right=n"}});
  for (auto& c : cases) EXPECT_EQ(slots(c.tree), c.want) << c.name;
}

TEST(Children, CaseWithAndSelectClauses) {
  {
    ::vernatic::Case c;
    c.operand = Expression::column("x");
    // Each branch is a condition and result pair, and the two stay together: w1, t1, w2, t2.
    c.whens.emplace_back(Expression::column("w1"), Expression::column("t1"));
    c.whens.emplace_back(Expression::column("w2"), Expression::column("t2"));
    c.else_ = Expression::column("e");
    EXPECT_EQ(slots(Expression::make<Kind::Case>(std::move(c))),
              (std::vector<std::string>{"operand=x", "when=w1", "then=t1", "when=w2", "then=t2", "else=e"}));
  }
  {
    Select s;
    Join j;
    j.this_ = table("u");
    j.on = Expression::column("on");
    s.joins.push_back(std::move(j));
    With w;
    Cte cte;
    cte.alias.name = "c";
    cte.this_ = table("inner");
    w.ctes.push_back(std::move(cte));
    s.with = std::move(w);
    Limit l;
    l.this_ = Expression::column("lim");
    s.limit = std::move(l);
    // Set to show that this clause is not reported.
    s.distinct_on.emplace().push_back(Expression::column("hidden"));
    // The order is that of the enumeration, not of assignment: with was set before limit but comes
    // after it. For the CTE the child is its body, not its alias.
    EXPECT_EQ(slots(Expression::make<Kind::Select>(std::move(s))),
              (std::vector<std::string>{"join_this=u", "join_on=on", "limit=lim", "with_cte=inner"}));
  }
}

TEST(Children, ListChildren) {
  Function f;
  f.name = "f";
  Expression call = Expression::make<Kind::Function>(std::move(f));
  // An args list with no elements is still reported as an entry, so callers must accept empty
  // lists; a column has no entry at all.
  auto lists = list_children(call);
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_STREQ(lists[0].slot, "args");
  EXPECT_TRUE(lists[0].nodes->empty());
  EXPECT_EQ(walk(call), std::vector<std::string>{"Function"});
  EXPECT_TRUE(list_children(Expression::column("x")).empty());

  Expression sel = simple_select();
  std::vector<std::string> flat;
  for (const Expression* n : direct_children(sel)) flat.push_back(label(*n));
  EXPECT_EQ(flat, (std::vector<std::string>{"t", "Eq", "a", "b"}));
}

TEST(Children, DeepChainIsWalked) {
  // Deep enough that a walk taking a stack frame per level would risk overflowing the stack. The
  // tree's destruction at the end of the test has to cope with the same depth.
  constexpr int kDepth = 100000;
  Expression e = Expression::column("leaf");
  for (int i = 0; i < kDepth; ++i) {
    UnaryOp u;
    u.this_ = std::move(e);
    e = Expression::make<Kind::Not>(std::move(u));
  }
  DfsIter it(e);
  int count = 0;
  const Expression* last = nullptr;
  while (const Expression* n = it.next()) {
    ++count;
    last = n;
  }
  // One visit per Not node plus the leaf column.
  EXPECT_EQ(count, kDepth + 1);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(label(*last), "leaf");
  // The loop has already received one nullptr; a further call must give nullptr again.
  EXPECT_EQ(it.next(), nullptr);
}

}  // namespace
}  // namespace vernatic
