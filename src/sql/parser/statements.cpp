// The statement dispatch: the rule for each statement chosen by its first token, the dialect's
// features and the words that follow; the statements kept as text; DROP; the expression statement.
#include "base/utf8.hpp"
#include "sql/parser/internal.hpp"
#include "sql/parser/statement_token_sets.hpp"
#include "sql/reserved.hpp"

namespace vernatic {

using namespace parser_detail;

// ------------------------------------------------------------------ first token

Result<Expression> Parser::dispatch_statement() {
  const TokenType t = peek().token_type;
  switch (t) {
    // ALTER belongs to the schema-object rules, CREATE to the table rules.
    case TokenType::Alter: return parse_alter();
    case TokenType::Insert: return parse_insert();
    case TokenType::Replace: return parse_replace();
    case TokenType::Update: return parse_update();
    case TokenType::Create: return parse_create();
    case TokenType::Delete: return parse_delete();
    case TokenType::Drop: return parse_drop();
    case TokenType::Apply:
      if (features_.pipeline_statements_as_text && check_word_at(1, "CHANGES") && check_at(2, TokenType::Into))
        return parse_statement_as_command();
      return parse_expression_statement();
    default: break;
  }
  if (features_.pipeline_statements_as_text && check_pipeline_statement()) return parse_statement_as_command();
  switch (t) {
    case TokenType::Begin: return parse_begin_block();
    case TokenType::Cache: return parse_cache_table();
    case TokenType::Command: skip(); return parse_command();
    case TokenType::Comment: return parse_comment_on();
    case TokenType::Commit: return parse_commit();
    case TokenType::Copy: return parse_copy();
    case TokenType::Declare: {
      if (features_.declare_blocks_as_text && is_snowflake_declare_block()) return parse_snowflake_declare_block();
      skip();
      QL_TRY(declare, parse_declare());
      if (!declare) return unexpected(failed_statement_error("DECLARE"));
      return std::move(*declare);
    }
    case TokenType::Desc:
    case TokenType::Describe: return parse_describe();
    case TokenType::End: {
      if (features_.end_commits) return parse_end();
      skip();
      Command c;
      c.this_ = "END";
      return Expression::make<Kind::Command>(std::move(c));
    }
    case TokenType::Execute:
      if (features_.server_commands_as_text || check_word_at(1, "IMMEDIATE")) {
        skip();
        return parse_command();
      }
      return parse_execute();
    case TokenType::Exists:
      if (features_.server_commands_as_text && !check_next(TokenType::LParen)) {
        skip();
        return parse_command();
      }
      return parse_expression_statement();
    case TokenType::For:
      skip();
      return parse_for_in();
    case TokenType::Get:
      if (check_next(TokenType::LParen)) return parse_expression_statement();
      return parse_get_command();
    case TokenType::Grant: return parse_grant();
    case TokenType::Kill:
      if (features_.server_commands_as_text) {
        skip();
        return parse_command();
      }
      return parse_kill();
    case TokenType::Load: return parse_load_data();
    case TokenType::Lock:
      if (features_.locking_modifiers) return parse_lock();
      return parse_expression_statement();
    case TokenType::Merge: skip(); return parse_merge();
    case TokenType::Pivot: skip(); return parse_pivot_statement(false);
    case TokenType::Unpivot: skip(); return parse_pivot_statement(true);
    case TokenType::Pragma: return parse_pragma();
    case TokenType::Put: return parse_put();
    case TokenType::Refresh: skip(); return parse_refresh();
    case TokenType::Rename:
      if (features_.rename_table_statement && check_next(TokenType::Table)) return parse_rename_table();
      if (!features_.rename_statements_as_text) return parse_expression_statement();
      skip();
      return parse_command();
    case TokenType::Revoke: return parse_revoke();
    case TokenType::Rollback: return parse_rollback();
    case TokenType::Set: return parse_set();
    case TokenType::Settings:
    case TokenType::System:
    case TokenType::Check:
      if (!features_.server_commands_as_text) return parse_expression_statement();
      skip();
      return parse_command();
    case TokenType::Show: return parse_show();
    case TokenType::Truncate:
      // TRUNCATE(x, n) is the function.
      if (check_next(TokenType::LParen)) return parse_expression();
      return parse_truncate();
    case TokenType::Uncache: return parse_uncache();
    case TokenType::Use: return parse_use();
    case TokenType::Using: return parse_using_statement();
    case TokenType::Values:
      if (check_next(TokenType::LParen) || check_next(TokenType::String) || check_next(TokenType::Number))
        return parse_values();
      return parse_expression();
    case TokenType::Start: return parse_start_transaction();
    case TokenType::Database: {
      if (!features_.database_statement_as_use) return parse_expression_statement();
      skip();
      QL_TRY(name, parse_identifier());
      Use u;
      // A quoted name stays quoted: bare, its blanks and quotes would read as other words.
      u.this_ = ident(std::move(name), previous().token_type == TokenType::QuotedIdentifier);
      return Expression::make<Kind::Use>(std::move(u));
    }
    case TokenType::Var: return dispatch_by_word();
    default: return parse_expression_statement();
  }
}

// GENERATE symlink_format_manifest FOR TABLE, CONVERT TO DELTA and AUTO CDC INTO.
bool Parser::check_pipeline_statement() const {
  return (check_word("GENERATE") && check_word_at(1, "symlink_format_manifest") && check_word_at(2, "FOR") &&
          check_word_at(3, "TABLE")) ||
         (check_word("CONVERT") && check_word_at(1, "TO") && check_word_at(2, "DELTA")) ||
         (check_word("AUTO") && check_word_at(1, "CDC") && check_word_at(2, "INTO"));
}

// ------------------------------------------------------------------ first word

Result<Expression> Parser::dispatch_by_word() {
  // Words are compared in place: choosing the rule allocates nothing.
  auto is = [this](std::initializer_list<std::string_view> words) {
    for (std::string_view w : words)
      if (check_word(w)) return true;
    return false;
  };
  auto after_word = [this](auto rule) {
    skip();
    return rule();
  };
  auto keyword_command = [this] {
    skip();
    return parse_command();
  };
  // Alone, the words of commands that want more are names: a column written as a statement
  // (the writer leaves these words bare) must read back as one.
  if (const Token* next = peek_at(1); (!next || next->token_type == TokenType::Semicolon) &&
                                      is({"RM", "REMOVE", "PRINT", "UNLOAD", "DEALLOCATE", "WAITFOR", "BULK",
                                          "UNLOCK", "PIVOT_WIDER"}))
    return parse_expression_statement();
  const bool server = features_.server_commands_as_text;
  if (is({"RM", "REMOVE"})) return parse_remove_command();
  if (is({"CALL"})) return parse_call_statement();
  if (is({"EXPLAIN"})) return parse_describe();
  if (is({"LOCK", "UNLOCK", "PRINT", "WAITFOR", "BULK", "LOOP", "REPEAT", "WHILE"})) return keyword_command();
  if (server && is({"EXCHANGE", "RENAME", "EXISTS", "ATTACH", "DETACH"})) return keyword_command();
  if (features_.optimize_statements_as_text && is({"OPTIMIZE"})) return keyword_command();
  if (is({"ANALYZE"})) return after_word([this] { return parse_analyze(); });
  if (is({"ATTACH", "DETACH"})) {
    const bool attach = check_word("ATTACH");
    return after_word([this, attach] { return parse_attach_detach(attach); });
  }
  if (features_.undrop_statements && is({"UNDROP"})) return parse_undrop();
  if (features_.dbcc_statements_as_text && is({"DBCC"})) return keyword_command();
  if (is({"RESTORE", "VACUUM", "LIST", "LS", "RESET"})) return after_word([this] { return parse_rest_as_command(); });
  if (is({"INSTALL"})) return after_word([this] { return parse_install(false); });
  if (is({"FORCE"})) return after_word([this] { return parse_force(); });
  if (is({"SUMMARIZE"})) return after_word([this] { return parse_summarize(); });
  if (is({"PIVOT_WIDER"})) return after_word([this] { return parse_pivot_statement(false); });
  if (is({"UNLOAD"})) return parse_unload();
  if (is({"EXPORT"})) return parse_export_data();
  if (is({"DEALLOCATE"})) return parse_deallocate();
  return parse_expression_statement();
}

// UNDROP TABLE | SCHEMA | DATABASE [IF EXISTS] name
Result<Expression> Parser::parse_undrop() {
  skip();
  Undrop u;
  if (check(TokenType::Database)) u.kind = "DATABASE";
  else if (check(TokenType::Schema)) u.kind = "SCHEMA";
  else if (check(TokenType::Table)) u.kind = "TABLE";
  else return fail<Msg::expected_undrop_object>();
  skip();
  u.if_exists = match_seq({TokenType::If, TokenType::Exists});
  QL_TRY_ASSIGN(u.name, parse_table_name());
  return Expression::make<Kind::Undrop>(std::move(u));
}

// A statement no rule claims: one expression, with an alias or the comments around it.
Result<Expression> Parser::parse_expression_statement() {
  // The reader drops a unary plus, which would leave a call named like a command first, read
  // back as that command: + FORCE(1, 2) would become the FORCE statement.
  if (check(TokenType::Plus)) {
    std::size_t k = 1;
    while (check_at(k, TokenType::Plus)) ++k;
    const Token* word = peek_at(k);
    if (word && check_at(k + 1, TokenType::LParen) && word->token_type != TokenType::QuotedIdentifier &&
        opens_statement(word->text))
      return fail<Msg::unexpected_token>(token_type_name(TokenType::Plus));
  }
  std::vector<std::string> leading;
  if (!at_end()) leading.assign(peek().leading_comments.begin(), peek().leading_comments.end());
  QL_TRY(e, parse_expression());
  std::vector<std::string> trailing = previous_trailing_comments();
  auto with_leading = [&leading](std::vector<std::string> comments) {
    comments.insert(comments.end(), leading.begin(), leading.end());
    return comments;
  };
  if (check(TokenType::As)) {
    skip();
    Alias a;
    a.this_ = std::move(e);
    a.pre_alias_comments = std::move(trailing);
    if (match(TokenType::LParen)) {
      a.alias = ident("");
      do {
        QL_TRY(name, parse_identifier_or_placeholder());
        a.column_aliases.push_back(std::move(name));
      } while (match(TokenType::Comma));
      QL_TRY_VOID(expect(TokenType::RParen));
    } else {
      QL_TRY_ASSIGN(a.alias, parse_identifier_or_placeholder());
    }
    a.trailing_comments = with_leading(previous_trailing_comments());
    return Expression::make<Kind::Alias>(std::move(a));
  }
  if (check(TokenType::Var) || can_be_alias()) {
    Token name = advance();
    return alias_expr(std::move(e), ident(std::move(name.text)), std::move(trailing),
                      std::vector<std::string>(name.trailing_comments.begin(), name.trailing_comments.end()));
  }
  // Comments after a literal stay with it; other expressions keep their own. Comments before the
  // statement are kept on it.
  if (!trailing.empty() && !(e.is(Kind::Literal) || e.is(Kind::Boolean) || e.is(Kind::Null))) return e;
  std::vector<std::string> comments = !trailing.empty() ? std::move(trailing) : std::move(leading);
  if (comments.empty()) return e;
  Annotated a;
  a.this_ = std::move(e);
  a.trailing_comments = std::move(comments);
  return Expression::make<Kind::Annotated>(std::move(a));
}

// A statement inside a statement (a source query, a task body, an exported query). Nested
// statements count against the nesting limit, so that deep input ends in an error.
Result<Expression> Parser::parse_nested_statement() {
  if (depth_ >= kMaxExpressionDepth) return fail<Msg::nesting_too_deep>(kMaxExpressionDepth);
  ++depth_;
  auto r = parse_statement_guarded();
  --depth_;
  return r;
}

// ------------------------------------------------------------------ statement text

namespace parser {

// The pair form's spacing, except that a blank the source had before or after / : :: or % stays,
// so that a path does not join the word after it.
std::string pieces_to_sql(const std::vector<Parser::TextPiece>& p) {
  std::string out;
  std::vector<std::pair<std::string, TokenType>> run;
  auto flush = [&] {
    if (run.empty()) return;
    std::string text = tokens_to_sql(std::move(run));
    run.clear();
    if (text.empty()) return;
    if (!out.empty()) out += ' ';
    out += text;
  };
  for (std::size_t i = 0; i < p.size(); ++i) {
    const bool tight_here = kTightOperators.contains(p[i].type) || (i > 0 && kTightOperators.contains(p[i - 1].type));
    if (p[i].spaced && tight_here) flush();
    run.emplace_back(p[i].text, p[i].type);
  }
  flush();
  return out;
}

std::string with_columnstore_suffix(std::string text) { return std::move(text) + " COLUMNSTORE"; }

bool is_partition_word(std::string_view text) { return text.size() == 9 && eq_word(text, "PARTITION"); }

}  // namespace parser

// The byte offset in the source of a character index of the token spans.
std::size_t Parser::source_byte(std::uint64_t ch) {
  if (!char_offsets_built_) {
    char_offsets_built_ = true;
    bool ascii = true;
    for (unsigned char c : sql_) ascii = ascii && c < 0x80;
    // The tokenizer decodes the same way, so its character indexes land on these offsets.
    if (!ascii) char_offsets_ = quorlane::base::char_offsets(sql_);
  }
  if (char_offsets_.empty()) return static_cast<std::size_t>(std::min<std::uint64_t>(ch, sql_.size()));
  return ch < char_offsets_.size() ? char_offsets_[ch] : sql_.size();
}

// The source bytes of tokens first to last (inclusive).
std::string Parser::source_slice(std::size_t first, std::size_t last) {
  if (first > last || !has(last)) return std::string();
  const std::size_t from = source_byte(tokens_[first].span.start);
  const std::size_t to = source_byte(tokens_[last].span.end);
  if (to <= from) return std::string();
  std::string out(sql_.substr(from, to - from));
  // Dashes the slice ends with are minus signs here, but written last, or before a blank, two
  // of them start a comment: they are kept apart, which reads as the same tokens.
  std::size_t dashes = 0;
  while (dashes < out.size() && out[out.size() - 1 - dashes] == '-') ++dashes;
  if (dashes >= 2) {
    out.resize(out.size() - dashes);
    for (std::size_t i = 0; i < dashes; ++i) out += i == 0 ? "-" : " -";
  }
  return out;
}

// The blanks and comments of the source between token i - 1 and token i.
std::string_view Parser::source_gap_before(std::size_t i) {
  if (i == 0 || !has(i)) return {};
  const std::size_t from = source_byte(tokens_[i - 1].span.end);
  const std::size_t to = source_byte(tokens_[i].span.start);
  return to > from ? sql_.substr(from, to - from) : std::string_view();
}

std::string Parser::token_source(std::size_t i) { return source_slice(i, i); }

// A token as it is written back inside a statement kept as text. A string without a backslash is
// quoted again with its quotes doubled, which every dialect reads back alike; the other strings,
// quoted names and prefixed literals are taken from the source where it is at hand, since their
// text has lost the quotes and escapes a re-read depends on.
std::string Parser::written_token(std::size_t i, bool backticks) {
  const Token& t = tokens_[i];
  const bool plain_string = t.token_type == TokenType::String && t.text.find('\\') == std::string::npos;
  const bool quoted = t.token_type == TokenType::String || t.token_type == TokenType::QuotedIdentifier;
  if (!plain_string && (quoted || parser::kVerbatimTokens.contains(t.token_type)) && !sql_.empty())
    return token_source(i);
  if (t.token_type == TokenType::String) return string_text_as_read(t.text);
  if (t.token_type == TokenType::QuotedIdentifier) return quoted_text(t.text, backticks ? '`' : '"');
  return t.text;
}

std::string Parser::take_written_token() {
  if (!has(position_)) return take_text();
  std::string text = written_token(position_, false);
  skip();
  return text;
}

std::string Parser::string_text_as_read(std::string_view value) const {
  const TokenizerConfig& config = own_tokenizer_config();
  auto escapes_with = [&config](char32_t c) {
    for (char32_t e : config.escape_chars)
      if (e == c) return true;
    return false;
  };
  const bool backslash = escapes_with(U'\\');
  const char* quote = escapes_with(U'\'') || !backslash ? "''" : "\\'";
  std::string out = "'";
  for (char c : value) {
    if (c == '\'') out += quote;
    else if (c == '\\' && backslash) out += "\\\\";
    else out += c;
  }
  return out + "'";
}

// A quoted name kept in a type's text, in the quotes the dialect reads as a name there (in
// MySQL a double-quoted one is a string).
std::string Parser::quoted_type_name_text(std::string_view name) const {
  return parser_detail::quoted_text(name, features_.backtick_quoted_names_in_text ? '`' : '"');
}

// The texts of tokens [from, to) with the line breaks, indentation and single spaces of the input.
std::string Parser::join_tokens(std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to && has(i); ++i) {
    const Token& t = tokens_[i];
    if (i > from) {
      const Token& prev = tokens_[i - 1];
      if (t.span.line > prev.span.line) {
        out += '\n';
        const auto width = static_cast<long long>(t.span.end - t.span.start);
        const long long n = static_cast<long long>(t.span.column) - width;
        if (n >= 2) out.append(static_cast<std::size_t>(n - 1), ' ');
      } else if (!out.empty() && t.span.start > prev.span.end) {
        out += ' ';
      }
    }
    const bool quoted_name = t.token_type == TokenType::QuotedIdentifier && !sql_.empty();
    out += quoted_name ? token_source(i) : written_token(i, false);
  }
  return out;
}

