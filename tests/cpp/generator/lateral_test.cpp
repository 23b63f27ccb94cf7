// Lateral views per dialect family, LATERAL nodes and the lateral views of a join group.
#include "test_util.hpp"

namespace vernatic::gentest {
namespace {

// A call of one of the exploding functions is a generic function call, whose writer belongs
// elsewhere; EXPLODE as its own node kind and UNNEST are the forms written here.
Expression explode(Expression arg) {
  UnaryFunc f;
  f.this_ = std::move(arg);
  return Expression::make<Kind::Explode>(std::move(f));
}

// An absent alias and an empty column list are inputs in their own right. For a plain call or an
// UNNEST, leaving out both drops the AS part, while columns without an alias make the JOIN forms
// supply the name t. The outer flag turns CROSS JOIN into LEFT JOIN LATERAL with ON TRUE, or adds
// OUTER to LATERAL VIEW.
LateralView view(Expression call, std::optional<std::string_view> table_alias, std::vector<std::string_view> columns,
                 bool outer = false) {
  LateralView v;
  v.this_ = std::move(call);
  if (table_alias) v.table_alias = ident(*table_alias);
  for (auto c : columns) v.column_aliases.push_back(ident(c));
  v.outer = outer;
  return v;
}

// Attaches one view to a fixed query, so a test can compare the common head plus the part the view
// adds.
std::string with_view(LateralView v, std::optional<D> d, bool pretty = false) {
  Select s = select_a_from_t();
  s.lateral_views.push_back(std::move(v));
  return gen(select_node(std::move(s)), d, pretty);
}

TEST(LateralViews, UnnestFamilyRewritesExplodingCalls) {
  const std::string head = "SELECT a FROM t";
  // The exploding call itself is written by the function writers; the UNNEST rewrite takes its
  // argument only.
  EXPECT_EQ(with_view(view(explode(col("arr")), "t", {"x"}), D::Trino), head + " CROSS JOIN UNNEST(arr) AS t(x)");
  EXPECT_EQ(with_view(view(explode(col("arr")), std::nullopt, {}), D::Trino), head + " CROSS JOIN UNNEST(arr)");
  EXPECT_EQ(with_view(view(explode(col("arr")), std::nullopt, {"x"}), D::DuckDB),
            head + " CROSS JOIN UNNEST(arr) AS t(x)");
  // LEFT JOIN needs a condition where CROSS JOIN takes none, hence the ON TRUE at the end.
  EXPECT_EQ(with_view(view(explode(col("arr")), "u", {}, true), D::Athena),
            head + " LEFT JOIN LATERAL UNNEST(arr) AS u ON TRUE");
  UnnestFunc u;
  u.this_ = col("a1");
  // The first array sits in this_ and the others here; all of them must end up in the one UNNEST.
  u.expressions = items(col("a2"));
  EXPECT_EQ(with_view(view(Expression::make<Kind::Unnest>(std::move(u)), "t", {"x", "y"}), D::Presto),
            head + " CROSS JOIN UNNEST(a1, a2) AS t(x, y)");
}

TEST(LateralViews, ViewAndJoinFamiliesKeepTheCall) {
  const std::string head = "SELECT a FROM t";
  // In the LATERAL VIEW form the table alias stands before AS and the columns after it, without
  // parentheses.
  EXPECT_EQ(with_view(view(col("gen"), "t", {"x"}, true), D::Hive), head + " LATERAL VIEW OUTER gen t AS x");
  EXPECT_EQ(with_view(view(col("gen"), std::nullopt, {"x", "y"}), std::nullopt), head + " LATERAL VIEW gen AS x, y");
  // Pretty output breaks the line after LATERAL VIEW OUTER and does not indent the call.
  EXPECT_EQ(with_view(view(col("gen"), "t", {"x"}, true), D::Hive, true),
            "SELECT\n  a\nFROM t\nLATERAL VIEW OUTER\ngen t AS x");
  Select pg = select_a_from_t();
  // PostgreSQL is in the join family that keeps the call, so the Explode node is not turned into
  // UNNEST as it is on Trino or DuckDB.
  pg.lateral_views.push_back(view(explode(col("arr")), "t", {"x"}, true));
  EXPECT_EQ(gen(select_node(std::move(pg)), D::PostgreSQL), "SELECT a FROM t LEFT JOIN LATERAL EXPLODE(arr) AS t(x) ON TRUE");
  // Not an exploding call: the plain form on every JOIN-family target.
  EXPECT_EQ(with_view(view(col("gen"), std::nullopt, {}), D::DuckDB), head + " CROSS JOIN LATERAL gen");
  // A column list needs a table alias to attach to, so t is made up.
  EXPECT_EQ(with_view(view(col("gen"), std::nullopt, {"x"}), D::Snowflake), head + " CROSS JOIN LATERAL gen AS t(x)");
}

TEST(LateralViews, ExplodedCallsStillWaitForTheFunctionWriters) {
  Select s = select_a_from_t();
  s.lateral_views.push_back(view(call("POSEXPLODE", items(col("arr"))), "t", {"p", "v"}));
  EXPECT_EQ(gen(select_node(std::move(s)), D::Hive), "SELECT a FROM t LATERAL VIEW POSEXPLODE(arr) t AS p, v");
}

TEST(LateralViews, PositionsAndInlineStructsOverUnnest) {
  const std::string head = "SELECT a FROM t";
  struct Case {
    const char* name;
    std::optional<D> d;
    LateralView v;
    const char* out;
  };
  std::vector<Case> cases;
  // POSEXPLODE counts from 0 and WITH ORDINALITY from 1, hence p - 1. UNNEST yields the value
  // before its ordinal, so the inner aliases are swapped to t(v, p), and the select list restores
  // the order p, v.
  cases.push_back({"position and values", D::Trino, view(call("posexplode", items(col("arr"))), "t", {"p", "v"}),
                   " CROSS JOIN LATERAL (SELECT p - 1 AS p, v FROM UNNEST(arr) WITH ORDINALITY AS t(v, p)) AS t"});
  // With no aliases given, the columns are called pos and col and the table t.
  cases.push_back({"made-up names", D::Trino, view(call("POSEXPLODE", items(col("arr"))), std::nullopt, {}),
                   " CROSS JOIN LATERAL (SELECT pos - 1 AS pos, col FROM UNNEST(arr) WITH ORDINALITY AS t(col, pos)) AS t"});
  cases.push_back({"position only", D::Trino, view(call("POSEXPLODE", items(col("arr"))), "t", {"p"}),
                   " CROSS JOIN LATERAL (SELECT p - 1 AS p FROM UNNEST(arr) WITH ORDINALITY AS t(p)) AS t"});
  // Both the _OUTER name and the flag are set here; the lower-case check further down gets its
  // LEFT JOIN from the flag alone.
  cases.push_back({"outer", D::Trino, view(call("POSEXPLODE_OUTER", items(col("arr"))), "t", {"p", "v"}, true),
                   " LEFT JOIN LATERAL (SELECT p - 1 AS p, v FROM UNNEST(arr) WITH ORDINALITY AS t(v, p)) AS t ON TRUE"});
  // PostgreSQL joins the call itself but has no POSEXPLODE; its derived table needs a name.
  cases.push_back({"position on PostgreSQL", D::PostgreSQL, view(call("POSEXPLODE", items(col("arr"))), "e", {"p", "v"}),
                   " CROSS JOIN LATERAL (SELECT p - 1 AS p, v FROM UNNEST(arr) WITH ORDINALITY AS e(v, p)) AS e"});
  // Function names match in any letter case: Explode, posexplode and POSEXPLODE are all rewritten.
  cases.push_back({"explode call", D::DuckDB, view(call("Explode", items(col("arr"))), "t", {"x"}),
                   " CROSS JOIN UNNEST(arr) AS t(x)"});
  // UNNEST on Trino spreads the fields of each row value over columns, so a and b need no derived
  // table.
  cases.push_back({"inline on Trino", D::Trino, view(call("INLINE", items(col("structs"))), std::nullopt, {"a", "b"}),
                   " CROSS JOIN UNNEST(structs) AS t(a, b)"});
  // The loop variable is a non-const reference because the view is moved out of its case, which
  // leaves each case good for one use.
  for (auto& c : cases) EXPECT_EQ(with_view(std::move(c.v), c.d), head + c.out) << c.name;

  // The made-up alias of the DuckDB INLINE form counts the views of the list.
  Select s = select_a_from_t();
  s.lateral_views.push_back(view(explode(col("arr")), "e", {}));
  // This view is second in the list and counting starts at 0, which gives _u_1. A max_depth of 2
  // opens the list and then its structs, so the fields line up with a and b.
  s.lateral_views.push_back(view(call("INLINE", items(col("structs"))), std::nullopt, {"a", "b"}));
  EXPECT_EQ(
      gen(select_node(std::move(s)), D::DuckDB),
      head + " CROSS JOIN UNNEST(arr) AS e CROSS JOIN LATERAL (SELECT UNNEST(structs, max_depth => 2)) AS _u_1(a, b)");
  // Words that the rewrite adds itself, such as with ordinality and on true, must follow the
  // keyword case too.
  GeneratorConfig lower = lower_case(D::Trino);
  Select l = select_a_from_t();
  l.lateral_views.push_back(view(call("POSEXPLODE", items(col("arr"))), "t", {"p", "v"}, true));
  EXPECT_EQ(
      gen_with(select_node(std::move(l)), lower),
      "select a from t left join lateral (select p - 1 as p, v from unnest(arr) with ordinality as t(v, p)) as t on true");
}

TEST(LateralViews, JoinedTableNumbersItsOwnList) {
  JoinedTable j;
  j.left = table("a");
  Join join;
  join.kind = JoinKind::Cross;
  join.this_ = table("b");
  j.joins.push_back(std::move(join));
  j.lateral_views.push_back(view(explode(col("x")), "e", {}));
  // Only the views are counted, not the join with b before them: the explode view is 0 and this
  // one is 1.
  j.lateral_views.push_back(view(call("INLINE", items(col("s"))), std::nullopt, {"c"}));
  // The alias follows the closing parenthesis, so the views belong to the group just as its joins
  // do.
  j.alias = ident("g");
  EXPECT_EQ(gen(Expression::make<Kind::JoinedTable>(std::move(j)), D::DuckDB),
            "(a CROSS JOIN b CROSS JOIN UNNEST(x) AS e CROSS JOIN LATERAL (SELECT UNNEST(s, max_depth => 2)) AS "
            "_u_1(c)) AS g");
}

TEST(LateralViews, AloneTheViewIsNoExpression) {
  Expression e = Expression::make<Kind::LateralView>(view(col("gen"), std::nullopt, {}));
  Generator g = Generator::create();
  auto r = g.generate(e);
  // With a default generator this is no failure: the call succeeds, a placeholder comment stands
  // in the text, and the message list records the case once.
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, "/* unsupported expression */");
  EXPECT_EQ(g.unsupported_messages(), std::vector<std::string>{"unsupported expression"});
}

TEST(LateralNode, ViewAndLateralForms) {
  Lateral l;
  l.this_ = col("f");
  l.ordinality = boolean(true);
  l.alias = "u";
  l.column_aliases = {"a", "b"};
  EXPECT_EQ(gen(Expression::make<Kind::Lateral>(std::move(l))), "LATERAL f WITH ORDINALITY AS u(a, b)");
  Lateral no_alias;
  no_alias.this_ = col("f");
  // Column names need an alias to attach to; without one they are left out and only LATERAL f
  // remains.
  no_alias.column_aliases = {"a"};
  EXPECT_EQ(gen(Expression::make<Kind::Lateral>(std::move(no_alias))), "LATERAL f");
  Lateral v;
  v.this_ = col("gen");
  v.view = boolean(true);
  v.outer = boolean(true);
  v.alias = "t";
  // The view form writes the alias but not the column names, so the text ends at gen t.
  v.column_aliases = {"never"};
  EXPECT_EQ(gen_with(Expression::make<Kind::Lateral>(std::move(v)), lower_case(D::Hive)), "lateral view outer gen t");
  // A quoted alias keeps its quotes.
  Lateral q;
  q.this_ = col("f");
  q.alias = "My Alias";
  // The alias is stored as bare text, so this flag is what brings the quotes back, in the style of
  // the dialect.
  q.alias_quoted = true;
  EXPECT_EQ(gen(Expression::make<Kind::Lateral>(std::move(q)), D::PostgreSQL), "LATERAL f AS \"My Alias\"");
}

}  // namespace
}  // namespace vernatic::gentest
