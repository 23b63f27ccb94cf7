// The postfix operators after an operand: casts written as operators, member access, brackets,
// COLLATE, the JSON arrows and keys, colon JSON paths and the outer-join marker.
#include "sql/parser/internal.hpp"

namespace vernatic {

using namespace parser_detail;
using parser::eq_word;

// x:a after an operand that may hold a JSON value.
bool Parser::check_colon_json_path(const Expression& operand) const {
  if (!check(TokenType::Colon) || check_next(TokenType::Colon)) return false;
  const Kind k = operand.kind();
  const bool path_operand = k == Kind::Identifier || k == Kind::Column || k == Kind::Function || k == Kind::ParseJson ||
                            k == Kind::Placeholder || k == Kind::Dot || k == Kind::JSONExtract;
  const Token* n = peek_at(1);
  return path_operand && n &&
         (is_name_token(n->token_type) || n->token_type == TokenType::LBracket ||
          parser::is_non_reserved_token_type(n->token_type) ||
          parser::can_be_alias(n, features_.join_keywords_as_aliases));
}

namespace {

std::string_view json_operator_text(TokenType op) {
  switch (op) {
    case TokenType::DColonDollar: return "::$";
    case TokenType::DColonPercent: return "::%";
    case TokenType::DColonQMark: return "::?";
    default: return "::";
  }
}

}  // namespace

// j::key, j::$key, j::%key and j::?key where :: extracts from JSON.
Result<Expression> Parser::parse_json_extractions(Expression operand) {
  while (check_in(parser::kJsonExtractOperators)) {
    const TokenType op = advance().token_type;
    const bool key = check(TokenType::Identifier) || check(TokenType::Var) || (op == TokenType::DColon && check(TokenType::Number));
    if (!key) return fail<Msg::expected_json_key>(json_operator_text(op));
    std::string text = take_text();
    if (op == TokenType::DColonQMark) text = "?" + text;
    Function f;
    f.name = op == TokenType::DColonDollar    ? "JSON_EXTRACT_STRING"
             : op == TokenType::DColonPercent ? "JSON_EXTRACT_DOUBLE"
                                              : "JSON_EXTRACT_JSON";
    f.args.push_back(std::move(operand));
    f.args.push_back(string_lit(std::move(text)));
    operand = Expression::make<Kind::Function>(std::move(f));
  }
  return operand;
}

Result<Expression> Parser::parse_postfix(Expression operand) {
  while (true) {
    if (features_.empty_brackets_json_cast && check_seq({TokenType::LBracket, TokenType::RBracket})) {
      operand = parse_empty_brackets_cast(std::move(operand));
      continue;
    }
    if (at_end()) return operand;
    switch (peek().token_type) {
      case TokenType::LBracket: return unbuilt<Msg::subscript>();
      case TokenType::Dot: return unbuilt<Msg::member_access>();
      case TokenType::DotColon: return unbuilt<Msg::dot_colon_cast>();
      case TokenType::DColon: case TokenType::DColonDollar: case TokenType::DColonPercent: case TokenType::DColonQMark:
      case TokenType::ColonGt: case TokenType::NColonGt: case TokenType::QDColon:
        if (!features_.double_colon_json_path || !check_in(parser::kJsonExtractOperators))
          return unbuilt<Msg::cast_operator>(peek().text);
        QL_TRY_ASSIGN(operand, parse_json_path_operator(std::move(operand)));
        continue;
      case TokenType::Collate:
        QL_TRY_ASSIGN(operand, parse_collation(std::move(operand)));
        continue;
      case TokenType::Arrow:
        // Where -> only starts lambdas, the caller reads the body.
        if (features_.arrow_is_lambda) return operand;
        return unbuilt<Msg::json_arrow>();
      case TokenType::DArrow: case TokenType::HashArrow: case TokenType::DHashArrow: return unbuilt<Msg::json_arrow>();
      case TokenType::LParen:
        if (operand.is(Kind::Column) && match_seq({TokenType::LParen, TokenType::Plus, TokenType::RParen}))
          operand.get<Kind::Column>().join_mark = true;
        return operand;
      default: return operand;
    }
  }
}

// One j::key step in a postfix chain.
Result<Expression> Parser::parse_json_path_operator(Expression operand) {
  const TokenType op = advance().token_type;
  const bool key = check(TokenType::Number) || check(TokenType::Identifier) || check(TokenType::Var) ||
                   (op == TokenType::DColon && check(TokenType::QuotedIdentifier));
  if (!key) return fail<Msg::expected_json_path_key>(json_operator_text(op));
  Function f;
  f.name = op == TokenType::DColon          ? "JSON_EXTRACT_JSON"
           : op == TokenType::DColonDollar  ? "JSON_EXTRACT_STRING"
           : op == TokenType::DColonPercent ? "JSON_EXTRACT_DOUBLE"
                                            : "__SS_JSON_PATH_QMARK__";
  f.args.push_back(std::move(operand));
  f.args.push_back(string_lit(take_text()));
  return Expression::make<Kind::Function>(std::move(f));
}

// x COLLATE name | 'name' | "name".
Result<Expression> Parser::parse_collation(Expression operand) {
  skip();
  CollationExpr c;
  if (check(TokenType::String)) {
    c.collation = take_text();
    c.quoted = true;
  } else if (check(TokenType::QuotedIdentifier)) {
    c.collation = take_text();
    c.double_quoted = true;
  } else {
    QL_TRY_ASSIGN(c.collation, parse_identifier());
  }
  c.this_ = std::move(operand);
  return Expression::make<Kind::Collation>(std::move(c));
}

// x[] reads as a cast to Array(Json); each further [] adds one Array level.
Expression Parser::parse_empty_brackets_cast(Expression operand) {
  skip(2);
  DataType type(DataType::Json{});
  while (match_seq({TokenType::LBracket, TokenType::RBracket}))
    type = DataType(DataType::Array{Box<DataType>(std::move(type)), std::nullopt});
  JSONCast jc;
  jc.this_ = std::move(operand);
  jc.to = DataType(DataType::Array{Box<DataType>(std::move(type)), std::nullopt});
  return Expression::make<Kind::JSONCast>(std::move(jc));
}


}  // namespace vernatic
