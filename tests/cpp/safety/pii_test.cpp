/*
 * Checks how columns are classified from their names, which masking SQL is suggested for each, and
 * whether an expression in a query is recognised as such a mask. Schemas are built in place and
 * given to classify_pii, whose records are compared as exact JSON text, so key order and number
 * format count too. The masking templates are then asked for directly by category, column name and
 * dialect, and hand-written variants of them are given to is_masking_expression. The tests share
 * no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/common/json_writer.hpp"
#include "engine/safety/pii.hpp"

namespace quorlane::safety {
namespace {

TEST(Pii, EmptySchemaAndRecordForm) {
  schema::SchemaDefinition s;
  EXPECT_EQ(record::to_json(classify_pii(s)).dump(),
            R"({"columns":[],"pii_count":0,"risk_level":"None","total_columns":0})");
  // Snowflake stores a lower-case name only quoted: its mask names it so.
  s.dialect = SqlDialect::Snowflake;
  // Both columns are reported in this order: index 0 matches by its name, index 1 matches nothing
  // and still gets a record.
  s.tables["t"].columns = {{.name = "api_key"}, {.name = "note"}};
  const auto r = classify_pii(s);
  // The raw string needs the delimiter j because the JSON itself holds a closing parenthesis
  // followed by a quote, which would end the plain form early.
  EXPECT_EQ(record::to_json(r.columns[0]).dump(),
            R"j({"classification":{"Custom":"credential"},"column":"api_key","confidence":0.95,)j"
            R"j("detection_method":"name_pattern","suggested_masking":"SHA2(\"api_key\")","table":"t"})j");
  EXPECT_EQ(record::to_json(r.columns[1]).dump(),
            R"({"classification":"None","column":"note","confidence":0.0,"detection_method":"none",)"
            R"("suggested_masking":null,"table":"t"})");
}

// Every dialect with templates, every category: the column name fills each placeholder and
// nothing else of the template changes.
TEST(Pii, MaskingCoversEveryDialectAndCategory) {
  const SqlDialect with_templates[] = {SqlDialect::Snowflake, SqlDialect::Postgres, SqlDialect::BigQuery,
                                       SqlDialect::Databricks, SqlDialect::Spark, SqlDialect::MySql,
                                       SqlDialect::Redshift};
  const PiiCategory categories[] = {PiiCategory::Email, PiiCategory::Phone, PiiCategory::SSN,
                                    PiiCategory::Name, PiiCategory::Address, PiiCategory::Financial,
                                    PiiCategory::Health, PiiCategory::DateOfBirth, PiiCategory::IPAddress};
  for (SqlDialect d : with_templates)
    for (PiiCategory c : categories) {
      const auto m = masking_expression({c, {}}, "C\"x", d);
      ASSERT_TRUE(m);
      // This constant is the fallback for a dialect without templates, as TSql gets below; here it
      // would mean that the pair has no template.
      EXPECT_NE(*m, "'***MASKED***'") << sql_dialect_name(d);
      EXPECT_EQ(m->find("{}"), std::string::npos);
      // For these two the whole value is replaced, so the mask does not name the column.
      if (c == PiiCategory::Address || c == PiiCategory::Health) {
        EXPECT_EQ(*m, "'***REDACTED***'");
      }
    }
  EXPECT_EQ(*masking_expression({PiiCategory::Custom, "passport"}, "p", SqlDialect::Postgres),
            *masking_expression({PiiCategory::Email, {}}, "p", SqlDialect::Postgres));
  EXPECT_EQ(*masking_expression({PiiCategory::Health, {}}, "p", SqlDialect::TSql), "'***MASKED***'");
  EXPECT_FALSE(masking_expression({}, "p", SqlDialect::Postgres));
  EXPECT_EQ(*masking_expression({PiiCategory::IPAddress, {}}, "ip", SqlDialect::Redshift),
            "REGEXP_REPLACE(ip::VARCHAR, '\\\\d', '*')");
  // A name the dialect cannot take bare is quoted as its names are.
  EXPECT_EQ(*masking_expression({PiiCategory::Name, {}}, "first name", SqlDialect::Postgres),
            "left(\"first name\"::text, 1) || '***'");
  // The backtick inside the name is doubled, or it would end the quoted name early.
  EXPECT_EQ(*masking_expression({PiiCategory::Name, {}}, "a`b", SqlDialect::MySql), "CONCAT(LEFT(`a``b`, 1), '***')");
}

// The module's own masks, however the query writes the column, and only they.
TEST(Pii, OwnMasksAreRecognised) {
  struct Case {
    std::string expression, column;
    SqlDialect dialect;
    bool masked;
  };
  // The false rows lack the constant prefix, mask another column, keep 5 characters instead of 4,
  // or hold no mask at all.
  const std::vector<Case> cases = {
      {"'***-**-' || right(ssn::text, 4)", "ssn", SqlDialect::Postgres, true},
      {"'***-**-' || RIGHT(p.\"ssn\"::TEXT, 4)", "ssn", SqlDialect::Postgres, true},
      {"CONCAT('***-**-', RIGHT(t.ssn, 4))", "ssn", SqlDialect::MySql, true},
      {"CONCAT('***-**-', RIGHT(ssn, 4))", "ssn", SqlDialect::Postgres, true},  // another dialect's template
      {"regexp_replace(phone::text, '.', '*', 'g')", "phone", SqlDialect::Postgres, true},
      {"'***MASKED***'", "x", SqlDialect::Generic, true},
      {"right(ssn::text, 4)", "ssn", SqlDialect::Postgres, false},
      {"'***-**-' || right(other::text, 4)", "ssn", SqlDialect::Postgres, false},
      {"'***-**-' || right(ssn::text, 5)", "ssn", SqlDialect::Postgres, false},
      {"ssn", "ssn", SqlDialect::Postgres, false},
      {"", "ssn", SqlDialect::Postgres, false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_masking_expression(c.expression, c.column, c.dialect), c.masked) << c.expression;
}

TEST(Pii, CredentialNames) {
  EXPECT_TRUE(is_credential_name("password_hash"));
  // Letter case is not folded here, so a caller with mixed-case names has to lower them first.
  EXPECT_FALSE(is_credential_name("Password"));
  EXPECT_FALSE(is_credential_name("passport"));
}

}  // namespace
}  // namespace quorlane::safety
