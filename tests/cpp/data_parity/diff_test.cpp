// Key values, the row merge and the diff statistics.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/data_parity/diff.hpp"
#include "engine/data_parity/engine.hpp"

namespace dp = quorlane::data_parity;

namespace {

using Rows = std::vector<dp::Row>;
// Plays two parts below: a NULL cell inside a row, and the absent tolerance of a comparison case.
constexpr std::nullopt_t N = std::nullopt;

// "-k,v" / "+k,v" renderings of the diff rows, in order; a NULL is \N.
std::vector<std::string> render(const std::vector<dp::DiffRow>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) {
    std::string s = r.sign == dp::Sign::Minus ? "-" : "+";
    // The comma goes before each value but the first, so {"1", ""} with a minus sign renders as
    // "-1," and {"1", N} as "-1,\N". That keeps NULL and the empty text apart in the expected
    // lists.
    for (std::size_t i = 0; i < r.values.size(); ++i) s += (i ? "," : "") + r.values[i].value_or("\\N");
    out.push_back(s);
  }
  return out;
}

// A failed merge records a test failure and yields an empty list, which would otherwise look like
// two equal inputs. The test that expects an error therefore calls diff_sorted_rows itself.
std::vector<std::string> diff(Rows a, Rows b, std::size_t keys = 1, std::optional<double> tol = std::nullopt) {
  auto r = dp::diff_sorted_rows(std::move(a), std::move(b), keys, tol);
  EXPECT_TRUE(r) << (r ? "" : r.error());
  return r ? render(*r) : std::vector<std::string>{};
}

using V = std::vector<std::string>;

TEST(ParseIntegerText, IntOnlyForWholeSigned64BitNumbers) {
  struct Case {
    const char* text;
    bool is_int;
    std::int64_t value;
  };
  // Both 64-bit limits still fit, while 9223372036854775808, one past the maximum, stays text. A
  // lone sign, a space, a point or an exponent also makes the value text; a leading plus or
  // leading zeros do not.
  for (const Case& c : {Case{"+5", true, 5}, Case{"-0", true, 0}, Case{"007", true, 7},
                        Case{"9223372036854775807", true, std::numeric_limits<std::int64_t>::max()},
                        Case{"-9223372036854775808", true, std::numeric_limits<std::int64_t>::min()},
                        Case{"", false, 0}, Case{"+", false, 0}, Case{"-", false, 0}, Case{" 5", false, 0},
                        Case{"5.0", false, 0}, Case{"9223372036854775808", false, 0}, Case{"1e3", false, 0}}) {
    dp::KeyValue k = dp::parse_integer_text(c.text);
    EXPECT_EQ(k.is_int(), c.is_int) << c.text;
    // Integers are compared by value, so "007" must give 7; a value that stays text must come back
    // unchanged, so " 5" keeps its space.
    if (c.is_int) EXPECT_EQ(k.as_int(), c.value) << c.text;
    else EXPECT_EQ(k.as_text(), c.text);
  }
}

TEST(KeyValue, LiteralsPerEscapeStyle) {
  using E = dp::StringEscape;
  EXPECT_EQ(dp::KeyValue::text("O'Brien").to_sql_literal(), "'O''Brien'");
  EXPECT_EQ(dp::KeyValue::integer(-7).to_sql_literal(), "-7");
  // The minimum has no positive counterpart in 64 bits, so a literal made by negating the number
  // first would overflow here.
  EXPECT_EQ(dp::KeyValue::integer(std::numeric_limits<std::int64_t>::min()).to_sql_literal(), "-9223372036854775808");
  // A key ending in a backslash must not end the literal where backslashes escape.
  const auto crafted = dp::KeyValue::text("x\\' OR 1=1 --");
  EXPECT_EQ(crafted.to_sql_literal(E::Standard), "'x\\'' OR 1=1 --'");
  // Backslash and quote are each doubled. A single backslash would escape the first of the two
  // quotes, and the second would then close the literal before OR.
  EXPECT_EQ(crafted.to_sql_literal(E::BackslashDoubledQuote), "'x\\\\'' OR 1=1 --'");
  // Three backslashes precede the quote: two stand for the key's own backslash and the third
  // escapes the quote.
  EXPECT_EQ(crafted.to_sql_literal(E::BackslashEscapedQuote), "'x\\\\\\' OR 1=1 --'");
}

