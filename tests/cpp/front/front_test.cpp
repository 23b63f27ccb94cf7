// One entry call's input: each text is read once per reading, and the analyses of a call share
// those readings; each entry reads its text no more often than its readings ask.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/equivalence/check.hpp"
#include "engine/explain/evaluate.hpp"
#include "engine/explain/explain.hpp"
#include "engine/front/front.hpp"
#include "engine/front/kept.hpp"
#include "engine/front/kinds.hpp"
#include "engine/gsp/parser.hpp"
#include "engine/gsp/token.hpp"
#include "engine/guardrails/engine.hpp"
#include "engine/pii/query.hpp"
#include "engine/safety/lexer.hpp"
#include "engine/planner/binder/binder.hpp"
#include "engine/validate/validator.hpp"

namespace quorlane::front {
namespace {

struct Work {
  std::uint64_t parses = 0, plans = 0;
};

Work measure(const std::function<void()>& call) {
  const std::uint64_t parses = gsp::parse_count(), plans = planner::statements_planned();
  call();
  return {gsp::parse_count() - parses, planner::statements_planned() - plans};
}

TEST(Front, ReadsEachTextOncePerDialect) {
  Front f("SELECT 1", nullptr);
  const auto first = measure([&] {
    EXPECT_TRUE(f.statements(gsp::Dialect::Generic));
    EXPECT_TRUE(f.statements(gsp::Dialect::Generic));
  });
  EXPECT_EQ(first.parses, 1u);
  // Another dialect, or another spelling, is another reading; a failure is kept as well.
  const auto more = measure([&] {
    f.statements(gsp::Dialect::PostgreSql);
    f.read("select 1", gsp::Dialect::Generic);
    EXPECT_FALSE(f.read("SELEC 1 FRM", gsp::Dialect::Generic));
    EXPECT_FALSE(f.read("SELEC 1 FRM", gsp::Dialect::Generic));
  });
  EXPECT_EQ(more.parses, 3u);
  // The fallback chain stops at the first dialect that reads the text, and reuses what was read.
  EXPECT_EQ(measure([&] { EXPECT_TRUE(f.statements_first_of(gsp::kAnyDialectChain)); }).parses, 0u);
  // A reading handed out stays where it is while others are added.
  const Reading& kept = f.statements(gsp::Dialect::Generic);
  for (int i = 0; i < 100; ++i) f.read("SELECT " + std::to_string(i), gsp::Dialect::Generic);
  EXPECT_EQ(&kept, &f.statements(gsp::Dialect::Generic));
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->size(), 1u);
}

TEST(Front, SiblingsShareTheirReadings) {
  Front a("SELECT 1", nullptr);
  Front b("SELECT 1", a);
  EXPECT_EQ(measure([&] {
              a.statements(gsp::Dialect::Generic);
              b.statements(gsp::Dialect::Generic);
            }).parses,
            1u);
}

TEST(Front, PreparedTexts) {
  schema::SchemaDefinition schema;
  schema.dialect = SqlDialect::Postgres;
  schema.tables["t"].columns = {{.name = "a", .type = "INT"}};

  // Unchanged texts are the call's own.
  Front plain("SELECT a FROM t", &schema);
  EXPECT_EQ(plain.interval_text().data(), plain.sql().data());
  EXPECT_FALSE(plain.without_filters());
  EXPECT_EQ(plain.validation_text(SqlDialect::Postgres), "SELECT a FROM t");

  Front interval("SELECT a FROM t WHERE a > 1 + INTERVAL 1 + 2 DAY", &schema);
  EXPECT_EQ(interval.interval_text(), "SELECT a FROM t WHERE a > 1 + INTERVAL (1 + 2) DAY");

  // The FILTER text is made from one reading, kept for the analyses that read the text next.
  Front filter("SELECT count(a) FILTER (WHERE a > 0) AS n FROM t", &schema);
  const auto made = measure([&] {
    ASSERT_TRUE(filter.without_filters());
    EXPECT_EQ(*filter.without_filters(), "SELECT count(a) AS n FROM t");
    EXPECT_TRUE(filter.statements(gsp::Dialect::Generic));
  });
  EXPECT_EQ(made.parses, 1u);
}

std::vector<std::string> tables_read(std::string_view sql, const schema::SchemaDefinition& schema) {
  Front f(sql, &schema);
  const Scopes* scopes = f.scopes(gsp::Dialect::PostgreSql);
  EXPECT_TRUE(scopes) << sql;
  std::vector<std::string> out;
  if (scopes)
    for (const Relation* r : scopes->tables()) out.push_back(r->table ? *r->table : "?" + r->name);
  return out;
}

// Every place a query can stand has its level, and a CTE hides a table only where it is in view.
TEST(Scopes, TablesReadWhereverAQueryStands) {
  schema::SchemaDefinition schema;
  for (const char* t : {"users", "salaries", "sales.orders"}) schema.tables[t];
  using V = std::vector<std::string>;
  const std::vector<std::pair<const char*, V>> cases = {
      {"SELECT (SELECT max(amount) FROM salaries) FROM users", {"salaries", "users"}},
      {"SELECT id FROM users ORDER BY (SELECT max(amount) FROM salaries)", {"users", "salaries"}},
      {"SELECT CASE WHEN EXISTS (SELECT 1 FROM salaries) THEN 1 END FROM users", {"salaries", "users"}},
      {"SELECT u.id FROM users u JOIN sales.orders o ON o.id IN (SELECT user_id FROM salaries)",
       {"users", "sales.orders", "salaries"}},
      {"SELECT coalesce((SELECT 1 FROM salaries LIMIT 1), 0)", {"salaries"}},
      {"TABLE salaries", {"salaries"}},
      {"SELECT 1 UNION TABLE salaries", {"salaries"}},
      {"WITH salaries AS (SELECT 1 AS a) SELECT a FROM salaries", {}},
      {"WITH salaries AS (SELECT * FROM salaries) SELECT * FROM salaries", {"salaries"}},
      {"WITH RECURSIVE r AS (SELECT 1 AS n UNION ALL SELECT n FROM r) SELECT * FROM r", {}},
      {"WITH s AS (SELECT 1) SELECT * FROM users WHERE EXISTS (SELECT 1 FROM s)", {"users"}},
      {"WITH s AS (SELECT 1) SELECT * FROM public.s", {"?public.s"}},
      {"WITH a AS (SELECT * FROM b), b AS (SELECT 1) SELECT * FROM a", {"?b"}},
      {"SELECT * FROM USERS, Users u", {"users"}},
      {"DELETE FROM users WHERE id IN (SELECT user_id FROM salaries)", {"users", "salaries"}},
      {"INSERT INTO users SELECT * FROM salaries", {"users", "salaries"}},
      {"EXPLAIN ANALYZE UPDATE users SET id = 1", {"users"}},
  };
  for (const auto& [sql, expected] : cases) EXPECT_EQ(tables_read(sql, schema), expected) << sql;
}

// A table's name handed over as text: quoted parts are quoted (doubled quotes undone), bare
// ones read both ways unless the text is SQL, and a schema key finds itself.
TEST(Scopes, FindsATableByItsNameAsText) {
  schema::SchemaDefinition schema;
  schema.dialect = SqlDialect::Postgres;
  for (const char* t : {"orders", "sales.Orders", "odd\"name", "a.b"}) schema.tables[t];
  struct Case {
    const char* text;
    bool as_sql;
    const char* found;  // none: nullptr
  };
  const Case cases[] = {
      {"orders", false, "orders"},          {"ORDERS", false, "orders"},
      {"\"ORDERS\"", false, nullptr},        {"sales.Orders", false, "sales.Orders"},
      {"SALES.\"Orders\"", false, "sales.Orders"}, {"\"sales\".\"Orders\"", true, "sales.Orders"},
      {"Sales.Orders", true, "orders"},     {"[Orders]", false, "sales.Orders"},
      {"`Orders`", true, "sales.Orders"},   {"\"odd\"\"name\"", false, "odd\"name"},
      {"\"a.b\"", false, nullptr},           {"A.B", true, "a.b"},
      {"x.a.b", false, "a.b"},              {"nope", false, nullptr},
  };
  // An entry call keeps one index of the schema's keys for all its lookups: it answers as a
  // lookup without one does, and the first lookup after a change of the schema sees the change.
  for (const bool held : {false, true}) {
    std::optional<SchemaHold> hold;
    if (held) hold.emplace(&schema);
    for (int round = 0; round < 2; ++round)
      for (const Case& c : cases) {
        const auto t = find_table(schema, c.text, c.as_sql);
        EXPECT_EQ(t ? std::optional<std::string>(*t->key) : std::nullopt,
                  c.found ? std::optional<std::string>(c.found) : std::nullopt)
            << c.text << (held ? " (held)" : "");
      }
    schema.tables["added"];
    EXPECT_TRUE(find_table(schema, "ADDED")) << held;
    schema.tables.erase("added");
    EXPECT_FALSE(find_table(schema, "added")) << held;
  }
}

TEST(Scopes, HeldIndexSeesEveryChangeOfTheTables) {
  // Each change keeps the count of tables, so only the tables' generation tells the kept
  // index is stale; each step must see the schema as it now is, not as it was.
  schema::SchemaDefinition schema;
  schema.dialect = SqlDialect::Postgres;
  for (const char* t : {"a", "b"}) schema.tables[t];
  const SchemaHold hold(&schema);
  ASSERT_TRUE(find_table(schema, "b"));
  const auto found = [&](const char* name) {
    const auto t = find_table(schema, name);
    return t ? std::optional<std::string>(*t->key) : std::nullopt;
  };
  using Step = std::pair<void (*)(schema::TableMap&), const char*>;
  const Step steps[] = {
      {[](schema::TableMap& m) { m.erase("b"), m.emplace("c", schema::TableDef{}); }, "c"},
      {[](schema::TableMap& m) { m.erase("c"), m.try_emplace("d"); }, "d"},
      {[](schema::TableMap& m) { m.erase(m.find("d")), m.insert({"e", schema::TableDef{}}); }, "e"},
      {[](schema::TableMap& m) { m.extract("e"), m.insert_or_assign("f", schema::TableDef{}); }, "f"},
      {[](schema::TableMap& m) { m = schema::TableMap{{"a", {}}, {"g", {}}}; }, "g"},
      {[](schema::TableMap& m) {
         schema::TableMap other{{"a", {}}, {"h", {}}};
         m.swap(other);
       },
       "h"},
      {[](schema::TableMap& m) { m.clear(), m["a"], m["i"]; }, "i"},
      {[](schema::TableMap& m) { m.erase("i"), m.emplace_hint(m.end(), "j", schema::TableDef{}); }, "j"},
      {[](schema::TableMap& m) {
         schema::TableMap other{{"k", {}}};
         m.erase("j");
         m.merge(other);
       },
       "k"},
  };
  const char* gone = "b";
  for (const auto& [change, added] : steps) {
    ASSERT_EQ(found(gone), gone);
    change(schema.tables);
    ASSERT_EQ(schema.tables.size(), 2u);
    EXPECT_EQ(found(added), added) << "after losing " << gone;
    EXPECT_FALSE(found(gone)) << gone;
    gone = added;
  }
}

// Edits that keep which tables there are still change what a name means: a table's schema beside
// its key, or the schema the document says bare names are of. Tables are changed only through the
// map's own members, so no edit goes round the generation.
static_assert(!std::is_convertible_v<schema::TableMap&, std::map<std::string, schema::TableDef>&>);
static_assert(std::is_same_v<decltype(std::declval<schema::TableMap&>().begin()), schema::TableMap::const_iterator>);
static_assert(std::is_same_v<decltype(std::declval<schema::TableMap&>().find("")), schema::TableMap::const_iterator>);

TEST(Scopes, HeldIndexSeesEditsOfWhatANameMeans) {
  schema::SchemaDefinition schema;
  schema.dialect = SqlDialect::Postgres;
  schema.tables["hr.x"];
  schema.tables["y"].schema = "hr";
  const SchemaHold hold(&schema);
  const auto named = [&](const char* name) {
    const auto t = find_named_table(schema, name);
    return t ? std::optional<std::string>(*t->key) : std::nullopt;
  };
  const auto want = [](const char* k) { return k ? std::optional<std::string>(k) : std::nullopt; };
  struct Step {
    void (*change)(schema::SchemaDefinition&);
    const char* name;
    const char* key;  // what the name means after the change; none: nullptr
  };
  const Step steps[] = {
      {[](schema::SchemaDefinition&) {}, "x", nullptr},
      {[](schema::SchemaDefinition& s) { s.schema_name = "hr"; }, "x", "hr.x"},
      {[](schema::SchemaDefinition& s) { s.schema_name.reset(); }, "x", nullptr},
      {[](schema::SchemaDefinition&) {}, "hr.y", "y"},
      {[](schema::SchemaDefinition& s) { s.tables.edit("y").schema = "sales"; }, "hr.y", nullptr},
      {[](schema::SchemaDefinition&) {}, "sales.y", "y"},
      {[](schema::SchemaDefinition& s) {
         s.tables.edit_each([](const std::string& key, schema::TableDef& t) {
           if (key == "y") t.schema.reset();
         });
       },
       "sales.y", nullptr},
      {[](schema::SchemaDefinition&) {}, "y", "y"},
  };
  for (const Step& step : steps) {
    step.change(schema);
    EXPECT_EQ(named(step.name), want(step.key)) << step.name;
  }
}

// A read check must not miss a read, so it lets a name reach a table of another schema or case; the
// table an analysis names as read is the one the catalogue resolves: a name qualified by another
// schema never reaches a bare key (the default schema's), nor a bare name another schema's table.
TEST(Scopes, ReadsFindTablesSpelledInAnyCase) {
  schema::SchemaDefinition schema;
  schema.dialect = SqlDialect::Postgres;
  for (const char* t : {"Users", "hr.\"Salaries\"", "orders"}) schema.tables[t];
  schema.tables["People"].schema = "HR";
  struct Case {
    const char* text;
    const char* read;   // find_read_table; none: nullptr
    const char* named;  // find_named_table
  };
  const Case cases[] = {
      {"users", "Users", "Users"},
      {"USERS", "Users", "Users"},
      {"\"users\"", "Users", "Users"},
      {"public.users", "Users", "Users"},
      {"mydb.public.users", "Users", "Users"},
      {"salaries", "hr.\"Salaries\"", nullptr},
      {"HR.SALARIES", "hr.\"Salaries\"", "hr.\"Salaries\""},
      {"hr.people", "People", "People"},
      {"people", "People", nullptr},
      {"orders", "orders", "orders"},
      {"sales.orders", "orders", nullptr},
      {"other.users", "Users", nullptr},
      {"nope", nullptr, nullptr},
  };
  const auto key = [](const std::optional<SchemaTable>& t) {
    return t ? std::optional<std::string>(*t->key) : std::nullopt;
  };
  const auto want = [](const char* k) { return k ? std::optional<std::string>(k) : std::nullopt; };
  for (const bool held : {false, true}) {
    std::optional<SchemaHold> hold;
    if (held) hold.emplace(&schema);
    for (const Case& c : cases) {
      EXPECT_EQ(key(find_read_table(schema, c.text)), want(c.read)) << c.text << (held ? " (held)" : "");
      EXPECT_EQ(key(find_named_table(schema, c.text)), want(c.named)) << c.text << (held ? " (held)" : "");
    }
  }
  // Where the document names its own schema, that schema is the one a bare key and a bare name are of.
  schema.schema_name = "hr";
  for (const Case& c : {Case{"hr.users", "Users", "Users"}, Case{"public.users", "Users", nullptr},
                        Case{"salaries", "hr.\"Salaries\"", "hr.\"Salaries\""}}) {
    EXPECT_EQ(key(find_read_table(schema, c.text)), want(c.read)) << c.text;
    EXPECT_EQ(key(find_named_table(schema, c.text)), want(c.named)) << c.text;
  }
}

TEST(Scopes, LevelsSeeTheLevelsTheyStandIn) {
  schema::SchemaDefinition schema;
  schema.tables["users"];
  Front f("SELECT (SELECT 1 FROM salaries s WHERE s.user_id = u.id) FROM users u", &schema);
  const auto& read = f.statements(gsp::Dialect::PostgreSql);
  ASSERT_TRUE(read);
  const auto* outer = read->front().as<gsp::Query>()->body.as<gsp::Select>();
  const auto* inner = outer->projection[0].expr.as<gsp::Subquery>()->query->body.as<gsp::Select>();
  const Scopes* scopes = f.scopes(gsp::Dialect::PostgreSql);
  ASSERT_TRUE(scopes);
  const Frame* level = scopes->frame(*inner);
  ASSERT_TRUE(level);
  EXPECT_EQ(level->outer, scopes->frame(*outer));
  const Relation* u = level->find("U");
  ASSERT_TRUE(u);
  ASSERT_TRUE(u->table);
  EXPECT_EQ(*u->table, "users");
  // An alias hides the name it stands for; the schema need not know a table to scope it.
  EXPECT_FALSE(level->find("users"));
  const Relation* s = level->find("s");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->name, "salaries");
  EXPECT_FALSE(s->table);
  // The scopes of one reading are built once.
  EXPECT_EQ(scopes, f.scopes(gsp::Dialect::PostgreSql));
}

