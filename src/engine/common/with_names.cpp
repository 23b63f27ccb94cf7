#include "engine/common/with_names.hpp"

#include <algorithm>
#include <iterator>

#include "base/ascii.hpp"
#include "base/unicode.hpp"

namespace quorlane {

namespace {

// Dialects whose engine matches a WITH query's name ignoring letter case in full Unicode, quoted
// or not, though its tables keep their case (MariaDB's are files).
constexpr SqlDialect kWithNamesIgnoreUnicodeCase[] = {SqlDialect::MySql};

}  // namespace

std::string with_name_key(std::string_view name, bool quoted, SqlDialect d) {
  if (std::find(std::begin(kWithNamesIgnoreUnicodeCase), std::end(kWithNamesIgnoreUnicodeCase), d) !=
      std::end(kWithNamesIgnoreUnicodeCase))
    return base::to_lower_full(name);
  switch (vernatic::name_fold(to_dialect_type(d))) {
    case vernatic::NameFold::Lower: return quoted ? std::string(name) : base::ascii_lower(name);
    case vernatic::NameFold::Upper: return quoted ? std::string(name) : base::ascii_upper(name);
    case vernatic::NameFold::AsWritten: return std::string(name);
    case vernatic::NameFold::IgnoreCase: break;
  }
  return base::ascii_lower(name);
}

}  // namespace quorlane
