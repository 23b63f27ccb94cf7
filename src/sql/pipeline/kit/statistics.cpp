// Deviations, variances, covariances, the correlation and the regression aggregates for targets
// without them, as arithmetic over COUNT, SUM, MIN and MAX.
//
// With n, Sx, Sy, Sxx, Syy, Sxy the count and sums over the rows that count (for two arguments,
// those where neither is NULL), in floating point:
//   spread(x) = n*Sxx - Sx*Sx          variance = spread / (n*n), sample: / (n*(n-1))
//   cross     = n*Sxy - Sx*Sy          covariance = cross / (n*n), sample: / (n*(n-1))
//   correlation = cross / SQRT(spread(x) * spread(y)), slope = cross / spread(x), ...
// A group whose values are all equal has no spread: MIN = MAX says so exactly, where the sums
// would leave a rounding residue (whose square root is far from 0, or NaN when negative).
#include "sql/pipeline/kit/statistics.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/ast/builders.hpp"
#include "sql/ast/for_each_child.hpp"
#include "sql/pipeline/kit/dialect_sets.hpp"
#include "sql/pipeline/kit/shared_nodes.hpp"
#include "sql/pipeline/kit/tree_search.hpp"
#include "sql/pipeline/kit/walk.hpp"
#include "sql/pipeline/kit/xform_builders.hpp"

