// Reading single values out of the host's responses. A missing row or cell reads like NULL.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/data_parity/numbers.hpp"
#include "engine/data_parity/types.hpp"

namespace quorlane::data_parity {

// Responses by id; a repeated id: the later one.
class ResponseMap {
 public:
  explicit ResponseMap(const std::vector<SqlResponse>& responses) : list_(responses) {
    for (const SqlResponse& r : responses) by_id_[r.id] = &r;
  }
  const SqlResponse* exact(const std::string& id) const {
    auto it = by_id_.find(id);
    return it == by_id_.end() ? nullptr : it->second;
  }
  // The first response, in the order given, whose id starts with the prefix.
  const SqlResponse* with_prefix(std::string_view prefix) const {
    for (const SqlResponse& r : list_)
      if (std::string_view(r.id).substr(0, prefix.size()) == prefix) return exact(r.id);
    return nullptr;
  }
  bool empty() const { return list_.empty(); }

 private:
  const std::vector<SqlResponse>& list_;
  std::unordered_map<std::string, const SqlResponse*> by_id_;
};

inline const Cell* first_row_cell(const SqlResponse* r, std::size_t index) {
  if (!r || r->rows.empty() || index >= r->rows[0].size()) return nullptr;
  return &r->rows[0][index];
}

inline std::optional<std::string> cell_text(const Cell* c) {
  if (!c || !*c) return std::nullopt;
  return **c;
}

// An unsigned count, "1000.0" included. A stage reads counts only from responses that
// passed `count_error`, so the 0 for anything else is never used.
inline std::uint64_t cell_count(const Cell* c) {
  if (!c || !*c) return 0;
  return parse_whole_unsigned(**c).value_or(0);
}

// Why cell `cell` of row `row` of a response is no count (or, `bucket` set, no bucket
// number); nothing when it reads. An unreadable count must stop the step: read as 0 it
// would make two different tables look equal.
std::optional<std::string> count_error(const SqlResponse& r, std::size_t row, std::size_t cell, bool bucket = false);
// The count of the first row's first cell of each response that is there.
std::optional<std::string> first_count_error(std::initializer_list<const SqlResponse*> responses);
// "no response for task `{id}`" unless the map holds it.
std::optional<std::string> missing_error(const ResponseMap& map, const std::string& id);

inline std::optional<std::int64_t> cell_signed(const Cell* c) {
  if (!c || !*c) return std::nullopt;
  return parse_signed(**c);
}

}  // namespace quorlane::data_parity
