#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gsp/parser.hpp"
#include "engine/pii/walker.hpp"

namespace quorlane::pii {
namespace {

schema::SchemaDefinition schema_with(std::vector<std::string> keys) {
  schema::SchemaDefinition s;
  for (auto& k : keys) s.tables[k].columns = {{.name = "id", .type = "INT"}, {.name = "ssn", .type = "TEXT"}};
  return s;
}

gsp::Query query_of(std::string_view sql) {
  auto parsed = parse_statements(sql);
  if (!parsed || parsed->empty() || !parsed->front().as<gsp::Query>()) throw std::runtime_error("no query");
  return *parsed->front().as<gsp::Query>();
}

std::vector<std::string> texts(const Sources& s) {
  std::vector<std::string> out;
  for (const auto& a : s) out.push_back(a.table + "." + a.column);
  return out;
}

// The sources of the first select item, resolved in its SELECT's FROM list.
std::vector<std::string> first_item_sources(std::string_view sql, const schema::SchemaDefinition& schema) {
  const gsp::Query q = query_of(sql);
  const Resolver r(schema);
  const CteScope none;
  CteScope own;
  const CteScope& ctes = r.enter(q, none, own);
  const auto* s = q.body.as<gsp::Select>();
  return texts(r.expr_sources(s->projection.at(0).expr, r.build_alias_scope(s->from, ctes), ctes));
}

TEST(PiiWalker, Normalise) {
  struct Case {
    std::string in, out;
  };
  for (const auto& c : std::vector<Case>{{" \"Users\" ", "users"}, {"[dbo]", "dbo"}, {"\"s\".\"t\"", "s\".\"t"},
                                         {"[\"x\"]", "\"x\""}, {"`ÉTÉ`", "été"}, {"", ""}})
    EXPECT_EQ(normalise(c.in), c.out) << c.in;
  EXPECT_EQ(last_piece(normalise("\"s\".\"t\"")), "\"t");
  EXPECT_EQ(last_piece("a"), "a");
}

TEST(PiiWalker, Resolution) {
  struct Case {
    std::string sql;
    std::vector<std::string> keys;
    std::vector<std::string> sources;
  };
  const std::vector<Case> cases = {
      {"SELECT a FROM t1, t2", {"t1", "t2"}, {}},
      {"SELECT a FROM t1 x JOIN t1 y ON x.id = y.id", {"t1"}, {"t1.a"}},
      {"SELECT x.ssn FROM users x", {"Users"}, {"Users.ssn"}},
      {"SELECT USERS.SSN FROM users", {"Users"}, {"Users.ssn"}},
      {"SELECT ssn FROM sales.orders", {"orders"}, {"sales.orders.ssn"}},
      {"SELECT ssn FROM orders", {"sales.orders"}, {"sales.orders.ssn"}},
      {"WITH c AS (SELECT ssn AS s FROM users) SELECT s FROM c", {"users"}, {"users.ssn"}},
      {"WITH c AS (SELECT ssn AS s FROM users) SELECT c.s FROM c", {"users"}, {"users.ssn"}},
      {"WITH c AS (SELECT * FROM users) SELECT ssn FROM c", {"users"}, {}},
      // A CTE shadows the table of its name, and sees only the CTEs before it.
      {"WITH users AS (SELECT 1 AS id) SELECT ssn FROM users", {"users"}, {}},
      {"WITH a AS (SELECT s FROM b), b AS (SELECT ssn AS s FROM users) SELECT s FROM a", {"users"}, {"b.s"}},
      {"SELECT d.s FROM (SELECT UPPER(ssn) AS s FROM users) d", {"users"}, {"users.ssn"}},
      {"SELECT d.x FROM (SELECT ssn || id AS x FROM users) d", {"users"}, {}},
      {"SELECT EXISTS (SELECT ssn FROM users u WHERE u.id = o.uid) FROM orders o", {"users", "orders"}, {"users.id"}},
      {"SELECT id IN (SELECT ssn FROM users) FROM orders", {"users", "orders"}, {"orders.id", "users.ssn"}},
      {"SELECT (SELECT max(ssn) FROM users) FROM orders", {"users", "orders"}, {"users.ssn"}},
      {"SELECT a.x FROM a JOIN b USING (x)", {"a", "b"}, {"a.x"}},
      {"SELECT s.t.ssn FROM s.t", {"t"}, {"s.t.ssn"}},
  };
  for (const auto& c : cases) EXPECT_EQ(first_item_sources(c.sql, schema_with(c.keys)), c.sources) << c.sql;
}

TEST(PiiWalker, JoinConditions) {
  const auto has_on = [](std::string_view sql) {
    const gsp::Query q = query_of(sql);
    return join_on_condition(q.body.as<gsp::Select>()->from[0].joins.at(0)) != nullptr;
  };
  EXPECT_TRUE(has_on("SELECT 1 FROM a JOIN b ON a.x = b.y"));
  EXPECT_TRUE(has_on("SELECT 1 FROM a INNER JOIN b ON a.x = b.y"));
  EXPECT_TRUE(has_on("SELECT 1 FROM a LEFT JOIN b ON a.x = b.y"));
  EXPECT_FALSE(has_on("SELECT 1 FROM a JOIN b USING (x)"));
  EXPECT_FALSE(has_on("SELECT 1 FROM a CROSS JOIN b"));
}

TEST(PiiCollectors, CountAliases) {
  struct Case {
    std::string sql;
    std::set<std::string> names;
  };
  const std::vector<Case> cases = {
      {"SELECT COUNT(*) AS n FROM users", {"n"}},
      {"SELECT count(ssn) FROM users", {"count(ssn)", "_col_0"}},
      {"SELECT COUNT(*) AS N FROM users", {"n"}},
      {"SELECT COUNT(DISTINCT ssn) AS n FROM users", {}},
      {"SELECT COUNT(*) FILTER (WHERE x > 0) AS n FROM users", {"n"}},
      {"SELECT count(ssn) > 0 AS b, count(x) + count(y) AS s FROM users", {"b", "s"}},
      {"SELECT sum(count(ssn)) OVER () AS n FROM users", {"n"}},
      {"SELECT ssn IS NULL AS n, (ssn IS NULL) = (x > 1) AS m FROM users", {"n"}},
      {"SELECT sum(count(ssn)) OVER (PARTITION BY k) AS n, count(x) || ssn AS m FROM users", {}},
      {"SELECT count(x) + (SELECT max(ssn) FROM users) AS n, count(x) + @v AS m FROM users", {}},
      {"SELECT COUNT(u.*) AS n FROM users u", {}},
      {"SELECT SUM(x) AS n FROM users", {}},
      {"SELECT 1 AS a UNION SELECT COUNT(*) AS c FROM users", {"c"}},
      {"SELECT pg_catalog.count(*) AS k FROM users", {"k"}},
      {"WITH w AS (SELECT count(*) AS inner_n FROM users) SELECT * FROM w", {"inner_n"}},
  };
  const auto schema = schema_with({"users"});
  for (const auto& c : cases) {
    std::set<std::string> names;
    Resolver(schema).count_aliases_in_query(query_of(c.sql), names);
    EXPECT_EQ(names, c.names) << c.sql;
  }
}

TEST(PiiCollectors, ExistsAndVisibleProjections) {
  const auto schema = schema_with({"users", "orders"});
  const Resolver r(schema);
  TripleSet exists, visible;
  const auto q = query_of("SELECT o.id FROM orders o WHERE EXISTS (SELECT u.ssn FROM users u WHERE u.id = o.uid)");
  r.exists_projections_in_query(q, {}, exists);
  r.visible_projections_in_query(q, {}, visible);
  EXPECT_EQ(exists, (TripleSet{{"users", "ssn", "u.ssn"}, {"users", "ssn", "_col_0"}, {"users", "ssn", "ssn"}}));
  EXPECT_EQ(visible, (TripleSet{{"orders", "id", "o.id"}, {"orders", "id", "_col_0"}, {"orders", "id", "id"}}));

  TripleSet both_e, both_v;
  const auto q2 = query_of("SELECT ssn FROM users WHERE EXISTS (SELECT ssn FROM users)");
  r.exists_projections_in_query(q2, {}, both_e);
  r.visible_projections_in_query(q2, {}, both_v);
  EXPECT_TRUE(both_e.contains({"users", "ssn", "ssn"}));
  EXPECT_TRUE(both_v.contains({"users", "ssn", "ssn"}));
}

TEST(PiiCollectors, FilterSources) {
  schema::SchemaDefinition s = schema_with({"users"});
  s.tables["users"].columns.push_back({.name = "amount", .type = "INT"});
  struct Case {
    std::string sql;
    std::vector<std::string> pairs;
  };
  const std::vector<Case> cases = {
      {"SELECT SUM(amount) FILTER (WHERE ssn IS NOT NULL) FROM users", {"users.ssn"}},
      {"SELECT id FROM users GROUP BY id HAVING SUM(amount) FILTER (WHERE ssn IS NOT NULL) > 0", {"users.ssn"}},
      {"SELECT id FROM users GROUP BY id ORDER BY SUM(amount) FILTER (WHERE ssn IS NOT NULL)", {"users.ssn"}},
      {"SELECT id FROM users WHERE id IN (SELECT SUM(amount) FILTER (WHERE ssn <> '') FROM users)", {}},
      {"WITH c AS (SELECT COUNT(*) FILTER (WHERE ssn <> '') AS k FROM users) SELECT k FROM c", {"users.ssn"}},
      {"SELECT max(SUM(amount) FILTER (WHERE ssn > '')) FROM users", {"users.ssn"}},
      {"INSERT INTO t SELECT SUM(amount) FILTER (WHERE ssn > '') FROM users", {}},
      {"SELEC nothing", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(texts(collect_pii_accesses(c.sql, s)), c.pairs) << c.sql;
}

TEST(PiiCollectors, WindowSources) {
  schema::SchemaDefinition s = schema_with({"users"});
  s.tables["users"].columns.push_back({.name = "dob", .type = "DATE"});
  struct Case {
    std::string sql;
    std::vector<std::string> pairs;
  };
  const std::vector<Case> cases = {
      {"SELECT ROW_NUMBER() OVER (PARTITION BY ssn ORDER BY dob) FROM users", {"users.ssn", "users.dob"}},
      {"SELECT ROW_NUMBER() OVER w FROM users WINDOW w AS (PARTITION BY ssn)", {"users.ssn"}},
      {"SELECT ROW_NUMBER() OVER nowhere FROM users", {}},
      {"SELECT ROW_NUMBER() OVER (w ORDER BY dob) FROM users WINDOW w AS (PARTITION BY ssn)", {"users.ssn", "users.dob"}},
  };
  for (const auto& c : cases) {
    Sources out;
    Resolver(s).window_sources_in_query(query_of(c.sql), {}, out);
    EXPECT_EQ(texts(out), c.pairs) << c.sql;
  }
  // A cycle of window names reads nine specifications and stops.
  Sources cycle;
  Resolver(s).window_sources_in_query(
      query_of("SELECT ROW_NUMBER() OVER w1 FROM users WINDOW w1 AS (w2 ORDER BY ssn), w2 AS (w1 ORDER BY dob)"), {},
      cycle);
  EXPECT_EQ(cycle.size(), 9u);
  EXPECT_EQ(texts(cycle).back(), "users.ssn");
}

TEST(PiiCollectors, WhereColumnNames) {
  struct Case {
    std::string where;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      {"ssn = '1' AND u.Email LIKE '%x' AND other.t.c = 1 AND users.city = 'x'", {"ssn", "Email", "city"}},
      {"lower(ssn) = 'x' AND f(x) FILTER (WHERE hidden > 0)", {"ssn", "x"}},
      {"id IN (SELECT ssn FROM t)", {"id"}},
  };
  for (const auto& c : cases) {
    auto e = gsp::parse_expression(c.where, gsp::Dialect::Generic);
    ASSERT_TRUE(e) << c.where;
    std::vector<std::string> out;
    expr_column_names(*e, {"users", "u"}, out);
    EXPECT_EQ(out, c.names) << c.where;
  }
}

}  // namespace
}  // namespace quorlane::pii
