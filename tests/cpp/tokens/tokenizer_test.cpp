/*
 * Lexes short SQL texts and compares the token types, texts, spans, comments and errors that come
 * out. Most tests start from a default TokenizerConfig, change a setting or two and compare one
 * rendered line in which a token reads as Type(text). Tests about spans or comments look at the
 * tokens that lex returns, while inputs that must fail go straight to Tokenizer::tokenize, whose
 * result holds either tokens or an error. Configs are local to their test, so a setting changed in
 * one has no effect on another. The same input often returns under another setting, as 'a\nb' does
 * with and without backslash escapes.
 */
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "test_util.hpp"

namespace vernatic {
namespace {

using testing::lex;
using testing::lex_render;

// In the expected text a NUL inside a token is written as \0, as between the tag and body of a
// dollar string, and an escape string shows its prefix letter and a colon before its body. The
// input is a C string, so a text that holds a NUL cannot be a case here.
struct LexCase {
  const char* sql;
  const char* expected;
};

// The cases share one unchanged config, and a failed one does not stop the rest; the input in the
// message tells which case it was.
void run_cases(const TokenizerConfig& cfg, const std::vector<LexCase>& cases) {
  for (const auto& c : cases) EXPECT_EQ(lex_render(cfg, c.sql), c.expected) << "input: " << c.sql;
}

// Pins the numeric values as well as the names. The first three checks go from number to name at
// the start, middle and end of the range, and the last four go from name to number, so a type
// inserted or removed in between shifts at least one of them.
TEST(TokenTypeTest, NamesFollowValueOrder) {
  EXPECT_EQ(token_type_name(static_cast<TokenType>(0)), "LParen");
  EXPECT_EQ(token_type_name(static_cast<TokenType>(404)), "Select");
  EXPECT_EQ(token_type_name(static_cast<TokenType>(531)), "Eof");
  EXPECT_EQ(fmt::format("got {}", TokenType::RParen), "got RParen");
  EXPECT_EQ(static_cast<int>(TokenType::Var), 93);
  EXPECT_EQ(static_cast<int>(TokenType::Bit), 104);
  EXPECT_EQ(static_cast<int>(TokenType::Add), 225);
  EXPECT_EQ(static_cast<int>(TokenType::Restart), 530);
}

// The braces give start, end, line and column in that order. An absent span prints as None and a
// present optional one is wrapped in Some(...), unlike a bare span.
TEST(TokenTypeTest, SpanDebugForm) {
  EXPECT_EQ(span_debug(Span{0, 6, 1, 7}), "Span { start: 0, end: 6, line: 1, column: 7 }");
  EXPECT_EQ(span_debug(std::optional<Span>{}), "None");
  EXPECT_EQ(span_debug(std::optional<Span>{Span{1, 2, 3, 4}}), "Some(Span { start: 1, end: 2, line: 3, column: 4 })");
}

TEST(TokenizerConfigTest, DefaultTables) {
  TokenizerConfig cfg;
  EXPECT_EQ(cfg.keywords.size(), 241u);  // FIRST appears twice in the table
  EXPECT_EQ(cfg.single_char_tokens.size(), 27u);
  EXPECT_EQ(cfg.keywords.find("SELECT"), TokenType::Select);
  // find compares the case exactly, while find_folded accepts any mix of cases.
  EXPECT_EQ(cfg.keywords.find("select"), std::nullopt);
  EXPECT_EQ(cfg.keywords.find_folded("sElEcT"), TokenType::Select);
  // INT is no keyword, which is why "int" lexes as a Var in the default cases.
  EXPECT_EQ(cfg.keywords.find("INT"), std::nullopt);
  EXPECT_EQ(cfg.keywords.find("GROUP"), TokenType::Group);
  EXPECT_EQ(cfg.keywords.find("STRAIGHT_JOIN"), TokenType::StraightJoin);
  // Several words may share a type: ENDIF gives End and EXEC gives Execute, so the type alone does
  // not tell how the word was spelt.
  EXPECT_EQ(cfg.keywords.find("ENDIF"), TokenType::End);
  EXPECT_EQ(cfg.keywords.find("EXEC"), TokenType::Execute);
  EXPECT_EQ(cfg.keywords.find("INTERVAL"), TokenType::Interval);
  EXPECT_EQ(cfg.single_char_tokens.find(U'@'), TokenType::DAt);
  EXPECT_EQ(cfg.single_char_tokens.find(U'%'), TokenType::Percent);
  EXPECT_EQ(cfg.single_char_tokens.find(U'?'), TokenType::Parameter);
  // By default the quote is the one escape character, so a backslash in a string is an ordinary
  // character.
  EXPECT_EQ(cfg.escape_chars, std::vector<char32_t>{U'\''});
  EXPECT_TRUE(cfg.nest_block_comments);
  EXPECT_TRUE(cfg.raw_quote_escape);
  EXPECT_FALSE(cfg.hash_comments);
}

TEST(TokenizerConfigTest, CopiesAreIndependent) {
  TokenizerConfig a;
  a.keywords.insert("FOO", TokenType::Command);
  a.keywords.erase("SELECT");
  a.single_char_tokens.erase(U'%');
  // Built after the edits to a: had those reached tables shared between configs, b would now know
  // FOO or lack SELECT.
  TokenizerConfig b;
  EXPECT_EQ(b.keywords.find("FOO"), std::nullopt);
  EXPECT_EQ(b.keywords.find("SELECT"), TokenType::Select);
  EXPECT_TRUE(b.single_char_tokens.contains(U'%'));
  EXPECT_EQ(a.keywords.find_folded("foo"), TokenType::Command);
  EXPECT_EQ(a.keywords.find_folded("select"), std::nullopt);
  // Every other word is still found after the erase rebuilt the index.
  for (const auto& e : b.keywords.entries()) {
    // SELECT is the one word erased from a, so it is the one word on which the two tables may
    // differ.
    if (e.word == "SELECT") continue;
    EXPECT_EQ(a.keywords.find(e.word), e.type) << e.word;
  }
}

// Comments are stored on tokens, so an input with nothing but a comment gives an empty list and
// the comment is gone.
TEST(TokenizerTest, EmptyAndBlankInputs) {
  TokenizerConfig cfg;
  EXPECT_TRUE(lex(cfg, "").empty());
  EXPECT_TRUE(lex(cfg, "  \t\r\n ").empty());
  EXPECT_TRUE(lex(cfg, "-- only a comment").empty());
  // Where a block comment may run to the end of the input, an open one is dropped.
  TokenizerConfig open;
  open.unclosed_block_comments = true;
  EXPECT_TRUE(lex(open, "/* never closed").empty());
  EXPECT_TRUE(lex(open, "/*").empty());
}

// A dot belongs to a number or stands alone depending on its neighbours. After a name or a closing
// parenthesis it is a separate Dot, so "x.5" is three tokens, while at the start or after "=" it
// opens the number .5. In "1..2" the first dot is not taken into the number, though "1." alone
// keeps it. An exponent letter is taken even without digits, so "1else" splits into 1e and lse.
TEST(TokenizerTest, DefaultSettingsCases) {
  // With hex literals off, "0x1F" is the number 0 followed by a name. A complete $fn$ tag opens a
  // string and its name is stored before a NUL, so "$a$$a$" is tag a with an empty body; without
  // the second dollar, "$fn" is a Dollar and a name. Escape strings keep the backslash in their
  // text, whereas a raw string drops the one that protects a quote.
  run_cases(TokenizerConfig(), {
      {"SELECT 1", "Select(SELECT) Number(1)"},
      {"select x FROM t", "Select(select) Var(x) From(FROM) Var(t)"},
      {"'it''s'", "String(it's)"},
      {"'a\\nb'", "String(a\\nb)"},
      {"1..2", "Number(1) Dot(.) Dot(.) Number(2)"},
      {"x.5", "Var(x) Dot(.) Number(5)"},
      {".5", "Number(.5)"},
      {"x = .5", "Var(x) Eq(=) Number(.5)"},
      {"t.1", "Var(t) Dot(.) Number(1)"},
      {"a).5", "Var(a) RParen()) Dot(.) Number(5)"},
      {"1.", "Number(1.)"},
      {"1.5e-3 2E+ 1e", "Number(1.5e-3) Number(2E+) Number(1e)"},
      {"1else", "Number(1e) Var(lse)"},
      {"1_000 1_", "Number(1_000) Number(1) Var(_)"},
      {"1abc", "Number(1) Var(abc)"},
      {"0x1F", "Number(0) Var(x1F)"},
      {"$1", "Parameter(1)"},
      {"$$ a $$", "DollarString( a )"},
      {"$fn$ a $fn$", "DollarString(fn\\0 a )"},
      {"$fn abc", "Dollar($) Var(fn) Var(abc)"},
      {"$a$$a$", "DollarString(a\\0)"},
      {"$ x", "Dollar($) Var(x)"},
      {"E'a\\'b'", "EscapeString(E:a\\'b)"},
      {"e'x'", "EscapeString(e:x)"},
      {"x'1F'", "HexString(1F)"},
      {"N'abc'", "NationalString(abc)"},
      {"b'101'", "BitString(101)"},
      {"U&'d'", "UnicodeString(d)"},
      {"u'd'", "Var(u) String(d)"},
      {"r'a\\'b'", "RawString(a'b)"},
      {"r'a''b'", "RawString(a'b)"},
      {"r'''x'y'''", "RawString(x'y)"},
      {"R\"q\"", "RawString(q)"},
      {"n\"x\"", "Var(n) QuotedIdentifier(x)"},
      {"\"abc\"", "QuotedIdentifier(abc)"},
      {"\"a\"\"b\"", "QuotedIdentifier(a\"b)"},
      {"`a``b`", "QuotedIdentifier(a`b)"},
      {"\"\"\"abc\"\"\"", "TripleDoubleQuotedString(abc)"},
      {"int date", "Var(int) Date(date)"},
      {"minus regexp proc temp", "Except(minus) RLike(regexp) Procedure(proc) Temporary(temp)"},
      {"@@x", "AtAt(@@) Var(x)"},
      {"@x @", "Var(@x) DAt(@)"},
      {"##t #x", "Var(##t) Var(#x)"},
      {"not= NOT =", "Neq(not=) Not(NOT) Eq(=)"},
      {"a#>b a#b", "Var(a) HashArrow(#>) Var(b) Var(a#b)"},
      {"a$b@c", "Var(a$b@c)"},
      // Long words, read eight bytes at a time, stop at the same places as short ones.
      {"abcdefgh#ijklmnop#>x", "Var(abcdefgh#ijklmnop) HashArrow(#>) Var(x)"},
      {"abcdefghijk$lm@no_PQRSTUVWXYZ09 z", "Var(abcdefghijk$lm@no_PQRSTUVWXYZ09) Var(z)"},
      {"abcdefghijklmnop-q abcdefgh[i]", "Var(abcdefghijklmnop) Dash(-) Var(q) Var(abcdefgh) LBracket([) Var(i) RBracket(])"},
      {"abcdefgh^ij ABCDEFGHIJKLMNOPQRSTUVWXYZ", "Var(abcdefgh) Caret(^) Var(ij) Var(ABCDEFGHIJKLMNOPQRSTUVWXYZ)"},
      {"MATCH_RECOGNIZE match_recognizeX", "MatchRecognize(MATCH_RECOGNIZE) Var(match_recognizeX)"},
      {"?", "Parameter(?)"},
      {"[x]", "LBracket([) Var(x) RBracket(])"},
      {"/*+ FULL(t) */ SELECT", "Hint(FULL(t)) Select(SELECT)"},
      // A hint stands only where a statement reads one; elsewhere it is a plain comment.
      {"SELECT /* c */ /*+ a */ 1; /*+ b */ UPDATE /*+ c */ INSERT /*+ d */ DELETE /*+ e */",
       "Select(SELECT) Hint(a) Number(1) Semicolon(;) Hint(b) Update(UPDATE) Hint(c) Insert(INSERT) Hint(d) "
       "Delete(DELETE) Hint(e)"},
      {"1 /*+ x */ + 1", "Number(1) Plus(+) Number(1)"},
      {"a\u00A0b\u3000c\uFEFFd", "Var(a) Var(b) Var(c) Var(d)"},
      {"1 \u2044 2 \u2212 3", "Number(1) Slash(\u2044) Number(2) Dash(\u2212) Number(3)"},
      {"\u2018abc\u2019 \u201Cx\u201D", "String(abc) QuotedIdentifier(x)"},
      {"\u201Cx\"", "QuotedIdentifier(x)"},
      {"\u2018open", "String(open)"},
      {"caf\u00E9 \u65E5\u672C", "Var(caf\u00E9) Var(\u65E5\u672C)"},
      {"s3://bucket", "Var(s3) Colon(:) Slash(/) Slash(/) Var(bucket)"},
  });
}

// The operators in the first three cases are set apart by spaces, so each is matched alone; the
// later cases join them and show where the match ends, as "!~~~" gives !~~ and then ~. The literal
// split between "?" and "?)" keeps the characters from forming the trigraph for "]", which older
// language standards replace.
TEST(TokenizerTest, Operators) {
  run_cases(TokenizerConfig(), {
      {"-|- ||/ #>> ->> <=> <-> <@ @> ~~~ ~~* !~~* !~~ !~* !:> ?:: !~ ~~ ~* ::$ ::% ::?",
       "Adjacent(-|-) DPipeSlash(||/) DHashArrow(#>>) DArrow(->>) NullsafeEq(<=>) LrArrow(<->) LtAt(<@) "
       "AtGt(@>) Glob(~~~) ILike(~~*) NotILike(!~~*) NotLike(!~~) NotIRLike(!~*) NColonGt(!:>) "
       "QDColon(?::) NotRLike(!~) Like(~~) IRLike(~*) DColonDollar(::$) DColonPercent(::%) DColonQMark(::?)"},
      {"!= #- && &< &> ** -> .: :: := :> << <= <> == => >= >> ?& ?? ?| ^= ^@ || |/ |>",
       "Neq(!=) HashDash(#-) DAmp(&&) AmpLt(&<) AmpGt(&>) DStar(**) Arrow(->) DotColon(.:) DColon(::) "
       "ColonEq(:=) ColonGt(:>) LtLt(<<) Lte(<=) Neq(<>) Eq(==) FArrow(=>) Gte(>=) GtGt(>>) QMarkAmp(?&) "
       "DQMark(?" "?) QMarkPipe(?|) Neq(^=) CaretAt(^@) DPipe(||) PipeSlash(|/) PipeGt(|>)"},
      {"( ) [ ] { } , . ; + - * / % & | ^ ~ < > = ! : @ # $ ?",
       "LParen(() RParen()) LBracket([) RBracket(]) LBrace({) RBrace(}) Comma(,) Dot(.) Semicolon(;) Plus(+) "
       "Dash(-) Star(*) Slash(/) Percent(%) Amp(&) Pipe(|) Caret(^) Tilde(~) Lt(<) Gt(>) Eq(=) "
       "Exclamation(!) Colon(:) DAt(@) Hash(#) Dollar($) Parameter(?)"},
      // Greedy only in the listed order.
      {"a::int", "Var(a) DColon(::) Var(int)"},
      {"x->'k'", "Var(x) Arrow(->) String(k)"},
      {"<=>=", "NullsafeEq(<=>) Eq(=)"},
      {"!~~~", "NotLike(!~~) Tilde(~)"},
  });
}

// A span holds zero-based character offsets, with the end exclusive, followed by the line and
// column reached after the token, both counted from 1. For SELECT that is 0 to 6 and column 7, the
// column just past the T.
TEST(TokenizerTest, SpansCountCharactersLinesAndColumns) {
  TokenizerConfig cfg;
  auto t = lex(cfg, "SELECT 1");
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].span, (Span{0, 6, 1, 7}));
  EXPECT_EQ(t[1].span, (Span{7, 8, 1, 9}));

