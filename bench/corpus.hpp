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

// bench/corpus/<name>. The build gives the source directory, since __FILE__ may be relative to it.
inline std::filesystem::path corpus_dir(const char* name) {
#ifdef QL_BENCH_SOURCE_DIR
  const std::filesystem::path bench_dir = QL_BENCH_SOURCE_DIR;
#else
  const std::filesystem::path bench_dir = std::filesystem::path(__FILE__).parent_path();
#endif
  return bench_dir / "corpus" / name;
}

// The .sql files of `dir`, in name order.
inline std::vector<Query> load_corpus(const std::filesystem::path& dir) {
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

inline std::vector<Query> load_corpus() {
  const char* env = std::getenv("QL_BENCH_CORPUS");
  return load_corpus(env ? std::filesystem::path(env) : corpus_dir("tpch"));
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
