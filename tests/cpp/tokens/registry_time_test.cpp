/*
 * Checks the function-name registry and the conversion of date format patterns to strftime codes.
 * The registry tests go from alias to canonical name, then to the call form, typed group or traits
 * found under a name. Further tests pin the numeric values of the enums and the errors that the
 * map builders return for duplicate rows. The format test stands apart and runs a table of
 * patterns through one function.
 */
#include <gtest/gtest.h>

#include <utility>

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
  // Aliases map to one canonical name, and a canonical name such as SUM maps to itself. The lookup
  // is case-sensitive: "IFF" gives "IF", but "iff" comes back as it was.
  for (auto [name, canonical] : {Row{"IIF", "IF"}, Row{"IFF", "IF"}, Row{"DATE_ADD", "DATEADD"},
                                 Row{"TIMEADD", "DATEADD"}, Row{"TIMESTAMPADD", "DATEADD"}, Row{"TEXTLEN", "LENGTH"},
                                 Row{"SUM", "SUM"}, Row{"TRY_CONVERT", "CONVERT"}, Row{"COUNTIF", "COUNT_IF"},
                                 Row{"iff", "iff"}, Row{"NO_SUCH_FN", "NO_SUCH_FN"}})
    EXPECT_EQ(fr::canonical_typed_function(name), canonical) << name;
  // An unknown name comes back as the caller's own text.
  std::string mine = "MY_FN";
  // Comparing addresses shows that no copy is made, so for an unknown name the result is usable
  // just as long as the caller's string lives.
  EXPECT_EQ(fr::canonical_typed_function(mine).data(), mine.data());
}

TEST(FunctionRegistryTest, Lookups) {
  EXPECT_EQ(fr::parser_dispatch_spec("HLL"), fr::CallForm::DistinctStarOrEmpty);
  EXPECT_EQ(fr::parser_dispatch_spec("TRANSLATE"), fr::CallForm::Translate);
  EXPECT_EQ(fr::parser_dispatch_spec("CURRENT_WAREHOUSE"), fr::CallForm::NoArguments);
  EXPECT_EQ(fr::parser_dispatch_spec("TRY_TO_DATE"), fr::CallForm::Arguments);
  EXPECT_EQ(fr::parser_dispatch_spec("KURTOSIS"), fr::CallForm::OneArgumentAggregate);
  // A name can be known to one table and absent from another: SUM is an aggregate but has no
  // parser dispatch entry, and COUNT_IF has a typed spec but no dispatch group.
  EXPECT_EQ(fr::parser_dispatch_spec("SUM"), std::nullopt);
  EXPECT_EQ(fr::typed_dispatch_group("RANK"), fr::FamilyGroup::Window);
  EXPECT_EQ(fr::typed_dispatch_group("JSON_TABLE"), fr::FamilyGroup::Json);
  EXPECT_EQ(fr::typed_dispatch_group("LIST"), fr::FamilyGroup::Aggregate);
  EXPECT_EQ(fr::typed_dispatch_group("TRANSLATE"), fr::FamilyGroup::Translate);
  EXPECT_EQ(fr::typed_dispatch_group("COUNT_IF"), std::nullopt);
  const auto* spec = fr::typed_function_spec("LENGTH");
  ASSERT_NE(spec, nullptr);
  EXPECT_EQ(spec->typed_group, fr::TypedGroup::OneArgument);
  // The vectors are compared element by element, so the order of the aliases counts as well.
  EXPECT_EQ(spec->aliases, (std::vector<std::string_view>{"LEN", "CHAR_LENGTH", "CHARACTER_LENGTH", "TEXTLEN"}));
  EXPECT_EQ(fr::typed_function_spec("TRY_CAST")->typed_group, fr::TypedGroup::TryCast);
  // Specs are keyed by canonical name. An alias yields null here and has to be resolved to its
  // canonical name first.
  EXPECT_EQ(fr::typed_function_spec("LEN"), nullptr);
  EXPECT_TRUE(fr::is_no_paren_function("CURRENT_DATE"));
  // This lookup is case-sensitive, unlike the aggregate test below, which accepts "sum" and "Sum".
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
  // SYSDATE is both without parentheses and not an aggregate; FIRST is an aggregate only. NOW and PI
  // are calls only with their parentheses.
  const auto* sysdate = fr::function_traits("SYSDATE");
  ASSERT_NE(sysdate, nullptr);
  EXPECT_TRUE(sysdate->no_paren);
  EXPECT_FALSE(sysdate->aggregate);
  for (auto n : {"NOW", "PI", "GETDATE", "CURDATE", "SYSDATETIME"}) EXPECT_FALSE(fr::is_no_paren_function(n)) << n;
  EXPECT_TRUE(fr::function_traits("FIRST")->aggregate);
}

