/*
 * Gathers named SQL texts from four sources into one list, which is built on the first call and
 * then shared by the tests that ask for it. Case inputs come first, then the corpus files, the
 * engine queries and the TPC-H queries. Each name tells where its text came from, so a failed
 * expectation can point to it.
 */
#include "known_texts.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "case_file.hpp"
#include "engine/sqlbridge/workers.hpp"
#include "engine/textnorm/driver.hpp"
#include "sql/pipeline/schedule.hpp"

namespace textnorm_cases {
namespace {

namespace tn = quorlane::textnorm;
namespace fs = std::filesystem;
using quorlane::SqlDialect;

// A file that cannot be opened gives an empty string, not an error.
std::string read_file(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<Text> known_texts() {
  std::vector<Text> out;
  const fs::path dir(QL_TEST_DATA_DIR);
  std::string error;
  for (const auto& c : textnorm_cases::load_cases(dir.string(), error)) out.push_back({c.file + ":" + c.id, c.input});
  // A load error fails the test that first asks for the texts, but the gathering goes on.
  EXPECT_EQ(error, "");
  for (const auto& entry : fs::directory_iterator(dir / "corpus")) {
    if (entry.path().extension() != ".sql") continue;
    const std::string all = read_file(entry.path());
    out.push_back({entry.path().filename().string(), all});
    // Each query alone too: a pass that reads the start of its text sees each one first.
    std::size_t n = 0;
    // Text before the first marker appears only in the whole-file entry. For the last query `next`
    // is npos, so the length overshoots, substr stops at the end of the file, and the loop ends.
    for (std::size_t at = all.find("-- query"); at != std::string::npos; ++n) {
      const std::size_t next = all.find("-- query", at + 1);
      out.push_back({entry.path().filename().string() + "#" + std::to_string(n), all.substr(at, next - at)});
      at = next;
    }
  }
  std::ifstream in(dir / "engine-corpus.json");
  // Held by name: a range over a member of the parsed temporary would outlive it.
  const nlohmann::json corpus = nlohmann::json::parse(in);
  for (const auto& query : corpus.at("queries")) {
    out.push_back({query.at("id").get<std::string>(), query.at("sql").get<std::string>()});
    for (const auto& [fault, sql] : query.at("faults").items()) out.push_back({fault, sql.get<std::string>()});
  }
  const fs::path tpch = dir / ".." / ".." / ".." / "bench" / "corpus" / "tpch";
  for (int i = 1; i <= 22; ++i) {
    const std::string q = read_file(tpch / ((i < 10 ? "q0" : "q") + std::to_string(i) + ".sql"));
    out.push_back({"tpch q" + std::to_string(i), q});
    // `d` serves as both name index and enum value, so the name table must keep the enum's order.
    for (std::size_t d = 0; d < std::size(quorlane::kSqlDialectNames); ++d) {
      const auto dialect = static_cast<SqlDialect>(d);
      if (tn::sequence_for(dialect) == tn::SequenceId::None) continue;
      auto written = vernatic::lib::transpile(q, vernatic::DialectType::Generic, quorlane::to_dialect_type(dialect));
      // A query that cannot be written for a dialect is left out without failing.
      if (!written) continue;
      std::string text;
      for (const std::string& s : *written) text += s + ";\n";
      out.push_back({"tpch q" + std::to_string(i) + " " + std::string(quorlane::kSqlDialectNames[d]), text});
    }
  }
  return out;
}

}  // namespace

// The reference stays valid, and the list unchanged, for later callers.
const std::vector<Text>& texts() {
  static const std::vector<Text> t = known_texts();
  return t;
}

}  // namespace textnorm_cases
