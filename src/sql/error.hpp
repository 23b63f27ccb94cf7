// The SQL engine's one error value. It owns its texts and moves freely between threads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "base/expected.hpp"

namespace vernatic {

// The SQL engine and the code built on it spell these vernatic::Expected and so on.
using quorlane::base::Expected;
using quorlane::base::unexpected;
using quorlane::base::Unexpected;

class Error {
 public:
  enum class Kind : std::uint8_t { Tokenize, Parse, Generate, Unsupported, Syntax, Internal };

  struct Positional {
    std::uint64_t line = 0, column = 0, start = 0, end = 0;
    std::string message;
    bool operator==(const Positional&) const = default;
  };
  struct Message {
    std::string message;
    bool operator==(const Message&) const = default;
  };
  struct UnsupportedFeature {
    std::string feature, dialect;
    bool operator==(const UnsupportedFeature&) const = default;
  };

  static Error tokenize(std::uint64_t line, std::uint64_t column, std::uint64_t start, std::uint64_t end,
                        std::string message) {
    return Error(Kind::Tokenize, Positional{line, column, start, end, std::move(message)});
  }
  static Error parse(std::uint64_t line, std::uint64_t column, std::uint64_t start, std::uint64_t end,
                     std::string message) {
    return Error(Kind::Parse, Positional{line, column, start, end, std::move(message)});
  }
  static Error syntax(std::uint64_t line, std::uint64_t column, std::uint64_t start, std::uint64_t end,
                      std::string message) {
    return Error(Kind::Syntax, Positional{line, column, start, end, std::move(message)});
  }
  static Error generate(std::string message) { return Error(Kind::Generate, Message{std::move(message)}); }
  static Error internal(std::string message) { return Error(Kind::Internal, Message{std::move(message)}); }
  static Error unsupported(std::string_view feature, std::string dialect) {
    return Error(Kind::Unsupported, UnsupportedFeature{std::string(feature), std::move(dialect)});
  }
  static Error unsupported(std::string_view feature, std::string_view dialect) {
    return unsupported(feature, std::string(dialect));
  }
  static Error unsupported(std::string_view feature, const char* dialect) {
    return unsupported(feature, std::string(dialect));
  }

  Kind kind() const { return kind_; }
  // Present for Tokenize, Parse and Syntax.
  const Positional* positional() const { return std::get_if<Positional>(&data_); }
  // Present for Generate and Internal.
  const Message* plain() const { return std::get_if<Message>(&data_); }
  const UnsupportedFeature* unsupported_feature() const { return std::get_if<UnsupportedFeature>(&data_); }

  // The only text form of the error; start and end never appear in it.
  std::string to_string() const;

  friend bool operator==(const Error&, const Error&) = default;

 private:
  Error(Kind kind, std::variant<Positional, Message, UnsupportedFeature> data)
      : kind_(kind), data_(std::move(data)) {}

  Kind kind_;
  std::variant<Positional, Message, UnsupportedFeature> data_;
};

template <typename T>
using Result = Expected<T, Error>;

}  // namespace vernatic
