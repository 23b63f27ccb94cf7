// What may follow a call, the modifiers of a qualified star, and keywords standing as names.
#include "sql/parser/internal.hpp"

namespace vernatic {

using namespace parser_detail;
using parser::eq_word;

// The suffixes after a call or a parenthesised operand.
Result<Expression> Parser::parse_call_suffixes(Expression e) {
  QL_TRY(op, parse_postfix(std::move(e)));
  if (features_.interval_unit_after_call && check_interval_qualifier()) return unbuilt<Msg::interval_qualifier>();
  if (check_seq({TokenType::Within, TokenType::Group})) return unbuilt<Msg::within_group>();
  if (check(TokenType::Filter)) return unbuilt<Msg::filter>();
  // RESPECT NULLS and IGNORE NULLS are read and dropped.
  if (features_.null_treatment_after_call && (check(TokenType::Respect) || check(TokenType::Ignore)) &&
      check_next(TokenType::Nulls))
    skip(2);
  if (check_seq({TokenType::Keep, TokenType::LParen})) return unbuilt<Msg::keep>();
  if (check(TokenType::Over)) return unbuilt<Msg::over>();
  return op;
}

// YEAR(n) or YEAR TO MONTH (and the other units) after an operand.
bool Parser::check_interval_qualifier() const {
  static constexpr std::string_view kUnits[] = {"YEAR", "MONTH", "DAY", "HOUR", "MINUTE", "SECOND"};
  for (std::string_view unit : kUnits)
    if (check_word(unit)) return check_next(TokenType::LParen) || check_word_at(1, "to");
  return false;
}

// A keyword token standing where a column name is expected.
Result<Expression> Parser::parse_keyword_as_name() {
  if (check_next(TokenType::LParen)) return unbuilt<Msg::function_call>(peek().text);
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
