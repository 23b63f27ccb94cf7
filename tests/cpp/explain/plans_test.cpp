// Explanations of hand-built plans: the steps with the planner's display texts, join kinds,
// cost signals, risk flags, suggestions, summary, lineage and join graph.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "engine/common/json_writer.hpp"
#include "engine/explain/explain.hpp"
#include "engine/planner/catalog/session.hpp"
#include "engine/planner/plan/builder.hpp"
#include "../planner/helpers.hpp"

namespace quorlane::explain {
namespace {

using namespace planner;
using planner::testing::ok;
using planner::testing::t;
using J = nlohmann::json;

// The tables and shorthand the plan tests share. The builders return a fresh plan on every call,
// so one test can use the same table several times. Columns are qualified by alias, so oc belongs
// with o() and cc with c(); over the bare orders_scan() a column must be qualified with "orders"
// instead.
struct Tables {
  SessionState session;
  // The last argument of a Field says whether the column is nullable. The order of the fields
  // matters too, as the expected columns_read lists follow it.
  std::shared_ptr<const SchemaOnlyTableProvider> orders = planner::testing::table(
      "orders", {Field("id", DataType::int64(), false), Field("cust", DataType::int64(), true),
                 Field("amount", DataType::int64(), true)});
  std::shared_ptr<const SchemaOnlyTableProvider> customers = planner::testing::table(
      "customers", {Field("id", DataType::int64(), false), Field("name", DataType::utf8(), true)});
  // Scans as the binder makes them: the table under its name, or an alias over the scan.
  PlanBuilder orders_scan() const { return PlanBuilder::scan(t("orders"), orders); }
  PlanBuilder o() const { return PlanBuilder::scan(t("orders"), orders).alias("o"); }
  PlanBuilder c() const { return PlanBuilder::scan(t("customers"), customers).alias("c"); }
  ExprPtr oc(const char* n) const { return col(t("o"), n); }
  ExprPtr cc(const char* n) const { return col(t("c"), n); }
  AggregateUdfPtr agg(const char* n) const { return session.aggregate_function(n); }
};

// Numbering starts from a counter of zero that collect_plan_steps advances, so the first step is
// 1. A fresh counter for each call keeps the numbers of one plan independent of the plan before
// it. Comparing as JSON checks the names of the keys and the absence of optional ones as well as
// the values.
J steps_of(const planner::Result<PlanPtr>& plan) {
  std::uint64_t counter = 0;
  return record::to_json(collect_plan_steps(*ok(plan), counter, nullptr, false));
}

TEST(ExplainSteps, GoldenStepsOfPlanShapes) {
  Tables db;
  // The plan is built while the table of rows is filled, and a failure stays inside the Result
  // until steps_of unwraps it. A null steps sends the row to the separate checks at the end of the
  // loop.
  struct Row {
    std::string what;
    planner::Result<PlanPtr> plan;
    const char* steps;
  };
  std::vector<Row> rows;
  rows.push_back({"SELECT 1: empty relation then projection", PlanBuilder::empty().project({lit_int64(1)}).build(),
                  R"j([{"step":1,"operation":{"type":"empty_relation"}},
                      {"step":2,"operation":{"type":"projection","columns":["1"]}}])j"});
  // Steps run from the inputs upwards, so a scan comes before what consumes it. The scan shows the
  // table's real name and just the columns the plan above needs, here id alone, while the
  // projection shows the column under its alias.
  rows.push_back({"an alias over a scan adds no step", db.o().project({db.oc("id")}).build(),
                  R"j([{"step":1,"operation":{"type":"table_scan","table":"orders","columns_read":["id"],"filters":[]}},
                      {"step":2,"operation":{"type":"projection","columns":["o.id"]}}])j"});
  // The inner steps take their numbers first, 1 and 2, and the subquery takes 3 after them. In the
  // list it nevertheless stands as one entry that holds them, so the top level begins with step 3.
  rows.push_back({"a derived table is a subquery step numbered after its inner steps",
                  PlanBuilder::from(db.orders_scan().project({col(t("orders"), "id")}).build())
                      .alias("s")
                      .project({col(t("s"), "id")})
                      .build(),
                  R"j([{"step":3,"operation":{"type":"subquery","alias":"s","inner_steps":[
                         {"step":1,"operation":{"type":"table_scan","table":"orders","columns_read":["id"],"filters":[]}},
                         {"step":2,"operation":{"type":"projection","columns":["orders.id"]}}]}},
                      {"step":4,"operation":{"type":"projection","columns":["s.id"]}}])j"});
  // Both inputs are listed before the join, the left one first. The join names its inputs by
  // alias, and the scan of customers reads id for the join key as well as the projected name.
  rows.push_back({"a keyed join names its inputs and its condition",
                  db.o().join(db.c(), JoinType::Left, {{db.oc("cust"), db.cc("id")}}).project({db.cc("name")}).build(),
                  R"j([{"step":1,"operation":{"type":"table_scan","table":"orders","columns_read":["cust"],"filters":[]}},
                      {"step":2,"operation":{"type":"table_scan","table":"customers","columns_read":["id","name"],"filters":[]}},
                      {"step":3,"operation":{"type":"join","join_type":"left","left":"o","right":"c","condition":"o.cust = c.id"}},
                      {"step":4,"operation":{"type":"projection","columns":["c.name"]}}])j"});
  // Here limit takes the offset first and the row count second, so limit(5, 10) becomes limit 10
  // with offset 5. In the SortExpr, false means descending and true puts nulls first. The raw
  // string needs its j delimiter: the text contains a closing parenthesis followed by a quote, in
  // "sum(o.amount)", which would end a plain raw string early.
  rows.push_back({"filter, aggregate, sort and limit with offset",
                  db.o()
                      .filter(binary(db.oc("amount"), Operator::Gt, lit_int64(5)))
                      .aggregate({db.oc("cust")}, {aggregate(db.agg("sum"), {db.oc("amount")})})
                      .sort({SortExpr{col(t("o"), "cust"), false, true}})
                      .limit(5, 10)
                      .build(),
                  R"j([{"step":1,"operation":{"type":"table_scan","table":"orders","columns_read":["cust","amount"],"filters":[]}},
                      {"step":2,"operation":{"type":"filter","predicate":"o.amount > 5"}},
                      {"step":3,"operation":{"type":"aggregate","group_by":["o.cust"],"functions":["sum(o.amount)"]}},
                      {"step":4,"operation":{"type":"sort","order_by":[{"column":"o.cust","direction":"desc","nulls_first":true}]}},
                      {"step":5,"operation":{"type":"limit","limit":10,"offset":5}}])j"});
  // With no projection above, the scan reads all three columns of the table.
  rows.push_back({"a limit without offset leaves the key out", db.o().limit(std::nullopt, 3).build(),
                  R"j([{"step":1,"operation":{"type":"table_scan","table":"orders","columns_read":["id","cust","amount"],"filters":[]}},
                      {"step":2,"operation":{"type":"limit","limit":3}}])j"});
  // The branches are numbered through one counter, the first branch before the second, and the
  // union follows both. The duplicate removal is a step of its own, so all is false on the union
  // because of the distinct above it.
  rows.push_back({"UNION is a union of all false under a distinct",
                  PlanBuilder::empty().project({lit_int64(1)}).union_distinct({PlanBuilder::empty().project({lit_int64(2)})}).build(),
                  R"j([{"step":1,"operation":{"type":"empty_relation"}},
                      {"step":2,"operation":{"type":"projection","columns":["1"]}},
                      {"step":3,"operation":{"type":"empty_relation"}},
                      {"step":4,"operation":{"type":"projection","columns":["2"]}},
                      {"step":5,"operation":{"type":"union","all":false,"branches":2}},
                      {"step":6,"operation":{"type":"distinct"}}])j"});
  rows.push_back({"UNION ALL", PlanBuilder::empty().project({lit_int64(1)}).union_all({PlanBuilder::empty().project({lit_int64(2)})}).build(),
                  R"j([{"step":1,"operation":{"type":"empty_relation"}},
                      {"step":2,"operation":{"type":"projection","columns":["1"]}},
                      {"step":3,"operation":{"type":"empty_relation"}},
                      {"step":4,"operation":{"type":"projection","columns":["2"]}},
                      {"step":5,"operation":{"type":"union","all":true,"branches":2}}])j"});
  // An expression's subquery has no name, so it appears as "<subquery>". Numbers run through it:
  // the empty relation is 1, the inner scan and projection are 2 and 3, the subquery itself is 4,
  // and the projection that uses it is 5. The top level therefore has three entries although five
  // steps were numbered.
  rows.push_back({"a scalar subquery comes before the projection holding it",
                  PlanBuilder::empty()
                      .project({alias(scalar_subquery(*db.orders_scan().project({col(t("orders"), "id")}).build()), "x")})
                      .build(),
                  nullptr});
  for (Row& row : rows) {
    SCOPED_TRACE(row.what);
    const J got = steps_of(row.plan);
    if (row.steps) {
      EXPECT_EQ(got, J::parse(row.steps)) << got.dump();
    } else {
      ASSERT_EQ(got.size(), 3u) << got.dump();
      EXPECT_EQ(got[1]["operation"]["type"], "subquery");
      EXPECT_EQ(got[1]["operation"]["alias"], "<subquery>");
      EXPECT_EQ(got[1]["operation"]["inner_steps"].size(), 2u);
      EXPECT_EQ(got[1]["operation"]["inner_steps"][1]["step"], 3);
      EXPECT_EQ(got[2]["operation"]["type"], "projection");
      EXPECT_EQ(got[2]["step"], 5);
    }
  }
}

