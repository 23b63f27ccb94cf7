// The clauses of a SELECT after its projection list, one rule each, in the order they may stand.
// A clause rule returns nothing, and reads nothing, when its clause is absent.
#include "sql/ast/kind_info.hpp"
#include "sql/parser/query_rules.hpp"

namespace vernatic {

using namespace parser_detail;

Result<std::optional<From>> Parser::parse_from_clause() {
  if (!match(TokenType::From)) return std::nullopt;
  From f;
  QL_TRY_ASSIGN(f.expressions, parse_from_list());
  return std::optional<From>(std::move(f));
}

// PIVOT and UNPIVOT after a run of joins apply to the joined sources: they go to the last join,
// with no source of their own.
Result<void> Parser::parse_join_pivots(std::vector<Join>& joins) {
  if (joins.empty()) return {};
  while (check(TokenType::Pivot) || check(TokenType::Unpivot)) {
    const bool pivot = advance().token_type == TokenType::Pivot;
    Expression placeholder = Expression::make<Kind::Null>();
    QL_TRY(node, pivot ? parse_pivot(std::move(placeholder)) : parse_unpivot(std::move(placeholder)));
    joins.back().pivots.push_back(std::move(node));
  }
  return {};
}

// LATERAL VIEW [OUTER] generator [alias] [AS col, ... | AS (col, ...)], repeated.
Result<std::vector<LateralView>> Parser::parse_lateral_views() {
  std::vector<LateralView> views;
  while (check_seq({TokenType::Lateral, TokenType::View})) {
    skip(2);
    LateralView v;
    v.outer = match(TokenType::Outer);
    QL_TRY_ASSIGN(v.this_, parse_primary());
    // The writer spells a view as a call (or a lateral join on one): a bare name or a literal
    // would come out as a join that does not read.
    if (kind_range(v.this_.kind()).group == KindGroup::LiteralsAndReferences || v.this_.is(Kind::Placeholder) ||
        v.this_.is(Kind::Parameter) || v.this_.is(Kind::Tuple) || v.this_.is(Kind::Paren))
      return fail<Msg::expected_lateral_view_call>();
    if (check(TokenType::Var)) {
      QL_TRY(alias, expect_identifier());
      v.table_alias = ident(std::move(alias));
    }
    if (match(TokenType::As)) QL_TRY_ASSIGN(v.column_aliases, parse_lateral_view_columns());
    views.push_back(std::move(v));
  }
  return views;
}

// The names after AS: in parentheses, or bare up to a word that starts a clause.
Result<std::vector<Identifier>> Parser::parse_lateral_view_columns() {
  std::vector<Identifier> columns;
  if (check(TokenType::LParen)) {
    do {
      skip();
      QL_TRY(name, parse_identifier());
      columns.push_back(ident(std::move(name)));
    } while (check(TokenType::Comma));
    QL_TRY_VOID(expect(TokenType::RParen));
    return columns;
  }
  QL_TRY(first, parse_identifier());
  columns.push_back(ident(std::move(first)));
  while (match(TokenType::Comma)) {
    if (at_end()) break;
    if (!check_in(parser::kNameTokens) && !(is_non_reserved_keyword() && !check_in(parser::kLateralViewColumnStops)))
      break;
    QL_TRY(name, parse_identifier());
    columns.push_back(ident(std::move(name)));
  }
  return columns;
}

Result<std::optional<Expression>> Parser::parse_prewhere_clause() {
  if (!match(TokenType::Prewhere)) return std::nullopt;
  QL_TRY(e, parse_expression());
  return std::optional<Expression>(std::move(e));
}

Result<std::optional<Where>> Parser::parse_where_clause() {
  if (!match(TokenType::Where)) return std::nullopt;
  Where w;
  QL_TRY_ASSIGN(w.this_, parse_expression());
  return std::optional<Where>(std::move(w));
}

// ------------------------------------------------------------------ hierarchical queries

// [START WITH cond] CONNECT BY [NOCYCLE] cond [START WITH cond].
Result<std::optional<Connect>> Parser::parse_connect_by_clause() {
  std::optional<Expression> start;
  if (match_seq({TokenType::Start, TokenType::With})) {
    QL_TRY_ASSIGN(start, parse_expression());
    if (!check_seq({TokenType::Connect, TokenType::By})) return fail<Msg::start_with_without_connect_by>();
  }
  if (!match_seq({TokenType::Connect, TokenType::By})) return std::nullopt;
  Connect c;
  c.nocycle = match(TokenType::NoCycle);
  QL_TRY_ASSIGN(c.connect, parse_connect_by_condition());
  if (!start && match_seq({TokenType::Start, TokenType::With})) QL_TRY_ASSIGN(start, parse_expression());
  c.start = std::move(start);
  return std::optional<Connect>(std::move(c));
}

// The condition is a chain of OR over AND over comparisons whose operands may carry PRIOR.
Result<Expression> Parser::parse_connect_by_condition() { return parse_connect_by_chain(false); }

Result<Expression> Parser::parse_connect_by_chain(bool is_and) {
  QL_TRY(left, is_and ? parse_connect_by_comparison() : parse_connect_by_chain(true));
  while (match(is_and ? TokenType::And : TokenType::Or)) {
    QL_TRY(right, is_and ? parse_connect_by_comparison() : parse_connect_by_chain(true));
    left = is_and ? binary<Kind::And>(std::move(left), std::move(right)) : binary<Kind::Or>(std::move(left), std::move(right));
  }
  return rebuild_logical_chain(std::move(left), is_and);
}

Result<Expression> Parser::parse_connect_by_comparison() {
  QL_TRY(left, parse_connect_by_operand());
  if (!check_in(parser::kComparisonOperators)) return left;
  const TokenType op = advance().token_type;
  QL_TRY(right, parse_connect_by_operand());
  return binary_for_token(op, std::move(left), std::move(right));
}

Result<Expression> Parser::parse_connect_by_operand() {
  if (match(TokenType::Prior)) {
    QL_TRY(e, parse_primary());
    Prior pr;
    pr.this_ = std::move(e);
    return Expression::make<Kind::Prior>(std::move(pr));
  }
  return parse_primary();
}

// ------------------------------------------------------------------ grouping

Result<std::optional<GroupBy>> Parser::parse_group_by_clause() {
  if (!check(TokenType::Group)) {
    if (features_.with_totals) return parse_with_totals_clause();
    return std::nullopt;
  }
  std::vector<std::string> comments = peek().leading_comments;
  if (!match_seq({TokenType::Group, TokenType::By})) return std::nullopt;
  QL_TRY(g, parse_group_by_body());
  g.comments = std::move(comments);
  return std::optional<GroupBy>(std::move(g));
}

// WITH TOTALS, WITH ROLLUP and WITH CUBE where no GROUP BY stands.
std::optional<GroupBy> Parser::parse_with_totals_clause() {
  if (!check(TokenType::With) ||
      !(check_next_word("TOTALS") || check_next(TokenType::Rollup) || check_next(TokenType::Cube)))
    return std::nullopt;
  skip();
  GroupBy g;
  g.totals = match_identifier_word("TOTALS");
  if (match(TokenType::Cube)) g.expressions.push_back(Expression::make<Kind::Cube>(Cube{}));
  else if (match(TokenType::Rollup)) g.expressions.push_back(Expression::make<Kind::Rollup>(Rollup{}));
  if (!g.totals && check(TokenType::With) && check_next_word("TOTALS")) {
    skip(2);
    g.totals = true;
  }
  return g;
}

Result<std::optional<Having>> Parser::parse_having_clause() {
  if (!check(TokenType::Having)) return std::nullopt;
  Having h;
  h.comments = peek().leading_comments;
  skip();
  QL_TRY_ASSIGN(h.this_, parse_expression());
  return std::optional<Having>(std::move(h));
}

Result<std::optional<Qualify>> Parser::parse_qualify_clause() {
  if (!match(TokenType::Qualify)) return std::nullopt;
  Qualify q;
  QL_TRY_ASSIGN(q.this_, parse_expression());
  return std::optional<Qualify>(std::move(q));
}

// ------------------------------------------------------------------ ordering

Result<std::optional<DistributeBy>> Parser::parse_distribute_by_clause() {
  if (!match_seq({TokenType::Distribute, TokenType::By})) return std::nullopt;
  DistributeBy d;
  QL_TRY_ASSIGN(d.expressions, parse_expression_list());
  return std::optional<DistributeBy>(std::move(d));
}

Result<std::optional<ClusterBy>> Parser::parse_cluster_by_clause() {
  if (!match_seq({TokenType::Cluster, TokenType::By})) return std::nullopt;
  ClusterBy c;
  do {
    Ordered o;
    QL_TRY_ASSIGN(o.this_, parse_expression());
    if (match(TokenType::Desc)) o.desc = true;
    else if (match(TokenType::Asc)) o.explicit_asc = true;
    c.expressions.push_back(std::move(o));
  } while (match(TokenType::Comma));
  return std::optional<ClusterBy>(std::move(c));
}

Result<std::optional<SortBy>> Parser::parse_sort_by_clause() {
  if (!match_seq({TokenType::Sort, TokenType::By})) return std::nullopt;
  SortBy sb;
  QL_TRY_ASSIGN(sb.expressions, parse_sort_expressions());
  return std::optional<SortBy>(std::move(sb));
}

// ORDER BY or ORDER SIBLINGS BY.
Result<std::optional<OrderBy>> Parser::parse_order_by_clause() {
  if (!check(TokenType::Order)) return std::nullopt;
  std::vector<std::string> comments = peek().leading_comments;
  bool siblings = false;
  if (match_seq({TokenType::Order, TokenType::Siblings, TokenType::By})) siblings = true;
  else if (!match_seq({TokenType::Order, TokenType::By})) return std::nullopt;
  QL_TRY(ob, parse_query_ordering(siblings));
  if (ob) ob->comments = std::move(comments);
  return ob;
}

Result<OrderBy> Parser::parse_ordered_expression(bool siblings) { return parse_ordering_list(siblings); }

// A query's ORDER BY: a constant key there adds nothing to the order, and some engines refuse
// one (under DISTINCT, after a set operation), so it is left out, and a list of only such keys
// with it.
Result<std::optional<OrderBy>> Parser::parse_query_ordering(bool siblings) {
  drop_constant_keys_ = !distinct_on_read_;
  QL_TRY(ob, parse_ordering_list(siblings));
  if (ob.expressions.empty()) return std::optional<OrderBy>();
  return std::optional<OrderBy>(std::move(ob));
}

Result<std::vector<Expression>> Parser::parse_expression_list() {
  std::vector<Expression> out;
  do {
    QL_TRY(e, parse_expression());
    out.push_back(std::move(e));
  } while (match(TokenType::Comma));
  return out;
}

// ------------------------------------------------------------------ row limits

// LIMIT n [PERCENT], LIMIT offset, n, or LIMIT ALL, then WITH TIES after a row count.
Result<void> Parser::parse_limit_clause(Select& s) {
  if (check(TokenType::Limit)) {
    std::vector<std::string> comments = previous_trailing_comments();
    const auto& lead = peek().leading_comments;
    comments.insert(comments.end(), lead.begin(), lead.end());
    skip();
    if (!match(TokenType::All)) {
      // The comments move from the condition's last column to the LIMIT.
      if (!comments.empty() && s.where_clause) parser::clear_rightmost_column_comments(s.where_clause->this_);
      QL_TRY(value, parse_limit_value());
      Limit l;
      l.comments = std::move(comments);
      if (match(TokenType::Comma)) {
        QL_TRY_ASSIGN(l.this_, parse_expression());
        Offset o;
        o.this_ = std::move(value.first);
        s.offset = std::move(o);
      } else {
        l.this_ = std::move(value.first);
        l.percent = value.second;
      }
      s.limit = std::move(l);
    }
  }
  if (s.limit && match_seq({TokenType::With, TokenType::Ties})) s.limit->with_ties = true;
  return {};
}

// The row count and whether PERCENT follows it. A unary operand with PERCENT after it is tried
// first, so that 10 % reads as ten percent and not as the start of a modulo.
Result<std::pair<Expression, bool>> Parser::parse_limit_value() {
  {
    Backtrack trial(*this);
    auto value = parse_unary();
    if (value && check(TokenType::Percent) && check_percent_keyword()) {
      skip();
      trial.commit();
      return std::pair<Expression, bool>(std::move(value).value(), true);
    }
  }
  QL_TRY(value, parse_expression());
  const bool percent = check(TokenType::Percent) && check_percent_keyword();
  if (percent) skip();
  return std::pair<Expression, bool>(std::move(value), percent);
}

// % reads as PERCENT where a clause boundary follows it.
bool Parser::check_percent_keyword() const {
  if (at_end()) return false;
  const Token& t = peek();
  if (t.text != "%") return parser::eq_word(t.text, "percent");
  const Token* n = peek_at(1);
  return !n || parser::kPercentFollowers.contains(n->token_type);
}

// OFFSET n [ROW | ROWS] [LIMIT n], unless LIMIT a, b already gave the offset.
Result<void> Parser::parse_offset_clause(Select& s) {
  if (s.offset || !match(TokenType::Offset)) return {};
  Offset o;
  QL_TRY_ASSIGN(o.this_, parse_expression());
  if (match(TokenType::Row) || match(TokenType::Rows)) o.rows = true;
  s.offset = std::move(o);
  // LIMIT n OFFSET m WITH TIES: the ties follow the offset of the limit.
  if (s.limit && !s.limit->with_ties && match_seq({TokenType::With, TokenType::Ties})) s.limit->with_ties = true;
  if (!s.limit && match(TokenType::Limit)) {
    Limit l;
    QL_TRY_ASSIGN(l.this_, parse_expression());
    s.limit = std::move(l);
  }
  return {};
}

// LIMIT n BY expr, ... [LIMIT m | LIMIT offset, m]: the BY list follows a LIMIT already read.
Result<void> Parser::parse_limit_by_clause(Select& s) {
  if (!features_.limit_by_clause || !s.limit || !match(TokenType::By)) return {};
  QL_TRY_ASSIGN(s.limit_by, parse_expression_list());
  if (!match(TokenType::Limit)) return {};
  QL_TRY(first, parse_expression());
  Limit l;
  if (match(TokenType::Comma)) {
    QL_TRY_ASSIGN(l.this_, parse_expression());
    Offset o;
    o.this_ = std::move(first);
    s.offset = std::move(o);
  } else {
    l.this_ = std::move(first);
  }
  s.limit = std::move(l);
  return {};
}

// FETCH {FIRST | NEXT} [count] [PERCENT] [ROW | ROWS] [ONLY] [WITH TIES].
Result<std::optional<Fetch>> Parser::parse_fetch_clause() {
  if (!match(TokenType::Fetch)) return std::nullopt;
  Fetch f;
  f.direction = "FIRST";
  if (match(TokenType::Next)) f.direction = "NEXT";
  else match(TokenType::First);
  if (check_in(parser::kFetchCountStarts)) QL_TRY_ASSIGN(f.count, parse_primary());
  if (match(TokenType::Percent)) f.percent = true;
  if (match(TokenType::Row) || match(TokenType::Rows)) f.rows = true;
  match(TokenType::Only);
  if (match_seq({TokenType::With, TokenType::Ties})) f.with_ties = true;
  return std::optional<Fetch>(std::move(f));
}

// ------------------------------------------------------------------ trailing clauses

// OPTION (...) query hints, kept as text: the words as written, commas and = spaced.
std::optional<std::string> Parser::parse_option_clause() {
  if (!check_identifier_word("option") || !check_next(TokenType::LParen)) return std::nullopt;
  skip(2);
  std::string text = "OPTION(";
  int depth = 1;
  auto separate = [&text] {
    if (text.size() > 7 && text.back() != ' ' && text.back() != '(') text += ' ';
  };
  while (depth > 0 && !at_end()) {
    Token t = advance();
    if (t.token_type == TokenType::LParen) {
      ++depth;
    } else if (t.token_type == TokenType::RParen) {
      if (--depth == 0) break;
    }
    if (t.token_type == TokenType::Comma) {
      text += ", ";
    } else if (t.token_type == TokenType::Eq) {
      text += " = ";
    } else if (t.token_type == TokenType::String) {
      separate();
      text += '\'';
      for (char c : t.text) {
        if (c == '\'') text += '\'';
        text += c;
      }
      text += '\'';
    } else {
      separate();
      text += t.text;
    }
  }
  text += ')';
  return text;
}

// SETTINGS k = v, ... and FORMAT name after a query, in either order, each at most once.
Result<void> Parser::parse_settings_and_format_clauses(Select& s) {
  if (!features_.settings_and_format_clauses) return {};
  while (true) {
    if (!s.settings && match(TokenType::Settings)) {
      QL_TRY_ASSIGN(s.settings, parse_expression_list());
      continue;
    }
    if (s.format || !match(TokenType::Format)) return {};
    Identifier name;
    if (check(TokenType::Null)) {
      name = ident(take_text());
    } else {
      QL_TRY_ASSIGN(name, parse_identifier_or_placeholder());
    }
    s.format = Expression::make<Kind::Identifier>(std::move(name));
    // What follows the format name, up to the end of the statement, is no part of the query.
    if (!at_end() && !check(TokenType::Semicolon) && !check(TokenType::Settings)) skip_to_statement_end();
  }
}

}  // namespace vernatic
