// Parser features: the table, the per-dialect values, and that the grammar follows the features
// alone (a parser without a dialect but with a dialect's features reads what that dialect reads).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "sql/dialects/parser_features.hpp"
#include "sql/parser/parser.hpp"
#include "sql/tokens/tokenizer.hpp"

namespace vernatic {
namespace {

using D = DialectType;

// Looks a flag up by its name in the feature table and reads it through the row's pointer to
// member, so the rows of a test can name features as text. The name must match exactly.
bool feature(const ParserFeatures& f, std::string_view name) {
  for (const auto& row : parser_feature_table())
    if (row.name == name) return f.*row.field;
  // Without this failure a misspelled name would quietly pass in rows that expect false, because
  // false is also what the function returns for a name it cannot find.
  ADD_FAILURE() << "no parser feature " << name;
  return false;
}

// Holds three things in step: the rows of the table, the member defaults of ParserFeatures and the
// entries of the .def file. A feature whose default is changed in one of them alone, or that is
// listed twice, fails here under its name.
TEST(ParserFeatures, TableMatchesTheRecord) {
  const ParserFeatures defaults;
  std::set<std::string_view> names;
  for (const auto& row : parser_feature_table()) {
    // insert reports in second whether the name was new, so a repeated name fails at its second
    // row. The set also supplies the count of distinct names compared with the .def file below.
    EXPECT_TRUE(names.insert(row.name).second) << "feature listed twice: " << row.name;
    EXPECT_EQ(defaults.*row.field, row.default_value) << row.name;
    EXPECT_FALSE(row.what.empty()) << row.name;
  }
  // Every flag of the record is a row of the table; beside them it holds the measured bare-call words alone.
  constexpr std::size_t kFlags = 0
#define QL_PARSER_FEATURE(...) +1
#include "sql/dialects/parser_features.def"
#undef QL_PARSER_FEATURE
      ;
  // Mirrors the expected layout of the record, one bool for each .def entry and then one pointer.
  // Since the compiler pads both structs by the same rules, their sizes can be compared directly:
  // ten flags and an 8-byte pointer would make 24 bytes in either.
  struct FlagsAndWords {
    bool flags[kFlags];
    const BareCallWords* words;
  };
  // Each .def entry expands to +1, so kFlags is the number of entries. A table row left out, or
  // two rows sharing a name, makes the set smaller than that.
  EXPECT_EQ(names.size(), kFlags);
  // A second pointer or a string added to the record would make it larger than the mirror, so a
  // member of another kind has to be added to FlagsAndWords as well.
  EXPECT_EQ(sizeof(FlagsAndWords), sizeof(ParserFeatures));
  // The words are held by pointer, so this compares addresses and not contents. The next check
  // shows that the pointer can be null, which code that reads it has to allow for.
  EXPECT_EQ(parser_features(D::PostgreSQL).bare_calls, bare_call_words(D::PostgreSQL));
  EXPECT_EQ(parser_features(D::StarRocks).bare_calls, nullptr);
}

// The expected values are written out by hand and not derived from the table, so a changed setting
// has to be confirmed here. Where a feature has both a true and a false row, as limit_by_clause
// has for ClickHouse and PostgreSQL, switching it for all dialects at once breaks one of them.
TEST(ParserFeatures, PerDialectValues) {
  struct Row {
    // An empty optional means a parser given no dialect, which is not the same as D::Generic:
    // pseudocolumns is true for the first and false for the second.
    std::optional<D> dialect;
    const char* name;
    bool value;
  };
  const std::vector<Row> rows = {
      {D::ClickHouse, "limit_by_clause", true},
      {D::PostgreSQL, "limit_by_clause", false},
      {std::nullopt, "limit_by_clause", false},
      // The parser without a dialect reads some forms no dialect shares with it.
      {std::nullopt, "pseudocolumns", true},
      {D::Oracle, "pseudocolumns", true},
      {D::Generic, "pseudocolumns", false},
      {std::nullopt, "typed_literal_casts", true},
      {D::Generic, "typed_literal_casts", false},
      {std::nullopt, "type_shorthand_literals", true},
      {D::Generic, "type_shorthand_literals", true},
      {D::Trino, "type_shorthand_literals", true},
      {D::Athena, "type_shorthand_literals", true},
      {D::MySQL, "type_shorthand_literals", false},
      // Features on by default that some dialects turn off.
      {D::TSQL, "if_function_call", false},
      {D::Fabric, "if_function_call", false},
      {D::MySQL, "if_function_call", true},
      {D::ClickHouse, "bare_current_timestamp", false},
      {D::DuckDB, "colon_json_path", false},
      {D::Snowflake, "colon_json_path", true},
      {D::MySQL, "double_pipe_is_or", true},
      {D::Solr, "double_pipe_is_or", true},
      {D::PostgreSQL, "hash_is_bitwise_xor", true},
      {D::Databricks, "limit_offset_as_table_alias", true},
      {D::Databricks, "limit_offset_as_column_alias", false},
      // Queries and table sources.
      {D::ClickHouse, "expression_ctes", true},
      {D::PostgreSQL, "expression_ctes", false},
      {D::ClickHouse, "group_by_aliases", true},
      {D::ClickHouse, "parenthesised_source_tuples", true},
      {D::ClickHouse, "subquery_column_lists", true},
      {D::ClickHouse, "generate_series_alias_column", true},
      {D::BigQuery, "unnest_offset_alias", true},
      {D::DuckDB, "unnest_offset_alias", false},
      {D::BigQuery, "system_time_before_alias", false},
      {D::TSQL, "system_time_before_alias", true},
      {std::nullopt, "system_time_before_alias", true},
      {D::ClickHouse, "sample_ratio_clause", true},
      {D::Teradata, "sample_size_lists", true},
      {D::ClickHouse, "sample_size_lists", false},
      // Function calls.
      {D::ClickHouse, "aliased_arguments", true},
      {D::Generic, "aliased_arguments", false},
      {D::BigQuery, "log_value_first", true},
      {D::BigQuery, "log_one_argument_is_ln", true},
      {D::PostgreSQL, "log_one_argument_is_ln", false},
      {D::ClickHouse, "match_table_columns", false},
      {D::MySQL, "match_table_columns", true},
      {D::Snowflake, "date_unit_words_in_calls", true},
      {D::Fabric, "convert_type_first", true},
      {D::Teradata, "translate_using", true},
      {std::nullopt, "translate_using", false},
      // statements
      {D::PostgreSQL, "end_commits", true},
      {D::MySQL, "end_commits", false},
      {D::ClickHouse, "server_commands_as_text", true},
      {D::Generic, "server_commands_as_text", false},
      {std::nullopt, "optimize_statements_as_text", true},
      {D::MySQL, "optimize_statements_as_text", true},
      {D::PostgreSQL, "optimize_statements_as_text", false},
      {D::Snowflake, "declare_blocks_as_text", true},
      {D::Oracle, "declare_sections", true},
      {D::TSQL, "declare_sections", false},
      {D::Snowflake, "undrop_statements", true},
      {D::ClickHouse, "undrop_statements", true},
      {D::Teradata, "rename_statements_as_text", true},
      {D::Teradata, "locking_modifiers", true},
      {D::SingleStore, "backtick_quoted_names_in_text", true},
      {D::TSQL, "backtick_quoted_names_in_text", false},
      {D::Snowflake, "current_time_is_localtime", true},
      {D::PostgreSQL, "current_time_is_localtime", false},
      {D::ClickHouse, "keyword_column_names", true},
      {D::ClickHouse, "dotted_identifier_list_items", true},
      {D::MySQL, "unparenthesised_star_modifiers", false},
      // Types, casts and primaries.
      {D::ClickHouse, "raw_type_arguments", true},
      {D::ClickHouse, "single_string_type", true},
      {D::ClickHouse, "map_bracket_constructor", false},
      {D::PostgreSQL, "map_bracket_constructor", true},
      {D::Materialize, "list_type_suffix", true},
      {D::Materialize, "map_arrow_entries", true},
      {D::DuckDB, "array_suffix_after_cast_type", true},
      {D::MySQL, "array_suffix_after_cast_type", false},
      {std::nullopt, "cast_type_names_as_written", true},
      {D::Generic, "cast_type_names_as_written", false},
      {std::nullopt, "interval_string_units", true},
      {D::Generic, "interval_string_units", true},
      {D::PostgreSQL, "interval_string_units", false},
      {D::MySQL, "interval_fraction_number", true},
      {D::DuckDB, "interval_fraction_number", false},
      {D::Teradata, "cast_format_without_type", true},
      {D::Snowflake, "bare_quoted_json_path_keys", true},
      {D::ClickHouse, "lambda_keyword", false},
      {D::Spark, "lambda_keyword", true},
      {D::Fabric, "if_statement_forms", true},
      {D::ClickHouse, "bitwise_call_chains", true},
      // table DDL
      {D::ClickHouse, "dotted_column_names", true},
      {D::PostgreSQL, "dotted_column_names", false},
      {D::ClickHouse, "typeless_column_expressions", true},
      {D::ClickHouse, "full_column_defaults", true},
      {D::MySQL, "full_column_defaults", false},
      {D::SQLite, "default_names_are_text", true},
      {D::PostgreSQL, "default_names_are_text", false},
      {D::ClickHouse, "unparenthesised_checks", true},
      {D::ClickHouse, "column_format_attribute", false},
      {D::Teradata, "column_format_attribute", true},
      {std::nullopt, "column_format_attribute", true},
      {D::ClickHouse, "dictionary_column_attributes", true},
      {D::ClickHouse, "expression_index_elements", true},
      {D::MySQL, "expression_index_elements", false},
      {D::ClickHouse, "expression_key_constraints", true},
      {D::MySQL, "string_index_names", true},
      {D::ClickHouse, "engine_table_options", true},
      {D::MySQL, "engine_table_options", false},
      {D::Teradata, "volatile_table_kinds", true},
      {D::BigQuery, "expression_partition_properties", true},
      {D::StarRocks, "properties_clause", true},
      {D::TiDB, "structured_partitions", true},
      {D::PostgreSQL, "structured_partitions", false},
      {D::Doris, "partition_kind_lists", true},
      {D::MySQL, "partition_kind_lists", false},
      {D::Snowflake, "row_access_policies", true},
      {D::Doris, "key_model_clauses", true},
      {D::MySQL, "key_model_clauses", false},
      // Schema-object DDL.
      {D::ClickHouse, "drop_if_empty_and_sync", true},
      {D::PostgreSQL, "drop_if_empty_and_sync", false},
      {D::ClickHouse, "alter_table_actions_as_text", true},
      {D::ClickHouse, "nested_column_names_in_alter", true},
      {D::ClickHouse, "partition_expressions_in_alter", true},
      {D::Hive, "partition_expressions_in_alter", false},
      {D::ClickHouse, "alter_table_settings", true},
      {D::ClickHouse, "create_index_as_text", true},
      {D::ClickHouse, "view_engine_forms", true},
      {std::nullopt, "view_engine_forms", false},
      {D::MySQL, "typed_bare_return_names", true},
      {D::PostgreSQL, "typed_bare_return_names", false},
      {D::MySQL, "bare_procedure_blocks", true},
      {D::TSQL, "bare_procedure_blocks", false},
      // fuzz findings: what the writers spell
      {D::Drill, "backticked_ilike", true},
      {D::MySQL, "backticked_ilike", false},
  };
  // The dialect is tested before it is dereferenced for the message, because rows without one have
  // no name to print.
  for (const auto& r : rows)
    EXPECT_EQ(feature(parser_features(r.dialect), r.name), r.value)
        << r.name << " for " << (r.dialect ? dialect_name(*r.dialect) : "no dialect");
  // A dialect no row lists reads the defaults.
  EXPECT_EQ(parser_features(D::Druid), ParserFeatures{});
}

// Takes the dialect of the tokenizer and that of the parser separately, so a test can hold the
// tokens fixed and change only what the parser is told. The features are always passed explicitly.
// An error from either stage comes back through the same Result, and the caller does not learn
// which stage refused the text.
Result<std::vector<Expression>> parse_with_features(std::string_view sql, std::optional<D> tokens_of,
                                                    std::optional<D> dialect, const ParserFeatures& f) {
  // Without a dialect the default tokenizer settings apply. The choice matters because the same
  // text can split into different tokens under another dialect, which would hide or imitate a
  // difference in the grammar.
  const TokenizerConfig config = tokens_of ? Dialect::get(*tokens_of).tokenizer_config : TokenizerConfig::default_config();
  auto tokens = Tokenizer::tokenize(config, sql);
  if (!tokens) return unexpected(tokens.error());
  // The token list is moved into the parser and must not be used after this line; the text is
  // handed over as a copy of its own.
  Parser p(std::move(*tokens), std::string(sql), dialect, f);
  return p.parse_statements();
}

// Folds success and failure into one string, so two parses can be compared with a single equality,
// error message and position included. Each statement ends in a semicolon, which keeps the texts
// of neighbouring statements apart, and an empty list gives an empty string.
std::string outcome(const Result<std::vector<Expression>>& r) {
  if (!r) return "ERROR: " + r.error().to_string();
  std::string out;
  for (const auto& e : *r) out += debug_string(e) + ";";
  return out;
}

// Forms that some dialects read differently; each parses the same under a dialect and under no
// dialect with that dialect's features, so no grammar decision looks at the dialect itself.
TEST(ParserFeatures, GrammarFollowsFeaturesNotDialect) {
  // A statement need not be valid in every dialect, because an error counts as agreement when both
  // parses report the same one. A form belongs here once its reading depends on a feature; one
  // line may hold several forms, but an early error then hides the forms after it.
  const std::vector<std::string_view> sqls = {
      "SELECT a FROM t LIMIT 2 BY a SETTINGS x = 1 FORMAT JSON",
      "SELECT a FROM t WITH TOTALS",
      "SELECT a ? b : c, x[], t.^f, 1_000, exists FROM t FINAL",
      "SELECT * APPLY(sum), from FROM t, values",
      "SELECT UNIQUE rownum, level, sysdate FROM t",
      "SELECT SQL_NO_CACHE a FROM t PARTITION (p0)",
      "SELECT a || b, a # b, a ^ b, @ a, @b FROM t",
      "SELECT DATE '2020-01-01', INT '5', 0xZZ, 0 xAB",
      "SELECT j::key, j::$k, x:a.b FROM t",
      "SELECT a `ILIKE` 'x', a `ILIKE` FROM t",
      "SELECT a, b EXCLUDE c FROM t, UNPIVOT u",
      "SELECT a FROM my-project.ds.t, ds.events_*, 123.ds.t, x.INFORMATION_SCHEMA.COLUMNS",
      "SELECT a FROM 1abc JOIN t first ON a = b",
      "SELECT a limit FROM t limit",
      "SELECT IF(a, b, c), current_timestamp FROM t",
      "SELECT a FROM t GLOBAL JOIN u ON a = b",
      "SELECT (x, y) -> x + y, a -> b",
      "SELECT 1 PARALLEL WITH SELECT 2",
      "WITH 1 + 2 AS x, y -> y AS f SELECT x FROM t GROUP BY x AS k",
      "SELECT * FROM ((t), x), (SELECT 1) (a), generate_series(1, 2) AS g",
      "SELECT * FROM UNNEST(a) WITH OFFSET AS o, t FOR SYSTEM_TIME ALL",
      "SELECT * FROM t SAMPLE 1 / 2 OFFSET 1",
      "SELECT * FROM t SAMPLE 1, 2",
      "SELECT * FROM t GLOBAL ANY LEFT JOIN u USING (k) ARRAY JOIN a",
      "SELECT bitAnd(a, b), quantile(0.5)(x), countIf(a, b), ntile(4, 5), f(x AS y, z SETTINGS s = 1)",
      "SELECT SUM(), LIST(SELECT 1), MAP(SELECT 1)",
      "SELECT f(x) OVER (ORDER BY d WITH FILL FROM 1), f(a, b,), f(SELECT 1)",
      "SELECT LOG(2, 8), LOG(8), TRIM(s, 'x'), EXTRACT(s, 'p'), OVERLAY(s, 'a', 1), POSITION(a, b)",
      "SELECT MATCH(TABLE t) AGAINST ('x'), TRANSLATE(s USING u), JSON_VALUE(a, b, c) EMITS (x INT)",
      "SELECT CONVERT(INT, x), DATEPART(yy, d), DATEADD(day, 1, d), DATEDIFF(day, a, b), DATE_PART(year, d)",
      "SELECT DATE_DIFF(a, b, week), DATE_TRUNC(month, d), DATETRUNC(month, d), DATEADD(dd, 1, d)",
      "SELECT f(x) DAY TO SECOND, g(y) RESPECT NULLS, CURRENT_TIMESTAMP",
      // statements
      "END",
      "END AND NO CHAIN",
      "SYSTEM RELOAD DICTIONARIES",
      "OPTIMIZE TABLE t FINAL",
      "UNDROP TABLE t",
      "DECLARE x INT; BEGIN x := 1; END",
      "DECLARE x INT; y INT; PRINT x",
      "EXECUTE AS u",
      "KILL QUERY 42",
      "CONVERT TO DELTA t; APPLY CHANGES INTO t",
      "DATABASE db",
      "LOCKING ROW FOR WRITE SELECT 1",
      "RENAME TABLE a TO b",
      "ATTACH 'x.db' (READ_ONLY)",
      "INSERT INTO t VALUES (1) (2), (3),",
      "INSERT INTO t FORMAT CSV 1,2",
      "DELETE FROM t ON CLUSTER c WHERE a = 1",
      "TRUNCATE ALL TABLES FROM db",
      "SET DEFAULT ROLE r TO u",
      "SET QUERY_BAND = NONE FOR SESSION",
      "GRANT r TO u",
      "SHOW CREATE t",
      "SHOW TABLES SETTINGS a = 1",
      "EXPLAIN PLAN header = 1 SELECT 1",
      "DROP TEMPORARY VIEW v",
      "DROP USER u; DROP WAREHOUSE w",
      "REPLACE DICTIONARY d SOURCE(x)",
      "REPLACE VIEW v AS SELECT 1",
      "BEGIN TRY SELECT `a`; END TRY",
      "SELECT x GLOBAL NOT IN (1), y ? 'k', [1 AS a], CURRENT_TIME(3), * EXCEPT a, b FROM t",
      "SELECT a IS NULL, b REGEXP_LIKE 'x', c.1, using FROM t",
      "SELECT CAST(x, 'UInt8'), CAST(x AS INT[]), CAST(x AS Nullable(String)), x::int list, x::mytype, x::int[]",
      "SELECT map[1, 2], MAP['a' => 1], v:\"k\", t.x.:\"Int64\", CAST(x AS FORMAT 'Y')",
      "SELECT INTERVAL '2 days', LAMBDA x : x, CASE WHEN a THEN 1 AS b END, bitAnd(bitOr(a, b), c)",
      "SELECT IF (a > 1) SELECT 1",
  };
  // The lambda is called on the spot and returns the list of cases: no dialect first, then each
  // entry of kAllDialects. The loop keeps the returned vector alive until it ends.
  for (std::optional<D> d : [] {
         std::vector<std::optional<D>> all = {std::nullopt};
         for (D x : kAllDialects) all.push_back(x);
         return all;
       }()) {
    const ParserFeatures& f = parser_features(d);
    for (std::string_view sql : sqls) {
      // The two calls differ in the third argument alone. Tokens and features come from d in both,
      // so a difference can only come from the parser looking at its dialect. In the first round,
      // where d is empty, the calls are identical, so it is the rounds with a dialect that can
      // show a difference.
      const std::string by_dialect = outcome(parse_with_features(sql, d, d, f));
      const std::string by_features = outcome(parse_with_features(sql, d, std::nullopt, f));
      EXPECT_EQ(by_dialect, by_features) << sql << " under " << (d ? dialect_name(*d) : "no dialect");
    }
  }
}

// Turning one feature on or off changes what the parser reads, whatever the dialect.
TEST(ParserFeatures, OneFeatureTurnsOneForm) {
  // This is a copy, so setting the flag leaves the features seen by other tests as they were.
  ParserFeatures with = parser_features(std::nullopt);
  with.limit_by_clause = true;
  const auto on = parse_with_features("SELECT a FROM t LIMIT 2 BY a", std::nullopt, std::nullopt, with);
  ASSERT_TRUE(on) << on.error().to_string();
  const auto& s = (*on)[0].get<Kind::Select>();
  // The form fills a slot of its own, limit_by, whose one entry is the column a.
  ASSERT_TRUE(s.limit_by.has_value());
  EXPECT_EQ(s.limit_by->size(), 1u);

  // The opposite direction: the parser is told it reads ClickHouse but has the flag cleared. That
  // it then refuses the text shows that the flag decides and the dialect does not bring the form
  // back.
  ParserFeatures without = parser_features(D::ClickHouse);
  without.limit_by_clause = false;
  const auto off = parse_with_features("SELECT a FROM t LIMIT 2 BY a", D::ClickHouse, D::ClickHouse, without);
  ASSERT_FALSE(off);
  // LIMIT 2 has been read as an ordinary limit and BY is left over. BY fills columns 25 and 26,
  // and the error points just past it, at 27.
  EXPECT_EQ(off.error().to_string(), "Parse error at line 1, column 27: Invalid expression / Unexpected token");
}

// Each query feature read on and off by the parser without a dialect: the form reads only with it,
// or reads differently.
TEST(ParserFeatures, QueryFeaturesTurnTheirForms) {
  // The feature is held as a pointer to member, so one loop can set and clear a different flag for
  // each row.
  struct Case {
    bool ParserFeatures::*feature;
    const char* sql;
  };
  // Each statement may depend on its own feature and on no other that is off without a dialect;
  // otherwise it would fail with the flag on as well.
  const std::vector<Case> cases = {
      {&ParserFeatures::expression_ctes, "WITH 1 + 2 AS x SELECT x"},
      {&ParserFeatures::group_by_aliases, "SELECT k FROM t GROUP BY x AS k"},
      {&ParserFeatures::parenthesised_source_tuples, "SELECT * FROM ((t), x)"},
      {&ParserFeatures::subquery_column_lists, "SELECT * FROM (SELECT 1, 2) (a, b)"},
      {&ParserFeatures::sample_ratio_clause, "SELECT * FROM t SAMPLE 1 / 10"},
      {&ParserFeatures::sample_size_lists, "SELECT * FROM t SAMPLE 1, 2"},
      {&ParserFeatures::join_strictness_prefixes, "SELECT * FROM t ANY LEFT JOIN u USING (k)"},
  };
  for (const auto& c : cases) {
    // Starts from the features of the parser without a dialect and sets the flag whatever its
    // default there, so the row does not depend on that default.
    ParserFeatures on = parser_features(std::nullopt);
    on.*c.feature = true;
    // Copied from the first set after its flag was set, so the two sets differ in exactly this
    // flag and a different result can be put down to it.
    ParserFeatures off = on;
    off.*c.feature = false;
    // Only whether the text reads is checked here, not the tree it gives.
    EXPECT_TRUE(parse_with_features(c.sql, std::nullopt, std::nullopt, on)) << c.sql;
    EXPECT_FALSE(parse_with_features(c.sql, std::nullopt, std::nullopt, off)) << c.sql;
  }
  // Features that change the tree rather than whether it reads.
  auto tree = [](const char* sql, bool ParserFeatures::*feature, bool value) {
    // Gives the text of the tree with the chosen flag forced to the given value and the other
    // flags at their values without a dialect. The parameter called feature is a pointer to member
    // and hides the lookup function of that name.
    ParserFeatures f = parser_features(std::nullopt);
    f.*feature = value;
    return outcome(parse_with_features(sql, std::nullopt, std::nullopt, f));
  };
  // These statements are compared by their text with the flag on and off. In the last one the left
  // side n either names the column or is an operand of a comparison, depending on
  // equals_column_alias.
  for (const auto& [sql, feature] : std::vector<std::pair<const char*, bool ParserFeatures::*>>{
           {"SELECT * FROM generate_series(1, 3) AS g", &ParserFeatures::generate_series_alias_column},
           {"SELECT * FROM UNNEST(a) WITH OFFSET AS o", &ParserFeatures::unnest_offset_alias},
           {"SELECT * FROM t FOR SYSTEM_TIME ALL", &ParserFeatures::system_time_before_alias},
           {"SELECT n = a + 1, b FROM t", &ParserFeatures::equals_column_alias},
       })
    EXPECT_NE(tree(sql, feature, true), tree(sql, feature, false)) << sql;
  // A comparison that takes an alias of its own names no column by its left side.
  for (const char* sql : {"SELECT a = b AS c FROM t", "SELECT @v = a FROM t"})
    EXPECT_EQ(tree(sql, &ParserFeatures::equals_column_alias, true),
              tree(sql, &ParserFeatures::equals_column_alias, false)) << sql;
}

// A statement feature decides the statement's node, whatever the dialect.
TEST(ParserFeatures, StatementFeatureTurnsOneStatement) {
  // END reads with the flag on or off, so unlike the LIMIT BY test both halves expect success and
  // look at which node was built.
  ParserFeatures with = parser_features(std::nullopt);
  with.end_commits = true;
  const auto on = parse_with_features("END", std::nullopt, std::nullopt, with);
  ASSERT_TRUE(on) << on.error().to_string();
  EXPECT_TRUE((*on)[0].is(Kind::Commit));
  // PostgreSQL has this flag on, so clearing it while still naming that dialect shows that the
  // dialect alone does not turn END into a commit.
  ParserFeatures without = parser_features(D::PostgreSQL);
  without.end_commits = false;
  const auto off = parse_with_features("END", D::PostgreSQL, D::PostgreSQL, without);
  ASSERT_TRUE(off) << off.error().to_string();
  // With the flag off the word is kept as plain command text. The raw string lets the quotes of
  // the debug text stand without escapes.
  EXPECT_EQ(debug_string((*off)[0]), R"(Command(Command { this: "END" }))");
}

}  // namespace
}  // namespace vernatic
