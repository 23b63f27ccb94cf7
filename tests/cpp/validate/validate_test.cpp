// Validation end to end and its parts: classification of planner refusals, suggestions, the
// stub functions, the result record.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/common/json_writer.hpp"
#include "engine/gsp/parser.hpp"
#include "engine/planner/catalog/schema_only.hpp"
#include "engine/planner/types/error.hpp"
#include "engine/schema/model.hpp"
#include "engine/validate/classify.hpp"
#include "engine/validate/stubs.hpp"
#include "engine/validate/misspelt.hpp"
#include "engine/validate/validator.hpp"

namespace v = quorlane::validate;
namespace p = quorlane::planner;
namespace s = quorlane::schema;

namespace {

// A parse failure is recorded but does not stop the test: the caller then gets an empty
// definition, so the checks that follow fail on unknown tables instead of reading a value that is
// not there.
s::SchemaDefinition load(const std::string& yaml) {
  auto doc = s::from_yaml_str(yaml);
  EXPECT_TRUE(doc) << doc.error().message;
  return doc ? *doc : s::SchemaDefinition{};
}

// The document is parsed once, on the first call, and then shared by the tests, so it is handed
// out const; a test that edits a schema loads or copies its own. Both tables have an id, which the
// ambiguity tests need, while amount and status belong to orders alone and name and city to
// customers alone.
const s::SchemaDefinition& shop() {
  static const s::SchemaDefinition doc = load(R"(tables:
  orders:
    columns:
      - {name: id, type: INT}
      - {name: customer_id, type: INT}
      - {name: amount, type: DECIMAL(10,2)}
      - {name: status, type: VARCHAR}
  customers:
    columns:
      - {name: id, type: INT}
      - {name: name, type: VARCHAR}
      - {name: city, type: VARCHAR}
)");
  return doc;
}

nlohmann::json json_of(const v::ValidationResult& r) { return quorlane::record::to_json(r); }

}  // namespace

TEST(ValidateEntry, VerdictsCodesAndMessages) {
  struct Case {
    const char* sql;
    const char* code;  // nullptr: valid
    // The message must start with this text. Rows with a fixed wording give the whole message;
    // syntax and planning refusals give just the lead-in, because the rest comes from the parser
    // or planner.
    const char* message_prefix;
  } cases[] = {
      {"SELECT id, amount FROM orders WHERE status = 'x'", nullptr, ""},
      {"SELECT o.id, c.name FROM orders o JOIN customers c ON o.customer_id = c.id", nullptr, ""},
      {"SELECT status, count(*) FROM orders GROUP BY status HAVING sum(amount) > 1", nullptr, ""},
      {"", "E000", "Empty SQL statement"},
      {"-- only a comment\n", "E000", "Empty SQL statement"},
      {"SELEC id FROM orders", "E000", "Syntax error: "},
      {"SELECT id FROM ordrs", "E001", "Table 'ordrs' not found"},
      {"SELECT idd FROM orders", "E002", "Column 'idd' not found"},
      {"SELECT o.idd FROM orders o", "E002", "Column 'idd' not found in table 'o'"},
      {"SELECT id FROM orders o JOIN customers c ON o.customer_id = c.id", "E004",
       "Ambiguous reference to unqualified field 'id'"},
      {"SELECT status, amount FROM orders GROUP BY status", "E099", "Error during planning: "},
      {"SELECT id FROM orders WHERE sum(amount) > 1", "E099", "Error during planning: "},
      {"SELECT id FROM orders UNION SELECT id, name FROM customers", "E099", "Error during planning: "},
  };
  for (const Case& c : cases) {
    const v::ValidationResult r = v::validate(c.sql, shop());
    SCOPED_TRACE(c.sql);
    // Checked before the verdict is looked at, so neither an accepted nor a refused statement may
    // carry a warning.
    EXPECT_TRUE(r.warnings.empty());
    if (!c.code) {
      EXPECT_TRUE(r.valid) << (r.errors.empty() ? "" : r.errors[0].message);
      continue;
    }
    // ASSERT rather than EXPECT, because the lines below read errors[0]; a failure here leaves the
    // whole test, so later rows are not run.
    ASSERT_FALSE(r.valid);
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(v::error_code_name(r.errors[0].code), c.code);
    // rfind with start position 0 can match at position 0 alone, so this is a starts-with test
    // that does not scan the rest of the message.
    EXPECT_EQ(r.errors[0].message.rfind(c.message_prefix, 0), 0u) << r.errors[0].message;
    // A refused statement reports the metadata of a default-constructed result, even where the
    // text parsed and named real tables. Comparing the JSON covers all the serialised metadata
    // fields at once.
    EXPECT_EQ(json_of(r)["metadata"], json_of(v::ValidationResult{})["metadata"]);
  }
}

