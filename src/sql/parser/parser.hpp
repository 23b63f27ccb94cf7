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
// message names the construct and ends in "is not supported yet"; they never yield a tree. All
// messages stand in parser_messages.def.
//
// The grammar a dialect changes is read from its ParserFeatures (sql/dialects/parser_features.def),
// never from the dialect's identity; the dialect itself is kept only to be stored in nodes.
//
// Deep input: every recursive rule runs through maybe_grow, on stack segments of its own as it
// deepens, and each written level of nesting counts once, to the one nesting limit every reader
// reads to (and the levels the statement opens itself); past it the text is refused ("Maximum
// expression nesting depth (1004) exceeded"). Callers should still parse on a worker thread with
// a generous stack (the pipeline uses 32 MiB).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/char_offsets.hpp"
#include "sql/ast/ast.hpp"
#include "sql/dialects/dialect.hpp"
#include "sql/dialect_type.hpp"
#include "sql/dialects/parser_features.hpp"
#include "sql/error.hpp"
#include "sql/nesting.hpp"
#include "sql/parser/parser_messages.hpp"
#include "sql/tokens/config.hpp"
#include "sql/tokens/keyword_classes.hpp"
#include "sql/tokens/token.hpp"
#include "sql/tokens/tokenizer.hpp"

namespace vernatic {

class Parser {
 public:
  static constexpr std::size_t kMaxExpressionDepth = kNestingLimit + kUnwrittenLevels;

  // ---------------------------------------------------------------- entries
  static Result<std::vector<Expression>> parse(std::string_view sql);
  static Result<std::vector<Expression>> parse_with_dialect(std::string_view sql, const Dialect& dialect);
  static Result<std::vector<Expression>> parse_with(std::string_view sql, const TokenizerConfig& config,
                                                    std::optional<DialectType> dialect);
  static Result<Parser> from_sql(std::string_view sql, const TokenizerConfig& config,
                                 std::optional<DialectType> dialect);

  // With the dialect's features, or with features of the caller's choosing.
  Parser(TokenList tokens, std::string sql, std::optional<DialectType> dialect);
  Parser(TokenList tokens, std::string sql, std::optional<DialectType> dialect,
         const ParserFeatures& features);
  // Reads the text the tokens hold (what Tokenizer::tokenize_list keeps), without a copy of its own.
  Parser(TokenList tokens, std::optional<DialectType> dialect);
  // Reads the tokens from the stream opened on `tokens` as it goes; next_statement gives back
  // those of the statements it has finished.
  Parser(std::unique_ptr<TokenStream> stream, TokenList tokens, std::optional<DialectType> dialect);
  // The same over the caller's text, which the stream reads in place (SourceHold::Borrow) and
  // which outlives the parser.
  Parser(std::unique_ptr<TokenStream> stream, TokenList tokens, std::string_view sql,
         std::optional<DialectType> dialect);
  // The stream, where the parser reads one.
  const TokenStream* stream() const { return stream_.get(); }
  // Reads the stream to its end, giving back what is read.
  void drain_stream();

  // The statement loop over the remaining tokens.
  Result<std::vector<Expression>> parse_statements();
  // One step of that loop: the next statement with its tail and semicolons, nothing at the end.
  // A caller that finishes each statement before reading the next holds one tree at a time.
  Result<std::optional<Expression>> next_statement();
  // One statement from the current position.
  Result<Expression> parse_statement();

  std::optional<DialectType> dialect() const { return dialect_; }
  const ParserFeatures& features() const { return features_; }

  // ---------------------------------------------------------------- cursor
  std::size_t position() const { return position_; }
  void set_position(std::size_t p) { position_ = p; }
  std::size_t depth() const { return depth_; }
  const TokenList& tokens() const { return tokens_; }
  const std::vector<std::string>& pending_comments() const { return pending_comments_; }

  __attribute__((always_inline)) bool at_end() const { return !has(position_); }
  __attribute__((always_inline)) const Token& peek() const { return has(position_) ? token_at(position_) : tokens_.back(); }
  // The token n places after the current one (0: the current one), or null past the end.
  __attribute__((always_inline)) const Token* peek_at(std::size_t n) const {
    return has(position_ + n) ? &token_at(position_ + n) : nullptr;
  }
  // The current token, moving past it (at the end: the last token, no move).
  __attribute__((always_inline)) const Token& advance() {
    return has(position_) ? token_at(position_++) : tokens_.back();
  }
  // Moves past n tokens without copying them; never beyond the end.
  __attribute__((always_inline)) void skip(std::size_t n = 1) { position_ = has(position_ + n) ? position_ + n : end_; }
  // The current token's text, moving past it (at the end: the last token's text, no move).
  std::string take_text() {
    std::string text = peek().text.str();
    if (position_ < end_) ++position_;
    return text;
  }
  const Token& previous() const { return token_at(position_ - 1); }
  __attribute__((always_inline)) const std::vector<std::string>& previous_trailing_comments() const {
    if (position_ == 0 || position_ > end_) [[unlikely]] return no_comments();
    const Comments& c = token_at(position_ - 1).trailing_comments;
    // Nearly every list is empty: no call for the shared empty one.
    if (c.empty()) [[likely]] return kEmptyComments;
    return c;
  }
  static inline const std::vector<std::string> kEmptyComments{};
  // The same as a list of its own, copied only when there is something to copy.
  std::vector<std::string> previous_trailing_copy() const {
    const std::vector<std::string>& c = previous_trailing_comments();
    return c.empty() ? std::vector<std::string>() : c;
  }
  static const std::vector<std::string>& no_comments();
  Result<Token> expect(TokenType type);

  __attribute__((always_inline)) bool check(TokenType t) const {
    return has(position_) && token_at(position_).token_type == t;
  }
  __attribute__((always_inline)) bool check_next(TokenType t) const {
    return has(position_ + 1) && token_at(position_ + 1).token_type == t;
  }
  __attribute__((always_inline)) bool check_in(const parser::TokenSet& set) const {
    return !at_end() && set.contains(token_at(position_).token_type);
  }
  // The tests above at the token n places ahead (false past the end).
  __attribute__((always_inline)) bool check_at(std::size_t n, TokenType t) const { return peek_at(n) && peek_at(n)->token_type == t; }
  __attribute__((always_inline)) bool check_in_at(std::size_t n, const parser::TokenSet& set) const {
    return peek_at(n) && set.contains(peek_at(n)->token_type);
  }
  // The tokens from the current one on have these types, in order.
  bool check_seq(std::initializer_list<TokenType> types) const {
    if (types.size() != 0 && !has(position_ + types.size() - 1)) return false;
    std::size_t i = position_;
    for (TokenType t : types)
      if (token_at(i++).token_type != t) return false;
    return true;
  }
  __attribute__((always_inline)) bool match(TokenType t) {
    if (!check(t)) return false;
    ++position_;
    return true;
  }
  // All or nothing: moves past the tokens only when every one has its type.
  bool match_seq(std::initializer_list<TokenType> types) {
    if (!check_seq(types)) return false;
    // check_seq found every one of them, so the move needs no test of its own.
    position_ += types.size();
    return true;
  }

  // Sets the cursor and the pending comments back to where they were when it was made, unless
  // committed; for trial parses.
  class Backtrack {
   public:
    explicit Backtrack(Parser& p) : parser_(p), position_(p.position_), pending_(p.pending_comments_) {}
    Backtrack(const Backtrack&) = delete;
    Backtrack& operator=(const Backtrack&) = delete;
    ~Backtrack() {
      if (!committed_) restore();
    }
    void commit() { committed_ = true; }
    // Back to the mark at once; the guard stays armed.
    void restore() {
      parser_.position_ = position_;
      parser_.pending_comments_ = pending_;
    }
    std::size_t start() const { return position_; }

   private:
    Parser& parser_;
    std::size_t position_;
    std::vector<std::string> pending_;
    bool committed_ = false;
  };

  // ---------------------------------------------------------------- word tests
  bool check_word(std::string_view word) const;
  bool match_word(std::string_view word);
  bool match_any_word(std::initializer_list<std::string_view> words);
  bool match_word_sequence(std::initializer_list<std::string_view> words);
  bool check_identifier_word(std::string_view word) const;
  bool match_identifier_word(std::string_view word);
  // The word tests at the token n places ahead (false past the end).
  bool check_word_at(std::size_t n, std::string_view word) const;
  bool check_identifier_word_at(std::size_t n, std::string_view word) const;
  // The next token is a Var or Identifier with this text.
  bool check_next_word(std::string_view word) const;
  bool is_non_reserved_keyword() const;
  bool can_start_name() const;
  bool can_be_alias() const;
  bool is_table_alias_keyword() const;
  bool is_keyword_usable_as_name() const;
  bool is_data_type_word() const;

  // ---------------------------------------------------------------- errors
  // A parse error at the current token. Rules never pass their own text: they report a
  // catalogued message through fail<> or unbuilt<> (parser_messages.def).
  Error error_at_current(std::string message) const;
  Error failed_statement_error(std::string_view statement) const;
  // The catalogued message M with its slots filled, at the current token.
  template <ParserMessage M, typename... A>
  Error error_at(const A&... values) const {
    static_assert(sizeof...(A) == parser_message_arity(M), "wrong number of values for the message");
    return error_at_current(format_parser_message(M, {message_value(values)...}));
  }
  // As a rule's failure: fail<> for errors in the input, unbuilt<> for constructs not built yet.
  template <ParserMessage M, typename... A>
  Unexpected<Error> fail(const A&... values) const {
    static_assert(!is_unbuilt_message(M), "an unbuilt construct is reported with unbuilt<>");
    return unexpected(error_at<M>(values...));
  }
  template <ParserMessage M, typename... A>
  Unexpected<Error> unbuilt(const A&... values) const {
    static_assert(is_unbuilt_message(M), "an input error is reported with fail<>");
    return unexpected(error_at<M>(values...));
  }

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
  Result<Expression> parse_concat_level();
  Result<Expression> parse_unary();
  bool may_start_prefix_operator() const;
  Result<Expression> parse_primary();
  Result<Expression> parse_operand_suffixes(Expression operand);
  Result<Expression> parse_postfix(Expression operand);
  Result<Expression> continue_binary_chain(Expression left);
  enum class OperatorLevel : std::uint8_t { Power, Concat, Multiplicative, Additive, Shift, BitwiseAnd, BitwiseXor, BitwiseOr };
  // A unary operand and the operator loops of the levels from ** up to `top`.
  Result<Expression> parse_operator_levels(OperatorLevel top);
  Result<Expression> continue_bitwise_one_level(OperatorLevel top, Expression left);
  // The operator loops of the levels from ** up to `top` on an operand already read.
  Result<Expression> continue_operator_levels(OperatorLevel top, Expression left);
  Expression rebuild_logical_chain(Expression e, bool is_and);
  // The levels above the binary operators, from the comparison up to the expression entry.
  enum class ExpressionLevel : std::uint8_t { Comparison, Not, And, Xor, Or, Expression };
  // Level `top` in one step from a unary operand where no level has work before its operand,
  // else level by level.
  Result<Expression> parse_levels(ExpressionLevel top);
  Result<Expression> parse_level_in_steps(ExpressionLevel top);
  // The operator loops of every level from | up to `top` on an operand already read.
  Result<Expression> continue_levels(ExpressionLevel top, Expression left);
  Result<Expression> continue_comparison(Expression acc);
  Result<Expression> continue_logical_chain(bool is_and, Expression left);
  Result<Expression> continue_xor(Expression left);
  Result<Expression> continue_expression(Expression left);