namespace vernatic::transforms {
namespace {

using namespace xform;
using normalise::DialectSet;
namespace sets = normalise::sets;

enum class Stat : std::uint8_t {
  VarSamp,
  VarPop,
  StddevSamp,
  StddevPop,
  CovarSamp,
  CovarPop,
  Corr,
  RegrSlope,
  RegrIntercept,
  RegrCount,
  RegrR2,
  RegrAvgx,
  RegrAvgy,
  RegrSxx,
  RegrSyy,
  RegrSxy,
};

// By Stat: the name a refusal shows.
constexpr std::array<std::string_view, 16> kShown{
    "VAR_SAMP",   "VAR_POP",        "STDDEV_SAMP", "STDDEV_POP", "COVAR_SAMP", "COVAR_POP", "CORR",     "REGR_SLOPE",
    "REGR_INTERCEPT", "REGR_COUNT", "REGR_R2",     "REGR_AVGX",  "REGR_AVGY",  "REGR_SXX",  "REGR_SYY", "REGR_SXY"};

std::string_view shown(Stat s) { return kShown[static_cast<std::size_t>(s)]; }

// The deviations and variances take one value; the others a pair, the regressions' Y first.
bool of_one_value(Stat s) { return s <= Stat::StddevPop; }

struct KindRow {
  Kind kind;
  Stat stat;
};
// STDDEV and VARIANCE are the sample's here: the normaliser gave MySQL's population ones their
// own kinds.
constexpr KindRow kKinds[] = {
    {Kind::VarSamp, Stat::VarSamp},       {Kind::Variance, Stat::VarSamp}, {Kind::VarPop, Stat::VarPop},
    {Kind::StddevSamp, Stat::StddevSamp}, {Kind::Stddev, Stat::StddevSamp}, {Kind::StddevPop, Stat::StddevPop},
};

struct NameRow {
  std::string_view name;
  Stat stat;
  DialectSet sources;
};
// The statistics that reach the target as calls by name; a name of one dialect's own counts only
// from that dialect.
constexpr NameRow kNames[] = {
    {"VAR_SAMP", Stat::VarSamp, sets::kAny},
    {"VARIANCE_SAMP", Stat::VarSamp, sets::kAny},
    {"VAR_POP", Stat::VarPop, sets::kAny},
    {"VARIANCE_POP", Stat::VarPop, sets::kAny},
    {"STDDEV_SAMP", Stat::StddevSamp, sets::kAny},
    {"STDDEV_POP", Stat::StddevPop, sets::kAny},
    {"STDEV", Stat::StddevSamp, sets::kTsqlFamily},
    {"STDEVP", Stat::StddevPop, sets::kTsqlFamily},
    {"VAR", Stat::VarSamp, sets::kTsqlFamily},
    {"VARP", Stat::VarPop, sets::kTsqlFamily},
    // ClickHouse's spellings, which it compares with their case; the Stable ones are the same values.
    {"STDDEVSAMP", Stat::StddevSamp, sets::kClickHouse},
    {"STDDEVSAMPSTABLE", Stat::StddevSamp, sets::kClickHouse},
    {"STDDEVPOP", Stat::StddevPop, sets::kClickHouse},
    {"STDDEVPOPSTABLE", Stat::StddevPop, sets::kClickHouse},
    {"VARSAMP", Stat::VarSamp, sets::kClickHouse},
    {"VARSAMPSTABLE", Stat::VarSamp, sets::kClickHouse},
    {"VARPOP", Stat::VarPop, sets::kClickHouse},
    {"VARPOPSTABLE", Stat::VarPop, sets::kClickHouse},
    {"COVARSAMP", Stat::CovarSamp, sets::kClickHouse},
    {"COVARSAMPSTABLE", Stat::CovarSamp, sets::kClickHouse},
    {"COVARPOP", Stat::CovarPop, sets::kClickHouse},
    {"COVARPOPSTABLE", Stat::CovarPop, sets::kClickHouse},
    {"CORRSTABLE", Stat::Corr, sets::kClickHouse},
    {"CORR", Stat::Corr, sets::kAny},
    {"COVAR_SAMP", Stat::CovarSamp, sets::kAny},
    {"COVAR_POP", Stat::CovarPop, sets::kAny},
    {"REGR_SLOPE", Stat::RegrSlope, sets::kAny},
    {"REGR_INTERCEPT", Stat::RegrIntercept, sets::kAny},
    {"REGR_COUNT", Stat::RegrCount, sets::kAny},
    {"REGR_R2", Stat::RegrR2, sets::kAny},
    {"REGR_AVGX", Stat::RegrAvgx, sets::kAny},
    {"REGR_AVGY", Stat::RegrAvgy, sets::kAny},
    {"REGR_SXX", Stat::RegrSxx, sets::kAny},
    {"REGR_SYY", Stat::RegrSyy, sets::kAny},
    {"REGR_SXY", Stat::RegrSxy, sets::kAny},
};

// A statistic found in a node: which one, and the node's parts.
struct Found {
  Stat stat;
  std::vector<Expression*> args;
  std::optional<Expression>* filter = nullptr;
  bool distinct = false;
  bool limited = false;  // HAVING MAX / MIN or LIMIT inside the call
};

std::optional<Found> found_in(Expression& node, DialectType source) {
  for (const KindRow& r : kKinds) {
    if (!node.is(r.kind)) continue;
    AggFunc& a = *node.get_as<AggFunc>();
    Found f{r.stat, {&a.this_}, &a.filter, a.distinct, a.having_max.has_value() || a.limit.has_value()};
    return f;
  }
  std::string_view name;
  std::vector<Expression>* args = nullptr;
  Found f{};
  if (AggregateFunction* a = node.get_if<Kind::AggregateFunction>()) {
    name = a->name;
    args = &a->args;
    f.filter = &a->filter;
    f.distinct = a->distinct;
    f.limited = a->limit.has_value();
  } else if (Function* c = node.get_if<Kind::Function>()) {
    name = c->name;
    args = &c->args;
    f.distinct = c->distinct;
  } else {
    return std::nullopt;
  }
  const std::string upper_name = upper(name);
  for (const NameRow& r : kNames) {
    if (r.name != upper_name || !r.sources.has(source)) continue;
    if (args->size() != (of_one_value(r.stat) ? 1u : 2u)) return std::nullopt;
    f.stat = r.stat;
    for (Expression& e : *args) f.args.push_back(&e);
    return f;
  }
  return std::nullopt;
}

// The writer adds no parentheses: each operand gets those its place needs.
bool is_additive(const Expression& e) { return e.is(Kind::Add) || e.is(Kind::Sub); }
Expression paren_if(bool needed, Expression e) { return needed ? paren(std::move(e)) : std::move(e); }
Expression mul(Expression a, Expression b) {
  const bool pa = is_additive(a);
  const bool pb = is_arithmetic(b);
  return binary<Kind::Mul>(paren_if(pa, std::move(a)), paren_if(pb, std::move(b)));
}
Expression sub(Expression a, Expression b) {
  const bool pb = is_additive(b);
  return binary<Kind::Sub>(std::move(a), paren_if(pb, std::move(b)));
}
Expression div(Expression a, Expression b) {
  const bool pa = is_additive(a);
  const bool pb = is_arithmetic(b);
  return binary<Kind::Div>(paren_if(pa, std::move(a)), paren_if(pb, std::move(b)));
}

template <Kind K>
Expression aggregate(Expression x) {
  AggFunc a;
  a.this_ = std::move(x);
  return Expression::make<K>(std::move(a));
}
Expression count_of(Expression x) {
  CountFunc c;
  c.this_ = std::move(x);
  return Expression::make<Kind::Count>(std::move(c));
}
Expression nonzero(Expression x) { return binary_func<Kind::NullIf>(std::move(x), int_lit(0)); }

// The aggregates of one statistic's rows. Every call builds its own copies of the arguments.
class Sums {
 public:
  Sums(Expression x, std::optional<Expression> y, std::optional<Expression> filter)
      : x_(std::move(x)), y_(std::move(y)) {
    std::vector<Expression> tests;
    if (filter) {
      const bool joined = y_ && (filter->is(Kind::Or) || filter->is(Kind::Xor));
      tests.push_back(paren_if(joined, std::move(*filter)));
    }
    if (y_) {
      tests.push_back(is_null(y_->clone(), true));
      tests.push_back(is_null(x_.clone(), true));
    }
    for (Expression& t : tests)
      counted_ = counted_ ? binary<Kind::And>(std::move(*counted_), std::move(t)) : std::move(t);
  }

