// The text steps of the builder: comment removal, the nesting check, source keys and their
// rewrites, the case-insensitive LIKE, and the name-keyed containers.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/lineage/keywords.hpp"
#include "engine/lineage/names.hpp"
#include "engine/lineage/relations.hpp"
#include "support.hpp"

namespace {

using namespace lineage_test;

TEST(LineageText, CommentRemoval) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"SELECT a -- note", "SELECT a "},
      {"SELECT a -- note\nFROM t", "SELECT a \nFROM t"},
      // A comment's marks inside a literal or a quoted name are text.
      {"SELECT '--x' AS y\nFROM t", "SELECT '--x' AS y\nFROM t"},
      {"SELECT 'it''s -- /* x */' AS \"a -- b\" -- c\nFROM t", "SELECT 'it''s -- /* x */' AS \"a -- b\" \nFROM t"},
      {"SELECT $$ -- x $$ AS y", "SELECT $$ -- x $$ AS y"},
      {"SELECT a/**/b", "SELECT a b"},
      {"SELECT /* a /* b */ c */ d", "SELECT   d"},  // comments nest in this dialect
      {"SELECT 1 -", "SELECT 1 -"},
      {"SELECT 1 /", "SELECT 1 /"},
      {"SELECT 'é' -- ü", "SELECT 'é' "},
      // A text that does not tokenize stays whole.
      {"SELECT 'open -- x", "SELECT 'open -- x"},
  };
  for (const Case& c : cases) EXPECT_EQ(lin::strip_sql_comments(c.in, SqlDialect::Generic), c.out) << c.in;
  // The dialect decides what quotes: MySQL's backslash escape and backticks, its # comments.
  EXPECT_EQ(lin::strip_sql_comments("SELECT 'a\\' -- x' AS `b -- c` # d\nFROM t", SqlDialect::MySql),
            "SELECT 'a\\' -- x' AS `b -- c` \nFROM t");
}

TEST(LineageText, NestingDepth) {
  EXPECT_EQ(lin::nesting_depth("", SqlDialect::Generic), 0u);
  // Closing parentheses with nothing open must not push the count below zero. If they did, this
  // text would go to -3 and climb back to 0, and its three open parentheses would go unseen.
  EXPECT_EQ(lin::nesting_depth(")))(((", SqlDialect::Generic), 3u);
  EXPECT_EQ(lin::nesting_depth("SELECT '(((' , (1)", SqlDialect::Generic), 1u);  // literals do not count
  EXPECT_EQ(lin::nesting_depth("SELECT '(((", SqlDialect::Generic), 3u);  // untokenized, every one counts
  // The limit is inclusive: 1000 levels still go through the whole builder and yield one output
  // column, and 1001 are refused. The pair of tests pins both sides of that border.
  const std::string at_limit = "SELECT " + std::string(1000, '(') + "1" + std::string(1000, ')');
  EXPECT_EQ(lin::nesting_depth(at_limit, SqlDialect::Generic), 1000u);
  auto ok = lin::column_lineage(at_limit, nlohmann::json::object(), SqlDialect::Generic, {});
  ASSERT_TRUE(ok.has_value());
  EXPECT_TRUE(ok->errors.empty());
  EXPECT_EQ(ok->column_dict.size(), 1u);
  const std::string past = "SELECT " + std::string(1001, '(') + "1" + std::string(1001, ')');
  // A refusal for depth is not the error side of the result. The call returns a value whose errors
  // list holds the message and whose column map is empty, so a caller that looks at has_value()
  // alone would take it for a success.
  auto refused = lin::column_lineage(past, nlohmann::json::object(), SqlDialect::Generic, {});
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->errors, std::vector<std::string>{"query nesting depth 1001 exceeds limit 1000"});
  EXPECT_TRUE(refused->column_dict.empty());
  // Parentheses inside a comment are gone before the check, and inside a literal they are text.
  auto commented = lin::column_lineage("SELECT 1 -- " + std::string(300, '('), nlohmann::json::object(),
                                       SqlDialect::Generic, {});
  EXPECT_TRUE(commented.has_value());
  auto literal = lin::column_lineage("SELECT '" + std::string(300, '(') + "' AS a", nlohmann::json::object(),
                                     SqlDialect::Generic, {});
  EXPECT_TRUE(literal.has_value());
}

