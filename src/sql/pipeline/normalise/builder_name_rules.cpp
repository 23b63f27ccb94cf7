#include "sql/pipeline/normalise/builder_name_rules.hpp"

#include <array>

#include "sql/pipeline/normalise/builder_dispatch.hpp"
#include "sql/pipeline/normalise/builders.hpp"
#include "sql/pipeline/normalise/dialect_sets.hpp"
#include "sql/pipeline/normalise/nodes.hpp"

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
  // DuckDB skips NULL arguments; a source whose CONCAT_WS answers NULL for any NULL argument gets a
  // guard, while one that skips them as DuckDB does keeps its call.
  static constexpr DialectSet kSkipsNulls =
      DialectSet::of(D::PostgreSQL, D::Redshift, D::MySQL, D::SingleStore, D::Doris, D::StarRocks, D::TiDB, D::Hive,
                     D::Spark, D::Databricks, D::Trino, D::Presto, D::Athena, D::DuckDB, D::TSQL, D::Fabric, D::SQLite);
  if (pair.to(kDuckDB) && !pair.from(kSkipsNulls)) {
    Expression test = is_null_node(f.args[0].clone());
    for (std::size_t i = 1; i < f.args.size(); ++i) test = binary<Kind::Or>(std::move(test), is_null_node(f.args[i].clone()));
    return Outcome::done(case_node(std::nullopt, when_of(std::move(test), null_node()), call("CONCAT_WS", std::move(f.args))));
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
  if (!callee || !iequals(callee->name, "groupConcat") || c.expressions.size() != 1) return Outcome::keep();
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
  if (const std::string* t = string_text(f.args[1])) format = *t;
  else if (f.args[1].is(Kind::Literal)) format.clear();
  Expression out = Expression::make<Kind::StrToTime>();
  StrToTime& st = out.get<Kind::StrToTime>();
  st.this_ = std::move(f.args[0]);
  st.format = std::move(format);
  return Outcome::done(std::move(out));
}
}  // namespace

Outcome parameterized_agg_hand_on(Expression&, const Pair&) { return Outcome::hand_on(); }

Outcome builder_name_entry(Expression& node, std::string_view name, const Pair& pair) {
  const Function& f = fn(node);
  const std::size_t n = f.args.size();
  if (name == "STRUCT")
    return action_or_after(pair.from(kSparkSources) && !pair.to(kHiveFamily), Action::StructFromSpark, node, pair);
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
    if (n != 3 || !pair.to(kBigQuery)) return Outcome::keep();
    return Outcome::done(call("DATE", std::move(fn(node).args)));
  }
  if (name == "STR_TO_TIME") return str_to_time_entry(node);
  return Outcome::decline();
}

}  // namespace vernatic::normalise
