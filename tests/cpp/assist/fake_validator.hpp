// A validator answering from a table of texts, for the loops that sit on validation.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/validate/result.hpp"

namespace quorlane::testing {

inline validate::Suggestion did_you_mean(std::string name, double confidence) {
  return {{validate::SuggestionKind::Type::DidYouMean, std::move(name)}, "", confidence};
}
inline validate::Suggestion qualification(std::string qualified, double confidence = 1.0) {
  return {{validate::SuggestionKind::Type::AddQualification, std::move(qualified)}, "", confidence};
}

inline validate::ValidationError table_error(std::string table, std::vector<validate::Suggestion> s) {
  validate::ErrorKind k;
  k.type = validate::ErrorKind::Type::TableNotFound;
  k.table = table;
  validate::ValidationError e = validate::make_error(std::move(k), "Table '" + table + "' not found");
  e.suggestions = std::move(s);
  return e;
}
inline validate::ValidationError column_error(std::optional<std::string> table, std::string column,
                                               std::vector<validate::Suggestion> s) {
  validate::ErrorKind k;
  k.type = validate::ErrorKind::Type::ColumnNotFound;
  k.qualifier = table;
  k.column = column;
  validate::ValidationError e = validate::make_error(std::move(k), "Column '" + column + "' not found");
  e.suggestions = std::move(s);
  return e;
}
inline validate::ValidationError ambiguous_error(std::string column, std::vector<validate::Suggestion> s) {
  validate::ErrorKind k;
  k.type = validate::ErrorKind::Type::AmbiguousColumn;
  k.column = column;
  validate::ValidationError e =
      validate::make_error(std::move(k), "Ambiguous reference to unqualified field '" + column + "'");
  e.suggestions = std::move(s);
  return e;
}
inline validate::ValidationError other_error(std::string message) {
  validate::ErrorKind k;
  k.type = validate::ErrorKind::Type::Other;
  k.detail = message;
  return validate::make_error(std::move(k), std::move(message));
}

// Texts not in the table are valid.
struct FakeValidator {
  std::map<std::string, std::vector<validate::ValidationError>, std::less<>> errors;
  std::vector<std::string> calls;
  validate::ValidationResult operator()(std::string_view sql) {
    calls.emplace_back(sql);
    validate::ValidationResult r;
    if (auto it = errors.find(sql); it != errors.end()) {
      r.errors = it->second;
      r.valid = r.errors.empty();
    }
    return r;
  }
};

}  // namespace quorlane::testing