  // ---------------------------------------------------------------- queries
  Result<Expression> parse_select();
  Result<Expression> parse_table_statement();
  static bool is_rows_source(const Expression& e);
  Result<Expression> parse_set_operations(Expression left);
  // A SELECT with its set operations.
  Result<Expression> parse_query();
  // A query at SELECT, else an OR-level expression; nothing (position unchanged) when that fails.
  Result<std::optional<Expression>> parse_query_or_expression();
  // WITH ... and the statement it belongs to, which receives the list.
  Result<Expression> parse_with();
  Result<Expression> parse_from_first_query();
  Result<std::vector<Expression>> parse_select_items();
  Result<std::vector<Expression>> parse_from_list();
  Result<std::vector<Join>> parse_joins();
  Result<Expression> parse_table_with_joins();
  Result<TableRef> parse_table_name();
  // GROUP [BY] ... as a Group node; never fails (an element that does not read ends the list).
  std::optional<Expression> parse_group_by();
  // ORDER [BY] ... as an OrderBy node; a term that does not read ends the list.
  Result<std::optional<Expression>> parse_order_by();
  // One ordering term with ASC/DESC, NULLS FIRST/LAST and WITH FILL; nothing when no expression reads.

 private:
  struct SelectHead;
  struct SetOperator;
  struct CteItem {
    Cte cte;
    bool standard;  // name first: a repeated WITH may continue the list after it
  };
  struct OrdinalityMarker {
    std::optional<Identifier> offset_alias;
  };

 public:
  // The join words before JOIN, turned into a kind with its flags.
  struct JoinPrefix {
    bool expects_join_keyword = true;
    bool use_inner_keyword = false;
    bool use_outer_keyword = false;
    JoinKind kind = JoinKind::Inner;
    std::optional<std::string> join_hint;
  };

 private:
  static std::string message_value(std::string_view s) { return std::string(s); }
  template <typename N, typename = std::enable_if_t<std::is_integral_v<N>>>
  static std::string message_value(N n) {
    return std::to_string(n);
  }

  // ---------------------------------------------------------------- parser_core.cpp
  Result<Expression> parse_statement_inner();
  Result<Expression> parse_statement_guarded();
  Result<Expression> parse_parenthesised_statement();
  Result<Expression> parse_parenthesised_expression_statement();
  Result<Expression> parse_query_modifiers(Expression e);
  Result<Expression> dispatch_statement();
  Result<bool> parse_statement_tail();
  Result<void> skip_statement_settings();
  void skip_to_statement_end();
  std::vector<std::string> take_leading_comments();
  Result<Expression> annotate(Expression e, std::vector<std::string> comments);
  std::string found_name() const;
  bool check_brace_parameter() const;
  bool check_digit_led_name() const;
  Identifier take_digit_led_name();

  // ---------------------------------------------------------------- expressions.cpp
  // How a name after AS is read.
  enum class AliasName : std::uint8_t { Identifier, IdentifierOrPlaceholder, AliasWord };
  Result<Expression> parse_ternary(Expression condition);
  Result<Expression> parse_apply_operators(Expression left);
  Result<Expression> parse_logical_chain(bool is_and);
  bool check_logical_operator(bool is_and) const;
  Result<Expression> attach_pending_comments(Expression e);
  Result<Expression> place_leading_comments(Expression e, std::vector<std::string> leading);
  Result<Expression> parse_comparison_operator(Expression left);
  Result<Expression> parse_comparison_operand(TokenType op);
  Result<Expression> parse_predicate_operand();
  Result<Expression> continue_relational(Expression left);
  Result<Expression> parse_is_distinct_operand();
  bool tight_predicate_follows() const;
  Result<Expression> parse_quantified_subquery(bool all, bool some);
  std::optional<Kind> check_multiplicative_operator() const;
  Result<Expression> parse_at_time_zone(Expression left);
  Result<std::optional<Expression>> try_parse_prefix_operator();
  Result<std::optional<Expression>> try_parse_abs_operator();
  Result<std::optional<Expression>> try_parse_typed_literal();
  Result<std::optional<Expression>> try_parse_shorthand_cast();

  // ---------------------------------------------------------------- operands.cpp
  Result<Expression> parse_primary_inner();
  Result<void> reject_unbuilt_prefix_word() const;
  Result<std::optional<Expression>> try_parse_simple_operand();
  Result<Expression> parse_string_operand();
  bool string_continues();
  Result<Expression> parse_quoted_literal();
  Result<Expression> parse_hex_number();
  const Token* glued_word(const Token& tok) const;
  Result<Expression> parse_number_literal(const Token& tok);
  Result<Expression> parse_keyword_typed_literal();
  Result<Expression> parse_timestamp_keyword(const Token& tok);
  Result<Expression> parse_timestamp_precision();
  void skip_time_zone_words();
  Expression type_or_cast(DataType type);
  Result<Expression> parse_word_operand();
  Result<Expression> parse_keyword_operand();
  Result<Expression> parse_marker();
  bool check_parameter_name(bool quoted_ok) const;
  Result<Expression> parse_colon_parameter();
  Result<Expression> parse_at_variable();
  Result<Expression> parse_system_variable();
  Result<Expression> parse_dollar_parameter();
  Result<Expression> parse_percent_parameter();

  // ---------------------------------------------------------------- function_calls.cpp
  Result<Expression> parse_star_modifiers(std::optional<Identifier> table, std::vector<std::string> comments);
  // The modifiers after a star already qualified.
  Result<Expression> parse_path_star(Star s);
  Result<Expression> parse_keyword_as_name();
  Result<Expression> parse_keyword_as_dotted_name();

  // ================================================================ expression parser, part B
  // Data types, casts, intervals, literals, postfix operators and the name-led and
  // parenthesised primaries.

  // ---------------------------------------------------------------- types.cpp
 public:
  // Reads one data type at the current token (CAST(x AS type), column types, struct fields).
  Result<DataType> parse_data_type();
  // The target type of x::type, read as a word looked up by its spelling.
  Result<DataType> parse_cast_type();
  // A type whose (upper-cased) word the caller has read: its parameters and suffixes.
  Result<DataType> parse_type_parameterised_call(std::string_view upper_name);
  // MAP<...>, ROW(...), STRUCT<...>/(...) or ARRAY<...> after a name already read; any other
  // name is a custom type.
  Result<DataType> parse_named_composite_type(std::string_view upper_name);
  // The > that closes a type's argument list; a >> is split and its second half stays.
  Result<Token> expect_closing_angle();
  Result<std::vector<StructField>> parse_struct_fields(bool parenthesised);
  Result<std::string> expect_string();
  Result<std::vector<Expression>> parse_optional_paren_list();

  enum class TypeWord : std::uint8_t;

 private:
  // A type read by its word, and whether the word ends it (no suffixes follow).
  struct TypeRead {
    DataType type;
    bool done = false;
  };
  struct SpatialArgs {
    std::optional<std::string> subtype;
    std::optional<std::uint32_t> srid;
  };
  enum class TimeZoneWords : std::uint8_t { None, With, Local };
  Result<DataType> parse_nested_data_type(bool cast_type);
  Result<TypeRead> parse_type_after_name(std::string name, std::string_view up);
  Result<DataType> finish_data_type(DataType type);
  Result<void> count_type_level(std::size_t& levels) const;
  Result<std::optional<std::uint32_t>> parse_type_length(bool empty_ok);
  Result<std::pair<std::optional<std::uint32_t>, std::optional<std::uint32_t>>> parse_precision_scale();
  Result<TypeRead> parse_scalar_type(TypeWord word, std::string_view up);
  Result<TypeRead> parse_character_type(bool national);
  Result<TypeRead> parse_varying_character_type(bool national);
  Result<TypeRead> parse_temporal_type(TypeWord word);
  Result<TypeRead> parse_interval_type_fields();
  Result<TypeRead> parse_composite_type(TypeWord word, const std::string& name);
  Result<TypeRead> parse_map_type(bool cast_type);
  Result<TypeRead> parse_object_type();
  Result<TypeRead> parse_value_list_type(bool is_enum);
  Result<TypeRead> parse_vector_type(bool cast_type);
  Result<TypeRead> parse_custom_type(std::string name);
  Result<StructField> parse_struct_field(bool parenthesised);
  bool check_struct_field_named(bool parenthesised);
  Result<DataType> parse_array_type_suffixes(DataType type);
  std::string collect_type_argument_text();
  Result<SpatialArgs> parse_spatial_type_args();
  TimeZoneWords parse_time_zone_words(bool local_allowed);

  // ---------------------------------------------------------------- casts.cpp
  Result<Expression> parse_cast_operand();
  Result<Expression> parse_cast();
  Result<Expression> parse_try_or_safe_cast(TokenType keyword);
  Result<Expression> parse_cast_to_type_expression(Expression operand);
  Result<std::optional<Expression>> parse_cast_format();
  Expression parse_implicit_argument_alias(Expression item);
  Expression parse_argument_alias(Expression item);
  Result<TypeRead> parse_cast_type_word(const std::string& name, const std::string& w);
  Result<TypeRead> parse_cast_type_default(const std::string& name, const std::string& w);
  Result<TypeRead> parse_cast_character_type();
  Result<TypeRead> parse_cast_varying_type(const std::string& w);

  // ---------------------------------------------------------------- literals.cpp
 public:
  // One plain value (a literal, TRUE, FALSE, NULL, a star, a name, a variable or parameter, a
  // keyword as a name) for option lists and specifications; nothing when none starts here.
  Result<std::optional<Expression>> parse_simple_value();
  std::optional<Expression> parse_string_literal();
  Result<std::optional<Expression>> parse_number_literal();
  // [-] number, as a signed 64-bit integer.
  Result<std::int64_t> parse_signed_number();
  std::optional<Expression> parse_identifier_operand();
  std::optional<Expression> parse_variable_or_parameter();
  Result<std::optional<Expression>> parse_simple_star();
  void skip_table_suffix_markers();
  std::optional<Expression> skip_type_suffix_words();
  // A bracket or brace literal where a simple value was expected; nothing when none opens.
  Result<std::optional<Expression>> parse_bracket_subscript();
  Result<std::optional<Expression>> try_parse_named_element();
  Result<std::optional<Expression>> parse_slice_tail(std::optional<Expression> start);

 private:
  Result<std::optional<Expression>> try_parse_introducer();
  Result<Expression> parse_binary_cast();
  Result<std::optional<Expression>> parse_odbc_escape();
  Result<Expression> parse_bracket_element();
  Result<Expression> parse_slice_from(std::optional<Expression> start);

  // ---------------------------------------------------------------- intervals.cpp
 public:
  // INTERVAL value [unit]; nothing, with the position unchanged, where INTERVAL is a name.
  Result<std::optional<Expression>> parse_interval(bool match_keyword);
  bool check_interval_unit_word() const;
  Expression typed_interval_literal(Expression operand, DataType to, bool double_colon);
  // A unit word (DAY, DAYS, ...) with whether it was the plural; nothing consumed otherwise.
  std::optional<std::pair<IntervalUnit, bool>> parse_interval_unit();

 private:
  Result<std::optional<IntervalUnitSpec>> parse_interval_unit_spec();
  Result<Expression> parse_interval_sum(Expression interval);

  // ---------------------------------------------------------------- postfix.cpp
  Result<Expression> parse_json_extractions(Expression operand);
  Result<Expression> parse_json_path_operator(Expression operand);
  Result<Expression> parse_collation(Expression operand);
  Result<Expression> parse_empty_brackets_cast(Expression operand);
  Result<Expression> parse_double_colon_casts(Expression operand);
  Result<Expression> parse_json_subcolumn_cast(Expression operand);
  Result<Expression> parse_member_access(Expression operand);
  Result<Expression> parse_qualified_star(Expression operand);
  Result<Expression> parse_star_transformers(Expression star);
  Result<void> parse_transformer_item(bool replace);
  Result<Expression> parse_bracket_suffix(Expression operand);
  Result<Expression> parse_map_brackets();
  Result<std::optional<Expression>> parse_slice_bound();
  Result<Expression> parse_json_arrow(Expression operand);
  Result<Expression> parse_json_path_segments();
  bool check_json_path_key() const;
  Result<void> parse_json_path_steps(Expression& operand, std::string& path);
  Result<Expression> parse_json_path_index(Expression operand, std::string path);

