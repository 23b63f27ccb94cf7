// The small list steps of the normaliser and the transforms: what each element becomes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../generator/test_util.hpp"
#include "sql/pipeline/kit/list_steps.hpp"
#include "sql/pipeline/table_properties.hpp"

namespace vernatic {
namespace {

using namespace gentest;

// Takes each item as an argument of its own and pushes them from left to right, so the list keeps
// the written order. Forwarding lets temporaries be moved in; a braced initializer list would
// offer only const elements, which cannot be moved from.
template <typename... E>
std::vector<Expression> list(E&&... e) {
  std::vector<Expression> out;
  (out.push_back(std::forward<E>(e)), ...);
  return out;
}
std::vector<std::string> texts(const std::vector<Expression>& items) {
  std::vector<std::string> out;
  for (const Expression& e : items) out.push_back(debug_string(e));
  return out;
}
// Keys and values are matched by index and only the number of keys bounds the loop, so there must
// be at least as many values as keys; further values are dropped.
ExpressionPairs pairs_of(std::vector<Expression> keys, std::vector<Expression> values) {
  ExpressionPairs out;
  for (std::size_t i = 0; i < keys.size(); ++i) out.emplace_back(std::move(keys[i]), std::move(values[i]));
  return out;
}
std::vector<Expression> firsts(ExpressionPairs pairs) {
  std::vector<Expression> out;
  for (auto& p : pairs) out.push_back(std::move(p.first));
  return out;
}
Expression is_null(Expression e) { return bin<Kind::Is>(std::move(e), Expression::make<Kind::Null>()); }
Expression null_safe(Expression x, Expression v) {
  // Both operands stand twice in the result, so the copies are made before the originals are moved
  // away. For x and y this gives x = y OR (x IS NULL AND y IS NULL).
  Expression x2 = x.clone(), v2 = v.clone();
  return bin<Kind::Or>(bin<Kind::Eq>(std::move(x), std::move(v)),
                       paren(bin<Kind::And>(is_null(std::move(x2)), is_null(std::move(v2)))));
}
Expression varchar(Expression e) {
  Cast c;
  c.this_ = std::move(e);
  c.to = DataType(DataType::VarChar{});
  return Expression::make<Kind::Cast>(std::move(c));
}
Expression call(std::string_view name, std::vector<Expression> args) {
  return Expression::make<Kind::Function>(make_function(name, std::move(args)));
}

TEST(ListSteps, DecodeSearchConditions) {
  const Expression x = col("x");
  auto got = dialects::decode_search_conditions(
      x, pairs_of(list(Expression::make<Kind::Null>(), num("1"), col("y"), bin<Kind::Eq>(col("a"), col("b"))),
                  list(str("n"), str("one"), str("other"), str("same"))));
  ASSERT_EQ(got.size(), 4u);
  // Has to come before the next check, which moves the pairs out of `got`.
  EXPECT_EQ(debug_string(got[1].second), debug_string(str("one")));
  // One search value for each form: NULL becomes IS NULL, the literal 1 a plain equality, the
  // column y a null-safe equality, and the comparison a = b the null-safe one with parentheses
  // round it.
  EXPECT_EQ(texts(firsts(std::move(got))),
            texts(list(is_null(col("x")), bin<Kind::Eq>(col("x"), num("1")), null_safe(col("x"), col("y")),
                       null_safe(col("x"), paren(bin<Kind::Eq>(col("a"), col("b")))))));
}

TEST(ListSteps, SimpleCaseConditions) {
  // A literal operand compares plainly with any value; a comparison operand is parenthesised.
  auto literal_operand = dialects::simple_case_conditions(num("1"), pairs_of(list(col("v")), list(str("r"))));
  EXPECT_EQ(texts(firsts(std::move(literal_operand))), texts(list(bin<Kind::Eq>(num("1"), col("v")))));
  const Expression cmp = bin<Kind::Gt>(col("a"), col("b"));
  auto compared = dialects::simple_case_conditions(
      cmp, pairs_of(list(Expression::make<Kind::Null>(), col("v")), list(str("n"), str("r"))));
  // The IS NULL test takes a > b bare, while the equality wraps it in both of its places.
  EXPECT_EQ(texts(firsts(std::move(compared))),
            texts(list(is_null(cmp.clone()), null_safe(paren(cmp.clone()), col("v")))));
}

TEST(ListSteps, ChainsCastsLiteralsAndProperties) {
  // The chain grows to the left: a OR b is built first and c is joined to it, so a OR (b OR c)
  // would not compare equal.
  auto folded = fold_chain(list(col("a"), col("b"), col("c")), dialects::or_chain_step);
  ASSERT_TRUE(folded);
  EXPECT_EQ(*folded, bin<Kind::Or>(bin<Kind::Or>(col("a"), col("b")), col("c")));
  auto one = fold_chain(list(col("a")), transforms::and_chain_step);
  ASSERT_TRUE(one);
  EXPECT_EQ(*one, col("a"));
  // An empty list gives no expression at all, so a caller must test the result before
  // dereferencing it.
  EXPECT_FALSE(fold_chain({}, transforms::and_chain_step));
  EXPECT_EQ(*fold_chain(list(col("a"), col("b")), transforms::and_chain_step), bin<Kind::And>(col("a"), col("b")));

  EXPECT_EQ(texts(dialects::cast_items_to_varchar(list(col("a"), num("1")))), texts(list(varchar(col("a")), varchar(num("1")))));
  EXPECT_EQ(texts(dialects::strings_to_string_literals({"a", "it's"})), texts(list(str("a"), str("it's"))));
  // Property values are read as SQL text: 'orc' with its quotes becomes the string orc, the bare 3
  // a number.
  EXPECT_EQ(texts(dialects::table_property_to_eq({{"fmt", "'orc'"}, {"n", "3"}})),
            texts(list(bin<Kind::Eq>(str("fmt"), str("orc")), bin<Kind::Eq>(str("n"), num("3")))));
  // The flag decides only the cast: false gives COALESCE(a, ''), true puts CAST(a AS VARCHAR)
  // inside the COALESCE.
  EXPECT_EQ(dialects::concat_argument(col("a"), false), call("COALESCE", list(col("a"), str(""))));
  EXPECT_EQ(dialects::concat_argument(col("a"), true), call("COALESCE", list(varchar(col("a")), str(""))));
}

TEST(ListSteps, ParseFormatShorthands) {
  struct Case {
    Expression first;
    Expression want;
  };
  std::vector<Case> cases;
  cases.push_back({str("%Y-%m-%d %H:%M:%S"), str("%F %T")});
  // Each occurrence is shortened, not just the first one.
  cases.push_back({str("%Y-%m-%d/%Y-%m-%d"), str("%F/%F")});
  cases.push_back({str("%d.%m.%Y"), str("%d.%m.%Y")});
  cases.push_back({col("fmt"), col("fmt")});
  for (Case& c : cases) {
    auto got = bigquery::parse_format_shorthands(list(std::move(c.first), str("%Y-%m-%d")));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], c.want);
    EXPECT_EQ(got[1], str("%Y-%m-%d")) << "only the first argument is a format";
  }
  EXPECT_TRUE(bigquery::parse_format_shorthands({}).empty());
}

