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
      {R"("a\)", kEvents, Fault::StringEnd, 3},
      {"\"a\x01\"", kEvents, Fault::ControlCharacter, 2},
      {R"("a\q")", kEvents, Fault::BadEscape, 3},
      {R"("\u12g4")", kEvents, Fault::BadEscape, 5},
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

}  // namespace
