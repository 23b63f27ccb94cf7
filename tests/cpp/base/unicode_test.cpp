#include <gtest/gtest.h>

#include <cstdint>

#include "base/ascii.hpp"
#include "base/unicode.hpp"

namespace qb = quorlane::base;

TEST(Unicode, WhiteSpaceIsTheUnicodeProperty) {
  for (char32_t cp : {0x09u, 0x0Du, 0x20u, 0x85u, 0xA0u, 0x1680u, 0x2000u, 0x200Au, 0x2028u, 0x2029u, 0x202Fu,
                      0x205Fu, 0x3000u})
    EXPECT_TRUE(qb::is_white_space(cp)) << std::hex << static_cast<std::uint32_t>(cp);
  // Zero-width space, byte order mark and the next-line neighbours are not white space.
  for (char32_t cp : {0x08u, 0x0Eu, 0x84u, 0x200Bu, 0xFEFFu, 0x180Eu, 0xFFFDu})
    EXPECT_FALSE(qb::is_white_space(cp)) << std::hex << static_cast<std::uint32_t>(cp);
}

TEST(Unicode, TrimWhiteSpace) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {" \t\r\n", ""},
      {"  abc\n", "abc"},
      {"\xE2\x80\x83x y\xC2\xA0", "x y"},          // em space and no-break space
      {"\xE3\x80\x80x\xE2\x80\xA8", "x"},          // ideographic space, line separator
      {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},          // a zero-width space stays
      {" \xFF ", "\xFF"},                          // a malformed byte is never trimmed
      {" \x80\xA0", "\x80\xA0"},                   // nor is a stray continuation byte
      {"\xC2 ", "\xC2"},                           // nor a cut sequence
      {" \xC2\xA0\xC2\xA0 ", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(qb::trim_white_space(in), out) << in;
}

TEST(Unicode, FullCaseMapping) {
  EXPECT_EQ(qb::to_upper_full("stra\xC3\x9F" "e"), "STRASSE");
  EXPECT_EQ(qb::to_upper_full("\xEF\xAC\x81x"), "FIX");  // the fi ligature
  EXPECT_EQ(qb::to_lower_full("\xCE\xA3\xCE\x91\xCE\xA3"), "\xCF\x83\xCE\xB1\xCF\x82");  // final sigma
  EXPECT_EQ(qb::to_lower_full("\xC4\xB0"), "i\xCC\x87");  // capital I with dot above
  EXPECT_EQ(qb::to_lower_full("Plain ASCII"), "plain ascii");
  EXPECT_EQ(qb::to_upper_full("Plain ASCII"), "PLAIN ASCII");
  // A broken pattern becomes U+FFFD; the rest is mapped as usual.
  EXPECT_EQ(qb::to_upper_full("\xFF\xC3\xA9"), "\xEF\xBF\xBD\xC3\x89");
}

TEST(Unicode, UpperForAsciiLookup) {
  const std::pair<const char*, const char*> cases[] = {
      {"sum", "SUM"},
      {"Count_If", "COUNT_IF"},
      {"\xC4\xB1", "I"},                         // dotless i
      {"\xC5\xBF" "um", "SUM"},                  // long s
      {"skewne\xC3\x9F", "SKEWNESS"},            // sharp s
      {"\xEF\xAC\x83x", "FFIX"},                 // the ffi ligature
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9T\xC3\xA9"}, // upper case that is not ASCII: kept as written
      {"\xC4\xB0", "\xC4\xB0"},                  // already upper case
      {"a\xFF" "b", "A\xFF" "B"},                // a malformed byte is kept and matches no word
      {"\xC1\x93UM", "\xC1\x93UM"},              // an overlong S is no S
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(qb::upper_for_ascii_lookup(in), out) << in;
}

TEST(Ascii, CaseChangesOnlyAsciiLetters) {
  EXPECT_EQ(qb::ascii_lower("\xC3\x80" "BC_9z"), "\xC3\x80" "bc_9z");
  EXPECT_EQ(qb::ascii_upper("\xC3\xA0" "bc_9Z"), "\xC3\xA0" "BC_9Z");
  static_assert(qb::ascii_lower('Q') == 'q' && qb::ascii_upper('q') == 'Q' && qb::ascii_lower('[') == '[');
}