TEST(ValidateEntry, SuggestionsAndSerialisedForm) {
  const nlohmann::json t = json_of(v::validate("SELECT id FROM ordrs", shop()));
  const nlohmann::json& e = t["errors"][0];
  EXPECT_EQ(e["kind"], (nlohmann::json{{"type", "TableNotFound"}, {"table", "ordrs"}}));
  // The location key is present and null, even though the misspelt table has a definite place in
  // the text.
  EXPECT_TRUE(e["location"].is_null());
  ASSERT_FALSE(e["suggestions"].empty());
  EXPECT_EQ(e["suggestions"][0]["kind"], (nlohmann::json{{"type", "DidYouMean"}, {"name", "orders"}}));
  EXPECT_EQ(e["suggestions"][0]["message"], "Did you mean \"orders\"?");

  const nlohmann::json c = json_of(v::validate("SELECT amout FROM orders", shop()));
  EXPECT_EQ(c["errors"][0]["kind"],
            (nlohmann::json{{"type", "ColumnNotFound"}, {"table", nullptr}, {"column", "amout"}}));
  // The suggestion is qualified with its table, orders.amount for amout, although the error's own
  // table is null because the query wrote the column without a qualifier.
  EXPECT_EQ(c["errors"][0]["suggestions"][0]["kind"]["name"], "orders.amount");

  const nlohmann::json syntax = json_of(v::validate("SELEC 1", shop()));
  EXPECT_EQ(syntax["errors"][0]["kind"], (nlohmann::json{{"type", "SyntaxError"}}));
  // With nothing to suggest, the key still holds an empty array, so a reader of the JSON can loop
  // over it without testing for null.
  EXPECT_EQ(syntax["errors"][0]["suggestions"], nlohmann::json::array());
  EXPECT_EQ(syntax["metadata"]["complexity"], "low");
}

TEST(ValidateEntry, StatementsAndMetadata) {
  // A failing later statement invalidates the whole text; the metadata is then zero.
  v::ValidationResult r = v::validate("SELECT id FROM orders; SELECT id FROM nope", shop());
  // The good first statement adds no error of its own, and the one error is about nope in the
  // second.
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_EQ(r.errors[0].kind.type, v::ErrorKind::Type::TableNotFound);
  EXPECT_TRUE(r.metadata.tables_referenced.empty());

  // Only the first statement's plan is described.
  r = v::validate("SELECT id FROM orders; SELECT c.id FROM customers c JOIN orders o ON o.customer_id = c.id", shop());
  ASSERT_TRUE(r.valid);
  EXPECT_EQ(r.metadata.tables_referenced, std::vector<std::string>{"orders"});
  // The join stands in the second statement, so a count of 1 here would mean that the plans had
  // been added together.
  EXPECT_EQ(r.metadata.join_count, 0u);

  r = v::validate(
      "SELECT c.city, count(*) FROM customers c JOIN orders o ON o.customer_id = c.id "
      "WHERE o.amount > (SELECT avg(amount) FROM orders) GROUP BY c.city",
      shop());
  ASSERT_TRUE(r.valid) << r.errors[0].message;
  EXPECT_EQ(r.metadata.join_count, 1u);
  EXPECT_TRUE(r.metadata.has_aggregation);
  EXPECT_TRUE(r.metadata.has_subquery);
  // orders is read twice, by the join and inside the scalar subquery, and is listed once.
  EXPECT_EQ(r.metadata.tables_referenced, (std::vector<std::string>{"customers", "orders"}));
  EXPECT_EQ(r.metadata.complexity, v::Complexity::High);  // 2 + 1 + 1 + 2
}

