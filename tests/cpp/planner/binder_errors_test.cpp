// Errors end to end: each refusal of the binder with its text and the class the validator's
// classifier gives it, and which error a statement with several faults reports.
#include <gtest/gtest.h>

#include "binder_helpers.hpp"

namespace quorlane::planner::testing {
namespace {

// One expected refusal. The rows below fill it by position, and two of its three fields have the
// same type, so swapping the statement and the message would still compile and only show up as a
// failing test. The class in the middle keeps the two texts apart.
struct ErrorRow {
  // Planned with the generic dialect and default options, and only the first statement in the text
  // is used. A text that doesn't parse comes back from plan_sql as an error too, so the message is
  // what shows that the refusal came from the binder and not from the parser.
  const char* sql;
  // What classify must return for the error. Wording matters for planning errors: "table 'x' not
  // found among the FROM items in scope" holds both "table" and "not found" and so ends as Table,
  // while "Table alias o has 5 columns available but 6 column names were given" has "table"
  // without "not found" and ends as Other.
  ErrorClass ends_as;
  // The complete rendered text, prefix included. Long messages are split into adjacent literals
  // that the compiler joins without a separator, so the space at a break must stand inside one of
  // the pieces. Many texts list the columns or types of the fixture tables, so a change to
  // schema.yaml, such as a new column in customers, changes the messages expected here.
  const char* message;
};

// Short names that keep each row of the table narrow. O is also where classify puts whatever it
// can't place: the duplicate field name orders.id is a schema error, yet it is neither a missing
// field, an ambiguous reference nor a missing table, so its row expects O.
constexpr ErrorClass T = ErrorClass::Table, C = ErrorClass::Column, A = ErrorClass::Ambiguous, O = ErrorClass::Other;

// Rows are planned independently, so their order only serves the reader. Some numbers need care:
// the view error counts its positions from 0, while ORDER BY 3 over one output is checked against
// 1..1. An alias on a series function names its single column too, hence the valid field g.g, and
// WITH ORDINALITY adds a second column, so g(n, k, z) gives 3 names for 2. A plain literal such as
// 1 is Int64 while orders.id is Int32, which explains the types in the mismatch messages.
const ErrorRow kErrors[] = {
    // Names.
    {"SELECT id FROM ordrs", T, "Error during planning: table 'quorlane-core.public.ordrs' not found"},
    {"SELECT x.id FROM customers c", T, "Error during planning: table 'x' not found among the FROM items in scope"},
    {"SELECT x.* FROM customers c", T, "Error during planning: table 'x' not found among the FROM items in scope"},
    {"SELECT nme FROM customers", C,
     "Schema error: No field named nme. Valid fields are customers.id, customers.name, customers.city, "
     "customers.signup_date."},
    {"SELECT c.nme FROM customers c", C,
     "Schema error: No field named c.nme. Valid fields are c.id, c.name, c.city, c.signup_date."},
    {"SELECT * EXCLUDE (nme) FROM customers", C,
     "Schema error: No field named nme. Valid fields are customers.id, customers.name, customers.city, "
     "customers.signup_date."},
    {"SELECT 1 FROM customers c JOIN orders o USING (nme)", C,
     "Schema error: No field named nme. Valid fields are c.id, c.name, c.city, c.signup_date."},
    {"INSERT INTO orders (id, nme) VALUES (1, 2)", C,
     "Schema error: No field named orders.nme. Valid fields are orders.id, orders.customer_id, orders.amount, "
     "orders.status, orders.ordered_at."},
    {"SELECT id FROM orders o JOIN customers c ON o.customer_id = c.id", A,
     "Schema error: Ambiguous reference to unqualified field id"},
    {"SELECT name AS x, city AS x FROM customers ORDER BY x", A, "Schema error: Ambiguous reference to unqualified field x"},
    {"SELECT * FROM orders JOIN orders ON orders.id = orders.id", O,
     "Schema error: Schema contains duplicate qualified field name orders.id"},
    // A query's outputs may repeat a name; a reference to it is ambiguous, and a view or a table
    // made of them is refused.
    {"SELECT x FROM (SELECT id AS x, name AS x FROM customers) s", A, "Schema error: Ambiguous reference to unqualified field x"},
    {"SELECT s.id FROM (SELECT o.id, c.id FROM orders o JOIN customers c ON o.customer_id = c.id) s", A,
     "Schema error: Ambiguous reference to qualified field s.id"},
    {"CREATE VIEW v AS SELECT o.id, c.id FROM orders o JOIN customers c ON o.customer_id = c.id", O,
     "Error during planning: Projections require unique expression names but the expression \"o.id\" at "
     "position 0 and \"c.id\" at position 1 have the same name. Consider aliasing (\"AS\") one of them."},
    {"SELECT id FROM a.b.c.d", O, "Error during planning: Unsupported compound name 'a.b.c.d': at most catalog.schema.name"},
    {"WITH a AS (SELECT 1), a AS (SELECT 2) SELECT * FROM a", O, "Error during planning: WITH query name a is given more than once"},
    {"SELECT * FROM orders AS o(a, b, c, d, e, f)", O,
     "Error during planning: Table alias o has 5 columns available but 6 column names were given"},
    {"WITH t(a, b) AS (SELECT 1) SELECT * FROM t", O,
     "Error during planning: WITH query t has 1 columns available but 2 column names were given"},
    // Grouping and where aggregates and windows may stand.
    {"SELECT city, name FROM customers GROUP BY city", O,
     "Error during planning: Expression customers.name must appear in the GROUP BY clause or be used in an aggregate "
     "function"},
    {"SELECT city FROM customers GROUP BY city HAVING name = 'x'", O,
     "Error during planning: Expression customers.name must appear in the GROUP BY clause or be used in an aggregate "
     "function"},
    {"SELECT id FROM orders LIMIT 1 FETCH FIRST 2 ROWS ONLY", O,
     "Error during planning: A query takes LIMIT or FETCH, not both"},
    {"SELECT id FROM orders LIMIT ALL FETCH FIRST 2 ROWS ONLY", O,
     "Error during planning: A query takes LIMIT or FETCH, not both"},
    {"SELECT city, rank() OVER (ORDER BY city) AS r FROM customers GROUP BY ALL", O,
     "Error during planning: Window functions are not allowed in GROUP BY"},
    {"SELECT city FROM customers GROUP BY city ORDER BY name", O,
     "Error during planning: Expression customers.name must appear in the GROUP BY clause or be used in an aggregate "
     "function"},
    {"SELECT name, count(*) FROM customers", O,
     "Error during planning: Expression customers.name must appear in the GROUP BY clause or be used in an aggregate "
     "function"},
    {"SELECT id FROM orders WHERE sum(amount) > 1", O,
     "Error during planning: Aggregate functions are not allowed in the WHERE clause. Consider using HAVING instead"},
    {"SELECT count(*) FROM orders GROUP BY sum(amount)", O, "Error during planning: Aggregate functions are not allowed in GROUP BY"},
    {"SELECT count(*) AS n FROM orders GROUP BY n", O, "Error during planning: Aggregate functions are not allowed in GROUP BY"},
    {"SELECT 1 FROM orders o JOIN items i ON sum(i.qty) > 1", O,
     "Error during planning: Aggregate functions are not allowed in JOIN conditions"},
    {"SELECT id FROM orders WHERE row_number() OVER () > 1", O, "Error during planning: Window functions are not allowed in WHERE"},
    {"SELECT status FROM orders GROUP BY status HAVING rank() OVER () > 1", O,
     "Error during planning: Window functions are not allowed in HAVING"},
    {"SELECT sum(max(amount)) FROM orders", O, "Error during planning: Aggregate function calls cannot be nested"},
    {"SELECT sum(row_number() OVER ()) FROM orders", O,
     "Error during planning: Window functions are not allowed in aggregate function arguments"},
    {"SELECT sum(amount) OVER (ORDER BY row_number() OVER ()) FROM orders", O,
     "Error during planning: Window functions are not allowed in window function arguments"},
    {"SELECT sum(amount) OVER w FROM orders", O, "Error during planning: The window w is not defined"},
    {"SELECT sum(amount) OVER (w ORDER BY id) FROM orders WINDOW v AS ()", O,
     "Error during planning: The window w is not defined"},
    {"SELECT ROLLUP(id) FROM orders", O, "Error during planning: ROLLUP is only allowed in GROUP BY"},
    // Shapes of queries.
    {"SELECT id FROM orders UNION SELECT id, status FROM orders", O,
     "Error during planning: UNION queries have different number of output expressions: 1 vs 2"},
    {"SELECT id FROM orders UNION ALL SELECT id FROM items UNION ALL SELECT id, qty FROM items", O,
     "Error during planning: UNION queries have different number of output expressions: 1 vs 2"},
    {"SELECT id FROM orders INTERSECT SELECT id, status FROM orders", O,
     "Error during planning: INTERSECT queries have different number of output expressions: 1 vs 2"},
    {"SELECT id FROM orders EXCEPT SELECT id, status FROM orders", O,
     "Error during planning: EXCEPT queries have different number of output expressions: 1 vs 2"},
    {"SELECT id FROM orders UNION SELECT ordered_at FROM orders", O,
     "Error during planning: Cannot infer a common type of Int32 and Timestamp(Microsecond, None) for UNION"},
    {"VALUES (1), (2, 3)", O, "Error during planning: VALUES rows have different number of expressions: 1 vs 2"},
    {"SELECT (SELECT id, status FROM orders)", O,
     "Error during planning: Scalar subquery must return exactly one output expression, found 2"},
    {"SELECT id FROM orders ORDER BY 3", O, "Error during planning: ORDER BY position 3 is not in select list (1..1)"},
    {"SELECT id FROM orders GROUP BY 2", O, "Error during planning: GROUP BY position 2 is not in select list (1..1)"},
    {"SELECT DISTINCT status FROM orders ORDER BY id", O,
     "Error during planning: For SELECT DISTINCT, ORDER BY expressions orders.id must appear in select list"},
    {"SELECT id FROM orders LIMIT -1", O, "Error during planning: LIMIT must be a non-negative whole number, got -1"},
    {"SELECT id FROM orders OFFSET 'x'", O,
     "Error during planning: OFFSET must be a non-negative whole number, got 'x'"},
    {"WITH RECURSIVE r AS (SELECT 1 FROM r) SELECT * FROM r", O,
     "Error during planning: Recursive query r must be a UNION of a starting term and a recursive term"},
    {"INSERT INTO orders (id, amount) SELECT 1", O, "Error during planning: INSERT has 2 target columns but its source gives 1"},
    {"SELECT * FROM UNNEST(1)", O, "Error during planning: unnest() can only be applied to array, struct and null"},
    {"SELECT * FROM UNNEST(ARRAY[1]) WITH ORDINALITY AS u(a, b, c)", O,
     "Error during planning: UNNEST has 2 columns available but 3 column names were given"},
    {"SELECT name, count(*) FROM customers GROUP BY city WITH ROLLUP", O,
     "Error during planning: Expression customers.name must appear in the GROUP BY clause or be used in an aggregate "
     "function"},
    {"SELECT city, count(*) FROM customers GROUP BY ROLLUP (city) WITH ROLLUP", O,
     "This feature is not implemented: Unsupported SQL expression: grouping sets inside GROUP BY ... WITH ROLLUP or "
     "CUBE"},
    {"SELECT city, count(*) FROM customers GROUP BY city WITH ROLLUP WITH CUBE", O,
     "This feature is not implemented: Unsupported SQL expression: GROUP BY WITH CUBE"},
    {"SELECT name, count(*) FROM customers GROUP BY city, name GROUPING SETS ((city))", O,
     "Error during planning: Expression customers.name must appear in the GROUP BY clause or be used in an aggregate "
     "function"},
    {"SELECT city, count(*) FROM customers GROUP BY city WITH ROLLUP GROUPING SETS ((city))", O,
     "This feature is not implemented: Unsupported SQL expression: GROUP BY WITH ROLLUP with GROUPING SETS"},
    {"SELECT city, count(*) FROM customers GROUP BY ROLLUP (city) GROUPING SETS ((city))", O,
     "This feature is not implemented: Unsupported SQL expression: grouping sets inside GROUP BY ... GROUPING SETS"},
    // Calls and types.
    {"SELECT nofunc(1)", O, "Error during planning: Invalid function 'nofunc'"},
    {"SELECT count() FROM orders", O, "Error during planning: 'count' does not support zero arguments"},
    {"SELECT upper(1)", O, "Error during planning: No function matches the given name and argument types 'upper(Int64)'"},
    {"SELECT sum(*) FROM orders", O,
     "Error during planning: A wildcard is only allowed in a SELECT list or in count(*), not in a call of sum"},
    {"SELECT 1 FROM orders WHERE id = ordered_at", O,
     "Error during planning: Cannot infer common type for comparison Int32 = Timestamp(Microsecond, None)"},
    {"SELECT status - 1 FROM orders", O, "Error during planning: Cannot coerce arithmetic expression Utf8 - Int64 to valid types"},
    {"SELECT 1 FROM orders WHERE status LIKE 1", O, "Error during planning: Pattern matching needs text operands, got Utf8 and Int64"},
    {"SELECT CASE WHEN id > 1 THEN 1 ELSE ordered_at END FROM orders", O,
     "Error during planning: Cannot infer a common type of Int64 and Timestamp(Microsecond, None) for CASE"},
    {"SELECT 1 FROM orders WHERE amount", O, "Error during planning: Filter predicate must be boolean, got Decimal128(10, 2)"},
    {"SELECT 1 FROM orders o JOIN items i ON o.amount", O, "Error during planning: Join filter must be boolean, got Decimal128(10, 2)"},
    {"SELECT NOT amount FROM orders", O, "Error during planning: NOT needs a boolean operand, got Decimal128(10, 2)"},
    {"SELECT 1 FROM orders WHERE status IS TRUE", O, "Error during planning: IS TRUE needs a boolean operand, got Utf8"},
    {"SELECT CASE WHEN status THEN 1 END FROM orders", O, "Error during planning: CASE WHEN needs a boolean operand, got Utf8"},
    {"SELECT -status FROM orders", O, "Error during planning: Cannot negate a value of type Utf8"},
    {"SELECT CAST(ordered_at AS BOOLEAN) FROM orders", O, "Error during planning: Cannot cast Timestamp(Microsecond, None) to Boolean"},
    {"SELECT 1 FROM customers WHERE name LIKE 'a' ESCAPE 'xy'", O, "Error during planning: ESCAPE needs a single character, got 'xy'"},
    // What the planner does not have.
    {"DROP TABLE orders", O, "This feature is not implemented: Unsupported SQL statement: DROP"},
    {"CREATE TABLE t (a INT)", O, "This feature is not implemented: Unsupported SQL statement: CREATE TABLE"},
    {"ALTER TABLE orders ADD COLUMN x INT", O, "This feature is not implemented: Unsupported SQL statement: ALTER TABLE"},
    {"MERGE INTO orders o USING items i ON o.id = i.id WHEN MATCHED THEN UPDATE SET amount = o.ordered_at", O,
     "Error during planning: Cannot cast Timestamp(Microsecond, None) to Decimal128(10, 2)"},
    {"SET x = 1", O, "This feature is not implemented: Unsupported SQL statement: SET"},
    {"SELECT id -> 'b' FROM orders", O, "This feature is not implemented: Unsupported SQL expression: ->"},
    {"SELECT * FROM orders, LATERAL unknown_fn(1, 3)", O,
     "This feature is not implemented: Unsupported SQL expression: table functions"},
    {"SELECT * FROM read_csv('x.csv')", O, "This feature is not implemented: Unsupported SQL expression: table functions"},
    {"SELECT * FROM public.generate_series(1, 3)", O,
     "This feature is not implemented: Unsupported SQL expression: table functions"},
    {"SELECT * FROM ROWS FROM (generate_series(1, 3), lower('a'))", O,
     "This feature is not implemented: Unsupported SQL expression: table functions"},
    {"SELECT * FROM ROWS FROM (generate_series(1, 3), 1 + 2)", O,
     "This feature is not implemented: Unsupported SQL expression: ROWS FROM"},
    // Series functions: the argument types the engines refuse.
    {"SELECT * FROM generate_series()", O, "Error during planning: No function matches the given name and argument types 'generate_series()'"},
    {"SELECT * FROM generate_series(1, 3, 1, 4)", O,
     "Error during planning: No function matches the given name and argument types 'generate_series(Int64, Int64, Int64, Int64)'"},
    {"SELECT * FROM generate_series('a', 'b')", O,
     "Error during planning: No function matches the given name and argument types 'generate_series(Utf8, Utf8)'"},
    {"SELECT * FROM products, generate_series(weight, 3)", O,
     "Error during planning: No function matches the given name and argument types 'generate_series(Float64, Int64)'"},
    {"SELECT * FROM orders, generate_series(1, 3, ordered_at - ordered_at)", O,
     "Error during planning: No function matches the given name and argument types 'generate_series(Int64, Int64, Interval(MonthDayNano))'"},
    {"SELECT * FROM orders, generate_series(ordered_at, ordered_at)", O,
     "Error during planning: No function matches the given name and argument types "
     "'generate_series(Timestamp(Microsecond, None), Timestamp(Microsecond, None))'"},
    {"SELECT * FROM orders, generate_series(ordered_at, ordered_at, 1)", O,
     "Error during planning: No function matches the given name and argument types "
     "'generate_series(Timestamp(Microsecond, None), Timestamp(Microsecond, None), Int64)'"},
    {"SELECT * FROM range(TRUE, FALSE)", O,
     "Error during planning: No function matches the given name and argument types 'range(Boolean, Boolean)'"},
    {"SELECT * FROM generate_series(1, 3) AS g(n, k)", O,
     "Error during planning: Table alias g has 1 columns available but 2 column names were given"},
    {"SELECT * FROM generate_series(1, 3) WITH ORDINALITY AS g(n, k, z)", O,
     "Error during planning: Table alias g has 2 columns available but 3 column names were given"},
    {"SELECT * FROM generate_series(1, 3) AS g(n) WHERE g.x > 1", C, "Schema error: No field named g.x. Valid fields are g.n."},
    {"SELECT generate_series FROM generate_series(1, 3) AS g", C,
     "Schema error: No field named generate_series. Valid fields are g.g."},
    {"SELECT * FROM generate_series(1, t.id) AS g, customers t", T,
     "Error during planning: table 't' not found among the FROM items in scope"},
    {"SELECT CAST(id AS GEOMETRY) FROM orders", O, "This feature is not implemented: Unsupported SQL type GEOMETRY"},
};

// Checks text and class separately, because the class is worked out from the error object and not
// from the expected message. Every check in the loop is non-fatal, so one run reports all rows
// that differ, which helps when a change of wording touches many of them.
TEST(BinderErrors, EachRefusalWithItsTextAndClass) {
  // The rows share the one static fixture session, which plan_sql takes by const reference. A new
  // row can therefore go anywhere in the table without setup, but it can only name the tables of
  // the fixture schema: customers, orders, items and products.
  for (const ErrorRow& row : kErrors) {
    // The one-argument overload supplies the fixture session. That session is built on first use
    // from schema.yaml, and a schema that can't be read as a document throws there, so such a
    // fault ends the test with an exception and not with a mismatch in a row.
    auto r = plan_sql(row.sql);
    // A result tests true when it holds a plan, so success is the bad case here. It has to be
    // ruled out before the checks below, since they read the error, which exists only when
    // planning failed.
    if (r) {
      // ADD_FAILURE records the failure and carries on, where FAIL or an ASSERT would leave the
      // test function and hide the rows after this one. The statement is printed because the
      // source position is the same for every row.
      ADD_FAILURE() << row.sql << " planned";
      // Goes on to the next row, as a statement that planned has no error text or class to
      // compare.
      continue;
    }
    // An exact comparison, so a change in punctuation, in the order of the valid fields or in how
    // a type is printed fails the row. The test of clause order further down matches only a
    // fragment, which leaves this table as the place where full wording is fixed.
    EXPECT_EQ(r.error().to_string(), row.message) << row.sql;
    // This can fail while the text above is right. "No field named nme" contains none of the words
    // classify searches for, so it ends as Column only because the error carries a FieldNotFound
    // detail; an error with the same text but without that detail would end as Other. The rendered
    // error is printed to show which words were weighed.
    EXPECT_EQ(classify(r.error()), row.ends_as) << row.sql << ": " << r.error().to_string();
  }
}

// With several faults the first in clause order is reported: WITH, FROM items left to right (an
// ON as its join is built), WHERE, the SELECT list left to right, GROUP BY, HAVING, ORDER BY,
// LIMIT; of a set operation the left side first.
TEST(BinderErrors, TheFirstFaultInClauseOrderIsReported) {
  // Pairs of a statement and the part of the message that names the fault expected to win. The
  // closing full stop belongs to the match: "No field named nope1." can't be satisfied by a
  // message about nope2, nor "No field named nope." by one about nope1. The row with GROUP BY
  // status is the counterpart of the one above it: with the key valid, the fault inside GROUPING
  // SETS is the one that surfaces.
  const std::pair<const char*, const char*> rows[] = {
      {"WITH a AS (SELECT nope FROM orders) SELECT * FROM missing", "No field named nope."},
      {"SELECT 1 FROM ordrs, custmers", "table 'quorlane-core.public.ordrs'"},
      {"SELECT 1 FROM orders o JOIN items i ON i.nope = o.id JOIN missing m ON 1 = 1", "No field named i.nope."},
      {"SELECT nope1 FROM orders WHERE nope2 = 1", "No field named nope2."},
      {"SELECT nope1, nope2 FROM orders", "No field named nope1."},
      {"SELECT nope1 FROM orders GROUP BY nope2", "No field named nope1."},
      {"SELECT count(*) FROM orders GROUP BY nope2 GROUPING SETS ((nope3))", "No field named nope2."},
      {"SELECT count(*) FROM orders GROUP BY status GROUPING SETS ((nope3))", "No field named nope3."},
      {"SELECT status FROM orders GROUP BY nope2 HAVING nope3 > 1", "No field named nope2."},
      {"SELECT status FROM orders GROUP BY status HAVING nope3 > 1 ORDER BY nope4", "No field named nope3."},
      {"SELECT id FROM orders ORDER BY nope LIMIT 'x'", "No field named nope."},
      {"SELECT nope1 FROM orders UNION SELECT nope2 FROM items", "No field named nope1."},
      {"SELECT id FROM orders WHERE id IN (SELECT nope1 FROM items) AND nope2 = 1", "No field named nope1."},
  };
  // Copies each pair, which is only two pointers to string literals that live as long as the
  // program.
  for (auto [sql, wanted] : rows) {
    // Planning gives back a single error, so the fault that comes out shows the order in which
    // clauses are bound, not the order of the text. For "SELECT nope1 FROM orders WHERE nope2 = 1"
    // it must be nope2, since WHERE is bound before the SELECT list.
    auto r = plan_sql(sql);
    // Fatal, unlike the check in the test above: the first statement that plans ends this test and
    // the rows after it are not tried. It also guards the next line, which reads the error.
    ASSERT_FALSE(r) << sql;
    // Looks for the fragment anywhere in the message, so the prefix and the list of valid fields
    // may change without touching these rows. On a mismatch the macro itself would show only two
    // equal positions, so the statement and the full error are added to tell which fault was
    // reported instead.
    EXPECT_NE(r.error().to_string().find(wanted), std::string::npos) << sql << ": " << r.error().to_string();
  }
}

}  // namespace
}  // namespace quorlane::planner::testing
