// The statements of the fixture files and the benchmark queries, as inputs for tests that run
// the rewrite machinery over many real statements.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sql/dialect_type.hpp"

namespace vernatic::fixture_samples {

namespace fs = std::filesystem;

// The field where is a label for failure messages: file name and line for a fixture case, the file
// name alone for a benchmark query.
struct Sample {
  std::string where;
  DialectType source;
  DialectType target;
  std::string sql;
};

// An unknown name gives nullopt, which makes samples() pass over the case.
inline std::optional<DialectType> dialect_named(std::string_view name) {
  for (DialectType d : kAllDialects)
    if (dialect_name(d) == name) return d;
  return std::nullopt;
}

// The inputs of the parse and transpile cases: "case ID", the operation line, the input up to
// "----".
inline std::vector<Sample> samples() {
  std::vector<Sample> out;
  const fs::path root = fs::path(QL_TEST_DATA_DIR) / ".." / ".." / "fixtures";
  for (const char* area : {"parse", "transpile", "passes"}) {
    // A missing directory is skipped, so the result may be short or even empty. The order of the
    // files is whatever the directory iterator gives.
    if (!fs::exists(root / area)) continue;
    for (const auto& entry : fs::directory_iterator(root / area)) {
      if (entry.path().extension() != ".test") continue;
      std::ifstream in(entry.path());
      std::string line;
      std::vector<std::string> lines;
      while (std::getline(in, line)) lines.push_back(line);
      // Written as i + 2 < size because size() - 2 would wrap around for a file of fewer than two
      // lines.
      for (std::size_t i = 0; i + 2 < lines.size(); ++i) {
        if (lines[i].rfind("case ", 0) != 0) continue;
        // Lines beginning with "pending" may stand between the case line and its operation, so op
        // moves past them.
        std::size_t op = i + 1;
        while (op < lines.size() && lines[op].rfind("pending", 0) == 0) ++op;
        if (op >= lines.size()) break;
        std::vector<std::string> words;
        std::string word;
        // The added blank closes the last word: "transpile mysql sqlite" gives three words, and
        // without it sqlite would be lost.
        for (char c : lines[op] + " ") {
          if (c == ' ') {
            if (!word.empty()) words.push_back(word);
            word.clear();
          } else {
            word += c;
          }
        }
        if (words.size() < 2 || (words[0] != "parse" && words[0] != "transpile")) continue;
        auto source = dialect_named(words[1]);
        // An operation with no second dialect uses the source as its target, so "parse mysql"
        // becomes a sample from MySQL to MySQL.
        auto target = words.size() > 2 ? dialect_named(words[2]) : source;
        if (!source || !target) continue;
        std::string sql;
        // The input ends at "----" or at the end of the file, and every line keeps its newline,
        // the last one included.
        for (std::size_t j = op + 1; j < lines.size() && lines[j] != "----"; ++j) sql += lines[j] + "\n";
        // i counts from 0, so i + 1 is the line of the case header as an editor shows it.
        out.push_back({entry.path().filename().string() + ":" + std::to_string(i + 1), *source, *target, sql});
      }
    }
  }
  // The benchmark queries, as the script benchmark transpiles them.
  const fs::path corpus = fs::path(QL_TEST_DATA_DIR) / ".." / ".." / ".." / "bench" / "corpus";
  for (const char* set : {"tpch", "select"}) {
    if (!fs::exists(corpus / set)) continue;
    for (const auto& entry : fs::directory_iterator(corpus / set)) {
      if (entry.path().extension() != ".sql") continue;
      std::ifstream in(entry.path());
      // The extra parentheses around the first iterator keep this from being read as the
      // declaration of a function.
      std::string sql((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      while (!sql.empty() && (sql.back() == '\n' || sql.back() == ' ' || sql.back() == ';')) sql.pop_back();
      // Every benchmark query goes from Generic to PostgreSQL, with the closing semicolons, blanks
      // and newlines already cut off.
      out.push_back({entry.path().filename().string(), DialectType::Generic, DialectType::PostgreSQL, sql});
    }
  }
  return out;
}

}  // namespace vernatic::fixture_samples
