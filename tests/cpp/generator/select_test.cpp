// SELECT statements: every clause, the pretty layout and each dialect's row-limiting form.
#include "test_util.hpp"

namespace vernatic::gentest {
namespace {

// The builders from here to join_of take their operands by value and move them into a fresh node,
// so a caller hands its expression over and needs a new one for the next call. Fields they do not
// set keep the node's defaults, which is why some tests patch a field such as direction or
// parenthesized afterwards.
Limit limit_of(Expression e) {
  Limit l;
  l.this_ = std::move(e);
  return l;
}
// The rows flag has three states. Unset leaves the word to the target, so offset 5 becomes OFFSET
// 5 on PostgreSQL but OFFSET 5 ROWS on T-SQL; true asks for ROWS and false asks for none.
Offset offset_of(Expression e, std::optional<bool> rows = std::nullopt) {
  Offset o;
  o.this_ = std::move(e);
  o.rows = rows;
  return o;
}
// The direction is fixed to FIRST here, and a test that wants NEXT overwrites it on the result.
// The flags default to the plain form, so fetch_of(num("5")) stands for FETCH FIRST 5 ROWS ONLY.
Fetch fetch_of(std::optional<Expression> count, bool percent = false, bool with_ties = false, bool rows = true) {
  Fetch f;
  f.direction = "FIRST";
  f.count = std::move(count);
  f.percent = percent;
  f.with_ties = with_ties;
  f.rows = rows;
  return f;
}
Top top_of(Expression e, bool percent = false, bool with_ties = false) {
  Top t;
  t.this_ = std::move(e);
  t.percent = percent;
  t.with_ties = with_ties;
  return t;
}
OrderBy order_by(std::vector<Ordered> items) {
  OrderBy o;
  o.expressions = std::move(items);
  return o;
}
// Leaving out the condition gives a join with no ON, which cross joins, comma joins and array
// joins rely on.
Join join_of(JoinKind kind, Expression item, std::optional<Expression> on = std::nullopt) {
  Join j;
  j.kind = kind;
  j.this_ = std::move(item);
  j.on = std::move(on);
  return j;
}

// SELECT a, b AS c, t.* FROM t AS x JOIN u ON x.id = u.id WHERE a > 1 AND b < 2 GROUP BY a, b
// HAVING COUNT-free condition ORDER BY a DESC, b LIMIT 10 OFFSET 5
Select full_query() {
  // The tree is rebuilt on each call, so that a caller can move the result into select_node and
  // still ask for another one with the same content.
  Select s;
  s.expressions.push_back(col("a"));
  s.expressions.push_back(alias(col("b"), "c"));
  Star st;
  st.table = ident("t");
  s.expressions.push_back(Expression::make<Kind::Star>(std::move(st)));
  s.from.emplace();
  s.from->expressions.push_back(table("t", "x"));
  s.joins.push_back(join_of(JoinKind::Inner, table("u"), bin<Kind::Eq>(col("x", "id"), col("u", "id"))));
  s.where_clause.emplace();
  s.where_clause->this_ = bin<Kind::And>(bin<Kind::Gt>(col("a"), num("1")), bin<Kind::Lt>(col("b"), num("2")));
  s.group_by.emplace();
  s.group_by->expressions.push_back(col("a"));
  s.group_by->expressions.push_back(col("b"));
  s.having.emplace();
  s.having->this_ = bin<Kind::Gt>(col("a"), num("0"));
  // The items are pushed one at a time because the elements of a braced list are const and would
  // have to be copied into the vector, while push_back can move them.
  std::vector<Ordered> items;
  items.push_back(ordered(col("a"), true));
  items.push_back(ordered(col("b")));
  s.order_by = order_by(std::move(items));
  s.limit = limit_of(num("10"));
  s.offset = offset_of(num("5"));
  return s;
}

// One tree is rendered for four targets, which also shows that gen leaves it unchanged. The texts
// differ just in the row limit: with limit 10 and offset 5, PostgreSQL and MySQL write the limit
// first, Trino writes the offset first, and T-SQL turns the pair into OFFSET 5 ROWS FETCH NEXT 10
// ROWS ONLY.
TEST(Select, EveryClauseInOrder) {
  Expression e = select_node(full_query());
  EXPECT_EQ(gen(e, D::PostgreSQL),
            "SELECT a, b AS c, t.* FROM t AS x JOIN u ON x.id = u.id WHERE a > 1 AND b < 2 GROUP BY a, b "
            "HAVING a > 0 ORDER BY a DESC, b LIMIT 10 OFFSET 5");
  EXPECT_EQ(gen(e, D::MySQL),
            "SELECT a, b AS c, t.* FROM t AS x JOIN u ON x.id = u.id WHERE a > 1 AND b < 2 GROUP BY a, b "
            "HAVING a > 0 ORDER BY a DESC, b LIMIT 10 OFFSET 5");
  EXPECT_EQ(gen(e, D::TSQL),
            "SELECT a, b AS c, t.* FROM t AS x JOIN u ON x.id = u.id WHERE a > 1 AND b < 2 GROUP BY a, b "
            "HAVING a > 0 ORDER BY a DESC, b OFFSET 5 ROWS FETCH NEXT 10 ROWS ONLY");
  EXPECT_EQ(gen(e, D::Trino),
            "SELECT a, b AS c, t.* FROM t AS x JOIN u ON x.id = u.id WHERE a > 1 AND b < 2 GROUP BY a, b "
            "HAVING a > 0 ORDER BY a DESC, b OFFSET 5 LIMIT 10");
}

// Select, group and order lists put each item on its own indented line, while FROM, LIMIT and
// OFFSET stay on the line of their keyword and ON is indented under its join. The WHERE chain of
// two comparisons stays on one line here, but the two equalities in
// PrettyConditionsIndentTheirOperands break before AND, so a change to how conditions wrap has to
// satisfy both.
TEST(Select, PrettyLayout) {
  Expression e = select_node(full_query());
  EXPECT_EQ(gen(e, D::PostgreSQL, true),
            "SELECT\n"
            "  a,\n"
            "  b AS c,\n"
            "  t.*\n"
            "FROM t AS x\n"
            "JOIN u\n"
            "  ON x.id = u.id\n"
            "WHERE\n"
            "  a > 1 AND b < 2\n"
            "GROUP BY\n"
            "  a,\n"
            "  b\n"
            "HAVING\n"
            "  a > 0\n"
            "ORDER BY\n"
            "  a DESC,\n"
            "  b\n"
            "LIMIT 10\n"
            "OFFSET 5");
}

// The names are reserved words on purpose, used as column, alias and table at once. PostgreSQL
// quotes them with double quotes, MySQL with backticks, and the Snowflake text is expected without
// quotes.
TEST(Select, KeywordCaseAndQuotingPerDialect) {
  Select s = Select{}.column(alias(col("order"), "user")).from_(table("select"));
  Expression e = select_node(std::move(s));
  EXPECT_EQ(gen(e, D::PostgreSQL), "SELECT \"order\" AS \"user\" FROM \"select\"");
  EXPECT_EQ(gen(e, D::MySQL), "SELECT `order` AS `user` FROM `select`");
  EXPECT_EQ(gen(e, D::Snowflake), "SELECT order AS user FROM select");
  // The configuration is copied into a local before the flag is changed, so lowercase keywords do
  // not leak into other tests that ask for the same dialect.
  GeneratorConfig lower = config_of(D::PostgreSQL);
  lower.uppercase_keywords = false;
  EXPECT_EQ(gen_with(select_node(full_query()), lower),
            "select a, b as c, t.* from t as x join u on x.id = u.id where a > 1 and b < 2 group by a, b "
            "having a > 0 order by a desc, b limit 10 offset 5");
}

TEST(Select, EmptyProjectionAndDistinct) {
  Select s;
  s.distinct = true;
  // The optional list has to be engaged before anything can be pushed into it. Having the list,
  // and not just the distinct flag, is what produces the ON (a) part.
  s.distinct_on = std::vector<Expression>{};
  s.distinct_on->push_back(col("a"));
  s.expressions.push_back(col("a"));
  s.expressions.push_back(col("b"));
  s.from.emplace();
  s.from->expressions.push_back(table("t"));
  EXPECT_EQ(gen(select_node(std::move(s)), D::PostgreSQL), "SELECT DISTINCT ON (a) a, b FROM t");
  // A Select with nothing set must still print, as the bare keyword with no trailing space and no
  // FROM.
  Select empty;
  EXPECT_EQ(gen(select_node(std::move(empty))), "SELECT");
}

// Both kinds of comment come out ahead of SELECT, the leading one first, even though the second is
// named for the position after the keyword. The option text is written for T-SQL and left out for
// MySQL, while the operation modifier is passed through to both.
TEST(Select, CommentsModifiersKindAndOption) {
  Select s = select_a_from_t();
  s.leading_comments = {"lead"};
  s.post_select_comments = {"post"};
  s.operation_modifiers = {"SQL_CALC_FOUND_ROWS"};
  s.option = "OPTION (RECOMPILE)";
  Expression e = select_node(std::move(s));
  EXPECT_EQ(gen(e, D::MySQL), "/* lead */ /* post */ SELECT SQL_CALC_FOUND_ROWS a FROM t");
  EXPECT_EQ(gen(e, D::TSQL), "/* lead */ /* post */ SELECT SQL_CALC_FOUND_ROWS a FROM t OPTION (RECOMPILE)");
  Select k = select_a_from_t();
  k.kind = "STRUCT";
  EXPECT_EQ(gen(select_node(std::move(k)), D::BigQuery), "SELECT AS STRUCT a FROM t");
}

// ---------------------------------------------------------------- row limits

struct LimitCase {
  // An empty dialect means the generator is called with no target at all, which is a case of its
  // own and is shown as "none" when an expectation fails.
  std::optional<D> d;
  const char* out;
};

// A lambda without captures converts to this function pointer, so a case builder cannot depend on
// local state. It is called once per case, because select_node takes the Select over and a shared
// one would be used up by the first case.
void check_limits(Select (*make)(), const std::vector<LimitCase>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(gen(select_node(make()), c.d), c.out) << (c.d ? dialect_name(*c.d) : "none");
  }
}

// With no offset in the query, T-SQL and Fabric move the limit to the front as TOP 10; the other
// targets listed keep it as a trailing LIMIT.
TEST(RowLimits, LimitPerDialect) {
  check_limits(
      [] {
        Select s = select_a_from_t();
        s.limit = limit_of(num("10"));
        return s;
      },
      {{std::nullopt, "SELECT a FROM t LIMIT 10"},
       {D::PostgreSQL, "SELECT a FROM t LIMIT 10"},
       {D::TSQL, "SELECT TOP 10 a FROM t"},
       {D::Fabric, "SELECT TOP 10 a FROM t"},
       {D::Teradata, "SELECT a FROM t LIMIT 10"},
       {D::Trino, "SELECT a FROM t LIMIT 10"},
       {D::Oracle, "SELECT a FROM t LIMIT 10"}});
}

// TOP follows DISTINCT, and a count that is more than a plain number needs parentheses: 10 is
// written TOP 10, but n + 1 becomes TOP (n + 1), since the expression would otherwise run into the
// select list.
TEST(RowLimits, TsqlTopFromLimitExpressionAndDistinct) {
  Select s = select_a_from_t();
  s.distinct = true;
  s.limit = limit_of(bin<Kind::Add>(col("n"), num("1")));
  EXPECT_EQ(gen(select_node(std::move(s)), D::TSQL), "SELECT DISTINCT TOP (n + 1) a FROM t");
}

// An offset rules out TOP, because T-SQL does not accept TOP and OFFSET in the same query. Limit
// 10 with offset 20 therefore becomes OFFSET 20 ROWS FETCH NEXT 10 ROWS ONLY. The query brings its
// own ORDER BY, so no placeholder ordering has to be added as in FetchPerDialect.
TEST(RowLimits, LimitAndOffsetPerDialect) {
  check_limits(
      [] {
        Select s = select_a_from_t();
        s.order_by = order_by({});
        s.order_by->expressions.push_back(ordered(col("a")));
        s.limit = limit_of(num("10"));
        s.offset = offset_of(num("20"));
        return s;
      },
      {{std::nullopt, "SELECT a FROM t ORDER BY a LIMIT 10 OFFSET 20"},
       {D::TSQL, "SELECT a FROM t ORDER BY a OFFSET 20 ROWS FETCH NEXT 10 ROWS ONLY"},
       {D::Fabric, "SELECT a FROM t ORDER BY a OFFSET 20 ROWS FETCH NEXT 10 ROWS ONLY"},
       {D::Trino, "SELECT a FROM t ORDER BY a OFFSET 20 LIMIT 10"},
       {D::Presto, "SELECT a FROM t ORDER BY a OFFSET 20 LIMIT 10"},
       {D::DuckDB, "SELECT a FROM t ORDER BY a LIMIT 10 OFFSET 20"}});
}

// A flag that is set is followed as it stands: true adds ROWS even on PostgreSQL and Trino, which
// write a bare OFFSET 5 when it is unset, and false keeps the word out.
TEST(RowLimits, OffsetRowsFlag) {
  Select s = select_a_from_t();
  s.offset = offset_of(num("5"), true);
  Expression e = select_node(std::move(s));
  EXPECT_EQ(gen(e, D::PostgreSQL), "SELECT a FROM t OFFSET 5 ROWS");
  EXPECT_EQ(gen(e, D::Trino), "SELECT a FROM t OFFSET 5 ROWS");
  Select f = select_a_from_t();
  f.offset = offset_of(num("5"), false);
  EXPECT_EQ(gen(select_node(std::move(f)), D::PostgreSQL), "SELECT a FROM t OFFSET 5");
}

// MySQL, DuckDB and Redshift get the same count as a LIMIT. T-SQL accepts FETCH only after ORDER
// BY and OFFSET, so both are supplied: ORDER BY (SELECT NULL) imposes no real order and OFFSET 0
// ROWS skips nothing.
TEST(RowLimits, FetchPerDialect) {
  check_limits(
      [] {
        Select s = select_a_from_t();
        s.fetch = fetch_of(num("5"));
        return s;
      },
      {{std::nullopt, "SELECT a FROM t FETCH FIRST 5 ROWS ONLY"},
       {D::PostgreSQL, "SELECT a FROM t FETCH FIRST 5 ROWS ONLY"},
       {D::Oracle, "SELECT a FROM t FETCH FIRST 5 ROWS ONLY"},
       {D::Snowflake, "SELECT a FROM t FETCH FIRST 5 ROWS ONLY"},
       {D::MySQL, "SELECT a FROM t LIMIT 5"},
       {D::DuckDB, "SELECT a FROM t LIMIT 5"},
       {D::Redshift, "SELECT a FROM t LIMIT 5"},
       {D::TSQL, "SELECT a FROM t ORDER BY (SELECT NULL) OFFSET 0 ROWS FETCH FIRST 5 ROWS ONLY"}});
}

// Turning FETCH into LIMIT also changes the order of the two clauses: MySQL reads LIMIT 10 OFFSET
// 5, whereas PostgreSQL keeps the offset ahead of FETCH.
TEST(RowLimits, FetchWithOffset) {
  auto make = [] {
    Select s = select_a_from_t();
    s.offset = offset_of(num("5"));
    s.fetch = fetch_of(num("10"));
    return s;
  };
  EXPECT_EQ(gen(select_node(make()), D::MySQL), "SELECT a FROM t LIMIT 10 OFFSET 5");
  EXPECT_EQ(gen(select_node(make()), D::PostgreSQL), "SELECT a FROM t OFFSET 5 FETCH FIRST 10 ROWS ONLY");
  // T-SQL needs ORDER BY before OFFSET ... FETCH; the query's own OFFSET is the only one written.
  EXPECT_EQ(gen(select_node(make()), D::TSQL),
            "SELECT a FROM t ORDER BY (SELECT NULL) OFFSET 5 ROWS FETCH FIRST 10 ROWS ONLY");
}

TEST(RowLimits, FetchModifiers) {
  Select ties = select_a_from_t();
  ties.fetch = fetch_of(num("3"), false, true);
  // The direction reaches the PostgreSQL text as NEXT, but the refusals below still say FETCH
  // FIRST, because their wording names the feature and does not quote the clause.
  ties.fetch->direction = "NEXT";
  Expression t = select_node(std::move(ties));
  EXPECT_EQ(gen(t, D::PostgreSQL), "SELECT a FROM t FETCH NEXT 3 ROWS WITH TIES");
  // DuckDB's engine reads no modifier after FETCH.
  EXPECT_EQ(gen_error(t, D::DuckDB), "Unsupported: FETCH FIRST ... WITH TIES is not supported in duckdb");
  EXPECT_EQ(gen_error(t, D::MySQL), "Unsupported: FETCH FIRST ... WITH TIES is not supported in mysql");
  // PERCENT goes between the count and ROWS. A LIMIT that counted 10 rows in place of 10 percent
  // would change the result, so MySQL gets an error and not a clause with the modifier dropped.
  Select pct = select_a_from_t();
  pct.fetch = fetch_of(num("10"), true);
  Expression p = select_node(std::move(pct));
  EXPECT_EQ(gen(p, D::Oracle), "SELECT a FROM t FETCH FIRST 10 PERCENT ROWS ONLY");
  EXPECT_EQ(gen_error(p, D::MySQL), "Unsupported: FETCH FIRST ... PERCENT is not supported in mysql");
}

// A plain TOP 5 can move to the end as LIMIT 5 without changing its meaning. With PERCENT or WITH
// TIES it cannot: targets that have no such form refuse it, and with no target given TOP 10
// PERCENT is kept as written.
TEST(RowLimits, TopPerDialect) {
  check_limits(
      [] {
        Select s = select_a_from_t();
        s.top = top_of(num("5"));
        return s;
      },
      {{std::nullopt, "SELECT a FROM t LIMIT 5"},
       {D::PostgreSQL, "SELECT a FROM t LIMIT 5"},
       {D::TSQL, "SELECT TOP 5 a FROM t"},
       {D::Teradata, "SELECT TOP 5 a FROM t"},
       {D::Trino, "SELECT a FROM t LIMIT 5"}});
  Select pct = select_a_from_t();
  pct.top = top_of(num("10"), true);
  Expression p = select_node(std::move(pct));
  EXPECT_EQ(gen(p), "SELECT TOP 10 PERCENT a FROM t");
  EXPECT_EQ(gen(p, D::TSQL), "SELECT TOP 10 PERCENT a FROM t");
  EXPECT_EQ(gen_error(p, D::PostgreSQL), "Unsupported: TOP ... PERCENT is not supported in postgresql");
  Select ties = select_a_from_t();
  ties.top = top_of(num("10"), false, true);
  // The count is a plain number, so the parentheses in TOP (10) come from this flag and not from
  // the rule that wraps larger expressions.
  ties.top->parenthesized = true;
  Expression t = select_node(std::move(ties));
  EXPECT_EQ(gen(t, D::TSQL), "SELECT TOP (10) WITH TIES a FROM t");
  // generate_statement is called directly so that the kind of the error can be checked along with
  // its text. The ASSERT ends the test if generation succeeded, since there would then be no error
  // to read.
  auto err = generate_statement(t, config_of(D::Snowflake));
  ASSERT_FALSE(err);
  EXPECT_EQ(err.error().kind(), Error::Kind::Unsupported);
  EXPECT_EQ(err.error().to_string(), "Unsupported: TOP ... WITH TIES is not supported in snowflake");
}

// Teradata accepts both clauses, so neither is converted into the other and each keeps its own
// count and place.
TEST(RowLimits, TeradataKeepsTopAndLimit) {
  Select s = select_a_from_t();
  s.top = top_of(num("5"));
  s.limit = limit_of(num("10"));
  EXPECT_EQ(gen(select_node(std::move(s)), D::Teradata), "SELECT TOP 5 a FROM t LIMIT 10");
}

// MySQL and Snowflake take a number after LIMIT, so constant arithmetic is worked out for them: 3
// + 4 gives 7 and 2 * (3 + 4) gives 14, looking through the parentheses. PostgreSQL accepts an
// expression there and gets 3 + 4 untouched. What cannot be folded is written as it came.
TEST(RowLimits, ConstantFolding) {
  auto make = [](Expression count) {
    Select s = select_a_from_t();
    s.limit = limit_of(std::move(count));
    return select_node(std::move(s));
  };
  EXPECT_EQ(gen(make(bin<Kind::Add>(num("3"), num("4"))), D::MySQL), "SELECT a FROM t LIMIT 7");
  EXPECT_EQ(gen(make(bin<Kind::Add>(num("3"), num("4"))), D::PostgreSQL), "SELECT a FROM t LIMIT 3 + 4");
  EXPECT_EQ(gen(make(bin<Kind::Mul>(num("2"), paren(bin<Kind::Add>(num("3"), num("4"))))), D::Snowflake),
            "SELECT a FROM t LIMIT 14");
  // Division by zero has no value to fold to, so the expression stays in the text and the
  // generator must not evaluate it.
  EXPECT_EQ(gen(make(bin<Kind::Div>(num("10"), num("0"))), D::MySQL), "SELECT a FROM t LIMIT 10 / 0");
  // Integer division truncates toward zero: -7 / 2 is -3.5 and is written as -3, not rounded down
  // to -4.
  EXPECT_EQ(gen(make(bin<Kind::Div>(num("-7"), num("2"))), D::MySQL), "SELECT a FROM t LIMIT -3");
  EXPECT_EQ(gen(make(num("1.5")), D::MySQL), "SELECT a FROM t LIMIT 1.5");
  // Out-of-range arithmetic is left as written rather than wrapped around.
  EXPECT_EQ(gen(make(bin<Kind::Mul>(num("9223372036854775807"), num("2"))), D::MySQL),
            "SELECT a FROM t LIMIT 9223372036854775807 * 2");
  // Division can overflow too. Negating the smallest 64-bit integer gives 9223372036854775808, one
  // more than the largest one, so this pair needs its own check besides the one for a zero
  // divisor.
  EXPECT_EQ(gen(make(bin<Kind::Div>(num("-9223372036854775808"), num("-1"))), D::MySQL),
            "SELECT a FROM t LIMIT -9223372036854775808 / -1");
}

// ---------------------------------------------------------------- FROM and joins

TEST(FromList, CommaOrCrossJoin) {
  // The form depends on the target and on what follows the list, never on the source, so that a
  // text formatted in its own dialect gives back what it reads.
  enum class Then { Nothing, Join, Sample };
  // Each case pairs a target with the dialect the tree is said to come from. The three BigQuery
  // rows at the top differ in the source alone and expect the same text.
  struct Case {
    D target;
    std::optional<D> source;
    Then then;
    const char* want;
  } cases[] = {
      {D::BigQuery, std::nullopt, Then::Nothing, "SELECT * FROM a CROSS JOIN b"},
      {D::BigQuery, D::BigQuery, Then::Nothing, "SELECT * FROM a CROSS JOIN b"},
      {D::BigQuery, D::PostgreSQL, Then::Nothing, "SELECT * FROM a CROSS JOIN b"},
      {D::Spark, D::Generic, Then::Nothing, "SELECT * FROM a CROSS JOIN b"},
      {D::SQLite, D::Snowflake, Then::Nothing, "SELECT * FROM a CROSS JOIN b"},
      {D::ClickHouse, D::DuckDB, Then::Nothing, "SELECT * FROM a CROSS JOIN b"},
      {D::PostgreSQL, D::BigQuery, Then::Nothing, "SELECT * FROM a, b"},
      {D::Generic, std::nullopt, Then::Nothing, "SELECT * FROM a, b"},
      // Readers differ on whether commas bind looser than a later JOIN, so the commas stay there.
      {D::BigQuery, D::BigQuery, Then::Join, "SELECT * FROM a, b LEFT JOIN c ON c.k = b.k"},
      {D::Hive, D::PostgreSQL, Then::Join, "SELECT * FROM a, b LEFT JOIN c ON c.k = b.k"},
      {D::SQLite, std::nullopt, Then::Join, "SELECT * FROM a, b LEFT JOIN c ON c.k = b.k"},
      {D::BigQuery, D::BigQuery, Then::Sample, "SELECT * FROM a, b TABLESAMPLE (10)"},
  };
  for (const auto& c : cases) {
    Select s = Select{}.column(star()).from_(table("a"));
    // The second item becomes a sampled table in place of a bare one. That alone is enough to keep
    // the comma for BigQuery, where the same list of two plain tables turns into CROSS JOIN.
    if (c.then == Then::Sample) {
      Sample ten;
      ten.method = SampleMethod::System;
      ten.size = num("10");
      TableSample sampled;
      sampled.this_ = table("b");
      sampled.sample = std::move(ten);
      s.from->expressions.push_back(Expression::make<Kind::TableSample>(std::move(sampled)));
    } else {
      s.from->expressions.push_back(table("b"));
    }
    if (c.then == Then::Join)
      s.joins.push_back(join_of(JoinKind::Left, table("c"), bin<Kind::Eq>(col("c", "k"), col("b", "k"))));
    EXPECT_EQ(*generate_statement(select_node(std::move(s)), config_of(c.target), false, c.source), c.want)
        << dialect_name(c.target);
  }
  // The CROSS JOIN words are put in by the generator and appear nowhere in the tree as a join, so
  // they have to follow the keyword case setting like the others.
  GeneratorConfig lower = config_of(D::BigQuery);
  lower.uppercase_keywords = false;
  Select s = Select{}.column(star()).from_(table("a"));
  s.from->expressions.push_back(table("b"));
  EXPECT_EQ(gen_with(select_node(std::move(s)), lower), "select * from a cross join b");
  // Read back, the list is the explicit join: both must be written alike in every keyword case and
  // layout, or a second formatting changes the text.
  for (const bool upper : {true, false})
    for (const bool pretty : {false, true}) {
      GeneratorConfig cfg = config_of(D::BigQuery);
      cfg.uppercase_keywords = upper;
      // The same query is built twice, once as a list of two items and once with a Cross join
      // node. The two outputs are compared with each other and not with a fixed text, so the check
      // holds for whatever layout the settings produce.
      Select list = Select{}.column(star()).from_(table("a"));
      list.from->expressions.push_back(table("b"));
      Select joined = Select{}.column(star()).from_(table("a"));
      joined.joins.push_back(join_of(JoinKind::Cross, table("b")));
      EXPECT_EQ(*generate_statement(select_node(std::move(list)), cfg, pretty, std::nullopt),
                *generate_statement(select_node(std::move(joined)), cfg, pretty, std::nullopt))
          << "upper " << upper << " pretty " << pretty;
    }

  TableRef commented = table_ref("t");
  // A comment that leads the table reference is still written after the table name in the FROM
  // clause.
  commented.leading_comments = {"c"};
  Expression e = select_node(Select{}.column(star()).from_(Expression::make<Kind::Table>(std::move(commented))));
  EXPECT_EQ(gen(e), "SELECT * FROM t /* c */");
}

// The grouping matters for rows of c that match nothing. Say a has three rows and one c row has no
// partner in b: a, (b RIGHT JOIN c) returns that row three times, once per row of a, while (a, b)
// RIGHT JOIN c returns it once with a's columns null. With a empty, the first form loses the row
// and the second keeps it.
TEST(FromList, CommaGroupingBeforeOuterJoins) {
  // `FROM a, b RIGHT JOIN c` groups as a, (b RIGHT JOIN c) where commas bind looser than JOIN and as
  // (a, b) RIGHT JOIN c where they join left to right; the text for the other kind of reader keeps
  // the source's grouping. Elsewhere the grouping gives the same rows and the text is as before.
  struct Case {
    std::optional<D> source;
    D target;
    // The items form the comma list in order, and the joins attach after the last one. When
    // parentheses are needed they open at that last item and take in all the joins: with a, x, b
    // followed by an inner and a right join, a and x stay outside as CROSS JOIN and the group
    // starts at b.
    std::vector<const char*> items;
    std::vector<JoinKind> joins;  // each on `<its table>.k = b.k`
    const char* want;
  } cases[] = {
      {D::PostgreSQL, D::SQLite, {"a", "b"}, {JoinKind::Right},
       "SELECT * FROM a CROSS JOIN (b RIGHT JOIN c ON c.k = b.k)"},
      {D::DuckDB, D::SQLite, {"a", "b"}, {JoinKind::Full}, "SELECT * FROM a CROSS JOIN (b FULL JOIN c ON c.k = b.k)"},
      {D::MySQL, D::SQLite, {"a", "x", "b"}, {JoinKind::Inner, JoinKind::Right},
       "SELECT * FROM a CROSS JOIN x CROSS JOIN (b JOIN c ON c.k = b.k RIGHT JOIN d ON d.k = b.k)"},
      {D::SQLite, D::PostgreSQL, {"a", "b"}, {JoinKind::Right},
       "SELECT * FROM a CROSS JOIN b RIGHT JOIN c ON c.k = b.k"},
      {D::SQLite, D::DuckDB, {"a", "x", "b"}, {JoinKind::Left, JoinKind::Full},
       "SELECT * FROM a CROSS JOIN x CROSS JOIN b LEFT JOIN c ON c.k = b.k FULL JOIN d ON d.k = b.k"},
      // Inner and left joins on the item before them agree under both groupings; from SQLite their
      // commas are CROSS JOIN all the same, since an ON may name an item before the comma, which
      // only reads there. A comma between joins is one of them.
      {D::PostgreSQL, D::SQLite, {"a", "b"}, {JoinKind::Left}, "SELECT * FROM a, b LEFT JOIN c ON c.k = b.k"},
      {D::SQLite, D::MySQL, {"a", "b"}, {JoinKind::Inner}, "SELECT * FROM a CROSS JOIN b JOIN c ON c.k = b.k"},
      {D::SQLite, D::PostgreSQL, {"b"}, {JoinKind::Implicit, JoinKind::Left},
       "SELECT * FROM b CROSS JOIN c LEFT JOIN d ON d.k = b.k"},
      {D::SQLite, D::MySQL, {"b"}, {JoinKind::Left, JoinKind::Implicit}, "SELECT * FROM b LEFT JOIN c ON c.k = b.k, d"},
      // Both readers group alike, or one of them is not known to the engine here.
      {D::PostgreSQL, D::DuckDB, {"a", "b"}, {JoinKind::Right}, "SELECT * FROM a, b RIGHT JOIN c ON c.k = b.k"},
      {D::SQLite, D::SQLite, {"a", "b"}, {JoinKind::Right}, "SELECT * FROM a, b RIGHT JOIN c ON c.k = b.k"},
      {std::nullopt, D::SQLite, {"a", "b"}, {JoinKind::Right}, "SELECT * FROM a, b RIGHT JOIN c ON c.k = b.k"},
      {D::PostgreSQL, D::BigQuery, {"a", "b"}, {JoinKind::Right}, "SELECT * FROM a, b RIGHT JOIN c ON c.k = b.k"},
      {D::Spark, D::PostgreSQL, {"a", "b"}, {JoinKind::Right}, "SELECT * FROM a, b RIGHT JOIN c ON c.k = b.k"},
      // No comma to regroup, and a comma after the joins, which neither grouping rule covers.
      {D::PostgreSQL, D::SQLite, {"b"}, {JoinKind::Right}, "SELECT * FROM b RIGHT JOIN c ON c.k = b.k"},
      {D::PostgreSQL, D::SQLite, {"a", "b"}, {JoinKind::Right, JoinKind::Implicit},
       "SELECT * FROM a, b RIGHT JOIN c ON c.k = b.k, d"},
  };
  for (const auto& c : cases) {
    Select s = Select{}.column(star()).from_(table(c.items.front()));
    // The loop starts at 1 because the first item already went in through from_.
    for (std::size_t i = 1; i < c.items.size(); ++i) s.from->expressions.push_back(table(c.items[i]));
    // Joined tables are named by position, c and then d, so a case can hold at most two joins
    // unless this array grows with it.
    const char* names[] = {"c", "d"};
    for (std::size_t i = 0; i < c.joins.size(); ++i) {
      // An implicit join is a comma written as a join node. It has no ON condition, so it is added
      // without one and the general path below is skipped.
      if (c.joins[i] == JoinKind::Implicit) {
        s.joins.push_back(join_of(JoinKind::Implicit, table(names[i])));
        continue;
      }
      s.joins.push_back(join_of(c.joins[i], table(names[i]), bin<Kind::Eq>(col(names[i], "k"), col("b", "k"))));
    }
    EXPECT_EQ(*generate_statement(select_node(std::move(s)), config_of(c.target), false, c.source), c.want)
        << (c.source ? dialect_name(*c.source) : "none") << " to " << dialect_name(c.target);
  }
}

TEST(Joins, KeywordsByKindAndFlags) {
  struct Case {
    JoinKind kind;
    // These flags say whether the optional word is spelled out, not what kind of join it is: Inner
    // gives INNER JOIN or just JOIN. When both are set on a left join, OUTER wins and the text is
    // LEFT OUTER JOIN.
    bool inner, outer;
    std::optional<D> d;
    const char* kw;
  } cases[] = {
      {JoinKind::Inner, true, false, std::nullopt, "INNER JOIN"},
      {JoinKind::Inner, false, false, std::nullopt, "JOIN"},
      {JoinKind::Left, true, true, std::nullopt, "LEFT OUTER JOIN"},
      {JoinKind::Left, true, false, std::nullopt, "LEFT INNER JOIN"},
      {JoinKind::Right, false, false, std::nullopt, "RIGHT JOIN"},
      {JoinKind::Full, false, true, std::nullopt, "FULL OUTER JOIN"},
      {JoinKind::Cross, false, false, std::nullopt, "CROSS JOIN"},
      {JoinKind::NaturalLeft, false, true, std::nullopt, "NATURAL LEFT OUTER JOIN"},
      {JoinKind::LeftSemi, false, false, std::nullopt, "LEFT SEMI JOIN"},
      {JoinKind::CrossApply, false, false, D::TSQL, "CROSS APPLY"},
      {JoinKind::CrossApply, false, false, std::nullopt, "CROSS APPLY"},
      {JoinKind::CrossApply, false, false, D::Fabric, "INNER JOIN LATERAL"},
      {JoinKind::OuterApply, false, false, D::PostgreSQL, "LEFT JOIN LATERAL"},
      {JoinKind::AsOfLeft, false, false, D::DuckDB, "ASOF LEFT JOIN"},
      {JoinKind::Straight, false, false, D::MySQL, "STRAIGHT_JOIN"},
      {JoinKind::Positional, false, false, D::DuckDB, "POSITIONAL JOIN"},
  };
  for (const auto& c : cases) {
    Select s = Select{}.column(star()).from_(table("a"));
    // No condition is given, so the join phrase is the whole text between the two tables and can
    // be compared exactly. Fabric and PostgreSQL spell the apply joins as LATERAL joins, while
    // T-SQL and the run without a target keep CROSS APPLY.
    Join j = join_of(c.kind, table("b"));
    j.use_inner_keyword = c.inner;
    j.use_outer_keyword = c.outer;
    s.joins.push_back(std::move(j));
    EXPECT_EQ(gen(select_node(std::move(s)), c.d), std::string("SELECT * FROM a ") + c.kw + " b");
  }
}

// A T-SQL hint sits directly before JOIN, after INNER if that is written, and is dropped for
// PostgreSQL. For ClickHouse the same field carries strictness words that are split and
// uppercased: from "global any" on a left join, GLOBAL goes before the side and ANY after it,
// giving GLOBAL LEFT ANY JOIN.
TEST(Joins, HintsDirectedAndClickHouseWords) {
  auto make = [](JoinKind kind, bool inner, std::optional<std::string> hint, bool directed = false) {
    Select s = Select{}.column(star()).from_(table("a"));
    Join j = join_of(kind, table("b"));
    j.use_inner_keyword = inner;
    j.join_hint = std::move(hint);
    j.directed = directed;
    s.joins.push_back(std::move(j));
    return select_node(std::move(s));
  };
  EXPECT_EQ(gen(make(JoinKind::Inner, true, "HASH"), D::TSQL), "SELECT * FROM a INNER HASH JOIN b");
  EXPECT_EQ(gen(make(JoinKind::Inner, false, "HASH"), D::TSQL), "SELECT * FROM a HASH JOIN b");
  EXPECT_EQ(gen(make(JoinKind::Inner, true, "HASH"), D::PostgreSQL), "SELECT * FROM a INNER JOIN b");
  EXPECT_EQ(gen(make(JoinKind::Left, false, std::nullopt, true)), "SELECT * FROM a LEFT DIRECTED JOIN b");
  EXPECT_EQ(gen(make(JoinKind::Left, false, "global any"), D::ClickHouse), "SELECT * FROM a GLOBAL LEFT ANY JOIN b");
  EXPECT_EQ(gen(make(JoinKind::Inner, false, "ANY"), D::ClickHouse), "SELECT * FROM a ANY JOIN b");
  EXPECT_EQ(gen(make(JoinKind::Left, false, "ALL"), D::ClickHouse), "SELECT * FROM a LEFT ALL JOIN b");
  EXPECT_EQ(gen(make(JoinKind::Array, false, "GLOBAL"), D::ClickHouse), "SELECT * FROM a GLOBAL JOIN b");
  GeneratorConfig lower;
  lower.uppercase_keywords = false;
  Select s = Select{}.column(star()).from_(table("a"));
  Join j = join_of(JoinKind::Left, table("b"), bin<Kind::Eq>(col("x"), col("y")));
  j.use_outer_keyword = true;
  s.joins.push_back(std::move(j));
  EXPECT_EQ(gen_with(select_node(std::move(s)), lower), "select * from a left outer join b on x = y");
}

// The comma join attaches to the preceding text without a space, and the next join goes on from
// there. A join's comment is written before its keywords, and takes a line of its own in the
// pretty layout.
TEST(Joins, UsingCommaArrayAndComments) {
  Select s = Select{}.column(star()).from_(table("a"));
  Join u = join_of(JoinKind::Inner, table("b"));
  u.using_ = {ident("id"), ident("name")};
  s.joins.push_back(std::move(u));
  s.joins.push_back(join_of(JoinKind::Implicit, table("c")));
  Join commented = join_of(JoinKind::Left, table("d"), bin<Kind::Eq>(col("a", "k"), col("d", "k")));
  commented.comments = {"why"};
  s.joins.push_back(std::move(commented));
  Expression e = select_node(std::move(s));
  EXPECT_EQ(gen(e), "SELECT * FROM a JOIN b USING (id, name), c /* why */ LEFT JOIN d ON a.k = d.k");
  EXPECT_EQ(gen(e, std::nullopt, true),
            "SELECT\n  *\nFROM a\nJOIN b\n  USING (id, name),\nc\n/* why */\nLEFT JOIN d\n  ON a.k = d.k");

  Select arr = Select{}.column(star()).from_(table("t"));
  // The arrays of an ARRAY JOIN travel as one tuple, but the tuple's parentheses are not written:
  // the text is ARRAY JOIN a, b.
  Tuple tup;
  tup.expressions.push_back(col("a"));
  tup.expressions.push_back(col("b"));
  arr.joins.push_back(join_of(JoinKind::Array, Expression::make<Kind::Tuple>(std::move(tup))));
  EXPECT_EQ(gen(select_node(std::move(arr)), D::ClickHouse), "SELECT * FROM t ARRAY JOIN a, b");
}

// Each operand of the AND chain gets its own line, with AND indented to the same depth as ON, so
// the conditions of one join line up beneath it.
TEST(Joins, PrettyConditionChain) {
  Select s = Select{}.column(star()).from_(table("a"));
  s.joins.push_back(join_of(JoinKind::Left, table("t"),
                            bin<Kind::And>(bin<Kind::Eq>(col("a"), col("b")), bin<Kind::Eq>(col("c"), col("d")))));
  EXPECT_EQ(gen(select_node(std::move(s)), D::PostgreSQL, true),
            "SELECT\n  *\nFROM a\nLEFT JOIN t\n  ON a = b\n  AND c = d");
}

TEST(Joins, DeferredConditions) {
  auto make = [] {
    // FROM a JOIN (b JOIN c ON b.id = c.id) ON a.id = b.id, as nested joins arrive from the parser.
    Select s = Select{}.column(star()).from_(table("a"));
    Join outer = join_of(JoinKind::Inner, table("b"), bin<Kind::Eq>(col("a", "id"), col("b", "id")));
    // A deferred condition is held back until the joins nested under it have been written. The
    // shared group number ties the two joins together, so c's condition b.id = c.id comes out
    // first and a.id = b.id closes the outer join. The order of the pushes matters: the outer join
    // must come before the one nested in it. In the pretty layout the nested join is indented one
    // level deeper.
    outer.deferred_condition = true;
    outer.nesting_group = 1;
    Join inner = join_of(JoinKind::Inner, table("c"), bin<Kind::Eq>(col("b", "id"), col("c", "id")));
    inner.nesting_group = 1;
    s.joins.push_back(std::move(outer));
    s.joins.push_back(std::move(inner));
    return select_node(std::move(s));
  };
  EXPECT_EQ(gen(make()), "SELECT * FROM a JOIN b JOIN c ON b.id = c.id ON a.id = b.id");
  EXPECT_EQ(gen(make(), std::nullopt, true),
            "SELECT\n  *\nFROM a\nJOIN b\n  JOIN c\n    ON b.id = c.id\n  ON a.id = b.id");
}

// The joined table writes its own parentheses, with the alias outside them. The node is rendered
// once before it is moved into the Paren, so both forms are checked on the same tree.
TEST(Joins, JoinedTableAndParen) {
  JoinedTable jt;
  jt.left = table("a");
  jt.joins.push_back(join_of(JoinKind::Inner, table("b"), bin<Kind::Eq>(col("x"), col("y"))));
  jt.alias = ident("j");
  Expression e = Expression::make<Kind::JoinedTable>(std::move(jt));
  EXPECT_EQ(gen(e), "(a JOIN b ON x = y) AS j");
  // A Paren around a joined table adds no second pair.
  EXPECT_EQ(gen(paren(std::move(e))), "(a JOIN b ON x = y) AS j");
}

// ---------------------------------------------------------------- grouping and ordering

TEST(Grouping, AllMarkersAndReordering) {
  Select s = select_a_from_t();
  s.group_by.emplace();
  s.group_by->all = true;
  EXPECT_EQ(gen(select_node(std::move(s))), "SELECT a FROM t GROUP BY ALL");

  // Rollup and Cube nodes without expressions stand for the trailing WITH form and are not items
  // of the list, so they are not set off by commas. Totals come after them, and the clause's
  // comment goes in front of GROUP BY.
  auto markers = [] {
    Select r = select_a_from_t();
    r.group_by.emplace();
    r.group_by->expressions.push_back(col("a"));
    r.group_by->expressions.push_back(Expression::make<Kind::Rollup>(Rollup{}));
    r.group_by->expressions.push_back(Expression::make<Kind::Cube>(Cube{}));
    r.group_by->totals = true;
    r.group_by->comments = {"g"};
    return select_node(std::move(r));
  };
  EXPECT_EQ(gen(markers(), D::ClickHouse), "SELECT a FROM t /* g */ GROUP BY a WITH CUBE WITH TOTALS");
  // MariaDB reads no cube: the marker is refused, not written.
  EXPECT_EQ(gen_error(markers(), D::MySQL), "Unsupported: CUBE and GROUPING SETS is not supported in mysql");

  // The same empty marker on its own is accepted by MySQL, which writes it after the plain items
  // as WITH ROLLUP.
  Select rr = select_a_from_t();
  rr.group_by.emplace();
  rr.group_by->expressions.push_back(col("a"));
  rr.group_by->expressions.push_back(Expression::make<Kind::Rollup>(Rollup{}));
  EXPECT_EQ(gen(select_node(std::move(rr)), D::MySQL), "SELECT a FROM t GROUP BY a WITH ROLLUP");
}

TEST(Ordering, NullsPlacementPerDialect) {
  // Both the direction and the null placement are stated in the tree, and the generator decides
  // whether the target needs the clause. It can be left out where it repeats the default.
  // PostgreSQL puts nulls first when descending, so DESC NULLS FIRST shrinks to DESC; DuckDB puts
  // them last, so there the clause has to stay.
  auto item = [](bool desc, bool nulls_first) {
    Select s = select_a_from_t();
    s.order_by = order_by({});
    s.order_by->expressions.push_back(ordered(col("x"), desc, nulls_first));
    return select_node(std::move(s));
  };
  const std::string head = "SELECT a FROM t ORDER BY ";
  EXPECT_EQ(gen(item(true, true), D::PostgreSQL), head + "x DESC");
  EXPECT_EQ(gen(item(true, true), D::DuckDB), head + "x DESC NULLS FIRST");
  EXPECT_EQ(gen(item(true, true), D::MySQL), head + "x DESC NULLS FIRST");
  EXPECT_EQ(gen(item(true, true)), head + "x DESC NULLS FIRST");
  EXPECT_EQ(gen(item(false, false), D::Trino), head + "x");
  EXPECT_EQ(gen(item(false, false), D::Oracle), head + "x");
  // Spark sorts nulls first when ascending, so leaving out NULLS LAST would move them. Trino and
  // Oracle already place them last in the two cases above, and the clause disappears there.
  EXPECT_EQ(gen(item(false, false), D::Spark), head + "x NULLS LAST");
  EXPECT_EQ(gen(item(true, false), D::Snowflake), head + "x DESC NULLS LAST");
  // T-SQL and Fabric have no NULLS clause: one that restates their placement (first ascending,
  // last descending) is dropped, any other is refused.
  EXPECT_EQ(gen(item(true, false), D::Fabric), head + "x DESC");
  EXPECT_EQ(gen(item(true, false), D::TSQL), head + "x DESC");
  EXPECT_EQ(gen(item(false, true), D::TSQL), head + "x");
  EXPECT_EQ(gen_error(item(false, false), D::TSQL), "Unsupported: NULLS LAST after ASC is not supported in tsql");
  EXPECT_EQ(gen_error(item(true, true), D::Fabric),
            "Unsupported: NULLS FIRST after DESC is not supported in fabric");

  // An ordering item can be rendered alone, outside a SELECT. ASC is written because it is marked
  // explicit; the ascending items elsewhere in this test leave it out. NULLS FIRST stays because
  // PostgreSQL's ascending default is nulls last.
  Ordered asc = ordered(col("x"));
  asc.explicit_asc = true;
  asc.nulls_first = true;
  EXPECT_EQ(gen(Expression::make<Kind::Ordered>(std::move(asc)), D::PostgreSQL), "x ASC NULLS FIRST");
}

// ---------------------------------------------------------------- subqueries, stars and aliases

TEST(Subqueries, AliasColumnsAndPretty) {
  // Oracle does not accept AS before a table alias, so the subquery alias follows the parenthesis
  // directly there, with the column list unchanged.
  Subquery sq;
  sq.this_ = select_node(select_a_from_t());
  sq.alias = ident("s");
  sq.column_aliases = {ident("x")};
  Expression e = Expression::make<Kind::Subquery>(std::move(sq));
  EXPECT_EQ(gen(e, D::PostgreSQL), "(SELECT a FROM t) AS s(x)");
  EXPECT_EQ(gen(e, D::Oracle), "(SELECT a FROM t) s(x)");
  Expression outer = select_node(Select{}.column(star()).from_(std::move(e)));
  EXPECT_EQ(gen(outer, D::PostgreSQL, true), "SELECT\n  *\nFROM (\n  SELECT\n    a\n  FROM t\n) AS s(x)");

  // The inner Paren and the subquery would each write a pair of parentheses; just one pair may
  // appear.
  Subquery around_paren;
  around_paren.this_ = paren(select_node(select_a_from_t()));
  EXPECT_EQ(gen(Expression::make<Kind::Subquery>(std::move(around_paren))), "(SELECT a FROM t)");
  Subquery mods;
  mods.this_ = select_node(select_a_from_t());
  mods.limit = limit_of(num("1"));
  // The limit belongs to the Subquery node and not to the SELECT in it, and this flag places it
  // before the closing parenthesis.
  mods.modifiers_inside = true;
  EXPECT_EQ(gen(Expression::make<Kind::Subquery>(std::move(mods))), "(SELECT a FROM t LIMIT 1)");
}

TEST(Stars, Modifiers) {
  Star s;
  s.table = ident("t");
  // The exclusion list takes the target's own word: EXCLUDE for DuckDB, EXCEPT for the generic
  // dialect. The other modifiers follow in a fixed order, REPLACE and then RENAME.
  s.except = std::vector<Identifier>{ident("a")};
  Alias r;
  r.this_ = bin<Kind::Add>(col("b"), num("1"));
  r.alias = ident("b");
  s.replace = std::vector<Alias>{};
  s.replace->push_back(std::move(r));
  s.rename = std::vector<std::pair<Identifier, Identifier>>{{ident("c"), ident("d")}};
  Expression e = Expression::make<Kind::Star>(std::move(s));
  EXPECT_EQ(gen(e, D::DuckDB), "t.* EXCLUDE (a) REPLACE (b + 1 AS b) RENAME (c AS d)");
  // Where a target lacks a modifier, the star is refused by it: no target knows the columns behind it.
  EXPECT_EQ(gen_error(e, D::BigQuery), "Unsupported: SELECT * RENAME is not supported in bigquery");
  EXPECT_EQ(gen_error(e, D::PostgreSQL), "Unsupported: SELECT * EXCEPT is not supported in postgresql");
  EXPECT_EQ(gen(e, D::Generic), "t.* EXCEPT (a) REPLACE (b + 1 AS b) RENAME (c AS d)");
  // A list that is present but empty counts as no modifier, which avoids writing an empty pair of
  // parentheses after the star.
  Star empty;
  empty.except = std::vector<Identifier>{};
  EXPECT_EQ(gen(Expression::make<Kind::Star>(std::move(empty))), "*");
}

// The kind of the aliased node decides on AS for Oracle: over a subquery it is a table alias and
// AS is left out, over a plain column it is kept. The subquery is first built empty and then
// filled through get, which gives access to the node inside the tree.
TEST(Aliases, KeywordColumnListsAndComments) {
  Expression sub_alias = alias(Expression::make<Kind::Subquery>(Subquery{}), "s");
  sub_alias.get<Kind::Alias>().this_.get<Kind::Subquery>().this_ = col("x");
  EXPECT_EQ(gen(sub_alias, D::Oracle), "(x) s");
  EXPECT_EQ(gen(sub_alias, D::PostgreSQL), "(x) AS s");
  EXPECT_EQ(gen(alias(col("a"), "b"), D::Oracle), "a AS b");

  Alias a;
  a.this_ = col("t");
  a.alias = ident("d");
  a.column_aliases = {ident("x"), ident("y")};
  Expression with_cols = Expression::make<Kind::Alias>(std::move(a));
  EXPECT_EQ(gen(with_cols, D::PostgreSQL), "t AS d(x, y)");
  // BigQuery has no column list on an alias, so the list is dropped and just the name remains.
  EXPECT_EQ(gen(with_cols, D::BigQuery), "t AS d");
  with_cols.get<Kind::Alias>().alias = ident("");
  EXPECT_EQ(gen(with_cols, D::PostgreSQL), "t AS (x, y)");

  Alias c;
  c.this_ = col("a");
  c.alias = ident("b");
  // A comment from before the alias moves to the end when it is the sole one. Once a trailing
  // comment is added as well, it goes back between the expression and AS, so that the two keep
  // their relative order and stay distinct.
  c.pre_alias_comments = {"pre"};
  Expression pre_only = Expression::make<Kind::Alias>(std::move(c));
  EXPECT_EQ(gen(pre_only), "a AS b /* pre */");
  pre_only.get<Kind::Alias>().trailing_comments = {"post"};
  EXPECT_EQ(gen(pre_only), "a /* pre */ AS b /* post */");
  // Alias names are quoted when reserved, but not for a leading digit.
  EXPECT_EQ(gen(alias(col("a"), "select"), D::PostgreSQL), "a AS \"select\"");
  EXPECT_EQ(gen(alias(col("a"), "1x"), D::PostgreSQL), "a AS 1x");
}

// Redshift takes EXCLUDE in the select list itself. Snowflake takes it on a star, so the whole
// query is wrapped as a subquery and the exclusion is put on an outer SELECT *. The literal 1 has
// no column name to exclude, and the rewrite prints unknown in its place.
TEST(Select, ExcludeRewrite) {
  Select s = select_a_from_t();
  s.exclude = std::vector<Expression>{};
  s.exclude->push_back(col("b"));
  s.exclude->push_back(num("1"));
  Expression e = select_node(std::move(s));
  EXPECT_EQ(gen(e, D::Redshift), "SELECT a EXCLUDE (b, 1) FROM t");
  EXPECT_EQ(gen(e, D::Snowflake), "SELECT * EXCLUDE (b, unknown) FROM (SELECT a FROM t)");
  EXPECT_EQ(gen_error(e, D::PostgreSQL), "Unsupported: SELECT * EXCEPT is not supported in postgresql");
}

TEST(Select, LocksDroppedWhereOff) {
  Select s = select_a_from_t();
  // The first lock stays at its defaults and is written as FOR SHARE. The second turns on update
  // and sets wait to false, which reads as FOR UPDATE SKIP LOCKED. The reference l is valid just
  // while no further lock is added, as growing the vector may move its elements.
  s.locks.emplace_back();
  Lock& l = s.locks.emplace_back();
  l.update = Expression::make<Kind::Boolean>(BooleanLiteral{true});
  l.wait = Expression::make<Kind::Boolean>(BooleanLiteral{false});
  Expression e = select_node(std::move(s));
  EXPECT_EQ(gen(e, D::TSQL), "SELECT a FROM t");
  EXPECT_EQ(gen(e, D::Redshift), "SELECT a FROM t");
  EXPECT_EQ(gen(e, D::PostgreSQL), "SELECT a FROM t FOR SHARE FOR UPDATE SKIP LOCKED");
  EXPECT_EQ(gen(e, D::PostgreSQL, true), "SELECT\n  a\nFROM t\nFOR SHARE\nFOR UPDATE SKIP LOCKED");
}

TEST(Select, IntoAndClickHouseTail) {
  Select s = select_a_from_t();
  s.into.emplace();
  s.into->this_ = table("n");
  s.into->temporary = true;
  EXPECT_EQ(gen(select_node(std::move(s)), D::PostgreSQL), "SELECT a INTO TEMPORARY n FROM t");

  Select ch = select_a_from_t();
  ch.limit = limit_of(num("1"));
  // The BY list turns the ordinary limit into ClickHouse's LIMIT 1 BY a. For PostgreSQL both that
  // list and FORMAT are dropped without an error, leaving a plain LIMIT 1.
  ch.limit_by = std::vector<Expression>{};
  ch.limit_by->push_back(col("a"));
  ch.format = id_node("JSON");
  Expression e = select_node(std::move(ch));
  EXPECT_EQ(gen(e, D::ClickHouse), "SELECT a FROM t LIMIT 1 BY a FORMAT JSON");
  EXPECT_EQ(gen(e, D::PostgreSQL), "SELECT a FROM t LIMIT 1");
}

// Clauses rendered as lone nodes follow other rules than inside a SELECT. Redshift turns a query's
// FETCH into LIMIT but keeps FETCH FIRST 10 ROWS ONLY for the bare node, and MySQL, which refuses
// WITH TIES in a query, writes it here. Code that changes one path should not be assumed to change
// the other.
TEST(ClauseNodes, WhereLimitFetch) {
  Where w;
  w.this_ = col("a");
  EXPECT_EQ(gen(Expression::make<Kind::Where>(std::move(w))), "WHERE a");
  Limit l = limit_of(num("10"));
  l.percent = true;
  l.comments = {"x", "y"};
  Expression le = Expression::make<Kind::Limit>(std::move(l));
  EXPECT_EQ(gen(le, D::TSQL), "LIMIT 10 PERCENT /* x */ /* y */");

  Expression f = Expression::make<Kind::Fetch>(fetch_of(num("10"), false, false, true));
  EXPECT_EQ(gen(f, D::DuckDB), "LIMIT 10");
  EXPECT_EQ(gen(f, D::Redshift), "FETCH FIRST 10 ROWS ONLY");
  Fetch bare;
  EXPECT_EQ(gen(Expression::make<Kind::Fetch>(std::move(bare)), D::MySQL), "FETCH ROWS ONLY");
  // The rows flag is off in both of the last cases, yet the ONLY form still says rows; with ties,
  // ROWS is left out and the text is FETCH FIRST 3 WITH TIES.
  Fetch next = fetch_of(num("1"), false, false, false);
  next.direction = "NEXT";
  GeneratorConfig lower;
  lower.uppercase_keywords = false;
  EXPECT_EQ(gen_with(Expression::make<Kind::Fetch>(std::move(next)), lower), "fetch next 1 rows only");
  Fetch ties = fetch_of(num("3"), false, true, false);
  EXPECT_EQ(gen(Expression::make<Kind::Fetch>(std::move(ties)), D::MySQL), "FETCH FIRST 3 WITH TIES");
}

}  // namespace
}  // namespace vernatic::gentest

