// Dialects: what a character means where dialects disagree, the tokens the equivalence
// scans read, and the engine-to-parser dialect tables.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/gsp/parser.hpp"
#include "engine/gsp/printer.hpp"
#include "engine/gsp/token.hpp"

namespace g = quorlane::gsp;
using quorlane::SqlDialect;
using D = g::Dialect;

namespace {

// The kind of the first select item's expression, by dialect.
std::string item_kind(const char* sql, D d) {
  auto r = g::parse_statements(sql, d);
  if (!r) return "error";
  const auto& sel = *(*r)[0].as<g::Query>()->body.as<g::Select>();
  const g::Expr& e = sel.projection.at(0).expr;
  if (const auto* v = e.as<g::Value>()) return v->kind == g::ValueKind::String ? "string" : "value";
  if (const auto* id = e.as<g::Identifier>()) return std::string("name ") + (id->ident.quote ? id->ident.quote : '-');
  if (e.as<g::CompoundIdentifier>()) return "dotted name";
  if (e.as<g::ArrayLiteral>()) return "array";
  if (e.as<g::JsonAccess>()) return "path";
  if (e.as<g::BinaryOp>()) return "operator";
  if (e.as<g::FunctionCall>()) return "call";
  if (const auto* c = e.as<g::Cast>()) return c->kind == g::CastKind::TryCast ? "try cast" : "cast";
  return "other";
}

struct Lexing {
  const char* sql;
  D dialect;
  const char* kind;
};

const Lexing kLexing[] = {
    {"SELECT \"x\"", D::Generic, "name \""},
    {"SELECT \"x\"", D::PostgreSql, "name \""},
    {"SELECT \"x\"", D::BigQuery, "string"},
    {"SELECT \"x\"", D::MySql, "string"},
    {"SELECT \"x\"", D::Hive, "string"},
    {"SELECT \"x\"", D::Databricks, "string"},
    {"SELECT \"x\"", D::Snowflake, "name \""},
    {"SELECT `x`", D::MySql, "name `"},
    {"SELECT `x`", D::BigQuery, "name `"},
    {"SELECT `x`", D::PostgreSql, "error"},
    {"SELECT [x]", D::MsSql, "name ["},
    {"SELECT [x]", D::Sqlite, "name ["},
    {"SELECT [x]", D::Generic, "array"},
    {"SELECT [x]", D::DuckDb, "array"},
    {"SELECT 'a\\'b'", D::MySql, "string"},
    {"SELECT 'a\\'b'", D::PostgreSql, "error"},
    {"SELECT 1 # comment", D::MySql, "value"},
    {"SELECT 1 # comment", D::PostgreSql, "operator"},
    {"SELECT a // comment", D::Snowflake, "name -"},
    {"SELECT a // comment", D::Generic, "error"},
    {"SELECT $$x$$", D::PostgreSql, "string"},
    {"SELECT $$x$$", D::MySql, "error"},
    {"SELECT $1", D::PostgreSql, "value"},
    {"SELECT @v", D::MySql, "value"},
    {"SELECT @v", D::MsSql, "value"},
    {"SELECT a:b", D::Snowflake, "path"},
    {"SELECT a:b", D::Databricks, "path"},
    {"SELECT a:b", D::Generic, "error"},
    {"SELECT r'\\d'", D::BigQuery, "string"},
    {"SELECT r'\\d'", D::Generic, "error"},
    {"SELECT a DIV b", D::MySql, "operator"},
    {"SELECT a DIV b", D::PostgreSql, "error"},
    {"SELECT a // b", D::DuckDb, "operator"},
    {"SELECT a // b", D::PostgreSql, "error"},
    {"SELECT a // b", D::Snowflake, "name -"},
    {"SELECT a->'k'", D::PostgreSql, "operator"},
    {"SELECT '''x'''", D::BigQuery, "string"},
    {"SELECT a :> BIGINT", D::SingleStore, "cast"},
    {"SELECT a!:>DATE", D::SingleStore, "try cast"},
    {"SELECT a :> BIGINT", D::MySql, "error"},
    {"SELECT a :> BIGINT", D::Generic, "error"},
};

TEST(DialectLexing, ConflictingCharactersFollowTheDialect) {
  for (const Lexing& c : kLexing)
    EXPECT_EQ(item_kind(c.sql, c.dialect), c.kind) << c.sql << " under " << g::dialect_name(c.dialect);
}

TEST(DialectLexing, QuotedValuesAreResolved) {
  auto r = g::parse_statements("SELECT 'it''s', \"a\"\"b\", 'x\\ty'", D::MySql);
  ASSERT_TRUE(r);
  const auto& items = (*r)[0].as<g::Query>()->body.as<g::Select>()->projection;
  EXPECT_EQ(items[0].expr.as<g::Value>()->unquoted(), "it's");
  EXPECT_EQ(items[1].expr.as<g::Value>()->unquoted(), "a\"b");
  EXPECT_EQ(items[2].expr.as<g::Value>()->unquoted(), "x\ty");
  auto pg = g::parse_statements(R"(SELECT "a""b", E'x\ty')", D::PostgreSql);
  ASSERT_TRUE(pg);
  const auto& p = (*pg)[0].as<g::Query>()->body.as<g::Select>()->projection;
  EXPECT_EQ(p[0].expr.as<g::Identifier>()->ident.value, "a\"b");
  EXPECT_EQ(p[1].expr.as<g::Value>()->unquoted(), "x\ty");
}

// Escape and Unicode strings hold what PostgreSQL reads from them (each value as the server gives it back).
TEST(DialectLexing, EscapedStringsResolveAsTheServerReadsThem) {
  struct Case {
    const char* literal;
    std::string value;
  };
  const Case cases[] = {
      {R"(E'\x63ustomers')", "customers"}, {R"(E'\x414')", "A4"},     {R"(E'\xg')", "xg"},
      {R"(E'\143')", "c"},                 {R"(E'\1014')", "A4"},     {R"(E'\1a')", "\x01" "a"},
      {R"(E'\u0063')", "c"},               {R"(E'\U00000063')", "c"}, {R"(E'\u00e9')", "\xC3\xA9"},
      {R"(E'\q')", "q"},                   {R"(E'a''b\'c')", "a'b'c"}, {R"(E'\b\f\n\r\t')", "\b\f\n\r\t"},
      {R"(U&'\0063')", "c"},               {R"(U&'\+000063')", "c"},  {R"(U&'\\')", "\\"},
      {R"(U&'it''s')", "it's"},
  };
  for (const Case& c : cases) {
    auto r = g::parse_statements(std::string("SELECT ") + c.literal, D::PostgreSql);
    ASSERT_TRUE(r) << c.literal;
    EXPECT_EQ((*r)[0].as<g::Query>()->body.as<g::Select>()->projection[0].expr.as<g::Value>()->unquoted(), c.value)
        << c.literal;
  }
}

TEST(DialectLexing, ClientCommandLinesAreComments) {
  // pg_dump writes \restrict and \unrestrict around its output.
  auto r = g::parse_statements("\\restrict abc\nSELECT 1;\n  \\unrestrict abc\n", D::PostgreSql);
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(g::to_sql(*r), "SELECT 1");
  EXPECT_FALSE(g::parse_statements("SELECT 1 \\x", D::PostgreSql));
  EXPECT_FALSE(g::parse_statements("\\restrict abc\nSELECT 1", D::MySql));
}

TEST(DialectLexing, ExecutableCommentsOpenWhereTheEngineRunsThem) {
  using O = std::optional<std::string>;
  EXPECT_EQ(g::open_executable_comments("SELECT 1 /*!, 2 */ /* c */", D::MySql), O("SELECT 1  , 2   /* c */"));
  EXPECT_EQ(g::open_executable_comments("SELECT 1; /*!50000 DELETE FROM t*/", D::MySql), O("SELECT 1;   DELETE FROM t "));
  EXPECT_EQ(g::open_executable_comments("/*M!100000 SELECT 1*/", D::MySql), O("  SELECT 1 "));
  // Strings and other comments keep what they hold; other dialects have no such comments.
  EXPECT_EQ(g::open_executable_comments("SELECT '/*!x*/' /* /*! */", D::MySql), std::nullopt);
  EXPECT_EQ(g::open_executable_comments("SELECT 1 /*!, 2 */", D::PostgreSql), std::nullopt);
  EXPECT_EQ(g::open_executable_comments("SELECT 1 /*!, 2", D::MySql), std::nullopt);
}

// A version of five or six digits decides whether the comment runs on the dialect's release; fewer
// digits are no version and stay as code. An unmarked comment numbered for a MySQL release MariaDB
// does not follow is skipped; the /*M! form runs it.
TEST(DialectLexing, NumberedExecutableCommentsRunUpToTheRelease) {
  const std::pair<const char*, std::optional<std::string>> kCases[] = {
      {"SELECT 1 /*!100000 , 2 */", "SELECT 1   , 2  "},
      {"SELECT 1 /*!101100 , 2 */", "SELECT 1   , 2  "},
      {"SELECT 1 /*!0500000 , 2 */", "SELECT 1  0 , 2  "},
      {"SELECT 1 /*!1234 , 2 */", "SELECT 1  1234 , 2  "},
      {"SELECT 1 /*!50699 , 2 */", "SELECT 1   , 2  "},
      {"SELECT 1 /*M!50700 , 2 */", "SELECT 1   , 2  "},
      {"SELECT 1 /*!50700 , 2 */", std::nullopt},
      {"SELECT 1 /*!99999 , 2 */", std::nullopt},
      {"SELECT 1 /*!101200 , 2 */", std::nullopt},
      {"SELECT 1 /*M!110000 , 2 */", std::nullopt},
      {"SELECT 1 /*!1234567 , 2 */", std::nullopt},
      {"SELECT 1 /*!999999 , 2 */ /*!, 3 */", "SELECT 1 /*!999999 , 2 */  , 3  "},
  };
  for (const auto& [sql, opened] : kCases) EXPECT_EQ(g::open_executable_comments(sql, D::MySql), opened) << sql;
}

// @v := e takes all that follows as the value, wherever an expression stands, in the dialect that
// has it; elsewhere := is no operator.
TEST(DialectReading, VariableAssignmentWhereTheDialectHasIt) {
  const std::pair<const char*, const char*> kCases[] = {
      {"SELECT @x := a + 1 FROM t", "@x := a + 1"},
      {"SELECT md5(@x := a) FROM t", "md5(@x := a)"},
      {"SELECT a OR @x := b AND c FROM t", "a OR @x := b AND c"},
      {"SELECT (@x := a) + 1 FROM t", "(@x := a) + 1"},
      {"SELECT @x := @y := (SELECT max(a) FROM t)", "@x := @y := (SELECT max(a) FROM t)"},
  };
  for (const auto& [sql, item] : kCases) {
    auto r = g::parse_statements(sql, D::MySql);
    ASSERT_TRUE(r) << sql << ": " << r.error().message;
    const auto& sel = *(*r)[0].as<g::Query>()->body.as<g::Select>();
    EXPECT_EQ(g::to_sql(sel.projection.at(0).expr), item) << sql;
    auto again = g::parse_statements(g::to_sql(*r), D::MySql);
    ASSERT_TRUE(again) << sql;
    EXPECT_EQ(g::to_sql(*again), g::to_sql(*r)) << sql;
  }
  for (D d : {D::Generic, D::PostgreSql, D::DuckDb, D::SingleStore})
    EXPECT_FALSE(g::parse_statements("SELECT @x := a FROM t", d)) << g::dialect_name(d);
}

// LOCK IN SHARE MODE ends a query as its row lock, after a table with or without an alias, in a
// subquery too, in the dialect that has it; elsewhere LOCK is read as an alias and IN fails.
TEST(DialectReading, ShareModeLockWhereTheDialectHasIt) {
  const std::pair<const char*, std::size_t> kCases[] = {
      {"SELECT * FROM t LOCK IN SHARE MODE", 1},
      {"SELECT a FROM t x WHERE a = 1 LOCK IN SHARE MODE", 1},
      {"SELECT a FROM t ORDER BY a LIMIT 2 lock in share mode", 1},
      {"SELECT a FROM t WHERE a IN (SELECT b FROM u LOCK IN SHARE MODE)", 0},
  };
  for (const auto& [sql, locks] : kCases) {
    auto r = g::parse_statements(sql, D::MySql);
    ASSERT_TRUE(r) << sql << ": " << r.error().message;
    const auto& q = *(*r)[0].as<g::Query>();
    ASSERT_EQ(q.locks.size(), locks) << sql;
    if (locks) {
      EXPECT_EQ(q.locks[0].text, std::string(sql).substr(std::string(sql).size() - 18)) << sql;
    }
    auto again = g::parse_statements(g::to_sql(*r), D::MySql);
    ASSERT_TRUE(again) << sql;
    EXPECT_EQ(g::to_sql(*again), g::to_sql(*r)) << sql;
  }
  for (D d : {D::Generic, D::PostgreSql, D::DuckDb})
    EXPECT_FALSE(g::parse_statements("SELECT * FROM t LOCK IN SHARE MODE", d)) << g::dialect_name(d);
}

// The clauses MariaDB takes after a query's others: INTO variables after FROM, LIMIT or a lock, and a
// bound on the rows examined, with a LIMIT or alone; printed where every such engine reads them.
TEST(DialectReading, TrailingIntoAndRowsExaminedWhereTheDialectHasThem) {
  const std::pair<const char*, const char*> kCases[] = {
      {"SELECT a, b FROM t INTO @x, @y", "SELECT a, b INTO @x, @y FROM t"},
      {"SELECT a FROM t WHERE a > 1 ORDER BY a LIMIT 1 INTO @x", "SELECT a INTO @x FROM t WHERE a > 1 ORDER BY a LIMIT 1"},
      {"SELECT a FROM t LIMIT 1 INTO @x FOR UPDATE", "SELECT a INTO @x FROM t LIMIT 1 FOR UPDATE"},
      {"SELECT a FROM t LIMIT 5 ROWS EXAMINED 100", "SELECT a FROM t LIMIT 5 ROWS EXAMINED 100"},
      {"SELECT a FROM t LIMIT 2, 5 ROWS EXAMINED 10", "SELECT a FROM t LIMIT 2, 5 ROWS EXAMINED 10"},
      {"SELECT a FROM t LIMIT ROWS EXAMINED 100", "SELECT a FROM t LIMIT ROWS EXAMINED 100"},
  };
  for (const auto& [sql, printed] : kCases) {
    auto r = g::parse_statements(sql, D::MySql);
    ASSERT_TRUE(r) << sql << ": " << r.error().message;
    EXPECT_EQ(g::to_sql(*r), printed) << sql;
    auto again = g::parse_statements(g::to_sql(*r), D::MySql);
    ASSERT_TRUE(again) << sql;
    EXPECT_EQ(g::to_sql(*again), printed) << sql;
  }
  // Nor is an INTO after a set operation a plain SELECT's, nor a table's name a variable.
  for (const char* sql : {"SELECT a FROM t UNION SELECT b FROM u INTO @x", "SELECT a FROM t INTO x"})
    EXPECT_FALSE(g::parse_statements(sql, D::MySql)) << sql;
  for (D d : {D::Generic, D::PostgreSql, D::DuckDb, D::Sqlite})
    for (const char* sql : {"SELECT a FROM t INTO @x", "SELECT a FROM t LIMIT 5 ROWS EXAMINED 100"})
      EXPECT_FALSE(g::parse_statements(sql, d)) << g::dialect_name(d) << ": " << sql;
}

TEST(DialectLexing, ColonGtCastsBindLikeDoubleColon) {
  // The cast binds tighter than arithmetic and chains left to right; quoted text stays opaque.
  auto r = g::parse_statements("SELECT a + b :> BIGINT :> TEXT, ':>', `x:>y` FROM t WHERE c !:> DATE > '2024-01-01'",
                               D::SingleStore);
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(g::to_sql(*r),
            "SELECT a + CAST(CAST(b AS BIGINT) AS TEXT), ':>', `x:>y` FROM t WHERE TRY_CAST(c AS DATE) > '2024-01-01'");
}

// || is OR, with OR's precedence, where the engine's default mode reads it so (MySQL's); it joins
// texts, binding tighter than a comparison, elsewhere.
TEST(DialectReading, DoublePipeIsOrWhereTheEngineReadsItSo) {
  const struct {
    D dialect;
    const char* printed;
  } rows[] = {
      {D::MySql, "a = 1 OR b AND c"},
      {D::PostgreSql, "a = 1 || b AND c"},
      {D::Generic, "a = 1 || b AND c"},
      {D::SingleStore, "a = 1 || b AND c"},
  };
  for (const auto& row : rows) {
    auto e = g::parse_expression("a = 1 || b AND c", row.dialect);
    ASSERT_TRUE(e) << g::dialect_name(row.dialect);
    EXPECT_EQ(g::to_sql(*e), row.printed) << g::dialect_name(row.dialect);
    const auto* top = e->as<g::BinaryOp>();
    ASSERT_TRUE(top) << g::dialect_name(row.dialect);
    // OR is the loosest: AND binds b and c first. As a text operator || sits inside a = (1 || b).
    EXPECT_EQ(top->op, row.dialect == D::MySql ? g::BinaryOperator::Or : g::BinaryOperator::And)
        << g::dialect_name(row.dialect);
  }
}

// A query that starts with FROM: DuckDB reads it as the SELECT it stands for (every column where
// it names none), wherever a query stands; a dialect without the form refuses it.
TEST(DialectReading, FromFirstQueriesWhereTheDialectHasThem) {
  const std::pair<const char*, const char*> kCases[] = {
      {"FROM orders", "SELECT * FROM orders"},
      {"FROM orders SELECT id", "SELECT id FROM orders"},
      {"FROM orders o JOIN c ON c.id = o.cid SELECT o.id, c.name WHERE o.id > 1 ORDER BY 1",
       "SELECT o.id, c.name FROM orders o JOIN c ON c.id = o.cid WHERE o.id > 1 ORDER BY 1"},
      {"FROM orders SELECT status, count(*) GROUP BY status HAVING count(*) > 1",
       "SELECT status, count(*) FROM orders GROUP BY status HAVING count(*) > 1"},
      {"FROM orders WHERE id > 1 LIMIT 3", "SELECT * FROM orders WHERE id > 1 LIMIT 3"},
      {"SELECT * FROM (FROM orders) s", "SELECT * FROM (SELECT * FROM orders) s"},
      {"WITH w AS (FROM orders) FROM w SELECT id", "WITH w AS (SELECT * FROM orders) SELECT id FROM w"},
      {"FROM a UNION ALL FROM b", "SELECT * FROM a UNION ALL SELECT * FROM b"},
      {"SELECT id FROM t WHERE id IN (FROM u SELECT id)", "SELECT id FROM t WHERE id IN (SELECT id FROM u)"},
  };
  for (const auto& [from_first, select] : kCases) {
    auto a = g::parse_statements(from_first, D::DuckDb);
    auto b = g::parse_statements(select, D::DuckDb);
    ASSERT_TRUE(a) << from_first << ": " << a.error().message;
    ASSERT_TRUE(b) << select;
    EXPECT_EQ(g::to_sql(*a), g::to_sql(*b)) << from_first;
    EXPECT_FALSE(g::parse_statements(from_first, D::PostgreSql).has_value() &&
                 g::to_sql(*g::parse_statements(from_first, D::PostgreSql)) == g::to_sql(*b))
        << from_first;
  }
}

TEST(Tokens, KindsTextsAndKeywords) {
  auto toks = g::tokenize("SELECT \"Q\", 'v', a.b, (x + 1) -- c", D::Generic, {.keep_trivia = true});
  ASSERT_TRUE(toks);
  std::vector<std::string> seen;
  for (const g::Token& t : *toks) {
    switch (t.kind) {
      case g::TokenKind::Whitespace: continue;
      case g::TokenKind::Comment: seen.push_back("comment"); break;
      case g::TokenKind::Word:
        seen.push_back(std::string(t.text) + (t.keyword != g::Keyword::None ? "/kw" : "") + (t.quote ? "/quoted" : ""));
        break;
      case g::TokenKind::String: seen.push_back("string " + std::string(t.text)); break;
      case g::TokenKind::Eof: seen.push_back("eof"); break;
      default: seen.push_back(std::string(t.text)); break;
    }
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"SELECT/kw", "\"Q\"/quoted", ",", "string 'v'", ",", "a", ".", "b", ",", "(",
                                            "x", "+", "1", ")", "comment", "eof"}));
  EXPECT_EQ((*toks)[0].line, 1u);
  EXPECT_EQ((*toks)[0].column, 1u);
}

