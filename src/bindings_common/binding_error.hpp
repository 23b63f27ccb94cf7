// The one error type of the binding-neutral operation entries.
#pragma once

#include <string>

#include "sql/expected.hpp"

namespace quorlane::bindings {

struct BindingError {
  enum class Kind { Engine, InvalidInput, Serialization } kind;
  std::string message;
  // Engine and InvalidInput: the message as is; Serialization: "serialization error: " + message.
  std::string text() const { return kind == Kind::Serialization ? "serialization error: " + message : message; }
};

template <class T>
using BindingResult = vernatic::Expected<T, BindingError>;

}  // namespace quorlane::bindings
