// Keywords standing as names, and keywords that name calls.
#include "sql/parser/internal.hpp"

namespace vernatic {

using namespace parser_detail;
using parser::eq_word;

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
