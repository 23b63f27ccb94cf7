// Classification, redaction and the small text rules that decide what leaves the process.
#include <gtest/gtest.h>

#include <chrono>

#include "telemetry/internal.hpp"

namespace {

using namespace quorlane::telemetry;
using namespace quorlane::telemetry::detail;
using nlohmann::json;

// A doubled quote or a backslash-escaped quote stays inside the literal: 'O''Brien' becomes a
// single ?, while 'a' 'b' becomes two. Whitespace is collapsed in the rest and trimmed at both
// ends.
TEST(MaskLiterals, ReplacesQuotedLiteralsAndCollapsesWhitespace) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"Column 'a b'  not\nfound", "Column ? not found"},
      {"SELECT * FROM t WHERE name = 'O''Brien'", "SELECT * FROM t WHERE name = ?"},
      {"x = 'it\\'s' and y = 'z'", "x = ? and y = ?"},
      {"'a' 'b'", "? ?"},
      {"''", "?"},
      {"'''", "?'"},                      // a doubled quote closes on its first half
      {"'ab''cd", "?'cd"},                // no closing quote: back off into the last doubled quote
      {"'unterminated", "'unterminated"},  // nothing to close on
      {"'a\\\nb' tail", "'a\\ b' tail"},   // a backslash cannot escape a line feed
      {"  \t lead and trail \n", "lead and trail"},
      {"a\u00a0\u2003b\u3000", "a b"},    // Unicode whitespace
      {"caf\u00e9 'cr\u00e8me' ok", "caf\u00e9 ? ok"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(mask_literals(c.in), c.out) << c.in;
}

// A credential word counts only when it stands alone between underscores or the ends of the name,
// in any letter case. So "primary_key", "_key" and "key_" are hidden, while "keys", "keyboard" and
// "monkey" are not.
TEST(RedactSecrets, HidesValuesOfCredentialNames) {
  struct Case {
    const char* name;
    bool hidden;
  } cases[] = {
      {"API_KEY", true},       {"db_password", true},  {"password_hash", true}, {"primary_key", true},
      {"my_token", true},      {"x_auth", true},       {"req_sig", true},       {"Authorization", true},
      {"connection_string", true}, {"\u212Aey", true},  // KELVIN SIGN lowercases to k
      {"passwords", false},    {"keys", false},        {"sql", false},          {"keyboard", false},
      {"monkey", false},       {"_key", true},         {"key_", true},          {"dialect", false},
  };
  for (const auto& c : cases) {
    // The value holds a quoted literal so that both outcomes can be told apart: a secret name
    // gives "****", and any other name still has its literal masked, giving "v ?".
    json out = redact_secrets(std::string_view(c.name), "v 'x'");
    if (c.hidden)
      EXPECT_EQ(out, "****") << c.name;
    else
      EXPECT_EQ(out, "v ?") << c.name;
  }
}

TEST(RedactSecrets, WalksArraysAndObjectsByMemberName) {
  // Covers each kind of value. Strings are masked, while numbers, null and booleans pass through
  // unchanged, except under a secret name: "pwd" hides even the number 5.
  json in = {{"options", {{"token", "x"}, {"mode", "a  b"}}},
             {"list", json::array({"'s'", 1, nullptr, true, json{{"pwd", 5}}})},
             {"n", 3}};
  // Member order does not matter here, since the JSON library compares objects by key.
  json expected = {{"options", {{"mode", "a b"}, {"token", "****"}}},
                   {"list", json::array({"?", 1, nullptr, true, json{{"pwd", "****"}}})},
                   {"n", 3}};
  // The outermost value has no name of its own, so only member names inside it can mark something
  // as secret.
  EXPECT_EQ(redact_secrets(std::nullopt, in), expected);
  // A secret name hides a whole structure, not only strings.
  EXPECT_EQ(redact_secrets(std::string_view("credentials"), in), "****");
}

