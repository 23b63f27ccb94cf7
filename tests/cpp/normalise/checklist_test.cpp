// The rows of the normaliser's builder and helper checklist, run against the one set of builders
// and helpers the rules use.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "../generator/test_util.hpp"
#include "sql/pipeline/normalise/builders.hpp"
#include "sql/pipeline/normalise/date_formats.hpp"
#include "sql/pipeline/normalise/predicates.hpp"
#include "sql/pipeline/normalise/readers.hpp"

namespace vernatic {
namespace {

using namespace gentest;
using T = DialectType;

struct TextRow {
  const char* row;
  std::function<Expression()> build;
  const char* text;  // the generic text of the answer
};

TEST(NormaliserChecklist, BuilderRows) {
  auto pairs = [](Expression v, Expression r) {
    std::vector<std::pair<Expression, Expression>> p;
    p.emplace_back(std::move(v), std::move(r));
    return p;
  };
  const TextRow rows[] = {
      {"a NULL branch is IS NULL", [&] { return normalise::decode_to_case(col("o"), pairs(null_node(), num("1")), std::nullopt); },
       "CASE WHEN o IS NULL THEN 1 END"},
      {"a literal branch is =", [&] { return normalise::decode_to_case(col("o"), pairs(str("a"), num("1")), num("0")); },
       "CASE WHEN o = 'a' THEN 1 ELSE 0 END"},
      {"other branches are null-safe",
       [&] {
         return normalise::decode_to_case(bin<Kind::Add>(col("x"), num("1")),
                                          pairs(bin<Kind::Add>(col("y"), num("2")), num("1")), std::nullopt);
       },
       "CASE WHEN x + 1 = y + 2 OR (x + 1 IS NULL AND y + 2 IS NULL) THEN 1 END"},
      {"a comparison branch is parenthesised",
       [&] { return normalise::decode_to_case(col("o"), pairs(bin<Kind::Eq>(col("a"), col("b")), num("1")), std::nullopt); },
       "CASE WHEN o = (a = b) OR (o IS NULL AND (a = b) IS NULL) THEN 1 END"},
      {"a FLOAT cast is rounded",
       [] { return normalise::round_float_cast_to_type(cast(col("x"), DataType(DataType::Float{})), DataType(DataType::Int{})); },
       "CAST(ROUND(CAST(x AS REAL)) AS INT)"},
      {"a VARCHAR cast is kept",
       [] { return normalise::round_float_cast_to_type(cast(col("x"), DataType(DataType::VarChar{})), DataType(DataType::Int{})); },
       "CAST(x AS VARCHAR)"},
      {"TO_DATE through TIMESTAMP twice", [] { return normalise::date_via_timestamp(call("To_Date", items(col("s")))); },
       "CAST(CAST(CAST(CAST(s AS TIMESTAMP) AS DATE) AS TIMESTAMP) AS DATE)"},
      {"a column through TIMESTAMP once", [] { return normalise::date_via_timestamp(col("c")); },
       "CAST(CAST(c AS TIMESTAMP) AS DATE)"},
      {"TO_DATE with a format is no date", [] { return normalise::date_via_timestamp(call("TO_DATE", items(col("s"), str("f")))); },
       "CAST(CAST(TO_DATE(s, 'f') AS TIMESTAMP) AS DATE)"},
      {"a date text for Trino", [] { return normalise::cast_for_presto_family(T::Trino, str("2024-05-01")); },
       "CAST(CAST('2024-05-01' AS TIMESTAMP) AS DATE)"},
      {"a date text elsewhere", [] { return normalise::cast_for_presto_family(T::PostgreSQL, str("2024-05-01")); },
       "CAST('2024-05-01' AS DATE)"},
      {"x * -1", [] { return normalise::multiply_by_minus_one(col("x")); }, "x * -1"},
      {"no step is one day", [] { return normalise::default_interval_one_day(std::nullopt); }, "INTERVAL '1' DAY"},
      {"XOR expanded", [] { return normalise::logical_xor(col("a"), col("b")); }, "(a AND (NOT b)) OR ((NOT a) AND b)"},
      {"the lambda x -> LENGTH(x)", [] { return normalise::lambda_length_of_x(); }, "x -> LENGTH(x)"},
      {"OR chain of three", [] { return *normalise::or_chain(items(col("a"), col("b"), col("c"))); }, "a OR b OR c"},
  };
  for (const TextRow& r : rows) EXPECT_EQ(gen(r.build()), r.text) << r.row;

  auto now = [] { return Expression::make<Kind::CurrentTimestamp>(CurrentTimestamp{}); };
  EXPECT_EQ(normalise::cast_current_timestamp(T::Snowflake, now()), now());
  EXPECT_EQ(normalise::cast_current_timestamp(T::Spark, now()), cast(now(), DataType(DataType::Timestamp{})));
  EXPECT_EQ(normalise::cast_current_timestamp(T::Spark, col("x")), col("x"));

  // The chain is left-deep.
  EXPECT_EQ(*normalise::or_chain(items(col("a"), col("b"), col("c"))),
            bin<Kind::Or>(bin<Kind::Or>(col("a"), col("b")), col("c")));
  EXPECT_EQ(normalise::or_chain({}), std::nullopt);
  EXPECT_EQ(*normalise::or_chain(items(col("a"))), col("a"));
  // No branches: a CASE of its ELSE only.
  Expression empty = normalise::decode_to_case(col("o"), {}, num("0"));
  ASSERT_TRUE(empty.is(Kind::Case));
  EXPECT_TRUE(empty.get<Kind::Case>().whens.empty());
  EXPECT_FALSE(empty.get<Kind::Case>().operand.has_value());
}

TEST(NormaliserChecklist, HelperRows) {
  EXPECT_EQ(dialects::tsql_style_to_java_format(120), dialects::tsql_style_to_java_format(20));
  EXPECT_EQ(dialects::tsql_style_to_java_format(120), std::optional<std::string_view>("yyyy-MM-dd HH:mm:ss"));
  EXPECT_EQ(dialects::tsql_style_to_java_format(127), std::optional<std::string_view>("yyyy-MM-dd'T'HH:mm:ss.SSS"));
  EXPECT_EQ(dialects::tsql_style_to_java_format(23), std::nullopt);

  EXPECT_EQ(normalise::parse_decimal_u32(" 42 "), 42u);
  EXPECT_EQ(normalise::numeric_literal_u32(num(" 42")), std::nullopt);
  EXPECT_EQ(normalise::numeric_literal_u32(num("+7")), 7u);
  EXPECT_EQ(normalise::numeric_literal_u32(num("-0")), std::nullopt);
  EXPECT_EQ(normalise::numeric_literal_u32(num("4294967295")), 4294967295u);

  EXPECT_TRUE(dialects::is_default_date_or_timestamp_format("%Y-%m-%d %H:%M:%S"));
  EXPECT_TRUE(dialects::is_default_date_or_timestamp_format("%Y-%m-%d"));
  EXPECT_FALSE(dialects::is_default_date_or_timestamp_format("%Y-%m-%dT%H:%M:%S"));
  EXPECT_FALSE(dialects::is_default_date_or_timestamp_format(std::nullopt));

  EXPECT_FALSE(normalise::is_calendar_unit("day"));
  EXPECT_FALSE(normalise::is_calendar_unit("HOUR"));
  EXPECT_TRUE(normalise::is_calendar_unit("QUARTER"));
  EXPECT_FALSE(normalise::is_calendar_unit(std::nullopt));

  EXPECT_EQ(normalise::last_sign_position("2024-01-01+05:00"), 10u);
  EXPECT_EQ(normalise::last_sign_position("abc"), std::nullopt);
  EXPECT_TRUE(normalise::has_non_digit("12a"));
  EXPECT_FALSE(normalise::has_non_digit(""));
  EXPECT_TRUE(normalise::is_array_agg_name("Array_Agg"));
  EXPECT_FALSE(normalise::is_array_agg_name("array_agg2"));

  EXPECT_TRUE(normalise::any_positional_struct(items(struct_of({"_0", "_1"}, items(num("1"), num("2"))))));
  EXPECT_FALSE(normalise::any_positional_struct(items(struct_of({"a"}, items(num("1"))))));
  for (const char* name : {"_", "_+", "_-", "_-1", "_x", "_18446744073709551616"})
    EXPECT_FALSE(normalise::is_positional_field_name(std::string(name))) << name;
  for (const char* name : {"_0", "_+12", "_18446744073709551615"})
    EXPECT_TRUE(normalise::is_positional_field_name(std::string(name))) << name;
  EXPECT_TRUE(normalise::is_positional_field_name(std::nullopt));

  const char* const units[] = {"YEAR",   "QUARTER", "MONTH",       "WEEK",        "DAY",       "HOUR",
                               "MINUTE", "SECOND",  "MILLISECOND", "MICROSECOND", "NANOSECOND"};
  for (std::size_t i = 0; i < std::size(units); ++i)
    EXPECT_EQ(normalise::interval_unit_name(static_cast<IntervalUnit>(i)), units[i]);
}

}  // namespace
}  // namespace vernatic
