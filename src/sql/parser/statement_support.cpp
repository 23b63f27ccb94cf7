// Names, values and lists that only the statement rules read.
#include "sql/parser/internal.hpp"
#include "sql/parser/statement_token_sets.hpp"

namespace vernatic {

using namespace parser_detail;

Result<std::vector<Identifier>> Parser::parse_name_list() {
  std::vector<Identifier> names;
  do {
    QL_TRY(name, parse_identifier_or_placeholder());
    names.push_back(std::move(name));
  } while (match(TokenType::Comma));
  return names;
}

// One VALUES row up to its closing parenthesis (not consumed).
Result<std::vector<Expression>> Parser::parse_values_row() {
  std::vector<Expression> row;
  while (true) {
    if (check(TokenType::Default)) {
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

// A call at the position; calls themselves belong to the call parser.
Result<std::optional<Expression>> Parser::parse_call_with_odbc_escape() {
  if (at_end() || !check_next(TokenType::LParen)) return std::nullopt;
  if (!is_name_token(peek().token_type) && !is_non_reserved_keyword()) return std::nullopt;
  return found(parse_primary());
}

// WITH (hint, ...) after a table name.
Result<std::optional<Expression>> Parser::parse_index_hints() {
  if (!check(TokenType::With) || !check_next(TokenType::LParen)) return std::nullopt;
  skip(2);
  WithTableHint h;
  while (!check(TokenType::RParen)) {
    QL_TRY(call, parse_call_with_odbc_escape());
    if (!call) call = parse_variable_or_parameter();
    if (!call) break;
    h.expressions.push_back(std::move(*call));
    if (!match(TokenType::Comma)) break;
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  Tuple t;
  t.expressions.push_back(Expression::make<Kind::WithTableHint>(std::move(h)));
  return std::optional<Expression>(Expression::make<Kind::Tuple>(std::move(t)));
}

Result<std::optional<Expression>> Parser::parse_query_or_expression() {
  if (check(TokenType::Select)) {
    QL_TRY(sel, parse_select());
    return found(parse_set_operations(std::move(sel)));
  }
  Backtrack mark(*this);
  auto e = parse_or();
  if (!e) return std::nullopt;
  mark.commit();
  return std::optional<Expression>(std::move(*e));
}

Result<std::optional<Expression>> Parser::parse_group_by() {
  QL_TRY(gb, parse_group_by_clause());
  if (!gb) return std::nullopt;
  Group g;
  g.expressions = std::move(gb->expressions);
  g.all = gb->all;
  return std::optional<Expression>(Expression::make<Kind::Group>(std::move(g)));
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
