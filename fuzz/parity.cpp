// Data parity sessions. With an even first byte the rest is a session specification, read by
// the session's JSON reader. With an odd one the first three bytes choose a specification
// (algorithm, dialects, options) and the rest, in pieces separated by NUL bytes, answers the
// session's steps: a piece starting with '[' or '{' is passed as written, any other gives each
// task of the pending action rows of tab-separated cells, one row a line ("\N" is null).
// A step the session refuses must leave it as it was.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "bindings_common/parity_ops.hpp"
#include "engine/common/json_writer.hpp"
#include "engine/data_parity/engine.hpp"
#include "harness.hpp"

namespace {

namespace dp = quorlane::data_parity;
using nlohmann::json;

constexpr std::array<const char*, 6> kAlgorithms = {"auto", "hashdiff", "joindiff", "profile", "recon", "cascade"};
constexpr std::array<const char*, 6> kDialects = {"postgres", "mysql", "sqlite", "duckdb", "snowflake", "tsql"};

std::string chosen_spec(const std::uint8_t* head) {
  json config = {{"key_columns", json::array({"id"})}, {"algorithm", kAlgorithms[head[0] % kAlgorithms.size()]}};
  if (head[2] & 1) config["extra_columns"] = json::array({"name", "amount"});
  if (head[2] & 2) config["bisection_factor"] = 2 + head[2] % 5;
  if (head[2] & 4) config["bisection_threshold"] = 1 + head[2] % 7;
  if (head[2] & 8) config["numeric_tolerance"] = 0.5;
  if (head[2] & 16) config["update_column"] = "updated_at";
  if (head[2] & 32) config["fingerprint_first"] = true;
  if (head[2] & 64) config["where_clause"] = "amount > 0";
  json spec = {{"table1", {{"table", "src"}}},
               {"table2", {{"table", "dst"}, {"schema", "s"}}},
               {"dialect1", kDialects[head[1] % kDialects.size()]},
               {"dialect2", kDialects[head[1] / kDialects.size() % kDialects.size()]},
               {"config", config}};
  return spec.dump();
}

json rows_from(std::string_view piece) {
  json rows = json::array();
  std::size_t start = 0;
  while (start <= piece.size() && rows.size() < 256) {
    std::size_t end = piece.find('\n', start);
    if (end == std::string_view::npos) end = piece.size();
    const std::string_view line = piece.substr(start, end - start);
    json row = json::array();
    std::size_t c = 0;
    while (c <= line.size()) {
      std::size_t tab = line.find('\t', c);
      if (tab == std::string_view::npos) tab = line.size();
      const std::string_view cell = line.substr(c, tab - c);
      if (cell == "\\N")
        row.push_back(nullptr);
      else
        row.push_back(std::string(cell));
      c = tab + 1;
    }
    rows.push_back(std::move(row));
    start = end + 1;
  }
  return rows;
}

}  // namespace

int quorlane::fuzz::run_parity(const std::uint8_t* data, std::size_t size) {
  using namespace quorlane;
  if (size < 1) return 0;
  if ((data[0] & 1) == 0) {
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    auto session = bindings::parity_session_new(text);
    // Any bytes must be read safely; only a text Python can pass must give a result Python can take.
    if (session) {
      auto started = bindings::parity_session_start(**session);
      if (fuzz::python_text(text)) quorlane::fuzz::result_is_text(started);
    }
    return 0;
  }
  fuzz::Split in;
  if (!fuzz::split_head(data + 1, size - 1, 3, in)) return 0;
  auto session = bindings::parity_session_new(chosen_spec(in.head));
  if (!session) fuzz::property_failed("a chosen specification is refused: " + session.error().text());
  dp::ParityAction action = (*session)->start();
  std::size_t start = 0;
  for (int steps = 0; steps < 64 && action.type == dp::ParityAction::Type::ExecuteSql && start <= in.text.size();
       ++steps) {
    std::size_t end = in.text.find('\0', start);
    if (end == std::string_view::npos) end = in.text.size();
    const std::string_view piece = in.text.substr(start, end - start);
    start = end + 1;
    std::string responses;
    if (!piece.empty() && (piece[0] == '[' || piece[0] == '{')) {
      responses = std::string(piece);
    } else {
      json all = json::array();
      const json rows = rows_from(piece);
      for (const auto& task : action.tasks) all.push_back({{"id", task.id}, {"rows", rows}});
      responses = all.dump(-1, ' ', false, json::error_handler_t::replace);
    }
    auto next = (*session)->step(responses);
    if (next) {
      action = std::move(*next);
      continue;
    }
    // A refused answer leaves the session as it was: the same answer is refused again, alike.
    auto again = (*session)->step(responses);
    if (again || again.error() != next.error())
      fuzz::property_failed("a refused answer changed the session: " + next.error());
  }
  if (fuzz::python_text(in.text)) quorlane::fuzz::result_is_text(action);
  return 0;
}
