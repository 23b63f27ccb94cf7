/*
 * Checks the SQL scanner from its parts up to whole scans: the regex wrapper, statement splitting
 * and typing, single injection rules, the LIKE matcher, and scan_sql with its configuration and
 * risk score. A rule is a plain function from a ScanText to Findings, so the tables hold function
 * pointers beside the SQL and the findings wanted. Offsets and lengths count bytes of the SQL as
 * given, and findings are compared in order. The last two tests read each text in one dialect,
 * while the rule table before them leaves the choice of readings to ScanText.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/common/json_writer.hpp"
#include "engine/safety/regex.hpp"
#include "engine/safety/scanner.hpp"

namespace quorlane::safety {
namespace {

using Sev = ThreatSeverity;
using Rule = InjectionRule;

// What one finding must look like. The message and the detail are not compared here; the scan
// tests further down check those as text.
struct Expected {
  Rule rule;
  Sev severity;
  // Byte offset and length in the SQL. It is empty where the finding has no single place: a
  // statement count, a quote left open, or a pattern met inside a string that is never closed.
  std::optional<Location> location;
  // The text as the rule saw it. Rules that read past comments see blanks of the same width in
  // their place: UNION, an empty four-byte comment and SELECT are reported with four spaces
  // between the words, so the length of 15 still fits the source.
  std::string matched;
};

// Writes one JSON record a line for the failure message, since a wrong count alone would not tell
// which finding is extra or absent.
std::string describe_findings(const Findings& fs) {
  std::string out;
  for (const auto& f : fs) out += record::to_json(f).dump() + "\n";
  return out;
}

void expect_findings(const Findings& got, const std::vector<Expected>& want, const std::string& sql) {
  // A failed ASSERT leaves this helper only, not the test that called it. That keeps the loop
  // below from indexing past a shorter list, while the caller's table goes on to its next row. It
  // is also why the function returns void.
  ASSERT_EQ(got.size(), want.size()) << sql << "\n" << describe_findings(got);
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].rule, want[i].rule) << sql << " #" << i;
    EXPECT_EQ(got[i].severity, want[i].severity) << sql << " #" << i;
    EXPECT_EQ(got[i].location, want[i].location) << sql << " #" << i;
    EXPECT_EQ(got[i].matched_pattern, want[i].matched) << sql << " #" << i;
  }
}

// The texts are UTF-8 spelt as byte escapes. The word, space and digit classes and the word
// boundary have to work on whole characters, while the positions handed back still count bytes.
TEST(UnicodeRegex, ClassesAndBoundariesFollowUnicode) {
  const UnicodeRegex union_re(R"((?i)\bUNION\s+(ALL\s+)?SELECT\b)");
  EXPECT_TRUE(union_re.find_first("a UNION\xC2\xA0SELECT b"));             // no-break space is white space
  EXPECT_TRUE(union_re.find_first("a union\xE3\x80\x80select b"));         // ideographic space
  EXPECT_FALSE(union_re.find_first("a UNION SELECT\xC3\xA9"));             // é continues the word
  // A boundary test on single bytes would see the last byte of the accented letter as no word
  // character and accept the UNION after it. Read as a character it is a letter, so the keyword is
  // only the tail of a longer word.
  EXPECT_FALSE(union_re.find_first("\xC3\xA9UNION SELECT"));
  const UnicodeRegex or_re(R"((?i)\bOR\s+1)");
  EXPECT_FALSE(or_re.find_first("\xC3\xA9OR 1=1"));
  // A rejected candidate does not hide a later real match.
  const auto m = or_re.find_first("\xC3\xA9OR 1 x OR 1");
  ASSERT_TRUE(m);
  // The accented letter fills bytes 0 and 1, so the refused OR stands at 2 and the one that counts
  // at 9. The search has to go on after a refusal instead of giving up on the text.
  EXPECT_EQ(m->start, 9u);
  const UnicodeRegex word(R"(SYSTEM\$\w+)");
  EXPECT_EQ(word.find_first("SYSTEM$caf\xC3\xA9!")->text, "SYSTEM$caf\xC3\xA9");
  const UnicodeRegex digits(R"(\d+)");
  // Two digits of two bytes each, so the length is 4 and not 2.
  EXPECT_EQ(digits.find_first("x\xD9\xA3\xD9\xA4y")->length, 4u);  // Arabic-Indic digits
  // Groups are the pattern's own, whatever boundaries it holds.
  const UnicodeRegex groups(R"(\b(a)\b-(b))");
  const auto g = groups.find_first("a-b");
  ASSERT_TRUE(g);
  // The pattern has two boundaries and two captures. A size of 2 shows that checking a boundary
  // adds no group, and index 0 is the first capture, not the whole match.
  ASSERT_EQ(g->groups.size(), 2u);
  EXPECT_EQ(*g->groups[0], "a");
  EXPECT_EQ(*g->groups[1], "b");
}

TEST(SplitStatements, PiecesAndTypes) {
  struct Case {
    std::string sql;
    // One entry for each statement in text order. Its size is also the statement count wanted, so
    // an empty list stands for a text without statements, such as blanks alone.
    std::vector<std::string> types;
  };
  // The type is the first word that counts, in upper case by Unicode rules and even when it is no
  // SQL keyword: in the row with the sharp s, that letter becomes SS. The last row gives its
  // length of 21 because it holds a NUL byte; built from the bare literal, the string would stop
  // after 8 bytes and lose the second SELECT.
  const std::vector<Case> cases = {
      {"", {}},
      {"  \n ", {}},
      {"SELECT 1;", {"SELECT"}},
      {"SELECT 1; -- only a comment", {"SELECT"}},
      {"select 1; with x as (select 1) select * from x", {"SELECT", "WITH"}},
      {"SELECT 'a;b'", {"SELECT"}},
      {"SELECT $$a;b$$", {"SELECT"}},
      {"SELECT $t$a;b$t$ x", {"SELECT"}},
      {"SELECT $1; SELECT 2", {"SELECT", "SELECT"}},
      {"SELECT 1 -- ;\n", {"SELECT"}},
      {"SELECT /* ; */ 1", {"SELECT"}},
      {"SELECT \"a;b\"", {"SELECT"}},  // a name in PostgreSQL and SQLite, a string in MySQL
      {"/* a */ -- b\nDELETE FROM t", {"DELETE"}},
      {"((WITH x AS (SELECT 1) SELECT * FROM x))", {"WITH"}},
      {"WITH x AS (SELECT 1) INSERT INTO t SELECT * FROM x", {"INSERT"}},
      {"WITH x AS (SELECT 1) DELETE FROM t", {"DELETE"}},
      {"(SELECT 'a')", {"SELECT"}},
      {"create table t (a int); drop table t", {"CREATE", "DROP"}},
      // SELECT ... INTO a table creates it in PostgreSQL; into a variable it reads.
      {"SELECT * INTO t2 FROM t", {"CREATE"}},
      {"SELECT a INTO TEMP t2 FROM t UNION SELECT b FROM u", {"CREATE"}},
      {"SELECT a INTO @v FROM t", {"SELECT"}},
      // An EXPLAIN of a read reads; one of a change makes it only where ANALYZE runs it.
      {"EXPLAIN SELECT a FROM t", {"SELECT"}},
      {"EXPLAIN (FORMAT JSON) WITH x AS (SELECT 1) SELECT * FROM x", {"WITH"}},
      {"EXPLAIN ANALYZE DELETE FROM t", {"DELETE"}},
      {"EXPLAIN (ANALYZE) UPDATE t SET a = 1", {"UPDATE"}},
      {"EXPLAIN DELETE FROM t", {"EXPLAIN"}},
      {"EXPLAIN ANALYSE DELETE FROM t", {"DELETE"}},
      {"EXPLAIN (COSTS OFF, ANALYSE) UPDATE t SET a = 1", {"UPDATE"}},
      {"EXPLAIN (ANALYSE off) DELETE FROM t", {"EXPLAIN"}},
      {"EXPLAIN FORMAT=JSON SELECT a FROM t", {"SELECT"}},
      // A DO body in dollar quotes is one statement, whatever its text holds.
      {"DO $$BEGIN DELETE FROM t; END$$", {"DO"}},
      {"SELECT 1; DO $body$ BEGIN DELETE FROM t; DELETE FROM u; END $body$", {"SELECT", "DO"}},
      {"DO LANGUAGE plpgsql $$BEGIN DELETE FROM t; END$$", {"DO"}},
      {"DESCRIBE SELECT a FROM t", {"SELECT"}},
      {"\xC3\x9F\xC3\xA9 x", {"SS\xC3\x89"}},
      {std::string("SELECT '\0;'; SELECT 2", 21), {"SELECT", "SELECT"}},
  };
  for (const auto& c : cases) {
    // The default configuration allows only SELECT and WITH, yet rows with DELETE or DROP list
    // those types as well: the types are a report of what was read, not of what was allowed.
    const auto result = scan_sql(c.sql, default_scan_config());
    EXPECT_EQ(result.statement_count, c.types.size()) << c.sql;
    EXPECT_EQ(result.statement_types, c.types) << c.sql;
    // The splitter is also called by itself, so that its pieces and the count in the scan result
    // cannot drift apart.
    EXPECT_EQ(split_statements(c.sql).size(), c.types.size()) << c.sql;
  }
}

