// Deep trees are written without overflowing the stack of a generation worker.
#include "sql/worker.hpp"
#include "test_util.hpp"

namespace vernatic::gentest {
namespace {

// Very deep expression trees and queries are built in loops, written on a worker thread with a
// fixed stack, and compared with text that is also built in loops. The trees lean left, lean
// right, nest in brackets, or nest through subqueries and WITH clauses, so that different
// recursive paths of the generator are exercised. Whole outputs are compared where they are simple
// to build, and otherwise the length, the start and the end stand in for them.
constexpr int kTerms = 100000;
// 32 shifted left by 20 bits is 33554432 bytes, or 32 MiB, for the worker's stack.
constexpr std::size_t kWorkerStack = std::size_t{32} << 20;

// The tree so far becomes the left operand on each pass, so three terms give (t0 + 1) + 2 and the
// depth grows on the left.
Expression left_deep_sum(int terms) {
  Expression e = col("t0");
  for (int i = 1; i < terms; ++i) e = bin<Kind::Add>(std::move(e), num(std::to_string(i)));
  return e;
}

// Here the tree so far goes to the right: three terms give 2 + (1 + t0), so the largest number is
// written first.
Expression right_deep_sum(int terms) {
  Expression e = col("t0");
  for (int i = 1; i < terms; ++i) e = bin<Kind::Add>(num(std::to_string(i)), std::move(e));
  return e;
}

Expression nested_parens(int depth) {
  Expression e = col("x");
  for (int i = 0; i < depth; ++i) e = paren(std::move(e));
  return e;
}

std::string expected_left_deep(int terms) {
  std::string s = "t0";
  for (int i = 1; i < terms; ++i) s += " + " + std::to_string(i);
  return s;
}

// Two results are folded into one: a worker that could not run becomes an internal error, and
// otherwise the generator's own result is passed on. The lambda holds e by reference, so the tree
// must outlive the run.
Result<std::string> generate_on_worker(const Expression& e) {
  auto r = run_on_worker(kWorkerStack, [&] { return generate_with_defaults(e); }, "gen-test");
  if (!r) return unexpected(Error::internal("worker failed"));
  return std::move(*r);
}

TEST(DeepTrees, LeftDeepSumOnWorker) {
  Expression tree = left_deep_sum(kTerms);
  auto r = generate_on_worker(tree);
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, expected_left_deep(kTerms));
}

TEST(DeepTrees, LeftDeepSumInsideSelectAndLimitFolding) {
  Select s = Select{}.column(left_deep_sum(kTerms)).from_(table("t"));
  Expression count = num("0");
  // Starting at 0 and adding 1 kTerms times makes a constant sum of 100000, which the MySQL text
  // must show as one folded number after LIMIT.
  for (int i = 0; i < kTerms; ++i) count = bin<Kind::Add>(std::move(count), num("1"));
  s.limit.emplace();
  s.limit->this_ = std::move(count);
  Expression e = select_node(std::move(s));
  auto r = run_on_worker(kWorkerStack, [&] { return generate_statement(e, Dialect::get(D::MySQL)); });
  ASSERT_TRUE(r);
  // The outer result belongs to the worker and the inner one to the generator, so both are checked
  // before the double dereference.
  ASSERT_TRUE(*r);
  EXPECT_EQ(**r, "SELECT " + expected_left_deep(kTerms) + " FROM t LIMIT " + std::to_string(kTerms));
}

// The right-deep text has the same operands and plus signs as the left-deep one, so only brackets
// add length. Of the kTerms - 1 additions all but the outermost are bracketed: for three terms, 2
// + (1 + t0) is two characters longer than t0 + 1 + 2.
TEST(DeepTrees, RightDeepSumAndNestedParensGrowTheStack) {
  Expression right = right_deep_sum(kTerms);
  auto r = generate_on_worker(right);
  ASSERT_TRUE(r);
  // Every right operand but the last keeps the tree's grouping in brackets.
  EXPECT_EQ(r->size(), expected_left_deep(kTerms).size() + 2 * (kTerms - 2));
  EXPECT_EQ(r->substr(0, 8), "99999 + ");

  Expression parens = nested_parens(kTerms);
  auto p = generate_on_worker(parens);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->size(), 2u * kTerms + 1);
  // The opening brackets fill positions 0 to kTerms - 1, so the last of them, the x and the first
  // closing bracket sit together here.
  EXPECT_EQ(p->substr(kTerms - 1, 3), "(x)");
}

