// The session options of a script's client (SET ANSI_NULLS ON, SET NOCOUNT ON) and the switching
// on of a constraint's checks, where the target has none of them.
#pragma once

#include "sql/ast/ast.hpp"
#include "sql/dialect_type.hpp"
#include "sql/error.hpp"

namespace vernatic::pipeline {

// True where `statement` only sets session options of the source (`session_options`) to what
// every statement of the target already does, or only turns on the checks of constraints the
// target always checks (`constraints_switch_off`), so that it is left out of the translation; an
// error naming the option where it sets one the target cannot follow. False for any other
// statement, and where the target has the same options.
Result<bool> sets_only_what_the_target_does(const Expression& statement, DialectType source, DialectType target);

// SET NAMES of a source without a client's variables, into a target with them: the source's name of
// the encoding that holds every character is written utf8mb4; another name is refused by name, since
// the target's set of that name may hold other characters.
Result<void> client_encoding_for_target(Expression& statement, DialectType source, DialectType target);

// The table options among an ALTER TABLE's actions (ENGINE = e, COMMENT = 'text' ...) where the
// target writes no table options: one that only chooses how rows are stored is left out, one that
// changes what the table holds or shows is refused by name.
Result<void> table_options_for_target(AlterTable& alter, DialectType source, DialectType target);

// A CREATE TABLE's engine (ENGINE = e) where the target writes no table options: refused by name
// where the source's engine keeps rows otherwise than the target's tables (through a ROLLBACK,
// against their foreign keys). An engine word of a source whose tables are all of one kind is left
// out where the target has engines.
Result<void> table_engine_for_target(CreateTable& table, DialectType source, DialectType target);

}  // namespace vernatic::pipeline
