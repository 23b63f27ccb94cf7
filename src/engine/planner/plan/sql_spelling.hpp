#pragma once
// The operators, calls and cast types some dialects spell their own way in the SQL shown to a
// user (MariaDB writes a <=> b, a DIV b, CAST(x AS SIGNED) and GROUP_CONCAT(x SEPARATOR s)):
// while a scope lives, shown SQL on its thread writes them so.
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
};

struct CallSpelling {
  std::string_view function;
  CallForm form;
  std::string_view text;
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
