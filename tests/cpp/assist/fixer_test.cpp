// The auto-fix engine over a validator that answers from a table, then over the real one.
#include <gtest/gtest.h>

#include "engine/assist/fixer.hpp"
#include "engine/common/json_writer.hpp"
#include "engine/schema/model.hpp"
#include "fake_validator.hpp"

namespace quorlane::assist::fixer {
namespace {

using namespace quorlane::testing;

struct FixRun {
  FakeValidator fake;
  TableSet tables;
  std::size_t validations = 0;
  FixResult operator()(std::string_view sql, FixConfig config = {}) {
    ValidationMemo memo([this](std::string_view text) { return fake(text); });
    FixResult r = fix_sql(sql, config, FixServices{&memo, [this](std::string_view) { return tables; }});
    validations = memo.runs();
    return r;
  }
};

nlohmann::json without_time(const FixResult& r) {
  nlohmann::json j = record::to_json(r);
  j.erase("fix_time_ms");
  return j;
}

TEST(Fixer, ValidInput) {
  FixRun run;
  const FixResult r = run("SELECT 1");
  EXPECT_EQ(r.iterations, 1u);
  EXPECT_FALSE(r.fixed);
  EXPECT_TRUE(r.post_fix_valid);
  EXPECT_TRUE(r.fixes_applied.empty());
  EXPECT_TRUE(r.unfixable_errors.empty());
  EXPECT_EQ(r.fixed_sql, r.original_sql);
}

TEST(Fixer, ZeroIterationsOnlyRevalidates) {
  FixRun run;
  run.fake.errors["SELECT * FROM ordrs"] = {table_error("ordrs", {did_you_mean("orders", 0.95)})};
  const FixResult r = run("SELECT * FROM ordrs", {0.8, 0, true});
  EXPECT_EQ(r.iterations, 0u);
  EXPECT_FALSE(r.fixed);
  EXPECT_FALSE(r.post_fix_valid);
  ASSERT_EQ(r.unfixable_errors.size(), 1u);
  EXPECT_EQ(r.unfixable_errors[0].reason, "Still present after 0 fix iterations");
  EXPECT_EQ(r.fixed_sql, "SELECT * FROM ordrs");
}

TEST(Fixer, RepairsAndConfirms) {
  FixRun run;
  run.fake.errors["SELECT * FROM ordrs"] = {table_error("ordrs", {did_you_mean("orderz", 0.85), did_you_mean("orders", 0.9)})};
  const FixResult r = run("SELECT * FROM ordrs");
  EXPECT_EQ(r.fixed_sql, "SELECT * FROM orders");
  EXPECT_TRUE(r.fixed);
  EXPECT_TRUE(r.post_fix_valid);
  EXPECT_EQ(r.iterations, 2u);
  ASSERT_EQ(r.fixes_applied.size(), 1u);
  EXPECT_EQ(r.fixes_applied[0].explanation, "Replace table 'ordrs' with 'orders'");

  // With one iteration the revalidation confirms the rewrite.
  const FixResult once = run("SELECT * FROM ordrs", {0.8, 1, true});
  EXPECT_TRUE(once.fixed);
  EXPECT_TRUE(once.post_fix_valid);
  EXPECT_EQ(once.iterations, 1u);
  // Without revalidation nothing confirms it, but a fix was found.
  const FixResult blind = run("SELECT * FROM ordrs", {0.7, 1, false});
  EXPECT_TRUE(blind.fixed);
  EXPECT_FALSE(blind.post_fix_valid);
  EXPECT_TRUE(blind.unfixable_errors.empty());
}

TEST(Fixer, UnfixableIterationEndsTheCall) {
  FixRun run;
  run.fake.errors["SELECT * FROM ordrs"] = {table_error("ordrs", {did_you_mean("orders", 0.9)})};
  run.fake.errors["SELECT * FROM orders"] = {other_error("something else")};
  const FixResult r = run("SELECT * FROM ordrs");
  // The text it hands back is mended, though not yet valid.
  EXPECT_TRUE(r.fixed);
  EXPECT_FALSE(r.post_fix_valid);
  EXPECT_EQ(r.fixed_sql, "SELECT * FROM orders");
  EXPECT_EQ(r.fixes_applied.size(), 1u);
  ASSERT_EQ(r.unfixable_errors.size(), 1u);
  EXPECT_EQ(r.unfixable_errors[0].reason, "No automatic fix available for E099");
  EXPECT_EQ(r.iterations, 2u);
}

TEST(Fixer, StalledRewriteStopsWhateverTheLimit) {
  FixRun run;
  // The suggestion names a table the text does not spell that way: the rewriter has no place
  // for it, and every further iteration would find the same fix again.
  run.fake.errors["SELECT * FROM t"] = {table_error("ordrs", {did_you_mean("orders", 0.9)})};
  const FixResult huge = run("SELECT * FROM t", {0.8, std::uint64_t{1000000000000000000}, true});
  EXPECT_EQ(run.validations, 1u);
  const FixResult five = run("SELECT * FROM t", {0.8, 5, true});
  EXPECT_EQ(without_time(huge), without_time(five));
  EXPECT_EQ(huge.iterations, 1u);
  // A fix that found no place in the text was not applied: it is not listed as one.
  EXPECT_TRUE(huge.fixes_applied.empty());
  EXPECT_FALSE(huge.fixed);
  ASSERT_EQ(huge.unfixable_errors.size(), 1u);
  EXPECT_EQ(huge.unfixable_errors[0].reason, "Still present after 1 fix iterations");
}

TEST(Fixer, CycleBetweenTextsStops) {
  FixRun run;
  run.fake.errors["SELECT a FROM t"] = {column_error(std::nullopt, "a", {did_you_mean("t.b", 0.9)})};
  run.fake.errors["SELECT b FROM t"] = {column_error(std::nullopt, "b", {did_you_mean("t.a", 0.9)})};
  run.tables = {"t"};
  const FixResult r = run("SELECT a FROM t", {0.8, std::uint64_t{1} << 62, true});
  EXPECT_EQ(r.iterations, 2u);
  EXPECT_EQ(r.fixed_sql, "SELECT a FROM t");
  EXPECT_FALSE(r.fixed);
}

TEST(FindFix, Rules) {
  const FixConfig fix{0.8, 5, true}, loop{0.7, 1, false};
  const TableSet orders = {"orders"};
  // 0.79 is below the threshold of fix and above the loop's.
  const auto low = table_error("ordrs", {did_you_mean("orders", 0.79)});
  EXPECT_FALSE(find_fix(low, {}, fix));
  ASSERT_TRUE(find_fix(low, {}, loop));

  // A column suggestion counts only for a referenced table, and only qualified.
  const auto col = column_error(std::nullopt, "custid", {did_you_mean("orders.customer_id", 0.9), did_you_mean("customer_id", 0.99)});
  EXPECT_FALSE(find_fix(col, {}, fix));
  EXPECT_FALSE(find_fix(col, {"customers"}, fix));
  const auto f = find_fix(col, orders, fix);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->original, "custid");
  EXPECT_EQ(f->replacement, "customer_id");
  EXPECT_EQ(f->explanation, "Replace column 'custid' with 'customer_id'");

