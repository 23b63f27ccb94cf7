// The query restructuring passes that rebuild one query: T-SQL predicates, QUALIFY, DISTINCT ON,
// SEMI and ANTI joins, FULL OUTER JOIN, set-operation modifiers and the StarRocks DELETE
// condition. Each case is the pass's input and the text of what it gives.
#include "restructure_util.hpp"

namespace vernatic {
namespace {

using namespace restructure_test;

// ---- T-SQL predicates

TEST(TsqlPredicates, ConditionsBecomePredicates) {
  // T-SQL has no boolean value that can stand alone as a condition, so such a value must turn into
  // a comparison. Most inputs are read as PostgreSQL, which accepts bare values there, and the
  // results are printed as T-SQL.
  std::vector<TextCase> cases;
  // The replacement carries its own parentheses, so it can take the place of an operand anywhere
  // in a larger condition.
  cases.push_back({"TRUE", read("SELECT a FROM t WHERE TRUE", T::PostgreSQL), "SELECT a FROM t WHERE (1 = 1)"});
  // Two further places hold conditions: the ON of a join, and the WHERE of a subquery that is
  // itself an operand of a comparison. The comparison around the subquery stays as it is.
  cases.push_back({"FALSE in ON, TRUE in a subquery's WHERE",
                   read("SELECT a FROM t JOIN u ON FALSE WHERE a = (SELECT b FROM v WHERE TRUE)", T::PostgreSQL),
                   "SELECT a FROM t JOIN u ON (1 = 0) WHERE a = (SELECT b FROM v WHERE (1 = 1))"});
  // The operands of OR are treated one by one. a = 1 is already a predicate; b is a value and
  // becomes b <> 0.
  cases.push_back({"a comparison stays, a column does not", read("SELECT a FROM t WHERE a = 1 OR b", T::PostgreSQL),
                   "SELECT a FROM t WHERE a = 1 OR b <> 0"});
  // The written pair stays and the replacement brings another, hence the double parentheses.
  cases.push_back({"parentheses stay around the rewritten operand", read("SELECT a FROM t WHERE (TRUE)", T::PostgreSQL),
                   "SELECT a FROM t WHERE ((1 = 1))"});
  cases.push_back({"a number", read("SELECT a FROM t WHERE 1", T::PostgreSQL), "SELECT a FROM t WHERE 1 <> 0"});
  // NULL <> 0 is unknown, just as NULL is as a condition, so the WHERE still keeps no row.
  cases.push_back({"NULL", read("SELECT a FROM t WHERE NULL", T::PostgreSQL), "SELECT a FROM t WHERE NULL <> 0"});
  // No parentheses are needed: NOT binds more loosely than a comparison, so the text reads as NOT
  // (flag <> 0).
  cases.push_back({"under NOT in HAVING", read("SELECT a FROM t GROUP BY a HAVING NOT flag", T::PostgreSQL),
                   "SELECT a FROM t GROUP BY a HAVING NOT flag <> 0"});
  // IS NULL, BETWEEN and EXISTS yield truth values already. Adding <> 0 to any of them would not
  // be valid T-SQL.
  cases.push_back({"predicates stay",
                   select_node(select_a_from_t().where_(bin<Kind::And>(
                       is_null(col("x")), bin<Kind::And>(between(col("x"), num("1"), num("2")),
                                                         exists(select_node(Select{}.column(num("1")))))))),
                   "SELECT a FROM t WHERE x IS NULL AND x BETWEEN 1 AND 2 AND EXISTS(SELECT 1)"});
  // The WHEN of a searched CASE is a condition even inside the select list, so is_active is
  // rewritten there as it is in WHERE. The THEN and ELSE results are values and stay.
  cases.push_back({"searched CASE in the projection, under an alias",
                   select_node(Select{}
                                   .column(alias(case_when(col("is_active"), str("y"), str("n")), "s"))
                                   .from_(table("users"))
                                   .where_(bin<Kind::And>(col("is_active"), boolean(true)))),
                   "SELECT CASE WHEN is_active <> 0 THEN 'y' ELSE 'n' END AS s FROM users WHERE is_active <> 0 AND (1 = 1)"});
  // The walk has to pass through function arguments to find this CASE. The THEN value 1 and the
  // argument 0 are not conditions and stay plain numbers.
  cases.push_back({"CASE inside a function argument",
                   select_node(Select{}.column(call("COALESCE", list(case_when(col("b"), num("1")), num("0"))))),
                   "SELECT COALESCE(CASE WHEN b <> 0 THEN 1 END, 0)"});
  // With an operand set, WHEN 1 means x = 1. Rewriting it to 1 <> 0 would compare x with a
  // condition instead of a value.
  Case simple;
  simple.operand = col("x");
  simple.whens.emplace_back(num("1"), str("one"));
  cases.push_back({"a simple CASE compares values",
                   select_node(Select{}.column(Expression::make<Kind::Case>(std::move(simple)))),
                   "SELECT CASE x WHEN 1 THEN 'one' END"});
  cases.push_back({"a projected comparison is a value", read("SELECT a = b FROM t", T::PostgreSQL),
                   "SELECT a = b FROM t"});
  // The root may be a bare condition instead of a statement. It is then treated like the content
  // of a WHERE, operand by operand.
  cases.push_back({"the statement itself a condition", bin<Kind::And>(boolean(true), col("b")), "(1 = 1) AND b <> 0"});
  expect_texts(cases, transforms::normalize_tsql_predicates, T::TSQL);
}

TEST(TsqlPredicates, RunningTwiceChangesNothingMore) {
  // The input mixes a parenthesised TRUE, a negated column and a number, so that each kind of
  // replacement goes through the pass a second time.
  Expression once = *transforms::normalize_tsql_predicates(read("SELECT a FROM t WHERE (TRUE) AND NOT b OR 1", T::PostgreSQL));
  auto twice = transforms::normalize_tsql_predicates(once.clone());
  ASSERT_TRUE(twice);
  // After one run the operands are all comparisons, which the pass leaves alone. Comparing trees
  // also catches an added pair of parentheses or a second <> 0.
  EXPECT_EQ(*twice, once);
}

TEST(TsqlPredicates, LongConditionChains) {
  Expression condition = col("c0");
  // Each step makes the chain so far the left operand of a new AND. The tree ends up 199,999
  // levels deep on its left side, which would threaten the stack of a walk that recurses once per
  // level.
  for (int i = 1; i < 200000; ++i) condition = bin<Kind::And>(std::move(condition), col("c" + std::to_string(i)));
  auto out = transforms::normalize_tsql_predicates(select_node(select_a_from_t().where_(std::move(condition))));
  ASSERT_TRUE(out);
  // The root is the AND added last, so its right operand is c199999. Finding <> there shows that
  // the operand was rewritten while the AND itself stayed.
  const Expression* last = &out->get<Kind::Select>().where_clause->this_;
  EXPECT_TRUE(last->is(Kind::And));
  EXPECT_TRUE(last->get<Kind::And>().right.is(Kind::Neq));
}

// ---- QUALIFY

Expression qualify_of(Select s, Expression condition) {
  Qualify q;
  q.this_ = std::move(condition);
  s.qualify = std::move(q);
  return select_node(std::move(s));
}
// The shared select list. Column b is visible only as c, so the cases show when a condition has to
// name b and when the outer query has to name c.
Select a_and_b_as_c() { return Select{}.column(col("a")).column(alias(col("b"), "c")).from_(table("t")); }
Expression numbering(std::vector<Expression> partition, std::vector<Ordered> order) {
  return over(row_number(), std::move(partition), std::move(order));
}

// A window function cannot stand in WHERE. The pass computes it in a derived table _t under the
// name _w and filters outside, where the select list names the original columns again so that _w
// does not appear in the result.
TEST(EliminateQualify, WindowMovesIntoADerivedTable) {
  std::vector<TextCase> cases;
  // When one side of the comparison is a window, just the window moves inside. The comparison
  // itself stays outside as _w = 1.
  cases.push_back({"window compared on the left",
                   qualify_of(a_and_b_as_c(), bin<Kind::Eq>(numbering(list(col("a")), orders(ordered(col("b")))), num("1"))),
                   "SELECT a, c FROM (SELECT a, b AS c, ROW_NUMBER() OVER (PARTITION BY a ORDER BY b) AS _w FROM t) AS _t "
                   "WHERE _w = 1"});
  // The operands keep their sides, so the filter reads 1 = _w and is not turned round.
  cases.push_back({"window compared on the right",
                   qualify_of(a_and_b_as_c(), bin<Kind::Eq>(num("1"), numbering({}, orders(ordered(col("b")))))),
                   "SELECT a, c FROM (SELECT a, b AS c, ROW_NUMBER() OVER (ORDER BY b) AS _w FROM t) AS _t WHERE 1 = _w"});
  // The window already yields a truth value, so _w is the whole outer condition.
  cases.push_back({"a bare window", qualify_of(a_and_b_as_c(), over(call("BOOL_OR", list(col("b"))), list(col("a")))),
                   "SELECT a, c FROM (SELECT a, b AS c, BOOL_OR(b) OVER (PARTITION BY a) AS _w FROM t) AS _t WHERE _w"});
  // AND is no comparison with a window on one side, so the entire condition is computed inside as
  // _w. There c > 0 would refer to an alias of the same select list, which many dialects do not
  // allow, so c is replaced by its definition: b > 0.
  cases.push_back({"a combination moves whole, its alias references expanded",
                   qualify_of(a_and_b_as_c(), bin<Kind::And>(bin<Kind::Eq>(numbering({}, orders(ordered(col("b")))), num("1")),
                                                             bin<Kind::Gt>(col("c"), num("0")))),
                   "SELECT a, c FROM (SELECT a, b AS c, ROW_NUMBER() OVER (ORDER BY b) = 1 AND b > 0 AS _w FROM t) AS _t "
                   "WHERE _w"});
  // Only the direct operands of the comparison are examined. Here the left one is an addition with
  // the window below it, so the whole comparison moves inside.
  cases.push_back({"a window deeper than a comparison's operand is not looked for",
                   qualify_of(a_and_b_as_c(), bin<Kind::Gt>(bin<Kind::Add>(numbering({}, {}), num("1")), num("2"))),
                   "SELECT a, c FROM (SELECT a, b AS c, ROW_NUMBER() OVER () + 1 > 2 AS _w FROM t) AS _t WHERE _w"});
  // QUALIFY filters before ORDER BY and LIMIT take effect, so both must follow the outer WHERE. A
  // LIMIT 3 left inside would count rows that the filter then drops.
  cases.push_back({"star stays on both levels; ORDER BY and LIMIT apply to the filtered rows",
                   read("SELECT * FROM t QUALIFY a > 1 ORDER BY a LIMIT 3", T::Snowflake),
                   "SELECT * FROM (SELECT *, a > 1 AS _w FROM t) AS _t WHERE _w ORDER BY a LIMIT 3"});
  // The tables t and u cannot be seen outside _t, so each key of the order is translated: u.b was
  // selected as c and becomes c, position 1 stays because the outer list has the same order, and
  // t.a becomes a.
  cases.push_back({"qualified columns read back by their names, the order by alias, position or name",
                   read("SELECT t.a, u.b AS c FROM t JOIN u ON t.k = u.k QUALIFY t.a > 1 ORDER BY u.b DESC, 1, t.a "
                        "LIMIT 2 OFFSET 1",
                        T::Snowflake),
                   "SELECT a, c FROM (SELECT t.a, u.b AS c, t.a > 1 AS _w FROM t JOIN u ON t.k = u.k) AS _t WHERE _w "
                   "ORDER BY c DESC, 1, a LIMIT 2 OFFSET 1"});
  // Inside, DISTINCT would compare pairs of a and _w instead of a alone, so it has to go to the
  // outer SELECT.
  cases.push_back({"DISTINCT applies to the kept rows",
                   read("SELECT DISTINCT a FROM t QUALIFY b > 1", T::Snowflake),
                   "SELECT DISTINCT a FROM (SELECT a, b > 1 AS _w FROM t) AS _t WHERE _w"});
  cases.push_back({"a limit alone moves out",
                   read("SELECT a FROM t QUALIFY a > 1 LIMIT 2", T::Snowflake),
                   "SELECT a FROM (SELECT a, a > 1 AS _w FROM t) AS _t WHERE _w LIMIT 2"});
  // The outer query cannot name b, because the derived table does not give it out. With no limit,
  // the order does not decide which rows are kept, so it can remain inside.
  cases.push_back({"an order by an unselected value, no limit: the order stays inside",
                   read("SELECT a FROM t QUALIFY a > 1 ORDER BY b", T::Snowflake),
                   "SELECT a FROM (SELECT a, a > 1 AS _w FROM t ORDER BY b) AS _t WHERE _w"});
  // Two items are called c, and the plain c expands to the first one, x. The qualified t.c means
  // the table's own column and is not expanded, so the condition becomes x > t.c.
  cases.push_back({"a qualified reference and a repeated alias",
                   read("SELECT x AS c, y AS c FROM t QUALIFY c > t.c", T::Snowflake),
                   "SELECT c, c FROM (SELECT x AS c, y AS c, x > t.c AS _w FROM t) AS _t WHERE _w"});
  cases.push_back({"no QUALIFY", read("SELECT a FROM t", T::Snowflake), "SELECT a FROM t"});
  expect_texts(cases, transforms::eliminate_qualify);
}

TEST(EliminateQualify, AliasReferencesThroughTheKindsThatAreEntered) {
  // Maps an alias to the expression it stands for, here c to b + 1. A sum is used so that missing
  // parentheses would show in the text.
  transforms::AliasMap map;
  map.emplace("c", bin<Kind::Add>(col("b"), num("1")));
  struct Row {
    Expression in;
    std::string want;
  };
  std::vector<Row> rows;
  // Replacement goes through function arguments, CAST, parentheses and the minus sign. Under the
  // minus, the sum gets its own parentheses, since -b + 1 would negate b alone.
  rows.push_back({call("F", list(cast(col("c"), DataType(DataType::Int{})), paren(un<Kind::Neg>(col("c"))))),
                  "F(CAST(b + 1 AS INT), (-(b + 1)))"});
  // Every part of a CASE is entered, and all three operands of BETWEEN. The literal 2 is
  // untouched.
  rows.push_back({case_when(is_null(col("c")), between(col("c"), col("c"), num("2")), col("c")),
                  "CASE WHEN b + 1 IS NULL THEN b + 1 BETWEEN b + 1 AND 2 ELSE b + 1 END"});
  // A table qualifier makes it a column reference and not an alias, even though the name matches.
  rows.push_back({col("t", "c"), "t.c"});
  // A window function is not entered, so an alias in its arguments stays as written.
  rows.push_back({over(call("SUM", list(col("c"))), {}), "SUM(c) OVER ()"});
  for (Row& r : rows) EXPECT_EQ(sql_of(transforms::expand_alias_references(std::move(r.in), map)), r.want);
}

// The QUALIFY belongs to the left member of a UNION and the top node is no SELECT. The pass
// rewrites a top SELECT, so it returns an error for a QUALIFY found anywhere else.
TEST(EliminateQualify, QualifyBelowTheTopQueryIsRefused) {
  Select branch = Select{}.column(col("a")).from_(table("t"));
  Qualify q;
  q.this_ = col("ok");
  branch.qualify = std::move(q);
  Union u;
  u.left = select_node(std::move(branch));
  u.right = select_col_from("a", "u");
  auto out = transforms::eliminate_qualify(Expression::make<Kind::Union>(std::move(u)));
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().to_string(), "Unsupported: QUALIFY is not supported in the transpile pipeline yet");
}

TEST(EliminateQualify, RowLimitOrderedByAnUnselectedValueIsRefused) {
  // Inside, the limit would keep rows before the filter; outside, the order cannot be named.
  for (const char* sql : {"SELECT a FROM t QUALIFY a > 1 ORDER BY b LIMIT 3", "SELECT a FROM t QUALIFY a > 1 ORDER BY a + 1 LIMIT 3"}) {
    // In the second text a is selected, but a + 1 is not an item of the list. A key must match an
    // alias, a position or a selected name; the pass does not rebuild an expression from selected
    // columns.
    auto out = transforms::eliminate_qualify(read(sql, T::Snowflake));
    ASSERT_FALSE(out) << sql;
    EXPECT_EQ(out.error().to_string(),
              "Unsupported: QUALIFY under a row limit ordered by a value it does not select is not supported in the "
              "transpile pipeline yet");
  }
}

// ---- DISTINCT ON

TEST(EliminateDistinctOn, FirstRowPerKeyGroupForEachTarget) {
  struct Row {
    const char* name;
    const char* sql;
    // The dialect the rewritten query is for. It decides whether DISTINCT ON is rewritten at all
    // and how a NULL ordering can be written, and the result is also printed in it.
    T target;
    // The dialect whose NULL ordering must be preserved. It does not choose the parser: every text
    // is read as PostgreSQL. The two StarRocks rows show its effect, since the same query gains a
    // CASE key from Redshift and none from PostgreSQL.
    T source;
    std::string want;
  };
  // PostgreSQL puts NULLs last when ascending and first when descending; Spark and MySQL do the
  // opposite. Spark can write NULLS FIRST or NULLS LAST. MySQL has no such words, so a CASE key
  // that is 1 for NULL sorts ahead of the real key: descending for NULLs first, ascending for
  // NULLs last. Inside the window a partition key such as a gets no such addition, because it has
  // one value per partition; in the outer ORDER BY the same key does need it.
  const Row rows[] = {
      {"descending key NULLS FIRST", "SELECT DISTINCT ON (a) a, b AS c FROM t ORDER BY a, b DESC", T::Spark,
       T::PostgreSQL,
       "SELECT a, c FROM (SELECT a AS a, b AS c, ROW_NUMBER() OVER (PARTITION BY a ORDER BY a, b DESC NULLS FIRST) AS "
       "_row_number FROM t) AS _t WHERE _row_number = 1 ORDER BY a NULLS LAST"},
      {"a CASE key before a descending key", "SELECT DISTINCT ON (a) a, b AS c FROM t ORDER BY a, b DESC", T::MySQL,
       T::PostgreSQL,
       "SELECT a, c FROM (SELECT a AS a, b AS c, ROW_NUMBER() OVER (PARTITION BY a ORDER BY a, CASE WHEN b IS NULL THEN "
       "1 ELSE 0 END DESC, b DESC) AS _row_number FROM t) AS _t WHERE _row_number = 1 ORDER BY CASE WHEN a IS NULL "
       "THEN 1 ELSE 0 END, a"},
      {"as written", "SELECT DISTINCT ON (a) a, b AS c FROM t ORDER BY a, b DESC", T::Snowflake, T::PostgreSQL,
       "SELECT a, c FROM (SELECT a AS a, b AS c, ROW_NUMBER() OVER (PARTITION BY a ORDER BY a, b DESC) AS _row_number "
       "FROM t) AS _t WHERE _row_number = 1 ORDER BY a"},
      {"StarRocks from Redshift", "SELECT DISTINCT ON (a) a FROM t ORDER BY b DESC", T::StarRocks, T::Redshift,
       "SELECT a FROM (SELECT a AS a, ROW_NUMBER() OVER (PARTITION BY a ORDER BY CASE WHEN b IS NULL THEN 1 ELSE 0 END "
       "DESC, b DESC) AS _row_number FROM t) AS _t WHERE _row_number = 1"},
      {"StarRocks from elsewhere", "SELECT DISTINCT ON (a) a FROM t ORDER BY b DESC", T::StarRocks, T::PostgreSQL,
       "SELECT a FROM (SELECT a AS a, ROW_NUMBER() OVER (PARTITION BY a ORDER BY b DESC) AS _row_number FROM t) AS _t "
       "WHERE _row_number = 1"},
      {"without ORDER BY the keys ascending, nothing added", "SELECT DISTINCT ON (a, b) a, b FROM t", T::MySQL,
       T::PostgreSQL,
       "SELECT a, b FROM (SELECT a AS a, b AS b, ROW_NUMBER() OVER (PARTITION BY a, b ORDER BY a, b) AS _row_number "
       "FROM t) AS _t WHERE _row_number = 1"},
      {"explicit NULLS ordering is kept", "SELECT DISTINCT ON (a) a FROM t ORDER BY b DESC NULLS LAST", T::Spark,
       T::PostgreSQL,
       "SELECT a FROM (SELECT a AS a, ROW_NUMBER() OVER (PARTITION BY a ORDER BY b DESC NULLS LAST) AS _row_number FROM "
       "t) AS _t WHERE _row_number = 1"},
      // A star would bring the row number out too: refused (the transpile fixtures hold it).
      {"qualified column; the LIMIT counts key groups", "SELECT DISTINCT ON (t.a) t.a, b FROM t LIMIT 5", T::Spark,
       T::PostgreSQL,
       "SELECT a, b FROM (SELECT t.a AS a, b AS b, ROW_NUMBER() OVER (PARTITION BY t.a ORDER BY t.a) AS _row_number FROM "
       "t) AS _t WHERE _row_number = 1 LIMIT 5"},
      {"the keys order the result; a key by its alias, the rest of the order only picks the row",
       "SELECT DISTINCT ON (t.a, b) t.a, b AS c FROM t ORDER BY b, t.a, d DESC LIMIT 2", T::Snowflake, T::PostgreSQL,
       "SELECT a, c FROM (SELECT t.a AS a, b AS c, ROW_NUMBER() OVER (PARTITION BY t.a, b ORDER BY b, t.a, d DESC) AS "
       "_row_number FROM t) AS _t WHERE _row_number = 1 ORDER BY c, a LIMIT 2"},
      {"a descending key orders the result with NULLs first, as the source", "SELECT DISTINCT ON (a) a, b FROM t ORDER BY a DESC, b",
       T::MySQL, T::PostgreSQL,
       "SELECT a, b FROM (SELECT a AS a, b AS b, ROW_NUMBER() OVER (PARTITION BY a ORDER BY a DESC, CASE WHEN b IS NULL "
       "THEN 1 ELSE 0 END, b) AS _row_number FROM t) AS _t WHERE _row_number = 1 ORDER BY CASE WHEN a IS NULL THEN 1 "
       "ELSE 0 END DESC, a DESC"},
      {"the same with NULLS FIRST", "SELECT DISTINCT ON (a) a, b FROM t ORDER BY a DESC, b", T::Spark, T::PostgreSQL,
       "SELECT a, b FROM (SELECT a AS a, b AS b, ROW_NUMBER() OVER (PARTITION BY a ORDER BY a DESC, b NULLS LAST) AS "
       "_row_number FROM t) AS _t WHERE _row_number = 1 ORDER BY a DESC NULLS FIRST"},
      {"an order not led by the keys is carried whole", "SELECT DISTINCT ON (a) a, d FROM t ORDER BY d, a LIMIT 2",
       T::Snowflake, T::PostgreSQL,
       "SELECT a, d FROM (SELECT a AS a, d AS d, ROW_NUMBER() OVER (PARTITION BY a ORDER BY d, a) AS _row_number FROM "
       "t) AS _t WHERE _row_number = 1 ORDER BY d, a LIMIT 2"},
      {"PostgreSQL keeps it", "SELECT DISTINCT ON (a) a FROM t", T::PostgreSQL, T::MySQL,
       "SELECT DISTINCT ON (a) a FROM t"},
      {"DuckDB keeps it", "SELECT DISTINCT ON (a) a FROM t", T::DuckDB, T::MySQL, "SELECT DISTINCT ON (a) a FROM t"},
  };
  // The last two rows must come back as they were read, because PostgreSQL and DuckDB have
  // DISTINCT ON themselves.
  for (const Row& r : rows) {
    auto out = transforms::eliminate_distinct_on(read(r.sql, T::PostgreSQL), r.target, r.source);
    // The streamed text is evaluated only if the check fails, so error() is not called on a
    // successful result.
    ASSERT_TRUE(out) << r.name << ": " << out.error().to_string();
    EXPECT_EQ(sql_of(*out, r.target), r.want) << r.name;
  }
}

TEST(EliminateDistinctOn, EmptyKeysAndNestedQueries) {
  Select s = select_a_from_t();
  // Creates a key list with nothing in it, which is not the same as having no DISTINCT ON. The
  // pass drops the clause and returns a plain SELECT, with no row number and no derived table.
  s.distinct_on.emplace();
  auto out = transforms::eliminate_distinct_on(select_node(std::move(s)), T::MySQL, T::PostgreSQL);
  ASSERT_TRUE(out);
  EXPECT_EQ(sql_of(*out), "SELECT a FROM t");

  Select inner = select_a_from_t();
  // The same clause in a derived table is refused even though the query around it is simple: the
  // pass rewrites the top query alone.
  inner.distinct_on.emplace().push_back(col("a"));
  auto nested = transforms::eliminate_distinct_on(
      select_node(Select{}.column(star()).from_(subquery(select_node(std::move(inner)), "d"))), T::MySQL, T::PostgreSQL);
  ASSERT_FALSE(nested);
  EXPECT_EQ(nested.error().to_string(), "Unsupported: DISTINCT ON is not supported in the transpile pipeline yet");

  // The order past the keys cannot be named outside, and the limit must count key groups.
  auto limited = transforms::eliminate_distinct_on(read("SELECT DISTINCT ON (a) b FROM t ORDER BY a LIMIT 1", T::PostgreSQL),
                                                   T::MySQL, T::PostgreSQL);
  // The key a orders the rows, but the select list shows only b, so the outer query has no column
  // by which to write ORDER BY a.
  ASSERT_FALSE(limited);
  EXPECT_EQ(limited.error().to_string(),
            "Unsupported: DISTINCT ON under a row limit ordered by a value it does not select is not supported in the "
            "transpile pipeline yet");
}

// ---- SEMI and ANTI joins

TEST(SemiAntiJoinToExists, JoinsBecomeExistsTests) {
  // A SEMI join keeps a left row once if it has a match, however many matches there are, and an
  // ANTI join keeps it if there is none. EXISTS and NOT EXISTS test the same without multiplying
  // rows.
  std::vector<TextCase> cases;
  // The joined table becomes the FROM of the subquery and the ON condition its WHERE, where a.id
  // still reaches the outer row. The tests are added after the existing a.y > 0, in the order of
  // the joins.
  cases.push_back({"semi and anti after WHERE",
                   read("SELECT a.x FROM a LEFT SEMI JOIN b ON a.id = b.id LEFT ANTI JOIN c ON a.id = c.id WHERE a.y > 0",
                        T::Spark),
                   "SELECT a.x FROM a WHERE a.y > 0 AND EXISTS(SELECT 1 FROM b WHERE a.id = b.id) AND NOT EXISTS(SELECT 1 "
                   "FROM c WHERE a.id = c.id)"});
  // The ordinary join with d keeps its place in FROM. The alias x goes along into the subquery, so
  // that a condition naming x still finds it.
  cases.push_back({"three joins fold left to right, other joins stay",
                   read("SELECT 1 FROM a SEMI JOIN b ON p JOIN d ON q ANTI JOIN c ON r SEMI JOIN e AS x ON s", T::DuckDB),
                   "SELECT 1 FROM a JOIN d ON q WHERE EXISTS(SELECT 1 FROM b WHERE p) AND NOT EXISTS(SELECT 1 FROM c WHERE "
                   "r) AND EXISTS(SELECT 1 FROM e AS x WHERE s)"});
  // AND binds more tightly than OR. Without the added parentheses the test would apply to y alone,
  // and rows with x true would pass unchecked.
  cases.push_back({"an OR in WHERE keeps its grouping", read("SELECT 1 FROM a SEMI JOIN b ON p WHERE x OR y", T::DuckDB),
                   "SELECT 1 FROM a WHERE (x OR y) AND EXISTS(SELECT 1 FROM b WHERE p)"});
  cases.push_back({"no semi join", read("SELECT 1 FROM a JOIN b ON p WHERE q", T::DuckDB),
                   "SELECT 1 FROM a JOIN b ON p WHERE q"});
  expect_texts(cases, transforms::semi_anti_join_to_exists);

  // The tests fold left to right into one conjunction, the right operand of an existing WHERE.
  auto out = transforms::semi_anti_join_to_exists(
      read("SELECT 1 FROM a SEMI JOIN b ON p ANTI JOIN c ON q SEMI JOIN d ON r WHERE w", T::DuckDB));
  ASSERT_TRUE(out);
  // The expected tree is w AND ((b AND NOT c) AND d), with each letter after w standing for its
  // EXISTS test. The text would look the same under another grouping, so the nodes are checked
  // directly.
  const BinaryOp& where = out->get<Kind::Select>().where_clause->this_.get<Kind::And>();
  EXPECT_TRUE(where.left.is(Kind::Column));
  ASSERT_TRUE(where.right.is(Kind::And));
  EXPECT_TRUE(where.right.get<Kind::And>().left.is(Kind::And));
  EXPECT_TRUE(where.right.get<Kind::And>().right.is(Kind::Exists));
}

TEST(SemiAntiJoinToExists, WhatCannotBeRebuiltIsRefused) {
  // In the second text the join is inside a scalar subquery, below the top query, and the pass
  // refuses it instead of leaving it in place.
  const char* refused[] = {
      // USING names a column of both sides: the EXISTS test could not tell them apart.
      "SELECT 1 FROM a LEFT SEMI JOIN b USING (id)",
      "SELECT 1 FROM a WHERE a.x = (SELECT 1 FROM b LEFT SEMI JOIN c ON b.x = c.x)",
  };
  for (const char* sql : refused) {
    auto out = transforms::semi_anti_join_to_exists(read(sql, T::Spark));
    ASSERT_FALSE(out) << sql;
    EXPECT_EQ(out.error().to_string(), "Unsupported: a SEMI or ANTI join is not supported in the transpile pipeline yet");
  }
  // A RIGHT SEMI join is left to the targets that read it.
  Select s = select_a_from_t();
  Join j;
  j.this_ = table("u");
  j.kind = JoinKind::RightSemi;
  j.on = col("p");
  s.joins.push_back(std::move(j));
  auto right = transforms::semi_anti_join_to_exists(select_node(std::move(s)));
  ASSERT_TRUE(right);
  // The join must still be in the list, which shows that the pass succeeded without rewriting it.
  EXPECT_EQ(right->get<Kind::Select>().joins.size(), 1u);
}

// ---- FULL OUTER JOIN

TEST(EmulateFullOuterJoin, UnionOfLeftAndUnmatchedRight) {
  // MySQL has no FULL JOIN. The left branch gives every left row with its matches; the right
  // branch keeps just the right rows that have no match. The branches do not overlap, so UNION ALL
  // joins them without losing genuine duplicates.
  std::vector<TextCase> cases;
  // The WHERE is repeated in both branches, and the test for unmatched rows is added to the right
  // one. The word OUTER is kept when it was written.
  cases.push_back({"with WHERE",
                   read("SELECT * FROM a FULL OUTER JOIN b ON a.id = b.id WHERE b.v > 0"),
                   "SELECT * FROM a LEFT OUTER JOIN b ON a.id = b.id WHERE b.v > 0 UNION ALL SELECT * FROM a RIGHT OUTER "
                   "JOIN b ON a.id = b.id WHERE b.v > 0 AND NOT EXISTS(SELECT 1 FROM a WHERE a.id = b.id)"});
  // The join with c comes before the FULL join and so belongs to its left side; the EXISTS has to
  // search a JOIN c and not a alone. The order applies to the union's result, where a is no longer
  // visible, so a.x becomes x.
  cases.push_back({"ORDER BY and LIMIT order and limit the union",
                   read("SELECT a.x FROM a JOIN c ON p FULL JOIN b ON a.id = b.id ORDER BY a.x LIMIT 3 OFFSET 1"),
                   "SELECT a.x FROM a JOIN c ON p LEFT JOIN b ON a.id = b.id UNION ALL SELECT a.x FROM a JOIN c ON p "
                   "RIGHT JOIN b ON a.id = b.id WHERE NOT EXISTS(SELECT 1 FROM a JOIN c ON p WHERE a.id = b.id) ORDER BY "
                   "x LIMIT 3 OFFSET 1"});
  {
    // The Select is moved out of the parsed tree so that an item can be added by hand. MAX runs
    // over the rows of d and not over the joined rows, so splitting the join into two branches
    // does not change its value.
    Select s = std::move(read("SELECT a.x FROM a FULL JOIN b ON a.id = b.id").get<Kind::Select>());
    s.expressions.push_back(subquery(select_node(Select{}.column(call("MAX", list(col("y")))).from_(table("d")))));
    cases.push_back({"a scalar subquery may aggregate", select_node(std::move(s)),
                   "SELECT a.x, (SELECT MAX(y) FROM d) FROM a LEFT JOIN b ON a.id = b.id UNION ALL SELECT a.x, (SELECT "
                   "MAX(y) FROM d) FROM a RIGHT JOIN b ON a.id = b.id WHERE NOT EXISTS(SELECT 1 FROM a WHERE a.id = "
                   "b.id)"});
  }
  cases.push_back({"no FULL join", read("SELECT * FROM a LEFT JOIN b ON p"), "SELECT * FROM a LEFT JOIN b ON p"});
  expect_texts(cases, transforms::emulate_full_outer_join, T::MySQL);

  // The WITH clause stays on the left branch, at the head of the union.
  Select s = std::move(read("SELECT * FROM a FULL JOIN b ON a.id = b.id").get<Kind::Select>());
  With w;
  w.ctes.push_back(cte("x", select_node(Select{}.column(num("1")))));
  s.with = std::move(w);
  auto out = transforms::emulate_full_outer_join(select_node(std::move(s)));
  ASSERT_TRUE(out);
  ASSERT_TRUE(out->is(Kind::Union));
  // A WITH at the head of the left branch covers the whole union, so both branches can read x and
  // it is not defined twice.
  EXPECT_TRUE(out->get<Kind::Union>().left.get<Kind::Select>().with);
  EXPECT_FALSE(out->get<Kind::Union>().right.get<Kind::Select>().with);
}

TEST(EmulateFullOuterJoin, WhatCannotBeEmulatedIsRefused) {
  // The first text has two FULL joins, while one pair of branches can stand for only one of them.
  // In the fourth, the join is below the top query.
  const char* refused[] = {
      "SELECT * FROM a FULL JOIN b ON p FULL JOIN c ON q",
      // USING coalesces the key columns, which the two branches would list in different orders.
      "SELECT * FROM a FULL JOIN b USING (id)",
      "SELECT * FROM a WHERE a.x = (SELECT 1 FROM b FULL JOIN c ON p)",
      // Grouping, deduplicating, aggregating or windowing over the joined rows: each branch of
      // the union would do it over half of them.
      "SELECT a.k FROM a FULL JOIN b ON a.id = b.id GROUP BY a.k",
      "SELECT DISTINCT a.k FROM a FULL JOIN b ON a.id = b.id",
      "SELECT COUNT(*) FROM a FULL JOIN b ON a.id = b.id",
      "SELECT a.k, 1 + SUM(b.v) FROM a FULL JOIN b ON a.id = b.id",
      "SELECT a.k FROM a FULL JOIN b ON a.id = b.id ORDER BY ROW_NUMBER() OVER (ORDER BY a.k)",
  };
  for (const char* sql : refused) {
    // Calls the parser directly because a failed parse is an accepted outcome here, which has to
    // be examined instead of ending the test.
    auto in = lib::parse_one(sql, T::Generic);
    if (!in) {
      // Function calls are read by hand until the parser reads them.
      EXPECT_NE(std::string(sql).find('('), std::string::npos) << sql << ": " << in.error().to_string();
      continue;
    }
    auto out = transforms::emulate_full_outer_join(std::move(*in));
    ASSERT_FALSE(out) << sql;
    EXPECT_EQ(out.error().to_string(), "Unsupported: FULL OUTER JOIN is not supported in the transpile pipeline yet");
  }
  // The union orders by its result's columns: one the select list does not show, or shows under a
  // name two columns share, has none.
  for (const char* sql : {"SELECT a.k FROM a FULL JOIN b ON a.id = b.id ORDER BY b.v",
                          "SELECT a.k, b.k FROM a FULL JOIN b ON a.id = b.id ORDER BY a.k"}) {
    // In the first text b.v is not selected at all. In the second, a.k and b.k are both called k
    // in the result, so ORDER BY k would not say which is meant.
    auto out = transforms::emulate_full_outer_join(read(sql));
    ASSERT_FALSE(out) << sql;
    EXPECT_EQ(out.error().to_string(), "Unsupported: FULL OUTER JOIN ordered by a column it does not select is not "
                                       "supported in the transpile pipeline yet");
  }
  {
    // Builds the item 1 + SUM(b.v) by hand, so the case is checked whether or not the parser can
    // read function calls. The aggregate lies below an addition, so the pass must search inside
    // the items.
    Select s = std::move(read("SELECT a.k FROM a FULL JOIN b ON a.id = b.id").get<Kind::Select>());
    s.expressions.push_back(bin<Kind::Add>(num("1"), call("SUM", list(col("b", "v")))));
    auto out = transforms::emulate_full_outer_join(select_node(std::move(s)));
    ASSERT_FALSE(out) << "an aggregate inside an item";
    Select w = std::move(read("SELECT a.k FROM a FULL JOIN b ON a.id = b.id").get<Kind::Select>());
    // Row numbers would start again at 1 in each branch of the union, so a window over the joined
    // rows is refused as well.
    w.expressions.push_back(over(row_number(), {}, orders(ordered(col("a", "k")))));
    EXPECT_FALSE(transforms::emulate_full_outer_join(select_node(std::move(w)))) << "a window";
  }
  // A NATURAL FULL join is no FULL join.
  Select s = select_a_from_t();
  Join j;
  j.this_ = table("u");
  // This kind has its own value and does not count as a FULL join, so the pass lets it through and
  // succeeds.
  j.kind = JoinKind::NaturalFull;
  s.joins.push_back(std::move(j));
  EXPECT_TRUE(transforms::emulate_full_outer_join(select_node(std::move(s))));
}

// ---- UNION modifiers

TEST(WrapSetOperationModifiers, ClausesMoveOntoAnOuterSelect) {
  std::vector<TextCase> cases;
  // The reader leaves the trailing ORDER BY and LIMIT on the right-hand SELECT. They are meant for
  // the whole union, so the pass wraps the union in a derived table _l_0 and puts both clauses on
  // the SELECT around it.
  cases.push_back({"from the right branch", read("SELECT a FROM t UNION ALL SELECT a FROM u ORDER BY a LIMIT 10", T::TSQL),
                   "SELECT * FROM (SELECT a FROM t UNION ALL SELECT a FROM u) AS _l_0 ORDER BY a LIMIT 10"});
  cases.push_back({"nothing to move", read("SELECT a FROM t UNION SELECT a FROM u"),
                   "SELECT a FROM t UNION SELECT a FROM u"});
  cases.push_back({"not a union", read("SELECT a FROM t ORDER BY a LIMIT 1"), "SELECT a FROM t ORDER BY a LIMIT 1"});
  expect_texts(cases, transforms::wrap_set_operation_modifiers);

  // On the union itself, with the OFFSET's ROWS word dropped.
  Union u;
  u.left = select_col_from("a", "t");
  u.right = select_col_from("a", "u");
  u.offset = num("5");
  u.limit = num("2");
  Expression once = transforms::wrap_set_operation_modifiers(Expression::make<Kind::Union>(std::move(u)));
  EXPECT_EQ(sql_of(once), "SELECT * FROM (SELECT a FROM t UNION SELECT a FROM u) AS _l_0 LIMIT 2 OFFSET 5");
  // A second run finds a SELECT and changes nothing.
  EXPECT_EQ(transforms::wrap_set_operation_modifiers(once.clone()), once);
}

TEST(WrapSetOperationModifiers, OnlyTheOutermostRightBranchMoves) {
  // The limit sits on the right branch of the inner union, which is itself the left branch of the
  // outer one. The outer right branch has no clause, so nothing may move; lifting this limit would
  // cut the whole result to one row.
  Select inner_right = Select{}.column(col("a")).from_(table("v"));
  Limit l;
  l.this_ = num("1");
  inner_right.limit = std::move(l);
  Union inner;
  inner.left = select_col_from("a", "u");
  inner.right = select_node(std::move(inner_right));
  Union outer;
  outer.left = Expression::make<Kind::Union>(std::move(inner));
  outer.right = select_col_from("a", "w");
  Expression stmt = Expression::make<Kind::Union>(std::move(outer));
  Expression copy = stmt.clone();
  EXPECT_EQ(transforms::wrap_set_operation_modifiers(std::move(stmt)), copy);
}

// ---- StarRocks DELETE

TEST(ExpandBetweenInDelete, BetweenAsComparisons) {
  Delete d;
  d.table = table_ref("t");
  // The last argument makes it NOT BETWEEN. With the NOT outside, the condition negates twice, and
  // neither negation may be lost.
  Expression inner_not = paren(between(col("k"), num("2"), num("3"), true));
  d.where_clause = Where{bin<Kind::And>(between(col("d"), num("1"), num("5")), un<Kind::Not>(std::move(inner_not)))};
  Expression out = transforms::expand_between_in_delete(Expression::make<Kind::Delete>(std::move(d)));
  const Expression& cond = out.get<Kind::Delete>().where_clause->this_;
  // The plain BETWEEN turns into two comparisons joined by AND and needs no parentheses under
  // another AND. The negated one becomes an OR and uses the parentheses already around it.
  EXPECT_EQ(sql_of(cond), "d >= 1 AND d <= 5 AND NOT (k < 2 OR k > 3)");

  struct Row {
    Expression in;
    std::string want;
  };
  std::vector<Row> rows;
  // The lower bound is itself a BETWEEN. It is expanded too and gets parentheses, so that its AND
  // does not mix with the outer one.
  rows.push_back({between(col("x"), between(col("a"), num("1"), num("2")), num("9")), "x >= (a >= 1 AND a <= 2) AND x <= 9"});
  // Without parentheses around the OR this would read as (a AND x < 1) OR x > 2, and in a DELETE
  // that would match more rows.
  rows.push_back({bin<Kind::And>(col("a"), between(col("x"), num("1"), num("2"), true)), "a AND (x < 1 OR x > 2)"});
  // The added parentheses make NOT cover both comparisons; otherwise it would negate x >= 1 alone.
  rows.push_back({un<Kind::Not>(between(col("x"), num("1"), num("2"))), "NOT (x >= 1 AND x <= 2)"});
  // Function arguments are not entered, so a BETWEEN used there as a value stays as written.
  rows.push_back({call("COALESCE", list(between(col("a"), num("1"), num("2")), boolean(false))),
                  "COALESCE(a BETWEEN 1 AND 2, FALSE)"});
  for (Row& r : rows) EXPECT_EQ(sql_of(transforms::expand_between(std::move(r.in))), r.want);

  // Other statements are not touched.
  Expression select = select_node(select_a_from_t().where_(between(col("a"), num("1"), num("2"))));
  Expression copy = select.clone();
  // The SELECT has a BETWEEN that would be expanded in a DELETE. Equality with the copy shows that
  // the pass looks at the kind of statement first.
  EXPECT_EQ(transforms::expand_between_in_delete(std::move(select)), copy);
}

}  // namespace
}  // namespace vernatic
