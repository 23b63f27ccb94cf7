// The restructuring passes that move or name parts of a query: named windows, nested WITH
// clauses, CTE column lists, derived-table columns (T-SQL), FROM items of Spark and Databricks.
#include "restructure_util.hpp"

namespace vernatic {
namespace {

using namespace restructure_test;

// ---- named windows

WindowFrame rows_unbounded() {
  // Only the start bound is set. The frame therefore prints in its short form, ROWS UNBOUNDED
  // PRECEDING, without BETWEEN, and the expected texts rely on that.
  WindowFrame f;
  f.kind = WindowFrameKind::Rows;
  f.start = WindowFrameBound(WindowFrameBound::UnboundedPreceding{});
  return f;
}
// Builds one entry of a WINDOW clause. Without a frame argument the definition has no frame at
// all, so a reference to it gains none.
NamedWindow named(std::string_view name, std::vector<Expression> partition, std::vector<Ordered> order,
                  std::optional<WindowFrame> frame = std::nullopt) {
  NamedWindow w;
  w.name = make_identifier(name);
  w.spec.partition_by = std::move(partition);
  w.spec.order_by = std::move(order);
  w.spec.frame = std::move(frame);
  return w;
}
Expression with_windows(Select s, std::vector<NamedWindow> windows) {
  s.windows = std::move(windows);
  return select_node(std::move(s));
}
// The definition is moved in with push_back; a braced initialiser list would copy it, because its
// elements are const.
std::vector<NamedWindow> windows(NamedWindow a) {
  std::vector<NamedWindow> v;
  v.push_back(std::move(a));
  return v;
}
// Keeps the order of the arguments, which matters when both definitions carry the same name: the
// later one must win.
std::vector<NamedWindow> windows(NamedWindow a, NamedWindow b) {
  std::vector<NamedWindow> v = windows(std::move(a));
  v.push_back(std::move(b));
  return v;
}

TEST(InlineNamedWindows, DefinitionsWrittenIntoTheirReferences) {
  std::vector<TextCase> cases;
  // SUM takes partition, order and frame from w. RANK names the window as W and brings its own
  // ORDER BY t, so it takes just the partition and the frame. Both end with the same text because
  // the two orders are equal.
  cases.push_back({"a reference, and one in another letter case with its own ORDER BY",
                   with_windows(Select{}
                                    .column(alias(over(call("SUM", list(col("v"))), {}, {}, "w"), "s"))
                                    .column(over(call("RANK"), {}, orders(ordered(col("t"))), "W"))
                                    .from_(table("tab")),
                                windows(named("w", list(col("k")), orders(ordered(col("t"))), rows_unbounded()))),
                   "SELECT SUM(v) OVER (PARTITION BY k ORDER BY t ROWS UNBOUNDED PRECEDING) AS s, RANK() OVER (PARTITION "
                   "BY k ORDER BY t ROWS UNBOUNDED PRECEDING) FROM tab"});
  // The second w replaces the first, so PARTITION BY q disappears. The function's ORDER BY y then
  // replaces the definition's ORDER BY z, while PARTITION BY x is still inherited, which gives
  // (PARTITION BY x ORDER BY y).
  cases.push_back({"the function's own parts win; a later definition of a name wins",
                   with_windows(Select{}.column(over(call("F"), {}, orders(ordered(col("y"))), "w")).from_(table("t")),
                                windows(named("w", list(col("q")), {}), named("w", list(col("x")), orders(ordered(col("z")))))),
                   "SELECT F() OVER (PARTITION BY x ORDER BY y) FROM t"});
  // The window function is the left operand of an addition, so the pass has to walk into operands
  // instead of looking only at whole select items.
  cases.push_back({"inside an expression and in ORDER BY",
                   with_windows(Select{}
                                    .column(bin<Kind::Add>(over(call("SUM", list(col("x"))), {}, {}, "w"), num("1")))
                                    .from_(table("t")),
                                windows(named("w", list(col("k")), {}))),
                   "SELECT SUM(x) OVER (PARTITION BY k) + 1 FROM t"});
  // É lies outside ASCII. A lower-casing limited to A to Z would leave ÉTÉ different from été, and
  // the reference would stay unresolved.
  cases.push_back({"full Unicode lower-casing of the names",
                   with_windows(Select{}.column(over(call("F"), {}, {}, "ÉTÉ")).from_(table("t")),
                                windows(named("été", list(col("k")), {}))),
                   "SELECT F() OVER (PARTITION BY k) FROM t"});
  // An unknown name is no error for this pass: OVER v goes through as it stands. The WINDOW clause
  // is dropped even though nothing used w.
  cases.push_back({"an undefined name stays, an unused definition goes",
                   with_windows(Select{}.column(over(call("F"), {}, {}, "v")).from_(table("t")),
                                windows(named("w", list(col("k")), {}))),
                   "SELECT F() OVER v FROM t"});
  expect_texts(cases, transforms::inline_named_windows);
}

// The inner query carries its own WINDOW clause and sits in the WHERE of the outer one. The pass
// resolves names for the top query, so it returns an error instead of passing on a clause it did
// not inline.
TEST(InlineNamedWindows, WindowClauseBelowTheTopQueryIsRefused) {
  Expression inner = with_windows(Select{}.column(over(call("F"), {}, {}, "w")).from_(table("u")),
                                  windows(named("w", list(col("k")), {})));
  auto out = transforms::inline_named_windows(
      select_node(Select{}.column(col("a")).from_(table("t")).where_(bin<Kind::Eq>(col("a"), subquery(std::move(inner))))));
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().to_string(), "Unsupported: the WINDOW clause is not supported in the transpile pipeline yet");
}

// ---- nested WITH clauses

Expression one_as(std::string_view value, std::string_view name) {
  // The smallest CTE body, with no FROM: one_as("1", "v") is SELECT 1 AS v. Different numbers keep
  // the bodies apart in the expected texts.
  return select_node(Select{}.column(alias(num(value), name)));
}
// Gives a query a second source. The condition is just TRUE, since these tests are about what the
// source holds and not about how it joins.
Join join_on_true(Expression source) {
  Join j;
  j.this_ = std::move(source);
  j.kind = JoinKind::Inner;
  j.on = boolean(true);
  return j;
}

// Where a hoisted CTE lands matters: in a WITH clause without RECURSIVE, a CTE can read only those
// listed before it.
TEST(HoistNestedCtes, NestedClausesMoveToTheTop) {
  std::vector<TextCase> cases;
  {
    Select main = Select{}.column(star()).from_(table("x"));
    // The derived table y owns b. Only the main query uses y, so b may go after the existing CTEs.
    // CTE x owns a and reads it, so a must come before x. The resulting order is a, x, b.
    main.joins.push_back(join_on_true(subquery(with(Select{}.column(col("w")).from_(table("b")), ctes(cte("b", one_as("2", "w")))), "y")));
    cases.push_back({"from a CTE body before that CTE, from a derived table at the end",
                     with(std::move(main), ctes(cte("x", with(Select{}.column(col("v")).from_(table("a")),
                                                              ctes(cte("a", one_as("1", "v"))))))),
                     "WITH a AS (SELECT 1 AS v), x AS (SELECT v FROM a), b AS (SELECT 2 AS w) SELECT * FROM x JOIN "
                     "(SELECT w FROM b) AS y ON TRUE"});
  }
  // The true passed to with marks the nested clause as RECURSIVE. The keyword belongs to the
  // clause and not to one CTE, so the new top clause has to take it over or a self-reading CTE
  // would lose it.
  cases.push_back({"a statement without WITH gains one; RECURSIVE carries over",
                   select_node(Select{}.column(col("n")).from_(subquery(
                       with(Select{}.column(col("n")).from_(table("r")), ctes(cte("r", one_as("1", "n"))), true), "d"))),
                   "WITH RECURSIVE r AS (SELECT 1 AS n) SELECT n FROM (SELECT n FROM r) AS d"});
  // x owns a and a owns b. The innermost comes out first, giving b, a, x, so each body finds the
  // name it reads already defined.
  cases.push_back({"CTE bodies flatten at any depth",
                   with(Select{}.column(col("v")).from_(table("x")),
                        ctes(cte("x", with(Select{}.column(col("v")).from_(table("a")),
                                           ctes(cte("a", with(Select{}.column(col("v")).from_(table("b")),
                                                              ctes(cte("b", one_as("1", "v")))))))))),
                   "WITH b AS (SELECT 1 AS v), a AS (SELECT v FROM b), x AS (SELECT v FROM a) SELECT v FROM x"});
  {
    // The query of an IN predicate is not a FROM source or a CTE body, and the pass leaves it
    // alone. The statement gains no top WITH and c stays visible only inside the IN.
    In in;
    in.this_ = col("a");
    in.query = with(Select{}.column(col("v")).from_(table("c")), ctes(cte("c", one_as("1", "v"))));
    cases.push_back({"an IN subquery keeps its WITH; nothing else nested: unchanged",
                     select_node(select_a_from_t().where_(Expression::make<Kind::In>(std::move(in)))),
                     "SELECT a FROM t WHERE a IN (WITH c AS (SELECT 1 AS v) SELECT v FROM c)"});
  }
  expect_texts(cases, transforms::hoist_nested_ctes);
}

// Once hoisted, all CTE names share one scope. The pass does not rename, so it refuses whenever a
// moved name would meet another CTE or capture a table reference.
TEST(HoistNestedCtes, NamesThatWouldClashAtTheTopAreRefused) {
  std::vector<std::pair<const char*, Expression>> refused;
  {
    // Each t is valid in its own derived table, one giving 1 and the other 2. At the top they
    // would be two definitions of one name.
    Select main = Select{}.column(star()).from_(subquery(with(select_a_from_t(), ctes(cte("t", one_as("1", "a")))), "p"));
    main.joins.push_back(join_on_true(subquery(with(select_a_from_t(), ctes(cte("t", one_as("2", "a")))), "q")));
    refused.emplace_back("two nested CTEs of one name", select_node(std::move(main)));
  }
  // T hides the top t only inside p. The names are compared without regard to letter case, so
  // hoisting T counts as a clash with t.
  refused.emplace_back("a nested CTE named like a top one, in another letter case",
                       with(Select{}.column(star()).from_(subquery(with(select_a_from_t(), ctes(cte("T", one_as("2", "a")))), "p")),
                            ctes(cte("t", one_as("1", "a")))));
  {
    // The outer FROM t reads the table; at the top, the CTE would take its place.
    Select main = select_a_from_t();
    main.joins.push_back(join_on_true(subquery(with(select_a_from_t(), ctes(cte("t", one_as("2", "a")))), "q")));
    refused.emplace_back("a nested CTE named like a table read outside it", select_node(std::move(main)));
  }
  // Here the clash comes from a CTE body and not from a derived table. The main query's FROM t
  // means the table; with the inner t hoisted, it would read SELECT 1 AS a instead.
  refused.emplace_back("a CTE body's own CTE named like a table the main query reads",
                       with(select_a_from_t(), ctes(cte("c", with(Select{}.column(star()).from_(table("t")),
                                                                  ctes(cte("t", one_as("1", "a"))))))));
  // The rows share one expected message, so the row's name is streamed into each check to tell
  // which input failed. The input is moved into the pass and must not be used afterwards.
  for (auto& [name, in] : refused) {
    auto out = transforms::hoist_nested_ctes(std::move(in));
    ASSERT_FALSE(out) << name;
    EXPECT_EQ(out.error().to_string(),
              "Unsupported: a nested WITH name that is used elsewhere is not supported in the transpile pipeline yet")
        << name;
  }
  // A reference inside the nested query itself is the CTE's own.
  Select own = Select{}.column(star()).from_(subquery(with(select_a_from_t(), ctes(cte("t", one_as("1", "a")))), "p"));
  // The outer FROM holds nothing but the derived table p, so t has no reader outside the query
  // that defined it and can move without changing what any reference means.
  auto out = transforms::hoist_nested_ctes(select_node(std::move(own)));
  ASSERT_TRUE(out) << out.error().to_string();
  EXPECT_EQ(sql_of(*out), "WITH t AS (SELECT 1 AS a) SELECT * FROM (SELECT a FROM t) AS p");
}

// ---- CTE column lists

Select select_node_parts(std::string_view a, std::string_view b, std::string_view source) {
  // Returns the Select itself and not a finished node, so that with can still attach the CTEs to
  // it.
  return Select{}.column(col(a)).column(col(b)).from_(table(source));
}

TEST(CteColumnsToAliases, ColumnListsBecomeProjectionAliases) {
  std::vector<TextCase> cases;
  // Names are matched to items by position. In t(a, b), x becomes x AS a, and b replaces the alias
  // z on y + 1. The star in u has no fixed items to carry c, so the list is dropped and the body
  // stays as it was.
  cases.push_back(
      {"aliases replaced or added; a star alone loses the names",
       with(select_node_parts("a", "b", "t"),
            ctes(cte("t", select_node(Select{}.column(col("x")).column(alias(bin<Kind::Add>(col("y"), num("1")), "z")).from_(table("s"))),
                     {"a", "b"}),
                 cte("u", select_node(Select{}.column(star()).from_(table("s"))), {"c"}))),
       "WITH t AS (SELECT x AS a, y + 1 AS b FROM s), u AS (SELECT * FROM s) SELECT a, b FROM t"});
  // Pairing stops at the shorter side. t(a) over x, y names x and leaves y bare; u(a, b, c) over
  // the single item x uses a and drops b and c.
  cases.push_back({"fewer names than items, more names than items",
                   with(select_node_parts("a", "b", "t"),
                        ctes(cte("t", select_node(Select{}.column(col("x")).column(col("y")).from_(table("s"))), {"a"}),
                             cte("u", select_node(Select{}.column(col("x")).from_(table("s"))), {"a", "b", "c"}))),
                   "WITH t AS (SELECT x AS a, y FROM s), u AS (SELECT x AS a FROM s) SELECT a, b FROM t"});
  {
    // For a UNION body the list is dropped and neither branch gets an alias. In u, the star may
    // stand for any number of columns, so the position of x is unknown and even x stays without a
    // name.
    Union u;
    u.left = select_col_from("x", "s");
    u.right = select_col_from("x", "r");
    cases.push_back({"a UNION body and a star among items lose the names",
                     with(select_node_parts("a", "b", "t"),
                          ctes(cte("t", Expression::make<Kind::Union>(std::move(u)), {"a"}),
                               cte("u", select_node(Select{}.column(star()).column(col("x")).from_(table("s"))), {"a", "b"}))),
                     "WITH t AS (SELECT x FROM s UNION SELECT x FROM r), u AS (SELECT *, x FROM s) SELECT a, b FROM t"});
  }
  expect_texts(cases, [](Expression e) -> Result<Expression> { return transforms::cte_columns_to_aliases(std::move(e)); });
}

// ---- derived-table columns for T-SQL

TEST(NameDerivedTableColumns, PlainColumnsNamedByThemselves) {
  std::vector<TextCase> cases;
  // A bare column takes its own name as alias without the table qualifier, so u.id becomes u.id AS
  // id. UPPER keeps the alias it has, and LOWER(c) gets none because it is not a plain column.
  cases.push_back({"a named derived table",
                   select_node(Select{}.column(col("d", "id")).from_(subquery(
                       select_node(Select{}
                                       .column(col("u", "id"))
                                       .column(col("u", "name"))
                                       .column(alias(call("UPPER", list(col("u", "city"))), "city"))
                                       .column(call("LOWER", list(col("c"))))
                                       .from_(table("users", "u", true))),
                       "d"))),
                   "SELECT d.id FROM (SELECT u.id AS id, u.name AS name, UPPER(u.city) AS city, LOWER(c) FROM users AS u) "
                   "AS d"});
  // The outer derived table q has only a star, which offers no column to name. The pass still goes
  // on into it and names a in the inner table p.
  cases.push_back({"a star, a column list or no alias: skipped, nested ones still named",
                   select_node(Select{}.column(star()).from_(subquery(
                       select_node(Select{}.column(star()).from_(subquery(select_col_from("a", "t"), "p"))), "q"))),
                   "SELECT * FROM (SELECT * FROM (SELECT a AS a FROM t) AS p) AS q"});
  {
    // The members of a UNION are not derived tables, so SELECT b keeps its bare b. The derived
    // table x inside the left member is named as usual.
    Union u;
    u.left = select_node(Select{}.column(star()).from_(subquery(select_col_from("a", "t"), "x")));
    u.right = select_col_from("b", "u");
    cases.push_back({"inside a UNION member", Expression::make<Kind::Union>(std::move(u)),
                     "SELECT * FROM (SELECT a AS a FROM t) AS x UNION SELECT b FROM u"});
  }
  // The scalar subquery's own item b stays bare, because its result is used as a value and not
  // read by column name. The derived tables y, below it, and w, inside the CTE body, do get their
  // names.
  cases.push_back({"inside a scalar subquery of the projection and a CTE body",
                   with(Select{}.column(subquery(select_node(Select{}.column(col("b")).from_(subquery(select_col_from("b", "u"), "y")))))
                            .from_(table("t")),
                        ctes(cte("c", select_node(Select{}.column(star()).from_(subquery(select_col_from("z", "v"), "w")))))),
                   "WITH c AS (SELECT * FROM (SELECT z AS z FROM v) AS w) SELECT (SELECT b FROM (SELECT b AS b FROM u) AS y) "
                   "FROM t"});
  expect_texts(cases, [](Expression e) -> Result<Expression> { return transforms::name_derived_table_columns(std::move(e)); },
               T::TSQL);
}

TEST(NameDerivedTableColumns, RunningTwiceChangesNothingMore) {
  // The alias is made from the column's identifier, including its quoting, so a quoted Name gives
  // [Name] on both sides of AS in T-SQL.
  Column quoted;
  quoted.name = make_quoted_identifier("Name");
  Expression once = transforms::name_derived_table_columns(select_node(Select{}.column(star()).from_(
      subquery(select_node(Select{}.column(Expression::make<Kind::Column>(std::move(quoted))).from_(table("t"))), "d"))));
  EXPECT_EQ(sql_of(once, T::TSQL), "SELECT * FROM (SELECT [Name] AS [Name] FROM t) AS d");
  // After the first run each item is already an alias and no longer a bare column. The trees are
  // compared, not the texts; the clone keeps the first result for the comparison.
  EXPECT_EQ(transforms::name_derived_table_columns(once.clone()), once);
}

// ---- FROM items of Spark and Databricks

Expression values_of(std::vector<std::string_view> numbers) {
  // Each number becomes a row of one column, so {"1", "2"} would give two rows and not one row of
  // two values.
  Values v;
  for (std::string_view n : numbers) {
    Tuple t;
    t.expressions.push_back(num(n));
    v.expressions.push_back(std::move(t));
  }
  return Expression::make<Kind::Values>(std::move(v));
}

TEST(SparkFromItems, AnonymousAliasesNamedAndParenthesesAroundValuesDropped) {
  Select s = Select{}.column(star()).from_(aliased_with_columns(values_of({"1"}), "", {"a", "b"}));
  s.from->expressions.push_back(aliased_with_columns(table("u"), "v", {"c"}));
  s.from->expressions.push_back(aliased_with_columns(values_of({"2"}), "", {"d"}));
  s.from->expressions.push_back(alias(table("w"), ""));
  s.joins.push_back(join_on_true(aliased_with_columns(values_of({"3"}), "", {"e"})));
  // Starts as false, so the check after the call proves that the pass itself reported the change.
  bool changed = false;
  Expression named = transforms::name_anonymous_derived_tables_noting(select_node(std::move(s)), changed);
  EXPECT_TRUE(changed);
  const Select& out = named.get<Kind::Select>();
  std::vector<std::string> names;
  // The counter advances only for items the pass names: the first and third items become _t0 and
  // _t1, while v between them uses up no number. The last item, an alias without a column list, is
  // left alone.
  for (const Expression& item : out.from->expressions) names.push_back(item.get<Kind::Alias>().alias.name);
  EXPECT_EQ(names, (std::vector<std::string>{"_t0", "v", "_t1", ""}));
  // The source of a JOIN keeps the alias it came with, although it has a column list like the
  // renamed items; the pass looks at the items of FROM.
  EXPECT_EQ(out.joins[0].this_.get<Kind::Alias>().alias.name, "");
  // Named items: nothing to report.
  Select named_only = Select{}.column(star()).from_(aliased_with_columns(table("u"), "v", {"c"}));
  named_only.from->expressions.push_back(alias(table("w"), ""));
  Expression all_named = select_node(std::move(named_only));
  const Expression kept = all_named.clone();
  // The flag still holds true from the call above. The pass must therefore write false itself when
  // it renames nothing; setting the flag just on a change would fail here.
  EXPECT_EQ(transforms::name_anonymous_derived_tables_noting(std::move(all_named), changed), kept);
  EXPECT_FALSE(changed);

  // Each row also says whether the pass reports a change: a report of none keeps the caller's
  // scan of the statement.
  struct Row {
    const char* name;
    Expression item;
    std::string want;
    bool changed;
  };
  std::vector<Row> rows;
  // Without the pass this would print as ((VALUES (1))) AS d. The derived table brings its own
  // parentheses, so the pair inside it can go.
  rows.push_back({"derived table over parenthesised VALUES", subquery(paren(values_of({"1"})), "d"), "(VALUES (1)) AS d",
                  true});
  // Both extra pairs go in one run: the one around the derived table and the one around its
  // VALUES.
  rows.push_back({"that again in parentheses", paren(subquery(paren(values_of({"1"})), "d")), "(VALUES (1)) AS d", true});
  rows.push_back({"parentheses around a derived table of VALUES", paren(subquery(values_of({"1"}), "d")),
                  "(VALUES (1)) AS d", true});
  // One pair has to remain around VALUES, so two levels become one and not none.
  rows.push_back({"two levels around VALUES lose one", paren(paren(values_of({"1"}))), "(VALUES (1))", true});
  // With two pairs outside, the pass does not reach the derived table, so even the pair around
  // VALUES inside it stays. The text shows all four opening parentheses: two outer ones, the
  // derived table's own, and the inner one.
  rows.push_back({"a third level around those: no rule names it", paren(paren(subquery(paren(values_of({"1"})), "d"))),
                  "((((VALUES (1))) AS d))", false});
  // The last two rows hold a SELECT instead of VALUES. Their parentheses stay, and the pass must
  // report no change.
  rows.push_back({"a derived table over a SELECT", subquery(select_col_from("a", "t"), "d"), "(SELECT a FROM t) AS d",
                  false});
  rows.push_back({"parentheses around a derived table of a SELECT", paren(subquery(select_col_from("a", "t"), "d")),
                  "((SELECT a FROM t) AS d)", false});
  for (Row& r : rows) {
    // Starts as the opposite of what the row expects, so a pass that forgets to write the flag
    // fails on every row, whichever value is wanted.
    bool changed = !r.changed;
    Expression out =
        transforms::unwrap_parenthesized_values_noting(select_node(Select{}.column(star()).from_(std::move(r.item))), changed);
    EXPECT_EQ(sql_of(out.get<Kind::Select>().from->expressions[0], T::Spark), r.want) << r.name;
    EXPECT_EQ(changed, r.changed) << r.name;
  }
}

// ---- output names of FROM-less queries for T-SQL

TEST(TsqlOutputNames, ItemsNamedFromThemselves) {
  // One query holds an item of each form, so the alias list below can be compared position by
  // position. Hexadecimal and national strings are built directly as literals.
  Literal hex(Literal::HexString{"FF"});
  Literal national(Literal::NationalString{"abc"});
  Expression query = select_node(Select{}
                                     .column(num("1"))
                                     .column(str("a"))
                                     .column(null_node())
                                     .column(boolean(true))
                                     .column(bin<Kind::Add>(col("a"), num("1")))
                                     .column(bin<Kind::Mul>(col("b"), num("2")))
                                     .column(lit(hex))
                                     .column(lit(national))
                                     .column(call("my_func", list(col("x"))))
                                     .column(col("t", "c"))
                                     .column(alias(col("x"), "y"))
                                     .column(star()));
  Expression named = tsql::name_cte_columns(cte("t", std::move(query)));
  std::vector<std::string> aliases;
  for (const Expression& item : named.get<Kind::Cte>().this_.get<Kind::Select>().expressions) {
    // The star is the one item that cannot carry an alias; it comes back as it was and shows up as
    // a dash in the list.
    const Alias* a = item.get_if<Kind::Alias>();
    aliases.push_back(a ? identifier_text(a->alias) : "-");
  }
  // The quotes tell a name given by the pass from y, which the query wrote itself. TRUE takes the
  // name 1, as the number does, and both operator expressions become _col_0: the names are not
  // made unique, and the number does not count up from item to item.
  EXPECT_EQ(aliases, (std::vector<std::string>{"\"1\"", "\"a\"", "\"NULL\"", "\"1\"", "\"_col_0\"", "\"_col_0\"",
                                               "\"0xFF\"", "\"N'abc'\"", "\"my_func\"", "\"c\"", "y", "-"}));

  // Only the leading SELECT of a set operation, only without FROM, only without a column list.
  Union u;
  // A set operation takes its column names from its first SELECT, so naming the left branch is
  // enough and the 2 on the right stays bare.
  u.left = select_node(Select{}.column(num("1")));
  u.right = select_node(Select{}.column(num("2")));
  Expression cte_union = tsql::name_cte_columns(cte("t", Expression::make<Kind::Union>(std::move(u))));
  EXPECT_EQ(sql_of(cte_union.get<Kind::Cte>().this_, T::TSQL), "SELECT 1 AS [1] UNION SELECT 2");
  Expression with_from = select_node(Select{}.column(num("1")).from_(table("x")));
  Expression copy = with_from.clone();
  EXPECT_EQ(tsql::name_cte_columns(cte("t", std::move(with_from))).get<Kind::Cte>().this_, copy);
  // The column list c already names the output, so the body needs no alias of its own.
  Expression listed = tsql::name_cte_columns(cte("t", select_node(Select{}.column(num("1"))), {"c"}));
  EXPECT_EQ(sql_of(listed.get<Kind::Cte>().this_, T::TSQL), "SELECT 1");

  // Builds a derived table over SELECT 1 with the given alias and column list, and returns its
  // T-SQL text. Passing nullopt leaves the alias unset.
  auto derived = [](std::optional<std::string_view> name, std::vector<std::string_view> columns) {
    Subquery q;
    q.this_ = select_node(Select{}.column(num("1")));
    if (name) q.alias = make_identifier(*name);
    for (std::string_view c : columns) q.column_aliases.push_back(make_identifier(c));
    return sql_of(tsql::name_derived_table_columns(std::move(q)), T::TSQL);
  };
  // The item is named just when the derived table has an alias and no column list. With a list the
  // names are already there, and without an alias the query is left as it is.
  EXPECT_EQ(derived("d", {}), "(SELECT 1 AS [1]) AS d");
  EXPECT_EQ(derived("d", {"c"}), "(SELECT 1) AS d(c)");
  EXPECT_EQ(derived(std::nullopt, {}), "(SELECT 1)");
}

}  // namespace
}  // namespace vernatic
