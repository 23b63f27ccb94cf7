// The expression chain: entry, OR/XOR/AND/NOT, comparison, the binary operator levels, unary
// operators, operands under the nesting limit, suffixes and parenthesised operands.
#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include "sql/function_registry.hpp"
#include "sql/parser/internal.hpp"
#include "sql/tokens/keyword_classes.hpp"

namespace vernatic {

std::string trim_unicode(std::string_view s);

using namespace parser_detail;

namespace {

bool starts_comparison(TokenType t) {
  switch (t) {
    case TokenType::Eq: case TokenType::Neq: case TokenType::Lt: case TokenType::Lte: case TokenType::Gt:
    case TokenType::Gte: case TokenType::Not: case TokenType::Between: case TokenType::In: case TokenType::Is:
    case TokenType::Like: case TokenType::ILike: case TokenType::RLike: case TokenType::SimilarTo:
      return true;
    default:
      return false;
  }
}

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
        cur->get<Kind::Column>().trailing_comments.clear();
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

Result<Expression> Parser::parse_expression() {
  QL_TRY(left, parse_or());
  while (check(TokenType::ColonEq)) {
    ++position_;
    QL_TRY(right, parse_or());
    left = binary<Kind::PropertyEQ>(std::move(left), std::move(right));
  }
  if (features_.ternary_operator && check(TokenType::Parameter)) {
    if (check_next(TokenType::Colon)) {
      ++position_;
      return fail<Msg::expected_ternary_value>();
    }
    ++position_;
    IfFunc f;
    f.condition = std::move(left);
    QL_TRY(yes, parse_or());
    f.true_value = std::move(yes);
    if (match(TokenType::Colon)) {
      QL_TRY(no, parse_or());
      f.false_value = std::move(no);
    } else {
      f.false_value = Expression::make<Kind::Null>();
    }
    left = Expression::make<Kind::IfFunc>(std::move(f));
  }
  while (features_.apply_transformers && check(TokenType::Apply) && check_next(TokenType::LParen)) {
    position_ += 2;
    QL_TRY(inner, guarded([this] { return parse_expression(); }));
    QL_TRY_VOID(expect(TokenType::RParen));
    Apply a;
    a.this_ = std::move(left);
    a.expression = std::move(inner);
    left = Expression::make<Kind::Apply>(std::move(a));
  }
  return left;
}

Result<Expression> Parser::parse_or() {
  QL_TRY(left, parse_xor());
  while (!at_end() && (check(TokenType::Or) || (check(TokenType::DPipe) && features_.double_pipe_is_or))) {
    std::vector<std::string> all;
    if (position_ > 0) all = tokens_[position_ - 1].trailing_comments;
    all.insert(all.end(), peek().leading_comments.begin(), peek().leading_comments.end());
    Token op = advance();
    all.insert(all.end(), op.trailing_comments.begin(), op.trailing_comments.end());
    if (!all.empty()) parser::clear_rightmost_column_comments(left);
    std::vector<std::string> lc, oc;
    split_operator_comments(std::move(all), lc, oc);
    QL_TRY(right, parse_xor());
    if (!pending_comments_.empty()) {
      std::vector<std::string> pending = std::move(pending_comments_);
      pending_comments_.clear();
      QL_TRY(wrapped, annotate(std::move(right), std::move(pending)));
      right = std::move(wrapped);
    }
    left = binary<Kind::Or>(std::move(left), std::move(right), std::move(lc), std::move(oc));
  }
  return rebuild_logical_chain(std::move(left), false);
}

Result<Expression> Parser::parse_xor() {
  QL_TRY(left, parse_and());
  while (check(TokenType::Xor)) {
    ++position_;
    QL_TRY(right, parse_and());
    Xor x;
    x.this_ = std::move(left);
    x.expression = std::move(right);
    left = Expression::make<Kind::Xor>(std::move(x));
  }
  return left;
}

Result<Expression> Parser::parse_and() {
  QL_TRY(left, parse_not());
  while (check(TokenType::And)) {
    std::vector<std::string> all;
    if (position_ > 0) all = tokens_[position_ - 1].trailing_comments;
    all.insert(all.end(), peek().leading_comments.begin(), peek().leading_comments.end());
    Token op = advance();
    all.insert(all.end(), op.trailing_comments.begin(), op.trailing_comments.end());
    if (!all.empty()) parser::clear_rightmost_column_comments(left);
    std::vector<std::string> lc, oc;
    split_operator_comments(std::move(all), lc, oc);
    QL_TRY(right, parse_not());
    if (!pending_comments_.empty()) {
      std::vector<std::string> pending = std::move(pending_comments_);
      pending_comments_.clear();
      QL_TRY(wrapped, annotate(std::move(right), std::move(pending)));
      right = std::move(wrapped);
    }
    left = binary<Kind::And>(std::move(left), std::move(right), std::move(lc), std::move(oc));
  }
  return rebuild_logical_chain(std::move(left), true);
}

Result<Expression> Parser::parse_not() {
  // A run of NOT keywords nests one node per keyword; iterate so a long run needs no stack.
  std::size_t nots = 0;
  while (check(TokenType::Not)) {
    ++position_;
    ++nots;
  }
  QL_TRY(e, parse_comparison());
  for (; nots > 0; --nots) e = unary<Kind::Not>(std::move(e));
  return e;
}

// ------------------------------------------------------------------ comparison

Result<Expression> Parser::parse_quantified_subquery(Kind op_kind, bool all, bool some) {
  (void)op_kind;
  QL_TRY_VOID(expect(TokenType::LParen));
  QL_TRY(stmt, parse_statement_guarded());
  QL_TRY_VOID(expect(TokenType::RParen));
  const bool query = stmt.is(Kind::Select) || stmt.is(Kind::Union) || stmt.is(Kind::Intersect) || stmt.is(Kind::Except);
  if (query && (all || !some)) return subquery(std::move(stmt));
  return stmt;
}

Result<Expression> Parser::parse_comparison() {
  std::vector<std::string> leading;
  if (!at_end()) leading = peek().leading_comments;
  QL_TRY(acc, parse_bitwise_or());
  if (!leading.empty()) {
    if (!at_end() && starts_comparison(peek().token_type)) {
      if (auto* id = acc.get_if<Kind::Identifier>()) {
        id->trailing_comments.insert(id->trailing_comments.end(), leading.begin(), leading.end());
      } else if (auto* col = acc.get_if<Kind::Column>()) {
        col->trailing_comments.insert(col->trailing_comments.end(), leading.begin(), leading.end());
      } else {
        QL_TRY(wrapped, annotate(std::move(acc), std::move(leading)));
        acc = std::move(wrapped);
      }
    } else {
      pending_comments_ = std::move(leading);
    }
  }
  auto word_at = [this](std::size_t i, std::string_view w) {
    const Token* t = token_at(i);
    return t && is_name_token(t->token_type) && parser::eq_word(t->text, w);
  };
  while (true) {
    if (features_.global_in && word_at(position_, "global") &&
        (check_next(TokenType::In) || check_next(TokenType::Not)))
      return unbuilt<Msg::global_in>();
    if (at_end()) return acc;
    const TokenType t = peek().token_type;
    switch (t) {
      case TokenType::Lt: case TokenType::Lte: case TokenType::Gt: case TokenType::Gte: case TokenType::Eq:
      case TokenType::Neq: {
        ++position_;
        Kind k = Kind::Eq;
        QuantifiedOp q = QuantifiedOp::Eq;
        switch (t) {
          case TokenType::Lt: k = Kind::Lt; q = QuantifiedOp::Lt; break;
          case TokenType::Lte: k = Kind::Lte; q = QuantifiedOp::Lte; break;
          case TokenType::Gt: k = Kind::Gt; q = QuantifiedOp::Gt; break;
          case TokenType::Gte: k = Kind::Gte; q = QuantifiedOp::Gte; break;
          case TokenType::Neq: k = Kind::Neq; q = QuantifiedOp::Neq; break;
          default: break;
        }
        if (check(TokenType::All) || check(TokenType::Any) || check(TokenType::Some)) {
          const bool all = check(TokenType::All), some = check(TokenType::Some);
          ++position_;
          QL_TRY(sub, parse_quantified_subquery(k, all, some));
          QuantifiedExpr qe;
          qe.this_ = std::move(acc);
          qe.subquery = std::move(sub);
          qe.op = q;
          acc = all ? Expression::make<Kind::All>(std::move(qe)) : Expression::make<Kind::Any>(std::move(qe));
          continue;
        }
        QL_TRY(right, parse_bitwise_or());
        std::vector<std::string> trailing = previous_trailing_comments();
        switch (k) {
          case Kind::Lt: acc = binary<Kind::Lt>(std::move(acc), std::move(right), {}, {}, std::move(trailing)); break;
          case Kind::Lte: acc = binary<Kind::Lte>(std::move(acc), std::move(right), {}, {}, std::move(trailing)); break;
          case Kind::Gt: acc = binary<Kind::Gt>(std::move(acc), std::move(right), {}, {}, std::move(trailing)); break;
          case Kind::Gte: acc = binary<Kind::Gte>(std::move(acc), std::move(right), {}, {}, std::move(trailing)); break;
          case Kind::Neq: acc = binary<Kind::Neq>(std::move(acc), std::move(right), {}, {}, std::move(trailing)); break;
          default: acc = binary<Kind::Eq>(std::move(acc), std::move(right), {}, {}, std::move(trailing)); break;
        }
        continue;
      }
      case TokenType::NullsafeEq: {
        ++position_;
        QL_TRY(right, parse_bitwise_or());
        acc = binary<Kind::NullSafeEq>(std::move(acc), std::move(right), {}, {}, previous_trailing_comments());
        continue;
      }
      case TokenType::Glob: return unbuilt<Msg::glob>();
      case TokenType::ILike: return unbuilt<Msg::ilike>();
      case TokenType::Like: return unbuilt<Msg::like>();
      case TokenType::Match: return unbuilt<Msg::match>();
      case TokenType::RLike: case TokenType::Tilde: case TokenType::IRLike:
        return unbuilt<Msg::regex_match>();
      case TokenType::In: return unbuilt<Msg::in>();
      case TokenType::Is: return unbuilt<Msg::is>();
      case TokenType::IsNull: case TokenType::NotNull: return unbuilt<Msg::isnull_notnull>();
      case TokenType::NotLike: case TokenType::NotILike: case TokenType::NotRLike: case TokenType::NotIRLike:
        return unbuilt<Msg::negated_pattern_match>();
      case TokenType::Overlaps: return unbuilt<Msg::overlaps>();
      case TokenType::Between: return unbuilt<Msg::between>();
      case TokenType::AtAt: case TokenType::LtAt: case TokenType::AtGt: case TokenType::DAmp: case TokenType::Adjacent:
      case TokenType::QMarkAmp: case TokenType::QMarkPipe: case TokenType::AmpLt: case TokenType::AmpGt:
      case TokenType::HashDash: case TokenType::CaretAt: case TokenType::LrArrow: case TokenType::Operator:
        return unbuilt<Msg::operator_>(peek().text);
      case TokenType::Parameter:
        if (!features_.ternary_operator) return unbuilt<Msg::key_operator>();
        return acc;
      case TokenType::Not: {
        const Token* n = next_token();
        if (!n) {
          // A trailing NOT belongs to no predicate; leave it for the caller to report.
          return acc;
        }
        const TokenType nt = n->token_type;
        if (nt == TokenType::Between || nt == TokenType::ILike || nt == TokenType::In || nt == TokenType::Like ||
            nt == TokenType::Null || nt == TokenType::RLike || word_at(position_ + 1, "sounds") ||
            word_at(position_ + 1, "similar"))
          return unbuilt<Msg::negated_predicate>(upper(n->text));
        return acc;
      }
      default:
        if (word_at(position_, "sounds") && check_next(TokenType::Like)) return unbuilt<Msg::sounds_like>();
        if (word_at(position_, "similar") && check_next(TokenType::To)) return unbuilt<Msg::similar_to>();
        if (features_.regexp_like_operator && word_at(position_, "regexp_like"))
          return unbuilt<Msg::regexp_like>();
        if (word_at(position_, "member")) return unbuilt<Msg::member_of>();
        return acc;
    }
  }
}

// ------------------------------------------------------------------ binary operator levels

Result<Expression> Parser::parse_bitwise_or() {
  QL_TRY(left, parse_bitwise_xor());
  while (check(TokenType::Pipe)) {
    ++position_;
    QL_TRY(right, parse_bitwise_xor());
    left = binary<Kind::BitwiseOr>(std::move(left), std::move(right));
  }
  return left;
}

Result<std::optional<Expression>> Parser::try_parse_bitwise_or() {
  const std::size_t save = position_;
  auto r = parse_bitwise_or();
  if (r) return std::optional<Expression>(std::move(r).value());
  if (position_ == save) return std::optional<Expression>();
  return unexpected(std::move(r).error());
}

Result<Expression> Parser::parse_bitwise_xor() {
  const TokenType op = features_.hash_is_bitwise_xor ? TokenType::Hash : TokenType::Caret;
  QL_TRY(left, parse_bitwise_and());
  while (check(op)) {
    ++position_;
    QL_TRY(right, parse_bitwise_and());
    left = binary<Kind::BitwiseXor>(std::move(left), std::move(right));
  }
  return left;
}

Result<Expression> Parser::parse_bitwise_and() {
  QL_TRY(left, parse_shift());
  while (check(TokenType::Amp)) {
    ++position_;
    QL_TRY(right, parse_shift());
    left = binary<Kind::BitwiseAnd>(std::move(left), std::move(right));
  }
  return left;
}

Result<Expression> Parser::parse_shift() {
  QL_TRY(left, parse_additive());
  while (check(TokenType::LtLt) || check(TokenType::GtGt)) {
    const bool l = check(TokenType::LtLt);
    ++position_;
    QL_TRY(right, parse_additive());
    left = l ? binary<Kind::BitwiseLeftShift>(std::move(left), std::move(right))
             : binary<Kind::BitwiseRightShift>(std::move(left), std::move(right));
  }
  return left;
}

Result<Expression> Parser::parse_additive() {
  QL_TRY(left, parse_multiplicative());
  return continue_binary_chain(std::move(left));
}

// The additive loop on a given left operand; shared with operands that start mid-chain.
static Result<Expression> additive_loop(Parser& p, Expression left, bool concat_ok,
                                        Result<Expression> (Parser::*operand)()) {
  while (true) {
    std::vector<std::string> lc = p.previous_trailing_comments();
    if (p.at_end()) return left;
    const TokenType t = p.peek().token_type;
    if (t == TokenType::Plus || t == TokenType::Dash || (t == TokenType::DPipe && concat_ok)) {
      Token op = p.advance();
      QL_TRY(right, (p.*operand)());
      std::vector<std::string> tc = p.previous_trailing_comments();
      if (t == TokenType::Plus)
        left = binary<Kind::Add>(std::move(left), std::move(right), std::move(lc), std::move(op.trailing_comments), std::move(tc));
      else if (t == TokenType::Dash)
        left = binary<Kind::Sub>(std::move(left), std::move(right), std::move(lc), std::move(op.trailing_comments), std::move(tc));
      else
        left = binary<Kind::Concat>(std::move(left), std::move(right), std::move(lc), std::move(op.trailing_comments), std::move(tc));
    } else if (t == TokenType::DQMark) {
      p.advance();
      QL_TRY(right, (p.*operand)());
      VarArgFunc f;
      f.expressions.push_back(std::move(left));
      f.expressions.push_back(std::move(right));
      left = Expression::make<Kind::Coalesce>(std::move(f));
    } else {
      return left;
    }
  }
}

Result<Expression> Parser::continue_binary_chain(Expression left) {
  const bool concat_ok = !features_.double_pipe_is_or;
  return additive_loop(*this, std::move(left), concat_ok, &Parser::parse_multiplicative);
}

Result<Expression> Parser::parse_multiplicative() {
  QL_TRY(left, parse_power());
  while (!at_end()) {
    const Token& tok = peek();
    const TokenType t = tok.token_type;
    Kind k;
    if (t == TokenType::Star) k = Kind::Mul;
    else if (t == TokenType::Slash) k = Kind::Div;
    else if (t == TokenType::Percent || t == TokenType::Mod) k = Kind::Mod;
    else if (t == TokenType::Div) k = Kind::IntDiv;
    else if ((t == TokenType::Identifier || t == TokenType::Var) && parser::eq_word(tok.text, "mod")) k = Kind::Mod;
    else if ((t == TokenType::Identifier || t == TokenType::Var) && parser::eq_word(tok.text, "div")) {
      if (t == TokenType::Var) {
        const Token* n = next_token();
        if (!n || n->token_type == TokenType::RParen || n->token_type == TokenType::Comma ||
            n->token_type == TokenType::Semicolon || n->token_type == TokenType::From || n->token_type == TokenType::Where)
          break;
      }
      k = Kind::IntDiv;
    } else {
      break;
    }
    ++position_;
    QL_TRY(right, parse_power());
    if (k == Kind::Mul) left = binary<Kind::Mul>(std::move(left), std::move(right));
    else if (k == Kind::Div) left = binary<Kind::Div>(std::move(left), std::move(right));
    else if (k == Kind::Mod) left = binary<Kind::Mod>(std::move(left), std::move(right));
    else {
      BinaryFunc f;
      f.this_ = std::move(left);
      f.expression = std::move(right);
      left = Expression::make<Kind::IntDiv>(std::move(f));
    }
  }
  while (check(TokenType::Var) && parser::eq_word(peek().text, "at")) {
    ++position_;
    if (!check(TokenType::Time)) return fail<Msg::expected_time_after_at>();
    ++position_;
    if (!(check(TokenType::Var) && parser::eq_word(peek().text, "zone")))
      return fail<Msg::expected_zone_after_at_time>();
    ++position_;
    QL_TRY(zone, parse_unary());
    AtTimeZone a;
    a.this_ = std::move(left);
    a.zone = std::move(zone);
    left = Expression::make<Kind::AtTimeZone>(std::move(a));
  }
  return left;
}

Result<Expression> Parser::parse_power() {
  QL_TRY(left, parse_unary());
  const bool caret = features_.caret_is_power;
  while (check(TokenType::DStar) || (caret && check(TokenType::Caret))) {
    const bool dstar = check(TokenType::DStar);
    ++position_;
    QL_TRY(right, parse_unary());
    BinaryFunc f;
    f.this_ = std::move(left);
    f.expression = std::move(right);
    if (dstar) f.original_name = std::string("**");
    left = Expression::make<Kind::Power>(std::move(f));
  }
  return left;
}

// ------------------------------------------------------------------ unary

namespace {

template <Kind K>
Expression unary_func(Expression e, std::optional<std::string> name = std::nullopt) {
  UnaryFunc f;
  f.this_ = std::move(e);
  f.original_name = std::move(name);
  return Expression::make<K>(std::move(f));
}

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

constexpr std::string_view kTypedLiteralWords[] = {
    "BOX",   "XML",     "BIT",     "LINE",     "LSEG",     "PATH",      "INET",      "CIDR",
    "UUID",  "JSON",    "POINT",   "JSONB",    "CIRCLE",   "VARBIT",    "POLYGON",   "MACADDR",
    "TSRANGE", "MACADDR8", "NUMRANGE", "INT4RANGE", "INT8RANGE", "TSTZRANGE", "DATERANGE"};

Expression make_cast(Expression e, DataType to, bool double_colon = false) {
  Cast c;
  c.this_ = std::move(e);
  c.to = std::move(to);
  c.double_colon_syntax = double_colon;
  return Expression::make<Kind::Cast>(std::move(c));
}

}  // namespace

Result<DataType> Parser::parse_type_parameterised_call(std::string_view upper_name) {
  if (check(TokenType::LParen) || check(TokenType::Lt))
    return unbuilt<Msg::data_type_parameters>(upper_name);
  if (upper_name == "JSON") return DataType(DataType::Json{});
  if (upper_name == "JSONB") return DataType(DataType::JsonB{});
  return unbuilt<Msg::data_type>(upper_name);
}

Result<Expression> Parser::parse_unary() {
  while (check(TokenType::Plus)) ++position_;
  if (!at_end()) {
    switch (peek().token_type) {
      case TokenType::Dash: {
        ++position_;
        QL_TRY(e, guarded([this] { return parse_unary(); }));
        return unary<Kind::Neg>(std::move(e));
      }
      case TokenType::PipeSlash: {
        ++position_;
        QL_TRY(e, guarded([this] { return parse_unary(); }));
        return unary_func<Kind::Sqrt>(std::move(e), std::string("|/"));
      }
      case TokenType::DPipeSlash: {
        ++position_;
        QL_TRY(e, guarded([this] { return parse_unary(); }));
        return unary_func<Kind::Cbrt>(std::move(e), std::string("||/"));
      }
      case TokenType::Tilde: {
        ++position_;
        QL_TRY(e, guarded([this] { return parse_unary(); }));
        return unary<Kind::BitwiseNot>(std::move(e));
      }
      default:
        break;
    }
    const bool duck = features_.at_sign_is_abs;
    if (check(TokenType::DAt) && duck) {
      ++position_;
      QL_TRY(e, guarded([this] { return parse_bitwise_or(); }));
      return unary_func<Kind::Abs>(std::move(e));
    }
    if (duck && check(TokenType::Var) && !peek().text.empty() && peek().text[0] == '@') {
      Token t = advance();
      Expression col = column_expr(ident(t.text.substr(1)));
      if (!at_end()) {
        switch (peek().token_type) {
          case TokenType::Dash: case TokenType::Plus: case TokenType::Star: case TokenType::Slash: case TokenType::Amp:
          case TokenType::Pipe: case TokenType::Caret: case TokenType::LtLt: case TokenType::GtGt: case TokenType::Percent: {
            QL_TRY(chain, guarded([this, &col] { return continue_binary_chain(std::move(col)); }));
            return unary_func<Kind::Abs>(std::move(chain));
          }
          default:
            break;
        }
      }
      return unary_func<Kind::Abs>(std::move(col));
    }
    if (check(TokenType::DAt) && (check_next(TokenType::LParen) || check_next(TokenType::Dash))) {
      ++position_;
      QL_TRY(e, guarded([this] { return parse_bitwise_or(); }));
      return unary_func<Kind::Abs>(std::move(e));
    }
    if (check(TokenType::Prior)) {
      const Token* n = next_token();
      if (n && n->token_type != TokenType::RParen && n->token_type != TokenType::Comma &&
          n->token_type != TokenType::Semicolon && n->token_type != TokenType::As) {
        ++position_;
        QL_TRY(e, guarded([this] { return parse_bitwise_or(); }));
        Prior pr;
        pr.this_ = std::move(e);
        return Expression::make<Kind::Prior>(std::move(pr));
      }
    }
    // Typed literal: a type word directly before a string.
    if ((check(TokenType::Identifier) || check(TokenType::Var)) && check_next(TokenType::String)) {
      const std::string word = upper(peek().text);
      if (std::find(std::begin(kTypedLiteralWords), std::end(kTypedLiteralWords), word) != std::end(kTypedLiteralWords)) {
        const std::size_t save = position_;
        ++position_;
        auto type = parse_type_parameterised_call(word);
        if (!type || !check(TokenType::String)) {
          position_ = save;
          if (!type) return unexpected(std::move(type).error());
        } else {
          Expression lit = string_lit(take_text());
          Expression result;
          const bool json = std::holds_alternative<DataType::Json>(type->v) || std::holds_alternative<DataType::JsonB>(type->v) ||
                            word == "JSON" || word == "JSONB";
          if (json)
            result = unary_func<Kind::ParseJson>(std::move(lit));
          else
            result = make_cast(std::move(lit), std::move(*type));
          return parse_operand_suffixes(std::move(result));
        }
      }
    }
    const bool plain = features_.type_shorthand_literals;
    if (plain && (check_next(TokenType::Number) || check_next(TokenType::String)) && is_data_type_word()) {
      const std::size_t save = position_;
      auto type = shorthand_type(upper(peek().text));
      if (type) {
        ++position_;
        Token lit = advance();
        Expression e = lit.token_type == TokenType::String ? string_lit(std::move(lit.text)) : number_lit(std::move(lit.text));
        return parse_operand_suffixes(make_cast(std::move(e), std::move(*type)));
      }
      position_ = save;
    }
  }
  QL_TRY(operand, parse_primary());
  return parse_operand_suffixes(std::move(operand));
}

// ------------------------------------------------------------------ suffixes

Result<Expression> Parser::parse_operand_suffixes(Expression operand) {
  if (check(TokenType::LParen) && check_next(TokenType::Plus) && token_at(position_ + 2) &&
      token_at(position_ + 2)->token_type == TokenType::RParen) {
    position_ += 3;
    if (auto* c = operand.get_if<Kind::Column>()) c->join_mark = true;
  }
  if (check(TokenType::Exclamation)) return unbuilt<Msg::model_attribute>();
  if (features_.colon_json_path && check(TokenType::Colon) && !check_next(TokenType::Colon)) {
    const Kind k = operand.kind();
    const bool path_operand = k == Kind::Identifier || k == Kind::Column || k == Kind::Function || k == Kind::ParseJson ||
                              k == Kind::Placeholder || k == Kind::Dot || k == Kind::JSONExtract;
    const Token* n = next_token();
    if (path_operand && n &&
        (is_name_token(n->token_type) || n->token_type == TokenType::LBracket ||
         parser::is_non_reserved_token_type(n->token_type) || parser::can_be_alias(n, features_.join_keywords_as_aliases)))
      return unbuilt<Msg::colon_json_path>();
  }
  if (features_.double_colon_json_path) {
    while (check(TokenType::DColon) || check(TokenType::DColonDollar) || check(TokenType::DColonPercent) ||
           check(TokenType::DColonQMark)) {
      const TokenType op = advance().token_type;
      const bool key = check(TokenType::Identifier) || check(TokenType::Var) || (op == TokenType::DColon && check(TokenType::Number));
      if (!key) {
        const char* sym = op == TokenType::DColon ? "::" : op == TokenType::DColonDollar ? "::$" : op == TokenType::DColonPercent ? "::%" : "::?";
        return fail<Msg::expected_json_key>(sym);
      }
      std::string text = take_text();
      if (op == TokenType::DColonQMark) text = "?" + text;
      Function f;
      f.name = op == TokenType::DColonDollar ? "JSON_EXTRACT_STRING" : op == TokenType::DColonPercent ? "JSON_EXTRACT_DOUBLE" : "JSON_EXTRACT_JSON";
      f.args.push_back(std::move(operand));
      f.args.push_back(string_lit(std::move(text)));
      operand = Expression::make<Kind::Function>(std::move(f));
    }
  } else if (check(TokenType::DColon)) {
    return unbuilt<Msg::double_colon_cast>();
  }
  if (features_.format_phrase && check(TokenType::LParen) && check_next(TokenType::Format))
    return unbuilt<Msg::format_phrase>();
  return operand;
}

Result<Expression> Parser::parse_postfix(Expression operand) {
  while (true) {
    if (features_.empty_brackets_json_cast && check(TokenType::LBracket) && check_next(TokenType::RBracket)) {
      // x[] reads as Array(Json), each further [] adds one Array level.
      position_ += 2;
      DataType type(DataType::Json{});
      while (check(TokenType::LBracket) && check_next(TokenType::RBracket)) {
        position_ += 2;
        type = DataType(DataType::Array{Box<DataType>(std::move(type)), std::nullopt});
      }
      JSONCast jc;
      jc.this_ = std::move(operand);
      jc.to = DataType(DataType::Array{Box<DataType>(std::move(type)), std::nullopt});
      operand = Expression::make<Kind::JSONCast>(std::move(jc));
      continue;
    }
    if (at_end()) return operand;
    switch (peek().token_type) {
      case TokenType::LBracket: return unbuilt<Msg::subscript>();
      case TokenType::Dot: return unbuilt<Msg::member_access>();
      case TokenType::DotColon: return unbuilt<Msg::dot_colon_cast>();
      case TokenType::DColon: case TokenType::DColonDollar: case TokenType::DColonPercent: case TokenType::DColonQMark:
      case TokenType::ColonGt: case TokenType::NColonGt: case TokenType::QDColon: {
        const TokenType op = peek().token_type;
        if (features_.double_colon_json_path && op != TokenType::ColonGt && op != TokenType::NColonGt &&
            op != TokenType::QDColon) {
          ++position_;
          const bool key = check(TokenType::Number) || check(TokenType::Identifier) || check(TokenType::Var) ||
                           (op == TokenType::DColon && check(TokenType::QuotedIdentifier));
          const char* sym = op == TokenType::DColon ? "::" : op == TokenType::DColonDollar ? "::$"
                                                      : op == TokenType::DColonPercent ? "::%" : "::?";
          if (!key) return fail<Msg::expected_json_path_key>(sym);
          Function f;
          f.name = op == TokenType::DColon         ? "JSON_EXTRACT_JSON"
                   : op == TokenType::DColonDollar  ? "JSON_EXTRACT_STRING"
                   : op == TokenType::DColonPercent ? "JSON_EXTRACT_DOUBLE"
                                                    : "__SS_JSON_PATH_QMARK__";
          f.args.push_back(std::move(operand));
          f.args.push_back(string_lit(take_text()));
          operand = Expression::make<Kind::Function>(std::move(f));
          continue;
        }
        return unbuilt<Msg::cast_operator>(peek().text);
      }
      case TokenType::Collate: {
        ++position_;
        CollationExpr c;
        if (check(TokenType::String)) {
          c.collation = take_text();
          c.quoted = true;
        } else if (check(TokenType::QuotedIdentifier)) {
          c.collation = take_text();
          c.double_quoted = true;
        } else {
          QL_TRY(name, parse_identifier());
          c.collation = std::move(name);
        }
        c.this_ = std::move(operand);
        operand = Expression::make<Kind::Collation>(std::move(c));
        continue;
      }
      case TokenType::Arrow:
        if (features_.arrow_is_lambda) return operand;
        return unbuilt<Msg::json_arrow>();
      case TokenType::DArrow: case TokenType::HashArrow: case TokenType::DHashArrow:
        return unbuilt<Msg::json_arrow>();
      case TokenType::LParen:
        if (operand.is(Kind::Column) && check_next(TokenType::Plus) && token_at(position_ + 2) &&
            token_at(position_ + 2)->token_type == TokenType::RParen) {
          position_ += 3;
          operand.get<Kind::Column>().join_mark = true;
        }
        return operand;
      default:
        return operand;
    }
  }
}

Result<Expression> Parser::parse_call_suffixes(Expression e) {
  QL_TRY(op, parse_postfix(std::move(e)));
  if (features_.interval_unit_after_call && !at_end()) {
    static constexpr std::string_view kUnits[] = {"YEAR", "MONTH", "DAY", "HOUR", "MINUTE", "SECOND"};
    for (std::string_view u : kUnits) {
      if (parser::eq_word(peek().text, u)) {
        const Token* n = next_token();
        if (n && (n->token_type == TokenType::LParen || parser::eq_word(n->text, "to")))
          return unbuilt<Msg::interval_qualifier>();
      }
    }
  }
  if (check(TokenType::Within) && check_next(TokenType::Group)) return unbuilt<Msg::within_group>();
  if (check(TokenType::Filter)) return unbuilt<Msg::filter>();
  if (features_.null_treatment_after_call && (check(TokenType::Respect) || check(TokenType::Ignore)) &&
      check_next(TokenType::Nulls))
    position_ += 2;
  if (check(TokenType::Keep) && check_next(TokenType::LParen)) return unbuilt<Msg::keep>();
  if (check(TokenType::Over)) return unbuilt<Msg::over>();
  return op;
}

// ------------------------------------------------------------------ operands

Result<Expression> Parser::parse_primary() {
  if (depth_ >= kMaxExpressionDepth)
    return fail<Msg::nesting_too_deep>(kMaxExpressionDepth);
  ++depth_;
  auto r = guarded([this] { return parse_primary_inner(); });
  --depth_;
  return r;
}

Result<Expression> Parser::parse_number_literal(const Token& tok) {
  const std::string& text = tok.text;
  const auto mysql_bad_hex = [&] {
    if (text.size() <= 2 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return false;
    return !std::all_of(text.begin() + 2, text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
  };
  if (features_.bad_hex_as_identifier && mysql_bad_hex())
    return parse_postfix(Expression::make<Kind::Identifier>(ident(text, true)));
  if (features_.split_hex_literals && text == "0" && !at_end()) {
    const Token& n = peek();
    if (n.span.start == tok.span.end && (n.token_type == TokenType::Var || n.token_type == TokenType::Identifier) &&
        n.text.size() > 1 && (n.text[0] == 'x' || n.text[0] == 'X') &&
        std::all_of(n.text.begin() + 1, n.text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; })) {
      std::string digits = take_text().substr(1);
      return parse_postfix(Expression::make<Kind::Literal>(Literal(Literal::HexString{std::move(digits)})));
    }
  }
  if (features_.underscore_number_suffix && !at_end()) {
    const Token& n = peek();
    if (n.span.start == tok.span.end && (n.token_type == TokenType::Var || n.token_type == TokenType::Identifier) &&
        !n.text.empty() && n.text[0] == '_') {
      std::string joined = text + take_text();
      return parse_postfix(number_lit(std::move(joined)));
    }
  }
  const auto dc = text.find("::");
  if (dc != std::string::npos) {
    std::string type = text.substr(dc + 2);
    DataType dt;
    if (type == "FLOAT") dt = DataType(DataType::Float{});
    else if (type == "BIGINT") dt = DataType(DataType::BigInt{});
    else if (type == "DOUBLE") dt = DataType(DataType::Double{});
    else if (type == "TINYINT") dt = DataType(DataType::TinyInt{});
    else if (type == "DECIMAL") dt = DataType(DataType::Decimal{});
    else if (type == "SMALLINT") dt = DataType(DataType::SmallInt{});
    else dt = DataType(DataType::Custom{type});
    return parse_postfix(make_cast(number_lit(text.substr(0, dc)), std::move(dt)));
  }
  return parse_postfix(number_lit(text));
}

Result<Expression> Parser::parse_keyword_typed_literal() {
  Token tok = advance();
  const bool paren = check(TokenType::LParen);
  const bool str = check(TokenType::String);
  switch (tok.token_type) {
    case TokenType::Date:
      if (paren) return unbuilt<Msg::function_call>("DATE");
      if (str) {
        std::string s = take_text();
        if (features_.typed_literal_casts) return make_cast(string_lit(std::move(s)), DataType(DataType::Date{}));
        return Expression::make<Kind::Literal>(Literal(Literal::Date{std::move(s)}));
      }
      return column_expr(ident(tok.text));
    case TokenType::Time:
      if (paren) return unbuilt<Msg::function_call>("TIME");
      if (str) return Expression::make<Kind::Literal>(Literal(Literal::Time{take_text()}));
      return parse_postfix(column_expr(ident(tok.text)));
    case TokenType::DateTime:
      if (paren) return unbuilt<Msg::function_call>("DATETIME");
      if (str) return Expression::make<Kind::Literal>(Literal(Literal::Datetime{take_text()}));
      return column_expr(ident(tok.text));
    default: {  // Timestamp
      if (str) {
        std::string s = take_text();
        if (features_.typed_literal_casts) return make_cast(string_lit(std::move(s)), DataType(DataType::Timestamp{std::nullopt, false}));
        return Expression::make<Kind::Literal>(Literal(Literal::Timestamp{std::move(s)}));
      }
      // The type itself, or a cast of the string that follows it.
      auto finish = [this](DataType type) -> Result<Expression> {
        if (check(TokenType::String)) return make_cast(string_lit(take_text()), std::move(type));
        return Expression::make<Kind::DataType>(std::move(type));
      };
      auto time_zone_words = [this] {
        match_word("TIME");
        match_word("ZONE");
      };
      if (paren) {
        const Token* num = token_at(position_ + 1);
        std::size_t after = position_ + 2;
        if (token_at(after) && token_at(after)->token_type == TokenType::RParen) ++after;
        const Token* follow = token_at(after);
        const bool precision = num && num->token_type == TokenType::Number && follow &&
                               (follow->token_type == TokenType::With || follow->token_type == TokenType::String ||
                                parser::eq_word(follow->text, "WITHOUT"));
        if (!precision) return unbuilt<Msg::function_call>("TIMESTAMP");
        ++position_;
        QL_TRY(p, parse_signed_number());
        QL_TRY_VOID(expect(TokenType::RParen));
        if (p < 0 || p > 0xFFFFFFFFll) return fail<Msg::invalid_number>(p);
        const auto prec = static_cast<std::uint32_t>(p);
        if (check(TokenType::With) && check_next(TokenType::Local)) {
          position_ += 2;
          time_zone_words();
          return finish(DataType(DataType::Custom{fmt::format("TIMESTAMPLTZ({})", prec)}));
        }
        if (match(TokenType::With)) {
          time_zone_words();
          return finish(DataType(DataType::Timestamp{prec, true}));
        }
        if (match_word("WITHOUT")) time_zone_words();
        return finish(DataType(DataType::Timestamp{prec, false}));
      }
      if (check(TokenType::With) && next_token() &&
          (parser::eq_word(next_token()->text, "LOCAL") || parser::eq_word(next_token()->text, "TIME"))) {
        ++position_;
        if (match(TokenType::Local)) {
          time_zone_words();
          return finish(DataType(DataType::Custom{"TIMESTAMPLTZ"}));
        }
        time_zone_words();
        return finish(DataType(DataType::Timestamp{std::nullopt, true}));
      }
      if (match_word("WITHOUT")) {
        time_zone_words();
        return finish(DataType(DataType::Timestamp{std::nullopt, false}));
      }
      return column_expr(ident(tok.text));
    }
  }
}

Result<std::int64_t> Parser::parse_signed_number() {
  const bool negative = match(TokenType::Dash);
  if (!check(TokenType::Number)) return fail<Msg::expected_number>();
  const std::string& text = peek().text;
  std::int64_t value = 0;
  bool ok = !text.empty();
  for (char c : text) {
    if (c < '0' || c > '9' || value > (INT64_MAX - (c - '0')) / 10) {
      ok = false;
      break;
    }
    value = value * 10 + (c - '0');
  }
  if (!ok) return fail<Msg::invalid_number>(text);
  ++position_;
  return negative ? -value : value;
}

Result<Expression> Parser::parse_call_chain() {
  const Token& cur = peek();
  const Token* n = next_token();
  if (!n || (n->token_type != TokenType::LParen && n->token_type != TokenType::Dot)) {
    const std::string up = upper(cur.text);
    if (function_registry::is_no_paren_function(up) && !(!features_.bare_current_timestamp && up == "CURRENT_TIMESTAMP")) {
      Function f;
      f.name = take_text();
      f.no_parens = true;
      return parse_postfix(Expression::make<Kind::Function>(std::move(f)));
    }
  }
  QL_TRY(name, parse_name_token());
  if (check(TokenType::LParen) && !(features_.format_phrase && check_next(TokenType::Format)))
    return unbuilt<Msg::function_call>(name.name);
  if (check(TokenType::Dot)) return parse_dotted_column(std::move(name));
  if (!name.quoted && features_.pseudocolumns) {
    static constexpr std::pair<std::string_view, PseudocolumnKind> kPseudo[] = {
        {"ROWNUM", PseudocolumnKind::Rownum}, {"ROWID", PseudocolumnKind::Rowid},
        {"LEVEL", PseudocolumnKind::Level},   {"SYSDATE", PseudocolumnKind::Sysdate},
        {"OBJECT_ID", PseudocolumnKind::ObjectId}, {"OBJECT_VALUE", PseudocolumnKind::ObjectValue}};
    const std::string up = upper(name.name);
    for (const auto& [w, k] : kPseudo) {
      if (up == w) {
        Pseudocolumn pc;
        pc.kind = k;
        return Expression::make<Kind::Pseudocolumn>(std::move(pc));
      }
    }
  }
  if (check(TokenType::Arrow) && !check_next(TokenType::String)) {
    ++position_;
    std::vector<Identifier> params;
    params.push_back(std::move(name));
    return lambda_body(std::move(params));
  }
  return parse_postfix(column_expr(std::move(name), previous_trailing_comments()));
}

Result<Expression> Parser::parse_star_modifiers(std::optional<Identifier> table, std::vector<std::string> comments) {
  if (check(TokenType::Except) || check(TokenType::Exclude) || check(TokenType::Replace) || check(TokenType::Rename))
    return unbuilt<Msg::star_modifier>(upper(peek().text));
  Star s;
  s.table = std::move(table);
  s.trailing_comments = std::move(comments);
  return Expression::make<Kind::Star>(std::move(s));
}

Result<Expression> Parser::parse_dotted_column(Identifier first) {
  ++position_;  // the dot
  if (check(TokenType::Star)) {
    ++position_;
    return parse_star_modifiers(std::move(first), {});
  }
  if (check(TokenType::Number)) {
    Token num = advance();
    DotAccess d;
    d.this_ = column_expr(std::move(first));
    d.field = ident(std::move(num.text));
    return parse_postfix(Expression::make<Kind::Dot>(std::move(d)));
  }
  if (features_.extended_dot_access && check(TokenType::Caret)) {
    ++position_;
    std::string field = "^";
    if (check(TokenType::Identifier) || check(TokenType::Var) || is_non_reserved_keyword()) field += take_text();
    DotAccess d;
    d.this_ = column_expr(std::move(first));
    d.field = ident(std::move(field));
    return parse_postfix(Expression::make<Kind::Dot>(std::move(d)));
  }
  if (features_.extended_dot_access && check(TokenType::Dash) && check_next(TokenType::Number)) {
    ++position_;
    DotAccess d;
    d.this_ = column_expr(std::move(first));
    d.field = ident("-" + take_text());
    return parse_postfix(Expression::make<Kind::Dot>(std::move(d)));
  }
  QL_TRY(second, parse_identifier_or_placeholder());
  Column c;
  c.name = std::move(second);
  c.table = std::move(first);
  if (check(TokenType::LParen) && check_next(TokenType::Plus) && token_at(position_ + 2) &&
      token_at(position_ + 2)->token_type == TokenType::RParen) {
    position_ += 3;
    c.join_mark = true;
  } else if (check(TokenType::LParen)) {
    return unbuilt<Msg::method_call>(c.name.name);
  }
  c.trailing_comments = previous_trailing_comments();
  return parse_postfix(Expression::make<Kind::Column>(std::move(c)));
}

// A keyword token standing where a column name is expected.
Result<Expression> Parser::parse_keyword_as_name() {
  if (check_next(TokenType::LParen))
    return unbuilt<Msg::function_call>(peek().text);
  Token t = advance();
  if (check(TokenType::Dot)) return parse_dotted_column(ident(std::move(t.text)));
  return parse_postfix(column_expr(ident(std::move(t.text)), std::move(t.trailing_comments)));
}

namespace {

constexpr std::string_view kIntroducers[] = {
    "_ARMSCII8", "_ASCII",   "_BIG5",   "_BINARY", "_CP1250",  "_CP1251", "_CP1256", "_CP1257", "_CP850",
    "_CP852",    "_CP866",   "_CP932",  "_DEC8",   "_EUCJPMS", "_EUCKR",  "_GB18030", "_GB2312", "_GBK",
    "_GEOSTD8",  "_GREEK",   "_HEBREW", "_HP8",    "_KEYBCS2", "_KOI8R",  "_KOI8U",  "_LATIN1", "_LATIN2",
    "_LATIN5",   "_LATIN7",  "_MACCE",  "_MACROMAN", "_SJIS",  "_SWE7",   "_TIS620", "_UCS2",   "_UJIS",
    "_UTF16",    "_UTF16LE", "_UTF32",  "_UTF8",   "_UTF8MB3", "_UTF8MB4"};

}  // namespace

Result<Expression> Parser::parse_primary_inner() {
  if (at_end()) {
    if (tokens_.empty()) return unexpected(empty_token_list());
    return fail<Msg::unexpected_token>(token_type_name(peek().token_type));
  }
  const Token& cur = peek();
  const TokenType t = cur.token_type;
  // 1. Prefix words.
  if (t == TokenType::Var && parser::eq_word(cur.text, "APPROXIMATE") && next_token() &&
      parser::eq_word(next_token()->text, "COUNT"))
    return unbuilt<Msg::approximate_count>();
  if (parser::eq_word(cur.text, "CONNECT_BY_ROOT")) return unbuilt<Msg::connect_by_root>();
  if (features_.variadic_arguments && t == TokenType::Var &&
      parser::eq_word(cur.text, "VARIADIC"))
    return unbuilt<Msg::variadic>();
  if (features_.charset_introducers &&
      (t == TokenType::Var || t == TokenType::Identifier) && !cur.text.empty() && cur.text[0] == '_' &&
      (check_next(TokenType::String) || check_next(TokenType::BitString) || check_next(TokenType::HexString))) {
    const std::string up = upper(cur.text);
    if (std::find(std::begin(kIntroducers), std::end(kIntroducers), up) != std::end(kIntroducers))
      return unbuilt<Msg::charset_introducer>();
  }
  // 2. First switch.
  switch (t) {
    case TokenType::LParen: {
      Token open = advance();
      return parse_paren_operand(std::move(open.trailing_comments));
    }
    case TokenType::LBracket: return unbuilt<Msg::array_literal>();
    case TokenType::LBrace: return unbuilt<Msg::brace_literal>();
    case TokenType::True: case TokenType::False: {
      BooleanLiteral b;
      b.value = advance().token_type == TokenType::True;
      return Expression::make<Kind::Boolean>(std::move(b));
    }
    case TokenType::Null:
      ++position_;
      return Expression::make<Kind::Null>();
    case TokenType::Lambda: return unbuilt<Msg::lambda_keyword>();
    default:
      break;
  }
  // 3. Second switch.
  bool name_path = false;
  switch (t) {
    case TokenType::Cast: case TokenType::TryCast: case TokenType::SafeCast:
      return unbuilt<Msg::keyword_form>(upper(cur.text));
    case TokenType::Case:
      if (check_next(TokenType::Dot)) {
        name_path = can_be_alias();
        break;
      }
      return unbuilt<Msg::case_expression>();
    case TokenType::Exists:
      if (features_.exists_as_name && !check_next(TokenType::LParen))
        return Expression::make<Kind::Identifier>(ident(take_text()));
      return unbuilt<Msg::exists>();
    case TokenType::Star: return unbuilt<Msg::star_position>();
    case TokenType::String: {
      Token s = advance();
      if (!check(TokenType::String)) return parse_postfix(string_lit(std::move(s.text)));
      Function f;
      f.name = "CONCAT";
      f.args.push_back(string_lit(std::move(s.text)));
      while (check(TokenType::String)) f.args.push_back(string_lit(take_text()));
      return parse_postfix(Expression::make<Kind::Function>(std::move(f)));
    }
    case TokenType::Number: {
      Token n = advance();
      return parse_number_literal(n);
    }
    case TokenType::DollarString: return parse_postfix(Expression::make<Kind::Literal>(Literal(Literal::DollarString{take_text()})));
    case TokenType::TripleDoubleQuotedString:
      return parse_postfix(Expression::make<Kind::Literal>(Literal(Literal::TripleQuotedString{take_text(), U'"'})));
    case TokenType::TripleSingleQuotedString:
      return parse_postfix(Expression::make<Kind::Literal>(Literal(Literal::TripleQuotedString{take_text(), U'\''})));
    case TokenType::BitString: return parse_postfix(Expression::make<Kind::Literal>(Literal(Literal::BitString{take_text()})));
    case TokenType::HexString: return parse_postfix(Expression::make<Kind::Literal>(Literal(Literal::HexString{take_text()})));
    case TokenType::ByteString: return parse_postfix(Expression::make<Kind::Literal>(Literal(Literal::ByteString{take_text()})));
    case TokenType::NationalString: return parse_postfix(Expression::make<Kind::Literal>(Literal(Literal::NationalString{take_text()})));
    case TokenType::EscapeString: return parse_postfix(Expression::make<Kind::Literal>(Literal(Literal::EscapeString{take_text()})));
    case TokenType::RawString: return parse_postfix(Expression::make<Kind::Literal>(Literal(Literal::RawString{take_text()})));
    case TokenType::HexNumber: {
      Token h = advance();
      const std::string& text = h.text;
      if (features_.bad_hex_as_identifier && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') &&
          !std::all_of(text.begin() + 2, text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }))
        return parse_postfix(Expression::make<Kind::Identifier>(ident(text, true)));
      return parse_postfix(Expression::make<Kind::Literal>(Literal(Literal::HexNumber{text})));
    }
    case TokenType::Time: case TokenType::Timestamp: case TokenType::DateTime: case TokenType::Date:
      return parse_keyword_typed_literal();
    case TokenType::Identifier: case TokenType::QuotedIdentifier: case TokenType::Var:
      name_path = true;
      break;
    case TokenType::Interval: {
      const Token* n = next_token();
      if (n && (n->token_type == TokenType::String || n->token_type == TokenType::Number ||
                n->token_type == TokenType::Dash || n->token_type == TokenType::Plus ||
                n->token_type == TokenType::LParen || is_name_token(n->token_type)))
        return unbuilt<Msg::interval>();
      return Expression::make<Kind::Identifier>(ident(take_text()));
    }
    case TokenType::Row:
      if (check_next(TokenType::LParen)) return unbuilt<Msg::row_constructor>();
      name_path = can_be_alias();
      break;
    default:
      name_path = can_be_alias();
      break;
  }
  // 5. Name path.
  if (name_path) {
    const std::string up = upper(cur.text);
    if ((up == "STRUCT" || up == "ARRAY" || up == "MAP") && check_next(TokenType::Lt))
      return unbuilt<Msg::typed_constructor>(up);
    if (up == "MAP" && check_next(TokenType::LBrace)) return unbuilt<Msg::map_literal>();
  }
  // 6. Keyword and word forms.
  const Token* n = next_token();
  const TokenType nt = n ? n->token_type : TokenType::Eof;
  if (t == TokenType::Var && parser::eq_word(cur.text, "BINARY") && n && nt != TokenType::LParen &&
      nt != TokenType::RParen && nt != TokenType::Dot && nt != TokenType::Comma && nt != TokenType::Semicolon &&
      nt != TokenType::Eof)
    return unbuilt<Msg::binary_cast>();
  if ((t == TokenType::Case || t == TokenType::Top) && nt == TokenType::Dot) {
    Token k = advance();
    return parse_dotted_column(ident(std::move(k.text)));
  }
  if (((t == TokenType::RLike || t == TokenType::Insert) ||
       (features_.set_operation_words_as_names && (t == TokenType::Except || t == TokenType::Intersect))) &&
      nt == TokenType::LParen)
    return unbuilt<Msg::function_call>(upper(cur.text));
  if (t == TokenType::CurrentDate || t == TokenType::CurrentDateTime || t == TokenType::CurrentTime ||
      t == TokenType::CurrentTimestamp)
    return unbuilt<Msg::keyword_form>(upper(cur.text));
  if (is_name_token(t) && nt == TokenType::String) {
    const std::string up = upper(cur.text);
    if (up == "NUMERIC" || up == "DECIMAL" || up == "BIGNUMERIC" || up == "BIGDECIMAL") {
      position_ += 1;
      Expression lit = string_lit(take_text());
      return make_cast(std::move(lit), DataType(DataType::Decimal{}));
    }
  }
  if (is_name_token(t)) return parse_call_chain();
  if (t == TokenType::If && (!n || (nt != TokenType::Dot &&
                                    (nt != TokenType::LParen || !features_.if_function_call))))
    return unbuilt<Msg::if_expression>();
  if (t == TokenType::Next && n && token_at(position_ + 2) && parser::eq_word(n->text, "VALUE") &&
      parser::eq_word(token_at(position_ + 2)->text, "FOR"))
    return unbuilt<Msg::next_value_for>();
  if (features_.keywords_as_names && is_non_reserved_keyword()) return parse_keyword_as_name();
  if (t == TokenType::Percent) return parse_marker();
  if (can_be_alias()) return parse_keyword_as_name();
  switch (t) {
    case TokenType::Colon: case TokenType::DAt: case TokenType::AtAt: case TokenType::Dollar: case TokenType::Parameter:
    case TokenType::QDColon:
      return parse_marker();
    case TokenType::Left: case TokenType::Next: case TokenType::Only: case TokenType::Outer: case TokenType::Right:
    case TokenType::All: case TokenType::Full: case TokenType::If:
      if (nt == TokenType::Dot) {
        Token k = advance();
        return parse_dotted_column(ident(std::move(k.text)));
      }
      if (t == TokenType::Next && nt == TokenType::LParen) return unbuilt<Msg::function_call>("NEXT");
      break;
    default:
      break;
  }
  if (can_start_name() && (!n || (nt != TokenType::Join && nt != TokenType::LParen))) {
    Token k = advance();
    return parse_postfix(column_expr(ident(std::move(k.text)), std::move(k.trailing_comments)));
  }
  return fail<Msg::unexpected_token>(token_type_name(t));
}

// ------------------------------------------------------------------ parameters and variables

namespace {

// Digits only, an optional leading '+', at most 2^32 - 1.
std::optional<std::uint32_t> marker_number(std::string_view text) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    if (v > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

Expression parameter(PlaceholderStyle style, std::optional<std::string> name = std::nullopt,
                     std::optional<std::uint32_t> index = std::nullopt) {
  Parameter p;
  p.style = style;
  p.name = std::move(name);
  p.index = index;
  return Expression::make<Kind::Parameter>(std::move(p));
}

}  // namespace

Result<Expression> Parser::parse_marker() {
  const TokenType t = peek().token_type;
  auto name_like = [this](bool quoted_ok) {
    if (at_end()) return false;
    const TokenType k = peek().token_type;
    return k == TokenType::Identifier || k == TokenType::Var || (quoted_ok && k == TokenType::QuotedIdentifier) ||
           can_be_alias();
  };
  switch (t) {
    case TokenType::Colon: {
      ++position_;
      if (check(TokenType::Number)) {
        const auto idx = marker_number(peek().text);
        if (!idx) return fail<Msg::invalid_colon_parameter>(peek().text);
        ++position_;
        return parameter(PlaceholderStyle::Colon, std::nullopt, idx);
      }
      if (!name_like(true)) return fail<Msg::expected_colon_parameter_name>();
      return parameter(PlaceholderStyle::Colon, take_text());
    }
    case TokenType::DAt: {
      ++position_;
      Parameter p;
      p.style = PlaceholderStyle::At;
      const TokenType k = at_end() ? TokenType::Eof : peek().token_type;
      if (at_end()) return fail<Msg::expected_variable_name>();
      if (k == TokenType::String) p.string_quoted = true;
      else if (k == TokenType::QuotedIdentifier) p.quoted = true;
      else if (k != TokenType::Number && k != TokenType::Identifier && k != TokenType::Var &&
               !parser::is_non_reserved_token_type(k))
        return fail<Msg::expected_variable_name>();
      p.name = take_text();
      return Expression::make<Kind::Parameter>(std::move(p));
    }
    case TokenType::AtAt: {
      ++position_;
      std::string name;
      if (check(TokenType::Identifier) || check(TokenType::Var)) {
        name = take_text();
        if (check(TokenType::Dot)) {
          ++position_;
          if (check(TokenType::Identifier) || check(TokenType::Var) || (!at_end() && can_be_alias()))
            name += "." + take_text();
        }
      } else if (!at_end() && is_non_reserved_keyword()) {
        name = take_text();
      } else {
        return fail<Msg::expected_system_variable_name>();
      }
      return parameter(PlaceholderStyle::DoubleAt, std::move(name));
    }
    case TokenType::Dollar: {
      ++position_;
      if (check(TokenType::Number)) {
        const auto idx = marker_number(peek().text);
        if (!idx) return fail<Msg::invalid_dollar_parameter>(peek().text);
        ++position_;
        // No colon path applies to a parameter, so only the postfix operators follow.
        return parse_postfix(parameter(PlaceholderStyle::Dollar, std::nullopt, idx));
      }
      if (check(TokenType::LBrace)) {
        ++position_;
        if (!name_like(true)) return fail<Msg::expected_dollar_brace_name>();
        Parameter p;
        p.style = PlaceholderStyle::DollarBrace;
        p.name = take_text();
        if (match(TokenType::Colon)) {
          if (!name_like(true)) return fail<Msg::expected_dollar_brace_expression>();
          p.expression = take_text();
        }
        QL_TRY(close, expect(TokenType::RBrace));
        (void)close;
        return Expression::make<Kind::Parameter>(std::move(p));
      }
      if (name_like(false)) return parameter(PlaceholderStyle::Dollar, take_text());
      return fail<Msg::expected_dollar_parameter>();
    }
    case TokenType::Parameter: {
      const auto idx = marker_number(peek().text);
      ++position_;
      if (!idx) return Expression::make<Kind::Placeholder>(Placeholder{});
      return parse_postfix(parameter(PlaceholderStyle::Dollar, std::nullopt, idx));
    }
    case TokenType::Percent: {
      const Token* n = next_token();
      if (n && n->token_type == TokenType::LParen) {
        position_ += 2;
        if (!name_like(true)) return fail<Msg::expected_percent_parameter_name>();
        std::string name = take_text();
        QL_TRY(close, expect(TokenType::RParen));
        (void)close;
        if (check(TokenType::Var) && peek().text == "s") ++position_;
        return parameter(PlaceholderStyle::Percent, std::move(name));
      }
      if (n && n->token_type == TokenType::Var && n->text == "s") {
        position_ += 2;
        return parameter(PlaceholderStyle::Percent);
      }
      return fail<Msg::expected_percent_parameter>();
    }
    case TokenType::QDColon:
      // The cast-type rule is not built yet.
      return unbuilt<Msg::double_colon_cast>();
    default:
      return fail<Msg::unexpected_token>(token_type_name(t));
  }
}

// ------------------------------------------------------------------ lambdas and parenthesised operands

namespace {

// A lambda parameter written as an expression: an identifier, or a column whose table part is dropped.
std::optional<Identifier> lambda_parameter(Expression& e) {
  if (auto* id = e.get_if<Kind::Identifier>()) return std::move(*id);
  if (auto* c = e.get_if<Kind::Column>()) return std::move(c->name);
  return std::nullopt;
}

}  // namespace

Result<Expression> Parser::lambda_body(std::vector<Identifier> parameters) {
  QL_TRY(body, parse_expression());
  LambdaExpr l;
  l.parameters = std::move(parameters);
  l.body = std::move(body);
  return Expression::make<Kind::Lambda>(std::move(l));
}

Result<Expression> Parser::parse_paren_operand(std::vector<std::string> paren_comments) {
  if (check(TokenType::RParen)) {
    ++position_;
    if (match(TokenType::Arrow) || match(TokenType::FArrow)) return lambda_body({});
    return parse_postfix(Expression::make<Kind::Tuple>(Tuple{}));
  }
  if (check(TokenType::Values)) return unbuilt<Msg::values>();
  bool statement = false;
  if (check(TokenType::Var) && parser::eq_word(peek().text, "explain")) {
    const Token* n = next_token();
    if (n) {
      switch (n->token_type) {
        case TokenType::Select: case TokenType::Set: case TokenType::System: case TokenType::Create:
        case TokenType::Drop: case TokenType::Insert: case TokenType::Table: case TokenType::Alter:
          statement = true;
          break;
        default: {
          const std::string up = upper(n->text);
          statement = up == "AST" || up == "PLAN" || up == "QUERY" || up == "SYNTAX" || up == "CURRENT" ||
                      up == "PIPELINE" || up == "ESTIMATE" ||
                      (n->token_type == TokenType::Var && token_at(position_ + 2) &&
                       token_at(position_ + 2)->token_type == TokenType::Eq);
        }
      }
    }
  }
  if (features_.arrow_is_lambda) {
    std::size_t i = position_;
    bool lambda = false;
    while (const Token* tk = token_at(i)) {
      if (!(is_name_token(tk->token_type) || parser::is_non_reserved_token_type(tk->token_type))) break;
      const Token* sep = token_at(i + 1);
      if (!sep) break;
      if (sep->token_type == TokenType::Comma) {
        i += 2;
        continue;
      }
      const Token* arrow = token_at(i + 2);
      lambda = sep->token_type == TokenType::RParen && arrow && arrow->token_type == TokenType::Arrow;
      break;
    }
    if (lambda) {
      std::vector<Identifier> params;
      do {
        params.push_back(ident(take_text()));
      } while (match(TokenType::Comma));
      QL_TRY_VOID(expect(TokenType::RParen));
      QL_TRY_VOID(expect(TokenType::Arrow));
      return lambda_body(std::move(params));
    }
  }
  if (check(TokenType::Select) || check(TokenType::With) || check(TokenType::From) || statement) {
    QL_TRY(stmt, parse_statement_guarded());
    if (check(TokenType::Limit) || check(TokenType::Offset))
      return unbuilt<Msg::limit_inside_parenthesised_query>();
    QL_TRY_VOID(expect(TokenType::RParen));
    Subquery sq;
    sq.this_ = std::move(stmt);
    sq.trailing_comments = previous_trailing_comments();
    QL_TRY(set, parse_set_operations(Expression::make<Kind::Subquery>(std::move(sq))));
    if (!(set.is(Kind::Union) || set.is(Kind::Intersect) || set.is(Kind::Except))) return parse_postfix(std::move(set));
    if (check(TokenType::Order) || check(TokenType::Limit) || check(TokenType::Offset))
      return unbuilt<Msg::modifiers_after_parenthesised_set_operation>();
    return parse_postfix(std::move(set));
  }
  const bool nested = check(TokenType::LParen);
  QL_TRY(first, parse_expression());
  if (check(TokenType::As)) {
    ++position_;
    QL_TRY(name, nested ? parse_alias_name() : parse_identifier_or_placeholder());
    Alias a;
    a.this_ = std::move(first);
    a.alias = std::move(name);
    first = Expression::make<Kind::Alias>(std::move(a));
  }
  if (check(TokenType::Comma)) {
    Tuple tuple;
    tuple.expressions.push_back(std::move(first));
    bool closed = false;
    while (match(TokenType::Comma)) {
      if (match(TokenType::RParen)) {
        closed = true;
        break;
      }
      QL_TRY(item, parse_expression());
      if (check(TokenType::As)) {
        ++position_;
        Identifier name;
        if (nested) {
          QL_TRY(text, parse_identifier());
          name = ident(std::move(text));
        } else {
          QL_TRY(id, parse_identifier_or_placeholder());
          name = std::move(id);
        }
        Alias a;
        a.this_ = std::move(item);
        a.alias = std::move(name);
        item = Expression::make<Kind::Alias>(std::move(a));
      }
      tuple.expressions.push_back(std::move(item));
    }
    if (!closed) QL_TRY_VOID(expect(TokenType::RParen));
    if (!nested && match(TokenType::Arrow)) {
      std::vector<Identifier> params;
      for (auto& item : tuple.expressions)
        if (auto p = lambda_parameter(item)) params.push_back(std::move(*p));
      return lambda_body(std::move(params));
    }
    if (!nested && check(TokenType::As)) return unbuilt<Msg::aliased_tuple>();
    return parse_postfix(Expression::make<Kind::Tuple>(std::move(tuple)));
  }
  if (!nested && features_.arrow_is_lambda && check(TokenType::Arrow)) {
    auto param = lambda_parameter(first);
    if (!param) return fail<Msg::expected_lambda_parameter>();
    ++position_;
    std::vector<Identifier> params;
    params.push_back(std::move(*param));
    QL_TRY(l, lambda_body(std::move(params)));
    QL_TRY_VOID(expect(TokenType::RParen));
    Paren p;
    p.this_ = std::move(l);
    return Expression::make<Kind::Paren>(std::move(p));
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  std::vector<std::string> comments = std::move(paren_comments);
  const auto& close = previous_trailing_comments();
  comments.insert(comments.end(), close.begin(), close.end());
  if (nested && first.is(Kind::Subquery) && (check(TokenType::Union) || check(TokenType::Intersect) || check(TokenType::Except)))
    return unbuilt<Msg::set_operation_after_double_parentheses>();
  if (!nested && check(TokenType::Arrow)) {
    auto param = lambda_parameter(first);
    if (!param) return fail<Msg::expected_lambda_parameter>();
    ++position_;
    std::vector<Identifier> params;
    params.push_back(std::move(*param));
    return lambda_body(std::move(params));
  }
  Paren p;
  p.this_ = std::move(first);
  p.trailing_comments = std::move(comments);
  return parse_call_suffixes(Expression::make<Kind::Paren>(std::move(p)));
}

}  // namespace vernatic