// The texts of tokens [from, to), keywords upper-cased, a space between tokens except around
// parentheses, dots and commas and before the ( of a call or type.
std::string Parser::spaced_tokens(std::size_t from, std::size_t to) {
  static constexpr std::string_view kSpacedWords[] = {"HASH",      "RANGE",      "INCLUDE",    "CLUSTERED",
                                                      "PAD_INDEX", "FILLFACTOR", "NONCLUSTERED"};
  std::string out;
  for (std::size_t i = from; i < to && has(i); ++i) {
    const Token& t = tokens_[i];
    std::string text = t.token_type == TokenType::QuotedIdentifier && !sql_.empty() ? token_source(i)
                       : parser::is_non_reserved_token_type(t.token_type)           ? upper(t.text)
                                                                                     : written_token(i, false);
    bool space = !out.empty();
    if (space && i > from) {
      const Token& prev = tokens_[i - 1];
      const TokenType p = prev.token_type;
      const TokenType c = t.token_type;
      if (p == TokenType::LParen) space = false;
      if ((p == TokenType::Dot || c == TokenType::Comma || c == TokenType::RParen || c == TokenType::Dot) &&
          p != TokenType::Comma)
        space = false;
      if (c == TokenType::LParen && p != TokenType::Comma && !parser::kSpacedBeforeParen.contains(p)) {
        bool spaced_word = false;
        for (std::string_view w : kSpacedWords) spaced_word = spaced_word || parser::eq_word(prev.text, w);
        if (!spaced_word) space = false;
      }
    }
    if (space) out += ' ';
    out += text;
  }
  return out;
}

