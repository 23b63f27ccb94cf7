#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sql/bare_names.hpp"
#include "sql/reserved.hpp"

namespace vernatic {
namespace {

using D = DialectType;

TEST(ReservedWordsTest, SetSizes) {
  struct Row {
    D dialect;
    std::size_t size;
  };
  for (auto [d, n] : {Row{D::Druid, 117}, Row{D::PostgreSQL, 137}, Row{D::DuckDB, 149}, Row{D::MySQL, 265},
                      Row{D::SingleStore, 545}, Row{D::Doris, 378}, Row{D::Trino, 137}, Row{D::BigQuery, 134},
                      Row{D::SQLite, 144}, Row{D::StarRocks, 151}, Row{D::Redshift, 157}, Row{D::TSQL, 184}}) {
    ASSERT_NE(reserved_words(d), nullptr) << dialect_name(d);
    EXPECT_EQ(reserved_words(d)->size(), n) << dialect_name(d);
  }
  // Dialects that share a set share the object.
  EXPECT_EQ(reserved_words(D::Materialize), reserved_words(D::PostgreSQL));
  EXPECT_EQ(reserved_words(D::Athena), reserved_words(D::Trino));
  EXPECT_EQ(reserved_words(D::TiDB), reserved_words(D::MySQL));
  EXPECT_EQ(reserved_words(D::DataFusion), reserved_words(D::Druid));
  EXPECT_EQ(reserved_words(D::Fabric), reserved_words(D::TSQL));
}

TEST(ReservedWordsTest, Membership) {
  for (D d : kAllDialects) {
    if (!reserved_words(d)) continue;
    for (auto w : {"Select", "SELECT", "select"}) EXPECT_TRUE(is_reserved_word(d, w)) << dialect_name(d);
    EXPECT_FALSE(is_reserved_word(d, "")) << dialect_name(d);
  }
  // PostgreSQL and MariaDB refuse a bare `table` or `offset` where a name stands; MariaDB `recursive` too.
  for (D d : {D::Druid, D::Tableau, D::DuckDB, D::Trino, D::SQLite, D::StarRocks, D::Redshift, D::PostgreSQL,
              D::MySQL, D::SingleStore, D::Doris})
    EXPECT_TRUE(is_reserved_word(d, "table")) << dialect_name(d);
  EXPECT_FALSE(is_reserved_word(D::BigQuery, "table"));
  for (D d : {D::PostgreSQL, D::DuckDB}) EXPECT_TRUE(is_reserved_word(d, "offset")) << dialect_name(d);
  EXPECT_TRUE(is_reserved_word(D::MySQL, "recursive"));
  EXPECT_TRUE(is_reserved_word(D::PostgreSQL, "key"));
  EXPECT_TRUE(is_reserved_word(D::MySQL, "KEY"));
  for (D d : {D::DuckDB, D::Trino, D::BigQuery}) EXPECT_FALSE(is_reserved_word(d, "key")) << dialect_name(d);
  EXPECT_FALSE(is_reserved_word(D::SingleStore, "all"));
  EXPECT_TRUE(is_reserved_word(D::SingleStore, "memsql"));
  EXPECT_TRUE(is_reserved_word(D::DuckDB, "qualify"));
  EXPECT_FALSE(is_reserved_word(D::DuckDB, "values"));
  for (auto w : {"key", "File", "PROC", "tran", "openrowset", "identity_insert"})
    EXPECT_TRUE(is_reserved_word(D::TSQL, w)) << w;
  for (auto w : {"keys", "name", "date", "within"}) EXPECT_FALSE(is_reserved_word(D::TSQL, w)) << w;
  for (D d : {D::Generic, D::Snowflake, D::Hive, D::Spark, D::Oracle, D::ClickHouse, D::Databricks,
              D::Teradata, D::Solr}) {
    EXPECT_EQ(reserved_words(d), nullptr);
    EXPECT_FALSE(is_reserved_word(d, "select")) << dialect_name(d);
  }
  EXPECT_FALSE(is_reserved_word(std::nullopt, "select"));
}

TEST(ReservedWordsTest, LengthLimitAndCaseFolding) {
  // Only ASCII letters fold; other bytes must match exactly.
  EXPECT_FALSE(is_reserved_word(D::PostgreSQL, "S\xC3\x89LECT"));
  EXPECT_FALSE(is_reserved_word(D::PostgreSQL, std::string(129, 'a')));
  EXPECT_FALSE(is_reserved_word(D::PostgreSQL, std::string(128, 'a')));
  EXPECT_FALSE(is_reserved_word(D::PostgreSQL, "select "));
}

// The lookup table is keyed on a few bytes of a word, so words that share them (and sets that
// grow, shrink and are copied) must still answer exactly.
TEST(ReservedWordsTest, SetAnswersExactlyThroughGrowthRemovalAndCopies) {
  std::vector<std::string> words;
  // Same first, middle and last bytes and length; then every length from 1 to 40.
  for (char c = 'a'; c <= 'z'; ++c) words.push_back(std::string("s") + c + "lxct" + c + "t");
  for (char c = 'a'; c <= 'z'; ++c) words.push_back(std::string("ab") + c + "yz" + c + "ba");
  for (std::size_t n = 1; n <= 40; ++n) words.push_back(std::string(n, 'q'));
  ReservedWordSet set;
  for (const std::string& w : words) set.add(w);
  set.add(words.front());  // a second add changes nothing
  ASSERT_EQ(set.size(), words.size());
  const std::vector<std::string> removed = {words[3], words[30], std::string(7, 'q'), std::string(33, 'q')};
  ReservedWordSet before = set;
  for (const std::string& w : removed) set.remove(w);
  set.remove("notaword");
  EXPECT_EQ(set.size(), words.size() - removed.size());
  EXPECT_EQ(before.size(), words.size());
  auto upper = [](std::string w) {
    for (char& c : w) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return w;
  };
  for (const std::string& w : words) {
    const bool gone = std::find(removed.begin(), removed.end(), w) != removed.end();
    EXPECT_EQ(set.contains(w), !gone) << w;
    EXPECT_EQ(set.contains_folded(upper(w)), !gone) << w;
    EXPECT_TRUE(before.contains_folded(upper(w))) << w;
  }
  // Near misses: one byte changed inside, a byte more, a byte fewer, bytes that only fold in ASCII.
  for (std::string_view miss : {"slxxctat", "sblxctaq", "abayzbba", "abyyzaba", "abayzab", "abayzabaa", "\xC3\x89"}) {
    EXPECT_FALSE(set.contains_folded(miss)) << miss;
    EXPECT_FALSE(before.contains_folded(miss)) << miss;
  }
  EXPECT_FALSE(set.contains_folded(""));
  EXPECT_FALSE(set.contains_folded(std::string(41, 'q')));
  // A copy grows on its own.
  ReservedWordSet copy = before;
  copy.add("extra");
  EXPECT_TRUE(copy.contains_folded("EXTRA"));
  EXPECT_FALSE(before.contains_folded("extra"));
}

// Whether a bare name reads as itself, under the rules of a name from a schema (completion: any
// characters, a letter the dialect's fold changes quoted) and of a name the parser read bare
// (the generator: a word already, a digit first where the target allows it).
TEST(ReservedWordsTest, ReadsBare) {
  const BareNames schema_pg{.reserved = reserved_words(D::PostgreSQL), .words_only = true, .fold = NameFold::Lower};
  const BareNames schema_snowflake{.reserved = reserved_words(D::Snowflake), .words_only = true, .fold = NameFold::Upper};
  const BareNames schema_mysql{.reserved = reserved_words(D::MySQL), .words_only = true};
  const BareNames parsed_mysql{.reserved = reserved_words(D::MySQL), .digit_first = true};
  const BareNames no_dialect{.digit_first = true};
  struct Row {
    const BareNames* rules;
    std::string name;
    bool bare;
  };
  const Row rows[] = {
      {&schema_pg, "orders", true},          {&schema_pg, "order_2", true},     {&schema_pg, "straße", true},
      {&schema_pg, "Orders", false},         {&schema_pg, "select", false},     {&schema_pg, "SELECT", false},
      {&schema_pg, "order lines", false},    {&schema_pg, "a-b", false},        {&schema_pg, "2nd", false},
      {&schema_pg, "", false},               {&schema_mysql, "Orders", true},   {&schema_mysql, "2nd", false},
      {&parsed_mysql, "2nd", true},          {&parsed_mysql, "Select", false},  {&no_dialect, "select", true},
      // Under an upper-folding engine a name in one letter case is its bare word's; one mixing the two is not.
      {&schema_snowflake, "ORDERS", true},   {&schema_snowflake, "orders", true},  {&schema_snowflake, "Orders", false},
      {&schema_snowflake, "ÄRENDE_2", true},
      // No reserved word is longer than 128 bytes.
      {&schema_pg, std::string(200, 'a'), true},
  };
  for (const Row& r : rows) EXPECT_EQ(reads_bare(r.name, *r.rules), r.bare) << r.name;
}

}  // namespace
}  // namespace vernatic
