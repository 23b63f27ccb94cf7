// Loading and unloading: COPY with its locations and parameters, PUT, the warehouse objects kept
// as text (CREATE STAGE, FILE FORMAT, TAG, STREAM), CREATE TASK, EXPORT DATA and LOAD DATA.
#include <algorithm>

#include "sql/parser/internal.hpp"
#include "sql/parser/statement_token_sets.hpp"

namespace vernatic {

using namespace parser_detail;

namespace {

// Whether `next` follows `prev` with no blank between them.
bool glued(const Token& prev, const Token& next) { return next.span.start <= prev.span.end; }

bool is_at_word(const Token* t) { return t && t->token_type == TokenType::Var && !t->text.empty() && t->text[0] == '@'; }

Expression word_column(std::string text) { return column_expr(ident(std::move(text))); }

Expression placeholder() { return Expression::make<Kind::Placeholder>(Placeholder{}); }

Expression raw_node(std::string sql) {
  Raw r;
  r.sql = std::move(sql);
  return Expression::make<Kind::Raw>(std::move(r));
}

// Option words that never take the word after them as their value.
bool is_valueless_option(std::string_view upper_name) {
  static constexpr std::string_view kWords[] = {
      "NOLOAD",       "ESCAPE",       "ROUNDEC",       "COMPUPDATE",     "STATUPDATE",      "FILLRECORD",
      "TRIMBLANKS",   "EMPTYASNULL",  "BLANKSASNULL",  "REMOVEQUOTES",   "EXPLICIT_IDS",    "IGNOREHEADER",
      "ACCEPTANYDATE", "ACCEPTINVCHARS", "TRUNCATECOLUMNS", "IGNOREBLANKLINES"};
  for (std::string_view w : kWords)
    if (upper_name == w) return true;
  return false;
}

// One pair of a CREDENTIALS list: KEY = 'value'.
std::optional<std::pair<std::string, std::string>> credential_pair(const Expression& item) {
  const auto* eq = item.get_if<Kind::Eq>();
  if (!eq) return std::nullopt;
  const auto* key = eq->left.get_if<Kind::Column>();
  const auto* value = eq->right.get_if<Kind::Literal>();
  if (!key || !value) return std::nullopt;
  const auto* text = value->get_if<Literal::String>();
  return std::make_pair(key->name.name, text ? text->_0.str() : std::string());
}

}  // namespace

bool Parser::check_copy_keyword() const { return is_non_reserved_keyword(); }

bool Parser::check_at_word() const { return is_at_word(peek_at(0)); }

// ------------------------------------------------------------------ COPY

Result<Expression> Parser::parse_copy() {
  QL_TRY_VOID(expect(TokenType::Copy));
  CopyStmt c;
  c.is_into = match(TokenType::Into);
  QL_TRY_ASSIGN(c.this_, parse_copy_target());
  bool operands = true;
  if (match(TokenType::From)) {
    c.kind = true;
  } else if (!match(TokenType::To)) {
    operands = check(TokenType::LParen) || check(TokenType::DAt) || check(TokenType::Parameter) ||
               check(TokenType::String) || check_at_word();
  }
  if (operands) QL_TRY_VOID(parse_copy_operands(c));
  QL_TRY_VOID(parse_copy_parameters(c));
  return Expression::make<Kind::Copy>(std::move(c));
}

// A sub-query, a location, or a table with an optional column list.
Result<Expression> Parser::parse_copy_target() {
  if (check(TokenType::LParen)) return parse_primary();
  if (check(TokenType::DAt) || check(TokenType::String) || check_at_word()) return parse_file_location();
  QL_TRY(table, parse_table_name());
  Expression t = Expression::make<Kind::Table>(std::move(table));
  if (!check(TokenType::LParen) || check_next(TokenType::Select)) return t;
  skip();
  Schema s;
  s.this_ = std::move(t);
  do {
    QL_TRY(name, parse_identifier());
    s.expressions.push_back(word_column(std::move(name)));
  } while (match(TokenType::Comma));
  QL_TRY_VOID(expect(TokenType::RParen));
  return Expression::make<Kind::Schema>(std::move(s));
}

// The locations, tables or query after FROM or TO, separated by commas.
Result<void> Parser::parse_copy_operands(CopyStmt& c) {
  if (match(TokenType::Parameter)) {
    c.files.push_back(placeholder());
  } else if (check(TokenType::LParen)) {
    if (!check_next(TokenType::Select)) return {};
    QL_TRY(query, parse_primary());
    c.files.push_back(std::move(query));
  }
  while (!at_end() && !check(TokenType::Semicolon)) {
    if (!c.files.empty() && !match(TokenType::Comma)) return {};
    if (at_end()) return {};
    const bool word = (check(TokenType::Var) && !check_at_word()) || check_copy_keyword();
    if (word && check_next(TokenType::Eq)) return {};
    if (check(TokenType::With)) return {};
    const bool accepted = check(TokenType::DAt) || check(TokenType::String) || check(TokenType::Var) ||
                          check(TokenType::QuotedIdentifier) || check(TokenType::Parameter) || check_copy_keyword();
    if (!accepted) return {};
    if ((check(TokenType::QuotedIdentifier) || (check(TokenType::Var) && !check_at_word())) &&
        check_next(TokenType::Dot)) {
      QL_TRY(table, parse_table_name());
      c.files.push_back(Expression::make<Kind::Table>(std::move(table)));
    } else if (match(TokenType::Parameter)) {
      c.files.push_back(placeholder());
    } else {
      QL_TRY(location, parse_file_location());
      c.files.push_back(std::move(location));
    }
  }
  return {};
}

// Parameters written one after another, or as a (WITH) ( ... ) list.
Result<void> Parser::parse_copy_parameters(CopyStmt& c) {
  while (!at_end() && !check(TokenType::Semicolon)) {
    const bool with = check(TokenType::With);
    if (check_at(with ? 1 : 0, TokenType::LParen)) {
      // Options read before a WITH list join it. Before a bare list (written with them, it
      // would read as the table's columns) and after credentials (which have no place in a
      // list), the list is left unread and the statement refused.
      if (c.credentials || (!with && !c.params.empty())) return {};
      skip(with ? 2 : 1);
      c.with_wrapped = with;
      c.bracketed = !with;
      while (!at_end() && !check(TokenType::RParen)) {
        QL_TRY(p, parse_copy_parameter());
        c.params.push_back(std::move(p));
        (void)match(TokenType::Comma);
      }
      QL_TRY_VOID(expect(TokenType::RParen));
      return {};
    }
    // The legacy WITH before options written one after another says nothing; before anything
    // else it is left to be refused.
    Backtrack mark(*this);
    if (with) skip();
    if (!check(TokenType::Var) && !check_copy_keyword()) return {};
    mark.commit();
    QL_TRY(p, parse_copy_parameter());
    if (p.name.size() != 11 || !parser::eq_word(p.name, "CREDENTIALS")) {
      c.params.push_back(std::move(p));
      continue;
    }
    const Literal* lit = p.value ? p.value->get_if<Kind::Literal>() : nullptr;
    if (lit && lit->get_if<Literal::String>()) {
      Credentials cr;
      cr.credentials.emplace_back(std::string(), lit->get_if<Literal::String>()->_0);
      c.credentials = std::move(cr);
    } else if (!lit) {
      Credentials cr;
      for (const Expression& item : p.values)
        if (auto pair = credential_pair(item)) cr.credentials.push_back(std::move(*pair));
      c.credentials = std::move(cr);
    }
  }
  return {};
}

// A stage path (@stage/dir/), a quoted URL, a quoted name or a bare word.
Result<Expression> Parser::parse_file_location() {
  std::string text;
  if (match(TokenType::DAt)) {
    text = "@";
    if (match(TokenType::Tilde)) text += "~";
    else if (match(TokenType::Mod) || match(TokenType::Percent)) text += "%";
    // A quoted stage name keeps its quotes: bare, its text would read as more SQL.
    text = parse_stage_name_parts(std::move(text), true);
  } else if (check_at_word()) {
    text = take_text();
  } else if (check(TokenType::String)) {
    return string_lit(take_text());
  } else if (check(TokenType::QuotedIdentifier)) {
    return Expression::make<Kind::Identifier>(ident(take_text(), true));
  } else if (check(TokenType::Var) || check_copy_keyword()) {
    return word_column(take_text());
  } else {
    return fail<Msg::expected_file_location>();
  }
  while (match(TokenType::Dot)) text = parse_stage_name_parts(text + ".", true);
  if (match(TokenType::Slash)) {
    text += "/";
    while (!at_end()) {
      const bool path_token = check(TokenType::Dot) || check(TokenType::Dash) || check(TokenType::Star) ||
                              check(TokenType::Number) || check(TokenType::Identifier) || check(TokenType::Var) ||
                              check(TokenType::To) || can_be_alias();
      // A following = starts a parameter (PATTERN = ...), which is no part of the path.
      // A path is one run of text: a word after a blank starts what follows the location.
      if (path_token && !check_next(TokenType::Eq) && glued(previous(), peek())) text += take_text();
      else if (match(TokenType::Slash)) text += "/";
      else break;
    }
  }
  return string_lit(std::move(text));
}

// NAME [= value | = (group) | (group) | value]
Result<CopyParameter> Parser::parse_copy_parameter() {
  CopyParameter p;
  p.name_quoted = check(TokenType::QuotedIdentifier);
  QL_TRY_ASSIGN(p.name, parse_identifier());
  if (at_end()) return p;
  if (match(TokenType::Eq)) {
    p.eq = true;
    if (match(TokenType::LParen)) {
      QL_TRY_VOID(parse_copy_option_group(p));
      QL_TRY_VOID(expect(TokenType::RParen));
    } else {
      QL_TRY_ASSIGN(p.value, parse_copy_parameter_value());
    }
    return p;
  }
  if (match(TokenType::LParen)) {
    if (p.name == "CREDENTIAL" || p.name == "FILE_FORMAT" || p.name == "COPY_OPTIONS" || p.name == "FORMAT_OPTIONS") {
      QL_TRY_VOID(parse_copy_named_group(p));
    } else {
      QL_TRY(items, parse_copy_primary_list());
      Tuple t;
      t.expressions = std::move(items);
      p.value = Expression::make<Kind::Tuple>(std::move(t));
    }
    QL_TRY_VOID(expect(TokenType::RParen));
    return p;
  }
  if (check(TokenType::RParen) || check(TokenType::Comma) || check(TokenType::Semicolon)) return p;
  if (check(TokenType::LBrace)) {
    QL_TRY_ASSIGN(p.value, parse_primary());
    return p;
  }
  if (check(TokenType::String) || check(TokenType::Number) || check(TokenType::True) || check(TokenType::False)) {
    QL_TRY_ASSIGN(p.value, parse_copy_parameter_value());
    return p;
  }
  // A quoted name is a value too: the writer quotes a value that is a keyword. WITH opens the
  // list that follows, never a value: taken as one, the list lost its WITH on the next reading.
  // Nor is a word before "(", which names the next option and its list (CSV RESPECT (x)).
  if (!is_valueless_option(upper(p.name)) && !check(TokenType::With) && !check_next(TokenType::LParen) &&
      (check(TokenType::Var) || check(TokenType::QuotedIdentifier) || check_copy_keyword()))
    QL_TRY_ASSIGN(p.value, parse_copy_parameter_value());
  return p;
}

// The group after NAME = (: literal items, or KEY [= value] items with the keys upper-cased.
Result<void> Parser::parse_copy_option_group(CopyParameter& p) {
  if (check(TokenType::Number) || check(TokenType::String)) {
    QL_TRY_ASSIGN(p.values, parse_copy_primary_list());
    return {};
  }
  while (!at_end() && !check(TokenType::RParen)) {
    QL_TRY(key, parse_identifier());
    Expression k = word_column(upper(key));
    if (match(TokenType::Eq)) {
      QL_TRY(value, parse_copy_parameter_value());
      p.values.push_back(binary<Kind::Eq>(std::move(k), std::move(value)));
    } else {
      p.values.push_back(std::move(k));
    }
    (void)match(TokenType::Comma);
  }
  return {};
}

// The group of FILE_FORMAT, COPY_OPTIONS, FORMAT_OPTIONS and CREDENTIAL: 'key' = value or
// key = value items, the keys as written.
Result<void> Parser::parse_copy_named_group(CopyParameter& p) {
  while (!at_end()) {
    Expression key;
    if (check(TokenType::String)) {
      key = string_lit(take_text());
    } else if (check(TokenType::Var) || check(TokenType::Identifier) || check(TokenType::QuotedIdentifier) ||
               check_copy_keyword()) {
      key = word_column(take_text());
    } else {
      return {};
    }
    if (match(TokenType::Eq)) {
      QL_TRY(value, parse_copy_parameter_value());
      p.values.push_back(binary<Kind::Eq>(std::move(key), std::move(value)));
    } else {
      p.values.push_back(std::move(key));
    }
    (void)match(TokenType::Comma);
  }
  return {};
}

// Operands separated by commas up to the closing parenthesis (not consumed).
Result<std::vector<Expression>> Parser::parse_copy_primary_list() {
  std::vector<Expression> items;
  while (!at_end() && !check(TokenType::RParen)) {
    QL_TRY(item, parse_primary());
    items.push_back(std::move(item));
    if (!match(TokenType::Comma)) break;
  }
  return items;
}

Result<Expression> Parser::parse_copy_parameter_value() {
  if (match(TokenType::True)) return Expression::make<Kind::Boolean>(BooleanLiteral{true});
  if (match(TokenType::False)) return Expression::make<Kind::Boolean>(BooleanLiteral{false});
  if (check(TokenType::String)) return string_lit(take_text());
  if (check(TokenType::Number)) return number_lit(take_text());
  if (check(TokenType::QuotedIdentifier)) return column_expr(ident(take_text(), true));
  if (match(TokenType::LParen)) {
    QL_TRY(items, parse_copy_primary_list());
    QL_TRY_VOID(expect(TokenType::RParen));
    Tuple t;
    t.expressions = std::move(items);
    return Expression::make<Kind::Tuple>(std::move(t));
  }
  if (check(TokenType::Var) || check_copy_keyword()) {
    // A dotted value stays one name (an integration or a format name), not a qualified column.
    std::string name = take_text();
    for (int part = 0; part < 2 && match(TokenType::Dot); ++part) {
      QL_TRY(next, parse_identifier());
      name += "." + next;
    }
    return word_column(std::move(name));
  }
  if (match(TokenType::Parameter)) return placeholder();
  return fail<Msg::expected_copy_parameter_value>();
}

// ------------------------------------------------------------------ PUT

Result<Expression> Parser::parse_put() {
  QL_TRY_VOID(expect(TokenType::Put));
  PutStmt p;
  if (check(TokenType::String)) {
    p.source = take_text();
    p.source_quoted = true;
  } else {
    // A bare path is one run of text as written: glued from its tokens' texts, a blank inside it
    // was lost and a quoted name's quotes were dropped, so that it named another file.
    const std::size_t first = position_;
    while (!at_end() && (position_ == first || glued(previous(), peek())) && !check(TokenType::DAt) &&
           !check_at_word() && !check(TokenType::Parameter) && !check(TokenType::String) &&
           !check(TokenType::DollarString) && !check(TokenType::Semicolon))
      skip();
    if (position_ > first)
      p.source = sql_.empty() ? join_tokens(first, position_) : source_slice(first, position_ - 1);
  }
  if (check(TokenType::String) || check(TokenType::DollarString)) {
    p.target = string_lit(take_text());
  } else if (match(TokenType::Parameter)) {
    p.target = placeholder();
  } else if (check(TokenType::DAt) || check_at_word()) {
    std::string text;
    bool tilde = false;
    if (match(TokenType::DAt)) {
      text = "@";
      if (match(TokenType::Tilde)) {
        text += "~";
        tilde = true;
      } else {
        if (match(TokenType::Mod) || match(TokenType::Percent)) text += "%";
        text = parse_stage_name_parts(std::move(text), true);
      }
    } else {
      text = take_text();
    }
    if (!tilde) {
      while (match(TokenType::Dot)) text = parse_stage_name_parts(text + ".", true);
    }
    while (match(TokenType::Slash)) {
      text += "/";
      // A path is one run of text: a word after a blank is an option (PUT a @~/b R), not the path's.
      while (!at_end() && !check_next(TokenType::Eq) && glued(previous(), peek()) &&
             (check(TokenType::Var) || check(TokenType::Number) || check(TokenType::Identifier) ||
              check(TokenType::QuotedIdentifier) || check(TokenType::Dash) || check_copy_keyword()))
        text += take_text();
    }
    p.target = string_lit(std::move(text));
  } else {
    return fail<Msg::expected_stage_reference>();
  }
  while (!at_end() && !check(TokenType::Semicolon) && (check(TokenType::Var) || check_copy_keyword())) {
    CopyParameter option;
    option.name = take_text();
    option.eq = true;
    if (match(TokenType::Eq)) QL_TRY_ASSIGN(option.value, parse_primary());
    p.params.push_back(std::move(option));
  }
  return Expression::make<Kind::Put>(std::move(p));
}

// One name part of a stage: a word, or a quoted name kept in its double quotes.
std::string Parser::parse_stage_name_parts(std::string text, bool quote_quoted) {
  // A word after a blank is no part of the name: "@ TO" is a lone @ before TO.
  if (at_end() || (position_ > 0 && !glued(previous(), peek()))) return text;
  if (check(TokenType::Var) || check(TokenType::Identifier) || check_copy_keyword()) {
    text += take_text();
  } else if (check(TokenType::QuotedIdentifier)) {
    text += quote_quoted ? double_quoted_text(take_text()) : take_text();
  }
  return text;
}

// ------------------------------------------------------------------ objects kept as text

// The head and the statement's tokens up to the next semicolon, as written.
Expression Parser::raw_with_tail(std::string head) {
  const std::size_t from = position_;
  while (!at_end() && !check(TokenType::Semicolon)) skip();
  return raw_node(std::move(head) + join_tokens(from, position_));
}

// The head of an object kept as text: `spelled` ("CREATE OR REPLACE"), unless words were read
// before the object word that it does not spell (a table kind such as TRANSIENT, SECURE, OR ALTER):
// then every word after CREATE as written, so that none is lost.
std::string Parser::create_head_as_read(std::size_t statement_start, std::string spelled) {
  const auto spelled_words = static_cast<std::size_t>(std::count(spelled.begin(), spelled.end(), ' ')) + 1;
  if (position_ - statement_start <= spelled_words) return spelled;
  if (!sql_.empty()) return "CREATE " + source_slice(statement_start + 1, position_ - 1);
  return "CREATE " + join_tokens(statement_start + 1, position_);
}

Result<Expression> Parser::parse_create_tag(bool or_replace, std::size_t statement_start) {
  std::string head = create_head_as_read(statement_start, or_replace ? "CREATE OR REPLACE" : "CREATE");
  if (!at_end()) skip();
  return raw_with_tail(head + " TAG ");
}

Result<Expression> Parser::parse_create_stream(std::size_t statement_start) {
  std::string head = create_head_as_read(statement_start, "CREATE");
  if (!at_end()) skip();
  return raw_with_tail(head + " STREAM ");
}

Result<Expression> Parser::parse_create_file_format(bool or_replace, bool temporary, std::size_t statement_start) {
  std::string head = "CREATE";
  if (or_replace) head += " OR REPLACE";
  if (temporary) head += " TEMPORARY";
  head = create_head_as_read(statement_start, std::move(head));
  for (int i = 0; i < 2 && !at_end(); ++i) skip();
  return raw_with_tail(head + " FILE FORMAT ");
}

// A stage's options written name=value, a FILE_FORMAT given by name as FILE_FORMAT=(FORMAT_NAME=...).
Result<Expression> Parser::parse_create_stage(bool or_replace, bool temporary, std::size_t statement_start) {
  std::string text = "CREATE";
  if (or_replace) text += " OR REPLACE";
  if (temporary) text += " TEMPORARY";
  text = create_head_as_read(statement_start, std::move(text));
  if (!at_end()) skip();
  text += " STAGE ";
  const std::size_t start = text.size();
  TokenType prev = TokenType::Semicolon;
  while (!at_end() && !check(TokenType::Semicolon)) {
    const bool named_format = (check(TokenType::Identifier) || check(TokenType::Var)) &&
                              parser::eq_word(peek().text, "FILE_FORMAT") && check_next(TokenType::Eq) &&
                              !check_at(2, TokenType::LParen);
    if (named_format) {
      if (text.size() > start && prev != TokenType::LParen) text += ' ';
      text += "FILE_FORMAT=(FORMAT_NAME=";
      skip(2);
      if (check(TokenType::Var) || check(TokenType::Identifier)) {
        text += take_text();
        if (match(TokenType::Dot)) {
          text += ".";
          if (!at_end() && !check(TokenType::Semicolon)) text += take_text();
        }
      } else if (check(TokenType::String)) {
        text += written_token(position_, false);
        skip();
      }
      text += ")";
      prev = TokenType::RParen;
      continue;
    }
    const TokenType cur = peek().token_type;
    const bool tight = text.size() == start || prev == TokenType::LParen || prev == TokenType::Eq ||
                       prev == TokenType::Dot || cur == TokenType::Comma || cur == TokenType::LParen ||
                       cur == TokenType::RParen || cur == TokenType::Dot || cur == TokenType::Eq;
    if (!tight) text += ' ';
    text += written_token(position_, false);
    prev = cur;
    skip();
  }
  return raw_node(std::move(text));
}

// CREATE [OR REPLACE] TASK [IF NOT EXISTS] name properties AS statement
Result<Expression> Parser::parse_create_task(bool or_replace) {
  if (!at_end()) skip();
  CreateTask t;
  t.or_replace = or_replace;
  if (check_seq({TokenType::If, TokenType::Not, TokenType::Exists})) {
    skip(3);
    t.if_not_exists = true;
  }
  auto name_token = [this] {
    return check(TokenType::Var) || check(TokenType::Identifier) || check(TokenType::QuotedIdentifier) ||
           check_copy_keyword();
  };
  if (name_token()) {
    t.name = take_text();
    while (match(TokenType::Dot)) {
      t.name += ".";
      if (name_token()) t.name += take_text();
    }
  }
  const std::size_t from = position_;
  while (!at_end() && !check(TokenType::Semicolon) && !check(TokenType::As)) skip();
  t.properties = join_tokens(from, position_);
  if (!match(TokenType::As)) return fail<Msg::expected_task_as>();
  QL_TRY_ASSIGN(t.body, parse_nested_statement());
  return Expression::make<Kind::CreateTask>(std::move(t));
}

// ------------------------------------------------------------------ EXPORT DATA, LOAD DATA

// EXPORT DATA [WITH CONNECTION name] [OPTIONS (key = value, ...)] AS query
Result<Expression> Parser::parse_export_data() {
  if (!at_end()) skip();
  if (!check_identifier_word("DATA")) return fail<Msg::expected_data_after_export>();
  skip();
  Export e;
  if (check_word("WITH") && check_word_at(1, "CONNECTION")) {
    skip(2);
    QL_TRY(first, expect_identifier());
    std::string name = std::move(first);
    for (int part = 0; part < 2 && match(TokenType::Dot); ++part) {
      QL_TRY(next, expect_identifier());
      name += "." + next;
    }
    e.connection = Expression::make<Kind::Identifier>(ident(std::move(name)));
  }
  if (match_identifier_word("OPTIONS")) QL_TRY_ASSIGN(e.options, parse_optional_paren_list());
  QL_TRY_VOID(expect(TokenType::As));
  QL_TRY_ASSIGN(e.this_, parse_nested_statement());
  return Expression::make<Kind::Export>(std::move(e));
}

// LOAD DATA [LOCAL] INPATH 'path' [OVERWRITE] INTO TABLE t [PARTITION (k = v, ...)]
// [INPUTFORMAT 'format'] [SERDE 'serde']
Result<Expression> Parser::parse_load_data() {
  QL_TRY_VOID(expect(TokenType::Load));
  const Token data = advance();
  if (!parser::eq_word(data.text, "DATA")) return fail<Msg::expected_data_after_load>();
  LoadData l;
  l.local = match(TokenType::Local);
  QL_TRY_VOID(expect(TokenType::Inpath));
  if (!check(TokenType::String)) return fail<Msg::expected_inpath_string>();
  l.inpath = take_text();
  l.overwrite = match(TokenType::Overwrite);
  QL_TRY_VOID(expect(TokenType::Into));
  QL_TRY_VOID(expect(TokenType::Table));
  QL_TRY(table, parse_table_name());
  l.table = Expression::make<Kind::Table>(std::move(table));
  if (match(TokenType::Partition)) {
    QL_TRY_VOID(expect(TokenType::LParen));
    do {
      QL_TRY(key, parse_identifier());
      QL_TRY_VOID(expect(TokenType::Eq));
      QL_TRY(value, parse_expression());
      l.partition.emplace_back(ident(std::move(key)), std::move(value));
    } while (match(TokenType::Comma));
    QL_TRY_VOID(expect(TokenType::RParen));
  }
  if (match(TokenType::InputFormat)) {
    if (!check(TokenType::String)) return fail<Msg::expected_inputformat_string>();
    l.input_format = take_text();
  }
  if (match(TokenType::Serde)) {
    if (!check(TokenType::String)) return fail<Msg::expected_serde_string>();
    l.serde = take_text();
  }
  return Expression::make<Kind::LoadData>(std::move(l));
}

}  // namespace vernatic
