// Helpers shared by the parser's translation units.
#pragma once

#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "sql/ast/ast.hpp"
#include "sql/ast/builders.hpp"
#include "sql/parser/parser.hpp"
#include "sql/parser/token_sets.hpp"
#include "sql/quoted_text.hpp"
#include "sql/stack.hpp"

// Unwraps a Result into `var`, or returns its error from the enclosing rule.
#define QL_TRY(var, expr)                                              \
  auto var##_res_ = (expr);                                            \
  if (!var##_res_) return ::vernatic::unexpected(std::move(var##_res_).error()); \
  auto var = std::move(var##_res_).value()

#define QL_TRY_VOID(expr)                                                       \
  do {                                                                          \
    auto ql_res_ = (expr);                                                      \
    if (!ql_res_) return ::vernatic::unexpected(std::move(ql_res_).error());   \
  } while (0)

// Unwraps a Result into an existing `target`, or returns its error from the enclosing rule.
#define QL_TRY_ASSIGN(target, expr)                                             \
  do {                                                                          \
    auto ql_res_ = (expr);                                                      \
    if (!ql_res_) return ::vernatic::unexpected(std::move(ql_res_).error());   \
    (target) = std::move(ql_res_).value();                                      \
  } while (0)

namespace vernatic::parser_detail {

using Msg = ParserMessage;

inline Error empty_token_list() { return Error::internal(std::string(parser_message_text(Msg::token_list_empty))); }

inline bool is_name_token(TokenType t) {
  return t == TokenType::Identifier || t == TokenType::QuotedIdentifier || t == TokenType::Var;
}

// ASCII upper case (only a to z fold), as keyword texts are written.
inline std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

using vernatic::quoted_text;
// SQLite's STRING, kept as its name: SQLite gives it numeric affinity ('012' is stored as 12),
// which no text type of another dialect has, so only the name reads the same there.
inline DataType numeric_string_type(std::optional<std::uint32_t> length) {
  std::string name = "STRING";
  if (length) name += "(" + std::to_string(*length) + ")";
  return DataType(DataType::Custom{std::move(name)});
}

// A quoted name kept as text.
inline std::string double_quoted_text(std::string_view name) { return quoted_text(name, '"'); }
// A string's value kept as text.
inline std::string single_quoted_text(std::string_view value) { return quoted_text(value, '\''); }

// Whether "=" and the mark beside it would read as one operator (:=, <=, ==, =>, =*): text kept
// from tokens puts a blank between them.
inline bool joins_as_one_mark(char last, char first) {
  const auto mark = [](char c) {
    return std::ispunct(static_cast<unsigned char>(c)) && c != '(' && c != ')' && c != ',' && c != '\'' && c != '"' &&
           c != '`';
  };
  if (first == '=') return mark(last);
  return last == '=' && (first == '=' || first == '>' || first == '<' || first == '*' || first == '~');
}

inline Identifier ident(std::string name, bool quoted = false) {
  Identifier id;
  id.name = std::move(name);
  id.quoted = quoted;
  return id;
}

inline Expression column_expr(Identifier name, std::vector<std::string> trailing = {}) {
  Column c;
  c.name = std::move(name);
  if (!trailing.empty()) c.set_trailing_comments(std::move(trailing));
  return Expression::make<Kind::Column>(std::move(c));
}

// Without comments (the form nearly every operator takes) there are no comment lists to build and drop.
using ::vernatic::binary;
using ::vernatic::unary;

template <Kind K>
Expression binary(Expression l, Expression r, std::vector<std::string> left_comments,
                  std::vector<std::string> operator_comments = {},
                  std::vector<std::string> trailing_comments = {}) {
  BinaryOp op;
  op.left = std::move(l);
  op.right = std::move(r);
  // Nearly every list is empty, and an empty list is what the node starts with.
  if (!left_comments.empty()) op.left_comments = std::move(left_comments);
  if (!operator_comments.empty()) op.operator_comments = std::move(operator_comments);
  if (!trailing_comments.empty()) op.trailing_comments = std::move(trailing_comments);
  return Expression::make<K>(std::move(op));
}

// The binary node of an operator token: OR, AND, +, - and the comparisons.
inline Expression binary_for_token(TokenType op, Expression l, Expression r,
                                   const std::vector<std::string>& trailing_view = {}) {
  // Copied only when there is something to copy.
  std::vector<std::string> trailing;
  if (!trailing_view.empty()) trailing = trailing_view;
  switch (op) {
    case TokenType::Or: return binary<Kind::Or>(std::move(l), std::move(r), {}, {}, std::move(trailing));
    case TokenType::And: return binary<Kind::And>(std::move(l), std::move(r), {}, {}, std::move(trailing));
    case TokenType::Plus: return binary<Kind::Add>(std::move(l), std::move(r), {}, {}, std::move(trailing));
    case TokenType::Dash: return binary<Kind::Sub>(std::move(l), std::move(r), {}, {}, std::move(trailing));
    case TokenType::Neq: return binary<Kind::Neq>(std::move(l), std::move(r), {}, {}, std::move(trailing));
    case TokenType::Lt: return binary<Kind::Lt>(std::move(l), std::move(r), {}, {}, std::move(trailing));
    case TokenType::Lte: return binary<Kind::Lte>(std::move(l), std::move(r), {}, {}, std::move(trailing));
    case TokenType::Gt: return binary<Kind::Gt>(std::move(l), std::move(r), {}, {}, std::move(trailing));
    case TokenType::Gte: return binary<Kind::Gte>(std::move(l), std::move(r), {}, {}, std::move(trailing));
    default: return binary<Kind::Eq>(std::move(l), std::move(r), {}, {}, std::move(trailing));
  }
}

inline Expression string_lit(std::string text) { return Expression::make<Kind::Literal>(Literal(Literal::String{std::move(text)})); }
inline Expression number_lit(std::string text) { return Expression::make<Kind::Literal>(Literal(Literal::Number{std::move(text)})); }

inline Expression alias_expr(Expression e, Identifier name, std::vector<std::string> pre_alias_comments = {},
                             std::vector<std::string> trailing_comments = {}) {
  Alias a;
  a.this_ = std::move(e);
  a.alias = std::move(name);
  a.pre_alias_comments = std::move(pre_alias_comments);
  a.trailing_comments = std::move(trailing_comments);
  return Expression::make<Kind::Alias>(std::move(a));
}

template <Kind K>
Expression unary_func(Expression e, std::optional<std::string> name = std::nullopt) {
  UnaryFunc f;
  f.this_ = std::move(e);
  f.original_name = std::move(name);
  return Expression::make<K>(std::move(f));
}

inline Expression make_cast(Expression e, DataType to, bool double_colon = false) {
  Cast c;
  c.this_ = std::move(e);
  c.to = std::move(to);
  c.double_colon_syntax = double_colon;
  return Expression::make<Kind::Cast>(std::move(c));
}

// A rule's result as that of an optional rule that found its construct.
inline Result<std::optional<Expression>> found(Result<Expression> r) {
  if (!r) return unexpected(std::move(r).error());
  return std::optional<Expression>(std::move(r).value());
}

inline Expression subquery(Expression inner) {
  Subquery s;
  s.this_ = std::move(inner);
  return Expression::make<Kind::Subquery>(std::move(s));
}

// Records of the tree that are still being modelled carry no fields yet; the rules that need
// them report the construct instead of building half a node.
template <typename T>
concept HasTrailingComments = requires(T t) { t.trailing_comments; t.this_; };

// Runs a recursive step on a fresh stack segment when the current one runs low.
template <typename F>
auto guarded(F&& fn) -> decltype(fn()) {
  return maybe_grow(std::forward<F>(fn));
}

}  // namespace vernatic::parser_detail

namespace vernatic {

template <typename F>
auto Parser::nested(F&& fn) -> decltype(fn()) {
  if (depth_ >= kMaxExpressionDepth) return fail<parser_detail::Msg::nesting_too_deep>(kMaxExpressionDepth);
  ++depth_;
  auto r = maybe_grow(std::forward<F>(fn));
  --depth_;
  return r;
}

}  // namespace vernatic
