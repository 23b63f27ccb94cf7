// Format-string conversions, the SQLite cast test, the engine's list steps and the Snowflake byte
// tests.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "../generator/test_util.hpp"
#include "sql/pipeline/kit/collections.hpp"
#include "sql/pipeline/kit/format_strings.hpp"
#include "sql/pipeline/kit/leaf_predicates.hpp"

namespace vernatic {
namespace {

using namespace gentest;
using Texts = std::vector<std::string>;

// Checks small text and list helpers by calling them directly and comparing their results with
// fixed values. The string cases are mostly tables run by a loop that streams the input into the
// failure message, so a failing row can be found while the rest still run. The node cases build
// expressions with the gentest helpers and pass them as values, lists or pointers into a local
// list. Each test builds its own data, so they can run in any order.
TEST(FormatStrings, ReplacementChainsInTheirOrder) {
  using Fn = std::string (*)(std::string_view);
  struct Case {
    Fn fn;
    const char* name;
    const char* in;
    const char* want;
  };
  // The rows pin plain text replacement with no notion of an escaped percent: in "%%d" the first
  // percent is kept and the "%d" after it becomes "dd", giving "%dd". A specifier without a
  // replacement, such as "%f" in the java chain, passes through unchanged.
  const Case cases[] = {
      {dialects::mysql_format_to_java_format, "java", "%Y-%m-%d %H:%i:%s", "yyyy-MM-dd HH:mm:ss"},
      {dialects::mysql_format_to_java_format, "java", "%M %d, %Y", "MMMM dd, yyyy"},
      {dialects::mysql_format_to_java_format, "java", "%H:%i:%S.%f", "HH:mm:ss.%f"},
      {dialects::mysql_format_to_java_format, "java", "%T", "HH:mm:ss"},
      {dialects::mysql_format_to_java_format, "java", "%F", "yyyy-MM-dd"},
      {dialects::mysql_format_to_java_format, "java", "%%d", "%dd"},
      {dialects::collapse_time_format, "collapse", "%H:%i:%S %H:%i:%s", "%T %T"},
      {dialects::collapse_time_format, "collapse", "%H:%i", "%H:%i"},
      {dialects::mysql_minute_second_to_strftime, "minute-second", "%H:%i:%s", "%H:%M:%S"},
      {dialects::mysql_minute_second_to_strftime, "minute-second", "%i %T", "%M %H:%M:%S"},
      {dialects::mysql_format_to_strftime, "strftime", "%Y-%m-%d %H:%i:%s", "%F %T"},
      {dialects::mysql_format_to_strftime, "strftime", "%d/%m/%Y %H:%i", "%d/%m/%Y %H:%M"},
      {dialects::mysql_format_to_strftime, "strftime", "%Y-%m-%d", "%F"},
      {dialects::mysql_format_to_strftime, "strftime", "%Y/%m/%d", "%Y/%m/%d"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.fn(c.in), c.want) << c.name << ": " << c.in;
}

TEST(FormatStrings, IsoDateTimeInItsMySqlSpellingsOnly) {
  for (const char* yes : {"%Y-%m-%d %T", "%Y-%m-%d %H:%i:%S", "%Y-%m-%d %H:%i:%s"})
    EXPECT_TRUE(dialects::is_iso_datetime_format(yes)) << yes;
  // "%H:%M:%S" is refused because minutes are %i in MySQL, where %M is the month name. The leading
  // blank and the "T" separator show that the text must match exactly, without trimming.
  for (const char* no : {"%Y-%m-%d %H:%M:%S", "%F %T", "%Y-%m-%d", " %Y-%m-%d %T", "%Y-%m-%dT%T"})
    EXPECT_FALSE(dialects::is_iso_datetime_format(no)) << no;
}

TEST(FormatStrings, SqliteCastToReal) {
  auto cast_to = [](DataType t) {
    Cast c;
    c.this_ = col("x");
    c.to = std::move(t);
    return Expression::make<Kind::Cast>(std::move(c));
  };
  EXPECT_TRUE(sqlite::is_cast_to_real(cast_to(DataType(DataType::Double{}))));
  EXPECT_TRUE(sqlite::is_cast_to_real(cast_to(DataType(DataType::Float{}))));
  // A custom type is matched by its whole name in any letter case, so "Real" passes while "reals"
  // below does not.
  EXPECT_TRUE(sqlite::is_cast_to_real(cast_to(DataType(DataType::Custom{"Real"}))));
  EXPECT_TRUE(sqlite::is_cast_to_real(cast_to(DataType(DataType::Custom{"DOUBLE"}))));
  EXPECT_FALSE(sqlite::is_cast_to_real(cast_to(DataType(DataType::Decimal{}))));
  EXPECT_FALSE(sqlite::is_cast_to_real(cast_to(DataType(DataType::Custom{"reals"}))));
  EXPECT_FALSE(sqlite::is_cast_to_real(col("x")));
  EXPECT_EQ(sqlite::string_literal("it's"), str("it's"));
}

TEST(Collections, PropertyNamesAreSplitAndQuoted) {
  struct Case {
    const char* in;
    Texts want;
  };
  // Commas split first, even inside quotes: "'a,b'" gives "'a" and "b'", and each piece then loses
  // its lone quote. Blanks go before quotes do, so ' b ' keeps its inner ones. Empty pieces stay,
  // so "" yields one empty name.
  const Case cases[] = {
      {"a, ' b ' ,\"c\"", {"a", " b ", "c"}},
      {" \"word\" ", {"word"}},
      {"'\"q\"'", {"\"q\""}},
      {"'a,b'", {"a", "b"}},
      {"", {""}},
      {"x,,y", {"x", "", "y"}},
  };
  for (const Case& c : cases) EXPECT_EQ(collections::split_property_names(c.in), c.want) << c.in;
  EXPECT_EQ(collections::single_quoted({"a", "b c"}), (Texts{"'a'", "'b c'"}));
  EXPECT_EQ(collections::parenthesized({"x"}), (Texts{"(x)"}));
  EXPECT_TRUE(collections::single_quoted({}).empty());
}

TEST(Collections, ListStepsOverNodes) {
  std::vector<Expression> items;
  items.push_back(col("t", "a"));
  items.push_back(alias(num("1"), "one"));
  items.push_back(str("s"));
  // The result keeps one entry per item, with nullopt where there is no alias, whereas
  // column_names below drops whatever is not a column.
  EXPECT_EQ(collections::alias_names(items), (std::vector<std::optional<std::string>>{std::nullopt, "one", std::nullopt}));
  // These pointers are taken after the last push_back, since growth could move the items, and are
  // used before the list is moved away.
  std::vector<const Expression*> refs{&items[0], &items[1], &items[2]};
  EXPECT_EQ(collections::column_names(refs), (Texts{"a"}));
  EXPECT_TRUE(collections::alias_names({}).empty());

  auto fields = collections::unnamed_struct_fields(std::move(items));
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_FALSE(fields[0].first);
  EXPECT_EQ(fields[2].second, str("s"));

  const Texts arrays = {"a", "b.c"};
  EXPECT_EQ(collections::array_length_calls(arrays, true), (Texts{"CARDINALITY(a)", "CARDINALITY(b.c)"}));
  EXPECT_EQ(collections::array_length_calls(arrays, false), (Texts{"ARRAY_LENGTH(a)", "ARRAY_LENGTH(b.c)"}));

  std::vector<Expression> props;
  props.push_back(Expression::make<Kind::Property>(Property{}));
  props.push_back(Expression::make<Kind::EngineProperty>(EngineProperty{}));
  const auto others = collections::non_property_nodes(props);
  ASSERT_EQ(others.size(), 1u);
  // Compares addresses: the result points into props, so props must outlive it.
  EXPECT_EQ(others[0], &props[1]);
}

TEST(LeafPredicates, TimestampWordAndHyphen) {
  for (const char* yes : {"timestamp", "TIMESTAMP", "TimeStamp"}) EXPECT_TRUE(snowflake::is_timestamp_word(yes)) << yes;
  // The bytes \xd0 and \xf4 are 'P' and 't' with the high bit set, so case folding that ignored
  // that bit would wrongly accept them.
  for (const char* no : {"timestamx", "timestam\xd0", "timestam", "\xf4imestamp"})
    EXPECT_FALSE(snowflake::is_timestamp_word(no)) << no;
  EXPECT_FALSE(snowflake::contains_hyphen(""));
  EXPECT_FALSE(snowflake::contains_hyphen("20240131"));
  EXPECT_TRUE(snowflake::contains_hyphen("2024-01-31"));
  EXPECT_TRUE(snowflake::contains_hyphen("2024-"));
}

}  // namespace
}  // namespace vernatic
