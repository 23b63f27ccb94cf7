// Texts the parser refuses, with the error kind and position; statements kept whole rather
// than refused; nesting limits and inputs that must not exhaust the stack.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/gsp/parser.hpp"
#include "engine/gsp/printer.hpp"
#include "engine/gsp/walk.hpp"

namespace g = quorlane::gsp;
using K = g::ParseError::Kind;

namespace {

// Drives the parser with input at its edges and checks the error, or the way the text was split,
// rather than the details of a tree. Tables pair a text with its expected error or with the
// keywords of its statements, where an empty string stands for one that is not an OtherStatement.
// The limit and depth tests build their text by repeating a fragment, and the depth tests also
// print, walk, copy or compare the trees, since each of those could recurse as deep as the tree.
// No state passes between the tests.
struct Rejection {
  const char* sql;
  K kind;
  // Both count from 1. An error at the end of input sits one past the last character: "SELECT (1"
  // has 9 characters and reports column 10. An unterminated literal reports its opening quote
  // instead.
  std::uint32_t line, column;
  const char* message;  // the start of the message
};

// A syntax error points at the token that could not be used: in the PRIMARY row that is PRIMARY at
// column 23, not the ')' after it. One bad statement refuses the whole text, as the row with a
// valid SELECT before "garbage here" shows.
const Rejection kRejections[] = {
    {"SELECT (1", K::Syntax, 1, 10, "Expected ')', found end of input at line 1, column 10"},
    {"SELECT 1)", K::Syntax, 1, 9, "Expected end of statement, found ')'"},
    {"SELECT f(a, b", K::Syntax, 1, 14, "Expected ')'"},
    {"SELECT a FROM", K::Syntax, 1, 14, "Expected an identifier, found end of input"},
    {"SELECT a FROM t WHERE", K::Syntax, 1, 22, "Expected an expression, found end of input"},
    {"SELECT a FROM t\nGROUP BY", K::Syntax, 2, 9, "Expected an expression"},
    {"SELECT a FROM t JOIN u ON", K::Syntax, 1, 26, "Expected an expression"},
    {"INSERT INTO t", K::Syntax, 1, 14, "Expected VALUES, SELECT, SET or DEFAULT VALUES"},
    {"UPDATE t SET", K::Syntax, 1, 13, "Expected an identifier"},
    {"CREATE TABLE t (a INT,", K::Syntax, 1, 23, "Expected an identifier"},
    {"CREATE TABLE t (a INT PRIMARY)", K::Syntax, 1, 23, "Expected a column option, ',' or ')'"},
    {"WITH x AS (SELECT 1)", K::Syntax, 1, 21, "Expected SELECT, VALUES or a parenthesised query"},
    {"SELECT CASE WHEN a THEN b", K::Syntax, 1, 26, "Expected END"},
    {"SELECT CAST(a)", K::Syntax, 1, 14, "Expected AS"},
    {"selec * frm t", K::Syntax, 1, 1, "Expected an SQL statement, found 'selec'"},
    {"SELECT a FROM t; garbage here", K::Syntax, 1, 18, "Expected an SQL statement"},
    {"SELECT 'open", K::Tokenize, 1, 8, "Unterminated string literal at line 1, column 8"},
    {"SELECT \"open", K::Tokenize, 1, 8, "Unterminated quoted identifier"},
    {"SELECT 1 /* open", K::Tokenize, 1, 10, "Unterminated block comment"},
    {"SELECT \x01", K::Tokenize, 1, 8, "Unexpected control character"},
    {"SELECT a\xff", K::Tokenize, 1, 9, "Invalid UTF-8 byte"},
    {"SELECT \xc3", K::Tokenize, 1, 8, "Invalid UTF-8 byte"},
    {"SELECT a \xe2\x80\x94 b", K::Tokenize, 1, 10, "Unexpected character"},
};

TEST(Rejections, GiveKindLineAndColumn) {
  for (const Rejection& c : kRejections) {
    auto r = g::parse_statements(c.sql, g::Dialect::Generic);
    ASSERT_FALSE(r) << c.sql;
    const g::ParseError& e = r.error();
    EXPECT_EQ(e.kind, c.kind) << c.sql;
    EXPECT_EQ(e.line, c.line) << c.sql;
    EXPECT_EQ(e.column, c.column) << c.sql;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // and rows may leave out the tail of the message.
    EXPECT_EQ(e.message.rfind(c.message, 0), 0u) << c.sql << "\n" << e.message;
    EXPECT_EQ(e.to_string(), "sql parser error: " + e.message);
  }
}

// The size check matters as much as the keyword: the ';' inside the $$ body and the one inside the
// COMMENT string must not split the statement. The keyword comes back in capitals even when typed
// as begin.
TEST(Rejections, OtherStatementsAreKeptWhole) {
  const std::pair<const char*, const char*> cases[] = {
      {"SET search_path TO 'x', public", "SET"},
      {"EXPLAIN QUERY PLAN SELECT 1", "EXPLAIN"},
      {"EXPLAIN FORMAT=JSON SELECT 1", "EXPLAIN"},
      {"COPY t FROM STDIN WITH (FORMAT csv)", "COPY"},
      {"CREATE FUNCTION f() RETURNS int AS $$ SELECT 1; $$ LANGUAGE sql", "CREATE"},
      {"CREATE EXTENSION IF NOT EXISTS pgcrypto", "CREATE"},
      {"ALTER SEQUENCE s OWNED BY t.id", "ALTER"},
      {"DROP FUNCTION f(int, text)", "DROP"},
      {"COMMENT ON COLUMN t.a IS 'x; y'", "COMMENT"},
      {"begin", "BEGIN"},
  };
  for (auto [sql, keyword] : cases) {
    auto r = g::parse_statements(sql, g::Dialect::PostgreSql);
    ASSERT_TRUE(r) << sql << ": " << r.error().message;
    ASSERT_EQ(r->size(), 1u) << sql;
    const auto* o = (*r)[0].as<g::OtherStatement>();
    ASSERT_TRUE(o) << sql;
    EXPECT_EQ(o->keyword, keyword);
  }
}

// A routine, trigger or event made with a block is one statement up to the END closing the block;
// END IF and END CASE close forms inside it, and a CREATE of anything else ends at its ';'.
TEST(Rejections, AMakingKeepsItsBlockWhole) {
  struct Case {
    const char* sql;
    g::Dialect d;
    std::vector<std::string> keywords;  // of the statements kept whole, "" for another
  };
  // In the second case the bare END after THEN 2 closes a CASE expression, the next one the inner
  // BEGIN, and END WHILE the loop, so the fourth END is the one that ends the CREATE. GO on a line
  // of its own, even with a count and a comment, separates batches, while go as an alias does not.
  // Where no END follows, as in the last case, the text splits at the first ';' and gives BEGIN
  // and a plain SELECT.
  const Case cases[] = {
      {"CREATE FUNCTION f() RETURNS INT BEGIN DECLARE x INT; IF 1 THEN SET x = 1; END IF; CASE WHEN 1 THEN "
       "SET x = 2; END CASE; RETURN x; END; SELECT f()",
       g::Dialect::MySql, {"CREATE", ""}},
      {"CREATE PROCEDURE p() BEGIN SELECT CASE WHEN 1 THEN 2 END; BEGIN SELECT 1; END; WHILE 0 DO SELECT 1; "
       "END WHILE; END; CALL p()",
       g::Dialect::MySql, {"CREATE", "CALL"}},
      {"CREATE TRIGGER t AFTER INSERT ON a BEGIN DELETE FROM b; END; SELECT 1", g::Dialect::Sqlite, {"CREATE", ""}},
      {"CREATE EXTENSION e; BEGIN; COMMIT", g::Dialect::PostgreSql, {"CREATE", "BEGIN", "COMMIT"}},
      {"CREATE DEFINER = `u`@`%` PROCEDURE p() BEGIN SELECT 1; END; CALL p()", g::Dialect::MySql, {"CREATE", "CALL"}},
      // A block standing as a statement holds its statements, nested blocks among them; GO ends a T-SQL batch.
      {"BEGIN NOT ATOMIC DELETE FROM b; BEGIN NOT ATOMIC SELECT 1; END; END; SELECT 1", g::Dialect::MySql,
       {"BEGIN", ""}},
      {"begin not atomic lbl: begin select 1; end lbl; end", g::Dialect::MySql, {"BEGIN"}},
      {"BEGIN NOT DEFERRABLE; SELECT 1; END", g::Dialect::PostgreSql, {"BEGIN", "", "END"}},
      {"CREATE PROCEDURE p AS BEGIN SELECT 1 END\nGO\nEXEC p\n go 2 -- twice\nSELECT 1 AS go", g::Dialect::MsSql,
       {"CREATE", "EXEC", ""}},
      {"CREATE PROCEDURE p AS BEGIN SELECT 1\nGO\nDELETE FROM b\nGO\nEND", g::Dialect::MsSql, {"CREATE", "", "END"}},
      // A block that never closes, or a BEGIN in what makes another object, is no block.
      {"CREATE PROCEDURE p AS BEGIN TRAN; SELECT 1", g::Dialect::Generic, {"CREATE", ""}},
      {"CREATE SCHEMA event AUTHORIZATION begin; SELECT 1; END", g::Dialect::PostgreSql, {"CREATE", "", "END"}},
      {"CREATE TRIGGER t BEFORE INSERT ON a FOR EACH ROW EXECUTE FUNCTION begin(); DELETE FROM a; END",
       g::Dialect::PostgreSql, {"CREATE", "", "END"}},
      {"CREATE TRIGGER t BEFORE INSERT ON a FOR EACH ROW EXECUTE FUNCTION s.begin; DELETE FROM a; END",
       g::Dialect::PostgreSql, {"CREATE", "", "END"}},
      {"BEGIN NOT ATOMIC SELECT 1; SELECT 2", g::Dialect::MySql, {"BEGIN", ""}},
  };
  for (const auto& c : cases) {
    auto r = g::parse_statements(c.sql, c.d);
    ASSERT_TRUE(r) << c.sql << ": " << r.error().message;
    std::vector<std::string> keywords;
    for (const auto& st : *r) keywords.push_back(st.as<g::OtherStatement>() ? st.as<g::OtherStatement>()->keyword : "");
    EXPECT_EQ(keywords, c.keywords) << c.sql;
  }
}

// A ';' the reader is told ends a client batch ends any block open before it; another ';' does not.
TEST(Rejections, ABatchEndClosesEveryBlock) {
  const std::string sql = "CREATE PROCEDURE p AS BEGIN SELECT 1\n;\nDELETE FROM b\n;\nEND";
  // Batch ends are given as byte offsets of the ';' itself, counted from 0: here 37 and 53.
  const std::uint32_t first = static_cast<std::uint32_t>(sql.find(';')), second = static_cast<std::uint32_t>(sql.rfind(';'));
  const auto keywords = [&](std::vector<std::uint32_t> ends) {
    g::ParseOptions o;
    o.batch_ends = ends;
    auto r = g::parse_statements(sql, g::Dialect::Generic, o);
    EXPECT_TRUE(r) << r.error().message;
    std::vector<std::string> out;
    for (const auto& st : *r) out.push_back(st.as<g::OtherStatement>() ? st.as<g::OtherStatement>()->keyword : "");
    return out;
  };
  EXPECT_EQ(keywords({}), (std::vector<std::string>{"CREATE"}));
  EXPECT_EQ(keywords({first, second}), (std::vector<std::string>{"CREATE", "", "END"}));
  // Marking only the second ';' gives the same split as marking both. The block would have to
  // reach past that batch end to find its END, so it counts as unclosed and the first ';' ends the
  // CREATE after all.
  EXPECT_EQ(keywords({second}), (std::vector<std::string>{"CREATE", "", "END"}));
}

// Nothing to parse is a success with an empty list, not an error, so code that takes the first
// statement has to check for emptiness as well as for failure.
TEST(Rejections, EmptyAndBlankTextsHaveNoStatements) {
  for (const char* sql : {"", "   ", ";", " ; ;; ", "-- only a comment", "/* c */"}) {
    auto r = g::parse_statements(sql, g::Dialect::Generic);
    ASSERT_TRUE(r) << sql;
    EXPECT_TRUE(r->empty()) << sql;
  }
}

std::string nested(std::size_t depth) {
  return "SELECT " + std::string(depth, '(') + "1" + std::string(depth, ')');
}

TEST(RecursionLimit, AThousandLevelsByDefault) {
  // A thousand written levels; the query and the innermost operand open two more, and the reader
  // allows four of its own.
  ASSERT_TRUE(g::parse_statements(nested(1000), g::Dialect::Generic));
  // The last depth that fits: 1002 parentheses and the two further levels make 1004, which is the
  // limit of 1000 plus the four allowed. One more parenthesis fails.
  ASSERT_TRUE(g::parse_statements(nested(1002), g::Dialect::Generic));
  auto deep = g::parse_statements(nested(1003), g::Dialect::Generic);
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error().kind, K::RecursionLimit);
  EXPECT_EQ(deep.error().message, "recursion limit exceeded");
  EXPECT_EQ(deep.error().to_string(), "sql parser error: recursion limit exceeded");
  EXPECT_EQ(deep.error().line, 1u);
  // Seven characters of "SELECT " and 1003 parentheses come before it.
  EXPECT_EQ(deep.error().column, 1011u);  // the innermost operand
  EXPECT_TRUE(g::parse_statements(nested(1003), g::Dialect::Generic, {.recursion_limit = 1001}));
  // The same sum holds for a small limit: 13 + 2 is 15, equal to 11 + 4, while 14 + 2 is 16 and is
  // refused.
  EXPECT_TRUE(g::parse_statements(nested(13), g::Dialect::Generic, {.recursion_limit = 11}));
  EXPECT_FALSE(g::parse_statements(nested(14), g::Dialect::Generic, {.recursion_limit = 11}));
}

