// Pruning a schema to a query: matching by case and by similarity, the column fallback, the
// key steps, the YAML document and the failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/context/prune.hpp"

namespace qc = quorlane::context;
namespace qs = quorlane::schema;
using Names = std::vector<std::string>;

namespace {

// Read without the document check: imported DDL may reference tables it does not define.
qs::SchemaDefinition yaml(const std::string& text) {
  auto r = qs::read_yaml_document(text);
  EXPECT_TRUE(r) << (r ? "" : r.error());
  return r ? std::move(r).value() : qs::SchemaDefinition{};
}

const char* const kPlain = R"(tables:
  orders: {columns: [{name: id, type: INT}, {name: total, type: INT}]}
  users: {columns: [{name: id, type: INT}, {name: email, type: TEXT}]}
  accounts: {columns: [{name: ID, type: INT}, {name: Email, type: TEXT}]}
)";

const char* const kKeyed = R"(tables:
  orders:
    columns: [{name: id, type: INT}, {name: customer_id, type: INT}]
    foreign_keys: [{columns: [customer_id], references: {table: customers, columns: [id]}}]
  customers: {columns: [{name: id, type: INT}]}
  orphans:
    columns: [{name: g, type: INT}]
    foreign_keys: [{columns: [g], references: {table: ghost, columns: [id]}}]
  Customers:
    columns: [{name: o, type: INT}]
    foreign_keys: [{columns: [o], references: {table: customers, columns: [id]}}]
)";

// A chain of keys: lines -> orders -> customers -> regions, and accounts -> regions.
const char* const kChain = R"(tables:
  lines:
    columns: [{name: id, type: INT}, {name: order_id, type: INT}]
    foreign_keys: [{columns: [order_id], references: {table: orders, columns: [id]}}]
  orders:
    columns: [{name: id, type: INT}, {name: customer_id, type: INT}]
    foreign_keys: [{columns: [customer_id], references: {table: customers, columns: [id]}}]
  customers:
    columns: [{name: id, type: INT}, {name: region_id, type: INT}]
    foreign_keys: [{columns: [region_id], references: {table: regions, columns: [id]}}]
  regions: {columns: [{name: id, type: INT}]}
  accounts:
    columns: [{name: id, type: INT}, {name: region_id, type: INT}]
    foreign_keys: [{columns: [region_id], references: {table: regions, columns: [id]}}]
  Orders:
    columns: [{name: id, type: INT}, {name: account_id, type: INT}, {name: customer_id, type: INT}]
    foreign_keys: [{columns: [customer_id], references: {table: customers, columns: [id]}},
                   {columns: [account_id], references: {table: accounts, columns: [id]}}]
)";

const char* const kTwins = R"(tables:
  Users: {columns: [{name: id, type: INT}]}
  users: {columns: [{name: id, type: INT}]}
)";

struct Case {
  const char* schema;
  const char* sql;
  Names kept;
};

}  // namespace

