// The general parser's tree, declared only: the node names, the kinds of the four sum types
// and Own. Enough for code that holds or passes nodes by pointer or reference (a plan that
// points back at the tree, an analysis's interface); include ast.hpp to look inside a node.
#pragma once

#include <cstdint>

namespace quorlane::gsp {

template <typename T>
class Own;

struct Span;
struct Ident;
struct ObjectName;
struct DataType;
struct OrderByItem;
struct SelectItem;
struct TableWithJoins;

// The alternatives of each sum type, in this order: QL_KIND(kind).
#define QL_GSP_EXPR_KINDS(X)                                                                     \
  X(Identifier) X(CompoundIdentifier) X(Value) X(TypedString) X(IntroducedString) X(Interval)    \
  X(BinaryOp) X(UnaryOp) X(IsCheck) X(IsDistinctFrom) X(InList) X(InSubquery) X(InUnnest)       \
  X(Between) X(Like) X(AnyAll) X(Exists) X(Subquery) X(FunctionCall) X(Case) X(Cast) X(Convert) \
  X(AtTimeZone) X(Extract) X(CeilFloor) X(Position) X(Substring) X(Trim) X(Overlay) X(Collate)  \
  X(MatchAgainst) X(Prior) X(OuterJoinMarker) X(Lambda) X(Nested) X(Tuple) X(ArrayLiteral)      \
  X(StructLiteral) X(Named) X(Dictionary) X(MapLiteral) X(GroupingSets) X(Cube) X(Rollup)       \
  X(CompoundFieldAccess) X(JsonAccess) X(MethodCall)

#define QL_GSP_TABLE_FACTOR_KINDS(X)                                                             \
  X(NamedTable) X(DerivedTable) X(TableFunctionFactor) X(FunctionFactor) X(UnnestFactor)         \
  X(JsonTableFactor) X(NestedJoin) X(PivotFactor) X(UnpivotFactor) X(MatchRecognizeFactor)

#define QL_GSP_SET_EXPR_KINDS(X) X(Select) X(QueryBody) X(SetOperation) X(Values) X(StatementBody) X(TableStatement)

#define QL_GSP_STATEMENT_KINDS(X)                                                                \
  X(Query) X(Insert) X(Update) X(Delete) X(Merge) X(CreateTable) X(CreateView) X(CreateIndex)   \
  X(AlterTable) X(AlterIndex) X(AlterView) X(Drop) X(Truncate) X(RenameTable) X(Grant) X(Revoke) \
  X(Explain) X(OtherStatement)

#define QL_GSP_DECLARE_KIND(kind) struct kind;
QL_GSP_EXPR_KINDS(QL_GSP_DECLARE_KIND)
QL_GSP_TABLE_FACTOR_KINDS(QL_GSP_DECLARE_KIND)
QL_GSP_SET_EXPR_KINDS(QL_GSP_DECLARE_KIND)
QL_GSP_STATEMENT_KINDS(QL_GSP_DECLARE_KIND)
#undef QL_GSP_DECLARE_KIND

#define QL_GSP_KIND_ITEM(kind) kind,
enum class ExprKind : std::uint8_t { QL_GSP_EXPR_KINDS(QL_GSP_KIND_ITEM) };
enum class TableFactorKind : std::uint8_t { QL_GSP_TABLE_FACTOR_KINDS(QL_GSP_KIND_ITEM) };
enum class SetExprKind : std::uint8_t { QL_GSP_SET_EXPR_KINDS(QL_GSP_KIND_ITEM) };
enum class StatementKind : std::uint8_t { QL_GSP_STATEMENT_KINDS(QL_GSP_KIND_ITEM) };
#undef QL_GSP_KIND_ITEM

// The sum types: one node of any of their kinds.
struct Expr;
struct TableFactor;
struct SetExpr;
struct Statement;

}  // namespace quorlane::gsp