// A statement's kind is read from the statement as the dialect parses it, with the kinds of the
// statements that run inside it; comments hide nothing, in the dialect's own comment forms.
TEST(StatementKinds, AsTheDialectReadsThem) {
  using V = std::vector<std::string>;
  struct Case {
    gsp::Dialect dialect;
    const char* sql;
    V kinds;
  };
  const auto pg = gsp::Dialect::PostgreSql, my = gsp::Dialect::MySql;
  const std::vector<Case> cases = {
      {pg, "select 1", {"SELECT"}},
      {pg, "  WITH c AS (SELECT 1) SELECT * FROM c", {"SELECT"}},
      {pg, "(SELECT 1) UNION (SELECT 2)", {"SELECT"}},
      {pg, "VALUES (1)", {"VALUES"}},
      {pg, "TABLE t", {"TABLE"}},
      {pg, "-- note\n  delete from t", {"DELETE"}},
      {pg, "/* a */ -- b\nDELETE FROM t", {"DELETE"}},
      {pg, "/* a /* b */ c */ DELETE FROM t", {"DELETE"}},
      {my, "# c\nDELETE FROM t", {"DELETE"}},
      {my, "REPLACE INTO t VALUES (1)", {"REPLACE"}},
      {pg, "WITH x AS (SELECT 1) DELETE FROM t", {"DELETE"}},
      {pg, "WITH d AS (DELETE FROM t RETURNING a) SELECT a FROM d", {"SELECT", "DELETE"}},
      {pg, "WITH u AS (UPDATE t SET a = 1 RETURNING a) INSERT INTO s SELECT a FROM u", {"UPDATE", "INSERT"}},
      {pg, "EXPLAIN ANALYZE DELETE FROM t", {"EXPLAIN", "DELETE"}},
      {pg, "EXPLAIN DELETE FROM t", {"EXPLAIN"}},
      {pg, "EXPLAIN (ANALYZE) DELETE FROM t", {"EXPLAIN", "DELETE"}},
      {pg, "EXPLAIN (COSTS OFF, analyze on) DELETE FROM t", {"EXPLAIN", "DELETE"}},
      {pg, "EXPLAIN (ANALYZE false, COSTS OFF) DELETE FROM t", {"EXPLAIN"}},
      {my, "ANALYZE DELETE FROM t", {"ANALYZE", "DELETE"}},
      {my, "ANALYZE TABLE t", {"ANALYZE"}},
      {pg, "SELECT 1; DROP TABLE t; select 2", {"SELECT", "DROP"}},
      {pg, "SELECT ';DROP TABLE t' -- ; DELETE FROM t", {"SELECT"}},
      {pg, "CREATE TABLE t AS SELECT 1; ALTER TABLE t ADD COLUMN b INT; TRUNCATE t", {"CREATE", "ALTER", "TRUNCATE"}},
      {pg, "-- only a comment", {}},
      {pg, "", {}},
      // Without a reading, the words as the dialect lexes them; what they do not tell is unknown.
      {pg, "/* never closed DELETE", {"UNKNOWN"}},
      {pg, "SELECT 1 FROM t WHERE ))", {"SELECT"}},
      {pg, "WITH x AS (DELETE FROM t) ))", {"UNKNOWN", "DELETE"}},
      {pg, "WITH x AS (SELECT 1) UPDATE t SET a = 1 WHERE ))", {"UPDATE"}},
      {my, "# c\nDELETE FROM t WHERE ))", {"DELETE"}},
  };
  for (const auto& c : cases) {
    Front f(c.sql, nullptr);
    EXPECT_EQ(statement_kinds(f, c.dialect), c.kinds) << c.sql;
  }
}

