// Placing fixes into a query's text without parsing it: by the error's line and column, or by
// a case-insensitive whole-word search that skips string literals and comments (and, for a
// qualification, nested query scopes). Offsets and lengths are bytes of the UTF-8 text.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assist/fixer_types.hpp"

namespace quorlane::assist::fixer {

struct TextEdit {
  std::string replacement;
  std::size_t start = 0;
  std::size_t len = 0;
};

// One flag per byte: false inside a single-quoted literal or a comment.
std::vector<bool> code_mask(std::string_view text);
// One flag per byte: false inside a parenthesis opened by a subquery, a WITH body or the
// column list of a named WITH query.
std::vector<bool> scope_mask(std::string_view text, const std::vector<bool>& code);

class FixRewriter {
 public:
  // `write_name` gives a name as the engine must read it (quoted where it may not stand bare);
  // empty, a replacement is written as it is.
  using NameWriter = std::function<std::string(std::string_view)>;
  explicit FixRewriter(std::string text, NameWriter write_name = {});
  // Records at most one edit; a fix that has no place in the text, or writes what stands there
  // already, records nothing.
  void add_fix(const Fix& fix);
  const std::vector<TextEdit>& edits() const { return edits_; }
  // Applies the edits right to left; one that overlaps an applied edit, runs past the end or
  // would cut a multi-byte character is dropped.
  std::string finish() &&;

 private:
  std::optional<std::size_t> place_by_location(const Fix& fix) const;
  std::optional<std::size_t> place_by_search(const Fix& fix);

  std::string text_;
  NameWriter write_name_;
  std::vector<TextEdit> edits_;
  std::optional<std::vector<bool>> code_, scope_;
};

}  // namespace quorlane::assist::fixer