Expression Parser::command_from_pieces(std::vector<TextPiece> pieces) {
  Command c;
  c.this_ = parser::pieces_to_sql(pieces);
  return Expression::make<Kind::Command>(std::move(c));
}

// The current token as a piece with the given text, consumed.
Parser::TextPiece Parser::token_piece(std::string text) {
  TextPiece piece{std::move(text), peek().token_type, false};
  piece.spaced = position_ > 0 && peek().span.start > previous().span.end;
  skip();
  return piece;
}

// The keyword just consumed, upper-cased, and the statement's tokens up to the next semicolon.
Expression Parser::parse_command() {
  std::vector<TextPiece> pieces;
  pieces.push_back({position_ > 0 ? upper(previous().text) : std::string(), TokenType::Var});
  while (!at_end() && !check(TokenType::Semicolon))
    pieces.push_back(token_piece(written_token(position_, features_.backtick_quoted_names_in_text)));
  return command_from_pieces(std::move(pieces));
}

// The keyword just consumed, as written, and the rest of the statement. The statement ends at
// its semicolon, so that what follows stays a statement of its own.
Expression Parser::parse_rest_as_command() {
  std::string text = position_ > 0 ? previous().text : std::string();
  std::string tail;
  TokenType prev = TokenType::Semicolon;
  while (!at_end() && !check(TokenType::Semicolon)) {
    const TokenType cur = peek().token_type;
    const bool tight = [](TokenType k) {
      return k == TokenType::Dot || k == TokenType::Colon || k == TokenType::DColon;
    }(cur);
    const bool prev_tight = prev == TokenType::Dot || prev == TokenType::Colon || prev == TokenType::DColon;
    std::string token = written_token(position_, false);
    const bool joins = !tail.empty() && !token.empty() && joins_as_one_mark(tail.back(), token.front());
    if (!tail.empty() && ((!tight && !prev_tight) || joins || parser::number_then_dot(prev, cur))) tail += ' ';
    tail += token;
    prev = cur;
    skip();
  }
  if (!tail.empty()) text += " " + tail;
  Command c;
  c.this_ = std::move(text);
  return Expression::make<Kind::Command>(std::move(c));
}

