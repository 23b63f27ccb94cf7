// The output-column map after every phase, for a small fixed corpus (fixtures/traces/*.sql,
// each with its expected trace beside it). QL_UPDATE_TRACES=1 rewrites the expected traces.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support.hpp"

namespace {

using namespace lineage_test;

// The value runs from the first "-- key: " to the end of that line, so "-- dialect: mysql" gives
// mysql for the key dialect. Without the tag the result is empty. On a last line without a newline
// the length is larger than the text, and substr cuts it at the end.
std::string header(const std::string& sql, const std::string& key) {
  const std::string tag = "-- " + key + ": ";
  const std::size_t at = sql.find(tag);
  if (at == std::string::npos) return {};
  return sql.substr(at + tag.size(), sql.find('\n', at) - at - tag.size());
}

// Turns "t(a, b); u(c)" into a document with tables t (a, b) and u (c). Blanks are dropped in
// front of a name but not behind it. Each table needs its parentheses, and a column entry made of
// blanks alone would make substr throw. An empty spec gives an empty schema.
nlohmann::json schema_of(const std::string& spec) {
  nlohmann::json doc = nlohmann::json::object();
  std::stringstream tables(spec);
  for (std::string table; std::getline(tables, table, ';');) {
    const std::size_t open = table.find('('), close = table.find(')');
    std::string name = table.substr(0, open);
    name.erase(0, name.find_first_not_of(' '));
    nlohmann::json cols = nlohmann::json::array();
    std::stringstream list(table.substr(open + 1, close - open - 1));
    for (std::string col; std::getline(list, col, ',');) cols.push_back({{"name", col.substr(col.find_first_not_of(' '))}});
    doc[name] = {{"columns", cols}};
  }
  return doc;
}

TEST(LineageTraces, PhaseByPhase) {
  const std::filesystem::path dir = std::filesystem::path(QL_TEST_DATA_DIR) / "fixtures" / "traces";
  // The variable only has to exist; its value is not looked at, so even 0 switches to rewriting.
  const bool update = std::getenv("QL_UPDATE_TRACES") != nullptr;
  std::size_t checked = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".sql") continue;
    std::ifstream in(entry.path());
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string sql = ss.str();
    std::string trace;
    lin::LineageOptions options;
    // The builder calls this after each phase, so the text grows in phase order and a column that
    // changes early shows up at the first phase that differs. Both trace and options must outlive
    // the run below.
    options.trace = [&](std::string_view phase, const lin::OutputMap& columns) {
      trace.append("-- after ").append(phase).append("\n").append(lin::dump_output_map(columns));
    };
    run(sql, schema_of(header(sql, "schema")), *quorlane::sql_dialect_from_name(header(sql, "dialect")), options);
    std::filesystem::path expected = entry.path();
    expected.replace_extension(".trace");
    if (update) {
      std::ofstream(expected) << trace;
      continue;
    }
    std::ifstream want(expected);
    std::stringstream ws;
    // An expected file that cannot be opened reads as empty text, so a fixture without its trace
    // fails the comparison below.
    ws << want.rdbuf();
    EXPECT_EQ(trace, ws.str()) << entry.path().filename();
    ++checked;
  }
  if (!update) {
    // Keeps the test from passing on an empty directory, where the loop compares nothing. Adding
    // or removing a fixture means changing this count. Rewriting skips the count, so it is not
    // checked then.
    EXPECT_EQ(checked, 5u);
  }
}

}  // namespace
