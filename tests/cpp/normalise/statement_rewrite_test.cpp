// The statement-level steps of the cross-dialect rewrite, through cross_dialect_rewrite_statement
// on statements the parser does not read yet, compared as trees.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../generator/test_util.hpp"
#include "sql/pipeline/kit/passes.hpp"

namespace vernatic {
namespace {

using namespace gentest;
using T = DialectType;

// ADD_FAILURE lets this helper return a value, which the ASSERT macros would not allow. A failed
// rewrite is recorded with its error text, and the Null literal returned in its place is there
// only to satisfy the return type.
Expression rewritten(Expression statement, T source, T target) {
  auto out = dialects::cross_dialect_rewrite_statement(std::move(statement), source, target);
  if (!out) {
    ADD_FAILURE() << out.error().to_string();
    return Expression::make<Kind::Null>(Null{});
  }
  return std::move(*out);
}

// Sets only the name and the type. Nullability, constraints and their order keep their defaults,
// so a test that depends on them sets them itself.
ColumnDef column_def(std::string_view name, DataType type) {
  ColumnDef c;
  c.name = ident(name);
  c.data_type = std::move(type);
  return c;
}

// The column d, with its type, exists only inside the PARTITIONED BY tuple, while a is the one
// entry in columns. A target that wants d among the ordinary columns must therefore move it there.
// Each call builds a fresh tree, since rewritten consumes its argument and the result is compared
// with an untouched copy.
Expression partitioned_table() {
  CreateTable t;
  t.name = table_ref("t");
  t.columns.push_back(column_def("a", DataType(DataType::Int{})));
  Tuple part;
  part.expressions.push_back(Expression::make<Kind::ColumnDef>(column_def("d", DataType(DataType::String{}))));
  PartitionedByProperty p;
  p.this_ = Expression::make<Kind::Tuple>(std::move(part));
  t.properties.push_back(Expression::make<Kind::PartitionedByProperty>(std::move(p)));
  return Expression::make<Kind::CreateTable>(std::move(t));
}

TEST(CrossDialectStatement, PartitionColumnsOfTheHiveFamily) {
  EXPECT_EQ(rewritten(partitioned_table(), T::Spark, T::Hive), partitioned_table());

  // Databricks takes d as an ordinary column, appended after a, which makes two columns. The
  // property survives but its tuple now holds a bare column reference instead of a typed
  // definition.
  Expression dbx = rewritten(partitioned_table(), T::Spark, T::Databricks);
  const CreateTable& d = dbx.get<Kind::CreateTable>();
  ASSERT_EQ(d.columns.size(), 2u);
  EXPECT_EQ(d.columns[1].name.name, "d");
  ASSERT_EQ(d.properties.size(), 1u);
  Tuple named;
  named.expressions.push_back(col("d"));
  PartitionedByProperty p;
  p.this_ = Expression::make<Kind::Tuple>(std::move(named));
  EXPECT_EQ(d.properties[0], Expression::make<Kind::PartitionedByProperty>(std::move(p)));

  // For Trino the partitioning changes place: the property is gone, and a WITH entry names the
  // column as a quoted string inside an ARRAY text.
  Expression trino = rewritten(partitioned_table(), T::Spark, T::Trino);
  const CreateTable& tr = trino.get<Kind::CreateTable>();
  EXPECT_EQ(tr.columns.size(), 2u);
  EXPECT_TRUE(tr.properties.empty());
  ASSERT_EQ(tr.with_properties.size(), 1u);
  EXPECT_EQ(tr.with_properties[0], (std::pair<std::string, std::string>{"PARTITIONED_BY", "ARRAY['d']"}));

  // DuckDB loses the partitioning but must not lose the column: d still arrives in columns.
  Expression duck = rewritten(partitioned_table(), T::Spark, T::DuckDB);
  EXPECT_EQ(duck.get<Kind::CreateTable>().columns.size(), 2u);
  EXPECT_TRUE(duck.get<Kind::CreateTable>().properties.empty());
}

TEST(CrossDialectStatement, ColumnsAndConstraintsForTheTarget) {
  auto table = [] {
    CreateTable t;
    t.name = table_ref("t");
    // The flag is the integer_spelling that the Spark checks below expect to be cleared.
    ColumnDef id = column_def("id", DataType(DataType::Int{true}));
    id.auto_increment = true;
    // Nullability is stated twice, here and as a Null constraint, so a target that drops it has to
    // clear both places.
    id.nullable = true;
    id.constraints.push_back(ColumnConstraint(ColumnConstraint::Null{}));
    id.constraint_order.push_back(ColumnConstraintKind::AutoIncrement);
    t.columns.push_back(std::move(id));
    DataType::Array arr;
    arr.element_type = Box<DataType>(DataType(DataType::Int{}));
    t.columns.push_back(column_def("xs", DataType(std::move(arr))));
    TableConstraint::PrimaryKey pk;
    // The sort direction is part of the identifier text here. The rewrite cuts off an upper-case
    // ASC or DESC suffix, while the lower-case "x asc" comes through whole, so the match is
    // case-sensitive.
    pk.columns = {ident("a ASC"), ident("b DESC"), ident("x asc")};
    pk.modifiers.clustered = "CLUSTERED";
    t.constraints.push_back(TableConstraint(std::move(pk)));
    t.constraints.push_back(TableConstraint(TableConstraint::Check{std::nullopt, col("c"), {}}));
    return Expression::make<Kind::CreateTable>(std::move(t));
  };

  Expression spark = rewritten(table(), T::TSQL, T::Spark);
  const CreateTable& s = spark.get<Kind::CreateTable>();
  // Two constraints went in and one comes out: Spark keeps the primary key and drops the CHECK.
  // The size is asserted first because the next line dereferences the first constraint.
  ASSERT_EQ(s.constraints.size(), 1u);
  const auto& pk = *s.constraints[0].get_if<TableConstraint::PrimaryKey>();
  EXPECT_EQ(pk.columns[0].name, "a");
  EXPECT_EQ(pk.columns[1].name, "b");
  EXPECT_EQ(pk.columns[2].name, "x asc");
  EXPECT_FALSE(pk.modifiers.clustered.has_value());
  EXPECT_FALSE(s.columns[0].data_type.get_if<DataType::Int>()->integer_spelling);
  EXPECT_FALSE(s.columns[0].nullable.has_value());
  EXPECT_TRUE(s.columns[0].constraints.empty());

  // Databricks differs from Spark on the same id column: INT is widened to BIGINT, and the
  // explicit nullable mark stays.
  Expression dbx = rewritten(table(), T::TSQL, T::Databricks);
  EXPECT_TRUE(dbx.get<Kind::CreateTable>().columns[0].data_type.is<DataType::BigInt>());
  EXPECT_EQ(dbx.get<Kind::CreateTable>().columns[0].nullable, true);

  Expression pg = rewritten(table(), T::TSQL, T::PostgreSQL);
  const ColumnDef& serial = pg.get<Kind::CreateTable>().columns[0];
  // The input order held AutoIncrement alone, so NotNull is added by the rewrite, after it. The
  // nullable flag must agree and turns from true to false.
  EXPECT_EQ(serial.constraint_order,
            (std::vector<ColumnConstraintKind>{ColumnConstraintKind::AutoIncrement, ColumnConstraintKind::NotNull}));
  EXPECT_EQ(serial.nullable, false);
  EXPECT_EQ(pg.get<Kind::CreateTable>().constraints.size(), 2u);

  // The element type is lost on the way to Snowflake: an array of INT becomes the bare custom type
  // ARRAY.
  Expression sf = rewritten(table(), T::TSQL, T::Snowflake);
  EXPECT_EQ(sf.get<Kind::CreateTable>().columns[1].data_type, DataType(DataType::Custom{"ARRAY"}));
}

TEST(CrossDialectStatement, InsertViewAndIndex) {
  auto insert = [](std::string_view name) {
    Insert i;
    i.table = table_ref(name);
    return Expression::make<Kind::Insert>(std::move(i));
  };
  // Both marks of a ## name are removed, not just the first one.
  EXPECT_EQ(rewritten(insert("##g"), T::TSQL, T::PostgreSQL), insert("g"));
  // The # prefix stays when the target is Fabric, and also when the source is not T-SQL, as in the
  // next check.
  EXPECT_EQ(rewritten(insert("#t"), T::TSQL, T::Fabric), insert("#t"));
  EXPECT_EQ(rewritten(insert("#t"), T::PostgreSQL, T::DuckDB), insert("#t"));

  auto view = [](bool with_columns) {
    CreateView v;
    v.name = table_ref("v");
    if (with_columns) v.columns.push_back(ViewColumn{ident("a"), std::nullopt, {}});
    v.query = select_col_from("a", "t");
    return Expression::make<Kind::CreateView>(std::move(v));
  };
  // Trino gets the view without its column list, and the query inside is unchanged.
  EXPECT_EQ(rewritten(view(true), T::PostgreSQL, T::Trino), view(false));
  EXPECT_EQ(rewritten(view(true), T::PostgreSQL, T::DuckDB), view(true));

  // The arguments are the null ordering of each column. An empty one means none was written, and
  // it must stay distinct from an explicit false.
  auto index = [](std::optional<bool> a, std::optional<bool> b) {
    CreateIndex i;
    i.table = table_ref("t");
    i.columns.push_back(IndexColumn{ident("a"), false, false, a});
    i.columns.push_back(IndexColumn{ident("b"), true, false, b});
    return Expression::make<Kind::CreateIndex>(std::move(i));
  };
  // An index column keeps its ordering as written: NULLS FIRST would build another index.
  EXPECT_EQ(rewritten(index(std::nullopt, false), T::DuckDB, T::PostgreSQL), index(std::nullopt, false));
  EXPECT_EQ(rewritten(index(std::nullopt, false), T::DuckDB, T::MySQL), index(std::nullopt, false));
}

}  // namespace
}  // namespace vernatic
