/*
 * Checks suggest_rewrites by comparing what it returns, as exact text and in exact order, with
 * tables of expected strings. Two helpers flatten a result into strings, one for query rewrites
 * and one for index suggestions, and two parameterized suites run SQL through them against one
 * shared schema. The plain tests cover what those strings leave out or what the shared schema does
 * not hold: record fields, column statistics, dialects, foreign keys, unusual names and very long
 * conditions. An empty expected list is a real check, since it pins down a query for which a
 * suggestion would be wrong or useless.
 */
#include "engine/assist/rewriter.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace rw = quorlane::assist::rewriter;
namespace qs = quorlane::schema;

// The keys here drive many of the expectations. u.id is a whole primary key, so joining on it
// cannot multiply rows; t has no key, so its rows may repeat; pair is keyed by two columns, so
// neither k1 nor k2 is unique alone. Column order matters as well, because a star is expanded in
// it: orders gives id, total, customer_id. Adding a column or a key changes expected strings in
// both suites.
const qs::SchemaDefinition& test_schema() {
  // Parsed on the first call and shared by the calls after it, so a test that needs other
  // statistics or another dialect builds its own schema instead of changing this one. The parse
  // result is dereferenced at once, so the YAML must stay valid. It names no dialect, so the cases
  // run under whatever default the parser sets.
  static const qs::SchemaDefinition schema = *qs::from_yaml_str(R"(
tables:
  orders:
    columns: [{name: id, type: int}, {name: total, type: int}, {name: customer_id, type: int}]
    primary_key: [id]
  customers:
    columns: [{name: id, type: int}, {name: name, type: text}]
    primary_key: [id]
  t:
    columns: [{name: a, type: int}, {name: b, type: int}, {name: x, type: int}]
  u:
    columns: [{name: id, type: int}, {name: x, type: int}]
    primary_key: [id]
  pair:
    columns: [{name: k1, type: int}, {name: k2, type: int}]
    primary_key: [k1, k2]
)");
  return schema;
}

// Each rule's suggestions as "rule: rewritten text", in the order they come.
std::vector<std::string> rewrites(const std::string& sql) {
  std::vector<std::string> out;
  // The loop reaches suggestions as a direct member of the call's result, so a result returned by
  // value stays alive until the loop ends. Putting another function call between the two could end
  // its life before the first pass.
  for (const auto& s : rw::suggest_rewrites(sql, test_schema()).suggestions) out.push_back(s.rule + ": " + s.rewritten_sql);
  return out;
}

// Serves both suites, which read expected differently: rewrites compares "rule: sql" strings,
// while indexes compares "table.column: reason" strings.
struct RewriteCase {
  const char* sql;
  // Compared as a whole vector, so a missing, extra or reordered suggestion fails the case. For
  // SELECT t.* FROM t WHERE b IN (SELECT id FROM u) the star expansion must come before the join,
  // and each is a rewrite of the original text: the join version still says t.*. An empty list
  // means that no suggestion may come.
  std::vector<std::string> expected;
};

// Holds no state and exists to carry the parameter type. Its cases register under the prefix given
// at instantiation, as Rules/Rewrites, so the plain TEST(Rewrites, ...) tests further down form a
// separate suite and may use another fixture class.
class Rewrites : public ::testing::TestWithParam<RewriteCase> {};

// Case and spacing count. A lower-case "select * from orders" is expected back with upper-case
// keywords, while the table name in "FROM Orders" keeps the spelling of the query. The SQL is
// streamed into the failure message because a parameterized case is otherwise known by its index.
TEST_P(Rewrites, ByteForByte) { EXPECT_EQ(rewrites(GetParam().sql), GetParam().expected) << GetParam().sql; }

