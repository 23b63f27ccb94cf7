#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/gsp/token.hpp"
#include "engine/safety/lexer.hpp"
#include "engine/safety/scanner.hpp"

namespace quorlane::safety {
namespace {

using D = gsp::Dialect;

// The code tokens of a text as one line: each token's text, separated by a bar.
std::string code_of(const Lexed& r) {
  std::string out;
  for (std::size_t i = 0; i < r.code.size(); ++i) out += (i ? "|" : "") + std::string(r.text(r.code_token(i)));
  return out;
}

// How each engine splits strings, names and comments; statements are split at the semicolons
// that are code. The cases hold what PostgreSQL 15, MariaDB 10.11 and SQLite 3.40 do with them.
TEST(Lexer, ReadsAsTheEngineDoes) {
  struct Case {
    D dialect;
    std::string sql;
    std::string code;
    std::size_t statements;
    bool open_string = false;
  };
  const std::vector<Case> cases = {
      // Standard strings take no backslash escape; MySQL's do; E-strings do.
      {D::PostgreSql, R"(SELECT 'a\'; DROP t; --')", R"(SELECT|'a\'|;|DROP|t|;)", 2},
      {D::MySql, R"(SELECT 'a\'; DROP t; --')", R"(SELECT|'a\'; DROP t; --')", 1},
      {D::PostgreSql, R"(SELECT E'a\'b', 'c')", R"(SELECT|E'a\'b'|,|'c')", 1},
      {D::MySql, R"(SELECT E'a\'b')", R"(SELECT|E|'a\'b')", 1},
      {D::MySql, R"(SELECT 'x\\'; DELETE FROM t)", R"(SELECT|'x\\'|;|DELETE|FROM|t)", 2},
      {D::Sqlite, R"(SELECT 'a\'; x)", R"(SELECT|'a\'|;|x)", 2},
      // MySQL's -- needs a blank or a control character after it, or the end; # is its comment.
      {D::MySql, "SELECT 1--1; DELETE FROM t", "SELECT|1|-|-|1|;|DELETE|FROM|t", 2},
      {D::PostgreSql, "SELECT 1--1; DELETE FROM t", "SELECT|1", 1},
      {D::MySql, "SELECT 1 -- x\n; SELECT 2", "SELECT|1|;|SELECT|2", 2},
      {D::MySql, "SELECT 1 --\tx", "SELECT|1", 1},
      {D::MySql, "SELECT 1 --", "SELECT|1", 1},
      {D::MySql, "SELECT 1 # it's\n; DELETE FROM t", "SELECT|1|;|DELETE|FROM|t", 2},
      // A lone carriage return ends a comment in PostgreSQL, not in MySQL.
      {D::PostgreSql, "SELECT 1 -- x\r; DELETE FROM t", "SELECT|1|;|DELETE|FROM|t", 2},
      {D::MySql, "SELECT 1 -- x\r; DELETE FROM t", "SELECT|1", 1},
      {D::PostgreSql, "SELECT 1 # it's\n; DELETE FROM t", "SELECT|1|#|it|'s\n; DELETE FROM t", 1, true},
      // Block comments nest in PostgreSQL only.
      {D::PostgreSql, "/* a /* b */ c */ DELETE FROM t", "DELETE|FROM|t", 1},
      {D::MySql, "/* a /* b */ c */ DELETE FROM t", "c|*|/|DELETE|FROM|t", 1},
      {D::PostgreSql, "SELECT 1 /* open", "SELECT|1", 1},
      // MySQL runs what an executable comment holds; to the others it is a comment.
      {D::MySql, "SELECT 1 /*!50000UNION*/ SELECT 2", "SELECT|1|UNION|SELECT|2", 1},
      {D::MySql, "/*M!100100 DELETE FROM t */", "DELETE|FROM|t", 1},
      {D::MySql, "/*+ hint */ SELECT 1", "SELECT|1", 1},
      {D::PostgreSql, "SELECT 1 /*!50000UNION*/ SELECT 2", "SELECT|1|SELECT|2", 1},
      // Numbered ones run up to MariaDB's release; one numbered for a MySQL release it does not
      // follow runs only as /*M!; fewer than five digits are code.
      {D::MySql, "SELECT 1 /*!50700 UNION SELECT 2*/", "SELECT|1", 1},
      {D::MySql, "SELECT 1 /*M!50700 UNION SELECT 2*/", "SELECT|1|UNION|SELECT|2", 1},
      {D::MySql, "SELECT 1 /*!110000 ; DELETE FROM t*/", "SELECT|1", 1},
      {D::MySql, "SELECT 1 /*!101100 ; DELETE FROM t*/", "SELECT|1|;|DELETE|FROM|t", 2},
      {D::MySql, "SELECT /*!1 + 1*/", "SELECT|1|+|1", 1},
      // Dollar quotes where the dialect has them; $1 is a parameter, a$b$ one name.
      {D::PostgreSql, "SELECT $$a;b$$, $t$c$t$, $1, a$b$", "SELECT|$$a;b$$|,|$t$c$t$|,|$1|,|a$b$", 1},
      {D::MySql, "SELECT 1 AS $a$; DELETE FROM t; SELECT 1 AS $a$", "SELECT|1|AS|$a$|;|DELETE|FROM|t|;|SELECT|1|AS|$a$", 3},
      {D::PostgreSql, "SELECT $x$ open", "SELECT|$x$ open", 1, true},
      // SQLite's $ before a name makes a parameter, $ among its characters.
      {D::Sqlite, "SELECT $a$, $$; x", "SELECT|$a$|,|$$|;|x", 2},
      // Double quotes name in PostgreSQL and SQLite and delimit strings in MySQL.
      {D::PostgreSql, R"(SELECT "a;b" FROM t)", R"(SELECT|"a;b"|FROM|t)", 1},
      {D::MySql, R"(SELECT "it's" FROM t)", R"(SELECT|"it's"|FROM|t)", 1},
      {D::MySql, "SELECT `a;b` FROM t", "SELECT|`a;b`|FROM|t", 1},
      {D::Sqlite, "SELECT [a;b] FROM t", "SELECT|[a;b]|FROM|t", 1},
      // A vertical tab separates words in MySQL only; a no-break space in none of them.
      {D::MySql, "SELECT 1\vUNION SELECT 2", "SELECT|1|UNION|SELECT|2", 1},
      {D::PostgreSql, "SELECT 1\vUNION", "SELECT|1|\v|UNION", 1},
      {D::PostgreSql, "SELECT 1 UNION\xC2\xA0SELECT 2", "SELECT|1|UNION\xC2\xA0SELECT|2", 1},
      // Numbers, prefixes and operators.
      {D::MySql, "SELECT 0x41, X'41', N'a', b'01', 1.5e3, .5", "SELECT|0x41|,|X'41'|,|N'a'|,|b'01'|,|1.5e3|,|.5", 1},
      {D::PostgreSql, "SELECT U&'a', x::int <= -1 <> 2", "SELECT|U&'a'|,|x|::|int|<=|-|1|<>|2", 1},
      {D::MySql, "SELECT @a, @@version, NULL <=> NULL", "SELECT|@a|,|@@version|,|NULL|<=>|NULL", 1},
      // Strings left open run to the end; empty pieces are no statements.
      {D::PostgreSql, "SELECT 'abc", "SELECT|'abc", 1, true},
      {D::PostgreSql, ";; ;", ";|;|;", 0},
      {D::PostgreSql, "", "", 0},
      {D::MySql, "SELECT 1; -- done", "SELECT|1|;", 1},
  };
  for (const auto& c : cases) {
    const Lexed r = lex(c.sql, lex_dialect(c.dialect));
    EXPECT_EQ(code_of(r), c.code) << gsp::dialect_name(c.dialect) << ": " << c.sql;
    EXPECT_EQ(r.statements.size(), c.statements) << gsp::dialect_name(c.dialect) << ": " << c.sql;
    EXPECT_EQ(r.open_string, c.open_string) << gsp::dialect_name(c.dialect) << ": " << c.sql;
    EXPECT_EQ(r.code_text.size(), c.sql.size());
    EXPECT_EQ(r.live_text.size(), c.sql.size());
  }
}

// Which executable comments run is one fact per dialect: the scanner opens exactly those the
// general parser opens, in every dialect.
TEST(Lexer, OpensTheExecutableCommentsTheParserOpens) {
  const std::vector<std::string> texts = {"SELECT 1 /*!, 2 */", "SELECT 1 /*M!, 2 */", "SELECT 1 /*!50700 , 2 */",
                                          "SELECT 1 /*M!100100 , 2 */"};
  for (std::size_t d = 0; d < gsp::kDialectCount; ++d) {
    const auto dialect = static_cast<D>(d);
    for (const auto& sql : texts) {
      const Lexed r = lex(sql, lex_dialect(dialect));
      const bool scanner_opens = std::any_of(r.tokens.begin(), r.tokens.end(), [](const Token& t) { return t.kind == Tok::ExecOpen; });
      EXPECT_EQ(scanner_opens, gsp::open_executable_comments(sql, dialect).has_value())
          << gsp::dialect_name(dialect) << ": " << sql;
    }
  }
  // SingleStore runs the unmarked ones and skips the other server's marked ones, as MySQL would.
  EXPECT_EQ(code_of(lex("SELECT 1 /*!UNION SELECT 2*/", lex_dialect(D::SingleStore))), "SELECT|1|UNION|SELECT|2");
  EXPECT_EQ(code_of(lex("SELECT 1 /*M!UNION SELECT 2*/", lex_dialect(D::SingleStore))), "SELECT|1");
}

TEST(Lexer, CopiesKeepPositions) {
  const std::string sql = "SELECT 'a;b' /* c */ FROM t -- d";
  const Lexed r = lex(sql, lex_dialect(D::PostgreSql));
  EXPECT_EQ(r.code_text, "SELECT               FROM t     ");
  EXPECT_EQ(r.live_text, "SELECT 'a;b'         FROM t     ");
  const Lexed my = lex("SELECT /*!50000 1 */", lex_dialect(D::MySql));
  EXPECT_EQ(my.code_text, "SELECT          1   ");
}

TEST(Lexer, LiteralValues) {
  struct Case {
    D dialect;
    std::string sql;
    std::string value;
  };
  const std::vector<Case> cases = {
      {D::PostgreSql, "'it''s'", "it's"},
      {D::PostgreSql, R"('a\n')", R"(a\n)"},
      {D::PostgreSql, R"(E'\x41\101\u0041\n\'')", "AAA\n'"},
      {D::PostgreSql, "$t$a'b$t$", "a'b"},
      {D::PostgreSql, "$t$open", "open"},
      {D::PostgreSql, R"("a""b")", R"(a"b)"},
      {D::MySql, R"('a\'b\\c\nd\%')", "a'b\\c\nd\\%"},
      {D::MySql, R"("say ""hi""")", R"(say "hi")"},
      {D::MySql, "X'616263'", "abc"},
      {D::MySql, "`a``b`", "a`b"},
      {D::Sqlite, "[a b]", "a b"},
  };
  for (const auto& c : cases) {
    const Lexed r = lex(c.sql, lex_dialect(c.dialect));
    ASSERT_FALSE(r.code.empty()) << c.sql;
    EXPECT_EQ(token_value(r, r.code_token(0)), c.value) << c.sql;
  }
}

// The type of each statement comes from the statement as the dialect reads it: a WITH that
// changes data is of that statement's type, whether or not the general parser reads it.
TEST(Statements, TypesAsTheDialectReadsThem) {
  struct Case {
    D dialect;
    std::string sql;
    std::vector<std::string> types;
  };
  const std::vector<Case> cases = {
      {D::PostgreSql, "WITH x AS (SELECT 1) DELETE FROM t", {"DELETE"}},
      {D::PostgreSql, "WITH d AS (DELETE FROM t RETURNING id) SELECT count(*) FROM d", {"DELETE"}},
      {D::PostgreSql, "WITH u AS MATERIALIZED (UPDATE t SET a = 1 RETURNING a) SELECT * FROM u", {"UPDATE"}},
      {D::PostgreSql, "WITH i AS (INSERT INTO t VALUES (1) RETURNING *) SELECT 1", {"INSERT"}},
      {D::PostgreSql, "WITH x AS (SELECT 1) UPDATE t SET a = (SELECT 1 FROM x)", {"UPDATE"}},
      {D::PostgreSql, "WITH x AS (SELECT 1), y AS (SELECT 2) SELECT * FROM x, y", {"WITH"}},
      {D::PostgreSql, "((WITH x AS (SELECT 1) SELECT * FROM x))", {"WITH"}},
      {D::PostgreSql, "EXPLAIN ANALYZE DELETE FROM t", {"DELETE"}},
      {D::PostgreSql, "EXPLAIN (COSTS OFF, ANALYZE) DELETE FROM t", {"DELETE"}},
      {D::PostgreSql, "EXPLAIN (ANALYZE false) DELETE FROM t", {"EXPLAIN"}},
      {D::PostgreSql, "EXPLAIN SELECT a FROM t", {"SELECT"}},
      {D::PostgreSql, "EXPLAIN ANALYZE SELECT * INTO c FROM t", {"CREATE"}},
      {D::PostgreSql, "EXPLAIN SELECT * INTO c FROM t", {"SELECT"}},
      {D::MySql, "ANALYZE DELETE FROM t WHERE a = 1", {"DELETE"}},
      {D::MySql, "ANALYZE FORMAT=JSON UPDATE t SET a = 1", {"UPDATE"}},
      {D::MySql, "ANALYZE SELECT a FROM t", {"SELECT"}},
      {D::MySql, "ANALYZE TABLE t", {"ANALYZE"}},
      {D::PostgreSql, "ANALYZE t", {"ANALYZE"}},
      {D::PostgreSql, "/* a /* b */ c */ DELETE FROM t", {"DELETE"}},
      {D::MySql, "# note\nDELETE FROM t", {"DELETE"}},
      {D::MySql, "/*!DELETE FROM t*/", {"DELETE"}},
      {D::MySql, "SELECT 1--1; DROP TABLE t", {"SELECT", "DROP"}},
      {D::PostgreSql, "(SELECT 'a')", {"SELECT"}},
      {D::PostgreSql, "TABLE t", {"SELECT"}},
      {D::PostgreSql, "COMMIT", {"COMMIT"}},
      // A string standing as an alias, and a $name parameter, are statements SQLite runs.
      {D::Sqlite, "SELECT e 'x' FROM t 'u'; DELETE FROM t WHERE a = $a$", {"SELECT", "DELETE"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> got;
    for (const auto& s : read_statements(c.sql, c.dialect)) got.push_back(s.type.value_or("?"));
    EXPECT_EQ(got, c.types) << gsp::dialect_name(c.dialect) << ": " << c.sql;
  }
  const auto spans = read_statements("SELECT 1; /* x */ DELETE FROM t", D::PostgreSql);
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_EQ(spans[1].span, (Location{18, 13}));
  EXPECT_TRUE(spans[1].parsed);
  EXPECT_FALSE(read_statements("COMMIT", D::PostgreSql)[0].parsed);  // kept whole, not read
  for (const auto& s : read_statements("SELECT e 'x' FROM t 'u'; DELETE FROM t WHERE a = $a$", D::Sqlite))
    EXPECT_TRUE(s.parsed) << s.text;
  EXPECT_FALSE(read_statements("SELECT * FROM t WHERE a = e 'x'", D::Sqlite)[0].parsed);
  EXPECT_EQ(read_statements("# x\nSELECT 1", SqlDialect::MySql).size(), 1u);
}

// A text whose destination is unknown is read in every engine dialect; the statements reported
// are those of a reading that reads its statements whole, when one does.
TEST(Statements, ReadingsOfATextOfUnknownDestination) {
  struct Case {
    std::string sql;
    std::vector<std::string> types;
  };
  const std::vector<Case> cases = {
      {R"(SELECT id FROM t WHERE a = 'x\'; DELETE FROM t; --')", {"SELECT", "DELETE"}},  // PostgreSQL's split
      {"SELECT id FROM t WHERE id = 1--1; DELETE FROM t", {"SELECT", "DELETE"}},          // MySQL's split
      {"SELECT 1 AS $a$; DELETE FROM t; SELECT 1 AS $a$", {"SELECT", "DELETE", "SELECT"}},
      {"SELECT $d$a; b$d$ FROM t", {"SELECT"}},       // one PostgreSQL statement, not two broken ones
      {"/* a /* b */ c */ SELECT 1", {"SELECT"}},
      {"# report\nDELETE FROM t", {"DELETE"}},
      {"SELECT 1 /*!; DELETE FROM t */", {"SELECT", "DELETE"}},
      {R"(SELECT e'x\' FROM t; DELETE FROM t; --')", {"SELECT", "DELETE"}},  // SQLite's split
      {R"(SELECT * FROM t WHERE a = E'x\'; DELETE FROM t; --')", {"SELECT"}},  // which SQLite refuses
  };
  for (const auto& c : cases) {
    const auto r = scan_sql(c.sql, default_scan_config());
    EXPECT_EQ(r.statement_types, c.types) << c.sql;
    EXPECT_EQ(r.statement_count, split_statements(c.sql).size()) << c.sql;
  }
}

}  // namespace
}  // namespace quorlane::safety