// A join without a condition of its own is inner or cross depending on the filter above it. It is
// inner if a conjunct there equates a column of one input with a column of the other, whichever is
// written first. The equality must hold for each row kept, so one under OR does not count. The
// condition text still describes the join alone and stays "no condition" even where the WHERE
// links the inputs.
TEST(ExplainSteps, JoinKindsAndInheritedPairs) {
  Tables db;
  const ExprPtr link = eq(db.oc("cust"), db.cc("id"));
  struct Row {
    std::string what;
    planner::Result<PlanPtr> plan;
    const char* kind;
    const char* condition;
  };
  std::vector<Row> rows;
  rows.push_back({"no keys, no filter above", db.o().cross_join(db.c()).build(), "cross", "no condition"});
  rows.push_back({"linked by a WHERE equality", db.o().cross_join(db.c()).filter(link).build(), "inner", "no condition"});
  rows.push_back({"linked written right to left", db.o().cross_join(db.c()).filter(eq(db.cc("id"), db.oc("cust"))).build(),
                  "inner", "no condition"});
  rows.push_back({"one conjunct of an AND links",
                  db.o().cross_join(db.c()).filter(and_(binary(db.oc("id"), Operator::Gt, lit_int64(1)), link)).build(),
                  "inner", "no condition"});
  rows.push_back({"an equality under OR does not link",
                  db.o().cross_join(db.c()).filter(or_(link, binary(db.oc("id"), Operator::Gt, lit_int64(1)))).build(),
                  "cross", "no condition"});
  rows.push_back({"an equality within one side does not link",
                  db.o().cross_join(db.c()).filter(eq(db.oc("id"), db.oc("cust"))).build(), "cross", "no condition"});
  // A join filter need not be an equality to make the join inner. With both keys and a filter, the
  // text gives the keys first and joins the filter to them with AND.
  rows.push_back({"a join filter only", db.o().join(db.c(), JoinType::Inner, {}, binary(db.oc("cust"), Operator::Gt, db.cc("id"))).build(),
                  "inner", "o.cust > c.id"});
  rows.push_back({"keys and filter", db.o().join(db.c(), JoinType::Full, {{db.oc("cust"), db.cc("id")}}, binary(db.oc("amount"), Operator::Gt, lit_int64(0))).build(),
                  "full", "o.cust = c.id AND o.amount > 0"});
  // Each remaining join type has a kind of its own name except LeftMark, which is reported as
  // inner.
  for (auto [type, kind] : std::vector<std::pair<JoinType, const char*>>{{JoinType::Right, "right"},
                                                                          {JoinType::LeftSemi, "left_semi"},
                                                                          {JoinType::LeftAnti, "left_anti"},
                                                                          {JoinType::RightSemi, "right_semi"},
                                                                          {JoinType::RightAnti, "right_anti"},
                                                                          {JoinType::LeftMark, "inner"}})
    rows.push_back({kind, db.o().join(db.c(), type, {{db.oc("cust"), db.cc("id")}}).build(), kind, "o.cust = c.id"});
  for (Row& row : rows) {
    SCOPED_TRACE(row.what);
    const J steps = steps_of(row.plan);
    // Points into steps, which lives as long as this pass of the loop. These plans hold one join
    // each, so it does not matter that the loop would keep the last one found.
    const J* join = nullptr;
    for (const J& s : steps)
      if (s["operation"]["type"] == "join") join = &s["operation"];
    ASSERT_NE(join, nullptr) << steps.dump();
    EXPECT_EQ((*join)["join_type"], row.kind);
    EXPECT_EQ((*join)["condition"], row.condition);
  }
}

