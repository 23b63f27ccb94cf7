// The semantic check: the rule table, each rule on the plans of real queries, the two rules the
// planner never lets through on hand-built plans, the statement splitter, the score, the merge
// across statements and the written result.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/common/json_writer.hpp"
#include "engine/planner/plan/builder.hpp"
#include "engine/rules/semantic/semantic.hpp"
#include "engine/schema/model.hpp"
#include "engine/validate/validator.hpp"

namespace {

using namespace quorlane;
using rules::semantic::SemanticFinding;
using rules::semantic::Severity;
namespace pl = quorlane::planner;

// A parse failure is recorded but not fatal, since gtest's ASSERT macros cannot be used in a
// function that returns a value. The caller then gets an empty schema instead of the program
// dereferencing a failed result.
schema::SchemaDefinition load(const std::string& yaml) {
  auto doc = schema::from_yaml_str(yaml);
  EXPECT_TRUE(doc) << doc.error().message;
  return doc ? *doc : schema::SchemaDefinition{};
}

// orders, customers and regions, with `keys` under orders.
std::string shop_yaml(const std::string& keys) {
  // `keys` is pasted as it stands after the last orders column, so it must carry its own YAML
  // indentation at the level of `columns`. It needs no final newline, because the literal that
  // follows starts with one. No column is declared non-null, and the NULL rules below depend on
  // that.
  return R"(tables:
  orders:
    columns:
      - {name: id, type: INT}
      - {name: customer_id, type: INT}
      - {name: amount, type: DECIMAL(10,2)}
      - {name: status, type: VARCHAR}
)" + keys + R"(
  customers:
    columns:
      - {name: id, type: INT}
      - {name: name, type: VARCHAR}
      - {name: region_id, type: INT}
      - {name: credit, type: DECIMAL(10,2)}
  regions:
    columns:
      - {name: id, type: INT}
      - {name: name, type: VARCHAR}
)";
}

