// A word some engines read as a call without parentheses only where no FROM item of its query
// has a column of that name: the one reading of it every analysis of a text goes by.
#pragma once

#include <vector>

#include "engine/gsp/ast.hpp"
#include "engine/gsp/dialect.hpp"
#include "engine/schema/model.hpp"

namespace quorlane::front {

// Each bare call of the dialect's column-first words that a FROM item of its own query level
// answers with a column becomes that column's name; a call where none does, or where the
// dialect has no such words, stays the call. A name two items give stays a name, which the
// binder then calls ambiguous, as the engine does. Whether the text holds such a call, so that
// its reading hangs on the schema's columns.
bool read_column_first_calls(std::vector<gsp::Statement>& statements, const schema::SchemaDefinition& schema,
                             gsp::Dialect parsed);

}  // namespace quorlane::front
