// The class of a declared type, as each dialect's DDL spells its types.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "engine/schema/type_class.hpp"

namespace qs = quorlane::schema;
using quorlane::SqlDialect;
using TC = qs::TypeClass;

// Both loops make the same type_class call. Rows in `common` are checked under six dialects, and
// rows in `own` only under the dialect they name. BigQuery and TSql are not among the six, so a
// row in `common` says nothing about them.
TEST(TypeClass, DeclaredTypesByDialect) {
  struct Row {
    std::string_view type;
    TC cls;
  };
  // Spellings every DDL dialect below reads alike.
  const Row common[] = {
      {"INT", TC::Integer},          {"integer", TC::Integer},        {"BIGINT", TC::Integer},
      {"SMALLINT", TC::Integer},     {"DECIMAL(10,2)", TC::Decimal},  {"numeric", TC::Decimal},
      {"REAL", TC::Float},           {"DOUBLE PRECISION", TC::Float}, {"FLOAT", TC::Float},
      {"TEXT", TC::String},          {"VARCHAR(20)", TC::String},     {"CHAR(3)", TC::String},
      {"DATE", TC::Date},            {"TIMESTAMP", TC::Timestamp},    {"BOOLEAN", TC::Boolean},
      {"TIME", TC::Time},            {"BLOB", TC::Other},             {"", TC::Other},
      {"not a type (", TC::Other},
  };
  // The 19 common rows under 6 dialects give 114 checks. The empty string and the unbalanced `not
  // a type (` are among them: text that names no type has to come back as Other.
  for (const SqlDialect d : {SqlDialect::Postgres, SqlDialect::MySql, SqlDialect::DuckDb, SqlDialect::Sqlite,
                             SqlDialect::Snowflake, SqlDialect::Generic})
    for (const Row& r : common) {
      // EXPECT_EQ lets the loop go on after a mismatch, so the trace is what tells which pairing
      // failed. The dialect prints as its enum number.
      SCOPED_TRACE(std::string(r.type) + " in dialect " + std::to_string(static_cast<int>(d)));
      EXPECT_EQ(qs::type_class(r.type, d), r.cls);
    }
  // Spellings of one dialect, and names the parser knows only as names.
  struct DialectRow {
    SqlDialect dialect;
    std::string_view type;
    TC cls;
  };
  // Some rows mark edges between classes: `time with time zone` is Other although plain TIME is
  // Time, while both zoned timestamp spellings stay Timestamp, and MySQL's YEAR counts as Integer.
  const DialectRow own[] = {
      {SqlDialect::Postgres, "serial", TC::Integer},
      {SqlDialect::Postgres, "BIGSERIAL", TC::Integer},
      {SqlDialect::Postgres, "int4", TC::Integer},
      {SqlDialect::Postgres, "float8", TC::Float},
      {SqlDialect::Postgres, "character varying(9)", TC::String},
      {SqlDialect::Postgres, "timestamptz", TC::Timestamp},
      {SqlDialect::Postgres, "timestamp with time zone", TC::Timestamp},
      {SqlDialect::Postgres, "time with time zone", TC::Other},
      {SqlDialect::Postgres, "bool", TC::Boolean},
      {SqlDialect::Postgres, "uuid", TC::Other},
      {SqlDialect::Postgres, "jsonb", TC::Other},
      {SqlDialect::MySql, "TINYINT", TC::Integer},
      {SqlDialect::MySql, "MEDIUMINT UNSIGNED", TC::Integer},
      {SqlDialect::MySql, "DATETIME(3)", TC::Timestamp},
      {SqlDialect::MySql, "YEAR", TC::Integer},
      {SqlDialect::MySql, "NVARCHAR(10)", TC::String},
      {SqlDialect::DuckDb, "HUGEINT", TC::Integer},
      {SqlDialect::DuckDb, "UTINYINT", TC::Integer},
      {SqlDialect::DuckDb, "TIMESTAMP_MS", TC::Timestamp},
      {SqlDialect::Snowflake, "NUMBER(38,0)", TC::Decimal},
      {SqlDialect::Snowflake, "TIMESTAMP_NTZ", TC::Timestamp},
      {SqlDialect::BigQuery, "STRING", TC::String},
      {SqlDialect::BigQuery, "INT64", TC::Integer},
      {SqlDialect::BigQuery, "FLOAT64", TC::Float},
      {SqlDialect::BigQuery, "BIGNUMERIC", TC::Decimal},
      {SqlDialect::TSql, "DATETIME2(3)", TC::Timestamp},
  };
  for (const DialectRow& r : own) {
    SCOPED_TRACE(std::string(r.type) + " in dialect " + std::to_string(static_cast<int>(r.dialect)));
    EXPECT_EQ(qs::type_class(r.type, r.dialect), r.cls);
  }
}

// What the name alone tells beyond the class: an integer's width and sign, its own range, the
// digits of a second a timestamp keeps.
TEST(TypeClass, WhatANameTells) {
  const qs::TypeReading year = qs::read_type("YEAR", SqlDialect::MySql);
  EXPECT_EQ(year.name, "YEAR");
  // The bounds are held as text, so they are compared with strings and not with numbers.
  EXPECT_EQ(year.min, "1901");
  EXPECT_EQ(year.max, "2155");
  const qs::TypeReading u = qs::read_type("UTINYINT", SqlDialect::DuckDb);
  // One unsigned byte holds 0 to 255; a width without the sign flag would not tell that from -128
  // to 127.
  EXPECT_EQ(u.integer_bytes, 1u);
  EXPECT_TRUE(u.integer_unsigned);
  const qs::TypeReading big = qs::read_type("BIGINT", SqlDialect::Postgres);
  // An ordinary integer leaves `name` empty, unlike YEAR above, and is told by its width alone.
  EXPECT_TRUE(big.name.empty());
  EXPECT_EQ(big.integer_bytes, 8u);
  const qs::TypeReading ms = qs::read_type("TIMESTAMP_MS", SqlDialect::DuckDb);
  // The three digits come from the name itself. precision_written stays false because no `(3)`
  // stands in the text, whereas DATETIME2(3) below sets it.
  EXPECT_EQ(ms.fraction, 3);
  EXPECT_FALSE(ms.precision_written);
  EXPECT_TRUE(qs::read_type("DATETIME2(3)", SqlDialect::TSql).precision_written);
  // Text that can't be read as a type still yields a reading; `parsed` is the flag to test before
  // relying on the rest.
  EXPECT_FALSE(qs::read_type("(", SqlDialect::Postgres).parsed);
}
