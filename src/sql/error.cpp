/*
 * Renders an Error as one line of text, chosen by its kind; each case reads the variant
 * alternative that the factories pair with that kind, and std::get would throw on a mismatch.
 */
#include "sql/error.hpp"

#include <fmt/format.h>

namespace vernatic {

std::string Error::to_string() const {
  switch (kind_) {
    case Kind::Tokenize:
    case Kind::Parse:
    case Kind::Syntax: {
      const auto& p = std::get<Positional>(data_);
      const char* head = kind_ == Kind::Tokenize ? "Tokenization error" : kind_ == Kind::Parse ? "Parse error" : "Syntax error";
      return fmt::format("{} at line {}, column {}: {}", head, p.line, p.column, p.message);
    }
    case Kind::Generate:
      return "Generation error: " + std::get<Message>(data_).message;
    case Kind::Internal:
      return "Internal error: " + std::get<Message>(data_).message;
    case Kind::Unsupported: {
      const auto& u = std::get<UnsupportedFeature>(data_);
      return fmt::format("Unsupported: {} is not supported in {}", u.feature, u.dialect);
    }
  }
  // Reached only when kind_ holds no named enumerator, since each case above returns.
  return {};
}

}  // namespace vernatic