TEST(Tokens, PositionsCountCharactersAndLines) {
  auto toks = g::tokenize("SELECT 'é',\n  ü", D::Generic);
  ASSERT_TRUE(toks);
  ASSERT_EQ(toks->size(), 5u);
  EXPECT_EQ((*toks)[2].column, 11u);  // the comma after a two-byte character
  EXPECT_EQ((*toks)[3].line, 2u);
  EXPECT_EQ((*toks)[3].column, 3u);
  EXPECT_EQ((*toks)[3].text, "ü");
}

// Runs of white space and of word characters, across line breaks and other control spaces,
// and words holding non-ASCII letters: each token starts where it was written.
TEST(Tokens, PositionsAfterRunsOfSpaceAndWords) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"a\tb\r\n  c\f\vd", {"a@1:1", "b@1:3", "c@2:3", "d@2:6", "@2:7"}},
      {"x_1$ab.\xC3\xB1y zz", {"x_1$ab@1:1", ".@1:7", "\xC3\xB1y@1:8", "zz@1:11", "@1:13"}},
      {"SELECT\n\n\tabc\n", {"SELECT@1:1", "abc@3:2", "@4:1"}},
      {"a\xC3\xA9" "b1 \n\n", {"a\xC3\xA9" "b1@1:1", "@3:1"}},
  };
  for (const auto& [sql, want] : cases) {
    auto toks = g::tokenize(sql, D::Generic);
    ASSERT_TRUE(toks) << sql;
    std::vector<std::string> seen;
    for (const g::Token& t : *toks)
      seen.push_back(std::string(t.text) + "@" + std::to_string(t.line) + ":" + std::to_string(t.column));
    EXPECT_EQ(seen, want) << sql;
  }
}