  t = lex(cfg, "x\na");
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[1].span, (Span{2, 3, 2, 2}));

  t = lex(cfg, "\u00E9");
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].text, "\u00E9");
  // The text holds two bytes but the span covers one character.
  EXPECT_EQ(t[0].span, (Span{0, 1, 1, 2}));

  // A string over a line break reports the line of its closing quote.
  t = lex(cfg, "'ab\ncd' x");
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].text, "ab\ncd");
  EXPECT_EQ(t[0].span, (Span{0, 7, 2, 4}));
  EXPECT_EQ(t[1].span, (Span{8, 9, 2, 6}));

  // Multi-byte characters before a token count once each.
  t = lex(cfg, "'\u65E5\u672C' y");
  ASSERT_EQ(t.size(), 2u);
  // The quoted word takes four characters and the space one, so y starts at 5; counted in bytes it
  // would start at 9.
  EXPECT_EQ(t[1].span, (Span{5, 6, 1, 7}));

  // The carriage return is an ordinary character for the counters.
  t = lex(cfg, "a\r\nb");
  // The offsets are a 0, carriage return 1, line feed 2 and b 3. The line number goes up once for
  // the pair.
  EXPECT_EQ(t[1].span, (Span{3, 4, 2, 2}));

  // A failed tagged dollar attempt leaves no trace in later spans.
  t = lex(cfg, "$fn abc");
  ASSERT_EQ(t.size(), 3u);
  // The dollar keeps a span of its own and fn starts right after it at 1, as if no closing dollar
  // had been looked for.
  EXPECT_EQ(t[0].span, (Span{0, 1, 1, 2}));
  EXPECT_EQ(t[1].span, (Span{1, 3, 1, 4}));
  EXPECT_EQ(t[2].span, (Span{4, 7, 1, 8}));
}

