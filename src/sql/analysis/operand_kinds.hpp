// The binary operators whose two operands the column walks (lineage, scopes, diff) follow
// alike: one list, so that an operator added here reaches every walk.
#pragma once

#include "sql/ast/ast.hpp"

// Case labels, used as `QL_PLAIN_BINARY_OPERATOR_CASES: { ... }` inside a switch over Kind.
#define QL_PLAIN_BINARY_OPERATOR_CASES \
  case Kind::And:                      \
  case Kind::Or:                       \
  case Kind::Add:                      \
  case Kind::Sub:                      \
  case Kind::Mul:                      \
  case Kind::Div:                      \
  case Kind::Mod:                      \
  case Kind::Eq:                       \
  case Kind::Neq:                      \
  case Kind::Lt:                       \
  case Kind::Lte:                      \
  case Kind::Gt:                       \
  case Kind::Gte:                      \
  case Kind::BitwiseAnd:               \
  case Kind::BitwiseOr:                \
  case Kind::BitwiseXor:               \
  case Kind::BitwiseLeftShift:         \
  case Kind::BitwiseRightShift:        \
  case Kind::Concat
