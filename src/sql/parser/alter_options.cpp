// The option lists of ALTER TABLE SET: SET (...) with system versioning and data deletion, and the
// stage option lists of SET STAGE_FILE_FORMAT and SET STAGE_COPY_OPTIONS.
#include "sql/parser/internal.hpp"

namespace vernatic {

using namespace parser_detail;

namespace {

// Reads parenthesised option lists from the token stream into property expressions. ALTER TABLE
// SET goes item by item, handing the two switch-style options to their own readers and anything
// else to the general expression parser. Both readers share one sub-list loop and pass it a
// callback that fills in their property. The stage lists take a separate, lenient path: it returns
// an empty optional rather than an error, and a keyword may serve as an option name there if its
// text is made of ASCII letters, digits and underscores.
bool is_option_word(const Token& t) {
  if (t.token_type == TokenType::Identifier || t.token_type == TokenType::Var) return true;
  if (t.text.empty()) return false;
  for (char c : t.text)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

}  // namespace

// After SET, at the parenthesis: (item, ...), a trailing comma accepted.
Result<AlterTableAction> Parser::parse_alter_table_set_options() {
  // The token is skipped unchecked, so the caller must already stand on the parenthesis. An empty
  // list gives a SetOptions with no expressions.
  skip();  // (
  AlterTableAction::SetOptions o;
  if (!check(TokenType::RParen)) {
    while (true) {
      if (check_identifier_word("SYSTEM_VERSIONING")) {
        QL_TRY(item, parse_system_versioning_option());
        o.expressions.push_back(std::move(item));
      } else if (check_identifier_word("DATA_DELETION")) {
        QL_TRY(item, parse_data_deletion_option());
        o.expressions.push_back(std::move(item));
      } else {
        QL_TRY(item, parse_expression());
        o.expressions.push_back(std::move(item));
      }
      // In (a = 1, ) the comma is consumed first, then the second test sees the parenthesis and
      // leaves it for the expect below.
      if (!match(TokenType::Comma) || check(TokenType::RParen)) break;
    }
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  return AlterTableAction(std::move(o));
}

// The (name = value, ...) after an option's switch; names the callback does not know are skipped
// one token at a time.
template <typename F>
Result<void> Parser::parse_option_sub_list(F&& read_named) {
  // The sub-list is optional: without a parenthesis nothing is consumed and the call succeeds.
  if (!check(TokenType::LParen)) return {};
  do {
    skip();  // ( or ,
    if (at_end()) break;
    if (!is_name_token(peek().token_type)) {
      if (check(TokenType::RParen)) break;
      skip();
      // In a do-while, continue jumps to the comma test at the bottom, so the loop goes on only if
      // a comma follows the skipped token.
      continue;
    }
    // The callback must return true once it has consumed its whole name = value, and false without
    // moving, because the skip below then drops the name itself.
    QL_TRY(known, read_named());
    if (!known) skip();
  } while (check(TokenType::Comma));
  QL_TRY_VOID(expect(TokenType::RParen));
  return {};
}

Result<Expression> Parser::parse_system_versioning_option() {
  skip();  // SYSTEM_VERSIONING
  QL_TRY_VOID(expect(TokenType::Eq));
  WithSystemVersioningProperty p;
  // OFF returns before the sub-list is tried and leaves p.on unset. It is also unset when neither
  // word follows the =, as in SYSTEM_VERSIONING = (HISTORY_TABLE = h).
  if (match_identifier_word("OFF")) return Expression::make<Kind::WithSystemVersioningProperty>(std::move(p));
  if (match_identifier_word("ON") || match(TokenType::On)) p.on = Expression::make<Kind::Boolean>(BooleanLiteral{true});
  QL_TRY_VOID(parse_option_sub_list([this, &p]() -> Result<bool> {
    if (match_identifier_word("HISTORY_TABLE")) {
      QL_TRY_VOID(expect(TokenType::Eq));
      QL_TRY(table, parse_table_name());
      p.this_ = Expression::make<Kind::Table>(std::move(table));
      return true;
    }
    if (match_identifier_word("DATA_CONSISTENCY_CHECK")) {
      QL_TRY_VOID(expect(TokenType::Eq));
      QL_TRY(name, parse_identifier());
      p.data_consistency = Expression::make<Kind::Identifier>(ident(upper(name)));
      return true;
    }
    if (match_identifier_word("HISTORY_RETENTION_PERIOD")) {
      QL_TRY_VOID(expect(TokenType::Eq));
      QL_TRY_ASSIGN(p.retention_period, parse_retention_period());
      return true;
    }
    return false;
  }));
  return Expression::make<Kind::WithSystemVersioningProperty>(std::move(p));
}

Result<Expression> Parser::parse_data_deletion_option() {
  skip();  // DATA_DELETION
  QL_TRY_VOID(expect(TokenType::Eq));
  DataDeletionProperty p;
  bool on = false;
  // ON may arrive as a plain word or as the keyword token, so both are tried. Unlike system
  // versioning, p.on gets a Boolean either way, false when neither ON nor OFF is written.
  if (match_identifier_word("ON") || match(TokenType::On)) on = true;
  else (void)match_identifier_word("OFF");
  p.on = Expression::make<Kind::Boolean>(BooleanLiteral{on});
  QL_TRY_VOID(parse_option_sub_list([this, &p]() -> Result<bool> {
    if (match_identifier_word("FILTER_COLUMN")) {
      QL_TRY_VOID(expect(TokenType::Eq));
      QL_TRY(name, parse_identifier());
      p.filter_column = column_expr(ident(std::move(name)));
      return true;
    }
    if (match_identifier_word("RETENTION_PERIOD")) {
      QL_TRY_VOID(expect(TokenType::Eq));
      QL_TRY_ASSIGN(p.retention_period, parse_retention_period());
      return true;
    }
    return false;
  }));
  return Expression::make<Kind::DataDeletionProperty>(std::move(p));
}

// [number] unit, as one word: 6 MONTHS, INFINITE.
Result<Expression> Parser::parse_retention_period() {
  // For 6 MONTHS the number gives "6 " and the next token completes "6 MONTHS"; for INFINITE there
  // is no number and the word stands alone. The unit is not checked against a list.
  QL_TRY(number, parse_number_literal());
  std::string text;
  if (number)
    if (const auto* l = number->get_if<Kind::Literal>())
      if (const auto* n = l->get_if<Literal::Number>()) text = n->_0 + " ";
  if (!at_end()) text += take_text();
  return Expression::make<Kind::Var>(Var{std::move(text)});
}

// [=] (NAME = value NAME = value ...): no commas between the options; nothing for an empty list.
std::optional<Expression> Parser::parse_stage_option_list() {
  (void)match(TokenType::Eq);
  if (!match(TokenType::LParen)) return std::nullopt;
  Tuple options;
  while (!at_end()) {
    // With no commas to separate options, the = after a word is what marks it as a name: TYPE =
    // CSV SKIP_HEADER = 1 gives two properties. Any other token ends the list.
    if (check(TokenType::RParen) || !is_option_word(peek()) || !check_next(TokenType::Eq)) break;
    Property p;
    p.this_ = Expression::make<Kind::Var>(Var{take_text()});
    skip();  // =
    if (match(TokenType::LParen)) {
      Tuple values;
      while (!at_end()) {
        if (match(TokenType::RParen)) break;
        std::optional<Expression> v = parse_stage_option_value();
        // A value list that makes no progress ends where it stands.
        if (!v && !check(TokenType::Comma)) break;
        // Commas are optional here and one without a value before it is dropped, so ('a',,'b')
        // gives two values.
        if (v) values.expressions.push_back(std::move(*v));
        (void)match(TokenType::Comma);
      }
      p.value = Expression::make<Kind::Tuple>(std::move(values));
    } else if (std::optional<Expression> v = parse_stage_option_value()) {
      p.value = std::move(*v);
    } else {
      p.value = Expression::make<Kind::Var>(Var{take_text()});
    }
    options.expressions.push_back(Expression::make<Kind::Property>(std::move(p)));
  }
  (void)match(TokenType::RParen);
  if (options.expressions.empty()) return std::nullopt;
  return Expression::make<Kind::Tuple>(std::move(options));
}

std::optional<Expression> Parser::parse_stage_option_value() {
  if (at_end() || check(TokenType::RParen) || check(TokenType::Comma) || check(TokenType::Eq)) return std::nullopt;
  if (check(TokenType::String)) return string_lit(take_text());
  if (check(TokenType::Number)) return number_lit(take_text());
  if (match(TokenType::True)) return Expression::make<Kind::Boolean>(BooleanLiteral{true});
  if (match(TokenType::False)) return Expression::make<Kind::Boolean>(BooleanLiteral{false});
  // A word standing right before = is the name of the next option, so it is not taken as a value.
  if (check_next(TokenType::Eq)) return std::nullopt;
  return Expression::make<Kind::Var>(Var{take_text()});
}

}  // namespace vernatic