// A comment on the same line as the token before it trails that token, and one after a line break
// leads the next token. A line comment is stored without its marker and line break, a block
// comment with its delimiters.
TEST(TokenizerTest, CommentsAttachToNeighbours) {
  TokenizerConfig cfg;
  auto t = lex(cfg, "a -- note\nb");
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].trailing_comments, std::vector<std::string>{" note"});
  EXPECT_TRUE(t[1].leading_comments.empty());

  t = lex(cfg, "-- note\nb");
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].leading_comments, std::vector<std::string>{" note"});

  t = lex(cfg, "a /* x */ /* y */ b");
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].trailing_comments, (std::vector<std::string>{"/* x */", "/* y */"}));

  t = lex(cfg, "a\n/* x */ b");
  EXPECT_EQ(t[1].leading_comments, std::vector<std::string>{"/* x */"});

  // After a -- comment the flag stays set, so the next comment waits for the next token.
  t = lex(cfg, "a --one\r\n--two\nb");
  // The line feed ends the comment, so the carriage return before it stays in the text.
  EXPECT_EQ(t[0].trailing_comments, std::vector<std::string>{"one\r"});
  EXPECT_EQ(t[1].leading_comments, std::vector<std::string>{"two"});

  // Comments that no token took end up on the last token.
  t = lex(cfg, "a\n-- end\n/* x */");
  // Both comments stand on lines after the token and would lead the next one; as none follows,
  // they are added to the last token in source order.
  EXPECT_EQ(t[0].trailing_comments, (std::vector<std::string>{" end", "/* x */"}));

  t = lex(cfg, "a --\nb");
  // An empty comment is still recorded, as an empty string.
  EXPECT_EQ(t[0].trailing_comments, std::vector<std::string>{""});

  EXPECT_EQ(lex_render(cfg, "/* a /* b */ c */ x"), "Var(x)");
  EXPECT_EQ(lex(cfg, "/* a /* b */ c */ x")[0].leading_comments, std::vector<std::string>{"/* a /* b */ c */"});
  TokenizerConfig open;
  open.unclosed_block_comments = true;
  EXPECT_EQ(lex_render(open, "a /* unclosed"), "Var(a)");

  TokenizerConfig flat;
  flat.nest_block_comments = false;
  EXPECT_EQ(lex_render(flat, "/* a /* b */ c */ x"), "Var(c) Star(*) Slash(/) Var(x)");

  TokenizerConfig hash;
  hash.hash_comments = true;
  t = lex(hash, "a\n# c \nb");
  ASSERT_EQ(t.size(), 2u);
  // A hash comment differs from a "--" one in two ways: it trails the token before it even across
  // a line break, and its text is trimmed, so " c " becomes "c".
  EXPECT_EQ(t[0].trailing_comments, std::vector<std::string>{"c"});
  EXPECT_TRUE(t[1].leading_comments.empty());
  // With hash_comments on, "//" opens a comment as well, and its text is trimmed too.
  t = lex(hash, "x // note\ny");
  EXPECT_EQ(t[0].trailing_comments, std::vector<std::string>{"note"});
  t = lex(hash, "# first\nx");
  EXPECT_EQ(t[0].leading_comments, std::vector<std::string>{"first"});

  TokenizerConfig slashes;
  // A marker added without an end runs to the end of the line. Its text is not trimmed, so " note"
  // keeps its space.
  slashes.comments.emplace("//", std::nullopt);
  t = lex(slashes, "x // note");
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].trailing_comments, std::vector<std::string>{" note"});
  EXPECT_EQ(lex_render(slashes, "s3://bucket/a"), "Var(s3) Colon(:) Slash(/) Slash(/) Var(bucket) Slash(/) Var(a)");
  EXPECT_EQ(lex_render(slashes, "// top\nx"), "Var(x)");
  EXPECT_EQ(lex_render(slashes, "a ://b"), "Var(a) Colon(:) Slash(/) Slash(/) Var(b)");
}

