// Primaries that begin with a name or a parenthesis: names, qualified names and calls by
// name, pseudocolumns, one-parameter lambdas, and what may stand inside parentheses (tuples,
// lambdas, nested queries).
#include "base/ascii.hpp"
#include "sql/function_registry.hpp"
#include "sql/parser/internal.hpp"

namespace vernatic {

std::string trim_unicode(std::string_view s);

using namespace parser_detail;
using parser::eq_word;

namespace {

// The tokens at which parse_postfix reads anything; at any other it returns its operand.
constexpr parser::TokenSet kPostfixStarts = {
    TokenType::LBracket,  TokenType::Dot,       TokenType::DotColon,      TokenType::DColon,
    TokenType::DColonDollar, TokenType::DColonPercent, TokenType::DColonQMark, TokenType::ColonGt,
    TokenType::NColonGt,  TokenType::QDColon,   TokenType::Collate,       TokenType::Arrow,
    TokenType::DArrow,    TokenType::HashArrow, TokenType::DHashArrow,    TokenType::LParen};

std::optional<Expression> pseudocolumn(const Identifier& name) {
  static constexpr std::pair<std::string_view, PseudocolumnKind> kPseudocolumns[] = {
      {"ROWNUM", PseudocolumnKind::Rownum}, {"ROWID", PseudocolumnKind::Rowid},
      {"LEVEL", PseudocolumnKind::Level},   {"SYSDATE", PseudocolumnKind::Sysdate},
      {"OBJECT_ID", PseudocolumnKind::ObjectId}, {"OBJECT_VALUE", PseudocolumnKind::ObjectValue}};
  const std::string word = upper(name.name);
  for (const auto& [w, k] : kPseudocolumns) {
    if (word != w) continue;
    Pseudocolumn pc;
    pc.kind = k;
    return Expression::make<Kind::Pseudocolumn>(std::move(pc));
  }
  return std::nullopt;
}

Expression dot_access(Identifier first, std::string field) {
  return dot(column_expr(std::move(first)), ident(std::move(field)));
}

// A lambda parameter written as an expression: an identifier, or a column whose table part is dropped.
std::optional<Identifier> lambda_parameter(Expression& e) {
  if (auto* id = e.get_if<Kind::Identifier>()) return std::move(*id);
  if (auto* c = e.get_if<Kind::Column>()) return std::move(c->name);
  return std::nullopt;
}

}  // namespace

bool Parser::reads_bare_call(const Token& t, std::string_view upper_word) const {
  if (t.token_type == TokenType::QuotedIdentifier) return false;
  // A measured engine reads its own words so and no others (SQLite's CURRENT_USER is a column).
  if (bare_calls_) return bare_calls_->reads_call(upper_word);
  if (parser::NO_PAREN_FUNCTION_TOKENS.contains(t.token_type))
    return features_.bare_current_timestamp || t.token_type != TokenType::CurrentTimestamp;
  return function_registry::is_no_paren_function(upper_word) &&
         (features_.bare_current_timestamp || upper_word != "CURRENT_TIMESTAMP");
}

bool Parser::reads_column_first(std::string_view word) const {
  return bare_calls_ && word.size() <= 128 && bare_calls_->column_first.contains_folded(word);
}

// A name token: a function without parentheses, a call, a column path, a pseudocolumn, or the
// parameter of a one-parameter lambda.
Result<Expression> Parser::parse_call_chain() {
  // A quoted name is always a column: "current_date" is no call of CURRENT_DATE.
  if (!check_next(TokenType::LParen) && !check_next(TokenType::Dot) && !check(TokenType::QuotedIdentifier) &&
      (function_registry::may_be_no_paren_function(peek().text) ||
       (bare_calls_ && bare_calls_->reads_call(peek().text)))) {
    // Folded on the stack: this runs for every column name the screen lets through.
    const std::string_view text = peek().text;
    char buf[64];
    std::string long_word;
    std::string_view word;
    if (text.size() <= sizeof buf) {
      for (std::size_t i = 0; i < text.size(); ++i) buf[i] = quorlane::base::ascii_upper(text[i]);
      word = std::string_view(buf, text.size());
    } else {
      long_word = upper(text);
      word = long_word;
    }
    if (reads_bare_call(peek(), word)) {
      Function f;
      f.column_first = reads_column_first(word);
      f.name = take_text();
      f.no_parens = true;
      return parse_postfix(Expression::make<Kind::Function>(std::move(f)));
    }
  }
  // Where the bare USER is the user's name; elsewhere a column may have the name.
  if (features_.bare_user_call && !check_next(TokenType::LParen) && !check_next(TokenType::Dot) &&
      !check(TokenType::QuotedIdentifier) && eq_word(peek().text, "USER")) {
    Function f;
    f.name = take_text();
    f.no_parens = true;
    return parse_postfix(Expression::make<Kind::Function>(std::move(f)));
  }
  // A plain column, by far the most common case, is built in its node from the token.
  if (!features_.pseudocolumns && !at_end() && is_name_token(peek().token_type)) {
    const Token* next = peek_at(1);
    const TokenType nt = next ? next->token_type : TokenType::Eof;
    if (nt != TokenType::LParen && nt != TokenType::Dot && nt != TokenType::Arrow) {
      const Token& t = advance();
      Expression column = Expression::make<Kind::Column>();
      Column& c = column.get<Kind::Column>();
      c.name.name = t.text.str();
      c.name.quoted = t.token_type == TokenType::QuotedIdentifier;
      if (!t.trailing_comments.empty()) c.set_trailing_comments(t.trailing_comments);
      if (!features_.empty_brackets_json_cast && (at_end() || !kPostfixStarts.contains(peek().token_type)))
        return column;
      return parse_postfix(std::move(column));
    }
  }
  // A name token is read as parse_name_token reads it, without its Result.
  Identifier name;
  if (!at_end() && is_name_token(peek().token_type)) {
    const Token& t = advance();
    name.name = t.text.str();
    name.quoted = t.token_type == TokenType::QuotedIdentifier;
  } else {
    QL_TRY_ASSIGN(name, parse_name_token());
  }
  if (check(TokenType::LParen) && !(features_.format_phrase && check_next(TokenType::Format))) {
    if (features_.bitwise_call_chains &&
        parser::is_clickhouse_bitwise_function(function_registry::canonical_typed_function(upper(name.name)))) {
      skip();
      return parse_bitwise_call_chain(std::move(name));
    }
    return parse_call_after_name(std::move(name));
  }
  if (check(TokenType::Dot)) return parse_dotted_column(std::move(name));
  if (!name.quoted && features_.pseudocolumns) {
    if (std::optional<Expression> pc = pseudocolumn(name)) return std::move(*pc);
  }
  if (features_.name_arrow_lambda && check(TokenType::Arrow) && !check_next(TokenType::String)) {
    skip();
    std::vector<Identifier> parameters;
    parameters.push_back(std::move(name));
    return lambda_body(std::move(parameters));
  }
  // Built in its node: no Column is moved and destroyed on the way.
  Expression column = Expression::make<Kind::Column>();
  Column& c = column.get<Kind::Column>();
  c.name = std::move(name);
  if (const std::vector<std::string>& trailing = previous_trailing_comments(); !trailing.empty())
    c.set_trailing_comments(trailing);
  // Nearly every column is followed by none of the postfix operators.
  if (!features_.empty_brackets_json_cast && (at_end() || !kPostfixStarts.contains(peek().token_type))) return column;
  return parse_postfix(std::move(column));
}

// first.* , first.1 , first.name [(+)] , first.name(args), and where the dialect has them
// first.^name and first.-1.
Result<Expression> Parser::parse_dotted_column(Identifier first) {
  skip();
  if (match(TokenType::Star)) {
    QL_TRY(star, parse_star_modifiers(std::move(first), {}));
    if (!features_.apply_transformers) return star;
    return parse_star_transformers(std::move(star));
  }
  if (check(TokenType::Number)) return parse_postfix(dot_access(std::move(first), take_text()));
  if (features_.extended_dot_access && match(TokenType::Caret)) {
    std::string field = "^";
    if (check(TokenType::Identifier) || check(TokenType::Var) || is_non_reserved_keyword()) field += take_text();
    return parse_postfix(dot_access(std::move(first), std::move(field)));
  }
  if (features_.extended_dot_access && check_seq({TokenType::Dash, TokenType::Number})) {
    skip();
    return parse_postfix(dot_access(std::move(first), "-" + take_text()));
  }
  Column c;
  QL_TRY_ASSIGN(c.name, parse_identifier_or_placeholder());
  if (match_seq({TokenType::LParen, TokenType::Plus, TokenType::RParen})) {
    c.set_join_mark(true);
  } else if (match(TokenType::LParen)) {
    MethodCall m;
    m.this_ = column_expr(std::move(first));
    m.method = std::move(c.name);
    if (!check(TokenType::RParen)) QL_TRY_ASSIGN(m.args, parse_expression_list());
    QL_TRY_VOID(expect(TokenType::RParen));
    return parse_postfix(Expression::make<Kind::MethodCall>(std::move(m)));
  }
  c.set_table(std::move(first));
  c.set_trailing_comments(previous_trailing_comments());
  return parse_postfix(Expression::make<Kind::Column>(std::move(c)));
}

namespace parser {

bool is_clickhouse_bitwise_function(std::string_view canonical_upper_name) {
  static constexpr std::string_view kNames[] = {"BITAND",  "BITOR",  "BITXOR",       "BIT_AND",
                                                "BIT_OR",  "BIT_XOR", "BITSHIFTLEFT", "BITSHIFTRIGHT"};
  for (std::string_view n : kNames)
    if (n == canonical_upper_name) return true;
  return false;
}

}  // namespace parser

// bitAnd(bitOr(a, b), c) and its like, after the first call's "(": the nested calls are kept on
// a stack of their own instead of the parser's recursion.
Result<Expression> Parser::parse_bitwise_call_chain(Identifier first) {
  struct Frame {
    std::string name;
    std::vector<Expression> args;
    bool quoted;
  };
  std::vector<Frame> frames;
  frames.push_back({std::move(first.name), {}, first.quoted});
  std::optional<Expression> pending;
  auto close = [&frames, &pending, this]() -> Result<bool> {
    if (frames.empty()) return fail<Msg::unbalanced_call_chain>();
    Function f;
    f.name = std::move(frames.back().name);
    f.args = std::move(frames.back().args);
    f.quoted = frames.back().quoted;
    frames.pop_back();
    pending = Expression::make<Kind::Function>(std::move(f));
    return frames.empty();
  };
  while (true) {
    if (pending) {
      if (frames.empty()) return fail<Msg::unbalanced_call_chain>();
      frames.back().args.push_back(std::move(*pending));
      pending.reset();
      if (match(TokenType::Comma)) continue;
      QL_TRY_VOID(expect(TokenType::RParen));
      QL_TRY(done, close());
      if (done) break;
      continue;
    }
    if (!at_end() && is_name_token(peek().token_type) && check_next(TokenType::LParen)) {
      const std::string canonical(function_registry::canonical_typed_function(upper(peek().text)));
      if (parser::is_clickhouse_bitwise_function(canonical)) {
        // The chain builds as deep a tree as recursion would: it counts against the same limit.
        if (depth_ + frames.size() >= kMaxExpressionDepth) return fail<Msg::nesting_too_deep>(kMaxExpressionDepth);
        QL_TRY(name, parse_name_token());
        skip();
        frames.push_back({std::move(name.name), {}, name.quoted});
        continue;
      }
    }
    if (match(TokenType::RParen)) {
      QL_TRY(done, close());
      if (done) break;
      continue;
    }
    QL_TRY(argument, parse_expression());
    pending = std::move(argument);
  }
  return parse_call_suffixes(std::move(*pending));
}

// ------------------------------------------------------------------ CASE, LAMBDA, IF, NEXT VALUE FOR

// CASE [operand] WHEN ... THEN ... [ELSE ...] END, with the call suffixes after it.
Result<Expression> Parser::parse_case_operand() {
  QL_TRY(c, parse_case());
  return parse_call_suffixes(std::move(c));
}

Result<Expression> Parser::parse_case() {
  QL_TRY_VOID(expect(TokenType::Case));
  Case c;
  c.comments = previous_trailing_comments();
  if (!check(TokenType::When)) QL_TRY_ASSIGN(c.operand, parse_expression());
  while (match(TokenType::When)) {
    QL_TRY(condition, parse_expression());
    QL_TRY_VOID(expect(TokenType::Then));
    QL_TRY(result, parse_expression());
    if (features_.case_result_aliases && match(TokenType::As)) {
      QL_TRY(name, parse_identifier());
      result = alias_expr(std::move(result), ident(std::move(name)));
    }
    c.whens.emplace_back(std::move(condition), std::move(result));
  }
  if (match(TokenType::Else)) QL_TRY_ASSIGN(c.else_, parse_expression());
  QL_TRY_VOID(expect(TokenType::End));
  return Expression::make<Kind::Case>(std::move(c));
}

// LAMBDA x, y : body. Nothing where LAMBDA is no keyword of the dialect.
Result<std::optional<Expression>> Parser::parse_lambda_keyword() {
  if (!features_.lambda_keyword || !check(TokenType::Lambda)) return std::nullopt;
  skip();
  std::vector<Identifier> parameters;
  while (!at_end() && is_name_token(peek().token_type)) {
    const bool quoted = check(TokenType::QuotedIdentifier);
    parameters.push_back(ident(take_text(), quoted));
    if (!match(TokenType::Comma)) break;
  }
  if (parameters.empty()) return fail<Msg::lambda_without_parameters>();
  if (!match(TokenType::Colon)) return fail<Msg::expected_lambda_colon>();
  LambdaExpr l;
  l.parameters = std::move(parameters);
  QL_TRY_ASSIGN(l.body, parse_expression());
  l.colon = true;
  return std::optional<Expression>(Expression::make<Kind::Lambda>(std::move(l)));
}

// The OR level, or nothing when it fails (the tokens it read stay read); an error that survives
// a trial is still reported.
Result<std::optional<Expression>> Parser::try_parse_or() {
  auto r = parse_or();
  if (r) return std::optional<Expression>(std::move(r).value());
  if (parser::survives_trial(r.error())) return unexpected(std::move(r).error());
  return std::nullopt;
}

// After IF, where an operand stands: the block form IF cond THEN a [ELSE b] [END], and where the
// dialect has them IF (cond) statement and IF OBJECT_ID(...) IS NOT NULL DROP TABLE ... .
// Nothing when no condition can be read; the caller reads IF another way.
Result<std::optional<Expression>> Parser::parse_if_statement() {
  if (features_.if_statement_forms && check(TokenType::LParen)) return found(parse_if_condition_statement());
  if (features_.if_statement_forms && check_word("object_id") && check_next(TokenType::LParen)) {
    QL_TRY(drop, parse_if_drop_guard());
    if (drop) return drop;
  }
  QL_TRY(condition, try_parse_or());
  if (!condition) return std::nullopt;
  // Without THEN there is no block form: the caller reads IF another way (a name IF, in the
  // dialects that take one), as returning the condition alone would drop the IF.
  if (!match(TokenType::Then)) return std::nullopt;
  IfFunc f;
  f.condition = std::move(*condition);
  QL_TRY(then_value, try_parse_or());
  if (!then_value) return fail<Msg::expected_expression_after_then>();
  f.true_value = std::move(*then_value);
  if (match(TokenType::Else)) {
    QL_TRY(else_value, try_parse_or());
    if (!else_value) return fail<Msg::expected_expression_after_else>();
    f.false_value = std::move(*else_value);
  }
  match(TokenType::End);
  return std::optional<Expression>(Expression::make<Kind::IfFunc>(std::move(f)));
}

// The source text from the start of token `from` up to the start (or, with `through_end`, the
// end) of token `to`, trimmed; the tokens' own texts where the parser holds no source.
std::string Parser::source_between(std::size_t from, std::size_t to, bool through_end) const {
  if (from > to || !has(to) || (from == to && !through_end)) return std::string();
  if (sql_.empty()) {
    std::string out;
    for (std::size_t i = from; i < to + (through_end ? 1 : 0); ++i) out += (out.empty() ? "" : " ") + tokens_[i].text;
    return out;
  }
  // Token spans count characters; the source is UTF-8.
  auto byte_of = [this](std::uint64_t chars) {
    std::size_t b = 0;
    for (std::uint64_t n = 0; b < sql_.size(); ++b) {
      if ((static_cast<unsigned char>(sql_[b]) & 0xC0) == 0x80) continue;
      if (n++ == chars) break;
    }
    return b;
  };
  const std::size_t a = byte_of(tokens_[from].span.start);
  const std::size_t b = byte_of(through_end ? tokens_[to].span.end : tokens_[to].span.start);
  if (b <= a) return std::string();
  return trim_unicode(std::string_view(sql_).substr(a, b - a));
}

// IF (condition) statement, kept as the text of a command up to the next semicolon.
Result<Expression> Parser::parse_if_condition_statement() {
  skip();
  const std::size_t cond_from = position_;
  std::size_t depth = 1;
  while (!at_end()) {
    if (check(TokenType::LParen)) ++depth;
    if (check(TokenType::RParen) && --depth == 0) break;
    skip();
  }
  if (at_end()) return fail<Msg::if_statement_without_text>();
  const std::string condition = source_between(cond_from, position_, false);
  skip();
  const std::size_t stmt_from = position_;
  while (!at_end() && !check(TokenType::Semicolon)) skip();
  if (position_ == stmt_from) return fail<Msg::if_statement_without_text>();
  const std::string statement = source_between(stmt_from, position_ - 1, true);
  Command c;
  // The condition keeps its parentheses: without them the text reads as another statement.
  c.this_ = "IF (" + condition + ") " + statement;
  return Expression::make<Kind::Command>(std::move(c));
}

// IF OBJECT_ID(args) IS NOT NULL [BEGIN] DROP TABLE t, ... [; END]. Nothing, with the position
// back on OBJECT_ID, when the statement is another.
Result<std::optional<Expression>> Parser::parse_if_drop_guard() {
  const std::size_t start = position_;
  skip(2);
  const std::size_t args_from = position_;
  std::vector<Expression> args;
  if (!check(TokenType::RParen)) QL_TRY_ASSIGN(args, parse_expression_list());
  if (at_end()) return fail<Msg::if_statement_without_text>();
  std::string text;
  if (!sql_.empty()) {
    text = source_between(args_from, position_, false);
  } else {
    for (const Expression& a : args) text += (text.empty() ? "" : ", ") + display_text(a);
  }
  match(TokenType::RParen);
  if (!(check_word("is") && check_word_at(1, "not") && check_word_at(2, "null"))) {
    set_position(start);
    return std::nullopt;
  }
  skip(3);
  const bool block = match(TokenType::Begin);
  if (!match_seq({TokenType::Drop, TokenType::Table})) {
    set_position(start);
    return std::nullopt;
  }
  DropTable d;
  do {
    QL_TRY(name, parse_table_name());
    d.names.push_back(std::move(name));
  } while (match(TokenType::Comma));
  if (block) {
    match(TokenType::Semicolon);
    match(TokenType::End);
  }
  d.if_exists = true;
  d.object_id_args = std::move(text);
  return std::optional<Expression>(Expression::make<Kind::DropTable>(std::move(d)));
}

// After NEXT: VALUE FOR name [OVER (ORDER BY ...)]. Nothing, with NEXT given back, otherwise.
Result<std::optional<Expression>> Parser::parse_next_value_for() {
  if (!check_word("value") || !check_word_at(1, "for")) {
    if (position_ > 0) set_position(position_ - 1);
    return std::nullopt;
  }
  skip(2);
  std::vector<Identifier> parts;
  const TokenType t = at_end() ? TokenType::Eof : peek().token_type;
  if (t == TokenType::Identifier || t == TokenType::QuotedIdentifier || t == TokenType::String || t == TokenType::Var) {
    parts.push_back(ident(take_text(), t == TokenType::QuotedIdentifier || t == TokenType::String));
  } else {
    return fail<Msg::expected_sequence_name>();
  }
  while (match(TokenType::Dot)) {
    if (at_end() || !(is_name_token(peek().token_type) || is_non_reserved_keyword())) break;
    const bool quoted = check(TokenType::QuotedIdentifier);
    parts.push_back(ident(take_text(), quoted));
  }
  NextValueFor n;
  if (parts.size() == 1) {
    n.this_ = column_expr(std::move(parts[0]));
  } else if (parts.size() == 2) {
    Column c;
    c.set_table(std::move(parts[0]));
    c.name = std::move(parts[1]);
    n.this_ = Expression::make<Kind::Column>(std::move(c));
  } else {
    n.this_ = Expression::make<Kind::Identifier>(std::move(parts[0]));
    for (std::size_t i = 1; i < parts.size(); ++i) {
      n.this_ = dot(std::move(n.this_), std::move(parts[i]));
    }
  }
  if (match_seq({TokenType::Over, TokenType::LParen})) {
    QL_TRY(order, parse_order_by_clause());
    if (order) n.order = Expression::make<Kind::OrderBy>(std::move(*order));
    QL_TRY_VOID(expect(TokenType::RParen));
  }
  return std::optional<Expression>(Expression::make<Kind::NextValueFor>(std::move(n)));
}

// ------------------------------------------------------------------ lambdas and parenthesised operands

Result<Expression> Parser::lambda_body(std::vector<Identifier> parameters) {
  QL_TRY(body, parse_expression());
  LambdaExpr l;
  l.parameters = std::move(parameters);
  l.body = std::move(body);
  return Expression::make<Kind::Lambda>(std::move(l));
}

// After "(": () [-> body], a lambda parameter list, a nested query or statement, a tuple, or
// (expr) with its suffixes.
Result<Expression> Parser::parse_paren_operand(std::vector<std::string> paren_comments) {
  // Inside parentheses a colon is a JSON path again, also within a subscript.
  const bool outer_slice = std::exchange(colon_is_slice_, false);
  struct Restore {
    bool& flag;
    bool value;
    ~Restore() { flag = value; }
  } restore{colon_is_slice_, outer_slice};
  if (match(TokenType::RParen)) {
    if (match(TokenType::Arrow) || match(TokenType::FArrow)) return lambda_body({});
    return parse_postfix(Expression::make<Kind::Tuple>(Tuple{}));
  }
  if (check(TokenType::Values)) return unbuilt<Msg::values>();
  if (features_.arrow_is_lambda && check_lambda_parameter_list()) return parse_lambda_parameter_list();
  QL_TRY(typed, try_parse_typed_lambda());
  if (typed) return std::move(*typed);
  if (check_in(parser::kQueryStarts) || check_parenthesised_statement()) return parse_parenthesised_query();
  const bool nested = check(TokenType::LParen);
  QL_TRY(first, parse_expression());
  QL_TRY_ASSIGN(first, parse_as_alias(std::move(first), nested ? AliasName::AliasWord : AliasName::IdentifierOrPlaceholder));
  if (check(TokenType::Comma)) return parse_tuple_rest(std::move(first), nested);
  if (!nested && features_.arrow_is_lambda && check(TokenType::Arrow)) {
    QL_TRY(l, parse_single_parameter_lambda(std::move(first)));
    QL_TRY_VOID(expect(TokenType::RParen));
    Paren p;
    p.this_ = std::move(l);
    return Expression::make<Kind::Paren>(std::move(p));
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  std::vector<std::string> comments = std::move(paren_comments);
  const auto& close = previous_trailing_comments();
  comments.insert(comments.end(), close.begin(), close.end());
  // ((SELECT ...)) UNION ...: the set operation takes the inner query as its left operand.
  if (nested && first.is(Kind::Subquery) && check_in(parser::kSetOperations)) {
    Expression inner = std::move(first.get<Kind::Subquery>().this_);
    QL_TRY(set, parse_set_operations(std::move(inner)));
    return parse_set_operation_modifiers(std::move(set), true);
  }
  // Only a name can be a lambda's parameter: after any other operand, -> is the JSON arrow.
  if (!nested && check(TokenType::Arrow) && (first.is(Kind::Identifier) || first.is(Kind::Column)))
    return parse_single_parameter_lambda(std::move(first));
  Paren p;
  p.this_ = std::move(first);
  p.trailing_comments = std::move(comments);
  return parse_call_suffixes(Expression::make<Kind::Paren>(std::move(p)));
}

// The optional AS name after an expression, the name read as `how` says.
Result<Expression> Parser::parse_as_alias(Expression e, AliasName how) {
  if (!match(TokenType::As)) return e;
  Identifier name;
  switch (how) {
    case AliasName::Identifier: {
      QL_TRY(text, parse_identifier());
      name = ident(std::move(text));
      break;
    }
    case AliasName::IdentifierOrPlaceholder: QL_TRY_ASSIGN(name, parse_identifier_or_placeholder()); break;
    case AliasName::AliasWord: QL_TRY_ASSIGN(name, parse_alias_name()); break;
  }
  return alias_expr(std::move(e), std::move(name));
}

// EXPLAIN and its forms as a statement inside parentheses.
bool Parser::check_parenthesised_statement() const {
  if (!check(TokenType::Var) || !eq_word(peek().text, "explain")) return false;
  const Token* n = peek_at(1);
  if (!n) return false;
  if (parser::kExplainTargets.contains(n->token_type)) return true;
  const std::string word = upper(n->text);
  return word == "AST" || word == "PLAN" || word == "QUERY" || word == "SYNTAX" || word == "CURRENT" ||
         word == "PIPELINE" || word == "ESTIMATE" || (n->token_type == TokenType::Var && check_at(2, TokenType::Eq));
}

// name, name, ...) -> where -> makes a lambda of a parenthesised name list.
bool Parser::check_lambda_parameter_list() const {
  std::size_t i = 0;
  while (const Token* t = peek_at(i)) {
    if (!is_name_token(t->token_type) && !parser::is_non_reserved_token_type(t->token_type)) return false;
    const Token* separator = peek_at(i + 1);
    if (!separator) return false;
    if (separator->token_type != TokenType::Comma)
      return separator->token_type == TokenType::RParen && check_at(i + 2, TokenType::Arrow);
    i += 2;
  }
  return false;
}

// (x INT, y STRING) -> body, after "(": a parameter list in which some parameter has a type. Any
// other form gives nothing and leaves the position where it was.
Result<std::optional<Expression>> Parser::try_parse_typed_lambda() {
  if (!check_in(parser::kNameTokens)) return std::nullopt;
  Backtrack mark(*this);
  std::vector<Identifier> parameters;
  std::vector<std::optional<DataType>> types;
  bool typed = false;
  do {
    if (!check_in(parser::kNameTokens) && !is_non_reserved_keyword()) return std::nullopt;
    const Token name = advance();
    parameters.push_back(ident(name.text, name.token_type == TokenType::QuotedIdentifier));
    std::optional<DataType> type;
    if (!check(TokenType::Comma) && !check(TokenType::RParen)) {
      if (at_end() || !is_data_type_word()) return std::nullopt;
      Result<DataType> read = parse_data_type();
      if (!read) {
        if (parser::survives_trial(read.error())) return unexpected(std::move(read).error());
        return std::nullopt;
      }
      type = std::move(*read);
      typed = true;
    }
    types.push_back(std::move(type));
  } while (match(TokenType::Comma));
  if (!typed || !check(TokenType::RParen) || !check_at(1, TokenType::Arrow)) return std::nullopt;
  skip(2);
  mark.commit();
  QL_TRY(lambda, lambda_body(std::move(parameters)));
  lambda.get<Kind::Lambda>().parameter_types = std::move(types);
  return std::optional<Expression>(std::move(lambda));
}

Result<Expression> Parser::parse_lambda_parameter_list() {
  std::vector<Identifier> parameters;
  do {
    parameters.push_back(ident(take_text()));
  } while (match(TokenType::Comma));
  QL_TRY_VOID(expect(TokenType::RParen));
  QL_TRY_VOID(expect(TokenType::Arrow));
  return lambda_body(std::move(parameters));
}

// (query) as an operand, with the set operations that may follow it.
Result<Expression> Parser::parse_parenthesised_query() {
  QL_TRY(stmt, parse_statement_guarded());
  Subquery sq;
  sq.this_ = std::move(stmt);
  // LIMIT and OFFSET inside the parentheses, after what the statement itself read.
  if (match(TokenType::Limit)) {
    Limit l;
    QL_TRY_ASSIGN(l.this_, parse_expression());
    sq.limit = std::move(l);
  }
  if (match(TokenType::Offset)) {
    Offset o;
    QL_TRY_ASSIGN(o.this_, parse_expression());
    sq.offset = std::move(o);
  }
  sq.modifiers_inside = sq.limit || sq.offset;
  QL_TRY_VOID(expect(TokenType::RParen));
  sq.trailing_comments = previous_trailing_comments();
  QL_TRY(set, parse_set_operations(Expression::make<Kind::Subquery>(std::move(sq))));
  if (!set.is(Kind::Union) && !set.is(Kind::Intersect) && !set.is(Kind::Except)) return parse_postfix(std::move(set));
  return parse_set_operation_modifiers(std::move(set), false);
}

// ORDER BY, LIMIT and OFFSET after a set operation of parenthesised queries: a subquery around
// it carries them.
Result<Expression> Parser::parse_set_operation_modifiers(Expression set, bool always_wrap) {
  Subquery sq;
  if (match(TokenType::Order)) {
    QL_TRY_VOID(expect(TokenType::By));
    QL_TRY_ASSIGN(sq.order_by, parse_query_ordering(false));
  }
  if (match(TokenType::Limit)) {
    Limit l;
    QL_TRY_ASSIGN(l.this_, parse_expression());
    sq.limit = std::move(l);
  }
  if (match(TokenType::Offset)) {
    Offset o;
    QL_TRY_ASSIGN(o.this_, parse_expression());
    sq.offset = std::move(o);
  }
  const bool modifiers = sq.order_by || sq.limit || sq.offset;
  if (!modifiers && !always_wrap) return parse_postfix(std::move(set));
  sq.this_ = std::move(set);
  Expression wrapped = Expression::make<Kind::Subquery>(std::move(sq));
  if (always_wrap) return wrapped;
  return parse_postfix(std::move(wrapped));
}

// (a, b [AS x], ...) after its first item; a parameter list when -> follows.
Result<Expression> Parser::parse_tuple_rest(Expression first, bool nested) {
  Tuple tuple;
  tuple.expressions.push_back(std::move(first));
  bool closed = false;
  while (match(TokenType::Comma)) {
    // Elsewhere (a, ) is refused: read as (a), it would lose its comma.
    if (features_.tuple_trailing_comma && match(TokenType::RParen)) {
      closed = true;
      break;
    }
    QL_TRY(item, parse_expression());
    QL_TRY_ASSIGN(item, parse_as_alias(std::move(item), nested ? AliasName::Identifier : AliasName::IdentifierOrPlaceholder));
    tuple.expressions.push_back(std::move(item));
  }
  if (!closed) QL_TRY_VOID(expect(TokenType::RParen));
  tuple.trailing_comma = closed && tuple.expressions.size() == 1;
  if (!nested && match(TokenType::Arrow)) {
    std::vector<Identifier> parameters;
    for (auto& item : tuple.expressions)
      if (auto p = lambda_parameter(item)) parameters.push_back(std::move(*p));
    return lambda_body(std::move(parameters));
  }
  // An AS after the tuple belongs to whatever holds it: x * (a, b) AS c aliases the product.
  return parse_postfix(Expression::make<Kind::Tuple>(std::move(tuple)));
}

// x -> body, with x the one parameter.
Result<Expression> Parser::parse_single_parameter_lambda(Expression parameter) {
  std::optional<Identifier> name = lambda_parameter(parameter);
  if (!name) return fail<Msg::expected_lambda_parameter>();
  skip();
  std::vector<Identifier> parameters;
  parameters.push_back(std::move(*name));
  return lambda_body(std::move(parameters));
}


}  // namespace vernatic
