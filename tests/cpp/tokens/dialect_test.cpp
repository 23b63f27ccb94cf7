/*
 * Checks the settings that each SQL dialect gives to the tokenizer and the generator. Most cases
 * fetch a record with dialect_settings, run a short SQL text through its tokenizer and compare a
 * rendering of the tokens. Other tests read flags directly or compare whole GeneratorConfig
 * records, so that a field changed by accident shows up as well. The Dialect::get tests cover
 * ownership: the handles share one generator record, but each has tokenizer settings of its own
 * that it may change.
 */
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "sql/dialects/dialect.hpp"
#include "sql/dialects/tokenizer_settings.hpp"
#include "test_util.hpp"

namespace vernatic {
namespace {

using D = DialectType;
using testing::lex_render;

// Renders the tokens as Kind(text), separated by blanks. Comments do not appear in the result, so
// a case about comments shows what is left around them.
std::string lex_in(D d, std::string_view sql) { return lex_render(dialect_settings(d).tokenizer, sql); }

TEST(DialectTypeTest, DisplayNames) {
  const char* expected[] = {"generic",  "postgresql", "mysql",      "bigquery",    "snowflake",   "duckdb",
                            "sqlite",   "hive",       "spark",      "trino",       "presto",      "redshift",
                            "tsql",     "oracle",     "clickhouse", "databricks",  "athena",      "teradata",
                            "doris",    "starrocks",  "materialize", "risingwave", "singlestore", "cockroachdb",
                            "tidb",     "druid",      "solr",       "tableau",     "dune",        "fabric",
                            "drill",    "dremio",     "exasol",     "datafusion"};
  // Stops the test on a mismatch, because the loop below indexes expected up to kDialectCount.
  ASSERT_EQ(std::size(expected), kDialectCount);
  for (std::size_t i = 0; i < kDialectCount; ++i) {
    EXPECT_EQ(dialect_name(static_cast<D>(i)), expected[i]);
    // The enumerator value, the name table and kAllDialects have to keep the same order, since a
    // dialect is also stored as a byte. Inserting one in the middle would shift the byte of all
    // that follow.
    EXPECT_EQ(static_cast<std::size_t>(kAllDialects[i]), i);
  }
  EXPECT_EQ(dialect_name(static_cast<D>(12)), "tsql");
  // The formatter writes the lower-case display name and not the enumerator's spelling.
  EXPECT_EQ(fmt::format("Unsupported: {} is not supported in {}", "X", D::CockroachDB),
            "Unsupported: X is not supported in cockroachdb");
  EXPECT_EQ(dialect_name(static_cast<D>(23)), "cockroachdb");
  // The valid bytes are 0 to 33. The first one after them, 34, stands for no dialect in both
  // directions, so adding a dialect moves this value as well.
  EXPECT_EQ(dialect_from_byte(34), std::nullopt);
  EXPECT_EQ(dialect_from_byte(16), D::Athena);
  EXPECT_EQ(dialect_to_byte(std::nullopt), 34);
}

// One SQL text read under one dialect. Many texts recur under several dialects, because the point
// is where their readings part.
struct DialectCase {
  D dialect;
  const char* sql;
  // Holds token text after quotes and escapes are resolved, so 'a''b' appears as String(a'b).
  // Keywords keep the spelling of the input. A number suffix is shown as a type: Spark's 10L is
  // Number(10::BIGINT).
  const char* expected;
};

// Some cases depend on what follows a token. Spark reads 10L as a typed number only if the word
// ends there, so 10Lx becomes one identifier, while Snowflake splits 1abc into a number and a
// name. MySQL takes 0x41 as a hex string, but 0x4g, which has a character that is no hex digit, as
// an identifier; PostgreSQL has no such prefix and reads 0xFF as the number 0 and the name xFF.
TEST(DialectTokenizerTest, PerDialectCases) {
  const std::vector<DialectCase> cases = {
      // Keywords that dialects add or take away.
      {D::Generic, "QUALIFY", "Qualify(QUALIFY)"},
      {D::Trino, "QUALIFY", "Var(QUALIFY)"},
      {D::Presto, "qualify", "Var(qualify)"},
      {D::Dune, "QUALIFY", "Var(QUALIFY)"},
      {D::PostgreSQL, "EXEC", "Command(EXEC)"},
      {D::Generic, "EXEC", "Execute(EXEC)"},
      {D::MySQL, "a XOR b", "Var(a) Xor(XOR) Var(b)"},
      {D::Generic, "a XOR b", "Var(a) Var(XOR) Var(b)"},
      {D::Redshift, "SELECT a FROM t minus SELECT a FROM u",
       "Select(SELECT) Var(a) From(FROM) Var(t) Except(minus) Select(SELECT) Var(a) From(FROM) Var(u)"},
      {D::StarRocks, "LARGEINT", "Int128(LARGEINT)"},
      {D::Spark, "a DIV b", "Var(a) Div(DIV) Var(b)"},
      {D::Databricks, "MSCK REPAIR", "Command(MSCK) Command(REPAIR)"},
      {D::Hive, "a div b", "Var(a) Div(div) Var(b)"},
      {D::Snowflake, "a DIV b", "Var(a) Var(DIV) Var(b)"},
      {D::Athena, "a DIV b", "Var(a) Var(DIV) Var(b)"},
      {D::Teradata, "SEL a FROM t", "Select(SEL) Var(a) From(FROM) Var(t)"},
      {D::Teradata, "a EQ b NE c GE d GT e LE f LT g MOD 2",
       "Var(a) Eq(EQ) Var(b) Neq(NE) Var(c) Gte(GE) Var(d) Gt(GT) Var(e) Lte(LE) Var(f) Lt(LT) Var(g) Mod(MOD) "
       "Number(2)"},
      {D::Teradata, "UPD DEL INS LOCKING HELP COLLECT SAMPLE",
       "Update(UPD) Delete(DEL) Insert(INS) Lock(LOCKING) Command(HELP) Command(COLLECT) Sample(SAMPLE)"},
      {D::Teradata, "BYTEINT ST_GEOMETRY", "SmallInt(BYTEINT) Geometry(ST_GEOMETRY)"},
      // Identifier quotes and string quotes.
      {D::TSQL, "[order details]", "QuotedIdentifier(order details)"},
      {D::Fabric, "[a] \"b\"", "QuotedIdentifier(a) QuotedIdentifier(b)"},
      {D::Generic, "[order details]", "LBracket([) Order(order) Var(details) RBracket(])"},
      {D::SQLite, "[a] `b` \"c\"", "QuotedIdentifier(a) QuotedIdentifier(b) QuotedIdentifier(c)"},
      {D::Tableau, "[a]", "QuotedIdentifier(a)"},
      {D::Exasol, "[a]", "QuotedIdentifier(a)"},
      {D::MySQL, "\"a\" `b`", "String(a) QuotedIdentifier(b)"},
      {D::BigQuery, "SELECT \"a\"", "Select(SELECT) String(a)"},
      {D::StarRocks, "\"a\" `b`", "String(a) QuotedIdentifier(b)"},
      {D::Spark, "\"a\" `b`", "String(a) QuotedIdentifier(b)"},
      {D::Databricks, "\"a\" `b`", "String(a) QuotedIdentifier(b)"},
      {D::Hive, "\"a\" `b`", "String(a) QuotedIdentifier(b)"},
      {D::Snowflake, "\"a\"", "QuotedIdentifier(a)"},
      {D::Athena, "\"a\" `b`", "QuotedIdentifier(a) QuotedIdentifier(b)"},
      {D::PostgreSQL, "\"a\"", "QuotedIdentifier(a)"},
      {D::Teradata, "\"a\"", "QuotedIdentifier(a)"},
      {D::Redshift, "\"a\"", "QuotedIdentifier(a)"},
      {D::BigQuery, "'''x''' \"\"\"y\"\"\"", "TripleSingleQuotedString(x) TripleDoubleQuotedString(y)"},
      // Escapes.
      {D::BigQuery, "'It\\'s' 'It''s'", "String(It's) String(It's)"},
      {D::MySQL, "'It\\'s' 'a''b' '\\q'", "String(It's) String(a'b) String(q)"},
      {D::ClickHouse, "'it\\'s'", "String(it's)"},
      {D::Spark, "'it\\'s'", "String(it's)"},
      {D::Databricks, "'it\\'s'", "String(it's)"},
      {D::Hive, "'it\\'s'", "String(it's)"},
      // Athena: backslash escapes in its table and schema DDL only, statement by statement.
      {D::Athena, "'a\\b' 'it''s'", "String(a\\b) String(it's)"},
      {D::Athena, "ALTER TABLE t SET TBLPROPERTIES ('k'='it\\'s'); SELECT 'a\\b'",
       "Alter(ALTER) Table(TABLE) Var(t) Set(SET) Var(TBLPROPERTIES) LParen(() String(k) Eq(=) String(it's) "
       "RParen()) Semicolon(;) Select(SELECT) String(a\\b)"},
      {D::Athena, "CREATE EXTERNAL TABLE t COMMENT 'it\\'s'", "Create(CREATE) Var(EXTERNAL) Table(TABLE) Var(t) Comment(COMMENT) String(it's)"},
      {D::Athena, "CREATE TABLE t COMMENT 'it\\'s' AS SELECT 'a\\b'",
       "Create(CREATE) Table(TABLE) Var(t) Comment(COMMENT) String(it's) As(AS) Select(SELECT) String(a\\b)"},
      {D::Athena, "DESCRIBE 'it\\'s'; CREATE VIEW v AS SELECT 'a\\b'",
       "Describe(DESCRIBE) String(it's) Semicolon(;) Create(CREATE) View(VIEW) Var(v) As(AS) Select(SELECT) String(a\\b)"},
      // Snowflake and Redshift read backslash escapes; one without a meaning keeps its character.
      {D::Snowflake, "'a\\nb' 'It\\'s' 'C:\\\\x' '\\q'", "String(a\nb) String(It's) String(C:\\x) String(q)"},
      {D::Redshift, "'It\\'s' 'a\\\\b' '\\tx'", "String(It's) String(a\\b) String(\tx)"},
      {D::SingleStore, "'It\\'s' '\\q'", "String(It's) String(q)"},
      {D::TiDB, "'a\\\\b'", "String(a\\b)"},
      {D::PostgreSQL, "'a\\nb'", "String(a\\nb)"},
      {D::Spark, "r'a\\' x", "RawString(a\\) Var(x)"},
      {D::Databricks, "r'a\\' x", "RawString(a\\) Var(x)"},
      {D::Hive, "r'a\\'b'", "RawString(a'b)"},
      // Numbers.
      {D::Spark, "SELECT 10L, 2s, 1.5BD, 3y",
       "Select(SELECT) Number(10::BIGINT) Comma(,) Number(2::SMALLINT) Comma(,) Number(1.5::DECIMAL) Comma(,) "
       "Number(3::TINYINT)"},
      {D::Hive, "1D 2f", "Number(1::DOUBLE) Number(2::FLOAT)"},
      {D::Spark, "10Lx 1abc", "Identifier(10Lx) Identifier(1abc)"},
      {D::Snowflake, "1abc", "Number(1) Var(abc)"},
      {D::MySQL, "1st_col 2x 12 1.5", "Identifier(1st_col) Identifier(2x) Number(12) Number(1.5)"},
      {D::ClickHouse, "0xFF 1_000_000 1abc", "HexNumber(FF) Number(1000000) Identifier(1abc)"},
      {D::BigQuery, "SELECT 0xFF", "Select(SELECT) HexNumber(FF)"},
      {D::BigQuery, "b'ab'", "ByteString(ab)"},
      {D::Teradata, "0xFF 0xg", "HexString(FF) Number(0) Var(xg)"},
      // SQLite's 0x1F is an integer, its x'1F' a blob; MySQL's and T-SQL's 0x1F a binary string.
      {D::SQLite, "0x1F x'1F'", "HexNumber(1F) HexString(1F)"},
      {D::MySQL, "0x41 0x4g 0xZZ 0x 1", "HexString(41) Identifier(0x4g) Identifier(0xZZ) Identifier(0x) Number(1)"},
      {D::TiDB, "0x41", "HexString(41)"},
      {D::TSQL, "0x41", "HexString(41)"},
      {D::Fabric, "0xFF", "HexString(FF)"},
      {D::PostgreSQL, "0xFF", "Number(0) Var(xFF)"},
      {D::StarRocks, "0xFF", "Number(0) Var(xFF)"},
      {D::DuckDB, "1_000", "Number(1000)"},
      {D::Generic, "1_000", "Number(1_000)"},
      // Comments.
      {D::ClickHouse, "SELECT 1 # note", "Select(SELECT) Number(1)"},
      // ClickHouse has no // comment: the text is left to the parser, which refuses it.
      {D::ClickHouse, "SELECT 1 // note", "Select(SELECT) Number(1) Slash(/) Slash(/) Var(note)"},
      {D::ClickHouse, "SELECT 1 #! note", "Select(SELECT) Number(1)"},
      {D::BigQuery, "SELECT 1 # note", "Select(SELECT) Number(1)"},
      {D::BigQuery, "SELECT 1 // note", "Select(SELECT) Number(1)"},
      {D::BigQuery, "SELECT 1 -- note\n/* x */", "Select(SELECT) Number(1)"},
      {D::Snowflake, "x // note", "Var(x)"},
      {D::Generic, "SELECT 1 # note", "Select(SELECT) Number(1) Hash(#) Var(note)"},
      // MySQL's # comments: a # ends a word there, and // is no comment.
      {D::MySQL, "SELECT a# note\nFROM t", "Select(SELECT) Var(a) From(FROM) Var(t)"},
      {D::MySQL, "SELECT 4 // 2", "Select(SELECT) Number(4) Slash(/) Slash(/) Number(2)"},
      {D::SingleStore, "a # x", "Var(a)"},
      {D::Generic, "a#b", "Var(a#b)"},
      // Executable comments: their text is read as SQL.
      {D::MySQL, "SELECT /*!50000 1 + */ 1", "Select(SELECT) Number(1) Plus(+) Number(1)"},
      {D::MySQL, "SELECT /*!100100 a*/, /*!b */ c", "Select(SELECT) Var(a) Comma(,) Var(b) Var(c)"},
      {D::MySQL, "SELECT /*!50000 2*/*3", "Select(SELECT) Number(2) Star(*) Number(3)"},
      {D::MySQL, "SELECT 2 */ 3", "Select(SELECT) Number(2) Star(*) Slash(/) Number(3)"},
      {D::MySQL, "SELECT /*!50000 '*/' */ 1", "Select(SELECT) String(*/) Number(1)"},
      {D::MySQL, "SELECT /* !50000 x */ 1", "Select(SELECT) Number(1)"},
      {D::TiDB, "SELECT /*!1 */ 2", "Select(SELECT) Number(1) Number(2)"},
      {D::PostgreSQL, "SELECT /*!50000 x */ 1", "Select(SELECT) Number(1)"},
      // MariaDB, the engine of the mysql dialect, runs /*M! ... */ as well; MySQL's neighbours do not.
      {D::MySQL, "SELECT 1 /*M! + 1 */", "Select(SELECT) Number(1) Plus(+) Number(1)"},
      {D::MySQL, "SELECT 1 /*M!100100 + 1 */", "Select(SELECT) Number(1) Plus(+) Number(1)"},
      {D::TiDB, "SELECT 1 /*M! + 1 */", "Select(SELECT) Number(1)"},
      // A lone carriage return ends a line comment where the engine ends it there.
      {D::PostgreSQL, "SELECT 1 -- x\r+ 1", "Select(SELECT) Number(1) Plus(+) Number(1)"},
      {D::DuckDB, "SELECT 1 -- x\r+ 1", "Select(SELECT) Number(1) Plus(+) Number(1)"},
      {D::SQLite, "SELECT 1 -- x\r+ 1", "Select(SELECT) Number(1)"},
      {D::MySQL, "SELECT 1 -- x\r+ 1", "Select(SELECT) Number(1)"},
      // MySQL's -- is a comment only before a blank or a control character.
      {D::MySQL, "5 --1", "Number(5) Dash(-) Dash(-) Number(1)"},
      {D::MySQL, "5 ---1", "Number(5) Dash(-) Dash(-) Dash(-) Number(1)"},
      {D::MySQL, "5 --\t1", "Number(5)"},
      {D::MySQL, "5 --\x01" "1", "Number(5)"},
      {D::MySQL, "5 --\x7f" "1", "Number(5)"},
      {D::MySQL, "5 --", "Number(5)"},
      {D::SingleStore, "5 --1", "Number(5) Dash(-) Dash(-) Number(1)"},
      {D::PostgreSQL, "5 --1", "Number(5)"},
      // MySQL keeps the backslash of \% and \_: LIKE then sees an escaped wildcard.
      {D::MySQL, "'100\\%' 'a\\_b' '\\q'", "String(100\\%) String(a\\_b) String(q)"},
      {D::TiDB, "'100\\%'", "String(100\\%)"},
      {D::Snowflake, "'100\\%'", "String(100%)"},
      // Three double quotes open a name that starts with a double quote, or a MySQL string.
      {D::PostgreSQL, "\"\"\"a\" \"\"\"b\"\"\"", "QuotedIdentifier(\"a) QuotedIdentifier(\"b\")"},
      {D::Snowflake, "\"\"\"\"", "QuotedIdentifier(\")"},
      {D::MySQL, "\"\"\"a\"", "String(\"a)"},
      {D::Generic, "\"\"\"a\"\"\"", "TripleDoubleQuotedString(a)"},
      {D::Snowflake, "/* a /* b */ c */", "Var(c) Star(*) Slash(/)"},
      {D::MySQL, "/* a /* b */ c */", "Var(c) Star(*) Slash(/)"},
      {D::Spark, "/* a /* b */ c */ x", "Var(x)"},
      {D::PostgreSQL, "/* a /* b */ c */ x", "Var(x)"},
      {D::Teradata, "/* a /* b */ c */", "Var(c) Star(*) Slash(/)"},
      {D::StarRocks, "/* a /* b */ c */", "Var(c) Star(*) Slash(/)"},
      {D::Redshift, "/* one /* two */ SELECT 1", "Select(SELECT) Number(1)"},
      {D::SQLite, "SELECT 1 /* open", "Select(SELECT) Number(1)"},
      {D::SQLite, "/* a /* b */ c */", "Var(c) Star(*) Slash(/)"},
      {D::Solr, "/* a /* b */ c */ x", "Var(x)"},
      {D::Drill, "/* a /* b */ c */ x", "Var(x)"},
      // Variables and dollar strings.
      {D::ClickHouse, "$var", "Var($var)"},
      {D::PostgreSQL, "$fn$ a $fn$ $$ b $$", "DollarString(fn\\0 a ) DollarString( b )"},
      {D::Snowflake, "$$ b $$", "DollarString( b )"},
  };
  for (const auto& c : cases) {
    // The dialect and the SQL are added to the message, because all cases share this one
    // assertion.
    EXPECT_EQ(lex_in(c.dialect, c.sql), c.expected) << dialect_name(c.dialect) << ": " << c.sql;
  }
}

// The same text is fine for dialects that have the token; here it must end in an error and not be
// dropped or read as a name.
TEST(DialectTokenizerTest, TeradataHasNoPercentToken) {
  auto r = Tokenizer::tokenize(dialect_settings(D::Teradata).tokenizer, "a % b");
  // Guards the next line, since error() may be called only when there is no value.
  ASSERT_FALSE(r.has_value());
  // The % is the third character and the message says column 4, so the reported position is one
  // past it.
  EXPECT_EQ(r.error().to_string(), "Tokenization error at line 1, column 4: Unexpected character: '%'");
}

// After FORMAT CSV and a newline, the data becomes a single Var token, taken as it stands up to
// the blank line. The unpaired ' and " in it therefore open no string, and the newline between the
// two rows stays in the token. Normal reading resumes with SELECT.
TEST(DialectTokenizerTest, ClickHouseRawInsertData) {
  EXPECT_EQ(lex_in(D::ClickHouse, "INSERT INTO t FORMAT CSV\n1,'a\n2,\"b\n\nSELECT 1"),
            "Insert(INSERT) Into(INTO) Var(t) Format(FORMAT) Var(CSV) Var(1,'a\n2,\"b) Select(SELECT) Number(1)");
}

TEST(DialectTokenizerTest, EffectiveSettings) {
  for (D d : kAllDialects) {
    const auto& cfg = dialect_settings(d).tokenizer;
    // In these dialects a double quote opens a string, so it must be missing from the identifier
    // quotes. If it were in both sets, "a" would have two readings. The backtick, checked below,
    // is an identifier quote in all dialects.
    const bool backtick_only = d == D::MySQL || d == D::BigQuery || d == D::StarRocks || d == D::Spark ||
                               d == D::Databricks || d == D::Hive;
    EXPECT_EQ(cfg.identifiers.count(U'"'), backtick_only ? 0u : 1u) << dialect_name(d);
    EXPECT_EQ(cfg.identifiers.count(U'`'), 1u) << dialect_name(d);
    const bool brackets = d == D::TSQL || d == D::Fabric || d == D::SQLite || d == D::Tableau || d == D::Exasol;
    EXPECT_EQ(cfg.identifiers.count(U'['), brackets ? 1u : 0u) << dialect_name(d);
    const std::set<D> flat = {D::MySQL, D::Trino, D::Presto, D::Dune, D::Oracle, D::Doris, D::SingleStore, D::TiDB,
                              D::SQLite, D::Snowflake, D::Redshift, D::Athena, D::Teradata, D::StarRocks};
    EXPECT_EQ(cfg.nest_block_comments, flat.count(d) == 0) << dialect_name(d);
  }
  // Module builders give the same records as the catalogue.
  EXPECT_EQ(lex_render(spark::tokenizer_config(), "1L"), "Number(1::BIGINT)");
  // Pins the size of the table, so a single-character token added or lost for Teradata is noticed
  // even without a case of its own.
  EXPECT_EQ(teradata::tokenizer_config().single_char_tokens.size(), 26u);
  // Compared as a vector, so the order of the entries counts too.
  EXPECT_EQ(mysql::tokenizer_config().escape_drop_chars,
            (std::vector<char32_t>{U'0', U'b', U'n', U'r', U't', U'Z', U'%', U'_'}));
  EXPECT_EQ(bigquery::tokenizer_config().escape_chars, (std::vector<char32_t>{U'\'', U'\\'}));
  EXPECT_EQ(snowflake::tokenizer_config().quotes.count("$$"), 1u);
}

// A handle's generator settings are a shared pointer to one record, while its tokenizer settings
// are a copy.
TEST(DialectTest, GetSharesGeneratorSettingsAndCopiesTokenizerSettings) {
  Dialect a = Dialect::get(D::Snowflake);
  Dialect b = Dialect::get(D::Snowflake);
  EXPECT_EQ(a.generator_config.get(), b.generator_config.get());
  EXPECT_EQ(a.dialect_type, D::Snowflake);
  // Changes a alone. b was fetched before the change and shows that two handles do not share
  // keywords; c is fetched afterwards and shows that the record they are copied from was not
  // altered.
  a.tokenizer_config.keywords.insert("FOO", TokenType::Command);
  a.tokenizer_config.hash_comments = true;
  EXPECT_FALSE(b.tokenizer_config.keywords.contains("FOO"));
  Dialect c = Dialect::get(D::Snowflake);
  EXPECT_FALSE(c.tokenizer_config.keywords.contains("FOO"));
  EXPECT_FALSE(c.tokenizer_config.hash_comments);
  // Trino and Presto differ in nothing but the dialect field, yet each has a record of its own.
  EXPECT_NE(Dialect::get(D::Trino).generator_config.get(), Dialect::get(D::Presto).generator_config.get());
}

TEST(DialectTest, ConcurrentFirstUseBuildsOnce) {
  // One slot per thread, sized before the threads start. Each thread writes its own element and
  // the vector does not grow meanwhile, so no lock is needed.
  std::vector<const GeneratorConfig*> seen(16);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&, i] {
      // Keeps the bare address after the temporary Dialect is gone. The address is only compared,
      // never dereferenced.
      seen[i] = Dialect::get(D::Exasol).generator_config.get();
      auto r = Tokenizer::tokenize(Dialect::get(D::Exasol).tokenizer_config, "SELECT [a] FROM t");
      EXPECT_TRUE(r.has_value());
    });
  // The slots may be read only after all threads have joined.
  for (auto& t : threads) t.join();
  // Equal addresses mean that all sixteen threads got the same record; a second build would show
  // as a different pointer.
  for (auto* p : seen) EXPECT_EQ(p, seen[0]);
}

