#include "engine/context/fingerprint.hpp"

#include <algorithm>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

#include <openssl/evp.h>

namespace quorlane::context {

namespace {

using OJ = nlohmann::ordered_json;

// The compact text with every object's members in byte order of their keys, written while
// walking rather than by rebuilding the value sorted. The leaves (texts, numbers, floats) and
// the keys are written by the document writer itself, so their forms are the documents' own.
// The document's nesting is fixed by its records, so the recursion is shallow.
void write_sorted(std::string& out, const OJ& v) {
  if (v.is_object()) {
    std::vector<const std::pair<const std::string, OJ>*> members;
    members.reserve(v.size());
    for (const auto& member : v.get_ref<const OJ::object_t&>()) members.push_back(&member);
    std::sort(members.begin(), members.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    out.push_back('{');
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (i) out.push_back(',');
      out += schema::write_json_text(OJ(members[i]->first), -1);
      out.push_back(':');
      write_sorted(out, members[i]->second);
    }
    out.push_back('}');
  } else if (v.is_array()) {
    out.push_back('[');
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (i) out.push_back(',');
      write_sorted(out, v[i]);
    }
    out.push_back(']');
  } else {
    out += schema::write_json_text(v, -1);
  }
}

}  // namespace

std::string canonical_form(const schema::SchemaDefinition& schema) {
  // A table's foreign keys are a set: the catalogue keeps no order among them.
  schema::SchemaDefinition sorted = schema;
  sorted.tables.edit_each([](const std::string&, schema::TableDef& table) {
    std::sort(table.foreign_keys.begin(), table.foreign_keys.end(), [](const auto& a, const auto& b) {
      return std::tie(a.columns, a.references.table, a.references.columns) <
             std::tie(b.columns, b.references.table, b.references.columns);
    });
  });
  std::string out;
  write_sorted(out, schema::to_ordered_json(sorted));
  return out;
}

std::string compute_fingerprint(const schema::SchemaDefinition& schema) {
  const std::string text = canonical_form(schema);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr) != 1)
    throw std::logic_error("SHA-256 digest failed");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (unsigned int i = 0; i < size; ++i) {
    out.push_back(kHex[digest[i] >> 4]);
    out.push_back(kHex[digest[i] & 0xf]);
  }
  return out;
}

}  // namespace quorlane::context