// A worked union: id is unique in u, so neither branch of SELECT id, x repeats a row, and x is
// listed and fixed to 1 in one branch and 2 in the other, so no row is in both. Listing a alone
// fails the first condition and id alone the second; 1 against 1.0 fails because the two are
// equal. In the join cases the IN term leaves the WHERE clause and the other terms stay; when none
// is left, WHERE goes too.
INSTANTIATE_TEST_SUITE_P(
    Rules, Rewrites,
    ::testing::Values(
        // star_to_columns: each star in its place, qualified by the alias the query gives.
        RewriteCase{"select * from orders", {"star_to_columns: SELECT id, total, customer_id FROM orders"}},
        RewriteCase{"SELECT * FROM orders o JOIN customers c ON o.customer_id = c.id",
                    {"star_to_columns: SELECT o.id, o.total, o.customer_id, c.id, c.name FROM orders o JOIN customers "
                     "c ON o.customer_id = c.id"}},
        RewriteCase{"SELECT * FROM orders JOIN customers ON orders.customer_id = customers.id",
                    {"star_to_columns: SELECT orders.id, orders.total, orders.customer_id, customers.id, "
                     "customers.name FROM orders JOIN customers ON orders.customer_id = customers.id"}},
        RewriteCase{"SELECT DISTINCT * FROM orders",
                    {"star_to_columns: SELECT DISTINCT id, total, customer_id FROM orders"}},
        RewriteCase{"SELECT * FROM Orders", {"star_to_columns: SELECT id, total, customer_id FROM Orders"}},
        RewriteCase{"SELECT t.*, (SELECT * FROM u LIMIT 1) AS f FROM t",
                    {"star_to_columns: SELECT a, b, x, (SELECT * FROM u LIMIT 1) AS f FROM t"}},
        RewriteCase{"WITH w AS (SELECT * FROM t) SELECT * FROM customers",
                    {"star_to_columns: WITH w AS (SELECT * FROM t) SELECT id, name FROM customers"}},
        // Nothing the star would cover may be left out or doubled.
        RewriteCase{"SELECT o.*, c.name FROM orders o JOIN customers c ON o.customer_id = c.id",
                    {"star_to_columns: SELECT o.id, o.total, o.customer_id, c.name FROM orders o JOIN customers c ON "
                     "o.customer_id = c.id"}},
        RewriteCase{"SELECT c.name, *, 1 AS k FROM orders o JOIN customers c ON o.customer_id = c.id",
                    {"star_to_columns: SELECT c.name, o.id, o.total, o.customer_id, c.id, c.name, 1 AS k FROM orders o "
                     "JOIN customers c ON o.customer_id = c.id"}},
        RewriteCase{"SELECT x.* FROM orders o", {}},
        RewriteCase{"SELECT * FROM unknown_table", {}},
        RewriteCase{"SELECT * FROM orders o JOIN nowhere n ON o.id = n.id", {}},
        RewriteCase{"SELECT * FROM orders JOIN customers USING (id)", {}},
        RewriteCase{"SELECT * FROM orders, (SELECT 1 AS one) AS d", {}},
        RewriteCase{"SELECT * EXCLUDE (id) FROM orders", {}},
        RewriteCase{"WITH orders AS (SELECT 1 AS z) SELECT * FROM orders", {}},

        // subquery_to_join, over a column that is its table's whole primary key.
        RewriteCase{"SELECT a FROM t WHERE b IN (SELECT id FROM u WHERE u.x = 1)",
                    {"subquery_to_join: SELECT a FROM t INNER JOIN (SELECT id FROM u WHERE u.x = 1) AS _quorlane_subq "
                     "ON b = _quorlane_subq.id"}},
        RewriteCase{"SELECT a FROM t WHERE x = 1 AND b IN (SELECT id FROM u)",
                    {"subquery_to_join: SELECT a FROM t INNER JOIN (SELECT id FROM u) AS _quorlane_subq ON b = "
                     "_quorlane_subq.id WHERE x = 1"}},
        RewriteCase{"SELECT a FROM t WHERE (b IN (SELECT id FROM u)) AND (x = 1 OR x = 2)",
                    {"subquery_to_join: SELECT a FROM t INNER JOIN (SELECT id FROM u) AS _quorlane_subq ON b = "
                     "_quorlane_subq.id WHERE (x = 1 OR x = 2)"}},
        RewriteCase{"SELECT a FROM t WHERE (b IN (SELECT id FROM u) AND x = 1)",
                    {"subquery_to_join: SELECT a FROM t INNER JOIN (SELECT id FROM u) AS _quorlane_subq ON b = "
                     "_quorlane_subq.id WHERE (x = 1)"}},
        RewriteCase{"SELECT a FROM t WHERE ((b IN (SELECT id FROM u))) AND a > 0",
                    {"subquery_to_join: SELECT a FROM t INNER JOIN (SELECT id FROM u) AS _quorlane_subq ON b = "
                     "_quorlane_subq.id WHERE a > 0"}},
        RewriteCase{"SELECT t.* FROM t WHERE b IN (SELECT id FROM u)",
                    {"star_to_columns: SELECT a, b, x FROM t WHERE b IN (SELECT id FROM u)",
                     "subquery_to_join: SELECT t.* FROM t INNER JOIN (SELECT id FROM u) AS _quorlane_subq ON b = "
                     "_quorlane_subq.id"}},
        RewriteCase{"SELECT a FROM t WHERE b IN (SELECT x FROM u)", {}},         // x repeats: the join would too
        RewriteCase{"SELECT a FROM t WHERE b IN (SELECT k1 FROM pair)", {}},     // part of a key is no key
        RewriteCase{"SELECT a FROM t WHERE b IN (SELECT a FROM nowhere)", {}},   // nothing known of it
        RewriteCase{"SELECT a FROM t WHERE b NOT IN (SELECT id FROM u)", {}},
        RewriteCase{"SELECT a FROM t WHERE b IN (SELECT id FROM u LIMIT 3)", {}},
        RewriteCase{"SELECT a FROM t WHERE b IN (SELECT id FROM u WHERE u.x = t.b)", {}},
        RewriteCase{"SELECT a FROM t WHERE b IN (SELECT id AS i FROM u)", {}},
        RewriteCase{"SELECT a FROM t WHERE b IN (SELECT DISTINCT id FROM u)", {}},
        RewriteCase{"SELECT a FROM t WHERE x = 1 OR b IN (SELECT id FROM u)", {}},
        RewriteCase{"SELECT a FROM t WHERE id IN (SELECT id FROM u)", {}},       // id would be ambiguous
        RewriteCase{"SELECT * FROM t WHERE b IN (SELECT id FROM u)", {"star_to_columns: SELECT a, b, x FROM t WHERE b IN (SELECT id FROM u)"}},

        // union_to_union_all, only where no branch repeats a row and no row is in both branches.
        RewriteCase{"SELECT id, x FROM u WHERE x = 1 UNION SELECT id, x FROM u WHERE x = 2",
                    {"union_to_union_all: SELECT id, x FROM u WHERE x = 1 UNION ALL SELECT id, x FROM u WHERE x = 2"}},
        RewriteCase{"SELECT DISTINCT a, x FROM t WHERE x = 1 UNION DISTINCT SELECT DISTINCT a, x FROM T WHERE (x = 2)",
                    {"union_to_union_all: SELECT DISTINCT a, x FROM t WHERE x = 1 UNION ALL SELECT DISTINCT a, x FROM T "
                     "WHERE (x = 2)"}},
        RewriteCase{"SELECT 'UNION' AS a, u.id FROM u WHERE x = 1 UNION SELECT 'other', id FROM u WHERE x = 1",
                    {"union_to_union_all: SELECT 'UNION' AS a, u.id FROM u WHERE x = 1 UNION ALL SELECT 'other', id FROM "
                     "u WHERE x = 1"}},
        RewriteCase{"SELECT a, x FROM t WHERE a > 0 AND x = 1 GROUP BY a, x UNION SELECT a, x FROM t WHERE 2 = x GROUP BY a, x",
                    {"union_to_union_all: SELECT a, x FROM t WHERE a > 0 AND x = 1 GROUP BY a, x UNION ALL SELECT a, x "
                     "FROM t WHERE 2 = x GROUP BY a, x"}},
        RewriteCase{"SELECT a FROM t WHERE x = 1 UNION SELECT a FROM t WHERE x = 2", {}},           // a may repeat
        RewriteCase{"SELECT id FROM u WHERE x = 1 UNION SELECT id FROM u WHERE x = 2", {}},         // x not listed
        RewriteCase{"SELECT id, x FROM u WHERE x = 1 UNION SELECT id, x FROM u WHERE x = 1.0", {}},
        RewriteCase{"SELECT id, x FROM u WHERE x = 1 UNION SELECT id, x FROM u WHERE x = '2'", {}},
        RewriteCase{"SELECT 'a' AS s, id FROM u WHERE x = 1 UNION SELECT 'A ', id FROM u WHERE x = 1", {}},
        RewriteCase{"SELECT id, x FROM u WHERE x = 1 OR x = 3 UNION SELECT id, x FROM u WHERE x = 2", {}},
        RewriteCase{"SELECT k1, x FROM pair, u WHERE x = 1 UNION SELECT k1, x FROM pair WHERE x = 2", {}},
        RewriteCase{"SELECT a, x FROM t WHERE x = 1 GROUP BY a, x HAVING count(*) > 1 UNION SELECT a, x FROM t "
                    "WHERE x = 2", {}},
        RewriteCase{"SELECT a FROM t UNION SELECT a FROM t WHERE x = 2", {}},
        RewriteCase{"SELECT a FROM t WHERE x = 1 UNION SELECT a FROM u WHERE x = 2", {}},
        RewriteCase{"SELECT a FROM t WHERE x = 1 UNION ALL SELECT a FROM t WHERE x = 2", {}},

        // redundant_distinct, only when the GROUP BY keys are in the select list.
        RewriteCase{"SELECT DISTINCT a FROM t GROUP BY a", {"redundant_distinct: SELECT a FROM t GROUP BY a"}},
        RewriteCase{"SELECT DISTINCT a, count(*) AS n FROM t GROUP BY a",
                    {"redundant_distinct: SELECT a, count(*) AS n FROM t GROUP BY a"}},
        RewriteCase{"SELECT DISTINCT a AS k FROM t GROUP BY k", {"redundant_distinct: SELECT a AS k FROM t GROUP BY k"}},
        RewriteCase{"SELECT DISTINCT a, b FROM t GROUP BY 2, 1", {"redundant_distinct: SELECT a, b FROM t GROUP BY 2, 1"}},
        RewriteCase{"SELECT DISTINCT a FROM t GROUP BY ALL", {"redundant_distinct: SELECT a FROM t GROUP BY ALL"}},
        RewriteCase{"SELECT DISTINCT a FROM t GROUP BY a, b", {}},
        RewriteCase{"SELECT DISTINCT count(*) FROM t GROUP BY a", {}},
        RewriteCase{"SELECT DISTINCT a FROM t GROUP BY ROLLUP (a)", {}},
        RewriteCase{"SELECT DISTINCT ON (a) a FROM t GROUP BY a", {}},
        RewriteCase{"SELECT DISTINCT a FROM t", {}},

        // exists_instead_of_count, only where the count's subquery gives exactly one row.
        RewriteCase{"SELECT * FROM customers c WHERE (SELECT COUNT(*) FROM orders o WHERE o.customer_id = c.id) > 0",
                    {"star_to_columns: SELECT id, name FROM customers c WHERE (SELECT COUNT(*) FROM orders o WHERE "
                     "o.customer_id = c.id) > 0",
                     "exists_instead_of_count: SELECT * FROM customers c WHERE EXISTS (SELECT 1 FROM orders o WHERE "
                     "o.customer_id = c.id)"}},
        RewriteCase{"SELECT a FROM t WHERE x = 2 OR (SELECT count(1) FROM u WHERE u.id = t.b) > 0",
                    {"exists_instead_of_count: SELECT a FROM t WHERE x = 2 OR EXISTS (SELECT 1 FROM u WHERE u.id = t.b)"}},
        RewriteCase{"SELECT a FROM t WHERE (SELECT count(x) FROM u WHERE u.id = t.b) > 0", {}},  // NULLs not counted
        RewriteCase{"SELECT a FROM t WHERE (SELECT count(*) FROM u GROUP BY x) > 0", {}},
        RewriteCase{"SELECT a FROM t WHERE (SELECT count(*) FROM u HAVING count(*) >= 0) > 0", {}},
        RewriteCase{"SELECT a FROM t WHERE (SELECT count(*) FROM u OFFSET 1) > 0", {}},
        RewriteCase{"SELECT a FROM t WHERE (SELECT count(*) FILTER (WHERE x = 1) FROM u) > 0", {}},
        RewriteCase{"SELECT a FROM t WHERE (SELECT count(*) FROM u) > 1", {}},
        RewriteCase{"SELECT a FROM t WHERE NOT (SELECT count(*) FROM u) > 0", {}},

        // Only queries are examined, each statement on its own; text that does not parse gives nothing.
        RewriteCase{"SELECT * FROM t; DELETE FROM t; SELECT DISTINCT a FROM t GROUP BY a",
                    {"star_to_columns: SELECT a, b, x FROM t", "redundant_distinct: SELECT a FROM t GROUP BY a"}},
        RewriteCase{"not sql at all", {}}, RewriteCase{"SELECT (", {}}));

