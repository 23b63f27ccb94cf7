#include <gtest/gtest.h>

#include "sql/function_registry.hpp"
#include "sql/time.hpp"

namespace vernatic {
namespace {

namespace fr = function_registry;

TEST(FunctionRegistryTest, CanonicalNames) {
  struct Row {
    const char* name;
    const char* canonical;
  };
  for (auto [name, canonical] : {Row{"IIF", "IF"}, Row{"IFF", "IF"}, Row{"DATE_ADD", "DATEADD"},
                                 Row{"TIMEADD", "DATEADD"}, Row{"TIMESTAMPADD", "DATEADD"}, Row{"TEXTLEN", "LENGTH"},
                                 Row{"SUM", "SUM"}, Row{"TRY_CONVERT", "CONVERT"}, Row{"COUNTIF", "COUNT_IF"},
                                 Row{"iff", "iff"}, Row{"NO_SUCH_FN", "NO_SUCH_FN"}})
    EXPECT_EQ(fr::canonical_typed_function(name), canonical) << name;
  // An unknown name comes back as the caller's own text.
  std::string mine = "MY_FN";
  EXPECT_EQ(fr::canonical_typed_function(mine).data(), mine.data());
}

TEST(FunctionRegistryTest, Lookups) {
  EXPECT_EQ(fr::parser_dispatch_spec("HLL"), 7);
  EXPECT_EQ(fr::parser_dispatch_spec("TRANSLATE"), 11);
  EXPECT_EQ(fr::parser_dispatch_spec("CURRENT_WAREHOUSE"), 3);
  EXPECT_EQ(fr::parser_dispatch_spec("TRY_TO_DATE"), 0);
  EXPECT_EQ(fr::parser_dispatch_spec("KURTOSIS"), 10);
  EXPECT_EQ(fr::parser_dispatch_spec("SUM"), std::nullopt);
  EXPECT_EQ(fr::typed_dispatch_group("RANK"), 1);
  EXPECT_EQ(fr::typed_dispatch_group("JSON_TABLE"), 2);
  EXPECT_EQ(fr::typed_dispatch_group("LIST"), 0);
  EXPECT_EQ(fr::typed_dispatch_group("TRANSLATE"), 3);
  EXPECT_EQ(fr::typed_dispatch_group("COUNT_IF"), std::nullopt);
  const auto* spec = fr::typed_function_spec("LENGTH");
  ASSERT_NE(spec, nullptr);
  EXPECT_EQ(spec->typed_group, 1);
  EXPECT_EQ(spec->aliases, (std::vector<std::string_view>{"LEN", "CHAR_LENGTH", "CHARACTER_LENGTH", "TEXTLEN"}));
  EXPECT_EQ(fr::typed_function_spec("TRY_CAST")->typed_group, 4);
  EXPECT_EQ(fr::typed_function_spec("LEN"), nullptr);
  EXPECT_TRUE(fr::is_no_paren_function("CURRENT_DATE"));
  EXPECT_FALSE(fr::is_no_paren_function("current_date"));
  EXPECT_FALSE(fr::is_no_paren_function("CURRENT_WAREHOUSE"));
  for (auto n : {"sum", "Sum", "SUM", "ARBITRARY", "COUNT_IF", "COUNTIF", "approx_top_count"})
    EXPECT_TRUE(fr::is_aggregate_function(n)) << n;
  EXPECT_FALSE(fr::is_aggregate_function("HLL"));
  EXPECT_FALSE(fr::is_aggregate_function("summ"));
  // Full upper-casing: the long s upper-cases to S.
  EXPECT_TRUE(fr::is_aggregate_function("\u017Fum"));
  // ... and the sharp s to SS.
  EXPECT_TRUE(fr::is_aggregate_function("skewne\u00DF"));
  // PI is both without parentheses and not an aggregate; FIRST is an aggregate only.
  const auto* pi = fr::function_traits("PI");
  ASSERT_NE(pi, nullptr);
  EXPECT_TRUE(pi->no_paren);
  EXPECT_FALSE(pi->aggregate);
  EXPECT_TRUE(fr::function_traits("FIRST")->aggregate);
}

TEST(FunctionRegistryTest, BuildersRefuseDuplicates) {
  const fr::NameNumberRow rows[] = {{"A", 1}, {"B", 2}, {"A", 3}};
  auto m = fr::build_name_number_map(rows, "duplicate parser dispatch spec '{}'");
  ASSERT_FALSE(m.has_value());
  EXPECT_EQ(m.error(), "duplicate parser dispatch spec 'A'");
  const fr::TypedFunctionSpec typed[] = {{"X", {"Y"}, 0}, {"Z", {"Y"}, 1}};
  auto a = fr::build_alias_map(typed);
  ASSERT_FALSE(a.has_value());
  EXPECT_EQ(a.error(), "duplicate typed function alias 'Y'");
  const fr::TypedFunctionSpec twice[] = {{"X", {}, 0}, {"X", {}, 1}};
  auto t = fr::build_typed_map(twice);
  ASSERT_FALSE(t.has_value());
  EXPECT_EQ(t.error(), "duplicate canonical typed function spec 'X'");
  // An alias equal to another spec's canonical name is allowed.
  const fr::TypedFunctionSpec cross[] = {{"X", {"Z"}, 0}, {"Z", {}, 1}};
  EXPECT_TRUE(fr::build_alias_map(cross).has_value());
}

TEST(DateFormatTest, Conversion) {
  struct Row {
    const char* in;
    const char* out;
  };
  for (auto [in, out] : {
           Row{"yyyy-mm-DD hh24:mi:ss", "%Y-%m-%d %H:%M:%S"},
           Row{"yyyy-mm-dd", "%Y-%m-dd"},
           Row{"hh12:mi am", "%I:%M %p"},
           Row{"hh:mi pm tz", "%H:%M %p %Z"},
           Row{"ss.ff6", "%S.%f"},
           Row{"ss.ff6x", "%S.%fx"},
           Row{"ff", "%f"},
           Row{"ff123", "%f"},
           Row{"mmmm dy, yy", "%B %a, %y"},
           Row{"mon", "%b"},
           Row{"mmm", "%mm"},
           Row{"yyy", "%yy"},
           Row{"mmi", "%mi"},
           Row{"YYYY-MM-DD", "YYYY-MM-%d"},
           Row{"", ""},
           Row{"y", "y"},
           Row{"%Y", "%Y"},
           Row{"yyyy\u00E9mm", "%Y\u00E9%m"},
           Row{"\u65E5DD", "\u65E5%d"},
       })
    EXPECT_EQ(time::format_to_strftime(in), out) << in;
}

}  // namespace
}  // namespace vernatic
