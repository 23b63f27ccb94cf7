/*
 * Builds the error texts for responses that are absent or whose count cells do not read, with an
 * empty result meaning that nothing is wrong.
 */
#include "engine/data_parity/responses.hpp"

namespace quorlane::data_parity {
namespace {

constexpr std::size_t kShownBytes = 40;

std::string shown(const Cell& c) {
  if (!c) return "null";
  if (c->size() <= kShownBytes) return "\"" + *c + "\"";
  return "\"" + c->substr(0, kShownBytes) + "...\"";
}

}  // namespace

// Takes zero-based indexes but reports them from one, so row 0 and cell 7 appear as row 1 cell 8.
// Bucket numbers may be negative, counts may not.
std::optional<std::string> count_error(const SqlResponse& r, std::size_t row, std::size_t cell, bool bucket) {
  const std::string where = "response `" + r.id + "` ";
  if (row >= r.rows.size()) return where + "has no row " + std::to_string(row + 1);
  const Row& cells = r.rows[row];
  const std::string at = where + "row " + std::to_string(row + 1);
  if (cell >= cells.size()) return at + " has no cell " + std::to_string(cell + 1);
  const Cell& c = cells[cell];
  bool reads = c && (bucket ? parse_whole_signed(*c).has_value() : parse_whole_unsigned(*c).has_value());
  if (reads) return std::nullopt;
  return at + " cell " + std::to_string(cell + 1) + ": " + shown(c) + " is not a " +
         (bucket ? "bucket number" : "row count");
}

// Null pointers are skipped, so an absent response raises no error here. The first failure in
// argument order is returned.
std::optional<std::string> first_count_error(std::initializer_list<const SqlResponse*> responses) {
  for (const SqlResponse* r : responses)
    if (r)
      if (auto e = count_error(*r, 0, 0)) return e;
  return std::nullopt;
}

std::optional<std::string> missing_error(const ResponseMap& map, const std::string& id) {
  if (map.exact(id)) return std::nullopt;
  return "no response for task `" + id + "`";
}

}  // namespace quorlane::data_parity
