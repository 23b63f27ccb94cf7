// Identity columns for targets that have none: the numbering moves to a sequence of its own.
#pragma once

#include <vector>

#include "sql/ast/ast.hpp"
#include "sql/error.hpp"

namespace vernatic::pipeline {

// For a CREATE TABLE, takes the identity off each numbered column (SERIAL types, AUTO_INCREMENT,
// AUTOINCREMENT, IDENTITY, GENERATED ... AS IDENTITY), gives the column the default
// nextval('<table>_<column>_seq') and returns the CREATE SEQUENCE statements that must run
// before the table, in column order. Any other statement is left alone and gives none.
Result<std::vector<Expression>> identity_columns_as_sequences(Expression& statement);

}  // namespace vernatic::pipeline
