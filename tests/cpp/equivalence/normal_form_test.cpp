// The conjunct normal form of filter predicates and the text helpers it rests on.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/equivalence/normal_form.hpp"

namespace e = quorlane::equivalence;
using namespace quorlane::planner;

namespace {

// Each call builds a fresh column expression, so the cases below share no nodes through these
// helpers.
ExprPtr a() { return col("a"); }
ExprPtr b() { return col("b"); }
ExprPtr x() { return col("x"); }
ExprPtr y() { return col("y"); }
// Always an int64 literal, which is why the expected texts read int64(n).
ExprPtr i(std::int64_t v) { return lit_int64(v); }
ExprPtr bin(ExprPtr l, Operator op, ExprPtr r) { return binary(std::move(l), op, std::move(r)); }
using Texts = std::vector<std::string>;

struct Case {
  // Becomes the suffix of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  // A function rather than a finished expression, so the predicate is built only when its test
  // runs.
  std::function<ExprPtr()> predicate;
  // The expected conjuncts in their final order; an empty list means that nothing is left to
  // filter by.
  Texts conjuncts;
};

class Conjuncts : public ::testing::TestWithParam<Case> {};

TEST_P(Conjuncts, AreExactly) { EXPECT_EQ(e::normalize_conjuncts(GetParam().predicate()), GetParam().conjuncts); }

// A contradiction such as a = 1 AND a = 2 collapses to a single false, but a = NULL is never true
// for any row and is kept beside a = 2 as no conflict. NOT (a > 1 AND b = 2) becomes a <= 1 OR b
// != 2, written with the literal first. Bounds x >= 5 and x <= 5 meet in x = 5; of x > 1 and x > 5
// only the tighter stays, and bounds of different types are both kept. A comparison on x already
// rules out NULL, so x IS NOT NULL goes, while the one on y stays.
INSTANTIATE_TEST_SUITE_P(
    Steps, Conjuncts,
    ::testing::Values(
        Case{"conflicting_equalities", [] { return and_(eq(a(), i(1)), eq(a(), i(2))); }, {"boolean(false)"}},
        Case{"repeated_equality", [] { return and_(eq(a(), i(1)), eq(a(), i(1))); }, {"int64(1) = a"}},
        Case{"null_is_no_conflict", [] { return and_(eq(a(), null_lit()), eq(a(), i(2))); },
             {"int64(2) = a", "null = a"}},
        Case{"complement", [] { return and_(b(), not_(b())); }, {"boolean(false)"}},
        Case{"null_and_not_null", [] { return and_(is_null(x()), is_not_null(x())); }, {"boolean(false)"}},
        Case{"negation_pushed", [] { return not_(and_(bin(a(), Operator::Gt, i(1)), eq(b(), i(2)))); },
             {"int64(1) >= a or int64(2) != b"}},
        Case{"not_not", [] { return not_(not_(x())); }, {"x"}},
        Case{"implied_not_null", [] { return and_(and_(bin(x(), Operator::Gt, i(5)), is_not_null(x())), is_not_null(y())); },
             {"int64(5) < x", "y is not null"}},
        Case{"implied_through_cast", [] { return and_(bin(cast(x(), DataType::int64()), Operator::Gt, i(5)), is_not_null(x())); },
             {"cast(x as int64) > int64(5)"}},
        Case{"closed_range", [] { return and_(bin(x(), Operator::GtEq, i(5)), bin(x(), Operator::LtEq, i(5))); },
             {"int64(5) = x"}},
        Case{"tightest_lower", [] { return and_(bin(x(), Operator::Gt, i(1)), bin(x(), Operator::Gt, i(5))); },
             {"int64(5) < x"}},
        Case{"strict_wins_tie", [] { return and_(bin(x(), Operator::GtEq, i(5)), bin(x(), Operator::Gt, i(5))); },
             {"int64(5) < x"}},
        Case{"both_sides_kept", [] { return and_(bin(x(), Operator::Gt, i(1)), bin(x(), Operator::Lt, i(10))); },
             {"int64(1) < x", "int64(10) > x"}},
        Case{"incomparable_bounds", [] { return and_(bin(x(), Operator::Gt, i(1)), bin(x(), Operator::Gt, lit_utf8("k"))); },
             {"int64(1) < x", "utf8(\"k\") < x"}},
        Case{"absorption", [] { return and_(a(), or_(a(), b())); }, {"a"}},
        Case{"resolution", [] { return and_(a(), or_(not_(a()), b())); }, {"a", "b"}},
        Case{"order_and_repeats", [] { return and_(and_(b(), a()), b()); }, {"a", "b"}},
        Case{"tautology_dropped", [] { return eq(i(1), i(1)); }, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PredicateText, JoinsConjunctsOrNothing) {
  // The input is b AND a: the conjuncts are sorted first, then each is put in parentheses.
  EXPECT_EQ(e::predicate_text(and_(b(), a())), std::optional<std::string>("(a) AND (b)"));
  // A lone conjunct gets no parentheses.
  EXPECT_EQ(e::predicate_text(a()), std::optional<std::string>("a"));
  // The bounds of the conjuncts survive: a OR (b AND x) is one conjunct, (a OR b) AND x two.
  EXPECT_NE(e::predicate_text(or_(a(), and_(b(), x()))), e::predicate_text(and_(or_(a(), b()), x())));
  // A predicate that is plainly true leaves no conjunct, which is reported as no text rather than
  // as an empty one.
  EXPECT_EQ(e::predicate_text(lit_bool(true)), std::nullopt);
}

TEST(FoldedText, CaseSpacesAndCountForms) {
  // Counting any non-null constant counts every row, so the typed and the bare spelling of 1 both
  // become count(*).
  EXPECT_EQ(e::unify_count_forms("count(int64(1)) + count(int32(1)) + count(1)"), "count(*) + count(*) + count(*)");
  // The column name is lower-cased, while the literal keeps its blank.
  EXPECT_EQ(e::folded_text(bin(col("Ab"), Operator::Gt, lit_utf8("x y"))), "ab > utf8(\"x y\")");
  EXPECT_EQ(e::folded_text(bin(col("Ab"), Operator::Gt, col("C"))), e::folded_text(bin(col("ab"), Operator::Gt, col("c"))));
  // Inside a text literal, letter case and blanks select other rows.
  EXPECT_NE(e::folded_text(eq(col("a"), lit_utf8("Open"))), e::folded_text(eq(col("a"), lit_utf8("open"))));
  // Two blanks against one: squeezing runs of blanks must stop at the quotes.
  EXPECT_NE(e::folded_text(eq(col("a"), lit_utf8("x  y"))), e::folded_text(eq(col("a"), lit_utf8("x y"))));
  // A caret before a small letter must not come out the same as the capital letter, so marking
  // capitals that way would need the caret itself to be escaped.
  EXPECT_NE(e::folded_text(eq(col("a"), lit_utf8("^x"))), e::folded_text(eq(col("a"), lit_utf8("X"))));
}

TEST(TextHelpers, DisjunctsAndNames) {
  Texts t;
  // The nested OR is flattened, giving three texts from left to right.
  e::disjunct_display_texts(or_(a(), or_(b(), x())), t);
  EXPECT_EQ(t, (Texts{"a", "b", "x"}));
  // The list is filled through a reference, so it is emptied to leave only the texts of the next
  // call.
  t.clear();
  e::disjunct_display_texts(and_(a(), b()), t);
  // An AND is not split: the whole conjunction is one disjunct.
  EXPECT_EQ(t, (Texts{"a AND b"}));
  EXPECT_FALSE(e::names_differ_ignoring_case("Total", "TOTAL"));
  // The bytes c3 9f are the UTF-8 form of the sharp s, which full Unicode case folding would turn
  // into ss; here the names must still count as different. The literal is split because the e
  // after it would otherwise be read as part of the hex escape.
  EXPECT_TRUE(e::names_differ_ignoring_case("stra\xc3\x9f" "e", "STRASSE"));
}

}  // namespace