TEST(FunctionRegistryTest, NamedFamiliesKeepTheirNumbers) {
  // The numbers are the registry's published values; the names must not renumber them.
  using F = fr::CallForm;
  // The numbers are written out so that inserting or reordering an enumerator fails here; a new
  // form has to take a value that leaves these unchanged.
  const std::pair<F, int> forms[] = {
      {F::Arguments, 0},         {F::ArgumentsOrNone, 1},     {F::GeneralArguments, 2},
      {F::NoArguments, 3},       {F::FilterAggregate, 4},     {F::FilterOrAggSuffix, 5},
      {F::FilterOrHashAgg, 6},   {F::DistinctStarOrEmpty, 7}, {F::AllOrDistinct, 8},
      {F::Aggregate, 9},         {F::OneArgumentAggregate, 10}, {F::Translate, 11},
  };
  for (auto [form, n] : forms) EXPECT_EQ(static_cast<int>(form), n);
  using G = fr::TypedGroup;
  const std::pair<G, int> groups[] = {{G::Aggregate, 0}, {G::OneArgument, 1}, {G::TwoArguments, 2},
                                      {G::If, 3},        {G::TryCast, 4},     {G::OwnSyntax, 5}};
  for (auto [group, n] : groups) EXPECT_EQ(static_cast<int>(group), n);
  using Fam = fr::FamilyGroup;
  const std::pair<Fam, int> families[] = {{Fam::Aggregate, 0}, {Fam::Window, 1}, {Fam::Json, 2}, {Fam::Translate, 3}};
  for (auto [family, n] : families) EXPECT_EQ(static_cast<int>(family), n);
  // One member of each form and group, as the registry's rows give them.
  EXPECT_EQ(fr::parser_dispatch_spec("GREATEST"), F::ArgumentsOrNone);
  EXPECT_EQ(fr::parser_dispatch_spec("SEARCH"), F::GeneralArguments);
  EXPECT_EQ(fr::parser_dispatch_spec("ARRAY_SLICE"), F::FilterAggregate);
  EXPECT_EQ(fr::parser_dispatch_spec("BOOLAND_AGG"), F::FilterOrAggSuffix);
  EXPECT_EQ(fr::parser_dispatch_spec("HASH_AGG"), F::FilterOrHashAgg);
  EXPECT_EQ(fr::parser_dispatch_spec("PERCENTILE"), F::AllOrDistinct);
  EXPECT_EQ(fr::parser_dispatch_spec("CORR"), F::Aggregate);
  EXPECT_EQ(fr::typed_function_spec("COUNT_IF")->typed_group, G::Aggregate);
  EXPECT_EQ(fr::typed_function_spec("STARTS_WITH")->typed_group, G::TwoArguments);
  EXPECT_EQ(fr::typed_function_spec("IF")->typed_group, G::If);
  EXPECT_EQ(fr::typed_function_spec("SUBSTRING")->typed_group, G::OwnSyntax);
}

TEST(FunctionRegistryTest, BuildersRefuseDuplicates) {
  using F = fr::CallForm;
  // "A" appears in the first and third rows with different forms. The builder returns an error
  // naming it instead of letting either row win.
  const fr::NameRow<F> rows[] = {{"A", F::ArgumentsOrNone}, {"B", F::GeneralArguments}, {"A", F::NoArguments}};
  auto m = fr::build_name_map<F>(rows, "duplicate parser dispatch spec '{}'");
  ASSERT_FALSE(m.has_value());
  EXPECT_EQ(m.error(), "duplicate parser dispatch spec 'A'");
  using G = fr::TypedGroup;
  // Two specs claim the alias "Y", which would leave its canonical name undecided between "X" and
  // "Z".
  const fr::TypedFunctionSpec typed[] = {{"X", {"Y"}, G::Aggregate}, {"Z", {"Y"}, G::OneArgument}};
  auto a = fr::build_alias_map(typed);
  ASSERT_FALSE(a.has_value());
  EXPECT_EQ(a.error(), "duplicate typed function alias 'Y'");
  // The same canonical name twice is refused, even though the groups differ and neither row has an
  // alias.
  const fr::TypedFunctionSpec twice[] = {{"X", {}, G::Aggregate}, {"X", {}, G::OneArgument}};
  auto t = fr::build_typed_map(twice);
  ASSERT_FALSE(t.has_value());
  EXPECT_EQ(t.error(), "duplicate canonical typed function spec 'X'");
  // An alias equal to another spec's canonical name is allowed.
  const fr::TypedFunctionSpec cross[] = {{"X", {"Z"}, G::Aggregate}, {"Z", {}, G::OneArgument}};
  EXPECT_TRUE(fr::build_alias_map(cross).has_value());
}

// Patterns are case-sensitive: "DD" becomes %d while "dd" stays, and "yyyy" becomes %Y while
// "YYYY" stays. Unrecognised text, including non-ASCII characters and codes already in strftime
// form, is copied through.
TEST(DateFormatTest, Conversion) {
  struct Row {
    const char* in;
    const char* out;
  };
  // At each position the longest pattern wins, and scanning resumes after it. So "mmmm" gives %B,
  // but "mmm" gives %m plus a leftover "m", and "mmi" gives %m plus "i" because "mm" is taken
  // before "mi" can match. Likewise "hh24" and "hh12" win over plain "hh", which means %H. Digits
  // after "ff" are swallowed: "ff123" gives %f, and "ff6x" gives %f followed by "x".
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