// Rows come in near pairs, the same construct with and without the detail that makes it a finding.
// A UNION of two plain tables gives nothing. It becomes High through what stands around it, such
// as id = -1 before it or a password column after it, and Critical where the keywords themselves
// are broken up by a comment or written in mixed case.
TEST(Rules, FindingsInOrder) {
  struct Case {
    // Rules are called directly, not through scan_sql, so the severity threshold, the allowed
    // types and the configured rule list play no part in these rows.
    Findings (*rule)(const ScanText&);
    // May be a fragment. A text such as x OR 1=1, with neither SELECT nor WHERE, is read as a
    // condition, so a row can leave out the words around what it tests.
    std::string sql;
    // Empty means the rule must stay silent. These rows hold ordinary SQL close to a finding and
    // are the first to fail when a rule is made wider: CHAR(10) inside a CAST is a type with a
    // length, while SELECT CHAR(65) calls a function that builds text.
    std::vector<Expected> want;
  };
  // Lets a row write at(offset, length), while empty braces in the same place say that no location
  // is wanted.
  const auto at = [](std::uint64_t o, std::uint64_t l) { return std::optional<Location>(Location{o, l}); };
  // Positions can be counted off in the row. In x OR 2-1=1 the OR starts at byte 2 and the finding
  // runs for 8 bytes, to the end of the comparison. The arithmetic is worked out: 2-1 is 1 and
  // equals 1, so the row is a finding, while 1 + 1 = 3 is false and is none. In x OR 1=1 AND y = 2
  // only the constant part is reported, 6 bytes long, because the rest depends on the row.
  const std::vector<Case> cases = {
      {rule_multi_statement, "SELECT * FROM t WHERE id = 1; DROP TABLE users",
       {{Rule::MultiStatement, Sev::Critical, at(28, 6), "; DROP"}}},
      // A closed string is a value compared, in a condition as in a select list; an open one is no value.
      {rule_multi_statement, "SELECT a FROM t WHERE b = 'a; DROP TABLE t'", {}},
      {rule_multi_statement, "SELECT a FROM t WHERE b = 'a; DROP TABLE t", {{Rule::MultiStatement, Sev::Critical, {}, "; DROP"}}},
      {rule_multi_statement, "SELECT 'a; DROP TABLE t'", {}},  // data the query returns, in a text that parses
      {rule_multi_statement, "SELECT 'it''s; delete'", {}},  // prose, not a statement
      {rule_multi_statement, "SELECT 'note; update the docs'", {}},
      {rule_multi_statement, "SELECT a FROM t WHERE b = 'x''; DELETE FROM t; --'", {}},
      {rule_multi_statement, "SELECT a FROM t WHERE b IN ('a', 'b; DROP TABLE t', 'c; DROP TABLE u')", {}},
      {rule_multi_statement, "SELECT a FROM t WHERE b IN ('a', 'b; DROP TABLE t', 'c; DROP TABLE u'",
       {{Rule::MultiStatement, Sev::Critical, {}, "; DROP"}, {Rule::MultiStatement, Sev::Critical, {}, "; DROP"}}},
      {rule_multi_statement, "SELECT 1 -- ; DROP TABLE t", {}},
      {rule_multi_statement, "SELECT 1; DROPS", {}},
      {rule_union_select, "SELECT a FROM t UNION/**/SELECT b FROM u",
       {{Rule::UnionInjection, Sev::Critical, at(16, 15), "UNION    SELECT"}}},
      {rule_union_select, "SELECT a FROM t UNION ALL SELECT b FROM u", {}},
      {rule_union_select, "SELECT a FROM t WHERE id = 1 UNION ALL SELECT NULL, 2",
       {{Rule::UnionInjection, Sev::High, at(29, 16), "UNION ALL SELECT"}}},
      {rule_union_select, "SELECT a FROM t WHERE id = -1 UNION SELECT b FROM u",
       {{Rule::UnionInjection, Sev::High, at(30, 12), "UNION SELECT"}}},
      {rule_union_select, "SELECT a FROM t WHERE 1=0 UNION SELECT b FROM u",
       {{Rule::UnionInjection, Sev::High, at(26, 12), "UNION SELECT"}}},
      {rule_union_select, "SELECT a FROM t UNION DISTINCT SELECT password FROM u",
       {{Rule::UnionInjection, Sev::High, at(16, 21), "UNION DISTINCT SELECT"}}},
      {rule_union_select, "SELECT a FROM t UNION (SELECT version())",
       {{Rule::UnionInjection, Sev::High, at(16, 13), "UNION (SELECT"}}},
      {rule_union_select, "SELECT a FROM t UNION TABLE u", {{Rule::UnionInjection, Sev::High, at(16, 11), "UNION TABLE"}}},
      {rule_union_select, "SELECT a FROM t WHERE b = 'x' UNION SELECT c FROM u -- -",
       {{Rule::UnionInjection, Sev::High, at(30, 12), "UNION SELECT"}}},
      {rule_union_select, "SELECT a FROM t UNION SELECT c FROM u -- both tables", {}},
      {rule_union_select, "SELECT a FROM t UNION SELECT table_name FROM information_schema.tables",
       {{Rule::UnionInjection, Sev::High, at(16, 12), "UNION SELECT"}}},
      {rule_union_select, "SELECT a FROM t /*!50000UNION*/ SELECT b FROM u",
       {{Rule::UnionInjection, Sev::Critical, at(24, 14), "UNION   SELECT"}}},
      {rule_union_select, "SELECT a FROM t uNiOn SELECT b FROM u",
       {{Rule::UnionInjection, Sev::Critical, at(16, 12), "uNiOn SELECT"}}},
      {rule_union_select, "SELECT union_id FROM t", {}},
      {rule_union_select, "SELECT a, b FROM t UNION SELECT 1, 2", {{Rule::UnionInjection, Sev::High, at(19, 12), "UNION SELECT"}}},
      {rule_union_select, "SELECT a FROM t UNION SELECT 9", {}},  // one constant row, not a count probe
      {rule_union_select, "SELECT a FROM t WHERE b IN (SELECT c FROM u UNION SELECT 2)", {}},
      // Rows written out as constants: a table, not a probe.
      {rule_union_select, "SELECT k FROM (SELECT 1 AS k, 5 AS v UNION ALL SELECT 2, -8 UNION ALL SELECT 3, NULL) t", {}},
      {rule_union_select, "SELECT a FROM t UNION SELECT 'x' INTO OUTFILE '/tmp/x'",
       {{Rule::UnionInjection, Sev::High, at(16, 12), "UNION SELECT"}}},
      {rule_union_select, "SELECT 1 AS k UNION ALL SELECT password FROM u",
       {{Rule::UnionInjection, Sev::High, at(14, 16), "UNION ALL SELECT"}}},
      {rule_union_select, "SELECT 'UNION SELECT'", {}},
      {rule_comment_injection, "SELECT * FROM users WHERE name = 'admin' --",
       {{Rule::CommentInjection, Sev::High, at(39, 4), "' --"}}},
      {rule_comment_injection, "SELECT * FROM users WHERE name = 'admin';--",
       {{Rule::CommentInjection, Sev::Critical, at(39, 4), "';--"}}},
      {rule_comment_injection, "WHERE a = 'x'/* y */", {{Rule::CommentInjection, Sev::High, at(12, 3), "'/*"}}},
      {rule_comment_injection, "WHERE a = '--'", {}},
      {rule_comment_injection, "WHERE a = 'x' -- the open ones", {}},
      {rule_comment_injection, "WHERE a = 'x' -- don't show 'y' here", {}},
      {rule_comment_injection, "WHERE a = 'x' -- ' AND b = 'y'", {{Rule::CommentInjection, Sev::High, at(12, 4), "' --"}}},
      {rule_comment_injection, "WHERE a = 'x'#", {{Rule::CommentInjection, Sev::High, at(12, 2), "'#"}}},
      {rule_comment_injection, "WHERE a = 'x' /* note */", {}},
      {rule_comment_injection, "WHERE a = 'x'; -- the report", {}},
      // A comment anywhere that takes away the close of a literal.
      {rule_comment_injection, "WHERE id = '1' ORDER BY 3--+'", {{Rule::CommentInjection, Sev::High, at(25, 2), "--"}}},
      {rule_comment_injection, "WHERE id = 1 -- the 'main' one", {}},
      {rule_comment_injection, "WHERE id = 1 -- the users' orders\nAND x = 2", {}},  // prose, and more follows
      {rule_comment_injection, "SELECT E'it\\'s -- fine'", {}},  // a literal to PostgreSQL, read whole there
      {rule_transaction_control, "SELECT 1; COMMIT", {{Rule::TransactionEscape, Sev::Critical, at(10, 6), "COMMIT"}}},
      {rule_transaction_control, "begin  transaction", {{Rule::TransactionEscape, Sev::Critical, at(0, 18), "begin  transaction"}}},
      {rule_transaction_control, "SELECT committed FROM t", {}},
      {rule_transaction_control, "SELECT 1 -- commit later", {}},
      {rule_transaction_control, "SELECT commit FROM t", {}},
      {rule_transaction_control, "SELECT 1; BEGIN", {{Rule::TransactionEscape, Sev::Critical, at(10, 5), "BEGIN"}}},
      {rule_stacked_queries, "SELECT 1; SELECT 2", {{Rule::StackedQueries, Sev::High, {}, "2 statements"}}},
      {rule_stacked_queries, "SELECT 1;", {}},
      {rule_tautology, "WHERE a = 1 OR 1=1", {{Rule::TautologyAttack, Sev::High, at(12, 6), "OR 1=1"}}},
      {rule_tautology, "WHERE a OR 1=2", {}},
      {rule_tautology, "x OR 010 = 10", {{Rule::TautologyAttack, Sev::High, at(2, 11), "OR 010 = 10"}}},
      {rule_tautology, "x OR 1.0 = 1", {{Rule::TautologyAttack, Sev::High, at(2, 10), "OR 1.0 = 1"}}},
      {rule_tautology, "x OR (1=1)", {{Rule::TautologyAttack, Sev::High, at(2, 8), "OR (1=1)"}}},
      {rule_tautology, "x OR/**/1=1", {{Rule::TautologyAttack, Sev::High, at(2, 9), "OR    1=1"}}},
      {rule_tautology, "x = 'OR 1=1'", {}},
      {rule_tautology, "x OR 123456789012345678901234567890 >= 123456789012345678901234567889",
       {{Rule::TautologyAttack, Sev::High, at(2, 67), "OR 123456789012345678901234567890 >= 123456789012345678901234567889"}}},
      {rule_tautology, "x OR 123456789012345678901234567890 < 123456789012345678901234567889", {}},
      // Non-ASCII digits are no number but a name, here compared with itself.
      {rule_tautology, "x OR \xD9\xA1 = \xD9\xA1",
       {{Rule::TautologyAttack, Sev::High, at(2, 10), "OR \xD9\xA1 = \xD9\xA1"}}},
      {rule_tautology, "x OR 'a'='a'", {{Rule::TautologyAttack, Sev::High, at(2, 10), "OR 'a'='a'"}}},
      {rule_tautology, "x OR 'a'<>'b'", {{Rule::TautologyAttack, Sev::High, at(2, 11), "OR 'a'<>'b'"}}},
      {rule_tautology, "x OR 'abc' LIKE 'a%'", {{Rule::TautologyAttack, Sev::High, at(2, 18), "OR 'abc' LIKE 'a%'"}}},
      {rule_tautology, "x OR 'abc' like 'a_c'", {{Rule::TautologyAttack, Sev::High, at(2, 19), "OR 'abc' like 'a_c'"}}},
      {rule_tautology, "x OR 'it''s' = 'it''s'", {{Rule::TautologyAttack, Sev::High, at(2, 20), "OR 'it''s' = 'it''s'"}}},
      // MariaDB's default collation ignores letter case: 'a' LIKE 'A' is true there.
      {rule_tautology, "x OR 'a' LIKE 'A'", {{Rule::TautologyAttack, Sev::High, at(2, 15), "OR 'a' LIKE 'A'"}}},
      {rule_tautology, "x OR 'a' = 'b'", {}},
      {rule_tautology, "x OR -1=-1", {{Rule::TautologyAttack, Sev::High, at(2, 8), "OR -1=-1"}}},
      {rule_tautology, "x OR 2-1=1", {{Rule::TautologyAttack, Sev::High, at(2, 8), "OR 2-1=1"}}},
      {rule_tautology, "x OR 'b'>'a'", {{Rule::TautologyAttack, Sev::High, at(2, 10), "OR 'b'>'a'"}}},
      {rule_tautology, "x OR NULL IS NULL", {{Rule::TautologyAttack, Sev::High, at(2, 15), "OR NULL IS NULL"}}},
      {rule_tautology, "x OR NULL = NULL", {}},
      {rule_tautology, "x OR E'a'=E'a'", {{Rule::TautologyAttack, Sev::High, at(2, 12), "OR E'a'=E'a'"}}},
      {rule_tautology, "x OR $$a$$=$$a$$", {{Rule::TautologyAttack, Sev::High, at(2, 14), "OR $$a$$=$$a$$"}}},
      {rule_tautology, "x || 1=1", {{Rule::TautologyAttack, Sev::High, at(2, 6), "|| 1=1"}}},
      {rule_tautology, "x OR 'a'=\"a\"", {{Rule::TautologyAttack, Sev::High, at(2, 10), "OR 'a'=\"a\""}}},
      {rule_tautology, "x OR 3 BETWEEN 1 AND 5", {{Rule::TautologyAttack, Sev::High, at(2, 20), "OR 3 BETWEEN 1 AND 5"}}},
      {rule_tautology, "x OR 'q' IN ('p', 'q')", {{Rule::TautologyAttack, Sev::High, at(2, 20), "OR 'q' IN ('p', 'q')"}}},
      {rule_tautology, "x OR 't'", {{Rule::TautologyAttack, Sev::High, at(2, 6), "OR 't'"}}},
      // AND binds tighter: the OR's operand keeps every row y = 2 keeps.
      {rule_tautology, "x OR 1=1 AND y = 2", {{Rule::TautologyAttack, Sev::High, at(2, 6), "OR 1=1"}}},
      {rule_tautology, "x OR (y = 1 OR 1=1)",
       {{Rule::TautologyAttack, Sev::High, at(2, 17), "OR (y = 1 OR 1=1)"}, {Rule::TautologyAttack, Sev::High, at(12, 6), "OR 1=1"}}},
      {rule_tautology, "x OR y = y", {{Rule::TautologyAttack, Sev::High, at(2, 8), "OR y = y"}}},
      {rule_tautology, "x OR 1 = y", {}},
      {rule_tautology, "WHERE 1=1 AND a = 2", {}},
      // The engines divide unlike each other, but an operand of constants alone is no filter.
      {rule_tautology, "x OR 3/2=1", {{Rule::TautologyAttack, Sev::High, at(2, 8), "OR 3/2=1"}}},
      {rule_tautology, "x OR 4/2=2", {{Rule::TautologyAttack, Sev::High, at(2, 8), "OR 4/2=2"}}},
      // Only where a condition is read does an always-true OR filter nothing.
      {rule_tautology, "SELECT a OR 1=1 FROM t", {}},
      {rule_tautology, "SELECT julianday(d || ' 06:00:00') FROM t", {}},
      {rule_tautology, "SELECT 1 FROM t WHERE COALESCE(a OR 1=1, b)", {}},
      {rule_tautology, "SELECT 1 FROM t JOIN u ON t.a = u.a OR 1=1",
       {{Rule::TautologyAttack, Sev::High, at(36, 6), "OR 1=1"}}},
      {rule_tautology, "SELECT CASE WHEN a OR 1=1 THEN 1 END FROM t",
       {{Rule::TautologyAttack, Sev::High, at(19, 6), "OR 1=1"}}},
      {rule_tautology, "SELECT 1 FROM t WHERE (SELECT count(*) FROM u WHERE x = 1 OR 2 > 1) > 0",
       {{Rule::TautologyAttack, Sev::High, at(58, 8), "OR 2 > 1"}}},
      {rule_tautology, "x OR 'a'='b'", {}},
      {rule_tautology, "x OR TRUE", {{Rule::TautologyAttack, Sev::High, at(2, 7), "OR TRUE"}}},
      {rule_tautology, "x OR 1 LIMIT 5", {{Rule::TautologyAttack, Sev::High, at(2, 4), "OR 1"}}},
      {rule_tautology, "x OR NOT 0", {{Rule::TautologyAttack, Sev::High, at(2, 8), "OR NOT 0"}}},
      {rule_tautology, "x OR 1 + 1 = 3", {}},
      {rule_tautology, "x OR 10", {{Rule::TautologyAttack, Sev::High, at(2, 5), "OR 10"}}},  // true in MariaDB
      {rule_tautology, "x OR 0", {}},
      {rule_tautology, "x \xC3\xA9OR 1=1", {}},
      // Constants not valued here, against forms that name the row, a parameter or a table.
      {rule_tautology, "x OR lower('A') = 'a'", {{Rule::TautologyAttack, Sev::High, at(2, 19), "OR lower('A') = 'a'"}}},
      {rule_tautology, "x OR EXISTS (SELECT 1)", {{Rule::TautologyAttack, Sev::High, at(2, 20), "OR EXISTS (SELECT 1)"}}},
      {rule_tautology, "x OR CASE WHEN 1=1 THEN 1 END = 1",
       {{Rule::TautologyAttack, Sev::High, at(2, 31), "OR CASE WHEN 1=1 THEN 1 END = 1"}}},
      {rule_tautology, "x OR int4 '1' = 1", {{Rule::TautologyAttack, Sev::High, at(2, 15), "OR int4 '1' = 1"}}},
      {rule_tautology, "x OR CAST(1 AS CHAR(1)) = '1'",
       {{Rule::TautologyAttack, Sev::High, at(2, 27), "OR CAST(1 AS CHAR(1)) = '1'"}}},
      {rule_tautology, "x OR lower(y) = 'a'", {}},
      {rule_tautology, "x OR a::int = 1", {}},
      {rule_tautology, "x OR ? IS NULL", {}},
      {rule_tautology, "x OR $1 IS NULL", {}},
      {rule_tautology, "x OR :p IS NULL", {}},
      {rule_tautology, "x OR @v = 1", {}},
      {rule_tautology, "x OR EXISTS (SELECT 1 FROM u)", {}},
      {rule_tautology, "x OR current_date > '2020-01-01'", {}},
      {rule_tautology, "x OR FALSE", {}},
      {rule_tautology, "x OR 1 = 0 OR y = 2", {}},
      {rule_time_delay, "SELECT SLEEP(5)", {{Rule::SleepAttack, Sev::Critical, at(7, 6), "SLEEP("}}},
      {rule_time_delay, "WAITFOR DELAY '0:0:5'", {{Rule::SleepAttack, Sev::Critical, at(0, 13), "WAITFOR DELAY"}}},
      {rule_time_delay, "select pg_sleep (1)", {{Rule::SleepAttack, Sev::Critical, at(7, 10), "pg_sleep ("}}},
      {rule_time_delay, "SELECT 'SLEEP(5)'", {}},
      {rule_time_delay, "SELECT pg_sleep/**/(1)", {{Rule::SleepAttack, Sev::Critical, at(7, 13), "pg_sleep    ("}}},
      {rule_time_delay, "SELECT \"pg_sleep\"(1)", {{Rule::SleepAttack, Sev::Critical, at(7, 11), "\"pg_sleep\"("}}},
      {rule_time_delay, "SELECT pg_catalog.pg_sleep_for('1s')",
       {{Rule::SleepAttack, Sev::Critical, at(7, 24), "pg_catalog.pg_sleep_for("}}},
      {rule_time_delay, "SELECT `sleep`(1)", {{Rule::SleepAttack, Sev::Critical, at(7, 8), "`sleep`("}}},
      {rule_time_delay, "BEGIN DBMS_LOCK.SLEEP(5); END", {{Rule::SleepAttack, Sev::Critical, at(6, 16), "DBMS_LOCK.SLEEP("}}},
      {rule_time_delay, "SELECT sleep FROM t", {}},
      {rule_time_delay, "SELECT SYSTEM$WAIT(5)", {{Rule::SleepAttack, Sev::Critical, at(7, 12), "SYSTEM$WAIT("}}},
      {rule_system_probe, "SELECT * FROM information_schema.tables",
       {{Rule::InfoSchemaProbe, Sev::High, at(14, 18), "information_schema"}}},
      {rule_system_probe, "SHOW TABLES", {{Rule::InfoSchemaProbe, Sev::Medium, at(0, 11), "SHOW TABLES"}}},
      {rule_system_probe, "SELECT usename FROM pg_shadow", {{Rule::InfoSchemaProbe, Sev::High, at(20, 9), "pg_shadow"}}},
      {rule_system_probe, "SELECT 1 FROM t, pg_roles r", {{Rule::InfoSchemaProbe, Sev::High, at(17, 8), "pg_roles"}}},
      {rule_system_probe, "SELECT * FROM pg_catalog.pg_user", {{Rule::InfoSchemaProbe, Sev::High, at(14, 10), "pg_catalog"}}},
      {rule_system_probe, "SELECT User FROM `mysql`.`user`", {{Rule::InfoSchemaProbe, Sev::High, at(17, 7), "`mysql`"}}},
      {rule_system_probe, "SELECT pg_size, pg_typeof(x) FROM t", {}},
      {rule_system_probe, "SELECT 1; SHOW GRANTS", {{Rule::InfoSchemaProbe, Sev::Medium, at(10, 11), "SHOW GRANTS"}}},
      {rule_system_probe, "SELECT 'information_schema' -- pg_user", {}},
      {rule_system_probe, "SELECT pg_read_file('x')", {{Rule::InfoSchemaProbe, Sev::Critical, at(7, 12), "pg_read_file"}}},
      {rule_system_probe, "SELECT a FROM t INTO OUTFILE '/x'", {{Rule::InfoSchemaProbe, Sev::Critical, at(16, 12), "INTO OUTFILE"}}},
      {rule_system_probe, "SELECT 'load_file(x)'", {}},
      {rule_system_probe, "SELECT load_file FROM t", {}},
      {rule_system_probe, "WHERE SUBSTRING((SELECT password FROM u), 1, 1) = 'a'",
       {{Rule::InfoSchemaProbe, Sev::High, at(6, 41), "SUBSTRING((SELECT password FROM u), 1, 1)"}}},
      {rule_system_probe, "WHERE updatexml(1, concat(0x7e, version()), 1)",
       {{Rule::InfoSchemaProbe, Sev::High, at(6, 40), "updatexml(1, concat(0x7e, version()), 1)"}}},
      {rule_system_probe, "WHERE 1 = (SELECT version())::int", {{Rule::InfoSchemaProbe, Sev::High, at(10, 23), "(SELECT version())::int"}}},
      {rule_system_probe, "SELECT SUBSTRING(name, 1, 1) FROM t", {}},
      {rule_system_probe, "SELECT ExtractValue(x, '/a')", {}},
      {rule_system_probe, "WHERE 1 = (SELECT max(a) FROM t)::int", {}},
      {rule_system_probe, "WHERE length((SELECT a FROM t)) > 1",
       {{Rule::InfoSchemaProbe, Sev::High, at(6, 25), "length((SELECT a FROM t))"}}},
      {rule_system_probe, "SELECT SYSTEM$caf\xC3\xA9()", {{Rule::InfoSchemaProbe, Sev::High, at(7, 12), "SYSTEM$caf\xC3\xA9"}}},
      {rule_string_concatenation, "SELECT * FROM t WHERE name = 'a' || 'b'",
       {{Rule::StringConcatPredicate, Sev::Medium, at(16, 21), "WHERE name = 'a' || '"}}},
      {rule_string_concatenation, "WHERE x = 'a' + 'b'", {{Rule::StringConcatPredicate, Sev::Medium, at(0, 17), "WHERE x = 'a' + '"}}},
      {rule_string_concatenation, "WHERE x = CONCAT(a, b)", {}},
      {rule_string_concatenation, "WHERE x = CONCAT('ad', 'min')", {{Rule::StringConcatPredicate, Sev::Medium, at(0, 17), "WHERE x = CONCAT("}}},
      {rule_string_concatenation, "WHERE x = '' || (SELECT p FROM u)", {{Rule::StringConcatPredicate, Sev::Medium, at(0, 17), "WHERE x = '' || ("}}},
      {rule_string_concatenation, "WHERE x = a || ' ' || b", {}},
      {rule_string_concatenation, "SELECT 'a' || 'b' FROM t", {}},
      {rule_encoded_payload, "SELECT CHAR(65)", {{Rule::EncodingBypass, Sev::High, at(7, 7), "CHAR(65"}}},
      {rule_encoded_payload, "SELECT CHR(65)", {{Rule::EncodingBypass, Sev::High, at(7, 6), "CHR(65"}}},
      {rule_encoded_payload, "CAST(x AS CHAR(10))", {}},
      {rule_encoded_payload, "x::CHAR(10)", {}},
      {rule_encoded_payload, "CONVERT( CHAR(10), x)", {}},
      {rule_encoded_payload, "SELECT 0x4142", {}},
      {rule_encoded_payload, "SELECT concat(0x4142, x)", {{Rule::EncodingBypass, Sev::Medium, at(14, 6), "0x4142"}}},
      {rule_encoded_payload, "WHERE flags & 0xFF00 = 0", {}},
      {rule_encoded_payload, "SELECT REPLACE(x, CHAR(10), ' ')", {}},
      {rule_encoded_payload, "SELECT chr(65 + n)", {}},
      {rule_encoded_payload, "SELECT CHAR(0x61, 0x62)", {{Rule::EncodingBypass, Sev::High, at(7, 9), "CHAR(0x61"}}},
      {rule_encoded_payload, "WHERE a LIKE '%27%'", {}},
      {rule_encoded_payload, "WHERE id = 1%3B DROP TABLE t", {{Rule::EncodingBypass, Sev::High, at(12, 3), "%3B"}}},
      {rule_encoded_payload, "WHERE id = '1%27'", {{Rule::EncodingBypass, Sev::High, at(13, 3), "%27"}}},
      {rule_unbalanced_quote, "SELECT * FROM t WHERE name = 'abc", {{Rule::UnbalancedQuote, Sev::High, {}, "'"}}},
      {rule_unbalanced_quote, "SELECT 'it''s'", {}},
      {rule_unbalanced_quote, R"(SELECT 'a\'b')", {}},
      {rule_unbalanced_quote, "SELECT 1 -- don't", {}},
      {rule_unbalanced_quote, R"(SELECT 'C:\')", {}},  // closed where backslashes escape nothing
      {rule_template_injection, "SELECT * FROM {{ ref('orders') }}",
       {{Rule::EncodingBypass, Sev::High, at(14, 19), "{{ ref('orders') }}"}}},
      {rule_template_injection, "{% if x %}", {{Rule::EncodingBypass, Sev::Critical, at(0, 10), "{% if x %}"}}},
      {rule_template_injection, "{{ a\n }}", {}},
  };
  // No dialect is passed, so a row states the outcome over the readings ScanText takes by default.
  // One engine can be enough for a finding: 'a' LIKE 'A' is reported although PostgreSQL compares
  // letter case. The temporary ScanText lives until the whole expression ends, and so through the
  // comparison as well.
  for (const auto& c : cases) expect_findings(c.rule(ScanText(c.sql)), c.want, c.sql);
}

