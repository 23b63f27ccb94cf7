/*
 * Pins the texts that compare SQL queries without regard to their table aliases. The placeholder
 * cases turn a FROM clause into bindings and render an expression with @n in place of its
 * qualifiers. The other two groups pass raw SQL to the key functions, whose expected keys carry
 * the same @n form. Clause keys collapse repeats, while aggregate FILTER keys keep one entry per
 * call. The text "SELECT (" is expected to give an empty result in both.
 */
#include "engine/equivalence/compare_keys.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/gsp/parser.hpp"

namespace {

namespace eq = quorlane::equivalence;
namespace gsp = quorlane::gsp;
using quorlane::SqlDialect;

// ------------------------------------------------------------------ placeholders

gsp::Select select_of(const std::string& sql) {
  // The text has to be a query whose body is a plain SELECT, because both as<>() results are
  // dereferenced unchecked. EXPECT_TRUE records a parse failure but does not leave the function.
  auto st = gsp::parse_statements(sql, gsp::Dialect::Generic);
  EXPECT_TRUE(st) << sql;
  // Returned by value, so the Select outlives the local parse result it is taken from.
  return *st->at(0).as<gsp::Query>()->body.as<gsp::Select>();
}

// Copies the expression out of the temporary parse result; the text must parse, since the result
// is dereferenced directly.
gsp::Expr expr_of(const std::string& sql) { return *gsp::parse_expression(sql, gsp::Dialect::Generic); }

struct PlaceholderCase {
  const char* from;  // a query whose FROM clause gives the bindings; empty: none
  const char* expr;
  // The rendered expression, with each qualifier replaced by @ and its number and the column
  // spelled as written.
  const char* expected;
};

class Placeholders : public ::testing::TestWithParam<PlaceholderCase> {};

TEST_P(Placeholders, Text) {
  const auto& c = GetParam();
  // An empty FROM text is recognised by its first character, so the field must never be null. It
  // starts the case with no bindings at all.
  eq::QualifierBindings bindings = *c.from ? eq::from_clause_bindings(select_of(c.from)) : eq::QualifierBindings{};
  // Unknown qualifiers get numbers during rendering: with no bindings, u and v become @1 and @2,
  // yet the caller's map must still be empty afterwards.
  const std::size_t before = bindings.size();
  EXPECT_EQ(eq::placeholder_text(expr_of(c.expr), bindings), c.expected) << c.expr;
  EXPECT_EQ(bindings.size(), before);  // only a copy is extended
}

// Numbers follow the order of the FROM clause, going into nested joins: o, c, i and parts are 1 to
// 4, and the unknown z takes the next one, 5. A table joined to itself under one name shares @1.
// The quoted "T" finds the binding t, while the quoted column "X" keeps its spelling. A derived
// table hides its inner tables, so inner_t is unknown outside it and becomes @2 after d.
// Unqualified columns stay as they are.
INSTANTIATE_TEST_SUITE_P(
    Qualifiers, Placeholders,
    ::testing::Values(PlaceholderCase{"SELECT 1 FROM s AS t", "t.x", "@1.x"},
                      PlaceholderCase{"SELECT 1 FROM s AS q", "q.x", "@1.x"},
                      PlaceholderCase{"SELECT 1 FROM orders", "orders.amount", "@1.amount"},
                      PlaceholderCase{"SELECT 1 FROM sales.orders", "sales.orders.amount", "@2.amount"},
                      PlaceholderCase{"", "u.a + u.b + v.c", "@1.a + @1.b + @2.c"},
                      PlaceholderCase{"SELECT 1 FROM t", "\"T\".\"X\"", "@1.\"X\""},
                      PlaceholderCase{"SELECT 1 FROM t", "x", "x"},
                      PlaceholderCase{"SELECT 1 FROM t", "1 + 2", "1 + 2"},
                      PlaceholderCase{"SELECT 1 FROM t JOIN t ON 1 = 1", "t.a = t.b", "@1.a = @1.b"},
                      PlaceholderCase{"SELECT 1 FROM orders o JOIN customers c ON 1 = 1 JOIN (items i JOIN parts ON 1 = 1) ON 1 = 1",
                                      "parts.p + i.q + c.r + o.s + z.t", "@4.p + @3.q + @2.r + @1.s + @5.t"},
                      PlaceholderCase{"SELECT 1 FROM (SELECT a FROM inner_t) AS d", "d.a + inner_t.a", "@1.a + @2.a"}));

// ------------------------------------------------------------------ clause-scope keys

struct KeyCase {
  const char* sql;
  SqlDialect dialect;
  // Listed in the order in which the returned container iterates, which matters for the one case
  // with several keys.
  std::vector<std::string> expected;
};

class ClauseScope : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ClauseScope, Keys) {
  const auto& c = GetParam();
  auto keys = eq::clause_scope_keys(c.sql, c.dialect);
  // Copied into a vector so that the comparison covers contents, order and number of keys,
  // whatever container the function returns.
  EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.end()), c.expected) << c.sql;
}

