// CREATE TABLE: the head and its modifiers per dialect, the statement forms that end early
// (SELECT INTO, USING TEMPLATE, CLONE, PARTITION OF), the element list and the trailing clauses.
#include "ddl_util.hpp"

namespace vernatic::gentest {
namespace {

using TC = TableConstraint;

// CREATE TABLE t LIKE s: a head with nothing to refuse after it.
CreateTable like_table() {
  CreateTable t = create_table_of("t");
  t.constraints.push_back(like_of("s"));
  return t;
}

// Whether a modifier is written depends on its words and on the target. VOLATILE is kept for
// Teradata and dropped for PostgreSQL and MySQL; TRANSIENT is kept for Snowflake and without a
// dialect, and dropped for DuckDB. A modifier that is kept also keeps its own letter case, and
// DICTIONARY takes the place of the word TABLE.
TEST(CreateTableHead, ModifiersPerDialect) {
  struct Case {
    std::optional<std::string> modifier;
    std::optional<D> dialect;
    const char* out;
  };
  const Case cases[] = {
      {"volatile", D::Teradata, "CREATE volatile TABLE t LIKE s"},
      {"volatile", D::PostgreSQL, "CREATE TABLE t (LIKE s)"},
      {"MULTISET VOLATILE", D::MySQL, "CREATE TABLE t LIKE s"},
      {"SET", D::DuckDB, "CREATE TABLE t LIKE s"},
      // Neither SET nor a word after SET: written everywhere.
      {"SETTINGS", D::DuckDB, "CREATE SETTINGS TABLE t LIKE s"},
      {"TRANSIENT", D::Snowflake, "CREATE TRANSIENT TABLE t LIKE s"},
      {"TRANSIENT", std::nullopt, "CREATE TRANSIENT TABLE t LIKE s"},
      {"TRANSIENT", D::DuckDB, "CREATE TABLE t LIKE s"},
      {"EXTERNAL", D::Hive, "CREATE EXTERNAL TABLE t LIKE s"},
      {"DICTIONARY", D::ClickHouse, "CREATE DICTIONARY t LIKE s"},
  };
  for (const Case& c : cases) {
    CreateTable t = like_table();
    t.table_modifier = c.modifier;
    EXPECT_EQ(gen(create_table_node(std::move(t)), c.dialect), c.out) << c.modifier.value_or("");
  }
}

TEST(CreateTableHead, FlagsInOrder) {
  CreateTable t = like_table();
  t.or_replace = true;
  t.temporary = true;
  t.if_not_exists = true;
  t.name = qualified_ref("s", "t");
  // The quote inside the text is doubled on output, so 12'3 becomes '12''3'.
  t.uuid = "12'3";
  t.on_cluster.emplace().this_ = id_node("c");
  // These options appear for Teradata only, after the cluster and each led by a comma. The three
  // other runs leave them out.
  t.teradata_post_name_options = {"NO FALLBACK", "CHECKSUM = DEFAULT"};
  t.copy_grants = true;
  t.leading_comments = {"made by hand"};
  // One tree serves four runs. Oracle puts GLOBAL before TEMPORARY, and the lower-case settings
  // change the keywords but not the comment text.
  const Expression e = create_table_node(std::move(t));
  EXPECT_EQ(gen(e), "/* made by hand */ CREATE OR REPLACE TEMPORARY TABLE IF NOT EXISTS s.t UUID '12''3' ON CLUSTER c "
                    "COPY GRANTS LIKE s");
  EXPECT_EQ(gen(e, D::Oracle), "/* made by hand */ CREATE OR REPLACE GLOBAL TEMPORARY TABLE IF NOT EXISTS s.t UUID '12''3' "
                               "ON CLUSTER c COPY GRANTS LIKE s");
  EXPECT_EQ(gen(e, D::Teradata),
            "/* made by hand */ CREATE OR REPLACE TEMPORARY TABLE IF NOT EXISTS s.t UUID '12''3' ON CLUSTER c, "
            "NO FALLBACK, CHECKSUM = DEFAULT COPY GRANTS LIKE s");
  EXPECT_EQ(gen_with(e, lower_case(std::nullopt)),
            "/* made by hand */ create or replace temporary table if not exists s.t uuid '12''3' on cluster c "
            "copy grants like s");
}

// T-SQL turns a temporary CREATE TABLE AS into SELECT INTO: the # marks the name as temporary and
// the query becomes a derived table. The columns of a derived table need names, so the bare x gets
// the alias x.
TEST(CreateTableForms, SelectIntoForTsql) {
  CreateTable t = create_table_of("t");
  t.temporary = true;
  t.as_select = select_node(Select{}.column(col("x")).column(alias(col("y"), "z")).from_(table("s")));
  // This check is absent from the T-SQL text, because SELECT INTO ends the statement before the
  // element list. Fabric keeps CREATE TABLE and writes it.
  t.constraints.push_back(check_of(col("never")));
  const Expression e = create_table_node(std::move(t));
  EXPECT_EQ(gen(e, D::TSQL), "SELECT * INTO #t FROM (SELECT x AS x, y AS z FROM s) AS temp");
  EXPECT_EQ(gen(e, D::Fabric), "CREATE TEMPORARY TABLE t (CHECK (never)) AS SELECT x, y AS z FROM s");
  EXPECT_EQ(gen(create_table_node(like_table()), D::TSQL), "CREATE TABLE t LIKE s");
}

TEST(CreateTableForms, TemplateAndClone) {
  // The LIKE element that like_table() adds is not in the expected text: USING TEMPLATE ends the
  // statement before the list. The clone cases below use the same element to show the same early
  // end.
  CreateTable tpl = like_table();
  tpl.using_template = select_col_from("c", "x");
  EXPECT_EQ(gen(create_table_node(std::move(tpl)), D::Snowflake), "CREATE TABLE t USING TEMPLATE SELECT c FROM x");

  struct Case {
    bool copy, shallow, deep;
    std::optional<D> dialect;
    const char* word;
  };
  // SHALLOW wins when both depth flags are set. is_copy gives COPY in BigQuery but CLONE in
  // Snowflake, and no flag at all gives plain CLONE.
  const Case cases[] = {
      {true, false, false, D::BigQuery, "COPY"},    {true, false, false, D::Snowflake, "CLONE"},
      {false, true, true, D::Databricks, "SHALLOW CLONE"}, {false, false, true, D::Databricks, "DEEP CLONE"},
      {false, false, false, std::nullopt, "CLONE"},
  };
  for (const Case& c : cases) {
    CreateTable t = like_table();
    t.clone_source = table_ref("src");
    t.is_copy = c.copy;
    t.shallow_clone = c.shallow;
    t.deep_clone = c.deep;
    EXPECT_EQ(gen(create_table_node(std::move(t)), c.dialect), std::string("CREATE TABLE t ") + c.word + " src");
  }
}

TEST(CreateTableForms, PartitionOf) {
  auto partition_of = [](Expression bound) {
    CreateTable t = create_table_of("p1");
    PartitionedOfProperty p;
    p.this_ = table("parent");
    // Both cases pass an identifier as the bound, and the text ends in DEFAULT, so the
    // identifier's own name is not written.
    p.expression = std::move(bound);
    t.partition_of = Expression::make<Kind::PartitionedOfProperty>(std::move(p));
    return t;
  };
  CreateTable def = partition_of(id_node("whatever"));
  // Elements go between the parent and the bound, for a constraint here and for a column below.
  def.constraints.push_back(check_of(col("ok")));
  EXPECT_EQ(gen(create_table_node(std::move(def)), D::PostgreSQL), "CREATE TABLE p1 PARTITION OF parent (CHECK (ok)) DEFAULT");
  CreateTable with_columns = partition_of(id_node("whatever"));
  with_columns.columns.push_back(column_def("a", DataType(DataType::Int{})));
  expect_written(create_table_node(std::move(with_columns)), D::PostgreSQL, "CREATE TABLE p1 PARTITION OF parent (a INT) DEFAULT");
}

// The wrapping of the list depends on its content and on the target. LIKE alone is bare in MySQL
// and DuckDB but parenthesized in PostgreSQL and CockroachDB. TAG alone is bare even in
// PostgreSQL. TAG together with CHECK, CHECK alone and an empty list get parentheses.
TEST(CreateTableElements, BareAndParenthesizedConstraintLists) {
  struct Case {
    std::vector<std::string_view> kinds;  // like, tags, check
    std::optional<D> dialect;
    const char* out;
  };
  const Case cases[] = {
      {{"like"}, D::PostgreSQL, "CREATE TABLE t (LIKE s)"},
      {{"like"}, D::CockroachDB, "CREATE TABLE t (LIKE s)"},
      {{"like"}, D::MySQL, "CREATE TABLE t LIKE s"},
      {{"like", "like"}, D::DuckDB, "CREATE TABLE t LIKE s, LIKE s"},
      {{"tags"}, D::PostgreSQL, "CREATE TABLE t TAG (k = 'v')"},
      {{"tags", "check"}, D::Snowflake, "CREATE TABLE t (TAG (k = 'v'), CHECK (ok))"},
      {{"check"}, std::nullopt, "CREATE TABLE t (CHECK (ok))"},
      {{}, std::nullopt, "CREATE TABLE t ()"},
  };
  for (const Case& c : cases) {
    CreateTable t = create_table_of("t");
    // The kinds are added in the order given, and the writer keeps it: {"tags", "check"} writes
    // TAG before CHECK.
    for (auto k : c.kinds) {
      if (k == "like") t.constraints.push_back(like_of("s"));
      if (k == "check") t.constraints.push_back(check_of(col("ok")));
      if (k == "tags") {
        Tags tags;
        tags.expressions = nodes(eq(col("k"), str("v")));
        t.constraints.push_back(TC::Tags{std::move(tags)});
      }
    }
    EXPECT_EQ(gen(create_table_node(std::move(t)), c.dialect), c.out);
  }
}

TEST(CreateTableElements, PrettyListOnePerLine) {
  CreateTable t = create_table_of("t");
  t.constraints.push_back(primary_key_of({"a"}));
  // The second argument names the constraint and brings the CONSTRAINT c prefix; the unnamed key
  // above has no such prefix.
  t.constraints.push_back(check_of(gt(col("a"), num("0")), "c"));
  EXPECT_EQ(gen(create_table_node(std::move(t)), std::nullopt, true),
            "CREATE TABLE t (\n  PRIMARY KEY (a),\n  CONSTRAINT c CHECK (a > 0)\n)");
  // A bare list has no parentheses to break at, so the pretty layout leaves it on the line of the
  // head.
  CreateTable bare = like_table();
  EXPECT_EQ(gen(create_table_node(std::move(bare)), D::MySQL, true), "CREATE TABLE t LIKE s");
}

TEST(CreateTableElements, ColumnsWaitForTheColumnWriter) {
  CreateTable t = create_table_of("t");
  t.columns.push_back(column_def("a", DataType(DataType::Int{})));
  // Columns and constraints are kept in separate lists but share one pair of parentheses, columns
  // first.
  t.constraints.push_back(primary_key_of({"a"}));
  expect_written(create_table_node(std::move(t)), D::PostgreSQL, "CREATE TABLE t (a INT, PRIMARY KEY (a))");
}

TEST(CreateTableElements, SqliteMovesSingleColumnKeysOntoTheColumn) {
  // The set the column writer reads is filled before the first column is written.
  auto keys_after = [](std::optional<D> d, TableConstraint key) {
    CreateTable t = create_table_of("t");
    // The column is called ID and the key says id: the two are matched without regard to letter
    // case, and the set holds the lower-case form.
    t.columns.push_back(column_def("ID", DataType(DataType::Int{})));
    t.columns.push_back(column_def("name", DataType(DataType::Text{})));
    t.constraints.push_back(std::move(key));
    // The element writer is called directly and not through generate(), so that the context can be
    // read right after it. Its text is dropped, as the set is what counts here.
    Generator g = Generator::with_config(Dialect::get(d.value_or(D::Generic)).generator_config);
    (void)g.generate_create_table_elements(t);
    return g.context().inline_primary_key_columns;
  };
  using Set = std::unordered_set<std::string>;
  // A key moves onto its column when the target is SQLite, the key has no name, it covers one
  // column, and that column is in the table. Each of the four lines that follow breaks one of
  // these conditions and must leave the set empty.
  EXPECT_EQ(keys_after(D::SQLite, primary_key_of({"id"})), Set{"id"});
  EXPECT_EQ(keys_after(D::SQLite, primary_key_of({"id"}, "pk")), Set{});
  EXPECT_EQ(keys_after(D::SQLite, primary_key_of({"id", "name"})), Set{});
  EXPECT_EQ(keys_after(D::SQLite, primary_key_of({"other"})), Set{});
  EXPECT_EQ(keys_after(D::PostgreSQL, primary_key_of({"id"})), Set{});
}

TEST(CreateTableTail, WithPropertiesPerForm) {
  auto with_props = [](std::optional<std::string> modifier) {
    CreateTable t = like_table();
    t.table_modifier = std::move(modifier);
    // Values are written as they stand, so a string value has to bring its own quotes, as 'x'
    // does.
    t.with_properties = {{"a", "1"}, {"b", "'x'"}};
    return create_table_node(std::move(t));
  };
  EXPECT_EQ(gen(with_props(std::nullopt), D::PostgreSQL), "CREATE TABLE t (LIKE s) WITH (a=1, b='x')");
  EXPECT_EQ(gen(with_props("ICEBERG"), D::Snowflake), "CREATE ICEBERG TABLE t LIKE s a=1 b='x'");
  // Snowflake reads a table's parameters bare after it, whatever kind of table it is.
  EXPECT_EQ(gen(with_props(std::nullopt), D::Snowflake), "CREATE TABLE t LIKE s a=1 b='x'");
  EXPECT_EQ(gen(with_props(std::nullopt), D::PostgreSQL, true), "CREATE TABLE t (\n  LIKE s\n)\nWITH (\n  a=1,\n  b='x'\n)");
}

// The word before the list follows from the dialect and from where the list is stored. For Spark
// the same list is TBLPROPERTIES when it comes from properties and OPTIONS when it comes from
// post_table_properties.
TEST(CreateTableTail, PropertyListsPerDialect) {
  auto with_list = [](bool late) {
    CreateTable t = like_table();
    Properties p;
    p.expressions = nodes(eq(id_node("a"), num("1")), id_node("flag"));
    Expression node = Expression::make<Kind::Properties>(std::move(p));
    (late ? t.post_table_properties : t.properties).push_back(std::move(node));
    return create_table_node(std::move(t));
  };
  EXPECT_EQ(gen(with_list(false), D::Spark), "CREATE TABLE t LIKE s TBLPROPERTIES (a=1, flag)");
  EXPECT_EQ(gen(with_list(false), D::StarRocks), "CREATE TABLE t LIKE s PROPERTIES (a=1, flag)");
  EXPECT_EQ(gen(with_list(false), D::BigQuery), "CREATE TABLE t LIKE s OPTIONS (a=1, flag)");
  EXPECT_EQ(gen(with_list(true), D::Spark), "CREATE TABLE t LIKE s OPTIONS (a=1, flag)");
  EXPECT_EQ(gen(with_list(true), D::Doris), "CREATE TABLE t LIKE s PROPERTIES (a=1, flag)");
  EXPECT_EQ(gen(with_list(false), D::Hive, true), "CREATE TABLE t LIKE s\nTBLPROPERTIES (\n  a=1,\n  flag\n)");
}

// ON is written when it is set, but also when a detail implies it: the last case sets only a
// retention period and still gets ON. With neither, the clause says OFF. Details follow ON in
// parentheses, separated by commas.
TEST(CreateTableTail, SystemVersioning) {
  struct Case {
    bool on, history, check, retention;
    const char* out;
  };
  const Case cases[] = {
      {true, true, true, false, " WITH(SYSTEM_VERSIONING=ON(HISTORY_TABLE=dbo.h, DATA_CONSISTENCY_CHECK=ON))"},
      {true, false, false, false, " WITH(SYSTEM_VERSIONING=ON)"},
      {false, false, false, false, " WITH(SYSTEM_VERSIONING=OFF)"},
      {false, false, false, true, " WITH(SYSTEM_VERSIONING=ON(HISTORY_RETENTION_PERIOD=6))"},
  };
  for (const Case& c : cases) {
    CreateTable t = create_table_of("t");
    t.constraints.push_back(check_of(col("ok")));
    WithSystemVersioningProperty v;
    if (c.on) v.on = id_node("ON");
    if (c.history) v.this_ = Expression::make<Kind::Table>(qualified_ref("dbo", "h"));
    if (c.check) v.data_consistency = Expression::make<Kind::Var>(Var{"ON"});
    if (c.retention) v.retention_period = num("6");
    t.post_table_properties.push_back(Expression::make<Kind::WithSystemVersioningProperty>(std::move(v)));
    EXPECT_EQ(gen(create_table_node(std::move(t)), D::TSQL), std::string("CREATE TABLE t (CHECK (ok))") + c.out);
  }
}

// MySQL writes each pair with an equals sign. Spark keeps COMMENT alone and writes it without the
// sign, and PostgreSQL writes none. In the pretty layout MySQL puts each option on its own line,
// while SingleStore keeps them on the line of the head.
TEST(CreateTableTail, MysqlTableOptionsPerDialect) {
  auto with_options = [] {
    CreateTable t = like_table();
    t.mysql_table_options = {{"ENGINE", "InnoDB"}, {"COMMENT", "'c'"}};
    return create_table_node(std::move(t));
  };
  EXPECT_EQ(gen(with_options(), D::MySQL), "CREATE TABLE t LIKE s ENGINE=InnoDB COMMENT='c'");
  EXPECT_EQ(gen(with_options(), D::Spark), "CREATE TABLE t LIKE s COMMENT 'c'");
  EXPECT_EQ(gen(with_options(), D::PostgreSQL), "CREATE TABLE t (LIKE s)");
  EXPECT_EQ(gen(with_options(), D::MySQL, true), "CREATE TABLE t LIKE s\nENGINE=InnoDB\nCOMMENT='c'");
  EXPECT_EQ(gen(with_options(), D::SingleStore, true), "CREATE TABLE t LIKE s ENGINE=InnoDB COMMENT='c'");
}

TEST(CreateTableTail, CommitQueryAndTeradataIndexes) {
  CreateTable t = create_table_of("t");
  t.as_select = select_col_from("a", "s");
  t.as_select_parenthesized = true;
  // Data and statistics share one clause, so false here and true below give WITH NO DATA AND
  // STATISTICS.
  t.with_data = false;
  t.with_statistics = true;
  // The fields are the kind, an optional name and the columns. Without a name the column list
  // follows INDEX directly.
  t.teradata_indexes.push_back({TeradataIndexKind::Primary, std::nullopt, {"a"}});
  t.teradata_indexes.push_back({TeradataIndexKind::Secondary, "ix", {"a", "b"}});
  // ON COMMIT comes last: after the indexes in this statement and after INHERITS in the next one.
  t.on_commit = OnCommit::PreserveRows;
  EXPECT_EQ(gen(create_table_node(std::move(t)), D::Teradata),
            "CREATE TABLE t AS (SELECT a FROM s) WITH NO DATA AND STATISTICS PRIMARY INDEX (a) INDEX ix (a, b) ON "
            "COMMIT PRESERVE ROWS");

  CreateTable plain = create_table_of("t");
  plain.constraints.push_back(check_of(col("ok")));
  plain.inherits.push_back(table_ref("p1"));
  plain.inherits.push_back(qualified_ref("s", "p2"));
  plain.on_commit = OnCommit::DeleteRows;
  EXPECT_EQ(gen(create_table_node(std::move(plain)), D::PostgreSQL),
            "CREATE TABLE t (CHECK (ok)) INHERITS (p1, s.p2) ON COMMIT DELETE ROWS");
}

TEST(CreateTableTail, UsingParquetForTemporarySparkTables) {
  auto temp = [](bool query) {
    CreateTable t = create_table_of("t");
    // A temporary table gets USING PARQUET in Databricks when it has no query. Spark with a query
    // and Hive without one add nothing.
    t.temporary = true;
    if (query) {
      t.as_select = select_col_from("a", "s");
    } else {
      t.constraints.push_back(check_of(col("ok")));
    }
    return create_table_node(std::move(t));
  };
  EXPECT_EQ(gen(temp(false), D::Databricks), "CREATE TEMPORARY TABLE t (CHECK (ok)) USING PARQUET");
  EXPECT_EQ(gen(temp(true), D::Spark), "CREATE TEMPORARY TABLE t AS SELECT a FROM s");
  EXPECT_EQ(gen(temp(false), D::Hive), "CREATE TEMPORARY TABLE t (CHECK (ok))");
}

TEST(CreateTableTail, ConnectionAndPropertyNodesWaitForTheirWriters) {
  CreateTable t = like_table();
  t.with_connection = qualified_ref("us", "conn");
  EXPECT_EQ(gen(create_table_node(std::move(t)), D::BigQuery, true), "CREATE TABLE t LIKE s\nWITH CONNECTION us.conn");

  CreateTable commented = like_table();
  SchemaCommentProperty c;
  c.this_ = str("x");
  commented.properties.push_back(Expression::make<Kind::SchemaCommentProperty>(std::move(c)));
  expect_written(create_table_node(std::move(commented)), D::PostgreSQL, "CREATE TABLE t (LIKE s) COMMENT 'x'");
}

TEST(CreateTableQuoting, AthenaQuotesDdlWithBackticks) {
  auto table_named = [](std::optional<std::string> modifier, bool query) {
    CreateTable t = create_table_of("t");
    // The name is marked as quoted and contains a blank, so the expected text of every case shows
    // which quote character was chosen.
    t.name.name = ident("my tbl", true);
    t.table_modifier = std::move(modifier);
    if (query) {
      t.as_select = select_col_from("a", "s");
    } else {
      t.constraints.push_back(check_of(col("ok")));
    }
    return create_table_node(std::move(t));
  };
  // A statement takes backticks when it is EXTERNAL, in either letter case, or when it has no
  // query. The third line has a query and no modifier and therefore gets double quotes.
  EXPECT_EQ(gen(table_named("EXTERNAL", false), D::Athena), "CREATE EXTERNAL TABLE `my tbl` (CHECK (ok))");
  EXPECT_EQ(gen(table_named("external", true), D::Athena), "CREATE external TABLE `my tbl` AS SELECT a FROM s");
  EXPECT_EQ(gen(table_named(std::nullopt, true), D::Athena), "CREATE TABLE \"my tbl\" AS SELECT a FROM s");
  // The flag is the statement's own: the next statement is quoted as before.
  Generator g = Generator::with_config(Dialect::get(D::Athena).generator_config);
  ASSERT_TRUE(g.generate(table_named(std::nullopt, false)));
  EXPECT_FALSE(g.context().athena_ddl);
}

TEST(CreateTableDeep, DeepCheckConditionIsWritten) {
  Expression e = col("x");
  // Every layer adds one pair of parentheses, so 100000 layers add the 200000 characters in the
  // expected size.
  for (int i = 0; i < 100000; ++i) e = paren(std::move(e));
  CreateTable t = create_table_of("t");
  t.constraints.push_back(check_of(std::move(e)));
  auto r = generate_with_defaults(create_table_node(std::move(t)));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->size(), std::string("CREATE TABLE t (CHECK (x))").size() + 200000);
}

}  // namespace
}  // namespace vernatic::gentest
