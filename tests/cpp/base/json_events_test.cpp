#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/json_events.hpp"

namespace json = quorlane::base::json;
using json::Fault;

namespace {

constexpr json::LexRules kEvents{};
constexpr json::LexRules kStrict{.utf8_only = true, .negative_zero_float = true};

struct FaultCase {
  std::string_view text;  // one scalar
  json::LexRules rules;
  Fault fault;
  std::size_t at;  // the character at fault; the text's size at its end
};

// Reads the scalar that starts the text; the fault the lexer reports.
bool read(std::string_view text, json::LexRules rules, json::Event& value, json::LexFault& fault) {
  json::Lexer lex(text, rules);
  bool ok;
  if (text[0] == '"') {
    ok = lex.string(value.s);
  } else if (text[0] == '-' || (text[0] >= '0' && text[0] <= '9')) {
    ok = lex.number(value);
  } else {
    ok = lex.literal(text[0] == 't' ? "true" : text[0] == 'f' ? "false" : "null");
  }
  fault = lex.fault();
  return ok;
}

TEST(JsonLexer, EachFaultIsFoundAtItsCharacter) {
  const FaultCase cases[] = {
      {R"("ab)", kEvents, Fault::StringEnd, 3},
      {R"("a\)", kEvents, Fault::EscapeEnd, 3},
      {"\"a\x01\"", kEvents, Fault::ControlCharacter, 2},
      {R"("a\q")", kEvents, Fault::BadEscape, 3},
      {R"("\u12g4")", kEvents, Fault::BadHexDigit, 5},
      {R"("\u12)", kEvents, Fault::HexEnd, 5},
      {R"("\udc00")", kEvents, Fault::BadCodePoint, 7},
      {R"("\ud800\u0041")", kEvents, Fault::BadCodePoint, 13},
      {R"("\ud800x")", kEvents, Fault::LoneSurrogate, 7},
      {R"("\ud800)", kEvents, Fault::SurrogateEnd, 7},
      {R"("\ud800\)", kEvents, Fault::SurrogateEnd, 7},
      {"\"a\xff\"", kStrict, Fault::BadUtf8, 2},
      {"-", kEvents, Fault::NumberEnd, 1},
      {"-x", kEvents, Fault::BadNumber, 1},
      {"012", kEvents, Fault::BadNumber, 1},
      {"1.", kEvents, Fault::BadNumber, 2},
      {"1.e5", kEvents, Fault::BadNumber, 2},
      {"1e+", kEvents, Fault::BadNumber, 3},
      {"-1e999", kEvents, Fault::NumberRange, 0},
      {"tru", kEvents, Fault::LiteralEnd, 3},
      {"nulL", kEvents, Fault::BadLiteral, 3},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    json::Event value;
    json::LexFault fault;
    ASSERT_FALSE(read(c.text, c.rules, value, fault));
    EXPECT_EQ(fault.fault, c.fault);
    EXPECT_EQ(fault.at, c.at);
  }
}

// How far the scan read before it gave up, where that is not just past the character at fault:
// a reader that places faults after the token places them there.
TEST(JsonLexer, AFaultKeepsHowFarTheScanRead) {
  const struct {
    std::string_view text;
    json::LexRules rules;
    Fault fault;
    std::size_t read;
  } cases[] = {
      {R"("ab)", kEvents, Fault::StringEnd, 4},
      {R"("\udc00")", kEvents, Fault::BadCodePoint, 7},
      {R"("\ud800\u0041")", kEvents, Fault::BadCodePoint, 13},
      {R"("\ud800x")", kEvents, Fault::LoneSurrogate, 8},
      {R"("\ud800\x")", kEvents, Fault::LoneSurrogate, 9},
      {R"("\ud800\)", kEvents, Fault::SurrogateEnd, 9},
      {"\"a\xff\"", kStrict, Fault::BadUtf8, 3},
      {"\"a\xe2\x82x\"", kStrict, Fault::BadUtf8, 5},   // the third byte breaks the sequence
      {"\"a\xed\xa0\x80\"", kStrict, Fault::BadUtf8, 4},  // a surrogate's encoding: its second byte
      {"\"a\xf0\x9f", kStrict, Fault::BadUtf8, 5},        // cut off by the end of the text
      {"-1e999,", kEvents, Fault::NumberRange, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    json::Event value;
    json::LexFault fault;
    ASSERT_FALSE(read(c.text, c.rules, value, fault));
    EXPECT_EQ(fault.fault, c.fault);
    EXPECT_EQ(fault.read, c.read);
  }
  // A reader that takes a leading 0 as a whole number reads 012 as 0.
  json::Lexer lex("012", {.zero_ends_number = true});
  json::Event zero;
  ASSERT_TRUE(lex.number(zero));
  EXPECT_EQ(zero.kind, json::Kind::UInt);
  EXPECT_EQ(lex.pos(), 1u);
}

TEST(JsonLexer, ValuesAndTheRulesThatTellTheReadersApart) {
  json::Event v;
  json::LexFault f;
  ASSERT_TRUE(read(R"("a\u00e9\ud83d\ude00\/\n")", kEvents, v, f));
  EXPECT_EQ(v.s, "a\xc3\xa9\xf0\x9f\x98\x80/\n");
  // Raw bytes pass where the reader takes any bytes.
  v = {};
  ASSERT_TRUE(read("\"\xff\"", kEvents, v, f));
  EXPECT_EQ(v.s, "\xff");
  ASSERT_TRUE(read("18446744073709551615", kEvents, v, f));
  EXPECT_EQ(v.kind, json::Kind::UInt);
  ASSERT_TRUE(read("18446744073709551616", kEvents, v, f));
  EXPECT_EQ(v.kind, json::Kind::Float);
  ASSERT_TRUE(read("-0", kEvents, v, f));
  EXPECT_EQ(v.kind, json::Kind::Int);
  ASSERT_TRUE(read("-0", kStrict, v, f));
  EXPECT_EQ(v.kind, json::Kind::Float);
  EXPECT_TRUE(std::signbit(v.f));
  ASSERT_TRUE(read("-1e-999", kEvents, v, f));  // an underflow reads as a signed zero
  EXPECT_EQ(v.kind, json::Kind::Float);
  EXPECT_TRUE(v.f == 0.0 && std::signbit(v.f));
}

// A string's body written inside another text (a JSON path's key in SQL): its escapes read as a
// string's, up to the end of the text, where a quote or a raw control character is a character.
TEST(JsonLexer, StringBodiesReadTheirEscapesToTheEndOfTheText) {
  struct Case {
    std::string_view text;
    std::optional<std::string> read;
  };
  const Case cases[] = {
      {"", ""},
      {R"(a\"b)", "a\"b"},
      {R"(a"b)", "a\"b"},
      {"a\tb\x01", "a\tb\x01"},
      {R"(caf\u00e9 \ud83d\ude00 \/)", "caf\xc3\xa9 \xf0\x9f\x98\x80 /"},
      {"\xff", "\xff"},
      {R"(a\)", std::nullopt},
      {R"(a\q)", std::nullopt},
      {R"(\u12)", std::nullopt},
      {R"(\udc00)", std::nullopt},
      {R"(\ud800x)", std::nullopt},
      {R"(\ud800\u0041)", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    std::string out;
    json::Lexer lex(c.text, kEvents);
    const bool ok = lex.string_body(out);
    EXPECT_EQ(ok ? std::optional(out) : std::nullopt, c.read);
  }
}

TEST(JsonTokenizer, FaultsAreWordedAndPlacedAsTheDocumentReadersReport) {
  const json::TokenizeRules rules{.lex = {}, .max_depth = 3};
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"a": "\ud800x"})", "invalid unicode code point at line 1 column 13"},
      {R"([1e999, 2])", "number out of range at line 1 column 6"},
      {R"([01])", "invalid number at line 1 column 3"},
      {"[\"a\\qb\"]", "invalid escape at line 1 column 5"},
      {R"(["\u12)", "EOF while parsing a string at line 1 column 6"},
      {R"([1,])", "trailing comma at line 1 column 4"},
      {R"({"a" 1})", "expected `:` at line 1 column 6"},
      {"[[[[1]]]]", "recursion limit exceeded at line 1 column 4"},
      {"[true]\n x", "trailing characters at line 2 column 2"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(std::string(text));
    const json::Document d = json::tokenize(text, rules);
    ASSERT_TRUE(d.syntax_error.has_value());
    EXPECT_EQ(*d.syntax_error, message);
  }
  const json::Document ok = json::tokenize(R"({"k": [1, -2, 2.5, "s", null, true]})", rules);
  ASSERT_FALSE(ok.syntax_error.has_value());
  ASSERT_EQ(ok.events.size(), 11u);
  EXPECT_EQ(ok.events[0].match, 10u);
  EXPECT_EQ(ok.events[2].match, 9u);
  EXPECT_EQ(ok.events[4].kind, json::Kind::Int);
  EXPECT_EQ(ok.events[8].end, 34u);  // just after `true`
}