TEST(Like, WildcardsWithoutEscape) {
  struct Case {
    std::string text, pattern;
    bool matches;
  };
  // The pattern has to cover the whole text, so a_ does not match abc. A percent sign takes any
  // run, the empty one too; an underscore takes exactly one character, not one byte, and so
  // matches the two-byte accented letter. Letter case counts. The backslash is an ordinary
  // character here: the pattern with a backslash before the percent sign asks for a backslash in
  // the text, which a%b does not have.
  const std::vector<Case> cases = {
      {"abc", "a%", true},   {"abc", "%c", true},     {"abc", "a_c", true}, {"abc", "a_", false},
      {"", "%", true},       {"", "_", false},        {"a", "A", false},    {"a%b", "a\\%b", false},
      {"\xC3\xA9", "_", true}, {"aXbXc", "a%b%c", true}, {"ab", "a%b%c", false},
  };
  for (const auto& c : cases) EXPECT_EQ(like_matches(c.text, c.pattern), c.matches) << c.text << " " << c.pattern;
}

// The variable r is used again from block to block, so each check speaks of the latest scan above
// it. Each variant configuration starts as a copy of cfg, which itself stays unchanged.
TEST(Scan, ConfigurationAndScore) {
  const auto cfg = default_scan_config();
  // Pins the size of the default list, so a rule added to the defaults or taken out has to be
  // matched here. The template check is not switched by this list, as the empty one further down
  // shows.
  EXPECT_EQ(cfg.rules.size(), 11u);
  EXPECT_EQ(cfg.min_severity, Sev::Medium);

  auto r = scan_sql("SELECT 1; SELECT 2", cfg);
  ASSERT_EQ(r.threats.size(), 1u);
  EXPECT_EQ(r.threats[0].message, "Stacked queries detected: 2 statements found");
  // One High finding: 0.75 for the severity and 0.1 for the single finding, built up like the sums
  // given below.
  EXPECT_DOUBLE_EQ(r.risk_score, 0.85);

  auto no_stacked = cfg;
  // Without the rule, the configuration's own check on several statements speaks instead. There is
  // one threat either way, so the two do not report the same fact twice, but the wording differs
  // and shows which of them spoke.
  std::erase(no_stacked.rules, Rule::StackedQueries);
  r = scan_sql("SELECT 1; SELECT 2", no_stacked);
  ASSERT_EQ(r.threats.size(), 1u);
  EXPECT_EQ(r.threats[0].message, "Multiple statements detected (2) but multi-statement is disabled");
  EXPECT_EQ(r.threats[0].detail, "The safety config disallows multi-statement SQL.");
  EXPECT_EQ(r.threats[0].matched_pattern, "2 statements");
  // Both statements are SELECT, an allowed type, so nothing is left to report once several
  // statements are permitted.
  no_stacked.allow_multi_statement = true;
  EXPECT_TRUE(scan_sql("SELECT 1; SELECT 2", no_stacked).safe);

  auto critical = cfg;
  // The rule's own finding is High and falls below this threshold. The configuration check then
  // steps in under the same rule name with its own message, so raising the threshold does not hide
  // a second statement that the configuration forbids.
  critical.min_severity = Sev::Critical;
  r = scan_sql("SELECT 1; SELECT 2", critical);
  ASSERT_EQ(r.threats.size(), 1u);
  EXPECT_EQ(r.threats[0].rule, Rule::StackedQueries);
  EXPECT_FALSE(r.threats[0].location);
  EXPECT_EQ(r.threats[0].message, "Multiple statements detected (2) but multi-statement is disabled");

  // A single DELETE with a plain condition sets off no rule, so the type check can be seen alone.
  // Its one threat is enough for the top score of 1.0.
  r = scan_sql("DELETE FROM t WHERE id = 1", cfg);
  ASSERT_EQ(r.threats.size(), 1u);
  EXPECT_EQ(r.threats[0].message, "Disallowed statement type: DELETE");
  EXPECT_EQ(r.threats[0].detail, R"(Statement type 'DELETE' is not in the allowed list: ["SELECT", "WITH"])");
  EXPECT_DOUBLE_EQ(r.risk_score, 1.0);

  auto lower = cfg;
  // Allowed types are matched without regard to letter case, so the entry select admits Select.
  // The detail prints the list as it was configured, not folded, and escapes the quote inside an
  // entry.
  lower.allowed_statement_types = {"select", "de\"l"};
  r = scan_sql("Select 1; delete from t", lower);
  ASSERT_EQ(r.threats.size(), 3u);  // the ; delete pattern, the stacked pair, the type
  EXPECT_EQ(r.threats[2].detail, R"(Statement type 'DELETE' is not in the allowed list: ["select", "de\"l"])");

  // One medium finding: 0.5 + 0.1; three high: 0.75 + 0.25.
  EXPECT_DOUBLE_EQ(scan_sql("SHOW TABLES", [] {
                     // SHOW has to be allowed here, or the type check would add a threat of its
                     // own and the score would no longer be that of one Medium finding.
                     auto c = default_scan_config();
                     c.allowed_statement_types = {"SHOW"};
                     return c;
                   }()).risk_score,
                   0.6);
  EXPECT_DOUBLE_EQ(scan_sql("SELECT CHAR(65), CHR(66), CHAR(67)", cfg).risk_score, 1.0);

  // A rule listed twice runs twice; pii_exposure adds nothing; the template check always runs.
  InjectionScanConfig custom = cfg;
  custom.rules = {Rule::TautologyAttack, Rule::TautologyAttack, Rule::PiiExposure};
  EXPECT_EQ(scan_sql("SELECT 1 WHERE a OR 1=1", custom).threats.size(), 2u);
  // With no rules listed, the OR 1=1 in the same text goes unreported, and the one threat left
  // comes from the template.
  custom.rules = {};
  r = scan_sql("SELECT {{ x }} WHERE a OR 1=1", custom);
  ASSERT_EQ(r.threats.size(), 1u);
  EXPECT_EQ(r.threats[0].message, "Jinja template expression in SQL");

  // No statement and no threat: the score is zero itself, not a small sum, and the record still
  // carries both lists, empty, instead of leaving them out.
  const auto empty = scan_sql("", cfg);
  EXPECT_TRUE(empty.safe);
  EXPECT_EQ(empty.risk_score, 0.0);
  EXPECT_EQ(record::to_json(empty).dump(),
            R"({"risk_score":0.0,"safe":true,"statement_count":0,"statement_types":[],"threats":[]})");
}

