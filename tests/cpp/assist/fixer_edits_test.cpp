// Placing fixes into text: by location, by whole-word search outside literals, comments and
// (for qualification) nested scopes, and applying edits right to left.
#include <gtest/gtest.h>

#include "engine/assist/fixer_edits.hpp"

namespace quorlane::assist::fixer {
namespace {

Fix make(FixAction action, std::string original, std::string replacement,
         std::optional<validate::SourceLocation> location = std::nullopt) {
  return Fix{action, std::move(original), std::move(replacement), 0.9, "", location};
}

std::string apply(std::string text, const std::vector<Fix>& fixes) {
  FixRewriter r(std::move(text));
  for (const Fix& f : fixes) r.add_fix(f);
  return std::move(r).finish();
}

struct Case {
  const char* name;
  std::string text;
  std::vector<Fix> fixes;
  std::string want;
};

TEST(FixRewriter, PlacesFixes) {
  using A = FixAction;
  const std::vector<Case> cases = {
      {"literal skipped", "SELECT 'nme' AS x, nme FROM t", {make(A::ReplaceColumn, "nme", "name")},
       "SELECT 'nme' AS x, name FROM t"},
      {"dot does not block a table", "SELECT ordrs.id FROM ordrs", {make(A::ReplaceTable, "ordrs", "orders")},
       "SELECT orders.id FROM ordrs"},
      {"identifier character blocks", "SELECT * FROM ordrs_2024, ordrs", {make(A::ReplaceTable, "ordrs", "orders")},
       "SELECT * FROM ordrs_2024, orders"},
      {"qualify skips scopes and dots", "SELECT x FROM (SELECT id FROM c) s JOIN a ON a.id = s.id WHERE id > 0",
       {make(A::QualifyColumn, "id", "a.id")}, "SELECT x FROM (SELECT id FROM c) s JOIN a ON a.id = s.id WHERE a.id > 0"},
      {"qualify skips a WITH column list", "WITH w (id) AS (SELECT 1) SELECT id FROM w",
       {make(A::QualifyColumn, "id", "w.id")}, "WITH w (id) AS (SELECT 1) SELECT w.id FROM w"},
      {"comments skipped", "SELECT /* nme */ -- nme\n nme FROM t", {make(A::ReplaceColumn, "nme", "name")},
       "SELECT /* nme */ -- nme\n name FROM t"},
      {"escaped quote keeps the literal open", "SELECT 'it''s nme', nme FROM t", {make(A::ReplaceColumn, "nme", "name")},
       "SELECT 'it''s nme', name FROM t"},
      {"ASCII case ignored, replacement as given", "SELECT * FROM ORDERS", {make(A::ReplaceTable, "Orders", "orders")},
       "SELECT * FROM orders"},
      {"location counts bytes from the line start", "SELECT a\nFROM   tbl", {make(A::ReplaceTable, "xyz", "t", {{2, 8}})},
       "SELECT a\nFROM   t"},
      {"location past the end falls back to search", "SELECT nme FROM t", {make(A::ReplaceColumn, "nme", "name", {{1, 99}})},
       "SELECT name FROM t"},
      {"location line 0 falls back", "SELECT nme FROM t", {make(A::ReplaceColumn, "nme", "name", {{0, 8}})},
       "SELECT name FROM t"},
      {"no match leaves the text", "SELECT a FROM t", {make(A::ReplaceTable, "zzz", "q")}, "SELECT a FROM t"},
      {"empty original places nothing", "SELECT a FROM t", {make(A::ReplaceTable, "", "q")}, "SELECT a FROM t"},
      {"overlap: the right edit wins", "SELECT abc FROM t",
       {make(A::ReplaceColumn, "xx", "L", {{1, 8}}), make(A::ReplaceColumn, "x", "R", {{1, 9}})}, "SELECT aRc FROM t"},
      {"same start: the first recorded wins", "SELECT abc FROM t",
       {make(A::ReplaceColumn, "abc", "one", {{1, 8}}), make(A::ReplaceColumn, "ab", "two", {{1, 8}})},
       "SELECT one FROM t"},
      {"same start: a later empty edit still applies", "SELECT abc FROM t",
       {make(A::ReplaceColumn, "abc", "one", {{1, 8}}), make(A::ReplaceColumn, "", "t.", {{1, 8}})},
       "SELECT t.one FROM t"},
      {"a cut inside a character is dropped", "SELECT 'é' FROM t", {make(A::ReplaceColumn, "x", "y", {{1, 10}})},
       "SELECT 'é' FROM t"},
      {"an edit ending inside a character is dropped", "SELECT é FROM t", {make(A::ReplaceColumn, "x", "y", {{1, 8}})},
       "SELECT é FROM t"},
      {"search after a multi-byte character", "SELECT 'é', nme FROM t", {make(A::ReplaceColumn, "nme", "name")},
       "SELECT 'é', name FROM t"},
      {"unclosed literal runs to the end", "SELECT 'nme FROM t", {make(A::ReplaceColumn, "nme", "name")},
       "SELECT 'nme FROM t"},
  };
  for (const Case& c : cases) EXPECT_EQ(apply(c.text, c.fixes), c.want) << c.name;
}

TEST(FixRewriter, AFixThatChangesNothingIsNoEdit) {
  using A = FixAction;
  for (const Fix& f : {make(A::ReplaceColumn, "e.name", "e.name"), make(A::QualifyColumn, "name", "name", {{1, 16}})}) {
    FixRewriter r("SELECT e.name, name FROM e");
    r.add_fix(f);
    EXPECT_TRUE(r.edits().empty()) << f.original;
  }
}

TEST(FixRewriter, CodeMask) {
  // Strings, comments and dollar-quoted bodies are no code; a quoted name is code a fix may edit.
  const std::pair<std::string, std::string> cases[] = {
      {"a'b''c'd--e\nf/*g*/h", "c......c...cc.....c"},
      {"a\"b\"c`d`e $$f$$ g", "cccccccccc.....cc"},
      {"x $t$ it's $t$ y", "cc............cc"},
  };
  for (const auto& [text, want] : cases) {
    const auto code = code_mask(text);
    std::string marked;
    for (std::size_t i = 0; i < text.size(); ++i) marked += code[i] ? 'c' : '.';
    EXPECT_EQ(marked, want) << text;
  }
}

}  // namespace
}  // namespace quorlane::assist::fixer
