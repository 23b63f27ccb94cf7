#include "engine/planner/types/schema.hpp"

#include <unordered_set>

namespace quorlane::planner {

std::string QualifiedField::flat_name() const {
  if (!qualifier) return field.name();
  std::string out = qualifier->to_string();
  out += '.';
  out += field.name();
  return out;
}

std::string field_key(const QualifiedField& f) {
  // Each part with its length in front, so that no part's bytes can pass for a separator.
  std::string key;
  const auto add = [&](const std::optional<std::string>& part) {
    if (!part) {
      key += '-';
      return;
    }
    key += std::to_string(part->size());
    key += ':';
    key += *part;
  };
  if (f.qualifier) {
    key += 'q';
    add(f.qualifier->catalog());
    add(f.qualifier->schema());
    add(f.qualifier->table());
  }
  key += '|';
  key += f.field.name();
  return key;
}

Result<PlanSchema> PlanSchema::make(std::vector<QualifiedField> fields) {
  std::unordered_set<std::string> seen;
  for (const QualifiedField& f : fields) {
    if (seen.insert(field_key(f)).second) continue;
    if (f.qualifier) return fail(PlanError::duplicate_qualified_field(*f.qualifier, f.field.name()));
    return fail(PlanError::duplicate_unqualified_field(f.field.name()));
  }
  return PlanSchema(std::move(fields));
}

Result<PlanSchema> PlanSchema::from_table(const TableReference& qualifier, const TableSchema& table) {
  std::vector<QualifiedField> fields;
  fields.reserve(table.fields.size());
  for (const Field& f : table.fields) fields.push_back({qualifier, f});
  return make(std::move(fields));
}

namespace {

// How many fields a reference matches, and the one it names when that is unambiguous.
struct Lookup {
  std::size_t matches = 0;
  std::optional<std::size_t> index;
};

Lookup lookup(const std::vector<QualifiedField>& fields, const std::optional<TableReference>& qualifier,
              std::string_view name) {
  Lookup out;
  std::size_t bare_matches = 0;
  std::optional<std::size_t> bare;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const QualifiedField& f = fields[i];
    if (f.field.name() != name) continue;
    if (qualifier && !(f.qualifier && qualifier->resolved_eq(*f.qualifier))) continue;
    if (++out.matches == 1) out.index = i;
    if (!f.qualifier) {
      bare = i;
      ++bare_matches;
    }
  }
  if (out.matches > 1) out.index = !qualifier && bare_matches == 1 ? bare : std::nullopt;
  return out;
}

}  // namespace

Result<std::size_t> PlanSchema::index_of(const std::optional<TableReference>& qualifier, std::string_view name) const {
  const Lookup l = lookup(fields_, qualifier, name);
  if (l.index) return *l.index;
  if (l.matches == 0) return fail(PlanError::field_not_found(qualifier, std::string(name), qualified_names()));
  return fail(PlanError::ambiguous_reference(qualifier, std::string(name)));
}

std::optional<std::size_t> PlanSchema::find(const std::optional<TableReference>& qualifier,
                                            std::string_view name) const {
  return lookup(fields_, qualifier, name).index;
}

std::vector<std::size_t> PlanSchema::positions_qualified_by(const TableReference& qualifier) const {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < fields_.size(); ++i)
    if (fields_[i].qualifier && qualifier.resolved_eq(*fields_[i].qualifier)) out.push_back(i);
  return out;
}

Result<PlanSchema> PlanSchema::join(const PlanSchema& right) const {
  std::vector<QualifiedField> fields = fields_;
  fields.insert(fields.end(), right.fields_.begin(), right.fields_.end());
  return make(std::move(fields));
}

Result<PlanSchema> PlanSchema::requalify(const TableReference& qualifier) const {
  std::vector<QualifiedField> fields = fields_;
  for (QualifiedField& f : fields) f.qualifier = qualifier;
  return make(std::move(fields));
}

PlanSchema PlanSchema::with_nullable_fields() const {
  std::vector<QualifiedField> fields = fields_;
  for (QualifiedField& f : fields) f.field = f.field.with_nullable(true);
  return PlanSchema(std::move(fields));
}

std::vector<std::string> PlanSchema::qualified_names() const {
  std::vector<std::string> out;
  out.reserve(fields_.size());
  for (const QualifiedField& f : fields_) out.push_back(f.flat_name());
  return out;
}

std::size_t PlanSchema::hash() const {
  std::size_t h = fields_.size();
  for (const QualifiedField& f : fields_) {
    hash_mix(h, f.qualifier ? f.qualifier->hash() : 0);
    hash_mix(h, f.field.hash());
  }
  return h;
}

Result<TableReference> table_reference_from_parts(std::vector<std::string> parts) {
  switch (parts.size()) {
    case 1: return TableReference::bare(std::move(parts[0]));
    case 2: return TableReference::partial(std::move(parts[0]), std::move(parts[1]));
    case 3: return TableReference::full(std::move(parts[0]), std::move(parts[1]), std::move(parts[2]));
    default: {
      std::string joined;
      for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) joined += '.';
        joined += parts[i];
      }
      return fail(PlanError::make(Msg::compound_name_too_long, joined));
    }
  }
}

}  // namespace quorlane::planner