  // A qualified error replaces the qualified text and drops the location.
  auto qual = column_error("t", "nme", {did_you_mean("t.name", 0.9)});
  qual.location = validate::SourceLocation{1, 8};
  const auto q = find_fix(qual, {"t"}, fix);
  ASSERT_TRUE(q);
  EXPECT_EQ(q->original, "t.nme");
  EXPECT_EQ(q->replacement, "t.name");
  EXPECT_EQ(q->explanation, "Replace column 't.nme' with 't.name'");
  EXPECT_FALSE(q->location);

  // Equal best suggestions that write different text are no fix; nor is a bare name that two
  // referenced tables hold equally well, which written bare is ambiguous. One of them alone is.
  EXPECT_FALSE(find_fix(table_error("ordrs", {did_you_mean("orders", 0.9), did_you_mean("ordes", 0.9)}), {}, fix));
  const auto two = column_error(std::nullopt, "nme", {did_you_mean("a.name", 0.9), did_you_mean("b.name", 0.9)});
  EXPECT_FALSE(find_fix(two, {"a", "b"}, fix));
  EXPECT_NE(unfixable_reason(two, {}).find("the candidates tie (a.name, b.name)"), std::string::npos);
  EXPECT_EQ(find_fix(two, {"a"}, fix)->replacement, "name");
  EXPECT_FALSE(find_fix(column_error(std::nullopt, "nme", {did_you_mean("a.name", 0.9), did_you_mean("a.nome", 0.9)}),
                        {"a"}, fix));