TEST(ListSteps, ProjectionItemsNamedForSparkAndTsql) {
  // The counter moves on by one for each item, named from it or not. From 3, the second item t.b
  // gets col4 and the fifth, 1 + 2, gets col7, which leaves 8.
  std::size_t counter = 3;
  auto spark = spark::name_select_items(
      list(col("a"), col("t", "b"), star(), alias(col("x"), "y"), bin<Kind::Add>(num("1"), num("2"))), counter);
  EXPECT_EQ(texts(spark), texts(list(alias(col("a"), "a"), alias(col("t", "b"), "col4"), star(), alias(col("x"), "y"),
                                     alias(bin<Kind::Add>(num("1"), num("2")), "col7"))));
  EXPECT_EQ(counter, 8u);

  // Only an equality with an unqualified column on its left becomes an alias. The variable @v and
  // the qualified t.c stay comparisons, a quoted q gives a quoted alias, and the lone b passes
  // through.
  auto tsql = tsql::assignment_items_to_aliases(
      list(bin<Kind::Eq>(col("a"), num("1")), bin<Kind::Eq>(id_node("@v"), num("2")), bin<Kind::Eq>(col("t", "c"), num("3")),
           bin<Kind::Eq>(id_node("q", true), num("4")), col("b")));
  EXPECT_EQ(texts(tsql), texts(list(alias(num("1"), "a"), bin<Kind::Eq>(id_node("@v"), num("2")),
                                    bin<Kind::Eq>(col("t", "c"), num("3")), alias(num("4"), "q", true), col("b"))));
}

}  // namespace
}  // namespace vernatic
