// The plan shapes the consumers read: one row per shape, the SQL and the plan's text.
#include <gtest/gtest.h>

#include <set>

#include "binder_helpers.hpp"

namespace quorlane::planner::testing {
namespace {

// One statement and the plan text it must produce. Unlike the rows of the resolution tests, these
// hold no errors: each statement has to bind, and its text is the form that readers of the plan
// depend on. A changed text here means a changed contract with them, not just a changed printout.
struct ShapeRow {
  // Also states the rule a row stands for, which the SQL alone does not always show; it is printed
  // when the row fails.
  const char* what;
  // Bound with the session plan_text uses when none is given. Statements that write, such as
  // INSERT or CREATE TABLE AS, are planned and rendered in the same way as queries.
  const char* sql;
  // Read from the top, the text runs from the last step to the first: Limit over Sort over
  // Projection over Aggregate over TableScan. Casts are part of the shape. Where amount, a
  // Decimal128(10, 2), meets an Int64, the common type needs 19 digits before the point for the
  // integer and 2 after it, which gives Decimal128(21, 2). An Int32 id beside 1.5 needs 10 and 1,
  // hence Decimal128(11, 1).
  const char* plan;
};

// Grouping constructs listed side by side are multiplied out. GROUP BY city, ROLLUP (name) pairs
// city with the sets (name) and (), giving (city, name) and (city). ROLLUP (city, name), ROLLUP
// (city) pairs three sets with two and gives six, of which DISTINCT keeps three: (city, name),
// (city) and (). A construct that stands alone keeps its own form, so a single ROLLUP (city) is
// not spelled out as grouping sets.
const ShapeRow kShapes[] = {
    {"no folding: a constant comparison stays", "SELECT id FROM orders WHERE 1 = 1",
     "Projection: orders.id\n"
     "  Filter: Int64(1) = Int64(1)\n"
     "    TableScan: orders\n"},
    {"a table as written, under its alias", "SELECT o.id FROM orders AS o",
     "Projection: o.id\n"
     "  SubqueryAlias: o\n"
     "    TableScan: orders\n"},
    {"SELECT without FROM reads one empty row", "SELECT 1",
     "Projection: Int64(1)\n"
     "  EmptyRelation: one row\n"},
    {"a comma join is an inner join without keys", "SELECT o.id FROM orders o, customers c",
     "Projection: o.id\n"
     "  Inner Join:\n"
     "    SubqueryAlias: o\n"
     "      TableScan: orders\n"
     "    SubqueryAlias: c\n"
     "      TableScan: customers\n"},
    {"CROSS JOIN with WHERE keeps the equality in the filter",
     "SELECT o.id FROM orders o CROSS JOIN customers c WHERE o.customer_id = c.id",
     "Projection: o.id\n"
     "  Filter: o.customer_id = c.id\n"
     "    Inner Join:\n"
     "      SubqueryAlias: o\n"
     "        TableScan: orders\n"
     "      SubqueryAlias: c\n"
     "        TableScan: customers\n"},
    {"a derived table under its alias", "SELECT x.id FROM (SELECT id FROM orders) x",
     "Projection: x.id\n"
     "  SubqueryAlias: x\n"
     "    Projection: orders.id\n"
     "      TableScan: orders\n"},
    {"clauses bottom up: WHERE, Aggregate, HAVING, Window, Projection, DISTINCT, ORDER BY, LIMIT",
     "SELECT DISTINCT status, count(*) AS n, rank() OVER (ORDER BY count(*)) AS r FROM orders WHERE amount > 1 "
     "GROUP BY status HAVING count(*) > 1 ORDER BY n LIMIT 3",
     "Limit: skip=none, fetch=Int64(3)\n"
     "  Sort: n ASC NULLS LAST\n"
     "    Distinct:\n"
     "      Projection: orders.status, count(*) AS n, rank() ORDER BY [count(*) ASC NULLS LAST] RANGE BETWEEN "
     "UNBOUNDED PRECEDING AND CURRENT ROW AS r\n"
     "        Window: rank() ORDER BY [count(*) ASC NULLS LAST] RANGE BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW\n"
     "          Filter: count(*) > Int64(1)\n"
     "            Aggregate: groupBy=[orders.status], aggr=[count(Int64(1)) AS count(*)]\n"
     "              Filter: CAST(orders.amount AS Decimal128(21, 2)) > CAST(Int64(1) AS Decimal128(21, 2))\n"
     "                TableScan: orders\n"},
    {"QUALIFY filters above the Window", "SELECT status, rank() OVER (ORDER BY amount) AS r FROM orders QUALIFY r = 1",
     "Projection: orders.status, rank() ORDER BY [orders.amount ASC NULLS LAST] RANGE BETWEEN UNBOUNDED PRECEDING "
     "AND CURRENT ROW AS r\n"
     "  Filter: CAST(rank() ORDER BY [orders.amount ASC NULLS LAST] RANGE BETWEEN UNBOUNDED PRECEDING AND CURRENT "
     "ROW AS Decimal128(20, 0)) = CAST(Int64(1) AS Decimal128(20, 0))\n"
     "    Window: rank() ORDER BY [orders.amount ASC NULLS LAST] RANGE BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW\n"
     "      TableScan: orders\n"},
    {"wildcards stay as written", "SELECT c.*, 1 AS one FROM customers c",
     "Projection: c.*, Int64(1) AS one\n"
     "  SubqueryAlias: c\n"
     "    TableScan: customers\n"},
    {"wildcard options", "SELECT * EXCEPT (amount) REPLACE (id + 1 AS id) RENAME (status AS state) FROM orders",
     "Projection: * EXCEPT (amount) REPLACE (CAST(orders.id AS Int64) + Int64(1) AS id) RENAME (status AS state)\n"
     "  TableScan: orders\n"},
    {"COUNT(*) counts Int64(1) under its written name, COUNT(1) under its own",
     "SELECT count(*), count(1) FROM orders",
     "Projection: count(*), count(Int64(1))\n"
     "  Aggregate: groupBy=[], aggr=[count(Int64(1)) AS count(*), count(Int64(1))]\n"
     "    TableScan: orders\n"},
    {"UNION ALL chains flatten into one Union",
     "SELECT id FROM orders UNION ALL SELECT id FROM items UNION ALL SELECT id FROM products",
     "Union\n"
     "  Projection: orders.id\n"
     "    TableScan: orders\n"
     "  Projection: items.id\n"
     "    TableScan: items\n"
     "  Projection: products.id\n"
     "    TableScan: products\n"},
    {"UNION is a Distinct over a Union", "SELECT id FROM orders UNION SELECT id FROM items",
     "Distinct:\n"
     "  Union\n"
     "    Projection: orders.id\n"
     "      TableScan: orders\n"
     "    Projection: items.id\n"
     "      TableScan: items\n"},
    {"INTERSECT: a semi join of the distinct left rows on every column",
     "SELECT id, name FROM customers INTERSECT SELECT id, name FROM products",
     "LeftSemi Join: customers.id = products.id, customers.name = products.name\n"
     "  Distinct:\n"
     "    Projection: customers.id, customers.name\n"
     "      TableScan: customers\n"
     "  Projection: products.id, products.name\n"
     "    TableScan: products\n"},
    {"EXCEPT ALL: an anti join, no Distinct", "SELECT id FROM orders EXCEPT ALL SELECT id FROM items",
     "LeftAnti Join: orders.id = items.id\n"
     "  Projection: orders.id\n"
     "    TableScan: orders\n"
     "  Projection: items.id\n"
     "    TableScan: items\n"},
    {"set operation branches cast to one type, names kept", "SELECT id FROM orders UNION ALL SELECT 1.5",
     "Union\n"
     "  Projection: CAST(orders.id AS Decimal128(11, 1)) AS id\n"
     "    Projection: orders.id\n"
     "      TableScan: orders\n"
     "  Projection: CAST(Decimal128(1.5, 2, 1) AS Decimal128(11, 1)) AS Decimal128(1.5, 2, 1)\n"
     "    Projection: Decimal128(1.5, 2, 1)\n"
     "      EmptyRelation: one row\n"},
    {"DISTINCT ON keeps its ordering in its node",
     "SELECT DISTINCT ON (customer_id) customer_id, amount FROM orders ORDER BY customer_id, amount DESC",
     "DistinctOn: on_expr=[orders.customer_id], select_expr=[orders.customer_id, orders.amount], "
     "sort_expr=[orders.customer_id ASC NULLS LAST, orders.amount DESC NULLS FIRST]\n"
     "  TableScan: orders\n"},
    {"ORDER BY a column outside the list: a hidden column, trimmed after the sort",
     "SELECT id FROM orders ORDER BY amount DESC NULLS LAST, id LIMIT 2 OFFSET 1",
     "Limit: skip=Int64(1), fetch=Int64(2)\n"
     "  Projection: orders.id\n"
     "    Sort: orders.amount DESC NULLS LAST, orders.id ASC NULLS LAST\n"
     "      Projection: orders.id, orders.amount\n"
     "        TableScan: orders\n"},
    {"FETCH FIRST is a Limit", "SELECT id FROM orders FETCH FIRST 3 ROWS ONLY",
     "Limit: skip=none, fetch=Int64(3)\n"
     "  Projection: orders.id\n"
     "    TableScan: orders\n"},
    {"LIMIT ALL and LIMIT NULL limit nothing", "SELECT id FROM orders LIMIT ALL",
     "Projection: orders.id\n"
     "  TableScan: orders\n"},
    {"a correlated subquery holds its plan with outer references",
     "SELECT name FROM customers c WHERE EXISTS (SELECT 1 FROM orders o WHERE o.customer_id = c.id)",
     "Projection: c.name\n"
     "  Filter: EXISTS (Projection: Int64(1) (Filter: o.customer_id = outer_ref(c.id) (SubqueryAlias: o "
     "(TableScan: orders))))\n"
     "    Subquery:\n"
     "      Projection: Int64(1)\n"
     "        Filter: o.customer_id = outer_ref(c.id)\n"
     "          SubqueryAlias: o\n"
     "            TableScan: orders\n"
     "    SubqueryAlias: c\n"
     "      TableScan: customers\n"},
    {"LATERAL reads the items before it as outer references",
     "SELECT c.name FROM customers c, LATERAL (SELECT max(o.amount) AS top FROM orders o WHERE o.customer_id = c.id) t",
     "Projection: c.name\n"
     "  Inner Join:\n"
     "    SubqueryAlias: c\n"
     "      TableScan: customers\n"
     "    SubqueryAlias: t\n"
     "      Projection: max(o.amount) AS top\n"
     "        Aggregate: groupBy=[], aggr=[max(o.amount)]\n"
     "          Filter: o.customer_id = outer_ref(c.id)\n"
     "            SubqueryAlias: o\n"
     "              TableScan: orders\n"},
    {"a recursive WITH query", "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 5) SELECT n FROM r",
     "Projection: r.n\n"
     "  SubqueryAlias: r\n"
     "    RecursiveQuery: r\n"
     "      Projection: Int64(1) AS n\n"
     "        Projection: Int64(1)\n"
     "          EmptyRelation: one row\n"
     "      Projection: r.n + Int64(1)\n"
     "        Filter: r.n < Int64(5)\n"
     "          SubqueryAlias: r\n"
     "            TableScan: r\n"},
    {"VALUES rows in one type per column", "SELECT * FROM (VALUES (1, 'a'), (2.5, NULL)) AS v(x, y)",
     "Projection: *\n"
     "  SubqueryAlias: v\n"
     "    Projection: column1 AS x, column2 AS y\n"
     "      Values: (CAST(Int64(1) AS Decimal128(20, 1)), Utf8(\"a\")), (CAST(Decimal128(2.5, 2, 1) AS Decimal128(20, 1)), "
     "NULL)\n"},
    {"UNNEST of a list", "SELECT u.x FROM UNNEST(ARRAY[1, 2]) AS u(x)",
     "Projection: u.x\n"
     "  SubqueryAlias: u\n"
     "    Unnest: x\n"
     "      Projection: make_array(Int64(1), Int64(2)) AS x\n"
     "        EmptyRelation: one row\n"},
    {"grouping sets keep their form", "SELECT city, count(*) FROM customers GROUP BY ROLLUP (city)",
     "Projection: customers.city, count(*)\n"
     "  Aggregate: groupBy=[ROLLUP (customers.city)], aggr=[count(Int64(1)) AS count(*)]\n"
     "    TableScan: customers\n"},
    {"a grouping construct beside plain columns is spelled out as grouping sets",
     "SELECT city, name, count(*) FROM customers GROUP BY city, ROLLUP (name)",
     "Projection: customers.city, customers.name, count(*)\n"
     "  Aggregate: groupBy=[GROUPING SETS ((customers.city, customers.name), (customers.city))], "
     "aggr=[count(Int64(1)) AS count(*)]\n"
     "    TableScan: customers\n"},
    {"GROUP BY ALL groups by every output without an aggregate",
     "SELECT city, lower(name) AS l, count(*) + 1 AS n FROM customers GROUP BY ALL",
     "Projection: customers.city, lower(customers.name) AS l, count(*) + Int64(1) AS n\n"
     "  Aggregate: groupBy=[customers.city, lower(customers.name)], aggr=[count(Int64(1)) AS count(*)]\n"
     "    TableScan: customers\n"},
    {"GROUP BY DISTINCT keeps each grouping set once",
     "SELECT city, name, count(*) FROM customers GROUP BY DISTINCT ROLLUP (city, name), ROLLUP (city)",
     "Projection: customers.city, customers.name, count(*)\n"
     "  Aggregate: groupBy=[GROUPING SETS ((customers.city, customers.name), (customers.city), ())], "
     "aggr=[count(Int64(1)) AS count(*)]\n"
     "    TableScan: customers\n"},
    {"WITH ROLLUP is a ROLLUP of the whole list, positions and output names included",
     "SELECT city AS c, name, count(*) FROM customers GROUP BY c, 2 WITH ROLLUP",
     "Projection: customers.city AS c, customers.name, count(*)\n"
     "  Aggregate: groupBy=[ROLLUP (customers.city, customers.name)], aggr=[count(Int64(1)) AS count(*)]\n"
     "    TableScan: customers\n"},
    {"WITH CUBE is a CUBE of the whole list", "SELECT city, name, count(*) FROM customers GROUP BY city, name WITH CUBE",
     "Projection: customers.city, customers.name, count(*)\n"
     "  Aggregate: groupBy=[CUBE (customers.city, customers.name)], aggr=[count(Int64(1)) AS count(*)]\n"
     "    TableScan: customers\n"},
    {"WITH TOTALS adds no grouping set", "SELECT city, count(*) FROM customers GROUP BY city WITH ROLLUP WITH TOTALS",
     "Projection: customers.city, count(*)\n"
     "  Aggregate: groupBy=[ROLLUP (customers.city)], aggr=[count(Int64(1)) AS count(*)]\n"
     "    TableScan: customers\n"},
    {"a GROUPING SETS after the list groups by the sets it lists",
     "SELECT city, name, count(*) FROM customers GROUP BY city, 2 GROUPING SETS ((city), (city, name), ())",
     "Projection: customers.city, customers.name, count(*)\n"
     "  Aggregate: groupBy=[GROUPING SETS ((customers.city), (customers.city, customers.name), ())], "
     "aggr=[count(Int64(1)) AS count(*)]\n"
     "    TableScan: customers\n"},
    {"GROUP BY DISTINCT keeps each of the listed sets once",
     "SELECT city, count(*) FROM customers GROUP BY DISTINCT city GROUPING SETS (city, (city), ()) WITH TOTALS",
     "Projection: customers.city, count(*)\n"
     "  Aggregate: groupBy=[GROUPING SETS ((customers.city), ())], aggr=[count(Int64(1)) AS count(*)]\n"
     "    TableScan: customers\n"},
    {"ALL before grouping elements is the quantifier: plain grouping",
     "SELECT city, name, count(*) FROM customers GROUP BY ALL city, ROLLUP (name)",
     "Projection: customers.city, customers.name, count(*)\n"
     "  Aggregate: groupBy=[GROUPING SETS ((customers.city, customers.name), (customers.city))], "
     "aggr=[count(Int64(1)) AS count(*)]\n"
     "    TableScan: customers\n"},
    {"UNNEST WITH ORDINALITY adds a count from one, named by the alias list",
     "SELECT u.x, u.n FROM UNNEST(ARRAY[1, 2]) WITH ORDINALITY AS u(x, n)",
     "Projection: u.x, u.n\n"
     "  SubqueryAlias: u\n"
     "    Unnest: x ordinality=n\n"
     "      Projection: make_array(Int64(1), Int64(2)) AS x\n"
     "        EmptyRelation: one row\n"},
    {"a lambda's parameters hide the columns of their name", "SELECT array_has(make_array(id), id -> id > amount) FROM orders",
     "Projection: array_has(make_array(orders.id), (id) -> id > orders.amount)\n"
     "  TableScan: orders\n"},
    {"a series function is the unnested list its call gives, qualified by the function's name",
     "SELECT * FROM generate_series(1, 3)",
     "Projection: *\n"
     "  SubqueryAlias: generate_series\n"
     "    Unnest: generate_series\n"
     "      Projection: generate_series(Int64(1), Int64(3)) AS generate_series\n"
     "        EmptyRelation: one row\n"},
    {"a series over the items before it reads them as outer references, LATERAL written or not",
     "SELECT o.id, g.n FROM orders o, generate_series(o.customer_id, 10) WITH ORDINALITY AS g(n, k)",
     "Projection: o.id, g.n\n"
     "  Inner Join:\n"
     "    SubqueryAlias: o\n"
     "      TableScan: orders\n"
     "    SubqueryAlias: g\n"
     "      Unnest: n ordinality=k\n"
     "        Projection: generate_series(CAST(outer_ref(o.customer_id) AS Int64), Int64(10)) AS n\n"
     "          EmptyRelation: one row\n"},
    {"UNNEST WITH OFFSET adds an integer column", "SELECT u.x, pos FROM UNNEST(ARRAY[1, 2]) AS u(x) WITH OFFSET AS pos",
     "Projection: u.x, u.pos\n"
     "  SubqueryAlias: u\n"
     "    Unnest: x offset=pos\n"
     "      Projection: make_array(Int64(1), Int64(2)) AS x\n"
     "        EmptyRelation: one row\n"},
    {"a named window and a chain of window names",
     "SELECT sum(amount) OVER w2 AS s FROM orders WINDOW w1 AS (PARTITION BY status), w2 AS (w1 ORDER BY id)",
     "Projection: sum(orders.amount) PARTITION BY [orders.status] ORDER BY [orders.id ASC NULLS LAST] RANGE "
     "BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW AS s\n"
     "  Window: sum(orders.amount) PARTITION BY [orders.status] ORDER BY [orders.id ASC NULLS LAST] RANGE BETWEEN "
     "UNBOUNDED PRECEDING AND CURRENT ROW\n"
     "    TableScan: orders\n"},
    {"window frames as written",
     "SELECT sum(qty) OVER (ORDER BY id ROWS BETWEEN 2 PRECEDING AND CURRENT ROW) AS s FROM items",
     "Projection: sum(items.qty) ORDER BY [items.id ASC NULLS LAST] ROWS BETWEEN 2 PRECEDING AND CURRENT ROW AS s\n"
     "  Window: sum(items.qty) ORDER BY [items.id ASC NULLS LAST] ROWS BETWEEN 2 PRECEDING AND CURRENT ROW\n"
     "    TableScan: items\n"},
    {"INSERT over its source, cast to the target columns",
     "INSERT INTO orders (id, amount) SELECT id, 5 FROM customers",
     "Dml: op=[Insert] table=[orders]\n"
     "  Projection: customers.id AS id, CAST(Int64(5) AS Decimal128(10, 2)) AS amount\n"
     "    Projection: customers.id, Int64(5)\n"
     "      TableScan: customers\n"},
    {"UPDATE: every column, the assigned ones replaced",
     "UPDATE customers SET city = 'Oslo' WHERE id = 1",
     "Dml: op=[Update] table=[customers]\n"
     "  Projection: customers.id, customers.name, Utf8(\"Oslo\") AS city, customers.signup_date\n"
     "    Filter: CAST(customers.id AS Int64) = Int64(1)\n"
     "      TableScan: customers\n"},
    {"DELETE of the filtered rows", "DELETE FROM orders WHERE status = 'void'",
     "Dml: op=[Delete] table=[orders]\n"
     "  Filter: orders.status = Utf8(\"void\")\n"
     "    TableScan: orders\n"},
    {"CREATE VIEW with column names", "CREATE VIEW v (k) AS SELECT id FROM orders",
     "CreateView: v\n"
     "  Projection: orders.id AS k\n"
     "    Projection: orders.id\n"
     "      TableScan: orders\n"},
    {"CREATE TABLE AS", "CREATE TABLE s.t AS SELECT id FROM orders",
     "CreateTableAs: s.t\n"
     "  Projection: orders.id\n"
     "    TableScan: orders\n"},
    {"EXPLAIN over its statement", "EXPLAIN SELECT 1",
     "Explain\n"
     "  Projection: Int64(1)\n"
     "    EmptyRelation: one row\n"},
};

// Keeps the whole text of each plan fixed, so a change that moves a filter, drops a cast or
// renames an output shows up as a differing line. Properties that the text does not show are
// tested apart below: shared nodes, the null handling of joins, and output types.
TEST(BinderShapes, EachShapeAsTheConsumersReadIt) {
  // A failing row does not stop the loop. The message gives the rule and the SQL, as the row's
  // index is not printed.
  for (const ShapeRow& row : kShapes) EXPECT_EQ(plan_text(row.sql), row.plan) << row.what << "\n" << row.sql;
}

// Nodes of a plan, outer queries' first.
void collect_nodes(const PlanPtr& p, std::vector<const LogicalPlan*>& out) {
  // Adding the node before its inputs gives the outer-first order. The raw pointers own nothing,
  // so the list is good only as long as the caller holds the plan.
  out.push_back(p.get());
  // Recursion ends at a node with no inputs, such as a table scan. Nothing is skipped as already
  // seen: a node reached through two parents is added twice, and the test below relies on that to
  // find sharing.
  for (const PlanPtr& in : p->inputs()) collect_nodes(in, out);
}

// An entry used twice must be bound into two separate subtrees. Were one subtree hung under both
// aliases, code that keeps facts by a node's address would mix up what it knows about a with what
// it knows about b.
TEST(BinderShapes, EachWithReferenceHasNodesOfItsOwn) {
  // A self join of w is the smallest query with two references to one entry. The plan is kept in p
  // because the pointers gathered from it point into its tree.
  const PlanPtr p = ok(plan_sql("WITH w AS (SELECT id FROM orders) SELECT a.id FROM w a JOIN w b ON a.id = b.id"));
  // A vector keeps repeats, so its length counts visits rather than nodes.
  std::vector<const LogicalPlan*> nodes;
  collect_nodes(p, nodes);
  // The set compares addresses, not contents. The two scans of orders look alike but count as two
  // entries, while one node visited twice would count once.
  std::set<const LogicalPlan*> distinct(nodes.begin(), nodes.end());
  // Equal sizes mean that no address came up twice on the walk. With one shared scan beneath both
  // aliases, for instance, the set would be one shorter than the list.
  EXPECT_EQ(distinct.size(), nodes.size());
  // Equal sizes alone would also hold for a plan that reads orders once, so the scans are counted
  // too.
  std::size_t scans = 0;
  for (const LogicalPlan* n : nodes) scans += n->is<plan::TableScan>();
  // One scan for a and one for b; the body of w adds none of its own beside them.
  EXPECT_EQ(scans, 2u);
}

// Set operations match rows, and SQL counts two NULLs as the same value there, whereas a = b in a
// join condition is not true when either side is NULL. As both operations are planned as joins,
// the difference rests on the flag null_equals_null: without it, INTERSECT would lose a NULL row
// present on both sides and EXCEPT would keep it.
TEST(BinderShapes, IntersectAndExceptCompareNullsAsEqual) {
  // The forms without ALL also have to remove duplicates. In the INTERSECT shape above, the
  // Distinct for that sits below the join, on its left input. The test expects the join to be the
  // top node for both operations, so it reads the join straight from the root.
  for (const char* sql : {"SELECT id FROM orders INTERSECT SELECT id FROM items",
                          "SELECT id FROM orders EXCEPT SELECT id FROM items"}) {
    const PlanPtr p = ok(plan_sql(sql));
    const auto* j = p->as<plan::Join>();
    // Ends the test before j is read when the top node is not a join. ASSERT leaves the whole
    // function, so a failure on INTERSECT also skips EXCEPT; the SQL in the message tells which
    // was running.
    ASSERT_TRUE(j) << sql;
    // Set although orders.id is NOT NULL: the flag follows from the set operation, not from
    // whether this column can hold NULL.
    EXPECT_TRUE(j->null_equals_null) << sql;
    // The comparison of columns belongs to the join's equality pairs, shown as orders.id =
    // items.id in the plan's text; there is no further condition left for the filter.
    EXPECT_FALSE(j->filter) << sql;
    // The counterpart: a written join with ON keeps SQL's ordinary comparison, where NULL matches
    // nothing. Its join lies one level down, under the Projection of the select list, hence the
    // step through inputs().front(). The plan is a temporary that lives to the end of the full
    // expression, long enough for the chained reads.
    EXPECT_FALSE(ok(plan_sql("SELECT o.id FROM orders o JOIN items i ON o.id = i.id"))->inputs().front()->as<plan::Join>()->null_equals_null);
  }
}

// A row limit stays in the Limit node and is not copied into the sort below it. A reader of the
// plan must take the limit from the Limit node; the sort on its own stands for the full ordering
// of its input.
TEST(BinderShapes, SortsCarryNoFetch) {
  // The sort column has to be in the select list. Ordering by a column outside it, as the row with
  // the hidden amount column does, puts a Projection between Limit and Sort to trim that column,
  // and the first input of the top node would then not be the Sort.
  const PlanPtr p = ok(plan_sql("SELECT id FROM orders ORDER BY id LIMIT 1"));
  const auto* sort = p->inputs().front()->as<plan::Sort>();
  // Tells a missing sort apart from a sort with a fetch, and stops before the next line would read
  // through a null pointer.
  ASSERT_TRUE(sort);
  // Empty even with LIMIT 1, the case where a sort could make the most use of it.
  EXPECT_FALSE(sort->fetch);
}

// Output names and nullability as the consumers read them.
TEST(BinderShapes, OutputFields) {
  // Each pair holds a query and its output fields: name, type, and NOT NULL where the binder rules
  // out nulls. Outer joins take NOT NULL from the side that may be padded: o.id loses it under
  // LEFT, c.id under RIGHT, both under FULL. A literal keeps it, as v does above several joins.
  // USING (id) gives the key once, from the left side, as c.id. Types follow the same arithmetic
  // as in the plans: a series from a Decimal128(10, 2) price to the Int64 10 needs 19 + 2 digits,
  // hence Decimal128(21, 2).
  const std::pair<const char*, const char*> rows[] = {
      {"SELECT id, id AS k, id + 1 FROM orders",
       "orders.id: Int32 NOT NULL, k: Int32 NOT NULL, CAST(orders.id AS Int64) + Int64(1): Int64 NOT NULL"},
      {"SELECT count(*), count(amount), sum(amount), avg(qty) FROM orders o JOIN items i ON i.order_id = o.id",
       "count(*): Int64 NOT NULL, count(o.amount): Int64 NOT NULL, sum(o.amount): Decimal128(20, 2), "
       "avg(i.qty): Float64"},
      {"SELECT c.id, o.id FROM customers c LEFT JOIN orders o ON o.customer_id = c.id",
       "c.id: Int32 NOT NULL, o.id: Int32"},
      {"SELECT c.id, o.id FROM customers c RIGHT JOIN orders o ON o.customer_id = c.id",
       "c.id: Int32, o.id: Int32 NOT NULL"},
      {"SELECT c.id, o.id FROM customers c FULL JOIN orders o ON o.customer_id = c.id", "c.id: Int32, o.id: Int32"},
      {"SELECT * FROM customers c JOIN orders o USING (id)",
       "c.id: Int32 NOT NULL, c.name: Utf8, c.city: Utf8, c.signup_date: Date32, o.customer_id: Int32, "
       "o.amount: Decimal128(10, 2), o.status: Utf8, o.ordered_at: Timestamp(Microsecond, None)"},
      {"SELECT * FROM orders NATURAL JOIN items",
       "orders.id: Int32 NOT NULL, orders.customer_id: Int32, orders.amount: Decimal128(10, 2), orders.status: Utf8, "
       "orders.ordered_at: Timestamp(Microsecond, None), items.order_id: Int32, items.product_id: Int32, "
       "items.qty: Int32, items.price: Decimal128(10, 2)"},
      {"SELECT x.* FROM (SELECT id AS k, 2 AS two FROM orders) x", "x.k: Int32 NOT NULL, x.two: Int64 NOT NULL"},
      {"SELECT city, count(*) FROM customers GROUP BY GROUPING SETS ((city), ())",
       "customers.city: Utf8, count(*): Int64 NOT NULL"},
      {"SELECT * FROM UNNEST(ARRAY['a']) WITH OFFSET", "unnest: Utf8, offset: Int64 NOT NULL"},
      {"SELECT x.w, x.p FROM UNNEST(ARRAY['a']) AS x(w) WITH OFFSET p", "x.w: Utf8, x.p: Int64 NOT NULL"},
      {"SELECT * FROM UNNEST(ARRAY['a']) WITH ORDINALITY", "unnest: Utf8, ordinality: Int64 NOT NULL"},
      {"SELECT * FROM UNNEST(ARRAY['a']) AS x(w) WITH ORDINALITY", "x.w: Utf8, x.ordinality: Int64 NOT NULL"},
      {"SELECT * FROM UNNEST(ARRAY['a'], ARRAY[1]) WITH ORDINALITY AS x(w, v, k)",
       "x.w: Utf8, x.v: Int64, x.k: Int64 NOT NULL"},
      // ROWS FROM: each call's rows side by side, a series as its elements, unnest(a) as a's.
      {"SELECT * FROM ROWS FROM (generate_series(1, 3), unnest(ARRAY['a'])) WITH ORDINALITY AS g(n, w, k)",
       "g.n: Int64, g.w: Utf8, g.k: Int64 NOT NULL"},
      {"SELECT * FROM ROWS FROM (unnest(ARRAY[1]), range(2))", "unnest: Int64, range: Int64"},
      // Series functions: named by the alias's columns, else (generate_series) by a bare alias, else
      // by the function; typed by their arguments.
      {"SELECT * FROM generate_series(1, 3)", "generate_series.generate_series: Int64"},
      {"SELECT * FROM range(3) AS r", "r.range: Int64"},
      {"SELECT * FROM generate_series(1, 3) WITH ORDINALITY AS g",
       "g.g: Int64, g.ordinality: Int64 NOT NULL"},
      {"SELECT * FROM generate_series(1, 3) WITH ORDINALITY AS g(n, k)", "g.n: Int64, g.k: Int64 NOT NULL"},
      {"SELECT * FROM generate_series(1, 3) WITH ORDINALITY AS g(n)", "g.n: Int64, g.ordinality: Int64 NOT NULL"},
      {"SELECT g.* FROM items i CROSS JOIN LATERAL generate_series(i.qty, i.qty) AS g(n)", "g.n: Int32"},
      {"SELECT g.* FROM items i, generate_series(CAST(1 AS SMALLINT), i.qty, NULL) AS g(n)", "g.n: Int32"},
      {"SELECT g.* FROM items i JOIN generate_series(i.price, 10) AS g(n) ON g.n > 1", "g.n: Decimal128(21, 2)"},
      {"SELECT * FROM generate_series(1, 3, 0.5) AS g(n)", "g.n: Decimal128(20, 1)"},
      {"SELECT * FROM generate_series(NULL, NULL)", "generate_series.generate_series: Int64"},
      {"SELECT * FROM generate_series(1, '3')", "generate_series.generate_series: Int64"},
      {"SELECT g.* FROM orders o, generate_series(o.ordered_at, o.ordered_at + INTERVAL '1' DAY, '1 hour') AS g(t)",
       "g.t: Timestamp(Microsecond, None)"},
      {"SELECT * FROM generate_series(DATE '2024-01-01', DATE '2024-01-03', INTERVAL '1' DAY) AS g(d)",
       "g.d: Timestamp(Nanosecond, None)"},
      {"SELECT 1 AS v FROM orders o JOIN items i ON i.order_id = o.id LEFT JOIN products p ON p.id = i.product_id "
       "RIGHT JOIN customers c ON c.id = o.customer_id CROSS JOIN orders o2 WHERE o2.id = p.id",
       "v: Int64 NOT NULL"},
  };
  // Only the schema of the top node is read, so the fields are those of the final result. Compared
  // as one string, the order of the columns counts as well as their names, types and nullability.
  // The binding copies two pointers per row, and a mismatch does not stop the loop.
  for (auto [sql, fields] : rows) EXPECT_EQ(fields_text(ok(plan_sql(sql))->schema()), fields) << sql;
}

}  // namespace
}  // namespace quorlane::planner::testing