// The shop with orders.customer_id -> customers.id declared.
const schema::SchemaDefinition& shop() {
  // Built on first use and kept for the rest of the program, so the tests can hand out references
  // and pointers to it. The one foreign key makes customers the parent and orders the child, which
  // is what the join key and duplicate counting cases rest on.
  static const schema::SchemaDefinition doc = load(shop_yaml(R"(    foreign_keys:
      - {columns: [customer_id], references: {table: customers, columns: [id]}})"));
  return doc;
}
// The same tables without foreign keys.
const schema::SchemaDefinition& shop_without_keys() {
  // Without a declared key the rules cannot tell parent from child or a right key from a wrong
  // one. Cases that point here expect zero findings for SQL that fires on shop().
  static const schema::SchemaDefinition doc = load(shop_yaml(""));
  return doc;
}

// Goes through the full validator, so the rules see the same kind of plan a real query gets. An
// invalid query is recorded as a failure but still returns whatever plan there is, so callers
// assert on the pointer before dereferencing it.
pl::PlanPtr plan_of(const std::string& sql, const schema::SchemaDefinition& s = shop()) {
  validate::Validation v = validate::validate_sql(sql, s);
  EXPECT_TRUE(v.result.valid) << sql << ": " << (v.result.errors.empty() ? "" : v.result.errors[0].message);
  return v.plan;
}

// `s` should be the schema the plan was made from, because the rules look up keys by the table
// names in the plan. A misspelt rule name fails the test and yields no findings, instead of
// calling through a null pointer.
std::vector<SemanticFinding> run(std::string_view rule, const pl::LogicalPlan& plan,
                                 const schema::SchemaDefinition& s = shop()) {
  const rules::semantic::SemanticRule* r = rules::semantic::find_semantic_rule(rule);
  EXPECT_NE(r, nullptr) << rule;
  return r ? rules::semantic::run_semantic_rule(*r, plan, s) : std::vector<SemanticFinding>{};
}

// Fills in what the score and merge tests look at. Message, suggestion and explanation keep their
// defaults, and WrittenForm uses the unset suggestion.
SemanticFinding make(Severity s, double confidence, std::string_view rule = "r") {
  SemanticFinding f;
  f.rule = rule;
  f.severity = s;
  f.confidence = confidence;
  return f;
}

// Pins position as well as content: the order of this table is also the order in which findings
// and passed checks are reported, so moving a rule changes visible output.
TEST(SemanticTable, TenRulesInRunOrderWithTheirSeverityAndConfidence) {
  struct Row {
    const char* name;
    Severity severity;
    double confidence;
  } expected[] = {
      {"missing_join_condition", Severity::Error, 0.95},   {"wrong_join_key", Severity::Warning, 0.7},
      {"aggregate_without_group_by", Severity::Error, 0.85}, {"where_vs_having", Severity::Error, 0.95},
      {"duplicate_counting", Severity::Warning, 0.6},      {"unnecessary_distinct", Severity::Warning, 0.5},
      {"null_unsafe_comparison", Severity::Error, 0.99},   {"filter_order", Severity::Info, 0.6},
      {"implicit_type_coercion", Severity::Info, 0.4},     {"self_join_without_alias", Severity::Warning, 0.7},
  };
  const auto rules = rules::semantic::semantic_rules();
  // Fatal because the loop indexes `expected` with positions taken from `rules`; a longer rule
  // table would read past the end of the array.
  ASSERT_EQ(rules.size(), std::size(expected));
  for (std::size_t i = 0; i < rules.size(); ++i) {
    EXPECT_EQ(rules[i].name, expected[i].name);
    EXPECT_EQ(rules[i].severity, expected[i].severity) << expected[i].name;
    EXPECT_DOUBLE_EQ(rules[i].confidence, expected[i].confidence) << expected[i].name;
    // Compares addresses, not contents: the lookup must return the entry of the shared table
    // itself and not a copy.
    EXPECT_EQ(rules::semantic::find_semantic_rule(rules[i].name), &rules[i]);
  }
  // An unknown name gives a null pointer, which the helper `run` tests for.
  EXPECT_EQ(rules::semantic::find_semantic_rule("nope"), nullptr);
}

// One rule over the plan of a real query: how many findings, and the texts of the first.
struct RuleCase {
  const char* rule;
  const char* sql;
  // The exact number of findings. With 0 the texts below are not looked at, so such rows leave
  // them null.
  std::size_t count;
  // A null text means "not checked", so a row can pin the count alone. The fields are positional:
  // a row that sets a later one must write nullptr for those it skips.
  const char* message = nullptr;      // the first finding's, exactly
  const char* suggestion = nullptr;   // the first finding's, exactly
  const char* explanation = nullptr;  // a fragment of the first finding's
  // Null stands for shop(); a row sets it to judge the same SQL against other declared keys.
  const schema::SchemaDefinition* schema = nullptr;
};

// Returns void so that the ASSERT macros can be used. A fatal failure leaves just this call, and
// the loops in the tests go on to the next case.
void check(const RuleCase& c) {
  // Adds the rule and the SQL to failure messages, which would otherwise all point at the same few
  // lines of this helper.
  SCOPED_TRACE(std::string(c.rule) + ": " + c.sql);
  const schema::SchemaDefinition& s = c.schema ? *c.schema : shop();
  pl::PlanPtr plan = plan_of(c.sql, s);
  ASSERT_TRUE(plan);
  const auto found = run(c.rule, *plan, s);
  // Fatal, so the code below never inspects the first finding of a result with the wrong count.
  ASSERT_EQ(found.size(), c.count);
  if (found.empty()) return;
  EXPECT_EQ(found[0].rule, c.rule);
  if (c.message) {
    EXPECT_EQ(found[0].message, c.message);
  }
  if (c.suggestion) {
    // The fallback text makes an absent suggestion show up as a readable mismatch, where
    // dereferencing an empty optional would be undefined.
    EXPECT_EQ(found[0].suggestion.value_or("<none>"), c.suggestion);
  }
  if (c.explanation) {
    // A substring search, so a case can quote the telling part of a long explanation; the full
    // text is printed on failure.
    EXPECT_NE(found[0].explanation.find(c.explanation), std::string::npos) << found[0].explanation;
  }
}

// A join counts as linked when some equality ties its two sides together, wherever in the same
// query that equality is written. `o.id = 5` ties nothing, so that case still reports one product.
// The message uses the alias where there is one ('o') and the table name otherwise ('orders').
TEST(SemanticJoinRules, MissingJoinCondition) {
  const RuleCase cases[] = {
      {"missing_join_condition", "SELECT * FROM orders o, customers c", 1,
       "Cartesian product detected between 'o' and 'c'", "Add a JOIN condition: JOIN c ON o.<key> = c.<key>",
       "produces row counts of |o| * |c|."},
      {"missing_join_condition", "SELECT * FROM orders o, customers c WHERE o.customer_id = c.id", 0},
      {"missing_join_condition", "SELECT * FROM orders o, customers c WHERE o.id = 5", 1},
      {"missing_join_condition", "SELECT * FROM orders JOIN customers ON TRUE", 1,
       "Cartesian product detected between 'orders' and 'customers'"},
      // A written CROSS JOIN asks for the product.
      {"missing_join_condition", "SELECT * FROM orders CROSS JOIN customers", 0},
      // Linked only through a table that comes later in the FROM list.
      {"missing_join_condition",
       "SELECT o.id FROM orders o, regions r, customers c WHERE o.customer_id = c.id AND c.region_id = r.id", 0},
      // ... or by the keys of a later explicit join.
      {"missing_join_condition",
       "SELECT o.id FROM orders o CROSS JOIN regions r JOIN customers c ON o.customer_id = c.id AND c.region_id = r.id",
       0},
      // ... or by an equality that holds in every branch of an OR.
      {"missing_join_condition",
       "SELECT o.id FROM orders o, customers c WHERE (o.customer_id = c.id AND o.status = 'a') OR "
       "(o.customer_id = c.id AND c.name = 'b')",
       0},
      // One branch without it leaves the other branch's rows a Cartesian product.
      {"missing_join_condition", "SELECT o.id FROM orders o, customers c WHERE o.customer_id = c.id OR o.status = 'a'",
       1},
      // Three tables, only two linked: the third is reported against the first two.
      {"missing_join_condition", "SELECT o.id FROM orders o, customers c, regions r WHERE o.customer_id = c.id", 1,
       "Cartesian product detected between 'o' and 'r'"},
      // A WHERE above a derived table does not reach the joins inside it.
      {"missing_join_condition",
       "SELECT x.oid FROM (SELECT o.id AS oid, c.id AS cid FROM orders o, customers c) x WHERE x.oid = x.cid", 1},
      {"missing_join_condition",
       "SELECT * FROM customers c, LATERAL (SELECT o.id FROM orders o WHERE o.customer_id = c.id) x", 0},
      // A condition that names one side only links nothing.
      {"missing_join_condition", "SELECT * FROM orders o JOIN customers c ON o.customer_id = o.customer_id", 1,
       "Cartesian product detected between 'o' and 'c'"},
      {"missing_join_condition", "SELECT * FROM orders o JOIN customers c ON c.name = 'x'", 1},
      {"missing_join_condition", "SELECT * FROM orders o JOIN customers c ON c.name = 'x' WHERE o.customer_id = c.id", 0},
      // Subqueries answer to their own WHERE and are not judged.
      {"missing_join_condition", "SELECT id FROM orders WHERE EXISTS (SELECT 1 FROM customers, regions)", 0},
  };
  for (const RuleCase& c : cases) check(c);
}

// Messages name the real tables although the queries use aliases, because the comparison is
// against the declared key orders.customer_id = customers.id. One correct pair is enough: adding
// `o.id = c.id` to the right key reports nothing. Columns that take part in no key, such as amount
// and credit, are left alone.
TEST(SemanticJoinRules, WrongJoinKey) {
  const RuleCase cases[] = {
      {"wrong_join_key", "SELECT o.id FROM orders o JOIN customers c ON o.customer_id = c.id", 0},
      {"wrong_join_key", "SELECT o.id FROM orders o JOIN customers c ON o.customer_id = c.region_id", 1,
       "JOIN on orders.customer_id = customers.region_id joins a foreign key to the wrong column",
       "Use the FK relationship: orders.customer_id = customers.id",
       "orders.customer_id = customers.region_id joins a declared foreign key against a column it does not "
       "reference."},
      // Written the other way round, the left input's table still comes first.
      {"wrong_join_key", "SELECT o.id FROM orders o JOIN customers c ON c.region_id = o.customer_id", 1,
       "JOIN on orders.customer_id = customers.region_id joins a foreign key to the wrong column"},
      // The referenced key joined to a column other than the foreign key that references it.
      {"wrong_join_key", "SELECT o.id FROM orders o JOIN customers c ON o.id = c.id", 1,
       "JOIN on orders.id = customers.id joins a key to a column that does not reference it",
       "Use the FK relationship: orders.customer_id = customers.id"},
      {"wrong_join_key", "SELECT o.id FROM orders o JOIN customers c ON o.customer_id = c.id AND o.id = c.id", 0},
      {"wrong_join_key", "SELECT o.id FROM orders o JOIN customers c ON o.amount = c.credit", 0},
      // A comma join takes its keys from the WHERE above it.
      {"wrong_join_key", "SELECT o.id FROM orders o, customers c WHERE o.customer_id = c.region_id", 1,
       "JOIN on orders.customer_id = customers.region_id joins a foreign key to the wrong column"},
      {"wrong_join_key", "SELECT o.id FROM orders o JOIN customers c ON o.customer_id = c.region_id", 0, nullptr,
       nullptr, nullptr, &shop_without_keys()},
      // Subqueries are judged too.
      {"wrong_join_key",
       "SELECT id FROM regions WHERE EXISTS (SELECT 1 FROM orders o JOIN customers c ON o.customer_id = c.region_id)",
       1},
  };
  for (const RuleCase& c : cases) check(c);
}

// The join repeats a customer once per order. A credit of 100 with three orders sums to 300. With
// a second customer of credit 200 and one order, the average becomes (300 + 200) / 4 = 125 instead
// of 150. Sums over the child's own column are not inflated, and DISTINCT inside the aggregate
// removes the repeats.
TEST(SemanticAggregationRules, DuplicateCounting) {
  const RuleCase cases[] = {
      {"duplicate_counting", "SELECT SUM(c.credit) FROM customers c JOIN orders o ON o.customer_id = c.id", 1,
       "Potential duplicate counting: aggregate sum(c.credit) after one-to-many JOIN between 'customers' and "
       "'orders'",
       "Use a subquery or CTE to aggregate the child table before joining, or use DISTINCT inside the aggregate.",
       "rows from 'customers' are duplicated for each matching row in 'orders'"},
      {"duplicate_counting", "SELECT count(c.id) FROM customers c JOIN orders o ON o.customer_id = c.id", 1},
      {"duplicate_counting", "SELECT SUM(o.amount) FROM customers c JOIN orders o ON o.customer_id = c.id", 0},
      {"duplicate_counting", "SELECT COUNT(DISTINCT c.id) FROM customers c JOIN orders o ON o.customer_id = c.id", 0},
      // An average weighs each parent by its number of children; a minimum is the same over repeats.
      {"duplicate_counting", "SELECT AVG(c.credit) FROM customers c JOIN orders o ON o.customer_id = c.id", 1},
      {"duplicate_counting", "SELECT MIN(c.credit) FROM customers c JOIN orders o ON o.customer_id = c.id", 0},
      {"duplicate_counting", "SELECT SUM(c.credit * 2) FROM customers c JOIN orders o ON o.customer_id = c.id", 1},
      {"duplicate_counting", "SELECT SUM(c.credit) FROM customers c JOIN orders o ON o.customer_id = c.id", 0,
       nullptr, nullptr, nullptr, &shop_without_keys()},
      // The child grouped before the join, as the suggestion says, fans nothing out.
      {"duplicate_counting",
       "SELECT SUM(c.credit) FROM customers c JOIN (SELECT customer_id FROM orders GROUP BY customer_id) o "
       "ON o.customer_id = c.id",
       0},
      // Grouping the parent side does not stop the child's rows from repeating it.
      {"duplicate_counting",
       "SELECT SUM(c.credit) FROM (SELECT id, MAX(credit) AS credit FROM customers GROUP BY id) c "
       "JOIN orders o ON o.customer_id = c.id",
       1},
  };
  for (const RuleCase& c : cases) check(c);
}

// DISTINCT over a single table is accepted; it takes a join below it to fire. The last case shows
// that the search goes down through a derived table and the filter inside it.
TEST(SemanticValueRules, UnnecessaryDistinct) {
  const RuleCase cases[] = {
      {"unnecessary_distinct", "SELECT DISTINCT id FROM orders", 0},
      {"unnecessary_distinct", "SELECT DISTINCT o.id FROM orders o JOIN customers c ON o.customer_id = c.id", 1,
       "DISTINCT after JOIN may mask duplicate rows from an incorrect join",
       "Review the JOIN condition \u2014 the duplicates likely come from a missing or incorrect ON clause."},
      {"unnecessary_distinct",
       "SELECT DISTINCT x.id FROM (SELECT o.id FROM orders o JOIN customers c ON o.customer_id = c.id "
       "WHERE c.name = 'a') x",
       1},
  };
  for (const RuleCase& c : cases) check(c);
}

// The suggestion is built from the comparison alone: the column is put first even for `NULL =
// status`, and a surrounding NOT does not flip it. Column names come out qualified, and `<>` is
// printed as '!='. In the NOT IN pair, `customer_id > 0` already rejects NULLs inside the
// subquery, so of the two findings just the note about customers.id remains.
TEST(SemanticValueRules, NullUnsafeComparison) {
  const RuleCase cases[] = {
      {"null_unsafe_comparison", "SELECT id FROM orders WHERE status = NULL", 1,
       "Comparing with NULL using '=' \u2014 this always evaluates to NULL/UNKNOWN", "orders.status IS NULL",
       "The expression 'orders.status = NULL' will never match any rows."},
      {"null_unsafe_comparison", "SELECT id FROM orders WHERE status <> NULL", 1,
       "Comparing with NULL using '!=' \u2014 this always evaluates to NULL/UNKNOWN", "orders.status IS NOT NULL",
       "In SQL, NULL != NULL is NULL (not TRUE)."},
      {"null_unsafe_comparison", "SELECT id FROM orders WHERE NULL = status", 1, nullptr, "orders.status IS NULL"},
      {"null_unsafe_comparison", "SELECT id FROM orders WHERE id = 1 AND NOT (status != NULL)", 1, nullptr,
       "orders.status IS NOT NULL"},
      {"null_unsafe_comparison", "SELECT id FROM orders WHERE status = NULL OR amount = NULL", 2},
      // Wherever it stands: a call's argument, a CASE, a select item, HAVING.
      {"null_unsafe_comparison", "SELECT id FROM orders WHERE COALESCE(status = NULL, false)", 1},
      {"null_unsafe_comparison", "SELECT CASE WHEN status = NULL THEN 1 END FROM orders", 1},
      {"null_unsafe_comparison", "SELECT status <> NULL AS known FROM orders", 1, nullptr, "orders.status IS NOT NULL"},
      {"null_unsafe_comparison", "SELECT customer_id FROM orders GROUP BY customer_id HAVING MAX(status) = NULL", 1},
      // The shop's customers.id may be NULL too: a note that those rows are dropped follows.
      {"null_unsafe_comparison", "SELECT id FROM customers WHERE id NOT IN (SELECT customer_id FROM orders)", 2,
       "NOT IN over a subquery column that may be NULL \u2014 one NULL lets no row pass",
       "Use NOT EXISTS, or filter the subquery's column with IS NOT NULL."},
      {"null_unsafe_comparison",
       "SELECT id FROM customers WHERE id NOT IN (SELECT customer_id FROM orders WHERE customer_id > 0)", 1,
       "The condition excluding values of customers.id also drops the rows where it is NULL"},
      {"null_unsafe_comparison", "SELECT id FROM customers WHERE id IN (SELECT customer_id FROM orders)", 0},
      {"null_unsafe_comparison", "SELECT id FROM orders WHERE NULL = NULL", 1, nullptr, "NULL IS NULL"},
      {"null_unsafe_comparison", "SELECT id FROM orders WHERE status IS NULL", 0},
      {"null_unsafe_comparison",
       "SELECT o.id FROM orders o JOIN customers c ON o.customer_id = c.id AND c.name = NULL", 1, nullptr,
       "c.name IS NULL"},
  };
  for (const RuleCase& c : cases) check(c);
}

// The rule looks for a column meeting a literal of another type: status is VARCHAR and 5 is a
// number, while 'x' already fits. The other cases keep it from firing merely because a cast is
// present.
TEST(SemanticValueRules, ImplicitTypeCoercion) {
  const RuleCase cases[] = {
      {"implicit_type_coercion", "SELECT id FROM orders WHERE status = 5", 1,
       "Implicit type coercion between orders.status and 5",
       "Add an explicit CAST to make the type conversion clear."},
      // Two columns of different types: a cast on one side, a column on the other.
      {"implicit_type_coercion", "SELECT o.id FROM orders o WHERE o.status = o.id", 0},
      {"implicit_type_coercion", "SELECT id FROM orders WHERE status = 'x'", 0},
      // A cast over an expression is not a column meeting a literal.
      {"implicit_type_coercion", "SELECT id FROM orders WHERE CAST(amount + 1 AS VARCHAR) = 'x'", 0},
  };
  for (const RuleCase& c : cases) check(c);
}

// Whether a filter may move below an outer join depends on the side whose rows are preserved.
// Under LEFT JOIN a filter on `o` can move, but `c.name = 'x'` cannot: above the join it removes
// orders without a match, below it those orders would survive with NULLs. RIGHT JOIN mirrors this,
// and FULL JOIN allows neither side.
TEST(SemanticShapeRules, FilterOrder) {
  // The two messages differ in the last words alone, so naming them makes it plain which side each
  // case expects.
  const char* left = "Filter applied after JOIN could be pushed down to left side";
  const char* right = "Filter applied after JOIN could be pushed down to right side";
  const RuleCase cases[] = {
      {"filter_order", "SELECT o.id FROM orders o JOIN customers c ON o.customer_id = c.id WHERE o.status = 'x'", 1,
       left, "Consider moving the WHERE filter into a subquery or CTE applied before the JOIN.",
       "The filter 'o.status = 'x'' only references columns from the left side"},
      {"filter_order", "SELECT o.id FROM orders o JOIN customers c ON o.customer_id = c.id WHERE c.name = 'EU'", 1,
       right},
      {"filter_order", "SELECT o.id FROM orders o JOIN customers c ON o.customer_id = c.id WHERE o.id = c.id", 0},
      {"filter_order",
       "SELECT o.id FROM orders o JOIN customers c ON o.customer_id = c.id WHERE o.status = 'a' OR c.name = 'b'", 0},
      {"filter_order", "SELECT o.id FROM orders o LEFT JOIN customers c ON o.customer_id = c.id WHERE o.status = 'x'",
       1, left},
      {"filter_order", "SELECT o.id FROM orders o LEFT JOIN customers c ON o.customer_id = c.id WHERE c.name = 'x'", 0},
      {"filter_order", "SELECT o.id FROM orders o RIGHT JOIN customers c ON o.customer_id = c.id WHERE o.status = 'x'",
       0},
      {"filter_order", "SELECT o.id FROM orders o RIGHT JOIN customers c ON o.customer_id = c.id WHERE c.name = 'x'",
       1, right},
      {"filter_order", "SELECT o.id FROM orders o FULL JOIN customers c ON o.customer_id = c.id WHERE o.status = 'x'",
       0},
      // A call hides its columns.
      {"filter_order",
       "SELECT o.id FROM orders o JOIN customers c ON o.customer_id = c.id WHERE UPPER(o.status) = 'X'", 0},
  };
  for (const RuleCase& c : cases) check(c);
}

// One bare reference among the repeats is enough to fire, as with `orders` beside `o2`. When each
// occurrence has its own alias, two or even three uses of the table are accepted.
TEST(SemanticShapeRules, SelfJoinWithoutAlias) {
  const RuleCase cases[] = {
      {"self_join_without_alias", "SELECT * FROM orders JOIN orders AS o2 ON orders.id = o2.id", 1,
       "Table 'orders' is referenced 2 times without sufficient aliases", "Add aliases: orders AS t1 JOIN orders AS t2",
       "When the same table 'orders' appears multiple times"},
      {"self_join_without_alias", "SELECT a.id FROM orders a JOIN orders b ON a.id = b.id", 0},
      {"self_join_without_alias",
       "SELECT a.id FROM orders a JOIN orders b ON a.id = b.id JOIN orders c ON b.id = c.id", 0},
      // Both the outer and the inner join see the repeat; it is reported once.
      {"self_join_without_alias",
       "SELECT * FROM orders JOIN customers ON orders.customer_id = customers.id JOIN orders o2 ON o2.id = orders.id",
       1, "Table 'orders' is referenced 2 times without sufficient aliases"},
      // The outer query and a subquery are counted apart.
      {"self_join_without_alias",
       "SELECT orders.id FROM orders JOIN customers ON orders.customer_id = customers.id WHERE EXISTS "
       "(SELECT 1 FROM orders o2 JOIN customers c2 ON o2.customer_id = c2.id)",
       0},
  };
  for (const RuleCase& c : cases) check(c);
}

TEST(SemanticShapeRules, SeveralRepeatedTablesComeInTheOrderTheyFirstOccur) {
  // Two tables each occur twice in one chain of joins, so a single run must give one finding per
  // table and neither may hide the other.
  pl::PlanPtr plan = plan_of(
      "SELECT 1 FROM customers JOIN orders ON orders.customer_id = customers.id JOIN customers c2 "
      "ON c2.id = orders.customer_id JOIN orders o2 ON o2.id = orders.id");
  ASSERT_TRUE(plan);
  const auto found = run("self_join_without_alias", *plan);
  // Fatal because both findings are read by index below.
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].message, "Table 'customers' is referenced 2 times without sufficient aliases");
  EXPECT_EQ(found[1].message, "Table 'orders' is referenced 2 times without sufficient aliases");
}