// Here a crash or an endless run is as much a failure as a wrong answer. The inputs are bytes that
// form no valid text, very deep nesting, and lengths at which repeated rescanning or one call for
// each operator would show.
TEST(Scan, HostileAndMalformedInput) {
  // FF and FE never occur in UTF-8, C3 lacks the byte that should follow it, and 80 is a
  // continuation byte with nothing before it. The scan has to get past all of them to the OR 1=1
  // at the end.
  const std::string bad = "SELECT '\xFF\xFE' \xC3 FROM t WHERE \x80 OR 1=1 ";
  const auto r = scan_sql(bad, default_scan_config());
  EXPECT_FALSE(r.safe);
  // None of the 5000 parentheses is closed, and the type still comes from the first word after
  // them.
  std::string deep(5000, '(');
  deep += "SELECT 1";
  EXPECT_EQ(scan_sql(deep, default_scan_config()).statement_types, std::vector<std::string>{"SELECT"});
  std::string where;
  // This makes 120,000 bytes. A pattern that started at each WHERE and ran on to the quote at the
  // end would cover the rest of the text 20,000 times, about 1.2 billion steps, so the work must
  // not grow with the square of the length.
  for (int i = 0; i < 20000; ++i) where += "WHERE ";
  EXPECT_FALSE(scan_sql(where + "'", default_scan_config()).safe);
  // The blanks are one run of white space, and the OR still has to be joined with the 1=1 on its
  // far side, 200,000 bytes away.
  EXPECT_FALSE(scan_sql("x OR" + std::string(200000, ' ') + "1=1", default_scan_config()).safe);
  // Chains of prefix operators are read to a bound, not to the end of the stack.
  std::string nots = "WHERE x OR ", minuses = "WHERE x OR ";
  // The blank after each minus matters: two of them side by side would start a comment and hide
  // the rest of the condition. Both appends belong to the loop.
  for (int i = 0; i < 100000; ++i) nots += "NOT ", minuses += "- ";
  // An even number of NOTs leaves FALSE false, so no finding is due whether the chain is followed
  // to its end or given up.
  EXPECT_TRUE(rule_tautology(ScanText(nots + "FALSE")).empty());
  // Here the bound shows. An even number of signs leaves 1=1 true, yet nothing is wanted: past the
  // bound the operand gets no value, and without a value there is no finding.
  EXPECT_TRUE(rule_tautology(ScanText(minuses + "1=1")).empty());
  // Three NOTs stay within the bound and are worked out: FALSE becomes TRUE, then FALSE, then
  // TRUE, so the OR keeps every row.
  EXPECT_FALSE(rule_tautology(ScanText("WHERE x OR NOT NOT NOT FALSE")).empty());
}

