/*
 * Checks the text and equality of Error and the two outcomes of Result. Parse, syntax and tokenize
 * errors show a line and column, an unsupported one names the feature and the dialect, and the
 * rest show just a prefix and message.
 */
#include "sql/error.hpp"

#include <gtest/gtest.h>

namespace {

using vernatic::Error;

TEST(EngineError, RendersEachKind) {
  struct Case {
    Error error;
    const char* text;
  } cases[] = {
      {Error::parse(3, 14, 1, 2, "x"), "Parse error at line 3, column 14: x"},
      {Error::syntax(3, 14, 1, 2, "x"), "Syntax error at line 3, column 14: x"},
      {Error::tokenize(3, 14, 1, 2, "x"), "Tokenization error at line 3, column 14: x"},
      {Error::tokenize(0, 0, 0, 0, "y"), "Tokenization error at line 0, column 0: y"},
      {Error::generate(""), "Generation error: "},
      {Error::internal(""), "Internal error: "},
      {Error::unsupported("PostgreSQL pgvector Hamming distance operator <~>", "SQLite"),
       "Unsupported: PostgreSQL pgvector Hamming distance operator <~> is not supported in SQLite"},
      {Error::unsupported("TOP ... PERCENT", std::string("tsql")), "Unsupported: TOP ... PERCENT is not supported in tsql"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.to_string(), c.text);
}

TEST(EngineError, StartAndEndDoNotShowButAreKept) {
  // Just start and end differ, 10 and 20 against 30 and 40, so the texts match while == still
  // tells the errors apart.
  Error a = Error::parse(1, 2, 10, 20, "m"), b = Error::parse(1, 2, 30, 40, "m");
  EXPECT_EQ(a.to_string(), b.to_string());
  EXPECT_NE(a, b);
  ASSERT_NE(a.positional(), nullptr);
  EXPECT_EQ(a.positional()->start, 10u);
  EXPECT_EQ(a.positional()->end, 20u);
  EXPECT_EQ(a.kind(), Error::Kind::Parse);
}

TEST(EngineError, ResultCarriesValueOrError) {
  vernatic::Result<int> ok = 5;
  // An error has to be wrapped in unexpected, whereas a plain value converts by itself.
  vernatic::Result<int> bad = vernatic::unexpected(Error::internal("boom"));
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(*ok, 5);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().to_string(), "Internal error: boom");
  // With no value to carry, a default-made Result<void> counts as success.
  vernatic::Result<void> done;
  EXPECT_TRUE(done.has_value());
}

}  // namespace
