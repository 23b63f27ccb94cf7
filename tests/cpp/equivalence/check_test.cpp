// The check end to end on SQL, and the comparisons on plans the binder builds: each row names
// the verdict and the aspects of the differences found, in order.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/equivalence/canonical.hpp"
#include "engine/equivalence/check.hpp"
#include "engine/schema/model.hpp"

namespace e = quorlane::equivalence;
namespace s = quorlane::schema;

namespace {

// Runs pairs of SQL queries through check_equivalence against one small two-table schema and
// compares each outcome with the expected one. The parameterized suite takes pairs that must be
// decidable and matches the verdict plus the ordered list of difference aspects. The plain tests
// after it cover refusals, the names quoted in differences, the dialect argument, long inputs, the
// amount of text written and the primary key map. Every check reads the schema from shop(), so the
// expected verdicts lean on its keys, its nullable columns and its INT types.
const s::SchemaDefinition& shop() {
  // The lambda runs once, on the first call, and the static keeps the result for the rest of the
  // program, so the returned reference stays valid across tests. It is const because all tests
  // share it.
  static const s::SchemaDefinition doc = [] {
    // Many verdicts follow from details here. id is a non-null key, so COUNT(id) equals COUNT(*)
    // and DISTINCT id, status removes nothing; amount may be NULL, so COUNT(amount) is another
    // number. amount is an INT, so amount > 2.5 means amount >= 3. Adding a column to customers
    // would break the row that spells out SELECT * as id, name, region.
    auto d = s::from_yaml_str(R"(dialect: postgres
tables:
  orders:
    primary_key: [id]
    columns:
      - {name: id, type: INT, nullable: false}
      - {name: customer_id, type: INT}
      - {name: amount, type: INT}
      - {name: status, type: VARCHAR}
  customers:
    primary_key: [id]
    columns:
      - {name: id, type: INT, nullable: false}
      - {name: name, type: VARCHAR}
      - {name: region, type: VARCHAR}
)");
    // EXPECT rather than ASSERT, since ASSERT expands to a bare return, which does not compile in
    // a lambda that returns a value.
    EXPECT_TRUE(d);
    // A failed parse has already been recorded above; the empty schema avoids dereferencing a
    // missing result, and the queries then run against no tables.
    return d ? *d : s::SchemaDefinition{};
  }();
  return doc;
}

// One query pair with its expected outcome. The rows fill it by position in braces, so reordering
// the fields changes the meaning of every row. The pointers refer to string literals, which
// outlive the tests.
struct Row {
  // Becomes the last part of the test's name, so it must be unique in the suite and hold only
  // letters, digits and underscores, or GoogleTest rejects it.
  const char* name;
  const char* a;
  const char* b;
  // Not the same as having no differences: alias_names and order_only are equivalent and still
  // report "columns" and "ordering".
  bool equivalent;
  // One entry per reported difference, in the order reported, with repeats kept: a pair whose
  // filters differ on both sides lists "filters" twice. An empty list means that nothing may be
  // reported at all.
  std::vector<std::string> aspects;
};

// Holds no state of its own; it only hands each test its Row through GetParam(), so the rows can
// run alone or in any order.
class EndToEnd : public ::testing::TestWithParam<Row> {};

TEST_P(EndToEnd, VerdictAndAspects) {
  const Row& r = GetParam();
  const e::EquivalenceResult out = e::check_equivalence(r.a, r.b, shop());
  // A refused pair has no verdict worth comparing, so the test stops here and prints the first
  // validation error instead of two misleading mismatches below.
  ASSERT_TRUE(out.decidable) << (out.validation_errors.empty() ? "" : out.validation_errors[0]);
  std::vector<std::string> aspects;
  std::string all;
  // The comma operator keeps both steps inside the unbraced loop, so aspects and all are built
  // from the same differences in the same order.
  for (const auto& d : out.differences) aspects.push_back(d.aspect), all += d.description + "\n";
  // Both comparisons are non-fatal, so a wrong verdict does not hide a wrong aspect list. Each
  // prints the full descriptions, which show why the check decided as it did.
  EXPECT_EQ(out.equivalent, r.equivalent) << all;
  // Vectors compare element by element, so a changed order or a missing repeat fails even when the
  // set of aspects is the same.
  EXPECT_EQ(aspects, r.aspects) << all;
}

// A false verdict means that equal results are not guaranteed, not that they must differ:
// limit_without_order_same_text compares a text with itself and is false. Some true rows rest on
// SQL's NULL and grouping rules. In or_null, amount = 0 gives FALSE OR NULL, which is NULL, and
// WHERE drops it like FALSE. In having_count, a group exists only if it has a row, so COUNT(*) > 0
// removes nothing. In where_vs_on_left, the WHERE drops orders without a matching customer, while
// the same condition in ON keeps them with NULLs.
INSTANTIATE_TEST_SUITE_P(
    Sql, EndToEnd,
    ::testing::Values(
        Row{"identical", "SELECT id FROM orders", "SELECT id FROM orders", true, {}},
        Row{"reordered", "SELECT id FROM orders WHERE amount > 1 AND status = 'x'",
            "SELECT id FROM orders WHERE status = 'x' AND 1 < amount", true, {}},
        Row{"alias_names", "SELECT id AS x FROM orders", "SELECT id AS y FROM orders", true, {"columns"}},
        // Only the parentheses moved: other rows.
        Row{"regrouped", "SELECT id FROM orders WHERE status = 'x' AND (amount > 1 OR customer_id = 2)",
            "SELECT id FROM orders WHERE status = 'x' AND amount > 1 OR customer_id = 2", false, {"filters", "filters"}},
        Row{"regrouped_in_derived_table",
            "SELECT t.id FROM (SELECT id FROM orders WHERE status = 'x' OR amount > 1 AND customer_id = 2) t",
            "SELECT t.id FROM (SELECT id FROM orders WHERE (status = 'x' OR amount > 1) AND customer_id = 2) t", false,
            {"filters", "filters"}},
        Row{"distributed", "SELECT id FROM orders WHERE status = 'x' AND (amount > 1 OR customer_id = 2)",
            "SELECT id FROM orders WHERE status = 'x' AND amount > 1 OR status = 'x' AND customer_id = 2", true, {}},
        Row{"or_null", "SELECT id FROM orders WHERE amount > 1 OR NULL", "SELECT id FROM orders WHERE amount > 1", true,
            {}},
        Row{"now_is_current_timestamp", "SELECT id, now() AS t FROM orders",
            "SELECT id, CURRENT_TIMESTAMP AS t FROM orders", true, {}},
        Row{"alias_case", "SELECT id AS \"X\" FROM orders", "SELECT id AS x FROM orders", true, {}},
        Row{"column_count", "SELECT id FROM orders", "SELECT id, amount FROM orders", false, {"columns", "columns"}},
        Row{"swapped_positions", "SELECT id, amount AS x, customer_id AS y FROM orders",
            "SELECT id, customer_id AS x, amount AS y FROM orders", false, {"columns"}},
        // p reads nothing past its key, and each row of o finds itself there once.
        Row{"self_join", "SELECT o.id FROM orders o JOIN orders p ON o.id = p.id", "SELECT o.id FROM orders o", true,
            {}},
        Row{"self_join_other_key", "SELECT o.id FROM orders o JOIN orders p ON o.customer_id = p.id",
            "SELECT o.id FROM orders o", false, {"columns", "tables", "joins"}},
        // Two FROM items over one table stay apart, whichever alias names them.
        Row{"self_join_other_side", "SELECT a.id FROM orders a JOIN orders b ON a.customer_id = b.id",
            "SELECT b.id FROM orders a JOIN orders b ON a.customer_id = b.id", false, {"columns"}},
        Row{"self_join_aliases_swapped", "SELECT a.id FROM orders a JOIN orders b ON a.customer_id = b.id WHERE b.amount > 5",
            "SELECT b.id FROM orders b JOIN orders a ON b.customer_id = a.id WHERE a.amount > 5", true, {}},
        Row{"self_join_filter_other_side", "SELECT a.id FROM orders a, orders b WHERE a.customer_id = b.id AND a.amount > 5",
            "SELECT y.id FROM orders x, orders y WHERE x.customer_id = y.id AND y.amount > 5", false,
            {"columns", "filters", "filters"}},
        Row{"cte_used_twice_other_side",
            "WITH x AS (SELECT id, customer_id FROM orders) SELECT a.id FROM x a JOIN x b ON a.customer_id = b.id",
            "WITH x AS (SELECT id, customer_id FROM orders) SELECT b.id FROM x a JOIN x b ON a.customer_id = b.id", false,
            {"columns"}},
        Row{"aliases_renamed", "SELECT o.id FROM orders o WHERE o.amount > 5 AND o.status = 'open'",
            "SELECT id FROM orders WHERE status = 'open' AND amount > 5", true, {}},
        // The order decides which row DISTINCT ON keeps.
        Row{"distinct_on_order", "SELECT DISTINCT ON (customer_id) customer_id, id FROM orders ORDER BY customer_id, id",
            "SELECT DISTINCT ON (customer_id) customer_id, id FROM orders ORDER BY customer_id, id DESC", false,
            {"distinct"}},
        Row{"distinct_on_ties", "SELECT DISTINCT ON (o.customer_id) o.customer_id, o.id FROM orders o ORDER BY o.customer_id, o.amount",
            "SELECT DISTINCT ON (x.customer_id) x.customer_id, x.id FROM orders x ORDER BY x.customer_id, x.amount", false,
            {"distinct"}},
        Row{"limit_ties_in_subquery", "SELECT t.id FROM (SELECT id FROM orders ORDER BY amount LIMIT 3) t",
            "SELECT u.id FROM (SELECT id FROM orders ORDER BY amount LIMIT 3) u", false, {"limit"}},
        Row{"limit_total_order", "SELECT t.id FROM (SELECT id FROM orders ORDER BY amount, id LIMIT 3) t",
            "SELECT u.id FROM (SELECT id FROM orders ORDER BY amount, id LIMIT 3) u", true, {}},
        // Rows made unique (DISTINCT, UNION, GROUP BY) have no ties in an order by all their columns or keys.
        Row{"limit_over_distinct_columns", "SELECT t.s FROM (SELECT DISTINCT status AS s FROM orders ORDER BY 1 LIMIT 3) t",
            "SELECT u.s FROM (SELECT DISTINCT status AS s FROM orders ORDER BY 1 LIMIT 3) u", true, {}},
        Row{"limit_over_distinct_some_columns",
            "SELECT t.s FROM (SELECT DISTINCT status AS s, customer_id FROM orders ORDER BY 1 LIMIT 3) t",
            "SELECT u.s FROM (SELECT DISTINCT status AS s, customer_id FROM orders ORDER BY 1 LIMIT 3) u", false,
            {"limit"}},
        Row{"limit_over_group_keys",
            "SELECT t.status FROM (SELECT status, COUNT(*) AS n FROM orders GROUP BY status ORDER BY status LIMIT 2) t",
            "SELECT u.status FROM (SELECT status, COUNT(*) AS n FROM orders GROUP BY status ORDER BY status LIMIT 2) u",
            true, {}},
        Row{"limit_over_some_group_keys",
            "SELECT t.status FROM (SELECT status, COUNT(*) AS n FROM orders GROUP BY status, customer_id ORDER BY status "
            "LIMIT 2) t",
            "SELECT u.status FROM (SELECT status, COUNT(*) AS n FROM orders GROUP BY status, customer_id ORDER BY status "
            "LIMIT 2) u",
            false, {"limit"}},
        Row{"limit_over_union_swapped", "SELECT id AS v FROM orders UNION SELECT id FROM customers ORDER BY 1 LIMIT 3",
            "SELECT id AS v FROM customers UNION SELECT id FROM orders ORDER BY 1 LIMIT 3", true, {}},
        // Run twice, one text may keep other rows among the ties.
        Row{"limit_without_order_same_text", "SELECT id FROM orders LIMIT 3", "SELECT id FROM orders LIMIT 3", false,
            {"limit"}},
        Row{"limit_whole_decimal", "SELECT id FROM orders ORDER BY id LIMIT 3 OFFSET 1",
            "SELECT id FROM orders ORDER BY id LIMIT 3.0 OFFSET 1.00", true, {}},
        // Rows tied in the order that show only its keys are alike whichever the engine keeps.
        Row{"limit_outputs_only_keys", "SELECT customer_id FROM orders ORDER BY customer_id LIMIT 3",
            "SELECT customer_id FROM orders ORDER BY customer_id ASC LIMIT 3", true, {}},
        Row{"limit_outputs_beyond_keys", "SELECT customer_id, amount FROM orders ORDER BY customer_id LIMIT 3",
            "SELECT customer_id, amount FROM orders ORDER BY customer_id LIMIT 3", false, {"limit"}},
        // An integer's values are whole: a bound between two of them is the one it keeps.
        Row{"integer_bound_between_steps", "SELECT id FROM orders WHERE amount > 2.5 AND amount < 9.5",
            "SELECT id FROM orders WHERE amount >= 3 AND amount <= 9", true, {}},
        Row{"integer_in_fraction_dropped", "SELECT id FROM orders WHERE amount IN (1, 2.5)",
            "SELECT id FROM orders WHERE amount IN (1.0)", true, {}},
        Row{"integer_equal_fraction_spellings", "SELECT id FROM orders WHERE amount = 2.5",
            "SELECT id FROM orders WHERE amount = 25e-1", true, {}},
        Row{"integer_bound_on_step_kept", "SELECT id FROM orders WHERE amount > 2.5",
            "SELECT id FROM orders WHERE amount > 3", false, {"filters", "filters"}},
        // A WHEN of a value an earlier WHEN has is never reached; WHENs finer than the value read by value.
        Row{"case_when_repeated_value", "SELECT CASE amount WHEN 3 THEN 'a' WHEN 3.0 THEN 'b' ELSE 'c' END AS x FROM orders",
            "SELECT CASE amount WHEN 3 THEN 'a' ELSE 'c' END AS x FROM orders", true, {}},
        Row{"case_when_finer_spellings", "SELECT CASE amount WHEN 2.5 THEN 'a' ELSE 'b' END AS x FROM orders",
            "SELECT CASE amount WHEN 2.50 THEN 'a' ELSE 'b' END AS x FROM orders", true, {}},
        Row{"case_when_repeated_other_type",
            "SELECT CASE amount WHEN 3 THEN 1 WHEN 3.0 THEN 2.5 ELSE 0 END AS x FROM orders",
            "SELECT CASE amount WHEN 3 THEN 1 ELSE 0 END AS x FROM orders", false, {"columns", "columns", "projection"}},
        Row{"between_symmetric_not_plain", "SELECT id FROM orders WHERE amount BETWEEN SYMMETRIC 9 AND 2",
            "SELECT id FROM orders WHERE amount BETWEEN 9 AND 2", false, {"filters", "filters"}},
        // NOT over IN (subquery) is NOT IN.
        Row{"not_of_in_subquery", "SELECT id FROM orders WHERE NOT (customer_id IN (SELECT amount FROM orders))",
            "SELECT id FROM orders WHERE customer_id NOT IN (SELECT amount FROM orders)", true, {}},
        Row{"window_ties", "SELECT id, row_number() OVER (PARTITION BY customer_id ORDER BY amount) AS n FROM orders",
            "SELECT o.id, row_number() OVER (PARTITION BY o.customer_id ORDER BY o.amount) AS n FROM orders o", false,
            {"projection"}},
        Row{"subquery_table", "SELECT id FROM orders WHERE customer_id IN (SELECT id FROM customers)",
            "SELECT id FROM orders", false, {"tables", "joins"}},
        Row{"join_sides", "SELECT o.id FROM orders o JOIN customers c ON o.customer_id = c.id",
            "SELECT o.id FROM customers c JOIN orders o ON c.id = o.customer_id", true, {}},
        Row{"left_sides", "SELECT o.id FROM orders o LEFT JOIN customers c ON o.customer_id = c.id",
            "SELECT o.id FROM customers c LEFT JOIN orders o ON c.id = o.customer_id", false, {"joins"}},
        Row{"where_vs_on_inner", "SELECT o.id FROM orders o JOIN customers c ON o.customer_id = c.id WHERE c.region = 'eu'",
            "SELECT o.id FROM orders o JOIN customers c ON o.customer_id = c.id AND c.region = 'eu'", true, {}},
        Row{"where_vs_on_left",
            "SELECT o.id FROM orders o LEFT JOIN customers c ON o.customer_id = c.id WHERE c.region = 'eu'",
            "SELECT o.id FROM orders o LEFT JOIN customers c ON o.customer_id = c.id AND c.region = 'eu'", false,
            {"joins"}},
        Row{"count_forms", "SELECT COUNT(*) AS n FROM orders", "SELECT COUNT(1) AS n FROM orders", true, {}},
        Row{"count_nullable", "SELECT COUNT(*) AS n FROM orders", "SELECT COUNT(amount) AS n FROM orders", false,
            {"columns", "aggregation"}},
        Row{"count_not_null", "SELECT COUNT(*) AS n FROM orders", "SELECT COUNT(id) AS n FROM orders", true, {}},
        Row{"group_order", "SELECT status, customer_id, SUM(amount) AS s FROM orders GROUP BY status, customer_id",
            "SELECT status, customer_id, SUM(amount) AS s FROM orders GROUP BY customer_id, status", false,
            {"aggregation"}},
        Row{"distinct_vs_group", "SELECT DISTINCT status FROM orders", "SELECT status FROM orders GROUP BY status", true,
            {}},
        Row{"distinct_on_key", "SELECT DISTINCT id, status FROM orders", "SELECT id, status FROM orders", true, {}},
        Row{"union_all", "SELECT status FROM orders UNION SELECT name FROM customers",
            "SELECT status FROM orders UNION ALL SELECT name FROM customers", false, {"distinct"}},
        Row{"limit_value", "SELECT id FROM orders ORDER BY id LIMIT 10", "SELECT id FROM orders ORDER BY id LIMIT 20",
            false, {"limit"}},
        Row{"order_only", "SELECT id FROM orders ORDER BY id", "SELECT id FROM orders", true, {"ordering"}},
        Row{"order_under_limit", "SELECT id FROM orders ORDER BY id LIMIT 5",
            "SELECT id FROM orders ORDER BY amount LIMIT 5", false, {"ordering", "limit"}},
        Row{"fetch_vs_limit", "SELECT id FROM orders ORDER BY id FETCH FIRST 3 ROWS ONLY",
            "SELECT id FROM orders ORDER BY id LIMIT 3", true, {}},
        Row{"filter_above_limit", "SELECT id FROM orders WHERE amount > 1 ORDER BY id LIMIT 2",
            "SELECT id FROM (SELECT id, amount FROM orders ORDER BY id LIMIT 2) orders WHERE amount > 1", false,
            {"filters", "filters", "limit"}},
        Row{"rows_vs_range",
            "SELECT id, SUM(amount) OVER (ORDER BY id ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW) AS r FROM orders",
            "SELECT id, SUM(amount) OVER (ORDER BY id RANGE BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW) AS r FROM orders",
            false, {"columns", "projection"}},
        Row{"plus_commutes", "SELECT amount + customer_id AS s FROM orders",
            "SELECT customer_id + amount AS s FROM orders", true, {}},
        Row{"minus_does_not", "SELECT amount - customer_id AS s FROM orders",
            "SELECT customer_id - amount AS s FROM orders", false, {"columns", "projection"}},
        Row{"having_count", "SELECT customer_id, SUM(amount) AS t FROM orders GROUP BY customer_id",
            "SELECT customer_id, SUM(amount) AS t FROM orders GROUP BY customer_id HAVING COUNT(*) > 0", true, {}},
        Row{"star", "SELECT * FROM customers", "SELECT id, name, region FROM customers", true, {}},
        // An aggregate that skips NULLs keeps its FILTER in the plan, as a CASE argument.
        Row{"filter_against_none", "SELECT COUNT(*) FILTER (WHERE amount > 1) AS n FROM orders",
            "SELECT COUNT(*) AS n FROM orders", false, {"columns", "aggregation"}},
        Row{"filter_predicates", "SELECT SUM(amount) FILTER (WHERE status = 'x') AS s FROM orders",
            "SELECT SUM(amount) FILTER (WHERE status = 'y') AS s FROM orders", false, {"columns", "aggregation"}},
        Row{"filter_twice", "SELECT COUNT(*) FILTER (WHERE amount > 1) AS n, COUNT(*) FILTER (WHERE amount > 1) AS m FROM orders",
            "SELECT COUNT(*) FILTER (WHERE amount > 1) AS n, COUNT(*) AS m FROM orders", false, {"columns", "aggregation"}},
        Row{"filter_as_case", "SELECT customer_id, COUNT(*) FILTER (WHERE status = 'x') AS n FROM orders GROUP BY customer_id",
            "SELECT customer_id, SUM(CASE WHEN status = 'x' THEN 1 ELSE 0 END) AS n FROM orders GROUP BY customer_id",
            true, {}},
        // Over no rows at all SUM is NULL where COUNT is 0.
        Row{"sum_one_ungrouped", "SELECT SUM(1) AS n FROM orders", "SELECT COUNT(*) AS n FROM orders", false,
            {"columns", "aggregation"}},
        Row{"sum_one_grouped", "SELECT status, SUM(1) AS n FROM orders GROUP BY status",
            "SELECT status, COUNT(*) AS n FROM orders GROUP BY status", true, {}},
        // The FILTER is planned: the plans read other columns and aggregate otherwise, and the text keys agree.
        Row{"filter_keys_decide", "SELECT ARRAY_AGG(status ORDER BY id) FILTER (WHERE amount > 1) AS s FROM orders",
            "SELECT ARRAY_AGG(status ORDER BY id) AS s FROM orders", false,
            {"columns", "aggregation", "clause-scope", "aggregate-filter"}},
        Row{"setop_limit_scope", "SELECT id FROM orders UNION SELECT id FROM customers LIMIT 3",
            "SELECT id FROM orders UNION (SELECT id FROM customers LIMIT 3)", false, {"limit", "limit", "clause-scope"}},
        Row{"right_is_swapped_left", "SELECT o.id, c.name FROM orders o LEFT JOIN customers c ON o.customer_id = c.id AND c.region = 'eu'",
            "SELECT o.id, c.name FROM customers c RIGHT JOIN orders o ON c.region = 'eu' AND c.id = o.customer_id", true, {}},
        Row{"right_is_not_left", "SELECT o.id, c.name FROM orders o LEFT JOIN customers c ON o.customer_id = c.id",
            "SELECT o.id, c.name FROM orders o RIGHT JOIN customers c ON o.customer_id = c.id", false, {"joins"}},
        Row{"right_swapped_star", "SELECT * FROM orders o LEFT JOIN customers c ON o.customer_id = c.id",
            "SELECT * FROM customers c RIGHT JOIN orders o ON o.customer_id = c.id", false,
            {"columns", "columns", "columns", "columns", "columns", "columns"}},
        Row{"cross_join_where", "SELECT o.id FROM orders o JOIN customers c ON o.customer_id = c.id",
            "SELECT o.id FROM orders o CROSS JOIN customers c WHERE c.id = o.customer_id", true, {}},
        Row{"cross_join_more_where", "SELECT o.id FROM orders o JOIN customers c ON o.customer_id = c.id",
            "SELECT o.id FROM orders o CROSS JOIN customers c WHERE o.customer_id = c.id AND c.region = 'eu'", false,
            {"filters", "joins"}},
        Row{"cross_join_aliases_swapped", "SELECT c.id FROM orders o JOIN customers c ON o.id = c.id",
            "SELECT c.id FROM customers o CROSS JOIN orders c WHERE o.id = c.id", false, {"columns"}},
        Row{"cross_join_below_limit",
            "SELECT t.id FROM (SELECT o.id, o.customer_id, c.id AS cid FROM orders o CROSS JOIN customers c "
            "ORDER BY o.id, c.id LIMIT 5) t WHERE t.customer_id = t.cid",
            "SELECT o.id FROM orders o JOIN customers c ON o.customer_id = c.id ORDER BY o.id LIMIT 5", false,
            {"filters", "joins", "limit", "ordering"}},
        Row{"star_permuted", "SELECT * FROM customers", "SELECT id, region AS name, name AS region FROM customers",
            false, {"columns"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Goes through four grounds for refusal in turn: names missing from the schema, aggregate FILTERs
// that cannot be told apart, more than one statement, and calls that change on every run. The
// result variable is reused, so each block must assign it before reading it.
TEST(Check, RefusesWhatItCannotDecide) {
  // Each text is broken in its own way, an unknown table in A and an unknown column in B, so the
  // test shows that a failure in A does not keep B from being validated.
  auto r = e::check_equivalence("SELECT id FROM ordrs", "SELECT nope FROM orders", shop());
  EXPECT_FALSE(r.decidable);
  // Compared exactly: a refusal must report zero, not merely a small confidence.
  EXPECT_EQ(r.confidence, 0.0);
  // Guards the two index accesses below, which would read past the end if only one side were
  // reported.
  ASSERT_EQ(r.validation_errors.size(), 2u);
  // rfind with start position 0 can match only at the very beginning, so a result of 0 means
  // "starts with". The rest of the message is left open.
  EXPECT_EQ(r.validation_errors[0].rfind("Query A failed validation: ", 0), 0u);
  // A's error comes first and B's second; swapping them fails here.
  EXPECT_EQ(r.validation_errors[1].rfind("Query B failed validation: ", 0), 0u);

  // The validator drops an aggregate FILTER before planning: with the same FILTER keys on both
  // sides the plans cannot say which call carries which predicate, or where.
  for (const auto& [a, b] : std::vector<std::pair<const char*, const char*>>{
           {"SELECT ARRAY_AGG(id) FILTER (WHERE amount > 1) AS n, ARRAY_AGG(id) FILTER (WHERE amount > 2) AS m FROM orders",
            "SELECT ARRAY_AGG(id) FILTER (WHERE amount > 2) AS n, ARRAY_AGG(id) FILTER (WHERE amount > 1) AS m FROM orders"},
           {"SELECT customer_id, ARRAY_AGG(id) FILTER (WHERE amount > 1) AS n FROM orders GROUP BY customer_id",
            "SELECT customer_id, ARRAY_AGG(id) AS n FROM orders GROUP BY customer_id HAVING ARRAY_AGG(id) FILTER (WHERE amount > 1) IS NOT NULL"},
           {"SELECT ARRAY_AGG(id) FILTER (WHERE o.amount > 1) AS n FROM orders o",
            "SELECT ARRAY_AGG(id) FILTER (WHERE amount > 1) AS n FROM orders"}}) {
    // The first pair swaps two predicates between n and m, and the second moves the FILTER from
    // the output into HAVING. The third differs only in writing o.amount for amount, yet it is
    // refused as well: the check declines to decide instead of calling the queries different.
    r = e::check_equivalence(a, b, shop());
    EXPECT_FALSE(r.decidable) << a;
    // One error covers the pair, although both sides contain a FILTER. A failure here ends the
    // whole test, so later pairs and blocks do not run.
    ASSERT_EQ(r.validation_errors.size(), 1u);
    // Ties the refusal to the FILTER rule; without it, a pair refused for a parse error would pass
    // too.
    EXPECT_NE(r.validation_errors[0].find("stripped before planning"), std::string::npos);
  }

  // A holds two statements and B one. The first statement of A equals B, so comparing only that
  // one would wrongly find them equivalent.
  r = e::check_equivalence("SELECT id FROM orders; SELECT 1", "SELECT id FROM orders", shop());
  // Only the refusal is fixed here, not the number or the wording of the errors.
  EXPECT_FALSE(r.decidable);

  // A call that draws a new value each time, whichever list of which dialect says so, even in a
  // text the validator plans with a stub of the name (newid is no PostgreSQL function: the
  // generic dialect's open list stubs it).
  for (const auto& [q, d] : std::vector<std::pair<const char*, std::optional<quorlane::SqlDialect>>>{
           {"SELECT id, random() AS r FROM orders", std::nullopt},
           {"SELECT id, gen_random_uuid() AS r FROM orders", std::nullopt},
           {"SELECT id FROM orders WHERE amount > clock_timestamp()", std::nullopt},
           {"SELECT id, newid() AS r FROM orders", quorlane::SqlDialect::Generic},
           {"SELECT customer_id, SUM(amount * random()) AS r FROM orders GROUP BY customer_id", std::nullopt}}) {
    // The query is compared with itself, so no difference between the texts can explain the
    // result. The calls sit in the select list, in WHERE and inside SUM, so looking only at
    // top-level output columns would not be enough.
    r = e::check_equivalence(q, q, shop(), d);
    EXPECT_FALSE(r.decidable) << q;
    // Both sides make the call, yet a single error is expected for the pair.
    ASSERT_EQ(r.validation_errors.size(), 1u) << q << ": " << r.validation_errors[0];
    EXPECT_NE(r.validation_errors[0].find("whose value differs on every run"), std::string::npos) << q;
  }
}

// Descriptions must use the names a reader finds in the queries, such as c.name or t.n. Only a
// fragment is searched for, so the wording around it can change freely.
TEST(Check, DifferencesQuoteTheTextsNames) {
  struct Case {
    const char* a;
    const char* b;
    // Text that must appear somewhere in the joined descriptions. The second and third cases show
    // how it depends on the plan: with LIMIT 5 inside the derived table the filter has to stay
    // above it, because filtering first would change which five rows are kept, and it reads t.n >
    // 1. Without the LIMIT the same filter reads count(*) > 1.
    const char* quoted;
  } cases[] = {
      {"SELECT c.name FROM customers c JOIN customers r ON c.id = r.id + 1",
       "SELECT r.name FROM customers c JOIN customers r ON c.id = r.id + 1",
       "column 1 (name) is c.name in A and r.name in B"},
      {"SELECT t.n FROM (SELECT customer_id, COUNT(*) AS n FROM orders GROUP BY customer_id ORDER BY customer_id "
       "LIMIT 5) t WHERE t.n > 1",
       "SELECT t.n FROM (SELECT customer_id, COUNT(*) AS n FROM orders GROUP BY customer_id ORDER BY customer_id "
       "LIMIT 5) t WHERE t.n > 2",
       "Filters only in query A: t.n > 1"},
      {"SELECT t.n FROM (SELECT customer_id, COUNT(*) AS n FROM orders GROUP BY customer_id) t WHERE t.n > 1",
       "SELECT t.n FROM (SELECT customer_id, COUNT(*) AS n FROM orders GROUP BY customer_id) t WHERE t.n > 2",
       "Filters only in query A: count(*) > 1"},
      {"SELECT id, COUNT(*) OVER (PARTITION BY status) AS n FROM orders",
       "SELECT id, COUNT(*) OVER (PARTITION BY customer_id) AS n FROM orders",
       "count(*) OVER (PARTITION BY orders.status)"},
      {"SELECT status, SUM(1) AS n FROM orders GROUP BY status HAVING SUM(amount) > 3",
       "SELECT status, SUM(1) AS n FROM orders GROUP BY status HAVING SUM(amount) > 4",
       "sum(orders.amount) > 3"},
  };
  for (const Case& c : cases) {
    // There is no separate check that the pair is decidable. If no differences come back, the
    // joined text stays empty and the search below fails anyway.
    const auto r = e::check_equivalence(c.a, c.b, shop());
    std::string all;
    for (const auto& d : r.differences) all += d.description + "\n";
    EXPECT_NE(all.find(c.quoted), std::string::npos) << all;
  }
}

// Shows that the fourth argument reaches the parser: the text is readable only in the dialect
// passed.
TEST(Check, TheDialectHintIsUsed) {
  // DuckDB reads this text, PostgreSQL does not.
  const char* q = "SELECT * EXCLUDE (status) FROM orders";
  // Both sides are the same text, so reading it is the only hurdle. Just decidability is asserted;
  // the verdict is left open.
  EXPECT_TRUE(e::check_equivalence(q, q, shop(), quorlane::SqlDialect::DuckDb).decidable);
}

// Compares a chain of 1000 ORed equalities with an IN list of the same values in reverse order.
// The check must get through the long chain and also see that both accept the same set of values.
TEST(Check, LongOrChainsRunToTheEnd) {
  std::string a = "SELECT id FROM orders WHERE amount = 0", b = "SELECT id FROM orders WHERE amount IN (";
  // Starts at 1 because the initial text already holds amount = 0, giving the values 0 to 999.
  for (int k = 1; k < 1000; ++k) a += " OR amount = " + std::to_string(k);
  // Counts down and writes a comma after every value except 0, which gets the closing parenthesis:
  // 999, 998, ..., 1, 0). The counter must stay signed, since an unsigned one would never fall
  // below zero and the loop would not end.
  for (int k = 999; k >= 0; --k) b += std::to_string(k) + (k ? ", " : ")");
  const auto r = e::check_equivalence(a, b, shop());
  // Checked apart from the verdict, so that a refused long input can be told from a wrong answer.
  EXPECT_TRUE(r.decidable);
  EXPECT_TRUE(r.equivalent);
}

// The text a check writes grows with its input: twice the terms of an operator chain or twice
// the CTEs of a chain, about twice the bytes (a text per prefix of the chain, or a FROM item
// named after all those below it, would make it four times).
TEST(Check, TextWrittenGrowsWithTheInput) {
  // A family of queries of growing size. make(n) must return a text that ends in a FROM clause
  // without a WHERE and exposes id, because the measurement appends a filter on id to it.
  struct Shape {
    const char* name;
    // A plain function pointer, so the lambdas below must not capture anything; one with captures
    // would not convert.
    std::string (*make)(int);
    // The default applies where a shape gives no number, so two shapes run at 400 and 800. The
    // nested shape sets 100 and runs at 100 and 200.
    int n = 400;  // then twice as many
  };
  const std::vector<Shape> shapes = {
      {"operator chain",
       [](int n) {
         std::string sql = "SELECT amount";
         // Starts at 1 because the first term is already there: n = 3 gives amount + amount +
         // amount.
         for (int i = 1; i < n; ++i) sql += " + amount";
         return sql + " AS x FROM orders";
       }},
      {"CTEs in a chain",
       [](int n) {
         // c0 is the only CTE that reads the table itself; each later one reads its predecessor.
         // id is passed on unchanged through every level so that the appended filter can still use
         // it.
         std::string sql = "WITH c0 AS (SELECT id, amount FROM orders)";
         // Adds c1 to c(n-1), which makes n CTEs with c0.
         for (int i = 1; i < n; ++i)
           sql += ", c" + std::to_string(i) + " AS (SELECT id, amount + 1 AS amount FROM c" + std::to_string(i - 1) + ")";
         // Reading only the last CTE pulls in the whole chain, because each one depends on the one
         // before it.
         return sql + " SELECT id, amount FROM c" + std::to_string(n - 1);
       }},
      // Each level's subquery is read by every level above it.
      {"IN subqueries nested",
       [](int n) {
         // The nesting sits inside a derived table so that the appended WHERE belongs to the outer
         // query. Without this wrapper the text would end up with two WHERE clauses.
         std::string sql = "SELECT id, amount FROM (SELECT id, amount FROM orders WHERE ";
         // Each round opens one parenthesis and leaves a WHERE waiting for its condition, which
         // the next round or the final amount > 0 supplies.
         for (int i = 0; i < n; ++i) sql += "id IN (SELECT id FROM orders WHERE ";
         // Closes the n parentheses opened by the loop, then the derived table's own: n = 2 ends
         // in amount > 0))) s.
         return sql + "amount > 0" + std::string(static_cast<std::size_t>(n), ')') + ") s";
       },
       100},
  };
  for (const auto& entry : shapes) {
    const auto& shape = entry.name;
    const auto& make = entry.make;
    // Returns the bytes written by one check at size n. Its expectations are EXPECTs because a
    // fatal assertion cannot be used in a lambda that returns a value.
    const auto bytes = [&](int n) {
      // B is A plus one filter, so both texts have nearly the same size and the check has a real
      // difference to describe. a must be declared before b, whose initializer reads it.
      const std::string a = make(n), b = a + " WHERE id > 1";
      // text_bytes() is used as a running total, so only the difference between two readings
      // counts. This one is taken after both inputs are built, which keeps their construction
      // outside the measured span.
      const std::uint64_t before = e::text_bytes();
      const auto r = e::check_equivalence(a, b, shop());
      // A refused pair could stop early and write little, and would then meet the size limit
      // without having tested it.
      EXPECT_TRUE(r.decidable) << shape;
      // The extra filter must be noticed; otherwise the figure would not include the text of a
      // reported difference.
      EXPECT_FALSE(r.equivalent) << shape;
      return e::text_bytes() - before;
    };
    // The local n and n2 are byte counts, while entry.n is the query size. The initializers run
    // from left to right, so the smaller size is measured first.
    const std::uint64_t n = bytes(entry.n), n2 = bytes(2 * entry.n);
    // Allows growth by a factor of 2.5 when the size doubles: 1000 bytes may become 2500. Linear
    // growth gives about 2000 and passes, quadratic growth about 4000 and fails. Multiplying
    // before dividing keeps the integer rounding small.
    EXPECT_LE(n2, n * 5 / 2) << shape << ": " << n << " then " << n2;
  }
}

// Checks the key map on its own, apart from any query. Rows such as distinct_on_key and self_join
// hold only because id is known to be unique.
TEST(Check, PrimaryKeys) {
  const e::PrimaryKeyMap keys = e::collect_primary_keys(shop());
  // The whole map is compared, so an extra table or key column fails as well as a missing one. The
  // outer parentheses are needed because the preprocessor splits macro arguments at commas inside
  // braces.
  EXPECT_EQ(keys, (e::PrimaryKeyMap{{"customers", {"id"}}, {"orders", {"id"}}}));
}

}  // namespace
