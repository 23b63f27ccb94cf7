// Name resolution: WITH entries and their shadowing, scopes of subqueries and outer references,
// output names in GROUP BY and ORDER BY, positions, table names of one to three parts, and the
// letter case of quoted and unquoted names.
#include <gtest/gtest.h>

#include "binder_helpers.hpp"

namespace quorlane::planner::testing {
namespace {

// One query and the whole text it must bind to. plan_text binds the SQL and renders either the
// plan or the error, so a query that must fail goes through the same comparison as one that must
// succeed.
struct ResolutionRow {
  const char* what;
  const char* sql;
  // The text is compared whole. A node's inputs stand below it, two spaces deeper, and a plan ends
  // in a line break, while an error has none at its end; one missing space or break fails the row.
  const char* plan;  // the plan, or "error: " and the error
};

// Near-twin rows pin down which meaning of a name wins. With SELECT name AS city, GROUP BY city
// takes the input column customers.city, so customers.name is left ungrouped and the query fails,
// while ORDER BY city takes the output name. In the row with two entries called b, the one inside
// a is seen only there: a reads b.x from it, and the outer FROM reads b.y from the later entry. A
// missing table is reported in full, so b becomes quorlane-core.public.b.
const ResolutionRow kRows[] = {
    {"a WITH entry shadows a table of its name", "WITH orders AS (SELECT id, name FROM customers) SELECT name FROM orders",
     "Projection: orders.name\n"
     "  SubqueryAlias: orders\n"
     "    Projection: customers.id, customers.name\n"
     "      TableScan: customers\n"},
    {"a WITH inside an entry leaves its names to the later entries",
     "WITH a AS (WITH b AS (SELECT 1 AS x) SELECT x FROM b), b AS (SELECT 2 AS y) SELECT x, y FROM a, b",
     "Projection: a.x, b.y\n"
     "  Inner Join:\n"
     "    SubqueryAlias: a\n"
     "      Projection: b.x\n"
     "        SubqueryAlias: b\n"
     "          Projection: Int64(1) AS x\n"
     "            EmptyRelation: one row\n"
     "    SubqueryAlias: b\n"
     "      Projection: Int64(2) AS y\n"
     "        EmptyRelation: one row\n"},
    {"an inner WITH shadows an outer one",
     "WITH a AS (SELECT 1 AS x) SELECT * FROM (WITH a AS (SELECT 2 AS y) SELECT y FROM a) s",
     "Projection: *\n"
     "  SubqueryAlias: s\n"
     "    Projection: a.y\n"
     "      SubqueryAlias: a\n"
     "        Projection: Int64(2) AS y\n"
     "          EmptyRelation: one row\n"},
    {"a WITH entry is seen by the query's subqueries",
     "WITH big AS (SELECT customer_id FROM orders) SELECT name FROM customers WHERE id IN (SELECT customer_id FROM big)",
     "Projection: customers.name\n"
     "  Filter: customers.id IN (Projection: big.customer_id (SubqueryAlias: big (Projection: orders.customer_id "
     "(TableScan: orders))))\n"
     "    Subquery:\n"
     "      Projection: big.customer_id\n"
     "        SubqueryAlias: big\n"
     "          Projection: orders.customer_id\n"
     "            TableScan: orders\n"
     "    TableScan: customers\n"},
    {"an entry sees the ones before it, not those after",
     "WITH a AS (SELECT * FROM b), b AS (SELECT 1) SELECT * FROM a",
     "error: Error during planning: table 'quorlane-core.public.b' not found"},
    {"an entry does not see itself unless RECURSIVE", "WITH a AS (SELECT * FROM a) SELECT * FROM a",
     "error: Error during planning: table 'quorlane-core.public.a' not found"},
    {"a WITH entry of a subquery is unknown outside it",
     "SELECT big.total FROM customers WHERE id IN (WITH big AS (SELECT customer_id FROM orders) SELECT customer_id "
     "FROM big)",
     "error: Error during planning: table 'big' not found among the FROM items in scope"},
    {"a name of the subquery's own FROM wins over the outer query's",
     "SELECT id FROM customers WHERE EXISTS (SELECT id FROM orders WHERE id = 1)",
     "Projection: customers.id\n"
     "  Filter: EXISTS (Projection: orders.id (Filter: CAST(orders.id AS Int64) = Int64(1) (TableScan: orders)))\n"
     "    Subquery:\n"
     "      Projection: orders.id\n"
     "        Filter: CAST(orders.id AS Int64) = Int64(1)\n"
     "          TableScan: orders\n"
     "    TableScan: customers\n"},
    {"outer references two levels out",
     "SELECT c.name FROM customers c WHERE EXISTS (SELECT 1 FROM orders o WHERE EXISTS (SELECT 1 FROM items i "
     "WHERE i.order_id = o.id AND i.qty > c.id))",
     "Projection: c.name\n"
     "  Filter: EXISTS (Projection: Int64(1) (Filter: EXISTS (Projection: Int64(1) (Filter: i.order_id = "
     "outer_ref(o.id) AND i.qty > outer_ref(c.id) (SubqueryAlias: i (TableScan: items)))) (SubqueryAlias: o "
     "(TableScan: orders))))\n"
     "    Subquery:\n"
     "      Projection: Int64(1)\n"
     "        Filter: EXISTS (Projection: Int64(1) (Filter: i.order_id = outer_ref(o.id) AND i.qty > outer_ref(c.id) "
     "(SubqueryAlias: i (TableScan: items))))\n"
     "          Subquery:\n"
     "            Projection: Int64(1)\n"
     "              Filter: i.order_id = outer_ref(o.id) AND i.qty > outer_ref(c.id)\n"
     "                SubqueryAlias: i\n"
     "                  TableScan: items\n"
     "          SubqueryAlias: o\n"
     "            TableScan: orders\n"
     "    SubqueryAlias: c\n"
     "      TableScan: customers\n"},
    {"an output name in GROUP BY when no input column has it",
     "SELECT city AS town, count(*) FROM customers GROUP BY town",
     "Projection: customers.city AS town, count(*)\n"
     "  Aggregate: groupBy=[customers.city], aggr=[count(Int64(1)) AS count(*)]\n"
     "    TableScan: customers\n"},
    {"an input column wins over an output name in GROUP BY", "SELECT name AS city, count(*) FROM customers GROUP BY city",
     "error: Error during planning: Expression customers.name must appear in the GROUP BY clause or be used in an "
     "aggregate function"},
    {"an output name wins over an input column in ORDER BY", "SELECT name AS city FROM customers ORDER BY city",
     "Sort: city ASC NULLS LAST\n"
     "  Projection: customers.name AS city\n"
     "    TableScan: customers\n"},
    {"ORDER BY an item's expression uses the item", "SELECT upper(name) FROM customers ORDER BY upper(name) DESC",
     "Sort: upper(customers.name) DESC NULLS FIRST\n"
     "  Projection: upper(customers.name)\n"
     "    TableScan: customers\n"},
    {"positions in GROUP BY and ORDER BY", "SELECT city, count(*) FROM customers GROUP BY 1 ORDER BY 2 DESC, 1",
     "Sort: count(*) DESC NULLS FIRST, customers.city ASC NULLS LAST\n"
     "  Projection: customers.city, count(*)\n"
     "    Aggregate: groupBy=[customers.city], aggr=[count(Int64(1)) AS count(*)]\n"
     "      TableScan: customers\n"},
    {"a position counts the columns a wildcard stands for", "SELECT * FROM customers ORDER BY 3",
     "Sort: customers.city ASC NULLS LAST\n"
     "  Projection: *\n"
     "    TableScan: customers\n"},
    {"ORDER BY of a set operation reads its output", "SELECT id FROM orders UNION ALL SELECT id FROM items ORDER BY id",
     "Sort: orders.id ASC NULLS LAST\n"
     "  Union\n"
     "    Projection: orders.id\n"
     "      TableScan: orders\n"
     "    Projection: items.id\n"
     "      TableScan: items\n"},
    {"a two-part table name qualifies its columns as written, and a shorter qualifier matches it",
     "SELECT public.orders.id, orders.status FROM public.orders",
     "Projection: public.orders.id, public.orders.status\n"
     "  TableScan: public.orders\n"},
    {"a three-part table name", "SELECT id FROM \"quorlane-core\".public.orders",
     "Projection: quorlane-core.public.orders.id\n"
     "  TableScan: quorlane-core.public.orders\n"},
    {"an unknown schema", "SELECT id FROM sales.orders",
     "error: Error during planning: table 'quorlane-core.sales.orders' not found"},
    {"four parts are too many", "SELECT id FROM a.b.c.d",
     "error: Error during planning: Unsupported compound name 'a.b.c.d': at most catalog.schema.name"},
    {"unquoted names fold to lower case", "SELECT ID, Name FROM CUSTOMERS",
     "Projection: customers.id, customers.name\n"
     "  TableScan: customers\n"},
    {"a quoted name keeps its case", "SELECT \"ID\" FROM customers",
     "error: Schema error: No field named ID. Valid fields are customers.id, customers.name, customers.city, "
     "customers.signup_date."},
    {"a quoted table name keeps its case", "SELECT id FROM \"Customers\"",
     "error: Error during planning: table 'quorlane-core.public.Customers' not found"},
};

// The scopes are seen through the qualifiers in the plan: orders.id or customers.id tells which
// FROM item a bare id was bound to, and outer_ref(...) marks a column taken from an enclosing
// query.
TEST(BinderResolution, NamesResolveThroughTheirScopes) {
  // EXPECT_EQ lets the loop go on after a mismatch, so one run reports each failing row with its
  // description and its SQL.
  for (const ResolutionRow& row : kRows) EXPECT_EQ(plan_text(row.sql), row.plan) << row.what << "\n" << row.sql;
}

// Table names and column names from the session's description are treated differently: the table
// Accounts is found as accounts, while the column AccountID keeps its capitals and is matched
// exactly. A mixed-case column therefore needs quotes, and a mixed-case table must not have them.
TEST(BinderResolution, ColumnsOfMixedCaseAreReachedQuoted) {
  const SessionState s = session_for(
      "tables:\n  Accounts:\n    columns: [{name: AccountID, type: INT}, {name: owner, type: VARCHAR}]\n");
  EXPECT_EQ(plan_text(s, "SELECT \"AccountID\", OWNER FROM Accounts"),
            "Projection: accounts.AccountID, accounts.owner\n  TableScan: accounts\n");
  // Without quotes AccountID becomes accountid, which equals neither column. The error shows the
  // folded name that was looked up, but lists the fields in their declared case.
  EXPECT_EQ(plan_text(s, "SELECT AccountID FROM accounts"),
            "error: Schema error: No field named accountid. Valid fields are accounts.AccountID, accounts.owner.");
  // The quotes keep the capital A, and the lookup fails although the description spells the table
  // just so.
  EXPECT_EQ(plan_text(s, "SELECT owner FROM \"Accounts\""),
            "error: Error during planning: table 'quorlane-core.public.Accounts' not found");
}

// Unquoted names fold to lower case, letters beyond ASCII included, in every part of a name;
// quoted ones keep their case.
TEST(BinderResolution, UnquotedNamesFoldBeyondAscii) {
  // The names are spelled as hex escapes of their UTF-8 bytes. A hex escape takes in each hex
  // digit that follows it, so a letter from a to f right after one would need a split string; the
  // letters used here, such as r and u, end it.
  const SessionState s = session_for(
      "tables:\n  \xC3\xA5rsplan:\n    columns: [{name: \"\xC3\xA5r\", type: INT}, {name: \"\xCE\xA3um\", type: INT}]\n");
  // The first two rows fold the upper-case bytes C3 85 to C3 A5, in the column, the table and the
  // qualifier. The last two show that declared columns are not folded: quoted, the column starting
  // with CE A3 is found; unquoted, the query asks for CF 83 and finds no match.
  const struct {
    const char* sql;
    const char* plan;
  } rows[] = {
      {"SELECT \xC3\x85R FROM \xC3\x85RSPLAN", "Projection: \xC3\xA5rsplan.\xC3\xA5r\n  TableScan: \xC3\xA5rsplan\n"},
      {"SELECT \xC3\x85RSPLAN.\xC3\x85R FROM \xC3\xA5rsplan",
       "Projection: \xC3\xA5rsplan.\xC3\xA5r\n  TableScan: \xC3\xA5rsplan\n"},
      {"SELECT \"\xCE\xA3um\" FROM \xC3\xA5rsplan", "Projection: \xC3\xA5rsplan.\xCE\xA3um\n  TableScan: \xC3\xA5rsplan\n"},
      {"SELECT \xCF\x83UM FROM \xC3\xA5rsplan",
       "error: Schema error: No field named \xCF\x83um. Valid fields are \xC3\xA5rsplan.\xC3\xA5r, "
       "\xC3\xA5rsplan.\xCE\xA3um."},
  };
  for (const auto& row : rows) EXPECT_EQ(plan_text(s, row.sql), row.plan) << row.sql;
}

// The database and schema_name of the description serve as the default catalog and schema, and
// both are folded to lower case as table names are: Shop and Sales are reached as shop and sales
// without quotes.
TEST(BinderResolution, SchemaDefaultsNameTheCatalogAndSchema) {
  const SessionState s = session_for(
      "database: Shop\nschema_name: Sales\ntables:\n  orders:\n    columns: [{name: id, type: INT}]\n");
  // A full name that equals the defaults finds the table that the description lists by its bare
  // name, and the plan keeps all three parts as the query wrote them.
  EXPECT_EQ(plan_text(s, "SELECT id FROM shop.sales.orders"),
            "Projection: shop.sales.orders.id\n  TableScan: shop.sales.orders\n");
  // A misspelt bare name shows the defaults at work: ordrs is filled up to shop.sales.ordrs in the
  // error.
  EXPECT_EQ(plan_text(s, "SELECT id FROM ordrs"), "error: Error during planning: table 'shop.sales.ordrs' not found");
}

}  // namespace
}  // namespace quorlane::planner::testing
