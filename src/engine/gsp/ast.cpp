/*
 * Defines the parts of the syntax tree that need one home: the special members and converting
 * constructors of its four sum types, and the lookups from enumerators to SQL text. Most lookups
 * expand the same X-macro lists in ast.hpp that declare the enums, so a row added there reaches
 * both. Value::unquoted instead goes back through the lexer's token_value to resolve a string
 * literal.
 */
#include "engine/gsp/ast.hpp"

namespace quorlane::gsp {

// The sum types' members, declared in ast.hpp.
#define QL_GSP_SUM_MEMBERS(Type)                                  \
  Type::Type() = default;                                         \
  Type::Type(const Type&) = default;                              \
  Type::Type(Type&&) noexcept = default;                          \
  Type& Type::operator=(const Type&) = default;                   \
  Type& Type::operator=(Type&&) noexcept = default;               \
  Type::~Type() = default;                                        \
  bool Type::operator==(const Type& o) const { return node == o.node; }
// Equality holds only for the same alternative with equal members. Comparing nested nodes recurses
// through Own, which grows the stack for deep trees.
QL_GSP_SUM_MEMBERS(Expr)
QL_GSP_SUM_MEMBERS(TableFactor)
QL_GSP_SUM_MEMBERS(SetExpr)
QL_GSP_SUM_MEMBERS(Statement)
#undef QL_GSP_SUM_MEMBERS

#define QL_X(kind) Expr::Expr(kind n) : node(std::move(n)) {}
QL_GSP_EXPR_KINDS(QL_X)
#undef QL_X
#define QL_X(kind) TableFactor::TableFactor(kind n) : node(std::move(n)) {}
QL_GSP_TABLE_FACTOR_KINDS(QL_X)
#undef QL_X
#define QL_X(kind) SetExpr::SetExpr(kind n) : node(std::move(n)) {}
QL_GSP_SET_EXPR_KINDS(QL_X)
#undef QL_X
#define QL_X(kind) Statement::Statement(kind n) : node(std::move(n)) {}
QL_GSP_STATEMENT_KINDS(QL_X)
#undef QL_X

std::string_view type_spelling(TypeKind k) {
  // Custom has an empty spelling; its written name is in DataType::custom_name.
  switch (k) {
#define QL_X(kind, spelling, params) \
  case TypeKind::kind: return spelling;
    QL_GSP_TYPES(QL_X)
#undef QL_X
  }
  // Reached only by a value that is not an enumerator, since the list gives each one a case.
  return {};
}

std::string_view binary_operator_text(BinaryOperator op) {
  switch (op) {
#define QL_X(kind, text, prec) \
  case BinaryOperator::kind: return text;
    QL_GSP_BINARY_OPERATORS(QL_X)
#undef QL_X
  }
  return {};
}

// Listed by hand, unlike the binary operators: a new enumerator needs its own case here or its
// text comes back empty.
std::string_view unary_operator_text(UnaryOperator op) {
  switch (op) {
    case UnaryOperator::Not: return "NOT";
    case UnaryOperator::Minus: return "-";
    case UnaryOperator::Plus: return "+";
    case UnaryOperator::BitwiseNot: return "~";
    case UnaryOperator::BangNot: return "!";
    case UnaryOperator::SquareRoot: return "|/";
    case UnaryOperator::CubeRoot: return "||/";
    case UnaryOperator::Abs: return "@";
    case UnaryOperator::PrefixFactorial: return "!!";
  }
  return {};
}

std::string_view unit_name(DateTimeUnit unit) {
  switch (unit) {
#define QL_X(kind, keyword, name) \
  case DateTimeUnit::kind: return name;
    QL_GSP_UNITS(QL_X)
#undef QL_X
  }
  return {};
}

std::string_view unit_keyword(DateTimeUnit unit) {
  // For Custom this gives an empty string where unit_name gives "Custom"; the written unit is in
  // DateTimeField::text.
  switch (unit) {
#define QL_X(kind, keyword, name) \
  case DateTimeUnit::kind: return keyword;
    QL_GSP_UNITS(QL_X)
#undef QL_X
  }
  return {};
}

std::string_view join_operator_text(JoinOperator op) {
  switch (op) {
#define QL_X(kind, text, ...) \
  case JoinOperator::kind: return text;
    QL_GSP_JOIN_OPERATORS(QL_X)
#undef QL_X
  }
  return {};
}

namespace {
// Rows follow the enum's order because both expand one list, which is what lets
// join_operator_facts index by value without a search. Left is the third operator, so index 2
// holds Pairs, Left, Both, Left, false, Right.
constexpr JoinOperatorFacts kJoinOperatorFacts[] = {
#define QL_X(kind, text, match, kept, shown, merged, lateral, lookup) \
  {JoinMatch::match, JoinSides::kept, JoinSides::shown, JoinSides::merged, lateral, JoinSides::lookup},
    QL_GSP_JOIN_OPERATORS(QL_X)
#undef QL_X
};
}  // namespace

const JoinOperatorFacts& join_operator_facts(JoinOperator op) { return kJoinOperatorFacts[static_cast<std::size_t>(op)]; }

std::string_view object_kind_text(ObjectKind k) {
  switch (k) {
#define QL_X(kind, text) \
  case ObjectKind::kind: return text;
    QL_GSP_OBJECT_KINDS(QL_X)
#undef QL_X
  }
  return {};
}

std::string_view referential_action_text(ReferentialAction a) {
  switch (a) {
    case ReferentialAction::Restrict: return "RESTRICT";
    case ReferentialAction::Cascade: return "CASCADE";
    case ReferentialAction::SetNull: return "SET NULL";
    case ReferentialAction::NoAction: return "NO ACTION";
    case ReferentialAction::SetDefault: return "SET DEFAULT";
  }
  return {};
}

std::string Value::unquoted() const {
  // Numbers, booleans, NULL and placeholders have no quoting, so 42 or :name comes back as
  // written.
  if (kind != ValueKind::String) return text;
  // The token is rebuilt from the stored literal, quotes and prefix included, so string_kind must
  // be the one it was read with.
  Token t;
  t.kind = TokenKind::String;
  t.string_kind = string_kind;
  t.text = text;
  // The dialect only matters for backslashes; pick one that agrees with how it was read.
  return token_value(t, backslash_escapes ? Dialect::MySql : Dialect::PostgreSql);
}

}  // namespace quorlane::gsp
