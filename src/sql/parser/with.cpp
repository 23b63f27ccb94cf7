// WITH: the list of common table expressions, SEARCH and CYCLE, and the statement the list
// belongs to.
#include "sql/parser/query_rules.hpp"

namespace vernatic {

using namespace parser_detail;
using parser::eq_word;

namespace {

// A CTE body or the statement after the list, stripped of the parentheses that only wrap it.
Expression unwrap_with_statement(Expression stmt) {
  while (true) {
    if (auto* s = stmt.get_if<Kind::Subquery>(); s && !s->alias && !s->order_by && !s->limit && !s->offset) {
      Expression inner = std::move(s->this_);
      stmt = std::move(inner);
    } else if (auto* p = stmt.get_if<Kind::Paren>()) {
      Expression inner = std::move(p->this_);
      stmt = std::move(inner);
    } else {
      return stmt;
    }
  }
}

}  // namespace

Result<Expression> Parser::parse_with() {
  const std::size_t head = position_;
  QL_TRY(with_token, expect(TokenType::With));
  With w;
  w.leading_comments = std::move(with_token.leading_comments);
  w.recursive = match(TokenType::Recursive);
  while (true) {
    QL_TRY(item, parse_cte());
    w.ctes.push_back(std::move(item.cte));
    if (!match_cte_separator(item.standard)) break;
  }
  QL_TRY_ASSIGN(w.search, parse_cte_search_clause());
  QL_TRY(stmt, nested_query_step([this] { return parse_statement(); }));
  // An INSERT kept as written (OVERRIDING ... VALUE) is kept with its list.
  if (const Command* kept = stmt.get_if<Kind::Command>(); kept && features_.insert_overriding) {
    const std::string_view text(kept->this_);
    if (text.size() > 6 && eq_word(text.substr(0, 6), "INSERT")) {
      Command whole;
      whole.this_ = !sql_.empty() ? source_slice(head, position_ - 1) : join_tokens(head, position_);
      return Expression::make<Kind::Command>(std::move(whole));
    }
  }
  return attach_with(unwrap_with_statement(std::move(stmt)), std::move(w));
}

// One item: an expression form where the dialect has them, else name [(cols)] [USING KEY (...)]
// [AS] [[NOT] MATERIALIZED] (statement).
Result<Parser::CteItem> Parser::parse_cte() {
  if (features_.expression_ctes) {
    QL_TRY(expression_item, try_parse_expression_cte());
    if (expression_item) return CteItem{std::move(*expression_item), false};
  }
  Cte c;
  QL_TRY_ASSIGN(c.alias, parse_alias_name());
  // Comments on either side of AS stay with the item; the writer puts them before AS.
  c.comments = previous_trailing_comments();
  if (check(TokenType::LParen) && !check_next(TokenType::Select)) {
    skip();
    QL_TRY_ASSIGN(c.columns, parse_name_list());
    QL_TRY_VOID(expect(TokenType::RParen));
  }
  if (match_seq({TokenType::Using, TokenType::Key})) {
    QL_TRY_VOID(expect(TokenType::LParen));
    QL_TRY_ASSIGN(c.key_expressions, parse_name_list());
    QL_TRY_VOID(expect(TokenType::RParen));
  }
  if (features_.expression_ctes && check(TokenType::Arrow)) return parse_lambda_cte(std::move(c.alias));
  if (check(TokenType::As)) append_comments(c.comments, advance().trailing_comments);
  if (match(TokenType::Not)) {
    QL_TRY_VOID(expect(TokenType::Materialized));
    c.materialized = false;
  } else if (match(TokenType::Materialized)) {
    c.materialized = true;
  }
  QL_TRY_VOID(expect(TokenType::LParen));
  QL_TRY_ASSIGN(c.this_, nested_query_step([this] { return parse_statement(); }));
  QL_TRY_VOID(expect(TokenType::RParen));
  c.alias_first = true;
  return CteItem{std::move(c), true};
}

// expr AS name, a bare expression before a comma or SELECT, or nothing (and nothing consumed)
// when the item is not of this kind.
Result<std::optional<Cte>> Parser::try_parse_expression_cte() {
  Backtrack mark(*this);
  auto parsed = parse_expression();
  if (!parsed) return std::nullopt;
  Expression e = std::move(parsed).value();
  Cte c;
  if (auto* a = e.get_if<Kind::Alias>()) {
    c.alias = std::move(a->alias);
    Expression inner = std::move(a->this_);
    c.this_ = std::move(inner);
  } else if (check(TokenType::As) && (check_in_at(1, parser::kNameTokens) ||
                                      (peek_at(1) && parser::is_non_reserved_token_type(peek_at(1)->token_type)))) {
    skip();
    QL_TRY_ASSIGN(c.alias, parse_identifier_or_placeholder());
    c.this_ = std::move(e);
  } else if (check(TokenType::Comma) || check(TokenType::Select)) {
    c.alias = ident(display_text(e));
    c.this_ = std::move(e);
  } else {
    return std::nullopt;
  }
  mark.commit();
  return std::optional<Cte>(std::move(c));
}

// name -> body [AS alias]: a lambda named by its alias, or by its parameter.
Result<Parser::CteItem> Parser::parse_lambda_cte(Identifier name) {
  skip();
  LambdaExpr l;
  l.parameters.push_back(name);
  QL_TRY_ASSIGN(l.body, parse_expression());
  Cte c;
  c.this_ = Expression::make<Kind::Lambda>(std::move(l));
  if (check(TokenType::As) && (check_in_at(1, parser::kNameTokens) ||
                               (peek_at(1) && parser::is_non_reserved_token_type(peek_at(1)->token_type)))) {
    skip();
    QL_TRY_ASSIGN(c.alias, parse_identifier_or_placeholder());
  } else {
    c.alias = std::move(name);
  }
  return CteItem{std::move(c), false};
}

// A comma, or after a standard item also a repeated WITH [RECURSIVE], continues the list.
bool Parser::match_cte_separator(bool standard) {
  if (match(TokenType::Comma)) {
    if (standard) match(TokenType::With);
    return true;
  }
  if (standard && match(TokenType::With)) {
    match(TokenType::Recursive);
    return true;
  }
  return false;
}

// Names separated by commas, up to and not including the closing parenthesis.
Result<std::vector<Identifier>> Parser::parse_name_list() {
  std::vector<Identifier> names;
  do {
    QL_TRY(name, parse_identifier_or_placeholder());
    name.set_trailing_comments(previous_trailing_comments());
    names.push_back(std::move(name));
  } while (match(TokenType::Comma));
  return names;
}

// SEARCH BREADTH | DEPTH FIRST BY col SET col [USING col], or CYCLE col SET col [USING col].
Result<std::optional<Expression>> Parser::parse_cte_search_clause() {
  RecursiveWithSearch s;
  if (check_word("search") && (check_word_at(1, "breadth") || check_word_at(1, "depth"))) {
    skip();
    s.kind = upper(take_text());
    if (check_word("first")) skip();
    if (check_word("by")) skip();
  } else if (match(TokenType::Cycle)) {
    s.kind = "CYCLE";
  } else {
    return std::nullopt;
  }
  QL_TRY(column, expect_identifier());
  s.this_ = identifier_expr(std::move(column));
  if (!check_word("set")) return fail<Msg::expected_set_in_search_clause>();
  skip();
  QL_TRY(set_column, expect_identifier());
  s.expression = identifier_expr(std::move(set_column));
  if (match(TokenType::Using)) {
    QL_TRY(using_column, expect_identifier());
    s.using_ = identifier_expr(std::move(using_column));
  }
  return std::optional<Expression>(Expression::make<Kind::RecursiveWithSearch>(std::move(s)));
}

// The list goes to the statement that follows it; a statement with no place for it is refused
// rather than losing the list.
Result<Expression> Parser::attach_with(Expression stmt, With w) {
  switch (stmt.kind()) {
    case Kind::Select: stmt.get<Kind::Select>().with = std::move(w); return stmt;
    case Kind::Union: stmt.get<Kind::Union>().with = std::move(w); return stmt;
    case Kind::Intersect: stmt.get<Kind::Intersect>().with = std::move(w); return stmt;
    case Kind::Except: stmt.get<Kind::Except>().with = std::move(w); return stmt;
    case Kind::Pivot: stmt.get<Kind::Pivot>().with = std::move(w); return stmt;
    case Kind::Insert: stmt.get<Kind::Insert>().with = std::move(w); return stmt;
    case Kind::Update: stmt.get<Kind::Update>().with = std::move(w); return stmt;
    case Kind::Delete: stmt.get<Kind::Delete>().with = std::move(w); return stmt;
    case Kind::CreateTable: stmt.get<Kind::CreateTable>().with_cte = std::move(w); return stmt;
    case Kind::Merge: stmt.get<Kind::Merge>().with_ = Expression::make<Kind::With>(std::move(w)); return stmt;
    default: return unbuilt<Msg::with_before_statement>(stmt.kind_name());
  }
}

}  // namespace vernatic
