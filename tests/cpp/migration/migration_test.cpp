/*
 * Runs migration scripts through analyze_migration and checks the risk, operation, advice and undo
 * SQL that come back. Cases come from a fixture file, which check_migration interprets line by
 * line, and from tables written out here. The schema passed in matters twice: its dialect decides
 * how the script is parsed, and its column types are what a type change is rated against. The
 * remaining tests call the type text helpers directly or push long, deeply nested or oddly quoted
 * input through the same entry point.
 */
#include "engine/migration/migration.hpp"

#include <gtest/gtest.h>

#include "../rules/fixture.hpp"
#include "engine/common/json_writer.hpp"
#include "engine/gsp/dialect.hpp"

namespace quorlane::migration {
namespace {

using rule_fixtures::fixture_schema;
using rule_fixtures::head_options;

// The result is compared as a whole string with a fixture line, so the separators and the "-" for
// a missing rollback are part of the fixture format. A parse error, for instance, ends in "| PARSE
// ERROR | -".
std::string finding_line(const MigrationFinding& f) {
  return std::string(risk_name(f.risk)) + " | " + f.operation + " | " + f.rollback_sql.value_or("-");
}

// Expectation lines are read in order. A line without a known prefix is a finding, and message and
// mitigation lines belong to the finding listed just before them, so reordering a case's lines
// changes what they check.
void check_migration(const rule_fixtures::FixtureCase& fc) {
  SCOPED_TRACE("analyze_migration.cases:" + std::to_string(fc.line) + ": " + fc.sql);
  const auto result = analyze_migration(fc.sql, fixture_schema(head_options(fc.head).at("schema")));
  EXPECT_EQ(result.sql, fc.sql);
  std::vector<std::string> got, want, script;
  for (const MigrationFinding& f : result.findings) got.push_back(finding_line(f));
  bool script_checked = false;
  for (const std::string& e : fc.expect) {
    const std::size_t at = want.size();
    // After two finding lines, at is 2 and last points to findings[1]. It is null when no finding
    // has been listed yet or fewer came back than listed; the ASSERTs below then end the case
    // instead of reading past the vector.
    const MigrationFinding* last = at > 0 && at <= result.findings.size() ? &result.findings[at - 1] : nullptr;
    if (e.rfind("message: ", 0) == 0) {
      ASSERT_TRUE(last) << e;
      // Each substr offset is the length of its prefix, 9 for "message: ", and has to change along
      // with it.
      EXPECT_EQ(last->message, e.substr(9));
    } else if (e.rfind("mitigation: ", 0) == 0) {
      ASSERT_TRUE(last) << e;
      EXPECT_EQ(last->mitigation.value_or("-"), e.substr(12));
    } else if (e.rfind("overall: ", 0) == 0) {
      EXPECT_EQ(std::string(risk_name(result.overall_risk)) + (result.safe ? " safe" : " unsafe"), e.substr(9));
    } else if (e.rfind("script: ", 0) == 0) {
      script_checked = true;
      // "script: -" still marks the script as checked but adds no line, which makes the comparison
      // below expect no rollback at all.
      if (e != "script: -") script.push_back(e.substr(8));
    } else if (e != "none") {
      // "none" is not added, so want stays empty and the case demands that there are no findings.
      want.push_back(e);
    }
  }
  // Whole lists are compared, so a missing, extra or reordered finding fails the case.
  EXPECT_EQ(got, want);
  // A case without script lines says nothing about the combined rollback.
  if (script_checked) {
    std::string joined;
    for (const std::string& s : script) joined += (joined.empty() ? "" : "\n") + s;
    EXPECT_EQ(result.rollback_sql.value_or("-"), script.empty() ? "-" : joined);
  }
}

TEST(Migration, FixtureCases) {
  static const cases::Ops ops({rule_fixtures::fixture_op("analyze_migration", check_migration)});
  // The count has to be above zero, or a fixture file with no cases in it would pass.
  EXPECT_GT(rule_fixtures::run_fixture(std::string(QL_TEST_DATA_DIR) + "/analyze_migration.cases", ops), 0u);
}

TEST(Migration, ParseErrorIsOneDestructiveFinding) {
  const auto result = analyze_migration("CREATE TABLE (", fixture_schema("pg"));
  // Stops here unless there is exactly one finding, because the next line indexes it.
  ASSERT_EQ(result.findings.size(), 1u);
  const MigrationFinding& f = result.findings[0];
  EXPECT_EQ(f.risk, RiskLevel::Destructive);
  EXPECT_EQ(f.operation, "PARSE ERROR");
  // Just the prefix is fixed; the parser's own wording after it may vary and is printed on
  // failure.
  EXPECT_EQ(f.message.rfind("Failed to parse migration SQL: sql parser error: ", 0), 0u) << f.message;
  EXPECT_EQ(f.mitigation, "Fix the SQL syntax before analyzing");
  EXPECT_FALSE(f.rollback_sql);
  EXPECT_FALSE(result.safe);
  EXPECT_FALSE(result.rollback_sql);
  // Absent optional keys are left out of the record.
  const auto json = record::to_json(result);
  EXPECT_FALSE(json.contains("rollback_sql"));
  EXPECT_FALSE(json["findings"][0].contains("rollback_sql"));
  EXPECT_EQ(json["overall_risk"], "destructive");
}

// The schema's dialect decides how the script is read.
TEST(Migration, DialectOfTheSchema) {
  EXPECT_EQ(gsp::dialect_for_migration(SqlDialect::Databricks), gsp::Dialect::Hive);
  EXPECT_EQ(gsp::dialect_for_migration(SqlDialect::Fabric), gsp::Dialect::MsSql);
  EXPECT_EQ(gsp::dialect_for_migration(SqlDialect::Materialize), gsp::Dialect::PostgreSql);
  EXPECT_EQ(gsp::dialect_for_migration(SqlDialect::ClickHouse), gsp::Dialect::ClickHouse);
  EXPECT_EQ(gsp::dialect_for_migration(SqlDialect::SingleStore), gsp::Dialect::Generic);
  // Backticks quote names in MySQL but not in PostgreSQL, so the same text is a column drop under
  // one schema and a parse error under the other.
  const std::string backticks = "ALTER TABLE `t` DROP COLUMN `qty`";
  EXPECT_EQ(analyze_migration(backticks, fixture_schema("my")).findings.at(0).operation, "DROP COLUMN t.qty");
  EXPECT_EQ(analyze_migration(backticks, fixture_schema("pg")).findings.at(0).operation, "PARSE ERROR");
}

schema::SchemaDefinition one_column(std::string type) {
  schema::SchemaDefinition s;
  s.dialect = SqlDialect::Postgres;
  schema::ColumnDef c;
  // Upper case on purpose for the lookup: the type change test alters c, and its ratings depend on
  // this column being found all the same.
  c.name = "C";
  c.type = std::move(type);
  s.tables["t"].columns.push_back(c);
  return s;
}

TEST(Migration, TypeChangeRatings) {
  struct Row {
    std::string_view from;  // empty: the schema does not know the column
    std::string_view to;
    RiskLevel risk;
  };
  using R = RiskLevel;
  // A rating weighs what the new type can hold. DECIMAL(10,2) to DECIMAL(12,2) only gains digits;
  // to DECIMAL(10,4) it keeps 6 digits before the point instead of 8, and a bare DECIMAL has scale
  // 0, so both are dangerous. A VARCHAR without a length counts as unbounded. For an unknown
  // column the target type alone decides.
  const Row rows[] = {
      {"INT", "BIGINT", R::Safe},
      {"INT", "SMALLINT", R::Dangerous},
      {"INT", "INT", R::Caution},
      {"INT", "INT UNSIGNED", R::Caution},
      {"VARCHAR(100)", "VARCHAR(50)", R::Dangerous},
      {"VARCHAR(50)", "VARCHAR(100)", R::Caution},
      {"VARCHAR(50)", "TEXT", R::Safe},
      {"TEXT", "VARCHAR(255)", R::Dangerous},
      {"VARCHAR", "VARCHAR(10)", R::Dangerous},
      {"VARCHAR(MAX)", "VARCHAR(10)", R::Dangerous},
      {"VARCHAR(10)", "VARCHAR(MAX)", R::Caution},
      {"varchar( +20 )", "CHAR(20)", R::Caution},
      {"INT", "VARCHAR(5)", R::Caution},
      {"DECIMAL(10,2)", "DECIMAL(12,2)", R::Safe},
      {"DECIMAL(10,2)", "DECIMAL(10,4)", R::Dangerous},
      {"DECIMAL(10,2)", "DECIMAL(10,1)", R::Dangerous},
      {"DECIMAL(10,2)", "DECIMAL", R::Dangerous},
      {"DECIMAL(10,2)", "INT", R::Dangerous},
      {"DECIMAL(10,2)", "FLOAT", R::Caution},
      {"DECIMAL(5,2)", "NUMERIC(5,2)", R::Safe},
      {"DECIMAL(10,0)", "BIGINT", R::Safe},
      {"DECIMAL(10,0)", "SMALLINT", R::Dangerous},
      {"NUMERIC", "NUMERIC(10,2)", R::Caution},
      {"DEC(x,2)", "DECIMAL(12,2)", R::Caution},
      {"DATE", "VARCHAR(20)", R::Dangerous},
      {"BOOLEAN", "TEXT", R::Dangerous},
      {"INT", "DATE", R::Dangerous},
      {"DATE", "NVARCHAR(20)", R::Caution},
      {"BOOLEAN", "BOOLEAN", R::Dangerous},
      {"INT", "BOOLEAN", R::Dangerous},
      {"JSON", "INT", R::Caution},
      {"DATE", "TIMESTAMP", R::Caution},
      // Conversions that drop part of every value, whatever the table above says.
      {"TIMESTAMP", "DATE", R::Dangerous},
      {"TIMESTAMP", "TIME", R::Dangerous},
      {"DATETIME(3)", "DATE", R::Dangerous},
      {"DOUBLE PRECISION", "INT", R::Dangerous},
      {"REAL", "BIGINT", R::Dangerous},
      {"BIGINT", "INT", R::Dangerous},
      {"BIGINT", "INTEGER", R::Dangerous},
      {"INT", "MEDIUMINT", R::Dangerous},
      {"SMALLINT", "INT", R::Caution},
      {"", "BIGINT", R::Safe},
      {"", "SMALLINT", R::Dangerous},
      {"", "VARCHAR(10)", R::Caution},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.from) + " -> " + std::string(r.to));
    const auto schema = r.from.empty() ? one_column("INT") : one_column(std::string(r.from));
    // With no old type the statement alters a column called other, which the schema lacks; the INT
    // given to C above is then never consulted.
    const std::string column = r.from.empty() ? "other" : "c";
    const auto result = analyze_migration("ALTER TABLE t ALTER COLUMN " + column + " TYPE " + std::string(r.to), schema);
    ASSERT_EQ(result.findings.size(), 1u);
    EXPECT_EQ(risk_name(result.findings[0].risk), risk_name(r.risk));
  }
}