// The planner refuses aggregates in WHERE and columns outside GROUP BY, so these two rules see
// only plans built by hand.
struct HandBuilt {
  // Must stay declared before `orders`: members are initialised in declaration order, and the next
  // initialiser looks the table up in this session.
  pl::SessionState session = validate::validation_session(shop());
  pl::TableProviderPtr orders = *session.table(pl::TableReference::bare("orders"));
  // Starts a new builder on each call, so one HandBuilt can serve several independent plans in a
  // test.
  pl::PlanBuilder scan() const { return pl::PlanBuilder::scan(pl::TableReference::bare("orders"), orders); }
  // The qualifier matches the one used for the scan, so the column resolves there, and it is why
  // the expected messages read `orders.status` and not `status`.
  pl::ExprPtr c(const char* n) const { return pl::col(pl::TableReference::bare("orders"), n); }
  // Takes the function from the session's own registry, the same session that supplies the table.
  pl::ExprPtr sum(pl::ExprPtr e) const { return pl::aggregate(session.aggregate_function("sum"), {std::move(e)}); }
  pl::ExprPtr count_star() const {
    // Counting the literal 1 counts rows, since it is never NULL. The alias gives the column the
    // name a user would write, yet the rule's message prints the expression beneath it,
    // `count(1)`.
    return pl::alias(pl::aggregate(session.aggregate_function("count"), {pl::lit_int64(1)}), "count(*)");
  }
};

