// A validator answering from a table of texts, for the loops that sit on validation.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/validate/result.hpp"

namespace quorlane::testing {

inline validator::Suggestion did_you_mean(std::string name, double confidence) {
  return {{validator::SuggestionKind::Type::DidYouMean, std::move(name)}, "", confidence};
}
inline validator::Suggestion qualification(std::string qualified, double confidence = 1.0) {
  return {{validator::SuggestionKind::Type::AddQualification, std::move(qualified)}, "", confidence};
}

inline validator::ValidationError table_error(std::string table, std::vector<validator::Suggestion> s) {
  validator::ErrorKind k;
  k.type = validator::ErrorKind::Type::TableNotFound;
  k.table = table;
  validator::ValidationError e = validator::make_error(std::move(k), "Table '" + table + "' not found");
  e.suggestions = std::move(s);
  return e;
}
inline validator::ValidationError column_error(std::optional<std::string> table, std::string column,
                                               std::vector<validator::Suggestion> s) {
  validator::ErrorKind k;
  k.type = validator::ErrorKind::Type::ColumnNotFound;
  k.qualifier = table;
  k.column = column;
  validator::ValidationError e = validator::make_error(std::move(k), "Column '" + column + "' not found");
  e.suggestions = std::move(s);
  return e;
}
inline validator::ValidationError ambiguous_error(std::string column, std::vector<validator::Suggestion> s) {
  validator::ErrorKind k;
  k.type = validator::ErrorKind::Type::AmbiguousColumn;
  k.column = column;
  validator::ValidationError e =
      validator::make_error(std::move(k), "Ambiguous reference to unqualified field '" + column + "'");
  e.suggestions = std::move(s);
  return e;
}
inline validator::ValidationError other_error(std::string message) {
  validator::ErrorKind k;
  k.type = validator::ErrorKind::Type::Other;
  k.detail = message;
  return validator::make_error(std::move(k), std::move(message));
}

// Texts not in the table are valid.
struct FakeValidator {
  std::map<std::string, std::vector<validator::ValidationError>, std::less<>> errors;
  std::vector<std::string> calls;
  validator::ValidationResult operator()(std::string_view sql) {
    calls.emplace_back(sql);
    validator::ValidationResult r;
    if (auto it = errors.find(sql); it != errors.end()) {
      r.errors = it->second;
      r.valid = r.errors.empty();
    }
    return r;
  }
};

}  // namespace quorlane::testing