// Adds the backslash to the quote that is already an escape character, so a doubled quote and \'
// both work.
TEST(TokenizerTest, EscapesFollowTheSettings) {
  TokenizerConfig esc;
  esc.escape_chars.push_back(U'\\');
  // A known escape is decoded, such as \n, \t or \Z for 0x1A, and an unknown one keeps its
  // backslash. \x needs two hex digits: \x41 is A, but \x4 before the closing quote stays as
  // written. A bit string keeps its escapes, although \' still does not end it.
  run_cases(esc, {
      {"'a\\nb'", "String(a\nb)"},
      {"'it\\'s'", "String(it's)"},
      {"'\\q'", "String(\\q)"},
      {"'\\x41\\x4'", "String(A\\x4)"},
      {"'\\x'", "String(\\x)"},
      {"'\\%\\_\\\\'", "String(%_\\)"},
      {"'\\t\\r\\Z\\z'", "String(\t\r\x1A\\z)"},
      {"r'a\\'b'", "RawString(a'b)"},
      {"b'a\\'b'", "BitString(a\\'b)"},
  });
  auto t = lex(esc, "'\\0'");
  ASSERT_EQ(t.size(), 1u);
  // Built with an explicit length, since the literal "\0" would compare as an empty string.
  EXPECT_EQ(t[0].text, std::string(1, '\0'));
  t = lex(esc, "'\\xE9'");
  // The two hex digits name a code point, not a byte, so the result is the two-byte UTF-8 form of
  // U+00E9.
  EXPECT_EQ(t[0].text, "\u00E9");

  TokenizerConfig drop = esc;
  // With this list set, an escape that is not known loses its backslash: \q reads as q, although q
  // is not in the list.
  drop.escape_drop_chars = {U'0', U'b'};
  run_cases(drop, {{"'\\q'", "String(q)"}, {"'a\\\nb'", "String(a\nb)"}});

  TokenizerConfig raw;
  raw.raw_quote_escape = false;
  auto r = Tokenizer::tokenize(raw, "r'a\\'b'");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().to_string(), "Tokenization error at line 1, column 8: Unterminated string");
  EXPECT_EQ(lex_render(raw, "r'a\\' x"), "RawString(a\\) Var(x)");
}

