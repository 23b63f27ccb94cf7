// Identifiers and written types as the planner compares them.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "engine/gsp/printer.hpp"
#include "engine/planner/binder/binder_impl.hpp"
#include "engine/common/with_names.hpp"
#include "engine/planner/types/literal.hpp"

namespace quorlane::planner::bind {

namespace {

// The SQL type name each written spelling stands for; a spelling not listed is refused. The
// names are those of the planner's SQL type table.
struct TypeSpelling {
  gsp::TypeKind kind;
  std::string_view name;
};
// data_type_of scans this table by kind. The FLOAT and REAL rows only admit those spellings: their
// widths come from the dialect's settings, before the name would be used.
constexpr TypeSpelling kTypeSpellings[] = {
    {gsp::TypeKind::Character, "CHAR"},       {gsp::TypeKind::Char, "CHAR"},
    {gsp::TypeKind::CharacterVarying, "VARCHAR"}, {gsp::TypeKind::CharVarying, "VARCHAR"},
    {gsp::TypeKind::Varchar, "VARCHAR"},      {gsp::TypeKind::Nvarchar, "VARCHAR"},
    {gsp::TypeKind::Nchar, "CHAR"},           {gsp::TypeKind::Text, "TEXT"},
    {gsp::TypeKind::String, "STRING"},        {gsp::TypeKind::Clob, "TEXT"},
    {gsp::TypeKind::TinyText, "TEXT"},        {gsp::TypeKind::MediumText, "TEXT"},
    {gsp::TypeKind::LongText, "TEXT"},        {gsp::TypeKind::Binary, "BINARY"},
    {gsp::TypeKind::Varbinary, "VARBINARY"},  {gsp::TypeKind::Blob, "BLOB"},
    {gsp::TypeKind::TinyBlob, "BLOB"},        {gsp::TypeKind::MediumBlob, "BLOB"},
    {gsp::TypeKind::LongBlob, "BLOB"},        {gsp::TypeKind::Bytea, "BYTEA"},
    {gsp::TypeKind::Numeric, "NUMERIC"},      {gsp::TypeKind::Decimal, "DECIMAL"},
    {gsp::TypeKind::Dec, "DECIMAL"},          {gsp::TypeKind::Float, "FLOAT"},
    {gsp::TypeKind::Float4, "FLOAT4"},        {gsp::TypeKind::Float8, "FLOAT8"},
    {gsp::TypeKind::Float32, "REAL"},         {gsp::TypeKind::Real, "REAL"},
    {gsp::TypeKind::Double, "DOUBLE"},        {gsp::TypeKind::DoublePrecision, "DOUBLE PRECISION"},
    {gsp::TypeKind::TinyInt, "TINYINT"},      {gsp::TypeKind::SmallInt, "SMALLINT"},
    {gsp::TypeKind::Int2, "SMALLINT"},        {gsp::TypeKind::Int, "INT"},
    {gsp::TypeKind::Int4, "INT"},             {gsp::TypeKind::Int8, "BIGINT"},
    {gsp::TypeKind::Integer, "INTEGER"},      {gsp::TypeKind::BigInt, "BIGINT"},
    {gsp::TypeKind::Int16, "SMALLINT"},       {gsp::TypeKind::Int32, "INT"},
    {gsp::TypeKind::Int64, "BIGINT"},         {gsp::TypeKind::UInt8, "TINYINT UNSIGNED"},
    {gsp::TypeKind::UInt16, "SMALLINT UNSIGNED"}, {gsp::TypeKind::UInt32, "INT UNSIGNED"},
    {gsp::TypeKind::UInt64, "BIGINT UNSIGNED"}, {gsp::TypeKind::Bool, "BOOLEAN"},
    {gsp::TypeKind::Signed, "BIGINT"},        {gsp::TypeKind::SignedInteger, "BIGINT"},
    {gsp::TypeKind::Unsigned, "BIGINT UNSIGNED"}, {gsp::TypeKind::UnsignedInteger, "BIGINT UNSIGNED"},
    {gsp::TypeKind::Boolean, "BOOLEAN"},      {gsp::TypeKind::Date, "DATE"},
    {gsp::TypeKind::Time, "TIME"},            {gsp::TypeKind::Timestamp, "TIMESTAMP"},
    {gsp::TypeKind::TimestampTz, "TIMESTAMPTZ"}, {gsp::TypeKind::Interval, "INTERVAL"},
};

// expr_kind_text indexes this by the numeric value of the kind, so the list has to keep the order
// of the enumerators.
constexpr std::string_view kExprKindNames[] = {
#define QL_X(kind) #kind,
    QL_GSP_EXPR_KINDS(QL_X)
#undef QL_X
};

Result<DataType> unsupported(const gsp::DataType& t) {
  return fail(PlanError::make(Msg::unsupported_type, gsp::to_sql(t)));
}

}  // namespace

// A quoted identifier keeps its exact spelling and a bare one is lowered, so Foo and FOO both give
// foo while a quoted Foo stays Foo.
std::string ident_name(const gsp::Ident& id) {
  if (id.quote) return id.value;
  // ASCII folds byte by byte, in the copy; anything else takes the full case mapping.
  std::string out = id.value;
  for (char& c : out) {
    // The cast matters where char is signed: a byte past 0x7F would be negative there and never
    // pass the test. The full mapping starts again from id.value, since `out` is already partly
    // folded.
    if (static_cast<unsigned char>(c) >= 0x80) return base::to_lower_full(id.value);
    c = base::ascii_lower(c);
  }
  return out;
}

std::vector<std::string> ident_names(std::span<const gsp::Ident> parts) {
  std::vector<std::string> out;
  out.reserve(parts.size());
  for (const gsp::Ident& p : parts) out.push_back(ident_name(p));
  return out;
}

// Only a quoted identifier can differ from ident_name here, and only under the option. table_name
// goes through ident_names instead, so the option does not reach it.
std::string Binder::name_of(const gsp::Ident& id) const {
  if (id.quote && options_.quoted_capitals_are_bare) return capitals_as_bare(id.value);
  return ident_name(id);
}

std::vector<std::string> Binder::names_of(std::span<const gsp::Ident> parts) const {
  std::vector<std::string> out;
  out.reserve(parts.size());
  for (const gsp::Ident& p : parts) out.push_back(name_of(p));
  return out;
}

Result<TableReference> table_name(const gsp::ObjectName& name) {
  return table_reference_from_parts(ident_names(name.parts));
}

namespace {

bool is_char(gsp::TypeKind k) {
  return k == gsp::TypeKind::Character || k == gsp::TypeKind::Char || k == gsp::TypeKind::Nchar;
}
bool is_varchar(gsp::TypeKind k) {
  return k == gsp::TypeKind::CharacterVarying || k == gsp::TypeKind::CharVarying || k == gsp::TypeKind::Varchar ||
         k == gsp::TypeKind::Nvarchar;
}

DataType float_of_bits(std::uint8_t bits) { return bits > 32 ? DataType::float64() : DataType::float32(); }

}  // namespace

// The length a cast shortens its text to, or none when the cast leaves the text whole. With
// varchar_cuts a VARCHAR(5) gives 5; a VARCHAR with no length, or with the maximum one, gives
// none, and so does every kind that is neither CHAR nor VARCHAR.
std::optional<std::uint64_t> cut_length(const gsp::DataType& t, const CastTypes& reading) {
  if (!t.length || t.length_max) return std::nullopt;
  if ((is_varchar(t.kind) && reading.varchar_cuts) || (is_char(t.kind) && reading.char_length == CharCast::Cut))
    return t.length;
  return std::nullopt;
}

// data_type_of passes sql_type no length and no time precision, so CHAR(3) and CHAR(5) reach it as
// the same request. This tells whether the dialect counts the written form as distinct all the
// same.
bool held_apart(const gsp::DataType& t, const CastTypes& reading) {
  if (is_char(t.kind) && reading.char_length == CharCast::Apart) return true;
  // Where a decimal of any scale is held as (38, 10), a written (38, 10) is apart from it too: it
  // rounds and overflows where the unbounded number (an EXTRACT's) does not.
  if ((t.kind == gsp::TypeKind::Numeric || t.kind == gsp::TypeKind::Decimal || t.kind == gsp::TypeKind::Dec) &&
      (!t.precision || (*t.precision == 38 && t.scale == 10u)) && reading.decimal_any_scale)
    return true;
  if ((t.kind == gsp::TypeKind::Binary || t.kind == gsp::TypeKind::Varbinary) && t.length && reading.binary_lengths)
    return true;
  // Only a written precision sets these apart: TIMESTAMP(3) can be, a plain TIMESTAMP is not.
  return (t.kind == gsp::TypeKind::Time || t.kind == gsp::TypeKind::Timestamp ||
          t.kind == gsp::TypeKind::TimestampTz) &&
         t.precision && reading.time_precision;
}

// Arrays recurse on their element, floats are settled by width alone, and decimals have their
// precision and scale worked out here; what remains is looked up by name in sql_type. Every
// refusal, at whatever step, reports the type as it was written.
Result<DataType> data_type_of(const gsp::DataType& t, const CastTypes& reading, const DecimalLimits& decimals) {
  if (t.kind == gsp::TypeKind::Array) {
    // An array needs exactly one element type; one written without it is refused.
    if (t.args.size() != 1) return unsupported(t);
    QL_BIND_TRY(element, data_type_of(t.args.front(), reading, decimals));
    return DataType::list_of(std::move(element));
  }
  const TypeSpelling* row = nullptr;
  for (const TypeSpelling& s : kTypeSpellings)
    if (s.kind == t.kind) row = &s;
  // A TIME with a zone has no planner type and is refused, while a TIMESTAMP with one only changes
  // its name below.
  if (!row || (t.time_zone == gsp::TimeZoneClause::With && t.kind == gsp::TypeKind::Time)) return unsupported(t);
  std::string name(row->name);
  if (t.kind == gsp::TypeKind::Timestamp && t.time_zone == gsp::TimeZoneClause::With) name = "TIMESTAMP WITH TIME ZONE";
  // Kinds such as UInt32 already carry UNSIGNED in their name; without the search the flag would
  // add it twice and the lookup would fail to match.
  if (t.is_unsigned && name.find("UNSIGNED") == std::string::npos) name += " UNSIGNED";
  // A float's width is the engine's, by its spelling and precision.
  if (t.kind == gsp::TypeKind::Float) {
    // The written precision counts in binary digits: FLOAT(24) is 32 bits wide, FLOAT(25) is 64,
    // and 0 or 54 is refused. Where the dialect does not read it, any precision is ignored and
    // float_bits decides.
    if (t.precision && reading.float_precision) {
      if (*t.precision == 0 || *t.precision > 53) return unsupported(t);
      return float_of_bits(*t.precision > 24 ? 64 : 32);
    }
    return float_of_bits(reading.float_bits);
  }
  if (t.kind == gsp::TypeKind::Real) return float_of_bits(reading.real_bits);
  std::optional<std::uint64_t> precision;
  std::optional<std::int64_t> scale;
  if ((t.kind == gsp::TypeKind::Numeric || t.kind == gsp::TypeKind::Decimal || t.kind == gsp::TypeKind::Dec) &&
      !t.precision && reading.decimal_precision) {
    // A decimal written without a precision takes the dialect's default pair, which is not held to
    // the limits checked in the other branch.
    precision = reading.decimal_precision;
    scale = reading.decimal_scale;
  } else if (t.kind == gsp::TypeKind::Numeric || t.kind == gsp::TypeKind::Decimal || t.kind == gsp::TypeKind::Dec) {
    precision = t.precision;
    // NUMERIC(10) means a scale of 0, but a bare NUMERIC leaves both values unset for sql_type to
    // settle. A set precision therefore always comes with a set scale, which the dereference below
    // relies on.
    if (t.scale) scale = static_cast<std::int64_t>(*t.scale);
    else if (t.precision) scale = 0;
    if (precision) {
      const std::uint64_t p = *precision;
      const std::int64_t sc = *scale;
      if ((p == 0 && !decimals.zero_precision) || p > decimals.max_precision || sc < decimals.min_scale ||
          sc > decimals.max_scale || (decimals.scale_within_precision && sc > static_cast<std::int64_t>(p)))
        return unsupported(t);
      // Within the dialect's limits and past the planner's: the widest type the planner holds.
      const std::uint64_t held = std::clamp<std::uint64_t>(p, 1, 38);
      precision = held;
      // Where the limits let them through, (50, 45) becomes (38, 38) and (0, 0) becomes (1, 0).
      // The scale is clamped against the held precision, not the written one, so it cannot exceed
      // it.
      scale = std::clamp<std::int64_t>(sc, -38, static_cast<std::int64_t>(held));
    }
  }
  // The error from sql_type is replaced by one that shows the written type, not the name built
  // here.
  auto r = sql_type(name, precision, scale);
  if (!r) return unsupported(t);
  return r;
}

std::string_view expr_kind_text(const gsp::Expr& e) {
  const auto i = static_cast<std::size_t>(e.kind());
  return i < std::size(kExprKindNames) ? kExprKindNames[i] : std::string_view("expression");
}

}  // namespace quorlane::planner::bind