 public:
  // v:a.b[0] after an operand; the operand unchanged when no colon path follows.
  Result<Expression> parse_json_path(Expression operand);

 private:

  // ---------------------------------------------------------------- primaries.cpp
  Result<Expression> parse_call_chain();
  // Whether the dialect's engine reads the word `t` holds, written alone, as a call without
  // parentheses; `upper_word` is its text upper-cased. A quoted name never is one.
  bool reads_bare_call(const Token& t, std::string_view upper_word) const;
  // Whether the engine reads the word, written alone, as a column of its name where a FROM item
  // has one, and as the call only otherwise.
  bool reads_column_first(std::string_view word) const;
  Result<Expression> parse_dotted_column(Identifier first);
  Result<Expression> lambda_body(std::vector<Identifier> parameters);
  Result<Expression> parse_paren_operand(std::vector<std::string> paren_comments);
  Result<Expression> parse_as_alias(Expression e, AliasName how);
  bool check_parenthesised_statement() const;
  bool check_lambda_parameter_list() const;
  Result<Expression> parse_lambda_parameter_list();
  Result<Expression> parse_parenthesised_query();
  Result<Expression> parse_tuple_rest(Expression first, bool nested);
  Result<Expression> parse_single_parameter_lambda(Expression parameter);
  // -- typed lambda parameter lists, (x INT, y STRING) -> body (primaries.cpp)
  Result<std::optional<Expression>> try_parse_typed_lambda();
  Result<Expression> parse_set_operation_modifiers(Expression set, bool always_wrap);
  Result<Expression> parse_bitwise_call_chain(Identifier first);
  Result<Expression> parse_case_operand();
  Result<std::optional<Expression>> parse_lambda_keyword();
  Result<std::optional<Expression>> try_parse_or();
  std::string source_between(std::size_t from, std::size_t to, bool through_end) const;
  Result<Expression> parse_if_condition_statement();
  Result<std::optional<Expression>> parse_if_drop_guard();

 public:
  Result<Expression> parse_case();
  // After IF in operand position: the IF forms, or nothing (the caller reads IF otherwise).
  Result<std::optional<Expression>> parse_if_statement();
  // After NEXT: VALUE FOR name [OVER (ORDER BY ...)], or nothing with NEXT given back.
  Result<std::optional<Expression>> parse_next_value_for();

 private:
  // ================================================================ end of expression parser, part B

  // ================================================================ query parser
  // Queries, their clauses, table sources and what follows them: query.cpp, clauses.cpp,
  // tables.cpp and the files below, one block each.

  // A nested query or table source, counted against the nesting limit (query_rules.hpp).
  template <typename F>
  auto nested_query_step(F&& fn) -> decltype(fn());
  // ================================================================ function calls
  // The function-call parser: calls by family, their suffixes and windows, and the argument,
  // ordering and value lists the other rules share (calls.cpp, call_arguments.cpp, windows.cpp,
  // typed_functions.cpp, special_functions.cpp, string_functions.cpp, other_forms.cpp,
  // json_functions.cpp, aggregates.cpp).
 public:
  // One bound of a window frame with the PRECEDING or FOLLOWING word as written.
  struct FrameBound {
    WindowFrameBound bound;
    std::optional<std::string> side_text;
  };

  // calls.cpp: the entry (name and "(" consumed), FILTER, the generic call.
  Result<Expression> parse_function_call(std::string_view name, std::string_view upper_name, bool quoted);
  Result<Expression> parse_call_after_name(Identifier name);
  Result<Expression> parse_keyword_call();
  Result<std::optional<Expression>> parse_filter_clause();
  Result<Expression> parse_generic_call(std::string_view name, bool quoted);
  Expression parse_clickhouse_argument_alias(Expression e);
  Result<Expression> parse_parameterized_aggregate_suffix(Expression e);
  // call_arguments.cpp: expression, argument, ordering and value lists.
  Result<std::vector<Expression>> parse_named_expression_list();
  Result<std::vector<Expression>> parse_call_argument_list();
  Result<Expression> parse_call_argument();
  Result<OrderBy> parse_ordering_list(bool siblings);
  Result<std::vector<Expression>> parse_aliased_argument_list();
  Result<std::vector<Expression>> parse_value_row_items();
  Result<std::optional<Expression>> parse_call_with_odbc_escape();
  Result<std::optional<Expression>> parse_simple_call();
  Result<std::vector<Expression>> parse_argument_with_alias();
  Result<std::vector<Ordered>> parse_sort_expressions();
  // windows.cpp: what follows a call, OVER and window specifications.
  Result<Expression> parse_call_suffixes(Expression e);
  Result<Over> parse_over_clause();
  Result<std::optional<WindowFrame>> parse_window_frame();
  Result<Expression> parse_window_spec();
  Result<FrameBound> parse_window_frame_bound();

 private:
  // calls.cpp
  Result<std::optional<Expression>> parse_dispatch_kind_call(std::string_view name, std::string_view canonical);
  Result<void> parse_generic_inner_clauses(AggregateFunction& call, bool& null_treatment);
  Result<void> skip_call_settings();
  bool check_call_settings() const;
  std::optional<bool> match_null_treatment();
  // call_arguments.cpp
  Result<Expression> parse_named_list_item();
  Result<Expression> parse_named_list_alias(Expression item);
  Result<Expression> parse_table_or_model_argument();
  Result<Expression> parse_name_led_argument();
  Expression parse_argument_as_alias(Expression item);
  Expression annotate_literal_item(Expression item);
  Result<Expression> parse_key_expression();
  Result<Ordered> parse_ordering_key();
  Result<std::optional<Ordered>> parse_ordering_term();
  Result<void> parse_nulls_order(Ordered& o);
  Result<WithFill> parse_with_fill();
  Result<Expression> parse_interpolate_item();
  Result<std::optional<Expression>> parse_table_argument_path();
  Result<std::optional<Expression>> parse_optional_expression();
  // windows.cpp
  Result<std::optional<Expression>> parse_interval_qualifier(Expression& operand);
  Result<Expression> parse_interval_qualifier_unit();
  Result<std::optional<Keep>> parse_keep_clause();
  Result<std::vector<Ordered>> parse_window_order_items();
  Result<WithFill> parse_window_with_fill();
  Result<std::optional<WindowFrameExclude>> parse_frame_exclusion();
  // typed_functions.cpp: the special-syntax stage and the typed families.
  Result<std::optional<Expression>> parse_special_function(std::string_view name, std::string_view upper_name,
                                                           std::string_view canonical, bool quoted);
  Result<std::optional<Expression>> parse_family_call(std::string_view name, std::string_view upper_name,
                                                      std::string_view canonical);
  Result<std::optional<Expression>> parse_unary_function(std::string_view name, std::string_view upper_name,
                                                         std::string_view canonical);
  Result<std::optional<Expression>> parse_binary_function(std::string_view canonical);
  Result<Expression> parse_try_cast_function();
  Result<Expression> parse_if_function(std::string_view name, std::string_view upper_name);
  Result<Expression> parse_count_if(std::string_view name);
  Expression parse_count_if_alias(Expression e);
  Result<Expression> parse_window_function(std::string_view name, std::string_view upper_name);
  Result<Expression> parse_rank_like(std::string_view upper_name);
  Result<Expression> parse_value_window_function(std::string_view name, std::string_view upper_name);
  Result<Expression> parse_translate_using(std::string_view name);
  // special_functions.cpp: the named special forms, date and time forms, field and unit words.
  Result<std::optional<Expression>> parse_named_special_form(std::string_view name, std::string_view upper_name,
                                                             std::string_view canonical, bool quoted);
  Result<Expression> parse_named_list_call(std::string_view name);
  Result<Expression> parse_log_function();
  Result<Expression> parse_dateadd_function(std::string_view name);
  Result<Expression> parse_datediff_function(std::string_view name);
  Result<Expression> parse_date_part_function();
  Result<Expression> parse_extract_function(std::string_view name);
  Result<Expression> parse_last_day_function();
  Result<DateTimeField> parse_datetime_field();
  Result<Expression> parse_argument_expression();
  Result<Expression> parse_alias_argument();
  Error error_expected_position_expression() const;
  Result<std::optional<Expression>> parse_row_format_after_row();
  // string_functions.cpp
  Result<Expression> parse_trim_function();
  Result<Expression> parse_substring_function(std::string_view name);
  Result<Expression> parse_overlay_function(std::string_view name);
  Result<Expression> parse_position_function();
  Result<std::optional<Expression>> parse_position_arguments();
  Result<std::optional<Expression>> parse_position_operand();
  Result<Expression> parse_instr_function(bool occurrence);
  Result<Expression> parse_locate_function(std::string_view name);
  Result<Expression> parse_initcap_function();
  Result<Expression> parse_normalize_function();
  Result<Expression> parse_char_function(std::string_view name, bool chr);
  // other_forms.cpp: conversions, numeric, null-handling and collection forms, MATCH, XML,
  // TRANSFORM and FLATTEN.
  Result<Expression> parse_convert_function(std::string_view upper_name);
  Result<std::optional<Expression>> parse_convert_type_first(std::string_view call_name);
  Result<Expression> parse_to_number_function(std::string_view canonical);
  bool conversion_default_ahead() const;
  Result<Expression> parse_conversion_with_default(DataType to);
  Result<Expression> parse_rand_function();
  Result<Expression> parse_random_function();
  Result<Expression> parse_ceil_floor_function(std::string_view name, bool ceil);
  Result<Expression> parse_null_handling_function(std::string_view name, std::string_view canonical);
  Result<Expression> parse_range_n_function();
  Result<Expression> parse_array_intersect_function(std::string_view name);
  Result<Expression> parse_current_schemas_function();
  Result<Expression> parse_struct_function(std::string_view name);
  Result<Expression> parse_match_against();
  Result<Expression> parse_xml_function(std::string_view name, std::string_view canonical);
  Result<std::optional<Expression>> parse_xml_element_arguments();
  Result<Expression> parse_transform_function(std::string_view name, bool quoted);
  Result<std::vector<Expression>> parse_transform_arguments();
  Result<Expression> parse_transform_argument();
  // json_functions.cpp
  Result<Expression> parse_json_function(std::string_view name, std::string_view upper_name, std::string_view canonical);
  Result<Expression> parse_json_single_argument(std::string_view name, std::string_view canonical);
  Result<Expression> parse_json_query_function(std::string_view name, std::string_view upper_name);
  Result<bool> parse_json_query_clause(JsonExtractFunc& f);
  Result<Expression> parse_json_object_function();
  Result<void> parse_json_object_pairs(JsonObjectFunc& f);
  Result<Expression> parse_json_objectagg_function();
  Result<Expression> parse_json_array_function();
  Result<Expression> parse_json_arrayagg_function();
  Result<Expression> parse_json_table_function();
  Result<Expression> parse_lenient_operand();
  Expression parse_format_json_suffix(Expression value);
  std::optional<Expression> parse_json_null_phrase(bool absent_first);
  Result<std::optional<Expression>> parse_json_returning();
  // aggregates.cpp
  Result<Expression> parse_aggregate_function(std::string_view name, std::string_view upper_name,
                                              std::string_view canonical);
  Result<Expression> parse_simple_aggregate(std::string_view name, std::string_view upper_name, Kind kind);
  Result<void> parse_simple_aggregate_clauses(AggFunc& f);
  Result<Expression> parse_count_function(std::string_view name);
  Result<Expression> parse_string_agg(bool group_concat);
  Result<Expression> parse_listagg_function();
  Result<Expression> parse_list_aggregate(std::string_view name);
  Result<Expression> parse_map_aggregate(std::string_view name);
  Result<Expression> parse_array_aggregate(std::string_view name);
  Result<std::vector<Expression>> parse_optional_call_arguments();

