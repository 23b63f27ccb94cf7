// The query forms around and inside a SELECT block: WITH, grouping, ordering terms, named windows,
// lateral views, locking and FOR XML / JSON, clauses after a parenthesised query, FROM-first
// queries, set operands, and the query entries other rules call.
#include "query_test_util.hpp"

namespace vernatic {
namespace {

using namespace query_test;
using D = DialectType;

// ------------------------------------------------------------------ WITH

TEST(QueryWith, ItemsAndWhereTheListGoes) {
  Select s = select_of("WITH RECURSIVE a (x, y) AS (SELECT 1, 2) WITH RECURSIVE b AS MATERIALIZED (SELECT 2) SELECT * FROM a");
  ASSERT_TRUE(s.with);
  EXPECT_TRUE(s.with->recursive);
  ASSERT_EQ(s.with->ctes.size(), 2u);
  EXPECT_EQ(s.with->ctes[0].columns.size(), 2u);
  EXPECT_TRUE(s.with->ctes[0].alias_first);
  EXPECT_EQ(s.with->ctes[1].materialized, std::optional<bool>(true));

  // The list goes to the statement that follows, also through parentheses and set operations.
  Expression set = statement("WITH t AS (SELECT 1) SELECT 1 UNION SELECT 2");
  ASSERT_TRUE(set.is(Kind::Union));
  EXPECT_TRUE(set.get<Kind::Union>().with.has_value());
  EXPECT_TRUE(select_of("WITH t AS (SELECT 1) ((SELECT * FROM t))").with.has_value());
  // A CTE body that is itself a parenthesised query keeps its parentheses.
  Select body = select_of("WITH t AS ((SELECT 1)) SELECT * FROM t");
  EXPECT_TRUE(body.with->ctes[0].this_.is(Kind::Subquery));
}

TEST(QueryWith, DialectItemForms) {
  Select s = select_of("WITH 1 + 2 AS x, y -> y + 1 AS f, 5 SELECT x", D::ClickHouse);
  ASSERT_TRUE(s.with);
  ASSERT_EQ(s.with->ctes.size(), 3u);
  EXPECT_EQ(s.with->ctes[0].alias.name, "x");
  EXPECT_FALSE(s.with->ctes[0].alias_first);
  EXPECT_TRUE(s.with->ctes[0].this_.is(Kind::Add));
  EXPECT_EQ(s.with->ctes[1].alias.name, "f");
  EXPECT_TRUE(s.with->ctes[1].this_.is(Kind::Lambda));
  // A bare expression is named by its text.
  EXPECT_EQ(s.with->ctes[2].alias.name, "5");
  // The standard form still reads there; elsewhere the expression forms do not.
  EXPECT_TRUE(select_of("WITH x AS (SELECT 1) SELECT * FROM x", D::ClickHouse).with->ctes[0].alias_first);
  EXPECT_EQ(error_of("WITH 1 + 2 AS x SELECT x"),
            "Parse error at line 1, column 7: Expected identifier, got Number");
}

TEST(QueryWith, Errors) {
  expect_errors({
      {"WITH a AS NOT x (SELECT 1) SELECT 1", std::nullopt,
       "Parse error at line 1, column 16: Expected Materialized, got Var ('x') near [a AS NOT x (SELECT 1]"},
      {"WITH t AS (SELECT 1) SEARCH DEPTH FIRST BY id ord SELECT 1", std::nullopt,
       "Parse error at line 1, column 50: Expected SET in CYCLE/SEARCH clause"},
      {"WITH t AS (SELECT 1)", std::nullopt, "Parse error at line 1, column 21: Unexpected end of input"},
      {"WITH t AS SELECT 1", std::nullopt,
       "Parse error at line 1, column 17: Expected LParen, got Select ('SELECT') near [WITH t AS SELECT 1]"},
      // A statement with no place for the list is refused, not read without it.
      {"WITH t AS (SELECT 1) (1)", std::nullopt, "Parse error at line 1, column 25: A WITH clause before Literal is not supported yet"},
  });
}

// ------------------------------------------------------------------ grouping

TEST(QueryGrouping, AllAndDistinct) {
  struct Case {
    const char* sql;
    std::optional<bool> all;
    std::size_t elements;
  };
  const std::vector<Case> cases = {
      {"SELECT a FROM t GROUP BY ALL", true, 0},
      {"SELECT a FROM t GROUP BY ALL HAVING a > 1", true, 0},
      {"SELECT a FROM t GROUP BY ALL LIMIT 1", true, 0},
      {"SELECT * FROM (SELECT a FROM t GROUP BY ALL) AS s", true, 0},
      {"SELECT a FROM t GROUP BY DISTINCT HAVING a > 1", false, 0},
      {"SELECT a FROM t GROUP BY ALL a, b", true, 2},
      {"SELECT a FROM t GROUP BY a, b WITH ROLLUP", std::nullopt, 3},
      {"SELECT a FROM t GROUP BY ALL WITH CUBE", true, 1},
  };
  for (const auto& c : cases) {
    Select outer = select_of(c.sql);
    Select s;
    if (outer.from && outer.from->expressions[0].is(Kind::Subquery))
      s = std::move(outer.from->expressions[0].get<Kind::Subquery>().this_.get<Kind::Select>());
    else
      s = std::move(outer);
    ASSERT_TRUE(s.group_by) << c.sql;
    EXPECT_EQ(s.group_by->all, c.all) << c.sql;
    EXPECT_EQ(s.group_by->expressions.size(), c.elements) << c.sql;
  }
  Select marker = select_of("SELECT a FROM t GROUP BY a WITH ROLLUP WITH TOTALS");
  EXPECT_TRUE(marker.group_by->expressions.back().is(Kind::Rollup));
  EXPECT_TRUE(marker.group_by->totals);
  // WITH TOTALS before WITH ROLLUP leaves the WITH ROLLUP unread.
  EXPECT_EQ(error_of("SELECT a FROM t GROUP BY a WITH TOTALS WITH ROLLUP"),
            "Parse error at line 1, column 44: Invalid expression / Unexpected token");
}

TEST(QueryGrouping, SetsCubeRollupAndAliases) {
  Select s = select_of("SELECT a FROM t GROUP BY a CUBE (b) GROUPING SETS ((a, b), (a), (), c)");
  ASSERT_TRUE(s.group_by);
  ASSERT_EQ(s.group_by->expressions.size(), 3u);
  EXPECT_EQ(s.group_by->expressions[1].get<Kind::Function>().name, "CUBE");
  const auto& sets = s.group_by->expressions[2].get<Kind::Function>();
  EXPECT_EQ(sets.name, "GROUPING SETS");
  ASSERT_EQ(sets.args.size(), 4u);
  EXPECT_EQ(sets.args[1].get<Kind::Tuple>().expressions.size(), 1u);  // (a) is a set of one
  EXPECT_TRUE(sets.args[2].get<Kind::Tuple>().expressions.empty());   // () is the empty set
  EXPECT_TRUE(sets.args[3].is(Kind::Column));

  EXPECT_TRUE(select_of("SELECT k FROM t GROUP BY x AS k", D::ClickHouse).group_by->expressions[0].is(Kind::Alias));
  expect_errors({
      {"SELECT k FROM t GROUP BY x AS k", std::nullopt, "Parse error at line 1, column 30: Invalid expression / Unexpected token"},
      {"SELECT a FROM t GROUP BY CUBE a", std::nullopt,
       "Parse error at line 1, column 32: Expected LParen, got Var ('a') near [GROUP BY CUBE a]"},
      {"SELECT a FROM t GROUP BY GROUPING SETS ((a), ", std::nullopt,
       "Parse error at line 1, column 45: Unexpected token: Comma"},
  });
}

TEST(QueryGrouping, StandaloneGroupNeverFails) {
  Parser p = parser_over("GROUP a, b TOTALS");
  std::optional<Expression> g = p.parse_group_by();
  ASSERT_TRUE(g);
  const auto& group = g->get<Kind::Group>();
  EXPECT_EQ(group.expressions.size(), 2u);
  EXPECT_TRUE(group.totals.has_value());
  EXPECT_TRUE(p.at_end());

  Parser with_totals = parser_over("GROUP BY DISTINCT a WITH TOTALS");
  auto wt = with_totals.parse_group_by();
  ASSERT_TRUE(wt);
  EXPECT_EQ(wt->get<Kind::Group>().all, std::optional<bool>(false));
  EXPECT_TRUE(wt->get<Kind::Group>().totals.has_value());

  // An element that does not read ends the list quietly.
  Parser bad = parser_over("GROUP BY )");
  auto empty = bad.parse_group_by();
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->get<Kind::Group>().expressions.empty());
  Parser none = parser_over("ORDER BY a");
  EXPECT_FALSE(none.parse_group_by());
  EXPECT_EQ(none.position(), 0u);
}

// ------------------------------------------------------------------ ordering terms

TEST(QueryOrdering, TermsAndWithFill) {
  Parser p = parser_over("ORDER a DESC NULLS FIRST, b WITH FILL FROM 1 TO 10 STEP 2 STALENESS 3 INTERPOLATE (x), c");
  auto ob = p.parse_order_by();
  ASSERT_TRUE(ob);
  ASSERT_TRUE(*ob);
  const auto& terms = (*ob)->get<Kind::OrderBy>().expressions;
  ASSERT_EQ(terms.size(), 3u);
  EXPECT_TRUE(terms[0].desc);
  EXPECT_EQ(terms[0].nulls_first, std::optional<bool>(true));
  ASSERT_TRUE(terms[1].with_fill);
  EXPECT_TRUE(terms[1].with_fill->from_ && terms[1].with_fill->to && terms[1].with_fill->step && terms[1].with_fill->staleness);
  ASSERT_TRUE(terms[1].with_fill->interpolate);
  EXPECT_TRUE(terms[1].with_fill->interpolate->is(Kind::Identifier));  // one item stands alone
  EXPECT_FALSE(terms[2].nulls_first);
  // NULLS without FIRST or LAST is an error, not a word left behind.
  Parser nulls = parser_over("ORDER BY c NULLS");
  EXPECT_FALSE(nulls.parse_order_by());

  // Parts out of order end the WITH FILL reading.
  Parser order = parser_over("ORDER BY a WITH FILL TO 10 FROM 1");
  auto o = order.parse_order_by();
  ASSERT_TRUE(o && *o);
  const auto& fill = (*o)->get<Kind::OrderBy>().expressions[0].with_fill;
  EXPECT_TRUE(fill->to && !fill->from_);
  EXPECT_TRUE(order.check(TokenType::From));

  // A term that does not read ends the list without an error; WITH FILL errors are errors.
  Parser none = parser_over("ORDER BY )");
  auto empty = none.parse_order_by();
  ASSERT_TRUE(empty && *empty);
  EXPECT_TRUE((*empty)->get<Kind::OrderBy>().expressions.empty());
  Parser bad = parser_over("ORDER BY a WITH FILL INTERPOLATE (1 +)");
  EXPECT_FALSE(bad.parse_order_by());
  // An empty INTERPOLATE list is accepted.
  Parser empty_list = parser_over("ORDER BY a WITH FILL INTERPOLATE ()");
  EXPECT_TRUE(empty_list.parse_order_by());
  // A SELECT's ORDER BY takes WITH FILL as well, and the tuple of several INTERPOLATE items.
  Select s = select_of("SELECT a FROM t ORDER BY a WITH FILL INTERPOLATE (x, y)", D::ClickHouse);
  EXPECT_TRUE(s.order_by->expressions[0].with_fill->interpolate->is(Kind::Tuple));
}

// ------------------------------------------------------------------ WINDOW

TEST(QueryWindow, NamedWindowsAndQualify) {
  Select s = select_of("SELECT a FROM t WINDOW w1 AS (PARTITION BY a), \"w2\" AS (w1 ORDER BY b GROUPS BETWEEN 1 PRECEDING AND 2 FOLLOWING EXCLUDE TIES)");
  ASSERT_TRUE(s.windows);
  ASSERT_EQ(s.windows->size(), 2u);
  EXPECT_FALSE((*s.windows)[1].name.quoted);
  EXPECT_EQ((*s.windows)[1].spec.window_name->name, "w1");
  ASSERT_TRUE((*s.windows)[1].spec.frame);
  EXPECT_EQ((*s.windows)[1].spec.frame->kind, WindowFrameKind::Groups);
  EXPECT_TRUE((*s.windows)[1].spec.frame->end.has_value());
  EXPECT_EQ((*s.windows)[1].spec.frame->exclude, std::optional<WindowFrameExclude>(WindowFrameExclude::Ties));

  EXPECT_FALSE(select_of("SELECT a FROM t QUALIFY a > 1 WINDOW w AS ()").qualify_after_window);
  EXPECT_TRUE(select_of("SELECT a FROM t WINDOW w AS () QUALIFY a > 1").qualify_after_window);
  // WINDOW not followed by a name is the table's alias.
  EXPECT_EQ(first_source("SELECT a FROM t window").get<Kind::Table>().alias->name, "window");
  expect_errors({
      {"SELECT a FROM t WINDOW w AS (ORDER BY b PARTITION BY a)", std::nullopt,
       "Parse error at line 1, column 50: Expected RParen, got Partition ('PARTITION') near [ORDER BY b PARTITION BY a)]"},
      {"SELECT a FROM t WINDOW w AS (ROWS 1)", std::nullopt,
       "Parse error at line 1, column 37: Expected PRECEDING or FOLLOWING in a window frame"},
      {"SELECT a FROM t WINDOW w AS (ROWS CURRENT ROW EXCLUDE b)", std::nullopt,
       "Parse error at line 1, column 56: Expected CURRENT ROW, GROUP, TIES, or NO OTHERS after EXCLUDE"},
  });
}

// ------------------------------------------------------------------ LATERAL VIEW

TEST(QueryLateralView, ColumnsAndAliases) {
  Select s = select_of("SELECT a FROM t LATERAL VIEW OUTER explode(r) AS c LATERAL VIEW stack(2, r) x AS p, q LATERAL VIEW stack(2, r) y AS (m, n)", D::Hive);
  ASSERT_EQ(s.lateral_views.size(), 3u);
  EXPECT_TRUE(s.lateral_views[0].outer);
  EXPECT_FALSE(s.lateral_views[0].table_alias);
  EXPECT_EQ(s.lateral_views[1].table_alias->name, "x");
  EXPECT_EQ(s.lateral_views[1].column_aliases.size(), 2u);
  EXPECT_EQ(s.lateral_views[2].column_aliases.size(), 2u);
  // A comma before a clause word stays consumed; the clause is read.
  Select w = select_of("SELECT a FROM t LATERAL VIEW e(r) x AS c, WHERE c > 1", D::Hive);
  EXPECT_EQ(w.lateral_views[0].column_aliases.size(), 1u);
  EXPECT_TRUE(w.where_clause.has_value());
  // A quoted name after the generator is no table alias.
  EXPECT_EQ(error_of("SELECT a FROM t LATERAL VIEW e(r) \"x\" AS c", D::Hive),
            "Parse error at line 1, column 38: Invalid expression / Unexpected token");
}

// ------------------------------------------------------------------ FOR clauses

TEST(QueryForClauses, LocksAndOptions) {
  Select s = select_of("SELECT a FROM t FOR UPDATE OF a, b NOWAIT FOR SHARE SKIP LOCKED FOR NO KEY UPDATE WAIT 5 FOR KEY SHARE");
  ASSERT_EQ(s.locks.size(), 4u);
  EXPECT_EQ(s.locks[0].expressions.size(), 2u);
  EXPECT_TRUE(s.locks[0].update && s.locks[0].wait);
  EXPECT_FALSE(s.locks[1].update);
  EXPECT_EQ(debug(*s.locks[1].wait), "Boolean(BooleanLiteral { value: false })");
  EXPECT_TRUE(s.locks[2].update && s.locks[2].key);
  EXPECT_TRUE(s.locks[2].wait->is(Kind::Literal));
  EXPECT_TRUE(s.locks[3].key && !s.locks[3].update);
  // LOCK IN [SHARE [MODE]] is the same lock as FOR SHARE.
  for (const char* sql : {"SELECT a FROM t LOCK IN SHARE MODE", "SELECT a FROM t LOCK IN SHARE", "SELECT a FROM t LOCK IN"}) {
    Select l = select_of(sql, D::MySQL);
    ASSERT_EQ(l.locks.size(), 1u) << sql;
    EXPECT_FALSE(l.locks[0].update || l.locks[0].key || l.locks[0].wait) << sql;
  }

  Select xml = select_of("SELECT a FROM t FOR XML PATH('row'), ROOT, ELEMENTS ABSENT, TYPE", D::TSQL);
  ASSERT_EQ(xml.for_xml.size(), 4u);
  EXPECT_EQ(debug(xml.for_xml[0]),
            "QueryOption(QueryOption { this: Var(Var { this: \"PATH\" }), expression: Some(Literal(String(\"row\"))) })");
  EXPECT_EQ(debug(xml.for_xml[2].get<Kind::QueryOption>().this_), "Var(Var { this: \"ELEMENTS ABSENT\" })");
  // A word that is no option ends the list with FOR XML read; PATH() has no argument.
  EXPECT_TRUE(select_of("SELECT a FROM t FOR XML", D::TSQL).for_xml.empty());
  EXPECT_FALSE(select_of("SELECT a FROM t FOR XML PATH()", D::TSQL).for_xml[0].get<Kind::QueryOption>().expression);
  expect_errors({
      // JSON PATH takes no argument: the parenthesis is left.
      {"SELECT a FROM t FOR JSON PATH('x')", D::TSQL, "Parse error at line 1, column 31: Invalid expression / Unexpected token"},
      {"SELECT a FROM t FOR XML PATH(1)", D::TSQL,
       "Parse error at line 1, column 31: Expected RParen, got Number ('1') near [XML PATH(1)]"},
      // A lock after FOR XML is not read.
      {"SELECT a FROM t FOR XML AUTO FOR UPDATE", D::TSQL, "Parse error at line 1, column 33: Invalid expression / Unexpected token"},
  });
}

// ------------------------------------------------------------------ after a parenthesised query

TEST(QueryModifiers, AttachToTheSubquery) {
  Expression e = statement("(SELECT a FROM t) DISTRIBUTE BY a SORT BY a DESC ORDER BY a LIMIT 1 OFFSET 2", D::Hive);
  ASSERT_TRUE(e.is(Kind::Subquery));
  const auto& sq = e.get<Kind::Subquery>();
  EXPECT_TRUE(sq.this_.is(Kind::Select));
  EXPECT_TRUE(sq.distribute_by && sq.sort_by && sq.order_by && sq.limit && sq.offset);
  EXPECT_TRUE(sq.sort_by->expressions[0].desc);

  Expression u = statement("(SELECT 1) UNION (SELECT 2) ORDER BY 1");
  ASSERT_TRUE(u.is(Kind::Union));  // the trailing ORDER BY belongs to the chain
  EXPECT_TRUE(u.get<Kind::Union>().order_by.has_value());
  Expression c = statement("(SELECT 1) CLUSTER BY a", D::Hive);
  EXPECT_TRUE(c.get<Kind::Subquery>().cluster_by.has_value());
  expect_errors({
      // CLUSTER BY and SORT BY exclude each other; OFFSET then LIMIT reads only the OFFSET.
      {"(SELECT 1) CLUSTER BY a SORT BY b", D::Hive, "Parse error at line 1, column 29: Invalid expression / Unexpected token"},
      {"(SELECT 1) OFFSET 5 LIMIT 10", std::nullopt, "Parse error at line 1, column 26: Invalid expression / Unexpected token"},
      {"(SELECT 1) ORDER a", std::nullopt, "Parse error at line 1, column 17: Invalid expression / Unexpected token"},
  });
}

// ------------------------------------------------------------------ FROM-first queries and set operands

TEST(QueryFromFirst, ClausesInTheirOrder) {
  Select s = select_of("FROM t PREWHERE p WHERE a > 1 GROUP BY a HAVING a < 3 ORDER BY a LIMIT 2 OFFSET 1 ROW");
  ASSERT_EQ(s.expressions.size(), 1u);
  EXPECT_TRUE(s.expressions[0].is(Kind::Star));
  EXPECT_TRUE(s.prewhere && s.where_clause && s.group_by && s.having && s.order_by && s.limit);
  EXPECT_EQ(s.offset->rows, std::optional<bool>(true));
  Expression u = statement("SELECT 1 UNION FROM t SELECT a");
  ASSERT_TRUE(u.is(Kind::Union));
  EXPECT_TRUE(u.get<Kind::Union>().right.get<Kind::Select>().from.has_value());
  expect_errors({
      {"FROM t GROUP a", std::nullopt, "Parse error at line 1, column 15: Expected By, got Var ('a') near [FROM t GROUP a]"},
      {"FROM t LIMIT 1 WHERE x", std::nullopt, "Parse error at line 1, column 21: Invalid expression / Unexpected token"},
      {"SELECT 0 UNION ((SELECT 1) ORDER BY 1)", std::nullopt,
       "Parse error at line 1, column 33: Expected RParen, got Order ('ORDER') near [SELECT 1) ORDER BY 1)]"},
  });
}

TEST(QueryEntries, QueryAndQueryOrExpression) {
  Parser q = parser_over("SELECT 1 UNION SELECT 2");
  auto union_ = q.parse_query();
  ASSERT_TRUE(union_);
  EXPECT_TRUE(union_->is(Kind::Union));
  Parser paren = parser_over("(SELECT 1)");
  EXPECT_FALSE(paren.parse_query());
  Parser with = parser_over("WITH t AS (SELECT 1) SELECT 1");
  EXPECT_FALSE(with.parse_query());

  Parser either = parser_over("SELECT 1 UNION SELECT 2");
  auto e = either.parse_query_or_expression();
  ASSERT_TRUE(e && *e);
  EXPECT_TRUE((*e)->is(Kind::Union));
  Parser expr = parser_over("(SELECT 1)");
  auto sub = expr.parse_query_or_expression();
  ASSERT_TRUE(sub && *sub);
  // Nothing, and nothing consumed, where no expression starts; a broken query is an error.
  Parser none = parser_over(")");
  auto nothing = none.parse_query_or_expression();
  ASSERT_TRUE(nothing);
  EXPECT_FALSE(*nothing);
  EXPECT_EQ(none.position(), 0u);
  Parser broken = parser_over("SELECT FROM");
  EXPECT_FALSE(broken.parse_query_or_expression());
}

}  // namespace
}  // namespace vernatic
