// Ordering terms with their direction, null ordering and WITH FILL, the standalone ORDER [BY]
// clause, and the WINDOW clause of named window specifications.
#include "sql/parser/query_rules.hpp"

namespace vernatic {

using namespace parser_detail;
using parser::eq_word;

// expr [ASC | DESC] [NULLS FIRST | NULLS LAST] [WITH FILL ...]; nothing when the expression does
// not read.
Result<std::optional<Ordered>> Parser::parse_ordering_term() {
  auto e = parse_expression();
  if (!e) return std::nullopt;
  Ordered o;
  o.this_ = std::move(e).value();
  if (match(TokenType::Asc)) o.explicit_asc = true;
  else if (match(TokenType::Desc)) o.desc = true;
  if (check_word("nulls") && check_word_at(1, "first")) {
    skip(2);
    o.nulls_first = true;
  } else if (check_word("nulls") && check_word_at(1, "last")) {
    skip(2);
    o.nulls_first = false;
  }
  QL_TRY_ASSIGN(o.with_fill, parse_with_fill());
  return std::optional<Ordered>(std::move(o));
}

// WITH FILL [FROM x] [TO y] [STEP z] [STALENESS w] [INTERPOLATE (...)], the parts in this order.
Result<OptBox<WithFill>> Parser::parse_with_fill() {
  if (!check_word("with") || !check_word_at(1, "fill")) return OptBox<WithFill>();
  skip(2);
  WithFill f;
  if (match(TokenType::From)) QL_TRY_ASSIGN(f.from_, parse_or());
  if (check_word("to")) {
    skip();
    QL_TRY_ASSIGN(f.to, parse_or());
  }
  if (check_word("step")) {
    skip();
    QL_TRY_ASSIGN(f.step, parse_or());
  }
  if (check_word("staleness")) {
    skip();
    QL_TRY_ASSIGN(f.staleness, parse_or());
  }
  if (check_word("interpolate")) {
    skip();
    if (match(TokenType::LParen)) {
      QL_TRY(items, parse_expression_list());
      QL_TRY_VOID(expect(TokenType::RParen));
      f.interpolate = items.size() == 1 ? std::move(items.front()) : tuple_expr(std::move(items));
    }
  }
  return OptBox<WithFill>(std::move(f));
}

// ORDER [BY] term, ...: a term that does not read ends the list without an error.
Result<std::optional<Expression>> Parser::parse_order_by() {
  if (!match(TokenType::Order)) return std::nullopt;
  match(TokenType::By);
  OrderBy ob;
  while (true) {
    QL_TRY(term, parse_ordering_term());
    if (!term) break;
    ob.expressions.push_back(std::move(*term));
    if (!match(TokenType::Comma)) break;
  }
  return std::optional<Expression>(Expression::make<Kind::OrderBy>(std::move(ob)));
}

// ------------------------------------------------------------------ WINDOW clause

// WINDOW name AS (spec), ...: a name directly after WINDOW is what makes it the clause.
Result<std::optional<std::vector<NamedWindow>>> Parser::parse_window_clause() {
  if (!check(TokenType::Window) || !(check_next(TokenType::Identifier) || check_next(TokenType::Var)))
    return std::nullopt;
  skip();
  std::vector<NamedWindow> windows;
  do {
    NamedWindow w;
    QL_TRY(name, expect_identifier());
    w.name = ident(std::move(name));
    QL_TRY_VOID(expect(TokenType::As));
    QL_TRY_VOID(expect(TokenType::LParen));
    QL_TRY_ASSIGN(w.spec, parse_named_window_spec());
    QL_TRY_VOID(expect(TokenType::RParen));
    windows.push_back(std::move(w));
  } while (match(TokenType::Comma));
  return std::optional<std::vector<NamedWindow>>(std::move(windows));
}

// [base] [PARTITION BY ...] [ORDER BY ...] [frame], in this order, inside the parentheses.
Result<Over> Parser::parse_named_window_spec() {
  Over o;
  if (check_in(parser::kNameTokens) && (!peek_at(1) || check_in_at(1, parser::kWindowBaseNameFollowers))) {
    QL_TRY(base, expect_identifier());
    o.window_name = ident(std::move(base));
  }
  if (match_seq({TokenType::Partition, TokenType::By})) QL_TRY_ASSIGN(o.partition_by, parse_expression_list());
  if (match_seq({TokenType::Order, TokenType::By})) {
    QL_TRY(ob, parse_ordered_expression(false));
    o.order_by = std::move(ob.expressions);
  }
  QL_TRY_ASSIGN(o.frame, parse_named_window_frame());
  return o;
}

// ROWS | RANGE | GROUPS, one bound or BETWEEN two, and EXCLUDE; nothing unless a frame word stands.
Result<std::optional<WindowFrame>> Parser::parse_named_window_frame() {
  WindowFrame f;
  if (match(TokenType::Rows)) f.kind = WindowFrameKind::Rows;
  else if (match(TokenType::Range)) f.kind = WindowFrameKind::Range;
  else if (match(TokenType::Groups)) f.kind = WindowFrameKind::Groups;
  else return std::nullopt;
  const bool between = match(TokenType::Between);
  QL_TRY_VOID(parse_frame_bound(f.start));
  if (between) {
    QL_TRY_VOID(expect(TokenType::And));
    f.end.emplace();
    QL_TRY_VOID(parse_frame_bound(*f.end));
  }
  if (check(TokenType::Exclude)) {
    skip();
    if (match_seq({TokenType::Current, TokenType::Row})) f.exclude = WindowFrameExclude::CurrentRow;
    else if (match(TokenType::Group)) f.exclude = WindowFrameExclude::Group;
    else if (match(TokenType::Ties)) f.exclude = WindowFrameExclude::Ties;
    else if (match_seq({TokenType::No, TokenType::Others})) f.exclude = WindowFrameExclude::NoOthers;
    else return fail<Msg::expected_frame_exclusion>();
  }
  return std::optional<WindowFrame>(std::move(f));
}

// UNBOUNDED PRECEDING | FOLLOWING, CURRENT ROW, or n PRECEDING | FOLLOWING, into `bound`.
Result<void> Parser::parse_frame_bound(WindowFrameBound& bound) {
  if (match(TokenType::Unbounded)) {
    if (match(TokenType::Preceding)) bound.v.emplace<WindowFrameBound::UnboundedPreceding>();
    else if (match(TokenType::Following)) bound.v.emplace<WindowFrameBound::UnboundedFollowing>();
    else return fail<Msg::expected_frame_side>();
    return {};
  }
  if (match_seq({TokenType::Current, TokenType::Row})) {
    bound.v.emplace<WindowFrameBound::CurrentRow>();
    return {};
  }
  QL_TRY(value, parse_bitwise_or());
  if (match(TokenType::Preceding)) bound.v.emplace<WindowFrameBound::Preceding>()._0 = std::move(value);
  else if (match(TokenType::Following)) bound.v.emplace<WindowFrameBound::Following>()._0 = std::move(value);
  else return fail<Msg::expected_frame_side>();
  return {};
}

}  // namespace vernatic