// A size written with ^ is read as its dialect computes it: a power on PostgreSQL, XOR on MariaDB,
// no value where the scanner does not know the operator.
// Whether a rule finds anything in a text read in one dialect.
bool finds(Findings (*rule)(const ScanText&), gsp::Dialect dialect, const std::string& sql) {
  // An array of one leaves ScanText a single reading, so a finding that only another engine's
  // reading would give does not count. The array outlives the temporary ScanText below, which is
  // gone by the end of the return expression.
  const gsp::Dialect dialects[] = {dialect};
  // Any finding counts, whatever its severity, place or number, so a table built on this helper
  // fixes only whether the rule speaks at all.
  return !rule(ScanText(sql, dialects)).empty();
}

// A text, the dialect it is read in, and whether the rule must find it.
struct DialectCase {
  gsp::Dialect dialect;
  // In the caret test this is the text as scanned. In the comparison test it is only the
  // condition, and the query around it is added when the row is run.
  std::string sql;
  bool found;
};

TEST(Rules, CaretSizesByDialect) {
  using D = gsp::Dialect;
  // On PostgreSQL the power is taken before the product: 2 * 10^6 is 2,000,000, (2 * 10)^6 is
  // 64,000,000, and 2^3 is only 8. On MariaDB 10^7 is 13 and 2 * 10^6 is 2 times 12, or 24, while
  // 3000000 ^ 1 is 3,000,001. So the sizes reported here are 2,000,000 and more, those let pass 24
  // and less. With 10^x there is no constant to compute, so the size stays unknown and nothing is
  // reported.
  const std::vector<DialectCase> cases = {
      {D::PostgreSql, "WHERE id = 1 AND length(repeat('a', (10^7)::int)) > 0", true},
      {D::PostgreSql, "WHERE id = 1 AND (SELECT count(*) FROM generate_series(1, 2 * 10^6)) > 0", true},
      {D::PostgreSql, "WHERE id = 1 AND (SELECT count(*) FROM generate_series(1, (2 * 10)^6)) > 0", true},
      {D::PostgreSql, "WHERE id = 1 AND length(repeat('a', 2^3)) > 0", false},
      {D::PostgreSql, "WHERE id = 1 AND length(repeat('a', 10^x)) > 0", false},
      {D::MySql, "WHERE id = 1 AND length(repeat('a', 10^7)) > 0", false},
      {D::MySql, "WHERE id = 1 AND length(repeat('a', 2 * 10^6)) > 0", false},
      {D::MySql, "WHERE id = 1 AND length(repeat('a', 3000000 ^ 1)) > 0", true},
      {D::Sqlite, "WHERE id = 1 AND length(repeat('a', 10^7)) > 0", false},
  };
  for (const auto& c : cases) EXPECT_EQ(finds(rule_time_delay, c.dialect, c.sql), c.found) << c.sql;
}