// Shows why the next two tests need hand-built plans: one query for each rule stops at validation,
// so the result is invalid and carries no findings. If either began to validate, the matching rule
// could be tested from SQL.
TEST(SemanticAggregationRules, TheSqlOfTheHandBuiltPlansDoesNotValidate) {
  for (const char* sql : {"SELECT status, count(*) FROM orders", "SELECT id FROM orders WHERE SUM(amount) > 10"}) {
    const rules::semantic::SemanticResult r = rules::semantic::check_semantics(sql, shop());
    EXPECT_FALSE(r.valid) << sql;
    EXPECT_TRUE(r.findings.empty()) << sql;
  }
}

TEST(SemanticAggregationRules, AggregateWithoutGroupByOnHandBuiltPlans) {
  HandBuilt h;
  // The projection sits directly on the scan with no aggregation between them. That is the shape
  // the rule looks for, and the builder accepts it.
  auto mixed = h.scan().project({h.c("status"), h.count_star()}).build();
  ASSERT_TRUE(mixed) << mixed.error().to_string();
  // The first star unwraps the builder's result and the second the plan pointer; the assertion
  // before it guards the first.
  auto found = run("aggregate_without_group_by", **mixed);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].message,
            "Mixing aggregate functions (count(1)) with non-aggregated columns (orders.status) "
            "without GROUP BY");
  // The suggestion is optional, and an empty one compares unequal to the text, so this also checks
  // that it is present.
  EXPECT_EQ(found[0].suggestion, "Add GROUP BY orders.status");
  EXPECT_EQ(found[0].severity, Severity::Error);

  // Over an aggregation, whatever the projection lists; an aggregate inside a call does not count.
  auto grouped = h.scan().aggregate({h.c("status")}, {h.count_star()}).project({h.c("status"), h.count_star()}).build();
  ASSERT_TRUE(grouped) << grouped.error().to_string();
  EXPECT_TRUE(run("aggregate_without_group_by", **grouped).empty());
  // An aggregate with no plain column beside it is a legitimate whole-table total, so the rule
  // must stay silent even without GROUP BY.
  auto only_aggregates = h.scan().project({h.count_star()}).build();
  ASSERT_TRUE(only_aggregates);
  EXPECT_TRUE(run("aggregate_without_group_by", **only_aggregates).empty());
  // The aggregate is buried in `sum(amount) + 1` and the column is under an alias. The rule has to
  // look through arithmetic and aliases to see that the two are mixed.
  auto aliased = h.scan().project({pl::alias(h.c("status"), "s"), pl::binary(h.sum(h.c("amount")), pl::Operator::Plus, pl::lit_int64(1))}).build();
  ASSERT_TRUE(aliased) << aliased.error().to_string();
  found = run("aggregate_without_group_by", **aliased);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].suggestion, "Add GROUP BY orders.status AS s");
}