// Checks the fallback name of a join's input, which nodes are counted, and the order in which
// nested steps are flattened.
TEST(ExplainSteps, InputsOfJoinsOverJoinsAndFlattening) {
  Tables db;
  auto three = db.o().join(db.c(), JoinType::Inner, {{db.oc("cust"), db.cc("id")}})
                   .join(PlanBuilder::scan(t("customers"), db.customers).alias("d"), JoinType::Inner,
                         {{db.oc("id"), col(t("d"), "id")}})
                   .build();
  const J steps = steps_of(three);
  EXPECT_EQ(count_plan_nodes(*ok(three)), 8u);  // two joins, three aliases, three scans
  // The plan inside EXISTS belongs to an expression and is not counted: only the projection and
  // the empty relation make up the 2.
  EXPECT_EQ(count_plan_nodes(*ok(PlanBuilder::empty().project({exists(*db.orders_scan().build())}).build())), 2u);
  // An input that is itself a join has no single name, so it is called "left_input"; the right
  // side is still a plain alias.
  EXPECT_EQ(steps.back()["operation"]["left"], "left_input");
  EXPECT_EQ(steps.back()["operation"]["right"], "d");

  // flatten_plan_steps: each step, then its inner steps, before the next of its level.
  auto entry = [](std::uint64_t n, StepType type, std::vector<PlanStepEntry> inner = {}) {
    PlanStepEntry e;
    e.step = n;
    e.operation.type = type;
    e.operation.inner_steps = std::move(inner);
    return e;
  };
  EXPECT_TRUE(flatten_plan_steps({}).empty());
  // The tree is numbered the way collect_plan_steps numbers it, a subquery after its inner steps.
  // Flattening puts the subquery before them instead, so 5 comes ahead of 2 and 4, and 4 ahead of
  // 3. The order of the result is thus not the order of the numbers.
  const std::vector<PlanStepEntry> tree = {
      entry(1, StepType::TableScan),
      entry(5, StepType::Subquery,
            {entry(2, StepType::TableScan), entry(4, StepType::Subquery, {entry(3, StepType::Filter)})}),
      entry(6, StepType::TableScan)};
  std::vector<std::uint64_t> order;
  for (const PlanStepEntry* e : flatten_plan_steps(tree)) order.push_back(e->step);
  EXPECT_EQ(order, (std::vector<std::uint64_t>{1, 5, 2, 4, 3, 6}));
  // The pointers refer to entries inside tree, so the tree must outlive the flattened list and
  // must not be changed while the list is in use.
  EXPECT_EQ(flatten_plan_steps(tree)[0], &tree[0]);  // references, not copies
}

