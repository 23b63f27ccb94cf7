// Texts long enough to fill several chunks of the token list: the tokens, their comments and the
// rules that look back over earlier tokens come out as they do in one vector, and the parser
// reads across chunk boundaries.
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "sql/dialects/dialect.hpp"
#include "sql/parser/parser.hpp"
#include "sql/tokens/tokenizer.hpp"

namespace vernatic {
namespace {

constexpr std::size_t kChunk = TokenList::kChunkTokens;

const TokenizerConfig& generic() {
  static const TokenizerConfig cfg = Dialect::get(DialectType::Generic).tokenizer_config;
  return cfg;
}

TEST(TokenListTest, ChunkedAndGatheredTokensAgree) {
  // Every word has a trailing block comment and the next one a leading line comment, so that
  // whichever token ends a chunk, both kinds of attachment cross a boundary.
  const std::size_t n = TokenList::kFirstChunkMax + 2 * kChunk + 100;
  std::string sql;
  for (std::size_t i = 0; i < n; ++i) sql += "a/*x*/\n--y\n";
  auto list = Tokenizer::tokenize_list(generic(), sql);
  auto vec = Tokenizer::tokenize(generic(), sql);
  ASSERT_TRUE(list.has_value());
  ASSERT_TRUE(vec.has_value());
  ASSERT_EQ(list->size(), n);
  ASSERT_EQ(vec->size(), n);
  ASSERT_LT(list->first_chunk_size() + 2 * kChunk, n);
  const TokenList& t = *list;
  for (std::size_t i = 0; i < n; ++i) {
    ASSERT_EQ(t[i], (*vec)[i]) << "token " << i;
    ASSERT_EQ(t[i].span.line, 2 * i + 1) << "token " << i;
    ASSERT_EQ(t[i].leading_comments.size(), i == 0 ? 0u : 1u) << "token " << i;
  }
  // At the end of input the comment no later token took goes to the last one.
  EXPECT_EQ(t.back().trailing_comments, (std::vector<std::string>{"/*x*/", "y"}));
  EXPECT_EQ(&t.back(), &t[n - 1]);
  EXPECT_EQ(std::move(*list).take_vector(), *vec);
}

// The raw-data rule looks back from FORMAT's name to an INSERT up to twenty tokens before it;
// the first chunk (a full one for a long text) ends at each of the statement's tokens in turn.
TEST(TokenListTest, RawDataRuleLooksBackAcrossABoundary) {
  const TokenizerConfig& cfg = Dialect::get(DialectType::ClickHouse).tokenizer_config;
  const std::string statement = "INSERT INTO t FORMAT CSV\n1,2\n3,4\n\nSELECT 1";
  for (std::size_t at = 0; at < 8; ++at) {
    const std::size_t before = kChunk - at;
    std::string sql;
    for (std::size_t i = 0; i < before; ++i) sql += "a ";
    // Blanks make the text long enough for its first chunk to be a full one from the start.
    sql.append(4 * kChunk - sql.size(), ' ');
    sql += statement;
    token_chunks::release();
    auto tokens = Tokenizer::tokenize_list(cfg, sql);
    ASSERT_TRUE(tokens.has_value());
    ASSERT_EQ(tokens->first_chunk_size(), kChunk) << "the first chunk no longer ends where this test puts it";
    ASSERT_EQ(tokens->size(), before + 8) << at;
    EXPECT_EQ((*tokens)[before + 5].token_type, TokenType::Var) << at;
    EXPECT_EQ((*tokens)[before + 5].text, "1,2\n3,4") << at;
    EXPECT_EQ((*tokens)[before + 6].token_type, TokenType::Select) << at;
  }
}

TEST(TokenListTest, GrowsPastAVectorTakenOver) {
  std::vector<Token> start(kChunk + 3, Token(TokenType::Var, "x", Span{}));
  TokenList list(std::move(start));
  for (std::size_t i = 0; i < kChunk + 2; ++i) {
    const auto at = static_cast<std::uint32_t>(i);
    list.emplace_back(TokenType::Number, std::to_string(i), Span{at, at, 1, 1});
  }
  ASSERT_EQ(list.size(), 2 * kChunk + 5);
  EXPECT_EQ(list[kChunk + 2].text, "x");
  EXPECT_EQ(list[kChunk + 3].text, "0");
  EXPECT_EQ(list[2 * kChunk + 3].text, std::to_string(kChunk));
  EXPECT_EQ(list.back().text, std::to_string(kChunk + 1));
  const std::vector<Token> all = std::move(list).take_vector();
  ASSERT_EQ(all.size(), 2 * kChunk + 5);
  EXPECT_EQ(all[kChunk + 3].text, "0");
  EXPECT_EQ(all.back().text, std::to_string(kChunk + 1));
}

TEST(TokenListTest, ParserReadsAcrossChunks) {
  // Three tokens a statement, past the first chunk and one more.
  const std::size_t statements = (TokenList::kFirstChunkMax + kChunk) / 3 + 1000;
  std::string sql;
  for (std::size_t i = 0; i < statements; ++i) sql += "SELECT " + std::to_string(i) + ";\n";
  auto tokens = Tokenizer::tokenize_list(generic(), sql);
  ASSERT_TRUE(tokens.has_value());
  ASSERT_LT(tokens->first_chunk_size() + kChunk, tokens->size());
  auto parsed = Parser::parse_with(sql, generic(), DialectType::Generic);
  ASSERT_TRUE(parsed.has_value()) << parsed.error().to_string();
  ASSERT_EQ(parsed->size(), statements);

  // An error in the last chunk points at its token.
  auto failed = Parser::parse_with(sql + "SELECT 1 +;", generic(), DialectType::Generic);
  ASSERT_FALSE(failed.has_value());
  const auto* where = failed.error().positional();
  ASSERT_NE(where, nullptr);
  EXPECT_EQ(where->line, statements + 1);
}

// The list destroys only the tokens that may own something (a rewritten text, comments, a token
// the parser changed), however few or many there are and wherever they stand; the memory checkers
// of the sanitizer build catch one it misses or destroys twice.
TEST(TokenListTest, TokensThatOwnSomethingAreFreedWithTheList) {
  const auto repeat = [](std::size_t n, const auto& word) {
    std::string sql;
    for (std::size_t i = 0; i < n; ++i) sql += word(i);
    return sql;
  };
  const struct {
    const char* name;
    std::string sql;
  } cases[] = {
      {"short", "SELECT 'a''b' /*c*/, x -- d\n"},
      {"one token, several comments", "a /*1*/ /*2*/\n/*3*/ b -- 4\n"},
      {"comments before the first token and after the last", "/*x*/ a /*y*/"},
      {"sparse across chunks", repeat(2 * kChunk + 50,
                                      [](std::size_t i) {
                                        return std::string(i % 1000 == 0 ? "'it''s' " : "a ") +
                                               (i % 777 == 0 ? "/*c*/ " : "");
                                      })},
      {"every token", repeat(2 * kChunk, [](std::size_t) { return std::string("a /*c*/ "); })},
  };
  for (const auto& c : cases) {
    auto list = Tokenizer::tokenize_list(generic(), c.sql);
    auto vec = Tokenizer::tokenize(generic(), c.sql);
    ASSERT_TRUE(list.has_value()) << c.name;
    ASSERT_TRUE(vec.has_value()) << c.name;
    ASSERT_EQ(list->size(), vec->size()) << c.name;
    const TokenList& t = *list;
    for (std::size_t i = 0; i < t.size(); ++i) ASSERT_EQ(t[i], (*vec)[i]) << c.name << ", token " << i;
  }

  // The parser splits a `>>` closing two type lists into two tokens and takes comments out of
  // tokens; the list still frees what each token holds.
  const std::string statement = "SELECT CAST(x AS ARRAY<ARRAY<INT>>) /*c*/ + 1 /*d*/;\n";
  for (const std::size_t n : {std::size_t{1}, kChunk / 4}) {
    std::string sql;
    for (std::size_t i = 0; i < n; ++i) sql += statement;
    auto parsed = Parser::parse_with(sql, generic(), DialectType::Generic);
    ASSERT_TRUE(parsed.has_value()) << parsed.error().to_string();
    EXPECT_EQ(parsed->size(), n);
  }
}

// A long text's chunks, its first among them, are kept for the thread's next long text, emptied: the
// next list reads as if its chunks were new. A list that fits its first chunk frees them.
TEST(TokenListTest, KeptChunksServeTheNextLongTextThenGo) {
  token_chunks::release();
  const std::size_t n = TokenList::kFirstChunkMax + (kKeptTokenChunks + 2) * kChunk;
  std::string commented, plain;
  for (std::size_t i = 0; i < n; ++i) commented += "a/*x*/ ";
  for (std::size_t i = 0; i < n; ++i) plain += i % 2 ? "1 " : "'s' ";
  {
    auto first = Tokenizer::tokenize_list(generic(), commented);
    ASSERT_TRUE(first.has_value());
    ASSERT_LT(first->first_chunk_size() + (kKeptTokenChunks + 1) * kChunk, first->size());
    EXPECT_EQ(token_chunks::kept(), 0u);
  }
  EXPECT_EQ(token_chunks::kept(), kKeptTokenChunks);
  {
    auto second = Tokenizer::tokenize_list(generic(), plain);
    auto vec = Tokenizer::tokenize(generic(), plain);
    ASSERT_TRUE(second.has_value());
    ASSERT_TRUE(vec.has_value());
    EXPECT_EQ(token_chunks::kept(), 0u);
    EXPECT_EQ(std::move(*second).take_vector(), *vec);
  }
  EXPECT_EQ(token_chunks::kept(), kKeptTokenChunks);
  {
    auto small = Tokenizer::tokenize_list(generic(), "SELECT 1");
    ASSERT_TRUE(small.has_value());
  }
  EXPECT_EQ(token_chunks::kept(), 0u);
}

// The list ends after the first bracket that opens past the depth: the rest is not read, so a
// text the parser refuses for its nesting costs no more tokens than that.
TEST(TokenListTest, ReadToADepthEndsAtTheBracketPastIt) {
  struct Case {
    DialectType dialect;
    std::string sql;
    std::size_t depth;
    bool cut;
    std::size_t tokens;
  };
  const Case cases[] = {
      {DialectType::Generic, "SELECT ((( a", 2, true, 4},
      {DialectType::Generic, "SELECT ([{ a", 2, true, 4},
      // Closed brackets give their depth back; more closers than openers are no debt.
      {DialectType::Generic, "(a) (b) ) (c) ((d))", 2, false, 15},
      {DialectType::Generic, "SELECT 'a' /* ((( */ a", 1, false, 3},
      // A bracketed name is no bracket.
      {DialectType::TSQL, "SELECT [x], ([y])", 1, false, 6},
      // A failure before the depth is reached is still reported; one after it is never read.
      {DialectType::Generic, "SELECT ((( 'open", 2, true, 4},
  };
  for (const Case& c : cases) {
    bool cut = !c.cut;
    auto list = Tokenizer::tokenize_list_to_depth(Dialect::get(c.dialect).tokenizer_config, c.sql, c.depth, cut);
    ASSERT_TRUE(list.has_value()) << c.sql << ": " << list.error().to_string();
    EXPECT_EQ(cut, c.cut) << c.sql;
    EXPECT_EQ(list->size(), c.tokens) << c.sql;
  }
  bool cut = false;
  auto failed = Tokenizer::tokenize_list_to_depth(generic(), "SELECT 'open ((((", 2, cut);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().to_string(), "Tokenization error at line 1, column 18: Unterminated string");
}

// A stream hands out the tokens the whole list has, each once it is final (a token's trailing
// comments follow it), however little the reader asks for at a time, and ends as the list does:
// at an error, or at the bracket past the depth.
TEST(TokenStreamTest, GivesTheTokensOfTheWholeList) {
  struct Case {
    DialectType dialect;
    std::string sql;
    std::size_t depth = 0;
  };
  const Case cases[] = {
      {DialectType::Generic, ""},
      {DialectType::Generic, "/* only a comment */"},
      {DialectType::Generic, "SELECT a /*x*/ -- y\n, b; SELECT 'it''s' -- z"},
      {DialectType::Generic, "SELECT 'é', \"名前\" FROM t /* ü */"},
      {DialectType::PostgreSQL, "CREATE FUNCTION f() RETURNS int AS $b$ SELECT 1; $b$ LANGUAGE sql; SELECT 2"},
      {DialectType::ClickHouse, "INSERT INTO t FORMAT CSV\n1,2\n3,4\n\nSELECT 1"},
      {DialectType::TSQL, "SELECT [x] FROM t; BEGIN SELECT 1; END"},
      {DialectType::Generic, "SELECT 1; SELECT 'open"},
      {DialectType::Generic, "SELECT 1 /* open"},
      {DialectType::Generic, "SELECT ((( a ) 'open", 2},
      {DialectType::Generic, "SELECT ((a)) (b)", 2},
  };
  for (const Case& c : cases) {
    const TokenizerConfig& cfg = Dialect::get(c.dialect).tokenizer_config;
    bool cut = false;
    auto whole = Tokenizer::tokenize_list_to_depth(cfg, c.sql, c.depth, cut);
    const std::pair<std::size_t, SourceHold> reads[] = {
        {1, SourceHold::Copy}, {5000, SourceHold::Copy}, {1, SourceHold::Borrow}};
    for (const auto& [step, hold] : reads) {
      TokenList tokens;
      auto stream = Tokenizer::open_stream(cfg, c.sql, tokens, c.depth, hold);
      ASSERT_TRUE(stream.has_value()) << c.sql;
      std::size_t final_count = 0;
      for (std::size_t want = 0; !(*stream)->finished(); want += step) {
        const std::size_t now = (*stream)->read_past(tokens, want);
        ASSERT_GE(now, final_count) << c.sql;
        final_count = now;
      }
      final_count = (*stream)->read_past(tokens, final_count);
      EXPECT_EQ(final_count, tokens.size()) << c.sql;
      if (!whole) {
        ASSERT_TRUE((*stream)->error().has_value()) << c.sql;
        EXPECT_EQ((*stream)->error()->to_string(), whole.error().to_string()) << c.sql;
        continue;
      }
      EXPECT_FALSE((*stream)->error().has_value()) << c.sql;
      EXPECT_EQ((*stream)->cut(), cut) << c.sql;
      EXPECT_EQ(tokens, *whole) << c.sql;
      if (hold != SourceHold::Borrow) continue;
      // Borrowed, the texts the tokenizer did not rewrite lie in the caller's text itself.
      EXPECT_TRUE(tokens.source().empty()) << c.sql;
      for (std::size_t i = 0; i < tokens.size(); ++i) {
        const TokenText& t = tokens[i].text;
        if (t.owned() || t.empty()) continue;
        EXPECT_TRUE(t.data() >= c.sql.data() && t.data() + t.size() <= c.sql.data() + c.sql.size())
            << c.sql << ": token " << i;
      }
    }
  }
}

// A parser reading a long script from a stream gives back the chunks behind the statement in
// work, and reads the same statements, errors and positions as one over the whole list.
TEST(TokenStreamTest, ParserGivesBackTheChunksBehindIt) {
  const std::size_t statements = (4 * kChunk) / 6;
  std::string sql;
  for (std::size_t i = 0; i < statements; ++i) sql += "SELECT a /*c*/, " + std::to_string(i) + ";\n";
  // What the text reads before its tail.
  const auto prefix = Parser::parse_with(sql, generic(), DialectType::Generic);
  ASSERT_TRUE(prefix.has_value());
  for (const std::string& tail : {std::string(), std::string("SELECT 1 +;"), std::string("SELECT 'open")}) {
    const std::string text = sql + tail;
    auto whole = Parser::parse_with(text, generic(), DialectType::Generic);
    for (const SourceHold hold : {SourceHold::Copy, SourceHold::Borrow}) {
      TokenList tokens;
      auto stream = Tokenizer::open_stream(generic(), text, tokens, 0, hold);
      ASSERT_TRUE(stream.has_value());
      Parser parser = hold == SourceHold::Copy ? Parser(std::move(*stream), std::move(tokens), DialectType::Generic)
                                               : Parser(std::move(*stream), std::move(tokens), text, DialectType::Generic);
      std::size_t read = 0, released = 0;
      std::optional<Error> failed;
      while (true) {
        auto next = parser.next_statement();
        if (!next) {
          failed = next.error();
          break;
        }
        if (!*next) break;
        // A statement read up to where the text failed to tokenize is not one of the text's.
        if (parser.stream()->error()) break;
        ASSERT_LT(read, prefix->size()) << tail;
        ASSERT_EQ(debug_string(**next), debug_string((*prefix)[read])) << "statement " << read;
        ++read;
        released = std::max(released, parser.tokens().released());
      }
      if (whole) {
        ASSERT_FALSE(failed.has_value()) << failed->to_string();
        EXPECT_EQ(read, whole->size());
        EXPECT_GE(released, 2 * kChunk) << tail;
        continue;
      }
      parser.drain_stream();
      const auto& tokenize_error = parser.stream()->error();
      ASSERT_TRUE(tokenize_error || failed) << tail;
      const std::string got = tokenize_error ? tokenize_error->to_string() : failed->to_string();
      EXPECT_EQ(got, whole.error().to_string()) << tail;
    }
  }
}

}  // namespace
}  // namespace vernatic