TEST(TokenizerTest, QuoteMapsDecideStringsAndIdentifiers) {
  TokenizerConfig dq;
  // While a character is in both maps the identifier reading wins, so double quotes hold strings
  // once the identifier entry is erased as well.
  dq.quotes.emplace("\"", "\"");
  EXPECT_EQ(lex_render(dq, "\"abc\""), "QuotedIdentifier(abc)");  // still an identifier quote
  dq.identifiers.erase(U'"');
  run_cases(dq, {
      {"\"abc\"", "String(abc)"},
      {"\"a\"\"b\"", "String(a\"b)"},
      // b".." is what b'..' is here: a bit string.
      {"b\"ab\" b'ab'", "BitString(ab) BitString(ab)"},
      {"n\"ab\" x\"1f\"", "NationalString(ab) HexString(1f)"},
      {"e\"ab'", "EscapeString(e:ab)"},
  });
  TokenizerConfig dq_esc = dq;
  dq_esc.escape_chars.push_back(U'\\');
  // A byte string keeps its escapes as written in either quotes, as b'...' does: the writer and
  // the rewrites into escape strings read them from the text.
  dq_esc.b_prefix_bytes = true;
  // \" does not end the string, yet its backslash stays in the text like the others. With
  // b_prefix_bytes set the token is a ByteString; without it the same prefix gives a BitString.
  EXPECT_EQ(lex_render(dq_esc, "b\"\\x41\\x\\q\\\"\""), "ByteString(\\x41\\x\\q\\\")");

  TokenizerConfig triple;
  // The longer quote must win over the shorter one, or the input would start with an empty string.
  // Two quotes alone are still an empty string.
  triple.quotes.emplace("'''", "'''");
  EXPECT_EQ(lex_render(triple, "'''a'b''' ''"), "TripleSingleQuotedString(a'b) String()");

  TokenizerConfig brackets;
  // The opening and closing characters may differ. It is the closing one that is doubled to stand
  // for itself, so [a]]b] names a]b.
  brackets.identifiers.emplace(U'[', U']');
  EXPECT_EQ(lex_render(brackets, "[order details] [a]]b]"), "QuotedIdentifier(order details) QuotedIdentifier(a]b)");
}

