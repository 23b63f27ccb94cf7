// What a validation hands back: the verdict, the errors found, and a few facts about the
// planned query. Nothing in it refers back to the schema or the planning session.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/common/record.hpp"

namespace quorlane::validate {

// The code's number is the kind's tag; Other is written "E099", not "E007".
enum class ErrorCode : std::uint8_t { E000, E001, E002, E003, E004, E005, E006, E099 };
// The view points at static text and stays valid after the call.
std::string_view error_code_name(ErrorCode code);

struct SourceLocation {
  std::uint64_t line = 0;
  std::uint64_t column = 0;
};
// Each describe passes a record's fields, in a fixed order, to whatever writer has a matching
// field(). Renaming a key or moving a call changes what the writer receives, even when the struct
// stays the same.
template <class W>
void describe(const SourceLocation& r, W& w) {
  w.field("line", r.line);
  w.field("column", r.column);
}

// A tagged record: type says which of the fields below carry meaning, and the others stay at their
// defaults. The compiler does not enforce this, so code that builds one must fill the fields its
// type names.
struct ErrorKind {
  // The order is shared with ErrorCode and with the table in error_kind_name. A kind inserted in
  // the middle shifts the numbers after it, so all three must change together.
  enum class Type : std::uint8_t {
    SyntaxError,
    TableNotFound,
    ColumnNotFound,
    TypeMismatch,
    AmbiguousColumn,
    InvalidJoin,
    UnsupportedDialectFeature,
    Other
  };
  Type type = Type::Other;
  std::string table;                 // TableNotFound
  std::optional<std::string> qualifier;  // ColumnNotFound: its `table`
  std::string column;                // ColumnNotFound, AmbiguousColumn
  std::string expected, found;       // TypeMismatch
  std::vector<std::string> candidates;  // AmbiguousColumn
  std::string reason;                // InvalidJoin
  std::string feature, dialect;      // UnsupportedDialectFeature
  std::string detail;                // Other
};
std::string_view error_kind_name(ErrorKind::Type type);

// Writes the tag first and then only the fields of that kind, so a TypeMismatch yields type,
// expected and found. A field set for another kind is silently left out.
template <class W>
void describe(const ErrorKind& r, W& w) {
  w.field("type", record::Name{error_kind_name(r.type)});
  // Without a default branch, a compiler that checks switches over enums can report a kind added
  // without its fields.
  switch (r.type) {
    case ErrorKind::Type::SyntaxError: break;
    case ErrorKind::Type::TableNotFound: w.field("table", r.table); break;
    case ErrorKind::Type::ColumnNotFound:
      // The key is "table" here too, but the value is optional, because a column may be named
      // without a qualifier.
      w.field("table", r.qualifier);
      w.field("column", r.column);
      break;
    case ErrorKind::Type::TypeMismatch:
      w.field("expected", r.expected);
      w.field("found", r.found);
      break;
    case ErrorKind::Type::AmbiguousColumn:
      w.field("column", r.column);
      w.field("candidates", r.candidates);
      break;
    case ErrorKind::Type::InvalidJoin: w.field("reason", r.reason); break;
    case ErrorKind::Type::UnsupportedDialectFeature:
      w.field("feature", r.feature);
      w.field("dialect", r.dialect);
      break;
    case ErrorKind::Type::Other: w.field("detail", r.detail); break;
  }
}

// The three kinds share one string, and the type decides what it means.
struct SuggestionKind {
  enum class Type : std::uint8_t { DidYouMean, AddQualification, UseAlternative };
  Type type = Type::DidYouMean;
  std::string value;  // the name, the qualified name or the alternative
};
template <class W>
void describe(const SuggestionKind& r, W& w) {
  // The key depends on the type: the value "orders.id" goes out as "qualified" for
  // AddQualification but as "name" for DidYouMean.
  switch (r.type) {
    case SuggestionKind::Type::DidYouMean:
      w.field("type", record::Name{"DidYouMean"});
      w.field("name", r.value);
      break;
    case SuggestionKind::Type::AddQualification:
      w.field("type", record::Name{"AddQualification"});
      w.field("qualified", r.value);
      break;
    case SuggestionKind::Type::UseAlternative:
      w.field("type", record::Name{"UseAlternative"});
      w.field("alternative", r.value);
      break;
  }
}

struct Suggestion {
  SuggestionKind kind;
  std::string message;
  double confidence = 0.0;
};
template <class W>
void describe(const Suggestion& r, W& w) {
  w.field("kind", r.kind);
  w.field("message", r.message);
  w.field("confidence", r.confidence);
}

struct ValidationError {
  // The default agrees with ErrorKind's default, Other. Setting kind by hand later does not update
  // the code; make_error sets both together.
  ErrorCode code = ErrorCode::E099;
  ErrorKind kind;
  std::string message;
  std::optional<SourceLocation> location;  // never filled by the validator
  std::vector<Suggestion> suggestions;
};
template <class W>
void describe(const ValidationError& r, W& w) {
  w.field("code", record::Name{error_code_name(r.code)});
  w.field("kind", r.kind);
  w.field("message", r.message);
  // Passed even when empty, so the writer decides how a missing location appears.
  w.field("location", r.location);
  w.field("suggestions", r.suggestions);
}

struct ValidationWarning {
  // Free text, unlike an error's code, so no enum or name table limits it.
  std::string code;
  std::string message;
  std::optional<SourceLocation> location;
};
template <class W>
void describe(const ValidationWarning& r, W& w) {
  w.field("code", r.code);
  w.field("message", r.message);
  w.field("location", r.location);
}

// The order must match the table in complexity_name, which is indexed by these numbers.
enum class Complexity : std::uint8_t { Low, Medium, High };
std::string_view complexity_name(Complexity c);

struct ValidationMetadata {
  std::vector<std::string> tables_referenced;
  std::uint64_t join_count = 0;
  bool has_aggregation = false;
  bool has_subquery = false;
  Complexity complexity = Complexity::Low;
};
template <class W>
void describe(const ValidationMetadata& r, W& w) {
  w.field("tables_referenced", r.tables_referenced);
  w.field("join_count", r.join_count);
  w.field("has_aggregation", r.has_aggregation);
  w.field("has_subquery", r.has_subquery);
  // Goes out as the word, such as "medium", not as the enum's number.
  w.field("complexity", record::Name{complexity_name(r.complexity)});
}

struct ValidationResult {
  // Starts true and is not derived from errors, so code that adds an error has to set this as
  // well.
  bool valid = true;
  std::vector<ValidationError> errors;
  std::vector<ValidationWarning> warnings;
  ValidationMetadata metadata;
};
template <class W>
void describe(const ValidationResult& r, W& w) {
  w.field("valid", r.valid);
  w.field("errors", r.errors);
  w.field("warnings", r.warnings);
  w.field("metadata", r.metadata);
}

// An error whose code follows its kind, with no location and no suggestions yet.
ValidationError make_error(ErrorKind kind, std::string message);

}  // namespace quorlane::validate
