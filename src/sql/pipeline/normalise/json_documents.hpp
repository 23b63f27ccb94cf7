// Whether a JSON document shows by its own text that it is JSON, not a text holding it.
#pragma once

#include "sql/ast/ast.hpp"
#include "sql/dialect_type.hpp"
#include "sql/error.hpp"

namespace vernatic::normalise {

// A cast to a JSON type, a parse, a JSON built or modified, or what an arrow keeping JSON answers.
bool shows_json(const Expression& node);

// The source's extraction calls take a text document, PostgreSQL's a json or jsonb value.
bool text_json_documents_differ(DialectType source, DialectType target);
// The document of each JSON_EXTRACT_PATH and JSON_EXTRACT_PATH_TEXT that does not show it is
// JSON is cast to json.
Result<Expression> walk_json_text_documents(Expression statement);

}  // namespace vernatic::normalise