TEST(LineageText, SourceKeys) {
  // The relation is split at its dots and each part gets its own pair of double quotes, then the
  // column is added. The last argument turns the whole key to upper case.
  EXPECT_EQ(lin::qualified_column_key("db.sch.t", "amount", false), R"("db"."sch"."t"."amount")");
  EXPECT_EQ(lin::qualified_column_key("db.sch.t", "amount", true), R"("DB"."SCH"."T"."AMOUNT")");
  // An empty relation still takes its place as an empty quoted part, so the key keeps the form of
  // a relation followed by a column.
  EXPECT_EQ(lin::qualified_column_key("", "id", false), "\"\".\"id\"");
  EXPECT_EQ(lin::qualified_column_key("t", "*", false), R"("t"."*")");
  // A relation as written, in its quotes, is quoted once.
  EXPECT_EQ(lin::qualified_column_key(R"("t")", "c", false), R"("t"."c")");
  EXPECT_EQ(lin::qualified_column_key(R"("s"."My T")", "c", false), R"("s"."My T"."c")");
  EXPECT_EQ(lin::qualified_column_key("`t`", "c", false), R"("t"."c")");
  // Upper case follows Unicode, not ASCII: ß becomes SS, so a key can grow longer than the name it
  // came from.
  EXPECT_EQ(lin::qualified_column_key("straße", "ß", true), R"("STRASSE"."SS")");
  // The table is the part just before the column, with its quotes kept. A key of one part has no
  // table and gives nullopt rather than an empty text.
  EXPECT_EQ(lin::source_table_part(R"("a"."b"."c")"), std::optional<std::string_view>(R"("b")"));
  EXPECT_EQ(lin::source_table_part("c"), std::nullopt);
}

TEST(LineageText, ShortenedKeys) {
  // Shortening keeps the last two quoted parts, table and column, and a key that has just these
  // two is unchanged. The flag changes case only, which is all that happens to a text without
  // quoted parts.
  EXPECT_EQ(lin::shorten_quoted_key(R"("db"."sch"."orders"."id")", false), R"("orders"."id")");
  EXPECT_EQ(lin::shorten_quoted_key(R"("orders"."id")", false), R"("orders"."id")");
  EXPECT_EQ(lin::shorten_quoted_key(R"("db"."orders"."id")", true), R"("ORDERS"."ID")");
  EXPECT_EQ(lin::shorten_quoted_key("plain", true), "PLAIN");
}

TEST(LineageText, IlikeMatch) {
  struct Case {
    const char* text;
    const char* pattern;
    bool match;
  };
  // Double quotes around the text are ignored, or "Total_Amount" would end in a quote and miss
  // %amount. The underscore takes one character, not one byte, so it covers é. A backslash in the
  // pattern is an ordinary character: a\% matches a\b, where an escape would demand a literal
  // percent sign. A final % may match nothing, as in ab against a%b%.
  const Case cases[] = {
      {"\"Total_Amount\"", "%amount", true}, {"amount", "amoun_", true}, {"", "", true},
      {"a", "", false},                      {"ID", "%id", true},        {"idx", "%id", false},
      {"a\\b", "a\\%", true},                {"ÄB", "äb", true},         {"é", "_", true},
      {"ab", "a%b%", true},
  };
  for (const Case& c : cases) EXPECT_EQ(lin::ilike_match(c.text, c.pattern), c.match) << c.text << " " << c.pattern;
}

TEST(LineageText, UnquoteIdentifierStripsOnePair) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Blanks outside the quotes go first, then one pair is removed if the first and last characters
  // belong together. A quote on one side, a bracket closed by a quote, or a lone quote character
  // leaves the text as it was.
  const Case cases[] = {
      {"  [My Col]  ", "My Col"},
      {"`a`", "a"},
      {"\"a\".\"b\"", "a\".\"b"},  // two quoted parts are not one name
      {"\"\"x\"\"", "\"x\""},      // the inner pair is part of the name
      {"\" a \"", " a "},              // blanks inside the quotes are the name's
      {"\"a", "\"a"},
      {"[a\"", "[a\""},
      {"\"", "\""},
      {"\"\"", ""},
      {"plain", "plain"},
  };
  for (const Case& c : cases) EXPECT_EQ(lin::unquote_identifier(c.in), c.out) << c.in;
}