TEST(GeneratorConfigTest, GenericIsTheDefaultRecord) {
  const GeneratorConfig& g = *dialect_settings(D::Generic).generator;
  // Compares the whole record, so a changed default in GeneratorConfig reaches the generic dialect
  // without a change here, unless it is one of the fields pinned below.
  EXPECT_EQ(g, GeneratorConfig{});
  EXPECT_EQ(g.dialect, std::nullopt);
  EXPECT_EQ(g.indent, "  ");
  EXPECT_EQ(g.max_text_width, 80u);
  EXPECT_EQ(g.max_unsupported, 3u);
  EXPECT_EQ(g.unsupported_level, UnsupportedLevel::Warn);
  for (D d : kAllDialects) {
    const GeneratorConfig& c = *dialect_settings(d).generator;
    EXPECT_FALSE(c.pretty) << dialect_name(d);
    // The generic record names no dialect, as checked above, so the comparison with d would fail
    // for it.
    if (d == D::Generic) continue;
    EXPECT_EQ(c.dialect, d) << dialect_name(d);
  }
}

TEST(GeneratorConfigTest, DialectDifferences) {
  // Returns a copy, so the tests below can change fields without touching the shared record.
  auto g = [](D d) { return *dialect_settings(d).generator; };
  // Takes over the other record's dialect before comparing, so that any remaining difference lies
  // in a real setting.
  auto same_but_dialect = [&](D d, GeneratorConfig other) {
    GeneratorConfig c = g(d);
    c.dialect = other.dialect;
    return c == other;
  };
  EXPECT_TRUE(same_but_dialect(D::Trino, g(D::Presto)));
  GeneratorConfig athena = g(D::Athena);
  EXPECT_FALSE(athena.comment_property_equals);
  // Undoes the one setting in which Athena departs from the default. Once the dialect is cleared
  // as well, the record must equal the default, which proves that there is no second difference.
  athena.comment_property_equals = true;
  athena.dialect = std::nullopt;
  EXPECT_EQ(athena, GeneratorConfig{});
  // These dialects have no generator settings of their own: with the dialect field cleared,
  // nothing separates them from the default record.
  for (D d : {D::RisingWave, D::CockroachDB, D::Druid, D::Dune}) {
    GeneratorConfig c = g(d);
    c.dialect = std::nullopt;
    EXPECT_EQ(c, GeneratorConfig{}) << dialect_name(d);
  }
  // Start and end quotes are separate fields because T-SQL's brackets differ; for a backtick or a
  // double quote both are the same character.
  EXPECT_EQ(g(D::TSQL).identifier_quote_start, U'[');
  EXPECT_EQ(g(D::TSQL).identifier_quote_end, U']');
  EXPECT_EQ(g(D::MySQL).identifier_quote_start, U'`');
  EXPECT_EQ(g(D::Drill).identifier_quote_end, U'`');
  EXPECT_EQ(g(D::PostgreSQL).identifier_quote_start, U'"');
  for (D d : kAllDialects) {
    // Upper is the fallback, so a new dialect with another rule has to be named in this
    // expression.
    const auto expected = (d == D::BigQuery || d == D::ClickHouse || d == D::Drill) ? FunctionNameCase::AsWritten
                          : d == D::DataFusion                                   ? FunctionNameCase::Lower
                                                                                 : FunctionNameCase::Upper;
    EXPECT_EQ(g(d).function_name_case, expected) << dialect_name(d);
  }
  // The leading blank is part of the value, as it is for StarRocks below, so code that appends it
  // must not add another.
  EXPECT_EQ(g(D::Snowflake).insert_overwrite, " OVERWRITE INTO");
  EXPECT_EQ(g(D::StarRocks).insert_overwrite, " OVERWRITE");
  EXPECT_EQ(g(D::BigQuery).properties_keyword, "OPTIONS");
  EXPECT_EQ(g(D::Doris).properties_keyword, "PROPERTIES");
  // Here too the blank belongs to the value: the separator is a colon and a blank, whereas
  // SQLite's JSON separator below is a bare comma.
  EXPECT_EQ(g(D::Hive).struct_field_separator, ": ");
  EXPECT_EQ(g(D::Oracle).tablesample_keyword, "SAMPLE");
  EXPECT_EQ(g(D::PostgreSQL).tablesample_seed_keyword, "REPEATABLE");
  EXPECT_EQ(g(D::SQLite).json_key_value_separator, ",");
  EXPECT_FALSE(g(D::TSQL).cte_recursive_keyword);
  EXPECT_TRUE(g(D::TSQL).parameter_default_equals);
  EXPECT_FALSE(g(D::TSQL).computed_column_keeps_type);
  EXPECT_TRUE(g(D::Exasol).window_frame_lowercase);
  EXPECT_TRUE(g(D::PostgreSQL).frame_bound_alternate_form);
  EXPECT_TRUE(g(D::PostgreSQL).table_constraint_flag);
  EXPECT_FALSE(g(D::DuckDB).aggregate_distinct_flag);
  EXPECT_TRUE(g(D::DuckDB).struct_curly_braces);
  EXPECT_TRUE(g(D::ClickHouse).array_bracket_only);
  EXPECT_TRUE(g(D::Oracle).outer_join_marker);
  EXPECT_FALSE(g(D::Redshift).lock_clauses);
}

}  // namespace
}  // namespace vernatic
