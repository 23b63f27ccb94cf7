// Parser: a comment beside AND or OR that holds only White_Space is blank, whatever the
// space character.
#include <gtest/gtest.h>

#include <string>

#include "sql/parser/parser.hpp"

namespace vernatic {
namespace {

TEST(ParserComments, BlankCommentsAroundLogicalOperatorsGo) {
  const char* spaces[] = {"\t", "\xC2\xA0", "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x83", "\xE2\x80\x8A",
                          "\xE2\x80\xA8", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};
  for (const char* sp : spaces) {
    for (const char* op : {"AND", "OR"}) {
      const std::string sql = std::string("SELECT a --") + sp + "\n" + op + " b";
      auto r = Parser::parse(sql);
      ASSERT_TRUE(r) << r.error().to_string();
      const Expression& e = (*r)[0].get<Kind::Select>().expressions[0];
      const BinaryOp& b = op[0] == 'A' ? e.get<Kind::And>() : e.get<Kind::Or>();
      EXPECT_TRUE(b.left_comments.empty() && b.operator_comments.empty()) << sql;
    }
  }
  // A zero-width space is no White_Space: that comment stays.
  auto r = Parser::parse("SELECT a --\xE2\x80\x8B\nOR b");
  ASSERT_TRUE(r);
  EXPECT_EQ((*r)[0].get<Kind::Select>().expressions[0].get<Kind::Or>().operator_comments.size(), 1u);
}

}  // namespace
}  // namespace vernatic
