// PIVOT and UNPIVOT in their three shapes, and the pivot pieces.
#include "test_util.hpp"

namespace vernatic::gentest {
namespace {

// An IN list is a predicate whose writer is not part of this area: its stand-in is a column.
Pivot pivot(bool with_source) {
  // Without a source, this_ becomes a null node, and the writer is expected to print nothing for
  // it: the text then starts directly with PIVOT, as it does when the operator follows a table
  // written elsewhere.
  Pivot p;
  p.this_ = with_source ? table("t") : null_node();
  return p;
}

// The pivot is taken by value, so callers move theirs in and must not read it afterwards.
Expression node(Pivot p) { return Expression::make<Kind::Pivot>(std::move(p)); }

// The filled fields choose the shape. With fields set, the source comes first and the rest goes in
// brackets, as in t PIVOT(... FOR ...). With a source but no fields, the statement form is used
// and the keyword comes first, as in PIVOT t ON y. The unpivot flag swaps the keyword in both.
TEST(Pivot, ShapeFollowsTheFilledFields) {
  struct Case {
    const char* name;
    Pivot p;
    const char* out;
  };
  std::vector<Case> cases;
  {
    // Each case sits in a block of its own, so the name p can be used again after the previous
    // pivot has been moved away.
    Pivot p = pivot(true);
    p.expressions = items(col("sum_x"));
    p.fields = items(col("y_in"));
    p.alias = ident("p");
    cases.push_back({"operator form", std::move(p), "t PIVOT(sum_x FOR y_in) AS p"});
  }
  {
    Pivot p = pivot(false);
    p.expressions = items(col("sum_x"));
    p.fields = items(col("y_in"), col("z_in"));
    // Each FOR part keeps its FOR: the reader takes a part only after one.
    cases.push_back({"operator after its table, a FOR per field", std::move(p), "PIVOT(sum_x FOR y_in FOR z_in)"});
  }
  {
    Pivot p = pivot(true);
    p.unpivot = true;
    p.expressions = items(col("v"));
    p.fields = items(col("n_in"));
    cases.push_back({"unpivot operator", std::move(p), "t UNPIVOT(v FOR n_in)"});
  }
  {
    Pivot p = pivot(false);
    // With no aggregation the bracket opens directly on FOR, without a leading space.
    p.fields = items(col("y_in"));
    cases.push_back({"no aggregation", std::move(p), "PIVOT(FOR y_in)"});
  }
  {
    Pivot p = pivot(true);
    p.expressions = items(col("y"));
    cases.push_back({"source and items but no fields: statement form", std::move(p), "PIVOT t ON y"});
  }
  {
    Pivot p = pivot(true);
    p.expressions = items(col("y"));
    // In the statement form USING and GROUP BY follow ON, outside any brackets. The last case
    // shows the operator form, where GROUP BY goes inside them.
    p.using_ = items(col("sum_x"));
    Group g;
    g.expressions = items(col("z"));
    p.group = Expression::make<Kind::Group>(std::move(g));
    // The second argument marks the name as quoted. The double quotes are expected in all the
    // dialects tried below, Snowflake and DuckDB included.
    p.alias = ident("P p", true);
    cases.push_back({"statement form", std::move(p), "PIVOT t ON y USING sum_x GROUP BY z AS \"P p\""});
  }
  {
    Pivot p = pivot(true);
    p.unpivot = true;
    p.expressions = items(col("a"), col("b"));
    p.into = col("part");
    cases.push_back({"unpivot statement", std::move(p), "UNPIVOT t ON a, b INTO part"});
  }
  {
    Pivot p = pivot(true);
    // With neither items nor fields the statement form still applies, and the ON part is dropped
    // completely. include_nulls is set as well and adds no text in this shape.
    p.unpivot = true;
    p.alias = ident("u u", true);
    p.include_nulls = true;
    cases.push_back({"bare unpivot", std::move(p), "UNPIVOT t AS \"u u\""});
  }
  {
    Pivot p = pivot(true);
    p.expressions = items(col("s"));
    p.fields = items(col("f"));
    // The default value gets brackets of its own and stands after the FOR parts but before GROUP
    // BY, all within the outer brackets.
    p.default_on_null = num("0");
    Group g;
    g.expressions = items(col("k"));
    p.group = Expression::make<Kind::Group>(std::move(g));
    p.include_nulls = false;
    cases.push_back(
        {"default on null and group inside", std::move(p), "t PIVOT(s FOR f DEFAULT ON NULL (0) GROUP BY k)"});
  }
  for (auto& c : cases) {
    // The node is built once and written three times, so the check also fails if writing it
    // changed the tree.
    Expression e = node(std::move(c.p));
    // The same text for every dialect.
    for (std::optional<D> d : {std::optional<D>{}, std::optional<D>{D::Snowflake}, std::optional<D>{D::DuckDB}})
      EXPECT_EQ(gen(e, d), c.out) << c.name;
  }
}

// The clause order comes from the writer and not from the order of assignment: using_ is set
// before into here, yet INTO is printed before USING.
TEST(Pivot, WithClauseAndKeywordCase) {
  Pivot p = pivot(true);
  p.expressions = items(col("y"));
  p.using_ = items(col("s"));
  p.into = col("i");
  Cte c;
  c.alias = ident("q");
  c.this_ = select_col_from("a", "b");
  // emplace creates the optional WITH clause and returns a reference to it, so the CTE can be
  // added in the same statement.
  p.with.emplace().ctes.push_back(std::move(c));
  EXPECT_EQ(gen_with(node(std::move(p)), lower_case(D::DuckDB)),
            "with q as (select a from b) pivot t on y into i using s");
  // The second half repeats the keyword check for the operator form without a dialect, so that
  // DEFAULT ON NULL, FOR and AS are covered in lower case too.
  Pivot o = pivot(false);
  o.expressions = items(col("s"));
  o.fields = items(col("f"));
  o.default_on_null = num("0");
  o.alias = ident("p");
  EXPECT_EQ(gen_with(node(std::move(o)), lower_case(std::nullopt)), "pivot(s for f default on null (0)) as p");
}

TEST(Unpivot, NullsValueColumnsAndAlias) {
  // include_nulls has three states: true writes INCLUDE NULLS, false writes EXCLUDE NULLS, and an
  // empty value writes neither. The parens flag decides whether the value columns get a pair of
  // brackets of their own.
  auto make = [](std::optional<bool> include_nulls, bool parens, std::vector<Identifier> extra) {
    Unpivot u;
    u.this_ = table("t");
    u.value_column = ident("v");
    u.name_column = ident("n");
    u.columns = items(col("a"), col("b"));
    u.include_nulls = include_nulls;
    u.value_column_parenthesized = parens;
    u.extra_value_columns = std::move(extra);
    u.alias = ident("u");
    return Expression::make<Kind::Unpivot>(std::move(u));
  };
  // Unlike the Pivot node with its unpivot flag, this node puts a space between the keywords and
  // the opening bracket.
  EXPECT_EQ(gen(make(true, false, {})), "t UNPIVOT INCLUDE NULLS (v FOR n IN (a, b)) AS u");
  EXPECT_EQ(gen(make(false, true, {ident("w")})), "t UNPIVOT EXCLUDE NULLS ((v, w) FOR n IN (a, b)) AS u");
  // Two value columns alone do not bring the inner brackets. With the flag off they are written as
  // a bare v, w.
  EXPECT_EQ(gen(make(std::nullopt, false, {ident("w")}), D::Snowflake), "t UNPIVOT (v, w FOR n IN (a, b)) AS u");
  Unpivot empty;
  empty.this_ = table("t");
  empty.value_column = ident("v");
  // ORDER is a reserved word, so the BigQuery text needs backticks around this name, while the
  // plain v beside it stays unquoted. The empty column list still keeps its IN ().
  empty.name_column = ident("order");
  const Expression unpivot = Expression::make<Kind::Unpivot>(std::move(empty));
  EXPECT_EQ(gen(unpivot, D::BigQuery), "t UNPIVOT (v FOR `order` IN ())");
  // A dialect without UNPIVOT refuses it by name; so does one without PIVOT.
  EXPECT_EQ(gen_error(unpivot, D::MySQL), "Unsupported: UNPIVOT is not supported in mysql");
  Pivot pivot;
  pivot.this_ = table("t");
  pivot.fields.push_back(col("c"));
  // The refusal names the keyword and the dialect. It is expected for the whole node, so no
  // partial text is checked.
  EXPECT_EQ(gen_error(Expression::make<Kind::Pivot>(std::move(pivot)), D::PostgreSQL),
            "Unsupported: PIVOT is not supported in postgresql");
}

TEST(PivotPieces, AliasAnyAndUnpivotColumns) {
  // The alias is passed as an expression because its kind decides the output: a string, a number
  // and a column are treated differently.
  auto alias_of = [](Expression a) {
    PivotAlias p;
    p.this_ = col("x");
    p.alias = std::move(a);
    return Expression::make<Kind::PivotAlias>(std::move(p));
  };
  // A literal alias is a name everywhere but BigQuery; a number is only a name between quotes.
  EXPECT_EQ(gen(alias_of(str("x")), D::Snowflake), "x AS x");
  EXPECT_EQ(gen(alias_of(str("x")), D::BigQuery), "x AS 'x'");
  // As a name, the number takes the quote character of the dialect: double quotes in Snowflake and
  // backticks in Spark. BigQuery accepts it as a literal, so there it stays bare.
  EXPECT_EQ(gen(alias_of(num("1")), D::Snowflake), "x AS \"1\"");
  EXPECT_EQ(gen(alias_of(num("1")), D::Spark), "x AS `1`");
  EXPECT_EQ(gen(alias_of(num("1")), D::BigQuery), "x AS 1");
  EXPECT_EQ(gen(alias_of(col("y")), D::Snowflake), "x AS y");

  // Without an ordering the word ANY stands alone. When this_ holds an OrderBy, the ordering
  // follows after a space.
  PivotAny any;
  EXPECT_EQ(gen(Expression::make<Kind::PivotAny>(std::move(any))), "ANY");
  PivotAny ordered_any;
  OrderBy ob;
  ob.expressions.push_back(ordered(col("y")));
  ordered_any.this_ = Expression::make<Kind::OrderBy>(std::move(ob));
  EXPECT_EQ(gen_with(Expression::make<Kind::PivotAny>(std::move(ordered_any)), lower_case(D::Snowflake)),
            "any order by y");

  UnpivotColumns named;
  named.this_ = col("n");
  named.expressions = items(col("v1"), col("v2"));
  EXPECT_EQ(gen(Expression::make<Kind::UnpivotColumns>(std::move(named))), "NAME n VALUE v1, v2");
  UnpivotColumns values_only;
  // A null node drops the NAME part, but the space that separates it from VALUE remains, so the
  // expected text starts with a blank. In the opposite case below, an empty list drops VALUE
  // together with its space.
  values_only.this_ = null_node();
  values_only.expressions = items(col("v"));
  EXPECT_EQ(gen(Expression::make<Kind::UnpivotColumns>(std::move(values_only))), " VALUE v");
  UnpivotColumns name_only;
  name_only.this_ = col("n");
  EXPECT_EQ(gen(Expression::make<Kind::UnpivotColumns>(std::move(name_only))), "NAME n");
}

}  // namespace
}  // namespace vernatic::gentest