// Matching ignores letter case, and the order of the rows settles overlaps: "parse failed on
// connection" fits two classes and gets parse_error. Text that fits no row, the empty string
// included, is "unknown".
TEST(ClassifyError, FirstMatchingRowWins) {
  struct Case {
    const char* text;
    const char* cls;
  } cases[] = {
      {"Parse error at line 1, column 5: ...", "parse_error"},
      {"SYNTAX problem", "parse_error"},
      {"Unexpected Token ')'", "parse_error"},
      {"Connection refused", "connection"},
      {"socket closed", "connection"},
      {"parse failed on connection", "parse_error"},
      {"request TIMEOUT", "timeout"},
      {"Permission denied", "permission"},
      {"access denied", "permission"},
      {"EmptyLineage", "empty_result"},
      {"empty lineage", "unknown"},
      {"ParseError: x; y", "parse_error"},
      {"", "unknown"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_class_name(classify_error(c.text)), c.cls) << c.text;
}

TEST(TextHelpers, CutNeverSplitsACharacter) {
  // With 499 single bytes in front, the first two-byte character takes bytes 500 and 501. A limit
  // of 500 falls between them, so the cut has to step back to 499.
  std::string text(499, 'a');
  text += "\u00e9\u00e9";  // two-byte characters straddling the limit
  std::string_view cut = cut_at_char_boundary(text, kReasonLimit);
  EXPECT_EQ(cut.size(), 499u);
  EXPECT_TRUE(is_valid_utf8(cut));
  std::string euro;
  for (int i = 0; i < 200; ++i) euro += "\u20ac";  // 600 bytes of three-byte characters
  cut = cut_at_char_boundary(euro, kReasonLimit);
  // 166 whole characters take 498 bytes and a 167th would end at 501, past the limit.
  EXPECT_EQ(cut.size(), 498u);
  EXPECT_TRUE(is_valid_utf8(cut));
  EXPECT_EQ(cut_at_char_boundary("short", kReasonLimit), "short");
}

TEST(TextHelpers, Utf8AndTrim) {
  EXPECT_TRUE(is_valid_utf8("abc \u00e9 \u20ac \U0001F600"));
  // Each string breaks UTF-8 differently: a byte that never occurs, a lead byte with nothing after
  // it, an overlong form, an encoded surrogate, and a continuation byte without a lead.
  for (std::string bad : {"\xff", "\xc3", "\xc0\xaf", "\xed\xa0\x80", "a\x80"}) EXPECT_FALSE(is_valid_utf8(bad));
  EXPECT_EQ(trim_unicode_space("  abc\n"), "abc");
  // Only the ends are trimmed; the space between x and y stays.
  EXPECT_EQ(trim_unicode_space("\u2003x y\u00a0"), "x y");
  EXPECT_EQ(trim_unicode_space(" \t\r\n"), "");
}

TEST(Envelope, TimeFormat) {
  using namespace std::chrono;
  // The 999 milliseconds show that fractions are dropped, not rounded: the result ends in 09, not
  // 10.
  auto t = sys_days{year{2026} / March / 5} + hours{7} + minutes{4} + seconds{9} + milliseconds{999};
  EXPECT_EQ(format_utc_time(t), "2026-03-05T07:04:09Z");
  // Times before the epoch are held at the epoch.
  EXPECT_EQ(format_utc_time(system_clock::time_point{} - seconds{1}), "1970-01-01T00:00:00Z");
  EXPECT_EQ(format_utc_time(system_clock::time_point{}), "1970-01-01T00:00:00Z");
}

TEST(Duration, ZeroWhenStartLiesAhead) {
  // A start one hour ahead would give a negative span, which is reported as 0.
  EXPECT_EQ(duration_ms_since(Clock::now() + std::chrono::hours(1)), 0u);
  // Only a lower bound can be checked, because time passes between the two clock readings.
  EXPECT_GE(duration_ms_since(Clock::now() - std::chrono::milliseconds(1500)), 1500u);
}

TEST(Delivery, CredentialsOnlyOverHttpsOrLoopback) {
  struct Case {
    const char* url;
    bool allowed;
  } cases[] = {
      {"https://ingest.example.com/v2/track", true},
      {"HTTPS://backend.example.com/api/sdk/failures", true},
      {"http://127.0.0.1:8080/sdk/failures", true},
      {"http://127.9.8.7/sdk/failures", true},
      {"http://[::1]:9/sdk/failures", true},
      {"http://example.com/sdk/failures", false},
      {"http://127.0.0.1.example.com/sdk/failures", false},
      {"http://10.0.0.1/sdk/failures", false},
      {"http://localhost/sdk/failures", false},
      {"ftp://127.0.0.1/sdk/failures", false},
      {"file:///etc/passwd", false},
      {"backend.example.com/sdk/failures", false},
      {"/sdk/failures", false},
  };
  for (const auto& c : cases) EXPECT_EQ(url_allows_sending(c.url), c.allowed) << c.url;
}

TEST(Delivery, HeaderValuesCannotCarryLineBreaks) {
  EXPECT_TRUE(header_value_is_safe("acme-tenant"));
  EXPECT_FALSE(header_value_is_safe("acme\r\nX-Evil: 1"));
  EXPECT_FALSE(header_value_is_safe("acme\nX"));
  // The explicit length keeps the NUL inside the view. Built from the bare literal, the view would
  // end after "a" and the check would see a harmless value.
  EXPECT_FALSE(header_value_is_safe(std::string_view("a\0b", 3)));
}

}  // namespace
