// The case files of the normaliser's tests (*.cases beside this file):
//
//   # a comment, between cases
//   case <id>
//   pending issue <N>: <why>        optional: a strict expected failure, waiting on issue N
//   <operation> [arguments]
//   <input: any number of lines, possibly none>
//   ----
//   <expected text, up to the first empty line>
//
// Expected text with empty lines of its own is written between two "----" pairs. Lines keep
// their trailing blanks. `(unchanged)` as the expected text means the output equals the
// input, `(none)` that the operation gives nothing.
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
