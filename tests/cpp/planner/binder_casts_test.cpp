// Where the binder puts its coercion casts: on the narrower number, on the text meeting a number,
// date or boolean, on every member that must agree; never on the untyped NULL, and an explicit
// CAST always stays.
#include <gtest/gtest.h>

#include "binder_helpers.hpp"

namespace quorlane::planner::testing {
namespace {

// The text of the expression a query computes: its WHERE predicate, or its one item.
std::string computed(std::string_view sql) {
  auto p = plan_sql(sql);
  if (!p) return "error: " + p.error().to_string();
  PlanPtr at = *p;
  while (!at->inputs().empty()) {
    if (const auto* f = at->as<plan::Filter>()) return display(*f->predicate);
    if (at->is<plan::Projection>() && !at->inputs().front()->is<plan::Filter>() &&
        !at->inputs().front()->is<plan::Aggregate>())
      return display(*at->as<plan::Projection>()->exprs.front());
    at = at->inputs().front();
  }
  return "nothing computed";
}

struct CastRow {
  const char* sql;
  const char* text;
};

const CastRow kCasts[] = {
    // Comparisons: the narrower number widens, column or literal alike.
    {"SELECT 1 FROM orders WHERE id = 5", "CAST(orders.id AS Int64) = Int64(5)"},
    {"SELECT 1 FROM products WHERE weight = id", "products.weight = CAST(products.id AS Float64)"},
    {"SELECT 1 FROM items WHERE qty = id", "items.qty = items.id"},
    {"SELECT 1 FROM orders WHERE amount > 5",
     "CAST(orders.amount AS Decimal128(21, 2)) > CAST(Int64(5) AS Decimal128(21, 2))"},
    // The untyped NULL takes any type as it is.
    {"SELECT 1 FROM orders WHERE id = NULL", "orders.id = NULL"},
    {"SELECT 1 FROM orders WHERE id IN (1, '2', NULL)",
     "CAST(orders.id AS Int64) IN ([Int64(1), CAST(Utf8(\"2\") AS Int64), NULL])"},
    // A text side becomes the number, date or boolean it meets.
    {"SELECT 1 FROM orders WHERE id = '5'", "orders.id = CAST(Utf8(\"5\") AS Int32)"},
    {"SELECT 1 FROM orders WHERE status = 5", "CAST(orders.status AS Int64) = Int64(5)"},
    {"SELECT 1 FROM customers WHERE signup_date < '2024-01-01'",
     "customers.signup_date < CAST(Utf8(\"2024-01-01\") AS Date32)"},
    {"SELECT 1 FROM products WHERE active = 'true'", "products.active = CAST(Utf8(\"true\") AS Boolean)"},
    // Typed literals are casts of their text, and a date meeting a timestamp becomes one.
    {"SELECT 1 FROM orders WHERE ordered_at > DATE '2024-01-01'",
     "orders.ordered_at > CAST(CAST(Utf8(\"2024-01-01\") AS Date32) AS Timestamp(Microsecond, None))"},
    // Members that must agree take their common type.
    {"SELECT 1 FROM orders WHERE amount BETWEEN 1 AND 10.5",
     "CAST(orders.amount AS Decimal128(21, 2)) BETWEEN CAST(Int64(1) AS Decimal128(21, 2)) AND "
     "CAST(Decimal128(10.5, 3, 1) AS Decimal128(21, 2))"},
    {"SELECT CASE WHEN id > 1 THEN amount ELSE 0 END FROM orders",
     "CASE WHEN CAST(orders.id AS Int64) > Int64(1) THEN CAST(orders.amount AS Decimal128(21, 2)) ELSE "
     "CAST(Int64(0) AS Decimal128(21, 2)) END"},
    {"SELECT CASE WHEN id > 1 THEN amount END FROM orders",
     "CASE WHEN CAST(orders.id AS Int64) > Int64(1) THEN orders.amount END"},
    {"SELECT CASE status WHEN 'a' THEN 1 WHEN 'b' THEN NULL END FROM orders",
     "CASE orders.status WHEN Utf8(\"a\") THEN Int64(1) WHEN Utf8(\"b\") THEN NULL END"},
    {"SELECT coalesce(amount, 0) FROM orders",
     "coalesce(CAST(orders.amount AS Decimal128(21, 2)), CAST(Int64(0) AS Decimal128(21, 2)))"},
    // Arithmetic and concatenation.
    {"SELECT amount * 2 FROM orders", "orders.amount * CAST(Int64(2) AS Decimal128(19, 0))"},
    {"SELECT qty + 1 FROM items", "CAST(items.qty AS Int64) + Int64(1)"},
    {"SELECT name || id FROM customers", "customers.name || CAST(customers.id AS Utf8)"},
    // An explicit cast stays, even to the type the value has.
    {"SELECT CAST(id AS INT) FROM orders", "CAST(orders.id AS Int32)"},
    {"SELECT id::BIGINT FROM orders", "CAST(orders.id AS Int64)"},
    {"SELECT TRY_CAST(status AS INT) FROM orders", "TRY_CAST(orders.status AS Int32)"},
    // A parameter takes the type of what it meets.
    {"SELECT 1 FROM orders WHERE id = $1", "orders.id = $1"},
    // A function's signature converts its arguments.
    {"SELECT round(weight, 2) FROM products", "round(products.weight, CAST(Int64(2) AS Float64))"},
};

TEST(BinderCasts, CastsWhereTheTypesDiffer) {
  for (const CastRow& row : kCasts) EXPECT_EQ(computed(row.sql), row.text) << row.sql;
}

TEST(BinderCasts, AParameterTakesTheOtherSidesType) {
  const PlanPtr p = ok(plan_sql("SELECT 1 FROM orders WHERE id = $1"));
  const auto* f = p->inputs().front()->as<plan::Filter>();
  ASSERT_TRUE(f);
  const auto* ph = f->predicate->as<BinaryExpr>()->right->as<Placeholder>();
  ASSERT_TRUE(ph);
  ASSERT_TRUE(ph->type);
  EXPECT_EQ(ph->type->debug(), "Int32");
}

TEST(BinderCasts, AnInSubqueryColumnIsCastInItsPlan) {
  EXPECT_EQ(plan_text("SELECT id FROM orders WHERE id IN (SELECT amount FROM orders)"),
            "Projection: orders.id\n"
            "  Filter: CAST(orders.id AS Decimal128(12, 2)) IN (Projection: CAST(orders.amount AS Decimal128(12, 2)) "
            "AS amount (Projection: orders.amount (TableScan: orders)))\n"
            "    Subquery:\n"
            "      Projection: CAST(orders.amount AS Decimal128(12, 2)) AS amount\n"
            "        Projection: orders.amount\n"
            "          TableScan: orders\n"
            "    TableScan: orders\n");
}

}  // namespace
}  // namespace quorlane::planner::testing
