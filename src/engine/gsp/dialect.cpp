/*
 * Builds the lexical settings of the parser's dialects and answers which dialect reads an engine's
 * text for a given purpose. The hand-written rows hold the lexical switches, and the comment and
 * operator facts are laid over them from the engine's own tables on the first call to settings().
 * An engine goes through pick() to a Dialect, and that Dialect then indexes the settings and the
 * names. The catalogue file is included several times under different macro definitions, so the
 * indexes it gives, the Dialect values and the order of the hand-written rows must agree. After
 * that first build all of this state is read-only.
 */
#include "engine/gsp/dialect.hpp"

#include "sql/dialect_semantics.hpp"
#include "sql/lexical_facts.hpp"

namespace quorlane::gsp {
namespace {

// clang-format off
// In Dialect order; /*! is 0 here, each engine's from its lexical facts (below). Columns: dq_string backtick bracket backslash hash // nested $$ $1 @v ''' r'' E'' a:b -> DIV #t \\cmd :> /*! a//b FROM n% U&" mods @v:= LISM INTO$ EXAM SNDS HNDL FINL t* LKAL GO
constexpr std::array<DialectSettings, kDialectCount> kLexical = {{
    /* generic    */ {0, 1, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0},
    /* snowflake  */ {0, 0, 0, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    /* postgresql */ {0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0},
    /* bigquery   */ {1, 1, 0, 1, 1, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    /* duckdb     */ {0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0},
    /* mysql      */ {1, 1, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 0, 0},
    /* hive       */ {1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    /* redshift   */ {0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    /* sqlite     */ {0, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    /* mssql      */ {0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1},
    /* clickhouse */ {0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0},
    /* databricks */ {1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    /* singlestore*/ {1, 1, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
}};

// Each dialect object reads comments, ||, ~, runs of operator symbols and the comparison levels as the engine dialect it is made for. Built on
// first use: the engine's semantic facts are not constant expressions.
std::array<DialectSettings, kDialectCount> engine_settings() {
  // Starts from the hand-written rows, so a dialect that no catalogue row owns keeps them along
  // with the member defaults, such as tilde_match_operators = true.
  std::array<DialectSettings, kDialectCount> out = kLexical;
// The header gives this macro another meaning for the enum and undefines it afterwards; each use
// here must do the same, since a conflicting redefinition does not compile.
#define QL_GSP_OWN(enumerator, index, name) own = index;
#define QL_GSP_NONE own = kDialectCount;
// Pasting QL_GSP_ onto the parser column turns OWN(e, 3, "n") into QL_GSP_OWN(e, 3, "n"), which
// sets own to 3. A NONE row leaves own at kDialectCount, so the guard skips it and no settings are
// overwritten. The braces give each row its own variable.
#define QL_DIALECT(engine, name, shown, type, byte, type_name, parser, ...)          \
  {                                                                                 \
    std::size_t own = kDialectCount;                                                \
    QL_GSP_##parser                                                                 \
    if (own < kDialectCount) {                                                      \
      const vernatic::LexicalFacts facts = vernatic::lexical_facts(vernatic::DialectType::type); \
      out[own].dash_comment_needs_blank = facts.dash_needs_blank;                   \
      out[own].carriage_return_ends_comment = facts.carriage_return_ends_comment;   \
      out[own].executable_comments = facts.executable_comments;                     \
      out[own].marked_executable_comments = facts.marked_executable_comments;       \
      out[own].executable_comment_version = facts.server_version;                   \
      out[own].foreign_comment_from = facts.foreign_from;                           \
      out[own].foreign_comment_to = facts.foreign_to;                               \
      out[own].double_pipe_is_or =                                                  \
          !vernatic::dialect_semantics(vernatic::DialectType::type).pipes_concatenate; \
      out[own].tilde_takes_sums =                                                   \
          vernatic::dialect_semantics(vernatic::DialectType::type).tilde_takes_sums; \
      out[own].operator_runs =                                                      \
          vernatic::dialect_semantics(vernatic::DialectType::type).operator_runs;   \
      out[own].tilde_match_operators =                                              \
          vernatic::dialect_semantics(vernatic::DialectType::type).tilde_match_operators; \
      out[own].relational_above_equality =                                          \
          vernatic::dialect_semantics(vernatic::DialectType::type).relational_above_equality; \
      out[own].predicates_above_comparisons =                                       \
          vernatic::dialect_semantics(vernatic::DialectType::type).predicates_above_comparisons; \
      out[own].comparisons_do_not_chain =                                           \
          vernatic::dialect_semantics(vernatic::DialectType::type).comparisons_do_not_chain; \
      out[own].between_bound_takes_predicates =                                     \
          vernatic::dialect_semantics(vernatic::DialectType::type).between_bound_takes_predicates; \
      out[own].caret_is_power =                                                     \
          vernatic::dialect_semantics(vernatic::DialectType::type).caret_is_power;  \
    }                                                                               \
  }
#include "sql/dialect_catalogue.def"
#undef QL_DIALECT
#undef QL_GSP_NONE
#undef QL_GSP_OWN
  return out;
}

using D = Dialect;
// One row per SqlDialect, in its order: queries, equivalence, DDL, migration.
constexpr std::array<std::array<Dialect, 4>, vernatic::kDialectCount> kEngineTables = {{
#define QL_DIALECT(engine, name, shown, type, byte, type_name, parser, queries, equivalence, ddl, migration, ...) \
  {D::queries, D::equivalence, D::ddl, D::migration},
#include "sql/dialect_catalogue.def"
#undef QL_DIALECT
}};

// Evaluated at compile time, so an index outside the array stops the build instead of writing out
// of bounds. An index that no row supplies would keep an empty name.
constexpr std::array<std::string_view, kDialectCount> kNames = [] {
  std::array<std::string_view, kDialectCount> names{};
#define QL_GSP_OWN(enumerator, index, name) names[index] = name;
#define QL_GSP_NONE
#define QL_DIALECT(engine, name, shown, type, byte, type_name, parser, ...) QL_GSP_##parser
#include "sql/dialect_catalogue.def"
#undef QL_DIALECT
#undef QL_GSP_NONE
#undef QL_GSP_OWN
  return names;
}();
// clang-format on

Dialect pick(SqlDialect d, std::size_t column) {
  // The column is 0 for queries, 1 for equivalence, 2 for DDL and 3 for migration, and it is not
  // range-checked. Only the engine is, and a value past the table gets Generic.
  const auto i = static_cast<std::size_t>(d);
  return i < kEngineTables.size() ? kEngineTables[i][column] : Dialect::Generic;
}

}  // namespace

const DialectSettings& settings(Dialect d) {
  // Built once, on the first call, with initialisation that is safe across threads. The returned
  // reference stays valid for the rest of the program's normal run, so callers may keep it.
  static const std::array<DialectSettings, kDialectCount> kSettings = engine_settings();
  // The remainder keeps a bad enum value inside the array: with thirteen dialects, 13 reads row 0.
  return kSettings[static_cast<std::size_t>(d) % kDialectCount];
}
std::string_view dialect_name(Dialect d) { return kNames[static_cast<std::size_t>(d) % kDialectCount]; }

// Does not look at set.executable_comments, so the caller must already know that the dialect has
// such comments. The result is an offset into comment and never exceeds its size.
std::optional<std::size_t> executable_comment_code(const DialectSettings& set, std::string_view comment) {
  const bool marked = comment.starts_with("/*M!");
  // The length of the opening: 3 for the plain form, 4 for the marked form where the dialect runs
  // it. 0 stands for neither and ends in nullopt.
  const std::size_t open = comment.starts_with("/*!") ? 3 : marked && set.marked_executable_comments ? 4 : 0;
  if (open == 0) return std::nullopt;
  std::size_t digits = 0;
  while (open + digits < comment.size() && digits < 6 && comment[open + digits] >= '0' && comment[open + digits] <= '9')
    ++digits;
  if (digits < 5) return open;
  std::uint32_t version = 0;
  // Six digits give at most 999999, which cannot overflow 32 bits.
  for (std::size_t i = 0; i < digits; ++i) version = version * 10 + static_cast<std::uint32_t>(comment[open + i] - '0');
  // The other server's releases an unmarked comment names are skipped whatever this release is.
  const bool foreign =
      !marked && set.foreign_comment_to != 0 && version >= set.foreign_comment_from && version <= set.foreign_comment_to;
  // The foreign range applies even when the release is 0, which otherwise means no upper limit.
  // The limit itself still runs: with a release of 80000, version 80000 is code and 80001 is
  // skipped.
  if (foreign || (set.executable_comment_version != 0 && version > set.executable_comment_version)) return std::nullopt;
  return open + digits;
}

Dialect dialect_for_queries(SqlDialect d) { return pick(d, 0); }
Dialect dialect_for_equivalence(SqlDialect d) { return pick(d, 1); }
Dialect dialect_for_ddl(SqlDialect d) { return pick(d, 2); }
Dialect dialect_for_migration(SqlDialect d) { return pick(d, 3); }
// Goes through the DDL column, not the queries one, and is true just where that column picks the
// mssql row, the one row that sets go_batches. An engine outside the table falls to Generic and
// gives false.
bool batches_end_at_go(SqlDialect d) { return settings(dialect_for_ddl(d)).go_batches; }

}  // namespace quorlane::gsp