// Pins the fields that the string helpers drop. The query triggers a single rule, so the record at
// index 0 is known to be the join.
TEST(Rewrites, RecordFields) {
  auto r = rw::suggest_rewrites("SELECT a FROM t WHERE b IN (SELECT id FROM u)", test_schema());
  EXPECT_EQ(r.original_sql, "SELECT a FROM t WHERE b IN (SELECT id FROM u)");
  // ASSERT rather than EXPECT, because the lines below index the first element and must not run on
  // an empty list.
  ASSERT_EQ(r.suggestions.size(), 1u);
  // The u in the message is the table read inside the subquery, not the outer table t.
  EXPECT_EQ(r.suggestions[0].explanation, "Convert IN subquery on u to a JOIN for better performance");
  EXPECT_EQ(r.suggestions[0].improvement, "JOINs are generally faster than correlated subqueries");
  // Exact equality of doubles holds here only while the confidence is the same literal. A value
  // reached by arithmetic can miss it: 0.7 + 0.1 gives a double just below 0.8.
  EXPECT_EQ(r.suggestions[0].confidence, 0.8);
  // Text that does not parse still gives a normal result: the input is handed back unchanged and
  // both lists are empty, so a caller needs no separate error path for it.
  auto bad = rw::suggest_rewrites("SELEC nothing", test_schema());
  EXPECT_EQ(bad.original_sql, "SELEC nothing");
  EXPECT_TRUE(bad.suggestions.empty());
  EXPECT_TRUE(bad.index_suggestions.empty());
}

