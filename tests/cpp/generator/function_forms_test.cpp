// Every dialect's form of each date-time, aggregate and window function that changes with the
// target: for each writer, the dialects of each form and the form of every other dialect (and of
// no dialect). A dialect missing from a form's row, or one too many, fails here by name.
#include <set>

#include "function_cases.hpp"

namespace vernatic::gentest {
namespace {

// One row of a table: a tree, the texts some dialects give for it, and the text all other targets
// give. In the DATE row, Exasol expects "TO_DATE(x)", DataFusion "date(x)", and any target not
// listed "DATE(x)".
struct Forms {
  const char* what;
  // A maker rather than a finished tree, because check_forms calls it again for each target and so
  // writes a newly built tree each time.
  std::function<Expression()> make;
  // Each entry pairs a list of dialects with the one text they share. A dialect should stand in
  // one entry only: if it appears in two, the later entry silently wins.
  std::vector<std::pair<std::vector<D>, std::string>> forms;
  // Also the expected text when no dialect is set, since that target can never match an entry in
  // `forms`.
  std::string otherwise;
  // Applied on top of the dialect's own settings; left empty, those settings are used unchanged.
  Tweak tweak = {};
};

// Runs each row against every dialect and once without a dialect. It picks the expected text
// first, then compares it either with the generated SQL or, for a text starting with "error: ",
// with the error that the generator returns.
void check_forms(const std::vector<Forms>& table) {
  for (const Forms& f : table) {
    // Held as optionals so that the run without a dialect can go through the same loop as the real
    // ones.
    std::vector<std::optional<D>> targets(kAllDialects.begin(), kAllDialects.end());
    targets.push_back(std::nullopt);
    for (const std::optional<D>& d : targets) {
      // Starts from the fallback, so an unlisted dialect is still checked and a dialect newly
      // added to kAllDialects is covered without touching the tables.
      std::string want = f.otherwise;
      // The search doesn't stop at a match, so the last entry naming the dialect decides. An empty
      // optional compares unequal to every D, which leaves the run without a dialect on the
      // fallback text.
      for (const auto& [dialects, text] : f.forms)
        for (D x : dialects)
          if (d == x) want = text;
      // Built anew for each target, so a tweak made for one row or dialect can't carry over to the
      // next.
      GeneratorConfig cfg = config_of(d);
      if (f.tweak) f.tweak(cfg);
      const std::string where = std::string(f.what) + " for " + (d ? std::string(dialect_name(*d)) : "no dialect");
      // A form "error: ..." is the refusal the dialect gives.
      if (want.rfind("error: ", 0) == 0) {
        // The refusal path calls the generator directly because it needs the error object. The
        // settings are moved into the generator here, so cfg must not be read afterwards; the
        // `continue` below keeps the loop from reaching gen_with with it.
        Generator g = Generator::with_config(std::make_shared<const GeneratorConfig>(std::move(cfg)));
        auto r = g.generate(f.make());
        // If generation succeeds, the plain SQL is compared with the "error: ..." text and the
        // check fails, showing what was written instead of the refusal.
        EXPECT_EQ(r ? *r : "error: " + r.error().to_string(), want) << where;
        continue;
      }
      EXPECT_EQ(gen_with(f.make(), cfg), want) << where;
    }
  }
}

// Builds the aggregate kinds that share the AggFunc payload, over the column x. The kind comes
// from the template argument alone, so the same payload gives VAR_POP or BOOL_AND.
template <Kind K>
Expression agg(std::function<void(AggFunc&)> fill = {}) {
  AggFunc f;
  f.this_ = col("x");
  // Runs after the column is set, so a caller can add flags such as ignore_nulls or replace the
  // argument. The default is an empty function, and calling that would throw, hence the test.
  if (fill) fill(f);
  return Expression::make<K>(std::move(f));
}

// Dialects that put IGNORE NULLS inside the parentheses of LEAD and FIRST_VALUE. It doesn't fit
// plain aggregates: for MAX and FIRST, DuckDB is expected to leave the clause out, so those rows
// list the two dialects separately.
const std::vector<D> kInside = {D::BigQuery, D::DuckDB};

// Most rows fix the function name case with names_upper, so that they differ only in the name or
// shape of the call. The LISTAGG, GROUP_CONCAT and STRING_AGG rows run with each dialect's own
// settings and still expect capitals for every target.
TEST(FunctionForms, Aggregates) {
  check_forms({
      {"VAR_POP", [] { return agg<Kind::VarPop>(); }, {{{D::Snowflake}, "VARIANCE_POP(x)"}}, "VAR_POP(x)", names_upper},
      {"STDDEV_SAMP", [] { return agg<Kind::StddevSamp>(); }, {{{D::Snowflake}, "STDDEV(x)"}}, "STDDEV_SAMP(x)",
       names_upper},
      {"SKEWNESS", [] { return agg<Kind::Skewness>(); }, {{{D::Snowflake}, "SKEW(x)"}}, "SKEWNESS(x)", names_upper},
      {"BOOL_AND", [] { return agg<Kind::LogicalAnd>(); },
       {{{D::MySQL, D::SQLite, D::Oracle}, "MIN(x)"}, {{D::Snowflake}, "BOOLAND_AGG(x)"}}, "BOOL_AND(x)", names_upper},
      {"BOOL_OR", [] { return agg<Kind::LogicalOr>(); },
       {{{D::MySQL, D::SQLite, D::Oracle}, "MAX(x)"}, {{D::Snowflake}, "BOOLOR_AGG(x)"}}, "BOOL_OR(x)", names_upper},
      {"APPROX_DISTINCT", [] { return agg<Kind::ApproxDistinct>(); },
       {{{D::BigQuery, D::Hive, D::Spark, D::Databricks}, "APPROX_COUNT_DISTINCT(x)"},
        {{D::Redshift}, "APPROXIMATE COUNT(DISTINCT x)"}},
       "APPROX_DISTINCT(x)", names_upper},
      {"null treatment", [] { return agg<Kind::Max>([](AggFunc& f) { f.ignore_nulls = true; }); },
       {{{D::BigQuery}, "MAX(x IGNORE NULLS)"}, {{D::DuckDB}, "MAX(x)"}}, "MAX(x) IGNORE NULLS", names_upper},
      {"COUNT(DISTINCT a, b)", [] {
         // The two columns arrive as a single tuple argument. The fallback unpacks it into a list,
         // while five dialects count one value built by a CASE. The CASE gives NULL as soon as one
         // column is NULL, so a pair such as (1, NULL) is not counted, just as in the list form.
         CountFunc c;
         c.distinct = true;
         c.this_ = tuple(items(col("a"), col("b")));
         return Expression::make<Kind::Count>(std::move(c));
       },
       {{{D::PostgreSQL, D::DuckDB, D::TSQL, D::Dremio, D::DataFusion},
         "COUNT(DISTINCT CASE WHEN a IS NULL THEN NULL WHEN b IS NULL THEN NULL ELSE (a, b) END)"}},
       "COUNT(DISTINCT a, b)", names_upper},
      {"MIN_BY", [] {
         // Goes through the generic aggregate node, which finds the function by its name string.
         // The name is given in lower case to show that names_upper changes it to MIN_BY, whereas
         // ClickHouse's argMin keeps its mixed case under the same setting.
         AggregateFunction a;
         a.name = "min_by";
         a.args = items(col("x"), col("y"));
         return Expression::make<Kind::AggregateFunction>(std::move(a));
       },
       {{{D::ClickHouse}, "argMin(x, y)"}, {{D::DuckDB}, "ARG_MIN(x, y)"}}, "MIN_BY(x, y)", names_upper},
      {"LISTAGG", [] {
         // No separator is set. Trino and Presto must then supply ',' themselves, and the other
         // targets write the call with x alone.
         ListAggFunc l;
         l.this_ = col("x");
         return Expression::make<Kind::ListAgg>(std::move(l));
       },
       {{{D::Trino, D::Presto}, "LISTAGG(x, ',')"}}, "LISTAGG(x)"},
      {"GROUP_CONCAT", [] {
         // The separator is an ordinary second argument in SQLite and DuckDB, and follows the
         // SEPARATOR keyword elsewhere.
         GroupConcatFunc g;
         g.this_ = col("x");
         g.separator = str("-");
         return Expression::make<Kind::GroupConcat>(std::move(g));
       },
       {{{D::SQLite, D::DuckDB}, "GROUP_CONCAT(x, '-')"}}, "GROUP_CONCAT(x SEPARATOR '-')"},
      {"STRING_AGG", [] {
         StringAggFunc s;
         s.this_ = col("x");
         // order_by is optional, so it needs an empty list before anything can be pushed into it.
         // With the ordering set, T-SQL moves it into WITHIN GROUP after the call, and SQLite
         // refuses the whole expression, which sends that target down the error path of
         // check_forms.
         s.order_by = std::vector<Ordered>{};
         s.order_by->push_back(ordered(col("y")));
         return Expression::make<Kind::StringAgg>(std::move(s));
       },
       {{{D::TSQL}, "STRING_AGG(x) WITHIN GROUP (ORDER BY y)"},
        {{D::SQLite}, "error: Unsupported: STRING_AGG with ORDER BY is not supported in sqlite"}},
       "STRING_AGG(x ORDER BY y)"},
  });
}

// These rows are mainly about where the null treatment goes: inside the parentheses, after them,
// or, for Hive's FIRST and FIRST_VALUE, as a second argument TRUE.
TEST(FunctionForms, WindowFunctions) {
  check_forms({
      {"LEAD null treatment", [] {
         // The offset is set as well as the null treatment, which fixes their order: inside the
         // parentheses IGNORE NULLS follows the 1 without a comma.
         LeadLagFunc f;
         f.this_ = col("x");
         f.offset = num("1");
         f.ignore_nulls = true;
         return Expression::make<Kind::Lead>(std::move(f));
       },
       {{kInside, "LEAD(x, 1 IGNORE NULLS)"}}, "LEAD(x, 1) IGNORE NULLS"},
      {"NTH_VALUE", [] {
         // Counting from the first row is what NTH_VALUE does by default in standard SQL, so the
         // targets that leave out FROM FIRST still ask for the same row.
         NthValueFunc f;
         f.this_ = col("x");
         f.offset = num("2");
         f.from_first = true;
         return Expression::make<Kind::NthValue>(std::move(f));
       },
       {{{D::Snowflake, D::Oracle}, "NTH_VALUE(x, 2) FROM FIRST"}}, "NTH_VALUE(x, 2)"},
      {"FIRST", [] { return agg<Kind::First>([](AggFunc& f) { f.ignore_nulls = true; }); },
       {{{D::Hive}, "FIRST(x, TRUE)"}, {{D::BigQuery}, "FIRST(x IGNORE NULLS)"}, {{D::DuckDB}, "FIRST(x)"}},
       "FIRST(x) IGNORE NULLS", names_upper},
      {"FIRST_VALUE", [] {
         // Unlike FIRST above, DuckDB keeps the null treatment here, so kInside can be used.
         ValueFunc f;
         f.this_ = col("x");
         f.ignore_nulls = true;
         return Expression::make<Kind::FirstValue>(std::move(f));
       },
       {{{D::Hive}, "FIRST_VALUE(x, TRUE)"}, {kInside, "FIRST_VALUE(x IGNORE NULLS)"}}, "FIRST_VALUE(x) IGNORE NULLS"},
  });
}

// Takes a field of the column d. The two EXTRACT rows differ only in the field passed in, which
// makes any difference between their texts a matter of how that field is spelled.
Expression date_field(DateTimeField f) {
  ExtractFunc e;
  e.this_ = col("d");
  e.field = std::move(f);
  return Expression::make<Kind::Extract>(std::move(e));
}

// Case matters in these texts because they are compared exactly: Hive, Spark and Databricks expect
// a lower-case dow and doy, while the fallback expects capitals.
TEST(FunctionForms, DatePartsAndArithmetic) {
  check_forms({
      {"DATE_ADD", [] {
         // The amount and the unit are separate fields, and each writer joins them in its own way.
         // From 5 and Day come the three arguments 'DAY', 5, x in Trino, the single literal '5
         // DAY' added with a plus in PostgreSQL, and INTERVAL 5 DAY in the fallback.
         DateAddFunc f;
         f.this_ = col("x");
         f.interval = num("5");
         f.unit = IntervalUnit::Day;
         return Expression::make<Kind::DateAdd>(std::move(f));
       },
       {{{D::Trino, D::Presto}, "DATE_ADD('DAY', 5, x)"}, {{D::PostgreSQL, D::Materialize, D::RisingWave}, "x + INTERVAL '5 DAY'"},
        {{D::DataFusion}, "date_add(x, INTERVAL 5 DAY)"}},
       "DATE_ADD(x, INTERVAL 5 DAY)"},
      {"EXTRACT day of week", [] { return date_field(DateTimeField::DayOfWeek{}); },
       {{{D::TSQL, D::Fabric}, "DATEPART(WEEKDAY, d)"},
        {{D::Snowflake, D::DuckDB, D::BigQuery}, "EXTRACT(DAYOFWEEK FROM d)"},
        {{D::Hive, D::Spark, D::Databricks}, "EXTRACT(dow FROM d)"}},
       "EXTRACT(DOW FROM d)"},
      {"EXTRACT day of year", [] { return date_field(DateTimeField::DayOfYear{}); },
       {{{D::TSQL, D::Fabric}, "DATEPART(DAYOFYEAR, d)"},
        {{D::Snowflake, D::DuckDB, D::BigQuery}, "EXTRACT(DAYOFYEAR FROM d)"},
        {{D::Hive, D::Spark, D::Databricks}, "EXTRACT(doy FROM d)"}},
       "EXTRACT(DOY FROM d)"},
      {"LAST_DAY", [] {
         LastDayFunc l;
         l.this_ = col("d");
         // The week carries its starting day. BigQuery's plain WEEK already starts on Sunday, so
         // dropping the modifier there keeps the meaning for this value; the other targets write
         // it out.
         l.unit = DateTimeField(DateTimeField::WeekWithModifier{"SUNDAY"});
         return Expression::make<Kind::LastDay>(std::move(l));
       },
       {{{D::BigQuery}, "LAST_DAY(d, WEEK)"}, {{D::DataFusion}, "last_day(d, WEEK(SUNDAY))"}}, "LAST_DAY(d, WEEK(SUNDAY))"},
  });
}

TEST(FunctionForms, ValuesAndConstructors) {
  // Returns a maker for either row. The flag must be captured by value, since check_forms calls
  // the maker after this outer call has returned and its parameter is gone.
  auto current_timestamp = [](bool sysdate) {
    return [sysdate] { return Expression::make<Kind::CurrentTimestamp>(CurrentTimestamp{std::nullopt, sysdate}); };
  };
  // Shared by two rows: these dialects write CURRENT_TIMESTAMP with empty parentheses.
  const std::vector<D> timestamp_parens = {D::MySQL,  D::BigQuery,   D::Snowflake,   D::Hive, D::Spark,
                                           D::ClickHouse, D::Databricks, D::SingleStore, D::TiDB, D::Exasol};
  // The same list without Snowflake, which has its own SYSDATE() entry. That entry comes earlier
  // in the row, and the last match wins, so leaving Snowflake in would change its expected text to
  // CURRENT_TIMESTAMP().
  std::vector<D> sysdate_parens;
  for (D d : timestamp_parens)
    if (d != D::Snowflake) sysdate_parens.push_back(d);
  check_forms({
      {"DATE", [] {
         UnaryFunc u;
         u.this_ = col("x");
         return Expression::make<Kind::Date>(std::move(u));
       },
       {{{D::Exasol}, "TO_DATE(x)"}, {{D::DataFusion}, "date(x)"}}, "DATE(x)"},
      {"UUID", [] { return Expression::make<Kind::Uuid>(Uuid{}); },
       {{{D::PostgreSQL, D::Redshift}, "GEN_RANDOM_UUID()"},
        {{D::BigQuery}, "GENERATE_UUID()"},
        {{D::Snowflake}, "UUID_STRING()"}},
       "UUID()"},
      {"TIMESTAMP", [] {
         TimestampFunc t;
         t.this_ = col("x");
         t.zone = col("z");
         return Expression::make<Kind::Timestamp>(std::move(t));
       },
       {{{D::Exasol}, "TO_TIMESTAMP(x)"}, {{D::DataFusion}, "timestamp(x, z)"}}, "TIMESTAMP(x, z)"},
      {"CURRENT_TIME", [] { return Expression::make<Kind::CurrentTime>(CurrentTime{}); },
       {{{D::MySQL, D::SingleStore, D::TiDB}, "CURRENT_TIME()"}, {{D::DuckDB}, "GET_CURRENT_TIME()"}}, "CURRENT_TIME"},
      {"CURRENT_TIMESTAMP", current_timestamp(false),
       {{timestamp_parens, "CURRENT_TIMESTAMP()"}, {{D::DataFusion}, "current_timestamp"},
        {{D::DuckDB}, "GET_CURRENT_TIMESTAMP()"}},
       "CURRENT_TIMESTAMP"},
      {"SYSDATE", current_timestamp(true),
       {{{D::Oracle, D::Redshift}, "SYSDATE"}, {{D::Snowflake}, "SYSDATE()"}, {sysdate_parens, "CURRENT_TIMESTAMP()"},
        {{D::DataFusion}, "current_timestamp"}, {{D::DuckDB}, "GET_CURRENT_TIMESTAMP()"}},
       "CURRENT_TIMESTAMP"},
      {"UTC_TIMESTAMP", [] { return Expression::make<Kind::UtcTimestamp>(UtcTimestamp{}); },
       {{{D::ClickHouse}, "CURRENT_TIMESTAMP('UTC')"}}, "UTC_TIMESTAMP"},
      {"CURRENT_USER", [] { return Expression::make<Kind::CurrentUser>(CurrentUser{}); },
       {{{D::MySQL, D::BigQuery, D::Snowflake, D::DuckDB, D::Hive, D::Spark, D::Databricks}, "CURRENT_USER()"}},
       "CURRENT_USER"},
      {"CURRENT_SCHEMAS", [] {
         CurrentSchemas c;
         c.this_ = col("x");
         return Expression::make<Kind::CurrentSchemas>(std::move(c));
       },
       {{{D::Snowflake}, "CURRENT_SCHEMAS()"}}, "CURRENT_SCHEMAS(x)"},
      {"GENERATE_SERIES", [] {
         GenerateSeries g;
         g.start = col("s");
         g.end = col("e");
         Interval step;
         // The step is one string holding both number and unit, with no separate unit set. Most
         // targets copy it as it is. Trino, Presto and Athena must take it apart and restate the
         // week in days: 2 * 7 gives a step of 14 days.
         step.this_ = str("2 week");
         g.step = Expression::make<Kind::Interval>(std::move(step));
         return Expression::make<Kind::GenerateSeries>(std::move(g));
       },
       {{{D::Hive, D::Spark, D::Databricks}, "SEQUENCE(s, e, INTERVAL '2 week')"},
        {{D::Trino, D::Presto, D::Athena}, "SEQUENCE(s, e, (2 * INTERVAL '7' DAY))"},
        {{D::DataFusion}, "generate_series(s, e, INTERVAL '2 week')"}},
       "GENERATE_SERIES(s, e, INTERVAL '2 week')"},
      {"AT TIME ZONE", [] {
         // Exasol has a function in place of the operator, and its form names a source zone,
         // 'UTC', which the tree doesn't hold.
         AtTimeZone a;
         a.this_ = col("x");
         a.zone = col("z");
         return Expression::make<Kind::AtTimeZone>(std::move(a));
       },
       {{{D::Exasol}, "CONVERT_TZ(x, 'UTC', z)"}}, "x AT TIME ZONE z"},
  });
}

TEST(FunctionForms, UnixTime) {
  check_forms({
      {"UNIX_TO_TIME millis", [] {
         UnixToTime u;
         u.this_ = col("x");
         // The scale is a power of ten: 3 means x counts thousandths of a second. Hive's form
         // divides by POWER(10, 3), so 1500 becomes 1.5 seconds, while BigQuery and DuckDB express
         // the unit through the function name instead.
         u.scale = 3;
         return Expression::make<Kind::UnixToTime>(std::move(u));
       },
       {{{D::BigQuery, D::Spark, D::Databricks}, "TIMESTAMP_MILLIS(x)"},
        {{D::DuckDB}, "EPOCH_MS(x)"},
        {{D::Trino, D::Presto}, "FROM_UNIXTIME(CAST(x AS DOUBLE) / POW(10, 3))"},
        {{D::Hive}, "FROM_UNIXTIME(x / POWER(10, 3))"},
        {{D::Redshift}, "(TIMESTAMP 'epoch' + (x / POWER(10, 3)) * INTERVAL '1 SECOND')"},
        {{D::Oracle}, "TO_DATE('1970-01-01', 'YYYY-MM-DD') + (x / 86400)"},
        {{D::Doris, D::StarRocks}, "FROM_UNIXTIME(x)"},
        {{D::Exasol}, "FROM_POSIX_TIME(x)"}},
       "TO_TIMESTAMP(x, 3)"},
      {"TIME_TO_UNIX", [] {
         UnaryFunc u;
         u.this_ = col("x");
         return Expression::make<Kind::TimeToUnix>(std::move(u));
       },
       {{{D::Hive, D::Spark, D::Databricks, D::Doris, D::StarRocks, D::Drill}, "UNIX_TIMESTAMP(x)"},
        {{D::Trino, D::Presto}, "TO_UNIXTIME(x)"},
        {{D::DuckDB}, "EPOCH(x)"},
        {{D::DataFusion}, "time_to_unix(x)"}},
       "TIME_TO_UNIX(x)"},
      {"UNIX_TIMESTAMP", [] { return Expression::make<Kind::UnixTimestamp>(UnixTimestampFunc{}); },
       {{{D::Hive, D::Spark, D::Databricks}, "UNIX_TIMESTAMP(CURRENT_TIMESTAMP())"}}, "UNIX_TIMESTAMP()"},
      {"UNIX_TO_STR", [] {
         // DuckDB and Trino format a timestamp, not a number, so their forms first convert x and
         // then apply the format.
         UnixToStr u;
         u.this_ = col("x");
         u.format = "%Y";
         return Expression::make<Kind::UnixToStr>(std::move(u));
       },
       {{{D::DuckDB}, "STRFTIME(TO_TIMESTAMP(x), '%Y')"},
        {{D::Trino, D::Presto}, "DATE_FORMAT(FROM_UNIXTIME(x), '%Y')"},
        {{D::Hive, D::Spark, D::Databricks}, "FROM_UNIXTIME(x, '%Y')"}},
       "UNIX_TO_STR(x, '%Y')"},
      {"STR_TO_UNIX", [] {
         // Trino and Presto need the format in two notations: '%Y-%m-%d' for DATE_PARSE and
         // 'yyyy-MM-dd' for PARSE_DATETIME. TRY turns a failed parse into NULL, and COALESCE then
         // moves on to the second route, which goes through a timestamp cast.
         StrToUnix s;
         s.this_ = col("x");
         s.format = "%Y-%m-%d";
         return Expression::make<Kind::StrToUnix>(std::move(s));
       },
       {{{D::DuckDB}, "EPOCH(STRPTIME(x, '%Y-%m-%d'))"},
        {{D::Hive, D::Spark, D::Databricks}, "UNIX_TIMESTAMP(x, 'yyyy-MM-dd')"},
        {{D::Trino, D::Presto},
         "TO_UNIXTIME(COALESCE(TRY(DATE_PARSE(CAST(x AS VARCHAR), '%Y-%m-%d')), "
         "PARSE_DATETIME(DATE_FORMAT(CAST(x AS TIMESTAMP), '%Y-%m-%d'), 'yyyy-MM-dd')))"},
        {{D::Doris, D::StarRocks}, "UNIX_TIMESTAMP(x, '%Y-%m-%d')"}},
       "STR_TO_UNIX(x, '%Y-%m-%d')"},
  });
}

// The trees hold their formats in the % notation, and the expected texts show how each dialect
// translates them, or that it keeps them.
TEST(FunctionForms, ParsingAndFormatting) {
  check_forms({
      {"STR_TO_DATE", [] {
         // Beyond the format, the shape changes too: BigQuery takes the format before the value,
         // Teradata puts it inside the cast, and DuckDB adds a cast because STRPTIME returns a
         // timestamp.
         StrToDate s;
         s.this_ = col("x");
         s.format = "%Y-%m-%d";
         return Expression::make<Kind::StrToDate>(std::move(s));
       },
       {{{D::Hive, D::Spark, D::Databricks}, "TO_DATE(x, 'yyyy-MM-dd')"},
        {{D::PostgreSQL, D::Redshift}, "TO_DATE(x, 'YYYY-MM-DD')"},
        {{D::DuckDB}, "CAST(STRPTIME(x, '%Y-%m-%d') AS DATE)"},
        {{D::BigQuery}, "PARSE_DATE('%Y-%m-%d', x)"},
        {{D::Teradata}, "CAST(x AS DATE FORMAT 'YYYY-MM-DD')"}},
       "STR_TO_DATE(x, '%Y-%m-%d')"},
      {"STR_TO_TIME", [] {
         StrToTime s;
         s.this_ = col("x");
         // Holds both month and minute, which are easy to mix up: %m and %M become MM and mm for
         // Spark, but MM and MI for PostgreSQL. MySQL, Trino and BigQuery also shorten %H:%M:%S to
         // %T.
         s.format = "%d/%m/%Y %H:%M:%S";
         return Expression::make<Kind::StrToTime>(std::move(s));
       },
       {{{D::PostgreSQL, D::Redshift, D::Materialize, D::Oracle}, "TO_TIMESTAMP(x, 'DD/MM/YYYY HH24:MI:SS')"},
        {{D::MySQL}, "STR_TO_DATE(x, '%d/%m/%Y %T')"},
        {{D::Trino, D::Presto, D::Athena}, "DATE_PARSE(x, '%d/%m/%Y %T')"},
        {{D::BigQuery}, "PARSE_TIMESTAMP('%d/%m/%Y %T', x)"},
        {{D::Snowflake}, "TO_TIMESTAMP(x, '%d/%m/%Y %H:%M:%S')"},
        {{D::DuckDB}, "STRPTIME(x, '%d/%m/%Y %H:%M:%S')"},
        {{D::Hive}, "CAST(FROM_UNIXTIME(UNIX_TIMESTAMP(x, 'dd/MM/yyyy HH:mm:ss')) AS TIMESTAMP)"},
        {{D::Spark, D::Databricks, D::Drill}, "TO_TIMESTAMP(x, 'dd/MM/yyyy HH:mm:ss')"},
        {{D::Exasol}, "TO_DATE(x, 'DD/MM/YYYY HH:MI:SS')"}},
       "STR_TO_TIME(x, '%d/%m/%Y %H:%M:%S')"},
      {"TIME_TO_STR", [] {
         TimeToStr t;
         t.this_ = col("x");
         // Shortening depends on the writer as well as the dialect. BigQuery reduces the date part
         // to %F and the time part to %T, yet Trino keeps %H:%M:%S in full here although it writes
         // %T when parsing.
         t.format = "%Y-%m-%d %H:%M:%S";
         return Expression::make<Kind::TimeToStr>(std::move(t));
       },
       {{{D::PostgreSQL, D::Redshift, D::Materialize, D::Oracle}, "TO_CHAR(x, 'YYYY-MM-DD HH24:MI:SS')"},
        {{D::Hive, D::Spark, D::Databricks}, "DATE_FORMAT(x, 'yyyy-MM-dd HH:mm:ss')"},
        {{D::Drill}, "TO_CHAR(x, 'yyyy-MM-dd HH:mm:ss')"},
        {{D::Exasol}, "TO_CHAR(x, 'YYYY-MM-DD HH:MI:SS')"},
        {{D::Trino, D::Presto, D::Athena, D::Doris, D::StarRocks}, "DATE_FORMAT(x, '%Y-%m-%d %H:%M:%S')"},
        {{D::DuckDB}, "STRFTIME(x, '%Y-%m-%d %H:%M:%S')"},
        {{D::BigQuery}, "FORMAT_DATE('%F %T', x)"},
        {{D::TSQL, D::Fabric}, "FORMAT(x, 'yyyy-MM-dd HH:mm:ss')"}},
       "TIME_TO_STR(x, '%Y-%m-%d %H:%M:%S')"},
      {"TS_OR_DS_TO_DATE", [] {
         // With no format, the conversion is left to the database. Trino, Presto and Athena cast
         // to TIMESTAMP before DATE, so a string with a time part can be converted too, and
         // ClickHouse's Nullable type lets a NULL x stay NULL.
         TsOrDsToDate t;
         t.this_ = col("x");
         return Expression::make<Kind::TsOrDsToDate>(std::move(t));
       },
       {{{D::MySQL, D::SQLite, D::StarRocks}, "DATE(x)"},
        {{D::Snowflake, D::Hive, D::Spark, D::Databricks, D::Doris}, "TO_DATE(x)"},
        {{D::Trino, D::Presto, D::Athena}, "CAST(CAST(x AS TIMESTAMP) AS DATE)"},
        {{D::ClickHouse}, "CAST(x AS Nullable(DATE))"}},
       "CAST(x AS DATE)"},
      {"TS_OR_DS_TO_DATE with a format", [] {
         TsOrDsToDate t;
         t.this_ = col("x");
         // With a format set, many dialects wrap the text they give for STR_TO_TIME in a cast to
         // DATE, so a change to that writer can show up here as well. MySQL, Snowflake and the
         // Hive family call a date function directly instead.
         t.format = "%d.%m.%Y";
         return Expression::make<Kind::TsOrDsToDate>(std::move(t));
       },
       {{{D::MySQL}, "STR_TO_DATE(x, '%d.%m.%Y')"},
        {{D::StarRocks}, "STR_TO_TIME(x, '%d.%m.%Y')"},
        {{D::Snowflake}, "TO_DATE(x, 'DD.mm.yyyy')"},
        {{D::Hive, D::Spark, D::Databricks}, "TO_DATE(x, 'dd.MM.yyyy')"},
        {{D::Doris}, "TO_DATE(x)"},
        {{D::PostgreSQL, D::Redshift, D::Materialize, D::Oracle}, "CAST(TO_TIMESTAMP(x, 'DD.MM.YYYY') AS DATE)"},
        {{D::Trino, D::Presto, D::Athena}, "CAST(DATE_PARSE(x, '%d.%m.%Y') AS DATE)"},
        {{D::BigQuery}, "CAST(PARSE_TIMESTAMP('%d.%m.%Y', x) AS DATE)"},
        {{D::DuckDB}, "CAST(STRPTIME(x, '%d.%m.%Y') AS DATE)"},
        {{D::Drill}, "CAST(TO_TIMESTAMP(x, 'dd.MM.yyyy') AS DATE)"},
        {{D::Exasol}, "CAST(TO_DATE(x, 'DD.MM.YYYY') AS DATE)"},
        {{D::ClickHouse}, "CAST(STR_TO_TIME(x, '%d.%m.%Y') AS DATE)"}},
       "CAST(STR_TO_TIME(x, '%d.%m.%Y') AS DATE)"},
      {"TIME_STR_TO_DATE", [] {
         UnaryFunc u;
         u.this_ = col("x");
         return Expression::make<Kind::TimeStrToDate>(std::move(u));
       },
       {{{D::Hive}, "TO_DATE(x)"}}, "TIME_STR_TO_DATE(x)"},
  });
}

}  // namespace
}  // namespace vernatic::gentest