TEST(ValidateEntry, AmbiguousColumnsNameTheirCandidates) {
  struct Case {
    const char* sql;
    std::vector<std::string> candidates;
  } cases[] = {
      {"SELECT id FROM orders o JOIN customers c ON o.customer_id = c.id", {"c.id", "o.id"}},
      {"SELECT id FROM orders JOIN customers ON orders.customer_id = customers.id", {"customers.id", "orders.id"}},
      // A table joined to itself: each FROM item is a candidate.
      {"SELECT id FROM orders a JOIN orders b ON a.id = b.id", {"a.id", "b.id"}},
      {"SELECT id FROM orders, orders b", {"b.id", "orders.id"}},
      // A WITH query qualifies when its columns hold the name, or cannot be told.
      {"WITH w AS (SELECT id FROM orders) SELECT id FROM w JOIN customers c ON w.id = c.id", {"c.id", "w.id"}},
      {"WITH w AS (SELECT status FROM orders) SELECT id FROM w, customers c, orders o", {"c.id", "o.id"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    const v::ValidationResult r = v::validate(c.sql, shop());
    ASSERT_EQ(r.errors.size(), 1u);
    ASSERT_EQ(r.errors[0].kind.type, v::ErrorKind::Type::AmbiguousColumn) << r.errors[0].message;
    // Order counts in this comparison. The candidates come sorted by their qualified text, not in
    // FROM order: orders o JOIN customers c gives c.id before o.id. An alias replaces the table
    // name, and an item without one keeps it, as in b.id and orders.id for orders, orders b.
    EXPECT_EQ(r.errors[0].kind.candidates, c.candidates);
    // There is one suggestion for each candidate, so the user can be offered every way to qualify
    // the column.
    EXPECT_EQ(r.errors[0].suggestions.size(), c.candidates.size());
  }
}

TEST(ValidateEntry, SessionDefaultsFollowTheSchemaDocument) {
  const s::SchemaDefinition doc = load("schema_name: Sales\ntables:\n  t:\n    columns:\n      - {name: a, type: INT}\n");
  // The document writes Sales and the session holds sales, so the default schema is lower-cased on
  // the way in; the query on sales.t below relies on that.
  EXPECT_EQ(v::validation_session(doc).config().default_schema, "sales");
  // shop() names neither a database nor a schema, so these two are the fallbacks.
  EXPECT_EQ(v::validation_session(shop()).config().default_catalog, "quorlane-core");
  EXPECT_EQ(v::validation_session(shop()).config().default_schema, "public");
  EXPECT_TRUE(v::validate("SELECT a FROM sales.t", doc).valid);
}

// Sessions are reused across calls: an edit of any part a session is built from must give the
// verdict of the edited document, and going back must give the first verdict again.
TEST(ValidateEntry, ReusedSessionsFollowEveryEditOfTheSchema) {
  // The table is qualified by schema, so the verdict depends on the table's key, its schema field
  // and the document's default schema as well as on its columns. The catalog is not named, which
  // is why naming another default catalog leaves the query valid.
  const char* sql = "SELECT o.total FROM sales.orders o";
  s::SchemaDefinition doc = load(
      "tables:\n  sales.orders:\n    columns:\n      - {name: total, type: INT}\n      - {name: note, type: TEXT}\n");
  struct Edit {
    const char* what;
    // A plain function pointer is enough, since the lambdas below capture nothing.
    void (*apply)(s::SchemaDefinition&);
    bool valid;
  } edits[] = {
      {"as loaded", [](s::SchemaDefinition&) {}, true},
      {"column renamed", [](s::SchemaDefinition& d) { d.tables.edit(d.tables.begin()->first).columns[0].name = "amount"; }, false},
      {"table moved to another schema", [](s::SchemaDefinition& d) { d.tables.edit(d.tables.begin()->first).schema = "ops"; }, false},
      {"table key changed", [](s::SchemaDefinition& d) {
         // A key cannot be changed while its entry is in the map, so the node is taken out,
         // renamed and put back with its table unchanged.
         auto node = d.tables.extract(d.tables.begin());
         node.key() = "ops.orders";
         d.tables.insert(std::move(node));
       }, false},
      {"table dropped", [](s::SchemaDefinition& d) { d.tables.clear(); }, false},
      {"default schema named", [](s::SchemaDefinition& d) {
         // The key loses its sales prefix while schema_name becomes sales, so sales.orders must
         // still resolve, now by way of the default schema.
         auto node = d.tables.extract(d.tables.begin());
         node.key() = "orders";
         d.tables.insert(std::move(node));
         d.schema_name = "sales";
       }, true},
      {"default catalog named", [](s::SchemaDefinition& d) { d.database = "elsewhere"; }, true},
  };
  // This copy is never edited: each round starts from it, so the edits do not pile up.
  const s::SchemaDefinition original = doc;
  for (const Edit& e : edits) {
    s::SchemaDefinition edited = original;
    e.apply(edited);
    EXPECT_EQ(v::validate(sql, edited).valid, e.valid) << e.what;
    // The same object edited in place between two calls.
    doc = original;
    // Validating the restored document first means a session for the unedited content has just
    // been used when the same object is edited below. If reuse went by the object's address, the
    // next call would return this verdict instead of the edited one.
    EXPECT_TRUE(v::validate(sql, doc).valid) << e.what;
    e.apply(doc);
    EXPECT_EQ(v::validate(sql, doc).valid, e.valid) << e.what;
  }
  // A column's type decides a verdict too: a number compared with a date does not plan.
  s::SchemaDefinition typed = load("tables:\n  t:\n    columns:\n      - {name: d, type: DATE}\n");
  const char* typed_sql = "SELECT d + INTERVAL '1' DAY FROM t";
  const bool as_date = v::validate(typed_sql, typed).valid;
  typed.tables.edit(typed.tables.begin()->first).columns[0].type = "BOOLEAN";
  // Just a difference is required, not which of the two types plans. Table and column names stay
  // the same, so a session reused on names alone would give equal verdicts and fail here.
  EXPECT_NE(v::validate(typed_sql, typed).valid, as_date);
}

// More schemas than sessions kept, in turn and from several threads, named by a caller's key or
// not, and two equal documents under two keys: each verdict is its own.
TEST(ValidateEntry, ManySchemasAndThreadsKeepTheirOwnVerdicts) {
  // Document i holds one table ti with one column ci, so a query for one document cannot plan
  // against another's session.
  std::vector<s::SchemaDefinition> docs;
  for (int i = 0; i < 12; ++i)
    docs.push_back(load("tables:\n  t" + std::to_string(i) + ":\n    columns:\n      - {name: c" + std::to_string(i) +
                        ", type: INT}\n"));
  // Keyed rounds name doc j by 1000 + j; the twin of doc j (below) is 2000 + j.
  const auto check = [&](int round, bool keyed) {
    for (int i = 0; i < 12; ++i) {
      // The round shifts the starting document: round 5 visits 5, 6, up to 11, then 0 to 4.
      // Sessions are thus asked for in a different order from one round to the next.
      const int j = (i + round) % 12;
      // Key 0 stands for a call without a key, so the keys in use start well above it.
      const std::uint64_t key = keyed ? 1000u + static_cast<std::uint64_t>(j) : 0u;
      const std::string own = "SELECT c" + std::to_string(j) + " FROM t" + std::to_string(j);
      // This asks the document's own table for its neighbour's column and must be refused; the
      // remainder wraps the last one, so j = 11 gives SELECT c0 FROM t11.
      const std::string other = "SELECT c" + std::to_string((j + 1) % 12) + " FROM t" + std::to_string(j);
      if (!v::validate(own, docs[static_cast<std::size_t>(j)], std::nullopt, key).valid) return false;
      if (v::validate(other, docs[static_cast<std::size_t>(j)], std::nullopt, key).valid) return false;
    }
    return true;
  };
  for (bool keyed : {false, true}) {
    EXPECT_TRUE(check(0, keyed)) << keyed;
    // The second pass starts at document 5, after the first has gone through all twelve, so it
    // also meets schemas whose sessions may have been dropped by then.
    EXPECT_TRUE(check(5, keyed)) << keyed;
  }
  // Keyed and unkeyed calls of one document in turn, and its twin under a key of its own.
  for (int round = 0; round < 3; ++round) {
    // The twin is a fresh copy in each round: equal in content to docs[3], but another object with
    // another key.
    const s::SchemaDefinition twin = docs[3];
    // Rounds 0 and 2 use 1003, the key that check gave this document, and round 1 uses none, so
    // both ways of finding the session alternate.
    EXPECT_TRUE(v::validate("SELECT c3 FROM t3", docs[3], std::nullopt, round == 1 ? 0u : 1003u).valid);
    EXPECT_TRUE(v::validate("SELECT c3 FROM t3", twin, std::nullopt, 2003u).valid);
    EXPECT_FALSE(v::validate("SELECT c4 FROM t3", docs[3], std::nullopt, 1003u).valid);
    EXPECT_FALSE(v::validate("SELECT c3 FROM t4", docs[4], std::nullopt, 1004u).valid);
  }
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  // The thread number is captured by value because the loop changes it while earlier threads run.
  // The rest is captured by reference, which holds because the threads are joined before those
  // locals go away.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      // Thread t runs rounds 3t to 3t + 2, so the four threads begin at twelve different documents
      // between them, and the parity test mixes keyed and unkeyed rounds across threads at the
      // same time.
      for (int round = 0; round < 3; ++round)
        if (!check(t * 3 + round, (t + round) % 2 == 0)) ++failures;
    });
  // Joining comes before the count is read, so all the increments are in it.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
}

