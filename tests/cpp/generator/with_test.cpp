// WITH clauses, common table expressions met alone, and the SEARCH / CYCLE clause.
#include "test_util.hpp"

namespace vernatic::gentest {
namespace {

// Sets the name-first form, so a body prints as name AS (body) unless a test clears alias_first
// afterwards. Columns, materialized, comments and keys keep their defaults for the caller to fill
// in.
Cte cte(std::string_view name, Expression body) {
  Cte c;
  c.alias = ident(name);
  c.this_ = std::move(body);
  c.alias_first = true;
  return c;
}

// The outer query is fixed, so the expected texts built through here end in SELECT * FROM x
// whatever the CTEs are called; x need not name one of them.
Expression with_query(With w) {
  Select s = Select{}.column(star()).from_(table("x"));
  s.with = std::move(w);
  return select_node(std::move(s));
}

Expression one() { return select_node(Select{}.column(num("1"))); }

TEST(With, RecursiveKeywordColumnsAndMaterializationPerDialect) {
  With w;
  w.recursive = true;
  Cte a = cte("x", one());
  a.columns = {ident("a"), ident("b")};
  // Three states are told apart: false prints NOT MATERIALIZED, true prints MATERIALIZED, and a
  // CTE that leaves the field unset prints neither, as b does in the next test.
  a.materialized = false;
  w.ctes.push_back(std::move(a));
  Expression e = with_query(std::move(w));
  EXPECT_EQ(gen(e, D::PostgreSQL), "WITH RECURSIVE x(a, b) AS NOT MATERIALIZED (SELECT 1) SELECT * FROM x");
  // T-SQL has no RECURSIVE word; BigQuery takes no column list.
  EXPECT_EQ(gen(e, D::TSQL), "WITH x(a, b) AS NOT MATERIALIZED (SELECT 1) SELECT * FROM x");
  EXPECT_EQ(gen(e, D::BigQuery), "WITH RECURSIVE x AS NOT MATERIALIZED (SELECT 1) SELECT * FROM x");
  EXPECT_EQ(gen_with(e, lower_case(D::PostgreSQL)),
            "with recursive x(a, b) as not materialized (select 1) select * from x");
}

TEST(With, SeveralCtesCommentsKeysAndSearch) {
  With w;
  // Comments print in two places: these ahead of WITH, one block each, and a CTE's own between its
  // name and AS.
  w.leading_comments = {"first", "second"};
  Cte a = cte("a", one());
  a.materialized = true;
  a.comments = {"about a"};
  // The name is a keyword, so the expected text has it in double quotes, while the plain name a
  // stays bare.
  Cte b = cte("select", one());
  b.key_expressions = {ident("k")};
  w.ctes.push_back(std::move(a));
  w.ctes.push_back(std::move(b));
  RecursiveWithSearch s;
  s.kind = "DEPTH";
  s.this_ = col("id");
  s.expression = col("ord");
  // The search clause belongs to the whole WITH, so it prints once, after the last CTE and before
  // the outer SELECT.
  w.search = Expression::make<Kind::RecursiveWithSearch>(std::move(s));
  EXPECT_EQ(gen(with_query(std::move(w)), D::DuckDB),
            "/* first */ /* second */ WITH a /* about a */ AS MATERIALIZED (SELECT 1), \"select\" USING KEY (k) AS "
            "(SELECT 1) SEARCH DEPTH FIRST BY id SET ord SELECT * FROM x");
  With empty;
  // With no CTEs the word WITH still prints, and both spaces after it are part of the match.
  EXPECT_EQ(gen(with_query(std::move(empty))), "WITH  SELECT * FROM x");
}

TEST(With, ExpressionFormAndValuesBodies) {
  auto make = [](bool alias_first, Expression body) {
    With w;
    Cte c = cte("x", std::move(body));
    // Overrides the true that cte() sets, so one body can be tried in both orders.
    c.alias_first = alias_first;
    w.ctes.push_back(std::move(c));
    return with_query(std::move(w));
  };
  // ClickHouse names an expression after it unless the source put the name first.
  EXPECT_EQ(gen(make(false, num("1")), D::ClickHouse), "WITH 1 AS x SELECT * FROM x");
  EXPECT_EQ(gen(make(true, num("1")), D::ClickHouse), "WITH x AS (1) SELECT * FROM x");
  // The flag changes nothing here: PostgreSQL gets the name first and the parentheses even when
  // alias_first is false.
  EXPECT_EQ(gen(make(false, num("1")), D::PostgreSQL), "WITH x AS (1) SELECT * FROM x");
  Values v;
  // Adds one row and fills it with a single value, which prints as VALUES (1).
  v.expressions.emplace_back().expressions = items(num("1"));
  Expression values = Expression::make<Kind::Values>(std::move(v));
  Expression e = make(true, std::move(values));
  // Spark gets the bare VALUES wrapped in SELECT * FROM, while DuckDB keeps it as the body itself.
  EXPECT_EQ(gen(e, D::Spark), "WITH x AS (SELECT * FROM VALUES (1)) SELECT * FROM x");
  EXPECT_EQ(gen(e, D::DuckDB), "WITH x AS (VALUES (1)) SELECT * FROM x");
}

TEST(With, PrettyBodiesIndentedUnderTheirNames) {
  With w;
  w.ctes.push_back(cte("a", select_col_from("x", "t")));
  Cte b = cte("b", one());
  b.columns = {ident("x")};
  w.ctes.push_back(std::move(b));
  // The third argument turns on pretty printing. Each body sits one level in, and the closing
  // parenthesis returns to the margin with the next CTE following on its line.
  EXPECT_EQ(gen(with_query(std::move(w)), D::PostgreSQL, true),
            "WITH a AS (\n"
            "  SELECT\n"
            "    x\n"
            "  FROM t\n"
            "), b(x) AS (\n"
            "  SELECT\n"
            "    1\n"
            ")\n"
            "SELECT\n"
            "  *\n"
            "FROM x");
}

TEST(With, CteNodeAlone) {
  Cte c = cte("my cte", one());
  c.alias.quoted = true;
  c.columns = {ident("a")};
  c.materialized = true;
  // The text is a marker: a CTE printed outside a WITH leaves its comments out, so none of the
  // outputs below contains it.
  c.comments = {"dropped"};
  Expression e = Expression::make<Kind::Cte>(std::move(c));
  // A name that needs quotes keeps them when the CTE stands alone too.
  EXPECT_EQ(gen(e, D::PostgreSQL), "\"my cte\"(a) AS MATERIALIZED (SELECT 1)");
  EXPECT_EQ(gen(e, D::BigQuery), "`my cte` AS MATERIALIZED (SELECT 1)");
  // Alone, the body gets no indented block of its own: SELECT stays on the line of the parenthesis
  // and only the select list breaks.
  EXPECT_EQ(gen(e, D::PostgreSQL, true), "\"my cte\"(a) AS MATERIALIZED (SELECT\n  1)");
}

TEST(With, SearchAndCycleClauses) {
  struct Case {
    const char* kind;
    bool with_using;
    const char* out;
  };
  const Case cases[] = {
      {"BREADTH", false, "SEARCH BREADTH FIRST BY a SET b"},
      {"CYCLE", true, "CYCLE a SET b USING p"},
      // Only the exact word CYCLE is the cycle form.
      {"cycle", false, "SEARCH cycle FIRST BY a SET b"},
  };
  for (const Case& c : cases) {
    RecursiveWithSearch r;
    r.kind = c.kind;
    r.this_ = col("a");
    r.expression = col("b");
    // Left unset, using_ prints no USING part, as the two SEARCH rows expect.
    if (c.with_using) r.using_ = col("p");
    EXPECT_EQ(gen(Expression::make<Kind::RecursiveWithSearch>(std::move(r))), c.out);
  }
  RecursiveWithSearch d;
  d.kind = "DEPTH";
  d.this_ = col("a");
  d.expression = col("b");
  // Lower casing reaches the words the generator writes itself; kind is copied as given, so DEPTH
  // stays in capitals.
  EXPECT_EQ(gen_with(Expression::make<Kind::RecursiveWithSearch>(std::move(d)), lower_case(std::nullopt)),
            "search DEPTH first by a set b");
}

}  // namespace
}  // namespace vernatic::gentest
