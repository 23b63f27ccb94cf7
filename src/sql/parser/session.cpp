// Session and utility statements: USE, SET, transactions, locking modifiers, KILL, INSTALL, CACHE,
// UNCACHE, REFRESH, PRAGMA, COMMENT ON, ATTACH, DETACH and SUMMARIZE.
#include <cctype>

#include "sql/parser/internal.hpp"
#include "sql/parser/statement_token_sets.hpp"

namespace vernatic {

using namespace parser_detail;

namespace {

bool word_token(const Token* t) {
  return t && (t->token_type == TokenType::Identifier || t->token_type == TokenType::QuotedIdentifier ||
               t->token_type == TokenType::Var);
}

Expression plain(std::string text) { return Expression::make<Kind::Identifier>(ident(std::move(text))); }

Expression boolean(bool value) { return Expression::make<Kind::Boolean>(BooleanLiteral{value}); }

Expression var_node(std::string text) {
  Var v;
  v.this_ = std::move(text);
  return Expression::make<Kind::Var>(std::move(v));
}

Expression set_statement(std::vector<SetItem> items) {
  SetStatement s;
  s.items = std::move(items);
  return Expression::make<Kind::SetStatement>(std::move(s));
}

SetItem set_item(std::string name, Expression value) {
  SetItem item;
  item.name = plain(std::move(name));
  item.value = std::move(value);
  return item;
}

}  // namespace

// ------------------------------------------------------------------ USE

// USE [DATABASE | SCHEMA | WAREHOUSE | ROLE | CATALOG] name, or USE SECONDARY ROLES list
Result<Expression> Parser::parse_use() {
  QL_TRY_VOID(expect(TokenType::Use));
  Use u;
  if (check(TokenType::Var) && parser::eq_word(peek().text, "SECONDARY")) {
    skip();
    if (check(TokenType::Var) && parser::eq_word(peek().text, "ROLES")) {
      skip();
      std::string roles;
      while (check(TokenType::Var) || check(TokenType::All) || check(TokenType::Identifier)) {
        roles += (roles.empty() ? "" : ", ") + take_text();
        if (!match(TokenType::Comma)) break;
      }
      u.kind = UseKind::SecondaryRoles;
      u.this_ = ident(roles.empty() ? std::string("ALL") : std::move(roles));
      return Expression::make<Kind::Use>(std::move(u));
    }
  }
  if (match(TokenType::Database)) u.kind = UseKind::Database;
  else if (match(TokenType::Schema)) u.kind = UseKind::Schema;
  else if (match(TokenType::Warehouse)) u.kind = UseKind::Warehouse;
  else if (check(TokenType::Var) && parser::eq_word(peek().text, "ROLE")) u.kind = UseKind::Role;
  else if (check(TokenType::Var) && parser::eq_word(peek().text, "CATALOG")) u.kind = UseKind::Catalog;
  if (u.kind == UseKind::Role || u.kind == UseKind::Catalog) skip();
  QL_TRY_ASSIGN(u.this_, parse_identifier_or_placeholder());
  if (match(TokenType::Dot)) {
    QL_TRY(second, parse_identifier_or_placeholder());
    u.this_.name += "." + second.name;
  }
  return Expression::make<Kind::Use>(std::move(u));
}

// ------------------------------------------------------------------ SET

namespace {

// VAR or VARIABLE before a name marks a variable; followed by =, := or TO it is the name itself.
bool marks_variable(const Token& word, const Token* next) {
  return word.token_type == TokenType::Var &&
         (parser::eq_word(word.text, "VAR") || parser::eq_word(word.text, "VARIABLE")) && next &&
         next->token_type != TokenType::Eq && next->token_type != TokenType::ColonEq &&
         next->token_type != TokenType::To;
}

}  // namespace

Result<Expression> Parser::parse_set() {
  QL_TRY_VOID(expect(TokenType::Set));
  if (features_.set_default_role_as_text && check(TokenType::Default)) {
    std::string text = "SET";
    while (!at_end() && !check(TokenType::Semicolon)) {
      text += " " + written_token(position_, false);
      skip();
    }
    Command c;
    c.this_ = std::move(text);
    return Expression::make<Kind::Command>(std::move(c));
  }
  if (features_.set_query_band && check_identifier_word("QUERY_BAND")) return parse_query_band();
  QL_TRY(leading, parse_set_leading_form());
  if (leading) return std::move(*leading);
  const bool variable = !at_end() && marks_variable(peek(), peek_at(1));
  if (variable) skip();
  return parse_set_items(variable);
}

// SET QUERY_BAND = 'k=v;' | NONE [UPDATE] [FOR SESSION [VOLATILE] | TRANSACTION | VOLATILE]
Result<Expression> Parser::parse_query_band() {
  skip();
  QL_TRY_VOID(expect(TokenType::Eq));
  QueryBand q;
  if (check(TokenType::String)) {
    QL_TRY(text, expect_string());
    q.this_ = string_lit(std::move(text));
  } else if (check_identifier_word("NONE")) {
    skip();
    q.this_ = var_node("NONE");
  } else {
    QL_TRY_ASSIGN(q.this_, parse_primary());
  }
  if (match(TokenType::Update) || match_identifier_word("UPDATE")) q.update = boolean(true);
  (void)match(TokenType::For);
  std::optional<std::string> scope;
  if (match(TokenType::Session) || match_identifier_word("SESSION")) {
    scope = match_identifier_word("VOLATILE") ? "SESSION VOLATILE" : "SESSION";
  } else if (match(TokenType::Transaction) || match_identifier_word("TRANSACTION")) {
    scope = "TRANSACTION";
  } else if (match_identifier_word("VOLATILE")) {
    scope = "VOLATILE";
  }
  if (scope) q.scope = var_node(std::move(*scope));
  return Expression::make<Kind::QueryBand>(std::move(q));
}

// SET CHARACTER SET value, SET NAMES value [COLLATE c].
Result<std::optional<Expression>> Parser::parse_set_leading_form() {
  auto value_or_default = [this]() -> Result<Expression> {
    if (match(TokenType::Default)) return plain("DEFAULT");
    return parse_primary();
  };
  std::vector<SetItem> items;
  // SET CHARSET value is the same statement, written with the short word and no `=`.
  const bool short_word = check_identifier_word("CHARSET") &&
                          (check_next(TokenType::String) || check_next(TokenType::Default) ||
                           ((check_next(TokenType::Identifier) || check_next(TokenType::Var) ||
                            check_next(TokenType::QuotedIdentifier)) &&
                           !check_next_word("TO")));
  if (short_word || match_identifier_word("CHARACTER")) {
    if (short_word) skip();
    else QL_TRY_VOID(expect(TokenType::Set));
    QL_TRY(value, value_or_default());
    items.push_back(set_item("CHARACTER SET", std::move(value)));
  } else if (match_identifier_word("NAMES")) {
    QL_TRY(value, value_or_default());
    // The operand reader takes COLLATE as a suffix of the charset; it is an item of its own.
    if (auto* c = value.get_if<Kind::Collation>()) {
      Expression collation = c->quoted ? string_lit(c->collation) : column_expr(ident(c->collation));
      Expression charset = std::move(c->this_);
      items.push_back(set_item("NAMES", std::move(charset)));
      items.push_back(set_item("COLLATE", std::move(collation)));
      return std::optional<Expression>(set_statement(std::move(items)));
    }
    items.push_back(set_item("NAMES", std::move(value)));
    if (match(TokenType::Collate) || match_identifier_word("COLLATE")) {
      QL_TRY(collation, parse_primary());
      items.push_back(set_item("COLLATE", std::move(collation)));
    }
  } else {
    return std::nullopt;
  }
  return std::optional<Expression>(set_statement(std::move(items)));
}

// [scope] name [= | := | TO] value, ...
Result<Expression> Parser::parse_set_items(bool variable) {
  std::vector<SetItem> items;
  while (true) {
    SetItem item;
    if (match(TokenType::Local)) {
      item.kind = "LOCAL";
    } else if (!at_end() && (check_word("GLOBAL") || check_word("SESSION") || check_word("PERSIST") ||
                             check_word("PERSIST_ONLY"))) {
      item.kind = upper(take_text());
    } else if (variable) {
      item.kind = "VARIABLE";
      variable = false;
    } else if (!items.empty() && !at_end() && marks_variable(peek(), peek_at(1))) {
      // Each later item carries its own word, as the writer puts it before every variable.
      skip();
      item.kind = "VARIABLE";
    }
    if (match(TokenType::Transaction)) {
      item.name = plain("TRANSACTION");
      item.value = parse_set_transaction_value();
      items.push_back(std::move(item));
      return set_statement(std::move(items));
    }
    QL_TRY_ASSIGN(item.name, parse_set_name());
    QL_TRY_VOID(parse_set_value(item));
    items.push_back(std::move(item));
    if (!match(TokenType::Comma)) return set_statement(std::move(items));
  }
}

// @v, @@scope.name, (a, b) or a dotted or colon-joined name.
Result<Expression> Parser::parse_set_name() {
  // The parts of a joined name keep the quotes they were written with: the name is written back
  // as one text, where a part without its quotes could read as other tokens.
  auto part = [this]() -> std::string {
    std::string text = written_token(position_, false);
    skip();
    return text;
  };
  // A number is no name: joined to what follows, `1 ."x"` would be written `1."x"`, which reads
  // back as the number `1.` and another statement. Nothing after the name's start is none either,
  // and a parameter (`$1`) is no name, nor a sign, an operator or a separator: glued to what
  // precedes it, `@ @` would be written `@@` and `@ >=` `@>=`, which read as other tokens.
  auto word_part = [&]() -> Result<std::string> {
    const auto word_start = [](unsigned char c) {
      return c == '_' || c >= 0x80 || (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
    };
    const bool word = !at_end() && (check(TokenType::String) || check(TokenType::QuotedIdentifier) ||
                                    check(TokenType::Var) ||
                                    (!peek().text.empty() && word_start(static_cast<unsigned char>(peek().text.front()))));
    if (!word || check(TokenType::Number) || check(TokenType::Parameter))
      return fail<Msg::expected_identifier>(found_name());
    return part();
  };
  if (match(TokenType::DAt)) {
    // A prefixed literal (E'x', N'x') joined to the @ would read back as a variable and a string.
    if (!at_end() && parser::kVerbatimTokens.contains(peek().token_type))
      return fail<Msg::expected_identifier>(found_name());
    QL_TRY(name, word_part());
    return plain("@" + name);
  }
  if (match(TokenType::AtAt)) {
    QL_TRY(first, word_part());
    std::string name = "@@" + first;
    while (match(TokenType::Dot)) {
      QL_TRY(next, word_part());
      name += "." + next;
    }
    return plain(std::move(name));
  }
  if (match(TokenType::LParen)) {
    Tuple t;
    do {
      // Each item is a name: a string or a number taken for one would be written back bare.
      if (at_end()) return fail<Msg::expected_identifier>(found_name());
      const bool quoted = check(TokenType::QuotedIdentifier);
      const std::string_view text = peek().text.sv();
      if (!quoted && (check(TokenType::String) || check(TokenType::Number) || parser::kVerbatimTokens.contains(peek().token_type) ||
                      text.empty() || std::ispunct(static_cast<unsigned char>(text.front()))))
        return fail<Msg::expected_identifier>(found_name());
      t.expressions.push_back(column_expr(ident(take_text(), quoted)));
    } while (match(TokenType::Comma));
    QL_TRY_VOID(expect(TokenType::RParen));
    return Expression::make<Kind::Tuple>(std::move(t));
  }
  // A quoted name keeps its quotes: written bare, its text could read as other words.
  if (check(TokenType::String) && !check_next(TokenType::Dot)) return string_lit(take_text());
  if (check(TokenType::QuotedIdentifier) && !check_next(TokenType::Dot)) {
    Identifier id = ident(take_text());
    id.quoted = true;
    return Expression::make<Kind::Identifier>(std::move(id));
  }
  QL_TRY(name, word_part());
  while (match(TokenType::Dot)) {
    QL_TRY(next, word_part());
    name += "." + next;
  }
  while (check(TokenType::Colon) && !check_next(TokenType::Eq)) {
    skip();
    QL_TRY(next, word_part());
    name += ":" + next;
  }
  return plain(std::move(name));
}

Result<void> Parser::parse_set_value(SetItem& item) {
  if (at_end() || check(TokenType::Comma) || check(TokenType::Semicolon)) {
    item.value = plain("");
    return {};
  }
  if (match(TokenType::Eq) || match(TokenType::ColonEq) || match(TokenType::To)) {
    if (check(TokenType::On) || check_word("OFF")) item.value = plain(take_text());
    else if (match(TokenType::Default)) item.value = plain("DEFAULT");
    else QL_TRY_ASSIGN(item.value, parse_expression());
    return {};
  }
  // SET IDENTITY_INSERT table ON | OFF: the table's name, then its state, kept as written.
  if (const auto* id = item.name.get_if<Kind::Identifier>();
      id && !id->quoted && parser::eq_word(std::string_view(id->name), "IDENTITY_INSERT") && !check(TokenType::On) &&
      !check_word("OFF")) {
    const std::size_t open = position();
    QL_TRY_VOID(parse_table_name());
    if (!check(TokenType::On) && !check_word("OFF")) return fail<Msg::expected_identity_insert_state>();
    std::vector<std::pair<std::string, TokenType>> written;
    for (std::size_t i = open; i < position(); ++i) written.emplace_back(written_token(i, false), tokens()[i].token_type);
    // Written as read: the option's name is a word T-SQL would otherwise bracket.
    item.name = Expression::make<Kind::Var>(Var{"IDENTITY_INSERT"});
    item.value = Expression::make<Kind::Var>(Var{parser::tokens_to_sql(std::move(written)) + " " + upper(take_text())});
    item.no_equals = true;
    return {};
  }
  if (check(TokenType::On) || check_word("OFF")) {
    const std::string state = take_text();
    if (auto* id = item.name.get_if<Kind::Identifier>()) id->name += " " + state;
    else item.name = plain(state);
    item.value = plain("");
    return {};
  }
  QL_TRY_ASSIGN(item.value, parse_expression());
  item.no_equals = true;
  return {};
}

// The characteristics after SET TRANSACTION, as one text: groups of words separated by commas.
Expression Parser::parse_set_transaction_value() {
  std::string groups;
  while (true) {
    std::string group;
    // Words only: a quoted name's text taken bare would be written without its quotes.
    while (!at_end() && !check(TokenType::QuotedIdentifier) &&
           (word_token(peek_at(0)) || (!check(TokenType::Comma) && !check(TokenType::Semicolon) &&
                                       (can_be_alias() || check(TokenType::Only) || check(TokenType::Repeatable)))))
      group += (group.empty() ? "" : " ") + take_text();
    if (!group.empty()) groups += (groups.empty() ? "" : ", ") + group;
    if (!match(TokenType::Comma)) break;
  }
  return plain(std::move(groups));
}

// ------------------------------------------------------------------ transactions

// START TRANSACTION [mode, ...]
Result<Expression> Parser::parse_start_transaction() {
  QL_TRY_VOID(expect(TokenType::Start));
  QL_TRY_VOID(expect(TokenType::Transaction));
  std::string modes;
  while (!at_end() && !check(TokenType::QuotedIdentifier) && (word_token(peek_at(0)) || can_be_alias())) {
    std::string mode;
    while (!at_end() && !check(TokenType::QuotedIdentifier) &&
           (word_token(peek_at(0)) || (!check(TokenType::Comma) && can_be_alias())))
      mode += (mode.empty() ? "" : " ") + take_text();
    if (!mode.empty()) modes += (modes.empty() ? "" : ", ") + mode;
    if (!match(TokenType::Comma)) break;
  }
  Transaction t;
  // Words, written as read: as a name, a reserved one (VARBINARY) would be quoted.
  if (!modes.empty()) t.modes = Expression::make<Kind::Var>(Var{std::move(modes)});
  t.mark = plain("START");
  return Expression::make<Kind::Transaction>(std::move(t));
}

// AND [NO] CHAIN
std::optional<Expression> Parser::parse_chain() {
  if (!match(TokenType::And)) return std::nullopt;
  const bool no = match(TokenType::No);
  (void)match_identifier_word("CHAIN");
  return boolean(!no);
}

// COMMIT [TRAN | WORK | TRANSACTION [name]] [WITH (DELAYED_DURABILITY = ON | OFF)] [AND [NO] CHAIN]
Result<Expression> Parser::parse_commit() {
  QL_TRY_VOID(expect(TokenType::Commit));
  Commit c;
  if (match_identifier_word("TRAN") || match_identifier_word("WORK") || match(TokenType::Transaction)) {
    if (!at_end() && !check(TokenType::And) && !check(TokenType::With) && (word_token(peek_at(0)) || can_be_alias()))
      c.this_ = plain(take_text());
    else
      c.this_ = plain("TRANSACTION");
  }
  if (match(TokenType::With)) {
    if (match(TokenType::LParen)) {
      if (match_identifier_word("DELAYED_DURABILITY") && match(TokenType::Eq)) {
        const bool on = match(TokenType::On) || match_identifier_word("ON");
        if (!on) (void)match_identifier_word("OFF");
        QL_TRY_VOID(expect(TokenType::RParen));
        c.durability = boolean(on);
      } else {
        // Other options are skipped through their parenthesis.
        while (!at_end() && !match(TokenType::RParen)) skip();
      }
    }
  }
  c.chain = parse_chain();
  return Expression::make<Kind::Commit>(std::move(c));
}

// END [WORK | TRANSACTION] [AND [NO] CHAIN]
Result<Expression> Parser::parse_end() {
  QL_TRY_VOID(expect(TokenType::End));
  if (!match_identifier_word("WORK")) (void)match(TokenType::Transaction);
  Commit c;
  c.chain = parse_chain();
  return Expression::make<Kind::Commit>(std::move(c));
}

// ROLLBACK [TRAN | WORK | TRANSACTION [name]] [TO [SAVEPOINT] name]
Result<Expression> Parser::parse_rollback() {
  QL_TRY_VOID(expect(TokenType::Rollback));
  Rollback r;
  const bool keyword = match_identifier_word("TRAN") || match_identifier_word("WORK") || match(TokenType::Transaction);
  if (match(TokenType::To)) {
    (void)match(TokenType::Savepoint);
    if (!at_end() && (word_token(peek_at(0)) || can_be_alias())) r.savepoint = plain(take_text());
  } else if (keyword) {
    if (!at_end() && (word_token(peek_at(0)) || can_be_alias())) r.this_ = plain(take_text());
    else r.this_ = plain("TRANSACTION");
  }
  return Expression::make<Kind::Rollback>(std::move(r));
}

// ------------------------------------------------------------------ locking modifiers

// LOCK modifier, then the query it applies to.
Result<Expression> Parser::parse_lock() {
  QL_TRY_VOID(expect(TokenType::Lock));
  QL_TRY(property, parse_locking_property());
  if (!property) return fail<Msg::expected_locking_clause>();
  LockingStatement l;
  l.this_ = std::move(*property);
  if (check(TokenType::With)) {
    QL_TRY_ASSIGN(l.expression, parse_nested_statement());
  } else {
    QL_TRY(select, parse_select());
    QL_TRY_ASSIGN(l.expression, parse_set_operations(std::move(select)));
  }
  return Expression::make<Kind::LockingStatement>(std::move(l));
}

// DATABASE | TABLE | VIEW name, or ROW; then FOR | IN, the lock type and OVERRIDE.
Result<std::optional<Expression>> Parser::parse_locking_property() {
  LockingProperty p;
  if (check(TokenType::Database) || check_identifier_word("DATABASE")) p.kind = "DATABASE";
  else if (check(TokenType::Table)) p.kind = "TABLE";
  else if (check(TokenType::View)) p.kind = "VIEW";
  else if (check(TokenType::Row)) p.kind = "ROW";
  else return std::nullopt;
  skip();
  if (p.kind != "ROW") p.this_ = parse_dotted_path();
  if (match(TokenType::For)) p.for_or_in = var_node("FOR");
  else if (match(TokenType::In)) p.for_or_in = var_node("IN");
  if (match_identifier_word("ACCESS")) p.lock_type = var_node("ACCESS");
  else if (match_word("EXCLUSIVE") || match_word("EXCL")) p.lock_type = var_node("EXCLUSIVE");
  else if (match_identifier_word("SHARE")) p.lock_type = var_node("SHARE");
  else if (match_identifier_word("READ")) p.lock_type = var_node("READ");
  else if (match_identifier_word("WRITE")) p.lock_type = var_node("WRITE");
  else if (match_identifier_word("CHECKSUM")) p.lock_type = var_node("CHECKSUM");
  if (match_identifier_word("OVERRIDE")) p.override_ = boolean(true);
  return std::optional<Expression>(Expression::make<Kind::LockingProperty>(std::move(p)));
}

// ------------------------------------------------------------------ KILL, INSTALL

Result<Expression> Parser::parse_kill() {
  QL_TRY_VOID(expect(TokenType::Kill));
  Kill k;
  if (match_identifier_word("CONNECTION")) k.kind = "CONNECTION";
  else if (match_identifier_word("QUERY")) k.kind = "QUERY";
  QL_TRY_ASSIGN(k.this_, parse_primary());
  return Expression::make<Kind::Kill>(std::move(k));
}

Result<Expression> Parser::parse_install(bool force) {
  Install i;
  QL_TRY(name, parse_identifier());
  i.this_ = plain(std::move(name));
  if (match(TokenType::From)) QL_TRY_ASSIGN(i.from_, parse_primary());
  if (force) i.force = boolean(true);
  return Expression::make<Kind::Install>(std::move(i));
}

Result<Expression> Parser::parse_force() {
  if (match_identifier_word("INSTALL")) return parse_install(true);
  return parse_rest_as_command();
}

// ------------------------------------------------------------------ CACHE, UNCACHE, REFRESH, PRAGMA

// CACHE [LAZY] TABLE name [OPTIONS (key [=] value, ...)] [[AS] statement]
Result<Expression> Parser::parse_cache_table() {
  QL_TRY_VOID(expect(TokenType::Cache));
  Cache c;
  if (check(TokenType::Var) && parser::eq_word(peek().text, "LAZY")) {
    skip();
    c.lazy = true;
  }
  QL_TRY_VOID(expect(TokenType::Table));
  QL_TRY(name, expect_identifier());
  c.table = ident(std::move(name));
  if (check(TokenType::Var) && parser::eq_word(peek().text, "OPTIONS")) {
    skip();
    QL_TRY_VOID(expect(TokenType::LParen));
    do {
      Expression key;
      if (check(TokenType::String)) {
        key = string_lit(take_text());
      } else if (check(TokenType::NationalString)) {
        key = Expression::make<Kind::Literal>(Literal(Literal::NationalString{take_text()}));
      } else {
        QL_TRY(k, expect_identifier());
        key = plain(std::move(k));
      }
      (void)match(TokenType::Eq);
      QL_TRY(value, parse_expression());
      c.options.emplace_back(std::move(key), std::move(value));
    } while (match(TokenType::Comma));
    QL_TRY_VOID(expect(TokenType::RParen));
  }
  if (check(TokenType::Select) || check(TokenType::With)) {
    QL_TRY_ASSIGN(c.query, parse_nested_statement());
  } else if (match(TokenType::As)) {
    QL_TRY_ASSIGN(c.query, parse_nested_statement());
  }
  return Expression::make<Kind::Cache>(std::move(c));
}

// UNCACHE TABLE [IF EXISTS] name
Result<Expression> Parser::parse_uncache() {
  QL_TRY_VOID(expect(TokenType::Uncache));
  QL_TRY_VOID(expect(TokenType::Table));
  Uncache u;
  u.if_exists = match_seq({TokenType::If, TokenType::Exists});
  QL_TRY(name, expect_identifier());
  u.table = ident(std::move(name));
  return Expression::make<Kind::Uncache>(std::move(u));
}

// REFRESH [TABLE | MATERIALIZED VIEW] ('path' | name), after REFRESH
Result<Expression> Parser::parse_refresh() {
  Refresh r;
  if (match(TokenType::Table)) {
    r.kind = "TABLE";
  } else if (check_word("MATERIALIZED") && check_word_at(1, "VIEW")) {
    skip(2);
    r.kind = "MATERIALIZED VIEW";
  }
  if (auto s = parse_string_literal()) {
    r.this_ = std::move(*s);
  } else {
    QL_TRY(table, parse_table_name());
    r.this_ = Expression::make<Kind::Table>(std::move(table));
  }
  return Expression::make<Kind::Refresh>(std::move(r));
}

// PRAGMA [schema.]name [= value | (args)]
Result<Expression> Parser::parse_pragma() {
  QL_TRY_VOID(expect(TokenType::Pragma));
  Pragma p;
  QL_TRY(first, parse_identifier());
  if (match(TokenType::Dot)) {
    QL_TRY(second, parse_identifier());
    p.schema = ident(std::move(first));
    p.name = ident(std::move(second));
  } else {
    p.name = ident(std::move(first));
  }
  if (match(TokenType::Eq)) {
    QL_TRY_ASSIGN(p.value, parse_pragma_value());
    p.use_assignment_syntax = true;
  } else if (match(TokenType::LParen)) {
    if (!check(TokenType::RParen)) {
      do {
        QL_TRY(arg, parse_pragma_value());
        p.args.push_back(std::move(arg));
      } while (match(TokenType::Comma));
    }
    QL_TRY_VOID(expect(TokenType::RParen));
  }
  return Expression::make<Kind::Pragma>(std::move(p));
}

// ON and OFF as the words on and off; anything else an expression.
Result<Expression> Parser::parse_pragma_value() {
  if (check(TokenType::On) || check_identifier_word("ON")) {
    skip();
    return var_node("on");
  }
  if (check_identifier_word("OFF")) {
    skip();
    return var_node("off");
  }
  return parse_expression();
}

// ------------------------------------------------------------------ COMMENT ON

// COMMENT [IF EXISTS] ON [MATERIALIZED] kind target IS comment
Result<Expression> Parser::parse_comment_on() {
  QL_TRY_VOID(expect(TokenType::Comment));
  Comment c;
  c.exists = match_seq({TokenType::If, TokenType::Exists});
  QL_TRY_VOID(expect(TokenType::On));
  if (match(TokenType::Materialized)) {
    c.materialized = true;
  } else if (check(TokenType::Var) && check_word("MATERIALIZED")) {
    skip();
    c.materialized = true;
  }
  QL_TRY(kind, parse_identifier());
  c.kind = upper(kind);
  if (c.kind == "FUNCTION" || c.kind == "PROCEDURE") {
    std::string signature = take_text();
    while (match(TokenType::Dot)) signature += "." + take_text();
    if (match(TokenType::LParen)) {
      signature += "(";
      // An argument type runs to the next comma or closing parenthesis outside parentheses, so
      // that DOUBLE PRECISION and VARCHAR(10) stay whole.
      bool first_argument = true;
      while (!at_end() && !check(TokenType::RParen)) {
        const std::size_t from = position_;
        std::size_t depth = 0;
        while (!at_end() && !(depth == 0 && (check(TokenType::Comma) || check(TokenType::RParen)))) {
          if (check(TokenType::LParen)) ++depth;
          else if (check(TokenType::RParen)) --depth;
          skip();
        }
        signature += (first_argument ? "" : ", ") + spaced_tokens(from, position_);
        first_argument = false;
        if (!match(TokenType::Comma)) break;
      }
      QL_TRY_VOID(expect(TokenType::RParen));
      signature += ")";
    }
    c.this_ = plain(std::move(signature));
  } else {
    QL_TRY(first, parse_identifier());
    std::vector<std::string> parts{std::move(first)};
    while (match(TokenType::Dot)) {
      QL_TRY(part, parse_identifier());
      parts.push_back(std::move(part));
    }
    if (parts.size() == 1) {
      c.this_ = plain(std::move(parts.front()));
    } else {
      std::string table;
      for (std::size_t i = 0; i + 1 < parts.size(); ++i) table += (i ? "." : "") + parts[i];
      Column col;
      col.name = ident(std::move(parts.back()));
      col.set_table(ident(std::move(table)));
      c.this_ = Expression::make<Kind::Column>(std::move(col));
    }
  }
  if (!match(TokenType::Is)) return fail<Msg::expected_comment_is>();
  QL_TRY_ASSIGN(c.expression, parse_primary());
  return Expression::make<Kind::Comment>(std::move(c));
}

// ------------------------------------------------------------------ ATTACH, DETACH, SUMMARIZE

// ATTACH [DATABASE] [IF NOT EXISTS] expr [AS name] [(option [value], ...)];
// DETACH [DATABASE] [IF EXISTS] expr [AS name]
Result<Expression> Parser::parse_attach_detach(bool attach) {
  if (!match(TokenType::Database)) (void)match_identifier_word("DATABASE");
  bool exists = false;
  if (attach && check_word("IF") && check_word_at(1, "NOT") && check_word_at(2, "EXISTS")) {
    skip(3);
    exists = true;
  } else if (!attach && check_word("IF") && check_word_at(1, "EXISTS")) {
    skip(2);
    exists = true;
  }
  QL_TRY(target, parse_expression());
  if (match(TokenType::As)) {
    QL_TRY(name, parse_identifier_or_placeholder());
    target = alias_expr(std::move(target), std::move(name));
  }
  if (!attach) {
    Detach d;
    d.this_ = std::move(target);
    d.exists = exists;
    return Expression::make<Kind::Detach>(std::move(d));
  }
  Attach a;
  a.this_ = std::move(target);
  a.exists = exists;
  if (match(TokenType::LParen)) {
    do {
      AttachOption o;
      o.this_ = plain(upper(take_text()));
      if (!check(TokenType::RParen) && !check(TokenType::Comma) && !at_end()) {
        const Token value = advance();
        if (value.token_type == TokenType::True) o.expression = boolean(true);
        else if (value.token_type == TokenType::False) o.expression = boolean(false);
        else if (value.token_type == TokenType::String) o.expression = string_lit(value.text);
        else o.expression = plain(value.text);
      }
      a.expressions.push_back(Expression::make<Kind::AttachOption>(std::move(o)));
    } while (match(TokenType::Comma));
    QL_TRY_VOID(expect(TokenType::RParen));
  }
  return Expression::make<Kind::Attach>(std::move(a));
}

// SUMMARIZE [TABLE] ('path' | query | name)
Result<Expression> Parser::parse_summarize() {
  Summarize s;
  if (match(TokenType::Table)) s.table = boolean(true);
  if (check(TokenType::String)) {
    QL_TRY_ASSIGN(s.this_, parse_primary());
  } else if (check(TokenType::Select)) {
    QL_TRY(select, parse_select());
    QL_TRY_ASSIGN(s.this_, parse_set_operations(std::move(select)));
  } else if (check(TokenType::With)) {
    QL_TRY_ASSIGN(s.this_, parse_nested_statement());
  } else {
    std::optional<Expression> path = parse_dotted_path();
    s.this_ = path ? std::move(*path) : plain("");
  }
  return Expression::make<Kind::Summarize>(std::move(s));
}

}  // namespace vernatic