  // ---------------------------------------------------------------- query.cpp
  Result<SelectHead> parse_select_head();
  bool check_top() const;
  Result<Top> parse_top_clause();
  Result<void> parse_distinct_clause(SelectHead& head);
  std::vector<std::string> parse_operation_modifiers();
  std::optional<std::string> parse_select_kind();
  Result<std::optional<std::vector<Expression>>> try_parse_select_exclude(std::vector<Expression>& items);
  bool check_bulk_collect_into(std::size_t n) const;
  Result<std::optional<SelectInto>> parse_into_clause();
  bool check_projection_list_end() const;
  bool check_projection_list_continues() const;
  Result<Expression> parse_star_item();
  Result<Expression> parse_star_operator(Expression star);
  Result<Expression> parse_expression_item();
  Result<std::optional<Expression>> try_parse_prefix_alias(Expression& e, const std::vector<std::string>& trailing);
  Result<Expression> parse_item_as_alias(Expression e, std::vector<std::string> trailing,
                                         const std::vector<std::string>& leading);
  bool check_implicit_item_alias() const;
  Result<Expression> annotate_item(Expression e, std::vector<std::string> trailing, std::vector<std::string> leading);
  Result<Expression> parse_apply_chain(Expression e);
  Result<Expression> parse_set_operand();
  Result<Expression> parse_parenthesised_set_operand();
  Result<std::optional<SetOperator>> try_parse_set_operator();
  Result<void> parse_set_operator_modifiers(SetOperator& op);
  Result<Expression> parse_set_operation_tail(Expression set);

  // ---------------------------------------------------------------- clauses.cpp
  Result<std::optional<From>> parse_from_clause();
  Result<void> parse_join_pivots(std::vector<Join>& joins);
  Result<std::vector<LateralView>> parse_lateral_views();
  Result<std::vector<Identifier>> parse_lateral_view_columns();
  Result<std::optional<Expression>> parse_prewhere_clause();
  Result<std::optional<Where>> parse_where_clause();
  Result<std::optional<Connect>> parse_connect_by_clause();
  Result<Expression> parse_connect_by_condition();
  Result<Expression> parse_connect_by_chain(bool is_and);
  Result<Expression> parse_connect_by_comparison();
  Result<Expression> parse_connect_by_operand();
  Result<std::optional<GroupBy>> parse_group_by_clause();
  std::optional<GroupBy> parse_with_totals_clause();
  Result<std::optional<Having>> parse_having_clause();
  Result<std::optional<Qualify>> parse_qualify_clause();
  Result<std::optional<DistributeBy>> parse_distribute_by_clause();
  Result<std::optional<ClusterBy>> parse_cluster_by_clause();
  Result<std::optional<SortBy>> parse_sort_by_clause();
  Result<std::optional<OrderBy>> parse_order_by_clause();
  Result<OrderBy> parse_ordered_expression(bool siblings);
  Result<std::optional<OrderBy>> parse_query_ordering(bool siblings);
  Result<std::vector<Expression>> parse_expression_list();
  Result<void> parse_limit_clause(Select& s);
  Result<std::pair<Expression, bool>> parse_limit_value();
  bool check_percent_keyword() const;
  Result<void> parse_offset_clause(Select& s);
  Result<void> parse_limit_by_clause(Select& s);
  Result<std::optional<Fetch>> parse_fetch_clause();
  std::optional<std::string> parse_option_clause();
  Result<void> parse_settings_and_format_clauses(Select& s);

  // ---------------------------------------------------------------- with.cpp
  Result<CteItem> parse_cte();
  Result<std::optional<Cte>> try_parse_expression_cte();
  Result<CteItem> parse_lambda_cte(Identifier name);
  bool match_cte_separator(bool standard);
  Result<std::vector<Identifier>> parse_name_list();
  Result<std::optional<Expression>> parse_cte_search_clause();
  Result<Expression> attach_with(Expression stmt, With w);

  // ---------------------------------------------------------------- grouping.cpp
  Result<GroupBy> parse_group_by_body();
  void parse_with_totals_suffix(GroupBy& g);
  Expression take_grouping_marker();
  bool check_grouping_sets() const;
  Result<Expression> parse_grouping_element(bool in_group_by);
  Result<std::vector<Expression>> parse_grouping_set_list();
  Result<std::vector<Expression>> parse_key_list();

  // ---------------------------------------------------------------- ordering.cpp
  Result<std::optional<std::vector<NamedWindow>>> parse_window_clause();
  Result<Over> parse_named_window_spec();
  Result<std::optional<WindowFrame>> parse_named_window_frame();
  Result<void> parse_frame_bound(WindowFrameBound& bound);

  // ---------------------------------------------------------------- query_tail.cpp
  Result<void> parse_for_clause(Select& s);
  Result<void> parse_lock_tail(Lock& lock);
  Result<std::vector<Expression>> parse_for_options(bool xml);
  Result<std::vector<Ordered>> parse_ordering_terms();

  // ---------------------------------------------------------------- sampling.cpp
  Result<std::optional<Sample>> parse_select_sample();
  bool parse_sample_method(Sample& smp);
  Result<Sample> parse_bucket_sample(Sample smp, bool paren);
  Result<bool> parse_sample_options(Sample& smp);
  Result<void> parse_sample_seed(Sample& smp);
  Result<std::optional<Sample>> parse_sample_clause();

  // ---------------------------------------------------------------- tables.cpp
  Result<Expression> parse_table_factor();
  bool check_named_table_factor() const;
  Expression take_table_word(bool quoted);
  Result<Expression> parse_named_table();
  Result<Expression> parse_dotted_table_function(std::string name);
  Result<Expression> parse_prefix_aliased_factor();
  void take_glued_star(Identifier& part);
  Result<Identifier> parse_table_name_part();
  Identifier take_digit_led_table_part();
  bool check_dashed_name_part() const;
  Identifier take_dashed_name(std::string name);
  Result<void> parse_identifier_function(TableRef& r);
  Result<void> parse_table_path(TableRef& r);
  Result<Expression> parse_table_factor_suffixes(Expression table, bool only);
  Result<Expression> parse_suffixes_before_alias(Expression table);
  Result<Expression> parse_suffixes_after_alias(Expression node, bool only);
  Result<void> parse_unnest_offset_after_alias(Expression& node);
  Result<Expression> parse_table_sample_suffix(Expression node, bool after_alias);
  Result<void> parse_subquery_column_list(Expression& node);
  Result<void> parse_pivot_alias(Expression& node);
  Result<void> parse_table_hints(Expression& table);
  bool check_unpivot_clause() const;
  Result<void> parse_partition_selection(Expression& table);
  Result<bool> parse_indexed_by(Expression& table);
  Result<Expression> parse_at_index(Expression node);
  Result<Expression> parse_table_alias(Expression table);
  bool check_implicit_table_alias() const;
  bool check_clause_word_after_table() const;
  Result<Expression> parse_explicit_table_alias(Expression table);
  Result<Expression> parse_implicit_table_alias(Expression table);
  Result<std::vector<Identifier>> parse_alias_columns(bool after_as);
  Result<Expression> attach_table_alias(Expression table, Identifier name, bool explicit_as,
                                        std::vector<Identifier> columns, bool after_as);
  bool is_join_start() const;
  Result<std::optional<JoinPrefix>> try_parse_join_prefix();
  std::optional<JoinPrefix> parse_join_words();
  std::optional<JoinPrefix> parse_side_join_prefix(TokenType side);
  JoinPrefix parse_sided_join_prefix(std::span<const std::pair<TokenType, JoinKind>> sides, JoinKind plain);
  std::optional<std::string> parse_join_hint();
  Result<Join> parse_join_rest(JoinPrefix prefix, std::size_t start);
  Result<Expression> parse_array_join_items();
  Result<bool> parse_join_condition(Join& j, bool deferred);
  Result<void> parse_deferred_join_conditions(std::vector<Join>& joins, std::size_t group_start);
  Result<std::vector<Identifier>> parse_using_columns();

  // ---------------------------------------------------------------- table_factors.cpp
  Result<Expression> parse_parenthesised_factor();
  Result<Expression> parse_parenthesised_query_factor();
  Result<Expression> parse_parenthesised_values();
  Result<Expression> parse_nested_join();
  Result<Expression> parse_doubly_parenthesised_factor();
  Result<Expression> parse_modifiers_inside_parentheses(Expression body);
  Result<Expression> parse_values_table();
  Result<Expression> parse_lateral_factor();
  Result<std::optional<OrdinalityMarker>> parse_ordinality_marker();
  Result<std::optional<Identifier>> parse_offset_alias();
  Result<Expression> parse_table_function(Identifier name);
  Result<Expression> parse_unnest_factor(std::vector<Expression> args);
  Result<Expression> make_unnest(std::vector<Expression> args);
  Result<std::vector<Expression>> parse_table_function_arguments();
  Result<Expression> parse_rows_from();
  Result<Expression> parse_table_alias_with_columns();
  Result<std::vector<Expression>> parse_typed_alias_columns();
  Result<Expression> parse_unpivot_source();
  Result<Expression> parse_stage_reference();
  std::string take_stage_name_parts();
  std::optional<std::string> take_stage_path();
  Result<void> parse_stage_options(StageReference& s);
  Expression take_quoted_stage_reference();
  Result<Expression> parse_dollar_brace_parameter();
  Result<Expression> parse_brace_parameter();

  // ---------------------------------------------------------------- table_hints.cpp
  Result<std::optional<Expression>> parse_index_hints();
  Result<std::vector<Expression>> parse_index_hint_names();

  // ---------------------------------------------------------------- table_function_bodies.cpp
  Result<Expression> parse_xmltable_factor();
  Result<Expression> parse_openjson_body();
  Result<Expression> parse_json_table_factor();
  Result<Expression> parse_semantic_view_body();
  bool check_semantic_view_word(std::string_view word) const;
  Result<std::vector<Expression>> parse_semantic_view_items();
  Result<Expression> parse_semantic_view_item();

  // ---------------------------------------------------------------- time_travel.cpp
  Result<std::optional<HistoricalData>> parse_historical_data();
  Result<std::optional<Changes>> parse_changes_clause();
  bool check_system_time() const;
  void skip_system_time_words();
  Result<std::string> parse_system_time();
  std::optional<std::string> parse_system_time_after_alias();
  std::string take_token_run(const parser::TokenSet& stops);
  Result<std::optional<Version>> parse_version_clause(bool after_for);
  bool check_version_clause() const;
  Result<void> parse_time_travel(Expression& table);

  // ---------------------------------------------------------------- pivot.cpp
  Result<Expression> parse_pivot(Expression source);
  Result<Expression> parse_pivot_field();
  Result<std::vector<Expression>> parse_pivot_in_values(bool unpivot);
  std::optional<Expression> try_parse_unpivot_column_group();
  Result<Expression> parse_unpivot(Expression source);
  std::optional<Identifier> try_take_identifier();

  // ---------------------------------------------------------------- match_recognize.cpp
  Result<Expression> parse_match_recognize(Expression table);
  Result<std::vector<MatchRecognizeMeasure>> parse_match_measures();
  bool check_match_word(std::string_view word) const;
  Result<void> expect_match_word(std::string_view word, ParserMessage missing);
  Result<void> expect_match_token(TokenType type, ParserMessage missing);
  Result<std::optional<MatchRecognizeRows>> parse_rows_per_match();
  Result<std::optional<MatchRecognizeAfter>> parse_after_match_skip();
  Result<std::string> parse_match_pattern();
  // ================================================================ end of query parser