  // Ambiguity: the only qualification, or among equal ones the FROM item the select list reads.
  const auto amb = ambiguous_error("id", {did_you_mean("b.id", 0.9), qualification("a.id"), qualification("c.id")});
  EXPECT_FALSE(find_fix(amb, {}, fix));
  EXPECT_EQ(find_fix(amb, {}, fix, QueryNames{{"c"}, {"id"}, {}})->replacement, "c.id");
  EXPECT_FALSE(find_fix(amb, {}, fix, QueryNames{{"a", "c"}, {"id"}, {}}));
  // The name stands in a condition or a sort key too: what the list reads tells nothing there.
  EXPECT_FALSE(find_fix(amb, {}, fix, QueryNames{{"c"}, {}, {}}));
  // A FROM item's bare name is its whole row: no column is meant by it, however alike.
  const auto row = column_error(std::nullopt, "orders", {did_you_mean("orders.order_date", 0.87)});
  EXPECT_TRUE(find_fix(row, orders, fix));
  EXPECT_FALSE(find_fix(row, orders, fix, QueryNames{{}, {}, {"orders"}}));
  EXPECT_NE(unfixable_reason(row, QueryNames{{}, {}, {"orders"}}).find("names a FROM item"), std::string::npos);
  EXPECT_EQ(find_fix(ambiguous_error("id", {qualification("a.id")}), {}, fix)->replacement, "a.id");
  const auto amb2 = ambiguous_error("id", {did_you_mean("idx", 0.95), did_you_mean("b.id", 0.9)});
  const auto a2 = find_fix(amb2, {}, fix);
  ASSERT_TRUE(a2);
  EXPECT_EQ(a2->replacement, "b.id");
  EXPECT_EQ(a2->action, FixAction::QualifyColumn);
  EXPECT_EQ(a2->explanation, "Qualify ambiguous column 'id' as 'b.id'");

