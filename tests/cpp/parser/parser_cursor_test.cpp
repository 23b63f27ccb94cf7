// The parser's cursor helpers: sequences, lookahead, skipping, and the Backtrack guard.
#include <gtest/gtest.h>

#include "sql/parser/parser.hpp"
#include "sql/tokens/tokenizer.hpp"

namespace vernatic {
namespace {

using T = TokenType;

Parser parser_over(std::string_view sql) {
  auto p = Parser::from_sql(sql, TokenizerConfig::default_config(), std::nullopt);
  EXPECT_TRUE(p) << sql;
  return std::move(*p);
}

TEST(ParserCursor, SequencesAreAllOrNothing) {
  Parser p = parser_over("GROUP BY a");
  EXPECT_TRUE(p.check_seq({T::Group, T::By}));
  EXPECT_FALSE(p.check_seq({T::Group, T::Order}));
  // A sequence longer than what is left never matches.
  EXPECT_FALSE(p.check_seq({T::Group, T::By, T::Var, T::Comma}));
  EXPECT_FALSE(p.match_seq({T::Group, T::By, T::Var, T::Comma}));
  EXPECT_EQ(p.position(), 0u);
  EXPECT_FALSE(p.match_seq({T::Group, T::Order}));
  EXPECT_EQ(p.position(), 0u);
  EXPECT_TRUE(p.match_seq({T::Group, T::By}));
  EXPECT_EQ(p.position(), 2u);
  EXPECT_TRUE(p.check_seq({}));
}

TEST(ParserCursor, LookaheadAndSkip) {
  Parser p = parser_over("a , b");
  ASSERT_NE(p.peek_at(2), nullptr);
  EXPECT_EQ(p.peek_at(2)->text, "b");
  EXPECT_EQ(p.peek_at(3), nullptr);
  EXPECT_TRUE(p.check_at(1, T::Comma));
  EXPECT_FALSE(p.check_at(5, T::Comma));
  EXPECT_TRUE(p.check_in_at(1, parser::TokenSet{T::Comma, T::Semicolon}));
  EXPECT_FALSE(p.check_in_at(9, parser::TokenSet{T::Comma}));
  EXPECT_TRUE(p.check_word_at(2, "B"));
  EXPECT_FALSE(p.check_identifier_word_at(1, ","));
  p.skip(2);
  EXPECT_EQ(p.peek().text, "b");
  // Skipping never passes the end.
  p.skip(10);
  EXPECT_TRUE(p.at_end());
  EXPECT_EQ(p.position(), 3u);
  EXPECT_EQ(p.peek_at(0), nullptr);
  EXPECT_FALSE(p.check_seq({T::Var}));
}

TEST(ParserCursor, BacktrackRestoresUnlessCommitted) {
  // A comment before an operand that no comparison follows is held back as pending.
  Parser p = parser_over("/* c */ a b");
  {
    Parser::Backtrack trial(p);
    ASSERT_TRUE(p.parse_comparison());
    EXPECT_EQ(p.position(), 1u);
    EXPECT_FALSE(p.pending_comments().empty());
  }
  EXPECT_EQ(p.position(), 0u);
  EXPECT_TRUE(p.pending_comments().empty());

  {
    Parser::Backtrack trial(p);
    ASSERT_TRUE(p.parse_comparison());
    trial.commit();
  }
  EXPECT_EQ(p.position(), 1u);
  EXPECT_FALSE(p.pending_comments().empty());

  // restore() goes back at once and the guard still restores on exit.
  {
    Parser::Backtrack trial(p);
    EXPECT_EQ(trial.start(), 1u);
    p.skip();
    trial.restore();
    EXPECT_EQ(p.position(), 1u);
    p.skip();
  }
  EXPECT_EQ(p.position(), 1u);
}

TEST(ParserCursor, FailedTrialLeavesNoTrace) {
  // LIMIT tries a unary operand followed by PERCENT first; when that fails the whole value is
  // read again as an expression.
  auto r = Parser::parse("SELECT a FROM t LIMIT (1 + 2) * 3");
  ASSERT_TRUE(r) << r.error().to_string();
  const auto& s = (*r)[0].get<Kind::Select>();
  ASSERT_TRUE(s.limit);
  EXPECT_TRUE(s.limit->this_.is(Kind::Mul));
  EXPECT_FALSE(s.limit->percent);
  auto pct = Parser::parse("SELECT a FROM t LIMIT (1 + 2) PERCENT");
  ASSERT_TRUE(pct) << pct.error().to_string();
  EXPECT_TRUE((*pct)[0].get<Kind::Select>().limit->percent);
}

// A long text's tokens sit in several chunks: every read finds the token at its own position,
// whichever way the cursor moves between chunks, and whatever the first chunk's length.
TEST(ParserCursor, ReadsEachTokenAcrossChunks) {
  constexpr std::size_t kChunk = TokenList::kChunkTokens;
  auto name = [](std::size_t i) { return "t" + std::to_string(i); };
  struct Case {
    const char* what;
    std::size_t first;  // tokens built into the first chunk
    std::size_t total;
  };
  const Case cases[] = {
      {"one short chunk", 12, 12},
      {"read from a text, two chunks and a part", 0, 2 * kChunk + 3},
      {"a first chunk longer than the others", kChunk + 5, 3 * kChunk + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TokenList list;
    std::string text;
    if (c.first == 0) {
      for (std::size_t i = 0; i < c.total; ++i) text += name(i) + " ";
      auto tokens = Tokenizer::tokenize_list(TokenizerConfig::default_config(), text);
      ASSERT_TRUE(tokens);
      list = std::move(*tokens);
    } else {
      std::vector<Token> first;
      // Room for these alone, so that the tokens after them open chunks of their own.
      first.reserve(c.first);
      for (std::size_t i = 0; i < c.first; ++i) first.emplace_back(T::Var, name(i), Span{});
      list = TokenList(std::move(first));
      for (std::size_t i = c.first; i < c.total; ++i) list.emplace_back(T::Var, name(i), Span{});
    }
    ASSERT_EQ(list.size(), c.total);
    const std::size_t edge = list.first_chunk_size();
    if (c.first != 0) {
      EXPECT_EQ(edge, c.first);
    }
    Parser p(std::move(list), std::nullopt);
    // Forward, token by token.
    for (std::size_t i = 0; i < c.total; ++i) {
      ASSERT_EQ(p.advance().text, name(i)) << i;
    }
    EXPECT_TRUE(p.at_end());
    // Jumps back and forth over the chunk edges, and lookahead that crosses them.
    const std::size_t last = c.total - 1;
    const std::size_t jumps[] = {0, last, edge - 1, 1, edge, edge + kChunk - 1, 2, edge + kChunk, edge - 1,
                                 last, edge + 1, 0};
    for (std::size_t at : jumps) {
      if (at > last) continue;
      p.set_position(at);
      EXPECT_EQ(p.peek().text, name(at)) << at;
      if (at > 0) {
        EXPECT_EQ(p.previous().text, name(at - 1)) << at;
      }
      for (std::size_t n : {std::size_t{1}, std::size_t{2}, kChunk}) {
        if (const Token* t = p.peek_at(n)) {
          EXPECT_EQ(t->text, name(at + n)) << at << "+" << n;
        } else {
          EXPECT_GT(at + n, last) << at << "+" << n;
        }
      }
    }
  }
}

}  // namespace
}  // namespace vernatic
