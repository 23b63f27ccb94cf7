// Identifier quoting, columns and table references per dialect.
#include "test_util.hpp"

namespace vernatic::gentest {
namespace {

// The second argument of id_node marks the name as quoted, so the quotes are required and only
// their style depends on the target.
TEST(Identifiers, QuotesPerDialect) {
  struct Case {
    std::optional<D> d;
    const char* out;
  } cases[] = {
      {std::nullopt, "\"a b\""}, {D::PostgreSQL, "\"a b\""}, {D::MySQL, "`a b`"},  {D::BigQuery, "`a b`"},
      {D::Spark, "`a b`"},       {D::TSQL, "[a b]"},         {D::Fabric, "[a b]"}, {D::Snowflake, "\"a b\""},
  };
  for (const auto& c : cases) EXPECT_EQ(gen(id_node("a b", true), c.d), c.out);
}

// Inside a quoted name the closing character is the one to double, or the name would end early.
// For brackets that is ], so a]b becomes [a]]b].
TEST(Identifiers, ClosingQuoteIsDoubled) {
  EXPECT_EQ(gen(id_node("a\"b", true), D::PostgreSQL), "\"a\"\"b\"");
  EXPECT_EQ(gen(id_node("a]b", true), D::TSQL), "[a]]b]");
  EXPECT_EQ(gen(id_node("a`b", true), D::MySQL), "`a``b`");
  // An empty name still gets its pair of quotes, since nothing at all would be left in the text
  // without them.
  EXPECT_EQ(gen(id_node("", true), D::PostgreSQL), "\"\"");
}

// The lookup ignores case, but the quoted name keeps its spelling: SELECT comes out as "SELECT"
// and Order as [Order].
TEST(Identifiers, ReservedWordsAreQuotedWhereReserved) {
  EXPECT_EQ(gen(col("select"), D::PostgreSQL), "\"select\"");
  EXPECT_EQ(gen(col("SELECT"), D::PostgreSQL), "\"SELECT\"");
  EXPECT_EQ(gen(col("select"), D::MySQL), "`select`");
  EXPECT_EQ(gen(col("key"), D::TSQL), "[key]");
  EXPECT_EQ(gen(col("Order"), D::Fabric), "[Order]");
  // The whole word has to match, so keys is not caught by key.
  EXPECT_EQ(gen(col("keys"), D::TSQL), "keys");
  // Dialects without a word set write keyword-like names bare.
  for (D d : {D::Snowflake, D::Hive, D::Spark, D::Oracle, D::ClickHouse})
    EXPECT_EQ(gen(col("select"), d), "select") << dialect_name(d);
  EXPECT_EQ(gen(col("select")), "select");
  // Long names are never looked up.
  const std::string long_name(129, 'a');
  EXPECT_EQ(gen(col(long_name), D::PostgreSQL), long_name);
}

// PostgreSQL cannot read a bare name that starts with a digit, so it is quoted there. MySQL
// accepts one, and the generic dialect behaves like no dialect at all.
TEST(Identifiers, LeadingDigit) {
  EXPECT_EQ(gen(col("1abc")), "1abc");
  EXPECT_EQ(gen(col("1abc"), D::Generic), "1abc");
  EXPECT_EQ(gen(col("1abc"), D::PostgreSQL), "\"1abc\"");
  EXPECT_EQ(gen(col("1abc"), D::MySQL), "1abc");
}

TEST(Identifiers, MySqlHexLikeNames) {
  EXPECT_EQ(gen(col("0xZZ"), D::MySQL), "`0xZZ`");
  EXPECT_EQ(gen(col("0x1F"), D::MySQL), "0x1F");
}

TEST(Identifiers, CaseSettingsAndExasol) {
  // Lower-casing applies to unquoted names. MyCol in quotes keeps its case, because changing it
  // could name another column.
  GeneratorConfig lower;
  lower.lowercase_identifiers = true;
  EXPECT_EQ(gen_with(col("MyCol"), lower), "mycol");
  EXPECT_EQ(gen_with(id_node("MyCol", true), lower), "\"MyCol\"");
  GeneratorConfig always;
  always.always_quote_identifiers = true;
  EXPECT_EQ(gen_with(col("a"), always), "\"a\"");
  // An unquoted name may carry a length, a direction or both behind it. Those parts stay outside
  // the quotes, so col(10) becomes "col"(10) and not one name with parentheses in it.
  EXPECT_EQ(gen_with(col("col(10)"), always), "\"col\"(10)");
  EXPECT_EQ(gen_with(col("name(10) DESC"), always), "\"name\"(10) DESC");
  EXPECT_EQ(gen_with(col("name DESC"), always), "\"name\" DESC");
  EXPECT_EQ(gen(id_node("name(abc)", true)), "\"name(abc)\"");
  // A name quoted in the source is one name; a key part carries its length and direction.
  EXPECT_EQ(gen(id_node("name(12)", true)), "\"name(12)\"");
  EXPECT_EQ(gen(id_node("a ASC", true)), "\"a ASC\"");
  EXPECT_EQ(gen(id_node("a DESC", true), D::TSQL), "[a DESC]");
  // The generator is driven directly because its key-part mode has to be switched on and off
  // between names. The three names go into one output with nothing between them.
  Generator g = Generator::create();
  {
    // The scope object holds the mode until the block ends, so the name written after the brace is
    // treated as an ordinary quoted name again.
    auto key_parts = g.key_part_scope(true);
    ASSERT_TRUE(g.generate_identifier(ident("name(12)", true)));
    ASSERT_TRUE(g.generate_identifier(ident(" a DESC", true)));
  }
  ASSERT_TRUE(g.generate_identifier(ident("b ASC", true)));
  // Inside the scope, name(12) is split into "name" and (12), and " a DESC" into " a" and DESC,
  // with the leading blank kept in the quotes. After it, "b ASC" is one name.
  EXPECT_EQ(g.output_text(), "\"name\"(12)\" a\" DESC\"b ASC\"");
  // Exasol upper-cases an unquoted reserved name it quotes.
  EXPECT_EQ(gen(col("select"), D::Exasol), "\"SELECT\"");
}

// Comments are written as blocks. The leading dashes of "-- y" are dropped, as a line comment
// would swallow whatever follows on the same line.
TEST(Identifiers, TrailingCommentsFollowTheName) {
  Identifier id = ident("a");
  id.set_trailing_comments({"x", "-- y"});
  EXPECT_EQ(gen(Expression::make<Kind::Identifier>(std::move(id))), "a /* x */ /* y */");
}

TEST(Columns, QualifierJoinMarkAndComments) {
  EXPECT_EQ(gen(col("t", "a")), "t.a");
  // Qualifier and name are checked and quoted separately, so each gets its own pair of quotes.
  EXPECT_EQ(gen(col("order", "user"), D::PostgreSQL), "\"order\".\"user\"");
  Column c;
  c.name = ident("a");
  c.set_table(ident("t"));
  // The mark is Oracle's old outer join sign. It is written after the name and before the comment.
  c.set_join_mark(true);
  c.set_trailing_comments({"c"});
  Expression e = Expression::make<Kind::Column>(std::move(c));
  EXPECT_EQ(gen(e, D::Oracle), "t.a (+) /* c */");
  EXPECT_EQ(gen(e, D::Redshift), "t.a (+) /* c */");
  // Dropped, the mark would leave an inner join: a target without it refuses it, and the generic
  // dialect keeps it as read.
  EXPECT_EQ(gen(e), "t.a (+) /* c */");
  // This calls the generator directly because a refusal is expected. The error must be of the
  // Unsupported kind and show the mark itself, so the reader can find it in the query.
  auto pg = generate_statement(e, config_of(D::PostgreSQL));
  ASSERT_FALSE(pg);
  EXPECT_EQ(pg.error().kind(), Error::Kind::Unsupported);
  EXPECT_NE(pg.error().to_string().find("(+)"), std::string::npos);
  Column local;
  // On Exasol the qualifier LOCAL is a keyword rather than a table name, so it is upper-cased
  // while the column x is left alone.
  local.name = ident("x");
  local.set_table(ident("Local"));
  EXPECT_EQ(gen(Expression::make<Kind::Column>(std::move(local)), D::Exasol), "LOCAL.x");
}

TEST(Tables, NamePartsAndAliasKeyword) {
  // The parts are set out of order, yet they are written catalog first, then schema, then table.
  TableRef t = table_ref("t");
  t.schema = ident("s");
  t.catalog = ident("c");
  EXPECT_EQ(gen(Expression::make<Kind::Table>(std::move(t))), "c.s.t");

  // The two tables differ only in whether AS was written in the source. ClickHouse follows that
  // and gives t a for this one; PostgreSQL and the default write AS regardless.
  Expression plain = table("t", "a");
  Expression explicit_as = table("t", "a", true);
  EXPECT_EQ(gen(plain), "t AS a");
  EXPECT_EQ(gen(plain, D::PostgreSQL), "t AS a");
  EXPECT_EQ(gen(plain, D::ClickHouse), "t a");
  EXPECT_EQ(gen(explicit_as, D::ClickHouse), "t AS a");
  // Oracle does not accept AS before a table alias, so it is dropped even when it was written.
  EXPECT_EQ(gen(explicit_as, D::Oracle), "t a");
  // A name that starts with @ gets AS on ClickHouse although the source had none.
  EXPECT_EQ(gen(table("@stage", "a"), D::ClickHouse), "@stage AS a");
}

TEST(Tables, AliasColumnsOnlyWhereSupported) {
  TableRef t = table_ref("t");
  t.alias = ident("a");
  // MySQL and BigQuery drop the column names and keep the alias a.
  t.column_aliases = {ident("x"), ident("y")};
  Expression e = Expression::make<Kind::Table>(std::move(t));
  EXPECT_EQ(gen(e, D::PostgreSQL), "t AS a(x, y)");
  EXPECT_EQ(gen(e, D::MySQL), "t AS a");
  EXPECT_EQ(gen(e, D::BigQuery), "t AS a");
}

// Sets several suffixes at once so that their order is checked too: partitions, then FINAL, then
// comments. FINAL is written for ClickHouse and left out for PostgreSQL.
TEST(Tables, OnlyPartitionsFinalHintsAndComments) {
  TableRef t = table_ref("t");
  t.only = true;
  t.partitions = {ident("p1"), ident("p2")};
  t.final_ = true;
  t.trailing_comments = {"c"};
  Expression e = Expression::make<Kind::Table>(std::move(t));
  // ONLY is written where tables inherit; elsewhere t alone is what it names.
  EXPECT_EQ(gen(e, D::ClickHouse), "t PARTITION(p1, p2) FINAL /* c */");
  EXPECT_EQ(gen(e, D::PostgreSQL), "ONLY t PARTITION(p1, p2) /* c */");

  TableRef s = table_ref("t");
  s.alias = ident("a");
  // The place of a hint depends on the target: SQLite wants it after the alias, MySQL before it.
  s.hints.push_back(id_node("INDEXED BY idx"));
  Expression sqlite = Expression::make<Kind::Table>(std::move(s));
  EXPECT_EQ(gen(sqlite, D::SQLite), "t AS a INDEXED BY idx");
  EXPECT_EQ(gen(sqlite, D::MySQL), "t INDEXED BY idx AS a");
}

// One table carries a sample, a historical-data clause and a version, so the expected texts fix
// their order relative to each other and to the alias.
TEST(Tables, SampleAndTimeTravelSuffixesInTheirPlaces) {
  TableRef t = table_ref("t");
  t.alias = ident("a");
  Sample& s = t.table_sample.emplace();
  // The size has no unit. By default it is written as it is, while Spark adds PERCENT to it.
  s.size = num("10");
  s.seed = num("7");
  // Kind and expression are joined by an arrow inside the parentheses, and this clause comes
  // straight after the table name.
  HistoricalData& h = t.when.emplace();
  h.this_ = id_node("AT");
  h.kind = "TIMESTAMP";
  h.expression = str("2024-01-01");
  // Written after the historical-data clause, with FOR in front except on Spark.
  Version& v = t.version.emplace();
  v.this_ = id_node("SYSTEM_TIME");
  v.kind = "AS OF";
  v.expression = str("2024-01-01");
  Expression e = Expression::make<Kind::Table>(std::move(t));
  EXPECT_EQ(gen(e), "t AT (TIMESTAMP => '2024-01-01') FOR SYSTEM_TIME AS OF '2024-01-01' AS a TABLESAMPLE (10) SEED (7)");
  // The sample goes before the alias, with the dialect's keywords.
  EXPECT_EQ(gen(e, D::Oracle),
            "t AT (TIMESTAMP => '2024-01-01') FOR SYSTEM_TIME AS OF '2024-01-01' SAMPLE (10) SEED (7) a");
  EXPECT_EQ(gen(e, D::Spark),
            "t AT (TIMESTAMP => '2024-01-01') SYSTEM_TIME AS OF '2024-01-01' TABLESAMPLE (10 PERCENT) REPEATABLE (7) "
            "AS a");

  // A CHANGES clause takes the place of the historical-data clause.
  TableRef c = table_ref("t");
  // The nested clause in at_before belongs to CHANGES and is written right after its INFORMATION
  // part.
  Changes& ch = c.changes.emplace();
  ch.information = id_node("DEFAULT");
  HistoricalData at;
  at.this_ = id_node("AT");
  at.kind = "OFFSET";
  at.expression = un<Kind::Neg>(num("60"));
  ch.at_before = Expression::make<Kind::HistoricalData>(std::move(at));
  // This second clause is there to be left out. It says BEFORE and STATEMENT, so any trace of it
  // in the output would be easy to see next to the AT and OFFSET of the nested one.
  c.when.emplace();
  c.when->this_ = id_node("BEFORE");
  c.when->kind = "STATEMENT";
  c.when->expression = str("x");
  EXPECT_EQ(gen(Expression::make<Kind::Table>(std::move(c)), D::Snowflake),
            "t CHANGES (INFORMATION => DEFAULT) AT (OFFSET => -60)");
}

// The left side is a whole expression and the field just an identifier; the dot joins them without
// blanks or quotes.
TEST(Dots, MemberAccess) {
  DotAccess d;
  d.this_ = col("a");
  d.field = ident("b");
  EXPECT_EQ(gen(Expression::make<Kind::Dot>(std::move(d)), D::Snowflake), "a.b");
}

}  // namespace
}  // namespace vernatic::gentest