// A session handed out is the caller's own: a catalog registered in it reaches no later session.
TEST(ValidateEntry, ASessionsCatalogsAreItsOwn) {
  p::SessionState first = v::validation_session(shop());
  // An empty catalog registered under the default catalog's name takes the place of the one
  // holding the shop tables, so orders disappears from this session.
  first.catalogs().register_catalog("quorlane-core", std::make_shared<p::SchemaOnlyCatalog>(p::SchemaOnlyCatalog::Schemas{}));
  EXPECT_FALSE(first.table(p::TableReference::bare("orders")));
  EXPECT_TRUE(v::validation_session(shop()).table(p::TableReference::bare("orders")));
  EXPECT_TRUE(v::validate("SELECT id FROM orders", shop()).valid);
}

TEST(ValidateEntry, UnknownFunctionsBecomeStubsOfTheirUse) {
  const auto parsed = quorlane::gsp::parse_statements(
      "SELECT my_rank(id) OVER (ORDER BY id), my_fmt(status), my_total(amount) FROM orders GROUP BY status",
      quorlane::gsp::Dialect::Generic);
  ASSERT_TRUE(parsed);
  const auto called = v::collect_called_functions(*parsed->front().as<quorlane::gsp::Query>());
  // my_rank is here because of its OVER clause, and my_total because amount is not grouped. my_fmt
  // reads status alone, the grouping column, so it counts as scalar.
  EXPECT_EQ(called.aggregate, (std::vector<std::string>{"my_rank", "my_total"}));
  EXPECT_EQ(called.scalar, (std::vector<std::string>{"my_fmt"}));
  EXPECT_TRUE(v::validate("SELECT my_fmt(status) FROM orders", shop()).valid);
  // In WHERE no aggregate may stand, whatever the grouping.
  EXPECT_TRUE(v::validate("SELECT status, count(*) FROM orders WHERE my_fn(amount) > 1 GROUP BY status", shop()).valid);
  // amount is not in GROUP BY, so this plans only if my_total is taken as an aggregate; as a
  // scalar it would leave an ungrouped column in the select list.
  EXPECT_TRUE(v::validate("SELECT status, my_total(amount) FROM orders GROUP BY status", shop()).valid);
}

