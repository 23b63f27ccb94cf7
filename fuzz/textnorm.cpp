// The validation text normaliser of the dialect the first byte selects, as the validator
// runs it: the INTERVAL rewrite, the re-parse, the dialect's passes with the schema
// rewrites, then the tree rewrites of what the general parser reads of the result. The
// passes' trigger gates must not change the outcome, nor must running a text statement by
// statement.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/gsp/parser.hpp"
#include "engine/gsp/printer.hpp"
#include "engine/textnorm/driver.hpp"
#include "engine/textnorm/normalize.hpp"
#include "engine/textnorm/tree.hpp"
#include "harness.hpp"

namespace {

const quorlane::schema::TableMap& tables() {
  static const auto t = [] {
    quorlane::schema::TableMap m;
    for (const char* c : {"a", "b", "c"}) m["t"].columns.push_back({.name = c});
    for (const char* c : {"ID", "name"}) m["orders"].columns.push_back({.name = c});
    return m;
  }();
  return t;
}

}  // namespace

int quorlane::fuzz::run_textnorm(const std::uint8_t* data, std::size_t size) {
  Split in;
  if (!split_head(data, size, 1, in) || !python_text(in.text)) return 0;
  const SqlDialect d = dialect_from_byte(in.head[0]);
  namespace tn = quorlane::textnorm;
  const auto interval = tn::normalize_interval_text(in.text);
  const std::string_view first = interval ? std::string_view(*interval) : in.text;
  if (!python_text(first)) property_failed("the INTERVAL rewrite cut a character");
  const auto reparsed = tn::reparse_and_print(first);
  const std::string_view second = reparsed ? std::string_view(*reparsed) : first;
  const std::string out = tn::normalize_for_validation(second, d, tables());
  if (!python_text(out)) property_failed("a pass cut a character");
  if (tn::sequence_for(d) == tn::SequenceId::None && out != second) property_failed("a dialect without passes changed");
  if (tn::run_sequence(second, tn::sequence_for(d), tn::Gating::On) !=
      tn::run_sequence(second, tn::sequence_for(d), tn::Gating::Off))
    property_failed("a pass skipped for want of its triggers would have changed the text");
  // A long script runs piece by piece: statement by statement must give the same text.
  std::string pieced;
  for (const std::string_view piece : tn::statement_pieces(second, {}, 1)) pieced += piece;
  if (pieced != second) property_failed("the statements of a text are not the text");
  if (tn::run_sequence(second, tn::sequence_for(d), tn::Gating::On, 1) !=
      tn::run_sequence(second, tn::sequence_for(d), tn::Gating::On, SIZE_MAX))
    property_failed("a pass marked local gave a statement alone another text than inside the script");
  auto statements = gsp::parse_statements(out, gsp::dialect_for_queries(d));
  if (!statements) return 0;
  for (auto& s : *statements) tn::prepare_parsed_statement(s, d);
  if (!python_text(gsp::to_sql(*statements))) property_failed("a tree rewrite cut a character");
  return 0;
}
