// The CREATE TABLE properties in each target's form: WITH pairs, property nodes, or nothing.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "../generator/test_util.hpp"
#include "sql/pipeline/kit/passes.hpp"
#include "sql/pipeline/table_properties.hpp"

namespace vernatic {
namespace {

using namespace gentest;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Expected nodes are built with this helper too, so a column that moves into a partitioning must
// keep its String type to match.
ColumnDef column(const char* name) {
  ColumnDef c;
  c.name = ident(name);
  c.data_type = DataType(DataType::String{});
  return c;
}

// The default columns include ds and hr, the names the partitionings use, so a test can see
// whether a rewrite moves a column or leaves it.
CreateTable table_with(Pairs pairs, std::vector<const char*> columns = {"id", "ds", "hr"}) {
  CreateTable t;
  t.name = table_ref("events");
  for (const char* c : columns) t.columns.push_back(column(c));
  t.with_properties = std::move(pairs);
  return t;
}

// Builds the vector by pushing each argument in order, because a braced initializer list would
// copy the expressions instead of moving them.
template <typename... E>
std::vector<Expression> list(E&&... e) {
  std::vector<Expression> out;
  (out.push_back(std::forward<E>(e)), ...);
  return out;
}

// When hive is false the flag stays unset rather than holding a false literal, so the two forms
// differ in the node itself.
Expression file_format(Expression format, bool hive) {
  FileFormatProperty p;
  p.this_ = std::move(format);
  if (hive) p.hive_format = Expression::make<Kind::Boolean>(BooleanLiteral{true});
  return Expression::make<Kind::FileFormatProperty>(std::move(p));
}
// The items are wrapped in a Tuple even when there is only one.
Expression partitioned_by(std::vector<Expression> items) {
  Tuple t;
  t.expressions = std::move(items);
  PartitionedByProperty p;
  p.this_ = Expression::make<Kind::Tuple>(std::move(t));
  return Expression::make<Kind::PartitionedByProperty>(std::move(p));
}
// Each key becomes a string literal on the left of an Eq. The loop runs over keys, so values needs
// at least as many entries.
Expression properties(std::vector<const char*> keys, std::vector<Expression> values) {
  Properties p;
  for (std::size_t i = 0; i < keys.size(); ++i) p.expressions.push_back(bin<Kind::Eq>(str(keys[i]), std::move(values[i])));
  return Expression::make<Kind::Properties>(std::move(p));
}

std::vector<std::string> column_names(const CreateTable& t) {
  std::vector<std::string> out;
  for (const ColumnDef& c : t.columns) out.push_back(c.name.name);
  return out;
}

// Node lists are compared by their printed form, which also makes a mismatch readable.
std::vector<std::string> debug_texts(const std::vector<Expression>& nodes) {
  std::vector<std::string> out;
  for (const Expression& n : nodes) out.push_back(debug_string(n));
  return out;
}

// Each case rewrites a fresh table in place and compares the pairs in order, so the position of a
// pair counts as well as its text. In the T-SQL case the partitioning moves ahead of foo.
TEST(TableProperties, WithPairsPerTarget) {
  using T = DialectType;
  const Pairs orc = {{"format", "'ORC'"}, {"partitioned_by", "ARRAY['ds', 'hr']"}, {"foo", "'x'"}};
  struct Case {
    const char* name;
    T target;
    Pairs in, want;
  };
  const Case cases[] = {
      {"Trino keeps an ARRAY partitioning as it is", T::Trino, orc,
       {{"format", "'ORC'"}, {"PARTITIONED_BY", "ARRAY['ds', 'hr']"}, {"foo", "'x'"}}},
      {"Presto makes an array of a column list", T::Presto, {{"partitioned_by", "(ds, \"hr\")"}},
       {{"PARTITIONED_BY", "ARRAY['ds', 'hr']"}}},
      {"Athena, one column", T::Athena, {{"PARTITIONED_BY", " ds "}}, {{"PARTITIONED_BY", "ARRAY['ds']"}}},
      {"Snowflake spells the key FORMAT", T::Snowflake, {{"Format", "''ORC''"}}, {{"FORMAT", "'ORC'"}}},
      {"T-SQL keeps the partitioning text", T::TSQL, {{"foo", "1"}, {"partitioned_by", "(ds)"}},
       {{"PARTITIONED_BY", "(ds)"}, {"foo", "1"}}},
      {"the later of two formats wins", T::Trino, {{"format", "'ORC'"}, {"format", "'PARQUET'"}},
       {{"format", "'PARQUET'"}}},
      {"DuckDB keeps none", T::DuckDB, orc, {}},
  };
  for (const Case& c : cases) {
    CreateTable t = table_with(c.in);
    dialects::rewrite_table_properties(t, c.target);
    EXPECT_EQ(t.with_properties, c.want) << c.name;
    // These targets take pairs, or nothing at all for DuckDB, so no property node may appear.
    EXPECT_TRUE(t.properties.empty()) << c.name;
  }
}

TEST(TableProperties, PairsBecomeNodesForHiveAndSpark) {
  // The values cover each shape: quoted text, a number, an array and a bare word, which becomes an
  // identifier.
  const Pairs pairs = {{"format", "'PARQUET'"}, {"partitioned_by", "ARRAY['ds']"}, {"foo", "'x'"}, {"n", "12"},
                       {"tags", "ARRAY['a', 'b']"}, {"mode", "fast"}};
  // Expected order: the format, the partitioning, then one Properties node gathering the remaining
  // pairs. The nodes are built anew for each target, since the flag and the partition items
  // differ.
  auto nodes = [](bool hive, std::vector<Expression> partition) {
    std::vector<Expression> out;
    out.push_back(file_format(Expression::identifier("PARQUET"), hive));
    out.push_back(partitioned_by(std::move(partition)));
    out.push_back(properties({"foo", "n", "tags", "mode"},
                             list(str("x"), num("12"),
                                  Expression::make<Kind::Function>(make_function("ARRAY", list(str("a"), str("b")))),
                                  Expression::identifier("fast"))));
    return out;
  };

  // Hive: STORED AS, and the partition columns move out of the column list.
  CreateTable hive = table_with(pairs);
  dialects::rewrite_table_properties(hive, DialectType::Hive);
  EXPECT_TRUE(hive.with_properties.empty());
  // Only ds is named in the partitioning, so hr stays an ordinary column.
  EXPECT_EQ(column_names(hive), (std::vector<std::string>{"id", "hr"}));
  // Hive's partitioning holds the whole column definition, type included, because the column is no
  // longer declared in the table's list.
  EXPECT_EQ(debug_texts(hive.properties),
            debug_texts(nodes(true, list(Expression::make<Kind::ColumnDef>(column("ds"))))));

  // Spark: USING, and the partition columns by name.
  CreateTable spark = table_with(pairs);
  dialects::rewrite_table_properties(spark, DialectType::Spark);
  EXPECT_EQ(column_names(spark), (std::vector<std::string>{"id", "ds", "hr"}));
  // Spark's columns stay declared in the table, so a plain reference is enough.
  EXPECT_EQ(debug_texts(spark.properties), debug_texts(nodes(false, list(col("ds")))));

  // No column of that name: Hive adds no partitioning.
  CreateTable none = table_with({{"partitioned_by", "(missing)"}});
  dialects::rewrite_table_properties(none, DialectType::Hive);
  EXPECT_TRUE(none.properties.empty());
}

TEST(TableProperties, NodesBecomePairsForTrino) {
  // Starting with id alone shows which partition items add a column to the table.
  CreateTable t = table_with({}, {"id"});
  t.properties.push_back(file_format(Expression::identifier("ORC"), false));
  // Four kinds of item: a definition, a column reference, a bare identifier and an expression.
  // Each becomes a quoted string in the array, the last one as its SQL text 'a + 1'.
  t.properties.push_back(partitioned_by(list(Expression::make<Kind::ColumnDef>(column("ds")), col("hr"),
                                             Expression::identifier("region"), bin<Kind::Add>(col("a"), num("1")))));
  t.properties.push_back(properties({"k", "q"}, list(num("3"), str("v"))));
  // A node with no pair form here must stay in properties. The clone goes into the table so that
  // kept is still whole for the comparison at the end.
  Expression kept = Expression::make<Kind::EngineProperty>(EngineProperty{});
  t.properties.push_back(kept.clone());
  dialects::rewrite_table_properties(t, DialectType::Trino);
  EXPECT_EQ(t.with_properties, (Pairs{{"format", "'ORC'"},
                                       {"PARTITIONED_BY", "ARRAY['ds', 'hr', 'region', 'a + 1']"},
                                       {"k", "3"},
                                       {"q", "'v'"}}));
  // ds came with a definition, so it joins the column list; hr and region were only names and add
  // nothing.
  EXPECT_EQ(column_names(t), (std::vector<std::string>{"id", "ds"}));
  ASSERT_EQ(t.properties.size(), 1u);
  EXPECT_EQ(t.properties[0], kept);

  // Other targets: a quoted format is written as a bare word; DuckDB drops every node.
  CreateTable snowflake = table_with({});
  // The Hive flag is set on purpose: the rewrite changes the format value and must leave the flag
  // as it was.
  snowflake.properties.push_back(file_format(str("ORC"), true));
  dialects::rewrite_table_properties(snowflake, DialectType::Snowflake);
  EXPECT_EQ(debug_texts(snowflake.properties), debug_texts(list(file_format(Expression::identifier("ORC"), true))));
  CreateTable duckdb = table_with({});
  duckdb.properties.push_back(file_format(str("ORC"), false));
  dialects::rewrite_table_properties(duckdb, DialectType::DuckDB);
  EXPECT_TRUE(duckdb.properties.empty());
}

TEST(TableProperties, ValueTexts) {
  struct Case {
    const char* text;
    Expression want;
  };
  std::vector<Case> cases;
  // Spaces outside the quotes are trimmed, those inside are kept.
  cases.push_back({" 'a b' ", str("a b")});
  cases.push_back({"''", str("")});
  // A lone quote cannot both open and close a string, so it falls through to an identifier.
  cases.push_back({"'", Expression::identifier("'")});
  cases.push_back({"-42", num("-42")});
  cases.push_back({"1.5e3", num("1.5e3")});
  // Twenty digits exceed a 64-bit integer, so the number has to be carried as text.
  cases.push_back({"99999999999999999999", num("99999999999999999999")});
  // A second dot means this is no number, and the text is kept as an identifier.
  cases.push_back({"1.2.3", Expression::identifier("1.2.3")});
  // The keyword matches in any case, and the bare b becomes a string just like the quoted 'a'.
  cases.push_back({"Array[ 'a' , b]", Expression::make<Kind::Function>(make_function("ARRAY", list(str("a"), str("b"))))});
  cases.push_back({"ARRAY[]", Expression::make<Kind::Function>(make_function("ARRAY", {}))});
  // One letter short of the array keyword, so it is read as a plain word.
  cases.push_back({"arra", Expression::identifier("arra")});
  cases.push_back({"snappy", Expression::identifier("snappy")});
  for (const Case& c : cases)
    EXPECT_EQ(debug_string(dialects::property_value_expression(c.text)), debug_string(c.want)) << c.text;
}

// The rewrite is reached here through the statement pass, which hands back a new result instead of
// editing the table in place; exactly one format pair must come out.
TEST(TableProperties, TheCrossDialectRewriteRunsThemForCreateTable) {
  auto out = dialects::cross_dialect_rewrite_statement(
      Expression::make<Kind::CreateTable>(table_with({{"format", "'ORC'"}})), DialectType::Generic, DialectType::Trino);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->get<Kind::CreateTable>().with_properties, (Pairs{{"format", "'ORC'"}}));
}

}  // namespace
}  // namespace vernatic
