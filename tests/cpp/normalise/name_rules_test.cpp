// The rows of the later name table, one table of (source, target, call, the target's text of the
// answer) per family of names. Each call is built as a plain Function node over arguments read as
// generic SQL, so that a row tests the name rule alone, whatever the parser makes of the name.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "../generator/test_util.hpp"
#include "sql/pipeline/normalise/name_helpers.hpp"
#include "sql/pipeline/normalise/normaliser.hpp"
#include "sql/pipeline/schedule.hpp"

namespace vernatic {
namespace {

using namespace gentest;
using T = DialectType;

// Reads one operand by parsing it as the select list of a generic SELECT and moving the first
// projection out. This route accepts whatever can stand in a select list, so a row may give a
// column, a literal, a lambda such as (s, x) -> s + x, an interval or a type name such as
// VARCHAR(10). Write one operand in each string: for the text a, b the list would hold two
// projections and just a would be returned.
Expression read_operand(const std::string& text) {
  // The generic dialect is used whatever the row's source is, so the same operand text gives the
  // same tree in each row. A difference between two rows with equal operands therefore comes from
  // the name rule or from the target's generator, not from how the operand was read.
  auto stmts = parse(EngineDialect::build(T::Generic), "SELECT " + text);
  // The result is tested before the list is opened, since a failed parse has no statements to
  // count. A text that ends the statement and begins another one is turned away by the second
  // test.
  if (!stmts || stmts->size() != 1) {
    // ADD_FAILURE records the failure and carries on. The fatal ASSERT macros return from the
    // function without a value, so they cannot be used in a function that returns an expression.
    ADD_FAILURE() << "cannot read " << text;
    // A NULL node keeps the argument list at its full length, so the row still reaches its rule
    // and the rows after it still run. The failure recorded above already marks the test as
    // failed, whatever the row then answers.
    return Expression::make<Kind::Null>(Null{});
  }
  // The parsed text always begins with SELECT, so an operand that is a plain expression gives a
  // Select node here. The reference points into the statement list, which is local to this
  // function.
  Select& s = (*stmts)[0].get<Kind::Select>();
  // The projection is moved out before the statement list is destroyed at the return, so the
  // caller owns the whole subtree and nothing in it points back into the parsed statement.
  return std::move(s.expressions[0]);
}

// One row of a table, filled by position inside braces: source, target, name, operands, expected
// text. The order of the fields is part of each row. Source and target share a type, and so do the
// name and the expected text, so exchanging either pair still compiles and tests something else. A
// new field belongs at the end, where existing rows leave it at its default.
struct NameCase {
  T source;
  T target;
  // The spelling, letter case included, goes into the Function node as written. It can show in the
  // answer: BigQuery's logical_or and ClickHouse's SubstringIndex come back in their own case when
  // source and target are the same, while DuckDB's cardinality comes back as CARDINALITY.
  const char* name;
  // Empty braces mean a call without operands, as in the rows for CURRENT_VERSION. The number of
  // strings is the number of arguments the rule sees, and many rows exist just to test that count.
  std::vector<std::string> args;  // generic SQL, one operand each
  // The text is compared in full, spaces and letter case included. For a call the target cannot
  // express it is the whole refusal, which begins with "error: ", so a change in the wording of an
  // error message changes rows too.
  const char* out;                // the answer written for the target
};

// Carries one row from its strings to the target's SQL: operands are read, wrapped in a Function
// node, rewritten for the pair of dialects and then written by the target's generator. An operand
// can come back under its source name, as GETDATE() does inside the T-SQL to MySQL DATEDIFF row,
// so a row shows the rule of the outer name. The transforms a target runs later are not part of
// this path, which is why a SQLite row may expect d + INTERVAL 3 DAY.
std::string normalised_text(const NameCase& c) {
  std::vector<Expression> args;
  // The operands keep the order of the row. Rules find the unit, the pattern or the path by its
  // position, so the order is part of what is tested.
  for (const std::string& a : c.args) args.push_back(read_operand(a));
  // The node is built in place and handed over whole, and the answer comes back as either an
  // expression or an error. A call that no rule line covers is not an error: LOCATE with two
  // operands from MySQL to DuckDB succeeds and returns the same call.
  auto out = dialects::cross_dialect_rewrite(Expression::make<Kind::Function>(make_function(c.name, std::move(args))),
                                             c.source, c.target);
  // The prefix keeps a refusal apart from SQL text, so one string can hold either result. Rows
  // that expect a refusal spell this prefix, and the test of unit expressions looks for "error:
  // Unsupported" at the start of the answer.
  if (!out) return "error: " + out.error().to_string();
  // The text is written in the target's dialect, so type names and literals take its spelling as
  // well. The same kind of text cast reads AS TEXT in a DuckDB row and AS STRING in a Spark row,
  // though the rule may have built the same node.
  return gen(*out, c.target);
}

// Runs each row and compares the answer with an expectation that does not stop the test, so a
// wrong rule shows all of its failing rows in one run. The tables hold many rows under one test
// name, which is why the message has to identify the row by its pair of dialects and its call.
void run(const std::vector<NameCase>& cases) {
  for (const NameCase& c : cases) {
    // This text serves the failure message alone and takes no part in the comparison. The closing
    // parenthesis is added when the message is written, so a row with no operands reads as NAME().
    std::string call = std::string(c.name) + "(";
    // The separator goes before each operand except the first. Operands a and b after NAME( give
    // NAME(a, b.
    for (std::size_t i = 0; i < c.args.size(); ++i) call += (i ? ", " : "") + c.args[i];
    // The left side is a std::string, so the comparison with the row's character pointer is by
    // content. If both sides were plain pointers, the macro would compare addresses.
    EXPECT_EQ(normalised_text(c), c.out) << dialect_name(c.source) << " -> " << dialect_name(c.target) << ": " << call
                                         << ")";
  }
}

// The number of operands decides whether a rule applies, so most names have a row with a count
// that leaves the call alone. Hive's MAP takes keys and values in turn: ka, va, kb, vb becomes
// ARRAY[ka, kb] and ARRAY[va, vb] for Trino, while three operands cannot be paired and the call
// stays. Trino's own MAP already takes two arrays, so Spark gets MAP_FROM_ARRAYS for it instead of
// a list of pairs.
TEST(LaterNames, ArraysListsAndMaps) {
  // Snowflake's ARRAY_INTERSECTION counts repeats, so the DuckDB text numbers the elements and
  // keeps one while its count so far in a does not exceed its count in b. With a = [1, 1, 2] and b
  // = [1], the first 1 passes (1 <= 1), the second does not (2 <= 1) and 2 does not (1 <= 0),
  // which leaves [1]. IS NOT DISTINCT FROM lets NULL elements match each other. The descending
  // comparators answer 1 when a < b, which puts the smaller value later.
  run({
      {T::Spark, T::DuckDB, "aggregate", {"a", "0", "(s, x) -> s + x"}, "REDUCE(a, 0, (s, x) -> s + x)"},
      {T::Spark, T::Snowflake, "aggregate", {"a", "0", "(s, x) -> s + x"}, "AGGREGATE(a, 0, (s, x) -> s + x)"},
      {T::DuckDB, T::Spark, "array_concat", {"a", "b"}, "CONCAT(a, b)"},
      {T::DuckDB, T::PostgreSQL, "list_concat", {"a", "b"}, "ARRAY_CAT(a, b)"},
      {T::PostgreSQL, T::DuckDB, "ARRAY_CONCAT", {"a", "b"}, "LIST_CONCAT(a, b)"},
      {T::PostgreSQL, T::Redshift, "LIST_CONCAT", {"a", "b"}, "ARRAY_CONCAT(a, b)"},
      {T::PostgreSQL, T::MySQL, "LIST_CONCAT", {"a", "b"}, "LIST_CONCAT(a, b)"},
      {T::PostgreSQL, T::DuckDB, "ARRAY_CONCAT", {"a", "b", "c"}, "ARRAY_CONCAT(a, b, c)"},
      {T::Snowflake, T::DuckDB, "ARRAY_CONSTRUCT", {}, "[]"},
      {T::Snowflake, T::PostgreSQL, "ARRAY_CONSTRUCT", {"1", "2"}, "ARRAY[1, 2]"},
      {T::Snowflake, T::Snowflake, "ARRAY_CONSTRUCT", {"1"}, "ARRAY_CONSTRUCT(1)"},
      {T::Snowflake, T::DuckDB, "ARRAY_INTERSECTION", {"a", "b"},
       "CASE WHEN a IS NULL OR b IS NULL THEN NULL ELSE LIST_TRANSFORM(LIST_FILTER(LIST_ZIP(a, GENERATE_SERIES(1, "
       "LENGTH(a))), pair -> (LENGTH(LIST_FILTER(a[1:pair[2]], e -> e IS NOT DISTINCT FROM pair[1])) <= "
       "LENGTH(LIST_FILTER(b, e -> e IS NOT DISTINCT FROM pair[1])))), pair -> pair[1]) END"},
      {T::PostgreSQL, T::DuckDB, "ARRAY_INTERSECTION", {"a", "b"}, "ARRAY_INTERSECTION(a, b)"},
      {T::Snowflake, T::Spark, "array_length", {}, "ARRAY_LENGTH()"},
      {T::PostgreSQL, T::Spark, "ARRAY_LENGTH", {"a", "1"}, "SIZE(a)"},
      {T::PostgreSQL, T::Trino, "SIZE", {"a"}, "CARDINALITY(a)"},
      {T::PostgreSQL, T::ClickHouse, "SIZE", {"a"}, "LENGTH(a)"},
      {T::Spark, T::DuckDB, "SIZE", {"a", "1"}, "ARRAY_LENGTH(a, 1)"},
      {T::Spark, T::Snowflake, "SIZE", {"a", "1"}, "ARRAY_LENGTH(a)"},
      {T::Spark, T::TSQL, "array_min", {"x"}, "ARRAY_MIN(x)"},
      {T::Spark, T::DuckDB, "array_min", {"x"}, "LIST_MIN(x)"},
      {T::Spark, T::ClickHouse, "array_min", {"x"}, "arrayMin(x)"},
      {T::Snowflake, T::DuckDB, "ARRAY_PREPEND", {"l", "e"}, "LIST_PREPEND(e, l)"},
      {T::Snowflake, T::DuckDB, "ARRAY_PREPEND", {"l", "e", "f"}, "ARRAY_PREPEND(l, e, f)"},
      {T::Snowflake, T::BigQuery, "ARRAY_REMOVE", {"a", "1"}, "ARRAY(SELECT _u FROM UNNEST(a) AS _u WHERE _u <> 1)"},
      {T::Snowflake, T::DuckDB, "ARRAY_REMOVE", {"a", "1"}, "LIST_FILTER(a, _u -> _u <> 1)"},
      {T::Snowflake, T::ClickHouse, "ARRAY_REMOVE", {"a", "1"}, "arrayFilter(_u -> _u <> 1, a)"},
      {T::Snowflake, T::Hive, "ARRAY_REVERSE_SORT", {"x"}, "SORT_ARRAY(x, FALSE)"},
      {T::DuckDB, T::Trino, "ARRAY_REVERSE_SORT", {"x"},
       "ARRAY_SORT(x, (a, b) -> CASE WHEN a < b THEN 1 WHEN a > b THEN -1 ELSE 0 END)"},
      {T::DuckDB, T::Trino, "LIST_REVERSE_SORT", {"x", "y"},
       "ARRAY_SORT(x, (a, b) -> CASE WHEN a < b THEN 1 WHEN a > b THEN -1 ELSE 0 END)"},
      {T::Spark, T::DuckDB, "list_reverse_sort", {"x"}, "ARRAY_REVERSE_SORT(x)"},
      {T::Spark, T::PostgreSQL, "list_reverse_sort", {"x"}, "LIST_REVERSE_SORT(x)"},
      {T::Snowflake, T::DuckDB, "ARRAYS_OVERLAP", {"a", "b"},
       "(a && b) OR (ARRAY_LENGTH(a) <> LIST_COUNT(a) AND ARRAY_LENGTH(b) <> LIST_COUNT(b))"},
      {T::Spark, T::DuckDB, "ARRAYS_OVERLAP", {"a", "b"}, "ARRAYS_OVERLAP(a, b)"},
      {T::DuckDB, T::DuckDB, "cardinality", {"x"}, "CARDINALITY(x)"},
      {T::Trino, T::Spark, "cardinality", {"x"}, "SIZE(x)"},
      {T::Trino, T::Spark, "cardinality", {}, "CARDINALITY()"},
      {T::ClickHouse, T::Spark, "has", {"a", "1"}, "ARRAY_CONTAINS(a, 1)"},
      {T::ClickHouse, T::Presto, "has", {"a", "1"}, "CONTAINS(a, 1)"},
      {T::ClickHouse, T::DuckDB, "has", {"a", "1"}, "HAS(a, 1)"},
      {T::DuckDB, T::Spark, "LIST_FILTER", {"a", "x -> x > 1"}, "FILTER(a, x -> x > 1)"},
      {T::DuckDB, T::Spark, "list_transform", {"a", "x -> x + 1"}, "TRANSFORM(a, x -> x + 1)"},
      {T::Spark, T::Trino, "MAP", {}, "MAP(ARRAY[], ARRAY[])"},
      {T::Hive, T::Trino, "MAP", {"ka", "va", "kb", "vb"}, "MAP(ARRAY[ka, kb], ARRAY[va, vb])"},
      {T::Hive, T::Athena, "MAP", {"ka", "va", "kb", "vb"}, "MAP(ka, va, kb, vb)"},
      {T::Hive, T::Snowflake, "MAP", {"k", "v"}, "OBJECT_CONSTRUCT(k, v)"},
      {T::Hive, T::Trino, "MAP", {"ka", "va", "kb"}, "MAP(ka, va, kb)"},
      {T::Trino, T::Spark, "MAP", {"ks", "vs"}, "MAP_FROM_ARRAYS(ks, vs)"},
      {T::Trino, T::DuckDB, "map", {"ks", "vs"}, "MAP(ks, vs)"},
      {T::Hive, T::ClickHouse, "map", {"k", "v"}, "map(k, v)"},
      {T::Spark, T::Snowflake, "MAP_FROM_ARRAYS", {"ks", "vs"}, "OBJECT_CONSTRUCT(ks, vs)"},
      {T::Spark, T::DuckDB, "MAP_FROM_ARRAYS", {"ks", "vs"}, "MAP(ks, vs)"},
      {T::Trino, T::Spark, "reduce", {"a", "0", "(s, x) -> s + x"}, "AGGREGATE(a, 0, (s, x) -> s + x)"},
  });
}


// DECODE has two meanings, told apart by the number of operands. One operand is a byte string to
// read as text. Three or more are Oracle's search list: after x come pairs of search and result,
// and a last one without a partner is the default, so six operands give two WHEN branches and an
// ELSE. DECODE treats two NULLs as equal, so a NULL search becomes x IS NULL, and a search that is
// a column adds a test that both sides are NULL. A literal search needs neither.
TEST(LaterNames, StringsRegularExpressionsAndSplitting) {
  // Hive and Spark split by a regular expression and Trino by plain text, so a plain delimiter is
  // put between \Q and \E on its way to Hive. Without them '.' would match each character.
  // REGEXP_EXTRACT from Spark answers '' for no match where PostgreSQL's REGEXP_MATCH gives NULL,
  // so COALESCE restores '' while the CASE keeps NULL for a NULL input. A whole-text match is
  // wrapped as ^(?:...)$, since without the group a pattern a|b would anchor each half on one side
  // only.
  run({
      {T::PostgreSQL, T::MySQL, "CHAR", {"65"}, "CHAR(65)"},
      {T::MySQL, T::PostgreSQL, "char", {"65"}, "CHR(65)"},
      {T::MySQL, T::PostgreSQL, "char", {"65", "66"}, "CHAR(65, 66)"},
      {T::Trino, T::Spark, "DECODE", {"b"}, "DECODE(b, 'utf-8')"},
      {T::Spark, T::Presto, "DECODE", {"b"}, "FROM_UTF8(b)"},
      {T::Oracle, T::PostgreSQL, "DECODE", {"x", "1", "'one'", "2", "'two'", "'other'"},
       "CASE WHEN x = 1 THEN 'one' WHEN x = 2 THEN 'two' ELSE 'other' END"},
      {T::Oracle, T::PostgreSQL, "DECODE", {"x", "NULL", "'n'"}, "CASE WHEN x IS NULL THEN 'n' END"},
      {T::Oracle, T::MySQL, "DECODE", {"x", "y", "z"}, "CASE WHEN x = y OR (x IS NULL AND y IS NULL) THEN z END"},
      {T::Oracle, T::Oracle, "DECODE", {"x", "1", "'one'"}, "DECODE(x, 1, 'one')"},
      {T::Oracle, T::Snowflake, "DECODE", {"x", "1", "'one'"}, "DECODE(x, 1, 'one')"},
      {T::Trino, T::Hive, "ENCODE", {"s"}, "ENCODE(s, 'utf-8')"},
      {T::Spark, T::Trino, "encode", {"s"}, "TO_UTF8(s)"},
      {T::Snowflake, T::Redshift, "FARM_FINGERPRINT", {"s"}, "FARMFINGERPRINT64(s)"},
      {T::Snowflake, T::ClickHouse, "FARM_FINGERPRINT", {"s"}, "farmFingerprint64(s)"},
      {T::Snowflake, T::DuckDB, "FARM_FINGERPRINT", {"s"}, "FARM_FINGERPRINT(s)"},
      {T::DuckDB, T::Trino, "isnan", {"x"}, "IS_NAN(x)"},
      // PostgreSQL has neither name: the call is left for its written form of the test.
      {T::DuckDB, T::PostgreSQL, "isnan", {"x"}, "ISNAN(x)"},
      {T::PostgreSQL, T::DuckDB, "is_nan", {"x"}, "ISNAN(x)"},
      {T::Snowflake, T::DuckDB, "JAROWINKLER_SIMILARITY", {"a", "b"},
       "CAST(JARO_WINKLER_SIMILARITY(UPPER(a), UPPER(b)) * 100 AS INT)"},
      {T::Snowflake, T::ClickHouse, "JAROWINKLER_SIMILARITY", {"a", "b"}, "jaroWinklerSimilarity(UPPER(a), UPPER(b))"},
      {T::TSQL, T::Trino, "LEFT", {"s", "2"}, "SUBSTRING(s, 1, 2)"},
      {T::TSQL, T::Spark, "LEFT", {"'abc'", "2"}, "LEFT(CAST('abc' AS STRING), 2)"},
      {T::MySQL, T::Spark, "LEFT", {"s", "2"}, "LEFT(s, 2)"},
      {T::DuckDB, T::BigQuery, "levenshtein", {"a", "b"}, "EDIT_DISTANCE(a, b)"},
      {T::DuckDB, T::Drill, "levenshtein", {"a", "b"}, "LEVENSHTEIN_DISTANCE(a, b)"},
      {T::DuckDB, T::PostgreSQL, "LIKE", {"x", "'a%'"}, "x LIKE 'a%'"},
      {T::DuckDB, T::PostgreSQL, "LIKE", {"x", "'a!%'", "'!'"}, "x LIKE 'a!%' ESCAPE '!'"},
      {T::DuckDB, T::PostgreSQL, "LIKE", {"x"}, "LIKE(x)"},
      {T::SQLite, T::PostgreSQL, "like", {"'a%'", "x"}, "x LIKE 'a%'"},
      {T::SQLite, T::PostgreSQL, "like", {"'a!%'", "x", "'!'"}, "x LIKE 'a!%' ESCAPE '!'"},
      {T::Oracle, T::PostgreSQL, "NVL", {"a", "b", "c"}, "COALESCE(a, b, c)"},
      {T::Oracle, T::PostgreSQL, "NVL", {"a", "b"}, "NVL(a, b)"},
      {T::DuckDB, T::PostgreSQL, "REGEXP_FULL_MATCH", {"s", "'a.c'"}, "s ~ '^(?:a.c)$'"},
      {T::DuckDB, T::DuckDB, "REGEXP_FULL_MATCH", {"s", "'a.c'"}, "REGEXP_FULL_MATCH(s, 'a.c')"},
      {T::DuckDB, T::Snowflake, "regexp_matches", {"s", "'a.c'", "'i'"}, "REGEXP_LIKE(s, 'a.c', 'i')"},
      {T::Trino, T::Spark, "REGEXP_SPLIT", {"s", "','"}, "SPLIT(s, ',')"},
      {T::Trino, T::DuckDB, "REGEXP_SPLIT", {"s", "','"}, "STR_SPLIT_REGEX(s, ',')"},
      {T::DuckDB, T::Presto, "STR_SPLIT_REGEX", {"s", "','"}, "REGEXP_SPLIT(s, ',')"},
      {T::Spark, T::DuckDB, "RLIKE", {"s", "'a'"}, "REGEXP_MATCHES(s, 'a')"},
      {T::Spark, T::Snowflake, "RLIKE", {"s", "'a'"}, "REGEXP_LIKE(s, 'a')"},
      {T::Hive, T::Trino, "SPLIT", {"s", "d"}, "REGEXP_SPLIT(s, d)"},
      {T::Hive, T::DuckDB, "SPLIT", {"s", "d"}, "STR_SPLIT_REGEX(s, d)"},
      {T::Trino, T::Hive, "SPLIT", {"s", "d"}, "SPLIT(s, CONCAT('\\\\Q', d, '\\\\E'))"},
      {T::PostgreSQL, T::Hive, "SPLIT", {"s", "d"}, "SPLIT(s, d)"},
      // PostgreSQL has no SPLIT; a plain delimiter goes to STRING_TO_ARRAY.
      {T::Snowflake, T::PostgreSQL, "SPLIT", {"s", "','"}, "STRING_TO_ARRAY(s, ',')"},
      {T::Trino, T::PostgreSQL, "split", {"s", "d"}, "STRING_TO_ARRAY(s, d)"},
      // Regular expressions: group reads, NULL for no match, case kept on MySQL.
      {T::Spark, T::PostgreSQL, "REGEXP_EXTRACT", {"s", "'a(b)(c)'", "2"},
       "COALESCE((REGEXP_MATCH(s, 'a(b)(c)'))[2], CASE WHEN s IS NULL THEN NULL ELSE '' END)"},
      {T::Spark, T::PostgreSQL, "REGEXP_EXTRACT", {"s", "p", "2"},
       "COALESCE((REGEXP_MATCH(s, p))[2], CASE WHEN s IS NULL OR p IS NULL THEN NULL ELSE '' END)"},
      {T::Spark, T::PostgreSQL, "REGEXP_EXTRACT", {"s", "'a(b)'"},
       "COALESCE((REGEXP_MATCH(s, 'a(b)'))[1], CASE WHEN s IS NULL THEN NULL ELSE '' END)"},
      {T::Spark, T::PostgreSQL, "REGEXP_EXTRACT", {"s", "'a(b)'", "0"}, "REGEXP_EXTRACT(s, 'a(b)', 0)"},
      {T::Snowflake, T::MySQL, "REGEXP_SUBSTR", {"s", "'a.'"}, "NULLIF(REGEXP_SUBSTR(s, '(?-i)a.'), '')"},
      {T::MySQL, T::MySQL, "REGEXP_SUBSTR", {"s", "'a.'"}, "REGEXP_SUBSTR(s, 'a.')"},
      {T::Snowflake, T::MySQL, "REGEXP_LIKE", {"s", "'P.*'"}, "s RLIKE '(?-i)^(?:P.*)$'"},
      {T::Spark, T::MySQL, "RLIKE", {"s", "p"}, "s RLIKE CONCAT('(?-i)', p)"},
      {T::Spark, T::MySQL, "REGEXP_LIKE", {"s", "'(?i)^P'"}, "s RLIKE '(?i)^P'"},
      {T::Spark, T::MySQL, "REGEXP_LIKE", {"s", "'^P'", "'i'"}, "REGEXP_LIKE(s, '^P', 'i')"},
      {T::MySQL, T::MySQL, "REGEXP_LIKE", {"s", "'^P'"}, "s RLIKE '^P'"},
      {T::Snowflake, T::DuckDB, "SPLIT", {"s", "d"},
       "CASE WHEN d IS NULL THEN NULL WHEN d = '' THEN [s] ELSE STR_SPLIT(s, d) END"},
      {T::Snowflake, T::DuckDB, "SPLIT_PART", {"s", "'-'", "n"},
       "CASE WHEN '-' = '' THEN CASE WHEN (CASE WHEN n = 0 THEN 1 ELSE n END) = 1 OR (CASE WHEN n = 0 THEN 1 ELSE n "
       "END) = -1 THEN s ELSE '' END ELSE SPLIT_PART(s, '-', (CASE WHEN n = 0 THEN 1 ELSE n END)) END"},
      {T::PostgreSQL, T::DuckDB, "split_part", {"s", "'-'", "2"}, "SPLIT_PART(s, '-', 2)"},
      {T::Redshift, T::PostgreSQL, "SPLIT_TO_ARRAY", {"s"}, "STRING_TO_ARRAY(s, ',')"},
      {T::Redshift, T::DuckDB, "SPLIT_TO_ARRAY", {"s", "';'"}, "STR_SPLIT(s, ';')"},
      {T::Redshift, T::Snowflake, "SPLIT_TO_ARRAY", {"s"}, "SPLIT(s, ',')"},
      {T::ClickHouse, T::Spark, "splitByRegexp", {"','", "s"}, "SPLIT(s, ',')"},
      {T::ClickHouse, T::DuckDB, "splitByRegexp", {"','", "s"}, "STR_SPLIT_REGEX(s, ',')"},
      {T::ClickHouse, T::Spark, "splitByString", {"'.'", "s"}, "SPLIT(s, CONCAT('\\\\Q', '.', '\\\\E'))"},
      {T::ClickHouse, T::Doris, "splitByString", {"'.'", "s"}, "SPLIT_BY_STRING(s, '.')"},
      {T::ClickHouse, T::Trino, "splitByString", {"'.'", "s"}, "SPLITBYSTRING('.', s)"},
      {T::DuckDB, T::Spark, "STR_SPLIT", {"s", "'.'"}, "SPLIT(s, CONCAT('\\\\Q', '.', '\\\\E'))"},
      {T::DuckDB, T::Redshift, "STR_SPLIT", {"s", "'.'"}, "STRING_TO_ARRAY(s, '.')"},
      {T::PostgreSQL, T::StarRocks, "STRING_TO_ARRAY", {"s", "'.'"}, "SPLIT_BY_STRING(s, '.')"},
      {T::PostgreSQL, T::Snowflake, "STRING_TO_ARRAY", {"s", "'.'", "'x'"}, "SPLIT(s, '.', 'x')"},
      {T::Snowflake, T::MySQL, "UNICODE", {"s"}, "ORD(CONVERT(s USING utf32))"},
      {T::Snowflake, T::Oracle, "UNICODE", {"s"}, "ASCII(UNISTR(s))"},
      {T::Snowflake, T::PostgreSQL, "UNICODE", {"s"}, "ASCII(s)"},
      {T::Snowflake, T::SQLite, "UNICODE", {"s"}, "UNICODE(s)"},
      {T::Snowflake, T::PostgreSQL, "XOR", {"a", "b", "c"}, "a # b # c"},
      {T::Snowflake, T::MySQL, "XOR", {"a", "b", "c"}, "a XOR b XOR c"},
      {T::Snowflake, T::Trino, "XOR", {"a", "b", "c"}, "BITWISE_XOR(BITWISE_XOR(a, b), c)"},
      {T::Snowflake, T::DuckDB, "XOR", {"a"}, "XOR(a)"},
  });
}

// Key lists and path strings are two spellings of one walk through a document, and most rows turn
// one into the other. A key made of digits becomes a subscript: 'items', '0' gives $.items[0].
// That holds just for keys written as string literals; the bare number 1 and the column k leave
// the call as it was for DuckDB and Spark. Targets that take keys themselves, such as PostgreSQL,
// Redshift and ClickHouse, can be handed a key without building a path.
TEST(LaterNames, JsonStructsAndVariants) {
  // The doubled backslashes belong to C++: the expected DuckDB path for the key x"y is
  // $."a.b"."x\"y", with one backslash before the inner quote. On DuckDB the arrow -> answers JSON
  // and ->> answers text, so the two extraction names must not share an arrow by accident. TRY
  // around the document is dropped for Spark and kept for DuckDB. STRUCT_EXTRACT becomes a member
  // access just for a literal name, since the position 1 cannot be written after a dot.
  run({
      {T::PostgreSQL, T::MySQL, "JSON_EXTRACT_PATH", {"doc", "'items'", "'0'"}, "JSON_EXTRACT(doc, '$.items[0]')"},
      {T::PostgreSQL, T::TSQL, "JSON_EXTRACT_PATH", {"doc", "'a'"},
       "ISNULL(JSON_QUERY(doc, '$.a'), JSON_VALUE(doc, '$.a'))"},
      // An empty key names the member "", a key with a dot or a quote is quoted; a key that is not
      // a string literal cannot be spelled in a path, so the call stays.
      {T::PostgreSQL, T::DuckDB, "JSON_EXTRACT_PATH", {"doc", "''"}, "doc -> '$.\"\"'"},
      {T::PostgreSQL, T::DuckDB, "JSON_EXTRACT_PATH", {"doc", "'a.b'", "'x\"y'"}, "doc -> '$.\"a.b\".\"x\\\"y\"'"},
      {T::PostgreSQL, T::Spark, "JSON_EXTRACT_PATH", {"doc", "k"}, "JSON_EXTRACT_PATH(doc, k)"},
      {T::PostgreSQL, T::DuckDB, "JSON_EXTRACT_PATH", {"doc", "'a'", "'0'", "'b'"}, "doc -> '$.a[0].b'"},
      {T::PostgreSQL, T::DuckDB, "JSON_EXTRACT_PATH", {"doc", "'a'", "1"}, "JSON_EXTRACT_PATH(doc, 'a', 1)"},
      {T::DuckDB, T::PostgreSQL, "JSON_EXTRACT_PATH", {"doc", "k"}, "JSON_EXTRACT_PATH(doc, k)"},
      {T::DuckDB, T::Redshift, "JSON_EXTRACT_PATH", {"doc", "k"}, "JSON_EXTRACT_PATH_TEXT(doc, k)"},
      {T::DuckDB, T::ClickHouse, "JSON_EXTRACT_PATH", {"doc", "'a'"}, "JSONExtractRaw(doc, 'a')"},
      {T::DuckDB, T::PostgreSQL, "JSON_EXTRACT_PATH", {"doc"}, "JSON_EXTRACT_PATH(doc)"},
      {T::PostgreSQL, T::DuckDB, "JSON_EXTRACT_PATH_TEXT", {"doc", "'a'"}, "doc ->> '$.a'"},
      {T::PostgreSQL, T::ClickHouse, "JSON_EXTRACT_PATH_TEXT", {"doc", "'a'"}, "JSONExtractString(doc, 'a')"},
      {T::PostgreSQL, T::Trino, "JSON_EXTRACT_PATH_TEXT", {"doc", "'a'"}, "JSON_EXTRACT_SCALAR(doc, '$.a')"},
      {T::DuckDB, T::PostgreSQL, "JSON_EXTRACT_PATH_TEXT", {"doc", "'a'"}, "JSON_EXTRACT_PATH_TEXT(doc, 'a')"},
      {T::Trino, T::Spark, "JSON_EXTRACT_SCALAR", {"TRY(doc)", "'$.x'"}, "GET_JSON_OBJECT(doc, '$.x')"},
      {T::Trino, T::DuckDB, "JSON_EXTRACT_SCALAR", {"TRY(doc)", "'$.x'"}, "TRY(doc) -> '$.x'"},
      {T::Trino, T::PostgreSQL, "JSON_EXTRACT_SCALAR", {"doc", "'$.x'"}, "JSON_EXTRACT_PATH_TEXT(doc, '$.x')"},
      {T::Trino, T::TSQL, "JSON_EXTRACT_SCALAR", {"doc", "'$.x'"}, "JSON_VALUE(doc, '$.x')"},
      {T::TSQL, T::Spark, "JSON_QUERY", {"doc", "'$.x'"}, "GET_JSON_OBJECT(doc, '$.x')"},
      {T::PostgreSQL, T::Spark, "JSON_QUERY", {"doc", "'$.x'"}, "JSON_QUERY(doc, '$.x')"},
      {T::Snowflake, T::SQLite, "PARSE_JSON", {"'{\"a\":1}'"}, "'{\"a\":1}'"},
      {T::Snowflake, T::PostgreSQL, "PARSE_JSON", {"'{}'"}, "PARSE_JSON('{}')"},
      {T::DuckDB, T::Spark, "STRUCT_EXTRACT", {"s", "'f'"}, "s.f"},
      {T::DuckDB, T::Spark, "STRUCT_EXTRACT", {"s", "1"}, "STRUCT_EXTRACT(s, 1)"},
      {T::Snowflake, T::DuckDB, "TO_VARIANT", {"x"}, "CAST(x AS VARIANT)"},
  });
}

// The parts of a time carry different units in each dialect. T-SQL's last part is milliseconds:
// Snowflake takes nanoseconds, so 250 becomes 250 * 1000000, and DuckDB takes seconds with a
// fraction, so it becomes s + 0.25. The divisor is written 1000.0 to keep that fraction. With six
// operands instead of seven there is no last part to convert, and the call is kept.
TEST(LaterNames, DatesAndTimes) {
  // PostgreSQL's month end is built by cutting to the first of the month, adding a month and
  // taking a day off: 15 January goes to 1 January, 1 February and 31 January. An offset is added
  // before the cut, and a day clamped by that addition does no harm because the cut drops it. A
  // literal offset fits in the interval text, '2 MONTH', while a column must multiply '1 MONTH'.
  // In TO_UTC_TIMESTAMP the first AT TIME ZONE reads the plain time in the named zone and the
  // second gives it as UTC.
  run({
      {T::MySQL, T::PostgreSQL, "CURDATE", {"x"}, "CURRENT_DATE"},
      {T::MySQL, T::PostgreSQL, "CURTIME", {"3"}, "CURRENT_TIME"},
      {T::TSQL, T::Snowflake, "DATETIMEFROMPARTS", {"y", "mo", "d", "h", "mi", "s", "ms"},
       "TIMESTAMP_FROM_PARTS(y, mo, d, h, mi, s, ms * 1000000)"},
      {T::TSQL, T::DuckDB, "DATETIMEFROMPARTS", {"y", "mo", "d", "h", "mi", "s", "ms"},
       "MAKE_TIMESTAMP(y, mo, d, h, mi, s + (ms / 1000.0))"},
      {T::TSQL, T::DuckDB, "DATETIMEFROMPARTS", {"y", "mo", "d", "h", "mi", "s"}, "DATETIMEFROMPARTS(y, mo, d, h, mi, s)"},
      {T::TSQL, T::DuckDB, "EOMONTH", {"d"}, "LAST_DAY(CAST(d AS DATE))"},
      {T::TSQL, T::Spark, "EOMONTH", {"d"}, "LAST_DAY(TO_DATE(d))"},
      {T::TSQL, T::Trino, "EOMONTH", {"d"}, "LAST_DAY_OF_MONTH(CAST(CAST(d AS TIMESTAMP) AS DATE))"},
      {T::TSQL, T::MySQL, "EOMONTH", {"d"}, "LAST_DAY(DATE(d))"},
      {T::TSQL, T::ClickHouse, "EOMONTH", {"d"}, "LAST_DAY(CAST(d AS Nullable(DATE)))"},
      {T::TSQL, T::PostgreSQL, "EOMONTH", {"d"},
       "CAST(DATE_TRUNC('MONTH', CAST(d AS DATE)) + INTERVAL '1 MONTH' - INTERVAL '1 DAY' AS DATE)"},
      {T::TSQL, T::Generic, "EOMONTH", {"d"}, "LAST_DAY(d)"},
      {T::TSQL, T::PostgreSQL, "EOMONTH", {"d", "2"},
       "CAST(DATE_TRUNC('MONTH', CAST(d AS DATE) + INTERVAL '2 MONTH') + INTERVAL '1 MONTH' - INTERVAL '1 DAY' AS DATE)"},
      {T::TSQL, T::PostgreSQL, "EOMONTH", {"d", "n"},
       "CAST(DATE_TRUNC('MONTH', CAST(d AS DATE) + (n) * INTERVAL '1 MONTH') + INTERVAL '1 MONTH' - INTERVAL '1 DAY' AS DATE)"},
      {T::TSQL, T::Trino, "EOMONTH", {"d", "n"},
       "LAST_DAY_OF_MONTH(DATE_ADD('MONTH', CAST(n AS BIGINT), CAST(CAST(d AS TIMESTAMP) AS DATE)))"},
      {T::TSQL, T::Spark, "EOMONTH", {"d", "n"}, "LAST_DAY(ADD_MONTHS(TO_DATE(d), n))"},
      {T::TSQL, T::Hive, "EOMONTH", {"d", "n"}, "LAST_DAY(ADD_MONTHS(d, n))"},
      {T::TSQL, T::Snowflake, "EOMONTH", {"d", "n"}, "LAST_DAY(DATEADD(MONTH, n, TO_DATE(d)))"},
      {T::TSQL, T::MySQL, "EOMONTH", {"d", "n"}, "LAST_DAY(DATE_ADD(d, INTERVAL n MONTH))"},
      {T::TSQL, T::BigQuery, "EOMONTH", {"d", "n"}, "LAST_DAY(DATE_ADD(CAST(d AS DATE), INTERVAL n MONTH))"},
      {T::TSQL, T::DuckDB, "EOMONTH", {"d", "n"}, "LAST_DAY(CAST(d AS DATE) + INTERVAL (n) MONTH)"},
      {T::DuckDB, T::Spark, "EPOCH", {"ts"}, "UNIX_TIMESTAMP(ts)"},
      {T::DuckDB, T::Trino, "EPOCH", {"ts"}, "TO_UNIXTIME(ts)"},
      {T::DuckDB, T::Trino, "EPOCH", {"ts", "x"}, "EPOCH(ts, x)"},
      {T::DuckDB, T::Hive, "EPOCH_MS", {"ms"}, "FROM_UNIXTIME(ms / 1000)"},
      {T::DuckDB, T::Spark, "EPOCH_MS", {"ms"}, "TIMESTAMP_MILLIS(ms)"},
      {T::Spark, T::Trino, "FROM_UTC_TIMESTAMP", {"'2020-01-01'", "z"}, "AT_TIMEZONE(CAST('2020-01-01' AS TIMESTAMP), z)"},
      {T::Spark, T::Snowflake, "FROM_UTC_TIMESTAMP", {"ts", "z"}, "CONVERT_TIMEZONE('UTC', z, ts)"},
      {T::Spark, T::PostgreSQL, "FROM_UTC_TIMESTAMP", {"ts", "z"}, "ts AT TIME ZONE z"},
      {T::Snowflake, T::Snowflake, "GENERATE_DATE_ARRAY", {"s", "e"}, "GENERATE_DATE_ARRAY(s, e, INTERVAL '1 DAY')"},
      {T::Snowflake, T::MySQL, "GENERATE_DATE_ARRAY", {"s", "e"}, "GENERATE_DATE_ARRAY(s, e)"},
      {T::Snowflake, T::DuckDB, "GENERATE_DATE_ARRAY", {"s", "e"},
       "CAST(GENERATE_SERIES(s, e, INTERVAL 1 DAY) AS DATE[])"},
      {T::Snowflake, T::PostgreSQL, "GENERATE_DATE_ARRAY", {"s", "e", "INTERVAL '1' WEEK"},
       "GENERATE_SERIES(s, e, INTERVAL '1 WEEK')"},
      {T::Spark, T::Trino, "LAST_DAY", {"d", "u"}, "LAST_DAY_OF_MONTH(d)"},
      {T::Spark, T::TSQL, "LAST_DAY", {"d"}, "EOMONTH(d)"},
      {T::Spark, T::PostgreSQL, "TO_UTC_TIMESTAMP", {"'2020-01-01'", "'America/New_York'"},
       "CAST('2020-01-01' AS TIMESTAMP) AT TIME ZONE 'America/New_York' AT TIME ZONE 'UTC'"},
      {T::Spark, T::Trino, "TO_UTC_TIMESTAMP", {"ts", "z"}, "WITH_TIMEZONE(ts, z) AT TIME ZONE 'UTC'"},
      {T::Spark, T::BigQuery, "TO_UTC_TIMESTAMP", {"ts", "z"}, "DATETIME(TIMESTAMP(CAST(ts AS DATETIME), z), 'UTC')"},
      {T::Spark, T::Snowflake, "TO_UTC_TIMESTAMP", {"ts", "z"}, "CONVERT_TIMEZONE(z, 'UTC', ts)"},
      {T::ClickHouse, T::Doris, "toMonday", {"d"}, "DATE_TRUNC(d, 'WEEK')"},
      {T::ClickHouse, T::PostgreSQL, "toMonday", {"d"}, "CAST(DATE_TRUNC('WEEK', d) AS DATE)"},
      {T::ClickHouse, T::PostgreSQL, "toMonday", {}, "TOMONDAY()"},
  });
}

// Counts and percentiles differ in operand order as well as in name. QUANTILE_CONT(x, 0.5) becomes
// PERCENTILE_CONT(0.5) WITHIN GROUP (ORDER BY x), where the fraction is the argument and the value
// moves into the ordering; exchanging them would sort by a constant. The error bound of
// APPROX_DISTINCT goes on to Spark as a second operand and is dropped for Hive.
TEST(LaterNames, AggregatesPercentilesAndRandom) {
  // Snowflake's UNIFORM needs a generator as its third operand, so two operands gain RANDOM() and
  // a third one, a seed, is put inside it: UNIFORM(1, 10, s) gives RANDOM(s). From Snowflake
  // itself the call is left alone. ARBITRARY may return any row's value, which is why MAX can
  // answer for it on SQLite; with two operands it is left as written.
  run({
      {T::Spark, T::Trino, "APPROX_COUNT_DISTINCT", {"x"}, "APPROX_DISTINCT(x)"},
      {T::Trino, T::BigQuery, "APPROX_DISTINCT", {"x"}, "APPROX_COUNT_DISTINCT(x)"},
      {T::Trino, T::Hive, "APPROX_DISTINCT", {"x", "0.01"}, "APPROX_COUNT_DISTINCT(x)"},
      {T::Trino, T::Spark, "APPROX_DISTINCT", {"x", "0.01"}, "APPROX_COUNT_DISTINCT(x, 0.01)"},
      {T::Trino, T::SQLite, "ARBITRARY", {"x"}, "MAX(x)"},
      {T::Trino, T::Hive, "ARBITRARY", {"x"}, "FIRST(x)"},
      {T::Trino, T::PostgreSQL, "ARBITRARY", {"x"}, "ANY_VALUE(x)"},
      {T::Trino, T::PostgreSQL, "ARBITRARY", {"x", "y"}, "ARBITRARY(x, y)"},
      {T::Spark, T::DuckDB, "COLLECT_LIST", {"x"}, "ARRAY_AGG(x)"},
      {T::Spark, T::Databricks, "collect_list", {"x"}, "COLLECT_LIST(x)"},
      {T::Spark, T::Trino, "COLLECT_SET", {"x"}, "SET_AGG(x)"},
      {T::Spark, T::Snowflake, "COLLECT_SET", {"x"}, "ARRAY_UNIQUE_AGG(x)"},
      {T::Spark, T::PostgreSQL, "COLLECT_SET", {"x"}, "ARRAY_AGG(x)"},
      {T::SQLite, T::PostgreSQL, "JSON_GROUP_ARRAY", {"x"}, "JSON_AGG(x)"},
      {T::SQLite, T::PostgreSQL, "JSON_GROUP_OBJECT", {"k", "v"}, "JSON_OBJECT_AGG(k, v)"},
      {T::Spark, T::Trino, "PERCENTILE_APPROX", {"x", "0.5"}, "APPROX_PERCENTILE(x, 0.5)"},
      {T::Trino, T::Spark, "APPROX_PERCENTILE", {"x", "0.5"}, "PERCENTILE_APPROX(x, 0.5)"},
      {T::Trino, T::DuckDB, "APPROX_PERCENTILE", {"x", "0.5"}, "APPROX_QUANTILE(x, 0.5)"},
      {T::Trino, T::MySQL, "APPROX_PERCENTILE", {"x"}, "APPROX_PERCENTILE(x)"},
      {T::DuckDB, T::TSQL, "quantile", {"x", "0.5"}, "QUANTILE(x, 0.5)"},
      {T::DuckDB, T::BigQuery, "quantile", {"x", "0.5"}, "PERCENTILE_CONT(x, 0.5)"},
      {T::DuckDB, T::Spark, "quantile", {"x", "0.5"}, "PERCENTILE(x, 0.5)"},
      {T::DuckDB, T::Presto, "quantile", {"x", "0.5"}, "APPROX_PERCENTILE(x, 0.5)"},
      {T::DuckDB, T::PostgreSQL, "QUANTILE_CONT", {"x", "0.5"}, "PERCENTILE_CONT(0.5) WITHIN GROUP (ORDER BY x)"},
      {T::DuckDB, T::PostgreSQL, "QUANTILE_DISC", {"x", "0.9"}, "PERCENTILE_DISC(0.9) WITHIN GROUP (ORDER BY x)"},
      {T::DuckDB, T::MySQL, "QUANTILE_DISC", {"x", "0.9"}, "QUANTILE_DISC(x, 0.9)"},
      {T::DuckDB, T::Snowflake, "UNIFORM", {"1", "10"}, "UNIFORM(1, 10, RANDOM())"},
      {T::DuckDB, T::Snowflake, "UNIFORM", {"1", "10", "s"}, "UNIFORM(1, 10, RANDOM(s))"},
      {T::Snowflake, T::Snowflake, "UNIFORM", {"1", "10"}, "UNIFORM(1, 10)"},
  });
}

// T-SQL's LEN does not count trailing blanks, so the rewrites measure RTRIM of the value: 'ab'
// followed by two blanks counts 2. Spark also gets a cast to STRING for a column, whose type the
// call does not show, and none for a literal that is already text. A LOCATE with a start searches
// the rest of the text and moves the hit back: 'b' in 'abcb' from 2 is found at 1 in 'bcb', and 1
// + 2 - 1 = 2.
TEST(LaterNames, HandedOnStrings) {
  // Hive's RIGHT is written from the length: for 'abcde' and 3 the start is 5 - (3 - 1) = 3, which
  // gives 'cde'. A hit of 0 in LOCATE needs its own branch, because adding the start to it would
  // make a missing text look found. CONCAT of exactly two operands from MySQL becomes || on
  // PostgreSQL, since both then answer NULL for a NULL operand; PostgreSQL's CONCAT skips NULLs.
  run({
      {T::MySQL, T::PostgreSQL, "CONCAT", {"a", "b"}, "a || b"},
      {T::SQLite, T::PostgreSQL, "CONCAT", {"a", "b"}, "CONCAT(a, b)"},
      {T::MySQL, T::PostgreSQL, "CONCAT", {"a", "b", "c"}, "CONCAT(a, b, c)"},
      {T::MySQL, T::TSQL, "concat", {"x"}, "x"},
      {T::MySQL, T::Trino, "concat", {"x"}, "CAST(x AS VARCHAR)"},
      {T::MySQL, T::Spark, "concat", {"x"}, "CONCAT(COALESCE(x, ''))"},
      {T::TSQL, T::Spark, "len", {"'abc'"}, "LENGTH(RTRIM('abc'))"},
      {T::TSQL, T::Spark, "len", {"c"}, "LENGTH(RTRIM(CAST(c AS STRING)))"},
      {T::TSQL, T::TSQL, "LEN", {"c"}, "LEN(c)"},
      {T::TSQL, T::MySQL, "LEN", {"c"}, "CHAR_LENGTH(RTRIM(c))"},
      {T::ClickHouse, T::ClickHouse, "SubstringIndex", {"s", "','", "2"}, "SubstringIndex(s, ',', 2)"},
      {T::ClickHouse, T::MySQL, "SubstringIndex", {"s", "','", "2"}, "SUBSTRING_INDEX(s, ',', 2)"},
      {T::MySQL, T::MySQL, "ISNULL", {"x"}, "(x IS NULL)"},
      {T::MySQL, T::PostgreSQL, "ISNULL", {"x"}, "ISNULL(x)"},
      {T::TSQL, T::Hive, "RIGHT", {"s", "3"}, "SUBSTRING(s, LENGTH(s) - (3 - 1))"},
      {T::TSQL, T::Spark, "RIGHT", {"s", "3"}, "RIGHT(CAST(s AS STRING), 3)"},
      {T::MySQL, T::Spark, "RIGHT", {"s", "3"}, "RIGHT(s, 3)"},
      {T::MySQL, T::Trino, "LOCATE", {"'b'", "s", "2"},
       "IF(STRPOS(SUBSTRING(s, 2), 'b') = 0, 0, STRPOS(SUBSTRING(s, 2), 'b') + 2 - 1)"},
      {T::MySQL, T::DuckDB, "LOCATE", {"'b'", "s", "2"},
       "CASE WHEN STRPOS(SUBSTRING(s, 2), 'b') = 0 THEN 0 ELSE STRPOS(SUBSTRING(s, 2), 'b') + 2 - 1 END"},
      {T::MySQL, T::DuckDB, "LOCATE", {"'b'", "s"}, "LOCATE('b', s)"},
      {T::Spark, T::PostgreSQL, "startswith", {"a", "b"}, "STARTS_WITH(a, b)"},
      {T::Trino, T::Spark, "starts_with", {"a", "b"}, "STARTSWITH(a, b)"},
      {T::Trino, T::ClickHouse, "starts_with", {"a", "b"}, "starts_with(a, b)"},
      {T::PostgreSQL, T::Oracle, "STRPOS", {"s", "'b'", "2"}, "INSTR(s, 'b', 1, 2)"},
      {T::PostgreSQL, T::Oracle, "STRPOS", {"s", "'b'"}, "STRPOS(s, 'b')"},
      {T::TSQL, T::TSQL, "REPLICATE", {"s", "3"}, "REPLICATE(s, 3)"},
      {T::TSQL, T::MySQL, "REPLICATE", {"s", "3"}, "REPEAT(s, 3)"},
      {T::PostgreSQL, T::Spark, "LTRIM", {"s", "'x'"}, "TRIM(LEADING 'x' FROM s)"},
      {T::PostgreSQL, T::Spark, "RTRIM", {"s", "'x'"}, "TRIM(TRAILING 'x' FROM s)"},
      {T::PostgreSQL, T::Spark, "LTRIM", {"s"}, "LTRIM(s)"},
      // SQLite's TRIM(s, chars): Spark reads two arguments characters first, the others of these
      // write a TRIM node with the position word.
      {T::SQLite, T::Spark, "TRIM", {"s", "'x'"}, "TRIM(BOTH 'x' FROM s)"},
      {T::SQLite, T::Hive, "TRIM", {"s", "'x'"}, "TRIM(BOTH 'x' FROM s)"},
      {T::SQLite, T::Databricks, "TRIM", {"s", "'x'"}, "TRIM(BOTH 'x' FROM s)"},
      {T::SQLite, T::ClickHouse, "TRIM", {"s", "'x'"}, "TRIM(BOTH 'x' FROM s)"},
      {T::SQLite, T::DataFusion, "TRIM", {"s", "'x'"}, "TRIM(BOTH 'x' FROM s)"},
      {T::SQLite, T::DuckDB, "TRIM", {"s", "'x'"}, "TRIM(s, 'x')"},
      {T::SQLite, T::Spark, "TRIM", {"s"}, "TRIM(s)"},
      {T::Spark, T::Hive, "STRING", {"x"}, "CAST(x AS STRING)"},
      {T::Spark, T::PostgreSQL, "STRING", {"x"}, "CAST(x AS TEXT)"},
      {T::Hive, T::PostgreSQL, "STRING", {"x"}, "STRING(x)"},
      {T::Spark, T::Trino, "STR_TO_MAP", {"s", "','", "':'"}, "SPLIT_TO_MAP(s, ',', ':')"},
      {T::SQLite, T::Spark, "EDITDIST3", {"a", "b"}, "LEVENSHTEIN(a, b)"},
      {T::PostgreSQL, T::Doris, "TO_CHAR", {"x"}, "CAST(x AS STRING)"},
  });
}

// RANGE stops before its end and Spark's SEQUENCE includes it, so literal bounds are turned into
// the last element reached: from 0 to 10 by 3 the elements are 0, 3, 6, 9 and the end becomes 9.
// From 10 down to 0 by -3 it becomes 1. An empty range has to be ARRAY(), because SEQUENCE(5, 1)
// would count downwards. For a column bound the test for emptiness is made by the query, with IF.
// The span between the two 64-bit extremes does not fit in 64 bits, and that row keeps the written
// form.
TEST(LaterNames, HandedOnArrays) {
  // Snowflake's ARRAY_SORT takes flags for ascending order and for NULLs first, and DuckDB takes
  // words. A descending sort without the second flag puts NULLs first, so FALSE alone and FALSE,
  // TRUE give the same text, while FALSE, FALSE is ARRAY_REVERSE_SORT. For a NULL value,
  // ARRAY_CONTAINS compares the array's length with its count of elements that are not NULL: if
  // they differ the answer is TRUE, otherwise NULLIF turns FALSE into NULL.
  run({
      {T::DuckDB, T::Trino, "list_sort", {"x", "'DESC'"}, "ARRAY_SORT(x, 'DESC')"},
      {T::DuckDB, T::Spark, "list_sort", {"x"}, "SORT_ARRAY(x)"},
      {T::DuckDB, T::DuckDB, "LIST_SORT", {}, "LIST_SORT()"},
      {T::Snowflake, T::DuckDB, "ARRAY_TO_STRING", {"arr", "sep"},
       "CASE WHEN sep IS NULL THEN NULL ELSE ARRAY_TO_STRING(LIST_TRANSFORM(arr, x -> COALESCE(CAST(x AS TEXT), '')), "
       "sep) END"},
      {T::PostgreSQL, T::Presto, "ARRAY_TO_STRING", {"arr", "','"}, "ARRAY_JOIN(arr, ',')"},
      {T::PostgreSQL, T::TSQL, "ARRAY_TO_STRING", {"arr", "','"}, "STRING_AGG(arr, ',')"},
      {T::Trino, T::Hive, "ARRAY_SORT", {"x", "f"}, "SORT_ARRAY(x)"},
      {T::Trino, T::DuckDB, "ARRAY_SORT", {"x", "f"}, "ARRAY_SORT(x)"},
      {T::Snowflake, T::DuckDB, "ARRAY_SORT", {"x"}, "LIST_SORT(x)"},
      {T::Snowflake, T::DuckDB, "ARRAY_SORT", {"x", "TRUE"}, "LIST_SORT(x)"},
      {T::Snowflake, T::DuckDB, "ARRAY_SORT", {"x", "FALSE"}, "LIST_SORT(x, 'DESC', 'NULLS FIRST')"},
      {T::Snowflake, T::DuckDB, "ARRAY_SORT", {"x", "FALSE", "TRUE"}, "LIST_SORT(x, 'DESC', 'NULLS FIRST')"},
      {T::Snowflake, T::DuckDB, "ARRAY_SORT", {"x", "TRUE", "TRUE"}, "LIST_SORT(x, 'ASC', 'NULLS FIRST')"},
      {T::Snowflake, T::DuckDB, "ARRAY_SORT", {"x", "FALSE", "FALSE"}, "ARRAY_REVERSE_SORT(x)"},
      {T::Snowflake, T::DuckDB, "ARRAY_SORT", {"x", "o", "n"}, "LIST_SORT(x, o, n)"},
      {T::Snowflake, T::DuckDB, "ARRAY_SORT", {"x", "o", "TRUE"}, "LIST_SORT(x, o, 'NULLS FIRST')"},
      {T::Snowflake, T::DuckDB, "ARRAY_SORT", {"x", "TRUE", "n"}, "LIST_SORT(x)"},
      {T::DuckDB, T::PostgreSQL, "LIST_HAS_ANY", {"[1]", "y"}, "ARRAY[1] && y"},
      {T::DuckDB, T::DuckDB, "ARRAY_HAS_ANY", {"x", "y"}, "x && y"},
      {T::DuckDB, T::Spark, "ARRAY_HAS_ANY", {"x", "y"}, "LIST_HAS_ANY(x, y)"},
      {T::Spark, T::Spark, "SORT_ARRAY", {"x"}, "SORT_ARRAY(x)"},
      {T::Spark, T::DuckDB, "SORT_ARRAY", {"x"}, "LIST_SORT(x)"},
      {T::Spark, T::Presto, "SORT_ARRAY", {"x", "FALSE"},
       "ARRAY_SORT(x, (a, b) -> CASE WHEN a < b THEN 1 WHEN a > b THEN -1 ELSE 0 END)"},
      {T::Spark, T::Presto, "SORT_ARRAY", {"x", "TRUE"}, "ARRAY_SORT(x)"},
      {T::Spark, T::DuckDB, "SORT_ARRAY", {"x", "FALSE"}, "ARRAY_REVERSE_SORT(x)"},
      {T::Spark, T::Hive, "SORT_ARRAY", {"x", "TRUE"}, "SORT_ARRAY(x, TRUE)"},
      {T::Snowflake, T::DuckDB, "ARRAY_CONTAINS", {"v", "arr"},
       "CASE WHEN v IS NULL THEN NULLIF(ARRAY_LENGTH(arr) <> LIST_COUNT(arr), FALSE) ELSE ARRAY_CONTAINS(arr, v) END"},
      {T::Snowflake, T::DuckDB, "LIST_CONTAINS", {"arr", "x"}, "ARRAY_CONTAINS(arr, x)"},
      {T::DuckDB, T::PostgreSQL, "LIST_HAS", {"[1, 2]", "x"},
       "CASE WHEN x IS NULL THEN NULL ELSE COALESCE(x = ANY(ARRAY[1, 2]), FALSE) END"},
      {T::DuckDB, T::Snowflake, "RANGE", {"0", "10"}, "ARRAY_GENERATE_RANGE(0, 10)"},
      {T::DuckDB, T::SQLite, "RANGE", {"0", "10", "2"}, "GENERATE_SERIES(0, 10 - 1, 2)"},
      {T::DuckDB, T::Spark, "RANGE", {"1", "1"}, "ARRAY()"},
      {T::DuckDB, T::Spark, "RANGE", {"0", "10", "0"}, "ARRAY()"},
      {T::DuckDB, T::Spark, "RANGE", {"0", "10"}, "SEQUENCE(0, 9)"},
      {T::DuckDB, T::Spark, "RANGE", {"0", "10", "2"}, "SEQUENCE(0, 8, 2)"},
      // A step that does not divide the span keeps the last element before the end.
      {T::DuckDB, T::Spark, "RANGE", {"0", "10", "3"}, "SEQUENCE(0, 9, 3)"},
      {T::DuckDB, T::Spark, "RANGE", {"10", "0", "-3"}, "SEQUENCE(10, 1, -3)"},
      {T::DuckDB, T::Spark, "RANGE", {"5", "1"}, "ARRAY()"},
      {T::DuckDB, T::Spark, "RANGE", {"-9223372036854775808", "9223372036854775807"},
       "IF((9223372036854775807 - 1) < -9223372036854775808, ARRAY(), SEQUENCE(-9223372036854775808, "
       "(9223372036854775807 - 1)))"},
      {T::DuckDB, T::Spark, "RANGE", {"n", "10"}, "IF((10 - 1) < n, ARRAY(), SEQUENCE(n, (10 - 1)))"},
      {T::DuckDB, T::DuckDB, "RANGE", {"1", "5"}, "RANGE(1, 5)"},
      {T::Spark, T::StarRocks, "FILTER", {"a", "x -> x > 0"}, "ARRAY_FILTER(a, x -> x > 0)"},
      {T::Spark, T::DuckDB, "ARRAY_FILTER", {"a", "x -> x > 0"}, "LIST_FILTER(a, x -> x > 0)"},
      {T::DuckDB, T::ClickHouse, "array_reverse", {"a"}, "arrayReverse(a)"},
      {T::Trino, T::Athena, "TRY_ELEMENT_AT", {"a", "1"}, "ELEMENT_AT(a, 1)"},
      {T::Trino, T::DuckDB, "TRY_ELEMENT_AT", {"a", "1"}, "a[1]"},
      {T::ClickHouse, T::PostgreSQL, "arrayJoin", {"a"}, "UNNEST(a)"},
      {T::Trino, T::Hive, "ARRAY_JOIN", {"arr", "','", "'null'"}, "CONCAT_WS(',', arr)"},
      {T::Snowflake, T::Spark, "CONTAINS", {"a", "1"}, "ARRAY_CONTAINS(a, 1)"},
  });
}


// JSON_SEARCH is written for DuckDB as a query over json_tree. The mode word is read without
// regard to case: 'One' takes the first match by id and 'all' collects the paths in a list. The
// mode 'any' is neither, so the call stays. An escape character stays too, unless it is NULL,
// which lets the path in fifth place through and makes it the root of the search.
TEST(LaterNames, HandedOnJson) {
  // JSON_FORMAT over CAST(x AS JSON) becomes TO_JSON(x) on the Spark family: TO_JSON does the
  // conversion itself, so the inner cast is dropped, and an operand that is already to_json(x) is
  // not wrapped twice. The TRY row with two operands shows that the wrapper is removed just when
  // it has a single operand. A key '-1' is read as a number, so it is written as the subscript
  // [-1].
  run({
      {T::TSQL, T::MySQL, "json_value", {"doc", "'$.a'"}, "JSON_VALUE(doc, '$.a')"},
      {T::TSQL, T::Spark, "JSON_VALUE", {"doc", "'$.a'"}, "GET_JSON_OBJECT(doc, '$.a')"},
      {T::PostgreSQL, T::Spark, "JSON_VALUE", {"doc", "'$.a'"}, "JSON_VALUE(doc, '$.a')"},
      {T::MySQL, T::Spark, "JSON_EXTRACT", {"TRY(doc)", "'$.a'"}, "GET_JSON_OBJECT(doc, '$.a')"},
      {T::MySQL, T::Spark, "JSON_EXTRACT", {"TRY(doc, x)", "'$.a'"}, "GET_JSON_OBJECT(TRY(doc, x), '$.a')"},
      {T::MySQL, T::PostgreSQL, "JSON_EXTRACT", {"doc", "'$.a'"}, "JSON_EXTRACT_PATH(doc, '$.a')"},
      {T::MySQL, T::SQLite, "JSON_EXTRACT", {"doc", "'$.a'"}, "doc -> '$.a'"},
      {T::MySQL, T::TSQL, "JSON_EXTRACT", {"doc", "'$.a'"}, "JSON_QUERY(doc, '$.a')"},
      {T::MySQL, T::Trino, "JSON_EXTRACT", {"doc", "'$.a'", "'$.b'"}, "JSON_EXTRACT(doc, '$.a', '$.b')"},
      {T::MySQL, T::DuckDB, "JSON_SEARCH", {"doc", "'One'", "'x'"},
       "(SELECT TO_JSON(__jt.fullkey) FROM json_tree(doc, '$') AS __jt WHERE __jt.atom = TO_JSON('x') ORDER BY __jt.id "
       "LIMIT 1)"},
      {T::MySQL, T::DuckDB, "JSON_SEARCH", {"doc", "'all'", "'x'", "NULL", "'$.a'"},
       "(SELECT TO_JSON(LIST(__jt.fullkey)) FROM json_tree(doc, '$.a') AS __jt WHERE __jt.atom = TO_JSON('x'))"},
      {T::MySQL, T::DuckDB, "JSON_SEARCH", {"doc", "'any'", "'x'"}, "JSON_SEARCH(doc, 'any', 'x')"},
      {T::MySQL, T::DuckDB, "JSON_SEARCH", {"doc", "'one'", "'x'", "'!'"}, "JSON_SEARCH(doc, 'one', 'x', '!')"},
      {T::SingleStore, T::MySQL, "BSON_EXTRACT_BSON", {"doc", "'a'", "'-1'"}, "JSONB_EXTRACT(doc, '$.a[-1]')"},
      {T::SingleStore, T::PostgreSQL, "JSON_EXTRACT_JSON", {"doc", "'a'", "k", "'2'"}, "JSON_EXTRACT(doc, '$.a[2]')"},
      {T::MySQL, T::PostgreSQL, "BSON_EXTRACT_BSON", {"doc", "'a'"}, "BSON_EXTRACT_BSON(doc, 'a')"},
      {T::MySQL, T::PostgreSQL, "JSON_ARRAYAGG", {"x"}, "JSON_AGG(x)"},
      {T::Trino, T::BigQuery, "JSON_FORMAT", {"j"}, "TO_JSON_STRING(j)"},
      {T::Trino, T::DuckDB, "JSON_FORMAT", {"j"}, "CAST(TO_JSON(j) AS TEXT)"},
      {T::Trino, T::Databricks, "JSON_FORMAT", {"CAST(x AS JSON)"}, "TO_JSON(x)"},
      {T::Trino, T::Spark, "JSON_FORMAT", {"to_json(x)"}, "TO_JSON(x)"},
      {T::Trino, T::Presto, "JSON_FORMAT", {"CAST(x AS JSON)"}, "JSON_FORMAT(CAST(x AS JSON))"},
  });
}

// MySQL's HEX writes a number in base 16 but a text byte by byte: 255 gives FF and 'abc' gives
// 616263. A literal shows which one applies, so it is rewritten directly. A column does not, so
// the PostgreSQL text asks PG_TYPEOF when the query runs and has one branch for bytes, one for
// integers and one for other values. In the first branch SUBSTRING FROM 3 drops the \x that begins
// the text of a byte string.
TEST(LaterNames, PatternsHashesAndEncodings) {
  // REGEXP_EXTRACT without a group means the whole match on DuckDB and group 1 on Hive, Spark and
  // MySQL's row here. The number is therefore written out when the two sides differ: 0 from DuckDB
  // to Hive, 1 from MySQL to Trino, none from Hive to Spark. For BigQuery group 0 is dropped.
  // HASHBYTES is matched by its algorithm literal in either case; an unknown name such as 'md4' or
  // a column keeps the call.
  run({
      {T::Spark, T::MySQL, "hex", {"x"}, "HEX(x)"},
      {T::Spark, T::DuckDB, "hex", {"x"}, "HEX(x)"},
      {T::PostgreSQL, T::Spark, "to_hex", {"x"}, "LOWER(HEX(x))"},
      {T::MySQL, T::PostgreSQL, "HEX", {"x"},
       "UPPER(CASE WHEN CAST(PG_TYPEOF(x) AS TEXT) = 'bytea' THEN SUBSTRING(CAST(x AS TEXT) FROM 3) WHEN "
       "(CAST(PG_TYPEOF(x) AS TEXT) = 'smallint' OR CAST(PG_TYPEOF(x) AS TEXT) = 'integer' OR CAST(PG_TYPEOF(x) AS TEXT) "
       "= 'bigint') AND TRANSLATE(CAST(x AS TEXT), '-0123456789', '') = '' THEN TO_HEX(CAST(CAST(x AS TEXT) AS BIGINT)) "
       "ELSE ENCODE(CONVERT_TO(CAST(x AS TEXT), 'UTF8'), 'hex') END)"},
      {T::MySQL, T::PostgreSQL, "HEX", {"'abc'"}, "UPPER(ENCODE(CONVERT_TO('abc', 'UTF8'), 'hex'))"},
      {T::MySQL, T::SQLite, "HEX", {"255"}, "PRINTF('%X', 255)"},
      {T::ClickHouse, T::MySQL, "hex", {"MD5(x)"}, "UPPER(MD5(x))"},
      {T::Trino, T::DuckDB, "to_hex", {"sha256(x)"}, "UPPER(SHA256(x))"},
      {T::Snowflake, T::PostgreSQL, "ILIKE", {"a", "b", "c", "d"}, "a ILIKE b ESCAPE c"},
      {T::Snowflake, T::PostgreSQL, "ILIKE", {"a"}, "ILIKE(a)"},
      // Snowflake's REGEXP_LIKE matches the whole text.
      {T::Snowflake, T::DuckDB, "REGEXP_LIKE", {"s", "'a'", "'i'"}, "REGEXP_FULL_MATCH(s, 'a', 'i')"},
      {T::Snowflake, T::PostgreSQL, "REGEXP_LIKE", {"s", "'a'"}, "s ~ '^(?:a)$'"},
      {T::Snowflake, T::Spark, "RLIKE", {"s", "p"}, "s RLIKE CONCAT('^(?:', p, ')$')"},
      {T::Spark, T::PostgreSQL, "REGEXP_LIKE", {"s", "'a'"}, "s ~ 'a'"},
      {T::DuckDB, T::Hive, "REGEXP_EXTRACT", {"s", "'a(b)'"}, "REGEXP_EXTRACT(s, 'a(b)', 0)"},
      {T::Hive, T::Spark, "REGEXP_EXTRACT", {"s", "'a(b)'"}, "REGEXP_EXTRACT(s, 'a(b)')"},
      {T::MySQL, T::Trino, "REGEXP_EXTRACT", {"s", "'a(b)'"}, "REGEXP_EXTRACT(s, 'a(b)', 1)"},
      {T::Trino, T::DuckDB, "REGEXP_EXTRACT", {"s", "'a(b)'"},
       "CASE WHEN REGEXP_MATCHES(s, 'a(b)') THEN REGEXP_EXTRACT(s, 'a(b)') ELSE NULL END"},
      {T::Spark, T::Snowflake, "REGEXP_EXTRACT", {"s", "p"}, "REGEXP_SUBSTR(s, p)"},
      {T::Spark, T::BigQuery, "REGEXP_EXTRACT", {"s", "p", "0"}, "REGEXP_EXTRACT(s, p)"},
      {T::Spark, T::BigQuery, "REGEXP_EXTRACT", {"s", "p", "1"}, "REGEXP_EXTRACT(s, p, 1)"},
      {T::Spark, T::Snowflake, "REGEXP_EXTRACT", {"s", "p", "g", "flags"}, "REGEXP_SUBSTR(s, p, 1, 1, flags, g)"},
      // Snowflake to DuckDB is taken by the first name match's builder, which keeps no match NULL.
      {T::Snowflake, T::DuckDB, "REGEXP_SUBSTR", {"s", "p", "3"}, "NULLIF(REGEXP_EXTRACT(SUBSTRING(s, 3), p), '')"},
      {T::Generic, T::DuckDB, "REGEXP_SUBSTR", {"s", "p", "3"}, "REGEXP_EXTRACT(SUBSTRING(s, 3), p)"},
      // MariaDB's call takes no start position, and a pattern that is no literal may be anchored.
      {T::Snowflake, T::MySQL, "REGEXP_SUBSTR", {"s", "p", "3"},
       "error: Unsupported: REGEXP_SUBSTR with a start position is not supported in mysql"},
      {T::Snowflake, T::MySQL, "REGEXP_SUBSTR", {"s", "'[0-9]'", "3"}, "REGEXP_SUBSTR(SUBSTRING(s, 3), '[0-9]')"},
      {T::TSQL, T::Databricks, "HASHBYTES", {"'sha1'", "x"}, "SHA(x)"},
      {T::TSQL, T::PostgreSQL, "HASHBYTES", {"'sha1'", "x"}, "SHA1(x)"},
      {T::TSQL, T::PostgreSQL, "HASHBYTES", {"'sha2_256'", "x"}, "SHA2(x, 256)"},
      {T::TSQL, T::PostgreSQL, "HASHBYTES", {"'SHA2_512'", "x"}, "SHA2(x, 512)"},
      {T::TSQL, T::DuckDB, "HASHBYTES", {"'md5'", "x"}, "MD5(x)"},
      {T::TSQL, T::DuckDB, "HASHBYTES", {"'md4'", "x"}, "HASHBYTES('MD4', x)"},
      {T::TSQL, T::DuckDB, "HASHBYTES", {"alg", "x"}, "HASHBYTES(alg, x)"},
      {T::TSQL, T::TSQL, "HASHBYTES", {"'sha1'", "x"}, "HASHBYTES('sha1', x)"},
      {T::Spark, T::BigQuery, "UNHEX", {"md5(x)"}, "FROM_HEX(TO_HEX(md5(x)))"},
      {T::Spark, T::BigQuery, "UNHEX", {"x"}, "FROM_HEX(x)"},
      {T::Trino, T::Spark, "from_hex", {"x"}, "UNHEX(x)"},
      {T::Spark, T::Presto, "unhex", {"x"}, "FROM_HEX(x)"},
      {T::Trino, T::Spark, "TO_UTF8", {"s"}, "ENCODE(s, 'utf-8')"},
      {T::Trino, T::Databricks, "FROM_UTF8", {"b"}, "DECODE(b, 'utf-8')"},
      {T::Redshift, T::Trino, "STRTOL", {"s", "16"}, "FROM_BASE(s, 16)"},
      {T::MySQL, T::Hive, "TO_BASE64", {"s"}, "BASE64(s)"},
      {T::MySQL, T::Hive, "FROM_BASE64", {"s"}, "UNBASE64(s)"},
  });
}

// Format strings are translated token by token between three families: percent codes, Java letters
// and PostgreSQL's TO_CHAR words. One code can differ within a family, as minutes do: %M on
// DuckDB, %i on MySQL and Trino. The pieces of a CONCAT are translated where they stand, '%Y' to
// 'yyyy' and '-%m' to '-MM'. A format held in a column cannot be read here and is passed on as it
// is.
TEST(LaterNames, DateFormatting) {
  // For PostgreSQL a year outside 1 to 9999 is replaced by 10000000, a year beyond the range of
  // its dates, so MAKE_DATE raises an error: y = 0 fails, while 2024 passes unchanged. SQLite's
  // STRFTIME names the format first and DuckDB's names it second, so the source decides which
  // operand is the pattern. T-SQL's FORMAT serves dates and numbers alike, and the literal
  // decides: 'yyyy-MM' goes to DATE_FORMAT and '#,##0' to FORMAT_NUMBER.
  run({
      // T-SQL's years are 1 to 9999 only: another stops the row, as the source does.
      {T::TSQL, T::PostgreSQL, "DATEFROMPARTS", {"y", "m", "d"},
       "MAKE_DATE(CAST(CASE WHEN y < 1 OR y > 9999 THEN 10000000 ELSE y END AS INT), m, d)"},
      {T::TSQL, T::TSQL, "DATEFROMPARTS", {"y", "m", "d"}, "DATEFROMPARTS(y, m, d)"},
      // Snowflake's DATEFROMPARTS carries months over; MAKE_DATE would reject month 13.
      {T::Snowflake, T::PostgreSQL, "DATEFROMPARTS", {"y", "m", "d"}, "DATEFROMPARTS(y, m, d)"},
      // MySQL's %i and %s are minutes and seconds, its %M the month's name.
      {T::MySQL, T::DuckDB, "DATE_FORMAT", {"d", "'%Y-%m-%d %H:%i:%s %M'"}, "STRFTIME(d, '%Y-%m-%d %H:%M:%S %B')"},
      {T::MySQL, T::PostgreSQL, "DATE_FORMAT", {"d", "'%Y-%m-%d %H:%i:%s'"}, "TO_CHAR(d, 'YYYY-MM-DD HH24:MI:SS')"},
      {T::SQLite, T::PostgreSQL, "STRFTIME", {"'%Y'", "d"}, "TO_CHAR(d, 'YYYY')"},
      {T::DuckDB, T::Redshift, "STRFTIME", {"d", "'%-m/%-d'"}, "TO_CHAR(d, 'FMMM/FMDD')"},
      {T::SQLite, T::DuckDB, "STRFTIME", {"'%Y-%m-%d'", "d"}, "STRFTIME(CAST(d AS TIMESTAMP), '%Y-%m-%d')"},
      {T::DuckDB, T::DuckDB, "STRFTIME", {"d", "'%Y'"}, "STRFTIME(d, '%Y')"},
      {T::DuckDB, T::Spark, "STRFTIME", {"d", "CONCAT('%Y', '-%m')"}, "DATE_FORMAT(d, CONCAT('yyyy', '-MM'))"},
      {T::DuckDB, T::BigQuery, "STRFTIME", {"d", "'%Y-%m-%d'"}, "FORMAT_DATE('%F', d)"},
      {T::DuckDB, T::Trino, "STRFTIME", {"d", "'%Y-%m-%d %H:%M:%S'"}, "DATE_FORMAT(d, '%Y-%m-%d %T')"},
      {T::DuckDB, T::TSQL, "STRFTIME", {"d", "'%Y-%m-%d'"}, "FORMAT(d, 'yyyy-MM-dd')"},
      {T::Trino, T::DuckDB, "DATE_FORMAT", {"d", "'%Y-%m-%d %H:%i:%s'"}, "STRFTIME(d, '%Y-%m-%d %H:%M:%S')"},
      {T::Trino, T::Spark, "DATE_FORMAT", {"d", "'%Y-%m-%d %H:%i:%s'"}, "DATE_FORMAT(d, 'yyyy-MM-dd HH:mm:ss')"},
      {T::Trino, T::Spark, "DATE_FORMAT", {"d", "f"}, "DATE_FORMAT(d, f)"},
      {T::Spark, T::Trino, "DATE_FORMAT", {"'2024-01-02'", "'yyyy-MM-dd'"},
       "DATE_FORMAT(CAST(CAST('2024-01-02' AS DATE) AS TIMESTAMP), '%Y-%m-%d')"},
      {T::Snowflake, T::Trino, "DATE_FORMAT", {"d", "f"}, "DATE_FORMAT(d, f)"},
      {T::Hive, T::BigQuery, "DATE_FORMAT", {"d", "'yyyy-MM-dd HH:mm:ss'"}, "FORMAT_DATE('%F %T', d)"},
      // Trino's patterns are MySQL's, where %M names the month: minutes are %i.
      {T::Hive, T::Trino, "DATE_FORMAT", {"d", "'yyyy-MM-dd HH:mm'"}, "DATE_FORMAT(d, '%Y-%m-%d %H:%i')"},
      {T::Hive, T::Trino, "DATE_FORMAT", {"d", "'yyyy-MM-dd HH:mm:ss'"}, "DATE_FORMAT(d, '%Y-%m-%d %T')"},
      {T::Hive, T::PostgreSQL, "DATE_FORMAT", {"d", "'yyyy-MM-dd HH:mm:ss'"}, "TO_CHAR(d, 'YYYY-MM-DD HH24:MI:SS')"},
      {T::Hive, T::DuckDB, "DATE_FORMAT", {"d", "'yyyy-MM-dd'"}, "STRFTIME(d, '%Y-%m-%d')"},
      {T::Hive, T::MySQL, "DATE_FORMAT", {"d", "f"}, "DATE_FORMAT(d, f)"},
      {T::ClickHouse, T::MySQL, "formatDateTime", {"d", "'%Y'"}, "DATE_FORMAT(d, '%Y')"},
      {T::Trino, T::DuckDB, "FORMAT", {"'%s-%s'", "a", "b"}, "FORMAT('{}-{}', a, b)"},
      {T::Presto, T::Snowflake, "FORMAT", {"'%s'", "x"}, "TO_CHAR(x)"},
      {T::MySQL, T::DuckDB, "FORMAT", {"n", "2"}, "FORMAT('{:,.2f}', n)"},
      {T::MySQL, T::DuckDB, "FORMAT", {"n", "d"}, "FORMAT('{:,.0f}', n)"},
      {T::TSQL, T::Spark, "FORMAT", {"d", "'D'"}, "FORMAT_NUMBER(d, 'D')"},
      {T::TSQL, T::Spark, "FORMAT", {"d", "'M'"}, "DATE_FORMAT(d, 'MMMM d')"},
      {T::TSQL, T::PostgreSQL, "FORMAT", {"d", "'y'"}, "FORMAT(d, 'MMMM yyyy')"},
      {T::TSQL, T::Spark, "FORMAT", {"d", "'yyyy-MM'"}, "DATE_FORMAT(d, 'yyyy-MM')"},
      {T::TSQL, T::Spark, "FORMAT", {"n", "'#,##0'"}, "FORMAT_NUMBER(n, '#,##0')"},
      {T::TSQL, T::Spark, "FORMAT", {"n", "f"}, "FORMAT_NUMBER(n, f)"},
      {T::Generic, T::Databricks, "FORMAT", {"x", "y"}, "FORMAT_STRING(x, y)"},
  });
}

// A count of seconds becomes a time with or without a zone depending on the engine. AT TIME ZONE
// 'UTC' after TO_TIMESTAMP turns PostgreSQL's zoned value into a plain one, and the CASE without
// an ELSE answers NULL for a negative count: t = -1 gives NULL and t = 0 gives the epoch. Presto's
// own value is zoned already, so that source needs neither step on PostgreSQL.
TEST(LaterNames, UnixSeconds) {
  // Hive's UNIX_TIMESTAMP takes a text or a timestamp, and a column does not show which it holds.
  // For Trino the value is first parsed as text inside TRY, and when that gives NULL, COALESCE
  // moves on to formatting the value as a timestamp and reading it back. For DuckDB the choice is
  // made by TYPEOF, and TRY_STRPTIME answers NULL for a text that does not match. FLOOR then drops
  // the fraction, since the source counts whole seconds.
  run({
      {T::Hive, T::Trino, "FROM_UNIXTIME", {"t", "'yyyy-MM-dd HH:mm:ss'"}, "DATE_FORMAT(FROM_UNIXTIME(t), '%Y-%m-%d %T')"},
      {T::Hive, T::Trino, "FROM_UNIXTIME", {"t", "'dd/MM HH:mm'"}, "DATE_FORMAT(FROM_UNIXTIME(t), '%d/%m %H:%i')"},
      {T::Hive, T::DuckDB, "FROM_UNIXTIME", {"t", "'yyyy-MM-dd HH:mm:ss'"},
       "STRFTIME(TO_TIMESTAMP(t), '%Y-%m-%d %H:%M:%S')"},
      {T::Trino, T::DuckDB, "FROM_UNIXTIME", {"t", "f"}, "FROM_UNIXTIME(t, f)"},
      {T::Presto, T::Redshift, "FROM_UNIXTIME", {"t"}, "(TIMESTAMP 'epoch' + t * INTERVAL '1 SECOND')"},
      {T::Presto, T::Hive, "FROM_UNIXTIME", {"t"}, "FROM_UNIXTIME(t)"},
      {T::Presto, T::Spark, "FROM_UNIXTIME", {"t"}, "CAST(FROM_UNIXTIME(t) AS TIMESTAMP)"},
      {T::MySQL, T::Spark, "FROM_UNIXTIME", {"t"}, "FROM_UNIXTIME(t)"},
      // MySQL's value is a wall-clock time, PostgreSQL's TO_TIMESTAMP a zoned one.
      {T::MySQL, T::PostgreSQL, "FROM_UNIXTIME", {"t"}, "CASE WHEN t >= 0 THEN TO_TIMESTAMP(t) AT TIME ZONE 'UTC' END"},
      {T::Presto, T::PostgreSQL, "FROM_UNIXTIME", {"t"}, "TO_TIMESTAMP(t)"},
      {T::Hive, T::Trino, "UNIX_TIMESTAMP", {"x"},
       "TO_UNIXTIME(COALESCE(TRY(DATE_PARSE(CAST(x AS VARCHAR), '%Y-%m-%d %T')), PARSE_DATETIME(DATE_FORMAT(x, "
       "'%Y-%m-%d %T'), 'yyyy-MM-dd HH:mm:ss')))"},
      {T::Hive, T::DuckDB, "UNIX_TIMESTAMP", {"x"},
       "CAST(FLOOR(EPOCH(CASE WHEN TYPEOF(x) = 'VARCHAR' THEN TRY_STRPTIME(CAST(x AS TEXT), '%Y-%m-%d %H:%M:%S') ELSE "
       "CAST(x AS TIMESTAMP) END)) AS BIGINT)"},
      {T::MySQL, T::Trino, "UNIX_TIMESTAMP", {"x"}, "TO_UNIXTIME(x)"},
      {T::MySQL, T::Snowflake, "unix_timestamp", {"x"}, "UNIX_TIMESTAMP(x)"},
      {T::MySQL, T::Snowflake, "unix_timestamp", {}, "UNIX_TIMESTAMP()"},
      {T::Trino, T::Spark, "TO_UNIX_TIMESTAMP", {"x", "fmt"}, "UNIX_TIMESTAMP(x, fmt)"},
      {T::Trino, T::Spark, "TO_UNIXTIME", {"x"}, "UNIX_TIMESTAMP(x)"},
  });
}

// The first operand of CONVERT is a type read as an ordinary expression, so the rule has to
// recognise it; 1 + 2 is no type, and the call stays. A style number picks a format: 112 is
// YYYYMMDD and 103 is DD/MM/YYYY. It formats on the way to a text type and parses on the way to a
// date type. A style that is unknown, such as 999, or held in a column leaves a plain cast.
TEST(LaterNames, ConvertStyles) {
  // For TRY_CONVERT to INT on MySQL each CASE lacks an ELSE, so a value that fails a test gives
  // NULL: '12a' matches neither the blank test nor the digits, and the answer is NULL. Blanks give
  // 0. A number is compared with bounds one whole unit outside the range and then truncated, so
  // 2147483647.9 is accepted and becomes 2147483647, while 2147483648 is not. COLLATION tells text
  // from numbers, since MySQL reports binary for a number.
  run({
      {T::TSQL, T::TSQL, "CONVERT", {"int", "x"}, "CONVERT(INTEGER, x)"},
      // A column may hold a text or a number: each is read by its own rule.
      {T::TSQL, T::MySQL, "TRY_CONVERT", {"INT", "x"},
       "CASE WHEN COLLATION(x) <> 'binary' THEN CASE WHEN TRIM(CAST(x AS CHAR)) = '' THEN CAST(0 AS INT) "
       "WHEN CAST(x AS CHAR) RLIKE '^[[:space:]]*[-+]?[0-9]+[[:space:]]*$' THEN CASE WHEN CAST(CAST(x AS CHAR) AS "
       "DECIMAL(65, 30)) > -2147483648.5 AND CAST(CAST(x AS CHAR) AS DECIMAL(65, 30)) < 2147483647.5 THEN "
       "CAST(CAST(x AS CHAR) AS INT) END END ELSE CASE WHEN CAST(x AS DECIMAL(65, 30)) > -2147483649 AND "
       "CAST(x AS DECIMAL(65, 30)) < 2147483648 THEN CAST(TRUNCATE(CAST(x AS DECIMAL(65, 30)), 0) AS INT) END END"},
      // A text takes a whole number alone, and blanks are 0.
      {T::TSQL, T::MySQL, "TRY_CONVERT", {"INT", "CONCAT(a, 'x')"},
       "CASE WHEN TRIM(CAST(CONCAT(a, 'x') AS CHAR)) = '' THEN CAST(0 AS INT) WHEN CONCAT(a, 'x') RLIKE "
       "'^[[:space:]]*[-+]?[0-9]+[[:space:]]*$' THEN CASE WHEN CAST(CONCAT(a, 'x') AS DECIMAL(65, 30)) > -2147483648.5 "
       "AND CAST(CONCAT(a, 'x') AS DECIMAL(65, 30)) < 2147483647.5 THEN CAST(CONCAT(a, 'x') AS INT) END END"},
      {T::TSQL, T::MySQL, "CONVERT", {"VARCHAR(10)", "x"}, "CAST(x AS CHAR(10))"},
      {T::TSQL, T::PostgreSQL, "CONVERT", {"VARCHAR(10)", "x"}, "CAST(x AS VARCHAR(10))"},
      {T::TSQL, T::DuckDB, "CONVERT", {"DATETIME", "s", "120"}, "STRPTIME(s, '%Y-%m-%d %H:%M:%S')"},
      {T::TSQL, T::Spark, "CONVERT", {"DATETIME", "s", "120"}, "TO_TIMESTAMP(s, 'yyyy-MM-dd HH:mm:ss')"},
      {T::TSQL, T::Databricks, "CONVERT", {"DATE", "s", "112"}, "TO_DATE(s, 'yyyyMMdd')"},
      {T::TSQL, T::Snowflake, "CONVERT", {"DATE", "s", "112"}, "CAST(s AS DATE)"},
      {T::TSQL, T::MySQL, "CONVERT", {"VARCHAR(19)", "d", "121"}, "CAST(DATE_FORMAT(d, '%Y-%m-%d %T') AS CHAR(19))"},
      {T::TSQL, T::Spark, "CONVERT", {"VARCHAR", "d", "126"},
       "CAST(DATE_FORMAT(d, 'yyyy-MM-dd\\'T\\'HH:mm:ss.SSS') AS STRING)"},
      {T::TSQL, T::Spark, "TRY_CONVERT", {"VARCHAR", "d", "126"},
       "TRY_CAST(DATE_FORMAT(d, 'yyyy-MM-dd\\'T\\'HH:mm:ss.SSS') AS STRING)"},
      {T::TSQL, T::PostgreSQL, "CONVERT", {"VARCHAR(10)", "d", "999"}, "CAST(d AS VARCHAR(10))"},
      {T::TSQL, T::MySQL, "CONVERT", {"INT", "x", "1"}, "CAST(x AS INT)"},
      {T::TSQL, T::PostgreSQL, "CONVERT", {"VARCHAR(10)", "d", "style_column"}, "CAST(d AS VARCHAR(10))"},
      {T::TSQL, T::PostgreSQL, "CONVERT", {"1 + 2", "x"}, "CONVERT(1 + 2, x)"},
      {T::TSQL, T::PostgreSQL, "CONVERT", {"x"}, "CONVERT(x)"},
      // A style on a text type formats the value for every target that has a formatting call.
      {T::TSQL, T::DuckDB, "CONVERT", {"VARCHAR(10)", "d", "112"}, "STRFTIME(d, '%Y%m%d')"},
      {T::TSQL, T::Hive, "CONVERT", {"VARCHAR(10)", "d", "112"}, "DATE_FORMAT(d, 'yyyyMMdd')"},
      {T::TSQL, T::DuckDB, "CONVERT", {"DATETIME", "s", "126"}, "STRPTIME(s, '%Y-%m-%dT%H:%M:%S.%f')"},
      {T::TSQL, T::PostgreSQL, "CONVERT", {"VARCHAR(10)", "d", "112"}, "CAST(TO_CHAR(d, 'YYYYMMDD') AS VARCHAR(10))"},
      {T::TSQL, T::Redshift, "CONVERT", {"VARCHAR(10)", "d", "103"}, "CAST(TO_CHAR(d, 'DD/MM/YYYY') AS VARCHAR(10))"},
      {T::TSQL, T::SQLite, "CONVERT", {"VARCHAR(10)", "d", "101"}, "CAST(STRFTIME('%m/%d/%Y', d) AS TEXT(10))"},
      // Fractions of a second have no common spelling, and a text value is not reformatted.
      {T::TSQL, T::PostgreSQL, "CONVERT", {"VARCHAR(30)", "d", "121"}, "CAST(d AS VARCHAR(30))"},
      {T::TSQL, T::PostgreSQL, "CONVERT", {"VARCHAR(10)", "'2024-01-31'", "112"}, "CAST('2024-01-31' AS VARCHAR(10))"},
  });
}

// Parsing rules look at the pattern as well as the name. MySQL's STR_TO_DATE gives a date for
// '%Y-%m-%d' and a date with time once the pattern has hours, so the Trino text adds a cast to
// DATE just in the first case. Presto's default timestamp pattern needs no pattern on Hive and
// becomes a cast, while '%d/%m/%Y' is translated.
TEST(LaterNames, DateParsing) {
  // TO_TIMESTAMP with one operand differs by source: DuckDB reads it as seconds, giving
  // TIMESTAMP_SECONDS on BigQuery and FROM_UNIXTIME on Trino, and Spark reads it as a value to
  // cast. From Hive and Spark the DuckDB and Snowflake forms of TO_DATE use the TRY variants,
  // which answer NULL for a text that does not parse instead of stopping the query. From MySQL,
  // DATE_PARSE is not translated for Hive, as it is no MySQL name.
  run({
      {T::DuckDB, T::BigQuery, "STRPTIME", {"s", "'%Y-%m-%d %H:%M:%S'"}, "PARSE_TIMESTAMP('%F %T', s)"},
      {T::DuckDB, T::Hive, "STRPTIME", {"s", "fmt_column"}, "STRPTIME(s, fmt_column)"},
      {T::DuckDB, T::Hive, "STRPTIME", {"s", "'%Y-%m-%d'"}, "CAST(FROM_UNIXTIME(UNIX_TIMESTAMP(s, 'yyyy-MM-dd')) AS TIMESTAMP)"},
      {T::DuckDB, T::Spark, "STRPTIME", {"s", "fmt_column"}, "TO_TIMESTAMP(s, fmt_column)"},
      {T::DuckDB, T::Trino, "STRPTIME", {"s", "'%Y-%m-%d %H:%M:%S'"}, "DATE_PARSE(s, '%Y-%m-%d %T')"},
      {T::Presto, T::Hive, "DATE_PARSE", {"s", "'%Y-%m-%d %H:%i:%s'"}, "CAST(s AS TIMESTAMP)"},
      {T::Presto, T::Hive, "DATE_PARSE", {"s", "'%d/%m/%Y'"}, "TO_TIMESTAMP(s, 'dd/MM/yyyy')"},
      {T::Presto, T::DuckDB, "DATE_PARSE", {"s", "'%d/%m/%Y %H:%i'"}, "STRPTIME(s, '%d/%m/%Y %H:%M')"},
      {T::MySQL, T::Hive, "DATE_PARSE", {"s", "'%d/%m/%Y'"}, "DATE_PARSE(s, '%d/%m/%Y')"},
      {T::Spark, T::DuckDB, "TO_TIMESTAMP", {"s", "'yyyy-MM-dd'"}, "STRPTIME(s, '%Y-%m-%d')"},
      {T::DuckDB, T::BigQuery, "TO_TIMESTAMP", {"secs"}, "TIMESTAMP_SECONDS(secs)"},
      {T::DuckDB, T::Trino, "TO_TIMESTAMP", {"secs"}, "FROM_UNIXTIME(secs)"},
      {T::DuckDB, T::Snowflake, "TO_TIMESTAMP", {"secs"}, "TO_TIMESTAMP(secs)"},
      {T::Spark, T::Snowflake, "TO_TIMESTAMP", {"secs"}, "CAST(secs AS TIMESTAMP)"},
      {T::Doris, T::MySQL, "TO_DATE", {"s"}, "DATE(s)"},
      {T::Doris, T::DuckDB, "TO_DATE", {"s"}, "CAST(s AS DATE)"},
      {T::Hive, T::Snowflake, "TO_DATE", {"s"}, "TRY_TO_DATE(s, 'yyyy-mm-DD')"},
      {T::Hive, T::DuckDB, "TO_DATE", {"s"}, "TRY_CAST(s AS DATE)"},
      {T::Hive, T::Trino, "TO_DATE", {"s", "'yyyy-MM-dd'"}, "CAST(CAST(s AS TIMESTAMP) AS DATE)"},
      {T::Spark, T::Trino, "TO_DATE", {"s", "'dd/MM/yyyy'"}, "CAST(DATE_PARSE(s, '%d/%m/%Y') AS DATE)"},
      {T::Spark, T::Trino, "TO_DATE", {"s", "'dd/MM/yyyy HH:mm'"}, "CAST(DATE_PARSE(s, '%d/%m/%Y %H:%i') AS DATE)"},
      {T::Spark, T::DuckDB, "TO_DATE", {"s", "'dd/MM/yyyy'"}, "CAST(TRY_STRPTIME(s, '%d/%m/%Y') AS DATE)"},
      {T::Spark, T::Snowflake, "TO_DATE", {"s", "'dd/MM/yyyy'"}, "TRY_TO_DATE(s, 'dd/MM/yyyy')"},
      {T::Spark, T::PostgreSQL, "TO_DATE", {"s", "f"}, "TO_DATE(s, f)"},
      {T::MySQL, T::Trino, "STR_TO_DATE", {"s", "'%Y-%m-%d'"}, "CAST(DATE_PARSE(s, '%Y-%m-%d') AS DATE)"},
      {T::MySQL, T::Trino, "STR_TO_DATE", {"s", "'%Y-%m-%d %H:%i'"}, "DATE_PARSE(s, '%Y-%m-%d %H:%i')"},
      {T::MySQL, T::PostgreSQL, "STR_TO_DATE", {"s", "'%d.%m.%Y'"}, "CAST(TO_DATE(s, 'DD.MM.YYYY') AS TIMESTAMP)"},
  });
}


// TRUNC can cut a number or a date, and the operand decides which. x * 2 and CAST(x AS NUMBER) are
// numbers, so they are cut; the bare column x shows neither, and the call is refused, because a
// wrong guess would silently change the result. A text in second place, such as 'MM', names a unit
// and settles it as a date. T-SQL cuts with ROUND and a third operand of 1: 1.239 to 2 places
// gives 1.23, where plain rounding gives 1.24.
TEST(LaterNames, HandedOnAggregatesAndNumbers) {
  // TRY_DIVIDE puts its operands into a quotient, so a sum must gain parentheses: a + 1 and b give
  // (a + 1) / b, since a + 1 / b would divide just the 1. The guard b <> 0 is not true for a NULL
  // divisor either, and both cases end in NULL. PostgreSQL and SQLite also cast the dividend,
  // because their division of two integers drops the fraction: 1 / 2 would be 0.
  run({
      {T::DuckDB, T::Snowflake, "APPROX_QUANTILE", {"x", "0.5"}, "APPROX_PERCENTILE(x, 0.5)"},
      {T::TSQL, T::PostgreSQL, "COUNT_BIG", {"x"}, "COUNT(x)"},
      {T::TSQL, T::TSQL, "COUNT_BIG", {"x"}, "COUNT_BIG(x)"},
      {T::BigQuery, T::BigQuery, "logical_or", {"x"}, "logical_or(x)"},
      {T::DuckDB, T::MySQL, "logical_or", {"x"}, "LOGICAL_OR(x)"},
      {T::DuckDB, T::Spark, "logical_or", {"x"}, "BOOL_OR(x)"},
      {T::DuckDB, T::Databricks, "LOGICAL_AND", {"x"}, "BOOL_AND(x)"},
      {T::DuckDB, T::ClickHouse, "STDDEV", {"x"}, "stddevSamp(x)"},
      {T::DuckDB, T::ClickHouse, "VARIANCE", {"x"}, "varSamp(x)"},
      {T::DuckDB, T::PostgreSQL, "VARIANCE", {"x"}, "VARIANCE(x)"},
      {T::DuckDB, T::SQLite, "STRING_AGG", {"x", "','", "y"}, "GROUP_CONCAT(x, ',')"},
      {T::DuckDB, T::MySQL, "STRING_AGG", {"x", "','"}, "GROUP_CONCAT(x SEPARATOR ',')"},
      {T::DuckDB, T::PostgreSQL, "STRING_AGG", {"x", "','"}, "STRING_AGG(x, ',')"},
      {T::DuckDB, T::Snowflake, "STRING_AGG", {"x", "','"}, "STRING_AGG(x, ',')"},
      {T::DuckDB, T::BigQuery, "ISINF", {"x"}, "IS_INF(x)"},
      // Oracle's TRUNC of a value the text shows no type of may be a date's day: refused; a number's is cut.
      {T::Oracle, T::Spark, "TRUNC", {"x"}, "error: Unsupported: TRUNC of a value that may be a date or a number is not supported in spark"},
      {T::Oracle, T::Spark, "TRUNC", {"x * 2"}, "CAST(x * 2 AS BIGINT)"},
      // Spark's TRUNC is a date's: a number cut to places has no call there.
      {T::Oracle, T::Spark, "TRUNC", {"x", "2"}, "error: Unsupported: TRUNC to places is not supported in spark"},
      {T::Oracle, T::TSQL, "TRUNC", {"x", "2"}, "ROUND(x, 2, 1)"},
      {T::Oracle, T::TSQL, "TRUNC", {"x"}, "error: Unsupported: TRUNC of a value that may be a date or a number is not supported in tsql"},
      {T::Oracle, T::TSQL, "TRUNC", {"CAST(x AS NUMBER)"}, "ROUND(CAST(x AS NUMBER), 0, 1)"},
      {T::Snowflake, T::DuckDB, "TRUNC", {"x", "n"}, "TRUNC(x, CAST(n AS INT))"},
      {T::Snowflake, T::DuckDB, "TRUNC", {"x", "2"}, "TRUNC(x, 2)"},
      {T::MySQL, T::PostgreSQL, "TRUNCATE", {"x", "2"}, "TRUNC(CAST(x AS DECIMAL), 2)"},
      {T::PostgreSQL, T::MySQL, "trunc", {"x", "2"}, "TRUNCATE(x, 2)"},
      {T::PostgreSQL, T::ClickHouse, "TRUNC", {"x"}, "trunc(x)"},
      // A unit text makes TRUNC a date truncation.
      {T::Oracle, T::MySQL, "TRUNC", {"d", "'MM'"}, "STR_TO_DATE(CONCAT(YEAR(d), ' ', MONTH(d), ' 1'), '%Y %c %e')"},
      {T::Spark, T::Trino, "TRUNC", {"d", "'MM'"}, "DATE_TRUNC('month', d)"},
      {T::Spark, T::DuckDB, "TRY_DIVIDE", {"a + 1", "b"}, "CASE WHEN b <> 0 THEN (a + 1) / b ELSE NULL END"},
      {T::Spark, T::Snowflake, "TRY_DIVIDE", {"a + 1", "b"}, "IFF(b <> 0, (a + 1) / b, NULL)"},
      {T::Spark, T::Databricks, "try_divide", {"a", "b"}, "TRY_DIVIDE(a, b)"},
      // Engines without TRY_DIVIDE get the guarded quotient, with the fraction the source keeps.
      {T::Spark, T::PostgreSQL, "TRY_DIVIDE", {"a", "b + 1"},
       "CASE WHEN (b + 1) <> 0 THEN CAST(a AS DOUBLE PRECISION) / (b + 1) ELSE NULL END"},
      {T::Snowflake, T::MySQL, "TRY_DIVIDE", {"a", "b"}, "IF(b <> 0, a / b, NULL)"},
      {T::Spark, T::SQLite, "TRY_DIVIDE", {"a", "b"}, "IIF(b <> 0, CAST(a AS REAL) / b, NULL)"},
      {T::Spark, T::TSQL, "TRY_DIVIDE", {"a", "b"}, "IIF(b <> 0, a / b, NULL)"},
      {T::Spark, T::DuckDB, "TRY_DIVIDE", {"a"}, "TRY_DIVIDE(a)"},
      {T::Oracle, T::PostgreSQL, "DBMS_RANDOM.VALUE", {}, "RANDOM()"},
  });
}


// A unit argument that is no unit text (a sum, a call of two arguments) is kept with its call: read
// as text it would be DAY, or the call's name and first argument.
TEST(LaterNames, UnitExpressionsKeepTheCall) {
  // The row has no expected text, because the call itself is the expectation. The test builds that
  // text from the name and the operands, so it cannot drift away from them.
  struct UnitCase {
    T source;
    T target;
    const char* name;
    std::vector<std::string> args;
  };
  // The unit does not stand in the same place in each function: it is first in DATEADD and
  // TIMESTAMPDIFF, third in BigQuery's DATE_DIFF and second in its DATE_TRUNC. Each row puts h + x
  // or LEFT(h, 1) in the unit's place, one expression with no single name and one whose first name
  // could be taken for a unit.
  const std::vector<UnitCase> cases = {
      {T::TSQL, T::PostgreSQL, "DATEADD", {"h + x", "3", "d"}},
      {T::TSQL, T::Hive, "DATEADD", {"LEFT(h, 1)", "3", "d"}},
      {T::Snowflake, T::Spark, "DATEADD", {"h + x", "3", "d"}},
      {T::Snowflake, T::Hive, "DATE_ADD", {"h + x", "3", "d"}},
      {T::Trino, T::PostgreSQL, "DATE_ADD", {"LEFT(h, 1)", "3", "d"}},
      {T::MySQL, T::DuckDB, "TIMESTAMPDIFF", {"h + x", "a", "b"}},
      {T::TSQL, T::PostgreSQL, "DATEDIFF", {"LEFT(h, 1)", "a", "b"}},
      {T::DuckDB, T::PostgreSQL, "DATE_DIFF", {"h + x", "a", "b"}},
      {T::BigQuery, T::DuckDB, "DATE_DIFF", {"a", "b", "h + x"}},
      {T::BigQuery, T::DuckDB, "DATE_TRUNC", {"d", "LEFT(h, 1)"}},
      {T::BigQuery, T::DuckDB, "TIMESTAMP_TRUNC", {"d", "h + x"}},
      {T::TSQL, T::DuckDB, "DATETRUNC", {"h + x", "d"}},
      {T::TSQL, T::Spark, "DATEPART", {"h + x", "d"}},
      {T::TSQL, T::MySQL, "DATEPART", {"LEFT(h, 1)", "d"}},
  };
  // The pairs of dialects are ones whose rules do rewrite the same name when the unit is a plain
  // word, as T-SQL's DATEADD to PostgreSQL does with day. A call that comes back unchanged here is
  // therefore the work of the check on the unit.
  for (const UnitCase& c : cases) {
    // The text has to match what the generator writes, as it is compared and not merely shown.
    // Names are in upper case in the rows and operands are joined by a comma and a blank, so
    // LEFT(h, 1) must keep its inner blank.
    std::string call = std::string(c.name) + "(";
    for (std::size_t i = 0; i < c.args.size(); ++i) call += (i ? ", " : "") + c.args[i];
    call += ")";
    // The last field is left empty because normalised_text does not read it; the comparison is
    // made below, outside run.
    const std::string out = normalised_text({c.source, c.target, c.name, c.args, ""});
    // Two answers are accepted, the untouched call or a refusal, since some targets have no
    // function to hand the call to. Anything else means that the expression was read as a unit,
    // and the message then shows the answer it gave.
    EXPECT_TRUE(out == call || out.starts_with("error: Unsupported"))
        << dialect_name(c.source) << " -> " << dialect_name(c.target) << ": " << call << " gave " << out;
  }
}

// An amount has to be written where the target allows it. PostgreSQL's interval is a text, so a
// literal goes inside, '5 DAY', and a column multiplies one unit. Units that Spark cannot add
// directly are scaled: 2 quarters become 6 months, 2 weeks become 14 days, and n + 1 weeks become
// (n + 1) * 7. Without the parentheses, n + 1 * 7 would add 7 days to n.
TEST(LaterNames, DateArithmetic) {
  // Hive's ADD_MONTHS moves a month's last day to the last day of the new month, which T-SQL does
  // not. In a leap year 29 February plus a month gives 31 March there, and LEAST(29 - 31, 0) = -2
  // takes it back to 29 March. From 31 January the difference 31 - 29 = 2 is positive, so LEAST
  // gives 0 and 29 February stands. The Snowflake to MySQL row goes the other way: it adds the
  // days up to the month's end, but just when the start was a month's end.
  run({
      {T::TSQL, T::PostgreSQL, "DATEADD", {"dd", "5", "'2024-01-01'"}, "CAST('2024-01-01' AS TIMESTAMP) + INTERVAL '5 DAY'"},
      // A column amount cannot stand inside the interval's text: it multiplies one unit.
      {T::TSQL, T::PostgreSQL, "DATEADD", {"day", "n", "d"}, "d + INTERVAL '1 DAY' * n"},
      {T::TSQL, T::PostgreSQL, "DATEADD", {"day", "n + 1", "d"}, "d + INTERVAL '1 DAY' * (n + 1)"},
      // Neither engine has DATE_SUB(date, days).
      {T::Spark, T::PostgreSQL, "DATE_SUB", {"d", "2"}, "CAST(d AS DATE) - INTERVAL '2 DAY'"},
      {T::Spark, T::PostgreSQL, "DATE_SUB", {"d", "n + 1"}, "CAST(d AS DATE) - INTERVAL '1 DAY' * (n + 1)"},
      {T::Spark, T::MySQL, "DATE_SUB", {"d", "n"}, "DATE_SUB(CAST(d AS DATE), INTERVAL n DAY)"},
      {T::Hive, T::Spark, "DATE_SUB", {"d", "n"}, "DATE_SUB(d, n)"},
      // A sum keeps its parentheses when it is negated or scaled.
      {T::Spark, T::DuckDB, "DATE_SUB", {"d", "n + 1"}, "CAST(d AS DATE) + INTERVAL ((n + 1) * -1) DAY"},
      {T::Spark, T::Snowflake, "DATE_SUB", {"d", "n - 1"}, "DATEADD(DAY, (n - 1) * -1, CAST(d AS DATE))"},
      {T::TSQL, T::Spark, "DATEADD", {"wk", "n + 1", "d"}, "DATE_ADD(d, (n + 1) * 7)"},
      // DuckDB's own ADD_MONTHS keeps a month's last day; Spark's only clamps.
      {T::Spark, T::DuckDB, "ADD_MONTHS", {"d", "1"}, "d + INTERVAL 1 MONTH"},
      {T::Snowflake, T::DuckDB, "ADD_MONTHS", {"d", "1"}, "ADD_MONTHS(d, 1)"},
      {T::Spark, T::MySQL, "ADD_MONTHS", {"d", "n"}, "DATE_ADD(d, INTERVAL n MONTH)"},
      // MariaDB's ADD_MONTHS clamps: Snowflake's month ends are kept by hand, with the time of day
      // of a value whose type the text does not show.
      {T::Snowflake, T::MySQL, "ADD_MONTHS", {"d", "1"},
       "CASE WHEN DAY(d) = DAY(LAST_DAY(d)) THEN DATE_ADD(d, INTERVAL 1 MONTH) + (DAY(LAST_DAY(DATE_ADD(d, INTERVAL 1 "
       "MONTH))) - DAY(DATE_ADD(d, INTERVAL 1 MONTH))) * INTERVAL 1 DAY ELSE DATE_ADD(d, INTERVAL 1 MONTH) END"},
      {T::Snowflake, T::MySQL, "ADD_MONTHS", {"d + 1", "1"}, "ADD_MONTHS(d + 1, 1)"},
      {T::MySQL, T::MySQL, "ADD_MONTHS", {"d", "1"}, "ADD_MONTHS(d, 1)"},
      {T::TSQL, T::MySQL, "DATEADD", {"mm", "2", "d"}, "DATE_ADD(d, INTERVAL 2 MONTH)"},
      {T::Snowflake, T::BigQuery, "DATEADD", {"day", "1", "'2024-01-01'"}, "DATE_ADD(CAST('2024-01-01' AS DATETIME), INTERVAL 1 DAY)"},
      {T::TSQL, T::BigQuery, "DATEADD", {"day", "1", "'2024-01-01'"}, "DATE_ADD('2024-01-01', INTERVAL 1 DAY)"},
      {T::TSQL, T::Snowflake, "DATEADD", {"yy", "1", "'2024-01-01'"}, "DATEADD(YEAR, 1, CAST('2024-01-01' AS TIMESTAMP))"},
      {T::Snowflake, T::Snowflake, "DATEADD", {"day", "1", "'2024-01-01'"}, "DATEADD(DAY, 1, '2024-01-01')"},
      {T::Snowflake, T::DuckDB, "DATEADD", {"nanosecond", "5", "t"}, "MAKE_TIMESTAMP_NS(EPOCH_NS(CAST(t AS TIMESTAMP_NS)) + 5)"},
      {T::Snowflake, T::DuckDB, "DATEADD", {"hh", "5", "t"}, "t + INTERVAL 5 HOUR"},
      // Hive's ADD_MONTHS keeps month ends: the day is taken back where the new month has it.
      {T::TSQL, T::Hive, "DATEADD", {"month", "1", "d"}, "DATE_ADD(ADD_MONTHS(d, 1), LEAST(DAY(d) - DAY(ADD_MONTHS(d, 1)), 0))"},
      {T::TSQL, T::Hive, "DATEADD", {"day", "1", "d"}, "DATE_ADD(d, 1)"},
      {T::TSQL, T::Spark, "DATEADD", {"q", "2", "d"}, "ADD_MONTHS(d, 6)"},
      {T::TSQL, T::Spark, "DATEADD", {"q", "n", "d"}, "ADD_MONTHS(d, n * 3)"},
      {T::TSQL, T::Spark, "DATEADD", {"wk", "2", "d"}, "DATE_ADD(d, 14)"},
      {T::TSQL, T::Spark, "DATEADD", {"hour", "2", "d"}, "DATEADD(HOUR, 2, d)"},
      {T::Snowflake, T::Spark, "DATEADD", {"day", "1", "d"}, "DATE_ADD(DAY, 1, d)"},
      {T::Snowflake, T::Trino, "DATEADD", {"day", "1", "'2024-01-01'"}, "DATE_ADD('DAY', 1, CAST('2024-01-01' AS TIMESTAMP))"},
      {T::MySQL, T::TSQL, "DATEADD", {"mi", "2", "'x'"}, "DATEADD(MINUTE, 2, CAST('x' AS DATETIME2))"},
      {T::Spark, T::TSQL, "DATEADD", {"mi", "2", "'x'"}, "DATEADD(MINUTE, 2, 'x')"},
      {T::Snowflake, T::Databricks, "DATEADD", {"day", "1", "d"}, "DATEADD(DAY, 1, d)"},
      {T::MySQL, T::Databricks, "DATEADD", {"day", "1", "d"}, "DATE_ADD(DAY, 1, d)"},
      {T::TSQL, T::Oracle, "DATEADD", {"day", "1", "d"}, "d + NUMTODSINTERVAL(1, 'DAY')"},
      {T::TSQL, T::Oracle, "DATEADD", {"day", "1"}, "DATEADD(day, 1)"},
      {T::Spark, T::DuckDB, "DATE_ADD", {"d", "3", "'day'"}, "d + INTERVAL 3 DAY"},
      {T::Spark, T::DuckDB, "DATE_ADD", {"'day'", "3", "d"}, "d + INTERVAL 3 DAY"},
      {T::Trino, T::PostgreSQL, "DATE_ADD", {"'day'", "3", "d"}, "d + INTERVAL '3 DAY'"},
      // SQLite's transform writes the sum as the modifier call that keeps a time of day.
      {T::Trino, T::SQLite, "DATE_ADD", {"'day'", "3", "d"}, "d + INTERVAL 3 DAY"},
      {T::Trino, T::SQLite, "DATE_ADD", {"'hour'", "n", "d"}, "d + INTERVAL n HOUR"},
      {T::Trino, T::SQLite, "DATE_ADD", {"'millisecond'", "3", "d"}, "error: Unsupported: DATE_ADD by MILLISECOND is not supported in sqlite"},
      {T::Trino, T::Snowflake, "DATE_ADD", {"'month'", "3", "d"}, "DATEADD(MONTH, 3, d)"},
      {T::Trino, T::Spark, "DATE_ADD", {"'month'", "3", "d"}, "DATEADD(MONTH, 3, d)"},
      {T::Trino, T::Spark, "DATE_ADD", {"'day'", "3", "d"}, "DATE_ADD(d, 3)"},
      {T::Hive, T::Trino, "DATE_ADD", {"'2024-01-01'", "7"}, "DATE_ADD('DAY', 7, CAST('2024-01-01' AS DATE))"},
      {T::Spark, T::BigQuery, "DATE_ADD", {"d", "n + 1"}, "DATE_ADD(CAST(d AS DATE), INTERVAL (n + 1) DAY)"},
      {T::Spark, T::DuckDB, "DATE_ADD", {"'2024-01-01'", "n"}, "CAST('2024-01-01' AS DATE) + INTERVAL (n) DAY"},
      {T::Spark, T::PostgreSQL, "DATE_ADD", {"d", "7"}, "CAST(d AS DATE) + INTERVAL '7 DAY'"},
      {T::Spark, T::MySQL, "DATE_ADD", {"d", "7"}, "DATE_ADD(CAST(d AS DATE), INTERVAL 7 DAY)"},
      {T::Spark, T::TSQL, "DATE_ADD", {"'2024-01-01'", "7"}, "DATEADD(DAY, 7, CAST(CAST('2024-01-01' AS DATETIME2) AS DATE))"},
      {T::MySQL, T::PostgreSQL, "DATE_ADD", {"d", "INTERVAL 2 MONTH"}, "d + INTERVAL '2 MONTH'"},
      {T::MySQL, T::PostgreSQL, "DATE_ADD", {"d", "INTERVAL k MONTH"}, "d + INTERVAL '1 MONTH' * k"},
      {T::MySQL, T::DuckDB, "date_add", {"d", "INTERVAL 2 MONTH"}, "DATE_ADD(d, INTERVAL 2 MONTH)"},
      {T::Snowflake, T::Snowflake, "ADD_MONTHS", {"d", "1"}, "ADD_MONTHS(d, 1)"},
      {T::Spark, T::Snowflake, "ADD_MONTHS", {"d", "1"}, "DATEADD(MONTH, 1, d)"},
      {T::Spark, T::DuckDB, "ADD_MONTHS", {"d", "1"}, "d + INTERVAL 1 MONTH"},
      {T::Spark, T::TSQL, "ADD_MONTHS", {"'2024-01-31'", "1"}, "DATEADD(MONTH, 1, CAST('2024-01-31' AS DATETIME2))"},
      {T::Spark, T::DuckDB, "DATE_SUB", {"d", "3"}, "CAST(d AS DATE) + INTERVAL (3 * -1) DAY"},
      {T::Spark, T::Snowflake, "DATE_SUB", {"'2024-01-01'", "3"}, "DATEADD(DAY, 3 * -1, CAST(CAST('2024-01-01' AS TIMESTAMP) AS DATE))"},
      {T::MySQL, T::DuckDB, "DATE_SUB", {"d", "3"}, "DATE_SUB(d, 3)"},
      // A unit the interval cannot hold is not read as DAY.
      {T::TSQL, T::DuckDB, "DATEADD", {"ns", "10", "t"}, "DATEADD(ns, 10, t)"},
      {T::Snowflake, T::DuckDB, "DATEADD", {"ns", "10", "t"}, "MAKE_TIMESTAMP_NS(EPOCH_NS(CAST(t AS TIMESTAMP_NS)) + 10)"},
      {T::Snowflake, T::BigQuery, "DATEADD", {"hours", "2", "t"}, "DATEADD(hours, 2, t)"},
      {T::Trino, T::DuckDB, "DATE_ADD", {"'fortnight'", "2", "t"}, "DATE_ADD('fortnight', 2, t)"},
      {T::Hive, T::Oracle, "MONTHS_ADD", {"d", "1"}, "ADD_MONTHS(d, 1)"},
  });
}

// Two kinds of count must not be mixed. T-SQL's and Snowflake's DATEDIFF count the boundaries
// crossed, while MySQL's TIMESTAMPDIFF and Spark's three-operand DATEDIFF count whole units
// elapsed. From 10:59 to 11:01 is one hour by the first and none by the second. The boundary rules
// therefore cut both times down to the unit before subtracting, and the elapsed rules subtract
// first and divide after. Operands also change order: the two-operand form has the end first, the
// unit form the start.
TEST(LaterNames, DateDifferences) {
  // PostgreSQL's weeks begin on Monday, so T-SQL's Sunday weeks add a day before the cut: Saturday
  // the 6th becomes Sunday the 7th and is cut to Monday the 1st, Sunday the 7th becomes Monday the
  // 8th and stays, and (8 - 1) / 7 = 1 week. The division by 30.436875, the mean length of a
  // month, is rounded to number the months: the first of February in year 1 is 31 days on, 1.02,
  // so 1, and the first of March is 59 days on, 1.94, so 2.
  run({
      {T::Hive, T::DuckDB, "DATEDIFF", {"e", "TRY_CAST(c AS DATE)"}, "DATE_DIFF('DAY', TRY_CAST(c AS DATE), CAST(e AS DATE))"},
      {T::Hive, T::DuckDB, "DATEDIFF", {"e", "to_date(c)"}, "DATE_DIFF('DAY', TRY_CAST(c AS DATE), CAST(e AS DATE))"},
      {T::Generic, T::DuckDB, "DATEDIFF", {"'2024-02-01'", "s"}, "DATE_DIFF('DAY', s, CAST('2024-02-01' AS DATE))"},
      // From MySQL the first name match takes DuckDB, Redshift, Snowflake and three more targets.
      {T::MySQL, T::DuckDB, "DATEDIFF", {"'2024-02-01'", "s"}, "DATEDIFF(DAY, s, CAST('2024-02-01' AS DATE))"},
      {T::Spark, T::Trino, "DATEDIFF", {"e", "to_date(s)"},
       "DATE_DIFF('DAY', CAST(CAST(CAST(CAST(s AS TIMESTAMP) AS DATE) AS TIMESTAMP) AS DATE), CAST(CAST(e AS TIMESTAMP) AS "
       "DATE))"},
      {T::MySQL, T::Trino, "DATEDIFF", {"e", "s"}, "DATE_DIFF('DAY', s, e)"},
      {T::MySQL, T::Redshift, "DATEDIFF", {"e", "s"}, "DATEDIFF(DAY, s, e)"},
      {T::Generic, T::Snowflake, "datediff", {"e", "s"}, "DATEDIFF(e, s)"},
      {T::SQLite, T::SQLite, "DATEDIFF", {"'2024-02-01'", "'2024-01-01'", "'hour'"},
       "CAST((JULIANDAY('2024-02-01') - JULIANDAY('2024-01-01')) * 24.0 AS INTEGER)"},
      {T::SQLite, T::Snowflake, "DATEDIFF", {"x", "y", "'day'"}, "DATEDIFF(DAY, x, y)"},
      {T::Hive, T::Hive, "DATEDIFF", {"week", "s", "e"}, "CAST(DATEDIFF(e, s) / 7 AS INT)"},
      {T::Hive, T::Hive, "DATEDIFF", {"month", "s", "e"}, "CAST(MONTHS_BETWEEN(e, s) AS INT)"},
      {T::Snowflake, T::DuckDB, "DATEDIFF", {"week", "s", "e"},
       "DATE_DIFF('WEEK', DATE_TRUNC('WEEK', CAST(s AS DATE)), DATE_TRUNC('WEEK', CAST(e AS DATE)))"},
      {T::Snowflake, T::DuckDB, "DATEDIFF", {"nanosecond", "s", "e"},
       "EPOCH_NS(CAST(e AS TIMESTAMP_NS)) - EPOCH_NS(CAST(s AS TIMESTAMP_NS))"},
      {T::Snowflake, T::DuckDB, "DATEDIFF", {"day", "s", "e"}, "DATE_DIFF('DAY', CAST(s AS DATE), CAST(e AS DATE))"},
      {T::TSQL, T::DuckDB, "DATEDIFF", {"day", "s", "e"}, "DATE_DIFF('DAY', CAST(s AS TIMESTAMP), CAST(e AS TIMESTAMP))"},
      {T::MySQL, T::BigQuery, "DATEDIFF", {"day", "'2024-01-01'", "e"}, "DATE_DIFF(e, CAST('2024-01-01' AS DATETIME), DAY)"},
      {T::TSQL, T::BigQuery, "DATEDIFF", {"day", "s", "e"}, "DATE_DIFF(CAST(e AS DATETIME), CAST(s AS DATETIME), DAY)"},
      {T::Spark, T::Snowflake, "DATEDIFF", {"day", "'2024-01-01'", "e"}, "DATEDIFF(DAY, _VERNATIC_TO_DATE('2024-01-01'), e)"},
      {T::Snowflake, T::Trino, "DATEDIFF", {"hour", "s", "e"}, "DATE_DIFF('HOUR', CAST(s AS TIMESTAMP), CAST(e AS TIMESTAMP))"},
      {T::Snowflake, T::Spark, "DATEDIFF", {"hour", "s", "e"}, "DATEDIFF(HOUR, s, e)"},
      {T::Spark, T::Redshift, "DATEDIFF", {"day", "'2024-01-01'", "e"}, "DATEDIFF(DAY, CAST('2024-01-01' AS DATE), e)"},
      {T::Snowflake, T::TSQL, "DATEDIFF", {"day", "s", "e"}, "DATEDIFF(DAY, s, e)"},
      // Boundaries crossed, from the calendar fields: 31 January to 1 February is one month.
      {T::TSQL, T::PostgreSQL, "DATEDIFF", {"month", "s", "e"},
       "CAST((EXTRACT(YEAR FROM e) - EXTRACT(YEAR FROM s)) * 12 + EXTRACT(MONTH FROM e) - EXTRACT(MONTH FROM s) AS BIGINT)"},
      {T::Snowflake, T::MySQL, "DATEDIFF", {"quarter", "s", "'2024-01-01'"},
       "(EXTRACT(YEAR FROM '2024-01-01') - EXTRACT(YEAR FROM s)) * 4 + EXTRACT(QUARTER FROM '2024-01-01') - EXTRACT(QUARTER FROM s)"},
      {T::Redshift, T::SQLite, "DATEDIFF", {"year", "s", "e"}, "EXTRACT(YEAR FROM e) - EXTRACT(YEAR FROM s)"},
      {T::TSQL, T::PostgreSQL, "DATEDIFF", {"year", "'2023-12-31'", "e"},
       "CAST(EXTRACT(YEAR FROM e) - EXTRACT(YEAR FROM CAST('2023-12-31' AS TIMESTAMP)) AS BIGINT)"},
      {T::TSQL, T::PostgreSQL, "DATEDIFF", {"day", "s", "e"}, "CAST(e AS DATE) - CAST(s AS DATE)"},
      {T::TSQL, T::MySQL, "DATEDIFF", {"dd", "s", "e"}, "DATEDIFF(e, s)"},
      {T::TSQL, T::MySQL, "DATEDIFF", {"hour", "s", "e"},
       "TIMESTAMPDIFF(HOUR, DATE_FORMAT(s, '%Y-%m-%d %H:00:00'), DATE_FORMAT(e, '%Y-%m-%d %H:00:00'))"},
      // SQLite: whole Unix seconds of the times cut down to the unit, never a scaled real number.
      {T::TSQL, T::SQLite, "DATEDIFF", {"hour", "s", "e"},
       "CAST((CAST(STRFTIME('%s', STRFTIME('%Y-%m-%d %H:00:00', e)) AS INTEGER) - CAST(STRFTIME('%s', STRFTIME('%Y-%m-%d "
       "%H:00:00', s)) AS INTEGER)) / 3600 AS INTEGER)"},
      {T::Snowflake, T::SQLite, "DATEDIFF", {"second", "s", "e"},
       "(CAST(STRFTIME('%s', STRFTIME('%Y-%m-%d %H:%M:%S', e)) AS INTEGER) - CAST(STRFTIME('%s', STRFTIME('%Y-%m-%d "
       "%H:%M:%S', s)) AS INTEGER))"},
      {T::TSQL, T::PostgreSQL, "DATEDIFF", {"minute", "s", "e"},
       "CAST(EXTRACT(EPOCH FROM DATE_TRUNC('MINUTE', CAST(e AS TIMESTAMP)) - DATE_TRUNC('MINUTE', CAST(s AS TIMESTAMP))) / 60 AS BIGINT)"},
      // Weeks: T-SQL's begin on Sunday, Snowflake's on Monday.
      {T::TSQL, T::PostgreSQL, "DATEDIFF", {"wk", "s", "e"},
       "(CAST(DATE_TRUNC('WEEK', CAST(e AS DATE) + 1) AS DATE) - CAST(DATE_TRUNC('WEEK', CAST(s AS DATE) + 1) AS DATE)) / 7"},
      {T::Snowflake, T::MySQL, "DATEDIFF", {"week", "s", "e"}, "((TO_DAYS(e) - (WEEKDAY(e))) - (TO_DAYS(s) - (WEEKDAY(s)))) / 7"},
      {T::TSQL, T::SQLite, "DATEDIFF", {"week", "s", "e"},
       "CAST((JULIANDAY(DATE(e, '-6 days', 'weekday 0')) - JULIANDAY(DATE(s, '-6 days', 'weekday 0'))) / 7 AS INTEGER)"},
      {T::TSQL, T::DuckDB, "DATEDIFF", {"week", "s", "e"},
       "DATE_DIFF('WEEK', DATE_TRUNC('WEEK', CAST(s AS DATE) + 1), DATE_TRUNC('WEEK', CAST(e AS DATE) + 1))"},
      {T::TSQL, T::MySQL, "DATEDIFF", {"year", "s", "GETDATE()"}, "EXTRACT(YEAR FROM GETDATE()) - EXTRACT(YEAR FROM s)"},
      // An operand that is neither a column nor a literal is read once: MySQL forms that never
      // repeat it, where the other targets' rules decline.
      {T::TSQL, T::MySQL, "DATEDIFF", {"month", "s", "e + 1"},
       "PERIOD_DIFF(EXTRACT(YEAR_MONTH FROM e + 1), EXTRACT(YEAR_MONTH FROM s))"},
      {T::TSQL, T::MySQL, "DATEDIFF", {"qq", "CONCAT(s, '')", "e + 1"},
       "FLOOR(PERIOD_DIFF(EXTRACT(YEAR_MONTH FROM e + 1), 100001) / 3) - FLOOR(PERIOD_DIFF(EXTRACT(YEAR_MONTH FROM "
       "CONCAT(s, '')), 100001) / 3)"},
      {T::TSQL, T::MySQL, "DATEDIFF", {"year", "s", "e + 1"}, "YEAR(e + 1) - YEAR(s)"},
      {T::TSQL, T::MySQL, "DATEDIFF", {"day", "s", "e + 1"}, "DATEDIFF(e + 1, s)"},
      {T::TSQL, T::MySQL, "DATEDIFF", {"week", "s", "e + 1"}, "FLOOR((TO_DAYS(e + 1) - 1) / 7) - FLOOR((TO_DAYS(s) - 1) / 7)"},
      {T::Snowflake, T::MySQL, "DATEDIFF", {"week", "s", "e + 1"}, "FLOOR((TO_DAYS(e + 1) - 2) / 7) - FLOOR((TO_DAYS(s) - 2) / 7)"},
      // PostgreSQL and SQLite: month numbers from the days to the first of the month.
      {T::TSQL, T::PostgreSQL, "DATEDIFF", {"month", "s", "e + 1"},
       "CAST(ROUND((CAST(DATE_TRUNC('MONTH', e + 1) AS DATE) - CAST('0001-01-01' AS DATE)) / 30.436875) - "
       "ROUND((CAST(DATE_TRUNC('MONTH', s) AS DATE) - CAST('0001-01-01' AS DATE)) / 30.436875) AS BIGINT)"},
      {T::TSQL, T::SQLite, "DATEDIFF", {"quarter", "s", "e + 1"},
       "CAST(CAST(ROUND((JULIANDAY(DATE(e + 1, 'start of month')) - JULIANDAY('0001-01-01')) / 30.436875) / 3 AS INTEGER) "
       "- CAST(ROUND((JULIANDAY(DATE(s, 'start of month')) - JULIANDAY('0001-01-01')) / 30.436875) / 3 AS INTEGER) AS "
       "INTEGER)"},
      {T::TSQL, T::PostgreSQL, "DATEDIFF", {"year", "s", "e + 1"},
       "CAST(EXTRACT(YEAR FROM e + 1) - EXTRACT(YEAR FROM s) AS BIGINT)"},
      // Spark's three-argument DATEDIFF counts whole units, as the other rules do.
      {T::Spark, T::PostgreSQL, "DATEDIFF", {"month", "s", "e"}, "DATEDIFF(MONTH, s, e)"},
      {T::Spark, T::MySQL, "DATEDIFF", {"month", "'2024-01-31'", "e"}, "TIMESTAMPDIFF(MONTH, CAST('2024-01-31' AS DATE), e)"},
      {T::Spark, T::DuckDB, "DATEDIFF", {"hour", "s", "e"}, "DATE_SUB('HOUR', s, e)"},
      {T::Spark, T::DuckDB, "DATEDIFF", {"month", "'2024-01-31'", "e"},
       "EXTRACT(YEAR FROM AGE(e, CAST('2024-01-31' AS DATE))) * 12 + EXTRACT(MONTH FROM AGE(e, CAST('2024-01-31' AS DATE)))"},
      {T::Spark, T::SQLite, "DATEDIFF", {"minute", "s", "e"},
       "CAST((CAST(ROUND(JULIANDAY(e) * 86400000.0) AS INTEGER) - CAST(ROUND(JULIANDAY(s) * 86400000.0) AS INTEGER)) / 60000 AS INTEGER)"},
      // Months not yet come round again (the end's day and time before the start's) are not counted.
      {T::Spark, T::SQLite, "DATEDIFF", {"month", "s", "e"},
       "CASE WHEN ((CAST(STRFTIME('%Y', e) AS INTEGER) - CAST(STRFTIME('%Y', s) AS INTEGER)) * 12 + CAST(STRFTIME('%m', e) "
       "AS INTEGER) - CAST(STRFTIME('%m', s) AS INTEGER)) > 0 AND STRFTIME('%d %H:%M:%f', e) < STRFTIME('%d %H:%M:%f', s) "
       "THEN ((CAST(STRFTIME('%Y', e) AS INTEGER) - CAST(STRFTIME('%Y', s) AS INTEGER)) * 12 + CAST(STRFTIME('%m', e) AS "
       "INTEGER) - CAST(STRFTIME('%m', s) AS INTEGER)) - 1 WHEN ((CAST(STRFTIME('%Y', e) AS INTEGER) - CAST(STRFTIME('%Y', "
       "s) AS INTEGER)) * 12 + CAST(STRFTIME('%m', e) AS INTEGER) - CAST(STRFTIME('%m', s) AS INTEGER)) < 0 AND "
       "STRFTIME('%d %H:%M:%f', e) > STRFTIME('%d %H:%M:%f', s) THEN ((CAST(STRFTIME('%Y', e) AS INTEGER) - "
       "CAST(STRFTIME('%Y', s) AS INTEGER)) * 12 + CAST(STRFTIME('%m', e) AS INTEGER) - CAST(STRFTIME('%m', s) AS INTEGER)) "
       "+ 1 ELSE ((CAST(STRFTIME('%Y', e) AS INTEGER) - CAST(STRFTIME('%Y', s) AS INTEGER)) * 12 + CAST(STRFTIME('%m', e) "
       "AS INTEGER) - CAST(STRFTIME('%m', s) AS INTEGER)) END"},
      // An operand read several times must be cheap: otherwise the years are refused, since no
      // count of days divides into years.
      {T::Spark, T::SQLite, "DATEDIFF", {"year", "s", "e + 1"}, "error: Unsupported: DATEDIFF of YEAR is not supported in sqlite"},
      // MySQL's and Spark's TIMESTAMPDIFF count whole units elapsed; DuckDB's DATE_DIFF counts
      // boundaries, its DATE_SUB whole units, but a month from 31 January to 29 February, where
      // MySQL counts none: MySQL's months are AGE's.
      {T::MySQL, T::DuckDB, "TIMESTAMPDIFF", {"month", "'2024-01-31'", "e"},
       "EXTRACT(YEAR FROM AGE(e, CAST('2024-01-31' AS DATE))) * 12 + EXTRACT(MONTH FROM AGE(e, CAST('2024-01-31' AS "
       "DATE)))"},
      {T::MySQL, T::DuckDB, "TIMESTAMPDIFF", {"year", "s", "e"}, "EXTRACT(YEAR FROM AGE(e, s))"},
      {T::MySQL, T::DuckDB, "TIMESTAMPDIFF", {"quarter", "s", "CURRENT_DATE"},
       "TRUNC((EXTRACT(YEAR FROM AGE(CURRENT_DATE(), s)) * 12 + EXTRACT(MONTH FROM AGE(CURRENT_DATE(), s))) / 3)"},
      {T::MySQL, T::DuckDB, "TIMESTAMPDIFF", {"month", "s", "e + 1"},
       "error: Unsupported: TIMESTAMPDIFF of MONTH over computed operands is not supported in duckdb"},
      {T::MySQL, T::DuckDB, "TIMESTAMPDIFF", {"day", "s", "e + 1"}, "DATE_SUB('DAY', s, e + 1)"},
      {T::Spark, T::DuckDB, "TIMESTAMPDIFF", {"hour", "s", "e"}, "DATE_SUB('HOUR', s, e)"},
      {T::MySQL, T::SQLite, "TIMESTAMPDIFF", {"second", "s", "e"},
       "CAST((CAST(ROUND(JULIANDAY(e) * 86400000.0) AS INTEGER) - CAST(ROUND(JULIANDAY(s) * 86400000.0) AS INTEGER)) / 1000 AS INTEGER)"},
      {T::MySQL, T::SQLite, "TIMESTAMPDIFF", {"year", "s", "e + 1"},
       "error: Unsupported: TIMESTAMPDIFF of YEAR over computed operands is not supported in sqlite"},
      // Boundary counters and other targets keep their own rules.
      {T::Snowflake, T::DuckDB, "TIMESTAMPDIFF", {"month", "s", "e"}, "TIMESTAMPDIFF(month, s, e)"},
      {T::MySQL, T::PostgreSQL, "TIMESTAMPDIFF", {"month", "s", "e"}, "TIMESTAMPDIFF(month, s, e)"},
      {T::DuckDB, T::ClickHouse, "DATE_DIFF", {"'month'", "s", "e"}, "DATE_DIFF(MONTH, s, e)"},
      {T::DuckDB, T::Trino, "DATE_DIFF", {"'month'", "s", "e"}, "DATE_DIFF('MONTH', s, e)"},
      // DuckDB's boundaries crossed on MySQL, whose DATEDIFF takes no unit; its weeks are seven days.
      {T::DuckDB, T::MySQL, "DATE_DIFF", {"'day'", "s", "e"}, "DATEDIFF(e, s)"},
      {T::DuckDB, T::MySQL, "DATE_DIFF", {"'week'", "s", "e"}, "TRUNCATE(DATEDIFF(e, s) / 7, 0)"},
      {T::DuckDB, T::PostgreSQL, "DATE_DIFF", {"'week'", "s", "e"}, "(CAST(e AS DATE) - CAST(s AS DATE)) / 7"},
      {T::DuckDB, T::SQLite, "DATE_DIFF", {"'week'", "s", "e"}, "CAST((JULIANDAY(DATE(e)) - JULIANDAY(DATE(s))) / 7 AS INTEGER)"},
      {T::DuckDB, T::PostgreSQL, "DATE_DIFF", {"'month'", "s", "e"},
       "CAST((EXTRACT(YEAR FROM e) - EXTRACT(YEAR FROM s)) * 12 + EXTRACT(MONTH FROM e) - EXTRACT(MONTH FROM s) AS BIGINT)"},
      {T::DuckDB, T::MySQL, "DATE_DIFF", {"'year'", "s", "e"}, "EXTRACT(YEAR FROM e) - EXTRACT(YEAR FROM s)"},
      {T::DuckDB, T::MySQL, "DATE_DIFF", {"'month'", "s", "e + 1"},
       "PERIOD_DIFF(EXTRACT(YEAR_MONTH FROM e + 1), EXTRACT(YEAR_MONTH FROM s))"},
      {T::DuckDB, T::MySQL, "DATE_DIFF", {"'millisecond'", "s", "e"},
       "error: Unsupported: DATE_DIFF of MILLISECOND is not supported in mysql"},
      {T::DuckDB, T::MySQL, "DATEDIFF", {"'week'", "s", "e"}, "TRUNCATE(DATEDIFF(e, s) / 7, 0)"},
      // MySQL's DATEDIFF takes no unit: a difference no rule writes is refused, not passed on.
      {T::Redshift, T::MySQL, "DATEDIFF", {"week", "s", "e"}, "error: Unsupported: DATEDIFF of WEEK is not supported in mysql"},
      {T::TSQL, T::MySQL, "DATEDIFF", {"ms", "s", "e"}, "error: Unsupported: DATEDIFF of MILLISECOND is not supported in mysql"},
      {T::DuckDB, T::Snowflake, "DATE_DIFF", {"'month'", "s", "e"}, "DATEDIFF(MONTH, s, e)"},
      {T::Spark, T::Trino, "MONTHS_BETWEEN", {"a", "b"}, "DATE_DIFF('MONTH', b, a)"},
      {T::Spark, T::Snowflake, "MONTHS_BETWEEN", {"a", "b"}, "DATEDIFF(MONTH, b, a)"},
      // Spark rounds to 8 places.
      {T::Spark, T::DuckDB, "MONTHS_BETWEEN", {"'2024-03-31'", "'2024-02-29'"},
       "ROUND(DATE_DIFF('MONTH', CAST('2024-02-29' AS DATE), CAST('2024-03-31' AS DATE)) + CASE WHEN DAY(CAST('2024-03-31' "
       "AS DATE)) = DAY(LAST_DAY(CAST('2024-03-31' AS DATE))) AND DAY(CAST('2024-02-29' AS DATE)) = "
       "DAY(LAST_DAY(CAST('2024-02-29' AS DATE))) THEN 0 ELSE (DAY(CAST('2024-03-31' AS DATE)) - DAY(CAST('2024-02-29' AS "
       "DATE))) / 31.0 END, 8)"},
      {T::Spark, T::MySQL, "MONTHS_BETWEEN", {"a", "b"},
       "ROUND((EXTRACT(YEAR FROM a) - EXTRACT(YEAR FROM b)) * 12 + EXTRACT(MONTH FROM a) - EXTRACT(MONTH FROM b) + CASE "
       "WHEN EXTRACT(DAY FROM a) = EXTRACT(DAY FROM LAST_DAY(a)) AND EXTRACT(DAY FROM b) = EXTRACT(DAY FROM LAST_DAY(b)) "
       "THEN 0 ELSE (EXTRACT(DAY FROM a) - EXTRACT(DAY FROM b)) / 31e0 END, 8)"},
      // Oracle's DATE holds a time of day that the fraction counts: its call is not written from days.
      {T::Oracle, T::MySQL, "MONTHS_BETWEEN", {"a", "b"}, "MONTHS_BETWEEN(a, b)"},
      // The rounding flag is followed where the count is written from the fields; a computed one
      // cannot be, and a target with the call is handed the two-argument call again.
      {T::Snowflake, T::DuckDB, "MONTHS_BETWEEN", {"a", "b", "TRUE"},
       "ROUND(DATE_DIFF('MONTH', b, a) + CASE WHEN DAY(a) = DAY(LAST_DAY(a)) AND DAY(b) = DAY(LAST_DAY(b)) THEN 0 ELSE "
       "(DAY(a) - DAY(b)) / 31.0 END, 8)"},
      {T::Spark, T::DuckDB, "MONTHS_BETWEEN", {"a", "b", "FALSE"},
       "DATE_DIFF('MONTH', b, a) + CASE WHEN DAY(a) = DAY(LAST_DAY(a)) AND DAY(b) = DAY(LAST_DAY(b)) THEN 0 ELSE (DAY(a) - "
       "DAY(b)) / 31.0 END"},
      {T::Spark, T::PostgreSQL, "MONTHS_BETWEEN", {"a", "b", "r"},
       "error: Unsupported: MONTHS_BETWEEN with a computed rounding flag is not supported in postgresql"},
      {T::Spark, T::SQLite, "MONTHS_BETWEEN", {"TIMESTAMP '2024-01-01 10:00:00'", "b"},
       "error: Unsupported: MONTHS_BETWEEN of a time of day is not supported in sqlite"},
      {T::Spark, T::PostgreSQL, "MONTHS_BETWEEN", {"ADD_MONTHS(a, 1)", "b"},
       "error: Unsupported: MONTHS_BETWEEN of a computed date is not supported in postgresql"},
      {T::Spark, T::Trino, "MONTHS_BETWEEN", {"a", "b", "TRUE"}, "DATE_DIFF('MONTH', b, a)"},
      // Counted from year 1, MySQL's day 366: MySQL's year 0 has no leap day, DuckDB's has, and
      // PostgreSQL has no year 0.
      {T::MySQL, T::MySQL, "TO_DAYS", {"d"}, "(DATEDIFF(d, '0001-01-01') + 366)"},
      {T::MySQL, T::DuckDB, "TO_DAYS", {"d"}, "(DATE_DIFF('DAY', CAST('0001-01-01' AS DATE), CAST(d AS DATE)) + 366)"},
      {T::MySQL, T::PostgreSQL, "TO_DAYS", {"d"}, "(CAST(d AS DATE) - CAST('0001-01-01' AS DATE) + 366)"},
  });
}


// These calls take no data, so the rows turn on parentheses and operand counts. PostgreSQL writes
// CURRENT_SCHEMA without parentheses, MySQL uses SCHEMA() and SQLite gets the constant 'main', the
// name of its primary database. A single operand of SCHEMA_NAME is dropped for MySQL, while two
// keep the call there; SQLite answers 'main' even for two.
TEST(LaterNames, SchemaVersionAndClock) {
  // Oracle's SYSDATE carries no zone and DuckDB's current timestamp does, so AT TIME ZONE 'UTC'
  // makes it a plain time; T-SQL's GETDATE goes to the same function without that step. GETDATE
  // with an operand is not the clock call the rule knows, and it is returned as written.
  run({
      {T::PostgreSQL, T::Snowflake, "CURRENT_SCHEMAS", {"TRUE"}, "CURRENT_SCHEMAS()"},
      {T::Snowflake, T::PostgreSQL, "current_schema", {}, "CURRENT_SCHEMA"},
      {T::Snowflake, T::SQLite, "current_schema", {}, "'main'"},
      {T::Snowflake, T::MySQL, "current_schema", {}, "SCHEMA()"},
      {T::Snowflake, T::TSQL, "current_schema", {}, "SCHEMA_NAME()"},
      {T::TSQL, T::PostgreSQL, "SCHEMA_NAME", {}, "CURRENT_SCHEMA"},
      {T::TSQL, T::MySQL, "SCHEMA_NAME", {"1"}, "SCHEMA()"},
      {T::TSQL, T::MySQL, "SCHEMA_NAME", {"1", "2"}, "SCHEMA_NAME(1, 2)"},
      {T::TSQL, T::SQLite, "SCHEMA_NAME", {"1", "2"}, "'main'"},
      {T::Snowflake, T::DuckDB, "CURRENT_VERSION", {}, "VERSION()"},
      {T::Snowflake, T::SQLite, "CURRENT_VERSION", {}, "SQLITE_VERSION()"},
      {T::TSQL, T::TSQL, "GETDATE", {}, "GETDATE()"},
      {T::TSQL, T::DuckDB, "GETDATE", {}, "GET_CURRENT_TIMESTAMP()"},
      {T::TSQL, T::Redshift, "GETDATE", {}, "GETDATE()"},
      {T::TSQL, T::DuckDB, "GETDATE", {"1"}, "GETDATE(1)"},
      {T::Oracle, T::DuckDB, "SYSDATE", {}, "GET_CURRENT_TIMESTAMP() AT TIME ZONE 'UTC'"},
      {T::Oracle, T::Snowflake, "SYSDATE", {}, "SYSDATE()"},
  });
}

// Unit names are brought to one spelling first: yy is a year, mi a minute, hh an hour and dy the
// day of the year. The target's form is chosen after that. MySQL's EXTRACT has no field for the
// day of the year, so dy and dayofyear both go to DAYOFYEAR, while Spark and PostgreSQL take the
// field doy.
TEST(LaterNames, DatePartsNamesAndTruncation) {
  // The unit may be a bare word or a quoted one, and both month and 'month' give the same answer.
  // DATETRUNC casts a text literal for DuckDB but leaves a column alone. DATENAME is covered for
  // the weekday and the month, where a format such as 'EEEE' or 'MMMM' writes the name; for a year
  // the call stays on Spark.
  run({
      {T::Trino, T::Presto, "last_day_of_month", {"d"}, "LAST_DAY_OF_MONTH(d)"},
      {T::Trino, T::DuckDB, "LAST_DAY_OF_MONTH", {"d"}, "LAST_DAY(d)"},
      {T::Trino, T::TSQL, "LAST_DAY_OF_MONTH", {"d", "e"}, "EOMONTH(d)"},
      {T::Trino, T::TSQL, "LAST_DAY_OF_MONTH", {}, "LAST_DAY_OF_MONTH()"},
      {T::DuckDB, T::MySQL, "MONTHNAME", {"d"}, "DATE_FORMAT(d, '%M')"},
      {T::TSQL, T::Spark, "DATEPART", {"'yy'", "d"}, "EXTRACT(year FROM d)"},
      {T::TSQL, T::Spark, "DATEPART", {"'dayofyear'", "d"}, "EXTRACT(doy FROM d)"},
      {T::PostgreSQL, T::TSQL, "DATE_PART", {"mi", "d"}, "DATEPART(MINUTE, d)"},
      // MySQL has no DATE_PART: EXTRACT of the fields it shares, never a part it numbers otherwise.
      {T::TSQL, T::MySQL, "DATEPART", {"yyyy", "d"}, "EXTRACT(YEAR FROM d)"},
      {T::Snowflake, T::MySQL, "DATE_PART", {"hh", "d"}, "EXTRACT(HOUR FROM d)"},
      {T::TSQL, T::MySQL, "DATEPART", {"dayofyear", "d"}, "DAYOFYEAR(d)"},
      {T::TSQL, T::MySQL, "DATEPART", {"dy", "d"}, "DAYOFYEAR(d)"},
      {T::TSQL, T::Spark, "DATEPART", {"dy", "d"}, "EXTRACT(doy FROM d)"},
      {T::TSQL, T::PostgreSQL, "DATEPART", {"dy", "d"}, "EXTRACT(DOY FROM d)"},
      {T::TSQL, T::MySQL, "DATEPART", {"week", "d"}, "error: Unsupported: DATE_PART of WEEK is not supported in mysql"},
      {T::PostgreSQL, T::Snowflake, "DATE_PART", {"mi", "d"}, "DATE_PART(mi, d)"},
      {T::TSQL, T::DuckDB, "DATETRUNC", {"'month'", "'2024-05-17'"}, "DATE_TRUNC('MONTH', CAST('2024-05-17' AS TIMESTAMP))"},
      {T::TSQL, T::ClickHouse, "DATETRUNC", {"'month'", "d"}, "dateTrunc('MONTH', d)"},
      {T::TSQL, T::TSQL, "DATETRUNC", {"month", "d"}, "DATETRUNC(MONTH, d)"},
      {T::TSQL, T::PostgreSQL, "DATETRUNC", {"month", "d"}, "DATE_TRUNC('MONTH', d)"},
      {T::TSQL, T::Spark, "DATENAME", {"weekday", "d"}, "DATE_FORMAT(CAST(d AS TIMESTAMP), 'EEEE')"},
      {T::TSQL, T::TSQL, "DATENAME", {"mm", "d"}, "FORMAT(CAST(d AS DATETIME2), 'MMMM')"},
      {T::TSQL, T::Fabric, "DATENAME", {"mm", "d"}, "DATENAME(mm, d)"},
      {T::TSQL, T::Spark, "DATENAME", {"year", "d"}, "DATENAME(year, d)"},
      {T::Spark, T::Snowflake, "WEEKOFYEAR", {"d"}, "WEEKISO(d)"},
  });
}

// The table is searched by upper-cased name, first row first: a lower-case row would never match
// and a repeated name would hide the later row.
TEST(LaterNames, RowNamesAreUpperCaseAndDistinct) {
  // A table of names is tested here just if it stands in this list, so a new table has to be added
  // by hand, here and in the similar list of the next test. Spans let tables of different lengths
  // share one array without copying their rows.
  const std::span<const normalise::NameArm> tables[] = {
      normalise::kLaterNames,     normalise::kArrayNames,      normalise::kStringNames,
      normalise::kJsonNames,      normalise::kDateNames,       normalise::kDateFormatNames,
      normalise::kDateArithNames, normalise::kAggregateNames,  normalise::kLaterNameRows};
  // The set is shared by all the tables, so a name repeated in two different tables is found as
  // well as one repeated within a table. It holds views and not copies, which is sound because the
  // tables outlive the test.
  std::set<std::string_view> seen;
  // Copying the span copies a view alone, so the rows visited are the tables' own.
  for (auto table : tables)
    for (const normalise::NameArm& arm : table) {
      // The call's name is put in upper case before the search and the row's name is not. A row
      // called Cardinality would be compared with CARDINALITY and never be found.
      EXPECT_EQ(normalise::upper(arm.name), arm.name);
      // The insertion reports false when the name is already there, which is how the second row of
      // a name is caught. The message gives the name, since the loop alone would not show which
      // row it was.
      EXPECT_TRUE(seen.insert(arm.name).second) << arm.name << " has two rows";
      // The lookup must find rules for each listed name. This ties the tables to the function that
      // searches them: a row can be well formed and still lead to nothing if the search does not
      // reach its table.
      EXPECT_FALSE(normalise::later_rules_of(arm.name).empty()) << arm.name;
    }
}

// Every row takes a call of any argument count without failing: a count no line covers leaves
// the call as written, or is refused by name where the target cannot compute it.
TEST(LaterNames, EveryRowTakesAnyArgumentCount) {
  // Each row of these tables is called with 0 to 8 operands for eight targets, 9 * 8 = 72 calls. A
  // rule that reads an operand before checking the count would fail here. The source is Snowflake
  // throughout, and since Snowflake is also one of the targets, the calls include one pair of
  // equal dialects.
  const std::span<const normalise::NameArm> tables[] = {
      normalise::kArrayNames,      normalise::kStringNames,     normalise::kJsonNames,
      normalise::kDateNames,       normalise::kDateFormatNames, normalise::kDateArithNames,
      normalise::kAggregateNames,  normalise::kLaterNameRows};
  for (auto table : tables)
    for (const normalise::NameArm& arm : table)
      for (std::size_t n : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u})
        for (T target : {T::PostgreSQL, T::DuckDB, T::Spark, T::Trino, T::TSQL, T::ClickHouse, T::Snowflake, T::SQLite}) {
          // The list is rebuilt inside the innermost loop because the call takes its operands by
          // move, so nothing is left to use again for the next target.
          std::vector<Expression> args;
          // Columns and text literals alternate, starting with a column: three operands are c,
          // 'x', c. Rules that look for a literal pattern, path or unit thus meet both a literal
          // that means nothing to them and a column they cannot read.
          for (std::size_t i = 0; i < n; ++i) args.push_back(i % 2 ? str("x") : col("c"));
          // The answer is not turned into SQL, since the rows above test the text. What matters
          // here is that the rewrite returns, with either an expression or an error.
          auto out = dialects::cross_dialect_rewrite(
              Expression::make<Kind::Function>(make_function(arm.name, std::move(args))), T::Snowflake, target);
          // A refusal is allowed, but an error of another kind fails the test. The order of the
          // two tests matters, because the error may be read just when there is no value.
          EXPECT_TRUE(out.has_value() || out.error().kind() == Error::Kind::Unsupported)
              << arm.name << " with " << n << " arguments";
        }
}


// The array catalogue's call rows, against the same rules.
TEST(LaterNames, ArrayCatalogueRows) {
  // Other pairs of dialects for the array names, many of them a near neighbour of a pair tested
  // above that takes another path. Redshift keeps ARRAY_LENGTH where PostgreSQL's family has
  // CARDINALITY, and Athena gets ARRAY_LENGTH for SIZE where Trino gets CARDINALITY. The
  // membership test for Redshift wraps = ANY in COALESCE, because a search for 3 in an array of 1
  // and NULL would otherwise answer NULL and not FALSE.
  run({
      {T::Spark, T::Athena, "SIZE", {"x"}, "ARRAY_LENGTH(x)"},
      {T::Spark, T::Redshift, "ARRAY_LENGTH", {"x"}, "ARRAY_LENGTH(x)"},
      {T::Spark, T::Redshift, "CARDINALITY", {"x", "1"}, "ARRAY_LENGTH(x, 1)"},
      {T::DuckDB, T::Spark, "CARDINALITY", {"x"}, "SIZE(x)"},
      {T::Spark, T::Hive, "CONTAINS", {"a", "b"}, "ARRAY_CONTAINS(a, b)"},
      {T::Spark, T::DuckDB, "CONTAINS", {"a", "b"}, "CONTAINS(a, b)"},
      {T::ClickHouse, T::Databricks, "has", {"a", "b"}, "ARRAY_CONTAINS(a, b)"},
      {T::ClickHouse, T::Trino, "has", {"a", "b", "c"}, "HAS(a, b, c)"},
      {T::DuckDB, T::Redshift, "LIST_CONTAINS", {"a", "b"}, "CASE WHEN b IS NULL THEN NULL ELSE COALESCE(b = ANY(a), FALSE) END"},
      {T::Trino, T::DuckDB, "ARRAY_CONTAINS", {"a", "b"}, "ARRAY_CONTAINS(a, b)"},
      {T::DuckDB, T::Spark, "LIST_HAS", {"a", "b"}, "ARRAY_CONTAINS(a, b)"},
      {T::DuckDB, T::Spark, "LIST_HAS", {"a"}, "LIST_HAS(a)"},
      {T::DuckDB, T::Redshift, "ARRAY_HAS_ANY", {"[1]", "[2]"}, "ARRAY[1] && ARRAY[2]"},
      {T::Snowflake, T::Spark, "ARRAYS_OVERLAP", {"a", "b"}, "ARRAYS_OVERLAP(a, b)"},
      {T::DuckDB, T::Snowflake, "ARRAY_CONCAT", {"a", "b"}, "ARRAY_CAT(a, b)"},
      {T::DuckDB, T::Databricks, "ARRAY_CONCAT", {"a", "b"}, "CONCAT(a, b)"},
      {T::DuckDB, T::ClickHouse, "ARRAY_CONCAT", {"a", "b"}, "ARRAY_CONCAT(a, b)"},
      {T::DuckDB, T::Trino, "ARRAY_CONCAT", {"a", "b", "c"}, "ARRAY_CONCAT(a, b, c)"},
      {T::Trino, T::Spark, "ARRAY_JOIN", {"a", "','"}, "ARRAY_JOIN(a, ',')"},
      {T::Spark, T::Trino, "SORT_ARRAY", {"x", "y"}, "ARRAY_SORT(x)"},
      {T::Spark, T::Spark, "SORT_ARRAY", {"x", "TRUE"}, "ARRAY_SORT(x)"},
      {T::Spark, T::MySQL, "SORT_ARRAY", {"x", "FALSE"}, "SORT_ARRAY(x, FALSE)"},
      {T::Spark, T::PostgreSQL, "SORT_ARRAY", {"x"}, "ARRAY_SORT(x)"},
      {T::Trino, T::Snowflake, "ARRAY_SORT", {"x"}, "ARRAY_SORT(x)"},
      {T::DuckDB, T::SQLite, "LIST_SORT", {"x"}, "SORT_ARRAY(x)"},
      {T::DuckDB, T::Hive, "LIST_SORT", {"x", "'DESC'"}, "SORT_ARRAY(x, 'DESC')"},
      {T::DuckDB, T::Databricks, "ARRAY_REVERSE_SORT", {"x", "y"}, "SORT_ARRAY(x, y, FALSE)"},
      {T::DuckDB, T::Athena, "LIST_REVERSE_SORT", {"x"},
       "ARRAY_SORT(x, (a, b) -> CASE WHEN a < b THEN 1 WHEN a > b THEN -1 ELSE 0 END)"},
      {T::DuckDB, T::Hive, "ARRAY_REVERSE_SORT", {}, "ARRAY_REVERSE_SORT()"},
      {T::DuckDB, T::Spark, "ARRAY_REVERSE", {"x"}, "ARRAY_REVERSE(x)"},
      {T::Spark, T::Trino, "TRY_ELEMENT_AT", {"a", "1"}, "ELEMENT_AT(a, 1)"},
      {T::Spark, T::MySQL, "TRY_ELEMENT_AT", {"a", "1"}, "TRY_ELEMENT_AT(a, 1)"},
      {T::PostgreSQL, T::DuckDB, "ARRAY_INTERSECTION", {"a", "b"}, "ARRAY_INTERSECTION(a, b)"},
      {T::Snowflake, T::DuckDB, "ARRAY_INTERSECTION", {"a"}, "ARRAY_INTERSECTION(a)"},
      {T::Snowflake, T::ClickHouse, "ARRAY_MIN", {"a", "b"}, "arrayMin(a, b)"},
  });
}


// 100,000 nested calls that the rows rename or rebuild, through the walk: every level is
// rewritten on the walk's own stacks, and the answer is dropped without a crash.
TEST(LaterNames, HundredThousandNestedCallsAreRewritten) {
  // A rewrite that called itself for each level would need a hundred thousand nested frames and
  // could run out of stack. An even number also gives each of the two names exactly half of the
  // levels.
  constexpr int kDepth = 100000;
  // The leaf is a column and not a call, which is what ends the descent at the bottom of the test.
  Expression e = col("leaf");
  // Each turn moves the tree built so far into a new call, so the cost of a level does not grow
  // with the depth. The names alternate: i = 0 puts SORT_ARRAY around the leaf, and the last turn,
  // i = 99999, is odd and leaves array_min outermost.
  for (int i = 0; i < kDepth; ++i)
    e = Expression::make<Kind::Function>(make_function(i % 2 ? "array_min" : "SORT_ARRAY", items(std::move(e))));
  // This is the walk over a whole tree, unlike the single rewrite that the rows use. From Spark to
  // DuckDB both names change, so a level the walk passed over would still have its old name.
  auto out = dialects::walk_cross_dialect_rewrite(std::move(e), T::Spark, T::DuckDB);
  // A fatal check is needed, since the lines below read the result without testing it again.
  ASSERT_TRUE(out) << out.error().to_string();
  int depth = 0;
  // The tree is followed by a plain pointer in a loop, so the check itself does not recurse
  // either. The pointer refers into the result, which has to stay alive and unchanged until the
  // loop ends.
  const Expression* at = &*out;
  while (const Function* f = at->get_if<Kind::Function>()) {
    // Either name is accepted at each level, without checking that they alternate. The level's own
    // name is printed when it is neither of the two.
    EXPECT_TRUE(f->name == "LIST_MIN" || f->name == "LIST_SORT") << f->name;
    // Leaving at the first wrong level keeps the output to one failure here. Without it a walk
    // that did nothing would report each of its hundred thousand levels.
    if (f->name != "LIST_MIN" && f->name != "LIST_SORT") break;
    // The operand is read after the name check, so the node is known to be one of the two calls,
    // and both were built with a single operand.
    at = &f->args[0];
    ++depth;
  }
  // The count shows that the rewrite neither lost nor added a level. It also catches an early exit
  // above, which leaves the count short of the full depth.
  EXPECT_EQ(depth, kDepth);
}


// The aggregate catalogue's call rows, against the same rules.
TEST(LaterNames, AggregateCatalogueRows) {
  // The same aggregate names for further targets. Redshift's PERCENTILE_APPROX becomes an exact
  // PERCENTILE_DISC with the value moved into WITHIN GROUP. Counts still decide: QUANTILE_CONT
  // with a third operand and STDDEV with a second keep their calls, although the usual count would
  // be rewritten for the same pair. APPROX_COUNT_DISTINCT hands its error bound on to Athena.
  run({
      {T::Spark, T::Athena, "APPROX_COUNT_DISTINCT", {"x", "0.1"}, "APPROX_DISTINCT(x, 0.1)"},
      {T::Spark, T::MySQL, "approx_count_distinct", {"x"}, "APPROX_COUNT_DISTINCT(x)"},
      {T::Trino, T::Databricks, "APPROX_DISTINCT", {"x", "0.1"}, "APPROX_COUNT_DISTINCT(x, 0.1)"},
      {T::Trino, T::DuckDB, "approx_distinct", {"x", "0.1"}, "APPROX_DISTINCT(x, 0.1)"},
      {T::Spark, T::SQLite, "COLLECT_SET", {"x"}, "ARRAY_AGG(x)"},
      {T::Spark, T::Athena, "COLLECT_SET", {"x"}, "SET_AGG(x)"},
      {T::DuckDB, T::Redshift, "QUANTILE_CONT", {"x", "0.5"}, "PERCENTILE_CONT(0.5) WITHIN GROUP (ORDER BY x)"},
      {T::DuckDB, T::Snowflake, "QUANTILE_DISC", {"x", "0.5"}, "PERCENTILE_DISC(0.5) WITHIN GROUP (ORDER BY x)"},
      {T::DuckDB, T::PostgreSQL, "QUANTILE_CONT", {"x", "0.5", "y"}, "QUANTILE_CONT(x, 0.5, y)"},
      {T::DuckDB, T::MySQL, "APPROX_QUANTILE", {"x", "0.5"}, "APPROX_QUANTILE(x, 0.5)"},
      {T::Spark, T::Redshift, "PERCENTILE_APPROX", {"x", "0.5"}, "PERCENTILE_DISC(0.5) WITHIN GROUP (ORDER BY x)"},
      {T::DuckDB, T::Doris, "STRING_AGG", {"x", "','"}, "GROUP_CONCAT(x SEPARATOR ',')"},
      {T::DuckDB, T::Redshift, "STRING_AGG", {"x"}, "STRING_AGG(x)"},
      {T::DuckDB, T::Oracle, "LOGICAL_AND", {"x"}, "LOGICAL_AND(x)"},
      {T::DuckDB, T::ClickHouse, "STDDEV", {"x", "y"}, "STDDEV(x, y)"},
  });
}


// The string catalogue's call rows, against the same rules.
TEST(LaterNames, StringCatalogueRows) {
  // LOCATE from 3 in 'abcb' searches 'cb', finds 'b' at 2 and answers 2 + 3 - 1 = 4. Where a
  // delimiter has a default it is written out: SPLIT_TO_ARRAY(s) gains ',' even from Redshift to
  // Redshift. The third operand of STRING_TO_ARRAY, the text to read as NULL, has no place in
  // Hive's SPLIT and is dropped there. The functions splitByString and splitByRegexp name the
  // delimiter first, so their operands change places.
  run({
      {T::MySQL, T::Athena, "LOCATE", {"'b'", "s", "3"},
       "IF(STRPOS(SUBSTRING(s, 3), 'b') = 0, 0, STRPOS(SUBSTRING(s, 3), 'b') + 3 - 1)"},
      {T::PostgreSQL, T::Teradata, "STRPOS", {"s", "'b'", "2"}, "INSTR(s, 'b', 1, 2)"},
      {T::Databricks, T::Athena, "SPLIT", {"s", "d"}, "REGEXP_SPLIT(s, d)"},
      {T::Spark, T::PostgreSQL, "SPLIT", {"s", "d"}, "SPLIT(s, d)"},
      {T::Doris, T::Databricks, "SPLIT", {"s", "d"}, "SPLIT(s, CONCAT('\\\\Q', d, '\\\\E'))"},
      {T::DuckDB, T::DuckDB, "STRING_TO_ARRAY", {"s", "','"}, "STR_SPLIT(s, ',')"},
      {T::DuckDB, T::Hive, "STRING_TO_ARRAY", {"s", "','", "'x'"}, "SPLIT(s, CONCAT('\\\\Q', ',', '\\\\E'))"},
      {T::Spark, T::Hive, "REGEXP_SPLIT", {"s", "','"}, "SPLIT(s, ',')"},
      {T::ClickHouse, T::DuckDB, "splitByString", {"','", "s"}, "STR_SPLIT(s, ',')"},
      {T::Redshift, T::Redshift, "SPLIT_TO_ARRAY", {"s"}, "SPLIT_TO_ARRAY(s, ',')"},
      {T::Redshift, T::PostgreSQL, "SPLIT_TO_ARRAY", {"s", "';'"}, "STRING_TO_ARRAY(s, ';')"},
      {T::Snowflake, T::PostgreSQL, "SPLIT_PART", {"s", "','", "2"}, "SPLIT_PART(s, ',', 2)"},
      {T::ClickHouse, T::PostgreSQL, "concat", {"a", "b"}, "a || b"},
      {T::MySQL, T::Athena, "concat", {"a"}, "CAST(a AS VARCHAR)"},
      {T::MySQL, T::Databricks, "concat", {"a"}, "CONCAT(COALESCE(a, ''))"},
      {T::MySQL, T::DuckDB, "concat", {"a"}, "CONCAT(a)"},
      {T::MySQL, T::Athena, "LEFT", {"s", "2"}, "SUBSTRING(s, 1, 2)"},
      {T::Fabric, T::Databricks, "RIGHT", {"s", "2"}, "RIGHT(CAST(s AS STRING), 2)"},
      {T::MySQL, T::PostgreSQL, "RIGHT", {"s", "2"}, "RIGHT(s, 2)"},
      {T::ClickHouse, T::ClickHouse, "LTRIM", {"s", "'x'"}, "TRIM(LEADING 'x' FROM s)"},
      {T::MySQL, T::SingleStore, "CHAR", {"65"}, "CHAR(65)"},
      {T::MySQL, T::Athena, "ENCODE", {"s"}, "TO_UTF8(s)"},
      {T::MySQL, T::PostgreSQL, "ENCODE", {"s"}, "ENCODE(s)"},
      {T::MySQL, T::Databricks, "DECODE", {"s"}, "DECODE(s, 'utf-8')"},
      {T::MySQL, T::PostgreSQL, "DECODE", {"s"}, "DECODE(s)"},
      {T::Trino, T::Databricks, "TO_UTF8", {"s"}, "ENCODE(s, 'utf-8')"},
  });
}


// The JSON catalogue's call rows, against the same rules.
TEST(LaterNames, JsonCatalogueRows) {
  // A key of several digits is one subscript: 'a', '12' gives $.a[12]. The wrapper TRY is
  // recognised in lower case too and removed for Databricks as it is for Spark. Materialize and
  // Redshift take the keys as separate operands, so the list from DuckDB passes through unchanged.
  run({
      {T::MySQL, T::Redshift, "JSON_EXTRACT", {"a", "'$.x'"}, "JSON_EXTRACT_PATH(a, '$.x')"},
      {T::MySQL, T::Databricks, "JSON_EXTRACT", {"try(a)", "'$.x'"}, "GET_JSON_OBJECT(a, '$.x')"},
      {T::MySQL, T::Snowflake, "json_extract", {"a", "'$.x'"}, "JSON_EXTRACT(a, '$.x')"},
      {T::Trino, T::Redshift, "JSON_EXTRACT_SCALAR", {"a", "'$.x'"}, "JSON_EXTRACT_PATH_TEXT(a, '$.x')"},
      {T::Trino, T::SQLite, "JSON_EXTRACT_SCALAR", {"a", "'$.x'"}, "a -> '$.x'"},
      {T::Trino, T::Snowflake, "json_extract_scalar", {"a", "'$.x'"}, "JSON_EXTRACT_SCALAR(a, '$.x')"},
      {T::DuckDB, T::Materialize, "JSON_EXTRACT_PATH_TEXT", {"doc", "'a'", "'b'"}, "JSON_EXTRACT_PATH_TEXT(doc, 'a', 'b')"},
      {T::DuckDB, T::Redshift, "JSON_EXTRACT_PATH_TEXT", {"doc", "'a'"}, "JSON_EXTRACT_PATH_TEXT(doc, 'a')"},
      {T::PostgreSQL, T::SQLite, "JSON_EXTRACT_PATH", {"doc", "'a'", "'12'"}, "doc -> '$.a[12]'"},
      {T::PostgreSQL, T::Spark, "JSON_EXTRACT_PATH_TEXT", {"doc", "'a'"}, "GET_JSON_OBJECT(doc, '$.a')"},
      {T::PostgreSQL, T::BigQuery, "JSON_EXTRACT_PATH", {"doc", "'a'"}, "JSON_EXTRACT(doc, '$.a')"},
  });
}


// CONVERT gives a text type written without a length the source's length for a cast (T-SQL's 30)
// where the target's differs; without the option the type keeps no length.
TEST(LaterNames, ConvertCharacterLengthIsAParameter) {
  // Calls the CONVERT rule directly and not through the table of names, because the table gives no
  // way to set the option. The rest follows normalised_text: the operands are read, the answer is
  // taken and the target's text is written.
  auto convert = [](T source, T target, bool default_length) {
    std::vector<Expression> args;
    // VARCHAR is written without a length on purpose, since a type that has one would leave the
    // option nothing to do. Style 120 makes the rule format the value before the cast.
    for (const char* a : {"VARCHAR", "d", "120"}) args.push_back(read_operand(a));
    // The node is kept in a variable, unlike in normalised_text, since the rule reads it now and
    // the outcome is applied to it afterwards.
    Expression node = Expression::make<Kind::Function>(make_function("CONVERT", std::move(args)));
    // The rule returns an outcome and not an expression. The pair of dialects and the option are
    // explicit arguments, so both settings can be compared within one test.
    normalise::Outcome o =
        normalise::convert_call(node, normalise::Pair{source, target}, normalise::ConvertOptions{default_length});
    // The outcome is used up here, and it needs the node again, because an answer may be the same
    // node altered and not a new one. Neither variable is read after this line.
    auto out = std::move(o).take(node);
    // The error text has no prefix here, unlike the one in normalised_text, so an expectation
    // written for this function must not begin with "error: ".
    return out ? gen(*out, target) : out.error().to_string();
  };
  // Without the option the cast has no length. Style 120 writes a value such as a year, month, day
  // and time in 19 characters.
  EXPECT_EQ(convert(T::TSQL, T::Spark, false), "CAST(DATE_FORMAT(d, 'yyyy-MM-dd HH:mm:ss') AS STRING)");
  // Spark's cast to VARCHAR(n) is its cast to STRING, which the rule for a cast of a length writes.
  EXPECT_EQ(convert(T::TSQL, T::Spark, true), "CAST(DATE_FORMAT(d, 'yyyy-MM-dd HH:mm:ss') AS STRING)");
  // MySQL has no cast to VARCHAR, so the text type is written CHAR, and %T stands for %H:%i:%s.
  EXPECT_EQ(convert(T::TSQL, T::MySQL, false), "CAST(DATE_FORMAT(d, '%Y-%m-%d %T') AS CHAR)");
  // The same call with the option on: the length T-SQL gives a cast without one, 30, is written
  // out. The 19 characters of style 120 fit in it, so nothing is cut.
  EXPECT_EQ(convert(T::TSQL, T::MySQL, true), "CAST(DATE_FORMAT(d, '%Y-%m-%d %T') AS CHAR(30))");
  // PostgreSQL's VARCHAR without a length has no limit, so the source's 30 must be spelled to keep
  // the same type.
  EXPECT_EQ(convert(T::TSQL, T::PostgreSQL, true), "CAST(TO_CHAR(d, 'YYYY-MM-DD HH24:MI:SS') AS VARCHAR(30))");
  // Between two dialects of the same length the type stays as written.
  EXPECT_EQ(convert(T::Fabric, T::Fabric, true).find("(30)"), std::string::npos);
}


// The date catalogue's call rows, against the same rules.
TEST(LaterNames, DateCatalogueRows) {
  // Further pairs for the date names. DATE_PARSE from Trino to Trino still has its pattern read
  // and rewritten: '%H:%i:%S' comes back as %T, which means the same. FROM_UNIXTIME with a format
  // held in a column is split into two calls for Athena and DuckDB, with the column passed on
  // untranslated. MySQL's one-operand form needs the guard against negative counts on DuckDB but
  // not on Trino.
  run({
      {T::TSQL, T::Snowflake, "GETDATE", {}, "CURRENT_TIMESTAMP()"},
      {T::Oracle, T::Oracle, "SYSDATE", {}, "SYSDATE()"},
      {T::MySQL, T::DuckDB, "FROM_UNIXTIME", {"t"}, "CASE WHEN t >= 0 THEN TO_TIMESTAMP(t) AT TIME ZONE 'UTC' END"},
      {T::MySQL, T::Trino, "FROM_UNIXTIME", {"t"}, "FROM_UNIXTIME(t)"},
      {T::Hive, T::Athena, "FROM_UNIXTIME", {"t", "f"}, "DATE_FORMAT(FROM_UNIXTIME(t), f)"},
      {T::Hive, T::DuckDB, "FROM_UNIXTIME", {"t", "f"}, "STRFTIME(TO_TIMESTAMP(t), f)"},
      {T::Spark, T::MySQL, "from_unixtime", {"t", "f"}, "FROM_UNIXTIME(t, f)"},
      {T::DuckDB, T::Presto, "EPOCH_MS", {"ms"}, "FROM_UNIXTIME(ms / 1000)"},
      {T::DuckDB, T::PostgreSQL, "epoch_ms", {"ms"}, "EPOCH_MS(ms)"},
      {T::DuckDB, T::Databricks, "TO_TIMESTAMP", {"s"}, "FROM_UNIXTIME(s)"},
      {T::Databricks, T::DuckDB, "TO_TIMESTAMP", {"s"}, "CAST(s AS TIMESTAMP)"},
      {T::Databricks, T::DuckDB, "UNIX_TIMESTAMP", {"s"},
       "CAST(FLOOR(EPOCH(CASE WHEN TYPEOF(s) = 'VARCHAR' THEN TRY_STRPTIME(CAST(s AS TEXT), '%Y-%m-%d %H:%M:%S') ELSE "
       "CAST(s AS TIMESTAMP) END)) AS BIGINT)"},
      {T::Trino, T::Databricks, "TO_UNIXTIME", {"s"}, "UNIX_TIMESTAMP(s)"},
      {T::Trino, T::PostgreSQL, "TO_UNIXTIME", {"s"}, "TO_UNIXTIME(s)"},
      {T::Trino, T::Trino, "TO_UNIX_TIMESTAMP", {"s"}, "TO_UNIX_TIMESTAMP(s)"},
      {T::DuckDB, T::Athena, "STRPTIME", {"s", "'%Y-%m-%d'"}, "DATE_PARSE(s, '%Y-%m-%d')"},
      {T::DuckDB, T::PostgreSQL, "STRPTIME", {"s", "'%Y-%m-%d'"}, "STRPTIME(s, '%Y-%m-%d')"},
      {T::Trino, T::Trino, "DATE_PARSE", {"s", "'%Y-%m-%d %H:%i:%S'"}, "DATE_PARSE(s, '%Y-%m-%d %T')"},
      {T::Trino, T::Spark, "DATE_PARSE", {"s", "f"}, "DATE_PARSE(s, f)"},
      {T::SQLite, T::Fabric, "STRFTIME", {"'%Y-%m-%d'", "d"}, "FORMAT(d, 'yyyy-MM-dd')"},
      {T::DuckDB, T::MySQL, "STRFTIME", {"d", "'%Y'"}, "STRFTIME(d, '%Y')"},
  });
  // For the other targets SYSDATE is the current timestamp marked as read from SYSDATE.
  auto now = dialects::cross_dialect_rewrite(Expression::make<Kind::Function>(make_function("SYSDATE", {})), T::Oracle,
                                             T::MySQL);
  // The answer is read through on the next line, so the test has to stop here if the rewrite was
  // refused.
  ASSERT_TRUE(now);
  // The node itself is examined and not its SQL, because what is tested is a flag on the node. The
  // lookup gives a null pointer if the rewrite answered with another kind of node.
  const CurrentTimestamp* ts = now->get_if<Kind::CurrentTimestamp>();
  // Fatal for the same reason: the two checks below read through this pointer.
  ASSERT_NE(ts, nullptr);
  // The flag keeps the difference between Oracle's SYSDATE and an ordinary current timestamp,
  // which the kind of node alone would not show.
  EXPECT_TRUE(ts->sysdate);
  // SYSDATE was called without operands, so no precision may appear on the new node.
  EXPECT_FALSE(ts->precision);
}


// HAS renamed in place keeps the call's comments; rebuilt, it does not.
TEST(LaterNames, HasRenamedInPlaceIsAParameter) {
  // Both settings go through the same call, so the checks in the loop show what must be equal, the
  // name and the operands, and what may differ, the comments.
  for (bool in_place : {false, true}) {
    // The node is built by hand and not from SQL text, since a comment has to be attached to the
    // call before it is wrapped in an expression.
    Function f = make_function("has", items(col("a"), num("1")));
    // One comment is enough to tell the two ways apart: a changed node carries it along, and a new
    // node starts with an empty list.
    f.trailing_comments.push_back("c");
    Expression node = Expression::make<Kind::Function>(std::move(f));
    // The rule is called directly because the option cannot be given through the table of names.
    // ClickHouse to Spark is a pair for which the call is renamed, so both settings do change
    // something.
    normalise::Outcome o = normalise::has_call(node, normalise::Pair{T::ClickHouse, T::Spark}, normalise::HasOptions{in_place});
    // The node is handed over again because the renamed call may be this very node. The call f was
    // moved into it above, so its comments now live in the node.
    auto out = std::move(o).take(node);
    ASSERT_TRUE(out);
    const Function& g = out->get<Kind::Function>();
    // The new name is the same either way, so a reader of the SQL sees no difference between the
    // settings apart from comments.
    EXPECT_EQ(g.name, "ARRAY_CONTAINS");
    EXPECT_EQ(g.args.size(), 2u);
    // With the setting on, the count is 1 and the comment has survived; with it off, the count is
    // 0. The suffix keeps both sides unsigned, which avoids a comparison between signed and
    // unsigned numbers.
    EXPECT_EQ(g.trailing_comments.size(), in_place ? 1u : 0u);
  }
}


// DATE_FORMAT from a source outside the Hive family keeps its pattern for DuckDB and Trino, or
// reads it as a Java pattern in the catalogue's reading.
TEST(LaterNames, DateFormatJavaPatternsAreAParameter) {
  // Runs the DATE_FORMAT rule by itself for one target and one setting. The source is fixed to
  // Snowflake, which is outside the Hive family, so the option alone decides whether the pattern
  // is translated.
  auto format = [](T target, bool every_source) {
    std::vector<Expression> args;
    // The pattern uses Java letters and holds both a date and a time, so a translation shows in
    // each part: mm after HH is minutes, MM is the month.
    for (const char* a : {"d", "'yyyy-MM-dd HH:mm:ss'"}) args.push_back(read_operand(a));
    Expression node = Expression::make<Kind::Function>(make_function("DATE_FORMAT", std::move(args)));
    // The option is passed beside the pair of dialects, which makes the rule's two readings
    // visible for the same node and the same target.
    normalise::Outcome o =
        normalise::date_format_call(node, normalise::Pair{T::Snowflake, target}, normalise::DateFormatOptions{every_source});
    auto out = std::move(o).take(node);
    // As in the CONVERT test, a refusal would appear as the bare error text and would not equal
    // any of the four texts expected below.
    return out ? gen(*out, target) : out.error().to_string();
  };
  // With the option off the function is still renamed for DuckDB, and the pattern goes through
  // unread, letter for letter.
  EXPECT_EQ(format(T::DuckDB, false), "STRFTIME(d, 'yyyy-MM-dd HH:mm:ss')");
  // With it on, each run of letters becomes its code: yyyy to %Y, MM to %m, dd to %d, and HH:mm:ss
  // to %H:%M:%S.
  EXPECT_EQ(format(T::DuckDB, true), "STRFTIME(d, '%Y-%m-%d %H:%M:%S')");
  // Trino has a function of the same name, so with the option off the answer is simply the call as
  // it was.
  EXPECT_EQ(format(T::Trino, false), "DATE_FORMAT(d, 'yyyy-MM-dd HH:mm:ss')");
  // The same Java pattern ends in %T for Trino, where DuckDB's text spells the time out. Trino's
  // %M is the month's name, so the minutes could not be copied from the DuckDB form.
  EXPECT_EQ(format(T::Trino, true), "DATE_FORMAT(d, '%Y-%m-%d %T')");
}

}  // namespace
}  // namespace vernatic