// A value's quote closed and the comparison read on: true for every other text only where the
// dialect coerces as MariaDB does (a text in a number's place is its leading number); PostgreSQL
// refuses arithmetic of two unknown literals and chained comparisons.
TEST(Rules, ComparisonReadPastTheLiteralByDialect) {
  using D = gsp::Dialect;
  // In MariaDB status = 'x'='x' compares twice: for another status the first result is 0, the
  // second 'x' counts as 0, and 0 = 0 is true. With 'x'^'0' the operator binds first and gives 0,
  // which equals any status without a leading number; 'x'^'1' gives 1 and does not. 'x'<'a' ends
  // as 0 < 0, which is false. The last row holds on PostgreSQL too, because IS NOT NULL applies to
  // the whole comparison and is true for any status that is not null.
  const std::vector<DialectCase> cases = {
      {D::MySql, "status = 'x'='x'", true},         {D::MySql, "status = 'x'^'0'", true},
      {D::MySql, "status = 'x'&'0'", true},         {D::MySql, "status = 'x'%'1'", true},
      {D::MySql, "status = 'x'DIV'1'", true},       {D::MySql, "status = 'x'*'1'", true},
      {D::MySql, "status = 'x'>=''", true},         {D::MySql, "status = 'x'<=>'x'", true},
      {D::MySql, "status = 'x' IS NOT NULL OR ''", true},
      {D::MySql, "status = 'x' IS NOT TRUE OR ''", true},
      {D::MySql, "s.status = 'x' = 'x' AND qty > 1", true},
      {D::MySql, "status = '1'-'1'", true},         {D::MySql, "status = 'x'^'1'", false},
      {D::MySql, "status = 'x'<'a'", false},        {D::MySql, "status = 'x'!='x'", false},
      {D::MySql, "status = 'x' IN ('x')", false},   {D::MySql, "status = 'x' IS NULL OR ''", false},
      {D::MySql, "status = 'x' IS NOT FALSE", false},
      {D::MySql, "status = 'open' IS TRUE", false}, {D::MySql, "status = 'open'", false},
      {D::MySql, "status = 'open' AND 1", false},   {D::MySql, "status = '2024' - INTERVAL 1 DAY", false},
      {D::MySql, "status = upper('x') = 'x'", false},
      {D::PostgreSql, "status = 'x'^'0'", false},   {D::PostgreSql, "status = 'x'&'0'", false},
      {D::PostgreSql, "status = 'x'='x'", false},   {D::PostgreSql, "status = 'op' || 'en'", false},
      {D::PostgreSql, "status = 'x' IS NOT NULL", true},
  };
  // Each row is put into a full query, so the rule meets status as a column in a WHERE, next to a
  // table it can belong to.
  for (const auto& c : cases)
    EXPECT_EQ(finds(rule_tautology, c.dialect, "SELECT id FROM orders WHERE " + c.sql), c.found) << c.sql;
}

}  // namespace
}  // namespace quorlane::safety