// "table.column: reason", in the order they come.
std::vector<std::string> indexes(const std::string& sql) {
  std::vector<std::string> out;
  // The checks in this loop run for each suggestion of each case in the suite, and a failure is
  // reported against the test that called the helper.
  for (const auto& s : rw::suggest_rewrites(sql, test_schema()).index_suggestions) {
    EXPECT_EQ(s.columns.size(), 1u);
    // Rebuilds the statement from the record's own fields: t and b must give CREATE INDEX idx_t_b
    // ON t (b);. This form fits plain names only, so a case with a name that needs quotes cannot
    // go through this helper and has its own test below.
    EXPECT_EQ(s.ddl, "CREATE INDEX idx_" + s.table + "_" + s.columns[0] + " ON " + s.table + " (" + s.columns[0] + ");");
    out.push_back(s.table + "." + s.columns[0] + ": " + s.reason);
  }
  return out;
}

// A second fixture is needed although the parameter type is the same: a TEST_P body runs for every
// instantiation of its fixture, so sharing one would send these cases through the rewrite
// comparison too.
class Indexes : public ::testing::TestWithParam<RewriteCase> {};

// Order is part of the check. Within one query, WHERE columns come before JOIN columns and those
// before ORDER BY columns, even though the join is written first. The body of a WITH query is
// reported before the statement that uses it, while a derived table's columns follow those of the
// outer query.
TEST_P(Indexes, Suggested) { EXPECT_EQ(indexes(GetParam().sql), GetParam().expected) << GetParam().sql; }

