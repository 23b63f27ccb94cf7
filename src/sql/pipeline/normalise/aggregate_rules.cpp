// Rows of the later name table for aggregates written as plain calls (quantiles, approximate
// counts, list and set collection, JSON aggregation, any value) and for UNIFORM.
#include <array>

#include "sql/pipeline/normalise/builders.hpp"
#include "sql/pipeline/normalise/name_helpers.hpp"

namespace vernatic::normalise {
namespace {

using namespace sets;

Outcome approx_count_distinct(Expression& node, const Pair& pair) {
  if (argc(node) == 0) return Outcome::decline();
  return pair.to(kTrinoFamily) ? renamed(node, "APPROX_DISTINCT") : same_name(node);
}

// Hive's approximate count takes no accuracy argument.
Outcome approx_distinct(Expression& node, const Pair& pair) {
  const std::size_t n = argc(node);
  if (n == 0) return Outcome::decline();
  if (n == 1)
    return pair.to(kBigQuery | kHiveFamily) ? renamed(node, "APPROX_COUNT_DISTINCT") : same_name(node);
  if (pair.to(kBigQuery | kSparkPair)) return renamed(node, "APPROX_COUNT_DISTINCT");
  if (pair.to(kHive)) return renamed_first(node, "APPROX_COUNT_DISTINCT", 1);
  return same_name(node);
}

Outcome arbitrary(Expression& node, const Pair& pair) {
  if (argc(node) != 1) return Outcome::decline();
  return Outcome::done(any_value_call_for_dialect(take_arg(node, 0), pair.target));
}

Outcome collect_list(Expression& node, const Pair& pair) {
  if (argc(node) == 0) return Outcome::decline();
  return pair.to(kHiveFamily) ? same_name(node) : renamed(node, "ARRAY_AGG");
}

Outcome collect_set(Expression& node, const Pair& pair) {
  if (argc(node) == 0) return Outcome::decline();
  if (pair.to(kHiveFamily)) return same_name(node);
  if (pair.to(kTrinoFamily)) return renamed(node, "SET_AGG");
  if (pair.to(kSnowflake)) return renamed(node, "ARRAY_UNIQUE_AGG");
  return renamed(node, "ARRAY_AGG");
}

Outcome json_group_array(Expression& node, const Pair& pair) {
  if (argc(node) != 1 || !pair.to(kPostgreSQL)) return Outcome::decline();
  return renamed(node, "JSON_AGG");
}

Outcome json_group_object(Expression& node, const Pair& pair) {
  if (argc(node) != 2 || !pair.to(kPostgreSQL)) return Outcome::decline();
  return renamed(node, "JSON_OBJECT_AGG");
}

Outcome percentile_approx(Expression& node, const Pair& pair) {
  if (argc(node) < 2) return Outcome::decline();
  if (pair.to(kHiveFamily)) return renamed(node, "PERCENTILE_APPROX");
  if (pair.to(kTrinoFamily)) return renamed(node, "APPROX_PERCENTILE");
  if (pair.to(kPostgresPair)) return renamed(node, "PERCENTILE_CONT");
  if (pair.to(kDuckDB)) return renamed(node, "APPROX_QUANTILE");
  return Outcome::decline();
}

Outcome quantile(Expression& node, const Pair& pair) {
  if (argc(node) != 2) return Outcome::decline();
  if (pair.to(kBigQuery)) return renamed(node, "PERCENTILE_CONT");
  if (pair.to(kHiveFamily)) return renamed(node, "PERCENTILE");
  if (pair.to(kTrinoPair)) return renamed(node, "APPROX_PERCENTILE");
  return same_name(node);
}

// PERCENTILE_xxx(fraction) WITHIN GROUP (ORDER BY x)
template <Kind K>
Outcome ordered_set_percentile(Expression& node, const Pair& pair) {
  if (argc(node) != 2) return Outcome::decline();
  if (!pair.to(DialectSet::of(D::PostgreSQL, D::Snowflake, D::Redshift))) return same_name(node);
  Ordered key;
  key.this_ = copy_arg(node, 0);
  PercentileFunc p;
  p.this_ = take_arg(node, 0);
  p.percentile = take_arg(node, 1);
  WithinGroup w;
  w.this_ = Expression::make<K>(std::move(p));
  w.order_by.push_back(std::move(key));
  return Outcome::done(Expression::make<Kind::WithinGroup>(std::move(w)));
}

// Snowflake's UNIFORM draws from a generator given as its third argument.
Outcome uniform(Expression& node, const Pair& pair) {
  const std::size_t n = argc(node);
  if ((n != 2 && n != 3) || !pair.to(kSnowflake) || pair.from(kSnowflake)) return Outcome::decline();
  std::vector<Expression> seed;
  if (n == 3) seed.push_back(take_arg(node, 2));
  Expression gen = call("RANDOM", std::move(seed));
  return Outcome::done(call("UNIFORM", args_of(take_arg(node, 0), take_arg(node, 1), std::move(gen))));
}


// ---- aggregates and numbers handed on by the first match

Outcome as_written(Expression& node) {
  const std::string name = fn_of(node).name;
  return Outcome::done(call(name, std::move(fn_of(node).args)));
}

Outcome approx_quantile(Expression& node, const Pair& pair) {
  if (argc(node) != 2 || !pair.to(kSnowflake)) return Outcome::decline();
  return renamed(node, "APPROX_PERCENTILE");
}

Outcome count_big(Expression& node, const Pair& pair) {
  if (argc(node) != 1 || pair.to(DialectSet::of(D::TSQL))) return Outcome::decline();
  return renamed(node, "COUNT");
}

template <const char* SparkName>
Outcome logical_agg(Expression& node, const Pair& pair) {
  if (argc(node) != 1) return Outcome::decline();
  return pair.to(kSparkPair) ? renamed(node, SparkName) : as_written(node);
}
constexpr char kBoolOr[] = "BOOL_OR";
constexpr char kBoolAnd[] = "BOOL_AND";

template <const char* ClickHouseName>
Outcome clickhouse_only(Expression& node, const Pair& pair) {
  if (argc(node) != 1 || !pair.to(kClickHouse)) return Outcome::decline();
  return renamed(node, ClickHouseName);
}
constexpr char kStddevSamp[] = "stddevSamp";
constexpr char kVarSamp[] = "varSamp";

template <Kind K, typename Payload>
Expression string_aggregate(Expression& node) {
  Payload p;
  p.this_ = take_arg(node, 0);
  p.separator = take_arg(node, 1);
  return Expression::make<K>(std::move(p));
}

Outcome string_agg(Expression& node, const Pair& pair) {
  if (argc(node) < 2) return Outcome::decline();
  if (pair.to(DialectSet::of(D::MySQL, D::SQLite, D::Doris, D::StarRocks, D::SingleStore)))
    return Outcome::done(string_aggregate<Kind::GroupConcat, GroupConcatFunc>(node));
  if (pair.to(kPostgresPair)) return Outcome::done(string_aggregate<Kind::StringAgg, StringAggFunc>(node));
  return Outcome::decline();
}

Outcome isinf(Expression& node, const Pair& pair) {
  if (argc(node) != 1 || !pair.to(kBigQuery)) return Outcome::decline();
  return renamed(node, "IS_INF");
}

bool is_integer_cast(const Expression& e) {
  const Cast* c = e.get_if<Kind::Cast>();
  return c && (c->to.is<DataType::TinyInt>() || c->to.is<DataType::SmallInt>() || c->to.is<DataType::Int>() ||
               c->to.is<DataType::BigInt>());
}

Outcome trunc_rule(Expression& node, const Pair& pair) {
  const std::size_t n = argc(node);
  if (n > 2) return Outcome::decline();
  auto rename_in_place = [&](std::string_view name) {
    fn_of(node).name = std::string(name);
    return Outcome::done(std::move(node));
  };
  if (pair.to(DialectSet::of(D::MySQL, D::Trino, D::Presto, D::Athena, D::SingleStore, D::TiDB)))
    return rename_in_place("TRUNCATE");
  if (pair.to(kClickHouse)) return rename_in_place("trunc");
  if (pair.to(kSparkPair)) return Outcome::done(cast_node(n ? take_arg(node, 0) : int_lit(0), DataType(DataType::BigInt{})));
  if (pair.to(kTsqlFamily)) {
    if (n == 0) return Outcome::done(call("TRUNC"));
    // T-SQL's ROUND truncates when its third argument is not 0.
    Expression places = n == 2 ? take_arg(node, 1) : int_lit(0);
    return Outcome::done(call("ROUND", args_of(take_arg(node, 0), std::move(places), int_lit(1))));
  }
  if (pair.to(kDuckDB)) {
    if (n == 2 && pair.from(kSnowflake) && !number_text(arg(node, 1)) && !is_integer_cast(arg(node, 1)))
      fn_of(node).args[1] = cast_node(take_arg(node, 1), DataType(DataType::Int{}));
    return renamed(node, "TRUNC");
  }
  return rename_in_place("TRUNC");
}

bool is_simple_operand(const Expression& e) { return e.is(Kind::Literal) || e.is(Kind::Identifier) || e.is(Kind::Column); }
Expression operand(Expression e) { return is_simple_operand(e) ? std::move(e) : paren(std::move(e)); }

// A division that gives NULL instead of failing on a zero divisor.
Outcome try_divide(Expression& node, const Pair& pair) {
  if (argc(node) != 2) return Outcome::decline();
  if (!pair.to(kSnowflake) && !pair.to(kDuckDB)) return renamed(node, "TRY_DIVIDE");
  Expression a = operand(take_arg(node, 0));
  Expression b = operand(take_arg(node, 1));
  Expression nonzero = binary<Kind::Neq>(deep_copy(b), int_lit(0));
  Expression quotient = binary<Kind::Div>(std::move(a), std::move(b));
  if (pair.to(kDuckDB)) return Outcome::done(case_node(std::nullopt, when_of(std::move(nonzero), std::move(quotient)), null_node()));
  IfFunc f;
  f.condition = std::move(nonzero);
  f.true_value = std::move(quotient);
  f.false_value = null_node();
  f.original_name = "IFF";
  return Outcome::done(Expression::make<Kind::IfFunc>(std::move(f)));
}

Outcome dbms_random_value(Expression& node, const Pair& pair) {
  if (argc(node) != 0 || !pair.to(kPostgreSQL)) return Outcome::decline();
  return Outcome::done(call("RANDOM"));
}

constexpr std::array kApproxCountDistinct{&approx_count_distinct};
constexpr std::array kApproxDistinct{&approx_distinct};
constexpr std::array kArbitrary{&arbitrary};
constexpr std::array kCollectList{&collect_list};
constexpr std::array kCollectSet{&collect_set};
constexpr std::array kJsonGroupArray{&json_group_array};
constexpr std::array kJsonGroupObject{&json_group_object};
constexpr std::array kPercentileApprox{&percentile_approx};
constexpr std::array kQuantile{&quantile};
constexpr std::array kQuantileCont{&ordered_set_percentile<Kind::PercentileCont>};
constexpr std::array kQuantileDisc{&ordered_set_percentile<Kind::PercentileDisc>};
constexpr std::array kUniform{&uniform};
constexpr std::array kApproxQuantile{&approx_quantile};
constexpr std::array kCountBig{&count_big};
constexpr std::array kLogicalOr{&logical_agg<kBoolOr>};
constexpr std::array kLogicalAnd{&logical_agg<kBoolAnd>};
constexpr std::array kStddev{&clickhouse_only<kStddevSamp>};
constexpr std::array kVariance{&clickhouse_only<kVarSamp>};
constexpr std::array kStringAgg{&string_agg};
constexpr std::array kIsInf{&isinf};
constexpr std::array kTrunc{&trunc_rule};
constexpr std::array kTryDivide{&try_divide};
constexpr std::array kDbmsRandomValue{&dbms_random_value};

constexpr std::array kRows{
    NameArm{"APPROX_COUNT_DISTINCT", kApproxCountDistinct},
    NameArm{"APPROX_DISTINCT", kApproxDistinct},
    NameArm{"ARBITRARY", kArbitrary},
    NameArm{"COLLECT_LIST", kCollectList},
    NameArm{"COLLECT_SET", kCollectSet},
    NameArm{"JSON_GROUP_ARRAY", kJsonGroupArray},
    NameArm{"JSON_GROUP_OBJECT", kJsonGroupObject},
    NameArm{"PERCENTILE_APPROX", kPercentileApprox},
    NameArm{"APPROX_PERCENTILE", kPercentileApprox},
    NameArm{"QUANTILE", kQuantile},
    NameArm{"QUANTILE_CONT", kQuantileCont},
    NameArm{"QUANTILE_DISC", kQuantileDisc},
    NameArm{"UNIFORM", kUniform},
    NameArm{"APPROX_QUANTILE", kApproxQuantile},
    NameArm{"COUNT_BIG", kCountBig},
    NameArm{"LOGICAL_OR", kLogicalOr},
    NameArm{"LOGICAL_AND", kLogicalAnd},
    NameArm{"STDDEV", kStddev},
    NameArm{"VARIANCE", kVariance},
    NameArm{"STRING_AGG", kStringAgg},
    NameArm{"ISINF", kIsInf},
    NameArm{"TRUNC", kTrunc},
    NameArm{"TRUNCATE", kTrunc},
    NameArm{"TRY_DIVIDE", kTryDivide},
    NameArm{"DBMS_RANDOM.VALUE", kDbmsRandomValue},
};

}  // namespace

const std::span<const NameArm> kAggregateNames{kRows.data(), kRows.size()};

}  // namespace vernatic::normalise
