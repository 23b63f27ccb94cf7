// Linear-time patterns whose classes and word boundaries follow Unicode. The engine underneath
// is automaton-based (no backtracking on hostile text) but its \s \d \w \b are ASCII; the
// pattern is rewritten to Unicode classes and each \b is re-checked after the match.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace re2 {
class RE2;
}

namespace quorlane::safety {

struct RegexMatch {
  std::size_t start = 0;
  std::size_t length = 0;
  std::vector<std::optional<std::string_view>> groups;  // the pattern's own groups, from 1
  std::string_view text;                                // the whole match
};

class UnicodeRegex {
 public:
  // A pattern that does not compile is a defect of the build: throws std::logic_error.
  explicit UnicodeRegex(std::string_view pattern);
  ~UnicodeRegex();
  UnicodeRegex(const UnicodeRegex&) = delete;
  UnicodeRegex& operator=(const UnicodeRegex&) = delete;

  // Successive non-overlapping matches, left to right.
  std::vector<RegexMatch> find_all(std::string_view text) const;
  std::optional<RegexMatch> find_first(std::string_view text) const;

 private:
  std::optional<RegexMatch> find_from(std::string_view text, std::size_t from) const;

  std::unique_ptr<re2::RE2> re_;
  std::vector<int> user_groups_;      // engine group index of each of the pattern's groups
  std::vector<int> boundary_groups_;  // engine groups standing where a \b was written
};

// [\p{L}\p{M}\p{Nd}\p{Pc}] at the character that starts at pos / ends at pos.
bool is_word_char_at(std::string_view text, std::size_t pos);
bool is_word_char_before(std::string_view text, std::size_t pos);

}  // namespace quorlane::safety
