// The function-name matches: the first one (the arm of Function nodes in stage 2), with the two
// BigQuery name tables, and the later name table of stage 3.
#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "sql/pipeline/kit/builders.hpp"
#include "sql/pipeline/kit/date_parts.hpp"
#include "sql/pipeline/kit/nodes.hpp"
#include "sql/pipeline/kit/xform_builders.hpp"
#include "sql/pipeline/normalise/bigquery_calls.hpp"
#include "sql/pipeline/normalise/builder_dispatch.hpp"
#include "sql/pipeline/normalise/builder_name_rules.hpp"
#include "sql/pipeline/normalise/frame.hpp"
#include "sql/pipeline/normalise/name_helpers.hpp"
#include "sql/pipeline/normalise/normaliser.hpp"
#include "sql/pipeline/normalise/statement_rules.hpp"

namespace vernatic::normalise {
namespace {

using namespace sets;
using namespace std::string_view_literals;

// Calls of BigQuery written for another dialect that the function rewrite takes whole. Two
// entries carry their parentheses and so only match a name written with them.
constexpr std::array kBigqueryToOther{
    "ARRAY_CONCAT"sv, "ARRAY_CONCAT_AGG"sv, "ARRAY_TO_STRING"sv, "CONCAT"sv, "CONTAINS_SUBSTR"sv, "COUNTIF"sv,
    "CURRENT_DATE"sv, "CURRENT_DATETIME"sv, "CURRENT_TIME"sv, "CURRENT_TIMESTAMP"sv, "DATETIME"sv, "DATETIME_ADD"sv,
    "DATETIME_DIFF"sv, "DATETIME_SUB"sv, "DATETIME_TRUNC"sv, "DATE_ADD"sv, "DATE_DIFF"sv, "DATE_SUB"sv, "DATE_TRUNC"sv,
    "DIV"sv, "EDIT_DISTANCE"sv, "FORMAT_DATE"sv, "FORMAT_DATETIME"sv, "FORMAT_TIMESTAMP"sv, "GENERATE_ARRAY"sv,
    "GENERATE_DATE_ARRAY"sv, "GENERATE_TIMESTAMP_ARRAY"sv, "GENERATE_UUID"sv, "INSTR"sv, "INT64"sv, "JSON_QUERY"sv,
    "JSON_VALUE_ARRAY"sv, "LAST_DAY"sv, "MAKE_INTERVAL"sv, "MD5"sv, "MOD"sv, "PARSE_DATE"sv, "PARSE_TIMESTAMP"sv,
    "PERCENTILE_CONT"sv, "REGEXP_CONTAINS"sv, "REGEXP_EXTRACT"sv, "REGEXP_EXTRACT_ALL"sv, "ROUND"sv, "SAFE_ADD"sv,
    "SAFE_CAST"sv, "SAFE_DIVIDE"sv, "SAFE_MULTIPLY"sv, "SAFE_SUBTRACT"sv, "SHA1"sv, "SHA256"sv, "SHA512"sv,
    "STRING"sv, "STRUCT"sv, "TIME"sv, "TIMESTAMP"sv, "TIMESTAMP_ADD"sv, "TIMESTAMP_DIFF"sv, "TIMESTAMP_MICROS"sv,
    "TIMESTAMP_MILLIS"sv, "TIMESTAMP_SECONDS"sv, "TIMESTAMP_SUB"sv, "TIMESTAMP_TRUNC"sv, "TIME_ADD"sv, "TIME_DIFF"sv,
    "TIME_SUB"sv, "TO_HEX"sv, "TO_HEX_MD5"sv, "TO_JSON_STRING"sv, "UNIX_DATE"sv, "UNIX_MICROS"sv, "UNIX_MILLIS"sv,
    "UNIX_SECONDS"sv, "DATE_DIFF("sv, "GENERATE_UUID()"sv,
};

// Calls that BigQuery keeps for itself but whose form the function rewrite settles.
constexpr std::array kBigqueryToBigquery{
    "CURRENT_DATE"sv, "CURRENT_DATETIME"sv, "CURRENT_TIME"sv, "CURRENT_TIMESTAMP"sv, "DATE_ADD"sv,
    "DATE_DIFF"sv, "DATETIME"sv, "DATETIME_DIFF"sv, "FORMAT_DATETIME"sv, "GENERATE_DATE_ARRAY"sv,
    "INSTR"sv, "MAKE_INTERVAL"sv, "TIME_DIFF"sv, "TIMESTAMP_DIFF"sv, "TO_HEX"sv,
};

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

Outcome hand_to_function_rewrite(Expression& node, const Pair& pair) {
  return Outcome::done(dialects::cross_dialect_function_rewrite(std::move(node), pair.source, pair.target));
}

// Names of the later table that the main table never hands on, or only to some targets.
bool main_table_hands_on(std::string_view name, const Pair& pair) {
  if (name == "ARRAY" || name == "TO_NUMBER" || name == "TIME_STR_TO_DATE" || name == "TIME_STR_TO_TIME")
    return false;
  if (name == "UNIFORM") return pair.to(kSnowflake);
  return has_later_name(name);
}

// ---- the later name table

Function& fn(Expression& node) { return node.get<Kind::Function>(); }

Outcome uuid_for_tsql(Expression& node, const Pair& pair) {
  if (!fn(node).args.empty() || !pair.to(kTsqlFamily)) return Outcome::decline();
  return Outcome::done(call("NEWID"));
}

// The third argument (a rounding flag) is known to Spark only; the two-argument call is
// normalised again as a whole.
Outcome months_between_without_rounding(Expression& node, const Pair& pair) {
  Function& f = fn(node);
  if (f.args.size() != 3 || pair.to(kSparkPair)) return Outcome::decline();
  // A target that writes the count from its fields rounds it or not as the flag says.
  if (const BooleanLiteral* round_off = f.args[2].get_if<Kind::Boolean>()) {
    Outcome by_fields = months_between_by_fields(f.args[0], f.args[1], round_off->value, pair);
    if (!by_fields.declined()) return by_fields;
  } else if (months_between_by_fields_target(pair)) {
    return Outcome::done(Result<Expression>(
        unexpected(Error::unsupported("MONTHS_BETWEEN with a computed rounding flag", dialect_name(pair.target)))));
  }
  std::vector<Expression> args;
  args.push_back(std::move(f.args[0]));
  args.push_back(std::move(f.args[1]));
  return Outcome::done(rewrite_again(call("MONTHS_BETWEEN", std::move(args)), pair));
}

constexpr std::array kUuid{&uuid_for_tsql};
constexpr std::array kMonthsBetween{&months_between_without_rounding, &months_between_two};

constexpr std::array kNames{
    NameArm{"MONTHS_BETWEEN", kMonthsBetween},
    NameArm{"UUID", kUuid},
    // ---- builders area: later rows that lead to numbered builders
    NameArm{"JSON_KEYS", kJsonKeysNameRules},
    NameArm{"CONCAT_WS", kConcatWsNameRules},
    NameArm{"ARRAY_SLICE", kArraySliceNameRules},
    NameArm{"ARRAY_MAX", kArrayMaxNameRules},
};

}  // namespace

const std::span<const NameArm> kLaterNames{kNames.data(), kNames.size()};

std::span<const Rule> later_rules_of(std::string_view name) {
  // The rows of the rule files, names distinct across them, in one map built on first use.
  static const std::unordered_map<std::string_view, std::span<const Rule>> by_name = [] {
    const std::array<std::span<const NameArm>, 9> tables{kLaterNames,      kArrayNames,     kStringNames,
                                                         kJsonNames,       kDateNames,      kDateFormatNames,
                                                         kDateArithNames, kAggregateNames, kLaterNameRows};
    std::unordered_map<std::string_view, std::span<const Rule>> out;
    for (std::span<const NameArm> table : tables)
      for (const NameArm& arm : table) out.emplace(arm.name, arm.rules);  // the first row of a name holds
    return out;
  }();
  const auto it = by_name.find(name);
  return it == by_name.end() ? std::span<const Rule>{} : it->second;
}

namespace {

// T-SQL's DATEADD cuts a fractional number count toward zero (1.5 days adds one day, -1.5 takes
// one off): other dialects get the count it adds.
void cut_fractional_count(std::vector<Expression>& args) {
  if (args.size() != 3) return;
  const Expression* inner = &args[1];
  while (const UnaryOp* neg = inner->get_if<Kind::Neg>()) inner = &neg->this_;
  const std::optional<std::string> text = signed_count_text(args[1]);
  if (!number_text(*inner) || !text) return;
  const std::optional<std::string> whole = whole_count_text(*text, false);
  if (!whole) return;
  args[1] = whole->starts_with('-') ? neg_node(num_lit(std::string_view(*whole).substr(1))) : num_lit(*whole);
}

}  // namespace

Outcome classify_function(Expression& node, const Pair& pair) {
  for (Rule rule : kFunctionArmRules)
    if (Outcome o = rule(node, pair); o.tag() != Outcome::Tag::Decline) return o;
  const std::string name = upper_name(fn(node).name);
  if (name == "DATEADD" && pair.from(kTsqlFamily) && !pair.to(kTsqlFamily)) cut_fractional_count(fn(node).args);
  // An internal name of the BigQuery rewrite: it has been rewritten already.
  if (name == "_BQ_TO_HEX") return Outcome::keep();
  if (Outcome o = early_name_test(node, name, pair); o.tag() != Outcome::Tag::Decline) return o;
  // MySQL's TIME of a value is its time of day with its digits of a second: a cast to TIME, which
  // PostgreSQL and DuckDB (no such call) and SQLite (whose TIME cuts the fraction) write alike.
  if (name == "TIME" && argc(node) == 1 && pair.from(kMysqlFamily) && pair.to(kPostgreSQL | kDuckDB | kSQLite))
    return Outcome::done(cast_node(std::move(fn(node).args[0]), DataType(DataType::Time{})));
  // MySQL's TIMESTAMP(x) is x as a timestamp with its digits of a second, and TIMESTAMP(x, t) that
  // plus the time t, which may run past a day or below zero ('25:30:00', '-01:00:00'): the interval
  // t's text reads as (DuckDB casts no TIME to an interval, only its text).
  if (name == "TIMESTAMP" && (argc(node) == 1 || argc(node) == 2) && pair.from(kMysqlFamily) &&
      pair.to(kPostgreSQL | kDuckDB)) {
    std::vector<Expression>& args = fn(node).args;
    Expression at = cast_node(std::move(args[0]), DataType(DataType::Timestamp{6, false}));
    if (args.size() == 1) return Outcome::done(std::move(at));
    Expression time = std::move(args[1]);
    if (pair.to(kDuckDB)) time = cast_node(std::move(time), DataType(DataType::Text{}));
    return Outcome::done(binary<Kind::Add>(std::move(at), cast_node(std::move(time), DataType(DataType::Interval{}))));
  }
  if (pair.from(kBigQuery)) {
    // Snowflake's REGEXP_SUBSTR_ALL takes the group through its own builder.
    if (name == "REGEXP_EXTRACT_ALL" && pair.to(kSnowflake))
      return run_action(Action::RegexpSubstrAllWithGroup, node, pair);
    // DATE(year, month, day) builds a date from its fields, which other dialects' DATE of three
    // arguments does not (SQLite's steps a date by two modifiers).
    if (name == "DATE" && argc(node) == 3 && !pair.to(kBigQuery)) return as_target_make_date(node, pair);
    // So do DATETIME of six and TIME of three, which SQLite's calls of those names read as a time and
    // its modifiers.
    if (name == "DATETIME" && argc(node) == 6 && pair.to(kPostgreSQL | kSQLite)) return renamed(node, "MAKE_TIMESTAMP");
    if (name == "TIME" && argc(node) == 3 && pair.to(kSQLite)) return renamed(node, "MAKE_TIME");
    const bool handed = pair.to(kBigQuery) ? listed(kBigqueryToBigquery, name) : listed(kBigqueryToOther, name);
    // BigQuery's own ROUND is the one with a rounding mode; the others are every dialect's, as its TRUNC is.
    if ((name == "ROUND" && argc(node) != 3) || name == "TRUNC")
      return main_table_hands_on(name, pair) ? Outcome::hand_on() : Outcome::decline();
    if (!handed) return Outcome::decline();
    if (name == "DATE_ADD" || name == "DATE_SUB")
      if (std::optional<Outcome> refusal = interval_call_refusal(node, pair, name)) return std::move(*refusal);
    if (name.ends_with("_ADD") || name.ends_with("_SUB"))
      if (std::optional<Outcome> refusal = compound_unit_refusal(node, pair, name)) return std::move(*refusal);
    if (name == "PARSE_DATE" && argc(node) == 2)
      if (std::optional<std::string> refusal = parse_date_refusal(arg(node, 0), pair.target))
        return Outcome::done(Result<Expression>(unexpected(Error::unsupported(*refusal, dialect_name(pair.target)))));
    // MySQL's truncations work on the value as it stands, with no zone to cut it in.
    if ((name == "TIMESTAMP_TRUNC" || name == "DATETIME_TRUNC") && argc(node) == 3 && pair.to(kDateTruncByDateCalls))
      return Outcome::done(
          Result<Expression>(unexpected(Error::unsupported(name + " in a time zone", dialect_name(pair.target)))));
    if ((name == "TIMESTAMP_DIFF" || name == "DATETIME_DIFF" || name == "TIME_DIFF") && argc(node) == 3) {
      const std::string unit = literal_string_value_upper(arg(node, 2));
      if (!unit_difference_writable(pair.target, unit))
        return Outcome::done(Result<Expression>(unexpected(Error::unsupported(name + " by " + unit, dialect_name(pair.target)))));
    }
    return hand_to_function_rewrite(node, pair);
  }
  // A date truncation spelled TRUNC (a unit text, or more arguments) is not the numeric one.
  if (name == "TRUNC" || name == "TRUNCATE") {
    std::vector<Expression>& args = fn(node).args;
    // TRUNC of a date or timestamp alone is its day where the source truncates dates so.
    if (name == "TRUNC" && args.size() == 1 && pair.from(kTruncToDaySources) && !pair.to(kTruncToDaySources) &&
        shows_date_or_time(args[0]))
      args.push_back(str_lit("DD"));
    if (args.size() == 2 && (pair.to(kTrinoFamily | kClickHouse | kMysqlFamily | kDateTruncByDateCalls)))
      if (std::optional<std::string_view> unit = xform::trunc_format_unit(args[1])) {
        args[1] = str_lit(*unit);
        if (!pair.to(kTrinoFamily | kClickHouse)) {
          node = call("DATE_TRUNC", args_of(std::move(args[1]), std::move(args[0])));
          return run_action(Action::DateTruncUnitFirst, node, pair);
        }
        return run_action(Action::DateTruncUnitSecond, node, pair);
      }
    if (args.size() > 2 || (args.size() == 2 && is_string_literal(args[1]))) return Outcome::decline();
  }
  if (Outcome o = builder_name_entry(node, name, pair); o.tag() != Outcome::Tag::Decline) return o;
  return main_table_hands_on(name, pair) ? Outcome::hand_on() : Outcome::decline();
}

}  // namespace vernatic::normalise
