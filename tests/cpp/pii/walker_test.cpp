/*
 * Parses SQL text, builds its scopes and checks which table columns the resolver traces an
 * expression back to. Read holds these stages for one statement, each built from the one before
 * it. The resolution tests follow the first select item through first_item_sources, while
 * collector tests run query-wide methods on a Read and compare the set or list they fill. The
 * FILTER cases hand the SQL text straight to collect_pii_accesses, and the name, join and WHERE
 * helpers are checked directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gsp/parser.hpp"
#include "engine/pii/walker.hpp"

namespace quorlane::pii {
namespace {

// Gives each key the same two columns, id and ssn. With two such tables in one FROM list, a bare
// ssn therefore fits both, which the ambiguity cases rely on. A repeated key just sets the same
// entry again.
schema::SchemaDefinition schema_with(std::vector<std::string> keys) {
  schema::SchemaDefinition s;
  for (auto& k : keys) s.tables[k].columns = {{.name = "id", .type = "INT"}, {.name = "ssn", .type = "TEXT"}};
  return s;
}

// One statement's reading, its scopes and the resolver over them.
struct Read {
  Read(std::string_view sql, const schema::SchemaDefinition& schema)
      : statements(parse_statements(sql).value_or(std::vector<gsp::Statement>{})),
        scopes(statements, schema, front::ScopeStyle::Full),
        resolver(schema, scopes) {
    // A parse failure becomes an empty list through value_or, so bad SQL and a first statement
    // that is no query both end here. The throw makes a mistyped case fail its test, where an
    // empty result could pass as an expected empty list.
    if (statements.empty() || !statements.front().as<gsp::Query>()) throw std::runtime_error("no query");
  }
  // Can dereference without a check because the constructor has thrown for anything else. The
  // reference points into statements and must not outlive this Read.
  const gsp::Query& query() const { return *statements.front().as<gsp::Query>(); }
  // Members are initialised in the order they are declared, whatever the constructor's list says.
  // Scopes read statements and the resolver reads scopes, so these three must stay in this order.
  std::vector<gsp::Statement> statements;
  front::Scopes scopes;
  Resolver resolver;
};

// Keeps order and duplicates, so the comparisons below also fix the sequence in which sources are
// found.
std::vector<std::string> texts(const Sources& s) {
  std::vector<std::string> out;
  for (const auto& a : s) out.push_back(a.table + "." + a.column);
  return out;
}

// The sources of the first select item, resolved in its SELECT's FROM list.
std::vector<std::string> first_item_sources(std::string_view sql, const schema::SchemaDefinition& schema) {
  const Read read(sql, schema);
  // The body must be a plain SELECT, as s is used without a null check. A case whose outermost
  // body is a UNION can't go through this helper.
  const auto* s = read.query().body.as<gsp::Select>();
  return texts(read.resolver.expr_sources(s->projection.at(0).expr, read.resolver.frame(*s)));
}

TEST(PiiWalker, Normalise) {
  struct Case {
    std::string in, out;
  };
  // Outer blanks go, then a single pair of quotes or brackets, and the rest is lowered, É
  // included. Only the outer pair is taken: "s"."t" loses its first and last quote and keeps the
  // two around the dot, and ["x"] keeps its inner quotes.
  for (const auto& c : std::vector<Case>{{" \"Users\" ", "users"}, {"[dbo]", "dbo"}, {"\"s\".\"t\"", "s\".\"t"},
                                         {"[\"x\"]", "\"x\""}, {"`ÉTÉ`", "été"}, {"", ""}})
    EXPECT_EQ(normalise(c.in), c.out) << c.in;
  // The piece after the last dot still carries the quote that normalise left in the middle, hence
  // "t with an opening quote alone.
  EXPECT_EQ(last_piece(normalise("\"s\".\"t\"")), "\"t");
  EXPECT_EQ(last_piece("a"), "a");
}

TEST(PiiWalker, Resolution) {
  struct Case {
    std::string sql;
    // Tables of the schema, each with id and ssn. A key matches with or without its qualifier:
    // sales.orders in the query finds the key orders, and orders finds the key sales.orders. The
    // source is spelled as the key, so users reports Users.ssn.
    std::vector<std::string> keys;
    std::vector<std::string> sources;
  };
  // An empty list means no single source was settled on. That holds for ssn in both t1 and t2, for
  // ssn || id, which mixes two columns, and for a name that reaches a CTE through its star. UPPER
  // and max pass their one column on. EXISTS yields the columns of its WHERE and not the ssn it
  // selects, while IN yields its left side and then the subquery's item.
  const std::vector<Case> cases = {
      {"SELECT ssn FROM t1, t2", {"t1", "t2"}, {}},
      {"SELECT ssn FROM t1 x JOIN t1 y ON x.id = y.id", {"t1"}, {"t1.ssn"}},
      {"SELECT x.ssn FROM users x", {"Users"}, {"Users.ssn"}},
      {"SELECT USERS.SSN FROM users", {"Users"}, {"Users.ssn"}},
      {"SELECT ssn FROM sales.orders", {"orders"}, {"orders.ssn"}},
      {"SELECT ssn FROM orders", {"sales.orders"}, {"sales.orders.ssn"}},
      {"WITH c AS (SELECT ssn AS s FROM users) SELECT s FROM c", {"users"}, {"users.ssn"}},
      {"WITH c AS (SELECT ssn AS s FROM users) SELECT c.s FROM c", {"users"}, {"users.ssn"}},
      {"WITH c AS (SELECT * FROM users) SELECT ssn FROM c", {"users"}, {}},
      // A CTE shadows the table of its name, and sees only the CTEs before it.
      {"WITH users AS (SELECT 1 AS id) SELECT ssn FROM users", {"users"}, {}},
      {"WITH a AS (SELECT s FROM b), b AS (SELECT ssn AS s FROM users) SELECT s FROM a", {"users"}, {"b.s"}},
      {"SELECT d.s FROM (SELECT UPPER(ssn) AS s FROM users) d", {"users"}, {"users.ssn"}},
      {"SELECT d.x FROM (SELECT ssn || id AS x FROM users) d", {"users"}, {}},
      {"SELECT EXISTS (SELECT ssn FROM users u WHERE u.id = o.uid) FROM orders o", {"users", "orders"}, {"users.id", "orders.uid"}},
      {"SELECT id IN (SELECT ssn FROM users) FROM orders", {"users", "orders"}, {"orders.id", "users.ssn"}},
      {"SELECT (SELECT max(ssn) FROM users) FROM orders", {"users", "orders"}, {"users.ssn"}},
      {"SELECT a.x FROM a JOIN b USING (x)", {"a", "b"}, {"a.x"}},
      {"SELECT s.t.ssn FROM s.t", {"t"}, {"t.ssn"}},
      {"SELECT ssn FROM s.t, elsewhere", {"t"}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(first_item_sources(c.sql, schema_with(c.keys)), c.sources) << c.sql;
}

// Names resolve as the engines resolve them: a bare name in the one relation of the nearest level
// whose columns hold it, a qualifier in its level or an enclosing one, an alias hiding the name.
TEST(PiiWalker, ScopesOfTheReading) {
  schema::SchemaDefinition s;
  s.tables["users"].columns = {{.name = "id", .type = "INT"}, {.name = "ssn", .type = "TEXT"}};
  // Here ssn is in users alone and id is in both tables, so a bare ssn has one owner even when
  // both are joined and a bare id has none.
  s.tables["orders"].columns = {{.name = "id", .type = "INT"}, {.name = "uid", .type = "INT"}};
  struct Case {
    std::string sql;
    std::vector<std::string> sources;
  };
  // In the EXISTS case orders has no ssn, so the bare name moves out to the enclosing users. The
  // chain d to c to users takes two CTE steps, t to s to ssn. The recursive r refers only to
  // itself and ends with no source.
  const std::vector<Case> cases = {
      {"SELECT ssn FROM users, orders", {"users.ssn"}},
      {"SELECT id FROM users, orders", {}},
      {"SELECT ssn FROM users, generate_series(1, 2) g", {"users.ssn"}},
      {"SELECT users.ssn FROM users u", {}},
      {"SELECT EXISTS (SELECT 1 FROM orders o WHERE o.uid = u.id AND ssn > '') FROM users u",
       {"orders.uid", "users.id", "users.ssn"}},
      {"SELECT l.e FROM users u, LATERAL (SELECT u.ssn AS e) l", {"users.ssn"}},
      {"WITH users AS (SELECT 1 AS ssn UNION SELECT 2) SELECT ssn FROM users", {}},
      {"WITH c AS (SELECT ssn AS s FROM users), d AS (SELECT s AS t FROM c) SELECT t FROM d", {"users.ssn"}},
      {"WITH RECURSIVE r AS (SELECT s FROM r) SELECT s FROM r", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(first_item_sources(c.sql, s), c.sources) << c.sql;
}

TEST(PiiWalker, JoinConditions) {
  const schema::SchemaDefinition none;
  const auto has_on = [&](std::string_view sql) {
    const Read read(sql, none);
    // Looks at the first join of the first FROM item, so each query needs one. The null test
    // happens inside the lambda because read and its tree are gone once it returns.
    return join_on_condition(read.query().body.as<gsp::Select>()->from[0].joins.at(0)) != nullptr;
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
  // An alias is collected, in lower case, when its item is built from counts or a null test, with
  // constants allowed beside them. One other ingredient spoils it: DISTINCT, u.*, a PARTITION BY
  // column, a subquery or @v. A constant alone isn't enough, so the UNION gives c and not a.
  // Without an alias the item goes in under its text and its position counted from zero,
  // count(ssn) and _col_0.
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
    const Read read(c.sql, schema);
    read.resolver.count_aliases_in_query(read.query(), names);
    EXPECT_EQ(names, c.names) << c.sql;
  }
}

TEST(PiiCollectors, ExistsAndVisibleProjections) {
  const auto schema = schema_with({"users", "orders"});
  TripleSet exists, visible;
  const Read q(std::string("SELECT o.id FROM orders o WHERE EXISTS (SELECT u.ssn FROM users u WHERE u.id = o.uid)"), schema);
  q.resolver.exists_projections_in_query(q.query(), exists);
  q.resolver.visible_projections_in_query(q.query(), visible);
  // One projected column makes three entries that differ in the last part: the item as written,
  // its position and the bare column name. The id and uid compared in the inner WHERE appear in
  // neither set.
  EXPECT_EQ(exists, (TripleSet{{"users", "ssn", "u.ssn"}, {"users", "ssn", "_col_0"}, {"users", "ssn", "ssn"}}));
  EXPECT_EQ(visible, (TripleSet{{"orders", "id", "o.id"}, {"orders", "id", "_col_0"}, {"orders", "id", "id"}}));

  TripleSet both_e, both_v;
  const Read q2("SELECT ssn FROM users WHERE EXISTS (SELECT ssn FROM users)", schema);
  q2.resolver.exists_projections_in_query(q2.query(), both_e);
  q2.resolver.visible_projections_in_query(q2.query(), both_v);
  // The same column is selected inside and outside EXISTS, and being in one set must not keep it
  // out of the other.
  EXPECT_TRUE(both_e.contains({"users", "ssn", "ssn"}));
  EXPECT_TRUE(both_v.contains({"users", "ssn", "ssn"}));
}

TEST(PiiCollectors, FilterSources) {
  schema::SchemaDefinition s = schema_with({"users"});
  // With amount as the argument of SUM, an expected users.ssn can only have come from the FILTER
  // predicate.
  s.tables["users"].columns.push_back({.name = "amount", .type = "INT"});
  struct Case {
    std::string sql;
    std::vector<std::string> pairs;
  };
  // FILTER is followed in the select list, HAVING, ORDER BY, a CTE and inside another aggregate,
  // but not in a subquery under WHERE or an INSERT. Text that doesn't parse gives an empty list,
  // where Read would throw.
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
  // A specification that builds on a named window gives the base's columns as well: w adds ssn and
  // the own ORDER BY adds dob. An undefined window name gives nothing and is no error.
  const std::vector<Case> cases = {
      {"SELECT ROW_NUMBER() OVER (PARTITION BY ssn ORDER BY dob) FROM users", {"users.ssn", "users.dob"}},
      {"SELECT ROW_NUMBER() OVER w FROM users WINDOW w AS (PARTITION BY ssn)", {"users.ssn"}},
      {"SELECT ROW_NUMBER() OVER nowhere FROM users", {}},
      {"SELECT ROW_NUMBER() OVER (w ORDER BY dob) FROM users WINDOW w AS (PARTITION BY ssn)", {"users.ssn", "users.dob"}},
  };
  for (const auto& c : cases) {
    Sources out;
    const Read read(c.sql, s);
    read.resolver.window_sources_in_query(read.query(), out);
    EXPECT_EQ(texts(out), c.pairs) << c.sql;
  }
  // A cycle of window names reads nine specifications and stops.
  Sources cycle;
  const Read read("SELECT ROW_NUMBER() OVER w1 FROM users WINDOW w1 AS (w2 ORDER BY ssn), w2 AS (w1 ORDER BY dob)", s);
  read.resolver.window_sources_in_query(read.query(), cycle);
  // Each specification read adds one source and duplicates stay. Starting at w1, nine reads
  // alternate between ssn and dob, five to four, so the list has ssn at both ends.
  EXPECT_EQ(cycle.size(), 9u);
  EXPECT_EQ(texts(cycle).back(), "users.ssn");
}

TEST(PiiCollectors, WhereColumnNames) {
  struct Case {
    std::string where;
    std::vector<std::string> names;
  };
  // Bare names and those qualified by users or u are taken in their written case, so Email keeps
  // its capital. other.t.c has a foreign qualifier and is skipped, as are the columns of a FILTER
  // predicate and of a subquery.
  const std::vector<Case> cases = {
      {"ssn = '1' AND u.Email LIKE '%x' AND other.t.c = 1 AND users.city = 'x'", {"ssn", "Email", "city"}},
      {"lower(ssn) = 'x' AND f(x) FILTER (WHERE hidden > 0)", {"ssn", "x"}},
      {"id IN (SELECT ssn FROM t)", {"id"}},
  };
  for (const auto& c : cases) {
    // The condition is parsed on its own, without schema or scopes, so the qualifiers passed below
    // are all that ties a name to the table.
    auto e = gsp::parse_expression(c.where, gsp::Dialect::Generic);
    ASSERT_TRUE(e) << c.where;
    std::vector<std::string> out;
    expr_column_names(*e, {"users", "u"}, out);
    EXPECT_EQ(out, c.names) << c.where;
  }
}

}  // namespace
}  // namespace quorlane::pii
