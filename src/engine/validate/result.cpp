/*
 * Gives the validation enums their printed names and builds errors whose code comes from their
 * kind. Each name table is indexed by the enumerator's number, so its order must follow the enum's
 * declaration.
 */
#include "engine/validate/result.hpp"

namespace quorlane::validate {

std::string_view error_code_name(ErrorCode code) {
  static constexpr std::string_view kNames[] = {"E000", "E001", "E002", "E003", "E004", "E005", "E006", "E099"};
  return kNames[static_cast<std::size_t>(code)];
}

std::string_view error_kind_name(ErrorKind::Type type) {
  static constexpr std::string_view kNames[] = {"SyntaxError",     "TableNotFound", "ColumnNotFound",
                                                "TypeMismatch",    "AmbiguousColumn", "InvalidJoin",
                                                "UnsupportedDialectFeature", "Other"};
  return kNames[static_cast<std::size_t>(type)];
}

std::string_view complexity_name(Complexity c) {
  static constexpr std::string_view kNames[] = {"low", "medium", "high"};
  return kNames[static_cast<std::size_t>(c)];
}

ValidationError make_error(ErrorKind kind, std::string message) {
  ValidationError e;
  // Relies on both enums numbering alike: TypeMismatch is 3 and gives E003, Other is 7 and gives
  // E099.
  e.code = static_cast<ErrorCode>(static_cast<std::uint8_t>(kind.type));
  e.kind = std::move(kind);
  e.message = std::move(message);
  return e;
}

}  // namespace quorlane::validate