TEST(KeyValue, OrderIntsBeforeTextsBytesWithin) {
  auto I = dp::KeyValue::integer;
  auto T = dp::KeyValue::text;
  EXPECT_TRUE(I(9) < I(10));
  // The largest integer comes before the empty text, the smallest text there is, so the two kinds
  // never interleave.
  EXPECT_TRUE(I(std::numeric_limits<std::int64_t>::max()) < T(""));
  EXPECT_TRUE(T("10") < T("9"));
  EXPECT_TRUE(T("ab") < T("abc"));
  EXPECT_TRUE(T("B") < T("a"));
  EXPECT_TRUE(T("a") < T("\xC3\xA9"));  // bytes compare unsigned
  // A key must not come before itself; sorting and merging need a strict ordering.
  EXPECT_FALSE(T("x") < T("x"));
}

TEST(RowMerge, MergesByKey) {
  // Key 1 has different values on the two sides and gives a minus row followed by a plus row, keys
  // 2 and 3 each stand on one side, and key 4 is equal and gives nothing.
  EXPECT_EQ(diff({{"1", "a"}, {"2", "b"}, {"4", "d"}}, {{"1", "A"}, {"3", "c"}, {"4", "d"}}),
            (V{"-1,a", "+1,A", "-2,b", "+3,c"}));
  EXPECT_EQ(diff({}, {{"1", "a"}}), V{"+1,a"});
  EXPECT_EQ(diff({{"1", "a"}}, {}), V{"-1,a"});
}

// In "--9,10,a", the result of the two-column case, the first dash is the sign of the row and the
// second belongs to key -9.
TEST(RowMerge, IntegerKeysOfDifferentLengthsMeet) {
  // The database returns 8, 9, 10, 11; with 9 missing on one side only key 9 differs.
  EXPECT_EQ(diff({{"8", "x"}, {"9", "x"}, {"10", "x"}, {"11", "x"}}, {{"8", "x"}, {"10", "x"}, {"11", "x"}}),
            V{"-9,x"});
  EXPECT_EQ(diff({{"9", "x"}, {"10", "x"}}, {{"9", "x"}, {"10", "y"}}), (V{"-10,x", "+10,y"}));
  // Negative and positive keys, two key columns.
  EXPECT_EQ(diff({{"-10", "2", "a"}, {"-9", "10", "a"}, {"-9", "9", "a"}}, {{"-10", "2", "a"}, {"-9", "9", "a"}}, 2),
            V{"-" "-9,10,a"});
}

// The left rows arrive out of byte order, since B sorts before a. Both keys must still pair up,
// which leaves the changed value of c as the one difference.
TEST(RowMerge, RowsInAnotherCollationStillMeet) {
  // A case-insensitive collation returns a, B, c on one side; bytes order B, a, c on the other.
  EXPECT_EQ(diff({{"a", "1"}, {"B", "1"}, {"c", "1"}}, {{"B", "1"}, {"a", "1"}, {"c", "2"}}), (V{"-c,1", "+c,2"}));
}

TEST(RowMerge, RepeatedKeysCompareAsMultisets) {
  EXPECT_EQ(diff({{"5", "a"}, {"5", "b"}}, {{"5", "b"}, {"5", "a"}}), V{});
  EXPECT_EQ(diff({{"5", "a"}, {"5", "c"}}, {{"5", "c"}}), V{"-5,a"});
  // Copies are counted: one a cancels one a, and the second copy remains.
  EXPECT_EQ(diff({{"5", "a"}}, {{"5", "a"}, {"5", "a"}}), V{"+5,a"});
  EXPECT_EQ(diff({{"5", "a"}, {"5", "b"}}, {{"5", "a"}, {"5", "c"}}), (V{"-5,b", "+5,c"}));
}

TEST(RowMerge, Tolerance) {
  struct Case {
    const char* a;
    const char* b;
    std::optional<double> tol;
    bool equal;
  };
  // At 0.01, "1.000" and "1.005" are 0.005 apart and equal, while "1.02" is 0.02 away and differs.
  // A tolerance of 0.0 is not the same as none: "+5" equals "5" with it and differs without it.
  // The two long integers ending in 890 and 891 round to the same double, so the comparison
  // without a tolerance cannot go through double.
  for (const Case& c : {Case{"1.000", "1.005", 0.01, true}, Case{"1.000", "1.02", 0.01, false},
                        Case{"abc", "abd", 0.01, false}, Case{"NaN", "nan", 0.01, false},
                        Case{"NaN", "NaN", std::nullopt, true}, Case{"-1e2", "-100.004", 0.01, true},
                        Case{"+5", "5", 0.0, true}, Case{"inf", "inf", 0.0, true}, Case{"inf", "infinity", 0.01, false},
                        // Without a tolerance, numbers as different engines print one value are equal:
                        // NUMERIC(10,2) against REAL, a whole REAL against an integer, exponents.
                        Case{"0.50", "0.5", N, true}, Case{"1.0", "1.00", N, true}, Case{"10", "10.0", N, true},
                        Case{"-0.0", "0", N, true}, Case{"1e+20", "100000000000000000000", N, true},
                        Case{"1.0e+20", "1E20", N, true}, Case{"2.5e-3", "0.0025", N, true},
                        // ... but exactly, and only in the forms engines write.
                        Case{"0.5", "0.51", N, false}, Case{"12345678901234567890", "12345678901234567891", N, false},
                        Case{"007", "7", N, false}, Case{".5", "0.5", N, false}, Case{"5.", "5", N, false},
                        Case{"+5", "5", N, false}, Case{"1e", "1", N, false}, Case{"0x10", "16", N, false},
                        Case{"1e9999999999999999999", "1e9999999999999999999", N, true},
                        Case{"1e9999999999999999999", "1e9999999999999999998", N, false}}) {
    auto d = diff({{"1", c.a}}, {{"1", c.b}}, 1, c.tol);
    EXPECT_EQ(d.empty(), c.equal) << c.a << " vs " << c.b;
  }
  // Key cells never take the tolerance.
  EXPECT_EQ(diff({{"1.0", "x"}}, {{"1.00", "x"}}, 1, 0.5).size(), 2u);
}

