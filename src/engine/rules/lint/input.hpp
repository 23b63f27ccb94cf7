// What every lint check is handed: the text, the schema, the statements the general parser
// read from it (parsed once for all rules), and the lookups the rules share: the line of a
// keyword and a table of the schema.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/gsp/ast.hpp"
#include "engine/text/source.hpp"
#include "engine/rules/lint/lint.hpp"

namespace quorlane::rules::lint {

// Where the occurrence a finding is about lies: the position of a token the tree kept near it,
// and whether the keyword is written before that token rather than at or after it. Without a
// position the whole text is searched.
struct Near {
  gsp::Span at;
  bool before = false;
};

class LintInput {
 public:
  // `statements` is null when the text does not parse.
  LintInput(std::string_view sql, const schema::SchemaDefinition& schema, const std::vector<gsp::Statement>* statements)
      : sql_(sql), schema_(schema), statements_(statements) {}

  std::string_view sql() const { return sql_; }
  const schema::SchemaDefinition& schema() const { return schema_; }
  const std::vector<gsp::Statement>& statements() const { return *statements_; }
  bool parsed() const { return statements_ != nullptr; }

  // Where the keyword is written: the first occurrence in code at or after `near` (or the last
  // before it), letter case ignored, as a whole word where it starts or ends with a letter or
  // digit, its blanks matching any run of white space. Literals, quoted names and comments are
  // not code. A byte offset into sql(), or nothing.
  std::optional<std::size_t> keyword_offset(std::string_view keyword, Near near = {}) const;
  // The 1-based line of that occurrence, counted in the text as received.
  std::optional<std::uint64_t> keyword_line(std::string_view keyword, Near near = {}) const {
    return line_of_offset(keyword_offset(keyword, near));
  }
  std::optional<std::uint64_t> line_of_offset(std::optional<std::size_t> offset) const;
  // The byte offset of a position the parser kept; 0 when it has none.
  std::size_t offset_of(gsp::Span at) const;

  // The table a name from the text designates: the name lower-cased, then the text after its
  // last "." when the whole name is not a table. Keys of the schema compare letter case
  // ignored, so a schema keyed "Orders" is found for orders.
  const schema::TableDef* schema_table(std::string_view name) const;
  // The same without the last-part fallback.
  const schema::TableDef* schema_table_exact(std::string_view name) const;
  bool schema_has_tables() const { return !schema_.tables.empty(); }

  // The select scopes of every query statement, statement by statement, and the scope
  // expressions of one of them; worked out once for all the rules that walk them.
  const std::vector<const gsp::Select*>& scopes() const;
  const std::vector<const gsp::Expr*>& scope_expressions(const gsp::Select& scope) const;

 private:
  std::string_view sql_;
  const schema::SchemaDefinition& schema_;
  const std::vector<gsp::Statement>* statements_;
  void index_text() const;
  bool in_code(std::size_t at) const;

  // Filled on first use: where each line starts, and the text's literals, quoted names and
  // comments.
  mutable std::vector<std::size_t> line_starts_;
  mutable std::optional<text::Source> code_;
  mutable std::vector<std::pair<std::string, std::pair<std::optional<std::size_t>, std::optional<std::size_t>>>>
      bounds_;
  mutable std::optional<std::map<std::string, const schema::TableDef*, std::less<>>> folded_keys_;
  mutable std::optional<std::vector<const gsp::Select*>> scopes_;
  mutable std::map<const gsp::Select*, std::vector<const gsp::Expr*>> scope_expressions_;
};

// Where one rule's findings go while it runs: each finding carries the rule's code, name and
// severity.
class Report {
 public:
  Report(const LintRule& rule, const LintInput& input, Findings& sink) : rule_(rule), input_(input), sink_(sink) {}

  // A finding on the line of the keyword's occurrence near `near` (none when it does not occur).
  void add(std::string message, std::string_view suggestion, std::string_view keyword, Near near = {}) {
    add_at(std::move(message), suggestion, input_.keyword_line(keyword, near));
  }
  void add_at(std::string message, std::string_view suggestion, std::optional<std::uint64_t> line);

  const LintInput& input() const { return input_; }

 private:
  const LintRule& rule_;
  const LintInput& input_;
  Findings& sink_;
};

}  // namespace quorlane::rules::lint
