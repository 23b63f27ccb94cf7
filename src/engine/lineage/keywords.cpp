/*
 * Parses the text with the general parser and names its first statement by one keyword.
 * statement_keyword uses first_word on the raw text when the parse fails or yields no statement.
 * Otherwise keyword_of unwraps queries down to the statement they carry, tries the macro's table,
 * and falls back to the first word of the printed SQL.
 */
#include "engine/lineage/keywords.hpp"

#include "engine/gsp/ast.hpp"
#include "engine/gsp/parser.hpp"
#include "engine/gsp/printer.hpp"
#include "engine/lineage/names.hpp"

namespace quorlane::lineage {
namespace {

// Statement kinds named by a fixed keyword; the rest are named by their printed first word.
#define QL_STATEMENT_KEYWORDS(X)                                                                   \
  X(Truncate, "TRUNCATE") X(Insert, "INSERT") X(Update, "UPDATE") X(Delete, "DELETE")              \
  X(CreateView, "CREATE") X(CreateTable, "CREATE") X(AlterTable, "ALTER") X(AlterIndex, "ALTER")   \
  X(AlterView, "ALTER") X(Drop, "DROP") X(Grant, "GRANT") X(Revoke, "REVOKE") X(Merge, "MERGE")

// Only blanks end a word: "  select 1" gives start 2, end 8 and "SELECT", while "(select 1)" gives
// "(SELECT".
std::optional<std::string> first_word(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  std::size_t start = 0;
  while (start < text.size() && blank(text[start])) ++start;
  std::size_t end = start;
  while (end < text.size() && !blank(text[end])) ++end;
  if (start == end) return std::nullopt;
  return upper(text.substr(start, end - start));
}

std::string keyword_of(const gsp::Statement& first) {
  const gsp::Statement* s = &first;
  for (;;) {
    const auto* q = s->as<gsp::Query>();
    if (!q) break;
    // Starts afresh for each query unwrapped, so a WITH in front of an INSERT is forgotten once
    // the INSERT is found.
    bool with = false;
    const gsp::Statement* inner = nullptr;
    for (const gsp::Query* level = q; level;) {
      with = with || level->with.has_value();
      if (const auto* p = level->body.as<gsp::QueryBody>()) {
        level = p->query.get();
      } else {
        if (const auto* b = level->body.as<gsp::StatementBody>(); b && b->statement) inner = b->statement.get();
        level = nullptr;
      }
    }
    if (!inner) return with ? "WITH" : "SELECT";
    // The inner statement may itself be a query, so it goes through the loop again.
    s = inner;
  }
#define QL_KEYWORD_OF(kind, word) \
  if (s->as<gsp::kind>()) return word;
  QL_STATEMENT_KEYWORDS(QL_KEYWORD_OF)
#undef QL_KEYWORD_OF
  return first_word(gsp::to_sql(*s)).value_or("");
}

}  // namespace

std::optional<std::string> statement_keyword(std::string_view sql) {
  auto parsed = gsp::parse_statements(sql, gsp::Dialect::Generic);
  if (!parsed || parsed->empty()) return first_word(sql);
  std::string word = keyword_of(parsed->front());
  if (word.empty()) return std::nullopt;
  return word;
}

}  // namespace quorlane::lineage