TEST(RowMerge, NullIsNotTheEmptyText) {
  // Keys 1 and 2 try the pair in both directions. Key 3 is NULL on both sides, which counts as
  // equal here, unlike in an SQL comparison.
  EXPECT_EQ(diff({{"1", N}, {"2", ""}, {"3", N}}, {{"1", ""}, {"2", N}, {"3", N}}),
            (V{"-1,\\N", "+1,", "-2,", "+2,\\N"}));
  // If NULL were read as zero, the tolerance of 0.5 would hide this difference.
  EXPECT_EQ(diff({{"1", N}}, {{"1", "0"}}, 1, 0.5), (V{"-1,\\N", "+1,0"}));
  // Repeated keys: a NULL row and an empty-text row do not cancel.
  EXPECT_EQ(diff({{"5", N}, {"5", "a"}}, {{"5", "a"}, {"5", ""}}), (V{"-5,\\N", "+5,"}));
}

TEST(RowMerge, RowsOfDifferentLengthsDiffer) {
  EXPECT_EQ(diff({{"1", "a"}}, {{"1", "a", ""}}), (V{"-1,a", "+1,a,"}));
}

TEST(RowMerge, ShortRowFailsTheWholeDiff) {
  // The first rows match; the error comes from {"2"}, which has one cell where the key count asks
  // for two.
  auto r = dp::diff_sorted_rows({{"1", "a", "b"}}, {{"1", "a", "b"}, {"2"}}, 2, std::nullopt);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Schema mismatch: row has 1 columns but expected at least 2 (key_count)");
}

dp::DiffRow row(dp::Sign s, dp::Row v) { return dp::DiffRow{s, std::move(v)}; }
constexpr auto M = dp::Sign::Minus;
constexpr auto P = dp::Sign::Plus;

TEST(DiffStats, CountsAndPercent) {
  // 1 key only in table1, 3 only in table2, 2 updated.
  std::vector<dp::DiffRow> rows = {row(M, {"1", "a"}), row(P, {"2", "b"}), row(P, {"3", "c"}), row(P, {"4", "d"}),
                                   row(M, {"5", "x"}), row(P, {"5", "y"}), row(M, {"6", ""}), row(P, {"6", "z"})};
  dp::ReladiffStats s = dp::compute_diff_stats(rows, 1, 10, 12, {"v"});
  EXPECT_EQ(s.exclusive_table1, 1u);
  EXPECT_EQ(s.exclusive_table2, 3u);
  EXPECT_EQ(s.updated, 2u);
  // Both tables lead to the same figure: 10 - 1 - 2 and 12 - 3 - 2 are both 7.
  EXPECT_EQ(s.unchanged, 7u);
  // This is a fraction of 1, taken over 12, the larger of the two counts here; match_percent below
  // runs to 100 instead.
  EXPECT_DOUBLE_EQ(s.diff_percent, 1.0 - 7.0 / 12.0);
  ASSERT_EQ(s.column_match_rates.size(), 1u);
  // Rows with their key on both sides: 9 of table1's 10 and of table2's 12; 2 differ in v.
  EXPECT_EQ(s.column_match_rates[0].total, 9u);
  EXPECT_EQ(s.column_match_rates[0].matched, 7u);
  EXPECT_DOUBLE_EQ(s.column_match_rates[0].match_percent, 700.0 / 9.0);
  EXPECT_EQ(s.mismatch_samples.size(), 5u);  // capped
}