// The score adds 1 for each table scanned, 2 for each join, 5 for a cartesian product, 1 for
// aggregation and 1 for each leaf condition of a filter. The other columns show which scans count
// as unfiltered and which flags and suggestions follow from that.
TEST(ExplainCost, CoverageSignalsFlagsAndSuggestions) {
  Tables db;
  const ExprPtr link = eq(db.oc("cust"), db.cc("id"));
  struct Row {
    std::string what;
    planner::Result<PlanPtr> plan;
    std::uint64_t score;
    // Table names, not aliases, in the order they are scanned.
    std::vector<std::string> unfiltered;
    std::vector<std::string> flags;
    std::vector<std::string> suggestions;  // kind:priority
  };
  std::vector<Row> rows;
  rows.push_back({"one table, no WHERE: no flag, no suggestion", db.o().project({db.oc("id")}).build(), 1, {"orders"}, {}, {}});
  // Two tables and a join make 2 + 2 = 4. Each unfiltered table gets its own add_filter, while the
  // flag for them is raised once.
  rows.push_back({"two tables joined, nothing filtered",
                  db.o().join(db.c(), JoinType::Inner, {{db.oc("cust"), db.cc("id")}}).project({db.oc("id")}).build(),
                  4, {"orders", "customers"},
                  {"multiple_unfiltered_scans", "no_limit_multi_table"},
                  {"add_filter:medium", "add_filter:medium", "add_limit:low"}});
  // A conjunct over a single table marks that table as filtered, so both are covered here. The two
  // leaves raise the 4 of the plain join to 6, and the limit removes the last flag along with its
  // suggestion.
  rows.push_back({"each side filtered by its own conjunct",
                  db.o().join(db.c(), JoinType::Inner, {{db.oc("cust"), db.cc("id")}})
                      .filter(and_(eq(db.oc("id"), lit_int64(1)), eq(db.cc("name"), lit_utf8("x"))))
                      .limit(std::nullopt, 5)
                      .build(),
                  6, {}, {}, {}});
  // The linking equality turns the product into an inner join, so the 5 for a cartesian product is
  // not added: 2 + 2 + 1 for the leaf gives 5. It narrows neither table by itself, so both remain
  // unfiltered.
  rows.push_back({"a conjunct over both tables marks neither",
                  db.o().cross_join(db.c()).filter(link).limit(std::nullopt, 5).build(), 5, {"orders", "customers"},
                  {"multiple_unfiltered_scans"}, {"add_filter:medium", "add_filter:medium"}});
  // Without a link the score is 2 + 2 + 5 = 9. Suggestions are ordered by priority, high before
  // medium before low.
  rows.push_back({"a cross join: critical flag, its suggestion first",
                  db.o().cross_join(db.c()).project({db.oc("id")}).build(), 9, {"orders", "customers"},
                  {"cross_join", "multiple_unfiltered_scans", "no_limit_multi_table"},
                  {"avoid_cross_join:high", "add_filter:medium", "add_filter:medium", "add_limit:low"}});
  // The condition on n tests an aggregate's result and not a column of orders, so the scan stays
  // unfiltered although the leaf is counted: 1 + 1 + 1 = 3.
  rows.push_back({"HAVING counts its leaves, marks nothing",
                  db.o().aggregate({db.oc("cust")}, {alias(aggregate(db.agg("count"), {lit_int64(1)}), "n")})
                      .filter(binary(col("n"), Operator::Gt, lit_int64(1)))
                      .build(),
                  3, {"orders"}, {}, {}});
  rows.push_back({"DISTINCT over GROUP BY, and a star",
                  db.o().aggregate({db.oc("cust")}, {}).project({wildcard()}).distinct().build(), 3, {"orders"},
                  {"redundant_distinct"}, {"remove_select_star:medium", "remove_redundant_distinct:low"}});
  // The leaves are the three equalities; AND, OR and NOT add nothing themselves, which makes 1 + 3
  // = 4.
  rows.push_back({"leaves of NOT and OR",
                  db.o().filter(and_(eq(db.oc("id"), lit_int64(1)),
                                     or_(eq(db.oc("cust"), lit_int64(2)), not_(eq(db.oc("amount"), lit_int64(3))))))
                      .build(),
                  4, {}, {}, {}});
  for (Row& row : rows) {
    SCOPED_TRACE(row.what);
    const Explanation e = explain_plan(*ok(row.plan));
    EXPECT_EQ(e.cost_signals.complexity_score, row.score);
    EXPECT_EQ(e.cost_signals.unfiltered_scans, row.unfiltered);
    std::vector<std::string> flags, suggestions;
    for (const RiskFlag& f : e.cost_signals.risk_flags) flags.push_back(f.flag);
    for (const Suggestion& s : e.suggestions)
      suggestions.push_back(std::string(suggestion_kind_name(s.kind)) + ":" + std::string(suggestion_priority_name(s.priority)));
    EXPECT_EQ(flags, row.flags);
    EXPECT_EQ(suggestions, row.suggestions);
  }
}