namespace vernatic::gentest {
namespace {

// Clauses that belong to different engines are set together on one query to pin their relative
// order. The generator writes them all for Spark without refusing any, and the ordering's comment
// lands before its keywords.
TEST(Select, OtherFilterAndSortClauses) {
  Select s = select_a_from_t();
  s.prewhere = bin<Kind::Gt>(col("a"), num("0"));
  s.qualify.emplace();
  s.qualify->this_ = bin<Kind::Eq>(col("r"), num("1"));
  s.cluster_by.emplace();
  s.cluster_by->expressions.push_back(ordered(col("a")));
  s.sort_by.emplace();
  s.sort_by->expressions.push_back(ordered(col("b"), true));
  s.order_by = order_by({});
  s.order_by->siblings = true;
  s.order_by->comments = {"o"};
  s.order_by->expressions.push_back(ordered(col("c")));
  EXPECT_EQ(gen(select_node(std::move(s)), D::Spark),
            "SELECT a FROM t PREWHERE a > 0 QUALIFY r = 1 CLUSTER BY a SORT BY b DESC /* o */ ORDER SIBLINGS BY c");
}

// The equalities are broken before AND and indented under WHERE. Comments on GROUP BY and HAVING
// get their own lines above the keyword, at the level of the clause and not of its items.
TEST(Select, PrettyConditionsIndentTheirOperands) {
  Select s = select_a_from_t();
  s.where_clause.emplace();
  s.where_clause->this_ = bin<Kind::And>(bin<Kind::Eq>(col("a"), num("1")), bin<Kind::Eq>(col("b"), num("2")));
  s.group_by.emplace();
  s.group_by->comments = {"g"};
  s.group_by->expressions.push_back(col("a"));
  s.having.emplace();
  s.having->comments = {"h"};
  s.having->this_ = bin<Kind::Gt>(col("a"), num("1"));
  EXPECT_EQ(gen(select_node(std::move(s)), D::Snowflake, true),
            "SELECT\n  a\nFROM t\nWHERE\n  a = 1\n  AND b = 2\n/* g */\nGROUP BY\n  a\n/* h */\nHAVING\n  a > 1");
}

// The nested query starts from the depth of the projection and not from zero. Its parenthesis
// stands at two spaces, its keywords at four and its column at six, and the closing parenthesis
// returns to two, followed by the alias.
TEST(Select, ScalarSubqueryInProjectionKeepsIndentLevel) {
  Subquery sq;
  sq.this_ = select_node(Select{}.column(col("b")).from_(table("u")));
  Select s = Select{}.column(alias(Expression::make<Kind::Subquery>(std::move(sq)), "x")).from_(table("t"));
  EXPECT_EQ(gen(select_node(std::move(s)), std::nullopt, true),
            "SELECT\n  (\n    SELECT\n      b\n    FROM u\n  ) AS x\nFROM t");
}

TEST(OtherLiterals, IntroducerAndUnicodeString) {
  Introducer i;
  Var charset;
  charset.this_ = "_utf8mb4";
  i.this_ = Expression::make<Kind::Var>(std::move(charset));
  i.expression = str("abc");
  EXPECT_EQ(gen(Expression::make<Kind::Introducer>(std::move(i)), D::MySQL), "_utf8mb4 'abc'");
  // The doubled backslash is C++ escaping for a single one. It must reach the output as it is,
  // neither decoded nor doubled, and the escape character is written separately in the UESCAPE
  // clause.
  UnicodeString u;
  u.this_ = str("d\\0061");
  u.escape = str("!");
  EXPECT_EQ(gen(Expression::make<Kind::UnicodeString>(std::move(u)), D::PostgreSQL), "U&'d\\0061' UESCAPE '!'");
}

}  // namespace
}  // namespace vernatic::gentest
