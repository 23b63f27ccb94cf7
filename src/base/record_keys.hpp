// The key table a record is read by, for the readers of structured documents.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quorlane::base {

// A record's name in messages ("struct TableRef"), the name of its array form when the reader
// gives one ("struct TableRef with 4 elements"), its field names in declaration order (the order
// decides the array form and which missing field is named first) and which fields are required.
struct RecordKeys {
  std::string_view name;
  std::string_view array_name;
  std::array<std::string_view, 12> fields;
  std::size_t field_count;
  std::uint32_t required;  // bit i: field i must be given
  // The last fields a mapping may give but the array form does not hold: a field added later,
  // so that an array written before it still reads and fails as it did.
  std::size_t mapping_only = 0;
  std::size_t array_count() const { return field_count - mapping_only; }
  // Matches a key exactly; -1 for a key that names no field.
  int field_index(std::string_view key) const {
    for (std::size_t i = 0; i < field_count; ++i)
      if (fields[i] == key) return static_cast<int>(i);
    return -1;
  }
  bool is_required(std::size_t i) const { return (required >> i) & 1U; }
};

}  // namespace quorlane::base
