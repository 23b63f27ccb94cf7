#include "base/json_events.hpp"

namespace quorlane::base::json {

std::string position_text(std::string_view text, std::size_t offset) {
  if (offset > text.size()) offset = text.size();
  std::size_t line = 1, line_start = 0;
  for (std::size_t k = 0; k < offset; ++k)
    if (text[k] == '\n') ++line, line_start = k + 1;
  return " at line " + std::to_string(line) + " column " + std::to_string(offset - line_start);
}

}  // namespace quorlane::base::json
