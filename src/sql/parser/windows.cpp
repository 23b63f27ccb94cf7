// What may follow a finished call (interval qualifier, WITHIN GROUP, FILTER, KEEP, OVER), the
// window after OVER, window specifications and frames.
#include "sql/parser/internal.hpp"

namespace vernatic {

using namespace parser_detail;
using parser::eq_word;

namespace {

constexpr std::string_view kQualifierUnits[] = {"DAY", "HOUR", "YEAR", "MONTH", "MINUTE", "SECOND"};

bool is_qualifier_unit(const Token* t) {
  if (!t) return false;
  for (std::string_view u : kQualifierUnits)
    if (eq_word(t->text, u)) return true;
  return false;
}

// The words that begin the parts of a window specification, and what may follow a base name.
constexpr parser::TokenSet kWindowSpecWords = {TokenType::Partition, TokenType::Distribute, TokenType::Order,
                                               TokenType::Sort,      TokenType::Rows,       TokenType::Range,
                                               TokenType::Groups};
constexpr parser::TokenSet kAfterBaseWindow = {TokenType::RParen, TokenType::Partition, TokenType::Distribute,
                                               TokenType::Order,  TokenType::Sort,      TokenType::Rows,
                                               TokenType::Range,  TokenType::Groups};

}  // namespace

// ------------------------------------------------------------------ call suffixes

// In this order, each at most once: postfix operators, an interval qualifier, WITHIN GROUP,
// FILTER, a trailing null treatment, KEEP and OVER.
Result<Expression> Parser::parse_call_suffixes(Expression e) {
  QL_TRY(op, parse_postfix(std::move(e)));
  if (features_.interval_unit_after_call) {
    QL_TRY(interval, parse_interval_qualifier(op));
    if (interval) op = std::move(*interval);
  }
  if (match_seq({TokenType::Within, TokenType::Group})) {
    QL_TRY_VOID(expect(TokenType::LParen));
    QL_TRY_VOID(expect(TokenType::Order));
    QL_TRY_VOID(expect(TokenType::By));
    WithinGroup wg;
    QL_TRY_ASSIGN(wg.order_by, parse_sort_expressions());
    QL_TRY_VOID(expect(TokenType::RParen));
    wg.this_ = std::move(op);
    op = Expression::make<Kind::WithinGroup>(std::move(wg));
  }
  if (match(TokenType::Filter)) {
    QL_TRY_VOID(expect(TokenType::LParen));
    QL_TRY_VOID(expect(TokenType::Where));
    Filter f;
    QL_TRY_ASSIGN(f.expression, parse_expression());
    QL_TRY_VOID(expect(TokenType::RParen));
    f.this_ = std::move(op);
    op = Expression::make<Kind::Filter>(std::move(f));
  }
  // Where the null treatment may follow any call it changes nothing the tree records.
  if (features_.null_treatment_after_call && (check(TokenType::Respect) || check(TokenType::Ignore)) &&
      check_next(TokenType::Nulls))
    skip(2);
  QL_TRY(keep, parse_keep_clause());
  if (!keep && !check(TokenType::Over)) return op;
  WindowFunction w;
  if (match(TokenType::Over)) QL_TRY_ASSIGN(w.over, parse_over_clause());
  w.this_ = std::move(op);
  w.keep = std::move(keep);
  return Expression::make<Kind::WindowFunction>(std::move(w));
}

// DAY(3) TO SECOND(2) and the other unit pairs after an operand: an interval of that span.
// Without TO and a second unit the words are left as they were (an alias, say).
Result<std::optional<Expression>> Parser::parse_interval_qualifier(Expression& operand) {
  if (!is_qualifier_unit(peek_at(0))) return std::nullopt;
  Backtrack mark(*this);
  QL_TRY(first, parse_interval_qualifier_unit());
  if (!match_word("to") || !is_qualifier_unit(peek_at(0))) return std::nullopt;
  QL_TRY(second, parse_interval_qualifier_unit());
  mark.commit();
  IntervalSpanExpr span;
  span.this_ = std::move(first);
  span.expression = std::move(second);
  Interval i;
  i.this_ = std::move(operand);
  i.unit = IntervalUnitSpec(IntervalUnitSpec::ExprSpan{std::move(span)});
  return std::optional<Expression>(Expression::make<Kind::Interval>(std::move(i)));
}

// A unit word, with its precision in parentheses when one follows.
Result<Expression> Parser::parse_interval_qualifier_unit() {
  std::string unit = upper(take_text());
  if (!match(TokenType::LParen)) {
    Var v;
    v.this_ = std::move(unit);
    return Expression::make<Kind::Var>(std::move(v));
  }
  QL_TRY(precision, parse_expression());
  QL_TRY_VOID(expect(TokenType::RParen));
  Anonymous a;
  a.this_ = Expression::make<Kind::Identifier>(ident(std::move(unit)));
  a.expressions.push_back(std::move(precision));
  return Expression::make<Kind::Anonymous>(std::move(a));
}

// KEEP (DENSE_RANK FIRST | LAST ORDER BY ...).
Result<std::optional<Keep>> Parser::parse_keep_clause() {
  if (!match_seq({TokenType::Keep, TokenType::LParen})) return std::nullopt;
  if (!check_identifier_word("DENSE_RANK")) return fail<Msg::expected_keep_dense_rank>();
  skip();
  Keep k;
  if (match(TokenType::First)) k.first = true;
  else if (match(TokenType::Last)) k.first = false;
  else return fail<Msg::expected_keep_first_last>();
  QL_TRY_VOID(expect(TokenType::Order));
  QL_TRY_VOID(expect(TokenType::By));
  QL_TRY_ASSIGN(k.order_by, parse_sort_expressions());
  QL_TRY_VOID(expect(TokenType::RParen));
  return std::optional<Keep>(std::move(k));
}

// ------------------------------------------------------------------ OVER

// After OVER: a window name, or ( [base window] [PARTITION BY ...] [ORDER BY ...] [frame] ).
Result<Over> Parser::parse_over_clause() {
  Over o;
  if (!match(TokenType::LParen)) {
    QL_TRY(name, parse_identifier());
    o.window_name = ident(std::move(name));
    return o;
  }
  if (!at_end()) {
    const TokenType t = peek().token_type;
    const bool candidate = t == TokenType::Identifier || t == TokenType::Var ||
                           (is_non_reserved_keyword() && !kWindowSpecWords.contains(t));
    if (candidate && check_in_at(1, kAfterBaseWindow)) o.window_name = ident(take_text());
  }
  if ((check(TokenType::Partition) || check(TokenType::Distribute)) && check_next(TokenType::By)) {
    skip(2);
    QL_TRY_ASSIGN(o.partition_by, parse_named_expression_list());
  }
  if ((check(TokenType::Order) || check(TokenType::Sort)) && check_next(TokenType::By)) {
    skip(2);
    QL_TRY_ASSIGN(o.order_by, parse_window_order_items());
  }
  QL_TRY_ASSIGN(o.frame, parse_window_frame());
  QL_TRY_VOID(expect(TokenType::RParen));
  return o;
}

// The sort items of a window: direction, a collation, NULLS FIRST | LAST and, where the dialect
// has it, WITH FILL.
Result<std::vector<Ordered>> Parser::parse_window_order_items() {
  std::vector<Ordered> out;
  do {
    Ordered o;
    QL_TRY_ASSIGN(o.this_, parse_expression());
    if (match(TokenType::Asc)) o.explicit_asc = true;
    else if (match(TokenType::Desc)) o.desc = true;
    if (match(TokenType::Collate)) {
      if (check(TokenType::QuotedIdentifier) || check(TokenType::String)) {
        skip();
      } else {
        auto name = parse_identifier();
        (void)name;
      }
    }
    QL_TRY_VOID(parse_nulls_order(o));
    if (features_.with_fill_in_windows && check(TokenType::With) && check_word_at(1, "fill")) {
      skip(2);
      QL_TRY(fill, parse_window_with_fill());
      o.with_fill = std::move(fill);
    }
    out.push_back(std::move(o));
  } while (match(TokenType::Comma));
  return out;
}

// WITH FILL inside a window: FROM, TO, STEP, STALENESS and INTERPOLATE (list), each optional.
Result<WithFill> Parser::parse_window_with_fill() {
  WithFill w;
  if (match(TokenType::From)) QL_TRY_ASSIGN(w.from_, parse_or());
  if (match_word_sequence({"TO"})) QL_TRY_ASSIGN(w.to, parse_or());
  if (match_word_sequence({"STEP"})) QL_TRY_ASSIGN(w.step, parse_or());
  if (match_word_sequence({"STALENESS"})) QL_TRY_ASSIGN(w.staleness, parse_or());
  if (match_word_sequence({"INTERPOLATE"}) && match(TokenType::LParen)) {
    QL_TRY(items, parse_named_expression_list());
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

// ------------------------------------------------------------------ frames

// ROWS | RANGE | GROUPS, one bound or BETWEEN two, and EXCLUDE; nothing without the frame word.
Result<std::optional<WindowFrame>> Parser::parse_window_frame() {
  WindowFrame f;
  if (check(TokenType::Rows)) f.kind = WindowFrameKind::Rows;
  else if (check(TokenType::Range)) f.kind = WindowFrameKind::Range;
  else if (check(TokenType::Groups)) f.kind = WindowFrameKind::Groups;
  else return std::nullopt;
  f.kind_text = take_text();
  const bool between = match(TokenType::Between);
  QL_TRY(start, parse_window_frame_bound());
  f.start = std::move(start.bound);
  f.start_side_text = std::move(start.side_text);
  if (between) {
    QL_TRY_VOID(expect(TokenType::And));
    QL_TRY(end, parse_window_frame_bound());
    f.end = std::move(end.bound);
    f.end_side_text = std::move(end.side_text);
  }
  QL_TRY_ASSIGN(f.exclude, parse_frame_exclusion());
  return std::optional<WindowFrame>(std::move(f));
}

Result<std::optional<WindowFrameExclude>> Parser::parse_frame_exclusion() {
  if (!match(TokenType::Exclude)) return std::nullopt;
  if (match(TokenType::Current)) {
    QL_TRY_VOID(expect(TokenType::Row));
    return std::optional<WindowFrameExclude>(WindowFrameExclude::CurrentRow);
  }
  if (match(TokenType::Group)) return std::optional<WindowFrameExclude>(WindowFrameExclude::Group);
  if (match(TokenType::Ties)) return std::optional<WindowFrameExclude>(WindowFrameExclude::Ties);
  if (match(TokenType::No)) {
    QL_TRY_VOID(expect(TokenType::Others));
    return std::optional<WindowFrameExclude>(WindowFrameExclude::NoOthers);
  }
  return fail<Msg::expected_frame_exclusion>();
}

// UNBOUNDED PRECEDING | FOLLOWING, CURRENT ROW, PRECEDING [n], FOLLOWING [n], n PRECEDING |
// FOLLOWING, or a bare value.
Result<Parser::FrameBound> Parser::parse_window_frame_bound() {
  FrameBound b;
  if (match(TokenType::Unbounded)) {
    if (!check(TokenType::Preceding) && !check(TokenType::Following)) return fail<Msg::expected_unbounded_side>();
    const bool preceding = check(TokenType::Preceding);
    b.side_text = take_text();
    if (preceding) b.bound = WindowFrameBound::UnboundedPreceding{};
    else b.bound = WindowFrameBound::UnboundedFollowing{};
    return b;
  }
  if (match(TokenType::Current)) {
    QL_TRY_VOID(expect(TokenType::Row));
    b.bound = WindowFrameBound::CurrentRow{};
    return b;
  }
  if (check(TokenType::Preceding) || check(TokenType::Following)) {
    const bool preceding = check(TokenType::Preceding);
    b.side_text = take_text();
    if (check(TokenType::RParen) || check(TokenType::Comma)) {
      if (preceding) b.bound = WindowFrameBound::BarePreceding{};
      else b.bound = WindowFrameBound::BareFollowing{};
      return b;
    }
    QL_TRY(value, parse_primary());
    if (preceding) b.bound = WindowFrameBound::Preceding{std::move(value)};
    else b.bound = WindowFrameBound::Following{std::move(value)};
    return b;
  }
  QL_TRY(value, parse_additive());
  if (check(TokenType::Preceding) || check(TokenType::Following)) {
    const bool preceding = check(TokenType::Preceding);
    b.side_text = take_text();
    if (preceding) b.bound = WindowFrameBound::Preceding{std::move(value)};
    else b.bound = WindowFrameBound::Following{std::move(value)};
    return b;
  }
  b.bound = WindowFrameBound::Value{std::move(value)};
  return b;
}

// The inside of a window's parentheses as a WindowSpec node: partitioning, ordering and frame.
// A leading base-window name is read over; the node has no place for it.
Result<Expression> Parser::parse_window_spec() {
  WindowSpec w;
  if (check_in(parser::kNameTokens)) skip();
  if ((check(TokenType::Partition) || check(TokenType::Distribute)) && check_next(TokenType::By)) {
    skip(2);
    QL_TRY_ASSIGN(w.partition_by, parse_named_expression_list());
  }
  if (match(TokenType::Order) || match(TokenType::Sort)) {
    match(TokenType::By);
    while (true) {
      QL_TRY(term, parse_ordering_term());
      if (!term) break;
      w.order_by.push_back(std::move(*term));
      if (!match(TokenType::Comma)) break;
    }
  }
  QL_TRY_ASSIGN(w.frame, parse_window_frame());
  return Expression::make<Kind::WindowSpec>(std::move(w));
}

}  // namespace vernatic
