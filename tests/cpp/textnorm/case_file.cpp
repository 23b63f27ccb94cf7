/*
 * Flattens the shared reader's files into one list of cases, stopping at the first fault and
 * dropping those already gathered.
 */
#include "case_file.hpp"

#include <filesystem>

#include "../../support/case_file.hpp"

namespace textnorm_cases {

// `error` is written only on failure, so pass it in empty to tell a fault from no cases.
std::vector<Case> load_cases(const std::string& dir, std::string& error) {
  auto files = cases::read_dir(dir, ".cases");
  if (!files) {
    error = files.error();
    return {};
  }
  std::vector<Case> out;
  for (const cases::File& f : *files) {
    const std::string name = std::filesystem::path(f.path).filename().string();
    for (const cases::Case& raw : f.cases) {
      // Searching from position 0 tests the prefix: "issue 12: why" passes, "see issue 12" fails.
      if (raw.pending && raw.pending->rfind("issue ", 0) != 0) {
        error = name + ":" + std::to_string(raw.line + 1) + ": a pending line names its issue";
        return {};
      }
      Case c;
      c.file = name;
      c.line = raw.line;
      c.id = raw.id;
      c.pending = raw.pending;
      c.op = raw.op[0];
      c.args.assign(raw.op.begin() + 1, raw.op.end());
      c.input = raw.input;
      c.expected = raw.expected;
      out.push_back(std::move(c));
    }
  }
  return out;
}

}  // namespace textnorm_cases