TEST(RecursionLimit, CountsEveryKindOfNesting) {
  struct Shape {
    const char* head;
    const char* open;
    const char* close;
  };
  // The prefix operators have nothing to close. The blank in "- " is needed, since two minus signs
  // in a row would start a comment.
  const Shape shapes[] = {
      {"SELECT * FROM ", "(SELECT * FROM ", ") x"},
      {"SELECT ", "f(", ")"},
      {"SELECT ", "CASE WHEN 1 THEN ", " END"},
      {"SELECT ", "- ", ""},
      {"SELECT ", "NOT ", ""},
      {"SELECT ", "ARRAY[", "]"},
      {"SELECT 1 WHERE ", "EXISTS (SELECT 1 WHERE ", ")"},
      {"SELECT * FROM ", "(", ")"},
      {"SELECT ", "CAST(", " AS INT)"},
  };
  for (const Shape& s : shapes) {
    std::string sql = s.head;
    for (int i = 0; i < 3000; ++i) sql += s.open;
    sql += "t";
    for (int i = 0; i < 3000; ++i) sql += s.close;
    auto r = g::parse_statements(sql, g::Dialect::Generic);
    ASSERT_FALSE(r) << s.open;
    EXPECT_EQ(r.error().kind, K::RecursionLimit) << s.open << ": " << r.error().message;
    // The same shape some hundred levels deep (each costs at most three) parses, and prints.
    std::string shallow = s.head;
    // At three levels each, 300 repeats cost 900, which stays under the default limit.
    for (int i = 0; i < 300; ++i) shallow += s.open;
    shallow += "t";
    for (int i = 0; i < 300; ++i) shallow += s.close;
    auto within = g::parse_statements(shallow, g::Dialect::Generic);
    ASSERT_TRUE(within) << s.open << ": " << within.error().message;
    EXPECT_FALSE(g::to_sql(*within).empty());
  }
  std::string nested_type;
  // Types are read here through parse_data_type, so the limit is shown to hold for that entry
  // point as well as for whole statements.
  for (int i = 0; i < 1100; ++i) nested_type += "ARRAY<";
  nested_type += "INT";
  for (int i = 0; i < 1100; ++i) nested_type += ">";
  auto type = g::parse_data_type(nested_type, g::Dialect::Generic);
  ASSERT_FALSE(type);
  EXPECT_EQ(type.error().kind, K::RecursionLimit);
}

