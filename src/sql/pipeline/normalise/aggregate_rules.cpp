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
};

}  // namespace

const std::span<const NameArm> kAggregateNames{kRows.data(), kRows.size()};

}  // namespace vernatic::normalise
