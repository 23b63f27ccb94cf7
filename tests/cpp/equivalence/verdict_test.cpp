// The verdict and its confidence, bit for bit, and the debug forms of the messages.
#include <vector>

#include <gtest/gtest.h>

#include "engine/equivalence/result.hpp"

namespace e = quorlane::equivalence;
using S = e::DifferenceSeverity;

namespace {

struct VerdictCase {
  const char* name;
  // The only part of a difference that varies between the cases; an empty list means that no
  // difference was found.
  std::vector<S> severities;
  // Passed to verdict() and also expected back unchanged as output_compatible.
  bool compatible;
  bool equivalent;
  double confidence;
};

class Verdict : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(Verdict, EquivalenceAndConfidence) {
  const VerdictCase& c = GetParam();
  std::vector<e::EquivalenceDifference> diffs;
  // Aspect and description are fixed fillers, as no expectation below reads them.
  for (S s : c.severities) diffs.push_back({"aspect", "d", s});
  const e::EquivalenceResult r = e::verdict(diffs, c.compatible);
  EXPECT_EQ(r.equivalent, c.equivalent);
  EXPECT_EQ(r.confidence, c.confidence);  // exact: the figures are part of the contract
  EXPECT_EQ(r.output_compatible, c.compatible);
  EXPECT_TRUE(r.decidable);
  EXPECT_TRUE(r.validation_errors.empty());
  EXPECT_EQ(r.differences.size(), c.severities.size());
}

// The figures fit a score that starts at 1.0 and loses 0.05 for a minor, 0.25 for a semantic and
// 0.4 for a structural difference, and 0.3 for incompatible output. One structural difference with
// incompatible output thus leaves 0.3, and three structural ones would go below zero and stop at
// 0.0. Five minor differences still count as equivalent, six do not. The long decimals come from
// subtracting 0.05 step by step: computing 1.0 - 5 * 0.05 would give exactly 0.75 and fail.
INSTANTIATE_TEST_SUITE_P(
    Table, Verdict,
    ::testing::Values(VerdictCase{"none", {}, true, true, 0.95},
                      VerdictCase{"one_semantic", {S::Semantic}, true, false, 0.75},
                      VerdictCase{"one_structural", {S::Structural}, true, false, 0.6},
                      VerdictCase{"one_minor", {S::Minor}, true, true, 0.95},
                      VerdictCase{"five_minor", {S::Minor, S::Minor, S::Minor, S::Minor, S::Minor}, true, true,
                                  0.7499999999999998},
                      VerdictCase{"six_minor", {S::Minor, S::Minor, S::Minor, S::Minor, S::Minor, S::Minor}, true,
                                  false, 0.6999999999999997},
                      VerdictCase{"incompatible_alone", {S::Structural}, false, false, 0.3},
                      VerdictCase{"incompatible_no_difference", {}, false, false, 0.7},
                      VerdictCase{"floor", {S::Structural, S::Structural, S::Structural}, true, false, 0.0},
                      VerdictCase{"floor_incompatible", {S::Structural, S::Semantic, S::Semantic}, false, false,
                                  0.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Verdict, OneMinorIsNotThePerfectScore) {
  // Only a pair without any difference gets 0.95; one minor difference is scored from 1.0.
  const auto r = e::verdict({{"ordering", "x", S::Minor}}, true);
  EXPECT_EQ(r.confidence, 0.95);
  const auto two = e::verdict({{"a", "x", S::Minor}, {"b", "y", S::Minor}}, true);
  // Two steps of 0.05 down from 1.0 in double arithmetic; the literal 0.9 is a different double
  // and would not match.
  EXPECT_EQ(two.confidence, 0.8999999999999999);
  EXPECT_TRUE(two.equivalent);
}

TEST(Verdict, UndecidableCarriesItsReasons) {
  // The second reason ends without any detail after its colon, yet it must be kept and counted.
  const auto r = e::undecidable({"Query A failed validation: x", "Query B failed validation: "});
  EXPECT_FALSE(r.equivalent);
  EXPECT_FALSE(r.decidable);
  EXPECT_FALSE(r.output_compatible);
  EXPECT_EQ(r.confidence, 0.0);
  // An undecidable pair reports its reasons as validation errors, never as differences between the
  // queries.
  EXPECT_TRUE(r.differences.empty());
  EXPECT_EQ(r.validation_errors.size(), 2u);
}

TEST(DebugForms, EscapesAndBrackets) {
  EXPECT_EQ(e::list_debug({}), "[]");
  EXPECT_EQ(e::set_debug({}), "{}");
  EXPECT_EQ(e::list_debug({"a", "b"}), R"(["a", "b"])");
  EXPECT_EQ(e::set_debug({"x"}), R"({"x"})");
  // The input mixes a quote, a backslash followed by the letter n, a real newline, a tab, a
  // carriage return and the control character 1. The backslash has to be doubled, or it and the n
  // would look like the escaped newline. A control character without a short escape is written as
  // its hex code in braces.
  EXPECT_EQ(e::list_debug({"q\"b\\n\nt\tr\r\x01"}), R"(["q\"b\\n\nt\tr\r\u{1}"])");
}

}  // namespace
