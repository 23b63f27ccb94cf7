// The lists that calls and clauses share: expression lists with named items, call arguments,
// ordering lists, aliased argument lists and value rows, the plain call form and sort lists.
#include <cstdint>
#include <optional>

#include "sql/ast/boolean_keys.hpp"
#include "sql/parser/internal.hpp"

namespace vernatic {

using namespace parser_detail;
using parser::eq_word;

namespace {

Expression named_argument(Identifier name, Expression value, NamedArgSeparator sep) {
  NamedArgument a;
  a.name = std::move(name);
  a.value = std::move(value);
  a.separator = sep;
  return Expression::make<Kind::NamedArgument>(std::move(a));
}

Expression lambda_expr(Identifier parameter, Expression body, std::optional<DataType> type) {
  LambdaExpr l;
  l.parameters.push_back(std::move(parameter));
  l.body = std::move(body);
  if (type) l.parameter_types.push_back(std::move(*type));
  return Expression::make<Kind::Lambda>(std::move(l));
}

// The binary node an operator after an aliased list item builds.
std::optional<Kind> operator_after_alias(TokenType t) {
  switch (t) {
    case TokenType::Plus: return Kind::Add;
    case TokenType::Dash: return Kind::Sub;
    case TokenType::Star: return Kind::Mul;
    case TokenType::Slash: return Kind::Div;
    case TokenType::Percent: return Kind::Mod;
    case TokenType::Eq: return Kind::Eq;
    case TokenType::Neq: return Kind::Neq;
    case TokenType::Lt: return Kind::Lt;
    case TokenType::Lte: return Kind::Lte;
    case TokenType::Gt: return Kind::Gt;
    case TokenType::Gte: return Kind::Gte;
    case TokenType::And: return Kind::And;
    case TokenType::Or: return Kind::Or;
    default: return std::nullopt;
  }
}

bool is_model_word(const Token* t) { return t && eq_word(t->text, "model"); }

}  // namespace

// ------------------------------------------------------------------ expression lists

// item [, item ...], each item an expression, name => value or name := value, with AS alias.
Result<std::vector<Expression>> Parser::parse_named_expression_list() {
  std::vector<Expression> out;
  while (true) {
    QL_TRY(item, parse_named_list_item());
    out.push_back(std::move(item));
    if (!match(TokenType::Comma)) break;
    if (features_.trailing_comma_in_lists && check(TokenType::RParen)) break;
  }
  return out;
}

Result<Expression> Parser::parse_named_list_item() {
  std::optional<Expression> item;
  if (check_in(parser::kNameTokens) || can_be_alias()) {
    Backtrack mark(*this);
    QL_TRY(name, parse_identifier_or_placeholder());
    const bool darrow = check(TokenType::FArrow);
    if (darrow || check(TokenType::ColonEq)) {
      skip();
      QL_TRY(value, parse_expression());
      item = named_argument(std::move(name), std::move(value),
                            darrow ? NamedArgSeparator::DArrow : NamedArgSeparator::ColonEq);
      mark.commit();
    }
  }
  if (!item) QL_TRY_ASSIGN(item, parse_expression());
  QL_TRY(aliased, parse_named_list_alias(std::move(*item)));
  return annotate_literal_item(std::move(aliased));
}

// AS name after a list item; AS before anything that cannot be a name is left for the caller.
Result<Expression> Parser::parse_named_list_alias(Expression item) {
  if (!check(TokenType::As)) return item;
  Backtrack mark(*this);
  skip();
  const bool accepted = check_in(parser::kNameTokens) || can_be_alias() ||
                        (features_.aliased_arguments && !at_end() && parser::is_non_reserved_token_type(peek().token_type));
  if (!accepted) return item;
  QL_TRY(name, parse_identifier_or_placeholder());
  mark.commit();
  Expression aliased = alias_expr(std::move(item), std::move(name));
  if (!features_.aliased_arguments || at_end()) return aliased;
  const std::optional<Kind> op = operator_after_alias(peek().token_type);
  if (!op) return aliased;
  skip();
  QL_TRY(right, parse_expression());
  Expression e(*op);
  BinaryOp* b = e.get_as<BinaryOp>();
  b->left = std::move(aliased);
  b->right = std::move(right);
  return e;
}

// A literal item keeps the comments written after it.
Expression Parser::annotate_literal_item(Expression item) {
  if (position() == 0 || !(item.is(Kind::Literal) || item.is(Kind::Boolean) || item.is(Kind::Null))) return item;
  const std::vector<std::string>& comments = previous().trailing_comments;
  if (comments.empty()) return item;
  Annotated a;
  a.this_ = std::move(item);
  a.trailing_comments = comments;
  return Expression::make<Kind::Annotated>(std::move(a));
}

// ------------------------------------------------------------------ call arguments

// The arguments between the parentheses of a call; the closing parenthesis is left.
Result<std::vector<Expression>> Parser::parse_call_argument_list() {
  std::vector<Expression> out;
  while (true) {
    if (features_.query_arguments && (check(TokenType::Select) || check(TokenType::With))) {
      QL_TRY(query, parse_statement_guarded());
      out.push_back(std::move(query));
      if (match(TokenType::Comma)) continue;
      break;
    }
    if (features_.settings_in_calls && check_call_settings()) break;
    QL_TRY(arg, parse_call_argument());
    out.push_back(std::move(arg));
    if (!match(TokenType::Comma)) break;
    while (match(TokenType::Comma)) {
    }
  }
  if (features_.settings_in_calls && check_call_settings()) QL_TRY_VOID(skip_call_settings());
  return out;
}

// One argument: TABLE t or MODEL m, name => value, x -> body, x TYPE -> body, or an expression.
Result<Expression> Parser::parse_call_argument() {
  Expression item;
  if (check(TokenType::Table) || is_model_word(peek_at(0))) {
    QL_TRY_ASSIGN(item, parse_table_or_model_argument());
  } else if (check_in(parser::kNameTokens) || can_be_alias()) {
    QL_TRY_ASSIGN(item, parse_name_led_argument());
  } else {
    QL_TRY_ASSIGN(item, parse_expression());
  }
  item = parse_argument_as_alias(std::move(item));
  item = parse_implicit_argument_alias(std::move(item));
  return annotate_literal_item(std::move(item));
}

Result<Expression> Parser::parse_table_or_model_argument() {
  Backtrack start(*this);
  const std::string prefix = upper(take_text());
  if (!at_end() && !check(TokenType::ColonEq) && !check(TokenType::FArrow)) {
    QL_TRY(path, parse_table_argument_path());
    if (path) {
      start.commit();
      TableArgument t;
      t.prefix = prefix;
      t.this_ = std::move(*path);
      return Expression::make<Kind::TableArgument>(std::move(t));
    }
    start.restore();
    start.commit();
    return parse_expression();
  }
  start.restore();
  start.commit();
  // TABLE => x: the word is the name of a named argument.
  if (check_in(parser::kNameTokens) || can_be_alias()) {
    Token name = advance();
    const bool darrow = check(TokenType::FArrow);
    if (darrow || check(TokenType::ColonEq)) {
      skip();
      QL_TRY(value, parse_expression());
      start.commit();
      return named_argument(ident(std::move(name.text)), std::move(value),
                            darrow ? NamedArgSeparator::DArrow : NamedArgSeparator::ColonEq);
    }
    start.restore();
    start.commit();
  }
  return parse_expression();
}

Result<Expression> Parser::parse_name_led_argument() {
  Backtrack start(*this);
  Token name = advance();
  if (features_.variadic_arguments && eq_word(name.text, "variadic")) {
    start.restore();
    start.commit();
    return parse_expression();
  }
  if (!at_end() && is_data_type_word() && !check(TokenType::ColonEq) && !check(TokenType::FArrow)) {
    QL_TRY(type, parse_data_type());
    if (!match(TokenType::Arrow)) {
      start.restore();
      start.commit();
      return parse_expression();
    }
    QL_TRY(body, parse_expression());
    start.commit();
    return lambda_expr(ident(std::move(name.text)), std::move(body), std::move(type));
  }
  if (check(TokenType::ColonEq) || check(TokenType::FArrow)) {
    const bool darrow = advance().token_type == TokenType::FArrow;
    QL_TRY(value, parse_expression());
    start.commit();
    return named_argument(ident(std::move(name.text)), std::move(value),
                          darrow ? NamedArgSeparator::DArrow : NamedArgSeparator::ColonEq);
  }
  if (match(TokenType::Arrow)) {
    QL_TRY(body, parse_expression());
    start.commit();
    return lambda_expr(ident(std::move(name.text)), std::move(body), std::nullopt);
  }
  start.restore();
  start.commit();
  return parse_expression();
}

// x AS name right before "," or ")".
Expression Parser::parse_argument_as_alias(Expression item) {
  if (!features_.aliased_arguments || !check(TokenType::As)) return item;
  const Token* name = peek_at(1);
  const Token* after = peek_at(2);
  if (!name || !after || name->token_type == TokenType::RParen || name->token_type == TokenType::Comma) return item;
  if (!is_name_token(name->token_type) && !parser::is_non_reserved_token_type(name->token_type)) return item;
  if (after->token_type != TokenType::Comma && after->token_type != TokenType::RParen) return item;
  skip();
  Token t = advance();
  return alias_expr(std::move(item), ident(std::move(t.text), t.token_type == TokenType::QuotedIdentifier));
}

// ------------------------------------------------------------------ ordering lists

// key [ASC | DESC] [NULLS FIRST | LAST] [WITH FILL ...], ...
Result<OrderBy> Parser::parse_ordering_list(bool siblings) {
  OrderBy ob;
  ob.siblings = siblings;
  const bool drop_constants = std::exchange(drop_constant_keys_, false);
  while (true) {
    QL_TRY(key, parse_ordering_key());
    if (!(drop_constants && key_was_constant_)) ob.expressions.push_back(std::move(key));
    if (!match(TokenType::Comma)) break;
    if (at_end() || check(TokenType::Semicolon)) break;
  }
  return ob;
}

namespace {

// A whole number under brackets and minus signs: what a key reads as a place once its plus signs go.
bool is_signed_whole_number(const Expression& e) {
  const Expression* at = &e;
  while (true) {
    if (const Paren* p = at->get_if<Kind::Paren>()) at = &p->this_;
    else if (const UnaryOp* n = at->get_if<Kind::Neg>()) at = &n->this_;
    else break;
  }
  const Literal* l = at->get_if<Kind::Literal>();
  const auto* n = l ? l->get_if<Literal::Number>() : nullptr;
  if (!n || n->_0.empty()) return false;
  const std::string_view digits = n->_0[0] == '-' ? std::string_view(n->_0).substr(1) : std::string_view(n->_0);
  return !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
}

// Where TRUE and FALSE are the numbers 1 and 0, a key that is one under brackets, signs and NOT is
// that number, so that it is read as the place it is; the brackets and minus signs above the first NOT
// stay as written.
void key_boolean_to_number(Expression& e) {
  Expression* at = &e;
  while (true) {
    if (Paren* p = at->get_if<Kind::Paren>()) at = &p->this_;
    else if (UnaryOp* n = at->get_if<Kind::Neg>()) at = &n->this_;
    else break;
  }
  if (const std::optional<std::int64_t> place = boolean_key_number(*at))
    *at = number_lit(*place == 0 ? "0" : "1");
}

}  // namespace

// A sort, group or DISTINCT ON key. Where a unary plus is an operator of its own, a signed number
// with a plus among its signs (+1, -(+1)) is a constant expression there, not a place; the tree
// drops plus signs, so the key is kept as the number plus 0, which every reader takes as a constant.
Result<Expression> Parser::parse_key_expression() {
  bool plus = false;
  if (features_.unary_plus_is_operator)
    for (std::size_t k = 0; const Token* at = peek_at(k); ++k) {
      const TokenType t = at->token_type;
      if (t == TokenType::Plus) plus = true;
      else if (t != TokenType::LParen && t != TokenType::Dash) break;
    }
  QL_TRY(key, parse_expression());
  if (features_.boolean_literals_are_numbers) key_boolean_to_number(key);
  key_was_constant_ = plus && is_signed_whole_number(key);
  if (!key_was_constant_) return key;
  return binary<Kind::Add>(std::move(key), number_lit("0"), {});
}

Result<Ordered> Parser::parse_ordering_key() {
  Ordered o;
  QL_TRY_ASSIGN(o.this_, parse_key_expression());
  if (features_.aliased_arguments && check(TokenType::As) &&
      !(check_at(1, TokenType::LParen) || check_at(1, TokenType::Select) || check_at(1, TokenType::With))) {
    skip();
    QL_TRY(name, parse_identifier_or_placeholder());
    o.this_ = alias_expr(std::move(o.this_), std::move(name));
  }
  if (match(TokenType::Asc)) o.explicit_asc = true;
  else if (match(TokenType::Desc)) o.desc = true;
  QL_TRY_VOID(parse_nulls_order(o));
  if (check_word("with") && check_word_at(1, "fill")) {
    skip(2);
    QL_TRY(fill, parse_with_fill());
    o.with_fill = std::move(fill);
  }
  return o;
}

// One ordering term, or nothing where none starts.
Result<std::optional<Ordered>> Parser::parse_ordering_term() {
  if (at_end() || check(TokenType::RParen) || check(TokenType::Comma)) return std::nullopt;
  QL_TRY(key, parse_ordering_key());
  return std::optional<Ordered>(std::move(key));
}

Result<void> Parser::parse_nulls_order(Ordered& o) {
  if (!match(TokenType::Nulls)) return {};
  if (match(TokenType::First)) o.nulls_first = true;
  else if (match(TokenType::Last)) o.nulls_first = false;
  else return fail<Msg::expected_nulls_order>();
  return {};
}

// FROM, TO, STEP, STALENESS and INTERPOLATE after WITH FILL, each optional, in this order.
Result<WithFill> Parser::parse_with_fill() {
  WithFill w;
  if (match(TokenType::From)) QL_TRY_ASSIGN(w.from_, parse_or());
  if (match_word("to")) QL_TRY_ASSIGN(w.to, parse_or());
  if (match_word("step")) QL_TRY_ASSIGN(w.step, parse_or());
  if (match_word("staleness")) QL_TRY_ASSIGN(w.staleness, parse_or());
  if (match_word("interpolate") && match(TokenType::LParen)) {
    std::vector<Expression> items;
    while (!check(TokenType::RParen)) {
      QL_TRY(item, parse_interpolate_item());
      items.push_back(std::move(item));
      if (!match(TokenType::Comma)) break;
    }
    QL_TRY_VOID(expect(TokenType::RParen));
    if (items.size() == 1) {
      w.interpolate = std::move(items.front());
    } else {
      Tuple t;
      t.expressions = std::move(items);
      w.interpolate = Expression::make<Kind::Tuple>(std::move(t));
    }
  }
  return w;
}

// name or name AS expression.
Result<Expression> Parser::parse_interpolate_item() {
  const bool quoted = check(TokenType::QuotedIdentifier);
  QL_TRY(name, parse_identifier_or_placeholder());
  Identifier id = ident(std::move(name.name), quoted);
  if (!match(TokenType::As)) return Expression::make<Kind::Identifier>(std::move(id));
  QL_TRY(value, parse_expression());
  return alias_expr(std::move(value), std::move(id));
}

// ------------------------------------------------------------------ aliased argument lists and value rows

// Arguments that may be TABLE t or MODEL m and may carry AS alias; the list ends quietly at the
// first token that starts no expression.
Result<std::vector<Expression>> Parser::parse_aliased_argument_list() {
  std::vector<Expression> out;
  if (check(TokenType::RParen)) return out;
  while (true) {
    std::optional<Expression> item;
    if (check(TokenType::Table) || is_model_word(peek_at(0))) {
      Backtrack start(*this);
      const std::string prefix = upper(take_text());
      std::optional<Expression> path;
      if (!at_end() && !check(TokenType::ColonEq) && !check(TokenType::FArrow)) QL_TRY_ASSIGN(path, parse_table_argument_path());
      if (path) {
        start.commit();
        TableArgument t;
        t.prefix = prefix;
        t.this_ = std::move(*path);
        item = Expression::make<Kind::TableArgument>(std::move(t));
      } else {
        start.restore();
        start.commit();
      }
    }
    if (!item) QL_TRY_ASSIGN(item, parse_optional_expression());
    if (!item) return out;
    if (match(TokenType::As)) {
      Token name = advance();
      item = alias_expr(std::move(*item), ident(std::move(name.text), name.token_type == TokenType::QuotedIdentifier));
    }
    out.push_back(std::move(*item));
    if (!match(TokenType::Comma)) break;
  }
  return out;
}

// The items of one row of VALUES: expressions, DEFAULT, and items with AS alias.
Result<std::vector<Expression>> Parser::parse_value_row_items() {
  std::vector<Expression> out;
  while (true) {
    Expression item;
    // DEFAULT(c) is a call that reads column c's default.
    if (check(TokenType::Default) && !check_next(TokenType::LParen)) {
      skip();
      Var v;
      v.this_ = "DEFAULT";
      item = Expression::make<Kind::Var>(std::move(v));
    } else {
      QL_TRY_ASSIGN(item, parse_expression());
    }
    item = annotate_literal_item(std::move(item));
    if (match(TokenType::As)) {
      QL_TRY(name, parse_identifier_or_placeholder());
      item = alias_expr(std::move(item), std::move(name));
    }
    out.push_back(std::move(item));
    if (!match(TokenType::Comma) || check(TokenType::RParen)) break;
  }
  return out;
}

// ------------------------------------------------------------------ the plain call form

// {fn call} or a plain call.
Result<std::optional<Expression>> Parser::parse_call_with_odbc_escape() {
  const bool escape = check(TokenType::LBrace) && check_word_at(1, "fn");
  if (escape) skip(2);
  QL_TRY(call, parse_simple_call());
  if (call && escape) match(TokenType::RBrace);
  return call;
}

namespace {

constexpr parser::TokenSet kCallNameTokens = {TokenType::Identifier, TokenType::Var,   TokenType::Index,
                                              TokenType::Insert,     TokenType::Left,  TokenType::Replace,
                                              TokenType::Right,      TokenType::Row,   TokenType::If};

}  // namespace

// name, name(...) or name(DISTINCT ...), optionally with OVER (...); nothing where no call starts.
Result<std::optional<Expression>> Parser::parse_simple_call() {
  if (at_end()) return std::nullopt;
  const Token& t = peek();
  const std::string word = upper(t.text);
  if (reads_bare_call(t, word) && !check_next(TokenType::LParen)) {
    Function f = make_function(take_text(), {});
    f.no_parens = true;
    return Expression::make<Kind::Function>(std::move(f));
  }
  if (!check_next(TokenType::LParen) || !kCallNameTokens.contains(t.token_type)) return std::nullopt;
  const std::string name = take_text();
  skip();
  const bool distinct = match(TokenType::Distinct);
  QL_TRY(args, parse_aliased_argument_list());
  match(TokenType::RParen);
  Function f = make_function(name, std::move(args));
  f.distinct = distinct;
  Expression call = Expression::make<Kind::Function>(std::move(f));
  if (!check_seq({TokenType::Over, TokenType::LParen})) return call;
  skip();
  WindowFunction w;
  QL_TRY_ASSIGN(w.over, parse_over_clause());
  w.this_ = std::move(call);
  return Expression::make<Kind::WindowFunction>(std::move(w));
}

// expression [AS name], ...
Result<std::vector<Expression>> Parser::parse_argument_with_alias() {
  std::vector<Expression> out;
  do {
    QL_TRY(e, parse_expression());
    if (match(TokenType::As)) {
      const bool quoted = !at_end() && peek().token_type == TokenType::QuotedIdentifier;
      QL_TRY(name, parse_identifier());
      e = alias_expr(std::move(e), ident(std::move(name), quoted));
    }
    out.push_back(std::move(e));
  } while (match(TokenType::Comma));
  return out;
}

// key [ASC | DESC] [NULLS FIRST | LAST], ...
Result<std::vector<Ordered>> Parser::parse_sort_expressions() {
  std::vector<Ordered> out;
  do {
    Ordered o;
    QL_TRY_ASSIGN(o.this_, parse_expression());
    if (match(TokenType::Desc)) o.desc = true;
    else if (match(TokenType::Asc)) o.explicit_asc = true;
    QL_TRY_VOID(parse_nulls_order(o));
    out.push_back(std::move(o));
  } while (match(TokenType::Comma));
  return out;
}

// ------------------------------------------------------------------ small readers

// A dotted name as a table argument (TABLE s.t); nothing where no name starts.
Result<std::optional<Expression>> Parser::parse_table_argument_path() {
  if (!(check_in(parser::kNameTokens) || check(TokenType::String) || is_non_reserved_keyword())) return std::nullopt;
  QL_TRY(table, parse_table_name());
  return std::optional<Expression>(Expression::make<Kind::Table>(std::move(table)));
}

// An OR-level expression, or nothing where none can be read; the nesting limit and constructs not
// built yet are still reported, so that the list's caller does not hide them behind a syntax error.
Result<std::optional<Expression>> Parser::parse_optional_expression() {
  Backtrack mark(*this);
  auto e = parse_or();
  if (!e) {
    if (parser::survives_trial(e.error())) return unexpected(std::move(e).error());
    return std::nullopt;
  }
  mark.commit();
  Expression out = std::move(*e);
  while (match(TokenType::ColonEq)) {
    QL_TRY(value, parse_or());
    out = binary<Kind::PropertyEQ>(std::move(out), std::move(value));
  }
  return std::optional<Expression>(std::move(out));
}

}  // namespace vernatic