// A hex literal loses its 0x in the text, while a hex number with a point or exponent stays a
// Number exactly as written. At least one hex digit must follow the x directly: "0x", "0xg" and
// "0x_1" fall back to the number 0 and a name.
TEST(TokenizerTest, NumberSwitches) {
  TokenizerConfig hex;
  hex.hex_literals = true;
  run_cases(hex, {
      {"0x1F", "HexString(1F)"},
      {"0X1_F", "HexString(1_F)"},
      {"0x1.8p3", "Number(0x1.8p3)"},
      {"0x1p-2", "Number(0x1p-2)"},
      {"0xg", "Number(0) Var(xg)"},
      {"0x", "Number(0) Var(x)"},
      {"0x_1", "Number(0) Var(x_1)"},
  });
  hex.hex_literals_are_numbers = true;
  // The underscores are now dropped from the text, where the cases above kept 1_F: 0x1_F gives 1F
  // and 1_000.5_5 gives 1000.55.
  hex.underscore_digit_separators = true;
  run_cases(hex, {{"0x1_F", "HexNumber(1F)"}, {"1_000.5_5", "Number(1000.55)"}});

  TokenizerConfig suffix;
  // BD and B overlap, and the longer one must be tried first: 1.5bd is a DECIMAL, not a BYTE
  // followed by d. Case does not matter, and a suffix counts only when no name character follows,
  // so 10Lx is the number 10 and the name Lx.
  suffix.number_suffixes = {{"L", "BIGINT"}, {"BD", "DECIMAL"}, {"B", "BYTE"}};
  run_cases(suffix, {
      {"10L", "Number(10::BIGINT)"},
      {"10l", "Number(10::BIGINT)"},
      {"10Lx", "Number(10) Var(Lx)"},
      {"1.5bd", "Number(1.5::DECIMAL)"},
      {"1b", "Number(1::BYTE)"},
      {"1L_", "Number(1) Var(L_)"},
  });

  TokenizerConfig names;
  // A number followed by name characters becomes one Identifier, but plain numbers such as 12 and
  // 1.5 are left alone.
  names.digit_led_names = true;
  run_cases(names, {{"1abc", "Identifier(1abc)"}, {"2_x", "Identifier(2_x)"}, {"12 1.5", "Number(12) Number(1.5)"}});
}

// The variable keeps its dollar in the text, and $1 is a Var here instead of a Parameter. A tag
// that is closed still opens a dollar string, so that reading is tried before the variable.
TEST(TokenizerTest, DollarVariables) {
  TokenizerConfig cfg;
  cfg.dollar_variables = true;
  run_cases(cfg, {
      {"$1", "Var($1)"},
      {"$var x", "Var($var) Var(x)"},
      {"$tag$ body $tag$", "DollarString(tag\\0 body )"},
      {"$$x$$", "DollarString(x)"},
  });
}

