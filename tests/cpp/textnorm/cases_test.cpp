// One test per case of the *.cases files: a text pass, a dialect's sequence, the INTERVAL
// rewrite, the re-parse and print, the tree rewrites and the normalisation entry, each
// from its input text to its expected text. A pending line names its issue ("pending issue <N>:
// <why>"); `(unchanged)` as the expected text means the output equals the input, `(none)` that
// the operation gives nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sstream>

#include "../../support/case_runner.hpp"
#include "engine/common/sql_dialect.hpp"
#include "engine/textnorm/driver.hpp"
#include "engine/textnorm/interval.hpp"
#include "engine/gsp/parser.hpp"
#include "engine/gsp/printer.hpp"
#include "engine/textnorm/normalize.hpp"
#include "engine/textnorm/tree.hpp"

namespace {

using cases::Case;
using cases::Outcome;
using cases::fault;
namespace tn = quorlane::textnorm;

// The operation's arguments start after its name.
std::optional<quorlane::SqlDialect> dialect_arg(const Case& c, std::size_t i) {
  if (i + 1 >= c.op.size()) return std::nullopt;
  return quorlane::sql_dialect_from_name(c.op[i + 1]);
}

// `table:col,col table:col`: the tables of a schema, columns in the order given.
quorlane::schema::SchemaDefinition schema_arg(const Case& c, std::size_t from) {
  quorlane::schema::SchemaDefinition s;
  for (std::size_t i = from + 1; i < c.op.size(); ++i) {
    const std::string& a = c.op[i];
    const auto colon = a.find(':');
    auto& table = s.tables[a.substr(0, colon)];
    if (colon == std::string::npos) continue;
    std::istringstream cols(a.substr(colon + 1));
    for (std::string col; std::getline(cols, col, ',');) table.columns.push_back({.name = col});
  }
  return s;
}

// What the validator does between its parse and planning: each statement parsed in the
// dialect's parser dialect and rewritten; printed here to be compared.
quorlane::Expected<std::string, std::string> rewrite_for_planning(std::string_view sql, quorlane::SqlDialect d,
                                                                  bool parsed_query_only) {
  auto statements = quorlane::gsp::parse_statements(sql, quorlane::gsp::dialect_for_queries(d));
  if (!statements) return quorlane::unexpected(statements.error().message);
  for (auto& s : *statements) {
    if (!parsed_query_only) tn::prepare_parsed_statement(s, d);
    else if (auto* q = s.as<quorlane::gsp::Query>()) tn::rewrite_parsed_query(*q);
  }
  return quorlane::gsp::to_sql(*statements);
}

std::string or_none(const std::optional<std::string>& s) { return s ? *s : "(none)"; }

Outcome planning_text(const Case& c, bool parsed_query_only) {
  const auto d = dialect_arg(c, 0);
  if (!d) return fault(c.op[0] + " takes a dialect name");
  auto text = rewrite_for_planning(c.input, *d, parsed_query_only);
  if (!text) return fault("does not parse: " + text.error());
  return {true, *text};
}

const cases::Ops& ops() {
  static const cases::Ops rows({
      {"pass", 1, 1, "a pass name",
       [](const Case& c) {
         const auto id = tn::pass_from_name(c.op[1]);
         if (!id) return fault("no pass named " + c.op[1]);
         return Outcome{true, tn::run_pass(*id, c.input)};
       }, {}},
      {"dialect", 1, 1, "a dialect name",
       [](const Case& c) {
         const auto d = dialect_arg(c, 0);
         if (!d) return fault("dialect takes a dialect name");
         return Outcome{true, tn::run_dialect_passes(c.input, *d)};
       }, {}},
      {"interval", 0, 0, "no arguments",
       [](const Case& c) { return Outcome{true, or_none(tn::normalize_interval_text(c.input))}; }, {}},
      {"reparse", 0, 0, "no arguments",
       [](const Case& c) { return Outcome{true, or_none(tn::reparse_and_print(c.input))}; }, {}},
      {"tree", 1, 1, "a dialect name", [](const Case& c) { return planning_text(c, false); }, {}},
      {"parsed-query", 1, 1, "a dialect name", [](const Case& c) { return planning_text(c, true); }, {}},
      {"entry", 1, SIZE_MAX, "a dialect name and the tables",
       [](const Case& c) {
         const auto d = dialect_arg(c, 0);
         if (!d) return fault("entry takes a dialect name and the tables");
         return Outcome{true, tn::normalize_for_validation(c.input, *d, schema_arg(c, 1).tables)};
       }, {}},
  });
  return rows;
}

// The files, each pending line naming its issue.
quorlane::Expected<std::vector<cases::File>, std::string> files() {
  auto files = cases::read_dir(QL_TEST_DATA_DIR, ".cases", ops().line_check());
  if (!files) return files;
  for (const cases::File& f : *files)
    for (const Case& c : f.cases)
      if (c.pending && c.pending->rfind("issue ", 0) != 0)
        return quorlane::unexpected(std::filesystem::path(f.path).filename().string() + ":" + std::to_string(c.line + 1) +
                                    ": a pending line names its issue");
  return files;
}

const bool kRegistered = [] {
  cases::register_each(
      files(), ops(), "cases",
      [](const cases::File& f) {
        std::string s = std::filesystem::path(f.path).filename().string();
        s = s.substr(0, s.find('.'));
        for (char& ch : s)
          if (ch == '-') ch = '_';
        return "cases_" + s;
      },
      [](const Case& c) { return c.expected == "(unchanged)" ? c.input : c.expected; });
  return true;
}();

}  // namespace
