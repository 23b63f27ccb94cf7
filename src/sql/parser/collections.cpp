// Bracketed and braced operands: array literals and comprehensions, map literals, MAP {...} and
// the braced wildcards.
#include "sql/parser/internal.hpp"

namespace vernatic {

using namespace parser_detail;

namespace {

Expression array_of(std::vector<Expression> items) {
  ArrayConstructor a;
  a.expressions = std::move(items);
  a.bracket_notation = true;
  return Expression::make<Kind::ArrayFunc>(std::move(a));
}

Expression map_of(std::vector<Expression> keys, std::vector<Expression> values, bool with_map_keyword) {
  MapConstructor m;
  m.keys = std::move(keys);
  m.values = std::move(values);
  m.curly_brace_syntax = true;
  m.with_map_keyword = with_map_keyword;
  return Expression::make<Kind::MapFunc>(std::move(m));
}

}  // namespace

// ------------------------------------------------------------------ arrays

// [a, b, ...] with any nesting, or [x FOR x IN xs [IF c]]. Nested brackets are kept on a list of
// open levels instead of recursing; each open level still counts against the nesting limit, so
// that no tree deeper than an operand may be can come out of here.
Result<Expression> Parser::parse_array_literal() {
  skip();
  std::vector<std::vector<Expression>> open(1);
  std::optional<Expression> pending;
  while (true) {
    if (pending) {
      if (features_.array_element_aliases && check(TokenType::As) && !check_next(TokenType::RBracket)) {
        skip();
        QL_TRY(name, expect_identifier());
        pending = alias_expr(std::move(*pending), ident(std::move(name)));
      }
      QL_TRY(element, parse_postfix(std::move(*pending)));
      pending.reset();
      open.back().push_back(std::move(element));
      if (match(TokenType::Comma)) continue;
      QL_TRY_VOID(expect(TokenType::RBracket));
    } else if (check(TokenType::LBracket)) {
      if (depth_ + open.size() >= kMaxExpressionDepth) return fail<Msg::nesting_too_deep>(kMaxExpressionDepth);
      skip();
      open.emplace_back();
      continue;
    } else if (!match(TokenType::RBracket)) {
      QL_TRY(element, parse_expression());
      if (open.back().empty() && check(TokenType::For)) {
        QL_TRY(comprehension, parse_comprehension_rest(std::move(element)));
        if (open.size() == 1) return comprehension;
        open.pop_back();
        pending = std::move(comprehension);
      } else {
        pending = std::move(element);
      }
      continue;
    }
    // A level has just been closed.
    if (open.empty()) return unexpected(parser::error_unbalanced_array_literal(*this));
    Expression array = array_of(std::move(open.back()));
    open.pop_back();
    if (open.empty()) return parse_postfix(std::move(array));
    pending = std::move(array);
  }
}

// FOR x [, i] IN source [IF condition] ] after the element of a comprehension.
Result<Expression> Parser::parse_comprehension_rest(Expression element) {
  skip();
  Comprehension c;
  c.this_ = std::move(element);
  QL_TRY_ASSIGN(c.expression, parse_primary());
  if (match(TokenType::Comma)) QL_TRY_ASSIGN(c.position, parse_primary());
  if (!match(TokenType::In)) return fail<Msg::expected_in_in_comprehension>();
  QL_TRY_ASSIGN(c.iterator, parse_expression());
  if (match(TokenType::If)) QL_TRY_ASSIGN(c.condition, parse_expression());
  QL_TRY_VOID(expect(TokenType::RBracket));
  return Expression::make<Kind::Comprehension>(std::move(c));
}

// ------------------------------------------------------------------ braces

// {name:Type} query parameters first, then {}, {*}, {* ILIKE p}, {t.*} and {key: value, ...}.
Result<Expression> Parser::parse_brace_operand() {
  {
    QL_TRY(param, parse_clickhouse_query_parameter());
    if (param) return parse_postfix(std::move(*param));
  }
  skip();
  if (match(TokenType::RBrace)) return parse_postfix(map_of({}, {}, false));
  if (check_word("FN") ||
      ((check(TokenType::Identifier) || check(TokenType::Var)) &&
       (check_word("D") || check_word("T") || check_word("TS")) && check_next(TokenType::String)))
    return unbuilt<Msg::odbc_escape>();
  if (match(TokenType::Star)) {
    Expression inner;
    if (match_word("ILIKE")) {
      QL_TRY(pattern, parse_expression());
      LikeOp op;
      op.left = Expression::make<Kind::Star>(Star{});
      op.right = std::move(pattern);
      inner = Expression::make<Kind::ILike>(std::move(op));
    } else {
      QL_TRY_ASSIGN(inner, parse_star_modifiers(std::nullopt, {}));
    }
    QL_TRY_VOID(expect(TokenType::RBrace));
    return Expression::make<Kind::BracedWildcard>(std::move(inner));
  }
  if ((check(TokenType::Identifier) || check(TokenType::Var)) && check_at(1, TokenType::Dot) &&
      check_at(2, TokenType::Star)) {
    QL_TRY(table, parse_identifier_or_placeholder());
    skip(2);
    QL_TRY(star, parse_star_modifiers(std::move(table), {}));
    QL_TRY_VOID(expect(TokenType::RBrace));
    return Expression::make<Kind::BracedWildcard>(std::move(star));
  }
  std::vector<Expression> keys, values;
  QL_TRY_VOID(parse_map_entries(keys, values, false));
  return parse_postfix(map_of(std::move(keys), std::move(values), false));
}

// MAP {key: value, ...}; the keys are single operands.
Result<Expression> Parser::parse_map_literal() {
  skip();
  QL_TRY_VOID(expect(TokenType::LBrace));
  std::vector<Expression> keys, values;
  if (!match(TokenType::RBrace)) QL_TRY_VOID(parse_map_entries(keys, values, true));
  return parse_postfix(map_of(std::move(keys), std::move(values), true));
}

// ARRAY<T>[a, b], ARRAY<T>(a, b) and STRUCT<f T>(a): the values cast to the type that names
// them. A type alone is no value (a < STRUCT<x INT>): most targets spell it as a call or a
// suffix that reads back as another value, so it is refused.
Result<Expression> Parser::parse_typed_constructor(const std::string& upper_name) {
  skip();
  QL_TRY(type, parse_named_composite_type(upper_name));
  const bool array = upper_name == "ARRAY";
  if ((array || upper_name == "STRUCT") && match(TokenType::LParen)) {
    if (array) {
      Array a;
      if (!check(TokenType::RParen)) QL_TRY_ASSIGN(a.expressions, parse_expression_list());
      QL_TRY_VOID(expect(TokenType::RParen));
      return parse_postfix(make_cast(Expression::make<Kind::Array>(std::move(a)), std::move(type)));
    }
    Struct st;
    if (!check(TokenType::RParen)) {
      QL_TRY(fields, parse_argument_with_alias());
      for (Expression& field : fields) st.fields.emplace_back(std::nullopt, std::move(field));
    }
    QL_TRY_VOID(expect(TokenType::RParen));
    return parse_postfix(make_cast(Expression::make<Kind::Struct>(std::move(st)), std::move(type)));
  }
  if (match(TokenType::LBracket)) {
    Array a;
    if (!check(TokenType::RBracket)) QL_TRY_ASSIGN(a.expressions, parse_named_expression_list());
    QL_TRY_VOID(expect(TokenType::RBracket));
    return parse_postfix(make_cast(Expression::make<Kind::Array>(std::move(a)), std::move(type)));
  }
  return fail<Msg::unexpected_statement_token>();
}

// key: value pairs up to and including the closing brace; a trailing comma is allowed.
Result<void> Parser::parse_map_entries(std::vector<Expression>& keys, std::vector<Expression>& values,
                                       bool operand_keys) {
  while (true) {
    // The colon after a key separates it from its value: no JSON path starts there.
    const bool outer_slice = std::exchange(colon_is_slice_, true);
    auto key_read = operand_keys ? parse_primary() : parse_expression();
    colon_is_slice_ = outer_slice;
    QL_TRY(key, std::move(key_read));
    QL_TRY_VOID(expect(TokenType::Colon));
    QL_TRY(value, parse_expression());
    keys.push_back(std::move(key));
    values.push_back(std::move(value));
    if (!match(TokenType::Comma) || check(TokenType::RBrace)) break;
  }
  QL_TRY_VOID(expect(TokenType::RBrace));
  return {};
}

namespace parser {

Error error_unbalanced_array_literal(const Parser& p) { return p.error_at<ParserMessage::unbalanced_array_literal>(); }
Error error_unbalanced_array_comprehension(const Parser& p) {
  return p.error_at<ParserMessage::unbalanced_array_comprehension>();
}

}  // namespace parser

}  // namespace vernatic
