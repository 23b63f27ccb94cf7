// PIVOT and UNPIVOT after a table factor or after a run of joins.
#include "sql/parser/query_rules.hpp"

namespace vernatic {

using namespace parser_detail;

// (aggregate [AS name], ... FOR column IN (...) [FOR ...] [DEFAULT ON NULL (v)] [GROUP BY ...]),
// at the "(" after PIVOT.
Result<Expression> Parser::parse_pivot(Expression source) {
  QL_TRY_VOID(expect(TokenType::LParen));
  Pivot p;
  p.this_ = std::move(source);
  while (at_end() || (!check(TokenType::RParen) && !check(TokenType::For))) {
    QL_TRY(item, parse_primary());
    if (match(TokenType::As)) {
      QL_TRY(name, parse_identifier());
      item = alias_expr(std::move(item), ident(std::move(name)));
    } else if (!check(TokenType::RParen) && !check(TokenType::Comma) && !check(TokenType::For)) {
      if (std::optional<Identifier> name = try_take_identifier(); name && !name->name.empty())
        item = alias_expr(std::move(item), ident(std::move(name->name)));
    }
    p.expressions.push_back(std::move(item));
    if (!match(TokenType::Comma) || check(TokenType::For)) break;
  }
  QL_TRY_VOID(expect(TokenType::For));
  while (true) {
    QL_TRY(field, parse_pivot_field());
    p.fields.push_back(std::move(field));
    if (at_end() || !match(TokenType::For)) break;
  }
  if (check_word("default") && check_word_at(1, "on") && check_word_at(2, "null")) {
    skip(3);
    if (match(TokenType::LParen)) {
      QL_TRY_ASSIGN(p.default_on_null, parse_expression());
      QL_TRY_VOID(expect(TokenType::RParen));
    }
  }
  p.group = parse_group_by();
  QL_TRY_VOID(expect(TokenType::RParen));
  return Expression::make<Kind::Pivot>(std::move(p));
}

// column IN (values) | IN (ANY [ORDER BY ...]) | IN name.
Result<Expression> Parser::parse_pivot_field() {
  In in;
  QL_TRY_ASSIGN(in.this_, parse_primary());
  QL_TRY_VOID(expect(TokenType::In));
  if (!match(TokenType::LParen)) {
    // The field form names its column: an IN with nothing after it would be written IN NULL,
    // which no reader takes.
    std::optional<Identifier> name = try_take_identifier();
    if (!name) return fail<Msg::expected_identifier>(found_name());
    in.query = Expression::make<Kind::Identifier>(std::move(*name));
    in.is_field = true;
    return Expression::make<Kind::In>(std::move(in));
  }
  if (check_word("any")) {
    skip();
    PivotAny any;
    QL_TRY_ASSIGN(any.this_, parse_order_by());
    in.expressions.push_back(Expression::make<Kind::PivotAny>(std::move(any)));
  } else {
    QL_TRY_ASSIGN(in.expressions, parse_pivot_in_values(false));
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  return Expression::make<Kind::In>(std::move(in));
}

// The values of an IN list, each a query or an expression with an optional AS alias; a UNPIVOT list
// also takes groups of columns.
Result<std::vector<Expression>> Parser::parse_pivot_in_values(bool unpivot) {
  std::vector<Expression> values;
  while (!check(TokenType::RParen)) {
    std::optional<Expression> value;
    if (unpivot && check(TokenType::LParen)) value = try_parse_unpivot_column_group();
    if (!value) QL_TRY_ASSIGN(value, parse_query_or_expression());
    if (value && check(TokenType::As)) {
      skip();
      const std::size_t start = position_;
      auto alias = parse_bitwise_or();
      if (!alias) {
        if (position_ != start) return unexpected(std::move(alias).error());
        if (unpivot) return fail<Msg::expected_unpivot_in_alias>();
        return fail<Msg::expected_pivot_in_alias>();
      }
      PivotAlias pa;
      pa.this_ = std::move(*value);
      pa.alias = std::move(alias).value();
      value = Expression::make<Kind::PivotAlias>(std::move(pa));
    }
    if (value) values.push_back(std::move(*value));
    if (!match(TokenType::Comma)) break;
  }
  return values;
}

// (a, b) as a group of columns: two names or more, nothing (and nothing consumed) otherwise.
std::optional<Expression> Parser::try_parse_unpivot_column_group() {
  Backtrack mark(*this);
  skip();
  std::vector<Expression> columns;
  while (true) {
    auto name = parse_identifier();
    if (!name) break;
    columns.push_back(column_expr(ident(std::move(name).value())));
    if (!match(TokenType::Comma)) break;
  }
  if (columns.size() < 2 || !match(TokenType::RParen)) return std::nullopt;
  mark.commit();
  return tuple_expr(std::move(columns));
}

// [INCLUDE | EXCLUDE NULLS] (value FOR name IN (...)), at the token after UNPIVOT.
Result<Expression> Parser::parse_unpivot(Expression source) {
  Unpivot u;
  u.this_ = std::move(source);
  if (check_word("include") && check_word_at(1, "nulls")) {
    skip(2);
    u.include_nulls = true;
  } else if (check_word("exclude") && check_word_at(1, "nulls")) {
    skip(2);
    u.include_nulls = false;
  }
  QL_TRY_VOID(expect(TokenType::LParen));
  if (match(TokenType::LParen)) {
    QL_TRY(first, parse_identifier());
    u.value_column = ident(std::move(first));
    while (match(TokenType::Comma)) {
      QL_TRY(extra, parse_identifier());
      u.extra_value_columns.push_back(ident(std::move(extra)));
    }
    QL_TRY_VOID(expect(TokenType::RParen));
    u.value_column_parenthesized = true;
  } else {
    QL_TRY(first, parse_identifier());
    u.value_column = ident(std::move(first));
  }
  QL_TRY_VOID(expect(TokenType::For));
  QL_TRY(name_column, parse_identifier());
  u.name_column = ident(std::move(name_column));
  QL_TRY_VOID(expect(TokenType::In));
  QL_TRY_VOID(expect(TokenType::LParen));
  QL_TRY_ASSIGN(u.columns, parse_pivot_in_values(true));
  QL_TRY_VOID(expect(TokenType::RParen));
  QL_TRY_VOID(expect(TokenType::RParen));
  return Expression::make<Kind::Unpivot>(std::move(u));
}

// A name token or a string as an identifier, consuming it; nothing otherwise.
std::optional<Identifier> Parser::try_take_identifier() {
  if (!check_in(parser::kNameTokens) && !check(TokenType::String)) return std::nullopt;
  const bool quoted = !check(TokenType::Var) && !check(TokenType::Identifier);
  return ident(take_text(), quoted);
}

}  // namespace vernatic
