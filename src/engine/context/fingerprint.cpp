#include "engine/context/fingerprint.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

#include <openssl/evp.h>

namespace quorlane::context {

namespace {

using OJ = nlohmann::ordered_json;

// Every object of the value, its members in byte order of their keys.
OJ sorted_keys(OJ root) {
  std::vector<OJ*> work{&root};
  while (!work.empty()) {
    OJ* v = work.back();
    work.pop_back();
    if (v->is_object()) {
      std::vector<std::pair<std::string, OJ>> members;
      members.reserve(v->size());
      for (auto& [key, value] : v->items()) members.emplace_back(key, std::move(value));
      std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      OJ rebuilt = OJ::object();
      for (auto& [key, value] : members) rebuilt[key] = std::move(value);
      *v = std::move(rebuilt);
      for (auto& [key, value] : v->items()) work.push_back(&value);
    } else if (v->is_array()) {
      for (auto& element : *v) work.push_back(&element);
    }
  }
  return root;
}

}  // namespace

std::string canonical_form(const schema::SchemaDefinition& schema) {
  return schema::write_json_text(sorted_keys(schema::to_ordered_json(schema)), -1);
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
