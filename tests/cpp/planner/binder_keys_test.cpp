// Join keys taken out of ON: an equality between a side and the other is a key (swapped to
// left = right); everything else stays in the join's filter, in order.
#include <gtest/gtest.h>

#include "binder_helpers.hpp"

namespace quorlane::planner::testing {
namespace {

// The first join of a plan, its inputs searched before the subqueries of its expressions.
const plan::Join* first_join(const PlanPtr& p) {
  if (const auto* j = p->as<plan::Join>()) return j;
  for (const PlanPtr& in : p->inputs())
    if (const plan::Join* j = first_join(in)) return j;
  for (const ExprPtr& e : p->expressions())
    for (const PlanPtr& sub : subquery_plans(*e))
      if (const plan::Join* j = first_join(sub)) return j;
  return nullptr;
}

std::string join_line(std::string_view sql) {
  auto p = plan_sql(sql);
  if (!p) return "error: " + p.error().to_string();
  const plan::Join* j = first_join(*p);
  if (!j) return "no join";
  std::string out(join_type_word(j->join_type));
  out += " Join:";
  for (std::size_t i = 0; i < j->on.size(); ++i) out += (i ? ", " : " ") + display(*j->on[i].first) + " = " + display(*j->on[i].second);
  if (j->filter) out += " Filter: " + display(*j->filter);
  if (j->constraint == JoinConstraint::Using) out += " (USING)";
  return out;
}

struct KeyRow {
  const char* join;  // what follows "FROM orders o "
  const char* keys;
};

const KeyRow kKeys[] = {
    {"JOIN items i ON o.id = i.order_id", "Inner Join: o.id = i.order_id"},
    {"JOIN items i ON i.order_id = o.id", "Inner Join: o.id = i.order_id"},
    {"JOIN items i ON o.id = i.order_id AND o.customer_id = i.product_id",
     "Inner Join: o.id = i.order_id, o.customer_id = i.product_id"},
    {"JOIN items i ON i.order_id = o.id AND i.qty > 1 AND o.id = i.id",
     "Inner Join: o.id = i.order_id, o.id = i.id Filter: CAST(i.qty AS Int64) > Int64(1)"},
    {"JOIN items i ON o.status = 'paid'", "Inner Join: Filter: o.status = Utf8(\"paid\")"},
    {"JOIN items i ON o.id = 5", "Inner Join: Filter: CAST(o.id AS Int64) = Int64(5)"},
    {"JOIN items i ON 1 = 1", "Inner Join: Filter: Int64(1) = Int64(1)"},
    {"JOIN items i ON o.id = o.customer_id AND i.id = i.order_id",
     "Inner Join: Filter: o.id = o.customer_id AND i.id = i.order_id"},
    {"JOIN items i ON o.id = i.order_id OR o.id = i.product_id",
     "Inner Join: Filter: o.id = i.order_id OR o.id = i.product_id"},
    {"JOIN items i ON NOT o.id = i.order_id", "Inner Join: Filter: NOT (o.id = i.order_id)"},
    {"JOIN items i ON o.id + 1 = i.order_id", "Inner Join: CAST(o.id AS Int64) + Int64(1) = CAST(i.order_id AS Int64)"},
    {"JOIN items i ON o.id = i.order_id + i.product_id", "Inner Join: o.id = i.order_id + i.product_id"},
    {"JOIN items i ON o.id + i.id = 3", "Inner Join: Filter: CAST(o.id + i.id AS Int64) = Int64(3)"},
    {"JOIN items i ON o.amount = i.price", "Inner Join: o.amount = i.price"},
    {"JOIN items i ON o.customer_id = i.price",
     "Inner Join: CAST(o.customer_id AS Decimal128(12, 2)) = CAST(i.price AS Decimal128(12, 2))"},
    {"LEFT JOIN items i ON o.id = i.order_id AND i.qty > 1",
     "Left Join: o.id = i.order_id Filter: CAST(i.qty AS Int64) > Int64(1)"},
    {"RIGHT JOIN items i ON i.order_id = o.id", "Right Join: o.id = i.order_id"},
    {"FULL JOIN items i ON o.id = i.order_id", "Full Join: o.id = i.order_id"},
    {"CROSS JOIN items i", "Inner Join:"},
    {"JOIN items i USING (id)", "Inner Join: o.id = i.id (USING)"},
    {"NATURAL JOIN items i", "Inner Join: o.id = i.id (USING)"},
    {"NATURAL JOIN products p", "Inner Join: o.id = p.id (USING)"},
    {"JOIN customers c USING (id) JOIN items i USING (id)", "Inner Join: o.id = i.id (USING)"},
    // NATURAL keys come in the left side's order, whatever the right side's.
    {"NATURAL JOIN (SELECT customer_id, id FROM orders) x",
     "Inner Join: o.id = x.id, o.customer_id = x.customer_id (USING)"},
    // A join over a USING join is keyed by its merged column: the right side's under RIGHT, the
    // first not NULL under FULL.
    {"RIGHT JOIN customers c USING (id) FULL JOIN items i USING (id)", "Full Join: c.id = i.id (USING)"},
    {"FULL JOIN customers c USING (id) JOIN items i USING (id)", "Inner Join: coalesce(o.id, c.id) = i.id (USING)"},
    {"FULL JOIN (SELECT customer_id, id FROM orders) x USING (id, customer_id) "
     "JOIN (SELECT customer_id, id FROM orders) y USING (customer_id, id)",
     "Inner Join: coalesce(o.customer_id, x.customer_id) = y.customer_id, coalesce(o.id, x.id) = y.id (USING)"},
};

TEST(BinderKeys, EqualitiesBetweenTheSidesAreKeys) {
  for (const KeyRow& row : kKeys) {
    const std::string sql = std::string("SELECT o.id FROM orders o ") + row.join;
    EXPECT_EQ(join_line(sql), row.keys) << sql;
  }
}

TEST(BinderKeys, OuterReferencesStayInTheFilter) {
  EXPECT_EQ(join_line("SELECT name FROM customers c WHERE EXISTS (SELECT 1 FROM orders o JOIN items i "
                      "ON i.order_id = o.id AND o.customer_id = c.id)"),
            "Inner Join: o.id = i.order_id Filter: o.customer_id = outer_ref(c.id)");
}

TEST(BinderKeys, UsingJoinsOfAChainShareOneName) {
  // id is one column of the three tables: neither ambiguous nor shown thrice.
  const char* from = " FROM orders o JOIN customers c USING (id) JOIN items i USING (id)";
  EXPECT_EQ(ok(plan_sql(std::string("SELECT id") + from))->schema().at(0).flat_name(), "o.id");
  const PlanPtr star = ok(plan_sql(std::string("SELECT *") + from));
  std::size_t ids = 0;
  for (const QualifiedField& f : star->schema().fields()) ids += f.field.name() == "id";
  EXPECT_EQ(ids, 1u);
  EXPECT_EQ(star->schema().at(0).flat_name(), "o.id");
  // A qualified wildcard shows its table's own column.
  EXPECT_EQ(ok(plan_sql(std::string("SELECT i.*") + from))->schema().at(0).flat_name(), "i.id");
  // A third id joined by ON is no member: the name is ambiguous again.
  EXPECT_EQ(err(plan_sql(std::string("SELECT id") + from + " JOIN products p ON p.id = o.id")),
            "Schema error: Ambiguous reference to unqualified field id");
  // A semi join leaves its right side's member out of its output; the others still share the name.
  EXPECT_EQ(ok(plan_sql("SELECT id FROM orders o JOIN customers c USING (id) SEMI JOIN items i USING (id)"))
                ->schema().at(0).flat_name(),
            "o.id");
}

}  // namespace
}  // namespace quorlane::planner::testing
