// The parser's message catalogue: ids, slots, formatting, and errors asserted by id.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "sql/parser/parser.hpp"

namespace vernatic {
namespace {

using M = ParserMessage;

TEST(ParserMessages, CatalogueRows) {
  std::set<std::string_view> ids, texts;
  // The cast relies on the message ids being numbered from zero without gaps. Each insert returns
  // false in .second for a duplicate, so a repeated id or text fails here and prints the value
  // that repeats.
  for (std::size_t i = 0; i < kParserMessageCount; ++i) {
    const auto m = static_cast<M>(i);
    EXPECT_TRUE(ids.insert(parser_message_id(m)).second) << parser_message_id(m);
    // Two ids with one text would make a test by text unable to tell them apart.
    EXPECT_TRUE(texts.insert(parser_message_text(m)).second) << parser_message_text(m);
    // Checks both directions: an unbuilt message must carry the suffix, and a finished one must
    // not end with it.
    EXPECT_EQ(is_unbuilt_message(m), parser_message_text(m).ends_with(" is not supported yet")) << parser_message_id(m);
  }
  EXPECT_EQ(parser_message_id(M::expected_after_like), "expected_after_like");
  EXPECT_EQ(parser_message_arity(M::expected_token), 4u);
  EXPECT_EQ(parser_message_arity(M::expected_after_like), 0u);
}

TEST(ParserMessages, Formatting) {
  EXPECT_EQ(format_parser_message(M::nesting_too_deep, {"1004"}), "Maximum expression nesting depth (1004) exceeded");
  // The third value is the text of the token that was met. At the end of input it is empty, and
  // its quotes are printed all the same, which gives ('').
  EXPECT_EQ(format_parser_message(M::expected_token, {"RParen", "end of input", "", "(a"}),
            "Expected RParen, got end of input ('') near [(a]");
  // Braces in a text without slots are plain characters.
  EXPECT_EQ(format_parser_message(M::dollar_brace_parameter, {}), "A ${name} parameter is not supported yet");
  EXPECT_EQ(format_parser_message(M::expected_dollar_brace_expression, {}), "Expected identifier after : in ${...}");
  // A value holding "{}" is copied, not expanded.
  EXPECT_EQ(format_parser_message(M::function_call, {"f{}"}), "The function call f{} is not supported yet");
}

// One input that must fail. The values fill the slots of the message from left to right, and the
// column is the one just past the token that is blamed. For example, the second SELECT of "SELECT
// 1 SELECT 2" covers columns 10 to 15, so 16 is expected.
struct Case {
  const char* sql;
  std::optional<DialectType> dialect;
  M id;
  std::vector<std::string> values;
  std::uint64_t column;
};

// Input errors and unbuilt constructs from each grammar area, by id and position.
TEST(ParserMessages, ErrorsNameTheirMessage) {
  const std::vector<Case> cases = {
      {";", std::nullopt, M::unexpected_end_of_input, {}, 2},
      {"SELECT 1 SELECT 2", std::nullopt, M::unexpected_statement_token, {}, 16},
      {"SELECT (1", std::nullopt, M::expected_token, {"RParen", "end of input", "", "SELECT (1"}, 10},
      {"SELECT [x FOR x y]", std::nullopt, M::expected_in_in_comprehension, {}, 18},
      {"FOR x BETWEEN 1 OR 2 SELECT 1", std::nullopt, M::expected_between_and, {}, 19},
      {"SELECT MAX(s) KEEP (RANK FIRST ORDER BY h)", std::nullopt, M::expected_keep_dense_rank, {}, 25},
      {"SELECT a FROM t START WITH a = 1", std::nullopt, M::start_with_without_connect_by, {}, 33},
      {"WITH t AS (SELECT 1) SEARCH DEPTH FIRST BY id ord SELECT 1", std::nullopt, M::expected_set_in_search_clause, {}, 50},
      {"SELECT a FROM semantic_view(v METRICS )", std::nullopt, M::expected_semantic_view_item, {}, 40},
      {"SELECT a FROM xmltable(1)", std::nullopt, M::failed_to_parse_xmltable, {}, 25},
      {"SELECT * FROM t MATCH_RECOGNIZE (ONE ROW MATCH)", std::nullopt, M::expected_per_after_one_row, {}, 47},
      {"SELECT :99999999999", std::nullopt, M::invalid_colon_parameter, {"99999999999"}, 20},
      {"SELECT a FROM {}", std::nullopt, M::expected_brace_name, {}, 17},
      {"SELECT a FROM {t:Identifier}", DialectType::ClickHouse, M::query_parameter, {}, 16},
      {"SELECT * FROM t PIVOT (x FOR y IN ('a' AS))", std::nullopt, M::expected_pivot_in_alias, {}, 43},
      {"SELECT {x:}", DialectType::ClickHouse, M::expected_query_parameter_close, {}, 12},
      {"SELECT * FROM t FORCE INDEX FOR", DialectType::MySQL, M::expected_index_hint_target, {}, 32},
      {"SELECT * EXCEPT a REPLACE x AS y", std::nullopt, M::expected_lparen_after_replace, {}, 28},
  };
  for (const auto& c : cases) {
    // Without a dialect the input goes through Parser::parse rather than through a dialect's own
    // settings.
    auto r = c.dialect ? Parser::parse_with_dialect(c.sql, Dialect::get(*c.dialect)) : Parser::parse(c.sql);
    ASSERT_FALSE(r) << c.sql;
    const auto* pos = r.error().positional();
    // An error without a position yields a null pointer, and pos is dereferenced below, so this
    // must stop the test.
    ASSERT_NE(pos, nullptr) << c.sql;
    // Guards the indexing below: with fewer values than slots, c.values[v++] would read past the
    // end of the vector.
    ASSERT_EQ(parser_message_arity(c.id), c.values.size()) << c.sql;
    // The catalogued text with the case's values in its slots.
    std::string want;
    // The slots are filled by hand instead of through format_parser_message, so a mistake in the
    // formatter can't appear on both sides of the comparison. With the value 99999999999, a text
    // ending in ":{}" ends in ":99999999999".
    const std::string_view text = parser_message_text(c.id);
    std::size_t v = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      // At the last character compare sees a single character, which can't equal "{}", so the scan
      // stays in range.
      if (text.compare(i, 2, "{}") == 0) {
        want += c.values[v++];
        // Steps onto the closing brace; the loop's own increment then moves past it.
        ++i;
      } else {
        want += text[i];
      }
    }
    EXPECT_EQ(pos->message, want) << c.sql;
    EXPECT_EQ(pos->column, c.column) << c.sql;
  }
}

}  // namespace
}  // namespace vernatic
