// The error of every general-parser entry point.
#pragma once

#include <cstdint>
#include <string>

#include "base/expected.hpp"

namespace quorlane::gsp {

struct ParseError {
  enum class Kind : std::uint8_t { Tokenize, Syntax, RecursionLimit };
  Kind kind = Kind::Syntax;
  // "recursion limit exceeded" for the nesting limit; otherwise what was expected and what
  // was found, followed by " at line L, column C".
  std::string message;
  std::uint32_t line = 0;    // 1-based
  std::uint32_t column = 0;  // 1-based, in characters

  // "sql parser error: " + message, the form callers put into their own texts.
  std::string to_string() const { return "sql parser error: " + message; }
  bool operator==(const ParseError&) const = default;
};

template <typename T>
using Result = base::Expected<T, ParseError>;

}  // namespace quorlane::gsp