// Trace of the join rule: in t JOIN u ON t.a = u.id the key of u already serves u.id, so t.a is
// suggested. With LEFT JOIN, t is read whole anyway, so nothing is. With t.x = u.x neither side
// has a key and the joined table gets it, u.x. A column is suggested once, with the first reason
// found: b = 1 AND b > 2 ORDER BY b gives one entry, for WHERE. With pair, k1 = 3 AND k2 > 1 is
// served by the key, but under OR the key cannot find k2 alone.
INSTANTIATE_TEST_SUITE_P(
    Columns, Indexes,
    ::testing::Values(
        RewriteCase{"SELECT a FROM t WHERE b = 1 AND b > 2 ORDER BY b", {"t.b: Column 'b' is used in WHERE clause"}},
        // A join is looked up by the joined table's column where it lacks an index; where its primary
        // key serves it, by the column it is matched with; an outer join only on the side it does not keep whole.
        RewriteCase{"SELECT a FROM t JOIN u ON t.a = u.id", {"t.a: Column 'a' is used in JOIN condition with 'id'"}},
        RewriteCase{"SELECT a FROM t RIGHT JOIN u ON t.a = u.id", {"t.a: Column 'a' is used in JOIN condition with 'id'"}},
        RewriteCase{"SELECT a FROM t JOIN u USING (x)", {"u.x: Column 'x' is used in JOIN ... USING"}},
        RewriteCase{"SELECT a FROM t CROSS JOIN u", {}},
        RewriteCase{"SELECT a FROM u JOIN t ON t.a = u.id", {"t.a: Column 'a' is used in JOIN condition with 'id'"}},
        RewriteCase{"SELECT a FROM t INNER JOIN u ON t.x = u.x", {"u.x: Column 'x' is used in JOIN condition with 'x'"}},
        RewriteCase{"SELECT a FROM t LEFT OUTER JOIN u ON u.id = t.a AND t.x = 3", {}},
        RewriteCase{"SELECT a FROM t LEFT JOIN u ON u.x = t.a", {"u.x: Column 'x' is used in JOIN condition with 'a'"}},
        RewriteCase{"SELECT a FROM t LEFT JOIN u ON t.a = u.id", {}},
        RewriteCase{"SELECT a FROM t FULL JOIN u ON t.a = u.x", {}},
        RewriteCase{"SELECT a FROM t RIGHT JOIN u ON t.a = u.x", {"t.a: Column 'a' is used in JOIN condition with 'x'"}},
        // Both sides keyed, or the leading column of a key: nothing to add. Its second column is not served.
        RewriteCase{"SELECT 1 FROM orders o JOIN u ON u.id = o.id", {}},
        RewriteCase{"SELECT 1 FROM pair WHERE k1 = 3 AND (k2 > 1)", {}},
        RewriteCase{"SELECT 1 FROM pair WHERE k1 = 3 OR k2 > 1", {"pair.k2: Column 'k2' is used in WHERE clause"}},
        RewriteCase{"SELECT a FROM t JOIN pair ON pair.k1 = t.a WHERE pair.k2 = 1",
                    {"pair.k2: Column 'k2' is used in WHERE clause", "t.a: Column 'a' is used in JOIN condition with 'k1'"}},
        // A WITH query has no index; the table it is matched with may.
        RewriteCase{"WITH w AS (SELECT a FROM t) SELECT 1 FROM w JOIN u ON u.x = w.a", {"u.x: Column 'x' is used in JOIN condition with 'a'"}},
        RewriteCase{"WITH w AS (SELECT a FROM t) SELECT 1 FROM u JOIN w ON w.a = u.id", {}},
        // A qualified column belongs to the table its qualifier names.
        RewriteCase{"SELECT c.name FROM orders o INNER JOIN customers c ON o.customer_id = c.id "
                    "WHERE c.id = 5 AND total > 3 ORDER BY name",
                    {"orders.total: Column 'total' is used in WHERE clause",
                     "orders.customer_id: Column 'customer_id' is used in JOIN condition with 'id'",
                     "customers.name: Column 'name' is used in ORDER BY"}},
        // Only a bare column set against values from outside its row is searched by its index.
        RewriteCase{"SELECT a FROM t WHERE b BETWEEN 1 AND x AND lower(a) IN (1, 2) AND NOT b = 3 AND t.a IS NULL",
                    {"t.b: Column 'b' is used in WHERE clause", "t.a: Column 'a' is used in WHERE clause"}},
        RewriteCase{"SELECT a FROM t WHERE a + b > 3 OR x > b OR lower(x) = 'k' OR (b = t.b)", {}},
        RewriteCase{"SELECT a FROM t, u WHERE t.a = u.x AND 2 < t.b", {"t.a: Column 'a' is used in WHERE clause",
                                                                      "u.x: Column 'x' is used in WHERE clause",
                                                                      "t.b: Column 'b' is used in WHERE clause"}},
        RewriteCase{"SELECT a FROM t WHERE a LIKE 'x%' OR CAST(b AS INT) = 1 OR x IN (SELECT id FROM u)", {}},
        // Names the schema places in none of the tables get no index; unknown tables take them.
        RewriteCase{"SELECT a AS k FROM t WHERE nothing = 1 ORDER BY k", {}},
        RewriteCase{"SELECT z FROM nowhere WHERE z = 1", {"nowhere.z: Column 'z' is used in WHERE clause"}},
        RewriteCase{"WITH w AS (SELECT a FROM t) SELECT a FROM w WHERE a = 1", {}},
        // Each branch of a set operation, an UPDATE's or DELETE's rows and an INSERT's query search as a SELECT
        // does; a set operation's own ORDER BY sorts its result, which no index holds.
        RewriteCase{"SELECT a FROM t WHERE a = 1 UNION SELECT a FROM t WHERE a = 2", {"t.a: Column 'a' is used in WHERE clause"}},
        RewriteCase{"SELECT a FROM t WHERE b = 1 EXCEPT SELECT x FROM u WHERE x = 2 ORDER BY 1",
                    {"t.b: Column 'b' is used in WHERE clause", "u.x: Column 'x' is used in WHERE clause"}},
        RewriteCase{"UPDATE t SET a = 1 WHERE b = 2", {"t.b: Column 'b' is used in WHERE clause"}},
        RewriteCase{"UPDATE orders SET total = 0 WHERE id = 7", {}},
        RewriteCase{"DELETE FROM t WHERE a IN (SELECT id FROM u WHERE x > 3)", {"u.x: Column 'x' is used in WHERE clause"}},
        RewriteCase{"UPDATE orders o SET total = 1 FROM customers c WHERE c.id = o.customer_id AND c.name = 'z'",
                    {"orders.customer_id: Column 'customer_id' is used in WHERE clause",
                     "customers.name: Column 'name' is used in WHERE clause"}},
        RewriteCase{"DELETE FROM t USING u WHERE u.x = t.x", {"u.x: Column 'x' is used in WHERE clause",
                                                               "t.x: Column 'x' is used in WHERE clause"}},
        RewriteCase{"INSERT INTO u (id, x) SELECT a, b FROM t WHERE b = 4", {"t.b: Column 'b' is used in WHERE clause"}},
        RewriteCase{"WITH w AS (SELECT a FROM t WHERE b = 3) UPDATE u SET x = 1 WHERE x = 5",
                    {"t.b: Column 'b' is used in WHERE clause", "u.x: Column 'x' is used in WHERE clause"}},
        // Each query of a SELECT searches its own tables: a WITH query's body, a subquery of a condition (a
        // correlated one by the outer row's value), a derived table; once per column for the whole statement.
        RewriteCase{"WITH w AS (SELECT a FROM t WHERE b = 2) SELECT a FROM w", {"t.b: Column 'b' is used in WHERE clause"}},
        RewriteCase{"SELECT name FROM customers c WHERE NOT EXISTS (SELECT 1 FROM orders o WHERE o.customer_id = c.id)",
                    {"orders.customer_id: Column 'customer_id' is used in WHERE clause"}},
        RewriteCase{"SELECT a FROM t WHERE a IN (SELECT x FROM u WHERE x > 2) AND b IN (SELECT x FROM u WHERE x < 9)",
                    {"u.x: Column 'x' is used in WHERE clause"}},
        RewriteCase{"SELECT d.a FROM (SELECT a FROM t WHERE x = 1) d JOIN u ON u.x = d.a",
                    {"u.x: Column 'x' is used in JOIN condition with 'a'", "t.x: Column 'x' is used in WHERE clause"}}));

