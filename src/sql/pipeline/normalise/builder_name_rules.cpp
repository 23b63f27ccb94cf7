#include "sql/pipeline/normalise/builder_name_rules.hpp"

#include <algorithm>
#include <array>

#include "sql/dialect_semantics.hpp"
#include "sql/pipeline/kit/builders.hpp"
#include "sql/pipeline/kit/date_parts.hpp"
#include "sql/pipeline/kit/dialect_sets.hpp"
#include "sql/pipeline/kit/nodes.hpp"
#include "sql/pipeline/normalise/builder_dispatch.hpp"
#include "sql/pipeline/normalise/predicates.hpp"

namespace vernatic::normalise {
namespace {

using namespace sets;

Function& fn(Expression& node) { return node.get<Kind::Function>(); }

// An action when `holds`, the rules after the node-kind match otherwise. A builder not written
// yet leaves the call to those rules as well.
Outcome action_or_after(bool holds, Action action, Expression& node, const Pair& pair) {
  if (!holds) return Outcome::skip_rest();
  Outcome o = run_action(action, node, pair);
  return o.declined() ? Outcome::skip_rest() : std::move(o);
}

Outcome renamed(Expression& node, std::string_view name) {
  fn(node).name = std::string(name);
  return Outcome::done(std::move(node));
}

}  // namespace

Outcome json_keys_by_target(Expression& node, const Pair& pair) {
  if (pair.to(kSnowflake)) return renamed(node, "OBJECT_KEYS");
  if (pair.to(kSparkPair)) return renamed(node, "JSON_OBJECT_KEYS");
  return Outcome::keep();
}

Outcome concat_ws_by_target(Expression& node, const Pair& pair) {
  Function& f = fn(node);
  if (f.args.size() < 2) return Outcome::keep();
  if (pair.to(kTrinoFamily)) {
    std::vector<Expression> args = std::move(f.args);
    for (std::size_t i = 1; i < args.size(); ++i) args[i] = cast_node(std::move(args[i]), DataType(DataType::VarChar{}));
    return Outcome::done(call("CONCAT_WS", std::move(args)));
  }
  // These sources' CONCAT_WS joins an array's elements among its other values, where the others'
  // would print the array. The values are one array, each text its own element, whose join skips
  // the NULLs as CONCAT_WS does; of NULLs alone it joins nothing: '' at a separator that is not
  // NULL. A target whose CONCAT_WS joins no array's elements and has no ARRAY_TO_STRING refuses it.
  constexpr DialectSet kJoinsArrays = kHiveFamily | kTrinoFamily;
  const bool arrays = std::any_of(f.args.begin() + 1, f.args.end(), [](const Expression& a) { return is_visible_array(a); });
  if (arrays && pair.from(kJoinsArrays) && !pair.to(kJoinsArrays) && !pair.to(kPostgreSQL | kDuckDB))
    return Outcome::done(Result<Expression>(
        unexpected(Error::unsupported("CONCAT_WS of an array", dialect_name(pair.target)))));
  if (arrays && pair.from(kJoinsArrays) && !pair.to(kJoinsArrays)) {
    const bool separator_text = string_text(f.args[0]) != nullptr;
    std::optional<Expression> values;
    for (std::size_t i = 1; i < f.args.size(); ++i) {
      Expression piece = std::move(f.args[i]);
      if (!is_visible_array(piece)) {
        ::vernatic::Array one;
        one.expressions.push_back(std::move(piece));
        piece = Expression::make<Kind::Array>(std::move(one));
      }
      values = values ? call("ARRAY_CAT", args_of(std::move(*values), std::move(piece))) : std::move(piece);
    }
    Expression joined = call("ARRAY_TO_STRING", args_of(std::move(*values), std::move(f.args[0])));
    if (!separator_text) return Outcome::done(std::move(joined));
    return Outcome::done(call("COALESCE", args_of(std::move(joined), str_lit(""))));
  }
  // A source whose CONCAT_WS answers NULL for any NULL argument gets a guard where the target's
  // skips them; a separator that is NULL gives NULL in both.
  if (dialect_semantics(pair.source).concat_ws_nulls == ConcatWsNulls::Propagated &&
      dialect_semantics(pair.target).concat_ws_nulls == ConcatWsNulls::Skipped) {
    // A string or number is never NULL.
    std::optional<Expression> test;
    for (std::size_t i = 1; i < f.args.size(); ++i) {
      const Literal* lit = f.args[i].get_if<Kind::Literal>();
      if (lit && (lit->get_if<Literal::String>() || lit->get_if<Literal::Number>())) continue;
      Expression one = is_null_node(f.args[i].clone());
      test = test ? binary<Kind::Or>(std::move(*test), std::move(one)) : std::move(one);
    }
    if (!test) return Outcome::keep();
    return Outcome::done(case_node(std::nullopt, when_of(std::move(*test), null_node()), call("CONCAT_WS", std::move(f.args))));
  }
  return Outcome::keep();
}

// Snowflake slices from a 0-based start to an excluded end; DuckDB from 1 to an included end.
Outcome array_slice_by_target(Expression& node, const Pair& pair) {
  Function& f = fn(node);
  if (f.args.size() < 2) return Outcome::keep();
  if (pair.to(kSparkPair | kTrinoFamily)) return renamed(node, "SLICE");
  if (pair.to(kClickHouse)) return renamed(node, "arraySlice");
  if (pair.to(kDuckDB) && pair.from(kSnowflake) && f.args.size() == 3) {
    Expression arr = std::move(f.args[0]), start = std::move(f.args[1]), end = std::move(f.args[2]);
    Expression start_test = binary<Kind::Gte>(start.clone(), int_lit(0));
    Expression start_shifted = binary<Kind::Add>(start.clone(), int_lit(1));
    Expression s = case_node(std::nullopt, when_of(std::move(start_test), std::move(start_shifted)), std::move(start));
    Expression end_test = binary<Kind::Lt>(end.clone(), int_lit(0));
    Expression end_shifted = binary<Kind::Sub>(end.clone(), int_lit(1));
    Expression e = case_node(std::nullopt, when_of(std::move(end_test), std::move(end_shifted)), std::move(end));
    return Outcome::done(call("ARRAY_SLICE", args_of(std::move(arr), std::move(s), std::move(e))));
  }
  return Outcome::keep();
}

Outcome array_max_by_target(Expression& node, const Pair& pair) {
  if (pair.to(kDuckDB)) return renamed(node, "LIST_MAX");
  if (pair.to(kClickHouse)) return renamed(node, "arrayMax");
  return renamed(node, "ARRAY_MAX");
}

Outcome group_concat_parameterized(Expression& node, const Pair& pair) {
  CombinedParameterizedAgg& c = node.get<Kind::CombinedParameterizedAgg>();
  const Identifier* callee = c.this_.get_if<Kind::Identifier>();
  if (!callee || !iequals(callee->name, "groupConcat") || c.expressions.size() != 1) {
    // Only ClickHouse (and the generic dialect, which runs nowhere) reads an aggregate's parameters apart from its arguments: a call of the same
    // name elsewhere (DuckDB's quantile) reads other arguments.
    if (pair.to(kClickHouse | kGeneric) || !callee || iequals(callee->name, "groupConcat")) return Outcome::keep();
    return Outcome::done(unexpected(Error::unsupported(callee->name.str() + " with parameters", dialect_name(pair.target))));
  }
  std::optional<Expression> separator;
  if (!c.params.empty()) separator = c.params[0].clone();
  if (pair.to(kMysqlPair)) {
    GroupConcatFunc g;
    g.this_ = c.expressions[0].clone();
    g.separator = std::move(separator);
    return Outcome::done(Expression::make<Kind::GroupConcat>(std::move(g)));
  }
  if (pair.to(kDuckDB)) {
    ListAggFunc l;
    l.this_ = c.expressions[0].clone();
    l.separator = std::move(separator);
    return Outcome::done(Expression::make<Kind::ListAgg>(std::move(l)));
  }
  return Outcome::keep();
}

namespace {
constexpr DialectSet kSparkSources = DialectSet::of(D::Spark, D::Databricks);
}  // namespace

namespace {
// The format of STR_TO_TIME: a string's text, empty for another literal, the default format for an
// expression.
Outcome str_to_time_entry(Expression& node) {
  Function& f = fn(node);
  if (f.args.size() != 2) return Outcome::keep();
  std::string format = "%Y-%m-%d %H:%M:%S";
  if (const CompactText* t = string_text(f.args[1])) format = *t;
  else if (f.args[1].is(Kind::Literal)) format.clear();
  Expression out = Expression::make<Kind::StrToTime>();
  StrToTime& st = out.get<Kind::StrToTime>();
  st.this_ = std::move(f.args[0]);
  st.format = std::move(format);
  return Outcome::done(std::move(out));
}
}  // namespace

Outcome parameterized_agg_hand_on(Expression&, const Pair&) { return Outcome::hand_on(); }

Outcome early_name_test(Expression& node, std::string_view name, const Pair& pair) {
  const Function& f = fn(node);
  const std::size_t n = f.args.size();
  // MySQL's DATEDIFF(end, start) counts whole days. PostgreSQL is left to its own transform,
  // which subtracts the two dates; a day difference node there counts elapsed seconds instead.
  if (name == "DATEDIFF" && n == 2 && pair.from(kMySQL) &&
      pair.to(DialectSet::of(D::BigQuery, D::Snowflake, D::DuckDB, D::Redshift, D::TSQL)))
    return run_action(Action::DayDifference, node, pair);
  if (name == "JSON" && n == 1 && pair.from(kDuckDB) && pair.to(kTrinoFamily))
    return run_action(Action::JsonParseCall, node, pair);
  if ((name == "DATE_PART" || name == "DATEPART") && n == 2 && is_string_literal(f.args[0]) &&
      reads_as_unit_text(f.args[0]) && !pair.from(kSnowflake) && pair.to(kSnowflake))
    return run_action(Action::UnitWordAsColumn, node, pair);
  if (name == "ARRAY_GENERATE_RANGE" && n >= 2 && pair.from(kSnowflake))
    return run_action(Action::SeriesFromExclusiveRange, node, pair);
  // Snowflake truncates a TIME (and keeps a DATE a DATE); DuckDB truncates neither, and PostgreSQL
  // answers an interval and a timestamp, so a unit text over a cast is truncated on a timestamp
  // and cast back. Other operands stay the target's own.
  if (name == "DATE_TRUNC" && n == 2 && is_string_literal(f.args[0]) && f.args[1].is(Kind::Cast) &&
      pair.from(kSnowflake) && pair.to(kDuckDB | kPostgreSQL))
    return run_action(Action::TimeTruncationOnDate, node, pair);
  if (name == "TO_DATE" && n == 1 && !is_string_literal(f.args[0]) && pair.from(kSnowflake) && pair.to(kDuckDB))
    return run_action(Action::FirstArgumentAsDate, node, pair);
  if (name == "CONVERT_TIMEZONE" && (n == 2 || n == 3) && !pair.from(kRedshift) && pair.to(kRedshift))
    return run_action(Action::ConvertTimezoneNode, node, pair);
  // Spark's two-argument REGEXP_SUBSTR is Snowflake's: the whole first match, NULL without one.
  if (name == "REGEXP_SUBSTR" && n == 2 && pair.from(kSparkPair) && pair.to(kDuckDB))
    return run_action(Action::RegexpFirstMatch, node, pair);
  if (pair.from(kSnowflake) && pair.to(kDuckDB)) {
    // Snowflake's epoch part is its whole seconds, DuckDB's keeps their fraction.
    if ((name == "DATE_PART" || name == "DATEPART") && n == 2 && reads_as_unit_text(f.args[0])) {
      const Expression& unit = f.args[0];
      const std::string word = unit.is(Kind::Column) ? upper(unit.get<Kind::Column>().name.name)
                               : unit.is(Kind::Identifier) ? upper(unit.get<Kind::Identifier>().name)
                                                           : literal_string_value_upper(unit);
      if (word == "EPOCH") return Outcome::done(call("DATE_PART", args_of(str_lit("EPOCH_SECOND"), std::move(fn(node).args[1]))));
    }
    if (name == "REGEXP_SUBSTR") return run_action(Action::RegexpFirstMatch, node, pair);
    // The fourth argument is Snowflake's start position, not a flags text.
    if (name == "REGEXP_REPLACE" && n == 4 && !is_string_literal(f.args[3]))
      return run_action(Action::RegexpReplaceGlobal, node, pair);
    if (name == "REGEXP_REPLACE" && n == 5) return run_action(Action::RegexpReplaceFromPosition, node, pair);
  }
  return Outcome::decline();
}

Outcome builder_name_entry(Expression& node, std::string_view name, const Pair& pair) {
  const Function& f = fn(node);
  const std::size_t n = f.args.size();
  if (name == "STRUCT")
    return action_or_after(pair.from(kSparkSources) && !pair.to(kHiveFamily), Action::StructFromSpark, node, pair);
  // MAX and MIN of several arguments compare them; SQLite alone spells GREATEST and LEAST so.
  if ((name == "MAX" || name == "MIN") && n >= 2 && !pair.to(kSQLite)) return run_action(Action::ScalarMaxMin, node, pair);
  if (name == "DIV" && n == 2 && pair.from(kPostgreSQL) && pair.to(kBigQuery | kDuckDB | kSQLite | kDivOperatorOnly))
    return run_action(Action::IntegerDivisionCall, node, pair);
  if (name == "STR_POSITION") return run_action(Action::StrPositionByTarget, node, pair);
  if (name == "TIMESTAMP_TRUNC" && n >= 2 && pair.from(kGeneric))
    return run_action(Action::TimestampTruncByTarget, node, pair);
  if (name == "TS_OR_DS_ADD" && n == 3 && pair.from(kGeneric)) return run_action(Action::TsOrDsAdd, node, pair);
  if (name == "IS_ASCII") return action_or_after(n == 1, Action::IsAscii, node, pair);
  if (name == "TRUNCATE") {
    const bool after = n >= 3 || (n == 2 && is_string_literal(f.args[1]));
    return after ? Outcome::skip_rest() : Outcome::hand_on();
  }
  if (name == "UNIX_TO_STR") return action_or_after(n == 2, Action::UnixToStrByTarget, node, pair);
  if (name == "TIME_TO_STR") return action_or_after(n == 2, Action::TimeToStrNode, node, pair);
  if (name == "STR_TO_UNIX") return action_or_after(n == 2, Action::StrToUnixNode, node, pair);
  if (name == "DATE_TO_DI") return action_or_after(n == 1, Action::DateToDateKey, node, pair);
  if (name == "DI_TO_DATE") return action_or_after(n == 1, Action::DateKeyToDate, node, pair);
  if (name == "ARRAY_SUM") return action_or_after(true, Action::ArraySum, node, pair);
  if (name == "ARRAY_SIZE") return action_or_after(pair.to(kDrill), Action::RepeatedCountCall, node, pair);
  if (name == "GENERATE_SERIES" && n >= 2 && pair.from(kPostgresPair)) {
    const bool keeps_series = pair.to(kPostgresPair | kTsqlFamily);
    const bool builds = !keeps_series || (n >= 3 && pair.to(kPostgresPair));
    return action_or_after(builds, Action::DateSeriesByTarget, node, pair);
  }
  if (name == "MAKE_DATE") {
    if (n == 3 && pair.to(sets::kMakeDateBcWithoutYearZero | sets::kMakeDateBcFromYearZero)) return as_target_make_date(node, pair);
    if (n != 3 || !pair.to(kBigQuery)) return Outcome::keep();
    return Outcome::done(call("DATE", std::move(fn(node).args)));
  }
  if (name == "STR_TO_TIME") return str_to_time_entry(node);
  const bool snowflake_to_duckdb = pair.from(kSnowflake) && pair.to(kDuckDB);
  if (name == "ANY") return action_or_after(n == 1 && pair.from(kClickHouse) && !pair.to(kClickHouse), Action::AnyValueCall, node, pair);
  if (name == "ARRAY_ANY") return action_or_after(n == 2, Action::ArrayAnyByTarget, node, pair);
  if (name == "DATE_BIN") return action_or_after(pair.to(kDuckDB), Action::TimeBucketCall, node, pair);
  if (name == "DATE_FROM_UNIX_DATE") return action_or_after(n == 1, Action::DateFromUnixDate, node, pair);
  if (name == "DATE_TRUNC") {
    const bool holds = n == 2 && ((pair.to(kBigQuery) && is_string_literal(f.args[0])) ||
                                  (pair.from(kGeneric) && pair.to(DialectSet::of(D::MySQL, D::Spark, D::Databricks,
                                                                                  D::Doris, D::StarRocks))));
    return action_or_after(holds, Action::DateTruncUnitFirst, node, pair);
  }
  if (name == "JSON_OBJECT_AGG" || name == "JSONB_OBJECT_AGG")
    return action_or_after(n == 2 && pair.to(kDuckDB), Action::JsonGroupObjectCall, node, pair);
  if (name == "JSONB_EXISTS") return action_or_after(n == 2 && pair.to(kDuckDB), Action::JsonExistsOfKey, node, pair);
  if (name == "REGEXP_COUNT") return action_or_after(snowflake_to_duckdb, Action::RegexpMatchCount, node, pair);
  if (name == "REGEXP_INSTR") return action_or_after(snowflake_to_duckdb, Action::RegexpMatchPosition, node, pair);
  if (name == "REGEXP_SUBSTR_ALL") {
    if (snowflake_to_duckdb) return run_action(Action::RegexpAllMatches, node, pair);
    const bool six = n == 6 && pair.from(kSnowflake) && pair.to(kSnowflake);
    return action_or_after(six, Action::RegexpGroupZeroRemoved, node, pair);
  }
  if (name == "STR_TO_DATE" && n == 2 && pair.from(kGeneric)) return run_action(Action::StrToDateByTarget, node, pair);
  if (name == "TS_OR_DI_TO_DI") return action_or_after(n == 1, Action::TsOrDiToDateKey, node, pair);
  if (name == "TS_OR_DS_TO_DATE_STR") return action_or_after(n == 1, Action::DateTextOfTimestamp, node, pair);
  return Outcome::decline();
}

}  // namespace vernatic::normalise
