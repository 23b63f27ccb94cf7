// From a reference to source keys: the scope resolver, the source-list followers and their
// depth limits, and the lookups in the virtual tables' column maps.
#include <gtest/gtest.h>

#include "engine/lineage/resolve.hpp"
#include "engine/lineage/scope.hpp"
#include "support.hpp"

namespace {

using namespace lineage_test;

lin::ColumnMap columns(std::initializer_list<std::pair<const char*, std::set<std::string>>> entries) {
  lin::ColumnMap m;
  for (const auto& [k, v] : entries) m[k] = v;
  return m;
}

std::string keys_text(const lin::Keys& keys) {
  std::string out;
  for (const auto& k : keys) out += (out.empty() ? "" : " ") + plain(k);
  return out;
}

struct Scope {
  lin::SchemaIndex schema;
  lin::RelationMaps relations;
  lin::AliasMap aliases;
  lin::Env env(quorlane::SqlDialect d = quorlane::SqlDialect::Generic) {
    return lin::Env{schema, relations, lin::dialect_rules(d)};
  }
};

TEST(LineageResolve, ReferencesInAScope) {
  Scope s;
  s.schema = lin::SchemaIndex::from_document(tables({{"t", "x"}, {"u", "y k"}, {"w", "k"}}));
  s.relations["c"] = columns({{"ID", {"\"t\".\"x\""}}});
  s.relations["d"] = columns({{"v", {"\"u\".\"y\""}}});
  s.aliases["c"] = "c";
  s.aliases["t"] = "t";
  s.aliases["u"] = "u";
  s.aliases["d"] = std::string(lin::kSubquery);
  struct Case {
    std::optional<std::string> qualifier;
    const char* column;
    quorlane::SqlDialect dialect;
    const char* keys;
  };
  using D = quorlane::SqlDialect;
  const Case cases[] = {
      {"c", "id", D::Snowflake, "t.x"},  // the folded name is in the CTE's map
      {"c", "id", D::Generic, "c.id"},   // found only by case: keyed on the CTE
      {"d", "zz", D::Generic, ""},       // a derived table lacking the column
      {"d", "v", D::Generic, "u.y"},
      {"nowhere", "q", D::Generic, "nowhere.q"},  // a table the schema does not know stays as written
      {"T", "x", D::Generic, "t.x"},
      {std::nullopt, "k", D::Generic, "u.k"},  // t lacks k, u has it
      {std::nullopt, "v", D::Generic, "u.y"},  // the derived table's map
      {std::nullopt, "missing", D::Generic, ""},
  };
  for (const Case& c : cases) {
    const lin::Env env = s.env(c.dialect);
    EXPECT_EQ(keys_text(lin::resolve_ref_sources({c.column, c.qualifier}, s.aliases, env)), c.keys)
        << c.qualifier.value_or("") << "." << c.column;
  }
}

TEST(LineageResolve, ColumnsNobodyInScopeHolds) {
  Scope s;
  s.schema = lin::SchemaIndex::from_document(tables({{"a", "x"}, {"b", "only_b"}}));
  s.aliases["a"] = "a";
  const lin::ColumnRef ref{"only_b", std::nullopt};
  EXPECT_EQ(keys_text(lin::resolve_ref_sources(ref, s.aliases, s.env())), "");
  EXPECT_EQ(keys_text(lin::resolve_ref_sources(ref, s.aliases, s.env(quorlane::SqlDialect::TSql))), "b.only_b");
  EXPECT_EQ(keys_text(lin::resolve_ref_sources(ref, lin::AliasMap{}, s.env())), "b.only_b");  // no FROM
  // An output made earlier in the same SELECT answers only what no source holds.
  const lin::ColumnMap current = columns({{"x", {"\"z\".\"z\""}}, {"lateral", {"\"a\".\"x\""}}});
  EXPECT_EQ(keys_text(lin::resolve_ref_sources({"lateral", std::nullopt}, s.aliases, s.env(), &current)), "a.x");
  EXPECT_EQ(keys_text(lin::resolve_ref_sources({"x", std::nullopt}, s.aliases, s.env(), &current)), "a.x");
}

TEST(LineageResolve, ExpressionsRetryWithWindowKeys) {
  Scope s;
  s.schema = lin::SchemaIndex::from_document(tables({{"t", "g x"}}));
  s.aliases["t"] = "t";
  lin::SourceSet out;
  lin::expression_sources(expr("COUNT(*) OVER (PARTITION BY g)"), s.aliases, s.env(), out);
  EXPECT_EQ(out, (lin::SourceSet{"\"t\".\"g\""}));
  out.clear();
  lin::expression_sources(expr("SUM(x) OVER (PARTITION BY g)"), s.aliases, s.env(), out);
  EXPECT_EQ(out, (lin::SourceSet{"\"t\".\"x\""}));
  out.clear();
  lin::Env values = s.env();
  values.values_only = true;
  lin::expression_sources(expr("CASE WHEN g > 0 THEN x END"), s.aliases, values, out);
  EXPECT_EQ(out, (lin::SourceSet{"\"t\".\"x\""}));
}

// s0 -> s1 -> ... -> s<n-1> -> base, where only base has the column.
lin::SourceLists chain(int n) {
  lin::SourceLists lists;
  for (int i = 0; i < n; ++i) lists["s" + std::to_string(i)] = {i + 1 < n ? "s" + std::to_string(i + 1) : "base"};
  return lists;
}

TEST(LineageResolve, SourceListDepths) {
  const auto schema = lin::SchemaIndex::from_document(tables({{"base", "x"}}));
  // Through CTE and derived-table lists: levels 0 to 10.
  const auto eleven = chain(11), twelve = chain(12);
  EXPECT_EQ(keys_text(lin::resolve_through_source_lists("s0", "x", eleven, schema, false)), "base.x");
  EXPECT_EQ(keys_text(lin::resolve_through_source_lists("s0", "x", twelve, schema, false)), "");
  // Through derived tables only: levels 0 to 5.
  const auto seven = chain(7);
  EXPECT_EQ(keys_text(lin::resolve_through_derived_sources("s0", "x", seven, schema, false)), "");
  EXPECT_EQ(keys_text(lin::resolve_through_derived_sources("s1", "x", seven, schema, false)), "base.x");
  // A derived source over one table that lacks the column: no key of a column the table lacks.
  lin::SourceLists one;
  one["d"] = {"base"};
  EXPECT_EQ(keys_text(lin::resolve_through_source_lists("D", "nope", one, schema, false)), "");
  EXPECT_EQ(keys_text(lin::resolve_through_derived_sources("d", "nope", one, schema, false)), "");
  lin::SourceLists two;
  two["d"] = {"base", "other"};
  EXPECT_EQ(keys_text(lin::resolve_through_source_lists("d", "nope", two, schema, false)), "");
  lin::SourceLists nested;
  nested["s"] = {"t1", "t2"};
  nested["t2"] = {"base"};
  EXPECT_EQ(keys_text(lin::resolve_through_derived_sources("s", "x", nested, schema, true)), "BASE.X");
}

TEST(LineageResolve, VirtualTableColumns) {
  const auto schema = lin::SchemaIndex::from_document(tables({{"x", "q"}}));
  lin::RelationMaps relations;
  relations["a"] = columns({{"x", {"\"a1\".\"x\""}}});
  relations["x"] = columns({{"x", {"\"x1\".\"x\""}}});
  relations["e"] = columns({{"X", {}}, {"y", {"\"e1\".\"y\""}}});
  EXPECT_EQ(keys_text(*lin::find_column_in_alias_column_maps(relations, lin::SchemaIndex{}, "x", false)), "x1.x");
  // Once x is a schema table only the named lookup reads it.
  EXPECT_EQ(keys_text(*lin::find_column_in_alias_column_maps(relations, schema, "x", false)), "x1.x");
  EXPECT_EQ(keys_text(*lin::find_column_in_alias_column_maps(relations, schema, "Y", false)), "e1.y");
  EXPECT_FALSE(lin::find_column_in_alias_column_maps(relations, schema, "none", false));
  EXPECT_FALSE(lin::column_sources_in_map("X", *relations.find("e")));  // an empty set gives no answer
  EXPECT_EQ(keys_text(*lin::column_sources_in_map("Y", *relations.find("e"))), "e1.y");
  const lin::ColumnMap* found = lin::find_relation_columns(relations, "E");
  ASSERT_NE(found, nullptr);
  EXPECT_NE(lin::find_column(*found, "x"), nullptr);  // upper-cased first
}

TEST(LineageResolve, QueryLevelResolution) {
  const auto schema = lin::SchemaIndex::from_document(tables({{"orders", "id amount"}, {"z_last", "zz"}}));
  lin::NameSet ctes;
  ctes["c"] = true;
  lin::SourceLists cte_sources, derived;
  cte_sources["c"] = {"orders"};
  derived["d"] = {"orders"};
  const lin::Resolution r{schema, ctes, cte_sources, derived, {}};
  lin::AliasMap aliases;
  aliases["c"] = "c";
  aliases["d"] = std::string(lin::kSubquery);
  aliases["o"] = "orders";
  struct Case {
    std::optional<std::string> qualifier;
    const char* column;
    const char* column_sources;
    const char* item_ref;
  };
  const Case cases[] = {
      {"c", "amount", "orders.amount", "orders.amount"},
      {"d", "id", "orders.id", "orders.id"},
      {"O", "id", "orders.id", "orders.id"},
      {"unknown", "id", "", "unknown.id"},
      {std::nullopt, "amount", "orders.amount", "orders.amount"},
      {std::nullopt, "zz", "", ""},  // no relation in scope holds it: not another table's column
  };
  for (const Case& c : cases) {
    const lin::ColumnRef ref{c.column, c.qualifier};
    EXPECT_EQ(keys_text(lin::resolve_column_sources(ref, aliases, r)), c.column_sources) << c.column;
    EXPECT_EQ(keys_text(lin::resolve_cte_item_ref(ref, aliases, r)), c.item_ref) << c.column;
  }
  EXPECT_TRUE(lin::qualifiers_resolve({"\"orders\".\"id\""}, schema));
  EXPECT_FALSE(lin::qualifiers_resolve({"\"orders\".\"id\"", "\"x\".\"id\""}, schema));
  EXPECT_FALSE(lin::qualifiers_resolve({}, schema));
  EXPECT_FALSE(lin::qualifiers_resolve({"bare"}, schema));
}

}  // namespace