// A truth value, or a column the schema's statistics give ten values or fewer, is read whole rather than through an
// index; and a dialect whose engine searches no such index gets none.
TEST(Indexes, NoneWhereTheEngineWouldReadTheTable) {
  // A negative n_distinct is a share of the rows, as in PostgreSQL's statistics, and row_count
  // turns it into a number. For share, 0.0001 of 100000 rows is 10 values, exactly at the limit,
  // so it gets no index; for code, 0.5 is 50000 values, so it does. tier gives its count of 5
  // directly. Changing row_count moves share off the boundary that it is here to test.
  const auto schema = *qs::from_yaml_str(R"(
dialect: postgres
tables:
  s:
    columns:
      - {name: done, type: boolean}
      - {name: tier, type: int, statistics: {n_distinct: 5}}
      - {name: share, type: int, statistics: {n_distinct: -0.0001}}
      - {name: code, type: int, statistics: {n_distinct: -0.5}}
    statistics: {row_count: 100000}
)");
  std::vector<std::string> got;
  // done stands both as a bare condition and compared with TRUE, so both ways of testing a truth
  // value are covered. The conditions are joined by AND, and still each column is judged by
  // itself.
  for (const auto& ix : rw::suggest_rewrites("SELECT 1 FROM s WHERE done AND done = TRUE AND tier = 2 AND share = 3 AND code = 4",
                                             schema).index_suggestions)
    got.push_back(ix.table + "." + ix.columns[0]);
  EXPECT_EQ(got, std::vector<std::string>{"s.code"});
  // The condition on code is the one that gets an index under postgres just above, so an empty
  // list here can come only from the change of dialect.
  for (const char* dialect : {"duckdb", "snowflake", "bigquery", "redshift", "trino", "spark", "clickhouse"}) {
    // Each pass changes a fresh copy, so the schema and its statistics stay the same for the loop
    // below.
    auto other = schema;
    other.dialect = *quorlane::sql_dialect_from_name(dialect);
    EXPECT_TRUE(rw::suggest_rewrites("SELECT 1 FROM s WHERE code = 4", other).index_suggestions.empty()) << dialect;
  }
  // The counterpart of the loop above, with the same query and statistics. It keeps the test from
  // passing merely because a changed dialect stopped suggestions altogether.
  for (const char* dialect : {"postgres", "mysql", "sqlite", "tsql", "oracle"}) {
    auto other = schema;
    other.dialect = *quorlane::sql_dialect_from_name(dialect);
    EXPECT_EQ(rw::suggest_rewrites("SELECT 1 FROM s WHERE code = 4", other).index_suggestions.size(), 1u) << dialect;
  }
}

