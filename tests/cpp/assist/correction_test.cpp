// The correction loop over a validator (and a fixer) answering from tables, the score, and
// the loop over the real validator.
#include <gtest/gtest.h>

#include "engine/assist/correction.hpp"
#include "engine/schema/model.hpp"
#include "fake_validator.hpp"

namespace quorlane::assist::correction {
namespace {

using namespace quorlane::testing;

struct Proposal {
  std::string text;
  std::vector<std::string> explanations;
};

// Runs the loop; texts with a proposal go through the fake fixer, the others through the
// real engine over the fake validator.
struct Loop {
  FakeValidator fake;
  std::map<std::string, Proposal, std::less<>> proposals;
  std::size_t validations = 0;

  CorrectionResult operator()(std::string_view sql) {
    assist::fixer::ValidationMemo memo([this](std::string_view text) { return fake(text); });
    CorrectionServices services{
        &memo,
        [&](std::string_view text, const assist::fixer::FixConfig& config) {
          if (auto it = proposals.find(text); it != proposals.end()) {
            assist::fixer::FixResult r;
            r.fixed = true;
            r.fixed_sql = it->second.text;
            for (const auto& e : it->second.explanations) r.fixes_applied.push_back({.explanation = e});
            return r;
          }
          return assist::fixer::fix_sql(text, config, assist::fixer::FixServices{&memo, [](std::string_view) { return assist::fixer::TableSet{}; }});
        },
        [](std::string_view text) { return score_from(text, 1.0); }};
    CorrectionResult r = correct_sql(sql, CorrectionConfig{}, services);
    validations = memo.runs();
    return r;
  }
};

struct Step {
  std::string input;
  std::optional<std::string> fix_applied;
  std::string description;
  IterationOutcome result;
};

void expect_steps(const CorrectionResult& r, const std::vector<Step>& want) {
  ASSERT_EQ(r.iterations.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    const CorrectionIteration& got = r.iterations[i];
    EXPECT_EQ(got.iteration, i + 1);
    EXPECT_EQ(got.input_sql, want[i].input);
    EXPECT_EQ(got.fix_applied, want[i].fix_applied) << i;
    EXPECT_EQ(got.fix_description, want[i].description) << i;
    EXPECT_EQ(got.result, want[i].result) << i;
  }
}

TEST(Correction, AlreadyValid) {
  Loop loop;
  const CorrectionResult r = loop("SELECT a FROM t JOIN u ON t.id = u.id");
  EXPECT_EQ(r.status, CorrectionStatus::AlreadyValid);
  EXPECT_FALSE(r.corrected_sql);
  EXPECT_TRUE(r.iterations.empty());
  ASSERT_TRUE(r.final_validation);
  EXPECT_TRUE(r.final_validation->valid);
  EXPECT_DOUBLE_EQ(r.final_score.complexity_score, 0.9);
  EXPECT_DOUBLE_EQ(r.final_score.overall, 0.3 * 0.9 + 0.7);
}

TEST(Correction, FixedBelowTheFixThreshold) {
  Loop loop;
  loop.fake.errors["SELECT * FROM ordrs"] = {table_error("ordrs", {did_you_mean("orders", 0.75)})};
  const CorrectionResult r = loop("SELECT * FROM ordrs");
  EXPECT_EQ(r.status, CorrectionStatus::Fixed);
  EXPECT_EQ(r.corrected_sql, "SELECT * FROM orders");
  expect_steps(r, {{"SELECT * FROM ordrs", "SELECT * FROM orders", "Replace table 'ordrs' with 'orders'",
                    IterationOutcome::Fixed}});
  EXPECT_EQ(r.iterations[0].validation_errors, std::vector<std::string>{"Table 'ordrs' not found"});
  // Each text is planned once however often the loop and the fixer ask.
  EXPECT_EQ(loop.validations, 2u);
}

TEST(Correction, NoFix) {
  Loop loop;
  loop.fake.errors["SELECT x"] = {other_error("bad")};
  const CorrectionResult r = loop("SELECT x");
  EXPECT_EQ(r.status, CorrectionStatus::Unfixable);
  EXPECT_FALSE(r.corrected_sql);
  expect_steps(r, {{"SELECT x", std::nullopt, "No automatic fix available", IterationOutcome::Skipped}});
  ASSERT_TRUE(r.final_validation);
  EXPECT_FALSE(r.final_validation->valid);
  // A text left invalid scores nothing for its syntax, whatever its style.
  EXPECT_FALSE(r.final_score.syntax_valid);
  EXPECT_DOUBLE_EQ(r.final_score.overall, 0.3 * 1.0 + (1.0 * 0.2 + 0.3 + 0.2) - 0.3);
}

TEST(Correction, NewErrorsFallBack) {
  Loop loop;
  loop.fake.errors["A"] = {other_error("a")};
  loop.fake.errors["B"] = {other_error("b1"), other_error("b2")};
  loop.proposals["A"] = {"B", {"to B"}};
  const CorrectionResult r = loop("A");
  expect_steps(r, {{"A", "B", "to B", IterationOutcome::NewErrors}});
  EXPECT_EQ(r.status, CorrectionStatus::Unfixable);
  EXPECT_FALSE(r.corrected_sql);
}

TEST(Correction, SameMessagesStop) {
  Loop loop;
  loop.fake.errors["A"] = {other_error("a")};
  loop.fake.errors["B"] = {other_error("a")};
  loop.proposals["A"] = {"B", {"one", "two"}};
  const CorrectionResult r = loop("A");
  expect_steps(r, {{"A", "B", "one; two", IterationOutcome::Skipped}});
  EXPECT_EQ(r.status, CorrectionStatus::PartialFix);
  EXPECT_EQ(r.corrected_sql, "B");
}

// The same error at fewer places goes on: each pass mends one use of a misspelt name.
TEST(Correction, SameErrorAtFewerPlacesGoesOn) {
  Loop loop;
  const std::string a = "SELECT d_yaer FROM t GROUP BY d_yaer", b = "SELECT d_year FROM t GROUP BY d_yaer",
                    c = "SELECT d_year FROM t GROUP BY d_year";
  loop.fake.errors[a] = {column_error(std::nullopt, "d_yaer", {})};
  loop.fake.errors[b] = {column_error(std::nullopt, "d_yaer", {})};
  loop.proposals[a] = {b, {"first"}};
  loop.proposals[b] = {c, {"second"}};
  const CorrectionResult r = loop(a);
  expect_steps(r, {{a, b, "first", IterationOutcome::StillInvalid}, {b, c, "second", IterationOutcome::Fixed}});
  EXPECT_EQ(r.status, CorrectionStatus::Fixed);
  EXPECT_EQ(r.corrected_sql, c);
}

TEST(Correction, RepeatedAttemptIsSkipped) {
  Loop loop;
  loop.fake.errors["A"] = {other_error("a")};
  loop.fake.errors["B"] = {other_error("b")};
  loop.proposals["A"] = {"B", {"to B"}};
  loop.proposals["B"] = {"A", {"to A"}};
  const CorrectionResult r = loop("A");
  expect_steps(r, {{"A", "B", "to B", IterationOutcome::StillInvalid},
                   {"B", "A", "to A", IterationOutcome::StillInvalid},
                   {"A", std::nullopt, "Skipped: already tried this fix", IterationOutcome::Skipped}});
  EXPECT_EQ(r.status, CorrectionStatus::Unfixable);
}

TEST(Correction, FiveStepsOfProgress) {
  Loop loop;
  for (int k = 1; k <= 6; ++k) {
    const std::string text = "E" + std::to_string(k);
    for (int e = 0; e < k; ++e) loop.fake.errors[text].push_back(other_error("e" + std::to_string(e)));
    if (k > 1) loop.proposals[text] = {"E" + std::to_string(k - 1), {}};
  }
  const CorrectionResult r = loop("E6");
  ASSERT_EQ(r.iterations.size(), 5u);
  for (const auto& it : r.iterations) {
    EXPECT_EQ(it.result, IterationOutcome::StillInvalid);
    EXPECT_EQ(it.fix_description, "");  // a proposal without fixes
  }
  EXPECT_EQ(r.status, CorrectionStatus::PartialFix);
  EXPECT_EQ(r.corrected_sql, "E1");
}

TEST(Score, Complexity) {
  struct Row {
    std::string sql;
    double want;
  };
  const std::vector<Row> rows = {
      {"SELECT 1", 1.0},
      {"SELECT a FROM t JOIN u ON true", 0.9},
      {"SELECT a FROM (SELECT 1) x CROSS JOIN (SELECT 2) y JOIN z ON true JOIN w ON true", 0.2},
      {"select a from t join u on true", 0.9},
      {"SELECT 1 UNION SELECT 2", 0.75},
      {"SELECT 1 UNION\nSELECT 2", 0.85},
      {"SELECT rank() OVER (ORDER BY a), rank() OVER(ORDER BY b) FROM t", 0.9},
      {"SELECT a FROM t JOIN u JOIN v JOIN w JOIN x JOIN y JOIN z JOIN q JOIN r JOIN s JOIN p ON true", 0.0},
  };
  for (const Row& row : rows) EXPECT_NEAR(complexity_score(row.sql), row.want, 1e-9) << row.sql;
}

TEST(Score, Lint) {
  auto finding = [](rules::Severity s) {
    rules::lint::LintFinding f;
    f.severity = s;
    return f;
  };
  using S = rules::Severity;
  EXPECT_DOUBLE_EQ(lint_score({}), 1.0);
  EXPECT_NEAR(lint_score({finding(S::Error), finding(S::Error), finding(S::Warning)}), 0.5, 1e-9);
  EXPECT_NEAR(lint_score({finding(S::Info)}), 0.95, 1e-9);
  EXPECT_EQ(lint_score(std::vector<rules::lint::LintFinding>(11, finding(S::Error))), 0.0);
  const CandidateScore s = score_from("SELECT 1", 0.5);
  EXPECT_TRUE(s.syntax_valid);
  EXPECT_EQ(s.safety_score, 1.0);
  EXPECT_DOUBLE_EQ(s.overall, 0.3 * 1.0 + (0.5 * 0.2 + 0.3 + 0.2));
}

TEST(Correction, RealValidator) {
  auto schema = schema::from_yaml_str(R"(
tables:
  orders:
    columns:
      - {name: id, type: INTEGER}
      - {name: amount, type: DECIMAL}
)");
  ASSERT_TRUE(schema.has_value());
  const CorrectionResult r = correct_sql("SELECT amont FROM ordrs", *schema);
  EXPECT_EQ(r.status, CorrectionStatus::Fixed);
  EXPECT_EQ(r.corrected_sql, "SELECT amount FROM orders");
  ASSERT_FALSE(r.iterations.empty());
  EXPECT_EQ(r.iterations.back().result, IterationOutcome::Fixed);
  EXPECT_GT(r.final_score.overall, 0.0);

  const CorrectionResult valid = correct_sql("SELECT amount FROM orders", *schema);
  EXPECT_EQ(valid.status, CorrectionStatus::AlreadyValid);
}

}  // namespace
}  // namespace quorlane::assist::correction