// Long flat chains are read in a loop, printed, walked, copied, compared and destroyed
// without running out of stack.
TEST(DeepInput, LongOperatorChainsStaySafe) {
  std::string sql = "SELECT a0";
  // Gives a0 OR a1 + a2 OR a3 and so on. Since + binds tighter than OR, no parentheses are needed
  // and the input is already in printed form, so it can be compared with the print directly. The
  // OR operators form a left-leaning chain 100000 deep.
  for (int i = 1; i < 200000; ++i) sql += (i % 2 ? " OR a" : " + a") + std::to_string(i);
  auto r = g::parse_statements(sql, g::Dialect::Generic);
  ASSERT_TRUE(r) << r.error().message;
  const std::string printed = g::to_sql(*r);
  EXPECT_EQ(printed, sql);
  struct Count : g::Visitor {
    std::size_t n = 0;
    g::WalkControl expression(const g::Expr&) override {
      ++n;
      return g::WalkControl::Continue;
    }
  } count;
  g::walk((*r)[0], count);
  // 200000 names and the 199999 operators joining them.
  EXPECT_EQ(count.n, 2u * 200000 - 1);
  auto copy = *r;
  EXPECT_TRUE(copy == *r);
}

TEST(DeepInput, LongSetOperationAndPostfixChainsStaySafe) {
  std::string unions = "SELECT 0";
  for (int i = 1; i < 20000; ++i) unions += " UNION ALL SELECT " + std::to_string(i);
  auto u = g::parse_statements(unions, g::Dialect::Generic);
  ASSERT_TRUE(u) << u.error().message;
  EXPECT_EQ(g::to_sql(*u), unions);
  // Counts expressions, not queries; each SELECT holds a single number, so the total equals the
  // number of SELECTs.
  struct Queries : g::Visitor {
    std::size_t selects = 0;
    g::WalkControl expression(const g::Expr&) override {
      ++selects;
      return g::WalkControl::Continue;
    }
  } walker;
  g::walk((*u)[0], walker);
  EXPECT_EQ(walker.selects, 20000u);
  std::string casts = "SELECT x";
  // Each cast wraps the one before it, so the tree is 100000 levels deep although the text has no
  // brackets and can be read in a loop.
  for (int i = 0; i < 100000; ++i) casts += "::INT";
  auto c = g::parse_statements(casts, g::Dialect::PostgreSql);
  ASSERT_TRUE(c) << c.error().message;
  EXPECT_EQ(g::to_sql(*c), casts);
  auto copy = *c;
  EXPECT_TRUE(copy == *c);
}

