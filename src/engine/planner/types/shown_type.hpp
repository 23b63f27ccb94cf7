// The names of types in the texts a user reads (errors): while a naming scope lives on the
// thread, each kind by the scope's row (how the schema's dialect writes it) or else by its SQL
// name; without a scope, the planner's debug text.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "engine/planner/types/data_type.hpp"

namespace quorlane::planner {

struct TypeSpelling {
  TypeKind kind;
  std::string_view name;
  std::string_view zoned = {};  // a timestamp with a time zone, when the dialect names it apart
};

class TypeNamingScope {
 public:
  explicit TypeNamingScope(std::span<const TypeSpelling> spellings);
  ~TypeNamingScope();
  TypeNamingScope(const TypeNamingScope&) = delete;
  TypeNamingScope& operator=(const TypeNamingScope&) = delete;

 private:
  std::span<const TypeSpelling> saved_;
  bool saved_active_;
};

void append_shown_type(std::string& out, const DataType& t);
std::string shown_type(const DataType& t);

}  // namespace quorlane::planner