TEST(Tokens, DoubleQuotedStringsAreTheirOwnKind) {
  auto toks = g::tokenize("'a' \"b\"", D::BigQuery);
  ASSERT_TRUE(toks);
  EXPECT_EQ((*toks)[0].string_kind, g::StringKind::SingleQuoted);
  EXPECT_EQ((*toks)[1].string_kind, g::StringKind::DoubleQuoted);
}

struct TableRow {
  SqlDialect engine;
  D queries, equivalence, ddl, migration;
};

// The rows where the four tables disagree, and one plain row per family.
const TableRow kTables[] = {
    {SqlDialect::Generic, D::Generic, D::Generic, D::Generic, D::Generic},
    {SqlDialect::Postgres, D::PostgreSql, D::PostgreSql, D::PostgreSql, D::PostgreSql},
    {SqlDialect::Materialize, D::Generic, D::Generic, D::Generic, D::PostgreSql},
    {SqlDialect::Databricks, D::Databricks, D::Generic, D::Databricks, D::Hive},
    {SqlDialect::ClickHouse, D::Generic, D::Generic, D::ClickHouse, D::ClickHouse},
    {SqlDialect::SingleStore, D::SingleStore, D::SingleStore, D::SingleStore, D::Generic},
    {SqlDialect::Fabric, D::Generic, D::Generic, D::MsSql, D::MsSql},
    {SqlDialect::TSql, D::Generic, D::MsSql, D::MsSql, D::MsSql},
    {SqlDialect::Spark, D::Hive, D::Hive, D::Hive, D::Hive},
    {SqlDialect::TiDb, D::MySql, D::MySql, D::MySql, D::MySql},
    {SqlDialect::Trino, D::Generic, D::Generic, D::Generic, D::Generic},
    {SqlDialect::Sqlite, D::Sqlite, D::Sqlite, D::Sqlite, D::Sqlite},
};

