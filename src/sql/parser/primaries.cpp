// Primaries that begin with a name or a parenthesis: names, qualified names and calls by
// name, pseudocolumns, one-parameter lambdas, and what may stand inside parentheses (tuples,
// lambdas, nested queries).
#include "sql/function_registry.hpp"
#include "sql/parser/internal.hpp"

namespace vernatic {

using namespace parser_detail;
using parser::eq_word;

namespace {

std::optional<Expression> pseudocolumn(const Identifier& name) {
  static constexpr std::pair<std::string_view, PseudocolumnKind> kPseudocolumns[] = {
      {"ROWNUM", PseudocolumnKind::Rownum}, {"ROWID", PseudocolumnKind::Rowid},
      {"LEVEL", PseudocolumnKind::Level},   {"SYSDATE", PseudocolumnKind::Sysdate},
      {"OBJECT_ID", PseudocolumnKind::ObjectId}, {"OBJECT_VALUE", PseudocolumnKind::ObjectValue}};
  const std::string word = upper(name.name);
  for (const auto& [w, k] : kPseudocolumns) {
    if (word != w) continue;
    Pseudocolumn pc;
    pc.kind = k;
    return Expression::make<Kind::Pseudocolumn>(std::move(pc));
  }
  return std::nullopt;
}

Expression dot_access(Identifier first, std::string field) {
  DotAccess d;
  d.this_ = column_expr(std::move(first));
  d.field = ident(std::move(field));
  return Expression::make<Kind::Dot>(std::move(d));
}

// A lambda parameter written as an expression: an identifier, or a column whose table part is dropped.
std::optional<Identifier> lambda_parameter(Expression& e) {
  if (auto* id = e.get_if<Kind::Identifier>()) return std::move(*id);
  if (auto* c = e.get_if<Kind::Column>()) return std::move(c->name);
  return std::nullopt;
}

}  // namespace

// A name token: a function without parentheses, a call, a column path, a pseudocolumn, or the
// parameter of a one-parameter lambda.
Result<Expression> Parser::parse_call_chain() {
  if (!check_next(TokenType::LParen) && !check_next(TokenType::Dot)) {
    const std::string word = upper(peek().text);
    if (function_registry::is_no_paren_function(word) &&
        (features_.bare_current_timestamp || word != "CURRENT_TIMESTAMP")) {
      Function f;
      f.name = take_text();
      f.no_parens = true;
      return parse_postfix(Expression::make<Kind::Function>(std::move(f)));
    }
  }
  QL_TRY(name, parse_name_token());
  if (check(TokenType::LParen) && !(features_.format_phrase && check_next(TokenType::Format)))
    return unbuilt<Msg::function_call>(name.name);
  if (check(TokenType::Dot)) return parse_dotted_column(std::move(name));
  if (!name.quoted && features_.pseudocolumns) {
    if (std::optional<Expression> pc = pseudocolumn(name)) return std::move(*pc);
  }
  if (check(TokenType::Arrow) && !check_next(TokenType::String)) {
    skip();
    std::vector<Identifier> parameters;
    parameters.push_back(std::move(name));
    return lambda_body(std::move(parameters));
  }
  return parse_postfix(column_expr(std::move(name), previous_trailing_comments()));
}


// first.* , first.1 , first.name [(+)], and where the dialect has them first.^name and first.-1.
Result<Expression> Parser::parse_dotted_column(Identifier first) {
  skip();
  if (match(TokenType::Star)) return parse_star_modifiers(std::move(first), {});
  if (check(TokenType::Number)) return parse_postfix(dot_access(std::move(first), take_text()));
  if (features_.extended_dot_access && match(TokenType::Caret)) {
    std::string field = "^";
    if (check(TokenType::Identifier) || check(TokenType::Var) || is_non_reserved_keyword()) field += take_text();
    return parse_postfix(dot_access(std::move(first), std::move(field)));
  }
  if (features_.extended_dot_access && check_seq({TokenType::Dash, TokenType::Number})) {
    skip();
    return parse_postfix(dot_access(std::move(first), "-" + take_text()));
  }
  Column c;
  QL_TRY_ASSIGN(c.name, parse_identifier_or_placeholder());
  c.table = std::move(first);
  if (match_seq({TokenType::LParen, TokenType::Plus, TokenType::RParen})) {
    c.join_mark = true;
  } else if (check(TokenType::LParen)) {
    return unbuilt<Msg::method_call>(c.name.name);
  }
  c.trailing_comments = previous_trailing_comments();
  return parse_postfix(Expression::make<Kind::Column>(std::move(c)));
}


// ------------------------------------------------------------------ lambdas and parenthesised operands

Result<Expression> Parser::lambda_body(std::vector<Identifier> parameters) {
  QL_TRY(body, parse_expression());
  LambdaExpr l;
  l.parameters = std::move(parameters);
  l.body = std::move(body);
  return Expression::make<Kind::Lambda>(std::move(l));
}

// After "(": () [-> body], a lambda parameter list, a nested query or statement, a tuple, or
// (expr) with its suffixes.
Result<Expression> Parser::parse_paren_operand(std::vector<std::string> paren_comments) {
  if (match(TokenType::RParen)) {
    if (match(TokenType::Arrow) || match(TokenType::FArrow)) return lambda_body({});
    return parse_postfix(Expression::make<Kind::Tuple>(Tuple{}));
  }
  if (check(TokenType::Values)) return unbuilt<Msg::values>();
  if (features_.arrow_is_lambda && check_lambda_parameter_list()) return parse_lambda_parameter_list();
  if (check_in(parser::kQueryStarts) || check_parenthesised_statement()) return parse_parenthesised_query();
  const bool nested = check(TokenType::LParen);
  QL_TRY(first, parse_expression());
  QL_TRY_ASSIGN(first, parse_as_alias(std::move(first), nested ? AliasName::AliasWord : AliasName::IdentifierOrPlaceholder));
  if (check(TokenType::Comma)) return parse_tuple_rest(std::move(first), nested);
  if (!nested && features_.arrow_is_lambda && check(TokenType::Arrow)) {
    QL_TRY(l, parse_single_parameter_lambda(std::move(first)));
    QL_TRY_VOID(expect(TokenType::RParen));
    Paren p;
    p.this_ = std::move(l);
    return Expression::make<Kind::Paren>(std::move(p));
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  std::vector<std::string> comments = std::move(paren_comments);
  const auto& close = previous_trailing_comments();
  comments.insert(comments.end(), close.begin(), close.end());
  if (nested && first.is(Kind::Subquery) && check_in(parser::kSetOperations))
    return unbuilt<Msg::set_operation_after_double_parentheses>();
  if (!nested && check(TokenType::Arrow)) return parse_single_parameter_lambda(std::move(first));
  Paren p;
  p.this_ = std::move(first);
  p.trailing_comments = std::move(comments);
  return parse_call_suffixes(Expression::make<Kind::Paren>(std::move(p)));
}

// The optional AS name after an expression, the name read as `how` says.
Result<Expression> Parser::parse_as_alias(Expression e, AliasName how) {
  if (!match(TokenType::As)) return e;
  Identifier name;
  switch (how) {
    case AliasName::Identifier: {
      QL_TRY(text, parse_identifier());
      name = ident(std::move(text));
      break;
    }
    case AliasName::IdentifierOrPlaceholder: QL_TRY_ASSIGN(name, parse_identifier_or_placeholder()); break;
    case AliasName::AliasWord: QL_TRY_ASSIGN(name, parse_alias_name()); break;
  }
  return alias_expr(std::move(e), std::move(name));
}

// EXPLAIN and its forms as a statement inside parentheses.
bool Parser::check_parenthesised_statement() const {
  if (!check(TokenType::Var) || !eq_word(peek().text, "explain")) return false;
  const Token* n = peek_at(1);
  if (!n) return false;
  if (parser::kExplainTargets.contains(n->token_type)) return true;
  const std::string word = upper(n->text);
  return word == "AST" || word == "PLAN" || word == "QUERY" || word == "SYNTAX" || word == "CURRENT" ||
         word == "PIPELINE" || word == "ESTIMATE" || (n->token_type == TokenType::Var && check_at(2, TokenType::Eq));
}

// name, name, ...) -> where -> makes a lambda of a parenthesised name list.
bool Parser::check_lambda_parameter_list() const {
  std::size_t i = 0;
  while (const Token* t = peek_at(i)) {
    if (!is_name_token(t->token_type) && !parser::is_non_reserved_token_type(t->token_type)) return false;
    const Token* separator = peek_at(i + 1);
    if (!separator) return false;
    if (separator->token_type != TokenType::Comma)
      return separator->token_type == TokenType::RParen && check_at(i + 2, TokenType::Arrow);
    i += 2;
  }
  return false;
}

Result<Expression> Parser::parse_lambda_parameter_list() {
  std::vector<Identifier> parameters;
  do {
    parameters.push_back(ident(take_text()));
  } while (match(TokenType::Comma));
  QL_TRY_VOID(expect(TokenType::RParen));
  QL_TRY_VOID(expect(TokenType::Arrow));
  return lambda_body(std::move(parameters));
}

// (query) as an operand, with the set operations that may follow it.
Result<Expression> Parser::parse_parenthesised_query() {
  QL_TRY(stmt, parse_statement_guarded());
  if (check(TokenType::Limit) || check(TokenType::Offset)) return unbuilt<Msg::limit_inside_parenthesised_query>();
  QL_TRY_VOID(expect(TokenType::RParen));
  Subquery sq;
  sq.this_ = std::move(stmt);
  sq.trailing_comments = previous_trailing_comments();
  QL_TRY(set, parse_set_operations(Expression::make<Kind::Subquery>(std::move(sq))));
  if ((set.is(Kind::Union) || set.is(Kind::Intersect) || set.is(Kind::Except)) &&
      (check(TokenType::Order) || check(TokenType::Limit) || check(TokenType::Offset)))
    return unbuilt<Msg::modifiers_after_parenthesised_set_operation>();
  return parse_postfix(std::move(set));
}

// (a, b [AS x], ...) after its first item; a parameter list when -> follows.
Result<Expression> Parser::parse_tuple_rest(Expression first, bool nested) {
  Tuple tuple;
  tuple.expressions.push_back(std::move(first));
  bool closed = false;
  while (match(TokenType::Comma)) {
    if (match(TokenType::RParen)) {
      closed = true;
      break;
    }
    QL_TRY(item, parse_expression());
    QL_TRY_ASSIGN(item, parse_as_alias(std::move(item), nested ? AliasName::Identifier : AliasName::IdentifierOrPlaceholder));
    tuple.expressions.push_back(std::move(item));
  }
  if (!closed) QL_TRY_VOID(expect(TokenType::RParen));
  if (!nested && match(TokenType::Arrow)) {
    std::vector<Identifier> parameters;
    for (auto& item : tuple.expressions)
      if (auto p = lambda_parameter(item)) parameters.push_back(std::move(*p));
    return lambda_body(std::move(parameters));
  }
  if (!nested && check(TokenType::As)) return unbuilt<Msg::aliased_tuple>();
  return parse_postfix(Expression::make<Kind::Tuple>(std::move(tuple)));
}

// x -> body, with x the one parameter.
Result<Expression> Parser::parse_single_parameter_lambda(Expression parameter) {
  std::optional<Identifier> name = lambda_parameter(parameter);
  if (!name) return fail<Msg::expected_lambda_parameter>();
  skip();
  std::vector<Identifier> parameters;
  parameters.push_back(std::move(*name));
  return lambda_body(std::move(parameters));
}


}  // namespace vernatic
