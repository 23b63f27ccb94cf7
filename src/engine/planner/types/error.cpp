/*
 * Builds the planner's errors and renders them as text. Factories for known messages pick a table
 * row by its Msg id and go through from_row, which takes the row's kind and fills in the
 * arguments; the schema factories also attach a structured detail, so callers need not parse the
 * text. free_text bypasses the table, so its errors carry no id. with_context and collection nest
 * errors, and root_cause and to_string walk that nesting down to a single leaf, making the same
 * choice at each step.
 */
#include "engine/planner/types/error.hpp"

#include <array>

namespace quorlane::planner {

namespace {

// Msg is expanded from the same list, so a row's position here equals the numeric value of its id.
// message_row relies on that to index without a search.
constexpr std::array kRows = {
#define QL_MESSAGE(id, kind, text, ends_as) MessageRow{#id, ErrorKind::kind, text, ErrorClass::ends_as},
#include "engine/planner/types/messages.def"
#undef QL_MESSAGE
};

std::string qualified_name(const std::optional<TableReference>& q, const std::string& name) {
  if (!q) return name;
  std::string out = q->to_string();
  out += '.';
  out += name;
  return out;
}

std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ", ";
    out += items[i];
  }
  return out;
}

// Replaces each {} with the next argument in a single pass, so braces inside an argument are
// copied and not filled in turn. With the arguments a and b, the pattern "{}.{}" gives "a.b". Once
// the arguments run out, a further {} stays as written; surplus arguments are ignored.
std::string fill(std::string_view pattern, std::span<const std::string_view> args) {
  std::string out;
  out.reserve(pattern.size() + 16);
  auto next = args.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '{' && i + 1 < pattern.size() && pattern[i + 1] == '}' && next != args.end()) {
      out += *next++;
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

}  // namespace

std::span<const MessageRow> message_rows() { return kRows; }

const MessageRow& message_row(Msg id) { return kRows[static_cast<std::size_t>(id)]; }

PlanError PlanError::from_row(Msg id, std::initializer_list<std::string> args) {
  const MessageRow& row = message_row(id);
  PlanError e;
  e.kind_ = row.kind;
  e.id_ = id;
  // The views point into the strings of args, which live until this call returns, so fill needs no
  // copies.
  const std::vector<std::string_view> views(args.begin(), args.end());
  e.message_ = fill(row.text, views);
  return e;
}

PlanError PlanError::schema(SchemaErrorDetail detail, Msg id, std::initializer_list<std::string> args) {
  PlanError e = from_row(id, args);
  e.schema_ = std::make_shared<const SchemaErrorDetail>(std::move(detail));
  return e;
}

PlanError PlanError::field_not_found(std::optional<TableReference> qualifier, std::string name,
                                     std::vector<std::string> valid_fields) {
  // Both texts must be made before the moves below, which leave the parameters in an unspecified
  // state.
  const std::string shown = qualified_name(qualifier, name);
  const std::string valid = joined(valid_fields);
  SchemaErrorDetail d{SchemaErrorDetail::Kind::FieldNotFound, std::move(qualifier), std::move(name),
                      std::move(valid_fields)};
  // With no valid fields joined gives an empty text, so a row that takes only the field's name is
  // used.
  if (d.valid_fields.empty()) return schema(std::move(d), Msg::field_not_found_no_fields, {shown});
  return schema(std::move(d), Msg::field_not_found, {shown, valid});
}

PlanError PlanError::ambiguous_reference(std::optional<TableReference> qualifier, std::string name) {
  const std::string shown = qualified_name(qualifier, name);
  const Msg id = qualifier ? Msg::ambiguous_qualified : Msg::ambiguous_unqualified;
  return schema({SchemaErrorDetail::Kind::AmbiguousReference, std::move(qualifier), std::move(name), {}}, id, {shown});
}

