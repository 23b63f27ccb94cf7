// Hints after a table name: WITH (hint, ...) and the USE / IGNORE / FORCE index hints.
#include "sql/parser/query_rules.hpp"

namespace vernatic {

using namespace parser_detail;

namespace {

Expression upper_identifier(std::string text) { return identifier_expr(upper(std::move(text))); }

}  // namespace

// A table's hints as one Tuple, or nothing when no hint starts here. The words decide, not the
// dialect; a missing closing parenthesis ends a list without an error.
Result<std::optional<Expression>> Parser::parse_index_hints() {
  std::vector<Expression> hints;
  if (check_word("with") && check_next(TokenType::LParen)) {
    skip(2);
    WithTableHint h;
    while (true) {
      QL_TRY(item, parse_call_with_odbc_escape());
      if (!item) item = parse_variable_or_parameter();
      if (!item) break;
      h.expressions.push_back(std::move(*item));
      if (!match(TokenType::Comma)) break;
    }
    match(TokenType::RParen);
    if (h.expressions.empty()) return std::nullopt;
    hints.push_back(Expression::make<Kind::WithTableHint>(std::move(h)));
    return std::optional<Expression>(tuple_expr(std::move(hints)));
  }
  while (check_word("use") || check_word("ignore") || check_word("force")) {
    IndexTableHint h;
    h.this_ = upper_identifier(take_text());
    if (check_word("key") || check_word("index")) skip();
    if (check_word("for")) {
      skip();
      if (at_end()) return fail<Msg::expected_index_hint_target>();
      std::string target = upper(take_text());
      if ((target == "ORDER" || target == "GROUP") && match(TokenType::By)) target += " BY";
      h.target = identifier_expr(std::move(target));
    }
    if (match(TokenType::LParen)) QL_TRY_ASSIGN(h.expressions, parse_index_hint_names());
    hints.push_back(Expression::make<Kind::IndexTableHint>(std::move(h)));
  }
  if (hints.empty()) return std::nullopt;
  return std::optional<Expression>(tuple_expr(std::move(hints)));
}

// The index names after "(": a trailing comma and a missing ")" both end the list quietly.
Result<std::vector<Expression>> Parser::parse_index_hint_names() {
  std::vector<Expression> names;
  while (!match(TokenType::RParen)) {
    QL_TRY(name, try_parse_identifier());
    if (!name && (can_be_alias() || check(TokenType::PrimaryKey))) name = identifier_expr(take_text());
    if (!name) {
      match(TokenType::RParen);
      break;
    }
    names.push_back(std::move(*name));
    if (!match(TokenType::Comma)) {
      match(TokenType::RParen);
      break;
    }
  }
  return names;
}

// A plain call, name(arguments), optionally in the {fn ...} escape, as table and statement hints
// write them; nothing is consumed when no call starts (but an opened escape).
Result<std::optional<Expression>> Parser::parse_call_with_odbc_escape() {
  const bool escaped = check(TokenType::LBrace) && check_word_at(1, "fn");
  if (escaped) skip(2);
  if (!check_in(parser::kHintCallNameTokens) || !check_next(TokenType::LParen)) return std::nullopt;
  std::string name = take_text();
  skip();
  Function f;
  f.name = std::move(name);
  f.distinct = match(TokenType::Distinct);
  if (!check(TokenType::RParen)) QL_TRY_ASSIGN(f.args, parse_expression_list());
  match(TokenType::RParen);
  if (escaped) match(TokenType::RBrace);
  return std::optional<Expression>(Expression::make<Kind::Function>(std::move(f)));
}

}  // namespace vernatic