TEST(DeepInput, ArbitraryBytesNeverCrash) {
  // The seed is fixed, so each run tries the same texts and a failure can be repeated.
  std::mt19937 rng(12345);
  const std::string alphabet = "SELECT FROM WHERE ( ) [ ] { } , ; . ' \" ` $ @ : :: -> * + - / \\ \n # -- /* */ a 1 \xc3\xa9\xff\x00";
  for (int round = 0; round < 3000; ++round) {
    std::string sql;
    const int len = static_cast<int>(rng() % 60);
    for (int i = 0; i < len; ++i) {
      // About one byte in four is drawn from all 256 values, which brings in zero bytes and broken
      // UTF-8; the others come from pieces of SQL, so that some texts get beyond the tokenizer.
      if (rng() % 4 == 0) sql += static_cast<char>(rng() % 256);
      else sql += alphabet[rng() % alphabet.size()];
    }
    // Steps of three try dialects 0, 3, 6 and so on, which keeps the number of parses down.
    for (std::size_t d = 0; d < g::kDialectCount; d += 3) {
      auto r = g::parse_statements(sql, static_cast<g::Dialect>(d));
      // A refusal is a fine outcome here. An accepted text must print to something the same
      // dialect accepts again, but the two trees are not compared.
      if (r) {
        auto again = g::parse_statements(g::to_sql(*r), static_cast<g::Dialect>(d));
        EXPECT_TRUE(again) << "printed text of an accepted input does not parse: " << g::to_sql(*r);
      }
    }
  }
}

}  // namespace
