// The SQL engine's parser: token list in, one syntax tree per statement out.
//
// Entries (stable; the pipeline builds on these):
//
//   Parser::parse(sql)
//       Default tokenizer settings, no dialect. -> Result<std::vector<Expression>>
//   Parser::parse_with_dialect(sql, dialect)
//       The dialect's tokenizer settings and DialectType (what Dialect::parse runs).
//       -> Result<std::vector<Expression>>
//   Parser::parse_with(sql, tokenizer_config, dialect_type_or_nullopt)
//       The general form of the two above. -> Result<std::vector<Expression>>
//   Parser::from_sql(sql, tokenizer_config, dialect_type_or_nullopt) -> Result<Parser>
//       A parser over the tokens of the text; then `parser.parse_statement()` reads one
//       statement (Result<Expression>) and `parser.parse_statements()` the rest of the text.
//
// Empty and comment-only text gives an empty statement list. A tokenizer error comes back
// unchanged (kind Tokenize); every parser error is kind Parse with the line, column and span of
// the token it points at. Constructs the parser does not build yet fail with a Parse error whose
// message names the construct and ends in "is not supported yet"; they never yield a tree.
//
// Deep input: every recursive rule runs through maybe_grow, and operands nest at most 256 deep
// ("Maximum expression nesting depth (256) exceeded"). Callers should still parse on a worker
// thread with a generous stack (the pipeline uses 32 MiB).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sql/ast/ast.hpp"
#include "sql/dialects/dialect.hpp"
#include "sql/dialect_type.hpp"
#include "sql/error.hpp"
#include "sql/tokens/config.hpp"
#include "sql/tokens/token.hpp"

namespace vernatic {

class Parser {
 public:
  static constexpr std::size_t kMaxExpressionDepth = 256;

  // ---------------------------------------------------------------- entries
  static Result<std::vector<Expression>> parse(std::string_view sql);
  static Result<std::vector<Expression>> parse_with_dialect(std::string_view sql, const Dialect& dialect);
  static Result<std::vector<Expression>> parse_with(std::string_view sql, const TokenizerConfig& config,
                                                    std::optional<DialectType> dialect);
  static Result<Parser> from_sql(std::string_view sql, const TokenizerConfig& config,
                                 std::optional<DialectType> dialect);

  Parser(std::vector<Token> tokens, std::string sql, std::optional<DialectType> dialect);

  // The statement loop over the remaining tokens.
  Result<std::vector<Expression>> parse_statements();
  // One statement from the current position.
  Result<Expression> parse_statement();

  // ---------------------------------------------------------------- cursor
  std::size_t position() const { return position_; }
  void set_position(std::size_t p) { position_ = p; }
  std::size_t depth() const { return depth_; }
  const std::vector<Token>& tokens() const { return tokens_; }
  std::optional<DialectType> dialect() const { return dialect_; }
  const std::vector<std::string>& pending_comments() const { return pending_comments_; }

  bool at_end() const { return position_ >= tokens_.size(); }
  const Token& peek() const;
  Token advance();
  // The current token's text, moving past it (at the end: the last token's text, no move).
  std::string take_text() {
    std::string text = peek().text;
    if (position_ < tokens_.size()) ++position_;
    return text;
  }
  const Token& previous() const { return tokens_[position_ - 1]; }
  const std::vector<std::string>& previous_trailing_comments() const;
  Result<Token> expect(TokenType type);
  bool check_next_word(std::string_view word) const;

  // ---------------------------------------------------------------- word tests
  bool check_word(std::string_view word) const;
  bool match_word(std::string_view word);
  bool match_any_word(std::initializer_list<std::string_view> words);
  bool match_word_sequence(std::initializer_list<std::string_view> words);
  bool check_identifier_word(std::string_view word) const;
  bool match_identifier_word(std::string_view word);
  bool is_non_reserved_keyword() const;
  bool can_start_name() const;
  bool can_be_alias() const;
  bool is_table_alias_keyword() const;
  bool is_keyword_usable_as_name() const;
  bool is_data_type_word() const;

  // ---------------------------------------------------------------- errors
  Error error_at_current(std::string message) const;
  Error failed_statement_error(std::string_view statement) const;

  // ---------------------------------------------------------------- names
  Result<std::string> parse_identifier();
  Result<Identifier> parse_identifier_or_placeholder();
  Result<Identifier> parse_name_token();
  Result<Identifier> expect_name_mysql_aware();
  Result<Identifier> parse_alias_name();
  Result<std::string> expect_identifier();

