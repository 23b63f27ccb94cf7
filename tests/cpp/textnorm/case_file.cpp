#include "case_file.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace textnorm_cases {
namespace {

std::vector<std::string> split_words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

std::string join_lines(const std::vector<std::string>& lines, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) out += (i > from ? "\n" : "") + lines[i];
  return out;
}

}  // namespace

std::vector<Case> load_cases(const std::string& dir, std::string& error) {
  std::vector<std::string> paths;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().extension() == ".cases") paths.push_back(e.path().string());
  std::sort(paths.begin(), paths.end());
  std::vector<Case> cases;
  std::set<std::string> ids;
  for (const std::string& path : paths) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    const std::string name = std::filesystem::path(path).filename().string();
    auto fail = [&](std::size_t i, const std::string& what) {
      error = name + ":" + std::to_string(i + 1) + ": " + what;
      return std::vector<Case>{};
    };
    std::size_t i = 0;
    while (i < lines.size()) {
      if (lines[i].empty() || lines[i][0] == '#') {
        ++i;
        continue;
      }
      if (lines[i].rfind("case ", 0) != 0) return fail(i, "expected a case line");
      Case c;
      c.file = name;
      c.line = i + 1;
      c.id = lines[i].substr(5);
      if (!ids.insert(c.id).second) return fail(i, "the case id " + c.id + " is taken");
      if (++i < lines.size() && lines[i].rfind("pending ", 0) == 0) c.pending = lines[i++].substr(8);
      if (c.pending && c.pending->rfind("issue ", 0) != 0) return fail(i - 1, "a pending line names its issue");
      if (i >= lines.size()) return fail(i, "expected an operation line");
      auto words = split_words(lines[i++]);
      if (words.empty()) return fail(i - 1, "expected an operation line");
      c.op = words[0];
      c.args.assign(words.begin() + 1, words.end());
      const std::size_t input_start = i;
      while (i < lines.size() && lines[i] != "----") ++i;
      if (i >= lines.size()) return fail(input_start, "the input has no ---- after it");
      c.input = join_lines(lines, input_start, i);
      ++i;
      if (i < lines.size() && lines[i] == "----") {
        const std::size_t start = ++i;
        while (i + 1 < lines.size() && !(lines[i] == "----" && lines[i + 1] == "----")) ++i;
        if (i + 1 >= lines.size()) return fail(start, "the expected block has no closing ---- pair");
        c.expected = join_lines(lines, start, i);
        i += 2;
      } else {
        const std::size_t start = i;
        while (i < lines.size() && !lines[i].empty()) ++i;
        c.expected = join_lines(lines, start, i);
      }
      cases.push_back(std::move(c));
    }
  }
  return cases;
}

}  // namespace textnorm_cases
