// Random bytes and random SQL fragments through every dialect's tokenizer: each run ends with
// tokens or a Tokenize error, and the tokens' spans stay inside the input and in order.
#include <sys/mman.h>

#include <random>
#include <string>

#include <gtest/gtest.h>

#include "sql/dialects/dialect.hpp"
#include "sql/tokens/tokenizer.hpp"

namespace vernatic {
namespace {

std::size_t char_count(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

void check_run(const TokenizerConfig& cfg, const std::string& input, DialectType d) {
  auto r = Tokenizer::tokenize(cfg, input);
  if (!r) {
    ASSERT_EQ(r.error().kind(), Error::Kind::Tokenize) << dialect_name(d);
    const auto* p = r.error().positional();
    ASSERT_NE(p, nullptr);
    EXPECT_GE(p->line, 1u);
    EXPECT_GE(p->column, 1u);
    EXPECT_LE(p->start, p->end);
    return;
  }
  // Upper bound on positions: invalid bytes count one character each, so the byte count bounds it.
  const std::size_t limit = input.size();
  std::uint64_t prev_end = 0;
  for (const auto& t : *r) {
    ASSERT_LE(t.span.start, t.span.end) << dialect_name(d);
    ASSERT_LE(t.span.end, limit) << dialect_name(d);
    ASSERT_GE(t.span.start, prev_end) << dialect_name(d);
    prev_end = t.span.end;
  }
}

TEST(TokenizerRobustnessTest, RandomBytes) {
  std::mt19937 rng(20261219);
  std::uniform_int_distribution<int> len(0, 64), byte(0, 255);
  for (DialectType d : kAllDialects) {
    const auto cfg = Dialect::get(d).tokenizer_config;
    for (int i = 0; i < 300; ++i) {
      std::string s(static_cast<std::size_t>(len(rng)), '\0');
      for (auto& c : s) c = static_cast<char>(byte(rng));
      check_run(cfg, s, d);
    }
  }
}

TEST(TokenizerRobustnessTest, RandomFragments) {
  const std::vector<std::string> fragments = {
      "SELECT", " ", "\n", "\t", "'", "\"", "`", "[", "]", "$$", "$tag$", "$", "$1", "/*", "*/", "/*+", "--", "#",
      "//", "0x", "0x1F", "1.5e", "1_0", "..", ".", "10L", "1bd", "r'", "b'", "e'", "x'", "n'", "U&'", "'''",
      "\"\"\"", "\\", "\\'", "''", "@@", "@v", "##t", "::", "->>", "#>>", "<=>", "!~~*", "?::", "not=", "é",
      "日本", "\u2018", "\u2019", "\u201C", "\u201D", "\u00A0", "\xff", "\xc3", "\r", "\v", "%", "INSERT INTO t",
      "FORMAT CSV", "FORMAT", "VALUES", "\n\n", "a", "_", "1", "(", ")", ",", ";", "=", "*", "+", "\0",
  };
  std::mt19937 rng(42);
  std::uniform_int_distribution<std::size_t> pick(0, fragments.size() - 1), count(1, 24);
  for (DialectType d : kAllDialects) {
    const auto cfg = Dialect::get(d).tokenizer_config;
    for (int i = 0; i < 400; ++i) {
      std::string s;
      const std::size_t n = count(rng);
      for (std::size_t k = 0; k < n; ++k) {
        const auto& f = fragments[pick(rng)];
        // The empty fragment stands for a NUL byte.
        if (f.empty())
          s.push_back('\0');
        else
          s += f;
      }
      check_run(cfg, s, d);
    }
  }
}

// Inputs built to make a careless scanner search to the end of the input again and again.
TEST(TokenizerRobustnessTest, PathologicalInputsStayLinear) {
  auto repeat = [](std::string_view part, std::size_t n) {
    std::string s;
    s.reserve(part.size() * n);
    for (std::size_t i = 0; i < n; ++i) s += part;
    return s;
  };
  const std::vector<std::string> inputs = {
      repeat("/*", 200000),     repeat("$a$ $b", 50000),  repeat("''", 200000) + "'", repeat("\"\"", 100000),
      repeat("r'\\'", 100000), repeat("--\n", 100000), repeat("$$", 100001),         repeat("x // y\n", 50000),
      repeat("a", 1000000),      repeat("1", 1000000),    repeat("@", 300000),          repeat("\u00E9", 300000),
      "INSERT INTO t FORMAT CSV\n" + repeat("1,2\n", 100000),
  };
  for (DialectType d : {DialectType::Generic, DialectType::ClickHouse, DialectType::BigQuery, DialectType::Snowflake}) {
    const auto cfg = Dialect::get(d).tokenizer_config;
    for (const auto& in : inputs) check_run(cfg, in, d);
  }
}

TEST(TokenizerRobustnessTest, SpansOfValidInputCountCharacters) {
  const std::string sql = "SELECT 'é日本', \"ö\" FROM t -- ü\nWHERE x = 'a\nb'";
  auto r = Tokenizer::tokenize(TokenizerConfig(), sql);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->back().span.end, char_count(sql));
}

// Positions are 32-bit: a longer text is refused before any token is read. The text is a
// mapping of zero pages, read but never written, so it costs no memory.
TEST(TokenizerRobustnessTest, TextsTooLongForSpansAreRefused) {
  const std::size_t size = kMaxSpanChars + 1;
  void* p = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) GTEST_SKIP() << "no room for a 4 GiB mapping";
  const std::string_view sql(static_cast<const char*>(p), size);
  auto r = Tokenizer::tokenize_list(TokenizerConfig(), sql);
  munmap(p, size);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().to_string(), "Tokenization error at line 1, column 1: Input too large");
}

}  // namespace
}  // namespace vernatic
