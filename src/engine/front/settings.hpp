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
// public, SET schema = 'hr'), lower case, the session user's as "$user"; none for any other
// statement, or where a value is not a constant.
std::optional<std::vector<std::string>> scopes_named(const gsp::Statement& s, gsp::Dialect d);
// Whether a setting of this name (any case) decides which schema bare names reach: search_path,
// schema.
bool scopes_names(std::string_view setting);

// The schemas a statement's bare names are searched in, in order, lower case, an empty name for the
// schema as given; empty for the schema as given alone.
using Scope = std::vector<std::string>;
// The scopes in force at each statement of a text, followed statement by statement: USE, SET of a
// name-scope setting (SESSION, LOCAL), RESET and DEFAULT, and the transactions and savepoints a
// SET is undone with. Where the text cannot tell which of several scopes holds (a ROLLBACK the
// engine may not undo a SET by, SET LOCAL outside a transaction), each of them is in force. A
// change no constant names leaves `unjudged` as name_scope_change names it.
struct ScopesInForce {
  std::vector<std::vector<Scope>> at;
  // Whether each statement is one the scopes follow (a change of scope, a transaction's mark).
  std::vector<bool> settles;
  std::optional<std::string> unjudged;
  bool scoped = false;  // a statement sets the scope, if only to the schema as given
  // Whether any statement reads in a scope other than the schema as given.
  bool moved() const;
};
ScopesInForce scopes_in_force(const std::vector<gsp::Statement>& statements, gsp::Dialect d,
                              const schema::SchemaDefinition* schema);

// The statements one schema's bare names are read in, cut from the text that holds them, joined:
// those a scope naming the schema is in force at. `schema` is empty for the schema as given. A
// statement the scopes follow stands alone (`settles`): it reads nothing, and a text read again
// in parts holds no change of scope before another statement.
struct ScopedText {
  std::string schema;
  std::string text;
  bool settles = false;
};
// The text `statements` were read from parted by schema; none where its semicolons do not part it
// into those statements, or where a statement makes, renames or drops a relation (what a later
// statement in another scope reads by it is then that statement's doing).
std::optional<std::vector<ScopedText>> texts_by_scope(std::string_view sql, const std::vector<gsp::Statement>& statements,
                                                      gsp::Dialect d, const ScopesInForce& scopes);
// The text of each statement, cut at the semicolons that part them; none where they do not part
// it into `total` statements.
std::optional<std::vector<std::string_view>> statement_texts(std::string_view sql, gsp::Dialect d, std::size_t total);
// The schema as statements in `scope` read it: bare names are that schema's tables first, and a
// table the schema keys by its name alone stays in the schema it was in.
schema::SchemaDefinition scoped_schema(const schema::SchemaDefinition& given, const std::string& scope);
// Whether the schema says which schema or database its tables keyed by a bare name are in. Where it
// does not, a scope's statements are read against the schema as given too: the session's first
// database may be the scope, and a name qualified by any database may be one of those tables.
bool bare_keys_placed(const schema::SchemaDefinition& given);

}  // namespace quorlane::front
