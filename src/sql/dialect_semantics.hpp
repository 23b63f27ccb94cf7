// How each dialect's engine behaves (dialect_semantics.def), in a header of its own: a new fact
// recompiles its readers only, not everything that reads the generator's settings.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "sql/dialect_type.hpp"

namespace vernatic {

// Where NULLs sort when an ORDER BY item does not say.
enum class NullOrdering : std::uint8_t {
  NullsSmall,  // first ascending, last descending
  NullsLast,   // last in both directions
  NullsLarge,  // last ascending, first descending
};

// What a / b gives for two integers.
enum class IntegerDivision : std::uint8_t {
  Unstated,    // no pass relies on it
  Exact,       // a fractional result: 7 / 2 is 3.5
  Truncating,  // the integer quotient: 7 / 2 is 3
};

// How `FROM a, b RIGHT JOIN c ON ...` groups: the rows differ once a join after the list keeps
// unmatched rows of its right side.
enum class CommaBinding : std::uint8_t {
  Unstated,        // not checked against the engine: texts keep the grouping they were read with
  LeftToRight,     // (a, b) RIGHT JOIN c: the commas are joins like any other
  LooserThanJoin,  // a, (b RIGHT JOIN c): the joins bind the last item first
};

// What number a moment is where it meets a number (CURRENT_DATE + 0, CURTIME() > 100000).
enum class MomentNumbers : std::uint8_t {
  Unstated,       // not checked, or none: a number steps a date by days, or is refused
  Digits,         // its digits: 2027-01-03 is 20270103, 10:30:00 is 103000
  LeadingNumber,  // its text's leading number: 2027-01-03 is 2027, 10:30:00 is 10
};

// What arithmetic makes of a text operand ('12' * 3).
enum class TextArithmetic : std::uint8_t {
  Unstated,       // not checked against the engine: texts stay as written
  LeadingNumber,  // the number the text begins with, after spaces; 0 where there is none
  Refused,        // no operator takes text and a number
};

// What a comparison of a text with a number ('02' = 2) makes of them.
enum class TextComparison : std::uint8_t {
  Unstated,      // not checked against the engine: comparisons stay as written
  AsNumbers,     // the text is read as a number, as arithmetic reads it
  NumberLess,    // they are not converted: any number is less than any text
  Refused,       // no comparison takes text and a number
};

// What CONCAT_WS(sep, a, b, ...) makes of a NULL among the values it joins.
enum class ConcatWsNulls : std::uint8_t {
  Unstated,    // no CONCAT_WS, or not checked
  Skipped,     // the NULL is left out with its separator
  Propagated,  // the whole result is NULL
};

// What GREATEST and LEAST make of a NULL argument.
enum class ExtremeNulls : std::uint8_t {
  Unstated,    // no GREATEST, or not checked
  Skipped,     // the NULL is left out; NULL only when every argument is
  Propagated,  // the whole result is NULL
};

// How LIKE compares the characters it matches.
enum class LikeCase : std::uint8_t {
  Unstated,     // not checked
  AsEquality,   // as = compares them, under the same collation
  FoldsAscii,   // ignoring the case of ASCII letters, where = does not
};

// Which whole number a double with a fraction becomes (of one halfway between two, for ROUND).
enum class RoundTies : std::uint8_t {
  Unstated,      // not checked against the engine, or not documented
  ToEven,        // the even one: 2.5 gives 2, -0.5 gives 0
  AwayFromZero,  // the one further from zero: 2.5 gives 3, -0.5 gives -1
  TowardZero,    // the fraction is cut: 2.7 gives 2
};

// What a number literal written with an exponent (2.5e0, 25E-1) is.
enum class ExponentLiteral : std::uint8_t {
  Unstated,  // not checked against the engine, or not documented
  Double,    // a double: its casts, ROUND and quotients are a double's
  Exact,     // an exact number, as 2.5 is
};

// What type the math functions give (SQRT, EXP, LN, LOG, POWER; the trigonometric functions, PI, RANDOM).
enum class MathResults : std::uint8_t {
  Unstated,      // not checked against the engine
  Double,        // a double, whatever the arguments
  ExactOfExact,  // SQRT, EXP, LN, LOG and POWER of an exact number are exact (of integers a double); the others a double
};

// What CAST('2.5' AS INT) gives: the text of a number with a fraction, cast to an integer type.
enum class TextInteger : std::uint8_t {
  Unstated,    // not checked against the engine
  Refused,     // the text is no integer: the cast fails (or answers NULL, as failed_number_cast says)
  Truncated,   // the number it holds, its fraction cut
  Rounded,     // the number it holds, rounded half away from zero
};

// Which texts a cast to BOOLEAN reads as true and as false (any case, where it reads words).
enum class TextBoolean : std::uint8_t {
  Unstated,     // not checked against the engine
  Prefixes,     // true, yes, on, 1 and false, no, off, 0, any unambiguous start of them, blanks around
  Letters,      // true, t, yes, y, 1 and false, f, no, n, 0, nothing else
  LettersOnOff, // the letters' words and on, off
  Number,       // no words: the number the text begins with, true where it is not 0
  Words,        // true and false alone, any case
};

// What a cast of a number to the dialect's truth type gives.
enum class NumberTruth : std::uint8_t {
  Unstated,  // not checked against the engine
  Boolean,   // CAST(n AS BOOLEAN) is whether n is not 0
  Bit,       // CAST(n AS BIT) is 1 where n is not 0, else 0: a number, as its truth values are
  Kept,      // no cast to a truth value: the number comes back as it was (7 stays 7)
};

// What 1 / 0 gives.
enum class DivisionByZero : std::uint8_t {
  Unstated,  // not checked against the engine
  Null,      // NULL
  Error,     // the statement fails
  Infinite,  // an infinity (NaN for 0 / 0)
};

// How a query names a value its caller binds, as T-SQL's @n does.
enum class NamedParameter : std::uint8_t {
  Unstated,         // no named form known: another dialect's variable has no reading here
  At,               // @n
  SessionVariable,  // @n is a variable of the session: any expression, but no row count
  Colon,            // :n
  Dollar,           // $n
  DollarBrace,      // ${n}, substituted into the text before it runs
};

// What CAST('abc' AS INT) gives.
enum class FailedNumberCast : std::uint8_t {
  Unstated,       // not checked against the engine
  Null,           // NULL
  Error,          // the statement fails
  LeadingNumber,  // the number the text begins with, 0 where there is none
};

// How a text is tested to be a number before a cast that must not fail on it.
enum class NumberTextTest : std::uint8_t {
  None,          // no test the engine can write
  Regexp,        // REGEXP over the value
  RegexpOfText,  // REGEXP over the value cast to text
  Glob,          // GLOB patterns, for an engine without regular expressions
};

// How a value is told to be a text, not a number, as the query runs (a column's type is in no text).
enum class TextValueTest : std::uint8_t {
  None,              // no test the engine can write
  TypeNameOfType,    // the name of pg_typeof(x) is a text type's
  TypeofText,        // typeof(x) = 'text'
  TypeofVarchar,     // typeof(x) = 'VARCHAR'
  CollationNotBinary,  // COLLATION(x) is a character set's, a number's being binary
};

// What splitting '' at a separator gives (a plain separator; splitting at a pattern gives one
// empty element everywhere).
enum class SplitOfEmpty : std::uint8_t {
  Unstated,         // no split, or not checked
  OneEmptyElement,  // an array of one ''
  NoElement,        // an empty array
};

// Where '' is found in a text by POSITION, STRPOS, INSTR or CHARINDEX.
enum class PositionOfEmpty : std::uint8_t {
  Unstated,  // not checked
  First,     // at 1, the start of the text
  NotFound,  // 0, as for a text that is not there
};

// What a TRIM given characters takes off the ends of a text.
enum class TrimRemoves : std::uint8_t {
  Unstated,    // not checked
  AnyOfThem,   // every end character that is one of them
  TheWhole,    // every copy of them written together, as one text
};

// How an array cast to text is written.
enum class ArrayText : std::uint8_t {
  Unstated,  // no array cast to text, or not checked
  Braces,    // {a,b}, an element quoted where it holds a blank, comma, brace or quote
  Brackets,  // [a, b]
  Json,      // ["a","b"], as JSON text
};

// A row limit given as a share of the rows (TOP n PERCENT, FETCH FIRST n PERCENT, LIMIT n%), and the
// whole number of rows it keeps of n percent of them.
// What a CREATE checks of a foreign key beyond its own table's columns.
enum class ForeignKeyCheck : std::uint8_t {
  Unchecked,    // nothing more: rows are checked as they change
  KeyAsSet,     // the referred columns are a unique key's in any order, of comparable types; a column may repeat
  KeyInOrder,   // a unique key's columns in its order, of the same types, no column twice
  SameTypes,    // the same types, no column twice; the referred columns need only lead an index
};

// How the engine names a key or check the text leaves unnamed, which a later drop may give.
enum class KeyNaming : std::uint8_t {
  Unstated,      // not followed: names no script can know (numbered or hashed), or no drop by name
  TableColumns,  // <table>_<columns>_key, _pkey, _fkey, _check, a number after where the name is taken
  FirstColumn,   // after the key's first column, _2, _3 where taken; PRIMARY; <table>_ibfk_<n> for a reference
};

enum class PercentRows : std::uint8_t {
  Absent,   // no such limit
  Ceiling,  // rounded up: 25 percent of 10 rows is 3
  Floor,    // rounded down: 25 percent of 10 rows is 2
};

struct DialectSemantics {
#define QL_SEMANTIC(name, type, value, meaning) type name = value;
#include "sql/dialect_semantics.def"
#undef QL_SEMANTIC
  bool operator==(const DialectSemantics&) const = default;
};

// Built once per dialect; no dialect has the defaults.
const DialectSemantics& dialect_semantics(std::optional<DialectType> d);

}  // namespace vernatic
