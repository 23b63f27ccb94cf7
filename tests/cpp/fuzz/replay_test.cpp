// Every input a fuzz target once failed on (cases/<target>/<name>, minimised) and every input of
// the checked-in fuzz corpus, replayed through its target: none may crash or break a property,
// except the findings cases/pending.txt names, which must still fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "harness.hpp"

namespace fs = std::filesystem;
namespace qf = quorlane::fuzz;

namespace {

// One test case, built by inputs(). The path is a single file for a finding and a directory for a
// corpus. An empty target marks a pending line that matched no file, and the test body fails on
// it.
struct Input {
  std::string target;
  fs::path path;
  std::string label;
  std::string pending;  // what a finding not mended yet waits for
};

// cases/pending.txt: "<target>/<name> <reason>" lines.
std::map<std::string, std::string> pending_findings() {
  std::map<std::string, std::string> out;
  std::ifstream f(fs::path(QL_FUZZ_CASES_DIR) / "pending.txt");
  std::string line;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t sp = line.find(' ');
    // Only the first space splits the line: "t/a needs x y" gives key "t/a" and reason "needs x
    // y". When a key is repeated, the last line wins.
    out[line.substr(0, sp)] = sp == std::string::npos ? "" : line.substr(sp + 1);
  }
  return out;
}

std::vector<Input> inputs() {
  std::vector<Input> out;
  auto pending = pending_findings();
  for (const char* root : {QL_FUZZ_CASES_DIR, QL_FUZZ_CORPUS_DIR}) {
    const bool finding = std::string(root) == QL_FUZZ_CASES_DIR;
    // A missing root adds no cases; directory_iterator would throw on it.
    if (!fs::is_directory(root)) continue;
    for (const auto& dir : fs::directory_iterator(root)) {
      if (!dir.is_directory()) continue;
      if (!finding) {
        // The corpus of a target is replayed as one case.
        out.push_back({dir.path().filename().string(), dir.path(), "corpus_" + dir.path().filename().string(), ""});
        continue;
      }
      for (const auto& f : fs::directory_iterator(dir.path())) {
        if (!f.is_regular_file()) continue;
        std::string label = "finding_" + dir.path().filename().string() + "_" + f.path().filename().string();
        // GoogleTest accepts only letters, digits and underscores in a parameter name, so
        // "finding_t_a-1.sql" becomes "finding_t_a_1_sql". The cast matters because isalnum is
        // undefined for negative char values.
        std::replace_if(label.begin(), label.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        // The key uses the raw names, not the cleaned label, so that it matches the text in
        // pending.txt.
        const std::string key = dir.path().filename().string() + "/" + f.path().filename().string();
        std::string waits;
        if (finding && pending.count(key)) {
          waits = pending[key];
          // Matched entries are removed, so what remains after the walk are the lines without an
          // input.
          pending.erase(key);
        }
        out.push_back({dir.path().filename().string(), f.path(), label, waits});
      }
    }
  }
  // A pending line without its input is reported by a case of its own.
  for (const auto& [key, reason] : pending) out.push_back({"", key, "pending_without_input_" + std::to_string(out.size()), reason});
  // Directory iteration has no specified order; sorting makes the order of cases repeatable.
  std::sort(out.begin(), out.end(), [](const Input& a, const Input& b) { return a.label < b.label; });
  return out;
}

void PrintTo(const Input& in, std::ostream* os) { *os << in.path; }

// Throwing lets the replay loop record a broken property and go on to the next file.
[[noreturn]] void throw_failure(const std::string& what) { throw std::runtime_error(what); }

class FuzzReplay : public ::testing::TestWithParam<Input> {};

TEST_P(FuzzReplay, HoldsItsProperties) {
  const Input& in = GetParam();
  ASSERT_FALSE(in.target.empty()) << "cases/pending.txt names " << in.path << ", which is no finding's input";
  const auto target = std::find_if(qf::kTargets.begin(), qf::kTargets.end(),
                                   [&](const qf::Target& t) { return t.name == in.target; });
  ASSERT_NE(target, qf::kTargets.end()) << "no fuzz target named " << in.target << " for " << in.path;
  std::vector<fs::path> files;
  if (fs::is_directory(in.path)) {
    for (const auto& f : fs::directory_iterator(in.path))
      if (f.is_regular_file()) files.push_back(f.path());
    std::sort(files.begin(), files.end());
  } else {
    files.push_back(in.path);
  }
  qf::quiet_telemetry();
  qf::set_failure_handler(throw_failure);
  std::string failure;
  for (const fs::path& p : files) {
    std::ifstream f(p, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    try {
      if (target->run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()) != 0)
        failure += p.string() + ": nonzero\n";
    } catch (const std::exception& e) {
      failure += p.string() + ": " + e.what() + "\n";
    }
  }
  // The handler is reset before the verdict, since the checks below can leave the function early.
  qf::set_failure_handler(nullptr);
  // A case that is not pending must have no failures. A pending one must still have some: it is
  // then skipped with the failure text, and if it passes, the test fails until its line is
  // removed.
  if (in.pending.empty()) {
    EXPECT_EQ(failure, "") << in.path;
  } else if (failure.empty()) {
    ADD_FAILURE() << in.path << " holds now: remove its line from cases/pending.txt (" << in.pending << ")";
  } else {
    GTEST_SKIP() << "pending: " << in.pending << "\n" << failure;
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, FuzzReplay, ::testing::ValuesIn(inputs()),
                         [](const ::testing::TestParamInfo<Input>& i) { return i.param.label; });

}  // namespace
