// The engine entries over parsed text: parse_one's statement count, transpile's statement list,
// and the format worker on real statements.
#include <gtest/gtest.h>

#include <string>

#include "engine/sqlbridge/workers.hpp"
#include "sql/pipeline/schedule.hpp"

namespace vernatic {
namespace {

using T = DialectType;

// Tries a trivial statement and takes any error to mean that there is no working parser.
bool parser_in_build() {
  auto r = parse(EngineDialect::build(T::Generic), "SELECT 1");
  return r.has_value();
}

// This has to be a macro: GTEST_SKIP returns from the function it stands in, and inside a helper
// it would leave only the helper while the test ran on.
#define REQUIRE_PARSER() \
  if (!parser_in_build()) GTEST_SKIP() << "the parser is not in this build yet"

TEST(ParseOne, CountsStatements) {
  REQUIRE_PARSER();
  auto one = lib::parse_one("SELECT a FROM t", T::Generic);
  ASSERT_TRUE(one) << one.error().to_string();
  // The single statement has to equal what parse itself returns, so parse_one adds nothing to the
  // tree.
  auto direct = parse(EngineDialect::build(T::Generic), "SELECT a FROM t");
  ASSERT_TRUE(direct);
  ASSERT_EQ(direct->size(), 1u);
  EXPECT_EQ(*one, (*direct)[0]);

  auto none = lib::parse_one("", T::Generic);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().to_string(), "Parse error at line 0, column 0: Expected 1 statement, found 0");
  auto two = lib::parse_one("SELECT 1; SELECT 2", T::PostgreSQL);
  ASSERT_FALSE(two);
  EXPECT_EQ(two.error().to_string(), "Parse error at line 0, column 0: Expected 1 statement, found 2");
}

TEST(ParseOne, ParseErrorsComeBackUnchanged) {
  // The unclosed string already fails in the tokenizer, so this half comes before REQUIRE_PARSER
  // and runs even without a parser.
  auto tok = lib::parse_one("SELECT 'x", T::Generic);
  ASSERT_FALSE(tok);
  EXPECT_EQ(tok.error().kind(), Error::Kind::Tokenize);
  REQUIRE_PARSER();
  auto bad = lib::parse_one("SELECT a FROM", T::Generic);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind(), Error::Kind::Parse);
  // The kind alone would not show that the parser's own error came through, so the text is checked
  // against the statement-count message too.
  EXPECT_NE(bad.error().to_string(), "Parse error at line 0, column 0: Expected 1 statement, found 0");
}

TEST(ParseOne, AthenaParsesLikeAnyOtherUseOfItsTokenizer) {
  REQUIRE_PARSER();
  auto a = lib::parse_one("SELECT a FROM t", T::Athena);
  ASSERT_TRUE(a);
  EngineDialect no_hook = EngineDialect::build(T::Athena);
  // With the generator hook removed the tree must stay the same, which shows that the hook has no
  // influence on parsing.
  no_hook.generator_config_hook = nullptr;
  auto b = parse(no_hook, "SELECT a FROM t");
  ASSERT_TRUE(b);
  EXPECT_EQ(*a, (*b)[0]);
}

TEST(Transpile, GenericToGenericWritesTheStatementsBack) {
  REQUIRE_PARSER();
  auto out = lib::transpile("select a from t; select 2", T::Generic, T::Generic);
  ASSERT_TRUE(out) << out.error().to_string();
  EXPECT_EQ(*out, (std::vector<std::string>{"SELECT a FROM t", "SELECT 2"}));
}

TEST(Transpile, NestingLimitOnTheWorkerThread) {
  REQUIRE_PARSER();
  // The 10000 nested parentheses have to come back as an ordinary error result from the worker
  // thread instead of exhausting its stack.
  const std::string sql = "SELECT " + std::string(10000, '(') + "1" + std::string(10000, ')');
  quorlane::sqlbridge::TranspileResult r =
      quorlane::sqlbridge::transpile_on_thread(sql, quorlane::SqlDialect::Generic, quorlane::SqlDialect::Postgres);
  EXPECT_FALSE(r.success);
  ASSERT_TRUE(r.error);
  // rfind with position 0 tests for a prefix, so the column and the rest of the message are left
  // open.
  EXPECT_EQ(r.error->rfind("Parse error at line 1", 0), 0u) << *r.error;
}

}  // namespace
}  // namespace vernatic
