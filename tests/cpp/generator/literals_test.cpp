// Literals and string escaping per dialect.
#include "sql/escape_string.hpp"
#include "sql/generator/internal.hpp"
#include "sql/tokens/tokenizer.hpp"
#include "test_util.hpp"

namespace vernatic::gentest {
namespace {

// Checks how literal values turn into SQL text for a dialect, and that strings so written can be
// read back. The tables pair a value and an optional dialect with the exact expected text; a loop
// wraps the value in an expression node, generates it and compares. Plain strings, numbers, typed
// literals, booleans and placeholders are covered in turn. The last two tests go the other way:
// one decodes escape string bodies, the other feeds generated strings to the tokenizer with the
// same dialect's settings.
TEST(StringLiterals, EscapesPerFamily) {
  // value, then the expected text per dialect
  struct Case {
    // A std::string, since some rows hold a NUL byte. Those rows pass an explicit length: built
    // from a bare char pointer, "a\0b" would end at the NUL and hold just "a".
    std::string value;
    // An empty optional generates with no dialect chosen, which the tables treat as a case of its
    // own.
    std::optional<D> d;
    // Exact bytes, not a readable form. For ClickHouse the two bytes C2 85 come out as the single
    // escape \x85, the number of the character they encode, while C2 A0 passes through unchanged.
    std::string out;
  } cases[] = {
      {"", std::nullopt, "''"},
      {"", D::BigQuery, "''"},
      {"it's", D::PostgreSQL, "'it''s'"},
      {"it's", D::MySQL, "'it''s'"},
      {"it's", D::ClickHouse, "'it''s'"},
      {"it's", D::Drill, "'it''s'"},
      {"it's", D::BigQuery, "'it\\'s'"},
      {"it's", D::Snowflake, "'it\\'s'"},
      {"it's", D::Hive, "'it\\'s'"},
      {"it's", D::Databricks, "'it\\'s'"},
      {"it's", D::Redshift, "'it\\'s'"},
      {"it's", D::Athena, "'it''s'"},
      {"a\\b", D::MySQL, "'a\\\\b'"},
      {"a\\b", D::BigQuery, "'a\\\\b'"},
      {"a\\b", D::Spark, "'a\\\\b'"},
      {"a\\b", D::PostgreSQL, "'a\\b'"},
      // Snowflake and Redshift read backslash escapes.
      {"a\\b", D::Snowflake, "'a\\\\b'"},
      {"a\\b", D::Redshift, "'a\\\\b'"},
      {std::string("a\0b", 3), D::Snowflake, "'a\\0b'"},
      {"a\nb", D::PostgreSQL, "'a\nb'"},
      {"a\nb", D::TSQL, "'a\nb'"},
      {"a\nb", D::MySQL, "'a\\nb'"},
      {"a\nb", D::Snowflake, "'a\\nb'"},
      // Drill's reader keeps a backslash as written, so its strings escape nothing but quotes.
      {"a\tb\rc", D::Drill, "'a\tb\rc'"},
      {"a\\b", D::Drill, "'a\\b'"},
      {std::string("a\0b", 3), D::Drill, std::string("'a\0b'", 5)},
      {std::string("a\0b", 3), D::MySQL, "'a\\0b'"},
      {std::string("a\0b", 3), D::PostgreSQL, std::string("'a\0b'", 5)},
      {"\a\b\v\f", D::BigQuery, "'\\a\\b\\v\\f'"},
      {"\a\v", D::Snowflake, "'\a\v'"},
      {"\x01\x1b\x7f", D::ClickHouse, "'\\x01\\x1B\\x7F'"},
      {"\xc2\x85", D::ClickHouse, "'\\x85'"},
      {"\xc2\xa0\xc3\xa9", D::ClickHouse, "'\xc2\xa0\xc3\xa9'"},
      // Around the length up to which a text with nothing to escape is copied whole, with the
      // byte to escape last or first.
      {std::string(62, 'x'), D::PostgreSQL, "'" + std::string(62, 'x') + "'"},
      {std::string(63, 'x'), D::PostgreSQL, "'" + std::string(63, 'x') + "'"},
      {std::string(64, 'x'), D::PostgreSQL, "'" + std::string(64, 'x') + "'"},
      {std::string(61, 'x') + "'", D::PostgreSQL, "'" + std::string(61, 'x') + "'''"},
      {std::string(61, 'x') + "'", D::BigQuery, "'" + std::string(61, 'x') + "\\''"},
      {std::string(62, 'x') + "\\", D::MySQL, "'" + std::string(62, 'x') + "\\\\'"},
      {"'" + std::string(62, 'x'), D::PostgreSQL, "'''" + std::string(62, 'x') + "'"},
      {std::string(200, 'x') + "\n", D::Snowflake, "'" + std::string(200, 'x') + "\\n'"},
  };
  // EXPECT rather than ASSERT keeps the loop going after a mismatch, so one run reports every row
  // that differs. The value is streamed because the rows have no names.
  for (const auto& c : cases) EXPECT_EQ(gen(str(c.value), c.d), c.out) << c.value;
}

TEST(StringLiterals, AthenaDdlUsesHiveEscapes) {
  // Works on a generator directly instead of through gen, because the scope below has to be opened
  // on the same object that writes the literal.
  Generator g = Generator::with_config(Dialect::get(D::Athena).generator_config);
  // Kept in a named local so that it lives until the end of the test; a temporary would be
  // destroyed before the literal is written. The expected text below has a backslash, while the
  // table above has Athena doubling the quote.
  auto ddl = g.athena_ddl_scope(true);
  g.write_string_literal("it's");
  EXPECT_EQ(g.output_text(), "'it\\'s'");
}

Expression number(std::string_view s) { return num(s); }

TEST(NumberLiterals, UnderscoresLeadingDotAndMySqlHex) {
  // The digit separator is dropped for MySQL and when no dialect is given, but kept for DuckDB.
  EXPECT_EQ(gen(number("1_000"), D::MySQL), "1000");
  EXPECT_EQ(gen(number("1_000"), D::DuckDB), "1_000");
  EXPECT_EQ(gen(number("1_000")), "1000");
  // A missing integer part gets a zero. With a sign in front the zero goes after it, so -.5
  // becomes -0.5 and not 0-.5.
  EXPECT_EQ(gen(number(".5")), "0.5");
  EXPECT_EQ(gen(number("-.5"), D::PostgreSQL), "-0.5");
  EXPECT_EQ(gen(number("1.5e10")), "1.5e10");
  // For MySQL a well-formed 0x text given as a number comes out as a quoted name. The prefix must
  // be followed by hexadecimal digits to the end: 0x has none and 0x1G has a G, so both stay as
  // written.
  EXPECT_EQ(gen(number("0x1F"), D::MySQL), "`0x1F`");
  EXPECT_EQ(gen(number("0x"), D::MySQL), "0x");
  EXPECT_EQ(gen(number("0x1G"), D::MySQL), "0x1G");
  EXPECT_EQ(gen(number("0x1F"), D::PostgreSQL), "0x1F");
}

TEST(TypedLiterals, PerDialectForms) {
  struct Case {
    Literal value;
    std::optional<D> d;
    // A char pointer is enough here, as no expected text in this table contains a NUL.
    const char* out;
  };
  std::vector<Case> cases;
  // Taking a Literal by value lets the rows name an alternative directly, such as Literal::Date,
  // and have it converted on the call.
  auto add = [&](Literal l, std::optional<D> d, const char* out) { cases.push_back({std::move(l), d, out}); };
  // PostgreSQL gets the decimal value, 15 * 16 + 15 = 255, while BigQuery and T-SQL keep the
  // digits behind 0x.
  add(Literal::HexNumber{"ff"}, D::PostgreSQL, "255");
  add(Literal::HexNumber{"ff"}, D::BigQuery, "0xff");
  add(Literal::HexNumber{"ff"}, D::TSQL, "0xff");
  // A one and sixteen zeros is 2^64, one more than an unsigned 64-bit integer can hold. The digits
  // stay hexadecimal here, unlike ff above.
  add(Literal::HexNumber{"10000000000000000"}, D::PostgreSQL, "0x10000000000000000");
  add(Literal::HexString{"ab"}, D::Spark, "X'ab'");
  add(Literal::HexString{"ab"}, D::PostgreSQL, "x'ab'");
  add(Literal::BitString{"101"}, std::nullopt, "B'101'");
  // In a byte string the tab becomes \x09, and both the quote and the backslash get a backslash,
  // whatever the plain string rules would do.
  add(Literal::ByteString{"a\tb'\\"}, std::nullopt, "b'a\\x09b\\'\\\\'");
  add(Literal::NationalString{"abc"}, D::TSQL, "N'abc'");
  add(Literal::NationalString{"abc"}, std::nullopt, "N'abc'");
  add(Literal::NationalString{"abc"}, D::PostgreSQL, "'abc'");
  // One date value takes four shapes: a cast, a conversion function with its format, a bare string
  // for SQLite, and the DATE keyword form for Teradata.
  add(Literal::Date{"2024-01-01"}, D::PostgreSQL, "CAST('2024-01-01' AS DATE)");
  add(Literal::Date{"2024-01-01"}, D::Oracle, "TO_DATE('2024-01-01', 'YYYY-MM-DD')");
  add(Literal::Date{"2024-01-01"}, D::SQLite, "'2024-01-01'");
  add(Literal::Date{"2024-01-01"}, D::Teradata, "DATE '2024-01-01'");
  add(Literal::Timestamp{"2024-01-01 10:00:00.5"}, D::SQLite, "'2024-01-01 10:00:00.5'");
  add(Literal::Time{"10:00"}, D::TSQL, "CAST('10:00' AS TIME)");
  add(Literal::Time{"10:00"}, D::DuckDB, "TIME '10:00'");
  add(Literal::Timestamp{"2024-01-01 10:00:00 America/New_York"}, D::Trino,
      "CAST('2024-01-01 10:00:00 America/New_York' AS TIMESTAMP WITH TIME ZONE)");
  add(Literal::Timestamp{"2024-01-01 10:00:00 UTC"}, D::Presto,
      "CAST('2024-01-01 10:00:00 UTC' AS TIMESTAMP WITH TIME ZONE)");
  add(Literal::Timestamp{"2024-01-01 10:00:00 +05:30"}, D::Trino,
      "CAST('2024-01-01 10:00:00 +05:30' AS TIMESTAMP WITH TIME ZONE)");
  add(Literal::Timestamp{"2024-01-01 10:00:00"}, D::Trino, "CAST('2024-01-01 10:00:00' AS TIMESTAMP)");
  // The zone is recognised as a separate word after a space, as in the UTC and +05:30 rows above.
  // Here the offset is attached to the time, so the type stays a plain TIMESTAMP.
  add(Literal::Timestamp{"2024-01-01T10:00:00+05:30"}, D::Trino, "CAST('2024-01-01T10:00:00+05:30' AS TIMESTAMP)");
  add(Literal::Timestamp{"x"}, D::MySQL, "CAST('x' AS DATETIME)");
  add(Literal::Timestamp{"x"}, D::TSQL, "CAST('x' AS DATETIME2)");
  add(Literal::Timestamp{"x"}, D::Databricks, "CAST('x' AS TIMESTAMP_NTZ)");
  add(Literal::Timestamp{"x"}, D::Oracle, "TO_TIMESTAMP('x', 'YYYY-MM-DD HH24:MI:SS.FF6')");
  // The special value is matched with its case: lower-case epoch keeps the keyword form, and EPOCH
  // in the next row falls back to the ordinary cast.
  add(Literal::Timestamp{"epoch"}, D::Redshift, "TIMESTAMP 'epoch'");
  add(Literal::Timestamp{"EPOCH"}, D::Redshift, "CAST('EPOCH' AS TIMESTAMP)");
  add(Literal::Timestamp{"x"}, D::ClickHouse, "CAST('x' AS Nullable(DateTime))");
  add(Literal::Timestamp{"x"}, std::nullopt, "TIMESTAMP 'x'");
  add(Literal::Datetime{"x"}, D::BigQuery, "CAST('x' AS DATETIME)");
  add(Literal::Datetime{"x"}, D::DuckDB, "CAST('x' AS TIMESTAMP)");
  add(Literal::Datetime{"x"}, D::MySQL, "CAST('x' AS DATETIME)");
  add(Literal::Datetime{"x"}, D::PostgreSQL, "CAST('x' AS TIMESTAMP)");
  add(Literal::TripleQuotedString{"abc", U'"'}, std::nullopt, "\"\"\"abc\"\"\"");
  add(Literal::TripleQuotedString{"abc", U'"'}, D::Generic, "\"\"\"abc\"\"\"");
  add(Literal::TripleQuotedString{"abc", U'"'}, D::PostgreSQL, "'abc'");
  // The text before the colon is the prefix and is not part of the value. The target decides the
  // case of the prefix written: e for PostgreSQL even when the literal carries E, and E for
  // Snowflake even when it carries e.
  add(Literal::EscapeString{"e:a\\nb"}, D::PostgreSQL, "e'a\\nb'");
  add(Literal::EscapeString{"e:a\\nb"}, D::Snowflake, "E'a\\nb'");
  // The body is decoded to a real newline first, and MySQL's own escaping then turns that back
  // into \n. The SQLite row below shows the difference: its decoded tab is written as a raw byte.
  add(Literal::EscapeString{"e:a\\nb"}, D::MySQL, "'a\\nb'");
  add(Literal::EscapeString{"E:it\\'s"}, D::PostgreSQL, "e'it''s'");
  // Where the target has no escape strings, the value is written in its own escaping.
  add(Literal::EscapeString{"E:it\\'s"}, D::MySQL, "'it''s'");
  // Hexadecimal 41 and octal 101 are both 65, the letter A, so two notations give the same output.
  add(Literal::EscapeString{"E:\\x41\\101 \\u00e9"}, D::MySQL, "'AA \u00e9'");
  add(Literal::EscapeString{"E:a\\tb\\\\"}, D::SQLite, "'a\tb\\'");
  add(Literal::EscapeString{"E:a\\tb"}, D::TiDB, "'a\\tb'");
  // A NUL separates the dollar tag from the body, so fn is dropped and it's remains. The length of
  // 7 counts the tag, the NUL and the four characters of the body.
  add(Literal::DollarString{std::string("fn\0it's", 7)}, D::PostgreSQL, "'it''s'");
  add(Literal::DollarString{std::string("fn\0it's", 7)}, D::Snowflake, "'it\\'s'");
  // A dollar-quoted or raw body is a value: it takes the target's escapes.
  add(Literal::DollarString{"a\\b"}, D::MySQL, "'a\\\\b'");
  add(Literal::DollarString{"it's"}, D::BigQuery, "'it\\'s'");
  add(Literal::DollarString{"a\\b"}, D::Snowflake, "'a\\\\b'");
  add(Literal::DollarString{"a\nb"}, D::Hive, "'a\\nb'");
  // MySQL's table has no escape for these two control characters, so they go out as raw bytes.
  add(Literal::RawString{"\a\v"}, D::MySQL, "'\a\v'");
  add(Literal::RawString{"a\\b"}, D::Redshift, "'a\\\\b'");
  add(Literal::TripleQuotedString{"abc", U'"'}, D::Exasol, "'abc'");
  add(Literal::TripleQuotedString{"it's", U'"'}, D::Athena, "'it''s'");
  add(Literal::HexString{"41"}, D::TSQL, "0x41");
  add(Literal::HexString{"41"}, D::MySQL, "x'41'");
  add(Literal::HexNumber{"41"}, D::SQLite, "0x41");
  add(Literal::RawString{"C:\\temp"}, D::BigQuery, "'C:\\\\temp'");
  add(Literal::RawString{"C:\\temp"}, D::PostgreSQL, "'C:\\temp'");
  add(Literal::RawString{"it's"}, D::MySQL, "'it''s'");
  add(Literal::RawString{"it's"}, D::Hive, "'it\\'s'");
  // Not const, because the value is moved out of the row; the table can be walked once.
  for (auto& c : cases) {
    std::string expected = c.out;
    EXPECT_EQ(gen(lit(std::move(c.value)), c.d), expected);
  }
}

TEST(TypedLiterals, KeywordCaseOnlyForTheKeywordForms) {
  GeneratorConfig teradata = config_of(D::Teradata);
  // Lower-case keywords reach the DATE prefix of Teradata, but the CAST and AS DATE that
  // PostgreSQL gets further down keep their capitals.
  teradata.uppercase_keywords = false;
  EXPECT_EQ(gen_with(lit(Literal::Date{"2024-01-01"}), teradata), "date '2024-01-01'");
  GeneratorConfig pg = config_of(D::PostgreSQL);
  pg.uppercase_keywords = false;
  EXPECT_EQ(gen_with(lit(Literal::Date{"2024-01-01"}), pg), "CAST('2024-01-01' AS DATE)");
}

TEST(OtherLiterals, BooleanAndPlaceholder) {
  BooleanLiteral t{true};
  EXPECT_EQ(gen(Expression::make<Kind::Boolean>(t), D::TSQL), "1");
  EXPECT_EQ(gen(Expression::make<Kind::Boolean>(BooleanLiteral{false}), D::Oracle), "0");
  EXPECT_EQ(gen(Expression::make<Kind::Boolean>(t), D::PostgreSQL), "TRUE");
  GeneratorConfig lower;
  lower.uppercase_keywords = false;
  EXPECT_EQ(gen_with(Expression::make<Kind::Boolean>(t), lower), "true");
  EXPECT_EQ(gen(Expression::make<Kind::Placeholder>(Placeholder{})), "?");
  Placeholder p;
  // Zero is a real index and must print as ?0. What counts is whether an index is set, not whether
  // it is non-zero.
  p.index = 0;
  EXPECT_EQ(gen(Expression::make<Kind::Placeholder>(p)), "?0");
  EXPECT_EQ(gen(Expression::make<Kind::Null>()), "NULL");
}

// A string written for a dialect reads back, with that dialect's tokenizer settings, as the same
// value: the escape table of the writer and the escapes of the reader agree.
TEST(StringLiterals, EscapeStringBodiesDecode) {
  // The views take their length from a terminating NUL, so no row may contain one. In the octal
  // row, \1012 reads three digits as A and leaves the 2 as text; in the hexadecimal row, \xZ has
  // no digit, so the x stands for itself.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"plain", "plain"},
      {"\\b\\f\\n\\r\\t", "\b\f\n\r\t"},
      // One to three octal digits, one or two hexadecimal ones: each a byte.
      {"\\101\\60\\7x\\1012", "A0\ax" "A2"},
      {"\\x41\\x4g\\xZ", "A\x04gxZ"},
      // \u and four or \U and eight digits: a character, a surrogate pair one character.
      {"\\u00e9\\U0001F600\\uD83D\\uDE00", "\u00e9\U0001F600\U0001F600"},
      {"\\uD83D!\\u12", "\uFFFD!u12"},
      // Any other character after a backslash stands for itself.
      {"it\\'s \\\\ \\q", "it's \\ q"},
      {"end\\", "end\\"},
  };
  for (const auto& [body, value] : cases) EXPECT_EQ(vernatic::decode_escape_string(body), value) << body;
}

TEST(StringLiterals, EveryDialectReadsBackItsOwnStrings) {
  // Values chosen to upset a reader that disagrees with the writer. A value ending in a backslash
  // is the sharpest: written undoubled for a reader of backslash escapes, it would swallow the
  // closing quote.
  const std::vector<std::string> values = {"it's", "a\\b", "C:\\temp\\new", "a\nb\tc\rd", "\\'", "''", "x\\",
                                           std::string("n\0l", 3), "caf\xc3\xa9"};
  // Walks the shared dialect list, so a dialect added there is checked here without a new row.
  for (D d : kAllDialects) {
    const TokenizerConfig& reader = dialect_settings(d).tokenizer;
    for (const auto& v : values) {
      const std::string text = gen(str(v), d);
      auto tokens = Tokenizer::tokenize(reader, text);
      // Must come before the result is dereferenced, since a failed run holds an error instead of
      // tokens. ASSERT leaves the whole test, so later dialects are not tried.
      ASSERT_TRUE(tokens) << dialect_name(d) << ": " << text << ": " << tokens.error().to_string();
      // Wrong quoting can still tokenize, but as several pieces. Exactly one token shows that the
      // string ended where the writer meant it to, and makes the index below valid.
      ASSERT_EQ(tokens->size(), 1u) << dialect_name(d) << ": " << text;
      EXPECT_EQ((*tokens)[0].text, v) << dialect_name(d) << ": " << text;
    }
  }
}

}  // namespace
}  // namespace vernatic::gentest