// The statement's source text, from its first token up to the next semicolon.
Expression Parser::parse_statement_as_command() {
  const std::size_t first = position_;
  while (!at_end() && !check(TokenType::Semicolon)) skip();
  Command c;
  if (position_ > first) c.this_ = sql_.empty() ? join_tokens(first, position_) : source_slice(first, position_ - 1);
  return Expression::make<Kind::Command>(std::move(c));
}

Expression Parser::parse_using_statement() {
  const std::size_t first = position_;
  while (!at_end() && !check(TokenType::Semicolon)) skip();
  Command c;
  if (!sql_.empty()) {
    if (position_ > first) c.this_ = source_slice(first, position_ - 1);
  } else {
    for (std::size_t i = first; i < position_; ++i) c.this_ += (i > first ? " " : "") + written_token(i, false);
  }
  return Expression::make<Kind::Command>(std::move(c));
}

// DEALLOCATE [PREPARE] name
Expression Parser::parse_deallocate() {
  skip();
  Command c;
  if (check_identifier_word("PREPARE")) {
    skip();
    c.this_ = "DEALLOCATE PREPARE";
    if (!at_end() && !check(TokenType::Semicolon)) {
      const std::string name = written_token(position_, false);
      skip();
      if (!name.empty()) c.this_ += " " + name;
    }
  } else {
    c.this_ = "DEALLOCATE";
    // Each token as written: a string without its quotes would read back as other tokens.
    while (!at_end() && !check(TokenType::Semicolon)) {
      c.this_ += " " + written_token(position_, false);
      skip();
    }
  }
  return Expression::make<Kind::Command>(std::move(c));
}

