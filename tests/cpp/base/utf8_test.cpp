#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/char_offsets.hpp"
#include "base/utf8.hpp"

namespace qb = quorlane::base;

namespace {

std::string hex(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    static const char* d = "0123456789ABCDEF";
    if (!out.empty()) out += ' ';
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

struct DecodeCase {
  const char* bytes;
  std::u32string strict;   // what the strict rules read
  std::u32string pattern;  // what the byte-pattern rules read
};

const DecodeCase kDecodeCases[] = {
    {"", U"", U""},
    {"a\x7F", U"a\x7F", U"a\x7F"},
    {"\xC3\xA9", U"\u00E9", U"\u00E9"},
    {"\xE2\x82\xAC", U"\u20AC", U"\u20AC"},
    {"\xF0\x9F\x98\x80", U"\U0001F600", U"\U0001F600"},
    {"\xF4\x8F\xBF\xBF", U"\U0010FFFF", U"\U0010FFFF"},
    // A real U+FFFD is one character of three bytes.
    {"\xEF\xBF\xBD", U"\uFFFD", U"\uFFFD"},
    // Overlong forms: each byte is bad under the strict rules.
    {"\xC0\xAF", U"\uFFFD\uFFFD", U"/"},
    {"\xE0\x80\x80", U"\uFFFD\uFFFD\uFFFD", std::u32string(1, U'\0')},
    // A surrogate and a value past U+10FFFF.
    {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD", std::u32string(1, char32_t{0xD800})},
    {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD", std::u32string(1, char32_t{0x110000})},
    // Broken patterns are bad under both rules, one U+FFFD per byte, and reading goes on.
    {"\xE2\x82", U"\uFFFD\uFFFD", U"\uFFFD\uFFFD"},
    {"\xE2(\xA1", U"\uFFFD(\uFFFD", U"\uFFFD(\uFFFD"},
    {"\x80x", U"\uFFFDx", U"\uFFFDx"},
    {"\xF8\x88\x80\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD", U"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"\xFF\xC3\xA9", U"\uFFFD\u00E9", U"\uFFFD\u00E9"},
};

}  // namespace

TEST(Utf8, DecodesUnderBothRules) {
  for (const auto& c : kDecodeCases) {
    EXPECT_EQ(qb::decode_utf8_all(c.bytes), c.strict) << hex(c.bytes);
    EXPECT_EQ(qb::decode_utf8_all(c.bytes, qb::Utf8Rules::Pattern), c.pattern) << hex(c.bytes);
  }
}

TEST(Utf8, DecodeAtGivesLengthOrZero) {
  struct Case {
    const char* bytes;
    std::size_t at, len;
    char32_t cp;
  };
  const Case cases[] = {
      {"a\xC3\xA9", 0, 1, U'a'},        {"a\xC3\xA9", 1, 2, 0xE9},
      {"a\xC3\xA9", 2, 0, 0},           {"\xF0\x9F\x98\x80", 0, 4, 0x1F600},
      {"\xF0\x9F\x98", 0, 0, 0},        {"\xC1\x81", 0, 0, 0},
  };
  for (const auto& c : cases) {
    char32_t cp = 0;
    EXPECT_EQ(qb::decode_utf8_at(c.bytes, c.at, cp), c.len) << hex(c.bytes) << " at " << c.at;
    if (c.len) {
      EXPECT_EQ(cp, c.cp);
    }
  }
  // The one-character reader moves one byte past a bad sequence.
  std::string_view s = "\xE2\x82x";
  std::size_t i = 0;
  EXPECT_EQ(qb::decode_utf8(s, i), qb::kReplacementCharacter);
  EXPECT_EQ(i, 1u);
}

TEST(Utf8, EncodesEveryLengthAtItsBounds) {
  const std::pair<char32_t, std::string> cases[] = {
      {0x00, std::string(1, '\0')},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& [cp, bytes] : cases) {
    std::string out;
    qb::append_utf8(out, cp);
    EXPECT_EQ(out, bytes) << std::hex << static_cast<std::uint32_t>(cp);
    // Every code point written comes back as itself.
    EXPECT_EQ(qb::decode_utf8_all(out), std::u32string(1, cp));
  }
  // Surrogates are written in the three-byte pattern; reading them back is a caller's choice.
  std::string s;
  qb::append_utf8(s, 0xD800);
  EXPECT_EQ(s, "\xED\xA0\x80");
  EXPECT_FALSE(qb::is_valid_utf8(s));
}

TEST(Utf8, ValidityAndRepair) {
  struct Case {
    const char* bytes;
    bool valid;
    const char* repaired;
  };
  const Case cases[] = {
      {"", true, ""},
      {"abc \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", true, "abc \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"\xEF\xBF\xBD", true, "\xEF\xBF\xBD"},
      {"\xFF", false, "\xEF\xBF\xBD"},
      {"\xC3", false, "\xEF\xBF\xBD"},
      {"a\x80", false, "a\xEF\xBF\xBD"},
      // Overlong and surrogate forms are repaired byte by byte, never decoded into
      // the character they imitate.
      {"\xC0\xAF", false, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xED\xA0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xF5\x80\x80\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(qb::is_valid_utf8(c.bytes), c.valid) << hex(c.bytes);
    const std::string fixed = qb::to_valid_utf8(c.bytes);
    EXPECT_EQ(fixed, c.repaired) << hex(c.bytes);
    EXPECT_TRUE(qb::is_valid_utf8(fixed));
  }
  // A NUL byte is valid UTF-8 and survives.
  const std::string nul("a\0b", 3);
  EXPECT_TRUE(qb::is_valid_utf8(nul));
  EXPECT_EQ(qb::to_valid_utf8(nul), nul);
}

TEST(Utf8, CharOffsetsMatchTheDecodedCharacters) {
  // Texts that cross the 64-character blocks with the widest characters and with bad bytes,
  // where a character's offset lies furthest from its index.
  std::string wide, mixed;
  for (int i = 0; i < 200; ++i) wide += "\xF0\x9F\x98\x80";
  for (int i = 0; i < 150; ++i) mixed += i % 3 == 0 ? "a" : i % 3 == 1 ? "\xC3\xA9" : "\xE2\x82\xAC\xFF";
  const std::string texts[] = {"", "a", std::string(130, 'x'), "\xC3\xA9", wide, mixed, "\xE2\x82x\xF0\x9F\x98"};
  for (const std::string& s : texts) {
    for (const auto rules : {qb::Utf8Rules::Strict, qb::Utf8Rules::Pattern}) {
      std::vector<std::size_t> expected;
      for (std::size_t i = 0; i < s.size();) {
        expected.push_back(i);
        (void)qb::decode_utf8(s, i, rules);
      }
      expected.push_back(s.size());
      const qb::CharOffsets got = qb::char_offsets(s, rules);
      ASSERT_EQ(got.size(), expected.size()) << hex(s.substr(0, 16));
      for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(got[i], expected[i]) << "character " << i;
    }
  }
}
