// DROP TABLE in its common and guarded forms, the DROP family of the other objects, UNDROP.
#include "ddl_util.hpp"

namespace vernatic::gentest {
namespace {

// DROP and UNDROP nodes are built by hand and their text is compared across dialects and keyword
// cases. For DROP TABLE, a node starts with the single name s.t and the callback then adds names,
// sets flags or replaces that name, so each test states only what differs. The other object kinds
// go through a table of nodes and expected texts under PostgreSQL, followed by a few checks under
// other settings.
Expression drop_table(std::function<void(DropTable&)> fill) {
  DropTable d;
  d.names.push_back(qualified_ref("s", "t"));
  fill(d);
  return Expression::make<Kind::DropTable>(std::move(d));
}

TEST(DropTableStatement, CommonForm) {
  EXPECT_EQ(gen(drop_table([](DropTable& d) {
              d.names.push_back(table_ref("b"));
              d.if_exists = true;
              d.cascade = true;
            })),
            "DROP TABLE IF EXISTS s.t, b CASCADE");
  const Expression all = drop_table([](DropTable& d) {
    // Every option is set at once, so the expected text shows both the order of the words and
    // which of them the dialect leaves out.
    d.iceberg = d.if_exists = d.cascade = d.cascade_constraints = d.restrict = d.purge = d.sync = true;
    d.leading_comments = {"gone"};
  });
  // Oracle reads no RESTRICT; CASCADE CONSTRAINTS is its word.
  EXPECT_EQ(gen(all, D::Oracle), "/* gone */ DROP ICEBERG TABLE IF EXISTS s.t CASCADE CONSTRAINTS PURGE SYNC");
  EXPECT_EQ(gen_with(all, lower_case(D::Oracle)),
            "/* gone */ drop iceberg table if exists s.t cascade constraints purge sync");
  // A node without names is not an error: the keywords and their trailing space are still written.
  EXPECT_EQ(gen(Expression::make<Kind::DropTable>(DropTable{})), "DROP TABLE ");
}

TEST(DropTableStatement, ObjectIdGuardForTsqlOnly) {
  const Expression e = drop_table([](DropTable& d) {
    // The stored text goes between the brackets of OBJECT_ID as it stands. For TSQL and Fabric the
    // guard takes the place of IF EXISTS, and neither CASCADE nor the leading comment is written,
    // while PostgreSQL ignores this field and writes the usual form.
    d.object_id_args = "'s.t', 'U'";
    d.if_exists = true;
    d.cascade = true;
    d.leading_comments = {"gone"};
  });
  EXPECT_EQ(gen(e, D::TSQL), "IF NOT OBJECT_ID('s.t', 'U') IS NULL BEGIN DROP TABLE s.t; END");
  EXPECT_EQ(gen(e, D::Fabric), "IF NOT OBJECT_ID('s.t', 'U') IS NULL BEGIN DROP TABLE s.t; END");
  EXPECT_EQ(gen_with(e, lower_case(D::TSQL)), "if not object_id('s.t', 'U') is null begin drop table s.t; end");
  EXPECT_EQ(gen(e, D::PostgreSQL), "/* gone */ DROP TABLE IF EXISTS s.t CASCADE");
}

TEST(DropTableStatement, AthenaQuotesWithBackticks) {
  const Expression e = drop_table([](DropTable& d) {
    // Replacing the first name removes the schema s that drop_table put there.
    d.names[0] = table_ref("x");
    d.names[0].name = ident("my t", true);
  });
  // The generator is kept in a local, not hidden in a helper, because its context is read after
  // the statement is written.
  Generator g = Generator::with_config(Dialect::get(D::Athena).generator_config);
  auto r = g.generate(e);
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, "DROP TABLE `my t`");
  // The flag has to be off again once generate returns, or it would carry over to the next node
  // written by the same generator.
  EXPECT_FALSE(g.context().athena_ddl);
}

TEST(DropStatements, EachObjectKind) {
  // The elements are emplaced one by one because a braced list of values would have to copy them
  // into the vector.
  const std::vector<DataType> types = [] {
    std::vector<DataType> v;
    v.emplace_back(DataType::Int{});
    v.emplace_back(DataType::VarChar{});
    return v;
  }();
  // Gives a node its own vector of types, cloned element by element so that the source list stays
  // intact.
  auto copy_types = [&types] {
    std::vector<DataType> v;
    for (const auto& t : types) {
      CloneWork w;
      DataType d;
      clone_val(t, d, w);
      // Clone work collected in w is finished before d is moved into the vector.
      drain_clone(w);
      v.push_back(std::move(d));
    }
    return v;
  };
  struct Case {
    Expression node;
    const char* out;
  };
  std::vector<Case> cases;
  cases.push_back({node<Kind::DropIndex>(DropIndex{ident("ix"), std::nullopt, true, true}),
                   "DROP INDEX CONCURRENTLY IF EXISTS ix"});
  // PostgreSQL finds the index in its table's schema and takes no ON.
  cases.push_back({node<Kind::DropIndex>(DropIndex{ident("ix"), table_ref("t"), false, false}), "DROP INDEX ix"});
  // The schema passes from the table to the index: s.t and ix give s.ix, while the plain t in the
  // case before adds nothing.
  cases.push_back({node<Kind::DropIndex>(DropIndex{ident("ix"), qualified_ref("s", "t"), false, false}), "DROP INDEX s.ix"});
  cases.push_back({node<Kind::DropView>(DropView{qualified_ref("s", "mv"), true, true}),
                   "DROP MATERIALIZED VIEW IF EXISTS s.mv"});
  cases.push_back({node<Kind::DropView>(DropView{table_ref("v"), false, false}), "DROP VIEW v"});
  cases.push_back({node<Kind::DropType>(DropType{table_ref("ty"), true, true}), "DROP TYPE IF EXISTS ty CASCADE"});
  cases.push_back({node<Kind::DropSchema>(DropSchema{ident("s"), true, true}), "DROP SCHEMA IF EXISTS s CASCADE"});
  cases.push_back({node<Kind::DropNamespace>(DropNamespace{ident("n"), false, true}), "DROP NAMESPACE n CASCADE"});
  // The last flag stands for SYNC here, not for CASCADE as in the schema and namespace cases
  // above.
  cases.push_back({node<Kind::DropDatabase>(DropDatabase{ident("db"), false, true}), "DROP DATABASE db SYNC"});
  cases.push_back({node<Kind::DropTrigger>(DropTrigger{ident("log"), table_ref("t"), true, true}),
                   "DROP TRIGGER IF EXISTS log ON t CASCADE"});
  cases.push_back({node<Kind::DropTrigger>(DropTrigger{ident("log"), std::nullopt, false, true}),
                   "DROP TRIGGER log CASCADE"});
  // An empty parameter list and a missing one differ: the empty vector writes a pair of brackets,
  // and nullopt in the next case writes none.
  cases.push_back({node<Kind::DropFunction>(DropFunction{table_ref("f"), std::vector<DataType>{}, false, false}),
                   "DROP FUNCTION f ()"});
  cases.push_back({node<Kind::DropFunction>(DropFunction{table_ref("f"), std::nullopt, true, true}),
                   "DROP FUNCTION IF EXISTS f CASCADE"});
  cases.push_back({node<Kind::DropProcedure>(DropProcedure{table_ref("p"), copy_types(), false, false}),
                   "DROP PROCEDURE p (INT, VARCHAR)"});
  cases.push_back({node<Kind::DropSequence>(DropSequence{qualified_ref("s", "q"), true, true}),
                   "DROP SEQUENCE IF EXISTS s.q CASCADE"});
  cases.push_back({node<Kind::Undrop>(Undrop{"SCHEMA", qualified_ref("d", "s"), true}), "UNDROP SCHEMA IF EXISTS d.s"});
  for (const Case& c : cases) EXPECT_EQ(gen(c.node, D::PostgreSQL), c.out);
  // The same index and table that lose their ON under PostgreSQL keep it under MySQL.
  EXPECT_EQ(gen(node<Kind::DropIndex>(DropIndex{ident("ix"), table_ref("t"), false, false}), D::MySQL),
            "DROP INDEX ix ON t");
  // The object word is stored as upper-case text, yet it follows the keyword setting like the
  // words around it.
  EXPECT_EQ(gen_with(node<Kind::Undrop>(Undrop{"SCHEMA", table_ref("s"), true}), lower_case(std::nullopt)),
            "undrop schema if exists s");
  EXPECT_EQ(gen_with(node<Kind::DropSchema>(DropSchema{ident("s"), true, true}), lower_case(std::nullopt)),
            "drop schema if exists s cascade");
}

}  // namespace
}  // namespace vernatic::gentest