  // ---------------------------------------------------------------- expressions
  Result<Expression> parse_expression();
  Result<Expression> parse_or();
  Result<Expression> parse_xor();
  Result<Expression> parse_and();
  Result<Expression> parse_not();
  Result<Expression> parse_comparison();
  Result<Expression> parse_bitwise_or();
  Result<std::optional<Expression>> try_parse_bitwise_or();
  Result<Expression> parse_bitwise_xor();
  Result<Expression> parse_bitwise_and();
  Result<Expression> parse_shift();
  Result<Expression> parse_additive();
  Result<Expression> parse_multiplicative();
  Result<Expression> parse_power();
  Result<Expression> parse_unary();
  Result<Expression> parse_primary();
  Result<Expression> parse_operand_suffixes(Expression operand);
  Result<Expression> parse_postfix(Expression operand);
  Result<Expression> continue_binary_chain(Expression left);
  Expression rebuild_logical_chain(Expression e, bool is_and);

  // ---------------------------------------------------------------- queries
  Result<Expression> parse_select();
  Result<Expression> parse_set_operations(Expression left);
  Result<std::vector<Expression>> parse_select_items();
  Result<std::vector<Expression>> parse_from_list();
  Result<std::vector<Join>> parse_joins();
  Result<Expression> parse_table_with_joins();
  Result<TableRef> parse_table_name();

 private:
  struct SelectHead;

  // statement start
  Result<Expression> parse_statement_inner();
  Result<Expression> parse_statement_guarded();
  Result<Expression> dispatch_statement();

  // expression internals
  Result<Expression> parse_primary_inner();
  Result<Expression> parse_marker();
  Result<Expression> lambda_body(std::vector<Identifier> parameters);
  Result<Expression> parse_call_chain();
  Result<Expression> parse_dotted_column(Identifier first);
  Result<Expression> parse_keyword_as_name();
  Result<Expression> parse_paren_operand(std::vector<std::string> paren_comments);
  Result<Expression> parse_call_suffixes(Expression e);
  Result<Expression> parse_keyword_typed_literal();
  Result<Expression> parse_cast_type_expr(Expression operand, bool double_colon);
  Result<DataType> parse_cast_type();
  Result<DataType> parse_type_parameterised_call(std::string_view upper_name);
  Result<Expression> parse_quantified_subquery(Kind op_kind, bool all, bool some);
  Result<Expression> parse_star_modifiers(std::optional<Identifier> table, std::vector<std::string> comments);
  Result<Expression> annotate(Expression e, std::vector<std::string> comments);
  Result<Expression> parse_number_literal(const Token& tok);
  Result<std::int64_t> parse_signed_number();

  // query internals
  Result<SelectHead> parse_select_head();
  Result<Expression> parse_set_operand();
  Result<Expression> parse_query_modifiers(Expression e);
  Result<std::optional<Sample>> parse_select_sample();
  Result<Expression> parse_apply_chain(Expression e);
  Result<Expression> parse_connect_by_condition();
  Result<Expression> parse_connect_by_comparison();
  Result<Expression> parse_connect_by_operand();
  Result<Expression> parse_table_factor();
  Result<Expression> parse_named_table();
  Result<Identifier> parse_table_name_part();
  Result<Expression> parse_table_factor_suffixes(Expression table, bool only);
  Result<Expression> parse_table_alias(Expression table);
  Result<bool> parse_indexed_by(Expression& table);
  Result<std::vector<Expression>> parse_expression_list();
  Result<OrderBy> parse_ordered_expression(bool siblings);
  Result<std::optional<JoinKind>> parse_join_kind(bool& needs_join, bool& inner, bool& outer,
                                                  std::optional<std::string>& hint);
  bool parse_join_operator() const;
  Result<std::vector<Identifier>> parse_using_columns();
  bool check_percent_keyword() const;
  Error not_supported(std::string_view construct) const;
  bool clickhouse_parameter_here() const;

  bool is_dialect(DialectType d) const { return dialect_ && *dialect_ == d; }
  const Token* token_at(std::size_t i) const { return i < tokens_.size() ? &tokens_[i] : nullptr; }
  const Token* current() const { return token_at(position_); }
  const Token* next_token() const { return token_at(position_ + 1); }
  bool check(TokenType t) const { return position_ < tokens_.size() && tokens_[position_].token_type == t; }
  bool check_next(TokenType t) const {
    return position_ + 1 < tokens_.size() && tokens_[position_ + 1].token_type == t;
  }
  bool match(TokenType t) {
    if (!check(t)) return false;
    ++position_;
    return true;
  }

  std::vector<Token> tokens_;
  std::vector<std::string> pending_comments_;
  std::string sql_;
  std::size_t position_ = 0;
  std::size_t depth_ = 0;
  bool allow_trailing_comma_ = false;
  std::optional<DialectType> dialect_;
};

namespace parser {

// ASCII case-insensitive equality (only A to Z fold); texts of other lengths differ.
bool eq_word(std::string_view text, std::string_view word);

// Moves the trailing comments of the column at the right edge of e out (used when comments
// around an AND or OR are kept on the operator node instead).
void clear_rightmost_column_comments(Expression& e);

// Balanced tree of And (is_and) or Or nodes over at least three operands, left to right.
Expression combine_logical_operands(std::vector<Expression> operands, bool is_and);

}  // namespace parser

}  // namespace vernatic