namespace quorlane::planner {

// Tells whether a key is a bare number naming a place, some other constant, a number too wide to
// be a place, or, as the default KeyReading, an ordinary expression. Parentheses and signs are
// peeled off first, so -(2) reads as place -2.
KeyReading read_key(const gsp::Expr& e, const BindOptions& options) {
  using Kind = KeyReading::Kind;
  const gsp::Expr* at = &e;
  bool negated = false;
  bool signed_once = false;
  while (true) {
    if (const auto* n = at->as<gsp::Nested>()) {
      at = n->expr.get();
      continue;
    }
    const auto* u = at->as<gsp::UnaryOp>();
    // Parentheses do not reset signed_once, so -(-1) is a second sign just as - -1 is. Unless
    // signs may nest, the loop stops on that inner operator, which is no Value, and the key ends
    // up an expression.
    if (!u || (signed_once && !options.position_signs_nest)) break;
    // Two minus signs cancel: -(-3) is place 3.
    if (u->op == gsp::UnaryOperator::Minus) negated = !negated;
    else if (u->op != gsp::UnaryOperator::Plus || !options.position_plus_dropped) return {};
    signed_once = true;
    at = u->expr.get();
  }
  const auto* v = at->as<gsp::Value>();
  if (!v || v->kind == gsp::ValueKind::Placeholder) return {};
  // The place may be zero or negative, and its range is left to the caller. Each n passed in lies
  // between the least int32 and the greatest int64, so negating it cannot overflow.
  const auto place = [&](std::int64_t n) { return KeyReading{Kind::Place, negated ? -n : n}; };
  if (v->kind == gsp::ValueKind::Boolean) {
    if (options.boolean_positions) return place(base::ascii_lower(v->text) == "true" ? 1 : 0);
    return options.boolean_literal_keys && !signed_once ? KeyReading{Kind::Literal} : KeyReading{};
  }
  // A sign folds into a number only: -'1' and -NULL are expressions.
  if (v->kind != gsp::ValueKind::Number) return signed_once ? KeyReading{} : KeyReading{Kind::Literal};
  // A number with a point or an exponent, such as 1.5 or 1e3, is a constant and not a place, with
  // or without a sign.
  if (v->text.empty() || !std::all_of(v->text.begin(), v->text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return {Kind::Literal};
  // Eighteen digits always fit in a signed 64-bit integer, so the cast further down is exact.
  // Leading zeros count towards the length.
  if (options.position_bits == 0 && v->text.size() > 18) return {Kind::Literal};
  // The number as 64 bits unsigned, or none where it is wider.
  std::optional<std::uint64_t> value = 0;
  for (char c : v->text) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, since unsigned arithmetic would wrap silently. After
    // 1844674407370955161 a digit 5 still fits, giving the largest 64-bit value, and a 6 does not.
    if (*value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
      value.reset();
      break;
    }
    *value = *value * 10 + digit;
  }
  const auto widest = static_cast<std::uint64_t>(options.position_bits == 32 ? std::numeric_limits<std::int32_t>::max()
                                                                            : std::numeric_limits<std::int64_t>::max());
  if (value && (options.position_bits == 0 || *value <= widest)) return place(static_cast<std::int64_t>(*value));
  switch (options.wide_positions) {
    case WidePositions::Constant: return {Kind::Literal};
    case WidePositions::Refused: return {Kind::TooWide};
    case WidePositions::Wrapped:
      if (!value) return {Kind::Literal};
      // Keeps the low 32 bits, read as signed: with 32-bit positions 4294967297 becomes place 1
      // and 2147483648 becomes -2147483648. A minus sign is applied after the wrap.
      return place(static_cast<std::int32_t>(static_cast<std::uint32_t>(*value & 0xFFFFFFFFu)));
  }
  return {Kind::Literal};
}

}  // namespace quorlane::planner