// A range of numbers keeping a tenth of the rows or more by the column's least and greatest values and its share of
// NULLs gets no index; bounds joined by AND narrow it together; one under OR, or on a column without both values, is
// judged by nothing and keeps its index.
TEST(Indexes, RangesByTheColumnsStatistics) {
  // Each column isolates one input to the estimate. n has both bounds and spans 200, so a tenth is
  // 20. h has both bounds but is 95 percent NULL. d has both bounds, but they are dates, not
  // numbers. m lacks its least value, so the share of a range cannot be worked out.
  const auto schema = *qs::from_yaml_str(R"(
dialect: postgres
tables:
  s:
    columns:
      - {name: n, type: int, statistics: {min_value: "-100", max_value: "100"}}
      - {name: h, type: int, statistics: {min_value: "0", max_value: "1000", null_fraction: 0.95}}
      - {name: d, type: date, statistics: {min_value: "2020-01-01", max_value: "2024-01-01"}}
      - {name: m, type: int, statistics: {max_value: "10"}}
)");
  // Worked against the span of 200: n > 0 keeps 100, half, so no index; n BETWEEN -5 AND 5 keeps
  // 10, or 5 percent, so it gets one. n > 10 alone would keep 90, but with n < 20 only 10 remain,
  // while with n < 90 there are 80. n > 200 lies past the greatest value and keeps nothing. h > 0
  // covers its whole span, yet only the 5 percent of rows that are not NULL can match. n = 3 is no
  // range, so the estimate does not apply.
  for (const auto& [where, indexed] : std::vector<std::pair<const char*, bool>>{
           {"n > 0", false}, {"n < -99", true}, {"-99 > n", true}, {"n > -100", false}, {"n BETWEEN -5 AND 5", true},
           {"n BETWEEN -50 AND 50", false}, {"n > 10 AND n < 20", true}, {"n > 10 AND n < 90", false},
           {"(n > 90)", true}, {"n > 0 OR n < -99", true}, {"n > 200", true}, {"n = 3", true},
           {"h > 0", true}, {"d > '2021-01-01'", true}, {"m > 0", true}}) {
    const auto got = rw::suggest_rewrites(std::string("SELECT 1 FROM s WHERE ") + where, schema).index_suggestions;
    EXPECT_EQ(!got.empty(), indexed) << where;
  }
}

