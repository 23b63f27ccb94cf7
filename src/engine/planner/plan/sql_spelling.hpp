#pragma once
// The operators, calls and cast types some dialects spell their own way in the SQL shown to a
// user (MariaDB writes a <=> b, a DIV b, CAST(x AS SIGNED) and GROUP_CONCAT(x SEPARATOR s)):
// while a scope lives, shown SQL on its thread writes them so.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/planner/types/data_type.hpp"
#include "engine/planner/types/operator.hpp"

namespace quorlane::planner {

struct OperatorSpelling {
  Operator op;
  std::string_view text;
};

// How a call of a planner function is written.
enum class CallForm : std::uint8_t {
  Infix,          // its two arguments either side of `text`: a DIV b
  Prefix,         // `text` before its one argument: ~a
  Postfix,        // `text` after its one argument: a IS NFC NORMALIZED
  SeparatorLast,  // an aggregate whose last argument follows its ordering as `text` s
  Named,          // the dialect's own name for the function: trim(a)
  UnitFirst,      // its first argument, a unit, as a bare word: TIMESTAMPDIFF(DAY, a, b)
  UnitFrom,       // `text`(UNIT FROM b) of a call (unit, b): EXTRACT(YEAR FROM b)
  InReversed,     // `text`(b IN a) of a call (a, b): POSITION(b IN a)
  TrimFrom,       // TRIM(`text` b FROM a) of a call (a, b): TRIM(LEADING b FROM a)
  WithinGroup,    // a window call whose window ordering is its WITHIN GROUP: f(a) WITHIN GROUP (ORDER BY x) OVER (...)
};

struct CallSpelling {
  std::string_view function;
  CallForm form;
  std::string_view text;
  std::size_t arity = 0;  // the argument count it spells; 0 for the form's own (any for Named)
};

// A cast type's name; a decimal's precision and scale follow it.
struct CastSpelling {
  TypeKind kind;
  std::string_view text;
};

struct SqlSpellings {
  std::span<const OperatorSpelling> operators;
  std::span<const CallSpelling> calls;
  std::span<const CastSpelling> casts;
  // A backslash in a text literal escapes what follows it (MariaDB): a shown one is doubled.
  bool backslash_escapes = false;
};

class SqlSpellingScope {
 public:
  explicit SqlSpellingScope(const SqlSpellings& spellings);
  ~SqlSpellingScope();
  SqlSpellingScope(const SqlSpellingScope&) = delete;
  SqlSpellingScope& operator=(const SqlSpellingScope&) = delete;

 private:
  SqlSpellings saved_;
};

}  // namespace quorlane::planner
