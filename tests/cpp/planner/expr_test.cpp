// Expressions: types and nullability against a schema, rewriting, visiting, equality and
// hashing, the utilities, and chains far longer than any stack would take by recursion.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/planner/catalog/session.hpp"
#include "engine/planner/plan/inline_stack.hpp"
#include "engine/planner/plan/utils.hpp"
#include "helpers.hpp"

namespace quorlane::planner {
namespace {

using testing::err;
using testing::ok;

// Checks what expressions mean rather than how they print: their types against a small schema,
// their rewriting and walking, and when two of them count as equal. Most tests build trees from
// the columns of t and read results back through display, which keeps expectations short.
// Comparing two ExprPtr values asks whether a node was shared, while equal asks whether two trees
// have the same structure, and the tests rely on that difference. The last two tests put load on
// the machinery below: the stack used by the walks, checked against a vector, and chains of
// 100,000 terms.
const TableReference kT = TableReference::bare("t");
ExprPtr tc(const char* name) { return col(kT, name); }

// The last argument of a Field is its nullability, so only a and ok are non-null, and the NOT NULL
// results below depend on that. The order counts too, because the error for an unknown column
// lists the valid fields in schema order.
PlanSchema sample_schema() {
  return ok(PlanSchema::make({
      {kT, Field("a", DataType::int32(), false)},
      {kT, Field("b", DataType::utf8(), true)},
      {kT, Field("c", DataType::decimal128(10, 2), true)},
      {kT, Field("d", DataType::timestamp(TimeUnit::Microsecond), true)},
      {kT, Field("l", DataType::list_of(DataType::utf8()), true)},
      {kT, Field("ok", DataType::boolean(), false)},
  }));
}

TEST(PlannerExpr, TypesAndNullability) {
  SessionState s;
  const PlanSchema schema = sample_schema();
  // The decimal column c, Decimal128(10, 2), shows how aggregates widen: sum adds 10 to the
  // precision and gives (20, 2), while avg adds 4 to both precision and scale and gives (14, 6).
  const auto agg = [&](const char* n, std::vector<ExprPtr> args) { return aggregate(s.aggregate_function(n), std::move(args)); };
  // Two columns here against one in narrow: a scalar subquery takes its type from a single output
  // column, so narrow gives Int32 and wide gives the error that counts 2.
  const PlanPtr wide = testing::scan("w", {Field("x", DataType::int32()), Field("y", DataType::int32())});
  const PlanPtr narrow = ok(make_projection(wide, {col(TableReference::bare("w"), "x")}));
  struct Row {
    ExprPtr e;
    std::string expected;  // "type" or "type NOT NULL", or the error text
  };
  using O = Operator;
  // A result is mostly nullable when one of its inputs is, but several rows break that pattern. IS
  // NULL and count are non-null over a nullable b, while TRY_CAST and sum are nullable even over
  // the non-null a. A CASE without ELSE is nullable because no branch may match, and a NULL item
  // makes an IN test nullable. The stub for "if" returns the type of the argument at index 1:
  // Decimal128(10, 2) with c there, and Null when only one argument is passed.
  const std::vector<Row> rows = {
      {tc("a"), "Int32 NOT NULL"},
      {tc("b"), "Utf8"},
      {col("a"), "Int32 NOT NULL"},
      {binary(tc("a"), O::Plus, lit_int64(1)), "Int64 NOT NULL"},
      {binary(tc("a"), O::Eq, tc("b")), "Boolean"},
      {not_(binary(tc("a"), O::Eq, lit_int64(1))), "Boolean NOT NULL"},
      {is_null(tc("b")), "Boolean NOT NULL"},
      {negative(tc("a")), "Int32 NOT NULL"},
      {cast(tc("b"), DataType::int64()), "Int64"},
      {try_cast(tc("a"), DataType::utf8()), "Utf8"},
      {cast(tc("a"), DataType::date32()), "Error during planning: Cannot cast Int32 to Date32"},
      {case_(nullptr, {{tc("ok"), tc("a")}}, null_lit()), "Int32"},
      {case_(nullptr, {{tc("ok"), tc("a")}}, tc("a")), "Int32 NOT NULL"},
      {case_(nullptr, {{tc("ok"), tc("a")}}, nullptr), "Int32"},
      {case_(nullptr, {{tc("ok"), tc("a")}}, lit_bool(true)),
       "Error during planning: Cannot infer a common type of Int32 and Boolean for CASE"},
      {like(tc("b"), lit_utf8("x%")), "Boolean"},
      {like(tc("a"), lit_utf8("x%")), "Error during planning: Pattern matching needs text operands, got Int32 and Utf8"},
      {binary(tc("d"), O::Minus, tc("d")), "Interval(MonthDayNano)"},
      {between(tc("a"), lit_int64(1), lit_int64(2)), "Boolean NOT NULL"},
      {in_list(tc("a"), {lit_int64(1), null_lit()}), "Boolean"},
      {call(s.scalar_function("lower"), {tc("b")}), "Utf8"},
      {call(testing::stub("if", std::nullopt, 1), {tc("ok"), tc("c")}), "Decimal128(10, 2)"},
      {call(testing::stub("if", std::nullopt, 1), {tc("ok")}), "Null"},
      {agg("count", {tc("b")}), "Int64 NOT NULL"},
      {agg("sum", {tc("a")}), "Int64"},
      {agg("sum", {tc("c")}), "Decimal128(20, 2)"},
      {agg("avg", {tc("a")}), "Float64"},
      {agg("avg", {tc("c")}), "Decimal128(14, 6)"},
      {agg("max", {tc("d")}), "Timestamp(Microsecond, None)"},
      {agg("array_agg", {tc("b")}), "List(Field { name: \"item\", data_type: Utf8, nullable: true })"},
      {window({nullptr, s.window_function("row_number")}, {}), "UInt64 NOT NULL"},
      {window({s.aggregate_function("count"), nullptr}, {tc("a")}), "Int64 NOT NULL"},
      {exists(wide), "Boolean NOT NULL"},
      {in_subquery(tc("a"), narrow), "Boolean NOT NULL"},
      {scalar_subquery(narrow), "Int32"},
      {scalar_subquery(wide), "Error during planning: Scalar subquery must return exactly one output expression, found 2"},
      {unnest(tc("l")), "Utf8"},
      {unnest(tc("b")), "Error during planning: unnest() can only be applied to array, struct and null"},
      {outer_ref(DataType::int64(), Column{TableReference::bare("o"), "id"}), "Int64"},
      {placeholder("$1"), "Null"},
      {placeholder("$1", DataType::int32()), "Int32"},
      {alias(tc("a"), "x"), "Int32 NOT NULL"},
      {col("zz"), "Schema error: No field named zz. Valid fields are t.a, t.b, t.c, t.d, t.l, t.ok."},
      {binary(tc("a"), O::Plus, col("zz")), "Schema error: No field named zz. Valid fields are t.a, t.b, t.c, t.d, t.l, t.ok."},
      {wildcard(), "Internal error: Wildcard expressions have no type of their own"},
  };
  for (const Row& r : rows) {
    auto t = data_type(*r.e, schema);
    auto n = nullable(*r.e, schema);
    std::string got = t ? t->debug() : t.error().to_string();
    // The suffix is added only if both lookups succeed and the answer is "not nullable". An error
    // from data_type replaces the whole text, so error rows expect just the message.
    if (t && n && !*n) got += " NOT NULL";
    EXPECT_EQ(got, r.expected) << display(*r.e);
  }

  // The name was given without a table, yet the field comes back with the qualifier of the schema
  // column it resolved to.
  const QualifiedField column = ok(to_field(*col("a"), schema));
  EXPECT_EQ(column.flat_name(), "t.a");
  EXPECT_FALSE(column.field.is_nullable());
  // An alias cuts the tie to the table, so the field name is "x" and not "t.x".
  const QualifiedField aliased = ok(to_field(*alias(tc("b"), "x"), schema));
  EXPECT_EQ(aliased.flat_name(), "x");
  // A computed field is named by its expression text and has no table. Its type is the common one:
  // Int32 plus Int64 gives Int64.
  const QualifiedField computed = ok(to_field(*binary(tc("a"), O::Plus, lit_int64(1)), schema));
  EXPECT_EQ(computed.flat_name(), "t.a + Int64(1)");
  EXPECT_EQ(computed.field.data_type(), DataType::int64());
}

TEST(PlannerExpr, CoerceLeavesTheUntypedNullAlone) {
  const ExprPtr n = null_lit();
  // The same pointer comes back although the target type differs, so an untyped null is not
  // wrapped in a cast.
  EXPECT_EQ(coerce(n, DataType::null(), DataType::int64()), n);
  const ExprPtr a = tc("a");
  EXPECT_EQ(coerce(a, DataType::int64(), DataType::int64()), a);
  EXPECT_EQ(display(*coerce(a, DataType::int32(), DataType::int64())), "CAST(t.a AS Int64)");
  // A null that already has a type is treated like any other Int32 expression and does get the
  // cast.
  const ExprPtr typed_null = lit(ScalarValue::null_of(DataType::int32()));
  EXPECT_EQ(display(*coerce(typed_null, DataType::int32(), DataType::int64())), "CAST(Int32(NULL) AS Int64)");
}

TEST(PlannerExpr, TransformUpRebuildsBottomUpAndKeepsUnchangedSubtrees) {
  // Kept in a variable so that its pointer can be compared after the rewrite.
  const ExprPtr untouched = is_null(tc("b"));
  const ExprPtr e = and_(binary(binary(tc("a"), Operator::Plus, lit_int64(1)), Operator::Eq, lit_int64(1)), untouched);
  std::vector<std::string> seen;
  // The callback sees a node after its children have been rewritten, so the sum is recorded as
  // "t.a + Int64(2)", already with the new literal. The replacement itself is not passed to the
  // callback again: "Int64(2)" has no entry of its own in the expected order.
  auto r = ok(transform_up(e, [&](const ExprPtr& n) -> Result<ExprPtr> {
    seen.push_back(display(*n));
    if (const auto* l = n->as<Literal>(); l && l->value == ScalarValue::int64(1)) return lit_int64(2);
    return n;
  }));
  EXPECT_EQ(display(*r), "t.a + Int64(2) = Int64(2) AND t.b IS NULL");
  EXPECT_EQ(display(*e), "t.a + Int64(1) = Int64(1) AND t.b IS NULL");  // the input is left as it was
  // The right side held no literal to change, so the new root points to the very same node instead
  // of a copy.
  EXPECT_EQ(r->as<BinaryExpr>()->right, untouched);
  const std::vector<std::string> order = {"t.a",      "Int64(1)",       "t.a + Int64(2)", "Int64(1)",
                                          "t.a + Int64(2) = Int64(2)", "t.b", "t.b IS NULL",
                                          "t.a + Int64(2) = Int64(2) AND t.b IS NULL"};
  EXPECT_EQ(seen, order);

  // A node nothing changes below is handed over as itself.
  auto same = ok(transform_up(e, [](const ExprPtr& n) -> Result<ExprPtr> { return n; }));
  EXPECT_EQ(same, e);

  // An error from the callback becomes the result of the whole rewrite, even though the left side
  // of the AND was already done by then.
  auto failed = transform_up(e, [](const ExprPtr& n) -> Result<ExprPtr> {
    if (n->is<UnaryExpr<ExprKind::IsNull>>()) return fail(PlanError::internal("no"));
    return n;
  });
  EXPECT_EQ(err(failed), "Internal error: no");
}

TEST(PlannerExpr, VisitIsPreOrderAndCanSkipOrStop) {
  const ExprPtr e = and_(binary(tc("a"), Operator::Eq, lit_int64(1)), not_(tc("ok")));
  std::vector<std::string> seen;
  // Skipping does not count as stopping, so the walk still returns true. The children of the =
  // node, t.a and the literal, are left out, and the walk goes on with its sibling NOT.
  EXPECT_TRUE(visit(*e, [&](const Expr& x) {
    seen.push_back(std::string(expr_kind_name(x.kind())));
    return x.is<BinaryExpr>() && x.as<BinaryExpr>()->op == Operator::Eq ? Recursion::SkipChildren : Recursion::Continue;
  }));
  EXPECT_EQ(seen, (std::vector<std::string>{"BinaryExpr", "BinaryExpr", "Not", "Column"}));
  seen.clear();
  // Stop ends the whole walk and makes it return false. The nodes seen are the AND, the =, t.a and
  // Int64(1), which gives four, and the NOT branch is not reached.
  EXPECT_FALSE(visit(*e, [&](const Expr& x) {
    seen.push_back(display(x));
    return x.is<Literal>() ? Recursion::Stop : Recursion::Continue;
  }));
  EXPECT_EQ(seen.back(), "Int64(1)");
  EXPECT_EQ(seen.size(), 4u);
}

TEST(PlannerExpr, StructuralEqualityAndHash) {
  SessionState s;
  // The first two stubs differ only in return type and the third only in signature, so a row that
  // pairs them tests one property at a time.
  const auto same_name_other_rule = testing::stub("f", DataType::utf8());
  const auto same_name_same_rule = testing::stub("f", DataType::int64());
  const auto other_signature = std::make_shared<const testing::StubLike>(
      "f", TypeSignature::one_of({TypeSignature::nullary(), TypeSignature::variadic_any()}), DataType::utf8());
  // u1 and u2 are separate objects with the same content, so their row holds only if plans are
  // compared by structure and not by pointer.
  const PlanPtr u1 = testing::scan("u", {Field("a", DataType::int64())});
  const PlanPtr u2 = testing::scan("u", {Field("a", DataType::int64())});
  const PlanPtr v = testing::scan("v", {Field("a", DataType::int64())});
  struct Row {
    ExprPtr a, b;
    bool equal;
  };
  using O = Operator;
  // A list wider than the walks keep in place, one item changed (none for -1).
  const auto items = [](int changed) {
    // The values are 0 to 39, and the item at index changed becomes -1. Passing -1 matches no
    // index and leaves the list as it is.
    std::vector<ExprPtr> v;
    for (int i = 0; i < 40; ++i) v.push_back(lit_int64(i == changed ? -1 : i));
    return v;
  };
  // Some unequal pairs hold the same parts in different places. The two CASE rows both list t.a,
  // t.b and t.c in that order, but one starts with an operand and the other ends with an ELSE, so
  // comparing children alone would not tell them apart. The wildcard pair has "a" under EXCLUDE
  // and under EXCEPT. The long lists differ at the first, a middle and the last item, so a
  // comparison that ends early or starts late is noticed.
  const std::vector<Row> rows = {
      {binary(tc("a"), O::Eq, lit_int64(1)), binary(tc("a"), O::Eq, lit_int64(1)), true},
      {binary(tc("a"), O::Eq, lit_int64(1)), binary(tc("a"), O::NotEq, lit_int64(1)), false},
      {lit(ScalarValue::int32(1)), lit_int64(1), false},
      {col("a"), tc("a"), false},
      {null_lit(), lit(ScalarValue::null_of(DataType::int64())), false},
      {case_(tc("a"), {{tc("b"), tc("c")}}, nullptr), case_(nullptr, {{tc("a"), tc("b")}}, tc("c")), false},
      {aggregate(s.aggregate_function("count"), {tc("a")}), aggregate(s.aggregate_function("count"), {tc("a")}, true),
       false},
      {aggregate(s.aggregate_function("sum"), {tc("a")}, false, nullptr, {{tc("b"), true, false}}),
       aggregate(s.aggregate_function("sum"), {tc("a")}, false, nullptr, {{tc("b"), false, false}}), false},
      {window({s.aggregate_function("sum"), nullptr}, {tc("a")}, {}, {{tc("b"), true, false}}),
       window({s.aggregate_function("sum"), nullptr}, {tc("a")}, {}, {{tc("b"), true, false}},
              WindowFrame::default_for(false)),
       false},
      // Functions compare by name and signature, not by their return rule.
      {call(same_name_other_rule, {tc("a")}), call(same_name_same_rule, {tc("a")}), true},
      {call(same_name_other_rule, {tc("a")}), call(other_signature, {tc("a")}), false},
      {call(s.scalar_function("lower"), {tc("b")}), call(s.scalar_function("upper"), {tc("b")}), false},
      // Subqueries compare by their plans.
      {exists(u1), exists(u2), true},
      {exists(u1), exists(v), false},
      {exists(u1), exists(u1, true), false},
      {in_list(tc("a"), {lit_int64(1), lit_int64(2)}), in_list(tc("a"), {lit_int64(1)}), false},
      {in_list(tc("a"), items(-1)), in_list(tc("a"), items(-1)), true},
      {in_list(tc("a"), items(-1)), in_list(tc("a"), items(0)), false},
      {in_list(tc("a"), items(-1)), in_list(tc("a"), items(17)), false},
      {in_list(tc("a"), items(-1)), in_list(tc("a"), items(39)), false},
      {wildcard(std::nullopt, {std::nullopt, {"a"}, {}, {}, {}}), wildcard(std::nullopt, {std::nullopt, {}, {"a"}, {}, {}}),
       false},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(equal(*r.a, *r.b), r.equal) << display(*r.a) << " vs " << display(*r.b);
    // Only equal pairs must agree on the hash. Unequal ones may collide, so nothing is asserted
    // for them.
    if (r.equal) {
      EXPECT_EQ(hash_value(*r.a), hash_value(*r.b)) << display(*r.a);
    }
  }
  const ExprPtr e = and_(tc("a"), exists(u1));
  const ExprPtr copy = deep_copy(e);
  EXPECT_NE(copy, e);
  EXPECT_TRUE(equal(*copy, *e));
  // The copy reaches into the subquery as well: its plan is a new object, although equal still
  // finds both trees the same.
  EXPECT_NE(copy->as<BinaryExpr>()->right->as<Exists>()->subquery.plan, u1);
}

TEST(PlannerExpr, Utilities) {
  const ExprPtr a = tc("a"), b = tc("b"), c = tc("c"), d = tc("d");
  std::vector<std::string> texts;
  // Nested ANDs are flattened on both sides from left to right, and the OR stays whole as one
  // term.
  for (const ExprPtr& x : split_conjunction(and_(and_(a, b), and_(c, or_(d, a))))) texts.push_back(display(*x));
  EXPECT_EQ(texts, (std::vector<std::string>{"t.a", "t.b", "t.c", "t.d OR t.a"}));
  EXPECT_EQ(split_conjunction(or_(a, b)).size(), 1u);
  EXPECT_EQ(split_binary(or_(or_(a, b), c), Operator::Or).size(), 3u);
  // With nothing to join the result is a null pointer, not a literal true, so a caller has to
  // check it before dereferencing.
  EXPECT_EQ(conjunction({}), nullptr);
  EXPECT_EQ(display(*conjunction({a, b, c})), "t.a AND t.b AND t.c");
  EXPECT_EQ(display(*disjunction({a, b})), "t.a OR t.b");

  const PlanPtr sub = testing::scan("u", {Field("x", DataType::int64())});
  // This refers to the same t.a as the plain column, but it belongs to an outer query. It is
  // reported by outer_references and adds no second entry to the column list.
  const ExprPtr o = outer_ref(DataType::int32(), Column{kT, "a"});
  const ExprPtr e = and_(binary(binary(a, Operator::Plus, b), Operator::Eq, a),
                         and_(exists(sub), binary(o, Operator::Eq, col("x"))));
  std::vector<std::string> columns;
  for (const Column& x : expr_columns(*e)) columns.push_back(x.flat_name());
  EXPECT_EQ(columns, (std::vector<std::string>{"t.a", "t.b", "x"}));
  // Once in first-use order however many there are, and a column qualified otherwise is another.
  for (const int n : {15, 16, 17, 40}) {
    ExprPtr sum = col("c0");
    std::vector<std::string> want{"c0"};
    for (int i = 1; i < n; ++i) {
      sum = binary(sum, Operator::Plus, col("c" + std::to_string(i)));
      want.push_back("c" + std::to_string(i));
    }
    // The columns are added again in reverse, so a list ordered by last use, or one that kept
    // duplicates, would not match. For n = 15 the sum has 31 terms, while the expected list has 16
    // entries: c0 to c14 and then t.c0.
    for (int i = n; i-- > 0;) sum = binary(sum, Operator::Plus, col("c" + std::to_string(i)));
    sum = binary(sum, Operator::Plus, col(kT, "c0"));
    want.push_back("t.c0");
    columns.clear();
    for (const Column& x : expr_columns(*sum)) columns.push_back(x.flat_name());
    EXPECT_EQ(columns, want) << n;
  }
  const auto refs = outer_references(*e);
  // An ASSERT, because the next line indexes the vector and must not run when it is empty.
  ASSERT_EQ(refs.size(), 1u);
  EXPECT_EQ(display(*refs[0]), "outer_ref(t.a)");
  const auto plans = subquery_plans(*e);
  ASSERT_EQ(plans.size(), 1u);
  // The plan is returned as the same object the EXISTS holds, not as a copy.
  EXPECT_EQ(plans[0], sub);

  SessionState s;
  // The name comes back as a pointer, which is null for an expression that is not a function, as
  // the last line of the test shows. The lines that dereference it do so on calls, aggregates and
  // windows only.
  EXPECT_EQ(*function_name(*call(s.scalar_function("lower"), {b})), "lower");
  EXPECT_EQ(*function_name(*aggregate(s.aggregate_function("count"), {b})), "count");
  EXPECT_EQ(*function_name(*window({nullptr, s.window_function("rank")}, {})), "rank");
  EXPECT_EQ(function_name(*b), nullptr);
}

// 100,000-term chains: displayed, typed, compared, hashed, rewritten, split, copied and
// destroyed without running out of stack.
// The walks' stack against a vector, through pushes and pops that cross from its in-place
// entries to the heap and back, and clears at any depth.
TEST(PlannerExpr, WalkStackKeepsItsEntriesAcrossTheMoveToTheHeap) {
  // The fixed seed repeats the same steps on each execution, so the run and step printed on
  // failure lead back to the same state.
  std::mt19937 rng(7);
  for (int run = 0; run < 50; ++run) {
    // Four entries fit in place, so the fifth push moves the contents to the heap. Each run starts
    // with a new stack.
    detail::InlineStack<int, 4> stack;
    std::vector<int> model;
    for (int step = 0; step < 300; ++step) {
      // An empty stack must push, since popping it would be invalid. Otherwise about two steps in
      // three push, so the depth grows by roughly one entry every three steps and soon passes
      // four.
      if (model.empty() || rng() % 3 != 0) {
        const int v = static_cast<int>(rng() % 1000);
        stack.push_back(v);
        model.push_back(v);
      } else {
        ASSERT_EQ(stack.back(), model.back());
        stack.pop_back();
        model.pop_back();
      }
      // The full contents are compared after each push or pop, from the bottom up, so an entry
      // lost in a move shows at the step that lost it.
      ASSERT_EQ(std::vector<int>(stack.begin(), stack.end()), model) << "run " << run << " step " << step;
      // Clearing happens at whatever depth was reached, and the same stack is used again
      // afterwards; the next step then has to push.
      if (rng() % 97 == 0) {
        stack.clear();
        model.clear();
      }
    }
  }
}

TEST(PlannerExpr, LongChains) {
  constexpr int kTerms = 100000;
  const PlanSchema schema = sample_schema();
  ExprPtr left_deep = binary(tc("a"), Operator::Gt, lit_int64(0));
  // Both chains start from the same first comparison and share the later terms as well, so they
  // differ only in nesting and order. After i = 2 the left one is ((t0 AND t1) AND t2) and the
  // right one is (t2 AND (t1 AND t0)).
  ExprPtr right_deep = left_deep;
  for (int i = 1; i < kTerms; ++i) {
    ExprPtr term = binary(tc("a"), Operator::Gt, lit_int64(i));
    left_deep = and_(left_deep, term);
    right_deep = and_(term, right_deep);
  }
  const std::string text = display(*left_deep);
  // rfind with position 0 can match only at the start, so this is a prefix test that does not
  // search the long text.
  EXPECT_EQ(text.rfind("t.a > Int64(0) AND t.a > Int64(1) AND ", 0), 0u);
  // The right chain lists its terms in reverse, so the texts differ, but a nested AND takes no
  // parentheses on either side and the lengths match.
  EXPECT_EQ(text.size(), display(*right_deep).size());
  EXPECT_EQ(ok(data_type(*left_deep, schema)), DataType::boolean());
  // Column a and the literals are all non-null, so the whole chain is too.
  EXPECT_FALSE(ok(nullable(*left_deep, schema)));
  EXPECT_EQ(ok(schema_name(*right_deep)).size(), text.size());

  const ExprPtr copy = deep_copy(left_deep);
  EXPECT_TRUE(equal(*copy, *left_deep));
  EXPECT_EQ(hash_value(*copy), hash_value(*left_deep));
  EXPECT_FALSE(equal(*left_deep, *right_deep));

  // The literal 0 sits in the deepest term of the left chain, so this single change makes the
  // rewrite rebuild all the ANDs above it.
  auto bumped = ok(transform_up(left_deep, [](const ExprPtr& n) -> Result<ExprPtr> {
    if (const auto* l = n->as<Literal>(); l && l->value == ScalarValue::int64(0)) return lit_int64(-1);
    return n;
  }));
  EXPECT_EQ(display(*bumped).rfind("t.a > Int64(-1) AND t.a > Int64(1)", 0), 0u);
  // With no change the root itself comes back, which holds only if not one node on the way up was
  // rebuilt.
  EXPECT_EQ(ok(transform_up(right_deep, [](const ExprPtr& n) -> Result<ExprPtr> { return n; })), right_deep);
  EXPECT_EQ(split_conjunction(left_deep).size(), static_cast<std::size_t>(kTerms));
  EXPECT_EQ(split_conjunction(right_deep).size(), static_cast<std::size_t>(kTerms));
  std::size_t nodes = 0;
  visit(*right_deep, [&](const Expr&) {
    ++nodes;
    return Recursion::Continue;
  });
  // A term has three nodes, the comparison, the column and the literal, and 100,000 terms need
  // 99,999 ANDs to join them: 300,000 + 99,999 = 399,999.
  EXPECT_EQ(nodes, static_cast<std::size_t>(kTerms) * 4 - 1);

  // Other kinds nested as deep go onto grown stacks.
  ExprPtr nots = tc("ok");
  for (int i = 0; i < kTerms; ++i) nots = not_(nots);
  // Each level adds the four characters "NOT ", and the innermost "t.ok" adds four more, which
  // makes 400,004. A NOT inside a NOT is not wrapped, or the text would be longer.
  EXPECT_EQ(display(*nots).size(), 4u * kTerms + 4);
  EXPECT_EQ(ok(data_type(*nots, schema)), DataType::boolean());
  EXPECT_TRUE(equal(*deep_copy(nots), *nots));
  // Everything built here dies at the end of the test, node by node in a loop.
}

}  // namespace
}  // namespace quorlane::planner