TEST(ValidateEntry, DialectFormsThatPlan) {
  using quorlane::SqlDialect;
  const struct {
    SqlDialect dialect;
    const char* sql;
    bool valid;
  } cases[] = {
      {SqlDialect::TSql, "SELECT COUNT_BIG(*), COUNT_BIG(DISTINCT status) FROM orders", true},
      {SqlDialect::TSql, "SELECT COUNT_BIG(*) OVER (PARTITION BY status) FROM orders", true},
      {SqlDialect::Generic, "SELECT sum(*) FROM orders", false},
      {SqlDialect::Generic, "SELECT my_total(*) FROM orders", false},
      {SqlDialect::Sqlite, "SELECT id FROM orders WHERE status GLOB 'a*' AND NOT status GLOB 'b*'", true},
      {SqlDialect::Sqlite, "SELECT id FROM orders WHERE status MATCH 'x' OR status REGEXP '^a'", true},
      {SqlDialect::Oracle, "SELECT SUBSTR(status FROM 1 FOR 2) FROM orders", true},
      {SqlDialect::MySql, "SELECT id DIV 2, GROUP_CONCAT(status ORDER BY id SEPARATOR '/') FROM orders GROUP BY id DIV 2",
       true},
      {SqlDialect::Generic, "SELECT id FROM orders WHERE my_fn(status) IN (SELECT name FROM customers)", true},
  };
  for (const auto& c : cases) {
    const v::ValidationResult r = v::validate(c.sql, shop(), c.dialect);
    EXPECT_EQ(r.valid, c.valid) << c.sql << (r.errors.empty() ? "" : "\n" + r.errors[0].message);
    if (!c.valid && !r.errors.empty()) {
      // The refused rows must fail in planning, not as syntax: sum(*) and my_total(*) parse, but
      // the wildcard is not accepted there as it is for COUNT_BIG(*).
      EXPECT_EQ(r.errors[0].code, v::ErrorCode::E099) << c.sql;
    }
  }
}

