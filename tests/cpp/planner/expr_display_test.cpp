// The display text of every expression kind, operand wrapping by precedence, and the schema
// names that unaliased outputs take.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/planner/catalog/session.hpp"
#include "engine/planner/functions/builtins.hpp"
#include "helpers.hpp"

namespace quorlane::planner {
namespace {

using testing::ok;

// Table-driven checks that turn hand-built expressions into text and compare the result with exact
// strings. A test creates its own Fixture, which holds a session for function lookups, columns of
// t, two literals and two small plans, and combines these into rows. A loop passes the rows
// through display, or through schema_name for output names, so a new case usually needs only a new
// row. The last test has no table and checks that the built-in handles for lower and upper are the
// ones a session hands out.
struct Fixture {
  SessionState session;
  ExprPtr a = col(TableReference::bare("t"), "a");
  ExprPtr b = col(TableReference::bare("t"), "b");
  ExprPtr c = col(TableReference::bare("t"), "c");
  ExprPtr one = lit_int64(1);
  ExprPtr five = lit_int64(5);
  ExprPtr bin(ExprPtr l, Operator op, ExprPtr r) { return binary(std::move(l), op, std::move(r)); }
  AggregateUdfPtr agg(const char* name) { return session.aggregate_function(name); }
  ScalarUdfPtr fn(const char* name) { return session.scalar_function(name); }
  // The definition takes an aggregate first and a window function second, with the other slot
  // null. This helper fills the second slot; rows that run an aggregate over a window write the
  // pair themselves, as in {f.agg("sum"), nullptr}.
  WindowFunctionDefinition win(const char* name) { return {nullptr, session.window_function(name)}; }
  PlanPtr sub = testing::scan("u", {Field("a", DataType::int64())});
  // Members are initialised in declaration order, so sub has to stay above this line. ok unwraps
  // the Result that make_projection returns.
  PlanPtr sub_projection = ok(make_projection(sub, {col(TableReference::bare("u"), "a")}));
};

TEST(PlannerDisplay, EveryKind) {
  Fixture f;
  // The names bind by position to the references in the tuple, so both lists must keep the same
  // order and length. They refer to the fixture's own members without copying them, which means f
  // has to outlive their use.
  const auto& [a, b, c, one, five] = std::tie(f.a, f.b, f.c, f.one, f.five);
  using O = Operator;
  WildcardOptions replace;
  // An entry pairs the replacement expression with the column name it stands in for, and prints as
  // "t.a + Int64(1) AS a".
  replace.replace.push_back({f.bin(a, O::Plus, one), "a"});
  // Two options set together pin their order in the text: EXCLUDE comes before RENAME. The rows
  // that fill the options by position use the second slot for EXCLUDE, the third for EXCEPT and
  // the fifth for RENAME.
  WildcardOptions combined;
  combined.exclude = {"a"};
  combined.rename = {{"b", "c"}};
  WildcardOptions ilike;
  ilike.ilike = "a%";
  // The offsets are UInt64 scalars, yet a frame prints them bare: "1 PRECEDING", not "UInt64(1)
  // PRECEDING" as a literal expression would.
  WindowFrame rows_frame{FrameUnits::Rows,
                         {FrameBound::Kind::Preceding, ScalarValue::uint64(1)},
                         {FrameBound::Kind::Following, ScalarValue::uint64(2)}};
  struct Row {
    ExprPtr e;
    std::string text;
  };
  // A sort key is {expression, ascending, nulls first}, so {b, true, false} reads "ASC NULLS
  // LAST". A window given no frame still prints one, chosen by whether it has sort keys: with them
  // RANGE up to CURRENT ROW, without them ROWS over the whole partition. Literals carry their
  // type, except the untyped null, which is plain NULL, while a typed one is Int64(NULL). Negation
  // brings its own parentheses, and the items of an IN list sit in brackets inside the
  // parentheses.
  const std::vector<Row> rows = {
      {col("a"), "a"},
      {a, "t.a"},
      {col(TableReference::full("c", "s", "t"), "a"), "c.s.t.a"},
      {five, "Int64(5)"},
      {null_lit(), "NULL"},
      {lit(ScalarValue::null_of(DataType::int64())), "Int64(NULL)"},
      {lit_utf8("x"), "Utf8(\"x\")"},
      {lit_bool(false), "Boolean(false)"},
      {f.bin(a, O::Eq, five), "t.a = Int64(5)"},
      {f.bin(a, O::NotEq, five), "t.a != Int64(5)"},
      {f.bin(a, O::LtEq, five), "t.a <= Int64(5)"},
      {f.bin(a, O::IsNotDistinctFrom, b), "t.a IS NOT DISTINCT FROM t.b"},
      {f.bin(a, O::BitwiseXor, b), "t.a BIT_XOR t.b"},
      {f.bin(a, O::RegexNotIMatch, b), "t.a !~* t.b"},
      {f.bin(a, O::StringConcat, b), "t.a || t.b"},
      {f.bin(a, O::ArrowAt, b), "t.a <@ t.b"},
      {and_(a, b), "t.a AND t.b"},
      {or_(a, b), "t.a OR t.b"},
      {alias(f.bin(a, O::Plus, one), "x"), "t.a + Int64(1) AS x"},
      {outer_ref(DataType::int32(), Column{TableReference::bare("o"), "id"}), "outer_ref(o.id)"},
      {not_(a), "NOT t.a"},
      {is_null(a), "t.a IS NULL"},
      {is_not_null(a), "t.a IS NOT NULL"},
      {unary<ExprKind::IsTrue>(a), "t.a IS TRUE"},
      {unary<ExprKind::IsFalse>(a), "t.a IS FALSE"},
      {unary<ExprKind::IsUnknown>(a), "t.a IS UNKNOWN"},
      {unary<ExprKind::IsNotTrue>(a), "t.a IS NOT TRUE"},
      {unary<ExprKind::IsNotFalse>(a), "t.a IS NOT FALSE"},
      {unary<ExprKind::IsNotUnknown>(a), "t.a IS NOT UNKNOWN"},
      {negative(a), "(- t.a)"},
      {between(a, one, five), "t.a BETWEEN Int64(1) AND Int64(5)"},
      {between(a, one, five, true), "t.a NOT BETWEEN Int64(1) AND Int64(5)"},
      {case_(nullptr, {{f.bin(a, O::Eq, one), lit_utf8("x")}}, lit_utf8("y")),
       "CASE WHEN t.a = Int64(1) THEN Utf8(\"x\") ELSE Utf8(\"y\") END"},
      {case_(a, {{one, lit_utf8("x")}, {five, lit_utf8("z")}}, nullptr),
       "CASE t.a WHEN Int64(1) THEN Utf8(\"x\") WHEN Int64(5) THEN Utf8(\"z\") END"},
      {cast(a, DataType::int64()), "CAST(t.a AS Int64)"},
      {try_cast(a, DataType::timestamp(TimeUnit::Nanosecond)), "TRY_CAST(t.a AS Timestamp(Nanosecond, None))"},
      {cast(a, DataType::list_of(DataType::utf8())),
       "CAST(t.a AS List(Field { name: \"item\", data_type: Utf8, nullable: true }))"},
      {like(a, lit_utf8("x%")), "t.a LIKE Utf8(\"x%\")"},
      {like(a, lit_utf8("x%"), true), "t.a NOT LIKE Utf8(\"x%\")"},
      {like(a, lit_utf8("x%"), false, true), "t.a ILIKE Utf8(\"x%\")"},
      {like(a, lit_utf8("x%"), true, true), "t.a NOT ILIKE Utf8(\"x%\")"},
      {like(a, lit_utf8("x!%"), false, false, "!"), "t.a LIKE Utf8(\"x!%\") ESCAPE '!'"},
      {similar_to(a, lit_utf8("x")), "t.a SIMILAR TO Utf8(\"x\")"},
      {similar_to(a, lit_utf8("x"), true), "t.a NOT SIMILAR TO Utf8(\"x\")"},
      {call(f.fn("lower"), {a}), "lower(t.a)"},
      {call(f.fn("concat"), {a, b, lit_utf8("-")}), "concat(t.a, t.b, Utf8(\"-\"))"},
      {call(f.fn("now"), {}), "now()"},
      {aggregate(f.agg("count"), {one}), "count(Int64(1))"},
      {aggregate(f.agg("count"), {a}, true), "count(DISTINCT t.a)"},
      {aggregate(f.agg("sum"), {a}, false, f.bin(b, O::Gt, one)), "sum(t.a) FILTER (WHERE t.b > Int64(1))"},
      {aggregate(f.agg("array_agg"), {a}, false, nullptr, {{b, true, false}}),
       "array_agg(t.a ORDER BY [t.b ASC NULLS LAST])"},
      {aggregate(f.agg("first_value"), {a}, false, nullptr, {}, NullTreatment::IgnoreNulls),
       "first_value(t.a) IGNORE NULLS"},
      {window(f.win("row_number"), {}, {a}, {{b, false, true}}),
       "row_number() PARTITION BY [t.a] ORDER BY [t.b DESC NULLS FIRST] RANGE BETWEEN UNBOUNDED PRECEDING AND "
       "CURRENT ROW"},
      {window({f.agg("sum"), nullptr}, {a}), "sum(t.a) ROWS BETWEEN UNBOUNDED PRECEDING AND UNBOUNDED FOLLOWING"},
      {window(f.win("lag"), {a, one}, {}, {{b, true, false}}, rows_frame),
       "lag(t.a, Int64(1)) ORDER BY [t.b ASC NULLS LAST] ROWS BETWEEN 1 PRECEDING AND 2 FOLLOWING"},
      {in_list(a, {one, five}), "t.a IN ([Int64(1), Int64(5)])"},
      {in_list(a, {one}, true), "t.a NOT IN ([Int64(1)])"},
      {exists(f.sub), "EXISTS (TableScan: u)"},
      {exists(f.sub, true), "NOT EXISTS (TableScan: u)"},
      {in_subquery(a, f.sub_projection), "t.a IN (Projection: u.a (TableScan: u))"},
      {in_subquery(a, f.sub_projection, true), "t.a NOT IN (Projection: u.a (TableScan: u))"},
      {scalar_subquery(f.sub_projection), "(Projection: u.a (TableScan: u))"},
      {wildcard(), "*"},
      {wildcard(TableReference::bare("t")), "t.*"},
      {wildcard(std::nullopt, {std::nullopt, {}, {"a", "b"}, {}, {}}), "* EXCEPT (a, b)"},
      {wildcard(std::nullopt, {std::nullopt, {"a"}, {}, {}, {}}), "* EXCLUDE (a)"},
      {wildcard(std::nullopt, replace), "* REPLACE (t.a + Int64(1) AS a)"},
      {wildcard(std::nullopt, {std::nullopt, {}, {}, {}, {{"a", "b"}}}), "* RENAME (a AS b)"},
      {wildcard(std::nullopt, ilike), "* ILIKE 'a%'"},
      {wildcard(TableReference::bare("t"), combined), "t.* EXCLUDE (a) RENAME (b AS c)"},
      {grouping_set(GroupingSet::Kind::Rollup, {{a, b}}), "ROLLUP (t.a, t.b)"},
      {grouping_set(GroupingSet::Kind::Cube, {{a}}), "CUBE (t.a)"},
      {grouping_set(GroupingSet::Kind::GroupingSets, {{a}, {a, b}, {}}), "GROUPING SETS ((t.a), (t.a, t.b), ())"},
      {placeholder("$1"), "$1"},
      {unnest(a), "UNNEST(t.a)"},
      {lambda({"x"}, binary(lambda_variable("x"), Operator::Plus, a)), "(x) -> x + t.a"},
      {lambda({"x", "y"}, lambda({"z"}, lambda_variable("y"))), "(x, y) -> (z) -> y"},
  };
  // EXPECT_EQ does not end the test, so one wrong row does not hide the ones after it. The two
  // strings in the failure message are enough to find the row.
  for (const Row& r : rows) EXPECT_EQ(display(*r.e), r.text);
}

// An operand is wrapped exactly where reading the text without parentheses would give
// another tree.
TEST(PlannerDisplay, PrecedenceWrapping) {
  Fixture f;
  const auto& [a, b, c, one, five] = std::tie(f.a, f.b, f.c, f.one, f.five);
  using O = Operator;
  struct Row {
    ExprPtr e;
    std::string text;
  };
  // On the left, an operand of equal precedence stays bare: (a - b) - c prints "t.a - t.b - t.c".
  // On the right it is wrapped, as in "t.a - (t.b - t.c)" and even "t.a + (t.b - t.c)", unless
  // both operators are the same AND or the same +. Those drop the parentheses, so both nestings of
  // three terms share one text. || binds looser than +, hence "(t.a || t.b) + t.c" but "t.a + t.b
  // || t.c".
  const std::vector<Row> rows = {
      {and_(or_(a, b), c), "(t.a OR t.b) AND t.c"},
      {or_(a, and_(b, c)), "t.a OR t.b AND t.c"},
      {and_(and_(a, b), c), "t.a AND t.b AND t.c"},
      {and_(a, and_(b, c)), "t.a AND t.b AND t.c"},
      {or_(and_(a, b), and_(b, c)), "t.a AND t.b OR t.b AND t.c"},
      {f.bin(a, O::Minus, f.bin(b, O::Minus, c)), "t.a - (t.b - t.c)"},
      {f.bin(f.bin(a, O::Minus, b), O::Minus, c), "t.a - t.b - t.c"},
      {f.bin(a, O::Plus, f.bin(b, O::Minus, c)), "t.a + (t.b - t.c)"},
      {f.bin(a, O::Plus, f.bin(b, O::Plus, c)), "t.a + t.b + t.c"},
      {f.bin(a, O::Multiply, f.bin(b, O::Divide, c)), "t.a * (t.b / t.c)"},
      {f.bin(f.bin(a, O::Plus, b), O::Multiply, c), "(t.a + t.b) * t.c"},
      {f.bin(a, O::Plus, f.bin(b, O::Multiply, c)), "t.a + t.b * t.c"},
      {f.bin(a, O::Eq, f.bin(b, O::Eq, c)), "t.a = (t.b = t.c)"},
      {f.bin(f.bin(a, O::Eq, b), O::Eq, c), "t.a = t.b = t.c"},
      {f.bin(f.bin(a, O::Plus, one), O::Gt, five), "t.a + Int64(1) > Int64(5)"},
      {and_(f.bin(a, O::Gt, one), f.bin(b, O::Lt, five)), "t.a > Int64(1) AND t.b < Int64(5)"},
      {f.bin(f.bin(a, O::StringConcat, b), O::Plus, c), "(t.a || t.b) + t.c"},
      {f.bin(f.bin(a, O::Plus, b), O::StringConcat, c), "t.a + t.b || t.c"},
      // Operands of the word forms are wrapped when they are binary.
      {not_(and_(a, b)), "NOT (t.a AND t.b)"},
      {and_(not_(a), b), "NOT t.a AND t.b"},
      {is_null(f.bin(a, O::Plus, one)), "(t.a + Int64(1)) IS NULL"},
      {between(a, one, and_(b, c)), "t.a BETWEEN Int64(1) AND (t.b AND t.c)"},
      {and_(between(a, one, b), c), "t.a BETWEEN Int64(1) AND t.b AND t.c"},
      {in_list(f.bin(a, O::Plus, one), {five}), "(t.a + Int64(1)) IN ([Int64(5)])"},
      {like(f.bin(a, O::StringConcat, b), lit_utf8("x")), "(t.a || t.b) LIKE Utf8(\"x\")"},
      {negative(f.bin(a, O::Plus, one)), "(- t.a + Int64(1))"},
      {f.bin(negative(a), O::Plus, one), "(- t.a) + Int64(1)"},
  };
  for (const Row& r : rows) EXPECT_EQ(display(*r.e), r.text);
}

TEST(PlannerDisplay, SchemaNames) {
  Fixture f;
  const auto& [a, b, one] = std::tie(f.a, f.b, f.one);
  using O = Operator;
  struct Row {
    ExprPtr e;
    std::string name;
  };
  // Schema names differ from display texts in three ways shown here. Call arguments are joined by
  // "," without a space, so concat over lower(a) and b gives "concat(lower(t.a),t.b)". An alias is
  // reduced to its name, also below other nodes: a cast of "t.a AS x" becomes "CAST(x AS Int64)".
  // The sort keys of an aggregate follow the closing parenthesis, where display puts them inside
  // it. Plain operators, filters and window frames read the same in both.
  const std::vector<Row> rows = {
      {a, "t.a"},
      {alias(f.bin(a, O::Plus, one), "x"), "x"},
      {f.bin(a, O::Plus, one), "t.a + Int64(1)"},
      {call(f.fn("concat"), {call(f.fn("lower"), {a}), b}), "concat(lower(t.a),t.b)"},
      {call(testing::stub("safe_divide", DataType::float64()), {a, b}), "safe_divide(t.a,t.b)"},
      {aggregate(f.agg("count"), {a, b}, true), "count(DISTINCT t.a,t.b)"},
      {aggregate(f.agg("sum"), {a}, false, f.bin(b, O::Gt, one)), "sum(t.a) FILTER (WHERE t.b > Int64(1))"},
      {aggregate(f.agg("array_agg"), {a}, false, nullptr, {{b, true, false}}),
       "array_agg(t.a) ORDER BY [t.b ASC NULLS LAST]"},
      {window(f.win("rank"), {}, {a}, {{b, false, true}}),
       "rank() PARTITION BY [t.a] ORDER BY [t.b DESC NULLS FIRST] RANGE BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW"},
      {window({f.agg("count"), nullptr}, {a, b}), "count(t.a,t.b) ROWS BETWEEN UNBOUNDED PRECEDING AND UNBOUNDED FOLLOWING"},
      {cast(alias(a, "x"), DataType::int64()), "CAST(x AS Int64)"},
  };
  // schema_name returns a Result, unlike display, so ok unwraps it first. The display text is
  // added to the message because a schema name may hide the expression behind it, as "x" does for
  // an alias.
  for (const Row& r : rows) EXPECT_EQ(ok(schema_name(*r.e)), r.name) << display(*r.e);

  // The older display name of a call joins its arguments' display texts by ",".
  const ScalarUdfPtr s = testing::stub("if", std::nullopt, 1);
  // The aliased argument is what tells the two names apart: display_name keeps the whole "t.a AS
  // x", while schema_name keeps just "x". Both are asked of the function itself, with no call node
  // built.
  const std::vector<ExprPtr> args = {alias(a, "x"), b};
  EXPECT_EQ(ok(s->display_name(args)), "if(t.a AS x,t.b)");
  EXPECT_EQ(ok(s->schema_name(args)), "if(x,t.b)");
}

TEST(PlannerDisplay, BuiltInLowerAndUpperHandles) {
  EXPECT_EQ(builtin_lower()->name(), "lower");
  EXPECT_EQ(builtin_upper()->name(), "upper");
  SessionState session;
  // This compares handles, not names: the lookup has to return the same object that builtin_lower
  // gives, and an equal copy would fail.
  EXPECT_EQ(session.scalar_function("lower"), builtin_lower());
  // The handle can be called without a session, and a column with no table prints without a
  // qualifier.
  EXPECT_EQ(display(*call(builtin_upper(), {col("s")})), "upper(s)");
}

}  // namespace
}  // namespace quorlane::planner