bool Parser::is_snowflake_declare_block() const {
  if (!check(TokenType::Declare)) return false;
  for (std::size_t n = 1; n <= 128; ++n) {
    if (!peek_at(n)) return false;
    if (check_at(n, TokenType::Begin)) return true;
  }
  return false;
}

// DECLARE ... BEGIN ... END as one text, through the END that closes the first BEGIN; an unclosed
// block keeps every token to the end of the input.
Expression Parser::parse_snowflake_declare_block() {
  const std::size_t first = position_;
  std::size_t begin = position_;
  while (has(begin) && token_at(begin).token_type != TokenType::Begin) ++begin;
  if (const std::optional<std::size_t> close = block_end(begin)) skip(*close + 1 - position_);
  else
    while (!at_end()) skip();
  Command c;
  c.this_ = sql_.empty() ? join_tokens(first, position_) : source_slice(first, position_ - 1);
  return Expression::make<Kind::Command>(std::move(c));
}

Expression Parser::parse_call_statement() {
  std::vector<TextPiece> pieces;
  pieces.push_back(token_piece("CALL"));
  while (!at_end() && !check(TokenType::Semicolon)) pieces.push_back(token_piece(written_token(position_, false)));
  return command_from_pieces(std::move(pieces));
}

Expression Parser::parse_remove_command() {
  std::vector<TextPiece> pieces;
  pieces.push_back(token_piece(upper(peek().text)));
  while (!at_end() && !check(TokenType::Semicolon)) pieces.push_back(token_piece(written_token(position_, false)));
  return command_from_pieces(std::move(pieces));
}

