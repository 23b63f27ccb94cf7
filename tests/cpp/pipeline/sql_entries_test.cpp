// The binding-neutral transpile and format_sql entries: name checks first, then the record.
#include <gtest/gtest.h>

#include "bindings_common/entries.hpp"
#include "engine/common/json_writer.hpp"

namespace quorlane::bindings {
namespace {

// A failed result carries the refusal itself, so the tests look at its kind and the start of its
// message.
TEST(SqlEntries, UnknownDialectNamesAreRefusedBeforeAnyWork) {
  auto t = transpile("SELECT 1", "nope", "postgres");
  ASSERT_FALSE(t);
  EXPECT_EQ(t.error().kind, BindingError::Kind::InvalidInput);
  // rfind with position 0 can match only at the start, so 0 means the message begins with this
  // prefix; the list of names after it is left open.
  EXPECT_EQ(t.error().message.rfind("unknown dialect 'nope'. Supported: ", 0), 0u);
  // The source name is good here, so the refusal has to come from the target name.
  auto t2 = transpile("SELECT 1", "postgres", "bad");
  ASSERT_FALSE(t2);
  EXPECT_EQ(t2.error().message.rfind("unknown dialect 'bad'", 0), 0u);
  auto f = format_sql("SELECT 1", "snow");
  ASSERT_FALSE(f);
  EXPECT_EQ(f.error().kind, BindingError::Kind::InvalidInput);
}

// The outer result fails only for bad names here. SQL that cannot be read, like this unclosed
// quote, still gives a record, with success false and error set.
TEST(SqlEntries, RecordsComeBackAsValuesAlsoWhenTheEngineFails) {
  auto t = transpile("SELECT 'x", "PostgreSQL", "mssql");
  ASSERT_TRUE(t);
  // The record holds the engine's own name, not the caller's spelling: "PostgreSQL" becomes
  // postgres and "mssql" becomes tsql.
  EXPECT_EQ(t->source_dialect, "postgres");
  EXPECT_EQ(t->target_dialect, "tsql");
  EXPECT_FALSE(t->success);
  EXPECT_TRUE(t->error);
  auto f = format_sql("", "duckdb");
  ASSERT_TRUE(f);
  EXPECT_EQ(record::to_json(*f),
            Json::parse(R"({"original_sql":"","formatted_sql":"","dialect":"duckdb","success":true})"));
}

// The accepted spellings: every engine name and three aliases; analyze_tags takes 17 of the
// dialects (with the same aliases) and gives the SQL engine's id.
TEST(SqlEntries, DialectSpellings) {
  std::size_t accepted = 0;
  for (const auto& [spelling, d] : kSqlDialectSpellings) {
    auto parsed = parse_dialect(spelling);
    ASSERT_TRUE(parsed) << spelling;
    EXPECT_EQ(*parsed, d);
    ++accepted;
  }
  // A spelling added to the table or taken from it must change this count too.
  EXPECT_EQ(accepted, 37u);
  EXPECT_EQ(*parse_dialect("SQLServer"), SqlDialect::TSql);
  EXPECT_EQ(*parse_dialect("PostgreSQL"), SqlDialect::Postgres);

  // Twenty spellings: the 17 dialects plus postgresql, mssql and sqlserver.
  const char* tags[] = {"generic", "postgres", "postgresql", "mysql", "bigquery", "snowflake", "duckdb",
                        "sqlite", "hive", "spark", "trino", "presto", "redshift", "tsql", "mssql", "sqlserver",
                        "oracle", "clickhouse", "databricks", "athena"};
  for (const char* t : tags) {
    auto parsed = parse_tag_dialect(t);
    ASSERT_TRUE(parsed) << t;
    // The expected id goes through parse_dialect, so both parsers must agree; each tag must also
    // be a spelling parse_dialect accepts, since its result is dereferenced unchecked.
    EXPECT_EQ(*parsed, to_dialect_type(*parse_dialect(t))) << t;
  }
  for (const char* refused : {"doris", "fabric", "teradata", "cockroachdb"})
    EXPECT_FALSE(parse_tag_dialect(refused)) << refused;
}

}  // namespace
}  // namespace quorlane::bindings
