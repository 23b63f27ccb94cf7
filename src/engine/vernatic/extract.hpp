// Facts read straight from a query's text with the SQL engine, each on a 32 MiB worker stack.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/expected.hpp"
#include "engine/common/sql_dialect.hpp"
#include "engine/vernatic/workers.hpp"

namespace quorlane::vernatic {

template <typename T>
using Extracted = base::Expected<T, std::string>;

// The output names of the first SELECT of the text: a column's or an identifier's name, an
// alias. A star or an unnamed expression fails the whole call, as does a text without SELECT.
Extracted<std::vector<std::string>> output_columns_on_thread(std::string_view sql, SqlDialect dialect);

}  // namespace quorlane::vernatic