TEST(ValidateEntry, HostileInputGivesAResult) {
  // A parser that recurses once per parenthesis could exhaust the stack at this depth. The
  // expected outcome is one ordinary E000 error, so the nesting has to be refused before planning.
  const std::string deep = std::string(100000, '(') + "1" + std::string(100000, ')');
  v::ValidationResult r = v::validate("SELECT " + deep, shop());
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_EQ(r.errors[0].code, v::ErrorCode::E000);
  std::string big;
  while (big.size() < 1'000'000) big += "SELECT id FROM orders WHERE amount > 1;\n";
  // Each statement is 40 bytes long, so the loop stops at 25,000 of them, all of which have to
  // plan for the text to be valid.
  r = v::validate(big, shop());
  EXPECT_TRUE(r.valid);
}

TEST(Classify, PlannerErrorsByClass) {
  // Turns one planner error into its single validation error. at(0) throws on an empty list, so a
  // mapping that returns nothing fails the test instead of reading past the end.
  const auto one = [&](const p::PlanError& e, const v::FromItemMap& from = {}, const v::WithColumnMap& with = {}) {
    auto out = v::map_planner_error(e, shop(), from, with);
    EXPECT_EQ(out.size(), 1u);
    return out.at(0);
  };
  v::ValidationError e = one(p::PlanError::make(p::Msg::table_not_found, "quorlane-core.public.ordrs"));
  // The planner reports the full path quorlane-core.public.ordrs; the error keeps the last part,
  // which is also what the suggestion is matched on.
  EXPECT_EQ(e.kind.table, "ordrs");
  EXPECT_EQ(e.message, "Table 'ordrs' not found");
  ASSERT_EQ(e.suggestions.size(), 1u);
  EXPECT_EQ(e.suggestions[0].message, "Did you mean \"orders\"?");

  e = one(p::PlanError::field_not_found(p::TableReference::bare("t"), "x", {}));
  EXPECT_EQ(e.message, "Column 'x' not found in table 't'");
  // The qualifier is kept as the query wrote it, although the shop schema has no table t to check
  // it against.
  EXPECT_EQ(e.kind.qualifier, "t");
  e = one(p::PlanError::field_not_found(std::nullopt, "x", {}));
  EXPECT_EQ(e.message, "Column 'x' not found");
  EXPECT_FALSE(e.kind.qualifier);


  // Ambiguity: candidates only from the FROM items whose tables have the column.
  const auto amb = p::PlanError::ambiguous_reference(std::nullopt, "id");
  e = one(amb);
  // Without FROM items there is nothing to qualify with, and the error is still reported, with no
  // candidates.
  EXPECT_TRUE(e.kind.candidates.empty());
  // Each pair goes from a table to the name it bears in FROM; the table is used to look up the
  // columns and the second name to build the candidate.
  e = one(amb, {{"orders", "o"}, {"customers", "c"}});
  EXPECT_EQ(e.kind.candidates, (std::vector<std::string>{"c.id", "o.id"}));
  ASSERT_EQ(e.suggestions.size(), 2u);
  EXPECT_EQ(e.suggestions[0].message, "Qualify 'id' as 'c.id'");
  EXPECT_EQ(e.suggestions[0].confidence, 1.0);
  // A WITH query of unknown columns always qualifies; a known list must hold the column.
  e = one(amb, {{"w", "w"}, {"x", "x"}}, {{"w", std::nullopt}, {"x", std::vector<std::string>{"name"}}});
  EXPECT_EQ(e.kind.candidates, std::vector<std::string>{"w.id"});

  e = one(p::PlanError::make(p::Msg::ungrouped_expression, "orders.amount"));
  EXPECT_EQ(e.code, v::ErrorCode::E099);
  // An error without a class of its own carries its whole message as the detail too.
  EXPECT_EQ(e.kind.detail, e.message);
}