// Checks the exact wording, first from a real plan and then from signals set by hand. The plan has
// neither filter nor limit, so it raises two flags, and the size is asserted before the first is
// read.
TEST(ExplainCost, TextsOfFlagsSuggestionsAndSummary) {
  Tables db;
  const Explanation e = explain_plan(*ok(db.o().join(db.c(), JoinType::Inner, {{db.oc("cust"), db.cc("id")}}).build()));
  ASSERT_EQ(e.cost_signals.risk_flags.size(), 2u);
  EXPECT_EQ(e.cost_signals.risk_flags[0].detail, "Multiple tables scanned without filters: orders, customers");
  EXPECT_EQ(e.cost_signals.risk_flags[0].severity, RiskSeverity::Warning);
  EXPECT_EQ(e.suggestions[0].message, "Consider adding a WHERE clause filter on table 'orders' to reduce rows processed");
  EXPECT_EQ(e.summary, "SELECT query reading from 2 tables with 1 join");

  CostSignals s;
  ExplainLineage none;
  EXPECT_EQ(summary(none, s), "SELECT query with no tables");
  // Setting every feature at once fixes their order in the sentence: window functions, subqueries,
  // DISTINCT, UNION. Aggregation is not in that list, as it changes the opening words instead.
  s.has_aggregation = s.has_window_function = s.has_subquery = s.has_distinct = s.has_union = true;
  s.join_count = 2;
  ExplainLineage one;
  one.tables = {"t"};
  EXPECT_EQ(summary(one, s), "aggregate query reading from table 't' with 2 joins using window functions, subqueries, DISTINCT, UNION");
  // A write is the write of its target, whatever query reads its rows.
  const std::string target = "t";
  // A target replaces the opening words, even "aggregate query". When the lineage holds just one
  // table the text ends after the target; with two, their number follows as "using 2 tables".
  EXPECT_EQ(summary(one, CostSignals{}, &target), "write to table 't'");
  ExplainLineage two;
  two.tables = {"t", "u"};
  EXPECT_EQ(summary(two, s, &target), "write to table 't' using 2 tables with 2 joins using window functions, subqueries, DISTINCT, UNION");

  // The pairs sit on both sides of each bound: low up to 2, moderate from 3 to 5, high from 6 to
  // 9, extreme from 10 without an upper limit.
  for (auto [score, level] : std::vector<std::pair<std::uint64_t, const char*>>{
           {0, "low"}, {2, "low"}, {3, "moderate"}, {5, "moderate"}, {6, "high"}, {9, "high"}, {10, "extreme"}, {99, "extreme"}})
    EXPECT_EQ(complexity_name(complexity_level(score)), level) << score;
}