// decimal_scale tells two cases apart: a decimal type whose scale is absent or unreadable gives 0,
// while a type that is not a decimal gives nullopt, even with two arguments as in VARCHAR(10,2).
TEST(Migration, TypeTextHelpers) {
  EXPECT_EQ(decimal_scale("DECIMAL(10,2)"), 2u);
  EXPECT_EQ(decimal_scale("numeric( 12 , 3 )"), 3u);
  EXPECT_EQ(decimal_scale("DEC(5)"), 0u);
  EXPECT_EQ(decimal_scale("DECIMAL"), 0u);
  EXPECT_EQ(decimal_scale("DECIMAL(10,x)"), 0u);
  EXPECT_EQ(decimal_scale("INT"), std::nullopt);
  EXPECT_EQ(decimal_scale("VARCHAR(10,2)"), std::nullopt);
  EXPECT_EQ(type_family("boolean"), TypeFamily::Boolean);
  EXPECT_EQ(type_family("TIMESTAMPTZ"), TypeFamily::Temporal);
  EXPECT_EQ(type_family("time"), TypeFamily::Temporal);
  EXPECT_EQ(type_family("bigserial"), TypeFamily::Numeric);
  EXPECT_EQ(type_family("character varying"), TypeFamily::String);
  EXPECT_EQ(type_family("uuid"), TypeFamily::Other);
}

