// Completion: the context read from the text before the cursor, and the ranked items.
#include <gtest/gtest.h>

#include "engine/assist/completer.hpp"

namespace quorlane::assist::completer {
namespace {

schema::SchemaDefinition shop() {
  auto s = schema::from_yaml_str(R"(
tables:
  orders:
    description: Placed orders
    columns:
      - {name: id, type: INTEGER}
      - {name: status, type: TEXT, description: Order state}
      - {name: amount, type: DECIMAL}
  customers:
    columns:
      - {name: id, type: INTEGER}
      - {name: order_id, type: INTEGER}
      - {name: name, type: TEXT}
    foreign_keys:
      - {columns: [order_id], references: {table: orders, columns: [id]}}
  straße:
    columns:
      - {name: nr, type: INTEGER}
)");
  EXPECT_TRUE(s.has_value());
  return *s;
}

std::vector<std::string> labels(const CompletionResult& r) {
  std::vector<std::string> out;
  for (const auto& i : r.items) out.push_back(i.label);
  return out;
}

TEST(Completer, Contexts) {
  const auto schema = shop();
  struct Row {
    std::string sql;
    std::string context;
  };
  const std::vector<Row> rows = {
      {"", "keyword"},
      {"SELECT * FROM ", "table"},
      {"SELECT * FROM orders o, ", "table"},
      {"SELECT * FROM orders JOIN ", "table"},
      {"INSERT INTO ", "table"},
      {"SELECT o.", "column (qualified: o)"},
      {"SELECT id FROM t WHERE ", "column"},
      {"SELECT id FROM t LIMIT ", "keyword"},
      {"SELECT COUNT(", "function"},
      {"SELECT SUM(cou", "function"},
      {"SELECT * FROM t WHERE a IN (1, ", "function"},
      {"SELECT * FROM t WHERE (a + ", "column"},
      {"SELECT * FROM t WHERE NOT (", "column"},
      {"SELECT * FROM orders o JOIN customers c USING (", "column"},
      {"SELECT a, (b + ", "column"},
      {"SELECT * FROM t WHERE a = (b + ", "column"},
      {"SELECT * FROM orders JOIN customers ON ", "join_condition"},
      {"SELECT a FROM t GROUP BY ", "column"},
      {"UPDATE t SET ", "column"},
      {"CREATE TABLE ", "table"},
  };
  for (const Row& row : rows) EXPECT_EQ(complete(row.sql, row.sql.size(), schema).context, row.context) << row.sql;
}

TEST(Completer, KeywordsAndArguments) {
  const auto schema = shop();
  // A statement begins with its verb: no other keyword there makes a statement.
  const CompletionResult empty = complete("", 0, schema);
  std::vector<std::string> verbs;
  for (const auto& i : empty.items) verbs.push_back(i.label);
  EXPECT_EQ(verbs, (std::vector<std::string>{"SELECT", "WITH", "INSERT INTO", "UPDATE", "DELETE FROM", "CREATE TABLE",
                                             "ALTER TABLE", "DROP TABLE"}));
  for (const auto& i : empty.items) EXPECT_EQ(i.score, 0.8);
  EXPECT_EQ(empty.items[0].detail, "SQL keyword");

  // A call's argument takes a column of the query around it, of the kind the call takes, and after
  // the columns a call of its own, the first fifteen functions where nothing is typed: inside an
  // aggregate's argument no aggregate, which nests in none.
  const CompletionResult fns = complete("SELECT COUNT(", 13, schema);
  std::vector<const CompletionItem*> calls;
  bool columns_lead = true;
  for (const CompletionItem& i : fns.items) {
    if (i.kind == CompletionKind::Function) calls.push_back(&i);
    else columns_lead = columns_lead && calls.empty();
  }
  EXPECT_TRUE(columns_lead);
  EXPECT_EQ(fns.items.front().kind, CompletionKind::Column);
  ASSERT_EQ(calls.size(), 15u);
  EXPECT_EQ(calls.front()->label, "COALESCE");
  EXPECT_EQ(calls.back()->label, "ROUND");
  EXPECT_EQ(calls.front()->detail, "SQL function");
  for (const CompletionItem& i : complete("SELECT SUM(cou", 14, schema).items) EXPECT_NE(i.label, "COUNT");
  // A window's aggregate takes the group's: SUM(COUNT(*)) OVER ().
  const CompletionResult typed = complete("SELECT SUM(cou) OVER () FROM orders GROUP BY id", 14, schema);
  ASSERT_FALSE(typed.items.empty());
  EXPECT_EQ(typed.items.front().label, "COUNT");
  EXPECT_DOUBLE_EQ(typed.items.front().score, 0.95);
  EXPECT_EQ(typed.items.front().kind, CompletionKind::Function);
  const auto columns = [&](std::string_view sql, std::size_t at) {
    std::vector<std::string> out;
    for (const CompletionItem& i : complete(sql, at, schema).items)
      if (i.kind == CompletionKind::Column) out.push_back(i.label);
    return out;
  };
  EXPECT_EQ(columns("SELECT COUNT() FROM orders", 13), (std::vector<std::string>{"id", "status", "amount"}));
  EXPECT_EQ(columns("SELECT SUM() FROM orders", 11), (std::vector<std::string>{"id", "amount"}));
  EXPECT_EQ(columns("SELECT lower() FROM orders", 13), (std::vector<std::string>{"status"}));
  EXPECT_EQ(columns("SELECT round(amount, ) FROM orders", 21), (std::vector<std::string>{"id", "status", "amount"}));
  const CompletionResult sum = complete("SELECT SUM(am FROM orders", 13, schema);
  ASSERT_FALSE(sum.items.empty());
  EXPECT_EQ(sum.items.front().label, "amount");
  EXPECT_EQ(sum.items.front().kind, CompletionKind::Column);
  EXPECT_EQ(columns("SELECT * FROM orders WHERE id IN (1, ", 37), (std::vector<std::string>{"id", "amount"}));
}

TEST(Completer, Tables) {
  const auto schema = shop();
  const CompletionResult all = complete("SELECT * FROM ", 14, schema);
  EXPECT_EQ(all.items.size(), 3u);
  for (const auto& i : all.items) EXPECT_EQ(i.score, 0.8);
  // Without the blank the typed word is FROM, which no table resembles.
  const CompletionResult from = complete("SELECT * FROM", 13, schema);
  EXPECT_EQ(from.context, "table");
  EXPECT_TRUE(from.items.empty());
  const CompletionResult ord = complete("SELECT * FROM ord", 17, schema);
  ASSERT_FALSE(ord.items.empty());
  EXPECT_EQ(ord.items[0].label, "orders");
  EXPECT_EQ(ord.items[0].detail, "Table (3 columns)");
  EXPECT_EQ(ord.items[0].documentation, "Placed orders");
}

TEST(Completer, Columns) {
  const auto schema = shop();
  const std::string q = "SELECT o. FROM orders o";
  const CompletionResult r = complete(q, 9, schema);
  EXPECT_EQ(r.context, "column (qualified: o)");
  EXPECT_EQ(labels(r), (std::vector<std::string>{"amount", "id", "status"}));
  for (const auto& i : r.items) EXPECT_EQ(i.score, 0.9);
  EXPECT_EQ(r.items[2].detail, "TEXT (orders)");
  EXPECT_EQ(r.items[2].documentation, "Order state");
  EXPECT_TRUE(complete("SELECT zz. FROM orders o", 10, schema).items.empty());

  // Columns of the referenced tables; a name two of them have comes qualified, as the engine
  // takes it alone.
  const std::string both = "SELECT  FROM orders o JOIN customers ON o.id = customers.order_id";
  const CompletionResult cols = complete(both, 7, schema);
  EXPECT_EQ(cols.context, "column");
  const auto l = labels(cols);
  EXPECT_EQ(std::count(l.begin(), l.end(), "id"), 0);
  EXPECT_EQ(std::count(l.begin(), l.end(), "o.id"), 1);
  EXPECT_EQ(std::count(l.begin(), l.end(), "customers.id"), 1);
  EXPECT_EQ(cols.items[0].detail, "INTEGER (orders)");
  EXPECT_EQ(l.size(), 6u);
  // The query the cursor is in, not a WITH query's or a subquery's; an UPDATE's SET list offers
  // its target's columns.
  EXPECT_EQ(labels(complete("WITH w AS (SELECT * FROM customers c) SELECT c. FROM orders c", 47, schema)),
            (std::vector<std::string>{"amount", "id", "status"}));
  EXPECT_EQ(labels(complete("SELECT `c`. FROM `customers` `c`", 11, schema)),
            (std::vector<std::string>{"id", "name", "order_id"}));
  EXPECT_EQ(labels(complete("UPDATE orders SET ", 18, schema)), (std::vector<std::string>{"id", "status", "amount"}));
}

TEST(Completer, JoinConditions) {
  const auto schema = shop();
  const std::string q = "SELECT * FROM orders JOIN customers ON ";
  const CompletionResult r = complete(q, q.size(), schema);
  ASSERT_EQ(r.items.size(), 1u);
  EXPECT_EQ(r.items[0].label, "customers.order_id = orders.id");
  // With the query's aliases, against whichever earlier item the key references.
  const std::string aliased = "SELECT * FROM customers c JOIN straße s ON true JOIN orders AS o ON ";
  EXPECT_EQ(labels(complete(aliased, aliased.size(), schema)), std::vector<std::string>{"c.order_id = o.id"});
  EXPECT_EQ(r.items[0].detail, "FK: customers.order_id -> orders.id");
  EXPECT_EQ(r.items[0].score, 1.0);
  // The other direction finds the same key from the left table's side.
  const std::string back = "SELECT * FROM customers JOIN orders ON ";
  EXPECT_EQ(labels(complete(back, back.size(), schema)), std::vector<std::string>{"customers.order_id = orders.id"});
  // Without a key, columns of the same name.
  auto plain = schema;
  plain.tables["customers"].foreign_keys.clear();
  const CompletionResult same = complete(q, q.size(), plain);
  ASSERT_EQ(same.items.size(), 1u);
  EXPECT_EQ(same.items[0].label, "orders.id = customers.id");
  EXPECT_EQ(same.items[0].detail, "Matching column: id");
  EXPECT_EQ(same.items[0].score, 0.8);
}

TEST(Completer, Cursor) {
  const auto schema = shop();
  // Past the end: the end.
  EXPECT_EQ(complete("SELECT ", 1000, schema).cursor_offset, 7u);
  EXPECT_EQ(complete("SELECT ", UINT64_MAX, schema).cursor_offset, 7u);
  // Inside a multi-byte character: back to its start.
  const std::string q = "SELECT * FROM straße";  // ß is two bytes at 18
  EXPECT_EQ(complete(q, 19, schema).cursor_offset, 18u);
  const std::string emoji = "SELECT 😀";
  for (std::uint64_t at = 8; at < 11; ++at) EXPECT_EQ(complete(emoji, at, schema).cursor_offset, 7u);
  // A typed word of non-ASCII letters is taken whole.
  const CompletionResult r = complete(q, q.size(), schema);
  EXPECT_EQ(r.context, "table");
  ASSERT_FALSE(r.items.empty());
  EXPECT_EQ(r.items[0].label, "straße");
  EXPECT_EQ(r.items[0].score, 1.0);
  // Malformed bytes are characters of their own and never crash.
  const std::string bad = "SELECT \xC3 FROM \xFF\xFE t.";
  for (std::uint64_t at = 0; at <= bad.size() + 1; ++at) (void)complete(bad, at, schema);
}

TEST(Completer, TableRefs) {
  struct Row {
    std::string sql;
    std::vector<QueryTableRef> want;
  };
  const std::vector<Row> rows = {
      {"SELECT 1", {}},
      {"SELECT * FROM Orders", {{"orders", std::nullopt}}},
      {"select * from orders o, customers AS c where x", {{"orders", "o"}, {"customers", "c"}}},
      {"SELECT * FROM a LEFT OUTER JOIN b ON a.id = b.id INNER JOIN c x ON true",
       {{"a", std::nullopt}, {"b", std::nullopt}, {"c", "x"}}},
      {"SELECT * FROM a JOIN b\nON a.id = b.id GROUP BY 1", {{"a", std::nullopt}, {"b", std::nullopt}}},
  };
  for (const Row& row : rows) EXPECT_EQ(extract_table_refs(row.sql), row.want) << row.sql;
  EXPECT_TRUE(in_from_clause("SELECT * FROM A, "));
  EXPECT_FALSE(in_from_clause("SELECT * FROM A WHERE "));
  EXPECT_FALSE(in_from_clause("SELECT "));
  EXPECT_TRUE(in_from_clause("SELECT * FROM WHEREVER"));
}

}  // namespace
}  // namespace quorlane::assist::completer
