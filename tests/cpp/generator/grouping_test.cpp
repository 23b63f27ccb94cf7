// Grouping nodes written on their own: GROUP BY, its extensions and modifiers.
#include "test_util.hpp"

namespace vernatic::gentest {
namespace {

// With no items this is the marker for the WITH CUBE modifier, and with items it is the element
// CUBE(...). The empty default makes the marker short to write in the tests.
Expression cube(std::vector<Expression> xs = {}) {
  Cube c;
  c.expressions = std::move(xs);
  return Expression::make<Kind::Cube>(std::move(c));
}
// Follows the same rule as cube: empty means WITH ROLLUP, and items make an element.
Expression rollup(std::vector<Expression> xs = {}) {
  Rollup r;
  r.expressions = std::move(xs);
  return Expression::make<Kind::Rollup>(std::move(r));
}
// Has no default for its items, because an empty list is no modifier here: it is written as
// GROUPING SETS ().
Expression grouping_sets(std::vector<Expression> xs) {
  GroupingSets g;
  g.expressions = std::move(xs);
  return Expression::make<Kind::GroupingSets>(std::move(g));
}

TEST(GroupNode, ModifierItemsAndExtensionsInTheirFixedOrder) {
  // With nothing set, the keywords stand alone without a trailing blank.
  Group bare;
  EXPECT_EQ(gen(Expression::make<Kind::Group>(std::move(bare))), "GROUP BY");

  Group all;
  // The flag has three states: true writes ALL, false writes DISTINCT, and unset, as in the bare
  // group above, writes neither.
  all.all = true;
  all.expressions = items(col("a"), col("b"));
  EXPECT_EQ(gen(Expression::make<Kind::Group>(std::move(all))), "GROUP BY ALL a, b");

  Group distinct;
  // False is a value in its own right here. Treating it like unset would lose the DISTINCT.
  distinct.all = false;
  distinct.expressions = items(col("x"));
  EXPECT_EQ(gen(Expression::make<Kind::Group>(std::move(distinct))), "GROUP BY DISTINCT x");

  // CUBE, ROLLUP, GROUPING SETS, whatever the order they came in; a comma only after something.
  Group ext;
  // The fields are filled in the reverse of the order expected in the output, so the writer's own
  // order has to decide.
  ext.grouping_sets = grouping_sets(items(col("g")));
  ext.rollup = rollup(items(col("r")));
  ext.cube = cube(items(col("c")));
  EXPECT_EQ(gen(Expression::make<Kind::Group>(std::move(ext))), "GROUP BY CUBE(c), ROLLUP(r), GROUPING SETS (g)");

  // With nothing before it, the extension must not start with a comma.
  Group only_sets;
  only_sets.grouping_sets = grouping_sets(items(col("g")));
  EXPECT_EQ(gen(Expression::make<Kind::Group>(std::move(only_sets))), "GROUP BY GROUPING SETS (g)");

  // The TOTALS marker is never written itself; an empty CUBE is the WITH CUBE modifier.
  Group totals;
  totals.expressions = items(col("a"));
  totals.cube = cube();
  // The value is an expression, and its presence is what adds WITH TOTALS; the word TRUE does not
  // show up in the text.
  totals.totals = boolean(true);
  Expression t = Expression::make<Kind::Group>(std::move(totals));
  EXPECT_EQ(gen(t, D::ClickHouse), "GROUP BY a, WITH CUBE WITH TOTALS");
  EXPECT_EQ(gen_with(t, lower_case(D::ClickHouse)), "group by a, with cube with totals");
}

// Checks both forms on their own, outside a GROUP BY.
TEST(CubeAndRollup, ElementOrModifier) {
  EXPECT_EQ(gen(cube()), "WITH CUBE");
  EXPECT_EQ(gen(cube(items(col("a"), col("b")))), "CUBE(a, b)");
  EXPECT_EQ(gen(rollup()), "WITH ROLLUP");
  EXPECT_EQ(gen(rollup(items(col("x"), col("y")))), "ROLLUP(x, y)");
  EXPECT_EQ(gen_with(rollup(items(col("x"))), lower_case(std::nullopt)), "rollup(x)");
  // The inner parentheses come from the Paren and Tuple nodes. GROUPING SETS adds only its outer
  // pair, so the plain c stays bare.
  EXPECT_EQ(gen(grouping_sets(items(paren(col("a")), col("c")))), "GROUPING SETS ((a), c)");
  EXPECT_EQ(gen(grouping_sets(items(tuple(items(col("a"), col("b"))), col("c")))), "GROUPING SETS ((a, b), c)");
  EXPECT_EQ(gen_with(grouping_sets({}), lower_case(std::nullopt)), "grouping sets ()");
}

// Returns the GroupBy itself, not an expression, so a test can still set all, totals or comments
// before wrapping it. Unlike Group, this node keeps CUBE and ROLLUP among its ordinary items.
GroupBy group_by(std::vector<Expression> xs) {
  GroupBy g;
  g.expressions = std::move(xs);
  return g;
}

TEST(GroupByNode, MarkersAnywhereBecomeTrailingModifiers) {
  struct Case {
    const char* name;
    GroupBy g;
    const char* out;
  };
  std::vector<Case> cases;
  cases.push_back({"plain", group_by(items(col("a"), col("b"))), "GROUP BY a, b"});
  // An empty rollup is taken out of the list wherever it stands and written at the end, so coming
  // first it leaves no stray comma before a.
  cases.push_back({"rollup marker first", group_by(items(rollup(), col("a"), col("b"))), "GROUP BY a, b WITH ROLLUP"});
  // With both markers present one modifier is written, and CUBE is chosen although ROLLUP came
  // first.
  cases.push_back({"cube wins", group_by(items(rollup(), cube(), col("a"))), "GROUP BY a WITH CUBE"});
  // A rollup with items is no marker and keeps its position before c.
  cases.push_back({"element stays in place", group_by(items(rollup(items(col("a"), col("b"))), col("c"))),
                   "GROUP BY ROLLUP(a, b), c"});
  GroupBy all = group_by({});
  all.all = true;
  cases.push_back({"all and nothing else", std::move(all), "GROUP BY ALL"});
  GroupBy totals = group_by(items(col("a"), cube()));
  // Here totals is a plain flag, not an expression as in Group, and WITH TOTALS comes after WITH
  // CUBE.
  totals.totals = true;
  // Comments stored on the node are left out by this writer, so the expected text has none.
  totals.comments = {"not written"};
  cases.push_back({"totals", std::move(totals), "GROUP BY a WITH CUBE WITH TOTALS"});
  // The node is moved out of its case, which is why the loop takes the cases by non-const
  // reference.
  for (auto& c : cases) EXPECT_EQ(gen(Expression::make<Kind::GroupBy>(std::move(c.g))), c.out) << c.name;
}

// The items are broken onto lines although they are short, so no width is involved. The modifier
// is not an item and stays on the line of the last one.
TEST(GroupByNode, PrettyItemsOnTheirOwnLines) {
  Expression e = Expression::make<Kind::GroupBy>(group_by(items(col("a"), col("b"), rollup())));
  EXPECT_EQ(gen(e, std::nullopt, true), "GROUP BY\n  a,\n  b WITH ROLLUP");
  GroupBy d = group_by(items(col("a")));
  d.all = false;
  EXPECT_EQ(gen_with(Expression::make<Kind::GroupBy>(std::move(d)), lower_case(std::nullopt)), "group by distinct a");
}

TEST(GroupByClause, SelectKeepsItsOwnReordering) {
  // Inside a SELECT, calls named GROUPING SETS, CUBE and ROLLUP move after the plain items; a
  // ROLLUP node stays where it is.
  Select s = select_a_from_t();
  // The call ROLLUP(a) comes first and has to end up last, while the node ROLLUP(c) keeps its
  // place ahead of b. A call is recognised by its name, the node by its kind.
  s.group_by = group_by(items(call("ROLLUP", items(col("a"))), rollup(items(col("c"))), col("b")));
  // A call named ROLLUP keeps the generic call writer's blank before its parenthesis.
  EXPECT_EQ(gen(select_node(std::move(s))), "SELECT a FROM t GROUP BY ROLLUP(c), b, ROLLUP (a)");
}

}  // namespace
}  // namespace vernatic::gentest