TEST(DialectTables, EachUseHasItsOwnTable) {
  for (const TableRow& r : kTables) {
    EXPECT_EQ(g::dialect_for_queries(r.engine), r.queries) << quorlane::sql_dialect_name(r.engine);
    EXPECT_EQ(g::dialect_for_equivalence(r.engine), r.equivalence) << quorlane::sql_dialect_name(r.engine);
    EXPECT_EQ(g::dialect_for_ddl(r.engine), r.ddl) << quorlane::sql_dialect_name(r.engine);
    EXPECT_EQ(g::dialect_for_migration(r.engine), r.migration) << quorlane::sql_dialect_name(r.engine);
  }
}

TEST(DialectTables, FallbackChainKeepsTheFirstSuccess) {
  const D mysql_then_pg[] = {D::MySql, D::PostgreSql};
  auto second = g::parse_first_of("SELECT $1", mysql_then_pg);
  ASSERT_TRUE(second);
  EXPECT_EQ((*second)[0].as<g::Query>()->body.as<g::Select>()->projection[0].expr.as<g::Value>()->kind,
            g::ValueKind::Placeholder);
  // A backslash escape reads under none of the chain's three dialects: the last error stands.
  auto none = g::parse_first_of("SELECT 'a\\'b'", g::kAnyDialectChain);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().kind, g::ParseError::Kind::Tokenize);
}

}  // namespace