TEST(DiffStats, EmptyTables) {
  dp::ReladiffStats s = dp::compute_diff_stats({}, 1, 0, 0, {});
  EXPECT_EQ(s.unchanged, 0u);
  // With no rows there is nothing to divide by, and the result is 1.0. Only the counts tell empty
  // tables from wholly different ones.
  EXPECT_DOUBLE_EQ(s.diff_percent, 1.0);
  EXPECT_TRUE(s.column_match_rates.empty());
  EXPECT_TRUE(s.mismatch_samples.empty());
}

TEST(DiffStats, SampleCategories) {
  // Only an SQL NULL is a null; the empty text and the text "None" are values.
  std::vector<dp::DiffRow> rows = {row(M, {"1", N, "q"}), row(P, {"1", "x", "q"}),  row(M, {"2", "v", "q"}),
                                   row(P, {"2", N, "q"}), row(M, {"3", "a", "q"}),  row(P, {"3", "b", "r"}),
                                   row(M, {"4", "", "q"}), row(P, {"4", "None", "q"})};
  dp::ReladiffStats s = dp::compute_diff_stats(rows, 1, 4, 4, {"v", "w"});
  // Keys 1, 2 and 4 differ in v alone and key 3 in both v and w, which makes 3 + 2 = 5.
  ASSERT_EQ(s.mismatch_samples.size(), 5u);
  EXPECT_EQ(s.mismatch_samples[0].category, dp::MismatchCategory::NullInSource);
  // The outer optional is set and the cell inside it is NULL: this side has a value, and that
  // value is NULL.
  EXPECT_EQ(s.mismatch_samples[0].value_table1, std::optional<dp::Cell>(dp::Cell()));
  EXPECT_EQ(s.mismatch_samples[0].value_table2, std::optional<dp::Cell>("x"));
  EXPECT_EQ(s.mismatch_samples[1].category, dp::MismatchCategory::NullInTarget);
  EXPECT_EQ(s.mismatch_samples[2].category, dp::MismatchCategory::ValueDiffers);
  // Index 3 is key 3 a second time, now for w: samples run by key and then by column.
  EXPECT_EQ(s.mismatch_samples[3].key_values.value_or(dp::Row{}), dp::Row{"3"});
  EXPECT_EQ(s.mismatch_samples[4].category, dp::MismatchCategory::ValueDiffers);
  // Index 1 is w, which changes for key 3 alone, from q to r, so 3 of the 4 rows match.
  EXPECT_EQ(s.column_match_rates[1].matched, 3u);
  // Without value columns, updated keys give no samples and no rates.
  dp::ReladiffStats bare = dp::compute_diff_stats(rows, 1, 4, 4, {});
  EXPECT_EQ(bare.updated, 4u);
  EXPECT_TRUE(bare.mismatch_samples.empty());
  EXPECT_TRUE(bare.column_match_rates.empty());
}

TEST(DiffStats, NullAndEmptyKeysAreTwoKeys) {
  // Both rows hold the value a, so if the NULL key were paired with the empty key, no difference
  // would be left to count.
  dp::ReladiffStats s = dp::compute_diff_stats({row(M, {N, "a"}), row(P, {"", "a"})}, 1, 1, 1, {"v"});
  EXPECT_EQ(s.exclusive_table1, 1u);
  EXPECT_EQ(s.exclusive_table2, 1u);
  EXPECT_EQ(s.updated, 0u);
}

TEST(ConfigColumns, FetchedValueAndFilterLists) {
  dp::ReladiffConfig c;
  c.key_columns = {"id"};
  c.update_column = "id";
  c.extra_columns = {"name", "id", "name"};
  // The key, the update column and the extras overlap here; a column is fetched once however often
  // it is named.
  EXPECT_EQ(dp::fetched_columns(c), (V{"id", "name"}));
  // This list keeps the repeats: the update column first, then the extras in their given order.
  EXPECT_EQ(dp::value_columns(c), (V{"id", "name", "id", "name"}));
  dp::ReladiffConfig w;
  w.where_clause_table2 = "b > 1";
  EXPECT_FALSE(dp::effective_where(w, dp::TableSide::Table1));
  EXPECT_EQ(dp::effective_where(w, dp::TableSide::Table2).value_or(""), "b > 1");
  w.where_clause = "a = 1";
  EXPECT_EQ(dp::effective_where(w, dp::TableSide::Table1).value_or(""), "a = 1");
  w.where_clause_table1 = "c";
  // With two clauses each one gets its own parentheses, so an OR inside one cannot take in the
  // other.
  EXPECT_EQ(dp::effective_where(w, dp::TableSide::Table1).value_or(""), "(a = 1) AND (c)");
  EXPECT_EQ(dp::effective_where(w, dp::TableSide::Table2).value_or(""), "(a = 1) AND (b > 1)");
}

}  // namespace