TEST(SemanticAggregationRules, WhereVsHavingOnHandBuiltPlans) {
  HandBuilt h;
  // Puts the aggregate in a filter right above the scan, where no aggregation has yet run. This is
  // how a WHERE with SUM in it would look as a plan.
  auto where = h.scan().filter(pl::binary(h.sum(h.c("amount")), pl::Operator::Gt, pl::lit_int64(10))).build();
  ASSERT_TRUE(where) << where.error().to_string();
  const auto found = run("where_vs_having", **where);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].message, "Aggregate function in WHERE clause: sum(orders.amount) > 10");
  EXPECT_EQ(found[0].suggestion, "Move the condition to HAVING: HAVING sum(orders.amount) > 10");
  // The planner's own HAVING sits above its aggregation.
  pl::PlanPtr having = plan_of("SELECT status FROM orders GROUP BY status HAVING SUM(amount) > 10");
  ASSERT_TRUE(having);
  EXPECT_TRUE(run("where_vs_having", *having).empty());
}

TEST(SemanticEngine, ACleanPlanPassesEveryRuleInOrder) {
  // Chosen so that no rule has a reason to fire: the join follows the declared key, both tables
  // have aliases, and there is no filter, aggregate or DISTINCT.
  pl::PlanPtr plan = plan_of("SELECT o.id, c.name FROM orders o JOIN customers c ON o.customer_id = c.id");
  ASSERT_TRUE(plan);
  const rules::semantic::SemanticRunOutput out = rules::semantic::run_semantic_rules(*plan, shop());
  EXPECT_TRUE(out.findings.empty());
  std::vector<std::string> names;
  // The expected names are read from the rule table, so this checks that nothing is skipped or
  // reordered and needs no change when a rule is added.
  for (const auto& r : rules::semantic::semantic_rules()) names.emplace_back(r.name);
  EXPECT_EQ(out.passed, names);
}

