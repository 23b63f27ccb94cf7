/*
 * Connects case files to GoogleTest. line_check gives the reader a test of each operation line
 * against the rows, register_each turns the loaded cases into registered tests, and each test
 * calls run, which finds the row again and judges the outcome.
 */
#include "case_runner.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace cases {

Ops::Ops(std::vector<Op> rows, std::string on_difference)
    : rows_(std::move(rows)), on_difference_(std::move(on_difference)) {}

// The returned function holds this, so the Ops object must stay in place for as long as the check
// is used.
OpCheck Ops::line_check() const {
  return [this](const std::vector<std::string>& words) -> std::optional<std::string> {
    const auto it = std::find_if(rows_.begin(), rows_.end(), [&](const Op& o) { return o.name == words[0]; });
    if (it == rows_.end()) {
      std::string names;
      for (const Op& o : rows_) names += (names.empty() ? "" : ", ") + o.name;
      return "unknown operation " + words[0] + " (the operations are " + names + ")";
    }
    const std::size_t n = words.size() - 1;
    if (n < it->min_args || n > it->max_args) return it->name + " takes " + it->usage;
    // The row's own check runs only once the count fits, and sees the words without the operation
    // name.
    if (it->args) return it->args(std::vector<std::string>(words.begin() + 1, words.end()));
    return std::nullopt;
  };
}

// The search result is used untested, so the case must have been read with the line_check of these
// same rows.
const Op& Ops::row(const Case& c) const {
  return *std::find_if(rows_.begin(), rows_.end(), [&](const Op& o) { return o.name == c.op[0]; });
}

void Ops::run(const Case& c, std::string_view where, const std::string& expected, std::string* actual) const {
  const Op& op = row(c);
  // A check row returns before pending, expected and actual are looked at.
  if (op.check) {
    op.check(c);
    return;
  }
  const Outcome got = op.text(c);
  // An outcome that could not run never counts as a match, even if its message equals the expected
  // text.
  const bool same = got.ok && got.text == expected;
  if (c.pending) {
    if (same) FAIL() << where << ": " << c.id << " passes now: remove its pending line (" << *c.pending << ")";
    GTEST_SKIP() << "expected to fail, " << *c.pending;
  }
  // A fault ends the test here and leaves actual untouched.
  ASSERT_TRUE(got.ok) << where << ": " << got.text;
  if (actual && !same) {
    *actual = got.text;
    return;
  }
  EXPECT_EQ(got.text, expected) << where << ": case " << c.id << "\ninput:\n" << c.input << on_difference_;
}

namespace {

// Valid ids hold no underscores, so two different ids cannot become the same test name.
std::string underscored(std::string s) {
  std::replace(s.begin(), s.end(), '-', '_');
  return s;
}

class Body : public testing::Test {
 public:
  explicit Body(std::function<void()> fn) : fn_(std::move(fn)) {}
  void TestBody() override { fn_(); }

 private:
  std::function<void()> fn_;
};

}  // namespace

void add_test(const std::string& suite, const std::string& name, const std::string& file, int line,
              std::function<void()> fn) {
  // GoogleTest deletes the object after the run. The factory copies fn instead of moving it, so it
  // can be called again when tests are repeated.
  testing::RegisterTest(suite.c_str(), name.c_str(), nullptr, nullptr, file.c_str(), line,
                        [fn = std::move(fn)]() -> testing::Test* { return new Body(fn); });
}

void register_each(const quorlane::Expected<std::vector<File>, std::string>& files, const Ops& ops,
                   const std::string& load_suite, const std::function<std::string(const File&)>& suite_of,
                   const std::function<std::string(const Case&)>& expected_of) {
  if (!files) {
    add_test(load_suite, "load", __FILE__, __LINE__, [message = files.error()] { FAIL() << message; });
    return;
  }
  // The tests outlive this call: each holds its case, the rows are the caller's (static).
  for (const File& f : *files) {
    const std::string suite = suite_of(f);
    // Without a slash, npos + 1 wraps to 0 and the whole path is the name.
    const std::string name = f.path.substr(f.path.find_last_of('/') + 1);
    for (const Case& c : f.cases)
      add_test(suite, underscored(c.id), f.path, static_cast<int>(c.line),
               [&ops, c, where = name + ":" + std::to_string(c.line), expected = expected_of(c)] {
                 ops.run(c, where, expected);
               });
  }
}

}  // namespace cases
