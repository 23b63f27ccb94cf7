// The general parser's syntax tree: value types that copy deeply and compare structurally
// (source positions take no part in equality).
//
// Every node lists its parts once with QL_NODE, in source order; that list is what the walks
// (walk.hpp) go by. Copies and equality take every member (a Span compares equal always).
// Own<T> is an owning pointer that may be empty; a field of that type is required unless its
// comment says "optional".
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "engine/gsp/ast_fwd.hpp"
#include "engine/gsp/token.hpp"
#include "sql/stack.hpp"

namespace quorlane::gsp {

// Deep-copying owning pointer. Copy, destruction and comparison of a deep tree run on a
// grown stack when the caller's runs short.
template <typename T>
class Own {
 public:
  Own() = default;
  Own(T value) : p_(std::make_unique<T>(std::move(value))) {}  // NOLINT: implicit by design
  Own(const Own& o) : p_(o.p_ ? copy(*o.p_) : nullptr) {}
  Own(Own&&) noexcept = default;
  Own& operator=(const Own& o) {
    if (this != &o) p_ = o.p_ ? copy(*o.p_) : nullptr;
    return *this;
  }
  Own& operator=(Own&& o) noexcept {
    if (this != &o) {
      std::unique_ptr<T> old = std::move(p_);
      p_ = std::move(o.p_);
      release(old);
    }
    return *this;
  }
  ~Own() { release(p_); }

  T& operator*() const { return *p_; }
  T* operator->() const { return p_.get(); }
  T* get() const { return p_.get(); }
  explicit operator bool() const { return p_ != nullptr; }
  // Takes the value out, leaving this empty.
  T take() {
    T v = std::move(*p_);
    release(p_);
    return v;
  }

  friend bool operator==(const Own& a, const Own& b) {
    if (!a.p_ || !b.p_) return !a.p_ && !b.p_;
    return vernatic::maybe_grow([&] { return *a.p_ == *b.p_; });
  }

