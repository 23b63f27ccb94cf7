// Parsing and formatting writers with their format conversions: text to dates, times and Unix
// time, dates and times to text, and date strings or timestamps to dates.
#include "function_cases.hpp"

namespace vernatic::gentest {
namespace {

// Date and time layouts are checked first as plain string conversions and then inside the SQL
// calls that use them. Small builder functions make a node from a format, and the tables pair such
// builders with a dialect and the exact text expected from it. Together the rows show three
// choices made per target: which function is called, which layout language its format is written
// in, and whether the format is left out, shortened or filled in. A last test checks that an error
// from an operand comes through the writers unchanged.
TEST(FormatConversions, JavaFromTokensOrStrftime) {
  const struct {
    // Chooses how the input is read: true for strftime codes such as %Y, false for token layouts
    // such as yyyy. In token layouts DD and dd both give dd, hh12 gives hh while hh alone gives
    // HH, and ff with or without a digit gives SSS.
    bool percent;
    const char* in;
    const char* out;
  } cases[] = {
      {false, "yyyy-mm-DD hh24:mi:ss", "yyyy-MM-dd HH:mm:ss"},
      {false, "ff3", "SSS"},
      {false, "ff", "SSS"},
      {false, "DD", "dd"},
      {false, "dd", "dd"},
      {false, "YYYY", "YYYY"},
      {false, "hh12:mi am", "hh:mm a"},
      {false, "hh:mi pm tz", "HH:mm a z"},
      {false, "mmmm mon dy yy", "MMMM MMM EEE yy"},
      {false, "Année: yyyy", "Année: yyyy"},
      {true, "%Y-%m-%d %H:%M:%S", "yyyy-MM-dd HH:mm:ss"},
      {true, "%d/%m/%Y", "dd/MM/yyyy"},
  };
  // The input is added to the failure message, since the rows have no names of their own.
  for (const auto& c : cases) EXPECT_EQ(generator::format_to_java_format(c.percent, c.in), c.out) << c.in;
}

TEST(FormatConversions, DotnetCastAndTokenLanguages) {
  const struct {
    // The three converters share one signature, so a function pointer lets a single loop run them
    // all. They differ on short codes: %-d becomes d for .NET, becomes dd in the token layout and
    // stays %-d in the cast layout. Unknown codes such as %q and a lone percent at the end pass
    // through.
    std::string (*convert)(std::string_view);
    const char* in;
    const char* out;
  } cases[] = {
      {generator::strftime_to_dotnet_format, "%-d/%-m/%Y %H:%M", "d/M/yyyy HH:mm"},
      {generator::strftime_to_dotnet_format, "%f %A %a %j", "ffffff dddd ddd DDD"},
      {generator::strftime_to_dotnet_format, "%-H:%-M:%-S", "H:m:s"},
      {generator::strftime_to_dotnet_format, "100%", "100%"},
      {generator::strftime_to_dotnet_format, "%%Y", "%yyyy"},
      {generator::strftime_to_dotnet_format, "%q", "%q"},
      {generator::strftime_to_dotnet_format, "%-", "%-"},
      {generator::strftime_to_dotnet_format, "%-q", "%-q"},
      {generator::strftime_to_cast_format, "%Y-%m-%d", "YYYY-MM-DD"},
      {generator::strftime_to_cast_format, "%H:%M:%S.%f %B %b %A %a", "HH:MI:SS.SSSSSS MMMM MMM EEEE EEE"},
      {generator::strftime_to_cast_format, "%q %%Y %-d", "%q %YYYY %-d"},
      {generator::strftime_to_cast_format, "é %", "é %"},
      {generator::strftime_to_token_format, "%d/%m/%Y %H:%M:%S.%f", "DD/mm/yyyy hh24:mi:ss.ff"},
      {generator::strftime_to_token_format, "%-d %b", "dd %b"},
      {generator::strftime_to_token_format, "%-m/%y %", "mm/yy %"},
      {generator::strftime_to_token_format, "%-H", "%-H"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.convert(c.in), c.out) << c.in;
}

// With nullopt the node has no format at all. The safe flag is set on purpose in a node whose
// expected texts never show it.
Expression str_to_date(std::optional<std::string> format) {
  StrToDate s;
  s.this_ = col("x");
  s.format = std::move(format);
  s.safe = boolean(true);
  return Expression::make<Kind::StrToDate>(std::move(s));
}

TEST(TextToTime, StrToDatePerTarget) {
  // The cases hold functions that build a node, not nodes, so a builder can serve many rows. One
  // strftime layout turns into YYYY-MM-DD for PostgreSQL, Redshift and Teradata and yyyy-MM-dd for
  // Spark and Hive, and stays in strftime codes for BigQuery, DuckDB and MySQL.
  auto ymd = [] { return str_to_date("%Y-%m-%d"); };
  // Without a format the call has only its operand, and Teradata's cast loses its FORMAT clause.
  auto none = [] { return str_to_date(std::nullopt); };
  // A row gives a label, a node builder, the dialect and the expected text, with a change of
  // settings as an optional last field. Lower-case keywords must leave the quoted format alone.
  check_cases({
      {"postgres", ymd, D::PostgreSQL, "TO_DATE(x, 'YYYY-MM-DD')"},
      {"redshift", ymd, D::Redshift, "TO_DATE(x, 'YYYY-MM-DD')"},
      {"spark", ymd, D::Spark, "TO_DATE(x, 'yyyy-MM-dd')"},
      {"hive", ymd, D::Hive, "TO_DATE(x, 'yyyy-MM-dd')"},
      {"duckdb", ymd, D::DuckDB, "CAST(STRPTIME(x, '%Y-%m-%d') AS DATE)"},
      {"bigquery", ymd, D::BigQuery, "PARSE_DATE('%Y-%m-%d', x)"},
      {"teradata", ymd, D::Teradata, "CAST(x AS DATE FORMAT 'YYYY-MM-DD')"},
      {"mysql", ymd, D::MySQL, "STR_TO_DATE(x, '%Y-%m-%d')"},
      {"generic", ymd, std::nullopt, "STR_TO_DATE(x, '%Y-%m-%d')"},
      {"no format", none, D::Hive, "TO_DATE(x)"},
      {"no format", none, D::BigQuery, "PARSE_DATE(x)"},
      {"no format", none, D::Teradata, "CAST(x AS DATE)"},
      {"no format", none, D::TSQL, "STR_TO_DATE(x)"},
      {"no format", none, D::DuckDB, "CAST(STRPTIME(x) AS DATE)"},
      {"lower", ymd, D::Teradata, "cast(x as date format 'YYYY-MM-DD')", lower_kw},
  });
}

Expression str_to_time(std::string format) {
  StrToTime s;
  s.this_ = col("x");
  s.format = std::move(format);
  // The zone, the safe flag and the target type are filled in so that the rows below would reveal
  // them if a writer put them into the text: no expected text has them.
  s.zone = str("UTC");
  s.safe = boolean(true);
  s.target_type = type_node(DataType::Date{});
  return Expression::make<Kind::StrToTime>(std::move(s));
}

TEST(TextToTime, StrToTimePerTarget) {
  // BigQuery shortens both halves of this layout, to %F and %T, while MySQL, Trino and Athena
  // shorten only the time. Hive needs no format for it and writes a plain cast.
  auto full = [] { return str_to_time("%Y-%m-%d %H:%M:%S"); };
  // A layout stored in tokens, not in strftime codes. PostgreSQL keeps it as it is, while the
  // other targets first have it turned into their own language, so DuckDB gets '%Y-%m-%d
  // %H:%M:%S'.
  auto tokens = [] { return str_to_time("yyyy-mm-DD hh24:mi:ss"); };
  // Differs from the layout above only in its lower-case dd, which DuckDB's text keeps as it
  // stands while DD becomes %d.
  auto tokens_dd = [] { return str_to_time("yyyy-mm-dd hh24:mi:ss"); };
  // Day first is not a layout Hive casts directly, so the value goes through UNIX_TIMESTAMP with a
  // Java format and FROM_UNIXTIME before the cast.
  auto dmy = [] { return str_to_time("%d/%m/%Y"); };
  // Quotes inside a format are escaped after it is converted, and by each dialect's rule:
  // PostgreSQL doubles them and BigQuery puts a backslash before them. An empty format is still a
  // format and is written as an empty literal.
  check_cases({
      {"bigquery", full, D::BigQuery, "PARSE_TIMESTAMP('%F %T', x)"},
      {"mysql", full, D::MySQL, "STR_TO_DATE(x, '%Y-%m-%d %T')"},
      {"trino", full, D::Trino, "DATE_PARSE(x, '%Y-%m-%d %T')"},
      {"athena", full, D::Athena, "DATE_PARSE(x, '%Y-%m-%d %T')"},
      {"hive plain cast", full, D::Hive, "CAST(x AS TIMESTAMP)"},
      {"hive date only", [] { return str_to_time("%Y-%m-%d"); }, D::Hive, "CAST(x AS TIMESTAMP)"},
      {"hive stored java", [] { return str_to_time("yyyy-MM-dd"); }, D::Hive, "CAST(x AS TIMESTAMP)"},
      {"hive other", dmy, D::Hive, "CAST(FROM_UNIXTIME(UNIX_TIMESTAMP(x, 'dd/MM/yyyy')) AS TIMESTAMP)"},
      {"hive lower", dmy, D::Hive, "cast(from_unixtime(unix_timestamp(x, 'dd/MM/yyyy')) as timestamp)", lower_kw},
      {"spark", full, D::Spark, "TO_TIMESTAMP(x, 'yyyy-MM-dd HH:mm:ss')"},
      {"databricks", full, D::Databricks, "TO_TIMESTAMP(x, 'yyyy-MM-dd HH:mm:ss')"},
      {"postgres", full, D::PostgreSQL, "TO_TIMESTAMP(x, 'YYYY-MM-DD HH24:MI:SS')"},
      {"oracle", full, D::Oracle, "TO_TIMESTAMP(x, 'YYYY-MM-DD HH24:MI:SS')"},
      {"snowflake", full, D::Snowflake, "TO_TIMESTAMP(x, '%Y-%m-%d %H:%M:%S')"},
      {"duckdb", full, D::DuckDB, "STRPTIME(x, '%Y-%m-%d %H:%M:%S')"},
      {"exasol", full, D::Exasol, "TO_DATE(x, 'YYYY-MM-DD HH:MI:SS')"},
      {"generic", full, std::nullopt, "STR_TO_TIME(x, '%Y-%m-%d %H:%M:%S')"},
      {"sqlite", full, D::SQLite, "STR_TO_TIME(x, '%Y-%m-%d %H:%M:%S')"},
      {"tokens kept", tokens, D::PostgreSQL, "TO_TIMESTAMP(x, 'yyyy-mm-DD hh24:mi:ss')"},
      {"tokens to java", tokens, D::Spark, "TO_TIMESTAMP(x, 'yyyy-MM-dd HH:mm:ss')"},
      {"tokens to strftime", tokens, D::DuckDB, "STRPTIME(x, '%Y-%m-%d %H:%M:%S')"},
      {"tokens to mysql", tokens, D::MySQL, "STR_TO_DATE(x, '%Y-%m-%d %T')"},
      {"tokens to bigquery", tokens, D::BigQuery, "PARSE_TIMESTAMP('%F %T', x)"},
      {"lower dd stays", tokens_dd, D::DuckDB, "STRPTIME(x, '%Y-%m-dd %H:%M:%S')"},
      {"iso with quoted T", [] { return str_to_time("%Y-%m-%dT%H:%M:%S"); }, D::Drill,
       "TO_TIMESTAMP(x, 'yyyy-MM-dd''T''HH:mm:ss')"},
      {"short codes", [] { return str_to_time("%-d.%-m.%Y"); }, D::MySQL, "STR_TO_DATE(x, '%e.%c.%Y')"},
      {"empty format", [] { return str_to_time(""); }, D::Snowflake, "TO_TIMESTAMP(x, '')"},
      {"lower keywords, format kept", full, D::PostgreSQL, "to_timestamp(x, 'YYYY-MM-DD HH24:MI:SS')", lower_kw},
      {"quote in format", [] { return str_to_time("%Y 'at' %H"); }, D::PostgreSQL,
       "TO_TIMESTAMP(x, 'YYYY ''\"at\"'' HH24')"},
      {"quote in format", [] { return str_to_time("%Y 'at' %H"); }, D::BigQuery, "PARSE_TIMESTAMP('%Y \\'at\\' %H', x)"},
  });
}

Expression str_to_unix(bool value, std::optional<std::string> format) {
  StrToUnix s;
  // When value is false the operand stays unset, which is how the node stands for a call without
  // arguments.
  if (value) s.this_ = col("x");
  s.format = std::move(format);
  return Expression::make<Kind::StrToUnix>(std::move(s));
}

TEST(TextToTime, StrToUnixAndTheParsers) {
  // Hive leaves this layout out because it is the default there, whereas Spark writes it in its
  // Java form. PostgreSQL and Athena fall back to a call of STR_TO_UNIX with the strftime codes
  // unchanged.
  auto full = [] { return str_to_unix(true, "%Y-%m-%d %H:%M:%S"); };
  // Trino fills in a default layout when none is given. Its text parses the value as a string
  // inside TRY, and COALESCE turns to the second form, which formats the value as a timestamp and
  // parses it back, when the first gives null.
  auto none = [] { return str_to_unix(true, std::nullopt); };
  // With no operand the call has empty brackets, except on Trino, where CURRENT_TIMESTAMP takes
  // the operand's place. A format without an operand is dropped too, as the Doris row shows.
  auto bare = [] { return str_to_unix(false, std::nullopt); };
  check_cases({
      {"hive default dropped", full, D::Hive, "UNIX_TIMESTAMP(x)"},
      {"hive other", [] { return str_to_unix(true, "%d/%m/%Y"); }, D::Hive, "UNIX_TIMESTAMP(x, 'dd/MM/yyyy')"},
      {"spark", full, D::Spark, "UNIX_TIMESTAMP(x, 'yyyy-MM-dd HH:mm:ss')"},
      {"duckdb", full, D::DuckDB, "EPOCH(STRPTIME(x, '%Y-%m-%d %H:%M:%S'))"},
      {"doris", full, D::Doris, "UNIX_TIMESTAMP(x, '%Y-%m-%d %H:%M:%S')"},
      {"default", full, D::PostgreSQL, "STR_TO_UNIX(x, '%Y-%m-%d %H:%M:%S')"},
      {"default", full, D::Athena, "STR_TO_UNIX(x, '%Y-%m-%d %H:%M:%S')"},
      {"trino", none, D::Trino,
       "TO_UNIXTIME(COALESCE(TRY(DATE_PARSE(CAST(x AS VARCHAR), '%Y-%m-%d %T')), "
       "PARSE_DATETIME(DATE_FORMAT(CAST(x AS TIMESTAMP), '%Y-%m-%d %T'), 'yyyy-MM-dd %T')))"},
      {"presto format", [] { return str_to_unix(true, "%Y"); }, D::Presto,
       "TO_UNIXTIME(COALESCE(TRY(DATE_PARSE(CAST(x AS VARCHAR), '%Y')), "
       "PARSE_DATETIME(DATE_FORMAT(CAST(x AS TIMESTAMP), '%Y'), 'yyyy')))"},
      {"no value", bare, D::Spark, "UNIX_TIMESTAMP()"},
      {"no value", bare, D::TSQL, "STR_TO_UNIX()"},
      {"no value", bare, D::Trino, "TO_UNIXTIME(CURRENT_TIMESTAMP)"},
      {"no value, format dropped", [] { return str_to_unix(false, "%Y"); }, D::Doris, "UNIX_TIMESTAMP()"},
      {"parse_time", [] { return node_of<Kind::ParseTime>([](ParseTime& p) {
         p.this_ = col("x");
         // The format is held as plain text, so the writer adds the quotes, and it comes before
         // the value in the call.
         p.format = "%H:%M";
       }); },
       D::PostgreSQL, "PARSE_TIME('%H:%M', x)"},
      {"parse_datetime", [] { return node_of<Kind::ParseDatetime>([](ParseDatetime& p) {
         p.this_ = col("x");
         p.format = "%Y-%m-%d";
         p.zone = col("z");
       }); },
       D::DuckDB, "PARSE_DATETIME('%Y-%m-%d', x, z)"},
      {"parse_datetime no format", [] { return node_of<Kind::ParseDatetime>([](ParseDatetime& p) {
         p.this_ = col("x");
         // With the format missing, the zone moves up to follow the value directly and no gap is
         // left for the absent argument.
         p.zone = col("z");
       }); },
       D::BigQuery, "PARSE_DATETIME(x, z)"},
  });
}

Expression time_to_str(std::string format) {
  TimeToStr t;
  t.this_ = col("x");
  t.format = std::move(format);
  // Neither the culture nor the zone appears in the expected texts, so setting them checks that
  // they are left out for every target listed.
  t.culture = str("de-DE");
  t.zone = str("UTC");
  return Expression::make<Kind::TimeToStr>(std::move(t));
}

TEST(TimeToText, TimeToStrPerTarget) {
  // BigQuery again shortens this to '%F %T' and puts it first, but Trino keeps the time written
  // out here, unlike in the parsing direction. Exasol writes the hour as HH where Oracle has HH24.
  auto full = [] { return time_to_str("%Y-%m-%d %H:%M:%S"); };
  auto ymd = [] { return time_to_str("%Y-%m-%d"); };
  check_cases({
      {"bigquery", full, D::BigQuery, "FORMAT_DATE('%F %T', x)"},
      {"duckdb", full, D::DuckDB, "STRFTIME(x, '%Y-%m-%d %H:%M:%S')"},
      {"mysql", full, D::MySQL, "TIME_TO_STR(x, '%Y-%m-%d %H:%M:%S')"},
      {"generic", full, std::nullopt, "TIME_TO_STR(x, '%Y-%m-%d %H:%M:%S')"},
      {"tsql", [] { return time_to_str("%-d/%-m/%Y %H:%M"); }, D::TSQL, "FORMAT(x, 'd/M/yyyy HH:mm')"},
      {"fabric", ymd, D::Fabric, "FORMAT(x, 'yyyy-MM-dd')"},
      {"postgres", ymd, D::PostgreSQL, "TO_CHAR(x, 'YYYY-MM-DD')"},
      {"postgres names", [] { return time_to_str("%A %B"); }, D::PostgreSQL, "TO_CHAR(x, 'TMDay TMMonth')"},
      {"oracle", full, D::Oracle, "TO_CHAR(x, 'YYYY-MM-DD HH24:MI:SS')"},
      {"spark", full, D::Spark, "DATE_FORMAT(x, 'yyyy-MM-dd HH:mm:ss')"},
      {"drill", ymd, D::Drill, "TO_CHAR(x, 'yyyy-MM-dd')"},
      {"exasol", full, D::Exasol, "TO_CHAR(x, 'YYYY-MM-DD HH:MI:SS')"},
      {"trino", full, D::Trino, "DATE_FORMAT(x, '%Y-%m-%d %H:%M:%S')"},
      {"starrocks", full, D::StarRocks, "DATE_FORMAT(x, '%Y-%m-%d %H:%M:%S')"},
      {"lower, format kept", ymd, D::PostgreSQL, "to_char(x, 'YYYY-MM-DD')", lower_kw},
      {"quote in format", [] { return time_to_str("%Y'%m"); }, D::PostgreSQL, "TO_CHAR(x, 'YYYY''MM')"},
      {"date_format", [] { return node_of<Kind::DateFormat>([](DateFormatFunc& d) {
         d.this_ = col("x");
         // The format here is an expression, not stored text, so a column can stand in its place
         // and no layout conversion is expected.
         d.format = col("y");
       }); },
       D::TSQL, "DATE_FORMAT(x, y)"},
      {"format_date", [] { return node_of<Kind::FormatDate>([](DateFormatFunc& d) {
         d.this_ = col("x");
         // This payload type is shared with the case above. The value stays first even for
         // BigQuery, whose text for a TimeToStr node puts the format first.
         d.format = str("%Y");
       }); },
       D::BigQuery, "FORMAT_DATE(x, '%Y')"},
  });
}

// Letters outside a code are pattern letters in the TO_CHAR, Java and .NET languages: literal
// words are quoted there, keeping their case, and stay as they are where strftime is read.
TEST(TimeToText, LiteralTextIsQuotedWherePatternsReadLetters) {
  // The words Day and of contain letters that a pattern could read as fields. PostgreSQL therefore
  // gets '"Day" DD "of" TMMonth', Spark puts them in single quotes, and the strftime targets take
  // the text unchanged.
  auto words = [] { return time_to_str("Day %d of %B"); };
  // Java layouts with quotes pass through two steps of escaping. For o'clock the pattern language
  // first gives 'o''clock', and then each of those four quotes gets a backslash to fit in Spark's
  // string literal, while Drill doubles its quotes instead.
  check_cases({
      {"to_char", words, D::PostgreSQL, "TO_CHAR(x, '\"Day\" DD \"of\" TMMonth')"},
      {"to_char", words, D::Oracle, "TO_CHAR(x, '\"Day\" DD \"of\" TMMonth')"},
      {"upper tokens", words, D::Exasol, "TO_CHAR(x, '\"Day\" DD \"of\" MONTH')"},
      {"java", words, D::Spark, "DATE_FORMAT(x, '\\'Day\\' dd \\'of\\' MMMM')"},
      {"java", words, D::Drill, "TO_CHAR(x, '''Day'' dd ''of'' MMMM')"},
      {".net", words, D::TSQL, "FORMAT(x, '\"Day\" dd \"of\" MMMM')"},
      {"strftime", words, D::DuckDB, "STRFTIME(x, 'Day %d of %B')"},
      {"strftime", words, D::BigQuery, "FORMAT_DATE('Day %d of %B', x)"},
      {"strftime", words, D::Trino, "DATE_FORMAT(x, 'Day %d of %B')"},
      {"java quote inside a word", [] { return time_to_str("%H o'clock"); }, D::Spark,
       "DATE_FORMAT(x, 'HH \\'o\\'\\'clock\\'')"},
      {"java lone quote", [] { return time_to_str("%H'%M"); }, D::Hive, "DATE_FORMAT(x, 'HH\\'\\'mm')"},
      {"to_char double quote", [] { return time_to_str("%Y\"%m"); }, D::PostgreSQL, "TO_CHAR(x, 'YYYY\\\"MM')"},
      {"iso T", [] { return str_to_time("%Y-%m-%dT%H:%M:%S"); }, D::Spark,
       "TO_TIMESTAMP(x, 'yyyy-MM-dd\\'T\\'HH:mm:ss')"},
      {"token language", [] {
         TsOrDsToDate t;
         t.this_ = col("x");
         // Literal words are quoted in Snowflake's token layout as well, and the codes keep its
         // mixed case: DD for the day but mm for the month.
         t.format = "%d de %m";
         return Expression::make<Kind::TsOrDsToDate>(std::move(t));
       },
       D::Snowflake, "TO_DATE(x, 'DD \"de\" mm')"},
      {"parse with words", [] { return str_to_date("%d of %m %Y"); }, D::PostgreSQL,
       "TO_DATE(x, 'DD \"of\" MM YYYY')"},
      {"doubled percent", [] { return time_to_str("%%Y"); }, D::TSQL, "FORMAT(x, '%yyyy')"},
  });
}

// The format is expected in the output just as given, with no conversion between layout languages,
// so each row supplies one that already suits its target.
Expression unix_to_str(std::optional<std::string> format) {
  UnixToStr u;
  u.this_ = col("x");
  u.format = std::move(format);
  return Expression::make<Kind::UnixToStr>(std::move(u));
}

TEST(TimeToText, UnixToStrPerTarget) {
  // The same layout is dropped for Hive, where it is the default, and written out for Spark.
  auto default_layout = [] { return unix_to_str("yyyy-MM-dd HH:mm:ss"); };
  // A missing format is handled in two ways. DuckDB and Presto wrap the timestamp in a formatting
  // call that takes a layout, so a default is filled in, while Hive and TSQL just write the
  // operand.
  auto none = [] { return unix_to_str(std::nullopt); };
  check_cases({
      {"hive default dropped", default_layout, D::Hive, "FROM_UNIXTIME(x)"},
      {"spark keeps it", default_layout, D::Spark, "FROM_UNIXTIME(x, 'yyyy-MM-dd HH:mm:ss')"},
      {"hive other", [] { return unix_to_str("YYYY-MM-DD HH:mm:ss"); }, D::Hive,
       "FROM_UNIXTIME(x, 'YYYY-MM-DD HH:mm:ss')"},
      {"duckdb", [] { return unix_to_str("%Y"); }, D::DuckDB, "STRFTIME(TO_TIMESTAMP(x), '%Y')"},
      {"trino", [] { return unix_to_str("%Y"); }, D::Trino, "DATE_FORMAT(FROM_UNIXTIME(x), '%Y')"},
      {"default", [] { return unix_to_str("%Y"); }, D::PostgreSQL, "UNIX_TO_STR(x, '%Y')"},
      {"no format", none, D::TSQL, "UNIX_TO_STR(x)"},
      {"no format", none, D::Hive, "FROM_UNIXTIME(x)"},
      {"no format, default layout", none, D::DuckDB, "STRFTIME(TO_TIMESTAMP(x), '%Y-%m-%d %H:%M:%S')"},
      {"no format, default layout", none, D::Presto, "DATE_FORMAT(FROM_UNIXTIME(x), '%Y-%m-%d %T')"},
  });
}

Expression ts_or_ds_to_date(std::optional<std::string> format) {
  TsOrDsToDate t;
  t.this_ = col("x");
  t.format = std::move(format);
  // The flag is set to show that it leaves no trace in any of the expected texts.
  t.safe = boolean(true);
  return Expression::make<Kind::TsOrDsToDate>(std::move(t));
}

TEST(DateStrings, TsOrDsToDatePerTarget) {
  // Without a format the dialects split into a DATE call, a TO_DATE call and a cast, and
  // ClickHouse casts to a Nullable type whose name stays upper case even with lower-case keywords.
  auto none = [] { return ts_or_ds_to_date(std::nullopt); };
  auto ymd = [] { return ts_or_ds_to_date("%Y-%m-%d"); };
  // Presto treats this layout, the date alone and a missing format alike, and writes the two
  // nested casts for all three.
  auto ymdhms = [] { return ts_or_ds_to_date("%Y-%m-%d %H:%M:%S"); };
  // Leaving out the seconds is enough to make the layout a non-default one, so Presto parses with
  // it explicitly before casting to a date.
  auto ymdhm = [] { return ts_or_ds_to_date("%Y-%m-%d %H:%M"); };
  // A layout that is no default has to be parsed. MySQL's parser call stands alone, DuckDB, SQLite
  // and PostgreSQL put a cast to DATE round theirs, Spark hands a Java layout to TO_DATE, and
  // Doris drops the format.
  auto dots = [] { return ts_or_ds_to_date("%d.%m.%Y"); };
  check_cases({
      {"default formats", none, D::Presto, "CAST(CAST(x AS TIMESTAMP) AS DATE)"},
      {"default formats", ymd, D::Presto, "CAST(CAST(x AS TIMESTAMP) AS DATE)"},
      {"default formats", ymdhms, D::Presto, "CAST(CAST(x AS TIMESTAMP) AS DATE)"},
      {"other format", ymdhm, D::Presto, "CAST(DATE_PARSE(x, '%Y-%m-%d %H:%M') AS DATE)"},
      {"date call", none, D::MySQL, "DATE(x)"},
      {"date call", ymd, D::SQLite, "DATE(x)"},
      {"date call", none, D::StarRocks, "DATE(x)"},
      {"to_date call", none, D::Snowflake, "TO_DATE(x)"},
      {"to_date call", none, D::Doris, "TO_DATE(x)"},
      {"to_date call", none, D::Hive, "TO_DATE(x)"},
      {"nullable", none, D::ClickHouse, "cast(x as Nullable(DATE))", lower_kw},
      {"cast", none, D::PostgreSQL, "CAST(x AS DATE)"},
      {"cast", none, std::nullopt, "CAST(x AS DATE)"},
      {"snowflake tokens", [] { return ts_or_ds_to_date("%d/%m/%Y %H:%M:%S.%f"); }, D::Snowflake,
       "TO_DATE(x, 'DD/mm/yyyy hh24:mi:ss.ff')"},
      {"snowflake unknown code", [] { return ts_or_ds_to_date("%-d %b"); }, D::Snowflake, "TO_DATE(x, 'dd %b')"},
      {"snowflake trailing percent", [] { return ts_or_ds_to_date("%Y%"); }, D::Snowflake, "TO_DATE(x, 'yyyy%')"},
      {"java", dots, D::Spark, "TO_DATE(x, 'dd.MM.yyyy')"},
      {"format dropped", dots, D::Doris, "TO_DATE(x)"},
      {"parsed alone", dots, D::MySQL, "STR_TO_DATE(x, '%d.%m.%Y')"},
      {"parsed alone", dots, D::StarRocks, "STR_TO_TIME(x, '%d.%m.%Y')"},
      {"parsed then cast", dots, D::DuckDB, "CAST(STRPTIME(x, '%d.%m.%Y') AS DATE)"},
      {"parsed then cast", dots, D::SQLite, "CAST(STR_TO_TIME(x, '%d.%m.%Y') AS DATE)"},
      {"parsed then cast", dots, D::PostgreSQL, "CAST(TO_TIMESTAMP(x, 'DD.MM.YYYY') AS DATE)"},
      {"quote in format", [] { return ts_or_ds_to_date("%Y'%m"); }, D::Snowflake, "TO_DATE(x, 'yyyy\\'mm')"},
      {"quote in format", [] { return ts_or_ds_to_date("%Y'%m"); }, D::PostgreSQL,
       "CAST(TO_TIMESTAMP(x, 'YYYY''MM') AS DATE)"},
  });
}

TEST(DateStrings, OtherConversions) {
  // This kind has a plain one-operand payload, so the dialect alone decides the text: Hive calls
  // TO_DATE, while Spark and Databricks keep the function's own name.
  auto time_str_to_date = [] {
    UnaryFunc u;
    u.this_ = col("x");
    return Expression::make<Kind::TimeStrToDate>(std::move(u));
  };
  check_cases({
      {"ts_or_ds_to_time", [] { return node_of<Kind::TsOrDsToTime>([](TsOrDsToTime& t) { t.this_ = col("x"); }); },
       D::PostgreSQL, "TS_OR_DS_TO_TIME(x)"},
      {"ts_or_ds_to_time format", [] { return node_of<Kind::TsOrDsToTime>([](TsOrDsToTime& t) {
         t.this_ = col("x");
         // An optional format becomes the second argument, with its strftime codes unchanged for
         // BigQuery.
         t.format = "%H:%M";
       }); },
       D::BigQuery, "TS_OR_DS_TO_TIME(x, '%H:%M')"},
      {"time_str_to_date", time_str_to_date, D::Hive, "TO_DATE(x)"},
      {"time_str_to_date", time_str_to_date, D::Spark, "TIME_STR_TO_DATE(x)"},
      {"time_str_to_date", time_str_to_date, D::Databricks, "TIME_STR_TO_DATE(x)"},
      {"time_str_to_time", [] { return node_of<Kind::TimeStrToTime>([](TimeStrToTime& t) {
         t.this_ = col("x");
         // The zone is set but does not appear in DuckDB's text.
         t.zone = str("UTC");
       }); },
       D::DuckDB, "TIME_STR_TO_TIME(x)"},
  });
}

TEST(FormatWriters, ChildErrorsAreReturnedUnchanged) {
  auto failing_str_to_time = [] {
    StrToTime s;
    s.this_ = failing_child();
    // The format must not be a default one: for Hive, "%Y" leads to the longer path through
    // UNIX_TIMESTAMP, so the error has to come up through several nested calls.
    s.format = "%Y";
    return Expression::make<Kind::StrToTime>(std::move(s));
  };
  auto failing_ts = [] {
    TsOrDsToDate t;
    t.this_ = failing_child();
    // A non-default layout again, so the writers take their parsing path and not the short DATE or
    // TO_DATE call.
    t.format = "%d.%m";
    return Expression::make<Kind::TsOrDsToDate>(std::move(t));
  };
  // These four dialects write the node in different shapes, among them BigQuery's with the format
  // ahead of the operand. In each of them the operand's error text must come back exactly, with
  // nothing added to it.
  for (D d : {D::Hive, D::BigQuery, D::Trino, D::PostgreSQL})
    EXPECT_EQ(strict_error(failing_str_to_time(), d), kFailingChildError);
  // One dialect for each way of writing the format: parsed alone, parsed and then cast, and turned
  // into tokens.
  for (D d : {D::MySQL, D::DuckDB, D::Snowflake})
    EXPECT_EQ(strict_error(failing_ts(), d), kFailingChildError);
}

}  // namespace
}  // namespace vernatic::gentest
