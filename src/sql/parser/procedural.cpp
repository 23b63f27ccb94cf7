// Procedural statements: BEGIN (a transaction, a TRY / CATCH block or a block kept as text),
// DECLARE and EXECUTE.
#include "sql/parser/internal.hpp"

namespace vernatic {

using namespace parser_detail;

namespace {

bool identifier_like(const Token* t) {
  return t && (t->token_type == TokenType::Identifier || t->token_type == TokenType::QuotedIdentifier ||
               t->token_type == TokenType::Var);
}

Expression plain(std::string text) { return Expression::make<Kind::Identifier>(ident(std::move(text))); }

std::string quoted(std::string_view text, char q) {
  std::string out(1, q);
  for (char c : text) {
    out += c;
    if (c == q) out += q;
  }
  return out + q;
}

// IF, FOR, LOOP, WHILE or REPEAT after END: the end of a statement that opened no level.
bool is_compound_end_word(const Token& t) {
  if (t.token_type == TokenType::For || t.token_type == TokenType::If) return true;
  for (std::string_view w : {"IF", "FOR", "LOOP", "WHILE", "REPEAT"})
    if (parser::eq_word(t.text, w)) return true;
  return false;
}

}  // namespace

// ------------------------------------------------------------------ BEGIN ... END

// The position of the END that closes the BEGIN at `begin`, or nothing when the input ends first.
// BEGIN and CASE open a level; END closes one (END CASE the level of its CASE). Where the dialect
// has them, END IF, END LOOP and the like end a statement that opened no level: counted as the
// block's END, they would end the block early and leave its rest as statements of their own.
std::optional<std::size_t> Parser::block_end(std::size_t begin) const {
  std::size_t depth = 0;
  for (std::size_t i = begin; has(i); ++i) {
    const TokenType t = token_at(i).token_type;
    if (t == TokenType::Begin || t == TokenType::Case) {
      ++depth;
      continue;
    }
    if (t != TokenType::End || depth == 0) continue;
    const Token* next = has(i + 1) ? &token_at(i + 1) : nullptr;
    if (next && features_.compound_end_words && is_compound_end_word(*next)) {
      ++i;
      continue;
    }
    if (--depth == 0) return i;
    if (next && next->token_type == TokenType::Case) ++i;
  }
  return std::nullopt;
}

// At BEGIN: consumes the block through the END that closes it and gives that END's position. An
// unclosed block is refused: its text would lose a token or gain an END it never had.
Result<std::size_t> Parser::read_block() {
  const std::optional<std::size_t> close = block_end(position_);
  if (!close) {
    while (!at_end()) skip();
    QL_TRY_VOID(expect(TokenType::End));
  }
  skip(*close + 1 - position_);
  return *close;
}

// Whether the block opened at `begin` holds a statement closed by END IF, END LOOP and the like.
bool Parser::block_has_compound_statement(std::size_t begin) const {
  if (!features_.compound_end_words) return false;
  const std::optional<std::size_t> close = block_end(begin);
  if (!close) return false;
  for (std::size_t i = begin; i + 1 < *close; ++i)
    if (token_at(i).token_type == TokenType::End && is_compound_end_word(token_at(i + 1))) return true;
  return false;
}

// ------------------------------------------------------------------ BEGIN

Result<Expression> Parser::parse_begin_block() {
  QL_TRY_VOID(expect(TokenType::Begin));
  const Token* t = peek_at(0);
  if (!t || t->token_type == TokenType::Semicolon || t->token_type == TokenType::Transaction) return parse_begin_transaction();
  if (identifier_like(t)) {
    for (std::string_view w : {"TRAN", "WORK", "DEFERRED", "IMMEDIATE", "EXCLUSIVE"})
      if (parser::eq_word(t->text, w)) return parse_begin_transaction();
    if (parser::eq_word(t->text, "TRY")) return parse_try_catch_block("TRY");
    if (parser::eq_word(t->text, "CATCH")) return parse_try_catch_block("CATCH");
  }
  return parse_command();
}

// BEGIN [DEFERRED | IMMEDIATE | EXCLUSIVE] [TRAN | WORK | TRANSACTION [name]] [WITH MARK 'd'] [modes]
Expression Parser::parse_begin_transaction() {
  Transaction tr;
  std::optional<std::string> kind_word;
  for (std::string_view w : {"DEFERRED", "IMMEDIATE", "EXCLUSIVE"}) {
    if (check_identifier_word(w)) {
      kind_word = take_text();
      break;
    }
  }
  bool keyword = false;
  if (match_identifier_word("TRAN") || match_identifier_word("WORK") || match(TokenType::Transaction)) {
    keyword = true;
    if (!at_end() && (identifier_like(peek_at(0)) || (!check(TokenType::With) && can_be_alias()))) {
      tr.this_ = plain(take_text());
      kind_word.reset();
    }
  }
  if (!tr.this_ && kind_word) tr.this_ = plain(std::move(*kind_word));
  if (match(TokenType::With) && match_identifier_word("MARK"))
    tr.mark = string_lit(check(TokenType::String) ? take_text() : std::string());
  if (!tr.mark && keyword) tr.mark = plain("TRANSACTION");
  std::string modes;
  while (!at_end() && (identifier_like(peek_at(0)) || can_be_alias())) {
    std::string mode;
    while (!at_end() && (identifier_like(peek_at(0)) || (!check(TokenType::Comma) && can_be_alias())))
      mode += (mode.empty() ? "" : " ") + take_text();
    if (!mode.empty()) modes += (modes.empty() ? "" : ", ") + mode;
    if (!match(TokenType::Comma)) break;
  }
  if (!modes.empty()) tr.modes = plain(std::move(modes));
  return Expression::make<Kind::Transaction>(std::move(tr));
}

// BEGIN TRY ... END TRY [BEGIN CATCH ... END CATCH] as one text; the statements inside are not
// read, so semicolons inside do not end the statement.
Result<Expression> Parser::parse_try_catch_block(std::string word) {
  skip();
  std::vector<TextPiece> pieces;
  pieces.push_back({"BEGIN", TokenType::Begin});
  pieces.push_back({word, TokenType::Var});
  while (!at_end()) {
    if (check(TokenType::End) && peek_at(1) && parser::eq_word(peek_at(1)->text, word)) {
      skip(2);
      pieces.push_back({"END", TokenType::End});
      pieces.push_back({word, TokenType::Var});
      break;
    }
    const Token& t = peek();
    std::string text = t.token_type == TokenType::QuotedIdentifier ? quoted(t.text, '"')
                       : t.token_type == TokenType::String         ? quoted(t.text, '\'')
                                                                   : written_token(position_, false);
    pieces.push_back(token_piece(std::move(text)));
  }
  Command block;
  block.this_ = parser::pieces_to_sql(pieces);
  if (word == "TRY" && check(TokenType::Begin) && check_word_at(1, "CATCH")) {
    QL_TRY(catch_block, parse_begin_block());
    if (const auto* c = catch_block.get_if<Kind::Command>()) block.this_ += " " + c->this_;
  }
  return Expression::make<Kind::Command>(std::move(block));
}

// ------------------------------------------------------------------ DECLARE

// After DECLARE: [OR REPLACE] a, b, c type [DEFAULT v], or a run of declarations separated by
// commas (in a declaration section also semicolons) up to BEGIN. Nothing when no declaration starts here.
Result<std::optional<Expression>> Parser::parse_declare() {
  bool replace = false;
  if (check_word("OR") && check_word_at(1, "REPLACE")) {
    skip(2);
    replace = true;
  }
  {
    Backtrack restart(*this);
    QL_TRY(shared, parse_shared_type_declare(replace));
    if (shared) {
      restart.commit();
      return shared;
    }
  }
  Declare d;
  d.replace = replace;
  while (true) {
    QL_TRY(item, parse_declare_item());
    if (!item) break;
    d.expressions.push_back(std::move(*item));
    // Where declarations form a section, a semicolon separates them; elsewhere it ends the DECLARE,
    // and the next statement (PRINT @x, say) is no declaration.
    const bool separator = match(TokenType::Comma) || (features_.declare_sections && match(TokenType::Semicolon));
    if (!separator || check(TokenType::Begin)) break;
  }
  if (d.expressions.empty()) return std::nullopt;
  return std::optional<Expression>(Expression::make<Kind::Declare>(std::move(d)));
}

// a, b, c type [= | DEFAULT value]: one item for every name.
Result<std::optional<Expression>> Parser::parse_shared_type_declare(bool replace) {
  QL_TRY(first, try_parse_identifier());
  if (!first || !check(TokenType::Comma)) return std::nullopt;
  std::vector<Expression> others;
  while (match(TokenType::Comma)) {
    QL_TRY(next, try_parse_identifier());
    if (!next) break;
    others.push_back(std::move(*next));
  }
  // No type after the names (a, b = 1): a run of declarations, the last one with its value.
  if (others.empty() || at_end() || check(TokenType::Semicolon) || check(TokenType::Eq) || check(TokenType::Default))
    return std::nullopt;
  DeclareItem item;
  item.this_ = std::move(*first);
  item.additional_names = std::move(others);
  const std::size_t type_from = position_;
  QL_TRY(type, parse_data_type());
  item.kind = parser::declared_type_text(type);
  if (item.kind->empty()) item.kind = spaced_tokens(type_from, position_);
  if (match(TokenType::Eq) || match(TokenType::Default)) QL_TRY_ASSIGN(item.default_, parse_expression());
  // A comma after the type makes a run of declarations whose first ones have no type
  // (a, b INT = 1, c INT), as they are written.
  if (check(TokenType::Comma)) return std::nullopt;
  Declare d;
  d.replace = replace;
  d.expressions.push_back(Expression::make<Kind::DeclareItem>(std::move(item)));
  return std::optional<Expression>(Expression::make<Kind::Declare>(std::move(d)));
}

// [VAR | VARIABLE] name [CURSOR [FOR query] | [AS] type | [AS] TABLE [(columns)]] [= | DEFAULT value]
Result<std::optional<Expression>> Parser::parse_declare_item() {
  if (identifier_like(peek_at(0)) && (check_word("VAR") || check_word("VARIABLE"))) skip();
  QL_TRY(name, try_parse_identifier());
  if (!name) return std::nullopt;
  DeclareItem item;
  item.this_ = std::move(*name);
  auto done = [&item]() { return std::optional<Expression>(Expression::make<Kind::DeclareItem>(std::move(item))); };
  if (at_end()) return done();
  if (check_identifier_word("CURSOR")) {
    skip();
    if (match(TokenType::For)) {
      const std::size_t from = position_;
      while (!at_end() && !check(TokenType::Semicolon)) skip();
      item.kind = "CURSOR FOR " + spaced_tokens(from, position_);
    } else {
      item.kind = "CURSOR";
    }
    return done();
  }
  item.has_as = match(TokenType::As);
  if (match(TokenType::Table)) {
    if (!check(TokenType::LParen)) {
      item.kind = "TABLE";
      return done();
    }
    skip();
    const std::size_t from = position_;
    std::size_t depth = 0;
    while (!at_end() && !(depth == 0 && check(TokenType::RParen))) {
      if (check(TokenType::LParen)) ++depth;
      else if (check(TokenType::RParen)) --depth;
      skip();
    }
    item.kind = "TABLE (" + spaced_tokens(from, position_) + ")";
    QL_TRY_VOID(expect(TokenType::RParen));
    return done();
  }
  const bool no_type = at_end() || check(TokenType::Comma) || check(TokenType::Semicolon) || check(TokenType::Eq) ||
                       check(TokenType::Default);
  if (!no_type) {
    const std::size_t type_from = position_;
    QL_TRY(type, parse_data_type());
    item.kind = parser::declared_type_text(type);
    if (item.kind->empty()) item.kind = spaced_tokens(type_from, position_);
  }
  if (match(TokenType::Eq) || match(TokenType::Default)) QL_TRY_ASSIGN(item.default_, parse_expression());
  return done();
}

namespace parser {

// Empty for a kind with no spelling of its own here (ARRAY, INTERVAL, nested types): the caller
// takes the tokens the type was read from, which read back as the same type.
std::string declared_type_text(const DataType& type) {
  using T = DataType;
  auto with = [](std::string word, std::optional<std::uint32_t> n, std::optional<std::uint32_t> s = std::nullopt) {
    if (!n) return word;
    word += "(" + std::to_string(*n);
    if (s) word += ", " + std::to_string(*s);
    return word + ")";
  };
  if (std::holds_alternative<T::Boolean>(type.v)) return "BOOLEAN";
  if (const auto* t = std::get_if<T::TinyInt>(&type.v)) return with("TINYINT", t->length);
  if (const auto* t = std::get_if<T::SmallInt>(&type.v)) return with("SMALLINT", t->length);
  if (const auto* t = std::get_if<T::Int>(&type.v)) return with(t->integer_spelling ? "INTEGER" : "INT", t->length);
  if (const auto* t = std::get_if<T::BigInt>(&type.v)) return with("BIGINT", t->length);
  if (const auto* t = std::get_if<T::Float>(&type.v)) return with("FLOAT", t->precision, t->precision ? t->scale : std::nullopt);
  if (const auto* t = std::get_if<T::Double>(&type.v)) return with("DOUBLE", t->precision, t->precision ? t->scale : std::nullopt);
  if (const auto* t = std::get_if<T::Decimal>(&type.v)) return with("DECIMAL", t->precision, t->precision ? t->scale : std::nullopt);
  if (const auto* t = std::get_if<T::Char>(&type.v)) return with("CHAR", t->length);
  if (const auto* t = std::get_if<T::VarChar>(&type.v)) return with("VARCHAR", t->length);
  if (const auto* t = std::get_if<T::String>(&type.v)) return with("STRING", t->length);
  if (std::holds_alternative<T::Text>(type.v)) return "TEXT";
  if (const auto* t = std::get_if<T::Binary>(&type.v)) return with("BINARY", t->length);
  if (const auto* t = std::get_if<T::VarBinary>(&type.v)) return with("VARBINARY", t->length);
  if (std::holds_alternative<T::Blob>(type.v)) return "BLOB";
  if (std::holds_alternative<T::Date>(type.v)) return "DATE";
  if (const auto* t = std::get_if<T::Time>(&type.v)) return with("TIME", t->precision);
  if (const auto* t = std::get_if<T::Timestamp>(&type.v)) return with("TIMESTAMP", t->precision);
  if (std::holds_alternative<T::Json>(type.v)) return "JSON";
  if (std::holds_alternative<T::Uuid>(type.v)) return "UUID";
  if (const auto* t = std::get_if<T::Custom>(&type.v)) return t->name;
  return {};
}

}  // namespace parser

// ------------------------------------------------------------------ EXECUTE

// EXEC[UTE] name | (expr) [@p = value | @p | name = value [OUTPUT], ...] [WITH ...]
Result<Expression> Parser::parse_execute() {
  const std::size_t start = position_;
  QL_TRY_VOID(expect(TokenType::Execute));
  ExecuteStatement x;
  if (match(TokenType::LParen)) {
    Expression inner = Expression::make<Kind::Null>(Null{});
    {
      // An expression that does not read stands as NULL; the parenthesis must still close.
      auto e = parse_or();
      if (e) inner = std::move(*e);
    }
    QL_TRY_VOID(expect(TokenType::RParen));
    Paren p;
    p.this_ = std::move(inner);
    x.this_ = Expression::make<Kind::Paren>(std::move(p));
  } else {
    QL_TRY(table, parse_table_name());
    x.this_ = Expression::make<Kind::Table>(std::move(table));
    // A procedure taking plain literal arguments (EXEC sp_rename 'a', 'b', as the T-SQL writer
    // renames a table) has no structured form: kept as text, it reads back as written.
    if (check(TokenType::String) || check(TokenType::NationalString) || check(TokenType::Number)) {
      set_position(start + 1);
      return parse_command();
    }
  }
  while (check(TokenType::Parameter) || check(TokenType::Var)) {
    ExecuteParameter param;
    const std::string text = take_text();
    param.name = !text.empty() && text[0] == '@' ? text : "@" + text;
    if (match(TokenType::Eq)) {
      QL_TRY_ASSIGN(param.value, parse_primary());
    } else {
      param.value = column_expr(ident(param.name));
      param.positional = true;
    }
    param.output = match(TokenType::Output);
    x.parameters.push_back(std::move(param));
    if (!match(TokenType::Comma)) break;
  }
  if (check(TokenType::With)) {
    const std::size_t from = position_;
    while (!at_end() && !check(TokenType::Semicolon)) skip();
    x.suffix = join_tokens(from, position_);
  }
  return Expression::make<Kind::Execute>(std::move(x));
}

}  // namespace vernatic