// After INSERT ... FORMAT and a format name, the input up to a blank line becomes one Var with its
// inner line breaks kept, and normal lexing resumes after that.
TEST(TokenizerTest, RawDataAfterInsertFormat) {
  TokenizerConfig cfg;
  cfg.format_raw_data = true;
  auto t = lex(cfg, "INSERT INTO t FORMAT CSV\n1,2\n3,4\n\nSELECT 1");
  ASSERT_EQ(testing::render(t),
            "Insert(INSERT) Into(INTO) Var(t) Format(FORMAT) Var(CSV) Var(1,2\n3,4) Select(SELECT) Number(1)");
  EXPECT_EQ(t[5].span.start, t[5].span.end);
  EXPECT_EQ(t[5].span.line, 4u);
  EXPECT_EQ(t[6].span, (Span{34, 40, 5, 7}));

  // The data may also begin on the same line as the format name and run to the end of the input.
  EXPECT_EQ(testing::render(lex(cfg, "INSERT INTO t FORMAT CSV 1,2")),
            "Insert(INSERT) Into(INTO) Var(t) Format(FORMAT) Var(CSV) Var(1,2)");
  // VALUES is not followed by raw data, so its rows are lexed as ordinary tokens.
  EXPECT_EQ(testing::render(lex(cfg, "INSERT INTO t FORMAT VALUES (1)")),
            "Insert(INSERT) Into(INTO) Var(t) Format(FORMAT) Values(VALUES) LParen(() Number(1) RParen())");
  // Without an INSERT before it, FORMAT leaves the rest of the statement to normal lexing.
  EXPECT_EQ(testing::render(lex(cfg, "SELECT x FORMAT JSON 1")),
            "Select(SELECT) Var(x) Format(FORMAT) Var(JSON) Number(1)");
  // Blank lines with carriage returns count as blank.
  EXPECT_EQ(testing::render(lex(cfg, "INSERT INTO t FORMAT TSV\r\n1\n\r\nx")),
            "Insert(INSERT) Into(INTO) Var(t) Format(FORMAT) Var(TSV) Var(1) Var(x)");
}

// The line and column, counted from 1, tell where reading stopped, and start and end are
// zero-based character offsets of the part that failed. For 'abc that is column 5 and offsets 0 to
// 4. An unterminated literal reports its range from the opening mark to the end of the input.
struct ErrorCase {
  std::function<void(TokenizerConfig&)> setup;
  const char* sql;
  const char* message;
  std::uint64_t line, column, start, end;
};

