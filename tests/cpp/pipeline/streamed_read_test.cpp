// A text read from a token stream as the parser goes gives the statements, errors and positions
// of one tokenized whole first: whichever error comes first in the text, a Tokenize error still
// wins over a parse error before it, and brackets nested past the parser's reach are refused
// the same way.
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sql/dialects/dialect.hpp"
#include "sql/pipeline/kit/engine_bridge.hpp"

namespace vernatic::pipeline {
namespace {

struct Read {
  std::vector<std::string> statements;
  int restarts = 0;
  std::string error;
};

Read read(DialectType dialect, const std::string& sql, std::size_t stream_from) {
  Read r;
  auto done = parse_text_each(
      Dialect::get(dialect).tokenizer_config, sql, dialect,
      [&](Expression e) { r.statements.push_back(debug_string(e)); },
      [&] {
        ++r.restarts;
        r.statements.clear();
      },
      stream_from);
  if (!done) r.error = done.error().to_string();
  return r;
}

std::string repeat(const std::string& s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

TEST(StreamedRead, GivesWhatAWholeReadGives) {
  const std::string nested = repeat("(", 1100) + "1" + repeat(")", 1100);
  const std::string array_nested = repeat("[", 1100) + "1" + repeat("]", 1100);
  const std::string many = repeat("SELECT a /*c*/ FROM t -- d\n;", 30000);
  const struct {
    DialectType dialect;
    std::string sql;
  } cases[] = {
      {DialectType::Generic, ""},
      {DialectType::Generic, "-- nothing but a comment"},
      {DialectType::Generic, "SELECT 1; SELECT 2 /* after */"},
      {DialectType::Generic, "SELECT 1;; ; SELECT 'é' AS \"ü\""},
      {DialectType::PostgreSQL, "CREATE FUNCTION f() RETURNS int AS $$ SELECT 1; $$ LANGUAGE sql; SELECT 2"},
      {DialectType::TSQL, "CREATE PROCEDURE p AS BEGIN SELECT 1; SELECT 2; END; SELECT 3"},
      {DialectType::MySQL, "CREATE PROCEDURE p() BEGIN SELECT 1; END; SELECT 2"},
      {DialectType::ClickHouse, "INSERT INTO t FORMAT CSV\n1,2\n\nSELECT 1"},
      {DialectType::Generic, "SELECT 1; SELECT FROM WHERE; SELECT 2"},
      {DialectType::Generic, "SELECT 1; SELECT FROM WHERE; SELECT 'open"},
      {DialectType::Generic, "SELECT 1 /* open"},
      {DialectType::Generic, "SELECT " + nested},
      {DialectType::Generic, "SELECT 1; SELECT " + nested + "; SELECT 'open"},
      {DialectType::DuckDB, "SELECT " + array_nested},
      {DialectType::Generic, many},
      {DialectType::Generic, many + "SELECT 1 +;" + many},
      {DialectType::Generic, many + "SELECT 1 +;" + many + "'open"},
      {DialectType::Generic, many + "SELECT x" + nested},
  };
  for (const auto& c : cases) {
    const Read whole = read(c.dialect, c.sql, std::numeric_limits<std::size_t>::max());
    const Read streamed = read(c.dialect, c.sql, 0);
    const std::string at = c.sql.substr(0, 60);
    EXPECT_EQ(streamed.error, whole.error) << at;
    EXPECT_EQ(streamed.restarts, whole.restarts) << at;
    // Where the text fails, the statements handed on before it are dropped by every caller.
    if (whole.error.empty()) {
      EXPECT_EQ(streamed.statements, whole.statements) << at;
    }
  }
}

}  // namespace
}  // namespace vernatic::pipeline