TEST(Prune, KeptTables) {
  const Case cases[] = {
      {kPlain, "SELECT * FROM Orders", {"orders"}},
      // order_items is 0.858 like orders, far from users.
      {kPlain, "SELECT * FROM order_items", {"orders"}},
      // No table matches: the tables with a column the query names, in any case.
      {kPlain, "SELECT EMAIL FROM zzz", {"accounts", "users"}},
      {kPlain, "SELECT nothing FROM zzz", {}},
      // The column fallback only when no table matched.
      {kPlain, "SELECT email FROM orders", {"orders"}},
      {kKeyed, "SELECT * FROM orders", {"customers", "orders"}},
      // A referenced table does not bring the tables that reference it, unless the query named
      // them in another letter case; the spelling the query wrote is the table it matches.
      {kKeyed, "SELECT * FROM customers", {"Customers", "customers"}},
      {kKeyed, "SELECT * FROM Customers", {"Customers", "customers"}},
      // Equal similarity: the first in byte order, then its key.
      {kKeyed, "SELECT * FROM CUSTOMERZ", {"Customers", "customers"}},
      {kTwins, "SELECT * FROM users", {"users"}},
      {kTwins, "SELECT * FROM Users", {"Users"}},
      {kTwins, "SELECT * FROM USERS", {"Users"}},
      // A key into a missing table adds nothing.
      {kKeyed, "SELECT * FROM orphans", {"orphans"}},
      // Keys are followed to their end, from the tables the query names and from the tables that
      // reference them under another letter case; never backwards to the tables referencing them.
      {kChain, "SELECT * FROM lines", {"customers", "lines", "orders", "regions"}},
      {kChain, "SELECT * FROM customers", {"customers", "regions"}},
      {kChain, "SELECT * FROM orders", {"Orders", "accounts", "customers", "orders", "regions"}},
  };
  for (const auto& c : cases) {
    const auto s = yaml(c.schema);
    auto r = qc::prune_schema_to_query(c.sql, s);
    ASSERT_TRUE(r) << c.sql << ": " << r.error();
    EXPECT_EQ(r->relevant_tables, c.kept) << c.sql;
    EXPECT_EQ(r->total_tables, s.tables.size());
    EXPECT_EQ(r->tables_pruned, s.tables.size() - c.kept.size());
  }
}

TEST(Prune, DocumentKeepsTablesWhole) {
  auto s = yaml(std::string("version: '3'\ndialect: mysql\ndatabase: shop\n") + kKeyed);
  s.tables["orders"].description = "All orders";
  auto r = qc::prune_schema_to_query("SELECT id FROM orders", s);
  ASSERT_TRUE(r) << r.error();
  auto back = qs::read_yaml_document(r->pruned_schema_yaml);
  ASSERT_TRUE(back) << back.error();
  qs::SchemaDefinition expected = s;
  expected.tables.erase("orphans");
  expected.tables.erase("Customers");
  EXPECT_EQ(qs::serialize_for_context(*back), qs::serialize_for_context(expected));

  auto none = qc::prune_schema_to_query("SELECT 1", s);
  ASSERT_TRUE(none);
  EXPECT_TRUE(qs::read_yaml_document(none->pruned_schema_yaml)->tables.empty());
  EXPECT_EQ(none->tables_pruned, 4u);
}

// The document loads back under the document check: every key it keeps names a table it holds,
// and a key into a table the schema never had is left out.
TEST(Prune, DocumentLoadsBack) {
  for (const char* sql : {"SELECT * FROM lines", "SELECT * FROM orders", "SELECT * FROM accounts"}) {
    auto r = qc::prune_schema_to_query(sql, yaml(kChain));
    ASSERT_TRUE(r) << r.error();
    auto back = qs::from_yaml_str(r->pruned_schema_yaml);
    EXPECT_TRUE(back) << sql << ": " << back.error().to_string();
  }
  auto orphans = qc::prune_schema_to_query("SELECT * FROM orphans", yaml(kKeyed));
  ASSERT_TRUE(orphans) << orphans.error();
  auto back = qs::from_yaml_str(orphans->pruned_schema_yaml);
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_TRUE(back->tables.at("orphans").foreign_keys.empty());
  EXPECT_EQ(back->tables.at("orphans").columns.size(), 1u);
}

TEST(Prune, UnreadableQueryFails) {
  const auto s = yaml(kPlain);
  auto r = qc::prune_schema_to_query("SELECT FROM WHERE (", s);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().rfind("Parse error at line 1, column ", 0), 0u) << r.error();
  // The schema's dialect reads the query.
  auto mysql = yaml(std::string("dialect: mysql\n") + kPlain);
  auto quoted = qc::prune_schema_to_query("SELECT * FROM `users`", mysql);
  ASSERT_TRUE(quoted) << quoted.error();
  EXPECT_EQ(quoted->relevant_tables, Names{"users"});
}
