// Token texts: views into the token list's own copy of the source where the text is the
// source's characters, owned copies where the tokenizer rewrote it; either way a text lives
// as long as its token, whatever becomes of the caller's string.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sql/dialects/dialect.hpp"
#include "sql/parser/parser.hpp"
#include "sql/tokens/tokenizer.hpp"

namespace vernatic {
namespace {

struct TextCase {
  DialectType dialect;
  const char* sql;
  // The first token's text, and whether the tokenizer had to rewrite it.
  std::string_view text;
  bool rewritten;
};

TEST(TokenTextTest, ViewsTheSourceUnlessRewritten) {
  using D = DialectType;
  const TextCase cases[] = {
      {D::Generic, "select", "select", false},
      {D::Generic, "<=", "<=", false},
      {D::Generic, "12.5e3", "12.5e3", false},
      {D::Generic, "'abc' x", "abc", false},
      {D::Generic, "'' x", "", false},
      {D::Generic, "'it''s'", "it's", true},
      {D::Generic, "\"a b\"", "a b", false},
      {D::Generic, "\"a\"\"b\"", "a\"b", true},
      {D::MySQL, "'a\\nb'", "a\nb", true},
      {D::MySQL, "`x`", "x", false},
      {D::MySQL, "`x``y`", "x`y", true},
      {D::BigQuery, "r'a\\d'", "a\\d", false},
      {D::BigQuery, "r'a\\'b'", "a'b", true},
      {D::PostgreSQL, "$$body$$", "body", false},
      {D::PostgreSQL, "$t$body$t$", std::string_view("t\0body", 6), true},
      {D::Generic, "1_000", "1_000", false},
      {D::DuckDB, "1_000", "1000", true},
      {D::Generic, "'caf\xc3\xa9' x", "caf\xc3\xa9", false},
      {D::Generic, "/*+ hint */", "hint", false},
  };
  for (const auto& c : cases) {
    const auto& cfg = Dialect::get(c.dialect).tokenizer_config;
    auto list = Tokenizer::tokenize_list(cfg, c.sql);
    ASSERT_TRUE(list.has_value()) << c.sql;
    ASSERT_FALSE(list->empty()) << c.sql;
    const TokenText& t = (*list)[0].text;
    EXPECT_EQ(t.sv(), c.text) << c.sql;
    EXPECT_EQ(t.owned(), c.rewritten) << c.sql;
    // A view points into the list's copy, never into the caller's text.
    const std::string_view source = list->source();
    if (!t.owned() && !t.empty()) {
      EXPECT_GE(t.data(), source.data()) << c.sql;
      EXPECT_LE(t.data() + t.size(), source.data() + source.size()) << c.sql;
    }
    // The vector form owns every text.
    auto vec = Tokenizer::tokenize(cfg, c.sql);
    ASSERT_TRUE(vec.has_value()) << c.sql;
    EXPECT_TRUE((*vec)[0].text.owned() || (*vec)[0].text.empty()) << c.sql;
    EXPECT_EQ((*vec)[0].text, t) << c.sql;
  }
}

// The caller's text and the list part ways: the tokens read the same after the text is gone,
// after the list moves, and in the vector taken from a list that is then gone.
TEST(TokenTextTest, TextsOutliveTheCallersString) {
  const auto& cfg = Dialect::get(DialectType::Generic).tokenizer_config;
  auto sql = std::make_unique<std::string>("SELECT a, 'b''c', \"d\" FROM t -- note\n");
  auto list = Tokenizer::tokenize_list(cfg, *sql);
  ASSERT_TRUE(list.has_value());
  sql.reset();
  TokenList moved = std::move(*list);
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < moved.size(); ++i) texts.push_back(moved[i].text);
  EXPECT_EQ(texts, (std::vector<std::string>{"SELECT", "a", ",", "b'c", ",", "d", "FROM", "t"}));
  EXPECT_EQ(moved.back().trailing_comments, (std::vector<std::string>{" note"}));

  std::vector<Token> taken = [&] {
    TokenList gone = std::move(moved);
    return std::move(gone).take_vector();
  }();
  ASSERT_EQ(taken.size(), texts.size());
  for (std::size_t i = 0; i < taken.size(); ++i) {
    EXPECT_EQ(taken[i].text, texts[i]) << i;
    EXPECT_TRUE(taken[i].text.owned()) << i;
  }

  // A parser built from a temporary text reads its own copy.
  auto parser = Parser::from_sql(std::string("SELECT x") + " FROM y", cfg, std::nullopt);
  ASSERT_TRUE(parser.has_value());
  auto statements = parser->parse_statements();
  ASSERT_TRUE(statements.has_value());
  ASSERT_EQ(statements->size(), 1u);
}

// Copies of an owned text are deep and a moved-from text is empty; a copy of a view shares the
// viewed characters.
TEST(TokenTextTest, CopiesAndMoves) {
  TokenText owned(std::string("abc"));
  TokenText copy = owned;
  EXPECT_TRUE(copy.owned());
  EXPECT_NE(copy.data(), owned.data());
  EXPECT_EQ(copy, "abc");
  TokenText moved = std::move(copy);
  EXPECT_EQ(moved, "abc");
  EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): moved-from state is specified
  const std::string source = "xyz";
  TokenText view = TokenText::of_source(source);
  TokenText view_copy = view;
  EXPECT_FALSE(view_copy.owned());
  EXPECT_EQ(view_copy.data(), source.data());
  view_copy = owned;
  EXPECT_TRUE(view_copy.owned());
  EXPECT_EQ(view_copy + "!" + view, "abc!xyz");
  EXPECT_EQ(std::string(view), "xyz");
  EXPECT_EQ(fmt::format("[{}]", view), "[xyz]");
}

}  // namespace
}  // namespace vernatic