Expression Parser::parse_get_command() {
  std::vector<TextPiece> pieces;
  pieces.push_back(token_piece("GET"));
  while (!at_end() && !check(TokenType::Semicolon)) pieces.push_back(token_piece(written_token(position_, false)));
  return command_from_pieces(std::move(pieces));
}

// UNLOAD ... with its own spacing: none inside parentheses and brackets, none before , ) ] ;
Expression Parser::parse_unload() {
  std::string text = take_text() + " ";
  auto no_space_before_next = [this] {
    return at_end() || check(TokenType::RParen) || check(TokenType::Comma) || check(TokenType::Semicolon) ||
           check(TokenType::LBracket) || check(TokenType::RBracket);
  };
  while (!at_end() && !check(TokenType::Semicolon)) {
    const TokenType t = peek().token_type;
    if (t == TokenType::String) {
      text += written_token(position_, false);
      skip();
      if (!(at_end() || check(TokenType::RParen) || check(TokenType::Comma) || check(TokenType::Semicolon)))
        text += ' ';
    } else if (parser::eq_word(peek().text, "ARRAY") && check_next(TokenType::LBracket)) {
      text += take_text() + "[";
      skip();
      while (!at_end() && !check(TokenType::RBracket)) {
        text += written_token(position_, false);
        skip();
        if (match(TokenType::Comma)) text += ", ";
      }
      if (match(TokenType::RBracket)) text += "]";
    } else {
      text += written_token(position_, false);
      skip();
      if (t != TokenType::LParen && t != TokenType::LBracket && !no_space_before_next()) text += ' ';
    }
  }
  Command c;
  c.this_ = std::move(text);
  return Expression::make<Kind::Command>(std::move(c));
}

