// The entries other engines call: the validator's text preparation, and the re-parse that
// the validator, the PII check and the column-lineage walk share.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/common/sql_dialect.hpp"
#include "engine/gsp/ast.hpp"
#include "engine/gsp/dialect.hpp"
#include "engine/schema/model.hpp"
#include "engine/textnorm/interval.hpp"

namespace quorlane::textnorm {

// The dialect's passes, then the rewrites that need the schema's tables: a Snowflake
// `* ILIKE 'p'` as the matching columns, DuckDB's GROUP BY ALL beside `* EXCLUDE (...)` as
// explicit columns. Never fails: a rewrite that does not apply leaves the text as it was.
std::string normalize_for_validation(std::string_view text, SqlDialect dialect,
                                     const schema::TableMap& tables);

// The text parsed (generic, then PostgreSQL, then DuckDB, then `also` when given), every
// aggregate FILTER clause removed, and the statements printed again joined with "; ".
// Nothing when no dialect reads the text or it holds no FILTER. `also` is the parser the
// caller reads the text with next, so that syntax only it reads does not keep a FILTER.
std::optional<std::string> reparse_and_print(std::string_view text, std::optional<gsp::Dialect> also = std::nullopt);
// Its two halves, for a caller that holds the reading already: whether the word FILTER occurs
// outside strings and comments, and the statements printed without their FILTER clauses
// (nothing when they have none).
bool may_hold_filter(std::string_view text);
std::optional<std::string> print_without_filters(std::vector<gsp::Statement> statements);

// The table of that name: exactly, else the first whose name matches ignoring ASCII case.
const schema::TableDef* find_table_by_name(const schema::TableMap& tables, std::string_view name);

}  // namespace quorlane::textnorm
