// Names and calls: a word that starts a call or a column path, pseudocolumns, dotted names and
// stars.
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
    return parse_call_after_name(std::move(name));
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

Result<Expression> Parser::parse_star_modifiers(std::optional<Identifier> table, std::vector<std::string> comments) {
  if (check_in(parser::kStarModifiers)) return unbuilt<Msg::star_modifier>(upper(peek().text));
  Star s;
  s.table = std::move(table);
  s.trailing_comments = std::move(comments);
  return Expression::make<Kind::Star>(std::move(s));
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

// A keyword token standing where a column name is expected.
Result<Expression> Parser::parse_keyword_as_name() {
  if (check_next(TokenType::LParen)) return parse_keyword_call();
  Token t = advance();
  if (check(TokenType::Dot)) return parse_dotted_column(ident(std::move(t.text)));
  return parse_postfix(column_expr(ident(std::move(t.text)), std::move(t.trailing_comments)));
}

// A keyword before a dot, as the first part of a dotted name.
Result<Expression> Parser::parse_keyword_as_dotted_name() {
  Token k = advance();
  return parse_dotted_column(ident(std::move(k.text)));
}

}  // namespace vernatic
