// The schema index: which documents make which tables, and how a written table name finds
// its table.
#include <gtest/gtest.h>

#include "engine/lineage/schema_index.hpp"
#include "support.hpp"

namespace {

using namespace lineage_test;
using Tables = std::map<std::string, std::vector<std::string>>;

// Copying into a std::map makes the comparison ignore the order in which the index lists its
// tables. The order of columns inside a table still counts.
Tables index_of(const char* document) {
  auto idx = lin::SchemaIndex::from_document(nlohmann::json::parse(document));
  return Tables(idx.tables().begin(), idx.tables().end());
}

TEST(LineageSchemaIndex, DocumentShapes) {
  struct Case {
    const char* document;
    Tables tables;
  };
  // Columns written as object members come out in key order, because nlohmann::json sorts object
  // keys: id and amount give amount, id. Columns in a "columns" array keep the order of the array,
  // so id and amt stay as written. In the last case two paths spell a.b.c, and the columns found
  // under "a.b" stand although "a" sorts before it.
  const Case cases[] = {
      {R"({"orders": {"id": "int", "amount": "decimal"}})", {{"orders", {"amount", "id"}}}},
      {R"({"db": {"sales": {"orders": {"id": "int"}}}})", {{"db.sales.orders", {"id"}}}},
      {R"({"db": {"sales": {"orders": {"columns": [{"name": "id"}, {"name": "amt"}]}}}})",
       {{"db.sales.orders", {"id", "amt"}}}},
      {R"({"orders": {"columns": [{"name": "id", "type": "int"}, "note", {"type": "int"}], "primary_key": ["id"]}})",
       {{"orders", {"id"}}}},
      // A member that is no table-level key makes it a plain object, whose one text is "owner".
      {R"({"orders": {"columns": [{"name": "id"}], "owner": "ops"}})", {{"orders", {"owner"}}}},
      {R"({"orders": {"columns": []}})", {}},
      {R"({"orders": {"id": "int", "audit": {"by": "text"}}})", {{"orders.audit", {"by"}}}},
      {R"({"orders": {"id": 1}})", {}},
      {R"({"orders": "id"})", {}},
      {R"({"a.b": {"c": {"x": "int"}}, "a": {"b": {"c": {"y": "int"}}}})", {{"a.b.c", {"x"}}}},
  };
  for (const Case& c : cases) EXPECT_EQ(index_of(c.document), c.tables) << c.document;
}

TEST(LineageSchemaIndex, TableNames) {
  auto idx = lin::SchemaIndex::from_document(
      tables({{"orders", "id"}, {"sch.orders", "id"}, {"My Table", "x"}, {"Sales.Orders", "k"}}));
  struct Case {
    const char* name;
    const char* key;  // nullptr: none
  };
  // The result is the key in the schema's own spelling, so `my table` finds My Table. A qualified
  // name without an exact key falls back to its last part: db.sch2.orders gives orders, not
  // sch.orders. A prefix such as order finds nothing.
  const Case cases[] = {
      {"ORDERS", "orders"},       {"\"orders\"", "orders"},  {"[orders]", "orders"},
      {"db.sch2.orders", "orders"}, {"sch.orders", "sch.orders"}, {"\"sch\".\"orders\"", "sch.orders"},
      {"`my table`", "My Table"}, {"x.\"Sales.Orders\"", "orders"} /* the last dot, quoted or not */, {"sales.orders", "Sales.Orders"},
      {"order", nullptr},         {"", nullptr},
  };
  for (const Case& c : cases) {
    const std::string* got = idx.resolve(c.name);
    // A null key has to be split off first, since comparing a std::string with a null char pointer
    // is undefined.
    if (!c.key)
      EXPECT_EQ(got, nullptr) << c.name;
    else
      EXPECT_TRUE(got && *got == c.key) << c.name << " -> " << (got ? *got : "none");
  }
}

TEST(LineageSchemaIndex, Columns) {
  // Table b spells the column ID and table a spells it id, so the lookups below have to fold case
  // on both the table and the column side.
  auto idx = lin::SchemaIndex::from_document(tables({{"a", "id x"}, {"b", "ID"}, {"c", "name Ärger"}}));
  EXPECT_TRUE(idx.has_column("A", "ID"));
  EXPECT_TRUE(idx.has_column("c", "ärger"));  // Unicode case
  EXPECT_FALSE(idx.has_column("a", "name"));
  EXPECT_FALSE(idx.has_column("zz", "id"));
  EXPECT_EQ(idx.tables_with_column("Id"), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(idx.tables_with_column("none").empty());
  // The dot has to be in a table's key: a, b and c have none, while s.t below does.
  EXPECT_FALSE(idx.has_dotted_key());
  EXPECT_TRUE(lin::SchemaIndex::from_document(tables({{"s.t", "a"}})).has_dotted_key());
}

}  // namespace
