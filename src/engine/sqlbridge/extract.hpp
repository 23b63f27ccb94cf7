// Facts read straight from a query's text with the SQL engine, each on a 32 MiB worker stack.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/expected.hpp"
#include "engine/common/sql_dialect.hpp"
#include "engine/sqlbridge/results.hpp"
#include "engine/sqlbridge/workers.hpp"

namespace quorlane::sqlbridge {

template <typename T>
using Extracted = base::Expected<T, std::string>;

// The output names of the first SELECT of the text: a column's or an identifier's name, an
// alias. A star or an unnamed expression fails the whole call, as does a text without SELECT.
Extracted<std::vector<std::string>> output_columns_on_thread(std::string_view sql, SqlDialect dialect);

// The FROM items of every SELECT statement: (table name as written, its alias or that name),
// and (alias, alias) for an aliased subquery.
Extracted<std::vector<std::pair<std::string, std::string>>> from_items_on_thread(std::string_view sql,
                                                                                 SqlDialect dialect);
// The WITH queries of every SELECT statement, by lower-case name: their columns (declared, or
// the names of a plain SELECT's items, lower case), nothing when they cannot be told.
using WithColumns = std::map<std::string, std::optional<std::vector<std::string>>>;
WithColumns with_columns_on_thread(std::string_view sql, SqlDialect dialect);
// The tables every statement reads or writes, without the names it defines as CTEs, sorted
// by bytes, without repeats. A text that does not parse gives the SQL engine's error text.
Extracted<std::vector<std::string>> tables_on_thread(std::string_view sql, SqlDialect dialect);
// Those tables, the columns the statements reference (without qualifiers), the functions they
// call and their shape flags, from one reading of the text.
Extracted<MetadataResult> metadata_on_thread(std::string_view sql, SqlDialect dialect);
// Whether the statements read columns they do not name, as a star does: a star but a call's own
// argument (COUNT(*)), a natural join, a pivot, COLUMNS(...).
Extracted<bool> reads_unnamed_on_thread(std::string_view sql, SqlDialect dialect);

}  // namespace quorlane::sqlbridge