// Every keyword is found under any ASCII letter case, and words that only resemble one are
// found only when they are keywords themselves.
TEST(GspKeywords, EveryWordFindsItsKeyword) {
  const g::Keyword all[] = {
#define QL_KW(name, word, t, c) g::Keyword::name,
#include "engine/gsp/keywords.def"
#undef QL_KW
  };
  std::map<std::string, g::Keyword, std::less<>> by_word;
  for (const g::Keyword k : all) by_word.emplace(g::keyword_text(k), k);
  const auto expected = [&](std::string w) {
    for (char& c : w)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    const auto it = by_word.find(w);
    return it == by_word.end() ? g::Keyword::None : it->second;
  };
  for (const g::Keyword k : all) {
    const std::string word(g::keyword_text(k));
    SCOPED_TRACE(word);
    std::string lower = word, mixed = word;
    for (std::size_t i = 0; i < word.size(); ++i) {
      if (word[i] >= 'A' && word[i] <= 'Z') lower[i] = static_cast<char>(word[i] + 32);
      if (i % 2 == 1) mixed[i] = lower[i];
    }
    EXPECT_EQ(g::keyword_of(word), k);
    EXPECT_EQ(g::keyword_of(lower), k);
    EXPECT_EQ(g::keyword_of(mixed), k);
    for (const std::string& near : {word + "x", word.substr(1), word.substr(0, word.size() - 1), "_" + lower})
      EXPECT_EQ(g::keyword_of(near), expected(near)) << near;
  }
  for (const char* w : {"", "SELEC", "SELECTS", "S\xC3\x89LECT", "\xC5\xBF" "elect", "select_", "x",
                        "abcdefghijklmnopqrstuvwxyz"})
    EXPECT_EQ(g::keyword_of(w), g::Keyword::None) << w;
  EXPECT_EQ(g::keyword_of("sElEcT"), g::Keyword::SELECT);
}