TEST(SemanticEngine, FindingsComeInRuleOrderAndFiringRulesDoNotPass) {
  // The OR does not link the two tables, so the comma join is a product, and its two halves are
  // separate NULL comparisons. Because the whole condition mentions both sides, filter_order has
  // nothing to push down.
  pl::PlanPtr plan = plan_of("SELECT o.id FROM orders o, customers c WHERE o.status = NULL OR c.name = NULL");
  ASSERT_TRUE(plan);
  const rules::semantic::SemanticRunOutput out = rules::semantic::run_semantic_rules(*plan, shop());
  std::vector<std::string_view> rules;
  for (const auto& f : out.findings) rules.push_back(f.rule);
  // The comparison covers order and repetition: the join rule comes first as in the table, and a
  // rule that fires twice is listed twice.
  EXPECT_EQ(rules, (std::vector<std::string_view>{"missing_join_condition", "null_unsafe_comparison",
                                                  "null_unsafe_comparison"}));
  for (const std::string& p : out.passed) {
    EXPECT_NE(p, "missing_join_condition");
    EXPECT_NE(p, "null_unsafe_comparison");
  }
  // Two of the ten rules fired. The three findings do not matter here, since a rule is taken off
  // the passed list once however often it fires.
  EXPECT_EQ(out.passed.size(), 8u);
}

// Guards the tree walks against recursion whose depth follows the input. The comma list nests 399
// joins and the condition chains 5001 comparisons with OR, so a walk using a stack frame per level
// could overflow the stack.
TEST(SemanticEngine, DeepPlansAndPredicatesDoNotExhaustTheStack) {
  std::string sql = "SELECT t0.id FROM orders t0";
  for (int i = 1; i < 400; ++i) sql += ", orders t" + std::to_string(i);
  sql += " WHERE t0.status = NULL";
  for (int i = 0; i < 5000; ++i) sql += " OR t0.status = NULL";
  pl::PlanPtr plan = plan_of(sql);
  ASSERT_TRUE(plan);
  // 400 tables make 399 joins. The condition mentions nothing but t0, so it links no pair and each
  // join is reported.
  EXPECT_EQ(run("missing_join_condition", *plan).size(), 399u);
  // The comparison written first plus the 5000 appended by the loop.
  EXPECT_EQ(run("null_unsafe_comparison", *plan).size(), 5001u);
  // Terms joined by OR stay one filter, because they cannot be applied separately. That filter
  // touches just t0, on the left side, so there is a single finding despite the 5001 terms.
  EXPECT_EQ(run("filter_order", *plan).size(), 1u);
}

// Text is rewritten in the parser's own spelling when it holds more than one statement. A single
// statement, an empty text or one that cannot be read comes back exactly as given, including case,
// spaces and semicolons: `select 1;` stays as it is, while `select 1; select a from t` yields two
// upper-cased statements.
TEST(SemanticSplitter, StatementsOfAText) {
  const schema::SchemaDefinition& s = shop();
  // A copy, because shop() is shared by the other tests and must keep its own dialect.
  schema::SchemaDefinition mysql = shop();
  mysql.dialect = SqlDialect::MySql;
  schema::SchemaDefinition tsql = shop();
  tsql.dialect = SqlDialect::TSql;
  // 1100 nested parentheses are more than the splitter will read. The expected result is the whole
  // text in one piece, so the trailing `; SELECT 2` would reveal a split.
  std::string deep = "SELECT ";
  for (int i = 0; i < 1100; ++i) deep += "(";
  deep += "1";
  for (int i = 0; i < 1100; ++i) deep += ")";
  deep += "; SELECT 2";
  struct Case {
    std::string sql;
    // Points at the locals above, which therefore have to be declared before the table and outlive
    // it.
    const schema::SchemaDefinition* schema;
    std::vector<std::string> expected;
  } cases[] = {
      {"SELECT 1", &s, {"SELECT 1"}},
      {"select 1;", &s, {"select 1;"}},
      {"select 1; select a from t", &s, {"SELECT 1", "SELECT a FROM t"}},
      {"", &s, {""}},
      {"-- nothing\n/* at all */", &s, {"-- nothing\n/* at all */"}},
      {"  SELECT 1 ; ;", &s, {"  SELECT 1 ; ;"}},
      // Dollar quoting is read only where the parser dialect has it; T-SQL parses as generic.
      {"select $$a$$; select 2", &mysql, {"select $$a$$; select 2"}},
      {"select $$a$$; select 2", &tsql, {"SELECT $$a$$", "SELECT 2"}},
      {"select $$a$$; select 2", &s, {"SELECT $$a$$", "SELECT 2"}},
      {deep, &s, {deep}},
  };
  for (const Case& c : cases) EXPECT_EQ(rules::semantic::parse_statements(c.sql, *c.schema), c.expected) << c.sql;
}