  Expression n() const { return count_of(kept(x_.clone())); }
  Expression sum_x() const { return aggregate<Kind::Sum>(kept(real(x_))); }
  Expression sum_y() const { return aggregate<Kind::Sum>(kept(real(*y_))); }
  Expression sum_xx() const { return aggregate<Kind::Sum>(kept(mul(real(x_), real(x_)))); }
  Expression sum_yy() const { return aggregate<Kind::Sum>(kept(mul(real(*y_), real(*y_)))); }
  Expression sum_xy() const { return aggregate<Kind::Sum>(kept(mul(real(x_), real(*y_)))); }
  Expression avg_x() const { return aggregate<Kind::Avg>(kept(real(x_))); }
  Expression avg_y() const { return aggregate<Kind::Avg>(kept(real(*y_))); }
  // Whether the rows' x (or y) values differ: false for one row, NULL for none.
  Expression x_varies() const { return varies(x_); }
  Expression y_varies() const { return varies(*y_); }

  // n*Sxx - Sx*Sx, n*Syy - Sy*Sy, n*Sxy - Sx*Sy.
  Expression spread_x() const { return sub(mul(n(), sum_xx()), mul(sum_x(), sum_x())); }
  Expression spread_y() const { return sub(mul(n(), sum_yy()), mul(sum_y(), sum_y())); }
  Expression cross() const { return sub(mul(n(), sum_xy()), mul(sum_x(), sum_y())); }
  // The spread, exactly 0 where the values do not vary and never below 0 from rounding.
  Expression guarded_spread_x() const { return guarded(x_varies(), spread_x()); }
  Expression guarded_spread_y() const { return guarded(y_varies(), spread_y()); }

 private:
  static Expression real(const Expression& v) { return cast_node(v.clone(), DataType(DataType::Double{})); }
  Expression kept(Expression v) const {
    if (!counted_) return v;
    return case_node(std::nullopt, when_of(counted_->clone(), std::move(v)), std::nullopt);
  }
  Expression varies(const Expression& v) const {
    return binary<Kind::Lt>(aggregate<Kind::Min>(kept(v.clone())), aggregate<Kind::Max>(kept(v.clone())));
  }
  static Expression guarded(Expression varies, Expression spread) {
    std::vector<Expression> floor;
    floor.push_back(std::move(spread));
    floor.push_back(int_lit(0));
    return case_node(std::nullopt, when_of(std::move(varies), varargs<Kind::Greatest>(std::move(floor))), int_lit(0));
  }

