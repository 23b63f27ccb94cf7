// Parse entries, the statement loop and statement start, the token cursor, word tests,
// errors and the name readers.
#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include "base/unicode.hpp"
#include "sql/parser/internal.hpp"
#include "sql/tokens/keyword_classes.hpp"
#include "sql/tokens/tokenizer.hpp"

namespace vernatic {

using namespace parser_detail;

namespace {

const std::vector<std::string> kNoComments;

unsigned char fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

bool eq_bytes(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (fold(static_cast<unsigned char>(a[i])) != fold(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Long words in 16-byte blocks, short ones byte by byte; the answer is the same.
bool eq_wide(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a.size() >= 16) return parser::eq_ignore_ascii_case_wide(a, b);
  return eq_bytes(a, b);
}

}  // namespace

// Comment and hint text without White_Space at either end.
std::string trim_unicode(std::string_view s);
std::string trim_unicode(std::string_view s) { return std::string(quorlane::base::trim_white_space(s)); }

namespace parser {

bool eq_word(std::string_view text, std::string_view word) { return eq_bytes(text, word); }

}  // namespace parser

// ------------------------------------------------------------------ entries

Parser::Parser(std::vector<Token> tokens, std::string sql, std::optional<DialectType> dialect)
    : tokens_(std::move(tokens)), sql_(std::move(sql)), dialect_(dialect) {}

Result<std::vector<Expression>> Parser::parse(std::string_view sql) {
  // Built once: the default settings never change and building them costs more than a short parse.
  static const TokenizerConfig kDefaultConfig = TokenizerConfig::default_config();
  return parse_with(sql, kDefaultConfig, std::nullopt);
}

Result<std::vector<Expression>> Parser::parse_with_dialect(std::string_view sql, const Dialect& dialect) {
  return parse_with(sql, dialect.tokenizer_config, dialect.dialect_type);
}

Result<std::vector<Expression>> Parser::parse_with(std::string_view sql, const TokenizerConfig& config,
                                                   std::optional<DialectType> dialect) {
  QL_TRY(p, from_sql(sql, config, dialect));
  return p.parse_statements();
}

Result<Parser> Parser::from_sql(std::string_view sql, const TokenizerConfig& config,
                                std::optional<DialectType> dialect) {
  QL_TRY(tokens, Tokenizer::tokenize(config, sql));
  return Parser(std::move(tokens), std::string(sql), dialect);
}

// ------------------------------------------------------------------ cursor

const Token& Parser::peek() const {
  if (position_ < tokens_.size()) return tokens_[position_];
  return tokens_.back();
}

Token Parser::advance() {
  if (position_ < tokens_.size()) return tokens_[position_++];
  return tokens_.back();
}

const std::vector<std::string>& Parser::previous_trailing_comments() const {
  if (position_ == 0 || position_ > tokens_.size()) return kNoComments;
  return tokens_[position_ - 1].trailing_comments;
}

bool Parser::check_next_word(std::string_view word) const {
  const Token* n = next_token();
  return n && (n->token_type == TokenType::Var || n->token_type == TokenType::Identifier) && eq_bytes(n->text, word);
}

namespace {

// The texts of a token run with the spacing of the input between them.
std::string join_token_texts(const std::vector<Token>& tokens, std::size_t from, std::size_t to,
                             std::string_view sql) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) {
    if (i > from) {
      const Span& a = tokens[i - 1].span;
      const Span& b = tokens[i].span;
      if (b.start > a.end && b.start <= sql.size()) {
        std::string_view gap = sql.substr(a.end, b.start - a.end);
        const bool blank = std::all_of(gap.begin(), gap.end(), [](char c) {
          return c == ' ' || c == '\t' || c == '\n' || c == '\r';
        });
        out += blank ? std::string(gap) : std::string(" ");
      }
    }
    out += tokens[i].text;
  }
  return out;
}

}  // namespace

Result<Token> Parser::expect(TokenType type) {
  if (check(type)) return advance();
  if (tokens_.empty()) return unexpected(Error::internal("Token list should not be empty"));
  const bool end = at_end();
  const std::string found = end ? std::string("end of input") : std::string(token_type_name(peek().token_type));
  const std::string text = end ? std::string() : peek().text;
  const std::size_t from = position_ >= 3 ? position_ - 3 : 0;
  const std::size_t to = std::min(tokens_.size(), position_ + 4);
  std::string context = join_token_texts(tokens_, from, to, sql_);
  std::replace(context.begin(), context.end(), '\n', ' ');
  return unexpected(error_at_current(
      fmt::format("Expected {}, got {} ('{}') near [{}]", token_type_name(type), found, text, context)));
}

// ------------------------------------------------------------------ word tests

bool Parser::check_word(std::string_view word) const { return !at_end() && eq_bytes(tokens_[position_].text, word); }

bool Parser::match_word(std::string_view word) {
  if (!check_word(word)) return false;
  ++position_;
  return true;
}

bool Parser::match_any_word(std::initializer_list<std::string_view> words) {
  if (at_end()) return false;
  for (std::string_view w : words) {
    if (eq_wide(tokens_[position_].text, w)) {
      ++position_;
      return true;
    }
  }
  return false;
}

bool Parser::match_word_sequence(std::initializer_list<std::string_view> words) {
  std::size_t i = 0;
  for (std::string_view w : words) {
    const Token* t = token_at(position_ + i);
    if (!t || !eq_wide(t->text, w)) return false;
    ++i;
  }
  position_ += i;
  return true;
}

bool Parser::check_identifier_word(std::string_view word) const {
  return !at_end() && is_name_token(tokens_[position_].token_type) && eq_wide(tokens_[position_].text, word);
}

bool Parser::match_identifier_word(std::string_view word) {
  if (!at_end() && is_name_token(tokens_[position_].token_type) && eq_bytes(tokens_[position_].text, word)) {
    ++position_;
    return true;
  }
  return false;
}

bool Parser::is_non_reserved_keyword() const {
  return !at_end() && parser::is_non_reserved_token_type(tokens_[position_].token_type);
}

bool Parser::can_be_alias() const { return parser::can_be_alias(current(), dialect_); }

bool Parser::is_table_alias_keyword() const { return parser::is_extra_alias_keyword(current(), next_token(), dialect_); }

bool Parser::is_keyword_usable_as_name() const {
  return !at_end() && parser::is_keyword_usable_as_name(tokens_[position_].token_type);
}

bool Parser::can_start_name() const {
  if (at_end()) return false;
  switch (tokens_[position_].token_type) {
    case TokenType::All:
    case TokenType::Full:
    case TokenType::Left:
    case TokenType::Next:
    case TokenType::Only:
    case TokenType::Outer:
    case TokenType::Right:
    case TokenType::If:
      return true;
    default:
      return can_be_alias();
  }
}

bool Parser::is_data_type_word() const {
  if (at_end()) return false;
  static constexpr std::string_view kWords[] = {
      "INT",      "MAP",      "REAL",      "CHAR",    "TEXT",    "BOOL",     "DATE",     "TIME",     "BLOB",
      "JSON",     "FLOAT",    "NCHAR",     "ARRAY",   "BIGINT",  "DOUBLE",   "STRING",   "BINARY",   "STRUCT",
      "OBJECT",   "NUMBER",   "INTEGER",   "TINYINT", "DECIMAL", "NUMERIC",  "VARCHAR",  "BOOLEAN",  "VARIANT",
      "SMALLINT", "NVARCHAR", "DATETIME",  "INTERVAL", "VARCHAR2", "TIMESTAMP", "VARBINARY"};
  const std::string& text = tokens_[position_].text;
  for (std::string_view w : kWords)
    if (eq_bytes(text, w)) return true;
  return false;
}

// ------------------------------------------------------------------ errors

Error Parser::error_at_current(std::string message) const {
  if (tokens_.empty()) return Error::internal("Token list should not be empty");
  const Token& t = peek();
  return Error::parse(t.span.line, t.span.column, t.span.start, t.span.end, std::move(message));
}

Error Parser::failed_statement_error(std::string_view statement) const {
  return error_at_current(fmt::format("Failed to parse {} statement", statement));
}

Error Parser::not_supported(std::string_view construct) const {
  return error_at_current(fmt::format("{} is not supported yet", construct));
}

// ------------------------------------------------------------------ names

// {name:Type} in ClickHouse; a brace group without the colon is no parameter.
bool Parser::clickhouse_parameter_here() const {
  if (!is_dialect(DialectType::ClickHouse) || !check(TokenType::LBrace)) return false;
  const Token* name = token_at(position_ + 1);
  const Token* colon = token_at(position_ + 2);
  return name && colon && colon->token_type == TokenType::Colon;
}

namespace {

std::string found_name(const Parser& p) {
  return p.at_end() ? std::string("end of input") : std::string(token_type_name(p.peek().token_type));
}

}  // namespace

Result<std::string> Parser::parse_identifier() {
  if (!at_end() && (is_name_token(peek().token_type) || is_non_reserved_keyword())) return take_text();
  if (clickhouse_parameter_here()) return unexpected(not_supported("A ClickHouse query parameter"));
  return unexpected(error_at_current("Expected identifier, got " + found_name(*this)));
}

Result<std::string> Parser::expect_identifier() {
  if (!at_end() && is_name_token(peek().token_type)) return take_text();
  return unexpected(error_at_current("Expected identifier, got " + found_name(*this)));
}

namespace {

// MySQL names that begin with digits (1abc) reach the parser as a number glued to a word.
bool mysql_number_led(const Parser& p, std::optional<DialectType> d) {
  if (!d || *d != DialectType::MySQL || p.at_end()) return false;
  const auto& toks = p.tokens();
  const std::size_t pos = p.position();
  if (toks[pos].token_type != TokenType::Number || pos + 1 >= toks.size()) return false;
  const Token& n = toks[pos + 1];
  return n.span.start == toks[pos].span.end && (n.token_type == TokenType::Var || n.token_type == TokenType::Identifier);
}

}  // namespace

static Identifier join_mysql_number_led_name(Parser& p) {
  Token first = p.advance();
  std::string name = first.text;
  std::uint64_t end = first.span.end;
  while (!p.at_end()) {
    const Token& t = p.peek();
    if (t.span.start == end && (t.token_type == TokenType::Var || t.token_type == TokenType::Identifier)) {
      name += t.text;
      end = t.span.end;
      p.advance();
    } else {
      break;
    }
  }
  return ident(std::move(name), true);
}

Result<Identifier> Parser::parse_identifier_or_placeholder() {
  if (mysql_number_led(*this, dialect_)) return join_mysql_number_led_name(*this);
  if (check(TokenType::Identifier) || check(TokenType::QuotedIdentifier)) {
    Token t = advance();
    return ident(std::move(t.text), t.token_type == TokenType::QuotedIdentifier);
  }
  if (check(TokenType::Parameter)) {
    Token t = advance();
    const bool digits = !t.text.empty() && std::all_of(t.text.begin(), t.text.end(),
                                                       [](char c) { return c >= '0' && c <= '9'; });
    return ident(digits ? "$" + t.text : std::string("?"));
  }
  if (check(TokenType::Var) || is_non_reserved_keyword()) return ident(take_text());
  if (clickhouse_parameter_here()) return unexpected(not_supported("A ClickHouse query parameter"));
  return unexpected(error_at_current("Expected identifier, got " + found_name(*this)));
}

Result<Identifier> Parser::parse_name_token() {
  if (mysql_number_led(*this, dialect_)) return join_mysql_number_led_name(*this);
  if (!at_end() && is_name_token(peek().token_type)) {
    Token t = advance();
    return ident(std::move(t.text), t.token_type == TokenType::QuotedIdentifier);
  }
  if (clickhouse_parameter_here()) return unexpected(not_supported("A ClickHouse query parameter"));
  return unexpected(error_at_current("Expected identifier, got " + found_name(*this)));
}

Result<Identifier> Parser::expect_name_mysql_aware() {
  if (mysql_number_led(*this, dialect_)) return join_mysql_number_led_name(*this);
  if (!at_end() && (is_name_token(peek().token_type) || can_be_alias())) {
    Token t = advance();
    return ident(std::move(t.text), t.token_type == TokenType::QuotedIdentifier);
  }
  return unexpected(error_at_current("Expected identifier, got " + found_name(*this)));
}

Result<Identifier> Parser::parse_alias_name() {
  if (!at_end()) {
    switch (peek().token_type) {
      case TokenType::Identifier:
      case TokenType::QuotedIdentifier:
      case TokenType::Var:
      case TokenType::All:
      case TokenType::Full:
      case TokenType::Kill:
      case TokenType::Next:
      case TokenType::Only:
      case TokenType::Outer:
      case TokenType::Right:
      case TokenType::If: {
        Token t = advance();
        return ident(std::move(t.text), t.token_type == TokenType::QuotedIdentifier);
      }
      default:
        break;
    }
    if (can_be_alias() || (is_dialect(DialectType::ClickHouse) && is_non_reserved_keyword()))
      return ident(take_text());
    if (is_dialect(DialectType::DuckDB) && check(TokenType::String)) return ident(take_text(), true);
  }
  return unexpected(error_at_current("Expected identifier, got " + found_name(*this)));
}

// ------------------------------------------------------------------ statement loop

template <typename A>
static std::optional<Expression> build_annotated(Expression& e, std::vector<std::string>& comments) {
  if constexpr (HasTrailingComments<A>) {
    A a;
    a.this_ = std::move(e);
    a.trailing_comments = std::move(comments);
    return Expression::make<Kind::Annotated>(std::move(a));
  } else {
    return std::nullopt;
  }
}

Result<Expression> Parser::annotate(Expression e, std::vector<std::string> comments) {
  auto built = build_annotated<KindPayload<Kind::Annotated>::type>(e, comments);
  if (built) return std::move(*built);
  return unexpected(not_supported("A comment in this position"));
}

Result<std::vector<Expression>> Parser::parse_statements() {
  std::vector<Expression> statements;
  while (!at_end()) {
    QL_TRY(stmt, guarded([this] { return parse_statement(); }));
    if (check(TokenType::Semicolon) && !peek().leading_comments.empty()) {
      QL_TRY(wrapped, annotate(std::move(stmt), peek().leading_comments));
      stmt = std::move(wrapped);
    }
    if (is_dialect(DialectType::ClickHouse)) {
      if (check(TokenType::Settings)) {
        ++position_;
        // The assignment list is read and dropped.
        while (true) {
          const std::size_t save = position_;
          auto item = parse_or();
          if (!item) {
            position_ = save;
            break;
          }
          while (check(TokenType::ColonEq)) {
            ++position_;
            QL_TRY_VOID(parse_or());
          }
          if (!match(TokenType::Comma)) break;
        }
      } else if (check(TokenType::Format)) {
        ++position_;
        if (!at_end() && (is_name_token(peek().token_type) || check(TokenType::Null) || is_non_reserved_keyword()))
          ++position_;
      } else if (!at_end() && is_name_token(peek().token_type) && eq_bytes(peek().text, "parallel") &&
                 check_next(TokenType::With)) {
        position_ += 2;
        statements.push_back(std::move(stmt));
        continue;
      }
      while (!at_end() && !check(TokenType::Semicolon)) ++position_;
    } else if (!at_end() && !check(TokenType::Semicolon)) {
      return unexpected(error_at_current("Invalid expression / Unexpected token"));
    }
    while (match(TokenType::Semicolon)) {
    }
    statements.push_back(std::move(stmt));
  }
  return statements;
}

Result<Expression> Parser::parse_statement_guarded() {
  return guarded([this] { return parse_statement(); });
}

Result<Expression> Parser::parse_statement() {
  while (match(TokenType::Semicolon)) {
  }
  if (at_end()) {
    if (tokens_.empty()) return unexpected(Error::internal("Token list should not be empty"));
    return unexpected(error_at_current("Unexpected end of input"));
  }
  return parse_statement_inner();
}

Result<Expression> Parser::parse_query_modifiers(Expression e) {
  // ORDER BY, LIMIT and the like after a parenthesised query are a later addition.
  if (check(TokenType::Order) || check(TokenType::OrderBy) || check(TokenType::Limit) ||
      check(TokenType::Offset) || check(TokenType::Fetch) || (check(TokenType::Distribute) && check_next(TokenType::By)) ||
      (check(TokenType::Sort) && check_next(TokenType::By)) || (check(TokenType::Cluster) && check_next(TokenType::By)))
    return unexpected(not_supported("A clause after a parenthesised query"));
  return e;
}

Result<Expression> Parser::parse_statement_inner() {
  const TokenType t = peek().token_type;
  if (t == TokenType::LParen) {
    const Token* n = next_token();
    const TokenType nt = n ? n->token_type : TokenType::Eof;
    const bool nested = n && (nt == TokenType::Select || nt == TokenType::With || nt == TokenType::Pivot ||
                              nt == TokenType::Unpivot || nt == TokenType::From ||
                              (nt == TokenType::Var && eq_bytes(n->text, "explain")));
    if (nested) {
      ++position_;
      QL_TRY(inner, parse_statement_guarded());
      QL_TRY_VOID(expect(TokenType::RParen));
      QL_TRY(set, parse_set_operations(subquery(std::move(inner))));
      return parse_query_modifiers(std::move(set));
    }
    if (n && nt == TokenType::LParen) {
      ++position_;
      QL_TRY(inner, parse_statement_guarded());
      QL_TRY(inner_set, parse_set_operations(std::move(inner)));
      QL_TRY_VOID(expect(TokenType::RParen));
      QL_TRY(outer, parse_set_operations(subquery(std::move(inner_set))));
      std::vector<std::string> pre = previous_trailing_comments();
      if (check(TokenType::As)) {
        ++position_;
        QL_TRY(name, parse_identifier_or_placeholder());
        Alias a;
        a.this_ = std::move(outer);
        a.alias = std::move(name);
        a.pre_alias_comments = std::move(pre);
        a.trailing_comments = previous_trailing_comments();
        return Expression::make<Kind::Alias>(std::move(a));
      }
      return parse_query_modifiers(std::move(outer));
    }
    QL_TRY(e, parse_expression());
    std::vector<std::string> pre = previous_trailing_comments();
    if (!check(TokenType::As)) return e;
    Alias a;
    a.this_ = std::move(e);
    a.pre_alias_comments = std::move(pre);
    if (!check_next(TokenType::LParen)) {
      ++position_;
      QL_TRY(name, parse_identifier_or_placeholder());
      a.alias = std::move(name);
      a.trailing_comments = previous_trailing_comments();
      return Expression::make<Kind::Alias>(std::move(a));
    }
    position_ += 2;
    while (true) {
      QL_TRY(name, parse_identifier_or_placeholder());
      a.column_aliases.push_back(std::move(name));
      if (match(TokenType::Comma)) continue;
      QL_TRY_VOID(expect(TokenType::RParen));
      break;
    }
    a.trailing_comments = previous_trailing_comments();
    return Expression::make<Kind::Alias>(std::move(a));
  }
  if (t == TokenType::From) return unexpected(not_supported("A FROM-first query"));
  if (t == TokenType::Hint) {
    Token hint = advance();
    std::string comment = "/* + " + trim_unicode(hint.text) + " */";
    QL_TRY(stmt, parse_statement_guarded());
    if (auto* s = stmt.get_if<Kind::Select>()) s->leading_comments.insert(s->leading_comments.begin(), std::move(comment));
    return stmt;
  }
  if (t == TokenType::Select) {
    QL_TRY(sel, parse_select());
    return parse_set_operations(std::move(sel));
  }
  if (t == TokenType::With) return unexpected(not_supported("A WITH clause"));
  return dispatch_statement();
}

Result<Expression> Parser::dispatch_statement() {
  std::string word = peek().text;
  for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (is_name_token(peek().token_type) || word.empty())
    return unexpected(not_supported(fmt::format("A statement starting with {}", token_type_name(peek().token_type))));
  return unexpected(not_supported(fmt::format("The {} statement", word)));
}

}  // namespace vernatic