  // ================================================================ statements
  // Data-changing, session, transaction and procedural statements: statements.cpp (dispatch,
  // statements kept as text, DROP), dml.cpp, merge.cpp, copy.cpp, show.cpp, session.cpp,
  // grants.cpp, procedural.cpp, analyze.cpp, pivot_statement.cpp, and statement_support.cpp
  // (the small forms of other areas' rules that the statements read).
 public:
  // Entries of the CREATE dispatch, each at the object word: TAG, STAGE, STREAM and FILE FORMAT
  // are kept as Raw text, TASK becomes a CreateTask.
  Result<Expression> parse_create_tag(bool or_replace, std::size_t statement_start);
  Result<Expression> parse_create_stage(bool or_replace, bool temporary, std::size_t statement_start);
  Result<Expression> parse_create_stream(std::size_t statement_start);
  Result<Expression> parse_create_file_format(bool or_replace, bool temporary, std::size_t statement_start);
  std::string create_head_as_read(std::size_t statement_start, std::string spelled);
  Result<Expression> parse_create_task(bool or_replace);
  // The OUTPUT clause of INSERT, UPDATE, DELETE and MERGE, after OUTPUT.
  Result<OutputClause> parse_output_clause();
  // A piece of a statement kept as text: its text and the kind of token it came from.
  struct TextPiece {
    std::string text;
    TokenType type;
    // The source had blanks before the token; keeps them around / : :: and %, where dropping them
    // would join a path to the word after it.
    bool spaced = false;
  };


 private:
  // statements.cpp
  Result<Expression> dispatch_by_word();
  bool check_pipeline_statement() const;
  Result<Expression> parse_expression_statement();
  Result<Expression> parse_undrop();
  Result<Expression> parse_nested_statement();
  Expression parse_command();
  Expression parse_rest_as_command();
  Expression parse_statement_as_command();
  Expression parse_using_statement();
  Expression parse_deallocate();
  bool is_snowflake_declare_block() const;
  std::optional<std::size_t> block_end(std::size_t begin) const;
  Result<std::size_t> read_block();
  Result<std::string> read_block_text();
  Result<std::vector<Expression>> parse_block_statements();
  bool block_has_compound_statement(std::size_t begin) const;
  Expression parse_snowflake_declare_block();
  Expression parse_call_statement();
  Expression parse_remove_command();
  Expression parse_get_command();
  Expression parse_unload();
  Expression command_from_pieces(std::vector<TextPiece> pieces);
  TextPiece token_piece(std::string text);
  std::string written_token(std::size_t i, bool backticks);
  // The token at the position as written_token gives it, and the position past it.
  std::string take_written_token();
  // The tokenizer settings of this parser's dialect (the default ones without a dialect).
  const TokenizerConfig& own_tokenizer_config() const;
  // A string's value in the quotes and escapes of this dialect's reader.
  std::string string_text_as_read(std::string_view value) const;
  Result<std::string> take_describe_value();
  std::string quoted_type_name_text(std::string_view name) const;
  Result<std::string> qualified_type_name(std::string name);
  std::size_t source_byte(std::uint64_t ch);
  std::string source_slice(std::size_t first, std::size_t last);
  std::string_view source_gap_before(std::size_t i);
  std::string token_source(std::size_t i);
  std::string join_tokens(std::size_t from, std::size_t to);
  std::string spaced_tokens(std::size_t from, std::size_t to);
  Result<Expression> parse_drop();
  Result<Expression> parse_drop_object(std::vector<std::string> leading_comments);
  Result<Expression> parse_drop_namespace();
  Result<Expression> parse_drop_domain();
  Expression parse_drop_command();

  // dml.cpp
  Result<Expression> parse_insert();
  Result<void> parse_insert_head(Insert& ins);
  Result<std::string> parse_conflict_word(std::string_view statement);
  Result<Expression> parse_insert_directory(Insert ins, bool local);
  Result<RowFormat> parse_row_format_delimited();
  Result<void> parse_insert_target(Insert& ins);
  Result<void> parse_insert_partition(Insert& ins);
  Result<void> parse_insert_columns(Insert& ins);
  Result<std::optional<Expression>> parse_insert_source(Insert& ins);
  Result<std::optional<Expression>> parse_insert_values(Insert& ins);
  Result<void> parse_insert_tail(Insert& ins);
  Result<std::vector<Expression>> parse_set_assignments();
  Result<std::vector<Expression>> parse_set_row_values(std::size_t width);
  Result<void> parse_insert_set_row(Insert& ins);
  Result<std::optional<Expression>> parse_dml_top(std::string_view statement);
  Result<Expression> parse_on_conflict();
  Result<Expression> parse_one_on_conflict();
  Result<Expression> parse_multitable_insert(std::vector<std::string> leading_comments, bool overwrite);
  Result<Expression> parse_update();
  Result<TableRef> parse_update_table();
  Result<void> parse_update_joins(Update& u);
  Result<void> parse_update_assignments(Update& u);
  Result<Expression> parse_assigned_value();
  Result<Expression> parse_delete();
  Result<void> parse_delete_targets(Delete& d);
  Result<void> parse_delete_using(Delete& d);
  Result<TableRef> parse_delete_derived_source();
  Result<void> parse_delete_tail(Delete& d);
  Result<Expression> parse_replace();
  Result<Expression> parse_replace_into(std::vector<std::string> leading_comments);
  Result<Expression> parse_truncate();
  Result<std::optional<Expression>> parse_with_table_hints();
  Expression parse_truncate_all_tables();

  // merge.cpp
  Result<Expression> parse_merge();
  Result<Expression> parse_merge_target();
  Result<Expression> parse_merge_source();
  Result<std::optional<Expression>> parse_returning();
  Result<std::optional<Expression>> parse_merge_whens();
  Result<Expression> parse_merge_when();
  Result<Expression> parse_merge_insert_action();
  Result<Expression> parse_merge_update_action();
  Result<std::optional<Expression>> parse_merge_column(bool in_insert);
  Result<std::optional<Expression>> parse_merge_insert_values();

  // copy.cpp
  Result<Expression> parse_copy();
  Result<Expression> parse_copy_target();
  Result<void> parse_copy_operands(CopyStmt& c);
  Result<void> parse_copy_parameters(CopyStmt& c);
  Result<Expression> parse_file_location();
  Result<CopyParameter> parse_copy_parameter();
  Result<void> parse_copy_option_group(CopyParameter& p);
  Result<void> parse_copy_named_group(CopyParameter& p);
  Result<std::vector<Expression>> parse_copy_primary_list();
  Result<Expression> parse_copy_parameter_value();
  bool check_copy_keyword() const;
  bool check_at_word() const;
  Result<Expression> parse_put();
  std::string parse_stage_name_parts(std::string text, bool quote_quoted);
  Expression raw_with_tail(std::string head);
  Result<Expression> parse_export_data();
  Result<Expression> parse_load_data();

  // show.cpp
  Result<Expression> parse_show();
  Result<void> parse_show_words(Show& s, std::vector<std::string>& words);
  Result<bool> parse_show_special_before(Show& s, std::vector<std::string>& words);
  Result<bool> parse_show_special_after(Show& s, std::vector<std::string>& words);
  Result<void> parse_show_tail(Show& s);
  Result<void> parse_show_scope(Show& s);
  void split_show_from(Show& s);
  bool check_show_name_token() const;
  Result<Expression> parse_describe();
  void parse_describe_style(Describe& d);
  void parse_describe_kind(Describe& d);
  Result<Expression> parse_describe_target();
  Result<void> parse_describe_tail(Describe& d, bool had_settings);

  // session.cpp
  Result<Expression> parse_use();
  Result<Expression> parse_set();
  Result<Expression> parse_query_band();
  Result<std::optional<Expression>> parse_set_leading_form();
  Result<Expression> parse_set_items(bool variable);
  Result<Expression> parse_set_name();
  Result<void> parse_set_value(SetItem& item);
  Expression parse_set_transaction_value();
  Result<Expression> parse_start_transaction();
  Result<Expression> parse_commit();
  Result<Expression> parse_end();
  Result<Expression> parse_rollback();
  std::optional<Expression> parse_chain();
  Result<Expression> parse_lock();
  Result<std::optional<Expression>> parse_locking_property();
  Result<Expression> parse_kill();
  Result<Expression> parse_install(bool force);
  Result<Expression> parse_force();
  Result<Expression> parse_cache_table();
  Result<Expression> parse_uncache();
  Result<Expression> parse_refresh();
  Result<Expression> parse_pragma();
  Result<Expression> parse_pragma_value();
  Result<Expression> parse_comment_on();
  Result<Expression> parse_attach_detach(bool attach);
  Result<Expression> parse_summarize();

  // grants.cpp
  Result<Expression> parse_grant();
  Result<Expression> parse_revoke();
  bool check_raw_grant(TokenType target, bool replace_test) const;
  Result<std::vector<Privilege>> parse_privilege_list();
  std::optional<std::string> parse_securable_kind();
  Result<Identifier> parse_securable_name();
  Result<std::vector<std::string>> parse_function_param_names();
  Result<std::vector<GrantPrincipal>> parse_principal_list();

  // procedural.cpp
  Result<Expression> parse_begin_block();
  Expression parse_begin_transaction();
  Result<Expression> parse_try_catch_block(std::string word);
  Result<std::optional<Expression>> parse_declare();
  Result<std::optional<Expression>> parse_shared_type_declare(bool replace);
  Result<std::optional<Expression>> parse_declare_item();
  Result<Expression> parse_execute();

  // analyze.cpp
  Result<Expression> parse_analyze();
  Result<void> parse_analyze_target(Analyze& a);
  Result<bool> parse_analyze_subclause(Analyze& a);
  Result<void> parse_analyze_with(Analyze& a);
  Result<void> parse_analyze_properties(Analyze& a);
  Result<std::optional<Expression>> parse_partition();
  Result<std::optional<Expression>> parse_into_target();
  Result<std::optional<Expression>> parse_analyze_statistics();
  Result<std::optional<Expression>> parse_analyze_histogram();
  Result<std::optional<Expression>> parse_analyze_delete();
  Result<std::optional<Expression>> parse_analyze_list_chained_rows();
  Result<std::optional<Expression>> parse_analyze_validate();
  Result<std::optional<Expression>> parse_analyze_columns();

  // pivot_statement.cpp
  Result<Expression> parse_pivot_statement(bool unpivot);
  Result<Expression> parse_pivot_source();
  Result<void> parse_pivot_on(Pivot& p);
  Result<void> parse_pivot_using(Pivot& p);
  Result<std::optional<Expression>> parse_unpivot_into();
  Result<std::optional<Expression>> parse_unpivot_value();

  // statement_support.cpp: names, values and lists only the statements read.
  Result<std::vector<Expression>> parse_values_row();
  Result<std::vector<Expression>> parse_named_expression_list(std::size_t capacity);
  Result<Expression> parse_assignment_list();
  Result<Identifier> parse_dotted_identifier();

  // Byte offsets of the characters of sql_ (the token spans count characters), built on first use.
  quorlane::base::CharOffsets char_offsets_;
  bool char_offsets_built_ = false;

