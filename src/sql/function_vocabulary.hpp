// The builtin functions of each dialect by name: the lists of src/sql/vocabulary/, one per
// dialect, compiled into sorted tables. Names compare without regard to ASCII case.
//
// A name is a dialect's builtin when its list has it; the argument counts are the range the
// dialect takes (`kAnyCount` for no upper bound), the kinds what the call may be. A list that is
// open names what the dialect reads rather than all it has: as a target it refuses no call.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "sql/dialect_type.hpp"

namespace vernatic::function_vocabulary {

inline constexpr std::uint8_t kAnyCount = 255;

enum Kind : std::uint8_t { Scalar = 1, Aggregate = 2, Window = 4, Table = 8 };

// Volatile: a new value at every call (random(), uuid()); Stable: one value per statement
// (now()); Immutable: a value of the arguments alone.
enum class Stability : std::uint8_t { Immutable, Stable, Volatile };

struct Entry {
  std::string_view name;  // as the dialect documents it
  std::uint8_t min_args;
  std::uint8_t max_args;  // kAnyCount: no upper bound
  std::uint8_t kinds;     // Kind bits
  Stability stability = Stability::Immutable;
  // Bit n: the call takes n arguments (n < 31); bit 31: it takes 31 or more. A range may have gaps
  // (MAKE_DATE takes one or three).
  std::uint32_t counts = 0xFFFFFFFFu;

  bool takes(std::size_t count) const { return (counts >> (count < 31 ? count : 31)) & 1u; }
  bool is(Kind k) const { return (kinds & k) != 0; }
};

// Every builtin of the dialect, sorted by the upper-case name.
std::span<const Entry> vocabulary(DialectType d);
// The dialect's entry of `name`, or null.
const Entry* find(DialectType d, std::string_view name);
inline bool has(DialectType d, std::string_view name) { return find(d, name) != nullptr; }
// Whether the dialect as a target refuses no call by name.
bool is_open(DialectType d);
// Whether the argument counts are the dialect's own (read from its engine): a call of a count the
// dialect does not take is then refused like a call it lacks.
bool counts_are_exact(DialectType d);
// Whether a scalar call stands in FROM as a table of one row (PostgreSQL's reading).
bool scalar_calls_in_from(DialectType d);

// What a call of whole-number arguments gives (result_types.def), for the readers of an
// operand's type. Unstated where the table has no row for the name and dialect.
enum class ResultType : std::uint8_t { Unstated, None, Whole, Exact, Double, First, All };
ResultType result_type(DialectType d, std::string_view name);
// Whether the table has a column for the dialect.
bool types_results(DialectType d);

// Whether some dialect's list marks the name volatile: a name that draws a new value in one
// engine is not trusted to be a value of its arguments in a dialect whose list says less.
bool volatile_in_any_dialect(std::string_view name);

}  // namespace vernatic::function_vocabulary
