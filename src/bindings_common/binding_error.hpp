// The one error type of the binding-neutral operation entries.
#pragma once

#include <string>

#include "base/expected.hpp"

namespace quorlane::bindings {

struct BindingError {
  enum class Kind {
    Engine,
    InvalidInput,
    Serialization,
    // The operation's engine is not part of this build yet.
    NotAvailable,
  };
  Kind kind;
  std::string message;

  static BindingError engine(std::string m) { return {Kind::Engine, std::move(m)}; }
  static BindingError invalid_input(std::string m) { return {Kind::InvalidInput, std::move(m)}; }
  static BindingError serialization(std::string m) { return {Kind::Serialization, std::move(m)}; }
  static BindingError not_available(std::string_view function) {
    return {Kind::NotAvailable, std::string(function) + " is not available yet"};
  }

  // The message as is, or "serialization error: {}" for writer failures.
  std::string text() const { return kind == Kind::Serialization ? "serialization error: " + message : message; }
};

template <typename T>
using BindingResult = base::Expected<T, BindingError>;

}  // namespace quorlane::bindings
