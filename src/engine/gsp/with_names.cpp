#include "engine/gsp/with_names.hpp"

#include <algorithm>
#include <iterator>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "sql/dialect_type.hpp"

namespace quorlane::gsp {

namespace {

// Dialects whose engine matches a WITH query's name ignoring letter case in full Unicode, quoted
// or not, though its tables keep their case (MariaDB's are files).
constexpr SqlDialect kWithNamesIgnoreUnicodeCase[] = {SqlDialect::MySql};

constexpr SqlDialect kBodiesSeeSiblingsFirst[] = {SqlDialect::MySql};

}  // namespace

// Only ASCII letters fold elsewhere (the engines keep Ä and ä apart), and a quoted name keeps its
// case where the engine folds the unquoted ones.
std::string with_key(const Ident& id, SqlDialect d) {
  if (std::find(std::begin(kWithNamesIgnoreUnicodeCase), std::end(kWithNamesIgnoreUnicodeCase), d) !=
      std::end(kWithNamesIgnoreUnicodeCase))
    return base::to_lower_full(id.value);
  switch (vernatic::name_fold(to_dialect_type(d))) {
    case vernatic::NameFold::Lower: return id.quote ? id.value : base::ascii_lower(id.value);
    case vernatic::NameFold::Upper: return id.quote ? id.value : base::ascii_upper(id.value);
    case vernatic::NameFold::AsWritten: return id.value;
    case vernatic::NameFold::IgnoreCase: break;
  }
  return base::ascii_lower(id.value);
}

bool body_sees_siblings_first(SqlDialect d) {
  return std::find(std::begin(kBodiesSeeSiblingsFirst), std::end(kBodiesSeeSiblingsFirst), d) !=
         std::end(kBodiesSeeSiblingsFirst);
}

}  // namespace quorlane::gsp