  // ---------------------------------------------------------------- predicates, operands and core helpers
  // predicates.cpp
  Result<std::optional<Expression>> try_parse_predicate(Expression& left, bool global);
  Result<std::optional<Expression>> parse_negated_predicate(Expression& left, bool global);
  Result<Expression> parse_like_predicate(Expression left, bool negated);
  bool at_backticked_ilike() const;
  Result<Expression> parse_regex_predicate(Expression left);
  Result<Expression> parse_binary_predicate(Expression left);
  Result<Expression> parse_similar_to_predicate(Expression left, bool negated);
  Result<Expression> parse_sounds_like_predicate(Expression left, bool negated);
  Result<std::optional<Expression>> parse_is_predicate(Expression& left);
  Expression parse_is_json_rest(Expression left, bool negated);
  Result<Expression> parse_in_predicate(Expression left, bool negated, bool global);
  Result<Expression> parse_between_predicate(Expression left, bool negated);
  Result<Expression> parse_symbol_predicate(Expression left);
  Result<Expression> parse_member_of_predicate(Expression left);
  Result<Expression> parse_operator_predicate(Expression left);
  Result<std::optional<Expression>> parse_overlaps_predicate(Expression& left);
  Result<Expression> parse_loop_like(Expression left, bool negated);
  Result<Expression> parse_loop_in(Expression left, bool negated);
  Result<Expression> parse_loop_is(Expression left);
  Result<Expression> parse_loop_between(Expression left, bool negated);
  // operands.cpp
  Result<std::optional<Expression>> try_parse_prefix_word_operand();
  Result<Expression> parse_exists();
  Result<Expression> parse_star_operand();
  Result<std::vector<Expression>> parse_keyword_call_arguments();
  Result<Expression> parse_row_constructor();
  Result<Expression> parse_keyword_function(bool with_suffixes);
  Result<Expression> parse_current_value_function();
  Result<std::optional<Expression>> try_parse_keyword_column();
  // collections.cpp
  Result<Expression> parse_array_literal();
  Result<Expression> parse_comprehension_rest(Expression element);
  Result<Expression> parse_brace_operand();
  Result<Expression> parse_map_literal();
  Result<Expression> parse_typed_constructor(const std::string& upper_name);
  Result<void> parse_map_entries(std::vector<Expression>& keys, std::vector<Expression>& values, bool operand_keys);
  // names.cpp
  Result<std::optional<std::string>> try_parse_query_parameter_name();
  Result<std::string> parse_list_name_part();
  Result<std::string> parse_star_except_part(bool string_ok);
  Result<std::vector<Identifier>> parse_star_except_list();
  Result<std::vector<Alias>> parse_star_replace_list();
  Result<std::vector<std::pair<Identifier, Identifier>>> parse_star_rename_list();
  Result<void> parse_field_accessors(std::optional<Expression>& operand);
  // A recursive step that does not pass through an operand: counted against the nesting limit and
  // run on a fresh stack segment when the current one runs low (defined in internal.hpp).
  template <typename F>
  auto nested(F&& fn) -> decltype(fn());
  // core_helpers.cpp
  std::optional<Expression> read_string_literal();
  Result<std::optional<Expression>> read_simple_value();

 public:
  // The rules of this area that rules of other areas call.
  Result<std::optional<Expression>> parse_connect_by_root();
  Result<Expression> continue_arithmetic_chain(Expression left);
  Result<std::optional<Expression>> parse_in_between_is();
  Result<std::optional<Expression>> parse_like_escape();
  Result<Expression> parse_for_in();
  std::optional<Expression> parse_optional_or();
  Result<std::optional<Expression>> try_parse_identifier();
  std::optional<Identifier> try_parse_plain_identifier();
  std::optional<Identifier> try_parse_string_as_identifier();
  std::vector<HintExpression> parse_hint_token();
  std::optional<Expression> parse_parameter_token();
  std::optional<Expression> parse_path_part();
  std::optional<Expression> parse_dotted_path();
  Result<std::vector<Expression>> parse_optional_paren_expressions();
  Result<std::optional<Expression>> parse_assignment();
  Result<std::optional<Expression>> parse_clickhouse_query_parameter();
  Result<std::vector<Identifier>> parse_identifier_list();
  Result<std::vector<Identifier>> parse_using_column_list();
  Result<std::optional<OnCluster>> parse_on_cluster();
  Result<std::optional<Expression>> parse_postfix_accessors(std::optional<Expression> operand);
  std::optional<JoinPrefix> parse_clickhouse_join_prefix();
  Result<Expression> parse_values();
  Result<void> parse_value_rows(Values& v, bool keep_final_comma);
  Result<std::vector<Expression>> parse_row_items();
  Result<std::vector<Identifier>> parse_dotted_name();
  Result<Expression> parse_row_format();
  Result<std::optional<SerdeProperties>> parse_serde_properties(bool with_read);
  Result<std::optional<Expression>> parse_xmltable();
  Result<std::optional<Expression>> parse_xml_namespaces();
  Result<std::optional<Expression>> parse_trailing_alias(std::optional<Expression> e);
  Result<std::optional<Expression>> parse_json_table_columns();
  Result<std::optional<Expression>> parse_json_column_def();
  Result<std::optional<Expression>> parse_column_spec_list(std::optional<Expression> name);
  Result<std::optional<Expression>> parse_simple_value_as_column();
  std::optional<Expression> or_try_primary_or_variable(std::optional<Expression> value);

  // ================================================================ table DDL
  // The CREATE dispatch and CREATE TABLE with its columns, constraints and table options:
  // create.cpp, create_table.cpp, columns.cpp, constraints.cpp, table_options.cpp,
  // table_layout.cpp, clickhouse_table_options.cpp. Column definitions, constraint bodies, modifiers and key parts are shared
  // with ALTER TABLE.
 public:
  // The columns and the table constraints of an element list, each in written order.
  struct TableElements {
    std::vector<ColumnDef> columns;
    std::vector<TableConstraint> constraints;
  };
  // At CREATE: the prefixes, then the object parser chosen by the object keyword.
  Result<Expression> parse_create();
  // After CREATE and the words before TABLE (kind: MATERIALIZED, DYNAMIC, ..., DICTIONARY).
  Result<Expression> parse_create_table(bool or_replace, bool temporary, std::vector<std::string> leading_comments,
                                        std::optional<std::string> kind);
  Result<ColumnDef> parse_column_definition();
  // Keeps the text of the column type read from token `from` on, where the dialect asks for it.
  void keep_declared_type(ColumnDef& c, std::size_t from);
  std::optional<DataType> parse_type_name_words();
  // The elements of a generic column-spec list: a column spec, or a constraint as an expression.
  Result<std::optional<Expression>> parse_named_constraint();
  Result<std::optional<Expression>> parse_column_spec();
  // After REFERENCES; and one action after ON DELETE or ON UPDATE.
  Result<ForeignKeyRef> parse_foreign_key_ref();
  Result<ReferentialAction> parse_referential_action();
  // After the opening parenthesis; the closing one is the caller's.
  Result<TableElements> parse_table_elements();
  // At the constraint's first keyword, after an optional CONSTRAINT name.
  Result<TableConstraint> parse_table_constraint_body(std::optional<Identifier> name);
  // Never fails: a word it does not know ends it.
  ConstraintModifiers parse_constraint_modifiers();
  // After the opening parenthesis of a key: a(10) DESC, b, ...
  Result<std::vector<Identifier>> parse_key_part_list();
  // At the parenthesis after TAG.
  Result<std::vector<Expression>> parse_tag_list();
  // At the parenthesis: ( key = value, ... ) kept as texts.
  // option_lists: a table's own parameters may hold option lists (FILE_FORMAT = (...)).
  Result<std::vector<std::pair<std::string, std::string>>> parse_with_properties(bool option_lists = false);
  bool is_array_value() const;
  // A word of an option list kept as text (a quoted one in its quotes); the first takes a name.
  Result<std::string> parse_option_word();
  std::string take_option_word();
  Result<std::optional<Expression>> parse_options_property();
  Result<std::vector<Expression>> parse_hive_table_layout();
  std::string expression_to_text(const Expression& e) const;

