// The data type reader: a type name looked up among the type words, each word with the
// parameters and words that may follow it, composite and spatial types, the closing angle
// bracket, and the helpers the two type readers share.
#include <algorithm>
#include <array>

#include "sql/dialects/generator_custom_types.hpp"
#include "sql/parser/internal.hpp"
#include "sql/parser/statement_token_sets.hpp"

namespace vernatic {

using namespace parser_detail;
using parser::eq_word;

// What a type word does with the tokens after it.
enum class Parser::TypeWord : std::uint8_t {
  // Several SQL spellings share one enumerator, as DEC, DECIMAL and NUMERIC do. INT and INTEGER,
  // like FLOAT and REAL, stay apart because parse_scalar_type records in the type node which of
  // the two was written.
  Int, Integer, TinyInt, SmallInt, BigInt, Float, Real, BinaryFloat, Double, BinaryDouble, Decimal, Boolean,
  Char, NChar, VarChar, NVarChar, String, Text, Long, Binary, VarBinary, Bytea, Blob, Bit, VarBit, Date, Time,
  TimeTz, Timestamp, TimestampTz, TimestampLtz, TimestampNtz, Interval, Json, JsonB, Uuid, Signed, Any,
  Array, Map, Struct, Row, Record, Union, Object, Enum, Set, Nullable, Vector, Geometry, Geography, Shape,
  PassThrough,
};

namespace {

using W = Parser::TypeWord;

// One entry of the lookup table. The word is a view on a string literal, so it stays valid for the
// whole run and nothing has to own it.
struct TypeWordRow {
  std::string_view word;
  W kind;
};

// The type words, upper case, by length. A word found here is read by its own rule; the
// pass-through words become custom types spelled in upper case.
constexpr TypeWordRow kTypeWords[] = {
    {"INT", W::Int}, {"BIT", W::Bit}, {"MAP", W::Map}, {"ROW", W::Row}, {"SET", W::Set}, {"ANY", W::Any},
    {"XML", W::PassThrough}, {"RAW", W::PassThrough}, {"DEC", W::Decimal},
    {"REAL", W::Real}, {"BOOL", W::Boolean}, {"CHAR", W::Char}, {"TEXT", W::Text}, {"DATE", W::Date},
    {"TIME", W::Time}, {"JSON", W::Json}, {"UUID", W::Uuid}, {"BLOB", W::Blob}, {"ENUM", W::Enum},
    {"LONG", W::Long}, {"CLOB", W::PassThrough}, {"INT2", W::PassThrough}, {"INT4", W::PassThrough},
    {"INT8", W::PassThrough}, {"YEAR", W::PassThrough}, {"IPV4", W::PassThrough}, {"IPV6", W::PassThrough},
    {"RING", W::PassThrough},
    {"FLOAT", W::Float}, {"NCHAR", W::NChar}, {"NTEXT", W::Text}, {"JSONB", W::JsonB}, {"BYTEA", W::Bytea},
    {"ARRAY", W::Array}, {"UNION", W::Union}, {"POINT", W::Shape}, {"MONEY", W::PassThrough},
    {"SUPER", W::PassThrough}, {"IMAGE", W::PassThrough}, {"TABLE", W::PassThrough}, {"NCLOB", W::PassThrough},
    {"FIXED", W::PassThrough}, {"UINT8", W::PassThrough},
    {"BIGINT", W::BigInt}, {"DOUBLE", W::Double}, {"STRING", W::String}, {"TIMETZ", W::TimeTz},
    {"VARBIT", W::VarBit}, {"BINARY", W::Binary}, {"VECTOR", W::Vector}, {"OBJECT", W::Object},
    {"STRUCT", W::Struct}, {"RECORD", W::Record}, {"SIGNED", W::Signed}, {"CURSOR", W::PassThrough},
    {"NUMBER", W::PassThrough}, {"FLOAT4", W::PassThrough}, {"FLOAT8", W::PassThrough}, {"SERIAL", W::PassThrough},
    {"INT128", W::PassThrough}, {"INT256", W::PassThrough}, {"UINT16", W::PassThrough}, {"UINT32", W::PassThrough},
    {"UINT64", W::PassThrough}, {"NESTED", W::PassThrough},
    {"INTEGER", W::Integer}, {"TINYINT", W::TinyInt}, {"DECIMAL", W::Decimal}, {"NUMERIC", W::Decimal},
    {"BOOLEAN", W::Boolean}, {"VARCHAR", W::VarChar}, {"POLYGON", W::Shape}, {"BYTEINT", W::PassThrough},
    {"SYSNAME", W::PassThrough}, {"VARIANT", W::PassThrough}, {"UINT128", W::PassThrough},
    {"UINT256", W::PassThrough}, {"FLOAT32", W::PassThrough}, {"FLOAT64", W::PassThrough},
    {"SMALLINT", W::SmallInt}, {"NVARCHAR", W::NVarChar}, {"INTERVAL", W::Interval}, {"GEOMETRY", W::Geometry},
    {"UNSIGNED", W::Signed}, {"NULLABLE", W::Nullable}, {"DATETIME", W::PassThrough},
    {"VARCHAR2", W::PassThrough}, {"LONGTEXT", W::PassThrough}, {"LONGBLOB", W::PassThrough},
    {"TINYTEXT", W::PassThrough}, {"TINYBLOB", W::PassThrough},
    {"CHARACTER", W::Char}, {"TIMESTAMP", W::Timestamp}, {"VARBINARY", W::VarBinary},
    {"GEOGRAPHY", W::Geography}, {"DATETIME2", W::PassThrough}, {"NVARCHAR2", W::PassThrough},
    {"MEDIUMINT", W::PassThrough}, {"HLLSKETCH", W::PassThrough}, {"BIGSERIAL", W::PassThrough},
    {"IPADDRESS", W::PassThrough},
    {"LINESTRING", W::Shape}, {"MULTIPOINT", W::Shape}, {"SMALLMONEY", W::PassThrough},
    {"ROWVERSION", W::PassThrough}, {"MEDIUMTEXT", W::PassThrough}, {"MEDIUMBLOB", W::PassThrough},
    {"TIMESTAMPTZ", W::TimestampTz}, {"BIT VARYING", W::VarBit}, {"SQL_VARIANT", W::PassThrough},
    {"HIERARCHYID", W::PassThrough}, {"SMALLSERIAL", W::PassThrough}, {"FIXEDSTRING", W::PassThrough},
    {"BINARY_FLOAT", W::BinaryFloat}, {"TIMESTAMP_TZ", W::TimestampTz}, {"TIMESTAMPLTZ", W::TimestampLtz},
    {"TIMESTAMPNTZ", W::TimestampNtz}, {"MULTIPOLYGON", W::Shape},
    {"BINARY_DOUBLE", W::BinaryDouble}, {"TIMESTAMP_LTZ", W::TimestampLtz}, {"TIMESTAMP_NTZ", W::TimestampNtz},
    {"SMALLDATETIME", W::PassThrough},
    {"DATETIMEOFFSET", W::PassThrough}, {"LOWCARDINALITY", W::PassThrough},
    {"MULTILINESTRING", W::Shape},
    {"UNIQUEIDENTIFIER", W::PassThrough},
    {"AGGREGATEFUNCTION", W::PassThrough},
    {"GEOMETRYCOLLECTION", W::Shape},
    {"SIMPLEAGGREGATEFUNCTION", W::PassThrough},
};

// A plain scan with an exact comparison, so the caller has to pass upper case: "int" finds nothing
// while "INT" does. The result doesn't depend on the table's order as long as no word stands in it
// twice. A name with a dot or with parameters matches no row.
std::optional<W> type_word(std::string_view upper_name) {
  for (const TypeWordRow& row : kTypeWords)
    if (row.word.size() == upper_name.size() && row.word == upper_name) return row.kind;
  return std::nullopt;
}

// Type parameters are read as signed 64-bit numbers and kept as their low 32 bits.
std::uint32_t low_bits(std::int64_t v) { return static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)); }

