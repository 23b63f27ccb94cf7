// ALTER TABLE: the statement frame, shared ADD runs, every action kind with the dialects that
// write it their own way, column alterations; ALTER INDEX.
#include "ddl_util.hpp"

namespace vernatic::gentest {
namespace {

using A = AlterTableAction;
using C = AlterColumnAction;

// Wraps the actions in a complete statement node, so a test passes through the statement frame
// with its shared ADD and its separators, which action_text skips. The vector is taken by value
// and moved on, so callers hand over a temporary.
Expression alter_node(std::vector<AlterTableAction> actions, std::string_view name = "t") {
  AlterTable a;
  a.name = table_ref(name);
  a.actions = std::move(actions);
  return Expression::make<Kind::AlterTable>(std::move(a));
}

// Builds the action list from any mix of action types. The fold over the comma operator runs left
// to right, so the list keeps the argument order, on which the shared ADD runs depend. Each
// argument is forwarded into push_back, whereas a braced initializer list would copy its elements.
template <typename... T>
std::vector<AlterTableAction> acts(T&&... a) {
  std::vector<AlterTableAction> v;
  (v.push_back(AlterTableAction(std::forward<T>(a))), ...);
  return v;
}

// Writes one action without the statement around it. With continues set, the action is written as
// if it followed another in the same ADD run, so it may leave out its own ADD. With upper false,
// keywords come out in lower case, which shows the parts that are kept as the user typed them.
std::string action_text(const AlterTableAction& a, std::optional<D> d = std::nullopt, bool continues = false,
                        bool upper = true) {
  return written(d, [&](Generator& g) { return g.generate_alter_table_action(a, continues); }, false, upper);
}

// Only the constraint name varies, so in the expected text the name alone tells which action wrote
// which piece.
A::AddConstraint add_check(std::string_view name) {
  return A::AddConstraint{check_of(gt(col("x"), num("0")), name)};
}

// Fills every optional clause used here at once, so that a single string fixes their order:
// modifier, IF EXISTS, name, ON CLUSTER, PARTITION, the check clause, the actions, then ALGORITHM
// and LOCK.
TEST(AlterTableFrame, ClausesInOrder) {
  AlterTable a;
  a.name = table_ref("t");
  a.if_exists = true;
  // The modifier goes between ALTER and TABLE. The DuckDB expectation below leaves it out and
  // keeps all the other clauses.
  a.table_modifier = "ICEBERG";
  a.on_cluster.emplace().this_ = id_node("c");
  // The optional must be engaged before pairs can be added to it. Each pair is written as key =
  // value, giving PARTITION(ds = 1, hr = 2).
  a.partition.emplace();
  a.partition->emplace_back(ident("ds"), num("1"));
  a.partition->emplace_back(ident("hr"), num("2"));
  a.with_check = "WITH NOCHECK";
  a.actions = acts(A::DropConstraint{ident("c1"), false, false});
  // These two follow the action list with a comma, as if they were further actions, and have no
  // blanks around the equals sign.
  a.algorithm = "INPLACE";
  a.lock = "NONE";
  const Expression e = Expression::make<Kind::AlterTable>(std::move(a));
  EXPECT_EQ(gen(e), "ALTER ICEBERG TABLE IF EXISTS t ON CLUSTER c PARTITION(ds = 1, hr = 2) WITH NOCHECK DROP "
                    "CONSTRAINT c1, ALGORITHM=INPLACE, LOCK=NONE");
  EXPECT_EQ(gen(e, D::DuckDB), "ALTER TABLE IF EXISTS t ON CLUSTER c PARTITION(ds = 1, hr = 2) WITH NOCHECK DROP "
                               "CONSTRAINT c1, ALGORITHM=INPLACE, LOCK=NONE");
  // The modifier, the check clause, the algorithm and the lock are stored as plain strings, yet
  // they follow the keyword case: INPLACE becomes inplace and WITH NOCHECK becomes with nocheck.
  EXPECT_EQ(gen_with(e, lower_case(std::nullopt)),
            "alter iceberg table if exists t on cluster c partition(ds = 1, hr = 2) with nocheck drop constraint c1, "
            "algorithm=inplace, lock=none");
}

// An engaged but empty partition differs from an unset one: it still prints PARTITION(), while the
// statements from alter_node print no such clause. Without actions, nothing follows it, not even a
// blank.
TEST(AlterTableFrame, EmptyActionsAndPartition) {
  AlterTable a;
  a.name = table_ref("t");
  a.partition.emplace();
  const Expression e = Expression::make<Kind::AlterTable>(std::move(a));
  EXPECT_EQ(gen(e), "ALTER TABLE t PARTITION()");
  // In the multi-line layout the line break that leads into the action list is written even when
  // the list is empty, hence the newline at the end.
  EXPECT_EQ(gen(e, std::nullopt, true), "ALTER TABLE t PARTITION()\n");
}

// Constraint a opens a run with ADD and b joins it without repeating the word. The DROP in between
// ends the run, so d has to write ADD again. Without that, d would read as part of the DROP.
TEST(AlterTableFrame, ConstraintRunsShareOneAdd) {
  const Expression e = alter_node(acts(add_check("a"), add_check("b"), A::DropConstraint{ident("c"), true, false},
                                       add_check("d")));
  EXPECT_EQ(gen(e), "ALTER TABLE t ADD CONSTRAINT a CHECK (x > 0), CONSTRAINT b CHECK (x > 0), DROP CONSTRAINT IF "
                    "EXISTS c, ADD CONSTRAINT d CHECK (x > 0)");
  // In the multi-line layout each action has its own line, indented by two blanks. The shared ADD
  // still stands only before the first constraint.
  EXPECT_EQ(gen(alter_node(acts(add_check("a"), add_check("b"))), std::nullopt, true),
            "ALTER TABLE t\n  ADD CONSTRAINT a CHECK (x > 0),\n  CONSTRAINT b CHECK (x > 0)");
}

// Both names need quoting, the table name because of the frame and the column name because of the
// action, so the test shows that the backtick rule reaches down into the actions.
TEST(AlterTableFrame, AthenaQuotesWithBackticksForTheStatementOnly) {
  AlterTable a;
  a.name.name = ident("my t", true);
  a.actions = acts(A::RenameColumn{ident("old c", true), ident("n"), false});
  const Expression e = Expression::make<Kind::AlterTable>(std::move(a));
  // The generator is built by hand instead of through gen, because the test has to look at its
  // context after the statement is written.
  Generator g = Generator::with_config(Dialect::get(D::Athena).generator_config);
  auto r = g.generate(e);
  // Dereferencing the result is valid only when it holds text, so a failure here must stop the
  // test rather than just be recorded.
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, "ALTER TABLE `my t` RENAME COLUMN `old c` TO n");
  // The flag must be down again once the statement ends. If it stayed set, the next statement
  // written by the same generator would be treated as Athena DDL too.
  EXPECT_FALSE(g.context().athena_ddl);
}

TEST(AlterTableActions, AddColumnsWaitForTheColumnWriter) {
  A::AddColumn add;
  add.column = column_def("c", DataType(DataType::Int{}));
  expect_written(alter_node(acts(std::move(add))), D::PostgreSQL, "ALTER TABLE t ADD COLUMN c INT");
  // The list action keeps the plural keyword and the parentheses even for a single column, unlike
  // AddColumn above.
  A::AddColumns many;
  many.columns.push_back(column_def("c", DataType(DataType::Int{})));
  expect_written(alter_node(acts(std::move(many))), D::Hive, "ALTER TABLE t ADD COLUMNS (c INT)");
}

// With continues set, dialects differ: PostgreSQL repeats ADD COLUMN, T-SQL drops ADD but keeps IF
// NOT EXISTS, Snowflake writes nothing before the column, and Athena opens a parenthesised list of
// its own.
TEST(AlterTableActions, AddColumnIntroductionPerDialect) {
  // What comes before the column definition, which is the column writer's.
  struct Case {
    std::optional<D> dialect;
    bool continues, if_not_exists;
    // The expected start of the output, not all of it. An empty head means the column follows at
    // once.
    const char* head;
  };
  const Case cases[] = {
      {D::PostgreSQL, false, false, "ADD COLUMN "}, {D::PostgreSQL, true, false, "ADD COLUMN "},
      {D::TSQL, false, false, "ADD "},              {D::TSQL, true, true, "IF NOT EXISTS "},
      {D::Fabric, false, false, "ADD COLUMN "},     {D::Snowflake, false, false, "ADD "},
      {D::Snowflake, true, false, ""},              {D::Oracle, false, false, "ADD "},
      {D::Athena, true, false, "ADD COLUMNS ("},    {std::nullopt, false, true, "ADD COLUMN IF NOT EXISTS "},
  };
  for (const Case& c : cases) {
    A::AddColumn add;
    add.column = column_def("c", DataType(DataType::Int{}));
    add.if_not_exists = c.if_not_exists;
    GeneratorConfig cfg = config_of(c.dialect);
    // Again built by hand, since the text written so far is read from the generator itself and the
    // result of the call is ignored.
    Generator g = Generator::with_config(std::make_shared<const GeneratorConfig>(cfg));
    (void)g.generate_alter_table_action(AlterTableAction(std::move(add)), c.continues);
    // The column itself follows, once the column writer writes it.
    EXPECT_EQ(g.output_text().substr(0, std::string_view(c.head).size()), c.head);
    // After the head comes either nothing or the column name c. This catches surplus keywords that
    // the prefix check lets through: for Snowflake's "ADD ", an extra COLUMN would begin with a
    // capital C and fail. For the empty head, where the prefix check cannot fail, this is the only
    // real test.
    const std::string rest = g.output_text().substr(std::string_view(c.head).size());
    EXPECT_TRUE(rest.empty() || rest.front() == 'c') << g.output_text();
  }
}

TEST(AlterTableActions, ColumnActions) {
  struct Case {
    // A factory rather than a finished action, so the nodes are built only when the loop reaches
    // the case and each call gives a fresh one.
    std::function<AlterTableAction()> make;
    std::optional<D> dialect;
    const char* out;
  };
  // Sets type, collation and USING together, so each dialect's row shows which of them it keeps.
  // PostgreSQL, Redshift and T-SQL write all three, MySQL drops USING and quotes the collation,
  // and Hive keeps only the type and repeats the column name as the new name.
  auto set_type = [](bool use_modify = false) {
    C::SetDataType t;
    t.data_type = DataType(DataType::Int{});
    t.collate = "utf8_bin";
    // The USING expression goes through the same dialect as the action, so its type changes as
    // well: INT for PostgreSQL, INTEGER for Redshift and T-SQL.
    t.using_ = cast(col("c"), DataType(DataType::Int{}));
    return AlterTableAction(A::AlterColumn{ident("c"), C(std::move(t)), use_modify});
  };
  // MySQL writes MODIFY COLUMN for a type change even though use_modify is false there; for SET
  // DEFAULT the case sets the flag. In the Redshift case the quote inside the comment is escaped
  // with a backslash, not doubled.
  const Case cases[] = {
      {[] { return AlterTableAction(A::DropColumn{ident("c"), true, true}); }, std::nullopt,
       "DROP COLUMN IF EXISTS c CASCADE"},
      {[] { return AlterTableAction(A::RenameColumn{ident("a"), ident("b"), true}); }, std::nullopt,
       "RENAME COLUMN IF EXISTS a TO b"},
      {[=] { return set_type(); }, D::PostgreSQL,
       "ALTER COLUMN c SET DATA TYPE INT COLLATE utf8_bin USING CAST(c AS INT)"},
      {[=] { return set_type(); }, D::Redshift,
       "ALTER COLUMN c TYPE INTEGER COLLATE utf8_bin USING CAST(c AS INTEGER)"},
      {[=] { return set_type(); }, D::TSQL, "ALTER COLUMN c INTEGER COLLATE utf8_bin USING CAST(c AS INTEGER)"},
      {[=] { return set_type(); }, D::MySQL, "MODIFY COLUMN c INT COLLATE 'utf8_bin'"},
      {[=] { return set_type(); }, D::Hive, "CHANGE COLUMN c c INT"},
      {[] { return AlterTableAction(A::AlterColumn{ident("c"), C(C::SetDefault{num("0")}), true}); }, D::MySQL,
       "MODIFY COLUMN c SET DEFAULT 0"},
      // PostgreSQL has no MODIFY: the source's MODIFY becomes ALTER COLUMN.
      {[] { return AlterTableAction(A::AlterColumn{ident("c"), C(C::SetDefault{num("0")}), true}); }, D::PostgreSQL,
       "ALTER COLUMN c SET DEFAULT 0"},
      {[] { return AlterTableAction(A::AlterColumn{ident("c"), C(C::DropNotNull{}), false}); }, std::nullopt,
       "ALTER COLUMN c DROP NOT NULL"},
      {[] { return AlterTableAction(A::AlterColumn{ident("c"), C(C::Comment{"it's"}), false}); }, D::Redshift,
       "ALTER COLUMN c COMMENT 'it\\'s'"},
      {[] { return AlterTableAction(A::DropColumns{idents({"a", "b"})}); }, std::nullopt, "DROP COLUMNS (a, b)"},
      {[] { return AlterTableAction(A::DropColumns{}); }, std::nullopt, "DROP COLUMNS ()"},
  };
  for (const Case& c : cases) EXPECT_EQ(action_text(c.make(), c.dialect), c.out);
}

// Calls the column action writer directly, so the ALTER COLUMN c prefix that the enclosing action
// adds is absent. Lower case is used to show that each of these texts consists of keywords.
TEST(AlterTableActions, AlterColumnActionKinds) {
  const std::pair<C, const char*> cases[] = {
      {C(C::SetDefault{num("1")}), "set default 1"}, {C(C::DropDefault{}), "drop default"},
      {C(C::SetNotNull{}), "set not null"},          {C(C::DropNotNull{}), "drop not null"},
      {C(C::SetVisible{}), "set visible"},           {C(C::SetInvisible{}), "set invisible"},
  };
  for (const auto& c : cases) {
    const C& action = c.first;
    EXPECT_EQ(written(std::nullopt, [&action](Generator& g) { return g.generate_alter_column_action(action); },
                      false, false),
              c.second);
  }
  C::SetDataType t;
  t.data_type = DataType(DataType::Int{});
  // The collation has mixed case on purpose: it is a name, not a keyword, and must come out as
  // Latin1 while the words around it are lowered.
  t.collate = "Latin1";
  // The lambda moves t away, so it gives the expected text only the first time it is called.
  EXPECT_EQ(written(std::nullopt, [&](Generator& g) { return g.generate_alter_column_action(C(std::move(t))); },
                    false, false),
            "set data type int collate Latin1");
}

// Spark and Databricks split the change into separate forms, and only one is written. A new name
// wins and gives RENAME, without type or comment; with the name unchanged, a comment wins over a
// type; then comes the type alone; with neither, CHANGE COLUMN a a remains.
TEST(AlterTableActions, ChangeColumnPerDialect) {
  struct Case {
    const char* new_name;
    bool type, comment;
    std::optional<D> dialect;
    const char* out;
  };
  const Case cases[] = {
      {"b", true, true, D::Spark, "RENAME COLUMN a TO b"},
      {"a", true, true, D::Databricks, "ALTER COLUMN a COMMENT 'c'"},
      {"a", true, false, D::Spark, "ALTER COLUMN a TYPE INT"},
      {"a", false, false, D::Spark, "CHANGE COLUMN a a"},
      {"b", false, false, D::MySQL, "CHANGE a b CASCADE"},
      {"b", true, true, D::Hive, "CHANGE COLUMN a b INT COMMENT 'c' CASCADE"},
  };
  for (const Case& c : cases) {
    A::ChangeColumn ch;
    ch.old_name = ident("a");
    ch.new_name = ident(c.new_name);
    if (c.type) ch.data_type = DataType(DataType::Int{});
    if (c.comment) ch.comment = "c";
    // Set in every case, so the table also shows who writes it: MySQL and Hive end with CASCADE,
    // Spark and Databricks do not.
    ch.cascade = true;
    EXPECT_EQ(action_text(AlterTableAction(std::move(ch)), c.dialect), c.out);
  }
}

TEST(AlterTableActions, ConstraintIndexAndPartitionActions) {
  struct Case {
    std::function<AlterTableAction()> make;
    bool continues;
    const char* out;
  };
  // Turns plain string keys into identifiers. The pairs come in by value because their expressions
  // are moved out into the result.
  auto spec = [](std::vector<std::pair<std::string_view, Expression>> pairs) {
    std::vector<std::pair<Identifier, Expression>> out;
    for (auto& [k, v] : pairs) out.emplace_back(ident(k), std::move(v));
    return out;
  };
  // Makes a partition spec with a single pair, the only shape in which the special keys tested
  // below take effect. The pair is added with emplace_back so that the expression is moved; a
  // braced list would copy it.
  auto one = [spec](std::string_view key, Expression v) {
    std::vector<std::pair<std::string_view, Expression>> p;
    p.emplace_back(key, std::move(v));
    return spec(std::move(p));
  };
  // AddPartition writes its node as it is, so a bare p gives ADD p without the word PARTITION,
  // whereas ReplacePartition supplies that word itself.
  const Case cases[] = {
      {[] { return AlterTableAction(add_check("a")); }, false, "ADD CONSTRAINT a CHECK (x > 0)"},
      {[] { return AlterTableAction(add_check("a")); }, true, "CONSTRAINT a CHECK (x > 0)"},
      {[] { return AlterTableAction(A::DropForeignKey{ident("fk")}); }, false, "DROP FOREIGN KEY fk"},
      {[] { return AlterTableAction(A::AlterIndex{ident("i"), false}); }, false, "ALTER INDEX i INVISIBLE"},
      {[] { return AlterTableAction(A::Delete{gt(col("a"), num("1"))}); }, false, "DELETE WHERE a > 1"},
      {[] { return AlterTableAction(A::AddPartition{id_node("p"), true, str("s3://x")}); }, false,
       "ADD IF NOT EXISTS p LOCATION 's3://x'"},
      {[] { return AlterTableAction(A::AddPartition{id_node("p"), false, std::nullopt}); }, false, "ADD p"},
      {[] { return AlterTableAction(A::ReplacePartition{id_node("p"), table("src")}); }, false,
       "REPLACE PARTITION p FROM src"},
      {[=] {
         // DROP and IF EXISTS are written once for the whole action, while each spec gets its own
         // PARTITION(...), separated by commas.
         A::DropPartition d;
         d.if_exists = true;
         d.partitions.push_back(one("ds", str("a")));
         d.partitions.push_back(one("ds", str("b")));
         return AlterTableAction(std::move(d));
       },
       false, "DROP IF EXISTS PARTITION(ds = 'a'), PARTITION(ds = 'b')"},
      {[=] {
         // Keys with a special meaning when alone in a spec. ALL drops its value, so the 0 is not
         // seen, and it is matched by exact case: lower-case all is an ordinary column and gives
         // all = 0. ID writes its value without an equals sign, __expr__ writes the value alone,
         // and an empty spec leaves empty parentheses.
         A::DropPartition d;
         d.partitions.push_back(one("ALL", num("0")));
         d.partitions.push_back(one("all", num("0")));
         d.partitions.push_back(one("ID", str("x")));
         d.partitions.push_back(one("__expr__", col("p1")));
         d.partitions.emplace_back();
         return AlterTableAction(std::move(d));
       },
       false, "DROP PARTITION ALL, PARTITION(all = 0), PARTITION ID 'x', PARTITION p1, PARTITION()"},
      {[=] {
         // With a second pair present, ID loses its special meaning and is written as an ordinary
         // key, ID = 1.
         std::vector<std::pair<std::string_view, Expression>> two;
         two.emplace_back("ID", num("1"));
         two.emplace_back("b", num("2"));
         A::DropPartition d;
         d.partitions.push_back(spec(std::move(two)));
         return AlterTableAction(std::move(d));
       },
       false, "DROP PARTITION(ID = 1, b = 2)"},
  };
  for (const Case& c : cases) EXPECT_EQ(action_text(c.make(), std::nullopt, c.continues), c.out);
}

TEST(AlterTableActions, SettingActions) {
  struct Case {
    std::function<AlterTableAction()> make;
    std::optional<D> dialect;
    const char* out;
  };
  // The second key contains a blank and so is written as a quoted string, while a stays bare.
  // Trino and Hive differ in the introducing words and in the blanks around the equals sign.
  auto props = [] {
    A::SetProperty p;
    p.properties.emplace_back("a", num("1"));
    p.properties.emplace_back("two words", num("2"));
    return AlterTableAction(std::move(p));
  };
  // The four renames vary in two independent ways. PostgreSQL and Doris drop the schema s from the
  // new name, Snowflake and MySQL keep it; MySQL and Doris leave out TO.
  const Case cases[] = {
      {[] { return AlterTableAction(A::RenameTable{qualified_ref("s", "t2")}); }, D::PostgreSQL, "RENAME TO t2"},
      {[] { return AlterTableAction(A::RenameTable{qualified_ref("s", "t2")}); }, D::Snowflake, "RENAME TO s.t2"},
      {[] { return AlterTableAction(A::RenameTable{qualified_ref("s", "t2")}); }, D::MySQL, "RENAME s.t2"},
      {[] { return AlterTableAction(A::RenameTable{qualified_ref("s", "t2")}); }, D::Doris, "RENAME t2"},
      {[] { return AlterTableAction(A::SwapWith{table_ref("o")}); }, std::nullopt, "SWAP WITH o"},
      {props, D::Trino, "SET PROPERTIES a = 1, 'two words' = 2"},
      {props, D::Hive, "SET a=1, 'two words'=2"},
      {[] { return AlterTableAction(A::SetProperty{}); }, D::Presto, "SET PROPERTIES"},
      {[] { return AlterTableAction(A::UnsetProperty{{"a", "b"}}); }, std::nullopt, "UNSET a, b"},
      {[] { return AlterTableAction(A::UnsetProperty{}); }, std::nullopt, "UNSET"},
      {[] {
         A::SetTableProperties p;
         // Here the keys are expressions, so the quotes around k come from the string node and not
         // from a rule about the key's spelling.
         p.properties.emplace_back(str("k"), str("v"));
         return AlterTableAction(std::move(p));
       },
       std::nullopt, "SET TABLE PROPERTIES ('k' = 'v')"},
      {[] { return AlterTableAction(A::SetOptions{nodes(eq(id_node("a"), num("1")))}); }, std::nullopt,
       "SET (a = 1)"},
      {[] {
         A::SetTag t;
         t.expressions.emplace_back("tg", str("v"));
         return AlterTableAction(std::move(t));
       },
       std::nullopt, "SET TAG tg = 'v'"},
      {[] { return AlterTableAction(A::UnsetTag{{"a", "b"}}); }, std::nullopt, "UNSET TAG a, b"},
      {[] { return AlterTableAction(A::ClusterBy{}); }, std::nullopt, "CLUSTER BY ()"},
      {[] { return AlterTableAction(A::SetAttribute{"LOGGED"}); }, std::nullopt, "SET LOGGED"},
      {[] { return AlterTableAction(A::SetLocation{"s3://B/x"}); }, std::nullopt, "SET LOCATION 's3://B/x'"},
      {[] { return AlterTableAction(A::SetFileFormat{"PARQUET"}); }, std::nullopt, "SET FILE FORMAT PARQUET"},
      {[] { return AlterTableAction(A::SetStageFileFormat{}); }, std::nullopt, "SET STAGE_FILE_FORMAT = ()"},
      {[] {
         // The options are passed as a tuple, but inside the parentheses they are separated by
         // blanks, not by the commas a tuple normally gets.
         return AlterTableAction(
             A::SetStageCopyOptions{tuple(nodes(eq(id_node("a"), num("1")), eq(id_node("b"), num("2"))))});
       },
       std::nullopt, "SET STAGE_COPY_OPTIONS = (a = 1 b = 2)"},
      {[] { return AlterTableAction(A::AlterSortKey{"AUTO", {}, false}); }, std::nullopt, "ALTER SORTKEY AUTO"},
      {[] { return AlterTableAction(A::AlterSortKey{std::nullopt, nodes(col("a"), col("b")), true}); }, std::nullopt,
       "ALTER COMPOUND SORTKEY (a, b)"},
      {[] { return AlterTableAction(A::AlterSortKey{}); }, std::nullopt, "ALTER SORTKEY "},
      {[] { return AlterTableAction(A::AlterDistStyle{"KEY", ident("d")}); }, std::nullopt,
       "ALTER DISTSTYLE KEY DISTKEY d"},
      {[] { return AlterTableAction(A::Raw{"owner TO bob"}); }, std::nullopt, "owner TO bob"},
  };
  for (const Case& c : cases) EXPECT_EQ(action_text(c.make(), c.dialect), c.out);
  // The file format follows the keyword case, so PARQUET is lowered with the rest.
  EXPECT_EQ(action_text(AlterTableAction(A::SetFileFormat{"PARQUET"}), std::nullopt, false, false),
            "set file format parquet");
  // Raw text is written exactly as stored. Even OWNER TO, which looks like keywords, keeps its
  // capitals when lower case is asked for.
  EXPECT_EQ(action_text(AlterTableAction(A::Raw{"OWNER TO bob"}), std::nullopt, false, false), "OWNER TO bob");
}

// Unlike the actions of ALTER TABLE, those of an index follow one another with no comma between
// them.
TEST(AlterIndexStatement, ActionsJoinedByBlanks) {
  AlterIndex a;
  a.name = ident("ix");
  a.actions = {AlterIndexAction(AlterIndexAction::Rename{ident("j")}),
               AlterIndexAction(AlterIndexAction::SetTablespace{ident("ts")}),
               AlterIndexAction(AlterIndexAction::Visible{false})};
  const Expression e = Expression::make<Kind::AlterIndex>(std::move(a));
  EXPECT_EQ(gen(e), "ALTER INDEX ix RENAME TO j SET TABLESPACE ts INVISIBLE");
  EXPECT_EQ(gen_with(e, lower_case(std::nullopt)), "alter index ix rename to j set tablespace ts invisible");
  // Without actions the statement ends after the table. The ON clause appears only when a table is
  // set, which is why the statement above has none.
  AlterIndex bare;
  bare.name = ident("ix");
  bare.table = table_ref("t");
  EXPECT_EQ(gen(Expression::make<Kind::AlterIndex>(std::move(bare))), "ALTER INDEX ix ON t");
}

}  // namespace
}  // namespace vernatic::gentest
