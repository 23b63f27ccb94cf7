// The query corpus the transpile benchmarks share: the .sql files of bench/corpus/tpch, or of
// the directory named by QL_BENCH_CORPUS, in name order.
#pragma once

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace bench {

struct Query {
  std::string name;
  std::string sql;
};

inline std::vector<Query> load_corpus() {
  const char* env = std::getenv("QL_BENCH_CORPUS");
  std::filesystem::path dir = env ? env : std::filesystem::path(__FILE__).parent_path() / "corpus" / "tpch";
  std::vector<Query> out;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".sql") continue;
    std::ifstream in(entry.path());
    std::stringstream ss;
    ss << in.rdbuf();
    out.push_back({entry.path().stem().string(), ss.str()});
  }
  std::sort(out.begin(), out.end(), [](const Query& a, const Query& b) { return a.name < b.name; });
  return out;
}

inline const std::vector<Query>& corpus() {
  static const std::vector<Query> c = load_corpus();
  return c;
}

inline double peak_rss_mib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

}  // namespace bench
