/*
 * Builds the tokenizer settings of a dialect as differences from the defaults of TokenizerConfig.
 * build_tokenizer_config asks changes_for for the differences, which takes them from
 * dialect_changes and settles what happens to triple double quotes; apply then turns them into a
 * full config. Lexical facts and one fact of the dialect's semantics are written over the result
 * last. The config is returned by value and built anew on each call, and the small
 * tokenizer_config functions at the end only fix the dialect.
 */
#include "sql/dialects/tokenizer_settings.hpp"

#include <string>
#include <utility>
#include <vector>

#include "sql/dialect_semantics.hpp"
#include "sql/lexical_facts.hpp"

namespace vernatic {

namespace {

using T = TokenType;
using D = DialectType;

// One dialect's changes to the default settings. Map changes apply as clear, add, remove.
struct TokenizerChanges {
  // Designated initialisers have to name members in the order of declaration, so moving a member
  // here can break the initialisers in dialect_changes. A member left out stays empty, unset or
  // false and changes nothing.
  bool clear_identifiers = false;
  std::vector<std::pair<char32_t, char32_t>> add_identifiers;
  std::vector<char32_t> remove_identifiers;
  std::vector<std::pair<std::string, std::string>> add_quotes;
  std::vector<std::string> remove_quotes;
  // The second half is the closing mark; nullopt is for a comment that has none, such as
  // Snowflake's //.
  std::vector<std::pair<std::string, std::optional<std::string>>> add_comments;
  std::optional<std::vector<char32_t>> escape_chars;  // replaces the list
  // Goes behind the list in force, be it the default one or the replacement from escape_chars.
  std::vector<char32_t> append_escape_chars;
  // Optional, since an empty list is a setting of its own and differs from leaving the default
  // alone.
  std::optional<std::vector<char32_t>> escape_drop_chars;
  std::vector<std::pair<std::string, TokenType>> add_keywords;
  std::vector<std::string> remove_keywords;
  std::vector<char32_t> remove_single_chars;
  // From suffix to the name of an SQL type, as text: {"L", "BIGINT"} makes 10L a BIGINT.
  std::vector<std::pair<std::string, std::string>> number_suffixes;
  // Each has three states: unset keeps the default, while true and false both override it. The
  // solr preset leaves nest_block_comments unset, where doris forces it to false. A flag added
  // here also needs its own set line in apply, or a dialect's value for it would be dropped
  // unnoticed.
  std::optional<bool> nest_block_comments, b_prefix_bytes, digit_led_names, hex_literals, hex_literals_are_numbers,
      empty_hex_literals, raw_quote_escape, hash_comments, dollar_variables, format_raw_data, underscore_digit_separators,
      hash_line_comments, unclosed_block_comments, double_slash_int_div, client_commands, backslash_keeps_wildcards,
      backslash_escapes_ddl_only, go_batches;
};

// Replays the changes on a default config. An entry that is both added and removed ends up
// removed, and changes_for relies on this for triple double quotes.
TokenizerConfig apply(const TokenizerChanges& c) {
  TokenizerConfig cfg;
  if (c.clear_identifiers) cfg.identifiers.clear();
  // The opening mark is the key, so adding one that is already there replaces its closing mark.
  for (const auto& [open, close] : c.add_identifiers) cfg.identifiers[open] = close;
  for (char32_t open : c.remove_identifiers) cfg.identifiers.erase(open);
  for (const auto& [open, close] : c.add_quotes) cfg.quotes[open] = close;
  for (const auto& open : c.remove_quotes) cfg.quotes.erase(open);
  for (const auto& [open, close] : c.add_comments) cfg.comments[open] = close;
  // The replacement has to come before the append below; the other way round, the appended
  // characters would be lost.
  if (c.escape_chars) cfg.escape_chars = *c.escape_chars;
  for (char32_t e : c.append_escape_chars) cfg.escape_chars.push_back(e);
  if (c.escape_drop_chars) cfg.escape_drop_chars = *c.escape_drop_chars;
  for (const auto& [word, type] : c.add_keywords) cfg.keywords.insert(word, type);
  for (const auto& word : c.remove_keywords) cfg.keywords.erase(word);
  for (char32_t ch : c.remove_single_chars) cfg.single_char_tokens.erase(ch);
  for (const auto& [suffix, type] : c.number_suffixes) cfg.number_suffixes[suffix] = type;
  // Writes a flag only when the dialect gave one. Each call below has a field of its own, so their
  // order is free, unlike that of the map changes above.
  auto set = [](bool& field, std::optional<bool> v) {
    if (v) field = *v;
  };
  set(cfg.nest_block_comments, c.nest_block_comments);
  set(cfg.b_prefix_bytes, c.b_prefix_bytes);
  set(cfg.digit_led_names, c.digit_led_names);
  set(cfg.hex_literals, c.hex_literals);
  set(cfg.hex_literals_are_numbers, c.hex_literals_are_numbers);
  set(cfg.empty_hex_literals, c.empty_hex_literals);
  set(cfg.raw_quote_escape, c.raw_quote_escape);
  set(cfg.hash_comments, c.hash_comments);
  set(cfg.dollar_variables, c.dollar_variables);
  set(cfg.backslash_escapes_ddl_only, c.backslash_escapes_ddl_only);
  set(cfg.format_raw_data, c.format_raw_data);
  set(cfg.underscore_digit_separators, c.underscore_digit_separators);
  set(cfg.double_slash_int_div, c.double_slash_int_div);
  set(cfg.hash_line_comments, c.hash_line_comments);
  set(cfg.unclosed_block_comments, c.unclosed_block_comments);
  set(cfg.client_commands, c.client_commands);
  set(cfg.backslash_keeps_wildcards, c.backslash_keeps_wildcards);
  set(cfg.go_batches, c.go_batches);
  return cfg;
}

const std::pair<char32_t, char32_t> kDq{U'"', U'"'};
const std::pair<char32_t, char32_t> kTick{U'`', U'`'};
// Opens and closes with different characters, which is why name delimiters are kept as pairs.
const std::pair<char32_t, char32_t> kBracket{U'[', U']'};

// Hive, Spark and Databricks differ here only in raw_quote_escape. Clearing the identifiers first
// leaves the backtick as the sole name delimiter, so that a double quote can open a string
// instead.
TokenizerChanges spark_family(bool raw_quote_escape) {
  return {
      .clear_identifiers = true,
      .add_identifiers = {kTick},
      .add_quotes = {{"\"", "\""}},
      .append_escape_chars = {U'\\'},
      .add_keywords = {{"DIV", T::Div}, {"REPAIR", T::Command}, {"MSCK", T::Command}},
      .number_suffixes = {{"L", "BIGINT"}, {"S", "SMALLINT"}, {"Y", "TINYINT"}, {"D", "DOUBLE"}, {"F", "FLOAT"},
                          {"BD", "DECIMAL"}},
      .digit_led_names = true,
      .raw_quote_escape = raw_quote_escape,
  };
}

// The changes of every dialect, by id, apart from triple-quoted strings (below).
TokenizerChanges dialect_changes(DialectType d) {
  // A change to one of these presets reaches each dialect that returns it, here Trino, Presto and
  // Dune; Athena has a case of its own. With QUALIFY out of the keywords, the word can be read as
  // an ordinary name.
  const TokenizerChanges trino{.add_identifiers = {kDq}, .remove_keywords = {"QUALIFY"}, .nest_block_comments = false};
  // 0x41 is a binary constant, 0x the empty one.
  // Scripts end their batches with GO lines.
  const TokenizerChanges tsql{
      .add_identifiers = {kBracket, kDq}, .hex_literals = true, .empty_hex_literals = true, .go_batches = true};
  const TokenizerChanges doris{.add_identifiers = {kTick}, .nest_block_comments = false};
  // MySQL's neighbours: backslash escapes (\% and \_ kept whole), # comments, 0x41 hexadecimal
  // strings. Which executable comments each runs is its lexical fact.
  const TokenizerChanges mysql_like{.add_identifiers = {kTick},
                                    .append_escape_chars = {U'\\'},
                                    .escape_drop_chars = std::vector<char32_t>{U'0', U'b', U'n', U'r', U't', U'Z',
                                                                               U'%', U'_'},
                                    .nest_block_comments = false,
                                    .hex_literals = true,
                                    .hash_line_comments = true,
                                    .backslash_keeps_wildcards = true};
  const TokenizerChanges solr{.add_identifiers = {kTick}};
  const TokenizerChanges materialize{.add_identifiers = {kDq}, .nest_block_comments = true};
  const TokenizerChanges druid{.add_identifiers = {kDq}};
  // There is no default case, so a compiler that warns of unhandled enum values points here when a
  // dialect is added.
  switch (d) {
    // Dumps are read in the generic dialect too (schema files): their client command lines are
    // not SQL there either.
    case D::Generic:
      return {.client_commands = true};
    case D::DuckDB:
      // With double_slash_int_div, 7 // 2 is a whole-number division giving 3, whereas Snowflake
      // reads // as the start of a comment.
      return {.add_identifiers = {kDq},
              .nest_block_comments = true,
              .underscore_digit_separators = true,
              .double_slash_int_div = true};
    case D::SQLite:
      // 0x41 is the integer 65 (x'41' is the blob); a block comment may run to the end.
      return {.add_identifiers = {kDq, kBracket, kTick},
              .nest_block_comments = false,
              .hex_literals = true,
              .hex_literals_are_numbers = true,
              .unclosed_block_comments = true};
    case D::Trino:
    case D::Presto:
    case D::Dune:
      return trino;
    case D::TSQL:
    case D::Fabric:
      return tsql;
    case D::Oracle:
      // 2.5d and 2.5f are a binary double and a binary float.
      return {.add_identifiers = {kDq}, .number_suffixes = {{"D", "DOUBLE"}, {"F", "BINARY_FLOAT"}}, .nest_block_comments = false};
    case D::Doris:
      return doris;
    // SingleStore keeps MySQL's logical XOR (its writer keeps the operator), so it reads it too.
    case D::SingleStore: {
      // A copy, because the preset is const and TiDB returns it unchanged.
      TokenizerChanges c = mysql_like;
      // This assignment replaces the whole list. Nothing is lost while mysql_like adds no
      // keywords; if it gains some, this has to become an append.
      c.add_keywords = {{"XOR", T::Xor}};
      return c;
    }
    case D::TiDB:
      return mysql_like;
    case D::Solr:
    case D::Drill:
      return solr;
    case D::Materialize:
    case D::RisingWave:
    case D::CockroachDB:
    case D::DataFusion:
      return materialize;
    case D::Druid:
    case D::Dremio:
      return druid;
    case D::Tableau:
      return {.add_identifiers = {kBracket}};
    case D::Exasol:
      return {.add_identifiers = {kDq, kBracket}};
    // The dialects below have module builders of their own.
    case D::PostgreSQL:
      // The $$ pair delimits strings such as function bodies, in which single quotes can stand
      // without being doubled.
      return {.add_identifiers = {kDq},
              .add_quotes = {{"$$", "$$"}},
              .add_keywords = {{"EXEC", T::Command}},
              .nest_block_comments = true,
              .client_commands = true};
    case D::MySQL:
      // The double quote moves from the names to the strings. Both halves are needed: left among
      // the identifiers, the same character would open a name as well as a string. This list does
      // not build on mysql_like, so a change meant for MySQL and its neighbours has to be made in
      // both places.
      return {.add_identifiers = {kTick},
              .remove_identifiers = {U'"'},
              .add_quotes = {{"\"", "\""}},
              .append_escape_chars = {U'\\'},
              .escape_drop_chars = std::vector<char32_t>{U'0', U'b', U'n', U'r', U't', U'Z', U'%', U'_'},
              .add_keywords = {{"XOR", T::Xor}},
              .nest_block_comments = false,
              .digit_led_names = true,
              .hex_literals = true,
              .hash_line_comments = true,
              .backslash_keeps_wildcards = true};
    case D::BigQuery:
      // The escape list is given whole rather than appended to, so it does not depend on the
      // default one. The triple double quotes added here survive only because changes_for exempts
      // BigQuery.
      return {.add_identifiers = {kTick},
              .remove_identifiers = {U'"'},
              .add_quotes = {{"\"", "\""}, {"'''", "'''"}, {"\"\"\"", "\"\"\""}},
              .escape_chars = std::vector<char32_t>{U'\'', U'\\'},
              .b_prefix_bytes = true,
              .hex_literals = true,
              .hex_literals_are_numbers = true,
              .hash_comments = true};
    case D::Snowflake:
      // Backslash escapes; one without a meaning keeps only its character.
      return {.add_identifiers = {kDq},
              .add_quotes = {{"$$", "$$"}},
              .add_comments = {{"//", std::nullopt}},
              .append_escape_chars = {U'\\'},
              .escape_drop_chars = std::vector<char32_t>{U'0', U'b', U'f', U'n', U'r', U't'},
              .nest_block_comments = false};
    case D::Hive:
      return spark_family(true);
    case D::Spark:
    case D::Databricks:
      return spark_family(false);
    // MINUS becomes the Except token, so the parser needs no rule of its own for it. Unlike
    // Snowflake's, the list of escape letters has no 0.
    case D::Redshift:
      // Backslash escapes; one without a meaning keeps only its character.
      return {.add_identifiers = {kDq},
              .append_escape_chars = {U'\\'},
              .escape_drop_chars = std::vector<char32_t>{U'b', U'f', U'n', U'r', U't'},
              .add_keywords = {{"MINUS", T::Except}},
              .nest_block_comments = false};
    case D::ClickHouse:
      // Its comments are --, #, #! and /* */: `//` is neither a comment nor an operator.
      return {.add_identifiers = {kDq, kTick},
              .append_escape_chars = {U'\\'},
              .nest_block_comments = true,
              .digit_led_names = true,
              .hex_literals = true,
              .hex_literals_are_numbers = true,
              .dollar_variables = true,
              .format_raw_data = true,
              .underscore_digit_separators = true,
              .hash_line_comments = true};
    // Names take both delimiters because Hive's DDL writes backticks and the queries write double
    // quotes. The backslash is appended for the whole dialect, and backslash_escapes_ddl_only then
    // narrows it to the DDL.
    case D::Athena:
      // Its DDL is Hive's, with backslash escapes; its queries have none.
      return {.add_identifiers = {kDq, kTick},
              .append_escape_chars = {U'\\'},
              .nest_block_comments = false,
              .backslash_escapes_ddl_only = true};
    case D::Teradata:
      // The short forms give the same tokens as the full words or the symbols: SEL is read as
      // SELECT, and a GE b as a >= b. The remainder is spelled MOD, and % is taken out of the
      // single-character tokens.
      return {.add_identifiers = {kDq},
              .add_keywords = {{"SEL", T::Select},  {"UPD", T::Update},     {"DEL", T::Delete},
                               {"INS", T::Insert},  {"SAMPLE", T::Sample},  {"LOCKING", T::Lock},
                               {"HELP", T::Command}, {"COLLECT", T::Command}, {"EQ", T::Eq},
                               {"NE", T::Neq},      {"GE", T::Gte},         {"GT", T::Gt},
                               {"LE", T::Lte},      {"LT", T::Lt},          {"MOD", T::Mod},
                               {"BYTEINT", T::SmallInt}, {"ST_GEOMETRY", T::Geometry}},
              .remove_single_chars = {U'%'},
              .nest_block_comments = false,
              .hex_literals = true};
    case D::StarRocks:
      // The double quote changes sides as it does for MySQL, but no backslash escape is added
      // here.
      return {.add_identifiers = {kTick},
              .remove_identifiers = {U'"'},
              .add_quotes = {{"\"", "\""}},
              .add_keywords = {{"LARGEINT", T::Int128}},
              .nest_block_comments = false};
  }
  // Reached by a value without a case above: the dialect then has the default settings, apart from
  // what changes_for and build_tokenizer_config do to them.
  return {};
}

// Adds the one change that most dialects share, so that the cases above need not repeat it.
TokenizerChanges changes_for(DialectType d) {
  TokenizerChanges c = dialect_changes(d);
  // A doubled double quote inside a double-quoted name or string stands for one, so three in a
  // row open a name or string that starts with a double quote. Triple-quoted strings are kept
  // by BigQuery, by the Spark family (where double quotes delimit strings) and by the generic
  // settings.
  switch (d) {
    // A dialect that keeps triple double quotes has to be listed here, even if its own changes add
    // them, since the removal under default would take them out again.
    case D::Generic:
    case D::BigQuery:
    case D::Hive:
    case D::Spark:
    case D::Databricks:
      break;
    default:
      // For example """a""" is then read as an opening quote, a doubled one, the letter a, another
      // doubled one and the closing quote, which gives the text "a" with its quotes. With the
      // triple mark still in place it would give a plain a.
      c.remove_quotes.push_back("\"\"\"");
  }
  return c;
}

}  // namespace

// The assignments after apply are unconditional, so these fields always follow the facts.
// TokenizerChanges has no members for them; to change one for a dialect, change its facts.
TokenizerConfig build_tokenizer_config(DialectType d) {
  TokenizerConfig cfg = apply(changes_for(d));
  const LexicalFacts facts = lexical_facts(d);
  cfg.dash_comments_need_blank = facts.dash_needs_blank;
  // Taken from the semantics, not from the lexical facts, so the tokenizer uses the same record
  // that the parser features draw on.
  cfg.tilde_match_operators = dialect_semantics(d).tilde_match_operators;
  cfg.cr_ends_line_comments = facts.carriage_return_ends_comment;
  cfg.executable_comments = facts.executable_comments;
  // The two sides are named differently: the facts speak of marked comments, the config of
  // MariaDB's.
  cfg.mariadb_executable_comments = facts.marked_executable_comments;
  cfg.executable_comment_version = facts.server_version;
  // The two foreign_comment bounds describe one range and are to be set together.
  cfg.foreign_comment_from = facts.foreign_from;
  cfg.foreign_comment_to = facts.foreign_to;
  return cfg;
}

namespace postgres { TokenizerConfig tokenizer_config() { return build_tokenizer_config(D::PostgreSQL); } }
namespace mysql { TokenizerConfig tokenizer_config() { return build_tokenizer_config(D::MySQL); } }
namespace bigquery { TokenizerConfig tokenizer_config() { return build_tokenizer_config(D::BigQuery); } }
namespace snowflake { TokenizerConfig tokenizer_config() { return build_tokenizer_config(D::Snowflake); } }
namespace hive { TokenizerConfig tokenizer_config() { return build_tokenizer_config(D::Hive); } }
namespace spark { TokenizerConfig tokenizer_config() { return build_tokenizer_config(D::Spark); } }
namespace databricks { TokenizerConfig tokenizer_config() { return build_tokenizer_config(D::Databricks); } }
namespace redshift { TokenizerConfig tokenizer_config() { return build_tokenizer_config(D::Redshift); } }
namespace clickhouse { TokenizerConfig tokenizer_config() { return build_tokenizer_config(D::ClickHouse); } }
namespace athena { TokenizerConfig tokenizer_config() { return build_tokenizer_config(D::Athena); } }
namespace teradata { TokenizerConfig tokenizer_config() { return build_tokenizer_config(D::Teradata); } }
namespace starrocks { TokenizerConfig tokenizer_config() { return build_tokenizer_config(D::StarRocks); } }

}  // namespace vernatic