// The test works on a column's display text. A star counts if it stands alone or after a qualifier
// made of plain names, and only blanks or a clause such as EXCEPT may follow. Multiplication,
// count(*), a dot without a name before it and a star after a call do not count. The escaped bytes
// are é in UTF-8, so names are not limited to ASCII.
TEST(ExplainCost, StarTest) {
  for (auto [text, star] : std::vector<std::pair<const char*, bool>>{
           {"*", true}, {" * ", true}, {"t.*", true}, {"db.t.* EXCEPT (a)", true}, {"* EXCLUDE (a)", true},
           {"\xC3\xA9t\xC3\xA9.*", true}, {"count(*)", false}, {"a * b", false}, {".*", false}, {"*a", false},
           {"f(x).*", false}, {"", false}})
    EXPECT_EQ(is_star_column(text), star) << text;
}

// Lineage mixes two ways of naming: tables holds the real names, each once, while the join graph
// and the outputs use aliases. That is why customers appears once in the first list but as both c
// and d in the edges.
TEST(ExplainLineageWalk, TablesColumnsOutputsAndJoinGraph) {
  Tables db;
  // SELECT o.id, c.name, o.amount + 1 FROM orders o JOIN customers c ON o.cust = c.id
  //   JOIN customers d ON d.id = o.cust AND d.name = c.name
  auto plan = db.o().join(db.c(), JoinType::Inner, {{db.oc("cust"), db.cc("id")}})
                  .join(PlanBuilder::scan(t("customers"), db.customers).alias("d"), JoinType::Inner,
                        {{db.oc("cust"), col(t("d"), "id")}}, eq(col(t("d"), "name"), db.cc("name")))
                  .project({db.oc("id"), db.cc("name"), binary(db.oc("amount"), Operator::Plus, lit_int64(1))})
                  .build();
  const J lineage = record::to_json(analyze_plan(*ok(plan)));
  EXPECT_EQ(lineage["tables"], J::parse(R"j(["orders","customers"])j"));
  EXPECT_EQ(lineage["columns_read"].size(), 5u);  // the self-join reads customers' columns once
  // Edges run from the top join down, so those of the join with d come before the one between o
  // and c. One join can give several edges, since its key pairs o with d and its filter pairs c
  // with d. The filter was written as d.name = c.name, yet the edge puts the column of the left
  // input first.
  EXPECT_EQ(lineage["join_graph"], J::parse(R"j([
      {"left_table":"o","right_table":"d","join_type":"inner","on_columns":[["o.cust","d.id"]]},
      {"left_table":"c","right_table":"d","join_type":"inner","on_columns":[["c.name","d.name"]]},
      {"left_table":"o","right_table":"c","join_type":"inner","on_columns":[["o.cust","c.id"]]}])j"))
      << lineage["join_graph"].dump();
  // A plain column leads back to its table's alias and column. An expression has no alias here, so
  // its display text serves as both alias and source.
  EXPECT_EQ(lineage["columns_output"], J::parse(R"j([
      {"alias":"id","source":{"type":"direct_ref","table":"o","column":"id"}},
      {"alias":"name","source":{"type":"direct_ref","table":"c","column":"name"}},
      {"alias":"o.amount + 1","source":{"type":"expression","expr":"o.amount + 1"}}])j"))
      << lineage["columns_output"].dump();

  // Two keys between one pair of tables make one edge; a non-equality makes an edge of names.
  auto two = db.o().join(db.c(), JoinType::Left, {{db.oc("cust"), db.cc("id")}, {db.oc("id"), db.cc("id")}}).build();
  EXPECT_EQ(record::to_json(analyze_plan(*ok(two)))["join_graph"], J::parse(R"j([
      {"left_table":"o","right_table":"c","join_type":"left","on_columns":[["o.cust","c.id"],["o.id","c.id"]]}])j"));
  // The greater-than join has no equal columns to list but still relates o to c, so its edge is
  // inner with empty on_columns. The join with d has neither keys nor a filter and becomes a cross
  // edge, taking o, the first of the left side's tables, as its left end.
  auto theta = db.o().join(db.c(), JoinType::Inner, {}, binary(db.oc("cust"), Operator::Gt, db.cc("id")))
                   .join(PlanBuilder::scan(t("customers"), db.customers).alias("d"), JoinType::Inner, {})
                   .build();
  EXPECT_EQ(record::to_json(analyze_plan(*ok(theta)))["join_graph"], J::parse(R"j([
      {"left_table":"o","right_table":"d","join_type":"cross","on_columns":[]},
      {"left_table":"o","right_table":"c","join_type":"inner","on_columns":[]}])j"));

  // FROM o, c WHERE c.id = o.cust: the WHERE equality names the columns, left input first.
  auto comma = db.o().cross_join(db.c()).filter(and_(eq(db.oc("id"), lit_int64(1)), eq(db.cc("id"), db.oc("cust")))).build();
  EXPECT_EQ(record::to_json(analyze_plan(*ok(comma)))["join_graph"], J::parse(R"j([
      {"left_table":"o","right_table":"c","join_type":"inner","on_columns":[["o.cust","c.id"]]}])j"));
}

}  // namespace
}  // namespace quorlane::explain
