// The session options of a script's client (SET ANSI_NULLS ON, SET NOCOUNT ON) and the switching
// on of a constraint's checks, where the target has none of them.
#pragma once

#include <string>
#include <vector>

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

// The setting of the session a SET item sets, as SET [SESSION | LOCAL] name and SET
// @@[SESSION. | LOCAL.]name write it; empty for a user variable and a server-wide setting.
std::string session_setting(const SetItem& item);

// The client's variables a script sets, followed statement by statement into a target without them.
// Only the character set in force when a statement runs decides how its text is read: a dump's
// header may set one the target cannot follow and then, under a later release's version, one it can
// (SET NAMES utf8, then SET NAMES utf8mb4). A setting the target cannot follow is refused by name
// where a statement other than such a SET would run under it, or where the text ends with it in
// force; a later setting of the same variable at the target's value withdraws it.
class ClientSettings {
 public:
  ClientSettings(DialectType source, DialectType target) : source_(source), target_(target) {}
  // Whether the statement is left out of the translation (sets_only_what_the_target_does), or the
  // error of a setting it would run under.
  Result<bool> left_out(const Expression& statement);
  // The error of a setting still in force at the end of the text.
  Result<void> finish() const;

 private:
  struct Pending {
    std::string variable;
    Error error;
  };
  DialectType source_;
  DialectType target_;
  std::vector<Pending> pending_;
};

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