PlanError PlanError::duplicate_qualified_field(TableReference qualifier, std::string name) {
  const std::string shown = qualified_name(qualifier, name);
  return schema({SchemaErrorDetail::Kind::DuplicateQualifiedField, std::move(qualifier), std::move(name), {}},
                Msg::duplicate_qualified, {shown});
}

PlanError PlanError::duplicate_unqualified_field(std::string name) {
  const std::string shown = name;
  return schema({SchemaErrorDetail::Kind::DuplicateUnqualifiedField, std::nullopt, std::move(name), {}},
                Msg::duplicate_unqualified, {shown});
}

PlanError PlanError::table_not_found(const TableReference& full) {
  PlanError e = from_row(Msg::table_not_found, {full.to_string()});
  // The message shows the full reference, while the detail carries only its table part and leaves
  // the qualifier empty.
  e.schema_ = std::make_shared<const SchemaErrorDetail>(
      SchemaErrorDetail{SchemaErrorDetail::Kind::TableNotFound, std::nullopt, full.table(), {}});
  return e;
}

PlanError PlanError::free_text(ErrorKind kind, std::string text) {
  PlanError e;
  e.kind_ = kind;
  e.message_ = std::move(text);
  return e;
}

PlanError PlanError::syntax(std::string text) { return free_text(ErrorKind::Syntax, std::move(text)); }

PlanError PlanError::internal(std::string text) { return free_text(ErrorKind::Internal, std::move(text)); }

// The order of the members matters, because root_cause and to_string follow the first one alone.
// The message stays empty.
PlanError PlanError::collection(std::vector<PlanError> errors) {
  PlanError e;
  e.kind_ = ErrorKind::Collection;
  e.members_ = std::move(errors);
  return e;
}

// Consumes this error by moving it into a shared const object, so copies of the result share the
// inner error. A named error needs std::move before the call.
PlanError PlanError::with_context(std::string text) && {
  PlanError e;
  e.kind_ = ErrorKind::Context;
  e.message_ = std::move(text);
  e.inner_ = std::make_shared<const PlanError>(std::move(*this));
  return e;
}

// The result refers to this error or to one it holds, so it must not be kept longer than this
// error. An empty Collection is its own root.
const PlanError& PlanError::root_cause() const {
  const PlanError* e = this;
  for (;;) {
    if (e->kind_ == ErrorKind::Context && e->inner_) {
      e = e->inner_.get();
    } else if (e->kind_ == ErrorKind::Collection && !e->members_.empty()) {
      e = &e->members_.front();
    } else {
      return *e;
    }
  }
}

std::string_view error_kind_prefix(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::Plan: return "Error during planning: ";
    case ErrorKind::Schema: return "Schema error: ";
    case ErrorKind::NotImplemented: return "This feature is not implemented: ";
    case ErrorKind::Execution: return "Execution error: ";
    case ErrorKind::Internal: return "Internal error: ";
    case ErrorKind::Syntax: return "SQL error: ";
    case ErrorKind::Context:
    case ErrorKind::Collection: return "";
  }
  // Reached only by a value outside the enumerators. Having no default lets compilers warn about a
  // kind the switch leaves out.
  return "";
}

// A schema error inside the context "ctx" gives "ctx", a line "caused by", then "Schema error: "
// and its message. An empty Collection adds nothing.
std::string PlanError::to_string() const {
  // Contexts nest without bound in principle; walk them instead of recursing.
  std::string out;
  const PlanError* e = this;
  for (;;) {
    if (e->kind_ == ErrorKind::Context) {
      out += e->message_;
      out += "\ncaused by\n";
      if (!e->inner_) return out;
      e = e->inner_.get();
    } else if (e->kind_ == ErrorKind::Collection) {
      if (e->members_.empty()) return out;
      e = &e->members_.front();
    } else {
      out += error_kind_prefix(e->kind_);
      out += e->message_;
      return out;
    }
  }
}

}  // namespace quorlane::planner