  EXPECT_FALSE(find_fix(other_error("x"), orders, fix));
}

// A repair must keep what the name meant: slips of letters, letters left out, words added to a
// word the user wrote; never a near name that drops or swaps a word of it.
TEST(FindFix, OnlyAMisspellingIsRepaired) {
  struct Case {
    const char* typed;
    const char* candidate;
    bool misspelt;
  };
  const Case cases[] = {
      {"emial", "email", true},         {"stauts", "status", true},        {"custmer_id", "customer_id", true},
      {"counrty", "country", true},     {"d_yaer", "d_year", true},        {"signupdate", "signup_date", true},
      {"orderid", "order_id", true},    {"ids", "id", true},               {"creaed_at", "created_at", true},
      {"created", "created_at", true},  {"price", "unit_price", true},     {"custid", "customer_id", true},
      {"qty", "quantity", true},        {"Oders", "orders", true},         {"EMAIL", "email", true},
      {"amout_total", "amount", false}, {"total_price", "total", false},   {"ship_date", "order_date", false},
      {"statuscode", "status", false},  {"price", "prize", true},          {"name", "game", true},
      {"user_name", "username", true},  {"net_amount", "amount", false},   {"unit_price", "price", false},
      {"order_total", "order_id", false}, {"start_date", "end_date", false}, {"idd", "id", true},
  };
  for (const Case& c : cases) EXPECT_EQ(reads_as_misspelling(c.typed, c.candidate), c.misspelt) << c.typed << " -> " << c.candidate;

  const FixConfig fix{0.8, 5, true};
  const auto near = column_error(std::nullopt, "amout_total", {did_you_mean("orders.amount", 0.86)});
  EXPECT_FALSE(find_fix(near, {"orders"}, fix));
  EXPECT_NE(unfixable_reason(near).find("'orders.amount' is the nearest name, but not a misspelling of 'amout_total'"),
            std::string::npos);
  EXPECT_FALSE(find_fix(table_error("order_lines", {did_you_mean("orders", 0.9)}), {}, fix));
  EXPECT_TRUE(find_fix(table_error("ordrs", {did_you_mean("orders", 0.9)}), {}, fix));
}

TEST(FindFix, ReferencedTablesIgnoreCase) {
  const TableSet tables = referenced_tables("SELECT custid FROM Orders", SqlDialect::Generic);
  EXPECT_TRUE(accept_qualified_candidate(tables, did_you_mean("orders.customer_id", 0.9), 0.8));
  EXPECT_TRUE(accept_qualified_candidate(tables, did_you_mean("ORDERS.customer_id", 0.9), 0.8));
  EXPECT_FALSE(accept_qualified_candidate(tables, qualification("orders.customer_id"), 0.8));
  EXPECT_TRUE(referenced_tables("SELECT (((", SqlDialect::Generic).empty());
  // Nested queries count; names of WITH queries do not.
  EXPECT_EQ(referenced_tables("WITH w AS (SELECT * FROM Orders) SELECT * FROM w JOIN (SELECT id FROM customers) c ON true "
                              "WHERE EXISTS (SELECT 1 FROM items)",
                              SqlDialect::Postgres),
            (TableSet{"orders", "customers", "items"}));
}

schema::SchemaDefinition shop() {
  auto s = schema::from_yaml_str(R"(
tables:
  orders:
    columns:
      - {name: id, type: INTEGER}
      - {name: customer_id, type: INTEGER}
      - {name: amount, type: DECIMAL}
  customers:
    columns:
      - {name: id, type: INTEGER}
      - {name: name, type: TEXT}
)");
  EXPECT_TRUE(s.has_value());
  return *s;
}

TEST(Fixer, RealValidator) {
  const auto schema = shop();
  struct Row {
    std::string sql, want;
    bool fixed;
  };
  const std::vector<Row> rows = {
      {"SELECT id FROM ordrs", "SELECT id FROM orders", true},
      {"SELECT o.amont FROM orders o", "SELECT o.amount FROM orders o", true},
      {"SELECT amont FROM Orders", "SELECT amount FROM Orders", true},
      // Which id is meant: the one of the table the rest of the list reads, else nobody knows.
      {"SELECT id, customers.name FROM orders JOIN customers ON customer_id = customers.id",
       "SELECT customers.id, customers.name FROM orders JOIN customers ON customer_id = customers.id", true},
      {"SELECT id FROM orders JOIN customers ON customer_id = customers.id",
       "SELECT id FROM orders JOIN customers ON customer_id = customers.id", false},
      {"SELECT zzzzzz FROM orders", "SELECT zzzzzz FROM orders", false},
  };
  for (const Row& row : rows) {
    const FixResult r = fix_sql(row.sql, schema, FixConfig{});
    EXPECT_EQ(r.fixed_sql, row.want) << row.sql;
    EXPECT_EQ(r.fixed, row.fixed) << row.sql;
    EXPECT_EQ(r.post_fix_valid, row.fixed) << row.sql;
  }
}

}  // namespace
}  // namespace quorlane::assist::fixer
