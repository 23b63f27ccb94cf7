// The 16-byte text of names and literals: it must behave as the std::string that the code
// reading it was written for, on both sides of the in-place limit, and a tree holding it must
// stay sound when it is copied, moved and rewritten.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "sql/ast/ast.hpp"

namespace vernatic {
namespace {

// Lengths around the in-place limit of 15 bytes.
const std::vector<std::string> kTexts = {"", "a", std::string(14, 'b'), std::string(15, 'c'),
                                         std::string(16, 'd'), std::string(300, 'e'),
                                         std::string("nul\0inside", 10)};

void expect_same(const CompactText& t, const std::string& s, const std::string& what) {
  SCOPED_TRACE(what + " [" + std::to_string(s.size()) + "]");
  EXPECT_EQ(t.size(), s.size());
  EXPECT_EQ(t.empty(), s.empty());
  EXPECT_EQ(t.view(), s);
  EXPECT_EQ(t.str(), s);
  EXPECT_EQ(t.c_str()[s.size()], '\0');
  EXPECT_TRUE(t == s);
}

struct EditCase {
  const char* name;
  std::function<void(CompactText&)> on_text;
  std::function<void(std::string&)> on_string;
};

TEST(CompactText, BehavesAsAString) {
  const std::vector<EditCase> cases = {
      {"copy made", [](CompactText& t) { t = CompactText(t); }, [](std::string&) {}},
      {"moved through another", [](CompactText& t) {
         CompactText other(std::move(t));
         EXPECT_TRUE(t.empty());  // NOLINT(bugprone-use-after-move): a moved-from text is empty
         t = std::move(other);
       },
       [](std::string&) {}},
      {"self copy", [](CompactText& t) {
         const CompactText& same = t;
         t = same;
       },
       [](std::string&) {}},
      {"assigned its own tail", [](CompactText& t) { t.assign(t.data() + (t.empty() ? 0 : 1), t.empty() ? 0 : t.size() - 1); },
       [](std::string& s) { s = s.empty() ? s : s.substr(1); }},
      {"appended to itself", [](CompactText& t) { t += t.view(); }, [](std::string& s) { s += s; }},
      {"pushed a byte", [](CompactText& t) { t.push_back('z'); }, [](std::string& s) { s.push_back('z'); }},
      {"cleared", [](CompactText& t) { t.clear(); }, [](std::string& s) { s.clear(); }},
      {"assigned a long text", [](CompactText& t) { t = std::string(40, 'q'); },
       [](std::string& s) { s = std::string(40, 'q'); }},
      {"assigned a short text", [](CompactText& t) { t = "x"; }, [](std::string& s) { s = "x"; }},
  };
  for (const auto& start : kTexts) {
    for (const auto& c : cases) {
      CompactText t(start);
      std::string s = start;
      c.on_text(t);
      c.on_string(s);
      expect_same(t, s, c.name);
    }
  }
}

TEST(CompactText, ComparesAndJoinsAsAString) {
  for (const auto& a : kTexts) {
    for (const auto& b : kTexts) {
      const CompactText ta(a), tb(b);
      EXPECT_EQ(ta == tb, a == b);
      EXPECT_EQ(ta < tb, a < b);
      EXPECT_EQ(ta == b, a == b);
      EXPECT_EQ(ta + tb, a + b);
      EXPECT_EQ(a + tb, a + b);
      EXPECT_EQ(ta + b, a + b);
      EXPECT_EQ(std::hash<CompactText>{}(ta), std::hash<std::string_view>{}(a));
    }
  }
  const CompactText t("abc");
  EXPECT_EQ(t, "abc");
  EXPECT_EQ(t.find('b'), 1u);
  EXPECT_EQ(t.substr(1), "bc");
  EXPECT_TRUE(t.starts_with("ab"));
  const std::string as_string = t;
  EXPECT_EQ(as_string, "abc");
}

// Names over the in-place limit live on the heap: a copy, a move or a rewrite of the tree must
// leave every node with text of its own (AddressSanitizer reports a use after free otherwise).
TEST(CompactText, TreesKeepTheirTextAcrossCopiesAndRewrites) {
  const std::string long_name(40, 'n');
  const std::string long_text(200, 's');
  Expression col = Expression::qualified_column(long_name + "_t", long_name);
  Expression lit = Expression::string_literal(long_text);
  Expression copy = col.clone();
  Expression lit_copy = lit.clone();
  EXPECT_EQ(copy, col);
  EXPECT_EQ(lit_copy, lit);

  // Rewrite the original in place, then drop it: the copy is unaffected.
  col.get<Kind::Column>().name.name = col.get<Kind::Column>().name.name.substr(0, 20);
  EXPECT_NE(copy, col);
  col = Expression();
  lit = Expression();
  EXPECT_EQ(copy.get<Kind::Column>().name.name, long_name);
  EXPECT_EQ(copy.get<Kind::Column>().table()->name, long_name + "_t");
  const auto* s = copy.get_if<Kind::Column>();
  ASSERT_NE(s, nullptr);

  // Moved into a container that grows: the texts move with their nodes.
  std::vector<Expression> nodes;
  for (int i = 0; i < 50; ++i) nodes.push_back(copy.clone());
  for (const auto& n : nodes) EXPECT_EQ(n, copy);
  EXPECT_EQ(debug_string(lit_copy), debug_string(Expression::string_literal(long_text)));
}

}  // namespace
}  // namespace vernatic