 private:
  // What the head of CREATE TABLE fixed for the forms after it.
  struct TableForm {
    bool known_kind = false;  // a kind word that lets options stand without a column list
    bool dynamic = false;
    bool external = false;
    bool has_columns = false;
  };
  struct TableElement {
    std::optional<ColumnDef> column;
    std::optional<TableConstraint> constraint;
  };
  struct StoredClause {
    std::optional<Expression> node;
    bool done = false;  // STORED AS before a token that names no format ends the layout
  };
  // create.cpp
  bool check_create_flow_as_text() const;
  Result<Expression> parse_create_object(std::vector<std::string> leading_comments, bool or_replace, bool or_alter,
                                         bool temporary, bool materialized, std::optional<std::string> table_kind,
                                         std::size_t statement_start);
  Result<Expression> parse_create_by_word(bool or_replace, bool temporary, bool materialized,
                                          std::size_t statement_start);
  // create_table.cpp
  std::vector<std::string> parse_post_name_options();
  Result<Expression> parse_create_table_forms(CreateTable t, TableForm form);
  Result<Expression> parse_create_table_body(CreateTable t, TableForm form);
  Result<bool> parse_early_tag_or_layout(CreateTable& t);
  Result<std::vector<Expression>> parse_table_attributes_before_columns();
  bool parse_style_attribute(std::vector<Expression>& out);
  Result<Expression> parse_create_table_as(CreateTable t);
  Result<Expression> parse_external_table(CreateTable t);
  void parse_teradata_index_options(CreateTable& t);
  Result<Expression> parse_key_value_table(CreateTable t);
  Result<std::optional<Expression>> parse_clone_point_in_time();
  Result<Expression> parse_partition_of(CreateTable t);
  Result<Expression> parse_partition_of_bound();
  Result<Expression> parse_range_bound_value();
  Result<Expression> parse_table_query();
  // columns.cpp
  bool check_name_like() const;
  bool check_name_word(std::string_view word) const;
  Result<bool> parse_column_option(ColumnDef& c);
  void parse_column_unique(ColumnDef& c);
  Result<bool> parse_column_check(ColumnDef& c);
  Result<void> parse_named_column_constraint(ColumnDef& c);
  Result<Identifier> parse_collation_name();
  std::optional<MatchType> parse_match_word();
  Result<void> parse_generated_column(ColumnDef& c);
  Result<void> parse_identity_options(GeneratedAsIdentity& g);
  Result<void> parse_auto_increment(ColumnDef& c);
  Result<void> parse_computed_column_body(ColumnDef& c);
  Result<bool> parse_column_attribute(ColumnDef& c);
  Result<bool> parse_character_attribute(ColumnDef& c);
  Result<bool> parse_column_tail_option(ColumnDef& c, bool with_tag);
  void skip_parenthesised_body();
  Result<void> parse_ephemeral(ColumnDef& c);
  std::optional<DataType> try_parse_column_type();
  Result<std::optional<Expression>> parse_column_constraint_node();
  void add_column_spec_constraint(ColumnDef& c, Expression node);
  // constraints.cpp
  Result<TableElement> parse_table_element();
  Result<TableConstraint> parse_like_element();
  Result<TableConstraint> parse_period_element();
  std::optional<std::string> parse_index_method();
  Result<TableConstraint> parse_index_element();
  Result<TableConstraint> parse_expression_index_element();
  Result<std::optional<Expression>> parse_index_type();
  Result<TableConstraint> parse_projection_element();
  Result<void> skip_projection_settings();
  std::optional<std::string> parse_clustering_word();
  Result<TableConstraint> parse_primary_key_constraint(std::optional<Identifier> name);
  Result<std::vector<Identifier>> parse_parenthesised_names();
  Result<TableConstraint> parse_unique_table_constraint(std::optional<Identifier> name);
  Result<TableConstraint> parse_foreign_key_constraint(std::optional<Identifier> name);
  Result<Expression> parse_parenthesised_condition();
  Result<TableConstraint> parse_check_constraint(std::optional<Identifier> name);
  Result<TableConstraint> parse_assume_constraint(std::optional<Identifier> name);
  std::string take_exclude_element_text();
  Result<TableConstraint> parse_exclude_constraint(std::optional<Identifier> name);
  bool parse_constraint_modifier(ConstraintModifiers& m);
  void parse_modifier_options(ConstraintModifiers& m);
  Result<std::string> parse_clickhouse_name_part();
  Result<std::vector<Expression>> parse_constraint_list();
  Result<std::optional<Expression>> parse_constraint_expression();
  Result<Expression> parse_unique_constraint();
  std::optional<Expression> parse_foreign_key();
  Result<std::optional<Expression>> parse_reference_actions();
  Result<TableElements> parse_partition_of_elements();
  Result<ColumnDef> parse_partition_of_column();
  // table_options.cpp
  Result<void> parse_trailing_table_options(CreateTable& t, const TableForm& form);
  Result<bool> parse_index_options(std::vector<Expression>& properties);
  void parse_rowid_table_options(std::vector<Expression>& properties);
  Result<std::vector<Expression>> parse_table_with_options();
  std::optional<std::string> parse_row_access_policy();
  Result<std::vector<Expression>> parse_paren_identifier_list();
  Result<void> parse_on_clause(CreateTable& t);
  Result<Expression> parse_on_property();
  Result<void> parse_options_list(std::vector<Expression>& properties);
  Result<std::optional<RollupProperty>> parse_rollup_property();
  Result<void> parse_redshift_options(std::vector<Expression>& properties);
  Result<std::optional<Expression>> parse_dist_key_property();
  Result<std::optional<Expression>> parse_sort_key_property();
  void parse_snowflake_properties(CreateTable& t, bool second);
  std::optional<std::string> read_snowflake_value(bool known);
  std::optional<std::string> option_list_text();
  void parse_stage_options(std::vector<Expression>& properties);
  std::vector<std::pair<std::string, std::string>> parse_mysql_table_options();
  bool check_plain_mysql_option() const;
  // Whether a table option of CREATE TABLE starts here ([DEFAULT] CHARSET, COMMENT, ENGINE ...).
  bool starts_table_option() const;
  Result<std::string> parse_with_property_value();
  // clickhouse_table_options.cpp
  Result<void> parse_clickhouse_dictionary_options(std::vector<Expression>& properties);
  Result<std::optional<std::optional<Expression>>> parse_clickhouse_option();
  Result<Expression> parse_clickhouse_order_by();
  Result<Expression> parse_clickhouse_ttl();
  Result<std::optional<Expression>> parse_ttl_rule();
  Result<std::optional<Expression>> parse_dictionary_property(const std::string& word);
  std::string take_structure_text();
  Result<std::optional<Expression>> parse_dictionary_operand();
  Result<Expression> parse_dictionary_range(const std::string& word);
  Result<std::optional<Expression>> parse_dictionary_value();
  Result<Expression> parse_primary_key_clause(bool columns_optional, bool table_level);
  Result<std::optional<Expression>> parse_primary_key_index_parameters();
  Result<std::optional<Expression>> parse_primary_key_item();
  std::vector<Expression> parse_key_constraint_options();
  // table_layout.cpp
  Result<StoredClause> parse_stored_clause();
  Result<Expression> parse_tblproperties();
  Result<std::optional<Expression>> parse_distributed_by();
  Result<std::optional<Expression>> parse_optional_paren_identifier_list();
  Result<Expression> parse_clustered_by();
  Result<Expression> parse_partitioned_by();
  Result<Expression> parse_partitioned_by_item();
  Result<void> parse_partition_and_cluster(std::vector<Expression>& properties);
  Result<void> parse_trailing_partition_by(std::vector<Expression>& properties);
  std::string partition_list_text();
  std::string partition_kind_group_text();
  void append_parenthesized_text(std::string& text);
  std::optional<Expression> parse_partition_by_property();
  std::optional<Expression> parse_cluster_by_property();
  Result<Expression> parse_partition_bound(std::string_view kind);
  Result<std::vector<Expression>> parse_partition_value_list();
  Result<Expression> parse_partition_definitions(bool list);
  Result<Expression> parse_parenthesized_value();
  Result<Expression> parse_start_end_partitions();
  Result<Expression> parse_from_to_partition();
  // ================================================================ end of table DDL
  // ================================================================ schema-object DDL
  // ALTER of tables, views, indexes, sequences and sessions (alter.cpp, alter_actions.cpp), CREATE
  // VIEW (views.cpp), CREATE INDEX (objects.cpp) and the DROP of each object kind (drop.cpp).
 public:
  Result<Expression> parse_alter();
  // One ALTER TABLE action at its first word.
  Result<AlterTableAction> parse_alter_table();
  Result<Expression> parse_alter_view(std::optional<std::string> algorithm, std::optional<std::string> definer,
                                      std::optional<std::string> security);
  Result<Expression> parse_alter_index();
  Result<Expression> parse_alter_sequence();
  Result<std::optional<Expression>> parse_alter_session();
  // The action after a column name in ALTER COLUMN, MODIFY and ALTER VIEW ... ALTER COLUMN.
  Result<AlterColumnAction> parse_alter_column_action();
  Result<std::int64_t> parse_signed_integer();
  Result<std::vector<std::pair<std::string, std::string>>> parse_tblproperty_strings();
  Result<std::optional<Expression>> parse_paren_name_list();
  // The CREATE rules, each at the object word, with the words the CREATE dispatch has read.
  Result<Expression> parse_create_index(bool unique, std::optional<std::string> clustered);
  // After UNIQUE, or at CLUSTERED / NONCLUSTERED / COLUMNSTORE: the index kind words, then the index.
  Result<Expression> parse_create_index_head(bool unique);
  Result<std::vector<IndexColumn>> parse_index_columns();
  std::optional<std::uint32_t> key_prefix_length() const;
  Result<Expression> parse_create_sequence(bool temporary, bool or_replace);
  // The words the CREATE dispatch reads before VIEW.
  struct CreateViewHead {
    bool or_replace = false;
    bool or_alter = false;
    bool materialized = false;
    bool temporary = false;
    bool secure = false;
    std::optional<std::string> algorithm;
    std::optional<std::string> definer;
    std::optional<SqlSecurityKind> security;
  };
  Result<Expression> parse_create_view(CreateViewHead head);
  Result<std::vector<ViewColumn>> parse_view_columns();
  Result<RefreshTriggerProperty> parse_refresh_trigger_property();
  // The DROP rules, each at the object word, after the DROP dispatch has read DROP.
  Result<Expression> parse_drop(std::vector<std::string> leading_comments, bool iceberg);
  Result<Expression> parse_drop_index();
  Result<Expression> parse_drop_function();
  Result<Expression> parse_drop_procedure();
  Result<Expression> parse_drop_view(bool materialized);
  Result<Expression> parse_drop_type();
  Result<Expression> parse_drop_sequence();
  Result<Expression> parse_drop_schema();
  Result<Expression> parse_drop_database();
  Result<Expression> parse_drop_trigger();

 private:
  bool match_if_exists();
  struct DroppedRoutine {
    TableRef name;
    std::optional<std::vector<DataType>> parameters;
    bool if_exists = false;
    bool cascade = false;
  };
  Result<DroppedRoutine> parse_dropped_routine(TokenType object);
  // alter.cpp
  Result<Expression> parse_alter_other();
  Result<std::string> parse_definer_value();
  Expression alter_as_raw();
  Result<Expression> parse_alter_table_statement(std::optional<std::string> modifier);
  Result<void> parse_alter_table_actions(AlterTable& a);
  Result<void> parse_alter_table_options(AlterTable& a);
  Result<std::optional<AlterViewAction>> parse_alter_view_action();
  Result<std::optional<Expression>> parse_session_parameter();
  Result<std::optional<Expression>> parse_session_parameter_name();
  // alter_actions.cpp
  struct CaptureRule {
    bool keep_commas = false;          // a comma never ends the capture
    bool commas_at_any_depth = false;  // a comma ends it inside parentheses too
    bool types_as_var = false;         // every token after the head spaced as a word
    bool stop_below_zero = false;      // a parenthesis that closes none ends it, unrecorded
  };
  AlterTableAction capture_alter_action(std::string head, TokenType head_type, bool keep_commas);
  AlterTableAction capture_alter_action(std::string head, TokenType head_type, const CaptureRule& rule);
  Result<AlterTableAction> parse_alter_table_cluster_by();
  Result<AlterTableAction> parse_alter_table_replace_partition();
  // alter_options.cpp
  Result<AlterTableAction> parse_alter_table_set_options();
  template <typename F>
  Result<void> parse_option_sub_list(F&& read_named);
  Result<Expression> parse_system_versioning_option();
  Result<Expression> parse_data_deletion_option();
  Result<Expression> parse_retention_period();
  std::optional<Expression> parse_stage_option_list();
  std::optional<Expression> parse_stage_option_value();
  Result<AlterTableAction> parse_alter_table_add();
  Result<AlterTableAction> parse_alter_table_add_partition(bool if_not_exists);
  Result<AlterTableAction> parse_alter_table_drop();
  Result<AlterTableAction> parse_alter_table_drop_column(bool if_exists);
  Result<std::vector<std::pair<Identifier, Expression>>> parse_partition_spec();
  Result<AlterTableAction> parse_alter_table_alter();
  Result<AlterTableAction> parse_sort_key_columns(bool compound);
  bool engine_clauses_follow();
  bool ends_alter_action() const;
  AlterTableAction column_definition_as_text(Backtrack& start, std::string head);
  Result<AlterTableAction> parse_alter_table_modify();
  Result<AlterTableAction> parse_alter_table_change();
  Result<AlterTableAction> parse_alter_table_rename();
  Result<Expression> parse_rename_table();
  Result<AlterTableAction> parse_alter_table_rename_name();
  Result<Identifier> parse_renamed_column();
  Result<AlterTableAction> parse_alter_table_word();
  std::optional<std::string> parse_alter_table_option();
  Result<std::string> parse_dotted_option_name();
  Result<AlterTableAction> parse_alter_table_set();
  Result<AlterTableAction> parse_set_properties(bool properties_form);
  Result<AlterTableAction> parse_set_table_properties();
  Result<AlterTableAction> parse_alter_table_unset();
  Result<AlterColumnAction> parse_alter_column_type(bool quote_collation, bool restated = false);
  Result<AlterColumnAction> parse_alter_column_add_identity();
  // objects.cpp
  Result<std::string> parse_index_filegroup();
  Expression create_index_as_command(const CreateIndex& ix);
  Result<std::optional<SequencePropertyKind>> parse_sequence_option(CreateSequence& s);
  // views.cpp
  Result<void> parse_view_grants_and_policy(CreateView& v);
  void parse_view_security(CreateView& v, std::optional<SqlSecurityKind> given);
  Result<Expression> parse_view_query(CreateView v);

  // ---------------------------------------------------------------- routines, triggers and other schema objects
  // routines.cpp, schema_objects.cpp; each entry at its object word, after the CREATE dispatch.
 public:
  Result<Expression> parse_create_trigger(bool or_replace, bool or_alter, bool constraint, std::size_t statement_start);
  Result<Expression> parse_create_function(bool or_replace, bool or_alter, bool temporary, bool is_table_function);
  Result<Expression> parse_create_procedure(bool or_replace, bool or_alter);
  // After the opening parenthesis; the closing one is the caller's.
  Result<std::vector<FunctionParameter>> parse_function_parameters();
  Result<Expression> parse_create_database();
  Result<Expression> parse_create_domain();
  Result<Expression> parse_create_schema(std::vector<std::string> leading_comments);
  Result<Expression> parse_create_type();
  Result<std::vector<Identifier>> parse_name_parts();

