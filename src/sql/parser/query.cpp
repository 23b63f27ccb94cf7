// Queries: the SELECT head, the projection list, the SELECT body as a list of clauses, and set
// operations.
#include <algorithm>

#include "sql/parser/query_rules.hpp"

namespace vernatic {

using namespace parser_detail;
using parser::eq_word;

struct Parser::SelectHead {
  std::optional<Top> top;
  std::optional<SelectInto> into;
  std::vector<std::string> leading_comments;
  std::vector<std::string> post_select_comments;
  std::vector<std::string> operation_modifiers;
  std::vector<Expression> expressions;
  std::optional<Hint> hint;
  std::optional<std::vector<Expression>> distinct_on;
  std::optional<std::string> kind;
  std::optional<std::vector<Expression>> exclude;
  bool distinct = false;
};

// A set operator with the words around it.
struct Parser::SetOperator {
  TokenType type = TokenType::Union;
  std::optional<std::string> side, kind;
  std::vector<std::string> comments;  // before the operator keyword
  std::vector<Expression> on_columns;
  bool all = false, distinct = false, by_name = false, strict = false, corresponding = false;
};

// ------------------------------------------------------------------ SELECT head

Result<Parser::SelectHead> Parser::parse_select_head() {
  SelectHead head;
  QL_TRY(sel, expect(TokenType::Select));
  head.leading_comments = sel.leading_comments.take();
  // A comment right after the "(" that opens a query is the query's own: the writer puts such
  // comments before SELECT, which is where they read back from.
  if (position_ >= 2 && token_at(position_ - 2).token_type == TokenType::LParen) {
    const auto& open = token_at(position_ - 2).trailing_comments;
    head.leading_comments.insert(head.leading_comments.begin(), open.begin(), open.end());
  }
  head.post_select_comments = sel.trailing_comments.take();
  if (check(TokenType::Hint)) {
    Token h = advance();
    Hint hint;
    if (!h.text.empty()) hint.expressions.push_back(HintExpression(HintExpression::Raw{std::move(h.text)}));
    head.hint = std::move(hint);
  }
  if (check_top()) QL_TRY_ASSIGN(head.top, parse_top_clause());
  QL_TRY_VOID(parse_distinct_clause(head));
  if (!head.top && check_top()) QL_TRY_ASSIGN(head.top, parse_top_clause());
  // A second TOP read as a name or a call named TOP would be written first in the list, where it
  // reads as the TOP clause.
  else if (head.top && check_top()) return fail<Msg::unexpected_token>(token_type_name(TokenType::Top));
  if (features_.select_modifiers) head.operation_modifiers = parse_operation_modifiers();
  head.kind = parse_select_kind();
  QL_TRY_ASSIGN(head.expressions, parse_select_items());
  if (features_.select_exclude) QL_TRY_ASSIGN(head.exclude, try_parse_select_exclude(head.expressions));
  QL_TRY_ASSIGN(head.into, parse_into_clause());
  return head;
}

bool Parser::check_top() const { return check(TokenType::Top) && !check_next(TokenType::Dot); }

// TOP n, TOP (expr) or TOP (query), then PERCENT and WITH TIES.
Result<Top> Parser::parse_top_clause() {
  skip();
  Top top;
  if (match(TokenType::LParen)) {
    if (check(TokenType::Select) || check(TokenType::With)) {
      QL_TRY(stmt, nested_query_step([this] { return parse_statement(); }));
      top.this_ = subquery(std::move(stmt));
    } else {
      // A star is no row count: where LIMIT is written it would be LIMIT *, which no reader takes.
      if (check(TokenType::Star)) return fail<Msg::unexpected_token>(token_type_name(TokenType::Star));
      QL_TRY_ASSIGN(top.this_, parse_expression());
      if (top.this_.is(Kind::Star)) return fail<Msg::unexpected_statement_token>();
    }
    QL_TRY_VOID(expect(TokenType::RParen));
    top.parenthesized = true;
  } else {
    // ALL is no row count: read as a name it was written LIMIT ALL, which reads as no limit.
    if (check(TokenType::All)) return fail<Msg::unexpected_token>(token_type_name(TokenType::All));
    // Nor is a clause word, TOP again or another keyword, which a target writing LIMIT would leave
    // where no count is read.
    if (check_in(parser::kProjectionListEnd) || check(TokenType::Top) || parser::is_non_reserved_token_type(peek().token_type))
      return fail<Msg::unexpected_token>(token_type_name(peek().token_type));
    QL_TRY_ASSIGN(top.this_, parse_primary());
  }
  if (match(TokenType::Percent)) top.percent = true;
  if (match_seq({TokenType::With, TokenType::Ties})) top.with_ties = true;
  return top;
}

// DISTINCT [ON (...)], UNIQUE where it means DISTINCT, DISTINCTROW, or ALL.
Result<void> Parser::parse_distinct_clause(SelectHead& head) {
  if (match(TokenType::Distinct) || (features_.unique_as_distinct && match(TokenType::Unique))) {
    head.distinct = true;
    if (!match(TokenType::On)) return {};
    distinct_on_read_ = true;
    QL_TRY_VOID(expect(TokenType::LParen));
    std::vector<Expression> keys;
    do {
      QL_TRY(key, parse_key_expression());
      keys.push_back(std::move(key));
    } while (match(TokenType::Comma));
    head.distinct_on = std::move(keys);
    QL_TRY_VOID(expect(TokenType::RParen));
  } else if (match_identifier_word("distinctrow")) {
    head.distinct = true;
  } else if (check(TokenType::All) && !check_next(TokenType::Dot)) {
    skip();
  }
  return {};
}

// SQL_NO_CACHE, STRAIGHT_JOIN and the other words that may follow SELECT.
std::vector<std::string> Parser::parse_operation_modifiers() {
  static constexpr std::string_view kModifiers[] = {
#define QL_SELECT_MODIFIER(word) word,
#include "sql/select_modifiers.def"
#undef QL_SELECT_MODIFIER
  };
  std::vector<std::string> modifiers;
  while (true) {
    if (match(TokenType::StraightJoin)) {
      modifiers.emplace_back("STRAIGHT_JOIN");
      continue;
    }
    if (!check(TokenType::Var)) return modifiers;
    std::string word = upper(peek().text);
    if (std::find(std::begin(kModifiers), std::end(kModifiers), word) == std::end(kModifiers)) return modifiers;
    skip();
    modifiers.push_back(std::move(word));
  }
}

// AS STRUCT or AS VALUE after SELECT.
std::optional<std::string> Parser::parse_select_kind() {
  if (!check(TokenType::As) || !(check_identifier_word_at(1, "struct") || check_identifier_word_at(1, "value")))
    return std::nullopt;
  skip();
  return upper(take_text());
}

// EXCLUDE col, ... or EXCLUDE (col, ...) after the projection list. The list may already have
// taken the word as the alias of its last item; that item gets its expression back.
Result<std::optional<std::vector<Expression>>> Parser::try_parse_select_exclude(std::vector<Expression>& items) {
  const bool taken_as_alias = !items.empty() && items.back().is(Kind::Alias) &&
                              eq_word(items.back().get<Kind::Alias>().alias.name, "exclude") && !at_end() &&
                              (is_name_token(peek().token_type) || check(TokenType::LParen) || can_be_alias());
  if (!taken_as_alias && !check(TokenType::Exclude)) return std::nullopt;
  if (taken_as_alias) {
    Expression inner = std::move(items.back().get<Kind::Alias>().this_);
    items.back() = std::move(inner);
  } else {
    skip();
  }
  std::vector<Expression> excluded;
  if (check(TokenType::LParen)) {
    do {
      skip();
      QL_TRY(e, parse_expression());
      excluded.push_back(std::move(e));
    } while (check(TokenType::Comma));
    match(TokenType::RParen);
  } else {
    while (!at_end() && !check_in(parser::kExcludeListEnd)) {
      QL_TRY(e, parse_expression());
      excluded.push_back(std::move(e));
      if (!match(TokenType::Comma)) break;
    }
  }
  if (excluded.empty()) return std::nullopt;
  return std::optional<std::vector<Expression>>(std::move(excluded));
}

bool Parser::check_bulk_collect_into(std::size_t n) const {
  return check_word_at(n, "bulk") && check_word_at(n + 1, "collect") && check_word_at(n + 2, "into");
}

// BULK COLLECT INTO targets, or INTO [TEMP | TEMPORARY | UNLOGGED] table [, more targets].
Result<std::optional<SelectInto>> Parser::parse_into_clause() {
  SelectInto into;
  if (check_bulk_collect_into(0)) {
    skip(3);
    QL_TRY(targets, parse_expression_list());
    into.bulk_collect = true;
    if (targets.size() == 1) {
      into.this_ = std::move(targets.front());
    } else {
      into.this_ = Expression::make<Kind::Null>();
      into.expressions = std::move(targets);
    }
    return std::optional<SelectInto>(std::move(into));
  }
  if (!match(TokenType::Into)) return std::nullopt;
  if (match_identifier_word("temp") || match(TokenType::Temporary)) {
    into.temporary = true;
  } else if (match_identifier_word("unlogged")) {
    into.unlogged = true;
  }
  QL_TRY(table, parse_table_name());
  Expression t = Expression::make<Kind::Table>(std::move(table));
  if (match(TokenType::Comma)) {
    QL_TRY(rest, parse_expression_list());
    into.this_ = Expression::make<Kind::Null>();
    into.expressions.push_back(std::move(t));
    for (auto& e : rest) into.expressions.push_back(std::move(e));
  } else {
    into.this_ = std::move(t);
  }
  return std::optional<SelectInto>(std::move(into));
}

// ------------------------------------------------------------------ projection list

Result<std::vector<Expression>> Parser::parse_select_items() {
  std::vector<Expression> items;
  // Room for a usual projection list at once instead of growing through 1, 2, 4.
  items.reserve(8);
  while (!check_projection_list_end()) {
    // *COLUMNS(...) is an operand that may be aliased, not a star with modifiers.
    const bool star = check(TokenType::Star) && !(check_next_word("COLUMNS") && check_at(2, TokenType::LParen));
    QL_TRY(item, star ? parse_star_item() : parse_expression_item());
    items.push_back(std::move(item));
    if (!match(TokenType::Comma) || !check_projection_list_continues()) break;
  }
  return items;
}

// Where an item would start: the end of the input, a clause word or BULK COLLECT INTO end the
// list, unless the dialect reads the clause word there as a name.
bool Parser::check_projection_list_end() const {
  if (features_.projection_keywords_as_names && !at_end()) {
    const Token* n = peek_at(1);
    if ((check(TokenType::From) || check(TokenType::Except)) &&
        (!n || parser::kOperatorLike.contains(n->token_type) || n->token_type == TokenType::From))
      return false;
    if ((check(TokenType::Intersect) || check(TokenType::Except)) && check_next(TokenType::LParen)) return false;
  }
  return at_end() || check_in(parser::kProjectionListEnd) || check_bulk_collect_into(0);
}

// After a comma, where keywords may be names: clause words still end the list, unless what
// follows them shows a name or a call.
bool Parser::check_projection_list_continues() const {
  if (!features_.projection_keywords_as_names) return true;
  if (at_end() || check_in(parser::kProjectionClauseWords)) return false;
  const Token* n = peek_at(1);
  const TokenType nt = n ? n->token_type : TokenType::Eof;
  switch (peek().token_type) {
    case TokenType::From: return !n || parser::kOperatorLike.contains(nt);
    case TokenType::Except: return nt == TokenType::LParen || nt == TokenType::Comma;
    case TokenType::Format: return nt == TokenType::LParen;
    case TokenType::Settings: return nt == TokenType::LParen || nt == TokenType::LBracket;
    default: return true;
  }
}

// * with its modifiers, APPLY transformers, and the operators a projection star may stand left of.
Result<Expression> Parser::parse_star_item() {
  Token star = advance();
  QL_TRY(item, parse_star_modifiers(std::nullopt, std::move(star.trailing_comments)));
  if (features_.apply_transformers) {
    QL_TRY_ASSIGN(item, parse_apply_chain(std::move(item)));
    if (check_in(parser::kStarTransformers)) return unbuilt<Msg::star_transformers>();
  }
  if (features_.star_operators) return parse_star_operator(std::move(item));
  return item;
}

Result<Expression> Parser::parse_star_operator(Expression star) {
  if (match(TokenType::Is)) {
    const bool negated = match(TokenType::Not);
    Expression right;
    if (match(TokenType::Null)) {
      right = Expression::make<Kind::Null>();
    } else {
      QL_TRY_ASSIGN(right, parse_or());
    }
    Expression is = binary<Kind::Is>(std::move(star), std::move(right));
    if (negated) return unary<Kind::Not>(std::move(is));
    return is;
  }
  if (check_in(parser::kStarBinaryOperators)) {
    const TokenType op = advance().token_type;
    QL_TRY(right, parse_or());
    return binary_for_token(op, std::move(star), std::move(right));
  }
  if (match(TokenType::Slash) || match(TokenType::Percent)) {
    const bool div = previous().token_type == TokenType::Slash;
    QL_TRY(right, parse_or());
    return div ? binary<Kind::Div>(std::move(star), std::move(right)) : binary<Kind::Mod>(std::move(star), std::move(right));
  }
  // NOT, LIKE, IN and BETWEEN read as the predicates they start after any other operand.
  if (check_in(parser::kStarPredicateOperators)) {
    QL_TRY(predicate, try_parse_predicate(star, false));
    if (predicate) return std::move(*predicate);
  }
  return star;
}

namespace {

// COLUMNS(...) in any of its forms, or a star that came back from the expression rule.
bool is_columns_like(const Expression& e) {
  return e.is(Kind::Star) || e.is(Kind::Columns) ||
         (e.is(Kind::MethodCall) && eq_word(e.get<Kind::MethodCall>().method.name, "columns")) ||
         (e.is(Kind::Function) && eq_word(e.get<Kind::Function>().name, "columns"));
}

void append(Comments& to, const std::vector<std::string>& from) {
  to.insert(to.end(), from.begin(), from.end());
}
void append(std::vector<std::string>& to, const std::vector<std::string>& from) {
  to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

// One expression of the projection list, with its alias and the comments around it.
Result<Expression> Parser::parse_expression_item() {
  // Nearly every item has no comments: the lists are copied only when there are some.
  std::vector<std::string> leading;
  if (const Comments& c = peek().leading_comments; !c.empty()) leading = c;
  // name = expr: the name before a lone = is the alias of the value after it. A variable's
  // assignment (@v = expr) names no column, and an item that goes on to an alias of its own
  // (a = b AS c) is a comparison.
  if (features_.equals_column_alias && !at_end() && (is_name_token(peek().token_type) || is_non_reserved_keyword()) &&
      check_next(TokenType::Eq) && !peek().text.str().starts_with('@')) {
    const std::size_t start = position();
    const Token& name = advance();
    const bool quoted = name.token_type == TokenType::QuotedIdentifier;
    advance();
    if (auto value = parse_expression(); value && !check(TokenType::As) && !check_implicit_item_alias())
      return alias_expr(std::move(*value), ident(name.text.str(), quoted), {}, previous_trailing_comments());
    set_position(start);
  }
  QL_TRY(e, parse_expression());
  if (features_.apply_transformers && is_columns_like(e)) {
    QL_TRY_ASSIGN(e, parse_apply_chain(std::move(e)));
    if (check_in(parser::kStarTransformers)) return unbuilt<Msg::column_transformers>();
  }
  std::vector<std::string> trailing;
  if (const std::vector<std::string>& c = previous_trailing_comments(); !c.empty()) trailing = c;
  QL_TRY(prefixed, try_parse_prefix_alias(e, trailing));
  if (prefixed) return std::move(*prefixed);
  if (check(TokenType::As)) return parse_item_as_alias(std::move(e), std::move(trailing), leading);
  if (check_implicit_item_alias()) {
    const Token& tok = advance();
    const bool quoted = tok.token_type == TokenType::QuotedIdentifier || tok.token_type == TokenType::String;
    return alias_expr(std::move(e), ident(tok.text.str(), quoted),
                      std::move(trailing), tok.trailing_comments);
  }
  return annotate_item(std::move(e), std::move(trailing), std::move(leading));
}

// name: expr, an alias written before its expression.
Result<std::optional<Expression>> Parser::try_parse_prefix_alias(Expression& e,
                                                                  const std::vector<std::string>& trailing) {
  if (!check(TokenType::Colon) || check_next(TokenType::Colon)) return std::nullopt;
  if (!e.is(Kind::Identifier) && !(e.is(Kind::Column) && !e.get<Kind::Column>().table())) return std::nullopt;
  Identifier name = e.is(Kind::Identifier) ? std::move(e.get<Kind::Identifier>()) : std::move(e.get<Kind::Column>().name);
  Token colon = advance();
  QL_TRY(value, parse_expression());
  std::vector<std::string> comments = trailing;
  append(comments, colon.trailing_comments);
  append(comments, previous_trailing_comments());
  return std::optional<Expression>(alias_expr(std::move(value), std::move(name), {}, std::move(comments)));
}

// expr AS name, or expr AS (name, ...).
Result<Expression> Parser::parse_item_as_alias(Expression e, std::vector<std::string> trailing,
                                               const std::vector<std::string>& leading) {
  const Token& as = advance();
  Alias a;
  a.this_ = std::move(e);
  a.pre_alias_comments = std::move(trailing);
  if (match(TokenType::LParen)) {
    a.trailing_comments = as.trailing_comments;
    while (!at_end() && (is_name_token(peek().token_type) || is_non_reserved_keyword())) {
      QL_TRY(id, parse_identifier_or_placeholder());
      a.column_aliases.push_back(std::move(id));
      if (!match(TokenType::Comma)) break;
    }
    // An empty list would be written as a bare AS.
    if (a.column_aliases.empty()) return fail<Msg::expected_identifier>(found_name());
    match(TokenType::RParen);
    append(a.trailing_comments, previous_trailing_comments());
    return Expression::make<Kind::Alias>(std::move(a));
  }
  if (features_.string_aliases && check(TokenType::String)) {
    a.alias = ident(take_text(), true);
  } else {
    QL_TRY_ASSIGN(a.alias, parse_identifier_or_placeholder());
  }
  a.trailing_comments = previous_trailing_comments();
  // A comment held back by the comparison rule belongs after the alias, else the item's own.
  if (!pending_comments_.empty()) {
    append(a.trailing_comments, pending_comments_);
    pending_comments_.clear();
  } else {
    append(a.trailing_comments, leading);
  }
  return Expression::make<Kind::Alias>(std::move(a));
}

// A word after a projection item that is its alias without AS.
bool Parser::check_implicit_item_alias() const {
  if (at_end()) return false;
  const Token& c = peek();
  const TokenType t = c.token_type;
  if (t == TokenType::String) return features_.implicit_string_aliases;
  if (!parser::kImplicitAliasTokens.contains(t) &&
      !(can_be_alias() || is_table_alias_keyword() || t == TokenType::Overlaps ||
        (features_.apply_transformers && t == TokenType::Apply && !check_next(TokenType::LParen))))
    return false;
  if (check_bulk_collect_into(0) || t == TokenType::Fetch) return false;
  if (features_.settings_and_format_clauses && (t == TokenType::Format || t == TokenType::Settings)) return false;
  // LIMIT may name a column where the dialect allows it, but not where a row count follows it.
  if ((t == TokenType::Limit || t == TokenType::Offset) &&
      (!features_.limit_offset_as_column_alias || check_in_at(1, parser::ROW_COUNT_START_TOKENS)))
    return false;
  if ((eq_word(c.text, "order") || eq_word(c.text, "group")) && check_word_at(1, "by")) return false;
  if (features_.parallel_with && is_name_token(t) && eq_word(c.text, "parallel") && check_next(TokenType::With))
    return false;
  return !(!is_name_token(t) && t == TokenType::Window);
}

// An item without alias keeps its comments: on the node where it has room for them, else on an
// Annotated wrapper.
Result<Expression> Parser::annotate_item(Expression e, std::vector<std::string> trailing,
                                         std::vector<std::string> leading) {
  if (trailing.empty()) {
    if (leading.empty()) return e;
    return annotate(std::move(e), std::move(leading));
  }
  switch (e.kind()) {
    case Kind::Column: case Kind::Subquery: case Kind::Cast: case Kind::Add: case Kind::Sub: case Kind::Mul:
    case Kind::Div: case Kind::Mod: case Kind::BitwiseAnd: case Kind::BitwiseOr: case Kind::BitwiseXor:
    case Kind::Concat: case Kind::Function: case Kind::Paren: case Kind::Annotated:
      return e;
    default:
      return annotate(std::move(e), std::move(trailing));
  }
}

// APPLY (f) and APPLY f after a star or COLUMNS(...), nesting to the left.
Result<Expression> Parser::parse_apply_chain(Expression e) {
  while (match(TokenType::Apply)) {
    const bool paren = match(TokenType::LParen);
    QL_TRY(inner, parse_expression());
    if (paren) QL_TRY_VOID(expect(TokenType::RParen));
    Apply a;
    a.this_ = std::move(e);
    a.expression = std::move(inner);
    e = Expression::make<Kind::Apply>(std::move(a));
  }
  return e;
}

// ------------------------------------------------------------------ SELECT body

Result<Expression> Parser::parse_select() {
  QL_TRY(head, parse_select_head());
  // Built in its node: a Select is large, and one moved in and destroyed per query block cost
  // more than some of its clauses' reading.
  Expression select = Expression::make<Kind::Select>();
  Select& s = select.get<Kind::Select>();
  QL_TRY_ASSIGN(s.from, parse_from_clause());
  QL_TRY_ASSIGN(s.joins, parse_joins());
  QL_TRY_VOID(parse_join_pivots(s.joins));
  QL_TRY_ASSIGN(s.lateral_views, parse_lateral_views());
  QL_TRY_ASSIGN(s.prewhere, parse_prewhere_clause());
  QL_TRY_ASSIGN(s.where_clause, parse_where_clause());
  QL_TRY_ASSIGN(s.connect, parse_connect_by_clause());
  QL_TRY_ASSIGN(s.group_by, parse_group_by_clause());
  QL_TRY_ASSIGN(s.having, parse_having_clause());
  QL_TRY_ASSIGN(s.qualify, parse_qualify_clause());
  QL_TRY_ASSIGN(s.windows, parse_window_clause());
  if (!s.qualify && s.windows) {
    QL_TRY_ASSIGN(s.qualify, parse_qualify_clause());
    s.qualify_after_window = s.qualify.has_value();
  }
  // Where the query's sample stands before its ordering, ORDER BY and LIMIT end the query block.
  if (features_.using_sample_before_order_by && check(TokenType::Using) && check_next(TokenType::Sample)) {
    QL_TRY(early, parse_select_sample());
    if (early) s.sample = std::move(*early);
  }
  QL_TRY_ASSIGN(s.distribute_by, parse_distribute_by_clause());
  QL_TRY_ASSIGN(s.cluster_by, parse_cluster_by_clause());
  QL_TRY_ASSIGN(s.sort_by, parse_sort_by_clause());
  QL_TRY_ASSIGN(s.order_by, parse_order_by_clause());
  QL_TRY_VOID(parse_limit_clause(s));
  QL_TRY_VOID(parse_offset_clause(s));
  QL_TRY_VOID(parse_limit_by_clause(s));
  // No engine takes LIMIT and FETCH in one query, and a writer has one place for the count: read, the
  // two were written as two FETCH clauses.
  if (s.limit && check(TokenType::Fetch)) return fail<Msg::unexpected_token>(token_type_name(TokenType::Fetch));
  QL_TRY_ASSIGN(s.fetch, parse_fetch_clause());
  if (!s.sample) {
    QL_TRY(sample, parse_select_sample());
    if (sample) s.sample = std::move(*sample);
  }
  QL_TRY_VOID(parse_for_clause(s));
  s.option = parse_option_clause();
  QL_TRY_VOID(parse_settings_and_format_clauses(s));

  s.expressions = std::move(head.expressions);
  s.distinct = head.distinct;
  s.distinct_on = std::move(head.distinct_on);
  s.top = std::move(head.top);
  s.hint = std::move(head.hint);
  s.into = std::move(head.into);
  s.leading_comments = std::move(head.leading_comments);
  s.post_select_comments = std::move(head.post_select_comments);
  s.kind = std::move(head.kind);
  s.operation_modifiers = std::move(head.operation_modifiers);
  s.exclude = std::move(head.exclude);
  return select;
}

// ------------------------------------------------------------------ query entries

// SELECT and the set operations built on it, where the grammar wants a query.
Result<Expression> Parser::parse_query() {
  QL_TRY(s, parse_select());
  return parse_set_operations(std::move(s));
}

// A query when SELECT stands here, else an expression at the OR level; nothing, with the position
// unchanged, when that expression does not read.
Result<std::optional<Expression>> Parser::parse_query_or_expression() {
  if (check(TokenType::Select)) return found(nested_query_step([this] { return parse_query(); }));
  Backtrack mark(*this);
  auto e = parse_or();
  if (!e) return std::nullopt;
  mark.commit();
  return std::optional<Expression>(std::move(e).value());
}

// FROM sources [SELECT items] [PREWHERE] [WHERE] [GROUP BY] [HAVING] [ORDER BY] [LIMIT] [OFFSET],
// as an ordinary SELECT; without SELECT the projection is *.
Result<Expression> Parser::parse_from_first_query() {
  QL_TRY_VOID(expect(TokenType::From));
  Select s;
  From f;
  QL_TRY_ASSIGN(f.expressions, parse_from_list());
  s.from = std::move(f);
  if (match(TokenType::Select)) {
    QL_TRY_ASSIGN(s.expressions, parse_select_items());
  } else {
    s.expressions.push_back(Expression::make<Kind::Star>(Star{}));
  }
  if (match(TokenType::Prewhere)) QL_TRY_ASSIGN(s.prewhere, parse_expression());
  if (match(TokenType::Where)) {
    Where w;
    QL_TRY_ASSIGN(w.this_, parse_expression());
    s.where_clause = std::move(w);
  }
  if (match(TokenType::Group)) {
    QL_TRY_VOID(expect(TokenType::By));
    GroupBy g;
    QL_TRY_ASSIGN(g.expressions, parse_expression_list());
    s.group_by = std::move(g);
  }
  if (match(TokenType::Having)) {
    Having h;
    QL_TRY_ASSIGN(h.this_, parse_expression());
    s.having = std::move(h);
  }
  if (match(TokenType::Order)) {
    QL_TRY_VOID(expect(TokenType::By));
    QL_TRY_ASSIGN(s.order_by, parse_query_ordering(false));
  }
  if (match(TokenType::Limit)) {
    Limit l;
    QL_TRY_ASSIGN(l.this_, parse_expression());
    s.limit = std::move(l);
  }
  if (match(TokenType::Offset)) {
    Offset o;
    QL_TRY_ASSIGN(o.this_, parse_expression());
    if (match(TokenType::Row) || match(TokenType::Rows)) o.rows = true;
    s.offset = std::move(o);
  }
  return parse_set_operations(Expression::make<Kind::Select>(std::move(s)));
}

// TABLE t, every row of t, as SELECT * FROM t. Where the dialect has no such statement it is
// refused: read as an expression it was a column TABLE with the alias t.
Result<Expression> Parser::parse_table_statement() {
  if (!features_.table_statement) return fail<Msg::unexpected_token>(token_type_name(TokenType::Table));
  skip();
  // The name is written after FROM: a token that starts no table name there (a parameter, a keyword
  // such as QUALIFY) starts none here either.
  if (!at_end()) {
    const Token& t = peek();
    const bool source_word = t.token_type == TokenType::Only || t.token_type == TokenType::Unpivot ||
                             (check_word("rows") && check_word_at(1, "from"));
    const bool name = !source_word && (t.token_type == TokenType::Identifier ||
                                       t.token_type == TokenType::QuotedIdentifier ||
                                       (t.token_type == TokenType::Var && (t.text.empty() || t.text[0] != '@')) ||
                                       check_named_table_factor());
    if (!name) return fail<Msg::expected_table_source>(token_type_name(t.token_type));
  }
  QL_TRY(name, parse_table_name());
  Select s;
  From f;
  f.expressions.push_back(Expression::make<Kind::Table>(std::move(name)));
  s.from = std::move(f);
  s.expressions.push_back(Expression::make<Kind::Star>(Star{}));
  return parse_set_operations(Expression::make<Kind::Select>(std::move(s)));
}

// ------------------------------------------------------------------ set operations

Result<Expression> Parser::parse_set_operand() {
  if (check(TokenType::With)) return nested_query_step([this] { return parse_statement(); });
  if (check(TokenType::From)) return parse_from_first_query();
  if (!check(TokenType::LParen)) return parse_select();
  return nested_query_step([this] { return parse_parenthesised_set_operand(); });
}

// (operand) [AS name]: a query, or a chain of operands inside further parentheses.
Result<Expression> Parser::parse_parenthesised_set_operand() {
  skip();
  Expression inner;
  if (check(TokenType::LParen)) {
    QL_TRY(op, parse_set_operand());
    QL_TRY_ASSIGN(inner, parse_set_operations(std::move(op)));
  } else if (check_in(parser::kQueryStarts)) {
    QL_TRY_ASSIGN(inner, parse_statement());
  } else {
    return fail<Msg::expected_set_operand>();
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  Subquery sq;
  sq.this_ = std::move(inner);
  if (match(TokenType::As)) {
    QL_TRY(name, expect_identifier());
    sq.alias = ident(std::move(name));
  }
  return Expression::make<Kind::Subquery>(std::move(sq));
}

namespace {

template <Kind K, typename Op>
Expression make_set_op(Op& op, Expression left, Expression right) {
  typename KindPayload<K>::type u;
  u.left = std::move(left);
  u.right = std::move(right);
  u.all = op.all;
  u.distinct = op.distinct;
  u.by_name = op.by_name;
  u.side = std::move(op.side);
  u.kind = std::move(op.kind);
  u.corresponding = op.corresponding;
  u.strict = op.strict;
  u.on_columns = std::move(op.on_columns);
  return Expression::make<K>(std::move(u));
}

template <typename F>
void with_set_payload(Expression& e, F&& f) {
  if (auto* u = e.get_if<Kind::Union>()) f(*u);
  else if (auto* i = e.get_if<Kind::Intersect>()) f(*i);
  else if (auto* x = e.get_if<Kind::Except>()) f(*x);
}

}  // namespace

Result<Expression> Parser::parse_set_operations(Expression left) {
  Expression acc = std::move(left);
  bool any = false;
  while (true) {
    QL_TRY(op, try_parse_set_operator());
    if (!op) break;
    if (!op->comments.empty()) QL_TRY_ASSIGN(acc, annotate(std::move(acc), op->comments));
    QL_TRY_VOID(parse_set_operator_modifiers(*op));
    QL_TRY(right, guarded([this] { return parse_set_operand(); }));
    if (op->type == TokenType::Union) acc = make_set_op<Kind::Union>(*op, std::move(acc), std::move(right));
    else if (op->type == TokenType::Intersect) acc = make_set_op<Kind::Intersect>(*op, std::move(acc), std::move(right));
    else acc = make_set_op<Kind::Except>(*op, std::move(acc), std::move(right));
    any = true;
  }
  if (!any) return acc;
  return parse_set_operation_tail(std::move(acc));
}

// [FULL | LEFT | RIGHT] [INNER] UNION | INTERSECT | EXCEPT; nothing is read unless an operator follows.
Result<std::optional<Parser::SetOperator>> Parser::try_parse_set_operator() {
  Backtrack mark(*this);
  SetOperator op;
  if (check_in(parser::kSideJoinWords) &&
      (check_in_at(1, parser::kSetOperations) || check_next(TokenType::Inner)))
    op.side = upper(take_text());
  if (check(TokenType::Inner)) {
    if (!check_in_at(1, parser::kSetOperations)) return std::nullopt;
    skip();
    op.kind = "INNER";
  }
  if (!check_in(parser::kSetOperations)) return std::nullopt;
  op.comments = peek().leading_comments;
  op.type = advance().token_type;
  mark.commit();
  return std::optional<SetOperator>(std::move(op));
}

// ALL or DISTINCT, then BY NAME or [STRICT] CORRESPONDING [BY (columns)].
Result<void> Parser::parse_set_operator_modifiers(SetOperator& op) {
  if (match(TokenType::All)) op.all = true;
  else if (match(TokenType::Distinct)) op.distinct = true;
  if (check(TokenType::By) && check_identifier_word_at(1, "name")) {
    skip(2);
    op.by_name = true;
  } else if ((check_identifier_word("strict") && check_identifier_word_at(1, "corresponding")) ||
             check_identifier_word("corresponding")) {
    op.strict = match_identifier_word("strict");
    skip();
    op.corresponding = true;
    if (match(TokenType::By)) {
      QL_TRY_VOID(expect(TokenType::LParen));
      do {
        QL_TRY(name, parse_identifier_or_placeholder());
        op.on_columns.push_back(column_expr(std::move(name)));
      } while (match(TokenType::Comma));
      QL_TRY_VOID(expect(TokenType::RParen));
    }
  }
  if (!op.side && !op.kind && op.corresponding && !op.strict) op.kind = "INNER";
  return {};
}

// ORDER BY, LIMIT and OFFSET after a chain of set operations belong to the whole chain.
Result<Expression> Parser::parse_set_operation_tail(Expression set) {
  if (match(TokenType::Order)) {
    QL_TRY_VOID(expect(TokenType::By));
    QL_TRY(ob, parse_query_ordering(false));
    if (ob) with_set_payload(set, [&](auto& u) { u.order_by = std::move(*ob); });
  }
  if (match(TokenType::Limit)) {
    QL_TRY(l, parse_expression());
    with_set_payload(set, [&](auto& u) { u.limit = std::move(l); });
  }
  if (match(TokenType::Offset)) {
    QL_TRY(o, parse_expression());
    with_set_payload(set, [&](auto& u) { u.offset = std::move(o); });
  }
  return set;
}

}  // namespace vernatic