// The fallback for types without a node of their own: the whole type, parameters included, is held
// as one piece of text.
DataType custom(std::string name) { return DataType(DataType::Custom{std::move(name)}); }

// The new array owns the element through its box. An empty dimension stands for an array written
// without a size.
DataType boxed_array(DataType element, std::optional<std::uint32_t> dimension = std::nullopt) {
  return DataType(DataType::Array{Box<DataType>(std::move(element)), dimension});
}

}  // namespace

// ------------------------------------------------------------------ entry

// The parts after a type name's first, each a name; quoted ones stay quoted.
Result<std::string> Parser::qualified_type_name(std::string name) {
  // Without a dot the loop doesn't run and the name comes back as it was given, so callers may
  // pass a simple name too.
  while (match(TokenType::Dot)) {
    // Whether the part is quoted has to be noted before parse_identifier, which moves past the
    // token that shows it.
    const bool quoted = check(TokenType::QuotedIdentifier);
    QL_TRY(part, parse_identifier());
    name += "." + (quoted ? quoted_type_name_text(part) : part);
  }
  // The dots are part of the text, so a name such as a.int matches no type word later and becomes
  // a custom type instead of an INT.
  return name;
}

// Reads the name first, joins its dotted parts, and only then upper-cases it for the lookup. The
// parameters are left to parse_type_after_name and the suffixes to finish_data_type.
Result<DataType> Parser::parse_data_type() {
  // GEOMETRY can arrive as a token of its own kind, which is handled here before a name is read.
  // When it arrives as an ordinary name, its row in the word table covers it.
  if (check(TokenType::Geometry)) {
    skip();
    QL_TRY(args, parse_spatial_type_args());
    return DataType(DataType::Geometry{std::move(args.subtype), args.srid});
  }
  // A quoted name that is no type word stays quoted, as after `::`.
  bool quoted = check(TokenType::QuotedIdentifier);
  QL_TRY(name, parse_identifier());
  // A quoted type word such as "int" loses its quotes and is read as the type. An unknown name
  // such as "my type" keeps them, and so does a quoted first part before a dot, since it names a
  // qualifier and not a type.
  if (quoted && (check(TokenType::Dot) || (!type_word(upper(name)) &&
                                            parser::simple_data_type_from_name(name).is<DataType::Custom>())))
    name = quoted_type_name_text(name);
  // This has to come before the upper-casing below, so that the lookup sees the full dotted name
  // and not just its first part.
  QL_TRY_ASSIGN(name, qualified_type_name(std::move(name)));
  std::string up = upper(name);
  // NATIONAL alone is not a type word. It counts only when CHARACTER or CHAR follows; before any
  // other token it remains an ordinary name and nothing more is consumed.
  if (up == "NATIONAL" && !at_end()) {
    const std::string next = upper(peek().text);
    if (next == "CHARACTER" || next == "CHAR") {
      skip();
      // Only the long spelling is caught here. NATIONAL CHAR VARYING goes on as NCHAR, and
      // parse_character_type then reads the VARYING.
      if (next == "CHARACTER" && check_identifier_word("VARYING")) {
        skip();
        DataType::VarChar v;
        // The two matches take an empty pair of parentheses completely: for () the second one
        // consumes the closing bracket and the length stays unset. Only other content gets as far
        // as the number.
        if (match(TokenType::LParen) && !match(TokenType::RParen)) {
          QL_TRY(n, parse_signed_number());
          QL_TRY_VOID(expect(TokenType::RParen));
          v.length = low_bits(n);
        }
        return DataType(std::move(v));
      }
      // Both the name and its upper-case form are replaced, since the dispatch below looks at one
      // and may build a type from the other.
      name = up = "NCHAR";
    }
  }
  // The name is moved into the call, while the upper-case form is passed as a view on the local
  // string, which outlives the call.
  QL_TRY(read, parse_type_after_name(std::move(name), up));
  // A type marked as done is complete as it stands: finish_data_type is skipped, so no LIST or
  // array suffix is looked for after it.
  if (read.done) return std::move(read.type);
  return finish_data_type(std::move(read.type));
}

// A type nested in another counts as one level of nesting, as a nested operand does, and runs
// on a fresh stack segment when the current one runs low.
Result<DataType> Parser::parse_nested_data_type(bool cast_type) {
  // The limit is tested before the counter moves, so a refused type leaves depth_ unchanged.
  // Without the limit, input such as ARRAY<ARRAY<ARRAY<... would set the recursion depth by its
  // own length.
  if (depth_ >= kMaxExpressionDepth) return fail<Msg::nesting_too_deep>(kMaxExpressionDepth);
  ++depth_;
  // The readers report failure through their Result, so control comes back here on an error too
  // and the decrement below keeps depth_ balanced.
  auto r = guarded([this, cast_type] { return cast_type ? parse_cast_type() : parse_data_type(); });
  --depth_;
  return r;
}

// The type whose word the caller has read and upper-cased, with its parameters and suffixes.
Result<DataType> Parser::parse_type_parameterised_call(std::string_view upper_name) {
  // The upper-cased word serves as both arguments, so a custom type that comes out of this path is
  // spelled in upper case.
  QL_TRY(read, parse_type_after_name(std::string(upper_name), upper_name));
  if (read.done) return std::move(read.type);
  return finish_data_type(std::move(read.type));
}

// The auto-numbered integers by another name, read as the one serial they name so that every
// writer numbers them alike; SERIAL where the dialect's is the 64-bit one.
Result<Parser::TypeRead> Parser::parse_type_after_name(std::string name, std::string_view up) {
  // This stands before the alias lookup and the word table, where SERIAL is a pass-through word
  // that would keep its own spelling. With a parenthesis after it, the word is read further down
  // as a type with arguments.
  if (up == "SERIAL" && features_.serial_is_bigint && !check(TokenType::LParen)) return TypeRead{custom("BIGSERIAL")};
  // An empty view means that the word is no alias. The view is copied into a string because the
  // custom type owns its text.
  if (const std::string_view serial = serial_of_alias(up); !serial.empty() && !check(TokenType::LParen))
    return TypeRead{custom(std::string(serial))};
  const std::optional<W> word = type_word(up);
  // An unknown name keeps the spelling it was written in, unlike the pass-through words below,
  // which are handed on in upper case.
  if (!word) return parse_custom_type(std::move(name));
  switch (*word) {
    case W::Char: case W::NChar: return parse_character_type(*word == W::NChar);
    case W::VarChar: case W::NVarChar: return parse_varying_character_type(*word == W::NVarChar);
    case W::Time: case W::Timestamp: case W::Interval: return parse_temporal_type(*word);
    case W::Array: case W::Map: case W::Struct: case W::Row: case W::Record: case W::Union: case W::Object:
    case W::Nullable: case W::Vector:
      return parse_composite_type(*word, name);
    case W::Enum: case W::Set: return parse_value_list_type(*word == W::Enum);
    case W::Geometry: case W::Geography: {
      // Both spatial words share the argument reader and differ only in the node built from the
      // result.
      QL_TRY(args, parse_spatial_type_args());
      // MySQL names the spatial reference after the type: GEOMETRY SRID 4326.
      if (!args.srid && match_identifier_word("SRID")) {
        QL_TRY(n, parse_signed_number());
        // The trailing SRID is looked for only when the parentheses gave none, so a number inside
        // them is never overwritten.
        args.srid = low_bits(n);
      }
      if (*word == W::Geometry) return TypeRead{DataType(DataType::Geometry{std::move(args.subtype), args.srid})};
      return TypeRead{DataType(DataType::Geography{std::move(args.subtype), args.srid})};
    }
    case W::Shape: {
      // PostgreSQL's POINT is no PostGIS geometry, nor ClickHouse's Point: kept as the named type.
      const bool point_or_polygon = up == "POINT" || up == "POLYGON";
      // Two dialect flags decide here: one for POINT and POLYGON, the other for the remaining
      // shapes such as LINESTRING. When the matching flag is set, the word stays a named type and
      // may take arguments in parentheses.
      if (point_or_polygon ? features_.own_point_polygon_types : features_.own_shape_types)
        return parse_custom_type(std::string(up));
      // Otherwise the shape word becomes the subtype of a geometry: LINESTRING SRID 4326 gives a
      // Geometry with subtype LINESTRING and srid 4326, the same parts that GEOMETRY(LINESTRING,
      // 4326) yields.
      DataType::Geometry g;
      g.subtype = std::string(up);
      if (match_identifier_word("SRID")) {
        QL_TRY(n, parse_signed_number());
        g.srid = low_bits(n);
      }
      return TypeRead{DataType(std::move(g))};
    }
    case W::PassThrough: return parse_custom_type(std::string(up));
    // The scalar words come here. A new type word that needs a reader of its own has to get a case
    // above, or it ends in the default of parse_scalar_type as a bare custom type.
    default: return parse_scalar_type(*word, up);
  }
}

