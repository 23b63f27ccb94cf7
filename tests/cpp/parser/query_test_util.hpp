// Helpers of the query parser tests: parsing in a dialect, the error of an input, the first SELECT.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sql/parser/parser.hpp"

namespace vernatic::query_test {

inline Result<std::vector<Expression>> parse_in(std::string_view sql, std::optional<DialectType> d) {
  if (!d) return Parser::parse(sql);
  return Parser::parse_with_dialect(sql, Dialect::get(*d));
}

// The one statement of the input; an empty node (and a test failure) when it does not read.
inline Expression statement(std::string_view sql, std::optional<DialectType> d = std::nullopt) {
  auto r = parse_in(sql, d);
  EXPECT_TRUE(r) << sql << ": " << (r ? std::string() : r.error().to_string());
  if (!r || r->size() != 1) {
    ADD_FAILURE() << sql << ": not one statement";
    return Expression();
  }
  return std::move(r->front());
}

inline Select select_of(std::string_view sql, std::optional<DialectType> d = std::nullopt) {
  Expression e = statement(sql, d);
  if (!e.is(Kind::Select)) {
    ADD_FAILURE() << sql << ": not a SELECT but " << e.kind_name();
    return Select{};
  }
  return std::move(e.get<Kind::Select>());
}

// The first source of the FROM list.
inline Expression first_source(std::string_view sql, std::optional<DialectType> d = std::nullopt) {
  Select s = select_of(sql, d);
  if (!s.from || s.from->expressions.empty()) {
    ADD_FAILURE() << sql << ": no FROM";
    return Expression();
  }
  return std::move(s.from->expressions.front());
}

// The payload of the first source, which must be of kind K.
template <Kind K>
typename KindPayload<K>::type source_as(std::string_view sql, std::optional<DialectType> d = std::nullopt) {
  Expression e = first_source(sql, d);
  if (!e.is(K)) {
    ADD_FAILURE() << sql << ": the source is " << e.kind_name();
    return {};
  }
  return std::move(e.get<K>());
}

// The error text of an input that must not read.
inline std::string error_of(std::string_view sql, std::optional<DialectType> d = std::nullopt) {
  auto r = parse_in(sql, d);
  if (r) return "no error";
  return r.error().to_string();
}

inline std::string debug(const Expression& e) { return debug_string(e); }

// A parser over the tokens of a text, for the entries other subsystems call directly.
inline Parser parser_over(std::string_view sql, std::optional<DialectType> d = std::nullopt) {
  const TokenizerConfig config = d ? Dialect::get(*d).tokenizer_config : TokenizerConfig::default_config();
  auto p = Parser::from_sql(sql, config, d);
  EXPECT_TRUE(p) << sql;
  return std::move(*p);
}

struct ErrorCase {
  const char* sql;
  std::optional<DialectType> dialect;
  const char* error;
};

inline void expect_errors(const std::vector<ErrorCase>& cases) {
  for (const auto& c : cases) EXPECT_EQ(error_of(c.sql, c.dialect), c.error) << c.sql;
}

}  // namespace vernatic::query_test