 private:
  Result<std::vector<TriggerEvent>> parse_trigger_events();
  Result<std::optional<TriggerReferencing>> parse_trigger_referencing();
  Result<TriggerBody> parse_trigger_body();
  Expression trigger_as_command(std::size_t statement_start);
  Result<FunctionParameter> parse_function_parameter();
  Result<void> parse_parameter_default(FunctionParameter& p);
  Result<void> parse_function_returns(CreateFunction& f);
  Result<std::string> parse_typed_column_list();
  std::string table_variable_columns();
  Result<void> parse_function_clauses(CreateFunction& f);
  Result<bool> parse_function_characteristic(CreateFunction& f, bool words);
  Result<bool> parse_function_clause(CreateFunction& f);
  Result<bool> parse_function_late_clause(CreateFunction& f);
  void parse_security_word(std::optional<SqlSecurityKind>& security);
  Result<void> parse_function_set_option(CreateFunction& f);
  Result<Expression> parse_return_body_node();
  Result<void> parse_function_as_body(CreateFunction& f);
  Result<std::vector<FunctionParameter>> parse_bare_procedure_parameters();
  Result<void> parse_procedure_clauses(CreateProcedure& p);
  Result<void> parse_procedure_with_options(CreateProcedure& p);
  Result<std::optional<FunctionBody>> parse_procedure_as_body();
  bool match_routine_as();
  Result<std::string> parse_procedure_block_text();
  Result<Expression> parse_point_in_time_text(std::string keyword);
  Result<std::optional<DatabaseOption>> parse_database_option();
  Result<Expression> parse_domain_default();
  // alter_actions.cpp: the ADD forms built on the table rules.
  Result<AlterTableAction> parse_alter_table_constraint();
  Result<AlterTableAction> parse_alter_table_add_index(std::optional<std::string> kind);
  Result<AlterTableAction> parse_alter_table_add_column();
  Result<std::vector<ColumnDef>> parse_added_column_list();
  Result<AlterTableAction> parse_added_list(bool if_not_exists);
  bool at_table_constraint() const;
  // ================================================================ end of schema-object DDL

 private:
  // Whether token i is there to read: the tokens read so far, else the stream's next ones. A
  // whole list (every text under the streamed size) never leaves the inline test.
  __attribute__((always_inline)) bool has(std::size_t i) const { return i < end_ || (stream_ && read_more(i)); }
  [[gnu::noinline]] bool read_more(std::size_t i) const;
  // Whether the text has no token at all.
  bool no_tokens() const { return !has(0); }
  // The chunk of the list that holds the last token read: a peek is a subtraction, a test and a
  // load, and leaves the window only when the cursor crosses into another chunk. Reset wherever
  // tokens_ is assigned.
  void reset_token_window() {
    end_ = stream_ ? end_ : tokens_.size();
    window_begin_ = 0;
    window_count_ = tokens_.released() == 0 ? tokens_.first_chunk_size() : 0;
    window_ = window_count_ != 0 ? &tokens_[0] : nullptr;
  }
  __attribute__((always_inline)) const Token& token_at(std::size_t i) const {
    const std::size_t k = i - window_begin_;
    return k < window_count_ ? window_[k] : token_outside_window(i);
  }
  // Moves the window to the chunk holding token i.
  [[gnu::noinline]] const Token& token_outside_window(std::size_t i) const {
    if (i >= tokens_.size()) [[unlikely]] return tokens_[i];
    const std::size_t first = tokens_.first_chunk_size();
    std::size_t begin = 0;
    std::size_t count = first;
    if (i >= first) {
      begin = first + ((i - first) & ~(TokenList::kChunkTokens - 1));
      count = std::min(TokenList::kChunkTokens, tokens_.size() - begin);
    }
    window_begin_ = begin;
    window_count_ = count;
    window_ = &tokens_[begin];
    return window_[i - begin];
  }

  // Changed by a read from the stream, which a const test may make.
  mutable TokenList tokens_;
  mutable std::unique_ptr<TokenStream> stream_;
  // How many tokens may be read: all of them, or those the stream has made final.
  mutable std::size_t end_ = 0;
  mutable const Token* window_ = nullptr;
  mutable std::size_t window_begin_ = 0;
  mutable std::size_t window_count_ = 0;
  std::vector<std::string> pending_comments_;
  // The source text: a copy of the caller's held in sql_owned_ (on the heap, so that a moved
  // parser's view stays valid), or the one the tokens hold.
  std::shared_ptr<const std::string> sql_owned_;
  std::string_view sql_;
  std::size_t position_ = 0;
  std::size_t depth_ = 0;
  std::optional<DialectType> dialect_;
  ParserFeatures features_;
  // The words the dialect's engine is measured to read as calls without parentheses; null where
  // the shared list of such calls holds.
  const BareCallWords* bare_calls_ = features_.bare_calls;
  // Inside x[...] a colon separates slice bounds: no colon JSON path is read there.
  bool colon_is_slice_ = false;
  // The next ordering list is a query's own, where a constant key orders nothing and is left out.
  bool drop_constant_keys_ = false;
  // Whether the last key read was a signed number that the source reads as a constant.
  bool key_was_constant_ = false;
  // A DISTINCT ON was read: its keys must begin the ORDER BY there, so constant keys stay in the
  // ORDER BYs read after it.
  bool distinct_on_read_ = false;
  // Token positions where reading IF as the block form failed: without them each nested IF
  // read again after its outer trial failed doubles the work.
  std::unordered_set<std::size_t> failed_if_trials_;
  // The actions one written item of ALTER TABLE holds beside the one returned (a list of added
  // columns that holds constraints too, or that every column of which is IF NOT EXISTS).
  std::vector<AlterTableAction> more_actions_;
  // Statements one written statement holds after the one returned (RENAME TABLE a TO b, c TO d),
  // each returned in turn before the next written one is read; and where the statement in work
  // began, since only a statement of the script itself may hold more.
  std::deque<Expression> more_statements_;
  std::size_t statement_start_ = 0;
};

namespace parser {

// ASCII case-insensitive equality (only A to Z fold); texts of other lengths differ.
bool eq_same_length_word(std::string_view text, std::string_view word);
inline bool eq_word(std::string_view text, std::string_view word) {
  return text.size() == word.size() && eq_same_length_word(text, word);
}

}  // namespace parser

// The word tests run for nearly every token; most fail on the length alone.
inline bool Parser::check_word(std::string_view word) const {
  return !at_end() && parser::eq_word(token_at(position_).text, word);
}

inline bool Parser::check_identifier_word(std::string_view word) const {
  if (at_end()) return false;
  const Token& t = token_at(position_);
  return (t.token_type == TokenType::Identifier || t.token_type == TokenType::QuotedIdentifier ||
          t.token_type == TokenType::Var) &&
         parser::eq_word(t.text, word);
}

namespace parser {

// Whether a type kept by its name is one a dialect's reader knows (NUMBER, VARCHAR2, DATETIME2),
// not a type the text or its database defines: the part of the name before any "(" is read.
bool dialect_type_name(std::string_view name);

// Moves the trailing comments of the column at the right edge of e out (used when comments
// around an AND or OR are kept on the operator node instead).
void clear_rightmost_column_comments(Expression& e);

// Balanced tree of And (is_and) or Or nodes over at least three operands, left to right.
Expression combine_logical_operands(std::vector<Expression> operands, bool is_and);

// The value a key of an aggregate's own ORDER BY names where a whole number (under brackets, or the
// one number a bracketed query selects; TRUE and FALSE where `booleans`) is a place among the call's
// values, or null.
const Expression* value_at_place(const Expression& key, const std::vector<Expression>& values, bool booleans);

// ---------------------------------------------------------------- statements kept as text
// The pieces' texts spaced as tokens_to_sql spaces them, except that a blank the source had
// around / : :: or % stays.
std::string pieces_to_sql(const std::vector<Parser::TextPiece>& pieces);
// The text followed by " COLUMNSTORE" (CLUSTERED COLUMNSTORE, NONCLUSTERED COLUMNSTORE).
std::string with_columnstore_suffix(std::string text);
// PARTITION in any letter case, nothing longer or shorter.
bool is_partition_word(std::string_view text);
// The declared type of a DECLARE item as text.
std::string declared_type_text(const DataType& type);
// A short type text in one fixed spelling, no dialect; kinds without a rule give their debug text.
std::string data_type_to_sql(const DataType& type);
// SQL text of collected (text, type) pairs, the blanks chosen by the types on either side.
std::string tokens_to_sql(std::vector<std::pair<std::string, TokenType>> tokens);
// Whether a blank must part these neighbours in rebuilt text: a number glued to the dot after it
// reads back as another number (1 . x as 1.x, 0 .E1 as 0.E1).
inline bool number_then_dot(TokenType prev, TokenType next) {
  return prev == TokenType::Number && next == TokenType::Dot;
}
// SQL text of tokens [start, end) in one normal form: single blanks, keywords upper-cased, strings quoted.
std::string tokens_to_sql_spaced(const TokenList& tokens, std::size_t start, std::size_t end);
// The names of a column or a chain of field accesses (t.c, a.b.c), each as written; empty for
// anything else.
std::vector<Identifier> name_path(const Expression& e);
// The qualifier x of x.* for a star: its one name, or a path's joined text with the parts kept
// so that a quoted part is written quoted. False when x is no name or path.
bool qualify_star(const Expression& qualifier, Star& star);
// (name, string value or empty) of a COPY parameter written name = literal.
std::optional<std::pair<std::string, std::string>> copy_parameter_pair(const Expression& e);
std::string partition_id_placeholder();
// The fixed-message errors at the parser's current token.
Error error_between_low_missing(const Parser& p);
Error error_between_high_missing(const Parser& p);
Error error_unbalanced_array_literal(const Parser& p);
Error error_unbalanced_array_comprehension(const Parser& p);
Error error_json_object_value_missing(const Parser& p);
// ---------------------------------------------------------------- expression parser, part B
// The plain type a bare type name stands for (no parameters); a name it does not know is a
// custom type spelled as given.
DataType simple_data_type_from_name(std::string_view name);
// SKIP written in upper case where it opens an item of a comma-separated argument text.
std::string uppercase_skip_prefixes(std::string_view text);
// The type after :: in a number token (1::FLOAT): FLOAT, BIGINT, DOUBLE, TINYINT, DECIMAL and
// SMALLINT as written in capitals, any other text a custom type.
DataType number_suffix_type(std::string_view text);
// The unit of an upper-case word, singular or plural (DAYS: Day); NANOSECOND is none.
std::optional<IntervalUnit> interval_unit_from_word(std::string_view upper_word);
// BITAND, BITOR, BITXOR, BIT_AND, BIT_OR, BIT_XOR, BITSHIFTLEFT and BITSHIFTRIGHT.
bool is_clickhouse_bitwise_function(std::string_view canonical_upper_name);
// Whether an error must be reported although the rule that met it was only trying a form: input
// nested deeper than the operand limit, a construct not built yet, or an error of no position.
bool survives_trial(const Error& e);
// ---------------------------------------------------------------- function calls
// The plain call and the aggregate call that the dispatch kinds build.
Expression make_function(std::string_view name, std::vector<Expression> args);
Expression make_aggregate_function(std::string_view name, std::vector<Expression> args, bool distinct,
                                   std::optional<Expression> filter);
// The date-part argument of a call turned into a word, where the dialect's rows say so.
void normalize_date_part_argument(const ParserFeatures& features, std::string_view name, std::vector<Expression>& args);
Expression date_part_to_var(Expression e);
// A bare name (identifier or unqualified column) as a Var; anything else unchanged.
Expression identifier_to_var(Expression e);
// The unit named by a date-part argument (its abbreviations included), or none.
std::optional<IntervalUnit> interval_unit_from_date_part(const Expression& e);
// The field named by a date-part argument: any bare name gives one (Custom for unknown words).
std::optional<DateTimeField> date_time_field_from_expression(const Expression& e);
// A date-part abbreviation (yy, dw, ...) as a Var of its unit word; anything else unchanged.
Expression canonical_date_part_var(Expression e);
// The unit of a date-part argument, string literals included, or none.
std::optional<IntervalUnit> interval_unit_of_expression(const Expression& e);

}  // namespace parser

}  // namespace vernatic
