// Table functions with an argument syntax of their own: XMLTABLE, OPENJSON, JSON_TABLE and
// SEMANTIC_VIEW.
#include "sql/parser/query_rules.hpp"

namespace vernatic {

using namespace parser_detail;

namespace {

Expression clause_var(std::string text) {
  Var v;
  v.this_ = std::move(text);
  return Expression::make<Kind::Var>(std::move(v));
}

}  // namespace

// XMLTABLE( ... ) after its "(", with the ")".
Result<Expression> Parser::parse_xmltable_factor() {
  QL_TRY(node, parse_xmltable());
  if (!node) return fail<Msg::failed_to_parse_xmltable>();
  QL_TRY_VOID(expect(TokenType::RParen));
  return std::move(*node);
}

// OPENJSON(json [, path]) [WITH (name type ['path'] [AS JSON], ...)] after "(". When the
// arguments do not end at ")", the node is returned as read and the caller meets the token.
Result<Expression> Parser::parse_openjson_body() {
  OpenJSON o;
  QL_TRY_ASSIGN(o.this_, parse_expression());
  if (match(TokenType::Comma)) o.path = parse_string_literal();
  if (!match(TokenType::RParen)) return Expression::make<Kind::OpenJSON>(std::move(o));
  if (!match(TokenType::With)) return Expression::make<Kind::OpenJSON>(std::move(o));
  QL_TRY_VOID(expect(TokenType::LParen));
  while (true) {
    QL_TRY(name, parse_simple_value());
    if (!name) break;
    OpenJSONColumnDef c;
    c.this_ = std::move(*name);
    QL_TRY(type, parse_data_type());
    c.data_type = std::move(type);
    c.path = parse_string_literal();
    if (match(TokenType::As) && (check(TokenType::Identifier) || check(TokenType::QuotedIdentifier) ||
                                 check(TokenType::Var)) &&
        parser::eq_word(peek().text, "json")) {
      skip();
      c.as_json = boolean_expr(true);
    }
    o.expressions.push_back(Expression::make<Kind::OpenJSONColumnDef>(std::move(c)));
    if (!match(TokenType::Comma)) break;
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  return Expression::make<Kind::OpenJSON>(std::move(o));
}

// JSON_TABLE(input [FORMAT JSON] [, 'path'] [ERROR | NULL ON ERROR] [ERROR | NULL ON EMPTY]
// [COLUMNS (...)]) after "(", with the ")".
Result<Expression> Parser::parse_json_table_factor() {
  JSONTable j;
  QL_TRY(input, try_parse_bitwise_or());
  j.this_ = input ? std::move(*input) : Expression::make<Kind::Null>(Null{});
  if (match_word_sequence({"FORMAT", "JSON"})) {
    JSONFormat f;
    f.this_ = std::move(j.this_);
    j.this_ = Expression::make<Kind::JSONFormat>(std::move(f));
  }
  if (match(TokenType::Comma)) j.path = parse_string_literal();
  if (match_word_sequence({"ERROR", "ON", "ERROR"})) j.error_handling = clause_var("ERROR ON ERROR");
  else if (match_word_sequence({"NULL", "ON", "ERROR"})) j.error_handling = clause_var("NULL ON ERROR");
  if (match_word_sequence({"ERROR", "ON", "EMPTY"})) j.empty_handling = clause_var("ERROR ON EMPTY");
  else if (match_word_sequence({"NULL", "ON", "EMPTY"})) j.empty_handling = clause_var("NULL ON EMPTY");
  QL_TRY_ASSIGN(j.schema, parse_json_table_columns());
  QL_TRY_VOID(expect(TokenType::RParen));
  return Expression::make<Kind::JSONTable>(std::move(j));
}

// SEMANTIC_VIEW(view [METRICS ...] [DIMENSIONS ...] [FACTS ...] [WHERE cond]) after "(": the
// clauses in any order, a later one replacing an earlier one of its kind; the ")" is left.
Result<Expression> Parser::parse_semantic_view_body() {
  SemanticView v;
  QL_TRY_ASSIGN(v.this_, parse_primary());
  while (!at_end() && !check(TokenType::RParen)) {
    std::optional<Expression>* field = check_semantic_view_word("METRICS")      ? &v.metrics
                                       : check_semantic_view_word("DIMENSIONS") ? &v.dimensions
                                       : check_semantic_view_word("FACTS")      ? &v.facts
                                                                                : nullptr;
    if (field) {
      skip();
      QL_TRY(items, parse_semantic_view_items());
      *field = tuple_expr(std::move(items));
    } else if (match(TokenType::Where)) {
      QL_TRY_ASSIGN(v.where_, parse_expression());
    } else {
      break;
    }
  }
  return Expression::make<Kind::SemanticView>(std::move(v));
}

bool Parser::check_semantic_view_word(std::string_view word) const {
  return (check(TokenType::Identifier) || check(TokenType::QuotedIdentifier) || check(TokenType::Var)) &&
         parser::eq_word(peek().text, word);
}

// item, ...: a comma before the next clause or before ")" is dropped.
Result<std::vector<Expression>> Parser::parse_semantic_view_items() {
  std::vector<Expression> items;
  QL_TRY(first, parse_semantic_view_item());
  items.push_back(std::move(first));
  while (match(TokenType::Comma)) {
    if (check_semantic_view_word("METRICS") || check_semantic_view_word("DIMENSIONS") ||
        check_semantic_view_word("FACTS") || check(TokenType::RParen) || check(TokenType::Where))
      break;
    QL_TRY(item, parse_semantic_view_item());
    items.push_back(std::move(item));
  }
  return items;
}

// expression [AS name]. A failed expression becomes this clause's own error, except input nested
// too deep and forms not built yet, which keep theirs.
Result<Expression> Parser::parse_semantic_view_item() {
  Result<Expression> e = parse_or();
  if (!e) {
    if (parser::survives_trial(e.error())) return unexpected(std::move(e).error());
    return fail<Msg::expected_semantic_view_item>();
  }
  if (!match(TokenType::As)) return std::move(*e);
  QL_TRY(name, parse_identifier_or_placeholder());
  Alias a;
  a.this_ = std::move(*e);
  a.alias = std::move(name);
  return Expression::make<Kind::Alias>(std::move(a));
}

}  // namespace vernatic
