// The normaliser's cases (*.cases beside this file), in the tests' one case-file format
// (support/case_file.hpp). A pending line names its issue ("pending issue <N>: <why>").
// `(unchanged)` as the expected text means the output equals the input, `(none)` that the
// operation gives nothing.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace textnorm_cases {

struct Case {
  std::string file;
  std::size_t line = 0;
  std::string id;
  std::optional<std::string> pending;
  std::string op;
  std::vector<std::string> args;
  std::string input;
  std::string expected;
};

// The cases of every *.cases file in `dir`, or the first fault found ("file:line: ...").
std::vector<Case> load_cases(const std::string& dir, std::string& error);

}  // namespace textnorm_cases
