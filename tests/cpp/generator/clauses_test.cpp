// Query clause nodes written on their own and the SELECT clauses they fill: locking, CONNECT BY,
// the sort and distribution lists, WITH FILL, row-count pieces, time travel, table hints, VALUES
// and the table-valued FROM items.
#include "test_util.hpp"

namespace vernatic::gentest {
namespace {

// Wraps a clause's payload struct in the Expression for kind K. K has to be spelled out at the
// call, because the compiler cannot deduce it through KindPayload<K>::type. The payload is taken
// by value and moved on, so callers hand over a filled struct with std::move.
template <Kind K>
Expression node(typename KindPayload<K>::type p) {
  return Expression::make<K>(std::move(p));
}

// ---------------------------------------------------------------- locking

TEST(Locks, StrengthTablesAndWaitPolicy) {
  // update and key together pick the lock strength: neither gives SHARE, key alone KEY SHARE,
  // update alone UPDATE, and both NO KEY UPDATE. A false flag leaves the optional field unset in
  // the loop below instead of storing a false node.
  struct Case {
    bool update, key;
    std::vector<std::string_view> of;
    std::optional<bool> nowait;  // true NOWAIT, false SKIP LOCKED
    const char* wait_number;
    const char* out;
  };
  const Case cases[] = {
      {false, false, {}, std::nullopt, nullptr, "FOR SHARE"},
      {false, true, {}, std::nullopt, nullptr, "FOR KEY SHARE"},
      {true, false, {"t1", "t2"}, true, nullptr, "FOR UPDATE OF t1, t2 NOWAIT"},
      {true, true, {}, false, nullptr, "FOR NO KEY UPDATE SKIP LOCKED"},
      {false, false, {}, std::nullopt, "5", "FOR SHARE WAIT 5"},
      // Only a boolean marker is NOWAIT.
      {true, false, {}, std::nullopt, "0", "FOR UPDATE WAIT 0"},
  };
  for (const Case& c : cases) {
    // Built anew for each row, since the last one was moved into its node and a leftover field
    // would change the strength or wait policy of the next row.
    Lock l;
    if (c.update) l.update = boolean(true);
    if (c.key) l.key = boolean(true);
    for (auto t : c.of) l.expressions.push_back(table(t));
    if (c.nowait) l.wait = boolean(*c.nowait);
    // Writes the same field as the nowait line before it, so a row that set both would test only
    // the number. A null pointer leaves the wait policy alone.
    if (c.wait_number) l.wait = num(c.wait_number);
    EXPECT_EQ(gen(node<Kind::Lock>(std::move(l)), D::PostgreSQL), c.out);
  }
  // Joins the longest strength with OF and SKIP LOCKED, so one string shows that all of these
  // words follow the lower-case setting.
  Lock lower;
  lower.update = boolean(true);
  lower.key = boolean(true);
  lower.expressions.push_back(table("t"));
  lower.wait = boolean(false);
  EXPECT_EQ(gen_with(node<Kind::Lock>(std::move(lower)), lower_case(D::PostgreSQL)),
            "for no key update of t skip locked");
}

// ---------------------------------------------------------------- CONNECT BY

Expression hierarchical_query() {
  // The GROUP BY is here to pin the position: the hierarchy clauses have to come after FROM and
  // before the grouping.
  Select s = Select{}.column(col("id")).from_(table("t"));
  // The reference points into s, so c must be filled before s is moved into the returned node.
  Connect& c = s.connect.emplace();
  c.start = bin<Kind::Eq>(col("parent"), num("0"));
  // PRIOR is a node around the left operand alone, which is why the output reads PRIOR id = parent
  // and the right-hand column stays outside it.
  Prior p;
  p.this_ = col("id");
  c.connect = bin<Kind::Eq>(Expression::make<Kind::Prior>(std::move(p)), col("parent"));
  c.nocycle = true;
  s.group_by.emplace().expressions = items(col("id"));
  return select_node(std::move(s));
}

TEST(ConnectBy, StartWithBeforeConnectByWhereTheDialectHasIt) {
  // The empty optional stands for no dialect at all, and it has to give the same text as Oracle
  // and Snowflake.
  for (std::optional<D> d : {std::optional<D>{}, std::optional<D>{D::Oracle}, std::optional<D>{D::Snowflake}})
    EXPECT_EQ(gen(hierarchical_query(), d),
              "SELECT id FROM t START WITH parent = 0 CONNECT BY NOCYCLE PRIOR id = parent GROUP BY id");
  // In pretty mode START WITH and CONNECT BY take one line each with their condition beside them,
  // while SELECT and GROUP BY put their lists on indented lines.
  EXPECT_EQ(gen(hierarchical_query(), D::Oracle, true),
            "SELECT\n  id\nFROM t\nSTART WITH parent = 0\nCONNECT BY NOCYCLE PRIOR id = parent\nGROUP BY\n  id");
  EXPECT_EQ(gen_with(hierarchical_query(), lower_case(D::Oracle)),
            "select id from t start with parent = 0 connect by nocycle prior id = parent group by id");
}

TEST(ConnectBy, OtherDialectsReportTheClauseAndStillWriteIt) {
  // The generator is kept in a variable because its collected messages are read after the generate
  // call.
  Generator g = Generator::with_config(std::make_shared<const GeneratorConfig>(config_of(D::PostgreSQL)));
  auto r = g.generate(hierarchical_query());
  // An unsupported clause is not an error at this configuration's level. The assertion ends the
  // test on failure, since the next check dereferences the result.
  ASSERT_TRUE(r);
  EXPECT_EQ(*r,
            "SELECT id FROM t /* CONNECT BY requires manual conversion to recursive CTE */ START WITH parent = 0 "
            "CONNECT BY NOCYCLE PRIOR id = parent GROUP BY id");
  // The message appears both in the SQL, as a block comment ahead of START WITH, and once in the
  // generator's list. A change to its wording has to be made in both expectations and in the
  // strict case below.
  EXPECT_EQ(g.unsupported_messages(),
            std::vector<std::string>{"CONNECT BY requires manual conversion to recursive CTE"});
  // At FailImmediately the same message comes back as the error of the call, so the caller gets no
  // SQL text at all.
  GeneratorConfig strict = config_of(D::PostgreSQL);
  strict.unsupported_level = UnsupportedLevel::FailImmediately;
  EXPECT_EQ(generate_statement(hierarchical_query(), strict).error().to_string(),
            "Generation error: CONNECT BY requires manual conversion to recursive CTE");

  // With no start condition START WITH is left out. The leading space is part of the clause's own
  // text, so it shows even when the node is written alone.
  Connect alone;
  alone.connect = col("c");
  EXPECT_EQ(gen(node<Kind::Connect>(std::move(alone)), D::Oracle), " CONNECT BY c");
  ConnectByRoot root;
  root.this_ = col("name");
  EXPECT_EQ(gen(node<Kind::ConnectByRoot>(std::move(root)), D::PostgreSQL), "CONNECT_BY_ROOT name");
}

// ---------------------------------------------------------------- clause nodes

TEST(ClauseNodes, FiltersAndSmallForms) {
  Having h;
  h.this_ = col("c");
  // A comment attached to the HAVING payload does not reach the output when the node is written on
  // its own.
  h.comments = {"never"};
  EXPECT_EQ(gen(node<Kind::Having>(std::move(h))), "HAVING c");
  Qualify q;
  q.this_ = col("c");
  EXPECT_EQ(gen_with(node<Kind::Qualify>(std::move(q)), lower_case(std::nullopt)), "qualify c");
  // With max unset the word is MIN. What counts is whether the field is present and not its value:
  // the next case stores boolean(false) and still gets MAX.
  HavingMax min;
  min.this_ = col("x");
  min.expression = col("y");
  EXPECT_EQ(gen(node<Kind::HavingMax>(std::move(min))), "x HAVING MIN y");
  HavingMax max;
  max.this_ = col("x");
  max.expression = col("y");
  max.max = boolean(false);
  EXPECT_EQ(gen_with(node<Kind::HavingMax>(std::move(max)), lower_case(std::nullopt)), "x having max y");
  PipeOperator p;
  p.this_ = table("t");
  p.expression = col("step");
  EXPECT_EQ(gen_with(node<Kind::PipeOperator>(std::move(p)), lower_case(std::nullopt)), "t |> step");
  ForIn f;
  f.this_ = col("r");
  f.expression = col("body");
  EXPECT_EQ(gen(node<Kind::ForIn>(std::move(f))), "FOR r DO body");
}

TEST(ClauseNodes, PseudocolumnsPerDialect) {
  struct Case {
    PseudocolumnKind k;
    std::optional<D> d;
    bool lower;
    const char* out;
  };
  // In this table only Sysdate changes with the dialect: it stays SYSDATE for Oracle, Redshift and
  // no dialect, and turns into CURRENT_TIMESTAMP elsewhere, with parentheses for MySQL and
  // Databricks. The lower-case rows show that pseudocolumn names ignore the keyword case, as Level
  // stays LEVEL, while the replacement follows it and becomes current_timestamp().
  const Case cases[] = {
      {PseudocolumnKind::Rownum, std::nullopt, true, "ROWNUM"},
      {PseudocolumnKind::Rowid, D::Oracle, false, "ROWID"},
      {PseudocolumnKind::Level, D::Oracle, true, "LEVEL"},
      {PseudocolumnKind::ObjectId, std::nullopt, false, "OBJECT_ID"},
      {PseudocolumnKind::ObjectValue, std::nullopt, false, "OBJECT_VALUE"},
      {PseudocolumnKind::Sysdate, std::nullopt, false, "SYSDATE"},
      {PseudocolumnKind::Sysdate, D::Oracle, true, "SYSDATE"},
      {PseudocolumnKind::Sysdate, D::Redshift, false, "SYSDATE"},
      {PseudocolumnKind::Sysdate, D::PostgreSQL, false, "CURRENT_TIMESTAMP"},
      {PseudocolumnKind::Sysdate, D::MySQL, false, "CURRENT_TIMESTAMP()"},
      {PseudocolumnKind::Sysdate, D::MySQL, true, "current_timestamp()"},
      {PseudocolumnKind::Sysdate, D::Databricks, false, "CURRENT_TIMESTAMP()"},
  };
  for (const Case& c : cases) {
    Pseudocolumn p;
    p.kind = c.k;
    GeneratorConfig cfg = c.lower ? lower_case(c.d) : config_of(c.d);
    EXPECT_EQ(gen_with(node<Kind::Pseudocolumn>(std::move(p)), cfg), c.out);
  }
}

TEST(ClauseNodes, RowCountPieces) {
  QueryOption o;
  o.this_ = id_node("MAXDOP");
  o.expression = num("4");
  EXPECT_EQ(gen(node<Kind::QueryOption>(std::move(o)), D::TSQL), "MAXDOP = 4");
  // Without a value the equals sign goes too, and only the option's name remains.
  QueryOption bare;
  bare.this_ = id_node("RECOMPILE");
  EXPECT_EQ(gen(node<Kind::QueryOption>(std::move(bare)), D::TSQL), "RECOMPILE");

  // ROWS needs both the flag set to true and a dialect that writes it, here T-SQL and Oracle.
  // PostgreSQL drops the word even when the flag is true, and T-SQL with false writes a plain
  // OFFSET 10.
  auto offset = [](std::optional<bool> rows) {
    Offset off;
    off.this_ = num("10");
    off.rows = rows;
    return node<Kind::Offset>(std::move(off));
  };
  EXPECT_EQ(gen(offset(true), D::TSQL), "OFFSET 10 ROWS");
  EXPECT_EQ(gen(offset(true), D::Oracle), "OFFSET 10 ROWS");
  EXPECT_EQ(gen(offset(true), D::PostgreSQL), "OFFSET 10");
  EXPECT_EQ(gen(offset(false), D::TSQL), "OFFSET 10");
  EXPECT_EQ(gen_with(offset(true), lower_case(D::TSQL)), "offset 10 rows");

  // The text opens with a space so that it can follow a row count directly. WITH TIES takes the
  // place of ONLY: rows alone gives ROWS ONLY, and rows with ties gives ROWS WITH TIES. With no
  // flag set the result is empty, without even ONLY.
  auto options = [](bool percent, bool rows, bool ties) {
    LimitOptions l;
    if (percent) l.percent = boolean(true);
    if (rows) l.rows = boolean(true);
    if (ties) l.with_ties = boolean(true);
    return node<Kind::LimitOptions>(std::move(l));
  };
  EXPECT_EQ(gen(options(false, true, false)), " ROWS ONLY");
  EXPECT_EQ(gen(options(true, false, true)), " PERCENT WITH TIES");
  EXPECT_EQ(gen(options(true, true, true)), " PERCENT ROWS WITH TIES");
  EXPECT_EQ(gen(options(false, false, false)), "");

  // The format is written as a string literal, so the quotes around 'at' are doubled and cannot
  // end it early.
  FormatPhrase f;
  f.this_ = col("d");
  f.format = "YYYY-MM-DD 'at' HH";
  EXPECT_EQ(gen(node<Kind::FormatPhrase>(std::move(f)), D::Teradata), "d (FORMAT 'YYYY-MM-DD ''at'' HH')");
}

// ---------------------------------------------------------------- sort and distribution lists

TEST(SortLists, NodesOfTheirOwn) {
  SortBy s;
  s.expressions.push_back(ordered(col("a")));
  s.expressions.push_back(ordered(col("b"), true));
  // Asks explicitly for nulls last, for which DuckDB output has nothing extra: the item prints as
  // a plain x.
  s.expressions.push_back(ordered(col("x"), false, false));
  EXPECT_EQ(gen(node<Kind::SortBy>(std::move(s)), D::DuckDB), "SORT BY a, b DESC, x");
  // CLUSTER BY as a node of its own puts its list in parentheses and keeps them when the list is
  // empty, whereas SORT BY and DISTRIBUTE BY write a bare list.
  ClusterBy c;
  c.expressions.push_back(ordered(col("a")));
  c.expressions.push_back(ordered(col("b")));
  EXPECT_EQ(gen(node<Kind::ClusterBy>(std::move(c))), "CLUSTER BY (a, b)");
  EXPECT_EQ(gen_with(node<Kind::ClusterBy>(ClusterBy{}), lower_case(std::nullopt)), "cluster by ()");
  DistributeBy d;
  d.expressions = items(col("a"), col("b"));
  EXPECT_EQ(gen_with(node<Kind::DistributeBy>(std::move(d)), lower_case(std::nullopt)), "distribute by a, b");

  // The name and the column list are independent. The space between them is written only when both
  // are present, so a list alone gives (a), a name alone gives t, and an empty Schema gives no
  // text.
  Schema named;
  named.this_ = table("t");
  named.expressions = items(col("a"), col("b"));
  EXPECT_EQ(gen(node<Kind::Schema>(std::move(named))), "t (a, b)");
  Schema columns_only;
  columns_only.expressions = items(col("a"));
  EXPECT_EQ(gen(node<Kind::Schema>(std::move(columns_only))), "(a)");
  Schema name_only;
  name_only.this_ = table("t");
  EXPECT_EQ(gen(node<Kind::Schema>(std::move(name_only))), "t");
  EXPECT_EQ(gen(node<Kind::Schema>(Schema{})), "");
}

TEST(SortLists, SelectDistributeByBeforeClusterSortAndOrder) {
  Select s = select_a_from_t();
  s.distribute_by.emplace().expressions = items(col("a"), col("b"));
  s.sort_by.emplace().expressions.push_back(ordered(col("c")));
  EXPECT_EQ(gen(select_node(std::move(s)), D::Hive), "SELECT a FROM t DISTRIBUTE BY a, b SORT BY c");
  Select p = select_a_from_t();
  p.distribute_by.emplace().expressions = items(col("a"), col("b"));
  // The query is nested to check indentation: inside the parentheses DISTRIBUTE BY sits one level
  // in, at two spaces, and its items two levels in, at four.
  Expression in_sub = select_node(Select{}.column(star()).from_(subquery(select_node(std::move(p)), "s")));
  EXPECT_EQ(gen(in_sub, D::Spark, true),
            "SELECT\n  *\nFROM (\n  SELECT\n    a\n  FROM t\n  DISTRIBUTE BY\n    a,\n    b\n) AS s");

  // A subquery writes its own DISTRIBUTE BY after the parenthesis, ahead of its row limits where
  // the reader takes it, and drops it when its modifiers stand inside.
  for (bool inside : {false, true}) {
    // Rebuilt in each pass because it is moved into its node. Apart from modifiers_inside both
    // passes use the same fields, so the difference in the text comes from that flag alone,
    // including LIMIT 3 moving within the parentheses.
    Subquery q;
    q.this_ = select_node(select_a_from_t());
    q.distribute_by.emplace().expressions = items(col("k"));
    q.sort_by.emplace().expressions.push_back(ordered(col("s")));
    q.limit.emplace().this_ = num("3");
    q.modifiers_inside = inside;
    EXPECT_EQ(gen(node<Kind::Subquery>(std::move(q)), D::Hive),
              inside ? "(SELECT a FROM t LIMIT 3)" : "(SELECT a FROM t) DISTRIBUTE BY k SORT BY s LIMIT 3");
  }
}

TEST(SortLists, WithFillAndInterpolate) {
  // Each bound is optional and brings its own keyword, in the order FROM, TO, STEP. The next case
  // shows that staleness can stand without any of them.
  WithFill w;
  w.from_ = num("1");
  w.to = num("10");
  w.step = num("1");
  EXPECT_EQ(gen(node<Kind::WithFill>(std::move(w)), D::ClickHouse), "WITH FILL FROM 1 TO 10 STEP 1");
  WithFill stale;
  stale.staleness = num("5");
  EXPECT_EQ(gen_with(node<Kind::WithFill>(std::move(stale)), lower_case(D::ClickHouse)), "with fill staleness 5");

  Ordered o = ordered(col("d"), true, true);
  // The fill belongs to the single sort key and not to the ORDER BY list, so it is written after
  // that key's DESC NULLS FIRST. The reference points into o and is last used before o is moved. A
  // lone column as interpolate is given its parentheses by the writer.
  WithFill& f = o.with_fill.emplace();
  f.interpolate = col("a");
  Select s = select_a_from_t();
  s.order_by.emplace().expressions.push_back(std::move(o));
  EXPECT_EQ(gen(select_node(std::move(s)), D::ClickHouse),
            "SELECT a FROM t ORDER BY d DESC NULLS FIRST WITH FILL INTERPOLATE (a)");

  // Interpolate lists are tuples, whose writer is not part of this area; only their items are
  // written here, so a tuple of items needs no tuple writer.
  WithFill list;
  // An aliased item is written name first: the alias b over b + 1 becomes b AS b + 1. The nested
  // tuple with one item adds no parentheses of its own, and its alias keeps its double quotes
  // because it was made as a quoted name.
  list.interpolate = tuple(
      items(col("a"), alias(bin<Kind::Add>(col("b"), num("1")), "b"), tuple(items(alias(col("x"), "My Col", true)))));
  EXPECT_EQ(gen(node<Kind::WithFill>(std::move(list)), D::ClickHouse),
            "WITH FILL INTERPOLATE (a, b AS b + 1, \"My Col\" AS x)");
}

// ---------------------------------------------------------------- time travel and hints

TEST(TableSuffixes, TimeTravelNodes) {
  // With only end set, CHANGES is still written with empty parentheses before it. The kind keeps
  // the spelling it was given, here a lower-case timestamp.
  Changes c;
  HistoricalData end;
  end.this_ = id_node("END");
  end.kind = "timestamp";
  end.expression = str("x");
  c.end = node<Kind::HistoricalData>(std::move(end));
  EXPECT_EQ(gen(node<Kind::Changes>(std::move(c)), D::Snowflake), "CHANGES () END (timestamp => 'x')");

  // Whether FOR comes first depends on the dialect: Spark writes VERSION AS OF 3, while T-SQL and
  // the output without a dialect put FOR in front. With no value the text ends after AS OF,
  // without a trailing space.
  auto version = [](Expression word, std::optional<Expression> value) {
    Version v;
    v.this_ = std::move(word);
    v.kind = "AS OF";
    v.expression = std::move(value);
    return node<Kind::Version>(std::move(v));
  };
  EXPECT_EQ(gen(version(id_node("VERSION"), num("3")), D::Spark), "VERSION AS OF 3");
  EXPECT_EQ(gen(version(id_node("VERSION"), num("3")), D::TSQL), "FOR VERSION AS OF 3");
  EXPECT_EQ(gen_with(version(id_node("VERSION"), num("3")), lower_case(D::TSQL)), "for version as of 3");
  EXPECT_EQ(gen(version(col("system_time"), std::nullopt)), "FOR system_time AS OF");

  // The lower-case setting does not touch the kind, so Timestamp keeps its capital letter.
  HistoricalData at;
  at.this_ = id_node("at");
  at.kind = "Timestamp";
  at.expression = col("ts");
  EXPECT_EQ(gen_with(node<Kind::HistoricalData>(std::move(at)), lower_case(std::nullopt)), "at (Timestamp => ts)");
}

TEST(TableSuffixes, HintsKeepTheirFormEverywhere) {
  // INDEX(i) is passed as one identifier and comes out without quotes, so hint names in this list
  // do not go through the quoting that index names get below. An empty list keeps its parentheses.
  WithTableHint w;
  w.expressions = items(id_node("NOLOCK"), id_node("INDEX(i)"));
  EXPECT_EQ(gen(node<Kind::WithTableHint>(std::move(w)), D::PostgreSQL), "WITH (NOLOCK, INDEX(i))");
  EXPECT_EQ(gen(node<Kind::WithTableHint>(WithTableHint{})), "WITH ()");

  // Index names are quoted where needed: order is a reserved word, so MySQL puts it in backticks
  // and SQLite in double quotes, while i2 stays bare. The target is written between INDEX and the
  // list, and an empty target takes the word FOR away with it.
  auto index_hint = [](std::optional<Expression> target) {
    IndexTableHint h;
    h.this_ = id_node("USE");
    h.target = std::move(target);
    h.expressions = items(id_node("order"), id_node("i2"));
    return node<Kind::IndexTableHint>(std::move(h));
  };
  EXPECT_EQ(gen(index_hint(id_node("JOIN")), D::MySQL), "USE INDEX FOR JOIN (`order`, i2)");
  EXPECT_EQ(gen_with(index_hint(id_node("ORDER BY")), lower_case(D::MySQL)), "use index for order by (`order`, i2)");
  EXPECT_EQ(gen(index_hint(std::nullopt), D::SQLite), "USE INDEX (\"order\", i2)");
  IndexTableHint empty;
  empty.this_ = id_node("IGNORE");
  EXPECT_EQ(gen(node<Kind::IndexTableHint>(std::move(empty))), "IGNORE INDEX ()");
}

// ---------------------------------------------------------------- table-valued items

Values values(std::vector<std::vector<std::string_view>> rows) {
  // Each inner vector is one row. An empty inner vector is a row without items and prints as (),
  // while an empty outer vector means no rows and leaves only the word VALUES.
  Values v;
  for (auto& r : rows) {
    // The reference is used only within its own pass, because adding another row may move the rows
    // already stored.
    Tuple& t = v.expressions.emplace_back();
    for (auto x : r) t.expressions.push_back(num(x));
  }
  return v;
}

TEST(TableValued, ValuesRowsAliasAndColumns) {
  Values two = values({{"1", "2"}, {"3", "4"}});
  two.alias = ident("t");
  two.column_aliases = {ident("id"), ident("select")};
  // Kept in a variable, as the same tree is written twice, once plainly and once in pretty mode
  // with lower-case keywords. The column alias select is quoted as a reserved word and id is not.
  Expression e = node<Kind::Values>(std::move(two));
  EXPECT_EQ(gen(e, D::DuckDB), "VALUES (1, 2), (3, 4) AS t(id, \"select\")");
  // One line in pretty mode too.
  EXPECT_EQ(gen_with(e,
                     [] {
                       GeneratorConfig c = lower_case(D::DuckDB);
                       c.pretty = true;
                       return c;
                     }()),
            "values (1, 2), (3, 4) as t(id, \"select\")");
  Values dropped = values({{"1"}});
  // Column aliases are written only behind a table alias, so with no alias set they leave no
  // trace.
  dropped.column_aliases = {ident("id")};
  EXPECT_EQ(gen(node<Kind::Values>(std::move(dropped))), "VALUES (1)");
  EXPECT_EQ(gen(node<Kind::Values>(values({{}}))), "VALUES ()");
  EXPECT_EQ(gen(node<Kind::Values>(Values{})), "VALUES");
  // Snowflake wants a VALUES item of a FROM list in parentheses.
  Expression from_values = select_node(Select{}.column(star()).from_(node<Kind::Values>(values({{"1"}, {"2"}}))));
  EXPECT_EQ(gen(from_values, D::Snowflake), "SELECT * FROM (VALUES (1), (2))");
  EXPECT_EQ(gen(from_values, D::PostgreSQL), "SELECT * FROM VALUES (1), (2)");
}

TEST(TableValued, RowsFromTableAndAliases) {
  RowsFrom r;
  // A tuple of two items stands for a function and its column definitions, and prints as g2 AS
  // defs without parentheses. The one-item tuple further down keeps its own parentheses, giving
  // ((a)). WITH ORDINALITY comes before the alias.
  r.expressions = items(col("f1"), tuple(items(col("g2"), col("defs"))));
  r.ordinality = true;
  r.alias = id_node("r");
  EXPECT_EQ(gen(node<Kind::RowsFrom>(std::move(r)), D::PostgreSQL), "ROWS FROM (f1, g2 AS defs) WITH ORDINALITY AS r");
  EXPECT_EQ(gen(node<Kind::RowsFrom>(RowsFrom{})), "ROWS FROM ()");
  RowsFrom one;
  one.expressions = items(tuple(items(col("a"))));
  EXPECT_EQ(gen(node<Kind::RowsFrom>(std::move(one))), "ROWS FROM ((a))");

  TableFromRows t;
  t.this_ = col("f");
  t.alias = "t";
  EXPECT_EQ(gen_with(node<Kind::TableFromRows>(std::move(t)), lower_case(std::nullopt)), "table(f) as t");

  // No space separates the name from its column list, and without a name the list stands alone.
  TableAlias a;
  a.this_ = id_node("t");
  a.columns = items(id_node("a"), id_node("b"));
  EXPECT_EQ(gen(node<Kind::TableAlias>(std::move(a))), "t(a, b)");
  TableAlias no_name;
  no_name.columns = items(id_node("a"));
  EXPECT_EQ(gen(node<Kind::TableAlias>(std::move(no_name))), "(a)");
}

TEST(TableValued, PartitionRanges) {
  // The number of values picks the form. One value gives LESS THAN (100); two are a lower and an
  // upper bound, as in [(1), (10)), where the final parenthesis marks the upper bound as excluded.
  // A tuple used as a bound brings its own parentheses and is not wrapped again: (1, 'a'). With no
  // values but an upper expression, the text is name TO upper, without the word PARTITION.
  auto range = [](Expression name, std::vector<Expression> values, std::optional<Expression> upper = std::nullopt) {
    PartitionRange p;
    p.this_ = std::move(name);
    p.expressions = std::move(values);
    p.expression = std::move(upper);
    return node<Kind::PartitionRange>(std::move(p));
  };
  EXPECT_EQ(gen(range(id_node("p1"), items(num("100")))), "PARTITION p1 VALUES LESS THAN (100)");
  EXPECT_EQ(gen(range(id_node("p2"), items(num("1"), num("10")))), "PARTITION p2 VALUES [(1), (10))");
  EXPECT_EQ(gen(range(id_node("p3"), items(tuple(items(num("1"), str("a"))), tuple(items(num("5"), str("z")))))),
            "PARTITION p3 VALUES [(1, 'a'), (5, 'z'))");
  EXPECT_EQ(gen(range(num("1"), {}, num("5"))), "1 TO 5");
  EXPECT_EQ(gen(range(id_node("p"), {})), "PARTITION p ");
  // Values take precedence over the upper expression: with both given, the 9 is not written and
  // the single value still decides the form.
  EXPECT_EQ(gen(range(id_node("p"), items(num("1")), num("9"))), "PARTITION p VALUES LESS THAN (1)");
  EXPECT_EQ(gen_with(range(id_node("p"), items(num("1"), num("2"))), lower_case(std::nullopt)),
            "partition p values [(1), (2))");
}

// ---------------------------------------------------------------- GET and tags

TEST(Statements, GetAndTag) {
  // The stage path is an identifier and is written bare, while the target is a string literal in
  // quotes. Target and properties are both optional, and a missing one leaves no extra space, as
  // the bare case shows.
  Get g;
  g.this_ = id_node("@stage/file");
  g.target = str("file:///tmp");
  g.properties = items(bin<Kind::Eq>(col("PARALLEL"), num("4")));
  EXPECT_EQ(gen(node<Kind::Get>(std::move(g)), D::Snowflake), "GET @stage/file 'file:///tmp' PARALLEL = 4");
  Get bare;
  bare.this_ = col("s");
  EXPECT_EQ(gen_with(node<Kind::Get>(std::move(bare)), lower_case(D::Snowflake)), "get s");

  // The three parts are joined with nothing between them, and an unset part adds nothing, so an
  // empty Tag gives an empty string.
  Tag t;
  t.prefix = col("p");
  t.this_ = col("x");
  EXPECT_EQ(gen(node<Kind::Tag>(std::move(t))), "px");
  Tag all;
  all.prefix = col("p");
  all.this_ = col("x");
  all.postfix = col("q");
  EXPECT_EQ(gen(node<Kind::Tag>(std::move(all))), "pxq");
  EXPECT_EQ(gen(node<Kind::Tag>(Tag{})), "");
}

}  // namespace
}  // namespace vernatic::gentest
