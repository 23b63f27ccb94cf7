#include "sql/pipeline/kit/leaf_predicates.hpp"

namespace vernatic::snowflake {

bool is_timestamp_word(std::string_view text) {
  static constexpr char kWord[] = "timestamp";
  // Callers test the length; a shorter text is still never read past its end.
  if (text.size() < 9) return false;
  for (std::size_t i = 0; i < 9; ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kWord[i]) return false;
  }
  return true;
}

bool contains_hyphen(std::string_view text) { return text.find('-') != std::string_view::npos; }

}  // namespace vernatic::snowflake