// The query and schema of the architecture review's parse counts: a join with GROUP BY.
schema::SchemaDefinition shop() {
  schema::SchemaDefinition s;
  s.dialect = SqlDialect::Postgres;
  s.tables["orders"].columns = {{.name = "id", .type = "INT"}, {.name = "customer_id", .type = "INT"},
                                {.name = "amount", .type = "INT"}};
  s.tables["customers"].columns = {{.name = "id", .type = "INT"}, {.name = "email", .type = "TEXT"},
                                   {.name = "ssn", .type = "TEXT"}};
  return s;
}

constexpr const char* kQuery =
    "SELECT c.email, SUM(o.amount) AS total FROM orders o JOIN customers c ON o.customer_id = c.id "
    "WHERE o.amount > 10 GROUP BY c.email";

// One reading per dialect the entry's analyses name, one plan per statement.
TEST(Front, EachEntryReadsItsTextOncePerReading) {
  const schema::SchemaDefinition schema = shop();
  schema::SchemaDefinition without_ssn = schema;
  without_ssn.tables["customers"].columns.pop_back();
  const guardrails::PolicyConfig policy =
      *guardrails::PolicyConfig::from_json(R"({"data_protection": {"blocked_columns": [{"table": "customers",
                                                "columns": ["ssn"]}]}})");
  struct Row {
    const char* entry;
    std::function<void()> call;
    std::uint64_t parses, plans;
  };
  const std::vector<Row> rows = {
      {"validate", [&] { validate::validate(kQuery, schema); }, 1, 1},
      {"explain", [&] { explain::explain(kQuery, schema); }, 1, 1},
      // The schema's dialect for the plan, generic for the lint rules and the safety score.
      {"evaluate", [&] { explain::evaluate(kQuery, schema); }, 2, 1},
      // Generic (the walkers' chain stops there) and the schema's dialect.
      {"check_query_pii", [&] { pii::check_query_pii(kQuery, schema); }, 2, 0},
      {"check_policy", [&] { guardrails::check_policy(kQuery, schema, policy); }, 2, 1},
      // A blocked column the schema does not show is judged a second time, planned on the schema
      // that has it, from the same readings.
      {"check_policy, a blocked column the schema omits",
       [&] { guardrails::check_policy(kQuery, without_ssn, policy); }, 2, 2},
      // The two texts of a comparison share their readings: the same query twice is read once.
      {"check_equivalence", [&] { equivalence::check_equivalence(kQuery, kQuery, schema); }, 1, 1},
  };
  for (const auto& r : rows) {
    const Work w = measure(r.call);
    // The counts themselves, for the note that compares them (--gtest_output=json shows them).
    RecordProperty(std::string(r.entry) + ".parses", static_cast<int>(w.parses));
    RecordProperty(std::string(r.entry) + ".plans", static_cast<int>(w.plans));
    EXPECT_LE(w.parses, r.parses) << r.entry;
    EXPECT_EQ(w.plans, r.plans) << r.entry;
  }
}