// ------------------------------------------------------------------ DROP

// The object kinds each belong to a rule of the schema-object DDL; the routes whose rule is not
// there yet say so.
Result<Expression> Parser::parse_drop() {
  std::vector<std::string> leading;
  if (!at_end()) leading.assign(peek().leading_comments.begin(), peek().leading_comments.end());
  QL_TRY_VOID(expect(TokenType::Drop));
  if (features_.drop_temporary_objects && check(TokenType::Temporary)) {
    skip();
    if (check(TokenType::View)) return parse_drop_view(false);
    return parse_drop(std::move(leading), false);
  }
  if (check_identifier_word("ICEBERG") && check_next(TokenType::Table)) {
    skip();
    return parse_drop(std::move(leading), true);
  }
  return parse_drop_object(std::move(leading));
}

Result<Expression> Parser::parse_drop_object(std::vector<std::string> leading_comments) {
  switch (peek().token_type) {
    case TokenType::Database: return parse_drop_database();
    case TokenType::Schema: return parse_drop_schema();
    case TokenType::Table: return parse_drop(std::move(leading_comments), false);
    case TokenType::Function: return parse_drop_function();
    case TokenType::Index: return parse_drop_index();
    case TokenType::Materialized: skip(); return parse_drop_view(true);
    case TokenType::Procedure: return parse_drop_procedure();
    case TokenType::Sequence: return parse_drop_sequence();
    case TokenType::View: return parse_drop_view(false);
    case TokenType::Trigger: return parse_drop_trigger();
    case TokenType::Type: return parse_drop_type();
    case TokenType::Namespace: return parse_drop_namespace();
    case TokenType::Domain: return parse_drop_domain();
    default: break;
  }
  if (!at_end()) {
    static constexpr std::string_view kAccess[] = {"ROW",     "USER",     "ROLE",     "QUOTA",      "NAMED",
                                                   "POLICY",  "PROFILE",  "WORKLOAD", "RESOURCE",   "DICTIONARY"};
    static constexpr std::string_view kAccount[] = {"TAG",   "TASK",   "PIPE",    "STAGE",     "SHARE",
                                                    "STREAM", "NETWORK", "WAREHOUSE", "INTEGRATION"};
    const std::string word = upper(peek().text);
    bool command = false;
    if (features_.drop_access_objects_as_text) {
      for (std::string_view w : kAccess) command = command || word == w;
      command = command || check(TokenType::Partition) || check(TokenType::Settings);
    }
    if (features_.drop_account_objects_as_text) {
      for (std::string_view w : kAccount) command = command || word == w;
      command = command || (word == "FILE" && check_word_at(1, "FORMAT"));
    }
    if (command) return parse_drop_command();
  }
  return fail<Msg::expected_drop_object>(at_end() ? std::string_view("end of input")
                                                  : token_type_name(peek().token_type));
}

