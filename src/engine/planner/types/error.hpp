// The planner's error chain and its texts.
//
// An error is one of the kinds below; Context wraps an inner error with a text, Collection
// holds several. Every text comes from messages.def and is user-visible: the validator turns
// the rendered chain into its messages and classifies it by words (see messages.def).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/expected.hpp"
#include "engine/planner/types/table_reference.hpp"

namespace quorlane::planner {

enum class Msg : std::uint16_t {
#define QL_MESSAGE(id, kind, text, ends_as) id,
#include "engine/planner/types/messages.def"
#undef QL_MESSAGE
};

enum class ErrorKind : std::uint8_t { Plan, Schema, NotImplemented, Execution, Internal, Syntax, Context, Collection };

// What the validator makes of a text (see messages.def).
enum class ErrorClass : std::uint8_t { Table, Column, Ambiguous, Other };

struct MessageRow {
  std::string_view id;
  ErrorKind kind;
  std::string_view text;
  ErrorClass ends_as;
};
std::span<const MessageRow> message_rows();
const MessageRow& message_row(Msg id);

struct SchemaErrorDetail {
  enum class Kind : std::uint8_t {
    FieldNotFound, AmbiguousReference, DuplicateQualifiedField, DuplicateUnqualifiedField, TableNotFound
  };
  Kind kind = Kind::FieldNotFound;
  std::optional<TableReference> qualifier;
  std::string name;
  std::vector<std::string> valid_fields;  // FieldNotFound: the schema's qualified names
};

class PlanError {
 public:
  // An error of row `id` with its arguments (texts or integers).
  template <typename... A>
  static PlanError make(Msg id, const A&... args) {
    return from_row(id, {arg_text(args)...});
  }
  static PlanError from_row(Msg id, std::initializer_list<std::string> args);

  static PlanError field_not_found(std::optional<TableReference> qualifier, std::string name,
                                   std::vector<std::string> valid_fields);
  static PlanError ambiguous_reference(std::optional<TableReference> qualifier, std::string name);
  static PlanError duplicate_qualified_field(TableReference qualifier, std::string name);
  static PlanError duplicate_unqualified_field(std::string name);
  // A table the catalog lacks, its own part kept whole (a name may hold dots).
  static PlanError table_not_found(const TableReference& full);
  // Free texts for the kinds no row covers (a parser's own text, internal faults).
  static PlanError syntax(std::string text);
  static PlanError internal(std::string text);
  static PlanError collection(std::vector<PlanError> errors);
  // This error inside a context text.
  PlanError with_context(std::string text) &&;

  ErrorKind kind() const { return kind_; }
  // The text without the kind's prefix; for Context the context text.
  const std::string& message() const { return message_; }
  // The row the text came from, if any.
  std::optional<Msg> message_id() const { return id_; }
  const SchemaErrorDetail* schema_detail() const { return schema_ ? schema_.get() : nullptr; }
  const PlanError* inner() const { return inner_.get(); }
  const std::vector<PlanError>& members() const { return members_; }

  // Looks through Context and through the first member of a Collection.
  const PlanError& root_cause() const;

  // "Error during planning: ...", "Schema error: ...", "This feature is not implemented: ...",
  // "Execution error: ...", "Internal error: ...", "SQL error: ..."; a context as its text,
  // a line "caused by" and the inner error; a collection as its first member.
  std::string to_string() const;

 private:
  PlanError() = default;
  static std::string arg_text(std::string_view s) { return std::string(s); }
  static std::string arg_text(const std::string& s) { return s; }
  static std::string arg_text(const char* s) { return s; }
  template <typename I, typename = std::enable_if_t<std::is_integral_v<I>>>
  static std::string arg_text(I value) {
    return std::to_string(value);
  }
  static PlanError schema(SchemaErrorDetail detail, Msg id, std::initializer_list<std::string> args);
  static PlanError free_text(ErrorKind kind, std::string text);

  ErrorKind kind_ = ErrorKind::Plan;
  std::optional<Msg> id_;
  std::string message_;
  std::shared_ptr<const SchemaErrorDetail> schema_;
  std::shared_ptr<const PlanError> inner_;
  std::vector<PlanError> members_;
};

template <typename T>
using Result = base::Expected<T, PlanError>;

inline base::Unexpected<PlanError> fail(PlanError e) { return {std::move(e)}; }

// The prefix the kind renders with ("Error during planning: " ...); empty for Context and
// Collection.
std::string_view error_kind_prefix(ErrorKind kind);

}  // namespace quorlane::planner
