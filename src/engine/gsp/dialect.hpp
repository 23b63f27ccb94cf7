// The general parser's dialects: thirteen dialect objects, each a set of named lexical
// settings, and the four tables that pick one for an engine dialect.
//
// The grammar is the same union in every dialect; a dialect only decides what a character or a
// word means where dialects conflict (a double quote, a backtick, a bracket, a backslash, `#`,
// SELECT SQL_NO_CACHE x: a modifier or a column with an alias).
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "engine/common/sql_dialect.hpp"

namespace quorlane::gsp {

// The dialect objects are the catalogue's OWN(...) entries (sql/dialect_catalogue.def).
#define QL_GSP_OWN(enumerator, index, name) enumerator = index,
#define QL_GSP_NONE
#define QL_DIALECT(engine, name, shown, type, byte, type_name, parser, ...) QL_GSP_##parser
enum class Dialect : std::uint8_t {
#include "sql/dialect_catalogue.def"
};
#undef QL_DIALECT
#undef QL_GSP_NONE
#undef QL_GSP_OWN

inline constexpr std::size_t kDialectCount = 0
#define QL_GSP_OWN(enumerator, index, name) +1
#define QL_GSP_NONE
#define QL_DIALECT(engine, name, shown, type, byte, type_name, parser, ...) QL_GSP_##parser
#include "sql/dialect_catalogue.def"
#undef QL_DIALECT
#undef QL_GSP_NONE
#undef QL_GSP_OWN
    ;

struct DialectSettings {
  bool double_quote_string;    // "x" is a string, not an identifier
  bool backtick_identifier;    // `x` is an identifier
  bool bracket_identifier;     // [x] is an identifier (no array brackets then)
  bool backslash_escape;       // \' inside a string does not end it
  bool hash_comment;           // # starts a line comment
  bool slash_slash_comment;    // // starts a line comment
  bool nested_comments;        // /* /* */ */ nests
  bool dollar_quoted_string;   // $$...$$ and $tag$...$tag$
  bool dollar_placeholder;     // $1, $name
  bool at_variable;            // @v and @@v are variables
  bool triple_quoted_string;   // '''...''' and """..."""
  bool prefixed_raw_string;    // r'..', b'..', rb'..'
  bool escape_string_prefix;   // E'..' with backslash escapes
  bool colon_path;             // a:b.c is a path into a semi-structured value
  bool lambda_arrow;           // x -> x + 1 inside call arguments
  bool div_operator;           // a DIV b is integer division
  bool hash_identifier;        // #t and ##t are names (temporary tables)
  bool client_commands;        // a line starting with \ is a client command (\restrict ...), read as a comment
  bool colon_gt_cast;          // x :> T is a cast and x !:> T a try-cast
  bool executable_comments;    // /*! ... */ holds text the engine runs (sql/lexical_facts.def)
  bool slash_slash_division;   // a // b is integer division
  bool from_first;             // a query may start with FROM, its SELECT list after it or left out
  bool percent_limit;          // LIMIT 10% and LIMIT 10 PERCENT keep a share of the rows
  bool unicode_escape_names;   // U&"d\0061ta" [UESCAPE '!'] is a quoted name written with escapes
  bool select_modifiers;       // SQL_NO_CACHE, STRAIGHT_JOIN and the other words after SELECT are modifiers, not names
  bool variable_assignment;    // @v := e gives the variable a value and is that value
  bool share_mode_lock;        // LOCK IN SHARE MODE after a query locks the rows it reads, as FOR SHARE does
  bool trailing_into;          // SELECT ... FROM ... [LIMIT n] INTO @a, @b: the INTO may follow the query's clauses
  bool rows_examined_limit;    // LIMIT [n] ROWS EXAMINED m stops after m rows are examined
  bool sounds_like;            // a SOUNDS LIKE b compares the two by sound: SOUNDEX(a) = SOUNDEX(b)
  bool handler_statements;     // HANDLER t OPEN / READ ... / CLOSE reads a table's rows directly
  bool final_modifier;         // FINAL after a table merges its parts before reading; elsewhere FINAL is a name
  bool inheritance_star;       // t * reads t with the tables that inherit from it, as t alone does
  bool lone_like_copies_all;   // CREATE TABLE t (LIKE u) is CREATE TABLE t LIKE u: u's whole definition, keys too
  bool go_batches;             // a line holding only GO [count] ends a batch, and the statement in it
  bool equals_alias;           // a select item `name = e` gives e the column name (the alias written first)
  // The comment facts of the engine dialect this dialect object is (sql/lexical_facts.def).
  bool dash_comment_needs_blank = false;       // "--" opens a comment only before a blank or control character
  bool carriage_return_ends_comment = false;   // a lone \r ends a line comment
  bool double_pipe_is_or = false;              // || is OR (the engine's default mode), not concatenation
  bool tilde_takes_sums = false;               // prefix ~ takes the sums after its operand in: ~a + b is ~(a + b)
  bool operator_runs = false;                  // a run of operator symbols is one operator, less a trailing + or -
  bool tilde_match_operators = true;           // ~~, ~*, !~ ... are match operators, not two prefixes
  bool relational_above_equality = false;      // < <= > >= bind tighter than = <> and the word predicates
  bool predicates_above_comparisons = false;   // BETWEEN, IN, LIKE bind tighter than the comparison operators
  bool comparisons_do_not_chain = false;       // a bare comparison as a comparison's operand is refused
  bool between_bound_takes_predicates = false; // BETWEEN's upper bound takes the word predicates after it in
  bool caret_is_power = false;                 // ^ is the power, tighter than * / and below the signs
  // Which numbered executable comments run as code (sql/lexical_facts.def): up to this release,
  // 0 for all, less the other server's versions an unmarked /*! comment skips.
  std::uint32_t executable_comment_version = 0;
  bool marked_executable_comments = false;  // /*M! ... */ runs as well
  std::uint32_t foreign_comment_from = 0, foreign_comment_to = 0;
};

const DialectSettings& settings(Dialect d);
std::string_view dialect_name(Dialect d);

// Where the code of the executable comment `comment` starts (it opens with "/*!" or "/*M!"),
// counted from its opening, in a dialect whose engine has them; nothing where that engine skips
// this one as a comment (also a marked one where the engine runs unmarked ones only). A server
// version of five or six digits right after the opening is passed over; fewer digits are code.
// Every reader of a text decides by this one reading.
std::optional<std::size_t> executable_comment_code(const DialectSettings& set, std::string_view comment);

// The four engine-to-parser tables: queries (validator, lineage, parse cache, PII, guardrails),
// equivalence, DDL import and migration analysis.
Dialect dialect_for_queries(SqlDialect d);
Dialect dialect_for_equivalence(SqlDialect d);
Dialect dialect_for_ddl(SqlDialect d);
Dialect dialect_for_migration(SqlDialect d);

// Whether the engine's scripts end a batch at a line holding only GO: the client's lexical facts
// are those of the dialect its DDL is read with.
bool batches_end_at_go(SqlDialect d);

// The fallback chain that tries generic, then PostgreSQL, then DuckDB.
inline constexpr std::array<Dialect, 3> kAnyDialectChain = {Dialect::Generic, Dialect::PostgreSql, Dialect::DuckDb};

}  // namespace quorlane::gsp
