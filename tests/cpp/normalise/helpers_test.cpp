// The normaliser's text and constant helpers: JSON path reshaping, number readers and the type
// names, each as a table of inputs and answers.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <functional>
#include <vector>

#include "../generator/test_util.hpp"
#include "sql/pipeline/kit/date_formats.hpp"
#include "sql/pipeline/kit/readers.hpp"
#include "sql/pipeline/normalise/json_paths.hpp"
#include "sql/pipeline/normalise/type_names.hpp"

namespace vernatic {
namespace {

using namespace normalise;

// One row for a helper that turns a path text into another. The helper is held as a function
// pointer, so op_name carries its name for the failure message.
struct TextCase {
  std::string (*op)(std::string_view);
  const char* op_name;
  std::string_view in;
  std::string_view out;
};

TEST(JsonPaths, TextsAreReshaped) {
  // strip takes off one $ and then one dot, so "$$a" keeps its second $. simplify drops [*] and
  // shortens double dots in a single pass, which turns three dots into two, and then cuts dots at
  // the end. An unclosed bracket is tolerated: the dotted form closes "$[" as "$[]", while the
  // single-quoted form closes the quote in its last row but adds no bracket.
  const TextCase cases[] = {
      {strip_json_path_root, "strip", "$.a.b", "a.b"},
      {strip_json_path_root, "strip", "$.", ""},
      {strip_json_path_root, "strip", "$", ""},
      {strip_json_path_root, "strip", "$[0]", "[0]"},
      {strip_json_path_root, "strip", "$$a", "$a"},
      {strip_json_path_root, "strip", "a.b", "a.b"},
      {strip_json_path_root, "strip", "", ""},
      {simplify_json_path, "simplify", "$.a[*].b", "$.a.b"},
      {simplify_json_path, "simplify", "$.a[*]", "$.a"},
      {simplify_json_path, "simplify", "a...b", "a..b"},
      {simplify_json_path, "simplify", "a...", "a"},
      {simplify_json_path, "simplify", "", ""},
      {json_path_bracket_keys_to_dotted, "dotted", "$['a b'][0]", "$.\"a b\"[0]"},
      {json_path_bracket_keys_to_dotted, "dotted", "$['*']", "$[*]"},
      {json_path_bracket_keys_to_dotted, "dotted", "$[0]", "$[0]"},
      {json_path_bracket_keys_to_dotted, "dotted", "$[", "$[]"},
      {json_path_bracket_keys_single_quoted, "single", "$[\"a b\"].c", "$['a b'].c"},
      {json_path_bracket_keys_single_quoted, "single", "$['a']", "$['a']"},
      {json_path_bracket_keys_single_quoted, "single", "$[\"a", "$['a'"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(c.op(c.in), c.out) << c.op_name << " of " << c.in;
}

TEST(JsonPaths, SegmentsOfAPath) {
  const struct {
    std::string_view in;
    std::vector<std::string> out;
  } cases[] = {
      {"$.a.b[0]", {"a", "b", "0"}}, {"$['x y'].z", {"x y", "z"}}, {"$.a[*].b", {"a", "b"}},
      {"a..b", {"a", "b"}},          {"$['a.b']", {"a.b"}},        {"$[a.b]", {"a.b"}},
      {"a[", {"a", ""}},             {"$", {}},                    {"", {}},
      // A dotted key in double quotes is one key, dots and brackets included, its escapes read.
      {"$.\"x.y\".z", {"x.y", "z"}},   {"$.a.\"p]q\"[0]", {"a", "p]q", "0"}},
      {"$.\"b\\\\c\"", {"b\\c"}},     {"$.\"a\\\"b\"", {"a\"b"}},
      {"$.\"\\u00e9\\ud83d\\ude00\"", {"\xC3\xA9\xF0\x9F\x98\x80"}},
      {"$.\"unclosed", {"unclosed"}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_json_path_segments(c.in), c.out) << c.in;
}

// SQLite compares a path's key with the key as the JSON text spells it: the key is read through
// the JSON escapes and written with the escapes the other dialects' paths read. A key no JSON
// text spells (an escape JSON has not got, a lone surrogate) or an empty one reads as nothing.
TEST(JsonPaths, SqlitePathKeysWithTheirEscapes) {
  const struct {
    std::string_view in;
    std::optional<std::string> out;
  } cases[] = {
      {"$.a.b[0]", "$.a.b[0]"},
      {"$.\"b\\\\c]\"", "$.\"b\\\\c]\""},
      {"$.a\\\"b", "$.\"a\\\"b\""},
      {"$.\"a\\\"b\"", "$.\"a\\\"b\""},
      {"$.\"x.y\"[#-1]", "$.\"x.y\"[#-1]"},
      {"$.\"caf\\u00e9\"", "$.\"caf\xC3\xA9\""},
      {"$.\"b\\c\"", std::nullopt},
      {"$.\"\\ud83d\"", std::nullopt},
      {"$.\"\"", std::nullopt},
      {"$.\"open", std::nullopt},
      {"a.b", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(sqlite_path_as_escaped(c.in), c.out) << c.in;
}

// A path of keys and indexes alone, read into steps and written as GET_JSON_OBJECT paths: with
// bracketed keys in single quotes, and with none (Hive's path). Anything else reads as nothing.
TEST(JsonPaths, PlainStepsAsGetJsonObjectPaths) {
  // bare has no answer where a key needs quotes to be read back. Without them 'a.b' would split
  // into two keys, and the key "0" would turn into the index 0. A key that contains a quote
  // character, such as it's, is refused in both forms.
  const struct {
    std::string_view in;
    std::optional<std::string> quoted, bare;
  } cases[] = {
      {"$", "$", "$"},
      {"$.a.b_1[0]", "$.a.b_1[0]", "$.a.b_1[0]"},
      {"$[12].A", "$[12].A", "$[12].A"},
      {"$.\"a b\"[3]", "$['a b'][3]", std::nullopt},
      {"$['a.b']", "$['a.b']", std::nullopt},
      {"$[\"0\"]", "$['0']", std::nullopt},
      {"$.\"\"", std::nullopt, std::nullopt},
      {"$.\"it's\"", std::nullopt, std::nullopt},
      {"$[*]", std::nullopt, std::nullopt},
      {"$.*", std::nullopt, std::nullopt},
      {"$..a", std::nullopt, std::nullopt},
      {"$**.a", std::nullopt, std::nullopt},
      {"$[-1]", std::nullopt, std::nullopt},
      {"$[#-1]", std::nullopt, std::nullopt},
      {"$[last]", std::nullopt, std::nullopt},
      {"$[0:2]", std::nullopt, std::nullopt},
      {"$[1", std::nullopt, std::nullopt},
      {"$.\"a\\\"b\"", std::nullopt, std::nullopt},
      {"$['a'", std::nullopt, std::nullopt},
      {"$.a b", std::nullopt, std::nullopt},
      {"a.b", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    // The path is parsed once, and the same steps are then written in both forms; no steps means
    // that neither form exists.
    const auto steps = plain_json_path_steps(c.in);
    // When the steps are missing the answer is nullopt without a call, so the pointer-like result
    // is not dereferenced while empty.
    EXPECT_EQ(steps ? get_json_object_path(*steps, '\'') : std::nullopt, c.quoted) << c.in;
    // Zero as the quote character asks for the form without quotes, which fails if some key cannot
    // do without them.
    EXPECT_EQ(steps ? get_json_object_path(*steps, 0) : std::nullopt, c.bare) << c.in;
  }
}

TEST(Readers, NumbersOfLiteralsAndTexts) {
  using gentest::col;
  using gentest::num;
  using gentest::str;
  // Puts a negation node around an expression, the shape in which a minus stands apart from the
  // digits it applies to.
  auto neg = [](Expression e) { return gentest::un<Kind::Neg>(std::move(e)); };
  EXPECT_EQ(numeric_literal_sign_value(num("42")), 42);
  // The sign comes from the Neg node around the literal, while in "+7" it is part of the literal's
  // own text; both are read.
  EXPECT_EQ(numeric_literal_sign_value(neg(num("42"))), -42);
  EXPECT_EQ(numeric_literal_sign_value(num("+7")), 7);
  // 9223372036854775808 is 2^63, one more than a signed 64-bit value can hold, so the answer is
  // nullopt and not a wrapped negative number.
  EXPECT_EQ(numeric_literal_sign_value(num("9223372036854775808")), std::nullopt);
  // A negation over something other than a number literal has no value to read.
  EXPECT_EQ(numeric_literal_sign_value(neg(col("x"))), std::nullopt);

  EXPECT_EQ(numeric_literal_u32(num("+7")), 7u);
  // 4294967296 is 2^32, the first value that no longer fits.
  EXPECT_EQ(numeric_literal_u32(num("4294967296")), std::nullopt);
  // The kind of literal counts, not its characters: a quoted 7 is not a number here.
  EXPECT_EQ(numeric_literal_u32(str("7")), std::nullopt);

  // Spaces are accepted around the number but not inside it, so "1 5" does not read as 15. An
  // empty text gives nullopt rather than 0.
  const struct {
    std::string_view in;
    std::optional<std::uint32_t> out;
  } decimals[] = {
      {"  15 ", 15}, {"+15", 15}, {"-1", std::nullopt}, {"1 5", std::nullopt}, {"", std::nullopt},
      {"4294967296", std::nullopt}, {"4294967295", 4294967295u},
  };
  // The quotes in the message make leading and trailing spaces visible when a row fails.
  for (const auto& c : decimals) EXPECT_EQ(parse_decimal_u32(c.in), c.out) << '"' << c.in << '"';
}

TEST(TypeNames, TsqlNamesReadAsTypes) {
  using gentest::call;
  using gentest::col;
  using gentest::id_node;
  using gentest::num;
  using gentest::str;
  using DT = DataType;
  EXPECT_EQ(tsql_type_name_to_data_type(id_node("nvarchar")), DataType(DT::VarChar{}));
  // money has no counterpart by name and becomes the decimal with 19 digits, 4 of them after the
  // point.
  EXPECT_EQ(tsql_type_name_to_data_type(id_node("money")), DataType(DT::Decimal{19, 4}));
  // The same word held in a column node is not looked up as a type name; it becomes a custom type
  // spelled in capitals. What the parser produced thus decides the answer.
  EXPECT_EQ(tsql_type_name_to_data_type(col("money")), DataType(DT::Custom{"MONEY"}));
  // max in place of a length means unbounded text, so the type changes from VarChar to Text.
  EXPECT_EQ(tsql_type_name_to_data_type(call("NVARCHAR", gentest::items(id_node("max")))), DataType(DT::Text{}));
  EXPECT_EQ(tsql_type_name_to_data_type(call("NVARCHAR", gentest::items(num("50")))), DataType(DT::VarChar{50}));
  // A length has to be a number literal. The quoted 50 is not an error: the type is still VarChar,
  // just without a length.
  EXPECT_EQ(tsql_type_name_to_data_type(call("NVARCHAR", gentest::items(str("50")))), DataType(DT::VarChar{}));
  // With one argument the scale stays unset, which is different from a written scale of 0.
  EXPECT_EQ(tsql_type_name_to_data_type(call("DECIMAL", gentest::items(num("10")))), DataType(DT::Decimal{10, {}}));
  EXPECT_EQ(tsql_type_name_to_data_type(call("DECIMAL", gentest::items(num("10"), num("2")))),
            DataType(DT::Decimal{10, 2}));
}

TEST(TypeNames, NestedTypesAsText) {
  using DT = DataType;
  DT::Array arr;
  // A nested type sits in a Box, and its name is written by the same function, so the precision
  // and scale of the element appear inside the angle brackets.
  arr.element_type = Box<DataType>(DataType(DT::Decimal{10, 2}));
  EXPECT_EQ(data_type_type_name(DataType(std::move(arr))), "ARRAY<DECIMAL(10, 2)>");
  DT::Map map;
  map.key_type = Box<DataType>(DataType(DT::Text{}));
  map.value_type = Box<DataType>(DataType(DT::Int{}));
  // Text is spelled STRING when it is written as a name.
  EXPECT_EQ(data_type_type_name(DataType(std::move(map))), "MAP<STRING, INT>");

  // Although Text is written as STRING just above, it does not count as a string type here, while
  // VarChar does. A caller that wants both has to test for Text as well.
  EXPECT_FALSE(is_string_data_type(DataType(DT::Text{})));
  EXPECT_TRUE(is_string_data_type(DataType(DT::VarChar{})));
}

// Every MySQL specifier as the DuckDB code that writes the same text; those of other week modes
// and the day with an English suffix have none and are reported.
TEST(DateFormats, MysqlSpecifiersAsDuckdbCodes) {
  // refused holds the first specifier that has no DuckDB code; when it is set, out is left empty.
  struct Case {
    std::string_view in, out, refused;
  };
  // The specifiers must be mapped in one pass over the text. MySQL's %i (minutes) becomes %M and
  // its %M (month name) becomes %B, so replacing them one after the other would turn minutes into
  // month names. An unknown specifier such as %Q loses its percent sign, and a lone % at the end
  // is doubled so that it stays a literal. In "%X-%V" both are refused and the first is reported.
  static constexpr Case kCases[] = {
      {"%W, %M %e", "%A, %B %-d", ""},
      {"%Y-%m-%d %H:%i:%s", "%Y-%m-%d %H:%M:%S", ""},
      {"%c/%d %k %l %h %I %p", "%-m/%d %-H %-I %I %I %p", ""},
      {"%a %b %j %f %y %S", "%a %b %j %f %y %S", ""},
      {"%r|%T", "%I:%M:%S %p|%H:%M:%S", ""},
      {"%U %w %v %x", "%U %w %V %G", ""},
      {"100%% %Q", "100%% Q", ""},
      {"trailing %", "trailing %%", ""},
      {"plain text", "plain text", ""},
      {"%D of %M", "", "%D"},
      {"%Y %u", "", "%u"},
      {"%V", "", "%V"},
      {"%X-%V", "", "%X"},
  };
  for (const Case& c : kCases) {
    const DuckdbCodes got = mysql_format_to_duckdb_codes(c.in);
    EXPECT_EQ(got.refused, c.refused) << c.in;
    // The converted text is compared for accepted formats alone; what format holds after a refusal
    // is not fixed by this test.
    if (c.refused.empty()) {
      EXPECT_EQ(got.format, c.out) << c.in;
    }
  }
}

}  // namespace
}  // namespace vernatic

#include "sql/pipeline/normalise/statement_helpers.hpp"

namespace vernatic {
namespace {

using namespace gentest;

// Puts f under an empty OVER (), with no partition and no order.
Expression over_nothing(Expression f) {
  WindowFunction w;
  w.this_ = std::move(f);
  return Expression::make<Kind::WindowFunction>(std::move(w));
}
// (NAME() OVER () - k)
Expression numbering(std::string_view name, std::string_view k) {
  // The parentheses are a node of their own and part of the shape that the rewrite has to
  // recognise. The name is used in the letter case given.
  return paren(bin<Kind::Sub>(over_nothing(call(name)), num(k)));
}

// The rewrite rests on ROW_NUMBER() OVER () - 1 counting 0, 1, 2 and so on, the values a range
// from zero has. That is why minus 2 and RANK are left alone.
TEST(RowNumberModulo, ReplacedByTheRangeColumn) {
  // Besides the exact shape, the place matters: the numbering must be the left operand of the
  // modulo, and the search goes into an alias and the left side of >=, but not into = or the right
  // side of a minus. Rows that must not change repeat the input as the expected tree.
  const struct {
    const char* what;
    std::function<Expression()> in;
    std::function<Expression()> out;
  } cases[] = {
      {"under an alias", [] { return alias(bin<Kind::Mod>(numbering("row_number", "1"), num("7")), "r"); },
       [] { return alias(bin<Kind::Mod>(col("range"), num("7")), "r"); }},
      {"any letter case, left of >=",
       [] { return bin<Kind::Gte>(bin<Kind::Mod>(numbering("ROW_NUMBER", "1"), num("2")), num("1")); },
       [] { return bin<Kind::Gte>(bin<Kind::Mod>(col("range"), num("2")), num("1")); }},
      {"without a modulo", [] { return numbering("row_number", "1"); }, [] { return numbering("row_number", "1"); }},
      {"minus 2", [] { return bin<Kind::Mod>(numbering("row_number", "2"), num("7")); },
       [] { return bin<Kind::Mod>(numbering("row_number", "2"), num("7")); }},
      {"RANK", [] { return bin<Kind::Mod>(numbering("rank", "1"), num("7")); },
       [] { return bin<Kind::Mod>(numbering("rank", "1"), num("7")); }},
      {"right of the modulo", [] { return bin<Kind::Mod>(num("7"), numbering("row_number", "1")); },
       [] { return bin<Kind::Mod>(num("7"), numbering("row_number", "1")); }},
      {"right of a minus", [] { return bin<Kind::Sub>(col("a"), bin<Kind::Mod>(numbering("row_number", "1"), num("7"))); },
       [] { return bin<Kind::Sub>(col("a"), bin<Kind::Mod>(numbering("row_number", "1"), num("7"))); }},
      {"inside =", [] { return bin<Kind::Eq>(bin<Kind::Mod>(numbering("row_number", "1"), num("2")), num("0")); },
       [] { return bin<Kind::Eq>(bin<Kind::Mod>(numbering("row_number", "1"), num("2")), num("0")); }},
  };
  // Trees are compared rather than text, with both sides built for this check, so the rewrite is
  // free to consume its input.
  for (const auto& c : cases) EXPECT_EQ(normalise::rewrite_row_number_modulo_to_range(c.in()), c.out()) << c.what;
}

}  // namespace
}  // namespace vernatic