// MySQL's and TiDB's engines make an index for a foreign key's columns where none leads with them: such a column
// needs none; elsewhere the key makes none.
TEST(Indexes, ForeignKeyIndexesWhereTheEngineMakesThem) {
  // Not const, because the loop below sets its dialect in place. customer_id has a foreign key but
  // leads no declared key, so whether it needs an index depends on the engine alone.
  auto schema = *qs::from_yaml_str(R"(
tables:
  customers:
    columns: [{name: id, type: int}, {name: tier, type: int}]
    primary_key: [id]
  orders:
    columns: [{name: id, type: int}, {name: customer_id, type: int}, {name: total, type: int}]
    primary_key: [id]
    foreign_keys:
      - {columns: [customer_id], references: {table: customers, columns: [id]}}
)");
  // customer_id is used in both the join and the WHERE clause, yet counts once, so the expected
  // number is 1 and not 2. customers.id is a primary key and adds nothing, and without statistics
  // the range > 5 is not ruled out as too wide.
  const std::string sql = "SELECT o.total FROM customers c JOIN orders o ON o.customer_id = c.id WHERE o.customer_id > 5";
  for (const auto& [dialect, want] : std::vector<std::pair<const char*, std::size_t>>{
           {"mysql", 0}, {"tidb", 0}, {"postgres", 1}, {"sqlite", 1}, {"tsql", 1}, {"oracle", 1}}) {
    // Overwrites the dialect of the pass before, so the order of the list does not matter. The
    // lookup is dereferenced at once, so each name in the list must be one it knows.
    schema.dialect = *quorlane::sql_dialect_from_name(dialect);
    EXPECT_EQ(rw::suggest_rewrites(sql, schema).index_suggestions.size(), want) << dialect;
  }
}

// The record holds the names as they are, without quotes, while the DDL quotes them and doubles a
// quote inside: we"ird becomes "we""ird". The index name is put together from the raw names first
// and then quoted as one identifier. The table is not in the schema, so its column is accepted
// without a lookup.
TEST(Indexes, NamesThatAreNotPlainAreQuotedInTheDdl) {
  // A raw string keeps the SQL quotes readable, but it ends at the first closing parenthesis
  // followed directly by a double quote, so a changed name must not contain that pair.
  auto r = rw::suggest_rewrites(R"(SELECT 1 FROM "x (a); DROP TABLE y; --" WHERE "we""ird" = 1)", test_schema());
  ASSERT_EQ(r.index_suggestions.size(), 1u);
  EXPECT_EQ(r.index_suggestions[0].table, "x (a); DROP TABLE y; --");
  EXPECT_EQ(r.index_suggestions[0].columns, std::vector<std::string>{"we\"ird"});
  EXPECT_EQ(r.index_suggestions[0].ddl,
            R"(CREATE INDEX "idx_x (a); DROP TABLE y; --_we""ird" ON "x (a); DROP TABLE y; --" ("we""ird");)");
}

// A chain of ANDs usually parses into a tree about as deep as the chain is long, so code that
// calls itself once per term would go some 20000 calls deep here. The count is the point of the
// test; a short chain would pass either way.
TEST(Rewrites, LongConditionChains) {
  std::string sql = "SELECT a FROM t WHERE b IN (SELECT id FROM u)";
  for (int i = 0; i < 20000; ++i) sql += " AND x = " + std::to_string(i);
  auto r = rw::suggest_rewrites(sql, test_schema());
  ASSERT_EQ(r.suggestions.size(), 1u);
  EXPECT_EQ(r.suggestions[0].rule, "subquery_to_join");
  // The 20000 conditions on x fold into one suggestion, for t.x. b adds none, because IN over a
  // subquery is not a comparison with given values, and the subquery itself has no condition to
  // search by.
  EXPECT_EQ(r.index_suggestions.size(), 1u);
}

}  // namespace
