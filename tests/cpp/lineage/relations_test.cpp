// The column maps of virtual tables: query bodies, set operations, derived tables, CTEs and
// table functions, and the rewrites of an output map that lean on them.
#include <gtest/gtest.h>

#include "engine/lineage/relations.hpp"
#include "engine/lineage/scope.hpp"
#include "engine/lineage/tree.hpp"
#include "support.hpp"

namespace {

using namespace lineage_test;

// Writes each column as "name: source source; ", so a column without sources, such as the literal
// one, still shows as "one:; ". The trailing space is part of the expected strings.
std::string map_text(const lin::ColumnMap& m) {
  std::string out;
  for (const auto& [k, v] : m) {
    out += k + ":";
    for (const auto& s : v) out += " " + plain(s);
    out += "; ";
  }
  return out;
}

// Holds the state that an Env works on. Tests pass only the Env to a function and then read
// relations here, so the Fixture must outlive every Env made from it. The constructor takes table
// names mapped to space-separated column lists.
struct Fixture {
  lin::SchemaIndex schema;
  lin::RelationMaps relations;
  lin::Memo memo;
  explicit Fixture(std::map<std::string, std::string> t) : schema(lin::SchemaIndex::from_document(tables(t))) {}
  lin::Env env(quorlane::SqlDialect d = quorlane::SqlDialect::Generic) {
    return lin::Env{schema, relations, lin::dialect_rules(d), false, &memo};
  }
};

TEST(LineageRelations, BodyColumnMaps) {
  struct Case {
    const char* sql;
    const char* map;
  };
  // Set operations pair columns by position under the first branch's names, so u.x joins a. With a
  // wildcard they pair by name instead, which leaves b with t.b alone. An unnamed expression that
  // begins a UNION is called _col_0, two outputs of the same name merge their sources, and VALUES
  // yields no columns.
  const Case cases[] = {
      {"SELECT a, b AS bb, a + b, 1 AS one FROM t", "a: t.a; a + b: t.a t.b; bb: t.b; one:; "},
      {"SELECT a, b FROM t UNION ALL SELECT x, y FROM u", "a: t.a u.x; b: t.b u.y; "},
      {"SELECT a FROM t UNION SELECT x, y FROM u", "a: t.a u.x; "},  // extra branch columns are dropped
      {"SELECT * FROM t UNION SELECT a FROM u", "a: t.a u.a; b: t.b; "},  // by name with a wildcard
      {"SELECT 1 + 2 UNION SELECT a FROM t", "_col_0: t.a; "},
      {"SELECT SUM(o.a) FROM t o", "SUM(o.a): t.a; "},
      {"SELECT a, b AS a FROM t", "a: t.a t.b; "},
      // The tables of an aliased derived table's SELECT are in scope too, so * reaches them.
      {"SELECT * FROM t o, (SELECT x FROM u) s", "a: t.a u.a; b: t.b; x: u.x; y: u.y; "},
      {"SELECT S.* FROM t s", "a: t.a; b: t.b; "},
      {"VALUES (1)", ""},
  };
  for (const Case& c : cases) {
    // A new Fixture for each row keeps relations and memo entries of one query from answering the
    // next.
    Fixture f(std::map<std::string, std::string>{{"t", "a b"}, {"u", "a x y"}});
    lin::Env env = f.env();
    lin::ColumnMap map;
    const auto s = parse(c.sql);
    lin::body_column_map(query_of(s).body, env, map);
    EXPECT_EQ(map_text(map), c.map) << c.sql;
  }
}

TEST(LineageRelations, NestedDerivedTablesToTenLevels) {
  auto nested = [](int levels) {
    std::string sql = "SELECT a AS deep FROM t";
    // Each pass wraps the query once more: two levels give SELECT * FROM (SELECT * FROM (SELECT a
    // AS deep FROM t) AS d0) AS d1.
    for (int i = 0; i < levels; ++i) sql = "SELECT * FROM (" + sql + ") AS d" + std::to_string(i);
    return sql;
  };
  // Ten wrappers still lead back to the base column and twelve do not; eleven is not pinned here.
  for (auto [levels, found] : {std::pair{10, true}, std::pair{12, false}}) {
    Fixture f(std::map<std::string, std::string>{{"t", "a"}});
    lin::Env env = f.env();
    const auto s = parse(nested(levels));
    const auto columns = lin::select_output_columns(query_of(s).body, env, 0);
    bool has = false;
    // Name and source are tested together, so a column called deep that has lost its way to t.a
    // does not count as found.
    for (const auto& c : columns) has = has || (c.name == "deep" && c.sources.count("\"t\".\"a\""));
    EXPECT_EQ(has, found) << levels;
  }
}

TEST(LineageRelations, DerivedTableRegistration) {
  Fixture f(std::map<std::string, std::string>{{"t", "a"}, {"u", "x"}});
  lin::Env env = f.env();
  // Covers a derived table nested in another (i in o), one inside a parenthesized join (inj), one
  // over VALUES (s2), and two without an alias that compete for a single name.
  const auto s = parse(
      "SELECT 1 FROM (SELECT a FROM t) AS s, (SELECT * FROM (SELECT x FROM u) AS i) AS o, (VALUES (1)) AS s2, "
      "(SELECT x FROM u) , (SELECT a FROM t) , (t JOIN (SELECT a AS n FROM t) AS inj ON TRUE)");
  lin::register_body_derived_tables(query_of(s).body, env);
  std::string names;
  for (const auto& [k, v] : f.relations) names += k + " ";
  // Each alias is stored in lower and upper case; the listing puts capitals before underscores and
  // underscores before small letters. s2 is absent because VALUES gives it no columns.
  EXPECT_EQ(names, "I INJ O S __DERIVED__ __derived__ i inj o s ");
  // o selects * from i, so this holds only if the map of i is available when o is worked out.
  EXPECT_EQ(map_text(*f.relations.find("o")), "x: u.x; ");
  EXPECT_EQ(map_text(*f.relations.find("__derived__")), "x: u.x; ");  // the first unaliased one wins
  EXPECT_EQ(map_text(*f.relations.find("inj")), "n: t.a; ");
}

TEST(LineageRelations, CteMaps) {
  Fixture f(std::map<std::string, std::string>{{"t", "a b"}});
  lin::Env env = f.env();
  // c2 reads orders_cte, so its column up can reach t.a only through the map of the CTE before it:
  // up, then amt, then t.a.
  const auto s = parse(
      "WITH orders_cte AS (SELECT a AS amt FROM t), c2 AS (SELECT amt + 1 AS up FROM orders_cte), "
      "empty AS (VALUES (1)) SELECT * FROM c2");
  lin::cte_lineage(query_of(s), env);
  EXPECT_EQ(map_text(*f.relations.find("ORDERS_CTE")), "amt: t.a; ");
  EXPECT_EQ(map_text(*f.relations.find("orders_cte")), "amt: t.a; ");
  EXPECT_EQ(map_text(*f.relations.find("c2")), "up: t.a; ");
  // Unlike a derived table over VALUES, such a CTE is registered, with an empty map. The pointer
  // has to be checked before the next line dereferences it.
  ASSERT_NE(f.relations.find("empty"), nullptr);
  EXPECT_TRUE(f.relations.find("empty")->empty());
}

TEST(LineageRelations, TableFunctions) {
  struct Case {
    const char* sql;
    const char* alias;
    const char* map;  // nullptr: nothing registered
  };
  // A single argument gives a column named after the alias. With a column list, arguments pair by
  // position and a surplus name takes all of them, so r gets t.a and t.b. STRUCT fields become
  // columns of their own. generate_series has no column arguments and registers nothing. Without
  // an alias, UNNEST is skipped while my_func is stored under its function name.
  const Case cases[] = {
      {"SELECT 1 FROM t CROSS JOIN UNNEST(t.tags) AS tag", "tag", "tag: t.tags; "},
      {"SELECT 1 FROM t, UNNEST(t.a, t.b) AS u(p, q, r)", "u", "p: t.a; q: t.b; r: t.a t.b; "},
      {"SELECT 1 FROM t, UNNEST([STRUCT(t.id AS oid, t.a AS amount)]) AS s", "s", "amount: t.a; oid: t.id; "},
      {"SELECT 1 FROM generate_series(1, 10) AS g(n)", "g", nullptr},
      {"SELECT 1 FROM t, LATERAL FLATTEN(input => t.tags) AS f", "f", "f: t.tags; "},
      {"SELECT 1 FROM t, TABLE(FLATTEN(t.tags)) AS f", "f", "f: t.tags; "},
      {"SELECT 1 FROM t, UNNEST(t.tags)", "", nullptr},
      {"SELECT 1 FROM t, my_func(t.a)", "my_func", "my_func: t.a; "},
  };
  for (const Case& c : cases) {
    Fixture f(std::map<std::string, std::string>{{"t", "a b tags id"}});
    lin::Env env = f.env();
    const auto s = parse(c.sql);
    lin::register_table_functions_in_query(query_of(s), env);
    const lin::ColumnMap* m = f.relations.find(c.alias);
    // A null map demands that the alias be absent, which differs from being registered with an
    // empty map.
    if (!c.map) {
      EXPECT_EQ(m, nullptr) << c.sql;
    } else {
      ASSERT_NE(m, nullptr) << c.sql;
      EXPECT_EQ(map_text(*m), c.map) << c.sql;
    }
  }
  // Snowflake keys the columns upper-case and registers both spellings of the alias.
  Fixture f(std::map<std::string, std::string>{{"t", "tags"}});
  lin::Env env = f.env(quorlane::SqlDialect::Snowflake);
  const auto s = parse("SELECT 1 FROM t CROSS JOIN UNNEST(t.tags) AS tag");
  lin::register_table_functions_in_query(query_of(s), env);
  ASSERT_NE(f.relations.find("TAG"), nullptr);
  EXPECT_EQ(map_text(*f.relations.find("tag")), "TAG: T.TAGS; ");
  // Without a schema nothing is registered.
  Fixture empty(std::map<std::string, std::string>{});
  lin::Env bare = empty.env();
  lin::register_table_functions_in_query(query_of(s), bare);
  EXPECT_TRUE(empty.relations.empty());
}

TEST(LineageRelations, UnionPropagation) {
  struct Case {
    const char* sql;
    const char* outputs;  // output names present before, space separated
    const char* after;
  };
  // Only outputs that already exist are filled. Branches pair by position, so x takes a.x and b.y,
  // and the surplus z takes b.z when z is an output. EXCEPT adds no sources, a union one derived
  // table deeper still reaches id, and with no outputs none is created.
  const Case cases[] = {
      {"SELECT id FROM (SELECT id FROM a UNION ALL SELECT id FROM b) AS u", "id", "id: [a.id, b.id]\n"},
      {"SELECT x FROM (SELECT x FROM a UNION SELECT y FROM b) AS u", "x", "x: [a.x, b.y]\n"},
      {"SELECT * FROM (SELECT * FROM (SELECT id FROM a UNION SELECT id FROM b) AS i) AS o", "id",
       "id: [a.id, b.id]\n"},
      {"SELECT x FROM (SELECT x FROM a EXCEPT SELECT x FROM b) AS u", "x", "x: []\n"},
      {"SELECT x FROM (SELECT x FROM a UNION SELECT y, z FROM b) AS u", "x z", "x: [a.x, b.y]\nz: [b.z]\n"},
      {"SELECT x FROM (SELECT x FROM a UNION SELECT y FROM b) AS u", "", ""},
  };
  for (const Case& c : cases) {
    Fixture f(std::map<std::string, std::string>{{"a", "id x"}, {"b", "id y z"}});
    lin::Env env = f.env();
    lin::OutputMap out;
    // Naming out[n] creates the output with no sources. Spaces around both strings make the search
    // match whole names only.
    for (const std::string& n : {std::string("id"), std::string("x"), std::string("z")})
      if (std::string(" ") .append(c.outputs).append(" ").find(" " + n + " ") != std::string::npos) out[n];
    const auto s = parse(c.sql);
    lin::for_each_relation(*lin::first_select(query_of(s).body),
                           [&](const gsp::TableFactor& r) { lin::propagate_union_lineage(r, out, env); });
    EXPECT_EQ(show(plain_dict(out)), c.after) << c.sql;
  }
}

TEST(LineageRelations, TableFunctionSubstitution) {
  Fixture f(std::map<std::string, std::string>{{"orders", "items"}});
  lin::Env env = f.env();
  lin::AliasMap aliases;
  aliases["o"] = "orders";
  std::map<std::string, lin::ColumnRefs> args;
  // The argument is written with the alias o, so the result depends on aliases turning o.items
  // into orders.items.
  args["f"] = {lin::ColumnRef{"items", "o"}};
  args["g"] = {};
  lin::OutputMap out;
  // The table part of a key is matched without regard to case or leading database and schema, so
  // "F" finds f. Its replacement, orders.items, is already present and the two collapse into one,
  // while solo has no table part and stays.
  out["v"] = {"\"db\".\"s\".\"F\".\"value\"", "\"orders\".\"items\"", "solo"};
  // g has an entry but no arguments, so its source is removed and w ends up empty. h below has no
  // entry at all, so its source is kept.
  out["w"] = {"\"g\".\"x\""};
  out["z"] = {"\"h\".\"x\""};
  lin::substitute_table_function_sources(out, args, aliases, env);
  EXPECT_EQ(show(plain_dict(out)), "v: [orders.items, solo]\nw: []\nz: [h.x]\n");
}

TEST(LineageRelations, ShortenedKeysUnlessTheSchemaIsDotted) {
  lin::OutputMap out;
  out["a"] = {"\"db\".\"sch\".\"orders\".\"id\"", "\"orders\".\"id\""};
  // Copied before the first call, since shortening edits the map in place and the second call
  // needs the long keys again.
  lin::OutputMap copy = out;
  lin::shorten_quoted_source_keys(out, lin::SchemaIndex::from_document(tables({{"orders", "id"}})), false);
  EXPECT_EQ(*out.find("a"), (lin::SourceSet{"\"orders\".\"id\""}));  // the two merge
  // One table name with a dot, sch.orders, is enough to leave the keys as they are, so both the
  // long and the short one remain.
  lin::shorten_quoted_source_keys(copy, lin::SchemaIndex::from_document(tables({{"sch.orders", "id"}})), false);
  EXPECT_EQ(copy.find("a")->size(), 2u);
}

TEST(LineageRelations, WildcardExclusions) {
  // Names from every wildcard go into one set, whichever of EXCLUDE or EXCEPT is used, and without
  // recording that c belonged to t.*. The plain item d adds nothing. The flag selects upper-case
  // spelling.
  const auto s = parse("SELECT * EXCLUDE (a, b), t.* EXCEPT (c), d FROM t");
  const auto& items = lin::first_select(query_of(s).body)->projection;
  EXPECT_EQ(lin::wildcard_excluded_names(items, false), (std::set<std::string>{"a", "b", "c"}));
  EXPECT_EQ(lin::wildcard_excluded_names(items, true), (std::set<std::string>{"A", "B", "C"}));
}

}  // namespace