// The same faults placed after their character and after the whole token found there.
TEST(JsonTokenizer, APlacementPutsAFaultAfterItsCharacterOrItsToken) {
  const json::TokenizeRules by_character{};
  const json::TokenizeRules by_token{.placement = json::Placement::NextToken};
  const struct {
    std::string_view text;
    std::string_view by_character, by_token;
  } cases[] = {
      {"[1 22]", "expected `,` or `]` at line 1 column 4", "expected `,` or `]` at line 1 column 5"},
      {R"({"a" "bc"})", "expected `:` at line 1 column 6", "expected `:` at line 1 column 9"},
      {R"({"a": 1, 23: 4})", "key must be a string at line 1 column 10", "key must be a string at line 1 column 11"},
      {"{} true", "trailing characters at line 1 column 4", "trailing characters at line 1 column 7"},
      {"{} nul", "trailing characters at line 1 column 4", "trailing characters at line 1 column 6"},
      // A string the text cuts off is that, wherever it stands.
      {R"({"a" "b)", "expected `:` at line 1 column 6", "EOF while parsing a string at line 1 column 7"},
      // A colon where none may stand.
      {"[1 :]", "expected `,` or `]` at line 1 column 4", "expected value at line 1 column 4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    const json::Document a = json::tokenize(c.text, by_character);
    const json::Document b = json::tokenize(c.text, by_token);
    ASSERT_TRUE(a.syntax_error && b.syntax_error);
    EXPECT_EQ(*a.syntax_error, c.by_character);
    EXPECT_EQ(*b.syntax_error, c.by_token);
  }
}

}  // namespace
