// Passes that look for the words of a bracket group at the group's own level (the AS of a
// CAST, the alias of a bracketed expression) on groups long enough, and nested deep enough,
// that the walk skips nested groups by depth instead of reading their words: the result is
// the one a word-by-word reading gives.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "engine/textnorm/driver.hpp"

namespace {

namespace tn = quorlane::textnorm;

std::string run(std::string_view pass, const std::string& text) {
  const auto id = tn::pass_from_name(pass);
  EXPECT_TRUE(id) << pass;
  return id ? tn::run_pass(*id, text) : text;
}

std::string repeat(std::string_view s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

// `count` terms joined by `op`, each `term` with its number after `stem`.
std::string terms(std::string_view stem, std::size_t count, std::string_view op, std::string_view tail = "") {
  std::string out;
  for (std::size_t i = 1; i <= count; ++i) out += (i > 1 ? std::string(op) : "") + std::string(stem) + std::to_string(i) + std::string(tail);
  return out;
}

struct Case {
  std::string name, pass, input, expected;
};

std::vector<Case> cases() {
  std::vector<Case> out;
  // A bracketed alias whose AS comes after many words of its own level, around the length
  // at which the walk stops reading word by word.
  for (const std::size_t n : {30, 31, 32, 33, 64, 65, 200}) {
    const std::string head = terms("a", n, " + ");
    out.push_back({"alias after " + std::to_string(n) + " terms", "rewrite-cast-in-ctes",
                   "SELECT (" + head + " AS s), s FROM t", "SELECT (" + head + "), (" + head + ") FROM t"});
  }
  // The AS of the casts nested in the group is not the group's own.
  const std::string casts = terms("CAST(c", 40, " + ", " AS int)");
  out.push_back({"alias after nested casts", "rewrite-cast-in-ctes", "SELECT (" + casts + " AS s), s FROM t",
                 "SELECT (" + casts + "), (" + casts + ") FROM t"});
  // Deep brackets inside the aliased group, and the alias used after it.
  for (const std::string_view level : {"(", "a + ("}) {
    const std::string deep = repeat(level, 3000) + "x" + repeat(")", 3000);
    out.push_back({"alias of deep brackets " + std::string(level), "rewrite-cast-in-ctes",
                   "SELECT (" + deep + " AS s), s + 1 FROM t", "SELECT (" + deep + "), (" + deep + ") + 1 FROM t"});
  }
  // The uses end where the group that holds the alias closes, whether or not a word of the
  // outer level comes before the next group.
  out.push_back({"uses end at the group's close", "rewrite-cast-in-ctes", "SELECT ((a AS b) + b) + (b) FROM t",
                 "SELECT ((a) + (a)) + (b) FROM t"});
  out.push_back({"uses end at the group's close, a word between", "rewrite-cast-in-ctes",
                 "SELECT ((a AS b) + b) + x + (b) FROM t", "SELECT ((a) + (a)) + x + (b) FROM t"});
  const std::string long_head = terms("a", 70, " + ");
  out.push_back({"uses after a long group", "rewrite-cast-in-ctes", "SELECT (" + long_head + " AS s), s, s1, s FROM t",
                 "SELECT (" + long_head + "), (" + long_head + "), s1, (" + long_head + ") FROM t"});
  // An aliased operand, after a long list of its own and deep brackets.
  out.push_back({"aliased operand after nested casts", "unwrap-aliased-operands",
                 "SELECT (" + casts + " AS s) * 2 FROM t", "SELECT " + casts + " * 2 FROM t"});
  const std::string nest = repeat("a + (", 1000) + "x" + repeat(")", 1000);
  out.push_back({"aliased operand of deep brackets", "unwrap-aliased-operands", "SELECT (" + nest + " AS s) + 1 FROM t",
                 "SELECT " + nest + " + 1 FROM t"});
  // Casts nested deep: each one's own AS, never an inner one's.
  const std::size_t depth = 2000;
  out.push_back({"deep casts", "rewrite-bigquery-placeholder-cast-types",
                 "SELECT " + repeat("CAST(", depth) + "x" + repeat(" AS placeholder)", depth),
                 "SELECT " + repeat("CAST(", depth) + "x" + repeat(" AS STRING)", depth)});
  out.push_back({"a long cast holding casts", "rewrite-bigquery-placeholder-cast-types",
                 "SELECT CAST(f(" + terms("CAST(b", 50, ", ", " AS placeholder)") + ") AS placeholder)",
                 "SELECT CAST(f(" + terms("CAST(b", 50, ", ", " AS STRING)") + ") AS STRING)"});
  out.push_back({"a long cast's first AS", "rewrite-cast-row",
                 "SELECT CAST(" + terms("CAST(b", 40, " + ", " AS int)") + " AS ROW(a INT))",
                 "SELECT quorlane_cast_row(" + terms("CAST(b", 40, " + ", " AS int)") + ")"});
  return out;
}

TEST(GroupWords, OwnLevelWordsOfLongAndDeepGroups) {
  // Each case alone, and after a statement deep enough that the later groups are walked by
  // depth rather than word by word.
  const std::string deep = "SELECT " + repeat("a + (", 2000) + "x" + repeat(")", 2000) + ", " + repeat("CAST(", 2000) + "x" +
                           repeat(" AS int)", 2000) + "; ";
  for (const Case& c : cases()) {
    EXPECT_EQ(run(c.pass, c.input), c.expected) << c.name;
    EXPECT_EQ(run(c.pass, deep + c.input), deep + c.expected) << c.name << ", after a deep statement";
  }
}

}  // namespace