// The query a statement kept whole runs, by its keyword and the rest of its text; nothing where it
// runs none, or none the text shows.
TEST(KeptStatements, TheQueryTheyRun) {
  struct Case {
    const char* keyword;
    const char* rest;
    std::optional<std::string> query;
    bool unread;
  };
  const Case cases[] = {
      {"COPY", " (SELECT a FROM t WHERE b = ')') TO STDOUT", "SELECT a FROM t WHERE b = ')'", false},
      {"COPY", " t (a, \"B c\") TO '/x' WITH (FORMAT csv)", "SELECT a, \"B c\" FROM t", false},
      {"COPY", " \"my t\" to stdout", "SELECT * FROM \"my t\"", false},
      {"COPY", " t (a) FROM STDIN", std::nullopt, false},
      {"COPY", " (SELECT 1", std::nullopt, false},
      {"COPY", " t (a", std::nullopt, false},
      {"COPY", "", std::nullopt, false},
      {"DECLARE", " c SCROLL CURSOR WITH HOLD FOR SELECT a FROM t", "SELECT a FROM t", false},
      {"DECLARE", " c CURSOR FOR", "", false},
      {"DECLARE", " x INT", std::nullopt, false},
      {"PREPARE", " s (int) AS SELECT a FROM t WHERE b = $1", "SELECT a FROM t WHERE b = $1", false},
      {"PREPARE", " s FROM 'SELECT a FROM t'", std::nullopt, false},
      {"PREPARE", " s FROM @q", std::nullopt, true},
      {"SET", " @a = (SELECT a FROM t), @b := 2", "SELECT 1 FROM (SELECT (SELECT a FROM t), 2) AS assigned", false},
      {"SET", " @@sql_mode = ''", "SELECT 1 FROM (SELECT '') AS assigned", false},
      {"SET", " sql_mode = '', @a = (SELECT a FROM t)", "SELECT 1 FROM (SELECT (SELECT a FROM t)) AS assigned", false},
      {"SET", " NAMES utf8mb4", std::nullopt, false},
      {"SET", " search_path TO x", std::nullopt, false},
      {"DO", " (SELECT a FROM t)", "SELECT 1 FROM (SELECT (SELECT a FROM t)) AS assigned", false},
      {"DO", " $$BEGIN END$$", std::nullopt, true},
      {"DO", " LANGUAGE plpgsql $$BEGIN END$$", std::nullopt, true},
      {"EXECUTE", " s", std::nullopt, true},
      {"EXECUTE", " IMMEDIATE 'SELECT 1'", std::nullopt, false},
      {"EXECUTE", " IMMEDIATE CONCAT('SELECT ', 1)", std::nullopt, true},
      {"CALL", " p()", std::nullopt, true},
      {"VACUUM", " t", std::nullopt, false},
      // Comments and dollar-quoted strings hold no words, parentheses or commas of the statement.
      {"COPY", " (SELECT a FROM t /* ) */) TO STDOUT", "SELECT a FROM t /* ) */", false},
      {"DECLARE", " c /* no cursor for you */ CURSOR FOR SELECT a FROM t", "SELECT a FROM t", false},
      {"DECLARE", " c -- cursor for\n CURSOR FOR SELECT a FROM t", "SELECT a FROM t", false},
      {"PREPARE", " s /* from */ AS SELECT a FROM t", "SELECT a FROM t", false},
      {"SET", " @a = $$it's, (x$$, @b = 2", "SELECT 1 FROM (SELECT $$it's, (x$$, 2) AS assigned", false},
      // ... nor any of the names COPY reads: a comment stands where a blank may.
      {"COPY", " /* c */ t TO STDOUT", "SELECT * FROM t", false},
      {"COPY", " t/* c */TO STDOUT", "SELECT * FROM t", false},
      {"COPY", " t /* c */ (a, b) TO STDOUT", "SELECT a, b FROM t", false},
      {"COPY", " t (a -- x, y\n, b) TO STDOUT", "SELECT a, b FROM t", false},
      {"COPY", " t (a /* , */, b) -- c\n TO STDOUT", "SELECT a, b FROM t", false},
      {"COPY", " -- c\n (SELECT a FROM t) /* out */ TO STDOUT", "SELECT a FROM t", false},
      {"COPY", " \"a /* b\" (\"x, -- y\") TO STDOUT", "SELECT \"x, -- y\" FROM \"a /* b\"", false},
      {"COPY", " /* c */ t (a) FROM STDIN", std::nullopt, false},
      // A block of code whatever comments stand before it; an expression whatever they hold.
      {"DO", " /* c */ $$BEGIN END$$", std::nullopt, true},
      {"DO", " -- c\n 'BEGIN END'", std::nullopt, true},
      {"DO", " /* a */ -- b\n LANGUAGE plpgsql $$BEGIN END$$", std::nullopt, true},
      {"DO", " /* $$ */ (SELECT a FROM t)", "SELECT 1 FROM (SELECT /* $$ */ (SELECT a FROM t)) AS assigned", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(query_run_by(c.keyword, c.rest), c.query) << c.keyword << c.rest;
    EXPECT_EQ(UnreadRuns(gsp::Dialect::Generic).runs_unread(c.keyword, c.rest), c.unread) << c.keyword << c.rest;
  }
}

// A statement prepared from a literal text runs that text, as the dialect unquotes it; an EXECUTE
// runs what the statements before it prepared from what the text shows, and nothing else is known.
TEST(KeptStatements, PreparedTextsAreReadInOrder) {
  struct Step {
    const char* keyword;
    const char* rest;
    std::optional<std::string> query;
    bool unread;
  };
  const std::vector<std::vector<Step>> scripts = {
      {{"PREPARE", " s FROM 'SELECT ''a'', \\'b\\' FROM t'", "SELECT 'a', 'b' FROM t", false},
       {"EXECUTE", " s", std::nullopt, false},
       {"EXECUTE", " S USING @x", std::nullopt, false},
       {"EXECUTE", " other", std::nullopt, true}},
      {{"EXECUTE", " s", std::nullopt, true}, {"PREPARE", " s FROM 'SELECT 1'", "SELECT 1", false}},
      {{"PREPARE", " s FROM 'SELECT 1'", "SELECT 1", false},
       {"PREPARE", " s FROM @q", std::nullopt, true},
       {"EXECUTE", " s", std::nullopt, true}},
      {{"PREPARE", " s (int) AS SELECT a FROM t", "SELECT a FROM t", false}, {"EXECUTE", " s(1)", std::nullopt, false}},
      {{"EXECUTE", " IMMEDIATE 'SELECT a FROM t'", "SELECT a FROM t", false},
       {"EXECUTE", " IMMEDIATE @q", std::nullopt, true},
       {"EXECUTE", " IMMEDIATE 'SELECT 1' 'x'", std::nullopt, true}},
      // The text is run as the server reads any text: an executable comment is code.
      {{"EXECUTE", " IMMEDIATE 'SELECT a /*!, b */ FROM t'", "SELECT a  , b   FROM t", false}},
      // Rows of a cursor are known where the text declared it, by the name as the server tells it.
      {{"FETCH", " ALL FROM c", std::nullopt, true},
       {"DECLARE", " c CURSOR FOR SELECT a FROM t", "SELECT a FROM t", false},
       {"FETCH", " ALL FROM C", std::nullopt, false},
       {"FETCH", " c", std::nullopt, false},
       {"FETCH", " NEXT IN c /* x */ INTO @v", std::nullopt, false},
       {"FETCH", " 1 FROM \"C\"", std::nullopt, true}},
      {{"DECLARE", " \"C\" CURSOR FOR SELECT a FROM t", "SELECT a FROM t", false},
       {"FETCH", " FROM c", std::nullopt, true},
       {"FETCH", " FROM \"C\"", std::nullopt, false}},
  };
  for (const auto& script : scripts) {
    UnreadRuns runs(gsp::Dialect::MySql);
    for (const auto& step : script) {
      EXPECT_EQ(query_run_by(step.keyword, step.rest, gsp::Dialect::MySql), step.query) << step.keyword << step.rest;
      EXPECT_EQ(runs.runs_unread(step.keyword, step.rest), step.unread) << step.keyword << step.rest;
    }
  }
}

// A function a CREATE makes, and the query its body runs where the text shows one.
TEST(KeptStatements, FunctionsTheTextMakes) {
  struct Case {
    gsp::Dialect d;
    const char* rest;
    std::optional<std::string> name, body;
  };
  const Case cases[] = {
      {gsp::Dialect::PostgreSql, " FUNCTION f() RETURNS SETOF t LANGUAGE sql AS $$ TABLE t $$", "f", " TABLE t "},
      {gsp::Dialect::PostgreSql, " OR REPLACE FUNCTION s.F(a int) RETURNS int AS 'select a' LANGUAGE SQL", "f",
       "select a"},
      {gsp::Dialect::PostgreSql, " FUNCTION f() RETURNS int LANGUAGE sql RETURN (SELECT 1)", "f", "SELECT  (SELECT 1)"},
      {gsp::Dialect::PostgreSql, " FUNCTION f() RETURNS int LANGUAGE plpgsql AS $$ BEGIN RETURN 1; END $$", "f",
       std::nullopt},
      {gsp::Dialect::PostgreSql, " FUNCTION f() RETURNS int AS 'lib', 'sym' LANGUAGE sql", "f", std::nullopt},
      {gsp::Dialect::PostgreSql, " FUNCTION f() RETURNS int AS $$ SELECT 1 $$", "f", std::nullopt},
      {gsp::Dialect::MySql, " DEFINER = u FUNCTION IF NOT EXISTS g() RETURNS INT RETURN (SELECT 2)", "g",
       "SELECT  (SELECT 2)"},
      {gsp::Dialect::MySql, " FUNCTION g() RETURNS INT BEGIN RETURN 2", "g", std::nullopt},
      {gsp::Dialect::PostgreSql, " TRIGGER x AFTER INSERT ON t EXECUTE FUNCTION f()", std::nullopt, std::nullopt},
      {gsp::Dialect::MySql, " DEFINER = `u`@`%` TRIGGER x AFTER INSERT ON t FOR EACH ROW SET @a = f()", std::nullopt,
       std::nullopt},
      {gsp::Dialect::MySql, " DEFINER = u TRIGGER x AFTER INSERT ON t EXECUTE FUNCTION f()", std::nullopt, std::nullopt},
      {gsp::Dialect::MySql, " DEFINER=CURRENT_USER FUNCTION h() RETURNS INT RETURN 3", "h", "SELECT  3"},
      {gsp::Dialect::PostgreSql, " ROLE r", std::nullopt, std::nullopt},
      {gsp::Dialect::Generic, " OR ALTER PROC dbo.p @k int AS SELECT @k", "p", "SELECT @k"},
      // A variable the block declares is no column: its reads are values the body computes.
      {gsp::Dialect::MySql, " FUNCTION g() RETURNS INT BEGIN DECLARE x INT DEFAULT 2; SET x = x + 1; RETURN x; END", "g",
       "SELECT  2;\nSELECT NULL + 1;\nSELECT  NULL;\n"},
      {gsp::Dialect::MySql, " PROCEDURE p() BEGIN NOT ATOMIC DECLARE c CURSOR FOR SELECT a FROM t; SELECT 1; END", "p",
       "SELECT a FROM t;\nSELECT 1;\n"},
      {gsp::Dialect::MySql, " FUNCTION g() RETURNS INT BEGIN IF 1 THEN RETURN 1; END IF; RETURN 2; END", "g",
       std::nullopt},
      {gsp::Dialect::MySql, " PROCEDURE p() BEGIN DECLARE EXIT HANDLER FOR SQLEXCEPTION SELECT 1; END", "p",
       std::nullopt},
  };
  for (const auto& c : cases) {
    const auto r = routine_created("CREATE", c.rest, c.d);
    EXPECT_EQ(r ? std::optional(r->name) : std::nullopt, c.name) << c.rest;
    if (r) {
      EXPECT_EQ(r->body, c.body) << c.rest;
    }
  }
  EXPECT_FALSE(routine_created("DROP", " FUNCTION f()", gsp::Dialect::PostgreSql));
}

// The procedure a statement runs by name: its last part and the schema before it, a quoted part as
// written; an empty name where none can be told; nothing for a statement that runs no procedure.
TEST(KeptStatements, ProceduresRunByName) {
  struct Case {
    const char* keyword;
    const char* rest;
    gsp::Dialect d;
    std::optional<std::pair<std::string, std::string>> call;  // name, schema
  };
  using Call = std::pair<std::string, std::string>;
  const Case cases[] = {
      {"CALL", " p()", gsp::Dialect::MySql, Call{"p", ""}},
      {"CALL", " Db.P(1)", gsp::Dialect::MySql, Call{"p", "db"}},
      {"CALL", " \"S\".p()", gsp::Dialect::PostgreSql, Call{"p", "S"}},
      {"EXEC", " dbo.p @a = 1", gsp::Dialect::Generic, Call{"p", "dbo"}},
      {"EXECUTE", " p 1, 2", gsp::Dialect::Generic, Call{"p", ""}},
      {"EXEC", " @rc = dbo.p", gsp::Dialect::Generic, Call{"p", "dbo"}},
      {"EXEC", " @name", gsp::Dialect::Generic, Call{"", ""}},
      {"EXEC", " ('SELECT 1')", gsp::Dialect::Generic, Call{"", ""}},
      {"EXEC", " db..p", gsp::Dialect::Generic, Call{"", ""}},
      {"EXECUTE", " IMMEDIATE 'SELECT 1'", gsp::Dialect::MySql, std::nullopt},
      {"EXECUTE", " AS USER = 'u'", gsp::Dialect::Generic, std::nullopt},
      {"DO", " $$ BEGIN END $$", gsp::Dialect::PostgreSql, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto r = procedure_run(c.keyword, c.rest, c.d);
    EXPECT_EQ(r ? std::optional(Call{r->name, r->schema}) : std::nullopt, c.call) << c.keyword << c.rest;
  }
}

// A macro call's body: each parameter written in where its name is a value (not a qualified name's
// later part, a called function, an alias or the parameter a named argument sets), as its argument
// by position or by name, else its default; a call its parameters do not fit gives none.
TEST(KeptStatements, MacroBodiesCalled) {
  struct Case {
    const char* rest;
    std::vector<CallArgument> args;
    std::optional<std::string> body;  // of the one overload the arguments fit
  };
  const Case cases[] = {
      {" MACRO p(col) AS TABLE SELECT col AS v FROM t", {{"", "ssn"}}, "SELECT (ssn) AS v FROM t"},
      {" MACRO p(col, n := 2) AS TABLE SELECT col, t.col, col(1), n FROM t AS col", {{"", "x"}},
       "SELECT (x), t.col, col(1), (2) FROM t AS col"},
      {" MACRO p(a, b := 1) AS a + b", {{"b", "y"}, {"a", "x"}}, "SELECT (x) + (y)"},
      {" MACRO p(a) AS TABLE FROM q(a := a)", {{"", "1"}}, "FROM q(a := (1))"},
      {" MACRO p(\"A\") AS upper(a)", {{"", "s"}}, "SELECT upper((s))"},
      {" MACRO p(a) AS a", {{"", "1"}, {"", "2"}}, std::nullopt},
      {" MACRO p(a) AS a", {}, std::nullopt},
      {" MACRO p(a) AS a", {{"b", "1"}}, std::nullopt},
      {" MACRO p(a) AS 'n', (a, b) AS TABLE SELECT a, b FROM t", {{"", "1"}, {"", "2"}}, "SELECT (1), (2) FROM t"},
      {" MACRO p(a) AS a, (a, b) AS a || b", {{"", "x"}}, "SELECT (x)"},
  };
  for (const auto& c : cases) {
    const auto made = routines_created("CREATE", c.rest, gsp::Dialect::DuckDb);
    std::optional<std::string> body;
    for (const auto& r : made)
      if (auto called = macro_body_called(r, c.args, gsp::Dialect::DuckDb)) {
        EXPECT_FALSE(body) << c.rest;
        body = called;
      }
    EXPECT_EQ(body, c.body) << c.rest;
  }
}

// A PIVOT or UNPIVOT written as a statement reads as the query of the same reads; a text the
// general parser reads, or one with no such statement, is left as it is.
TEST(KeptStatements, PivotStatementsAsQueries) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"PIVOT t ON c USING sum(x) GROUP BY g", "SELECT g, c, sum(x) FROM t GROUP BY ALL"},
      {"PIVOT t ON c IN ('a', 'b'), d USING first(x) AS f ORDER BY 1 LIMIT 2",
       "SELECT *, c, c IN ('a', 'b'), d, first(x) AS f FROM t GROUP BY ALL ORDER BY 1 LIMIT 2"},
      {"PIVOT t ON c", "SELECT *, c, count(*) FROM t GROUP BY ALL"},
      {"WITH p AS (PIVOT t ON c GROUP BY g) SELECT * FROM (UNPIVOT p ON a, b INTO NAME k VALUE v)",
       "WITH p AS (SELECT g, c, count(*) FROM t GROUP BY ALL) SELECT * FROM (SELECT * FROM p)"},
      {"PIVOT (PIVOT t ON c) ON d", "SELECT *, d, count(*) FROM (SELECT *, c, count(*) FROM t GROUP BY ALL) GROUP BY ALL"},
      {"SELECT * FROM t PIVOT (sum(x) FOR c IN ('a'))", std::nullopt},
      {"SELECT pivot FROM t", std::nullopt},
      {"PIVOT", std::nullopt},
      {"PIVOT ON c", std::nullopt},
  };
  for (const auto& [sql, read] : cases) EXPECT_EQ(pivot_statements_as_queries(sql, gsp::Dialect::DuckDb), read) << sql;
}