TEST(DeepTrees, LongAndChainAndMySqlConcatChain) {
  Expression conj = bin<Kind::Eq>(col("c0"), num("0"));
  Expression cat = col("s0");
  for (int i = 1; i < kTerms; ++i) {
    conj = bin<Kind::And>(std::move(conj), bin<Kind::Eq>(col("c"), num(std::to_string(i))));
    cat = bin<Kind::Concat>(std::move(cat), col("s"));
  }
  auto r = run_on_worker(kWorkerStack, [&] {
    auto a = generate_statement(conj, Dialect::get(D::Snowflake), true);
    auto b = generate_statement(cat, Dialect::get(D::MySQL));
    // If either text fails, both become empty strings, which cannot match the expectations below.
    return a && b ? std::make_pair(std::move(*a), std::move(*b)) : std::make_pair(std::string(), std::string());
  });
  ASSERT_TRUE(r);
  const auto& [and_text, concat_text] = *r;
  EXPECT_EQ(and_text.substr(0, 20), "c0 = 0\nAND c = 1\nAND");
  EXPECT_EQ(and_text.substr(and_text.size() - 13), "AND c = 99999");
  EXPECT_EQ(concat_text.substr(0, 13), "CONCAT(s0, s,");
  // The chain must come out as one flat call: CONCAT(s0) has 10 characters and each of the 99999
  // further operands adds the three of a comma, a space and s, 300007 in all.
  EXPECT_EQ(concat_text.size(), std::string("CONCAT(s0)").size() + 3 * (kTerms - 1));
}

TEST(DeepTrees, NestedSubqueries) {
  Expression e = select_node(select_a_from_t());
  constexpr int kDepth = 20000;
  for (int i = 0; i < kDepth; ++i) {
    Subquery sq;
    sq.this_ = std::move(e);
    e = select_node(Select{}.column(col("a")).from_(Expression::make<Kind::Subquery>(std::move(sq))));
  }
  auto r = generate_on_worker(e);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->substr(0, 22), "SELECT a FROM (SELECT ");
  const std::string tail = "SELECT a FROM t" + std::string(kDepth, ')');
  // The sizes are unsigned, so this must hold before the subtraction below, which would otherwise
  // wrap round.
  ASSERT_GE(r->size(), tail.size());
  EXPECT_EQ(r->substr(r->size() - tail.size()), tail);
}

TEST(DeepTrees, NestedCteBodiesAndInterpolateLists) {
  // Each query's WITH clause holds the next query.
  Expression q = select_node(select_a_from_t());
  constexpr int kDepth = 20000;
  for (int i = 0; i < kDepth; ++i) {
    Cte c;
    c.alias = ident("c");
    c.this_ = std::move(q);
    Select s = Select{}.column(col("a")).from_(table("c"));
    s.with.emplace().ctes.push_back(std::move(c));
    q = select_node(std::move(s));
  }
  auto r = generate_on_worker(q);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->substr(0, 22), "WITH c AS (WITH c AS (");

  // Nested INTERPOLATE tuples flatten into one list, at any depth.
  Expression list = col("x");
  // Each pass wraps the list in another one-element tuple, yet the expected text has a single pair
  // of brackets round x.
  for (int i = 0; i < kTerms; ++i) list = tuple(items(std::move(list)));
  Ordered o = ordered(col("d"));
  o.with_fill.emplace().interpolate = std::move(list);
  Select s = select_a_from_t();
  s.order_by.emplace().expressions.push_back(std::move(o));
  Expression e = select_node(std::move(s));
  auto f = run_on_worker(kWorkerStack, [&] { return generate_statement(e, Dialect::get(D::ClickHouse)); });
  ASSERT_TRUE(f);
  ASSERT_TRUE(*f);
  EXPECT_EQ(**f, "SELECT a FROM t ORDER BY d WITH FILL INTERPOLATE (x)");
}

}  // namespace
}  // namespace vernatic::gentest
