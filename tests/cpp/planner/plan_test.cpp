// Hand-built plans of every kind: their schemas, inputs, expressions, outer references,
// copies, equality, display, and the refusals of the node builders.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/planner/catalog/session.hpp"
#include "engine/planner/plan/builder.hpp"
#include "helpers.hpp"

namespace quorlane::planner {
namespace {

using testing::err;
using testing::fields_text;
using testing::ok;
using testing::t;

// Plans are built through PlanBuilder over two schema-only tables, and their rendered schemas,
// error texts, displays and hashes are compared with expected values. Each test makes its own
// Tables, chains builder steps from o() or c(), and gets a Result from build(), which ok() unwraps
// and err() renders. The first half works through tables of rows checked in a closing loop. The
// later tests look at node identity, plans and subqueries nested 20000 deep, and scans of one
// provider joined from several threads at once.
struct Tables {
  // Source of the aggregate and window functions, which the tests look up by name.
  SessionState session;
  // Only id is NOT NULL, so a join that makes a side nullable shows up in the expected text. The
  // list column is there for unnest, and the decimal for arithmetic and sum typing.
  std::shared_ptr<const SchemaOnlyTableProvider> orders =
      testing::table("orders", {Field("id", DataType::int64(), false), Field("customer_id", DataType::int64(), true),
                                Field("amount", DataType::decimal128(10, 2), true),
                                Field("tags", DataType::list_of(DataType::utf8()), true)});
  // Both tables have an id column, so over a join of the two only the qualifiers o and c keep the
  // fields apart.
  std::shared_ptr<const SchemaOnlyTableProvider> customers =
      testing::table("customers", {Field("id", DataType::int64(), false), Field("name", DataType::utf8(), true)});
  // Scans the shared provider under the name o instead of orders, which is why the expected fields
  // read o.id. Each call starts a fresh builder, so a test can use it several times in one
  // expression.
  PlanBuilder o() const { return PlanBuilder::scan(t("o"), orders); }
  PlanBuilder c() const { return PlanBuilder::scan(t("c"), customers); }
  // Builds a reference qualified by o without looking anything up. Whether the column exists is
  // settled by the builder step that receives it, so a reference to the wrong side can be made
  // here and refused there.
  ExprPtr oc(const char* n) const { return col(t("o"), n); }
  ExprPtr cc(const char* n) const { return col(t("c"), n); }
  AggregateUdfPtr agg(const char* n) const { return session.aggregate_function(n); }
};

// The rows hold unopened results, so a plan that fails to build is reported when the closing loop
// reaches it. ok() throws at that point, and the rows after it are not compared.
TEST(PlannerPlans, SchemasOfEveryKind) {
  Tables db;
  // A count over the literal 1, renamed. The alias gives the output field the name count(*) with
  // no qualifier in front.
  const auto count_star = alias(aggregate(db.agg("count"), {lit_int64(1)}), "count(*)");
  struct Row {
    std::string what;
    Result<PlanPtr> plan;
    std::string fields;
  };
  std::vector<Row> rows;
  rows.push_back({"scan", db.o().build(),
                  "o.id: Int64 NOT NULL, o.customer_id: Int64, o.amount: Decimal128(10, 2), o.tags: List(Field { name: "
                  "\"item\", data_type: Utf8, nullable: true })"});
  // Three naming rules in one row: a plain column keeps its qualifier, an alias drops it, and
  // another expression is named by its display text. The sum stays NOT NULL because neither
  // operand can be null.
  rows.push_back({"projection", db.o().project({db.oc("id"), alias(db.oc("amount"), "amt"),
                                                binary(db.oc("id"), Operator::Plus, lit_int64(1))})
                                    .build(),
                  "o.id: Int64 NOT NULL, amt: Decimal128(10, 2), o.id + Int64(1): Int64 NOT NULL"});
  // The output follows the projection's order, not the join's: c.* is listed first although c is
  // the join's right side.
  rows.push_back({"wildcards stay unexpanded, their fields do not",
                  db.o().join(db.c(), JoinType::Inner, {{db.oc("customer_id"), db.cc("id")}})
                      .project({wildcard(t("c")), db.oc("id")})
                      .build(),
                  "c.id: Int64 NOT NULL, c.name: Utf8, o.id: Int64 NOT NULL"});
  // The three options act on different columns, so one row covers them all: tags goes away, amount
  // is replaced and id is renamed. The renamed field keeps its qualifier, while the replaced one
  // loses it. Its type is the product of Decimal128(10, 2) and an Int64 taken as 19 digits: 10 +
  // 19 + 1 = 30 digits, scale 2.
  WildcardOptions options;
  options.except = {"tags"};
  options.replace = {{binary(db.oc("amount"), Operator::Multiply, lit_int64(2)), "amount"}};
  options.rename = {{"id", "order_id"}};
  rows.push_back({"wildcard options", db.o().project({wildcard(std::nullopt, options)}).build(),
                  "o.order_id: Int64 NOT NULL, o.customer_id: Int64, amount: Decimal128(30, 2)"});
  WildcardOptions like;
  // The pattern matches without regard to case: id and customer_id end in "id", while amount and
  // tags do not.
  like.ilike = "%ID";
  rows.push_back({"wildcard ilike", db.o().project({wildcard(std::nullopt, like)}).build(),
                  "o.id: Int64 NOT NULL, o.customer_id: Int64"});
  rows.push_back({"filter", db.o().filter(binary(db.oc("amount"), Operator::Gt, lit_int64(5))).build(),
                  "o.id: Int64 NOT NULL, o.customer_id: Int64, o.amount: Decimal128(10, 2), o.tags: List(Field { name: "
                  "\"item\", data_type: Utf8, nullable: true })"});
  // The left side is projected down to o.id first, which also avoids the long list type in the
  // expected texts. An inner join leaves the nullability of both sides alone.
  rows.push_back({"inner join", db.o().project({db.oc("id")}).join(db.c(), JoinType::Inner).build(),
                  "o.id: Int64 NOT NULL, c.id: Int64 NOT NULL, c.name: Utf8"});
  // A left row without a match is padded with nulls on the right, so c.id turns nullable while
  // o.id does not. The right and full joins below mirror this for the left side and for both
  // sides.
  rows.push_back({"left join", db.o().project({db.oc("id")}).join(db.c(), JoinType::Left).build(),
                  "o.id: Int64 NOT NULL, c.id: Int64, c.name: Utf8"});
  rows.push_back({"right join", db.o().project({db.oc("id")}).join(db.c(), JoinType::Right).build(),
                  "o.id: Int64, c.id: Int64 NOT NULL, c.name: Utf8"});
  rows.push_back({"full join", db.o().project({db.oc("id")}).join(db.c(), JoinType::Full).build(),
                  "o.id: Int64, c.id: Int64, c.name: Utf8"});
  // A semi join only decides which left rows stay, so no right field appears. The anti join below
  // does the same for the right side, whose id stays NOT NULL since nothing is padded.
  rows.push_back({"left semi join", db.o().project({db.oc("id")}).join(db.c(), JoinType::LeftSemi, {{db.oc("id"), db.cc("id")}}).build(),
                  "o.id: Int64 NOT NULL"});
  rows.push_back({"right anti join", db.o().project({db.oc("id")}).join(db.c(), JoinType::RightAnti).build(),
                  "c.id: Int64 NOT NULL, c.name: Utf8"});
  // The mark join keeps the left fields and adds one unqualified boolean, which is itself never
  // null.
  rows.push_back({"left mark join", db.o().project({db.oc("id")}).join(db.c(), JoinType::LeftMark).build(),
                  "o.id: Int64 NOT NULL, mark: Boolean NOT NULL"});
  // Group expressions come first, then the aggregates in the order given. count cannot be null,
  // but sum can, and its decimal grows from 10 to 20 digits at the same scale.
  rows.push_back({"aggregate", db.o().aggregate({db.oc("customer_id")}, {count_star, aggregate(db.agg("sum"), {db.oc("amount")})}).build(),
                  "o.customer_id: Int64, count(*): Int64 NOT NULL, sum(o.amount): Decimal128(20, 2)"});
  // Each column appears once however many sets name it. Both are nullable, even the NOT NULL id,
  // because the empty set groups by neither and so outputs null for them.
  rows.push_back({"grouping sets",
                  db.o().aggregate({grouping_set(GroupingSet::Kind::GroupingSets, {{db.oc("id")}, {db.oc("id"), db.oc("customer_id")}, {}})},
                                   {count_star})
                      .build(),
                  "o.id: Int64, o.customer_id: Int64, count(*): Int64 NOT NULL"});
  // The window column is added after the input's fields and named by its full text. No frame is
  // passed here, so the RANGE frame up to the current row in that name is the default that goes
  // with an ORDER BY. The sort flags true, false print as ASC NULLS LAST.
  rows.push_back({"window",
                  db.o().project({db.oc("id")}).window({window({nullptr, db.session.window_function("row_number")}, {}, {}, {{db.oc("id"), true, false}})}).build(),
                  "o.id: Int64 NOT NULL, row_number() ORDER BY [o.id ASC NULLS LAST] RANGE BETWEEN UNBOUNDED PRECEDING "
                  "AND CURRENT ROW: UInt64 NOT NULL"});
  rows.push_back({"sort, limit and distinct keep their input's schema",
                  db.c().sort({{db.cc("name"), false, true}}).limit(5, 10).distinct().build(),
                  "c.id: Int64 NOT NULL, c.name: Utf8"});
  // The schema comes from the second list, the selected expressions. The first list only says
  // which rows count as repeats.
  rows.push_back({"distinct on", db.c().distinct_on({db.cc("name")}, {db.cc("id"), db.cc("name")}, std::vector<SortExpr>{{db.cc("name"), true, false}}).build(),
                  "c.id: Int64 NOT NULL, c.name: Utf8"});
  // The name c.id comes from the first input. It loses NOT NULL because customer_id, at the same
  // position in the second input, is nullable.
  rows.push_back({"union takes the first input's fields, nullable where any is",
                  db.c().project({db.cc("id")}).union_all({db.o().project({db.oc("customer_id")})}).build(),
                  "c.id: Int64"});
  rows.push_back({"subquery alias", db.c().alias("x").build(), "x.id: Int64 NOT NULL, x.name: Utf8"});
  rows.push_back({"empty relation", PlanBuilder::empty().project({alias(lit_int64(1), "one")}).build(), "one: Int64 NOT NULL"});
  // Columns are named by position, counting from 1. The second column pairs a bare null with a
  // text, so it takes the text's type and becomes nullable.
  rows.push_back({"values", PlanBuilder::values({{lit_int64(1), null_lit()}, {lit_int64(2), lit_utf8("x")}}).build(),
                  "column1: Int64 NOT NULL, column2: Utf8"});
  // The list column is replaced where it stands by a field of its element type, so the positions
  // of the other fields do not move.
  rows.push_back({"unnest", db.o().unnest({Column{t("o"), "tags"}}).build(),
                  "o.id: Int64 NOT NULL, o.customer_id: Int64, o.amount: Decimal128(10, 2), o.tags: Utf8"});
  // One finished plan serves as the input of the next rows. Nodes are shared by pointer, and the
  // recursive query even takes it for both of its terms.
  const PlanPtr ids = ok(db.c().project({db.cc("id")}).build());
  rows.push_back({"recursive query", make_recursive_query("r", ids, ids, false), "c.id: Int64 NOT NULL"});
  // The output is a row count and has nothing to do with the fields of the table written or of the
  // input plan.
  rows.push_back({"dml", Result<PlanPtr>(make_dml(t("orders"), db.orders->schema(), WriteOp::Insert, ids)),
                  "count: UInt64 NOT NULL"});
  rows.push_back({"ddl", Result<PlanPtr>(make_ddl(DdlKind::CreateView, t("v"), ids, true)), ""});
  rows.push_back({"explain", Result<PlanPtr>(make_explain(ids, false)), "plan_type: Utf8 NOT NULL, plan: Utf8 NOT NULL"});
  rows.push_back({"statement", Result<PlanPtr>(make_statement("SET x = 1")), ""});
  // The loop variable is not const because the result is moved out of its row into ok().
  for (Row& r : rows) EXPECT_EQ(fields_text(ok(std::move(r.plan))->schema()), r.fields) << r.what;
}

// Each row expects the full error text, so a change of wording fails here as surely as a change of
// behaviour.
TEST(PlannerPlans, BuilderRefusals) {
  Tables db;
  struct Row {
    std::string what;
    Result<PlanPtr> plan;
    std::string error;
  };
  std::vector<Row> rows;
  // Both sides bring the field c.id, and the join refuses it. An alias on one side would give that
  // side another qualifier.
  rows.push_back({"self-join without alias", db.c().join(db.c(), JoinType::Inner).build(),
                  "Schema error: Schema contains duplicate qualified field name c.id"});
  rows.push_back({"unknown column", db.c().project({col("nme")}).build(),
                  "Schema error: No field named nme. Valid fields are c.id, c.name."});
  WildcardOptions bad_except;
  bad_except.except = {"nope"};
  rows.push_back({"EXCEPT of an unknown column", db.c().project({wildcard(std::nullopt, bad_except)}).build(),
                  "Schema error: No field named nope. Valid fields are c.id, c.name."});
  rows.push_back({"qualifier of no input", db.c().project({wildcard(t("z"))}).build(), "Error during planning: Invalid qualifier z"});
  rows.push_back({"non-boolean filter", db.c().filter(db.cc("id")).build(),
                  "Error during planning: Filter predicate must be boolean, got Int64"});
  rows.push_back({"non-boolean join filter", db.o().join(db.c(), JoinType::Left, {}, db.cc("name")).build(),
                  "Error during planning: Join filter must be boolean, got Utf8"});
  // Each key pair is (left, right) and each half is looked up in its own side. With the halves
  // swapped, c.id is searched among the fields of o, as the list of valid fields in the message
  // shows.
  rows.push_back({"a join key from the wrong side", db.o().join(db.c(), JoinType::Inner, {{db.cc("id"), db.oc("id")}}).build(),
                  "Schema error: No field named c.id. Valid fields are o.id, o.customer_id, o.amount, o.tags."});
  rows.push_back({"union of different widths", db.c().union_all({db.o()}).build(),
                  "Error during planning: UNION queries have different number of output expressions: 2 vs 4"});
  // Calls the node function directly to hand it a single input, since a builder's union adds to a
  // first input it already has.
  rows.push_back({"union of one", make_union({ok(db.c().build())}), "Error during planning: UNION needs at least two inputs, got 1"});
  rows.push_back({"values of different widths", make_values({{lit_int64(1)}, {lit_int64(1), lit_int64(2)}}),
                  "Error during planning: VALUES rows have different number of expressions: 1 vs 2"});
  rows.push_back({"unnest of a text column", db.c().unnest({Column{t("c"), "name"}}).build(),
                  "Error during planning: unnest() can only be applied to array, struct and null"});
  // Only the filter is wrong. The later steps would be valid by themselves, yet build() still
  // reports the filter's error, so a chain needs no check between its steps.
  rows.push_back({"errors stick", db.c().filter(db.cc("id")).project({db.cc("id")}).limit(std::nullopt, 1).build(),
                  "Error during planning: Filter predicate must be boolean, got Int64"});
  // err() returns "<no error>" for a plan that did build, so a missing refusal shows up as a plain
  // text mismatch.
  for (const Row& r : rows) EXPECT_EQ(err(r.plan), r.error) << r.what;
}

// A relation may carry a name twice, as a query's outputs or under an alias: the plan builds,
// and a reference to the name is ambiguous. A join still refuses its right side's field that
// its left side has.
TEST(PlannerPlans, RepeatedNamesBuildAndReadAsAmbiguous) {
  Tables db;
  std::vector<ExprPtr> wide;
  // Names 70 columns a0 to a65 and then starts over: i = 66 gives a0 again and i = 69 gives a3, so
  // four names appear twice.
  for (int i = 0; i < 70; ++i) wide.push_back(alias(db.cc("id"), "a" + std::to_string(i % 66)));
  // The fourth plan joins o.id with c.id, which is allowed since the qualifiers differ. Aliasing
  // the join as x then turns both into x.id.
  const Result<PlanPtr> plans[] = {
      db.c().project({db.cc("id"), db.cc("name"), db.cc("id")}).build(),
      db.c().project({wildcard(), db.cc("name")}).build(),
      db.c().project({alias(db.cc("id"), "x"), alias(db.cc("name"), "x")}).alias("s").build(),
      db.o().project({db.oc("id")}).join(db.c(), JoinType::Inner).alias("x").build(),
      db.c().project(wide).build(),
  };
  // Entry i names a repeated field of plan i, so the two arrays must stay in step. An entry
  // without a qualifier checks the unqualified form of the message.
  const std::pair<std::optional<TableReference>, std::string> repeated[] = {
      {t("c"), "id"}, {std::nullopt, "name"}, {t("s"), "x"}, {t("x"), "id"}, {std::nullopt, "a0"}};
  for (std::size_t i = 0; i < std::size(plans); ++i) {
    const PlanPtr p = ok(plans[i]);
    const auto& [q, name] = repeated[i];
    EXPECT_EQ(err(p->schema().index_of(q, name)), "Schema error: Ambiguous reference to " +
                                                      (q ? "qualified field " + q->to_string() + "." : "unqualified field ") + name)
        << i;
  }
  // Each side holds s.x twice. The refusal comes from the right side's s.x meeting the left
  // side's, not from the repeat inside either one.
  const PlanPtr twice = ok(db.c().project({alias(db.cc("id"), "x"), alias(db.cc("name"), "x")}).alias("s").build());
  EXPECT_EQ(err(make_join(twice, twice, JoinType::Inner)), "Schema error: Schema contains duplicate qualified field name s.x");
}

TEST(PlannerPlans, InputsExpressionsAndOuterReferences) {
  Tables db;
  // The outer reference carries its type along, because o is not an input of this subquery and the
  // type cannot be read from the fields of c.
  const ExprPtr correlated = binary(db.cc("id"), Operator::Eq, outer_ref(DataType::int64(), Column{t("o"), "customer_id"}));
  const PlanPtr sub = ok(db.c().filter(correlated).project({db.cc("id")}).build());
  const PlanPtr join = ok(db.o().join(db.c(), JoinType::Left, {{db.oc("customer_id"), db.cc("id")}, {db.oc("id"), db.cc("id")}},
                                      binary(db.cc("name"), Operator::NotEq, lit_utf8("x")))
                              .build());
  std::vector<std::string> texts;
  for (const ExprPtr& e : join->expressions()) texts.push_back(display(*e));
  // Keys are listed pair by pair, left before right, and the join filter comes last. c.id appears
  // twice because both pairs use it; repeats are not removed.
  EXPECT_EQ(texts, (std::vector<std::string>{"o.customer_id", "c.id", "o.id", "c.id", "c.name != Utf8(\"x\")"}));
  ASSERT_EQ(join->inputs().size(), 2u);
  EXPECT_TRUE(join->inputs()[0]->is<plan::TableScan>());
  EXPECT_EQ(join->inputs()[0]->as<plan::TableScan>()->table_name, t("o"));
  EXPECT_EQ(join_type_word(join->as<plan::Join>()->join_type), "Left");

  const PlanPtr agg = ok(db.o().aggregate({db.oc("customer_id")}, {aggregate(db.agg("count"), {lit_int64(1)})}).build());
  texts.clear();
  for (const ExprPtr& e : agg->expressions()) texts.push_back(display(*e));
  EXPECT_EQ(texts, (std::vector<std::string>{"o.customer_id", "count(Int64(1))"}));

  const PlanPtr limit = ok(db.c().limit(5, 10).build());
  texts.clear();
  for (const ExprPtr& e : limit->expressions()) texts.push_back(display(*e));
  // Skip and fetch are held as literal expressions, skip first.
  EXPECT_EQ(texts, (std::vector<std::string>{"Int64(5)", "Int64(10)"}));

  // The subquery's plan refers outward; the plan holding it does not.
  const auto refs = outer_references(*sub);
  // Stops the test if the count is wrong, since the next line reads the first element.
  ASSERT_EQ(refs.size(), 1u);
  EXPECT_EQ(display(*refs[0]), "outer_ref(o.customer_id)");
  const PlanPtr outer = ok(db.o().filter(exists(sub)).build());
  EXPECT_TRUE(outer_references(*outer).empty());
  // Compares pointers: the filter holds the very plan passed to exists(), not a copy of it.
  EXPECT_EQ(subquery_plans(*outer->as<plan::Filter>()->predicate).front(), sub);
}

TEST(PlannerPlans, CopiesEqualityAndDisplay) {
  Tables db;
  const PlanPtr sub = ok(db.c().project({db.cc("id")}).build());
  const PlanPtr p = ok(db.o()
                           .filter(in_subquery(db.oc("customer_id"), sub))
                           .join(db.c().alias("x"), JoinType::Inner, {{db.oc("customer_id"), col(t("x"), "id")}})
                           .project({db.oc("id"), col(t("x"), "name")})
                           .sort({{db.oc("id"), false, true}})
                           .limit(std::nullopt, 3)
                           .build());
  // Each level indents by two spaces. A plan inside an expression is printed twice: on one line
  // within the filter's text, and as a tree under "Subquery:" ahead of the filter's own input.
  EXPECT_EQ(p->display(),
            "Limit: skip=none, fetch=Int64(3)\n"
            "  Sort: o.id DESC NULLS FIRST\n"
            "    Projection: o.id, x.name\n"
            "      Inner Join: o.customer_id = x.id\n"
            "        Filter: o.customer_id IN (Projection: c.id (TableScan: c))\n"
            "          Subquery:\n"
            "            Projection: c.id\n"
            "              TableScan: c\n"
            "          TableScan: o\n"
            "        SubqueryAlias: x\n"
            "          TableScan: c");

  const PlanPtr copy = deep_copy(p);
  EXPECT_NE(copy, p);
  EXPECT_TRUE(plan_equal(*copy, *p));
  EXPECT_EQ(plan_hash(*copy), plan_hash(*p));
  // Every node is new, the subquery's too; the table providers stay shared.
  const PlanPtr filter_copy = copy->inputs()[0]->inputs()[0]->inputs()[0]->inputs()[0];
  // From the root, the four steps go through the limit, sort, projection and join to the join's
  // left input, the filter. A change to the plan above must be followed in this path.
  const PlanPtr filter = p->inputs()[0]->inputs()[0]->inputs()[0]->inputs()[0];
  ASSERT_TRUE(filter_copy->is<plan::Filter>());
  EXPECT_NE(filter_copy, filter);
  EXPECT_NE(subquery_plans(*filter_copy->as<plan::Filter>()->predicate).front(), sub);
  // The provider is compared by pointer, so the copied scan must still point at the fixture's own
  // table.
  EXPECT_EQ(filter_copy->inputs()[0]->as<plan::TableScan>()->source, db.orders);

  const PlanPtr other = ok(db.c().project({db.cc("name")}).build());
  EXPECT_FALSE(plan_equal(*sub, *other));
  // Skipping one row and fetching one row hold the same literal in different places, so equality
  // has to tell the two places apart.
  EXPECT_FALSE(plan_equal(*ok(db.c().limit(1, std::nullopt).build()), *ok(db.c().limit(std::nullopt, 1).build())));
  EXPECT_TRUE(plan_equal(*ok(db.c().alias("x").build()), *ok(db.c().alias("x").build())));
  EXPECT_FALSE(plan_equal(*ok(db.c().alias("x").build()), *ok(db.c().alias("y").build())));

  // UNION is a DISTINCT over the n-ary UNION ALL.
  const PlanPtr u = ok(db.c().union_distinct({db.c(), db.c()}).build());
  EXPECT_TRUE(u->is<plan::Distinct>());
  // The two added inputs join the first in a single flat union of three, with no union nested
  // inside another.
  EXPECT_EQ(u->inputs()[0]->inputs().size(), 3u);
  EXPECT_EQ(display_one_line(*u), "Distinct: (Union (TableScan: c) (TableScan: c) (TableScan: c))");
}

TEST(PlannerPlans, DeepPlansAreBuiltCopiedAndDestroyed) {
  Tables db;
  PlanBuilder b = db.c();
  // filter() changes the builder in place, so its return value can be ignored. A different literal
  // at each level keeps the 20000 filters distinct.
  for (int i = 0; i < 20000; ++i) b.filter(binary(db.cc("id"), Operator::Gt, lit_int64(i)));
  const PlanPtr deep = ok(b.build());
  const PlanPtr copy = deep_copy(deep);
  EXPECT_TRUE(plan_equal(*deep, *copy));
  EXPECT_EQ(plan_hash(*deep), plan_hash(*copy));
  // Compares lengths only, so a failure does not print two texts of 20000 levels. The plans are
  // released when the test returns, which exercises destruction at this depth too.
  EXPECT_EQ(display_one_line(*deep).size(), display_one_line(*copy).size());
  EXPECT_TRUE(outer_references(*deep).empty());
}

// Subquery plans nested inside expressions, far deeper than the thread's stack would hold if each
// level recursed in place: equality and hashing reach the innermost level and do not overflow.
TEST(PlannerPlans, DeeplyNestedSubqueriesCompareAndHash) {
  Tables db;
  constexpr int kLevels = 20000;
  const auto nested = [&](std::int64_t innermost) {
    PlanPtr p = ok(db.c().filter(binary(db.cc("id"), Operator::Gt, lit_int64(innermost))).build());
    // Each round wraps the plan so far in an EXISTS inside a new filter. The depth therefore grows
    // through expressions, not through plan inputs, and the alternating flag makes neighbouring
    // levels differ.
    for (int i = 0; i < kLevels; ++i) p = ok(db.c().filter(exists(p, i % 2 == 1)).build());
    return p;
  };
  const PlanPtr a = nested(1);
  const PlanPtr copy = deep_copy(a);
  // Differs from the first plan only in the innermost literal, 2 in place of 1. Equality or
  // hashing that stopped early would take the two for the same.
  const PlanPtr other = nested(2);
  EXPECT_TRUE(plan_equal(*a, *copy));
  EXPECT_EQ(plan_hash(*a), plan_hash(*copy));
  EXPECT_FALSE(plan_equal(*a, *other));
  EXPECT_NE(plan_hash(*a), plan_hash(*other));
  // The same through the expressions that hold the outermost subquery.
  const ExprPtr ea = scalar_subquery(a), ecopy = scalar_subquery(copy), eother = scalar_subquery(other);
  EXPECT_TRUE(equal(*ea, *ecopy));
  EXPECT_EQ(hash_value(*ea), hash_value(*ecopy));
  EXPECT_FALSE(equal(*ea, *eother));
}

// Scans of one provider share what they output, across statements and threads: every join over
// them, narrow or wider than what a shared schema may grow to, in any order, and every alias,
// still sees exactly its own fields.
TEST(PlannerPlans, ScansOfOneTableKeepTheirOwnJoins) {
  Tables db;
  using Provider = std::shared_ptr<const SchemaOnlyTableProvider>;
  const auto columns = [](const std::string& prefix, int n) {
    std::vector<Field> fields;
    for (int i = 0; i < n; ++i) fields.emplace_back(prefix + std::to_string(i), DataType::int32());
    return testing::table(prefix, std::move(fields));
  };
  // The text of a scan's fields, from the table itself.
  const auto text_of = [](const std::string& q, const Provider& p) {
    // Builds the expected text from the provider's own field list, without a PlanSchema, so a
    // mistake in schema sharing cannot appear on both sides of the comparison.
    std::string out;
    for (const Field& f : p->schema()->fields) {
      if (!out.empty()) out += ", ";
      out += q + "." + f.name() + ": " + f.data_type().debug() + (f.is_nullable() ? "" : " NOT NULL");
    }
    return out;
  };
  // 300 columns make one right side much wider than the rest. The last entry scans the same
  // provider as the left side under another name, so the same columns appear twice and differ only
  // by qualifier.
  const std::vector<std::pair<std::string, Provider>> rights = {
      {"c", db.customers}, {"w", columns("w", 300)}, {"x", columns("x", 2)}, {"o2", db.orders}};
  // The second pass walks the tables backwards and the third repeats the first, so each join is
  // also built after others have already used the same providers.
  for (const bool reversed : {false, true, false}) {
    for (std::size_t k = 0; k < rights.size(); ++k) {
      const auto& [q, p] = rights[reversed ? rights.size() - 1 - k : k];
      SCOPED_TRACE(q);
      const PlanPtr j = ok(db.o().cross_join(PlanBuilder::scan(t(q), p)).build());
      EXPECT_EQ(fields_text(j->schema()), text_of("o", db.orders) + ", " + text_of(q, p));
      // The join's fields on the right of another join of the same scan.
      const PlanPtr k2 = ok(PlanBuilder::scan(t(q), p).cross_join(PlanBuilder::scan(t("z"), db.customers)).build());
      EXPECT_EQ(fields_text(k2->schema()), text_of(q, p) + ", " + text_of("z", db.customers));
    }
    EXPECT_EQ(fields_text(ok(db.o().build())->schema()), text_of("o", db.orders));
  }
  // More aliases than a provider keeps schemas for.
  for (int i = 0; i < 20; ++i) {
    const std::string a = "a" + std::to_string(i);
    const PlanPtr p = ok(db.o().alias(a).cross_join(db.c()).build());
    EXPECT_EQ(fields_text(p->schema()), text_of(a, db.orders) + ", " + text_of("c", db.customers));
  }
  // The alias gives orders the qualifier c. The two tables are different, but both now offer c.id,
  // and the qualified name alone decides the refusal.
  EXPECT_EQ(err(db.o().alias("c").cross_join(db.c()).build()),
            "Schema error: Schema contains duplicate qualified field name c.id");

  std::vector<std::thread> threads;
  // One counter per thread: each thread writes only its own element, so no lock is needed, and the
  // main thread reads them after the joins.
  std::vector<int> wrong(8, 0);
  for (int n = 0; n < 8; ++n)
    threads.emplace_back([&, n] {
      // n is captured by value because the loop goes on changing it; the rest is captured by
      // reference and must outlive the thread. Each thread has its own right table of 3 + n
      // columns, while all of them scan the same orders provider.
      const std::string q = "r" + std::to_string(n);
      const Provider right = columns(q, 3 + n);
      const std::string want = text_of("o", db.orders) + ", " + text_of(q, right);
      for (int i = 0; i < 200; ++i) {
        auto j = db.o().cross_join(PlanBuilder::scan(t(q), right)).build();
        // Counts a failure and does not call ok(), whose exception would leave the thread function
        // and end the whole program.
        if (!j || fields_text((*j)->schema()) != want) ++wrong[n];
      }
    });
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(wrong, std::vector<int>(8, 0));
}

}  // namespace
}  // namespace quorlane::planner
