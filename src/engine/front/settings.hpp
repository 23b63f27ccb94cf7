// Statements that change how the statements after them are read: the schema their bare names
// reach (USE, SET search_path, set_config), or how the server lexes the rest of the text (SET
// sql_mode, SET NAMES). Every check that follows a text statement by statement reads them alike.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/gsp/ast.hpp"
#include "engine/gsp/dialect.hpp"
#include "engine/schema/model.hpp"

namespace quorlane::front {

// Whether the statement changes how the rest of the text is read (SET sql_mode, SET NAMES): the
// setting, as "SET name".
std::optional<std::string> lexing_change(const gsp::Statement& s, gsp::Dialect d);
// What a statement does to the statements after it, as a check names it: USE of another database
// than the schema's, SET of a name-scope setting to other than the schema's default schema, a SET
// that changes how the rest of the text is read, or a call of set_config that may set one
// ("USE", "SET search_path", "set_config"); none where it does nothing of these.
std::optional<std::string> name_scope_change(const gsp::Statement& s, gsp::Dialect d,
                                             const schema::SchemaDefinition* schema);
// The schemas a USE or a SET of a name-scope setting makes the statements after it read bare
// names from, in the order searched, as constants name them (USE hr, SET search_path TO hr,
// public, SET schema = 'hr'), lower case; none for any other statement, or where a value is not
// a constant.
std::optional<std::vector<std::string>> scopes_named(const gsp::Statement& s, gsp::Dialect d);
// Whether a setting of this name (any case) decides which schema bare names reach: search_path,
// schema.
bool scopes_names(std::string_view setting);

}  // namespace quorlane::front