constexpr SqlDialect G = SqlDialect::Generic;

// A key holds what the clause says in a normalised form: EXCLUDE (B, a) gives {a,b}, lower-cased
// and sorted, and TOP (5) equals TOP 5. A limit after a UNION belongs to the whole, one inside
// parentheses to its branch. The same FILTER condition on two calls and again in a subquery yields
// one key. Near misses such as safe_divide without the SAFE prefix, or an interval with a literal
// day count, yield none.
INSTANTIATE_TEST_SUITE_P(
    Clauses, ClauseScope,
    ::testing::Values(
        KeyCase{"SELECT a FROM t UNION SELECT a FROM u LIMIT 3", G, {"whole-setop-row-limit"}},
        KeyCase{"SELECT a FROM t UNION SELECT a FROM u", G, {}},
        KeyCase{"(SELECT a FROM t LIMIT 5) UNION ALL SELECT a FROM u", G, {"branch-setop-row-limit"}},
        KeyCase{"SELECT TOP 10 PERCENT WITH TIES a FROM t", SqlDialect::TSql, {"select-top:10pt"}},
        KeyCase{"SELECT TOP 5 a FROM t", SqlDialect::TSql, {"select-top:5"}},
        KeyCase{"SELECT TOP (5) a FROM t", SqlDialect::TSql, {"select-top:5"}},
        KeyCase{"SELECT TOP 3 a FROM t UNION SELECT a FROM u", SqlDialect::TSql, {"branch-setop-top:3"}},
        KeyCase{"SELECT count(*) FILTER (WHERE x > 1) FROM t", G, {"fn-filter:x > 1"}},
        KeyCase{"SELECT sum(y) FILTER (WHERE x > 1), count(*) FILTER (WHERE x > 1) FROM t "
                "WHERE EXISTS (SELECT 1 FROM u HAVING max(z) FILTER (WHERE x > 1) > 0)",
                G, {"fn-filter:x > 1"}},
        KeyCase{"SELECT SAFE.divide(a, b) FROM t", SqlDialect::BigQuery, {"fn-safe:divide"}},
        KeyCase{"SELECT safe_divide(a, b) FROM t", SqlDialect::BigQuery, {}},
        KeyCase{"SELECT INTERVAL '1' DAY", G, {}},
        KeyCase{"SELECT INTERVAL n DAY FROM t", G, {"dyn-interval:n|Some(Day)|None"}},
        KeyCase{"SELECT INTERVAL '1-2' YEAR TO MONTH", G, {"qualified-interval:INTERVAL '1-2' YEAR TO MONTH"}},
        KeyCase{"SELECT * EXCEPT (a) FROM t", SqlDialect::BigQuery, {"star-exclude:{a}"}},
        KeyCase{"SELECT * EXCLUDE (B, a) FROM t", SqlDialect::DuckDb, {"star-exclude:{a,b}"}},
        KeyCase{"SELECT * REPLACE (t.x + 1 AS Y) FROM s AS t", SqlDialect::BigQuery, {"star-replace:y=@1.x + 1"}},
        KeyCase{"SELECT * REPLACE (q.x + 1 AS Y) FROM s AS q", SqlDialect::BigQuery, {"star-replace:y=@1.x + 1"}},
        KeyCase{"SELECT first_value(a IGNORE NULLS ORDER BY b DESC LIMIT 2) FROM t", G,
                {"agg-arg-limit:2", "agg-arg-orderby:b DESC", "fn-nulls:IGNORE"}},
        KeyCase{"SELECT a FROM t TABLESAMPLE BERNOULLI (10)", G, {"table-sample:TABLESAMPLE BERNOULLI (10)"}},
        KeyCase{"SELECT a FROM orders o TABLESAMPLE BERNOULLI (10)", G, {"table-sample:TABLESAMPLE BERNOULLI (10)"}},
        KeyCase{"SELECT a FROM t", G, {}}, KeyCase{"SELECT (", G, {}}));

