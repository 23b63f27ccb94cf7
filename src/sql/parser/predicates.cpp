// The predicates of the comparison level: pattern matches, IS, IN, BETWEEN, the operator-symbol
// predicates, OPERATOR(...), MEMBER OF and OVERLAPS; and the one-predicate rule of a FOR loop head.
#include "sql/parser/internal.hpp"
#include "sql/parser/statement_token_sets.hpp"

namespace vernatic {

using namespace parser_detail;

namespace {

template <Kind K>
Expression binop(Expression l, Expression r) {
  return binary<K>(std::move(l), std::move(r));
}

// The symbolic operators whose node is a plain BinaryOp of the two sides.
struct SymbolPredicate {
  TokenType token;
  Expression (*build)(Expression, Expression);
};

constexpr SymbolPredicate kSymbolPredicates[] = {
    {TokenType::AtAt, &binop<Kind::TsMatch>},
    {TokenType::LtAt, &binop<Kind::ArrayContainedBy>},
    {TokenType::AtGt, &binop<Kind::ArrayContainsAll>},
    {TokenType::DAmp, &binop<Kind::ArrayOverlaps>},
    {TokenType::Adjacent, &binop<Kind::Adjacent>},
    {TokenType::QMarkAmp, &binop<Kind::JSONBContainsAllTopKeys>},
    {TokenType::QMarkPipe, &binop<Kind::JSONBContainsAnyTopKeys>},
    {TokenType::AmpLt, &binop<Kind::ExtendsLeft>},
    {TokenType::AmpGt, &binop<Kind::ExtendsRight>},
    {TokenType::HashDash, &binop<Kind::JSONBDeleteAtPath>},
};

// The same tokens as a set: the test runs after nearly every operand.
constexpr parser::TokenSet kSymbolPredicateTokens = {
    TokenType::AtAt,     TokenType::LtAt,      TokenType::AtGt,  TokenType::DAmp,  TokenType::Adjacent,
    TokenType::QMarkAmp, TokenType::QMarkPipe, TokenType::AmpLt, TokenType::AmpGt, TokenType::HashDash};

constexpr bool symbol_tokens_match_table() {
  for (const auto& s : kSymbolPredicates)
    if (!kSymbolPredicateTokens.contains(s.token)) return false;
  return kSymbolPredicateTokens.size() == std::size(kSymbolPredicates);
}
static_assert(symbol_tokens_match_table());

const SymbolPredicate* symbol_predicate(TokenType t) {
  for (const auto& s : kSymbolPredicates)
    if (s.token == t) return &s;
  return nullptr;
}

template <Kind K>
Expression binary_function(Expression l, Expression r, std::string name) {
  BinaryFunc f;
  f.this_ = std::move(l);
  f.expression = std::move(r);
  f.original_name = std::move(name);
  return Expression::make<K>(std::move(f));
}

Expression like_node(bool ilike, Expression left, Expression pattern, std::optional<Expression> escape,
                     std::optional<std::string> quantifier) {
  LikeOp op;
  op.left = std::move(left);
  op.right = std::move(pattern);
  op.escape = std::move(escape);
  op.quantifier = std::move(quantifier);
  return ilike ? Expression::make<Kind::ILike>(std::move(op)) : Expression::make<Kind::Like>(std::move(op));
}

Expression soundex(Expression e) {
  Function f;
  f.name = "SOUNDEX";
  f.args.push_back(std::move(e));
  return Expression::make<Kind::Function>(std::move(f));
}

Expression is_null_node(Expression e, bool negated, bool postfix) {
  IsNull n;
  n.this_ = std::move(e);
  n.not_ = negated;
  n.postfix_form = postfix;
  return Expression::make<Kind::IsNull>(std::move(n));
}

}  // namespace

// ------------------------------------------------------------------ dispatch

// The predicate that starts at the current token, built on `left`; nothing (and `left` untouched)
// when no predicate starts here or its handler declines.
Result<std::optional<Expression>> Parser::try_parse_predicate(Expression& left, bool global) {
  const TokenType t = peek().token_type;
  switch (t) {
    case TokenType::Glob: case TokenType::Match: return found(parse_binary_predicate(std::move(left)));
    case TokenType::Like: case TokenType::ILike: return found(parse_like_predicate(std::move(left), false));
    case TokenType::RLike: case TokenType::Tilde: case TokenType::IRLike: case TokenType::NotRLike:
    case TokenType::NotIRLike:
      return found(parse_regex_predicate(std::move(left)));
    case TokenType::NotLike: case TokenType::NotILike: return found(parse_like_predicate(std::move(left), true));
    case TokenType::In: return found(parse_in_predicate(std::move(left), false, global));
    case TokenType::Is: return parse_is_predicate(left);
    case TokenType::IsNull: case TokenType::NotNull:
      return std::optional<Expression>(is_null_node(std::move(left), advance().token_type == TokenType::NotNull, true));
    case TokenType::Overlaps: return parse_overlaps_predicate(left);
    case TokenType::Not: return parse_negated_predicate(left, global);
    case TokenType::Between: return found(parse_between_predicate(std::move(left), false));
    case TokenType::Operator: return found(parse_operator_predicate(std::move(left)));
    case TokenType::Parameter:
      // Where ? is the ternary operator it ends the comparison instead.
      if (features_.ternary_operator) return std::nullopt;
      return found(parse_symbol_predicate(std::move(left)));
    case TokenType::CaretAt: case TokenType::LrArrow: return found(parse_symbol_predicate(std::move(left)));
    default: break;
  }
  if (kSymbolPredicateTokens.contains(t)) return found(parse_symbol_predicate(std::move(left)));
  // The rest all start with a name.
  if (!is_name_token(t)) return std::nullopt;
  if (at_backticked_ilike()) return found(parse_like_predicate(std::move(left), false));
  if (check_identifier_word("sounds") && check_next(TokenType::Like))
    return found(parse_sounds_like_predicate(std::move(left), false));
  if (check_identifier_word("similar") && check_next(TokenType::To))
    return found(parse_similar_to_predicate(std::move(left), false));
  if (features_.regexp_like_operator && check_identifier_word("regexp_like"))
    return found(parse_regex_predicate(std::move(left)));
  if (check_identifier_word("member")) return found(parse_member_of_predicate(std::move(left)));
  return std::nullopt;
}

// NOT before a predicate word. A NOT that starts none is left in place for the enclosing rule to
// report, so that it is never dropped silently.
Result<std::optional<Expression>> Parser::parse_negated_predicate(Expression& left, bool global) {
  const Token* n = peek_at(1);
  if (!n) return std::nullopt;
  if (check_identifier_word_at(1, "sounds") && check_at(2, TokenType::Like)) {
    skip();
    return found(parse_sounds_like_predicate(std::move(left), true));
  }
  if (check_identifier_word_at(1, "similar") && check_at(2, TokenType::To)) {
    skip();
    return found(parse_similar_to_predicate(std::move(left), true));
  }
  switch (n->token_type) {
    case TokenType::Between: skip(); return found(parse_between_predicate(std::move(left), true));
    case TokenType::In: skip(); return found(parse_in_predicate(std::move(left), true, global));
    case TokenType::Like: case TokenType::ILike: skip(); return found(parse_like_predicate(std::move(left), true));
    case TokenType::RLike: {
      skip();
      QL_TRY(match, parse_regex_predicate(std::move(left)));
      return std::optional<Expression>(unary<Kind::Not>(std::move(match)));
    }
    case TokenType::Null: {
      skip(2);
      return std::optional<Expression>(
          unary<Kind::Not>(binary<Kind::Is>(std::move(left), Expression::make<Kind::Null>())));
    }
    default: return std::nullopt;
  }
}

// ------------------------------------------------------------------ pattern predicates

// `ILIKE` as Drill's writer spells the operator, before an operand; one before anything else
// (an alias at the end of a select item) stays a name. A keyword the writer left bare as a name
// (`ILIKE` WITHIN) is an operand too: two names in a row are no select item.
bool Parser::at_backticked_ilike() const {
  if (!features_.backticked_ilike || !check(TokenType::QuotedIdentifier) || peek().text != "ILIKE") return false;
  for (TokenType t : {TokenType::String, TokenType::Number, TokenType::LParen, TokenType::Var, TokenType::Identifier,
                      TokenType::QuotedIdentifier, TokenType::Parameter, TokenType::Dash, TokenType::Plus,
                      TokenType::Tilde, TokenType::Colon, TokenType::Star, TokenType::AtAt})
    if (check_at(1, t)) return true;
  // A prefixed string (x'..', E'..') is an operand as a plain one is.
  if (const Token* next = peek_at(1); next && parser::kVerbatimTokens.contains(next->token_type)) return true;
  return parser::can_be_alias(peek_at(1), features_.join_keywords_as_aliases);
}

// LIKE / ILIKE [ALL | ANY | SOME] pattern [ESCAPE e]; the negated forms (NOT LIKE, !~~) take no
// quantifier and come back wrapped in Not.
Result<Expression> Parser::parse_like_predicate(Expression left, bool negated) {
  const bool backticked = at_backticked_ilike();
  const TokenType op = advance().token_type;
  const bool ilike = op == TokenType::ILike || op == TokenType::NotILike || backticked;
  std::optional<std::string> quantifier;
  if (!negated && (check(TokenType::All) || check(TokenType::Any) || check(TokenType::Some)))
    quantifier = upper(take_text());
  QL_TRY(pattern, parse_predicate_operand());
  std::optional<Expression> escape;
  if (match(TokenType::Escape)) QL_TRY_ASSIGN(escape, parse_primary());
  Expression like = like_node(ilike, std::move(left), std::move(pattern), std::move(escape), std::move(quantifier));
  return negated ? unary<Kind::Not>(std::move(like)) : std::move(like);
}

// RLIKE, ~, ~*, !~, !~* and the word REGEXP_LIKE.
Result<Expression> Parser::parse_regex_predicate(Expression left) {
  const TokenType op = advance().token_type;
  QL_TRY(pattern, parse_predicate_operand());
  Expression match;
  if (op == TokenType::IRLike || op == TokenType::NotIRLike) {
    RegexpILike r;
    r.this_ = std::move(left);
    r.expression = std::move(pattern);
    match = Expression::make<Kind::RegexpILike>(std::move(r));
  } else {
    RegexpFunc r;
    r.this_ = std::move(left);
    r.pattern = std::move(pattern);
    match = Expression::make<Kind::RegexpLike>(std::move(r));
  }
  if (op == TokenType::NotRLike || op == TokenType::NotIRLike) return unary<Kind::Not>(std::move(match));
  return match;
}

// GLOB and MATCH.
Result<Expression> Parser::parse_binary_predicate(Expression left) {
  const bool glob = advance().token_type == TokenType::Glob;
  QL_TRY(right, parse_predicate_operand());
  return glob ? binary<Kind::Glob>(std::move(left), std::move(right))
              : binary<Kind::Match>(std::move(left), std::move(right));
}

// [NOT] SIMILAR TO pattern [ESCAPE e], the NOT already consumed; negation is a flag of the node.
Result<Expression> Parser::parse_similar_to_predicate(Expression left, bool negated) {
  skip(2);
  SimilarToExpr s;
  s.this_ = std::move(left);
  QL_TRY_ASSIGN(s.pattern, parse_bitwise_or());
  if (match(TokenType::Escape)) QL_TRY_ASSIGN(s.escape, parse_primary());
  s.not_ = negated;
  return Expression::make<Kind::SimilarTo>(std::move(s));
}

// a [NOT] SOUNDS LIKE b compares the SOUNDEX codes of both sides.
Result<Expression> Parser::parse_sounds_like_predicate(Expression left, bool negated) {
  skip(2);
  QL_TRY(right, parse_bitwise_or());
  Expression eq = binary<Kind::Eq>(soundex(std::move(left)), soundex(std::move(right)));
  return negated ? unary<Kind::Not>(std::move(eq)) : std::move(eq);
}

// ------------------------------------------------------------------ IS, IN, BETWEEN

// IS [NOT] ...; declines before a token that ends the clause, so that the IS is left in place.
Result<std::optional<Expression>> Parser::parse_is_predicate(Expression& left) {
  if (!peek_at(1) || check_in_at(1, parser::kIsPredicateEnd)) return std::nullopt;
  skip();
  const bool negated = match(TokenType::Not);
  if (check_identifier_word("unknown")) {
    skip();
    return std::optional<Expression>(is_null_node(std::move(left), negated, false));
  }
  if (match(TokenType::Distinct)) {
    QL_TRY_VOID(expect(TokenType::From));
    QL_TRY(right, parse_is_distinct_operand());
    return std::optional<Expression>(negated ? binary<Kind::NullSafeEq>(std::move(left), std::move(right))
                                             : binary<Kind::NullSafeNeq>(std::move(left), std::move(right)));
  }
  if (check(TokenType::True) || check(TokenType::False)) {
    IsTrueFalse tf;
    tf.this_ = std::move(left);
    tf.not_ = negated;
    return std::optional<Expression>(advance().token_type == TokenType::True
                                         ? Expression::make<Kind::IsTrue>(std::move(tf))
                                         : Expression::make<Kind::IsFalse>(std::move(tf)));
  }
  if (match(TokenType::Null)) {
    Expression is_null = is_null_node(std::move(left), negated, false);
    // x IS NULL::Type casts the test.
    if (features_.is_null_cast_suffix && check(TokenType::DColon)) {
      QL_TRY(cast, parse_double_colon_casts(std::move(is_null)));
      return std::optional<Expression>(std::move(cast));
    }
    return std::optional<Expression>(std::move(is_null));
  }
  if (match_any_word({"JSON"})) return std::optional<Expression>(parse_is_json_rest(std::move(left), negated));
  // A value there is read as IS DISTINCT FROM's operand is: a IS b - 1 compares a with b - 1.
  if (features_.is_compares_values) {
    QL_TRY(value, parse_is_distinct_operand());
    return std::optional<Expression>(negated ? binary<Kind::NullSafeNeq>(std::move(left), std::move(value))
                                             : binary<Kind::NullSafeEq>(std::move(left), std::move(value)));
  }
  QL_TRY(right, parse_primary());
  Expression is = binary<Kind::Is>(std::move(left), std::move(right));
  return std::optional<Expression>(negated ? unary<Kind::Not>(std::move(is)) : std::move(is));
}

// The type and unique-keys words after IS [NOT] JSON.
Expression Parser::parse_is_json_rest(Expression left, bool negated) {
  IsJson j;
  j.this_ = std::move(left);
  j.negated = negated;
  for (std::string_view type : {"VALUE", "SCALAR", "OBJECT", "ARRAY"}) {
    if (match_any_word({type})) {
      j.json_type = std::string(type);
      break;
    }
  }
  if (match_word_sequence({"WITH", "UNIQUE", "KEYS"})) j.unique_keys = JsonUniqueKeys::With;
  else if (match_word_sequence({"WITHOUT", "UNIQUE", "KEYS"})) j.unique_keys = JsonUniqueKeys::Without;
  else if (match_word_sequence({"UNIQUE", "KEYS"})) j.unique_keys = JsonUniqueKeys::Shorthand;
  return Expression::make<Kind::IsJson>(std::move(j));
}

// [NOT] IN UNNEST(e) | () | (query) | (list) | operand, the NOT already consumed; negation and
// GLOBAL are flags of the node.
Result<Expression> Parser::parse_in_predicate(Expression left, bool negated, bool global) {
  skip();
  In in;
  in.this_ = std::move(left);
  in.not_ = negated;
  in.global = global;
  if (check_identifier_word("unnest")) {
    skip();
    QL_TRY_VOID(expect(TokenType::LParen));
    QL_TRY_ASSIGN(in.unnest, nested([this] { return parse_expression(); }));
    QL_TRY_VOID(expect(TokenType::RParen));
  } else if (match(TokenType::LParen)) {
    if (match(TokenType::RParen)) return Expression::make<Kind::In>(std::move(in));
    if (check(TokenType::Select) || check(TokenType::With)) {
      QL_TRY_ASSIGN(in.query, nested([this] { return parse_statement(); }));
    } else {
      // A comma before the parenthesis ends the list where the dialect's argument lists take one.
      QL_TRY_ASSIGN(in.expressions, nested([this]() -> Result<std::vector<Expression>> {
        std::vector<Expression> out;
        do {
          if (features_.trailing_comma_in_lists && !out.empty() && check(TokenType::RParen)) break;
          QL_TRY(e, parse_expression());
          out.push_back(std::move(e));
        } while (match(TokenType::Comma));
        return out;
      }));
    }
    QL_TRY_VOID(expect(TokenType::RParen));
  } else {
    QL_TRY(field, negated ? parse_primary() : parse_bitwise_or());
    in.expressions.push_back(std::move(field));
    in.is_field = true;
  }
  return Expression::make<Kind::In>(std::move(in));
}

// [NOT] BETWEEN [SYMMETRIC | ASYMMETRIC] low AND high, the NOT already consumed.
Result<Expression> Parser::parse_between_predicate(Expression left, bool negated) {
  skip();
  Between b;
  b.this_ = std::move(left);
  b.not_ = negated;
  if (match_word("SYMMETRIC")) b.symmetric = true;
  else if (match_word("ASYMMETRIC")) b.symmetric = false;
  QL_TRY_ASSIGN(b.low, parse_predicate_operand());
  QL_TRY_VOID(expect(TokenType::And));
  QL_TRY_ASSIGN(b.high, parse_predicate_operand());
  while (features_.between_bound_takes_predicates && tight_predicate_follows()) {
    QL_TRY(predicate, try_parse_predicate(b.high, false));
    if (!predicate) break;
    b.high = std::move(*predicate);
  }
  return Expression::make<Kind::Between>(std::move(b));
}

// ------------------------------------------------------------------ operator predicates

// @>, <@, &&, @@, ?|, ?&, &<, &>, #-, -|-, ?, ^@ and <->.
Result<Expression> Parser::parse_symbol_predicate(Expression left) {
  const TokenType op = advance().token_type;
  QL_TRY(right, parse_bitwise_or());
  switch (op) {
    case TokenType::Parameter: return binary_function<Kind::JSONBContains>(std::move(left), std::move(right), "?");
    case TokenType::CaretAt: return binary_function<Kind::StartsWith>(std::move(left), std::move(right), "^@");
    case TokenType::LrArrow: {
      EuclideanDistance d;
      d.this_ = std::move(left);
      d.expression = std::move(right);
      return Expression::make<Kind::EuclideanDistance>(std::move(d));
    }
    default: return symbol_predicate(op)->build(std::move(left), std::move(right));
  }
}

// MEMBER OF (e): the word always demands OF once it stands after an operand.
Result<Expression> Parser::parse_member_of_predicate(Expression left) {
  skip();
  QL_TRY_VOID(expect(TokenType::Of));
  QL_TRY_VOID(expect(TokenType::LParen));
  QL_TRY(right, nested([this] { return parse_expression(); }));
  QL_TRY_VOID(expect(TokenType::RParen));
  return binary<Kind::MemberOf>(std::move(left), std::move(right));
}

// a OPERATOR(schema.op) b; the operator's name is the texts of its tokens run together, strings
// and quoted names with their quotes, so that the name is written back as it was read.
Result<Expression> Parser::parse_operator_predicate(Expression left) {
  skip();
  QL_TRY_VOID(expect(TokenType::LParen));
  std::string name;
  while (!at_end() && !check(TokenType::RParen)) {
    name += written_token(position_, false);
    skip();
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  Operator op;
  op.comments = tokens_.take_trailing_comments(position_ - 1);
  if (op.comments.empty() && !at_end()) op.comments = tokens_.take_leading_comments(position_);
  op.this_ = std::move(left);
  op.operator_ = Expression::make<Kind::Identifier>(ident(std::move(name)));
  QL_TRY_ASSIGN(op.expression, parse_bitwise_or());
  return Expression::make<Kind::Operator>(std::move(op));
}

// (a, b) OVERLAPS (c, d); declines before a token that ends the clause.
Result<std::optional<Expression>> Parser::parse_overlaps_predicate(Expression& left) {
  if (!peek_at(1) || check_in_at(1, parser::kOverlapsPredicateEnd)) return std::nullopt;
  skip();
  QL_TRY(right, parse_bitwise_or());
  OverlapsExpr o;
  o.this_ = std::move(left);
  o.expression = std::move(right);
  return std::optional<Expression>(Expression::make<Kind::Overlaps>(std::move(o)));
}

// ------------------------------------------------------------------ FOR loop heads

// One operand and at most one predicate on it: [NOT] LIKE / ILIKE / IN / BETWEEN, IS [NOT] ...,
// NOT NULL. Nothing when no operand starts here.
Result<std::optional<Expression>> Parser::parse_in_between_is() {
  QL_TRY(operand, try_parse_bitwise_or());
  if (!operand || at_end()) return operand;
  const bool negated = check(TokenType::Not) && peek_at(1) && check_in_at(1, parser::kLoopHeadPredicates);
  if (negated) skip();
  switch (peek().token_type) {
    case TokenType::Like: case TokenType::ILike: return found(parse_loop_like(std::move(*operand), negated));
    case TokenType::In: return found(parse_loop_in(std::move(*operand), negated));
    case TokenType::Is: return found(parse_loop_is(std::move(*operand)));
    case TokenType::Between: return found(parse_loop_between(std::move(*operand), negated));
    case TokenType::Null:
      if (!negated) return operand;
      skip();
      return std::optional<Expression>(
          unary<Kind::Not>(binary<Kind::Is>(std::move(*operand), Expression::make<Kind::Null>())));
    default: return operand;
  }
}

Result<Expression> Parser::parse_loop_like(Expression left, bool negated) {
  const bool ilike = advance().token_type == TokenType::ILike;
  QL_TRY(pattern, try_parse_bitwise_or());
  if (!pattern) return ilike ? fail<Msg::expected_after_ilike>() : fail<Msg::expected_after_like>();
  QL_TRY(escape, parse_like_escape());
  Expression like = like_node(ilike, std::move(left), std::move(*pattern), std::move(escape), std::nullopt);
  return negated ? unary<Kind::Not>(std::move(like)) : std::move(like);
}

// ESCAPE 'c' or ESCAPE NULL after a loop head's LIKE.
Result<std::optional<Expression>> Parser::parse_like_escape() {
  if (!match(TokenType::Escape)) return std::nullopt;
  if (check(TokenType::String)) return std::optional<Expression>(string_lit(take_text()));
  if (check(TokenType::Unknown) || check(TokenType::Null)) {
    skip();
    return std::optional<Expression>(Expression::make<Kind::Null>());
  }
  return std::nullopt;
}

Result<Expression> Parser::parse_loop_in(Expression left, bool negated) {
  skip();
  In in;
  in.this_ = std::move(left);
  if (check_identifier_word("unnest")) {
    skip();
    QL_TRY_VOID(expect(TokenType::LParen));
    QL_TRY_ASSIGN(in.unnest, nested([this] { return parse_expression(); }));
    QL_TRY_VOID(expect(TokenType::RParen));
  } else if (match(TokenType::LParen)) {
    if (check(TokenType::Select)) {
      QL_TRY_ASSIGN(in.query, nested([this]() -> Result<Expression> {
                      QL_TRY(select, parse_select());
                      return parse_set_operations(std::move(select));
                    }));
    } else {
      // A comma before the parenthesis ends the list where the dialect's argument lists take one.
      QL_TRY_ASSIGN(in.expressions, nested([this]() -> Result<std::vector<Expression>> {
        std::vector<Expression> out;
        do {
          if (features_.trailing_comma_in_lists && !out.empty() && check(TokenType::RParen)) break;
          QL_TRY(e, parse_expression());
          out.push_back(std::move(e));
        } while (match(TokenType::Comma));
        return out;
      }));
    }
    QL_TRY_VOID(expect(TokenType::RParen));
  } else {
    auto field = parse_primary();
    if (!field) return fail<Msg::expected_in_operand>();
    in.expressions.push_back(std::move(field).value());
    in.is_field = true;
  }
  Expression e = Expression::make<Kind::In>(std::move(in));
  return negated ? unary<Kind::Not>(std::move(e)) : std::move(e);
}

// IS [NOT] NULL | TRUE | FALSE | JSON ... | DISTINCT FROM x in a loop head.
Result<Expression> Parser::parse_loop_is(Expression left) {
  skip();
  const bool negated = match(TokenType::Not);
  if (at_end()) return fail<Msg::expected_after_is>();
  if (check(TokenType::Null) || check_word("TRUE") || check_word("FALSE")) {
    Expression right = check(TokenType::Null) ? Expression::make<Kind::Null>() : Expression();
    if (!check(TokenType::Null)) {
      BooleanLiteral b;
      b.value = check_word("TRUE");
      right = Expression::make<Kind::Boolean>(std::move(b));
    }
    skip();
    Expression is = binary<Kind::Is>(std::move(left), std::move(right));
    return negated ? unary<Kind::Not>(std::move(is)) : std::move(is);
  }
  if (match_word("JSON")) return parse_is_json_rest(std::move(left), negated);
  if (check_word("DISTINCT") && check_word_at(1, "FROM")) {
    skip(2);
    QL_TRY(right, try_parse_bitwise_or());
    if (!right) return fail<Msg::expected_after_is_distinct_from>();
    return negated ? binary<Kind::NullSafeEq>(std::move(left), std::move(*right))
                   : binary<Kind::NullSafeNeq>(std::move(left), std::move(*right));
  }
  return fail<Msg::expected_after_is>();
}

Result<Expression> Parser::parse_loop_between(Expression left, bool negated) {
  skip();
  Between b;
  b.this_ = std::move(left);
  b.not_ = negated;
  if (match_word("ASYMMETRIC")) b.symmetric = false;
  else if (match_word("SYMMETRIC")) b.symmetric = true;
  QL_TRY(low, try_parse_bitwise_or());
  if (!low) return unexpected(parser::error_between_low_missing(*this));
  b.low = std::move(*low);
  if (!match(TokenType::And)) return fail<Msg::expected_between_and>();
  QL_TRY(high, try_parse_bitwise_or());
  if (!high) return unexpected(parser::error_between_high_missing(*this));
  b.high = std::move(*high);
  return Expression::make<Kind::Between>(std::move(b));
}

// FOR item IN source [DO] statement.
Result<Expression> Parser::parse_for_in() {
  QL_TRY(head, parse_in_between_is());
  if (!head) return fail<Msg::expected_after_for>();
  match_word("DO");
  QL_TRY(body, nested([this] { return parse_statement(); }));
  ForIn f;
  f.this_ = std::move(*head);
  f.expression = std::move(body);
  return Expression::make<Kind::ForIn>(std::move(f));
}

namespace parser {

Error error_between_low_missing(const Parser& p) { return p.error_at<ParserMessage::expected_between_low>(); }
Error error_between_high_missing(const Parser& p) { return p.error_at<ParserMessage::expected_between_high>(); }
Error error_json_object_value_missing(const Parser& p) { return p.error_at<ParserMessage::json_object_value_missing>(); }

}  // namespace parser

}  // namespace vernatic
