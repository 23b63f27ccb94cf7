// The canonical form: pairs of expressions that must reach one text and pairs that must not,
// the rules' exact results where the text matters, and the filter preparation.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../planner/helpers.hpp"
#include "engine/equivalence/canonical.hpp"
#include "engine/planner/functions/builtins.hpp"

namespace e = quorlane::equivalence;
using namespace quorlane::planner;
using quorlane::planner::testing::stub;

namespace {

// The one-letter helpers keep the table rows short. There is none for e, as that name is the
// namespace alias above, so rows that need such a column write col("e").
ExprPtr a() { return col("a"); }
ExprPtr b() { return col("b"); }
ExprPtr c() { return col("c"); }
ExprPtr x() { return col("x"); }
// Prints with its type, so i(1) appears as Int64(1) in the expected texts below.
ExprPtr i(std::int64_t v) { return lit_int64(v); }
ExprPtr s(std::string v) { return lit_utf8(std::move(v)); }
ExprPtr bin(ExprPtr l, Operator op, ExprPtr r) { return binary(std::move(l), op, std::move(r)); }
// Only the name goes into the stub, so the rows for coalesce, nvl or lcase rely on the canonical
// form knowing a function by its name. IFNULL against nvl also shows that letter case does not
// matter.
ExprPtr fn(const std::string& name, std::vector<ExprPtr> args) { return call(stub(name), std::move(args)); }
// The value is unscaled divided by ten to the power of scale: dec(100, 5, 2) is 1.00 and dec(10,
// 5, 1) is 1.0.
ExprPtr dec(std::int64_t unscaled, std::uint8_t precision, std::int8_t scale) {
  return lit(ScalarValue::decimal128(unscaled, precision, scale));
}
// Expressions are compared by their printed canonical text, not by node identity. A difference
// that display does not print would therefore go unseen by these tests.
std::string canon(const ExprPtr& ex) { return display(*e::canonicalize_expr(ex)); }

// Both sides are functions, so the trees are built inside the running test and not while the table
// of rows is being registered.
struct Pair {
  // Becomes part of the test's name, so it must be unique within its table and hold only letters,
  // digits and underscores, as gtest requires.
  const char* name;
  std::function<ExprPtr()> left;
  std::function<ExprPtr()> right;
  // False rows matter as much as true ones: they catch a rule that merges expressions with
  // different results.
  bool same;
};

class CanonicalPairs : public ::testing::TestWithParam<Pair> {};

TEST_P(CanonicalPairs, ReachOneTextExactlyWhenTheyMeanTheSame) {
  const Pair& p = GetParam();
  // Both sides go through the same rules, so a row does not say which text is chosen, and swapping
  // its sides changes nothing.
  const std::string l = canon(p.left());
  const std::string r = canon(p.right());
  // The unbraced if and else work because gtest's macros are written to guard against a dangling
  // else.
  if (p.same)
    EXPECT_EQ(l, r);
  else
    EXPECT_NE(l, r);
}

// The false rows have a value that tells the sides apart. With a NULL, coalesce(a, 0) = 1 is
// false, but a IS NULL OR 1 = a is true. With a true and b, c and x false, (a AND b) OR (a AND c)
// OR x is false, but a OR x is true. With a = 1 and b = 2, nullif(a, b) is 1 and nullif(b, a) is
// 2. A new rule has to keep such rows apart while the true rows still meet.
INSTANTIATE_TEST_SUITE_P(
    Rules, CanonicalPairs,
    ::testing::Values(
        Pair{"mirror", [] { return bin(b(), Operator::Gt, a()); }, [] { return bin(a(), Operator::Lt, b()); }, true},
        Pair{"commutes_plus", [] { return bin(a(), Operator::Plus, b()); }, [] { return bin(b(), Operator::Plus, a()); }, true},
        Pair{"minus_does_not", [] { return bin(a(), Operator::Minus, b()); }, [] { return bin(b(), Operator::Minus, a()); }, false},
        Pair{"and_order_and_bracketing", [] { return and_(a(), and_(c(), b())); }, [] { return and_(and_(b(), a()), c()); }, true},
        Pair{"and_duplicates", [] { return and_(and_(a(), a()), b()); }, [] { return and_(a(), b()); }, true},
        Pair{"in_vs_or", [] { return in_list(x(), {i(2), i(1), i(1)}); }, [] { return or_(eq(x(), i(1)), eq(x(), i(2))); }, true},
        Pair{"or_three_merges", [] { return or_(or_(eq(x(), i(3)), eq(i(1), x())), eq(x(), i(2))); },
             [] { return in_list(x(), {i(1), i(2), i(3)}); }, true},
        Pair{"or_other_columns", [] { return or_(eq(x(), i(1)), eq(a(), i(1))); }, [] { return in_list(x(), {i(1)}); }, false},
        Pair{"not_in_vs_and", [] { return in_list(x(), {i(1), i(2)}, true); },
             [] { return and_(bin(x(), Operator::NotEq, i(2)), bin(x(), Operator::NotEq, i(1))); }, true},
        Pair{"between", [] { return between(x(), i(1), i(5)); },
             [] { return and_(bin(x(), Operator::LtEq, i(5)), bin(i(1), Operator::LtEq, x())); }, true},
        Pair{"not_between", [] { return between(x(), i(1), i(5), true); },
             [] { return or_(bin(x(), Operator::Gt, i(5)), bin(x(), Operator::Lt, i(1))); }, true},
        Pair{"not_comparison", [] { return not_(bin(a(), Operator::Lt, i(1))); }, [] { return bin(i(1), Operator::LtEq, a()); }, true},
        Pair{"de_morgan", [] { return not_(and_(a(), b())); }, [] { return or_(not_(b()), not_(a())); }, true},
        Pair{"not_not", [] { return not_(not_(a())); }, [] { return a(); }, true},
        Pair{"not_is_true", [] { return not_(unary<ExprKind::IsTrue>(a())); }, [] { return unary<ExprKind::IsNotTrue>(a()); }, true},
        Pair{"is_true_or_false", [] { return or_(unary<ExprKind::IsTrue>(a()), unary<ExprKind::IsFalse>(a())); },
             [] { return is_not_null(a()); }, true},
        Pair{"factoring", [] { return and_(or_(a(), b()), or_(c(), a())); }, [] { return or_(a(), and_(b(), c())); }, true},
        Pair{"absorption", [] { return and_(x(), or_(col("y"), x())); }, [] { return x(); }, true},
        Pair{"coalesce_vs_case", [] { return fn("coalesce", {a(), b()}); },
             [] { return case_(nullptr, {WhenThen{is_null(a()), b()}}, a()); }, true},
        Pair{"ifnull_nvl_coalesce", [] { return fn("IFNULL", {a(), b()}); }, [] { return fn("nvl", {a(), b()}); }, true},
        Pair{"coalesce_null_first", [] { return fn("coalesce", {null_lit(), a()}); }, [] { return a(); }, true},
        Pair{"coalesce_eq_zero", [] { return eq(fn("coalesce", {a(), i(0)}), i(0)); },
             [] { return or_(is_null(a()), eq(i(0), a())); }, true},
        Pair{"coalesce_eq_one_stays", [] { return eq(fn("coalesce", {a(), i(0)}), i(1)); },
             [] { return or_(is_null(a()), eq(i(1), a())); }, false},
        Pair{"lcase_lower", [] { return fn("lcase", {a()}); }, [] { return call(builtin_lower(), {a()}); }, true},
        // Which of two equal operands GREATEST returns shows where they print differently (2.00 and 2,
        // -0.0 and 0.0): their order is decided where the operands' types are known, not here.
        Pair{"greatest_kept_in_order", [] { return fn("greatest", {b(), a()}); }, [] { return fn("greatest", {a(), b()}); }, false},
        // Chains of three or more operands are simplified as one list.
        Pair{"or_chain_merges_apart", [] { return or_(or_(eq(x(), i(1)), bin(a(), Operator::Gt, i(0))), eq(x(), i(2))); },
             [] { return or_(bin(i(0), Operator::Lt, a()), in_list(x(), {i(2), i(1)})); }, true},
        Pair{"or_chain_any_order", [] { return or_(or_(eq(i(1), x()), eq(i(1), col("y"))), eq(i(2), x())); },
             [] { return or_(or_(eq(i(2), x()), eq(i(1), col("y"))), eq(i(1), x())); }, true},
        Pair{"or_chain_other_columns", [] { return or_(or_(eq(x(), i(1)), eq(a(), i(2))), eq(b(), i(3))); },
             [] { return or_(or_(eq(x(), i(1)), eq(x(), i(2))), eq(x(), i(3))); }, false},
        Pair{"or_chain_other_values", [] { return or_(or_(eq(x(), i(1)), eq(x(), i(2))), eq(x(), i(3))); },
             [] { return in_list(x(), {i(1), i(2), i(4)}); }, false},
        Pair{"and_chain_in_lists", [] { return and_(and_(in_list(x(), {i(1), i(2), i(3)}), a()), in_list(x(), {i(3), i(2), i(9)})); },
             [] { return and_(a(), in_list(x(), {i(2), i(3)})); }, true},
        Pair{"not_of_chain", [] { return not_(and_(and_(a(), b()), c())); },
             [] { return or_(or_(not_(c()), not_(b())), not_(a())); }, true},
        Pair{"chain_factoring_stays_sound", [] { return or_(or_(and_(a(), b()), and_(a(), c())), x()); },
             [] { return or_(a(), x()); }, false},
        Pair{"nullif_keeps_else", [] { return fn("nullif", {a(), b()}); }, [] { return fn("nullif", {b(), a()}); }, false},
        // A CASE that tests a value and returns it cast, as the planner makes the branch types meet.
        Pair{"coalesce_vs_case_returning_cast", [] { return fn("coalesce", {cast(a(), DataType::int64()), i(0)}); },
             [] { return case_(nullptr, {WhenThen{is_null(a()), i(0)}}, cast(a(), DataType::int64())); }, true},
        Pair{"case_testing_its_operand_uncast", [] { return fn("coalesce", {cast(a(), DataType::int64()), i(0)}); },
             [] { return case_(nullptr, {WhenThen{is_not_null(a()), cast(a(), DataType::int64())}}, i(0)); }, true},
        Pair{"coalesce_of_cast_eq_default", [] { return eq(fn("coalesce", {cast(a(), DataType::int64()), i(0)}), i(0)); },
             [] { return or_(is_null(a()), eq(i(0), cast(a(), DataType::int64()))); }, true},
        Pair{"case_testing_the_cast_value_stays", [] { return fn("coalesce", {a(), i(0)}); },
             [] { return case_(nullptr, {WhenThen{is_null(cast(a(), DataType::int64())), i(0)}}, a()); }, false},
        Pair{"coalesce_three_vs_flat_case", [] { return fn("coalesce", {a(), b(), s("z")}); },
             [] {
               // Each argument but the last turns into a WHEN that tests and returns it, and the
               // last becomes the ELSE. For a NULL and b = 'k', the first test fails and the
               // second returns 'k', as coalesce does.
               return case_(nullptr, {WhenThen{is_not_null(a()), a()}, WhenThen{is_not_null(b()), b()}}, s("z"));
             },
             true},
        Pair{"coalesce_three_order_kept", [] { return fn("coalesce", {a(), b(), s("z")}); },
             [] { return fn("coalesce", {b(), a(), s("z")}); }, false},
        Pair{"simple_case_vs_searched", [] { return case_(x(), {WhenThen{i(1), s("p")}, WhenThen{i(2), s("q")}}, s("r")); },
             [] { return case_(nullptr, {WhenThen{eq(x(), i(1)), s("p")}, WhenThen{eq(i(2), x()), s("q")}}, s("r")); },
             true},
        Pair{"simple_case_other_operand", [] { return case_(x(), {WhenThen{i(1), s("p")}}, s("r")); },
             [] { return case_(nullptr, {WhenThen{eq(a(), i(1)), s("p")}}, s("r")); }, false},
        // Branches whose conditions exclude each other may come in any order; others may not.
        Pair{"case_exclusive_ranges", [] {
               // No number is both below 5 and at least 10, so at most one branch can match and
               // their order has no effect. A value such as 7, or a NULL, reaches the ELSE either
               // way.
               return case_(nullptr, {WhenThen{bin(x(), Operator::Lt, i(5)), s("low")},
                                      WhenThen{bin(x(), Operator::GtEq, i(10)), s("high")}}, s("mid"));
             },
             [] {
               // The bound is also written the other way round, 10 <= x for x >= 10, so the row
               // needs mirrored comparisons to be recognised along with the reordering.
               return case_(nullptr, {WhenThen{bin(i(10), Operator::LtEq, x()), s("high")},
                                      WhenThen{bin(x(), Operator::Lt, i(5)), s("low")}}, s("mid"));
             },
             true},
        Pair{"case_touching_ranges_stay", [] {
               // The value 5 meets both conditions, so the first branch listed wins: 'low' in this
               // order and 'high' in the other. Inclusive bounds that share an endpoint do not
               // exclude each other.
               return case_(nullptr, {WhenThen{bin(x(), Operator::LtEq, i(5)), s("low")},
                                      WhenThen{bin(x(), Operator::GtEq, i(5)), s("high")}}, s("mid"));
             },
             [] {
               return case_(nullptr, {WhenThen{bin(x(), Operator::GtEq, i(5)), s("high")},
                                      WhenThen{bin(x(), Operator::LtEq, i(5)), s("low")}}, s("mid"));
             },
             false},
        Pair{"case_open_ends_meet_apart", [] {
               // Only one of the two bounds includes 5, so every number matches exactly one
               // branch. A NULL x matches neither and gives NULL in both orders, as there is no
               // ELSE.
               return case_(nullptr, {WhenThen{bin(x(), Operator::Lt, i(5)), s("low")},
                                      WhenThen{bin(x(), Operator::GtEq, i(5)), s("high")}}, nullptr);
             },
             [] {
               return case_(nullptr, {WhenThen{bin(x(), Operator::GtEq, i(5)), s("high")},
                                      WhenThen{bin(x(), Operator::Lt, i(5)), s("low")}}, nullptr);
             },
             true},
        Pair{"case_exclusive_words", [] {
               // The two words differ in more than letter case or trailing spaces, so one x is not
               // taken to equal both and the branches may be swapped.
               return case_(nullptr, {WhenThen{eq(x(), s("paid")), i(1)}, WhenThen{eq(x(), s("void")), i(2)}}, nullptr);
             },
             [] {
               return case_(nullptr, {WhenThen{eq(x(), s("void")), i(2)}, WhenThen{eq(x(), s("paid")), i(1)}}, nullptr);
             },
             true},
        Pair{"case_words_equal_in_a_collation_stay", [] {
               // Under a collation that ignores case, a stored 'Paid' equals both words, so this
               // order returns 1 and the other returns 2. The words count as exclusive only if
               // they differ beyond case.
               return case_(nullptr, {WhenThen{eq(x(), s("paid")), i(1)}, WhenThen{eq(x(), s("PAID")), i(2)}}, nullptr);
             },
             [] {
               return case_(nullptr, {WhenThen{eq(x(), s("PAID")), i(2)}, WhenThen{eq(x(), s("paid")), i(1)}}, nullptr);
             },
             false},
        Pair{"case_padded_words_stay", [] {
               // Some collations ignore trailing spaces when comparing, which makes 'a' and 'a '
               // equal. Both branches could then match one row, and the written order decides.
               return case_(nullptr, {WhenThen{eq(x(), s("a")), i(1)}, WhenThen{eq(x(), s("a ")), i(2)}}, nullptr);
             },
             [] {
               return case_(nullptr, {WhenThen{eq(x(), s("a ")), i(2)}, WhenThen{eq(x(), s("a")), i(1)}}, nullptr);
             },
             false},
        Pair{"case_string_ranges_stay", [] {
               // Unlike the integer ranges above, ranges over strings keep their written order:
               // which strings sort below 'm' or above 't' depends on the collation, which the
               // expression does not show.
               return case_(nullptr, {WhenThen{bin(x(), Operator::Lt, s("m")), i(1)},
                                      WhenThen{bin(x(), Operator::Gt, s("t")), i(2)}}, nullptr);
             },
             [] {
               return case_(nullptr, {WhenThen{bin(x(), Operator::Gt, s("t")), i(2)},
                                      WhenThen{bin(x(), Operator::Lt, s("m")), i(1)}}, nullptr);
             },
             false},
        Pair{"case_two_operands_stay", [] {
               // The conditions test different columns, so a row with x = 1 and a = 2 meets both.
               // This order gives 'p' for it, the other 'q'.
               return case_(nullptr, {WhenThen{eq(x(), i(1)), s("p")}, WhenThen{eq(a(), i(2)), s("q")}}, nullptr);
             },
             [] {
               return case_(nullptr, {WhenThen{eq(a(), i(2)), s("q")}, WhenThen{eq(x(), i(1)), s("p")}}, nullptr);
             },
             false}),
    [](const auto& info) { return std::string(info.param.name); });

// Pins one side to a fixed text, where Pair only compares two results. A rule that changed both
// sides of a pair alike would pass there but fail here.
struct Exact {
  const char* name;
  std::function<ExprPtr()> input;
  // Must match the output of display character for character, including literal types and the
  // quotes around strings.
  const char* text;
};

class CanonicalText : public ::testing::TestWithParam<Exact> {};

TEST_P(CanonicalText, IsExactly) { EXPECT_EQ(canon(GetParam().input()), GetParam().text); }

// Several rows mark where a rule stops. NULL AND a stays, since it is false for a false and NULL
// for a true, so neither operand can stand for the whole. x AND x IS NOT NULL does reduce to x IS
// TRUE: for x NULL it is NULL AND false, which is false, and for other values it equals x. In the
// commuted rows the literal is printed before the column, as in Float64(1) * a and Int64(5) = x,
// while 0 - a and 1 / a keep their operands because swapping would change the value.
INSTANTIATE_TEST_SUITE_P(
    Rules, CanonicalText,
    ::testing::Values(
        Exact{"plus_zero", [] { return bin(a(), Operator::Plus, i(0)); }, "a"},
        Exact{"zero_plus", [] { return bin(i(0), Operator::Plus, a()); }, "a"},
        Exact{"minus_zero", [] { return bin(a(), Operator::Minus, i(0)); }, "a"},
        Exact{"zero_minus_stays", [] { return bin(i(0), Operator::Minus, a()); }, "Int64(0) - a"},
        Exact{"times_one", [] { return bin(i(1), Operator::Multiply, a()); }, "a"},
        Exact{"one_over_stays", [] { return bin(i(1), Operator::Divide, a()); }, "Int64(1) / a"},
        Exact{"times_float_one_stays", [] { return bin(a(), Operator::Multiply, lit(ScalarValue::float64(1.0))); },
              "Float64(1) * a"},
        // A decimal 1.00 or a division gives another scale than the operand's: the engine returns 3.000.
        Exact{"times_decimal_one_stays", [] { return bin(a(), Operator::Multiply, dec(100, 5, 2)); },
              "Decimal128(1.00, 5, 2) * a"},
        Exact{"plus_decimal_zero_stays", [] { return bin(a(), Operator::Plus, dec(0, 3, 2)); },
              "Decimal128(0.00, 3, 2) + a"},
        Exact{"over_one_stays", [] { return bin(a(), Operator::Divide, i(1)); }, "a / Int64(1)"},
        Exact{"literals_fold", [] { return eq(i(1), i(1)); }, "Boolean(true)"},
        Exact{"literals_differ", [] { return bin(i(1), Operator::NotEq, i(2)); }, "Boolean(true)"},
        Exact{"other_types_stay", [] { return eq(i(1), s("1")); }, "Int64(1) = Utf8(\"1\")"},
        // Equal values under other scales are not "unequal": such literals are left alone.
        Exact{"decimal_scales_stay", [] { return eq(dec(10, 5, 1), dec(100, 5, 2)); },
              "Decimal128(1.0, 5, 1) = Decimal128(1.00, 5, 2)"},
        Exact{"null_is_null", [] { return is_null(null_lit()); }, "Boolean(true)"},
        Exact{"not_true_folds", [] { return not_(lit_bool(true)); }, "Boolean(false)"},
        Exact{"distinct_from_null", [] { return bin(a(), Operator::IsDistinctFrom, null_lit()); }, "a IS NOT NULL"},
        Exact{"distinct_from_typed_null_stays",
              [] { return bin(a(), Operator::IsDistinctFrom, lit(ScalarValue::null_of(DataType::int64()))); },
              "a IS DISTINCT FROM Int64(NULL)"},
        Exact{"not_distinct_self", [] { return bin(a(), Operator::IsNotDistinctFrom, a()); }, "Boolean(true)"},
        Exact{"distinct_self", [] { return bin(a(), Operator::IsDistinctFrom, a()); }, "Boolean(false)"},
        Exact{"eq_true", [] { return eq(a(), lit_bool(true)); }, "a"},
        Exact{"eq_false", [] { return eq(a(), lit_bool(false)); }, "NOT a"},
        Exact{"in_sorted", [] { return in_list(x(), {i(3), i(1), i(1)}); }, "x IN ([Int64(1), Int64(3)])"},
        Exact{"in_one", [] { return in_list(x(), {i(5)}); }, "Int64(5) = x"},
        Exact{"in_lists_intersect", [] { return and_(in_list(x(), {i(1), i(2), i(3)}), in_list(x(), {i(2), i(3), i(4)})); },
              "x IN ([Int64(2), Int64(3)])"},
        Exact{"in_lists_disjoint", [] { return and_(in_list(x(), {i(1), i(2)}), in_list(x(), {i(3), i(4)})); },
              "Boolean(false)"},
        // One-element lists are equalities before the conjunction sees them.
        Exact{"in_lists_single", [] { return and_(in_list(x(), {i(1)}), in_list(x(), {i(2)})); },
              "Int64(1) = x AND Int64(2) = x"},
        Exact{"and_true", [] { return and_(a(), lit_bool(true)); }, "a"},
        Exact{"or_true", [] { return or_(a(), lit_bool(true)); }, "Boolean(true)"},
        Exact{"and_null_stays", [] { return and_(a(), null_lit()); }, "NULL AND a"},
        Exact{"null_complement", [] { return or_(is_null(x()), is_not_null(x())); }, "Boolean(true)"},
        Exact{"or_chain_true", [] { return or_(or_(a(), b()), or_(lit_bool(true), c())); }, "Boolean(true)"},
        Exact{"and_chain_true_dropped", [] { return and_(and_(c(), lit_bool(true)), and_(b(), a())); }, "a AND b AND c"},
        Exact{"and_chain_null_complement", [] { return and_(and_(a(), is_null(x())), and_(b(), is_not_null(x()))); },
              "Boolean(false)"},
        Exact{"or_chain_one_in_list", [] { return or_(or_(eq(x(), i(3)), eq(x(), i(1))), or_(eq(i(2), x()), eq(x(), i(1)))); },
              "x IN ([Int64(1), Int64(2), Int64(3)])"},
        Exact{"and_not_null_is_true", [] { return and_(x(), is_not_null(x())); }, "x IS TRUE"},
        Exact{"cast_cast", [] { return cast(cast(a(), DataType::int32()), DataType::int32()); }, "CAST(a AS Int32)"},
        Exact{"cast_cast_other_stays", [] { return cast(cast(a(), DataType::int32()), DataType::int64()); },
              "CAST(CAST(a AS Int32) AS Int64)"},
        Exact{"cast_null", [] { return cast(null_lit(), DataType::int32()); }, "NULL"},
        Exact{"coalesce_shape", [] { return fn("coalesce", {a(), b(), c()}); },
              "CASE WHEN a IS NOT NULL THEN a WHEN b IS NOT NULL THEN b ELSE c END"},
        Exact{"coalesce_same", [] { return fn("coalesce", {c(), c()}); }, "c"},
        Exact{"coalesce_null", [] { return fn("coalesce", {null_lit()}); }, "NULL"},
        Exact{"case_null_guard", [] { return case_(nullptr, {WhenThen{is_null(a()), null_lit()}}, a()); }, "a"},
        Exact{"case_same_branches", [] { return case_(nullptr, {WhenThen{col("p"), x()}}, x()); }, "x"},
        Exact{"case_true_false", [] { return case_(nullptr, {WhenThen{col("p"), lit_bool(true)}}, lit_bool(false)); },
              "p IS TRUE"},
        Exact{"simple_case_match", [] { return case_(i(2), {WhenThen{i(1), s("a")}, WhenThen{i(2), s("b")}}, s("c")); },
              "Utf8(\"b\")"},
        Exact{"simple_case_else", [] { return case_(i(3), {WhenThen{i(1), s("a")}}, s("c")); }, "Utf8(\"c\")"},
        Exact{"simple_case_no_else_stays", [] { return case_(i(3), {WhenThen{i(1), s("a")}}, nullptr); },
              "CASE Int64(3) WHEN Int64(1) THEN Utf8(\"a\") END"},
        Exact{"case_pruning",
              [] {
                // The false branch can never match and is dropped. The WHEN p branch stays. The
                // true branch matches whatever gets that far, so its result c becomes the ELSE,
                // and the q branch and the old ELSE e behind it are unreachable and go.
                return case_(nullptr,
                             {WhenThen{lit_bool(false), a()}, WhenThen{col("p"), b()}, WhenThen{lit_bool(true), c()},
                              WhenThen{col("q"), col("d")}},
                             col("e"));
              },
              "CASE WHEN p THEN b ELSE c END"},
        Exact{"case_when_false_only", [] { return case_(nullptr, {WhenThen{lit_bool(false), a()}}, nullptr); }, "NULL"},
        Exact{"nullif_self", [] { return fn("nullif", {a(), a()}); }, "NULL"},
        Exact{"nullif_null", [] { return fn("nullif", {a(), null_lit()}); }, "a"},
        Exact{"date_is_cast", [] { return fn("date", {a()}); }, "CAST(a AS Date32)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Canonical, InputIsNotChanged) {
  // b > a is an input the rules do rewrite, to a < b, so a change made in place would show in the
  // second display. Expressions are handed around by pointer, so such a change would reach other
  // holders of the node.
  const ExprPtr in = bin(b(), Operator::Gt, a());
  const std::string before = display(*in);
  (void)e::canonicalize_expr(in);
  EXPECT_EQ(display(*in), before);
}

TEST(Canonical, LongChainsDoNotExhaustTheStack) {
  // A 2,000-term OR of equalities on one column merges into one IN list.
  ExprPtr chain = eq(x(), i(0));
  // Each round puts the chain so far on the left of a new OR, so the tree gets one level deeper
  // per term and a walk that recurses once per level would go about 2,000 calls deep.
  for (int k = 1; k < 2000; ++k) chain = or_(chain, eq(x(), i(k)));
  const ExprPtr out = e::canonicalize_expr(chain);
  // This has to be an ASSERT, since the next line dereferences the result of as<InList>().
  ASSERT_TRUE(out->is<InList>());
  // The values 0 to 1999 are all distinct, so removing duplicates takes nothing away and a smaller
  // size means a term was lost.
  EXPECT_EQ(out->as<InList>()->list.size(), 2000u);
  // And a deep right-leaning nest of NOTs and ANDs of other columns.
  ExprPtr deep = a();
  // Each round builds c AND NOT (previous), so every level gives De Morgan's rule something to
  // push down and ANDs and ORs alternate. With k % 7 only the names c0 to c6 occur, so the same
  // columns return at many depths and the factoring and absorption rules also have candidates.
  for (int k = 0; k < 60; ++k) deep = and_(col("c" + std::to_string(k % 7)), not_(deep));
  // Only finishing with some text is required here; the exact form is left open.
  EXPECT_FALSE(display(*e::canonicalize_expr(deep)).empty());
}

// A filter keeps a row only when its predicate is true, so false and NULL count the same. That
// allows more than the canonical form does: CASE WHEN a THEN true ELSE false END becomes plain a
// here, but p IS TRUE for the same shape in the table above.
struct Prepared {
  const char* name;
  std::function<ExprPtr()> atom;
  const char* text;  // nullptr: dropped as always true
};

class Preparation : public ::testing::TestWithParam<Prepared> {};

TEST_P(Preparation, PreparesOrDrops) {
  // A null result is a valid answer, meaning the predicate holds for every row and need not be
  // applied, so it has to be checked before the pointer is used.
  const ExprPtr p = e::prepare_filter_predicate(GetParam().atom());
  if (!GetParam().text) {
    // The streamed part is evaluated only if the expectation fails, and then p is not null, so the
    // dereference never meets a null pointer.
    EXPECT_EQ(p, nullptr) << display(*p);
    return;
  }
  // Stops the test if the predicate was dropped, because the next line dereferences p.
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(display(*p), GetParam().text);
}

// NULL decides what may be dropped. c = c is true for every value but NULL for a NULL c, so it
// becomes c IS NOT NULL, and so does x OR NOT x. x IS NULL OR x IS NOT NULL is true even for NULL
// and disappears. A predicate that is always false must stay as Boolean(false), since dropping it
// would let every row through.
INSTANTIATE_TEST_SUITE_P(
    Atoms, Preparation,
    ::testing::Values(Prepared{"is_true", [] { return unary<ExprKind::IsTrue>(a()); }, "a"},
                      Prepared{"is_false", [] { return unary<ExprKind::IsFalse>(a()); }, "NOT a"},
                      Prepared{"case_true_false",
                               [] { return case_(nullptr, {WhenThen{a(), lit_bool(true)}}, lit_bool(false)); }, "a"},
                      Prepared{"self_equality", [] { return eq(c(), c()); }, "c IS NOT NULL"},
                      Prepared{"two_columns_stay", [] { return eq(c(), col("d")); }, "c = d"},
                      Prepared{"one_eq_one", [] { return eq(i(1), i(1)); }, nullptr},
                      Prepared{"one_eq_two", [] { return eq(i(1), i(2)); }, "Boolean(false)"},
                      Prepared{"true", [] { return lit_bool(true); }, nullptr},
                      Prepared{"false", [] { return lit_bool(false); }, "Boolean(false)"},
                      Prepared{"excluded_middle", [] { return or_(x(), not_(x())); }, "x IS NOT NULL"},
                      Prepared{"excluded_middle_left", [] { return or_(not_(x()), x()); }, "x IS NOT NULL"},
                      Prepared{"tautology_after_canonical", [] { return or_(is_null(x()), is_not_null(x())); }, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Preparation, ExpandsAtoms) {
  // Collects the printed pieces in the order returned. The loop variable x hides the helper x()
  // inside the lambda, so column x cannot be built there.
  auto texts = [](const ExprPtr& p) {
    std::vector<std::string> out;
    for (const auto& x : e::expand_filter_atom(p)) out.push_back(display(*x));
    return out;
  };
  // The pieces are meant to be joined by AND, lower bound first: x = 3 passes both, x = 7 fails
  // the second.
  EXPECT_EQ(texts(between(x(), i(1), i(5))), (std::vector<std::string>{"Int64(1) <= x", "x <= Int64(5)"}));
  // NOT IN splits because a row has to differ from every element: x = 2 passes the first test and
  // fails the second. A NULL x makes both NULL and is filtered out, as with the list.
  EXPECT_EQ(texts(in_list(x(), {i(1), i(2)}, true)), (std::vector<std::string>{"x != Int64(1)", "x != Int64(2)"}));
  // An empty list has no element to make an inequality from, yet one predicate must come back and
  // not an empty vector.
  EXPECT_EQ(texts(in_list(x(), {}, true)).size(), 1u);
  // A plain IN is a choice between values and cannot be split into conditions that must all hold:
  // x = 1 would fail x = 2. It stays one predicate.
  EXPECT_EQ(texts(in_list(x(), {i(1), i(2)})).size(), 1u);
}

}  // namespace
