// Schemas from CREATE TABLE statements, read with the general parser.
#pragma once

#include <string>

#include "engine/gsp/ast.hpp"
#include "engine/schema/model.hpp"

namespace quorlane::schema::ddl {

// The schema model's type text for a parsed column type: a small vocabulary (INT, VARCHAR,
// DECIMAL(10,2), TIMESTAMP, JSON ...) and, for other kinds, the printed type upper-cased.
std::string type_text(const gsp::DataType& type);

}  // namespace quorlane::schema::ddl
