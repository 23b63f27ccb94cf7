// The one runner of the case files (case_file.hpp). A test library states its operations as rows:
// each names its operation, the arguments it takes and its function. The runner reads the files
// with them, so that a line naming no row, or giving it too few or too many arguments, is a fault
// of the file, and runs each case through its row. A pending case is a strict expected failure:
// it fails while it passes.
//
// A row's function either gives the case's text, which the runner compares with the expected
// block, or checks the case against the block itself through the test's assertions.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "case_file.hpp"

namespace cases {

// What a text operation gives for a case: its text, or why it could not run.
struct Outcome {
  bool ok = true;
  std::string text;
};
inline Outcome fault(std::string what) { return {false, std::move(what)}; }

struct Op {
  std::string name;
  std::size_t min_args = 0;
  std::size_t max_args = 0;
  std::string usage;  // what the arguments are, for the fault of a line that gives others
  std::function<Outcome(const Case&)> text;  // the case's text, compared with the expected block
  std::function<void(const Case&)> check;    // or a check of its own against the block
  // A check of the arguments beyond their count: the fault of a line that gives others, or nothing.
  std::function<std::optional<std::string>(const std::vector<std::string>& args)> args;
};

// The rows of a runner's operations, each name once.
class Ops {
 public:
  // `on_difference` ends the message of a text that differs from its expected block.
  explicit Ops(std::vector<Op> rows, std::string on_difference = {});

  // The reader's check of an operation line: the row it names, and its count of arguments.
  OpCheck line_check() const;
  // The row of an operation line the check let through.
  const Op& row(const Case& c) const;

  // The case through its row, under the running test's assertions. A text row's text is compared
  // with `expected`; where `actual` is given, a text that differs is handed back there instead of
  // failing (to rewrite the file). A pending case (text rows only) is skipped while it fails, and
  // fails the test once it passes.
  void run(const Case& c, std::string_view where, const std::string& expected, std::string* actual = nullptr) const;

 private:
  std::vector<Op> rows_;
  std::string on_difference_;
};

// Registers a test that runs `fn`, at `file`:`line` for the test's listing.
void add_test(const std::string& suite, const std::string& name, const std::string& file, int line,
              std::function<void()> fn);

// One test per case of `files`: suite `suite_of(file, case)`, named by the case's id with its
// hyphens as underscores, the expected text `expected_of(case)`. A fault reading the files is one
// failing test, `load_suite`.load.
void register_each(const quorlane::Expected<std::vector<File>, std::string>& files, const Ops& ops,
                   const std::string& load_suite, const std::function<std::string(const File&)>& suite_of,
                   const std::function<std::string(const Case&)>& expected_of);

}  // namespace cases