// The score starts at 1 and loses weight times confidence per finding, with weights 0.3 for an
// error, 0.15 for a warning and 0.05 for info. Errors of 0.95 and 0.99 give 1 - 0.3 * 1.94 =
// 0.418. Four full errors would give -0.2, and the result is held at 0.
TEST(SemanticScore, WeightedConfidences) {
  struct Case {
    std::vector<SemanticFinding> findings;
    double score;
  } cases[] = {
      {{}, 1.0},
      {{make(Severity::Error, 0.9)}, 0.73},
      {{make(Severity::Warning, 1.0)}, 0.85},
      {{make(Severity::Info, 0.4)}, 0.98},
      {{make(Severity::Error, 0.95), make(Severity::Error, 0.99)}, 0.418},
      {{make(Severity::Error, 1.0), make(Severity::Error, 1.0), make(Severity::Error, 1.0),
        make(Severity::Error, 1.0)},
       0.0},
  };
  // The weights and confidences have no exact binary form, so the scores are compared within a
  // small tolerance.
  for (const Case& c : cases) EXPECT_NEAR(rules::semantic::semantic_score(c.findings), c.score, 1e-12);
}

// Leaves `valid` at its default, which the merge takes as a statement that validated.
rules::semantic::StatementOutcome passed(std::vector<std::string> ids, std::vector<SemanticFinding> findings = {}) {
  rules::semantic::StatementOutcome o;
  o.run.passed = std::move(ids);
  o.run.findings = std::move(findings);
  return o;
}
// Its run stays empty: a statement that does not validate has neither findings nor passed checks.
rules::semantic::StatementOutcome failed(std::string message) {
  rules::semantic::StatementOutcome o;
  o.valid = false;
  o.errors = {std::move(message)};
  return o;
}

TEST(SemanticMerge, StatementsInOrder) {
  {  // Each id once, in first-seen order.
    rules::semantic::SemanticMerge m;
    // `add` returns whether the merge wants more statements, so a caller can stop looping at the
    // first false.
    EXPECT_TRUE(m.add(passed({"a", "b"})));
    EXPECT_TRUE(m.add(passed({"a", "c", "b"})));
    // `finish` is called on an rvalue and uses the merge up, which is why each block starts with a
    // fresh one.
    const auto r = std::move(m).finish();
    EXPECT_TRUE(r.valid);
    EXPECT_EQ(r.passed_checks, (std::vector<std::string>{"a", "b", "c"}));
    // Exact comparison is fine here, because with no findings nothing is subtracted from 1.
    EXPECT_EQ(r.semantic_score, 1.0);
  }
  {  // A rule that passed in one statement and fired in another did not pass.
    rules::semantic::SemanticMerge m;
    // Covers both orders: `a` passes first and fires later, `c` fires first and passes later. Just
    // `b`, which passes in both statements, may remain in the list.
    m.add(passed({"a", "b"}, {make(Severity::Warning, 1.0, "c")}));
    m.add(passed({"c", "b"}, {make(Severity::Error, 1.0, "a")}));
    const auto r = std::move(m).finish();
    EXPECT_EQ(r.passed_checks, (std::vector<std::string>{"b"}));
    ASSERT_EQ(r.findings.size(), 2u);
    // Findings keep statement order and are not sorted by severity, so the warning from the first
    // statement precedes the error from the second.
    EXPECT_EQ(r.findings[0].rule, "c");
    EXPECT_EQ(r.findings[1].rule, "a");
    // The score is taken over the findings of all statements together, not averaged per statement.
    EXPECT_NEAR(r.semantic_score, 1.0 - 0.15 - 0.3, 1e-12);
  }
  {  // The first failure discards what came before and ends the merge.
    rules::semantic::SemanticMerge m;
    EXPECT_TRUE(m.add(passed({"a"}, {make(Severity::Error, 1.0, "b")})));
    EXPECT_FALSE(m.add(failed("second")));
    // A statement offered after the failure is refused as well, and its message must not reach the
    // result; the last check of this block expects "second" alone.
    EXPECT_FALSE(m.add(failed("third")));
    const auto r = std::move(m).finish();
    EXPECT_FALSE(r.valid);
    // An invalid text scores 0 whatever was found before. Computed from an empty list of findings,
    // the score would be 1.
    EXPECT_EQ(r.semantic_score, 0.0);
    EXPECT_TRUE(r.findings.empty());
    EXPECT_TRUE(r.passed_checks.empty());
    EXPECT_EQ(r.validation_errors, (std::vector<std::string>{"second"}));
  }
}