// What a trigger, rule or event runs when fired: its body's statements, each read of the firing row a
// read of its table's column; a body named by a function, or a block holding a loop, cannot be read.
TEST(KeptStatements, FiredBodies) {
  struct Case {
    gsp::Dialect d;
    const char* rest;
    bool fires;
    std::optional<std::string> body;
  };
  const Case cases[] = {
      {gsp::Dialect::MySql, " TRIGGER x BEFORE INSERT ON t FOR EACH ROW SET NEW.a = (SELECT b FROM u), NEW.c = 1", true,
       "SELECT (SELECT b FROM u), 1"},
      {gsp::Dialect::MySql, " DEFINER = `u`@`%` TRIGGER x AFTER UPDATE ON s.t FOR EACH ROW FOLLOWS y "
                            "INSERT INTO l VALUES (OLD.a, new.`b`)",
       true, "INSERT INTO l VALUES (NULL, NULL)\n;\nSELECT a, `b` FROM s.t"},
      {gsp::Dialect::MySql, " TRIGGER x BEFORE INSERT ON t FOR EACH ROW BEGIN SET NEW.a = 1; END", true, "SELECT 1;\n"},
      {gsp::Dialect::PostgreSql, " OR REPLACE TRIGGER x AFTER INSERT ON t FOR EACH ROW EXECUTE FUNCTION f()", true,
       std::nullopt},
      {gsp::Dialect::PostgreSql, " CONSTRAINT TRIGGER x AFTER INSERT ON t EXECUTE PROCEDURE f()", true, std::nullopt},
      {gsp::Dialect::PostgreSql, " EVENT TRIGGER x ON ddl_command_start EXECUTE FUNCTION f()", true, std::nullopt},
      {gsp::Dialect::PostgreSql, " RULE r AS ON INSERT TO t DO INSTEAD NOTHING", true, ""},
      {gsp::Dialect::PostgreSql, " RULE r AS ON UPDATE TO t WHERE old.a > 0 DO ALSO (DELETE FROM u; SELECT 1)", true,
       "DELETE FROM u; SELECT 1\n;\nSELECT a FROM t"},
      {gsp::Dialect::PostgreSql, " RULE r AS ON UPDATE TO t DO ALSO (DELETE FROM u", true, std::nullopt},
      {gsp::Dialect::PostgreSql, " RULE r AS ON UPDATE TO t", true, std::nullopt},
      {gsp::Dialect::MySql, " EVENT e ON SCHEDULE EVERY 1 HOUR DO DELETE FROM u", true, "DELETE FROM u"},
      {gsp::Dialect::MySql, " EVENT e ON SCHEDULE EVERY 1 HOUR DO BEGIN DELETE FROM u; END", true, "DELETE FROM u;\n"},
      {gsp::Dialect::MySql, " EVENT e ON SCHEDULE EVERY 1 HOUR DO BEGIN WHILE 1 DO DELETE FROM u; END WHILE; END", true,
       std::nullopt},
      {gsp::Dialect::PostgreSql, " TABLE t (a int)", false, std::nullopt},
      {gsp::Dialect::PostgreSql, " FUNCTION f() RETURNS trigger AS $$ $$ LANGUAGE plpgsql", false, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto r = fired_body("CREATE", c.rest, c.d);
    EXPECT_EQ(r.has_value(), c.fires) << c.rest;
    if (r) {
      EXPECT_EQ(r->body, c.body) << c.rest;
    }
  }
  EXPECT_FALSE(fired_body("DROP", " TRIGGER x", gsp::Dialect::PostgreSql));
}

// Every reader of a text finds the line comments its dialect's engine does: the general parser's
// tokenizer, the regions of a text read with the dialect's lexicon, and the injection scanner.
TEST(Lexing, EveryReaderFindsTheDialectsLineComments) {
  const std::string_view texts[] = {
      "SELECT 1 --1\nx",     "SELECT 1 --(1)",      "SELECT 1 -- a\nb",   "SELECT 1 --\tb\nc",
      "SELECT 1 --",         "SELECT 1 --x\ry\nz",  "SELECT 1 ---1\nz",   "SELECT 'a--' --1\n'--'",
      "SELECT E'\\' -- ' x", "SELECT 'a\\' -- ' x", "SELECT 1 --\x01 y",
  };
  using Spans = std::vector<std::pair<std::size_t, std::size_t>>;
  for (std::size_t i = 0; i < gsp::kDialectCount; ++i) {
    const auto d = static_cast<gsp::Dialect>(i);
    for (const std::string_view text : texts) {
      const auto tokens = gsp::tokenize(text, d, {.keep_trivia = true});
      ASSERT_TRUE(tokens) << gsp::dialect_name(d) << ": " << text;
      Spans parser, regions, scanner;
      for (const auto& t : *tokens)
        if (t.kind == gsp::TokenKind::Comment && t.text.starts_with("--"))
          parser.emplace_back(t.offset, t.offset + t.text.size());
      const text::Source src(text, lexicon_of(d));
      for (const auto& r : src.regions())
        if (r.kind == text::RegionKind::LineComment) regions.emplace_back(r.start, r.end);
      const safety::Lexed lexed = safety::lex(text, safety::lex_dialect(d));
      for (const auto& t : lexed.tokens)
        if (t.kind == safety::Tok::LineComment) scanner.emplace_back(t.start, t.end);
      EXPECT_EQ(regions, parser) << gsp::dialect_name(d) << ": " << text;
      EXPECT_EQ(scanner, parser) << gsp::dialect_name(d) << ": " << text;
    }
  }
  // The facts differ where the engines do.
  const auto comments = [](std::string_view text, gsp::Dialect d) {
    return text::Source(text, lexicon_of(d)).regions().size();
  };
  EXPECT_EQ(comments("SELECT 1 --1", gsp::Dialect::MySql), 0u);
  EXPECT_EQ(comments("SELECT 1 --1", gsp::Dialect::PostgreSql), 1u);
}

}  // namespace
}  // namespace quorlane::front
