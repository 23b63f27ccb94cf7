// The expression chain: entry, OR/XOR/AND/NOT, comparison, the binary operator levels, unary
// operators and typed literals, and the suffixes after an operand.
#include <algorithm>

#include "sql/parser/internal.hpp"

namespace vernatic {

std::string trim_unicode(std::string_view s);

using namespace parser_detail;
using parser::eq_word;

namespace {

// Comments around a logical operator: blank ones go, block comments sit left of the operator.
void split_operator_comments(std::vector<std::string> all, std::vector<std::string>& left,
                             std::vector<std::string>& op) {
  for (auto& c : all) {
    if (trim_unicode(c).empty()) continue;
    if (c.size() >= 2 && c.compare(0, 2, "/*") == 0)
      left.push_back(std::move(c));
    else
      op.push_back(std::move(c));
  }
}

}  // namespace

// ------------------------------------------------------------------ logical chains

namespace parser {

void clear_rightmost_column_comments(Expression& e) {
  Expression* cur = &e;
  while (true) {
    switch (cur->kind()) {
      case Kind::And: case Kind::Or: case Kind::Add: case Kind::Sub: case Kind::Mul: case Kind::Div:
      case Kind::Eq: case Kind::Neq: case Kind::Lt: case Kind::Lte: case Kind::Gt: case Kind::Gte:
        cur = &cur->get_as<BinaryOp>()->right;
        break;
      case Kind::Not:
        cur = &cur->get<Kind::Not>().this_;
        break;
      case Kind::Column:
        cur->get<Kind::Column>().set_trailing_comments({});
        return;
      default:
        return;
    }
  }
}

Expression combine_logical_operands(std::vector<Expression> operands, bool is_and) {
  while (operands.size() > 1) {
    std::vector<Expression> next;
    next.reserve((operands.size() + 1) / 2);
    for (std::size_t i = 0; i + 1 < operands.size(); i += 2) {
      next.push_back(is_and ? binary<Kind::And>(std::move(operands[i]), std::move(operands[i + 1]))
                            : binary<Kind::Or>(std::move(operands[i]), std::move(operands[i + 1])));
    }
    if (operands.size() % 2 == 1) next.push_back(std::move(operands.back()));
    operands = std::move(next);
  }
  return std::move(operands.front());
}

}  // namespace parser

Expression Parser::rebuild_logical_chain(Expression e, bool is_and) {
  const Kind chain = is_and ? Kind::And : Kind::Or;
  // A lone operand, what nearly every expression is, has no chain to balance.
  if (e.kind() != chain) return e;
  std::size_t operands = 0;
  std::vector<const Expression*> stack{&e};
  while (!stack.empty()) {
    const Expression* n = stack.back();
    stack.pop_back();
    if (n->kind() == chain) {
      const auto& op = *n->get_as<BinaryOp>();
      if (!op.left_comments.empty() || !op.operator_comments.empty() || !op.trailing_comments.empty()) return e;
      stack.push_back(&op.right);
      stack.push_back(&op.left);
    } else {
      ++operands;
    }
  }
  if (operands < 3) return e;
  std::vector<Expression> list;
  list.reserve(operands);
  std::vector<Expression> owned;
  owned.push_back(std::move(e));
  while (!owned.empty()) {
    Expression n = std::move(owned.back());
    owned.pop_back();
    if (n.kind() == chain) {
      auto& op = *n.get_as<BinaryOp>();
      owned.push_back(std::move(op.right));
      owned.push_back(std::move(op.left));
    } else {
      list.push_back(std::move(n));
    }
  }
  return parser::combine_logical_operands(std::move(list), is_and);
}

// ------------------------------------------------------------------ entry, OR, XOR, AND, NOT

// ------------------------------------------------------------------ the levels in one step

namespace {

// Tokens after an operand that some level from | up to the expression entry acts on: the
// operators of the binary levels (with the words MOD, DIV and AT), the comparisons, the
// predicate starts (names for GLOBAL, SOUNDS, SIMILAR, REGEXP_LIKE and MEMBER, a quoted name for
// a quoted ILIKE), AND, OR, XOR, :=, the ternary ? and APPLY. Any other token ends every level.
constexpr parser::TokenSet kOperandContinues = {
    TokenType::Pipe, TokenType::Caret, TokenType::Hash, TokenType::Amp, TokenType::LtLt, TokenType::GtGt,
    TokenType::Plus, TokenType::Dash, TokenType::DPipe, TokenType::DQMark, TokenType::Star, TokenType::Slash,
    TokenType::Percent, TokenType::Mod, TokenType::Div, TokenType::DStar, TokenType::Identifier, TokenType::Var,
    TokenType::QuotedIdentifier, TokenType::Eq, TokenType::Neq, TokenType::Lt, TokenType::Lte, TokenType::Gt,
    TokenType::Gte, TokenType::NullsafeEq, TokenType::Glob, TokenType::Match, TokenType::Like, TokenType::ILike,
    TokenType::RLike, TokenType::Tilde, TokenType::IRLike, TokenType::NotRLike, TokenType::NotIRLike,
    TokenType::NotLike, TokenType::NotILike, TokenType::In, TokenType::Is, TokenType::IsNull, TokenType::NotNull,
    TokenType::Overlaps, TokenType::Not, TokenType::Between, TokenType::Operator, TokenType::Parameter,
    TokenType::CaretAt, TokenType::LrArrow, TokenType::AtAt, TokenType::LtAt, TokenType::AtGt, TokenType::DAmp,
    TokenType::Adjacent, TokenType::QMarkAmp, TokenType::QMarkPipe, TokenType::AmpLt, TokenType::AmpGt,
    TokenType::HashDash, TokenType::And, TokenType::Or, TokenType::Xor, TokenType::ColonEq, TokenType::Apply};

// The tokens the levels above the comparison act on: AND, OR (and || where it means OR), XOR,
// :=, the ternary ? and APPLY.
constexpr parser::TokenSet kUpperLevelOperators = {TokenType::And,    TokenType::Or,        TokenType::DPipe,
                                                   TokenType::Xor,    TokenType::ColonEq,   TokenType::Parameter,
                                                   TokenType::Apply};

}  // namespace

// Level by level, each level calls the one below for its first operand and then runs its own
// operator loop on it; with nothing to do before the operand (no NOT, no comments a comparison
// keeps) that is the unary operand followed by the loops from | upwards, in order. After most
// operands no loop has anything to do, which leaves at once.
Result<Expression> Parser::parse_levels(ExpressionLevel top) {
  if (at_end() || check(TokenType::Not) || !peek().leading_comments.empty()) return parse_level_in_steps(top);
  Result<Expression> left = parse_unary();
  if (!left) return left;
  if (!at_end() && kOperandContinues.contains(peek().token_type)) return continue_levels(top, std::move(*left));
  // What the AND and OR loops do when no operator follows.
  if (top >= ExpressionLevel::And && left->is(Kind::And)) return rebuild_logical_chain(std::move(*left), true);
  if (top >= ExpressionLevel::Or && left->is(Kind::Or)) return rebuild_logical_chain(std::move(*left), false);
  return left;
}

Result<Expression> Parser::continue_levels(ExpressionLevel top, Expression left) {
  QL_TRY(operand, continue_operator_levels(OperatorLevel::BitwiseOr, std::move(left)));
  Result<Expression> comparison = continue_comparison(std::move(operand));
  if (!comparison || top <= ExpressionLevel::Not) return comparison;
  // Where none of their operators follows and no chain is to be balanced, the levels above
  // hand the operand back as it is.
  if ((at_end() || !kUpperLevelOperators.contains(peek().token_type)) && !comparison->is(Kind::And) &&
      !comparison->is(Kind::Or))
    return comparison;
  QL_TRY(conjunction, continue_logical_chain(true, std::move(*comparison)));
  if (top == ExpressionLevel::And) return conjunction;
  QL_TRY(exclusive, continue_xor(std::move(conjunction)));
  if (top == ExpressionLevel::Xor) return exclusive;
  QL_TRY(disjunction, continue_logical_chain(false, std::move(exclusive)));
  if (top == ExpressionLevel::Or) return disjunction;
  return continue_expression(std::move(disjunction));
}

Result<Expression> Parser::parse_level_in_steps(ExpressionLevel top) {
  switch (top) {
    case ExpressionLevel::Expression: {
      QL_TRY(left, parse_or());
      return continue_expression(std::move(left));
    }
    case ExpressionLevel::Or: return parse_logical_chain(false);
    case ExpressionLevel::Xor: {
      QL_TRY(left, parse_and());
      return continue_xor(std::move(left));
    }
    case ExpressionLevel::And: return parse_logical_chain(true);
    case ExpressionLevel::Not: {
      // A run of NOT keywords nests one node per keyword; iterate so a long run needs no stack.
      std::size_t nots = 0;
      while (match(TokenType::Not)) ++nots;
      QL_TRY(e, parse_comparison());
      for (; nots > 0; --nots) e = unary<Kind::Not>(std::move(e));
      return e;
    }
    case ExpressionLevel::Comparison: break;
  }
  std::vector<std::string> leading;
  if (!at_end() && !peek().leading_comments.empty()) leading = peek().leading_comments;
  QL_TRY(acc, parse_bitwise_or());
  if (!leading.empty()) QL_TRY_ASSIGN(acc, place_leading_comments(std::move(acc), std::move(leading)));
  return continue_comparison(std::move(acc));
}

// ------------------------------------------------------------------ entry, OR, XOR, AND, NOT

Result<Expression> Parser::parse_expression() { return parse_levels(ExpressionLevel::Expression); }

Result<Expression> Parser::continue_expression(Expression left) {
  while (match(TokenType::ColonEq)) {
    QL_TRY(right, parse_or());
    left = binary<Kind::PropertyEQ>(std::move(left), std::move(right));
  }
  if (features_.ternary_operator && check(TokenType::Parameter)) QL_TRY_ASSIGN(left, parse_ternary(std::move(left)));
  if (features_.apply_transformers) return parse_apply_operators(std::move(left));
  return left;
}

// cond ? a [: b]; without the false branch the value is NULL.
Result<Expression> Parser::parse_ternary(Expression condition) {
  if (check_next(TokenType::Colon)) {
    skip();
    return fail<Msg::expected_ternary_value>();
  }
  skip();
  IfFunc f;
  f.condition = std::move(condition);
  QL_TRY_ASSIGN(f.true_value, parse_or());
  if (match(TokenType::Colon)) {
    QL_TRY_ASSIGN(f.false_value, parse_or());
  } else {
    f.false_value = Expression::make<Kind::Null>();
  }
  return Expression::make<Kind::IfFunc>(std::move(f));
}

// expr APPLY(f) APPLY(g) ...
Result<Expression> Parser::parse_apply_operators(Expression left) {
  while (match_seq({TokenType::Apply, TokenType::LParen})) {
    QL_TRY(inner, nested([this] { return parse_expression(); }));
    QL_TRY_VOID(expect(TokenType::RParen));
    Apply a;
    a.this_ = std::move(left);
    a.expression = std::move(inner);
    left = Expression::make<Kind::Apply>(std::move(a));
  }
  return left;
}

Result<Expression> Parser::parse_or() { return parse_levels(ExpressionLevel::Or); }

Result<Expression> Parser::parse_and() { return parse_levels(ExpressionLevel::And); }

// OR over XOR operands, or AND over NOT operands. The comments around each operator move from
// the left operand's last column onto the operator node.
Result<Expression> Parser::parse_logical_chain(bool is_and) {
  QL_TRY(left, is_and ? parse_not() : parse_xor());
  return continue_logical_chain(is_and, std::move(left));
}

Result<Expression> Parser::continue_logical_chain(bool is_and, Expression left) {
  if (!check_logical_operator(is_and)) return rebuild_logical_chain(std::move(left), is_and);
  // While no operator carries a comment the operands are only gathered: the balanced tree the
  // chain ends as is then built once instead of left-deep first and rebuilt.
  std::vector<Expression> operands;
  operands.reserve(8);
  operands.push_back(std::move(left));
  while (check_logical_operator(is_and) && previous_trailing_comments().empty() &&
         peek().leading_comments.empty() && peek().trailing_comments.empty()) {
    skip();
    QL_TRY(right, is_and ? parse_not() : parse_xor());
    QL_TRY_ASSIGN(right, attach_pending_comments(std::move(right)));
    operands.push_back(std::move(right));
  }
  const Kind chain = is_and ? Kind::And : Kind::Or;
  const bool flat = std::none_of(operands.begin(), operands.end(), [chain](const Expression& e) { return e.is(chain); });
  if (flat && operands.size() >= 3 && !check_logical_operator(is_and))
    return parser::combine_logical_operands(std::move(operands), is_and);
  // Otherwise the left-deep chain so far, and the general loop from here.
  left = std::move(operands.front());
  for (std::size_t i = 1; i < operands.size(); ++i)
    left = is_and ? binary<Kind::And>(std::move(left), std::move(operands[i]))
                  : binary<Kind::Or>(std::move(left), std::move(operands[i]));
  operands.clear();
  while (check_logical_operator(is_and)) {
    std::vector<std::string> all = previous_trailing_comments();
    all.insert(all.end(), peek().leading_comments.begin(), peek().leading_comments.end());
    const Token& op = advance();
    all.insert(all.end(), op.trailing_comments.begin(), op.trailing_comments.end());
    if (!all.empty()) parser::clear_rightmost_column_comments(left);
    std::vector<std::string> left_comments, operator_comments;
    split_operator_comments(std::move(all), left_comments, operator_comments);
    QL_TRY(right, is_and ? parse_not() : parse_xor());
    QL_TRY_ASSIGN(right, attach_pending_comments(std::move(right)));
    left = is_and ? binary<Kind::And>(std::move(left), std::move(right), std::move(left_comments),
                                      std::move(operator_comments))
                  : binary<Kind::Or>(std::move(left), std::move(right), std::move(left_comments),
                                     std::move(operator_comments));
  }
  return rebuild_logical_chain(std::move(left), is_and);
}

bool Parser::check_logical_operator(bool is_and) const {
  if (is_and) return check(TokenType::And);
  return check(TokenType::Or) || (features_.double_pipe_is_or && check(TokenType::DPipe));
}

// Comments the comparison rule held back go onto the operand they stood before.
Result<Expression> Parser::attach_pending_comments(Expression e) {
  if (pending_comments_.empty()) return e;
  std::vector<std::string> pending = std::move(pending_comments_);
  pending_comments_.clear();
  return annotate(std::move(e), std::move(pending));
}

Result<Expression> Parser::parse_xor() { return parse_levels(ExpressionLevel::Xor); }

Result<Expression> Parser::continue_xor(Expression left) {
  while (match(TokenType::Xor)) {
    QL_TRY(right, parse_and());
    Xor x;
    x.this_ = std::move(left);
    x.expression = std::move(right);
    left = Expression::make<Kind::Xor>(std::move(x));
  }
  return left;
}

Result<Expression> Parser::parse_not() { return parse_levels(ExpressionLevel::Not); }

// ------------------------------------------------------------------ comparison

Result<Expression> Parser::parse_comparison() { return parse_levels(ExpressionLevel::Comparison); }

Result<Expression> Parser::continue_comparison(Expression acc) {
  while (true) {
    // GLOBAL IN and GLOBAL NOT IN: the flag holds for this pass only.
    bool global = false;
    if (features_.global_in && check_identifier_word("global") && (check_next(TokenType::In) || check_next(TokenType::Not))) {
      skip();
      global = true;
    }
    if (at_end()) return acc;
    if (check_in(parser::kComparisonOperators)) {
      QL_TRY_ASSIGN(acc, parse_comparison_operator(std::move(acc)));
      continue;
    }
    if (match(TokenType::NullsafeEq)) {
      QL_TRY(right, parse_comparison_operand(TokenType::NullsafeEq));
      acc = binary<Kind::NullSafeEq>(std::move(acc), std::move(right), {}, {}, previous_trailing_comments());
      continue;
    }
    QL_TRY(predicate, try_parse_predicate(acc, global));
    if (!predicate) return acc;
    acc = std::move(*predicate);
  }
}

// The comments before a comparison's first operand stay on that operand when a comparison
// follows; otherwise they wait for the rule that owns what comes next.
Result<Expression> Parser::place_leading_comments(Expression e, std::vector<std::string> leading) {
  if (!check_in(parser::kComparisonStarts)) {
    pending_comments_ = std::move(leading);
    return e;
  }
  if (auto* id = e.get_if<Kind::Identifier>()) {
    auto& comments = id->trailing_comments_mut();
    comments.insert(comments.end(), leading.begin(), leading.end());
  } else if (auto* col = e.get_if<Kind::Column>()) {
    auto& comments = col->trailing_comments_mut();
    comments.insert(comments.end(), leading.begin(), leading.end());
  } else {
    return annotate(std::move(e), std::move(leading));
  }
  return e;
}

namespace {

QuantifiedOp quantified_op(TokenType t) {
  switch (t) {
    case TokenType::Lt: return QuantifiedOp::Lt;
    case TokenType::Lte: return QuantifiedOp::Lte;
    case TokenType::Gt: return QuantifiedOp::Gt;
    case TokenType::Gte: return QuantifiedOp::Gte;
    case TokenType::Neq: return QuantifiedOp::Neq;
    default: return QuantifiedOp::Eq;
  }
}

}  // namespace

// = <> < <= > >= followed by an operand, or by ALL / ANY / SOME (subquery).
Result<Expression> Parser::parse_comparison_operator(Expression left) {
  const TokenType op = advance().token_type;
  if (check(TokenType::All) || check(TokenType::Any) || check(TokenType::Some)) {
    const bool all = check(TokenType::All), some = check(TokenType::Some);
    skip();
    QL_TRY(sub, parse_quantified_subquery(all, some));
    QuantifiedExpr qe;
    qe.this_ = std::move(left);
    qe.subquery = std::move(sub);
    qe.op = quantified_op(op);
    return all ? Expression::make<Kind::All>(std::move(qe)) : Expression::make<Kind::Any>(std::move(qe));
  }
  QL_TRY(right, parse_comparison_operand(op));
  return binary_for_token(op, std::move(left), std::move(right), previous_trailing_comments());
}

// The right operand of a comparison operator `op`, with what the dialect binds tighter than `op`:
// the ordering comparisons after = <> where those bind tighter, and the word predicates where they
// bind tighter than every comparison.
Result<Expression> Parser::parse_comparison_operand(TokenType op) {
  const bool ordering = op == TokenType::Lt || op == TokenType::Lte || op == TokenType::Gt || op == TokenType::Gte;
  QL_TRY(right, ordering ? parse_bitwise_or() : parse_predicate_operand());
  while (features_.predicates_above_comparisons && tight_predicate_follows()) {
    QL_TRY(predicate, try_parse_predicate(right, false));
    if (!predicate) break;
    right = std::move(*predicate);
  }
  return right;
}

// An operand of = <> and of the word predicates: where < <= > >= bind tighter than those, the
// operand with its ordering comparisons.
Result<Expression> Parser::parse_predicate_operand() {
  QL_TRY(operand, parse_bitwise_or());
  if (!features_.relational_above_equality) return operand;
  return continue_relational(std::move(operand));
}

// What IS [NOT] DISTINCT FROM compares with: where it binds below the comparisons, the comparisons and
// word predicates after it.
Result<Expression> Parser::parse_is_distinct_operand() {
  if (!features_.is_distinct_takes_comparisons) return parse_predicate_operand();
  QL_TRY(operand, parse_comparison_operand(TokenType::Eq));
  while (!at_end() && check_in(parser::kComparisonOperators))
    QL_TRY_ASSIGN(operand, parse_comparison_operator(std::move(operand)));
  return operand;
}

Result<Expression> Parser::continue_relational(Expression left) {
  while (!at_end() && (check(TokenType::Lt) || check(TokenType::Lte) || check(TokenType::Gt) || check(TokenType::Gte))) {
    const TokenType op = advance().token_type;
    QL_TRY(right, parse_bitwise_or());
    left = binary_for_token(op, std::move(left), std::move(right), previous_trailing_comments());
  }
  return left;
}

// BETWEEN, IN or a pattern predicate (LIKE, ILIKE, SIMILAR TO, REGEXP, GLOB), negated or not; IS and
// the symbol operators are not among them.
bool Parser::tight_predicate_follows() const {
  if (at_end()) return false;
  constexpr parser::TokenSet kTight = {TokenType::Between, TokenType::In,      TokenType::Like,    TokenType::ILike,
                                       TokenType::NotLike, TokenType::NotILike, TokenType::RLike,  TokenType::Glob,
                                       TokenType::SimilarTo};
  if (kTight.contains(peek().token_type)) return true;
  if (check(TokenType::Not)) {
    const Token* n = peek_at(1);
    if (n && (n->token_type == TokenType::Between || n->token_type == TokenType::In || n->token_type == TokenType::Like ||
              n->token_type == TokenType::ILike || n->token_type == TokenType::RLike))
      return true;
    return check_identifier_word_at(1, "similar") && check_at(2, TokenType::To);
  }
  return check_identifier_word("similar") && check_next(TokenType::To);
}

Result<Expression> Parser::parse_quantified_subquery(bool all, bool some) {
  QL_TRY_VOID(expect(TokenType::LParen));
  QL_TRY(stmt, nested([this] { return parse_statement(); }));
  QL_TRY_VOID(expect(TokenType::RParen));
  const bool query = stmt.is(Kind::Select) || stmt.is(Kind::Union) || stmt.is(Kind::Intersect) || stmt.is(Kind::Except);
  if (query && (all || !some)) return subquery(std::move(stmt));
  return stmt;
}

// ------------------------------------------------------------------ binary operator levels

// The levels from | down to ** are each "the level below, then this level's operators", so a
// level is the unary operand followed by the operator loops of every level from ** up to it, in
// that order. Running those loops one after the other on the operand, instead of nesting one call
// per level, builds the same tree; an operand followed by no operator of these levels (nearly
// every one) leaves at once.
Result<Expression> Parser::parse_bitwise_or() { return parse_operator_levels(OperatorLevel::BitwiseOr); }

// The bitwise-OR level, or nothing when it fails at its first token.
Result<std::optional<Expression>> Parser::try_parse_bitwise_or() {
  // Too deep is an error, never an absent operand.
  if (depth_ >= kMaxExpressionDepth) return fail<Msg::nesting_too_deep>(kMaxExpressionDepth);
  const std::size_t start = position_;
  auto r = parse_bitwise_or();
  if (r) return std::optional<Expression>(std::move(r).value());
  if (position_ == start) return std::optional<Expression>();
  return unexpected(std::move(r).error());
}

Result<Expression> Parser::parse_bitwise_xor() { return parse_operator_levels(OperatorLevel::BitwiseXor); }
Result<Expression> Parser::parse_bitwise_and() { return parse_operator_levels(OperatorLevel::BitwiseAnd); }
Result<Expression> Parser::parse_shift() { return parse_operator_levels(OperatorLevel::Shift); }
Result<Expression> Parser::parse_additive() { return parse_operator_levels(OperatorLevel::Additive); }
Result<Expression> Parser::parse_multiplicative() { return parse_operator_levels(OperatorLevel::Multiplicative); }
Result<Expression> Parser::parse_power() { return parse_operator_levels(OperatorLevel::Power); }
// The operand of * / %: ** and, where || binds tighter than they do, ||.
Result<Expression> Parser::parse_concat_level() { return parse_operator_levels(OperatorLevel::Concat); }

namespace {

// Tokens that may continue an operand at one of the levels from | down to **: the operators, and
// the words MOD, DIV and AT (AT TIME ZONE).
constexpr parser::TokenSet kOperatorLevelTokens = {
    TokenType::Pipe, TokenType::Caret, TokenType::Hash, TokenType::Amp, TokenType::LtLt, TokenType::GtGt,
    TokenType::Plus, TokenType::Dash, TokenType::DPipe, TokenType::DQMark, TokenType::Star, TokenType::Slash,
    TokenType::Percent, TokenType::Mod, TokenType::Div, TokenType::DStar, TokenType::Identifier, TokenType::Var};

// The node of `left op right` for the multiplicative operators (* / % and DIV).
Expression multiplicative_node(Kind k, Expression left, Expression right) {
  if (k == Kind::Mul) return binary<Kind::Mul>(std::move(left), std::move(right));
  if (k == Kind::Div) return binary<Kind::Div>(std::move(left), std::move(right));
  if (k == Kind::Mod) return binary<Kind::Mod>(std::move(left), std::move(right));
  BinaryFunc f;
  f.this_ = std::move(left);
  f.expression = std::move(right);
  return Expression::make<Kind::IntDiv>(std::move(f));
}

}  // namespace

Result<Expression> Parser::parse_operator_levels(OperatorLevel top) {
  QL_TRY(left, parse_unary());
  if (at_end() || !kOperatorLevelTokens.contains(peek().token_type)) return left;
  return continue_operator_levels(top, std::move(left));
}

Result<Expression> Parser::continue_operator_levels(OperatorLevel top, Expression left) {
  if (at_end() || !kOperatorLevelTokens.contains(peek().token_type)) return left;
  // ^ where the XOR binds next to the signs
  while (features_.xor_binds_tightest && !features_.caret_is_power && check(TokenType::Caret)) {
    skip();
    QL_TRY(right, parse_unary());
    left = binary<Kind::BitwiseXor>(std::move(left), std::move(right));
  }
  // **
  while (check(TokenType::DStar) || (features_.caret_is_power && check(TokenType::Caret))) {
    const bool dstar = advance().token_type == TokenType::DStar;
    QL_TRY(right, parse_unary());
    BinaryFunc f;
    f.this_ = std::move(left);
    f.expression = std::move(right);
    if (dstar) f.original_name = std::string("**");
    left = Expression::make<Kind::Power>(std::move(f));
  }
  if (top == OperatorLevel::Power) return left;
  // || where it binds tighter than * / %
  while (features_.double_pipe_above_multiplicative && check(TokenType::DPipe)) {
    std::vector<std::string> left_comments = previous_trailing_comments();
    Token op = advance();
    QL_TRY(right, parse_power());
    std::vector<std::string> trailing = previous_trailing_comments();
    left = binary<Kind::Concat>(std::move(left), std::move(right), std::move(left_comments),
                                std::move(op.trailing_comments), std::move(trailing));
  }
  if (top == OperatorLevel::Concat) return left;
  // * / % MOD DIV, then AT TIME ZONE
  while (const std::optional<Kind> k = check_multiplicative_operator()) {
    skip();
    QL_TRY(right, parse_concat_level());
    left = multiplicative_node(*k, std::move(left), std::move(right));
  }
  QL_TRY_ASSIGN(left, parse_at_time_zone(std::move(left)));
  if (top == OperatorLevel::Multiplicative) return left;
  // + - || ??
  QL_TRY_ASSIGN(left, continue_binary_chain(std::move(left)));
  if (top == OperatorLevel::Additive) return left;
  if (features_.bitwise_one_level) return continue_bitwise_one_level(top, std::move(left));
  // << >>
  while (check(TokenType::LtLt) || check(TokenType::GtGt)) {
    const bool shift_left = advance().token_type == TokenType::LtLt;
    QL_TRY(right, parse_additive());
    left = shift_left ? binary<Kind::BitwiseLeftShift>(std::move(left), std::move(right))
                      : binary<Kind::BitwiseRightShift>(std::move(left), std::move(right));
  }
  if (top == OperatorLevel::Shift) return left;
  // &
  while (match(TokenType::Amp)) {
    QL_TRY(right, parse_shift());
    left = binary<Kind::BitwiseAnd>(std::move(left), std::move(right));
  }
  if (top == OperatorLevel::BitwiseAnd) return left;
  // ^ (# where that is the XOR)
  const TokenType xor_op = features_.hash_is_bitwise_xor ? TokenType::Hash : TokenType::Caret;
  while (match(xor_op)) {
    QL_TRY(right, parse_bitwise_and());
    left = binary<Kind::BitwiseXor>(std::move(left), std::move(right));
  }
  if (top == OperatorLevel::BitwiseXor) return left;
  // |, and || where it shares this level
  while (check(TokenType::Pipe) || (features_.double_pipe_below_additive && check(TokenType::DPipe))) {
    if (check(TokenType::Pipe)) {
      skip();
      QL_TRY(right, parse_bitwise_xor());
      left = binary<Kind::BitwiseOr>(std::move(left), std::move(right));
      continue;
    }
    std::vector<std::string> left_comments = previous_trailing_comments();
    Token op = advance();
    QL_TRY(right, parse_bitwise_xor());
    std::vector<std::string> trailing = previous_trailing_comments();
    left = binary<Kind::Concat>(std::move(left), std::move(right), std::move(left_comments),
                                std::move(op.trailing_comments), std::move(trailing));
  }
  return left;
}

// Where << >> & | (and the XOR #) are one level, each takes the sum after it, left to right.
Result<Expression> Parser::continue_bitwise_one_level(OperatorLevel top, Expression left) {
  if (top != OperatorLevel::BitwiseOr) return left;
  const TokenType xor_op = features_.hash_is_bitwise_xor ? TokenType::Hash : TokenType::Caret;
  while (true) {
    if (check(TokenType::DPipe) && features_.double_pipe_below_additive) {
      std::vector<std::string> left_comments = previous_trailing_comments();
      Token op = advance();
      QL_TRY(right, parse_additive());
      std::vector<std::string> trailing = previous_trailing_comments();
      left = binary<Kind::Concat>(std::move(left), std::move(right), std::move(left_comments),
                                  std::move(op.trailing_comments), std::move(trailing));
      continue;
    }
    const TokenType t = at_end() ? TokenType::Semicolon : peek().token_type;
    if (t != TokenType::LtLt && t != TokenType::GtGt && t != TokenType::Amp && t != TokenType::Pipe && t != xor_op)
      return left;
    skip();
    QL_TRY(right, parse_additive());
    if (t == TokenType::LtLt) left = binary<Kind::BitwiseLeftShift>(std::move(left), std::move(right));
    else if (t == TokenType::GtGt) left = binary<Kind::BitwiseRightShift>(std::move(left), std::move(right));
    else if (t == TokenType::Amp) left = binary<Kind::BitwiseAnd>(std::move(left), std::move(right));
    else if (t == TokenType::Pipe) left = binary<Kind::BitwiseOr>(std::move(left), std::move(right));
    else left = binary<Kind::BitwiseXor>(std::move(left), std::move(right));
  }
}

// The additive level on a given left operand; operands that start mid-chain continue here.
Result<Expression> Parser::continue_binary_chain(Expression left) {
  const bool concat = !features_.double_pipe_is_or && !features_.double_pipe_below_additive &&
                      !features_.double_pipe_above_multiplicative;
  while (!at_end()) {
    const TokenType t = peek().token_type;
    if (t == TokenType::DQMark) {
      skip();
      QL_TRY(right, parse_multiplicative());
      VarArgFunc f;
      f.expressions.push_back(std::move(left));
      f.expressions.push_back(std::move(right));
      left = Expression::make<Kind::Coalesce>(std::move(f));
      continue;
    }
    if (features_.bitwise_with_sums && (t == TokenType::Amp || t == TokenType::Pipe || t == TokenType::Caret)) {
      skip();
      QL_TRY(right, parse_multiplicative());
      if (t == TokenType::Amp) left = binary<Kind::BitwiseAnd>(std::move(left), std::move(right));
      else if (t == TokenType::Pipe) left = binary<Kind::BitwiseOr>(std::move(left), std::move(right));
      else left = binary<Kind::BitwiseXor>(std::move(left), std::move(right));
      continue;
    }
    if (t != TokenType::Plus && t != TokenType::Dash && !(t == TokenType::DPipe && concat)) return left;
    std::vector<std::string> left_comments = previous_trailing_copy();
    skip();
    std::vector<std::string> op_comments = previous_trailing_copy();
    QL_TRY(right, parse_multiplicative());
    std::vector<std::string> trailing = previous_trailing_copy();
    if (t == TokenType::Plus)
      left = binary<Kind::Add>(std::move(left), std::move(right), std::move(left_comments), std::move(op_comments), std::move(trailing));
    else if (t == TokenType::Dash)
      left = binary<Kind::Sub>(std::move(left), std::move(right), std::move(left_comments), std::move(op_comments), std::move(trailing));
    else
      left = binary<Kind::Concat>(std::move(left), std::move(right), std::move(left_comments), std::move(op_comments), std::move(trailing));
  }
  return left;
}

// * / % MOD DIV; DIV as a plain word before a list or clause boundary is a name.
std::optional<Kind> Parser::check_multiplicative_operator() const {
  if (at_end()) return std::nullopt;
  const Token& tok = peek();
  switch (tok.token_type) {
    case TokenType::Star: return Kind::Mul;
    case TokenType::Slash: return Kind::Div;
    case TokenType::Percent: case TokenType::Mod: return Kind::Mod;
    case TokenType::Div: return Kind::IntDiv;
    case TokenType::Identifier: case TokenType::Var:
      if (eq_word(tok.text, "mod")) return Kind::Mod;
      if (!eq_word(tok.text, "div")) return std::nullopt;
      if (tok.token_type == TokenType::Var && (!peek_at(1) || check_in_at(1, parser::kDivWordEnd))) return std::nullopt;
      return Kind::IntDiv;
    default: return std::nullopt;
  }
}

// expr AT TIME ZONE zone, repeated.
Result<Expression> Parser::parse_at_time_zone(Expression left) {
  while (check(TokenType::Var) && eq_word(peek().text, "at")) {
    skip();
    if (!match(TokenType::Time)) return fail<Msg::expected_time_after_at>();
    if (!(check(TokenType::Var) && eq_word(peek().text, "zone"))) return fail<Msg::expected_zone_after_at_time>();
    skip();
    AtTimeZone a;
    QL_TRY_ASSIGN(a.zone, parse_unary());
    a.this_ = std::move(left);
    left = Expression::make<Kind::AtTimeZone>(std::move(a));
  }
  return left;
}

// ------------------------------------------------------------------ unary

namespace {

std::optional<DataType> shorthand_type(std::string_view w) {
  if (w == "INT") return DataType(DataType::Int{std::nullopt, false});
  if (w == "INTEGER") return DataType(DataType::Int{std::nullopt, true});
  if (w == "TINYINT") return DataType(DataType::TinyInt{});
  if (w == "SMALLINT") return DataType(DataType::SmallInt{});
  if (w == "BIGINT") return DataType(DataType::BigInt{});
  if (w == "FLOAT") return DataType(DataType::Float{std::nullopt, std::nullopt, false});
  if (w == "REAL") return DataType(DataType::Float{std::nullopt, std::nullopt, true});
  if (w == "DOUBLE") return DataType(DataType::Double{});
  if (w == "DECIMAL" || w == "NUMERIC") return DataType(DataType::Decimal{});
  if (w == "CHAR") return DataType(DataType::Char{});
  if (w == "VARCHAR") return DataType(DataType::VarChar{std::nullopt, false});
  if (w == "STRING" || w == "TEXT") return DataType(DataType::Text{});
  if (w == "BINARY") return DataType(DataType::Binary{});
  if (w == "VARBINARY") return DataType(DataType::VarBinary{});
  if (w == "BOOLEAN" || w == "BOOL") return DataType(DataType::Boolean{});
  return std::nullopt;
}

// The tokens an operand suffix starts with: (, !, :, and the :: family of JSON extractions.
constexpr parser::TokenSet kOperandSuffixStarts = {
    TokenType::LParen, TokenType::Exclamation,  TokenType::Colon,         TokenType::DColon,
    TokenType::DColonDollar, TokenType::DColonPercent, TokenType::DColonQMark, TokenType::ColonGt,
    TokenType::NColonGt};

// Nearly every operand is followed by none of the tokens a suffix starts with.
inline bool operand_suffix_follows(const Parser& p) {
  return !p.at_end() && kOperandSuffixStarts.contains(p.peek().token_type);
}

constexpr std::string_view kTypedLiteralWords[] = {
    "BOX",   "XML",     "BIT",     "LINE",     "LSEG",     "PATH",      "INET",      "CIDR",
    "UUID",  "JSON",    "POINT",   "JSONB",    "CIRCLE",   "VARBIT",    "POLYGON",   "MACADDR",
    "TSRANGE", "MACADDR8", "NUMRANGE", "INT4RANGE", "INT8RANGE", "TSTZRANGE", "DATERANGE"};

}  // namespace

Result<Expression> Parser::parse_unary() {
  bool plus = false;
  while (match(TokenType::Plus)) plus = true;
  // A unary plus is not kept: on a star it would leave a bare star where no reader takes one, and
  // a clause word after it (+ FROM (q) (c, d), read as a call where keywords may be names) would
  // begin its clause.
  if (plus && check(TokenType::Star)) return fail<Msg::unexpected_statement_token>();
  if (plus && check_in(parser::kProjectionListEnd)) return fail<Msg::unexpected_token>(token_type_name(peek().token_type));
  if (may_start_prefix_operator()) {
    QL_TRY(prefixed, try_parse_prefix_operator());
    if (prefixed) return std::move(*prefixed);
  }
  // Typed literals and shorthand casts are a type word before a literal.
  if (check_next(TokenType::String) || check_next(TokenType::Number)) {
    QL_TRY(typed, try_parse_typed_literal());
    if (typed) return std::move(*typed);
    QL_TRY(cast, try_parse_shorthand_cast());
    if (cast) return std::move(*cast);
  }
  // The primary's own Result is handed on when no suffix follows: nothing is moved or reset.
  Result<Expression> operand = parse_primary();
  if (!operand || !operand_suffix_follows(*this)) return operand;
  return parse_operand_suffixes(std::move(*operand));
}

// A cheap screen for what try_parse_prefix_operator reads: it declines every other token.
bool Parser::may_start_prefix_operator() const {
  if (at_end()) return false;
  const Token& t = token_at(position_);
  switch (t.token_type) {
    case TokenType::Dash: case TokenType::PipeSlash: case TokenType::DPipeSlash: case TokenType::Tilde:
    case TokenType::DAt: case TokenType::Prior:
      return true;
    case TokenType::Var: return features_.at_sign_is_abs && !t.text.empty() && t.text[0] == '@';
    case TokenType::Exclamation: return features_.exclamation_is_not;
    default: return false;
  }
}

// -x, |/ x, ||/ x, ~x, the absolute-value forms, and PRIOR x.
Result<std::optional<Expression>> Parser::try_parse_prefix_operator() {
  if (check_in(parser::kUnaryPrefixOperators)) {
    const TokenType op = advance().token_type;
    const bool takes_sums = op == TokenType::Tilde && features_.tilde_takes_sums;
    QL_TRY(e, guarded([this, takes_sums] { return takes_sums ? parse_additive() : parse_unary(); }));
    switch (op) {
      case TokenType::Dash: return unary<Kind::Neg>(std::move(e));
      case TokenType::PipeSlash: return unary_func<Kind::Sqrt>(std::move(e), std::string("|/"));
      case TokenType::DPipeSlash: return unary_func<Kind::Cbrt>(std::move(e), std::string("||/"));
      default: return unary<Kind::BitwiseNot>(std::move(e));
    }
  }
  if (features_.exclamation_is_not && match(TokenType::Exclamation)) {
    QL_TRY(e, guarded([this] { return parse_unary(); }));
    return unary<Kind::Not>(std::move(e));
  }
  QL_TRY(abs, try_parse_abs_operator());
  if (abs) return abs;
  if (check(TokenType::Prior) && peek_at(1) && !check_in_at(1, parser::kPriorEnd)) {
    skip();
    Prior pr;
    QL_TRY_ASSIGN(pr.this_, guarded([this] { return parse_bitwise_or(); }));
    return Expression::make<Kind::Prior>(std::move(pr));
  }
  return std::nullopt;
}

// @ x, @(x) and @-x; where @ is the absolute-value operator also @name, which may continue the
// additive chain inside the absolute value. The operand ends at the operators that bind as loosely
// as @ itself (| & << >>), as in PostgreSQL's grammar: @ -7 | 4 is (@ -7) | 4.
Result<std::optional<Expression>> Parser::try_parse_abs_operator() {
  if (check(TokenType::DAt) &&
      (features_.at_sign_is_abs || check_next(TokenType::LParen) || check_next(TokenType::Dash))) {
    skip();
    QL_TRY(e, guarded([this] { return parse_additive(); }));
    return unary_func<Kind::Abs>(std::move(e));
  }
  if (!features_.at_sign_is_abs || !check(TokenType::Var) || peek().text.empty() || peek().text[0] != '@')
    return std::nullopt;
  Token t = advance();
  Expression col = column_expr(ident(t.text.substr(1)));
  // DIV written as a word continues the chain as the keyword does.
  if (!check_in(parser::kAbsChainOperators) && !check_word("DIV")) return unary_func<Kind::Abs>(std::move(col));
  QL_TRY(chain, guarded([this, &col] { return continue_arithmetic_chain(std::move(col)); }));
  return unary_func<Kind::Abs>(std::move(chain));
}

// The multiplicative and additive operators after an operand already built, each level once and
// in that order, as if the operand had been read at the bottom of the chain. The other operators
// are left to the levels above.
Result<Expression> Parser::continue_arithmetic_chain(Expression left) {
  while (!at_end()) {
    const Token& tok = peek();
    std::optional<Kind> k;
    switch (tok.token_type) {
      case TokenType::Star: k = Kind::Mul; break;
      case TokenType::Slash: k = Kind::Div; break;
      case TokenType::Percent: k = Kind::Mod; break;
      case TokenType::Div: k = Kind::IntDiv; break;
      case TokenType::Identifier: case TokenType::Var:
        if (!parser::eq_word(tok.text, "div")) break;
        if (tok.token_type == TokenType::Var && (!peek_at(1) || check_in_at(1, parser::kDivWordEnd))) break;
        k = Kind::IntDiv;
        break;
      default: break;
    }
    if (!k) break;
    skip();
    QL_TRY(right, parse_power());
    left = multiplicative_node(*k, std::move(left), std::move(right));
  }
  // The engine's absolute value covers the additive level and stops at |, || and the other
  // operators of its lower level: @x * 2 + 3 | 4 is (@(x * 2 + 3)) | 4.
  while (check(TokenType::Plus) || check(TokenType::Dash)) {
    std::vector<std::string> left_comments = previous_trailing_copy();
    Token op = advance();
    QL_TRY(right, parse_multiplicative());
    std::vector<std::string> trailing = previous_trailing_copy();
    left = op.token_type == TokenType::Plus
               ? binary<Kind::Add>(std::move(left), std::move(right), std::move(left_comments),
                                   std::move(op.trailing_comments), std::move(trailing))
               : binary<Kind::Sub>(std::move(left), std::move(right), std::move(left_comments),
                                   std::move(op.trailing_comments), std::move(trailing));
  }
  return left;
}

// A type word before a string (UUID '...', JSON '...'): a cast of the string, or a JSON parse.
Result<std::optional<Expression>> Parser::try_parse_typed_literal() {
  if (!(check(TokenType::Identifier) || check(TokenType::Var)) || !check_next(TokenType::String)) return std::nullopt;
  const std::string word = upper(peek().text);
  if (std::find(std::begin(kTypedLiteralWords), std::end(kTypedLiteralWords), word) == std::end(kTypedLiteralWords))
    return std::nullopt;
  Backtrack mark(*this);
  skip();
  QL_TRY(type, parse_type_parameterised_call(word));
  if (!check(TokenType::String)) return std::nullopt;
  mark.commit();
  Expression lit = string_lit(take_text());
  const bool json = std::holds_alternative<DataType::Json>(type.v) || std::holds_alternative<DataType::JsonB>(type.v) ||
                    word == "JSON" || word == "JSONB";
  Expression result = json ? unary_func<Kind::ParseJson>(std::move(lit)) : make_cast(std::move(lit), std::move(type));
  return found(parse_operand_suffixes(std::move(result)));
}

// INT '5', VARCHAR 'a', DOUBLE 1 and the like, read as casts of the literal.
Result<std::optional<Expression>> Parser::try_parse_shorthand_cast() {
  if (!features_.type_shorthand_literals || !(check_next(TokenType::Number) || check_next(TokenType::String)) ||
      !is_data_type_word())
    return std::nullopt;
  std::optional<DataType> type = shorthand_type(upper(peek().text));
  if (!type) return std::nullopt;
  skip();
  Token lit = advance();
  Expression e = lit.token_type == TokenType::String ? string_lit(std::move(lit.text)) : number_lit(std::move(lit.text));
  return found(parse_operand_suffixes(make_cast(std::move(e), std::move(*type))));
}

// ------------------------------------------------------------------ suffixes

Result<Expression> Parser::parse_operand_suffixes(Expression operand) {
  if (!operand_suffix_follows(*this)) return operand;
  if (match_seq({TokenType::LParen, TokenType::Plus, TokenType::RParen})) {
    if (auto* c = operand.get_if<Kind::Column>()) c->set_join_mark(true);
  }
  if (check(TokenType::Exclamation)) return unbuilt<Msg::model_attribute>();
  QL_TRY_ASSIGN(operand, parse_json_path(std::move(operand)));
  if (features_.double_colon_json_path) {
    QL_TRY_ASSIGN(operand, parse_json_extractions(std::move(operand)));
  } else {
    QL_TRY_ASSIGN(operand, parse_double_colon_casts(std::move(operand)));
  }
  if (features_.format_phrase && check_seq({TokenType::LParen, TokenType::Format})) return unbuilt<Msg::format_phrase>();
  // NULL, TRUE and FALSE take the cast operators too: the writer spells their casts with them.
  if (check(TokenType::ColonGt) || check(TokenType::NColonGt)) return parse_postfix(std::move(operand));
  return operand;
}

}  // namespace vernatic