// LIST suffixes, array suffixes, and the dialects that know one string type.
Result<DataType> Parser::finish_data_type(DataType type) {
  std::size_t levels = 0;
  // LIST may arrive as its own token or as a plain word. The loop wraps from the inside out, so
  // INT LIST LIST becomes a list of lists of INT.
  while (features_.list_type_suffix && (check(TokenType::List) || check_identifier_word("LIST"))) {
    // The level is counted before the word is consumed and the type wrapped, so the tree never
    // grows past the limit.
    QL_TRY_VOID(count_type_level(levels));
    skip();
    type = DataType(DataType::List{Box<DataType>(std::move(type))});
  }
  // Array suffixes come after the LIST ones, so INT LIST[3] is an array of lists.
  QL_TRY_ASSIGN(type, parse_array_type_suffixes(std::move(type)));
  // Tested after the suffixes, on the finished type. The replacement is a bare name, so a length
  // is dropped: VARCHAR(10) becomes String.
  if (features_.single_string_type &&
      (type.is<DataType::Char>() || type.is<DataType::VarChar>() || type.is<DataType::String>() ||
       type.is<DataType::Text>()))
    return custom("String");
  return type;
}

// Suffixes wrap the type without recursion, but the tree they build is as deep as a nested
// type: they count against the same limit.
Result<void> Parser::count_type_level(std::size_t& levels) const {
  // The counter is raised inside the comparison, so the level about to be added is included. At
  // depth_ 3 the first suffix is tested as 4, and reaching the limit exactly is still allowed. The
  // caller owns the counter and starts it at zero.
  if (depth_ + ++levels > kMaxExpressionDepth) return fail<Msg::nesting_too_deep>(kMaxExpressionDepth);
  return {};
}

// ------------------------------------------------------------------ parameters

// (n) or nothing; empty parentheses are allowed where `empty_ok`.
Result<std::optional<std::uint32_t>> Parser::parse_type_length(bool empty_ok) {
  // An unset result stands for missing parentheses and, where they are allowed, for empty ones;
  // callers can't tell the two apart.
  if (!match(TokenType::LParen)) return std::optional<std::uint32_t>();
  if (empty_ok && match(TokenType::RParen)) return std::optional<std::uint32_t>();
  QL_TRY(n, parse_signed_number());
  QL_TRY_VOID(expect(TokenType::RParen));
  // The sign is not kept: a length of -1 comes out as 4294967295, and 4294967297 comes out as 1.
  return std::optional<std::uint32_t>(low_bits(n));
}

