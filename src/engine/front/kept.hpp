// Statements the general parser keeps whole (their keyword and the rest of their text), read for
// what they run and move: a COPY's rows, the query of a cursor, a prepared statement or a session
// variable's value.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/gsp/ast_fwd.hpp"
#include "engine/gsp/dialect.hpp"

namespace quorlane::front {

// What a COPY statement moves: rows out of the database (TO a file, a program or the client), by
// a query or from a table's columns, or rows into a table's columns (FROM). `columns` is empty
// where the statement lists none (every column).
struct CopyStatement {
  bool into = false;
  std::string query;  // COPY (query) TO ...
  std::string table;  // as written
  std::vector<std::string> columns;
};

// The statement read from the text after its COPY keyword; nothing for a form it does not read.
std::optional<CopyStatement> read_copy(std::string_view rest);

// The query a statement kept whole runs, as SQL text, from its upper-cased keyword and the rest:
// COPY ... TO (its query, or a read of its table's columns), DECLARE ... CURSOR FOR q, PREPARE name
// AS q, SET @v = e, ... and DO e (SELECT e, ...); nothing for any other statement. Where `assigns`
// (the dialect reads @v := e), SET @v = e is SELECT @v := e.
std::optional<std::string> query_run_by(std::string_view keyword, std::string_view rest, bool assigns = false);
// The same as the dialect reads it, where also PREPARE name FROM 'text' and EXECUTE IMMEDIATE
// 'text' run the literal text's statements.
std::optional<std::string> query_run_by(std::string_view keyword, std::string_view rest, gsp::Dialect d);
// The statement ANALYZE [FORMAT [=] name] runs and reports on, as the text after its keyword gives
// it; nothing for ANALYZE [TABLE] t, which gathers statistics.
std::optional<std::string> statement_analyzed(std::string_view rest, gsp::Dialect d);
// The statement a prefix runs: ANALYZE's, and SET STATEMENT ... FOR statement's.
std::optional<std::string> statement_prefixed(std::string_view keyword, std::string_view rest, gsp::Dialect d);

// A routine's name (its last part) as the dialect's server tells routines apart: where a quoted
// name keeps its letter case ("F" and f are two routines), a quoted name as written and a bare one
// folded; elsewhere letter case never tells routines apart. Every list of routines is keyed by it.
std::string routine_key(std::string_view value, bool quoted, gsp::Dialect d);
std::string routine_key(const gsp::Ident& part, gsp::Dialect d);

// A function or procedure a CREATE statement kept whole makes: its name (the last part, lower
// case) and, where the body is a query the text shows (RETURN e, or a SQL body given as a literal
// text), the statements a call of it runs; without one the body cannot be read.
struct CreatedRoutine {
  std::string name;
  std::string schema;  // the parts before the last, as the server tells them apart; empty where bare
  std::optional<std::string> body;
  bool procedure = false;
  bool if_absent = false;  // IF NOT EXISTS: a routine of its name made before stays the one that runs
  bool undoable = false;   // made where the text may roll it back: one it replaces may stand still
  bool late_bound = false;  // its body names the routines it calls where it runs, not where it is made
  // Made by OR REPLACE, CREATE OR ALTER or an ALTER that gives a body: it takes the place of one of
  // its schema, name and parameters standing before, where the server takes the replacement. A
  // plain making over one standing is refused, and the one standing stays.
  bool replaces = false;
  // Made TEMP where the server keeps such routines in a schema of their own, searched first for a
  // call of its name: a making or a drop of the name elsewhere leaves it standing.
  bool temporary = false;
  bool table = false;  // a macro of a table (AS TABLE q), which stands apart from the scalar ones of its name
  // What it returns, where the server refuses a replacement that changes it: the type as the server
  // compares it; `returns_builtin` where it is a builtin type's own name, so that two such that
  // differ are surely two types. Empty where there is no such check.
  std::string returns;
  bool returns_builtin = false;
  // Not a making but a drop of the routines of its kind, schema and name (and of its parameters,
  // where `parameters_given`): a making after one it surely dropped is made anew.
  bool dropped = false;
  // A drop among several of one statement, which the server refuses whole where one of them is
  // missing: it may have dropped nothing.
  bool drop_unsure = false;
  // A drop of a macro not said to be of a table (DROP MACRO m, DROP FUNCTION m): the server drops
  // the scalar one of the name, or the table one where no scalar one stands.
  bool either_macro = false;
  bool parameters_given = false;
  std::string parameters;  // the parameter list's tokens, words lower case: overloads differ in it
  // A macro's (a body written bare after AS): a call writes its arguments into the body before its
  // names are bound, so that a column passed binds to the body's tables. Each parameter with the
  // default it takes where a call leaves it out.
  struct Parameter {
    std::string name;  // lower case
    std::optional<std::string> fallback;
  };
  std::optional<std::vector<Parameter>> macro;
  std::vector<CreatedRoutine> overloads;  // the other bodies the statement makes (AS a, (a, b) AS a + b)
  // The statements before it that its body may call, as the reader keeps them: a prefix of one
  // text the routines of a reading share, so that a text of many routines is not copied into each.
  std::shared_ptr<const std::string> before;
  std::size_t before_length = 0;
  std::string made_before() const { return before ? before->substr(0, before_length) : std::string(); }
};
std::optional<CreatedRoutine> routine_created(std::string_view keyword, std::string_view rest, gsp::Dialect d);
// Every routine the statement makes: the one routine_created gives, then its overloads.
std::vector<CreatedRoutine> routines_created(std::string_view keyword, std::string_view rest, gsp::Dialect d);
// The routines a DROP FUNCTION | PROCEDURE | ROUTINE | MACRO [TABLE] statement drops, each as a
// CreatedRoutine marked `dropped` (no body), to stand in a list of routines after those made before.
std::vector<CreatedRoutine> routines_dropped(std::string_view keyword, std::string_view rest, gsp::Dialect d);
// One argument of a call as SQL, with the parameter it names (lower case; empty where it is given
// by position).
struct CallArgument {
  std::string name;
  std::string sql;
};
// The body a call of the macro `r` with these arguments runs, each parameter written in as its
// argument or default; nothing where they do not fit its parameters (the engine refuses the call).
std::optional<std::string> macro_body_called(const CreatedRoutine& r, const std::vector<CallArgument>& args,
                                             gsp::Dialect d);
// The routines of `routines` (in the order made, drops among them) a call of `name` may run: the
// latest made of each parameter list that the server took, as a replacement it takes replaces an
// earlier of the same list, a plain making over one standing is refused, one made after a drop is
// made anew, and overloads stand beside each other. Where the text cannot tell whether the server
// took a making (a replacement whose return type may differ, a making after a drop that may have
// failed, a text that may roll back), both stand.
// A call qualified by `schema` runs none made in another schema, nor a procedure made bare: the
// server may hold another of that name there. A function made bare may be the one it runs (its
// schema the one in force), and a call of a function the text did not make is judged as any is.
std::vector<const CreatedRoutine*> routines_called(const std::vector<CreatedRoutine>& routines, std::string_view name,
                                                   bool procedure, std::string_view schema = {});
// The schema a call's name qualifies it by, in the form CreatedRoutine::schema holds; empty where
// it is bare.
std::string schema_called(const gsp::ObjectName& name);
// The same as the dialect's server reads a bare call: where it looks for routines called bare only in
// its home schema (while no SET changes its search path, which the text's reading refuses to judge
// before), a bare call is one qualified by that schema.
std::string schema_called(const gsp::ObjectName& name, gsp::Dialect d);
// The routine (its last name part, lower case) an ALTER FUNCTION, PROCEDURE or ROUTINE gives a
// schema scope of its own (SET search_path ...): a call of it reads its bare names there.
std::optional<std::string> routine_rescoped(std::string_view keyword, std::string_view rest, gsp::Dialect d);
// A routine a statement gives another name or schema, which a call then runs by that name:
// ALTER {FUNCTION | PROCEDURE | ROUTINE} name [(parameters)] {RENAME TO new | SET SCHEMA s}, and
// T-SQL's EXEC sp_rename 'old', 'new' [, 'OBJECT'] and ALTER SCHEMA s TRANSFER [OBJECT::]name.
struct RoutineMoved {
  std::string name, schema;  // as the statement names it, in CreatedRoutine's form
  std::optional<std::string> parameters;  // the list it gives, where it gives one
  std::optional<bool> procedure;          // none where it names either kind
  std::string to_name;
  std::optional<std::string> to_schema;  // none where the routine stays in its schema
};
std::optional<RoutineMoved> routine_moved(std::string_view keyword, std::string_view rest, gsp::Dialect d);
// Gives the routines of `routines` the move may name their new name and schema, each as a copy
// appended under the new name, made where the move stands (a move onto a name standing is refused
// as a plain making is). The one it surely names (of its schema, and of its parameters where it
// lists them) leaves its old name: it is marked dropped there. Any other that it may name (the
// server may have moved another of the old name) stays. Each such routine's index, and its copy's.
// Where the text may roll the move back (`undoable`), every routine it names stays under its old name.
std::vector<std::pair<std::size_t, std::size_t>> move_routines(std::vector<CreatedRoutine>& routines,
                                                               const RoutineMoved& m, bool undoable = false);
// Whether a statement of the text rolls back (ROLLBACK [TO], ABORT), or opens a transaction that a
// failed statement rolls back at its end, where the engine keeps a making inside a transaction:
// what the text made, replaced or renamed may be undone.
bool rolls_back(const std::vector<gsp::Statement>& statements, gsp::Dialect d);
// An object a CREATE statement kept whole makes whose body runs when a later statement or the
// clock fires it: a trigger, a rule, an event. `body` is the statements the body runs, where the
// dialect's text shows them, each read of the firing row (NEW.c, OLD.c) a read of its table's
// column; an empty body runs nothing (DO NOTHING); no body where it cannot be read (a function
// fired by name, a block of code). A block standing as a statement (BEGIN [NOT] ATOMIC ... END)
// runs its body at once. `row_writes` are the firing row's columns the body sets (SET NEW.c = e),
// which the row is stored with: writes of `table`'s columns.
struct FiredBody {
  std::optional<std::string> body;
  std::string table;
  std::vector<std::string> row_writes;
};
std::optional<FiredBody> fired_body(std::string_view keyword, std::string_view rest, gsp::Dialect d);
// The procedure a statement runs by name: CALL p(...), EXEC[UTE] [@status =] db.p @a = 1. `name`
// is its last part, lower case, unquoted, and empty where the statement names none that can be
// told (EXEC ('text'), EXEC @name); nothing for a statement that calls no procedure (EXECUTE of
// IMMEDIATE text, EXECUTE AS a user).
struct ProcedureCall {
  std::string name;
  std::string schema;
};
std::optional<ProcedureCall> procedure_run(std::string_view keyword, std::string_view rest, gsp::Dialect d);

// The text with each PIVOT or UNPIVOT written as a statement (PIVOT t ON c USING agg(x) GROUP BY g,
// also inside WITH and FROM (...)), which the general parser does not read, written as the query
// whose reads are the same: SELECT g, c, agg(x) FROM t GROUP BY ALL (every column of t where no
// GROUP BY names the rows), and SELECT * FROM t for an UNPIVOT; nothing where the text has none,
// the general parser reads it as it is, or the query so written does not parse.
std::optional<std::string> pivot_statements_as_queries(std::string_view sql, gsp::Dialect d);

// Whether the statement the PREPARE at `at` of `statements` makes is run by none: before any
// statement that may run it (EXECUTE, or one kept whole that may call a procedure that does),
// DEALLOCATE drops it or a PREPARE of its name makes another, where the server takes that one.
bool prepared_runs_never(const std::vector<gsp::Statement>& statements, std::size_t at, gsp::Dialect d);

// What follows EXECUTE in CREATE TABLE t AS EXECUTE p [(args)], which fills the table with what the
// prepared statement p returns; nothing for any other statement.
std::optional<std::string> executed_into_table(const gsp::Statement& s);

// Whether BEGIN with what follows it opens a transaction, rather than a block of statements.
bool begin_opens_transaction(std::string_view rest);

// Reads a text's statements kept whole, in order, for the SQL they run that no reading of the
// text shows: EXECUTE of a statement the text did not prepare from what it reads, EXECUTE
// IMMEDIATE or PREPARE ... FROM a text built as it runs, FETCH from a cursor the text did not
// declare, CALL of a procedure the text did not make from what it shows, DO with a block of code.
class UnreadRuns {
 public:
  explicit UnreadRuns(gsp::Dialect d, bool undoable = false) : d_(d), undoable_(undoable) {}
  // Whether this statement (its upper-cased keyword and the rest) runs such SQL; notes the
  // names it prepares.
  bool runs_unread(std::string_view keyword, std::string_view rest);

 private:
  gsp::Dialect d_;
  bool undoable_;  // the text rolls back: a routine it replaces or renames may stand as it was
  // The bodies of procedures calling procedures, read within a bound: past it a call cannot be told.
  static constexpr int kBodyDepth = 8;
  int depth_ = 0;
  std::vector<std::string> prepared_;  // lower case
  std::vector<std::string> declared_;  // cursors, lower case
  // The routines made, under the names they have; a procedure's body only where the text shows it.
  std::vector<CreatedRoutine> made_;
};

}  // namespace quorlane::front