TEST(SemanticCheck, WholeTexts) {
  {  // The second statement fails: only its messages.
    // The first statement would report a Cartesian product if it stood alone, so the empty
    // findings below prove that the failure discards earlier results.
    const auto r = rules::semantic::check_semantics("SELECT * FROM orders o, customers c; SELECT x FROM nope", shop());
    EXPECT_FALSE(r.valid);
    EXPECT_EQ(r.validation_errors, (std::vector<std::string>{"Table 'nope' not found"}));
    EXPECT_TRUE(r.findings.empty());
  }
  {  // A rule passes in the first and fires in the second.
    const auto r = rules::semantic::check_semantics("SELECT id FROM orders; SELECT id FROM orders WHERE status = NULL", shop());
    EXPECT_TRUE(r.valid);
    ASSERT_EQ(r.findings.size(), 1u);
    EXPECT_EQ(r.findings[0].rule, "null_unsafe_comparison");
    EXPECT_EQ(std::count(r.passed_checks.begin(), r.passed_checks.end(), "null_unsafe_comparison"), 0);
    // Ten rules less the one that fired in the second statement.
    EXPECT_EQ(r.passed_checks.size(), 9u);
    // One error at confidence 0.99 costs 0.297, leaving 0.703.
    EXPECT_NEAR(r.semantic_score, 1.0 - 0.3 * 0.99, 1e-12);
  }
  {  // A text the splitter cannot read is validated whole.
    const auto r = rules::semantic::check_semantics("SELECT id FROM orders WHERE (", shop());
    EXPECT_FALSE(r.valid);
    ASSERT_EQ(r.validation_errors.size(), 1u);
    // `rfind` with position 0 can match nowhere but at the start, so this is a prefix test. The
    // rest of the message is the parser's wording and is left open.
    EXPECT_EQ(r.validation_errors[0].rfind("Syntax error: ", 0), 0u);
  }
}

TEST(SemanticCheck, WrittenForm) {
  // Joins the foreign key to region_id, which gives exactly one finding, with a suggestion and an
  // explanation to look for in the JSON.
  const auto r = rules::semantic::check_semantics("SELECT o.id FROM orders o JOIN customers c ON o.customer_id = c.region_id",
                                           shop());
  const nlohmann::json j = record::to_json(r);
  EXPECT_EQ(j["valid"], true);
  ASSERT_EQ(j["findings"].size(), 1u);
  const nlohmann::json& f = j["findings"][0];
  EXPECT_EQ(f["rule"], "wrong_join_key");
  // Severity is written as a lower-case word, not as the number of the enum value, so readers of
  // the JSON depend on these names.
  EXPECT_EQ(f["severity"], "warning");
  EXPECT_EQ(f["confidence"], 0.7);
  EXPECT_TRUE(f.contains("suggestion"));
  EXPECT_TRUE(f.contains("explanation"));
  // A finding without a suggestion leaves the key out.
  SemanticFinding bare = make(Severity::Info, 0.5, "wrong_join_key");
  // `contains` tells a missing key from one present with null, which an index lookup would blur.
  EXPECT_FALSE(record::to_json(bare).contains("suggestion"));
}

TEST(SemanticCheck, NoErrorsOnTheTpchQueries) {
  // The test data directory comes from the build as a macro, and the corpus is found relative to
  // it, so moving either one breaks this path.
  const std::filesystem::path corpus = std::filesystem::path(QL_TEST_DATA_DIR) / "../../../bench/corpus";
  // Reads a whole file into a string. A file that cannot be opened yields an empty string and no
  // error here.
  const auto read = [](const std::filesystem::path& p) {
    std::ifstream f(p);
    std::stringstream text;
    text << f.rdbuf();
    return text.str();
  };
  // TPC-H as its specification declares it: each table's primary key, and the foreign keys.
  schema::SchemaDefinition tpch = load(read(corpus / "tpch_schema.yaml"));
  // Each entry of `fks` is {child columns, {parent table, parent columns}}. The two column lists
  // are matched by position, so a composite key must list both sides in the same order.
  const auto keys = [&](const std::string& table, std::vector<std::string> pk,
                        std::vector<std::pair<std::vector<std::string>, std::pair<std::string, std::vector<std::string>>>> fks) {
    // Sets the primary key but appends the foreign keys, so calling this twice for a table would
    // repeat the latter.
    tpch.tables[table].primary_key = std::move(pk);
    for (auto& [cols, ref] : fks) tpch.tables[table].foreign_keys.push_back({cols, {ref.first, ref.second}});
  };
  keys("region", {"r_regionkey"}, {});
  keys("nation", {"n_nationkey"}, {{{"n_regionkey"}, {"region", {"r_regionkey"}}}});
  keys("part", {"p_partkey"}, {});
  keys("supplier", {"s_suppkey"}, {{{"s_nationkey"}, {"nation", {"n_nationkey"}}}});
  keys("partsupp", {"ps_partkey", "ps_suppkey"},
       {{{"ps_partkey"}, {"part", {"p_partkey"}}}, {{"ps_suppkey"}, {"supplier", {"s_suppkey"}}}});
  keys("customer", {"c_custkey"}, {{{"c_nationkey"}, {"nation", {"n_nationkey"}}}});
  keys("orders", {"o_orderkey"}, {{{"o_custkey"}, {"customer", {"c_custkey"}}}});
  // Besides the two-column key to partsupp, lineitem gets single-column keys to part and supplier.
  // A query that joins it straight to either table then matches a declared key.
  keys("lineitem", {"l_orderkey", "l_linenumber"},
       {{{"l_orderkey"}, {"orders", {"o_orderkey"}}},
        {{"l_partkey", "l_suppkey"}, {"partsupp", {"ps_partkey", "ps_suppkey"}}},
        {{"l_partkey"}, {"part", {"p_partkey"}}},
        {{"l_suppkey"}, {"supplier", {"s_suppkey"}}}});
  // Counted so that an empty or half-read directory cannot pass unnoticed with no query checked.
  std::size_t queries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus / "tpch")) {
    if (entry.path().extension() != ".sql") continue;
    ++queries;
    const std::string name = entry.path().filename().string();
    const auto r = rules::semantic::check_semantics(read(entry.path()), tpch);
    EXPECT_TRUE(r.valid) << name;
    // Info findings are allowed because they are hints about style, such as a filter that could
    // move below a join. A warning or an error on these reference queries would be a false alarm.
    for (const SemanticFinding& x : r.findings) EXPECT_EQ(x.severity, Severity::Info) << name << ": " << x.message;
  }
  // The TPC-H benchmark defines 22 queries, one per file here.
  EXPECT_EQ(queries, 22u);
}

}  // namespace
