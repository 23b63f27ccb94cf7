// UNION, INTERSECT and EXCEPT chains, their modifiers and trailing clauses, and the generic set
// operation.
#include "test_util.hpp"

namespace vernatic::gentest {
namespace {

// Builds set-operation trees by hand, turns them into SQL and compares the text, or just its
// length for the very long chain. Plain links go through set_op, which picks the payload struct
// from the kind; links with modifiers or trailing clauses start as a bare Union that the test
// edits before wrapping it in an Expression. Chains nest on the left, so the outermost node holds
// the last operator and the clauses that end the statement. Wrapping often moves the payload, so
// edits must come before it.
template <Kind K>
Expression set_op(Expression l, Expression r, bool all = false, bool distinct = false) {
  typename KindPayload<K>::type op;
  op.left = std::move(l);
  op.right = std::move(r);
  op.all = all;
  op.distinct = distinct;
  return Expression::make<K>(std::move(op));
}

Expression sel(std::string_view c) { return select_col_from(c, "t"); }

// A link's quantifier belongs to the operator between its two operands. In the first tree the
// outer link has all set and the inner one does not, so UNION joins a and b and UNION ALL adds c.
TEST(SetOperations, LeftDeepChainsKeepEachLinksQuantifier) {
  Expression e = set_op<Kind::Union>(set_op<Kind::Union>(sel("a"), sel("b")), sel("c"), true);
  EXPECT_EQ(gen(e), "SELECT a FROM t UNION SELECT b FROM t UNION ALL SELECT c FROM t");
  Expression i =
      set_op<Kind::Intersect>(set_op<Kind::Intersect>(sel("a"), sel("b"), false, true), sel("c"), true, true);
  EXPECT_EQ(gen(i, D::PostgreSQL), "SELECT a FROM t INTERSECT DISTINCT SELECT b FROM t INTERSECT ALL SELECT c FROM t");
}

TEST(SetOperations, ExceptPerDialect) {
  struct Case {
    std::optional<D> d;
    bool all, distinct;
    const char* op;
  };
  // Rows where the flags and the text part ways matter most: BigQuery gets DISTINCT with neither
  // flag set, Oracle turns the distinct form into MINUS but keeps EXCEPT ALL, and ClickHouse drops
  // ALL.
  const Case cases[] = {
      {std::nullopt, false, false, "EXCEPT"},
      {D::PostgreSQL, false, false, "EXCEPT"},
      {D::PostgreSQL, false, true, "EXCEPT DISTINCT"},
      {D::PostgreSQL, true, false, "EXCEPT ALL"},
      {D::BigQuery, false, false, "EXCEPT DISTINCT"},
      {D::BigQuery, true, false, "EXCEPT ALL"},
      {D::Oracle, false, true, "MINUS"},
      {D::Oracle, true, false, "EXCEPT ALL"},
      {D::ClickHouse, true, false, "EXCEPT"},
      {D::ClickHouse, false, true, "EXCEPT DISTINCT"},
  };
  for (const Case& c : cases) {
    Expression e = set_op<Kind::Except>(sel("a"), sel("b"), c.all, c.distinct);
    // The rows share one assertion, so the message has to name the dialect and flags of the
    // failing row.
    EXPECT_EQ(gen(e, c.d), std::string("SELECT a FROM t ") + c.op + " SELECT b FROM t")
        << (c.d ? dialect_name(*c.d) : "none") << " all=" << c.all << " distinct=" << c.distinct;
  }
  // UNION and INTERSECT are the same everywhere.
  EXPECT_EQ(gen(set_op<Kind::Union>(sel("a"), sel("b")), D::Oracle), "SELECT a FROM t UNION SELECT b FROM t");
}

TEST(SetOperations, AnotherKindOnTheLeftIsWrittenByItsOwnWriter) {
  // (a EXCEPT b) UNION c: the EXCEPT chain first, under the target's own spelling.
  Expression e = set_op<Kind::Union>(set_op<Kind::Except>(sel("a"), sel("b")), sel("c"));
  EXPECT_EQ(gen(e, D::Oracle), "SELECT a FROM t MINUS SELECT b FROM t UNION SELECT c FROM t");
  // A right operand of the same kind is an operand, not part of the chain.
  Expression r = set_op<Kind::Union>(sel("a"), subquery(set_op<Kind::Union>(sel("b"), sel("c"), true)));
  // The parentheses carry meaning: without them the text would read left to right as (a UNION b)
  // UNION ALL c, which can return different rows.
  EXPECT_EQ(gen(r), "SELECT a FROM t UNION (SELECT b FROM t UNION ALL SELECT c FROM t)");
}

// Returns the bare payload rather than an Expression, so a caller can still change fields before
// wrapping it.
Union link_with_modifiers() {
  Union u;
  u.left = sel("a");
  u.right = sel("b");
  u.all = true;
  u.by_name = true;
  u.on_columns = items(col("a"), col("b"));
  return u;
}

TEST(SetOperations, ModifiersSideKindByNameAndOnColumns) {
  EXPECT_EQ(gen(Expression::make<Kind::Union>(link_with_modifiers()), D::DuckDB),
            "SELECT a FROM t UNION ALL BY NAME ON (a, b) SELECT b FROM t");
  Union c = link_with_modifiers();
  // With by_name off, the BY NAME expected below has to come from the flags set next. Clearing
  // on_columns removes the whole ON list, not just its names.
  c.by_name = false;
  c.corresponding = true;
  c.strict = true;
  c.on_columns.clear();
  c.side = "LEFT";
  c.kind = "INNER";
  Expression e = Expression::make<Kind::Union>(std::move(c));
  EXPECT_EQ(gen(e), "SELECT a FROM t LEFT INNER UNION ALL BY NAME SELECT b FROM t");
  // The side and kind are stored as uppercase strings, yet they follow the keyword case like UNION
  // itself.
  EXPECT_EQ(gen_with(e, lower_case(std::nullopt)), "select a from t left inner union all by name select b from t");
}

// A two-link chain, (a UNION b) UNION c, whose ORDER BY, LIMIT and OFFSET sit on the outer link
// and so are written once, after the last operand.
Union with_trailing_clauses() {
  Union u;
  // The lambda lets the inner payload be filled field by field inside the expression. Its WITH is
  // present but empty, and no expected text shows a trace of it.
  u.left = Expression::make<Kind::Union>([] {
    Union inner;
    inner.left = sel("a");
    inner.right = sel("b");
    // Only the outermost link's WITH clause belongs to the chain.
    inner.with.emplace();
    return inner;
  }());
  u.right = sel("c");
  u.order_by.emplace();
  u.order_by->expressions.push_back(ordered(col("x"), true));
  u.limit = num("10");
  u.offset = num("5");
  return u;
}

TEST(SetOperations, TrailingClausesOfTheOutermostLink) {
  Expression e = Expression::make<Kind::Union>(with_trailing_clauses());
  EXPECT_EQ(gen(e, D::MySQL),
            "SELECT a FROM t UNION SELECT b FROM t UNION SELECT c FROM t ORDER BY x DESC LIMIT 10 OFFSET 5");
  // A LIMIT after a set operation is not turned into another dialect's row limit.
  EXPECT_EQ(gen(e, D::TSQL),
            "SELECT a FROM t UNION SELECT b FROM t UNION SELECT c FROM t ORDER BY x DESC LIMIT 10 OFFSET 5");
  Union h = with_trailing_clauses();
  // Clears the first three clauses so that the Hive text holds just the three set below.
  h.order_by.reset();
  h.limit.reset();
  h.offset.reset();
  h.distribute_by.emplace();
  h.distribute_by->expressions.push_back(col("k"));
  h.sort_by.emplace();
  h.sort_by->expressions.push_back(ordered(col("s")));
  h.cluster_by.emplace();
  h.cluster_by->expressions.push_back(ordered(col("c")));
  EXPECT_EQ(gen(Expression::make<Kind::Union>(std::move(h)), D::Hive),
            "SELECT a FROM t UNION SELECT b FROM t UNION SELECT c FROM t DISTRIBUTE BY k SORT BY s CLUSTER BY c");
}

TEST(SetOperations, PrettyBreaksAroundEachOperatorAndAtTheMarginForTrailingClauses) {
  Expression e = Expression::make<Kind::Union>(with_trailing_clauses());
  EXPECT_EQ(gen(e, D::PostgreSQL, true),
            "SELECT\n  a\nFROM t\nUNION\nSELECT\n  b\nFROM t\nUNION\nSELECT\n  c\nFROM t\n"
            "ORDER BY x DESC\nLIMIT 10\nOFFSET 5");
  // Inside a subquery the operators follow the raised indent; the trailing clauses stay at the
  // margin.
  Expression in_sub = select_node(Select{}.column(star()).from_(subquery(std::move(e), "s")));
  // The subquery raises the indent by two spaces: SELECT and UNION start at column two and the
  // column names at four, while ORDER BY, LIMIT and OFFSET start at zero.
  EXPECT_EQ(gen(in_sub, D::PostgreSQL, true),
            "SELECT\n  *\nFROM (\n  SELECT\n    a\n  FROM t\n  UNION\n  SELECT\n    b\n  FROM t\n  UNION\n"
            "  SELECT\n    c\n  FROM t\nORDER BY x DESC\nLIMIT 10\nOFFSET 5\n) AS s");
}

TEST(SetOperations, WithClauseOfTheChainAndTheOrderedItemRules) {
  Union u;
  u.left = sel("a");
  u.right = sel("b");
  Cte c;
  c.alias = ident("x");
  c.this_ = sel("y");
  u.with.emplace().ctes.push_back(std::move(c));
  u.order_by.emplace();
  // Ascending with nulls first set to false, which means NULLS LAST. PostgreSQL already sorts
  // nulls last in ascending order, so the clause is dropped there; Spark sorts them first, so it
  // must stay. Without a dialect it is kept too.
  u.order_by->expressions.push_back(ordered(col("a"), false, false));
  Expression e = Expression::make<Kind::Union>(std::move(u));
  // The sort item drops a NULLS LAST that restates the target's own order.
  EXPECT_EQ(gen(e, D::PostgreSQL), "WITH x AS (SELECT y FROM t) SELECT a FROM t UNION SELECT b FROM t ORDER BY a");
  EXPECT_EQ(gen(e, D::Spark),
            "WITH x AS (SELECT y FROM t) SELECT a FROM t UNION SELECT b FROM t ORDER BY a NULLS LAST");
  EXPECT_EQ(gen(e, std::nullopt, true),
            "WITH x AS (\n  SELECT\n    y\n  FROM t\n) SELECT\n  a\nFROM t\nUNION\nSELECT\n  b\nFROM t\nORDER BY a "
            "NULLS LAST");
}

TEST(SetOperations, LongChainsUseNoStackAlongTheSpine) {
  Expression e = sel("a");
  // Each pass makes the whole chain so far the left operand of a new link, giving a spine 100000
  // links deep. A writer that recursed once per link could run out of stack here, and destroying e
  // has to cope with the same depth.
  for (int i = 0; i < 100000; ++i) e = set_op<Kind::Intersect>(std::move(e), sel("b"), true);
  auto r = generate_with_defaults(e);
  ASSERT_TRUE(r) << r.error().to_string();
  // Compares lengths, so a failure does not print megabytes of SQL. The first operand has 15
  // characters and each link adds 30, which makes 3000015.
  EXPECT_EQ(r->size(),
            std::string("SELECT a FROM t").size() + 100000 * std::string(" INTERSECT ALL SELECT b FROM t").size());
}

// This node stores its operator as a string and its by_name as an expression. With distinct left
// unset the text says ALL, unlike a plain Union link, which writes no quantifier.
TEST(SetOperations, GenericSetOperation) {
  SetOperation s;
  s.this_ = sel("a");
  s.expression = sel("b");
  s.kind = "UNION";
  s.by_name = boolean(true);
  EXPECT_EQ(gen(Expression::make<Kind::SetOperation>(std::move(s))),
            "SELECT a FROM t UNION ALL BY NAME SELECT b FROM t");
  SetOperation d;
  d.this_ = sel("a");
  d.expression = sel("b");
  d.kind = "EXCEPT";
  d.distinct = true;
  // The stored kind is written as it stands apart from letter case: Oracle gets except distinct
  // here, whereas an Except node with distinct set becomes MINUS.
  EXPECT_EQ(gen_with(Expression::make<Kind::SetOperation>(std::move(d)), lower_case(D::Oracle)),
            "select a from t except distinct select b from t");
}

}  // namespace
}  // namespace vernatic::gentest
