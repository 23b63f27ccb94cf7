/*
 * Checks which keyword tokens may serve as names or aliases, and the case-insensitive comparison
 * of longer strings. Two local wrappers turn a dialect into its feature flags and pass these to
 * the predicates, so each test can speak in dialects. An unset dialect goes through the same
 * lookup. Tokens carry a type with empty text, so the expected answers rest on the type, the
 * following token and the flags.
 */
#include <gtest/gtest.h>

#include "sql/dialects/parser_features.hpp"
#include "sql/tokens/keyword_classes.hpp"

namespace vernatic {
namespace {

using T = TokenType;
using D = DialectType;
namespace p = parser;

Token tok(T type) { return Token(type, "", Span{}); }

// The word classes take the dialect's parser features.
bool can_be_alias(const Token* t, std::optional<D> d) {
  return p::can_be_alias(t, parser_features(d).join_keywords_as_aliases);
}
// Both flags are read from one feature set. The next token matters because LIMIT may open a clause
// or stand as an alias.
bool is_extra_alias_keyword(const Token* t, const Token* next, std::optional<D> d) {
  const ParserFeatures& f = parser_features(d);
  return p::is_extra_alias_keyword(t, next, f.settings_and_format_clauses, f.limit_offset_as_table_alias);
}

TEST(KeywordClassesTest, ClassSizes) {
  // Each predicate adds 0 or 1 per token type, so moving a token into or out of a class shifts its
  // total and the expected count must follow.
  std::size_t keyword_class = 0, usable = 0;
  for (std::size_t i = 0; i < kTokenTypeCount; ++i) {
    keyword_class += p::is_non_reserved_token_type(static_cast<T>(i));
    usable += p::is_keyword_usable_as_name(static_cast<T>(i));
  }
  EXPECT_EQ(keyword_class, 260u);
  EXPECT_EQ(usable, 67u);
  EXPECT_EQ(p::NO_PAREN_FUNCTION_TOKENS.size(), 15u);
  EXPECT_EQ(p::TYPE_TOKENS.size(), 128u);
  for (auto t : {T::Null, T::Interval, T::Array, T::Map, T::Struct}) EXPECT_TRUE(p::TYPE_TOKENS.contains(t));
  // The two classes must stay disjoint: a function called without parentheses may not also count
  // as non-reserved.
  for (std::size_t i = 0; i < kTokenTypeCount; ++i) {
    auto t = static_cast<T>(i);
    if (!p::NO_PAREN_FUNCTION_TOKENS.contains(t)) continue;
    EXPECT_FALSE(p::is_non_reserved_token_type(t)) << t;
  }
  EXPECT_FALSE(p::TYPE_TOKENS.contains(static_cast<T>(4000)));
}

TEST(KeywordClassesTest, CanBeAlias) {
  for (auto t : {T::Identifier, T::QuotedIdentifier, T::Var, T::String, T::Number}) {
    auto k = tok(t);
    EXPECT_FALSE(can_be_alias(&k, std::nullopt)) << t;
  }
  EXPECT_FALSE(can_be_alias(nullptr, std::nullopt));
  auto join = tok(T::Join), where = tok(T::Where), using_ = tok(T::Using), first = tok(T::First);
  for (D d : kAllDialects) {
    // JOIN is expected to pass for ClickHouse alone, while FIRST passes for every dialect.
    EXPECT_EQ(can_be_alias(&join, d), d == D::ClickHouse) << d;
    EXPECT_FALSE(can_be_alias(&where, d)) << d;
    EXPECT_FALSE(can_be_alias(&using_, d)) << d;
    EXPECT_TRUE(can_be_alias(&first, d)) << d;
  }
  EXPECT_FALSE(can_be_alias(&join, std::nullopt));
}

TEST(KeywordClassesTest, ExtraAliasKeywords) {
  auto limit = tok(T::Limit), number = tok(T::Number), comma = tok(T::Comma), format = tok(T::Format),
       show = tok(T::Show), select = tok(T::Select);
  // In Spark, a number after LIMIT makes it a clause, as in "limit 10"; a comma or the end of
  // input leaves it free as an alias.
  EXPECT_FALSE(is_extra_alias_keyword(&limit, &number, D::Spark));
  EXPECT_TRUE(is_extra_alias_keyword(&limit, &comma, D::Spark));
  EXPECT_TRUE(is_extra_alias_keyword(&limit, nullptr, D::Databricks));
  EXPECT_FALSE(is_extra_alias_keyword(&limit, nullptr, D::PostgreSQL));
  EXPECT_FALSE(is_extra_alias_keyword(&limit, &comma, std::nullopt));
  EXPECT_FALSE(is_extra_alias_keyword(&format, nullptr, D::ClickHouse));
  EXPECT_TRUE(is_extra_alias_keyword(&format, nullptr, D::Generic));
  EXPECT_TRUE(is_extra_alias_keyword(&show, nullptr, std::nullopt));
  EXPECT_FALSE(is_extra_alias_keyword(&select, nullptr, std::nullopt));
  EXPECT_FALSE(is_extra_alias_keyword(nullptr, nullptr, std::nullopt));
}

TEST(KeywordClassesTest, WideCaseInsensitiveComparison) {
  EXPECT_TRUE(p::eq_ignore_ascii_case_wide("Current_Timestamp_X", "CURRENT_TIMESTAMP_x"));
  EXPECT_TRUE(p::eq_ignore_ascii_case_wide("abcdefghijklmnopqrst", "ABCDEFGHIJKLMNOPQRST"));
  EXPECT_FALSE(p::eq_ignore_ascii_case_wide("abcdefghijklmnopqrs1", "abcdefghijklmnopqrs2"));
  EXPECT_FALSE(p::eq_ignore_ascii_case_wide("abcdefghijklmnopq_st", "abcdefghijklmnopq-st"));
  // Sixteen characters are accepted here, while the five of "short" are refused even though they
  // match apart from case.
  EXPECT_TRUE(p::eq_ignore_ascii_case_wide("0123456789abcdef", "0123456789ABCDEF"));
  EXPECT_FALSE(p::eq_ignore_ascii_case_wide("short", "SHORT"));
  EXPECT_FALSE(p::eq_ignore_ascii_case_wide("abcdefghijklmnopq", "abcdefghijklmnop"));
  // '@' and '`' sit next to the letters and must not fold.
  EXPECT_FALSE(p::eq_ignore_ascii_case_wide("@bcdefghijklmnopq", "`bcdefghijklmnopq"));
}

}  // namespace
}  // namespace vernatic