  Expression x_;
  std::optional<Expression> y_;
  std::optional<Expression> counted_;
};

Expression when_else_null(Expression condition, Expression value) {
  return case_node(std::nullopt, when_of(std::move(condition), std::move(value)), std::nullopt);
}

// n*n, or n*(n-1) for a sample: NULL where that is 0, so that the quotient is NULL.
Expression rows_squared(const Sums& s, bool sample) {
  Expression second = sample ? sub(s.n(), int_lit(1)) : s.n();
  return nonzero(mul(s.n(), std::move(second)));
}

Expression built(Stat stat, const Sums& s) {
  switch (stat) {
    case Stat::VarSamp: return div(s.guarded_spread_x(), rows_squared(s, true));
    case Stat::VarPop: return div(s.guarded_spread_x(), rows_squared(s, false));
    case Stat::StddevSamp: return unary_func<Kind::Sqrt>(built(Stat::VarSamp, s));
    case Stat::StddevPop: return unary_func<Kind::Sqrt>(built(Stat::VarPop, s));
    case Stat::CovarSamp: return div(s.cross(), rows_squared(s, true));
    case Stat::CovarPop: return div(s.cross(), rows_squared(s, false));
    case Stat::Corr:
      return when_else_null(binary<Kind::And>(s.y_varies(), s.x_varies()),
                            div(s.cross(), unary_func<Kind::Sqrt>(mul(s.spread_y(), s.spread_x()))));
    case Stat::RegrSlope: return when_else_null(s.x_varies(), div(s.cross(), s.spread_x()));
    case Stat::RegrIntercept:
      return when_else_null(s.x_varies(),
                            div(sub(mul(s.sum_y(), s.sum_xx()), mul(s.sum_x(), s.sum_xy())), s.spread_x()));
    case Stat::RegrCount: return s.n();
    case Stat::RegrR2: {
      // 1 where only y does not vary; NULL where x does not.
      std::vector<std::pair<Expression, Expression>> whens;
      whens.emplace_back(binary<Kind::And>(s.y_varies(), s.x_varies()),
                         div(mul(s.cross(), s.cross()), mul(s.spread_y(), s.spread_x())));
      whens.emplace_back(s.x_varies(), int_lit(1));
      return case_node(std::nullopt, std::move(whens), std::nullopt);
    }
    case Stat::RegrAvgx: return s.avg_x();
    case Stat::RegrAvgy: return s.avg_y();
    case Stat::RegrSxx: return div(s.guarded_spread_x(), nonzero(s.n()));
    case Stat::RegrSyy: return div(s.guarded_spread_y(), nonzero(s.n()));
    case Stat::RegrSxy: return div(s.cross(), nonzero(s.n()));
  }
  return s.n();
}

bool is_built_aggregate(const Expression& e) {
  return e.is(Kind::Count) || e.is(Kind::Sum) || e.is(Kind::Min) || e.is(Kind::Max) || e.is(Kind::Avg);
}

// Each aggregate of a built statistic under the window the statistic stood under. Only the
// arithmetic around the aggregates is walked, which this file built.
void window_each_aggregate(Expression& root, const Over& over) {
  std::vector<Expression*> todo{&root};
  while (!todo.empty()) {
    Expression* e = todo.back();
    todo.pop_back();
    if (is_built_aggregate(*e)) {
      WindowFunction w;
      w.this_ = std::move(*e);
      w.over = deep_copy(over);
      *e = Expression::make<Kind::WindowFunction>(std::move(w));
      continue;
    }
    for_each_child(*e, [&todo](Expression& child) { todo.push_back(&child); });
  }
}

class StatisticsFromSums {
 public:
  StatisticsFromSums(DialectType source, DialectType target)
      : source_(source),
        target_(target),
        deviations_(sets::kNoDeviationAggregates.has(target)),
        covariances_(sets::kNoCovarianceAggregates.has(target)) {}