// DROP NAMESPACE [IF EXISTS] a.b.c [CASCADE | RESTRICT]
Result<Expression> Parser::parse_drop_namespace() {
  skip();
  DropNamespace d;
  d.if_exists = match_seq({TokenType::If, TokenType::Exists});
  QL_TRY(first, expect_identifier());
  std::string name = std::move(first);
  while (match(TokenType::Dot)) {
    QL_TRY(part, expect_identifier());
    name += "." + part;
  }
  d.name = ident(std::move(name));
  if (match(TokenType::Cascade)) d.cascade = true;
  else (void)match(TokenType::Restrict);
  return Expression::make<Kind::DropNamespace>(std::move(d));
}

// DROP DOMAIN [IF EXISTS] name [, ...] [CASCADE | RESTRICT]. The tree has no node of its own for
// it and DROP TYPE is another statement, so once read it is kept as text under its own word.
Result<Expression> Parser::parse_drop_domain() {
  const std::size_t from = position_;
  skip();
  (void)match_seq({TokenType::If, TokenType::Exists});
  do {
    QL_TRY_VOID(parse_table_name());
  } while (match(TokenType::Comma));
  if (!match(TokenType::Cascade)) (void)match(TokenType::Restrict);
  const std::size_t to = position_;
  set_position(from);
  std::vector<TextPiece> pieces;
  pieces.push_back({"DROP", TokenType::Var});
  pieces.push_back(token_piece(upper(peek().text)));
  while (position_ < to) pieces.push_back(token_piece(written_token(position_, false)));
  return command_from_pieces(std::move(pieces));
}

// DROP of an object kept as text: DROP, the object word(s), then the statement's tokens.
Expression Parser::parse_drop_command() {
  std::vector<TextPiece> pieces;
  pieces.push_back({"DROP", TokenType::Var});
  const bool file_format = parser::eq_word(peek().text, "FILE");
  pieces.push_back(token_piece(upper(peek().text)));
  if (file_format) pieces.push_back(token_piece(upper(peek().text)));
  while (!at_end() && !check(TokenType::Semicolon)) pieces.push_back(token_piece(written_token(position_, false)));
  return command_from_pieces(std::move(pieces));
}

}  // namespace vernatic
