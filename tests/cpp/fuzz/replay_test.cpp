// Every input a fuzz target once failed on (cases/<target>/<name>, minimised) and every input of
// the checked-in fuzz corpus, replayed through its target: none may crash or break a property.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "harness.hpp"

namespace fs = std::filesystem;
namespace qf = quorlane::fuzz;

namespace {

struct Input {
  std::string target;
  fs::path path;
  std::string label;
};

std::vector<Input> inputs() {
  std::vector<Input> out;
  for (const char* root : {QL_FUZZ_CASES_DIR, QL_FUZZ_CORPUS_DIR}) {
    const bool finding = std::string(root) == QL_FUZZ_CASES_DIR;
    if (!fs::is_directory(root)) continue;
    for (const auto& dir : fs::directory_iterator(root)) {
      if (!dir.is_directory()) continue;
      for (const auto& f : fs::directory_iterator(dir.path())) {
        if (!f.is_regular_file()) continue;
        std::string label = (finding ? "finding_" : "corpus_") + dir.path().filename().string() + "_" +
                            f.path().filename().string();
        std::replace_if(label.begin(), label.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        out.push_back({dir.path().filename().string(), f.path(), label});
      }
    }
  }
  std::sort(out.begin(), out.end(), [](const Input& a, const Input& b) { return a.label < b.label; });
  return out;
}

void PrintTo(const Input& in, std::ostream* os) { *os << in.path; }

[[noreturn]] void throw_failure(const std::string& what) { throw std::runtime_error(what); }

class FuzzReplay : public ::testing::TestWithParam<Input> {};

TEST_P(FuzzReplay, HoldsItsProperties) {
  const Input& in = GetParam();
  const auto target = std::find_if(qf::kTargets.begin(), qf::kTargets.end(),
                                   [&](const qf::Target& t) { return t.name == in.target; });
  ASSERT_NE(target, qf::kTargets.end()) << "no fuzz target named " << in.target << " for " << in.path;
  std::ifstream f(in.path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  qf::quiet_telemetry();
  qf::set_failure_handler(throw_failure);
  try {
    EXPECT_EQ(target->run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
  } catch (const std::exception& e) {
    ADD_FAILURE() << in.path << ": " << e.what();
  }
  qf::set_failure_handler(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Inputs, FuzzReplay, ::testing::ValuesIn(inputs()),
                         [](const ::testing::TestParamInfo<Input>& i) { return i.param.label; });

}  // namespace
