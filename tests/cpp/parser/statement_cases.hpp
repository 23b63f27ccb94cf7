// Tables of statement cases: a statement read in a dialect (or none) and the outline of each
// statement it gives, one a line, or "error: " and the exact error.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sql/parser/parser.hpp"
#include "tree_text.hpp"

namespace vernatic::statement_cases {

struct Case {
  std::optional<DialectType> dialect;
  const char* sql;
  const char* expected;
};

inline std::string read(std::optional<DialectType> dialect, std::string_view sql) {
  auto r = dialect ? Parser::parse_with_dialect(sql, Dialect::get(*dialect)) : Parser::parse(sql);
  if (!r) return "error: " + r.error().to_string();
  std::string out;
  for (const Expression& e : *r) out += (out.empty() ? "" : "\n") + tree_text::outline(debug_string(e));
  return out;
}

inline void check(const std::vector<Case>& cases) {
  for (const Case& c : cases)
    EXPECT_EQ(read(c.dialect, c.sql), c.expected) << (c.dialect ? dialect_name(*c.dialect) : "no dialect") << ": " << c.sql;
}

}  // namespace vernatic::statement_cases
