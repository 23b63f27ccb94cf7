// Identity columns for targets that have none: the numbering moves to a sequence of its own.
#pragma once

#include <optional>
#include <vector>

#include "sql/ast/ast.hpp"
#include "sql/error.hpp"

namespace vernatic::pipeline {

// The statements a statement needs around it once its numbered columns take their values from
// sequences: `before` must run first (the CREATE SEQUENCE statements, in column order), `after`
// once it has run.
struct Numbering {
  std::vector<Expression> before;
  std::vector<Expression> after;
};

// Takes the identity off each numbered column (SERIAL types, AUTO_INCREMENT, AUTOINCREMENT,
// IDENTITY, GENERATED ... AS IDENTITY) of a CREATE TABLE, of the columns an ALTER TABLE adds, and
// of ALTER COLUMN ... ADD GENERATED AS IDENTITY; gives the column the default
// nextval('<sequence>'), the sequence named as the source named it or <table>_<column>_seq. An
// added column is made NOT NULL by a statement after the ALTER, since the target adds none with
// a constraint. Any other statement is left alone and needs none.
Result<Numbering> identity_columns_as_sequences(Expression& statement);

// A table's or sequence's name alone, without alias or hints (a name is not copyable as a whole).
TableRef name_of(const TableRef& t);

}  // namespace vernatic::pipeline
