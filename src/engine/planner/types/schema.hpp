// The fields of a table, and the qualified fields of a plan node's output with their lookup.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/planner/types/data_type.hpp"
#include "engine/planner/types/error.hpp"
#include "engine/planner/types/table_reference.hpp"

namespace quorlane::planner {

// A table's columns as its provider gives them, unqualified, and its primary key.
struct TableSchema {
  std::vector<Field> fields;
  // The primary key's columns, as `fields` name them; empty when none is declared.
  std::vector<std::string> key;
  friend bool operator==(const TableSchema&, const TableSchema&) = default;
};
using TableSchemaPtr = std::shared_ptr<const TableSchema>;

struct QualifiedField {
  std::optional<TableReference> qualifier;
  Field field;

  // q.name, or the name alone.
  std::string flat_name() const;
  friend bool operator==(const QualifiedField&, const QualifiedField&) = default;
};

// A text two fields share exactly when their qualifiers (part by part) and names are equal.
std::string field_key(const QualifiedField& f);

// The first field whose qualifier and name an earlier one has, with the first such earlier one:
// (earlier, later) positions; none when all differ.
std::optional<std::pair<std::size_t, std::size_t>> first_repeat(std::span<const QualifiedField> fields);

namespace detail {
struct FieldStore;
struct FieldCopy;
}

// The output fields of a plan node. A relation may carry a name twice (SELECT a, a; a derived
// table of two tables that share a column name): a reference to it is then ambiguous. Only a
// join refuses a field of its right side that its left side has (a FROM item's name given
// twice).
//
// A schema is a prefix of a shared, append-only store with hashed lookups, so that a join's
// output extends its left input's fields instead of copying them: a chain of n joins is built
// and searched in time linear in its fields. Copies are cheap and never change.
class PlanSchema {
 public:
  PlanSchema() = default;

  static Result<PlanSchema> make(std::vector<QualifiedField> fields);
  // Every field of `table` qualified by `qualifier`. A join appends its right side's fields to
  // this schema's store only while the store holds at most `grow_to` fields, and copies past
  // that: a schema kept for reuse across calls then pins a bounded amount of memory.
  static Result<PlanSchema> from_table(const TableReference& qualifier, const TableSchema& table,
                                       std::size_t grow_to = kUnbounded);
  static constexpr std::size_t kUnbounded = ~std::size_t{0};

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const QualifiedField& at(std::size_t i) const;
  // Valid as long as this schema (or any copy of it) lives.
  std::span<const QualifiedField> fields() const;

  // The field a column reference names. With a qualifier: the fields of that name whose
  // qualifier matches it part by part (TableReference::resolved_eq). Without: the fields of
  // that name, where a single unqualified one wins over qualified ones. None gives
  // FieldNotFound, several AmbiguousReference.
  Result<std::size_t> index_of(const std::optional<TableReference>& qualifier, std::string_view name) const;
  // The same lookup without the error: none when absent or ambiguous.
  std::optional<std::size_t> find(const std::optional<TableReference>& qualifier, std::string_view name) const;
  // Every position a reference matches, in order (several when it is ambiguous).
  std::vector<std::size_t> matches(const std::optional<TableReference>& qualifier, std::string_view name) const;
  // How many fields carry a name, qualified or not, and the position of the first: what an
  // unqualified reference matches, without listing it.
  struct NameCount {
    std::size_t count = 0;
    std::size_t first = 0;
  };
  NameCount named(std::string_view name) const;
  // What matches() lists, counted: its length and its first position.
  NameCount match_count(const std::optional<TableReference>& qualifier, std::string_view name) const;
  // The positions of the fields a qualifier matches (the fields of t.*).
  std::vector<std::size_t> positions_qualified_by(const TableReference& qualifier) const;

  // This schema's fields, then `right`'s (a join's output); a field of `right` that this
  // schema has is refused with DuplicateQualifiedField / DuplicateUnqualifiedField.
  Result<PlanSchema> join(const PlanSchema& right) const;
  // Every field under `qualifier` (a subquery alias).
  Result<PlanSchema> requalify(const TableReference& qualifier) const;
  // Every field nullable (the side an outer join may not preserve). Shares this schema's store.
  PlanSchema with_nullable_fields() const;

  // q.name of every field, in order.
  std::vector<std::string> qualified_names() const;

  friend bool operator==(const PlanSchema& a, const PlanSchema& b);
  std::size_t hash() const;

 private:
  template <typename Hit>
  void each_match(const std::optional<TableReference>& qualifier, std::string_view name, Hit hit) const;
  PlanSchema(std::shared_ptr<detail::FieldStore> store, std::size_t size, std::size_t nullable_below = 0);
  std::shared_ptr<detail::FieldStore> store_;
  std::size_t size_ = 0;
  // The fields below this position read as nullable whatever the store holds: an outer join
  // makes its preserved side's fields nullable without copying them.
  std::size_t nullable_below_ = 0;
  // The fields in one buffer, for a schema whose nullable prefix ends before its last field.
  std::shared_ptr<detail::FieldCopy> copy_;
};
using PlanSchemaPtr = std::shared_ptr<const PlanSchema>;

// The reference for the parts of a table name: 1 to 3 parts; 4 or more are refused.
Result<TableReference> table_reference_from_parts(std::vector<std::string> parts);

}  // namespace quorlane::planner