// (p [, s]) or nothing.
Result<std::pair<std::optional<std::uint32_t>, std::optional<std::uint32_t>>> Parser::parse_precision_scale() {
  std::pair<std::optional<std::uint32_t>, std::optional<std::uint32_t>> ps;
  // Without a parenthesis nothing is consumed and both values stay unset.
  if (!match(TokenType::LParen)) return ps;
  QL_TRY(p, parse_signed_number());
  ps.first = low_bits(p);
  // A missing scale stays unset and is not turned into zero, so DECIMAL(10) and DECIMAL(10, 0)
  // remain different types.
  if (match(TokenType::Comma)) {
    QL_TRY(s, parse_signed_number());
    ps.second = low_bits(s);
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  return ps;
}

// ------------------------------------------------------------------ scalar words

Result<Parser::TypeRead> Parser::parse_scalar_type(TypeWord word, std::string_view up) {
  switch (word) {
    case W::Int: case W::Integer: {
      // The integer words accept a display width and also empty parentheses, which leave the width
      // unset.
      QL_TRY(n, parse_type_length(true));
      // The second member remembers that INTEGER was written and not INT, so the spelling isn't
      // lost although both give the same node.
      return TypeRead{DataType(DataType::Int{n, word == W::Integer})};
    }
    case W::TinyInt: case W::SmallInt: case W::BigInt: {
      QL_TRY(n, parse_type_length(true));
      if (word == W::TinyInt) return TypeRead{DataType(DataType::TinyInt{n})};
      if (word == W::SmallInt) return TypeRead{DataType(DataType::SmallInt{n})};
      return TypeRead{DataType(DataType::BigInt{n})};
    }
    case W::Float: case W::Real: {
      QL_TRY(ps, parse_precision_scale());
      // In a dialect whose REAL is a double, the spelling flag of the Float node isn't needed and
      // the word is read straight as a Double.
      if (word == W::Real && features_.real_is_double) return TypeRead{DataType(DataType::Double{ps.first, ps.second})};
      return TypeRead{DataType(DataType::Float{ps.first, ps.second, word == W::Real})};
    }
    // A single IEEE float: 24 bits, where a bare FLOAT of the same dialect may be a decimal.
    case W::BinaryFloat: return TypeRead{DataType(DataType::Float{24})};
    case W::Double: {
      // The result is ignored on purpose: PRECISION is optional, and DOUBLE with or without it is
      // the same type.
      match_identifier_word("PRECISION");
      QL_TRY(ps, parse_precision_scale());
      return TypeRead{DataType(DataType::Double{ps.first, ps.second})};
    }
    case W::BinaryDouble: return TypeRead{DataType(DataType::Double{})};
    case W::Decimal: {
      QL_TRY(ps, parse_precision_scale());
      return TypeRead{DataType(DataType::Decimal{ps.first, ps.second})};
    }
    case W::Boolean: return TypeRead{DataType(DataType::Boolean{})};
    case W::String: {
      QL_TRY(n, parse_type_length(false));
      // Dialects whose STRING is numeric hand the length to numeric_string_type, which picks the
      // type; elsewhere the length is kept in the String node.
      if (features_.string_type_numeric) return TypeRead{numeric_string_type(n)};
      return TypeRead{DataType(DataType::String{n})};
    }
    case W::Text: {
      QL_TRY(n, parse_type_length(false));
      // TEXT(n) has a node of its own, so the plain Text node never has to carry a length.
      if (n) return TypeRead{DataType(DataType::TextWithLength{*n})};
      return TypeRead{DataType(DataType::Text{})};
    }
    case W::Long:
      // The word after LONG is consumed only when it is one of the three tried here. Anything
      // else, such as a column option, stays for the caller and the type is plain LONG.
      if (match_identifier_word("VARCHAR")) return TypeRead{DataType(DataType::Text{})};
      // MySQL's LONG VARBINARY is its MEDIUMBLOB, as its LONG VARCHAR is a MEDIUMTEXT.
      if (match_identifier_word("VARBINARY")) return TypeRead{custom("MEDIUMBLOB")};
      if (match_identifier_word("RAW")) return TypeRead{custom("LONG RAW")};
      return TypeRead{custom("LONG")};
    case W::Binary: {
      match_identifier_word("LARGE");
      // BINARY LARGE OBJECT is the long spelling of BLOB. It is marked as done, so no suffix is
      // read after it.
      if (match_identifier_word("OBJECT")) return TypeRead{DataType(DataType::Blob{}), true};
      // VARYING has to be taken before the length, since the parentheses follow it in BINARY
      // VARYING(16).
      const bool varying = match_identifier_word("VARYING");
      QL_TRY(n, parse_type_length(false));
      if (varying) return TypeRead{DataType(DataType::VarBinary{n})};
      return TypeRead{DataType(DataType::Binary{n})};
    }
    case W::VarBinary: {
      // T-SQL's VARBINARY(MAX) holds up to 2 GB, as its VARCHAR(MAX) does text.
      if (match(TokenType::LParen)) {
        // MAX is tried before the number because it is a word, which the number reader is not
        // meant for. It has no numeric length, so the type is kept as text.
        if (match_identifier_word("MAX")) {
          QL_TRY_VOID(expect(TokenType::RParen));
          return TypeRead{custom("VARBINARY(MAX)")};
        }
        QL_TRY(n, parse_signed_number());
        QL_TRY_VOID(expect(TokenType::RParen));
        return TypeRead{DataType(DataType::VarBinary{low_bits(n)})};
      }
      return TypeRead{DataType(DataType::VarBinary{})};
    }
    case W::Bytea: return TypeRead{DataType(DataType::VarBinary{})};
    case W::Blob: {
      // MySQL's BLOB(n) is the smallest of its byte types that holds n bytes: a BLOB up to 65,535,
      // then MEDIUMBLOB and LONGBLOB, so that no value the source takes is cut.
      QL_TRY(n, parse_type_length(false));
      // The larger bound is tested first, since a size above it passes the second test too.
      // BLOB(65535) stays a Blob, BLOB(65536) becomes MEDIUMBLOB and BLOB(16777216) becomes
      // LONGBLOB; the number itself is not kept.
      if (n && *n > 16777215u) return TypeRead{custom("LONGBLOB")};
      if (n && *n > 65535u) return TypeRead{custom("MEDIUMBLOB")};
      return TypeRead{DataType(DataType::Blob{})};
    }
    case W::Bit: case W::VarBit: {
      // For VARBIT the right-hand side isn't evaluated, so a following VARYING is looked for only
      // after BIT.
      const bool varying = word == W::VarBit || match_identifier_word("VARYING");
      QL_TRY(n, parse_type_length(false));
      if (!varying) return TypeRead{DataType(DataType::Bit{n})};
      return TypeRead{DataType(DataType::VarBit{n})};
    }
    case W::Date: return TypeRead{DataType(DataType::Date{})};
    case W::TimeTz: case W::TimestampTz: {
      QL_TRY(n, parse_type_length(false));
      // The true in both nodes marks the type as one with a time zone; the word itself says so and
      // no zone words are read.
      if (word == W::TimeTz) return TypeRead{DataType(DataType::Time{n, true})};
      return TypeRead{DataType(DataType::Timestamp{n, true})};
    }
    case W::TimestampLtz: case W::TimestampNtz: {
      QL_TRY(n, parse_type_length(false));
      // These two have no node of their own. The spellings with and without the underscore meet in
      // one name, and the precision goes into the text: TIMESTAMP_LTZ(3) becomes TIMESTAMPLTZ(3).
      std::string base = word == W::TimestampLtz ? "TIMESTAMPLTZ" : "TIMESTAMPNTZ";
      if (n) base += "(" + std::to_string(*n) + ")";
      return TypeRead{custom(std::move(base))};
    }
    case W::Json: {
      // The order of the tests matters: the parenthesis is consumed only in dialects that take raw
      // arguments. In the others it stays where it is and the type ends after JSON.
      if (!features_.raw_type_arguments || !match(TokenType::LParen)) return TypeRead{DataType(DataType::Json{})};
      // The collector stops in front of the closing parenthesis, which is why it is expected right
      // after.
      std::string args = parser::uppercase_skip_prefixes(collect_type_argument_text());
      QL_TRY_VOID(expect(TokenType::RParen));
      return TypeRead{custom("JSON(" + args + ")")};
    }
    case W::JsonB: return TypeRead{DataType(DataType::JsonB{})};
    case W::Uuid: return TypeRead{DataType(DataType::Uuid{})};
    case W::Signed:
      // SIGNED INTEGER and SIGNED INT mean the same as SIGNED, so the second word is dropped.
      // UNSIGNED shares this case, and the upper-cased word keeps the two apart.
      if (check_word("INTEGER") || check_word("INT")) skip();
      return TypeRead{custom(std::string(up))};
    case W::Any:
      if (match(TokenType::Type)) return TypeRead{custom("ANY TYPE")};
      return TypeRead{custom("ANY")};
    default: return TypeRead{custom(std::string(up))};
  }
}

// CHAR, CHARACTER and NCHAR.
Result<Parser::TypeRead> Parser::parse_character_type(bool national) {
  // CHAR LARGE OBJECT is the long spelling of a character large object and becomes Text, marked as
  // done.
  if (match_identifier_word("LARGE") && match_identifier_word("OBJECT")) return TypeRead{DataType(DataType::Text{}), true};
  // NCHAR VARYING comes through here as well and gives the same VarChar as CHAR VARYING. The false
  // says that the length had no second pair of parentheses.
  if (match_identifier_word("VARYING")) {
    QL_TRY(n, parse_type_length(true));
    return TypeRead{DataType(DataType::VarChar{n, false})};
  }
  if (match(TokenType::LParen) && !match(TokenType::RParen)) {
    QL_TRY(n, parse_signed_number());
    QL_TRY_VOID(expect(TokenType::RParen));
    // The national form has no node of its own, so its length is written into the name: NCHAR(10)
    // is the custom type of that text, and it is marked as done.
    if (national) return TypeRead{custom("NCHAR(" + std::to_string(low_bits(n)) + ")"), true};
    return TypeRead{DataType(DataType::Char{low_bits(n)})};
  }
  // Reached when no length was given. CHAR CHARACTER SET x becomes a type that holds just the name
  // of the character set.
  if (match_identifier_word("CHARACTER") && match(TokenType::Set)) {
    QL_TRY(charset, parse_identifier());
    return TypeRead{DataType(DataType::CharacterSet{std::move(charset)}), true};
  }
  if (national) return TypeRead{custom("NCHAR"), true};
  return TypeRead{DataType(DataType::Char{})};
}

// VARCHAR and NVARCHAR.
Result<Parser::TypeRead> Parser::parse_varying_character_type(bool national) {
  const std::string base = national ? "NVARCHAR" : "VARCHAR";
  std::optional<std::uint32_t> length;
  bool parenthesised = false;
  if (match(TokenType::LParen) && !match(TokenType::RParen)) {
    // MAX is a word and no number, so it is handled before the number reader and kept in the text
    // of a custom type.
    if (match_identifier_word("MAX")) {
      QL_TRY_VOID(expect(TokenType::RParen));
      return TypeRead{custom(base + "(MAX)")};
    }
    // A second opening parenthesis is accepted, as in VARCHAR((10)). It is remembered both for the
    // extra closing one below and for the node, so that the spelling can be told from VARCHAR(10).
    parenthesised = match(TokenType::LParen);
    QL_TRY(n, parse_signed_number());
    QL_TRY_VOID(expect(TokenType::RParen));
    if (parenthesised) QL_TRY_VOID(expect(TokenType::RParen));
    length = low_bits(n);
  }
  if (!national) return TypeRead{DataType(DataType::VarChar{length, parenthesised})};
  // NVARCHAR has no node, so the length becomes part of the name. Both national results are marked
  // as done and take no suffixes.
  if (length) return TypeRead{custom(base + "(" + std::to_string(*length) + ")"), true};
  return TypeRead{custom(base), true};
}

// The fields after INTERVAL (DAY, YEAR TO MONTH, DAY(2) TO SECOND(6)). Only a field word is
// one: any other word belongs to what follows the type, an alias or the next clause
// (x::interval FROM t).
Result<Parser::TypeRead> Parser::parse_interval_type_fields() {
  static constexpr std::array<std::string_view, 6> kFields = {"YEAR", "MONTH", "DAY", "HOUR", "MINUTE", "SECOND"};
  // Returns an unset value and consumes nothing when the next token is no field, so the caller can
  // simply try it.
  auto field = [&]() -> Result<std::optional<std::string>> {
    // A quoted name or a string is never a field, whatever its text: in x::interval "day" the
    // quoted word is left as an alias.
    if (at_end() || check(TokenType::QuotedIdentifier) || check(TokenType::String)) return std::optional<std::string>();
    std::string word = upper(peek().text.str());
    if (std::find(kFields.begin(), kFields.end(), word) == kFields.end()) return std::optional<std::string>();
    skip();
    // The precision belongs to the field before it and is kept in its text, so DAY(2) TO SECOND(6)
    // gives the two texts DAY(2) and SECOND(6).
    QL_TRY(precision, parse_type_length(false));
    if (precision) word += "(" + std::to_string(*precision) + ")";
    return std::optional<std::string>(std::move(word));
  };
  DataType::Interval iv;
  QL_TRY_ASSIGN(iv.unit, field());
  if (iv.unit && check(TokenType::To)) {
    // TO may belong to what follows the type. The position is saved so that, when no field comes
    // after TO, the word is given back instead of being swallowed.
    const std::size_t before = position_;
    skip();
    QL_TRY_ASSIGN(iv.to, field());
    if (!iv.to) position_ = before;
  }
  return TypeRead{DataType(std::move(iv))};
}

// TIME, TIMESTAMP and INTERVAL.
Result<Parser::TypeRead> Parser::parse_temporal_type(TypeWord word) {
  if (word == W::Interval) return parse_interval_type_fields();
  // A string as the first argument can't be a precision, so the arguments are kept as text. The
  // check looks one token ahead without consuming, which leaves TIME(3) to the ordinary path.
  if (word == W::Time && features_.raw_type_arguments && check(TokenType::LParen) && check_next(TokenType::String)) {
    skip();
    std::string args = collect_type_argument_text();
    QL_TRY_VOID(expect(TokenType::RParen));
    return TypeRead{custom("Time(" + args + ")"), true};
  }
  // The precision stands before the zone words, as in TIMESTAMP(3) WITH TIME ZONE. Empty
  // parentheses are accepted for TIME but not for TIMESTAMP.
  QL_TRY(precision, parse_type_length(word == W::Time));
  const TimeZoneWords zone = parse_time_zone_words(word == W::Timestamp);
  if (zone == TimeZoneWords::Local) return TypeRead{custom("TIMESTAMPLTZ")};
  const bool timezone = zone == TimeZoneWords::With;
  if (word == W::Time) return TypeRead{DataType(DataType::Time{precision, timezone})};
  // Where TIMESTAMP names an instant, reading it as a civil time would change what it means.
  const bool instant = features_.timestamp_is_instant && zone == TimeZoneWords::None;
  return TypeRead{DataType(DataType::Timestamp{precision, timezone || instant})};
}

// ------------------------------------------------------------------ composite and spatial words

Result<Parser::TypeRead> Parser::parse_composite_type(TypeWord word, const std::string& name) {
  // The name as it was written is needed only for a UNION without parentheses; the other words
  // build their result from the kind alone.
  switch (word) {
    case W::Array:
      if (check(TokenType::Lt) || check(TokenType::LParen)) {
        // The opening token is consumed and inspected in one step, and its kind decides which
        // closing bracket is expected. A mixed pair such as ARRAY<INT) is an error.
        const bool angle = advance().token_type == TokenType::Lt;
        QL_TRY(element, parse_nested_data_type(false));
        // The closing angle has its own reader because ARRAY<ARRAY<INT>> ends in one >> token that
        // has to close both levels.
        if (angle) QL_TRY_VOID(expect_closing_angle());
        else QL_TRY_VOID(expect(TokenType::RParen));
        return TypeRead{boxed_array(std::move(element))};
      }
      return TypeRead{custom("ARRAY")};
    case W::Map: return parse_map_type(false);
    case W::Struct: case W::Row: case W::Record: {
      // STRUCT<> arrives as one <> token.
      if (word == W::Struct && match(TokenType::Neq)) return TypeRead{DataType(DataType::Struct{{}, false})};
      // Angle brackets are tried for STRUCT alone; ROW and RECORD take parentheses. The false
      // handed to the field reader and to the node says which brackets were used.
      if (word == W::Struct && match(TokenType::Lt)) {
        QL_TRY(fields, parse_struct_fields(false));
        QL_TRY_VOID(expect_closing_angle());
        return TypeRead{DataType(DataType::Struct{std::move(fields), false})};
      }
      if (!match(TokenType::LParen))
        return TypeRead{custom(word == W::Struct ? "STRUCT" : word == W::Row ? "ROW" : "RECORD")};
      QL_TRY(fields, parse_struct_fields(true));
      QL_TRY_VOID(expect(TokenType::RParen));
      return TypeRead{DataType(DataType::Struct{std::move(fields), true})};
    }
    case W::Union: {
      // No parenthesis follows here, so parse_custom_type returns the bare name in the spelling
      // that was written.
      if (!match(TokenType::LParen)) return parse_custom_type(name);
      QL_TRY(fields, parse_struct_fields(true));
      QL_TRY_VOID(expect(TokenType::RParen));
      DataType::Union u;
      // The union members are read as struct fields, and their names and types are moved over into
      // the union's own list.
      for (StructField& f : fields) u.fields.emplace_back(std::move(f.name), std::move(f.data_type));
      return TypeRead{DataType(std::move(u))};
    }
    case W::Object: return parse_object_type();
    case W::Nullable: {
      // NULLABLE has no bare form: without an inner type in parentheses it is an error, not a
      // custom type.
      QL_TRY_VOID(expect(TokenType::LParen));
      QL_TRY(inner, parse_nested_data_type(false));
      QL_TRY_VOID(expect(TokenType::RParen));
      return TypeRead{DataType(DataType::Nullable{Box<DataType>(std::move(inner))})};
    }
    // VECTOR is the one word left of those that parse_type_after_name sends here. A composite word
    // added there needs its own case here, or it would be read as a vector.
    default: return parse_vector_type(false);
  }
}

// MAP<K, V>, MAP(K, V) and MAP[K => V]; the cast reader reads the parenthesised and bracketed
// key and value as cast types.
Result<Parser::TypeRead> Parser::parse_map_type(bool cast_type) {
  // These defaults serve the parenthesised form, and the comma serves the angle form too. MAP[K =>
  // V] replaces both values.
  TokenType close = TokenType::RParen, separator = TokenType::Comma;
  if (check(TokenType::LBracket)) {
    close = TokenType::RBracket;
    separator = TokenType::FArrow;
  } else if (!check(TokenType::Lt) && !check(TokenType::LParen)) {
    return TypeRead{custom("MAP")};
  }
  // Any of the three opening tokens is consumed here; the check above has made sure that one of
  // them is present.
  const bool angle = advance().token_type == TokenType::Lt;
  // Between angle brackets the key and value are read as data types even when the cast reader
  // calls, so cast_type matters only for the other two forms.
  const bool as_cast = cast_type && !angle;
  QL_TRY(key, parse_nested_data_type(as_cast));
  QL_TRY_VOID(expect(separator));
  QL_TRY(value, parse_nested_data_type(as_cast));
  if (angle) QL_TRY_VOID(expect_closing_angle());
  else QL_TRY_VOID(expect(close));
  return TypeRead{DataType(DataType::Map{Box<DataType>(std::move(key)), Box<DataType>(std::move(value))})};
}

Result<Parser::TypeRead> Parser::parse_object_type() {
  if (!match(TokenType::LParen)) return TypeRead{custom("OBJECT")};
  // The raw form has a single string as its argument. The text comes without its quotes, so they
  // are put back when the name is built.
  if (features_.raw_type_arguments && check(TokenType::String)) {
    std::string text = take_text();
    QL_TRY_VOID(expect(TokenType::RParen));
    return TypeRead{custom("Object('" + text + "')"), true};
  }
  DataType::Object o;
  // OBJECT() is accepted and gives an object without fields.
  if (!check(TokenType::RParen)) {
    do {
      QL_TRY(field, parse_identifier());
      QL_TRY(type, parse_nested_data_type(false));
      const bool not_null = match_word("NOT");
      // NULL after NOT is consumed if it is there, but the field counts as not null from the NOT
      // on.
      if (not_null) match_word("NULL");
      o.fields.emplace_back(std::move(field), std::move(type), not_null);
    } while (match(TokenType::Comma));
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  for (std::string_view verb : {"RENAME", "ADD"}) {
    // Modifiers stand behind the closing parenthesis. At most one verb is taken, with or without
    // FIELDS: RENAME FIELDS is stored as that text, and a lone ADD as ADD.
    if (!match_word(verb)) continue;
    o.modifier = std::string(verb) + (match_word("FIELDS") ? " FIELDS" : "");
    break;
  }
  return TypeRead{DataType(std::move(o))};
}

// ENUM('a' [= n], ...) and SET('a', ...).
Result<Parser::TypeRead> Parser::parse_value_list_type(bool is_enum) {
  if (!match(TokenType::LParen)) return TypeRead{custom(is_enum ? "ENUM" : "SET")};
  DataType::Enum e;
  if (!check(TokenType::RParen)) {
    do {
      // Here NULL arrives as its own token and not as a string, so it is taken before
      // expect_string would refuse it. It is stored as the plain text NULL.
      if (is_enum && features_.raw_type_arguments && match(TokenType::Null)) {
        e.values.emplace_back("NULL");
      } else {
        QL_TRY(value, expect_string());
        e.values.push_back(std::move(value));
      }
      // In a do loop, continue jumps to the condition, so the comma is still tested and the next
      // value of a SET is read. What is skipped is the assignment, which SET does not have.
      if (!is_enum) continue;
      // An entry is stored for each ENUM value, unset when there is no number, so that values and
      // assignments keep the same length and index. ENUM('a', 'b' = -2) gives an unset entry and
      // then -2.
      std::optional<std::string> assignment;
      if (match(TokenType::Eq)) {
        const bool negative = match(TokenType::Dash);
        // The minus is a token of its own and is joined to the text after it; the number is never
        // converted, so its spelling survives.
        assignment = (negative ? "-" : "") + advance().text;
      }
      e.assignments.push_back(std::move(assignment));
    } while (match(TokenType::Comma));
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  if (!is_enum) return TypeRead{DataType(DataType::Set{std::move(e.values)})};
  return TypeRead{DataType(std::move(e))};
}

// VECTOR(n [, element]) or VECTOR(element, n). The cast reader keeps an unknown element
// word as written, the data type reader in upper case.
Result<Parser::TypeRead> Parser::parse_vector_type(bool cast_type) {
  if (!match(TokenType::LParen)) return TypeRead{custom("VECTOR")};
  DataType::Vector v;
  // The first token decides between the two forms: a number means that the dimension comes first,
  // anything else is read as the element type.
  if (check(TokenType::Number)) {
    QL_TRY(n, parse_signed_number());
    v.dimension = low_bits(n);
    if (match(TokenType::Comma)) {
      QL_TRY(element, parse_identifier());
      const std::string up = upper(element);
      static constexpr std::pair<std::string_view, int> kElements[] = {
          {"I8", 0}, {"I16", 1}, {"I32", 2}, {"I64", 3}, {"F32", 4}, {"F64", 5}};
      // -1 means that no short element name matched, which sends the switch to its default. For
      // VECTOR(3, F32) the loop finds 4 and the element becomes Float.
      int kind = -1;
      for (const auto& [w, k] : kElements)
        if (up == w) kind = k;
      switch (kind) {
        case 0: v.element_type = DataType(DataType::TinyInt{}); break;
        case 1: v.element_type = DataType(DataType::SmallInt{}); break;
        case 2: v.element_type = DataType(DataType::Int{}); break;
        case 3: v.element_type = DataType(DataType::BigInt{}); break;
        case 4: v.element_type = DataType(DataType::Float{}); break;
        case 5: v.element_type = DataType(DataType::Double{}); break;
        default: v.element_type = custom(cast_type ? element : up);
      }
    }
    QL_TRY_VOID(expect(TokenType::RParen));
    return TypeRead{DataType(std::move(v))};
  }
  // With the element first, the dimension is required. The element is read as a full data type, so
  // it may have parameters and counts as one nesting level.
  QL_TRY(element, parse_nested_data_type(false));
  v.element_type = std::move(element);
  QL_TRY_VOID(expect(TokenType::Comma));
  QL_TRY(n, parse_signed_number());
  v.dimension = low_bits(n);
  QL_TRY_VOID(expect(TokenType::RParen));
  return TypeRead{DataType(std::move(v))};
}

// A name that is no type word, or a pass-through word: a custom type, with its arguments
// when parentheses follow.
Result<Parser::TypeRead> Parser::parse_custom_type(std::string name) {
  // Without parentheses nothing is consumed and the name alone is the type.
  if (!match(TokenType::LParen)) return TypeRead{custom(std::move(name))};
  std::string args;
  if (features_.raw_type_arguments) {
    args = collect_type_argument_text();
  } else {
    // Each argument keeps its tokens' own texts, joined by single blanks.
    std::vector<std::string> parts;
    // Says that the next token starts a new argument. For (10, a b) the comma after 10 sets it, so
    // a opens the second part and b is appended to it, giving the text 10, a b.
    bool fresh = true;
    // A string or quoted name keeps its quotes, doubled, so that it cannot end early on reading.
    while (!at_end() && !check(TokenType::RParen)) {
      // The text is taken before skip, while position_ still points at the token.
      std::string text = written_token(position_, features_.backtick_quoted_names_in_text);
      skip();
      if (fresh || parts.empty()) parts.push_back(std::move(text));
      else parts.back() += " " + text;
      fresh = match(TokenType::Comma);
    }
    // Commas are consumed by the loop above and are not part of the texts, so they are put back
    // here with one blank after each.
    for (std::size_t i = 0; i < parts.size(); ++i) args += (i ? ", " : "") + parts[i];
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  return TypeRead{custom(name + "(" + args + ")")};
}

// ------------------------------------------------------------------ angle brackets and named composites

// > closing a type list; a >> closes two, so its first half is taken and its second stays.
Result<Token> Parser::expect_closing_angle() {
  // For ARRAY<ARRAY<INT>> the inner reader gets the first half. The position does not move,
  // because the token there is overwritten with the second half, which the outer reader then finds
  // as an ordinary >.
  if (check(TokenType::GtGt)) {
    Token& both = tokens_.mutable_at(position_);
    // The first half is built completely, comments included, before the token is overwritten,
    // since the reference points at the very token being replaced. The spans are split one
    // character in, so that each half keeps its place in the source.
    Token first(TokenType::Gt, ">", Span{both.span.start, both.span.start + 1, both.span.line, both.span.column});
    first.leading_comments = both.leading_comments;
    both = Token(TokenType::Gt, ">", Span{both.span.start + 1, both.span.end, both.span.line, both.span.column + 1});
    return first;
  }
  if (check(TokenType::Gt)) return advance();
  // An empty token list is reported separately, before the general message names the token that
  // was found instead.
  if (no_tokens()) return unexpected(empty_token_list());
  return fail<Msg::expected_closing_angle>(found_name());
}

// MAP<...>, ROW(...), STRUCT<...> or STRUCT(...) and ARRAY<...> after a name another rule has
// read; any other name is a custom type.
Result<DataType> Parser::parse_named_composite_type(std::string_view upper_name) {
  // The name is compared first, so the bracket is consumed only when it belongs to this word. On a
  // mismatch the following tests still see it.
  if (upper_name == "MAP" && match(TokenType::Lt)) {
    QL_TRY(key, parse_nested_data_type(false));
    QL_TRY_VOID(expect(TokenType::Comma));
    QL_TRY(value, parse_nested_data_type(false));
    QL_TRY_VOID(expect_closing_angle());
    return DataType(DataType::Map{Box<DataType>(std::move(key)), Box<DataType>(std::move(value))});
  }
  if ((upper_name == "ROW" || upper_name == "STRUCT") && match(TokenType::LParen)) {
    QL_TRY(fields, parse_struct_fields(true));
    QL_TRY_VOID(expect(TokenType::RParen));
    return DataType(DataType::Struct{std::move(fields), true});
  }
  // The lexer reads <> as one token, so an empty STRUCT<> has to be matched as such; the test for
  // a single < would miss it.
  if (upper_name == "STRUCT" && match(TokenType::Neq)) return DataType(DataType::Struct{{}, false});
  if (upper_name == "STRUCT" && match(TokenType::Lt)) {
    QL_TRY(fields, parse_struct_fields(false));
    QL_TRY_VOID(expect_closing_angle());
    return DataType(DataType::Struct{std::move(fields), false});
  }
  if (upper_name == "ARRAY" && match(TokenType::Lt)) {
    QL_TRY(element, parse_nested_data_type(false));
    QL_TRY_VOID(expect_closing_angle());
    return boxed_array(std::move(element));
  }
  // The word table is not consulted here: even a word such as INT becomes a custom type, and no
  // parameters are read.
  return custom(std::string(upper_name));
}

// ------------------------------------------------------------------ helpers of both readers

namespace parser {

// Tells whether a type text starts from a known word. DECIMAL(10, 2) is cut at the parenthesis to
// DECIMAL, and VARCHAR (10) also loses the blank before it. Without a parenthesis the whole name
// is looked up.
bool dialect_type_name(std::string_view name) {
  const std::size_t open = name.find('(');
  std::string base = parser_detail::upper(name.substr(0, open));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  return type_word(base).has_value();
}

// Turns a bare name into a type without touching any tokens, so lengths and other parameters stay
// unset. A Custom result means that the name is none of those listed, which parse_data_type and
// parse_struct_field use as their test for an unknown name.
DataType simple_data_type_from_name(std::string_view name) {
  const std::string w = parser_detail::upper(name);
  if (w == "INT") return DataType(DataType::Int{});
  // The flag is the one parse_scalar_type sets: it marks INTEGER against INT here, and REAL
  // against FLOAT further down.
  if (w == "INTEGER") return DataType(DataType::Int{std::nullopt, true});
  if (w == "TINYINT") return DataType(DataType::TinyInt{});
  if (w == "SMALLINT") return DataType(DataType::SmallInt{});
  if (w == "BIGINT") return DataType(DataType::BigInt{});
  if (w == "REAL") return DataType(DataType::Float{std::nullopt, std::nullopt, true});
  if (w == "FLOAT") return DataType(DataType::Float{});
  if (w == "BINARY_FLOAT") return DataType(DataType::Float{24});
  if (w == "DOUBLE" || w == "BINARY_DOUBLE") return DataType(DataType::Double{});
  if (w == "DECIMAL" || w == "NUMERIC") return DataType(DataType::Decimal{});
  if (w == "BOOL" || w == "BOOLEAN") return DataType(DataType::Boolean{});
  if (w == "CHAR" || w == "NCHAR" || w == "CHARACTER") return DataType(DataType::Char{});
  if (w == "VARCHAR" || w == "NVARCHAR") return DataType(DataType::VarChar{});
  if (w == "TEXT" || w == "NTEXT" || w == "STRING") return DataType(DataType::Text{});
  if (w == "BINARY") return DataType(DataType::Binary{});
  if (w == "VARBINARY" || w == "BYTEA") return DataType(DataType::VarBinary{});
  if (w == "BLOB") return DataType(DataType::Blob{});
  if (w == "BIT") return DataType(DataType::Bit{});
  if (w == "VARBIT") return DataType(DataType::VarBit{});
  if (w == "DATE") return DataType(DataType::Date{});
  if (w == "TIME") return DataType(DataType::Time{});
  if (w == "TIMETZ") return DataType(DataType::Time{std::nullopt, true});
  if (w == "TIMESTAMP") return DataType(DataType::Timestamp{});
  if (w == "INTERVAL") return DataType(DataType::Interval{});
  if (w == "JSON") return DataType(DataType::Json{});
  if (w == "JSONB") return DataType(DataType::JsonB{});
  if (w == "UUID") return DataType(DataType::Uuid{});
  // The name is stored as it was passed in and not in upper case, so an unknown type keeps its
  // spelling.
  return DataType(DataType::Custom{std::string(name)});
}

// Rewrites the word skip at the start of an item and copies the rest unchanged: "skip a, skip b"
// becomes "SKIP a, SKIP b", while "a skip b" stays as it is.
std::string uppercase_skip_prefixes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool item_start = true;
  for (std::size_t i = 0; i < text.size();) {
    // At least five characters must be left, which makes reading the one after the word valid.
    // That one has to be a blank, so an item such as skipped is not touched.
    if (item_start && text.size() - i >= 5 && eq_word(text.substr(i, 4), "skip") && text[i + 4] == ' ') {
      out += "SKIP";
      // The blank isn't skipped here; the code below copies it like any other character.
      i += 4;
    }
    item_start = false;
    if (text.compare(i, 2, ", ") == 0) {
      out += ", ";
      i += 2;
      // Set only after a comma followed by a blank, which is how collect_type_argument_text writes
      // its separators.
      item_start = true;
      continue;
    }
    out += text[i++];
  }
  return out;
}

}  // namespace parser

// The fields of STRUCT<...>, STRUCT(...), ROW(...) and RECORD(...), up to the closing bracket.
Result<std::vector<StructField>> Parser::parse_struct_fields(bool parenthesised) {
  std::vector<StructField> fields;
  // A >> counts as closing too, because it is still one token at this point; expect_closing_angle
  // splits it later.
  auto closing = [this, parenthesised] {
    return parenthesised ? check(TokenType::RParen) : (check(TokenType::Gt) || check(TokenType::GtGt));
  };
  // An empty list is valid and returns no fields. The closing bracket is left for the caller, who
  // knows which one to expect.
  if (closing()) return fields;
  do {
    QL_TRY(field, parse_struct_field(parenthesised));
    fields.push_back(std::move(field));
  } while (match(TokenType::Comma));
  return fields;
}

// The first word may be the field's name or its type, and the tokens after it decide. The order of
// the tests matters: nested types and types with arguments are recognised before the word is taken
// for a name.
Result<StructField> Parser::parse_struct_field(bool parenthesised) {
  StructField f;
  const bool quoted = check(TokenType::QuotedIdentifier);
  QL_TRY(word, parse_identifier());
  const std::string up = upper(word);
  // The word has been consumed already, so the reader that continues after a type word is used.
  // ROW(...) and its like are thus unnamed nested types and not fields with that name.
  if ((up == "MAP" || up == "ROW" || up == "STRUCT" || up == "ARRAY") && (check(TokenType::Lt) || check(TokenType::LParen))) {
    QL_TRY_ASSIGN(f.data_type, parse_type_parameterised_call(up));
  } else if (!quoted && check(TokenType::LParen)) {
    // No type opens with a bracket: the word is a bare field type with its arguments, as
    // VARCHAR(10) is written when the field has no name.
    set_position(position_ - 1);
    // After the step back, the reader starts at the type word again and takes its arguments in the
    // usual way.
    QL_TRY_ASSIGN(f.data_type, parse_nested_data_type(false));
  } else if (check_struct_field_named(parenthesised)) {
    QL_TRY_ASSIGN(f.data_type, parse_nested_data_type(false));
    // A quoted name is stored with its quotes, so that it can be written out again as the same
    // name.
    f.name = quoted ? double_quoted_text(word) : word;
  } else {
    // A field written as a bare type; an OPTIONS word right after it is read below.
    if (position_ > 0 && eq_word(previous().text, "options")) set_position(position_ - 1);
    // Nothing follows that could be a type, so the word itself is the type and the field keeps an
    // empty name.
    f.data_type = parser::simple_data_type_from_name(word);
    // A quoted name that is no type keeps its quotes: bare, its text would read as other tokens.
    if (quoted && f.data_type.is<DataType::Custom>()) f.data_type = custom(quoted_type_name_text(word));
  }
  // The order is fixed: a COMMENT is read before OPTIONS, and both may be missing.
  if (match(TokenType::Comment)) QL_TRY_ASSIGN(f.comment, expect_string());
  if (match_identifier_word("options")) QL_TRY_ASSIGN(f.options, parse_optional_paren_expressions());
  return f;
}

// After the first word of a field: whether a type follows, so that the word is the field's
// name (a colon between them is consumed here).
bool Parser::check_struct_field_named(bool parenthesised) {
  if (at_end()) return false;
  // The word is consumed although it is no type. The caller recognises this by the previous token
  // and steps back, so that the options are read after the field.
  if (check_identifier_word("options")) {
    skip();
    return false;
  }
  // In a INT the word after the first is a name token, so a is the field's name and INT its type.
  if (is_name_token(peek().token_type)) return true;
  if (check(TokenType::Comma)) return false;
  // A closing bracket or a comma directly after the word means that the word was a bare type, as
  // in STRUCT<INT>. The >> of a nested list counts as closing here too.
  if (parenthesised ? check(TokenType::RParen) : (check(TokenType::Gt) || check(TokenType::GtGt))) return false;
  // Consuming the colon leaves the position at the type, which is where the caller goes on
  // reading.
  if (match(TokenType::Colon)) return true;
  return can_be_alias() || check(TokenType::LParen) || check(TokenType::Lt);
}

// ( expression, ... ) or nothing.
Result<std::vector<Expression>> Parser::parse_optional_paren_expressions() {
  std::vector<Expression> items;
  // Missing and empty parentheses both give an empty list, so callers can't tell them apart.
  if (!match(TokenType::LParen)) return items;
  if (!check(TokenType::RParen)) {
    do {
      QL_TRY(e, parse_expression());
      items.push_back(std::move(e));
    } while (match(TokenType::Comma));
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  return items;
}

// ARRAY, ARRAY[n], [n] and [] after a type, each wrapping what came before.
Result<DataType> Parser::parse_array_type_suffixes(DataType type) {
  std::size_t levels = 0;
  // Called with the opening bracket already consumed. It reads an optional size and the closing
  // bracket, so [] gives an unset dimension and [3] gives 3.
  auto bracket = [this]() -> Result<std::optional<std::uint32_t>> {
    std::optional<std::uint32_t> dimension;
    if (check(TokenType::Number)) {
      QL_TRY(n, parse_signed_number());
      dimension = low_bits(n);
    }
    QL_TRY_VOID(expect(TokenType::RBracket));
    return dimension;
  };
  // The word ARRAY is accepted once and before any brackets; its own bracket is optional and
  // belongs to the same level.
  if (check_identifier_word("array")) {
    QL_TRY_VOID(count_type_level(levels));
    skip();
    std::optional<std::uint32_t> dimension;
    if (match(TokenType::LBracket)) QL_TRY_ASSIGN(dimension, bracket());
    type = boxed_array(std::move(type), dimension);
  }
  while (check(TokenType::LBracket)) {
    QL_TRY_VOID(count_type_level(levels));
    skip();
    QL_TRY(dimension, bracket());
    // Wrapping goes from left to right, so the last bracket is the outermost array: INT[3][4]
    // becomes an array of size 4 whose elements are arrays of size 3.
    type = boxed_array(std::move(type), dimension);
  }
  return type;
}

// The tokens of type arguments kept as text, up to the ) that closes them.
std::string Parser::collect_type_argument_text() {
  std::string out;
  std::size_t depth = 0;
  // Says whether the next word needs a blank before it. Punctuation that brings its own spacing
  // clears it, so the tokens of a=1,max(2) come out as a = 1, max(2).
  bool space = false;
  auto word = [&out, &space](std::string_view text) {
    if (space) out += ' ';
    out += text;
    space = true;
  };
  // Stops in front of the parenthesis that closes the arguments and leaves it to the caller.
  // Nested pairs are counted, so an inner closing one does not end the text.
  while (!at_end() && !(check(TokenType::RParen) && depth == 0)) {
    Token t = advance();
    switch (t.token_type) {
      case TokenType::LParen: out += '('; ++depth; space = false; break;
      // The depth can't fall below zero: at depth zero the loop condition has already stopped in
      // front of this token.
      case TokenType::RParen: out += ')'; --depth; space = true; break;
      case TokenType::Comma: out += ", "; space = false; break;
      case TokenType::Dot: out += '.'; space = false; break;
      // A dash takes no blanks on either side, so that -1 stays one number; a - 1 is therefore
      // written as a-1.
      case TokenType::Dash: out += '-'; space = false; break;
      case TokenType::Plus: out += " + "; space = false; break;
      case TokenType::Eq: out += " = "; space = false; break;
      // The token has been consumed, so its written form is found one position back.
      case TokenType::String: word(written_token(position_ - 1, false)); break;
      case TokenType::DollarString: {
        // A dollar-quoted string is rewritten in single quotes with inner quotes doubled: $$it's$$
        // becomes 'it''s'.
        std::string quoted = "'";
        for (char c : t.text) quoted += c == '\'' ? "''" : std::string(1, c);
        word(quoted + "'");
        break;
      }
      case TokenType::QuotedIdentifier: word(double_quoted_text(t.text)); break;
      // A prefixed string (r'...', X'...') as written: its text alone has lost its quotes.
      default: word(parser::kVerbatimTokens.contains(t.token_type) ? written_token(position_ - 1, false) : t.text);
    }
  }
  return out;
}

// (srid) or (subtype [, srid]) after GEOMETRY and GEOGRAPHY.
Result<Parser::SpatialArgs> Parser::parse_spatial_type_args() {
  SpatialArgs args;
  // Without parentheses both parts stay unset, which lets parse_type_after_name go on to look for
  // a trailing SRID.
  if (!match(TokenType::LParen)) return args;
  // A number in first place is the spatial reference alone, as in GEOGRAPHY(4326). Otherwise the
  // subtype comes first: GEOMETRY(Point, 4326) gives POINT and 4326.
  if (check(TokenType::Number)) {
    QL_TRY(n, parse_signed_number());
    args.srid = low_bits(n);
  } else {
    QL_TRY(subtype, expect_identifier());
    // The subtype is stored in upper case, as the shape words are, so both ways of writing it
    // yield the same text.
    args.subtype = upper(subtype);
    if (match(TokenType::Comma)) {
      QL_TRY(n, parse_signed_number());
      args.srid = low_bits(n);
    }
  }
  QL_TRY_VOID(expect(TokenType::RParen));
  return args;
}


}  // namespace vernatic