TEST(LineageText, StatementKeyword) {
  struct Case {
    const char* sql;
    std::optional<std::string> keyword;
  };
  // Opening parentheses are passed over, and VALUES counts as SELECT. A WITH clause gives way to
  // the statement it serves if that one writes, so WITH before INSERT reports INSERT, but WITH
  // before SELECT stays WITH. Text that is not valid SQL still yields its first word in upper
  // case, and blank text yields none.
  const std::vector<Case> cases = {
      {"WITH x AS (SELECT 1) SELECT * FROM x", "WITH"},
      {"(WITH x AS (SELECT 1) SELECT * FROM x)", "WITH"},
      {"SELECT 1 UNION SELECT 2", "SELECT"},
      {"VALUES (1)", "SELECT"},
      {"WITH x AS (SELECT 1) INSERT INTO t SELECT * FROM x", "INSERT"},
      {"INSERT INTO t VALUES (1)", "INSERT"},
      {"UPDATE t SET a = 1", "UPDATE"},
      {"DELETE FROM t", "DELETE"},
      {"TRUNCATE TABLE t", "TRUNCATE"},
      {"CREATE VIEW v AS SELECT 1", "CREATE"},
      {"CREATE TABLE t (a INT)", "CREATE"},
      {"CREATE INDEX i ON t (a)", "CREATE"},
      {"ALTER TABLE t ADD COLUMN b INT", "ALTER"},
      {"DROP TABLE t", "DROP"},
      {"GRANT SELECT ON t TO r", "GRANT"},
      {"MERGE INTO t USING u ON t.a = u.a WHEN MATCHED THEN DELETE", "MERGE"},
      {"SELECT 1; DROP TABLE t", "SELECT"},  // only the first statement counts
      {"selec * frm t", "SELEC"},
      {"", std::nullopt},
      {"  \n ", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(lin::statement_keyword(c.sql), c.keyword) << c.sql;
}

TEST(LineageText, NameMapLookups) {
  lin::AliasMap m;
  m["Orders"] = "1";
  m["ORDERS"] = "2";
  m["My Table"] = "3";
  ASSERT_NE(m.find(lin::Fold::Unquoted, "orders"), nullptr);
  // Two keys fold to orders here. The first in byte order wins, whatever the order of insertion,
  // and R comes before r.
  EXPECT_EQ(*m.find(lin::Fold::Unquoted, "orders"), "2");  // ORDERS sorts first
  for (const char* written : {"[my table]", "`MY TABLE`", "\"My Table\""})
    EXPECT_EQ(*m.find(lin::Fold::Unquoted, written), "3") << written;
  // key() hands back the stored spelling, not the one that was asked for.
  EXPECT_EQ(*m.key(lin::Fold::Ascii, "orders"), "ORDERS");
  EXPECT_EQ(m.key(lin::Fold::Ascii, "ordersx"), nullptr);
  // An index built before an insert keeps up with it.
  m["AAA"] = "4";
  EXPECT_EQ(*m.find(lin::Fold::Ascii, "aaa"), "4");
  m.erase("ORDERS");
  // With ORDERS erased, the same lookup has to reach the other key, Orders. An index that dropped
  // the folded name together with the erased key would find nothing.
  EXPECT_EQ(*m.find(lin::Fold::Ascii, "orders"), "1");
  // Non-ASCII letters differ under the ASCII fold only.
  lin::NameSet s;
  s["Ärger"] = true;
  EXPECT_EQ(s.key(lin::Fold::Ascii, "ärger"), nullptr);
  EXPECT_NE(s.key(lin::Fold::Lower, "ärger"), nullptr);
}

TEST(LineageText, OutputMapKeepsTheOrderOfFirstEntry) {
  lin::OutputMap m;
  m["b"].insert("1");
  m["a"].insert("2");
  // Naming a key is enough to create it: c has no sources but is still listed and counted.
  m["c"];
  m.erase("a");
  // An erased key loses both its sources and its place. When a returns it goes behind c, and its
  // set holds 3 without the earlier 2.
  m["a"].insert("3");
  EXPECT_EQ(m.keys(), (std::vector<std::string>{"b", "c", "a"}));
  EXPECT_EQ(m.size(), 3u);
  EXPECT_EQ(*m.find("a"), (lin::SourceSet{"3"}));
}

}  // namespace
