// Entry points of the general parser. Each takes arbitrary bytes and never throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/gsp/ast.hpp"
#include "engine/gsp/dialect.hpp"
#include "engine/gsp/error.hpp"
#include "sql/nesting.hpp"

namespace quorlane::gsp {

struct ParseOptions {
  // Nesting levels a text may use. Every query, FROM item, data type and operand opens one
  // while it is read, so each parenthesis, subquery, call argument, CASE branch, prefix
  // operator and nested type costs a level; a subquery costs one with the operand or FROM item
  // that holds it, and operands chained at one level (a OR b OR c) do not add up. A deeper
  // text fails with RecursionLimit, "recursion limit exceeded". The default is the one limit
  // every analysis reads to; each level may run on a grown stack.
  std::size_t recursion_limit = vernatic::kNestingLimit;
  // An ALTER TABLE action that reads as no known form, or reads as one but does not end
  // there, is kept as an Other action with its text instead of failing the whole text.
  bool unknown_alter_actions_as_other = false;
  // Where the client ends a batch (a GO line), as the offsets of the ';' it is read as, in order:
  // a batch ends every statement, block and parenthesis open in it.
  std::span<const std::uint32_t> batch_ends;
  // A select item `name = e` gives e the column name, as in the dialect the text was written in
  // (DialectSettings::equals_alias) where another dialect's parser reads it.
  bool equals_alias = false;
};

// Every statement of the text, in order; empty statements (";;") are skipped.
Result<std::vector<Statement>> parse_statements(std::string_view sql, Dialect dialect, ParseOptions options = {});
// Where the statements parse_statements reads stand in the text: the byte offsets of each one's
// first token and of the end of its last. Those read before the first the parser refuses, when
// it refuses one; never fails.
struct StatementBounds {
  std::uint32_t from = 0;
  std::uint32_t to = 0;
};
std::vector<StatementBounds> statement_bounds(std::string_view sql, Dialect dialect, ParseOptions options = {});
// One expression filling the whole text.
Result<Expr> parse_expression(std::string_view sql, Dialect dialect, ParseOptions options = {});
// One data type filling the whole text.
Result<DataType> parse_data_type(std::string_view sql, Dialect dialect, ParseOptions options = {});

// Tries each dialect in order and keeps the first success; on failure, the last error.
Result<std::vector<Statement>> parse_first_of(std::string_view sql, std::span<const Dialect> dialects,
                                              ParseOptions options = {});

// How many texts, expressions and types the parser has read in this process, on any thread.
std::uint64_t parse_count();

// The first words of the statements the parser keeps whole (OtherStatement), upper case.
std::span<const std::string_view> kept_statement_words();

}  // namespace quorlane::gsp