TEST(Classify, QuotedNamesAndSuggestionLimits) {
  // The empty pair of double quotes yields no name, and the search goes on to the next quoted
  // text.
  EXPECT_EQ(v::extract_quoted_name("a \"\" b 'x.y' c"), "x.y");
  // Either quote style counts, and the first name found wins.
  EXPECT_EQ(v::extract_quoted_name("\"q\" 'r'"), "q");
  EXPECT_FALSE(v::extract_quoted_name("nothing ''"));
  const s::SchemaDefinition four = load(
      "tables:\n  order1: {columns: [{name: a, type: INT}]}\n  order2: {columns: [{name: a, type: INT}]}\n"
      "  order3: {columns: [{name: a, type: INT}]}\n  orders: {columns: [{name: a, type: INT}]}\n");
  const auto s4 = v::suggest_tables("orderz", four);
  // All four tables differ from orderz in the last letter alone, so all are near enough; the list
  // is cut to three.
  ASSERT_EQ(s4.size(), 3u);
  EXPECT_GE(s4[0].confidence, s4[2].confidence);
  EXPECT_TRUE(v::suggest_tables("zzzz", four).empty());
}

TEST(Stubs, ReturnRulesSignaturesAndRefusal) {
  const v::StubScalar if_stub("if", v::StubReturn{std::size_t{1}}, v::any_arity_signature());
  const p::DataType two[] = {p::DataType::boolean(), p::DataType::utf8()};
  // A size_t in the return rule is the index of the argument whose type is returned: index 1 of
  // (boolean, utf8) gives utf8. With one argument that index is out of range, and the answer is
  // the null type, not an error.
  EXPECT_EQ(*if_stub.return_type(two), p::DataType::utf8());
  EXPECT_EQ(*if_stub.return_type(std::span(two, 1)), p::DataType::null());
  const v::StubScalar fixed("safe_divide", v::StubReturn{p::DataType::float64()}, v::any_arity_signature());
  const p::DataType nulls[] = {p::DataType::null(), p::DataType::null()};
  // A fixed return type ignores the arguments, even when all of them are null.
  EXPECT_EQ(*fixed.return_type(nulls), p::DataType::float64());
  auto refused = fixed.invoke({});
  // Stubs exist so that a call can be planned. Running one gives an error value that names the
  // function, and the aggregate stub refuses likewise when asked for its accumulator.
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(),
            "'safe_divide' is a validation-only stub (registered for planning/equivalence) and cannot be executed");
  const v::StubAggregate agg("max_by", v::StubReturn{std::size_t{0}}, v::any_arity_signature());
  EXPECT_FALSE(agg.create_accumulator());
  // Equality ignores the return rule.
  const v::StubScalar other("safe_divide", v::StubReturn{p::DataType::utf8()}, v::any_arity_signature());
  EXPECT_TRUE(fixed.equals(other));

  p::SessionState session;
  v::register_stub_functions(session);
  // The cast proves that the registered function is a stub and not a real implementation of that
  // name; a failed lookup gives a null pointer and fails as well.
  EXPECT_TRUE(dynamic_cast<const v::StubScalar*>(session.scalar_function("safe_divide").get()));
  EXPECT_TRUE(dynamic_cast<const v::StubScalar*>(session.scalar_function("to_hex").get()));
  EXPECT_TRUE(dynamic_cast<const v::StubScalar*>(session.scalar_function("__quorlane_pg_trgm_match").get()));
  EXPECT_TRUE(session.aggregate_function("countif"));
  // One name may stand in both lists, as when a statement calls it on a grouped and on an
  // ungrouped column, and it then gets a stub in each registry. safe_divide is already registered
  // at this point.
  v::register_missing_stubs(session, {"both", "safe_divide"}, {"both"}, vernatic::DialectType::Generic);
  EXPECT_TRUE(session.scalar_function("both"));
  EXPECT_TRUE(session.aggregate_function("both"));
  EXPECT_EQ(session.scalar_function("both")->signature(), v::zero_or_any_signature());
}