TEST(Migration, LongScriptsAndDeepInput) {
  std::string sql;
  for (int i = 0; i < 5000; ++i) sql += "ALTER TABLE t ADD COLUMN c" + std::to_string(i) + " INT;";
  const auto result = analyze_migration(sql, fixture_schema("pg"));
  EXPECT_EQ(result.findings.size(), 5000u);
  // Undo statements run in reverse, so the script opens with the last column added, c4999; 30
  // characters cut that name to c499.
  EXPECT_EQ(result.rollback_sql->substr(0, 30), "ALTER TABLE t DROP COLUMN c499");
  // Nesting of 5000 parentheses has to come back as an ordinary parse error finding.
  const auto deep = analyze_migration("ALTER TABLE t ADD CHECK " + std::string(5000, '(') + "1" +
                                          std::string(5000, ')'),
                                      fixture_schema("pg"));
  EXPECT_EQ(deep.findings.at(0).operation, "PARSE ERROR");
}

// An undo line kept as a comment stays one on every line: a quoted name holding a line break (a
// lone carriage return ends a line comment too for some engines) would otherwise end the comment
// and run the rest of the line as SQL.
TEST(Migration, CommentedUndoLinesCommentEveryLine) {
  struct Case {
    std::string_view sql;
    int lines;
  };
  for (const Case& c : {Case{"ALTER TABLE \"a\nDROP TABLE x; --\" ALTER COLUMN c TYPE BIGINT", 2},
                        Case{"ALTER TABLE \"a\rDROP TABLE x; --\" ALTER COLUMN c TYPE BIGINT", 2},
                        Case{"DROP TABLE \"a\r\nDROP TABLE x\"", 2},
                        Case{"DROP INDEX \"i\r\rDELETE FROM t\"", 5}}) {
    SCOPED_TRACE(c.sql);
    const auto result = analyze_migration(c.sql, fixture_schema("pg"));
    ASSERT_TRUE(result.rollback_sql);
    std::string_view rest = *result.rollback_sql;
    int lines = 0;
    while (!rest.empty()) {
      // On the last line no break is found and end is npos, so substr takes all that remains.
      const std::size_t end = rest.find_first_of("\r\n");
      const std::string_view line = rest.substr(0, end);
      rest.remove_prefix(std::min(rest.size(), line.size() + (rest.substr(line.size(), 2) == "\r\n" ? 2 : 1)));
      ++lines;
      // An empty line between two breaks fails as well, because it lacks the comment mark.
      EXPECT_EQ(line.rfind("--", 0), 0u) << *result.rollback_sql;
    }
    // The count shows that the line breaks are still in the output, so the check above really
    // covered more than one line.
    EXPECT_EQ(lines, c.lines) << *result.rollback_sql;
  }
}

}  // namespace
}  // namespace quorlane::migration
