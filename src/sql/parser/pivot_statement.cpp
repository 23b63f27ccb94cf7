// PIVOT, UNPIVOT and PIVOT_WIDER as whole statements: source [ON items] [INTO NAME n VALUE v, ...]
// [USING items] [GROUP BY ...].
#include "sql/parser/internal.hpp"

namespace vernatic {

using namespace parser_detail;

namespace {

// ON, USING, NAME and VALUE are recognised by their text, whatever the token.
bool is_word(const Token* t, std::string_view w) { return t && t->text.size() == w.size() && parser::eq_word(t->text, w); }

}  // namespace

// Reads the clauses strictly in this order. The ON, INTO and USING readers take no token when
// their word is absent, so a missing clause leaves the position where the next reader looks. The
// two readers given p append to its lists, while the others return their part. An error in any of
// them ends the statement and drops p.
Result<Expression> Parser::parse_pivot_statement(bool unpivot) {
  Pivot p;
  p.unpivot = unpivot;
  QL_TRY_ASSIGN(p.this_, parse_pivot_source());
  QL_TRY_VOID(parse_pivot_on(p));
  QL_TRY_ASSIGN(p.into, parse_unpivot_into());
  QL_TRY_VOID(parse_pivot_using(p));
  QL_TRY_ASSIGN(p.group, parse_group_by());
  return Expression::make<Kind::Pivot>(std::move(p));
}

// (SELECT ...) or (WITH ...) as a sub-query, or one operand.
Result<Expression> Parser::parse_pivot_source() {
  // Needs both tokens: a "(" before anything but SELECT or WITH, as in (t), is left whole for
  // parse_primary.
  if (check(TokenType::LParen) && (check_next(TokenType::Select) || check_next(TokenType::With))) {
    skip();
    Subquery s;
    QL_TRY_ASSIGN(s.this_, parse_nested_statement());
    QL_TRY_VOID(expect(TokenType::RParen));
    return Expression::make<Kind::Subquery>(std::move(s));
  }
  return parse_primary();
}

// ON item [IN (values) | AS alias], ...
Result<void> Parser::parse_pivot_on(Pivot& p) {
  if (!is_word(peek_at(0), "ON")) return {};
  skip();
  while (true) {
    const std::size_t start = position_;
    auto item = parse_bitwise_or();
    if (!item) {
      // An item that fails without moving ends the list, so "ON a," keeps a and succeeds. Once
      // tokens have been taken, the failure is a real error and is passed on.
      if (position_ == start) return {};
      return unexpected(std::move(item).error());
    }
    Expression e = std::move(*item);
    if (match(TokenType::In)) {
      if (match(TokenType::LParen)) {
        In in;
        in.this_ = std::move(e);
        // Testing for ")" before each element lets IN () give an empty list and IN (1, 2,) give
        // two values.
        while (!check(TokenType::RParen)) {
          QL_TRY(element, parse_query_or_expression());
          if (element) in.expressions.push_back(std::move(*element));
          if (!match(TokenType::Comma)) break;
        }
        QL_TRY_VOID(expect(TokenType::RParen));
        e = Expression::make<Kind::In>(std::move(in));
      }
    } else if (match(TokenType::As)) {
      QL_TRY(name, expect_identifier());
      e = alias_expr(std::move(e), ident(std::move(name)));
    }
    p.expressions.push_back(std::move(e));
    if (!match(TokenType::Comma)) return {};
  }
}

// USING item [::type] [AS alias], ...
Result<void> Parser::parse_pivot_using(Pivot& p) {
  if (!is_word(peek_at(0), "USING")) return {};
  skip();
  // The stop tokens are tested again after each comma, so in "USING sum(x), GROUP BY y" the list
  // ends at GROUP with one item.
  while (!at_end() && !check(TokenType::RParen) && !check(TokenType::Group)) {
    QL_TRY(item, parse_primary());
    if (match(TokenType::DColon)) {
      QL_TRY(type, parse_data_type());
      item = make_cast(std::move(item), std::move(type), true);
    }
    // Comes after the cast, so in sum(x)::INT AS s the alias wraps the cast and not the bare call.
    if (match(TokenType::As)) {
      QL_TRY(name, expect_identifier());
      item = alias_expr(std::move(item), ident(std::move(name)));
    }
    p.using_.push_back(std::move(item));
    if (!match(TokenType::Comma)) return {};
  }
  return {};
}

// INTO [NAME value] [VALUE value, ...]
Result<std::optional<Expression>> Parser::parse_unpivot_into() {
  if (!match(TokenType::Into)) return std::nullopt;
  std::optional<Expression> name;
  std::vector<Expression> values;
  if (is_word(peek_at(0), "NAME")) {
    skip();
    QL_TRY_ASSIGN(name, parse_unpivot_value());
  }
  if (is_word(peek_at(0), "VALUE")) {
    skip();
    do {
      QL_TRY(value, parse_unpivot_value());
      if (value) values.push_back(std::move(*value));
    } while (match(TokenType::Comma));
  }
  // INTO followed by neither part counts as no clause, though its token has been consumed.
  if (!name && values.empty()) return std::nullopt;
  UnpivotColumns u;
  // VALUE may come without NAME. A Null then fills the name's place: INTO VALUE a, b gives Null
  // with the values a and b.
  u.this_ = name ? std::move(*name) : Expression::make<Kind::Null>(Null{});
  u.expressions = std::move(values);
  return std::optional<Expression>(Expression::make<Kind::UnpivotColumns>(std::move(u)));
}

// A simple value with its accessors, or a bracketed literal.
Result<std::optional<Expression>> Parser::parse_unpivot_value() {
  QL_TRY(value, parse_simple_value_as_column());
  // Accessors are read only after a simple value. The bracket form is tried when there was none,
  // and its result may also be empty, which is why the VALUE loop tests each value before keeping
  // it.
  if (value) return parse_postfix_accessors(std::move(value));
  return parse_bracket_subscript();
}

}  // namespace vernatic