namespace {

// One insertion, deletion, substitution or swap of neighbours, whatever the case; nothing more.
TEST(ValidateMisspelt, OneEditApart) {
  struct Row {
    const char* a;
    const char* b;
    bool near;
  };
  // Equal names are zero edits apart and so do not count as near. lnegth is one swap of
  // neighbours, but lenhtg exchanges two letters that are not adjacent, which takes two edits. An
  // empty name is one insertion away from any single letter.
  const Row rows[] = {
      {"lenght", "length", true},   {"date_trunk", "date_trunc", true}, {"uper", "upper", true},
      {"uppper", "upper", true},     {"LENGHT", "length", true},         {"length", "length", false},
      {"lnegth", "length", true},    {"lenhtg", "length", false},        {"abc", "abcde", false},
      {"", "a", true},               {"x", "", true},                    {"coalesec", "coalesce", true},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(quorlane::validate::one_edit_apart(r.a, r.b), r.near) << r.a << " " << r.b;
    // The order of the arguments must not matter: an insertion seen from one side is a deletion
    // from the other.
    EXPECT_EQ(quorlane::validate::one_edit_apart(r.b, r.a), r.near) << r.b << " " << r.a;
  }
}

TEST(ValidateMisspelt, ReportedWithTheBuiltinsNear) {
  using quorlane::SqlDialect;
  const auto e = quorlane::validate::misspelt_function("lenght", SqlDialect::Postgres);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->message, "Function 'lenght' not found");
  ASSERT_FALSE(e->suggestions.empty());
  EXPECT_EQ(e->suggestions[0].kind.value, "length");
  EXPECT_EQ(e->suggestions[0].message, "Did you mean \"length\"?");
  // A builtin of the dialect, a name far from every builtin, a short one, a generated one.
  for (const char* name : {"length", "my_scoring_udf", "lag2", "__quorlane_tsql_value", "quorlane_variant_path"})
    EXPECT_FALSE(quorlane::validate::misspelt_function(name, SqlDialect::Postgres)) << name;
}

}  // namespace
