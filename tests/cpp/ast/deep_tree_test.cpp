// Deep trees: the generic operations walk with explicit stacks, not the call stack.
#include <gtest/gtest.h>

#include <string>

#include "sql/ast/ast.hpp"

namespace vernatic {
namespace {

constexpr int kTerms = 100000;

// ((((t0 + t1) + t2) + ...) + tN-1), as a parser builds a long chain of terms.
Expression left_deep_sum(int terms) {
  Expression e = Expression::column("t0");
  for (int i = 1; i < terms; ++i) {
    BinaryOp op;
    op.left = std::move(e);
    op.right = Expression::integer_literal(i);
    e = Expression::make<Kind::Add>(std::move(op));
  }
  return e;
}

TEST(DeepTree, LeftDeepChainBuildsClonesComparesRendersAndDrops) {
  Expression tree = left_deep_sum(kTerms);
  Expression copy = tree.clone();
  EXPECT_TRUE(copy == tree);

  // A change at the deepest leaf is seen.
  Expression* leaf = &copy;
  while (leaf->is(Kind::Add)) leaf = &leaf->get<Kind::Add>().left;
  leaf->get<Kind::Column>().name.name = "changed";
  EXPECT_FALSE(copy == tree);

  std::string text = debug_string(tree);
  const std::string head = "Add(BinaryOp { left: ";
  EXPECT_EQ(text.compare(0, head.size(), head), 0);
  EXPECT_NE(text.find("Column(Column { name: Identifier { name: \"t0\""), std::string::npos);
  std::string tail =
      "right: Literal(Number(\"99999\")), left_comments: [], operator_comments: [], "
      "trailing_comments: [], inferred_type: None })";
  EXPECT_EQ(text.compare(text.size() - tail.size(), tail.size(), tail), 0);
}

TEST(DeepTree, DeepListNestingAndOptionalChildren) {
  // Nodes nested through lists and optional fields rather than plain children.
  Expression e = Expression::make<Kind::Null>();
  for (int i = 0; i < kTerms; ++i) {
    Tuple t;
    t.expressions.push_back(std::move(e));
    Case c;
    c.else_ = Expression::make<Kind::Tuple>(std::move(t));
    e = Expression::make<Kind::Case>(std::move(c));
  }
  Expression copy = e.clone();
  EXPECT_TRUE(copy == e);
  EXPECT_EQ(debug_string(copy).size(), debug_string(e).size());
}

}  // namespace
}  // namespace vernatic
