/*
 * Writes a type as text, recursing through lists and structs, with spellings from a thread-local
 * table that a scope object installs and its destructor puts back. Scopes nest, and must end in
 * reverse order on the thread that opened them.
 */
#include "engine/planner/types/shown_type.hpp"

namespace quorlane::planner {
namespace {

thread_local std::span<const TypeSpelling> spellings;
thread_local bool active = false;

const TypeSpelling* spelling_of(TypeKind k) {
  for (const TypeSpelling& s : spellings)
    if (s.kind == k) return &s;
  return nullptr;
}

}  // namespace

TypeNamingScope::TypeNamingScope(std::span<const TypeSpelling> rows) : saved_(spellings), saved_active_(active) {
  // Only the span is kept, so the rows must outlive the scope.
  spellings = rows;
  active = true;
}
TypeNamingScope::~TypeNamingScope() {
  spellings = saved_;
  active = saved_active_;
}

void append_shown_type(std::string& out, const DataType& t) {
  if (!active) {
    t.append_debug(out);
    return;
  }
  // The item comes first: a list of lists of a kind spelled BIGINT reads BIGINT[][].
  if (t.kind() == TypeKind::List) {
    append_shown_type(out, t.list_item().data_type());
    out += "[]";
    return;
  }
  if (t.kind() == TypeKind::Struct) {
    out += "STRUCT(";
    bool first = true;
    for (const Field& f : t.struct_fields()) {
      if (!first) out += ", ";
      first = false;
      out += f.name();
      out += ' ';
      append_shown_type(out, f.data_type());
    }
    out += ')';
    return;
  }
  const TypeSpelling* s = spelling_of(t.kind());
  if (!s) {
    t.append_sql(out);
    return;
  }
  const bool zoned = t.kind() == TypeKind::Timestamp && t.time_zone();
  // The plain spelling would hide the zone, so a row without a zoned one is passed over.
  if (zoned && s->zoned.empty()) {
    t.append_sql(out);
    return;
  }
  out += zoned ? s->zoned : s->name;
  if (t.kind() == TypeKind::Decimal128)
    out += "(" + std::to_string(t.precision()) + "," + std::to_string(t.scale()) + ")";
}

std::string shown_type(const DataType& t) {
  std::string out;
  append_shown_type(out, t);
  return out;
}

}  // namespace quorlane::planner
