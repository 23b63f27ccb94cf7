// The small pieces of tree surgery the normaliser's rules share: casts and typed literals, literal
// texts, calls, reshaped CONCAT arguments, folded constants, XOR, DECODE and position searches in
// plain operators, and date arithmetic as DATEADD. Pure functions: they take their expressions by
// value (moved in or dropped) unless they say they read them, keep no state and never fail. A
// builder whose input does not fit gives that input back unchanged.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/ast/ast.hpp"
#include "sql/dialect_type.hpp"
#include "sql/error.hpp"

namespace vernatic::normalise {

// ---- casts and typed literals

Expression try_cast_to_date(Expression x);                     // TRY_CAST(x AS DATE)
Expression make_date_cast(Expression x);                       // CAST(x AS DATE)
Expression cast_to_date_unless_date(Expression x);             // unless x is a CAST to DATE
Expression cast_to_timestamp_unless_timestamp(Expression x);   // unless x is a CAST to TIMESTAMP
Expression cast_to_datetime_unless_datetime(Expression x);     // unless x is a CAST to DATETIME (any case)
Expression cast_to_timestamp_ns(Expression x);                 // CAST(x AS TIMESTAMP_NS)
Expression cast_via_timestamp_to_date(Expression x);           // CAST(CAST(x AS TIMESTAMP) AS DATE)
Expression cast_via_datetime_to_date(Expression x);            // CAST(CAST(x AS DATETIME) AS DATE)
Expression cast_via_datetime2_to_date(Expression x);           // CAST(CAST(x AS DATETIME2) AS DATE)
// A String literal, or the text of a DATE literal as one, cast to DATE; other nodes unchanged.
Expression literal_to_date_cast(Expression x);
// Only a DATE literal, its text cast to DATE.
Expression literal_to_date_cast_b(Expression x);
// A String literal, or the text of a TIMESTAMP or DATETIME literal, cast to TIMESTAMP.
Expression literal_to_timestamp_cast(Expression x);
Expression cast_string_literal_to_datetime(Expression x);      // a String literal AS DATETIME
Expression cast_string_literal_to_datetime2(Expression x);     // a String literal AS DATETIME2
// CURRENT_TIMESTAMP cast to TIMESTAMP for the Hive family and the Trino family.
Expression cast_current_timestamp(DialectType target, Expression x);
// cast_via_timestamp_to_date for the Trino family, literal_to_date_cast for every other target.
Expression cast_for_presto_family(DialectType target, Expression x);
// (x, true) for TRY_CAST(x AS DATE); (y, true) for to_date(y); (x, false) otherwise.
std::pair<Expression, bool> unwrap_to_date(Expression x);
// A date through TIMESTAMP: twice when x was a recognised date conversion, once otherwise.
Expression date_via_timestamp(Expression x);
// _VERNATIC_TO_DATE(literal) for a String literal.
Expression vernatic_to_date_call(Expression x);
// The target's spelling of ANY_VALUE(x).
Expression any_value_call_for_dialect(Expression x, DialectType target);

// ---- literal texts and small makers

// The text of a String or Number literal or an identifier, "-" before a negated one, else "1".
std::string literal_string_value(const Expression& e);
// The upper-case text of a date-part argument; a call reads as NAME(first argument); else DAY.
std::string literal_string_value_upper(const Expression& e);
// A double with no number to spell it: NaN or an infinity.
enum class FloatSpecial : std::uint8_t { NaN, Infinity, NegativeInfinity };
// The target's spelling of one: a cast of its text, or a number too large for a double where that
// reads as an infinity; nothing where the target's doubles cannot hold it.
std::optional<Expression> float_special(FloatSpecial value, DialectType target);
Expression number_literal_one();
Expression empty_string_literal();
Identifier identifier_from_str(bool quoted, std::string_view name);
// INTERVAL '1' DAY when no step is given.
Expression default_interval_one_day(std::optional<Expression> step);

// ---- calls and argument reshaping

Expression function_call_node(std::string_view name, std::vector<Expression> args);
// Every String literal of a format (itself, or inside CONCAT calls at any depth) converted.
Expression convert_literal_text(const Expression& e, const std::function<std::string(std::string_view)>& convert);
Expression concat_to_plus_chain(Expression e);             // concat(a, b, c) as (a + b) + c
Expression concat_to_concat_operator_chain(Expression e);  // concat(a, b, c) as (a || b) || c
Expression concat_with_varchar_casts(Expression e);        // CONCAT(CAST(a AS VARCHAR), ...)
// MySQL's text of the JSON value at `path`, as ->> gives it: JSON_UNQUOTE alone would answer a
// JSON null as the text 'null'.
Expression mysql_json_text(Expression doc, Expression path);
// COALESCE(x, '') where x may be NULL (its text first with `as_text`); a literal as it is.
Expression empty_if_null(Expression x, bool as_text);
// The elements of ARRAY[...], an array constructor or a call named array; null for other nodes.
const std::vector<Expression>* array_constructor_elements(const Expression& e);

// ---- arithmetic and logic

Expression subtract_one(const Expression& x);              // a folded integer literal, or x - 1
Expression multiply_by_minus_one(Expression x);            // x * -1
Expression multiply_by_integer(Expression x, std::int64_t factor);
Expression is_null_node(Expression x);                     // x IS NULL
Expression logical_xor(Expression a, Expression b);        // (a AND (NOT b)) OR ((NOT a) AND b)
std::optional<Expression> or_chain(std::vector<Expression> items);
// CASE WHEN <x matches search> THEN result ... ELSE default END, NULL searches as IS NULL.
Expression decode_to_case(Expression x, std::vector<std::pair<Expression, Expression>> pairs,
                          std::optional<Expression> default_value);
// (NAME(a, extra...) = 0 OR NAME(b, extra...) <> 0)
Expression empty_or_other_nonempty(const Expression& a, std::string_view name, std::vector<Expression> extra,
                                   Expression b);
// The position of needle in s searched from p, shifted back by p; 0 when not found. The form is
// "CASE", "IIF" or (any other text) IF.
Expression position_from_offset(Expression s, Expression needle, Expression p, std::optional<Expression> extra,
                                std::string_view name, std::string_view form);
// A floating-point cast rounded and cast to `type`; a DECIMAL cast cast to `type`.
Expression round_float_cast_to_type(Expression e, DataType type);
Expression lambda_length_of_x();                           // x -> LENGTH(x)
Expression char_length_of(const Expression& s);            // the character count of a copy of s
// LEFT(s, -k) or RIGHT(s, -k) as the source reads it where the count is negative: all of s but its
// last (or first) k characters, or '' where the source reads the count so (kNegativeCounts), for a
// negative constant count the target reads otherwise; else nothing.
std::optional<Expression> left_right_negative_count(Expression& call, bool right, DialectType source, DialectType target);
// Whether the characters of a TRIM, LTRIM or RTRIM are read as a set of characters to strip in one
// dialect of the pair (PostgreSQL, SQLite, DuckDB) and as a text stripped whole in the other
// (MySQL): the two agree on one character only.
bool trim_characters_differ(const Expression& characters, DialectType source, DialectType target);
// The refusal of such a TRIM, named by what the source strips.
Error trim_characters_refused(DialectType source, DialectType target);
// CAST(lo + RANDOM() * (hi - lo) AS BIGINT) over the signed 64-bit range.
Expression random_bigint_expression();

// ---- date arithmetic

// DATEADD(unit, amount, date) for date + INTERVAL ... or date - INTERVAL ...; nothing for any
// other node.
std::optional<Expression> interval_arithmetic_to_dateadd(const Expression& node);
Expression build_dateadd_from_interval(Expression date, const Expression& interval, bool subtract);
// The shortest text that reads back as the value, in positional notation.
std::string shortest_decimal_text(double v);

}  // namespace vernatic::normalise