TEST(TokenizerTest, ErrorsCarryMessageAndPosition) {
  auto none = [](TokenizerConfig&) {};
  auto backslash = [](TokenizerConfig& c) { c.escape_chars.push_back(U'\\'); };
  // Both steps are needed: with the identifier entry still there, an open double quote would be
  // reported as an unterminated identifier.
  auto dq_strings = [](TokenizerConfig& c) {
    c.quotes.emplace("\"", "\"");
    c.identifiers.erase(U'"');
  };
  const std::vector<ErrorCase> cases = {
      {none, "'abc", "Unterminated string", 1, 5, 0, 4},
      {none, "SELECT\n'ab\ncd", "Unterminated string", 3, 3, 7, 13},
      {backslash, "'abc\\", "Unterminated string", 1, 6, 0, 5},
      {dq_strings, "x \"abc", "Unterminated double-quoted string", 1, 7, 2, 6},
      {none, "\"\"\"abc\"\"", "Unterminated triple-quoted string", 1, 9, 0, 8},
      {none, "`abc", "Unterminated identifier", 1, 5, 0, 4},
      {none, "\"ab\ncd", "Unterminated identifier", 2, 3, 0, 6},
      {none, "r'abc", "Unterminated raw string", 1, 6, 0, 5},
      {none, "r'''abc''", "Unterminated raw triple-quoted string", 1, 10, 0, 9},
      {none, "/*+ abc", "Unterminated hint comment", 1, 8, 0, 7},
      {none, "1 /*+ abc", "Unterminated comment", 1, 10, 2, 9},
      {none, "SELECT 1 /* abc", "Unterminated comment", 1, 16, 9, 15},
      {none, "a\n/* x /* y */", "Unterminated comment", 2, 13, 2, 14},
      {none, "/*", "Unterminated comment", 1, 3, 0, 2},
      {[](TokenizerConfig& c) { c.executable_comments = true; }, "SELECT /*!50000 1", "Unterminated comment", 1, 18, 7,
       17},
      {none, "x'12", "Unterminated string", 1, 5, 0, 4},
      {none, "E'12\\'", "Unterminated string", 1, 7, 0, 6},
      {dq_strings, "b\"ab", "Unterminated double-quoted string", 1, 5, 0, 4},
      {none, "a \\ b", "Unexpected character: '\\'", 1, 4, 2, 3},
      // Control characters are shown escaped: the raw byte would not show.
      {none, "a\vb", "Unexpected character: '\\v'", 1, 3, 1, 2},
      {none, "\f", "Unexpected character: '\\f'", 1, 2, 0, 1},
      {none, "\x01", "Unexpected character: '\\x01'", 1, 2, 0, 1},
      {none, "\x7f", "Unexpected character: '\\x7F'", 1, 2, 0, 1},
      // An opening dollar quote that never closes is refused, not read as words or closed.
      {none, "SELECT $tag$abc$ta", "Unterminated dollar-quoted string", 1, 19, 7, 18},
      {none, "$fn$ abc", "Unterminated dollar-quoted string", 1, 9, 0, 8},
      {none, "$$ open", "Unterminated dollar-quoted string", 1, 8, 0, 7},
      {none, "x\n \u00A7", "Unexpected character: '\u00A7'", 2, 3, 3, 4},
  };
  for (const auto& c : cases) {
    // A fresh config for each case, since setup adds to it and would otherwise affect the cases
    // that follow.
    TokenizerConfig cfg;
    c.setup(cfg);
    auto r = Tokenizer::tokenize(cfg, c.sql);
    // Must stop the test here, because the error may be read only when the result holds no value.
    ASSERT_FALSE(r.has_value()) << c.sql;
    const Error& e = r.error();
    ASSERT_EQ(e.kind(), Error::Kind::Tokenize);
    const auto* p = e.positional();
    // positional() gives a pointer, so it is checked before the fields are read through it.
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->message, c.message) << c.sql;
    EXPECT_EQ(p->line, c.line) << c.sql;
    EXPECT_EQ(p->column, c.column) << c.sql;
    EXPECT_EQ(p->start, c.start) << c.sql;
    EXPECT_EQ(p->end, c.end) << c.sql;
  }
  // A NUL byte is a character like any other: it starts no token.
  auto r = Tokenizer::tokenize(TokenizerConfig(), std::string_view("a \0", 3));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().positional()->message, "Unexpected character: '\\x00'");
  // Invalid UTF-8 is read one byte at a time as U+FFFD.
  r = Tokenizer::tokenize(TokenizerConfig(), "a \xff");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().to_string(), "Tokenization error at line 1, column 4: Unexpected character: '\uFFFD'");
}

TEST(TokenizerTest, InvalidUtf8InsideLiteralsIsKeptAsWritten) {
  auto t = lex(TokenizerConfig(), "'a\xff\xfe' x");
  ASSERT_EQ(t.size(), 2u);
  // The two bytes stay as they are in the text instead of turning into U+FFFD. Each counts as one
  // character in the spans: the literal takes 0 to 5, the space 5, and x starts at 6.
  EXPECT_EQ(t[0].text, "a\xff\xfe");
  EXPECT_EQ(t[1].span, (Span{6, 7, 1, 8}));
}

// The text of a dollar string holds the tag, a NUL and the body. Without a NUL there is no tag and
// the whole text is the body; a NUL in first place means a tag that is present but empty, so the
// two cases must be told apart by has_value.
TEST(TokenizerTest, SplitDollarString) {
  auto p = tokens::split_dollar_string(std::string_view("fn\0 a ", 6));
  ASSERT_TRUE(p.tag.has_value());
  EXPECT_EQ(*p.tag, "fn");
  EXPECT_EQ(p.body, " a ");
  p = tokens::split_dollar_string(" a ");
  EXPECT_FALSE(p.tag.has_value());
  EXPECT_EQ(p.body, " a ");
  p = tokens::split_dollar_string(std::string_view("\0x", 2));
  ASSERT_TRUE(p.tag.has_value());
  EXPECT_EQ(*p.tag, "");
  EXPECT_EQ(p.body, "x");
}

TEST(TokenizerTest, ManyUnclosedDollarTagsStayLinear) {
  // Each distinct unclosed tag used to mean a search to the end of the input.
  std::string sql;
  // Where $name is a variable, an unclosed tag reads as one; elsewhere the first one is refused.
  for (int i = 0; i < 20000; ++i) sql += "$t" + std::to_string(i) + "$ ";
  TokenizerConfig variables;
  variables.dollar_variables = true;
  auto r = Tokenizer::tokenize(variables, sql);
  ASSERT_TRUE(r.has_value());
  // One token for each tag, so the second dollar is read as part of the variable's name.
  EXPECT_EQ(r->size(), 20000u);
  // With default settings the first tag, which never closes, ends the run with an error.
  r = Tokenizer::tokenize(TokenizerConfig(), sql);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().positional()->message, "Unterminated dollar-quoted string");
}

}  // namespace
}  // namespace vernatic
