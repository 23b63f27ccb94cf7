// Grouping: the body of GROUP BY (ALL and DISTINCT, GROUPING SETS, CUBE, ROLLUP, the WITH
// ROLLUP / CUBE / TOTALS suffixes) and the standalone GROUP [BY] clause of PIVOT.
#include "sql/parser/query_rules.hpp"

namespace vernatic {

using namespace parser_detail;
using parser::eq_word;

// After GROUP BY.
Result<GroupBy> Parser::parse_group_by_body() {
  GroupBy g;
  if (check(TokenType::All) || check(TokenType::Distinct)) {
    g.all = advance().token_type == TokenType::All;
    // GROUP BY ALL is a clause of its own where a clause boundary follows it.
    if (at_end() || check_in(parser::kGroupByAllEnd)) return g;
    if (check(TokenType::With)) {
      if (check_next(TokenType::Cube) || check_next(TokenType::Rollup)) {
        skip();
        g.expressions.push_back(take_grouping_marker());
        parse_with_totals_suffix(g);
        return g;
      }
      if (check_next_word("totals")) {
        parse_with_totals_suffix(g);
        return g;
      }
    }
  }
  while (true) {
    QL_TRY(element, parse_grouping_element(true));
    g.expressions.push_back(std::move(element));
    if (at_end()) break;
    if (check(TokenType::Cube) || check(TokenType::Rollup) || check_grouping_sets()) continue;
    if (!match(TokenType::Comma)) break;
  }
  if (check(TokenType::With) && (check_next(TokenType::Rollup) || check_next(TokenType::Cube))) {
    skip();
    g.expressions.push_back(take_grouping_marker());
  }
  parse_with_totals_suffix(g);
  return g;
}

// WITH TOTALS after the grouping list.
void Parser::parse_with_totals_suffix(GroupBy& g) {
  if (check(TokenType::With) && check_next_word("totals")) {
    skip(2);
    g.totals = true;
  }
}

// The empty CUBE or ROLLUP that marks WITH CUBE / WITH ROLLUP, at the CUBE or ROLLUP token.
Expression Parser::take_grouping_marker() {
  if (advance().token_type == TokenType::Cube) return Expression::make<Kind::Cube>(Cube{});
  return Expression::make<Kind::Rollup>(Rollup{});
}

// GROUPING SETS, matched on the words: neither is a keyword.
bool Parser::check_grouping_sets() const {
  return check_in(parser::kNameTokens) && eq_word(peek().text, "grouping") && check_word_at(1, "sets");
}

// One element: GROUPING SETS (...), CUBE (...), ROLLUP (...) or an expression; in a GROUP BY list
// where the dialect has them, an element may take an alias.
Result<Expression> Parser::parse_grouping_element(bool in_group_by) {
  Expression element;
  if (check_grouping_sets()) {
    skip(2);
    QL_TRY_VOID(expect(TokenType::LParen));
    QL_TRY(items, nested_query_step([this] { return parse_grouping_set_list(); }));
    QL_TRY_VOID(expect(TokenType::RParen));
    element = function_expr("GROUPING SETS", std::move(items));
  } else if (check(TokenType::Cube) || check(TokenType::Rollup)) {
    const bool cube = advance().token_type == TokenType::Cube;
    QL_TRY_VOID(expect(TokenType::LParen));
    QL_TRY(items, parse_key_list());
    QL_TRY_VOID(expect(TokenType::RParen));
    element = function_expr(cube ? "CUBE" : "ROLLUP", std::move(items));
  } else {
    QL_TRY_ASSIGN(element, parse_key_expression());
  }
  if (in_group_by && features_.group_by_aliases && check(TokenType::As) && !check_next(TokenType::LParen)) {
    skip();
    QL_TRY(name, parse_identifier_or_placeholder());
    return alias_expr(std::move(element), std::move(name));
  }
  return element;
}

// The keys of ROLLUP, CUBE or a grouping set: each a group key as GROUP BY reads one, so that a
// signed number that is a constant there (+2) stays one inside them too.
Result<std::vector<Expression>> Parser::parse_key_list() {
  std::vector<Expression> out;
  do {
    QL_TRY(e, parse_key_expression());
    out.push_back(std::move(e));
  } while (match(TokenType::Comma));
  return out;
}

// The items of GROUPING SETS ( ... ): tuples, the empty set, nested grouping forms, expressions.
Result<std::vector<Expression>> Parser::parse_grouping_set_list() {
  std::vector<Expression> items;
  do {
    if (check(TokenType::LParen)) {
      skip();
      Tuple t;
      if (!match(TokenType::RParen)) {
        QL_TRY_ASSIGN(t.expressions, parse_key_list());
        QL_TRY_VOID(expect(TokenType::RParen));
      }
      items.push_back(Expression::make<Kind::Tuple>(std::move(t)));
    } else {
      QL_TRY(item, parse_grouping_element(false));
      items.push_back(std::move(item));
    }
  } while (match(TokenType::Comma));
  return items;
}

// GROUP [BY] [ALL | DISTINCT] list [TOTALS | WITH TOTALS]; an element that does not read ends the
// list quietly, so the clause never fails.
std::optional<Expression> Parser::parse_group_by() {
  if (!match(TokenType::Group)) return std::nullopt;
  match(TokenType::By);
  Group g;
  if (check(TokenType::All) || check(TokenType::Distinct)) g.all = advance().token_type == TokenType::All;
  while (true) {
    auto element = parse_expression();
    if (!element) break;
    g.expressions.push_back(std::move(element).value());
    if (!match(TokenType::Comma)) break;
  }
  if (check_word("totals")) {
    skip();
    g.totals = boolean_expr(true);
  } else if (check_word("with") && check_word_at(1, "totals")) {
    skip(2);
    g.totals = boolean_expr(true);
  }
  return Expression::make<Kind::Group>(std::move(g));
}

}  // namespace vernatic
