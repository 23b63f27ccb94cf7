// The schema fingerprint: SHA-256 over a canonical JSON text of the document, so that the
// order of the table map or of a source file's keys never changes it, while any change to a
// table, a column or their order does.
#pragma once

#include <string>

#include "engine/schema/model.hpp"

namespace quorlane::context {

// The text hashed: the document's compact JSON form (every field, absent values as null,
// floats in the documents' shortest round-trip form, non-finite ones as null) with the keys of
// every object sorted by bytes. Arrays keep their order, but for a table's foreign keys, which
// the catalogue keeps as a set: they are sorted first.
std::string canonical_form(const schema::SchemaDefinition& schema);

// 64 lowercase hexadecimal digits.
std::string compute_fingerprint(const schema::SchemaDefinition& schema);

}  // namespace quorlane::context
