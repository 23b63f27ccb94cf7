// The pass driver's tables: every step of every sequence names a pass, the sequences have
// the lengths and dispatch the dialects run, second names reach the same pass, and a run
// of passes that change nothing gives the text back unchanged.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <thread>

#include "engine/textnorm/driver.hpp"

namespace {

namespace tn = quorlane::textnorm;
using quorlane::SqlDialect;
using tn::SequenceId;

TEST(PassTable, EveryStepNamesAPass) {
  EXPECT_EQ(tn::unresolved_step_names(), std::vector<std::string>{});
}

TEST(PassTable, NamesAreUniqueAndKebabCase) {
  std::set<std::string_view> names;
  for (const tn::PassInfo& p : tn::pass_registry()) {
    EXPECT_TRUE(names.insert(p.name).second) << p.name;
    EXPECT_EQ(p.name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-"), std::string_view::npos) << p.name;
    EXPECT_EQ(tn::pass_from_name(p.name), p.id) << p.name;
    if (p.pending()) {
      EXPECT_TRUE(p.issue == 50 || p.issue == 51) << p.name;
    }
  }
}

TEST(PassTable, SequenceLengths) {
  struct Row {
    SequenceId seq;
    std::size_t steps;
  };
  // The six lists of the table make 256 steps; the fixed sequences follow them.
  const Row rows[] = {
      {SequenceId::Snowflake, 32}, {SequenceId::Postgres, 20},   {SequenceId::BigQuery, 67},
      {SequenceId::DuckDb, 24},    {SequenceId::Generic, 84},    {SequenceId::TSql, 27},
      {SequenceId::Databricks, 15}, {SequenceId::Spark, 17},     {SequenceId::Hive, 7},
      {SequenceId::ClickHouse, 13}, {SequenceId::Exasol, 8},     {SequenceId::MySql, 9},
      {SequenceId::Oracle, 14},    {SequenceId::Redshift, 19},   {SequenceId::Sqlite, 6},
      {SequenceId::Teradata, 4},   {SequenceId::Materialize, 1}, {SequenceId::Tableau, 2},
      {SequenceId::None, 0},
  };
  for (const Row& r : rows) EXPECT_EQ(tn::sequence_step_names(r.seq).size(), r.steps) << tn::sequence_name(r.seq);
}

TEST(PassTable, DialectDispatch) {
  struct Row {
    SqlDialect dialect;
    SequenceId seq;
  };
  using D = SqlDialect;
  const Row rows[] = {
      {D::Generic, SequenceId::Generic},   {D::Athena, SequenceId::Generic},    {D::DataFusion, SequenceId::Generic},
      {D::Trino, SequenceId::Generic},     {D::Snowflake, SequenceId::Snowflake}, {D::Postgres, SequenceId::Postgres},
      {D::BigQuery, SequenceId::BigQuery}, {D::DuckDb, SequenceId::DuckDb},     {D::TSql, SequenceId::TSql},
      {D::Databricks, SequenceId::Databricks}, {D::Spark, SequenceId::Spark},   {D::Hive, SequenceId::Hive},
      {D::ClickHouse, SequenceId::ClickHouse}, {D::Exasol, SequenceId::Exasol}, {D::MySql, SequenceId::MySql},
      {D::Oracle, SequenceId::Oracle},     {D::Redshift, SequenceId::Redshift}, {D::Sqlite, SequenceId::Sqlite},
      {D::Teradata, SequenceId::Teradata}, {D::Materialize, SequenceId::Materialize}, {D::Fabric, SequenceId::TSql},
      {D::Tableau, SequenceId::Tableau},
  };
  std::set<SqlDialect> listed;
  for (const Row& r : rows) {
    EXPECT_EQ(tn::sequence_for(r.dialect), r.seq) << quorlane::sql_dialect_name(r.dialect);
    listed.insert(r.dialect);
  }
  for (std::size_t i = 0; i < quorlane::kSqlDialectNames.size(); ++i) {
    const auto d = static_cast<SqlDialect>(i);
    if (!listed.count(d)) {
      EXPECT_EQ(tn::sequence_for(d), SequenceId::None) << quorlane::kSqlDialectNames[i];
    }
  }
}

// The sequences were written down twice with different names for the same slots; both
// names run one pass.
TEST(PassTable, SecondNamesReachTheSamePass) {
  const std::pair<const char*, const char*> pairs[] = {
      {"strip-numeric-suffixes-2", "strip-string-literal-prefixes"},
      {"rewrite-spark-values-and-sort-clauses", "replace-values-sources"},
      {"rewrite-cast-as-for", "unwrap-parenthesised-aliases"},
      {"strip-time-travel-clauses", "strip-time-travel-suffixes"},
      {"strip-transform-using-tail", "strip-transform-using-clause"},
      {"rewrite-hive-sort-by", "strip-sort-cluster-distribute-by"},
      {"strip-lateral", "strip-relation-column-alias-lists"},
      {"rewrite-hive-grouping-sets", "strip-hive-grouping-sets"},
      {"add-generated-aliases", "collapse-generator-alias-lists"},
  };
  for (const auto& [a, b] : pairs) {
    ASSERT_TRUE(tn::pass_from_name(a)) << a;
    EXPECT_EQ(tn::pass_from_name(a), tn::pass_from_name(b)) << a << " / " << b;
  }
  EXPECT_FALSE(tn::pass_from_name("no-such-pass"));
}

TEST(Driver, UnchangedDialectsAndEmptyText) {
  const std::string text = "SELECT TOP 5 a FROM t -- x\n";
  EXPECT_EQ(tn::run_dialect_passes(text, SqlDialect::Presto), text);
  for (std::size_t i = 0; i < quorlane::kSqlDialectNames.size(); ++i)
    EXPECT_EQ(tn::run_dialect_passes("", static_cast<SqlDialect>(i)), "") << quorlane::kSqlDialectNames[i];
}

// Run alone by a ctest entry with QUORLANE_TEXTNORM_PRINT_BEFORE and _AFTER set.
TEST(PrintHooks, BeforeAndAfterAPass) {
  if (!std::getenv("QUORLANE_TEXTNORM_PRINT_AFTER")) GTEST_SKIP() << "run with the print hooks set";
  EXPECT_EQ(tn::run_pass(*tn::pass_from_name("redshift-token-rewrite"), "SELECT 1 MINUS SELECT 2"),
            "SELECT 1 EXCEPT SELECT 2");
}

}  // namespace

// The driver lends each thread's reading of the text from one run to the next: a run must
// give what it gives on a thread of its own, whether the run before kept that memory (a short
// text) or gave it back (a text past the keep limit), and whatever the order of lexicons.
TEST(Driver, RunsDoNotShareWhatTheyRead) {
  const std::string small = "SELECT a FROM t WHERE b ISNULL AND c = 'it\\'s' -- ISNULL";
  std::string huge;
  while (huge.size() <= (std::size_t{17} << 20)) huge += "SELECT x FROM u WHERE y NOTNULL;\n";
  const struct {
    std::string_view name;
    const std::string& text;
    SequenceId seq;
  } runs[] = {
      {"short", small, SequenceId::Postgres},           {"long", huge, SequenceId::Postgres},
      {"short after long", small, SequenceId::Postgres}, {"other lexicon", small, SequenceId::MySql},
      {"short again", small, SequenceId::Postgres},     {"long other lexicon", huge, SequenceId::MySql},
      {"other lexicon after long", small, SequenceId::MySql},
  };
  for (const auto& r : runs) {
    SCOPED_TRACE(r.name);
    std::string alone;
    std::thread([&] { alone = tn::run_sequence(r.text, r.seq); }).join();
    EXPECT_EQ(tn::run_sequence(r.text, r.seq), alone);
  }
  EXPECT_EQ(tn::run_sequence(small, SequenceId::Postgres), "SELECT a FROM t WHERE b IS NULL AND c = 'it\\'s' -- ISNULL");
}