  Result<RuleAnswer> operator()(Expression node) {
    if (WindowFunction* w = node.get_if<Kind::WindowFunction>()) return windowed(std::move(node), *w);
    std::optional<Found> found = found_in(node, source_);
    if (!found || !(of_one_value(found->stat) ? deviations_ : covariances_)) return unchanged(std::move(node));
    const std::string_view name = shown(found->stat);
    if (found->distinct) return refused(std::string(name) + "(DISTINCT ...)");
    if (found->limited) return refused(std::string(name) + " with HAVING MAX, HAVING MIN or LIMIT");
    std::optional<Expression> filter;
    if (found->filter && *found->filter) filter = std::move(**found->filter);
    // The argument and the filter are repeated in every aggregate of the result.
    std::vector<const Expression*> repeated;
    for (Expression* a : found->args) repeated.push_back(a);
    if (filter) repeated.push_back(&*filter);
    for (const Expression* e : repeated) {
      if (any_node_where(*e, [](const Expression& n) { return is_own_scope(n); }))
        return refused(std::string(name) + " of a subquery");
      if (any_node_where(*e, is_volatile)) return refused(std::string(name) + " of a nondeterministic value");
    }
    std::optional<Expression> y;
    Expression x = std::move(*found->args[0]);
    if (found->args.size() == 2) {
      y = std::move(x);
      x = std::move(*found->args[1]);
    }
    const Sums sums(std::move(x), std::move(y), std::move(filter));
    Expression out = built(found->stat, sums);
    if (is_arithmetic(out)) out = paren(std::move(out));
    if (!is_built_aggregate(out)) built_roots_.push_back(out.payload_ptr());
    return rewritten(std::move(out));
  }

 private:
  Result<RuleAnswer> windowed(Expression node, WindowFunction& w) {
    auto root = std::find(built_roots_.begin(), built_roots_.end(), w.this_.payload_ptr());
    if (root == built_roots_.end()) return unchanged(std::move(node));
    built_roots_.erase(root);
    if (w.keep) return refused("a statistic built from sums with KEEP");
    Expression out = std::move(w.this_);
    window_each_aggregate(out, w.over);
    return rewritten(std::move(out));
  }

  Result<RuleAnswer> refused(const std::string& what) const {
    return unexpected(Error::unsupported(what, dialect_name(target_)));
  }

  DialectType source_;
  DialectType target_;
  bool deviations_ = false;
  bool covariances_ = false;
  // The results that are not one aggregate: a window around one of them goes onto its aggregates.
  std::vector<const void*> built_roots_;
};

}  // namespace

// What changes from one reading to the next: repeated, it would not be one value.
constexpr Kind kVolatileKinds[] = {Kind::Random,  Kind::Rand, Kind::Randn,       Kind::Randstr,
                                   Kind::Uniform, Kind::Uuid, Kind::NextValueFor};
constexpr std::string_view kVolatileCalls[] = {"RANDOM", "RAND",        "RANDN",           "RANDOMBLOB",  "NEWID",
                                               "UUID",   "UUID_STRING", "GEN_RANDOM_UUID", "RANDOM_UUID", "NEXTVAL"};

bool is_volatile(const Expression& e) {
  if (std::find(std::begin(kVolatileKinds), std::end(kVolatileKinds), e.kind()) != std::end(kVolatileKinds))
    return true;
  const Function* f = e.get_if<Kind::Function>();
  return f && xform::upper_name_in(f->name, kVolatileCalls);
}

bool has_volatile_part(const Expression& e) { return any_node_where(e, is_volatile); }

bool may_repeat(const Expression& e) {
  if (is_repeatable_operand(e)) return true;
  // Small enough that a rewrite nested in another's operand cannot double it again.
  std::size_t nodes = 0;
  return !any_node_where(e, [&nodes](const Expression& x) { return ++nodes > 24 || is_volatile(x); });
}

bool may_repeat_in_checks(const Expression& e) {
  if (is_repeatable_operand(e)) return true;
  // A safe cast's checks repeat a text a fixed number of times; a nested safe cast already written
  // out is past this, so nesting grows the text only linearly.
  std::size_t nodes = 0;
  return !any_node_where(e, [&nodes](const Expression& x) { return ++nodes > 64 || is_volatile(x); });
}

bool lacks_statistics(DialectType target) {
  return sets::kNoDeviationAggregates.has(target) || sets::kNoCovarianceAggregates.has(target);
}

Result<Expression> walk_statistics_from_sums(Expression statement, DialectType source, DialectType target,
                                             bool& changed) {
  StatisticsFromSums pass(source, target);
  // The kinds of kKinds, the calls by name, and the windows around what was built.
  return rewrite_walk(std::move(statement), acting_on({Kind::AggregateFunction, Kind::Function, Kind::WindowFunction,
                                                       Kind::VarSamp, Kind::Variance, Kind::VarPop, Kind::StddevSamp,
                                                       Kind::Stddev, Kind::StddevPop},
                                                      [&pass](Expression node) { return pass(std::move(node)); }),
                      changed);
}

}  // namespace vernatic::transforms