 private:
  static std::unique_ptr<T> copy(const T& v) {
    return vernatic::maybe_grow([&] { return std::make_unique<T>(v); });
  }
  static void release(std::unique_ptr<T>& p) {
    if (p) vernatic::maybe_grow([&] { p.reset(); });
  }
  std::unique_ptr<T> p_;
};

// fields() is a template so that only the walks, which call it, instantiate its tuples: as
// plain members they cost every file that includes this header most of its compile time.
#define QL_GSP_FIELDS(...)                                                   \
  template <int = 0>                                                         \
  auto fields() {                                                            \
    return std::tie(__VA_ARGS__);                                            \
  }                                                                          \
  template <int = 0>                                                         \
  auto fields() const {                                                      \
    return std::tie(__VA_ARGS__);                                            \
  }
#define QL_NODE(Type, ...) \
  QL_GSP_FIELDS(__VA_ARGS__) \
  bool operator==(const Type&) const = default;
#define QL_LEAF(Type) QL_NODE(Type)

// A node that is one of several kinds: the variant and the wrapper that converts from any of
// its kinds (the kind enum is in ast_fwd.hpp). Copies, moves, destruction, equality and the
// conversions are defined once, in ast.cpp: inline, every file that includes this header would
// instantiate them over all the alternatives.
#define QL_GSP_SUM(Type, KINDS, FROM)                                               \
  using Type##Node = std::variant<KINDS(QL_GSP_SUM_ITEM) std::monostate>;             \
  struct Type {                                                                      \
    Type##Node node;                                                                 \
    Type();                                                                          \
    Type(const Type&);                                                               \
    Type(Type&&) noexcept;                                                           \
    Type& operator=(const Type&);                                                    \
    Type& operator=(Type&&) noexcept;                                                \
    ~Type();                                                                         \
    KINDS(FROM) /* one implicit constructor per kind */                              \
    Type##Kind kind() const { return static_cast<Type##Kind>(node.index()); }        \
    template <typename T>                                                            \
    T* as() { return std::get_if<T>(&node); }                                        \
    template <typename T>                                                            \
    const T* as() const { return std::get_if<T>(&node); }                            \
    QL_GSP_FIELDS(node)                                                              \
    bool operator==(const Type&) const;                                              \
  };
#define QL_GSP_SUM_ITEM(kind) kind,

// Where a name was written. Never part of equality.
struct Span {
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  bool operator==(const Span&) const { return true; }
};

// One name part: its value without quotes and the quote character it was written with
// ('"', '`', '[' or 0 for a bare word).
struct Ident {
  std::string value;
  char quote = 0;
  Span span;
  bool operator==(const Ident&) const = default;
};

// A dotted name: a.b.c.
struct ObjectName {
  std::vector<Ident> parts;
  bool operator==(const ObjectName&) const = default;
  const Ident* last() const { return parts.empty() ? nullptr : &parts.back(); }
};


// ---------------------------------------------------------------------------------------
// Data types: the written spelling is the kind.

// QL_TYPE(kind, spelling, parameters)
#define QL_GSP_TYPES(X)                                                                      \
  X(Character, "CHARACTER", Length) X(Char, "CHAR", Length)                                  \
  X(CharacterVarying, "CHARACTER VARYING", Length) X(CharVarying, "CHAR VARYING", Length)    \
  X(Varchar, "VARCHAR", Length) X(Nvarchar, "NVARCHAR", Length) X(Nchar, "NCHAR", Length)    \
  X(Text, "TEXT", Length) X(String, "STRING", Length) X(Clob, "CLOB", Length)                \
  X(TinyText, "TINYTEXT", None) X(MediumText, "MEDIUMTEXT", None) X(LongText, "LONGTEXT", None) \
  X(Binary, "BINARY", Length) X(Varbinary, "VARBINARY", Length) X(Blob, "BLOB", Length)      \
  X(TinyBlob, "TINYBLOB", None) X(MediumBlob, "MEDIUMBLOB", None) X(LongBlob, "LONGBLOB", None) \
  X(Bytea, "BYTEA", None) X(Bytes, "BYTES", Length) X(Bit, "BIT", Length)                    \
  X(BitVarying, "BIT VARYING", Length)                                                       \
  X(Numeric, "NUMERIC", Decimal) X(Decimal, "DECIMAL", Decimal) X(Dec, "DEC", Decimal)       \
  X(BigNumeric, "BIGNUMERIC", Decimal) X(BigDecimal, "BIGDECIMAL", Decimal)                  \
  X(Float, "FLOAT", Decimal) X(Float4, "FLOAT4", None) X(Float8, "FLOAT8", None)             \
  X(Float32, "Float32", None) X(Float64, "FLOAT64", None) X(Real, "REAL", Decimal)           \
  X(Double, "DOUBLE", Decimal) X(DoublePrecision, "DOUBLE PRECISION", None)                  \
  X(TinyInt, "TINYINT", Integer) X(SmallInt, "SMALLINT", Integer) X(Int2, "INT2", Integer)   \
  X(MediumInt, "MEDIUMINT", Integer) X(Int, "INT", Integer) X(Int4, "INT4", Integer)         \
  X(Int8, "INT8", Integer) X(Integer, "INTEGER", Integer) X(BigInt, "BIGINT", Integer)       \
  X(Int64, "INT64", None) X(Int16, "Int16", None) X(Int32, "Int32", None)                    \
  X(Int128, "Int128", None) X(Int256, "Int256", None) X(UInt8, "UInt8", None)                \
  X(UInt16, "UInt16", None) X(UInt32, "UInt32", None) X(UInt64, "UInt64", None)              \
  X(UInt128, "UInt128", None) X(UInt256, "UInt256", None)                                    \
  X(SignedInteger, "SIGNED INTEGER", None) X(Signed, "SIGNED", None)                         \
  X(UnsignedInteger, "UNSIGNED INTEGER", None) X(Unsigned, "UNSIGNED", None)                 \
  X(Bool, "BOOL", None) X(Boolean, "BOOLEAN", None) X(Date, "DATE", None)                    \
  X(Time, "TIME", Time) X(Timestamp, "TIMESTAMP", Time) X(TimestampTz, "TIMESTAMPTZ", Precision) \
  X(Datetime, "DATETIME", Precision) X(Json, "JSON", None) X(Jsonb, "JSONB", None)           \
  X(Uuid, "UUID", None) X(Interval, "INTERVAL", None) X(Array, "ARRAY", Array)               \
  X(Struct, "STRUCT", Struct) X(Map, "MAP", Map) X(Enum, "ENUM", Enum) X(Set, "SET", Enum)   \
  X(Custom, "", Custom)

enum class TypeKind : std::uint8_t {
#define QL_X(kind, spelling, params) kind,
  QL_GSP_TYPES(QL_X)
#undef QL_X
};
std::string_view type_spelling(TypeKind k);

enum class TimeZoneClause : std::uint8_t { None, With, Without };
// How an array, struct or map type was written.
enum class TypeStyle : std::uint8_t {
  Bare,           // ARRAY (no element type)
  AngleBrackets,  // ARRAY<INT>, STRUCT<a INT>, MAP<K, V>
  Parentheses,    // Array(Int32), STRUCT(a INT), MAP(K, V), ROW(a INT)
  SquareBrackets, // INT[], INT[3]
  Keyword,        // INT ARRAY
};

struct StructField {
  std::optional<Ident> name;  // optional
  Own<DataType> type;
  bool colon = false;  // written name: TYPE
  QL_NODE(StructField, name, type)
};

struct EnumMember {
  std::string text;             // the string literal as written
  std::optional<std::string> number;  // optional: 'a' = 1
  QL_NODE(EnumMember, text, number)
};

struct DataType {
  TypeKind kind = TypeKind::Custom;
  // Length of character, binary and bit types, or the display width of integer types.
  std::optional<std::uint64_t> length;
  bool length_max = false;  // VARCHAR(MAX)
  std::optional<std::uint64_t> precision;  // NUMERIC(p, s), FLOAT(p), TIME(p), DATETIME(p)
  std::optional<std::uint64_t> scale;
  bool is_unsigned = false;
  bool zerofill = false;
  TimeZoneClause time_zone = TimeZoneClause::None;
  TypeStyle style = TypeStyle::Bare;
  std::optional<std::uint64_t> array_size;  // INT[3]
  // Array: the element type (none for a bare ARRAY); Map: key and value types.
  std::vector<DataType> args;
  std::vector<StructField> fields_;  // Struct
  std::vector<EnumMember> members;   // Enum and Set
  ObjectName custom_name;            // Custom: the name as written
  std::vector<std::string> modifiers;  // Custom: each parenthesised argument's text
  QL_NODE(DataType, kind, length, length_max, precision, scale, is_unsigned, zerofill, time_zone, style,
          array_size, args, fields_, members, custom_name, modifiers)
};

// ---------------------------------------------------------------------------------------
// Expressions.

// QL_BINOP(kind, text, precedence): infix operators. Words spell the keyword operators;
// Custom keeps its own text (OPERATOR(...) and operators outside this table).
#define QL_GSP_BINARY_OPERATORS(X)                                                               \
  X(Or, "OR", 5) X(Xor, "XOR", 6) X(And, "AND", 10) X(Eq, "=", 20) X(DoubleEq, "==", 20)         \
  X(NotEq, "<>", 20) X(BangEq, "!=", 20) X(Lt, "<", 20) X(LtEq, "<=", 20) X(Gt, ">", 20)         \
  X(GtEq, ">=", 20) X(Spaceship, "<=>", 20) X(BitwiseOr, "|", 21) X(BitwiseXor, "^", 22)         \
  X(BitwiseAnd, "&", 23) X(ShiftLeft, "<<", 24) X(ShiftRight, ">>", 24)                          \
  X(StringConcat, "||", 25) X(HashMinus, "#-", 25) X(AtArrow, "@>", 25) X(ArrowAt, "<@", 25)     \
  X(AtAt, "@@", 25) X(AtQuestion, "@?", 25) X(QuestionPipe, "?|", 25) X(QuestionAnd, "?&", 25)   \
  X(Overlap, "&&", 25) X(RegexMatch, "~", 25) X(RegexIMatch, "~*", 25) X(RegexNotMatch, "!~", 25) \
  X(RegexNotIMatch, "!~*", 25) X(LikeOp, "~~", 25) X(ILikeOp, "~~*", 25) X(NotLikeOp, "!~~", 25)  \
  X(NotILikeOp, "!~~*", 25) X(StartsWith, "^@", 25) X(Distance, "<->", 25) X(HashOp, "#", 25)    \
  X(Plus, "+", 30) X(Minus, "-", 30) X(Multiply, "*", 40) X(Divide, "/", 40) X(Modulo, "%", 40)  \
  X(IntDiv, "DIV", 40) X(SlashDiv, "//", 40) X(Exponent, "**", 40) X(Arrow, "->", 45) X(LongArrow, "->>", 45)          \
  X(HashArrow, "#>", 45) X(HashLongArrow, "#>>", 45) X(Question, "?", 25) X(Custom, "", 25)       \
  X(Assign, ":=", 1)

enum class BinaryOperator : std::uint8_t {
#define QL_X(kind, text, prec) kind,
  QL_GSP_BINARY_OPERATORS(QL_X)
#undef QL_X
};
std::string_view binary_operator_text(BinaryOperator op);

// PrefixFactorial is PostgreSQL's !! (before version 14).
enum class UnaryOperator : std::uint8_t { Not, Minus, Plus, BitwiseNot, BangNot, SquareRoot, CubeRoot, Abs, PrefixFactorial };
std::string_view unary_operator_text(UnaryOperator op);

// An interval or date-time unit. Known units have a kind; any other written unit is Custom
// with its text.
// QL_UNIT(kind, keyword, name): date-time units; any other written unit is Custom with its text.
#define QL_GSP_UNITS(X)                                                                            \
  X(Year, "YEAR", "Year") X(Quarter, "QUARTER", "Quarter") X(Month, "MONTH", "Month")               \
  X(Week, "WEEK", "Week") X(Day, "DAY", "Day") X(Hour, "HOUR", "Hour") X(Minute, "MINUTE", "Minute") \
  X(Second, "SECOND", "Second") X(Millisecond, "MILLISECOND", "Millisecond")                        \
  X(Microsecond, "MICROSECOND", "Microsecond") X(Nanosecond, "NANOSECOND", "Nanosecond")            \
  X(Century, "CENTURY", "Century") X(Decade, "DECADE", "Decade") X(Millennium, "MILLENNIUM", "Millennium") \
  X(Epoch, "EPOCH", "Epoch") X(Dow, "DOW", "Dow") X(Doy, "DOY", "Doy") X(Isodow, "ISODOW", "Isodow") \
  X(Isoyear, "ISOYEAR", "Isoyear") X(Julian, "JULIAN", "Julian") X(Timezone, "TIMEZONE", "Timezone") \
  X(TimezoneHour, "TIMEZONE_HOUR", "TimezoneHour") X(TimezoneMinute, "TIMEZONE_MINUTE", "TimezoneMinute") \
  X(Date, "DATE", "Date") X(Time, "TIME", "Time") X(Custom, "", "Custom")

enum class DateTimeUnit : std::uint8_t {
#define QL_X(kind, keyword, name) kind,
  QL_GSP_UNITS(QL_X)
#undef QL_X
};
struct DateTimeField {
  DateTimeUnit unit = DateTimeUnit::Custom;
  std::string text;  // as written (a name or a quoted string) when Custom
  QL_NODE(DateTimeField, unit, text)
};
// "Day", "Year", ...: the capitalised names keys show.
std::string_view unit_name(DateTimeUnit unit);
std::string_view unit_keyword(DateTimeUnit unit);

struct Identifier {
  Ident ident;
  QL_NODE(Identifier, ident)
};
struct CompoundIdentifier {
  std::vector<Ident> parts;
  QL_NODE(CompoundIdentifier, parts)
};

enum class ValueKind : std::uint8_t { Number, String, Boolean, Null, Placeholder };
struct Value {
  ValueKind kind = ValueKind::Null;
  StringKind string_kind = StringKind::SingleQuoted;  // for strings
  // As written: the number, the whole string literal with its quotes and prefix, TRUE or
  // FALSE, NULL, or the placeholder (?, $1, :name, @v).
  std::string text;
  bool backslash_escapes = false;  // the string was read with backslash escapes
  QL_NODE(Value, kind, string_kind, text)
  // A string literal's content with its quoting resolved.
  std::string unquoted() const;
};

struct TypedString {  // DATE '2020-01-01'
  DataType type;
  Value value;
  QL_NODE(TypedString, type, value)
};
struct IntroducedString {  // _utf8'abc'
  std::string introducer;
  Value value;
  QL_NODE(IntroducedString, introducer, value)
};
struct Interval {
  Own<Expr> value;
  std::optional<DateTimeField> leading_field;
  std::optional<std::uint64_t> leading_precision;
  std::optional<DateTimeField> last_field;  // TO unit
  std::optional<std::uint64_t> fractional_precision;
  QL_NODE(Interval, value, leading_field, leading_precision, last_field, fractional_precision)
};
struct BinaryOp {
  Own<Expr> left;
  BinaryOperator op = BinaryOperator::Eq;
  Own<Expr> right;
  std::string custom_op;  // Custom: the operator as written, OPERATOR(...) included
  Span op_span;           // of the operator
  QL_NODE(BinaryOp, left, op, right, custom_op, op_span)
};
struct UnaryOp {
  UnaryOperator op = UnaryOperator::Not;
  Own<Expr> expr;
  QL_NODE(UnaryOp, op, expr)
};
enum class IsTest : std::uint8_t { Null, True, False, Unknown, Normalized };
struct IsCheck {
  Own<Expr> expr;
  IsTest test = IsTest::Null;
  bool negated = false;
  std::string normal_form;  // IS [NOT] NFKC NORMALIZED: the form, empty when none
  bool postfix_keyword = false;  // ISNULL / NOTNULL
  QL_NODE(IsCheck, expr, test, negated, normal_form, postfix_keyword)
};
struct IsDistinctFrom {
  Own<Expr> left;
  bool negated = false;
  Own<Expr> right;
  QL_NODE(IsDistinctFrom, left, negated, right)
};
struct InList {
  Own<Expr> expr;
  bool negated = false;
  std::vector<Expr> list;
  QL_NODE(InList, expr, negated, list)
};
struct InSubquery {
  Own<Expr> expr;
  bool negated = false;
  Own<Query> subquery;
  QL_NODE(InSubquery, expr, negated, subquery)
};
struct InUnnest {
  Own<Expr> expr;
  bool negated = false;
  Own<Expr> array;
  QL_NODE(InUnnest, expr, negated, array)
};
struct Between {
  Own<Expr> expr;
  bool negated = false;
  bool symmetric = false;
  Own<Expr> low;
  Own<Expr> high;
  QL_NODE(Between, expr, negated, symmetric, low, high)
};
enum class LikeKind : std::uint8_t { Like, ILike, SimilarTo, RLike, Regexp, Glob };
struct Like {
  LikeKind kind = LikeKind::Like;
  bool negated = false;
  Own<Expr> expr;
  std::optional<std::string> any;  // LIKE ANY (...) / LIKE ALL (...): the word
  Own<Expr> pattern;
  Own<Expr> escape;  // optional
  QL_NODE(Like, kind, negated, expr, any, pattern, escape)
};
enum class Quantifier : std::uint8_t { Any, All, Some };
struct AnyAll {  // left op ANY (right)
  Own<Expr> left;
  BinaryOperator op = BinaryOperator::Eq;
  std::string custom_op;
  Quantifier quantifier = Quantifier::Any;
  Own<Expr> right;  // a subquery, an array or a list in parentheses
  QL_NODE(AnyAll, left, op, custom_op, quantifier, right)
};
struct Exists {
  bool negated = false;
  Own<Query> subquery;
  QL_NODE(Exists, negated, subquery)
};
struct Subquery {
  Own<Query> query;
  QL_NODE(Subquery, query)
};

// Calls.
enum class NullTreatment : std::uint8_t { Ignore, Respect };
enum class ArgOperator : std::uint8_t { RightArrow, Equals, Assignment, Colon, Value };  // => = := : VALUE
struct FunctionArgExpr {
  enum class Kind : std::uint8_t { Expr, Wildcard, QualifiedWildcard } kind = Kind::Expr;
  Own<Expr> expr;     // Expr
  ObjectName qualifier;  // QualifiedWildcard
  QL_NODE(FunctionArgExpr, kind, expr, qualifier)
};
struct FunctionArg {
  enum class Kind : std::uint8_t { Unnamed, Named, ExprNamed } kind = Kind::Unnamed;
  Ident name;           // Named
  Own<Expr> name_expr;  // ExprNamed
  ArgOperator op = ArgOperator::RightArrow;
  FunctionArgExpr arg;
  QL_NODE(FunctionArg, kind, name, name_expr, op, arg)
};
struct ArgClause {
  enum class Kind : std::uint8_t {
    NullTreatment,  // IGNORE NULLS / RESPECT NULLS
    OrderBy,
    Limit,
    OnOverflowError,
    OnOverflowTruncate,  // [filler] WITH | WITHOUT COUNT
    Having,              // HAVING MIN | MAX expr
    Separator,
    JsonNull,            // NULL ON NULL / ABSENT ON NULL
  } kind = Kind::OrderBy;
  NullTreatment nulls = NullTreatment::Ignore;
  std::vector<OrderByItem> order_by;
  Own<Expr> expr;  // Limit, Having, Separator, the truncation filler (optional)
  bool with_count = false;
  bool having_max = false;
  bool absent_on_null = false;
  bool within_group = false;  // an OrderBy the query wrote WITHIN GROUP after the arguments
  QL_NODE(ArgClause, kind, nulls, order_by, expr, with_count, having_max, absent_on_null, within_group)
};
enum class DuplicateTreatment : std::uint8_t { None, Distinct, All };
struct FunctionArgList {
  DuplicateTreatment duplicate = DuplicateTreatment::None;
  std::vector<FunctionArg> args;
  std::vector<ArgClause> clauses;
  QL_NODE(FunctionArgList, duplicate, args, clauses)
};
struct FunctionArguments {
  enum class Kind : std::uint8_t { None, Subquery, List } kind = Kind::None;
  Own<Query> subquery;
  FunctionArgList list;
  QL_NODE(FunctionArguments, kind, subquery, list)
};

enum class FrameUnits : std::uint8_t { Rows, Range, Groups };
struct FrameBound {
  enum class Kind : std::uint8_t { CurrentRow, Preceding, Following } kind = Kind::CurrentRow;
  Own<Expr> offset;  // none: UNBOUNDED
  QL_NODE(FrameBound, kind, offset)
};
struct WindowFrame {
  FrameUnits units = FrameUnits::Rows;
  FrameBound start;
  std::optional<FrameBound> end;  // BETWEEN start AND end
  std::string exclude;           // EXCLUDE CURRENT ROW / GROUP / TIES / NO OTHERS, as keywords
  QL_NODE(WindowFrame, units, start, end, exclude)
};
struct WindowSpec {
  std::optional<Ident> base;  // OVER (w ORDER BY x)
  std::vector<Expr> partition_by;
  std::vector<OrderByItem> order_by;
  std::optional<WindowFrame> frame;
  QL_NODE(WindowSpec, base, partition_by, order_by, frame)
};
struct WindowRef {
  enum class Kind : std::uint8_t { Spec, Named } kind = Kind::Spec;
  WindowSpec spec;
  Ident name;
  QL_NODE(WindowRef, kind, spec, name)
};

struct FunctionCall {
  ObjectName name;
  FunctionArguments parameters;  // f(p)(x): the first list; Kind::None otherwise
  FunctionArguments args;
  std::vector<OrderByItem> within_group;
  Own<Expr> filter;  // optional: FILTER (WHERE e)
  std::optional<NullTreatment> null_treatment;  // IGNORE / RESPECT NULLS after the call
  std::optional<WindowRef> over;
  bool odbc = false;  // {fn f(x)}
  QL_NODE(FunctionCall, name, parameters, args, within_group, filter, null_treatment, over, odbc)
};

struct CaseWhen {
  Own<Expr> condition;
  Own<Expr> result;
  QL_NODE(CaseWhen, condition, result)
};
struct Case {
  Own<Expr> operand;  // optional
  std::vector<CaseWhen> whens;
  Own<Expr> else_result;  // optional
  QL_NODE(Case, operand, whens, else_result)
};
enum class CastKind : std::uint8_t { Cast, TryCast, SafeCast, DoubleColon };
struct Cast {
  CastKind kind = CastKind::Cast;
  Own<Expr> expr;
  DataType type;
  Own<Expr> format;  // optional: CAST(x AS STRING FORMAT 'YYYY')
  QL_NODE(Cast, kind, expr, type, format)
};
struct Convert {
  bool is_try = false;
  bool type_first = false;  // CONVERT(type, expr [, style])
  Own<Expr> expr;
  std::optional<DataType> type;  // optional
  std::optional<ObjectName> charset;  // CONVERT(expr USING charset)
  std::vector<Expr> styles;
  QL_NODE(Convert, is_try, type_first, expr, type, charset, styles)
};
struct AtTimeZone {
  Own<Expr> timestamp;
  Own<Expr> zone;
  QL_NODE(AtTimeZone, timestamp, zone)
};
struct Extract {
  DateTimeField field;
  bool comma = false;  // EXTRACT(field, expr)
  Own<Expr> expr;
  QL_NODE(Extract, field, comma, expr)
};
struct CeilFloor {
  bool ceil = true;
  std::string spelling;  // CEIL, CEILING or FLOOR as written, upper-cased
  Own<Expr> expr;
  std::optional<DateTimeField> to_field;  // CEIL(x TO DAY)
  Own<Expr> scale;                         // optional: CEIL(x, 2)
  QL_NODE(CeilFloor, ceil, spelling, expr, to_field, scale)
};
struct Position {
  Own<Expr> expr;
  Own<Expr> in;
  QL_NODE(Position, expr, in)
};
struct Substring {
  Own<Expr> expr;
  Own<Expr> from;  // optional
  Own<Expr> for_;  // optional
  bool comma = false;  // SUBSTRING(x, 1, 2)
  QL_NODE(Substring, expr, from, for_, comma)
};
enum class TrimWhere : std::uint8_t { None, Both, Leading, Trailing };
struct Trim {
  TrimWhere where = TrimWhere::None;
  Own<Expr> what;  // optional: TRIM(BOTH 'x' FROM e)
  Own<Expr> expr;
  std::vector<Expr> characters;  // TRIM(e, 'xy')
  QL_NODE(Trim, where, what, expr, characters)
};
struct Overlay {
  Own<Expr> expr;
  Own<Expr> placing;
  Own<Expr> from;
  Own<Expr> for_;  // optional
  QL_NODE(Overlay, expr, placing, from, for_)
};
struct Collate {
  Own<Expr> expr;
  ObjectName collation;
  QL_NODE(Collate, expr, collation)
};
struct MatchAgainst {
  std::vector<ObjectName> columns;
  Value against;
  std::string modifier;  // IN NATURAL LANGUAGE MODE ..., as keywords; empty when none
  QL_NODE(MatchAgainst, columns, against, modifier)
};
struct Prior {
  Own<Expr> expr;
  QL_NODE(Prior, expr)
};
struct OuterJoinMarker {  // e (+)
  Own<Expr> expr;
  QL_NODE(OuterJoinMarker, expr)
};
struct Lambda {
  std::vector<Ident> params;
  bool parenthesized = false;
  Own<Expr> body;
  QL_NODE(Lambda, params, parenthesized, body)
};
struct Nested {  // (e)
  Own<Expr> expr;
  QL_NODE(Nested, expr)
};
struct Tuple {  // (a, b)
  std::vector<Expr> items;
  QL_NODE(Tuple, items)
};
struct ArrayLiteral {
  std::vector<Expr> items;
  bool keyword = true;  // ARRAY[...] rather than [...]
  QL_NODE(ArrayLiteral, items, keyword)
};
struct StructLiteral {
  std::vector<Expr> values;
  std::vector<StructField> declared_fields;  // STRUCT<a INT>(...)
  QL_NODE(StructLiteral, values, declared_fields)
};
struct Named {  // e AS name, inside STRUCT(...)
  Own<Expr> expr;
  Ident name;
  QL_NODE(Named, expr, name)
};
struct DictionaryEntry {
  Ident key;  // quote '\'' when the key was a string
  Own<Expr> value;
  QL_NODE(DictionaryEntry, key, value)
};
struct Dictionary {  // {'k': v}
  std::vector<DictionaryEntry> entries;
  QL_NODE(Dictionary, entries)
};
struct MapEntry {
  Own<Expr> key;
  Own<Expr> value;
  QL_NODE(MapEntry, key, value)
};
struct MapLiteral {  // MAP {k: v}
  std::vector<MapEntry> entries;
  QL_NODE(MapLiteral, entries)
};
struct GroupingSets {
  std::vector<std::vector<Expr>> sets;
  QL_NODE(GroupingSets, sets)
};
struct Cube {
  std::vector<std::vector<Expr>> sets;
  QL_NODE(Cube, sets)
};
struct Rollup {
  std::vector<std::vector<Expr>> sets;
  QL_NODE(Rollup, sets)
};
struct AccessElement {
  enum class Kind : std::uint8_t { Dot, Subscript, Slice } kind = Kind::Dot;
  Ident field;    // Dot
  Own<Expr> index;  // Subscript; Slice: the lower bound (optional)
  Own<Expr> upper;  // Slice: optional
  Own<Expr> stride; // Slice: optional
  QL_NODE(AccessElement, kind, field, index, upper, stride)
};
struct CompoundFieldAccess {  // root.f[1].g
  Own<Expr> root;
  std::vector<AccessElement> chain;
  QL_NODE(CompoundFieldAccess, root, chain)
};
struct JsonPathElement {
  enum class Kind : std::uint8_t { Dot, Bracket } kind = Kind::Dot;
  Ident key;       // Dot (quoted keys keep their quote)
  Own<Expr> index; // Bracket
  QL_NODE(JsonPathElement, kind, key, index)
};
struct JsonAccess {  // value:path
  Own<Expr> value;
  std::vector<JsonPathElement> path;
  QL_NODE(JsonAccess, value, path)
};
struct MethodCall {  // (e).f(x).g()
  Own<Expr> expr;
  std::vector<FunctionCall> chain;
  QL_NODE(MethodCall, expr, chain)
};


#define QL_GSP_EXPR_FROM(kind) Expr(kind n);  // NOLINT: implicit by design
QL_GSP_SUM(Expr, QL_GSP_EXPR_KINDS, QL_GSP_EXPR_FROM)

// ---------------------------------------------------------------------------------------
// Queries.

struct OrderByItem {
  Expr expr;
  std::optional<bool> asc;          // ASC: true, DESC: false
  std::optional<bool> nulls_first;  // NULLS FIRST / NULLS LAST
  QL_NODE(OrderByItem, expr, asc, nulls_first)
};

struct WildcardOptions {
  std::optional<Value> ilike;
  enum class ExcludeForm : std::uint8_t { None, Single, List } exclude_form = ExcludeForm::None;
  std::vector<Ident> exclude;
  std::vector<Ident> except;  // EXCEPT (first, more...) / EXCEPT col
  bool except_parenthesized = true;
  struct Replacement {
    Expr expr;
    Ident column;
    bool as_keyword = true;
    QL_NODE(Replacement, expr, column, as_keyword)
  };
  std::vector<Replacement> replace;
  bool has_replace = false;
  struct Rename {
    Ident name;
    Ident alias;
    QL_NODE(Rename, name, alias)
  };
  std::vector<Rename> rename;
  bool rename_parenthesized = false;
  QL_NODE(WildcardOptions, ilike, exclude_form, exclude, except, except_parenthesized, replace, has_replace,
          rename, rename_parenthesized)
};

struct SelectItem {
  enum class Kind : std::uint8_t { Expr, ExprWithAlias, QualifiedWildcard, Wildcard } kind = Kind::Expr;
  Expr expr;           // Expr, ExprWithAlias; QualifiedWildcard on an expression: the expression
  Ident alias;         // ExprWithAlias
  bool as_keyword = true;
  ObjectName qualifier;  // QualifiedWildcard on a name
  bool expr_qualifier = false;  // QualifiedWildcard whose qualifier is `expr`
  WildcardOptions options;
  QL_NODE(SelectItem, kind, expr, alias, as_keyword, qualifier, expr_qualifier, options)
};

struct TableAliasColumn {
  Ident name;
  std::optional<DataType> type;
  QL_NODE(TableAliasColumn, name, type)
};
struct TableAlias {
  Ident name;
  std::vector<TableAliasColumn> columns;
  bool as_keyword = false;
  QL_NODE(TableAlias, name, columns, as_keyword)
};

struct TableVersion {
  enum class Kind : std::uint8_t { ForSystemTimeAsOf, Expression } kind = Kind::ForSystemTimeAsOf;
  Expr expr;
  QL_NODE(TableVersion, kind, expr)
};
struct TableSample {
  bool sample_keyword = false;  // SAMPLE rather than TABLESAMPLE
  std::string method;           // ROW, BERNOULLI, SYSTEM, BLOCK; empty when none
  Own<Expr> quantity;           // optional
  bool parenthesized = false;
  std::string unit;             // ROWS, PERCENT; empty when none
  std::string seed_keyword;     // REPEATABLE, SEED; empty when none
  Own<Expr> seed;
  Own<Expr> bucket;             // BUCKET x OUT OF y [ON e]
  Own<Expr> bucket_total;
  Own<Expr> bucket_on;
  Own<Expr> offset;
  QL_NODE(TableSample, sample_keyword, method, quantity, parenthesized, unit, seed_keyword, seed, bucket,
          bucket_total, bucket_on, offset)
};

struct NamedTable {
  bool only = false;  // ONLY t: the table without the tables that inherit from it
  ObjectName name;
  std::optional<TableAlias> alias;
  std::optional<std::vector<FunctionArg>> args;  // t(a, b)
  bool with_ordinality = false;
  std::optional<TableVersion> version;
  std::optional<TableSample> sample;
  std::vector<Expr> hints;  // WITH (NOLOCK)
  std::vector<std::string> index_hints;  // USE INDEX (...), as written
  std::vector<Ident> partitions;  // PARTITION (p1, p2)
  bool final = false;  // FINAL
  QL_NODE(NamedTable, only, name, alias, args, with_ordinality, version, sample, hints, index_hints, partitions, final)
};
struct DerivedTable {
  bool lateral = false;
  Own<Query> subquery;
  std::optional<TableAlias> alias;
  QL_NODE(DerivedTable, lateral, subquery, alias)
};
struct TableFunctionFactor {  // TABLE(expr)
  Expr expr;
  std::optional<TableAlias> alias;
  QL_NODE(TableFunctionFactor, expr, alias)
};
struct FunctionFactor {  // LATERAL f(args)
  bool lateral = true;
  ObjectName name;
  std::vector<FunctionArg> args;
  bool with_ordinality = false;
  std::optional<TableAlias> alias;
  QL_NODE(FunctionFactor, lateral, name, args, with_ordinality, alias)
};
struct UnnestFactor {
  std::vector<Expr> arrays;
  std::optional<TableAlias> alias;
  bool with_offset = false;
  std::optional<Ident> offset_alias;
  bool with_ordinality = false;
  // ROWS FROM (f(a), g(b)): the rows of each call side by side, one column for each, not the
  // elements of lists.
  bool rows_from = false;
  QL_NODE(UnnestFactor, arrays, alias, with_offset, offset_alias, with_ordinality, rows_from)
};
struct JsonTableColumn {
  Ident name;
  bool for_ordinality = false;
  std::optional<DataType> type;
  std::optional<Value> path;
  std::string tail;  // ON EMPTY / ON ERROR clauses, as written
  QL_NODE(JsonTableColumn, name, for_ordinality, type, path, tail)
};
struct JsonTableFactor {
  Expr json;
  Value path;
  std::vector<JsonTableColumn> columns;
  std::optional<TableAlias> alias;
  // XMLTABLE: the path is an XPath over the document, and its XMLNAMESPACES(...) as written.
  bool xml = false;
  std::string xml_namespaces;
  QL_NODE(JsonTableFactor, json, path, columns, alias, xml, xml_namespaces)
};
struct NestedJoin {
  Own<TableWithJoins> table;
  std::optional<TableAlias> alias;
  QL_NODE(NestedJoin, table, alias)
};
struct ExprWithAlias {
  Expr expr;
  std::optional<Ident> alias;
  QL_NODE(ExprWithAlias, expr, alias)
};
struct PivotFactor {
  Own<TableFactor> source;
  std::vector<ExprWithAlias> aggregates;
  std::vector<Expr> value_column;  // FOR col (or (a, b))
  enum class Source : std::uint8_t { List, Any, Subquery } value_source = Source::List;
  std::vector<ExprWithAlias> values;
  std::vector<OrderByItem> any_order_by;
  Own<Query> subquery;
  Own<Expr> default_on_null;  // optional
  std::optional<TableAlias> alias;
  QL_NODE(PivotFactor, source, aggregates, value_column, value_source, values, any_order_by, subquery,
          default_on_null, alias)
};
struct UnpivotFactor {
  Own<TableFactor> source;
  std::string nulls;  // INCLUDE NULLS / EXCLUDE NULLS; empty when none
  Ident value;
  Ident name;
  std::vector<ExprWithAlias> columns;
  std::optional<TableAlias> alias;
  QL_NODE(UnpivotFactor, source, nulls, value, name, columns, alias)
};
struct Measure {
  Expr expr;
  Ident alias;
  QL_NODE(Measure, expr, alias)
};
struct SymbolDefinition {
  Ident symbol;
  Expr definition;
  QL_NODE(SymbolDefinition, symbol, definition)
};
struct MatchRecognizeFactor {
  Own<TableFactor> source;
  std::vector<Expr> partition_by;
  std::vector<OrderByItem> order_by;
  std::vector<Measure> measures;
  std::string rows_per_match;    // ONE ROW PER MATCH, ALL ROWS PER MATCH [...]; empty when none
  std::string after_match_skip;  // PAST LAST ROW, TO NEXT ROW, TO FIRST s, TO LAST s; empty when none
  std::string pattern;           // the PATTERN contents, tokens joined by single blanks
  std::vector<SymbolDefinition> define;
  std::optional<TableAlias> alias;
  QL_NODE(MatchRecognizeFactor, source, partition_by, order_by, measures, rows_per_match, after_match_skip,
          pattern, define, alias)
};


#define QL_GSP_TABLE_FACTOR_FROM(kind) TableFactor(kind n);  // NOLINT: implicit by design
QL_GSP_SUM(TableFactor, QL_GSP_TABLE_FACTOR_KINDS, QL_GSP_TABLE_FACTOR_FROM)

// Join operators, each spelling its own kind, with what every analysis needs to know of it:
//   match   how rows pair: by a condition (Pairs), SEMI, ANTI, AS OF, or every pair (Cross);
//   kept    the sides whose unmatched rows the join keeps, NULL-extended;
//   shown   the sides whose columns the join gives;
//   merged  the side whose value a column merged by USING or NATURAL shows (Both: either);
//   lateral the right side reads the left's columns (APPLY);
//   lookup  the sides an engine may look up row by row for each row of the other.
#define QL_GSP_JOIN_OPERATORS(X)                                                                       \
  /* kind        text                match   kept   shown  merged lateral lookup */                   \
  X(Join,        "JOIN",             Pairs,  None,  Both,  Both,  false,  Both)                       \
  X(Inner,       "INNER JOIN",       Pairs,  None,  Both,  Both,  false,  Both)                       \
  X(Left,        "LEFT JOIN",        Pairs,  Left,  Both,  Left,  false,  Right)                      \
  X(LeftOuter,   "LEFT OUTER JOIN",  Pairs,  Left,  Both,  Left,  false,  Right)                      \
  X(Right,       "RIGHT JOIN",       Pairs,  Right, Both,  Right, false,  Left)                       \
  X(RightOuter,  "RIGHT OUTER JOIN", Pairs,  Right, Both,  Right, false,  Left)                       \
  X(Full,        "FULL JOIN",        Pairs,  Both,  Both,  Both,  false,  None)                       \
  X(FullOuter,   "FULL OUTER JOIN",  Pairs,  Both,  Both,  Both,  false,  None)                       \
  X(Semi,        "SEMI JOIN",        Semi,   None,  Left,  Both,  false,  Right)                      \
  X(LeftSemi,    "LEFT SEMI JOIN",   Semi,   None,  Left,  Both,  false,  Right)                      \
  X(RightSemi,   "RIGHT SEMI JOIN",  Semi,   None,  Right, Both,  false,  Left)                       \
  X(Anti,        "ANTI JOIN",        Anti,   None,  Left,  Both,  false,  Right)                      \
  X(LeftAnti,    "LEFT ANTI JOIN",   Anti,   None,  Left,  Both,  false,  Right)                      \
  X(RightAnti,   "RIGHT ANTI JOIN",  Anti,   None,  Right, Both,  false,  Left)                       \
  X(AsOf,        "ASOF JOIN",        AsOf,   None,  Both,  Both,  false,  Right)                      \
  X(LeftAsOf,    "LEFT ASOF JOIN",   AsOf,   Left,  Both,  Left,  false,  Right)                      \
  /* the side written after ASOF */                                                                  \
  X(AsOfInner,   "ASOF INNER JOIN",  AsOf,   None,  Both,  Both,  false,  Right)                      \
  X(AsOfLeft,    "ASOF LEFT JOIN",   AsOf,   Left,  Both,  Left,  false,  Right)                      \
  X(AsOfLeftOuter, "ASOF LEFT OUTER JOIN", AsOf, Left, Both, Left, false, Right)                      \
  X(AsOfRight,   "ASOF RIGHT JOIN",  AsOf,   Right, Both,  Right, false,  Left)                       \
  X(AsOfRightOuter, "ASOF RIGHT OUTER JOIN", AsOf, Right, Both, Right, false, Left)                   \
  X(AsOfFull,    "ASOF FULL JOIN",   AsOf,   Both,  Both,  Both,  false,  None)                       \
  X(AsOfFullOuter, "ASOF FULL OUTER JOIN", AsOf, Both, Both, Both, false, None)                       \
  X(Cross,       "CROSS JOIN",       Cross,  None,  Both,  Both,  false,  None)                       \
  X(CrossApply,  "CROSS APPLY",      Cross,  None,  Both,  Both,  true,   None)                       \
  X(OuterApply,  "OUTER APPLY",      Cross,  Left,  Both,  Left,  true,   None)                       \
  /* the order is the written one, so only the right side may be looked up */                        \
  X(StraightJoin, "STRAIGHT_JOIN",   Pairs,  None,  Both,  Both,  false,  Right)

enum class JoinOperator : std::uint8_t {
#define QL_X(kind, text, ...) kind,
  QL_GSP_JOIN_OPERATORS(QL_X)
#undef QL_X
};
enum class JoinMatch : std::uint8_t { Pairs, Semi, Anti, AsOf, Cross };
enum class JoinSides : std::uint8_t { None, Left, Right, Both };
constexpr bool has_side(JoinSides s, JoinSides side) { return s == side || s == JoinSides::Both; }
struct JoinOperatorFacts {
  JoinMatch match;
  JoinSides kept;
  JoinSides shown;
  JoinSides merged;
  bool lateral;
  JoinSides lookup;
  // Whether an ON or USING picks the rows: every operator but CROSS and APPLY. An AS OF join's
  // condition picks the one row it pairs with each row.
  constexpr bool condition_counts() const { return match != JoinMatch::Cross; }
  // Whether each row of the left side is kept exactly once, whatever the right side holds: an AS
  // OF join pairs a row with one row at most, so a LEFT one gives its left side's rows.
  constexpr bool keeps_each_left_row_once() const { return match == JoinMatch::AsOf && kept == JoinSides::Left; }
};
const JoinOperatorFacts& join_operator_facts(JoinOperator op);
std::string_view join_operator_text(JoinOperator op);

struct JoinConstraint {
  enum class Kind : std::uint8_t { None, On, Using, Natural } kind = Kind::None;
  Expr on;
  std::vector<ObjectName> using_columns;
  QL_NODE(JoinConstraint, kind, on, using_columns)
};
struct Join {
  TableFactor relation;
  JoinOperator op = JoinOperator::Join;
  bool global = false;  // GLOBAL JOIN
  JoinConstraint constraint;
  Own<Expr> match_condition;  // AS OF joins: MATCH_CONDITION (e), optional
  QL_NODE(Join, relation, op, global, constraint, match_condition)
};
struct TableWithJoins {
  TableFactor relation;
  std::vector<Join> joins;
  QL_NODE(TableWithJoins, relation, joins)
};

struct Distinct {
  enum class Kind : std::uint8_t { All, Distinct, On } kind = Kind::Distinct;
  std::vector<Expr> on;
  QL_NODE(Distinct, kind, on)
};
struct Top {
  Own<Expr> quantity;  // optional
  bool parenthesized = false;
  bool percent = false;
  bool with_ties = false;
  QL_NODE(Top, quantity, parenthesized, percent, with_ties)
};
struct SelectInto {
  bool temporary = false;
  bool unlogged = false;
  bool table = false;
  ObjectName name;
  std::vector<std::string> variables;  // INTO @a, @b: session variables, as written; `name` is then empty
  QL_NODE(SelectInto, temporary, unlogged, table, name, variables)
};
struct LateralView {
  Expr expr;
  ObjectName view_name;
  std::vector<Ident> columns;
  bool outer = false;
  QL_NODE(LateralView, expr, view_name, columns, outer)
};
struct GroupBy {
  bool all = false;       // GROUP BY ALL
  bool distinct = false;  // GROUP BY DISTINCT: repeated grouping sets count once
  std::vector<Expr> exprs;
  // WITH ROLLUP, WITH CUBE, WITH TOTALS, and a trailing GROUPING SETS (...).
  std::vector<std::string> modifiers;
  Own<Expr> grouping_sets;  // optional: the trailing GROUPING SETS
  QL_NODE(GroupBy, all, distinct, exprs, modifiers, grouping_sets)
};
struct NamedWindow {
  Ident name;
  WindowRef window;  // Named: AS other_window
  QL_NODE(NamedWindow, name, window)
};
struct ConnectBy {
  Own<Expr> start_with;  // optional
  bool start_first = false;  // START WITH written before CONNECT BY
  bool nocycle = false;
  std::vector<Expr> relationships;
  QL_NODE(ConnectBy, start_with, start_first, nocycle, relationships)
};

struct Select {
  std::optional<Distinct> distinct;
  std::optional<Top> top;
  bool top_before_distinct = false;
  std::string value_table_mode;  // AS STRUCT / AS VALUE; empty when none
  std::vector<std::string> modifiers;  // SQL_NO_CACHE, STRAIGHT_JOIN, ... upper-cased, in order
  std::vector<SelectItem> projection;
  std::optional<SelectInto> into;
  std::vector<TableWithJoins> from;
  std::vector<LateralView> lateral_views;
  Own<Expr> prewhere;   // optional
  Own<Expr> selection;  // optional: WHERE
  std::optional<GroupBy> group_by;
  std::vector<Expr> cluster_by;
  std::vector<Expr> distribute_by;
  std::vector<OrderByItem> sort_by;
  Own<Expr> having;  // optional
  std::vector<NamedWindow> named_windows;
  bool window_before_qualify = false;
  Own<Expr> qualify;  // optional
  std::optional<ConnectBy> connect_by;
  bool trailing_comma = false;  // SELECT a, b, FROM
  Span span;  // of the SELECT keyword
  QL_NODE(Select, distinct, top, top_before_distinct, value_table_mode, modifiers, projection, into, from, lateral_views,
          prewhere, selection, group_by, cluster_by, distribute_by, sort_by, having, named_windows,
          window_before_qualify, qualify, connect_by, trailing_comma, span)
};

enum class SetOperator : std::uint8_t { Union, Intersect, Except, Minus };
enum class SetQuantifier : std::uint8_t { None, All, Distinct, ByName, AllByName, DistinctByName };
struct SetOperation {
  Own<SetExpr> left;
  SetOperator op = SetOperator::Union;
  SetQuantifier quantifier = SetQuantifier::None;
  Own<SetExpr> right;
  QL_NODE(SetOperation, left, op, quantifier, right)
};
struct Values {
  bool explicit_row = false;  // VALUES ROW(...)
  std::vector<std::vector<Expr>> rows;
  QL_NODE(Values, explicit_row, rows)
};
struct TableStatement {  // TABLE [ONLY] name
  bool only = false;  // the table without the tables that inherit from it
  ObjectName name;
  QL_NODE(TableStatement, only, name)
};
struct QueryBody {  // a parenthesised query used as a body
  Own<Query> query;
  QL_NODE(QueryBody, query)
};
struct StatementBody {  // WITH ... INSERT / UPDATE
  Own<Statement> statement;
  QL_NODE(StatementBody, statement)
};

#define QL_GSP_SET_EXPR_FROM(kind) SetExpr(kind n);  // NOLINT: implicit by design
QL_GSP_SUM(SetExpr, QL_GSP_SET_EXPR_KINDS, QL_GSP_SET_EXPR_FROM)

struct CteColumn {
  Ident name;
  std::optional<DataType> type;
  QL_NODE(CteColumn, name, type)
};
struct Cte {
  Ident alias;
  std::vector<CteColumn> columns;
  std::optional<bool> materialized;  // MATERIALIZED: true, NOT MATERIALIZED: false
  Own<Query> query;
  QL_NODE(Cte, alias, columns, materialized, query)
};
struct With {
  bool recursive = false;
  std::vector<Cte> ctes;
  QL_NODE(With, recursive, ctes)
};
struct Offset {
  Expr value;
  std::string rows;  // ROW / ROWS as written, empty when none
  QL_NODE(Offset, value, rows)
};
struct Fetch {
  bool first = true;  // FIRST or NEXT
  Own<Expr> quantity;  // optional
  bool percent = false;
  bool rows_plural = true;
  bool with_ties = false;  // otherwise ONLY
  QL_NODE(Fetch, first, quantity, percent, rows_plural, with_ties)
};
struct LockClause {
  std::string text;  // FOR UPDATE [OF t] [NOWAIT | SKIP LOCKED], as keywords and names
  QL_NODE(LockClause, text)
};
struct Setting {
  Ident name;
  Expr value;
  QL_NODE(Setting, name, value)
};

struct Query {
  std::optional<With> with;
  SetExpr body;
  std::vector<OrderByItem> order_by;
  Own<Expr> limit;  // optional
  bool limit_all = false;    // LIMIT ALL: no limit, as written
  bool limit_comma = false;  // LIMIT offset, count
  bool limit_percent = false;  // LIMIT n% or LIMIT n PERCENT: a share of the rows
  Own<Expr> rows_examined;     // LIMIT [n] ROWS EXAMINED m: optional
  std::vector<Expr> limit_by;
  std::optional<Offset> offset;
  std::optional<Fetch> fetch;
  std::vector<LockClause> locks;
  std::string for_clause;  // FOR XML ... / FOR JSON ... / FOR BROWSE, as written
  std::vector<Setting> settings;
  std::optional<Ident> format;
  QL_NODE(Query, with, body, order_by, limit, limit_all, limit_comma, limit_percent, rows_examined, limit_by, offset,
          fetch, locks, for_clause, settings, format)
};

// ---------------------------------------------------------------------------------------
// Statements.

struct Assignment {
  std::vector<ObjectName> targets;  // one name, or a parenthesised list
  bool parenthesized = false;
  Expr value;
  QL_NODE(Assignment, targets, parenthesized, value)
};

enum class ReferentialAction : std::uint8_t { Restrict, Cascade, SetNull, NoAction, SetDefault };
std::string_view referential_action_text(ReferentialAction a);

struct ColumnOption {
  enum class Kind : std::uint8_t {
    Null, NotNull, Default, Unique, PrimaryKey, Check, References, Comment, Collation, CharacterSet,
    AutoIncrement, OnUpdate, Generated, Identity, Other,
  } kind = Kind::Null;
  std::optional<Ident> constraint_name;  // CONSTRAINT name
  Own<Expr> expr;  // Default, Check, OnUpdate, Generated AS (expr)
  bool unique_key = false;  // UNIQUE KEY
  ObjectName name;           // References: the table; Collation, CharacterSet: the name
  std::vector<Ident> columns;  // References
  std::optional<ReferentialAction> on_delete, on_update;
  std::optional<bool> asc;  // PRIMARY KEY ASC / DESC
  // The option's own words as written: AUTO_INCREMENT or AUTOINCREMENT with its arguments;
  // IDENTITY (...); for Generated the words before the expression (GENERATED ALWAYS AS, AS)
  // or the whole identity clause; COMMENT's string literal; CLUSTERED after a key; any
  // Other option's text.
  std::string text;
  std::string storage;  // Generated (expr): STORED, VIRTUAL or PERSISTED; empty when none
  QL_NODE(ColumnOption, kind, constraint_name, expr, unique_key, name, columns, on_delete, on_update, asc, text,
          storage)
};

struct ColumnDef {
  Ident name;
  std::optional<DataType> type;  // optional (SQLite allows none)
  std::vector<ColumnOption> options;  // in written order
  QL_NODE(ColumnDef, name, type, options)
};

struct IndexColumn {
  Ident name;
  Own<Expr> expr;  // optional: a key part written as an expression, ((lower(name))); no name then
  std::optional<std::uint64_t> length;  // MySQL key prefix: name(10)
  std::optional<bool> asc;
  QL_NODE(IndexColumn, name, expr, length, asc)
};

struct TableConstraint {
  enum class Kind : std::uint8_t { PrimaryKey, ForeignKey, Unique, Check, Index, FullText, Spatial } kind =
      Kind::PrimaryKey;
  std::optional<Ident> name;  // CONSTRAINT name
  std::optional<Ident> index_name;  // UNIQUE KEY idx (..), KEY idx (..)
  std::string index_keyword;  // KEY or INDEX where one was written (UNIQUE KEY, KEY, FULLTEXT INDEX)
  std::vector<IndexColumn> columns;
  ObjectName foreign_table;
  std::vector<Ident> referred_columns;
  std::optional<ReferentialAction> on_delete, on_update;
  Own<Expr> check;
  std::string characteristics;  // DEFERRABLE ..., NOT ENFORCED ..., USING BTREE ..., as written
  QL_NODE(TableConstraint, kind, name, index_name, index_keyword, columns, foreign_table, referred_columns,
          on_delete, on_update, check, characteristics)
};

struct SqlOption {  // ENGINE=InnoDB, WITH (fillfactor = 70), ...
  std::string text;
  QL_NODE(SqlOption, text)
};

// LIKE u [INCLUDING ... | EXCLUDING ...] in a CREATE TABLE's element list: u's columns, there.
struct TableLike {
  ObjectName table;
  std::string options;  // the INCLUDING and EXCLUDING words, as written
  std::size_t after_columns = 0;  // how many of the list's own columns come before it
  QL_NODE(TableLike, table, options)
};

struct CreateTable {
  bool or_replace = false;
  // The words between CREATE [OR REPLACE] and TABLE that make it temporary or unlogged:
  // TEMP, TEMPORARY, GLOBAL TEMPORARY, UNLOGGED ...; empty when none.
  std::string temporary;
  bool external = false;
  bool transient = false;
  bool if_not_exists = false;
  ObjectName name;
  std::vector<ColumnDef> columns;
  std::vector<TableConstraint> constraints;
  std::vector<TableLike> like_elements;  // CREATE TABLE t (LIKE u, ...)
  bool has_element_list = false;  // a parenthesised list was written (even empty)
  std::optional<ObjectName> like;  // CREATE TABLE t LIKE u
  std::vector<SqlOption> options;  // whatever follows the element list, before AS
  Own<Query> query;  // optional: AS query
  std::string tail;  // WITH [NO] DATA after the query, as written
  QL_NODE(CreateTable, or_replace, temporary, external, transient, if_not_exists, name, columns, constraints,
          like_elements, has_element_list, like, options, query, tail)
};

struct CreateView {
  bool or_replace = false;
  bool materialized = false;
  bool temporary = false;
  bool secure = false;
  bool if_not_exists = false;
  ObjectName name;
  std::vector<Ident> columns;
  std::vector<SqlOption> options;
  Own<Query> query;
  std::string tail;  // WITH [NO] DATA, WITH CHECK OPTION ..., as written
  QL_NODE(CreateView, or_replace, materialized, temporary, secure, if_not_exists, name, columns, options, query, tail)
};

struct CreateIndex {
  bool unique = false;
  bool concurrently = false;
  bool if_not_exists = false;
  std::optional<ObjectName> name;  // optional
  ObjectName table;
  bool only = false;
  std::optional<Ident> using_method;
  std::vector<OrderByItem> columns;
  std::vector<Ident> include;
  Own<Expr> predicate;  // optional: WHERE
  std::vector<SqlOption> options;
  QL_NODE(CreateIndex, unique, concurrently, if_not_exists, name, table, only, using_method, columns, include,
          predicate, options)
};

struct AlterColumnOperation {
  enum class Kind : std::uint8_t { SetNotNull, DropNotNull, SetDefault, DropDefault, SetDataType, Other } kind =
      Kind::SetNotNull;
  Own<Expr> expr;  // SetDefault
  std::optional<DataType> type;  // SetDataType
  bool data_keyword = true;  // SET DATA TYPE rather than TYPE
  Own<Expr> using_expr;  // SetDataType: USING e, optional
  std::string text;  // Other: the action as written
  QL_NODE(AlterColumnOperation, kind, expr, type, data_keyword, using_expr, text)
};

struct AlterTableAction {
  enum class Kind : std::uint8_t {
    AddConstraint, AddColumn, DropConstraint, DropColumn, DropPrimaryKey, RenameColumn, RenameTable,
    ChangeColumn, ModifyColumn, AlterColumn, SwapWith, Other,
  } kind = Kind::Other;
  TableConstraint constraint;  // AddConstraint
  ColumnDef column;            // AddColumn; ChangeColumn and ModifyColumn: the new definition
  bool column_keyword = false;
  bool if_exists = false;
  bool if_not_exists = false;
  Ident name;       // DropConstraint, DropColumn, RenameColumn and ChangeColumn (old), AlterColumn
  Ident new_name;   // RenameColumn
  ObjectName table_name;  // RenameTable, SwapWith
  bool cascade = false;
  AlterColumnOperation alter;  // AlterColumn
  std::string text;            // Other: the action as written
  QL_NODE(AlterTableAction, kind, constraint, column, column_keyword, if_exists, if_not_exists, name, new_name,
          table_name, cascade, alter, text)
};

struct AlterTable {
  bool if_exists = false;
  bool only = false;
  ObjectName name;
  std::vector<AlterTableAction> actions;
  QL_NODE(AlterTable, if_exists, only, name, actions)
};
struct AlterIndex {
  ObjectName name;
  std::optional<ObjectName> rename_to;  // RENAME TO n; otherwise `text`
  std::string text;
  QL_NODE(AlterIndex, name, rename_to, text)
};
struct AlterView {
  ObjectName name;
  std::vector<Ident> columns;
  Own<Query> query;  // AS query; otherwise `text`
  std::string text;
  QL_NODE(AlterView, name, columns, query, text)
};

// Object kinds of DROP, by their keywords.
#define QL_GSP_OBJECT_KINDS(X)                                                                   \
  X(Table, "TABLE") X(View, "VIEW") X(MaterializedView, "MATERIALIZED VIEW") X(Index, "INDEX")   \
  X(Schema, "SCHEMA") X(Database, "DATABASE") X(Sequence, "SEQUENCE") X(Stage, "STAGE")          \
  X(Type, "TYPE") X(Role, "ROLE") X(User, "USER") X(Stream, "STREAM") X(Extension, "EXTENSION")
enum class ObjectKind : std::uint8_t {
#define QL_X(kind, text) kind,
  QL_GSP_OBJECT_KINDS(QL_X)
#undef QL_X
};
std::string_view object_kind_text(ObjectKind k);

struct Drop {
  ObjectKind object = ObjectKind::Table;
  bool temporary = false;
  bool if_exists = false;
  bool concurrently = false;
  std::vector<ObjectName> names;
  bool cascade = false;
  bool restrict = false;
  bool purge = false;
  std::optional<ObjectName> on_table;  // DROP INDEX i ON t
  QL_NODE(Drop, object, temporary, if_exists, concurrently, names, cascade, restrict, purge, on_table)
};
struct Truncate {
  bool table_keyword = false;
  bool only = false;
  std::vector<ObjectName> tables;
  std::string tail;  // RESTART IDENTITY / CASCADE ..., as written
  QL_NODE(Truncate, table_keyword, only, tables, tail)
};
struct RenameTable {
  std::vector<std::pair<ObjectName, ObjectName>> pairs;
  QL_NODE(RenameTable, pairs)
};
// GRANT / REVOKE: the rest of the statement as written.
struct Grant {
  std::string text;
  QL_NODE(Grant, text)
};
struct Revoke {
  std::string text;
  QL_NODE(Revoke, text)
};

struct OnConflict {
  enum class Target : std::uint8_t { None, Columns, OnConstraint } target = Target::None;
  std::vector<Ident> columns;
  ObjectName constraint;
  bool do_nothing = true;
  std::vector<Assignment> assignments;
  Own<Expr> selection;  // DO UPDATE ... WHERE, optional
  QL_NODE(OnConflict, target, columns, constraint, do_nothing, assignments, selection)
};
struct Insert {
  std::string verb;  // INSERT, REPLACE, INSERT OR REPLACE, INSERT IGNORE ... as keywords
  bool into = true;
  bool table_keyword = false;  // INSERT INTO TABLE t
  bool overwrite = false;
  ObjectName table;
  Own<Expr> table_function;  // optional: INSERT INTO FUNCTION f(...)
  std::optional<Ident> alias;
  std::vector<Ident> columns;
  std::vector<Expr> partitions;  // PARTITION (...)
  std::string overriding;        // OVERRIDING SYSTEM | USER VALUE: "SYSTEM", "USER", or empty
  Own<Query> source;  // optional (absent for SET and DEFAULT VALUES)
  bool default_values = false;
  std::vector<Assignment> set_assignments;  // INSERT ... SET a = 1
  std::vector<Assignment> on_duplicate;     // ON DUPLICATE KEY UPDATE
  bool has_on_duplicate = false;
  std::optional<OnConflict> on_conflict;
  std::vector<SelectItem> returning;
  QL_NODE(Insert, verb, into, table_keyword, overwrite, table, table_function, alias, columns, partitions, overriding, source,
          default_values, set_assignments, on_duplicate, has_on_duplicate, on_conflict, returning)
};
struct UpdateFrom {
  bool before_set = false;
  std::vector<TableWithJoins> tables;
  QL_NODE(UpdateFrom, before_set, tables)
};
struct Update {
  TableWithJoins table;
  std::vector<Assignment> assignments;
  std::optional<UpdateFrom> from;
  Own<Expr> selection;  // optional
  std::vector<SelectItem> returning;
  std::vector<OrderByItem> order_by;
  Own<Expr> limit;  // optional
  QL_NODE(Update, table, assignments, from, selection, returning, order_by, limit)
};
struct Delete {
  std::vector<ObjectName> tables;  // DELETE t1, t2 FROM ...
  bool from_keyword = true;
  std::vector<TableWithJoins> from;
  std::vector<TableWithJoins> using_;
  Own<Expr> selection;  // optional
  std::vector<SelectItem> returning;
  std::vector<OrderByItem> order_by;
  Own<Expr> limit;  // optional
  QL_NODE(Delete, tables, from_keyword, from, using_, selection, returning, order_by, limit)
};
struct MergeAction {
  enum class Kind : std::uint8_t { Insert, Update, Delete } kind = Kind::Delete;
  std::vector<Ident> columns;  // Insert
  bool row = false;            // INSERT ROW
  std::vector<std::vector<Expr>> values;  // Insert: VALUES rows
  std::vector<Assignment> assignments;    // Update
  QL_NODE(MergeAction, kind, columns, row, values, assignments)
};
struct MergeClause {
  enum class Kind : std::uint8_t { Matched, NotMatched, NotMatchedByTarget, NotMatchedBySource } kind =
      Kind::Matched;
  Own<Expr> predicate;  // optional: AND condition
  MergeAction action;
  QL_NODE(MergeClause, kind, predicate, action)
};
struct Merge {
  bool into = true;
  TableFactor table;
  TableFactor source;
  Expr on;
  std::vector<MergeClause> clauses;
  QL_NODE(Merge, into, table, source, on, clauses)
};

// EXPLAIN [ANALYZE] [VERBOSE] [(options)] of a statement the tree models; any other EXPLAIN
// is an OtherStatement.
struct Explain {
  bool analyze = false;
  bool verbose = false;
  std::string options;  // the parenthesised option list as written, empty when none
  Own<Statement> statement;
  QL_NODE(Explain, analyze, verbose, options, statement)
};

// A statement of a kind the tree does not model: its first keyword, upper-cased, and the
// rest of its text as written.
struct OtherStatement {
  std::string keyword;
  std::string rest;
  QL_NODE(OtherStatement, keyword, rest)
};

#define QL_GSP_STATEMENT_FROM(kind) Statement(kind n);  // NOLINT: implicit by design
QL_GSP_SUM(Statement, QL_GSP_STATEMENT_KINDS, QL_GSP_STATEMENT_FROM)

}  // namespace quorlane::gsp
