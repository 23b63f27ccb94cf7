#pragma once
// The operators some dialects spell their own way in the SQL shown to a user (MariaDB writes
// a <=> b and a REGEXP b): while a scope lives, shown SQL on its thread writes them so.
#include <span>
#include <string_view>

#include "engine/planner/types/operator.hpp"

namespace quorlane::planner {

struct OperatorSpelling {
  Operator op;
  std::string_view text;
};

class SqlSpellingScope {
 public:
  explicit SqlSpellingScope(std::span<const OperatorSpelling> spellings);
  ~SqlSpellingScope();
  SqlSpellingScope(const SqlSpellingScope&) = delete;
  SqlSpellingScope& operator=(const SqlSpellingScope&) = delete;

 private:
  std::span<const OperatorSpelling> saved_;
};

}  // namespace quorlane::planner