TEST(ClauseScope, SameClauseInTwoTextsGivesTheSameKeys) {
  // Both aliases name the first table of their FROM clause and so become @1, and the output names
  // x and X fold together.
  EXPECT_EQ(eq::clause_scope_keys("SELECT * REPLACE (t.x AS x) FROM s AS t", SqlDialect::BigQuery),
            eq::clause_scope_keys("SELECT * REPLACE (other.x AS X) FROM s AS other", SqlDialect::BigQuery));
  // LIMIT 3 cuts the rows of the whole union in the first text but only those of its second branch
  // in the other, so the two can return different rows and must not share keys.
  EXPECT_NE(eq::clause_scope_keys("SELECT a FROM t UNION SELECT a FROM u LIMIT 3", G),
            eq::clause_scope_keys("SELECT a FROM t UNION (SELECT a FROM u LIMIT 3)", G));
}

// ------------------------------------------------------------------ aggregate FILTER keys

struct FilterCase {
  const char* sql;
  // One entry per filtered call, as name|(arguments)|condition. Repeats stay, unlike in the clause
  // keys.
  std::vector<std::string> expected;
};

class AggregateFilters : public ::testing::TestWithParam<FilterCase> {};

TEST_P(AggregateFilters, Keys) {
  // Compared as a list, so a missing repeat or a different order fails the case.
  EXPECT_EQ(eq::aggregate_filter_keys(GetParam().sql, G), GetParam().expected) << GetParam().sql;
}

// With a single table the qualifier is dropped, so o.status and status give the same key; with a
// join it becomes @1, since the column could come from either side. A name taken from a WITH
// clause keeps its number even when it stands alone, as in @1.a. The schema in pg_catalog.count is
// left out, and a DISTINCT stays within the arguments. Calls without FILTER add nothing.
INSTANTIATE_TEST_SUITE_P(
    Calls, AggregateFilters,
    ::testing::Values(
        FilterCase{"SELECT count(*) FILTER (WHERE o.status = 'x') FROM orders o", {"count|(*)|status = 'x'"}},
        FilterCase{"SELECT count(*) FILTER (WHERE status = 'x') FROM orders", {"count|(*)|status = 'x'"}},
        FilterCase{"SELECT count(*) FILTER (WHERE o.status = 'x') FROM orders o JOIN items i ON o.id = i.oid",
                   {"count|(*)|@1.status = 'x'"}},
        FilterCase{"SELECT count(*) FILTER (WHERE q.status = 'x') FROM orders q JOIN items r ON q.id = r.oid",
                   {"count|(*)|@1.status = 'x'"}},
        FilterCase{"SELECT sum(DISTINCT o.amount) FILTER (WHERE o.amount > 0) FROM orders o",
                   {"sum|(DISTINCT amount)|amount > 0"}},
        FilterCase{"SELECT pg_catalog.count(*) FILTER (WHERE a > 1) FROM t", {"count|(*)|a > 1"}},
        // The subquery's own binding applies inside it, the outer one again after it.
        FilterCase{"SELECT count(*) FILTER (WHERE o.a = 1), (SELECT max(i.b) FILTER (WHERE i.c = 2) FROM items i), "
                   "min(o.d) FILTER (WHERE o.e = 3) FROM orders o",
                   {"count|(*)|a = 1", "max|(b)|c = 2", "min|(d)|e = 3"}},
        FilterCase{"WITH c AS (SELECT 1 AS a) SELECT count(*) FILTER (WHERE c.a = 1) FROM c", {"count|(*)|@1.a = 1"}},
        FilterCase{"SELECT count(*) FILTER (WHERE a = 1), count(*) FILTER (WHERE a = 1) FROM t",
                   {"count|(*)|a = 1", "count|(*)|a = 1"}},
        FilterCase{"SELECT count(*) FROM t", {}}, FilterCase{"SELECT (", {}}));

TEST(AggregateFilters, OrderDoesNotMatterButCountDoes) {
  // The same two calls in either order of the select list must give one list, so the keys cannot
  // simply follow the text.
  EXPECT_EQ(eq::aggregate_filter_keys("SELECT count(*) FILTER (WHERE a = 1), sum(b) FILTER (WHERE c = 2) FROM t", G),
            eq::aggregate_filter_keys("SELECT sum(b) FILTER (WHERE c = 2), count(*) FILTER (WHERE a = 1) FROM t", G));
  // One filtered count against two identical ones: the queries differ in their number of output
  // columns, which a set of keys would hide.
  EXPECT_NE(eq::aggregate_filter_keys("SELECT count(*) FILTER (WHERE a = 1) FROM t", G),
            eq::aggregate_filter_keys("SELECT count(*) FILTER (WHERE a = 1), count(*) FILTER (WHERE a = 1) FROM t", G));
}

}  // namespace
