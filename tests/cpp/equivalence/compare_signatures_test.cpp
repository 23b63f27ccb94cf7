/*
 * Pins the signatures that stand for dialect clauses such as ASOF, (+), FINAL, postfix GROUPING
 * SETS and FETCH modifiers. The table runs whole queries through stripped_clause_signatures and
 * compares sorted lists, often pairing a clause with a dialect or spelling that must give nothing.
 * The last test calls the token helpers directly, with the index of the clause's first token, to
 * reach the edges of the token list.
 */
#include "engine/equivalence/compare_signatures.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace eq = quorlane::equivalence;
using quorlane::SqlDialect;

struct SignatureCase {
  const char* sql;
  SqlDialect dialect;
  // Sorted and without repeats; empty when the dialect does not have the clause.
  std::vector<std::string> expected;
};

class Signatures : public ::testing::TestWithParam<SignatureCase> {};

TEST_P(Signatures, SortedList) {
  EXPECT_EQ(eq::stripped_clause_signatures(GetParam().sql, GetParam().dialect), GetParam().expected) << GetParam().sql;
}

constexpr SqlDialect G = SqlDialect::Generic;

// A clause can give a general signature and a detailed one: the ASOF query that parses adds its
// condition a.t >= b.t, while the broken text yields only the general form. For (+), b.id occurs
// twice but is listed once beside b.k. FINAL is tied to the alias when there is one, so events AS
// e gives FINAL@e, and db.events gives just events. GROUPING SETS counts as postfix only after a
// grouping column, and its tokens are joined by single blanks.
INSTANTIATE_TEST_SUITE_P(
    Clauses, Signatures,
    ::testing::Values(
        // ASOF: the token scan also covers texts the parser rejects.
        SignatureCase{"SELECT FROM FROM a ASOF JOIN b MATCH_CONDITION (a.t >= b.t) ((", SqlDialect::Snowflake,
                      {"ASOF/MATCH_CONDITION"}},
        SignatureCase{"SELECT * FROM a ASOF JOIN b MATCH_CONDITION (a.t >= b.t) ON a.id = b.id", SqlDialect::Snowflake,
                      {"ASOF/MATCH_CONDITION", "ASOF/MATCH_CONDITION:a.t >= b.t"}},
        SignatureCase{"SELECT * FROM a ASOF JOIN b ON a.id = b.id WHERE MATCH_CONDITION = 1", SqlDialect::Snowflake, {}},
        // (+) only under oracle, one signature per distinct occurrence.
        SignatureCase{"SELECT * FROM a, b WHERE a.id = b.id(+)", G, {}},
        SignatureCase{"SELECT * FROM a, b WHERE a.id = b.id(+) AND a.k = b.k(+) AND a.j = b.id(+)", SqlDialect::Oracle,
                      {"Oracle (+) outer join", "Oracle (+):b.id", "Oracle (+):b.k"}},
        SignatureCase{"SELECT * FROM a, b WHERE 1 = 1 AND b.id(+) = a.id", SqlDialect::Oracle,
                      {"Oracle (+) outer join", "Oracle (+):ANDb.id"}},
        // FINAL only under clickhouse; the name before it.
        SignatureCase{"SELECT * FROM db.events FINAL", G, {}},
        SignatureCase{"SELECT * FROM db.events FINAL", SqlDialect::ClickHouse, {"FINAL@events"}},
        SignatureCase{"SELECT * FROM events AS e FINAL", SqlDialect::ClickHouse, {"FINAL@e"}},
        // Postfix GROUPING SETS only under databricks, hive and spark.
        SignatureCase{"SELECT a FROM t GROUP BY a GROUPING SETS ((a))", SqlDialect::Spark,
                      {"postfix GROUPING SETS:( ( a ) )"}},
        SignatureCase{"SELECT a, b FROM t GROUP BY a, b GROUPING SETS ((a), (b))", SqlDialect::Hive,
                      {"postfix GROUPING SETS:( ( a ) , ( b ) )"}},
        SignatureCase{"SELECT a FROM t GROUP BY GROUPING SETS ((a))", SqlDialect::Spark, {}},
        SignatureCase{"SELECT a FROM t GROUP BY a GROUPING SETS ((a))", SqlDialect::DuckDb, {}},
        // FETCH modifiers.
        SignatureCase{"SELECT a FROM t ORDER BY a FETCH FIRST 10 PERCENT ROWS WITH TIES", G,
                      {"FETCH PERCENT", "FETCH WITH TIES"}},
        SignatureCase{"SELECT a FROM t ORDER BY a FETCH FIRST 10 ROWS ONLY", G, {}},
        SignatureCase{"SELECT a FROM t", G, {}}, SignatureCase{"", G, {}}));

TEST(Signatures, ClauseOrderDoesNotMatter) {
  const char* a = "SELECT * FROM x, y WHERE x.a = y.a(+) AND x.b = y.b(+)";
  const char* b = "SELECT * FROM x, y WHERE x.b = y.b(+) AND x.a = y.a(+)";
  // The marked columns y.a and y.b come in opposite order in the two texts, so only a sorted
  // result makes the lists equal.
  EXPECT_EQ(eq::stripped_clause_signatures(a, SqlDialect::Oracle), eq::stripped_clause_signatures(b, SqlDialect::Oracle));
  // Here parse_query is held to the same list as stripped_clause_signatures.
  EXPECT_EQ(eq::parse_query(a, SqlDialect::Oracle), eq::stripped_clause_signatures(a, SqlDialect::Oracle));
}

TEST(Signatures, TokenScansAtTheEdges) {
  // Leaves out the Eof token, so the indices below count only tokens written in the text. A text
  // that cannot be tokenized gives an empty list.
  auto tokens = [](const char* sql) {
    std::vector<quorlane::gsp::Token> out;
    auto all = quorlane::gsp::tokenize(sql, quorlane::gsp::Dialect::Generic);
    if (!all) return out;
    for (const auto& t : *all)
      if (t.kind != quorlane::gsp::TokenKind::Eof) out.push_back(t);
    return out;
  };
  auto t = tokens("FINAL x");
  // FINAL is the first token, so there is no name before it to report.
  EXPECT_FALSE(eq::final_target_text(t, 0));
  t = tokens("SELECT t FINAL");
  // Token 1 is t, but it is a selected column with no FROM before it, not a table.
  EXPECT_FALSE(eq::final_target_text(t, 2));
  t = tokens("FROM (SELECT 1) FINAL");
  // The tokens are FROM, (, SELECT, 1, ) and FINAL at index 5. A subquery without an alias has no
  // name, so its closing parenthesis stands for it.
  EXPECT_EQ(eq::final_target_text(t, 5), ")");
  t = tokens("(+) = a");
  // The marker opens the text and has no operand on its left.
  EXPECT_FALSE(eq::oracle_outer_join_signature(t, 0));
  t = tokens("a = b (+)");
  // Index 3 is the opening parenthesis of the marker, after a, = and b. The operand stops at the
  // equals sign.
  EXPECT_EQ(eq::oracle_outer_join_signature(t, 3), "Oracle (+):b");
  t = tokens("GROUPING SETS ((a), (b)");
  // The outer parenthesis is never closed, so the list has no end and no signature is given.
  EXPECT_FALSE(eq::postfix_grouping_sets_signature(t, 0));
}

}  // namespace
