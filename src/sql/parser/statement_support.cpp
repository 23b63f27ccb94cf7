// Names, values and lists that only the statement rules read.
#include "sql/parser/internal.hpp"
#include "sql/parser/statement_token_sets.hpp"

namespace vernatic {

using namespace parser_detail;

// One VALUES row up to its closing parenthesis (not consumed).
Result<std::vector<Expression>> Parser::parse_values_row() {
  std::vector<Expression> row;
  while (true) {
    // DEFAULT(c) is a call that reads column c's default.
    if (check(TokenType::Default) && !check_next(TokenType::LParen)) {
      skip();
      Var v;
      v.this_ = "DEFAULT";
      row.push_back(Expression::make<Kind::Var>(std::move(v)));
    } else {
      QL_TRY(value, parse_expression());
      const std::vector<std::string> trailing = previous_trailing_comments();
      if (!trailing.empty() && (value.is(Kind::Literal) || value.is(Kind::Boolean) || value.is(Kind::Null))) {
        Annotated a;
        a.this_ = std::move(value);
        a.trailing_comments = trailing;
        value = Expression::make<Kind::Annotated>(std::move(a));
      }
      if (match(TokenType::As)) {
        QL_TRY(name, parse_identifier_or_placeholder());
        value = alias_expr(std::move(value), std::move(name));
      }
      row.push_back(std::move(value));
    }
    if (!match(TokenType::Comma) || check(TokenType::RParen)) break;
  }
  return row;
}

// Comma-separated items: expressions, name => value, and expressions with AS aliases.
Result<std::vector<Expression>> Parser::parse_named_expression_list(std::size_t capacity) {
  std::vector<Expression> items;
  items.reserve(capacity);
  do {
    if (!at_end() && is_name_token(peek().token_type) && check_next(TokenType::FArrow)) {
      NamedArgument n;
      n.name = ident(take_text());
      skip();
      n.separator = NamedArgSeparator::DArrow;
      QL_TRY_ASSIGN(n.value, parse_expression());
      items.push_back(Expression::make<Kind::NamedArgument>(std::move(n)));
      continue;
    }
    QL_TRY(e, parse_expression());
    if (match(TokenType::As)) {
      QL_TRY(name, parse_identifier_or_placeholder());
      e = alias_expr(std::move(e), std::move(name));
    }
    items.push_back(std::move(e));
  } while (match(TokenType::Comma));
  return items;
}

Result<Expression> Parser::parse_assignment_list() {
  SettingsProperty s;
  do {
    QL_TRY(item, parse_expression());
    s.expressions.push_back(std::move(item));
  } while (match(TokenType::Comma));
  return Expression::make<Kind::SettingsProperty>(std::move(s));
}

// A name of one or more dot-separated parts, as one identifier.
Result<Identifier> Parser::parse_dotted_identifier() {
  QL_TRY(first, parse_identifier_or_placeholder());
  while (match(TokenType::Dot)) {
    QL_TRY(next, parse_identifier_or_placeholder());
    first.name += "." + next.name;
  }
  return first;
}

}  // namespace vernatic
